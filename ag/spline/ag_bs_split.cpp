/* ag_bs_split.cpp: cutting splines and curves at a parameter (the part
 * before t becomes a new record linked before the one cut, which keeps
 * the rest), the parts between two parameters, and the split slots of the
 * spline and curve classes.  A cut inserts t to full multiplicity, so
 * neither part moves. */
#include <math.h>

#include "ag_o_crv.h"
#include "ag_bs_home.h"

/* The first node of the list holding x. */
static AG_CNODE *first_of(AG_CNODE *x) {
  while (x->prev) x = x->prev;
  return x;
}

/* The first node whose knot is at least t - 1e-10, after node0. */
static AG_CNODE *run_at(const AG_SPLINE *bs, double t) {
  for (AG_CNODE *x = bs->node0->next; x; x = x->next)
    if (*x->t >= t - AG_CRV_T_TOL) return x;
  return nullptr;
}

AG_SPLINE *ag_bs_split(AG_SPLINE *bs, double t) { return ag_bs_split_in(bs, t, nullptr); }

AG_SPLINE *ag_bs_split_in(AG_SPLINE *bs, double t, AG_PIECE_HOMES *homes) {
  if (!bs || !bs->node0 || !bs->noden) return nullptr;
  ag_prop_free_all(&bs->prop);
  double t0 = ag_bs_t0(bs), t1 = ag_bs_t1(bs);
  if (fabs(t - t0) < AG_CRV_T_TOL)
    t = t0;
  else if (fabs(t - t1) < AG_CRV_T_TOL)
    t = t1;
  const double period = t1 - t0;
  if (bs->form == 2 && period > 0.0) {
    while (t >= t1) t -= period;
    while (t < t0) t += period;
  }
  // Both ends at full multiplicity, so that the parts are clamped too.
  if (ag_bs_clamp(bs, 0) != 0) return nullptr;
  t0 = ag_bs_t0(bs);
  t1 = ag_bs_t1(bs);
  if (t <= t0) return nullptr;
  if (t >= t1) return bs;
  const int m = bs->m, d = bs->dim, w = bs->rat ? d + 1 : d;
  ag_kn_insert(t, m, bs, AG_CRV_T_TOL);
  // The run of t now holds m nodes; its last node carries the point at t.
  AG_CNODE *R1 = run_at(bs, t);
  if (!R1 || R1 == bs->noden || ag_kn_count(R1) != m) return nullptr;
  AG_CNODE *Rm = R1;
  for (int i = 1; i < m; i++) Rm = Rm->next;
  int nf = 0;
  for (const AG_CNODE *x = bs->node0; x != R1; x = x->next) nf++;
  // Everything the second part needs is made before anything is cut.
  double *knot = (double *)ag_mem_alloc(sizeof(double));
  double *Pw = (double *)ag_mem_alloc((size_t)w * sizeof(double));
  AG_CNODE *start = knot && Pw ? ag_bld_node(nullptr, nullptr, Pw, knot) : nullptr;
  if (!start) {
    ag_mem_free(&knot);
    ag_mem_free(&Pw);
    return nullptr;
  }
  *knot = *R1->t;
  ag_v_copy(Rm->Pw, Pw, w);
  bool ok = true;
  for (int i = 1; i < m && ok; i++)
    ok = ag_bld_node(first_of(start), nullptr, nullptr, knot) != nullptr;
  // The first part's nodes leave bs: their points go to a block of its
  // own (the home homes makes after its record, when it has room), laid
  // out as the builders lay them out.
  AG_SPLINE *first = ok ? ag_piece_homes_alloc(homes, d, bs, nullptr, bs->ctype, m, nf, bs->rat, 0) : nullptr;
  if (first) {
    if (ag_bs_pts_move_home(bs, first, bs->node0, Rm) != 0) ag_db_bs(&first);
  } else if (ok) {
    first = ag_bs_alloc(d, bs, nullptr, bs->ctype, m, nf, bs->rat, 0);
    if (first && ag_bs_pts_move(bs, first, bs->node0, Rm) != 0) ag_db_bs(&first);
  }
  if (!first) {
    ag_db_nodes(&start, d);
    return nullptr;
  }
  first->node0 = first->node = bs->node0;
  first->noden = R1;
  AG_CNODE *rest = Rm->next;
  Rm->next = nullptr;
  rest->prev = start;
  start->next = rest;
  bs->node0 = bs->node = start;
  bs->n -= nf + m - 1;
  bs->form = 0;
  ag_bs_set_form(first);
  ag_bs_set_form(bs);
  ag_bs_changed(first);
  ag_bs_changed(bs);
  return first;
}

