/* ag_bs_norm.cpp: parameter normalisation of splines and curves: the
 * linear map of a whole curve onto [a, b], the control-polygon length, and
 * the three normalisation steps (parameter length equal to the polygon
 * length, speeds matched across C0 joints, removable knots removed).  The
 * single-spline knot maps are in ag_bs_rev.cpp. */
#include <math.h>

#include "ag_o_crv.h"

/* Parameter differences at or below this (absolute) count as no change. */
#define AG_NORM_T_TOL 1e-10
/* Tolerances of the form settled after normalisation. */
#define AG_NORM_FORM_KNOT_TOL 1e-10
#define AG_NORM_FORM_DIST_TOL 1e-6

/* Calls f on every piece of the curve's ring, nbs of them at most. */
template <typename F>
static void each_piece(AG_CURVE *crv, F f) {
  AG_SPLINE *bs = crv->bs0;
  for (int i = 0; bs && i < crv->nbs; i++) {
    AG_SPLINE *next = bs->next;
    f(bs);
    if (next == crv->bs0) break;
    bs = next;
  }
}

void ag_crv_reparam(AG_CURVE *crv, double a, double b) {
  if (!crv || !crv->bs0 || !crv->bs0->prev) return;
  AG_SPLINE *first = crv->bs0, *last = crv->nbs > 1 ? crv->bs0->prev : crv->bs0;
  if (!first->node0 || !last->noden) return;
  const double t0 = ag_bs_t0(first), t1 = ag_bs_t1(last);
  if (!(t1 > t0)) return;
  const double s = (b - a) / (t1 - t0);
  each_piece(crv, [=](AG_SPLINE *bs) {
    if (bs->node0) ag_bs_map_knots(bs, [=](double k) { return (k - t0) * s + a; });
  });
  *first->node0->t = a;
  *last->noden->t = b;
  crv->bs = crv->bs0;
}

double ag_bs_cp_len(const AG_SPLINE *bs) {
  if (!bs || !bs->node0 || bs->dim < 1) return 0.0;
  double L = 0.0;
  for (const AG_CNODE *x = bs->node0; x->next; x = x->next)
    if (x->Pw && x->next->Pw) L += ag_v_dist(x->Pw, x->next->Pw, bs->dim);
  return L;
}

/* The multiplicity of the knot group that starts at x. */
static int group_size(const AG_CNODE *x) {
  int k = 1;
  for (const AG_CNODE *y = x->next; y && y->t == x->t; y = y->next) k++;
  return k;
}

/* Scales the parameter after every C0 joint so that the speed from the
 * right equals the speed from the left, then maps the domain back. */
static void match_speeds(AG_SPLINE *bs) {
  const int d = bs->dim;
  const double t0 = ag_bs_t0(bs), t1 = ag_bs_t1(bs);
  double Dl[AG_BS_MAX_DIM + 1], Dr[AG_BS_MAX_DIM + 1];
  if (d > AG_BS_MAX_DIM) return;
  for (AG_CNODE *x = ag_bs_next_knot(bs, bs->node0); x && x != bs->noden;
       x = ag_bs_next_knot(bs, x)) {
    if (group_size(x) < bs->m) continue;
    const double t = *x->t;
    if (ag_eval1_1_left(t, bs, nullptr, Dl) < 0 || ag_eval1_1(t, bs, nullptr, Dr) < 0) continue;
    const double ll = ag_v_dot(Dl, Dl, d), rr = ag_v_dot(Dr, Dr, d);
    if (!(ll > 0.0 && rr > 0.0)) continue;
    // Stretching the parameter after t by r divides the speed there by r;
    // r = |D+| / |D-| makes it |D-|.
    const double r = sqrt(rr / ll);
    if (!(fabs((ag_bs_t1(bs) - t) * (1.0 - r)) > AG_NORM_T_TOL)) continue;
    const double *joint = x->t;
    bool after = false;
    const double *last = nullptr;
    for (AG_CNODE *y = ag_bs_first_node(bs); y; y = y->next) {
      if (y->t == joint) after = true;
      else if (after && y->t && y->t != last) *y->t = (*y->t - t) * r + t;
      last = y->t;
    }
    ag_bs_span_index_drop(bs);
    bs->node = bs->node0;
  }
  if (fabs(ag_bs_t1(bs) - t1) > AG_NORM_T_TOL) ag_bs_reparam(bs, t0, t1);
}

/* Removes each interior knot group as often as it goes within tol. */
static void remove_knots(AG_SPLINE *bs, double tol) {
  // The groups change as knots go: walk by value, finding each group anew.
  for (AG_CNODE *x = ag_bs_next_knot(bs, bs->node0); x && x != bs->noden;) {
    const double value = *x->t;
    const int m = group_size(x);
    for (int i = 0; i < m; i++) {
      bs->node = x;
      if (ag_kn_remove(bs, tol, 1) != 1) break;
      // Find the group again (it may be gone).
      x = bs->node0;
      while (x != bs->noden && !(*x->t >= value)) x = x->next;
      if (x == bs->noden || *x->t != value) break;
    }
    // Move on to the first group past value.
    x = bs->node0;
    while (x != bs->noden && !(*x->t > value)) x = x->next;
  }
  bs->node = bs->node0;
}

void ag_bs_normalize(AG_SPLINE *bs, int by_length, int speeds, int knots, double tol) {
  if (!bs || !bs->node0 || !bs->noden) return;
  if (by_length) {
    const double L = ag_bs_cp_len(bs);
    if (!(L > 0.0)) return;
    ag_bs_reparam(bs, 0.0, L);
  }
  if (speeds) match_speeds(bs);
  if (knots) remove_knots(bs, tol);
  bs->form = 1;
  ag_bs_set_ctype(bs);
}

void ag_crv_normalize(AG_CURVE *crv, int by_length, int speeds, int knots, double tol) {
  if (!crv || !crv->bs0) return;
  if (crv->nbs == 1) crv->form = crv->bs0->form;
  if (by_length) {
    each_piece(crv, [=](AG_SPLINE *bs) { ag_bs_normalize(bs, 1, 0, 0, tol); });
    if (crv->form >= 0) {
      // Each piece starts where the one before ends.
      AG_SPLINE *prev = nullptr;
      each_piece(crv, [&prev](AG_SPLINE *bs) {
        if (prev && bs->node0 && prev->noden && ag_bs_t0(bs) != ag_bs_t1(prev)) {
          const double shift = ag_bs_t1(prev) - ag_bs_t0(bs);
          ag_bs_map_knots(bs, [shift](double k) { return k + shift; });
          *bs->node0->t = ag_bs_t1(prev);
        }
        prev = bs;
      });
    }
  }
  if (speeds) each_piece(crv, [=](AG_SPLINE *bs) { ag_bs_normalize(bs, 0, 1, 0, tol); });
  if (knots) each_piece(crv, [=](AG_SPLINE *bs) { ag_bs_normalize(bs, 0, 0, 1, tol); });
  crv->bs = crv->bs0;
  ag_crv_changed(crv);
}
