/* ag_o_crv_geo.cpp: the geometric and parameter slots of AG_CURVE: the
 * cached box, transforms applied piece by piece, the domain, point-on,
 * location, the knots across pieces, and the evaluation slot that picks
 * the piece at a joint by the side asked for. */
#include <math.h>

#include "ag_o_crv.h"

/* ------------------------------------------------------------------------
 * Box
 * ------------------------------------------------------------------------ */

AG_MMBOX *ag_crv_box_of(AG_OB *ob) {
  AG_CURVE *crv = Crv(ob);
  const int d = crv->dim;
  if (d < 1) return nullptr;
  if (!crv->box && !(crv->box = ag_bld_mmbox(d))) return nullptr;
  AG_MMBOX *box = crv->box;
  // A box with min[0] above max[0] counts as empty. Otherwise the cached box is returned without a
  // look at the pieces, so a direct edit of a piece calls for ag_crv_box_update.
  if (box->min[0] <= box->max[0]) return box;
  bool any = false;
  AG_SPLINE *x = crv->bs0;
  for (int i = 0; x && i < crv->nbs; i++, x = x->next) {
    const AG_MMBOX *piece = ag_box(x);
    if (!piece) continue;
    // The first piece's box is copied because an empty box has no corners to merge with; later
    // ones are united with it.
    if (any)
      ag_box_union(box, piece, box, d);
    else
      ag_box_copy(piece, box, d);
    any = true;
  }
  return any ? box : nullptr;
}

int ag_crv_box_update(AG_OB *ob) {
  // Emptying the box makes the cache test in ag_crv_box_of fail, so the ag_box call rebuilds it
  // from the pieces. The result is 0 even when no box comes out.
  ag_box_empty(Crv(ob)->box);
  ag_box(ob);
  return 0;
}

int ag_crv_box_get(AG_OB *ob, double *min, double *max) {
  const AG_MMBOX *box = ag_box(ob);
  if (!box) return -1;
  if (min) ag_v_copy(box->min, min, Crv(ob)->dim);
  if (max) ag_v_copy(box->max, max, Crv(ob)->dim);
  return 0;
}

int ag_crv_box_set(AG_OB *ob, const double *min, const double *max) {
  AG_CURVE *crv = Crv(ob);
  if (crv->dim < 1) return -1;
  if (!crv->box && !(crv->box = ag_bld_mmbox(crv->dim))) return -1;
  // A null argument leaves that corner as it is. The corners set here last until the box is next
  // rebuilt or transformed.
  if (min) ag_v_copy(min, crv->box->min, crv->dim);
  if (max) ag_v_copy(max, crv->box->max, crv->dim);
  return 0;
}

int ag_crv_dim(AG_OB *ob) { return Crv(ob)->dim; }

/* ------------------------------------------------------------------------
 * Transforms: each piece through the generic operation, walking the ring
 * from bs0 until it comes back
 * ------------------------------------------------------------------------ */

template <typename F>
static int each_piece(AG_CURVE *crv, F op) {
  // A failing piece turns the result into -1 but the walk goes on, so -1 can mean a curve
  // transformed in part. The ring links end the walk, not nbs.
  int result = 0;
  AG_OB *x = crv->bs0;
  if (!x) return 0;
  do {
    if (op(x) != 0) result = -1;
    x = ag_ob_next(x);
  } while (x && x != crv->bs0);
  return result;
}

int ag_crv_mirror(AG_OB *ob, const double *point, const double *normal) {
  const int r = each_piece(Crv(ob), [&](AG_OB *x) { return ag_mirror(x, point, normal); });
  // The box is rebuilt after the pieces have moved, since the mirror image of an axis-aligned box
  // is in general no longer aligned.
  ag_crv_box_update(ob);
  return r;
}

int ag_crv_matrix(AG_OB *ob, double **rows) {
  const int r = each_piece(Crv(ob), [&](AG_OB *x) { return ag_transform(x, rows); });
  ag_crv_box_update(ob);
  return r;
}

int ag_crv_scale(AG_OB *ob, const double *centre, double factor) {
  AG_CURVE *crv = Crv(ob);
  const int r = each_piece(crv, [&](AG_OB *x) { return ag_scale(x, centre, factor); });
  // Scaling about a point keeps the sides parallel to the axes, so the cached box can be scaled
  // directly. Without one there is nothing to do, as it is built on demand.
  if (crv->box) ag_box_scale(crv->box, centre, factor, crv->dim);
  return r;
}

int ag_crv_translate(AG_OB *ob, const double *vector) {
  AG_CURVE *crv = Crv(ob);
  const int r = each_piece(crv, [&](AG_OB *x) { return ag_translate(x, vector); });
  if (crv->box) ag_box_translate(crv->box, vector, crv->dim);
  return r;
}

/* ------------------------------------------------------------------------
 * Domain, point-on, location
 * ------------------------------------------------------------------------ */

int ag_crv_domain_slot(AG_OB *ob, double *domain) {
  AG_CURVE *crv = Crv(ob);
  if (crv->form < 0 || crv->nbs < 1 || !crv->bs0) return -1;
  // A single piece answers for the curve; results of 0 or more become 0, because callers treat a
  // nonzero value as failure.
  if (crv->nbs == 1) return ag_domain(crv->bs0, domain) < 0 ? -1 : 0;
  return ag_crv_domain(crv, domain);
}