AG_CURVE *ag_crv_split(AG_CURVE *crv, double t) {
  if (!crv || !crv->bs0) return nullptr;
  AG_SPLINE *const bs0 = crv->bs0, *const last = bs0->prev;
  if (!ag_crv_find_bs(t, crv)) {
    double dom[2];
    if (ag_crv_domain(crv, dom) != 0) return nullptr;
    if (fabs(t - dom[1]) <= AG_CRV_T_TOL)
      crv->bs = last;
    else if (fabs(t - dom[0]) <= AG_CRV_T_TOL)
      crv->bs = bs0;
    else
      return nullptr;
  }
  AG_SPLINE *P = crv->bs;
  AG_SPLINE *F = ag_bs_split(P, t);
  AG_SPLINE *head = bs0, *keep = P;  // the new curve runs head .. keep->prev
  if (!F) {
    if (P == bs0) return nullptr;
  } else if (F == P) {
    if (P == last) return crv;
    keep = P->next;
  } else if (P == bs0) {
    head = F;
  }
  AG_CURVE *before = ag_bld_crv(crv->dim);
  if (!before) return nullptr;  // the cut piece stays in the ring, unmoved
  AG_SPLINE *tail = keep->prev, *old_last = head->prev;
  tail->next = head;
  head->prev = tail;
  old_last->next = keep;
  keep->prev = old_last;
  before->bs0 = before->bs = head;
  crv->bs0 = crv->bs = keep;
  ag_crv_count_bs(before);
  ag_crv_count_bs(crv);
  before->form = crv->form > 0 ? 0 : crv->form;
  if (crv->form > 0) crv->form = 0;
  ag_crv_set_form(before);
  ag_crv_set_form(crv);
  ag_crv_changed(before);
  ag_crv_changed(crv);
  return before;
}

AG_SPLINE *ag_bs_sub(double t0, double t1, const AG_SPLINE *bs) {
  AG_SPLINE *copy = ag_bs_copy(bs, nullptr, nullptr);
  if (!copy) return nullptr;
  AG_SPLINE *before = ag_bs_split(copy, t0);
  if (before == copy) {
    ag_db_bs(&copy);
    return nullptr;
  }
  ag_db_bs(&before);
  before = ag_bs_split(copy, t1);
  if (before == copy) return copy;
  ag_db_bs(&copy);
  return before;
}

AG_CURVE *ag_crv_sub(const AG_CURVE *crv, double t0, double t1) {
  double dom[2];
  if (ag_crv_domain(crv, dom) != 0) return nullptr;
  const double a = fmin(fmax(t0, dom[0]), dom[1]), b = fmin(fmax(t1, dom[0]), dom[1]);
  AG_CURVE *copy = ag_crv_copy(crv, nullptr);
  if (!copy) return nullptr;
  AG_CURVE *before = ag_crv_split(copy, a);
  if (before == copy) {
    ag_db_crv(&copy);
    return nullptr;
  }
  ag_db_crv(&before);
  before = ag_crv_split(copy, b);
  if (before == copy) return copy;
  ag_db_crv(&copy);
  return before;
}

AG_OB *ag_bs_split_slot(AG_OB *ob, double t) {
  return ag_bs_split(static_cast<AG_SPLINE *>(ob), t);
}

AG_OB *ag_crv_split_slot(AG_OB *ob, double t) { return ag_crv_split(Crv(ob), t); }
