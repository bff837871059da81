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

/* The split below for an order known when compiling and up to 4 values a
 * cv: the same triangle of combinations in the same order (so the same
 * bits), on a local copy, which also makes any overlap of the outputs
 * with the input harmless. */
template <int ORDER, int D>
static void SplitBezierFixed(int dims, const double *cv, double t, double *left,
                             double *right) {
  const int cvdim = D > 0 ? D : dims;
  constexpr int kSlots = 2 * ORDER - 1, kDegree = ORDER - 1;
  double S[kSlots][4];
  for (int j = 0; j < ORDER; j++)
    for (int d = 0; d < cvdim; d++) S[2 * j][d] = cv[(size_t)j * cvdim + d];
  const double t1 = 1.0 - t;
  const bool half = t == 0.5;
  for (int k = 1; k <= kDegree; k++)
    for (int i = k; i <= 2 * kDegree - k; i += 2)
      for (int d = 0; d < cvdim; d++)
        S[i][d] = half ? 0.5 * (S[i - 1][d] + S[i + 1][d]) : t1 * S[i - 1][d] + t * S[i + 1][d];
  for (int i = 0; i < ORDER; i++)
    for (int d = 0; d < cvdim; d++) left[(size_t)i * cvdim + d] = S[i][d];
  for (int i = 0; i < ORDER; i++)
    for (int d = 0; d < cvdim; d++) right[(size_t)i * cvdim + d] = S[kDegree + i][d];
}

/* left gets the cvs of [0,t], right those of [t,1].  left may be cv; right
 * may start at left's last cv.  Returns 0 or AF_OUT_OF_MEMORY. */
