/* ag_xss_seg.cpp: the segments of a surface/surface result in its working
 * header: end vertices with their surface data and side codes, vertex
 * numbering, segments added to the pseg and cseg loops, and the test that
 * a curve on one surface lies on the other.  The engine's traced segments
 * and their fitting are not made here. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_xss.h"
#include "ag_o_ring.h"

void ag_xss_side_codes(AG_SURFACE *srf, AG_SURFACE *other, int side, const double *uv,
                       const double *uvo, const double *T, int *lhs, int *rhs) {
  *lhs = *rhs = 0;
  double P[3], Su[3], Sv[3], N1[3], N2[3];
  if (ag_eval_srf_nrm_all(uv[0], uv[1], srf, P, Su, Sv, N1) < 0) return;
  if (ag_eval_srf_nrm(uvo[0], uvo[1], other, N2) < 0) return;
  const int code = ag_v_dot(N1, N2, 3) < 0.0 ? -10 : 10;
  if (side < 0) {
    *lhs = *rhs = code;
    return;
  }
  // W points to the curve's left on the surface; the partial pointing
  // inward across the side (Sv on v = vmin, -Su on u = umax, -Sv on
  // v = vmax, Su on u = umin) tells whether the surface lies there.  The
  // partial along the side would be perpendicular to W and decide nothing.
  double W[3];
  ag_v_cross(N1, T, W);
  const double h = side == 0 ? ag_v_dot(W, Sv, 3)
                 : side == 1 ? -ag_v_dot(W, Su, 3)
                 : side == 2 ? -ag_v_dot(W, Sv, 3)
                             : ag_v_dot(W, Su, 3);
  if (h < 0.0)
    *rhs = code;
  else
    *lhs = code;
}

int ag_crv_on_srf_n(AG_SURFACE *srf, AG_SURFACE *other, double tol, AG_CURVE *,
                    AG_CURVE *pcrv, int n) {
  if (n < 1) return 1;
  double dom[2];
  if (!srf || !other || ag_crv_domain(pcrv, dom) != 0) return 0;
  const double cosine = cos(1.5 * AG_TOL_ANGLE_START * AG_DEG_TO_RAD);
  double ang = 0.0;
  const double c = ag_tol_angle(&ang) == 0 ? cos(1.5 * ang * AG_DEG_TO_RAD) : cosine;
  for (int k = 0; k < n; k++) {
    const double t = n == 1 ? dom[0] : ((n - 1 - k) * dom[0] + k * dom[1]) / (n - 1);
    double uv[2], P[3], N1[3], Q[3], N2[3], uvo[2];
    if (ag_eval_crv_pt(t, pcrv, uv) < 0) return 0;
    if (ag_eval_srf_nrm_d1(uv[0], uv[1], srf, P, N1) < 0) return 0;
    if (ag_pt_srf_param(other, P, 0, uvo) < 0) return 0;
    if (ag_eval_srf_nrm_d1(uvo[0], uvo[1], other, Q, N2) < 0) return 0;
    if (ag_v_dist(P, Q, 3) > tol || fabs(ag_v_dot(N1, N2, 3)) < c) return 0;
  }
  return 1;
}

int ag_xss_vtx_find(const double *P, double eps, const AG_XSS_HEADER *xh) {
  if (!xh) return 0;
  for (const AG_XSS_PSEG *p = xh->pseg0; p; p = ag_ring_step(p, xh->pseg0))
    for (const AG_XSS_VTX *v = p->vtx0; v; v = ag_ring_step(v, p->vtx0))
      if (ag_v_dist(v->P, P, 3) <= eps) return v->V_id;
  return 0;
}

/* Point and first derivative at the start (end 0, from the right) or the
 * end (from the left) of a curve of dimension n: 1, or 0 on failure. */
static int end_eval(AG_CURVE *crv, int end, double *t, double *P, double *D) {
  double dom[2];
  if (!crv || ag_crv_domain(crv, dom) != 0) return 0;
  *t = dom[end ? 1 : 0];
  const int r = end ? ag_eval1_1_left(*t, crv, P, D) : ag_eval1_1(*t, crv, P, D);
  return r >= 0;
}

