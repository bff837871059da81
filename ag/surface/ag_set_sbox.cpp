/* ag_set_sbox.cpp: the box of a surface's control net and of the Bezier
 * patch at its cursor.  Recomputing a surface box also drops the cached
 * properties, since every caller recomputes it after an edit.  The flags
 * (forms, planar type, pole sides) are in ag_set_srf.cpp. */
#include "ag_o_srf.h"
#include "ag_work.h"

/* Widens box by the Euclidean position of Pw: a homogeneous point (a flag
 * -1) is divided by its weight first; a zero weight leaves the point as it
 * is stored.  first starts the box at the point. */
static void widen(const AG_SURFACE *s, const double *Pw, double *scratch, AG_MMBOX *box,
                  bool first) {
  const double *P = Pw;
  if (ag_srf_euclid_pt(s, Pw, scratch)) P = scratch;
  if (first) {
    ag_v_copy(P, box->min, s->dim);
    ag_v_copy(P, box->max, s->dim);
    return;
  }
  for (int c = 0; c < s->dim; c++) {
    if (P[c] < box->min[c]) box->min[c] = P[c];
    else if (P[c] > box->max[c]) box->max[c] = P[c];
  }
}

int ag_srf_box(AG_SURFACE *srf) {
  if (!srf || srf->dim < 1) return -1;
  if (!srf->box && !(srf->box = ag_bld_mmbox(srf->dim))) return -1;
  // A special surface is boxed by sampling its evaluator, and its
  // property, which rewrote the net, stays.
  if (ag_srf_has_prop(srf)) return ag_srf_box_spec(srf, 0, srf->box) == 0 ? 0 : -1;
  AG_WORK<double, AG_SRF_MAX_DIM> scratch((size_t)srf->dim);
  if (!scratch.ok()) return -1;
  bool first = true;
  for (const AG_SNODE *row = srf->node0; row; row = row->vnext)
    for (const AG_SNODE *x = row; x; x = x->unext)
      if (x->Pw) {
        widen(srf, x->Pw, scratch.p, srf->box, first);
        first = false;
      }
  if (first) ag_box_empty(srf->box);
  ag_prop_free_all(&srf->prop);
  return 0;
}

AG_MMBOX *ag_srf_patch_box(AG_SURFACE *srf, AG_MMBOX *box) {
  if (!srf || srf->dim < 1 || !srf->node0) return nullptr;
  AG_MMBOX *made = nullptr;
  if (!box && !(box = made = ag_bld_mmbox(srf->dim))) return nullptr;
  AG_WORK<double, AG_SRF_MAX_DIM> scratch((size_t)srf->dim);
  const AG_SNODE *start = srf->node ? srf->node : srf->node0;
  const AG_SNODE *col = start;
  bool first = true;
  for (int i = 0; scratch.ok() && i <= srf->mu && col; i++, col = col->unext) {
    const AG_SNODE *x = col;
    for (int j = 0; j <= srf->mv && x; j++, x = x->vnext) {
      if (!x->Pw) continue;
      widen(srf, x->Pw, scratch.p, box, first);
      first = false;
    }
  }
  if (!scratch.ok() || first) {
    ag_db_mmbox(&made, srf->dim);
    return nullptr;
  }
  return box;
}
