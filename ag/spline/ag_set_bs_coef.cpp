/* ag_set_bs_coef.cpp: the set-up shared by the cubic constructions: inner
 * Bezier points from end derivatives, the rows of cubic B-spline
 * interpolation at the knots (with natural ends), and their open and
 * cyclic solves on vector right-hand sides, in place on a spline's nodes.
 * Near-zero pivots are replaced by 1 and reported; nothing is refused. */
#include <math.h>

#include "ag_work.h"

/* Replaces a near-zero pivot by 1, recording stage in *status. */
static double guard(double p, int stage, int *status) {
  if (fabs(p) >= ag_mach_eps) return p;
  *status = stage;
  return 1.0;
}

static AG_CNODE *node_at(AG_CNODE *x, int k) {
  for (; x && k > 0; k--) x = x->next;
  for (; x && k < 0; k++) x = x->prev;
  return x;
}

static int point_width(const AG_SPLINE *bs) { return bs->dim; }

/* out = w p + (1 - w) q; out is neither p nor q. */
static void blend(double w, const double *p, const double *q, double *out, int dim) {
  ag_v_scale(w, p, out, dim);
  ag_v_inc_s(1.0 - w, q, out, dim);
}

void ag_bs_get_cps(const AG_SPLINE *bs, int n, AG_CPOINT *ring) {
  if (!bs) return;
  const AG_CNODE *x = bs->node;
  for (int i = 0; i < n && x && x->Pw && ring; i++, x = x->next, ring = ring->next)
    ag_v_copy(x->Pw, ring->P, bs->dim);
}

void ag_set_bs_cf(AG_SPLINE *bs, const double *P0, const double *D0,
                  const double *P3, const double *D3, int mode) {
  if (!bs || !bs->node0 || !bs->noden) return;
  const int dim = point_width(bs);
  AG_CNODE *b0 = bs->node0, *b1 = b0->next;
  AG_CNODE *b2 = bs->noden->next, *b3 = b2 ? b2->next : nullptr;
  if (!b1 || !b2 || !b3) return;
  const double h0 = *b1->t - *b0->t;
  const double h1 = *bs->noden->t - *bs->noden->prev->t;
  ag_v_copy(P0, b0->Pw, dim);
  ag_v_copy(P3, b3->Pw, dim);
  if (mode == 1 || mode == 3)
    ag_v_add_s(P0, h0 / 3.0, D0, b1->Pw, dim);
  else
    ag_v_copy(P0, b1->Pw, dim);
  if (mode == 2 || mode == 3)
    ag_v_sub_s(P3, h1 / 3.0, D3, b2->Pw, dim);
  else
    ag_v_copy(P3, b2->Pw, dim);
}

void ag_set_bs_coef3(AG_SPLINE *bs, const double *P0, const double *D0,
                     const double *P3, const double *D3) {
  ag_set_bs_cf(bs, P0, D0, P3, D3, 3);
}

/* The five knots k0..k4 around a free control point's node x. */
static void window(const AG_CNODE *x, double *k) {
  const AG_CNODE *w = x->prev->prev->prev;
  for (int i = 0; i < 5; i++, w = w->next) k[i] = *w->t;
}

/* One row: the values at k2 of the three cubic basis functions that do
 * not vanish there. */
static void row(const double *k, double *a, double *b, double *c, int *status) {
  const double Ra = guard((k[3] - k[0]) * (k[3] - k[1]), 1, status);
  const double Rc = guard((k[4] - k[1]) * (k[3] - k[1]), 2, status);
  *a = (k[3] - k[2]) * (k[3] - k[2]) / Ra;
  *b = (k[3] - k[2]) * (k[2] - k[0]) / Ra + (k[4] - k[2]) * (k[2] - k[1]) / Rc;
  *c = (k[2] - k[1]) * (k[2] - k[1]) / Rc;
}

void ag_set_bs_coef_ends(int n, const AG_CNODE *node, double *a, double *b,
                         double *c, int *status) {
  *status = 0;
  const AG_CNODE *x = node;
  for (int i = 0; i < n && x; i++, x = x->next) {
    double k[5];
    window(x, k);
    row(k, &a[i], &b[i], &c[i], status);
  }
}

/* The natural-end weight of the outer control point: w for the end point
 * and 1 - w for the inner free one, from the knots t0 (end), t1, t2
 * inward. */
static double natural_weight(double t0, double t1, double t2, int *status) {
  const double d1 = fabs(t1 - t0), d2 = fabs(t2 - t0);
  return d2 / guard(d1 + d2, 1, status);
}

