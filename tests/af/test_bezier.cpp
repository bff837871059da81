// Tests of Bezier pieces: de Casteljau evaluation against the Bernstein
// form, the rational limit at a zero weight, trim/split/elevate invariance,
// re-weighting that keeps a conic on its circle, the power-basis form.
#include <math.h>
#include <string.h>

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "af_test_util.h"

namespace {

// Bernstein form, independent of de Casteljau.
std::vector<double> Bernstein(int dim, int is_rat, int order, const double *cv, double t) {
  // Control vertices are stored one after another with the weight last, so the stride is one more
  // than dim for rational input.
  const int cvdim = dim + is_rat, n = order - 1;
  std::vector<double> s(cvdim, 0.0);
  for (int i = 0; i <= n; i++) {
    // pow(0, 0) is 1, so at t = 0 only the first term remains and at t = 1 only the last, with no
    // special case for the ends.
    const double b = AF_Binomial(i, n - i) * pow(t, i) * pow(1 - t, n - i);
    for (int d = 0; d < cvdim; d++) s[d] += b * cv[i * cvdim + d];
  }
  std::vector<double> p(dim);
  // The division comes after the whole sum, because numerator and weight must be blended
  // separately. The caller has to keep the summed weight away from zero.
  for (int d = 0; d < dim; d++) p[d] = is_rat ? s[d] / s[dim] : s[d];
  return p;
}

// Coordinates are multiplied by their weight as they are stored, which is the homogeneous form the
// library reads. Weights from 0.5 to 2 keep the denominator positive for t in [0, 1]. The caller's
// generator has a fixed seed, so a failure can be repeated.
std::vector<double> RandomCvs(std::mt19937_64 &rng, int dim, int is_rat, int order) {
  std::uniform_real_distribution<double> c(-3, 3), w(0.5, 2);
  std::vector<double> cv;
  for (int i = 0; i < order; i++) {
    const double wi = is_rat ? w(rng) : 1.0;
    for (int d = 0; d < dim; d++) cv.push_back(c(rng) * wi);
    if (is_rat) cv.push_back(wi);
  }
  return cv;
}

TEST(BezierEval, MatchesBernsteinFormOnAnyInterval) {
  std::mt19937_64 rng(1);
  for (int is_rat = 0; is_rat <= 1; is_rat++)
    for (int order : {1, 2, 3, 4, 7, 12, 30}) {
      const std::vector<double> cv = RandomCvs(rng, 3, is_rat, order);
      for (double t : {-0.25, 0.0, 0.1, 0.5, 0.77, 1.0, 1.3}) {
        const double a = -1.0, b = 3.0;
        double P[3];
        double *out[1] = {P};
        // Bernstein works on [0, 1], so t is mapped to [-1, 3] for the library: t = 0.5 becomes 1.
        // The values -0.25 and 1.3 map to -2 and 4.2, outside the interval, and must extrapolate
        // the same polynomial.
        ASSERT_EQ(0, AF_EvBezierDer(3, is_rat, order, cv.data(), a, b, a + (b - a) * t, 0, out));
        const std::vector<double> want = Bernstein(3, is_rat, order, cv.data(), t);
        for (int d = 0; d < 3; d++)
          EXPECT_NEAR(want[d], P[d], 1e-11 * (1 + fabs(want[d]))) << order << " t " << t;
      }
    }
}

// At both ends of the interval the result must equal the stored vertex bit for bit, hence memcmp
// and no tolerance. Offset 12 is the fifth vertex, 4 * 3 doubles in.
TEST(BezierEval, EndsAreExactVertices) {
  std::mt19937_64 rng(2);
  const std::vector<double> cv = RandomCvs(rng, 3, 0, 5);
  double P[3];
  double *out[1] = {P};
  ASSERT_EQ(0, AF_EvBezierDer(3, 0, 5, cv.data(), 0.25, 0.75, 0.25, 0, out));
  EXPECT_EQ(0, memcmp(P, cv.data(), sizeof P));
  ASSERT_EQ(0, AF_EvBezierDer(3, 0, 5, cv.data(), 0.25, 0.75, 0.75, 0, out));
  EXPECT_EQ(0, memcmp(P, cv.data() + 12, sizeof P));
}

TEST(BezierEval, DerivativesMatchFiniteDifferences) {
  std::mt19937_64 rng(6);
  for (int is_rat = 0; is_rat <= 1; is_rat++) {
    const int order = 5;
    const std::vector<double> cv = RandomCvs(rng, 2, is_rat, order);
    const int der = 6;  // above the degree
    double v[7][2], lo[7][2], hi[7][2];
    double *pv[7], *pl[7], *ph[7];
    // The evaluator takes one output pointer per derivative, the point included, so der = 6 needs
    // seven.
    for (int k = 0; k <= der; k++) pv[k] = v[k], pl[k] = lo[k], ph[k] = hi[k];
    const double t = 0.4, h = 1e-5;
    ASSERT_EQ(0, AF_EvBezierDer(2, is_rat, order, cv.data(), 0, 2, t, der, pv));
    ASSERT_EQ(0, AF_EvBezierDer(2, is_rat, order, cv.data(), 0, 2, t - h, der, pl));
    ASSERT_EQ(0, AF_EvBezierDer(2, is_rat, order, cv.data(), 0, 2, t + h, der, ph));
    for (int k = 1; k <= der; k++)
      for (int d = 0; d < 2; d++) {
        // Derivative k is compared with the central difference of derivative k - 1 from the same
        // evaluator, so each order is checked against the one below. The tolerance grows by 8 per
        // order, since higher derivatives are larger and rounding is magnified by the division by
        // 2h.
        const double fd = (hi[k - 1][d] - lo[k - 1][d]) / (2 * h);
        EXPECT_NEAR(v[k][d], fd, 1e-4 * (1 + fabs(v[k][d])) * pow(8.0, k)) << is_rat << k;
      }
    // A polynomial of order 5 has degree 4, so its fifth and sixth derivatives are exactly zero. A
    // rational piece is a quotient, and its derivatives do not stop at the degree.
    if (!is_rat) {
      EXPECT_EQ(0.0, v[5][0]);
      EXPECT_EQ(0.0, v[6][1]);
    } else {
      EXPECT_NE(0.0, v[5][0]);
    }
    // Near the far end the copy runs reversed; derivatives keep their sign.
    double e[2][2];
    double *pe[2] = {e[0], e[1]};
    ASSERT_EQ(0, AF_EvBezierDer(2, is_rat, order, cv.data(), 0, 2, 1.9, 1, pe));
    double f[2][2];
    double *pf[2] = {f[0], f[1]};
    ASSERT_EQ(0, AF_EvBezierDer(2, is_rat, order, cv.data(), 0, 2, 1.9 + h, 0, pf));
    double g[2];
    double *pg[1] = {g};
    ASSERT_EQ(0, AF_EvBezierDer(2, is_rat, order, cv.data(), 0, 2, 1.9 - h, 0, pg));
    EXPECT_NEAR(e[1][0], (f[0][0] - g[0]) / (2 * h), 1e-5 * (1 + fabs(e[1][0])));
  }
}

TEST(BezierEval, RefusesAnEmptyInterval) {
  MessageCapture cap;
  const double cv[4] = {0, 0, 1, 1};
  double P[2];
  double *out[1] = {P};
  // The interval must have a < b strictly: equal ends are refused just like reversed ones, even
  // when t equals both.
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_EvBezierDer(2, 0, 2, cv, 1.0, 1.0, 1.0, 0, out));
  EXPECT_EQ("ILLEGAL INPUT: (a < b) failed", cap.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_EvBezierDer(2, 0, 2, cv, 2.0, 1.0, 1.0, 0, out));
}

