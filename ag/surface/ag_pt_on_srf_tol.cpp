/* ag_pt_on_srf_tol.cpp: whether a point lies on a surface within a
 * tolerance, with its parameters and distance: closed-form feet on the
 * analytic types inverted by their closed forms, the patch search on
 * every other surface, and the test that the point lies on one of the
 * surface's knot iso-curves. */
#include <math.h>
#include <string.h>

#include "ag/ag.h"

namespace {

/* Closed-form feet are inverted at this fixed tolerance. */
const double kInvTol = AG_SRF_TYPE_TOL;
/* Nearer an axis than this, a point counts as on it (the records' centres
 * carry rounding of this order from the control nets). */
const double kAxisTol = 1e-12;

/* The signed distance d and foot F of P on an analytic surface: 1 done;
 * 0 for no foot (a torus axis point, a cylinder axis point) or a surface
 * with no closed form; -1 when its record cannot be had. */
int analytic_foot(AG_SURFACE *srf, int type, const double *P, double *d, double *F,
                  int *status) {
  void *data = ag_srf_type_data(srf, status);
  if (!data) return -1;
  double w[3], Q[3];
  switch (type) {
    case AG_SRF_PLANE:
    case AG_SRF_PLNQUAD: {
      const AG_PLN_DATA *r = (const AG_PLN_DATA *)data;
      *d = ag_v_dot_diff(P, r->origin, r->normal, 3);
      ag_v_sub_s(P, *d, r->normal, F, 3);
      return 1;
    }
    case AG_SRF_CYLINDER: {
      const AG_CYL_DATA *r = (const AG_CYL_DATA *)data;
      ag_v_sub(P, r->C0, w, 3);
      ag_v_add_s(r->C0, ag_v_dot(w, r->axis, 3), r->axis, Q, 3);
      const double rho = ag_v_dist(P, Q, 3);
      *d = rho - r->radius;
      if (rho <= kAxisTol) return 0;
      ag_v_sub(P, Q, w, 3);
      ag_v_add_s(Q, r->radius / rho, w, F, 3);
      return 1;
    }
    case AG_SRF_CONE: {
      const AG_CNE_DATA *r = (const AG_CNE_DATA *)data;
      ag_v_sub(P, r->C1, w, 3);
      double e[3];
      ag_v_sub_s(w, ag_v_dot(w, r->axis, 3), r->axis, e, 3);
      if (ag_v_len(e, 3) <= kAxisTol || !ag_v_unit(e, 3)) {
        // On the axis the point is its own foot.
        ag_v_copy(P, F, 3);
        *d = 0.0;
        return 1;
      }
      double E1[3], E2[3], L[3];
      ag_v_add_s(r->C1, r->r1, e, E1, 3);
      ag_v_add_s(r->C2, r->r2, e, E2, 3);
      ag_v_sub(E2, E1, L, 3);
      ag_v_sub(P, E1, w, 3);
      ag_v_add_s(E1, ag_v_dot(w, L, 3) / ag_v_dot(L, L, 3), L, F, 3);
      *d = ag_v_dist(P, F, 3);
      return 1;
    }
    case AG_SRF_SPHERE: {
      const AG_SPH_DATA *r = (const AG_SPH_DATA *)data;
      const double rho = ag_v_dist(P, r->centre, 3);
      *d = rho - r->radius;
      if (rho == 0.0) return 0;
      ag_v_sub(P, r->centre, w, 3);
      ag_v_add_s(r->centre, r->radius / rho, w, F, 3);
      return 1;
    }
    case AG_SRF_TORUS: {
      const AG_TOR_DATA *r = (const AG_TOR_DATA *)data;
      double q[3], K[3];
      ag_v_sub(P, r->centre, w, 3);
      ag_v_sub_s(w, ag_v_dot(w, r->axis, 3), r->axis, q, 3);
      const double lq = ag_v_len(q, 3);
      if (lq <= kAxisTol) return 0;  // the axis: no single foot
      ag_v_add_s(r->centre, r->R / lq, q, K, 3);
      const double e = ag_v_dist(P, K, 3);
      *d = e - r->r;
      if (e == 0.0) return 0;
      ag_v_sub(P, K, w, 3);
      ag_v_add_s(K, r->r / e, w, F, 3);
      return 1;
    }
    default: return 0;
  }
}

/* Inverts the foot by the type's closed form at the fixed tolerance. */
int invert_foot(AG_SURFACE *srf, int type, double *F, double *u, double *v, int *status) {
  switch (type) {
    case AG_SRF_PLANE: return ag_pt_on_pln(srf, F, u, v, kInvTol, status);
    case AG_SRF_PLNQUAD: return ag_pt_on_plnquad(srf, F, u, v, kInvTol) != 0;
    case AG_SRF_CYLINDER: return ag_pt_on_cyl(srf, F, u, v, kInvTol, status);
    case AG_SRF_CONE: return ag_pt_on_cne(srf, F, u, v, kInvTol, status);
    case AG_SRF_SPHERE: return ag_pt_on_sph(srf, F, u, v, kInvTol, status);
    default: return ag_pt_on_tor(srf, F, u, v, kInvTol, status);
  }
}

bool has_closed_foot(int type) {
  return type == AG_SRF_PLANE || type == AG_SRF_PLNQUAD ||
         (type >= AG_SRF_CYLINDER && type <= AG_SRF_TORUS);
}

/* The general search: (u, v), the surface point and its distance. */
int general(AG_SURFACE *srf, const double *P, double *uv, double *S, double *d, int *status) {
  const int found = ag_pt_on_bs_srf(srf, P, uv, status);
  ag_eval_srf_pt(uv[0], uv[1], srf, S);
  *d = ag_v_dist(P, S, 3);
  return found;
}

/* The first knot line of direction dir (0 u knots) holding P. */
int knot_lines(AG_SURFACE *srf, int dir, const double *P, double tol, int *on, double *knot,
               AG_PT_CRV_HIT *hit, int *status) {
  *on = 0;
  AG_SPLINE *iso = nullptr;
  const double *last = nullptr;
  for (const AG_SNODE *x = srf->node0; x; x = dir == 0 ? x->unext : x->vnext) {
    const double *k = dir == 0 ? x->u : x->v;
    if (k != last) {
      last = k;
      AG_SPLINE *c = dir == 0 ? ag_srf_iso_bs_u(*k, srf, iso) : ag_srf_iso_bs_v(*k, srf, iso);
      if (c) {
        iso = c;
        iso->ctype = iso->m == 1 ? AG_LINE : AG_CIRCLE;
        int st = 0;
        if (ag_pt_on_bs_spans(P, iso, tol, hit, &st)) {
          *on = 1;
          *knot = *k;
          break;
        }
        if (st && status) *status = st;
      }
    }
    if (k == (dir == 0 ? srf->noden->u : srf->noden->v)) break;
  }
  if (iso) ag_db_bs(&iso);
  return *on;
}

}  // namespace

