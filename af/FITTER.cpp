/* FITTER.cpp: C1 cubic approximation within a tolerance of anything that
 * can be evaluated, by recursive splitting, with its helix, refit, family
 * and swept helix front ends.  Exact interpolation lives in NURB_FIT.cpp. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "fit_internal.h"

/* Work vectors of up to this dimension stay on the stack. */
static const int kStackDim = 9;
/* The result arrays grow by this many control points at a time. */
static const int kGrowCvs = 24;
/* Depths below this split a span whose ends point apart or meet without
 * checking it. */
static const int kForcedSplitDepth = 3;
/* End derivatives whose cosine is at most this point in opposite ways. */
static const double kOppositeCosine = -0.9999;
/* Closest-point searches of the check: parameter tolerances (interior
 * samples, extra check parameters) and iterations. */
static const double kSampleParameterTol = AF_SQRT_EPSILON;
static const double kCheckParameterTol = 0.001;
static const int kClosestIterations = 40;
/* Extra check parameters closer than this fraction of the interval to one
 * of its quarter points are covered by that point. */
static const double kCheckMargin = 0.01;
/* Fractions of a quarter outside (kFractionLow, kFractionHigh), or this
 * close to its middle, are already covered by the seven samples. */
static const double kFractionLow = AF_SQRT_EPSILON;
static const double kFractionHigh = 1.0 - AF_SQRT_EPSILON;
/* Refits and family fits split down to depth 40; a tolerance below this
 * fraction of the curve's size could never be met in rounding and would
 * split every span to that depth, so it is raised to it. */
static const double kRelativeToleranceFloor = 1e-9;
static const int kRefitMaxDepth = 40;
/* Arc-length placement of the refit parameters and the swept helix's
 * points. */
static const double kRefitLengthTol = 1e-4;
static const double kHelixLengthTol = 0.001;
/* A refit keeps its parameters when its length is within this fraction of
 * the parameter range. */
static const double kSameLengthFraction = 0.001;
/* Extra check parameters a turn of a helix gets, and the fewest worth it. */
static const int kHelixChecksPerTurn = 10;
// One turn gives ceil(10 * 1) = 10 checks, one short of this minimum, so fits of up to a turn rely
// on the seven samples of each span alone.
static const int kHelixMinChecks = 11;
static const int kHelixMinDepth = 10;
static const int kHelixMaxDepth = 40;
static const int kToroidalDepthPerTurn = 6;
static const int kToroidalMaxDepth = 32;
/* Check parameters of a family fit: 0.02, 0.04, ..., 0.98. */
static const int kFamilyChecks = 49;

/* ------------------------------------------------------------------------
 * The recursive fitter
 * ------------------------------------------------------------------------ */

static int PointsDiffer(const AF_FIT_INFO *fit, const double *P_eval, const double *P_fit) {
  // A nonzero value from differ means the points are apart. Without a callback the whole vector is
  // compared as one point, with the tolerance squared for AF_PointsCoincide.
  if (fit->differ) return fit->differ(fit->ctx, P_eval, P_fit);
  return !AF_PointsCoincide(fit->dim, P_eval, P_fit, fit->tolerance * fit->tolerance);
}

// Besides averaging, this preloads the output vector of an evaluator with a rough estimate of the
// point asked for. The evaluators in this file overwrite it without reading it.
static void Midpoint(int dim, const double *A, const double *B, double *M) {
  for (int d = 0; d < dim; d++) M[d] = 0.5 * (A[d] + B[d]);
}

/* The span B0..B3 tested against the evaluator: known[k] is the point at
 * t[2k] (k = 0..4); S and Bz are work vectors.  Returns 1 acceptable, 0
 * not, -1 when an interior sample or a closest point failed (reported). */
static int CheckFit(const AF_FIT_INFO *fit, const double *const B[4], const double *const known[5],
                    double *S, double *Bz) {
  // The middle goes first and each later sample falls between two samples already matched, so
  // lo_of and hi_of refer only to entries of u that are set by then. Sample 3, for instance, comes
  // after 2 and 4 and is searched between u[2] and u[4]. Changing this order without the two
  // tables would read unset brackets.
  static const int sample[7] = {4, 2, 6, 3, 5, 1, 7};
  static const int lo_of[9] = {0, 0, 0, 2, 0, 4, 4, 6, 0};
  static const int hi_of[9] = {0, 2, 4, 4, 8, 6, 8, 8, 0};
  const int dim = fit->dim;
  const double *t = fit->t;
  // u[k] is the Bezier parameter in 0..1 matched to the evaluator's parameter t[k]. The two need
  // not be proportional, since the test is on shape: a sample passes when the span comes near it
  // at some parameter inside its bracket.
  double u[9] = {0.0};
  u[8] = 1.0;
  for (int n = 0; n < 7; n++) {
    const int k = sample[n];
    // Even samples were evaluated by the fitter before the call, so just the four odd ones cost an
    // evaluation here.
    const double *Q = (k & 1) ? S : known[k / 2];
    if (k & 1) {
      Midpoint(dim, known[k / 2], known[k / 2 + 1], S);
      if (fit->func(fit->ctx, t[k], S, nullptr) < 0) {
        AF_Error(__FILE__, __LINE__, "CheckFit: eval or closest point failed");
        return -1;
      }
    }
    const double lo = u[lo_of[k]], hi = u[hi_of[k]];
    double uk = 0.5 * (lo + hi);
    // When the bracket has shrunk until its midpoint rounds onto an end, there is nothing left to
    // search and the midpoint itself is used.
    if (lo < uk && uk < hi &&
        AF_BezierFitError(dim, B[0], B[1], B[2], B[3], lo, hi, Q, fit->tolerance,
                          kSampleParameterTol, kClosestIterations, &uk) < 0) {
      AF_Error(__FILE__, __LINE__, "CheckFit: eval or closest point failed");
      return -1;
    }
    u[k] = uk;
    AF_EvCubicBezier(dim, B[0], B[1], B[2], B[3], uk, Bz, nullptr);
    if (PointsDiffer(fit, Q, Bz)) return 0;
  }
  if (fit->check_count < 1 || !fit->check_t) return 1;
  const double m = (t[8] - t[0]) * kCheckMargin;
  // check_t has to be in ascending order: the search finds where to start and the loop stops at
  // the first value past the interval. A negative index means starting from the beginning of the
  // array.
  int i = AF_FindArrayInterval(fit->check_t, fit->check_count, t[0]);
  if (i < 0) i = 0;
  for (; i < fit->check_count; i++) {
    const double s = fit->check_t[i];
    // Of a run of equal values, such as a multiple knot, just the last is tested.
    if (i + 1 < fit->check_count && fit->check_t[i + 1] == s) continue;
    if (s >= t[8]) break;
    if (s <= t[0] + m) continue;
    if (fabs(s - t[2]) <= m || fabs(s - t[4]) <= m || fabs(s - t[6]) <= m || fabs(s - t[8]) <= m)
      continue;
    // Finds the quarter that holds s and its fraction there. With t = 0, 1, ..., 8 and s = 2.5, q
    // is 1 and f = (2.5 - 2) / (4 - 2) = 0.25, so the point estimate is 0.75 known[1] + 0.25
    // known[2] and the search starts at 0.75 u[2] + 0.25 u[4].
    const int q = s < t[2] ? 0 : s < t[4] ? 1 : s < t[6] ? 2 : 3;
    const double f = (s - t[2 * q]) / (t[2 * q + 2] - t[2 * q]);
    if (!(kFractionLow < f && f < kFractionHigh) || fabs(f - 0.5) <= kFractionLow) continue;
    for (int d = 0; d < dim; d++) S[d] = (1.0 - f) * known[q][d] + f * known[q + 1][d];
    // A failure at an extra parameter counts as a poor fit and leads to a split, whereas a failure
    // at one of the odd samples above halts the whole fit.
    if (fit->func(fit->ctx, s, S, nullptr) < 0) return 0;
    const double ua = u[2 * q], ub = u[2 * q + 2];
    double us = (1.0 - f) * ua + f * ub;
    if (ua < us && us < ub &&
        AF_BezierFitError(dim, B[0], B[1], B[2], B[3], ua, ub, S, fit->tolerance,
                          kCheckParameterTol, kClosestIterations, &us) < 0) {
      AF_Error(__FILE__, __LINE__, "CheckFit: eval or closest point failed");
      return -1;
    }
    AF_EvCubicBezier(dim, B[0], B[1], B[2], B[3], us, Bz, nullptr);
    if (PointsDiffer(fit, S, Bz)) return 0;
  }
  return 1;
}

