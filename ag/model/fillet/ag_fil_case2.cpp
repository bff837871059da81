/* ag_fil_case2.cpp: the corner of three selected edges, one of the other
 * class than the two others: the odd edge's fillet is itself filleted
 * against the face the two other fillets share, that corner fillet cuts
 * the odd fillet back, and the two other fillets are cut back about the
 * balls at the corner fillet's ends.  The shared steps are in
 * ag_fil_xoo*.cpp. */
#include <math.h>

#include "ag/ag_fil_seg.h"
#include "ag/ag_fil_solid.h"
#include "ag/ag_fil_xoo.h"
#include "ag/ag_invert.h"
#include "ag/ag_off_srf.h"

namespace {

/* Offsets and segments of the corner fillet, freed on every path. */
struct PairRun {
  AG_FIL_CTX ctx = {};
  ~PairRun() {
    ag_db_xoo_segs(&ctx.segs);
    ag_db_srf(&ctx.off_a);
    ag_db_srf(&ctx.off_b);
  }
};

/* A new tedge of a segment's rail and parameter curve (taken out of it). */
AG_TEDGE *seg_te(AG_SPLINE **rail, AG_SPLINE **pcrv, double tol) {
  if (!*rail || !*pcrv) return nullptr;
  AG_CURVE *c = ag_crv_from_bs(*rail);
  if (!c) return nullptr;
  *rail = nullptr;
  AG_CURVE *p = ag_crv_from_bs(*pcrv);
  if (!p) {
    ag_db_crv(&c);
    return nullptr;
  }
  *pcrv = nullptr;
  AG_TEDGE *te = ag_bld_te(nullptr, nullptr, nullptr, c, tol, 0, 1, 0, p, tol, nullptr);
  if (!te) {
    ag_db_crv(&c);
    ag_db_crv(&p);
  }
  return te;
}

/* The (u, v) of P on face's surface; false when it does not invert. */
bool invert(AG_FACE *face, const double *P, double *uv) {
  int st = 0;
  uv[0] = uv[1] = 0;
  return face && face->srf && ag_pt_on_bs_srf(face->srf, P, uv, &st) == 1 && !st;
}

}  // namespace

