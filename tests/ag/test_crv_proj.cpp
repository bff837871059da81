// Point projection onto splines and curves: the entry point's rules (local
// step, global search, seam choice, result codes), the searches' side
// effects, the tolerance and end tests, the visiting order under exact
// ties, and random curves against a dense-sampling reference.
#include <gtest/gtest.h>
#include <math.h>

#include <functional>
#include <random>
#include <vector>

#include "ag/ag.h"
#include "af_malloc_fail.h"
#include "ag_bs_span.h"
#include "ag_o_bs.h"
#include "spline_fixtures.h"

namespace {

double Dist2At(AG_OB *ob, double t, const double *P, int dim) {
  double X[4] = {0, 0, 0, 0};
  EXPECT_GE(ag_eval1_0(t, ob, X), 0);
  return ag_v_dist2(X, P, dim);
}

// The least squared distance from P to the object by dense sampling,
// refined by golden sections around the best samples.
double ReferenceDist2(AG_OB *ob, const double *P, int dim) {
  double dom[2];
  EXPECT_EQ(ag_domain(ob, dom), 0);
  const int n = 4000;
  std::vector<double> d(n + 1);
  for (int i = 0; i <= n; i++) d[i] = Dist2At(ob, dom[0] + (dom[1] - dom[0]) * i / n, P, dim);
  double best = 1e300;
  for (int i = 0; i <= n; i++) {
    if (!(i == 0 || d[i] <= d[i - 1]) || !(i == n || d[i] <= d[i + 1])) continue;
    double a = dom[0] + (dom[1] - dom[0]) * (i > 0 ? i - 1 : 0) / n;
    double b = dom[0] + (dom[1] - dom[0]) * (i < n ? i + 1 : n) / n;
    for (int k = 0; k < 100; k++) {
      const double x1 = b - 0.618033988749895 * (b - a), x2 = a + 0.618033988749895 * (b - a);
      if (Dist2At(ob, x1, P, dim) < Dist2At(ob, x2, P, dim)) b = x2; else a = x1;
    }
    best = fmin(best, fmin(d[i], Dist2At(ob, 0.5 * (a + b), P, dim)));
  }
  return best;
}

// A clamped cubic through the given points as control points, knots 0..n.
AG_SPLINE *Cubic2(const std::vector<double> &pts) { return MakeClamped(2, 3, pts); }

TEST(Projection, PointBeyondTheStartGivesTheStart) {
  SplinePtr bs(Cubic2({0, 0, 1, 1, 2, -1, 3, 0, 4, 1}));
  const double P[2] = {-3, -0.5};
  double t = 0.4;  // inside the first span
  EXPECT_EQ(ag_pt_crv_local(bs.get(), P, 5, &t), 0);
  EXPECT_EQ(t, 0.0);
  t = 0.4;
  EXPECT_EQ(ag_pt_crv_param(bs.get(), P, 5, &t), 0);
  EXPECT_EQ(t, 0.0);
}

TEST(Projection, SeamOfAClosedCurveFollowsTheStartValue) {
  const double c[2] = {0, 0};
  int status = 0;
  SplinePtr bs(ag_bs_circle_crn(c, 1.0, nullptr, 2, &status));
  ASSERT_TRUE(bs);
  ag_bs_reparam01(bs.get());
  ASSERT_GE(bs->form, 1);
  double S[2];
  ag_eval1_0(0.0, bs.get(), S);
  for (int n : {5, 0}) {
    double t = 0.9;
    ASSERT_EQ(ag_pt_crv_param(bs.get(), S, n, &t), 0);
    // With a start value the seam end near it (the local step stops
    // within its step tolerance); without, either end.
    if (n) {
      EXPECT_NEAR(t, 1.0, 1e-9);
    } else {
      EXPECT_TRUE(t == 0.0 || t == 1.0) << t;
    }
    t = 0.1;
    ASSERT_EQ(ag_pt_crv_param(bs.get(), S, n, &t), 0);
    if (n) {
      EXPECT_NEAR(t, 0.0, 1e-9);
    }
  }
  CurvePtr crv(ag_crv_from_bs(ag_bs_copy(bs.get(), nullptr, nullptr)));
  double t = 0.95;
  ASSERT_EQ(ag_pt_crv_param(crv.get(), S, 5, &t), 0);
  EXPECT_NEAR(t, 1.0, 1e-9);
}

TEST(Projection, TrimmedEdgesProjectOnTheirCurve) {
  // A 3D curve over [0, 2]; the reversed edge answers -0.5 for the point
  // at the curve's 0.5, also through its twin when it has no curve of
  // its own; without any 3D curve: -1.
  auto line = [] { return MakeCurve(3, {MakeLine(3, {0, 0, 0}, {2, 0, 0}, 0, 2)}); };
  auto pline = [] { return MakeCurve(2, {MakeLine(2, {0, 0}, {1, 0}, 0, 2)}); };
  AG_TEDGE *te = ag_bld_te(nullptr, nullptr, nullptr, line(), 0.0, 1, -1, 1, pline(), 0.0, nullptr);
  ASSERT_TRUE(te);
  AG_TEDGE *twin = ag_bld_te(nullptr, nullptr, nullptr, nullptr, 0.0, 0, -1, 1, pline(), 0.0, te);
  ASSERT_TRUE(twin);
  const double P[3] = {0.5, 0.3, 0};
  for (int n : {0, 5}) {
    double t = -1.2;
    ASSERT_EQ(ag_pt_crv_param(te, P, n, &t), 0) << n;
    EXPECT_NEAR(t, -0.5, 1e-12) << n;
    t = 1.0;
    ASSERT_EQ(ag_pt_crv_param(twin, P, n, &t), 0) << n;
    EXPECT_NEAR(t, 0.5, 1e-12) << n;
  }
  AG_TEDGE *bare = ag_bld_te(nullptr, nullptr, nullptr, nullptr, 0.0, 0, -1, 1, pline(), 0.0, nullptr);
  double t = 0;
  EXPECT_EQ(ag_pt_crv_param(bare, P, 0, &t), -1);
  AG_OB *obs[3] = {bare, twin, te};
  for (AG_OB *ob : obs) ag_ob_delete(&ob);
}

TEST(Projection, SeamRule) {
  const struct {
    double start, lo, hi, x, expect;
  } cases[] = {
      {0.9, 0, 1, 0.0, 1.0},      {0.1, 0, 1, 1.0, 0.0},     {0.9, 0, 1, 1e-11, 1.0},
      {0.5, 0, 1, 0.0, 0.0},      {0.9, 0, 1, 0.05, 0.05},   {9.0, 0, 10, 5e-10, 10.0},
      {9.0, 0, 10, 2e-9, 2e-9},   {0.35, 0.3, 0.8, 0.8, 0.3}, {0.45, 0.3, 0.5, 0.5, 0.5},
      {0.31, 0.3, 0.5, 0.5, 0.3},
  };
  for (const auto &k : cases) {
    double x = k.x;
    ag_param_seam_choice(k.start, k.lo, k.hi, &x);
    EXPECT_EQ(x, k.expect) << k.start << " " << k.x;
  }
}

TEST(Projection, IterationLimitsAndFailureCodes) {
  SplinePtr bs(Cubic2({0, 0, 1, 2, 2, -2, 3, 1, 4, 0}));
  const double P[2] = {2.2, 0.7};
  double t5 = 1.5;
  ASSERT_EQ(ag_pt_crv_param(bs.get(), P, 5, &t5), 0);
  for (int n : {3, -1}) {
    double t = 1.5;
    ASSERT_EQ(ag_pt_crv_param(bs.get(), P, n, &t), 0);
    EXPECT_EQ(t, t5) << n;
  }
  // A spline whose only span is empty has nothing to search.
  SplinePtr empty(MakeSpline(2, 1, {0, 0}, {0, 0, 1, 0}));
  ASSERT_TRUE(empty);
  CurvePtr crv(MakeCurve(2, {MakeSpline(2, 1, {0, 0}, {0, 0, 1, 0})}));
  double t = 0;
  EXPECT_EQ(ag_pt_crv_param(empty.get(), P, 0, &t), -5);
  EXPECT_EQ(ag_pt_crv_param(empty.get(), P, 5, &t), -2);
  EXPECT_EQ(ag_pt_crv_param(crv.get(), P, 0, &t), -6);
  EXPECT_EQ(ag_pt_crv_param(crv.get(), P, 5, &t), -3);
  EXPECT_EQ(ag_pt_crv_param(nullptr, P, 5, &t), -1);
  AG_OB *list = ag_ob_new(AG_ID_LIST);
  EXPECT_EQ(ag_pt_crv_param(list, P, 0, &t), -6);
  ag_ob_delete(&list);
}

TEST(Projection, ToleranceTestIsStrictInsideAndClosedAtTheEnds) {
  CurvePtr crv(MakeCurve(2, {MakeLine(2, {0, 0}, {4, 0}, 0, 4)}));
  double t = -1;
  int flag = 7;
  const double inside[2] = {2, 0.5}, end[2] = {0, 0.5}, near[2] = {2, 0.25};
  EXPECT_EQ(ag_pt_on_crv_tol(inside, crv.get(), 0.5, &t, &flag), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(ag_pt_on_crv_tol(end, crv.get(), 0.5, &t, &flag), 1);
  EXPECT_EQ(t, 0.0);
  EXPECT_EQ(ag_pt_on_crv_tol(near, crv.get(), 0.5, &t, &flag), 1);
  EXPECT_DOUBLE_EQ(t, 2.0);
  EXPECT_EQ(ag_pt_on_crv_tol(near, nullptr, 0.5, &t, &flag), 0);
  const double far_end[2] = {4.25, 0};
  EXPECT_EQ(ag_crv_pt_at_end(far_end, crv.get(), 0.5, &t), 1);
  EXPECT_EQ(t, 4.0);
  EXPECT_EQ(ag_crv_pt_at_end(inside, crv.get(), 0.5, &t), 0);
}

TEST(Projection, VanishingFootEquationStillOffersTheSpanStart) {
  // From the centre of a circle every point is a foot: the foot solver
  // gives up and each span offers its start.
  const double c[2] = {0, 0};
  int status = 0;
  SplinePtr bs(ag_bs_circle_crn(c, 1.0, nullptr, 2, &status));
  double t = -1;
  ASSERT_EQ(ag_bs_pt_proj(bs.get(), c, &t, &status), 1);
  EXPECT_TRUE(ag_bs_t_is_knot(t, bs.get())) << t;
  EXPECT_NEAR(Dist2At(bs.get(), t, c, 2), 1.0, 1e-15);
}

TEST(Projection, SearchesLeaveTheirCursorsOnTheAnswer) {
  CurvePtr crv(MakeCurve(3, {MakeClamped(3, 3, {0, 0, 0, 1, 1, 0, 2, -1, 0, 3, 0, 0}),
                             MakeClamped(3, 2, {3, 0, 0, 4, 1, 0, 5, 0, 1, 6, 0, 0, 7, 2, 0})}));
  ag_crv_set_start(0.0, crv.get());
  const double P[3] = {5.2, 0.3, 0.6};
  double t = 0;
  int status = 9;
  ASSERT_EQ(ag_crv_pt_proj(crv.get(), P, &t, &status), 1);
  EXPECT_EQ(status, 0);
  AG_SPLINE *second = crv->bs0->next;
  EXPECT_EQ(crv->bs, second);
  EXPECT_LE(*second->node->t, t);
  EXPECT_LE(t, *second->node->next->t);
  EXPECT_LE(Dist2At(crv.get(), t, P, 3), ReferenceDist2(crv.get(), P, 3) + 1e-14);
  double q = 0;
  ASSERT_EQ(ag_q_pt_crv_t(crv.get(), P, &q), 0);
  EXPECT_EQ(q, t);
  double u = 0;
  ASSERT_EQ(ag_pt_param(crv.get(), P, &u), 0);
  EXPECT_NEAR(u, t, 1e-12);
}

TEST(Projection, PerpendicularFeetFromAnotherPoint) {
  const double c[2] = {0, 0};
  int status = 0;
  CurvePtr crv(ag_crv_circle_crn(c, 2.0, nullptr, 2, &status));
  // Feet from an outside point Q on the x axis: (2, 0) and (-2, 0); the
  // one nearer P = (-1.5, 0.2) is (-2, 0).
  const double Q[2] = {5, 0}, P[2] = {-1.5, 0.2};
  double t = 0;
  ASSERT_EQ(ag_crv_pt_proj_exact(crv.get(), Q, P, &t, &status), 1);
  double X[2];
  ag_eval1_0(t, crv.get(), X);
  EXPECT_NEAR(X[0], -2.0, 1e-12);
  EXPECT_NEAR(X[1], 0.0, 1e-12);
}

TEST(Projection, OneSpanSearches) {
  SplinePtr bez(MakeSpline(2, 2, {3, 3, 5, 5}, {0, 0, 1, 2, 2, 0}));
  const double P[2] = {1, 3};
  double t = 0;
  ASSERT_EQ(ag_span_pt_perp(bez.get(), P, &t), 1);
  EXPECT_DOUBLE_EQ(t, 4.0);  // the apex (1, 1) at the middle
  EXPECT_EQ(*bez->node0->t, 3.0);
  EXPECT_EQ(*bez->noden->t, 5.0);
  double roots[8];
  AG_SPLINE *B = ag_bs_bez_span(bez.get(), nullptr);
  ag_bs_bez_to_pow(B);
  ASSERT_EQ(ag_bez_pt_perp(P, B, 0, 1, roots), 1);
  EXPECT_DOUBLE_EQ(roots[0], 0.5);
  ag_ret_bez(&B);
}

TEST(Projection, FeetOfPerpendicularsAgreeWithTheGeneralFinder) {
  // Random cubic spans in power form and points near them: the feet are
  // the roots on [0, 1] of (X(s) - P) . X'(s), built here from the power
  // coefficients and solved by the general finder.
  std::mt19937_64 rng(83);
  std::uniform_real_distribution<double> u(-1, 1);
  int feet = 0;
  for (int trial = 0; trial < 400; trial++) {
    std::vector<double> pts(12);
    for (double &x : pts) x = 3 * u(rng);
    SplinePtr bez(MakeSpline(3, 3, {0, 0, 0, 1, 1, 1}, pts));
    ASSERT_TRUE(bez);
    AG_SPLINE *B = ag_bs_bez_span(bez.get(), nullptr);
    ASSERT_TRUE(B);
    ASSERT_TRUE(ag_bs_bez_to_pow(B));
    const double *a[4];
    AG_CNODE *x = B->node0;
    for (int i = 0; i < 4; i++, x = x->next) a[i] = x->Pw;
    const double P[3] = {2 * u(rng), 2 * u(rng), 2 * u(rng)};
    std::vector<double> c(6, 0.0);
    for (int i = 0; i <= 3; i++)
      for (int k = 1; k <= 3; k++)
        for (int j = 0; j < 3; j++) c[i + k - 1] += k * (a[i][j] - (i == 0 ? P[j] : 0)) * a[k][j];
    double want[8], got[8];
    const int kw = ag_poly_roots(c.data(), 5, 0, 1, 1, 1, want);
    const int kg = ag_bez_pt_perp(P, B, 0, 1, got);
    ag_ret_bez(&B);
    ASSERT_EQ(kg, kw) << "trial " << trial;
    for (int i = 0; i < kw; i++) EXPECT_NEAR(got[i], want[i], 1e-12) << "trial " << trial;
    feet += kw;
  }
  EXPECT_GT(feet, 400);
}

// The box distances of the spans of a degree-1 spline, the visit in
// heap-sorted order, and the first candidate of least distance: the
// answer of the fully sorted visit, for comparison.
double SortedVisitParam(AG_SPLINE *bs, const double *P) {
  const int dim = bs->dim;
  std::vector<double> d, t0s;
  std::vector<const double *> a, b;
  for (AG_CNODE *x = bs->node0; x != bs->noden; x = x->next) {
    if (x->t == x->next->t) continue;
    double e = 0;
    for (int c = 0; c < dim; c++) {
      const double lo = fmin(x->Pw[c], x->next->Pw[c]), hi = fmax(x->Pw[c], x->next->Pw[c]);
      const double g = P[c] < lo ? lo - P[c] : P[c] > hi ? P[c] - hi : 0;
      e += g * g;
    }
    d.push_back(e);
    t0s.push_back(*x->t);
    a.push_back(x->Pw);
    b.push_back(x->next->Pw);
  }
  std::vector<int> order(d.size());
  ag_heap_sort_dx(d.data(), order.data(), (int)d.size());
  double best = -2, t = 0;
  for (int j : order) {
    if (best >= -1 && d[j] > best) break;
    double D[3], R[3];
    ag_v_sub(b[j], a[j], D, dim);
    ag_v_sub(P, a[j], R, dim);
    std::vector<double> us = {0.0};
    const double u = ag_v_dot(R, D, dim) / ag_v_dot(D, D, dim);
    if (u >= 0 && u <= 1) us.push_back(u);
    us.push_back(1.0);
    for (double s : us) {
      double X[3];
      ag_v_comb(1 - s, a[j], s, b[j], X, dim);
      const double e = ag_v_dist2(X, P, dim);
      if (best < -1 || e < best) {
        best = e;
        t = t0s[j] + s * 1.0;
      }
    }
  }
  return t;
}

TEST(Projection, ExactTiesGiveTheSortedVisitsAnswer) {
  // A symmetric zigzag: the point on its axis has feet at exactly the
  // same distance on mirrored spans.
  const std::vector<double> pts = {-3, 1, -2, 0, -1, 1, 0, 0, 1, 1, 2, 0, 3, 1};
  SplinePtr bs(MakeClamped(2, 1, pts));
  ASSERT_TRUE(bs);
  const double probes[][2] = {{0, 0.5}, {-1, 0.5}, {0, 2}, {0.5, 0.5}, {0, -1}};
  for (const auto &P : probes) {
    double t = -9;
    int status = 0;
    ASSERT_EQ(ag_bs_pt_proj(bs.get(), P, &t, &status), 1);
    EXPECT_EQ(t, SortedVisitParam(bs.get(), P)) << P[0] << " " << P[1];
  }
}

// A random clamped spline of degree m with `spans` spans, interior knots
// of multiplicity up to m, rational or not.
AG_SPLINE *RandomSpline(std::mt19937_64 &rng, int dim, int m, int spans, int rat, double t0) {
  std::uniform_real_distribution<double> coord(-3, 3), w(0.3, 3), gap(0.2, 2);
  std::uniform_int_distribution<int> mult(1, m);
  std::vector<double> knots(m, t0);
  double t = t0;
  int n = 1;
  for (int i = 1; i < spans; i++) {
    t += gap(rng);
    const int k = mult(rng);
    for (int j = 0; j < k; j++) knots.push_back(t);
    n += k;
  }
  t += gap(rng);
  for (int j = 0; j < m; j++) knots.push_back(t);
  const int count = m + n;
  std::vector<double> pts;
  for (int i = 0; i < count; i++) {
    for (int c = 0; c < dim; c++) pts.push_back(coord(rng));
    if (rat) pts.push_back(w(rng));
  }
  return MakeSpline(dim, m, knots, pts, rat);
}

TEST(Projection, RandomCurvesAreNeverFartherThanTheReference) {
  std::mt19937_64 rng(77);
  std::uniform_real_distribution<double> coord(-4, 4);
  int cases = 0;
  for (int dim : {2, 3})
    for (int rat : {0, 1})
      for (int m : {1, 2, 3, 5})
        for (int pieces : {1, 3}) {
          std::vector<AG_SPLINE *> parts;
          double t0 = 0;
          for (int p = 0; p < pieces; p++) {
            AG_SPLINE *bs = RandomSpline(rng, dim, m, 1 + p * 2, rat, t0);
            ASSERT_TRUE(bs);
            t0 = *bs->noden->t;
            // Each piece starts where the one before ends.
            if (!parts.empty()) ag_v_copy(ag_bs_last_cp(parts.back()), bs->node0->Pw, dim + rat);
            ag_bs_changed(bs);
            parts.push_back(bs);
          }
          CurvePtr crv(MakeCurve(dim, parts, 0));
          for (int q = 0; q < 8; q++) {
            double P[3] = {coord(rng), coord(rng), dim == 3 ? coord(rng) : 0};
            double t = 0;
            ASSERT_EQ(ag_pt_crv_param(crv.get(), P, 0, &t), 0);
            // Each piece on its own domain: the curve's evaluator may take a
            // parameter within its tolerance of a joint on the next piece.
            double ref = 1e300;
            for (AG_SPLINE *b : parts) ref = fmin(ref, ReferenceDist2(b, P, dim));
            ag_crv_find_bs(t, crv.get());
            EXPECT_LE(Dist2At(crv->bs, t, P, dim), ref * (1 + 1e-12) + 1e-24)
                << "dim " << dim << " rat " << rat << " m " << m << " pieces " << pieces;
            // The spline search alone on the first piece.
            double u = 0;
            int status = 0;
            ASSERT_EQ(ag_bs_pt_proj(parts[0], P, &u, &status), 1);
            EXPECT_LE(Dist2At(parts[0], u, P, dim), ReferenceDist2(parts[0], P, dim) * (1 + 1e-12) + 1e-24);
            cases++;
          }
        }
  EXPECT_GT(cases, 0);
}

TEST(Projection, QueriesAllocateNothingOnceWarm) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> step(-1, 1);
  std::vector<double> pts;
  double p[3] = {0, 0, 0};
  for (int i = 0; i < 203; i++)
    for (int k = 0; k < 3; k++) pts.push_back(p[k] = 0.9 * p[k] + step(rng));
  SplinePtr bs(MakeClamped(3, 3, pts));
  CurvePtr crv(MakeCurve(3, {MakeClamped(3, 3, pts)}));
  std::vector<std::vector<double>> queries;
  for (int i = 0; i < 40; i++) queries.push_back({3 * step(rng), 3 * step(rng), 3 * step(rng)});
  double t = 0;
  // A first round grows the work arrays, fills the Bezier cache and lets
  // the evaluator build each spline's span index (once per spline).
  for (const auto &q : queries)
    for (int n : {0, 5}) {
      t = 100.0;
      ag_pt_crv_param(bs.get(), q.data(), n, &t);
      ag_pt_crv_param(crv.get(), q.data(), n, &t);
    }
  MallocFailure count(1 << 30);
  for (const auto &q : queries) {
    ASSERT_EQ(ag_pt_crv_param(bs.get(), q.data(), 0, &t), 0);
    ASSERT_EQ(ag_pt_crv_param(crv.get(), q.data(), 0, &t), 0);
    t = 100.0;
    ASSERT_EQ(ag_pt_crv_param(bs.get(), q.data(), 5, &t), 0);
  }
  EXPECT_EQ(count.calls(), 0);
}

TEST(Projection, LocalStepConvergesNearTheFoot) {
  const double c[2] = {1, 1};
  int status = 0;
  SplinePtr bs(ag_bs_circle_crn(c, 2.0, nullptr, 2, &status));
  const double P[2] = {4, 1};  // foot (3, 1)
  double dom[2];
  ag_domain(bs.get(), dom);
  double t = dom[0] + 0.3 * (dom[1] - dom[0]);
  double t_global = 0;
  ASSERT_EQ(ag_bs_pt_proj(bs.get(), P, &t_global, &status), 1);
  t = t_global + 0.05;
  ASSERT_EQ(ag_pt_crv_local(bs.get(), P, 20, &t), 0);
  EXPECT_NEAR(t, t_global, 1e-7);
  double X[2];
  ag_eval1_0(t, bs.get(), X);
  EXPECT_NEAR(X[0], 3.0, 1e-12);
  EXPECT_NEAR(X[1], 1.0, 1e-7);
}

// Query points for a spline: random ones around it, points near the curve
// and points exactly on it at its knots (where two spans tie).
std::vector<std::vector<double>> QueryPoints(AG_SPLINE *bs, std::mt19937_64 &rng, int count) {
  std::uniform_real_distribution<double> coord(-6, 6), near(-0.3, 0.3);
  const double t0 = *bs->node0->t, t1 = *bs->noden->t;
  std::uniform_real_distribution<double> param(t0, t1);
  std::vector<std::vector<double>> out;
  for (int q = 0; q < count; q++) {
    std::vector<double> P(3, 0.0);
    if (q % 3 == 0) {
      for (double &c : P) c = coord(rng);
    } else {
      double X[3] = {0, 0, 0};
      AG_CNODE *x = bs->node0;
      for (int k = 0; k < q && x != bs->noden; k++) x = x->next;
      ag_eval1_0(q % 3 == 1 ? param(rng) : *x->t, bs, X);
      for (int c = 0; c < 3; c++) P[c] = X[c] + (q % 3 == 1 ? near(rng) : 0.0);
    }
    out.push_back(P);
  }
  return out;
}

TEST(Projection, KeptSpanBoxesGiveTheWalksAnswer) {
  // Every degree (also above the one whose power forms are kept), every
  // storage, repeated knots, one to many blocks of spans.
  std::mt19937_64 rng(31);
  int ties = 0;
  for (int dim : {1, 2, 3})
    for (int rat : {0, 1, -1})
      for (int m : {1, 2, 3, 5, 9})
        for (int spans : {2, 9, 40, 70}) {
          SplinePtr bs(RandomSpline(rng, dim, m, spans, rat != 0, 0.5));
          ASSERT_TRUE(bs);
          if (rat == -1) ag_bs_to_homog(bs.get());
          for (const auto &P : QueryPoints(bs.get(), rng, 24)) {
            double t = -9, u = -8;
            ASSERT_EQ(ag_bs_pt_proj(bs.get(), P.data(), &t, nullptr), 1);
            const AG_CNODE *node = bs->node;
            ASSERT_EQ(ag_bs_pt_proj_walk(bs.get(), P.data(), &u), 1);
            EXPECT_EQ(t, u) << "dim " << dim << " rat " << rat << " m " << m << " spans " << spans;
            // The cursor is on the span of the answer: the walk's, or at a
            // joint the other span that holds it.
            EXPECT_TRUE(*node->t <= t && t <= *node->next->t);
            if (node != bs->node) {
              EXPECT_TRUE(*node->t == t || *node->next->t == t);
              ties++;
            }
          }
          ASSERT_NE(bs->span_index, nullptr);
          EXPECT_NE(bs->span_index->span_boxes, nullptr);
        }
  EXPECT_GT(ties, 0);  // answers at joints were among the queries
}

TEST(Projection, KeptSpanBoxesFollowEveryEdit) {
  // Each edit moves the curve well away from where it was; after it the
  // search must answer for the new points, as the walk does.
  const double v[3] = {2.5, -1.0, 0.75}, c[3] = {0.5, 0.5, 0.5}, u[3] = {0.6, 0.0, 0.8};
  double r0[4] = {0, -1, 0, 1}, r1[4] = {1, 0, 0, -2}, r2[4] = {0, 0, 1, 0.5}, r3[4] = {0, 0, 0, 1};
  double *rows[4] = {r0, r1, r2, r3};
  const struct {
    const char *name;
    std::function<void(AG_SPLINE *)> edit;
  } edits[] = {
      {"moved point",
       [](AG_SPLINE *bs) {
         AG_CNODE *x = bs->node0;
         for (int i = 0; i < 7; i++) x = x->next;
         for (int k = 0; k < 3; k++) x->Pw[k] += 4.0;
         ag_bs_changed(bs);
       }},
      {"translate", [&](AG_SPLINE *bs) { ag_translate(bs, v); }},
      {"scale", [&](AG_SPLINE *bs) { ag_scale(bs, c, -1.5); }},
      {"mirror", [&](AG_SPLINE *bs) { ag_mirror(bs, c, u); }},
      {"matrix", [&](AG_SPLINE *bs) { ag_transform(bs, rows); }},
      {"reverse", [](AG_SPLINE *bs) { ag_bs_reverse(bs); }},
      {"knot insertion",
       [](AG_SPLINE *bs) {
         for (double t : {1.25, 3.5, 3.5, 7.75}) ag_kn_insert(t, 1, bs, 1e-10);
       }},
      {"rational", [](AG_SPLINE *bs) {
         ag_bs_make_rational(bs);
         AG_CNODE *x = bs->node0->next->next;
         x->Pw[3] = 4.0;
         ag_bs_changed(bs);
       }},
  };
  std::mt19937_64 rng(8);
  std::uniform_real_distribution<double> step(-1, 1);
  for (const auto &e : edits) {
    std::vector<double> pts;
    double p[3] = {0, 0, 0};
    for (int i = 0; i < 33; i++)
      for (int k = 0; k < 3; k++) pts.push_back(p[k] = 0.8 * p[k] + step(rng));
    SplinePtr bs(MakeClamped(3, 3, pts));
    ASSERT_TRUE(bs);
    const auto queries = QueryPoints(bs.get(), rng, 30);
    std::vector<double> before;
    for (const auto &P : queries) {
      double t = 0;
      ASSERT_EQ(ag_bs_pt_proj(bs.get(), P.data(), &t, nullptr), 1);
      before.push_back(t);
    }
    ASSERT_NE(bs->span_index, nullptr);
    ASSERT_NE(bs->span_index->span_boxes, nullptr);
    e.edit(bs.get());
    int moved = 0;
    for (size_t q = 0; q < queries.size(); q++) {
      double t = -9, w = -8;
      ASSERT_EQ(ag_bs_pt_proj(bs.get(), queries[q].data(), &t, nullptr), 1) << e.name;
      ASSERT_EQ(ag_bs_pt_proj_walk(bs.get(), queries[q].data(), &w), 1) << e.name;
      EXPECT_EQ(t, w) << e.name << " query " << q;
      if (t != before[q]) moved++;
    }
    EXPECT_GT(moved, 0) << e.name;
  }
}

}  // namespace

