/* ag_tef_seg_tan.cpp: segment nodes where the two surfaces touch at a
 * boundary crossing (one or two intersection branches through the point)
 * and where a face's tedges lie on the other surface, so that the
 * intersection runs along them. */
#include <math.h>

#include "ag/ag_ss_march.h"
#include "ag_xff_segs_int.h"

namespace {

/* An order-2 derivative frame of its own storage. */
struct SegTanFrame {
  AG_DRV_NODE n[6];
  double v[6][3];
  AG_DRV_NODE *s;
  SegTanFrame() {
    s = ag_frame_list6(&n[0], &n[1], &n[2], &n[3], &n[4], &n[5], v[0], v[1], v[2], v[3], v[4],
                       v[5]);
  }
};

bool segtan_march_ok(int m1, int m2) { return abs(m1) == 2 && abs(m2) == 2; }

/* The surfaces agree to second order along the branch on both sides of
 * the point: the branch is a line of contact, along which they stay
 * tangent. */
bool segtan_contact(int m1, int m2) { return abs(m1) == 3 && abs(m2) == 3; }

/* The unit direction of te's edge at t in its face's sense: 1; 0 when it
 * cannot be had. */
int segtan_face_tan(AG_TEDGE *te, double t, double *T) {
  AG_FACE *f = ag_te_face(te);
  AG_CURVE *e = ag_te_edge(te);
  if (!f || !e || ag_crv_d1_neg_if(te->revedge != f->flipnorm, t, e, T) < 0) return 0;
  return ag_v_unit_tol(T, T, 3, ag_mach_eps);
}

/* 1 when the ray R leaves a boundary point of a face into the face: the
 * boundary arrives along T1 and leaves along T2 (unit, in the face's
 * sense) and the face lies to the left of it about the face normal N, so
 * the inside is the angle turning positively from T2 to -T1 (more than a
 * half turn at a reflex corner).  A ray within the angle tolerance of
 * either side is not inside. */
int segtan_ray_in(const double *N, const double *T1, const double *T2, const double *R) {
  auto angle = [&](const double *v) {
    double X[3];
    ag_v_cross(T2, v, X);
    const double a = atan2(ag_v_dot(N, X, 3), ag_v_dot(T2, v, 3));
    return a < 0 ? a + 2 * M_PI : a;
  };
  double B[3];
  ag_v_neg(T1, B, 3);
  const double tol = ag_sin_ang_tol, end = angle(B), a = angle(R);
  return a > tol && a < end - tol;
}

/* The direction a line of contact is given in its nodes, the same at
 * every point of one straight line whichever face or boundary serves the
 * point: the branch direction d turned to run along the first of three
 * fixed orthonormal axes it does not nearly cross at right angles. */
void segtan_contact_dir(const double *d, double *D) {
  static const double k3 = 1 / sqrt(14.0), k6 = 1 / sqrt(6.0), k21 = 1 / sqrt(21.0);
  const double R[3][3] = {{3 * k3, 2 * k3, k3}, {k6, -2 * k6, k6}, {2 * k21, -k21, -4 * k21}};
  int i = 0;
  while (i < 2 && fabs(ag_v_dot(d, R[i], 3)) < 0.3) i++;
  ag_v_scale(ag_v_dot(d, R[i], 3) < 0 ? -1.0 : 1.0, d, D, 3);
}

void segtan_ray(AG_XFFS_RAY &y, int code, const double *D, double sign, AG_TEDGE *teA,
                double tA, AG_TEDGE *teB, double tB, int onA, int onB, int revA, int revB) {
  y.code = code;
  for (int i = 0; i < 3; i++) y.D[i] = sign * D[i];
  y.teA = teA;
  y.tA = teA ? tA : 0.0;
  y.teB = teB;
  y.tB = teB ? tB : 0.0;
  y.onA = onA;
  y.onB = onB;
  y.revA = revA;
  y.revB = revB;
}

/* The branches through a touching point, in the order of the faces'
 * orientation: dir1 the branch along which the intersection curve, run
 * along N2 x N1 (the face normals of f2 and f1), comes into the point
 * from both sides, dir2 the one it leaves along.  Near the point the
 * curve's direction is -N x grad(h1 - h2), h the heights over the common
 * tangent plane, and ag_ssx_sing_dirs gives first the branch across
 * which h1 - h2 grows turning positively about the first surface's
 * normal: the one the curve leaves along while the faces keep their
 * surfaces' normals; a face turned over reverses the curve.  The number
 * of branches (0 none, 1, 2; 1 also for two whose triple product with N
 * lies below the sine of the angle tolerance, then along their mean
 * line); -1 the status was set. */
int segtan_branches(const SegTanFrame &f1, const SegTanFrame &f2, const double *N,
                    int same_flip, double *dir1, double *dir2, int *status) {
  double g1[3], g2[3];
  int n = ag_ssx_sing_dirs(f1.s, f2.s, g1, g2, status);
  if (*status) return -1;
  ag_v_copy(same_flip ? g2 : g1, dir1, 3);
  ag_v_copy(same_flip ? g1 : g2, dir2, 3);
  if (n == 2) {
    double X[3];
    ag_v_cross(g1, g2, X);
    if (fabs(ag_v_dot(N, X, 3)) < ag_sin_ang_tol) {
      /* Two branches within the angle tolerance are one, along their mean
       * line: the same line whichever face is turned over, and off both
       * roots, so that the march sees how the surfaces part along it. */
      ag_v_add_s(g1, ag_v_dot(g1, g2, 3) < 0 ? -1.0 : 1.0, g2, dir1, 3);
      if (!ag_v_unit(dir1, 3)) ag_v_copy(g1, dir1, 3);
      n = 1;
    }
  }
  if (n == 1) ag_v_copy(dir1, dir2, 3);
  return n;
}

/* One face's boundary (which 0: face A's, 1: face B's) touching the other
 * face's interior. */
void segtan_turn(int which, AG_TEDGE *te1, AG_TEFXD *r1, AG_TEDGE *te2, AG_TEFXD *r2,
                 AG_TEFX *list, int *counter, AG_FFX_HOLDER *holder, int *status) {
  AG_TEFXD_PT *x = r1 ? r1->cur : nullptr;
  if (!te1 || !te2 || !r2 || !x || !x->face) return;
  AG_FACE *own = ag_te_face(te1), *other = x->face;
  if (!own) return;
  const int side = ag_xffs_side(te1);
  const double *uvOwn = ag_xffs_uv(r1, side);
  const int c = ag_xffs_tan(x, side);
  SegTanFrame fo, fx;
  double No[3], Nx[3];
  if (!ag_face_frame(uvOwn, own, fo.s, No) || !ag_face_frame(x->uv, other, fx.s, Nx)) return;
  double dir1[3], dir2[3];
  const int n = segtan_branches(fo, fx, No, own->flipnorm == other->flipnorm, dir1, dir2,
                                status);
  if (n < 0) return;
  AG_FACE *fA = which == 0 ? own : other, *fB = which == 0 ? other : own;
  const double *uvA = which == 0 ? uvOwn : x->uv, *uvB = which == 0 ? x->uv : uvOwn;
  AG_XFFS_RAY rays[4];
  int nr = 0;
  /* The node of one triple: code +2 on te1's side for face A's boundary
   * (-2 for face B's), -2 on te2's. */
  auto add = [&](const int *tr, int first, const double *D, double sign) {
    AG_TEDGE *t = first ? te1 : te2;
    const double tt = first ? r1->t : r2->t;
    AG_TEDGE *on = tr[AG_RAY_ON_TEDGE] ? t : nullptr;
    const int s = tr[AG_RAY_SIDE];
    const int code = (first != 0) == (which == 0) ? 2 : -2;
    if (which == 0)
      segtan_ray(rays[nr++], code, D, sign, on, tt, nullptr, 0.0, s, 0, ag_xffs_revA(fA, s),
                 ag_xffs_revB(fB, 0));
    else
      segtan_ray(rays[nr++], code, D, sign, nullptr, 0.0, on, tt, 0, s, ag_xffs_revA(fA, 0),
                 ag_xffs_revB(fB, s));
  };
  if (n == 1) {
    int m1 = 0, m2 = 0;
    ag_ss_march_step(dir1, c, own->flipnorm, uvOwn, own->srf, other->flipnorm, x->uv,
                     other->srf, &m1, &m2, status);
    if (*status) return;
    if (segtan_contact(m1, m2)) {
      /* A line of contact through the other face's inside: a node for
       * each way along it into this face, none when it runs along the
       * boundary. */
      double T1[3], T2[3], D[3];
      if (!segtan_face_tan(te1, r1->t, T1) || !segtan_face_tan(te2, r2->t, T2)) return;
      segtan_contact_dir(dir1, D);
      for (int k = 0; k < 2; k++) {
        double R[3];
        ag_v_scale(k ? -1.0 : 1.0, D, R, 3);
        if (!segtan_ray_in(No, T1, T2, R)) continue;
        /* The line starts here (-2) when it leaves along D. */
        const int code = k ? 2 : -2;
        const int first = (code == 2) == (which == 0);
        AG_TEDGE *t = first ? te1 : te2;
        const double tt = first ? r1->t : r2->t;
        if (which == 0)
          segtan_ray(rays[nr++], code, D, 1.0, t, tt, nullptr, 0.0, 0, 0, ag_xffs_revA(fA, 0),
                     ag_xffs_revB(fB, 0));
        else
          segtan_ray(rays[nr++], code, D, 1.0, nullptr, 0.0, t, tt, 0, 0, ag_xffs_revA(fA, 0),
                     ag_xffs_revB(fB, 0));
      }
    } else {
      if (!segtan_march_ok(m1, m2)) return;
      int F1[3], F2[3];
      if (ag_tef_vtx_edge(which, te1, r1, te2, r2, dir1, m1, m2, No, Nx, fo.s, fx.s, F1, F2,
                          status))
        return;
      if (!F1[AG_RAY_PRESENT] && !F2[AG_RAY_PRESENT]) return;
      const double sign = F1[AG_RAY_PRESENT] < 0 || F2[AG_RAY_PRESENT] < 0 ? -1.0 : 1.0;
      if (F1[AG_RAY_PRESENT]) add(F1, 1, dir1, sign);
      if (F2[AG_RAY_PRESENT]) add(F2, 0, dir1, sign);
    }
  } else if (n == 2) {
    int out1[2][3], out2[2][3];
    if (ag_tef_vtx_face(which, te1, r1, te2, r2, dir1, dir2, No, Nx, fo.s, fx.s, out1, out2,
                        status))
      return;
    for (int k = 0; k < 2; k++) {
      if (out1[k][AG_RAY_PRESENT]) add(out1[k], 1, dir1, out1[k][AG_RAY_PRESENT]);
      if (out2[k][AG_RAY_PRESENT]) add(out2[k], 0, dir2, out2[k][AG_RAY_PRESENT]);
    }
  }
  if (nr == 0) return;
  const int id = ag_xffs_vid(te1, r1, te2, r2, list, counter);
  AG_XFFS_AT at;
  ag_xffs_at(at, fA, fB, id, id, r1->P, c, uvA, uvB);
  ag_xffs_emit(&at, rays, nr, holder, status);
}

}  // namespace

