/* ag_crv_cub.cpp: cubic splines through points: the C2 interpolant with
 * its end conditions (open) and its periodic twin, the approximations of
 * a point list that start coarse and split only the spans that leave the
 * interpolant by more than the tolerance, and the cubic approximation of
 * any spline from samples.  Temporary lists and splines are freed on
 * every path. */
#include <math.h>

#include "ag_work.h"

/* ------------------------------------------------------------------------
 * Helpers
 * ------------------------------------------------------------------------ */

static const AG_CPOINT *cp_at(const AG_CP_LIST *cpl, int i) {
  const AG_CPOINT *cp = cpl->cp1;
  for (; cp && i > 0; i--) cp = cp->next;
  return cp;
}

/* The first free control point of a cubic: two after node0. */
static void cursor_to_free(AG_SPLINE *bs) { bs->node = bs->node0->next->next; }

static void finish(AG_SPLINE *bs) {
  ag_bs_set_form(bs);
  ag_bs_changed(bs);
}

/* Initial interior knot count of an approximation of k intervals. */
static int initial_interior(int k, int closed) {
  if (k < 10) return closed ? 2 : 1;
  if (k < 100) return 3;
  if (k < 1000) return 7;
  return 15;
}

/* ------------------------------------------------------------------------
 * C2 interpolant
 * ------------------------------------------------------------------------ */

/* The tangent estimate of one end (end 0 start, 1 end) for a code other
 * than 2, into T; false for code 3 (nothing estimated). */
static bool end_tangent(const AG_CP_LIST *cpl, int end, int code, double *T) {
  const int n = cpl->n, dim = cpl->dim;
  int st = 0;
  if (n == 2) {
    ag_v_sub(cpl->cpn->P, cpl->cp1->P, T, dim);
    ag_v_unit(T, dim);
    return true;
  }
  if (code == 3) return false;
  if (code == 1 && n >= 4) {
    if (end == 0)
      ag_bs_cub_tan4(0, cp_at(cpl, 0)->P, cp_at(cpl, 1)->P, cp_at(cpl, 2)->P, cp_at(cpl, 3)->P, T,
                     dim, &st);
    else
      ag_bs_cub_tan4(3, cp_at(cpl, n - 4)->P, cp_at(cpl, n - 3)->P, cp_at(cpl, n - 2)->P,
                     cpl->cpn->P, T, dim, &st);
    return true;
  }
  if (end == 0)
    ag_bs_cub_ctrl(0, cp_at(cpl, 0)->P, cp_at(cpl, 1)->P, cp_at(cpl, 2)->P, T, dim, &st);
  else
    ag_bs_cub_ctrl(2, cp_at(cpl, n - 3)->P, cp_at(cpl, n - 2)->P, cpl->cpn->P, T, dim, &st);
  return true;
}

