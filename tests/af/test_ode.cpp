// Tests of the adaptive integrator against closed-form solutions, its step
// accounting and failures, arc lengths against exact lengths (line, circle,
// helix), arc-length inversion by round trip, and the rotation-minimising
// frame against an independent double-reflection construction.
#include <math.h>
#include <string.h>

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "af_malloc_fail.h"
#include "af_test_util.h"
#include "core_internal.h"
#include "curve_fixtures.h"

namespace {

// y' = y, any number of copies.
int Exponential(void *, double, const double *Y, double *dY) {
  dY[0] = Y[0];
  return 0;
}

// Three harmonic oscillators (y0' = y1, y1' = -y0), six components.
int Oscillators(void *, double, const double *Y, double *dY) {
  for (int k = 0; k < 3; k++) {
    dY[2 * k] = Y[2 * k + 1];
    dY[2 * k + 1] = -Y[2 * k];
  }
  return 0;
}

int Failing(void *, double, const double *, double *dY) {
  dY[0] = 0;
  return -1;
}

// A stepper that always takes its trial step exactly (Euler on y' = 1) and
// asks for the same step next; ctx optionally holds a forced next step.
int FixedStep(double *Y, const double *dY, int, double *t, double h, double, const double *,
              double *h_did, double *h_next, AF_ODE_EVAL, void *ctx) {
  Y[0] += h * dY[0];
  *t += h;
  *h_did = h;
  *h_next = ctx ? *static_cast<double *>(ctx) : h;
  return 0;
}

int FailingStep(double *, const double *, int, double *, double, double, const double *,
                double *, double *, AF_ODE_EVAL, void *) {
  return -1;
}

int One(void *, double, const double *, double *dY) {
  dY[0] = 1.0;
  return 0;
}

TEST(OdeIntegrator, ClosedFormSolutionsBothDirections) {
  double y = 1.0;
  int good = -1, bad = -1;
  ASSERT_EQ(0, AF_NRodeint(1, &y, 0.0, 1.0, 1e-12, 0.0, 0.01, 0.0, 1000, &good, &bad,
                           Exponential, nullptr, rkqs, 0, nullptr, nullptr, nullptr));
  EXPECT_NEAR(M_E, y, 1e-11);
  EXPECT_GT(good, 0);
  // Backwards with a positive first step.
  y = M_E;
  ASSERT_EQ(0, AF_NRodeint(1, &y, 1.0, 0.0, 1e-12, 0.0, 0.01, 0.0, 1000, nullptr, nullptr,
                           Exponential, nullptr, rkqs, 0, nullptr, nullptr, nullptr));
  EXPECT_NEAR(1.0, y, 1e-11);
  // Six components (heap scratch): a half turn of each oscillator.
  double Y[6] = {1, 0, 0, 1, 2, -1};
  ASSERT_EQ(0, AF_NRodeint(6, Y, 0.0, M_PI, 1e-12, 1e-14, 0.01, 0.0, 10000, nullptr, nullptr,
                           Oscillators, nullptr, rkqs, 0, nullptr, nullptr, nullptr));
  const double want[6] = {-1, 0, 0, -1, -2, 1};
  for (int i = 0; i < 6; i++) EXPECT_NEAR(want[i], Y[i], 1e-10) << i;
  {
    MallocFailure fail(1);
    double Z[6] = {1, 0, 0, 1, 2, -1};
    EXPECT_EQ(AF_OUT_OF_MEMORY,
              AF_NRodeint(6, Z, 0.0, M_PI, 1e-12, 0.0, 0.01, 0.0, 10000, nullptr, nullptr,
                          Oscillators, nullptr, rkqs, 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(1.0, Z[0]);
  }
}

TEST(OdeIntegrator, StepBudgetAndFailures) {
  MessageCapture cap;
  const struct {
    const char *name;
    int max_step;
    double first;
    int want;
  } rows[] = {
      // 128 exact steps of 1/128: the end is reached on the last allowed one.
      {"exactly enough", 128, 1.0 / 128, 0},
      {"one short", 127, 1.0 / 128, -4},
  };
  for (const auto &r : rows) {
    double y = 5.0;
    const int rc = AF_NRodeint(1, &y, 0.0, 1.0, 1e-6, 0.0, r.first, 0.0, r.max_step, nullptr,
                               nullptr, One, nullptr, FixedStep, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(r.want, rc) << r.name;
    EXPECT_EQ(r.want == 0 ? 6.0 : 5.0, y) << r.name;  // unchanged on failure
  }
  EXPECT_TRUE(cap.Has("AF_NRodeint: too many steps."));
  double y = 0.0;
  EXPECT_EQ(-1, AF_NRodeint(1, &y, 0.0, 1.0, 1e-6, 0.0, 0.1, 0.0, 100, nullptr, nullptr, Failing,
                            nullptr, rkqs, 0, nullptr, nullptr, nullptr));
  EXPECT_TRUE(cap.Has("AF_NRodeint: eval failed."));
  EXPECT_EQ(-2, AF_NRodeint(1, &y, 0.0, 1.0, 1e-6, 0.0, 0.1, 0.0, 100, nullptr, nullptr, One,
                            nullptr, FailingStep, 0, nullptr, nullptr, nullptr));
  EXPECT_TRUE(cap.Has("AF_NRodeint: ode_func() failed."));
  double tiny = 1e-9;
  EXPECT_EQ(-3, AF_NRodeint(1, &y, 0.0, 1.0, 1e-6, 0.0, 0.1, 1e-6, 100, nullptr, nullptr, One,
                            &tiny, FixedStep, 0, nullptr, nullptr, nullptr));
  EXPECT_TRUE(cap.Has("AF_NRodeint: step size too small."));
  // A first step equal to the minimum step starts with a hundredth of the
  // interval: the fixed stepper then needs exactly 100 steps.
  y = 0.0;
  int good = 0;
  ASSERT_EQ(0, AF_NRodeint(1, &y, 0.0, 1.0, 1e-6, 0.0, 0.001, 0.001, 1000, &good, nullptr, One,
                           nullptr, FixedStep, 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(100, good);
}

TEST(OdeIntegrator, ArgumentChecks) {
  double y = 0;
  const struct {
    double t1, ftol, atol, first, min_step;
    int max_step;
    AF_ODE_EVAL eval;
  } rows[] = {
      {1, 1e-6, 0, 0.1, -1e-9, 100, One},   // negative minimum step
      {1, 1e-6, 0, 0.1, 0.01, 100, One},    // minimum step = 0.01 |t1 - t0|
      {1, 1e-6, 0, 1.0, 0.0, 100, One},     // first step spans the interval
      {1, 1e-6, 0, 1e-4, 1e-3, 100, One},   // first step below the minimum
      {0, 1e-6, 0, 0.0, 0.0, 100, One},     // t0 = t1
      {1, 1e-6, 0, 0.1, 0.0, 99, One},      // max_step 99
      {1, 1e-6, 0, 0.1, 0.0, 100, nullptr}, // no eval
      {1, -1e-6, 0, 0.1, 0.0, 100, One},    // negative tolerance
      {1, 0.0, 0.0, 0.1, 0.0, 100, One},    // both tolerances zero
  };
  MessageCapture cap;
  for (const auto &r : rows) {
    EXPECT_EQ(AF_ILLEGAL_INPUT,
              AF_NRodeint(1, &y, 0.0, r.t1, r.ftol, r.atol, r.first, r.min_step, r.max_step,
                          nullptr, nullptr, r.eval, nullptr, rkqs, 0, nullptr, nullptr, nullptr));
  }
  EXPECT_EQ(sizeof rows / sizeof rows[0], cap.errors());
}

TEST(OdeIntegrator, TabulationKeepsEndsAndSpacing) {
  for (int K : {3, 11, 50}) {
    double y = 1.0, tt[64], ty[64];
    int count = -1;
    ASSERT_EQ(0, AF_NRodeint(1, &y, 0.0, 2.0, 1e-10, 0.0, 0.01, 0.0, 1000, nullptr, nullptr,
                             Exponential, nullptr, rkqs, K, tt, ty, &count));
    ASSERT_GE(count, 2);
    ASSERT_LE(count, K);
    EXPECT_EQ(0.0, tt[0]);
    for (int i = 0; i < count; i++) EXPECT_NEAR(exp(tt[i]), ty[i], 1e-9 * ty[i]);
    for (int i = 1; i + 1 < count; i++) EXPECT_GT(tt[i] - tt[i - 1], 2.0 / (K - 1));
    if (count < K) {
      EXPECT_EQ(2.0, tt[count - 1]);
    }
  }
  // A capacity below 3 stores nothing.
  double y = 1.0, tt[4], ty[4];
  int count = 2;
  ASSERT_EQ(0, AF_NRodeint(1, &y, 0.0, 1.0, 1e-8, 0.0, 0.01, 0.0, 1000, nullptr, nullptr,
                           Exponential, nullptr, rkqs, 2, tt, ty, &count));
  EXPECT_EQ(0, count);
}

// Bezier coefficients of a power form sum a_k s^k on [0, 1]:
// b_i = sum over k <= i of C(i, k) / C(n, k) a_k.
std::vector<double> PowerToBezier(const std::vector<std::vector<double>> &a) {
  const int n = (int)a.size() - 1, dim = (int)a[0].size();
  std::vector<double> b((size_t)(n + 1) * dim, 0.0);
  for (int i = 0; i <= n; i++)
    for (int k = 0; k <= i; k++) {
      const double c = AF_Binomial(k, i - k) / AF_Binomial(k, n - k);
      for (int d = 0; d < dim; d++) b[(size_t)i * dim + d] += c * a[k][d];
    }
  return b;
}

// One turn of the helix (r cos t, r sin t, p t / 2 pi), t in [0, 2 pi], as
// 16 Bezier spans of degree 14 from Taylor series (truncation below 1e-16).
OwnedNurb Helix(double r, double p) {
  const int spans = 16, degree = 14, order = degree + 1;
  const double delta = 2 * M_PI / spans;
  OwnedNurb c;
  for (int i = 0; i < degree; i++) c.knot.push_back(0.0);
  for (int s = 1; s < spans; s++)
    for (int i = 0; i < degree; i++) c.knot.push_back(s * delta);
  for (int i = 0; i < degree; i++) c.knot.push_back(2 * M_PI);
  for (int s = 0; s < spans; s++) {
    const double t0 = s * delta;
    std::vector<std::vector<double>> a(order, std::vector<double>(3, 0.0));
    double f = 1.0;  // delta^k / k!
    for (int k = 0; k <= degree; k++) {
      a[k][0] = r * f * cos(t0 + k * M_PI / 2);
      a[k][1] = r * f * sin(t0 + k * M_PI / 2);
      f *= delta / (k + 1);
    }
    a[0][2] = p * t0 / (2 * M_PI);
    a[1][2] = p * delta / (2 * M_PI);
    std::vector<double> b = PowerToBezier(a);
    c.cv.insert(c.cv.end(), b.begin() + (s ? 3 : 0), b.end());
  }
  c.Bind(3, 0, order);
  return c;
}

TEST(ArcLength, ExactLengths) {
  // Straight cubic from (0,0,0) to (3,0,0) with evenly spaced vertices.
  double line_cv[] = {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0};
  AF_BEZIER line = {3, 0, 4, line_cv};
  double L = 0;
  ASSERT_EQ(0, AF_LengthBezier(&line, 0.0, 1.0, 1e-12, nullptr, nullptr, nullptr, &L));
  EXPECT_NEAR(3.0, L, 3e-10);
  // Circles and helices as curves.
  struct Row {
    const char *name;
    OwnedNurb curve;
    double length;
  };
  const double r = 1.5, pitch = 0.8;
  std::vector<Row> rows;
  rows.push_back({"circle r=1", UnitCircle(), 2 * M_PI});
  rows.push_back({"circle r=1.5", UnitCircle(r), 2 * M_PI * r});
  rows.push_back({"helix", Helix(r, pitch),
                  2 * M_PI * sqrt(r * r + pitch * pitch / (4 * M_PI * M_PI))});
  rows.push_back({"flat helix", Helix(2.0, 0.0), 4 * M_PI});
  for (Row &row : rows) {
    row.curve.n.cv = row.curve.cv.data();
    row.curve.n.knot = row.curve.knot.data();
    double t0, t1;
    AF_GetNurbDomain(&row.curve.n, &t0, &t1);
    ASSERT_EQ(0, AF_LengthNurb(&row.curve.n, t0, t1, 1e-12, nullptr, nullptr, nullptr, &L));
    EXPECT_NEAR(row.length, L, 1e-10 * row.length) << row.name;
  }
  // A quarter of the circle from inside two spans.
  OwnedNurb c = UnitCircle(2.0);
  ASSERT_EQ(0, AF_LengthNurb(&c.n, 1.0, 1.0 + M_PI, 1e-12, nullptr, nullptr, nullptr, &L));
  EXPECT_NEAR(2 * M_PI, L, 1e-10 * M_PI);  // knots run by angle
}

// Pieces of order 20 keep their power form on the heap: a refused
// allocation is reported as such, and the length is left at 0.
TEST(ArcLength, LargePiecesOnTheHeap) {
  std::vector<double> cv;
  for (int i = 0; i < 20; i++) cv.insert(cv.end(), {i / 19.0 * 2, 0.0, 0.0});
  AF_BEZIER line = {3, 0, 20, cv.data()};
  double L = -1;
  ASSERT_EQ(0, AF_LengthBezier(&line, 0.0, 1.0, 1e-12, nullptr, nullptr, nullptr, &L));
  EXPECT_NEAR(2.0, L, 2e-10);
  {
    MallocFailure fail(1);
    EXPECT_EQ(AF_OUT_OF_MEMORY, AF_LengthBezier(&line, 0.0, 1.0, 1e-12, nullptr, nullptr,
                                                nullptr, &L));
    EXPECT_EQ(0.0, L);
  }
  OwnedNurb c;
  c.cv = cv;
  c.knot.assign(19, 0.0);
  c.knot.insert(c.knot.end(), 19, 1.0);
  c.Bind(3, 0, 20);
  ASSERT_EQ(0, AF_LengthNurb(&c.n, 0.0, 1.0, 1e-12, nullptr, nullptr, nullptr, &L));
  EXPECT_NEAR(2.0, L, 2e-10);
  MallocFailure fail(1);
  EXPECT_EQ(AF_OUT_OF_MEMORY, AF_LengthNurb(&c.n, 0.0, 1.0, 1e-12, nullptr, nullptr, nullptr, &L));
}

TEST(ArcLength, TablesAndShortTables) {
  OwnedNurb c = UnitCircle(2.0);
  double tt[64], ts[64], L = 0;
  int count = 64;
  ASSERT_EQ(0, AF_LengthNurb(&c.n, 0.5, 6.0, 1e-12, &count, tt, ts, &L));
  ASSERT_GE(count, 9);
  EXPECT_EQ(0.5, tt[0]);
  EXPECT_EQ(6.0, tt[count - 1]);
  EXPECT_EQ(L, ts[count - 1]);
  // Each table length is the exact arc of radius 2 up to the table point's
  // angle on the circle (the parameter is not the angle inside a span).
  double P[3];
  AF_EvNurbPoint(&c.n, 0, 0.5, P);
  const double a0 = atan2(P[1], P[0]);
  for (int i = 0; i < count; i++) {
    AF_EvNurbPoint(&c.n, 0, tt[i], P);
    double a = atan2(P[1], P[0]);
    if (a < a0 - 1e-12) a += 2 * M_PI;
    EXPECT_NEAR(2 * (a - a0), ts[i], 1e-9) << i;
    if (i) {
      EXPECT_GT(tt[i], tt[i - 1]);
    }
  }
  // Four spans need 9 table points: 8 is too few.
  MessageCapture cap;
  count = 8;
  EXPECT_EQ(1, AF_LengthNurb(&c.n, 0.0, 2 * M_PI, 1e-12, &count, tt, ts, &L));
  EXPECT_EQ(0, count);
  EXPECT_NEAR(4 * M_PI, L, 1e-10);
  EXPECT_TRUE(cap.Has("Tabulation arrays too short in AF_LengthNurb - no tabulation"));
  EXPECT_EQ(1u, cap.warnings());
  // Bezier with a capacity of 2 stores no table.
  double line_cv[] = {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0};
  AF_BEZIER line = {3, 0, 4, line_cv};
  count = 2;
  ASSERT_EQ(0, AF_LengthBezier(&line, 0.0, 1.0, 1e-10, &count, tt, ts, &L));
  EXPECT_EQ(0, count);
  // Checks.
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_LengthNurb(&c.n, 1.0, 1.0, 1e-8, nullptr, nullptr, nullptr, &L));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_LengthNurb(&c.n, -1.0, 1.0, 1e-8, nullptr, nullptr, nullptr, &L));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_LengthNurb(&c.n, 0.0, 7.0, 1e-8, nullptr, nullptr, nullptr, &L));
}

// A curve with strongly varying speed, so that inversion must refine and
// narrow inside table intervals.
OwnedNurb UnevenCurve() {
  OwnedNurb c;
  c.cv = {0, 0, 0, 0.01, 0, 0, 0.02, 0.01, 0, 3, 4, 0, 7, -2, 1, 7.2, -2.1, 1.05};
  c.knot = {0, 0, 0, 0.2, 0.9, 1, 1, 1};
  c.Bind(3, 0, 4);
  return c;
}

TEST(ArcLengthInversion, RoundTripsThroughTheLength) {
  struct Row {
    const char *name;
    OwnedNurb curve;
    double t0, t1;
  };
  std::mt19937_64 rng(41);
  std::vector<Row> rows;
  rows.push_back({"uneven", UnevenCurve(), 0.0, 1.0});
  rows.push_back({"uneven part", UnevenCurve(), 0.1, 0.95});
  rows.push_back({"random rational", RandomCurve(rng, 3, 1, 4, {0.3, 0.3, 0.6}), 0.0, 1.0});
  rows.push_back({"circle", UnitCircle(), 0.0, 2 * M_PI});
  const std::vector<double> s = {0.001, 0.1, 0.25, 0.333, 0.5, 0.77, 0.9, 0.999};
  for (Row &row : rows) {
    row.curve.n.cv = row.curve.cv.data();
    row.curve.n.knot = row.curve.knot.data();
    for (double tol : {1e-6, 1e-10}) {
      std::vector<double> t(s.size());
      double L = 0;
      const int rc = AF_ArcLengthPointsOnNurb(&row.curve.n, row.t0, row.t1, (int)s.size(),
                                              s.data(), tol, t.data(), &L);
      ASSERT_GE(rc, 0) << row.name;
      for (size_t i = 0; i < s.size(); i++) {
        double part = 0;
        ASSERT_EQ(0, AF_LengthNurb(&row.curve.n, row.t0, t[i], 1e-13, nullptr, nullptr, nullptr,
                                   &part));
        EXPECT_NEAR(s[i], part / L, 4 * tol) << row.name << " s " << s[i] << " tol " << tol;
      }
      // One fraction at a time gives the same parameters.
      double one = 0;
      ASSERT_GE(AF_ArcLengthPointOnNurb(&row.curve.n, row.t0, row.t1, s[3], tol, &one, nullptr),
                0);
      EXPECT_NEAR(t[3], one, 1e-9 * (row.t1 - row.t0));
    }
  }
}

// At a loose tolerance the length table of this sextic is off by more than
// the tolerance near s = 0.85, so the refinement narrows its interval and
// then stops without a table point within the tolerance (counted in the
// result).  The answer must come from the narrowed sub-interval: it stays
// within twice the tolerance, where interpolating over the whole table
// interval misses by three times.
TEST(ArcLengthInversion, UnrefinedAnswerComesFromTheNarrowedInterval) {
  OwnedNurb c;
  c.knot = {0, 0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4, 4};
  c.cv = {11.019433218886828,  0.47297346765423054,  -0.74431722696170477, 0.69145740873794215,
          -0.45295605268109596, 0.047351759860748688, 0.29006296831196599,  6.3738226346795006,
          0.99731162846002808,  -0.86088019769055701, -0.072542163834458551, -0.34231504170399263,
          -0.9097166854015486,  0.132451915040805,    -5.173061937342335,   -0.68626696993306391,
          -0.23729455666614785, -0.87346546749078191, 0.84451739517886648,  -0.21936278101770679,
          -0.67505299488949189, -19.948385831378317,  -0.72596371635943147, 0.17711800282201118,
          -0.27496651684837925, -0.5741701075916299,  -0.73088665258618335};
  c.Bind(3, 0, 6);
  const double s = 0.84999497005424696, tol = 0.01;
  double t = 0, L = 0, exact = 0, part = 0;
  ASSERT_EQ(1, AF_ArcLengthPointOnNurb(&c.n, 0.0, 4.0, s, tol, &t, &L));
  ASSERT_EQ(0, AF_LengthNurb(&c.n, 0.0, 4.0, 1e-13, nullptr, nullptr, nullptr, &exact));
  ASSERT_EQ(0, AF_LengthNurb(&c.n, 0.0, t, 1e-13, nullptr, nullptr, nullptr, &part));
  EXPECT_LT(fabs(part / exact - s), 2 * tol);
}

TEST(ArcLengthInversion, EndsLineAndChecks) {
  // A straight line parameterised by length: (0, 0.5, 1) -> t0, mid, t1.
  OwnedNurb line;
  line.cv = {0, 0, 1, 0, 2, 0, 3, 0};
  line.knot = {0, 0, 0, 3, 3, 3};
  line.Bind(2, 0, 4);
  const double s[] = {0.0, 0.5, 1.0};
  double t[3] = {-1, -1, -1}, L = 0;
  ASSERT_EQ(0, AF_ArcLengthPointsOnNurb(&line.n, 0.0, 3.0, 3, s, 1e-10, t, &L));
  EXPECT_EQ(0.0, t[0]);
  EXPECT_NEAR(1.5, t[1], 1e-9);
  EXPECT_EQ(3.0, t[2]);
  EXPECT_NEAR(3.0, L, 1e-9);
  // Only the ends: no table, length still measured when asked for.
  const double ends[] = {0.0, 1.0};
  L = 0;
  ASSERT_EQ(0, AF_ArcLengthPointsOnNurb(&line.n, 1.0, 2.0, 2, ends, 1e-10, t, &L));
  EXPECT_EQ(1.0, t[0]);
  EXPECT_EQ(2.0, t[1]);
  EXPECT_NEAR(1.0, L, 1e-9);
  MessageCapture cap;
  const double twice[] = {0.5, 0.5};
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_ArcLengthPointsOnNurb(&line.n, 0.0, 3.0, 2, twice, 1e-8, t, &L));
  const double above[] = {1.5};
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_ArcLengthPointsOnNurb(&line.n, 0.0, 3.0, 1, above, 1e-8, t, &L));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_ArcLengthPointsOnNurb(&line.n, 0.0, 3.0, 0, s, 1e-8, t, &L));
  // A failed length is reported by both entry points.
  cap.Clear();
  EXPECT_EQ(-1, AF_ArcLengthPointOnNurb(&line.n, 2.0, 1.0, 0.5, 1e-8, t, &L));
  EXPECT_TRUE(cap.Has("AF_ArcLengthPointsOnNurb: AF_LengthNurb() failed."));
  EXPECT_TRUE(cap.Has("AF_ArcLengthPointOnNurb"));
  {
    MallocFailure fail(1);
    EXPECT_EQ(AF_OUT_OF_MEMORY, AF_ArcLengthPointsOnNurb(&line.n, 0.0, 3.0, 3, s, 1e-8, t, &L));
  }
}

