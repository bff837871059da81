// test_con_sweep2.cpp: the sweep of shapes along rails: argument codes,
// shapes that miss the rails, a partial result, the straight segment,
// the cylinder of two equal arcs along two straight rails, the translation
// surface of one straight rail (against ag_srf_sum), joined segments, a
// shape carried round a closed rail, and principal axes of point sets.
#include <gtest/gtest.h>
#include <math.h>

#include <random>
#include <vector>

#include "ag/ag_sweep2.h"
#include "ag_test_util.h"
#include "periph_util.h"

namespace {

struct SweepSrfDeleter {
  void operator()(AG_SURFACE *s) const { ag_db_srf(&s); }
};
typedef std::unique_ptr<AG_SURFACE, SweepSrfDeleter> SweepSrfPtr;

// The arc in the plane x = x0 from (x0, 0, 0) over (x0, 1, 1) to (x0, 2, 0).
AG_CURVE *Arc(double x0) {
  const double P0[3] = {x0, 0, 0}, P1[3] = {x0, 1, 1}, P2[3] = {x0, 2, 0};
  int status = 0;
  return ag_bs_circle(P0, P1, P2, 3, &status);
}

// The largest |distance from the line y = 1, z = 0 - 1| over samples.
double CylinderError(AG_SURFACE *s) {
  double d[4];
  ag_srf_domain(s, d);
  double worst = 0.0;
  for (int i = 0; i <= 16; i++)
    for (int j = 0; j <= 16; j++) {
      std::vector<double> P =
          periph::SurfacePoint(s, d[0] + (d[2] - d[0]) * i / 16, d[1] + (d[3] - d[1]) * j / 16);
      worst = fmax(worst, fabs(hypot(P[1] - 1.0, P[2]) - 1.0));
    }
  return worst;
}

}  // namespace