TEST(BezierEval, ZeroWeightAtTheEvaluationPoint) {
  // Homogeneous first cv entirely zero: the point at t = 0 is the limit.
  double cv[9] = {0, 0, 0, 2, 2, 1, 4, 0, 1};
  AF_BEZIER b = {2, 1, 3, cv};
  double P[2], D[2];
  // The blend at t is 2t(1-t)(2, 2, 1) + t^2(4, 0, 1). Dividing out one t leaves (4, 4(1-t), 2-t),
  // so the point at t = 0 is (4/2, 4/2) = (2, 2) and the derivative is (1, -1).
  ASSERT_EQ(0, AF_EvBezier1Der(&b, 0.0, P, D));
  EXPECT_DOUBLE_EQ(2.0, P[0]);
  EXPECT_DOUBLE_EQ(2.0, P[1]);
  double Q[2];
  ASSERT_EQ(0, AF_EvBezier(&b, 1e-9, Q));
  EXPECT_NEAR(P[0], Q[0], 1e-7);
  EXPECT_NEAR(P[1], Q[1], 1e-7);
  double Q1[2], Q2[2];
  AF_EvBezier(&b, 1e-6, Q1);
  AF_EvBezier(&b, 2e-6, Q2);
  // The two samples lie 1e-6 apart, so their difference quotient approximates the derivative at 0.
  // Both avoid t = 0 itself, where the weight vanishes.
  EXPECT_NEAR((Q2[0] - Q1[0]) / 1e-6, D[0], 1e-4);
  // A zero weight with a non-zero coordinate is a point at infinity.
  cv[0] = 1;
  EXPECT_EQ(-1, AF_EvBezier(&b, 0.0, P));
}

