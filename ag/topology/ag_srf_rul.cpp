/* ag_srf_rul.cpp: untrimmed surfaces from splines: the sum (translational)
 * surface of two splines and the extrusion of a spline along a vector.
 * The nets are written straight into a grid built on the two splines'
 * knots. */
#include <cmath>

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
