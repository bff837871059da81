/* ag_srf_rul.cpp: untrimmed surfaces from splines: the sum (translational)
 * surface of two splines, the extrusion of a spline along a vector and the
 * ruled surfaces between two splines and from a spline towards a point.
 * The nets are written straight into a grid built on the two splines'
 * knots; four-sided patches are built from these in the modeling layer. */
#include <cmath>

#include "ag/ag_constr.h"
#include "ag_o_topo.h"

AG_SURFACE *ag_srf_sum(AG_SPLINE *a, AG_SPLINE *b) {
  if (!a || !b || a->dim < 3 || b->dim < 3 || !a->node0 || !b->node0) return nullptr;
  AG_SURFACE *srf = ag_bld_srf_kn2bs(3, a, b);
  if (!srf) return nullptr;
  const bool rat = srf->ratu || srf->ratv;
  const double *B0 = b->node0->Pw;
  // Rows run along u from node0; row j holds A(i) + B(j) - B(0), weighted
  // by the product of the two weights.
  AG_SNODE *row = srf->node0;
  const AG_CNODE *bj = b->node0;
  for (int j = 0; j < srf->mv + srf->nv && row && bj; j++, row = row->vnext, bj = bj->next) {
    AG_SNODE *nd = row;
    const AG_CNODE *ai = a->node0;
    for (int i = 0; i < srf->mu + srf->nu && nd && ai; i++, nd = nd->unext, ai = ai->next) {
      for (int c = 0; c < 3; c++) nd->Pw[c] = ai->Pw[c] + bj->Pw[c] - B0[c];
      if (rat) nd->Pw[3] = (a->rat ? ai->Pw[a->dim] : 1.0) * (b->rat ? bj->Pw[b->dim] : 1.0);
    }
  }
  if (srf->formu == 0) srf->formu = a->form;
  if (srf->formv == 0) srf->formv = b->form;
  ag_srf_box(srf);
  ag_srf_set_sing(srf);
  return srf;
}

AG_SURFACE *ag_srf_rul_ln(AG_SPLINE *bs, const double *dir, double dist, double t0, double t1) {
  if (!bs || bs->dim != 3 || !dir) return nullptr;
  AG_SPLINE *line = ag_get_bez(1, 0, AG_BEZIER, 3);
  if (!line) return nullptr;
  double lo = 0, hi = 1;
  if (t1 > t0) lo = t0, hi = t1;
  else if (t1 < t0) lo = t1, hi = t0;
  *line->node0->t = lo;
  *line->noden->t = hi;
  for (int c = 0; c < 3; c++) {
    line->node0->Pw[c] = 0.0;
    line->noden->Pw[c] = dist * dir[c];
  }
  AG_SURFACE *srf = ag_srf_sum(bs, line);
  ag_ret_bez(&line);
  return srf;
}

/* 1 when the two splines share degree, spans, rational flag and knots
 * (within AG_BS_KNOT_TOL): the nets can then be laid side by side. */
static int srul_compatible(const AG_SPLINE *a, const AG_SPLINE *b) {
  if (a->m != b->m || a->n != b->n || a->rat != b->rat) return 0;
  const AG_CNODE *x = a->node0, *y = b->node0;
  for (int k = 1; k < a->m && x && y; k++) x = x->prev, y = y->prev;
  for (; x && y; x = x->next, y = y->next)
    if (!x->t || !y->t || std::fabs(*x->t - *y->t) > AG_BS_KNOT_TOL) return 0;
  return !x && !y;
}

/* The linear ruling direction over [t0, t1] from the Bezier cache. */
static AG_SPLINE *srul_line(int rat, double t0, double t1) {
  AG_SPLINE *line = ag_get_bez(1, rat, AG_BEZIER, 3);
  if (!line) return nullptr;
  const double w = 1.0;
  for (AG_CNODE *nd = line->node0; nd; nd = nd->next) {
    for (int c = 0; c < 3; c++) nd->Pw[c] = 0.0;
    if (rat) nd->Pw[3] = w;
  }
  *line->node0->t = t0;
  *line->noden->t = t1;
  return line;
}

