/* ag_bs_join.cpp: putting splines together: appending one spline to
 * another that it meets (a C0 joint of full multiplicity, the second
 * rescaled so that rational weights agree), the tested join, joining the
 * consecutive pieces of a curve, and adding a ring of splines to a curve
 * with their parameters made continuous. */
#include <math.h>

#include "ag_o_crv.h"
#include "ag_work.h"

/* Points up to this dimension stay on the stack. */
#define AG_JOIN_STACK_DIM 16

/* The weight of a rational spline at its start (end 0) or end: the end
 * control point's weight when that end is clamped, else the weight
 * component of the homogeneous point evaluated on the end span. */
static double end_weight(AG_SPLINE *bs, int end) {
  const int d = bs->dim;
  if (ag_bs_end_clamped(bs, end)) {
    const double *P = end ? ag_bs_last_cp(bs) : bs->node0->Pw;
    return P[d];
  }
  AG_WORK<double, AG_JOIN_STACK_DIM + 1> H((size_t)d + 1);
  if (!H.ok()) return 1.0;
  AG_CPOINT point = {nullptr, nullptr, H.p};
  AG_CNODE *const saved = bs->node;
  bs->node = end ? bs->noden->prev : bs->node0;
  const int r = ag_eval_bs_homog(end ? ag_bs_t1(bs) : ag_bs_t0(bs), 0, bs, &point);
  bs->node = saved;
  return r == 0 ? H.p[d] : 1.0;
}

int ag_bs_append(AG_SPLINE *a, AG_SPLINE **pb) {
  AG_SPLINE *b = *pb;
  const int m = a->m, d = a->dim;
  const double ta = ag_bs_t1(a);
  // Boxes left pending are computed from the points before the joint
  // changes them: the joined box is their union.
  ag_bs_box(a);
  ag_bs_box(b);
  if (fabs(ta - ag_bs_t0(b)) <= AG_CRV_T_TOL) {
    *b->node0->t = ta;
    ag_bs_span_index_drop(b);
  } else {
    ag_bs_set_start(ta, b);
  }
  if (a->rat) {
    const double wa = end_weight(a, 1), wb = end_weight(b, 0);
    if (wa != wb && wb != 0.0) {
      const double f = wa / wb;
      for (AG_CNODE *x = b->node0; x; x = x->next) {
        if (b->rat == -1)
          ag_v_scale(f, x->Pw, x->Pw, d + 1);
        else
          x->Pw[d] *= f;
      }
    }
  }
  // Splice a's last node to the node after b's node0; b's node0 and the
  // m-1 nodes before it go (their knot double unless a survivor shares it).
  AG_CNODE *const a_last = ag_bs_last_node(a), *const b_rest = b->node0->next;
  // The nodes that move to a take their points out of b's block; should
  // a copy fail, a takes the block along instead (after b's first nodes
  // have gone, which b's block still holds).
  const bool copied = ag_bs_pts_unshare(b, b_rest, nullptr) == 0;
  AG_CNODE *x = ag_bs_first_node(b);
  for (int i = 0; i < m && x; i++) {
    AG_CNODE *next = x->next;
    ag_bs_db_node(b, &x);
    x = next;
  }
  a_last->next = b_rest;
  if (b_rest) b_rest->prev = a_last;
  a->noden = b->noden;
  a->n += m + b->n - 1;
  b->node0 = b->noden = b->node = nullptr;
  if (!copied) ag_bs_pts_adopt(a, b);
  if (a->box && b->box && a->box->min[0] <= a->box->max[0] && b->box->min[0] <= b->box->max[0])
    ag_box_union(a->box, b->box, a->box, d);
  else
    ag_box_empty(a->box);
  ag_db_bs(pb);
  ag_bs_span_index_drop(a);
  a->node = a->node0;
  a->ctype = 0;
  ag_prop_free_all(&a->prop);
  AG_WORK<double, 2 * AG_JOIN_STACK_DIM> ends(2 * (size_t)d);
  a->form = 0;
  if (ends.ok() && ag_bs_end_pt_eval(a, 0, ends.p) == 0 && ag_bs_end_pt_eval(a, 1, ends.p + d) == 0 &&
      ag_v_dist2(ends.p, ends.p + d, d) <= AG_CRV_PT_TOL2)
    a->form = 1;
  return a->form;
}

