/* ag_fil_case1.cpp: the corner of three selected edges of one class: the
 * three fillets ordered round the corner, the ball touching the three
 * faces found from where the rails on the shared faces cross, each fillet
 * cut back to the ball, and the spherical triangle that closes the gap.
 * The steps it uses are in ag_fil_xoo.cpp. */
#include <math.h>

#include "ag/ag_fil_solid.h"
#include "ag/ag_fil_xoo.h"
#include "ag/ag_xcc.h"
#include "ag_fil_report.h"

/* A failed step: the report names the vertex, the case and the step. */
int ag_xoo_fail(const AG_FIL_VTX *vtx, int vcase, const char *step) {
  AG_FIL_REPORT *r = ag_fil_report_set(1, AG_FIL_STAGE_CORNER);
  r->vertex = vtx ? vtx->vid : 0;
  r->handler = vcase;
  r->step = step;
  return 1;
}

/* The signed distance that moves face F onto the ball's centre line for
 * an edge of class cls and radius r. */
double ag_xoo_ball_offset(int cls, double r, const AG_FACE *F) {
  return (cls == AG_FIL_CONCAVE) == (F->flipnorm == 0) ? r : -r;
}

/* The rail parameter of fillet parameter u on side k (0 the first side,
 * 1 the second) with flip f, and back (the map is its own inverse). */
double ag_xoo_rail_t(int k, int flip, double u) { return (k == 0) == (flip == 0) ? u : -u; }

/* The (u, v) of a side's rail at rail parameter t: 0, or -1. */
static int case1_rail_uv(const AG_FIL_SIDE *side, double t, double *uv) {
  AG_TEDGE *te = side ? side->new_te : nullptr;
  return te && te->pedge && ag_eval1_0(t, te->pedge, uv) >= 0 ? 0 : -1;
}