/* Makes room for three more control points (and knots).  Returns 0 or
 * AF_OUT_OF_MEMORY (reported; the arrays as they were). */
static int GrowResult(AF_FIT_INFO *fit) {
  // A later span adds two control points and the first adds four. The first call finds a capacity
  // of 0 and so allocates kGrowCvs at once, which covers the four.
  if (fit->cv_capacity >= fit->cv_count + 3) return 0;
  const int capacity = fit->cv_count + kGrowCvs;
  const size_t dim = (size_t)fit->dim;
  // Both new arrays must exist before either old one is released, so that a failure leaves cv,
  // knot and the capacity consistent with each other.
  double *cv = static_cast<double *>(malloc((size_t)capacity * dim * sizeof(double)));
  double *knot = static_cast<double *>(malloc(((size_t)capacity + 3) * sizeof(double)));
  if (!cv || !knot) {
    free(cv);
    free(knot);
    AF_Error(__FILE__, __LINE__, "AF_CubicNurbFitter: out of memory for %d control points",
             capacity);
    return AF_OUT_OF_MEMORY;
  }
  if (fit->cv_count > 0) {
    memcpy(cv, fit->cv, (size_t)fit->cv_count * dim * sizeof(double));
    // A cubic of n control points has n + 2 knots here; there is no extra knot at either end.
    memcpy(knot, fit->knot, ((size_t)fit->cv_count + 2) * sizeof(double));
  }
  free(fit->cv);
  free(fit->knot);
  fit->cv = cv;
  fit->knot = knot;
  fit->cv_capacity = capacity;
  return 0;
}

/* Appends the span P0, B1, B2, P1 of the current interval.  Returns 0,
 * -4 for a zero-length joint (reported, length 1 used) or
 * AF_OUT_OF_MEMORY. */
static int AppendSpan(AF_FIT_INFO *fit, const double *B1, const double *B2) {
  // Spans must arrive from left to right, because each one is attached to the current end of the
  // arrays. The caller gets this order by fitting the first half completely before the second.
  if (GrowResult(fit) != 0) return AF_OUT_OF_MEMORY;
  const int dim = fit->dim, n = fit->cv_count;
  const size_t bytes = (size_t)dim * sizeof(double);
  const double *P0 = fit->P[0], *P1 = fit->P[2];
  double *cv = fit->cv, *knot = fit->knot;
  if (n == 0) {
    memcpy(cv, P0, bytes);
    memcpy(cv + dim, B1, bytes);
    memcpy(cv + 2 * dim, B2, bytes);
    memcpy(cv + 3 * dim, P1, bytes);
    // Triple end knots clamp the curve, so the first and last control points are the end points
    // themselves.
    knot[0] = knot[1] = knot[2] = fit->t[0];
    knot[3] = knot[4] = knot[5] = fit->t[8];
    fit->cv_count = 4;
    return 0;
  }
  int rc = 0;
  double end;
  if (fit->use_derivatives) {
    // Here the inner control points were placed from derivatives by the parameter, so the knots
    // must be the parameters themselves for the speeds on both sides of the joint to agree.
    end = fit->t[8];
  } else {
    /* The joint lies on the leg from the previous inner control point to
     * B1; its place on the leg fixes the new span's knot length. */
    const double *B2_prev = cv + (size_t)(n - 2) * dim;
    // Length of the last span: knot[n - 1] to knot[n + 1] are its end, and knot[n - 2] is its
    // start.
    const double previous = knot[n + 1] - knot[n - 2];
    const double before = AF_Distance(dim, P0, B2_prev), after = AF_Distance(dim, B1, P0);
    // Speeds match at the joint when the knot lengths are in the same ratio as the two parts of
    // the leg. With a previous length of 2, a distance of 1 before the joint and 0.5 after it, d =
    // 2 * 0.5 / 1 = 1. Either distance being zero makes d zero and leads to the replacement below.
    double d = before > 0.0 ? previous * after / before : 0.0;
    if (!(d > 0.0) || !isfinite(d)) {
      AF_Error(__FILE__, __LINE__, "AF_CubicNurbFitter: zero length span - changing to 1");
      d = 1.0;
      rc = -4;
    }
    end = knot[n + 1] + d;
  }
  // B1 overwrites the old end point. The joint is no longer stored as a control point; the double
  // knot left at knot[n - 1] and knot[n] reproduces it on the leg between its neighbours. Two unit
  // spans give 6 control points and the knots 0 0 0 1 1 2 2 2.
  memcpy(cv + (size_t)(n - 1) * dim, B1, bytes);
  memcpy(cv + (size_t)n * dim, B2, bytes);
  memcpy(cv + (size_t)(n + 1) * dim, P1, bytes);
  knot[n + 1] = knot[n + 2] = knot[n + 3] = end;
  fit->cv_count = n + 2;
  return rc;
}

// Clearing the pointers and counts along with the release lets it be called on an empty result,
// and leaves nothing for a caller to free twice.
static void FreeResult(AF_FIT_INFO *fit) {
  free(fit->cv);
  free(fit->knot);
  fit->cv = fit->knot = nullptr;
  fit->cv_count = fit->cv_capacity = 0;
}

/* Depth 0 ends here: the arrays are cut to size and the knots mapped to
 * the interval, or freed when the fit failed. */
static int FinishFit(AF_FIT_INFO *fit, int result) {
  // A result that claims success without a single span would leave a curve with no arrays, so it
  // is turned into an error.
  if (result >= 0 && fit->cv_count == 0) {
    AF_Error(__FILE__, __LINE__, "AF_CubicNurbFitter: cv_count = 0");
    result = -5;
  }
  if (result < 0) {
    FreeResult(fit);
    return result;
  }
  const int n = fit->cv_count;
  if (fit->cv_capacity > n) {
    /* A refused shrink only leaves the spare room. */
    double *cv = static_cast<double *>(malloc((size_t)n * fit->dim * sizeof(double)));
    double *knot = static_cast<double *>(malloc(((size_t)n + 2) * sizeof(double)));
    // Both arrays are replaced or neither is, since cv_capacity describes the two together.
    if (cv && knot) {
      memcpy(cv, fit->cv, (size_t)n * fit->dim * sizeof(double));
      memcpy(knot, fit->knot, ((size_t)n + 2) * sizeof(double));
      free(fit->cv);
      free(fit->knot);
      fit->cv = cv;
      fit->knot = knot;
      fit->cv_capacity = n;
    } else {
      free(cv);
      free(knot);
    }
  }
  // Without derivatives only the first span has its true knots, and later lengths follow from the
  // ratios at the joints. The last knot then seldom equals t[8], and one linear map onto [t[0],
  // t[8]] corrects this while keeping those ratios, and with them the C1 joints.
  if (fit->knot[0] != fit->t[0] || fit->knot[n + 1] != fit->t[8])
    AF_SetKnotDomain(fit->t[0], fit->t[8], 4, n, fit->knot);
  return result;
}

/* Fits the half of the current interval that starts at t[4 * half], with
 * the points and derivatives at its start, quarter point and end. */
