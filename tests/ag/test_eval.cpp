// Curve evaluation: location at knots and its cursor fast path, periodic
// wrapping, derivatives above the degree, zero-length spans, the side
// taken at knots, rational quotients on an exact circle, power forms,
// basis functions, the span index against the walk, degenerate tangents,
// planes of curves, and evaluation without allocation.
#include <gtest/gtest.h>
#include <limits.h>
#include <string.h>

#include <algorithm>
#include <math.h>

#include <random>
#include <thread>
#include <vector>

#include "af_malloc_fail.h"
#include "ag/ag.h"
#include "ag_bs_span.h"
#include "ag_test_util.h"
#include "spline_fixtures.h"

namespace {

/* A point and its first derivative through the derivative-list form. */
struct Chain {
  double P[4], D1[4], D2[4], D3[4];
  AG_CPOINT c[4];
  Chain() {
    double *p[4] = {P, D1, D2, D3};
    for (int i = 0; i < 4; i++) c[i] = {i < 3 ? &c[i + 1] : nullptr, i ? &c[i - 1] : nullptr, p[i]};
  }
};

SplinePtr UniformCubic(int spans) {
  std::vector<double> cv;
  std::mt19937_64 rng(spans);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int i = 0; i < 3 * (spans + 3); i++) cv.push_back(u(rng));
  return SplinePtr(MakeClamped(3, 3, cv));
}

TEST(Evaluation, KnotFromScratchFallsRightAndTheCursorKeepsTheLeftSpan) {
  SplinePtr bs = UniformCubic(4);
  AG_CURVE *crv = ag_crv_tmp_wrap(bs.get());
  double t = 2.0;
  bs->node = nullptr;
  crv->bs = nullptr;
  EXPECT_EQ(ag_crv_locate_t(crv, &t), 1);
  EXPECT_EQ(*bs->node->t, 2.0);  // the span [2, 3]
  // With the cursor on [1, 2], the same t stays there.
  bs->node = bs->node->prev;
  ASSERT_EQ(*bs->node->t, 1.0);
  EXPECT_EQ(ag_crv_locate_t(crv, &t), 1);
  EXPECT_EQ(*bs->node->t, 1.0);
  // Outside the domain: 0 and the end span.
  t = -0.5;
  EXPECT_EQ(ag_crv_locate_t(crv, &t), 0);
  EXPECT_EQ(bs->node, bs->node0);
  t = 4.5;
  EXPECT_EQ(ag_crv_locate_t(crv, &t), 0);
  EXPECT_EQ(bs->node, bs->noden->prev);
  EXPECT_EQ(ag_crv_locate_t(nullptr, &t), -1);
  EXPECT_EQ(ag_crv_locate_t(crv, nullptr), -1);
}

TEST(Evaluation, PeriodicCurvesWrap) {
  // A closed periodic cubic: the knots run on by steps of one on both sides.
  SplinePtr bs(ag_bld_bs_kn(2, nullptr, nullptr, 0, 3, 5, 0, 2, 1));
  const double pts[8][2] = {{0, 0}, {2, -1}, {3, 1}, {1, 3}, {-1, 2}, {0, 0}, {2, -1}, {3, 1}};
  int k = 0;
  for (AG_CNODE *x = bs->node0; x; x = x->next, k++) ag_v_copy(pts[k], x->Pw, 2);
  EXPECT_EQ(ag_crv_form(bs.get(), 1e-10, 1e-6), 2);
  EXPECT_EQ(ag_check(bs.get()), 0);
  Chain a, b;
  const double L = 5.0;
  EXPECT_EQ(ag_eval_crv_w(0 - 0.25 * L, 1, bs.get(), a.c), 1);
  EXPECT_EQ(ag_eval_crv_w(L - 0.25 * L, 1, bs.get(), b.c), 1);
  for (int i = 0; i < 2; i++) {
    EXPECT_NEAR(a.P[i], b.P[i], 1e-14);
    EXPECT_NEAR(a.D1[i], b.D1[i], 1e-13);
  }
  double P1[2], P2[2];
  ASSERT_GE(ag_eval1_0(-1.25, bs.get(), P1), 0);
  ASSERT_GE(ag_eval1_0(3.75, bs.get(), P2), 0);
  EXPECT_NEAR(P1[0], P2[0], 1e-14);
  // A t past the end by less than rounding maps to the end.
  double t = nextafter(L, 10.0);
  ag_param_periodic(0, L, &t);
  EXPECT_EQ(t, L);
}

