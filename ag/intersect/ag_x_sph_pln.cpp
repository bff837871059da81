/* ag_x_sph_pln.cpp: the closed-form pairs whose intersection is a circle,
 * a point or straight lines: sphere/plane, sphere/sphere, a sphere centred
 * on a cylinder's axis and parallel cylinders.  The classifiers give the
 * geometry; circles are trimmed to both patches by ag_x_sph_arcs.cpp.
 * Skew cylinders and spheres off a cylinder's axis are left to the
 * general engine. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_xss.h"
#include "ag_sph_plns.h"

/* The pair's surfaces in the solver's roles: first is the first surface
 * of the solver's name (srfB when swap is 1). */
static void roles(AG_XSS_3D_HEADER *xh, int swap, AG_SURFACE **first, AG_SURFACE **second) {
  *first = swap ? xh->srfB : xh->srfA;
  *second = swap ? xh->srfA : xh->srfB;
}

static int planar(int t) { return t == AG_SRF_PLANE || t == AG_SRF_PLNQUAD; }

/* Appends P to x_pts when it inverts onto both surfaces: 1 done (also
 * when it is not on them), 0 on a kernel error or a full list. */
static int add_touch(AG_XSS_3D_HEADER *xh, AG_SURFACE *s1, AG_SURFACE *s2, const double *P,
                     int *status) {
  double Q[3], u, v;
  ag_v_copy(P, Q, 3);
  const int a = ag_pt_on_srf_uv(s1, Q, &u, &v, AG_XSS_TOL, status);
  if (*status) return 0;
  ag_v_copy(P, Q, 3);
  const int b = a ? ag_pt_on_srf_uv(s2, Q, &u, &v, AG_XSS_TOL, status) : 0;
  if (*status) return 0;
  if (a && b && ag_cpl_add(xh->x_pts, P, 3) != 0) {
    *status = 1;
    return 0;
  }
  return 1;
}

/* The iso-line planes of the pair's two surfaces, made once for every
 * circle of the pair. */
struct PairPlanes {
  AG_ISO_PLANES p1, p2;
};

/* Cuts the circle at the crossings with both surfaces' iso-line planes
 * (made here when pp is null) and keeps what lies on both: 1; 0 when the
 * start direction cannot be formed, something cannot be made, or on a
 * kernel error. */
static int circle_solve(AG_XSS_3D_HEADER *xh, AG_SURFACE *s1, AG_SURFACE *s2,
                        const double *centre, const double *axis, double r, int *status,
                        const PairPlanes *pp = nullptr) {
  PairPlanes own;
  if (!pp) {
    ag_sph_iso_plns(s1, &own.p1);
    ag_sph_iso_plns(s2, &own.p2);
    pp = &own;
  }
  AG_CP_LIST *list = ag_bld_cpl(nullptr, nullptr, 0, 4);
  if (!list) {
    *status = 1;
    return 0;
  }
  ag_sph_bnd_pts_pl(s1, &pp->p1, centre, axis, r, ag_mach_eps_sqrt, list, status);
  if (!*status) ag_sph_bnd_pts_pl(s2, &pp->p2, centre, axis, r, ag_mach_eps_sqrt, list, status);
  if (*status) {
    ag_db_cpl(&list);
    return 0;
  }
  double start[3];
  if (!list->cp1) {
    double u[3], x[3], w[3];
    ag_v_frame(axis, u, x, w);
    ag_v_add_s(centre, r, x, start, 3);
  } else {
    double x[3];
    ag_v_sub(list->cp1->P, centre, x, 3);
    if (!ag_v_unit_tol(x, x, 3, AG_XSS_TOL)) {
      ag_db_cpl(&list);
      return 0;
    }
    ag_v_copy(list->cp1->P, start, 3);
  }
  AG_CURVE *crv = ag_sph_circ_arcs(centre, axis, r, start, 2.0 * AG_PI, list);
  ag_db_cpl(&list);
  if (!crv) return 0;
  const int kept = ag_sph_keep_arcs(xh, crv->bs0, status);
  ag_db_crv(&crv);
  return kept && !*status;
}

int ag_x_sph_pln(AG_XSS_3D_HEADER *xh, int swap, int *status) {
  *status = 0;
  if (!xh) return 0;
  AG_SURFACE *sph, *pln;
  roles(xh, swap, &sph, &pln);
  if (!planar(ag_srf_type(pln)) || ag_srf_type(sph) != AG_SRF_SPHERE) return 0;
  const AG_PLN_DATA *p = (const AG_PLN_DATA *)ag_srf_type_data(pln, status);
  const AG_SPH_DATA *s = p ? (const AG_SPH_DATA *)ag_srf_type_data(sph, status) : nullptr;
  if (!p || !s) return 0;
  double centre[3], r = 0.0;
  const int code = ag_sph_pln_rel(pln, sph, p, s, AG_XSS_TOL, centre, &r);
  if (code == 4) return add_touch(xh, sph, pln, centre, status);
  if (code == 0) return 1;
  // The circle runs along (normal of B) x (normal of A).
  double axis[3];
  ag_v_scale((s->sense == 1) == (swap == 1) ? -1.0 : 1.0, p->normal, axis, 3);
  return circle_solve(xh, sph, pln, centre, axis, r, status);
}

