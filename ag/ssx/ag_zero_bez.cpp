/* ag_zero_bez.cpp: one-span Bezier patches copied into a contiguous array
 * and evaluated with their first partials in one pass, from the Bernstein
 * basis values of both directions.  The zero-set searches evaluate the
 * same span's patch many times; walking its nodes each time cost more
 * than the arithmetic. */
#include <math.h>

#include "ag/ag.h"
#include "ag_zero_int.h"

namespace {

/* The Bernstein basis of degree n at s in B[0..n] and its derivative in
 * D[0..n] (from the basis of degree n - 1). */
void zb_basis(int n, double s, double *B, double *D) {
  const double t = 1.0 - s;
  B[0] = 1.0;
  D[0] = 0.0;
  for (int k = 1; k <= n; k++) {
    if (k == n)
      for (int i = 0; i <= n; i++) D[i] = n * ((i > 0 ? B[i - 1] : 0.0) - (i < n ? B[i] : 0.0));
    double carry = 0.0;
    for (int i = 0; i < k; i++) {
      const double x = B[i];
      B[i] = carry + t * x;
      carry = s * x;
    }
    B[k] = carry;
  }
}

/* Sums of the coefficients against both bases: A = sum P Bu Bv, Au = sum P
 * Du Bv, Av = sum P Bu Dv, w values each. */
void zb_sum(const AG_ZERO_BEZ *b, double u, double v, double *A, double *Au, double *Av) {
  double Bu[AG_ZERO_BEZ_MAX], Du[AG_ZERO_BEZ_MAX], Bv[AG_ZERO_BEZ_MAX], Dv[AG_ZERO_BEZ_MAX];
  zb_basis(b->mu, (u - b->u0) * b->su, Bu, Du);
  zb_basis(b->mv, (v - b->v0) * b->sv, Bv, Dv);
  const int w = b->w, rows = b->mv + 1;
  if (w == 1) {
    double f = 0.0, fu = 0.0, fv = 0.0;
    const double *c = b->c;
    for (int i = 0; i <= b->mu; i++) {
      double a = 0.0, d = 0.0;
      for (int j = 0; j < rows; j++, c++) {
        a += *c * Bv[j];
        d += *c * Dv[j];
      }
      f += a * Bu[i];
      fu += a * Du[i];
      fv += d * Bu[i];
    }
    A[0] = f;
    Au[0] = fu * b->su;
    Av[0] = fv * b->sv;
    return;
  }
  for (int k = 0; k < w; k++) A[k] = Au[k] = Av[k] = 0.0;
  for (int i = 0; i <= b->mu; i++) {
    double a[AG_SRF_MAX_DIM + 1] = {}, d[AG_SRF_MAX_DIM + 1] = {};
    const double *c = b->c + (size_t)i * (size_t)rows * (size_t)w;
    for (int j = 0; j < rows; j++, c += w)
      for (int k = 0; k < w; k++) {
        a[k] += c[k] * Bv[j];
        d[k] += c[k] * Dv[j];
      }
    for (int k = 0; k < w; k++) {
      A[k] += a[k] * Bu[i];
      Au[k] += a[k] * Du[i];
      Av[k] += d[k] * Bu[i];
    }
  }
  for (int k = 0; k < w; k++) {
    Au[k] *= b->su;
    Av[k] *= b->sv;
  }
}

}  // namespace

int ag_zero_bez_load(const AG_SURFACE *S, AG_ZERO_BEZ *b) {
  if (!S || !b || !S->node0 || !S->noden || S->nu != 1 || S->nv != 1) return 0;
  if (S->mu < 0 || S->mv < 0 || S->dim < 1 || S->dim > AG_SRF_MAX_DIM) return 0;
  const int rat = S->ratu || S->ratv;
  const int w = S->dim + (rat ? 1 : 0);
  const size_t n = (size_t)(S->mu + 1) * (size_t)(S->mv + 1) * (size_t)w;
  if (n > AG_ZERO_BEZ_MAX || S->mu + 1 > AG_ZERO_BEZ_MAX || S->mv + 1 > AG_ZERO_BEZ_MAX) return 0;
  const AG_SNODE *n0 = S->node0, *nn = S->noden;
  if (!n0->u || !n0->v || !nn->u || !nn->v) return 0;
  const double du = *nn->u - *n0->u, dv = *nn->v - *n0->v;
  if (!(du != 0.0) || !(dv != 0.0)) return 0;
  b->mu = S->mu, b->mv = S->mv, b->w = w, b->dim = S->dim, b->rat = rat;
  b->u0 = *n0->u, b->su = 1.0 / du;
  b->v0 = *n0->v, b->sv = 1.0 / dv;
  // Points stored with their weights apart are made homogeneous.
  const bool weigh = rat && S->ratu != -1 && S->ratv != -1;
  const AG_SNODE *col = n0;
  double *c = b->c;
  for (int i = 0; i <= S->mu; i++, col = col->unext) {
    if (!col) return 0;
    const AG_SNODE *x = col;
    for (int j = 0; j <= S->mv; j++, x = x->vnext, c += w) {
      if (!x || !x->Pw) return 0;
      for (int k = 0; k < w; k++) c[k] = x->Pw[k];
      if (weigh)
        for (int k = 0; k < S->dim; k++) c[k] *= x->Pw[S->dim];
    }
  }
  return 1;
}

void ag_zero_bez_d1(const AG_ZERO_BEZ *b, double u, double v, double *f, double *fu, double *fv) {
  double A[AG_SRF_MAX_DIM + 1], Au[AG_SRF_MAX_DIM + 1], Av[AG_SRF_MAX_DIM + 1];
  zb_sum(b, u, v, A, Au, Av);
  if (f) *f = A[0];
  if (fu) *fu = Au[0];
  if (fv) *fv = Av[0];
}

int ag_zero_bez_pt_d1(const AG_ZERO_BEZ *b, double u, double v, double *P, double *Pu,
                      double *Pv) {
  double A[AG_SRF_MAX_DIM + 1], Au[AG_SRF_MAX_DIM + 1], Av[AG_SRF_MAX_DIM + 1];
  zb_sum(b, u, v, A, Au, Av);
  const int d = b->dim;
  if (!b->rat) {
    for (int k = 0; k < d; k++) {
      if (P) P[k] = A[k];
      if (Pu) Pu[k] = Au[k];
      if (Pv) Pv[k] = Av[k];
    }
    return 0;
  }
  // The quotient rule: X = A / W, X' = (A' - W' X) / W.
  if (A[d] == 0.0) return -1;
  const double q = 1.0 / A[d];
  for (int k = 0; k < d; k++) {
    const double x = q * A[k];
    if (P) P[k] = x;
    if (Pu) Pu[k] = q * Au[k] - (q * Au[d]) * x;
    if (Pv) Pv[k] = q * Av[k] - (q * Av[d]) * x;
  }
  return 0;
}