TEST(Evaluation, DerivativesAboveTheDegreeAreZero) {
  SplinePtr bs(MakeClamped(2, 2, {0, 0, 1, 3, 2, 1, 4, 0}));
  double P[2], D[5][2];
  for (auto &d : D) d[0] = d[1] = 7.0;
  double *out[6] = {P, D[0], D[1], D[2], D[3], D[4]};
  bs->node = bs->node0;
  EXPECT_EQ(ag_eval_bs_core(0.3, 5, bs.get(), out), 0);
  for (int k = 2; k < 5; k++) {
    EXPECT_EQ(D[k][0], 0.0) << k + 1;
    EXPECT_EQ(D[k][1], 0.0) << k + 1;
  }
  EXPECT_NE(D[1][0], 0.0);  // the second derivative of a quadratic
  // A null destination skips its order.
  double *skip[3] = {P, nullptr, D[1]};
  D[0][0] = 7.0;
  EXPECT_EQ(ag_eval_bs_core(0.3, 2, bs.get(), skip), 0);
  EXPECT_EQ(D[0][0], 7.0);
}

TEST(Evaluation, ZeroLengthSpanFailsAndLeavesTheOutputs) {
  SplinePtr bs(MakeSpline(1, 2, {0, 0, 1, 1, 2, 2}, {0, 1, 2, 3, 4}));
  bs->node = bs->node0->next;  // the span [1, 1]
  double P = 7.0, D = 8.0;
  double *out[2] = {&P, &D};
  EXPECT_EQ(ag_eval_bs_core(1.0, 1, bs.get(), out), -1);
  EXPECT_EQ(P, 7.0);
  EXPECT_EQ(D, 8.0);
  EXPECT_EQ(ag_eval_bs_core(1.0, 1, nullptr, out), -4);
  EXPECT_EQ(ag_eval_bs(1.0, 1, nullptr, nullptr), -4);
  EXPECT_EQ(ag_eval_bs_local(1.0, 1, nullptr, nullptr), -2);
}

TEST(Evaluation, SidesAtAKnot) {
  // A corner at the triple knot 1: the right and left derivatives differ.
  SplinePtr kink(MakeSpline(2, 3, {0, 0, 0, 1, 1, 1, 2, 2, 2},
                            {0, 0, 1, 0, 2, 0, 3, 0, 3, 1, 3, 2, 3, 3}));
  double P[2], D[2];
  EXPECT_EQ(ag_eval1_1(1.0, kink.get(), P, D), 1);
  EXPECT_EQ(P[0], 3.0);
  EXPECT_NEAR(D[0], 0.0, 1e-15);
  EXPECT_NEAR(D[1], 3.0, 1e-15);
  EXPECT_EQ(ag_eval1_1_left(1.0, kink.get(), P, D), 1);
  EXPECT_NEAR(D[0], 3.0, 1e-15);
  EXPECT_NEAR(D[1], 0.0, 1e-15);
  EXPECT_EQ(ag_crv_g1_at(kink.get(), 1.0), 0);
  // Domain ends of an open spline are no knots to take a side at.
  EXPECT_EQ(ag_eval1_1(0.0, kink.get(), P, D), 0);
  EXPECT_EQ(ag_eval1_1_left(2.0, kink.get(), P, D), 0);
  EXPECT_EQ(P[1], 3.0);
  EXPECT_EQ(ag_eval1_0(0.5, kink.get(), P), 0);
}

TEST(Evaluation, RationalCircleIsExact) {
  SplinePtr arc(MakeSpline(2, 2, {0, 0, 1, 1}, {1, 0, 1, 1, 1, M_SQRT1_2, 0, 1, 1}, 1));
  SplinePtr hom(MakeSpline(2, 2, {0, 0, 1, 1},
                           {1, 0, 1, M_SQRT1_2, M_SQRT1_2, M_SQRT1_2, 0, 1, 1}, -1));
  for (AG_SPLINE *bs : {arc.get(), hom.get()}) {
    for (double t = 0; t <= 1.0; t += 0.125) {
      double P[2], D1[2], D2[2], D3[2], D4[2];
      double *out[5] = {P, D1, D2, D3, D4};
      bs->node = bs->node0;
      ASSERT_EQ(ag_eval_bs_core(t, 4, bs, out), 0);
      EXPECT_NEAR(hypot(P[0], P[1]), 1.0, 1e-15);
      EXPECT_NEAR(ag_v_dot(P, D1, 2), 0.0, 1e-14);  // tangent
      // Derivatives of |P|^2 = 1 vanish: P.D2 = -|D1|^2, and so on.
      EXPECT_NEAR(ag_v_dot(P, D2, 2) + ag_v_dot(D1, D1, 2), 0.0, 1e-13);
      EXPECT_NEAR(ag_v_dot(P, D3, 2) + 3 * ag_v_dot(D1, D2, 2), 0.0, 1e-12);
      EXPECT_NEAR(ag_v_dot(P, D4, 2) + 4 * ag_v_dot(D1, D3, 2) + 3 * ag_v_dot(D2, D2, 2),
                  0.0, 1e-10);
    }
  }
  // A zero weight at t: -1 with the homogeneous values left.
  SplinePtr zero(MakeSpline(1, 1, {0, 1}, {2, 0, 4, 0}, -1));
  double P = 0.0;
  double *out[1] = {&P};
  zero->node = zero->node0;
  EXPECT_EQ(ag_eval_bs_core(0.5, 0, zero.get(), out), -1);
  EXPECT_EQ(P, 3.0);
}

