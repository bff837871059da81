/* NURB_FIT.cpp: cubic curves that pass exactly through given points (open,
 * closed and periodic, with eight end conditions), Greville interpolation of
 * any order by a banded solve, Hermite pairs to C1 cubics, and the
 * tridiagonal and cyclic solvers beneath.  Approximate fitting lives
 * elsewhere. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "fit_internal.h"

/* Cubic end condition in AF_ApplyInterpEndConditions: below this the 2x2
 * system of Bernstein weights counts as singular. */
static const double kCubicEndDeterminant = 1e-150;

/* ------------------------------------------------------------------------
 * Basis values
 * ------------------------------------------------------------------------ */

/* Values N (and with D non-null first derivatives) at t of the order basis
 * functions of the span whose 2*order-2 knots start at k: the span
 * evaluator applied to a curve of dimension order whose control points are
 * the rows of the identity.  Returns 0, -1 when the evaluator fails, or
 * AF_OUT_OF_MEMORY. */
static int SpanBasis(int order, const double *k, double t, double *N, double *D) {
  AF_ScratchArray<double, 64> identity((size_t)order * order);
  if (!identity.ok()) {
    AF_REPORT_NO_MEMORY(identity);
    return AF_OUT_OF_MEMORY;
  }
  AF_IdentityMatrix(order, identity.data());
  double *out[2] = {N, D};
  const int rc = AF_EvNurbSpanDer(order, 0, order, identity.data(), k, t, D ? 1 : 0, out);
  if (rc == AF_OUT_OF_MEMORY) return rc;
  return rc ? -1 : 0;
}

/* The three cubic basis values at t = knot[j] (a knot of the domain), of
 * the control points j-2, j-1 and j, which are the only ones that can be
 * non-zero there.  The span that starts at knot[j] is used, or the one that
 * ends there when the first is empty (a double knot).  abc is zero when
 * both are empty. */
static int CubicKnotBasis(const double *knot, int j, double *abc) {
  double N[4];
  int rc = 0;
  abc[0] = abc[1] = abc[2] = 0.0;
  if (knot[j] < knot[j + 1]) {
    rc = SpanBasis(4, knot + j - 2, knot[j], N, nullptr);
    if (!rc) memcpy(abc, N, 3 * sizeof(double));
  } else if (j >= 3 && knot[j - 1] < knot[j]) {
    rc = SpanBasis(4, knot + j - 3, knot[j], N, nullptr);
    if (!rc) memcpy(abc, N + 1, 3 * sizeof(double));
  }
  return rc;
}

/* ------------------------------------------------------------------------
 * Tridiagonal solvers
 * ------------------------------------------------------------------------ */

/* Solves the count x count tridiagonal system for dim right-hand sides
 * stored point by point in r, without pivoting.  x may be r; c is
 * overwritten.  Returns 0; -1 for dim < 1, count < 2 or a null array; -2
 * at a zero pivot. */
int AF_SolveTridiagonal(int dim, int count, const double *a, const double *b,
                        double *c, const double *r, double *x) {
  if (dim < 1 || count < 2 || !a || !b || !c || !r || !x) return -1;
  double beta = b[0];
  if (beta == 0.0) return -2;
  for (int d = 0; d < dim; d++) x[d] = r[d] / beta;
  for (int i = 1; i < count; i++) {
    c[i - 1] /= beta;
    beta = b[i] - a[i - 1] * c[i - 1];
    if (beta == 0.0) return -2;
    const double *ri = r + (size_t)i * dim;
    double *xi = x + (size_t)i * dim;
    const double *xp = xi - dim;
    for (int d = 0; d < dim; d++) xi[d] = (ri[d] - a[i - 1] * xp[d]) / beta;
  }
  for (int i = count - 2; i >= 0; i--) {
    double *xi = x + (size_t)i * dim;
    const double *xn = xi + dim;
    for (int d = 0; d < dim; d++) xi[d] -= c[i] * xn[d];
  }
  return 0;
}

/* Solves for cv[2..cv_count-3] of a clamped cubic (open, or closed with the
 * first point repeated at the end): one equation per interior knot
 * knot[3..cv_count-2], whose right-hand sides are the points that those
 * control points hold on entry; cv[1] and cv[cv_count-2] are fixed.
 * Returns 0; -1 for dim < 1, cv_count < 5 or a null array; -2 at a zero
 * pivot; AF_OUT_OF_MEMORY. */
