/* bndbox.cpp: axis-aligned bounding boxes of points, Bezier pieces and
 * NURBS curves.  Rational pieces whose weights are not all positive may
 * leave the hull of their control points; they are boxed by halving until
 * every piece has positive weights, or refused when the curve runs through
 * infinity. */
#include <string.h>

#include "af_check.h"

/* Deepest halving level of a rational Bezier box: 16 pieces at most. */
static const int kMaxBoxDepth = 4;

/* One side of a union: the pick of A and B, or the one that is given.
 * Returns 0, or -1 when both are null. */
static int UnionSide(int dim, const double *A, const double *B, double *Out,
                     void (*pick)(int, const double *, const double *, double *)) {
  if (!A && !B) return -1;
  if (A && B)
    pick(dim, A, B, Out);
  else
    memmove(Out, A ? A : B, (size_t)dim * sizeof(double));
  return 0;
}

/* OutMin / OutMax = the union of boxes A and B; a null side of one input is
 * taken from the other, a null output is skipped, outputs may be inputs.
 * Returns 0, or -1 when both inputs of a requested output are null. */
int AF_UnionBox(int dim, const double *Amin, const double *Amax,
                const double *Bmin, const double *Bmax, double *OutMin,
                double *OutMax) {
  int rc = 0;
  if (OutMin && UnionSide(dim, Amin, Bmin, OutMin, AF_MinCoords)) rc = -1;
  if (OutMax && UnionSide(dim, Amax, Bmax, OutMax, AF_MaxCoords)) rc = -1;
  return rc;
}

/* Copies the box (min, max) to (to_min, to_max). */
static void CopyBox(int dim, const double *min, const double *max, double *to_min,
                    double *to_max) {
  memcpy(to_min, min, (size_t)dim * sizeof(double));
  memcpy(to_max, max, (size_t)dim * sizeof(double));
}

/* A box that is to grow must be a box. */
static int CheckBoxToGrow(int dim, const double *BoxMin, const double *BoxMax) {
  for (int i = 0; i < dim; i++) AF_CHECK(!(*BoxMin++ > *BoxMax++));
  return 0;
}

/* Box of the points, started from the first point unless growing.  Returns
 * 0; 1 when some weight was negative (the box is complete); -1 at a zero
 * weight (the box holds the points before it); AF_ILLEGAL_INPUT. */
int AF_GetPointsBox(int dim, int is_rat, int point_count, int point_stride,
                    const double *P, int grow, double *BoxMin, double *BoxMax) {
  AF_CHECK(dim > 0 && is_rat >= 0 && is_rat <= 1);
  /* Written out so that NULL is quoted as written, not as it expands. */
  if (AF_CHECK_FAILS(P != NULL && point_count > 0 && point_stride >= dim+is_rat))
    return AF_ILLEGAL_INPUT;
  if (AF_CHECK_FAILS(BoxMin != NULL && BoxMax != NULL)) return AF_ILLEGAL_INPUT;
  if (grow) {
    const int rc = CheckBoxToGrow(dim, BoxMin, BoxMax);
    if (rc) return rc;
  }
  /* A value below the minimum replaces it, otherwise one above the maximum
   * replaces that; written without branches, which gives the same box. */
  int result = 0;
  const double *p = P;
  int n = 0;
  if (!grow) {
    double w = 1.0;
    if (is_rat) {
      w = p[dim];
      if (w == 0.0) return -1;
      if (w < 0.0) result = 1;
    }
    for (int i = 0; i < dim; i++) BoxMin[i] = BoxMax[i] = is_rat ? p[i] / w : p[i];
    n = 1;
    p += point_stride;
  }
  if (!is_rat) {
    for (; n < point_count; n++, p += point_stride)
      for (int i = 0; i < dim; i++) {
        const double v = p[i];
        BoxMin[i] = v < BoxMin[i] ? v : BoxMin[i];
        BoxMax[i] = v > BoxMax[i] ? v : BoxMax[i];
      }
    return 0;
  }
  if (dim == 3) {
    double lo0 = BoxMin[0], lo1 = BoxMin[1], lo2 = BoxMin[2];
    double hi0 = BoxMax[0], hi1 = BoxMax[1], hi2 = BoxMax[2];
    for (; n < point_count; n++, p += point_stride) {
      const double w = p[3];
      if (w == 0.0) break;
      if (w < 0.0) result = 1;
      const double x = p[0] / w, y = p[1] / w, z = p[2] / w;
      lo0 = x < lo0 ? x : lo0;
      hi0 = x > hi0 ? x : hi0;
      lo1 = y < lo1 ? y : lo1;
      hi1 = y > hi1 ? y : hi1;
      lo2 = z < lo2 ? z : lo2;
      hi2 = z > hi2 ? z : hi2;
    }
    BoxMin[0] = lo0;
    BoxMin[1] = lo1;
    BoxMin[2] = lo2;
    BoxMax[0] = hi0;
    BoxMax[1] = hi1;
    BoxMax[2] = hi2;
    return n < point_count ? -1 : result;
  }
  for (; n < point_count; n++, p += point_stride) {
    const double w = p[dim];
    if (w == 0.0) return -1;
    if (w < 0.0) result = 1;
    for (int i = 0; i < dim; i++) {
      const double v = p[i] / w;
      BoxMin[i] = v < BoxMin[i] ? v : BoxMin[i];
      BoxMax[i] = v > BoxMax[i] ? v : BoxMax[i];
    }
  }
  return result;
}