TEST(Evaluation, QuotientRule) {
  double w0[2] = {4, 2}, w1[2] = {6, 2}, w2[2] = {2, 0};  // x = 2t+... / w
  double *W[3] = {w0, w1, w2};
  ASSERT_EQ(ag_eval_bs_rat(2, W, 1), 0);
  EXPECT_EQ(w0[0], 2.0);
  EXPECT_EQ(w1[0], (6.0 - 2.0 * 2.0) / 2.0);
  EXPECT_EQ(w0[1], 2.0);  // weights stay
  double z0[2] = {4, 0};
  double *Z[1] = {z0};
  EXPECT_EQ(ag_eval_bs_rat(0, Z, 1), -1);
  EXPECT_EQ(z0[0], 4.0);
}

TEST(Evaluation, HomogeneousAndLocalForms) {
  SplinePtr rat(MakeSpline(1, 1, {0, 2}, {2, 1, 6, 3}, 1));
  Chain c;
  rat->node = rat->node0;
  // The stored values as plain coordinates: from (2, 1) to (6, 3).
  EXPECT_EQ(ag_eval_bs_homog(1.0, 1, rat.get(), c.c), 0);
  EXPECT_EQ(c.P[0], 4.0);
  EXPECT_EQ(c.P[1], 2.0);
  EXPECT_EQ(c.D1[0], 2.0);
  EXPECT_EQ(c.D1[1], 1.0);
  EXPECT_EQ(rat->rat, 1);
  EXPECT_EQ(rat->dim, 1);
  SplinePtr bez(MakeSpline(1, 2, {3, 3, 7, 7}, {0, 1, 4}, 0, 0, AG_BEZIER01));
  bez->node = bez->node0;
  EXPECT_EQ(ag_eval_bs_local(0.5, 0, bez.get(), c.c), 1);
  EXPECT_EQ(c.P[0], 1.5);  // (0 + 2 + 4) / 4 on [0, 1]
  EXPECT_EQ(ag_eval_bs_local(1.5, 0, bez.get(), c.c), 0);
  EXPECT_EQ(NodeKnots(bez.get()), (std::vector<double>{3, 3, 7, 7}));
  double dom[2];
  EXPECT_EQ(ag_domain(bez.get(), dom), 0);
  EXPECT_EQ(dom[1], 1.0);
}

TEST(Evaluation, PowerForms) {
  // 1 - 2 s + 3 s^2 + s^3 on [2, 4]: s = (t - 2) / 2.
  SplinePtr pow3(MakeSpline(1, 3, {0, 1, 2, 4, 5, 6}, {1, -2, 3, 1}, 0, 0, AG_POWER));
  Chain c;
  ASSERT_EQ(ag_eval_crv(3.0, 3, pow3.get(), c.c), 0);
  const double s = 0.5, h = 0.5;
  EXPECT_DOUBLE_EQ(c.P[0], 1 - 2 * s + 3 * s * s + s * s * s);
  EXPECT_DOUBLE_EQ(c.D1[0], h * (-2 + 6 * s + 3 * s * s));
  EXPECT_DOUBLE_EQ(c.D2[0], h * h * (6 + 6 * s));
  EXPECT_DOUBLE_EQ(c.D3[0], h * h * h * 6);
  double D1 = 0;
  ASSERT_EQ(ag_eval_pow_crv(3.0, pow3.get(), &D1), 0);
  EXPECT_DOUBLE_EQ(D1, c.D1[0]);
  // On [0, 1] the parameter is the variable itself.
  pow3->ctype = AG_POWER01;
  ASSERT_EQ(ag_eval_crv(0.5, 2, pow3.get(), c.c), 0);
  EXPECT_DOUBLE_EQ(c.P[0], 1 - 2 * s + 3 * s * s + s * s * s);
  EXPECT_DOUBLE_EQ(c.D2[0], 6 + 6 * s);
  ASSERT_EQ(ag_eval_pow_crv(0.5, pow3.get(), &D1), 0);
  EXPECT_DOUBLE_EQ(D1, -2 + 6 * s + 3 * s * s);
  // A rational power form: (1 + s) / (1 + s^2) in homogeneous form.
  SplinePtr rat(MakeSpline(1, 2, {0, 0, 1, 2}, {1, 1, 1, 0, 0, 1}, -1, 0, AG_POWER01));
  ASSERT_EQ(ag_eval_crv(0.5, 1, rat.get(), c.c), 0);
  EXPECT_DOUBLE_EQ(c.P[0], 1.5 / 1.25);
  EXPECT_NEAR(c.D1[0], (1.25 - 1.5 * 1.0) / (1.25 * 1.25), 1e-15);
  EXPECT_EQ(ag_eval_crv(0.5, 1, nullptr, c.c), -1);
}

