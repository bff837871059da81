// view_test.cpp: the projection of a viewport checked against a camera
// built independently in the test (rotation matrices from the three
// angles), screen-to-world round trips, the near cut of segments, and the
// segment clipping against a textbook Liang-Barsky clipper over random
// segments, and world points recovered from a z-buffer.
#include <float.h>
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <random>
#include <vector>

#include "display/geom_util.h"
#include "display/view.h"
#include "display_test_util.h"

namespace {

// Builds viewport records without a window, runs the view functions on them and compares the
// results with values worked out separately here. TestView fills in a record and calls
// SetupViewportForOutput, which derives what the projection reads, so a test that alters the view
// afterwards calls it again before projecting. Camera and LiangBarsky supply the reference answers
// for projection and clipping, and ZView adds a depth buffer whose pixels are set by hand. The
// random tests use fixed seeds and name the view at fault through SCOPED_TRACE.
constexpr double kPi = 3.14159265358979323846;

// A viewport record with no window: width x height pixels and a view.
struct TestView {
  Viewport vp{};
  TestView(int32_t w, int32_t h, int32_t projection, double tilt, double turn, double twist,
           double lens, double distance) {
    vp.width = w;
    vp.height = h;
    vp.projection = projection;
    vp.tilt = tilt;
    vp.turn = turn;
    vp.twist = twist;
    vp.lens = lens;
    vp.distance = distance;
    // The target lies off the origin with three different coordinates, so a projection that
    // ignored it or mixed up its axes would not match Camera.
    vp.target[0] = 1.5, vp.target[1] = -2.0, vp.target[2] = 0.25;
    vp.nearDistance = 1e-5;
    vp.cplane.xaxis[0] = 1.0;
    vp.cplane.yaxis[1] = 1.0;
    // Has to come last, because it works from the fields set above; later changes to them need
    // another call.
    SetupViewportForOutput(&vp);
  }
};

// The camera of a view, built the textbook way: the eye frame is the
// standard frame rotated by Rz(turn) Rx(tilt) Rz(twist).
struct Camera {
  double eye[3], right[3], up[3], fwd[3];
  // The columns of m are the eye's right, up and backward axes. With all angles zero m is the
  // identity, so the eye looks along -z from (1.5, -2, 100.25) when the distance is 100.
  explicit Camera(const Viewport &vp) {
    auto rz = [](double a, double m[3][3]) {
      const double c = cos(a), s = sin(a);
      const double r[3][3] = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
      memcpy(m, r, sizeof r);
    };
    auto rx = [](double a, double m[3][3]) {
      const double c = cos(a), s = sin(a);
      const double r[3][3] = {{1, 0, 0}, {0, c, -s}, {0, s, c}};
      memcpy(m, r, sizeof r);
    };
    double a[3][3], b[3][3], c[3][3], ab[3][3], m[3][3];
    rz(vp.turn, a);
    rx(vp.tilt, b);
    rz(vp.twist, c);
    // Rotations do not commute, so the products must be taken in the order turn, tilt, twist.
    Mul(a, b, ab);
    Mul(ab, c, m);
    for (int i = 0; i < 3; ++i) {
      right[i] = m[i][0];
      up[i] = m[i][1];
      fwd[i] = -m[i][2];
      eye[i] = vp.target[i] + vp.distance * m[i][2];
    }
  }
  // The result is written while x and y are still being read, so out must not be the same array as
  // either.
  static void Mul(const double x[3][3], const double y[3][3], double out[3][3]) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) out[i][j] = x[i][0] * y[0][j] + x[i][1] * y[1][j] + x[i][2] * y[2][j];
  }
  // Screen point of p: pixels from the centre, y up, divided by depth in
  // a perspective view.
  void Project(const Viewport &vp, const double p[3], double out[2], double *depth) const {
    // Working from the eye makes depth the distance along fwd: positive in front, negative behind.
    double d[3] = {p[0] - eye[0], p[1] - eye[1], p[2] - eye[2]};
    double x = d[0] * right[0] + d[1] * right[1] + d[2] * right[2];
    double y = d[0] * up[0] + d[1] * up[1] + d[2] * up[2];
    *depth = d[0] * fwd[0] + d[1] * fwd[1] + d[2] * fwd[2];
    // Nothing guards against a depth of zero. The points used here reach at most 17.33 from the
    // origin and the target 2.52, so even at distance 20 the depth stays above 0.1.
    if (vp.projection == PROJECTION_PERSPECTIVE) x /= *depth, y /= *depth;
    // The shorter side sets the scale for both axes, which keeps pixels square. For 400 x 300 half
    // is 149.49, so a lens of 16 gives about 9.34 pixels per unit and the target lands on (199.49,
    // 149.49).
    const double half = fmin((vp.width - 1) / 2.0 - 0.01, (vp.height - 1) / 2.0 - 0.01);
    out[0] = (vp.width - 1) / 2.0 - 0.01 + half / vp.lens * x;
    out[1] = (vp.height - 1) / 2.0 - 0.01 + half / vp.lens * y;
  }
};

