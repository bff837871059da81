/* ag_face_from_crvs.cpp: faces bounded by two or four boundary curves:
 * ruled next to plain curves, tangent blends next to trimmed edges of
 * existing faces, merged into one net for four sides and handed back as
 * a surface when smooth, else as a shell. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_constr.h"
#include "ag/ag_srf_edit.h"
#include "ag/ag_topo_ops.h"

namespace {

/* One boundary as the surface builders take it: a spline, or a trimmed
 * edge's parameter curve with its face's surface. */
struct FfcSide {
  AG_SPLINE *bs;   /* owned copy, or null */
  AG_CURVE *pcrv;  /* owned copy of a trimmed edge's parameter curve */
  AG_SURFACE *srf; /* the edge's surface (not owned) */
};

void ffc_side_free(FfcSide *s) {
  ag_db_bs(&s->bs);
  ag_db_crv(&s->pcrv);
}

/* 0 with the side, -1 for another class or a trimmed edge without its
 * face's surface. */
int ffc_side(AG_OB *ob, FfcSide *s) {
  s->bs = nullptr, s->pcrv = nullptr, s->srf = nullptr;
  if (!ob) return -1;
  switch (ag_type(ob)) {
    case AG_ID_SPLINE:
      s->bs = static_cast<AG_SPLINE *>(ag_bs_copy_method(ob));
      return s->bs ? 0 : -1;
    case AG_ID_CURVE:
      s->bs = ag_crv_to_bs(static_cast<AG_CURVE *>(ob));
      return s->bs ? 0 : -1;
    case AG_ID_TEDGE: {
      AG_TEDGE *te = static_cast<AG_TEDGE *>(ob);
      if (!te->owner || !te->owner->owner || !te->owner->owner->srf || !te->pedge) return -1;
      s->srf = te->owner->owner->srf;
      s->pcrv = ag_crv_copy(te->pedge, nullptr);
      return s->pcrv ? 0 : -1;
    }
    default:
      return -1;
  }
}

/* The kernel's blend tolerances: the distance tolerance and the angle in
 * radians. */
void ffc_tols(double *tol, double *angle) {
  ag_tol_dist(tol);
  ag_tol_angle(angle);
  *angle *= AG_DEG_TO_RAD;
}

/* The end points of a boundary: 0, -1 without a domain or evaluation. */
int ffc_ends(AG_OB *crv, double *S, double *E) {
  double dom[2];
  if (!crv || ag_domain(crv, dom) != 0) return -1;
  S[0] = S[1] = S[2] = E[0] = E[1] = E[2] = 0.0;
  if (ag_eval1_0(dom[0], crv, S) < 0 || ag_eval1_0_left(dom[1], crv, E) < 0) return -1;
  return 0;
}

/* The first curve's end e (the start for 0) into A and its other end into
 * B, with the squared end-matching tolerance: 0, -1 when the curve cannot
 * be evaluated. */
int ffc_first_ends(AG_OB *c1, int e, double *A, double *B, double *tol2) {
  double S[3], E[3];
  if (ffc_ends(c1, S, E) != 0) return -1;
  ag_v_copy(e ? E : S, A, 3);
  ag_v_copy(e ? S : E, B, 3);
  ag_tol_small(tol2);
  *tol2 *= *tol2;
  return 0;
}

/* Re-parameterisation and the surface-or-shell rule of both entries. */
int ffc_finish(AG_SURFACE *srf, AG_OB **out) {
  ag_srf_reparam_cp_len(srf);
  if (ag_is_smooth(srf)) {
    *out = srf;
    return 0;
  }
  AG_SHELL *sh = ag_srf_to_sh(&srf);
  if (!sh) {
    ag_db_srf(&srf);
    return -2;
  }
  *out = sh;
  return 0;
}

}  // namespace

int ag_crv_end_at_pt(double *P, AG_OB *crv, double tol2) {
  double S[3], E[3];
  if (!P || ffc_ends(crv, S, E) != 0) return -1;
  if (ag_v_eq_tol2(S, P, tol2, 3)) {
    ag_v_copy(E, P, 3);
    return 0;
  }
  if (ag_v_eq_tol2(E, P, tol2, 3)) {
    ag_v_copy(S, P, 3);
    return 1;
  }
  return -1;
}

