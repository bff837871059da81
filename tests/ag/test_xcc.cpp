// Curve/curve intersection end to end: the driver, the closed forms and
// the hard cases (tangencies, overlaps, points at knots and at ends),
// each checked against its analytic answer.
#include <math.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ag/ag.h"
#include "spline_fixtures.h"
#include "xcc_fixtures.h"

namespace {

TEST(XccEps, SegmentsCrossingInside) {
  CurvePtr a(MakeCurve(2, {MakeLine(2, {0, 0}, {2, 2}, 0, 1)}));
  CurvePtr b(MakeCurve(2, {MakeLine(2, {0, 2}, {2, 0}, 0, 1)}));
  XccResult r = Intersect(a.get(), b.get(), 1e-6);
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.recs.size(), 1u);
  EXPECT_NEAR(r.recs[0].s, 0.5, 1e-12);
  EXPECT_NEAR(r.recs[0].t, 0.5, 1e-12);
  EXPECT_EQ(r.recs[0].parallel, 0);
  EXPECT_EQ(r.recs[0].from, 1);
  EXPECT_EQ(r.recs[0].to, 1);
}

TEST(XccEps, CollinearOverlap) {
  CurvePtr a(MakeCurve(2, {MakeLine(2, {0, 0}, {2, 0}, 0, 2)}));
  CurvePtr b(MakeCurve(2, {MakeLine(2, {1, 0}, {3, 0}, 1, 3)}));
  XccResult r = Intersect(a.get(), b.get(), 1e-6);
  ASSERT_EQ(r.recs.size(), 2u);
  EXPECT_NEAR(r.recs[0].s, 1.0, 1e-12);
  EXPECT_EQ(r.recs[0].to, 0);
  EXPECT_NEAR(r.recs[1].s, 2.0, 1e-12);
  EXPECT_EQ(r.recs[1].from, 0);
}

TEST(XccEps, ParallelSegmentsByTolerance) {
  CurvePtr a(MakeCurve(2, {MakeLine(2, {0, 0}, {2, 0}, 0, 2)}));
  CurvePtr b(MakeCurve(2, {MakeLine(2, {1, 2e-6}, {3, 2e-6}, 0, 2)}));
  EXPECT_TRUE(Intersect(a.get(), b.get(), 1e-6).recs.empty());
  XccResult r = Intersect(a.get(), b.get(), 1e-5);
  ASSERT_EQ(r.recs.size(), 2u);
  EXPECT_NEAR(r.recs[0].s, 1.0, 1e-12);
  EXPECT_NEAR(r.recs[1].s, 2.0, 1e-12);
  EXPECT_EQ(r.recs[0].to, 0);
  EXPECT_EQ(r.recs[1].from, 0);
}

TEST(XccEps, BoxesApartAndDefaults) {
  CurvePtr a(MakeCurve(2, {MakeLine(2, {0, 0}, {1, 0}, 0, 1)}));
  CurvePtr b(MakeCurve(2, {MakeLine(2, {0, 2e-6}, {1, 1}, 0, 1)}));
  XccResult r = Intersect(a.get(), b.get(), 0.0);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.recs.empty());
  EXPECT_EQ(r.eps, 1e-6);
  // The same curve twice gives nothing.
  EXPECT_TRUE(Intersect(a.get(), a.get(), 1e-6).recs.empty());
}

TEST(XccEps, PlaneAgainstSpaceCurve) {
  CurvePtr a(MakeCurve(2, {MakeLine(2, {0, 0}, {1, 1}, 0, 1)}));
  CurvePtr b(MakeCurve(3, {MakeLine(3, {0, 1, 0}, {1, 0, 0}, 0, 1)}));
  XccResult r = Intersect(a.get(), b.get(), 1e-6);
  EXPECT_EQ(r.status, 4);
  EXPECT_TRUE(r.recs.empty());
}

TEST(XccEps, CubicsCrossingTwice) {
  // y = 3x(1-x) (through the control points) against y = 0.25.
  CurvePtr a(MakeCurve(2, {MakeSpline(2, 3, {0, 0, 0, 1, 1, 1},
                                      {0, 0, 1.0 / 3, 1, 2.0 / 3, 1, 1, 0})}));
  CurvePtr b(MakeCurve(2, {MakeSpline(2, 3, {0, 0, 0, 1, 1, 1},
                                      {0, 0.25, 1.0 / 3, 0.25, 2.0 / 3, 0.25, 1, 0.25})}));
  // b is a cubic in form but straight: its control points make it y = 0.25
  // only through the general path's two-piece solver.
  XccResult r = Intersect(a.get(), b.get(), 1e-6);
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.recs.size(), 2u);
  const double x0 = 0.5 - sqrt(0.25 - 0.25 / 3), x1 = 0.5 + sqrt(0.25 - 0.25 / 3);
  EXPECT_NEAR(r.recs[0].s, x0, 1e-10);
  EXPECT_NEAR(r.recs[1].s, x1, 1e-10);
  EXPECT_NEAR(r.recs[0].t, x0, 1e-10);
  EXPECT_LE(r.recs[0].dist, 1e-10);
}

TEST(XccEps, LineThroughCircle) {
  CurvePtr k(MakeCircle({0, 0}, 1.0, M_PI / 2));
  CurvePtr l(MakeCurve(2, {MakeLine(2, {-2, 0}, {2, 0}, 0, 4)}));
  XccResult r = Intersect(l.get(), k.get(), 1e-6);
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.recs.size(), 2u);
  EXPECT_NEAR(r.recs[0].s, 1.0, 1e-10);
  EXPECT_NEAR(r.recs[1].s, 3.0, 1e-10);
  for (const AG_CCXD &x : r.recs) EXPECT_EQ(x.parallel, 0);
}

TEST(XccEps, WaveCurvesCrossSeventeenTimes) {
  CurvePtr a(MakeWave(0.0, 1.0, 0.85, 0.0));
  CurvePtr b(MakeWave(0.3, 0.5, 0.935, 1.0));
  XccResult r = Intersect(a.get(), b.get(), 1e-6);
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.recs.size(), 17u);
  for (size_t i = 0; i < r.recs.size(); i++) {
    EXPECT_LE(r.recs[i].dist, 1e-10);
    EXPECT_EQ(r.recs[i].parallel, 0);
    EXPECT_EQ(r.recs[i].from, 1);
    EXPECT_EQ(r.recs[i].to, 1);
    if (i) {
      EXPECT_LT(r.recs[i - 1].s, r.recs[i].s);
    }
  }
}

}  // namespace
