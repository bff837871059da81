/* ag_bez_pt_perp.cpp: the feet of the perpendiculars from a point on one
 * span: the span's power form turned into the scalar polynomial
 * (c(s) - P) . c'(s) (numerator of its rational form for rational spans)
 * and its real roots on an interval.  The polynomial is built in a work
 * array on the stack for the usual degrees. */
#include "ag/ag.h"
#include "ag_poly_int.h"
#include "ag_work.h"

/* Coefficients below this many are on the stack. */
#define PERP_LOCAL 64

/* The power coefficient k (node k from node0) of a power-form span. */
static const double *coef(const AG_SPLINE *S, int k) {
  const AG_CNODE *x = S->node0;
  while (k-- > 0) x = x->next;
  return x->Pw;
}

/* out (degree 2m - 1) = sum over coordinates of (X - P)_j X'_j, for the
 * m + 1 power coefficients X[i] of a polynomial span. */
static int perp_poly_pts(const double *const *X, int m, int dim, const double *P,
                         double *out) {
  const int n = 2 * m - 1;
  for (int k = 0; k <= n; k++) out[k] = 0.0;
  for (int i = 0; i <= m; i++)
    for (int k = 1; k <= m; k++) {
      double s = 0.0;
      for (int j = 0; j < dim; j++) s += (i == 0 ? X[i][j] - P[j] : X[i][j]) * X[k][j];
      out[i + k - 1] += k * s;
    }
  return n;
}

/* The rational numerator w (X - wP) . X' - w' (X - wP) . X (degree
 * 3m - 1) of a homogeneous power-form span. */
static int perp_poly_rat(const AG_SPLINE *S, const double *P, double *out, double *Y,
                         double *A, double *B) {
  const int m = S->m, dim = S->dim, n = 3 * m - 1;
  // Y_i = X_i - w_i P, A = Y . X' (degree 2m - 1), B = Y . X (degree 2m).
  for (int i = 0; i <= m; i++) {
    const double *X = coef(S, i);
    for (int j = 0; j < dim; j++) Y[i * dim + j] = X[j] - X[dim] * P[j];
  }
  for (int k = 0; k <= 2 * m; k++) A[k] = B[k] = 0.0;
  for (int i = 0; i <= m; i++) {
    const AG_CNODE *x = S->node0;
    for (int k = 0; k <= m; k++, x = x->next) {
      const double d = ag_v_dot(Y + i * dim, x->Pw, dim);
      B[i + k] += d;
      if (k >= 1) A[i + k - 1] += k * d;
    }
  }
  for (int k = 0; k <= n; k++) out[k] = 0.0;
  const AG_CNODE *x = S->node0;
  for (int i = 0; i <= m; i++, x = x->next) {
    const double w = x->Pw[dim];
    for (int k = 0; k <= 2 * m - 1; k++) out[i + k] += w * A[k];
    if (i >= 1)
      for (int k = 0; k <= 2 * m; k++) out[i - 1 + k] -= i * w * B[k];
  }
  return n;
}

int ag_bez_pt_perp(const double *P, AG_SPLINE *bez, double a, double b, double *roots) {
  if (!bez || !P || !roots || !bez->node0 || !bez->noden) return -1;
  const double t0 = *bez->node0->t, t1 = *bez->noden->t;
  if (ag_bs_has_eval(bez)) {
    const double h = bez->ctype == AG_POWER01 ? 1.0 : t1 - t0;
    const double base = bez->ctype == AG_POWER01 ? 0.0 : t0;
    const int count = ag_bs_spec_pt_perp(P, bez, base + a * h, base + b * h, roots, 3 * bez->m + 1);
    for (int i = 0; i < count; i++) roots[i] = (roots[i] - base) / h;
    return count;
  }
  if (bez->ctype != AG_POWER && bez->ctype != AG_POWER01) return -1;
  const int m = bez->m, dim = bez->dim;
  const size_t top = (size_t)(3 * m + 2);
  AG_WORK<double, PERP_LOCAL> c(top), Y(bez->rat ? (size_t)(m + 1) * dim : 1), A(top), B(top);
  AG_WORK<const double *, PERP_LOCAL> X((size_t)m + 1);
  if (!c.ok() || !Y.ok() || !A.ok() || !B.ok() || !X.ok()) return -1;
  int n = 0;
  if (bez->rat) {
    n = perp_poly_rat(bez, P, c.p, Y.p, A.p, B.p);
  } else {
    const AG_CNODE *x = bez->node0;
    for (int i = 0; i <= m; i++, x = x->next) X[i] = x->Pw;
    n = perp_poly_pts(X.p, m, dim, P, c.p);
  }
  return ag_poly_roots_newton(c.p, n, a, 1, b, 1, roots);
}

int ag_pow_pt_perp(const double *C, int m, int dim, const double *P, double *roots) {
  if (!C || !P || !roots || m < 1 || dim < 1) return -1;
  AG_WORK<double, PERP_LOCAL> c((size_t)(2 * m + 1));
  AG_WORK<const double *, PERP_LOCAL> X((size_t)m + 1);
  if (!c.ok() || !X.ok()) return -1;
  for (int i = 0; i <= m; i++) X[i] = C + (size_t)i * dim;
  const int n = perp_poly_pts(X.p, m, dim, P, c.p);
  return ag_poly_roots_newton(c.p, n, 0.0, 1, 1.0, 1, roots);
}
