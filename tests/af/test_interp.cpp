// Tests of interpolation through points: the curves pass through their
// points, reproduce the polynomials their end conditions are exact for,
// mirror under reversed input, and refuse bad input; Greville
// interpolation, Hermite pairs and the tridiagonal and cyclic solvers.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "af_malloc_fail.h"
#include "af_test_util.h"
#include "curve_fixtures.h"
#include "fit_internal.h"

namespace {

// Evaluates position and first derivative in one call and keeps the position. The side argument
// picks the span at a knot: 1 takes the limit from the right, -1 from the left, which is what the
// tests pass at a domain end. A failed evaluation is recorded as a test failure, but the test goes
// on.
std::vector<double> Point(const AF_NURB &n, double t, int side = 1) {
  std::vector<double> p(n.dim), d(n.dim);
  EXPECT_GE(AF_EvNurb1Der(&n, 0, t, side, p.data(), d.data()), 0);
  return p;
}

// Same evaluation as Point, keeping the derivative. At a knot the two sides can differ, so callers
// that check an end or a join have to say which side they mean.
std::vector<double> Deriv(const AF_NURB &n, double t, int side = 1) {
  std::vector<double> p(n.dim), d(n.dim);
  EXPECT_GE(AF_EvNurb1Der(&n, 0, t, side, p.data(), d.data()), 0);
  return d;
}

// The length of a sets how many coordinates are compared, so b must point to at least that many
// values.
double Dist(const std::vector<double> &a, const double *b) {
  double s = 0;
  for (size_t i = 0; i < a.size(); i++) s += (a[i] - b[i]) * (a[i] - b[i]);
  return sqrt(s);
}

// A curve record whose arrays the test frees.
struct Result {
  AF_NURB n;
  // Zeroing leaves cv and knot null. An interpolation that fails before allocating then leaves
  // nothing for the destructor to free, and AF_InterpolateNurb takes null arrays as a request to
  // allocate them.
  Result() { memset(&n, 0, sizeof n); }
  // The record owns its arrays, so a Result must not be copied: both copies would free the same
  // memory. Tests that lend their own vectors to a curve use a plain AF_NURB instead.
  ~Result() {
    free(n.cv);
    free(n.knot);
  }
};

// Returns packed coordinates, dim values per point. The callers seed the generator with constants,
// so a failing case repeats from run to run.
std::vector<double> RandomPoints(std::mt19937_64 &rng, int dim, int count) {
  std::uniform_real_distribution<double> u(-4, 4);
  std::vector<double> p;
  for (int i = 0; i < dim * count; i++) p.push_back(u(rng));
  return p;
}

// The parameter of point i is knot[2+i] in every interpolant.
void ExpectThroughPoints(const AF_NURB &n, const std::vector<double> &P, int count,
                         double tol) {
  // Covers the given points but not the return to the first point of a closed curve, whose
  // parameter is knot[2 + count]; the closed tests check that separately.
  for (int i = 0; i < count; i++) {
    // A cubic here has cv_count + 2 knots and its domain starts at knot[2], so two knots lie
    // before the first point's parameter.
    const double t = n.knot[2 + i];
    EXPECT_LT(Dist(Point(n, t), &P[(size_t)i * n.dim]), tol) << "point " << i;
  }
}

TEST(InterpolatePoints, PassesThroughEveryPointForEveryEndTypeAndSpacing) {
  std::mt19937_64 rng(3);
  for (int end_type = 0; end_type <= 2; end_type++)
    for (int spacing = 0; spacing <= 2; spacing++)
      for (int count : {3, 4, 7, 12}) {
        SCOPED_TRACE(testing::Message() << "end " << end_type << " spacing " << spacing
                                        << " count " << count);
        const std::vector<double> P = RandomPoints(rng, 3, count);
        Result r;
        ASSERT_EQ(0, AF_InterpolatePoints(3, count, P.data(), end_type, nullptr, nullptr,
                                          spacing, &r.n));
        EXPECT_EQ(4, r.n.order);
        EXPECT_EQ(0, r.n.is_rat);
        // A cubic with simple inner knots has three more control points than spans. An open curve
        // through 7 points has 6 spans and 9 control points; a closed one adds the span back to
        // the start, giving 7 spans and 10.
        EXPECT_EQ(end_type == 0 ? count + 2 : count + 3, r.n.cv_count);
        ExpectThroughPoints(r.n, P, count, 1e-11);
        double t0, t1;
        AF_GetNurbDomain(&r.n, &t0, &t1);
        if (end_type != 0) {
          // Closed curves come back to the first point at the domain end;
          // periodic ones are recognised as periodic and C2 at the seam.
          EXPECT_LT(Dist(Point(r.n, t1, -1), P.data()), 1e-11);
          // The return code uses the same numbers as end_type: 1 for closed, 2 for periodic. A
          // merely closed curve must therefore not be reported as periodic.
          EXPECT_EQ(end_type, AF_IsNurbClosed(&r.n));
        }
        // Compares the first and second derivatives just after the start with those just before
        // the end. The tolerances grow with the size of the derivative, because random points can
        // lie close together in parameter and give large values.
        if (end_type == 2) {
          std::vector<double> a(3), b(3), c(3), d(3), e(3), f(3);
          AF_EvNurb2Der(&r.n, 0, t0, 1, a.data(), b.data(), c.data());
          AF_EvNurb2Der(&r.n, 0, t1, -1, d.data(), e.data(), f.data());
          for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(b[k], e[k], 1e-9 * (1 + fabs(b[k])));
            EXPECT_NEAR(c[k], f[k], 1e-8 * (1 + fabs(c[k])));
          }
        }
        // Uniform knots are whole numbers, so they can be compared exactly. Closed curves have one
        // more parameter to check: with 4 points, knot[2] to knot[6] are 0 to 4.
        if (spacing == 0) {
          for (int i = 0; i < count + (end_type ? 1 : 0); i++) EXPECT_EQ(i, r.n.knot[2 + i]);
        }
      }
}

