// Tests of the recursive cubic fitter and its front ends against their
// evaluators at a thousand samples, exact helices and tori, source curves
// and hand-placed points, and their failure and out-of-memory paths.
#include <math.h>
#include <string.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "af_malloc_fail.h"
#include "af_test_util.h"
#include "curve_fixtures.h"
#include "fit_internal.h"

namespace {

const int kSamples = 1000;

// An analytic curve with its derivative; the fitter's evaluator calls it,
// in tangent mode with the derivative made a unit vector.
struct Analytic {
  int dim;
  std::function<void(double, double *, double *)> f;
  int tangent_mode = 0;
  int calls = 0;
  double fail_lo = INFINITY, fail_hi = INFINITY;  // fails strictly between these
};

int AnalyticEval(void *ctx, double t, double *P, double *D) {
  Analytic *a = static_cast<Analytic *>(ctx);
  a->calls++;
  if (a->fail_lo < t && t < a->fail_hi) return -1;
  double d[16];
  a->f(t, P, d);
  if (D) {
    memcpy(D, d, (size_t)a->dim * sizeof(double));
    if (a->tangent_mode) AF_UnitVector(a->dim, D, D);
  }
  return 0;
}

Analytic Ellipse() {
  return {2, [](double t, double *P, double *D) {
            P[0] = 3 * cos(t), P[1] = 2 * sin(t);
            D[0] = -3 * sin(t), D[1] = 2 * cos(t);
          }};
}

Analytic SpaceCurve() {
  return {3, [](double t, double *P, double *D) {
            P[0] = cos(t), P[1] = sin(2 * t), P[2] = 0.3 * t * t;
            D[0] = -sin(t), D[1] = 2 * cos(2 * t), D[2] = 0.6 * t;
          }};
}

std::vector<double> Nine(double a, double b) {
  std::vector<double> t(9);
  for (int k = 0; k < 9; k++) t[k] = a + (b - a) * k / 8.0;
  t[8] = b;
  return t;
}

// Distance from P to the curve (closest point over the whole domain).
double DistanceToCurve(const AF_NURB &c, const double *P) {
  double t = c.knot[c.order - 2];
  EXPECT_GE(AF_EvNurbClosestPoint(1, &c, c.knot[c.order - 2], c.knot[c.cv_count - 1], P, &t), 0);
  double Q[8];
  AF_EvNurbPoint(&c, 0, t, Q);
  return AF_Distance(c.dim, P, Q);
}

// Largest distance from kSamples points of the evaluator on [a, b] to the
// fitted curve.
double LargestDeviation(Analytic &a, double t0, double t1, const AF_NURB &fit) {
  double worst = 0.0;
  for (int i = 0; i <= kSamples; i++) {
    double P[8], D[8];
    a.f(t0 + (t1 - t0) * i / kSamples, P, D);
    worst = fmax(worst, DistanceToCurve(fit, P));
  }
  return worst;
}

// The fitted curve's shape: order 4, cv_count = 2 spans + 2, clamped ends
// and double interior knots (C1 joints).
void ExpectFitShape(const AF_NURB &c, double t0, double t1, const std::string &what) {
  EXPECT_EQ(4, c.order) << what;
  EXPECT_EQ(0, c.is_rat) << what;
  ASSERT_EQ(0, c.cv_count % 2) << what;
  const int spans = (c.cv_count - 2) / 2;
  EXPECT_EQ(spans, AF_GetKnotSpanCount(4, c.cv_count, c.knot)) << what;
  EXPECT_EQ(t0, c.knot[0]) << what;
  EXPECT_EQ(t0, c.knot[2]) << what;
  EXPECT_EQ(t1, c.knot[c.cv_count - 1]) << what;
  EXPECT_EQ(t1, c.knot[c.cv_count + 1]) << what;
  for (int k = 3; k < c.cv_count - 1; k += 2) EXPECT_EQ(c.knot[k], c.knot[k + 1]) << what << k;
}

struct FreeNurb {
  AF_NURB *n;
  ~FreeNurb() {
    free(n->cv);
    free(n->knot);
  }
};

TEST(CubicFitter, FitsStayWithinToleranceOfTheirEvaluators) {
  struct Case {
    const char *name;
    Analytic curve;
    int tangent_mode;
    double t0, t1, tol;
  } cases[] = {
      {"ellipse, derivatives", Ellipse(), 0, 0.0, 2.5, 1e-3},
      {"ellipse, tangents", Ellipse(), 1, 0.0, 2.5, 1e-3},
      {"space curve, derivatives", SpaceCurve(), 0, 0.0, 3.0, 1e-4},
      {"space curve, tangents", SpaceCurve(), 1, 0.0, 3.0, 1e-4},
      {"space curve, fine", SpaceCurve(), 0, -1.0, 2.0, 1e-7},
  };
  for (Case &c : cases) {
    c.curve.tangent_mode = c.tangent_mode;
    const std::vector<double> t = Nine(c.t0, c.t1);
    AF_NURB fit;
    FreeNurb guard{&fit};
    const int rc = AF_NurbFitToFunction(c.curve.dim, AnalyticEval, &c.curve, !c.tangent_mode,
                                        t.data(), 20, c.tol, 0, nullptr, &fit);
    ASSERT_EQ(0, rc) << c.name;
    ExpectFitShape(fit, c.t0, c.t1, c.name);
    EXPECT_LE(LargestDeviation(c.curve, c.t0, c.t1, fit), c.tol) << c.name;
    // The ends are interpolated exactly.
    double P[8], D[8], Q[8];
    c.curve.f(c.t0, P, D);
    AF_EvNurbPoint(&fit, 0, c.t0, Q);
    for (int d = 0; d < c.curve.dim; d++) EXPECT_NEAR(P[d], Q[d], 1e-14) << c.name;
  }
}

TEST(CubicFitter, LineCircleDepthLimitAndReversal) {
  // A line in tangent mode: one span at any tolerance.
  Analytic line = {3, [](double t, double *P, double *D) {
                     for (int i = 0; i < 3; i++) P[i] = (i + 1) * t - i, D[i] = i + 1;
                   }};
  line.tangent_mode = 1;
  for (double tol : {1e-12, 1e-3, 1.0}) {
    AF_NURB fit;
    FreeNurb guard{&fit};
    const std::vector<double> t = Nine(-1.0, 3.0);
    ASSERT_EQ(0, AF_NurbFitToFunction(3, AnalyticEval, &line, 0, t.data(), 30, tol, 0, nullptr,
                                      &fit));
    EXPECT_EQ(4, fit.cv_count) << tol;
    ExpectFitShape(fit, -1.0, 3.0, "line");
  }
  // A full circle in derivative mode: the ends meet, so the first span is
  // split at once.
  Analytic circle = {2, [](double t, double *P, double *D) {
                       P[0] = cos(t), P[1] = sin(t), D[0] = -sin(t), D[1] = cos(t);
                     }};
  {
    AF_NURB fit;
    FreeNurb guard{&fit};
    const std::vector<double> t = Nine(0.0, 2 * M_PI);
    ASSERT_EQ(0, AF_NurbFitToFunction(2, AnalyticEval, &circle, 1, t.data(), 20, 1e-5, 0,
                                      nullptr, &fit));
    EXPECT_GE(fit.cv_count, 6);
    EXPECT_EQ(1, AF_IsNurbClosed(&fit));
    EXPECT_LE(LargestDeviation(circle, 0.0, 2 * M_PI, fit), 1e-5);
  }
  // Depth limit 0: one span, accepted without meeting the tolerance.
  {
    AF_NURB fit;
    FreeNurb guard{&fit};
    Analytic e = Ellipse();
    const std::vector<double> t = Nine(0.0, 2.5);
    EXPECT_EQ(1, AF_NurbFitToFunction(2, AnalyticEval, &e, 1, t.data(), 0, 1e-6, 0, nullptr,
                                      &fit));
    EXPECT_EQ(4, fit.cv_count);
  }
  // Decreasing parameters give the increasing fit reversed.
  {
    AF_NURB up, down;
    FreeNurb g1{&up}, g2{&down};
    Analytic e = SpaceCurve();
    std::vector<double> t = Nine(0.0, 3.0);
    ASSERT_EQ(0, AF_NurbFitToFunction(3, AnalyticEval, &e, 1, t.data(), 20, 1e-4, 0, nullptr,
                                      &up));
    std::reverse(t.begin(), t.end());
    ASSERT_EQ(0, AF_NurbFitToFunction(3, AnalyticEval, &e, 1, t.data(), 20, 1e-4, 0, nullptr,
                                      &down));
    ASSERT_EQ(0, AF_ReverseNurb(&up));
    ASSERT_EQ(up.cv_count, down.cv_count);
    for (int i = 0; i < 3 * up.cv_count; i++) EXPECT_DOUBLE_EQ(up.cv[i], down.cv[i]) << i;
    for (int i = 0; i < up.cv_count + 2; i++) EXPECT_DOUBLE_EQ(up.knot[i], down.knot[i]) << i;
  }
}

TEST(CubicFitter, CheckParametersCatchWhatTheSamplesMiss) {
  // A bump too narrow for the seven samples of one span: only a check
  // parameter on it shows that the straight fit misses it.
  Analytic bump = {2, [](double t, double *P, double *D) {
                     const double s = (t - 0.23) / 0.004, g = exp(-s * s);
                     P[0] = t, P[1] = g;
                     D[0] = 1, D[1] = -2 * s / 0.004 * g;
                   }};
  const std::vector<double> t = Nine(0.0, 1.0);
  AF_NURB blind, seeing;
  FreeNurb g1{&blind}, g2{&seeing};
  ASSERT_EQ(0, AF_NurbFitToFunction(2, AnalyticEval, &bump, 1, t.data(), 20, 1e-3, 0, nullptr,
                                    &blind));
  EXPECT_EQ(4, blind.cv_count);
  const double check[] = {0.1, 0.23, 0.23, 0.6};
  ASSERT_EQ(0, AF_NurbFitToFunction(2, AnalyticEval, &bump, 1, t.data(), 20, 1e-3, 4, check,
                                    &seeing));
  EXPECT_GT(seeing.cv_count, 4);
  double P[2], D[2];
  bump.f(0.23, P, D);
  EXPECT_LE(DistanceToCurve(seeing, P), 1e-3);
}

TEST(CubicFitter, FailuresAndRefusals) {
  MessageCapture cap;
  AF_NURB fit;
  FreeNurb guard{&fit};
  Analytic e = Ellipse();
  std::vector<double> t = Nine(0.0, 2.5);
  // The evaluator fails at the end: reported at the start of the fit.
  e.fail_lo = 2.45;
  e.fail_hi = 2.55;
  EXPECT_EQ(-1, AF_NurbFitToFunction(2, AnalyticEval, &e, 1, t.data(), 20, 1e-6, 0, nullptr,
                                     &fit));
  EXPECT_TRUE(cap.Has("AF_NurbFitToFunction: function evaluator failed.")) << cap.All();
  EXPECT_EQ(nullptr, fit.cv);
  // It fails at the quarter point t[6] only: the fit stops with -2 and
  // hands nothing over.
  e.fail_lo = 1.85;
  e.fail_hi = 1.9;
  EXPECT_EQ(-2, AF_NurbFitToFunction(2, AnalyticEval, &e, 1, t.data(), 20, 1e-9, 0, nullptr,
                                     &fit));
  EXPECT_TRUE(cap.Has("AF_CubicNurbFitter: evaluation function failed")) << cap.All();
  EXPECT_TRUE(cap.Has("AF_NurbFitToFunction: AF_CubicNurbFitter() failed")) << cap.All();
  EXPECT_EQ(nullptr, fit.cv);
  EXPECT_EQ(0, fit.cv_count);
  e.fail_lo = e.fail_hi = INFINITY;
  // Refusals.
  struct Refusal {
    const char *name;
    int dim, max_it;
    double tol;
    int check_count;
    bool bad_t;
  } refusals[] = {
      {"dim 0", 0, 20, 1e-3, 0, false},    {"max_it -1", 2, -1, 1e-3, 0, false},
      {"tolerance", 2, 20, -1e-3, 0, false}, {"check_t null", 2, 20, 1e-3, 3, false},
      {"not increasing", 2, 20, 1e-3, 0, true},
  };
  for (const Refusal &r : refusals) {
    std::vector<double> u = Nine(0.0, 2.5);
    if (r.bad_t) u[3] = u[5];
    EXPECT_EQ(AF_ILLEGAL_INPUT, AF_NurbFitToFunction(r.dim, AnalyticEval, &e, 1, u.data(),
                                                     r.max_it, r.tol, r.check_count, nullptr,
                                                     &fit))
        << r.name;
  }
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_CubicNurbFitter(nullptr, 0, 10));
}

