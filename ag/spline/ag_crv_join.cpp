/* ag_crv_join.cpp: putting curves together and taking them apart by their
 * joints: concatenation, joining two curves at a shared end, breaking a
 * disconnected curve into connected runs, merging a curve list into one
 * curve, simplifying tangent-continuous pieces into as few as possible,
 * and cutting pieces at their kinks. */
#include <math.h>

#include "ag_o_crv.h"
#include "ag_work.h"

/* Points up to this dimension stay on the stack. */
#define AG_CRV_JOIN_STACK_DIM 16

/* Cuts bs out of the curve's ring (bs0 moves on when it was bs0). */
static void unlink_piece(AG_CURVE *crv, AG_SPLINE *bs) {
  if (crv->nbs <= 1 || bs->next == bs) {
    crv->bs0 = crv->bs = nullptr;
    crv->nbs = 0;
  } else {
    if (crv->bs0 == bs) crv->bs0 = bs->next;
    bs->prev->next = bs->next;
    bs->next->prev = bs->prev;
    crv->nbs--;
    crv->bs = crv->bs0;
  }
  bs->next = bs->prev = bs;
}

AG_CURVE *ag_crv_concat(AG_CURVE *a, AG_CURVE *b) {
  if (!a) return ag_crv_copy(b, nullptr);
  if (!b) return a;
  if (!a->bs0) {
    if (b->box && (a->box || (a->box = ag_bld_mmbox(a->dim)))) ag_box_copy(b->box, a->box, a->dim);
    a->bs0 = a->bs = b->bs0;
  } else if (b->bs0) {
    if (a->form != -1) ag_crv_set_start(ag_bs_t1(a->bs0->prev), b);
    AG_MMBOX *box = ag_box(a);
    const AG_MMBOX *other = ag_box(b);
    if (box && other)
      ag_box_union(box, other, box, a->dim);
    else
      ag_box_empty(a->box);
    AG_SPLINE *a_last = a->bs0->prev, *b_last = b->bs0->prev;
    a_last->next = b->bs0;
    b->bs0->prev = a_last;
    b_last->next = a->bs0;
    a->bs0->prev = b_last;
  }
  a->nbs += b->nbs;
  b->bs0 = b->bs = nullptr;
  b->nbs = 0;
  ag_crv_set_form(a);
  return a;
}

AG_CURVE *ag_crv_join_ends(AG_CURVE **pa, AG_CURVE **pb) {
  if (!pa || !pb || !*pa || !*pb) return nullptr;
  AG_CURVE *a = *pa, *b = *pb;
  const int d = a->dim;
  if (d != b->dim || d < 1 || d > AG_CRV_JOIN_STACK_DIM || !a->bs0 || !b->bs0) return nullptr;
  double a0[AG_CRV_JOIN_STACK_DIM], a1[AG_CRV_JOIN_STACK_DIM];
  double b0[AG_CRV_JOIN_STACK_DIM], b1[AG_CRV_JOIN_STACK_DIM];
  ag_crv_end_pt(a, 0, a0);
  ag_crv_end_pt(a, 1, a1);
  ag_crv_end_pt(b, 0, b0);
  ag_crv_end_pt(b, 1, b1);
  const double tol = AG_CRV_PT_TOL2;
  AG_CURVE *joined = nullptr;
  if (ag_v_dist2(a1, b0, d) <= tol) {
    joined = ag_crv_concat(a, b);
    ag_db_crv(&b);
  } else if (ag_v_dist2(a1, b1, d) <= tol) {
    ag_crv_reverse(b);
    joined = ag_crv_concat(a, b);
    ag_db_crv(&b);
  } else if (ag_v_dist2(a0, b1, d) <= tol) {
    joined = ag_crv_concat(b, a);
    ag_db_crv(&a);
  } else if (ag_v_dist2(a0, b0, d) <= tol) {
    ag_crv_reverse(b);
    joined = ag_crv_concat(b, a);
    ag_db_crv(&a);
  } else {
    return nullptr;
  }
  *pa = *pb = nullptr;
  return joined;
}

/* ------------------------------------------------------------------------
 * Runs and lists
 * ------------------------------------------------------------------------ */

/* True when P and Q lie within the run tolerance. */
static bool chain_close(const double *P, const double *Q, int d) {
  return ag_v_dist2(P, Q, d) <= AG_CRV_RUN_TOL2;
}

/* Restarts or joins a run at t and settles its form and box. */
static void finish_run(double t, AG_CURVE *run, int join) {
  run->bs = run->bs0;
  if (join) {
    ag_crv_join_pieces(t, run);
  } else {
    run->form = 0;
    ag_crv_set_start(t, run);
  }
  ag_crv_set_form(run);
  ag_crv_changed(run);
}

/* Moves the pieces of crv that continue run at either end into it until
 * none does. */
static void grow_run(AG_CURVE *crv, AG_CURVE *run) {
  const int d = crv->dim;
  double rs[AG_CRV_JOIN_STACK_DIM], re[AG_CRV_JOIN_STACK_DIM];
  double ps[AG_CRV_JOIN_STACK_DIM], pe[AG_CRV_JOIN_STACK_DIM];
  bool moved = true;
  while (moved && crv->bs0) {
    moved = false;
    ag_crv_end_pt(run, 0, rs);
    ag_crv_end_pt(run, 1, re);
    AG_SPLINE *x = crv->bs0;
    for (int i = 0, n = crv->nbs; i < n && !moved; i++, x = x->next) {
      ag_bs_end_pt(x, 0, ps);
      ag_bs_end_pt(x, 1, pe);
      if (chain_close(ps, re, d)) {
        unlink_piece(crv, x);
        ag_crv_link_last(run, x);
        moved = true;
      } else if (chain_close(pe, rs, d)) {
        unlink_piece(crv, x);
        ag_crv_link_last(run, x);
        run->bs0 = x;  // the ring turns so that x leads
        moved = true;
      }
    }
  }
}

