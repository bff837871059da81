/* NSRF.cpp: utilities of an existing NURBS surface (domains, iso-curve
 * control points, transpose, extension, closed and collapsed sides, control
 * polygon lengths) and the constructors of extruded, revolved, swung and
 * primitive surfaces.  Evaluation lives with the curve evaluator. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "af_check.h"

/* Returns 0; -1 when the knot domain cannot be read (reported);
 * AF_ILLEGAL_INPUT.  t0, t1 may be null. */
int AF_GetNurbSrfDomain(const AF_NURB_SRF *pNurbSrf, int direction, double *t0,
                        double *t1) {
  AF_CHECK(!(direction < 0 || direction > 1 || !pNurbSrf));
  if (AF_GetKnotDomain(pNurbSrf->order[direction], pNurbSrf->cv_count[direction],
                       pNurbSrf->knot[direction], t0, t1) != 0) {
    AF_Error(__FILE__, __LINE__, "AF_GetNurbSrfDomain: AF_GetKnotDomain() failed");
    return -1;
  }
  return 0;
}

/* Maps one direction's knots linearly onto [t0, t1] (t0 > t1 reverses the
 * parameter); control points are untouched.  Returns 0; -1 when the knot
 * reparametrisation refused (t0 = t1, empty domain; reported);
 * AF_ILLEGAL_INPUT. */
int AF_SetNurbSrfDomain(int direction, double t0, double t1,
                        AF_NURB_SRF *pNurbSrf) {
  AF_CHECK(!(direction < 0 || direction > 1 || !pNurbSrf));
  if (AF_SetKnotDomain(t0, t1, pNurbSrf->order[direction], pNurbSrf->cv_count[direction],
                       pNurbSrf->knot[direction]) != 0) {
    AF_Error(__FILE__, __LINE__, "AF_SetNurbSrfDomain: AF_SetKnotDomain() failed");
    return -1;
  }
  return 0;
}

/* Homogeneous control points cv0..cv1 of the iso-curve running in
 * direction dir at parameter t of the other direction, one after another in
 * Out.  Its knots are the surface's knots of direction dir.  t outside the
 * domain extrapolates from the end span.  Returns 0; AF_ILLEGAL_INPUT;
 * AF_OUT_OF_MEMORY (reported) when a very large request needs heap
 * scratch that is refused. */
int AF_EvNurbSrfIsoCvs(const AF_NURB_SRF *pNurbSrf, int dir, double t, int cv0,
                       int cv1, double *Out) {
  AF_CHECK(!(dir < 0 || dir > 1));
  AF_CHECK(!(cv0 < 0 || cv1 >= pNurbSrf->cv_count[dir]));
  AF_CHECK(!(cv1-cv0+1 < pNurbSrf->order[dir]));
  const int o = 1 - dir;
  const int order = pNurbSrf->order[o], cv_count = pNurbSrf->cv_count[o];
  const double *knot = pNurbSrf->knot[o];
  const int stride = pNurbSrf->dim + pNurbSrf->is_rat;
  /* Step between neighbours along dir, and between lines across o. */
  const size_t along = dir == 0 ? (size_t)pNurbSrf->cv_count[1] * stride : (size_t)stride;
  const size_t across = dir == 0 ? (size_t)stride : (size_t)pNurbSrf->cv_count[1] * stride;
  const int n = cv1 - cv0 + 1;
  const size_t line_size = (size_t)n * stride;

  int span = AF_FindArrayInterval(knot + order - 2, cv_count - order + 2, t);
  if (span < 0) span = 0;
  if (span > cv_count - order) span = cv_count - order;
  int line = -1; /* a clamped end line copied as it is */
  if (span == 0 && t == knot[0] && knot[order - 2] == t)
    line = 0;
  else if (span == cv_count - order && t == knot[span + order - 1] &&
           t == knot[span + 2 * order - 3])
    line = cv_count - 1;
  if (line >= 0) {
    const double *src = pNurbSrf->cv + (size_t)line * across + (size_t)cv0 * along;
    for (int k = 0; k < n; k++) memcpy(Out + (size_t)k * stride, src + (size_t)k * along,
                                       (size_t)stride * sizeof(double));
    return 0;
  }

  AF_ScratchArray<double, 1024> scratch((size_t)order * line_size);
  if (!scratch.ok()) {
    AF_Error(__FILE__, __LINE__, "AF_EvNurbSrfIsoCvs: out of memory");
    return AF_OUT_OF_MEMORY;
  }
  double *w = scratch.data();
  for (int l = 0; l < order; l++) {
    const double *src = pNurbSrf->cv + (size_t)(span + l) * across + (size_t)cv0 * along;
    for (int k = 0; k < n; k++)
      memcpy(w + l * line_size + (size_t)k * stride, src + (size_t)k * along,
             (size_t)stride * sizeof(double));
  }
  /* The de Boor triangle leaves the point at t at the end nearer to t, so
   * the fewer, better-conditioned steps are taken. */
  const double *k = knot + span;
  const int side = t >= 0.5 * (k[order - 2] + k[order - 1]) ? -1 : 1;
  const int rc = AF_EvdeBoor((int)line_size, order, w, k, side, 0.0, t);
  if (rc) return rc;
  memcpy(Out, w + (side < 0 ? (size_t)(order - 1) * line_size : 0), line_size * sizeof(double));
  return 0;
}

