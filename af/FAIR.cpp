/* FAIR.cpp: smoothing of existing curves: rebuilds through points evenly
 * spaced by arc length, and fairing of cubics in place towards quadratic
 * spans.  Fitting within a tolerance lives in FITTER.cpp. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "fit_internal.h"

/* Points a rebuild uses when it is given a tolerance but no count. */
static const int kDefaultEditPoints = 32;
/* Arc-length placement tolerance of the edit points. */
static const double kEditPointLengthTol = 0.001;
/* Coordinates of a fairing span's work kept on the stack. */
static const int kStackCvDim = 8;
/* A target this close to a span's Bezier point, relative to the span's
 * coordinates, is the point itself: the quadratic of a raised quadratic
 * comes back only to rounding. */
static const double kFairRoundoff = 256 * AF_EPSILON;

int AF_CvDistance(int dim, int is_rat, const double *A, const double *B,
                  double *dist) {
  *dist = 0.0;
  const double wa = is_rat ? A[dim] : 1.0, wb = is_rat ? B[dim] : 1.0;
  if (wa == 0.0 || wb == 0.0) return -1;
  double s = 0.0;
  for (int d = 0; d < dim; d++) {
    const double e = B[d] / wb - A[d] / wa;
    s += e * e;
  }
  *dist = sqrt(s);
  return 0;
}

void AF_LimitCvMove(double max_dist, int dim, int is_rat, const double *A,
                    const double *B, double *out) {
  const double wa = is_rat ? A[dim] : 1.0, wb = is_rat ? B[dim] : 1.0;
  if (wa == 0.0 || wb == 0.0) return;
  double d = 0.0;
  AF_CvDistance(dim, is_rat, A, B, &d);
  if (d == 0.0) return;
  const double f = max_dist / d, w = wa + f * (wb - wa);
  for (int k = 0; k < dim; k++) {
    const double a = A[k] / wa, b = B[k] / wb;
    out[k] = (a + f * (b - a)) * (is_rat ? w : 1.0);
  }
  if (is_rat) out[dim] = w;
}

/* ------------------------------------------------------------------------
 * Rebuild through edit points
 * ------------------------------------------------------------------------ */

/* Whether a rebuild of the curve is periodic. */
static int RebuildsPeriodic(const AF_EDIT_POINT_FIT_INPUT *in, int closed, double t0,
                            double t1) {
  if (!closed) return 0;
  if (in->periodic_mode == 2) return 1;
  if (in->periodic_mode != 0) return 0;
  const AF_NURB *c = in->pNurb;
  AF_ScratchArray<double, 3 * kStackCvDim> scratch(3 * (size_t)c->dim);
  if (!scratch.ok()) return 0;
  double *P = scratch.data(), *T0 = P + c->dim, *T1 = T0 + c->dim;
  if (AF_EvNurbUnitTangent(c, 0, t0, 1, P, T0) < 0 ||
      AF_EvNurbUnitTangent(c, c->cv_count - c->order, t1, -1, P, T1) < 0)
    return 0;
  return AF_DotProduct(c->dim, T0, T1) >= cos(in->periodic_angle);
}

