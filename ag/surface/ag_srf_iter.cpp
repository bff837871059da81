/* ag_srf_iter.cpp: the contact sphere: a sphere touching surfaces and
 * curves (the line from its centre to each contact point is normal to the
 * object there) and passing through fixed points, solved by the span-local
 * driver of ag_gen_iter.cpp with foot-point Newton steps. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_iter.h"

namespace {

/* Objects each kind takes (index 0 unused). */
const int kKindObjects[AG_SRF_ITER_KINDS + 1] = {0, 1, 1, 2, 2, 3, 3, 3, 4};

bool kind_gives_centre(int kind) { return kind != 3 && kind != 5 && kind != 8; }
bool kind_gives_radius(int kind) { return kind == 2 || kind == 4 || kind == 6; }

/* The problem record behind the context's data word. */
struct SrfIterProblem {
  int nobj, npts, kind;
  double pts[AG_SRF_ITER_MAX_OBJECTS][3];
  double tol;
  double z0[3], r0;     /* the given centre and radius */
  double *centre, *radius;
  double duv[AG_SRF_ITER_MAX_OBJECTS][2];
  double dt[AG_SRF_ITER_MAX_OBJECTS];
};

/* Point, first and second partials of surface i at the cursor's span:
 * D = {S, Su, Suu, Sv, Suv, Svv}. */
bool srf_partials(AG_ITER_CTX *c, int i, double (*D)[3]) {
  AG_SURFACE *S = c->srf[i];
  if (!S || S->dim != 3) return false;
  double *out[6] = {D[0], D[1], D[2], D[3], D[4], D[5]};
  return ag_eval_srf_core(c->srf_u[i], c->srf_v[i], 2, 2, S, out) == 0;
}

/* Point, tangent and second derivative of curve i on its current piece. */
bool crv_partials(AG_ITER_CTX *c, int i, double (*D)[3]) {
  AG_CURVE *C = c->crv[i];
  if (!C || !C->bs || C->bs->dim != 3) return false;
  return ag_eval_bs_d2(c->crv_t[i], C->bs, D[0], D[1], D[2]) == 0;
}

/* The circle through three points: centre, radius and unit normal. */
bool circle3(const double *P, double *Q, double *q, double *N) {
  return ag_cen_rad(P, P + 3, P + 6, 3, Q, q, N) == 0;
}

}  // namespace

int ag_sphere_fit_kind(const double *P, double *Z, double *r, int kind) {
  if (!P || !Z || !r || kind < 1 || kind > AG_SRF_ITER_KINDS) return 1;
  const double *P1 = P, *P2 = P + 3;
  double Z0[3], M[3], D[3], W[3], Q[3], N[3], q;
  ag_v_copy(Z, Z0, 3);
  const double r0 = *r;
  switch (kind) {
    case 1:
      *r = ag_v_dist(P1, Z0, 3);
      return 0;
    case 2: {
      ag_v_sub(P1, Z0, D, 3);
      const double d = ag_v_len(D, 3);
      if (d <= 0.0) return 1;
      ag_v_add_s(P1, r0 / d, D, Z, 3);
      return 0;
    }
    case 3:
      ag_v_mid(P1, P2, Z, 3);
      *r = ag_v_dist(P1, Z, 3);
      return 0;
    case 4: {
      ag_v_mid(P1, P2, M, 3);
      const double h = ag_v_dist(P1, M, 3);
      if (h >= r0) {
        ag_v_copy(M, Z, 3);
        *r = h;
        return 0;
      }
      ag_v_sub(P2, P1, D, 3);
      const double dd = ag_v_len2(D, 3);
      if (dd <= 0.0) return 1;
      ag_v_sub(Z0, M, W, 3);
      ag_v_add_s(W, -ag_v_dot(W, D, 3) / dd, D, W, 3);
      const double w = ag_v_len(W, 3);
      if (w <= 0.0) return 1;
      ag_v_add_s(M, sqrt((r0 + h) * (r0 - h)) / w, W, Z, 3);
      return 0;
    }
    case 5:
      if (!circle3(P, Z, r, N)) return 1;
      return 0;
    case 6: {
      if (!circle3(P, Q, &q, N)) return 1;
      if (r0 < q) {
        ag_v_copy(Q, Z, 3);
        *r = q;
        return 0;
      }
      const double s = ag_v_dot_diff(Z0, Q, N, 3) > 0.0 ? 1.0 : -1.0;
      ag_v_add_s(Q, s * sqrt(r0 * r0 - q * q), N, Z, 3);
      return 0;
    }
    case 7:
      if (!circle3(P, Q, &q, N)) return 1;
      ag_v_add_s(Q, ag_v_dot_diff(Z0, Q, N, 3), N, Z, 3);
      *r = ag_v_dist(P1, Z, 3);
      return 0;
    default: {
      // Four points: the centre lies on the three bisecting planes of
      // consecutive points (rows of the system; the solver takes columns).
      double col[3][3], rhs[3], det;
      for (int k = 0; k < 3; k++) {
        const double *A = P + 3 * k, *B = P + 3 * (k + 1);
        double d[3], m[3];
        ag_v_sub(B, A, d, 3);
        ag_v_mid(A, B, m, 3);
        for (int c = 0; c < 3; c++) col[c][k] = d[c];
        rhs[k] = ag_v_dot(d, m, 3);
      }
      if (ag_solve_3x3(col[0], col[1], col[2], rhs, Z, &det) != 0) return 1;
      *r = ag_v_dist(P1, Z, 3);
      return 0;
    }
  }
}