TEST(BezierEval, UnitTangentAndPolynomialForm) {
  std::mt19937_64 rng(12);
  for (int is_rat = 0; is_rat <= 1; is_rat++) {
    const int order = 6;
    std::vector<double> cv = RandomCvs(rng, 3, is_rat, order);
    std::vector<double> poly = cv;
    // The conversion runs in place, so it gets a copy and the Bezier form stays available for
    // comparison. The weight is passed as just another coordinate, which is why the dimension is 3
    // + is_rat.
    AF_BezierToPolynomial(3 + is_rat, order, poly.data());
    AF_BEZIER b = {3, is_rat, order, cv.data()};
    for (double t : {0.0, 0.3, 1.0}) {
      double P[3], D[3], Q[3], E[3], T[3];
      ASSERT_EQ(0, AF_EvBezier1Der(&b, t, P, D));
      ASSERT_EQ(0, AF_EvPolynomial1Der(3, is_rat, order, poly.data(), t, Q, E));
      for (int d = 0; d < 3; d++) {
        EXPECT_NEAR(P[d], Q[d], 1e-12);
        EXPECT_NEAR(D[d], E[d], 1e-10);
      }
      ASSERT_EQ(0, AF_EvPolynomialPoint(3, is_rat, order, poly.data(), t, Q));
      EXPECT_NEAR(P[2], Q[2], 1e-12);
      // The point output may be null when only the tangent is wanted.
      ASSERT_EQ(0, AF_EvBezierUnitTangent(&b, t, nullptr, T));
      EXPECT_NEAR(1.0, sqrt(T[0] * T[0] + T[1] * T[1] + T[2] * T[2]), 1e-15);
    }
  }
  // Both vertices coincide, so the derivative is zero everywhere and no direction exists. The call
  // must then fail with -3 and a message.
  double flat[6] = {1, 1, 1, 1, 1, 1};
  AF_BEZIER b = {3, 0, 2, flat};
  double T[3];
  MessageCapture cap;
  EXPECT_EQ(-3, AF_EvBezierUnitTangent(&b, 0.5, nullptr, T));
  EXPECT_EQ("AF_EvBezierUnitTangent has zero length UnitTangent", cap.Last());
}