TEST(Projection, LocalStepOnTheNodeListsGivesTheKnotArraysAnswer) {
  // Splines, curves of pieces, and trimmed edges on them either way round,
  // with repeated knots; pieces of one span (read from the knot array
  // instead) and a zero-length end span (refused by both) among them.
  // Starts everywhere, on knots and beyond the ends; points on, near and
  // far from the curve: the answer and its code are the array's, bit for
  // bit.
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> coord(-6, 6), near(-0.4, 0.4), unit(0, 1);
  auto pieces = [&](int dim, int m, std::vector<int> spans) {
    std::vector<AG_SPLINE *> parts;
    double t0 = -3.0;
    for (int s : spans) {
      AG_SPLINE *bs = RandomSpline(rng, dim, m, s, 0, t0);
      t0 = *bs->noden->t;
      if (!parts.empty()) ag_v_copy(ag_bs_last_cp(parts.back()), bs->node0->Pw, dim);
      ag_bs_changed(bs);
      parts.push_back(bs);
    }
    return MakeCurve(dim, parts);
  };
  int compared = 0, moved = 0;
  for (int dim : {2, 3})
    for (int m : {1, 2, 3, 5}) {
      std::vector<AG_OB *> obs;
      obs.push_back(RandomSpline(rng, dim, m, 30, 0, 1.5));
      obs.push_back(pieces(dim, m, {4, 9, 14}));
      obs.push_back(pieces(dim, m, {5, 1, 7}));
      // A first span of length zero: node0 shares its knot with the next.
      std::vector<double> knots(m, 0.0), pts;
      for (double k : {0.0, 1.0, 2.0, 3.0}) knots.push_back(k);
      for (int j = 1; j < m; j++) knots.push_back(3.0);
      for (size_t j = 0; j < (size_t)dim * (knots.size() - m + 1); j++) pts.push_back(coord(rng));
      obs.push_back(MakeSpline(dim, m, knots, pts));
      if (dim == 3)
        for (int rev : {0, 1}) {
          AG_CURVE *pline = MakeCurve(2, {MakeLine(2, {0, 0}, {1, 0}, 0, 2)});
          obs.push_back(ag_bld_te(nullptr, nullptr, nullptr, pieces(3, m, {6, 3, 11}), 0.0, rev,
                                  -1, 1, pline, 0.0, nullptr));
        }
      for (AG_OB *ob : obs) {
        ASSERT_TRUE(ob);
        double dom[2];
        ASSERT_EQ(ag_domain(ob, dom), 0);
        std::vector<double> kn((size_t)ag_nknots(ob) + 1);
        ag_knots(ob, kn.data());
        for (int q = 0; q < 80; q++) {
          std::vector<double> P(dim);
          const double at = dom[0] + (dom[1] - dom[0]) * unit(rng);
          double X[3] = {0, 0, 0};
          ag_eval1_0(q % 4 == 3 ? kn[(size_t)q % kn.size()] : at, ob, X);
          for (int c = 0; c < dim; c++) P[c] = q % 4 == 0 ? coord(rng) : X[c] + (q % 4 == 1 ? near(rng) : 0.0);
          double start = dom[0] - 1.0 + (dom[1] - dom[0] + 2.0) * unit(rng);
          if (q % 5 == 2) start = kn[(size_t)(q * 7) % kn.size()];
          for (int steps : {1, 2, 3, 5, 40}) {
            double t = start, u = start;
            const int r = ag_pt_crv_local(ob, P.data(), steps, &t);
            const int s = ag_pt_crv_local_array(ob, P.data(), steps, &u);
            EXPECT_EQ(r, s) << ag_type(ob) << " dim " << dim << " m " << m << " q " << q;
            EXPECT_EQ(t, u) << ag_type(ob) << " dim " << dim << " m " << m << " q " << q;
            compared++;
            if (r >= 0 && fabs(t - start) > 1.0) moved++;
          }
        }
        ag_ob_delete(&ob);
      }
    }
  EXPECT_GT(moved, compared / 10);  // many walks crossed several spans
}