void ag_srf_iter_eval(AG_ITER_CTX *c) {
  SrfIterProblem *p = (SrfIterProblem *)c->data;
  double SD[AG_SRF_ITER_MAX_OBJECTS][6][3], CD[AG_SRF_ITER_MAX_OBJECTS][3][3];
  double P[AG_SRF_ITER_MAX_OBJECTS][3];
  // Contact points: surfaces, then curves, then the fixed points.
  const int count = c->nsrf + c->ncrv + p->npts;
  if (count < 1 || count > AG_SRF_ITER_MAX_OBJECTS) {
    c->status = 1;
    return;
  }
  int k = 0;
  for (int i = 0; i < c->nsrf; i++, k++) {
    if (!srf_partials(c, i, SD[i])) {
      c->status = 1;
      return;
    }
    ag_v_copy(SD[i][0], P[k], 3);
  }
  for (int i = 0; i < c->ncrv; i++, k++) {
    if (!crv_partials(c, i, CD[i])) {
      c->status = 1;
      return;
    }
    ag_v_copy(CD[i][0], P[k], 3);
  }
  for (int i = 0; i < p->npts; i++, k++) ag_v_copy(p->pts[i], P[k], 3);
  double *Z = p->centre, *r = p->radius;
  if (kind_gives_centre(p->kind)) ag_v_copy(p->z0, Z, 3);
  if (kind_gives_radius(p->kind)) *r = p->r0;
  if (ag_sphere_fit_kind(P[0], Z, r, p->kind) != 0) {
    c->status = 1;
    return;
  }
  double sum = 0.0;
  for (int i = 0; i < c->nsrf; i++) {
    double(*D)[3] = SD[i];
    const double *Su = D[1], *Suu = D[2], *Sv = D[3], *Suv = D[4], *Svv = D[5];
    double R[3], N[3], X[3];
    ag_v_sub(D[0], Z, R, 3);
    // Newton on (S - Z) . Su = (S - Z) . Sv = 0 with the centre held.
    const double a = ag_v_dot(Su, Su, 3) + ag_v_dot(R, Suu, 3);
    const double b = ag_v_dot(Su, Sv, 3) + ag_v_dot(R, Suv, 3);
    const double d = ag_v_dot(Sv, Sv, 3) + ag_v_dot(R, Svv, 3);
    if (ag_solve_2x2(p->duv[i], a, b, -ag_v_dot(R, Su, 3), b, d, -ag_v_dot(R, Sv, 3)) != 1) {
      c->status = 1;
      return;
    }
    if (ag_srf_nrm_degen(c->srf_u[i], c->srf_v[i], c->srf[i], Su, Sv, Suv, N) < 0) {
      c->status = 1;
      return;
    }
    ag_v_cross(N, R, X);
    sum += ag_v_len(X, 3);
  }
  for (int i = 0; i < c->ncrv; i++) {
    double(*D)[3] = CD[i];
    double R[3], T[3];
    ag_v_sub(D[0], Z, R, 3);
    const double den = ag_v_dot(D[1], D[1], 3) + ag_v_dot(R, D[2], 3);
    if (den == 0.0 || !ag_v_unit_tol(D[1], T, 3, 0.0)) {
      c->status = 1;
      return;
    }
    p->dt[i] = -ag_v_dot(R, D[1], 3) / den;
    sum += fabs(ag_v_dot(R, T, 3));
  }
  c->merit = sum / p->tol;
}

void ag_srf_iter_propose(AG_ITER_CTX *c) {
  const SrfIterProblem *p = (const SrfIterProblem *)c->data;
  for (int i = 0; i < c->nsrf; i++) {
    c->srf_u_new[i] = c->srf_u[i] + p->duv[i][0];
    c->srf_v_new[i] = c->srf_v[i] + p->duv[i][1];
  }
  for (int i = 0; i < c->ncrv; i++) c->crv_t_new[i] = c->crv_t[i] + p->dt[i];
}