int AF_CubicInterpolateOpen(int dim, int cv_count, const double *knot,
                            double *cv) {
  if (dim < 1 || cv_count < 5 || !knot || !cv) return -1;
  const int m = cv_count - 4;
  double abc[3];
  if (m == 1) {
    /* One free control point: the equation at knot[3] alone. */
    int rc = CubicKnotBasis(knot, 3, abc);
    if (rc) return rc;
    double *free_cv = cv + 2 * (size_t)dim;
    const double *before = free_cv - dim, *after = free_cv + dim;
    for (int d = 0; d < dim; d++) {
      const double q = abc[0] * before[d] + abc[2] * after[d];
      free_cv[d] = abc[1] != 0.0 ? (free_cv[d] - q) / abc[1] : 0.0;
    }
    return 0;
  }
  AF_ScratchArray<double, 3 * 64> coef(3 * (size_t)m);
  if (!coef.ok()) {
    AF_REPORT_NO_MEMORY(coef);
    return AF_OUT_OF_MEMORY;
  }
  double *sub = coef.data(), *diag = sub + m, *super = diag + m;
  double first_sub = 0.0, last_super = 0.0;
  for (int i = 0; i < m; i++) {
    const int rc = CubicKnotBasis(knot, 3 + i, abc);
    if (rc) return rc;
    if (i == 0)
      first_sub = abc[0];
    else
      sub[i - 1] = abc[0];
    diag[i] = abc[1];
    if (i == m - 1)
      last_super = abc[2];
    else
      super[i] = abc[2];
  }
  /* The fixed cv[1] and cv[cv_count-2] move to the right-hand side. */
  double *rhs = cv + 2 * (size_t)dim;
  const double *fixed0 = cv + (size_t)dim, *fixed1 = cv + (size_t)(cv_count - 2) * dim;
  double *r_last = rhs + (size_t)(m - 1) * dim;
  for (int d = 0; d < dim; d++) {
    rhs[d] -= first_sub * fixed0[d];
    r_last[d] -= last_super * fixed1[d];
  }
  return AF_SolveTridiagonal(dim, m, sub, diag, super, rhs, rhs);
}

/* Solves the periodic cubic whose n = cv_count-3 free control points
 * cv[1..n] hold the points to pass through: P(i) at knot[2+i].  The system
 * is cyclic tridiagonal; elimination without pivoting carries the last
 * column and the last row along.  Afterwards the last three control points
 * repeat the first three.  Returns 0; -1 for dim < 1, cv_count < 6 or a
 * null array; -2 at a zero pivot; AF_OUT_OF_MEMORY. */
int AF_CubicInterpolatePeriodic(int dim, int cv_count, const double *knot,
                                double *cv) {
  if (dim < 1 || cv_count < 6 || !knot || !cv) return -1;
  const int n = cv_count - 3;
  /* Row i: L (column i-1), D (column i), U (column i+1); R: column n-1 of
   * rows 0..n-3; B: row n-1 in columns 0..n-3.  Row 0's column n-1 and row
   * n-1's column 0 are the cyclic corners. */
  AF_ScratchArray<double, 5 * 64> work(5 * (size_t)n);
  if (!work.ok()) {
    AF_REPORT_NO_MEMORY(work);
    return AF_OUT_OF_MEMORY;
  }
  double *L = work.data(), *D = L + n, *U = D + n, *R = U + n, *B = R + n;
  for (int i = 0; i < n; i++) R[i] = B[i] = 0.0;
  for (int i = 0; i < n; i++) {
    double abc[3];
    const int rc = CubicKnotBasis(knot, 2 + i, abc);
    if (rc) return rc;
    L[i] = abc[0];
    D[i] = abc[1];
    U[i] = abc[2];
  }
  R[0] = L[0];        /* row 0, column n-1 */
  B[0] = U[n - 1];    /* row n-1, column 0 */
  double *y = cv + (size_t)dim; /* unknowns and right-hand sides */
  for (int k = 0; k <= n - 2; k++) {
    if (D[k] == 0.0) return -2;
    const double *yk = y + (size_t)k * dim;
    /* Row k+1. */
    const double f = L[k + 1] / D[k];
    D[k + 1] -= f * U[k];
    if (k <= n - 3) {
      if (k + 1 <= n - 3)
        R[k + 1] -= f * R[k];
      else
        U[n - 2] -= f * R[k];
    }
    double *y1 = y + (size_t)(k + 1) * dim;
    for (int d = 0; d < dim; d++) y1[d] -= f * yk[d];
    /* The last row, while it is not row k+1. */
    if (k <= n - 3) {
      const double g = B[k] / D[k];
      if (k + 1 <= n - 3)
        B[k + 1] -= g * U[k];
      else
        L[n - 1] -= g * U[k];
      D[n - 1] -= g * R[k];
      double *yl = y + (size_t)(n - 1) * dim;
      for (int d = 0; d < dim; d++) yl[d] -= g * yk[d];
    }
  }
  if (D[n - 1] == 0.0) return -2;
  double *yl = y + (size_t)(n - 1) * dim;
  for (int d = 0; d < dim; d++) yl[d] /= D[n - 1];
  for (int i = n - 2; i >= 0; i--) {
    double *yi = y + (size_t)i * dim;
    const double *yn = yi + dim;
    const double r = i <= n - 3 ? R[i] : 0.0;
    for (int d = 0; d < dim; d++) yi[d] = (yi[d] - U[i] * yn[d] - r * yl[d]) / D[i];
  }
  memcpy(cv, cv + (size_t)n * dim, (size_t)dim * sizeof(double));
  memcpy(cv + (size_t)(n + 1) * dim, cv + (size_t)dim, 2 * (size_t)dim * sizeof(double));
  return 0;
}

