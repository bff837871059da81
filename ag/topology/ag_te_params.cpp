/* ag_te_params.cpp: the outer loop along a surface's whole domain, and
 * the parameters on a trimmed edge's parameter curves (its own and its
 * twin's) of a point of its 3D curve, found by inverting the point onto
 * each face's surface. */
#include <math.h>

#include "ag/ag.h"

namespace {

/* Starts from the p-curve point at s0 and refines it on the surface. */
int pass_params(AG_TEDGE *te, const double *P, double t, double *s) {
  AG_FACE *face = te->owner ? te->owner->owner : nullptr;
  AG_SURFACE *srf = face ? face->srf : nullptr;
  if (!srf || !te->pedge) return -1;
  const double s0 = te->revedge == 1 ? -t : t;
  double start[2] = {0, 0}, uv[2];
  // A positive answer only says t is a knot.
  if (ag_eval_crv_pt(s0, te->pedge, start) < 0) return -1;
  uv[0] = start[0];
  uv[1] = start[1];
  const double tol = te->e_tol + te->pe_tol;
  int pole = ag_pt_srf_param(srf, P, 40, uv);
  double S[3];
  if (pole >= 0) {
    ag_eval_srf_pt(uv[0], uv[1], srf, S);
    if (ag_v_dist(S, P, 3) > 3 * tol + 0.001) pole = ag_pt_srf_param(srf, P, 0, uv);
  }
  if (pole < 0 || pole > 4) return -1;
  if (pole == 1 || pole == 3) uv[0] = start[0];
  if (pole == 2 || pole == 4) uv[1] = start[1];
  const double lim = fmax(tol, AG_SRF_TYPE_TOL);
  auto accepted = [&](double x) {
    double Q[2] = {0, 0};
    if (ag_eval_crv_pt(x, te->pedge, Q) < 0) return false;
    ag_eval_srf_pt(Q[0], Q[1], srf, S);
    return ag_v_dist2(S, P, 3) < lim * lim;
  };
  double x = s0;
  if (ag_pt_crv_param(te->pedge, uv, 40, &x) == 0 && accepted(x)) {
    *s = x;
    return 0;
  }
  if (ag_pt_crv_param(te->pedge, uv, 0, &x) == 0 && accepted(x)) {
    *s = x;
    return 0;
  }
  return -1;
}

}  // namespace

int ag_te_pcrv_params(AG_TEDGE *te, double t, double *s1, double *s2) {
  if (!te) return -1;
  AG_CURVE *crv = te->edge ? te->edge : (te->twin ? te->twin->edge : nullptr);
  if (!crv) {
    if (s1) *s1 = t;
    if (s2) *s2 = -t;
    return s2 ? -1 : 0;
  }
  double P[3];
  if (ag_eval_crv_pt(t, crv, P) < 0) return -1;
  if (s1 && pass_params(te, P, t, s1) != 0) return -1;
  if (s2 && (!te->twin || pass_params(te->twin, P, t, s2) != 0)) return -1;
  return 0;
}

int ag_te_pt_params(AG_TEDGE *te, const double *P, double *t, double *s1, double *s2) {
  if (!te || !P || !te->edge) return -1;
  double x = 0.0;
  if (ag_pt_crv_param(te->edge, P, 0, &x) != 0) return -1;
  if (t) *t = x;
  if (!s1 && !s2) return 0;
  return ag_te_pcrv_params(te, x, s1, s2);
}

AG_BOUNDARY *ag_bnd_srf_domain(AG_SURFACE *srf, int with3d) {
  if (!srf || !srf->node0 || !srf->noden) return nullptr;
  AG_TEDGE *te[4] = {nullptr, nullptr, nullptr, nullptr};
  for (int side = 0; side < 4; side++) {
    AG_CURVE *pcrv = ag_srf_side_pcrv(srf, side);
    if (!pcrv) break;
    const bool closed = side == 2 ? srf->formv >= 1 : (side == 3 ? srf->formu >= 1 : false);
    AG_CURVE *edge = nullptr;
    AG_TEDGE *twin = closed ? te[side - 2] : nullptr;
    int revedge = -1;
    if (with3d) {
      if (closed) {
        // The closing side shares the opposite side's 3D curve, reversed.
        revedge = 1;
        ag_crv_dom_negshift(pcrv);
      } else {
        edge = ag_srf_side_crv(srf, side);  // null at a collapsed side
        revedge = 0;
        if (!edge && !ag_srf_side_collapsed(srf, side)) {
          // A side curve that could not be allocated: no loop rather
          // than one with an edge missing its curve.
          AG_OB *b = pcrv;
          ag_ob_delete(&b);
          break;
        }
      }
    }
    te[side] = ag_bld_te(side ? te[0] : nullptr, nullptr, nullptr, edge, 0.0, revedge, -1, 1,
                         pcrv, 0.0, twin);
    if (!te[side]) {
      AG_OB *a = edge, *b = pcrv;
      ag_ob_delete(&a);
      ag_ob_delete(&b);
      break;
    }
  }
  AG_BOUNDARY *bnd = te[3] ? ag_bld_bnd(nullptr, nullptr, nullptr, 0, te[0]) : nullptr;
  if (!bnd) {
    if (te[0]) ag_db_tes(&te[0]);
    return nullptr;
  }
  ag_bnd_set_box(bnd);
  return bnd;
}