struct ViewCase {
  const char *name;
  int32_t w, h, projection;
  double tilt, turn, twist, lens, distance;
};
// The lens has two scales: in a parallel view it is a half-extent in world units, in a perspective
// view the ratio of sideways offset to depth at the edge of the shorter side.
const ViewCase kViews[] = {
    {"top", 400, 300, VIEW_PARALLEL, 0, 0, 0, 16, 100},
    {"front", 301, 250, VIEW_PARALLEL, kPi / 2, 0, 0, 8, 100},
    {"tilted parallel", 222, 333, VIEW_PARALLEL, 0.7, -2.1, 0.3, 5, 50},
    {"perspective", 400, 300, PROJECTION_PERSPECTIVE, kPi / 3, kPi / 6, 0, 0.12, 100},
    {"twisted perspective", 517, 283, PROJECTION_PERSPECTIVE, 1.1, 2.5, -0.4, 0.3, 20},
};

// Takes xf row by row and treats p as (x, y, z, 1). The division by r[3] applies the perspective;
// r[2] is computed but not returned.
void ApplyTransform(const double xf[16], const double p[3], double out[2]) {
  double r[4];
  for (int i = 0; i < 4; ++i) r[i] = xf[4 * i] * p[0] + xf[4 * i + 1] * p[1] + xf[4 * i + 2] * p[2] + xf[4 * i + 3];
  out[0] = r[0] / r[3];
  out[1] = r[1] / r[3];
}

TEST(ViewProjection, WorldToScreenMatchesAnIndependentCameraAndTheTransforms) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-10, 10);
  for (const ViewCase &c : kViews) {
    SCOPED_TRACE(c.name);
    TestView t(c.w, c.h, c.projection, c.tilt, c.turn, c.twist, c.lens, c.distance);
    const Camera cam(t.vp);
    ExpectNear3(t.vp.camera, cam.eye[0], cam.eye[1], cam.eye[2], 1e-9);
    for (int i = 0; i < 200; ++i) {
      const double p[3] = {u(rng), u(rng), u(rng)};
      double ref[2], depth, s[2], xf[2], win[2];
      cam.Project(t.vp, p, ref, &depth);
      // ASSERT rather than EXPECT, since s is read straight afterwards and holds nothing useful
      // when the projection fails.
      ASSERT_EQ(WorldToScreen(p, s, &t.vp), 1);
      EXPECT_NEAR(s[0], ref[0], 1e-7);
      EXPECT_NEAR(s[1], ref[1], 1e-7);
      ApplyTransform(t.vp.rasterTransform, p, xf);
      EXPECT_NEAR(xf[0], s[0], 1e-7);
      EXPECT_NEAR(xf[1], s[1], 1e-7);
      // Window coordinates mirror y about the centre.
      ASSERT_EQ(WorldToWindowPoint(p, win, &t.vp), 1);
      EXPECT_NEAR(win[1], 2 * t.vp.centreY - s[1], 1e-7);
      ApplyTransform(t.vp.windowTransform, p, xf);
      EXPECT_NEAR(xf[1], win[1], 1e-7);
      // Checked after the window projection, so a mirrored sign left behind in this global would
      // show up.
      EXPECT_EQ(g_ScreenYSign, 1.0);
      // The world line under the window point passes through p.
      LineRecord line;
      // Takes the window point with y down, not the raster point s, so the mirrored win goes in.
      ScreenToWorldLine(win, &t.vp, &line);
      double d[3] = {p[0] - line.point[0], p[1] - line.point[1], p[2] - line.point[2]}, x[3];
      VecCross(d, line.direction, x);
      // The length of the cross product over the length of the direction is the distance from p to
      // the line, so the direction need not be a unit vector.
      EXPECT_NEAR(VecLength(x) / VecLength(line.direction), 0.0, 1e-7);
    }
  }
}