// Rotation-minimising frame by double reflection with many small steps.
void DoubleReflection(const AF_BEZIER &rail, double t0, double t1, const double *X0,
                      double *X1) {
  const int steps = 20000;
  double P0[3], T0[3], r[3];
  AF_EvBezierUnitTangent(&rail, t0, P0, T0);
  const double d = AF_DotProduct(3, X0, T0);
  for (int i = 0; i < 3; i++) r[i] = X0[i] - d * T0[i];
  AF_UnitVector(3, r, r);
  for (int k = 1; k <= steps; k++) {
    double P1[3], T1[3];
    AF_EvBezierUnitTangent(&rail, t0 + (t1 - t0) * k / steps, P1, T1);
    DoubleReflectionStep(P0, T0, P1, T1, r);
    memcpy(P0, P1, sizeof P0);
    memcpy(T0, T1, sizeof T0);
  }
  memcpy(X1, r, 3 * sizeof(double));
}

TEST(RotationMinimisingFrame, MatchesDoubleReflectionAndKeepsPlanarFrames) {
  // Planar rail in z = 0: an axis starting along z stays along z; one
  // starting in the plane stays in the plane, perpendicular to the tangent.
  double planar_cv[] = {0, 0, 0, 1, 2, 0, 3, -1, 0, 4, 1, 0};
  AF_BEZIER planar = {3, 0, 4, planar_cv};
  const double z[3] = {0, 0, 1};
  double X1[3];
  ASSERT_EQ(0, AF_EvBezierRPFrame(&planar, 0.0, 1.0, z, X1));
  EXPECT_NEAR(0.0, fabs(X1[0]) + fabs(X1[1]), 1e-12);
  EXPECT_NEAR(1.0, X1[2], 1e-12);
  const double inplane[3] = {-2, 1, 0};  // perpendicular to the start tangent (1, 2, 0)
  ASSERT_EQ(0, AF_EvBezierRPFrame(&planar, 0.0, 1.0, inplane, X1));
  double P[3], T[3];
  AF_EvBezierUnitTangent(&planar, 1.0, P, T);
  EXPECT_NEAR(0.0, X1[2], 1e-9);
  EXPECT_NEAR(0.0, AF_DotProduct(3, X1, T), 1e-9);
  // A twisted rail (and a rational one): compare with double reflection.
  double twisted_cv[] = {0, 0, 0, 1, 0, 1, 1, 1, 2, 0, 2, 2, -1, 2, 3};
  double rational_cv[] = {0, 0, 0, 1, 0.7, 0, 0.7, 0.7, 1, 1, 1, 1};
  AF_BEZIER rails[] = {{3, 0, 5, twisted_cv}, {3, 1, 3, rational_cv}};
  const double X0[3] = {0.3, 1.0, -0.2};
  for (const AF_BEZIER &rail : rails) {
    double ours[3], theirs[3];
    ASSERT_EQ(0, AF_EvBezierRPFrame(&rail, 0.0, 1.0, X0, ours));
    DoubleReflection(rail, 0.0, 1.0, X0, theirs);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(theirs[i], ours[i], 2e-6) << i;
    EXPECT_NEAR(1.0, AF_VectorLength(3, ours), 1e-12);
    // Backwards from the end frame returns to the start frame.
    double back[3];
    ASSERT_EQ(0, AF_EvBezierRPFrame(&rail, 1.0, 0.0, ours, back));
    // The start axis projected perpendicular to the start tangent.
    double P0[3], T0[3], start[3];
    AF_EvBezierUnitTangent(&rail, 0.0, P0, T0);
    const double d = AF_DotProduct(3, X0, T0);
    for (int i = 0; i < 3; i++) start[i] = X0[i] - d * T0[i];
    AF_UnitVector(3, start, start);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(start[i], back[i], 1e-5) << i;
  }
  MessageCapture cap;
  const double zero[3] = {0, 0, 0};
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_EvBezierRPFrame(&planar, 0.0, 1.0, zero, X1));
  EXPECT_TRUE(cap.Has("AF_EvBezierRPFrame: UnitE0 not perp to rail'(t0)"));
  const double along[3] = {1, 2, 0};
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_EvBezierRPFrame(&planar, 0.0, 1.0, along, X1));
}

}  // namespace
