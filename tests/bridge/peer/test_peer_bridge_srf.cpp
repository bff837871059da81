// In-house surfaces made kernel surfaces, evaluated against OCCT's
// Geom_BSplineSurface built from the same in-house record: the exact
// rational sphere and torus of the in-house primitives, and a polynomial
// sheet with a double interior knot, at dense parameters.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "bridge_test_util.h"

#if ZT_HAVE_OCCT
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#endif

namespace {

#if ZT_HAVE_OCCT
/* One direction's distinct knots and multiplicities for OCCT, which wants
 * the end knots the in-house vector leaves out: each end run one longer. */
void OcctKnots(const AF_NURB_SRF &s, int d, std::vector<double> &k, std::vector<int> &mult) {
  // An in-house vector holds order + cv_count - 2 knots, two fewer than the textbook count. The
  // sheet's u direction has 4 + 7 - 2 = 9.
  const int count = s.order[d] + s.cv_count[d] - 2;
  for (int i = 0; i < count; i++) {
    const double t = s.knot[d][i];
    // Exact equality is enough to group a run, since repeated knots are stored as the same double.
    // This relies on equal knots standing next to each other.
    if (!k.empty() && t == k.back()) {
      mult.back()++;
    } else {
      k.push_back(t);
      mult.push_back(1);
    }
  }
  // The sheet's u runs of 3, 1, 2, 3 become 4, 1, 2, 4. Their sum of 11 equals 7 poles + degree 3
  // + 1, the balance OCCT requires of a non-periodic direction. The vector must hold at least one
  // knot, or front() has nothing to refer to.
  mult.front()++;
  mult.back()++;
}

// Takes a record of dimension 3, as the weight is read from P[3]. The result is a
// reference-counted handle, so callers don't delete it.
Handle(Geom_BSplineSurface) Occt(const AF_NURB_SRF &s) {
  const int cu = s.cv_count[0], cv = s.cv_count[1], w = s.dim + s.is_rat;
  TColgp_Array2OfPnt poles(1, cu, 1, cv);
  TColStd_Array2OfReal weights(1, cu, 1, cv);
  for (int i = 0; i < cu; i++)
    for (int j = 0; j < cv; j++) {
      // The v index runs fastest and each point takes w doubles: in the 7 by 4 sheet, point (2, 1)
      // starts at (2 * 4 + 1) * 3 = 27.
      const double *P = s.cv + ((size_t)i * cv + j) * w;
      const double wt = s.is_rat ? P[3] : 1.0;
      // Rational points are stored already multiplied by their weight, while OCCT wants the plain
      // position and the weight apart. OCCT's arrays here count from 1.
      poles.SetValue(i + 1, j + 1, gp_Pnt(P[0] / wt, P[1] / wt, P[2] / wt));
      weights.SetValue(i + 1, j + 1, wt);
    }
  std::vector<double> k[2];
  std::vector<int> m[2];
  TColStd_Array1OfReal *kk[2];
  TColStd_Array1OfInteger *mm[2];
  for (int d = 0; d < 2; d++) {
    OcctKnots(s, d, k[d], m[d]);
    // Allocated here because the array's size is known only once OcctKnots has grouped the knots.
    kk[d] = new TColStd_Array1OfReal(1, (int)k[d].size());
    mm[d] = new TColStd_Array1OfInteger(1, (int)k[d].size());
    for (size_t r = 0; r < k[d].size(); r++) {
      kk[d]->SetValue((int)r + 1, k[d][r]);
      mm[d]->SetValue((int)r + 1, m[d][r]);
    }
  }
  Handle(Geom_BSplineSurface) out =
      s.is_rat ? new Geom_BSplineSurface(poles, weights, *kk[0], *kk[1], *mm[0], *mm[1],
                                         s.order[0] - 1, s.order[1] - 1)
               : new Geom_BSplineSurface(poles, *kk[0], *kk[1], *mm[0], *mm[1], s.order[0] - 1,
                                         s.order[1] - 1);
  // The constructor copies poles, knots and multiplicities into the surface, so the arrays can go
  // now.
  for (int d = 0; d < 2; d++) {
    delete kk[d];
    delete mm[d];
  }
  return out;
}
#endif

TEST(PeerBridgeSurface, KernelSurfacesMatchOcct) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT (Debian libocct-*-dev) is not installed; comparison skipped";
#else
  for (int shape = 0; shape < 3; shape++) {
    SCOPED_TRACE(shape == 0 ? "sphere" : shape == 1 ? "torus" : "sheet");
    HeapSrf f;
    if (shape == 0) {
      AF_SPHERE sp;
      memset(&sp, 0, sizeof sp);
      AF_IdentityXform(sp.placement);
      sp.radius = 1.75;
      ASSERT_EQ(AF_NurbSphere(&sp, &f.s), 0);
    } else if (shape == 1) {
      AF_TORUS t;
      ASSERT_EQ(AF_InitTorus(0.5, 2.0, &t), 0);
      ASSERT_EQ(AF_NurbTorus(&t, &f.s), 0);
    } else {
      // A cubic by quadratic sheet with a double u knot at 1.5.
      const double ku[] = {0, 0, 0, 0.5, 1.5, 1.5, 3, 3, 3}, kv[] = {-1, -1, 0, 2, 2};
      // is_rat stays 0 from HeapSrf's zeroed record, so each point is three doubles wide.
      f.s.dim = 3;
      f.s.order[0] = 4;
      f.s.order[1] = 3;
      f.s.cv_count[0] = 7;
      f.s.cv_count[1] = 4;
      f.s.knot[0] = static_cast<double *>(malloc(sizeof ku));
      f.s.knot[1] = static_cast<double *>(malloc(sizeof kv));
      f.s.cv = static_cast<double *>(malloc(7 * 4 * 3 * sizeof(double)));
      // If one allocation failed, the return still frees the others through HeapSrf, whose
      // pointers started null.
      ASSERT_TRUE(f.s.knot[0] && f.s.knot[1] && f.s.cv);
      memcpy(f.s.knot[0], ku, sizeof ku);
      memcpy(f.s.knot[1], kv, sizeof kv);
      for (int i = 0; i < 7; i++)
        for (int j = 0; j < 4; j++) {
          double *P = f.s.cv + (i * 4 + j) * 3;
          P[0] = i + 0.1 * j * j;
          P[1] = j - 0.2 * i;
          P[2] = cos(1.3 * i) * sin(0.7 * j + 0.4);
        }
    }
    AG_SURFACE *srf = nullptr;
    ASSERT_EQ(AF_ConvertNurbSrfToAG_SURFACE(&f.s, &srf), 0);
    Handle(Geom_BSplineSurface) occt = Occt(f.s);
    double u0, u1, v0, v1;
    occt->Bounds(u0, u1, v0, v1);
    double worst = 0;
    const int k = 60;
    for (int i = 0; i <= k; i++)
      for (int j = 0; j <= k; j++) {
        // Both ends are included, 61 values each way. On the sheet, i = 30 gives u = 3 * 30 / 60 =
        // 1.5, right on the double knot.
        const double u = u0 + (u1 - u0) * i / k, v = v0 + (v1 - v0) * j / k;
        double P[3];
        ASSERT_GE(ag_eval_srf_pt(u, v, srf, P), 0);
        const gp_Pnt Q = occt->Value(u, v);
        worst = fmax(worst, sqrt((P[0] - Q.X()) * (P[0] - Q.X()) + (P[1] - Q.Y()) * (P[1] - Q.Y()) +
                                 (P[2] - Q.Z()) * (P[2] - Q.Z())));
      }
    // Both sides evaluate the same control points and knots, so only rounding may separate them.
    EXPECT_LT(worst, 1e-13);
    ag_db_srf(&srf);
  }
#endif
}

}  // namespace