TEST(CubicFitter, RefusedGrowthAndWorkSpace) {
  // Every refused allocation of a fit that grows its arrays several times
  // returns AF_OUT_OF_MEMORY with nothing handed over (and nothing leaked).
  Analytic s = SpaceCurve();
  const std::vector<double> t = Nine(0.0, 3.0);
  int fired = 0;
  for (int nth = 1;; nth++) {
    AF_NURB fit;
    FreeNurb guard{&fit};
    int rc;
    bool did;
    {
      MallocFailure fail(nth);
      rc = AF_NurbFitToFunction(3, AnalyticEval, &s, 1, t.data(), 20, 1e-7, 0, nullptr, &fit);
      did = fail.fired();
    }
    if (!did) {
      EXPECT_EQ(0, rc);
      break;
    }
    fired++;
    // A refused shrink at the end only keeps the spare room.
    if (rc == 0) continue;
    EXPECT_EQ(AF_OUT_OF_MEMORY, rc) << nth;
    EXPECT_EQ(nullptr, fit.cv) << nth;
  }
  EXPECT_GE(fired, 3);
  // A dimension above the stack bound takes its work space from the heap.
  Analytic wide = {12, [](double u, double *P, double *D) {
                     for (int i = 0; i < 12; i++) P[i] = cos(u + i), D[i] = -sin(u + i);
                   }};
  AF_NURB fit;
  FreeNurb guard{&fit};
  {
    MallocFailure fail(1);
    EXPECT_EQ(AF_OUT_OF_MEMORY, AF_NurbFitToFunction(12, AnalyticEval, &wide, 1, t.data(), 20,
                                                     1e-6, 0, nullptr, &fit));
  }
  EXPECT_EQ(0, AF_NurbFitToFunction(12, AnalyticEval, &wide, 1, t.data(), 20, 1e-6, 0, nullptr,
                                    &fit));
  EXPECT_EQ(12, fit.dim);
}

