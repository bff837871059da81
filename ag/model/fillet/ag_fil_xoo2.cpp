/* ag_fil_xoo2.cpp: face-level steps of the corner fillets against faces:
 * the square plane tangent to the corner ball at a foot, and the
 * extension of a fillet face beyond one end with its boundary rebuilt.
 * The ball, arc and cut-back steps are in ag_fil_xoo.cpp. */
#include <math.h>

#include "ag/ag_constr.h"
#include "ag/ag_fil_xoo.h"
#include "ag/ag_planar.h"
#include "ag/ag_srf_type.h"

/* ------------------------------------------------------------------------
 * Tangent plane at a foot
 * ------------------------------------------------------------------------ */

AG_FACE *ag_xoo_tan_plane(const double *K, double r, const double *Pa, const double *F,
                          const double *Pb, double size, int cls1) {
  double n[3], d[3], e1[3], e2[3];
  ag_v_sub(K, F, n, 3);
  if (!ag_v_unit_tol(n, n, 3, AG_XOO_DIST_TOL)) return nullptr;
  ag_v_sub(Pa, F, d, 3);
  ag_v_add_s(d, -ag_v_dot(d, n, 3), n, e1, 3);
  if (!ag_v_unit_tol(e1, e1, 3, AG_XOO_DIST_TOL)) return nullptr;
  ag_v_cross(n, e1, e2);
  ag_v_sub(Pb, F, d, 3);
  if (ag_v_dot(d, e2, 3) < 0) ag_v_neg(e2, e2, 3);
  const double s = size * r, h = s / 2;
  double P0[3], P1[3], P2[3];
  ag_v_add_s(F, h, e1, P0, 3);
  ag_v_add_s(F, -h, e1, P1, 3);
  ag_v_add_s(P0, s, e2, P2, 3);
  AG_SURFACE *srf = ag_srf_pln_3pt(P0, P1, P2);
  if (!srf) return nullptr;
  double ur[2], vr[2], P[3], N[3];
  if (ag_srf_get_domain(srf, ur, vr) != 0 ||
      ag_eval2_pt_nrm(0.5 * (ur[0] + ur[1]), 0.5 * (vr[0] + vr[1]), srf, 1, P, N) < 0) {
    ag_ob_delete_as(&srf);
    return nullptr;
  }
  AG_FACE *face = ag_face_from_srf(srf);
  if (!face) {
    ag_ob_delete_as(&srf);
    return nullptr;
  }
  const double c = ag_v_dot(N, n, 3);
  face->flipnorm = cls1 ? (c < 0) : (c > 0);
  return face;
}

/* ------------------------------------------------------------------------
 * Extending a fillet face
 * ------------------------------------------------------------------------ */

/* The iso-curve at v (along u, dir 0) or at u (along v, dir 1) between a
 * and b of srf, running from a to b, with its straight p-curve, as a new
 * tedge (tolerances 0, revedge 0, gcon -1, mono 1) between prev and next
 * of bnd's ring; null when a curve cannot be made. */
static AG_TEDGE *xoo_iso_te(AG_SURFACE *srf, int dir, double c, double a, double b,
                            AG_BOUNDARY *bnd, AG_TEDGE *prev, AG_TEDGE *next) {
  AG_CURVE *iso = dir ? ag_srf_iso_crv_u(c, srf, nullptr) : ag_srf_iso_crv_v(c, srf, nullptr);
  AG_CURVE *piece = iso ? ag_crv_sub(iso, fmin(a, b), fmax(a, b)) : nullptr;
  ag_ob_delete_as(&iso);
  if (!piece) return nullptr;
  if (b < a) {
    ag_crv_reverse(piece);
  }
  double d[2];
  if (ag_domain(piece, d) != 0) {
    ag_ob_delete_as(&piece);
    return nullptr;
  }
  const double P0[2] = {dir ? c : a, dir ? a : c}, P1[2] = {dir ? c : b, dir ? b : c};
  AG_CURVE *line = ag_line_crv_t(d[0], d[1], P0, P1, 2);
  if (!line) {
    ag_ob_delete_as(&piece);
    return nullptr;
  }
  AG_TEDGE *te = ag_bld_te(next, prev, bnd, piece, 0, 0, -1, 1, line, 0, nullptr);
  if (!te) {
    ag_ob_delete_as(&piece);
    ag_ob_delete_as(&line);
  }
  return te;
}

