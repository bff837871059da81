// The interactive input over the standard viewports: the point pick with
// its typed forms, fixed distance, angle and elevator; the object and click
// picks; snaps; selection by click, rectangle, chooser and lasso; view
// drags and the drag thresholds.  Input comes from scripted events (click,
// drag, key, type) or from raw input queued ahead of the script.
#include <math.h>

#include <functional>
#include <random>

#include "ag/ag.h"
#include "ag/ag_planar.h"
#include "display/input.h"
#include "pl_internal.h"
#include "shell/command.h"
#include "shell/mainwnd.h"
#include "shell/msgwnd.h"
#include "shell/settings.h"
#include "viewport_fixture.h"

namespace {

// Input is queued first and a blocking call such as GetPoint, GetObj or WaitForEnterToken then
// consumes it, so each script has to hold all that its pick needs to end. Results are compared
// with positions worked out separately from the viewport's scale and centre, or with small
// reference routines for the screen geometry. The tests share process-wide switches such as
// g_Ortho and g_GridSnap, which TearDown clears, and they start with Top as the active viewport.
// SelectionTest adds drawn segment objects on the same fixture; the ScreenSegmentTest cases need
// no viewport.
class InputTest : public ViewportTest {
 protected:
  void SetUp() override {
    ViewportTest::SetUp();
    top_ = Named("Top");
    persp_ = Named("Perspective");
    // A fatal failure in SetUp keeps the test body from running, so the tests use top_ and persp_
    // without a null check.
    ASSERT_TRUE(top_ && persp_);
    // Typed points are read in the active viewport's construction plane, and some tests expect
    // gp.viewport to be top_, so the choice must not depend on what the fixture left active.
    SetActiveViewport(top_);
  }
  void TearDown() override {
    // These switches are globals that outlive the test, and several tests end with them on.
    // g_OrthoAngle is not reset here; the test that changes it puts it back itself.
    g_Ortho = g_GridSnap = 0;
    g_PersistentOsnap = 0;
    g_SelectRectMode = 0;
    ViewportTest::TearDown();
  }
  // ASSERT_EQ needs a function returning void. When it fails it leaves only this helper, and the
  // calling test goes on.
  static void Script(const std::string &s) { ASSERT_EQ(PlatformSetScript(s.c_str()), 0); }
  // The window pixel of a world point in vp, rounded.
  static std::pair<int, int> Px(const Viewport *vp, double x, double y, double z = 0) {
    const double p[3] = {x, y, z};
    double w[2];
    EXPECT_TRUE(WorldToWindowPoint(p, w, vp));
    // Rounding moves the point by up to half a pixel, which is 0.025 units at 20 pixels per unit.
    // Tests that compare closely therefore turn the pixel back into a world point with TopPoint
    // instead of using the x and y given here.
    return {(int)lround(w[0]), (int)lround(w[1])};
  }
  // The world-XY point under window pixel (px, py) of a parallel top view,
  // from the view's scale and centre.
  static void TopPoint(const Viewport *vp, int px, int py, double out[3]) {
    out[0] = vp->target[0] + (px - vp->centreX) / vp->scale;
    // Window y grows downward and world y upward, so the difference is taken the other way round
    // than for x. With scale 10, centre (100, 80) and target (0, 0), pixel (123, 77) gives (2.3,
    // 0.3).
    out[1] = vp->target[1] + (vp->centreY - py) / vp->scale;
    out[2] = 0;
  }
  // Gives text such as "Top 123 77" without a line end, so that a drag can append its end pixel
  // and a click its newline.
  static std::string At(const char *title, std::pair<int, int> p) {
    return std::string(title) + " " + std::to_string(p.first) + " " + std::to_string(p.second);
  }
  // Raw input queued ahead of any script: a mouse message at a client
  // point of vp, or a key going down or up.
  static void Mouse(const Viewport *vp, UINT msg, int x, int y) {
    POINT p = {x, y};
    // The event is queued in screen coordinates, while the tests think in client pixels of one
    // viewport.
    ClientToScreen(vp->window, &p);
    pl_input_mouse(msg, p);
    pl_queue_wake();
  }
  // A key counts as held until the matching call with down = 0, so a modified click or drag is
  // bracketed by two calls around its mouse messages.
  static void KeyState(int vk, int down) {
    pl_key_event(vk, down, 0, 0);
    pl_queue_wake();
  }
  // Runs the script to its final Enter, dispatching everything.
  static void Drive(const std::string &s) {
    // The closing Enter is appended directly, so s has to end with a newline. That Enter is what
    // ends WaitForEnterToken with 0; without it the wait would have nothing to stop on.
    Script(s + "enter\n");
    EXPECT_EQ(WaitForEnterToken(), 0);
  }
  static std::string Stdout(const std::function<void()> &f) {
    // gtest allows one stdout capture at a time, so f must not start another.
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
  }
  Viewport *top_ = nullptr, *persp_ = nullptr;
};

// ---- GetPoint ----

TEST_F(InputTest, AReusedPointRecordIsRefused) {
  GETPOINT gp;
  InitGetPoint(&gp);
  Script("type 1,2\nenter\n");
  // A finished pick clears gp.check, and this is how the next call knows that the record was used.
  // No script is queued for that second call, so it has to be refused before it waits for input.
  EXPECT_EQ(GetPoint(&gp), PICK_POINT);
  EXPECT_EQ(gp.check, 0);
  int32_t r = 0;
  const std::string out = Stdout([&] { r = GetPoint(&gp); });
  EXPECT_EQ(r, PICK_CANCEL);
  EXPECT_NE(out.find("GETPOINT structure not initialized properly.\nUse InitGetPoint(&gp); before every use."),
            std::string::npos)
      << out;
}

TEST_F(InputTest, EnterEndsThePickOnlyWithItsFlag) {
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.flags = GP_ENTER;
  Script("enter\n");
  EXPECT_EQ(GetPoint(&gp), PICK_ENTER);
  InitGetPoint(&gp);
  // Without GP_ENTER the first Enter is passed over and the pick keeps waiting. The second Enter
  // belongs to the typed text and submits it.
  Script("enter\ntype 1,2\nenter\n");
  EXPECT_EQ(GetPoint(&gp), PICK_POINT);
  EXPECT_DOUBLE_EQ(gp.point[0], 1);
  EXPECT_DOUBLE_EQ(gp.point[1], 2);
  EXPECT_EQ(gp.typed, 1);
  EXPECT_EQ(gp.viewport, top_);
}

TEST_F(InputTest, AClickLandsOnTheConstructionPlaneUnderTheCursor) {
  GETPOINT gp;
  InitGetPoint(&gp);
  Script("click Top 123 77\n");
  ASSERT_EQ(GetPoint(&gp), PICK_POINT);
  double want[3];
  TopPoint(top_, 123, 77, want);
  for (int k = 0; k < 3; k++) EXPECT_NEAR(gp.point[k], want[k], 1e-9);
  EXPECT_EQ(gp.typed, 0);
  double last[3];
  GetLastPickedPoint(last);
  EXPECT_EQ(last[0], gp.point[0]);
  // An accepted pick is recorded twice: as the last picked point, which relative input can start
  // from, and in the list that the point snap searches.
  EXPECT_EQ(g_OsnapPoints.count, 1);
}

TEST_F(InputTest, ATypedDistanceFixesTheNextClickAndTheBaseItselfIsIgnored) {
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.has_base = 1;
  const auto base = Px(top_, 0, 0);
  TopPoint(top_, base.first, base.second, gp.base);  // exactly under its pixel
  const auto aside = Px(top_, 5, 4);
  // The typed 3 fixes the distance but does not end the pick. The click on the base gives no
  // direction and is passed over; the next one, near (5, 4), gives a direction of length about
  // 6.40, so the result lies about (2.34, 1.87) from the base.
  Script("type 3\nenter\nclick " + At("Top", base) + "\nclick " + At("Top", aside) + "\n");
  ASSERT_EQ(GetPoint(&gp), PICK_POINT);
  EXPECT_DOUBLE_EQ(gp.distance, 3);
  double q[3];
  TopPoint(top_, aside.first, aside.second, q);
  const double dx = q[0] - gp.base[0], dy = q[1] - gp.base[1], len = hypot(dx, dy);
  EXPECT_NEAR(gp.point[0], gp.base[0] + 3 * dx / len, 1e-9);
  EXPECT_NEAR(gp.point[1], gp.base[1] + 3 * dy / len, 1e-9);
}

TEST_F(InputTest, AnAngleStepSnapsDirectionsAndZeroChangesNothing) {
  const auto p = Px(top_, 6, 3);  // about 26.6 degrees from the base
  double q[3];
  TopPoint(top_, p.first, p.second, q);
  struct Row {
    const char *typed;
    // With a step of 45 the click's 26.6 degrees is 18.4 away from 45 and 26.6 away from 0, so it
    // goes to 45. For "<0" the expected angle is that of the rounded pixel itself, as nothing may
    // be snapped.
    double angle;  // of the result, degrees
  } rows[] = {{"<45", 45.0}, {"<0", atan2(q[1], q[0]) * 180 / M_PI}};
  for (const Row &r : rows) {
    GETPOINT gp;
    InitGetPoint(&gp);
    gp.has_base = 1;
    Script(std::string("type ") + r.typed + "\nenter\nclick " + At("Top", p) + "\n");
    ASSERT_EQ(GetPoint(&gp), PICK_POINT) << r.typed;
    EXPECT_NEAR(atan2(gp.point[1], gp.point[0]) * 180 / M_PI, r.angle, 1e-9) << r.typed;
  }
}

TEST_F(InputTest, OnTheConstructionPlaneATripleOffThePlaneIsRefused) {
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.mode = GP_MODE_ON_CPLANE;
  // The first triple has z = 3 and is turned down without ending the pick; the second has z = 0
  // and is taken. Had the first been flattened onto the plane instead, gp.point would look the
  // same, but the second line would be left in the script.
  Script("type 1,2,3\nenter\ntype 1,2,0\nenter\n");
  ASSERT_EQ(GetPoint(&gp), PICK_POINT);
  EXPECT_EQ(gp.point[0], 1);
  EXPECT_EQ(gp.point[1], 2);
  EXPECT_EQ(gp.point[2], 0);
}

// Every typed form against the point built from its frame: the active
// cplane (modes 0 and 2) or the record's own plane (mode 6).
TEST_F(InputTest, TypedPointFormsFollowTheirFrames) {
  PlaneFrame tilted;
  const double o[3] = {1, -2, 0.5}, n[3] = {0.3, -0.4, 0.866};
  // The frame is tilted and away from the origin, so a form evaluated in the construction plane
  // instead of the record's plane gives a visibly different point.
  PlaneFrameFromOriginNormal(o, n, &tilted);
  const double base[3] = {4, 5, 6};
  struct Row {
    int mode;
    const char *text;
    int relative;          // R + ...
    double x, y, z;        // frame coordinates
  } rows[] = {
      {0, "2,3", 0, 2, 3, 0},          {0, "@2,3", 1, 2, 3, 0},
      {0, "2<90", 0, 0, 2, 0},         {0, "@2<180", 1, -2, 0, 0},
      {0, "1,2,3", 0, 1, 2, 3},        {0, "@1,2,3", 1, 1, 2, 3},
      {2, "1,2,3", 0, 1, 2, 3},        {2, "2,3", 0, 2, 3, 0},
      {6, "2,3", 0, 2, 3, 0},          {6, "@2,3", 1, 2, 3, 0},
      {6, "3<30", 0, 3 * cos(M_PI / 6), 3 * sin(M_PI / 6), 0},
  };
  for (const Row &r : rows) {
    GETPOINT gp;
    InitGetPoint(&gp);
    gp.mode = r.mode;
    // Base, plane point and plane are filled in for every row, not only where they apply. A row
    // thus also shows that its mode ignores the others: "2,3" in mode 0 must not start from the
    // base or rise to z = 7.
    gp.has_base = 1;
    memcpy(gp.base, base, sizeof base);
    gp.plane_point[2] = 7;  // mode 2: the cplane moved up to z = 7
    gp.plane = tilted;
    PlaneFrame f = top_->cplane;
    if (r.mode == 2) f.origin[2] = 7;
    if (r.mode == 6) f = tilted;
    double nz[3];
    // The third coordinate of a triple runs along the frame's normal, which the frame gives only
    // as the cross product of its two axes.
    VecCross(f.xaxis, f.yaxis, nz);
    const double *from = r.relative ? base : f.origin;
    Script(std::string("type ") + r.text + "\nenter\n");
    ASSERT_EQ(GetPoint(&gp), PICK_POINT) << r.text;
    for (int k = 0; k < 3; k++)
      EXPECT_NEAR(gp.point[k], from[k] + r.x * f.xaxis[k] + r.y * f.yaxis[k] + r.z * nz[k], 1e-12)
          << r.mode << " " << r.text;
  }
}

TEST_F(InputTest, RelativeInputWithoutABaseStartsFromTheLastPickedPoint) {
  const double last[3] = {2, 3, 0};
  // The record has no base, so "@1,0" adds to the last picked point: (2, 3) becomes (3, 3).
  SetLastPickedPoint(last);
  GETPOINT gp;
  InitGetPoint(&gp);
  Script("type @1,0\nenter\n");
  ASSERT_EQ(GetPoint(&gp), PICK_POINT);
  EXPECT_DOUBLE_EQ(gp.point[0], 3);
  EXPECT_DOUBLE_EQ(gp.point[1], 3);
}

TEST_F(InputTest, AlongOnALineConstraintIsAnInvalidSnap) {
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.mode = GP_MODE_LINE;
  // InitGetPoint leaves the line's origin at zero, so this direction makes the constraint the x
  // axis. As the direction has length 1, the typed 2.5 is both the parameter and the x coordinate.
  // The refused "along" before it leaves the pick running.
  gp.line_dir[0] = 1;
  Script("type along\nenter\ntype 2.5\nenter\n");
  ASSERT_EQ(GetPoint(&gp), PICK_POINT);
  EXPECT_TRUE(Shows("Invalid osnap for this situation.."));
  EXPECT_DOUBLE_EQ(gp.point[0], 2.5);  // a number lands on the line
  EXPECT_DOUBLE_EQ(gp.line_t, 2.5);
}

TEST_F(InputTest, CtrlClickStartsTheElevatorAndNoelevReturns) {
  const auto p = Px(persp_, 1, 2);
  {
    GETPOINT gp;
    InitGetPoint(&gp);
    // The Ctrl-click is raw input and so is handled before the script's click. It fixes the foot
    // of the vertical; the scripted click, 30 pixels higher in the window, then sets the height.
    KeyState(VK_CONTROL, 1);
    Mouse(persp_, WM_MOUSEMOVE, p.first, p.second);
    Mouse(persp_, WM_LBUTTONDOWN, p.first, p.second);
    Mouse(persp_, WM_LBUTTONUP, p.first, p.second);
    KeyState(VK_CONTROL, 0);
    Script("click Perspective " + std::to_string(p.first) + " " + std::to_string(p.second - 30) + "\n");
    ASSERT_EQ(GetPoint(&gp), PICK_POINT);
    // The pick rewrites gp.mode when the elevator starts and keeps the mode it was called with in
    // entry_mode.
    EXPECT_EQ(gp.mode, GP_MODE_ELEVATOR);
    EXPECT_EQ(gp.entry_mode, GP_MODE_CPLANE);
    // On the vertical through the first click, above it.
    EXPECT_NEAR(gp.point[0], gp.line_origin[0], 1e-9);
    EXPECT_NEAR(gp.point[1], gp.line_origin[1], 1e-9);
    EXPECT_GT(gp.point[2], 0.1);
    // The vertical starts on the construction plane at z = 0, so its parameter equals the height.
    EXPECT_NEAR(gp.line_t, gp.point[2], 1e-9);
  }
  GETPOINT gp;
  InitGetPoint(&gp);
  KeyState(VK_CONTROL, 1);
  Mouse(persp_, WM_LBUTTONDOWN, p.first, p.second);
  Mouse(persp_, WM_LBUTTONUP, p.first, p.second);
  KeyState(VK_CONTROL, 0);
  // After "noelev" the same pixel is read on the construction plane again, so the point comes back
  // near (1, 2, 0). The tolerance of 0.1 leaves room for the rounding of the pixel in a
  // perspective view.
  Script("type noelev\nenter\nclick Perspective " + std::to_string(p.first) + " " +
         std::to_string(p.second) + "\n");
  ASSERT_EQ(GetPoint(&gp), PICK_POINT);
  EXPECT_EQ(gp.mode, GP_MODE_CPLANE);
  EXPECT_NEAR(gp.point[0], 1, 0.1);
  EXPECT_NEAR(gp.point[1], 2, 0.1);
  EXPECT_EQ(gp.point[2], 0);
}

TEST_F(InputTest, TheRightButtonPicksOnlyWithItsFlag) {
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.flags = GP_RIGHT_PICKS;
  Script("click right Top 50 50\n");
  EXPECT_EQ(GetPoint(&gp), PICK_RIGHT_POINT);
  InitGetPoint(&gp);
  // Without the flag the right click is the viewport's (Enter to the
  // command window), and the left click picks.
  Script("click right Top 50 50\nclick Top 60 60\n");
  ASSERT_EQ(GetPoint(&gp), PICK_POINT);
  double want[3];
  TopPoint(top_, 60, 60, want);
  EXPECT_NEAR(gp.point[0], want[0], 1e-9);
}

TEST_F(InputTest, QuitAndTheMainWindowsCloseArePostedAgain) {
  GETPOINT gp;
  InitGetPoint(&gp);
  // The pick runs its own message loop and so takes WM_QUIT and WM_CLOSE away from the loop
  // outside it. It has to cancel and post them again, with the same exit code or window, or the
  // program would not end.
  PostQuitMessage(3);
  EXPECT_EQ(GetPoint(&gp), PICK_CANCEL);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, NULL, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
  InitGetPoint(&gp);
  PostMessageA(g_MainWindow, WM_CLOSE, 0, 0);
  EXPECT_EQ(GetPoint(&gp), PICK_CANCEL);
  ASSERT_TRUE(PeekMessageA(&m, NULL, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_CLOSE);
  EXPECT_EQ(m.hwnd, g_MainWindow);
}

std::string g_tipText;
// Runs while the pick is still waiting, which is the only time the message window can be read,
// since it goes with the pick. Returning 1 takes the token and ends the pick with PICK_TOKEN_HOOK.
int32_t ReadTip(GETPOINT *) {
  char text[200] = "";
  if (g_MessageWindow) GetWindowTextA(g_MessageWindow, text, sizeof text);
  g_tipText = text;
  return 1;
}

TEST_F(InputTest, AClickWhoseRayMissesThePlaneShowsTheMessage) {
  // Top looks down z; a cplane holding z is seen edge-on.
  const PlaneFrame saved = top_->cplane;
  top_->cplane.yaxis[1] = 0;
  top_->cplane.yaxis[2] = 1;
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.token_hook = ReadTip;
  // The click yields no point, so the pick shows its message and stays open. The typed word is
  // there only to call ReadTip at that moment.
  Script("click Top 80 80\ntype look\nenter\n");
  EXPECT_EQ(GetPoint(&gp), PICK_TOKEN_HOOK);
  EXPECT_EQ(g_tipText,
            "Unable to track with the mouse in that view.\nTry using the mouse in a different viewport.");
  EXPECT_EQ(g_MessageWindow, (HWND)NULL);  // gone with the pick
  top_->cplane = saved;
}

TEST_F(InputTest, OrthoWithGridSnapLandsOnTheGridCrossingOfTheOrthoRay) {
  g_Ortho = 1;
  g_GridSnap = 1;
  top_->snapSize = 1;
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.has_base = 1;
  // The base lies off the grid on purpose: snapping to the nearest grid node would give (4, 0),
  // which the check tells apart from (4, 0.25). The click is about (3.8, 0.85) from the base.
  gp.base[0] = 0.5;
  gp.base[1] = 0.25;
  const auto p = Px(top_, 4.3, 1.1);  // nearer the x direction
  Script("click " + At("Top", p) + "\n");
  ASSERT_EQ(GetPoint(&gp), PICK_POINT);
  // Ortho takes the x direction from the base (y stays 0.25); the grid
  // line x = 4 crosses that ray at (4, 0.25).
  EXPECT_NEAR(gp.point[0], 4, 1e-9);
  EXPECT_NEAR(gp.point[1], 0.25, 1e-9);
}

TEST_F(InputTest, ADistanceComesFromTwoPicksOrATypedNumber) {
  const auto a = Px(top_, 1, 1), b = Px(top_, 4, 5);
  // The two pixels stand for roughly (1, 1) and (4, 5), a distance of about 5. The exact value
  // comes from the points under the rounded pixels.
  double pa[3], pb[3];
  TopPoint(top_, a.first, a.second, pa);
  TopPoint(top_, b.first, b.second, pb);
  GETPOINT gp;
  InitGetPoint(&gp);
  Script("click " + At("Top", a) + "\nclick " + At("Top", b) + "\n");
  ASSERT_EQ(GetPointDistance(&gp), 0);
  EXPECT_NEAR(gp.number, PointDistance(pa, pb), 1e-9);
  InitGetPoint(&gp);
  gp.has_base = 1;
  Script("type 2.75\nenter\n");
  ASSERT_EQ(GetPointDistance(&gp), 0);
  EXPECT_EQ(gp.number, 2.75);
  InitGetPoint(&gp);
  Script("key Escape\n");
  EXPECT_EQ(GetPointDistance(&gp), PICK_CANCEL);
}

TEST_F(InputTest, TheEnterWaitRunsTransparentCommandsAndCancels) {
  // "o" is submitted by the first Enter and runs as a transparent command, flipping g_Ortho from 0
  // to 1 while the wait goes on. Only the second, empty Enter ends it.
  Script("type o\nenter\nenter\n");
  EXPECT_EQ(WaitForEnterToken(), 0);
  EXPECT_EQ(g_Ortho, 1);
  Script("type !\nenter\n");
  EXPECT_EQ(WaitForEnterToken(), -1);
}

int32_t TakeHello(GETPOINT *gp) { return strcmp(gp->hook_token, "hello") == 0; }

TEST_F(InputTest, TheTokenHookTakesATokenThatStaysReadable) {
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.token_hook = TakeHello;
  gp.options = "Radius Diameter";
  // A shortened word in lower case is enough: "diam" matches the second option, index 1. TakeHello
  // returns 0 for it, so the hook does not take the token first.
  Script("type diam\nenter\n");
  EXPECT_EQ(GetPoint(&gp), PICK_OPTION);
  EXPECT_EQ(gp.option_index, 1);
  InitGetPoint(&gp);
  gp.token_hook = TakeHello;
  Script("type hello\nenter\n");
  ASSERT_EQ(GetPoint(&gp), PICK_TOKEN_HOOK);
  EXPECT_STREQ(gp.hook_token, "hello");
}

TEST_F(InputTest, TheLineConstraintSnapsItsParameterAndRefusesTheBackOfARay) {
  top_->snapSize = 0.5;
  g_GridSnap = 1;
  const auto back = Px(top_, -3, 1), front = Px(top_, 3.3, 1);
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.mode = GP_MODE_LINE;
  gp.ray_only = 1;
  gp.line_dir[0] = 1;  // the x axis through the origin
  // The first click falls at x of about -3, behind the ray's start, and is refused. Neither click
  // is on the axis; only the x part of the second one counts, and y comes out as 0.
  Script("click " + At("Top", back) + "\nclick " + At("Top", front) + "\n");
  ASSERT_EQ(GetPoint(&gp), PICK_POINT);
  double q[3];
  TopPoint(top_, front.first, front.second, q);
  // The parameter, not the point, is rounded to the snap size: 3.3 / 0.5 is 6.6, which rounds to 7
  // and gives 3.5.
  EXPECT_DOUBLE_EQ(gp.line_t, 0.5 * lround(q[0] / 0.5));
  EXPECT_DOUBLE_EQ(gp.point[0], gp.line_t);
  EXPECT_EQ(gp.point[1], 0);
  EXPECT_EQ(gp.point[2], 0);
  InitGetPoint(&gp);
  Script("key Escape\n");
  EXPECT_EQ(GetPoint(&gp), PICK_CANCEL);
  // A cancelled pick has to undo its nesting depth and its waiting flag just as a finished one
  // does.
  EXPECT_EQ(g_PointPickDepth, 0);
  EXPECT_EQ(g_WaitingForInput, 0);
}

// ---- Snaps ----

TEST_F(InputTest, SnapNamesIgnoreCaseAndKeepTheirTableOrder) {
  struct Row {
    const char *name;
    int found, code;
  } rows[] = {{"MID", 1, 2},     {"Mid", 1, 2},        {"mid", 1, 2},  {"e", 1, 1},
              {"perpto", 1, 9},  {"onface", 1, 10},    {"tanfrom", 1, 12},
              {"perpendicularfrom", 1, 13}, {"middle", 0, 0}};
  for (const Row &r : rows) {
    int32_t code = -1;
    EXPECT_EQ(LookupOsnapName(r.name, &code), r.found) << r.name;
    if (r.found) {
      EXPECT_EQ(code, r.code) << r.name;
    }
  }
  EXPECT_STREQ(OsnapDisplayName(9), "perpendicularto");
  // A code outside the table still gives a printable name.
  EXPECT_STREQ(OsnapDisplayName(42), "nosnap");
  EXPECT_EQ(SetPersistentOsnap(11), 0);
  EXPECT_EQ(GetPersistentOsnap(), 0);  // one-shot codes are never persistent
}

TEST_F(InputTest, OsnapOffersThePersistentSnapAndRefusesAlong) {
  // The current snap is offered as the default in the prompt, and a bare Enter keeps it and counts
  // as success. A refused name returns 0 and leaves the setting as it was.
  g_PersistentOsnap = OSNAP_NEAR;
  Script("enter\n");
  EXPECT_EQ(OsnapCommand(), 1);
  EXPECT_TRUE(Shows("Enter persistent osnap name <near>: "));
  EXPECT_EQ(g_PersistentOsnap, OSNAP_NEAR);
  Script("type along\nenter\n");
  EXPECT_EQ(OsnapCommand(), 0);
  EXPECT_TRUE(Shows("Not a valid persistent osnap name."));
  EXPECT_EQ(g_PersistentOsnap, OSNAP_NEAR);
  Script("type none\nenter\n");
  EXPECT_EQ(OsnapCommand(), 1);
  EXPECT_EQ(g_PersistentOsnap, 0);
}

TEST_F(InputTest, ThePointSnapOffersPointsOfTheCommandAwayFromTheEdge) {
  ClearOsnapPoints();
  double inner[3], edge[3];
  // Raster pixel (40, 40) and one whose box reaches past the left edge.
  TopPoint(top_, 40, top_->height - 1 - 40, inner);
  TopPoint(top_, 3, top_->height / 2, edge);
  AddOsnapPoint(edge);
  AddOsnapPoint(inner);
  double s[2];
  ASSERT_TRUE(WorldToScreen(edge, s, top_));
  // The cursor is one pixel from the point and the reach is 10, so the refusal below can come only
  // from the point's place at the viewport's edge, not from its distance.
  const double nearEdge[2] = {s[0] + 1, s[1]};
  double out[3];
  EXPECT_EQ(SnapToPoint(nearEdge, 10, out, top_), 0);
  ASSERT_TRUE(WorldToScreen(inner, s, top_));
  const double nearInner[2] = {s[0] + 3, s[1] - 2};
  ASSERT_EQ(SnapToPoint(nearInner, 10, out, top_), 1);
  EXPECT_EQ(out[0], inner[0]);
  // A one-shot "point" in a pick takes it; the command's end forgets it.
  GETPOINT gp;
  InitGetPoint(&gp);
  const auto p = Px(top_, inner[0] + 3 / top_->scale, inner[1]);
  Script("type point\nenter\nclick " + At("Top", p) + "\n");
  ASSERT_EQ(GetPoint(&gp), PICK_POINT);
  EXPECT_EQ(gp.point[0], inner[0]);
  EXPECT_EQ(gp.point[1], inner[1]);
  BeginCommand();
  EndCommand();
  EXPECT_EQ(g_OsnapPoints.count, 0);
}

// ---- GetObj, GetPickRect ----

TEST_F(InputTest, ObjectPickRecordsAndKinds) {
  GETOBJ go;
  // A record of zeros stands for one that was not prepared by InitGetObj. The pick must return at
  // once, as no input is queued for it.
  memset(&go, 0, sizeof go);
  int32_t r = 0;
  const std::string out = Stdout([&] { r = GetObj(&go); });
  EXPECT_EQ(r, PICK_CANCEL);
  EXPECT_NE(out.find("GETOBJ structure not initialized properly.\nUse InitGetObj(&go); before every use."),
            std::string::npos);
  InitGetObj(&go);
  // The pick widens the mask it is given: 16 comes back as 24, with bit 8 added.
  go.kinds = 16;
  go.flags = GP_EMPTY_CLICK;
  Script("click Top 30 30\n");
  EXPECT_EQ(GetObj(&go), PICK_EMPTY_CLICK);
  EXPECT_EQ(go.kinds, 24);
  EXPECT_EQ(go.attributes, 0x80000000u);
  EXPECT_EQ(go.viewport, top_);
}

int32_t g_seenKind = -1;
// Notes typed_kind on F2 and ends the pick by returning 1. It has to be read here, because the
// field is 0 again once GetObj has returned.
int32_t RecordKind(GETOBJ *go) {
  if (go->hook_key != VK_F2) return 0;
  g_seenKind = go->typed_kind;
  return 1;
}

TEST_F(InputTest, ATypedKindWordAlsoRunsItsCommand) {
  GETOBJ go;
  InitGetObj(&go);
  go.key_hook = RecordKind;
  // "s" has two meanings: it sets the kind to 5 and is also the name of the grid snap command.
  // Both take effect while the pick stays open, and F2 then lets the hook look at the kind.
  Script("type s\nenter\nkey F2\n");
  EXPECT_EQ(GetObj(&go), PICK_KEY_HOOK);
  EXPECT_EQ(g_seenKind, 5);
  EXPECT_EQ(go.typed_kind, 0);
  EXPECT_EQ(g_GridSnap, 1);  // the transparent command s flipped it
  EXPECT_TRUE(Shows("GridSnap is now On."));
}

TEST_F(InputTest, GetObjectsNoDuplicatesRefusesBadCounts) {
  void *objects[4] = {};
  struct Row {
    int min, max, count;
  } rows[] = {{-1, 2, 0}, {0, 0, 0}, {3, 2, 0}, {0, 2, 2}, {1, 2, 3}};
  for (const Row &r : rows) {
    GETOBJ go;
    InitGetObj(&go);
    go.objects = objects;
    go.min_count = r.min;
    go.max_count = r.max;
    go.count = r.count;
    EXPECT_EQ(GetObjectsNoDuplicates(&go), PICK_CANCEL) << r.min << " " << r.max << " " << r.count;
  }
  GETOBJ go;
  InitGetObj(&go);
  go.objects = objects;
  go.max_count = 2;
  Script("enter\n");
  // Enter is a valid end once the minimum is met, and it returns PICK_POINT even though nothing
  // was picked.
  EXPECT_EQ(GetObjectsNoDuplicates(&go), PICK_POINT);  // Enter with min 0
}

TEST_F(InputTest, GetObjectsTakesEnterOnlyAfterItsMinimum) {
  void *objects[3] = {};
  GETOBJ go;
  InitGetObj(&go);
  go.objects = objects;
  go.max_count = 3;
  Script("enter\n");
  EXPECT_EQ(GetObjects(&go), PICK_POINT);
  InitGetObj(&go);
  go.objects = objects;
  go.max_count = 3;
  go.min_count = 1;
  Script("enter\ntype !\nenter\n");  // Enter with none is ignored
  EXPECT_EQ(GetObjects(&go), PICK_CANCEL);
  EXPECT_EQ(go.count, 0);
}

TEST_F(InputTest, PickRectDropsUnmatchedTokensAndTurnsNavigationOff) {
  PickRectRecord pr;
  InitGetPickRect(&pr);
  EXPECT_EQ(pr.check, 2221);
  pr.flags = PR_NO_VIEW_NAVIGATION | PR_DROP_UNMATCHED | GP_NUMBER;
  pr.options = "Left Right";
  // "s" would flip grid snap in an ordinary pick. With PR_DROP_UNMATCHED a token that is not one
  // of the options is thrown away, and "right" then matches index 1 in spite of its case.
  Script("type s\nenter\ntype right\nenter\n");
  EXPECT_EQ(GetPickRect(&pr), PICK_OPTION);
  EXPECT_EQ(pr.option_index, 1);
  EXPECT_EQ(g_GridSnap, 0);  // "s" was dropped
  // View navigation is turned off only during the pick and has to be on again afterwards.
  EXPECT_EQ(IsViewNavigationEnabled(), 1);
  InitGetPickRect(&pr);
  Script("click Front 20 25\n");
  EXPECT_EQ(GetPickRect(&pr), PICK_POINT);
  EXPECT_EQ(pr.viewport, Named("Front"));
  EXPECT_EQ(pr.screen[0], 20);
  EXPECT_EQ(pr.screen[1], 25);
}

// ---- Screen tests ----

// Squared distance from q to the segment, the parameter clamped.
double RefD2(const double q[2], const ScreenSegment &s) {
  const double dx = s.x1 - s.x0, dy = s.y1 - s.y0, l2 = dx * dx + dy * dy;
  // A segment whose ends coincide has l2 = 0; t = 0 then measures to that single point and avoids
  // the division by zero.
  double t = l2 > 0 ? ((q[0] - s.x0) * dx + (q[1] - s.y0) * dy) / l2 : 0;
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  const double ex = s.x0 + t * dx - q[0], ey = s.y0 + t * dy - q[1];
  return ex * ex + ey * ey;
}

// Whether the segment meets the closed rectangle: Liang-Barsky clipping
// of its parameter range against the four sides.
bool RefCrosses(const double lo[2], const double hi[2], const ScreenSegment &s) {
  const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {s.x0 - lo[0], hi[0] - s.x0, s.y0 - lo[1], hi[1] - s.y0};
  double t0 = 0, t1 = 1;
  for (int i = 0; i < 4; i++) {
    // The segment runs parallel to this side: it is out when it lies beyond the side, otherwise
    // the side sets no limit. For a segment of zero length all four sides come here, which makes
    // this a test of a point in the rectangle.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    // A negative p means the segment enters through this side and raises t0; a positive one means
    // it leaves and lowers t1. For the square from 0 to 10 and the segment (-5, 5) to (15, 5), the
    // left side gives 0.25 and the right one 0.75, so it crosses. Touching at one point counts
    // too, since t0 may equal t1.
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
  }
  return t0 <= t1;
}

TEST(ScreenSegmentTest, HitTestAndRectCrossingEqualABruteForceReference) {
  // The fixed seed gives the same cases on each run, so a failing round can be repeated.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> c(0, 60);
  for (int round = 0; round < 300; round++) {
    std::vector<ScreenSegment> segs(12);
    for (ScreenSegment &s : segs) s = {(int16_t)c(rng), (int16_t)c(rng), (int16_t)c(rng), (int16_t)c(rng)};
    // Segment ends are whole numbers and q is not, so q cannot coincide with an end. The radius
    // runs from 1 to 6.
    const double q[2] = {c(rng) + 0.3, c(rng) + 0.6}, r = 1 + c(rng) % 6;
    int firstHit = -1, nearest = -1;
    double best = 0;
    for (int i = 0; i < 12; i++) {
      const double d = RefD2(q, segs[i]);
      if (d > r * r) continue;
      if (firstHit < 0) firstHit = i;
      // The strict comparison keeps the lower index when two segments are equally near. The flag
      // passed below as 0 or 1 chooses between the first hit in list order and this nearest one.
      if (nearest < 0 || d < best) nearest = i, best = d;
    }
    double d2 = -1;
    EXPECT_EQ(HitTestScreenSegments(q, r, segs.data(), 12, 0, &d2), firstHit);
    EXPECT_EQ(HitTestScreenSegments(q, r, segs.data(), 12, 1, &d2), nearest);
    if (nearest >= 0) {
      EXPECT_NEAR(d2, best, 1e-9);
    }
    const double lo[2] = {(double)c(rng) / 2, (double)c(rng) / 2};
    // The sides are 1 to 21 long, so the rectangle is not empty even when the random part is 0.
    const double hi[2] = {lo[0] + 1 + c(rng) / 3, lo[1] + 1 + c(rng) / 3};
    int want = -1;
    for (int i = 0; i < 12 && want < 0; i++)
      if (RefCrosses(lo, hi, segs[i])) want = i;
    EXPECT_EQ(SegmentsCrossRect(lo, hi, segs.data(), 12), want) << round;
  }
}

// The winding number at the centre of pixel (x, y) by scanline crossings
// in exact integer arithmetic (coordinates doubled): an edge counts when
// the centre's row lies in its half-open y range [top, bottom) and it
// crosses that row at or left of the centre, so a centre on a left or top
// edge is inside and one on a right or bottom edge outside.
int RefWinding(const std::vector<POINT> &p, int x, int y) {
  // Doubling puts vertices on even numbers and pixel centres on odd ones. A centre therefore does
  // not share a row with a vertex or lie on a horizontal or vertical edge, and exact ties arise
  // only on sloped edges.
  const int64_t px = 2 * x + 1, py = 2 * y + 1;
  int w = 0;
  for (size_t i = 0; i < p.size(); i++) {
    const POINT &a = p[i], &b = p[(i + 1) % p.size()];
    const int64_t ax = 2 * a.x, ay = 2 * a.y, bx = 2 * b.x, by = 2 * b.y;
    if (ay == by) continue;
    const int down = by > ay;
    const int64_t top = down ? ay : by, bottom = down ? by : ay;
    if (py < top || py >= bottom) continue;
    // crossing x = ax + (py - ay) (bx - ax) / (by - ay) <= px
    const int64_t lhs = (py - ay) * (bx - ax), rhs = (px - ax) * (by - ay);
    // Both sides were multiplied by by - ay, which is negative for an upward edge, so the
    // comparison turns round. For the edge (0, 0) to (4, 4) and pixel (2, 1), px is 5 and py is 3:
    // 24 <= 40 holds and the downward edge adds 1.
    if (down ? lhs <= rhs : lhs >= rhs) w += down ? 1 : -1;
  }
  return w;
}

TEST(ScreenSegmentTest, TheLassoRegionIsTheWindingTestOfPixelCentres) {
  // This case has no fixture behind it, so it starts the platform itself for the region calls and
  // stops it at the end.
  ASSERT_GE(PlatformStartHeadless(), 0);
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> c(0, 40);
  for (int round = 0; round < 40; round++) {
    std::vector<POINT> p(3 + round % 5);  // self-crossing for most sizes
    for (POINT &q : p) q = {c(rng), c(rng)};
    HRGN rgn = CreatePolygonRgn(p.data(), (int)p.size(), WINDING);
    ASSERT_TRUE(rgn);
    // Vertices go up to 40, so row and column 40 lie just outside the largest polygon, and the
    // loop checks that they stay out.
    for (int y = 0; y < 41; y++)
      for (int x = 0; x < 41; x++)
        ASSERT_EQ(PtInRegion(rgn, x, y) != 0, RefWinding(p, x, y) != 0)
            << round << ": " << x << "," << y;
    DeleteObject(rgn);
  }
  PlatformStop();
}

TEST_F(InputTest, ControlPointPicksKeepTheMarkerInsideTheViewport) {
  const double q[2] = {50, 50};
  double d2 = -1;
  const double on[2] = {51, 49};
  EXPECT_EQ(PickControlPoint(on, top_, q, 5, &d2), 1);
  EXPECT_EQ(d2, 0);
  const double off[2] = {56, 56};  // the marker's corner (54, 54)
  // The squared distance 32 is within a reach of 6, whose square is 36, but not within 5, whose
  // square is 25.
  EXPECT_EQ(PickControlPoint(off, top_, q, 6, &d2), 1);
  EXPECT_EQ(d2, 32);
  EXPECT_EQ(PickControlPoint(off, top_, q, 5, &d2), 0);
  const double edge[2] = {2.5, 50};
  // The cursor is exactly on the point, yet the pick fails: at 2.5 pixels from the left edge the
  // marker would not fit inside the viewport.
  EXPECT_EQ(PickControlPoint(edge, top_, edge, 5, &d2), 0);
}

// ---- Selection ----

class SelectionTest : public InputTest {
 protected:
  // A segment object between two world-XY points.
  ObjectHeader *Seg(double x0, double y0, double x1, double y1) {
    return Drawn(AddSegments({x0, y0, 0, x1, y1, 0}));
  }
  // The object with its display lists made in every viewport.
  static ObjectHeader *Drawn(ObjectHeader *h) {
    DrawObjectInViewports(h);
    return h;
  }
  static bool Selected(ObjectHeader *h) { return h->flags & HEADER_SELECTED; }
};

TEST_F(SelectionTest, AComboRectangleIsWindowToTheRightAndCrossingToTheLeft) {
  // The rectangle covers (0, 0) to (3, 3). The first segment is wholly within it, while the second
  // leaves at x = 3, so only a crossing rectangle may take that one.
  ObjectHeader *inside = Seg(1, 1, 2, 2), *across = Seg(2, 2, 9, 2);
  g_SelectRectMode = 2;
  const auto a = Px(top_, 0, 3), b = Px(top_, 3, 0);
  Drive("drag " + At("Top", a) + " " + std::to_string(b.first) + " " + std::to_string(b.second) + "\n");
  EXPECT_TRUE(Selected(inside));
  EXPECT_FALSE(Selected(across));
  Drive("drag " + At("Top", b) + " " + std::to_string(a.first) + " " + std::to_string(a.second) + "\n");
  EXPECT_TRUE(Selected(inside));
  EXPECT_TRUE(Selected(across));
}

TEST_F(SelectionTest, TheRubberRectangleReportsItsStyleAndEscapeRepaints) {
  const auto a = Px(top_, 0, 0);
  double c1[2] = {(double)a.first, (double)a.second}, c2[2];
  // Style 2 goes in as "decide by direction" and comes back as 0 or 1. The cursor ends left of the
  // start, which makes it 1.
  int32_t style = 2;
  Script("move Top " + std::to_string(a.first - 40) + " " + std::to_string(a.second + 10) +
         "\nclick Top " + std::to_string(a.first - 40) + " " + std::to_string(a.second + 10) + "\n");
  ASSERT_EQ(TrackRubberRect(top_, c1, c2, &style), 0);
  EXPECT_EQ(style, 1);
  // The corners come back in order, not as pressed: c1 now holds the smaller x. The start point is
  // overwritten by this, so c1 and style are set again before the next call.
  EXPECT_EQ(c1[0], a.first - 40);
  EXPECT_EQ(c2[1], a.second + 10);
  Pump();  // the click's release
  c1[0] = a.first, c1[1] = a.second;
  style = 2;
  Script("move Top " + std::to_string(a.first + 40) + " " + std::to_string(a.second + 30) + "\nkey Escape\n");
  EXPECT_EQ(TrackRubberRect(top_, c1, c2, &style), -1);
  EXPECT_EQ(GetCapture(), (HWND)NULL);
  // The window shows the frame buffer again: no rubber line is left.
  for (int x = a.first; x <= a.first + 40; x += 5) {
    const int y = a.second;
    const COLORREF w = GetPixel(top_->windowDC, x, y);
    const COLORREF f = GetPixel(top_->memoryDC, x, y);
    EXPECT_EQ(w, f) << x;
  }
}

TEST_F(SelectionTest, TheCrossingRectangleIsDottedAndTheWindowOneSolid) {
  const double a[2] = {40, 40}, b[2] = {90, 70};
  FlushViewport(top_);  // the window shows the frame buffer
  for (int style : {0, 1}) {
    DrawXorPickRect(top_, a, b, style);
    int changed = 0;
    // The rectangle is drawn on the window alone, so a pixel that differs from the frame buffer is
    // one the line touched. The 48 pixels from 41 to 88 lie on the top edge with the corners left
    // out: solid changes all of them, dotted only some.
    for (int x = 41; x < 89; x++)
      changed += GetPixel(top_->windowDC, x, 40) != GetPixel(top_->memoryDC, x, 40);
    if (style == 0) EXPECT_EQ(changed, 48);
    else EXPECT_TRUE(changed > 12 && changed < 36) << changed;
    DrawXorPickRect(top_, a, b, style);  // the second pass takes it away
    for (int x = 41; x < 89; x++)
      ASSERT_EQ(GetPixel(top_->windowDC, x, 40), GetPixel(top_->memoryDC, x, 40)) << style << " " << x;
  }
}

TEST_F(SelectionTest, AnotherKeyEndsTheRectangleAndGoesToTheMainWindow) {
  double c1[2] = {60, 60}, c2[2];
  int32_t style = 0;
  // Any key that the rectangle does not use itself must not be lost: it ends the tracking with -1
  // and is posted on as a key press for the main window.
  Script("move Top 90 90\nkey F3\n");
  EXPECT_EQ(TrackRubberRect(top_, c1, c2, &style), -1);
  EXPECT_EQ(GetCapture(), (HWND)NULL);
  EXPECT_NE(GetFocus(), top_->window);
  // The cursor clip is given back: the pointer reaches the screen's corner
  // above the viewports again.
  SetCursorPos(2, 2);
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 2);
  EXPECT_EQ(p.y, 2);
  MSG m;
  bool reposted = false;
  while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE))
    reposted |= m.message == WM_KEYDOWN && m.wParam == VK_F3 && m.hwnd == g_MainWindow;
  EXPECT_TRUE(reposted);
}