void ag_tef_seg_turn_a(AG_TEDGE *te1, AG_TEFXD *r1, AG_TEDGE *te2, AG_TEFXD *r2,
                       AG_TEFX *list, int *counter, AG_FFX_HOLDER *holder, int *status) {
  segtan_turn(0, te1, r1, te2, r2, list, counter, holder, status);
}

void ag_tef_seg_turn_b(AG_TEDGE *te1, AG_TEFXD *r1, AG_TEDGE *te2, AG_TEFXD *r2,
                       AG_TEFX *list, int *counter, AG_FFX_HOLDER *holder, int *status) {
  segtan_turn(1, te1, r1, te2, r2, list, counter, holder, status);
}

void ag_tef_seg_turn_ab(AG_TEDGE *te1, AG_TEFXD *r1, AG_TEDGE *te2, AG_TEFXD *r2,
                        AG_TEFX *list, AG_TEDGE *o_in, AG_TEFXD *r_in, AG_TEDGE *o_out,
                        AG_TEFXD *r_out, int *counter, AG_FFX_HOLDER *holder, int *status) {
  if (!te1 || !r1 || !te2 || !r2 || !o_in || !r_in || !o_out || !r_out || !r1->cur) return;
  AG_FACE *fA = ag_te_face(te1), *fB = ag_te_face(o_in);
  if (!fA || !fB) return;
  const int sideA = ag_xffs_side(te1);
  const double *uvA = ag_xffs_uv(r1, sideA), *uvB = ag_xffs_uv_of(r_in, o_in);
  const int c = ag_xffs_tan(r1->cur, sideA);
  SegTanFrame fa, fb;
  double NA[3], NB[3];
  if (!ag_face_frame(uvA, fA, fa.s, NA) || !ag_face_frame(uvB, fB, fb.s, NB)) return;
  double dir1[3], dir2[3];
  const int n = segtan_branches(fa, fb, NA, fA->flipnorm == fB->flipnorm, dir1, dir2, status);
  if (n < 0) return;
  AG_XFFS_RAY rays[8];
  int nr = 0;
  auto ray = [&](int code, const double *D, double sign, int first, int sA, int sB) {
    segtan_ray(rays[nr++], code, D, sign, first ? te1 : te2, first ? r1->t : r2->t,
               first ? o_out : o_in, first ? r_out->t : r_in->t, sA, sB,
               ag_xffs_revA(fA, sA), ag_xffs_revB(fB, sB));
  };
  if (n == 1) {
    int m1 = 0, m2 = 0, n1 = 0, n2 = 0;
    ag_ss_march_step(dir1, c, fA->flipnorm, uvA, fA->srf, fB->flipnorm, uvB, fB->srf, &m1, &m2,
                     status);
    if (*status) return;
    ag_ss_march_step(dir2, c, fB->flipnorm, uvB, fB->srf, fA->flipnorm, uvA, fA->srf, &n1, &n2,
                     status);
    if (*status) return;
    if (segtan_contact(m1, m2) && segtan_contact(n1, n2)) {
      /* A line of contact where both boundaries pass: a node for each way
       * along it into both faces. */
      double TA1[3], TA2[3], TB1[3], TB2[3], D[3];
      if (!segtan_face_tan(te1, r1->t, TA1) || !segtan_face_tan(te2, r2->t, TA2) ||
          !segtan_face_tan(o_in, r_in->t, TB1) || !segtan_face_tan(o_out, r_out->t, TB2))
        return;
      segtan_contact_dir(dir1, D);
      for (int k = 0; k < 2; k++) {
        double R[3];
        ag_v_scale(k ? -1.0 : 1.0, D, R, 3);
        if (!segtan_ray_in(NA, TA1, TA2, R) || !segtan_ray_in(NB, TB1, TB2, R)) continue;
        ray(k ? 2 : -2, D, 1.0, k, 0, 0);
      }
    } else {
      if (!segtan_march_ok(m1, m2) || !segtan_march_ok(n1, n2)) return;
      int a1[3], a2[3], b1[3], b2[3];
      if (ag_tef_vtx_edge(0, te1, r1, te2, r2, dir1, m1, m2, NA, NB, fa.s, fb.s, a1, a2, status))
        return;
      if (ag_tef_vtx_edge(1, o_in, r_in, o_out, r_out, dir2, n1, n2, NB, NA, fb.s, fa.s, b1, b2,
                          status))
        return;
      /* A ray exists when one face has it and the other has it too or the
       * first runs along a tedge on the other surface. */
      auto sign_of = [](const int *a, const int *b) {
        if (a[AG_RAY_PRESENT] && (b[AG_RAY_PRESENT] || a[AG_RAY_SIDE] != 0))
          return a[AG_RAY_PRESENT];
        if (b[AG_RAY_PRESENT] && b[AG_RAY_SIDE] != 0) return -b[AG_RAY_PRESENT];
        return 0;
      };
      const int s1 = sign_of(a1, b2), s2 = sign_of(a2, b1);
      if (!s1 && !s2) return;
      const double sg = s2 ? s2 : s1;
      if (s1) ray(2, dir1, sg, 1, a1[AG_RAY_SIDE], b2[AG_RAY_SIDE]);
      if (s2) ray(-2, dir1, sg, 0, a2[AG_RAY_SIDE], b1[AG_RAY_SIDE]);
    }
  } else if (n == 2) {
    int A1[2][3], A2[2][3], B1[2][3], B2[2][3];
    if (ag_tef_vtx_face(0, te1, r1, te2, r2, dir1, dir2, NA, NB, fa.s, fb.s, A1, A2, status))
      return;
    if (ag_tef_vtx_face(1, o_in, r_in, o_out, r_out, dir2, dir1, NB, NA, fb.s, fa.s, B1, B2,
                        status))
      return;
    /* Only present triples pair: two absent ones would sum to 0 too. */
    for (int i = 0; i < 2; i++)
      for (int j = 0; j < 2; j++) {
        const int p = A1[i][AG_RAY_PRESENT], q = B2[j][AG_RAY_PRESENT];
        if (p && q && p + q == 0) ray(2, dir1, p, 1, A1[i][AG_RAY_SIDE], B2[j][AG_RAY_SIDE]);
      }
    for (int i = 0; i < 2; i++)
      for (int j = 0; j < 2; j++) {
        const int p = A2[i][AG_RAY_PRESENT], q = B1[j][AG_RAY_PRESENT];
        if (p && q && p + q == 0) ray(-2, dir2, p, 0, A2[i][AG_RAY_SIDE], B1[j][AG_RAY_SIDE]);
      }
  }
  if (nr == 0) return;
  const int id = ag_xffs_vid4(te1, r1, te2, r2, list, o_in, r_in, o_out, r_out, nullptr,
                              counter);
  AG_XFFS_AT at;
  ag_xffs_at(at, fA, fB, id, id, r1->P, c, uvA, uvB);
  ag_xffs_emit(&at, rays, nr, holder, status);
}