/* Exchanges u and v: the net is transposed in place, then the orders,
 * counts and knot pointers are swapped.  Returns 0, the transpose's failure
 * code (record unchanged) or AF_ILLEGAL_INPUT. */
int AF_TransposeNurbSrf(AF_NURB_SRF *pNurbSrf) {
  AF_CHECK(!(!pNurbSrf));
  const size_t element = (size_t)(pNurbSrf->dim + pNurbSrf->is_rat) * sizeof(double);
  const int rc = AF_TransposeMatrix(pNurbSrf->cv_count[0], pNurbSrf->cv_count[1], element,
                                    pNurbSrf->cv, pNurbSrf->cv);
  if (rc) return rc;
  int t = pNurbSrf->order[0];
  pNurbSrf->order[0] = pNurbSrf->order[1];
  pNurbSrf->order[1] = t;
  t = pNurbSrf->cv_count[0];
  pNurbSrf->cv_count[0] = pNurbSrf->cv_count[1];
  pNurbSrf->cv_count[1] = t;
  double *k = pNurbSrf->knot[0];
  pNurbSrf->knot[0] = pNurbSrf->knot[1];
  pNurbSrf->knot[1] = k;
  return 0;
}

/* 1 closed and clamped in that direction, 2 periodic there, 0 otherwise;
 * AF_ILLEGAL_INPUT. */
int AF_IsNurbSrfClosed(const AF_NURB_SRF *pNurbSrf, int direction) {
  AF_CHECK(!(!pNurbSrf || direction < 0 || direction > 1));
  const int d = direction, order = pNurbSrf->order[d], count = pNurbSrf->cv_count[d];
  const int other_count = pNurbSrf->cv_count[1 - d];
  const double *knot = pNurbSrf->knot[d];
  const int stride = pNurbSrf->dim + pNurbSrf->is_rat;
  const size_t row = (size_t)pNurbSrf->cv_count[1] * stride;
  if (knot[order - 2] == knot[0] && knot[count + order - 3] == knot[count - 1]) {
    for (int k = 0; k < other_count; k++) {
      const double *first, *last;
      if (d == 0) {
        first = pNurbSrf->cv + (size_t)k * stride;
        last = first + (size_t)(count - 1) * row;
      } else {
        first = pNurbSrf->cv + (size_t)k * row;
        last = first + (size_t)(count - 1) * stride;
      }
      if (!AF_PointsNearlyEqual(stride, first, last)) return 0;
    }
    return 1;
  }
  if (AF_IsPeriodicKnotVector(order, count, knot) != 1) return 0;
  if (d == 0)
    return AF_IsPeriodicCvList((int)row, order, count, pNurbSrf->cv) == 1 ? 2 : 0;
  for (int i = 0; i < pNurbSrf->cv_count[0]; i++)
    if (AF_IsPeriodicCvList(stride, order, count, pNurbSrf->cv + (size_t)i * row) != 1) return 0;
  return 2;
}