TEST(PolynomialForm, ZeroWeightStripping) {
  // (t, t^2 + t) / t = (1, t + 1): the constant term has weight 0.
  double P = 0;
  // Coefficients run from the constant term upwards as (value, weight) pairs: (0, 0) + (1, 1)t +
  // (1, 0)t^2. Dropping the zero constant term divides out t and leaves (1 + t) / 1, which is 1 at
  // t = 0.
  const double cv[6] = {0, 0, 1, 1, 1, 0};
  ASSERT_EQ(0, AF_EvPolynomialPoint(1, 1, 3, cv, 0.0, &P));
  EXPECT_EQ(1.0, P);
  const double zero[4] = {0, 0, 0, 0};
  // The 5s are markers that show whether a failing call writes its outputs: code -2 sets them to
  // 1, while code -1 for the input below leaves Q alone.
  double Q[1] = {5}, D[1] = {5};
  EXPECT_EQ(-2, AF_EvPolynomialPoint(1, 1, 2, zero, 0.5, Q));
  EXPECT_EQ(1.0, Q[0]);
  Q[0] = 5;
  EXPECT_EQ(-2, AF_EvPolynomial1Der(1, 1, 2, zero, 0.5, Q, D));
  EXPECT_EQ(1.0, Q[0]);
  EXPECT_EQ(1.0, D[0]);
  // The constant term has weight 0 but value 1, so t cannot be divided out. The refusal does not
  // depend on t: at 0.5 the summed weight is 0.5, not zero.
  const double inf[4] = {1, 0, 1, 1};
  Q[0] = 5;
  EXPECT_EQ(-1, AF_EvPolynomialPoint(1, 1, 2, inf, 0.5, Q));
  EXPECT_EQ(5.0, Q[0]);
  MessageCapture cap;
  // A weight that vanishes at t = 1: (1, 1 - t).
  const double w1[4] = {1, 1, 0, -1};
  EXPECT_EQ(-1, AF_EvPolynomialPoint(1, 1, 2, w1, 1.0, Q));
  EXPECT_EQ("AF_EvPolynomialPoint() rational polynomial has zero weight.", cap.Last());
  EXPECT_EQ(-1, AF_EvPolynomial1Der(1, 1, 2, w1, 1.0, Q, D));
  EXPECT_EQ("AF_EvPolynomial1Der() rational polynomial has zero weight", cap.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_EvPolynomialPoint(1, 0, 0, w1, 1.0, Q));
}

TEST(BezierEdit, TrimSplitAndElevateKeepTheShape) {
  std::mt19937_64 rng(13);
  for (int is_rat = 0; is_rat <= 1; is_rat++) {
    const int order = 5, cvdim = 3 + is_rat;
    const std::vector<double> cv = RandomCvs(rng, 3, is_rat, order);
    auto at = [&](const double *c, int ord, double t) {
      return Bernstein(3, is_rat, ord, c, t);
    };
    // Trim [0.3, 1] and [0, 0.3]; extend backwards with t = -0.5.
    for (const auto &tc : std::vector<std::pair<double, int>>{{0.3, 1}, {0.3, -1}, {-0.5, 1}}) {
      std::vector<double> tr = cv;
      ASSERT_EQ(0, AF_TrimBezier(tc.first, tc.second, cvdim, order, tr.data()));
      for (double s : {0.0, 0.4, 1.0}) {
        // A positive side keeps [t, 1] and a negative one keeps [0, t], each stretched back to [0,
        // 1]. For 0.3 and side 1, s = 0.4 is 0.3 + 0.7 * 0.4 = 0.58 on the original curve.
        const double t = tc.second > 0 ? tc.first + (1 - tc.first) * s : tc.first * s;
        auto want = at(cv.data(), order, t), got = at(tr.data(), order, s);
        for (int d = 0; d < 3; d++) EXPECT_NEAR(want[d], got[d], 1e-12);
      }
    }
    std::vector<double> same = cv;
    ASSERT_EQ(0, AF_TrimBezier(0.0, 1, cvdim, order, same.data()));
    // Keeping [0, 1] must leave the vertices exactly as they were, so no tolerance is used.
    EXPECT_EQ(cv, same);
    // Split into separate arrays, in place, and into one shared array.
    const double t = 0.37;
    std::vector<double> l1(order * cvdim), r1(order * cvdim);
    ASSERT_EQ(0, AF_SplitBezierCvs(cvdim, order, cv.data(), t, l1.data(), r1.data()));
    std::vector<double> both(cv);
    // The two halves share the split point, so 2 * order - 1 vertices are enough. With order 5
    // that is nine, and the right half starts at vertex 4, where the left one ends.
    both.resize((2 * order - 1) * cvdim);
    ASSERT_EQ(0, AF_SplitBezierCvs(cvdim, order, both.data(), t, both.data(),
                                   both.data() + (order - 1) * cvdim));
    for (int i = 0; i < order * cvdim; i++) {
      EXPECT_NEAR(l1[i], both[i], 1e-15);
      EXPECT_NEAR(r1[i], both[(order - 1) * cvdim + i], 1e-15);
    }
    for (double s : {0.0, 0.5, 1.0}) {
      auto wl = at(cv.data(), order, t * s), gl = at(l1.data(), order, s);
      auto wr = at(cv.data(), order, t + (1 - t) * s), gr = at(r1.data(), order, s);
      for (int d = 0; d < 3; d++) {
        EXPECT_NEAR(wl[d], gl[d], 1e-12);
        EXPECT_NEAR(wr[d], gr[d], 1e-12);
      }
    }
    // Degree elevation, in place.
    std::vector<double> up = cv;
    // Room for two more vertices has to exist before the call, because elevation writes past the
    // original ones in the same array.
    up.resize((order + 2) * cvdim);
    AF_IncreaseBezierDegree(cvdim, order, up.data(), up.data());
    ASSERT_EQ(0, AF_ChangeBezierOrder(cvdim, order + 1, up.data(), order + 2));
    // Elevation keeps the parametrisation too, so both curves are compared at the same s, without
    // the remapping that trimming needs.
    for (double s : {0.1, 0.6}) {
      auto w = at(cv.data(), order, s), g = at(up.data(), order + 2, s);
      for (int d = 0; d < 3; d++) EXPECT_NEAR(w[d], g[d], 1e-12);
    }
  }
  // The heap pointer table of orders above 10 gives the stack path's values.
  std::vector<double> big = RandomCvs(rng, 2, 0, 11), l(22), r(22);
  ASSERT_EQ(0, AF_SplitBezierCvs(2, 11, big.data(), 0.5, l.data(), r.data()));
  // The left half covers [0, 0.5], so its parameter 0.5 is 0.25 on the whole curve.
  auto w = Bernstein(2, 0, 11, big.data(), 0.25), g = Bernstein(2, 0, 11, l.data(), 0.5);
  EXPECT_NEAR(w[0], g[0], 1e-12);
  MessageCapture cap;
  double c2[4] = {0, 0, 1, 1};
  // Each of these would keep an interval of zero length, [0, 0] or [1, 1], and the last names no
  // side at all.
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_TrimBezier(0.0, -1, 2, 2, c2));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_TrimBezier(1.0, 1, 2, 2, c2));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_TrimBezier(0.5, 0, 2, 2, c2));
}