TEST(InterpolatePoints, TwoPointsGiveOneSpanWithInnerCvsOnTheChordThirds) {
  const double P[] = {1, 2, 3, 4, -2, 9};
  for (int spacing = 0; spacing <= 2; spacing++) {
    Result r;
    ASSERT_EQ(0, AF_InterpolatePoints(3, 2, P, 0, nullptr, nullptr, spacing, &r.n));
    ASSERT_EQ(4, r.n.cv_count);
    EXPECT_EQ(1, AF_GetKnotSpanCount(4, 4, r.n.knot));
    for (int k = 0; k < 3; k++) {
      // With no inner points the curve is the straight chord at constant speed. In x the ends are
      // 1 and 4, so the inner control points are at 2 and 3.
      EXPECT_NEAR(P[k] + (P[3 + k] - P[k]) / 3, r.n.cv[3 + k], 1e-14);
      EXPECT_NEAR(P[k] + 2 * (P[3 + k] - P[k]) / 3, r.n.cv[6 + k], 1e-14);
    }
  }
}

TEST(InterpolatePoints, PeriodicThroughThreePointsHasSixCvsRepeatingTheFirstThree) {
  const double P[] = {0, 0, 4, 0, 4, 3};
  Result r;
  ASSERT_EQ(0, AF_InterpolatePoints(2, 3, P, 2, nullptr, nullptr, 1, &r.n));
  ASSERT_EQ(6, r.n.cv_count);
  for (int i = 0; i < 3; i++)
    for (int k = 0; k < 2; k++) EXPECT_EQ(r.n.cv[2 * i + k], r.n.cv[2 * (i + 3) + k]);
  // Chords 4, 3 and 5 back to the start; the knots carry that spacing
  // across the seam at both ends.
  const double expect[] = {-8, -5, 0, 4, 7, 12, 16, 19};
  // The period is 12. Before the start the knots step back by the last gaps, 0 - 5 = -5 and -5 - 3
  // = -8; after the end they repeat the first gaps, 12 + 4 = 16 and 16 + 3 = 19. Without this
  // wrapping the basis functions would not match across the seam.
  for (int i = 0; i < 8; i++) EXPECT_NEAR(expect[i], r.n.knot[i], 1e-12) << i;
  ExpectThroughPoints(r.n, std::vector<double>(P, P + 6), 3, 1e-12);
}

TEST(InterpolatePoints, ReversedInputGivesTheReversedCurve) {
  std::mt19937_64 rng(11);
  for (int spacing = 0; spacing <= 2; spacing++) {
    const int count = 9;
    std::vector<double> P = RandomPoints(rng, 3, count), R;
    // Appends whole points from last to first, so the coordinates inside a point keep their order.
    for (int i = count - 1; i >= 0; i--) R.insert(R.end(), &P[3 * i], &P[3 * i + 3]);
    Result a, b;
    ASSERT_EQ(0, AF_InterpolatePoints(3, count, P.data(), 0, nullptr, nullptr, spacing, &a.n));
    ASSERT_EQ(0, AF_InterpolatePoints(3, count, R.data(), 0, nullptr, nullptr, spacing, &b.n));
    double t0, t1;
    AF_GetNurbDomain(&a.n, &t0, &t1);
    for (int i = 0; i <= 200; i++) {
      const double t = t0 + (t1 - t0) * i / 200;
      // Reversing the points reverses the gaps but keeps their sum, so both curves share one
      // domain and parameter t on one matches t0 + t1 - t on the other. An end condition treated
      // differently at start and end would show up between the points.
      const std::vector<double> q = Point(b.n, t0 + t1 - t);
      EXPECT_LT(Dist(Point(a.n, t), q.data()), 1e-11) << t;
    }
  }
}

TEST(InterpolatePoints, GivenTangentsAreTheEndDerivatives) {
  const double P[] = {0, 0, 0, 1, 1, 0, 2, 0, 1, 4, 1, 1};
  // The tangents are deliberately not unit vectors. They are compared as full derivatives, so a
  // start tangent of length 3 must come back with length 3, not just with the right direction.
  const double T0[] = {0, 3, 0}, T1[] = {1, -1, 2};
  Result r;
  ASSERT_EQ(0, AF_InterpolatePoints(3, 4, P, 0, T0, T1, 1, &r.n));
  double t0, t1;
  AF_GetNurbDomain(&r.n, &t0, &t1);
  // The end derivative is taken from the left, inside the last span.
  const std::vector<double> d0 = Deriv(r.n, t0), d1 = Deriv(r.n, t1, -1);
  for (int k = 0; k < 3; k++) {
    EXPECT_NEAR(T0[k], d0[k], 1e-12);
    EXPECT_NEAR(T1[k], d1[k], 1e-12);
  }
  ExpectThroughPoints(r.n, std::vector<double>(P, P + 12), 4, 1e-12);
}