TEST_F(SelectionTest, ShiftRectangleUnselectsWhenAllAreSelectedElseSelectsAll) {
  ObjectHeader *a = Seg(1, 1, 2, 1), *b = Seg(1, 2, 2, 2);
  g_SelectRectMode = 0;
  const auto lo = Px(top_, 0, 3), hi = Px(top_, 3, 0);
  const std::string drag =
      "drag " + At("Top", lo) + " " + std::to_string(hi.first) + " " + std::to_string(hi.second) + "\n";
  // One of the two is selected already. The first Shift drag therefore selects both, and the
  // second, finding all selected, clears both. Shift stays down across the two drags.
  a->flags |= HEADER_SELECTED;
  KeyState(VK_SHIFT, 1);
  Drive(drag);
  EXPECT_TRUE(Selected(a) && Selected(b));
  Drive(drag);
  KeyState(VK_SHIFT, 0);
  Pump();
  EXPECT_FALSE(Selected(a) || Selected(b));
}

// Reads the chooser while it runs and tries a nested click and chooser.
struct ChooserProbe {
  std::string text;
  // 99 is none of the values expected below, so a probe that did not run fails the checks instead
  // of passing by accident.
  int nestedClick = 99, nestedChooser = 99;
  int selectedBefore = -1, selectedAfter = -1;
  double q[2];
  Viewport *vp;
};
// A timer callback gets no pointer of the caller's, so the probe is reached through this global,
// which must be set before the timer starts.
ChooserProbe *g_probe;
// The timer fires again until the chooser is up: on a loaded machine the
// click may take longer than one period to open it.
void CALLBACK ProbeTimer(HWND w, UINT, UINT_PTR id, DWORD) {
  HWND dlg = PlatformFindWindowByTitle("Choose between multiple objects");
  if (!dlg) dlg = PlatformFindWindowByTitle("Choose specific object");
  if (!dlg) return;
  // Stopped before the nested calls, so that a message loop run by one of them cannot fire the
  // timer and start the probe a second time.
  KillTimer(w, id);
  char text[64] = "";
  if (dlg) GetDlgItemTextA(dlg, 103, text, sizeof text);
  g_probe->text = text;
  g_probe->selectedBefore = CountSelectedObjects();
  g_probe->nestedClick = SelectOrDrag(g_probe->vp, g_probe->q, 0, 1);
  ClickCandidate one = {FirstHeader, 0, 0};
  g_probe->nestedChooser = ChooseTwoObjectsDialog(&one, 1);
  g_probe->selectedAfter = CountSelectedObjects();
}