TEST(BezierEdit, OrderAndDimensionChanges) {
  double cv[8] = {0, 0, 1, 2, 3, 1, 4, 0};
  double keep[8];
  memcpy(keep, cv, sizeof cv);
  // Asking for the order already held returns 1, which means nothing to do and is not an error.
  EXPECT_EQ(1, AF_ChangeBezierOrder(2, 4, cv, 4));
  MessageCapture cap;
  // Going from order 4 to 3 is refused with one error, and the vertices must come through
  // untouched.
  EXPECT_EQ(-99, AF_ChangeBezierOrder(2, 4, cv, 3));
  EXPECT_EQ(0, memcmp(cv, keep, sizeof cv));
  EXPECT_EQ(1u, cap.errors());
  // Going down to order 2 is allowed and keeps just the end points, so the old last vertex (4, 0)
  // moves to position 1.
  EXPECT_EQ(0, AF_ChangeBezierOrder(2, 4, cv, 2));
  EXPECT_EQ(0.0, cv[0]);
  EXPECT_EQ(4.0, cv[2]);
  EXPECT_EQ(0.0, cv[3]);
  // 2D rational to 3D and back.
  double r[12] = {1, 2, 1, 3, 4, 2};
  // The conversion is in place, so the array must hold the wider layout: two vertices of four
  // doubles. The new coordinate is filled with 0 and goes in before the weight, which stays last.
  ASSERT_EQ(0, AF_ChangeBezierDim(2, 1, 2, r, 3));
  const double r3[8] = {1, 2, 0, 1, 3, 4, 0, 2};
  EXPECT_EQ(0, memcmp(r, r3, sizeof r3));
  // Lowering the dimension drops trailing coordinates but keeps the weights, so (1, 2, 0, 1)
  // becomes (1, 1).
  ASSERT_EQ(0, AF_ChangeBezierDim(3, 1, 2, r, 1));
  const double r1[4] = {1, 1, 3, 2};
  EXPECT_EQ(0, memcmp(r, r1, sizeof r1));
  double u[6] = {1, 2, 3, 4};
  AF_AddUnitWeights(2, 2, u);
  const double uw[6] = {1, 2, 1, 3, 4, 1};
  EXPECT_EQ(0, memcmp(u, uw, sizeof uw));
}