TEST(ViewProjection, PointsBehindThePerspectiveEyeDoNotProject) {
  TestView t(400, 300, PROJECTION_PERSPECTIVE, 0, 0, 0, 0.12, 100);
  // With no tilt the eye looks along -z, so adding 1 to z puts the point at depth -1.
  double behind[3] = {t.vp.camera[0], t.vp.camera[1], t.vp.camera[2] + 1.0}, s[2];
  EXPECT_EQ(WorldToScreen(behind, s, &t.vp), 0);
  int16_t px[2];
  EXPECT_EQ(WorldToScreenPixel(behind, px, &t.vp), 0);
}

struct FrameCase {
  const char *name;
  double x[3], y[3];
  double tilt, turn;
};

TEST(ViewSettings, SetViewFromFrameLooksSquareAtTheFrame) {
  // The tilt and turn are those that bring the eye's right and up axes onto the frame's. For world
  // YZ, tilting by 90 degrees and then turning by 90 gives right = y and up = z, seen from +x.
  const FrameCase cases[] = {
      {"world XY", {1, 0, 0}, {0, 1, 0}, 0, 0},
      {"world XZ", {1, 0, 0}, {0, 0, 1}, kPi / 2, 0},
      {"world YZ", {0, 1, 0}, {0, 0, 1}, kPi / 2, kPi / 2},
  };
  for (const FrameCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from angles that match no case. The twist of 0.2 matters too: if it survived, the
    // frame's x axis would not come out level on screen.
    TestView t(300, 200, VIEW_PARALLEL, 0.4, 0.9, 0.2, 16, 100);
    PlaneFrame f = {{2, 3, 4}, {c.x[0], c.x[1], c.x[2]}, {c.y[0], c.y[1], c.y[2]}};
    SetViewFromFrame(&t.vp, &f);
    EXPECT_NEAR(t.vp.tilt, c.tilt, 1e-12);
    EXPECT_NEAR(t.vp.turn, c.turn, 1e-12);
    // The new angles reach WorldToScreen only after this call.
    SetupViewportForOutput(&t.vp);
    // The frame's x axis points right on screen, its y axis up.
    double o[2], px[2], py[2], p[3];
    WorldToScreen(f.origin, o, &t.vp);
    PointAddVec(f.origin, f.xaxis, p);
    WorldToScreen(p, px, &t.vp);
    PointAddVec(f.origin, f.yaxis, p);
    WorldToScreen(p, py, &t.vp);
    // For 300 x 200 with lens 16 one unit is 99.49 / 16, about 6.2 pixels, so a bound of 1 tests
    // the direction without fixing the scale.
    EXPECT_GT(px[0] - o[0], 1.0);
    EXPECT_NEAR(px[1], o[1], 1e-9);
    EXPECT_GT(py[1] - o[1], 1.0);
    EXPECT_NEAR(py[0], o[0], 1e-9);
  }
}

TEST(ViewSettings, TogglePerspectiveKeepsTheOtherLens) {
  Viewport vp{};
  vp.projection = VIEW_PARALLEL;
  vp.lens = VIEW_DEFAULT_LENS_PARALLEL;
  // otherLens is still zero here, so the first toggle has no remembered lens and must supply 0.12
  // itself.
  ToggleViewportPerspective(&vp);
  EXPECT_EQ(vp.projection, PROJECTION_PERSPECTIVE);
  EXPECT_EQ(vp.lens, 0.12);
  EXPECT_EQ(vp.otherLens, 16.0);
  // A lens altered in perspective must be the one remembered on the way back, not the 0.12 it
  // began with.
  vp.lens = 0.3;
  ToggleViewportPerspective(&vp);
  EXPECT_EQ(vp.projection, VIEW_PARALLEL);
  EXPECT_EQ(vp.lens, 16.0);
  EXPECT_EQ(vp.otherLens, 0.3);
}