/* The surface data of a vertex on one surface. */
static void side_flags(AG_SURFACE *srf, int side, const double *uv, AG_SNODE **node,
                       int *collapsed, int *on_u, int *on_v, int *on) {
  ag_find_srf_span(uv[0], uv[1], srf);
  *node = srf->node;
  *on_u = side == 0 || side == 2;
  *on_v = side == 1 || side == 3;
  *on = side >= 0 && side <= 3;
  *collapsed = *on ? ag_srf_side_collapsed(srf, side) : 0;
}

AG_XSS_VTX *ag_bld_xss_vtx(AG_SURFACE *srfA, AG_SURFACE *srfB, AG_CURVE *crv,
                           AG_CURVE *pcrvA, AG_CURVE *pcrvB, int sideA, int sideB, int end,
                           int V_id, int tangency) {
  double t, tA, tB, P[3], T[3], uvA[2], duvA[2], uvB[2], duvB[2];
  if (!end_eval(crv, end, &t, P, T) || !end_eval(pcrvA, end, &tA, uvA, duvA) ||
      !end_eval(pcrvB, end, &tB, uvB, duvB))
    return nullptr;
  AG_XSS_VTX *v = (AG_XSS_VTX *)ag_mem_zalloc(sizeof(AG_XSS_VTX));
  if (!v) return nullptr;
  v->next = v->prev = v;
  v->V_id = V_id;
  v->tan = tangency == 1 ? 2 : -2;
  v->end = end ? 2 : -2;
  ag_v_copy(P, v->P, 3);
  ag_v_copy(T, v->T, 3);
  ag_v_copy(uvA, v->uvA, 2);
  ag_v_copy(duvA, v->duvA, 2);
  ag_v_copy(uvB, v->uvB, 2);
  ag_v_copy(duvB, v->duvB, 2);
  side_flags(srfA, sideA, uvA, &v->nodeA, &v->collapsedA, &v->on_u_sideA, &v->on_v_sideA,
             &v->on_sideA);
  side_flags(srfB, sideB, uvB, &v->nodeB, &v->collapsedB, &v->on_u_sideB, &v->on_v_sideB,
             &v->on_sideB);
  ag_xss_side_codes(srfA, srfB, sideA, uvA, uvB, T, &v->lhsA, &v->rhsA);
  ag_xss_side_codes(srfB, srfA, sideB, uvB, uvA, T, &v->lhsB, &v->rhsB);
  return v;
}

AG_XSS_CSEG *ag_xss_add_seg(AG_XSS_HEADER *xh, AG_CURVE *crv, AG_CURVE *pcrvA,
                            AG_CURVE *pcrvB, int sideA, int sideB, int *counter,
                            int tangency) {
  if (!xh || !crv || !counter) return nullptr;
  double P0[3], P1[3];
  ag_crv_end_pt(crv, 0, P0);
  ag_crv_end_pt(crv, 1, P1);
  int id0 = ag_xss_vtx_find(P0, xh->eps, xh);
  if (!id0) id0 = ++*counter;
  // A closed segment ends where it starts: one number for both.
  int id1 = ag_v_dist(P0, P1, 3) <= xh->eps ? id0 : ag_xss_vtx_find(P1, xh->eps, xh);
  if (!id1) id1 = ++*counter;
  AG_XSS_VTX *v0 = ag_bld_xss_vtx(xh->srfA, xh->srfB, crv, pcrvA, pcrvB, sideA, sideB, 0, id0,
                                  tangency);
  AG_XSS_VTX *v1 = v0 ? ag_bld_xss_vtx(xh->srfA, xh->srfB, crv, pcrvA, pcrvB, sideA, sideB, 1,
                                       id1, tangency)
                      : nullptr;
  if (!v1) {
    ag_mem_free(&v0);
    return nullptr;
  }
  ag_ring_link(v1, v0, (AG_XSS_VTX *)nullptr);
  AG_XSS_PSEG *p = ag_bld_xss_pseg(xh->pseg0, v0, v1, v0->lhsA, v0->rhsA, v0->lhsB, v0->rhsB);
  if (!p) {
    ag_db_xss_vtxs(&v0);
    return nullptr;
  }
  AG_XSS_CSEG *c = ag_bld_xss_cseg(xh->cseg0, id0, id1, crv, pcrvA, pcrvB, v0->tan, v1->tan,
                                   p->lhsA, p->rhsA, p->lhsB, p->rhsB);
  if (!c) {
    if (!xh->pseg0) p->next = p->prev = p;
    ag_db_xss_pseg(&p);
    return nullptr;
  }
  if (!xh->pseg0) xh->pseg0 = p;
  if (!xh->cseg0) xh->cseg0 = c;
  return c;
}