int ag_ffc_crv_orient(AG_OB *c1, AG_OB *c2) {
  if (!c1 || !c2) return -1;
  double P[2][3][3], T[2][3][3];
  AG_OB *c[2] = {c1, c2};
  for (int k = 0; k < 2; k++) {
    double dom[2];
    if (ag_domain(c[k], dom) != 0) return -1;
    const double ts[3] = {dom[0], 0.5 * (dom[0] + dom[1]), dom[1]};
    const int side[3] = {1, 1, 0};
    for (int i = 0; i < 3; i++) {
      P[k][i][0] = P[k][i][1] = P[k][i][2] = 0.0;
      T[k][i][0] = T[k][i][1] = T[k][i][2] = 0.0;
      if (ag_eval1_geom(ts[i], c[k], side[i], P[k][i], T[k][i], nullptr) < 0) return -1;
    }
  }
  // Each sample's nearest sample on the other curve (the last first, the
  // first and middle only when strictly nearer), tangents paired.
  double s[2] = {0.0, 0.0};
  for (int k = 0; k < 2; k++) {
    const int o = 1 - k;
    for (int i = 0; i < 3; i++) {
      int best = 2;
      double d = ag_v_dist2(P[k][i], P[o][2], 3);
      for (int j = 0; j < 2; j++) {
        const double e = ag_v_dist2(P[k][i], P[o][j], 3);
        if (e < d) d = e, best = j;
      }
      s[k] += ag_v_dot(T[k][i], T[o][best], 3);
    }
  }
  const double v = fabs(s[0]) < fabs(s[1]) ? s[1] : s[0];
  if (fabs(v) < AG_FFC_ORIENT_MIN) return 2;
  return v < 0.0 ? 0 : 1;
}

AG_SURFACE *ag_ffc_ruled(AG_SPLINE *s1, int rev1, AG_SPLINE *s2, int rev2) {
  if (!s1 || !s2) return nullptr;
  if (rev1) ag_bs_reverse(s1);
  if (rev2) ag_bs_reverse(s2);
  ag_bs_reparam01(s1);
  ag_bs_reparam01(s2);
  if (ag_bs_compat(s1, s2) != 0) return nullptr;
  return ag_srf_rul(s1, s2, 0.0, 1.0, 0);
}

AG_SURFACE *ag_ffc_blend_crv_te(AG_SPLINE *s, int rev_s, AG_CURVE *p, int rev_p,
                                AG_SURFACE *srf, double tol, double angle) {
  if (!s || !p || !srf) return nullptr;
  AG_CURVE *wrap = ag_crv_from_bs(s);
  if (!wrap) return nullptr;
  if (rev_s) ag_crv_reverse(wrap);
  if (rev_p) ag_crv_reverse(p);
  ag_crv_reparam(wrap, 0.0, 1.0);
  ag_crv_reparam(p, 0.0, 1.0);
  AG_SURFACE *out = ag_bld_blend_srf1(wrap, srf, p, rev_p, tol, angle);
  // The spline stays the caller's: take it out of the wrapper first.
  wrap->bs0 = wrap->bs = nullptr;
  wrap->nbs = 0;
  ag_db_crv(&wrap);
  if (out) ag_srf_reparam_u(out, 0.0, 1.0);
  return out;
}

AG_SURFACE *ag_ffc_blend_te_te(AG_CURVE *p1, int rev1, AG_SURFACE *srf1, AG_CURVE *p2, int rev2,
                               AG_SURFACE *srf2, double tol, double angle) {
  if (!p1 || !p2 || !srf1 || !srf2) return nullptr;
  if (rev1) ag_crv_reverse(p1);
  if (rev2) ag_crv_reverse(p2);
  ag_crv_reparam(p1, 0.0, 1.0);
  ag_crv_reparam(p2, 0.0, 1.0);
  AG_SURFACE *out = ag_bld_blend_srf(srf1, srf2, p1, p2, rev1, rev2 == 0, tol, angle);
  if (out) ag_srf_reparam_u(out, 0.0, 1.0);
  return out;
}