TEST(ViewSettings, CopyViewportViewLeavesTheOtherLensSnapAndIcon) {
  TestView src(300, 200, PROJECTION_PERSPECTIVE, 0.4, 0.9, 0.2, 0.3, 40);
  src.vp.otherLens = 9.0, src.vp.snapSize = 0.25, src.vp.showAxesIcon = 0;
  src.vp.gridSections = 12, src.vp.showAxes = 1;
  Viewport dst{};
  // These three differ from the source's values, so copying any of them would be noticed.
  dst.otherLens = 3.0, dst.snapSize = 2.0, dst.showAxesIcon = 1;
  CopyViewportView(&dst, &src.vp);
  EXPECT_EQ(dst.projection, PROJECTION_PERSPECTIVE);
  EXPECT_EQ(dst.tilt, 0.4);
  EXPECT_EQ(dst.lens, 0.3);
  EXPECT_EQ(dst.distance, 40.0);
  EXPECT_EQ(dst.target[1], -2.0);
  EXPECT_EQ(dst.gridSections, 12);
  EXPECT_EQ(dst.cplane.xaxis[0], 1.0);
  // TestView sets 1e-5, yet the copy must end up with 0.001.
  EXPECT_EQ(dst.nearDistance, 0.001);
  EXPECT_EQ(dst.otherLens, 3.0);
  EXPECT_EQ(dst.snapSize, 2.0);
  EXPECT_EQ(dst.showAxesIcon, 1);
}

TEST(ViewSettings, AspectFitScaleFitsTheLongerSide) {
  const struct {
    double w1, h1, w2, h2, f;
  } cases[] = {{4, 2, 3, 2, 0.75}, {4, 2, 2, 3, 0.5}, {2, 4, 3, 2, 0.5},
               {2, 4, 2, 3, 0.75}, {4, 2, 8, 2, 1.0}, {2, 4, 2, 8, 1.0}};
  // Each expected factor is the smaller of w2 / w1 and h2 / h1: 4 x 2 into 3 x 2 gives min(0.75,
  // 1) = 0.75, and 4 x 2 into 8 x 2 gives min(2, 1) = 1.
  for (const auto &c : cases)
    EXPECT_DOUBLE_EQ(AspectFitScale(c.w1, c.h1, c.w2, c.h2), c.f) << c.w1 << c.h1 << c.w2 << c.h2;
}

TEST(ViewSettings, PlanViewOnlyFromAboveTheConstructionPlane) {
  TestView above(200, 200, VIEW_PARALLEL, 0, 0, 0, 16, 100);
  EXPECT_EQ(IsPlanView(&above.vp), 1);
  TestView below(200, 200, VIEW_PARALLEL, kPi, 0, 0, 16, 100);
  EXPECT_EQ(IsPlanView(&below.vp), 0);
  // A tilt of 0.01 radians is already too much, which bounds the tolerance from above.
  TestView tilted(200, 200, VIEW_PARALLEL, 0.01, 0.3, 0, 16, 100);
  EXPECT_EQ(IsPlanView(&tilted.vp), 0);
  // Turn and twist only spin the picture about the view axis when the tilt is zero, so this is
  // still a plan view.
  TestView twisted(200, 200, VIEW_PARALLEL, 0, 0.3, 1.2, 16, 100);
  EXPECT_EQ(IsPlanView(&twisted.vp), 1);
}

// ---- Z-buffer ----

// A z-buffer over a view: empty but for the pixels set.
struct ZView : TestView {
  // vp.zBuffer points into this vector, so it must not be resized, and a copied ZView would still
  // point at the first one's storage.
  std::vector<uint16_t> z;
  ZView(int32_t projection, double lens)
      : TestView(120, 90, projection, 0.5, 0.3, 0, lens, 60), z(120 * 90, ZBUFFER_EMPTY) {
    vp.zBuffer = z.data();
    vp.zWidth = 120, vp.zHeight = 90;
    // A stored value v means depth v / 100 + 50, so 1234 stands for 62.34.
    vp.depthScale = 100.0, vp.depthOffset = 50.0;
  }
  // Rows run upwards as raster y does, 120 values each: (17, 63) is element 7577. There is no
  // range check.
  void Set(int x, int y, uint16_t v) { z[y * 120 + x] = v; }
};

