// Tests of cubic Bezier construction: evaluation of four-point cubics
// against the general Bezier evaluator, pieces through points at their
// chord-length parameters, end-tangent handles, handle fitting to a
// sample, the closest parameter on a cubic, and the torus point with its
// derivatives checked by finite differences.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "af_test_util.h"

namespace {

double Dist(int dim, const double *a, const double *b) {
  double s = 0;
  for (int i = 0; i < dim; i++) s += (a[i] - b[i]) * (a[i] - b[i]);
  return sqrt(s);
}

// Point of the Bezier piece with the given cvs (packed, dim each) at t.
std::vector<double> BezierAt(int dim, const std::vector<const double *> &cvs, double t) {
  // The evaluator reads one contiguous array, so the separately stored vertices are copied end to
  // end first.
  std::vector<double> packed;
  for (const double *p : cvs) packed.insert(packed.end(), p, p + dim);
  std::vector<double> out(dim);
  double *o[1] = {out.data()};
  // The order is the number of vertices, so the helper serves quadratics and cubics alike. A
  // nonfatal check is needed because fatal ones cannot be used in a function that returns a value.
  EXPECT_EQ(0, AF_EvBezierDer(dim, 0, (int)cvs.size(), packed.data(), 0, 1, t, 0, o));
  return out;
}

// Compares the four-point evaluator with the general one in value and first derivative. The
// parameter 1.5 lies outside [0, 1], so both have to extrapolate the same polynomial.
TEST(CubicBezier, EvaluationMatchesTheGeneralEvaluator) {
  std::mt19937_64 rng(1);
  std::uniform_real_distribution<double> u(-5, 5);
  double P[4][3];
  for (auto &p : P)
    for (double &c : p) c = u(rng);
  const double packed[] = {P[0][0], P[0][1], P[0][2], P[1][0], P[1][1], P[1][2],
                           P[2][0], P[2][1], P[2][2], P[3][0], P[3][1], P[3][2]};
  for (double t : {0.0, 1.0, 0.5, 0.25, 0.9, 0.01, 1.5}) {
    double A[3], dA[3], B[3], dB[3], onlyP[3], onlyD[3];
    AF_EvCubicBezier(3, P[0], P[1], P[2], P[3], t, A, dA);
    // Either output may be null. The exact comparisons below demand that leaving one out does not
    // change the other by even a rounding error.
    AF_EvCubicBezier(3, P[0], P[1], P[2], P[3], t, onlyP, nullptr);
    AF_EvCubicBezier(3, P[0], P[1], P[2], P[3], t, nullptr, onlyD);
    double *out[2] = {B, dB};
    ASSERT_EQ(0, AF_EvBezierDer(3, 0, 4, packed, 0, 1, t, 1, out));
    for (int k = 0; k < 3; k++) {
      EXPECT_NEAR(B[k], A[k], 1e-13) << t;
      EXPECT_NEAR(dB[k], dA[k], 1e-12) << t;
      EXPECT_EQ(A[k], onlyP[k]);
      EXPECT_EQ(dA[k], onlyD[k]);
    }
  }
  double M[3];
  AF_EvCubicBezier(3, P[0], P[1], P[2], P[3], 0.5, M, nullptr);
  // At t = 0.5 the Bernstein weights are 1/8, 3/8, 3/8 and 1/8, which gives a check independent of
  // the other evaluator.
  for (int k = 0; k < 3; k++)
    EXPECT_NEAR((P[0][k] + 3 * P[1][k] + 3 * P[2][k] + P[3][k]) / 8, M[k], 1e-14);
}

TEST(CubicBezier, QuadraticThroughThreePointsPassesTheMiddleAtItsChordParameter) {
  std::mt19937_64 rng(2);
  std::uniform_real_distribution<double> u(-5, 5);
  for (int i = 0; i < 20; i++) {
    double P0[3], P1[3], P2[3], Q1[3];
    for (int k = 0; k < 3; k++) P0[k] = u(rng), P1[k] = u(rng), P2[k] = u(rng);
    AF_QuadraticBezierThrough3Points(3, P0, P1, P2, Q1);
    const double d0 = Dist(3, P0, P1), d1 = Dist(3, P1, P2);
    // The curve must reach P1 at the fraction of the polygon length travelled so far: with
    // distances 1 and 3 that is t = 0.25.
    const std::vector<double> at = BezierAt(3, {P0, Q1, P2}, d0 / (d0 + d1));
    EXPECT_LT(Dist(3, at.data(), P1), 1e-12);
  }
  // A middle point on an end gives the chord midpoint.
  const double A[] = {0, 0}, B[] = {4, 2};
  double Q[2];
  // With the middle point on the start the chord parameter is 0, where the middle vertex has no
  // influence and cannot be solved for. The midpoint of (0, 0) and (4, 2) is expected instead.
  AF_QuadraticBezierThrough3Points(2, A, A, B, Q);
  EXPECT_EQ(2.0, Q[0]);
  EXPECT_EQ(1.0, Q[1]);
  AF_QuadraticBezierThrough3Points(2, A, B, B, Q);
  EXPECT_EQ(2.0, Q[0]);
}

TEST(CubicBezier, CubicThroughFourPointsAndItsDegenerateCases) {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> u(-5, 5);
  for (int i = 0; i < 20; i++) {
    double P[4][2], Q1[2], Q2[2];
    for (auto &p : P) p[0] = u(rng), p[1] = u(rng);
    AF_CubicBezierThrough4Points(2, P[0], P[1], P[2], P[3], Q1, Q2);
    // The inner points belong at d0/L and (d0 + d1)/L, the latter written as 1 - d2/L. For
    // distances 1, 2 and 1 these are 0.25 and 0.75.
    const double d0 = Dist(2, P[0], P[1]), d1 = Dist(2, P[1], P[2]), d2 = Dist(2, P[2], P[3]);
    const double L = d0 + d1 + d2;
    EXPECT_LT(Dist(2, BezierAt(2, {P[0], Q1, Q2, P[3]}, d0 / L).data(), P[1]), 1e-11);
    EXPECT_LT(Dist(2, BezierAt(2, {P[0], Q1, Q2, P[3]}, 1 - d2 / L).data(), P[2]), 1e-11);
  }
  // P1 on P0: the degree-raised quadratic through P0, P2, P3 (no third
  // difference), passing P2 at its chord parameter.
  const double P0[] = {0, 0}, P2[] = {1, 2}, P3[] = {4, 1};
  double Q1[2], Q2[2];
  AF_CubicBezierThrough4Points(2, P0, P0, P2, P3, Q1, Q2);
  // This is the third difference of the vertices, the coefficient of t cubed. It vanishes exactly
  // when the cubic is a quadratic raised in degree.
  for (int k = 0; k < 2; k++) EXPECT_NEAR(0.0, P3[k] - 3 * Q2[k] + 3 * Q1[k] - P0[k], 1e-14);
  // The distances are sqrt(5) and sqrt(10), so P2 is expected at t = 1 / (1 + sqrt(2)), about
  // 0.414.
  const double a = Dist(2, P0, P2), b = Dist(2, P2, P3);
  EXPECT_LT(Dist(2, BezierAt(2, {P0, Q1, Q2, P3}, a / (a + b)).data(), P2), 1e-13);
  // No length at all keeps the given points.
  const double Z[] = {1, 1};
  AF_CubicBezierThrough4Points(2, Z, P2, P3, Z, Q1, Q2);
  AF_CubicBezierThrough4Points(2, Z, Z, Z, Z, Q1, Q2);
  EXPECT_EQ(1.0, Q1[0]);
  EXPECT_EQ(1.0, Q2[1]);
}

// The chord is 6 long. A tangent along it gets a third of that, 2, and one at right angles gets 4,
// which is also the length when it points back. In the last row the ends get 3 and 2, so each
// handle follows its own tangent.
TEST(CubicBezier, EndTangentHandles) {
  const double P0[] = {0, 0}, P3[] = {6, 0};
  const double along[] = {1, 0}, up[] = {0, 1}, back[] = {-1, 0};
  const double diag[] = {sqrt(0.5), sqrt(0.5)};
  struct Case {
    const char *name;
    const double *T0, *T3;
    double a, b;  // expected handle lengths
  } cases[] = {
      {"along the chord", along, along, 2, 2},
      {"at right angles", up, up, 4, 4},
      {"pointing back", back, back, 4, 4},
      {"at 45 degrees", diag, along, 3, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    double P1[2], P2[2];
    EXPECT_EQ(0, AF_CubicBezierFromEndTangents(2, P0, c.T0, P3, c.T3, P1, P2));
    for (int k = 0; k < 2; k++) {
      EXPECT_NEAR(P0[k] + c.a * c.T0[k], P1[k], 1e-14);
      // The end tangent points in the direction of travel, so its handle is laid off backwards
      // from P3.
      EXPECT_NEAR(P3[k] - c.b * c.T3[k], P2[k], 1e-14);
    }
  }
  // Along the chord the cubic is the segment at uniform speed.
  double P1[2], P2[2];
  // The vertices fall at x = 0, 2, 4 and 6. Their equal steps of 2 give a constant derivative of 3
  // * 2 = 6.
  AF_CubicBezierFromEndTangents(2, P0, along, P3, along, P1, P2);
  for (double t : {0.1, 0.5, 0.8}) {
    double D[2];
    AF_EvCubicBezier(2, P0, P1, P2, P3, t, nullptr, D);
    EXPECT_NEAR(6.0, D[0], 1e-13);
    EXPECT_NEAR(0.0, D[1], 1e-13);
  }
  // A chord of zero length returns 1 and leaves both inner vertices on the end points.
  EXPECT_EQ(1, AF_CubicBezierFromEndTangents(2, P0, up, P0, up, P1, P2));
  EXPECT_EQ(0.0, P1[0]);
  EXPECT_EQ(0.0, P2[1]);
  EXPECT_EQ(-1, AF_CubicBezierFromEndTangents(0, P0, up, P3, up, P1, P2));
}

// Scaling both handles by s moves the point at a fixed t linearly in s. A sample taken from a
// cubic with a known factor must therefore give that factor back, whether it shortens or lengthens
// the handles.
TEST(CubicBezier, HandleScaleRecoversAKnownFactor) {
  const double P0[] = {0, 0, 0}, P1[] = {1, 2, 0}, P2[] = {3, 2, 1}, P3[] = {4, 0, 0};
  for (double s_true : {0.3, 1.0, 1.7})
    for (double t : {0.2, 0.5, 0.85}) {
      double S1[3], S2[3], Q[3], s = 0;
      for (int k = 0; k < 3; k++) {
        S1[k] = P0[k] + s_true * (P1[k] - P0[k]);
        S2[k] = P3[k] + s_true * (P2[k] - P3[k]);
      }
      AF_EvCubicBezier(3, P0, S1, S2, P3, t, Q, nullptr);
      EXPECT_EQ(0, AF_CubicHandleScale(3, P0, P1, P2, P3, t, Q, &s));
      EXPECT_NEAR(s_true, s, 1e-13);
    }
  double s = 0;
  // Both handles have zero length here, so no factor can move the curve. The call returns -1 and
  // still writes 1, replacing the 0 set above.
  EXPECT_EQ(-1, AF_CubicHandleScale(3, P0, P0, P3, P3, 0.5, P1, &s));
  EXPECT_EQ(1.0, s);
}

TEST(CubicBezier, FitScalesTheHandlesTowardTheSample) {
  const double P0[] = {0, 0}, P3[] = {10, 0};
  const double T0[] = {sqrt(0.5), sqrt(0.5)}, T3[] = {sqrt(0.5), -sqrt(0.5)};
  double E1[2], E2[2];
  AF_CubicBezierFromEndTangents(2, P0, T0, P3, T3, E1, E2);
  // A sample on the cubic whose handles are 1.3 times longer: the fit
  // moves the curve toward it, keeping the handle directions.
  double S1[2], S2[2], Pm[2];
  for (int k = 0; k < 2; k++) {
    S1[k] = P0[k] + 1.3 * (E1[k] - P0[k]);
    S2[k] = P3[k] + 1.3 * (E2[k] - P3[k]);
  }
  // The fit receives this sample without its parameter 0.4 and has to find one itself. That is why
  // the test asks for a distance under a fifth of the starting one, not for the factor 1.3.
  AF_EvCubicBezier(2, P0, S1, S2, P3, 0.4, Pm, nullptr);
  double P1[2], P2[2];
  EXPECT_EQ(0, AF_CubicBezierFit(2, P0, T0, P3, T3, Pm, 1e-6, P1, P2));
  // Measures the distance from the sample to a cubic with the given inner vertices by brute force
  // over 20001 parameters, without relying on the closest-parameter routine.
  auto nearest = [&](const double *A, const double *B) {
    double best = HUGE_VAL;
    for (int i = 0; i <= 20000; i++) {
      double Q[2];
      AF_EvCubicBezier(2, P0, A, B, P3, i / 20000.0, Q, nullptr);
      best = std::min(best, Dist(2, Q, Pm));
    }
    return best;
  };
  EXPECT_LT(nearest(P1, P2), 0.2 * nearest(E1, E2));
  // The factor is read from the x coordinate, which is usable because the start tangent has a
  // nonzero x part. The loop below then requires the same factor at both ends and in both
  // coordinates.
  const double s = (P1[0] - P0[0]) / (E1[0] - P0[0]);
  EXPECT_GT(s, 1.0);
  for (int k = 0; k < 2; k++) {
    EXPECT_NEAR(P0[k] + s * (E1[k] - P0[k]), P1[k], 1e-12);
    EXPECT_NEAR(P3[k] + s * (E2[k] - P3[k]), P2[k], 1e-12);
  }
}

TEST(CubicBezier, FitKeepsTheEndTangentCubicInItsSpecialCases) {
  const double P0[] = {0, 0}, P3[] = {10, 0}, T[] = {1, 0}, Tback[] = {-1, 0};
  const double up[] = {0, 1};
  const double far[] = {5, 3};
  struct Case {
    const char *name;
    // The end point is part of each case so that one row can put it on the start and collapse the
    // chord.
    const double *T0, *T3, *P3, *Pm;
    double tol;
    int expect;
  } cases[] = {
      {"opposite tangents", T, Tback, P3, far, 0, 1},
      {"chord within tolerance", up, up, P0, far, 0, 2},
      {"sample on the start point", up, up, P3, P0, 0, 0},
      {"sample within tolerance of the end", up, up, P3, P3, 0.5, 0},
      {"sample far beyond the handles' reach", up, up, P3, far, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    double E1[2], E2[2], P1[2], P2[2];
    AF_CubicBezierFromEndTangents(2, P0, c.T0, c.P3, c.T3, E1, E2);
    EXPECT_EQ(c.expect, AF_CubicBezierFit(2, P0, c.T0, c.P3, c.T3, c.Pm, c.tol, P1, P2));
    // The last row checks the return code alone. In the others the vertices must equal the
    // end-tangent cubic exactly, so that construction has to be kept untouched.
    if (strcmp(c.name, "sample far beyond the handles' reach") != 0)
      for (int k = 0; k < 2; k++) {
        EXPECT_EQ(E1[k], P1[k]);
        EXPECT_EQ(E2[k], P2[k]);
      }
  }
  const double Pm[] = {5, 5};
  double P1[2], P2[2];
  EXPECT_EQ(-1, AF_CubicBezierFit(0, P0, up, P3, up, Pm, 0, P1, P2));
}

TEST(CubicBezier, FitErrorFindsTheClosestParameter) {
  const double P0[] = {0, 0, 0}, P1[] = {1, 3, 0}, P2[] = {3, -2, 2}, P3[] = {5, 1, 0};
  std::mt19937_64 rng(4);
  std::uniform_real_distribution<double> u(-2, 5);
  for (int i = 0; i < 30; i++) {
    const double Q[] = {u(rng), u(rng), u(rng)};
    // The parameter is both input and output: the search starts from 0.5, and S keeps the curve
    // point there as the distance that must not be exceeded.
    double t = 0.5, S[3];
    AF_EvCubicBezier(3, P0, P1, P2, P3, t, S, nullptr);
    const int rc = AF_BezierFitError(3, P0, P1, P2, P3, 0, 1, Q, 0, 1e-10, 100, &t);
    EXPECT_GE(rc, 0);
    // A local minimum no farther than the start: the slope of the squared
    // distance vanishes there, or points out of an end.
    double B[3], D[3];
    AF_EvCubicBezier(3, P0, P1, P2, P3, t, B, D);
    double slope = 0;
    // Derivative of the squared distance, 2 (B - Q) . B'. It is zero at an interior minimum, at
    // least zero at t = 0 and at most zero at t = 1, where moving inward would increase the
    // distance.
    for (int k = 0; k < 3; k++) slope += 2 * (B[k] - Q[k]) * D[k];
    EXPECT_LE(Dist(3, B, Q), Dist(3, S, Q) + 1e-12);
    if (t > 1e-9 && t < 1 - 1e-9)
      EXPECT_NEAR(0.0, slope, 1e-6) << "point " << i;
    else
      EXPECT_TRUE((t < 0.5 && slope >= 0) || (t > 0.5 && slope <= 0)) << "point " << i;
  }
  double t = 0.5;
  // An assignment yields the variable itself, so this resets t and passes its address in one
  // expression. The three refused inputs are a start on the end of the interval, a reversed
  // interval and dimension 0.
  EXPECT_EQ(-1, AF_BezierFitError(3, P0, P1, P2, P3, 0, 1, P0, 0, 1e-9, 10, &(t = 0.0)));
  EXPECT_EQ(-1, AF_BezierFitError(3, P0, P1, P2, P3, 0.6, 0.4, P0, 0, 1e-9, 10, &(t = 0.5)));
  EXPECT_EQ(-1, AF_BezierFitError(0, P0, P1, P2, P3, 0, 1, P0, 0, 1e-9, 10, &(t = 0.5)));
  // A target within tolerance of the start ends at once.
  t = 0.5;
  EXPECT_EQ(0, AF_BezierFitError(3, P0, P1, P2, P3, 0, 1, P0, 1e-3, 1e-9, 10, &t));
  // The result is exactly 0 although the search was started from 0.5, so the end parameter itself
  // is returned, not an approximation to it.
  EXPECT_EQ(0.0, t);
}

// ---------------------------------------------------------------------------
// Torus point

// Outputs of AF_TorusPoint up to der_count, as a flat list of 3-vectors.
std::vector<std::vector<double>> TorusOutputs(const AF_TORUS &tor, double u, double v, int der) {
  // Order n has n + 1 mixed derivatives, so the table up to der holds 1 + 2 + ... + (der + 1)
  // entries: 3 for der 1 and 10 for der 3.
  const int n = (der + 1) * (der + 2) / 2;
  std::vector<std::vector<double>> out(n, std::vector<double>(3));
  std::vector<double *> ptr(n);
  // The pointers refer to storage inside out, which therefore must not be resized before the call
  // has filled it.
  for (int i = 0; i < n; i++) ptr[i] = out[i].data();
  EXPECT_EQ(0, AF_TorusPoint(&tor, u, v, der, ptr.data()));
  return out;
}

// Checks the point against the implicit equation of the torus, then checks each derivative order
// by differencing the order below, so errors are traced back step by step to the point itself.
TEST(TorusPoint, PointsLieOnTheTorusAndDerivativesMatchDifferences) {
  AF_TORUS tor;
  AF_InitTorus(0.75, 3.0, &tor);
  // A placement: rotation about a skew axis and a translation.
  const double axis[] = {1, 2, 2}, centre[] = {0, 0, 0}, move[] = {1, -2, 0.5};
  AF_XFORM R, T;
  AF_RotationXform(axis, centre, sin(0.7), cos(0.7), R);
  AF_TranslationXform(move, T);
  AF_MultiplyXform(T, R, tor.placement);
  AF_XFORM inverse;
  AF_InvertXform(tor.placement, inverse);
  const int der = 3;
  const double h = 1e-5;
  for (double u : {0.0, 0.4, 2.5})
    for (double v : {0.0, 1.1, 4.0}) {
      const auto out = TorusOutputs(tor, u, v, der);
      double local[3];
      // Undoing the placement brings the point to the torus's own frame, where (hypot(x, y) - 3)^2
      // + z^2 must equal 0.75^2.
      AF_Xform3DPoint(inverse, out[0].data(), local);
      EXPECT_NEAR(0.75 * 0.75,
                  pow(hypot(local[0], local[1]) - 3.0, 2) + local[2] * local[2], 1e-12);
      // Order n entry (n, j) is d^n / du^(n-j) dv^j: difference the order
      // n-1 entries in u (j < n) or in v (j = n).
      int first = 1;
      for (int n = 1; n <= der; n++) {
        // The entries of order n start at n(n + 1)/2, which is 1, 3 and 6, and the n entries of
        // the order below sit directly before them.
        const int prev = first - n;
        for (int j = 0; j <= n; j++) {
          const bool in_v = j == n;
          const auto plus = TorusOutputs(tor, u + (in_v ? 0 : h), v + (in_v ? h : 0), der);
          const auto minus = TorusOutputs(tor, u - (in_v ? 0 : h), v - (in_v ? h : 0), der);
          // For n = 2 and j = 2 this is index 2, the first derivative in v, and differencing it in
          // v must give entry 5. For j = 0 it is index 1, the derivative in u, differenced in u.
          const int from = prev + (in_v ? j - 1 : j);
          for (int k = 0; k < 3; k++)
            EXPECT_NEAR((plus[from][k] - minus[from][k]) / (2 * h), out[first + j][k], 1e-8)
                << "order " << n << " entry " << j;
        }
        first += n + 1;
      }
    }
  // Null entries are skipped.
  double P[3];
  // At derivative order 1 the table is point, u derivative, v derivative, so this requests the
  // last one alone.
  double *table[3] = {nullptr, nullptr, P};
  EXPECT_EQ(0, AF_TorusPoint(&tor, 0.3, 0.2, 1, table));
  EXPECT_NEAR(TorusOutputs(tor, 0.3, 0.2, 1)[2][0], P[0], 1e-15);
  MessageCapture messages;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_TorusPoint(nullptr, 0, 0, 0, table));
}

}  // namespace