static int FitHalf(AF_FIT_INFO *fit, int half, double *P[3], double *D[3], int depth,
                   int max_it) {
  // The recursion works in the shared fit record, so the caller's parameters and pointers are put
  // back afterwards: the caller reads t through that record and still needs it for the second
  // half. Just the pointers are saved, as the vectors they point to live in the frames of the
  // callers.
  double t_saved[9];
  double *P_saved[3], *D_saved[3];
  memcpy(t_saved, fit->t, sizeof t_saved);
  memcpy(P_saved, fit->P, sizeof P_saved);
  memcpy(D_saved, fit->D, sizeof D_saved);
  // The nine parameters hold five of the half's even ones. For half = 1 the old t[4], t[5], t[6],
  // t[7], t[8] become t[0], t[2], t[4], t[6], t[8], so the old quarter point t[6] is the new
  // middle, where the point is already known.
  for (int k = 0; k <= 4; k++) fit->t[2 * k] = t_saved[4 * half + k];
  for (int k = 0; k < 4; k++) fit->t[2 * k + 1] = 0.5 * (fit->t[2 * k] + fit->t[2 * k + 2]);
  // P and D are pointers as parameters, so the sizes are taken from the saved arrays.
  memcpy(fit->P, P, sizeof P_saved);
  memcpy(fit->D, D, sizeof D_saved);
  const int rc = AF_CubicNurbFitter(fit, depth + 1, max_it);
  memcpy(fit->t, t_saved, sizeof t_saved);
  memcpy(fit->P, P_saved, sizeof P_saved);
  memcpy(fit->D, D_saved, sizeof D_saved);
  fit->depth = depth;
  return rc;
}

// Fits the current interval by one cubic span or hands its halves to FitHalf, which calls back
// here one level deeper. The caller sets t, P and D (start, middle, end) and the tolerance; the
// result arrays must start empty. Returns 0 when each span passed, 1 when some span was accepted
// at depth max_it without passing, or a negative code, for which depth 0 has released the arrays.
int AF_CubicNurbFitter(AF_FIT_INFO *fit, int depth, int max_it) {
  AF_CHECK(fit != NULL);
  // The strict order keeps the divisions by parameter lengths in CheckFit away from zero, at each
  // level of the recursion.
  for (int j = 1; j <= 8; j++) AF_CHECK(fit->t[j - 1] < fit->t[j]);
  // Cancellation is polled at depths 3, 5, 7 and so on. It is never seen first at depth 0, so the
  // direct return is enough: the code travels up and FinishFit releases the arrays there.
  if (depth > 2 && (depth & 1) && AF_CheckCancel() != 0) return AF_CANCEL;
  fit->depth = depth;
  if (depth > fit->max_depth) fit->max_depth = depth;
  const int dim = fit->dim;
  // These vectors stay in use until both halves are done, because the halves receive pointers to
  // Pq0, Dq0, Pq1 and Dq1. Each level therefore needs its own set and they cannot move into the
  // shared record.
  AF_ScratchArray<double, 8 * kStackDim> work(8 * (size_t)dim);
  if (!work.ok()) {
    AF_REPORT_NO_MEMORY(work);
    return depth == 0 ? FinishFit(fit, AF_OUT_OF_MEMORY) : AF_OUT_OF_MEMORY;
  }
  double *B1 = work.data(), *B2 = B1 + dim, *Pq0 = B2 + dim, *Dq0 = Pq0 + dim;
  double *Pq1 = Dq0 + dim, *Dq1 = Pq1 + dim, *S = Dq1 + dim, *Bz = S + dim;
  double *P0 = fit->P[0], *Pm = fit->P[1], *P1 = fit->P[2];
  double *D0 = fit->D[0], *Dm = fit->D[1], *D1 = fit->D[2];
  const double *t = fit->t;

  int halt = 0, code = 0;
  if (fit->use_derivatives) {
    // Hermite data in Bezier form: an inner control point lies a third of the parameter length
    // along the end derivative. For an interval of length 6, h is 2 and B1 = P0 + 2 D0.
    const double h = (t[8] - t[0]) / 3.0;
    for (int d = 0; d < dim; d++) {
      B1[d] = P0[d] + h * D0[d];
      B2[d] = P1[d] - h * D1[d];
    }
    // Opposite ends suggest a bend that samples could miss. A zero derivative makes both sides
    // zero and also gets code 1. Code 2 is for spans that return to their start, like a full turn
    // without pitch.
    if (AF_DotProduct(dim, D0, D1) <=
        kOppositeCosine * AF_VectorLength(dim, D0) * AF_VectorLength(dim, D1))
      code = 1;
    else if (AF_PointsCoincide(dim, P0, P1, fit->tolerance * fit->tolerance))
      code = 2;
  } else {
    // In this mode the end derivatives serve as directions, and the middle point helps to settle
    // how far along them B1 and B2 go.
    code = AF_CubicBezierFit(dim, P0, D0, P1, D1, Pm, fit->tolerance, B1, B2);
    if (code < 0) {
      AF_Error(__FILE__, __LINE__, "AF_CubicNurbFitter: AF_CubicBezierFit() failed");
      for (int d = 0; d < dim; d++) {
        // The failure already decides the result; points on the chord merely give AppendSpan
        // defined values to store.
        B1[d] = 0.75 * P0[d] + 0.25 * P1[d];
        B2[d] = 0.25 * P0[d] + 0.75 * P1[d];
      }
      halt = -1;
    }
  }
  // Forcing stops at max_it, so a span at the last permitted depth is still checked and can earn a
  // result of 0.
  const int forced = !halt && code > 0 && depth < kForcedSplitDepth && depth < max_it;
  if (!halt) {
    Midpoint(dim, P0, Pm, Pq0);
    Midpoint(dim, Pm, P1, Pq1);
    // The quarter points are needed even when the split is forced, since each becomes the middle
    // point of one half.
    if (fit->func(fit->ctx, t[2], Pq0, Dq0) < 0 || fit->func(fit->ctx, t[6], Pq1, Dq1) < 0) {
      AF_Error(__FILE__, __LINE__, "AF_CubicNurbFitter: evaluation function failed");
      halt = -2;
    }
  }
  int acceptable = 0;
  if (!halt && !forced) {
    const double *B[4] = {P0, B1, B2, P1};
    const double *known[5] = {P0, Pq0, Pm, Pq1, P1};
    acceptable = CheckFit(fit, B, known, S, Bz);
    if (acceptable < 0) {
      AF_Error(__FILE__, __LINE__,
               "AF_CubicNurbFitter: evaluation function failed in CheckFit() or worse - "
               "recursive fitting halted.");
      halt = -3;
      acceptable = 0;
    }
  }
  int result;
  if (!halt && !acceptable && depth < max_it) {
    double *Pa[3] = {P0, Pq0, Pm}, *Da[3] = {D0, Dq0, Dm};
    result = FitHalf(fit, 0, Pa, Da, depth, max_it);
    // A first half that merely missed the tolerance (1) does not stop the second; a negative code
    // does.
    if (result >= 0) {
      double *Pb[3] = {Pm, Pq1, P1}, *Db[3] = {Dm, Dq1, D1};
      const int second = FitHalf(fit, 1, Pb, Db, depth, max_it);
      // Zero from the second half must not hide a 1 from the first, so it is ignored; other values
      // replace it.
      if (second != 0) result = second;
    }
  } else {
    // A halted span is still appended, but its negative code makes depth 0 throw away the whole
    // result.
    result = halt ? halt : (acceptable ? 0 : 1);
    const int rc = AppendSpan(fit, B1, B2);
    // The joint's code does not replace an earlier failure; running out of memory replaces
    // anything.
    if (rc != 0 && (result >= 0 || rc == AF_OUT_OF_MEMORY)) result = rc;
  }
  return depth == 0 ? FinishFit(fit, result) : result;
}

/* ------------------------------------------------------------------------
 * Set-up from an evaluator
 * ------------------------------------------------------------------------ */

/* One fit of an evaluator over the nine increasing parameters t into nurb
 * (cleared by the caller).  start_failure is reported when the evaluator
 * fails at t[0], t[4] or t[8] (result -1); fit_failure, when not null,
 * when the fitter fails. */