/* Box of a rational Bezier of order homogeneous cvs (stride dim + 1):
 * with positive weights the box of the end points and the control points;
 * otherwise the boxes of the two halves, after reweighting the ends to 1.
 * Returns 0; -1 when an end weight is zero, the end weights have opposite
 * signs (the curve runs through infinity) or more than kMaxBoxDepth
 * halvings would be needed; AF_OUT_OF_MEMORY. */
int AF_GetRationalPointsBox(int depth, int dim, int order, const double *cv,
                            double *BoxMin, double *BoxMax) {
  if (depth > kMaxBoxDepth) return -1;
  const int cvdim = dim + 1;
  const double *last = cv + (size_t)(order - 1) * cvdim;
  const double w0 = cv[dim], w1 = last[dim];
  /* Positive end weights: the curve lies in the hull when the interior
   * weights are positive too.  (Ends of one sign but negative would pass
   * the interior test while the weight changes sign twice.) */
  if (w0 > 0.0 && w1 > 0.0) {
    for (int i = 0; i < dim; i++) {
      const double a = cv[i] / w0, b = last[i] / w1;
      BoxMin[i] = a < b ? a : b;
      BoxMax[i] = a < b ? b : a;
    }
    if (order <= 2) return 0;
    if (AF_GetPointsBox(dim, 1, order - 2, cvdim, cv + cvdim, 1, BoxMin, BoxMax) == 0)
      return 0;
  }
  if (w0 == 0.0 || w1 == 0.0 || (w0 < 0.0) != (w1 < 0.0)) return -1;

  const size_t n = (size_t)order * cvdim;
  AF_ScratchArray<double, 64> scratch(3 * n + 2 * (size_t)dim);
  if (!scratch.ok()) {
    AF_Error(__FILE__, __LINE__, "AF_GetRationalPointsBox: out of memory");
    return AF_OUT_OF_MEMORY;
  }
  double *copy = scratch.data(), *left = copy + n, *right = left + n;
  double *lo = right + n, *hi = lo + dim;
  memcpy(copy, cv, n * sizeof(double));
  if (AF_ReweightBezier(cvdim, order, copy, 0, 1.0, order - 1, 1.0) != 0) return -1;
  if (AF_SplitBezierCvs(cvdim, order, copy, 0.5, left, right) != 0) {
    AF_Error(__FILE__, __LINE__, "AF_GetRationalPointsBox: out of memory");
    return AF_OUT_OF_MEMORY;
  }
  int rc = AF_GetRationalPointsBox(depth + 1, dim, order, left, lo, hi);
  if (rc) return rc;
  rc = AF_GetRationalPointsBox(depth + 1, dim, order, right, BoxMin, BoxMax);
  if (rc) return rc;
  AF_MinCoords(dim, lo, BoxMin, BoxMin);
  AF_MaxCoords(dim, hi, BoxMax, BoxMax);
  return 0;
}