// ------------------------------------------------------------------------
// Helices
// ------------------------------------------------------------------------

// Distance from P to the exact helix about the z axis (radius r0 + rate t,
// pitch per turn, counter-clockwise), by a dense search refined by
// Newton's method on the squared distance.
double DistanceToHelix(const double *P, double r0, double rate, double pitch, double turns) {
  auto H = [&](double t, double *Q, double *D, double *D2) {
    const double r = r0 + rate * t, a = 2 * M_PI * t, c = cos(a), s = sin(a), w = 2 * M_PI;
    Q[0] = r * c, Q[1] = r * s, Q[2] = pitch * t;
    D[0] = rate * c - r * w * s, D[1] = rate * s + r * w * c, D[2] = pitch;
    D2[0] = -2 * rate * w * s - r * w * w * c, D2[1] = 2 * rate * w * c - r * w * w * s, D2[2] = 0;
  };
  double best = 0, bestd = INFINITY;
  for (int i = 0; i <= 4000; i++) {
    const double t = turns * i / 4000;
    double Q[3], D[3], D2[3];
    H(t, Q, D, D2);
    const double d = AF_DistanceSquared(3, P, Q);
    if (d < bestd) bestd = d, best = t;
  }
  for (int k = 0; k < 20; k++) {
    double Q[3], D[3], D2[3], e[3];
    H(best, Q, D, D2);
    for (int i = 0; i < 3; i++) e[i] = Q[i] - P[i];
    const double g = AF_DotProduct(3, e, D), h = AF_DotProduct(3, D, D) + AF_DotProduct(3, e, D2);
    if (h <= 0) break;
    best = fmin(turns, fmax(0.0, best - g / h));
  }
  double Q[3], D[3], D2[3];
  H(best, Q, D, D2);
  return AF_Distance(3, P, Q);
}