static int FitEvaluator(int dim, AF_FIT_EVAL func, AF_FIT_DIFFER differ, void *ctx,
                        int use_derivatives, const double *t, int max_it, double tolerance,
                        int check_count, const double *check_t, const char *start_failure,
                        const char *fit_failure, AF_NURB *nurb) {
  // One block for six vectors in the order P0, D0, P1, D1, P2, D2, which is why P[k] starts at 2k
  // * dim. It lives until the recursion has returned, as the fitter holds pointers into it.
  AF_ScratchArray<double, 6 * kStackDim> ends(6 * (size_t)dim);
  if (!ends.ok()) {
    AF_REPORT_NO_MEMORY(ends);
    return AF_OUT_OF_MEMORY;
  }
  AF_FIT_INFO fit;
  // The zeros matter: null arrays with zero counts are what makes the first append allocate and
  // treat its span as the first one.
  memset(&fit, 0, sizeof fit);
  fit.dim = dim;
  fit.func = func;
  fit.differ = differ;
  fit.ctx = ctx;
  memcpy(fit.t, t, sizeof fit.t);
  for (int k = 0; k < 3; k++) {
    fit.P[k] = ends.data() + (size_t)(2 * k) * dim;
    fit.D[k] = fit.P[k] + dim;
  }
  fit.tolerance = tolerance;
  if (check_count > 0) {
    fit.check_count = check_count;
    fit.check_t = check_t;
  }
  fit.use_derivatives = use_derivatives;
  // The ends come before the middle because their average is the estimate handed in for the middle
  // point.
  int rc = func(ctx, t[0], fit.P[0], fit.D[0]);
  if (rc >= 0) rc = func(ctx, t[8], fit.P[2], fit.D[2]);
  if (rc >= 0) {
    Midpoint(dim, fit.P[0], fit.P[2], fit.P[1]);
    rc = func(ctx, t[4], fit.P[1], fit.D[1]);
  }
  if (rc < 0) {
    AF_Error(__FILE__, __LINE__, "%s", start_failure);
    return -1;
  }
  rc = AF_CubicNurbFitter(&fit, 0, max_it);
  if (rc < 0) {
    if (fit_failure) AF_Error(__FILE__, __LINE__, "%s", fit_failure);
    return rc;
  }
  // The arrays now belong to nurb and are not released here; whoever holds nurb frees them.
  AF_InitNurb(dim, 0, 4, fit.cv_count, fit.cv, fit.knot, nurb);
  return rc;
}

// Fits func over t[0]..t[8] and passes on the fitter's code: 0 within tolerance, 1 when max_it was
// reached first, negative on failure. t may run either way, but check_t has to ascend in both
// cases.
int AF_NurbFitToFunction(int dim, AF_FIT_EVAL func, void *ctx,
                         int use_derivatives, const double *t, int max_it,
                         double tolerance, int check_count,
                         const double *check_t, AF_NURB *nurb) {
  AF_CHECK(nurb != NULL);
  AF_CHECK(func != NULL);
  AF_CHECK(t != NULL);
  // A descending array is fitted in ascending order and the curve turned round afterwards. The
  // recursion goes one level deep, as the swapped ends no longer meet this test.
  if (t[8] < t[0]) {
    double reversed[9];
    for (int k = 0; k < 9; k++) reversed[k] = t[8 - k];
    const int rc = AF_NurbFitToFunction(dim, func, ctx, use_derivatives, reversed, max_it,
                                        tolerance, check_count, check_t, nurb);
    if (rc >= 0) AF_ReverseNurb(nurb);
    return rc;
  }
  AF_CHECK(dim >= 1);
  AF_CHECK(max_it >= 0);
  AF_CHECK(tolerance >= 0.0);
  for (int j = 1; j <= 8; j++) AF_CHECK(t[j - 1] < t[j]);
  AF_CHECK(!(check_count > 0 && !check_t));
  // Old contents are overwritten and not released, so nurb must not own arrays on entry.
  memset(nurb, 0, sizeof *nurb);
  return FitEvaluator(dim, func, nullptr, ctx, use_derivatives, t, max_it, tolerance,
                      check_count, check_t, "AF_NurbFitToFunction: function evaluator failed.",
                      "AF_NurbFitToFunction: AF_CubicNurbFitter() failed", nurb);
}

/* Parameters k T / 8 and, with n = ceil(10 T) of at least 11, the check
 * parameters i T / n (i < n) in a new array *check (null otherwise).
 * Returns n (0 for none) or AF_OUT_OF_MEMORY. */
static int TurnParameters(double T, double *t, double **check) {
  // Eighths alone can hide the turning: for T = 8 the nine parameters are whole turns and lie at
  // the same angle. The tenth-of-a-turn checks fill that gap. T = 2 gives n = 20 and the
  // parameters 0, 0.1, ..., 1.9.
  for (int k = 0; k < 9; k++) t[k] = k * T / 8.0;
  t[8] = T;
  *check = nullptr;
  const double turns = ceil(kHelixChecksPerTurn * T);
  // Written as a negated comparison so that a NaN also ends without checks.
  if (!(turns >= kHelixMinChecks)) return 0;
  if (turns > (double)(INT32_MAX / 2)) return AF_OUT_OF_MEMORY;
  const int n = (int)turns;
  *check = static_cast<double *>(malloc((size_t)n * sizeof(double)));
  if (!*check) {
    AF_REPORT_NO_MEMORY(*check);
    return AF_OUT_OF_MEMORY;
  }
  for (int i = 0; i < n; i++) (*check)[i] = i * T / n;
  return n;
}

/* ------------------------------------------------------------------------
 * Helices
 * ------------------------------------------------------------------------ */

int AF_SetupHelix(const double *AxisStart, const double *AxisDirection,
                  const double *StartPoint, double pitch, double turn_count,
                  double r0, double r1, AF_HELIX *helix) {
  AF_CHECK(AxisStart && AxisDirection && StartPoint && helix);
  AF_CHECK(turn_count != 0.0);
  AF_CHECK(!(r0 == 0.0 && r1 == 0.0 && pitch == 0.0));
  double Z[3], X[3], Y[3];
  memcpy(Z, AxisDirection, sizeof Z);
  double len = AF_VectorLength(3, Z);
  // The negated form rejects NaN together with zero, before the division.
  if (!(len > 0.0)) {
    AF_Error(__FILE__, __LINE__, "Length(Z) <= 0");
    return -1;
  }
  for (int i = 0; i < 3; i++) Z[i] /= len;
  for (int i = 0; i < 3; i++) X[i] = StartPoint[i] - AxisStart[i];
  const double along = AF_DotProduct(3, X, Z);
  // Taking off the part along Z makes X perpendicular to the axis; a point on the axis leaves
  // nothing and fails the next test.
  for (int i = 0; i < 3; i++) X[i] -= along * Z[i];
  len = AF_VectorLength(3, X);
  if (!(len > 0.0)) {
    AF_Error(__FILE__, __LINE__, "Length(X) <= 0");
    return -1;
  }
  for (int i = 0; i < 3; i++) X[i] /= len;
  AF_CrossProduct(Z, X, Y, nullptr);
  len = AF_VectorLength(3, Y);
  if (!(len > 0.0)) {
    AF_Error(__FILE__, __LINE__, "Length(Y) <= 0");
    return -1;
  }
  for (int i = 0; i < 3; i++) Y[i] /= len;
  memcpy(helix->origin, AxisStart, sizeof helix->origin);
  memcpy(helix->X, X, sizeof X);
  memcpy(helix->Y, Y, sizeof Y);
  memcpy(helix->Z, Z, sizeof Z);
  helix->pitch = pitch;
  helix->r0 = r0;
  // The parameter counts turns from 0 to |turn_count|, so the rates are per turn and the sign goes
  // into the angle alone. For -2 turns from r0 = 1 to r1 = 3 the radius grows by 1 per turn while
  // the angle runs backwards; the pitch keeps its direction along Z.
  helix->radius_rate = (r1 - r0) / fabs(turn_count);
  helix->angle_rate = turn_count > 0.0 ? AF_TWO_PI : -AF_TWO_PI;
  return 0;
}

