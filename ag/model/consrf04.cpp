/* consrf04.cpp: the surface constructor entries from points and curves:
 * the four-corner patch, the triangle, edge-curve patches, sums, surfaces
 * from a curve to a point, and planar faces from closed curves.  Curve inputs go through the converters; the surfaces come from
 * their builders. */
#include "ag/ag.h"
#include "ag/ag_constr.h"
#include "ag/ag_entry.h"
#include "ag_entry_int.h"

/* 1 when the points lie within the kernel distance tolerance. */
static int consrf_same(const double *A, const double *B) {
  return ag_v_dist(A, B, 3) <= ag_zero_6;
}

/* 1 when the normals of the triangles (A, B, C) and (C, D, A) do not point
 * against each other: the corners A, B, C, D run once around. */
static int consrf_order_ok(const double *A, const double *B, const double *C,
                           const double *D) {
  double N1[3], N2[3];
  ag_v_normal_3pt(A, B, C, 3, N1);
  ag_v_normal_3pt(C, D, A, 3, N2);
  return ag_v_dot(N1, N2, 3) >= 0.0;
}

int ag_con_srf_4pt(const double *P0, const double *P1, const double *P2, const double *P3,
                   AG_SURFACE **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!P0 || !P1 || !P2 || !P3) return -2;
  // One collapsed side is a singular side; more is no surface.
  if (!consrf_same(P0, P1)) {
    if ((consrf_same(P2, P0) && consrf_same(P3, P0)) ||
        (consrf_same(P2, P1) && consrf_same(P3, P1)))
      return -3;
  } else if (consrf_same(P2, P0) || consrf_same(P3, P0)) {
    return -3;
  }
  AG_SURFACE *srf = nullptr;
  if (consrf_order_ok(P0, P1, P2, P3)) {
    srf = ag_srf_4pt(P0, P1, P2, P3);
  } else if (consrf_order_ok(P0, P1, P3, P2)) {
    srf = ag_srf_4pt(P0, P1, P3, P2);
  } else if (consrf_order_ok(P0, P2, P1, P3)) {
    // The swap of u and v turns the normal back to the given order's.
    srf = ag_srf_4pt(P0, P2, P1, P3);
    if (srf) ag_srf_transpose(srf);
  } else {
    return -4;
  }
  if (!srf) return -5;
  return ag_entry_finish(srf, out);
}

int ag_con_srf_3pt(const double *P0, const double *P1, const double *P2, AG_FACE **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!P0 || !P1 || !P2) return -2;
  AG_SURFACE *patch = ag_srf_pln_3pt(P0, P1, P2);
  if (!patch) return -3;
  AG_SPLINE *diagonal = ag_bld_line_bs(P1, P2, 3);
  AG_LIST *pieces = nullptr;
  const int rc = diagonal ? ag_cut_face_by_ob(patch, diagonal, &pieces) : -1;
  ag_ob_delete_as(&diagonal);
  ag_ob_delete_as(&patch);
  if (rc < 0) return -4;
  // The first piece is the triangle at P0; the list keeps the other.
  AG_FACE *tri = nullptr;
  if (pieces && pieces->link0 && ag_type(pieces->link0->ob) == AG_ID_FACE) {
    tri = static_cast<AG_FACE *>(ag_ob_copy(pieces->link0->ob));
  }
  ag_ob_delete_as(&pieces);
  if (!tri) return -5;
  return ag_entry_finish(tri, out);
}

/* The form rule of the surface entries: a surface planar within the
 * kernel distance tolerance is the result itself, any other becomes a
 * shell of one face.  0, or shell_code when the shell is not built (the
 * surface deleted). */
static int consrf_form_rule(AG_SURFACE *srf, int shell_code, AG_OB **out) {
  AG_OB *res = srf;
  if (!ag_is_planar(srf, ag_zero_6, nullptr, nullptr)) {
    AG_SHELL *sh = ag_srf_to_sh(&srf);
    if (!sh) {
      ag_ob_delete_as(&srf);
      return shell_code;
    }
    res = sh;
  }
  const int rc = ag_result_check(&res);
  *out = res;
  return rc;
}

