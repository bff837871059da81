/* ag_bnd_util.cpp: small operations on boundary loops: a list of spare
 * loop records that edge rings take their loop from, a test point just
 * beside a loop, span counts, and the recognition of a loop that runs
 * exactly around its surface's parameter rectangle. */
#include <cmath>

#include "ag_o_topo.h"

/* The test point's offset from the loop, per unit of the loop's size. */
#define AG_BND_SIDE_STEP 2e-10

/* ------------------------------------------------------------------------
 * Spare loop records
 * ------------------------------------------------------------------------ */

AG_BOUNDARY *ag_bnd_take(AG_TEDGE *ring, AG_BOUNDARY **spare) {
  if (spare && *spare) {
    AG_BOUNDARY *bnd = *spare;
    *spare = ag_ring_successor(bnd);
    ag_ring_unlink(bnd);
    bnd->next = bnd->prev = bnd;
    bnd->te0 = ring;
    return bnd;
  }
  return ag_bld_bnd(nullptr, nullptr, nullptr, -1, ring);
}

void ag_bnd_to_list(AG_BOUNDARY *bnd, AG_BOUNDARY **spare) {
  if (!bnd || !spare) return;
  ag_ring_unlink(bnd);
  ag_ring_append(bnd, spare);
}

AG_BOUNDARY *ag_bnd_unlink_to_list(AG_BOUNDARY *bnd, AG_BOUNDARY *head, AG_BOUNDARY **spare) {
  if (!bnd) return nullptr;
  const bool member = ag_ring_each(head, [bnd](AG_BOUNDARY *b) { return b == bnd ? 1 : 0; });
  if (!member) return head;
  AG_BOUNDARY *result = bnd == head ? ag_ring_successor(bnd) : head;
  bnd->te0 = nullptr;
  ag_bnd_to_list(bnd, spare);
  return result;
}

void ag_bnd_list_free(AG_BOUNDARY **spare) {
  if (!spare) return;
  while (*spare) {
    AG_BOUNDARY *bnd = *spare;
    *spare = ag_ring_successor(bnd);
    // Detached from its ring and its edges, the delete touches nothing
    // but the record itself.
    ag_ring_unlink(bnd);
    bnd->te0 = nullptr;
    bnd->owner = nullptr;
    ag_db_bnd(&bnd);
  }
}

/* ------------------------------------------------------------------------
 * Test points and spans
 * ------------------------------------------------------------------------ */

/* The point beside the middle of the first span of the loop's first
 * p-curve, on the side given (+1 left, -1 right): the evaluation's
 * answer, -1 without one. */
static int pt_beside(AG_BOUNDARY *bnd, int side, double *out) {
  if (!bnd || !bnd->te0 || !bnd->te0->pedge || !bnd->te0->pedge->bs0 || !bnd->box) return -1;
  const AG_MMBOX *b = bnd->box;
  const double gap = std::hypot(b->max[0] - b->min[0], b->max[1] - b->min[1]);
  double s = gap + (b->min[0] + b->min[1] + b->max[0] + b->max[1]) / 2;
  if (s < 1) s = 1;
  const double h = AG_BND_SIDE_STEP * s;
  AG_SPLINE *bs = bnd->te0->pedge->bs0;
  bs->node = bs->node0;
  if (!bs->node0 || !bs->node0->next) return -1;
  const double t = (*bs->node0->t + *bs->node0->next->t) / 2;
  double P[3], D[3];
  const int r = ag_eval_bs_d1(t, bs, P, D);
  out[0] = P[0] - side * h * D[1];
  out[1] = P[1] + side * h * D[0];
  return r;
}

int ag_bnd_pt_left(AG_BOUNDARY *bnd, double *out) { return pt_beside(bnd, 1, out); }

int ag_bnd_pt_right(AG_BOUNDARY *bnd, double *out) { return pt_beside(bnd, -1, out); }

int ag_bnd_count_spans(AG_BOUNDARY *bnd) {
  if (!bnd) return 0;
  int count = 0;
  ag_ring_each(bnd->te0, [&count](AG_TEDGE *te) {
    if (!te->pedge) return 0;
    AG_SPLINE *bs = te->pedge->bs0;
    for (int i = 0; i < te->pedge->nbs && bs; i++, bs = bs->next)
      for (AG_CNODE *nd = bs->node0; nd && nd != bs->noden && nd->next; nd = nd->next)
        if (nd->t != nd->next->t) count++;
    return 0;
  });
  return count;
}

