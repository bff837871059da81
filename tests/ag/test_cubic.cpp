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

namespace {

/* A point list of the given 2D points. */
AG_CP_LIST *List(const std::vector<Vec> &Q) {
  const int dim = (int)Q[0].size();
  std::vector<double> flat;
  for (const Vec &q : Q) flat.insert(flat.end(), q.begin(), q.end());
  AG_CP_LIST *cpl = nullptr;
  EXPECT_EQ(ag_con_cp_list(dim, (int)Q.size(), flat.data(), &cpl), 0);
  return cpl;
}
struct CplDeleter {
  void operator()(AG_CP_LIST *c) const { ag_db_cpl(&c); }
};
typedef std::unique_ptr<AG_CP_LIST, CplDeleter> CplPtr;

/* Dense samples of a spline over its domain. */
std::vector<Vec> Samples(AG_SPLINE *S, int k) {
  double dom[2];
  ag_bs_domain(S, dom);
  std::vector<Vec> out;
  for (int i = 0; i <= k; i++) out.push_back(Eval(S, dom[0] + (dom[1] - dom[0]) * i / k));
  return out;
}

/* The distance from p to the polyline through b. */
double PolylineDistance(const Vec &p, const std::vector<Vec> &b) {
  const int dim = (int)p.size();
  double best = 1e300;
  for (size_t j = 0; j + 1 < b.size(); j++) {
    Vec d(dim), e(dim);
    ag_v_sub(b[j + 1].data(), b[j].data(), d.data(), dim);
    ag_v_sub(p.data(), b[j].data(), e.data(), dim);
    const double dd = ag_v_dot(d.data(), d.data(), dim);
    double s = dd > 0 ? ag_v_dot(e.data(), d.data(), dim) / dd : 0;
    s = s < 0 ? 0 : s > 1 ? 1 : s;
    ag_v_dec_s(s, d.data(), e.data(), dim);
    best = fmin(best, ag_v_len(e.data(), dim));
  }
  return best;
}

/* The largest distance from dense samples of A to the polyline of dense
 * samples of B. */
double Deviation(AG_SPLINE *A, AG_SPLINE *B) {
  const std::vector<Vec> a = Samples(A, 400), b = Samples(B, 4000);
  double worst = 0;
  for (const Vec &p : a) worst = fmax(worst, PolylineDistance(p, b));
  return worst;
}

TEST(CubInterp, TwoPoints) {
  int status = -1;
  CplPtr cpl(List({{0, 0}, {3, 6}}));
  SplinePtr bs(ag_cub_interp(cpl.get(), nullptr, 0, nullptr, 0, 0, &status));
  ASSERT_TRUE(bs);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(bs->m, 3);
  for (int k = 0; k < 4; k++) {  // evenly spaced along the chord
    EXPECT_NEAR(ControlPoint(bs.get(), k)[0], k, 1e-14);
    EXPECT_NEAR(ControlPoint(bs.get(), k)[1], 2 * k, 1e-14);
  }
  // One tangent given: a true cubic whose other end runs along the chord.
  double T0[2] = {0, 2};
  SplinePtr bent(ag_cub_interp(cpl.get(), T0, 2, nullptr, 0, 0, &status));
  ASSERT_TRUE(bent);
  EXPECT_NEAR(T0[1], 1, 1e-15);  // normalised in place
  EXPECT_NEAR(ControlPoint(bent.get(), 1)[0], 0, 1e-14);
  const double *b2 = ControlPoint(bent.get(), 2), *b3 = ControlPoint(bent.get(), 3);
  EXPECT_NEAR((b3[1] - b2[1]) / (b3[0] - b2[0]), 2, 1e-12);
}

TEST(CubInterp, RepeatedPointAndTooFew) {
  int status = -1;
  CplPtr dup(List({{0, 0}, {1, 1}, {1, 1 + 1e-7}, {2, 0}}));
  EXPECT_EQ(ag_cub_interp(dup.get(), nullptr, 0, nullptr, 0, 0, &status), nullptr);
  EXPECT_EQ(status, 2);
  CplPtr one(List({{0, 0}}));
  EXPECT_EQ(ag_cub_interp(one.get(), nullptr, 0, nullptr, 0, 0, &status), nullptr);
  EXPECT_EQ(ag_cub_interp(nullptr, nullptr, 0, nullptr, 0, 0, &status), nullptr);
}

TEST(CubInterp, MatchesScipyCubicSpline) {
  // scipy.interpolate.CubicSpline on chord-length parameters, natural and
  // clamped with the unit tangents (1, 1)/sqrt 2 and (1, 0).
  const std::vector<Vec> Q = {{0, 0}, {1, 2}, {2.5, 1.5}, {4, -1}, {5, 0.5}, {7, 1}};
  const double knots[6] = {0.0, 2.23606797749979, 3.81720680758398, 6.73268275500663,
                           8.535458392738624, 10.597011205547455};
  const double q[5] = {0.3, 1.7, 4.21720680758398, 5.1, 10.397011205547456};
  const double natural[5][2] = {{0.08171314695428594, 0.3572218340134827},
                                {0.6325363696530641, 1.7369971129356707},
                                {2.814226050607258, 1.0967993145243313},
                                {3.333197297910756, 0.05041362154617468},
                                {6.785490945424591, 1.0054681738335247}};
  const double clamped[5][2] = {{0.18372358082799276, 0.24330995568367822},
                                {0.7066065552849013, 1.6543544079510304},
                                {2.825274610241593, 1.0849102370269772},
                                {3.351418271643137, 0.03174957139130799},
                                {6.797841571716007, 1.0004209183726414}};
  CplPtr cpl(List(Q));
  for (int code : {3, 2}) {
    double T0[2] = {1, 1}, T1[2] = {1, 0};
    int status = -1;
    SplinePtr bs(ag_cub_interp(cpl.get(), code == 2 ? T0 : nullptr, code,
                               code == 2 ? T1 : nullptr, code, 0, &status));
    ASSERT_TRUE(bs);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(bs->n, 5);
    EXPECT_NEAR(*bs->noden->t, knots[5], 1e-12);
    for (int i = 0; i < 5; i++) {
      const Vec P = Eval(bs.get(), q[i]);
      const double *want = code == 3 ? natural[i] : clamped[i];
      EXPECT_NEAR(P[0], want[0], 1e-12) << code << " " << i;
      EXPECT_NEAR(P[1], want[1], 1e-12) << code << " " << i;
    }
  }
}

TEST(CrvCub, SampleCounts) {
  EXPECT_EQ(ag_crv_cub_samples(0.1), 5);
  EXPECT_EQ(ag_crv_cub_samples(0.1000001), 17);
  EXPECT_EQ(ag_crv_cub_samples(0.0001), 5000);
  EXPECT_EQ(ag_crv_cub_samples(0.00009), 1025);
}

TEST(CrvCub, ClosedSplineWithThreeDistinctSamples) {
  // Degree 1 on knots 0..16: the 17 samples at tol 0.5 are its control
  // points, which reduce to A, B, A.
  std::vector<double> pts;
  for (int i = 0; i <= 16; i++) {
    const bool b = i >= 6 && i <= 10;
    pts.push_back(b ? 1 : 0);
    pts.push_back(b ? 1 : 0);
  }
  SplinePtr bs(MakeClamped(2, 1, pts));
  ASSERT_TRUE(bs);
  bs->form = 1;
  int status = -1;
  EXPECT_EQ(ag_crv_cub(bs.get(), 0.5, &status), nullptr);
  EXPECT_EQ(status, 0);
  // Open, the same samples give a cubic; a constant spline gives null, 1.
  bs->form = 0;
  SplinePtr open(ag_crv_cub(bs.get(), 0.5, &status));
  EXPECT_TRUE(open);
  SplinePtr dot(MakeClamped(2, 1, {1, 1, 1, 1}));
  EXPECT_EQ(ag_crv_cub(dot.get(), 0.5, &status), nullptr);
  EXPECT_EQ(status, 1);
}

TEST(CrvCubPts, StartingSpansAndFallBack) {
  // Collinear, unevenly spaced points: the first approximant already fits.
  for (int n : {10, 11}) {
    std::vector<Vec> Q;
    for (int i = 0; i < n; i++) Q.push_back({i + 0.3 * (i % 3), 0.5 * (i + 0.3 * (i % 3))});
    CplPtr cpl(List(Q));
    int status = -1;
    SplinePtr A(ag_crv_cub_pts(cpl.get(), 1e-3, nullptr, 0, nullptr, 0, 0, &status));
    ASSERT_TRUE(A);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(A->n, n == 10 ? 2 : 4);
  }
  // A zigzag that nothing coarser follows within 1e-9: the interpolant.
  std::vector<Vec> Z;
  for (int i = 0; i < 12; i++) Z.push_back({(double)i, (i % 2) ? 1.0 : -1.0});
  CplPtr zig(List(Z));
  int status = -1;
  SplinePtr A(ag_crv_cub_pts(zig.get(), 1e-9, nullptr, 0, nullptr, 0, 0, &status));
  ASSERT_TRUE(A);
  EXPECT_EQ(A->n, 11);
}

TEST(CrvCubPts, StaysWithinTolOfTheInterpolant) {
  std::vector<Vec> Q;
  for (int i = 0; i < 60; i++) Q.push_back({i * 0.1, sin(i * 0.1)});
  CplPtr cpl(List(Q));
  for (double tol : {1e-2, 1e-4}) {
    int status = -1, st = -1;
    SplinePtr A(ag_crv_cub_pts(cpl.get(), tol, nullptr, 0, nullptr, 0, 0, &status));
    SplinePtr I(ag_cub_interp(cpl.get(), nullptr, 0, nullptr, 0, 0, &st));
    ASSERT_TRUE(A && I);
    EXPECT_LT(A->n, I->n);
    // The span test checks at the interpolant's knots, where the points
    // lie: each point is within tol of the approximant.  Between them the
    // approximant may stray a little further.
    const std::vector<Vec> a = Samples(A.get(), 5000);
    for (const Vec &q : Q) EXPECT_LE(PolylineDistance(q, a), tol) << tol;
    EXPECT_LE(Deviation(A.get(), I.get()), 1.5 * tol) << tol;
  }
}

TEST(CrvCubTan, ClosedApproximationOfACircle) {
  std::vector<Vec> Q;
  const int n = 40;
  for (int i = 0; i <= n; i++) Q.push_back({cos(2 * M_PI * i / n), sin(2 * M_PI * i / n)});
  CplPtr cpl(List(Q));
  int status = -1;
  SplinePtr A(ag_crv_cub_tan(cpl.get(), 1e-4, 0, &status));
  ASSERT_TRUE(A);
  EXPECT_EQ(A->form, 2);
  EXPECT_LT(A->n, n);
  double dom[2];
  ag_bs_domain(A.get(), dom);
  for (int i = 0; i <= 200; i++) {
    const Vec P = Eval(A.get(), dom[0] + (dom[1] - dom[0]) * i / 200);
    EXPECT_NEAR(hypot(P[0], P[1]), 1, 2e-4) << i;
  }
  CplPtr few(List({{0, 0}, {1, 0}, {0, 0}}));
  EXPECT_EQ(ag_crv_cub_tan(few.get(), 1e-4, 0, &status), nullptr);
}

TEST(CubBez, EqualLegsAndRationalArc) {
  const double P0[2] = {0, 0}, P1[2] = {3, 0}, T[2] = {1, 0};
  SplinePtr bs(ag_bez_cub_eq_legs(P0, T, P1, T, 2));
  ASSERT_TRUE(bs);
  EXPECT_NEAR(ControlPoint(bs.get(), 1)[0], 1, 1e-14);
  EXPECT_NEAR(ControlPoint(bs.get(), 2)[0], 2, 1e-14);
  const double back[2] = {-1, 0};  // no positive leg length
  EXPECT_EQ(ag_bez_cub_eq_legs(P0, back, P1, back, 2), nullptr);
  // The quarter circle as a raised rational quadratic.
  const double w = sqrt(0.5), s = 1 + 2 * w;
  const double A[2] = {1, 0}, B[2] = {(1 + 2 * w) / s, 2 * w / s}, C[2] = {2 * w / s, (1 + 2 * w) / s},
               D[2] = {0, 1};
  SplinePtr arc(ag_bld_cub_bez(A, B, C, D, s / 3, s / 3, 2, 5, 2));
  ASSERT_TRUE(arc);
  EXPECT_EQ(arc->rat, 1);
  EXPECT_EQ(NodeKnots(arc.get()), (Vec{2, 2, 2, 5, 5, 5}));
  for (double t = 2; t <= 5; t += 0.25) {
    const Vec P = Eval(arc.get(), t);
    EXPECT_NEAR(hypot(P[0], P[1]), 1, 1e-14) << t;
  }
}

TEST(FitAtT, ReproducesItsSourceAndKeepsFixedEnds) {
  SplinePtr src(MakeClamped(2, 3, {0, 0, 1, 2, 2, 3, 4, 1, 5, 0, 6, 2, 7, 1}));
  ASSERT_TRUE(src);
  std::vector<double> t;
  std::vector<Vec> pts;
  for (int i = 0; i <= 30; i++) {
    t.push_back(4.0 * i / 30);
    pts.push_back(Eval(src.get(), t.back()));
  }
  std::vector<double *> P;
  for (Vec &p : pts) P.push_back(p.data());
  // A copy with scrambled free points comes back to the source.
  SplinePtr fit(ag_bs_copy(src.get(), nullptr, nullptr));
  for (int k = 1; k < 6; k++) ControlPoint(fit.get(), k)[1] += 3;
  const double end0 = ControlPoint(fit.get(), 0)[1], end1 = ControlPoint(fit.get(), 6)[1];
  int status = -1;
  ag_bs_fit_at_t(fit.get(), (int)t.size(), t.data(), P.data(), 1, 1, &status);
  EXPECT_EQ(status, 0);
  for (int k = 0; k < 7; k++) {
    EXPECT_NEAR(ControlPoint(fit.get(), k)[0], ControlPoint(src.get(), k)[0], 1e-12);
    EXPECT_NEAR(ControlPoint(fit.get(), k)[1], ControlPoint(src.get(), k)[1], 1e-12);
  }
  EXPECT_EQ(ControlPoint(fit.get(), 0)[1], end0);
  EXPECT_EQ(ControlPoint(fit.get(), 6)[1], end1);
  // Too few points for the free control points: status 2, nothing moved.
  SplinePtr few(ag_bs_copy(src.get(), nullptr, nullptr));
  ag_bs_fit_at_t(few.get(), 2, t.data(), P.data(), 1, 1, &status);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(ControlPoint(few.get(), 3)[1], ControlPoint(src.get(), 3)[1]);
}

TEST(FitAtT, WideBandLeavesTheSplineUnchanged) {
  SplinePtr bs(MakeClamped(1, 20, std::vector<double>(21, 1.0)));
  ASSERT_TRUE(bs);
  ControlPoint(bs.get(), 3)[0] = 5;
  const double t = 0.5, p = 0;
  const double *P[1] = {&p};
  int status = -1;
  ag_bs_fit_at_t(bs.get(), 1, &t, (double *const *)P, 0, 0, &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(ControlPoint(bs.get(), 3)[0], 5);
}

}  // namespace