TEST_F(SelectionTest, TwoObjectsUnderTheClickOpenTheChooserAndEscapeSelectsNothing) {
  Seg(1, 1, 1, 4);
  Seg(1, 1, 1, 4);
  const auto p = Px(top_, 1, 2);
  ChooserProbe probe;
  probe.q[0] = p.first, probe.q[1] = p.second;
  probe.vp = top_;
  g_probe = &probe;
  SetTimer(g_MainWindow, 77, 50, ProbeTimer);
  // The wait keeps the chooser open long enough for the 50 ms timer to find it before Escape
  // closes it.
  Drive("click " + At("Top", p) + "\nwait 1500\nkey Escape\n");
  // Needed when the chooser did not open, since only then is the timer still running with a
  // pointer to the local probe.
  KillTimer(g_MainWindow, 77);
  EXPECT_EQ(probe.text, "Object #1 of 2");
  EXPECT_EQ(probe.selectedBefore, 1);  // the chooser shows its current one
  EXPECT_EQ(probe.nestedClick, 0);     // a nested click finds nothing
  EXPECT_EQ(probe.nestedChooser, -1);
  EXPECT_EQ(probe.selectedAfter, 1);   // and leaves the outer one intact
  EXPECT_EQ(CountSelectedObjects(), 0);
}