AG_SPLINE *ag_cub_interp(AG_CP_LIST *cpl, double *tan0, int code0, double *tan1,
                         int code1, int knot_option, int *status) {
  *status = 0;
  if (!cpl || cpl->n < 2 || cpl->dim < 1) return nullptr;
  const int n = cpl->n, dim = cpl->dim;
  // A given tangent that can be normalised makes its end code 2.
  if (tan0 && ag_v_unit(tan0, dim)) code0 = 2;
  if (tan1 && ag_v_unit(tan1, dim)) code1 = 2;
  for (const AG_CPOINT *cp = cpl->cp1; cp && cp->next; cp = cp->next)
    if (ag_v_eq_tol2(cp->P, cp->next->P, AG_CUB_PT_TOL2, dim)) {
      *status = 2;
      return nullptr;
    }
  AG_WORK<double, 8> T0((size_t)dim), T1((size_t)dim);
  if (!T0.ok() || !T1.ok()) return nullptr;
  if (code0 == 2) ag_v_copy(tan0, T0.p, dim);
  else if (!end_tangent(cpl, 0, code0, T0.p)) code0 = 3;
  if (code1 == 2) ag_v_copy(tan1, T1.p, dim);
  else if (!end_tangent(cpl, 1, code1, T1.p)) code1 = 3;
  if (n == 2 && code0 == 3) code0 = 0;  // two points always have the chord
  if (n == 2 && code1 == 3) code1 = 0;
  AG_SPLINE *bs = ag_bld_bs(dim, nullptr, nullptr, 0, 3, n - 1, 0, 0);
  if (!bs) return nullptr;
  if (ag_bs_chord_knots(bs, cpl->cp1, knot_option) != 0) {
    ag_db_bs(&bs);
    return nullptr;
  }
  // End tangents scaled to the end spans' chord over parameter length.
  const AG_CNODE *k0 = bs->node0, *kn = bs->noden;
  const double h0 = *k0->next->t - *k0->t, h1 = *kn->t - *kn->prev->t;
  if (code0 < 3 && h0 > ag_mach_eps)
    ag_v_scale(ag_v_dist(cp_at(cpl, 0)->P, cp_at(cpl, 1)->P, dim) / h0, T0.p, T0.p, dim);
  if (code1 < 3 && h1 > ag_mach_eps)
    ag_v_scale(ag_v_dist(cp_at(cpl, n - 2)->P, cpl->cpn->P, dim) / h1, T1.p, T1.p, dim);
  const int mode = (code0 < 3 ? 1 : 0) + (code1 < 3 ? 2 : 0);
  ag_set_bs_cf(bs, cpl->cp1->P, T0.p, cpl->cpn->P, T1.p, mode);
  if (n > 2) {
    cursor_to_free(bs);
    int st = 0;
    ag_set_bs_coef(bs, n - 2, cpl->cp1->next, code0 == 3 ? 3 : 1, code1 == 3 ? 3 : 1, &st);
    if (st != 0) *status = 1;
    bs->node = bs->node0;
  }
  finish(bs);
  return bs;
}

AG_SPLINE *ag_crv_cub_cpl(AG_CP_LIST *cpl, double *tan0, int code0, double *tan1,
                          int code1, int *status) {
  return ag_cub_interp(cpl, tan0, code0, tan1, code1, 0, status);
}

/* ------------------------------------------------------------------------
 * Periodic interpolant
 * ------------------------------------------------------------------------ */

int ag_cub_per_coef(AG_SPLINE *bs, const AG_CPOINT *points, int *status) {
  *status = 0;
  if (!bs || !points || !bs->node0 || !bs->noden) return -1;
  const int n = bs->n, dim = bs->dim;
  AG_WORK<double, 48> a((size_t)n), b((size_t)n), c((size_t)n);
  if (!a.ok() || !b.ok() || !c.ok()) return -1;
  AG_CNODE *first = bs->node0->next;
  int st = 0;
  ag_set_bs_coef_ends(n, first, a.p, b.p, c.p, &st);
  if (st != 0) *status = 1;
  AG_CNODE *x = first;
  const AG_CPOINT *p = points;
  for (int i = 0; i < n; i++, x = x->next, p = p->next) {
    if (!x || !p) return -1;
    ag_v_copy(p->P, x->Pw, dim);
  }
  ag_set_cub_tans(n, a.p, b.p, c.p, first, dim, &st);
  if (st != 0) *status = 2;
  // The wrap: node0 repeats noden; the two after noden repeat the two
  // after node0.
  ag_v_copy(bs->noden->Pw, bs->node0->Pw, dim);
  ag_v_copy(first->Pw, bs->noden->next->Pw, dim);
  ag_v_copy(first->next->Pw, bs->noden->next->next->Pw, dim);
  return 0;
}

AG_SPLINE *ag_cub_interp_per(AG_CP_LIST *cpl, int knot_option, int *status) {
  *status = 0;
  if (!cpl || cpl->n < 4 || cpl->dim < 1) return nullptr;
  AG_SPLINE *bs = ag_bld_bs(cpl->dim, nullptr, nullptr, 0, 3, cpl->n - 1, 0, 2);
  if (!bs) return nullptr;
  if (ag_bs_chord_knots(bs, cpl->cp1, knot_option) != 0 || ag_bs_per_knots(bs) != 0 ||
      ag_cub_per_coef(bs, cpl->cp1, status) != 0) {
    ag_db_bs(&bs);
    return nullptr;
  }
  bs->node = bs->node0;
  bs->form = 2;
  ag_bs_changed(bs);
  return bs;
}