/* The contact defects at the parameters left: zero for exact contact. */
static double contact_residual(AG_ITER_CTX *c, const SrfIterProblem *p) {
  const double *Z = p->centre, r2 = *p->radius * *p->radius;
  double sum = 0.0;
  for (int i = 0; i < p->npts; i++) sum += fabs(ag_v_dist2(p->pts[i], Z, 3) - r2);
  for (int i = 0; i < c->ncrv; i++) {
    double D[3][3], R[3], T[3];
    if (!crv_partials(c, i, D)) continue;
    ag_v_sub(D[0], Z, R, 3);
    const double along = ag_v_unit_tol(D[1], T, 3, 0.0) ? ag_v_dot(R, T, 3) : 0.0;
    sum += along * along + fabs(ag_v_len2(R, 3) - r2);
  }
  for (int i = 0; i < c->nsrf; i++) {
    double D[6][3], R[3], N[3], X[3];
    if (!srf_partials(c, i, D)) continue;
    if (ag_srf_nrm_degen(c->srf_u[i], c->srf_v[i], c->srf[i], D[1], D[3], D[4], N) < 0) continue;
    ag_v_sub(D[0], Z, R, 3);
    ag_v_cross(R, N, X);
    sum += ag_v_len2(X, 3) + fabs(ag_v_len2(R, 3) - r2);
  }
  return sum;
}

int ag_srf_iter(AG_SURFACE **srf, double *u, double *v, int nsrf, AG_CURVE **crv,
                double *crv_t, int ncrv, const double *points, int npts, double *radius,
                double *centre, double tol, double *residual, int kind, int max_steps,
                int *result) {
  int res = -2;
  const bool counts_ok = nsrf >= 0 && ncrv >= 0 && npts >= 0 && kind >= 1 &&
                         kind <= AG_SRF_ITER_KINDS &&
                         nsrf + ncrv + npts == kKindObjects[kind] &&
                         (npts == 0 || points) && (nsrf == 0 || (srf && u && v)) &&
                         (ncrv == 0 || (crv && crv_t)) && radius && centre;
  bool objects_ok = counts_ok;
  for (int i = 0; objects_ok && i < nsrf; i++) objects_ok = srf[i] && srf[i]->node0;
  for (int i = 0; objects_ok && i < ncrv; i++) objects_ok = crv[i] && crv[i]->bs0;
  if (!objects_ok) {
    if (result) *result = res;
    return res;
  }
  SrfIterProblem p = {};
  p.nobj = nsrf + ncrv + npts;
  p.npts = npts;
  p.kind = kind;
  for (int i = 0; i < npts; i++) ag_v_copy(points + 3 * i, p.pts[i], 3);
  if (kind_gives_centre(kind)) ag_v_copy(centre, p.z0, 3);
  if (kind_gives_radius(kind)) p.r0 = *radius;
  p.tol = tol < ag_mach_eps ? ag_mach_eps : tol;
  p.centre = centre;
  p.radius = radius;
  int crv_closed[AG_SRF_ITER_MAX_OBJECTS], cu[AG_SRF_ITER_MAX_OBJECTS], cv[AG_SRF_ITER_MAX_OBJECTS];
  double t_new[AG_SRF_ITER_MAX_OBJECTS], u_new[AG_SRF_ITER_MAX_OBJECTS],
      v_new[AG_SRF_ITER_MAX_OBJECTS];
  for (int i = 0; i < ncrv; i++) crv_closed[i] = crv[i] && crv[i]->form > 0;
  for (int i = 0; i < nsrf; i++) {
    cu[i] = srf[i] && srf[i]->formu != 0;
    cv[i] = srf[i] && srf[i]->formv != 0;
  }
  AG_ITER_CTX c = {};
  c.ncrv = ncrv;
  c.nsrf = nsrf;
  c.crv = crv;
  c.srf = srf;
  c.crv_closed = crv_closed;
  c.srf_closed_u = cu;
  c.srf_closed_v = cv;
  c.crv_t = crv_t;
  c.srf_u = u;
  c.srf_v = v;
  c.crv_t_new = t_new;
  c.srf_u_new = u_new;
  c.srf_v_new = v_new;
  c.propose = ag_srf_iter_propose;
  c.evaluate = ag_srf_iter_eval;
  c.data = &p;
  c.max_steps = max_steps;
  // One trial per surface once within tolerance; a problem of curves alone
  // polishes per curve (with no surface it would otherwise never move).
  c.polish = nsrf > 0 ? nsrf : ncrv;
  res = ag_gen_iterate(&c);
  if (residual) *residual = contact_residual(&c, &p);
  if (result) *result = res;
  return res;
}
