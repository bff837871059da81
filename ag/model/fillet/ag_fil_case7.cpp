/* ag_fil_case7.cpp: the corner of two selected edges whose third edge,
 * of their class, stays sharp: both fillets are cut back to the ball that
 * touches the three faces, a plane tangent to that ball at its foot on
 * the shared face stands in for the shared face past the corner, each
 * fillet is carried on by a fillet between that plane and its other face,
 * and the two continuations are mitred against each other and cut by the
 * faces.  The shared steps are in ag_fil_xoo*.cpp. */
#include <math.h>

#include "ag/ag_fil_seg.h"
#include "ag/ag_fil_solid.h"
#include "ag/ag_fil_xoo.h"
#include "ag/ag_off_srf.h"
#include "ag/ag_xcc.h"

namespace {

/* The face-pair fit tolerance of a continuation fillet. */
const double kPlaneFitTol = 1e-6;

void delete_face(AG_FACE **f) { ag_ob_delete_as(f); }
void delete_te(AG_TEDGE **te) { ag_ob_delete_as(te); }

/* The shell that owns a face (its ring's owner), or null. */
AG_SHELL *shell_of(AG_FACE *f) { return f ? f->owner : nullptr; }

/* The point of a spline at its start (end 0) or end (end 1). */
bool bs_end(AG_SPLINE *bs, int end, double *P) {
  return bs && ag_eval_pt_crv(end ? *bs->noden->t : *bs->node0->t, bs, P) >= 0;
}

/* Offsets and segments of a face pair, freed on every path. */
struct PairRun {
  AG_FIL_CTX ctx = {};
  ~PairRun() {
    ag_db_xoo_segs(&ctx.segs);
    ag_db_srf(&ctx.off_a);
    ag_db_srf(&ctx.off_b);
  }
};

}  // namespace

int ag_xoo_plane_fillet(AG_FACE *plane, AG_FACE *face, double r, int cls1, double tol,
                        double sine, const double *foot, AG_FACE **fillet, AG_TEDGE **te, int *rev,
                        int *status) {
  *fillet = nullptr;
  *te = nullptr;
  *rev = 0;
  if (!plane || !face || !plane->srf || !face->srf || !foot) return 1;
  double dp = plane->flipnorm ? -r : r, df = face->flipnorm ? -r : r;
  if (!cls1) dp = -dp, df = -df;
  PairRun run;
  AG_FIL_CTX &c = run.ctx;
  c.srf_a = plane->srf;
  c.srf_b = face->srf;
  c.off_a = ag_off_srf(plane->srf, dp, 1, status);
  c.off_b = ag_off_srf(face->srf, df, 1, status);
  c.xtol = AG_FIL_XTOL_MIN;
  c.ftol = kPlaneFitTol;
  if (!c.off_a || !c.off_b || (status && *status)) return 1;
  if (ag_fil_face_pair(plane, face, &c, 1, sine, status) != 0 || (status && *status) || !c.segs)
    return 1;
  // The segment whose rail on the face starts or ends at the foot.
  AG_XOO_SEG *seg = c.segs, *use = nullptr;
  int at_start = 0;
  do {
    double P0[3], P1[3];
    if (seg->rail_b && seg->pcrv_b && seg->srf && bs_end(seg->rail_b, 0, P0) &&
        bs_end(seg->rail_b, 1, P1)) {
      if (ag_v_dist(P0, foot, 3) < AG_XOO_DIST_TOL) use = seg, at_start = 1;
      else if (ag_v_dist(P1, foot, 3) < AG_XOO_DIST_TOL) use = seg, at_start = 0;
    }
    seg = seg->next;
  } while (!use && seg != c.segs);
  if (!use) return 1;
  AG_CURVE *e3 = ag_crv_from_bs(ag_bs_copy(use->rail_b, nullptr, nullptr));
  AG_CURVE *e2 = ag_crv_from_bs(ag_bs_copy(use->pcrv_b, nullptr, nullptr));
  AG_SURFACE *fs = ag_srf_copy(use->srf, nullptr);
  AG_FACE *F = fs ? ag_face_from_srf(fs) : nullptr;
  AG_TEDGE *t = e3 && e2 ? ag_bld_te(nullptr, nullptr, nullptr, e3, tol, 0, 1, 0, e2, tol, nullptr)
                         : nullptr;
  if (!t || !F) {
    if (!t) {
      ag_db_crv(&e3);
      ag_db_crv(&e2);
    }
    delete_te(&t);
    if (F) delete_face(&F);
    else ag_db_srf(&fs);
    return 1;
  }
  // The rail runs as the plane's side and the corner's class ask.
  bool g = plane->flipnorm == 0;
  if (cls1) g = !g;
  if (!g) {
    ag_crv_reverse(t->edge);
    ag_crv_reverse(t->pedge);
  }
  *rev = g ? 0 : 1;
  int fn = plane->flipnorm == 0 ? 1 : 0;
  if (face->flipnorm) fn ^= 1;
  if (!cls1) fn ^= 1;
  F->flipnorm = fn;
  // Carried on past its far end, where the mitre will cut it.
  if (ag_xoo_face_extend(at_start ? 1 : 0, F, 4.0 * r) != 0) {
    delete_face(&F);
    delete_te(&t);
    return 1;
  }
  *fillet = F;
  *te = t;
  return 0;
}