TEST(InterpolatePoints, DegenerateSpacingAndBadArguments) {
  // Points 1 and 2 coincide, so a measured gap between them is zero. The cases with three points
  // contain the same pair yet expect -1, so the argument checks have to come before the spacing is
  // measured.
  const double P[] = {0, 0, 1, 1, 1, 1, 3, 0};
  const double T[] = {1, 0};
  struct Case {
    const char *name;
    int count, end_type;
    const double *start, *end;
    int spacing, expect;
  } cases[] = {
      {"coincident points, chord", 4, 0, nullptr, nullptr, 1, -2},
      {"coincident points, root chord", 4, 0, nullptr, nullptr, 2, -2},
      {"one point", 1, 0, nullptr, nullptr, 1, -1},
      {"end type 3", 3, 3, nullptr, nullptr, 1, -1},
      {"closed through two points", 2, 1, nullptr, nullptr, 1, -1},
      {"closed with an end tangent", 3, 1, nullptr, T, 1, -1},
      {"periodic with a start tangent", 3, 2, T, nullptr, 1, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    AF_NURB n;
    // Filled with a nonzero pattern so that the null pointers and zero count below can come only
    // from the call. On failure AF_InterpolatePoints must clear the record, so a caller may free
    // its arrays without looking at the return code first.
    memset(&n, 0x5a, sizeof n);
    EXPECT_EQ(c.expect, AF_InterpolatePoints(2, c.count, P, c.end_type, c.start, c.end,
                                             c.spacing, &n));
    EXPECT_EQ(nullptr, n.cv);
    EXPECT_EQ(nullptr, n.knot);
    EXPECT_EQ(0, n.cv_count);
  }
  // Uniform spacing does not measure: the coincident points interpolate.
  Result r;
  EXPECT_EQ(0, AF_InterpolatePoints(2, 4, P, 0, nullptr, nullptr, 0, &r.n));
  // A missing output record is an argument error, even with spacing that would otherwise succeed.
  EXPECT_EQ(-1, AF_InterpolatePoints(2, 3, P, 0, nullptr, nullptr, 0, nullptr));
}

TEST(InterpolatePoints, RefusedAllocationsFreeEverything) {
  const double P[] = {0, 0, 1, 1, 2, 0, 3, 2};
  // The call allocates the knots first and the control points second. Refusing the second is the
  // harder case, because the knots already exist and must not stay in the record.
  for (int nth = 1; nth <= 2; nth++) {
    MessageCapture messages;
    // Left uninitialised: the null checks after the call hold only if the call itself resets the
    // pointers on failure.
    AF_NURB n;
    int rc;
    {
      // The inner block ends the life of the failure object before the checks run, so the checks
      // and their messages allocate outside it.
      MallocFailure fail(nth);
      rc = AF_InterpolatePoints(2, 4, P, 0, nullptr, nullptr, 1, &n);
      EXPECT_TRUE(fail.fired());
    }
    EXPECT_EQ(AF_OUT_OF_MEMORY, rc);
    EXPECT_EQ(nullptr, n.cv);
    EXPECT_EQ(nullptr, n.knot);
    EXPECT_EQ(nth == 1 ? "OUT_OF_MEMORY: knot = NULL" : "OUT_OF_MEMORY: cv = NULL",
              messages.Last());
  }
}

// ---------------------------------------------------------------------------
// The general interpolant

AF_INTERP_INPUT Input(int dim, int count, const double *P, int closed, int m0, int m1) {
  AF_INTERP_INPUT in;
  // Zeroing makes the points non-rational, leaves the knots to be computed, sets no end vectors
  // and sets uniformity to 0, which is chord spacing. Tests change just the fields they are about.
  memset(&in, 0, sizeof in);
  in.dim = dim;
  // Packed points by default. A rational input needs a stride of at least dim + 1, so a test that
  // sets is_rat must widen this too.
  in.stride = dim;
  in.count = count;
  in.P = P;
  in.is_closed = closed;
  in.method[0] = m0;
  in.method[1] = m1;
  return in;
}

// Exactness: a polynomial curve sampled at uneven parameters, interpolated
// with those parameters preset, comes back exactly when the end condition
// is exact for its degree.
TEST(InterpolateNurb, EndConditionsReproduceThePolynomialsTheyAreExactFor) {
  // The gaps run from 0.3 to 1.2, so a formula that holds only for equal gaps would fail. With
  // count 5 the first five values are used and the domain ends at 2.6.
  const std::vector<double> params = {0.0, 0.3, 1.1, 1.5, 2.6, 3.0, 4.2};
  using Poly = std::function<void(double, double *, double *)>;
  // Each sample curve writes its position to p and its derivative with respect to t to d, so one
  // function supplies the points, the end vectors and the reference values.
  const Poly line = [](double t, double *p, double *d) {
    p[0] = 1 + 2 * t, p[1] = -t, d[0] = 2, d[1] = -1;
  };
  const Poly quadratic = [](double t, double *p, double *d) {
    p[0] = t * t - t, p[1] = 3 - 2 * t * t, d[0] = 2 * t - 1, d[1] = -4 * t;
  };
  const Poly cubic = [](double t, double *p, double *d) {
    p[0] = t * t * t - 2 * t, p[1] = 0.5 * t * t * t + t * t, d[0] = 3 * t * t - 2,
    d[1] = 1.5 * t * t + 2 * t;
  };
  struct Case {
    const char *name;
    Poly f;
    int method;
  } cases[] = {
      {"straight end, line", line, 1},       {"quadratic end, line", line, 0},
      {"quadratic end, quadratic", quadratic, 0}, {"cubic end, quadratic", quadratic, 2},
      {"cubic end, cubic", cubic, 2},         {"derivative end, cubic", cubic, 4},
  };
  for (const Case &c : cases)
    for (int count : {5, 7}) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << count << " points");
      // The knot vector has count + 4 entries, of which the test sets the middle count. The two
      // beyond each end stay zero, and at the far end zero is below the last parameter, so the
      // call has to complete them before the curve can be evaluated.
      std::vector<double> P(2 * count), knot(count + 4), V0(2), V1(2);
      // Receives the half of the sample function's output that is not wanted, position or
      // derivative.
      double unused[2];
      for (int i = 0; i < count; i++) c.f(params[i], &P[2 * i], unused);
      // These derivatives are handed to all the cases, but method 4 is the one that needs them;
      // the other methods must reach their ends from the points alone.
      c.f(params[0], unused, V0.data());
      c.f(params[count - 1], unused, V1.data());
      for (int i = 0; i < count; i++) knot[2 + i] = params[i];
      AF_INTERP_INPUT in = Input(2, count, P.data(), 0, c.method, c.method);
      in.bKnotsAreSet = 1;
      in.aEndVector[0] = V0.data();
      in.aEndVector[1] = V1.data();
      std::vector<double> cv(2 * (count + 2));
      // Both arrays belong to the test here. A non-null cv tells the call to write into it rather
      // than allocate, which the pointer comparison below confirms, and nothing here may be freed
      // through the record.
      AF_NURB n = {0, 0, 0, 0, cv.data(), knot.data()};
      ASSERT_EQ(0, AF_InterpolateNurb(&in, &n));
      EXPECT_EQ(cv.data(), n.cv);
      // Agreement at the given points proves nothing about the end condition. The 301 samples fall
      // mostly between them, where a wrong end handle would bend the curve.
      for (int i = 0; i <= 300; i++) {
        const double t = params[0] + (params[count - 1] - params[0]) * i / 300;
        double p[2], d[2];
        c.f(t, p, d);
        EXPECT_LT(Dist(Point(n, t), p), 1e-12) << t;
      }
    }
}

TEST(InterpolateNurb, ThreeEvenCollinearPointsGiveTheLineForEndMethodsZeroToTwo) {
  const double P[] = {0, 0, 0, 1, 2, 3, 2, 4, 6};
  for (int m0 = 0; m0 <= 2; m0++)
    for (int m1 = 0; m1 <= 2; m1++) {
      AF_INTERP_INPUT in = Input(3, 3, P, 0, m0, m1);
      in.uniformity = 1.0;
      Result r;
      ASSERT_EQ(0, AF_InterpolateNurb(&in, &r.n));
      // The points lie on a line through the origin in direction (1, 2, 3), so a control point on
      // that line has y = 2x and z = 3x. Three points give five control points.
      for (int i = 0; i < 5; i++)
        for (int k = 0; k < 3; k++)
          EXPECT_NEAR(r.n.cv[3 * i] * (k + 1), r.n.cv[3 * i + k], 1e-14);
    }
}

