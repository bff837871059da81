/* BEZ.cpp: in-place operations on Bezier control-vertex arrays: power-basis
 * conversion, trim, split, degree elevation, order and dimension changes,
 * unit weights, re-weighting and the monotone-along-chord test. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "af_check.h"

void AF_BezierToPolynomial(int cvdim, int order, double *cv) {
  const int degree = order - 1;
  for (int k = 1; k <= degree; k++) {
    const double f = (double)(degree - k + 1) / (double)k;
    for (int i = degree; i >= k; i--) {
      double *r = cv + (size_t)i * cvdim;
      const double *q = r - cvdim;
      for (int d = 0; d < cvdim; d++) r[d] = (r[d] - q[d]) * f;
    }
  }
}

/* Worker of AF_TrimBezier for cvs stride doubles apart: side >= 1 keeps
 * [t,1], otherwise [0,t], each reparametrised to [0,1]. */
void AF_TrimBezierCvs(int cvdim, int order, int side, double *cv, int stride,
                      double t) {
  if (t == 0.0 || t == 1.0) return;
  const int degree = order - 1;
  const double t1 = 1.0 - t;
  if (side >= 1) {
    for (int k = 1; k <= degree; k++)
      for (int i = 0; i <= degree - k; i++) {
        double *r = cv + (size_t)i * stride;
        const double *q = r + stride;
        for (int d = 0; d < cvdim; d++) r[d] = t1 * r[d] + t * q[d];
      }
  } else {
    for (int k = 1; k <= degree; k++)
      for (int i = degree; i >= k; i--) {
        double *r = cv + (size_t)i * stride;
        const double *q = r - stride;
        for (int d = 0; d < cvdim; d++) r[d] = t1 * q[d] + t * r[d];
      }
  }
}

/* Keeps [0,t] (side < 0) or [t,1] (side > 0) of a Bezier in place.
 * Returns 0 or AF_ILLEGAL_INPUT. */
int AF_TrimBezier(double t, int side, int cvdim, int order, double *pBezCV) {
  AF_CHECK(side != 0);
  AF_CHECK(cvdim >= 1);
  AF_CHECK(order >= 2);
  AF_CHECK(pBezCV != 0);
  AF_CHECK(!(side < 0 && t <= 0.0));
  AF_CHECK(!(side > 0 && t >= 1.0));
  AF_TrimBezierCvs(cvdim, order, side, pBezCV, cvdim, t);
  return 0;
}

/* left gets the cvs of [0,t], right those of [t,1].  left may be cv; right
 * may start at left's last cv.  Returns 0 or AF_OUT_OF_MEMORY. */
int AF_SplitBezierCvs(int cvdim, int order, const double *cv, double t,
                      double *left, double *right) {
  const int degree = order - 1;
  const int slots = 2 * order - 1;
  AF_ScratchArray<double *, 19> table((size_t)slots);
  if (!table.ok()) return AF_OUT_OF_MEMORY;
  double **S = table.data();
  for (int i = 0; i < order; i++) S[i] = left + (size_t)i * cvdim;
  for (int i = order; i < slots; i++) S[i] = right + (size_t)(i - order + 1) * cvdim;
  for (int j = degree; j >= 0; j--)
    if (S[2 * j] != cv + (size_t)j * cvdim)
      memmove(S[2 * j], cv + (size_t)j * cvdim, (size_t)cvdim * sizeof(double));
  const double t1 = 1.0 - t;
  for (int k = 1; k <= degree; k++) {
    for (int i = k; i <= 2 * degree - k; i += 2) {
      double *r = S[i];
      const double *a = S[i - 1], *b = S[i + 1];
      if (t == 0.5)
        for (int d = 0; d < cvdim; d++) r[d] = 0.5 * (a[d] + b[d]);
      else
        for (int d = 0; d < cvdim; d++) r[d] = t1 * a[d] + t * b[d];
    }
  }
  if (right != S[degree])
    memmove(right, S[degree], (size_t)cvdim * sizeof(double));
  return 0;
}