TEST_F(SelectionTest, APressOnASelectedObjectDragsOnlyPastEightPixels) {
  ObjectHeader *a = Seg(1, 1, 1, 4), *b = Seg(5, 1, 5, 4);
  a->flags |= HEADER_SELECTED;
  b->flags |= HEADER_SELECTED;
  const auto p = Px(top_, 1, 2);
  // The drag's point pick ends on the release and remembers its point.
  const double sentinel[3] = {-99, -99, -99};
  // No pick in this test can land on this point, so finding it unchanged after the first drag
  // shows that no point pick took place.
  SetLastPickedPoint(sentinel);
  Drive("drag " + At("Top", p) + " " + std::to_string(p.first + 4) + " " + std::to_string(p.second) + "\n");
  double last[3];
  GetLastPickedPoint(last);
  EXPECT_EQ(last[0], -99);   // no drag
  EXPECT_TRUE(Selected(a));  // a click: only the clicked object stays
  EXPECT_FALSE(Selected(b));
  b->flags |= HEADER_SELECTED;
  Drive("drag " + At("Top", p) + " " + std::to_string(p.first + 12) + " " + std::to_string(p.second) + "\n");
  GetLastPickedPoint(last);
  double want[3];
  TopPoint(top_, p.first + 12, p.second, want);
  EXPECT_NEAR(last[0], want[0], 1e-9);  // the drag picked where it was let go
  EXPECT_NEAR(last[1], want[1], 1e-9);
  EXPECT_TRUE(Selected(a) && Selected(b));
  EXPECT_EQ(g_OsnapPoints.count, 0);
}