TEST(InterpolateNurb, TwoPointsForceTheStraightEnd) {
  const double P[] = {1, 1, 4, 7};
  const double V[] = {5, 5};
  for (int m = 0; m <= 3; m++) {
    // Mixes method 3 at the start with method 5 at the end in the last round, so two vector
    // methods are covered as well as equal pairs.
    AF_INTERP_INPUT in = Input(2, 2, P, 0, m, m == 3 ? 5 : m);
    // The vector (5, 5) is not along the chord (3, 6). If it were used, the inner control points
    // would leave the thirds (2, 3) and (3, 5) expected below.
    in.aEndVector[0] = in.aEndVector[1] = V;
    Result r;
    ASSERT_EQ(0, AF_InterpolateNurb(&in, &r.n)) << m;
    ASSERT_EQ(4, r.n.cv_count);
    const double expect[] = {1, 1, 2, 3, 3, 5, 4, 7};
    for (int i = 0; i < 8; i++) EXPECT_NEAR(expect[i], r.n.cv[i], 1e-14) << m;
  }
}

TEST(InterpolateNurb, VectorEndConditionsSetTheEndHandle) {
  // Five chord-spaced points on the x axis with a kink so the solve is
  // not trivial; only the end handles are checked.
  const double P[] = {0, 0, 3, 0, 4, 1, 6, 1, 10, 0};
  const double V[] = {0.6, 0.8};
  // Expected handles at both ends for V = (0.6, 0.8). Method 3 moves a third of the end gap along
  // V, forward at the start (3 / 3 = 1) and backward at the end (sqrt(17) / 3). Method 5 adds V to
  // the end point, method 6 subtracts it, and method 7 takes V itself as the control point.
  struct Case {
    int method;
    double start_x, start_y, end_x, end_y;
  } cases[] = {
      {3, 0 + 0.6, 0 + 0.8, 10 - 0.6 * sqrt(17.0) / 3, 0 - 0.8 * sqrt(17.0) / 3},
      {5, 0.6, 0.8, 10.6, 0.8},
      {6, -0.6, -0.8, 9.4, -0.8},
      {7, 0.6, 0.8, 0.6, 0.8},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.method);
    Result r;
    // Vector methods take one end per call: set both via the record.
    AF_INTERP_INPUT in = Input(2, 5, P, 0, c.method, c.method);
    // The same vector serves both ends, so the signs in the table come from the method and the
    // end, not from the input.
    in.aEndVector[0] = in.aEndVector[1] = V;
    ASSERT_EQ(0, AF_InterpolateNurb(&in, &r.n));
    const double *cv = r.n.cv;
    // Five points give seven control points of two values. The second starts at cv[2] and the
    // sixth, next to the far end, at cv[10].
    EXPECT_NEAR(c.start_x, cv[2], 1e-12);
    EXPECT_NEAR(c.start_y, cv[3], 1e-12);
    EXPECT_NEAR(c.end_x, cv[10], 1e-12);
    EXPECT_NEAR(c.end_y, cv[11], 1e-12);
    ExpectThroughPoints(r.n, std::vector<double>(P, P + 10), 5, 1e-12);
  }
}

TEST(InterpolateNurb, ReversedInputGivesTheReversedCurve) {
  std::mt19937_64 rng(5);
  // Methods 0 to 2 take no vectors, so reversing the points is the whole reversal. A vector method
  // would also need its vectors exchanged, and some of them negated.
  for (int m = 0; m <= 2; m++)
    for (double uniformity : {0.0, 0.5, 1.0}) {
      const int count = 8;
      std::vector<double> P = RandomPoints(rng, 2, count), R;
      for (int i = count - 1; i >= 0; i--) R.insert(R.end(), &P[2 * i], &P[2 * i + 2]);
      AF_INTERP_INPUT a = Input(2, count, P.data(), 0, m, m), b = a;
      a.uniformity = b.uniformity = uniformity;
      // The copy differs from the first input in its points alone, so both runs use the same
      // methods, stride and uniformity.
      b.P = R.data();
      Result ra, rb;
      ASSERT_EQ(0, AF_InterpolateNurb(&a, &ra.n));
      ASSERT_EQ(0, AF_InterpolateNurb(&b, &rb.n));
      double t0, t1;
      AF_GetNurbDomain(&ra.n, &t0, &t1);
      for (int i = 0; i <= 100; i++) {
        const double t = t0 + (t1 - t0) * i / 100;
        EXPECT_LT(Dist(Point(ra.n, t), Point(rb.n, t0 + t1 - t).data()), 1e-11)
            << "method " << m << " t " << t;
      }
    }
}

TEST(InterpolateNurb, ClosedAndPeriodicPassThroughThePoints) {
  std::mt19937_64 rng(9);
  for (int closed = 1; closed <= 2; closed++)
    for (int count : {3, 4, 9}) {
      SCOPED_TRACE(testing::Message() << "closed " << closed << " count " << count);
      const std::vector<double> P = RandomPoints(rng, 3, count);
      AF_INTERP_INPUT in = Input(3, count, P.data(), closed, 2, 2);
      Result r;
      ASSERT_EQ(0, AF_InterpolateNurb(&in, &r.n));
      EXPECT_EQ(count + 3, r.n.cv_count);
      ExpectThroughPoints(r.n, P, count, 1e-11);
      // knot[count + 2] is the domain end of a closed curve, one span past the last point. It is
      // approached from the left, inside the closing span.
      EXPECT_LT(Dist(Point(r.n, r.n.knot[count + 2], -1), P.data()), 1e-11);
      EXPECT_EQ(closed, AF_IsNurbClosed(&r.n));
    }
}

TEST(InterpolateNurb, RationalPointsAreDividedByTheirWeights) {
  const double E[] = {0, 0, 1, 2, 3, 1, 4, 4};
  const double w[] = {2, 0.5, 1, 3};
  std::vector<double> H;
  // Each point is first laid out as weighted coordinates, a spare 7 and the weight. Point 1, (1,
  // 2) with weight 0.5, becomes 0.5, 1, 7, 0.5; the swap below makes it 0.5, 1, 0.5, 7, with the
  // weight directly after the coordinates and the spare value last.
  for (int i = 0; i < 4; i++) H.insert(H.end(), {E[2 * i] * w[i], E[2 * i + 1] * w[i], 7.0, w[i]});
  AF_INTERP_INPUT a = Input(2, 4, E, 0, 2, 2), b = a;
  b.is_rat = 1;
  b.stride = 4;  // a spare value between the coordinates and the weight
  b.P = H.data();
  // The weight follows the dim coordinates: move it into place.
  for (int i = 0; i < 4; i++) std::swap(H[4 * i + 2], H[4 * i + 3]);
  Result ra, rb;
  ASSERT_EQ(0, AF_InterpolateNurb(&a, &ra.n));
  ASSERT_EQ(0, AF_InterpolateNurb(&b, &rb.n));
  // The weights are divided out of the input, so they must not make the result rational. It is the
  // same polynomial curve as through the plain points, knots included, because the spacing is
  // measured between the divided points.
  EXPECT_EQ(0, rb.n.is_rat);
  for (int i = 0; i < 6 * 2; i++) EXPECT_NEAR(ra.n.cv[i], rb.n.cv[i], 1e-13);
  for (int i = 0; i < 8; i++) EXPECT_NEAR(ra.n.knot[i], rb.n.knot[i], 1e-13);
}