int AF_EditPointFit(const AF_EDIT_POINT_FIT_INPUT *pInput, AF_NURB *pFitNurb) {
  AF_CHECK(pFitNurb != NULL);
  AF_CHECK(pInput != NULL);
  const AF_NURB *pNurb = pInput->pNurb;
  AF_CHECK_NURB(pNurb);
  AF_CHECK(!(pInput->edit_point_count < 3 && !(pInput->tolerance > 0.0)));
  int n = pInput->edit_point_count;
  if (pInput->tolerance > 0.0 && n < 3) n = kDefaultEditPoints;
  AF_CHECK(n <= INT32_MAX / 4);
  const int dim = pNurb->dim;
  const double t0 = pNurb->knot[pNurb->order - 2], t1 = pNurb->knot[pNurb->cv_count - 1];
  const int closed = AF_IsNurbClosed(pNurb) > 0;
  const int periodic = RebuildsPeriodic(pInput, closed, t0, t1);
  const int m = n + (closed ? 1 : 0);
  const int cv_count = periodic ? n + 3 : m + 2;

  double *work = static_cast<double *>(malloc(2 * (size_t)m * sizeof(double)));
  if (!work) {
    AF_REPORT_NO_MEMORY(work);
    return AF_OUT_OF_MEMORY;
  }
  double *t = work, *f = work + m;
  for (int i = 0; i < m; i++) f[i] = i == m - 1 ? 1.0 : (double)i / (m - 1);
  int rc = AF_ArcLengthPointsOnNurb(pNurb, t0, t1, m, f, kEditPointLengthTol, t, nullptr);
  for (int i = 1; i < m && rc >= 0; i++)
    if (!(t[i - 1] < t[i])) rc = -1;
  if (rc < 0) {
    for (int i = 0; i < m; i++) t[i] = (1.0 - f[i]) * t0 + f[i] * t1;
    t[0] = t0;
    t[m - 1] = t1;
  }
  double *cv = pFitNurb->cv, *knot = pFitNurb->knot;
  double *own_cv = nullptr, *own_knot = nullptr;
  if (!cv) own_cv = cv = static_cast<double *>(malloc((size_t)cv_count * dim * sizeof(double)));
  if (!knot) own_knot = knot = static_cast<double *>(malloc(((size_t)cv_count + 2) * sizeof(double)));
  if (!cv || !knot) {
    free(own_cv);
    free(own_knot);
    free(work);
    AF_REPORT_NO_MEMORY(cv);
    return AF_OUT_OF_MEMORY;
  }
  int span = 0;
  if (periodic) {
    for (int i = 0; i < n; i++) {
      const int rc_ev = AF_EvNurbPoint(pNurb, span, t[i], cv + (size_t)(i + 1) * dim);
      if (rc_ev >= 0) span = rc_ev;
    }
    for (int i = 0; i < cv_count + 2; i++) knot[i] = i - 2;
    rc = AF_CubicInterpolatePeriodic(dim, cv_count, knot, cv);
  } else {
    AF_EvNurbPoint(pNurb, 0, t0, cv);
    for (int i = 1; i <= m - 2; i++) {
      const int rc_ev = AF_EvNurbPoint(pNurb, span, t[i], cv + (size_t)(i + 1) * dim);
      if (rc_ev >= 0) span = rc_ev;
    }
    double *end = cv + (size_t)(cv_count - 1) * dim;
    if (closed)
      memcpy(end, cv, (size_t)dim * sizeof(double));
    else
      AF_EvNurbPoint(pNurb, span, t1, end);
    for (int i = 0; i < m; i++) knot[2 + i] = i;
    knot[0] = knot[1] = 0.0;
    knot[m + 2] = knot[m + 3] = m - 1;
    for (int e = 0; e < 2; e++) {
      int method = pInput->method[e];
      if (method == 2 && cv_count < 6) method = 0;
      /* A method that needs an end vector has none here: a straight end. */
      if (AF_ApplyInterpEndConditions(e, method, nullptr, dim, cv_count, cv, knot) != 0)
        AF_ApplyInterpEndConditions(e, 1, nullptr, dim, cv_count, cv, knot);
    }
    rc = AF_CubicInterpolateOpen(dim, cv_count, knot, cv);
  }
  free(work);
  AF_InitNurb(dim, 0, 4, cv_count, cv, knot, pFitNurb);
  return rc;
}

/* ------------------------------------------------------------------------
 * Fairing
 * ------------------------------------------------------------------------ */

/* Largest Euclidean coordinate of a span's four Bezier points. */
static double SpanScale(int dim, int is_rat, const double *B) {
  double m = 0.0;
  for (int k = 0; k < 4; k++) {
    const double *p = B + (size_t)k * (dim + is_rat);
    const double w = is_rat && p[dim] != 0.0 ? fabs(p[dim]) : 1.0;
    for (int d = 0; d < dim; d++) m = fmax(m, fabs(p[d]) / w);
  }
  return m;
}

/* One sweep over the free window; returns whether a span moved, or
 * AF_OUT_OF_MEMORY. */