AG_SURFACE *ag_ffc_srf_2crvs(AG_OB *c1, AG_OB *c2, int rev1, int keep2) {
  FfcSide a, b;
  if (ffc_side(c1, &a) != 0) {
    ffc_side_free(&a);
    return nullptr;
  }
  if (ffc_side(c2, &b) != 0) {
    ffc_side_free(&a);
    ffc_side_free(&b);
    return nullptr;
  }
  double tol, angle;
  ffc_tols(&tol, &angle);
  AG_SURFACE *out = nullptr;
  const int rev2 = keep2 == 0;
  if (a.bs && b.bs) {
    out = ag_ffc_ruled(a.bs, rev1, b.bs, rev2);
  } else if (a.pcrv && b.pcrv) {
    out = ag_ffc_blend_te_te(a.pcrv, rev1, a.srf, b.pcrv, rev2, b.srf, tol, angle);
  } else if (a.pcrv) {
    out = ag_ffc_blend_crv_te(b.bs, rev2, a.pcrv, rev1, a.srf, tol, angle);
    if (out) {
      // u = 0 lies at the first boundary.
      ag_srf_rev_u(out);
      ag_srf_reparam_u(out, 0.0, 1.0);
    }
  } else {
    out = ag_ffc_blend_crv_te(a.bs, rev1, b.pcrv, rev2, b.srf, tol, angle);
  }
  ffc_side_free(&a);
  ffc_side_free(&b);
  return out;
}

void ag_ffc_merge_nets(AG_SURFACE *S1, AG_SURFACE *S2, AG_SURFACE *S3, AG_SURFACE *S4) {
  if (!S1 || !S2 || !S3 || !S4) return;
  const int I = S1->mu + S1->nu - 1, J = S1->mv + S1->nv - 1;
  const int w = S1->dim + ((S1->ratu || S1->ratv) ? 1 : 0);
  AG_SURFACE *S[4] = {S1, S2, S3, S4};
  for (int j = 0; j <= J; j++)
    for (int i = 0; i <= I; i++) {
      double f[4] = {0, 0, 0, 0};
      const bool mid_i = 1 < i && i < I - 1, mid_j = 1 < j && j < J - 1;
      if (j == 0 || (j == 1 && mid_i)) {
        f[0] = 1;
      } else if (j == J || (j == J - 1 && mid_i)) {
        f[2] = 1;
      } else if (i == 0 || (i == 1 && mid_j)) {
        f[3] = 1;
      } else if (i == I || (i == I - 1 && mid_j)) {
        f[1] = 1;
      } else if (i == 1 && j == 1) {
        f[0] = f[3] = 0.5;
      } else if (i == I - 1 && j == 1) {
        f[0] = f[1] = 0.5;
      } else if (i == I - 1 && j == J - 1) {
        f[2] = f[1] = 0.5;
      } else if (i == 1 && j == J - 1) {
        f[3] = f[2] = 0.5;
      } else {
        f[0] = (double)(J - j) / (2.0 * J);
        f[1] = (double)i / (2.0 * I);
        f[2] = (double)j / (2.0 * J);
        f[3] = (double)(I - i) / (2.0 * I);
      }
      double acc[AG_SRF_MAX_DIM + 1] = {0};
      for (int k = 0; k < 4; k++) {
        if (f[k] == 0.0) continue;
        AG_SNODE *n = ag_snode_at(S[k], i, j);
        if (!n || !n->Pw) return;
        for (int c = 0; c < w; c++) acc[c] += f[k] * n->Pw[c];
      }
      AG_SNODE *n1 = ag_snode_at(S1, i, j);
      for (int c = 0; c < w; c++) n1->Pw[c] = acc[c];
    }
  // The singular-edge flags, properties and box follow the new net.
  ag_srf_set_sing(S1);
  ag_srf_set_props(S1);
  ag_srf_box(S1);
}

int ag_face_from_2crvs(int flip, AG_OB *c1, AG_OB *c2, AG_OB **out) {
  if (!out || !c1 || !c2) return -1;
  *out = nullptr;
  const int e = flip ? 1 : 0;
  double A[3], B[3], tol2;
  if (ffc_first_ends(c1, e, A, B, &tol2) != 0) return -2;
  double probe[3];
  ag_v_copy(B, probe, 3);
  int r = ag_crv_end_at_pt(probe, c2, tol2);
  if (r < 0) {
    ag_v_copy(A, probe, 3);
    const int r2 = ag_crv_end_at_pt(probe, c2, tol2);
    if (r2 >= 0)
      r = 1 - r2;
    else
      r = ag_ffc_crv_orient(c1, c2) == 1 ? 1 - e : e;
  }
  AG_SURFACE *srf = ag_ffc_srf_2crvs(c1, c2, e, r);
  if (!srf) return -2;
  const int rc = ffc_finish(srf, out);
  if (rc != 0) return rc;
  if (ag_check_enabled() && ag_check(*out) != 0) {
    ag_ob_delete(out);
    return -99;
  }
  return 0;
}