TEST(InterpolateNurb, RefusesBadRecordsAndZeroWeights) {
  const double P[] = {0, 0, 1, 1, 2, 0, 3, 0};
  // Three values per point, weight last. The third point, (2, 0), has weight 0.
  const double H[] = {0, 0, 1, 1, 1, 1, 2, 0, 0, 3, 0, 1};
  struct Case {
    const char *name;
    // Starts from a valid record and spoils it in one way, so the expected text names the check
    // that should stop it. Some edits change a second field to get past the checks on stride or
    // count.
    std::function<void(AF_INTERP_INPUT &)> edit;
    const char *text;
  } cases[] = {
      {"closed code", [](AF_INTERP_INPUT &in) { in.is_closed = 3; },
       "ILLEGAL INPUT: (pIn->is_closed >= 0 && pIn->is_closed <= 2) failed"},
      {"dim", [](AF_INTERP_INPUT &in) { in.dim = 0; }, "ILLEGAL INPUT: (pIn->dim > 0) failed"},
      {"rational code", [](AF_INTERP_INPUT &in) { in.is_rat = 2; },
       "ILLEGAL INPUT: (pIn->is_rat >= 0 && pIn->is_rat <= 1) failed"},
      {"stride", [](AF_INTERP_INPUT &in) { in.stride = 1; },
       "ILLEGAL INPUT: (pIn->stride >= pIn->dim + pIn->is_rat) failed"},
      {"count", [](AF_INTERP_INPUT &in) { in.count = 1; },
       "ILLEGAL INPUT: (pIn->count >= 2) failed"},
      {"closed count", [](AF_INTERP_INPUT &in) { in.count = 2, in.is_closed = 1; },
       "ILLEGAL INPUT: (pIn->is_closed == 0 || pIn->count >= 3) failed"},
      {"points", [](AF_INTERP_INPUT &in) { in.P = nullptr; },
       "ILLEGAL INPUT: (pIn->P != 0) failed"},
      {"zero weight",
       [&](AF_INTERP_INPUT &in) { in.is_rat = 1, in.stride = 3, in.P = H; },
       "ILLEGAL INPUT: (w != 0.0) failed"},
      {"preset knots without an array", [](AF_INTERP_INPUT &in) { in.bKnotsAreSet = 1; },
       "ILLEGAL INPUT: (!(pIn->bKnotsAreSet && !pNurb->knot)) failed"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    AF_INTERP_INPUT in = Input(2, 4, P, 0, 0, 0);
    c.edit(in);
    AF_NURB n;
    // The null knot pointer matters to the preset-knots case, which is refused because there is no
    // array to read them from.
    memset(&n, 0, sizeof n);
    MessageCapture messages;
    EXPECT_EQ(AF_ILLEGAL_INPUT, AF_InterpolateNurb(&in, &n));
    EXPECT_EQ(c.text, messages.Last());
    EXPECT_EQ(nullptr, n.cv);
  }
  MessageCapture messages;
  AF_INTERP_INPUT in = Input(2, 4, P, 0, 0, 0);
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_InterpolateNurb(&in, nullptr));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_InterpolateNurb(nullptr, nullptr));
}

TEST(InterpolateNurb, RefusedAllocationLeavesTheRecordAsItWas) {
  const double P[] = {0, 0, 1, 1, 2, 0, 3, 0};
  for (int nth = 1; nth <= 2; nth++) {
    AF_INTERP_INPUT in = Input(2, 4, P, 0, 0, 0);
    // The nines are marks to be found again after the failure. AF_InterpolatePoints clears its
    // record when it fails; AF_InterpolateNurb must leave the counts alone and put back the null
    // pointers it was given.
    AF_NURB n = {9, 9, 9, 9, nullptr, nullptr};
    MessageCapture messages;
    int rc;
    {
      MallocFailure fail(nth);
      rc = AF_InterpolateNurb(&in, &n);
    }
    EXPECT_EQ(AF_OUT_OF_MEMORY, rc);
    EXPECT_EQ(9, n.dim);
    EXPECT_EQ(9, n.cv_count);
    EXPECT_EQ(nullptr, n.knot);
    EXPECT_EQ(nullptr, n.cv);
    EXPECT_EQ(nth == 1 ? "OUT_OF_MEMORY: knot = NULL" : "OUT_OF_MEMORY: cv = NULL",
              messages.Last());
  }
}

// ---------------------------------------------------------------------------
// End conditions

TEST(InterpEndConditions, DegenerateEndsFallBackAndReport) {
  // Method 0 whose first inner parameter equals the end parameter (s = 0)
  // gives the straight end, after reporting; method 2 with five control
  // points is method 0.
  std::vector<double> knot = {0, 0, 0, 0, 2, 2, 2};
  // The points 0, 3 and 6 stand in slots 0, 2 and 4. Slots 1 and 3 are the end handles; the call
  // here is for the start and sets slot 1.
  std::vector<double> cv = {0, 0, 3, -1, 6};
  MessageCapture messages;
  EXPECT_EQ(0, AF_ApplyInterpEndConditions(0, 0, nullptr, 1, 5, cv.data(), knot.data()));
  EXPECT_NEAR(1.0, cv[1], 1e-15);  // 2/3 * 0 + 1/3 * 3
  // The fallback is reported as an error message although the call returns 0, so a caller that
  // looks at the return code alone will not notice it.
  EXPECT_EQ(1u, messages.errors());

  std::vector<double> knot2 = {0, 0, 0, 1, 2, 2, 2};
  std::vector<double> a = {0, 0, 1, 0, 4}, b = a;
  // End code 2 applies the method at both ends in one call, filling slots 1 and 3 together.
  EXPECT_EQ(0, AF_ApplyInterpEndConditions(2, 2, nullptr, 1, 5, a.data(), knot2.data()));
  EXPECT_EQ(0, AF_ApplyInterpEndConditions(2, 0, nullptr, 1, 5, b.data(), knot2.data()));
  EXPECT_EQ(a, b);
  // Points 0, 1, 4 at 0, 1, 2 lie on t^2: the quadratic end has its
  // handle at 1/3 of the derivative 0, and at the far end 4 - 4/3.
  EXPECT_NEAR(0.0, a[1], 1e-15);
  // At t = 2 the derivative of t^2 is 4 and the last gap is 1, so the handle lies 4/3 before the
  // end value.
  EXPECT_NEAR(4.0 - 4.0 / 3.0, a[3], 1e-14);
}

