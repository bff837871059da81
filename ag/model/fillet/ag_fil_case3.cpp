/* ag_fil_case3.cpp: the corner where two fillets of one class end on a
 * sharp edge of the other class: a patch bounded by the bridge across the
 * face both fillets share, the fillets' end rows and the piece of the
 * sharp edge between them.  The steps it uses are in ag_fil_xoo*.cpp. */
#include <math.h>

#include "ag/ag_constr.h"
#include "ag/ag_fil_solid.h"
#include "ag/ag_fil_xoo.h"
#include "ag/ag_srf_type.h"

/* The u of corner k of srf's end (u_min for corners 0 and 3). */
static double case3_corner_u(AG_SURFACE *srf, int k) {
  double ur[2], vr[2];
  ag_srf_get_domain(srf, ur, vr);
  return (k == 0 || k == 3) ? ur[0] : ur[1];
}

int ag_xoo_seg_case3(AG_SHELL *shell, double tol, AG_FIL_VTX *vtx, AG_FIL_EDGE *edges,
                     AG_FIL_VTX *vtxs, int *status) {
  (void)shell;
  (void)vtxs;
  AG_FIL_EDGE *recs[3];
  int ends[3];
  if (ag_sh_edges_at(edges, vtx->vid, 3, recs, ends) != 3) return ag_xoo_fail(vtx, 3, "case 3: edge ends");
  // The unselected edge to slot 2.
  const int u = !recs[0]->selected ? 0 : !recs[1]->selected ? 1 : 2;
  if (u != 2) {
    AG_FIL_EDGE *e = recs[u];
    recs[u] = recs[2], recs[2] = e;
    const int t = ends[u];
    ends[u] = ends[2], ends[2] = t;
  }
  AG_FIL_PIECE *pc[2] = {nullptr, nullptr};
  for (int k = 0; k < 2; k++) {
    ag_te_chain_order(recs[k], ends[k], &pc[k]);
    if (!pc[k] || !pc[k]->fface || !pc[k]->fface->face)
      return ag_xoo_fail(vtx, 3, "case 3: fillet piece");
  }
  // The face both fillets share, and the other face of each.
  AG_FACE *S = nullptr, *X = nullptr, *Y = nullptr;
  AG_FACE *f0[2] = {pc[0]->face_a, pc[0]->face_b}, *f1[2] = {pc[1]->face_a, pc[1]->face_b};
  for (int i = 0; i < 2 && !S; i++)
    for (int j = 0; j < 2 && !S; j++)
      if (f0[i] == f1[j]) S = f0[i], X = f0[1 - i], Y = f1[1 - j];
  if (!S) return ag_xoo_fail(vtx, 3, "case 3: shared face");
  double V[3];
  if (ag_fil_edge_end(recs[0], ends[0], V, nullptr) < 0) return ag_xoo_fail(vtx, 3, "case 3: vertex");
  // Where each fillet's corner meets the sharp edge between X and Y.
  int k[2];
  AG_TEDGE *te[2];
  double t[2], P[2][3], foot[2][3];
  AG_FACE *fil[2] = {pc[0]->fface->face, pc[1]->fface->face};
  for (int i = 0; i < 2; i++)
    if (ag_xoo_corner_on_edge(fil[i], X, Y, V, tol, &k[i], &te[i], &t[i], P[i], foot[i]) != 0)
      return ag_xoo_fail(vtx, 3, "case 3: fillet end on the edge");
  if (!te[0]->twin || (te[1] != te[0] && te[1] != te[0]->twin))
    return ag_xoo_fail(vtx, 3, "case 3: fillets end on different edges");
  AG_CURVE *b3 = nullptr, *b2 = nullptr;
  if (ag_xoo_bridge_crv(fil[0]->srf, 3 - k[0], fil[1]->srf, 3 - k[1], S, V, recs[0]->radius, tol,
                        &b3, &b2, status) != 0)
    return ag_xoo_fail(vtx, 3, "case 3: bridge curve");
  AG_CURVE *row0 = ag_srf_iso_crv_u(case3_corner_u(fil[0]->srf, k[0]), fil[0]->srf, nullptr);
  AG_CURVE *row1 = ag_srf_iso_crv_u(case3_corner_u(fil[1]->srf, k[1]), fil[1]->srf, nullptr);
  AG_CURVE *piece = nullptr;
  AG_CURVE *ec = te[0]->edge ? te[0]->edge : te[0]->twin->edge;
  if (te[1] == te[0] && fabs(t[1] - t[0]) >= AG_XOO_PAR_TOL && ec)
    piece = ag_crv_sub(ec, fmin(t[0], t[1]), fmax(t[0], t[1]));
  AG_SURFACE *patch = row0 && row1 ? ag_srf_4crv_chk(b3, row0, row1, piece) : nullptr;
  ag_ob_delete_as(&row0);
  ag_ob_delete_as(&row1);
  ag_ob_delete_as(&piece);
  AG_FACE *pf = patch ? ag_face_from_srf(patch) : nullptr;
  if (!pf) {
    ag_ob_delete_as(&patch);
    ag_ob_delete_as(&b3);
    ag_ob_delete_as(&b2);
    return ag_xoo_fail(vtx, 3, "case 3: patch");
  }
  double ur[2], vr[2], Q[3], N[3], W[3];
  ag_srf_get_domain(patch, ur, vr);
  if (ag_eval2_pt_nrm(0.5 * (ur[0] + ur[1]), 0.5 * (vr[0] + vr[1]), patch, 1, Q, N) < 0) {
    ag_ob_delete_as(&pf);
    ag_ob_delete_as(&b3);
    ag_ob_delete_as(&b2);
    return ag_xoo_fail(vtx, 3, "case 3: patch normal");
  }
  ag_v_sub(V, Q, W, 3);
  const bool toward = ag_v_dot(W, N, 3) >= 0;
  pf->flipnorm = (toward && recs[0]->cls == AG_FIL_CONCAVE) || (!toward && recs[0]->cls == AG_FIL_CONVEX);
  AG_TEDGE *tb = ag_bld_te(nullptr, nullptr, nullptr, b3, tol, 0, 0, 0, b2, tol, nullptr);
  if (!tb) {
    ag_ob_delete_as(&pf);
    ag_ob_delete_as(&b3);
    ag_ob_delete_as(&b2);
    return ag_xoo_fail(vtx, 3, "case 3: no memory");
  }
  AG_TEDGE *own = nullptr;
  const int cut = ag_xoo_te_cut(S, pf, tol, &tb, &own, status);
  if (cut == 0) {
    ag_ob_delete_as(&pf);
    return ag_xoo_fail(vtx, 3, "case 3: bridge cut");
  }
  AG_FIL_SIDE *sides = nullptr;
  if (!ag_sh_edge_node(&sides, nullptr, own, S->owner, S, tb, 0, cut == -1 ? 1 : 0) ||
      !ag_sh_vtx_node(&vtx->patches, pf, 0, sides)) {
    ag_fil_sides_free(&sides);
    ag_ob_delete_as(&pf);
    return ag_xoo_fail(vtx, 3, "case 3: no memory");
  }
  return 0;
}
