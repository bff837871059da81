/* ag_o_crv.h: what the AG_CURVE class module shares between its two
 * files (internal to the kernel): the geometric and parameter slots and
 * the ring helper that appends a piece. */
#ifndef AG_O_CRV_H
#define AG_O_CRV_H

#include "ag/ag.h"

inline AG_CURVE *Crv(AG_OB *ob) { return static_cast<AG_CURVE *>(ob); }

/* Appends bs (made a ring of itself first) after the curve's last piece
 * and adds one to nbs; bs becomes bs0 of an empty curve. */
void ag_crv_link_last(AG_CURVE *crv, AG_SPLINE *bs);

/* Applies f to every distinct knot double of the spline's node list once
 * (the first node on, a run's shared double once) and drops the span
 * index; nothing for a spline without nodes. */
template <typename F>
inline void ag_bs_map_knots(AG_SPLINE *bs, F f) {
  AG_CNODE *x = ag_bs_first_node(bs);
  const double *last = nullptr;
  for (; x; x = x->next) {
    if (x->t && x->t != last) *x->t = f(*x->t);
    last = x->t;
  }
  ag_bs_span_index_drop(bs);
}

/* The next node after x with another knot record, not passing noden. */
inline AG_CNODE *ag_bs_next_knot(const AG_SPLINE *bs, AG_CNODE *x) {
  const double *t = x->t;
  while (x != bs->noden && x->t == t) x = x->next;
  return x;
}

/* The start and end knots of a spline with nodes. */
inline double ag_bs_t0(const AG_SPLINE *bs) { return *bs->node0->t; }
inline double ag_bs_t1(const AG_SPLINE *bs) { return *bs->noden->t; }

/* Brings a spline's cached data up to date after an edit of its knots
 * or control points (ag_bs_changed). */
inline void ag_bs_touch(AG_SPLINE *bs) { ag_bs_changed(bs); }

/* The Cartesian coordinates (dim values; a homogeneous point divided by
 * its weight) of a control point into out: true, or false for a zero
 * weight of a homogeneous point (out then holds the weighted values). */
inline bool ag_cp_euc(const AG_SPLINE *bs, const double *Pw, double *out) {
  ag_v_copy(Pw, out, bs->dim);
  if (bs->rat != -1) return true;
  if (Pw[bs->dim] == 0.0) return false;
  ag_v_scale(1.0 / Pw[bs->dim], out, out, bs->dim);
  return true;
}

/* The start (end 0) or end point of a spline evaluated on its first or
 * last span with the cursor restored: 0, or -1 when the evaluation fails
 * or the spline has no nodes. */
int ag_bs_end_pt_eval(AG_SPLINE *bs, int end, double *P);

/* Geometric group. */
AG_MMBOX *ag_crv_box_of(AG_OB *ob);
int ag_crv_box_update(AG_OB *ob);
int ag_crv_box_get(AG_OB *ob, double *min, double *max);
int ag_crv_box_set(AG_OB *ob, const double *min, const double *max);
int ag_crv_dim(AG_OB *ob);
int ag_crv_mirror(AG_OB *ob, const double *point, const double *normal);
int ag_crv_scale(AG_OB *ob, const double *centre, double factor);
int ag_crv_matrix(AG_OB *ob, double **rows);
int ag_crv_translate(AG_OB *ob, const double *vector);
/* Parametric and one-parameter groups. */
int ag_crv_pt_on(AG_OB *ob, const double *point, double tol, double *params);
int ag_crv_locate(AG_OB *ob, double t);
int ag_crv_nknots(AG_OB *ob);
int ag_crv_knots(AG_OB *ob, double *values);

/* Fills the geometric, parametric and one-parameter slots of the curve's
 * class record. */
constexpr void ag_crv_geo_slots(AG_CLASS_RECORD *r) {
  r->gob.box_of = ag_crv_box_of;
  r->gob.box_update = ag_crv_box_update;
  r->gob.box_get = ag_crv_box_get;
  r->gob.box_set = ag_crv_box_set;
  r->gob.dim = ag_crv_dim;
  r->gob.mirror = ag_crv_mirror;
  r->gob.scale = ag_crv_scale;
  r->gob.matrix = ag_crv_matrix;
  r->gob.translate = ag_crv_translate;
  r->pob.pt_param = ag_crv_pt_param;
  r->pob.domain = ag_crv_domain_slot;
  r->pob.nparam = 1;
  r->pob.pt_on = ag_crv_pt_on;
  r->pob1.locate = ag_crv_locate;
  r->pob1.eval = ag_crv_eval_slot;
  r->pob1.nknots = ag_crv_nknots;
  r->pob1.knots = ag_crv_knots;
  r->pob1.split = ag_crv_split_slot;
}

#endif