/* Box of a Bezier piece.  When growing, a piece that needs halving grows the
 * box held on entry, not the box of its control points, so that the box
 * stays as tight as one made without growing.  Returns 0; -1 when the piece
 * cannot be boxed; AF_OUT_OF_MEMORY; AF_ILLEGAL_INPUT. */
int AF_GetBezierBox(const AF_BEZIER *pBez, int grow, double *BoxMin,
                    double *BoxMax) {
  AF_CHECK(!(!pBez));
  const int dim = pBez->dim, cvdim = dim + pBez->is_rat;
  AF_ScratchArray<double, 24> scratch(pBez->is_rat && dim > 0 ? 4 * (size_t)dim : 0);
  if (!scratch.ok()) {
    AF_Error(__FILE__, __LINE__, "AF_GetBezierBox: out of memory");
    return AF_OUT_OF_MEMORY;
  }
  double *held = scratch.data();
  if (grow && pBez->is_rat && BoxMin && BoxMax) CopyBox(dim, BoxMin, BoxMax, held, held + dim);
  int rc = AF_GetPointsBox(dim, pBez->is_rat, pBez->order, cvdim, pBez->cv, grow, BoxMin, BoxMax);
  if (rc == 0 || (rc != 1 && rc != -1)) return rc;
  if (!pBez->is_rat) return -1;
  if (!grow) {
    rc = AF_GetRationalPointsBox(0, dim, pBez->order, pBez->cv, BoxMin, BoxMax);
    return rc == AF_OUT_OF_MEMORY ? rc : rc < 0 ? -1 : 0;
  }
  double *lo = held + 2 * dim, *hi = lo + dim;
  rc = AF_GetRationalPointsBox(0, dim, pBez->order, pBez->cv, lo, hi);
  CopyBox(dim, held, held + dim, BoxMin, BoxMax);
  if (rc < 0) return rc == AF_OUT_OF_MEMORY ? rc : -1;
  AF_UnionBox(dim, BoxMin, BoxMax, lo, hi, BoxMin, BoxMax);
  return 0;
}

/* Box of a curve: the box of its cvs when that is final (non-rational, or
 * all weights positive), otherwise the union of the boxes of its Bezier
 * spans.  Returns 0; -1; the first failure of a span; AF_OUT_OF_MEMORY;
 * AF_ILLEGAL_INPUT. */
int AF_GetNurbBox(const AF_NURB *pNurb, int grow, double *BoxMin,
                  double *BoxMax) {
  AF_CHECK_NURB(pNurb);
  const int dim = pNurb->dim, order = pNurb->order, cvdim = dim + pNurb->is_rat;
  AF_ScratchArray<double, 64> scratch(pNurb->is_rat ? (size_t)order * cvdim + 2 * (size_t)dim : 0);
  if (!scratch.ok()) {
    AF_Error(__FILE__, __LINE__, "AF_GetNurbBox: out of memory");
    return AF_OUT_OF_MEMORY;
  }
  double *held = scratch.data();
  if (grow && pNurb->is_rat && BoxMin && BoxMax) CopyBox(dim, BoxMin, BoxMax, held, held + dim);
  int rc = AF_GetPointsBox(dim, pNurb->is_rat, pNurb->cv_count, cvdim, pNurb->cv, grow, BoxMin,
                           BoxMax);
  if (rc == 0 || (rc != 1 && rc != -1)) return rc;
  if (!pNurb->is_rat) return -1;
  if (grow) {
    /* The spans grow the box held on entry, not the box of the cvs. */
    CopyBox(dim, held, held + dim, BoxMin, BoxMax);
  }
  double *bez_cv = held + 2 * dim;
  AF_BEZIER bez = {dim, 1, order, bez_cv};
  int span_grow = grow;
  for (int s = 0; s <= pNurb->cv_count - order; s++) {
    const double *knot = pNurb->knot + s;
    const double k0 = knot[order - 2], k1 = knot[order - 1];
    if (!(k0 < k1)) continue;
    memcpy(bez_cv, pNurb->cv + (size_t)s * cvdim, (size_t)order * cvdim * sizeof(double));
    rc = AF_ConvertSpanToBezier(cvdim, order, bez_cv, knot, k0, k1);
    if (rc) return rc;
    rc = AF_GetBezierBox(&bez, span_grow, BoxMin, BoxMax);
    if (rc) return rc;
    span_grow = 1;
  }
  return 0;
}
