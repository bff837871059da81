// gi_shape_prep.cpp: the in-house preparation of picked shapes before a
// loft or sweep: smoothing refits, kink alignment, one common fit or
// compatible knots, and point entries made degenerate sections.  It keeps
// the in-house library's conventions: AF result codes and "ILLEGAL INPUT"
// reports under the source name GI_PICK_SOURCE.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "gi/gi_loft.h"

#define GI_PREP_CHECK(cond)                                                      \
  do {                                                                           \
    if (!(cond)) {                                                               \
      AF_Error(GI_PICK_SOURCE, __LINE__, "ILLEGAL INPUT: (" #cond ") failed");   \
      return AF_ILLEGAL_INPUT;                                                   \
    }                                                                            \
  } while (0)

// A code of the in-house library's own (as opposed to a small step code).
static int IsAfCode(int rc) { return rc == AF_FAILURE || rc == AF_ILLEGAL_INPUT || rc == AF_OUT_OF_MEMORY; }

static void FreeArrays(AF_NURB *n) {
  free(n->cv);
  free(n->knot);
  n->cv = NULL;
  n->knot = NULL;
}

// The straight degree-1 section of two control points at p.
static int PointSection(const double p[3], AF_NURB *n) {
  double *cv = (double *)malloc(6 * sizeof(double));
  double *knot = (double *)malloc(2 * sizeof(double));
  if (!cv || !knot) {
    free(cv);
    free(knot);
    return AF_OUT_OF_MEMORY;
  }
  memcpy(cv, p, 3 * sizeof(double));
  memcpy(cv + 3, p, 3 * sizeof(double));
  knot[0] = 0.0;
  knot[1] = 1.0;
  FreeArrays(n);
  AF_InitNurb(3, 0, 2, 2, cv, knot, n);
  return 0;
}

// A copy of the model shape with every control point at p (a rational
// point keeps its weight).
static int CollapsedSection(const AF_NURB *model, const double p[3], AF_NURB *n) {
  AF_NURB c;
  memset(&c, 0, sizeof c);
  if (AF_CopyNurb(model, &c) != 0) {
    FreeArrays(&c);
    return AF_OUT_OF_MEMORY;
  }
  const int stride = c.dim + c.is_rat;
  for (int i = 0; i < c.cv_count; i++) {
    double *cv = c.cv + (size_t)i * stride;
    const double w = c.is_rat ? cv[c.dim] : 1.0;
    for (int k = 0; k < c.dim; k++) cv[k] = (k < 3 ? p[k] : 0.0) * w;
  }
  FreeArrays(n);
  *n = c;
  return 0;
}

// Every shape takes the common fit's order, count and knots, and its own
// coordinates of the fitted control points.
static int TakeCommonFit(const AF_NURB *fit, int count, AF_NURB *N) {
  const size_t knots = (size_t)fit->order + (size_t)fit->cv_count - 2;
  int offset = 0;
  for (int i = 0; i < count; i++) {
    const int dim = N[i].dim;
    double *cv = (double *)malloc((size_t)fit->cv_count * (size_t)dim * sizeof(double));
    double *knot = (double *)malloc(knots * sizeof(double));
    if (!cv || !knot) {
      free(cv);
      free(knot);
      return AF_OUT_OF_MEMORY;
    }
    for (int j = 0; j < fit->cv_count; j++)
      memcpy(cv + (size_t)j * dim, fit->cv + (size_t)j * fit->dim + offset, (size_t)dim * sizeof(double));
    memcpy(knot, fit->knot, knots * sizeof(double));
    FreeArrays(&N[i]);
    AF_InitNurb(dim, 0, fit->order, fit->cv_count, cv, knot, &N[i]);
    offset += dim;
  }
  return 0;
}

// Steps 3 to 6 of the preparation on the work records.
static int PrepareShapes(const GI_LoftShapeInput *in, AF_NURB *work) {
  const int count = in->count;
  int first = 0, last = count - 1;
  if (in->startIsPoint) first = 1;
  if (in->endIsPoint) last--;
  if (last < first) {
    int rc = PointSection(in->startPoint, &work[0]);
    if (rc == 0 && count == 2) rc = PointSection(in->endPoint, &work[1]);
    return rc;
  }
  const int real = last - first + 1;
  AF_NURB *shapes = work + first;
  double s = in->smoothing;
  if (s <= GI_SMOOTHING_MIN) s = 0.0;
  if (real > 1) s *= 0.5;
  if (s > 0.0) {
    for (int i = 0; i < real; i++) {
      double t0, t1;
      AF_NURB fit;
      memset(&fit, 0, sizeof fit);
      if (AF_GetNurbDomain(&shapes[i], &t0, &t1) != 0) continue;
      if (AF_RefitNurb(&shapes[i], t0, t1, s, in->cosAngle, 0, &fit) >= 0 && fit.cv && fit.knot) {
        FreeArrays(&shapes[i]);
        shapes[i] = fit;
      } else {
        FreeArrays(&fit);
      }
    }
  }
  int kinks = 0;
  if (real > 1 && in->alignKinks) {
    const int rc = AF_AlignNurbKinks(in->cosAngle, real, shapes, &kinks, NULL);
    if (rc < 0) return IsAfCode(rc) ? rc : -1;
  }
  if ((in->mode == 1 || in->mode == 2) && s > 0.0 && kinks == 0) {
    if (real == 1) {
      double t0, t1;
      AF_NURB fit;
      memset(&fit, 0, sizeof fit);
      if (AF_GetNurbDomain(&shapes[0], &t0, &t1) != 0 ||
          AF_RefitNurb(&shapes[0], t0, t1, s, in->cosAngle, 0, &fit) < 0 || !fit.cv) {
        FreeArrays(&fit);
        return -2;
      }
      FreeArrays(&shapes[0]);
      shapes[0] = fit;
    } else {
      AF_NURB fit;
      memset(&fit, 0, sizeof fit);
      const int rc = AF_NurbFitToNurbs(real, shapes, NULL, s, in->cosAngle, &fit);
      if (rc < 0 || !fit.cv) {
        FreeArrays(&fit);
        return rc == AF_OUT_OF_MEMORY ? rc : -3;
      }
      const int taken = TakeCommonFit(&fit, real, shapes);
      FreeArrays(&fit);
      if (taken != 0) return taken;
    }
  } else if (real > 1 && in->mode != 0) {
    const int rc = AF_MakeNurbsCompatible(0.0, real, shapes, in->growCv, in->growKnot);
    if (rc != 0) return rc == AF_OUT_OF_MEMORY ? rc : -4;
  }
  if (in->startIsPoint) {
    const int rc = CollapsedSection(&shapes[0], in->startPoint, &work[0]);
    if (rc != 0) return rc;
  }
  if (in->endIsPoint) {
    const int rc = CollapsedSection(&shapes[real - 1], in->endPoint, &work[count - 1]);
    if (rc != 0) return rc;
  }
  return 0;
}

int32_t GI_MakeShapesCompatible(GI_LoftShapeInput *pInput) {
  GI_PREP_CHECK(!(!pInput));
  GI_PREP_CHECK(!(pInput->count < 1 || !pInput->apNurb));
  const int count = pInput->count;
  // New records for null slots first, so that writing back cannot fail.
  for (int i = 0; i < count; i++) {
    if (pInput->apNurb[i]) continue;
    pInput->apNurb[i] = (AF_NURB *)calloc(1, sizeof(AF_NURB));
    if (!pInput->apNurb[i]) return AF_OUT_OF_MEMORY;
  }
  AF_NURB *work = (AF_NURB *)malloc((size_t)count * sizeof(AF_NURB));
  if (!work) return AF_OUT_OF_MEMORY;
  for (int i = 0; i < count; i++) work[i] = *pInput->apNurb[i];
  const int rc = PrepareShapes(pInput, work);
  for (int i = 0; i < count; i++) *pInput->apNurb[i] = work[i];
  free(work);
  return rc;
}
