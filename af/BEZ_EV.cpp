/* BEZ_EV.cpp: evaluation of Bezier pieces (de Casteljau from the nearer end
 * of the interval, with derivatives and the rational quotient rule) and of
 * power-basis forms (Horner). */
#include <math.h>
#include <string.h>

#include "fit_internal.h"

/* A degree-n Bezier whose first cv vanishes is s times a degree n-1 Bezier;
 * the factor cancels in the rational quotient, so strip such cvs and raise
 * the degree back.  rows: order rows of dim+1 doubles.  Returns 0, -1 (the
 * point is at infinity) or -2 (the order collapsed). */
int AF_FixBezierZeroWeight(int dim, int order, double *rows) {
  const int cvdim = dim + 1;
  int n = order;
  while (rows[dim] == 0.0) {
    n--;
    if (n < 2) return -2;
    for (int d = 0; d < dim; d++)
      if (rows[d] != 0.0) return -1;
    for (int j = 0; j < n; j++) {
      const double f = (double)n / (double)(j + 1);
      const double *src = rows + (size_t)(j + 1) * cvdim;
      double *dst = rows + (size_t)j * cvdim;
      for (int d = 0; d < cvdim; d++) dst[d] = src[d] * f;
    }
  }
  while (n < order) {
    AF_IncreaseBezierDegree(cvdim, n, rows, rows);
    n++;
  }
  return 0;
}

/* Point and derivatives 0..der_count at t of the piece whose cvs are given
 * on [a,b]; t outside extrapolates.  Returns 0, -1 when a rational point
 * cannot be formed, AF_ILLEGAL_INPUT when a >= b, AF_OUT_OF_MEMORY. */
int AF_EvBezierDer(int dim, int is_rat, int order, const double *cv, double a,
                   double b, double t, int der_count, double **P) {
  AF_CHECK(a < b);
  const int cvdim = dim + is_rat;
  const int degree = order - 1;
  int extra = 0;
  if (der_count > degree) {
    if (!is_rat) {
      for (int k = degree + 1; k <= der_count; k++)
        if (P[k])
          for (int d = 0; d < dim; d++) P[k][d] = 0.0;
      der_count = degree;
    } else {
      extra = der_count - degree;
    }
  }
  const int rows_n = order + extra;
  AF_ScratchArray<double, 144> work((size_t)rows_n * cvdim);
  if (!work.ok()) {
    AF_Error(__FILE__, __LINE__, "AF_EvBezierDer: out of memory");
    return AF_OUT_OF_MEMORY;
  }
  double *R = work.data();
  double s, h;
  if (t > 0.5 * (a + b)) {
    if (cvdim == 3) {
      for (int i = 0; i < order; i++) {
        const double *c = cv + (size_t)(degree - i) * 3;
        double *r = R + (size_t)i * 3;
        r[0] = c[0], r[1] = c[1], r[2] = c[2];
      }
    } else {
      for (int i = 0; i < order; i++)
        memcpy(R + (size_t)i * cvdim, cv + (size_t)(degree - i) * cvdim,
               (size_t)cvdim * sizeof(double));
    }
    s = (b - t) / (b - a);
    h = a - t;
  } else {
    memcpy(R, cv, (size_t)order * cvdim * sizeof(double));
    s = (t - a) / (b - a);
    h = b - t;
  }
  if (extra) memset(R + (size_t)order * cvdim, 0, (size_t)extra * cvdim * sizeof(double));

  if (s != 0.0 && degree > 0) {
    const double s1 = 1.0 - s;
    if (cvdim == 3) {
      for (int k = 1; k <= degree; k++)
        for (int i = 0; i <= degree - k; i++) {
          double *r = R + (size_t)i * 3;
          r[0] = s1 * r[0] + s * r[3];
          r[1] = s1 * r[1] + s * r[4];
          r[2] = s1 * r[2] + s * r[5];
        }
    } else {
      for (int k = 1; k <= degree; k++)
        for (int i = 0; i <= degree - k; i++) {
          double *r = R + (size_t)i * cvdim;
          for (int d = 0; d < cvdim; d++) r[d] = s1 * r[d] + s * r[d + cvdim];
        }
    }
  }
  if (is_rat && R[dim] == 0.0) {
    if (AF_FixBezierZeroWeight(dim, order, R) < 0) return -1;
  }
  const int m = order < der_count + 1 ? order : der_count + 1;
  for (int k = 1; k < m; k++) {
    const double f = (double)(degree - k + 1) / h;
    if (cvdim == 3) {
      for (int i = m - 1; i >= k; i--) {
        double *r = R + (size_t)i * 3;
        r[0] = (r[0] - r[-3]) * f;
        r[1] = (r[1] - r[-2]) * f;
        r[2] = (r[2] - r[-1]) * f;
      }
      continue;
    }
    for (int i = m - 1; i >= k; i--) {
      double *r = R + (size_t)i * cvdim;
      const double *q = r - cvdim;
      for (int d = 0; d < cvdim; d++) r[d] = (r[d] - q[d]) * f;
    }
  }
  if (is_rat && AF_EvQuotientRule(dim, der_count, R) != 0) return -1;
  for (int k = 0; k <= der_count; k++)
    if (P[k]) memcpy(P[k], R + (size_t)k * cvdim, (size_t)dim * sizeof(double));
  return 0;
}