int32_t g_selectedInCommand = -1;
// The count is taken inside the command because the end of the command clears the selection again.
int32_t PickThemCommand() {
  if (GetSelectedObjects(0) != 0) return 0;
  g_selectedInCommand = CountSelectedObjects();
  return 1;
}

TEST_F(SelectionTest, GetSelectedObjectsAsksAndTheCommandsEndUnselects) {
  ObjectHeader *a = Seg(1, 1, 1, 4);
  const auto p = Px(top_, 1, 2);
  CommandRecord *cmd = AddCommand("PickThem", PickThemCommand);
  // The first Enter comes with nothing selected and only brings the reminder; the click then
  // selects the segment and the last Enter hands it to the command.
  Script("enter\nclick " + At("Top", p) + "\nenter\n");
  RunCommand(cmd);
  EXPECT_TRUE(Shows("Pick some objects and press enter."));
  EXPECT_TRUE(Shows("You haven't selected anything yet. Press Enter after picking something."));
  EXPECT_EQ(g_selectedInCommand, 1);
  EXPECT_FALSE(Selected(a));
  EXPECT_EQ(g_PendingUnselect, 0);
}

TEST_F(SelectionTest, ALassoOfTwoClicksAndARightClickSelectsThePointsInside) {
  ObjectHeader *h = Drawn(AddSegments({1, 1, 0, 2, 2, 0, 6, 6, 0, 1, 6, 0}));
  ASSERT_TRUE(ObjectPointsOn(h));
  const auto s = Px(top_, 0, 0), a = Px(top_, 5, 0), b = Px(top_, 0, 5), e = Px(top_, 9, 9);
  // The lasso is the triangle (0, 0), (5, 0), (0, 5); the right click only closes it. A point is
  // inside when x + y is below 5: 2 and 4 for the first two points, 12 and 7 for the others.
  Script("click " + At("Top", a) + "\nclick " + At("Top", b) + "\nclick right " + At("Top", e) + "\n");
  const double sp[2] = {(double)s.first, (double)s.second};
  ASSERT_EQ(LassoSelect(top_, sp, 0), 0);
  const SegmentObject *so = (const SegmentObject *)h;
  EXPECT_EQ(so->endFlags[0], 1);  // (1,1) and (2,2) lie in the triangle
  EXPECT_EQ(so->endFlags[1], 1);
  EXPECT_EQ(so->endFlags[2], 0);
  EXPECT_EQ(so->endFlags[3], 0);
  EXPECT_EQ(GetCapture(), (HWND)NULL);
}

