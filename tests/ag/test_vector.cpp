// Vector and scalar routines: normalisation, cross-product classes and
// frames, homogeneous conversion, integer powers, periodic wrapping,
// binomial coefficients and conic weights, against exact values.
#include <gtest/gtest.h>
#include <math.h>

#include "ag/ag.h"

namespace {

TEST(Vector, Unit) {
  double tiny[3] = {1e-53, 0, 0};
  EXPECT_EQ(ag_v_unit(tiny, 3), 0);
  EXPECT_EQ(tiny[0], 0.0);
  double v[2] = {3, 4};
  EXPECT_EQ(ag_v_unit(v, 2), 1);
  EXPECT_DOUBLE_EQ(v[0], 0.6);
  EXPECT_DOUBLE_EQ(v[1], 0.8);
  double out[2];
  const double a[2] = {3, 4};
  EXPECT_EQ(ag_v_unit_tol(a, out, 2, 6.0), 0);  // shorter than the tolerance
  EXPECT_EQ(out[0], 3.0);
  EXPECT_EQ(ag_v_unit_tol(a, out, 2, 5.0), 1);
  EXPECT_DOUBLE_EQ(out[1], 0.8);
  int error = 0;
  const double zero[3] = {0, 0, 0};
  ag_v_unit_safe(zero, out, 2, &error);
  EXPECT_EQ(error, -1);
  EXPECT_EQ(out[0], 0.0);
  EXPECT_EQ(out[1], 1.0);
}

TEST(Vector, CrossProductClasses) {
  struct Case {
    double a[3], b[3];
    int cls;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 0}, 3}, {{0, 0, 0}, {1, 0, 0}, 1},
      {{1, 0, 0}, {0, 0, 0}, 2}, {{1, 0, 0}, {2, 0, 0}, 4},
      {{1, 0, 0}, {-3, 1e-12, 0}, 4}, {{1, 0, 0}, {0, 1, 0}, 0},
  };
  for (const Case &c : cases) {
    double n[3];
    EXPECT_EQ(ag_v_cross_par(c.a, c.b, n), c.cls);
  }
  double n[3];
  const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
  ag_v_cross_par(x, y, n);
  EXPECT_EQ(n[2], 1.0);
  double self[3] = {1, 2, 3};
  ag_v_cross(self, y, self);  // output may alias an input
  EXPECT_EQ(self[0], -3.0);
  EXPECT_EQ(self[1], 0.0);
  EXPECT_EQ(self[2], 1.0);
}

TEST(Vector, Frame) {
  double u[3], v[3], w[3];
  const double a[3] = {0, 0, 2};
  ag_v_frame(a, u, v, w);
  EXPECT_EQ(u[2], 1.0);
  EXPECT_EQ(v[0], 1.0);
  EXPECT_EQ(v[1], 0.0);
  EXPECT_EQ(v[2], 0.0);
  EXPECT_EQ(w[0], 0.0);
  EXPECT_EQ(w[1], 1.0);
  EXPECT_EQ(w[2], 0.0);
  // Any direction gives an orthonormal right-handed frame.
  const double b[3] = {0.3, -2.0, 0.7};
  ag_v_frame(b, u, v, w);
  EXPECT_NEAR(ag_v_dot(u, v, 3), 0.0, 1e-15);
  EXPECT_NEAR(ag_v_len(v, 3), 1.0, 1e-15);
  EXPECT_NEAR(ag_v_triple(u, v, w), 1.0, 1e-15);
  const double zero[3] = {0, 0, 0};
  ag_v_frame(zero, u, v, w);
  EXPECT_EQ(ag_v_len(w, 3), 0.0);
}