/* ------------------------------------------------------------------------
 * End conditions
 * ------------------------------------------------------------------------ */

/* One end of an interpolant seen from that end: data point k of the list
 * (0 the end point, then inward) and its parameter, negated at the end so
 * that parameters increase inward at both ends. */
struct EndView {
  double *cv;
  int cvdim, cv_count, at_end;
  const double *knot;
  double *At(int j) const {
    return cv + (size_t)(at_end ? cv_count - 1 - j : j) * cvdim;
  }
  /* cv[1] is the target, so data point k >= 1 sits at cv[k+1] until that
   * reaches the other end's target; the far end point closes the list. */
  const double *Data(int k) const {
    return k == 0 ? At(0) : At(k + 1 <= cv_count - 3 ? k + 1 : cv_count - 1);
  }
  double Param(int k) const {
    return at_end ? -knot[cv_count - 1 - k] : knot[2 + k];
  }
  double *Target() const { return At(1); }
};

/* Quadratic end: the first span is the quadratic through the first three
 * data points, passing the second at its parameter.  Returns 0, or
 * AF_ILLEGAL_INPUT (reported) when the parameters are degenerate. */
static int AF_QuadraticEndCv(const EndView &e) {
  const double a = e.Param(0), b = e.Param(1), c = e.Param(2);
  AF_CHECK(c != a);
  const double s = (b - a) / (c - a);
  AF_CHECK(fabs(s * (1.0 - s)) > AF_EPSILON);
  const double *P0 = e.Data(0), *P1 = e.Data(1), *P2 = e.Data(2);
  double *T = e.Target();
  for (int d = 0; d < e.cvdim; d++) {
    const double M = P1[d] / (2.0 * s * (1.0 - s)) - P0[d] * (1.0 - s) / (2.0 * s) -
                     P2[d] * s / (2.0 * (1.0 - s));
    /* The quadratic's cv over [a, b] is P0 + s (M - P0); raised to the
     * cubic's degree the handle keeps two thirds of it. */
    T[d] = P0[d] + (2.0 / 3.0) * s * (M - P0[d]);
  }
  return 0;
}

/* Cubic end: the first span is the cubic through the first four data
 * points at their parameters.  Returns 0, or AF_ILLEGAL_INPUT (reported)
 * when the parameters are degenerate. */
static int AF_CubicEndCvs(const EndView &e) {
  const double a = e.Param(0), b = e.Param(1), c = e.Param(2), dk = e.Param(3);
  AF_CHECK(dk != a);
  const double s1 = (b - a) / (dk - a), s2 = (c - a) / (dk - a);
  const double u1 = 1.0 - s1, u2 = 1.0 - s2;
  const double m00 = 3.0 * u1 * u1 * s1, m01 = 3.0 * u1 * s1 * s1;
  const double m10 = 3.0 * u2 * u2 * s2, m11 = 3.0 * u2 * s2 * s2;
  const double det = m00 * m11 - m01 * m10;
  AF_CHECK(fabs(det) > kCubicEndDeterminant);
  const double *P0 = e.Data(0), *P1 = e.Data(1), *P2 = e.Data(2), *P3 = e.Data(3);
  double *T = e.Target();
  for (int d = 0; d < e.cvdim; d++) {
    const double r1 = P1[d] - u1 * u1 * u1 * P0[d] - s1 * s1 * s1 * P3[d];
    const double r2 = P2[d] - u2 * u2 * u2 * P0[d] - s2 * s2 * s2 * P3[d];
    const double B1 = (m11 * r1 - m01 * r2) / det;
    T[d] = u1 * P0[d] + s1 * B1;
  }
  return 0;
}

/* One end, method already checked.  A degenerate quadratic or cubic end
 * falls back to the next simpler one. */
