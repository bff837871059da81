// The shape outlines: segment counts of the round outlines, the zero-length
// closing chord, the two polygon paths (and the one-at-a-time fallback
// without heap memory), and every outline vertex on its analytic surface.
#include <math.h>

#include <functional>

#include "af_malloc_fail.h"
#include "display/display_list.h"
#include "display/previews.h"
#include "display/raster.h"
#include "viewport_fixture.h"

namespace {

// Draws each shape outline into a raster viewport while a hook copies its segments into g_Segs,
// then checks their number, order and position. The fixture sets the hook and a tilted frame, and
// Local turns collected world points back into frame coordinates, so the expected values are plain
// formulas in u, v and t. Segments only accumulate, so a test that draws again must clear g_Segs
// first.
std::vector<std::array<double, 6>> g_Segs;
// Appends in call order, so an outline delivered over several calls still forms one list that
// tests can index.
void Collect(const double (*segs)[2][3], int32_t count) {
  for (int32_t i = 0; i < count; i++)
    g_Segs.push_back({segs[i][0][0], segs[i][0][1], segs[i][0][2], segs[i][1][0], segs[i][1][1], segs[i][1][2]});
}
double Length(const std::array<double, 6> &s) {
  return sqrt((s[3] - s[0]) * (s[3] - s[0]) + (s[4] - s[1]) * (s[4] - s[1]) + (s[5] - s[2]) * (s[5] - s[2]));
}

class PreviewTest : public ViewportTest {
 protected:
  void SetUp() override {
    ViewportTest::SetUp();
    top_ = Named("Top");
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_TRUE(top_);
    RedrawViewport(top_);
    SetRasterTarget(top_);
    g_Segs.clear();
    g_PreviewSegmentHook = Collect;
    // A tilted frame away from the origin.
    const double o[3] = {1, -2, 0.5}, n[3] = {0.48, 0.6, 0.64};
    // The normal has unit length (0.2304 + 0.36 + 0.4096 = 1) and follows no world axis, so an
    // outline that ignored the frame would miss its expected coordinates.
    PlaneFrameFromOriginNormal(o, n, &shape_.frame);
  }
  void TearDown() override {
    // The hook is a global pointer; left set, it would go on collecting from drawing done after
    // this test.
    g_PreviewSegmentHook = nullptr;
    ViewportTest::TearDown();
  }
  // (u, v, t) of p in the shape's frame.
  void Local(const double p[3], double &u, double &v, double &t) {
    double d[3], n[3];
    VecFromTo(shape_.frame.origin, p, d);
    // The normal is rebuilt from the two axes, which makes t the signed height above the frame's
    // plane.
    VecCross(shape_.frame.xaxis, shape_.frame.yaxis, n);
    u = d[0] * shape_.frame.xaxis[0] + d[1] * shape_.frame.xaxis[1] + d[2] * shape_.frame.xaxis[2];
    v = d[0] * shape_.frame.yaxis[0] + d[1] * shape_.frame.yaxis[1] + d[2] * shape_.frame.yaxis[2];
    t = d[0] * n[0] + d[1] * n[1] + d[2] * n[2];
  }
  Viewport *top_ = nullptr;
  ShapeInput shape_ = {};
};

TEST_F(PreviewTest, ACircleIsSixtySegmentsWithOneZeroLengthClosingChord) {
  shape_.a = 2;
  DrawCircle3d(top_, &shape_, DRAW_RASTER);
  ASSERT_EQ(g_Segs.size(), 60u);
  int zero = 0;
  for (auto &s : g_Segs) zero += Length(s) < 1e-12;
  EXPECT_EQ(zero, 1);
  // The first 59 chords already go all the way round, so the sixtieth joins two points that
  // coincide up to rounding.
  EXPECT_LT(Length(g_Segs[59]), 1e-12);
}

TEST_F(PreviewTest, AnArcOfSweepZeroIsFiftyNineZeroLengthSegmentsAtItsStart) {
  shape_.a = 2, shape_.b = 0;
  DrawArc3d(top_, &shape_, DRAW_RASTER);
  ASSERT_EQ(g_Segs.size(), 59u);
  for (auto &s : g_Segs) {
    EXPECT_EQ(Length(s), 0.0);
    double u, v, t;
    Local(s.data(), u, v, t);
    EXPECT_NEAR(u, 2, 1e-12);
    EXPECT_NEAR(v, 0, 1e-12);
  }
}

TEST_F(PreviewTest, PolygonsTakeTheStackOrTheHeapAndWithoutHeapDrawSideBySide) {
  for (int32_t n : {29, 30}) {
    g_Segs.clear();
    shape_.a = 3, shape_.sides = n;
    memset(top_->bits, g_BackgroundColorIndex, (size_t)top_->imageSize);
    DrawPolygon3d(top_, &shape_, DRAW_RASTER);
    ASSERT_EQ(g_Segs.size(), (size_t)n);
    for (int32_t k = 0; k < n; k++) {
      double u, v, t;
      Local(g_Segs[k].data(), u, v, t);
      EXPECT_NEAR(u, 3 * cos(2 * M_PI * k / n), 1e-12);
      EXPECT_NEAR(v, 3 * sin(2 * M_PI * k / n), 1e-12);
      EXPECT_NEAR(t, 0, 1e-12);
      // Bitwise equality means neighbours share the very same vertex; the modulo compares the last
      // segment's end with the start of segment 0.
      EXPECT_EQ(memcmp(&g_Segs[k][3], &g_Segs[(k + 1) % n][0], 3 * sizeof(double)), 0);
    }
    const std::vector<uint8_t> drawn(top_->bits, top_->bits + top_->imageSize);
    // Without this reset the first drawing's pixels would remain, and the comparison below would
    // pass even if the second call drew nothing.
    memset(top_->bits, g_BackgroundColorIndex, (size_t)top_->imageSize);
    // Clearing keeps the capacity gained in the first draw, so Collect need not allocate while the
    // failure is armed.
    g_Segs.clear();
    {
      MallocFailure fail(1);
      DrawPolygon3d(top_, &shape_, DRAW_RASTER);
      // Only a polygon with more than POLYGON_STACK_SIDES sides asks for heap memory; a smaller
      // one must leave the failure unused.
      EXPECT_EQ(fail.fired(), n > POLYGON_STACK_SIDES);
    }
    EXPECT_EQ(g_Segs.size(), (size_t)n);
    EXPECT_EQ(std::vector<uint8_t>(top_->bits, top_->bits + top_->imageSize), drawn) << n;
  }
}

TEST_F(PreviewTest, EveryOutlineVertexLiesOnItsAnalyticShape) {
  using Fn = std::function<double(double, double, double)>;
  struct Case {
    const char *name;
    void (*draw)(Viewport *, const ShapeInput *, int32_t);
    double a, b, c;
    // Multiples of 60, plus 4 for the cylinder and the cones: 124 = 2 * 60 + 4.
    size_t segments;
    Fn onShape;  // 0 on the shape
  } cases[] = {
      {"circle", DrawCircle3d, 2, 0, 0, 60, [](double u, double v, double t) { return fabs(hypot(u, v) - 2) + fabs(t); }},
      {"ellipse", DrawEllipse3d, 3, 1, 0, 60,
       [](double u, double v, double t) { return fabs(u * u / 9 + v * v - 1) + fabs(t); }},
      {"sphere", DrawSphere3d, 2, 0, 0, 420, [](double u, double v, double t) { return fabs(sqrt(u * u + v * v + t * t) - 2); }},
      {"ellipsoid", DrawEllipsoid3d, 3, 2, 1, 180,
       [](double u, double v, double t) { return fabs(u * u / 9 + v * v / 4 + t * t - 1); }},
      {"cylinder", DrawCylinder3d, 2, 5, 0, 124,
       [](double u, double v, double t) { return fabs(hypot(u, v) - 2) + (t < -1e-12 || t > 5 + 1e-12); }},
      {"cone", DrawCone3d, 2, 4, 0, 64,
       [](double u, double v, double t) { return fabs(hypot(u, v) - 2 * (1 - t / 4)); }},
      {"truncated cone", DrawTruncatedCone3d, 2, 1, 3, 124,
       [](double u, double v, double t) { return fabs(hypot(u, v) - (2 + (1 - 2) * t / 3)); }},
      // With r > R the sections cross the axis: a point may belong to the
      // section on the far side, at signed radius -rho.
      {"torus r > R", DrawTorus3d, 1, 1.5, 0, 480,
       [](double u, double v, double t) {
         const double rho = hypot(u, v);
         // A point at signed radius -0.5 has rho 0.5 and t 0: the first term gives |0.25 - 2.25| =
         // 2, the second |2.25 - 2.25| = 0, so the minimum accepts it.
         return fmin(fabs((rho - 1) * (rho - 1) + t * t - 2.25), fabs((rho + 1) * (rho + 1) + t * t - 2.25));
       }},
      {"torus", DrawTorus3d, 4, 1, 0, 480,
       [](double u, double v, double t) { return fabs((hypot(u, v) - 4) * (hypot(u, v) - 4) + t * t - 1); }},
  };
  for (const Case &c : cases) {
    g_Segs.clear();
    shape_.a = c.a, shape_.b = c.b, shape_.c = c.c;
    c.draw(top_, &shape_, DRAW_RASTER);
    EXPECT_EQ(g_Segs.size(), c.segments) << c.name;
    for (auto &s : g_Segs)
      for (int e = 0; e < 2; e++) {
        double u, v, t;
        Local(&s[3 * e], u, v, t);
        // Fatal, so the first stray vertex ends the test, later shapes included, instead of
        // reporting hundreds.
        ASSERT_LT(c.onShape(u, v, t), 1e-12) << c.name << " at " << u << "," << v << "," << t;
      }
  }
}

TEST_F(PreviewTest, TheTorusInnerCircleOfNegativeRadiusIsTracedFromTheOppositeSide) {
  shape_.a = 1, shape_.b = 1.5;
  DrawTorus3d(top_, &shape_, DRAW_RASTER);
  double u, v, t;
  Local(g_Segs[0].data(), u, v, t);
  // The inner radius is 1 - 1.5 = -0.5, so the vertex at angle zero falls on the negative u side.
  // This relies on the inner circle being drawn first.
  EXPECT_NEAR(u, -0.5, 1e-12);
  EXPECT_NEAR(v, 0, 1e-12);
}

TEST_F(PreviewTest, CircleToSegmentsClosesOnItsStart) {
  double segs[7][2][3];
  CircleToSegments(&shape_.frame, 2, segs, 7);
  // Compared bitwise: an end point that differed from the start only by rounding would fail.
  EXPECT_EQ(memcmp(segs[6][1], segs[0][0], sizeof segs[0][0]), 0);
  for (auto &s : segs) {
    double u, v, t;
    Local(s[0], u, v, t);
    EXPECT_NEAR(hypot(u, v), 2, 1e-12);
  }
}

TEST_F(PreviewTest, AHiddenViewportDrawsNothingAndABoxOfHeightZeroHasPointEdges) {
  shape_.a = 2, shape_.b = 1, shape_.c = 0;
  DrawBox3d(top_, &shape_, DRAW_RASTER);
  ASSERT_EQ(g_Segs.size(), 12u);
  // The last four segments are the edges along the height, so height 0 shrinks them to points, yet
  // they still count towards the 12.
  for (int i = 8; i < 12; i++) EXPECT_EQ(Length(g_Segs[i]), 0.0);
  g_Segs.clear();
  top_->hidden = 1;
  DrawCircle3d(top_, &shape_, DRAW_RASTER);
  top_->hidden = 0;
  EXPECT_TRUE(g_Segs.empty());
}

}  // namespace
