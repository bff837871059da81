/* ag_bs_edit.cpp: the small editors of splines that knot insertion, the
 * Bezier forms and the class slots stand on: the change notification,
 * one-span copies, span location from the cursor, end points, form and
 * type settling, weights of 1, and clamping a domain end by local knot
 * insertion.  Splitting, joining and degree editing are elsewhere. */
#include <math.h>

#include "ag_bs_span.h"
#include "ag_work.h"

/* Local windows of ag_bs_set_end_t up to this degree stay on the stack. */
#define AG_EDIT_STACK_DEGREE 16

static int width(const AG_SPLINE *bs) { return bs->dim + (bs->rat ? 1 : 0); }

void ag_bs_changed(AG_SPLINE *bs) {
  if (!bs) return;
  ag_bs_span_index_drop(bs);
  ag_bs_pts_check(bs);
  if (ag_bs_has_eval(bs)) {
    if (!bs->box) bs->box = ag_bld_mmbox(bs->dim);
    if (bs->box) ag_bs_box_spec(bs, 0, bs->box);
    return;
  }
  if (bs->box) ag_box_empty(bs->box);
  ag_box(bs);
}

AG_SPLINE *ag_bs_copy_bez(AG_SPLINE *bs, AG_SPLINE *target) {
  if (!bs || bs->n != 1 || !bs->node0 || !bs->noden) return nullptr;
  const int m = bs->m;
  if (target) {
    if (target->m != m || target->n != 1 || width(target) != width(bs)) return nullptr;
    target->ctype = bs->ctype;
    target->rat = bs->rat;
    target->dim = bs->dim;
    target->prop = nullptr;
  } else {
    target = ag_get_bez(m, bs->rat, bs->ctype, bs->dim);
    if (!target) return nullptr;
    if (!bs->box) ag_box_cache_ret(&target->box, target->dim);
  }
  target->form = bs->form;
  target->node = target->node0;
  *target->node0->t = *bs->node0->t;
  *target->noden->t = *bs->noden->t;
  const int w = width(bs);
  const AG_CNODE *x = bs->node0;
  AG_CNODE *y = target->node0;
  for (int i = 0; i <= m; i++, x = x->next, y = y->next) ag_v_copy(x->Pw, y->Pw, w);
  if (bs->box && target->box) ag_box_copy(bs->box, target->box, bs->dim);
  if (ag_bs_has_eval(bs)) ag_bs_copy_spec_prop(bs, target, 0);
  return target;
}

int ag_bs_find_node(double t, AG_SPLINE *bs) {
  if (!bs || !bs->node0 || !bs->noden) return 0;
  AG_CNODE *X = bs->node ? bs->node : bs->node0;
  if (X == bs->noden) X = bs->node = bs->noden->prev;
  if (bs->form == 2) ag_param_periodic(*bs->node0->t, *bs->noden->t, &t);
  if (!X->prev || !X->next || X->next->t == X->t) X = bs->node0;
  const double a = *X->t, b = *X->next->t;
  int found = 1;
  if (t <= b && a <= t) {
    // The starting span holds t.
  } else if (t <= b) {
    while (X != bs->node0 && *X->t > t) X = X->prev;
    if (*X->t > t) found = 0;
  } else {
    AG_CNODE *Y = X->next;
    while (Y != bs->noden && *Y->t < t) Y = Y->next;
    if (*Y->t >= t) {
      X = Y->prev;
    } else {
      X = bs->noden->prev;
      found = 0;
    }
  }
  bs->node = X;
  return found;
}

void ag_bs_end_pt(AG_SPLINE *bs, int end, double *P) {
  if (!bs || !P) return;
  if (ag_bs_end_clamped(bs, end)) {
    const double *Pw = end ? ag_bs_last_node(bs)->Pw : bs->node0->Pw;
    if (bs->rat == -1)
      ag_v_scale(1.0 / Pw[bs->dim], Pw, P, bs->dim);
    else
      ag_v_copy(Pw, P, bs->dim);
    return;
  }
  bs->node = end ? bs->noden->prev : bs->node0;
  ag_eval_bs_side(end ? *bs->noden->t : *bs->node0->t, bs, P);
}

void ag_bs_set_form(AG_SPLINE *bs) {
  if (!bs) return;
  if (ag_bs_is_bez(bs) && bs->m < 3 && !ag_bs_has_eval(bs)) {
    bs->form = 0;
    return;
  }
  double dt = AG_BS_POINT_TOL, pt = AG_BS_KNOT_TOL;
  if (const AG_MMBOX *box = ag_box(bs)) {
    const double diag = ag_v_dist(box->min, box->max, bs->dim);
    if (diag < 1.0) dt *= diag;
  }
  double dom[2];
  if (ag_bs_domain(bs, dom) == 0 && dom[1] - dom[0] < 1.0) pt *= dom[1] - dom[0];
  if (dt < ag_mach_eps) dt = ag_mach_eps;
  if (pt < ag_mach_eps) pt = ag_mach_eps;
  bs->form = 0;
  bs->form = ag_crv_form(bs, pt, dt);
}

