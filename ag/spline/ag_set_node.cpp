/* ag_set_node.cpp: filling a freshly built spline node by node (knot
 * cells, control points and weights behind the node cursor), periodic
 * continuation of knots past the domain ends, and the knots laid out in
 * an array indexed from the domain start. */
#include "ag/ag.h"

/* Gives node x the knot cell cell, freeing the cell x held before when no
 * neighbour shares it.  Runs of one cell are consecutive, so a run is
 * re-assigned from its outer end inward: each old cell stays until its
 * last holder lets it go. */
static void node_take_knot(AG_CNODE *x, double *cell) {
  double *old = x->t;
  x->t = cell;
  if (old && old != cell && !(x->prev && x->prev->t == old) && !(x->next && x->next->t == old))
    ag_mem_release(old);
}

static double *new_cell(double t) {
  double *cell = (double *)ag_mem_alloc(sizeof(double));
  if (cell) *cell = t;
  return cell;
}

static void node_set_point(const AG_SPLINE *bs, AG_CNODE *x, const double *P, double w) {
  ag_v_copy(P, x->Pw, bs->dim);
  if (bs->rat) x->Pw[bs->dim] = w;
}

int ag_set_node0(AG_SPLINE *bs, double t, const double *P, double w) {
  if (!bs || !bs->node0 || !bs->node0->Pw || !P) return -1;
  double *cell = new_cell(t);
  if (!cell) return -1;
  AG_CNODE *x = bs->node0;
  for (int i = 1; i < bs->m && x->prev; i++) x = x->prev;
  // The degree - 1 nodes before node0, outermost first, then node0.
  for (;; x = x->next) {
    node_take_knot(x, cell);
    if (x == bs->node0) break;
  }
  bs->node = bs->node0;
  node_set_point(bs, bs->node0, P, w);
  ag_bs_span_index_drop(bs);
  return 0;
}

int ag_set_node_next(AG_SPLINE *bs, const double *t, const double *P, double w) {
  if (!bs || !bs->node || !P) return -1;
  AG_CNODE *prev = bs->node, *x = prev->next;
  if (!x || !x->Pw) return -1;
  double *cell = t ? new_cell(*t) : prev->t;
  if (!cell) return -1;
  node_take_knot(x, cell);
  node_set_point(bs, x, P, w);
  bs->node = x;
  ag_bs_span_index_drop(bs);
  return 0;
}

int ag_bs_per_knots(AG_SPLINE *bs) {
  if (!bs || !bs->node0 || !bs->noden || !bs->node0->t || !bs->noden->t) return -1;
  const double t0 = *bs->node0->t, tn = *bs->noden->t;
  const int extra = bs->m - 1;
  // The outer nodes, outermost first on each side.
  AG_CNODE *ahead = bs->noden, *behind = bs->node0;
  for (int i = 0; i < extra; i++) {
    ahead = ahead ? ahead->next : nullptr;
    behind = behind ? behind->prev : nullptr;
  }
  if (extra > 0 && (!ahead || !behind)) return -1;
  for (int i = extra; i >= 1; i--, ahead = ahead->prev) {
    const AG_CNODE *from = bs->node0;
    for (int k = 0; k < i && from; k++) from = from->next;
    if (!from || !from->t) return -1;
    double *cell = new_cell(tn + (*from->t - t0));
    if (!cell) return -1;
    node_take_knot(ahead, cell);
  }
  for (int i = extra; i >= 1; i--, behind = behind->next) {
    const AG_CNODE *back = bs->noden;
    for (int k = 0; k < i && back; k++) back = back->prev;
    if (!back || !back->t) return -1;
    double *cell = new_cell(t0 - (tn - *back->t));
    if (!cell) return -1;
    node_take_knot(behind, cell);
  }
  ag_bs_span_index_drop(bs);
  return 0;
}

void ag_bs_knots_to_array(const AG_SPLINE *bs, double *knots) {
  AG_CNODE *x = ag_bs_first_node(bs);
  if (!x) return;
  for (int i = 1 - bs->m; x; x = x->next, i++) knots[i] = *x->t;
}