// Re-weighting a quarter circle changes only its parametrisation: every
// point stays on the circle and the ends stay put.
TEST(BezierEdit, ReweightKeepsTheConic) {
  const double w = 0.7071067811865475;
  const struct {
    int i0;
    double w0;
    int i1;
    double w1;
  } cases[] = {{0, 2.0, 2, 0.5}, {2, 3.0, 0, 1.0}, {1, 1.0, 1, 1.0}, {0, 1.0, 1, 0.2}};
  for (const auto &c : cases) {
    double cv[9] = {1, 0, 1, w, w, w, 0, 1, 1};
    // A conic keeps its shape while w1^2 / (w0 * w2) is unchanged, here 0.5. End weights 2 and 0.5
    // have product 1, so the middle one stays 0.7071; asking for 1 and 0.2 on the first two needs
    // 0.08 on the last.
    ASSERT_EQ(0, AF_ReweightBezier(3, 3, cv, c.i0, c.w0, c.i1, c.w1));
    EXPECT_EQ(c.w0, cv[c.i0 * 3 + 2]);
    EXPECT_EQ(c.w1, cv[c.i1 * 3 + 2]);
    AF_BEZIER b = {2, 1, 3, cv};
    // The step 0.125 is exact in binary, so the loop does reach t = 1 and tests nine points.
    for (double t = 0; t <= 1.0; t += 0.125) {
      double P[2];
      ASSERT_EQ(0, AF_EvBezier(&b, t, P));
      EXPECT_NEAR(1.0, hypot(P[0], P[1]), 1e-15);
    }
    double S[2], E[2];
    AF_EvBezierStart(&b, S);
    AF_EvBezierEnd(&b, E);
    EXPECT_NEAR(1.0, S[0], 1e-15);
    EXPECT_NEAR(1.0, E[1], 1e-15);
  }
  double cv[9] = {1, 0, 1, w, w, w, 0, 1, 1};
  MessageCapture cap;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_ReweightBezier(3, 3, cv, 0, -1.0, 2, 1.0));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_ReweightBezier(3, 3, cv, 0, 0.0, 2, 1.0));
  // The same index may be given twice only with equal weights, as the third case above does. Two
  // different weights for one vertex contradict each other.
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_ReweightBezier(3, 3, cv, 1, 1.0, 1, 2.0));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_ReweightBezier(3, 3, cv, 0, 1.0, 3, 2.0));
}

TEST(BezierEdit, MonotoneAlongChord) {
  double line[6] = {0, 0, 1, 0, 2, 0};
  AF_BEZIER b = {2, 0, 3, line};
  EXPECT_EQ(1, AF_IsBezierMonotoneAlongChord(&b));
  double back[6] = {0, 0, 3, 1, 2, 0};
  // Along the chord (2, 0) the vertices lie at x = 0, 3, 2, so the last leg runs backwards.
  b.cv = back;
  EXPECT_EQ(0, AF_IsBezierMonotoneAlongChord(&b));
  // Start and end coincide, so the chord has no direction to be monotone along.
  double loop[6] = {0, 0, 1, 1, 0, 0};
  b.cv = loop;
  EXPECT_EQ(0, AF_IsBezierMonotoneAlongChord(&b));
  double seg[4] = {0, 0, 1, 1};
  AF_BEZIER s = {2, 0, 2, seg};
  EXPECT_EQ(1, AF_IsBezierMonotoneAlongChord(&s));
  double rat[9] = {0, 0, 1, 1, 0, 0, 2, 0, 1};  // zero inner weight
  AF_BEZIER r = {2, 1, 3, rat};
  // A vertex of weight 0 has no Euclidean position to compare, so the answer is -1, neither yes
  // nor no.
  EXPECT_EQ(-1, AF_IsBezierMonotoneAlongChord(&r));
}

TEST(BezierEdit, CopyAllocatesWhenNeeded) {
  double cv[6] = {1, 2, 3, 4, 5, 6};
  // A null cv in the destination makes the copy allocate its own array, which the caller then has
  // to free.
  AF_BEZIER src = {3, 0, 2, cv}, dst = {0, 0, 0, nullptr};
  ASSERT_EQ(0, AF_CopyBezier(&src, &dst));
  ASSERT_NE(nullptr, dst.cv);
  EXPECT_EQ(0, memcmp(cv, dst.cv, sizeof cv));
  EXPECT_EQ(2, dst.order);
  free(dst.cv);
}

}  // namespace