int ag_pt_on_srf_edges(AG_SURFACE *srf, const double *P, AG_SRF_PT_REC *rec, double tol,
                       int *status) {
  if (status) *status = 0;
  if (!srf || !srf->node0 || !srf->noden || !P || !rec) return 0;
  rec->on_u_line = rec->on_v_line = 0;
  knot_lines(srf, 0, P, tol, &rec->on_u_line, &rec->u_knot, &rec->u_hit, status);
  knot_lines(srf, 1, P, tol, &rec->on_v_line, &rec->v_knot, &rec->v_hit, status);
  return rec->on_u_line || rec->on_v_line;
}

int ag_pt_on_srf_tol(AG_SURFACE *srf, const double *P, double *u, double *v, double tol,
                     double *dist, int *status) {
  if (status) *status = 0;
  if (!srf || !srf->node0 || !P || !u || !v || !dist) return 0;
  const int type = ag_srf_type(srf);
  if (has_closed_foot(type)) {
    double F[3], d = 0.0;
    const int r = analytic_foot(srf, type, P, &d, F, status);
    *dist = d;
    if (r <= 0 || fabs(d) > tol) return 0;
    return invert_foot(srf, type, F, u, v, status);
  }
  double uv[2] = {*u, *v}, S[3], d;
  const int found = general(srf, P, uv, S, &d, status);
  *dist = d;
  *u = uv[0];
  *v = uv[1];
  return d > tol ? 0 : found;
}

int ag_pt_on_srf_rec(const double *P, AG_SURFACE *srf, double tol, double *uv,
                     AG_SRF_PT_REC *rec, int *status) {
  if (status) *status = 0;
  if (!srf || !srf->node0 || !P || !uv || !rec) return 0;
  memset(rec, 0, sizeof(*rec));
  const int type = ag_srf_type(srf);
  if (has_closed_foot(type)) {
    double F[3] = {0, 0, 0}, d = 0.0;
    const int r = analytic_foot(srf, type, P, &d, F, status);
    rec->dist = d;
    if (r <= 0 || fabs(d) > tol) return 0;
    ag_v_copy(F, rec->foot, 3);
    rec->on_srf = invert_foot(srf, type, F, &rec->u, &rec->v, status);
    const int edges = ag_pt_on_srf_edges(srf, P, rec, tol, nullptr);
    return rec->on_srf || edges;
  }
  double S[3], d;
  const int found = general(srf, P, uv, S, &d, status);
  rec->u = uv[0];
  rec->v = uv[1];
  ag_v_copy(S, rec->foot, 3);
  rec->dist = d;
  if (found && d <= tol) {
    rec->on_srf = 1;
    return 1;
  }
  return ag_pt_on_srf_edges(srf, P, rec, tol, nullptr);
}