static int ApplyOneEnd(const EndView &e, int method, const double *V) {
  if (e.cv_count == 4) method = 1;
  if (e.cv_count == 5 && method == 2) method = 0;
  const double *P0 = e.Data(0);
  double *T = e.Target();
  const int n = e.cvdim;
  const double sign = e.at_end ? -1.0 : 1.0;
  switch (method) {
    case 0:
      if (AF_QuadraticEndCv(e) != 0) return ApplyOneEnd(e, 1, V);
      return 0;
    case 2:
      if (AF_CubicEndCvs(e) != 0) return ApplyOneEnd(e, 0, V);
      return 0;
    case 1: {
      const double *P1 = e.Data(1);
      for (int d = 0; d < n; d++) T[d] = (2.0 * P0[d] + P1[d]) / 3.0;
      return 0;
    }
    case 3:
    case 4: {
      /* A direction scaled by the chord to the next point, or a derivative
       * by the parameter: both give the end handle a third of the step. */
      double h = AF_Distance(n, P0, e.Data(1));
      if (method == 4) {
        const double D = e.Param(1) - e.Param(0);
        if (D > 0.0) h = D;
      }
      for (int d = 0; d < n; d++) T[d] = P0[d] + sign * V[d] * h / 3.0;
      return 0;
    }
    case 5:
      for (int d = 0; d < n; d++) T[d] = P0[d] + V[d];
      return 0;
    case 6:
      for (int d = 0; d < n; d++) T[d] = P0[d] - V[d];
      return 0;
    default:
      for (int d = 0; d < n; d++) T[d] = V[d];
      return 0;
  }
}

/* Sets cv[1] (end 0 or negative), cv[cv_count-2] (end 1) or both (end > 1)
 * of a clamped interpolant: cv[0] and the last control point are its end
 * points, the ones between the targets hold the inner data points, and
 * knot[2..] their parameters.  Methods: 0 quadratic end, 1 straight end, 2
 * cubic end, 3 direction V scaled by the chord, 4 derivative V, 5 P0 + V,
 * 6 P0 - V, 7 V itself; V points forward at both ends for 3 and 4.  With 4
 * control points every method is 1; with 5, method 2 is 0.  Returns 0 or
 * AF_ILLEGAL_INPUT (bad counts, null arrays, a method outside 0..7, a
 * method of 3 or more without a vector or for both ends). */