TEST(Evaluation, RationalPowerFormDerivativeMatchesDeBoor) {
  // A homogeneous quarter circle of radius 2 on [1, 3]: its power span's
  // first derivative against the de Boor evaluation of the spline, and
  // against the circle's own tangent 2 (-sin, cos) times the speed.
  const double h = sqrt(0.5);
  SplinePtr bs(MakeSpline(2, 2, {1, 1, 3, 3}, {2, 0, 1, 2 * h, 2 * h, h, 0, 2, 1}, -1));
  ASSERT_TRUE(bs);
  bs->node = bs->node0;
  int status = 0;
  AG_SPLINE *pow = ag_bs_pow_span(bs.get(), nullptr, &status);
  ASSERT_NE(pow, nullptr);
  ASSERT_NE(0, pow->rat);
  for (double t : {1.0, 1.3, 2.0, 2.75, 3.0}) {
    SCOPED_TRACE(t);
    double P[2], D[2], D1[2] = {-9, -9};
    ASSERT_GE(ag_eval1_1(t, bs.get(), P, D), 0);
    ASSERT_EQ(0, ag_eval_pow_crv(t, pow, D1));
    for (int i = 0; i < 2; i++) EXPECT_NEAR(D[i], D1[i], 1e-12);
    EXPECT_NEAR(0.0, P[0] * D1[0] + P[1] * D1[1], 1e-12);  // square to the radius
    EXPECT_NEAR(2.0, sqrt(P[0] * P[0] + P[1] * P[1]), 1e-12);
  }
  ag_ret_bez(&pow);
}

/* Point and derivatives 0..nd of a spline at t on the span [U[k], U[k+1]]
 * by the Cox-de Boor basis (the textbook triangle with its derivative
 * rows), then the quotient rule: the truth the evaluator is held to.
 * U: all node knots; P: the m+n stored points from node0 (the spline's
 * first m-1 knots precede node0). */