/* 1 when every control point of a clamped side is one point (a pole or
 * collapsed edge), 0 when not or when the side is not clamped, -1 on a zero
 * weight; AF_ILLEGAL_INPUT.  Sides: 1 u maximum, 2 v maximum, 3 u minimum,
 * 4 v minimum. */
int AF_IsNurbSrfSideSingular(const AF_NURB_SRF *pNurbSrf, int side) {
  AF_CHECK(!(!pNurbSrf || side < 1 || side > 4));
  const int d = (side == 1 || side == 3) ? 0 : 1; /* direction across the side */
  const int order = pNurbSrf->order[d], count = pNurbSrf->cv_count[d];
  const double *knot = pNurbSrf->knot[d];
  const int at_max = side <= 2;
  if (at_max ? knot[order + count - 3] != knot[count - 1] : knot[order - 2] != knot[0]) return 0;
  const int dim = pNurbSrf->dim, is_rat = pNurbSrf->is_rat, stride = dim + is_rat;
  const size_t row = (size_t)pNurbSrf->cv_count[1] * stride;
  const double *start;
  size_t step;
  int n;
  if (d == 0) {
    start = pNurbSrf->cv + (at_max ? (size_t)(count - 1) * row : 0);
    step = (size_t)stride;
    n = pNurbSrf->cv_count[1];
  } else {
    start = pNurbSrf->cv + (at_max ? (size_t)(count - 1) * stride : 0);
    step = row;
    n = pNurbSrf->cv_count[0];
  }
  AF_ScratchArray<double, 16> ref_buf((size_t)dim);
  if (!ref_buf.ok()) {
    AF_Error(__FILE__, __LINE__, "AF_IsNurbSrfSideSingular: out of memory");
    return AF_OUT_OF_MEMORY;
  }
  double *ref = ref_buf.data();
  const double w0 = is_rat ? start[dim] : 1.0;
  if (w0 == 0.0) return -1;
  double tol = AF_EPSILON;
  for (int k = 0; k < dim; k++) {
    ref[k] = start[k] / w0;
    if (AF_SQRT_EPSILON * fabs(ref[k]) > tol) tol = AF_SQRT_EPSILON * fabs(ref[k]);
  }
  for (int i = 1; i < n; i++) {
    const double *p = start + (size_t)i * step;
    const double w = is_rat ? p[dim] : 1.0;
    if (w == 0.0) return -1;
    for (int k = 0; k < dim; k++)
      if (fabs(p[k] / w - ref[k]) > tol) return 0;
  }
  return 1;
}

/* Length of the control polygon of a Bezier piece.  Returns 0; -1 when the
 * polygon length failed (reported); AF_ILLEGAL_INPUT. */
int AF_LengthBezierPolygon(const AF_BEZIER *pBezier, double *length) {
  AF_CHECK(!(!pBezier));
  if (AF_LengthPolygon(pBezier->dim, pBezier->is_rat, pBezier->order, pBezier->cv, 0, length) !=
      0) {
    AF_Error(__FILE__, __LINE__, "AF_LengthBezierPolygon: AF_LengthPolygon() failed");
    return -1;
  }
  return 0;
}

/* Length of the control polygon of a curve.  Returns 0; -1 when the polygon
 * length failed (reported); AF_ILLEGAL_INPUT. */
int AF_LengthNurbPolygon(const AF_NURB *pNurb, double *length) {
  AF_CHECK_NURB(pNurb);
  if (AF_LengthPolygon(pNurb->dim, pNurb->is_rat, pNurb->cv_count, pNurb->cv, 0, length) != 0) {
    AF_Error(__FILE__, __LINE__, "AF_LengthNurbPolygon: AF_LengthPolygon() failed");
    return -1;
  }
  return 0;
}