/* ------------------------------------------------------------------------
 * Span test
 * ------------------------------------------------------------------------ */

/* The node of I whose span holds t (first or last span beyond the ends). */
static AG_CNODE *span_node(const AG_SPLINE *I, double t) {
  AG_CNODE *x = I->node0;
  while (x->next != I->noden && *x->next->t <= t) x = x->next;
  return x;
}

int ag_cub_span_in_tol(AG_SPLINE *span, double ta, double tb, AG_SPLINE *I, double tol) {
  const int dim = I->dim;
  AG_CNODE *first = span_node(I, ta), *last = span_node(I, tb);
  int c = 0;
  for (AG_CNODE *x = first; x != last; x = x->next) c++;
  if (c == 0) return 1;
  int m = 1;
  while (m <= c) m *= 2;
  AG_WORK<double, 16> work(4 * (size_t)dim);
  if (!work.ok()) return 0;
  double *P = work.p, *D = work.p + dim, *Q = work.p + 2 * dim, *QD = work.p + 3 * dim;
  AG_CPOINT eval_d = {nullptr, nullptr, QD};
  AG_CPOINT eval_p = {&eval_d, nullptr, Q};
  eval_d.prev = &eval_p;
  // Coarse to fine: m/2, then m/4 and 3m/4, then the odd multiples of m/8.
  for (int step = m / 2; step >= 1; step /= 2) {
    for (int pos = step; pos < m; pos += 2 * step) {
      if (pos > c) continue;
      AG_CNODE *x = first;
      for (int k = 0; k < pos; k++) x = x->next;
      double t = *x->t;
      if (ag_eval1_1(t, I, P, D) < 0 || !ag_v_unit(D, dim)) return 0;
      // The crossing need only settle well inside the tolerance.
      if (ag_bs_x_pln_span(span, &t, AG_CUB_CROSS_FRACTION * tol, P, D, &eval_p) == 0) return 0;
      if (ag_v_dist2(Q, P, dim) >= tol * tol) return 0;
    }
  }
  return 1;
}

/* ------------------------------------------------------------------------
 * Approximations of a point list
 * ------------------------------------------------------------------------ */

/* A cubic of spans equal spans on [t0, t1] with zero control points; for
 * a periodic one the knots continue by the same step. */
static AG_SPLINE *uniform_cubic(int dim, int spans, double t0, double t1, int form) {
  AG_SPLINE *A = ag_bld_bs_kn(dim, nullptr, nullptr, 0, 3, spans, 0, form, 1);
  if (!A) return nullptr;
  // The builder's knots run 0..spans (continued by 1 when periodic): map
  // each knot cell once.
  const double h = (t1 - t0) / spans;
  for (AG_CNODE *x = ag_bs_first_node(A); x; x = x->next)
    if (!x->prev || x->prev->t != x->t) *x->t = t0 + *x->t * h;
  for (AG_CNODE *x = A->node0; x; x = x->next) ag_v_set_zero(x->Pw, dim);
  return A;
}

/* The work list: the list's end points (both the first for a closed one)
 * and I at A's interior knots. */
static AG_CP_LIST *work_list(const AG_CP_LIST *cpl, AG_SPLINE *I, AG_SPLINE *A, int closed) {
  const int dim = cpl->dim;
  AG_CP_LIST *W = ag_bld_cpl(nullptr, nullptr, A->n + 1, dim);
  if (!W) return nullptr;
  AG_CNODE *x = A->node0;
  for (AG_CPOINT *w = W->cp1; w; w = w->next, x = x->next) {
    if (w == W->cp1)
      ag_v_copy(cpl->cp1->P, w->P, dim);
    else if (w == W->cpn)
      ag_v_copy(closed ? cpl->cp1->P : cpl->cpn->P, w->P, dim);
    else if (ag_eval1_0(*x->t, I, w->P) < 0) {
      ag_db_cpl(&W);
      return nullptr;
    }
  }
  return W;
}