/* Raises a surface's degree in one direction to at least 3: 0, -1 when a
 * raise fails. */
static int ffc_raise_to_cubic(AG_SURFACE **srf, int dir) {
  while ((dir ? (*srf)->mv : (*srf)->mu) < 3) {
    AG_SURFACE *up = dir ? ag_srf_raise_deg_v(*srf) : ag_srf_raise_deg_u(*srf);
    if (!up) return -1;
    ag_db_srf(srf);
    *srf = up;
  }
  return 0;
}

int ag_face_from_4crvs(int flip, AG_OB *c1, AG_OB *c2, AG_OB *c3, AG_OB *c4, AG_OB **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!c1 || !c2 || !c3 || !c4) return -2;
  const int e = flip ? 1 : 0;
  double S[3], E[3], tol2;
  if (ffc_first_ends(c1, e, S, E, &tol2) != 0) return -2;
  AG_OB *rest[3] = {c2, c3, c4};
  // The order the other two are tried in after each choice of second side.
  static const int kAfter[3][2] = {{1, 2}, {0, 2}, {1, 0}};
  AG_OB *second = nullptr, *third = nullptr, *fourth = nullptr;
  int r2 = -1, r3 = -1, r4 = -1;
  for (int k = 0; k < 3 && !second; k++) {
    const int r = ag_crv_end_at_pt(E, rest[k], tol2);
    if (r < 0) continue;
    second = rest[k], r2 = r;
    AG_OB *x = rest[kAfter[k][0]], *y = rest[kAfter[k][1]];
    if ((r3 = ag_crv_end_at_pt(E, x, tol2)) >= 0) {
      third = x, fourth = y;
    } else if ((r3 = ag_crv_end_at_pt(E, y, tol2)) >= 0) {
      third = y, fourth = x;
    } else {
      return -2;
    }
    if ((r4 = ag_crv_end_at_pt(E, fourth, tol2)) < 0) return -2;
  }
  if (!second || !ag_v_eq_tol2(E, S, tol2, 3)) return -2;
  AG_SURFACE *A = ag_ffc_srf_2crvs(c1, third, e, r3);
  AG_SURFACE *B = A ? ag_ffc_srf_2crvs(fourth, second, 1 - r4, 1 - r2) : nullptr;
  if (!A || !B) {
    ag_db_srf(&A);
    ag_db_srf(&B);
    return -3;
  }
  ag_srf_transpose(A);
  AG_OB *sides[4] = {c1, second, third, fourth};
  int trimmed = 0;
  for (AG_OB *x : sides) trimmed = trimmed || ag_type(x) == AG_ID_TEDGE;
  if (trimmed) {
    if (ffc_raise_to_cubic(&A, 0) != 0 || ffc_raise_to_cubic(&A, 1) != 0) {
      ag_db_srf(&A);
      ag_db_srf(&B);
      return -3;
    }
    const double quarters[3] = {0.25, 0.5, 0.75};
    for (int dir = 0; dir < 2; dir++) {
      const int na = dir ? A->nv : A->nu, nb = dir ? B->nv : B->nu;
      if (na != 1 || nb != 1) continue;
      double dom[4];
      ag_srf_domain(A, dom);
      const double lo = dir ? dom[1] : dom[0], hi = dir ? dom[3] : dom[2];
      for (double q : quarters) ag_srf_ins_knot(lo + q * (hi - lo), 1, A, dir, AG_KNOT_SNAP_TOL);
    }
  }
  int st = 0;
  if (ag_srf_make_compat(&A, &B, &st) != 0 || st != 0) {
    ag_db_srf(&A);
    ag_db_srf(&B);
    return -3;
  }
  ag_ffc_merge_nets(A, B, A, B);
  ag_db_srf(&B);
  return ffc_finish(A, out) == 0 ? 0 : -3;
}