int ag_xoo_mitre_corner(AG_FIL_VTX *vtx, const double *K, double r, AG_FACE *X, AG_FACE *S,
                        AG_FACE *Y, const double *FX, const double *FS, const double *FY, int cls1,
                        double tol, double sine, int *status) {
  (void)S;
  AG_FACE *A = nullptr, *B = nullptr;
  AG_TEDGE *tAX = nullptr, *tBY = nullptr;
  AG_TEDGE *abA = nullptr, *abB = nullptr, *ayA = nullptr, *ayY = nullptr, *xbX = nullptr,
           *xbB = nullptr;
  auto fail = [&](const char *step) {
    delete_face(&A);
    delete_face(&B);
    AG_TEDGE **all[8] = {&tAX, &tBY, &abA, &abB, &ayA, &ayY, &xbX, &xbB};
    for (AG_TEDGE **t : all) delete_te(t);
    return ag_xoo_fail(vtx, 7, step);
  };
  int revA = 0, revB = 0;
  AG_FACE *pa = ag_xoo_tan_plane(K, r, FX, FS, FY, 4.0, cls1);
  const int ra = pa ? ag_xoo_plane_fillet(pa, X, r, cls1, tol, sine, FX, &A, &tAX, &revA, status) : 1;
  delete_face(&pa);
  if (ra != 0 || (status && *status)) return fail("case 7: first continuation");
  AG_FACE *pb = ag_xoo_tan_plane(K, r, FY, FS, FX, 4.0, cls1);
  const int rb = pb ? ag_xoo_plane_fillet(pb, Y, r, cls1, tol, sine, FY, &B, &tBY, &revB, status) : 1;
  delete_face(&pb);
  if (rb != 0 || (status && *status)) return fail("case 7: second continuation");
  if (!ag_xoo_mitre_x_face(A, B, K, FX, FY, tol, cls1, &abA, &abB, status) ||
      (status && *status))
    return fail("case 7: mitre curve");
  if (!ag_xoo_face_x_face(A, Y, tol, cls1, &ayA, &ayY, status) || (status && *status))
    return fail("case 7: first continuation on the far face");
  if (!ag_xoo_face_x_face(X, B, tol, cls1, &xbX, &xbB, status) || (status && *status))
    return fail("case 7: second continuation on the far face");
  AG_TEDGE *cutA[2] = {ayA, abA}, *cutB[2] = {xbB, abB};
  if (ag_xoo_split_keep(&A, 2, cutA, tol, FX, status) != 0 || !A)
    return fail("case 7: mitre of the first continuation");
  if (ag_xoo_split_keep(&B, 2, cutB, tol, FY, status) != 0 || !B)
    return fail("case 7: mitre of the second continuation");
  delete_te(&ayA);
  delete_te(&abA);
  delete_te(&xbB);
  delete_te(&abB);
  AG_TEDGE *oAX = nullptr, *oBX = nullptr, *oBY = nullptr, *oAY = nullptr;
  const int fAX = ag_xoo_te_cut(X, A, tol, &tAX, &oAX, status);
  const int fBX = ag_xoo_te_cut(X, B, tol, &xbX, &oBX, status);
  const int fBY = ag_xoo_te_cut(Y, B, tol, &tBY, &oBY, status);
  const int fAY = ag_xoo_te_cut(Y, A, tol, &ayY, &oAY, status);
  if (status && *status) return fail("case 7: cut of the new edges");
  // The two continuations with the sides whose new tedges survived.
  AG_FIL_SIDE *sa = nullptr, *sb = nullptr;
  bool ok = true;
  if (tAX) ok = ok && ag_sh_edge_node(&sa, nullptr, oAX, shell_of(X), X, tAX, 0, fAX < 0);
  if (ok) tAX = nullptr;
  if (ok && ayY) ok = ag_sh_edge_node(&sa, nullptr, oAY, shell_of(Y), Y, ayY, 0, fAY < 0);
  if (ok) ayY = nullptr;
  if (ok && xbX) ok = ag_sh_edge_node(&sb, nullptr, oBX, shell_of(X), X, xbX, 0, fBX < 0);
  if (ok) xbX = nullptr;
  if (ok && tBY) ok = ag_sh_edge_node(&sb, nullptr, oBY, shell_of(Y), Y, tBY, 0, fBY < 0);
  if (ok) tBY = nullptr;
  AG_FIL_FACE *ra_node = ok ? ag_sh_vtx_node(&vtx->patches, A, 0, sa) : nullptr;
  if (ra_node) A = nullptr, sa = nullptr;
  AG_FIL_FACE *rb_node = ra_node ? ag_sh_vtx_node(&vtx->patches, B, 0, sb) : nullptr;
  if (rb_node) B = nullptr, sb = nullptr;
  if (!rb_node) {
    if (sa) ag_fil_sides_free(&sa);
    if (sb) ag_fil_sides_free(&sb);
    return fail("case 7: no memory");
  }
  return 0;
}