void ag_set_bs_coef(AG_SPLINE *bs, int n, const AG_CPOINT *rhs, int cond0,
                    int cond1, int *status) {
  *status = 0;
  if (!bs || !bs->node || n < 1 || !rhs) return;
  const int dim = point_width(bs);
  AG_WORK<double, 48> a((size_t)n), b((size_t)n), c((size_t)n);
  if (!a.ok() || !b.ok() || !c.ok()) {
    *status = 3;
    return;
  }
  AG_CNODE *first = bs->node, *before = first->prev;
  AG_CNODE *last = node_at(first, n - 1), *after = last ? last->next : nullptr;
  if (!before || !last || !after) return;
  int rows = 0;
  ag_set_bs_coef_ends(n, first, a.p, b.p, c.p, &rows);
  if (cond0 == 3) {  // the control point before the free ones drops out
    double k[5];
    window(first, k);
    const double S = guard((k[3] - k[1]) + (k[2] - k[1]), 3, &rows);
    b[0] += a[0] * (k[2] - k[1]) / S;
    a[0] = a[0] * (k[3] - k[1]) / S;
  }
  if (cond1 == 3) {
    double k[5];
    window(last, k);
    const double E = guard((k[3] - k[1]) + (k[3] - k[2]), 4, &rows);
    b[n - 1] += c[n - 1] * (k[3] - k[2]) / E;
    c[n - 1] = c[n - 1] * (k[3] - k[1]) / E;
  }
  // Right-hand sides into the free control points, the known neighbours
  // moved across.
  AG_CNODE *x = first;
  const AG_CPOINT *r = rhs;
  for (int i = 0; i < n; i++, x = x->next, r = r->next) ag_v_copy(r->P, x->Pw, dim);
  ag_v_dec_s(a[0], before->Pw, first->Pw, dim);
  ag_v_dec_s(c[n - 1], after->Pw, last->Pw, dim);
  int solve = 0;
  // Forward elimination down the tridiagonal rows.
  x = first;
  for (int i = 1; i < n; i++, x = x->next) {
    const double p = guard(b[i - 1], 1, &solve);
    b[i - 1] = p;
    const double m = a[i] / p;
    b[i] -= m * c[i - 1];
    ag_v_dec_s(m, x->Pw, x->next->Pw, dim);
  }
  b[n - 1] = guard(b[n - 1], 2, &solve);
  ag_v_scale(1.0 / b[n - 1], last->Pw, last->Pw, dim);
  x = last;
  for (int i = n - 2; i >= 0; i--) {
    x = x->prev;
    ag_v_dec_s(c[i], x->next->Pw, x->Pw, dim);
    ag_v_scale(1.0 / b[i], x->Pw, x->Pw, dim);
  }
  // Natural ends: the outer inner point on the segment from the end
  // point to the first (last) free one.
  int place = 0;
  if (cond0 == 3 && before->prev) {
    const double w = natural_weight(*before->prev->t, *before->t, *first->t, &place);
    blend(w, before->prev->Pw, first->Pw, before->Pw, dim);
  }
  if (cond1 == 3 && after->next) {
    AG_CNODE *end = bs->noden;
    const double w = natural_weight(*end->t, *end->prev->t, *end->prev->prev->t, &place);
    blend(w, after->next->Pw, last->Pw, after->Pw, dim);
  }
  if (solve)
    *status = 2;
  else if (rows || place)
    *status = 1;
}

void ag_set_cub_tans(int n, double *a, double *b, double *c, AG_CNODE *node,
                     int dim, int *status) {
  *status = 0;
  if (n < 3 || !node) {
    *status = AG_CUB_TANS_TOO_FEW;
    return;
  }
  AG_WORK<double, 64> fill((size_t)2 * n);
  AG_WORK<double *, 32> X((size_t)n);
  if (!fill.ok() || !X.ok()) {
    *status = 5;
    return;
  }
  AG_CNODE *x = node;
  for (int i = 0; i < n; i++, x = x->next) {
    if (!x) return;
    X[i] = x->Pw;
  }
  // f: the column of X[n-1] in rows 0..n-2; g: the row n-1 over X[0..n-2].
  double *f = fill.p, *g = fill.p + n;
  ag_v_set_zero(fill.p, 2 * n);
  f[0] = a[0];
  f[n - 2] += c[n - 2];
  g[0] = c[n - 1];
  g[n - 2] += a[n - 1];
  for (int i = 0; i <= n - 3; i++) {
    b[i] = guard(b[i], 1, status);
    const double m = a[i + 1] / b[i];
    b[i + 1] -= m * c[i];
    f[i + 1] -= m * f[i];
    ag_v_dec_s(m, X[i], X[i + 1], dim);
    const double m2 = g[i] / b[i];
    g[i + 1] -= m2 * c[i];
    b[n - 1] -= m2 * f[i];
    ag_v_dec_s(m2, X[i], X[n - 1], dim);
  }
  b[n - 2] = guard(b[n - 2], 2, status);
  const double m = g[n - 2] / b[n - 2];
  b[n - 1] -= m * f[n - 2];
  ag_v_dec_s(m, X[n - 2], X[n - 1], dim);
  b[n - 1] = guard(b[n - 1], 3, status);
  ag_v_scale(1.0 / b[n - 1], X[n - 1], X[n - 1], dim);
  ag_v_dec_s(f[n - 2], X[n - 1], X[n - 2], dim);
  b[n - 2] = guard(b[n - 2], 4, status);
  ag_v_scale(1.0 / b[n - 2], X[n - 2], X[n - 2], dim);
  for (int i = n - 3; i >= 0; i--) {
    ag_v_dec_s(c[i], X[i + 1], X[i], dim);
    ag_v_dec_s(f[i], X[n - 1], X[i], dim);
    ag_v_scale(1.0 / b[i], X[i], X[i], dim);
  }
}
