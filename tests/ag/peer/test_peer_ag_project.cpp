// Curve length and point projection against OCCT: random clamped cubics
// (polynomial and rational, simple and repeated interior knots) measured
// by ag_leng_bs_tol agree with GCPnts_AbscissaPoint::Length, and the
// kernel's projection is never farther from the query point than
// GeomAPI_ProjectPointOnCurve's nearest answer on the same curve.
#include <gtest/gtest.h>
#include <math.h>

#include <random>
#include <vector>

#include "ag/ag.h"
#include "spline_fixtures.h"

#if ZT_HAVE_OCCT
#include <GCPnts_AbscissaPoint.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#endif

namespace {

#if ZT_HAVE_OCCT
struct Case {
  SplinePtr bs;
  Handle(Geom_BSplineCurve) occt;
};

// A random clamped 3-D cubic with `spans` spans, interior knots of
// multiplicity `mult`, rational or not, in both libraries.
Case RandomCubic(std::mt19937_64 &rng, int spans, int mult, int rat) {
  std::uniform_real_distribution<double> coord(-3, 3), w(0.5, 2), gap(0.3, 1.5);
  const int m = 3;
  std::vector<double> breaks = {0.0};
  for (int i = 0; i < spans; i++) breaks.push_back(breaks.back() + gap(rng));
  std::vector<double> knots(m, 0.0);
  for (int i = 1; i < spans; i++)
    for (int k = 0; k < mult; k++) knots.push_back(breaks[i]);
  for (int k = 0; k < m; k++) knots.push_back(breaks.back());
  const int count = (int)knots.size() - m + 1;
  std::vector<double> pts;
  TColgp_Array1OfPnt poles(1, count);
  TColStd_Array1OfReal weights(1, count);
  for (int i = 0; i < count; i++) {
    double p[3] = {coord(rng), coord(rng), coord(rng)};
    const double wi = rat ? w(rng) : 1.0;
    pts.insert(pts.end(), p, p + 3);
    if (rat) pts.push_back(wi);
    poles.SetValue(i + 1, gp_Pnt(p[0], p[1], p[2]));
    weights.SetValue(i + 1, wi);
  }
  TColStd_Array1OfReal kv(1, spans + 1);
  TColStd_Array1OfInteger mv(1, spans + 1);
  for (int i = 0; i <= spans; i++) {
    kv.SetValue(i + 1, breaks[i]);
    mv.SetValue(i + 1, i == 0 || i == spans ? m + 1 : mult);
  }
  Case c;
  c.bs.reset(MakeSpline(3, m, knots, pts, rat));
  c.occt = rat ? new Geom_BSplineCurve(poles, weights, kv, mv, m)
               : new Geom_BSplineCurve(poles, kv, mv, m);
  return c;
}
#endif

TEST(PeerOcct, LengthMatchesAbscissaPoint) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT (Debian libocct-*-dev) is not installed; comparison skipped";
#else
  std::mt19937_64 rng(31);
  for (int rat : {0, 1})
    for (int mult : {1, 2, 3})
      for (int k = 0; k < 4; k++) {
        Case c = RandomCubic(rng, 2 + k, mult, rat);
        ASSERT_TRUE(c.bs);
        int fails = -1;
        const double ours = ag_leng_bs_tol(c.bs.get(), 1e-9, &fails);
        GeomAdaptor_Curve adaptor(c.occt);
        const double theirs = GCPnts_AbscissaPoint::Length(adaptor, 1e-12);
        EXPECT_EQ(fails, 0);
        // Romberg's stopping rule compares the last two extrapolations
        // only; on a span whose speed dips sharply between the first grid
        // points it can stop early (one case here lands 2e-8 relative
        // off), so the agreement asked for is 1e-6.
        EXPECT_NEAR(ours, theirs, 1e-6 * theirs) << "rat " << rat << " mult " << mult;
      }
#endif
}

TEST(PeerOcct, ProjectionIsNeverFartherThanProjectPointOnCurve) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT (Debian libocct-*-dev) is not installed; comparison skipped";
#else
  std::mt19937_64 rng(32);
  std::uniform_real_distribution<double> coord(-4, 4);
  for (int rat : {0, 1})
    for (int mult : {1, 3}) {
      Case c = RandomCubic(rng, 6, mult, rat);
      for (int q = 0; q < 40; q++) {
        const double P[3] = {coord(rng), coord(rng), coord(rng)};
        double t = 0;
        ASSERT_EQ(ag_pt_crv_param(c.bs.get(), P, 0, &t), 0);
        double X[3];
        ag_eval1_0(t, c.bs.get(), X);
        const double ours = ag_v_dist(X, P, 3);
        GeomAPI_ProjectPointOnCurve proj(gp_Pnt(P[0], P[1], P[2]), c.occt);
        // The peer does not offer the curve's ends: compare with them too.
        double best = 1e300;
        if (proj.NbPoints() > 0) best = proj.LowerDistance();
        best = fmin(best, c.occt->StartPoint().Distance(gp_Pnt(P[0], P[1], P[2])));
        best = fmin(best, c.occt->EndPoint().Distance(gp_Pnt(P[0], P[1], P[2])));
        EXPECT_LE(ours, best * (1 + 1e-9) + 1e-12) << "rat " << rat << " mult " << mult;
      }
    }
#endif
}

}  // namespace
