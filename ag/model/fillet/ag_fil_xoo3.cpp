/* ag_fil_xoo3.cpp: steps of the corners where fillets end at edges that
 * stay sharp: the face between two unselected edges, the corner of a
 * fillet surface on a sharp edge, a fillet surface's corner tangent, and
 * the cubic that bridges two fillets' corners.  The handlers that use
 * them are not here. */
#include "ag/ag_constr.h"
#include "ag/ag_cubic.h"
#include "ag/ag_fil_solid.h"
#include "ag/ag_fil_xoo.h"

// Finds the face shared by two edges at a corner, matches a fillet surface's corner to an edge
// between two given faces, and joins two fillets' corners by a curve on a face. For that curve,
// the corner tangents shape a cubic, which is widened into a ruled strip and intersected with the
// face. The resulting 3D curve and p-curve are turned together to suit the face's orientation.
static AG_FACE *xoo3_face(AG_TEDGE *te) { return te && te->owner ? te->owner->owner : nullptr; }

// The sides form a ring, so a zero ends[k] takes the first side's tedge and a nonzero one the
// last, through prev. Faces are compared by pointer across both tedges and their twins; if the
// edges share both faces, the first tedge's own face wins.
int ag_xoo_common_face(AG_FIL_EDGE *const *recs, const int *ends, AG_FACE **face) {
  *face = nullptr;
  AG_TEDGE *te[2];
  for (int k = 0; k < 2; k++) {
    AG_FIL_TE *s = recs[k] ? recs[k]->sides : nullptr;
    if (!s) return 1;
    te[k] = ends[k] ? s->prev->te : s->te;
    if (!te[k] || !te[k]->twin) return 1;
  }
  AG_FACE *f0 = xoo3_face(te[0]), *f1 = xoo3_face(te[1]);
  AG_FACE *g0 = xoo3_face(te[0]->twin), *g1 = xoo3_face(te[1]->twin);
  if (f1 == f0 || g1 == f0) *face = f0;
  else if (g0 == f1 || g0 == g1) *face = g0;
  return *face ? 0 : 1;
}

/* The (u, v) of corner k of srf (0 (u_min, v_min), 1 (u_max, v_min), 2
 * (u_max, v_max), 3 (u_min, v_max)): 0, or -1. */
static int xoo3_corner_uv(AG_SURFACE *srf, int k, double *uv) {
  double ur[2], vr[2];
  if (!srf || k < 0 || k > 3 || ag_srf_get_domain(srf, ur, vr) != 0) return -1;
  uv[0] = (k == 1 || k == 2) ? ur[1] : ur[0];
  uv[1] = (k >= 2) ? vr[1] : vr[0];
  return 0;
}

// A corner qualifies when it lies on a tedge of X whose twin belongs to Y. Nearness to V is
// measured from the foot on the edge, and on a tie the later corner wins. The outputs stay
// untouched when 1 is returned.
int ag_xoo_corner_on_edge(AG_FACE *fillet, AG_FACE *X, AG_FACE *Y, const double *V, double tol,
                          int *k_out, AG_TEDGE **te_out, double *t_out, double *corner,
                          double *foot_out) {
  bool found = false;
  double best = 0;
  for (int k = 0; k < 4; k++) {
    double uv[2], P[3], foot[3], t = 0;
    AG_TEDGE *te = nullptr;
    if (xoo3_corner_uv(fillet ? fillet->srf : nullptr, k, uv) != 0 ||
        ag_eval2_0(uv[0], uv[1], fillet->srf, P) < 0)
      continue;
    if (ag_face_pt_on_te(P, X, tol, &te, &t, foot) != 1 || !te || !te->twin ||
        xoo3_face(te->twin) != Y)
      continue;
    const double d = ag_v_dist(foot, V, 3);
    if (found && d > best) continue;
    found = true;
    best = d;
    *k_out = k;
    *te_out = te;
    *t_out = t;
    ag_v_copy(P, corner, 3);
    ag_v_copy(foot, foot_out, 3);
  }
  return found ? 0 : 1;
}

int ag_xoo_corner_tan(AG_SURFACE *srf, int k, int inward, double *P, double *T) {
  double uv[2], Su[3], Sv[3];
  if (xoo3_corner_uv(srf, k, uv) != 0 || ag_eval2_1(uv[0], uv[1], srf, P, Su, Sv) < 0 ||
      !ag_v_unit_tol(Su, T, 3, ag_mach_eps10))
    return 1;
  const bool low = k == 0 || k == 3;
  // Su points into the surface at u_min and out of it at u_max. With inward 0, corner 1 keeps Su,
  // while corner 0 has it negated.
  if (low != (inward != 0)) ag_v_neg(T, T, 3);
  return 0;
}