int AF_EvBezier(const AF_BEZIER *pBez, double t, double *Point) {
  double *out[1] = {Point};
  return AF_EvBezierDer(pBez->dim, pBez->is_rat, pBez->order, pBez->cv, 0.0,
                        1.0, t, 0, out);
}

int AF_EvBezierStart(const AF_BEZIER *pBez, double *Point) {
  return AF_EvBezier(pBez, 0.0, Point);
}

int AF_EvBezierEnd(const AF_BEZIER *pBez, double *Point) {
  return AF_EvBezier(pBez, 1.0, Point);
}

int AF_EvBezier1Der(const AF_BEZIER *pBez, double t, double *Point,
                    double *D1) {
  double *out[2] = {Point, D1};
  return AF_EvBezierDer(pBez->dim, pBez->is_rat, pBez->order, pBez->cv, 0.0,
                        1.0, t, 1, out);
}

int AF_EvBezier2Der(const AF_BEZIER *pBez, double t, double *Point,
                    double *D1, double *D2) {
  double *out[3] = {Point, D1, D2};
  return AF_EvBezierDer(pBez->dim, pBez->is_rat, pBez->order, pBez->cv, 0.0,
                        1.0, t, 2, out);
}

/* Point and unit tangent.  Returns 0, -3 for a zero-length derivative, or
 * the evaluator's result. */
int AF_EvBezierUnitTangent(const AF_BEZIER *pBez, double t, double *Point,
                           double *Tangent) {
  AF_ScratchArray<double, 16> d1((size_t)pBez->dim);
  if (!d1.ok()) {
    AF_Error(__FILE__, __LINE__, "AF_EvBezierUnitTangent: out of memory");
    return AF_OUT_OF_MEMORY;
  }
  const int rc = AF_EvBezier1Der(pBez, t, Point, d1.data());
  if (rc) return rc;
  if (!Tangent) return 0;
  const double len = AF_VectorLength(pBez->dim, d1.data());
  if (!(len > 0.0)) {
    AF_Error(__FILE__, __LINE__, "AF_EvBezierUnitTangent has zero length UnitTangent");
    return -3;
  }
  for (int d = 0; d < pBez->dim; d++) Tangent[d] = d1[d] / len;
  return 0;
}

/* Drops leading coefficients of a rational power form whose weight is zero
 * (numerator and denominator divided by t).  Returns 0, -1 when such a
 * coefficient has a non-zero coordinate, -2 when all were dropped. */
static int StripZeroWeightTerms(int dim, int *order, const double **cv) {
  const int cvdim = dim + 1;
  while (*order > 0 && (*cv)[dim] == 0.0) {
    for (int d = 0; d < dim; d++)
      if ((*cv)[d] != 0.0) return -1;
    *cv += cvdim;
    (*order)--;
  }
  return *order > 0 ? 0 : -2;
}

/* Point of a power-basis form.  Returns 0, -1 (zero weight), -2 (all
 * coefficients zero) or AF_ILLEGAL_INPUT. */
int AF_EvPolynomialPoint(int dim, int is_rat, int order, const double *cv,
                         double t, double *Point) {
  AF_CHECK(!(dim < 1 || order < 1 || !cv || !Point));
  const int cvdim = dim + is_rat;
  if (is_rat && cv[dim] == 0.0) {
    const int rc = StripZeroWeightTerms(dim, &order, &cv);
    if (rc == -2)
      for (int d = 0; d < dim; d++) Point[d] = 1.0;
    if (rc) return rc;
  }
  if (!is_rat && dim == 1) {
    double v = cv[order - 1];
    for (int k = order - 2; k >= 0; k--) v = v * t + cv[k];
    Point[0] = v;
    return 0;
  }
  double w = 0.0;
  for (int d = 0; d < cvdim; d++) {
    double v = cv[(size_t)(order - 1) * cvdim + d];
    for (int k = order - 2; k >= 0; k--) v = v * t + cv[(size_t)k * cvdim + d];
    if (d < dim)
      Point[d] = v;
    else
      w = v;
  }
  if (is_rat) {
    if (w == 0.0) {
      AF_Error(__FILE__, __LINE__, "AF_EvPolynomialPoint() rational polynomial has zero weight.");
      return -1;
    }
    for (int d = 0; d < dim; d++) Point[d] /= w;
  }
  return 0;
}

/* Point (may be null) and first derivative of a power-basis form.  Returns
 * 0, -1 (zero weight), -2 (all coefficients zero) or AF_ILLEGAL_INPUT. */