int ag_bs_find_ctype(AG_SPLINE *bs) {
  if (!bs) return 0;
  if (ag_bs_has_eval(bs)) return bs->ctype;
  int ctype = 0;
  if (bs->n == 1 && bs->m == 1) {
    ctype = AG_LINE;
  } else if (bs->n == 1 && bs->m == 2) {
    ctype = AG_PARABOLA;
    if (bs->rat) {
      const int d = bs->dim;
      const double w0 = bs->node0->Pw[d], w1 = bs->node0->next->Pw[d],
                   w2 = bs->node0->next->next->Pw[d];
      if (w1 * w1 <= ag_mach_eps_sq) {
        ctype = 0;
      } else {
        const double k = w0 * w2 / (w1 * w1);
        ctype = fabs(k - 1.0) < ag_zero_20 ? AG_PARABOLA : (k > 1.0 ? AG_ELLIPSE : AG_HYPERBOLA);
      }
    }
  }
  bs->ctype = ctype;
  return ctype;
}

int ag_bs_make_rational(AG_SPLINE *bs) {
  if (!bs || bs->rat) return 0;
  const int dim = bs->dim;
  // Make every new array first so that a failure leaves the spline whole.
  int count = 0;
  for (AG_CNODE *x = bs->node0; x; x = x->next) count++;
  AG_WORK<double *, 64> fresh((size_t)count);
  if (!fresh.ok()) return -1;
  int i = 0;
  for (; i < count; i++)
    if (!(fresh[(size_t)i] = (double *)ag_mem_alloc(((size_t)dim + 1) * sizeof(double)))) break;
  if (i < count) {
    while (i > 0) ag_mem_free(&fresh[(size_t)--i]);
    return -1;
  }
  i = 0;
  for (AG_CNODE *x = bs->node0; x; x = x->next, i++) {
    double *Pw = fresh[(size_t)i];
    if (x->Pw) ag_v_copy(x->Pw, Pw, dim);
    Pw[dim] = 1.0;
    ag_bs_free_pt(bs, &x->Pw);
    x->Pw = Pw;
  }
  ag_bs_pts_trim(bs);
  ag_bs_pts_drop(bs);
  bs->rat = 1;
  ag_prop_free_all(&bs->prop);
  return 0;
}

void ag_deboor_pts(double **P, double *K, double t, int m, int d) {
  for (int pass = 0; pass < m; pass++) {
    for (int j = m - 1; j >= 0; j--) {
      const double a = (t - K[j - m]) / (K[j] - K[j - m]);
      ag_v_comb(a, P[j], 1.0 - a, P[j - 1], P[j], d);
      // The window's right half shifts to make room for t; its last knot
      // leaves the window.
      if (j + 1 <= m - 1) K[j + 1] = K[j];
    }
    K[0] = t;
  }
}

/* Clamps one end at t: the window of 2m knots and m+1 points runs from
 * the inside of the domain outwards (forward from m nodes before noden at
 * the end, backward from m nodes after node0 at the start). */
static int set_end(AG_SPLINE *bs, double t, int at_end) {
  const int m = bs->m, dim = bs->dim, w = width(bs);
  AG_WORK<double, 2 * AG_EDIT_STACK_DEGREE> knots(2 * (size_t)m);
  AG_WORK<double *, AG_EDIT_STACK_DEGREE + 1> points((size_t)m + 1);
  if (!knots.ok() || !points.ok()) return 0;
  AG_CNODE *end = at_end ? bs->noden : bs->node0;
  auto out = [at_end](AG_CNODE *x) { return at_end ? x->next : x->prev; };
  auto in = [at_end](AG_CNODE *x) { return at_end ? x->prev : x->next; };
  double *K = knots.p + m;  // K[-m .. m-1]
  AG_CNODE *x = end;
  for (int i = 0; i < m; i++) x = in(x);
  for (int i = -m; i < m; i++, x = out(x)) K[i] = *x->t;
  // The control point of a node belongs to the knots after it: the
  // window's points start one node inside noden, but m nodes inside node0.
  double **P = points.p + 1;  // P[-1 .. m-1]
  x = in(end);
  if (!at_end)
    for (int i = 1; i < m; i++) x = in(x);
  for (int j = -1; j < m; j++, x = out(x)) P[j] = x->Pw;
  if (bs->rat == 1)
    for (int j = -1; j < m; j++) ag_v_euc_to_hom(P[j], P[j], dim);
  ag_deboor_pts(P, K, t, m, w);
  if (bs->rat == 1)
    for (int j = -1; j < m; j++) ag_v_hom_to_euc(P[j], P[j], dim);
  // The outer nodes come to share the end's knot double.
  double *shared = end->t;
  for (x = out(end); x; x = out(x)) {
    double *old = x->t;
    x->t = shared;
    AG_CNODE *further = out(x);
    if (old != shared && (!further || further->t != old)) ag_mem_free(&old);
  }
  *shared = t;
  ag_cnode_generation++;
  ag_bs_set_form(bs);
  ag_bs_changed(bs);
  return 1;
}

int ag_bs_set_end_t(AG_SPLINE *bs, double t) {
  if (!bs || !bs->noden || !bs->noden->prev) return 0;
  if (!(t > *bs->noden->prev->t + AG_KNOT_SNAP_TOL)) return 0;
  return set_end(bs, t, 1);
}

int ag_bs_set_start_t(AG_SPLINE *bs, double t) {
  if (!bs || !bs->node0 || !bs->node0->next) return 0;
  if (!(t < *bs->node0->next->t - AG_KNOT_SNAP_TOL)) return 0;
  return set_end(bs, t, 0);
}