/* ------------------------------------------------------------------------
 * The parameter rectangle as a loop
 * ------------------------------------------------------------------------ */

int ag_bnd_is_quad(AG_BOUNDARY *bnd) {
  if (!bnd || !bnd->owner || !bnd->owner->srf || ag_ring_count(bnd->te0) != 4) return 0;
  const AG_SURFACE *srf = bnd->owner->srf;
  if (!srf->node0 || !srf->noden) return 0;
  const double ua = *srf->node0->u, va = *srf->node0->v;
  const double ub = *srf->noden->u, vb = *srf->noden->v;
  const double tu = 100 * ag_mach_eps * (std::fabs(ua) + std::fabs(ub));
  const double tv = 100 * ag_mach_eps * (std::fabs(va) + std::fabs(vb));
  const double cu[5] = {ua, ub, ub, ua, ua}, cv[5] = {va, va, vb, vb, va};
  const auto at = [&](const double *P, int k) {
    return std::fabs(P[0] - cu[k]) <= tu && std::fabs(P[1] - cv[k]) <= tv;
  };
  bool used[4] = {false, false, false, false};
  bool forward = false, reversed = false, toleranced = false;
  const int bad = ag_ring_each(bnd->te0, [&](AG_TEDGE *te) {
    const AG_CURVE *pc = te->pedge;
    if (!pc || !pc->bs0) return 1;
    const AG_SPLINE *first = pc->bs0;
    if (first->m != 1 || first->n != 1 || first->rat) return 1;
    const AG_SPLINE *last = first->prev ? first->prev : first;
    const double *S = first->node0->Pw, *E = last->noden->Pw;
    if (last->m != 1) {
      const AG_CNODE *nd = last->noden;
      for (int i = 1; i < last->m && nd->next; i++) nd = nd->next;
      E = nd->Pw;
    }
    if (te->pe_tol != 0.0) toleranced = true;
    for (int k = 0; k < 4; k++) {
      if (used[k]) continue;
      if (at(S, k) && at(E, k + 1)) {
        used[k] = forward = true;
        return 0;
      }
      if (at(S, k + 1) && at(E, k)) {
        used[k] = reversed = true;
        return 0;
      }
    }
    return 1;
  });
  if (bad || forward == reversed) return 0;
  const int size = toleranced ? 2 : 1;
  return forward ? size : -size;
}

/* ------------------------------------------------------------------------
 * Monotone loops, loop inside loop
 * ------------------------------------------------------------------------ */

/* Loop boxes equal within this are taken as nested (a hole on the outer
 * loop's extent). */
#define AG_BND_BOX_EQ_TOL 1e-11

int ag_bnd_make_mono(AG_BOUNDARY *bnd, int *status) {
  if (!bnd || !bnd->te0) return 0;
  AG_FACE *face = bnd->owner;
  AG_SURFACE *srf = face ? face->srf : nullptr;
  int treated = 0;
  const int n = ag_ring_count(bnd->te0);
  AG_TEDGE *te = bnd->te0;
  for (int i = 0; i < n; i++) {
    AG_TEDGE *next = te->next;
    if (te->mono == 0) {
      ag_sh_edge_pass(te, te, srf, status);
      if (status && *status) return 0;
      treated++;
    }
    te = next;
  }
  if (treated) ag_bnd_set_box(bnd);
  return treated;
}

int ag_face_make_mono(AG_FACE *face, int *status) {
  if (!face) return 0;
  int treated = 0;
  const int r = ag_ring_each(face->ob, [&](AG_BOUNDARY *bnd) {
    treated += ag_bnd_make_mono(bnd, status);
    return status && *status ? 1 : 0;
  });
  return r ? 0 : treated;
}

int ag_bnd_in_bnd(AG_BOUNDARY *A, AG_BOUNDARY *B, int *status) {
  if (!A || !B) return 0;
  ag_bnd_make_mono(A, status);
  if (status && *status) return 0;
  ag_bnd_make_mono(B, status);
  if (status && *status) return 0;
  if (!A->box || !B->box) return 0;
  if (!ag_box_in_box(A->box, B->box, 2) && !ag_box_eq_tol(A->box, B->box, AG_BND_BOX_EQ_TOL, 2))
    return 0;
  double P[2];
  if ((A->btype ? ag_bnd_pt_right(A, P) : ag_bnd_pt_left(A, P)) < 0) return 0;
  if (B->btype != 0 && B->btype != 1) return 0;
  return ag_pt_in_bnd(P[0], P[1], B->te0, 1, nullptr) == 1 ? 1 : 0;
}