/* One pass over the spans present at its start: each span failing the
 * test gets a knot at its middle, and W the interpolant's point there.
 * The number of failing spans; -1 when a span cannot be taken. */
static int split_failing(AG_SPLINE *A, AG_SPLINE *I, AG_CP_LIST *W, double tol, int periodic) {
  const int spans = A->n;
  AG_WORK<double, 34> knots((size_t)spans + 1);
  if (!knots.ok()) return -1;
  AG_CNODE *x = A->node0;
  for (int i = 0; i <= spans; i++, x = x->next) knots[i] = *x->t;
  int failed = 0;
  AG_CPOINT *w = W->cp1;
  for (int i = 0; i < spans; i++, w = w->next) {
    const double ta = knots[i], tb = knots[i + 1];
    if (tb <= ta) continue;
    ag_bs_find_node(0.5 * (ta + tb), A);
    int st = 0;
    AG_SPLINE *span = ag_bs_pow_span(A, nullptr, &st);
    if (!span) return -1;
    const int ok = ag_cub_span_in_tol(span, ta, tb, I, tol);
    ag_ret_bez(&span);
    if (ok) continue;
    const double mid = 0.5 * (ta + tb);
    const int added = periodic ? ag_bs_add_knot_per(mid, 1, A, AG_BS_KNOT_TOL)
                               : ag_kn_insert(mid, 1, A, AG_BS_KNOT_TOL);
    if (added < 1) continue;
    AG_CPOINT *p = ag_bld_cp(w->next, w, W->dim);
    if (!p || ag_eval1_0(mid, I, p->P) < 0) return -1;
    W->n++;
    w = p;
    failed++;
  }
  return failed;
}

/* The unit direction of an end leg of I (end 0: second control point
 * minus first; 1: last minus second-last); false when it has none. */
static bool leg_dir(const AG_SPLINE *I, int end, double *T) {
  const AG_CNODE *a = end == 0 ? I->node0 : I->noden->next;
  const AG_CNODE *b = end == 0 ? I->node0->next : I->noden->next->next;
  ag_v_sub(b->Pw, a->Pw, T, I->dim);
  return ag_v_unit(T, I->dim) != 0;
}

/* The coarse-to-fine loop shared by the open and the closed cases. */
static AG_SPLINE *approximate(const AG_CP_LIST *cpl, AG_SPLINE *I, double tol, int closed,
                              int *status) {
  const int dim = cpl->dim;
  AG_WORK<double, 8> T0((size_t)dim), T1((size_t)dim);
  if (!T0.ok() || !T1.ok()) return nullptr;
  if (!closed && (!leg_dir(I, 0, T0.p) || !leg_dir(I, 1, T1.p))) {
    *status = 3;
    return nullptr;
  }
  const int s = initial_interior(cpl->n - 1, closed);
  if (s + 1 >= I->n) return I;
  const double t0 = *I->node0->t, t1 = *I->noden->t;
  AG_SPLINE *A = uniform_cubic(dim, s + 1, t0, t1, closed ? 2 : 0);
  AG_CP_LIST *W = A ? work_list(cpl, I, A, closed) : nullptr;
  if (!W) {
    ag_db_bs(&A);
    return nullptr;
  }
  if (!closed) ag_set_bs_coef3(A, W->cp1->P, T0.p, W->cpn->P, T1.p);
  for (;;) {
    int st = 0;
    if (closed) {
      ag_cub_per_coef(A, W->cp1, &st);
    } else {
      cursor_to_free(A);
      ag_set_bs_coef(A, A->n - 1, W->cp1->next, 1, 1, &st);
    }
    if (st != 0) *status = 2;
    ag_bs_changed(A);
    const int failed = split_failing(A, I, W, tol, closed);
    if (failed < 0) {
      ag_db_bs(&A);
      ag_db_cpl(&W);
      return nullptr;
    }
    if (A->n >= I->n) {  // nothing coarser meets tol: the interpolant
      ag_db_bs(&A);
      ag_db_cpl(&W);
      return I;
    }
    if (failed == 0) break;
  }
  ag_db_cpl(&W);
  A->node = A->node0;
  if (closed) A->form = 2;
  else ag_bs_set_form(A);
  ag_bs_changed(A);
  ag_db_bs(&I);
  return A;
}