TEST(HelixFit, StaysOnTheExactHelix) {
  struct Case {
    const char *name;
    double turns, r0, r1, pitch, tol;
  } cases[] = {
      {"three turns", 3, 2, 2, 1.5, 1e-4},
      {"half a turn", 0.5, 1, 1, 0.2, 1e-5},
      {"spiral", 2, 1, 3, 0, 1e-4},
      {"conical, clockwise", -2.5, 2, 0.5, 1, 1e-4},
  };
  const double axis_start[3] = {0, 0, 0}, axis[3] = {0, 0, 1};
  for (const Case &c : cases) {
    const double start[3] = {1, 0, 5};  // only its direction from the axis counts
    AF_NURB fit;
    FreeNurb guard{&fit};
    ASSERT_EQ(0, AF_NurbFitToHelix(axis_start, axis, start, c.pitch, c.turns, c.r0, c.r1, c.tol,
                                   &fit))
        << c.name;
    const double T = fabs(c.turns);
    ExpectFitShape(fit, 0.0, T, c.name);
    const double rate = (c.r1 - c.r0) / T;
    double worst = 0;
    for (int i = 0; i <= kSamples; i++) {
      double P[3];
      AF_EvNurbPoint(&fit, 0, T * i / kSamples, P);
      if (c.turns < 0) P[1] = -P[1];  // the clockwise helix mirrored
      worst = fmax(worst, DistanceToHelix(P, c.r0, rate, c.pitch, T));
    }
    EXPECT_LE(worst, c.tol) << c.name;
    double P0[3];
    AF_EvNurbStart(&fit, P0);
    EXPECT_NEAR(c.r0, P0[0], 1e-14) << c.name;
  }
  MessageCapture cap;
  AF_NURB fit;
  const double on_axis[3] = {0, 0, 3}, zero[3] = {0, 0, 0};
  EXPECT_EQ(-1, AF_NurbFitToHelix(axis_start, axis, on_axis, 1, 2, 1, 1, 1e-3, &fit));
  EXPECT_TRUE(cap.Has("Length(X) <= 0")) << cap.All();
  EXPECT_EQ(-1, AF_NurbFitToHelix(axis_start, zero, on_axis, 1, 2, 1, 1, 1e-3, &fit));
  EXPECT_TRUE(cap.Has("Length(Z) <= 0")) << cap.All();
  EXPECT_EQ(-1, AF_NurbFitToHelix(axis_start, axis, on_axis, 1, 2, 1, 1, 1e-3, nullptr));
  EXPECT_EQ(-1, AF_NurbFitToHelix(axis_start, axis, on_axis, 1, 0, 1, 1, 1e-3, &fit));
  AF_HELIX h;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_SetupHelix(axis_start, axis, on_axis, 0, 1, 0, 0, &h));
}