AG_SPLINE *ag_xoo_bridge_cubic(AG_SURFACE *S0, int k0, AG_SURFACE *S1, int k1) {
  double P0[3], T0[3], P1[3], T1[3];
  if (ag_xoo_corner_tan(S0, k0, 0, P0, T0) != 0 || ag_xoo_corner_tan(S1, k1, 1, P1, T1) != 0)
    return nullptr;
  return ag_bez_cub_eq_legs(P0, T0, P1, T1, 3);
}

int ag_xoo_bridge_crv(AG_SURFACE *S0, int k0, AG_SURFACE *S1, int k1, AG_FACE *S, const double *V,
                      double r, double tol, AG_CURVE **crv3, AG_CURVE **crv2, int *status) {
  *crv3 = *crv2 = nullptr;
  AG_SPLINE *a = ag_xoo_bridge_cubic(S0, k0, S1, k1);
  if (!a) return 1;
  double d[2], T0[3], T1[3], n[3];
  if (ag_domain(a, d) != 0 || ag_eval1_tan(d[0], a, T0) < 0 || ag_eval1_tan_left(d[1], a, T1) < 0 ||
      !ag_v_unit_tol(T0, T0, 3, ag_mach_eps10) || !ag_v_unit_tol(T1, T1, 3, ag_mach_eps10)) {
    ag_db_bs(&a);
    return 1;
  }
  ag_v_cross(T0, T1, n);
  // Parallel end tangents, as on a straight bridge, define no plane, so the call fails.
  if (!ag_v_unit_tol(n, n, 3, ag_mach_eps_sqrt)) {
    ag_db_bs(&a);
    return 1;
  }
  // A strip of width 2r across the cubic's plane, cut by S.
  double up[3], down[3];
  ag_v_scale(r, n, up, 3);
  // The second rail is copied after the first has moved, so it goes back twice as far: with r = 5
  // the rails end at +5 and -5 along n.
  ag_v_scale(-2 * r, n, down, 3);
  AG_SPLINE *b = nullptr;
  if (ag_translate(a, up) == 0) b = ag_bs_copy(a, nullptr, nullptr);
  if (!b || ag_translate(b, down) != 0) {
    ag_db_bs(&a);
    ag_db_bs(&b);
    return 1;
  }
  AG_SURFACE *rul = ag_srf_rul(a, b, 0, 2 * r, 1);
  ag_db_bs(&a);
  ag_db_bs(&b);
  AG_FACE *strip = rul ? ag_face_from_srf(rul) : nullptr;
  if (!strip) {
    ag_ob_delete_as(&rul);
    return 1;
  }
  AG_TEDGE *tr = nullptr, *ts = nullptr;
  const int x = ag_xoo_face_x_face(strip, S, tol, 0, &tr, &ts, status);
  ag_ob_delete_as(&strip);
  if (x == 0 || !ts) {
    ag_ob_delete_as(&tr);
    ag_ob_delete_as(&ts);
    return 1;
  }
  tr->twin = ts->twin = nullptr;
  *crv3 = ag_crv_copy(ts->edge, nullptr);
  *crv2 = ag_crv_copy(ts->pedge, nullptr);
  ag_ob_delete_as(&tr);
  ag_ob_delete_as(&ts);
  if (*crv3) (*crv3)->owner = nullptr;
  if (*crv2) (*crv2)->owner = nullptr;
  // Turned so that the vertex lies on the side the shared face's
  // orientation asks for.
  double dd[2], uv[2], P[3], N[3], Q[3], T[3], X[3], W[3];
  bool ok = *crv3 && *crv2 && ag_domain(*crv3, dd) == 0;
  const double t = ok ? 0.5 * (dd[0] + dd[1]) : 0;
  ok = ok && ag_eval1_0(t, *crv2, uv) >= 0 && ag_eval2_pt_nrm(uv[0], uv[1], S->srf, 1, P, N) >= 0 &&
       ag_eval1_1(t, *crv3, Q, T) >= 0;
  if (!ok) {
    ag_ob_delete_as(crv3);
    ag_ob_delete_as(crv2);
    return 1;
  }
  ag_v_cross(N, T, X);
  ag_v_sub(V, Q, W, 3);
  // X points to the left of the curve seen from the tip of N. With flipnorm 0 and W . X = 3 the
  // curve is reversed, giving -3; with flipnorm 1 it is kept. Either way V ends up on the right,
  // seen against the face's own normal.
  const bool rev = ag_v_dot(W, X, 3) >= 0 ? S->flipnorm == 0 : S->flipnorm != 0;
  if (rev) {
    ag_crv_reverse(*crv3);
    ag_crv_reverse(*crv2);
  }
  ag_box_update(*crv3);
  ag_box_update(*crv2);
  return 0;
}
