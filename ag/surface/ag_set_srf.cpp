/* ag_set_srf.cpp: the derived flags of a surface after its net changed:
 * the singular sides (pole flags), the closed and periodic forms from the
 * corner points, the planar type of a flat bilinear patch, and the snapping
 * of sides whose control points all coincide.  The box is in
 * ag_set_sbox.cpp. */
#include "ag_o_srf.h"
#include "ag_work.h"

/* Two points match in the form test within this squared distance. */
#define AG_SRF_FORM_TOL2 1e-12

int ag_srf_set_sing(AG_SURFACE *srf) {
  if (!srf) return -1;
  srf->poleu = srf->polev = 0;
  int side[4];
  for (int k = 0; k < 4; k++) side[k] = ag_srf_side_collapsed(srf, k);
  srf->poleu = 2 * side[1] + side[3];
  srf->polev = side[0] + 2 * side[2];
  return 0;
}

/* Evaluates the point at (u, v) through the eval slot from quadrant 1;
 * false when it fails. */
static bool point_at(AG_SURFACE *s, double u, double v, double *P) {
  double *D[1] = {P};
  return ag_eval2_side(u, v, s, 1, 0, D) >= 0;
}

static bool match(AG_SURFACE *s, double ua, double va, double ub, double vb) {
  double A[3], B[3];
  return point_at(s, ua, va, A) && point_at(s, ub, vb, B) &&
         ag_v_eq_tol2(A, B, AG_SRF_FORM_TOL2, 3);
}

/* The form of one direction from the corner matches: 1 closed, 2 when the
 * start knot is not clamped (the line before node0 carries a smaller
 * knot) and the degree is above 1, else 0. */
static int closed_form(const AG_SURFACE *s, bool closed, int along) {
  if (!closed) return 0;
  const int m = along ? s->mu : s->mv;
  const AG_SNODE *before = ag_sn_prev(s->node0, along);
  if (m > 1 && before && *ag_sn_knot(before, along) < *ag_sn_knot(s->node0, along)) return 2;
  return 1;
}

void ag_srf_set_props(AG_SURFACE *srf) {
  if (!srf || srf->dim != 3 || !srf->node0 || !srf->noden) return;
  const int oldu = srf->formu, oldv = srf->formv;
  if (oldu == 2 && oldv == 2) return;
  AG_SNODE *cursor = srf->node;
  srf->node = srf->node0;
  // Open while evaluating, so that the slot does not wrap parameters.
  srf->formu = srf->formv = 0;
  double d[4];
  ag_srf_get_domain(srf, d, d + 2);
  const double us = d[0], ue = d[1], vs = d[2], ve = d[3];
  const double um = (us + ue) * 0.5, vm = (vs + ve) * 0.5;
  int formu = oldu, formv = oldv;
  if (oldu < 2)
    formu = closed_form(srf, match(srf, us, vs, ue, vs) && match(srf, us, ve, ue, ve) &&
                                 match(srf, us, vm, ue, vm),
                        1);
  if (oldv < 2)
    formv = closed_form(srf, match(srf, us, vs, us, ve) && match(srf, ue, vs, ue, ve) &&
                                 match(srf, um, vs, um, ve),
                        0);
  srf->formu = formu;
  srf->formv = formv;
  ag_srf_set_planar_type(srf);
  srf->node = cursor;
}

void ag_srf_set_planar_type(AG_SURFACE *srf) {
  if (!srf || srf->stype != 0 || srf->mu != 1 || srf->mv != 1 || srf->nu != 1 ||
      srf->nv != 1 || srf->ratu || srf->ratv || srf->formu || srf->formv || srf->dim != 3 ||
      !srf->node0)
    return;
  const AG_SNODE *a = srf->node0, *b = a->unext, *c = a->vnext;
  const AG_SNODE *d = b ? b->vnext : nullptr;
  if (!b || !c || !d || !a->Pw || !b->Pw || !c->Pw || !d->Pw) return;
  if (!ag_4pt_coplanar(a->Pw, b->Pw, d->Pw, c->Pw)) return;
  srf->stype = ag_srf_quad_parallelogram(a->Pw, b->Pw, d->Pw, c->Pw, 3) ? AG_SRF_PLANE
                                                                          : AG_SRF_PLNQUAD;
}

/* One side: when every consecutive pair of its points matches within tol,
 * every point becomes their average; 1 then, else 0. */
static int collapse_side(AG_SURFACE *s, int side, double tol, double *sum) {
  AG_SNODE *first = nullptr;
  int along = 1;
  const int count = ag_srf_side_walk(s, side, &first, &along);
  if (count < 2 || !first->Pw) return 0;
  const int d = s->dim;
  ag_v_copy(first->Pw, sum, d);
  AG_SNODE *x = first;
  for (int k = 1; k < count; k++) {
    AG_SNODE *next = ag_sn_next(x, along);
    if (!next || !next->Pw || !ag_v_eq_tol(x->Pw, next->Pw, tol, d)) return 0;
    ag_v_add(sum, next->Pw, sum, d);
    x = next;
  }
  ag_v_scale(1.0 / count, sum, sum, d);
  x = first;
  for (int k = 0; k < count; k++, x = ag_sn_next(x, along)) ag_v_copy(sum, x->Pw, d);
  return 1;
}

int ag_srf_collapse_sides(AG_SURFACE *srf, double tol) {
  if (!srf || srf->dim < 1) return 0;
  AG_WORK<double, AG_SRF_MAX_DIM> sum((size_t)srf->dim);
  if (!sum.ok()) return 0;
  // Walk order: bottom, left, right, top; results 1 bottom, 4 left, 2
  // right, 3 top, the last collapsed side winning.
  static const int order[4] = {0, 3, 1, 2};
  static const int code[4] = {1, 4, 2, 3};
  int result = 0;
  for (int k = 0; k < 4; k++)
    if (collapse_side(srf, order[k], tol, sum.p)) result = code[k];
  if (result) {
    ag_srf_box(srf);
    ag_srf_set_props(srf);
    ag_srf_set_sing(srf);
  }
  return result;
}