TEST(ToroidalHelixFit, LiesOnTheTorus) {
  AF_TORUS torus;
  ASSERT_EQ(0, AF_InitTorus(1.0, 4.0, &torus));
  for (int turns : {1, 3, 7}) {
    AF_NURB fit;
    FreeNurb guard{&fit};
    const double tol = 1e-4;
    ASSERT_GE(AF_NurbFitToToroidalHelix(&torus, turns, tol, &fit), 0) << turns;
    EXPECT_EQ(1, AF_IsNurbClosed(&fit)) << turns;
    double worst = 0;
    for (int i = 0; i <= kSamples; i++) {
      double P[3];
      AF_EvNurbPoint(&fit, 0, turns * (double)i / kSamples, P);
      const double ring = hypot(P[0], P[1]) - 4.0;
      worst = fmax(worst, fabs(hypot(ring, P[2]) - 1.0));
    }
    EXPECT_LE(worst, tol) << turns;
  }
  MessageCapture cap;
  AF_NURB fit;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_NurbFitToToroidalHelix(&torus, 0, 1e-3, &fit));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_NurbFitToToroidalHelix(&torus, 2, 0.0, &fit));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_NurbFitToToroidalHelix(nullptr, 2, 1e-3, &fit));
}

// ------------------------------------------------------------------------
// Refits and family fits
// ------------------------------------------------------------------------

