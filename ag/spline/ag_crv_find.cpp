/* ag_crv_find.cpp: navigation on curves and splines: the piece holding a
 * parameter (with the joint rules of the plain, forward and backward
 * searches), the curve's domain and the snapping to its ends, stepping
 * from span to span across pieces, span counts and node skips.  These
 * move the cursors (bs of a curve, node of a spline) and nothing else. */
#include <math.h>

#include "ag_o_crv.h"

static double start_of(const AG_SPLINE *bs) { return *bs->node0->t; }
static double end_of(const AG_SPLINE *bs) { return *bs->noden->t; }

/* The curve's cursor (bs0 when unset, which is then stored) and t
 * wrapped into a periodic cursor piece's domain. */
static AG_SPLINE *cursor(AG_CURVE *crv, double *t) {
  if (!crv->bs) crv->bs = crv->bs0;
  AG_SPLINE *x = crv->bs;
  if (x->form == 2) ag_param_periodic(start_of(x), end_of(x), t);
  return x;
}

/* Forward from the piece after x (not reaching bs0) for the first piece
 * whose end knot is at least t, or above t when strict; 1 found, else 0
 * with bs at the piece given by miss. */
static int search_forward(AG_CURVE *crv, AG_SPLINE *x, double t, bool strict,
                          AG_SPLINE *miss) {
  for (AG_SPLINE *y = x->next; y && y != crv->bs0; y = y->next) {
    if (strict ? end_of(y) > t : end_of(y) >= t) {
      crv->bs = y;
      return 1;
    }
  }
  crv->bs = miss;
  return 0;
}

/* Backward from x (bs0 the last candidate) for the first piece whose
 * start knot is at most t, or below t when strict; 1 found, else 0 with
 * bs = bs0. */
static int search_backward(AG_CURVE *crv, AG_SPLINE *x, double t, bool strict) {
  for (AG_SPLINE *y = x; y && y != crv->bs0;) {
    y = y->prev;
    if (y && (strict ? start_of(y) < t : start_of(y) <= t)) {
      crv->bs = y;
      return 1;
    }
  }
  crv->bs = crv->bs0;
  return 0;
}

int ag_crv_find_bs(double t, AG_CURVE *crv) {
  if (!crv || !crv->bs0) return 0;
  AG_SPLINE *x = cursor(crv, &t);
  if (t > end_of(x)) return search_forward(crv, x, t, false, crv->bs0->prev);
  if (t < start_of(x)) return search_backward(crv, x, t, false);
  return 1;
}

int ag_crv_find_bs_fwd(double t, AG_CURVE *crv) {
  if (!crv || !crv->bs0) return 0;
  AG_SPLINE *x = cursor(crv, &t);
  if (t > end_of(x)) return search_forward(crv, x, t, false, crv->bs0->prev);
  if (t <= start_of(x)) return search_backward(crv, x, t, true);
  return 1;
}

int ag_crv_find_bs_back(double t, AG_CURVE *crv) {
  if (!crv || !crv->bs0) return 0;
  AG_SPLINE *x = cursor(crv, &t);
  if (t >= end_of(x)) return search_forward(crv, x, t, true, crv->bs0);
  if (t < start_of(x)) return search_backward(crv, x, t, false);
  return 1;
}

int ag_crv_domain(const AG_CURVE *crv, double *domain) {
  if (!crv || !crv->bs0 || !domain) return -1;
  const AG_SPLINE *first = crv->bs0;
  const AG_SPLINE *last = crv->nbs == 1 ? first : first->prev;
  if (!last || !first->node0 || !first->node0->t || !last->noden || !last->noden->t)
    return -1;
  domain[0] = start_of(first);
  domain[1] = end_of(last);
  return 0;
}

int ag_crv_snap_t_end(const AG_CURVE *crv, double *t) {
  double dom[2];
  if (!t || ag_crv_domain(crv, dom) != 0) return -2;
  if (*t < dom[0] + AG_CRV_T_TOL) {
    *t = dom[0];
    return -1;
  }
  if (*t > dom[1] - AG_CRV_T_TOL) {
    *t = dom[1];
    return 1;
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Spans
 * ------------------------------------------------------------------------ */

/* The curve's current piece and its current span's start node. */
static AG_SPLINE *current_span(const AG_CURVE *crv, AG_CNODE **node) {
  AG_SPLINE *bs = crv->bs ? crv->bs : crv->bs0;
  *node = bs && bs->node ? bs->node : bs ? bs->node0 : nullptr;
  return bs;
}

/* The piece and start node of the span next to the curve's current span
 * (forward or backward): 1, or 0 at an open end or for a null curve. */
static int step_span(AG_CURVE *crv, bool forward, AG_SPLINE **bs_out, AG_CNODE **node_out) {
  AG_SPLINE *bs = nullptr;
  AG_CNODE *node = nullptr;
  int result = 0;
  if (crv && crv->bs0) {
    AG_CNODE *x = nullptr;
    AG_SPLINE *piece = current_span(crv, &x);
    AG_CNODE *const edge = forward ? piece->noden->prev : piece->node0;
    AG_SPLINE *const end_piece = forward ? crv->bs0->prev : crv->bs0;
    if (x && x != edge) {
      AG_CNODE *y = nullptr;
      if (forward) {
        // Forward to the last node of the next run.
        y = x->next;
        while (y->next && y->next->t == y->t && y != edge) y = y->next;
      } else {
        // Back past the rest of x's run to the last node of the run before.
        y = x->prev;
        while (y && y != edge && y->next->t == y->t) y = y->prev;
      }
      bs = piece;
      node = y;
      result = y != nullptr;
    } else if (!(piece == end_piece && crv->form == 0)) {
      bs = crv->nbs == 1 ? piece : forward ? piece->next : piece->prev;
      node = forward ? bs->node0 : bs->noden->prev;
      result = 1;
    }
  }
  if (bs_out) *bs_out = bs;
  if (node_out) *node_out = node;
  return result;
}

int ag_crv_prev_span(AG_CURVE *crv, AG_SPLINE **bs_out, AG_CNODE **node_out) {
  return step_span(crv, false, bs_out, node_out);
}

int ag_crv_next_span(AG_CURVE *crv, AG_SPLINE **bs_out, AG_CNODE **node_out) {
  return step_span(crv, true, bs_out, node_out);
}

int ag_crv_advance_span(AG_CURVE *crv) {
  AG_SPLINE *bs = nullptr;
  AG_CNODE *node = nullptr;
  const int result = ag_crv_next_span(crv, &bs, &node);
  if (result) {
    crv->bs = bs;
    bs->node = node;
  }
  return result;
}

int ag_bs_nspans(const AG_SPLINE *bs) {
  if (!bs || !bs->node0 || !bs->noden) return 0;
  int count = 0;
  for (const AG_CNODE *x = bs->node0; x && x != bs->noden && x->next; x = x->next)
    if (x->next->t != x->t && *x->next->t != *x->t) count++;
  return count;
}

double *ag_bs_last_cp(const AG_SPLINE *bs) {
  if (!bs || !bs->noden) return nullptr;
  const AG_CNODE *x = bs->noden;
  for (int i = 1; i < bs->m && x; i++) x = x->next;
  return x ? x->Pw : nullptr;
}

int ag_bs_node_skip(const AG_CNODE *node, int k, int base) {
  int steps = 0;
  const AG_CNODE *x = node;
  for (int i = 0; i < k && x; i++) {
    const double *t = x->t;
    while (x && x->t == t) {
      x = x->next;
      steps++;
    }
  }
  return base + steps;
}