int ag_xoo_seg_case2(AG_SHELL *shell, double tol, double sine, AG_FIL_VTX *vtx, AG_FIL_EDGE *edges,
                     AG_FIL_VTX *vtxs, int *status) {
  (void)vtxs;
  AG_FIL_EDGE *recs[3];
  int ends[3];
  if (ag_sh_edges_at(edges, vtx->vid, 3, recs, ends) != 3) return ag_xoo_fail(vtx, 2, "case 2: edge ends");
  for (int k = 0; k < 3; k++)
    if (!recs[k]->selected || (recs[k]->cls != AG_FIL_CONCAVE && recs[k]->cls != AG_FIL_CONVEX))
      return ag_xoo_fail(vtx, 2, "case 2: edge classes");
  // The odd edge to slot 2.
  const int odd = recs[0]->cls != recs[1]->cls ? (recs[0]->cls != recs[2]->cls ? 0 : 1)
                  : recs[2]->cls != recs[0]->cls ? 2
                                                 : -1;
  if (odd < 0) return ag_xoo_fail(vtx, 2, "case 2: edge classes");
  if (odd != 2) {
    AG_FIL_EDGE *e = recs[odd];
    recs[odd] = recs[2], recs[2] = e;
    const int t = ends[odd];
    ends[odd] = ends[2], ends[2] = t;
  }
  const int cls1 = recs[2]->cls == AG_FIL_CONCAVE ? 1 : 0;
  AG_FIL_PIECE *pc[3];
  for (int k = 0; k < 3; k++) {
    pc[k] = nullptr;
    ag_te_chain_order(recs[k], ends[k], &pc[k]);
    if (!pc[k] || !pc[k]->fface || !pc[k]->fface->face || !pc[k]->fface->sides ||
        pc[k]->fface->sides->next == pc[k]->fface->sides)
      return ag_xoo_fail(vtx, 2, "case 2: fillet pieces");
  }
  // The face the two fillets of one class share.
  AG_FACE *S = nullptr;
  if (pc[0]->face_a == pc[1]->face_a || pc[0]->face_a == pc[1]->face_b) {
    S = pc[0]->face_a;
    if (pc[0]->face_a == pc[1]->face_b) {
      AG_FIL_PIECE *p = pc[0];
      pc[0] = pc[1], pc[1] = p;
      AG_FIL_EDGE *e = recs[0];
      recs[0] = recs[1], recs[1] = e;
    }
  } else if (pc[0]->face_b == pc[1]->face_a || pc[0]->face_b == pc[1]->face_b) {
    S = pc[0]->face_b;
  }
  if (!S || !S->srf) return ag_xoo_fail(vtx, 2, "case 2: shared face");
  AG_FIL_FACE *ofc = pc[2]->fface;
  AG_FACE *O = ofc->face;
  const double r = recs[0]->radius;
  double dO = O->flipnorm ? -r : r, dS = S->flipnorm ? -r : r;
  if (cls1) dO = -dO, dS = -dS;
  // The corner fillet of the odd fillet against the shared face.
  AG_FACE *N = nullptr;
  AG_TEDGE *TO = nullptr, *TS = nullptr;
  {
    PairRun run;
    AG_FIL_CTX &c = run.ctx;
    c.srf_a = O->srf;
    c.srf_b = S->srf;
    c.off_a = ag_off_srf(O->srf, dO, 1, status);
    c.off_b = ag_off_srf(S->srf, dS, 1, status);
    c.xtol = AG_FIL_XTOL_MIN;
    c.ftol = tol;
    if (!c.off_a || !c.off_b || (status && *status))
      return ag_xoo_fail(vtx, 2, "case 2: offsets");
    if (ag_fil_face_pair(O, S, &c, 1, sine, status) != 0 || (status && *status) || !c.segs ||
        !c.segs->srf)
      return ag_xoo_fail(vtx, 2, "case 2: corner fillet");
    AG_XOO_SEG *seg = c.segs;
    N = ag_face_from_srf(seg->srf);
    if (N) seg->srf = nullptr;
    TO = N ? seg_te(&seg->rail_a, &seg->pcrv_a, tol) : nullptr;
    TS = TO ? seg_te(&seg->rail_b, &seg->pcrv_b, tol) : nullptr;
  }
  auto fail = [&](const char *step) {
    ag_ob_delete_as(&N);
    ag_ob_delete_as(&TO);
    ag_ob_delete_as(&TS);
    return ag_xoo_fail(vtx, 2, step);
  };
  if (!N || !TO || !TS) return fail("case 2: corner fillet");
  int fn = 0;
  if (!cls1) fn ^= 1;
  if (O->flipnorm) fn ^= 1;
  if (S->flipnorm) fn ^= 1;
  N->flipnorm = fn;
  if ((!cls1) != (O->flipnorm != 0)) {
    ag_crv_reverse(TS->edge);
    ag_crv_reverse(TS->pedge);
  }
  // The odd fillet cut by the corner fillet's rail on it.
  double ur[2], vr[2], Pm[3];
  if (ag_srf_get_domain(O->srf, ur, vr) != 0 ||
      ag_eval_srf_pt(0.5 * (ur[0] + ur[1]), 0.5 * (vr[0] + vr[1]), O->srf, Pm) < 0)
    return fail("case 2: odd fillet");
  AG_FACE *kept = O;
  const int sk = ag_xoo_split_keep(&kept, 1, &TO, tol, Pm, status);
  ofc->face = kept;
  ag_ob_delete_as(&TO);
  if (sk != 0 || !kept) return fail("case 2: odd fillet cut");
  O = kept;
  for (AG_FIL_SIDE *sd = ofc->sides;; sd = sd->next) {
    if (ag_xoo_te_cut(sd->face, O, tol, &sd->new_te, &sd->own_te, status) == 0)
      return fail("case 2: odd fillet's rails");
    if (sd->next == ofc->sides) break;
  }
  // The ends of the corner fillet's middle row.
  AG_SURFACE *NS = N->srf;
  double nu[2], nv[2], Q0[3], Q1[3], Qm[3];
  if (ag_srf_get_domain(NS, nu, nv) != 0) return fail("case 2: corner fillet");
  const double vm = 0.5 * (nv[0] + nv[1]), um = 0.5 * (nu[0] + nu[1]);
  if (ag_eval_srf_pt(nu[0], vm, NS, Q0) < 0 || ag_eval_srf_pt(nu[1], vm, NS, Q1) < 0 ||
      ag_eval_srf_pt(um, vm, NS, Qm) < 0)
    return fail("case 2: corner fillet");
  // The two other fillets cut back about the balls at those ends.
  for (int k = 0; k < 2; k++) {
    AG_FACE *F = pc[k]->fface->face;
    AG_SURFACE *FS = F->srf;
    double uv0[2] = {0, 0}, uv1[2] = {0, 0}, X0[3], X1[3];
    int st = 0;
    const bool h0 = ag_pt_on_bs_srf(FS, Q0, uv0, &st) == 1 && !st &&
                    ag_eval_srf_pt(uv0[0], uv0[1], FS, X0) >= 0;
    st = 0;
    const bool h1 = ag_pt_on_bs_srf(FS, Q1, uv1, &st) == 1 && !st &&
                    ag_eval_srf_pt(uv1[0], uv1[1], FS, X1) >= 0;
    if (!h0 && !h1) return fail("case 2: corner ends");
    const bool use0 = h0 && (!h1 || ag_v_dist(X0, Q0, 3) < ag_v_dist(X1, Q1, 3));
    const double us = use0 ? uv0[0] : uv1[0];
    double fv[2], fu[2], P[3], n[3], P2[3];
    ag_srf_get_domain(FS, fu, fv);
    if (ag_eval2_pt_nrm(us, fv[0], FS, 1, P, n) < 0 || ag_eval_srf_pt(us, fv[1], FS, P2) < 0)
      return fail("case 2: cut-back");
    const int c = recs[k]->cls;
    double rk = recs[k]->radius;
    if ((c == AG_FIL_CONCAVE && F->flipnorm) || (c != AG_FIL_CONCAVE && !F->flipnorm)) rk = -rk;
    double K[3];
    ag_v_add_s(P, rk, n, K, 3);
    AG_FIL_SIDE *s1 = pc[k]->fface->sides, *s2 = s1->next;
    double w1[2], w2[2];
    if (!invert(s1->face, P, w1) || !invert(s2->face, P2, w2) ||
        ag_xoo_fil_end_trim(F, K, P, P2, Qm, s1, s2, w1, w2) != 0)
      return fail("case 2: cut-back");
  }
  AG_TEDGE *own = nullptr;
  const int cut = ag_xoo_te_cut(S, N, tol, &TS, &own, status);
  AG_FIL_SIDE *sides = nullptr;
  if (TS && !ag_sh_edge_node(&sides, nullptr, own, shell, S, TS, 0, cut < 0 ? 1 : 0))
    return fail("case 2: no memory");
  TS = nullptr;
  if (!ag_sh_vtx_node(&vtx->patches, N, 0, sides)) {
    if (sides) ag_fil_sides_free(&sides);
    return fail("case 2: no memory");
  }
  N = nullptr;
  return 0;
}
