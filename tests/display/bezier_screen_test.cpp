// Tests of the Bezier tessellation to screen: chord counts, clipping
// against the viewport and the eye, the lower-end-first order, the refused
// orders, and chord ends checked against direct Bernstein evaluation.
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <random>
#include <vector>

#include "display/bezier_screen.h"

namespace {

struct Chord {
  int32_t x0, y0, x1, y1;
  double u0, u1;
};

int Collect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, double u0, double u1, void *user) {
  static_cast<std::vector<Chord> *>(user)->push_back({x0, y0, x1, y1, u0, u1});
  return 0;
}

const double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

Viewport ScreenOf(int projection) {
  Viewport vp{};
  vp.clipRect[0] = 0;
  vp.clipRect[1] = 0;
  vp.clipRect[2] = 99;
  vp.clipRect[3] = 99;
  vp.width = vp.height = 100;
  vp.projection = projection;
  return vp;
}

std::vector<Chord> Tessellate(const std::vector<double> &cv, const Viewport &vp,
                              double tol = 0.5, const double *xf = kIdentity) {
  std::vector<Chord> out;
  TessellateBezier(cv.data(), (int32_t)(cv.size() / 4), &vp, xf, tol, Collect, &out);
  return out;
}

// Control points along a straight line from (x0, y0) to (x1, y1), w = 1.
std::vector<double> StraightSpan(int order, double x0, double y0, double x1, double y1,
                                 double z = 1) {
  std::vector<double> cv;
  for (int i = 0; i < order; i++) {
    const double t = order == 1 ? 0 : (double)i / (order - 1);
    cv.insert(cv.end(), {x0 + t * (x1 - x0), y0 + t * (y1 - y0), z, 1.0});
  }
  return cv;
}

TEST(BezierScreen, ChordCounts) {
  const Viewport vp = ScreenOf(1);
  const auto line = Tessellate(StraightSpan(2, 10, 20, 50, 60), vp);
  ASSERT_EQ(line.size(), 1u);
  EXPECT_EQ(line[0].x0, 10);
  EXPECT_EQ(line[0].y1, 60);
  EXPECT_EQ(line[0].u0, 0.0);
  EXPECT_EQ(line[0].u1, 1.0);
  EXPECT_GE(Tessellate(StraightSpan(4, 10, 20, 50, 60), vp).size(), 4u);
  // Orders whose first level would overrun the work buffer draw nothing;
  // 333 still fits.
  EXPECT_TRUE(Tessellate(StraightSpan(501, 10, 20, 50, 60), vp).empty());
  EXPECT_TRUE(Tessellate(StraightSpan(334, 10, 20, 50, 60), vp).empty());
  EXPECT_FALSE(Tessellate(StraightSpan(333, 10, 20, 50, 60), vp).empty());
  EXPECT_TRUE(Tessellate(StraightSpan(1, 10, 20, 50, 60), vp).empty());
}

TEST(BezierScreen, ClipsToTheViewport) {
  const Viewport vp = ScreenOf(1);
  EXPECT_TRUE(Tessellate(StraightSpan(3, -50, 10, -5, 90), vp).empty());
  const auto cut = Tessellate(StraightSpan(2, -50, 50, 50, 50), vp);
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].x0, 50);  // equal y: the second end comes first
  EXPECT_EQ(cut[0].x1, 0);
  EXPECT_DOUBLE_EQ(cut[0].u1, 0.5);
  EXPECT_DOUBLE_EQ(cut[0].u0, 1.0);
}

TEST(BezierScreen, PerspectiveKeepsThePartBeforeTheEye) {
  // z runs from +1 to -1: only the first half lies in front.
  std::vector<double> cv = {10, 50, 1, 1, 90, 50, -1, 1};
  const auto persp = Tessellate(cv, ScreenOf(2));
  ASSERT_EQ(persp.size(), 1u);
  const Chord &c = persp[0];
  EXPECT_EQ(std::min(c.x0, c.x1), 10);
  EXPECT_EQ(std::max(c.x0, c.x1), 50);
  EXPECT_DOUBLE_EQ(std::min(c.u0, c.u1), 0.0);
  EXPECT_DOUBLE_EQ(std::max(c.u0, c.u1), 0.5);
  // Parallel views ignore z.
  const auto par = Tessellate(cv, ScreenOf(1));
  ASSERT_EQ(par.size(), 1u);
  EXPECT_EQ(std::max(par[0].x0, par[0].x1), 90);
  // Wholly behind the eye: nothing.
  std::vector<double> behind = {10, 50, -1, 1, 90, 50, -2, 1};
  EXPECT_TRUE(Tessellate(behind, ScreenOf(2)).empty());
}

TEST(BezierScreen, LowerEndFirst) {
  const auto c = Tessellate(StraightSpan(2, 10, 50, 20, 5), ScreenOf(1));
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].x0, 20);
  EXPECT_EQ(c[0].y0, 5);
  EXPECT_EQ(c[0].x1, 10);
  EXPECT_EQ(c[0].y1, 50);
  EXPECT_EQ(c[0].u0, 1.0);
  EXPECT_EQ(c[0].u1, 0.0);
}

