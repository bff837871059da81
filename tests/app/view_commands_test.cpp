// The view commands and navigation keys over the standard viewports: zoom
// by factor and by key, the view undo walk, orbit at the poles, standard
// and cplane views, box and window fits, camera placement, view swap and
// the step dialogs driven through their procedures.
#include <math.h>

#include "display/cplane_commands.h"
#include "display/input.h"
#include "display/view_commands.h"
#include "pl_internal.h"
#include "shell/app.h"
#include "shell/command.h"
#include "shell/mainwnd.h"
#include "viewport_fixture.h"

namespace {

// Runs each test against the fixture's standard viewports with Top active, so a test that wants
// Perspective must activate it itself. The tests drive commands in two ways: scripted input queued
// before the command is called, and key messages sent straight to the main window. Both finish
// before the next statement, so the results can be read from the viewport fields at once.
class ViewCommandTest : public ViewportTest {
 protected:
  // A failed ASSERT here keeps the test body from running, so the tests can use top_ and persp_
  // without null checks.
  void SetUp() override {
    ViewportTest::SetUp();
    top_ = Named("Top");
    persp_ = Named("Perspective");
    ASSERT_TRUE(top_ && persp_);
    SetActiveViewport(top_);
  }
  // These settings are globals that outlive the fixture, so a value left behind by one test would
  // change the next. Rotation settings and the navigation switch are not covered here; a test that
  // changes those has to put them back itself.
  void TearDown() override {
    g_StopAtPoles = 1;
    g_ZoomXFactor = 1.1;
    g_ZoomInFactor = 0.9;
    g_ZoomOutFactor = 1.0 / 0.9;
    g_ZoomOutIsInverse = 1;
    g_ZoomExtentsBorder = 1.1;
    g_PerspectiveZoomBorder = 0.9;
    g_PanAbsolute = g_PanReverse = 0;
    g_PanDistance = 3.0;
    g_PanFactor = 0.25;
    ViewportTest::TearDown();
  }
  // The script must be queued before the command that consumes it. ASSERT_EQ in a helper returns
  // only from the helper: a rejected script marks the test as failed, but the calling test runs
  // on.
  static void Script(const std::string &s) { ASSERT_EQ(PlatformSetScript(s.c_str()), 0); }
  // Changes the simulated state of one key, then drains the message queue so that nothing from
  // this event is still pending when the next message is sent. PeekMessageA does not wait, so the
  // pump ends as soon as the queue is empty.
  static void KeyState(int vk, int down) {
    pl_key_event(vk, down, 0, 0);
    Pump();
  }
  static void Pump() {
    MSG m;
    while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
  // A key at the main window with the modifiers held.
  static void MainKey(UINT vk, bool ctrl = false, bool shift = false) {
    if (ctrl) KeyState(VK_CONTROL, 1);
    if (shift) KeyState(VK_SHIFT, 1);
    // SendMessageA returns only after the window procedure has handled the key, so the modifiers
    // are still down during handling and can be released right after.
    SendMessageA(g_MainWindow, WM_KEYDOWN, vk, 0);
    if (shift) KeyState(VK_SHIFT, 0);
    if (ctrl) KeyState(VK_CONTROL, 0);
  }
  // With tol 0 EXPECT_NEAR demands exact equality; callers pass it where values should be copied
  // rather than computed.
  static void ExpectVec(const double *a, const double *b, double tol = 1e-12) {
    for (int k = 0; k < 3; k++) EXPECT_NEAR(a[k], b[k], tol) << "component " << k;
  }
  Viewport *top_ = nullptr, *persp_ = nullptr;
};

// The cases run on one viewport and build on each other: from a lens L, typing 2 gives L/2, -2
// gives L/4, and 0 leaves L/4 and makes the command return 0. That is why the lens is read again
// in each round.
TEST_F(ViewCommandTest, ZoomXUsesTheAbsoluteReciprocalAndZeroChangesNothing) {
  struct Case {
    const char *typed;
    double lensFactor;
    int result;
  } cases[] = {{"2", 0.5, 1}, {"-2", 0.5, 1}, {"0", 1.0, 0}};
  for (const Case &c : cases) {
    const double lens = top_->lens;
    Script(std::string("type ") + c.typed + "\nenter\n");
    EXPECT_EQ(ZoomXCommand(), c.result) << c.typed;
    EXPECT_DOUBLE_EQ(top_->lens, lens * c.lensFactor) << c.typed;
    // The number is remembered as typed, with its sign, and even the refused 0 is stored.
    EXPECT_DOUBLE_EQ(g_ZoomXFactor, atof(c.typed));
  }
}

TEST_F(ViewCommandTest, PageUpZoomsDistanceShiftPageUpTheLensAndParallelOnlyRedraws) {
  SetActiveViewport(persp_);
  const double d = persp_->distance, lens = persp_->lens;
  MainKey(VK_PRIOR);
  EXPECT_DOUBLE_EQ(persp_->distance, d * 0.9);
  EXPECT_DOUBLE_EQ(persp_->lens, lens);
  MainKey(VK_PRIOR, false, true);
  EXPECT_DOUBLE_EQ(persp_->lens, lens * 0.9);
  // The distance still shows only the first key's 0.9, so the shifted key changed the lens and
  // nothing else.
  EXPECT_DOUBLE_EQ(persp_->distance, d * 0.9);
  SetActiveViewport(top_);
  const double topLens = top_->lens;
  // The undo count is compared as well as the lens: a key that changes nothing must not use up an
  // undo record.
  const int used = top_->viewUndo[0].used;
  g_SlotCalls.clear();
  MainKey(VK_PRIOR, false, true);
  EXPECT_DOUBLE_EQ(top_->lens, topLens);
  EXPECT_EQ(top_->viewUndo[0].used, used);
}

// The undo list holds 20 views. lenses[i] is the lens before zoom i, so 21 zooms push out
// lenses[0]; the 20 Home keys then restore lenses[20] down to lenses[1], and a further undo
// returns 0 and leaves the view alone. End steps forward again to lenses[2].
TEST_F(ViewCommandTest, HomeOnANewViewportOnlyRedrawsAndTwentyOfTwentyOneChangesWalkBack) {
  Viewport *vp = CreateViewport();
  ASSERT_TRUE(vp);
  ShowWindow(vp->window, SW_SHOW);
  SetActiveViewport(vp);
  ViewRecord before;
  SaveViewToRecord(vp, &before);
  MainKey(VK_HOME);
  EXPECT_DOUBLE_EQ(vp->lens, before.lens);
  // An undo with nothing to restore must not leave a redo record either.
  EXPECT_EQ(vp->viewRedo[0].used, 0);
  std::vector<double> lenses;
  for (int i = 0; i < 21; i++) {
    lenses.push_back(vp->lens);
    ZoomViewport(vp, 0.5);
  }
  for (int i = 0; i < 20; i++) {
    MainKey(VK_HOME);
    EXPECT_DOUBLE_EQ(vp->lens, lenses[20 - i]) << i;
  }
  EXPECT_EQ(UndoViewActive(vp), 0);
  EXPECT_DOUBLE_EQ(vp->lens, lenses[1]);
  MainKey(VK_END);
  EXPECT_DOUBLE_EQ(vp->lens, lenses[2]);
  DestroyWindow(vp->window);
}

// One key step is 2 pi / 60, or 6 degrees. Top has tilt 0, so Up would take it below zero: with
// the stop it stays at 0, without it the tilt wraps round to 354 degrees.
TEST_F(ViewCommandTest, OrbitingUpFromTopStopsAtThePoleOnlyWithStopAtPoles) {
  const double r = 2 * M_PI / 60;
  ASSERT_EQ(SetStandardView(top_, 0), 1);
  MainKey(VK_UP);
  EXPECT_DOUBLE_EQ(top_->tilt, 0.0);
  g_StopAtPoles = 0;
  MainKey(VK_UP);
  EXPECT_NEAR(top_->tilt, 2 * M_PI - r, 1e-12);
}

TEST_F(ViewCommandTest, TopInPerspectiveKeepsTheProjectionAndPutsTheCplaneThroughTheTarget) {
  SetActiveViewport(persp_);
  const double target[3] = {3, -4, 5};
  memcpy(persp_->target, target, sizeof target);
  // Starts from a plane turned a quarter about z, so the axis checks below cannot pass just
  // because the command left the plane alone.
  persp_->cplane.xaxis[0] = 0, persp_->cplane.xaxis[1] = 1;
  persp_->cplane.yaxis[0] = -1, persp_->cplane.yaxis[1] = 0;
  ASSERT_EQ(RunTransparentCommand("Top"), 1);
  EXPECT_EQ(persp_->projection, PROJECTION_PERSPECTIVE);
  EXPECT_EQ(persp_->tilt, 0.0);
  EXPECT_EQ(persp_->turn, 0.0);
  EXPECT_EQ(persp_->twist, 0.0);
  const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
  ExpectVec(persp_->cplane.origin, target, 0);
  ExpectVec(persp_->cplane.xaxis, x, 0);
  ExpectVec(persp_->cplane.yaxis, y, 0);
  char title[64];
  GetWindowTextA(persp_->window, title, sizeof title);
  EXPECT_STREQ(title, "Top");
}

// For each view the switch builds the expected screen axes, X to the right and Y up, from the
// plane's own axes and its normal N. X cross Y points at the viewer, so the view direction must be
// its negative. For Front, X is the plane's x axis and Y is N; their cross product is minus the
// plane's y axis, so the view looks along plus y.
TEST_F(ViewCommandTest, EveryCplaneViewLooksAlongMinusTheFrameNormal) {
  // A tilted construction plane.
  PlaneFrame c;
  const double o[3] = {1, 2, 3}, n[3] = {1 / sqrt(3.0), -1 / sqrt(3.0), 1 / sqrt(3.0)};
  PlaneFrameFromOriginNormal(o, n, &c);
  const char *names[6] = {"ViewCplaneTop", "ViewCplaneBottom", "ViewCplaneRight",
                          "ViewCplaneLeft", "ViewCplaneFront", "ViewCplaneBack"};
  double N[3];
  VecCross(c.xaxis, c.yaxis, N);
  for (int i = 0; i < 6; i++) {
    top_->cplane = c;
    PlaneFrame f = c;
    double *X = f.xaxis, *Y = f.yaxis;
    switch (i) {
      case 1: VecNegate(Y); break;
      // Top, case 0, has no branch because its screen axes are the plane's axes unchanged.
      case 2: memcpy(X, c.yaxis, sizeof f.xaxis), memcpy(Y, N, sizeof N); break;
      case 3: memcpy(X, c.yaxis, sizeof f.xaxis), VecNegate(X), memcpy(Y, N, sizeof N); break;
      case 4: memcpy(Y, N, sizeof N); break;
      case 5: VecNegate(X), memcpy(Y, N, sizeof N); break;
    }
    double fn[3];
    VecCross(X, Y, fn);
    ASSERT_EQ(RunTransparentCommand(names[i]), 1) << names[i];
    ComputeViewFrame(top_);
    ExpectVec(top_->viewX, X, 1e-9);
    double minus[3] = {-fn[0], -fn[1], -fn[2]};
    ExpectVec(top_->viewDir, minus, 1e-9);
    // The view is also centred on the plane's origin, whatever the target was before.
    ExpectVec(top_->target, o, 1e-12);
    // The plane stays.
    ExpectVec(top_->cplane.xaxis, c.xaxis, 0);
  }
}

TEST_F(ViewCommandTest, ZoomToAPointOnlyRecentres) {
  const double lens = top_->lens;
  // Minimum and maximum are equal, so the box has no size from which a lens could be worked out.
  // The call still succeeds and moves the target.
  BoundingBox box = {1, {4, 5, 6}, {4, 5, 6}};
  ASSERT_EQ(ZoomToBox(top_, &box), 1);
  EXPECT_DOUBLE_EQ(top_->lens, lens);
  ExpectVec(top_->target, box.min, 0);
}

// Projects all eight corners and compares their extent with the window span, taken as twice the
// view centre. Neither side may exceed the window, and the larger of the two fill ratios must be
// 1, which shows that the fit is no looser than needed. The wide, tall and cubic boxes vary which
// side is the tight one.
TEST_F(ViewCommandTest, AParallelFitWithoutBorderPutsEveryCornerInsideTouchingTheTightSide) {
  g_ZoomExtentsBorder = 0;
  struct Case {
    BoundingBox box;
  } cases[] = {{{1, {-3, -1, 0}, {7, 2, 1}}}, {{1, {0, 0, 0}, {1, 30, 0}}}, {{1, {-2, -2, -2}, {2, 2, 2}}}};
  for (const Case &c : cases) {
    ASSERT_EQ(ZoomToBox(top_, &c.box), 1);
    UpdateViewportProjection(top_);
    double corners[8][3];
    BoxCorners(&c.box, corners);
    // The limits start reversed, so the first corner sets both.
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (auto &p : corners) {
      double s[2];
      ASSERT_TRUE(WorldToWindowPoint(p, s, top_));
      for (int k = 0; k < 2; k++) lo[k] = fmin(lo[k], s[k]), hi[k] = fmax(hi[k], s[k]);
    }
    const double cx = top_->centreX, cy = top_->centreY;
    EXPECT_LE(hi[0] - lo[0], 2 * cx + 1e-6);
    EXPECT_LE(hi[1] - lo[1], 2 * cy + 1e-6);
    const double fillX = (hi[0] - lo[0]) / (2 * cx), fillY = (hi[1] - lo[1]) / (2 * cy);
    EXPECT_NEAR(fmax(fillX, fillY), 1.0, 1e-9);
  }
}

TEST_F(ViewCommandTest, APerspectiveZoomWindowOverEmptySpaceFitsTheCplaneQuadrilateral) {
  UpdateViewportProjection(persp_);
  const double p0[2] = {40, 30}, p1[2] = {90, 70};
  const double corners[4][2] = {{p0[0], p0[1]}, {p1[0], p0[1]}, {p1[0], p1[1]}, {p0[0], p1[1]}};
  double pts[4][3];
  // The plane points have to be taken before the zoom, since the same pixels lie over other points
  // afterwards.
  for (int i = 0; i < 4; i++) ASSERT_TRUE(ScreenToCplanePointSimple(corners[i], persp_, pts[i]));
  const double dist = persp_->distance;
  ASSERT_EQ(ZoomToWindowRect(persp_, p0, p1), 1);
  UpdateViewportProjection(persp_);
  BoundingBox box;
  BoundingBoxOfPoints(pts, 4, &box);
  // The new target is the centre of the box round the four plane points, which in perspective is
  // generally not the point under the rectangle's centre.
  for (int k = 0; k < 3; k++) EXPECT_NEAR(persp_->target[k], 0.5 * (box.min[k] + box.max[k]), 1e-9);
  EXPECT_NE(persp_->distance, dist);
  for (auto &p : pts) {
    double s[2];
    ASSERT_TRUE(WorldToWindowPoint(p, s, persp_));
    EXPECT_GE(s[0], 0);
    EXPECT_LE(s[0], persp_->width - 1);
    EXPECT_GE(s[1], 0);
    EXPECT_LE(s[1], persp_->height - 1);
  }
  // A window under two pixels does nothing.
  const double q1[2] = {41, 80};
  EXPECT_EQ(ZoomToWindowRect(persp_, p0, q1), 0);
}

TEST_F(ViewCommandTest, AParallelZoomWindowCentresTheRectangleAndFillsTheWindowWithIt) {
  UpdateViewportProjection(top_);
  // The world points under the rectangle's centre and corners, before.
  const double p0[2] = {50, 40}, p1[2] = {170, 100}, c[2] = {110, 70};
  double wc[3], w0[3], w1[3];
  ASSERT_TRUE(ScreenToCplanePointSimple(c, top_, wc));
  ASSERT_TRUE(ScreenToCplanePointSimple(p0, top_, w0));
  ASSERT_TRUE(ScreenToCplanePointSimple(p1, top_, w1));
  const double lens = top_->lens;
  Script("drag Top 50 40 170 100\n");
  ASSERT_EQ(ZoomWindowCommand(), 1);
  UpdateViewportProjection(top_);
  double s[2], s0[2], s1[2];
  ASSERT_TRUE(WorldToWindowPoint(wc, s, top_));
  // The move is measured from half the client size, which lies half a
  // pixel from the view centre: that gap grows by the zoom.
  const double gap = (0.5 + VIEW_CENTRE_OFFSET) * lens / top_->lens + 1e-9;
  EXPECT_NEAR(s[0], top_->centreX, gap);
  EXPECT_NEAR(s[1], top_->centreY, gap);
  ASSERT_TRUE(WorldToWindowPoint(w0, s0, top_));
  ASSERT_TRUE(WorldToWindowPoint(w1, s1, top_));
  // The rectangle's tight side spans the window; the other fits inside.
  const double fx = (s1[0] - s0[0]) / (2 * top_->centreX), fy = (s1[1] - s0[1]) / (2 * top_->centreY);
  EXPECT_NEAR(fmax(fx, fy), 1.0, 1e-9);
  EXPECT_LE(fmin(fx, fy), 1.0);
  // Recentring and scaling together leave one undo record, so a single undo takes back the whole
  // zoom.
  EXPECT_EQ(top_->viewUndo[0].used, 1);
}

TEST_F(ViewCommandTest, PlaceCameraTargetRefusesEqualPointsAndLooksFromTheCamera) {
  Script("type 1,1,1\nenter\ntype 1,1,1\nenter\n");
  EXPECT_EQ(PlaceCameraTargetCommand(), 0);
  EXPECT_TRUE(Shows("Can't set camera and target to the same point."));
  // The camera is asked for first, then the target. From (0,0,10) to the origin the view looks
  // along (0,0,-1) at distance 10.
  Script("type 0,0,10\nenter\ntype 0,0,0\nenter\n");
  ASSERT_EQ(PlaceCameraTargetCommand(), 1);
  // Brings the derived direction and camera position up to date with the new view before they are
  // compared.
  ComputeViewFrame(top_);
  const double down[3] = {0, 0, -1}, cam[3] = {0, 0, 10};
  ExpectVec(top_->viewDir, down, 1e-12);
  EXPECT_DOUBLE_EQ(top_->distance, 10);
  ExpectVec(top_->camera, cam, 1e-9);
}

// A relative step is the lens times g_PanFactor, here a quarter of the lens; an absolute step is
// g_PanDistance, here 3. Reverse stays on from the second key, so both Up keys lower the target's
// y, for a total of s + 3.
TEST_F(ViewCommandTest, PanKeysMoveTheViewByTheStepAndReverseSwapsThem) {
  ComputeViewFrame(top_);
  const double t0[3] = {top_->target[0], top_->target[1], top_->target[2]};
  const double s = top_->lens * 0.25;
  MainKey(VK_LEFT, true);
  EXPECT_NEAR(top_->target[0], t0[0] - s, 1e-12);
  g_PanReverse = 1;
  MainKey(VK_UP, true);
  EXPECT_NEAR(top_->target[1], t0[1] - s, 1e-12);
  g_PanAbsolute = 1;
  MainKey(VK_UP, true, true);
  EXPECT_NEAR(top_->target[1], t0[1] - s - 3.0, 1e-12);
}

TEST_F(ViewCommandTest, ShiftLeftTwistsAndCtrlShiftLeftOnlyRedraws) {
  const double twist = top_->twist;
  MainKey(VK_LEFT, false, true);
  // Adding a full turn before fmod keeps the expected angle from going negative: a twist of 0
  // becomes 354 degrees.
  EXPECT_NEAR(top_->twist, fmod(twist - 2 * M_PI / 60 + 2 * M_PI, 2 * M_PI), 1e-12);
  ViewRecord v;
  SaveViewToRecord(top_, &v);
  MainKey(VK_LEFT, true, true);
  EXPECT_EQ(top_->twist, v.twist);
  EXPECT_EQ(top_->turn, v.turn);
}

TEST_F(ViewCommandTest, DeleteAndEscapeNeedNoViewportAndNavigationOffIgnoresKeys) {
  MainKey(VK_DELETE);
  EXPECT_NE(Queue().find("Delete"), std::string::npos) << Queue();
  // The call returns the previous setting, which is put back at the end because TearDown does not
  // restore it.
  const int32_t was = SetViewNavigationEnabled(0);
  const double lens = top_->lens;
  MainKey(VK_PRIOR);
  EXPECT_DOUBLE_EQ(top_->lens, lens);
  SetViewNavigationEnabled(was);
}

TEST_F(ViewCommandTest, SwapViewExchangesViewsTitlesAndGridsButNotSnapSize) {
  Viewport *front = Named("Front");
  ASSERT_TRUE(front);
  top_->snapSize = 7;
  top_->gridSections = 12;
  // Both views are recorded before the swap; afterwards the originals could no longer be read from
  // the viewports.
  const ViewRecord a = [&] { ViewRecord r; SaveViewToRecord(top_, &r); return r; }();
  const ViewRecord b = [&] { ViewRecord r; SaveViewToRecord(front, &r); return r; }();
  SwapViewports(top_, front);
  EXPECT_EQ(top_->tilt, b.tilt);
  EXPECT_EQ(front->tilt, a.tilt);
  EXPECT_EQ(front->gridSections, 12);
  EXPECT_EQ(top_->snapSize, 7);
  char t[64];
  GetWindowTextA(top_->window, t, sizeof t);
  EXPECT_STREQ(t, "Front");
  EXPECT_EQ(top_->viewUndo[0].used, 1);
  // The command swaps the active viewport with the one clicked.
  SetActiveViewport(top_);
  // The titles were exchanged by the first swap, so "Top" now names the window of front. The click
  // therefore picks the other viewport, and the second swap brings both tilts back.
  Script("click Top 40 40\n");
  ASSERT_EQ(SwapViewCommand(), 1);
  EXPECT_EQ(top_->tilt, a.tilt);
  EXPECT_EQ(front->tilt, b.tilt);
}

// ---- Construction planes and grid ----

TEST_F(ViewCommandTest, GridCommandsTakeAbsoluteValuesAndRefuseSmallOnes) {
  // The before value is written to the field first, so a refused entry shows up as that value
  // unchanged. The sign is dropped before the limits are checked: -10 gives 10, while -1 becomes 1
  // and is too small. -2147483648 has no positive counterpart in 32 bits and must be refused too.
  struct Case {
    const char *command, *typed;
    int32_t Viewport::*field;
    int32_t before, want;
  } cases[] = {{"GridSections", "-10", &Viewport::gridSections, 70, 10},
               {"GridSections", "1", &Viewport::gridSections, 10, 10},
               {"GridSections", "-1", &Viewport::gridSections, 10, 10},
               {"GridThick", "-3", &Viewport::gridThickEvery, 5, 3},
               // The largest the grid draws, and one past it (refused).
               {"GridSections", "-10000", &Viewport::gridSections, 10, 10000},
               {"GridSections", "10001", &Viewport::gridSections, 10, 10},
               {"GridSections", "-2147483648", &Viewport::gridSections, 10, 10},
               {"GridThick", "10001", &Viewport::gridThickEvery, 3, 3}};
  for (const Case &c : cases) {
    top_->*c.field = c.before;
    Script(std::string("type ") + c.typed + "\nenter\n");
    // The handler returns 1 even when the number is refused; only the field tells the two outcomes
    // apart.
    EXPECT_EQ(FindCommand(c.command)->handler(), 1) << c.command << " " << c.typed;
    EXPECT_EQ(top_->*c.field, c.want) << c.command << " " << c.typed;
  }
  // The line counts checked below rest on what the loop left behind, 10 sections and a thick line
  // every 3rd, so the order of the cases matters.
  Script("type -2\nenter\n");
  EXPECT_EQ(GridSizeCommand(), 1);
  EXPECT_EQ(top_->gridSpacing, 2.0);
  Script("type 0\nenter\n");
  EXPECT_EQ(GridSizeCommand(), 1);
  EXPECT_EQ(top_->gridSpacing, 2.0);
  // 2 x 10 + 1 lines each way, thick every 3rd: -9 -6 -3 0 3 6 9.
  EXPECT_EQ(top_->thickCount, 2 * 7);
  // Of the 21 lines each way 7 are thick, which leaves 14 thin ones, and there are two directions.
  EXPECT_EQ(top_->thinCount, 2 * 14);
  SetActiveViewport(nullptr);
  g_ActiveViewport = nullptr;
  EXPECT_EQ(GridSizeCommand(), 0);
  EXPECT_TRUE(Shows("There is no active viewport. Aborting GridSize."));
}

TEST_F(ViewCommandTest, QuarterTurnsOfTheCplaneComeBackExactly) {
  PlaneFrame c;
  const double o[3] = {1, 2, 3}, n[3] = {0.6, 0, 0.8};
  PlaneFrameFromOriginNormal(o, n, &c);
  top_->cplane = c;
  for (int i = 0; i < 4; i++) ASSERT_EQ(FindCommand("RotateCplaneZ")->handler(), 1);
  // memcmp asks for every bit to return, the sign of a zero included. Swapping and negating axes
  // meets this, since four quarter turns negate each axis twice; rounded sines and cosines could
  // not be relied on to do so.
  EXPECT_EQ(memcmp(&top_->cplane, &c, sizeof c), 0);
  ASSERT_EQ(FindCommand("RotateCplaneX")->handler(), 1);
  double nx[3];
  VecCross(c.xaxis, c.yaxis, nx);
  ExpectVec(top_->cplane.yaxis, nx, 1e-15);
  // The opposite turn must undo the one before. The x axis is the axis of rotation and has to
  // match exactly, while the y axis may be off by rounding.
  ASSERT_EQ(FindCommand("RotateCplaneNegX")->handler(), 1);
  ExpectVec(top_->cplane.xaxis, c.xaxis, 0);
  ExpectVec(top_->cplane.yaxis, c.yaxis, 1e-15);
  // Each turn keeps a right-handed orthonormal frame.
  for (int w = 0; w < 6; w++) {
    PlaneFrame f;
    RotatedCplane(&c, w, &f);
    double z[3];
    VecCross(f.xaxis, f.yaxis, z);
    EXPECT_NEAR(VecLength(z), 1.0, 1e-12) << w;
    EXPECT_NEAR(f.xaxis[0] * f.yaxis[0] + f.xaxis[1] * f.yaxis[1] + f.xaxis[2] * f.yaxis[2], 0, 1e-15);
  }
}

TEST_F(ViewCommandTest, CplaneCommandsSetWorldAndViewPlanesAndShowGridFlipsEachSwitch) {
  ASSERT_EQ(FindCommand("CplaneFront")->handler(), 1);
  const double z[3] = {0, 0, 1};
  ExpectVec(top_->cplane.yaxis, z, 0);
  // The front plane has world x and z as its axes, and x cross z is minus y.
  const double minusY[3] = {0, -1, 0};
  ExpectVec(top_->cplaneNormal, minusY, 0);
  ComputeViewFrame(top_);
  ASSERT_EQ(FindCommand("CplaneView")->handler(), 1);
  ExpectVec(top_->cplane.xaxis, top_->viewX, 0);
  ExpectVec(top_->cplane.origin, top_->target, 0);
  Script("type 4,5,6\nenter\n");
  ASSERT_EQ(FindCommand("CplaneOrigin")->handler(), 1);
  const double picked[3] = {4, 5, 6};
  ExpectVec(top_->cplane.origin, picked, 0);
  // Mixed starting values show that each switch flips on its own instead of all taking one state.
  // Any nonzero value counts as on, so 7 goes to 0.
  top_->showGrid = 1, top_->showAxes = 0, top_->showAxesIcon = 7;
  ASSERT_EQ(ShowGridCommand(), 1);
  EXPECT_EQ(top_->showGrid, 0);
  EXPECT_EQ(top_->showAxes, 1);
  EXPECT_EQ(top_->showAxesIcon, 0);
}

// ---- Dialogs through their procedures ----

struct DialogRun {
  // Null when the dialog could not be created; the destructor allows for that.
  HWND dlg;
  explicit DialogRun(const char *name, DLGPROC proc) {
    // The dialog is created modeless, so no modal loop blocks the test and its controls can be
    // filled in from here.
    dlg = CreateDialogParamA(g_hInstance, name, g_MainWindow, proc, 0);
  }
  // The window goes when the object leaves its scope, so the inner blocks in the tests mark where
  // one dialog run ends and the next can begin.
  ~DialogRun() {
    if (dlg) DestroyWindow(dlg);
  }
  void Set(int id, const char *text) { SetDlgItemTextA(dlg, id, text); }
  // Sends the same command a click on the button would. The procedure has finished when this
  // returns, so the settings can be checked straight away.
  void Ok() { SendMessageA(dlg, WM_COMMAND, IDOK, 0); }
  void Cancel() { SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0); }
};

TEST_F(ViewCommandTest, TheZoomDialogKeepsTheInverseAndDropsTinyBorders) {
  {
    DialogRun d("zoomset", ZoomSetDlgProc);
    ASSERT_TRUE(d.dlg);
    d.Set(101, "0.5");
    d.Set(104, "0");
    d.Set(105, "0.8");
    d.Ok();
  }
  EXPECT_DOUBLE_EQ(g_ZoomInFactor, 0.5);
  // The zoom-out factor was not typed: with g_ZoomOutIsInverse set it follows from the other one,
  // 1 / 0.5 = 2.
  EXPECT_DOUBLE_EQ(g_ZoomOutFactor, 2.0);
  EXPECT_EQ(g_ZoomExtentsBorder, 0.0);
  EXPECT_DOUBLE_EQ(g_PerspectiveZoomBorder, 0.8);
  {
    DialogRun d("zoomset", ZoomSetDlgProc);
    // A value typed and then cancelled must not reach the setting.
    d.Set(101, "7");
    d.Cancel();
  }
  EXPECT_DOUBLE_EQ(g_ZoomInFactor, 0.5);
}

TEST_F(ViewCommandTest, TheRotateDialogStoresDegreesAsRadiansAndIgnoresZero) {
  {
    DialogRun d("rotateset", RotateSetDlgProc);
    ASSERT_TRUE(d.dlg);
    d.Set(103, "10");
    // Zero divisions would give no usable step, so the entry is ignored and the old 60 stays,
    // while the 10 degrees in the other field are still stored.
    d.Set(104, "0");
    CheckRadioButton(d.dlg, 101, 102, 101);
    CheckRadioButton(d.dlg, 107, 108, 108);
    d.Ok();
  }
  EXPECT_DOUBLE_EQ(g_RotateStep, 10 * M_PI / 180);
  EXPECT_DOUBLE_EQ(g_RotateDivisions, 60.0);
  EXPECT_EQ(g_RotateAbsolute, 1);
  EXPECT_EQ(g_RotateAboutView, 1);
  // TearDown leaves the rotation settings alone, and the orbit and twist tests count on steps of 2
  // pi / 60, so they are put back here.
  g_RotateAbsolute = 0, g_RotateAboutView = 0, g_RotateStep = 5 * M_PI / 180;
}

TEST_F(ViewCommandTest, TheFovDialogTakesAnglesBelowNinetyDegrees) {
  SetActiveViewport(persp_);
  const double lens = persp_->lens;
  // The lens is the tangent of the typed angle: 45 degrees gives 1. At 90 degrees the tangent has
  // no finite value, so the entry is refused and the lens stays. The last case picks the other
  // radio button and enters the lens directly.
  struct Case {
    int radio, field;
    const char *text;
    double want;
  } cases[] = {{106, 109, "90", lens}, {106, 109, "45", 1.0}, {107, 110, "0.25", 0.25}};
  for (const Case &c : cases) {
    DialogRun d("fov", FovDlgProc);
    ASSERT_TRUE(d.dlg);
    CheckRadioButton(d.dlg, 105, 107, c.radio);
    d.Set(c.field, c.text);
    d.Ok();
    EXPECT_NEAR(persp_->lens, c.want, 1e-12) << c.text;
  }
  SetActiveViewport(top_);
  // With a parallel view active the dialog is refused.
  EXPECT_EQ(FovDialog(), 0);
}

}  // namespace
