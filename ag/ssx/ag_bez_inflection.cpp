/* ag_bez_inflection.cpp: where a planar Bezier span of degree 3 or more
 * turns its curvature over, from the sign of the curvature's numerator
 * against the plane normal.  Splitting the span there is the caller's. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_constr.h"

/* det(N, a, b) with the points padded to three coordinates. */
static double binf_det(const double *N, const double *a, const double *b) {
  return ag_v_triple(N, a, b);
}

/* The sign function det(N, C', C'') of the span at t. */
static int binf_sign_fn(AG_SPLINE *bez, const double *N, double t, double *f) {
  double P[3] = {0, 0, 0}, D1[3] = {0, 0, 0}, D2[3] = {0, 0, 0};
  if (ag_eval1_2(t, bez, P, D1, D2) < 0) return 0;
  *f = binf_det(N, D1, D2);
  return 1;
}

int ag_bez_inflection(AG_SPLINE *bez, const double *normal, double *P, double *t) {
  if (!bez || !normal || bez->m < 3 || !bez->node0) return 0;
  const int dim = bez->dim;
  if (dim < 2 || dim > 3) return 0;
  double C[4][3] = {{0}};
  AG_CNODE *nd = bez->node0;
  for (int k = 0; k < 4; k++, nd = nd->next) {
    if (!nd || !nd->Pw) return 0;
    const double w = bez->rat ? nd->Pw[dim] : 1.0;
    for (int c = 0; c < dim; c++) C[k][c] = bez->rat == -1 ? nd->Pw[c] / w : nd->Pw[c];
  }
  double d[3][3];
  for (int k = 0; k < 3; k++) ag_v_sub(C[k + 1], C[k], d[k], 3);
  const double a = binf_det(normal, d[0], d[1]), b = binf_det(normal, d[0], d[2]),
               c = binf_det(normal, d[1], d[2]);
  const double small = ag_mach_eps_sqrt;
  if (fabs(a) < small || fabs(c) < small || (a > 0) == (c > 0)) return 0;
  const double t0 = *bez->node0->t, t1 = *bez->noden->t;
  double s = -1.0;
  if (!bez->rat) {
    // a (1 - s)^2 + b s (1 - s) + c s^2 = A s^2 + B s + a.
    const double A = a - b + c, B = b - 2.0 * a;
    if (fabs(A) < small) {
      if (B != 0.0) s = -a / B;
    } else {
      const double disc = B * B - 4.0 * A * a;
      if (disc >= 0.0) {
        const double r = sqrt(disc);
        const double roots[2] = {(-B - r) / (2.0 * A), (-B + r) / (2.0 * A)};
        for (double x : roots)
          if (x >= 0.0 && x <= 1.0) {
            s = x;
            break;
          }
      }
    }
    if (!(s >= 0.0 && s <= 1.0)) return 0;
  } else {
    // The ends' signs differ (the legs' determinants do): bisect the
    // curvature's sign on the span.
    double lo = 0.0, hi = 1.0, flo = 0.0, f = 0.0;
    if (!binf_sign_fn(bez, normal, t0, &flo)) return 0;
    while (hi - lo > AG_BEZ_INFLECT_TOL) {
      const double mid = 0.5 * (lo + hi);
      if (!binf_sign_fn(bez, normal, t0 + mid * (t1 - t0), &f)) return 0;
      if ((f > 0) == (flo > 0)) {
        lo = mid, flo = f;
      } else {
        hi = mid;
      }
    }
    s = 0.5 * (lo + hi);
  }
  const double tt = t0 + s * (t1 - t0);
  if (t) *t = tt;
  if (P) {
    double X[3] = {0, 0, 0};
    ag_eval1_0(tt, bez, X);
    ag_v_copy(X, P, dim);
  }
  return 1;
}