static int FairPass(const AF_FAIR_PARAMS *pF, double tol, AF_NURB *c) {
  const int cvdim = c->dim + c->is_rat;
  AF_ScratchArray<double, 6 * kStackCvDim> scratch(6 * (size_t)cvdim);
  if (!scratch.ok()) {
    AF_REPORT_NO_MEMORY(scratch);
    return AF_OUT_OF_MEMORY;
  }
  double *B = scratch.data(), *Q1 = B + 4 * cvdim, *Q2 = Q1 + cvdim;
  const int end = c->cv_count - pF->clamp_end;
  int moved = 0;
  for (int w = pF->clamp_start; w + 4 <= end; w++) {
    const double *K = c->knot + w;
    const double D = K[3] - K[2];
    if (!(D > 0.0)) continue;
    double *C = c->cv + (size_t)w * cvdim;
    memcpy(B, C, 4 * (size_t)cvdim * sizeof(double));
    AF_ConvertSpanToBezier(cvdim, 4, B, K, K[2], K[3]);
    const double *B0 = B, *B1 = B + cvdim, *B2 = B + 2 * cvdim, *B3 = B + 3 * cvdim;
    /* The quadratic B0, M, B3 closest to the span, raised to cubic. */
    for (int d = 0; d < cvdim; d++) {
      const double M = (3.0 * (B1[d] + B2[d]) - (B0[d] + B3[d])) / 4.0;
      Q1[d] = (B0[d] + 2.0 * M) / 3.0;
      Q2[d] = (2.0 * M + B3[d]) / 3.0;
    }
    int span_moved = pF->tolerance == 0.0;
    if (!span_moved) {
      const double *from[2] = {B1, B2};
      double *to[2] = {Q1, Q2};
      const double roundoff = kFairRoundoff * SpanScale(c->dim, c->is_rat, B);
      for (int i = 0; i < 2; i++) {
        double dist = 0.0;
        if (AF_CvDistance(c->dim, c->is_rat, from[i], to[i], &dist) != 0 || dist <= roundoff) {
          memcpy(to[i], from[i], (size_t)cvdim * sizeof(double));
          continue;
        }
        span_moved = 1;
        if (dist > 2.0 * tol) AF_LimitCvMove(2.0 * tol, c->dim, c->is_rat, from[i], to[i], to[i]);
      }
    }
    if (!span_moved) continue;
    moved = 1;
    double *C1 = C + cvdim, *C2 = C + 2 * cvdim;
    for (int d = 0; d < cvdim; d++) {
      const double c1 = ((K[3] - K[1]) * Q1[d] - (K[2] - K[1]) * Q2[d]) / D;
      const double c2 = ((K[4] - K[2]) * Q2[d] - (K[4] - K[3]) * Q1[d]) / D;
      C1[d] = 0.5 * (C1[d] + c1);
      C2[d] = 0.5 * (C2[d] + c2);
    }
  }
  return moved;
}

/* Fairs a cubic in place; see AF_FairNurb. */
static int FairCubic(const AF_FAIR_PARAMS *pF, AF_NURB *c) {
  const int cvdim = c->dim + c->is_rat;
  /* A curve whose last control points repeat its first ones stays closed
   * (or periodic): the head is copied over the tail after every pass. */
  int tail = 0;
  for (int k = 3; k >= 2 && !tail; k--)
    if (AF_IsPeriodicCvList(cvdim, k + 1, c->cv_count, c->cv) == 1) tail = k;
  double tol = pF->tolerance;
  if (pF->extra_passes > 0) tol /= pF->extra_passes + 1.0;
  if (c->cv_count - pF->clamp_start - pF->clamp_end < 4) return 1;
  int moved_any = 0, moved = 1;
  for (int pass = 0; pass <= pF->extra_passes && moved; pass++) {
    moved = FairPass(pF, tol, c);
    if (moved < 0) return moved;
    if (tail)
      memcpy(c->cv + (size_t)(c->cv_count - tail) * cvdim, c->cv,
             (size_t)tail * cvdim * sizeof(double));
    moved_any |= moved;
  }
  return moved_any ? 0 : 1;
}

int AF_FairNurb(const AF_FAIR_PARAMS *pF, AF_NURB *pNurb) {
  AF_CHECK_NURB(pNurb);
  AF_CHECK(pF != NULL);
  AF_CHECK(pF->tolerance >= 0.0);
  AF_CHECK(pF->angle_tol >= 0.0 && pF->angle_tol <= AF_PI + AF_SQRT_EPSILON);
  AF_CHECK(pF->clamp_start >= 0);
  AF_CHECK(pF->clamp_end >= 0);
  AF_CHECK(pNurb->cv_count - 2 - pF->clamp_start - pF->clamp_end > 0);
  if (pNurb->order > 4) return -1;
  if (pNurb->order == 4) return FairCubic(pF, pNurb);
  /* Lower orders are faired as cubics and keep the cubic only when it
   * moved. */
  AF_NURB cubic = {};
  if (AF_CopyNurb(pNurb, &cubic) != 0) {
    free(cubic.cv);
    free(cubic.knot);
    AF_REPORT_NO_MEMORY(cubic.cv);
    return AF_OUT_OF_MEMORY;
  }
  int rc = AF_IncreaseNurbDegree(&cubic, 1, 1, 3);
  if (rc == 0) {
    rc = FairCubic(pF, &cubic);
  } else {
    rc = rc == AF_OUT_OF_MEMORY ? rc : -1;
  }
  if (rc != 0) {
    free(cubic.cv);
    free(cubic.knot);
    return rc;
  }
  free(pNurb->cv);
  free(pNurb->knot);
  *pNurb = cubic;
  return 0;
}