int AF_HelixEvaluator(void *ctx, double t, double *P, double *D) {
  const AF_HELIX *h = static_cast<const AF_HELIX *>(ctx);
  // Radius, angle and height are all linear in t, so the derivative below is the product rule
  // applied to r cos(a) and r sin(a). D may be null when just the point is wanted.
  const double r = h->r0 + h->radius_rate * t, a = h->angle_rate * t;
  const double c = cos(a), s = sin(a);
  for (int i = 0; i < 3; i++) P[i] = h->origin[i] + r * c * h->X[i] + r * s * h->Y[i] +
                                     h->pitch * t * h->Z[i];
  if (D) {
    const double w = h->angle_rate;
    for (int i = 0; i < 3; i++)
      D[i] = (h->radius_rate * c - r * w * s) * h->X[i] +
             (h->radius_rate * s + r * w * c) * h->Y[i] + h->pitch * h->Z[i];
  }
  return 0;
}

// Fits a helix with its true derivatives, so the result is parametrized by turns over [0,
// |turn_count|]. Returns the fitter's 0 or 1, -1 for bad input or a frame that cannot be built, -2
// for a failed fit; out of memory and cancellation keep their own codes.
int AF_NurbFitToHelix(const double *AxisStart, const double *AxisDirection,
                      const double *StartPoint, double pitch,
                      double turn_count, double r0, double r1,
                      double tolerance, AF_NURB *nurb) {
  if (!nurb) {
    AF_Error(__FILE__, __LINE__, "AF_NurbFitToHelix: nurb = NULL");
    return -1;
  }
  AF_HELIX helix;
  if (AF_SetupHelix(AxisStart, AxisDirection, StartPoint, pitch, turn_count, r0, r1, &helix) != 0)
    return -1;
  const double T = fabs(turn_count);
  double t[9], *check = nullptr;
  const int n = TurnParameters(T, t, &check);
  if (n < 0) return n;
  // Allows enough halvings to reach less than a quarter turn per span. For T = 1000, log2(4000)
  // rounds up to 12, giving a depth of 13; for T = 2 the formula gives 4 and the minimum of 10
  // applies.
  int max_it = (int)ceil(log2(4.0 * T)) + 1;
  if (max_it < kHelixMinDepth) max_it = kHelixMinDepth;
  if (max_it > kHelixMaxDepth) max_it = kHelixMaxDepth;
  // Rough bound on the coordinates: radius, total rise and distance of the axis start from the
  // origin. A size of 1000 raises any smaller tolerance to 1e-6. A negative tolerance passes
  // unchanged, so that the argument check in the fit meets it.
  const double size = fmax(fabs(r0), fabs(r1)) + fabs(pitch) * T + AF_VectorLength(3, AxisStart);
  if (tolerance >= 0.0 && tolerance < kRelativeToleranceFloor * size)
    tolerance = kRelativeToleranceFloor * size;
  int rc = AF_NurbFitToFunction(3, AF_HelixEvaluator, &helix, 1, t, max_it, tolerance, n, check,
                                nurb);
  free(check);
  if (rc < 0 && rc != AF_OUT_OF_MEMORY && rc != AF_CANCEL) rc = -2;
  return rc;
}

int AF_ToroidalHelixEvaluator(void *ctx, double t, double *P, double *D) {
  const AF_TOROIDAL_HELIX *h = static_cast<const AF_TOROIDAL_HELIX *>(ctx);
  // Per unit of t the second angle goes round once and the first by 1 / turn_count of a circle. At
  // t = turn_count both have made whole circles, so the curve closes.
  const double du = AF_TWO_PI / h->turn_count, dv = AF_TWO_PI;
  double Pu[3], Pv[3];
  double *out[3] = {P, D ? Pu : nullptr, D ? Pv : nullptr};
  if (AF_TorusPoint(h->pTorus, du * t, dv * t, D ? 1 : 0, out) != 0) return -1;
  // Chain rule over the two angles; the partial derivatives were requested only because D is
  // present.
  if (D)
    for (int i = 0; i < 3; i++) D[i] = du * Pu[i] + dv * Pv[i];
  return 0;
}

int AF_NurbFitToToroidalHelix(const AF_TORUS *pTorus, int turn_count,
                              double tolerance, AF_NURB *pNurb) {
  AF_CHECK(pNurb != NULL);
  AF_CHECK(pTorus != NULL);
  AF_CHECK(turn_count >= 1);
  AF_CHECK(tolerance > 0.0);
  AF_TOROIDAL_HELIX helix = {pTorus, turn_count};
  const double size = fabs(pTorus->maj_radius) + fabs(pTorus->min_radius);
  if (tolerance < kRelativeToleranceFloor * size) tolerance = kRelativeToleranceFloor * size;
  double t[9], *check = nullptr;
  const int n = TurnParameters((double)turn_count, t, &check);
  if (n < 0) return n;
  // The quotient 32 / 6 is 5 in integers: five turns get depth 30 and six or more get 32.
  // Comparing before multiplying also keeps a huge turn_count from overflowing.
  const int max_it = turn_count <= kToroidalMaxDepth / kToroidalDepthPerTurn
                         ? kToroidalDepthPerTurn * turn_count
                         : kToroidalMaxDepth;
  const int rc = AF_NurbFitToFunction(3, AF_ToroidalHelixEvaluator, &helix, 1, t, max_it,
                                      tolerance, n, check, pNurb);
  free(check);
  return rc;
}

/* ------------------------------------------------------------------------
 * Refits of curves
 * ------------------------------------------------------------------------ */

/* Largest Euclidean coordinate of a curve's control points: the scale of
 * its rounding. */
static double CurveScale(const AF_NURB *c) {
  const int cvdim = c->dim + c->is_rat;
  double m = 0.0;
  for (int i = 0; i < c->cv_count; i++) {
    const double *p = c->cv + (size_t)i * cvdim;
    // Rational points are stored multiplied by their weight, so (6, 0, 0, 2) counts as 3. A zero
    // weight has no Euclidean point and its coordinates are taken as they are.
    const double w = c->is_rat && p[c->dim] != 0.0 ? fabs(p[c->dim]) : 1.0;
    for (int d = 0; d < c->dim; d++) m = fmax(m, fabs(p[d]) / w);
  }
  return m;
}

// State of one refit. The span is the index returned by the last evaluation and goes back in as a
// hint for the next.
struct RefitContext {
  const AF_NURB *nurb;
  double t1; /* the left-hand side is taken here */
  int span;
};

/* Point and unit tangent of the source curve. */
static int AF_RefitEvaluator(void *ctx, double t, double *P, double *D) {
  RefitContext *c = static_cast<RefitContext *>(ctx);
  // Taking the end from the left keeps the tangent on this piece: at a kink the other side belongs
  // to the next one. The comparison is exact, so t1 has to be the very value used for the last
  // parameter.
  const int side = t == c->t1 ? -1 : 1;
  int rc;
  if (D) {
    rc = AF_EvNurbUnitTangent(c->nurb, c->span, t, side, P, D);
  } else {
    double *out[1] = {P};
    rc = AF_EvNurbDer(c->nurb, c->span, t, 0, side, out);
  }
  if (rc < 0) return rc;
  c->span = rc;
  return 0;
}