/* Writes the order+1 cvs of the same piece; new_cv may be cv. */
void AF_IncreaseBezierDegree(int cvdim, int order, const double *cv,
                             double *new_cv) {
  const int n = order;
  memmove(new_cv + (size_t)n * cvdim, cv + (size_t)(n - 1) * cvdim,
          (size_t)cvdim * sizeof(double));
  for (int i = n - 1; i >= 1; i--) {
    const double a = (double)i / (double)n, b = 1.0 - a;
    const double *p = cv + (size_t)(i - 1) * cvdim, *q = cv + (size_t)i * cvdim;
    double *r = new_cv + (size_t)i * cvdim;
    for (int d = 0; d < cvdim; d++) r[d] = a * p[d] + b * q[d];
  }
  if (new_cv != cv) memmove(new_cv, cv, (size_t)cvdim * sizeof(double));
}

/* Returns 0, 1 when the order is already new_order, -99 for an unsupported
 * lowering, or AF_ILLEGAL_INPUT. */
int AF_ChangeBezierOrder(int cvdim, int order, double *aBezCV, int new_order) {
  AF_CHECK(!(cvdim < 1 || order < 2 || new_order < 2 || !aBezCV));
  if (new_order == order) return 1;
  if (new_order > order) {
    for (int n = order; n < new_order; n++)
      AF_IncreaseBezierDegree(cvdim, n, aBezCV, aBezCV);
    return 0;
  }
  if (new_order == 2) {
    memmove(aBezCV + cvdim, aBezCV + (size_t)(order - 1) * cvdim,
            (size_t)cvdim * sizeof(double));
    return 0;
  }
  AF_Error(__FILE__, __LINE__, "AF_ChangeBezierOrder: lowering the order from %d to %d is not supported",
           order, new_order);
  return -99;
}

/* Returns 0 or AF_ILLEGAL_INPUT. */
int AF_ChangeBezierDim(int dim, int is_rat, int order, double *aBezCV,
                       int new_dim) {
  AF_CHECK(!(dim < 1 || order < 1 || is_rat < 0 || is_rat > 1 || new_dim < 1 || !aBezCV));
  if (new_dim == dim) return 0;
  const int old_cvdim = dim + is_rat, new_cvdim = new_dim + is_rat;
  if (new_dim < dim) {
    for (int i = 0; i < order; i++) {
      const double *src = aBezCV + (size_t)i * old_cvdim;
      double *dst = aBezCV + (size_t)i * new_cvdim;
      const double w = is_rat ? src[dim] : 0.0;
      memmove(dst, src, (size_t)new_dim * sizeof(double));
      if (is_rat) dst[new_dim] = w;
    }
  } else {
    for (int i = order - 1; i >= 0; i--) {
      const double *src = aBezCV + (size_t)i * old_cvdim;
      double *dst = aBezCV + (size_t)i * new_cvdim;
      const double w = is_rat ? src[dim] : 0.0;
      memmove(dst, src, (size_t)dim * sizeof(double));
      for (int d = dim; d < new_dim; d++) dst[d] = 0.0;
      if (is_rat) dst[new_dim] = w;
    }
  }
  return 0;
}

void AF_AddUnitWeights(int dim, int count, double *cv) {
  for (int i = count - 1; i >= 0; i--) {
    const double *src = cv + (size_t)i * dim;
    double *dst = cv + (size_t)i * (dim + 1);
    memmove(dst, src, (size_t)dim * sizeof(double));
    dst[dim] = 1.0;
  }
}

void AF_ScaleBezierByPowers(double c, int cvdim, int order, double *cv) {
  if (c == 1.0) return;
  double f = c;
  for (int i = 1; i < order; i++, f *= c) {
    double *r = cv + (size_t)i * cvdim;
    for (int d = 0; d < cvdim; d++) r[d] *= f;
  }
}

