// Intersection segments fitted by the kernel against OCCT's GeomAPI_IntSS
// on the same surfaces (each read by OCCT from the same control net): the
// Hausdorff distance between the fitted 3D curve and the part of OCCT's
// section it covers, both ways, within the fitting tolerance.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "xff_fit_fixtures.h"

#if ZT_HAVE_OCCT
#include <GeomAPI_IntSS.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Curve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Pnt.hxx>
#endif

namespace {

#if ZT_HAVE_OCCT
/* The spec's surface for OCCT: poles (i, j) with the weights split off;
 * the stream leaves out one end knot on each side. */
Handle(Geom_BSplineSurface) OcctSurface(const SrfSpec &s) {
  const int cu = s.nu + s.mu, cv = s.nv + s.mv, w = s.ratu || s.ratv ? 4 : 3;
  TColgp_Array2OfPnt poles(1, cu, 1, cv);
  TColStd_Array2OfReal weights(1, cu, 1, cv);
  for (int j = 0; j < cv; j++)
    for (int i = 0; i < cu; i++) {
      const double *P = &s.pts[(size_t)(j * cu + i) * w];
      poles.SetValue(i + 1, j + 1, gp_Pnt(P[0], P[1], P[2]));
      weights.SetValue(i + 1, j + 1, w == 4 ? P[3] : 1.0);
    }
  auto knots = [](const std::vector<std::pair<int, double>> &runs, int m, TColStd_Array1OfReal &k,
                  TColStd_Array1OfInteger &mult) {
    for (size_t r = 0; r < runs.size(); r++) {
      k.SetValue((int)r + 1, runs[r].second);
      const bool end = r == 0 || r + 1 == runs.size();
      mult.SetValue((int)r + 1, end ? m + 1 : runs[r].first);
    }
  };
  TColStd_Array1OfReal uk(1, (int)s.uk.size()), vk(1, (int)s.vk.size());
  TColStd_Array1OfInteger um(1, (int)s.uk.size()), vm(1, (int)s.vk.size());
  knots(s.uk, s.mu, uk, um);
  knots(s.vk, s.mv, vk, vm);
  if (w == 4) return new Geom_BSplineSurface(poles, weights, uk, vk, um, vm, s.mu, s.mv);
  return new Geom_BSplineSurface(poles, uk, vk, um, vm, s.mu, s.mv);
}

/* The nearest point of the kernel curve to Q: its distance and whether
 * it lies strictly inside the curve (not at an end). */
double Foot(AG_CURVE *crv, const double *Q, bool *inside) {
  double d[2];
  ag_crv_domain(crv, d);
  double best = 1e300, tb = d[0], X[3], D1[3], D2[3];
  for (int i = 0; i <= 64; i++) {
    const double t = d[0] + (d[1] - d[0]) * i / 64;
    ag_eval1_0(t, crv, X);
    if (ag_v_dist(X, Q, 3) < best) best = ag_v_dist(X, Q, 3), tb = t;
  }
  for (int k = 0; k < 12; k++) {
    ag_eval1_2(tb, crv, X, D1, D2);
    double R[3];
    ag_v_sub(X, Q, R, 3);
    const double h = ag_v_dot(D1, D1, 3) + ag_v_dot(R, D2, 3);
    if (h <= 0) break;
    tb = fmin(fmax(tb - ag_v_dot(R, D1, 3) / h, d[0]), d[1]);
  }
  ag_eval1_0(tb, crv, X);
  *inside = tb > d[0] + 1e-9 && tb < d[1] - 1e-9;
  return ag_v_dist(X, Q, 3);
}
#endif

TEST(PeerXffFit, SegmentsAgreeWithGeomApiIntSS) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT is not installed (libocct-modeling-algorithms-dev)";
#else
  const double tol = 1e-4;
  for (const BranchPair &bp : BranchPairs()) {
    SCOPED_TRACE(bp.name);
    SegFit fit;
    FitSegment(bp, bp.s0, bp.s1, tol, &fit);
    ASSERT_EQ(fit.result, 0);
    GeomAPI_IntSS x(OcctSurface(bp.specA), OcctSurface(bp.specB), 1e-7);
    ASSERT_TRUE(x.IsDone());
    ASSERT_GT(x.NbLines(), 0);
    /* Ours to theirs. */
    double d[2], worst = 0.0;
    ag_crv_domain(fit.crv, d);
    for (int i = 0; i <= 100; i++) {
      double P[3];
      ag_eval1_0(d[0] + (d[1] - d[0]) * i / 100, fit.crv, P);
      double nearest = 1e300;
      for (int l = 1; l <= x.NbLines(); l++) {
        GeomAPI_ProjectPointOnCurve pr(gp_Pnt(P[0], P[1], P[2]), x.Line(l));
        if (pr.NbPoints() > 0) nearest = fmin(nearest, pr.LowerDistance());
      }
      worst = fmax(worst, nearest);
    }
    /* Theirs to ours: the samples of OCCT's section whose foot on our
     * segment lies inside it and near (the part the segment covers). */
    int counted = 0;
    for (int l = 1; l <= x.NbLines(); l++) {
      Handle(Geom_Curve) c = x.Line(l);
      const double a = c->FirstParameter(), b = c->LastParameter();
      for (int i = 0; i <= 400; i++) {
        const gp_Pnt q = c->Value(a + (b - a) * i / 400);
        const double Q[3] = {q.X(), q.Y(), q.Z()};
        bool inside = false;
        const double dist = Foot(fit.crv, Q, &inside);
        if (!inside || dist > 1e-2) continue;
        counted++;
        worst = fmax(worst, dist);
      }
    }
    EXPECT_GT(counted, 20);
    EXPECT_LE(worst, tol);
  }
#endif
}

}  // namespace