std::vector<std::vector<double>> TextbookDerivatives(const std::vector<double> &U, int m, int dim,
                                                    int rat, const std::vector<double> &P,
                                                    int span, double t, int nd) {
  // Basis functions N[j][r] of degree j, and their derivatives by the
  // NURBS Book's A2.3.
  const int p = m, s = span + m - 1;  // knot index of the span's start in U
  std::vector<std::vector<double>> ndu(p + 1, std::vector<double>(p + 1)), a(2, std::vector<double>(p + 1));
  std::vector<double> left(p + 1), right(p + 1);
  ndu[0][0] = 1.0;
  for (int j = 1; j <= p; j++) {
    left[j] = t - U[s + 1 - j];
    right[j] = U[s + j] - t;
    double saved = 0.0;
    for (int r = 0; r < j; r++) {
      ndu[j][r] = right[r + 1] + left[j - r];
      const double temp = ndu[r][j - 1] / ndu[j][r];
      ndu[r][j] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    ndu[j][j] = saved;
  }
  std::vector<std::vector<double>> ders(nd + 1, std::vector<double>(p + 1, 0.0));
  for (int j = 0; j <= p; j++) ders[0][j] = ndu[j][p];
  for (int r = 0; r <= p; r++) {
    int s1 = 0, s2 = 1;
    a[0][0] = 1.0;
    for (int k = 1; k <= nd && k <= p; k++) {
      double d = 0.0;
      const int rk = r - k, pk = p - k;
      if (r >= k) {
        a[s2][0] = a[s1][0] / ndu[pk + 1][rk];
        d = a[s2][0] * ndu[rk][pk];
      }
      const int j1 = rk >= -1 ? 1 : -rk, j2 = r - 1 <= pk ? k - 1 : p - r;
      for (int j = j1; j <= j2; j++) {
        a[s2][j] = (a[s1][j] - a[s1][j - 1]) / ndu[pk + 1][rk + j];
        d += a[s2][j] * ndu[rk + j][pk];
      }
      if (r <= pk) {
        a[s2][k] = -a[s1][k - 1] / ndu[pk + 1][r];
        d += a[s2][k] * ndu[r][pk];
      }
      ders[k][r] = d;
      std::swap(s1, s2);
    }
  }
  double f = p;
  for (int k = 1; k <= nd && k <= p; k++) {
    for (int j = 0; j <= p; j++) ders[k][j] *= f;
    f *= p - k;
  }
  const int w = rat ? dim + 1 : dim;
  std::vector<std::vector<double>> H(nd + 1, std::vector<double>(w, 0.0));
  for (int k = 0; k <= nd; k++)
    for (int j = 0; j <= p; j++) {
      const double *q = &P[(size_t)(span + j) * w];
      const double wt = rat == 1 ? q[dim] : 1.0;
      for (int c = 0; c < w; c++) H[k][c] += ders[k][j] * (c < dim ? q[c] * wt : q[c]);
    }
  if (!rat) return H;
  // Quotient rule on the homogeneous derivatives.
  std::vector<std::vector<double>> D(nd + 1, std::vector<double>(dim));
  for (int k = 0; k <= nd; k++) {
    for (int c = 0; c < dim; c++) {
      double v = H[k][c];
      double binom = 1.0;
      for (int i = 1; i <= k; i++) {
        binom = binom * (k - i + 1) / i;
        v -= binom * H[i][dim] * D[k - i][c];
      }
      D[k][c] = v / H[0][dim];
    }
  }
  return D;
}

TEST(Evaluation, ShortSpansMatchTheTextbookBasisInAnyOrder) {
  // Degrees 1 to 3, one to three coordinates, polynomial, homogeneous and
  // non-homogeneous storage, uneven knots with a double knot: every
  // derivative the evaluator gives agrees with the basis-function sum,
  // in order along the curve and at random, and the same parameter gives
  // the same bits whatever was evaluated before.
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> coord(-3.0, 3.0), weight(0.5, 2.0), unit(0.0, 1.0);
  for (int m = 1; m <= 3; m++)
    for (int dim = 1; dim <= 3; dim++)
      for (int rat : {0, -1, 1}) {
        SCOPED_TRACE(testing::Message() << "m " << m << " dim " << dim << " rat " << rat);
        const int n = 6, w = rat ? dim + 1 : dim;
        std::vector<double> U;
        for (int i = 0; i < m - 1; i++) U.push_back(0.0);
        double k = 0.0;
        for (int i = 0; i <= n; i++) {
          U.push_back(k);
          k += i == 2 && m > 1 ? 0.0 : 0.3 + unit(rng);  // a double knot after the third
        }
        for (int i = 0; i < m - 1; i++) U.push_back(U.back());
        std::vector<double> P;
        for (int i = 0; i < m + n; i++) {
          const double wt = weight(rng);
          for (int c = 0; c < dim; c++) P.push_back(rat == -1 ? coord(rng) * wt : coord(rng));
          if (rat) P.push_back(wt);
        }
        SplinePtr bs(MakeSpline(dim, m, U, P, rat));
        ASSERT_TRUE(bs);
        std::vector<double> ts;
        for (int i = 0; i <= 400; i++) ts.push_back(U[m - 1] + (U[m - 1 + n] - U[m - 1]) * i / 400.0);
        std::vector<double> shuffled = ts;
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        std::vector<std::vector<double>> first(ts.size());
        for (int pass = 0; pass < 2; pass++) {
          const std::vector<double> &order = pass ? shuffled : ts;
          for (double t : order) {
            const int nd = m < 3 ? m + (rat ? 1 : 0) : 3;
            Chain c;
            ASSERT_GE(ag_eval_crv_w(t, nd, bs.get(), c.c), 0) << t;
            // The span the evaluator took (t at a knot: either side).
            int span = 0;
            for (AG_CNODE *x = bs->node0; x != bs->node; x = x->next) span++;
            const auto truth = TextbookDerivatives(U, m, dim, rat, P, span, t, nd);
            const double *got[4] = {c.P, c.D1, c.D2, c.D3};
            for (int d = 0; d <= nd; d++)
              for (int q = 0; q < dim; q++)
                EXPECT_NEAR(got[d][q], truth[d][q], 1e-11 * (1.0 + fabs(truth[d][q])))
                    << "t " << t << " order " << d;
            const size_t at = std::find(ts.begin(), ts.end(), t) - ts.begin();
            std::vector<double> bits(c.P, c.P + dim);
            bits.insert(bits.end(), c.D1, c.D1 + (nd >= 1 ? dim : 0));
            if (pass == 0)
              first[at] = bits;
            else
              EXPECT_EQ(0, memcmp(first[at].data(), bits.data(), bits.size() * sizeof(double)))
                  << "t " << t;
          }
        }
        if (rat) {
          // The stored values read as a polynomial of one more coordinate
          // are another curve: each reading gives its own.
          const double t = 0.3 * U[m - 1] + 0.7 * U[m];
          for (int twice = 0; twice < 2; twice++) {
            Chain h, r;
            ASSERT_GE(ag_eval_crv_w(t, 0, bs.get(), r.c), 0);  // the cursor to the first span
            ASSERT_EQ(0, ag_eval_bs_homog(t, 0, bs.get(), h.c));
            const auto plain = TextbookDerivatives(U, m, w, 0, P, 0, t, 0);
            const auto quotient = TextbookDerivatives(U, m, dim, rat, P, 0, t, 0);
            for (int q = 0; q < w; q++) EXPECT_NEAR(h.P[q], plain[0][q], 1e-12 * (1 + fabs(plain[0][q])));
            for (int q = 0; q < dim; q++)
              EXPECT_NEAR(r.P[q], quotient[0][q], 1e-12 * (1 + fabs(quotient[0][q])));
          }
        }
        // Every stored value of the span's points, and its end knot, edited
        // in place is seen at once (and undone, at once too).
        const double t = 0.5 * (U[m - 1] + U[m]);
        AG_CNODE *x = bs->node0;
        for (int j = 0; j <= m; j++, x = x->next)
          for (int q = 0; q <= w; q++) {
            SCOPED_TRACE(testing::Message() << "point " << j << " value " << q);
            const bool knot = q == w;
            if (knot && j != 1) continue;
            double &stored = knot ? *x->t : x->Pw[q];
            double &model = knot ? U[m] : P[(size_t)j * w + q];
            const double delta = knot ? 0.125 : 1.0;
            Chain before, after, back;
            ASSERT_GE(ag_eval_crv_w(t, 1, bs.get(), before.c), 0);
            const double kept = stored, kept_model = model;
            stored += delta;
            model += delta;
            ASSERT_GE(ag_eval_crv_w(t, 1, bs.get(), after.c), 0);
            const auto truth = TextbookDerivatives(U, m, dim, rat, P, 0, t, 1);
            bool moved = false;
            for (int c = 0; c < dim; c++) {
              EXPECT_NEAR(after.P[c], truth[0][c], 1e-12 * (1.0 + fabs(truth[0][c])));
              EXPECT_NEAR(after.D1[c], truth[1][c], 1e-11 * (1.0 + fabs(truth[1][c])));
              moved = moved || before.P[c] != after.P[c] || before.D1[c] != after.D1[c];
            }
            EXPECT_TRUE(moved);
            stored = kept;
            model = kept_model;
            ASSERT_GE(ag_eval_crv_w(t, 1, bs.get(), back.c), 0);
            EXPECT_EQ(0, memcmp(before.P, back.P, (size_t)dim * sizeof(double)));
          }
      }
}

TEST(Evaluation, TaylorSum) {
  const double c[3] = {1, 1, 2};
  EXPECT_EQ(ag_poly_horner(2.0, c, 2), 7.0);
  EXPECT_EQ(ag_poly_horner(2.0, c, 0), 1.0);
}

TEST(Basis, Quadratic) {
  const double knots[] = {0, 0, 0, 1, 2, 3, 4, 4, 5, 5, 5};
  const double *U = knots + 4;  // the span [2, 3]
  double N[3];
  ag_bs_basis_d(U, 2, 2.5, N, 0);
  EXPECT_DOUBLE_EQ(N[0], 1.0 / 8);
  EXPECT_DOUBLE_EQ(N[1], 6.0 / 8);
  EXPECT_DOUBLE_EQ(N[2], 1.0 / 8);
  ag_bs_basis_d(U, 2, 2.5, N, 3);
  EXPECT_EQ(N[0] + N[1] + N[2], 0.0);
  // All orders at once agree with one order at a time; derivatives of the
  // partition of unity sum to zero.
  const double *V = knots + 5;  // the span [3, 4]
  double r0[3], r1[3], r2[3], r3[3];
  double *rows[4] = {r0, r1, r2, r3};
  ag_bs_basis_all(V, 2, 3.3, rows, 3);
  for (int d = 0; d <= 3; d++) {
    double one[3];
    ag_bs_basis_d(V, 2, 3.3, one, d);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(rows[d][i], one[i], 1e-15) << d;
  }
  EXPECT_NEAR(r0[0] + r0[1] + r0[2], 1.0, 1e-15);
  EXPECT_NEAR(r1[0] + r1[1] + r1[2], 0.0, 1e-15);
}

TEST(Basis, RationalFrameWithEqualWeights) {
  double w0[3] = {0.25, 0.5, 0.25}, w1[3] = {-1, 0, 1};
  double *W[2] = {w0, w1};
  const double M[3] = {2, 2, 2};
  double v0[3], v1[3];
  double *V[2] = {v0, v1};
  ag_set_frame(2, W, 1, M, V);
  for (int i = 0; i < 3; i++) {
    EXPECT_DOUBLE_EQ(v0[i], w0[i]);
    EXPECT_DOUBLE_EQ(v1[i], w1[i]);
  }
}

/* Spans for the index tests: simple, double and triple knots and a
 * zero-length span. */
SplinePtr RaggedCubic(int spans) {
  std::vector<double> knots = {0, 0, 0};
  double k = 0;
  for (int i = 0; i < spans; i++) {
    k += (i % 7 == 3) ? 0.0 : 0.5 + (i % 3);  // a double knot now and then
    knots.push_back(k);
  }
  knots.push_back(k);
  knots.push_back(k);
  const int n = (int)knots.size() - 5;
  return SplinePtr(MakeSpline(1, 3, knots, std::vector<double>(n + 3, 1.0)));
}

TEST(SpanIndex, PicksTheNodeTheWalkPicks) {
  SplinePtr bs = RaggedCubic(200);
  ASSERT_NE(bs, nullptr);
  ASSERT_GE(bs->n, AG_BS_INDEX_MIN_SPANS);
  const double lo = *bs->node0->next->t, hi = *bs->noden->prev->t;
  std::vector<double> ts;
  for (const AG_CNODE *x = bs->node0; x != bs->noden; x = x->next) {
    ts.push_back(*x->t);
    ts.push_back(nextafter(*x->t, -1e9));
    ts.push_back(nextafter(*x->t, 1e9));
    ts.push_back(0.5 * (*x->t + *x->next->t));
  }
  std::mt19937_64 rng(1);
  std::uniform_real_distribution<double> u(lo, hi);
  for (int i = 0; i < 2000; i++) ts.push_back(u(rng));
  int compared = 0;
  for (double t : ts) {
    if (t < lo || t >= hi) continue;
    AG_CNODE *hint = bs->node0;
    const AG_CNODE *walked = ag_bs_span_walk(hint, t);
    ASSERT_EQ(ag_bs_span_find(bs.get(), hint, t), walked) << t;
    compared++;
  }
  EXPECT_GT(compared, 2000);
  EXPECT_NE(bs->span_index, nullptr);  // the long searches built it
}

TEST(SpanIndex, EditsInvalidateIt) {
  SplinePtr bs = RaggedCubic(100);
  const double t = 0.75 * *bs->noden->prev->t;
  ag_bs_span_find(bs.get(), bs->node0, t);
  ASSERT_NE(bs->span_index, nullptr);
  // Insert a knot by hand: a new node and a new control point.
  AG_CNODE *at = ag_bs_span_walk(bs->node0, t);
  double *knot = (double *)ag_mem_alloc(sizeof(double));
  *knot = 0.5 * (*at->t + *at->next->t);
  double *Pw = (double *)ag_mem_alloc(sizeof(double));
  *Pw = 1.0;
  ag_bld_node(at->next, at, Pw, knot);
  bs->n++;
  EXPECT_EQ(ag_bs_span_find(bs.get(), bs->node0, *knot), at->next);
  // Move a knot value in place: the live list has the last word.
  *at->t = 0.5 * (*at->prev->t + *at->t);
  const double s = nextafter(*at->t, -1e9);
  EXPECT_EQ(ag_bs_span_find(bs.get(), bs->node0, s), ag_bs_span_walk(bs->node0, s));
  // Remove the node again.
  const double removed = *knot;
  AG_CNODE *added = at->next;
  ag_db_node(&added, 1);
  bs->n--;
  EXPECT_EQ(ag_bs_span_find(bs.get(), bs->node0, removed), ag_bs_span_walk(bs->node0, removed));
}

TEST(SpanIndex, EvaluationAllocatesNothingOnceWarm) {
  SplinePtr bs = UniformCubic(300);
  Chain c;
  std::mt19937_64 rng(2);
  std::uniform_real_distribution<double> u(0, 300);
  for (int i = 0; i < 10; i++) ag_eval_crv_w(u(rng), 1, bs.get(), c.c);  // warm-up
  double P[3], D[3];
  ag_eval1_1(1.0, bs.get(), P, D);
  MallocFailure count(INT_MAX);
  for (int i = 0; i < 2000; i++) {
    ag_eval_crv_w(u(rng), 1, bs.get(), c.c);
    ag_eval1_1(u(rng), bs.get(), P, D);
    ag_eval_crv_w(i * 0.15, 1, bs.get(), c.c);
  }
  EXPECT_EQ(count.calls(), 0);
}

TEST(Evaluation, WorkArraysThatCannotGrowFailTheEvaluation) {
  SplinePtr bs(MakeClamped(2, 9, std::vector<double>(2 * 12, 1.0)));  // degree 9
  ag_eval_bs_cache_free();
  double P[2] = {7, 7};
  double *out[1] = {P};
  bs->node = bs->node0;
  {
    MallocFailure fail(2);
    EXPECT_EQ(ag_eval_bs_core(0.5, 0, bs.get(), out), -5);
  }
  EXPECT_EQ(P[0], 7.0);
  EXPECT_EQ(ag_eval_bs_core(0.5, 0, bs.get(), out), 0);
  EXPECT_EQ(P[0], 1.0);
}

TEST(Evaluation, DegenerateStartTangentFollowsTheControlPolygon) {
  // A clamped cubic whose first two control points coincide.
  SplinePtr bs(MakeClamped(3, 3, {1, 1, 0, 1, 1, 0, 4, 5, 0, 6, 5, 1, 8, 2, 2}));
  double T[3];
  EXPECT_GE(ag_eval1_tan(0.0, bs.get(), T), 0);
  EXPECT_NEAR(T[0], 0.6, 1e-15);
  EXPECT_NEAR(T[1], 0.8, 1e-15);
  EXPECT_NEAR(T[2], 0.0, 1e-15);
  // At the end the polygon's last differing point leads in.
  SplinePtr end(MakeClamped(2, 2, {0, 0, 3, 4, 3, 4}));
  EXPECT_GE(ag_eval1_tan_left(1.0, end.get(), T), 0);
  EXPECT_NEAR(T[0], 0.6, 1e-15);
  EXPECT_NEAR(T[1], 0.8, 1e-15);
}

TEST(Evaluation, PlaneOfSplines) {
  SplinePtr line(MakeClamped(3, 1, {0, 0, 0, 1, 2, 3}));
  double P[3], X[3], Y[3], N[3];
  EXPECT_EQ(ag_ob_plane(line.get(), P, X, Y, N), 1);
  EXPECT_EQ(ag_v_len(N, 3), 0.0);
  EXPECT_EQ(ag_v_len(Y, 3), 0.0);
  // A half circle in the plane x + z = 2 (rational, two quarter arcs).
  const double h = M_SQRT1_2;
  SplinePtr arc(MakeSpline(3, 2, {0, 0, 0.5, 0.5, 1, 1},
                           {1, 0, 1, 1, 1, 1, 1, h, 0, 1, 2, 1, -1, 1, 3, h, -1, 0, 3, 1}, 1));
  ASSERT_EQ(ag_ob_plane(arc.get(), P, X, Y, N), 0);
  EXPECT_NEAR(fabs(N[0]), h, 1e-12);
  EXPECT_NEAR(N[1], 0.0, 1e-12);
  EXPECT_NEAR(N[0], N[2], 1e-12);
  EXPECT_NEAR(ag_v_dot(X, N, 3), 0.0, 1e-12);
}

}  // namespace

