// Tests of curve evaluation against independent truth: exact circles,
// finite differences, the Cox-de Boor definition of the basis, shape
// invariance of span-to-Bezier conversion, and the side rule at knots.
#include <math.h>
#include <string.h>

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "af_test_util.h"
#include "curve_fixtures.h"

namespace {

// Point and derivatives up to der through the core evaluator.
std::vector<std::vector<double>> Eval(const AF_NURB &n, double t, int der, int side = 1,
                                      int *span = nullptr) {
  std::vector<std::vector<double>> out(der + 1, std::vector<double>(n.dim));
  std::vector<double *> ptr;
  for (auto &v : out) ptr.push_back(v.data());
  const int s = AF_EvNurbDer(&n, 0, t, der, side, ptr.data());
  EXPECT_GE(s, 0);
  if (span) *span = s;
  return out;
}

// Value of the curve from its definition: the sum of B-spline basis
// functions (Cox-de Boor recursion on the full knot vector) times the
// vertices, divided by the weight sum when rational.
std::vector<double> DefinitionPoint(const AF_NURB &n, double t) {
  const int kc = n.order + n.cv_count - 2;
  std::vector<double> full(kc + 2);
  full[0] = n.knot[0];
  for (int i = 0; i < kc; i++) full[i + 1] = n.knot[i];
  full[kc + 1] = n.knot[kc - 1];
  // Clamp t just inside the domain end so the half-open supports work.
  double t1 = n.knot[n.cv_count - 1];
  if (t >= t1) t = nextafter(t1, -INFINITY);
  const int deg = n.order - 1, cvdim = n.dim + n.is_rat;
  std::vector<double> sum(cvdim, 0.0);
  for (int i = 0; i < n.cv_count; i++) {
    // Basis function i spans full[i] .. full[i+order]; AF_EvBasisFunction
    // indexes it by its last knot interval start i + deg.
    const double b = AF_EvBasisFunction(deg, i + deg, full.data(), t);
    for (int d = 0; d < cvdim; d++) sum[d] += b * n.cv[i * cvdim + d];
  }
  std::vector<double> p(n.dim);
  for (int d = 0; d < n.dim; d++) p[d] = n.is_rat ? sum[d] / sum[n.dim] : sum[d];
  return p;
}

TEST(CurveEval, CirclePointsLieOnTheCircle) {
  OwnedNurb c = UnitCircle(2.5);
  int hint = 0;
  for (int i = 0; i <= 4000; i++) {
    const double t = 2 * M_PI * i / 4000.0;
    double P[3], D[3];
    hint = AF_EvNurb1Der(&c.n, hint, t, 1, P, D);
    ASSERT_GE(hint, 0);
    EXPECT_NEAR(2.5, hypot(P[0], P[1]), 2.5e-15) << t;
    EXPECT_EQ(0.0, P[2]);
    // The tangent is perpendicular to the radius.
    EXPECT_NEAR(0.0, (P[0] * D[0] + P[1] * D[1]) / hypot(D[0], D[1]), 1e-14);
  }
  double S[3], E[3];
  ASSERT_EQ(0, AF_EvNurbStart(&c.n, S));
  ASSERT_EQ(0, AF_EvNurbEnd(&c.n, E));
  EXPECT_EQ(2.5, S[0]);
  EXPECT_EQ(2.5, E[0]);
  EXPECT_EQ(0.0, E[1]);
}

TEST(CurveEval, AgreesWithTheBasisDefinition) {
  std::mt19937_64 rng(11);
  const struct {
    int dim, is_rat, order;
    std::vector<double> interior;
  } cases[] = {
      {3, 0, 4, {0.1, 0.35, 0.5, 0.8}},
      {2, 0, 3, {0.25, 0.25, 0.6}},
      {3, 1, 4, {0.2, 0.2, 0.2, 0.7}},
      {1, 0, 2, {0.3, 0.4}},
      {4, 1, 6, {0.3, 0.6}},
      {3, 0, 9, {0.5}},
      {2, 1, 20, {0.4}},  // above the stack bound of the basis triangles
  };
  for (const auto &c : cases) {
    OwnedNurb n = RandomCurve(rng, c.dim, c.is_rat, c.order, c.interior);
    int hint = 0;
    // The recursive definition costs 2^degree per basis function.
    const int steps = c.order <= 6 ? 200 : 20;
    for (int i = 0; i <= steps; i++) {
      const double t = (double)i / steps;
      std::vector<double> P(c.dim);
      hint = AF_EvNurbPoint(&n.n, hint, t, P.data());
      ASSERT_GE(hint, 0);
      const std::vector<double> want = DefinitionPoint(n.n, t);
      for (int d = 0; d < c.dim; d++)
        EXPECT_NEAR(want[d], P[d], 1e-12 * (1 + fabs(want[d])))
            << "order " << c.order << " t " << t;
    }
  }
}

// Derivatives against central differences of the next lower order.
TEST(CurveEval, DerivativesMatchFiniteDifferences) {
  std::mt19937_64 rng(5);
  const struct {
    int dim, is_rat, order, der;
  } cases[] = {{3, 0, 4, 3}, {3, 1, 4, 3}, {2, 0, 5, 4}, {3, 1, 3, 2},
               {2, 1, 6, 4}, {3, 0, 8, 5}, {3, 1, 19, 3}};
  for (const auto &c : cases) {
    OwnedNurb n = RandomCurve(rng, c.dim, c.is_rat, c.order, {0.3, 0.55, 0.8});
    for (double t : {0.1, 0.42, 0.66, 0.9}) {
      const double h = 1e-5;
      auto mid = Eval(n.n, t, c.der);
      auto lo = Eval(n.n, t - h, c.der);
      auto hi = Eval(n.n, t + h, c.der);
      for (int k = 1; k <= c.der; k++)
        for (int d = 0; d < c.dim; d++) {
          const double fd = (hi[k - 1][d] - lo[k - 1][d]) / (2 * h);
          const double scale = 1 + fabs(mid[k][d]) + fabs(mid[k - 1][d]);
          EXPECT_NEAR(mid[k][d], fd, 1e-5 * scale * pow(10.0, k))
              << "order " << c.order << " der " << k << " t " << t;
        }
    }
  }
}

TEST(CurveEval, DerivativesAboveTheDegree) {
  std::mt19937_64 rng(3);
  OwnedNurb n = RandomCurve(rng, 3, 0, 4, {0.5});
  auto v = Eval(n.n, 0.3, 5);
  for (int k = 4; k <= 5; k++)
    for (int d = 0; d < 3; d++) EXPECT_EQ(0.0, v[k][d]);
  // A rational cubic's fourth derivative is not zero.
  OwnedNurb r = RandomCurve(rng, 3, 1, 4, {0.5});
  auto w = Eval(r.n, 0.3, 4);
  EXPECT_GT(fabs(w[4][0]) + fabs(w[4][1]) + fabs(w[4][2]), 1e-6);
}

TEST(CurveEval, SidesAtATripleKnotGiveBothLimits) {
  // Two cubic Bezier pieces joined with a corner at t = 1.
  OwnedNurb n;
  n.knot = {0, 0, 0, 1, 1, 1, 2, 2, 2};
  n.cv = {0, 0, 1, 0, 2, 0, 3, 0, 3, 1, 3, 2, 3, 3};
  n.Bind(2, 0, 4);
  int sr, sl;
  auto right = Eval(n.n, 1.0, 1, 1, &sr);
  auto left = Eval(n.n, 1.0, 1, -1, &sl);
  EXPECT_EQ(3, sr);
  EXPECT_EQ(0, sl);
  EXPECT_EQ(3.0, right[0][0]);
  EXPECT_EQ(3.0, left[0][0]);
  EXPECT_EQ(0.0, right[1][0]);
  EXPECT_EQ(3.0, right[1][1]);
  EXPECT_EQ(3.0, left[1][0]);
  EXPECT_EQ(0.0, left[1][1]);
}

// A Bezier-like span goes through the Bezier evaluator; the general span
// evaluator gives the same results.
TEST(CurveEval, BezierSpansAgreeWithTheSpanEvaluator) {
  std::mt19937_64 rng(8);
  for (int is_rat = 0; is_rat <= 1; is_rat++) {
    OwnedNurb n = RandomCurve(rng, 3, is_rat, 4, {}, 2.0, 5.0);
    for (double t : {2.0, 2.7, 3.5, 4.9, 5.0}) {
      double a[4][3], b[4][3];
      double *pa[4] = {a[0], a[1], a[2], a[3]}, *pb[4] = {b[0], b[1], b[2], b[3]};
      ASSERT_EQ(0, AF_EvNurbDer(&n.n, 0, t, 3, 1, pa));
      ASSERT_EQ(0, AF_EvNurbSpanDer(3, is_rat, 4, n.cv.data(), n.knot.data(), t, 3, pb));
      for (int k = 0; k < 4; k++)
        for (int d = 0; d < 3; d++)
          EXPECT_NEAR(b[k][d], a[k][d], 1e-11 * (1 + fabs(b[k][d]))) << k << " " << t;
    }
    // The clamped end evaluates to the last vertex exactly.
    double E[3];
    ASSERT_EQ(0, AF_EvNurbEnd(&n.n, E));
    const double *last = n.cv.data() + 3 * (3 + is_rat);
    for (int d = 0; d < 3; d++)
      EXPECT_DOUBLE_EQ(is_rat ? last[d] / last[3] : last[d], E[d]);
  }
}

TEST(CurveEval, BasisTriangleAndDerivativesAgreeWithTheEvaluator) {
  std::mt19937_64 rng(21);
  for (int order : {2, 3, 4, 7, 12}) {
    OwnedNurb n = RandomCurve(rng, 1, 0, order, {0.2, 0.45, 0.7});
    const int s = 1;  // second span [0.2, 0.45]
    const double t = 0.3;
    std::vector<double> N(order * order);
    ASSERT_EQ(0, AF_EvNurbBasis(order, n.knot.data() + s, t, N.data()));
    double sum = 0;
    for (int j = 0; j < order; j++) sum += N[j];
    EXPECT_NEAR(1.0, sum, 1e-14);  // partition of unity
    const int der = order - 1;
    ASSERT_EQ(0, AF_EvNurbBasisDer(order, n.knot.data() + s, der, N.data()));
    auto v = Eval(n.n, t, der);
    for (int k = 0; k <= der; k++) {
      double p = 0;
      for (int j = 0; j < order; j++) p += N[k * order + j] * n.cv[s + j];
      EXPECT_NEAR(v[k][0], p, 1e-9 * (1 + fabs(p))) << order << " " << k;
    }
  }
  const double k0[] = {0, 1, 1, 2};
  double N[9];
  ASSERT_EQ(0, AF_EvNurbBasis(3, k0, 1.0, N));  // empty span
  for (double x : N) EXPECT_EQ(0.0, x);
}

TEST(CurveEval, BasisFunctionSupportAndDegrees) {
  const double k[] = {0, 1, 2, 3, 4, 5};
  EXPECT_EQ(0.0, AF_EvBasisFunction(-1, 2, k, 1.5));
  EXPECT_EQ(1.0, AF_EvBasisFunction(0, 2, k, 2.5));
  EXPECT_EQ(0.0, AF_EvBasisFunction(0, 2, k, 3.0));  // half-open support
  EXPECT_DOUBLE_EQ(0.5, AF_EvBasisFunction(1, 2, k, 1.5));
  EXPECT_DOUBLE_EQ(0.75, AF_EvBasisFunction(2, 3, k, 2.5));
  EXPECT_DOUBLE_EQ(2.0 / 3.0, AF_EvBasisFunction(3, 4, k, 3.0));
}

TEST(CurveEval, QuotientRuleOnAKnownRationalFunction) {
  // x(t) = t / (1 + t^2): homogeneous (t, 1 + t^2) and derivatives.
  const double t = 0.7;
  double v[4][2] = {{t, 1 + t * t}, {1, 2 * t}, {0, 2}, {0, 0}};
  ASSERT_EQ(0, AF_EvQuotientRule(1, 3, &v[0][0]));
  const double q = 1 + t * t;
  EXPECT_NEAR(t / q, v[0][0], 1e-15);
  EXPECT_NEAR((1 - t * t) / (q * q), v[1][0], 1e-15);
  EXPECT_NEAR((2 * t * t * t - 6 * t) / (q * q * q), v[2][0], 1e-14);
  EXPECT_NEAR(6 * (-t * t * t * t + 6 * t * t - 1) / (q * q * q * q), v[3][0], 1e-13);
  double z[2][2] = {{1, 0}, {1, 1}};
  EXPECT_EQ(-1, AF_EvQuotientRule(1, 1, &z[0][0]));
  EXPECT_EQ(1.0, z[0][0]);
}

// Converting each span to Bezier form leaves the curve unchanged.
TEST(SpanToBezier, ShapeIsUnchanged) {
  std::mt19937_64 rng(4);
  for (int is_rat = 0; is_rat <= 1; is_rat++) {
    OwnedNurb n = RandomCurve(rng, 3, is_rat, 4, {0.2, 0.5, 0.5, 0.75});
    const int cvdim = 3 + is_rat;
    for (int s = 0; s <= n.n.cv_count - 4; s++) {
      const double a = n.knot[s + 2], b = n.knot[s + 3];
      if (a == b) continue;
      std::vector<double> bez(n.cv.begin() + s * cvdim, n.cv.begin() + (s + 4) * cvdim);
      ASSERT_EQ(0, AF_ConvertSpanToBezier(cvdim, 4, bez.data(), n.knot.data() + s, a, b));
      AF_BEZIER bz = {3, is_rat, 4, bez.data()};
      for (int i = 0; i <= 20; i++) {
        const double t = a + (b - a) * i / 20.0;
        double P[3], Q[3];
        AF_EvNurbPoint(&n.n, s, t, P);
        ASSERT_EQ(0, AF_EvBezier(&bz, (t - a) / (b - a), Q));
        for (int d = 0; d < 3; d++) EXPECT_NEAR(P[d], Q[d], 1e-12);
      }
      // A sub-interval too.
      std::vector<double> sub(n.cv.begin() + s * cvdim, n.cv.begin() + (s + 4) * cvdim);
      const double c = a + 0.3 * (b - a), d = a + 0.6 * (b - a);
      ASSERT_EQ(0, AF_ConvertSpanToBezier(cvdim, 4, sub.data(), n.knot.data() + s, c, d));
      AF_BEZIER bs = {3, is_rat, 4, sub.data()};
      double P[3], Q[3];
      AF_EvNurbPoint(&n.n, s, 0.5 * (c + d), P);
      AF_EvBezier(&bs, 0.5, Q);
      for (int k = 0; k < 3; k++) EXPECT_NEAR(P[k], Q[k], 1e-12);
    }
  }
  MessageCapture cap;
  const double k[] = {0, 1, 1, 2};
  double cv[3] = {0, 1, 2};
  EXPECT_EQ(-1, AF_EvdeBoor(1, 3, cv, k, 1, 0.0, 1.0));
  EXPECT_EQ("AF_EvdeBoor: knots[degree-1] == knots[degree]", cap.Last());
}

TEST(UnitTangent, RegularAndDegenerateStart) {
  OwnedNurb n;
  n.knot = {0, 0, 0, 1, 1, 1};
  n.cv = {0, 0, 0, 0, 0, 0, 2, 1, 0, 3, 5, 0};  // first two vertices coincide
  n.Bind(3, 0, 4);
  double P[3], T[3];
  ASSERT_EQ(0, AF_EvNurbUnitTangent(&n.n, 0, 0.0, 1, P, T));
  EXPECT_NEAR(2 / sqrt(5.0), T[0], 1e-15);
  EXPECT_NEAR(1 / sqrt(5.0), T[1], 1e-15);
  ASSERT_EQ(0, AF_EvNurbUnitTangent(&n.n, 0, 0.5, 1, nullptr, T));
  EXPECT_NEAR(1.0, hypot(T[0], T[1]), 1e-15);
  // At the end, with coincident last vertices, the piece that ends at t.
  n.cv = {0, 0, 0, 1, 0, 0, 3, 5, 0, 3, 5, 0};
  ASSERT_EQ(0, AF_EvNurbUnitTangent(&n.n, 0, 1.0, -1, P, T));
  EXPECT_NEAR(2 / sqrt(29.0), T[0], 1e-15);
  EXPECT_NEAR(5 / sqrt(29.0), T[1], 1e-15);
  // A line segment of zero length has no tangent.
  OwnedNurb z;
  z.knot = {0, 1};
  z.cv = {1, 1, 1, 1};
  z.Bind(2, 0, 2);
  MessageCapture cap;
  EXPECT_EQ(-3, AF_EvNurbUnitTangent(&z.n, 0, 0.5, 1, P, T));
  EXPECT_EQ("AF_EvNurbUnitTangent has zero length UnitTangent", cap.Last());
}

TEST(CurveEval, StartEndChecks) {
  MessageCapture cap;
  double P[3];
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_EvNurbStart(nullptr, P));
  EXPECT_EQ("ILLEGAL INPUT: (!(!nurb || !nurb->knot || nurb->order < 2)) failed", cap.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_EvNurbEnd(nullptr, P));
  EXPECT_EQ("ILLEGAL INPUT: (!(!nurb || !nurb->knot || nurb->cv_count < 2)) failed",
            cap.Last());
}

// A walk that passes each span index back as the hint gives the same
// results as calls without hints, across knots and out of the domain.
TEST(CurveEval, HintedWalkMatchesUnhinted) {
  std::mt19937_64 rng(9);
  OwnedNurb n = RandomCurve(rng, 3, 0, 4, {0.1, 0.1, 0.4, 0.4, 0.4, 0.9});
  int hint = 0;
  for (int i = -20; i <= 1020; i++) {
    const double t = i / 1000.0;
    double a[3], b[3];
    for (int side : {1, -1}) {
      double *pa[1] = {a}, *pb[1] = {b};
      const int s = AF_EvNurbDer(&n.n, hint, t, 0, side, pa);
      const int s0 = AF_EvNurbDer(&n.n, 0, t, 0, side, pb);
      ASSERT_EQ(s0, s) << t;
      for (int d = 0; d < 3; d++) EXPECT_EQ(b[d], a[d]);
      hint = s;
    }
  }
}

}  // namespace