// ---- Drags ----

TEST_F(InputTest, RightPressesBecomeDragsOnlyBeyondFivePixels) {
  struct Row {
    // The threshold itself still counts as a click: 5 pixels is no drag, 6 is one.
    int dx, drag;
  } rows[] = {{4, 0}, {5, 0}, {6, 1}};
  for (const Row &r : rows) {
    Mouse(top_, WM_MOUSEMOVE, 100 + r.dx, 100);
    Mouse(top_, WM_RBUTTONUP, 100 + r.dx, 100);
    const double p[2] = {100, 100};
    EXPECT_EQ(WaitForRightDragStart(p, RIGHT_DRAG_THRESHOLD), r.drag) << r.dx;
    Pump();
  }
  // A right click without motion is Enter for the command window.
  Mouse(top_, WM_RBUTTONDOWN, 100, 100);
  Mouse(top_, WM_RBUTTONUP, 100, 100);
  Pump();
  EXPECT_EQ(Queue().find('\xff') != std::string::npos, true) << Queue();
}

// Counts the view's filled undo slots. Comparing the count before and after a drag shows how many
// steps it pushed.
int UsedEntries(const Viewport *vp) {
  int n = 0;
  for (int i = 0; i < vp->viewStackSize; i++) n += vp->viewUndo[i].used;
  return n;
}

