/* ag_kn_misc.cpp: the other knot editors of splines: multiplicity counts,
 * removal of one knot within a tolerance, clamping the ends to full
 * multiplicity, knots from chord lengths, and the polyline length
 * estimate that knot setting and surface construction use. */
#include <math.h>

#include "ag_bs_span.h"
#include "ag_work.h"

/* Removal work vectors and end points up to this many doubles stay on the
 * stack. */
#define AG_KN_STACK_DOUBLES 64

static int width(const AG_SPLINE *bs) { return bs->dim + (bs->rat ? 1 : 0); }

int ag_kn_count(const AG_CNODE *node) {
  if (!node || !node->t) return 0;
  int k = 1;
  for (const AG_CNODE *x = node->prev; x && x->t == node->t; x = x->prev) k++;
  for (const AG_CNODE *x = node->next; x && x->t == node->t; x = x->next) k++;
  return k;
}

/* ------------------------------------------------------------------------
 * Removal
 * ------------------------------------------------------------------------ */

int ag_kn_remove(AG_SPLINE *S, double tol, int mode) {
  if (!S || !S->node || !S->node0 || !S->noden) return 0;
  AG_CNODE *X = S->node;
  if (!X->t || X->t == S->node0->t || X->t == S->noden->t) return 0;
  if (!(*X->t > *S->node0->t && *X->t < *S->noden->t)) return 0;
  while (X->prev && X->prev->t == X->t) X = X->prev;
  AG_CNODE *Z = X->next->t == X->t ? X->next : X->prev;
  const double u = *X->t;
  const int m = S->m, dim = S->dim, w = width(S), rat = S->rat;
  // Working copies V0 .. Vm+1 of the points of X.prev, X and the m nodes
  // after X, homogeneous for non-homogeneous storage.
  AG_WORK<double, AG_KN_STACK_DOUBLES> work(((size_t)m + 2) * (size_t)w);
  if (!work.ok()) return 0;
  auto V = [&](int i) { return work.p + (size_t)i * (size_t)w; };
  AG_CNODE *x = X->prev;
  for (int i = 0; i <= m + 1; i++, x = x->next) {
    if (rat == 1)
      ag_v_euc_to_hom(x->Pw, V(i), dim);
    else
      ag_v_copy(x->Pw, V(i), w);
  }
  // lo walks forward from the node m before X, hi from the node after X.
  const AG_CNODE *lo = X, *hi = X->next;
  for (int i = 0; i < m; i++) lo = lo->prev;
  for (int i = 1; i <= m; i++, lo = lo->next, hi = hi->next) {
    const double a = (*hi->t - *lo->t) / (u - *lo->t);
    double *Vi = V(i);
    const double *Vp = V(i - 1);
    for (int c = 0; c < w; c++) Vi[c] = (Vi[c] - Vp[c]) * a + Vp[c];
    if (rat && Vi[dim] < ag_mach_eps) return 0;
  }
  const double err = ag_v_dist_l1(V(m), V(m + 1), w);
  if (mode == 0) return tol >= err ? 1 : 0;
  if (mode == 1 && !(tol >= err)) return 0;
  if (mode != 1 && mode != 2) return 0;
  AG_CNODE *after = X->next;
  ag_bs_db_node(S, &X);
  S->n--;
  x = after;
  for (int i = 1; i < m; i++, x = x->next) {
    if (rat == 1)
      ag_v_hom_to_euc(V(i), x->Pw, dim);
    else
      ag_v_copy(V(i), x->Pw, w);
  }
  while (Z != S->noden && Z->next && Z->next->t == Z->t) Z = Z->next;
  S->node = Z;
  ag_bs_changed(S);
  return 1;
}

/* ------------------------------------------------------------------------
 * Clamping
 * ------------------------------------------------------------------------ */

int ag_bs_clamp(AG_SPLINE *S, int end) {
  if (end < -1 || end > 1 || !S || S->m < 1) return 1;
  const int m = S->m;
  const bool start = end <= 0, finish = end >= 0;
  int c0 = 0, cn = 0;
  if (start) {
    if (!S->node0 || !S->node0->next) return 2;
    c0 = 1;
    for (const AG_CNODE *x = S->node0->prev; x && x->t == S->node0->t; x = x->prev) c0++;
    if (c0 > m) return 2;
    if (c0 < m && *S->node0->next->t - ag_zero_10 <= *S->node0->t) return 2;
  }
  if (finish) {
    if (!S->noden || !S->noden->prev) return 3;
    cn = 1;
    for (const AG_CNODE *x = S->noden->next; x && x->t == S->noden->t; x = x->next) cn++;
    if (cn > m) return 3;
    if (cn < m && *S->noden->t <= *S->noden->prev->t + ag_zero_10) return 3;
  }
  if (start && c0 < m) ag_bs_set_start_t(S, *S->node0->t);
  if (finish && cn < m) ag_bs_set_end_t(S, *S->noden->t);
  if (S->form == 2) S->form = 1;
  return 0;
}