/* Refit of [t0, t1], t0 < t1, without kinks, into out (cleared). */
static int RefitPiece(const AF_NURB *nurb, double t0, double t1, double tolerance,
                      int arc_length, AF_NURB *out) {
  static const double fractions[9] = {0.0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1.0};
  memset(out, 0, sizeof *out);
  double t[9], L = 0.0;
  int from_polygon = 0;
  int rc = AF_ArcLengthPointsOnNurb(nurb, t0, t1, 9, fractions, kRefitLengthTol, t, &L);
  // The fitter needs strictly ascending parameters, so arc-length points that coincide are treated
  // like a failure.
  for (int k = 1; k < 9 && rc >= 0; k++)
    if (!(t[k - 1] < t[k])) rc = -1;
  if (rc < 0) {
    // Even spacing replaces failed arc-length placement. The last value is set to t1 itself,
    // because rounding could miss it and the evaluator would then take the wrong side.
    for (int k = 0; k < 9; k++) t[k] = t0 + fractions[k] * (t1 - t0);
    t[8] = t1;
    if (arc_length) {
      from_polygon = 1;
      if (AF_LengthNurbPolygon(nurb, &L) != 0) L = 0.0;
    }
  }
  const double floor = kRelativeToleranceFloor * (fabs(L) + CurveScale(nurb));
  if (tolerance < floor) tolerance = floor;
  RefitContext ctx = {nurb, t1, 0};
  // The extra checks are the source's interior knots, where its smoothness may drop. A cubic with
  // 6 control points has 8 knots, and the checks are knot[3] and knot[4]. Knots outside [t0, t1]
  // and repeated ones are passed over in CheckFit.
  const int checks = nurb->cv_count - nurb->order;
  rc = FitEvaluator(nurb->dim, AF_RefitEvaluator, nullptr, &ctx, 0, t, kRefitMaxDepth,
                    tolerance, checks, checks > 0 ? nurb->knot + nurb->order - 1 : nullptr,
                    "AF_RefitNurb: evaluation of the curve failed.", nullptr, out);
  if (rc == AF_OUT_OF_MEMORY || rc == AF_CANCEL) return rc;
  if (rc < 0) return -1;
  if (arc_length) {
    double fitted = 0.0;
    // This L came from the control polygon of the entire source, even for a refit of a part, so
    // the polygon of the fitted curve takes its place when it is shorter.
    if (from_polygon && AF_LengthNurbPolygon(out, &fitted) == 0 && fitted < L) L = fitted;
    // For t0 = 0, t1 = 10 and L = 10.005 the difference is below 0.01 and the old domain stays.
    // Without a positive length there is nothing to map to.
    if (L > 0.0 && !(t0 == 0.0 && fabs(L - t1) <= kSameLengthFraction * t1))
      AF_SetNurbDomain(0.0, L, out);
  }
  return rc;
}

static void FreeCurveArrays(AF_NURB *c) {
  free(c->cv);
  free(c->knot);
  c->cv = c->knot = nullptr;
}

// Refits a part of a curve as a cubic, piece by piece between kinks. t1 < t0 asks for the opposite
// direction. nurbfit is cleared without being released. Returns 0, 1 when some piece missed the
// tolerance, or a negative code.
int AF_RefitNurb(const AF_NURB *nurb, double t0, double t1, double tolerance,
                 double kink_cos, int arc_length, AF_NURB *nurbfit) {
  AF_CHECK(nurb != NULL);
  AF_CHECK(nurbfit != NULL);
  AF_CHECK(t0 != t1);
  AF_CHECK_NURB(nurb);
  const int reversed = t1 < t0;
  const double a = reversed ? t1 : t0, b = reversed ? t0 : t1;
  AF_CHECK(a >= nurb->knot[nurb->order - 2] && b <= nurb->knot[nurb->cv_count - 1]);
  memset(nurbfit, 0, sizeof *nurbfit);
  int kinks = 0;
  // A kink_cos of -1 or less turns the search for corners off. A search that fails is treated as
  // finding none, so the curve is then fitted in one piece.
  if (kink_cos > -1.0) {
    kinks = AF_GetNurbKinks(nurb, a, b, kink_cos, nullptr);
    if (kinks < 0) kinks = 0;
  }
  int rc;
  if (kinks == 0) {
    rc = RefitPiece(nurb, a, b, tolerance, arc_length, nurbfit);
  } else {
    /* The pieces between the kinks are fitted alone and joined, so that
     * the corners stay. */
    const int count = kinks + 1;
    int *at = static_cast<int *>(malloc((size_t)kinks * sizeof(int)));
    // Zeroed entries allow the release loop at the end to run over all pieces, including those
    // after a failed one.
    AF_NURB *pieces = static_cast<AF_NURB *>(calloc((size_t)count, sizeof(AF_NURB)));
    if (!at || !pieces) {
      free(at);
      free(pieces);
      AF_REPORT_NO_MEMORY(pieces);
      return AF_OUT_OF_MEMORY;
    }
    // The first call, without an array, gave the count for the allocation; this one stores the
    // knot indices. Two kinks split the range into [a, k0], [k0, k1] and [k1, b].
    AF_GetNurbKinks(nurb, a, b, kink_cos, at);
    rc = 0;
    int worst = 0, best = 0;
    for (int i = 0; i < count; i++) {
      const double s0 = i == 0 ? a : nurb->knot[at[i - 1]];
      const double s1 = i == kinks ? b : nurb->knot[at[i]];
      const int r = RefitPiece(nurb, s0, s1, tolerance, arc_length, pieces + i);
      if (r < 0) {
        rc = r;
        break;
      }
      if (i == 0 || r < worst) worst = r;
      if (i == 0 || r > best) best = r;
    }
    if (rc == 0) {
      // Pieces that got this far returned 0 or 1, and the result is 1 as soon as one of them did:
      // results 0, 1, 0 give worst 0 and best 1, hence 1.
      rc = worst != 0 ? worst : best;
      const int join = AF_JoinNurbs(count, pieces, 0, 0, nurbfit);
      if (join != 0) {
        // A failed join may have left arrays behind, so they are released and the result is
        // cleared again.
        FreeCurveArrays(nurbfit);
        memset(nurbfit, 0, sizeof *nurbfit);
        rc = join == AF_OUT_OF_MEMORY ? join : -1;
      }
    }
    for (int i = 0; i < count; i++) FreeCurveArrays(pieces + i);
    free(pieces);
    free(at);
  }
  if (rc < 0) return rc;
  if (reversed) {
    AF_ReverseNurb(nurbfit);
    // Keeps the width of the domain, which is the length, but makes it start at 0 again after the
    // reversal.
    if (arc_length) AF_SetNurbDomain(0.0, nurbfit->knot[nurbfit->cv_count - 1] -
                                              nurbfit->knot[nurbfit->order - 2],
                                     nurbfit);
  }
  return rc;
}

/* ------------------------------------------------------------------------
 * Fits of curve families
 * ------------------------------------------------------------------------ */

struct FamilyContext {
  // The family is treated as one curve whose dimension is the sum of its members' dimensions. The
  // span array holds an evaluation hint per curve, and tolerance2 is the squared tolerance.
  int count;
  const AF_NURB *N;
  const double *interval; /* [a, b] of each curve */
  int *span;
  double tolerance2;
};

/* The curves' points (and derivatives by s) at the common parameter s in
 * [0, 1], one curve after another. */
static int AF_FitNurbsEvaluator(void *ctx, double s, double *P, double *D) {
  FamilyContext *c = static_cast<FamilyContext *>(ctx);
  for (int i = 0; i < c->count; i++) {
    const double a = c->interval[2 * i], b = c->interval[2 * i + 1];
    // The ends are picked directly, so u equals b exactly at s = 1 and the side test on the next
    // line works. The left side is needed there because b may be an interior knot of the curve.
    const double u = s == 1.0 ? b : (s == 0.0 ? a : (1.0 - s) * a + s * b);
    const int side = u == b ? -1 : 1;
    double *out[2] = {P, D};
    const int rc = AF_EvNurbDer(c->N + i, c->span[i], u, D ? 1 : 0, side, out);
    if (rc < 0) return rc;
    c->span[i] = rc;
    const int dim = c->N[i].dim;
    if (D) {
      // The fit runs over s while the curve is differentiated by u, and du/ds is b - a: on the
      // interval [2, 6] derivatives are multiplied by 4.
      for (int d = 0; d < dim; d++) D[d] *= b - a;
      D += dim;
    }
    P += dim;
  }
  return 0;
}

