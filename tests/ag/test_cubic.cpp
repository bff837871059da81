// Cubic splines from points: node setters and knot layouts, point lists
// from arrays, end-tangent estimates, and the interpolation set-up checked
// by the invariant that matters: the solved spline passes through the
// points at the knots (open, natural and periodic), evaluated through the
// kernel's own evaluator.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "spline_fixtures.h"

namespace {

typedef std::vector<double> Vec;

Vec Eval(AG_SPLINE *bs, double t) {
  Vec P(bs->dim);
  EXPECT_GE(ag_eval1_0(t, bs, P.data()), 0);
  return P;
}

TEST(SetNode, OneSpanCubicKnotRuns) {
  for (int with_knots : {0, 1}) {  // fresh nodes, and nodes holding knots
    SplinePtr bs(ag_bld_bs_kn(2, nullptr, nullptr, 0, 3, 1, 0, 0, with_knots));
    ASSERT_TRUE(bs);
    const double P[4][2] = {{0, 0}, {1, 2}, {3, 2}, {4, 0}};
    const double t1 = 2.5;
    ASSERT_EQ(ag_set_node0(bs.get(), 0.5, P[0], 1), 0);
    ASSERT_EQ(ag_set_node_next(bs.get(), &t1, P[1], 1), 0);
    ASSERT_EQ(ag_set_node_next(bs.get(), nullptr, P[2], 1), 0);
    ASSERT_EQ(ag_set_node_next(bs.get(), nullptr, P[3], 1), 0);
    EXPECT_EQ(NodeKnots(bs.get()), (Vec{0.5, 0.5, 0.5, 2.5, 2.5, 2.5}));
    EXPECT_EQ(Runs(bs.get()), (std::vector<int>{3, 3}));
    EXPECT_EQ(bs->node, bs->noden->next->next);
    EXPECT_EQ(ControlPoint(bs.get(), 2)[0], 3);
    // No node after the last one.
    EXPECT_EQ(ag_set_node_next(bs.get(), nullptr, P[3], 1), -1);
    EXPECT_EQ(ag_bs_check(bs.get()), 0);
  }
}

TEST(SetNode, RationalWeightsAndBadInput) {
  SplinePtr bs(ag_bld_bs(1, nullptr, nullptr, 0, 2, 1, 1, 0));
  ASSERT_TRUE(bs);
  const double P = 7;
  ASSERT_EQ(ag_set_node0(bs.get(), 0, &P, 0.25), 0);
  EXPECT_EQ(bs->node0->Pw[1], 0.25);
  EXPECT_EQ(ag_set_node0(nullptr, 0, &P, 1), -1);
  EXPECT_EQ(ag_set_node0(bs.get(), 0, nullptr, 1), -1);
}

TEST(SetNode, PeriodicKnotsAndKnotArray) {
  // Degree 3 with knots 0, 1, 3, 6 inside: the outer nodes continue the
  // spacing of the other end.
  SplinePtr bs(MakeSpline(1, 3, {0, 0, 0, 1, 3, 6, 6, 6}, {0, 1, 2, 3, 4, 5}));
  ASSERT_TRUE(bs);
  ASSERT_EQ(ag_bs_per_knots(bs.get()), 0);
  EXPECT_EQ(NodeKnots(bs.get()), (Vec{-5, -3, 0, 1, 3, 6, 7, 9}));
  EXPECT_EQ(Runs(bs.get()), (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1}));
  double array[8];
  ag_bs_knots_to_array(bs.get(), array + 2);
  EXPECT_EQ(array[2], 0);  // index 0 is the domain start
  EXPECT_EQ(array[0], -5);
  EXPECT_EQ(array[7], 9);
}

TEST(ConCpList, CopiesPointsAndRefusesEmpty) {
  const double xy[6] = {0, 0, 1, 2, 3, -1};
  AG_CP_LIST *cpl = (AG_CP_LIST *)1;
  EXPECT_EQ(ag_con_cp_list(2, 0, xy, &cpl), -1);
  EXPECT_EQ(cpl, nullptr);
  EXPECT_EQ(ag_con_cp_list(2, 3, xy, nullptr), -1);
  ASSERT_EQ(ag_con_cp_list(2, 3, xy, &cpl), 0);
  ASSERT_EQ(cpl->n, 3);
  EXPECT_EQ(cpl->cpn->P[1], -1);
  EXPECT_EQ(cpl->cp1->next->P[0], 1);
  ag_db_cpl(&cpl);
}

