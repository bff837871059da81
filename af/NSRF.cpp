/* NSRF.cpp: utilities of an existing NURBS surface (domains, iso-curves,
 * transpose, extension, closed and collapsed sides, polygon lengths) and the
 * surface constructors.  Evaluation lives with the curve evaluator. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "core_internal.h"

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

/* Extends the surface beyond one side (1 v minimum, 2 u maximum, 3 v
 * maximum, 4 u minimum) by about distance, with the curve extension of
 * direction u seen as one curve whose vertices are whole rows (homogeneous
 * for a rational net); v sides go through a transpose and back.  The grow
 * flags are passed to the curve extension.  Returns the result of
 * AF_ExtendNurb; the transpose's failure code; AF_ILLEGAL_INPUT. */
int AF_ExtendNurbSrf(int method, double distance, int side, int grow_cvs,
                     int grow_knots, AF_NURB_SRF *pNurbSrf) {
  AF_CHECK(!(method < 0 || method > 1 || distance <= 0.0 || !pNurbSrf || side < 1 || side > 4));
  const int transposed = (side == 1 || side == 3);
  if (transposed) {
    const int rc = AF_TransposeNurbSrf(pNurbSrf);
    if (rc) return rc;
    side = side == 1 ? 4 : 2;
  }
  AF_NURB rows;
  AF_InitNurb((pNurbSrf->dim + pNurbSrf->is_rat) * pNurbSrf->cv_count[1], 0, pNurbSrf->order[0],
              pNurbSrf->cv_count[0], pNurbSrf->cv, pNurbSrf->knot[0], &rows);
  /* Each row moves by about distance when the whole row-vertex does by
   * distance sqrt(row length). */
  const int rc = AF_ExtendNurb(method, distance * sqrt((double)pNurbSrf->cv_count[1]),
                               side == 4 ? -1 : 1, grow_cvs, grow_knots, &rows);
  pNurbSrf->cv_count[0] = rows.cv_count;
  pNurbSrf->cv = rows.cv;
  pNurbSrf->knot[0] = rows.knot;
  if (transposed) AF_TransposeNurbSrf(pNurbSrf);
  return rc;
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

/* ------------------------------------------------------------------------
 * Constructors: extrusion, cone, tensor product, revolution, swing and the
 * primitive solids.  u is the extrusion, apex or circular direction, v the
 * profile's.
 * ------------------------------------------------------------------------ */

/* A sweep within a relative AF_SQRT_EPSILON of a full turn is a full turn. */
static const double kFullTurn = 6.283185213552829;
/* Latitude spans of a quarter turn or more, and latitudes within a relative
 * AF_SQRT_EPSILON of a pole, count as reaching the pole. */
static const double kPoleLatitude = 1.5707963033882073;
/* A tube whose minor radius is within a relative 1.5e-8 of the major radius
 * touches its axis. */
static const double kTubeTouchesAxis = 1.0 - AF_SQRT_EPSILON;

/* Gives the record a net of cv_size doubles and knot vectors of k0 and k1
 * values: null arrays are allocated, others kept.  Returns 0, or
 * AF_OUT_OF_MEMORY (reported as text) with the record as it was. */
static int SrfArrays(AF_NURB_SRF *pNurbSrf, size_t cv_size, size_t k0, size_t k1,
                     const char *text) {
  double *cv = pNurbSrf->cv, *a = pNurbSrf->knot[0], *b = pNurbSrf->knot[1];
  if (!cv) cv = static_cast<double *>(malloc(cv_size * sizeof(double)));
  if (cv && !a) a = static_cast<double *>(malloc(k0 * sizeof(double)));
  if (cv && a && !b) b = static_cast<double *>(malloc(k1 * sizeof(double)));
  if (!cv || !a || !b) {
    if (cv != pNurbSrf->cv) free(cv);
    if (a != pNurbSrf->knot[0]) free(a);
    AF_Error(__FILE__, __LINE__, text);
    return AF_OUT_OF_MEMORY;
  }
  pNurbSrf->cv = cv;
  pNurbSrf->knot[0] = a;
  pNurbSrf->knot[1] = b;
  return 0;
}

/* The checks shared by the extrusion and the cone: an output record, an
 * input, a valid 2D or 3D profile.  Returns 0 or AF_ILLEGAL_INPUT. */
template <typename INPUT>
static int CheckProfileInput(const INPUT *pInput, const AF_NURB_SRF *pNurbSrf) {
  AF_CHECK(!(!pNurbSrf));
  AF_CHECK(!(!pInput));
  AF_CHECK_NURB(pInput->pProfileNurb);
  AF_CHECK(!(pInput->pProfileNurb->dim < 2 || pInput->pProfileNurb->dim > 3));
  return 0;
}

/* Extrusion of a 2D or 3D profile along Direction: row 0 is the profile
 * (z = 0 for a planar one), row 1 the profile moved by Direction; the u
 * knots are {0, |Direction|}.  Returns 0; -1 for a zero Direction
 * (reported); AF_OUT_OF_MEMORY (reported; record unchanged);
 * AF_ILLEGAL_INPUT. */
int AF_ExtrudeNurb(const AF_EXTRUDE_INPUT *pInput, AF_NURB_SRF *pNurbSrf) {
  const int checked = CheckProfileInput(pInput, pNurbSrf);
  if (checked) return checked;
  const AF_NURB *p = pInput->pProfileNurb;
  const double length = AF_VectorLength(3, pInput->Direction);
  if (!(length > 0.0)) {
    AF_Error(__FILE__, __LINE__, "AF_ExtrudeNurb: zero length Direction vector");
    return -1;
  }
  const int stride = 3 + p->is_rat, in_stride = p->dim + p->is_rat;
  const int knot_count = p->order + p->cv_count - 2;
  AF_NURB_SRF out;
  memset(&out, 0, sizeof out);
  out.cv = pNurbSrf->cv;
  out.knot[0] = pNurbSrf->knot[0];
  out.knot[1] = pNurbSrf->knot[1];
  const int rc = SrfArrays(&out, 2 * (size_t)p->cv_count * stride, 2, (size_t)knot_count,
                           "AF_ExtrudeNurb: Out of memory");
  if (rc) return rc;
  out.dim = 3;
  out.is_rat = p->is_rat;
  out.order[0] = 2;
  out.order[1] = p->order;
  out.cv_count[0] = 2;
  out.cv_count[1] = p->cv_count;
  out.knot[0][0] = 0.0;
  out.knot[0][1] = length;
  memmove(out.knot[1], p->knot, (size_t)knot_count * sizeof(double));
  double *row1 = out.cv + (size_t)p->cv_count * stride;
  for (int j = 0; j < p->cv_count; j++) {
    const double *c = p->cv + (size_t)j * in_stride;
    double *r = out.cv + (size_t)j * stride;
    r[0] = c[0];
    r[1] = c[1];
    r[2] = p->dim == 3 ? c[2] : 0.0;
    if (p->is_rat) r[3] = c[p->dim];
  }
  memcpy(row1, out.cv, (size_t)p->cv_count * stride * sizeof(double));
  AF_TranslatePoints(pInput->Direction, 3, p->is_rat, p->cv_count, row1);
  *pNurbSrf = out;
  return 0;
}

/* Every control point of one side becomes point (a rational point keeps
 * its weight).  Sides: 1 last row (u maximum), 4 first row, 2 last column
 * (v maximum), 8 first column.  Returns 0, or -1 for another side code. */
int AF_ConeCvCallback(const double *point, int side, AF_NURB_SRF *pNurbSrf) {
  const int dim = pNurbSrf->dim, stride = dim + pNurbSrf->is_rat;
  const size_t row = (size_t)pNurbSrf->cv_count[1] * stride;
  double *start;
  size_t step;
  int n;
  switch (side) {
    case 1: start = pNurbSrf->cv + (size_t)(pNurbSrf->cv_count[0] - 1) * row; step = stride; n = pNurbSrf->cv_count[1]; break;
    case 4: start = pNurbSrf->cv; step = stride; n = pNurbSrf->cv_count[1]; break;
    case 2: start = pNurbSrf->cv + (size_t)(pNurbSrf->cv_count[1] - 1) * stride; step = row; n = pNurbSrf->cv_count[0]; break;
    case 8: start = pNurbSrf->cv; step = row; n = pNurbSrf->cv_count[0]; break;
    default: return -1;
  }
  for (int k = 0; k < n; k++) {
    double *c = start + (size_t)k * step;
    const double w = pNurbSrf->is_rat ? c[dim] : 1.0;
    for (int d = 0; d < dim; d++) c[d] = point[d] * w;
  }
  return 0;
}

/* Cone from a profile to an apex: the profile extruded to the apex from
 * its start point, the far row collapsed onto the apex.  Returns 0; -1 when
 * the profile cannot be evaluated; -2 when the extrusion fails (an apex on
 * the profile's start point); both reported; AF_OUT_OF_MEMORY;
 * AF_ILLEGAL_INPUT. */
int AF_ConeNurb(const AF_CONE_INPUT *pInput, AF_NURB_SRF *pNurbSrf) {
  const int checked = CheckProfileInput(pInput, pNurbSrf);
  if (checked) return checked;
  double P[3] = {0.0, 0.0, 0.0};
  if (AF_EvNurbStart(pInput->pProfileNurb, P) != 0) {
    AF_Error(__FILE__, __LINE__, "AF_ConeNurb: Unable to evaluate profile nurb");
    return -1;
  }
  AF_EXTRUDE_INPUT extrude;
  memset(&extrude, 0, sizeof extrude);
  for (int i = 0; i < 3; i++) extrude.Direction[i] = pInput->apex[i] - P[i];
  extrude.pProfileNurb = pInput->pProfileNurb;
  const int rc = AF_ExtrudeNurb(&extrude, pNurbSrf);
  if (rc == AF_OUT_OF_MEMORY) return rc;
  if (rc) {
    AF_Error(__FILE__, __LINE__, "AF_ConeNurb: Unable to extrude profile nurb");
    return -2;
  }
  AF_ConeCvCallback(pInput->apex, 1, pNurbSrf);
  return 0;
}

/* Weight of a control point and its reciprocal (0 for a zero weight). */
static inline double Weight(const AF_NURB *c, const double *cv, double *reciprocal) {
  const double w = c->is_rat ? cv[c->dim] : 1.0;
  *reciprocal = w != 0.0 ? 1.0 / w : 0.0;
  return w;
}

/* Surface whose control point (i, j) is f of A's vertex i and B's vertex j,
 * with A's and B's orders, counts and knots (rational when either is).
 * The surface keeps its dim when at least 1, else gets 3.  Returns 0, or
 * AF_OUT_OF_MEMORY (reported; record as it was). */
int AF_TensorProduct(const AF_NURB *A, const AF_NURB *B, void *context,
                     AF_TENSOR_POINT_FUNC f, AF_NURB_SRF *pNurbSrf) {
  const int dim = pNurbSrf->dim >= 1 ? pNurbSrf->dim : 3;
  const int is_rat = (A->is_rat || B->is_rat) ? 1 : 0, stride = dim + is_rat;
  const int ka = A->order + A->cv_count - 2, kb = B->order + B->cv_count - 2;
  const int rc = SrfArrays(pNurbSrf, (size_t)A->cv_count * B->cv_count * stride, (size_t)ka,
                           (size_t)kb, "AF_TensorProduct: Out of memory");
  if (rc) return rc;
  pNurbSrf->dim = dim;
  pNurbSrf->is_rat = is_rat;
  pNurbSrf->order[0] = A->order;
  pNurbSrf->order[1] = B->order;
  pNurbSrf->cv_count[0] = A->cv_count;
  pNurbSrf->cv_count[1] = B->cv_count;
  memmove(pNurbSrf->knot[0], A->knot, (size_t)ka * sizeof(double));
  memmove(pNurbSrf->knot[1], B->knot, (size_t)kb * sizeof(double));
  const int sa = A->dim + A->is_rat, sb = B->dim + B->is_rat;
  for (int i = 0; i < A->cv_count; i++) {
    const double *a = A->cv + (size_t)i * sa;
    double ra;
    const double wa = Weight(A, a, &ra);
    for (int j = 0; j < B->cv_count; j++) {
      const double *b = B->cv + (size_t)j * sb;
      double rb;
      const double wb = Weight(B, b, &rb);
      double *S = pNurbSrf->cv + ((size_t)i * B->cv_count + j) * stride;
      f(context, ra, a, rb, b, S);
      if (is_rat) {
        const double w = wa * wb;
        for (int d = 0; d < dim; d++) S[d] *= w;
        S[dim] = w;
      }
    }
  }
  return 0;
}

/* Frame of a revolution or swing: a point on the axis, two unit vectors
 * across it and the unit axis; scale for the swing. */
struct AxisFrame {
  double P0[3], X[3], Y[3], N[3];
  double scale;
};

/* Coordinates of the Euclidean point q in the frame. */
static inline void InFrame(const AxisFrame *f, const double *q, double *out) {
  const double d[3] = {q[0] - f->P0[0], q[1] - f->P0[1], q[2] - f->P0[2]};
  out[0] = AF_DotProduct(3, f->X, d);
  out[1] = AF_DotProduct(3, f->Y, d);
  out[2] = AF_DotProduct(3, f->N, d);
}

static inline void FromFrame(const AxisFrame *f, double x, double y, double z, double *S) {
  for (int i = 0; i < 3; i++) S[i] = f->P0[i] + x * f->X[i] + y * f->Y[i] + z * f->N[i];
}

/* Revolution's point function: the profile point (B) turned about the axis
 * and scaled by the planar arc point (A).  Returns 0. */
int AF_RevolveCvCallback(void *context, double rA, const double *A, double rB,
                         const double *B, double *S) {
  const AxisFrame *f = static_cast<const AxisFrame *>(context);
  const double p[3] = {B[0] * rB, B[1] * rB, B[2] * rB};
  double q[3];
  InFrame(f, p, q);
  const double c = A[0] * rA, s = A[1] * rA;
  FromFrame(f, c * q[0] - s * q[1], c * q[1] + s * q[0], q[2], S);
  return 0;
}

/* Swing's point function: the profile point (B) in the frame, its planar
 * coordinates multiplied as complex numbers by the trajectory point's (A)
 * and by the scale.  Returns 0. */
int AF_SwingCvCallback(void *context, double rA, const double *A, double rB,
                       const double *B, double *S) {
  const AxisFrame *f = static_cast<const AxisFrame *>(context);
  const double p[3] = {B[0] * rB, B[1] * rB, B[2] * rB};
  const double t[3] = {A[0] * rA, A[1] * rA, A[2] * rA};
  double q[3], r[3];
  InFrame(f, p, q);
  InFrame(f, t, r);
  FromFrame(f, (r[0] * q[0] - r[1] * q[1]) * f->scale, (r[0] * q[1] + q[0] * r[1]) * f->scale,
            q[2], S);
  return 0;
}

/* Arc of the given radius about a centre on the first coordinate axis (its
 * other coordinates count as 0 for a partial arc), in the xy-plane for dim 2
 * and the xz-plane for dim 3 (the point at angle a is centre + r (cos a, 0,
 * sin a)).  A partial arc is parametrised by angle.  Returns 0 partial arc,
 * 1 full circle (equal angles or a sweep of a full turn), -1 failure
 * (reported) or any dim other than 2 and 3.  sweep and centre may be null. */
int AF_GetRevolveArc(int dim, const double *centre, double radius,
                     double start_angle, double end_angle, double *sweep,
                     AF_NURB *arc) {
  if (dim != 2 && dim != 3) return -1;
  const double a0 = start_angle;
  double a1 = end_angle;
  int full = (a1 == a0 || fabs(a1 - a0) >= kFullTurn);
  if (!full && a1 < a0) {
    a1 += AF_TWO_PI;
    full = (a1 <= a0 || a1 - a0 >= kFullTurn);
  }
  const int z = dim == 3 ? 2 : 1; /* index of the sine coordinate */
  if (!full) {
    double C[3] = {centre ? centre[0] : 0.0, 0.0, 0.0}, S[3] = {0, 0, 0}, M[3] = {0, 0, 0},
           E[3] = {0, 0, 0};
    const double am = 0.5 * (a0 + a1);
    S[0] = C[0] + radius * cos(a0);
    S[z] = radius * sin(a0);
    M[0] = C[0] + radius * cos(am);
    M[z] = radius * sin(am);
    E[0] = C[0] + radius * cos(a1);
    E[z] = radius * sin(a1);
    const double normal2[3] = {0.0, 0.0, 1.0}, normal3[3] = {0.0, -1.0, 0.0};
    if (AF_Quadratic3dNurbArc(dim, dim == 3 ? normal3 : normal2, C, 1.0, S, M, E, a1 - a0,
                              arc) == 0) {
      if (sweep) *sweep = a1 - a0;
      return 0;
    }
  }
  double X[3] = {0, 0, 0}, Y[3] = {0, 0, 0};
  X[0] = radius * cos(a0);
  X[z] = radius * sin(a0);
  Y[0] = -radius * sin(a0);
  Y[z] = radius * cos(a0);
  if (AF_QuadraticNurbEllipse(dim, centre, X, Y, arc) != 0) {
    AF_Error(__FILE__, __LINE__, "AF_RevolveNurb: AF_QuadraticNurbEllipse() failed");
    return -1;
  }
  if (sweep) *sweep = AF_TWO_PI;
  return 1;
}

/* Clears the dimension, orders and counts of an output record. */
static void ClearCounts(AF_NURB_SRF *pNurbSrf) {
  pNurbSrf->dim = pNurbSrf->is_rat = 0;
  pNurbSrf->order[0] = pNurbSrf->order[1] = 0;
  pNurbSrf->cv_count[0] = pNurbSrf->cv_count[1] = 0;
}

/* The frame of the axis Point0 -> Point1.  Returns 0, or -1 when the points
 * coincide. */
static int MakeAxisFrame(const double *P0, const double *P1, AxisFrame *f) {
  const double D[3] = {P1[0] - P0[0], P1[1] - P0[1], P1[2] - P0[2]};
  const double len = AF_VectorLength(3, D);
  if (!(len > 0.0)) return -1;
  for (int i = 0; i < 3; i++) {
    f->P0[i] = P0[i];
    f->N[i] = D[i] / len;
  }
  f->scale = 1.0;
  return AF_GetPerpendicularPair(f->N, f->X, f->Y);
}

/* Surface of revolution of a 3D profile about the axis Point0 -> Point1
 * from the start to the end angle (equal angles: a full turn).  The u
 * domain is [0, sweep d] with d the largest distance of a profile control
 * point from the axis, about the length of the widest circle.  Returns 0;
 * 1 when the profile lies on the axis (u domain [0, sweep], a degenerate
 * surface is still built); -1 for angles that give no arc; AF_ILLEGAL_INPUT
 * (also for Point0 = Point1, reported); AF_OUT_OF_MEMORY. */
int AF_RevolveNurb(const AF_REVOLVE_INPUT *pInput, AF_NURB_SRF *pNurbSrf) {
  AF_CHECK(!(!pNurbSrf));
  ClearCounts(pNurbSrf);
  AF_CHECK(!(!pInput));
  AF_CHECK_NURB(pInput->pProfileNurb);
  AF_CHECK(!(pInput->pProfileNurb->dim != 3));
  const AF_NURB *p = pInput->pProfileNurb;
  AxisFrame frame;
  if (MakeAxisFrame(pInput->Point0, pInput->Point1, &frame) != 0) {
    AF_Error(__FILE__, __LINE__, "AF_RevolveNurb: Point0 = Point1");
    return AF_ILLEGAL_INPUT;
  }
  double arc_cv[9 * 3], arc_knot[10], sweep = 0.0;
  AF_NURB arc;
  AF_InitNurb(0, 0, 0, 0, arc_cv, arc_knot, &arc);
  const double origin[2] = {0.0, 0.0};
  if (AF_GetRevolveArc(2, origin, 1.0, pInput->start_angle, pInput->end_angle, &sweep, &arc) < 0) {
    AF_Error(__FILE__, __LINE__, "AF_RevolveNurb: illegal angles");
    return -1;
  }
  double d = 0.0;
  const int stride = p->dim + p->is_rat;
  for (int j = 0; j < p->cv_count; j++) {
    double dist = 0.0;
    const int rc = AF_DistanceToLine(frame.P0, frame.N, 3, p->is_rat, p->cv + (size_t)j * stride,
                                     &dist);
    if (rc) return rc;
    if (dist > d) d = dist;
  }
  const int result = d > AF_SQRT_EPSILON ? 0 : 1;
  AF_SetNurbDomain(0.0, result == 0 ? sweep * d : sweep, &arc);
  const int rc = AF_TensorProduct(&arc, p, &frame, AF_RevolveCvCallback, pNurbSrf);
  return rc ? rc : result;
}

/* Swing surface: the profile revolved along a planar trajectory about the
 * axis Point0 -> Point1, each profile point's planar coordinates multiplied
 * as complex numbers by the trajectory point's and by the scale.  Returns
 * the result of AF_TensorProduct; AF_ILLEGAL_INPUT (also for Point0 =
 * Point1, reported). */
int AF_SwingNurb(const AF_SWING_INPUT *pInput, AF_NURB_SRF *pNurbSrf) {
  AF_CHECK(!(!pNurbSrf));
  ClearCounts(pNurbSrf);
  AF_CHECK(!(!pInput));
  AF_CHECK_NURB(pInput->pProfileNurb);
  AF_CHECK(!(pInput->pProfileNurb->dim != 3));
  AF_CHECK_NURB(pInput->pTrajectoryNurb);
  AF_CHECK(!(pInput->pTrajectoryNurb->dim != 3));
  AxisFrame frame;
  if (MakeAxisFrame(pInput->Point0, pInput->Point1, &frame) != 0) {
    AF_Error(__FILE__, __LINE__, "AF_SwingNurb: Point0 = Point1");
    return AF_ILLEGAL_INPUT;
  }
  frame.scale = pInput->scale != 0.0 ? pInput->scale : 1.0;
  return AF_TensorProduct(pInput->pTrajectoryNurb, pInput->pProfileNurb, &frame,
                          AF_SwingCvCallback, pNurbSrf);
}

/* Revolution of a profile about the z axis between two angles. */
static int RevolveAboutZ(AF_NURB *profile, double a0, double a1, AF_NURB_SRF *pNurbSrf) {
  AF_REVOLVE_INPUT in;
  memset(&in, 0, sizeof in);
  in.Point1[2] = 1.0;
  in.start_angle = a0;
  in.end_angle = a1;
  in.pProfileNurb = profile;
  return AF_RevolveNurb(&in, pNurbSrf);
}

/* Torus about the z axis (tube circle in the xz-plane about (R, 0, 0))
 * between its major and tube angles, then placed.  Both domains run by arc
 * length: v to r x tube sweep, u to major sweep x (R + r).  Returns 0; 1
 * when the tube reaches the axis (r >= R within 1.5e-8 relative); -1 no
 * minor arc; -2 the minor arc cannot be reparametrised; -3 the revolution
 * failed (each reported); AF_ILLEGAL_INPUT. */
int AF_NurbTorus(const AF_TORUS *pTorus, AF_NURB_SRF *pNurbSrf) {
  AF_CHECK(!(!pTorus || !pNurbSrf));
  AF_CHECK(!(pTorus->min_radius <= 0.0 || pTorus->maj_radius <= 0.0));
  const double R = pTorus->maj_radius, r = pTorus->min_radius;
  double arc_cv[9 * 4], arc_knot[10], sweep = 0.0;
  AF_NURB arc;
  AF_InitNurb(0, 0, 0, 0, arc_cv, arc_knot, &arc);
  const double centre[3] = {R, 0.0, 0.0};
  if (AF_GetRevolveArc(3, centre, r, pTorus->tube_start_angle, pTorus->tube_end_angle, &sweep,
                       &arc) < 0) {
    AF_Error(__FILE__, __LINE__, "AF_NurbTorus: Unable to create minor arc");
    return -1;
  }
  if (AF_SetNurbDomain(0.0, r * sweep, &arc) != 0) {
    AF_Error(__FILE__, __LINE__, "AF_NurbTorus: Unable to correctly parameterize minor arc");
    return -2;
  }
  if (RevolveAboutZ(&arc, pTorus->start_angle, pTorus->end_angle, pNurbSrf) != 0) {
    AF_Error(__FILE__, __LINE__, "AF_NurbTorus: Unable to revolve minor arc");
    return -3;
  }
  AF_XformNurbSrf(pTorus->placement, pNurbSrf);
  return R * kTubeTouchesAxis <= r ? 1 : 0;
}

/* Sphere about the origin between two longitudes and two latitudes (from
 * the xy-plane); a latitude span of a quarter turn or more, or none, is the
 * full sphere.  The meridian runs by arc length; u to longitude sweep x r.
 * Returns 0; -1 no meridian; -2 the meridian cannot be reparametrised; -3
 * the revolution failed (each reported); AF_ILLEGAL_INPUT. */
int AF_NurbSphere(const AF_SPHERE *pSphere, AF_NURB_SRF *pNurbSrf) {
  AF_CHECK(!(!pSphere || !pNurbSrf));
  AF_CHECK(!(pSphere->radius <= 0.0));
  const double r = pSphere->radius;
  double lat0 = pSphere->start_latitude, lat1 = pSphere->end_latitude;
  const double span = fabs(lat0 - lat1);
  if (span <= AF_SQRT_EPSILON || span >= kPoleLatitude) {
    lat0 = -AF_HALF_PI;
    lat1 = AF_HALF_PI;
  }
  if (fabs(lat0) >= kPoleLatitude) lat0 = -AF_HALF_PI;
  if (fabs(lat1) >= kPoleLatitude) lat1 = AF_HALF_PI;
  double arc_cv[9 * 4], arc_knot[10], sweep = 0.0;
  AF_NURB arc;
  AF_InitNurb(0, 0, 0, 0, arc_cv, arc_knot, &arc);
  if (AF_GetRevolveArc(3, nullptr, r, lat0, lat1, &sweep, &arc) < 0) {
    AF_Error(__FILE__, __LINE__, "AF_NurbSphere: Unable to create profile arc");
    return -1;
  }
  if (AF_SetNurbDomain(0.0, r * sweep, &arc) != 0) {
    AF_Error(__FILE__, __LINE__, "AF_NurbSphere: Unable to correctly parameterize profile arc");
    return -2;
  }
  if (RevolveAboutZ(&arc, pSphere->start_longitude, pSphere->end_longitude, pNurbSrf) != 0) {
    AF_Error(__FILE__, __LINE__, "AF_NurbSphere: Unable to revolve minor arc");
    return -3;
  }
  AF_XformNurbSrf(pSphere->placement, pNurbSrf);
  return 0;
}

/* Moves every control point of one end column (v index j) parallel to z
 * onto the plane with the given normal through (0, 0, z). */
static void CutEnd(AF_NURB_SRF *pNurbSrf, int j, const double *normal, double z) {
  const double plane[4] = {normal[0], normal[1], normal[2], -normal[2] * z};
  AF_XFORM xform;
  if (AF_GetSkewProjectionXform(plane, nullptr, xform) != 0) return;
  const int stride = pNurbSrf->dim + pNurbSrf->is_rat;
  for (int i = 0; i < pNurbSrf->cv_count[0]; i++) {
    double *c = pNurbSrf->cv + ((size_t)i * pNurbSrf->cv_count[1] + j) * stride;
    if (pNurbSrf->is_rat)
      AF_XformPointPair(xform, c, c);
    else
      AF_Xform3DPoint(xform, c, c);
  }
}

/* Frustum (cone segment, cylinder, or their elliptic forms) along z between
 * the fractions of its height, with oblique end cuts for a cylinder, then
 * placed.  The v knots run by the segment's height.  Returns 0; 1 when a
 * radius changes sign between base and top (the surface passes through its
 * axis); -3 the revolution or -4 the swing failed (reported);
 * AF_OUT_OF_MEMORY; AF_ILLEGAL_INPUT. */
int AF_NurbFrustrum(const AF_FRUSTRUM *pFrustrum, AF_NURB_SRF *pNurbSrf) {
  AF_CHECK(!(!pFrustrum || !pNurbSrf));
  AF_CHECK(!(pFrustrum->height == 0.0));
  AF_CHECK(!(pFrustrum->rx[0] == 0.0 && pFrustrum->ry[0] != 0.0));
  AF_CHECK(!(pFrustrum->rx[0] != 0.0 && pFrustrum->ry[0] == 0.0));
  AF_CHECK(!(pFrustrum->rx[1] == 0.0 && pFrustrum->ry[1] != 0.0));
  AF_CHECK(!(pFrustrum->rx[1] != 0.0 && pFrustrum->ry[1] == 0.0));
  AF_CHECK(!(pFrustrum->rx[0] == 0.0 && pFrustrum->rx[1] == 0.0));
  const AF_FRUSTRUM *f = pFrustrum;
  const double h = f->height;
  double t0 = f->start_height, t1 = f->end_height;
  if (t0 == t1) {
    t0 = 0.0;
    t1 = 1.0;
  }
  double line_cv[6], line_knot[2] = {0.0, fabs(h) * fabs(t1 - t0)};
  const double ts[2] = {t0, t1};
  for (int k = 0; k < 2; k++) {
    line_cv[3 * k] = ts[k] * f->rx[1] + (1.0 - ts[k]) * f->rx[0];
    line_cv[3 * k + 1] = 0.0;
    line_cv[3 * k + 2] = h * ts[k];
  }
  AF_NURB line;
  AF_InitNurb(3, 0, 2, 2, line_cv, line_knot, &line);
  if (f->ry[0] == f->rx[0] && f->ry[1] == f->rx[1]) {
    const int rc = RevolveAboutZ(&line, f->start_angle, f->end_angle, pNurbSrf);
    if (rc == AF_OUT_OF_MEMORY) return rc;
    if (rc) {
      AF_Error(__FILE__, __LINE__, "AF_NurbFrustrum: Unable to revolve line segment");
      return -3;
    }
  } else {
    double ellipse_cv[9 * 4], ellipse_knot[10];
    AF_NURB ellipse;
    AF_InitNurb(0, 0, 0, 0, ellipse_cv, ellipse_knot, &ellipse);
    const double k = f->rx[0] == 0.0 ? f->ry[1] / f->rx[1] : f->ry[0] / f->rx[0];
    const double origin[3] = {0, 0, 0}, a0[3] = {1, 0, 0}, a1[3] = {0, k, 0};
    AF_SWING_INPUT in;
    memset(&in, 0, sizeof in);
    in.Point1[2] = 1.0;
    in.scale = 1.0;
    in.pProfileNurb = &line;
    in.pTrajectoryNurb = &ellipse;
    int rc = AF_QuadraticNurbEllipse(3, origin, a0, a1, &ellipse);
    if (!rc) rc = AF_SwingNurb(&in, pNurbSrf);
    if (rc == AF_OUT_OF_MEMORY) return rc;
    if (rc) {
      AF_Error(__FILE__, __LINE__, "AF_NurbFrustrum: Unable to swing line segment");
      return -4;
    }
  }
  if (h > 0.0 && f->rx[1] == f->rx[0] && f->ry[1] == f->ry[0]) {
    if (f->base_normal[2] > -1.0 && f->base_normal[2] < 0.0)
      CutEnd(pNurbSrf, 0, f->base_normal, h * t0);
    if (f->top_normal[2] > 0.0 && f->top_normal[2] < 1.0)
      CutEnd(pNurbSrf, 1, f->top_normal, h * t1);
  }
  AF_XformNurbSrf(f->placement, pNurbSrf);
  const int crosses = (f->rx[0] < 0.0 && f->rx[1] > 0.0) || (f->rx[0] > 0.0 && f->rx[1] < 0.0) ||
                      (f->ry[0] < 0.0 && f->ry[1] > 0.0) || (f->ry[0] > 0.0 && f->ry[1] < 0.0);
  return crosses ? 1 : 0;
}
