/* ag_te_split_pt.cpp: the edge operations at the ends of a chain that is
 * inserted into a face: a boundary edge and its twin split at a point of
 * the 3D curve, a record moved off a split edge, the boundary edge that
 * ends where a chain ends, and the sector test that tells which of the
 * edges meeting at one vertex a chain leaves into. */
#include <math.h>

#include "ag_o_crv.h"
#include "ag_o_topo.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_face_split.h"
#include "ag/ag_invert.h"
#include "ag/ag_topo_ops.h"

static int report(int routine, int error, int category, int *status) {
  return ag_error_hook(routine, error, category, AG_ERR_SEVERE, status);
}

/* The parameter on te's p-curve of the point of the 3D curve at t, by
 * inverting it onto te's surface and projecting that onto the p-curve:
 * the fallback when the p-curve's parameters do not follow the edge's. */
static int pcrv_param_at(AG_TEDGE *te, AG_CURVE *edge, double t, double *s) {
  AG_FACE *face = ag_te_face(te);
  double X[3], uv[2] = {0, 0};
  int st = 0;
  if (!face || !face->srf || !te->pedge || ag_eval1_0(t, edge, X) < 0) return 0;
  if (ag_pt_on_bs_srf(face->srf, X, uv, &st) != 1 || st) return 0;
  return ag_crv_pt_proj(te->pedge, uv, s, &st) == 1 && !st;
}

AG_TEDGE *ag_te_split_at_pt(double t, AG_TEDGE *te, double tol, int *status) {
  (void)tol;
  AG_CURVE *edge = te ? ag_te_edge(te) : nullptr;
  double d[2];
  if (!edge || ag_crv_domain(edge, d) != 0) {
    report(AG_ERR_TE_SPLIT_PT, 2, AG_ERR_CATEGORY_ALT, status);
    return nullptr;
  }
  if (t < d[0] - AG_SPLIT_PAR_TOL || t > d[1] + AG_SPLIT_PAR_TOL) {
    report(AG_ERR_TE_SPLIT_PT, 1, AG_ERR_CATEGORY_ALT, status);
    return nullptr;
  }
  // At an end of the edge nothing is split: the answer is the edge whose
  // end, in loop order, is that point.
  if (t < d[0] + AG_SPLIT_PAR_TOL) return te->revedge ? te : te->prev;
  if (t > d[1] - AG_SPLIT_PAR_TOL) return te->revedge ? te->prev : te;
  int st = 0;
  const int gcon = ag_te_gcon(te, &st);
  AG_TEDGE *tw = te->twin;
  double s1 = 0, s2 = 0;
  if (ag_te_pcrv_params(te, t, &s1, tw ? &s2 : nullptr) != 0 &&
      (!pcrv_param_at(te, edge, t, &s1) || (tw && !pcrv_param_at(tw, edge, t, &s2))))
    return nullptr;
  if (ag_te_split_at(te, s1, t, s2) != 0) return nullptr;
  AG_TEDGE *parts[4] = {te, te->next, tw, tw ? te->next->twin : nullptr};
  for (AG_TEDGE *x : parts)
    if (x) x->gcon = tw ? gcon : -1;
  return te;
}

void ag_te_split_pick_side(AG_TEDGE *te, AG_TE_AT_PT *rec) {
  if (!te || !rec || rec->te != te) return;
  AG_CURVE *edge = ag_te_edge(te);
  double d[2];
  if (!edge || ag_crv_domain(edge, d) != 0) return;
  if (rec->t < d[0] - AG_SPLIT_PAR_TOL) rec->te = te->revedge ? te->next : te->prev;
  else if (rec->t > d[1] + AG_SPLIT_PAR_TOL) rec->te = te->revedge ? te->prev : te->next;
}

/* The knot of te's 3D curve at te's start (end 0) or end (end 1) in loop
 * order. */
static int edge_knot_at(const AG_TEDGE *te, int end, double *t) {
  double d[2];
  AG_CURVE *e = ag_te_edge(te);
  if (!e || ag_crv_domain(e, d) != 0) return 0;
  *t = (end ^ (te->revedge ? 1 : 0)) ? d[1] : d[0];
  return 1;
}

/* The tip of a slit: te's successor is its twin and they are a cut pair. */
static int slit_tip(AG_TEDGE *te) {
  return te->twin && te->twin == te->next && te->gcon == -2;
}

int ag_te_sector_ok(AG_TEDGE *te, AG_TEDGE *c, int end) {
  if (!te || !c || !te->next) return 0;
  if (slit_tip(te)) return 1;
  AG_FACE *face = ag_te_face(te);
  AG_CURVE *ce = ag_te_edge(c), *te_e = ag_te_edge(te), *nx_e = ag_te_edge(te->next);
  if (!face || !face->srf || !ce || !te_e || !nx_e || !te->pedge) return 0;
  double d[2], uv[2], P[3], N[3];
  if (ag_crv_domain(te->pedge, d) != 0 || ag_eval1_0_left(d[1], te->pedge, uv) < 0) return 0;
  if (ag_eval_srf_nrm_d1(uv[0], uv[1], face->srf, P, N) < 0) return 0;
  double tc, tt, tn;
  if (!edge_knot_at(c, end, &tc) || !edge_knot_at(te, 1, &tt) || !edge_knot_at(te->next, 0, &tn))
    return 0;
  const int fc = end ? 1 - (c->revedge ? 1 : 0) : (c->revedge ? 1 : 0);
  int a = 0, b = 0, status = 0;
  const int r = ag_x_pln_crv_seg(0, N, fc, tc, ce, te->revedge ? 1 : 0, tt, te_e,
                                 te->next->revedge ? 1 : 0, tn, nx_e, &a, &b, &status);
  return r == 1;
}

AG_TEDGE *ag_face_te_ending_at(int mode, AG_FACE *face, AG_TEDGE *c, int end, int *status) {
  if (status) *status = 0;
  if (!face || !c || !c->pedge) return nullptr;
  double Q[2];
  ag_crv_end_pt(c->pedge, end ? 1 : 0, Q);
  AG_TEDGE *found = nullptr;
  ag_face_each_te(face, [&](AG_TEDGE *te) {
    if (te == c || !te->pedge) return 0;
    double E[2];
    ag_crv_end_pt(te->pedge, 1, E);
    if (ag_v_dist(E, Q, 2) > AG_SPLIT_PT_TOL) return 0;
    if (mode == 0) {
      found = te;
      if (status) *status = -1;
      return 1;
    }
    if (!ag_te_sector_ok(te, c, end)) return 0;
    found = te;
    return 1;
  });
  return found;
}