int AF_ApplyInterpEndConditions(int end, int method, const double *aEndVector,
                                int cvdim, int cv_count, double *pCV,
                                const double *aKnot) {
  AF_CHECK(!(cv_count < 4 || cvdim < 1 || !pCV || !aKnot));
  AF_CHECK(method >= 0 && method <= 7);
  AF_CHECK(!(method >= 3 && !aEndVector));
  AF_CHECK(!(method >= 3 && end > 1));
  if (end < 0) end = 0;
  EndView e = {pCV, cvdim, cv_count, 0, aKnot};
  if (end == 0 || end > 1) ApplyOneEnd(e, method, aEndVector);
  if (end >= 1) {
    e.at_end = 1;
    ApplyOneEnd(e, method, aEndVector);
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Parameters
 * ------------------------------------------------------------------------ */

/* Exponents this close to 1, 1/2 and 1/4 are taken exactly, so that the
 * common spacings need no pow. */
static const double kExponentSnap = AF_SQRT_EPSILON;

int AF_GetParametersByDistance(int count, double exponent, int is_closed,
                               AF_ITEM_DISTANCE2_FUNC distance2, void *ctx,
                               double *params) {
  AF_CHECK(!(count < 1 || !params));
  is_closed = is_closed ? 1 : 0;
  if (fabs(exponent) < AF_SQRT_EPSILON) {
    for (int i = 0; i < count + is_closed; i++) params[i] = (double)i;
    return 0;
  }
  params[0] = 0.0;
  AF_CHECK(!(count == 1));
  AF_CHECK(distance2 != 0);
  double h = fabs(exponent) / 2.0; /* the distances come squared */
  if (h > 16.0) h = 16.0;
  if (h < 0.0625) h = 0.0625;
  if (fabs(h - 1.0) <= kExponentSnap) h = 1.0;
  if (fabs(h - 0.5) <= kExponentSnap) h = 0.5;
  if (fabs(h - 0.25) <= kExponentSnap) h = 0.25;
  const int negative = exponent < 0.0;
  const int n = count + is_closed;
  for (int i = 1; i < n; i++) params[i] = distance2(ctx, i - 1, i < count ? i : 0);
  for (int i = 1; i < n; i++) {
    double v = params[i];
    if (h == 0.5)
      v = sqrt(v);
    else if (h == 0.25)
      v = sqrt(sqrt(v));
    else if (h != 1.0)
      v = pow(v, h);
    if (negative) {
      /* A reciprocal distance of coincident items would be infinite. */
      AF_CHECK(v != 0.0);
      v = 1.0 / v;
    }
    params[i] = v;
  }
  for (int i = 2; i < n; i++) params[i] += params[i - 1];
  return 0;
}

double AF_HomogeneousDistanceSquared(int dim, int is_rat, const double *P,
                                     const double *Q) {
  if (!is_rat) return AF_DistanceSquared(dim, P, Q);
  const double wp = P[dim] != 0.0 ? P[dim] : 1.0, wq = Q[dim] != 0.0 ? Q[dim] : 1.0;
  double s = 0.0;
  for (int i = 0; i < dim; i++) {
    const double d = Q[i] / wq - P[i] / wp;
    s += d * d;
  }
  return s;
}

namespace {
struct PointList {
  int dim, is_rat, stride;
  const double *points;
};
double PointListDistance2(void *ctx, int i, int j) {
  const PointList *l = static_cast<const PointList *>(ctx);
  return AF_HomogeneousDistanceSquared(l->dim, l->is_rat, l->points + (size_t)i * l->stride,
                                       l->points + (size_t)j * l->stride);
}
}  // namespace

int AF_GetPointParameters(int dim, int is_rat, int stride, int count,
                          const double *points, double exponent,
                          int is_closed, double *params) {
  AF_CHECK(!(dim < 1 || !points));
  PointList list = {dim, is_rat, stride, points};
  return AF_GetParametersByDistance(count, exponent, is_closed, PointListDistance2, &list,
                                    params);
}

/* ------------------------------------------------------------------------
 * The simple interpolant
 * ------------------------------------------------------------------------ */

/* Unit tangent at P0 of the quadratic through P0, P1, P2 that passes P1 at
 * its chord-length parameter (P2 null: the chord to P1).  A zero vector is
 * left unnormalised. */
static void AF_TangentFrom3Points(int dim, const double *P0, const double *P1,
                                  const double *P2, double *T) {
  if (P2) {
    AF_QuadraticBezierThrough3Points(dim, P0, P1, P2, T);
    for (int d = 0; d < dim; d++) T[d] -= P0[d];
  } else {
    for (int d = 0; d < dim; d++) T[d] = P1[d] - P0[d];
  }
  const double len = AF_VectorLength(dim, T);
  if (len > 0.0)
    for (int d = 0; d < dim; d++) T[d] /= len;
}

/* Control points of the simple interpolant on its knots (cv_count n+2
 * open, n+3 closed and periodic).  Returns the solver's code. */
static int AF_InterpolateCubicCvs(int dim, int n, const double *P, int end_type,
                                  const double *start_tangent, const double *end_tangent,
                                  int cv_count, const double *knot, double *cv) {
  const size_t row = (size_t)dim * sizeof(double);
  if (end_type == 2) {
    memcpy(cv + dim, P, (size_t)n * row);
    return AF_CubicInterpolatePeriodic(dim, cv_count, knot, cv);
  }
  AF_ScratchArray<double, 2 * 16> tangents(2 * (size_t)dim);
  if (!tangents.ok()) {
    AF_REPORT_NO_MEMORY(tangents);
    return AF_OUT_OF_MEMORY;
  }
  double *T0 = tangents.data(), *T1 = T0 + dim;
  const double *Pn = P + (size_t)(n - 1) * dim;
  if (start_tangent)
    memcpy(T0, start_tangent, row);
  else
    AF_TangentFrom3Points(dim, P, P + dim, n > 2 ? P + 2 * (size_t)dim : nullptr, T0);
  if (end_type == 1) {
    memcpy(T1, T0, row);
  } else if (end_tangent) {
    memcpy(T1, end_tangent, row);
  } else {
    AF_TangentFrom3Points(dim, Pn, Pn - dim, n > 2 ? Pn - 2 * (size_t)dim : nullptr, T1);
    for (int d = 0; d < dim; d++) T1[d] = -T1[d];
  }
  memcpy(cv, P, row);
  double *last = cv + (size_t)(cv_count - 1) * dim;
  memcpy(last, end_type == 1 ? P : Pn, row);
  if (n == 2) {
    /* One span: the end-tangent cubic wants unit tangents. */
    const double l0 = AF_VectorLength(dim, T0), l1 = AF_VectorLength(dim, T1);
    for (int d = 0; d < dim; d++) {
      if (l0 > 0.0) T0[d] /= l0;
      if (l1 > 0.0) T1[d] /= l1;
    }
    AF_CubicBezierFromEndTangents(dim, P, T0, Pn, T1, cv + dim, cv + 2 * (size_t)dim);
    return 0;
  }
  double D0 = knot[3] - knot[2], D1 = knot[cv_count - 1] - knot[cv_count - 2];
  if (end_type == 1) {
    if (D1 < D0) D0 = D1;
    D1 = D0;
  }
  double *c1 = cv + dim, *c2 = cv + (size_t)(cv_count - 2) * dim;
  for (int d = 0; d < dim; d++) {
    c1[d] = P[d] + T0[d] * D0 / 3.0;
    c2[d] = last[d] - T1[d] * D1 / 3.0;
  }
  memcpy(cv + 2 * (size_t)dim, P + dim, (size_t)(cv_count - 4) * row);
  return AF_CubicInterpolateOpen(dim, cv_count, knot, cv);
}

/* Cubic through count points of dim doubles, packed.  end_type 0 open, 1
 * closed, 2 periodic; start and end tangents are optional derivatives (the
 * default is the unit tangent of the quadratic through the three end
 * points); knot_spacing 1 chord length, 2 its square root, any other value
 * uniform.  nurb is cleared, then gets order 4 and new arrays.  Returns 0;
 * -1 for a null record or points, dim < 1, count < 2, end_type outside
 * 0..2, a closed or periodic curve through 2 points or with an end tangent,
 * a periodic one with a start tangent; -2 when the spacing is degenerate or
 * a pivot is zero (arrays freed, record cleared); AF_OUT_OF_MEMORY. */
int AF_InterpolatePoints(int dim, int count, const double *points,
                         int end_type, const double *start_tangent,
                         const double *end_tangent, int knot_spacing,
                         AF_NURB *nurb) {
  if (!nurb) return -1;
  memset(nurb, 0, sizeof *nurb);
  if (!points || dim < 1 || count < 2 || end_type < 0 || end_type > 2) return -1;
  if (end_type != 0 && (count == 2 || end_tangent)) return -1;
  if (end_type == 2 && start_tangent) return -1;
  const int n = count;
  const int cv_count = end_type == 0 ? n + 2 : n + 3;
  const int intervals = end_type == 0 ? n - 1 : n;
  double *knot = static_cast<double *>(malloc((size_t)(cv_count + 2) * sizeof(double)));
  if (!knot) {
    AF_REPORT_NO_MEMORY(knot);
    return AF_OUT_OF_MEMORY;
  }
  /* Parameters t(i) at knot[2+i]. */
  double *t = knot + 2;
  t[0] = 0.0;
  const int uniform = knot_spacing != 1 && knot_spacing != 2;
  double dmin = HUGE_VAL, dmax = 0.0;
  for (int i = 1; i <= intervals; i++) {
    double step = 1.0;
    if (!uniform) {
      const double *A = points + (size_t)(i - 1) * dim;
      const double *B = points + (size_t)(i < n ? i : 0) * dim;
      const double dist = AF_Distance(dim, A, B);
      if (dist < dmin) dmin = dist;
      if (dist > dmax) dmax = dist;
      step = knot_spacing == 2 ? sqrt(dist) : dist;
    }
    t[i] = t[i - 1] + step;
  }
  if (!uniform && (!(dmax > 0.0) || !(dmin > AF_SQRT_EPSILON * dmax))) {
    free(knot);
    return -2;
  }
  knot[0] = knot[1] = 0.0;
  knot[cv_count] = knot[cv_count + 1] = knot[cv_count - 1];
  if (end_type == 2) AF_MakePeriodicKnots(4, cv_count, knot);
  double *cv = static_cast<double *>(malloc((size_t)cv_count * dim * sizeof(double)));
  if (!cv) {
    AF_REPORT_NO_MEMORY(cv);
    free(knot);
    return AF_OUT_OF_MEMORY;
  }
  const int rc = AF_InterpolateCubicCvs(dim, n, points, end_type, start_tangent, end_tangent,
                                        cv_count, knot, cv);
  if (rc) {
    free(cv);
    free(knot);
    return rc;
  }
  AF_InitNurb(dim, 0, 4, cv_count, cv, knot, nurb);
  return 0;
}

/* ------------------------------------------------------------------------
 * The general interpolant
 * ------------------------------------------------------------------------ */

/* Euclidean point i of the input (weights divided out) into Out. */
static void InputPoint(const AF_INTERP_INPUT *pIn, int i, double *Out) {
  const double *p = pIn->P + (size_t)i * pIn->stride;
  const double r = pIn->is_rat ? 1.0 / p[pIn->dim] : 1.0;
  for (int d = 0; d < pIn->dim; d++) Out[d] = p[d] * r;
}

/* Cubic interpolant of an input record.  pNurb's knot (cv_count+2 values)
 * and cv (cv_count x dim) arrays are used when not null and allocated
 * otherwise; its other fields are set: dim, is_rat 0, order 4, cv_count =
 * count+2 (+1 when closed).  A refused end condition leaves a straight end.
 * Returns the solver's 0, -1 or -2 (0 for two points); AF_ILLEGAL_INPUT
 * for a bad record, a zero weight, or preset knots without a knot array;
 * AF_OUT_OF_MEMORY (reported; pNurb as it was). */
int AF_InterpolateNurb(const AF_INTERP_INPUT *pIn, AF_NURB *pNurb) {
  AF_CHECK(pNurb != 0);
  AF_CHECK(pIn != 0);
  AF_CHECK(pIn->is_closed >= 0 && pIn->is_closed <= 2);
  AF_CHECK(pIn->dim > 0);
  AF_CHECK(pIn->is_rat >= 0 && pIn->is_rat <= 1);
  AF_CHECK(pIn->stride >= pIn->dim + pIn->is_rat);
  AF_CHECK(pIn->count >= 2);
  AF_CHECK(pIn->is_closed == 0 || pIn->count >= 3);
  AF_CHECK(pIn->P != 0);
  if (pIn->is_rat)
    for (int i = 0; i < pIn->count; i++) {
      /* The points are divided by their weights. */
      const double w = pIn->P[(size_t)i * pIn->stride + pIn->dim];
      AF_CHECK(w != 0.0);
    }
  AF_CHECK(!(pIn->bKnotsAreSet && !pNurb->knot));

  const int dim = pIn->dim, count = pIn->count, closed = pIn->is_closed;
  const int cv_count = count + 2 + (closed ? 1 : 0);
  const AF_NURB saved = *pNurb;
  double *knot = pNurb->knot, *cv = pNurb->cv;
  if (!knot) {
    knot = static_cast<double *>(malloc((size_t)(cv_count + 2) * sizeof(double)));
    if (!knot) {
      AF_REPORT_NO_MEMORY(knot);
      return AF_OUT_OF_MEMORY;
    }
  }
  if (!cv) {
    cv = static_cast<double *>(malloc((size_t)cv_count * dim * sizeof(double)));
    if (!cv) {
      AF_REPORT_NO_MEMORY(cv);
      if (knot != saved.knot) free(knot);
      return AF_OUT_OF_MEMORY;
    }
  }
  AF_InitNurb(dim, 0, 4, cv_count, cv, knot, pNurb);

  if (!pIn->bKnotsAreSet) {
    const int rc = AF_GetPointParameters(dim, pIn->is_rat, pIn->stride, count, pIn->P,
                                         1.0 - pIn->uniformity, closed, knot + 2);
    if (rc < 0) return AF_ILLEGAL_INPUT;
  }
  const size_t row = (size_t)dim;
  if (closed == 2) {
    AF_MakePeriodicKnots(4, cv_count, knot);
    for (int i = 0; i < count; i++) InputPoint(pIn, i, cv + (size_t)(i + 1) * row);
    return AF_CubicInterpolatePeriodic(dim, cv_count, knot, cv);
  }
  knot[0] = knot[1] = knot[2];
  knot[cv_count] = knot[cv_count + 1] = knot[cv_count - 1];
  InputPoint(pIn, 0, cv);
  InputPoint(pIn, closed ? 0 : count - 1, cv + (size_t)(cv_count - 1) * row);
  for (int i = 1; i <= cv_count - 4; i++) InputPoint(pIn, i, cv + (size_t)(i + 1) * row);
  for (int end = 0; end < 2; end++)
    if (AF_ApplyInterpEndConditions(end, pIn->method[end], pIn->aEndVector[end], dim,
                                    cv_count, cv, knot) != 0)
      AF_ApplyInterpEndConditions(end, 1, nullptr, dim, cv_count, cv, knot);
  if (cv_count >= 5) return AF_CubicInterpolateOpen(dim, cv_count, knot, cv);
  return 0;
}

/* ------------------------------------------------------------------------
 * Greville interpolation
 * ------------------------------------------------------------------------ */

static int Modulo(int a, int n) {
  const int r = a % n;
  return r < 0 ? r + n : r;
}

/* Re-solves the control points cv0..cv1 of a curve of any order so that it
 * passes through target i at abscissa gt[i], the targets standing in the
 * first dim coordinates of those control points (Euclidean; a rational
 * curve's weights already in their slots; the result homogeneous).  Open:
 * the other control points stay.  Periodic: cv0..cv1 is one period, cv0 <=
 * order-2, and the repeated control points are copied after the solve.
 * Returns 0; -1 when a basis evaluation fails; -2 when a row has no entry
 * among the free control points; -3 when the banded solve fails; -4 at a
 * zero weight function; AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY. */
int AF_GrevilleInterpolation(int dim, int is_rat, int order, int cv_count,
                             double *cv, const double *knot, int periodic,
                             int cv0, int cv1, const double *gt) {
  AF_CHECK(order >= 2);
  AF_CHECK(cv_count >= order);
  AF_CHECK(dim >= 1);
  AF_CHECK(is_rat == 0 || is_rat == 1);
  AF_CHECK(knot && cv && gt);
  if (!periodic) {
    AF_CHECK(0 <= cv0 && cv0 <= cv1 && cv1 <= cv_count - 1);
  } else {
    AF_CHECK(0 <= cv0 && cv0 <= order - 2 && cv1 == cv0 + cv_count - order);
    AF_CHECK(gt[cv0] >= knot[order - 2] && gt[cv1] <= knot[cv_count - 1]);
    AF_CHECK(!(gt[cv0] == knot[order - 2] && gt[cv1] == knot[cv_count - 1]));
  }
  const int cvdim = dim + is_rat;
  const int n = cv1 - cv0 + 1;
  if (periodic && is_rat) {
    for (int i = 0; i < cv0; i++) cv[(size_t)i * cvdim + dim] = cv[(size_t)(i + n) * cvdim + dim];
    for (int i = cv1 + 1; i < cv_count; i++)
      cv[(size_t)i * cvdim + dim] = cv[(size_t)(i - n) * cvdim + dim];
  }
  double **M = AF_AllocateMatrix(n, n);
  if (!M) return AF_OUT_OF_MEMORY;
  AF_ScratchArray<double, 32> basis((size_t)order);
  if (!basis.ok()) {
    AF_REPORT_NO_MEMORY(basis);
    AF_FreeMatrix(&M);
    return AF_OUT_OF_MEMORY;
  }
  double *B = basis.data();
  for (int i = 0; i < n; i++) memset(M[i], 0, (size_t)n * sizeof(double));
  int rc = 0, span = 0;
  for (int i = 0; i < n && rc == 0; i++) {
    const double t = gt[cv0 + i];
    AF_GetKnotSpan(order, cv_count, knot, t, 1, span, &span);
    rc = SpanBasis(order, knot + span, t, B, nullptr);
    if (rc) break;
    double *target = cv + (size_t)(cv0 + i) * cvdim;
    if (is_rat) {
      double W = 0.0;
      for (int k = 0; k < order; k++) W += B[k] * cv[(size_t)(span + k) * cvdim + dim];
      if (W == 0.0) {
        rc = -4;
        break;
      }
      for (int d = 0; d < dim; d++) target[d] *= W;
    }
    int entries = 0;
    for (int k = 0; k < order; k++) {
      if (B[k] == 0.0) continue;
      const int j = span + k;
      if (periodic) {
        M[i][Modulo(j - cv0, n)] += B[k];
        entries++;
      } else if (j >= cv0 && j <= cv1) {
        M[i][j - cv0] += B[k];
        entries++;
      } else {
        const double *fixed = cv + (size_t)j * cvdim;
        for (int d = 0; d < dim; d++) target[d] -= B[k] * fixed[d];
      }
    }
    if (!entries) rc = -2;
  }
  if (rc == 0 && AF_SolveBandedSystem(dim, cvdim, n, order, periodic, M,
                                      cv + (size_t)cv0 * cvdim) != 0)
    rc = -3;
  AF_FreeMatrix(&M);
  if (rc) return rc;
  if (periodic) {
    const size_t bytes = (size_t)cvdim * sizeof(double);
    for (int i = 0; i < cv0; i++) memcpy(cv + (size_t)i * cvdim, cv + (size_t)(i + n) * cvdim, bytes);
    for (int i = cv1 + 1; i < cv_count; i++)
      memcpy(cv + (size_t)i * cvdim, cv + (size_t)(i - n) * cvdim, bytes);
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Hermite pairs
 * ------------------------------------------------------------------------ */

/* Turns count rows of dim doubles, (value, derivative) pairs at the start
 * knot, each double interior knot and the end knot, into the control
 * points of the C1 cubic on knot (clamped ends, interior knots double), in
 * place.  Returns 0, or -1 for count < 4 or odd, dim < 1, a null array or
 * an empty span (nothing changed). */
int AF_CubicSpanCvs(int dim, int count, const double *knot, double *data) {
  if (count < 4 || (count & 1) || dim < 1 || !knot || !data) return -1;
  const int pairs = count / 2;
  for (int k = 0; k + 1 < pairs; k++)
    if (!(knot[2 * k + 2] < knot[2 * k + 3])) return -1;
  for (int k = 0; k < pairs; k++) {
    /* The two control points 2k, 2k+1 that meet at the pair's knot: at the
     * start of span 2k, or for the last pair at the end of the last span. */
    const int last = (k == pairs - 1);
    const int span = last ? count - 4 : 2 * k;
    const int local = last ? 2 : 0;
    const double u = last ? knot[count - 1] : knot[2 * k + 2];
    double N[4], D[4];
    const int rc = SpanBasis(4, knot + span, u, N, D);
    if (rc) return rc;
    const double a = N[local], b = N[local + 1], g = D[local];
    if (g == 0.0 || a + b == 0.0) return -1;
    double *X = data + (size_t)(2 * k) * dim, *Y = X + dim;
    for (int d = 0; d < dim; d++) {
      const double x = X[d], y = Y[d];
      X[d] = (x + (b / g) * y) / (a + b);
      Y[d] = (x - (a / g) * y) / (a + b);
    }
  }
  return 0;
}