/* ------------------------------------------------------------------------
 * Tedges lying on the other surface
 * ------------------------------------------------------------------------ */

namespace {

/* The unit direction of te's edge at t, negated by rev: 1; 0 when it
 * cannot be had. */
int segtan_unit_tan(int rev, double t, AG_TEDGE *te, double *T) {
  AG_CURVE *e = ag_te_edge(te);
  if (!e || ag_crv_d1_neg_if(rev, t, e, T) < 0) return 0;
  return ag_v_unit_tol(T, T, 3, ag_mach_eps);
}

AG_FACE *segtan_twin_face(AG_TEDGE *te) { return te && te->twin ? ag_te_face(te->twin) : nullptr; }

}  // namespace

void ag_tef_seg_vtx_other(AG_TEDGE *te, AG_TEFXD *r, AG_TEDGE *next, AG_TEFXD *r_next,
                          AG_TEFX *list, int *counter, AG_FFX_HOLDER *holder, int *status) {
  AG_TEFXD_PT *x = r ? r->cur : nullptr;
  if (!te || !next || !r_next || !x || !x->face) return;
  AG_FACE *fA = ag_te_face(te), *fB = x->face;
  if (!fA) return;
  const int side = ag_xffs_side(te);
  const int c = ag_xffs_tan(x, side);
  if (c != 2) return;
  const int rev1 = te->revedge != fA->flipnorm, rev2 = next->revedge != fA->flipnorm;
  const double *uvA = ag_xffs_uv(r, side), *uvB = x->uv;
  double P[3], NA[3], NB[3];
  if (ag_eval_face_nrm(uvA[0], uvA[1], fA, P, nullptr, nullptr, NA) < 0 ||
      ag_eval_face_nrm(uvB[0], uvB[1], fB, P, nullptr, nullptr, NB) < 0)
    return;
  AG_XFFS_RAY rays[2];
  int nr = 0;
  for (int k = 0; k < 2; k++) {
    AG_TEDGE *t = k == 0 ? te : next;
    AG_TEFXD *rr = k == 0 ? r : r_next;
    double T[3];
    if (!segtan_unit_tan(k == 0 ? rev1 : rev2, rr->t, t, T)) return;
    const int in = ag_face_dir_side1(0, T, NB, fB, fA, segtan_twin_face(t), uvB, uvA,
                                     ag_xffs_uv_twin(rr, t), status);
    if (*status) return;
    if (in)
      segtan_ray(rays[nr++], k == 0 ? 2 : -2, T, 1.0, t, rr->t, nullptr, 0.0, 1, 0,
                 fA->flipnorm != 0, fB->flipnorm == 0);
  }
  if (nr == 0) return;
  const int id = ag_xffs_vid(te, r, next, r_next, list, counter);
  AG_XFFS_AT at;
  ag_xffs_at(at, fA, fB, id, id, r->P, 2, uvA, uvB);
  ag_xffs_emit(&at, rays, nr, holder, status);
}