TEST(ViewZBuffer, PickedPointsProjectBackToTheirPixelAtTheirDepth) {
  for (int32_t projection : {VIEW_PARALLEL, PROJECTION_PERSPECTIVE}) {
    ZView t(projection, projection == VIEW_PARALLEL ? 16 : 0.3);
    t.Set(17, 63, 1234);
    double p[3], s[2];
    ASSERT_EQ(ZBufferPickPoint(&t.vp, 17, 63, p), 1);
    ASSERT_EQ(WorldToScreen(p, s, &t.vp), 1);
    EXPECT_NEAR(s[0], 17, 1e-9);
    EXPECT_NEAR(s[1], 63, 1e-9);
    EXPECT_NEAR(PointPlaneDistance(p, &t.vp.depthRow), 12.34 + 50.0, 1e-9);
    EXPECT_EQ(ZBufferPickPoint(&t.vp, 18, 63, p), 0);
    // Column 120 of row 63 would index column 0 of row 64, which is still inside the buffer, so
    // only a range check can refuse it.
    EXPECT_EQ(ZBufferPickPoint(&t.vp, 120, 63, p), 0);
    EXPECT_EQ(ZBufferPickPoint(&t.vp, -1, 0, p), 0);
  }
}

TEST(ViewZBuffer, GridSamplesStepOverTheRectangle) {
  ZView t(PROJECTION_PERSPECTIVE, 0.3);
  // Window corners (y down) of raster rows 10 .. 30 and columns 20 .. 47.
  const double a[2] = {20, 2 * t.vp.centreY - 10}, b[2] = {47, 2 * t.vp.centreY - 30};
  double(*pts)[3] = nullptr;
  // Starting at -1 shows that the call itself sets the count to zero when it finds nothing.
  int32_t cols = -1, rows = -1;
  EXPECT_EQ(ZBufferGridPoints(&t.vp, a, b, 5, &pts, &cols, &rows, 0), 0);
  EXPECT_EQ(pts, nullptr);
  EXPECT_EQ(cols, 0);
  // Both pixels fall on the sampling grid: (25, 15) is column 1 of row 1 and (40, 30) is column 4
  // of row 4.
  t.Set(25, 15, 500);
  t.Set(40, 30, 900);
  ASSERT_EQ(ZBufferGridPoints(&t.vp, a, b, 5, &pts, &cols, &rows, 0), 1);
  // 20 .. 45 by 5 and 10 .. 30 by 5.
  EXPECT_EQ(cols, 6);
  EXPECT_EQ(rows, 5);
  double q[3];
  ZBufferPickPoint(&t.vp, 25, 15, q);
  // Samples are stored row by row, so row 1, column 1 of a grid 6 wide is element 7.
  ExpectNear3(pts[1 * 6 + 1], q[0], q[1], q[2]);
  // Without filling, an empty sample is marked by DBL_MAX in its coordinates.
  EXPECT_EQ(pts[0][0], DBL_MAX);
  // The array belongs to the caller, who frees it after each successful call.
  free(pts);
  // Filled: the empty samples lie at the largest depth found.
  ASSERT_EQ(ZBufferGridPoints(&t.vp, a, b, 5, &pts, &cols, &rows, 1), 1);
  EXPECT_NEAR(PointPlaneDistance(pts[0], &t.vp.depthRow), 9.0 + 50.0, 1e-9);
  double s[2];
  // A filled sample takes its depth from elsewhere but must still lie under its own grid pixel,
  // here (20, 10).
  WorldToScreen(pts[0], s, &t.vp);
  EXPECT_NEAR(s[0], 20, 1e-9);
  EXPECT_NEAR(s[1], 10, 1e-9);
  free(pts);
  BoundingBox box;
  ASSERT_EQ(ZBufferBoundsInRect(&t.vp, a, b, &box), 1);
  double r[3];
  ZBufferPickPoint(&t.vp, 40, 30, r);
  for (int i = 0; i < 3; ++i) {
    // Only the two set pixels count: empty ones must not stretch the box.
    EXPECT_DOUBLE_EQ(box.min[i], fmin(q[i], r[i]));
    EXPECT_DOUBLE_EQ(box.max[i], fmax(q[i], r[i]));
  }
}

// ---- Segments ----

// One segment through ProjectSegmentsToScreen.
int ProjectOne(const Viewport &vp, const double a[3], const double b[3], ScreenSegment *out) {
  double seg[1][2][3];
  memcpy(seg[0][0], a, sizeof seg[0][0]);
  memcpy(seg[0][1], b, sizeof seg[0][1]);
  // A count that was never written stays -1 and cannot pass for "nothing drawn".
  int32_t n = -1;
  ProjectSegmentsToScreen(&vp, seg, 1, out, &n);
  return n;
}