/* Same curve with the weights of cvs i0 and i1 set to w0 and w1 (only the
 * parametrisation changes).  Returns 0, -2 for a non-positive factor, or
 * AF_ILLEGAL_INPUT. */
int AF_ReweightBezier(int cvdim, int order, double *cv, int i0, double w0,
                      int i1, double w1) {
  AF_CHECK(!(i0 == i1 && w0 != w1));
  AF_CHECK(!(w0 == 0.0 || w1 == 0.0));
  AF_CHECK(!(w0 < 0.0 && 0.0 < w1));
  AF_CHECK(!(w0 > 0.0 && 0.0 > w1));
  if (i1 < i0) {
    const int ti = i0;
    i0 = i1;
    i1 = ti;
    const double tw = w0;
    w0 = w1;
    w1 = tw;
  }
  AF_CHECK(!(i0 < 0 || i1 > order - 1));
  const double W0 = cv[(size_t)i0 * cvdim + cvdim - 1];
  const double W1 = cv[(size_t)i1 * cvdim + cvdim - 1];
  AF_CHECK(!(W0 == 0.0 || W1 == 0.0));
  AF_CHECK(!(W0 < 0.0 && 0.0 < W1));
  AF_CHECK(!(W0 > 0.0 && 0.0 > W1));
  double a, c;
  if (i0 == i1) {
    a = w0 / W0;
    c = 1.0;
  } else if (i0 == 0) {
    a = w0 / W0;
    c = pow((w1 / W1) / a, 1.0 / (double)i1);
  } else {
    c = pow((W0 / w0) * (w1 / W1), 1.0 / (double)(i1 - i0));
    a = (w0 / W0) * pow(c, -(double)i0);
  }
  if (!(c > 0.0)) return -2;
  if (a != 1.0) {
    const size_t n = (size_t)order * cvdim;
    for (size_t k = 0; k < n; k++) cv[k] *= a;
  }
  if (c != 1.0) AF_ScaleBezierByPowers(c, cvdim, order, cv);
  cv[(size_t)i0 * cvdim + cvdim - 1] = w0;
  cv[(size_t)i1 * cvdim + cvdim - 1] = w1;
  return 0;
}

/* 1 when the inner cvs advance strictly along the chord, 0 when not or
 * when the ends coincide, -1 when a point cannot be formed. */
int AF_IsBezierMonotoneAlongChord(const AF_BEZIER *pBez) {
  const int dim = pBez->dim, cvdim = dim + pBez->is_rat;
  AF_ScratchArray<double, 48> buf(3 * (size_t)dim);
  if (!buf.ok()) return -1;
  double *P0 = buf.data(), *P1 = P0 + dim, *Pi = P1 + dim;
  if (pBez->is_rat) {
    if (AF_EvBezierStart(pBez, P0) || AF_EvBezierEnd(pBez, P1)) return -1;
  } else {
    memcpy(P0, pBez->cv, (size_t)dim * sizeof(double));
    memcpy(P1, pBez->cv + (size_t)(pBez->order - 1) * cvdim, (size_t)dim * sizeof(double));
  }
  double DD = 0.0;
  for (int d = 0; d < dim; d++) DD += (P1[d] - P0[d]) * (P1[d] - P0[d]);
  if (!(DD > 0.0)) return 0;
  if (pBez->order <= 2) return 1;
  double prev = 0.0;
  for (int i = 1; i <= pBez->order - 2; i++) {
    const double *c = pBez->cv + (size_t)i * cvdim;
    if (pBez->is_rat) {
      if (c[dim] == 0.0) return -1;
      for (int d = 0; d < dim; d++) Pi[d] = c[d] / c[dim];
    } else {
      memcpy(Pi, c, (size_t)dim * sizeof(double));
    }
    double di = 0.0;
    for (int d = 0; d < dim; d++) di += (P1[d] - P0[d]) * (Pi[d] - P0[d]);
    if (!(prev < di && di < DD)) return 0;
    prev = di;
  }
  return 1;
}