/* 0 when every curve's part of the points coincides within tolerance. */
static int AF_FitNurbsCoincide(void *ctx, const double *P_eval, const double *P_fit) {
  // Each curve is measured alone. Two curves that are both off by 0.8 of the tolerance pass here,
  // though their joint distance of about 1.13 tolerances would fail the comparison of whole
  // vectors.
  const FamilyContext *c = static_cast<const FamilyContext *>(ctx);
  for (int i = 0; i < c->count; i++) {
    const int dim = c->N[i].dim;
    if (!AF_PointsCoincide(dim, P_eval, P_fit, c->tolerance2)) return 1;
    P_eval += dim;
    P_fit += dim;
  }
  return 0;
}

// Fits all the curves at once, so that they share one knot vector over [0, 1]. Curve i takes up
// its own dim coordinates of each control point, after those of the curves before it. t gives an
// interval [a, b] per curve, or null for the full domains. Returns 0, 1 when the tolerance was
// missed at full depth, or a negative code.
int AF_NurbFitToNurbs(int count, const AF_NURB *N, const double *t,
                      double tolerance, double angle_tolerance,
                      AF_NURB *nurbfit) {
  AF_CHECK(count >= 1);
  AF_CHECK(N != NULL);
  AF_CHECK(tolerance > 0.0);
  AF_CHECK(angle_tolerance >= 0.0);
  AF_CHECK(nurbfit != NULL);
  int dim = 0;
  double scale = 0.0;
  for (int i = 0; i < count; i++) {
    const AF_NURB *pN = N + i;
    AF_CHECK_NURB(pN);
    const double t0 = pN->knot[pN->order - 2], t1 = pN->knot[pN->cv_count - 1];
    const double a = t ? t[2 * i] : t0, b = t ? t[2 * i + 1] : t1;
    AF_CHECK(a < b);
    AF_CHECK(a >= t0 && b <= t1);
    // Stops the sum of the dimensions before it can overflow an int.
    AF_CHECK(dim <= INT32_MAX / 2 - pN->dim);
    dim += pN->dim;
    scale = fmax(scale, CurveScale(pN));
  }
  memset(nurbfit, 0, sizeof *nurbfit);
  double *interval = static_cast<double *>(malloc(2 * (size_t)count * sizeof(double)));
  int *span = static_cast<int *>(calloc((size_t)count, sizeof(int)));
  if (!interval || !span) {
    free(interval);
    free(span);
    AF_REPORT_NO_MEMORY(interval);
    return AF_OUT_OF_MEMORY;
  }
  for (int i = 0; i < count; i++) {
    interval[2 * i] = t ? t[2 * i] : N[i].knot[N[i].order - 2];
    interval[2 * i + 1] = t ? t[2 * i + 1] : N[i].knot[N[i].cv_count - 1];
  }
  const double floor = kRelativeToleranceFloor * scale;
  if (tolerance < floor) tolerance = floor;
  FamilyContext ctx = {count, N, interval, span, tolerance * tolerance};
  double s[9], check[kFamilyChecks];
  for (int k = 0; k < 9; k++) s[k] = k / 8.0;
  for (int i = 0; i < kFamilyChecks; i++) check[i] = (i + 1) / (double)(kFamilyChecks + 1);
  // The differ callback replaces the distance in the combined space, and derivatives are used so
  // that the parameter s stays common to all the curves.
  int rc = FitEvaluator(dim, AF_FitNurbsEvaluator, AF_FitNurbsCoincide, &ctx, 1, s,
                        kRefitMaxDepth, tolerance, kFamilyChecks, check,
                        "evfam() return code < 0 in AF_NurbFitToNurbs", nullptr, nurbfit);
  free(interval);
  free(span);
  if (rc < 0 && rc != AF_OUT_OF_MEMORY && rc != AF_CANCEL) rc = -1;
  return rc;
}

/* ------------------------------------------------------------------------
 * Helices swept along rails
 * ------------------------------------------------------------------------ */

/* Work of one swept helix: parameters, fractions and frames of n points,
 * and a 3D copy of a planar rail. */
struct SweptHelixWork {
  // The destructor frees whatever has been allocated so far, so the early returns of the swept fit
  // need no clean-up of their own. Null members are fine for free.
  double *t = nullptr, *f = nullptr;
  AF_FRAME *frame = nullptr;
  AF_NURB rail3 = {};
  ~SweptHelixWork() {
    free(t);
    free(f);
    free(frame);
    FreeCurveArrays(&rail3);
  }
};

/* The strand's control points: points i = 0..m-1 at cv[1..m] (sign -1 for
 * the strand half a turn away), then the interpolation on the knots. */
static int SolveStrand(const SweptHelixWork &w, int n, int m, int closed, double sign,
                       double radius0, double radius1, double turn_count, AF_NURB *helix) {
  double *cv = helix->cv;
  for (int i = 0; i < m; i++) {
    // The radius runs linearly from radius0 to radius1 and the angle linearly through all turns,
    // both by the fraction of the rail. A negative radius puts the point on the opposite side of
    // the rail, which is half a turn.
    const double f = w.f[i], r = sign * ((1.0 - f) * radius0 + f * radius1);
    const double a = AF_TWO_PI * f * turn_count, c = cos(a), s = sin(a);
    const AF_FRAME &F = w.frame[i];
    for (int d = 0; d < 3; d++) cv[3 * (i + 1) + d] = F.P[d] + r * c * F.X[d] + r * s * F.Y[d];
  }
  // A closed curve has m = n - 1 distinct places; the periodic solve supplies the wrap-around.
  if (closed) return AF_CubicInterpolatePeriodic(3, n + 2, helix->knot, cv);
  // On clamped knots the outermost control points are the end points, so the first and last data
  // points are copied outwards. For n = 4 the data sit in cv[1] to cv[4] and the copies in cv[0]
  // and cv[5]. The end conditions then prepare both ends and must precede the solve.
  memcpy(cv, cv + 3, 3 * sizeof(double));
  memcpy(cv + 3 * (n + 1), cv + 3 * n, 3 * sizeof(double));
  AF_ApplyInterpEndConditions(0, 0, nullptr, 3, n + 2, cv, helix->knot);
  AF_ApplyInterpEndConditions(1, 0, nullptr, 3, n + 2, cv, helix->knot);
  return AF_CubicInterpolateOpen(3, n + 2, helix->knot, cv);
}

/* Gives a result curve its arrays for cv_count control points: its own
 * when present, else new ones (recorded in *own for release on failure). */
static int TakeResultArrays(AF_NURB *c, int cv_count, double **own_cv, double **own_knot) {
  *own_cv = *own_knot = nullptr;
  // Arrays that the curve already has are used as they are, so they must have room for cv_count
  // points in 3D and cv_count + 2 knots. On entry the pointers must be null or valid.
  if (!c->cv) *own_cv = c->cv = static_cast<double *>(malloc((size_t)cv_count * 3 * sizeof(double)));
  if (!c->knot) *own_knot = c->knot = static_cast<double *>(malloc(((size_t)cv_count + 2) * sizeof(double)));
  if (c->cv && c->knot) return 0;
  // Only what was allocated in this call is taken back; the caller's own arrays stay in the curve.
  if (*own_cv) c->cv = nullptr;
  if (*own_knot) c->knot = nullptr;
  free(*own_cv);
  free(*own_knot);
  *own_cv = *own_knot = nullptr;
  AF_REPORT_NO_MEMORY(c->cv);
  return AF_OUT_OF_MEMORY;
}