int ag_xoo_seg_case1(AG_SHELL *shell, double tol, AG_FIL_VTX *vtx, AG_FIL_EDGE *edges,
                     AG_FIL_VTX *vtxs, int *status) {
  (void)shell;
  (void)vtxs;
  AG_FIL_EDGE *recs[3];
  int ends[3];
  if (ag_sh_edges_at(edges, vtx->vid, 3, recs, ends) != 3) return ag_xoo_fail(vtx, 1, "case 1: edge ends");
  // One ball closes the corner: its three fillets must share its radius
  // (fillets of other radii would be cut back to a ball they do not
  // touch, and the corner, though closed, would not be theirs).
  const double r0 = recs[0]->radius;
  for (int k = 1; k < 3; k++)
    if (fabs(recs[k]->radius - r0) > tol) return ag_xoo_fail(vtx, 1, "case 1: radii differ");
  AG_FIL_PIECE *pc[3];
  for (int k = 0; k < 3; k++) {
    pc[k] = nullptr;
    ag_te_chain_order(recs[k], ends[k], &pc[k]);
    if (!pc[k] || !pc[k]->fface || !pc[k]->fface->face || !pc[k]->fface->sides ||
        pc[k]->fface->sides->next == pc[k]->fface->sides)
      return ag_xoo_fail(vtx, 1, "case 1: fillet piece");
  }
  // Round the corner: each piece's second face is the next one's first.
  bool ordered = false;
  for (int turn = 0; turn < 3 && !ordered; turn++) {
    if (pc[1]->face_a == pc[0]->face_b) {
      ordered = true;
    } else if (pc[2]->face_a == pc[0]->face_b) {
      AG_FIL_PIECE *p = pc[1];
      pc[1] = pc[2], pc[2] = p;
      AG_FIL_EDGE *e = recs[1];
      recs[1] = recs[2], recs[2] = e;
      ordered = true;
    } else {
      AG_FIL_PIECE *p = pc[0];
      pc[0] = pc[1], pc[1] = pc[2], pc[2] = p;
      AG_FIL_EDGE *e = recs[0];
      recs[0] = recs[1], recs[1] = recs[2], recs[2] = e;
    }
  }
  if (!ordered) return ag_xoo_fail(vtx, 1, "case 1: face order");
  AG_FIL_SIDE *a0 = pc[0]->fface->sides, *b0 = a0->next;
  AG_FIL_SIDE *a1 = pc[1]->fface->sides, *b1 = a1->next;
  AG_FIL_SIDE *a2 = pc[2]->fface->sides, *b2 = a2->next;
  // Where piece 0's rail on the shared face crosses piece 1's.
  if (!b0->new_te || !b0->new_te->edge || !a1->new_te || !a1->new_te->edge)
    return ag_xoo_fail(vtx, 1, "case 1: rails");
  AG_XCC_HEADER *x = ag_bld_xcch(b0->new_te->edge, a1->new_te->edge, tol, nullptr);
  if (!x) return ag_xoo_fail(vtx, 1, "case 1: rails");
  int st = 0;
  ag_xcc_eps(x, &st);
  const bool met = !st && x->ccxd0;
  const double s = met ? x->ccxd0->s : 0, t = met ? x->ccxd0->t : 0;
  AG_OB *xo = x;
  ag_ob_delete(&xo);
  if (!met) return ag_xoo_fail(vtx, 1, "case 1: rails do not meet");
  const double u0 = ag_xoo_rail_t(1, b0->flip, s), u1 = ag_xoo_rail_t(0, a1->flip, t);
  double uv0[2], uvS[2], uv2[2];
  if (case1_rail_uv(a0, ag_xoo_rail_t(0, a0->flip, u0), uv0) != 0 ||
      case1_rail_uv(b0, s, uvS) != 0 || case1_rail_uv(b1, ag_xoo_rail_t(1, b1->flip, u1), uv2) != 0)
    return ag_xoo_fail(vtx, 1, "case 1: rail parameters");
  // The ball of edge 0 touching the three faces.
  const int cls = recs[0]->cls;
  const double r = recs[0]->radius;
  AG_FACE *F0f = pc[0]->face_a, *FSf = pc[0]->face_b, *F2f = pc[1]->face_b;
  double K[3], F0[3], F1[3], F2[3];
  if (!ag_xoo_ball_ctr(F0f->srf, ag_xoo_ball_offset(cls, r, F0f), uv0, FSf->srf,
                       ag_xoo_ball_offset(cls, r, FSf), uvS, F2f->srf,
                       ag_xoo_ball_offset(cls, r, F2f), uv2, AG_XOO_BALL_TOL, K, F0, F1, F2))
    return ag_xoo_fail(vtx, 1, "case 1: ball centre");
  // Each fillet cut back to the ball, the part towards the third foot
  // removed.
  bool cut = ag_xoo_fil_end_trim(pc[0]->fface->face, K, F0, F1, F2, a0, b0, uv0, uvS) == 0 &&
             ag_xoo_fil_end_trim(pc[1]->fface->face, K, F1, F2, F0, a1, b1, uvS, uv2) == 0;
  if (cut) {
    if (pc[2]->face_a == pc[1]->face_b)
      cut = ag_xoo_fil_end_trim(pc[2]->fface->face, K, F2, F0, F1, a2, b2, uv2, uv0) == 0;
    else
      cut = ag_xoo_fil_end_trim(pc[2]->fface->face, K, F0, F2, F1, a2, b2, uv0, uv2) == 0;
  }
  if (!cut) return ag_xoo_fail(vtx, 1, "case 1: fillet cut-back");
  AG_FACE *tri = ag_xoo_sph_corner(K, r, F0, F1, F2, cls == AG_FIL_CONCAVE, tol, status);
  if (!tri || *status) {
    ag_ob_delete_as(&tri);
    return ag_xoo_fail(vtx, 1, "case 1: spherical corner");
  }
  if (!ag_sh_vtx_node(&vtx->patches, tri, 0, nullptr)) {
    ag_ob_delete_as(&tri);
    return ag_xoo_fail(vtx, 1, "case 1: no memory");
  }
  return 0;
}