TEST_F(InputTest, AnOrbitDragTurnsByItsPixelsInOneEntryPerStep) {
  struct Row {
    // The side of the view where the press lands decides the sense of the turn: the same leftward
    // move turns one way near the top and the other near the bottom.
    int y;          // press height
    double sign;    // of the turn for a leftward move
  } rows[] = {{20, -1}, {persp_->height - 20, 1}};
  for (const Row &r : rows) {
    Viewport *vp = persp_;
    const double turn = vp->turn;
    const int before = UsedEntries(vp);
    Mouse(vp, WM_MOUSEMOVE, 200, r.y);
    Mouse(vp, WM_RBUTTONDOWN, 200, r.y);
    Mouse(vp, WM_MOUSEMOVE, 194, r.y);  // past the threshold
    Mouse(vp, WM_MOUSEMOVE, 190, r.y);  // 10 pixels from the press
    Mouse(vp, WM_RBUTTONUP, 190, r.y);
    Pump();
    double d = vp->turn - turn;
    // The turn angle may wrap past a full circle, so the difference is brought back to the half
    // turn either side of zero.
    if (d > M_PI) d -= 2 * M_PI;
    if (d < -M_PI) d += 2 * M_PI;
    // The turn is measured from the press, not from where the threshold was passed: 10 pixels at
    // 0.24 degrees each give 2.4, while the last 4 alone would give 0.96.
    EXPECT_NEAR(d, r.sign * 2.4 * M_PI / 180, 1e-12) << r.y;
    EXPECT_EQ(UsedEntries(vp), before + 1);
    EXPECT_EQ(g_RotateAbsolute, 0);  // restored
  }
}