int ag_con_srf_sum(AG_OB *shape, AG_OB *path, AG_OB **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!shape || !path) return -2;
  // Splines that are not tangent-continuous (code 1) are taken.
  AG_SPLINE *a = nullptr, *b = nullptr;
  if (ag_ob_to_bs(shape, &a) < 0 || !a) return -3;
  if (ag_ob_to_bs(path, &b) < 0 || !b) {
    ag_ob_delete_as(&a);
    return -4;
  }
  AG_SURFACE *srf = ag_srf_sum(a, b);
  ag_ob_delete_as(&a);
  ag_ob_delete_as(&b);
  if (!srf) return -5;
  return consrf_form_rule(srf, -6, out);
}

int ag_con_planar_srf(AG_OB *ob, AG_FACE **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!ob) return -2;
  AG_CURVE *crv = nullptr;
  if (ag_ob_to_crv(ob, &crv) != 0 || !crv) return -3;
  double N[3];
  if (crv->form < 1) {
    ag_db_crv(&crv);
    return -4;
  }
  if (ag_crv_planar(crv, N) != 1) {
    ag_db_crv(&crv);
    return -5;
  }
  // The frame: the curve's start and unit start tangent, Y = N x X (the
  // converter has already cut the curve into one-span pieces).
  double d[2], P[3], X[3], Y[3];
  if (ag_domain(crv->bs0, d) < 0 || ag_eval1_geom(d[0], crv->bs0, 1, P, X, nullptr) < 0) {
    ag_db_crv(&crv);
    return -6;
  }
  ag_v_cross(N, X, Y);
  AG_FACE *face = ag_face_planar(&crv, P, N, X, Y);
  ag_db_crv(&crv);
  if (!face) return -6;
  return ag_entry_finish(face, out);
}

/* The patch bounded by n (3 or 4) edge curves: the codes of
 * ag_con_srf_4crv with base = -3 - n for the surface (-8 / -7). */
static int consrf_edge_srf(AG_OB *const *obs, int n, AG_OB **out) {
  if (!out) return -1;
  *out = nullptr;
  for (int k = 0; k < n; k++)
    if (!obs[k]) return -2;
  for (int k = 0; k < n; k++)
    if (obs[k]->rec == AG_ID_BOUNDARY) return -3;
  AG_CURVE *crv[4] = {nullptr, nullptr, nullptr, nullptr};
  int rc = 0;
  for (int k = 0; k < n && rc == 0; k++)
    if (ag_ob_to_crv(obs[k], &crv[k]) != 0 || !crv[k]) rc = -4 - k;
  AG_SURFACE *srf = nullptr;
  if (rc == 0) srf = ag_srf_4crv_chk(crv[0], crv[1], crv[2], crv[3]);
  for (AG_CURVE *&c : crv)
    if (c) ag_db_crv(&c);
  if (rc != 0) return rc;
  if (!srf) return -4 - n;
  return consrf_form_rule(srf, -5 - n, out);
}

int ag_con_srf_4crv(AG_OB *c0, AG_OB *c1, AG_OB *c2, AG_OB *c3, AG_OB **out) {
  AG_OB *const obs[4] = {c0, c1, c2, c3};
  return consrf_edge_srf(obs, 4, out);
}

int ag_con_srf_3crv(AG_OB *c0, AG_OB *c1, AG_OB *c2, AG_OB **out) {
  AG_OB *const obs[3] = {c0, c1, c2};
  return consrf_edge_srf(obs, 3, out);
}

int ag_con_srf_crv_pt(AG_OB *crv, const double *P, double t0, double t1, AG_OB **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!crv || !P) return -2;
  if (t0 == t1) return -3;
  if (t1 < t0) {
    const double t = t0;
    t0 = t1;
    t1 = t;
  }
  AG_SPLINE *bs = nullptr;
  if (ag_ob_to_bs(crv, &bs) < 0 || !bs) return -4;
  AG_SURFACE *srf = ag_srf_rul_ext(bs, P, 0.0, 1.0, t0, t1);
  ag_ob_delete_as(&bs);
  if (!srf) return -5;
  return consrf_form_rule(srf, -6, out);
}