AG_SPLINE *ag_crv_cub_pts(AG_CP_LIST *cpl, double tol, double *tan0, int code0,
                          double *tan1, int code1, int knot_option, int *status) {
  *status = 0;
  if (!cpl || cpl->n < 2) return nullptr;
  int st = 0;
  AG_SPLINE *I = ag_cub_interp(cpl, tan0, code0, tan1, code1, knot_option, &st);
  if (st == 1) *status = 1;
  if (!I) return nullptr;
  AG_SPLINE *A = approximate(cpl, I, tol, 0, status);
  if (A != I && !A) ag_db_bs(&I);
  return A;
}

AG_SPLINE *ag_crv_cub_tan(AG_CP_LIST *cpl, double tol, int knot_option, int *status) {
  *status = 0;
  if (!cpl || cpl->n < 4) return nullptr;
  int st = 0;
  AG_SPLINE *I = ag_cub_interp_per(cpl, knot_option, &st);
  if (st != 0) *status = 1;
  if (!I) return nullptr;
  AG_SPLINE *A = approximate(cpl, I, tol, 1, status);
  if (A != I && !A) ag_db_bs(&I);
  return A;
}

/* ------------------------------------------------------------------------
 * Approximation of any spline
 * ------------------------------------------------------------------------ */

int ag_crv_cub_samples(double tol) {
  if (tol > 0.1) return 17;
  if (tol >= 0.0001) return (int)(0.5 / tol);
  return 1025;
}

AG_SPLINE *ag_crv_cub(AG_SPLINE *bs, double tol, int *status) {
  *status = 0;
  if (!bs || !(tol > 0.0) || bs->dim < 1) return nullptr;
  double domain[2];
  if (ag_bs_domain(bs, domain) != 0) return nullptr;
  const int N = ag_crv_cub_samples(tol), dim = bs->dim;
  AG_CP_LIST *cpl = ag_bld_cpl(nullptr, nullptr, N, dim);
  if (!cpl) return nullptr;
  const double t0 = domain[0], t1 = domain[1], step = 1.0 / (N - 1);
  double s = 0.0;
  for (AG_CPOINT *cp = cpl->cp1; cp; cp = cp->next) {
    double t = (1.0 - s) * t0 + s * t1;
    t = t < t0 ? t0 : t > t1 ? t1 : t;
    if (ag_eval1_0(t, bs, cp->P) < 0) {
      ag_db_cpl(&cpl);
      return nullptr;
    }
    s += step;  // accumulated, as the sample count was chosen for
    if (s > 1.0) s = 1.0;
  }
  ag_cpl_rm_dups(cpl);
  ag_cpl_reset_box(cpl);
  AG_SPLINE *out = nullptr;
  int st = 0;
  if (cpl->n > 2) {
    if (bs->form > 0)
      out = ag_crv_cub_tan(cpl, tol, 0, &st);
    else
      out = ag_crv_cub_pts(cpl, tol, nullptr, 0, nullptr, 0, 0, &st);
    if (st != 0) *status = 2;
  } else if (cpl->n == 2) {
    out = ag_bld_bs_kn(dim, nullptr, nullptr, AG_LINE, 1, 1, 0, 0, 1);
    if (out) {
      ag_v_copy(cpl->cp1->P, out->node0->Pw, dim);
      ag_v_copy(cpl->cpn->P, out->noden->Pw, dim);
      ag_bs_changed(out);
    }
  } else {
    *status = 1;
  }
  ag_db_cpl(&cpl);
  return out;
}