TEST(InterpEndConditions, RefusesBadArguments) {
  std::vector<double> knot(8, 0.0), cv(6, 0.0);
  const double V[] = {1};
  // In order: fewer control points than a cubic needs, a method above 7, a negative method, a
  // vector method without its vector, and a vector method asked for at both ends at once. Code 2
  // is valid for methods without a vector.
  struct Case {
    int end, method;
    const double *V;
    int cv_count;
  } cases[] = {{0, 0, nullptr, 3}, {0, 8, V, 6}, {0, -1, V, 6}, {0, 3, nullptr, 6}, {2, 4, V, 6}};
  for (const Case &c : cases) {
    MessageCapture messages;
    EXPECT_EQ(AF_ILLEGAL_INPUT,
              AF_ApplyInterpEndConditions(c.end, c.method, c.V, 1, c.cv_count, cv.data(),
                                          knot.data()));
    EXPECT_EQ(1u, messages.errors());
  }
}

// ---------------------------------------------------------------------------
// Parameters

TEST(PointParameters, ExponentRule) {
  // Points along x at gaps 1, 4, 9 (and 14 back to the start).
  const double P[] = {0, 1, 5, 14};
  struct Case {
    // Each parameter step is the distance raised to the exponent, so 2.0 turns the gaps 1, 4, 9
    // into 1, 16, 81. The values expected for 0.1 are those of 0.125. For 1e-9 the steps must be
    // exactly one: 4 raised to 1e-9 would already be off by more than the tolerance.
    double exponent;
    int closed;
    std::vector<double> expect;
  } cases[] = {
      {1.0, 0, {0, 1, 5, 14}},
      {0.5, 1, {0, 1, 3, 6, 6 + sqrt(14.0)}},
      {0.25, 0, {0, 1, 1 + sqrt(2.0), 1 + sqrt(2.0) + sqrt(3.0)}},
      {2.0, 0, {0, 1, 17, 98}},
      {0.1, 0, {0, 1, 1 + pow(4, 0.125), 1 + pow(4, 0.125) + pow(9, 0.125)}},
      {-1.0, 0, {0, 1, 1.25, 1.25 + 1.0 / 9}},
      {1e-9, 1, {0, 1, 2, 3, 4}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.exponent);
    // Four points need four parameters, and a closed set needs a fifth for the return to the
    // start.
    std::vector<double> params(5, -1.0);
    EXPECT_EQ(0, AF_GetPointParameters(1, 0, 1, 4, P, c.exponent, c.closed, params.data()));
    for (size_t i = 0; i < c.expect.size(); i++) EXPECT_NEAR(c.expect[i], params[i], 1e-12) << i;
  }
  double params[4];
  MessageCapture messages;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_GetPointParameters(0, 0, 1, 4, P, 1, 0, params));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_GetPointParameters(1, 0, 1, 4, nullptr, 0, 0, params));
  // One point is refused with exponent 1 but accepted with exponent 0 on the next line, where no
  // distance is needed. A null point array is refused even with exponent 0.
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_GetPointParameters(1, 0, 1, 1, P, 1, 0, params));
  EXPECT_EQ(0, AF_GetPointParameters(1, 0, 1, 1, P, 0, 0, params));
}

TEST(PointParameters, RationalPointsAreDividedAndZeroWeightsCountAsOne) {
  // The zero weight leaves its coordinate at 5 here, whereas AF_InterpolateNurb refuses a point
  // with weight zero.
  const double H[] = {0, 1, 6, 2, 5, 0};  // (0), (3), (5) with a zero weight
  double params[3];
  EXPECT_EQ(0, AF_GetPointParameters(1, 1, 2, 3, H, 1.0, 0, params));
  EXPECT_DOUBLE_EQ(3.0, params[1]);
  EXPECT_DOUBLE_EQ(5.0, params[2]);
}

// ---------------------------------------------------------------------------
// Solvers

TEST(SolveTridiagonal, SolvesAndReportsZeroPivots) {
  std::mt19937_64 rng(2);
  std::uniform_real_distribution<double> u(-1, 1);
  const int n = 9, dim = 2;
  std::vector<double> a(n - 1), b(n), c(n - 1), x(n * dim), r(n * dim);
  for (int i = 0; i < n; i++) {
    // The diagonal is at least 3 and the two neighbours together at most 2 in size. That dominance
    // keeps the pivots away from zero and the solution accurate enough for the tight tolerance.
    b[i] = 4 + u(rng);
    if (i < n - 1) a[i] = u(rng), c[i] = u(rng);
  }
  for (double &v : x) v = u(rng);
  // Multiplies the matrix by a known x to get the right side, so the solver is checked against an
  // exact answer. The first row has no lower neighbour and the last no upper one.
  for (int i = 0; i < n; i++)
    for (int d = 0; d < dim; d++)
      r[i * dim + d] = b[i] * x[i * dim + d] + (i > 0 ? a[i - 1] * x[(i - 1) * dim + d] : 0) +
                       (i < n - 1 ? c[i] * x[(i + 1) * dim + d] : 0);
  // The upper diagonal is passed as a copy and refreshed before the next call, as it may be
  // overwritten while solving. The right side and the solution share y, which also checks solving
  // in place.
  std::vector<double> cc = c, y = r;
  ASSERT_EQ(0, AF_SolveTridiagonal(dim, n, a.data(), b.data(), cc.data(), y.data(), y.data()));
  for (int i = 0; i < n * dim; i++) EXPECT_NEAR(x[i], y[i], 1e-13);

  std::vector<double> zero_b = b;
  // The first pivot is b[0] itself, so zero there stops the elimination at once.
  zero_b[0] = 0;
  cc = c;
  EXPECT_EQ(-2, AF_SolveTridiagonal(dim, n, a.data(), zero_b.data(), cc.data(), r.data(), y.data()));
  EXPECT_EQ(-1, AF_SolveTridiagonal(dim, 1, a.data(), b.data(), cc.data(), r.data(), y.data()));
  EXPECT_EQ(-1, AF_SolveTridiagonal(0, n, a.data(), b.data(), cc.data(), r.data(), y.data()));
}