int ag_crv_pt_on(AG_OB *ob, const double *point, double tol, double *params) {
  AG_CURVE *crv = Crv(ob);
  if (!crv->bs0 || crv->nbs < 1) return -1;
  const AG_MMBOX *box = ag_box(ob);
  if (box && !ag_box_pt_near(box, point, tol * tol, crv->dim)) return 0;
  // The first piece with a nonzero answer decides, so at a joint the earlier piece supplies
  // params, and a negative result also ends the search.
  AG_SPLINE *x = crv->bs0;
  for (int i = 0; x && i < crv->nbs; i++, x = x->next)
    if (const int r = ag_pt_on_ob(x, point, tol, params)) return r;
  return 0;
}

int ag_crv_locate(AG_OB *ob, double t) {
  if (Crv(ob)->form > 0) return 1;
  double dom[2];
  if (ag_crv_domain_slot(ob, dom) != 0) return -1;
  // For a domain of 0 to 10 the tolerance is 10 * ag_zero_10: t = 5 gives 1, t = 0 gives 2, a
  // value below 0 but within the tolerance gives 3, and one further out gives 0.
  const double t0 = dom[0], t1 = dom[1], tol = fabs((t0 - t1) * ag_zero_10);
  if (t < t0 - tol || t > t1 + tol) return 0;
  if ((t0 - tol <= t && t < t0) || (t1 < t && t <= t1 + tol)) return 3;
  if ((t0 <= t && t <= t0 + tol) || (t1 - tol <= t && t <= t1)) return 2;
  return 1;
}

/* ------------------------------------------------------------------------
 * Knots
 * ------------------------------------------------------------------------ */

int ag_crv_nknots(AG_OB *ob) {
  const AG_CURVE *crv = Crv(ob);
  int count = 0;
  AG_SPLINE *x = crv->bs0;
  // Counts are added in full; the knots shared at joints are not taken off as they are in
  // ag_crv_knots.
  for (int i = 0; x && i < crv->nbs; i++, x = x->next) count += ag_nknots(x);
  return count;
}

int ag_crv_knots(AG_OB *ob, double *values) {
  const AG_CURVE *crv = Crv(ob);
  int T = 0;
  AG_SPLINE *x = crv->bs0;
  for (int i = 0; x && i < crv->nbs; i++, x = x->next) {
    // Each piece starts on the previous one's last value.
    const int count = ag_knots(x, values + T);
    if (count < 1) return -1;
    // T is the index of the last value written, so the next piece overwrites the shared joint:
    // counts of 3 and 4 fill 0 to 2 and then 2 to 5, and the result is 6.
    T += count - 1;
  }
  return T < 1 ? T : T + 1;
}

/* ------------------------------------------------------------------------
 * Evaluation
 * ------------------------------------------------------------------------ */

static double start_of(const AG_SPLINE *bs) { return *bs->node0->t; }
static double end_of(const AG_SPLINE *bs) { return *bs->noden->t; }

/* The piece whose domain holds t, starting from the curve's cursor. */
static AG_SPLINE *piece_at(const AG_CURVE *crv, double t) {
  AG_SPLINE *const first = crv->bs0, *const last = first->prev;
  // A joint parameter belongs to the piece that starts there. Values before the domain fall to the
  // first piece, values beyond it to the last.
  if (crv->nbs == 1 || t < end_of(first)) return first;
  if (start_of(last) <= t) return last;
  if (crv->nbs == 2) return first;
  AG_SPLINE *x = crv->bs;
  // Both end pieces are ruled out by now, so the search starts from a middle one. Starting at the
  // cursor keeps the walk short when successive parameters lie close together.
  if (!x || x == first) x = first->next;
  if (x == last) x = last->prev;
  while (end_of(x) <= t && x->next != last) x = x->next;
  while (start_of(x) > t && x != first) x = x->prev;
  return x;
}

int ag_crv_eval_slot(double t, AG_OB *ob, int side, int n, double **P) {
  AG_CURVE *crv = Crv(ob);
  double dom[2];
  // Success here also guarantees a bs0, nbs of at least 1 and a form of 0 or more, which piece_at
  // and the tests below rely on.
  if (ag_crv_domain_slot(ob, dom) != 0) return -1;
  const double T0 = dom[0], T1 = dom[1];
  const int closed = crv->form > 0;
  if (closed) ag_param_periodic(T0, T1, &t);
  AG_SPLINE *const first = crv->bs0, *const last = first->prev;
  AG_SPLINE *x = piece_at(crv, t);
  const double tol = fabs((T1 - T0) * ag_zero_10);
  bool wrapped = false;
  // At a joint the side picks the piece: with pieces 0 to 1 and 1 to 2, t = 1 uses the second for
  // side 0 or above and the first for a negative side. On a closed curve the same choice is made
  // across the seam, with t moved to the other end of the domain.
  if (side >= 0) {
    if (fabs(end_of(x) - t) <= tol) {
      if (closed && fabs(T1 - t) <= tol) {
        x = first;
        t = T0;
        wrapped = true;
      } else if (x != last && fabs(start_of(x->next) - t) <= tol) {
        x = x->next;
      }
    }
  } else if (fabs(start_of(x) - t) <= tol) {
    if (closed && fabs(T0 - t) <= tol) {
      x = last;
      t = T1;
      wrapped = true;
    } else if (x != first) {
      x = x->prev;
    }
  }
  // The piece is remembered for the next search, so evaluating changes the curve's cursor.
  crv->bs = x;
  int result = ag_eval1_side(t, x, side, n, P);
  // A result of 1 reports a point at a joint between pieces, the seam of a closed curve included.
  // The outer ends of an open curve keep 0.
  if (crv->nbs > 1 && result == 0) {
    if (wrapped) {
      result = 1;
    } else if (side < 0) {
      if (end_of(x) - t <= tol && !(x == last && crv->form == 0)) result = 1;
    } else if (t - start_of(x) <= tol && !(x == first && crv->form == 0)) {
      result = 1;
    }
  }
  return result;
}