int ag_xoo_seg_case(AG_SHELL *shell, double tol, double sine, AG_FIL_VTX *vtx, AG_FIL_EDGE *edges,
                    AG_FIL_VTX *vtxs, int *status) {
  (void)shell;
  (void)vtxs;
  AG_FIL_EDGE *recs[3];
  int ends[3];
  if (ag_sh_edges_at(edges, vtx->vid, 3, recs, ends) != 3) return ag_xoo_fail(vtx, 7, "case 7: edge ends");
  // The unselected edge to slot 2.
  const int u = !recs[0]->selected ? 0 : !recs[1]->selected ? 1 : 2;
  if (u != 2) {
    AG_FIL_EDGE *e = recs[u];
    recs[u] = recs[2], recs[2] = e;
    const int t = ends[u];
    ends[u] = ends[2], ends[2] = t;
  }
  AG_FIL_PIECE *p0 = nullptr, *p1 = nullptr;
  ag_te_chain_order(recs[0], ends[0], &p0);
  ag_te_chain_order(recs[1], ends[1], &p1);
  if (!p0 || !p1 || !p0->fface || !p1->fface || !p0->fface->face || !p1->fface->face)
    return ag_xoo_fail(vtx, 7, "case 7: fillet pieces");
  if (p1->face_b == p0->face_a) {
    AG_FIL_PIECE *p = p0;
    p0 = p1, p1 = p;
  }
  // The shared face S, X the other face of piece 0, Y that of piece 1.
  AG_FACE *S = nullptr, *X = nullptr, *Y = nullptr;
  if (p0->face_b == p1->face_a || p0->face_b == p1->face_b) S = p0->face_b, X = p0->face_a;
  else if (p0->face_a == p1->face_a || p0->face_a == p1->face_b) S = p0->face_a, X = p0->face_b;
  if (!S) return ag_xoo_fail(vtx, 7, "case 7: shared face");
  Y = p1->face_a == S ? p1->face_b : p1->face_a;
  const bool s0b = S == p0->face_b, s1b = S == p1->face_b;
  AG_FIL_SIDE *a0 = p0->fface->sides, *b0 = a0 ? a0->next : nullptr;
  AG_FIL_SIDE *a1 = p1->fface->sides, *b1 = a1 ? a1->next : nullptr;
  if (!a0 || !a1 || b0 == a0 || b1 == a1) return ag_xoo_fail(vtx, 7, "case 7: fillet sides");
  AG_FIL_SIDE *r0 = s0b ? b0 : a0, *r1 = s1b ? b1 : a1;
  // Where the two rails on S cross.
  AG_CURVE *c0 = r0->new_te ? ag_te_edge(r0->new_te) : nullptr;
  AG_CURVE *c1 = r1->new_te ? ag_te_edge(r1->new_te) : nullptr;
  if (!c0 || !c1) return ag_xoo_fail(vtx, 7, "case 7: rails");
  AG_XCC_HEADER *x = ag_bld_xcch(c0, c1, tol, nullptr);
  if (!x) return ag_xoo_fail(vtx, 7, "case 7: rails");
  int st = 0;
  ag_xcc_eps(x, &st);
  const bool met = !st && x->ccxd0;
  const double s = met ? x->ccxd0->s : 0;
  AG_OB *xo = x;
  ag_ob_delete(&xo);
  if (!met) return ag_xoo_fail(vtx, 7, "case 7: rails do not meet");
  double P[3];
  if (ag_eval_pt_crv(s, c0, P) < 0) return ag_xoo_fail(vtx, 7, "case 7: rails");
  // Starts on X, S and Y from P.
  double uvS[2] = {0, 0}, uvX[2] = {0, 0}, uvY[2] = {0, 0};
  auto far_start = [&](AG_FACE *fil, AG_FACE *far, double *uv) {
    AG_SURFACE *fs = fil->srf;
    double fuv[2] = {0, 0}, Q[3];
    int st2 = 0;
    if (ag_pt_on_bs_srf(fs, P, fuv, &st2) != 1 || st2) return false;
    const double vm = 0.5 * (*fs->node0->v + *fs->noden->v);
    const double vfar = fuv[1] < vm ? *fs->noden->v : *fs->node0->v;
    if (ag_eval_srf_pt(fuv[0], vfar, fs, Q) < 0) return false;
    return ag_pt_on_bs_srf(far->srf, Q, uv, &st2) == 1 && !st2;
  };
  if (ag_pt_on_bs_srf(S->srf, P, uvS, &st) != 1 || st || !far_start(p0->fface->face, X, uvX) ||
      !far_start(p1->fface->face, Y, uvY))
    return ag_xoo_fail(vtx, 7, "case 7: ball starts");
  const int cls = recs[0]->cls;
  const double r = recs[0]->radius;
  double K[3], FX[3], FS[3], FY[3];
  if (!ag_xoo_ball_ctr(X->srf, ag_xoo_ball_offset(cls, r, X), uvX, S->srf,
                       ag_xoo_ball_offset(cls, r, S), uvS, Y->srf, ag_xoo_ball_offset(cls, r, Y),
                       uvY, AG_XOO_BALL_TOL, K, FX, FS, FY))
    return ag_xoo_fail(vtx, 7, "case 7: ball centre");
  // Each fillet cut back to the ball, away from the other's far face.
  const double *f0a = s0b ? FX : FS, *f0b = s0b ? FS : FX;
  const double *u0a = s0b ? uvX : uvS, *u0b = s0b ? uvS : uvX;
  const double *f1a = s1b ? FY : FS, *f1b = s1b ? FS : FY;
  const double *u1a = s1b ? uvY : uvS, *u1b = s1b ? uvS : uvY;
  if (ag_xoo_fil_end_trim(p0->fface->face, K, f0a, f0b, FY, a0, b0, u0a, u0b) != 0 ||
      ag_xoo_fil_end_trim(p1->fface->face, K, f1a, f1b, FX, a1, b1, u1a, u1b) != 0)
    return ag_xoo_fail(vtx, 7, "case 7: fillet cut-back");
  if (ag_xoo_mitre_corner(vtx, K, r, X, S, Y, FX, FS, FY, cls == AG_FIL_CONCAVE, tol, sine,
                          status) != 0 ||
      (status && *status))
    return 1;
  return 0;
}
