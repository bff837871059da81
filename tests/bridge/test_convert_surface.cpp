// Kernel surfaces to in-house surfaces: knots along node0's row and
// column, the one-span knot forms, the control net u outer with plain
// rational points made homogeneous, and the shape checked by evaluating
// both libraries over the domain.
#include <math.h>
#include <stdlib.h>

#include <random>
#include <vector>

#include "af_test_util.h"
#include "bridge_test_util.h"
#include "srf_fixtures.h"

namespace {

/* An in-house surface whose arrays the bridge allocated. */
struct HeapSrf {
  AF_NURB_SRF s{};
  HeapSrf() = default;
  HeapSrf(const HeapSrf &) = delete;
  HeapSrf &operator=(const HeapSrf &) = delete;
  ~HeapSrf() {
    free(s.knot[0]);
    free(s.knot[1]);
    free(s.cv);
  }
};

/* The largest distance between the kernel and the in-house surface over
 * a (k + 1) x (k + 1) grid of the domain [u0, u1] x [v0, v1]. */
double SurfaceDeviation(AG_SURFACE *srf, const AF_NURB_SRF &n, double u0, double u1, double v0,
                        double v1, int k = 24) {
  double worst = 0;
  int hint[2] = {0, 0};
  for (int i = 0; i <= k; i++)
    for (int j = 0; j <= k; j++) {
      const double u = u0 + (u1 - u0) * i / k, v = v0 + (v1 - v0) * j / k;
      Vec P(srf->dim), Q(n.dim + n.is_rat);
      EXPECT_GE(ag_eval_srf_pt(u, v, srf, P.data()), 0);
      double *q = Q.data();
      EXPECT_EQ(AF_EvNurbSrfDerSided(&n, hint, u, v, 0, 1, &q), 0);
      Q.resize(n.dim);
      worst = fmax(worst, Distance(P, Q));
    }
  return worst;
}

TEST(SurfaceToNurb, RationalBiquadraticKeepsItsShape) {
  // Plain rational points (rat 1) with weights varying over the net and
  // uneven knots in both directions.
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> coord(-2, 2), weight(0.5, 2);
  SrfSpec spec = GridSpec(3, 2, 3, {0, 0.3, 1}, {-1, 0, 0.5, 2}, [&](int, int) {
    return Vec{coord(rng), coord(rng), coord(rng), weight(rng)};
  }, 1);
  SrfPtr srf = ReadSurface(spec);
  ASSERT_TRUE(srf);
  HeapSrf n;
  ASSERT_EQ(AF_ConvertAG_SURFACEToNurbSrf(srf.get(), &n.s), 0);
  EXPECT_EQ(n.s.dim, 3);
  EXPECT_EQ(n.s.is_rat, 1);
  EXPECT_EQ(n.s.order[0], 3);
  EXPECT_EQ(n.s.order[1], 4);
  EXPECT_EQ(n.s.cv_count[0], 4);
  EXPECT_EQ(n.s.cv_count[1], 6);
  EXPECT_EQ(Vec(n.s.knot[0], n.s.knot[0] + 5), (Vec{0, 0, 0.3, 1, 1}));
  EXPECT_EQ(Vec(n.s.knot[1], n.s.knot[1] + 8), (Vec{-1, -1, -1, 0, 0.5, 2, 2, 2}));
  // Point (i, j) of the net: the stream lists it row by row (j outer).
  const double *P = &spec.pts[(size_t)(1 * 4 + 2) * 4];  // i = 2, j = 1
  const double *Q = n.s.cv + (size_t)(2 * 6 + 1) * 4;
  for (int c = 0; c < 3; c++) EXPECT_DOUBLE_EQ(Q[c], P[c] * P[3]);
  EXPECT_EQ(Q[3], P[3]);
  EXPECT_LT(SurfaceDeviation(srf.get(), n.s, 0, 1, -1, 2), 1e-12);
}

TEST(SurfaceToNurb, OneSpanBezierTypeGivesUnitKnots) {
  SrfSpec spec = CubicPatchSpec();
  spec.uk = {{3, 2.0}, {3, 5.0}};
  spec.stype = AG_BEZIER01;
  SrfPtr srf = ReadSurface(spec);
  ASSERT_TRUE(srf);
  double *K = nullptr;
  ASSERT_EQ(AF_CopyAG_SURFACEKnots(srf.get(), 0, &K), 6);
  EXPECT_EQ(Vec(K, K + 6), (Vec{0, 0, 0, 1, 1, 1}));
  free(K);
  srf->stype = 0;
  ASSERT_EQ(AF_CopyAG_SURFACEKnots(srf.get(), 0, &K), 6);
  EXPECT_EQ(Vec(K, K + 6), (Vec{2, 2, 2, 5, 5, 5}));
  free(K);
  EXPECT_EQ(AF_CopyAG_SURFACEKnots(srf.get(), 2, &K), 0);
  EXPECT_EQ(K, nullptr);
}

TEST(SurfaceToNurb, FailuresFreeWhatWasCopied) {
  SrfPtr srf = ReadSurface(CubicPatchSpec());
  ASSERT_TRUE(srf);
  HeapSrf n;
  // A missing control point: -3 and an empty record.
  AG_SNODE *corner = srf->noden;
  double *Pw = corner->Pw;
  corner->Pw = nullptr;
  EXPECT_EQ(AF_ConvertAG_SURFACEToNurbSrf(srf.get(), &n.s), -3);
  EXPECT_EQ(n.s.cv, nullptr);
  EXPECT_EQ(n.s.knot[0], nullptr);
  EXPECT_EQ(n.s.knot[1], nullptr);
  corner->Pw = Pw;
  // A v knot that decreases: -2.
  double *v = srf->node0->vnext->v, wrong = -5;
  for (AG_SNODE *x = srf->node0->vnext; x; x = x->uprev) x->v = &wrong;
  for (AG_SNODE *x = srf->node0->vnext; x; x = x->unext) x->v = &wrong;
  EXPECT_EQ(AF_ConvertAG_SURFACEToNurbSrf(srf.get(), &n.s), -2);
  EXPECT_EQ(n.s.knot[0], nullptr);
  for (AG_SNODE *x = srf->node0->vnext; x; x = x->uprev) x->v = v;
  for (AG_SNODE *x = srf->node0->vnext; x; x = x->unext) x->v = v;
  MessageCapture capture;
  EXPECT_EQ(AF_ConvertAG_SURFACEToNurbSrf(nullptr, &n.s), AF_ILLEGAL_INPUT);
  EXPECT_EQ(capture.Last(), "ILLEGAL INPUT: (!(!srf)) failed");
  srf->nv = 0;
  EXPECT_EQ(AF_ConvertAG_SURFACEToNurbSrf(srf.get(), &n.s), AF_ILLEGAL_INPUT);
  EXPECT_EQ(capture.Last(),
            "ILLEGAL INPUT: (!(srf->mu < 1 || srf->nu < 1 || srf->mv < 1 || srf->nv < 1 || "
            "srf->dim < 1)) failed");
  srf->nv = 1;
  EXPECT_EQ(AF_ConvertAG_SURFACEToNurbSrf(srf.get(), nullptr), AF_ILLEGAL_INPUT);
  EXPECT_EQ(capture.Last(), "ILLEGAL INPUT: (!(!pNurbSrf)) failed");
  // Sound again: the exact patch z = u^2 v.
  ASSERT_EQ(AF_ConvertAG_SURFACEToNurbSrf(srf.get(), &n.s), 0);
  int hint[2] = {0, 0};
  double Q[3], *q = Q;
  ASSERT_EQ(AF_EvNurbSrfDerSided(&n.s, hint, 0.5, 0.8, 0, 1, &q), 0);
  EXPECT_NEAR(Q[2], 0.25 * 0.8, 1e-15);
}

}  // namespace