// Largest distance from kSamples points of src on [t0, t1] to fit.
double LargestCurveDeviation(const AF_NURB &src, double t0, double t1, const AF_NURB &fit) {
  double worst = 0;
  for (int i = 0; i <= kSamples; i++) {
    double P[8];
    AF_EvNurbPoint(&src, 0, t0 + (t1 - t0) * i / kSamples, P);
    worst = fmax(worst, DistanceToCurve(fit, P));
  }
  return worst;
}

TEST(RefitNurb, WithinToleranceKeepsCornersAndMeasuresLength) {
  std::mt19937_64 rng(31);
  OwnedNurb smooth = RandomCurve(rng, 3, 1, 5, {0.3, 0.5, 0.7}, 1.0, 3.0);
  // A quadratic with a corner at its double knot 1.
  OwnedNurb corner;
  corner.cv = {0, 0, 1, 0.5, 2, 0, 2, 1, 2, 2};
  corner.knot = {0, 0, 1, 1, 2, 2};
  corner.Bind(2, 0, 3);
  struct Case {
    const char *name;
    const AF_NURB *src;
    double t0, t1, tol;
    int arc_length;
  } cases[] = {
      {"rational quartic", &smooth.n, 1.2, 2.9, 1e-4, 0},
      {"rational quartic by length", &smooth.n, 1.0, 3.0, 1e-5, 1},
      {"reversed", &smooth.n, 2.5, 1.5, 1e-4, 0},
      {"corner", &corner.n, 0.0, 2.0, 1e-4, 0},
      {"corner by length", &corner.n, 0.5, 2.0, 1e-4, 1},
      {"zero tolerance", &corner.n, 0.0, 0.9, 0.0, 0},
  };
  for (const Case &c : cases) {
    AF_NURB fit;
    FreeNurb guard{&fit};
    ASSERT_EQ(0, AF_RefitNurb(c.src, c.t0, c.t1, c.tol, 0.0, c.arc_length, &fit)) << c.name;
    const double lo = fmin(c.t0, c.t1), hi = fmax(c.t0, c.t1);
    EXPECT_LE(LargestCurveDeviation(*c.src, lo, hi, fit), fmax(c.tol, 1e-8)) << c.name;
    // The result runs from the curve at t0 to the curve at t1.
    double A[3], B[3], S[3];
    AF_EvNurbStart(&fit, S);
    AF_EvNurbPoint(c.src, 0, c.t0, A);
    for (int d = 0; d < c.src->dim; d++) EXPECT_NEAR(A[d], S[d], 1e-12) << c.name;
    AF_EvNurbEnd(&fit, S);
    AF_EvNurbPoint(c.src, 0, c.t1, B);
    for (int d = 0; d < c.src->dim; d++) EXPECT_NEAR(B[d], S[d], 1e-12) << c.name;
    if (c.arc_length) {
      double L = 0;
      ASSERT_EQ(0, AF_LengthNurb(c.src, lo, hi, 1e-10, nullptr, nullptr, nullptr, &L));
      EXPECT_EQ(0.0, fit.knot[fit.order - 2]) << c.name;
      // The length is measured with the loose tolerance 1e-4 of the
      // integrator, which adds up over the steps.
      EXPECT_NEAR(L, fit.knot[fit.cv_count - 1], 1e-3 * L) << c.name;
    } else {
      EXPECT_EQ(lo == c.t0 ? c.t0 : -c.t0, fit.knot[fit.order - 2]) << c.name;
    }
    if (c.src == &corner.n && c.t1 > 1.0) {
      // The corner at the source's knot 1 stays a corner.
      EXPECT_GT(AF_GetNurbKinks(&fit, fit.knot[2], fit.knot[fit.cv_count - 1], 0.99, nullptr), 0)
          << c.name;
    }
  }
  MessageCapture cap;
  AF_NURB fit;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_RefitNurb(&corner.n, 1.0, 1.0, 1e-3, 0.0, 0, &fit));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_RefitNurb(&corner.n, -1.0, 1.0, 1e-3, 0.0, 0, &fit));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_RefitNurb(&corner.n, 0.0, 1.0, 1e-3, 0.0, 0, nullptr));
}