TEST(CubicInterpolatePeriodic, UnevenKnotsPassThroughThePoints) {
  std::mt19937_64 rng(8);
  for (int n : {3, 4, 5, 11}) {
    SCOPED_TRACE(n);
    const int cv_count = n + 3;
    std::vector<double> knot(cv_count + 2), cv(cv_count * 3);
    double t = 0;
    std::uniform_real_distribution<double> gap(0.2, 3.0);
    // Sets n + 1 parameters for n points; the last one closes the period. The smallest gap of 0.2
    // keeps the knots strictly increasing.
    for (int i = 0; i <= n; i++) {
      knot[2 + i] = t;
      t += gap(rng);
    }
    // Derives the two knots beyond each end from the gaps at the opposite end. It has to run after
    // the loop and before the solve, which reads those outer knots.
    AF_MakePeriodicKnots(4, cv_count, knot.data());
    const std::vector<double> P = RandomPoints(rng, 3, n);
    // The points go in from the second control point on, leaving the first slot free. The solver
    // replaces them in the same array with control points.
    memcpy(&cv[3], P.data(), P.size() * sizeof(double));
    ASSERT_EQ(0, AF_CubicInterpolatePeriodic(3, cv_count, knot.data(), cv.data()));
    AF_NURB c;
    AF_InitNurb(3, 0, 4, cv_count, cv.data(), knot.data(), &c);
    EXPECT_EQ(2, AF_IsNurbClosed(&c));
    ExpectThroughPoints(c, P, n, 1e-11);
  }
  std::vector<double> knot(8, 0.0), cv(15, 0.0);
  // Five control points mean two points, too few for a periodic cubic. The open solver likewise
  // refuses four control points, where there is no inner point to solve for.
  EXPECT_EQ(-1, AF_CubicInterpolatePeriodic(3, 5, knot.data(), cv.data()));
  EXPECT_EQ(-1, AF_CubicInterpolateOpen(3, 4, knot.data(), cv.data()));
}

// ---------------------------------------------------------------------------
// Greville interpolation

TEST(GrevilleInterpolation, ACurveThroughItsTargetsKeepsItsControlPoints) {
  std::mt19937_64 rng(4);
  for (int order = 2; order <= 6; order++)
    for (int is_rat = 0; is_rat <= 1; is_rat++) {
      SCOPED_TRACE(testing::Message() << "order " << order << " rational " << is_rat);
      // A double knot, except in degree 1 where it would put two
      // abscissae at one discontinuity.
      const double k2 = order == 2 ? 0.55 : 0.4;
      OwnedNurb c = RandomCurve(rng, 3, is_rat, order, {0.15, 0.4, k2, 0.7, 0.9});
      const int cv_count = c.n.cv_count, cvdim = 3 + is_rat;
      std::vector<double> g(cv_count);
      ASSERT_EQ(0, AF_GetGrevilleAbscissae(order, cv_count, c.knot.data(), 0, cv_count - 1,
                                           g.data()));
      // Starts as a copy of the original control points, so that for a rational curve the weight
      // in each fourth slot is already right when the targets overwrite the first three values.
      std::vector<double> cv = c.cv;
      for (int i = 0; i < cv_count; i++) {
        double p[3];
        // Gives the point after division by the weight. The targets passed in are therefore plain
        // positions, while the control points that come back are compared in their weighted form.
        ASSERT_GE(AF_EvNurbPoint(&c.n, 0, g[i], p), 0);
        memcpy(&cv[i * cvdim], p, sizeof p);  // weights stay in place
      }
      ASSERT_EQ(0, AF_GrevilleInterpolation(3, is_rat, order, cv_count, cv.data(),
                                            c.knot.data(), 0, 0, cv_count - 1, g.data()));
      // The targets lie on the original curve and the interpolation has one solution, so the
      // original control points are the only right answer.
      for (size_t i = 0; i < cv.size(); i++)
        EXPECT_NEAR(c.cv[i], cv[i], 1e-11 * (1 + fabs(c.cv[i]))) << i;
    }
}

TEST(GrevilleInterpolation, APartialRangeKeepsTheOtherControlPoints) {
  std::mt19937_64 rng(6);
  OwnedNurb c = RandomCurve(rng, 2, 0, 4, {0.2, 0.4, 0.6, 0.8});
  std::vector<double> g(c.n.cv_count);
  AF_GetGrevilleAbscissae(4, c.n.cv_count, c.knot.data(), 0, c.n.cv_count - 1, g.data());
  // New targets for control points 2..4: the curve must pass through them.
  std::vector<double> cv = c.cv;
  const double targets[3][2] = {{1, 1}, {2, -1}, {0, 3}};
  // Slots 2 to 4 hold targets on the way in and control points on the way out. The others hold
  // fixed control points, whose share of the curve at the abscissae must be taken off the targets
  // before solving.
  for (int i = 2; i <= 4; i++) memcpy(&cv[2 * i], targets[i - 2], sizeof targets[0]);
  ASSERT_EQ(0, AF_GrevilleInterpolation(2, 0, 4, c.n.cv_count, cv.data(), c.knot.data(), 0, 2,
                                        4, g.data()));
  for (int i = 0; i < c.n.cv_count; i++)
    if (i < 2 || i > 4) {
      // Exact comparison, since control points outside the range must not be written at all.
      EXPECT_EQ(c.cv[2 * i], cv[2 * i]);
      EXPECT_EQ(c.cv[2 * i + 1], cv[2 * i + 1]);
    }
  AF_NURB n;
  AF_InitNurb(2, 0, 4, c.n.cv_count, cv.data(), c.knot.data(), &n);
  for (int i = 2; i <= 4; i++) EXPECT_LT(Dist(Point(n, g[i]), targets[i - 2]), 1e-12);
}