TEST(Vector, HomogeneousAndRationalCombination) {
  const double euc[3] = {1, 2, 4};  // (1, 2) with weight 4
  double hom[3], back[3];
  ag_v_euc_to_hom(euc, hom, 2);
  EXPECT_EQ(hom[0], 4.0);
  EXPECT_EQ(hom[2], 4.0);
  ag_v_hom_to_euc(hom, back, 2);
  EXPECT_EQ(back[1], 2.0);
  // Rational blend of (0, 0; w 1) and (2, 0; w 3) at s = 0.5: the weight is
  // the blend of the weights, the point moves towards the heavier end.
  const double a[3] = {0, 0, 1}, b[3] = {2, 0, 3};
  double c[3];
  ag_v_comb_rat(0.5, 0.5, a, b, c, 1, 2);
  EXPECT_EQ(c[2], 2.0);
  EXPECT_DOUBLE_EQ(c[0], 1.5);
  ag_v_comb_rat(0.25, 0.75, a, b, c, 0, 2);
  EXPECT_EQ(c[0], 0.5);
}

TEST(Vector, PerpAndDet) {
  const double a[2] = {1, 2};
  double b[2];
  ag_v_perp(nullptr, 0, a, b, 2);
  EXPECT_EQ(b[0], -2.0);
  EXPECT_EQ(b[1], 1.0);
  ag_v_perp(nullptr, 1, a, b, 2);
  EXPECT_EQ(b[0], 2.0);
  EXPECT_EQ(b[1], -1.0);
  const double z[3] = {0, 0, 1}, x[3] = {1, 0, 0};
  double p[3];
  ag_v_perp(z, 1, x, p, 3);
  EXPECT_EQ(p[1], -1.0);
  const double y[3] = {0, 1, 0};
  EXPECT_EQ(ag_v_det(x, y, z, 3), 1.0);
  EXPECT_EQ(ag_v_det(nullptr, x, y, 2), 1.0);
  const double values[4] = {2, 7, 7, -1};
  EXPECT_EQ(ag_v_max_index(values, 4), 1);
  EXPECT_EQ(ag_v_min_index(values, 4), 3);
  EXPECT_EQ(ag_v_max_index(values, 0), -1);
}

TEST(Scalar, IntegerPowers) {
  EXPECT_EQ(ag_pow_int(2.0, -3), 0.125);
  EXPECT_EQ(ag_pow_int(-1.5, 0), 1.0);
  const double x = 1.0000001234567;
  const double x2 = x * x, x4 = x2 * x2, x8 = x4 * x4;
  EXPECT_EQ(ag_pow_int(x, 13), (x8 * x4) * x);
  for (int k = -20; k <= 40; k++)
    EXPECT_NEAR(ag_pow_int(1.1, k), pow(1.1, k), 1e-14 * pow(1.1, k)) << k;
}

TEST(Scalar, ClampAndWrap) {
  EXPECT_EQ(ag_clamp(-1, 0, 2), 0.0);
  EXPECT_EQ(ag_clamp(3, 0, 2), 2.0);
  double x = 5;
  EXPECT_EQ(ag_v_clamp_in(&x, 0, 2), 1);
  EXPECT_EQ(x, 2.0);
  x = 0;
  EXPECT_EQ(ag_v_clamp_in(&x, 0, 2), -1);
  x = 1;
  EXPECT_EQ(ag_v_clamp_in(&x, 0, 2), 0);
  const double lo = 1.0, hi = 5.0, L = hi - lo;
  EXPECT_EQ(ag_param_wrap(hi, lo, hi), lo);
  EXPECT_EQ(ag_param_wrap(lo - 0.25 * L, lo, hi), lo + 0.75 * L);
  EXPECT_EQ(ag_param_wrap(hi + 2.5 * L, lo, hi), lo + 0.5 * L);
  double t = hi;
  ag_param_periodic(lo, hi, &t);
  EXPECT_EQ(t, hi);  // inside the closed interval: unchanged
  t = hi + 0.25 * L;
  ag_param_periodic(lo, hi, &t);
  EXPECT_EQ(t, lo + 0.25 * L);
  t = hi + L;  // wraps onto lo exactly: kept at the end
  ag_param_periodic(lo, hi, &t);
  EXPECT_EQ(t, hi);
  t = lo - 0.5 * L;
  ag_param_periodic(lo, hi, &t);
  EXPECT_EQ(t, lo + 0.5 * L);
}