// Each thread evaluates with work arrays and a wrapper record of its own:
// threads evaluating different splines at once (degree 9 takes the work
// arrays, the cubic the wrapper and the cursor) get exactly the values of
// one thread alone, and a thread's arrays are freed when it ends (ASan).
TEST(Evaluation, ThreadsEvaluateDifferentSplinesAtOnce) {
  const int kThreads = 4, kSamples = 400, kRounds = 25;
  std::vector<SplinePtr> high, cubic;
  std::vector<std::vector<double>> expect(kThreads);
  for (int k = 0; k < kThreads; k++) {
    std::mt19937_64 rng(100 + k);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<double> cv;
    for (int i = 0; i < 2 * 14; i++) cv.push_back(u(rng));
    high.emplace_back(MakeClamped(2, 9, cv));
    cubic.push_back(UniformCubic(6 + k));
  }
  auto sample = [&](int k, std::vector<double> *out) {
    AG_SPLINE *a = high[k].get(), *b = cubic[k].get();
    const double a0 = *a->node0->t, a1 = *a->noden->t, b0 = *b->node0->t, b1 = *b->noden->t;
    for (int i = 0; i < kSamples; i++) {
      const double s = (double)i / (kSamples - 1);
      Chain c;
      if (ag_eval_crv_w(a0 + s * (a1 - a0), 2, a, c.c) < 0) return false;
      out->insert(out->end(), {c.P[0], c.P[1], c.D1[0], c.D1[1], c.D2[0], c.D2[1]});
      if (ag_eval_crv_w(b0 + s * (b1 - b0), 1, b, c.c) < 0) return false;
      out->insert(out->end(), {c.P[0], c.P[1], c.P[2], c.D1[0], c.D1[1], c.D1[2]});
    }
    return true;
  };
  for (int k = 0; k < kThreads; k++) ASSERT_TRUE(sample(k, &expect[k]));
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int k = 0; k < kThreads; k++)
    threads.emplace_back([&, k] {
      for (int r = 0; r < kRounds; r++) {
        std::vector<double> got;
        if (!sample(k, &got) || got != expect[k]) mismatches[k]++;
      }
    });
  for (std::thread &t : threads) t.join();
  for (int k = 0; k < kThreads; k++) EXPECT_EQ(mismatches[k], 0) << "thread " << k;
}