/* ------------------------------------------------------------------------
 * Chord-length knots
 * ------------------------------------------------------------------------ */

/* The points of a chain: AG_CPOINT's P, AG_CNODE's Pw. */
static const double *chain_point(const AG_CPOINT *c) { return c->P; }
static const double *chain_point(const AG_CNODE *c) { return c->Pw; }

template <typename Chain>
static int chord_knots(AG_SPLINE *S, const Chain *chain, int mode) {
  if (!S || !chain || !S->node0 || !S->noden) return -1;
  const int n = S->n, m = S->m, dim = S->dim;
  if (n == 1 && mode == 2) mode = 0;
  // New doubles first, so that a failure leaves the old knots in place.
  AG_WORK<double *, AG_KN_STACK_DOUBLES> fresh((size_t)n + 1);
  if (!fresh.ok()) return -1;
  int made = 0;
  for (; made <= n; made++)
    if (!(fresh[(size_t)made] = (double *)ag_mem_alloc(sizeof(double)))) break;
  const Chain *c = chain;
  for (int i = 0; i < n && c; i++) c = c->next;
  if (made <= n || !c) {
    while (made > 0) ag_mem_free(&fresh[(size_t)--made]);
    return -1;
  }
  double s = 0.0, total = 0.0;
  *fresh[0] = 0.0;
  c = chain;
  for (int i = 1; i <= n; i++) {
    const Chain *next = c->next;
    if (mode == 1) {
      s += 1.0;
    } else {
      double d = ag_v_dist(chain_point(next), chain_point(c), dim);
      if (d < ag_zero_6) d = ag_zero_6;
      total += d;
      s = mode == 2 ? sqrt(d) + s : s + d;
    }
    *fresh[(size_t)i] = s;
    c = next;
  }
  if (mode == 2) {
    const double f = s == 0.0 ? 1.0 : total / s;
    for (int i = 1; i < n; i++) *fresh[(size_t)i] *= f;
    *fresh[(size_t)n] = total;
  }
  // The old doubles go, each once (the nodes own them).
  for (AG_CNODE *x = ag_bs_first_node(S); x; x = x->next) {
    if (x->t && (!x->next || x->next->t != x->t)) ag_mem_free(&x->t);
    x->t = nullptr;
  }
  AG_CNODE *x = S->node0;
  for (int i = 0; i < m - 1; i++) x = x->prev, x->t = fresh[0];
  x = S->node0;
  for (int i = 0; i <= n; i++, x = x->next) x->t = fresh[(size_t)i];
  for (x = S->noden->next; x; x = x->next) x->t = S->noden->t;
  ag_cnode_generation++;
  return 0;
}

int ag_bs_chord_knots(AG_SPLINE *S, const AG_CPOINT *chain, int mode) {
  return chord_knots(S, chain, mode);
}

int ag_bs_chord_knots(AG_SPLINE *S, const AG_CNODE *chain, int mode) {
  return chord_knots(S, chain, mode);
}

/* ------------------------------------------------------------------------
 * Polyline length
 * ------------------------------------------------------------------------ */

double ag_bs_approx_len(AG_SPLINE *S) {
  if (!S || !S->node0 || !S->noden || S->dim < 1) return 0.0;
  const int dim = S->dim;
  AG_WORK<double, 3 * AG_BS_MAX_DIM> work(3 * (size_t)dim);
  if (!work.ok()) return 0.0;
  double *P0 = work.p, *P1 = work.p + dim, *Pm = work.p + 2 * dim;
  ag_bs_end_pt(S, 0, P0);
  double tprev = *S->node0->t, sum = 0.0;
  for (AG_CNODE *Y = S->node0->next; Y; Y = Y->next) {
    const double t = *Y->t, tm = (t + tprev) * 0.5;
    ag_eval1_0(t, S, P1);
    ag_eval1_0(tm, S, Pm);
    sum = ag_v_dist(P1, Pm, dim) + (ag_v_dist(Pm, P0, dim) + sum);
    ag_v_copy(P1, P0, dim);
    tprev = t;
    if (Y == S->noden) break;
  }
  return sum;
}