// The fit's point nearest Q (any dimension) near the parameter s: a scan
// of the neighbourhood refined by Newton steps on the squared distance.
void ClosestOnFit(const AF_NURB &fit, const double *Q, double s, double *F) {
  const int dim = fit.dim;
  auto d2 = [&](double u) {
    double P[8];
    AF_EvNurbPoint(&fit, 0, u, P);
    return AF_DistanceSquared(dim, P, Q);
  };
  double best = s, bestd = d2(s);
  for (int i = -200; i <= 200; i++) {
    const double u = fmin(1.0, fmax(0.0, s + 0.05 * i / 200));
    const double d = d2(u);
    if (d < bestd) bestd = d, best = u;
  }
  for (int k = 0; k < 30; k++) {
    double P[8], D[8], D2[8], e[8];
    AF_EvNurb2Der(&fit, 0, best, 1, P, D, D2);
    for (int i = 0; i < dim; i++) e[i] = P[i] - Q[i];
    const double g = AF_DotProduct(dim, e, D), h = AF_DotProduct(dim, D, D) + AF_DotProduct(dim, e, D2);
    if (h <= 0) break;
    const double u = fmin(1.0, fmax(0.0, best - g / h));
    if (d2(u) > d2(best)) break;
    best = u;
  }
  AF_EvNurbPoint(&fit, 0, best, F);
}

TEST(NurbFitToNurbs, EachMemberWithinToleranceOnOneKnotVector) {
  std::mt19937_64 rng(5);
  std::vector<OwnedNurb> family;
  family.push_back(RandomCurve(rng, 2, 0, 4, {0.4}));
  family.push_back(RandomCurve(rng, 2, 1, 3, {0.2, 0.6}, -1.0, 1.0));
  family.push_back(RandomCurve(rng, 3, 0, 3, {0.5}));
  std::vector<AF_NURB> N;
  for (OwnedNurb &c : family) N.push_back(c.n);
  const double tol = 1e-4;
  struct Case {
    const char *name;
    int count;
    std::vector<double> t;
  } cases[] = {
      {"two, whole domains", 2, {}},
      {"three, parts", 3, {0.1, 0.9, -0.5, 0.5, 0.0, 0.75}},
  };
  for (const Case &c : cases) {
    AF_NURB fit;
    FreeNurb guard{&fit};
    ASSERT_EQ(0, AF_NurbFitToNurbs(c.count, N.data(), c.t.empty() ? nullptr : c.t.data(), tol,
                                   0.0, &fit))
        << c.name;
    int dim = 0;
    for (int i = 0; i < c.count; i++) dim += N[i].dim;
    EXPECT_EQ(dim, fit.dim) << c.name;
    ExpectFitShape(fit, 0.0, 1.0, c.name);
    // The members' points at a common parameter, and the fit's nearest
    // point to them all: every member's part lies within tolerance.
    for (int k = 0; k <= kSamples; k++) {
      const double s = (double)k / kSamples;
      double Q[8], F[8];
      int offset = 0;
      for (int i = 0; i < c.count; i++) {
        const double a = c.t.empty() ? N[i].knot[N[i].order - 2] : c.t[2 * i];
        const double b = c.t.empty() ? N[i].knot[N[i].cv_count - 1] : c.t[2 * i + 1];
        AF_EvNurbPoint(&N[i], 0, (1 - s) * a + s * b, Q + offset);
        offset += N[i].dim;
      }
      ClosestOnFit(fit, Q, s, F);
      offset = 0;
      for (int i = 0; i < c.count; i++) {
        EXPECT_LE(AF_Distance(N[i].dim, Q + offset, F + offset), tol * (1 + 1e-6))
            << c.name << " member " << i << " s " << s;
        offset += N[i].dim;
      }
    }
  }
  MessageCapture cap;
  AF_NURB fit;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_NurbFitToNurbs(2, N.data(), nullptr, 0.0, 0.0, &fit));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_NurbFitToNurbs(2, N.data(), nullptr, 1e-3, -1.0, &fit));
  const double bad[4] = {0.5, 0.5, 0.0, 1.0}, outside[4] = {0.0, 1.0, -2.0, 1.0};
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_NurbFitToNurbs(2, N.data(), bad, 1e-3, 0.0, &fit));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_NurbFitToNurbs(2, N.data(), outside, 1e-3, 0.0, &fit));
}