TEST(GrevilleInterpolation, PeriodicCurveComesBackAndTheSeamIsNotTakenTwice) {
  // A periodic cubic: uniform knots, the last three cvs repeating the first.
  const int order = 4, cv_count = 9, n = cv_count - order + 1;
  std::vector<double> knot(order + cv_count - 2);
  // The knots run from -2 to 8, and the domain from knot[2] = 0 to knot[8] = 6.
  for (size_t i = 0; i < knot.size(); i++) knot[i] = (double)i - 2;
  std::mt19937_64 rng(10);
  std::vector<double> cv = RandomPoints(rng, 2, cv_count);
  // There are six distinct control points; slots 6, 7 and 8 repeat slots 0, 1 and 2.
  for (int i = 0; i < order - 1; i++) memcpy(&cv[2 * (n + i)], &cv[2 * i], 2 * sizeof(double));
  AF_NURB c;
  AF_InitNurb(2, 0, order, cv_count, cv.data(), knot.data(), &c);
  ASSERT_EQ(2, AF_IsNurbClosed(&c));
  // One period of Greville abscissae, cv0 = 1: the first is the domain
  // start, the last short of the end.
  const int cv0 = 1, cv1 = cv0 + cv_count - order;
  std::vector<double> g(cv_count), target = cv;
  // The results are written from the pointer given, so it is moved to slot cv0. The interpolation
  // below indexes the same array by control point and gets its start. The abscissae here are 0 to
  // 5, one for each distinct control point.
  ASSERT_EQ(0, AF_GetGrevilleAbscissae(order, cv_count, knot.data(), cv0, cv1, &g[cv0]));
  for (int i = cv0; i <= cv1; i++) {
    double p[2];
    AF_EvNurbPoint(&c, 0, g[i], p);
    memcpy(&target[2 * i], p, sizeof p);
  }
  ASSERT_EQ(0, AF_GrevilleInterpolation(2, 0, order, cv_count, target.data(), knot.data(), 1,
                                        cv0, cv1, g.data()));
  for (size_t i = 0; i < cv.size(); i++) EXPECT_NEAR(cv[i], target[i], 1e-12) << i;

  // Puts the first abscissa at 0 and the last at 6, which are the same point of a periodic curve.
  // Two equations would then say the same thing and leave a control point undetermined.
  g[cv0] = knot[order - 2];
  g[cv1] = knot[cv_count - 1];
  MessageCapture messages;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_GrevilleInterpolation(2, 0, order, cv_count, target.data(),
                                                       knot.data(), 1, cv0, cv1, g.data()));
  EXPECT_EQ(
      "ILLEGAL INPUT: (!(gt[cv0] == knot[order - 2] && gt[cv1] == knot[cv_count - 1])) failed",
      messages.Last());
}

TEST(GrevilleInterpolation, SingularRowsAndRefusedAllocation) {
  // Two abscissae in one span of a degree-1 curve leave a control point
  // without any entry: -2.
  std::vector<double> knot = {0, 1, 2}, cv = {0, 1, 2};
  const double g[] = {0.2, 0.4, 2.0};
  // Asks for control point 0 alone with the abscissa 2.0. Its basis function is nonzero only
  // between 0 and 1, so the single equation has a zero coefficient and cannot be solved.
  EXPECT_EQ(-2, AF_GrevilleInterpolation(1, 0, 2, 3, cv.data(), knot.data(), 0, 0, 0, g + 2));
  int rc;
  {
    MallocFailure fail(1);
    // The full range this time, with the first allocation refused: the memory failure is what must
    // be returned, not the code for a singular system.
    rc = AF_GrevilleInterpolation(1, 0, 2, 3, cv.data(), knot.data(), 0, 0, 2, g);
  }
  EXPECT_EQ(AF_OUT_OF_MEMORY, rc);
}

// ---------------------------------------------------------------------------
// Hermite pairs

TEST(CubicSpanCvs, HermitePairsGiveTheValuesAndDerivativesAtTheKnots) {
  // sin(t) and its derivative at 0, 0.7, 1.5, 3 on the knot vector with
  // double interior knots; a cubic polynomial comes back exactly.
  const double u[] = {0, 0.7, 1.5, 3.0};
  // Four values of u with two control points each give eight control points and ten knots. The
  // double inner knots leave just the first derivative continuous, so each span depends only on
  // the pairs at its own ends.
  std::vector<double> knot = {0, 0, 0, 0.7, 0.7, 1.5, 1.5, 3, 3, 3};
  for (int poly = 0; poly <= 1; poly++) {
    auto f = [&](double t) { return poly ? t * t * t - 2 * t + 1 : sin(t); };
    auto df = [&](double t) { return poly ? 3 * t * t - 2 : cos(t); };
    std::vector<double> data;
    // Stores value and derivative side by side, and the call turns the pairs into control points
    // in place. For sin the first pair (0, 1) with gap 0.7 must become the control points 0 and
    // 0.7 / 3.
    for (double t : u) data.insert(data.end(), {f(t), df(t)});
    ASSERT_EQ(0, AF_CubicSpanCvs(1, 8, knot.data(), data.data()));
    AF_NURB n;
    AF_InitNurb(1, 0, 4, 8, data.data(), knot.data(), &n);
    for (int k = 0; k < 4; k++)
      for (int side : {-1, 1}) {
        // The domain has no left side at its start and no right side at its end. At the inner
        // knots both sides are checked, which shows that the spans join with equal derivatives.
        if ((k == 0 && side < 0) || (k == 3 && side > 0)) continue;
        EXPECT_NEAR(f(u[k]), Point(n, u[k], side)[0], 1e-14);
        EXPECT_NEAR(df(u[k]), Deriv(n, u[k], side)[0], 1e-13);
      }
    // Between the knots a cubic span can match sin only approximately, so the samples over 0 to 3
    // apply to the polynomial alone.
    if (poly) {
      for (int i = 0; i <= 60; i++) EXPECT_NEAR(f(i / 20.0), Point(n, i / 20.0)[0], 1e-13);
    }
  }
  std::vector<double> data(10, 0.0);
  // The value 0.7 appears three times, which makes a span of zero length. The refusal has to come
  // before the data is changed, as the comparison below demands.
  const std::vector<double> empty_span = {0, 0, 0, 0.7, 0.7, 0.7, 1.5, 3, 3, 3};
  EXPECT_EQ(-1, AF_CubicSpanCvs(1, 8, empty_span.data(), data.data()));
  EXPECT_EQ(std::vector<double>(10, 0.0), data);
  // Values and derivatives come in pairs, so an odd count of control points is refused.
  EXPECT_EQ(-1, AF_CubicSpanCvs(1, 5, knot.data(), data.data()));
  EXPECT_EQ(-1, AF_CubicSpanCvs(0, 8, knot.data(), data.data()));
}

}  // namespace