int AF_EvPolynomial1Der(int dim, int is_rat, int order, const double *cv,
                        double t, double *Point, double *Der) {
  AF_CHECK(!(dim < 1 || order < 1 || !cv));
  if (!Der) return AF_EvPolynomialPoint(dim, is_rat, order, cv, t, Point);
  const int cvdim = dim + is_rat;
  if (is_rat && cv[dim] == 0.0) {
    const int rc = StripZeroWeightTerms(dim, &order, &cv);
    if (rc == -2)
      for (int d = 0; d < dim; d++) {
        if (Point) Point[d] = 1.0;
        Der[d] = 1.0;
      }
    if (rc) return rc;
  }
  AF_ScratchArray<double, 72> work(2 * (size_t)cvdim);
  if (!work.ok()) {
    AF_Error(__FILE__, __LINE__, "AF_EvPolynomial1Der: out of memory");
    return AF_OUT_OF_MEMORY;
  }
  double *v = work.data(), *dv = work.data() + cvdim;
  for (int d = 0; d < cvdim; d++) {
    double val = cv[(size_t)(order - 1) * cvdim + d], der = 0.0;
    for (int k = order - 2; k >= 0; k--) {
      der = der * t + val;
      val = val * t + cv[(size_t)k * cvdim + d];
    }
    v[d] = val;
    dv[d] = der;
  }
  int rc = 0;
  double w = 1.0, w1 = 0.0;
  if (is_rat) {
    w = v[dim];
    w1 = dv[dim];
    if (w == 0.0) {
      AF_Error(__FILE__, __LINE__, "AF_EvPolynomial1Der() rational polynomial has zero weight");
      rc = -1;
      w = 1.0;
    }
  }
  for (int d = 0; d < dim; d++) {
    const double p = v[d] / w;
    if (Point) Point[d] = p;
    Der[d] = dv[d] / w - p * (w1 / w);
  }
  return rc;
}

/* ------------------------------------------------------------------------
 * Cubics given as four points, and the torus point
 * ------------------------------------------------------------------------ */

/* Point and/or first derivative at t of the cubic with Bezier points P0..P3
 * (either output may be null).  The ends and the midpoint have exact
 * forms; elsewhere de Casteljau. */
void AF_EvCubicBezier(int dim, const double *P0, const double *P1,
                      const double *P2, const double *P3, double t,
                      double *Point, double *Der) {
  for (int d = 0; d < dim; d++) {
    double p, q;
    if (t == 0.0) {
      p = P0[d];
      q = 3.0 * (P1[d] - P0[d]);
    } else if (t == 1.0) {
      p = P3[d];
      q = 3.0 * (P3[d] - P2[d]);
    } else if (t == 0.5) {
      const double m = P1[d] + P2[d];
      const double L = P0[d] + P1[d] + m, R = P3[d] + P2[d] + m;
      p = (L + R) / 8.0;
      q = (R - L) * 0.75;
    } else {
      const double s = 1.0 - t;
      const double m = s * P1[d] + t * P2[d];
      const double L = s * (s * P0[d] + t * P1[d]) + t * m;
      const double R = s * m + t * (s * P2[d] + t * P3[d]);
      p = s * L + t * R;
      q = 3.0 * (R - L);
    }
    if (Point) Point[d] = p;
    if (Der) Der[d] = q;
  }
}

/* k-th derivative of cos (sine 0) or sin (sine 1) at x. */
static double CyclicDerivative(int sine, int k, double c, double s) {
  switch ((k + (sine ? 3 : 0)) & 3) {
    case 0: return c;
    case 1: return -s;
    case 2: return -c;
    default: return s;
  }
}

/* Point and partial derivatives of the torus at the angles u (about its
 * axis) and v (about the tube), mapped by its placement.  outputs[0] gets
 * the point; for each order n = 1..der_count the next n + 1 entries get
 * d^n/du^n, d^n/du^(n-1)dv, ..., d^n/dv^n; null entries are skipped.
 * Returns 0, or AF_ILLEGAL_INPUT for a null torus or table. */
int AF_TorusPoint(const AF_TORUS *pTorus, double u, double v, int der_count,
                  double **outputs) {
  AF_CHECK(!(!pTorus || !outputs));
  const double R = pTorus->maj_radius, r = pTorus->min_radius;
  const double cu = cos(u), su = sin(u), cv = cos(v), sv = sin(v);
  int entry = 0;
  for (int n = 0; n <= (der_count > 0 ? der_count : 0); n++) {
    for (int j = 0; j <= n; j++, entry++) {
      double *out = outputs[entry];
      if (!out) continue;
      const int i = n - j; /* i derivatives in u, j in v */
      /* (R + r cos v) (cos u, sin u) and r sin v, differentiated. */
      const double ring = (j == 0 ? R : 0.0) + r * CyclicDerivative(0, j, cv, sv);
      double local[3] = {ring * CyclicDerivative(0, i, cu, su),
                         ring * CyclicDerivative(1, i, cu, su),
                         i == 0 ? r * CyclicDerivative(1, j, cv, sv) : 0.0};
      if (n == 0)
        AF_Xform3DPoint(pTorus->placement, local, out);
      else
        AF_Xform3DVector(pTorus->placement, local, out);
    }
  }
  return 0;
}