// ------------------------------------------------------------------------
// Swept helices
// ------------------------------------------------------------------------

TEST(SweptHelix, StraightRailFromPitchAndPointsPlacedByHand) {
  OwnedNurb rail;
  rail.cv = {0, 0, 0, 0, 0, 10};
  rail.knot = {0, 1};
  rail.Bind(3, 0, 2);
  const double start[3] = {2, 0, 0};
  AF_NURB h1 = {}, h2 = {};
  FreeNurb g1{&h1}, g2{&h2};
  ASSERT_EQ(0, AF_NurbFitToSweptHelix(&rail.n, 0, 0, start, 2.0, 0.0, 2.0, 1.0, 8, &h1, &h2));
  // 5 turns of 8 points: 40 points interpolated.
  EXPECT_EQ(42, h1.cv_count);
  EXPECT_EQ(42, h2.cv_count);
  EXPECT_EQ(4, h1.order);
  for (int i = 0; i < 40; i++) {
    const double f = i / 39.0, r = 2.0 - f, a = 2 * M_PI * f * 5;
    // The frame is fixed on a straight rail: X towards the start point,
    // Y = T x X; the rail point is placed by arc length (within its 0.001
    // tolerance of the rail's length).
    const double want[3] = {r * cos(a), r * sin(a), 10 * f};
    double P[3], Q[3];
    AF_EvNurbPoint(&h1, 0, h1.knot[2 + i], P);
    AF_EvNurbPoint(&h2, 0, h2.knot[2 + i], Q);
    for (int d = 0; d < 2; d++) {
      EXPECT_NEAR(want[d], P[d], 1e-9) << i << " " << d;
      EXPECT_NEAR(-want[d], Q[d], 1e-9) << i << " " << d;
    }
    EXPECT_NEAR(want[2], P[2], 0.01) << i;
    EXPECT_EQ(P[2], Q[2]) << i;
    if (i > 0) {
      EXPECT_GT(h1.knot[2 + i], h1.knot[1 + i]);
    }
  }
  // A closed rail gives a periodic helix around it.
  OwnedNurb circle = UnitCircle(5.0);
  const double out[3] = {6, 0, 0};
  AF_NURB ring = {};
  FreeNurb g3{&ring};
  ASSERT_EQ(0, AF_NurbFitToSweptHelix(&circle.n, 0, 0, out, 0.0, 7.0, 1.0, 1.0, 12, &ring,
                                      nullptr));
  EXPECT_EQ(2, AF_IsNurbClosed(&ring));
  for (int i = 0; i < 200; i++) {
    double P[3];
    AF_EvNurbPoint(&ring, 0, ring.knot[2] + (ring.knot[ring.cv_count - 1] - ring.knot[2]) * i / 200,
                   P);
    // On the tube of radius 1 around the circle of radius 5, nearly.
    EXPECT_NEAR(1.0, hypot(hypot(P[0], P[1]) - 5.0, P[2]), 0.02) << i;
  }
  MessageCapture cap;
  AF_NURB h = {};
  const double on_rail[3] = {0, 0, 0}, along[3] = {0, 0, 3};
  EXPECT_EQ(-2, AF_NurbFitToSweptHelix(&rail.n, 0, 0, on_rail, 1, 2, 1, 1, 8, &h, nullptr));
  EXPECT_TRUE(cap.Has("AF_NurbFitToSweptHelix: StartPoint = rail(t0)")) << cap.All();
  EXPECT_EQ(-3, AF_NurbFitToSweptHelix(&rail.n, 0, 0, along, 1, 2, 1, 1, 8, &h, nullptr));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_NurbFitToSweptHelix(&rail.n, 0, 0, start, 1, 2, 1, 1, 3, &h,
                                                     nullptr));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_NurbFitToSweptHelix(&rail.n, 0, 0, start, 0, 0, 1, 1, 8, &h,
                                                     nullptr));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_NurbFitToSweptHelix(&rail.n, 2, 3, start, 1, 2, 1, 1, 8, &h,
                                                     nullptr));
  EXPECT_EQ(nullptr, h.cv);
}

}  // namespace