TEST(ViewClip, APerspectiveSegmentIsCutAtTheNearDistance) {
  TestView t(400, 300, PROJECTION_PERSPECTIVE, 0, 0, 0, 0.12, 100);
  t.vp.nearDistance = 2.0;
  // Repeated because nearDistance was changed after the constructor had run its set-up.
  SetupViewportForOutput(&t.vp);
  // From in front of the eye to behind it, off the view axis.
  const double eye[3] = {t.vp.camera[0], t.vp.camera[1], t.vp.camera[2]};
  const double a[3] = {eye[0] + 0.1, eye[1] + 0.05, eye[2] - 3.0};
  const double b[3] = {eye[0] + 0.2, eye[1] - 0.05, eye[2] + 1.0};
  // The point of a-b at depth 2 (depth is eye z minus point z here).
  const double tcut = (3.0 - 2.0) / (3.0 - (-1.0));
  double cut[3];
  // a is at depth 3 and b at -1, so tcut is 0.25 and the cut lies at eye + (0.125, 0.025, -2).
  for (int i = 0; i < 3; ++i) cut[i] = a[i] + tcut * (b[i] - a[i]);
  ASSERT_NEAR(PointPlaneDistance(cut, &t.vp.depthRow), 2.0, 1e-12);
  // Opened wide, after the set-up call, so that the near cut alone shortens the segment; 30000
  // still fits the 16-bit screen coordinates.
  t.vp.clipRect[0] = t.vp.clipRect[1] = t.vp.screenBounds[0] = t.vp.screenBounds[1] = -30000;
  t.vp.clipRect[2] = t.vp.clipRect[3] = t.vp.screenBounds[2] = t.vp.screenBounds[3] = 30000;
  ScreenSegment s;
  ASSERT_EQ(ProjectOne(t.vp, a, b, &s), 1);
  double sa[2], sc[2];
  WorldToScreen(a, sa, &t.vp);
  WorldToScreen(cut, sc, &t.vp);
  const int16_t ends[2][2] = {{(int16_t)floor(sa[0] + 0.5), (int16_t)floor(sa[1] + 0.5)},
                              {(int16_t)floor(sc[0] + 0.5), (int16_t)floor(sc[1] + 0.5)}};
  // Segments come back with the smaller y first. Here a rounds to (241, 170) and the cut to (277,
  // 165), so the cut is expected as the first end.
  const bool order = ends[0][1] < ends[1][1];
  const int16_t *lo = order ? ends[0] : ends[1], *hi = order ? ends[1] : ends[0];
  EXPECT_EQ(s.x0, lo[0]);
  EXPECT_EQ(s.y0, lo[1]);
  EXPECT_EQ(s.x1, hi[0]);
  EXPECT_EQ(s.y1, hi[1]);
  // Both ends behind: dropped.
  const double c[3] = {eye[0], eye[1], eye[2] + 2.0};
  EXPECT_EQ(ProjectOne(t.vp, b, c, &s), 0);
}

// Textbook Liang-Barsky: clips (x0, y0)-(x1, y1) to the box; false when
// nothing remains.
bool LiangBarsky(double xmin, double ymin, double xmax, double ymax, double s[4]) {
  const double dx = s[2] - s[0], dy = s[3] - s[1];
  const double p[4] = {-dx, dx, -dy, dy};
  // q holds the distances inside each edge and p the rate at which they are used up. In a box from
  // 0 to 10, (-5, 5)-(15, 5) enters at -5 / -20 = 0.25 and leaves at 15 / 20 = 0.75, giving (0,
  // 5)-(10, 5).
  const double q[4] = {s[0] - xmin, xmax - s[0], s[1] - ymin, ymax - s[1]};
  double t0 = 0, t1 = 1;
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this edge, so there is no crossing to divide for: it is either
    // wholly outside or unaffected.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double r = q[i] / p[i];
    if (p[i] < 0) t0 = fmax(t0, r);
    else t1 = fmin(t1, r);
  }
  // Equal parameters are kept, so a segment that only touches a corner survives as a single point.
  if (t0 > t1) return false;
  // The start is saved first because s is overwritten while the far end still needs it.
  const double x0 = s[0], y0 = s[1];
  s[0] = x0 + t0 * dx, s[1] = y0 + t0 * dy, s[2] = x0 + t1 * dx, s[3] = y0 + t1 * dy;
  return true;
}