// Projected point of the homogeneous span at t by direct Bernstein sums,
// taken a hair inside [0, 1] so that a vanishing end point gives the limit.
void Evaluate(const std::vector<double> &cv, double t, double *x, double *y) {
  t = std::min(std::max(t, 1e-9), 1 - 1e-9);
  const int n = (int)(cv.size() / 4);
  double h[4] = {0, 0, 0, 0};
  for (int i = 0; i < n; i++) {
    const double b = tgamma(n) / (tgamma(i + 1) * tgamma(n - i)) * pow(t, i) * pow(1 - t, n - 1 - i);
    for (int k = 0; k < 4; k++) h[k] += b * cv[4 * i + k];
  }
  *x = h[0] / h[3];
  *y = h[1] / h[3];
}

// The chords' parameter intervals, sorted, run from 0 to 1 without gaps.
void ExpectCoverage(std::vector<Chord> chords) {
  ASSERT_FALSE(chords.empty());
  for (Chord &c : chords)
    if (c.u0 > c.u1) std::swap(c.u0, c.u1);
  std::sort(chords.begin(), chords.end(), [](const Chord &a, const Chord &b) { return a.u0 < b.u0; });
  EXPECT_EQ(chords.front().u0, 0.0);
  EXPECT_EQ(chords.back().u1, 1.0);
  for (size_t i = 1; i < chords.size(); i++) EXPECT_EQ(chords[i].u0, chords[i - 1].u1);
}

void ExpectEndsOnCurve(const std::vector<double> &cv, const std::vector<Chord> &chords) {
  for (const Chord &c : chords) {
    double x, y;
    Evaluate(cv, c.u0, &x, &y);
    EXPECT_LE(fabs(x - c.x0), 0.5 + 1e-6);
    EXPECT_LE(fabs(y - c.y0), 0.5 + 1e-6);
    Evaluate(cv, c.u1, &x, &y);
    EXPECT_LE(fabs(x - c.x1), 0.5 + 1e-6);
    EXPECT_LE(fabs(y - c.y1), 0.5 + 1e-6);
  }
}

TEST(BezierScreen, RandomSpansMatchTheirCurves) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> pos(5, 95), weight(0.3, 3);
  const Viewport vp = ScreenOf(1);
  for (int k = 0; k < 200; k++) {
    const int order = 2 + k % 6;
    std::vector<double> cv;
    for (int i = 0; i < order; i++) {
      const double w = k % 2 ? weight(rng) : 1.0;
      cv.insert(cv.end(), {pos(rng) * w, pos(rng) * w, w, w});
    }
    // The control polygon stays inside the clip rectangle, so no chord is
    // clipped.
    const auto chords = Tessellate(cv, vp, k % 3 ? 0.5 : 1.0);
    ExpectCoverage(chords);
    ExpectEndsOnCurve(cv, chords);
  }
}

// A vanishing end control point is divided out; the remaining span must
// still trace the original curve at the same parameters.
TEST(BezierScreen, VanishingEndPointsKeepTheCurve) {
  const Viewport vp = ScreenOf(1);
  const std::vector<double> lastZero = {10, 10, 1, 1, 80, 20, 1, 1, 40, 90, 1, 1, 0, 0, 0, 0};
  auto chords = Tessellate(lastZero, vp);
  ExpectCoverage(chords);
  ExpectEndsOnCurve(lastZero, chords);
  const std::vector<double> firstZero = {0, 0, 0, 0, 20, 20, 1, 1, 80, 40, 1, 1};
  chords = Tessellate(firstZero, vp);
  ExpectCoverage(chords);
  ExpectEndsOnCurve(firstZero, chords);
}

struct Nested {
  std::vector<Chord> outer, inner;
};

int NestedCallback(int32_t x0, int32_t y0, int32_t x1, int32_t y1, double u0, double u1,
                   void *user) {
  Nested *n = static_cast<Nested *>(user);
  n->outer.push_back({x0, y0, x1, y1, u0, u1});
  const std::vector<double> cv = StraightSpan(2, 1, 1, 9, 9);
  const Viewport vp = ScreenOf(1);
  TessellateBezier(cv.data(), 2, &vp, kIdentity, 0.5, Collect, &n->inner);
  SubdivideBezierToScreen(0, 2, 0, 2, 0.5, &vp, 0, 1, Collect, &n->inner);
  return 0;
}

TEST(BezierScreen, NestedCallsDrawNothing) {
  Nested n;
  const std::vector<double> cv = StraightSpan(4, 10, 20, 80, 60);
  const Viewport vp = ScreenOf(1);
  TessellateBezier(cv.data(), 4, &vp, kIdentity, 0.5, NestedCallback, &n);
  EXPECT_GE(n.outer.size(), 4u);
  EXPECT_TRUE(n.inner.empty());
  ExpectCoverage(n.outer);
}

// A screen transform: scale 2 and shift (5, 7) in x and y.
TEST(BezierScreen, AppliesTheTransform) {
  const double xf[16] = {2, 0, 0, 5, 0, 2, 0, 7, 0, 0, 1, 0, 0, 0, 0, 1};
  const auto c = Tessellate(StraightSpan(2, 10, 20, 30, 40), ScreenOf(1), 0.5, xf);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].x0, 25);
  EXPECT_EQ(c[0].y0, 47);
  EXPECT_EQ(c[0].x1, 65);
  EXPECT_EQ(c[0].y1, 87);
}

}  // namespace