namespace {

/* The closing / opening kind of a record's current crossing point, read
 * against the tedge's sense (rev swaps them). */
int segtan_kind_before(const AG_TEFXD *r, int rev) {
  return rev ? r->cur->side1 : r->cur->side0;
}
int segtan_kind_after(const AG_TEFXD *r, int rev) {
  return rev ? r->cur->side0 : r->cur->side1;
}

}  // namespace

void ag_tef_seg_other_ab(AG_TEDGE *te1, AG_TEFXD *r1, AG_TEDGE *te2, AG_TEFXD *r2,
                         AG_TEFX *list, AG_TEDGE *o_in, AG_TEFXD *r_in, AG_TEDGE *o_out,
                         AG_TEFXD *r_out, int *counter, AG_FFX_HOLDER *holder, int *status) {
  if (!te1 || !r1 || !te2 || !r2 || !o_in || !r_in || !o_out || !r_out) return;
  if (!r1->cur || !r2->cur || !r_in->cur || !r_out->cur) return;
  AG_FACE *fA = ag_te_face(te1), *fB = ag_te_face(o_in);
  if (!fA || !fB) return;
  const int sideA = ag_xffs_side(te1);
  const int c = ag_xffs_tan(r1->cur, sideA);
  if (c != 2) return;
  const int rev1 = te1->revedge != fA->flipnorm, rev2 = te2->revedge != fA->flipnorm;
  const int revB1 = o_in->revedge != fB->flipnorm, revB2 = o_out->revedge != fB->flipnorm;
  const int c1 = segtan_kind_before(r1, rev1), c2 = segtan_kind_after(r2, rev2);
  const int cB1 = segtan_kind_before(r_in, revB1), cB2 = segtan_kind_after(r_out, revB2);
  const double *uvA = ag_xffs_uv(r1, sideA), *uvB = ag_xffs_uv_of(r_in, o_in);
  double P[3], NA[3], NB[3];
  if (ag_eval_face_nrm(uvA[0], uvA[1], fA, P, nullptr, nullptr, NA) < 0 ||
      ag_eval_face_nrm(uvB[0], uvB[1], fB, P, nullptr, nullptr, NB) < 0)
    return;
  AG_CURVE *eB1 = ag_te_edge(o_in), *eB2 = ag_te_edge(o_out);
  AG_XFFS_RAY rays[2];
  int nr = 0;
  for (int k = 0; k < 2; k++) {
    const bool first = k == 0;
    AG_TEDGE *t = first ? te1 : te2;
    AG_TEFXD *rr = first ? r1 : r2;
    const int rev = first ? rev1 : rev2, ck = first ? c1 : c2;
    /* The other face's tedge the ray may run along, and its record. */
    AG_TEDGE *ob = first ? o_out : o_in;
    AG_TEFXD *rb = first ? r_out : r_in;
    const int cb = first ? cB2 : cB1, revb = first ? revB2 : revB1;
    int m = 0, w = 0;
    if (ck != 4) {
      int f1 = 0, f2 = 0;
      m = ag_te_dir_in_wedge(first ? 1 : 0, NA, rev, rr->t, ag_te_edge(t), revB1, r_in->t, eB1,
                             revB2, r_out->t, eB2, &f1, &f2, status);
      if (*status) return;
    } else if (cb == 4) {
      const bool same = first ? o_out == o_in : te2 == te1;
      const bool meet = first ? (r1->cur->bte == o_out && r_out->cur->bte == te1)
                              : (r2->cur->bte == o_in && r_in->cur->bte == te2);
      if (same || meet) m = w = 1;
    }
    if (m != 1) continue;
    double T[3];
    if (!segtan_unit_tan(rev, rr->t, t, T)) continue;
    const int in = ag_face_dir_side1(0, T, NB, fB, fA, segtan_twin_face(t), uvB, uvA,
                                     ag_xffs_uv_twin(rr, t), status);
    if (*status) return;
    if (!in) continue;
    int onB = 0;
    if (w) {
      double TB[3];
      if (!segtan_unit_tan(revb, rb->t, ob, TB)) continue;
      const int inB = ag_face_dir_side1(1, TB, NA, fA, fB, segtan_twin_face(ob), uvA, uvB,
                                        ag_xffs_uv_twin(rb, ob), status);
      if (*status) return;
      if (!inB) continue;
      onB = 1;
    }
    segtan_ray(rays[nr++], first ? 2 : -2, T, 1.0, t, rr->t, ob, rb->t, 1, onB,
               fA->flipnorm != 0, fB->flipnorm == 0);
  }
  if (nr == 0) return;
  const int id = ag_xffs_vid4(te1, r1, te2, r2, list, o_in, r_in, o_out, r_out, nullptr,
                              counter);
  AG_XFFS_AT at;
  ag_xffs_at(at, fA, fB, id, id, r1->P, 2, uvA, uvB);
  ag_xffs_emit(&at, rays, nr, holder, status);
}