int ag_x_sph_sph(AG_XSS_3D_HEADER *xh, int *status) {
  *status = 0;
  if (!xh) return 0;
  const AG_SPH_DATA *a = (const AG_SPH_DATA *)ag_srf_type_data(xh->srfA, status);
  const AG_SPH_DATA *b = a ? (const AG_SPH_DATA *)ag_srf_type_data(xh->srfB, status) : nullptr;
  if (!a || !b) return 0;
  double dist, centre[3], axis[3], r = 0.0;
  int kA = 0, kB = 0;
  const int code =
      ag_sph_sph_rel(xh->srfA, xh->srfB, a, b, AG_XSS_TOL, &dist, centre, axis, &r, &kA, &kB);
  if (code == 2 || code == 3) return add_touch(xh, xh->srfA, xh->srfB, centre, status);
  if (code != 5) return 1;
  return circle_solve(xh, xh->srfA, xh->srfB, centre, axis, r, status);
}

/* 1 when P, moved radially onto the cylinder, inverts onto it. */
static int on_cyl(AG_SURFACE *srf, const AG_CYL_DATA *c, const double *P, double *Q,
                  int *status) {
  double u, v;
  if (!ag_pt_to_cyl(P, c, Q)) return 0;
  return ag_pt_on_cyl(srf, Q, &u, &v, AG_XSS_TOL, status);
}

int ag_x_sph_cyl(AG_XSS_3D_HEADER *xh, int swap, int *status) {
  *status = 0;
  if (!xh) return 0;
  AG_SURFACE *sph, *cyl;
  roles(xh, swap, &sph, &cyl);
  if (ag_srf_type(cyl) != AG_SRF_CYLINDER || ag_srf_type(sph) != AG_SRF_SPHERE) return 0;
  const AG_CYL_DATA *c = (const AG_CYL_DATA *)ag_srf_type_data(cyl, status);
  const AG_SPH_DATA *s = c ? (const AG_SPH_DATA *)ag_srf_type_data(sph, status) : nullptr;
  if (!c || !s) return 0;
  double c1[3], c2[3], pt[3];
  const int code = ag_sph_cyl_rel(cyl, sph, c, s, AG_XSS_TOL, c1, c2, pt);
  if (code == 1) return 0;
  if (code == 0 || code >= 8) return 1;
  if (code == 2) {
    double Q[3], R[3], u, v;
    const int a = on_cyl(cyl, c, pt, Q, status);
    if (*status) return 0;
    const int b = a && ag_pt_to_sph(pt, s, R) ? ag_pt_on_sph(sph, R, &u, &v, AG_XSS_TOL, status)
                                             : 0;
    if (*status) return 0;
    if (a && b && ag_cpl_add(xh->x_pts, pt, 3) != 0) *status = 1;
    return *status ? 0 : 1;
  }
  double axis[3];
  ag_v_scale(swap ? 1.0 : -1.0, c->axis, axis, 3);
  PairPlanes pp;
  ag_sph_iso_plns(sph, &pp.p1);
  ag_sph_iso_plns(cyl, &pp.p2);
  if (code != 6 && !circle_solve(xh, sph, cyl, c1, axis, c->radius, status, &pp)) return 0;
  ag_v_neg(axis, axis, 3);
  if ((code == 6 || code == 7) && !circle_solve(xh, sph, cyl, c2, axis, c->radius, status, &pp))
    return 0;
  return 1;
}

int ag_x_cyl_cyl(AG_XSS_3D_HEADER *xh, int *status) {
  *status = 0;
  if (!xh) return 0;
  if (ag_srf_type(xh->srfA) != AG_SRF_CYLINDER || ag_srf_type(xh->srfB) != AG_SRF_CYLINDER)
    return 0;
  const AG_CYL_DATA *a = (const AG_CYL_DATA *)ag_srf_type_data(xh->srfA, status);
  const AG_CYL_DATA *b = a ? (const AG_CYL_DATA *)ag_srf_type_data(xh->srfB, status) : nullptr;
  if (!a || !b) return 0;
  double s[2][3], e[2][3], d[2][3], pt[3], dist;
  const int code = ag_cyl_cyl_rel(xh->srfA, xh->srfB, a, b, AG_XSS_TOL, s[0], e[0], d[0], s[1],
                                  e[1], d[1], pt, &dist);
  if (code == 0) return 1;
  if (code == 1 || code >= 6) return 0;
  double Q[3];
  if (code == 2) {
    // The touching point of skew cylinders is recorded, and the general
    // engine still runs on the pair (it must not add the point again).
    if (!on_cyl(xh->srfA, a, pt, Q, status) || *status) return *status ? 0 : 1;
    if (!on_cyl(xh->srfB, b, pt, Q, status) || *status) return *status ? 0 : 1;
    if (ag_cpl_add(xh->x_pts, pt, 3) != 0) *status = 1;
    return 0;
  }
  for (int k = 0; k < (code == 5 ? 2 : 1); k++) {
    int ok = 1;
    const double *ends[2] = {s[k], e[k]};
    for (const double *P : ends) {
      ok = ok && on_cyl(xh->srfA, a, P, Q, status) && !*status;
      ok = ok && on_cyl(xh->srfB, b, P, Q, status) && !*status;
    }
    if (*status) return 0;
    if (!ok) continue;
    AG_CURVE *line = ag_line_crv(s[k], e[k], 3);
    if (!line || ag_crvl_add(xh->x_crvs, line) != 0) {
      ag_db_crv(&line);
      *status = 1;
      return 0;
    }
  }
  return 1;
}
