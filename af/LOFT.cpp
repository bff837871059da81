/* LOFT.cpp: ruled and cubic surfaces through a row of compatible section
 * curves, open, closed or periodic across them; only the sections' control
 * points are used (making them compatible happens elsewhere). */
#include <stdlib.h>
#include <string.h>

#include "fit_internal.h"

/* Squared distance between sections i and j: the largest squared distance
 * between corresponding control points (Euclidean, a zero weight counting
 * as 1), taken as 1 when the sections coincide. */
static double SectionDistance2(void *ctx, int i, int j) {
  const AF_NURB *N = static_cast<const AF_NURB *>(ctx);
  const int dim = N[0].dim, is_rat = N[0].is_rat, cvdim = dim + is_rat;
  double largest = 0.0;
  for (int k = 0; k < N[0].cv_count; k++) {
    const double d = AF_HomogeneousDistanceSquared(dim, is_rat, N[i].cv + (size_t)k * cvdim,
                                                   N[j].cv + (size_t)k * cvdim);
    if (d > largest) largest = d;
  }
  return largest > 0.0 ? largest : 1.0;
}

/* The sections must hold as many control points as the first one: each
 * row is copied and measured with the first section's size. */
static int CheckSections(int count, const AF_NURB *N) {
  for (int i = 1; i < count; i++) {
    const AF_NURB *pN = N + i;
    AF_CHECK(pN->cv && pN->dim == N[0].dim && pN->is_rat == N[0].is_rat &&
             pN->cv_count == N[0].cv_count);
  }
  return 0;
}

int AF_GetLoftParameters(int count, const AF_NURB *N, double exponent,
                         int is_closed, double *params) {
  AF_CHECK(count >= 2 && N != NULL && params != NULL);
  AF_CHECK(N[0].cv != NULL && N[0].cv_count >= 1 && N[0].dim >= 1);
  if (CheckSections(count, N) != 0) return AF_ILLEGAL_INPUT;
  return AF_GetParametersByDistance(count, exponent, is_closed, SectionDistance2,
                                    const_cast<AF_NURB *>(N), params);
}

/* The record's arrays as the caller gave them, so that a failure can put
 * them back. */
struct LoftArrays {
  double *knot[2];
  double *cv;
};

static void RestoreLoft(const LoftArrays &given, AF_NURB_SRF *srf) {
  for (int i = 0; i < 2; i++)
    if (srf->knot[i] != given.knot[i]) free(srf->knot[i]);
  if (srf->cv != given.cv) free(srf->cv);
  memset(srf, 0, sizeof *srf);
  srf->knot[0] = given.knot[0];
  srf->knot[1] = given.knot[1];
  srf->cv = given.cv;
}

/* Checks, the record's fields and arrays, the section parameters from
 * knot[0][param_index] and the along-section knots.  Returns 0 or an AF
 * code (the record as it was). */
static int StartLoft(const AF_LOFT_INPUT *pInput, AF_NURB_SRF *pNurbSrf, int order0,
                     int extra_rows, int param_index) {
  AF_CHECK(pNurbSrf != NULL);
  AF_CHECK(pInput != NULL);
  AF_CHECK(pInput->count >= 2);
  AF_CHECK(pInput->is_closed == 0 || pInput->count >= 3);
  AF_CHECK(pInput->N != NULL);
  const AF_NURB *pN = pInput->N;
  AF_CHECK(pN->knot && pN->cv && pN->dim > 0 && pN->is_rat >= 0 && pN->is_rat <= 1 &&
           pN->order >= 2 && pN->cv_count >= pN->order);
  AF_CHECK(!(pInput->bKnotsAreSet && !pNurbSrf->knot[0]));
  if (CheckSections(pInput->count, pInput->N) != 0) return AF_ILLEGAL_INPUT;
  const LoftArrays given = {{pNurbSrf->knot[0], pNurbSrf->knot[1]}, pNurbSrf->cv};
  AF_NURB_SRF *s = pNurbSrf;
  memset(s, 0, sizeof *s);
  s->knot[0] = given.knot[0];
  s->knot[1] = given.knot[1];
  s->cv = given.cv;
  s->dim = pN->dim;
  s->is_rat = pN->is_rat;
  s->order[0] = order0;
  s->order[1] = pN->order;
  s->cv_count[0] = pInput->count + extra_rows;
  s->cv_count[1] = pN->cv_count;
  for (int i = 0; i < 2; i++) {
    if (s->knot[i]) continue;
    s->knot[i] = static_cast<double *>(
        malloc((size_t)(s->order[i] + s->cv_count[i] - 2) * sizeof(double)));
    if (!s->knot[i]) {
      AF_REPORT_NO_MEMORY(knot[i]);
      RestoreLoft(given, s);
      return AF_OUT_OF_MEMORY;
    }
  }
  if (!s->cv) {
    s->cv = static_cast<double *>(malloc((size_t)s->cv_count[0] * s->cv_count[1] *
                                         (s->dim + s->is_rat) * sizeof(double)));
    if (!s->cv) {
      AF_REPORT_NO_MEMORY(cv);
      RestoreLoft(given, s);
      return AF_OUT_OF_MEMORY;
    }
  }
  if (!pInput->bKnotsAreSet &&
      AF_GetLoftParameters(pInput->count, pInput->N, 1.0 - pInput->uniformity,
                           pInput->is_closed, s->knot[0] + param_index) < 0) {
    RestoreLoft(given, s);
    return AF_ILLEGAL_INPUT;
  }
  if (s->knot[1] != pN->knot)
    memcpy(s->knot[1], pN->knot, (size_t)(pN->order + pN->cv_count - 2) * sizeof(double));
  return 0;
}