TEST(CubTangents, ThreeAndFourPointEstimates) {
  int status = -1;
  double T[2];
  {  // evenly spaced on a line: every estimate runs along it
    const double P0[2] = {0, 0}, P1[2] = {1, 1}, P2[2] = {2, 2}, P3[2] = {3, 3};
    ag_bs_cub_ctrl(1, P0, P1, P2, T, 2, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(T[0], sqrt(0.5), 1e-15);
    EXPECT_NEAR(T[1], sqrt(0.5), 1e-15);
    ag_bs_cub_tan4(0, P0, P1, P2, P3, T, 2, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(T[0], sqrt(0.5), 1e-15);
    ag_bs_cub_tan4(1, P0, P1, P2, P3, T, 2, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(T[1], sqrt(0.5), 1e-15);
  }
  {  // the middle point of three on a circle: the circle's tangent
    const double P0[2] = {1, 0}, P1[2] = {sqrt(0.5), sqrt(0.5)}, P2[2] = {0, 1};
    ag_bs_cub_ctrl(1, P0, P1, P2, T, 2, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(T[0] / T[1], -1, 1e-14);
  }
  {  // a chord below the tolerance: the longer chord
    const double P0[2] = {0, 0}, P1[2] = {1e-7, 0}, P2[2] = {0, 2};
    ag_bs_cub_ctrl(1, P0, P1, P2, T, 2, &status);
    EXPECT_EQ(status, 1);
    EXPECT_NEAR(T[1], 2, 1e-12);
  }
  {  // coincident points, and a repeated point
    const double P[2] = {1, 1}, Q[2] = {2, 1}, R[2] = {3, 2};
    ag_bs_cub_tan4(0, P, P, P, P, T, 2, &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(T[0], 0);
    ag_bs_cub_tan4(0, P, P, Q, R, T, 2, &status);
    EXPECT_EQ(status, 2);
  }
}

TEST(SetBsCoef, UniformRowAndRepeatedKnots) {
  SplinePtr bs(MakeSpline(1, 3, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 0, 0, 0, 0, 0}));
  ASSERT_TRUE(bs);
  double a, b, c;
  int status = -1;
  ag_set_bs_coef_ends(1, bs->node0->next->next, &a, &b, &c, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(a, 1.0 / 6, 1e-15);
  EXPECT_NEAR(b, 2.0 / 3, 1e-15);
  EXPECT_NEAR(c, 1.0 / 6, 1e-15);
  // Four equal knots make both denominators zero: replaced and named.
  SplinePtr flat(MakeSpline(1, 3, {0, 0, 0, 0, 0, 5, 6, 7}, {0, 0, 0, 0, 0, 0}));
  ag_set_bs_coef_ends(1, flat->node0->next->next, &a, &b, &c, &status);
  EXPECT_EQ(status, 2);
  EXPECT_TRUE(isfinite(a) && isfinite(b) && isfinite(c));
}

/* A clamped cubic through the points at the knots 0..n (n spans), with
 * end derivatives (cond 1) or natural ends (cond 3). */
AG_SPLINE *Interpolate(const std::vector<Vec> &Q, const Vec &D0, const Vec &D1, int cond,
                       int *status) {
  const int n = (int)Q.size() - 1, dim = (int)Q[0].size();
  AG_SPLINE *bs = ag_bld_bs_kn(dim, nullptr, nullptr, 0, 3, n, 0, 0, 1);
  ag_set_bs_cf(bs, Q[0].data(), D0.data(), Q[n].data(), D1.data(), cond == 3 ? 0 : 3);
  AG_CP_LIST *rhs = ag_bld_cpl(nullptr, nullptr, n - 1, dim);
  AG_CPOINT *cp = rhs->cp1;
  for (int i = 1; i < n; i++, cp = cp->next) ag_v_copy(Q[i].data(), cp->P, dim);
  bs->node = bs->node0->next->next;
  ag_set_bs_coef(bs, n - 1, rhs->cp1, cond, cond, status);
  ag_db_cpl(&rhs);
  return bs;
}

TEST(SetBsCoef, InterpolantPassesThroughThePoints) {
  const std::vector<Vec> Q = {{0, 0}, {1, 2}, {2, -1}, {4, 0}, {5, 3}, {7, 1}};
  for (int cond : {1, 3}) {
    int status = -1;
    SplinePtr bs(Interpolate(Q, {1, 0}, {0, -1}, cond, &status));
    EXPECT_EQ(status, 0);
    for (size_t i = 0; i < Q.size(); i++) {
      const Vec P = Eval(bs.get(), (double)i);
      EXPECT_NEAR(P[0], Q[i][0], 1e-13) << cond << " " << i;
      EXPECT_NEAR(P[1], Q[i][1], 1e-13) << cond << " " << i;
    }
    Vec P(2), D1(2), D2(2);
    if (cond == 1) {  // the end derivatives as given
      ag_eval1_1(0, bs.get(), P.data(), D1.data());
      EXPECT_NEAR(D1[0], 1, 1e-13);
      EXPECT_NEAR(D1[1], 0, 1e-13);
    } else {  // natural ends
      for (double t : {0.0, 5.0}) {
        ag_eval1_2(t, bs.get(), P.data(), D1.data(), D2.data());
        EXPECT_NEAR(D2[0], 0, 1e-12) << t;
        EXPECT_NEAR(D2[1], 0, 1e-12) << t;
      }
    }
  }
}

TEST(SetBsCoef, OneFreePoint) {
  const std::vector<Vec> Q = {{0}, {2}, {1}};
  int status = -1;
  SplinePtr bs(Interpolate(Q, {1}, {1}, 1, &status));
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(Eval(bs.get(), 1)[0], 2, 1e-14);
}

TEST(SetCubTans, PeriodicInterpolantThroughCirclePoints) {
  const int N = 7;  // spans and distinct points
  SplinePtr bs(ag_bld_bs_kn(2, nullptr, nullptr, 0, 3, N, 0, 2, 1));
  ASSERT_TRUE(bs);
  ASSERT_EQ(NodeKnots(bs.get()).front(), -2);  // continued by steps of 1
  std::vector<Vec> Q(N);
  AG_CNODE *x = bs->node0->next;
  for (int i = 0; i < N; i++, x = x->next) {
    Q[i] = {cos(2 * M_PI * i / N), 2 * sin(2 * M_PI * i / N)};
    ag_v_copy(Q[i].data(), x->Pw, 2);
  }
  Vec a(N), b(N), c(N);
  int status = -1;
  ag_set_bs_coef_ends(N, bs->node0->next, a.data(), b.data(), c.data(), &status);
  EXPECT_EQ(status, 0);
  ag_set_cub_tans(N, a.data(), b.data(), c.data(), bs->node0->next, 2, &status);
  EXPECT_EQ(status, 0);
  // The wrap: node0 repeats noden, the two after noden those after node0.
  ag_v_copy(bs->noden->Pw, bs->node0->Pw, 2);
  ag_v_copy(bs->node0->next->Pw, bs->noden->next->Pw, 2);
  ag_v_copy(bs->node0->next->next->Pw, bs->noden->next->next->Pw, 2);
  for (int i = 0; i <= N; i++) {
    const Vec P = Eval(bs.get(), (double)i);
    EXPECT_NEAR(P[0], Q[i % N][0], 1e-13) << i;
    EXPECT_NEAR(P[1], Q[i % N][1], 1e-13) << i;
  }
  // C2 across the seam.
  Vec P0(2), A1(2), A2(2), P1(2), B1(2), B2(2);
  ag_eval1_2(0, bs.get(), P0.data(), A1.data(), A2.data());
  ag_eval1_2(N, bs.get(), P1.data(), B1.data(), B2.data());
  for (int k = 0; k < 2; k++) {
    EXPECT_NEAR(A1[k], B1[k], 1e-12);
    EXPECT_NEAR(A2[k], B2[k], 1e-12);
  }
}

}  // namespace