/* The p-curve's point at its start (end 0) or end (end 1). */
static int xoo_pcrv_end(AG_TEDGE *te, int end, double *uv) {
  double d[2];
  if (!te || !te->pedge || ag_domain(te->pedge, d) != 0) return -1;
  return end ? (ag_eval1_0_left(d[1], te->pedge, uv) < 0 ? -1 : 0)
             : (ag_eval1_0(d[0], te->pedge, uv) < 0 ? -1 : 0);
}

int ag_xoo_face_extend(int end, AG_FACE *face, double L) {
  if (!face || !face->srf || !face->ob || !face->ob->te0) return 1;
  double ur[2], vr[2];
  if (ag_srf_get_domain(face->srf, ur, vr) != 0) return 1;
  if (face->srf->mu == 1) {
    double P[3], Su[3], Sv[3];
    if (ag_eval2_1(end ? ur[1] : ur[0], vr[0], face->srf, P, Su, Sv) < 0) return 1;
    const double len = ag_v_len(Su, 3);
    if (len < ag_mach_eps10) return 1;
    const int ok = end ? ag_srf_extend_side(face->srf, ur[1] + L / len)
                       : ag_srf_extend_side2(face->srf, ur[0] - L / len);
    if (!ok) return 1;
  } else if (ag_srf_extend_by_seg(&face->srf, end ? 1 : 3, L) != 0) {
    return 1;
  }
  double nr[2], nv[2];
  if (ag_srf_get_domain(face->srf, nr, nv) != 0) return 1;
  const double u_new = end ? nr[1] : nr[0];
  // The tedge of the old end.
  AG_BOUNDARY *bnd = face->ob;
  AG_TEDGE *old = nullptr;
  for (AG_TEDGE *te = bnd->te0; te && !old; te = te->next == bnd->te0 ? nullptr : te->next) {
    AG_MMBOX *box = te->pedge ? ag_box(te->pedge) : nullptr;
    if (!box || !box->min) continue;
    if (end ? box->min[0] > ur[1] - AG_XOO_PAR_TOL : box->max[0] < ur[0] + AG_XOO_PAR_TOL) old = te;
  }
  if (!old || old->next == old) return 1;
  AG_TEDGE *prev = old->prev, *next = old->next;
  if (bnd->te0 == old) bnd->te0 = prev;
  prev->next = next;
  next->prev = prev;
  old->next = old->prev = old;
  old->owner = nullptr;
  ag_ob_delete_as(&old);
  // The new run in the loop's order.
  AG_TEDGE *a, *b, *c;
  if (end == 0) {
    a = xoo_iso_te(face->srf, 0, vr[1], ur[0], u_new, bnd, prev, next);
    b = a ? xoo_iso_te(face->srf, 1, u_new, vr[1], vr[0], bnd, a, next) : nullptr;
    c = b ? xoo_iso_te(face->srf, 0, vr[0], u_new, ur[0], bnd, b, next) : nullptr;
  } else {
    a = xoo_iso_te(face->srf, 0, vr[0], ur[1], u_new, bnd, prev, next);
    b = a ? xoo_iso_te(face->srf, 1, u_new, vr[0], vr[1], bnd, a, next) : nullptr;
    c = b ? xoo_iso_te(face->srf, 0, vr[1], u_new, ur[1], bnd, b, next) : nullptr;
  }
  if (!c) return 1;
  ag_bnd_set_box(bnd);
  ag_face_box_from_srf(face);
  double p[2], q[2];
  if (xoo_pcrv_end(prev, 1, p) != 0 || xoo_pcrv_end(a, 0, q) != 0 ||
      ag_v_dist(p, q, 2) > AG_XOO_PAR_TOL)
    return 1;
  if (xoo_pcrv_end(c, 1, p) != 0 || xoo_pcrv_end(next, 0, q) != 0 ||
      ag_v_dist(p, q, 2) > AG_XOO_PAR_TOL)
    return 1;
  return 0;
}