TEST(ViewClip, ClippedSegmentsAgreeWithLiangBarsky) {
  std::mt19937 rng(11);
  for (const ViewCase &c : kViews) {
    SCOPED_TRACE(c.name);
    TestView t(c.w, c.h, c.projection, c.tilt, c.turn, c.twist, c.lens, c.distance);
    // Spreads the points over three half-views so that many segments cross the edges: 3 * 16 = 48
    // for the first view. For projection 2 the lens is scaled by the distance, as in 3 * 0.12 *
    // 100 = 36.
    std::uniform_real_distribution<double> u(-3 * c.lens * (c.projection == 2 ? c.distance : 1),
                                             3 * c.lens * (c.projection == 2 ? c.distance : 1));
    const double *b = t.vp.screenBounds;
    int kept = 0, agreed = 0;
    for (int i = 0; i < 2000; ++i) {
      double p0[3] = {u(rng), u(rng), u(rng)}, p1[3] = {u(rng), u(rng), u(rng)};
      double s0[2], s1[2];
      // Segments crossing the eye plane are covered by the near-cut test.
      if (!WorldToScreen(p0, s0, &t.vp) || !WorldToScreen(p1, s1, &t.vp)) continue;
      // Depths below 1 are left out as well, which keeps the near cut from shortening a segment
      // the reference clips only against the box.
      if (c.projection == 2 && (PointPlaneDistance(p0, &t.vp.depthRow) < 1 ||
                                PointPlaneDistance(p1, &t.vp.depthRow) < 1))
        continue;
      double ref[4] = {s0[0], s0[1], s1[0], s1[1]};
      const bool refKept = LiangBarsky(b[0], b[1], b[2], b[3], ref);
      ScreenSegment s;
      const int n = ProjectOne(t.vp, p0, p1, &s);
      if (!refKept) {
        EXPECT_EQ(n, 0);
        continue;
      }
      // The refused extents below 1e-6 and slivers that vanish are the
      // only other drops.
      if (n == 0) {
        // A segment the reference keeps may be dropped only if its clipped part spans less than
        // one pixel in x or in y.
        EXPECT_LT(fmin(fabs(ref[2] - ref[0]), fabs(ref[3] - ref[1])), 1.0);
        continue;
      }
      ++kept;
      EXPECT_GE(s.x0, b[0]);
      // Rounding to whole pixels can carry an end up to half a pixel past the upper bound.
      EXPECT_LE(s.x0, b[2] + 0.5);
      EXPECT_GE(s.y0, b[1]);
      EXPECT_LE(s.y0, b[3] + 0.5);
      EXPECT_LE(s.y0, s.y1);
      // Each end within rounding of the reference's, on the projected line.
      const double e[2][2] = {{(double)s.x0, (double)s.y0}, {(double)s.x1, (double)s.y1}};
      const double r0[2] = {ref[0], ref[1]}, r1[2] = {ref[2], ref[3]};
      // Rounding moves each coordinate by at most 0.5, so an end by at most 0.71. Both pairings
      // are tried because ordering by y may have swapped the ends.
      const bool straight = PointDistance2d(e[0], r0) <= 0.75 && PointDistance2d(e[1], r1) <= 0.75;
      const bool swapped = PointDistance2d(e[0], r1) <= 0.75 && PointDistance2d(e[1], r0) <= 0.75;
      EXPECT_TRUE(straight || swapped) << s.x0 << "," << s.y0 << " " << s.x1 << "," << s.y1;
      agreed += straight || swapped;
    }
    // So many random segments are skipped that the loop could otherwise pass without comparing
    // anything.
    EXPECT_GT(kept, 100);
    EXPECT_EQ(agreed, kept);
  }
}

TEST(ViewClip, BoxTestAgainstTheClipRectangle) {
  // The target is at (1.5, -2), so about -8.5 to 11.5 is visible in x and -12 to 8 in y. A box
  // starting at x = 12 is therefore just outside, while the last one has its corners outside yet
  // covers the view.
  TestView t(200, 200, VIEW_PARALLEL, 0, 0, 0, 10, 100);
  const struct {
    const char *name;
    BoundingBox box;
    int32_t code;
  } cases[] = {
      {"inside", {1, {0, -3, 0}, {2, 0, 1}}, 0},
      {"partly", {1, {0, 0, 0}, {20, 1, 1}}, 1},
      {"beyond the right", {1, {12, -1, 0}, {14, 1, 1}}, 2},
      {"around the view", {1, {-20, -20, 0}, {20, 20, 1}}, 1},
  };
  for (const auto &c : cases) EXPECT_EQ(ClipTestBoxInViewport(&t.vp, &c.box), c.code) << c.name;
}

}  // namespace