int ag_bs_join(AG_SPLINE *a, AG_SPLINE **pb) {
  if (!a || !pb || !*pb || !a->node0 || !(*pb)->node0) return -2;
  AG_SPLINE *b = *pb;
  if (a->dim != b->dim || a->form != 0 || b->form != 0 || a->dim > AG_JOIN_STACK_DIM) return -2;
  double Pa[AG_JOIN_STACK_DIM], Pb[AG_JOIN_STACK_DIM];
  if (ag_bs_end_pt_eval(a, 1, Pa) != 0 || ag_bs_end_pt_eval(b, 0, Pb) != 0) return -2;
  if (ag_v_dist2(Pa, Pb, a->dim) > AG_CRV_PT_TOL2) return -2;
  if (a->m != b->m || a->rat != b->rat) return -1;
  return ag_bs_append(a, pb);
}

void ag_crv_join_pieces(double t, AG_CURVE *crv) {
  if (!crv || !crv->bs0) return;
  bool gap = false, closed = false;
  AG_SPLINE *x = crv->bs0;
  while (x->next != crv->bs0) {
    AG_SPLINE *next = x->next;
    const int r = ag_bs_join(x, &next);
    if (r >= 0) {
      crv->nbs--;
      if (r == 1) {
        closed = true;
        x = x->next;
      }
    } else {
      if (r == -2) gap = true;
      x = x->next;
    }
  }
  crv->bs = crv->bs0;
  if (crv->nbs == 1)
    crv->form = crv->bs0->form;
  else
    crv->form = gap || closed ? -1 : 0;
  ag_crv_set_start(t, crv);
}

/* Longest ring walked while its back links are repaired. */
#define AG_RING_MAX_WALK (1 << 24)

/* Makes a spline with a missing ring link a ring of itself (its
 * neighbours' links to it cleared) and repairs the back links of its
 * ring. */
static void mend_ring(AG_SPLINE *bs) {
  if (!bs->next || !bs->prev) {
    if (bs->next && bs->next->prev == bs) bs->next->prev = nullptr;
    if (bs->prev && bs->prev->next == bs) bs->prev->next = nullptr;
    bs->next = bs->prev = bs;
    return;
  }
  AG_SPLINE *x = bs;
  for (int steps = 0; steps < AG_RING_MAX_WALK; steps++) {
    AG_SPLINE *next = x->next;
    if (!next) {  // a chain: close it back to bs
      x->next = bs;
      next = bs;
    }
    next->prev = x;
    if (next == bs) return;
    x = next;
  }
}

/* Extends *box by the spline's box; a spline without one empties *box,
 * which is then recomputed from the pieces when next asked, and stops
 * the extension. */
static void extend(AG_MMBOX **box, AG_SPLINE *bs, int d) {
  if (const AG_MMBOX *b = ag_box(bs)) {
    ag_box_union(*box, b, *box, d);
  } else {
    ag_box_empty(*box);
    *box = nullptr;
  }
}

void ag_crv_add_bs(AG_CURVE *crv, AG_SPLINE *bs) {
  if (!crv || !bs) return;
  mend_ring(bs);
  const int d = crv->dim;
  AG_SPLINE *const first = crv->bs0;
  AG_MMBOX *box = first ? ag_box(crv) : nullptr;
  if (first && crv->form != -1) ag_bs_set_start(ag_bs_t1(first->prev), bs);
  if (!first) {
    crv->bs0 = crv->bs = bs;
    const AG_MMBOX *b = ag_box(bs);
    if (b && (crv->box || (crv->box = ag_bld_mmbox(d)))) {
      ag_box_copy(b, crv->box, d);
      box = crv->box;
    } else {
      ag_box_empty(crv->box);  // recomputed from the pieces when asked
    }
  } else if (box) {
    extend(&box, bs, d);
  }
  crv->nbs++;
  for (AG_SPLINE *x = bs->next; x != bs; x = x->next) {
    crv->nbs++;
    if (crv->form != -1) ag_bs_set_start(ag_bs_t1(x->prev), x);
    if (box) extend(&box, x, d);
  }
  if (first) {
    // bs's ring goes between the old last piece and bs0.
    AG_SPLINE *old_last = first->prev, *bs_last = bs->prev;
    old_last->next = bs;
    bs->prev = old_last;
    bs_last->next = first;
    first->prev = bs_last;
  }
}

void ag_crv_add_bs_w(AG_CURVE *crv, AG_SPLINE *bs) { ag_crv_add_bs(crv, bs); }
