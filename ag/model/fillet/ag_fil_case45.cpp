/* ag_fil_case45.cpp: the corner where one selected edge meets two
 * unselected edges (types 4 and 5): the fillet, and the continuation the
 * end step may add past a face's boundary, are carried past the vertex by
 * twice the radius and cut by the face between the two unselected edges. */
#include <math.h>

#include "ag/ag_constr.h"
#include "ag/ag_fil_solid.h"
#include "ag/ag_fil_xoo.h"
#include "ag/ag_srf_type.h"

namespace {

/* Distance between two points. */
double dist3(const double *a, const double *b) {
  const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

/* Steps 2 to 6, shared by both cases: recs and ends hold the vertex's
 * three edge ends, cls1 the class-1 flag of the unselected edges. */
int case45_close(AG_SHELL *shell, double tol, double sine, AG_FIL_VTX *vtx, AG_FIL_EDGE **recs,
                 int *ends, int vcase, int reordered_check, int *status) {
  // The selected edge to slot 2.
  const int s = recs[0]->selected ? 0 : recs[1]->selected ? 1 : 2;
  if (s != 2) {
    AG_FIL_EDGE *e = recs[s];
    recs[s] = recs[2], recs[2] = e;
    const int t = ends[s];
    ends[s] = ends[2], ends[2] = t;
  }
  const char *what = vcase == 4 ? "case 4: selection" : "case 5: selection";
  if (recs[0]->selected || recs[1]->selected || !recs[2]->selected) return ag_xoo_fail(vtx, vcase, what);
  if (reordered_check) {
    const int cu = recs[0]->cls, cs = recs[2]->cls;
    const bool ok = (cu == AG_FIL_CONCAVE || cu == AG_FIL_CONVEX) && recs[1]->cls == cu &&
                    (cs == AG_FIL_CONCAVE || cs == AG_FIL_CONVEX) && cs != cu;
    if (!ok) return ag_xoo_fail(vtx, vcase, "case 4: edge classes");
  }
  const int cls1 = recs[0]->cls == AG_FIL_CONCAVE ? 1 : 0;
  AG_FIL_EDGE *sel = recs[2];
  const int end = ends[2];
  AG_FIL_PIECE *piece = nullptr;
  ag_te_chain_order(sel, end, &piece);
  if (!piece || !piece->fface || !piece->fface->face)
    return ag_xoo_fail(vtx, vcase, vcase == 4 ? "case 4: fillet piece" : "case 5: fillet piece");
  AG_FACE *C = nullptr;
  if (ag_xoo_common_face(recs, ends, &C) != 0 || !C)
    return ag_xoo_fail(vtx, vcase, vcase == 4 ? "case 4: common face" : "case 5: common face");
  AG_FIL_FACE *extra = nullptr;
  const int off = ag_prc_off_seg(shell, sel, end, piece, tol, sine, &extra, status);
  if (off < 0 || (status && *status))
    return ag_xoo_fail(vtx, vcase, vcase == 4 ? "case 4: end step" : "case 5: end step");
  if (off == 1) extra = nullptr;
  vtx->patches = extra;
  const double L = 2.0 * sel->radius;
  if (!extra) {
    if (ag_xoo_face_extend(end, piece->fface->face, L) != 0)
      return ag_xoo_fail(vtx, vcase, vcase == 4 ? "case 4: extension" : "case 5: extension");
    if (ag_xoo_face_trim_by(shell, piece->fface, C, cls1, tol, status) < 0)
      return ag_xoo_fail(vtx, vcase, vcase == 4 ? "case 4: end cut" : "case 5: end cut");
    return 0;
  }
  if (ag_xoo_face_trim_by(shell, piece->fface, C, cls1, tol, status) < 0)
    return ag_xoo_fail(vtx, vcase, vcase == 4 ? "case 4: end cut" : "case 5: end cut");
  // Which end of the continuation to carry on: its far end when its
  // (u_min, v_min) corner starts at the fillet's end.
  if (!extra->face || !extra->face->srf)
    return ag_xoo_fail(vtx, vcase, vcase == 4 ? "case 4: continuation" : "case 5: continuation");
  AG_SURFACE *fs = piece->fface->face->srf, *ps = extra->face->srf;
  double ur[2], vr[2], pu[2], pv[2], P[3], Q1[3], Q2[3];
  ag_srf_get_domain(fs, ur, vr);
  ag_srf_get_domain(ps, pu, pv);
  const double ue = end == 0 ? ur[0] : ur[1];
  if (ag_eval_srf_pt(pu[0], pv[0], ps, P) < 0 || ag_eval_srf_pt(ue, vr[0], fs, Q1) < 0 ||
      ag_eval_srf_pt(ue, vr[1], fs, Q2) < 0)
    return ag_xoo_fail(vtx, vcase, vcase == 4 ? "case 4: continuation" : "case 5: continuation");
  const int pend = (dist3(P, Q1) <= 1e-6 || dist3(P, Q2) <= 1e-6) ? 1 : 0;
  if (ag_xoo_face_extend(pend, extra->face, L) != 0)
    return ag_xoo_fail(vtx, vcase, vcase == 4 ? "case 4: extension" : "case 5: extension");
  if (ag_xoo_face_trim_by(shell, extra, C, cls1, tol, status) < 0)
    return ag_xoo_fail(vtx, vcase, vcase == 4 ? "case 4: end cut" : "case 5: end cut");
  return 0;
}

}  // namespace

int ag_xoo_seg_case4(AG_SHELL *shell, double tol, double sine, AG_FIL_VTX *vtx, AG_FIL_EDGE *edges,
                     AG_FIL_VTX *vtxs, int *status) {
  (void)vtxs;
  AG_FIL_EDGE *recs[3];
  int ends[3];
  if (ag_sh_edges_at(edges, vtx->vid, 3, recs, ends) != 3) return ag_xoo_fail(vtx, 4, "case 4: edge ends");
  return case45_close(shell, tol, sine, vtx, recs, ends, 4, 1, status);
}

int ag_xoo_seg_case5(AG_SHELL *shell, double tol, double sine, AG_FIL_VTX *vtx, AG_FIL_EDGE *edges,
                     AG_FIL_VTX *vtxs, int *status) {
  (void)vtxs;
  AG_FIL_EDGE *recs[3];
  int ends[3];
  if (ag_sh_edges_at(edges, vtx->vid, 3, recs, ends) != 3) return ag_xoo_fail(vtx, 5, "case 5: edge ends");
  const int c = recs[0]->cls;
  if ((c != AG_FIL_CONCAVE && c != AG_FIL_CONVEX) || recs[1]->cls != c || recs[2]->cls != c)
    return ag_xoo_fail(vtx, 5, "case 5: edge classes");
  return case45_close(shell, tol, sine, vtx, recs, ends, 5, 0, status);
}