/* Which surface holds the reference pseg's start on a boundary side: 0
 * A, 1 B, -1 neither. */
static int side_surface(const AG_XSS_PSEG *q) {
  const AG_XSS_VTX *v = q->vtx0;
  if (!v) return -1;
  if (v->on_u_sideA || v->on_v_sideA) return 0;
  if (v->on_u_sideB || v->on_v_sideB) return 1;
  return -1;
}

int ag_xss_pt_along(int kind, AG_SURFACE *srfA, AG_SURFACE *srfB, const AG_XSS_PSEG *q,
                    const AG_XSS_VTX *pt, double tol, double cosine) {
  const int which = side_surface(q);
  if (which < 0 || !pt) return 0;
  AG_SURFACE *S = which == 0 ? srfA : srfB, *O = which == 0 ? srfB : srfA;
  const double *uvS = which == 0 ? pt->uvA : pt->uvB, *uvO = which == 0 ? pt->uvB : pt->uvA;
  const double *uv0 = which == 0 ? q->vtx0->uvA : q->vtx0->uvB;
  if (kind == 0) {
    double P[3], NS[3], Q[3], NO[3];
    if (ag_eval_srf_nrm_d1(uvS[0], uvS[1], S, P, NS) < 0) return 0;
    if (ag_eval_srf_nrm_d1(uvO[0], uvO[1], O, Q, NO) < 0) return 0;
    return fabs(ag_v_dot(NS, NO, 3)) >= cosine && ag_v_dist(P, pt->P, 3) <= tol;
  }
  // The side is an iso-line: the straight way in parameters stays on it.
  const double at[3] = {0.25, 0.5, 0.75};
  for (double f : at) {
    double uv[2], X[3], uvo[2], Y[3];
    uv[0] = uv0[0] + f * (uvS[0] - uv0[0]);
    uv[1] = uv0[1] + f * (uvS[1] - uv0[1]);
    if (ag_eval_srf_pt(uv[0], uv[1], S, X) < 0) return 0;
    if (ag_pt_srf_param(O, X, 0, uvo) < 0) return 0;
    if (ag_eval_srf_pt(uvo[0], uvo[1], O, Y) < 0) return 0;
    if (ag_v_dist(X, Y, 3) > tol) return 0;
  }
  return 1;
}

int ag_xss_pseg_along(AG_SURFACE *srfA, AG_SURFACE *srfB, double tol, const AG_XSS_PSEG *q,
                      const AG_XSS_PSEG *p) {
  if (!q || !p || !p->vtx0) return 0;
  const double cosine = cos(AG_DEG_TO_RAD);
  int kind = 0;
  for (const AG_XSS_VTX *v = p->vtx0; v; v = ag_ring_step(v, p->vtx0), kind = 1)
    if (!ag_xss_pt_along(kind, srfA, srfB, q, v, tol, cosine)) return 0;
  return 1;
}

int ag_xss_pseg_covered(AG_SURFACE *srfA, AG_SURFACE *srfB, double ftol,
                        const AG_XSS_PSEG *first, int n, const AG_XSS_PSEG *p) {
  const AG_XSS_PSEG *q = first;
  for (int k = 0; k < n && q; k++, q = ag_ring_step(q, first))
    if (q != p && ag_xss_pseg_along(srfA, srfB, 2.0 * ftol, q, p)) return 1;
  return 0;
}