// Winds one strand, or two half a turn apart, around a rail by interpolating points on moving
// frames; there is no tolerance, and points_per_turn sets the density. StartPoint gives the
// starting direction from the rail, and the distance comes from radius0. A zero turn_count is
// derived from pitch, which is otherwise unused.
int AF_NurbFitToSweptHelix(const AF_NURB *pRail, double rail_t0,
                           double rail_t1, const double *StartPoint,
                           double pitch, double turn_count, double radius0,
                           double radius1, int points_per_turn,
                           AF_NURB *pHelix, AF_NURB *pHelix2) {
  AF_CHECK(pHelix != NULL);
  AF_CHECK(points_per_turn >= 4);
  AF_CHECK(!(radius0 == 0.0 && radius1 == 0.0));
  AF_CHECK_NURB(pRail);
  AF_CHECK(pRail->dim == 2 || pRail->dim == 3);
  const double d0 = pRail->knot[pRail->order - 2], d1 = pRail->knot[pRail->cv_count - 1];
  // Equal or descending limits ask for the whole rail; other limits are cut back to its domain.
  if (rail_t0 >= rail_t1) {
    rail_t0 = d0;
    rail_t1 = d1;
  }
  if (rail_t0 < d0) rail_t0 = d0;
  if (rail_t1 > d1) rail_t1 = d1;
  AF_CHECK(rail_t0 < rail_t1);
  AF_CHECK(StartPoint != NULL);
  AF_CHECK(!(turn_count == 0.0 && pitch == 0.0));
  // A part of a closed rail is open, so the periodic form is used for the full domain only.
  const int closed = rail_t0 == d0 && rail_t1 == d1 && AF_IsNurbClosed(pRail) > 0;

  SweptHelixWork w;
  const AF_NURB *rail = pRail;
  if (pRail->dim == 2) {
    /* A planar rail lies in z = 0. */
    if (AF_CopyNurb(pRail, &w.rail3) != 0 || AF_ChangeNurbDim(&w.rail3, 1, 3) != 0) {
      AF_REPORT_NO_MEMORY(w.rail3.cv);
      return AF_OUT_OF_MEMORY;
    }
    rail = &w.rail3;
  }
  double P[3], T[3], X[3];
  if (AF_EvNurbUnitTangent(rail, 0, rail_t0, 1, P, T) < 0) {
    AF_Error(__FILE__, __LINE__, "AF_NurbFitToSweptHelix: rail'(t0) = 0");
    return -1;
  }
  for (int i = 0; i < 3; i++) X[i] = StartPoint[i] - P[i];
  double len = AF_VectorLength(3, X);
  if (!(len > 0.0)) {
    AF_Error(__FILE__, __LINE__, "AF_NurbFitToSweptHelix: StartPoint = rail(t0)");
    return -2;
  }
  for (int i = 0; i < 3; i++) X[i] /= len;
  const double along = AF_DotProduct(3, X, T);
  for (int i = 0; i < 3; i++) X[i] -= along * T[i];
  len = AF_VectorLength(3, X);
  // X had unit length before the part along T was removed, so len is the sine of the angle between
  // them and this threshold does not depend on the model's size.
  if (!(len > AF_SQRT_EPSILON)) {
    AF_Error(__FILE__, __LINE__,
             "AF_NurbFitToSweptHelix: StartPoint - rail(t0) parallel to rail'(t0)");
    return -3;
  }
  for (int i = 0; i < 3; i++) X[i] /= len;

  if (turn_count == 0.0) {
    double L = 0.0;
    if (AF_LengthNurb(rail, rail_t0, rail_t1, kHelixLengthTol, nullptr, nullptr, nullptr, &L) <
        0) {
      AF_Error(__FILE__, __LINE__, "AF_NurbFitToSweptHelix: Cannot get length of rail");
      return -4;
    }
    // The sign of pitch becomes the direction of turning: a rail of length 10 gives 4 turns for a
    // pitch of 2.5 and -4 for -2.5.
    turn_count = L / pitch;
  }
  // Twelve points per turn over 2.5 turns give 30 points; short helices get at least 4. The bound
  // leaves room for the later int arithmetic, such as n + 2 and 3 * (i + 1).
  const double points = floor((double)points_per_turn * fabs(turn_count));
  AF_CHECK(points < (double)(INT32_MAX / 4));
  const int n = points < 4.0 ? 4 : (int)points;
  const int m = closed ? n - 1 : n;
  w.t = static_cast<double *>(malloc((size_t)n * sizeof(double)));
  w.f = static_cast<double *>(malloc((size_t)n * sizeof(double)));
  w.frame = static_cast<AF_FRAME *>(malloc((size_t)n * sizeof(AF_FRAME)));
  if (!w.t || !w.f || !w.frame) {
    AF_REPORT_NO_MEMORY(w.frame);
    return AF_OUT_OF_MEMORY;
  }
  // The last fraction is set to 1 itself instead of being left to a quotient.
  for (int i = 0; i < n; i++) w.f[i] = i == n - 1 ? 1.0 : (double)i / (n - 1);
  double L = 0.0;
  int rc = AF_ArcLengthPointsOnNurb(rail, rail_t0, rail_t1, n, w.f, kHelixLengthTol, w.t, &L);
  if (rc == AF_OUT_OF_MEMORY) return rc;
  for (int i = 1; i < n && rc >= 0; i++)
    if (!(w.t[i - 1] < w.t[i])) rc = -1;
  if (rc < 0) {
    // Other failures fall back to evenly spaced rail parameters. A usable L is kept, since it
    // still enters the domain length below.
    for (int i = 0; i < n; i++) w.t[i] = rail_t0 + w.f[i] * (rail_t1 - rail_t0);
    w.t[n - 1] = rail_t1;
    if (!(L > 0.0)) L = 0.0;
  }
  rc = AF_Get1RailFrames(X, rail, n, w.t, w.frame);
  if (rc != 0) {
    AF_Error(__FILE__, __LINE__, "AF_NurbFitToSweptHelix: Could not get frames");
    return rc;
  }

  /* Uniform knots 0 .. n-1 from knot[2], clamped or periodic, on a domain
   * that grows with the helix's turns and the rail's length. */
  const int cv_count = n + 2;
  AF_NURB *strands[2] = {pHelix, pHelix2};
  double *own_cv[2] = {nullptr, nullptr}, *own_knot[2] = {nullptr, nullptr};
  // Arrays for both strands are obtained before either curve is filled, so running out of memory
  // at the second can still return pHelix as it came. A null pHelix2 ends the loop after one
  // strand.
  for (int s = 0; s < 2 && strands[s]; s++) {
    rc = TakeResultArrays(strands[s], cv_count, own_cv + s, own_knot + s);
    if (rc != 0) {
      if (s == 1) {
        if (own_cv[0]) pHelix->cv = nullptr;
        if (own_knot[0]) pHelix->knot = nullptr;
        free(own_cv[0]);
        free(own_knot[0]);
      }
      return rc;
    }
  }
  // The total angle plus the rail's length, times the mean of the radii. With one turn, both radii
  // 1 and L = 10 the domain is [0, 16.28].
  const double span =
      (AF_TWO_PI * fabs(turn_count) + L) * (fabs(radius0) + fabs(radius1)) / 2.0;
  for (int s = 0; s < 2 && strands[s]; s++) {
    AF_NURB *h = strands[s];
    AF_InitNurb(3, 0, 4, cv_count, h->cv, h->knot, h);
    for (int i = 0; i < n; i++) h->knot[2 + i] = i;
    if (closed) {
      AF_MakePeriodicKnots(4, cv_count, h->knot);
    } else {
      // The inner knots fill knot[2] to knot[n + 1], so two more zeros and two more copies of n -
      // 1 make the triple ends of a clamped cubic. The periodic case continues the spacing
      // outwards instead.
      h->knot[0] = h->knot[1] = 0.0;
      h->knot[n + 2] = h->knot[n + 3] = n - 1;
    }
    if (span > 0.0) AF_SetKnotDomain(0.0, span, 4, cv_count, h->knot);
    const int r = SolveStrand(w, n, m, closed, s == 0 ? 1.0 : -1.0, radius0, radius1, turn_count,
                              h);
    // The second strand changes the result only by failing, so a failure of the first is not lost.
    if (s == 0 || r != 0) rc = r;
  }
  return rc;
}