int AF_SplitBezierCvs(int cvdim, int order, const double *cv, double t,
                      double *left, double *right) {
  if (cvdim >= 1 && cvdim <= 4 && (order == 3 || order == 4)) {
    if (order == 4 && cvdim == 3)
      SplitBezierFixed<4, 3>(cvdim, cv, t, left, right);
    else if (order == 4)
      SplitBezierFixed<4, 0>(cvdim, cv, t, left, right);
    else if (cvdim == 3)
      SplitBezierFixed<3, 3>(cvdim, cv, t, left, right);
    else
      SplitBezierFixed<3, 0>(cvdim, cv, t, left, right);
    return 0;
  }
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

/* ------------------------------------------------------------------------
 * Quadratic and cubic pieces from points and end tangents
 * ------------------------------------------------------------------------ */

/* Below this a chord or a solve determinant counts as zero: the pieces
 * then fall back to defined cvs. */
static const double kTinyLength = 1e-284;

/* Handle factor tolerance of AF_CubicBezierFit: closer to 1 is no change. */
static const double kHandleScaleTolerance = AF_SQRT_EPSILON;

/* Chord-length weights of the quadratic through P0, P1, P2: u = P1's
 * parameter and v = 1 - u.  Returns 0 when the middle cv is well defined,
 * 1 when it falls back to the chord midpoint. */
static int QuadraticThroughWeights(int dim, const double *P0, const double *P1,
                                   const double *P2, double *u, double *v) {
  const double d0 = AF_Distance(dim, P0, P1), d1 = AF_Distance(dim, P1, P2);
  if (d0 > 0.0 && d1 > 0.0) {
    *u = d0 / (d0 + d1);
    *v = 1.0 - *u;
  } else {
    *u = d0;
    *v = d1;
  }
  return (*u <= AF_EPSILON || *v <= AF_EPSILON || *u >= 1.0 || *v >= 1.0) ? 1 : 0;
}

/* Middle cv Q1 of the quadratic from P0 to P2 that passes P1 at its
 * chord-length parameter; the chord midpoint when that is degenerate.
 * Q1 may be one of the inputs. */
void AF_QuadraticBezierThrough3Points(int dim, const double *P0,
                                      const double *P1, const double *P2,
                                      double *Q1) {
  double u, v;
  const int mid = QuadraticThroughWeights(dim, P0, P1, P2, &u, &v);
  for (int d = 0; d < dim; d++)
    Q1[d] = mid ? 0.5 * (P0[d] + P2[d])
                : (P1[d] - v * v * P0[d] - u * u * P2[d]) / (2.0 * u * v);
}

/* Inner cvs Q1, Q2 of the cubic from P0 to P3 through P1 and P2 at their
 * chord-length parameters.  Coincident neighbours give the degree-raised
 * quadratic through the other three points; a singular system the straight
 * cubic; no length at all keeps Q1 = P1, Q2 = P2. */
void AF_CubicBezierThrough4Points(int dim, const double *P0, const double *P1,
                                  const double *P2, const double *P3,
                                  double *Q1, double *Q2) {
  const double d0 = AF_Distance(dim, P0, P1), d1 = AF_Distance(dim, P1, P2);
  const double d2 = AF_Distance(dim, P2, P3), L = d0 + d1 + d2;
  if (L <= kTinyLength) {
    for (int d = 0; d < dim; d++) {
      const double a = P1[d], b = P2[d];
      Q1[d] = a;
      Q2[d] = b;
    }
    return;
  }
  const double e = L * AF_EPSILON;
  if (d0 <= e || d1 <= e || d2 <= e) {
    const double *M = d0 <= e ? P2 : P1;
    double u, v;
    const int mid = QuadraticThroughWeights(dim, P0, M, P3, &u, &v);
    for (int d = 0; d < dim; d++) {
      const double q = mid ? 0.5 * (P0[d] + P3[d])
                           : (M[d] - v * v * P0[d] - u * u * P3[d]) / (2.0 * u * v);
      const double a = P0[d], b = P3[d];
      Q1[d] = (a + 2.0 * q) / 3.0;
      Q2[d] = (2.0 * q + b) / 3.0;
    }
    return;
  }
  const double u1 = d0 / L, u2 = 1.0 - d2 / L;
  const double w1 = 1.0 - u1, w2 = 1.0 - u2;
  const double B11 = 3.0 * u1 * w1 * w1, B21 = 3.0 * u1 * u1 * w1;
  const double B12 = 3.0 * u2 * w2 * w2, B22 = 3.0 * u2 * u2 * w2;
  const double D = B11 * B22 - B21 * B12;
  for (int d = 0; d < dim; d++) {
    const double p0 = P0[d], p1 = P1[d], p2 = P2[d], p3 = P3[d];
    if (D > kTinyLength) {
      const double R1 = p1 - w1 * w1 * w1 * p0 - u1 * u1 * u1 * p3;
      const double R2 = p2 - w2 * w2 * w2 * p0 - u2 * u2 * u2 * p3;
      Q1[d] = (B22 * R1 - B21 * R2) / D;
      Q2[d] = (B11 * R2 - B12 * R1) / D;
    } else {
      Q1[d] = (2.0 * p0 + p3) / 3.0;
      Q2[d] = (p0 + 2.0 * p3) / 3.0;
    }
  }
}

/* Inner cvs P1, P2 from the end points and unit end tangents: each handle
 * is (2 - c^2) L / 3 for a tangent at cosine c >= 0 with the chord of
 * length L, 2L/3 for one pointing back.  Returns 0; 1 for a zero chord
 * (P1 = P0, P2 = P3); -1 for dim < 1. */
int AF_CubicBezierFromEndTangents(int dim, const double *P0, const double *T0,
                                  const double *P3, const double *T3,
                                  double *P1, double *P2) {
  if (dim < 1) return -1;
  double L2 = 0.0, c0 = 0.0, c3 = 0.0;
  for (int d = 0; d < dim; d++) {
    const double D = P3[d] - P0[d];
    L2 += D * D;
    c0 += T0[d] * D;
    c3 += T3[d] * D;
  }
  const double L = sqrt(L2);
  if (L == 0.0) {
    for (int d = 0; d < dim; d++) {
      P1[d] = P0[d];
      P2[d] = P3[d];
    }
    return 1;
  }
  c0 /= L;
  c3 /= L;
  const double a = c0 >= 0.0 ? (2.0 - c0 * c0) * L / 3.0 : 2.0 * L / 3.0;
  const double b = c3 >= 0.0 ? (2.0 - c3 * c3) * L / 3.0 : 2.0 * L / 3.0;
  for (int d = 0; d < dim; d++) {
    P1[d] = P0[d] + a * T0[d];
    P2[d] = P3[d] - b * T3[d];
  }
  return 0;
}

/* Distance from Q to the cubic's point at t, coordinate by coordinate. */
static double CubicDistance(int dim, const double *P0, const double *P1,
                            const double *P2, const double *P3, double t,
                            const double *Q) {
  double s = 0.0;
  for (int d = 0; d < dim; d++) {
    double b;
    AF_EvCubicBezier(1, P0 + d, P1 + d, P2 + d, P3 + d, t, &b, nullptr);
    s += (b - Q[d]) * (b - Q[d]);
  }
  return sqrt(s);
}

/* Least-squares factor s for both handles (P1 - P0 and P2 - P3) that
 * brings the cubic's point at t nearest Q.  Returns 0, or -1 with s = 1
 * when the handles contribute nothing at t. */
int AF_CubicHandleScale(int dim, const double *P0, const double *P1,
                        const double *P2, const double *P3, double t,
                        const double *Q, double *s) {
  const double u = 1.0 - t;
  const double h = 3.0 * t * u, e0 = (1.0 + 2.0 * t) * u * u, e3 = (3.0 - 2.0 * t) * t * t;
  double AA = 0.0, AR = 0.0;
  for (int d = 0; d < dim; d++) {
    const double A = h * (u * (P1[d] - P0[d]) + t * (P2[d] - P3[d]));
    const double B0 = e0 * P0[d] + e3 * P3[d];
    AA += A * A;
    AR += A * (Q[d] - B0);
  }
  if (AA == 0.0) {
    *s = 1.0;
    return -1;
  }
  *s = AR / AA;
  return 0;
}

/* Inner cvs P1, P2 of the cubic from P0 to P3 with the end tangents T0, T3
 * whose handles are scaled together so that it passes near the sample Pm
 * (within tol when it can).  Returns 0; 1 for nearly opposite tangents; 2
 * for a chord within tol; -1 for dim < 1.  Outside 0, and whenever scaling
 * does not help, the end-tangent cvs are kept. */
int AF_CubicBezierFit(int dim, const double *P0, const double *T0,
                      const double *P3, const double *T3, const double *Pm,
                      double tol, double *P1, double *P2) {
  if (tol < 0.0) tol = 0.0;
  if (AF_CubicBezierFromEndTangents(dim, P0, T0, P3, T3, P1, P2) < 0) return -1;
  if (AF_DotProduct(dim, T0, T3) <= -0.9999) return 1;
  if (AF_Distance(dim, P0, P3) <= tol) return 2;
  const double d0 = AF_Distance(dim, P0, Pm), d3 = AF_Distance(dim, P3, Pm);
  if (d0 <= tol || d3 < tol) return 0;
  double t = d0 / (d0 + d3);
  AF_BezierFitError(dim, P0, P1, P2, P3, 0.0, 1.0, Pm, tol, AF_SQRT_EPSILON, 10, &t);
  const double e = CubicDistance(dim, P0, P1, P2, P3, t, Pm);
  if (e <= tol) return 0;
  if (t < 0.1 || t > 0.9) return 0;
  double s;
  if (AF_CubicHandleScale(dim, P0, P1, P2, P3, t, Pm, &s) != 0) return 0;
  if (!(s >= 0.25 && s <= 1.5 && fabs(1.0 - s) > kHandleScaleTolerance)) return 0;
  for (int d = 0; d < dim; d++) {
    P1[d] = P0[d] + s * (P1[d] - P0[d]);
    P2[d] = P3[d] + s * (P2[d] - P3[d]);
  }
  if (!(CubicDistance(dim, P0, P1, P2, P3, t, Pm) < e))
    AF_CubicBezierFromEndTangents(dim, P0, T0, P3, T3, P1, P2);
  return 0;
}