/* Doubles in one row of control points across the surface. */
static size_t RowSize(const AF_NURB_SRF *s) {
  return (size_t)s->cv_count[1] * (s->dim + s->is_rat);
}

/* Row i of the surface = the control polygon of a section. */
static void CopyRow(AF_NURB_SRF *s, int i, const AF_NURB *section) {
  double *row = s->cv + (size_t)i * RowSize(s);
  if (row != section->cv) memmove(row, section->cv, RowSize(s) * sizeof(double));
}

int AF_LoftNurbsRuled(const AF_LOFT_INPUT *pInput, AF_NURB_SRF *pNurbSrf) {
  const int closed = pInput && pInput->is_closed ? 1 : 0;
  const int rc = StartLoft(pInput, pNurbSrf, 2, closed, 0);
  if (rc != 0) return rc;
  for (int i = 0; i < pInput->count; i++) CopyRow(pNurbSrf, i, pInput->N + i);
  if (closed) CopyRow(pNurbSrf, pInput->count, pInput->N);
  return 0;
}

int AF_LoftNurbsCubic(const AF_LOFT_INPUT *pInput, AF_NURB_SRF *pNurbSrf) {
  const int closed = pInput && pInput->is_closed ? 1 : 0;
  int rc = StartLoft(pInput, pNurbSrf, 4, 2 + closed, 2);
  if (rc != 0) return rc;
  AF_NURB_SRF *s = pNurbSrf;
  const int count = pInput->count, cv_count = s->cv_count[0];
  const int row = (int)RowSize(s);
  double *knot = s->knot[0];
  if (pInput->is_closed == 2) {
    AF_MakePeriodicKnots(4, cv_count, knot);
    for (int i = 0; i < count; i++) CopyRow(s, i + 1, pInput->N + i);
    return AF_CubicInterpolatePeriodic(row, cv_count, knot, s->cv);
  }
  knot[0] = knot[1] = knot[2];
  knot[cv_count] = knot[cv_count + 1] = knot[cv_count - 1];
  CopyRow(s, 0, pInput->N);
  for (int i = 1; i <= count + closed - 2; i++) CopyRow(s, i + 1, pInput->N + i);
  CopyRow(s, cv_count - 1, closed ? pInput->N : pInput->N + count - 1);
  /* An end condition that cannot be applied (a method outside 0..7, or a
   * vector method without its vector) leaves a straight end rather than a
   * row that was never written. */
  for (int end = 0; end < 2; end++)
    if (AF_ApplyInterpEndConditions(end, pInput->method[end], pInput->aEndVector[end], row,
                                    cv_count, s->cv, knot) != 0)
      AF_ApplyInterpEndConditions(end, 1, nullptr, row, cv_count, s->cv, knot);
  if (cv_count >= 5) return AF_CubicInterpolateOpen(row, cv_count, knot, s->cv);
  return 0;
}