/* A domain [0, L] in the ruling direction for t0 == t1, L the average
 * length of 4 rulings; box and collapsed sides. */
static void srul_finish(AG_SURFACE *srf, int ruling_dir, int auto_len) {
  if (auto_len) {
    const double L = ag_srf_avg_iso_len(srf, ruling_dir, 4);
    if (L > 0.0) ag_srf_reparam_dir(srf, ruling_dir, 0.0, L);
  }
  ag_srf_box(srf);
  ag_srf_set_sing(srf);
}

AG_SURFACE *ag_srf_rul(AG_SPLINE *bs0, AG_SPLINE *bs1, double t0, double t1, int dir) {
  if (!bs0 || !bs1 || bs0->dim != 3 || bs1->dim != 3 || (dir != 0 && dir != 1)) return nullptr;
  if (!bs0->node0 || !bs1->node0 || t1 < t0) return nullptr;
  // Nets that do not match would be laid side by side point by point
  // into a wrong surface: refuse them (callers make the splines
  // compatible first).
  if (!srul_compatible(bs0, bs1)) return nullptr;
  const int auto_len = t0 == t1;
  AG_SPLINE *line = srul_line(bs0->rat, auto_len ? 0.0 : t0, auto_len ? 1.0 : t1);
  if (!line) return nullptr;
  AG_SURFACE *srf = dir == 0 ? ag_bld_srf_kn2bs(3, line, bs0) : ag_bld_srf_kn2bs(3, bs0, line);
  ag_ret_bez(&line);
  if (!srf) return nullptr;
  const int width = bs0->rat ? 4 : 3;
  // Walk along bs0's direction; the ruling neighbour is the next node
  // across it.
  AG_SNODE *nd = srf->node0;
  const AG_CNODE *a = bs0->node0, *b = bs1->node0;
  for (; nd && a && b; a = a->next, b = b->next) {
    AG_SNODE *other = dir == 0 ? nd->unext : nd->vnext;
    if (!other) break;
    for (int c = 0; c < width; c++) {
      nd->Pw[c] = a->Pw[c];
      other->Pw[c] = b->Pw[c];
    }
    nd = dir == 0 ? nd->vnext : nd->unext;
  }
  if (dir == 0) {
    srf->formv = bs0->form;
  } else {
    srf->formu = bs0->form;
  }
  srul_finish(srf, dir, auto_len);
  return srf;
}

AG_SURFACE *ag_srf_rul_ext(AG_SPLINE *bs, const double *apex, double t0, double t1, double s0,
                           double s1) {
  if (!bs || !apex || bs->dim != 3 || !bs->node0 || t1 < t0) return nullptr;
  const int auto_len = t0 == t1;
  AG_SPLINE *line = srul_line(bs->rat, auto_len ? 0.0 : t0, auto_len ? 1.0 : t1);
  if (!line) return nullptr;
  AG_SURFACE *srf = ag_bld_srf_kn2bs(3, bs, line);
  ag_ret_bez(&line);
  if (!srf) return nullptr;
  AG_SNODE *nd = srf->node0;
  for (const AG_CNODE *a = bs->node0; a && nd && nd->vnext; a = a->next, nd = nd->unext) {
    const double w = bs->rat ? a->Pw[3] : 1.0;
    double A[3];
    for (int c = 0; c < 3; c++) A[c] = bs->rat == -1 ? a->Pw[c] / w : a->Pw[c];
    AG_SNODE *top = nd->vnext;
    for (int c = 0; c < 3; c++) {
      nd->Pw[c] = apex[c] + s0 * (A[c] - apex[c]);
      top->Pw[c] = apex[c] + s1 * (A[c] - apex[c]);
      if (bs->rat == -1) nd->Pw[c] *= w, top->Pw[c] *= w;
    }
    if (bs->rat) nd->Pw[3] = top->Pw[3] = w;
  }
  srf->formu = bs->form;
  ag_srf_set_props(srf);
  srul_finish(srf, 1, auto_len);
  return srf;
}