AG_CRVS_LIST *ag_crv_split_runs(double t, AG_CURVE *crv, int join, AG_CRVS_LIST **plist) {
  if (!crv || !crv->bs0 || !plist || crv->dim > AG_CRV_JOIN_STACK_DIM) return nullptr;
  if (!*plist && !(*plist = ag_bld_crvl(nullptr))) return nullptr;
  AG_CRVS_LIST *list = *plist;
  if (crv->form == -1 && crv->nbs > 1) {
    while (crv->bs0) {
      AG_CURVE *run = ag_bld_crv(crv->dim);
      if (!run) break;
      run->form = -1;  // the pieces keep their parameters while they gather
      AG_SPLINE *first = crv->bs0;
      unlink_piece(crv, first);
      ag_crv_link_last(run, first);
      grow_run(crv, run);
      finish_run(t, run, join);
      if (ag_crvl_add(list, run) != 0) ag_db_crv(&run);
    }
    // Pieces not gathered (a run could not be allocated) stay with crv,
    // whose owner deletes them.
    return list;
  }
  AG_CURVE *copy = ag_crv_copy(crv, nullptr);
  if (!copy) return list;
  finish_run(t, copy, join);
  if (ag_crvl_add(list, copy) != 0) ag_db_crv(&copy);
  return list;
}

AG_CURVE *ag_crvl_merge(AG_CRVS_LIST *list) {
  if (!list || !list->crvs0 || !list->crvs0->crv) return nullptr;
  AG_CURVE *merged = ag_bld_crv(list->crvs0->crv->dim);
  if (!merged) return nullptr;
  merged->form = -1;
  for (AG_CRVS *x = list->crvs0; x; x = x->next) {
    AG_CURVE *c = x->crv;
    if (!c || !c->bs0) continue;
    AG_SPLINE *ring = c->bs0;
    c->bs0 = c->bs = nullptr;
    c->nbs = 0;
    ag_crv_add_bs(merged, ring);
  }
  ag_db_crvl_nodes(&list->crvs0);
  list->crvs = nullptr;
  list->n = 0;
  ag_crv_set_form(merged);
  return merged;
}

/* ------------------------------------------------------------------------
 * Simplifying and cutting at kinks
 * ------------------------------------------------------------------------ */

/* Raises the lower degree of p and c to the higher and makes both rational
 * when either is: true when they then agree. */
static bool make_alike(AG_SPLINE *p, AG_SPLINE *c) {
  AG_SPLINE *pair[2] = {p, c};
  const int degree = p->m > c->m ? p->m : c->m;
  for (AG_SPLINE *x : pair) {
    while (x->m < degree) {
      AG_SPLINE *raised = ag_bs_raise_degree(x);
      if (!raised) return false;
      ag_bs_take(x, &raised);
    }
  }
  if (p->rat || c->rat)
    for (AG_SPLINE *x : pair)
      if (ag_bs_make_rational(x) != 0) return false;
  return p->m == c->m && (p->rat != 0) == (c->rat != 0);
}

void ag_crv_simplify(AG_CURVE *crv) {
  if (!crv || !crv->bs0 || crv->nbs < 2) return;
  AG_SPLINE *p = crv->bs0, *c = p->next;
  for (int pairs = crv->nbs; pairs > 0 && crv->nbs >= 2; pairs--) {
    if (ag_bs_pair_g1(p, c) && make_alike(p, c) && p->rat == c->rat) {
      AG_SPLINE *next = c->next;
      if (c == crv->bs0) crv->bs0 = p;
      ag_bs_append(p, &c);
      crv->nbs--;
      c = next;
    } else {
      p = c;
      c = c->next;
    }
  }
  if (crv->nbs >= 2) ag_crv_lowest_first(crv);
  crv->bs = crv->bs0;
}

int ag_crv_split_at_knots(AG_CURVE *crv, int every) {
  if (!crv || !crv->bs0 || (crv->nbs == 1 && crv->bs0->n == 1)) return 0;
  int cuts = 0;
  AG_SPLINE *x = crv->bs0;
  for (int i = 0, n = crv->nbs; i < n; i++) {
    AG_SPLINE *next = x->next;
    bool again = x->n > 1;
    while (again) {
      again = false;
      for (AG_CNODE *k = x->node0->next; k && k != x->noden; k = k->next) {
        if (k->t == k->prev->t) continue;
        // Below full multiplicity the piece is C1 at the knot, but it
        // still turns a corner there where its speed vanishes.
        if (!every && ag_crv_g1_at(x, *k->t)) continue;
        AG_OB *before = ag_pob1_split(x, *k->t);
        if (!before || before == x) continue;
        if (x == crv->bs0) crv->bs0 = static_cast<AG_SPLINE *>(before);
        crv->nbs++;
        cuts++;
        again = x->n > 1;
        break;
      }
    }
    x = next;
  }
  crv->bs = crv->bs0;
  if (cuts) ag_crv_changed(crv);
  return cuts;
}