TEST_F(InputTest, AZoomDragOfAHundredPixelsUpIsTheFactorToTheHundredth) {
  Viewport *vp = top_;
  const double lens = vp->lens;
  const int px = 150, py = 160;
  const double u = vp->unitsPerPixel;
  double anchor[3];
  // The world point under the pressed pixel, with y negated because window rows run downward. The
  // zoom has to keep this point in place, which is checked after the drag.
  PointAddScaled2(vp->target, vp->viewX, u * (px - vp->width / 2), vp->viewY, -u * (py - vp->height / 2), anchor);
  KeyState(VK_CONTROL, 1);
  Mouse(vp, WM_MOUSEMOVE, px, py);
  Mouse(vp, WM_RBUTTONDOWN, px, py);
  Mouse(vp, WM_MOUSEMOVE, px, py - 6);  // past the threshold
  // Ten moves of 10 pixels make ten steps with one undo entry each. The 6-pixel move before them
  // only starts the drag and adds no factor of its own: the total is 0.995 to the 100th, about
  // 0.606.
  for (int i = 1; i <= 10; i++) Mouse(vp, WM_MOUSEMOVE, px, py - 10 * i);
  Mouse(vp, WM_RBUTTONUP, px, py - 100);
  KeyState(VK_CONTROL, 0);
  Pump();
  EXPECT_NEAR(vp->lens / lens, pow(0.995, 100), 1e-12);
  EXPECT_EQ(UsedEntries(vp), 10);
  double w[2];
  ASSERT_TRUE(WorldToWindowPoint(anchor, w, vp));
  EXPECT_NEAR(w[0], px, 1e-6);
  EXPECT_NEAR(w[1], py, 1e-6);
  // Undo walks the steps back.
  for (int i = 0; i < 10; i++) ASSERT_TRUE(UndoView(vp));
  EXPECT_NEAR(vp->lens, lens, 1e-12);
  // The ten undos used up the whole stack, so one more has nothing to restore.
  EXPECT_FALSE(UndoView(vp));
}

TEST_F(InputTest, ShiftAndCtrlOnlyActivateAndRedraw) {
  SetActiveViewport(top_);
  const double turn = persp_->turn, lens = persp_->lens, dist = persp_->distance;
  KeyState(VK_CONTROL, 1);
  KeyState(VK_SHIFT, 1);
  Mouse(persp_, WM_RBUTTONDOWN, 100, 100);
  Mouse(persp_, WM_MOUSEMOVE, 100, 130);
  Mouse(persp_, WM_MOUSEMOVE, 100, 160);
  Mouse(persp_, WM_RBUTTONUP, 100, 160);
  KeyState(VK_CONTROL, 0);
  KeyState(VK_SHIFT, 0);
  Pump();
  EXPECT_EQ(g_ActiveViewport, persp_);
  // Compared exactly, not within a tolerance: the view's values must not even be recomputed.
  EXPECT_EQ(persp_->turn, turn);
  EXPECT_EQ(persp_->lens, lens);
  EXPECT_EQ(persp_->distance, dist);
  EXPECT_EQ(UsedEntries(persp_), 0);
}

TEST_F(InputTest, AParallelPanDragMovesThePictureWithTheCursor) {
  Viewport *vp = top_;
  const double target[3] = {vp->target[0], vp->target[1], vp->target[2]};
  Mouse(vp, WM_RBUTTONDOWN, 100, 100);
  Mouse(vp, WM_MOUSEMOVE, 110, 100);
  Mouse(vp, WM_MOUSEMOVE, 130, 90);
  Mouse(vp, WM_RBUTTONUP, 130, 90);
  Pump();
  // The target moves against the cursor. The cursor went 30 pixels right and 10 up, so the target
  // goes 30 pixels' worth left and 10 down, and the world point under the cursor stays there.
  EXPECT_NEAR(vp->target[0], target[0] - 30 * vp->unitsPerPixel, 1e-12);
  EXPECT_NEAR(vp->target[1], target[1] - 10 * vp->unitsPerPixel, 1e-12);
  EXPECT_EQ(UsedEntries(vp), 0);  // pans push nothing
}

TEST_F(InputTest, TheOrthoCommandsShowAndSetTheirSwitches) {
  Script("type on\nenter\n");
  EXPECT_EQ(OrthoCommand(), 1);
  EXPECT_EQ(g_Ortho, 1);
  EXPECT_TRUE(Shows("Ortho is currently Off"));
  EXPECT_TRUE(Shows("Enter New Value (On/Off):"));
  Script("type Toggle\nenter\n");
  EXPECT_EQ(GridSnapCommand(), 1);
  EXPECT_EQ(g_GridSnap, 1);
  // The angle is typed in degrees and stored in radians.
  Script("type 30\nenter\n");
  EXPECT_EQ(OrthoAngleCommand(), 1);
  EXPECT_NEAR(g_OrthoAngle, M_PI / 6, 1e-15);
  // TearDown does not restore this angle, so it is put back here for the tests that follow.
  g_OrthoAngle = M_PI / 2;
  const double size = top_->snapSize;
  // A size this close to zero is ignored, although the command still reports success. A larger
  // negative one is taken by its absolute value, so -2.5 becomes 2.5.
  Script("type -1e-7\nenter\n");
  EXPECT_EQ(SnapSizeCommand(), 1);
  EXPECT_EQ(top_->snapSize, size);
  Script("type -2.5\nenter\n");
  EXPECT_EQ(SnapSizeCommand(), 1);
  EXPECT_EQ(top_->snapSize, 2.5);
}

// On a face (mode 7, no snap) a click's view line meets the face: the
// point lies on its surface under the cursor, with its (u, v); the pick
// makes its own context and frees it at the end.
TEST_F(InputTest, OnAFaceAClickMeetsItsSurfaceUnderTheCursor) {
  // The four corners lie in one plane that rises from z = -2 at y = -20 to 6 at y = 20, a slope of
  // 0.2 with z = 2 at y = 0. This is the 2.0 + 0.2 y expected below.
  const double c[4][3] = {{-20, -20, -2}, {20, -20, -2}, {20, 20, 6}, {-20, 20, 6}};
  AG_SURFACE *srf = ag_srf_4pt(c[0], c[1], c[2], c[3]);
  ASSERT_NE(srf, nullptr);
  AG_FACE *face = ag_face_from_srf(srf);
  ASSERT_NE(face, nullptr);
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.mode = GP_MODE_OBJECT;
  gp.object = face;
  Script("click Top 123 77\n");
  ASSERT_EQ(GetPoint(&gp), PICK_POINT);
  double want[3];
  TopPoint(top_, 123, 77, want);
  EXPECT_NEAR(gp.point[0], want[0], 1e-9);
  EXPECT_NEAR(gp.point[1], want[1], 1e-9);
  EXPECT_NEAR(gp.point[2], 2.0 + 0.2 * want[1], 1e-9);
  double S[3];
  // Evaluating the surface at the returned (u, v) must give the picked point again, which ties the
  // parameters to the point and not merely to the face.
  ag_eval2_0(gp.surface_u, gp.surface_v, face->srf, S);
  for (int k = 0; k < 3; k++) EXPECT_NEAR(S[k], gp.point[k], 1e-9);
  EXPECT_EQ(gp.pick_ctx, nullptr);
  EXPECT_EQ(gp.owns_pick_ctx, 0);
  ag_db_face(&face);
}

}  // namespace