TEST(Scalar, LerpParam) {
  double t = 0.25;
  EXPECT_EQ(ag_lerp_param(2, 6, &t), 0);
  EXPECT_EQ(t, 3.0);
  t = AG_PARAM_UNSET;
  EXPECT_EQ(ag_lerp_param(2, 6, &t), 1);
  EXPECT_EQ(t, AG_PARAM_UNSET);
  EXPECT_EQ(ag_lerp_param(2, 6, nullptr), 1);
}

TEST(Scalar, Binomials) {
  EXPECT_EQ(ag_binom(10, 5), 252.0);
  EXPECT_EQ(ag_binom(5, 7), 0.0);
  EXPECT_EQ(ag_binom(5, -1), 0.0);
  EXPECT_EQ(ag_binom(0, 0), 1.0);
  // Through the memo (odd n), beside it and above it, against the table:
  // exact while the values are below 2^53, within rounding above.
  for (int n = 0; n < AG_BINOM_ROWS; n++)
    for (int k = 0; k <= n; k++) {
      const double exact = (double)ag_binom_rows[n][k];
      if (exact < 9007199254740992.0)
        ASSERT_EQ(ag_binom(n, k), exact) << n << " " << k;
      else
        ASSERT_NEAR(ag_binom(n, k), exact, 4e-16 * exact) << n << " " << k;
    }
  EXPECT_EQ(ag_binom(51, 20), ag_binom(51, 20));  // memo hit
  EXPECT_EQ(ag_binom(100, 3), 161700.0);
  EXPECT_NEAR(ag_binom(120, 60), 9.661490884036332e34, 1e21);  // math.comb
}

TEST(Scalar, ConicWeight) {
  // The quarter circle from (1, 0) to (0, 1) with apex (1, 1) has middle
  // weight cos 45 degrees; it passes through (1/sqrt2, 1/sqrt2).
  const double P0[3] = {1, 0, 0}, P1[3] = {1, 1, 0}, P2[3] = {0, 1, 0};
  const double r = sqrt(0.5), S[3] = {r, r, 0}, N[3] = {0, 0, 1};
  EXPECT_NEAR(ag_conic_weight(P0, P1, P2, S, N, 3), sqrt(0.5), 1e-15);
  EXPECT_NEAR(ag_conic_weight(P0, P1, P2, S, nullptr, 2), sqrt(0.5), 1e-15);
  // A parabola (weight 1) through its shoulder point.
  const double Q[2] = {0.75, 0.75};
  EXPECT_NEAR(ag_conic_weight(P0, P1, P2, Q, nullptr, 2), 1.0, 1e-15);
  // S on the end point: the construction degenerates.
  EXPECT_EQ(ag_conic_weight(P0, P1, P2, P0, nullptr, 2), 1.0);
}

TEST(Vector, ElementWise) {
  const double a[3] = {1, 2, 3}, b[3] = {4, 5, 6}, c[3] = {-1, 0, 1},
               d[3] = {2, 2, 2};
  double r[3];
  ag_v_comb4(1, a, 2, b, 3, c, 4, d, r, 3);
  EXPECT_EQ(r[0], 1 + 8 - 3 + 8.0);
  ag_v_add_comb(a, 2, b, -1, c, r, 3);
  EXPECT_EQ(r[2], 3 + 12 - 1.0);
  ag_v_comb_sub(2, a, 1, b, c, r, 3);
  EXPECT_EQ(r[0], 2 + 4 + 1.0);
  ag_v_mul_s(0.5, a, b, r, 3);
  EXPECT_EQ(r[2], 9.0);
  EXPECT_EQ(ag_v_dot_diff(b, a, d, 3), 18.0);
  EXPECT_EQ(ag_v_dist_l1(a, b, 3), 9.0);
  const double small[3] = {1e-17, -2, -1e-15};
  ag_v_chop(small, r, 3);
  EXPECT_EQ(r[0], 0.0);
  EXPECT_EQ(r[1], -2.0);
  EXPECT_EQ(r[2], -1e-15);  // not below machine epsilon
  double s[3] = {1, 2, 3}, t[3] = {7, 8, 9};
  ag_v_swap(s, t, 3);
  EXPECT_EQ(s[0], 7.0);
  EXPECT_EQ(t[2], 3.0);
}

}  // namespace
