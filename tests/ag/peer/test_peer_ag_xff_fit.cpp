// Intersection segments fitted by the kernel against OCCT's GeomAPI_IntSS
// on the same surfaces (each read by OCCT from the same control net): the
// Hausdorff distance between the fitted 3D curve and the part of OCCT's
// section it covers, both ways, within the fitting tolerance.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "occt_srf.h"
#include "xff_fit_fixtures.h"

#if ZT_HAVE_OCCT
#include <GeomAPI_IntSS.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom_Curve.hxx>
#include <gp_Pnt.hxx>
#endif

namespace {

#if ZT_HAVE_OCCT
/* Whether the nearest point of the kernel curve to Q lies strictly inside
 * it (not at an end); its distance. */
double Foot(AG_CURVE *crv, const double *Q, bool *inside) {
  double d[2], t = 0.0;
  ag_crv_domain(crv, d);
  const double dist = NearestOnCurve(crv, Q, &t);
  *inside = t > d[0] + 1e-9 && t < d[1] - 1e-9;
  return dist;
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