TEST(ConSweep2, ArgumentCodes) {
  CurvePtr r1(periph::Line({0, 0, 0}, {10, 0, 0})), a(Arc(0));
  AG_OB *shapes[AG_SWEEP2_MAX_SHAPES + 1];
  for (AG_OB *&s : shapes) s = a.get();
  AG_SURFACE *out = reinterpret_cast<AG_SURFACE *>(&out);
  EXPECT_EQ(-1, ag_con_sweep2(r1.get(), nullptr, 1, shapes, nullptr));
  EXPECT_EQ(-2, ag_con_sweep2(r1.get(), nullptr, AG_SWEEP2_MAX_SHAPES + 1, shapes, &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(-2, ag_con_sweep2(r1.get(), nullptr, 0, shapes, &out));
  EXPECT_EQ(-2, ag_con_sweep2(r1.get(), nullptr, 1, nullptr, &out));
  AG_OB *with_null[2] = {a.get(), nullptr};
  EXPECT_EQ(-2, ag_con_sweep2(r1.get(), nullptr, 2, with_null, &out));
  EXPECT_EQ(-3, ag_con_sweep2(nullptr, nullptr, 1, shapes, &out));
  // Rails that do not touch the shape's ends.
  CurvePtr far1(periph::Line({0, 5, 0}, {10, 5, 0})), far2(periph::Line({0, 7, 0}, {10, 7, 0}));
  EXPECT_EQ(-4, ag_con_sweep2(far1.get(), far2.get(), 1, shapes, &out));
  EXPECT_EQ(nullptr, out);
  // The worker's own checks.
  double lu = 1, lv = 1;
  AG_SURFACE *seg = nullptr;
  EXPECT_EQ(-1, ag_con_sweep2_rec(r1.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &seg,
                                  &lu, &lv));
  EXPECT_EQ(-1, ag_con_sweep2_rec(nullptr, nullptr, nullptr, nullptr, a.get(), nullptr, &seg, &lu,
                                  &lv));
  EXPECT_EQ(0.0, lu);
}

// Two equal arcs along two straight parallel rails: a cylinder patch of
// radius 1 about y = 1, z = 0, with the domains of the polygon lengths.
TEST(ConSweep2, EqualArcsAlongStraightRailsMakeACylinder) {
  CurvePtr r1(periph::Line({0, 0, 0}, {10, 0, 0})), r2(periph::Line({0, 2, 0}, {10, 2, 0}));
  CurvePtr a(Arc(0)), b(Arc(10));
  AG_OB *shapes[2] = {a.get(), b.get()};
  AG_SURFACE *raw = nullptr;
  ASSERT_EQ(0, ag_con_sweep2(r1.get(), r2.get(), 2, shapes, &raw));
  SweepSrfPtr s(raw);
  EXPECT_LT(CylinderError(s.get()), 1e-9);
  double d[4];
  ag_srf_domain(s.get(), d);
  EXPECT_NEAR(10.0, d[2], 1e-9);
  // One shape: the end shape is carried to the rails' ends.
  AG_OB *one[1] = {a.get()};
  raw = nullptr;
  ASSERT_EQ(0, ag_con_sweep2(r1.get(), r2.get(), 1, one, &raw));
  SweepSrfPtr t(raw);
  EXPECT_LT(CylinderError(t.get()), 1e-9);
}

// Three arcs along the rails give two joined segments that pass through
// the middle shape; a third shape that crosses the rails but not at its
// ends ends the sweep after the first segment with code 1.
TEST(ConSweep2, JoinedSegmentsAndPartialResult) {
  CurvePtr r1(periph::Line({0, 0, 0}, {10, 0, 0})), r2(periph::Line({0, 2, 0}, {10, 2, 0}));
  CurvePtr a(Arc(0)), b(Arc(4)), c(Arc(10));
  AG_OB *shapes[3] = {a.get(), b.get(), c.get()};
  AG_SURFACE *raw = nullptr;
  ASSERT_EQ(0, ag_con_sweep2(r1.get(), r2.get(), 3, shapes, &raw));
  SweepSrfPtr s(raw);
  EXPECT_LT(CylinderError(s.get()), 1e-9);
  double d[4];
  ag_srf_domain(s.get(), d);
  EXPECT_NEAR(10.0, d[2], 1e-9);
  for (int j = 0; j <= 8; j++) {
    std::vector<double> P = periph::SurfacePoint(s.get(), 4.0, d[1] + (d[3] - d[1]) * j / 8);
    EXPECT_NEAR(4.0, P[0], 1e-9);
  }
  CurvePtr cross(periph::Line({8, -1, 0}, {8, 3, 0}));
  AG_OB *bad[3] = {a.get(), b.get(), cross.get()};
  raw = nullptr;
  EXPECT_EQ(1, ag_con_sweep2(r1.get(), r2.get(), 3, bad, &raw));
  SweepSrfPtr p(raw);
  ASSERT_TRUE(p);
  ag_srf_domain(p.get(), d);
  EXPECT_NEAR(4.0, d[2], 1e-9);
}

// Straight rails and straight shapes: the bilinear patch through the four
// corners, taken as it is.
TEST(ConSweep2, StraightSegmentIsTheBilinearPatch) {
  CurvePtr r1(periph::Line({0, 0, 0}, {6, 0, 1})), r2(periph::Line({0, 3, 0}, {6, 2, 2}));
  CurvePtr a(periph::Line({0, 0, 0}, {0, 3, 0})), b(periph::Line({6, 0, 1}, {6, 2, 2}));
  AG_OB *shapes[2] = {a.get(), b.get()};
  AG_SURFACE *raw = nullptr;
  ASSERT_EQ(0, ag_con_sweep2(r1.get(), r2.get(), 2, shapes, &raw));
  SweepSrfPtr s(raw);
  EXPECT_EQ(1, s->mu);
  EXPECT_EQ(1, s->mv);
  double d[4];
  ag_srf_domain(s.get(), d);
  const double C[4][3] = {{0, 0, 0}, {6, 0, 1}, {0, 3, 0}, {6, 2, 2}};
  for (int k = 0; k < 4; k++) {
    std::vector<double> P = periph::SurfacePoint(s.get(), k & 1 ? d[2] : d[0], k & 2 ? d[3] : d[1]);
    EXPECT_LT(periph::Dist(P.data(), C[k], 3), 1e-12) << k;
  }
}

// One straight rail: the shape is translated along it, the translation
// surface of the shape and the rail.
TEST(ConSweep2, OneStraightRailIsATranslation) {
  SplinePtr shape(MakeClamped(3, 3, {0, 0, 0, 1, 0.5, 0.2, 2, -0.4, 0.1, 3, 0, 0}));
  SplinePtr rail(MakeClamped(3, 1, {0, 0, 0, 0.5, 1, 4}));
  AG_OB *shapes[1] = {shape.get()};
  AG_SURFACE *raw = nullptr;
  ASSERT_EQ(0, ag_con_sweep2(rail.get(), nullptr, 1, shapes, &raw));
  SweepSrfPtr s(raw);
  SweepSrfPtr sum(ag_srf_sum(shape.get(), rail.get()));
  ASSERT_TRUE(sum);
  double d[4], e[4];
  ag_srf_domain(s.get(), d);
  ag_srf_domain(sum.get(), e);
  double worst = 0.0;
  for (int i = 0; i <= 10; i++)
    for (int j = 0; j <= 10; j++) {
      std::vector<double> P = periph::SurfacePoint(s.get(), d[0] + (d[2] - d[0]) * i / 10,
                                                   d[1] + (d[3] - d[1]) * j / 10);
      std::vector<double> Q = periph::SurfacePoint(sum.get(), e[0] + (e[2] - e[0]) * j / 10,
                                                   e[1] + (e[3] - e[1]) * i / 10);
      worst = fmax(worst, periph::Dist(P.data(), Q.data(), 3));
    }
  EXPECT_LT(worst, 1e-6);
}

// One shape on a closed planar rail: carried round in the rail's plane,
// the surface closes on itself.
TEST(ConSweep2, ClosedRailClosesOnItself) {
  CurvePtr rail(periph::Circle({0, 0, 0}, 5.0, 3));
  CurvePtr shape(periph::Line({5, 0, 0}, {6, 0, 1}));
  AG_OB *shapes[1] = {shape.get()};
  AG_SURFACE *raw = nullptr;
  ASSERT_EQ(0, ag_con_sweep2(rail.get(), nullptr, 1, shapes, &raw));
  SweepSrfPtr s(raw);
  double d[4];
  ag_srf_domain(s.get(), d);
  double gap = 0.0, off = 0.0;
  for (int j = 0; j <= 8; j++) {
    const double v = d[1] + (d[3] - d[1]) * j / 8;
    std::vector<double> A = periph::SurfacePoint(s.get(), d[0], v), B = periph::SurfacePoint(s.get(), d[2], v);
    gap = fmax(gap, periph::Dist(A.data(), B.data(), 3));
    // Half way round the section is the shape turned by pi: (-5 - s, 0, s).
    std::vector<double> M = periph::SurfacePoint(s.get(), 0.5 * (d[0] + d[2]), v);
    off = fmax(off, fabs(hypot(M[0], M[1]) - (5.0 + M[2])));
  }
  EXPECT_LT(gap, 1e-6);
  EXPECT_LT(off, 0.01);
}

// The axis of least spread: the normal of points in a plane, the short
// axis of an elongated cloud; too few points fail.
TEST(PtsPrincipalAxis, PlanesAndClouds) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> U(-1, 1);
  std::vector<std::vector<double>> pts;
  for (int k = 0; k < 50; k++) {
    const double x = 3 * U(rng), y = 2 * U(rng);
    pts.push_back({x, y, 0.3 * x - 0.2 * y + 1.0});
  }
  std::vector<const double *> p;
  for (auto &q : pts) p.push_back(q.data());
  double axis[3], mean[3], axes[9];
  int status = 9;
  ag_pts_principal_axis((int)p.size(), p.data(), axis, mean, axes, &status);
  ASSERT_EQ(0, status);
  double n[3] = {-0.3, 0.2, 1.0};
  ag_v_unit(n, 3);
  EXPECT_NEAR(1.0, fabs(ag_v_dot(axis, n, 3)), 1e-12);
  EXPECT_NEAR(1.0, mean[2] - 0.3 * mean[0] + 0.2 * mean[1], 1e-12);
  EXPECT_NEAR(1.0, fabs(ag_v_dot(axes + 6, n, 3)), 1e-12);
  pts.clear();
  p.clear();
  for (int k = 0; k < 200; k++) pts.push_back({5 * U(rng), 0.1 * U(rng), 2 * U(rng)});
  for (auto &q : pts) p.push_back(q.data());
  ag_pts_principal_axis((int)p.size(), p.data(), axis, mean, nullptr, &status);
  ASSERT_EQ(0, status);
  EXPECT_GT(fabs(axis[1]), 0.99);
  ag_pts_principal_axis(0, p.data(), axis, mean, nullptr, &status);
  EXPECT_EQ(-1, status);
}
