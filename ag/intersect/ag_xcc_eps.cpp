/* ag_xcc_eps.cpp: the entry of curve/curve intersection: box tests, the
 * closed forms for pairs of single splines, and otherwise the bisection
 * of both curves down to pairs of Bezier spans, each handed to the closed
 * forms or the two-piece solver.  Pairs are pruned by box before any span
 * is extracted, a leaf's box is tightened to its span's once, and the
 * pair stack runs depth first so that trees are freed as they go. */
#include <math.h>

#include "ag_xcc_int.h"

AG_PLY_DAT *ag_ply_dat_of_span(AG_SCV_NODE *node, int dim) {
  AG_SCV_PIECE *p = node->piece;
  AG_PLY_DAT *r = ag_ply_dat_new(dim);
  if (!r) return nullptr;
  p->spline->node = p->node;
  r->bez = ag_bs_bez_span(p->spline, nullptr);
  if (!r->bez) {
    ag_ply_dat_free(&r);
    return nullptr;
  }
  r->bez->ctype = AG_BEZIER;
  r->bez->node = r->bez->node0;
  AG_MMBOX *box = ag_bs_box_calc(r->bez);
  if (p->count && box) {
    ag_box_copy(box, node->box, dim);
    p->count = 0;
  }
  return r;
}

void ag_xcc_span_pair(AG_SCV_NODE *a, AG_SCV_NODE *b, AG_XCC_HEADER *xcch, int dim,
                      int *status) {
  const bool fresh = a->piece->count != 0 || b->piece->count != 0;
  AG_PLY_DAT *pa = ag_ply_dat_of_span(a, dim);
  AG_PLY_DAT *pb = pa ? ag_ply_dat_of_span(b, dim) : nullptr;
  if (!pa || !pb) {
    ag_ply_dat_free(&pa);
    *status = AG_XCC_NO_MEMORY;
    return;
  }
  AG_CCXD *ring = nullptr;
  // The tightened boxes may now be apart (the tolerance, not its square,
  // as the bound: a little slack for the span test to come).
  if (!fresh || ag_box_box_dist2(a->box, b->box, dim) <= xcch->eps) {
    AG_CURVE wa, wb;
    ag_xcc_wrap(&wa, pa->bez);
    ag_xcc_wrap(&wb, pb->bez);
    AG_XCC_HEADER work;
    ag_xcc_work_init(&work, xcch->eps, &wa, &wb);
    int st = 0;
    if (ag_xcc_eps2(&work, &st)) {
      if (st) *status = st == AG_XCC_NO_MEMORY ? st : 1;
      ring = work.ccxd0;
    } else {
      AG_PLY2_PAIR pair = {xcch->eps, pa, pb, nullptr};
      ag_ply2_x(&pair, &st);
      if (st) *status = 2;
      ring = pair.ring;
    }
  }
  if (ring) {
    if (!xcch->ccxd0) xcch->ccxd0 = ring;
    else ag_xcc_take_pts(xcch, &ring);
  }
  ag_ply_dat_free(&pa);
  ag_ply_dat_free(&pb);
}

/* 1 when node's box lies inside other's. */
static int inside(const AG_SCV_NODE *node, const AG_SCV_NODE *other, int dim) {
  return ag_box_in_box(node->box, other->box, dim);
}

void ag_xcc_general(AG_XCC_HEADER *xcch, int *status) {
  AG_CURVE *ca = xcch->crvA, *cb = xcch->crvB;
  const int dim = ca->dim;
  const double e = xcch->eps + AG_XCC_DIST_ZERO, e2 = e * e;
  AG_MMBOX *ba = ag_box(ca), *bb = ag_box(cb);
  if (ba && bb && ag_box_box_dist2(ba, bb, dim) > e2) return;
  AG_SCV_NODE *ra = ag_scv_node_new(ca), *rb = ag_scv_node_new(cb);
  AG_SCV_PAIR *stack = nullptr;
  if (!ra || !rb || ag_scv_pair_push(ra, rb, &stack)) {
    ag_scv_node_free(&ra, dim);
    ag_scv_node_free(&rb, dim);
    *status = AG_XCC_NO_MEMORY;
    return;
  }
  AG_SCV_NODE *a, *b;
  while (ag_scv_pair_pop(&a, &b, &stack)) {
    if (ag_box_box_dist2(a->box, b->box, dim) < e2) {
      AG_SCV_NODE *la[2], *lb[2];
      int na = 0, nb = 0;
      const int leafA = ag_scv_split(a, &na, la, dim), leafB = ag_scv_split(b, &nb, lb, dim);
      if (leafA < 0 || leafB < 0) {
        *status = AG_XCC_NO_MEMORY;
      } else if (leafA && leafB) {
        int st = 0;
        ag_xcc_span_pair(a, b, xcch, dim, &st);
        if (st) *status = st;
      } else {
        if (!leafA && !leafB) {
          if (inside(a, b, dim)) {
            na = 1;
            la[0] = a;
          } else if (inside(b, a, dim)) {
            nb = 1;
            lb[0] = b;
          }
        }
        for (int i = 0; i < na; i++)
          for (int j = 0; j < nb; j++)
            if (ag_scv_pair_push(la[i], lb[j], &stack)) *status = AG_XCC_NO_MEMORY;
      }
    }
    ag_scv_node_free(&a, dim);
    ag_scv_node_free(&b, dim);
  }
}

void ag_xcc_eps(AG_XCC_HEADER *xcch, int *status) {
  *status = 0;
  if (!xcch || !xcch->crvA || !xcch->crvB || xcch->crvA == xcch->crvB) return;
  AG_CURVE *ca = xcch->crvA, *cb = xcch->crvB;
  if (xcch->eps < AG_XCC_DIST_ZERO) xcch->eps = AG_XCC_DIST_ZERO;
  // The box test reads the dimension both curves have, so that curves of
  // different dimensions are reported below rather than read past.
  const int dim = ca->dim < cb->dim ? ca->dim : cb->dim;
  AG_MMBOX *ba = ag_box(ca), *bb = ag_box(cb);
  if (ba && bb && !ag_box_overlap_tol(ba, bb, xcch->eps, dim)) return;
  if (ca->form < 0 || cb->form < 0) {
    *status = 1;
    return;
  }
  if (ca->dim != cb->dim) {
    *status = 4;
    return;
  }
  if (!ca->bs0 || !cb->bs0) return;
  ca->bs = ca->bs0;
  cb->bs = cb->bs0;
  int st = 0;
  bool done = false;
  if (ca->nbs == 1 && cb->nbs == 1) {
    done = ag_xcc_eps2(xcch, &st) != 0;
    if (st) *status = 2;
  }
  if (!done) {
    st = 0;
    ag_xcc_general(xcch, &st);
    if (st) *status = 3;
  }
  ag_ccxd_merge_flags(xcch);
}
