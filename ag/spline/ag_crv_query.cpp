/* ag_crv_query.cpp: small queries on splines and curves that the spline
 * check and the evaluators rely on: clamped ends, single Bezier spans and
 * the open, closed or periodic form of a curve. */
#include <math.h>

#include "ag_work.h"

int ag_bs_end_clamped(const AG_SPLINE *bs, int end) {
  if (!bs) return 0;
  if (bs->m < 2) return 1;
  const AG_CNODE *x = end ? bs->noden : bs->node0;
  if (!x) return 0;
  for (int i = 1; i < bs->m; i++) {
    const AG_CNODE *y = end ? x->next : x->prev;
    if (!y || y->t != x->t) return 0;
    x = y;
  }
  return 1;
}

int ag_bs_ends_clamped(const AG_SPLINE *bs) {
  if (!bs || !bs->node0 || !bs->noden) return 0;
  return ag_bs_end_clamped(bs, 0) && ag_bs_end_clamped(bs, 1);
}

int ag_bs_is_bez(const AG_SPLINE *bs) {
  if (!bs || bs->n != 1) return 0;
  if (bs->ctype == AG_BEZIER || bs->ctype == AG_BEZIER01) return 1;
  if (bs->ctype == AG_POWER || bs->ctype == AG_POWER01) return 0;
  return ag_bs_ends_clamped(bs);
}

/* True when the control points of a and b agree within dt (squared). */
static int same_point(const AG_CNODE *a, const AG_CNODE *b, int w, double dt) {
  return a && b && a->Pw && b->Pw && ag_v_dist2(a->Pw, b->Pw, w) < dt * dt;
}

/* The periodic test: the control points and knot spacings after the end
 * repeat those after the start, and the spacings before the start repeat
 * those before the end. */
static int is_periodic(const AG_SPLINE *bs, double kt, double dt) {
  const int w = bs->dim + (bs->rat ? 1 : 0);
  const double tol = kt > 0.0 ? kt : 0.0;
  if (!same_point(bs->noden, bs->node0, w, dt)) return 0;
  const AG_CNODE *after_end = bs->noden, *after_start = bs->node0;
  const AG_CNODE *before_start = bs->node0, *before_end = bs->noden;
  while (after_end->next) {
    after_end = after_end->next;
    after_start = after_start->next;
    if (!after_start) return 0;
    if (fabs((*after_end->t - *after_end->prev->t) -
             (*after_start->t - *after_start->prev->t)) > tol)
      return 0;
    if (!same_point(after_end, after_start, w, dt)) return 0;
    before_start = before_start->prev;
    before_end = before_end->prev;
    if (!before_start || !before_end) return 0;
    if (fabs((*before_start->next->t - *before_start->t) -
             (*before_end->next->t - *before_end->t)) > tol)
      return 0;
  }
  return 1;
}

/* End points up to this dimension are evaluated on the stack. */
#define AG_FORM_STACK_DIM 15

int ag_crv_form(AG_OB *ob, double kt, double dt) {
  const int d = ag_dim(ob);
  double dom[2];
  if (d < 1 || ag_domain(ob, dom) < 0) return 0;
  AG_SPLINE *bs = ob->rec == AG_ID_SPLINE ? static_cast<AG_SPLINE *>(ob) : nullptr;
  if (bs && bs->m >= 2 && bs->node0 && bs->noden && is_periodic(bs, kt, dt)) return 2;
  AG_WORK<double, 2 * AG_FORM_STACK_DIM> ends(2 * (size_t)d);
  if (!ends.ok()) return 0;
  double *start = ends.p, *end = ends.p + d;
  // The spline's own form would wrap the end parameter onto the start.
  const int form = bs ? bs->form : 0;
  if (bs) bs->form = 0;
  const int r0 = ag_eval1_0(dom[0], ob, start), r1 = ag_eval1_0(dom[1], ob, end);
  if (bs) bs->form = form;
  if (r0 < 0 || r1 < 0) return 0;
  if (dt == 0.0) return ag_v_eq_rel(start, end, d);
  return ag_v_dist2(start, end, d) < dt * dt ? 1 : 0;
}
