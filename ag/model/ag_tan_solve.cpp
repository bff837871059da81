/* ag_tan_solve.cpp: the circle tangent to three curves and the common
 * tangent and common perpendicular of two curves.  Each solver hands its
 * evaluation and its step to the damped multi-curve driver; the accuracy
 * of each solver is set by the scale of its objective (the driver stops
 * at an objective of 1).  Root finding on single spans is in
 * ag_tan_lines.cpp. */
#include <math.h>
#include <string.h>

#include "ag/ag.h"
#include "ag/ag_tan_solve.h"

static AG_TAN_SOLVE *tan_solve_of(AG_MCS_CTX *ctx) { return (AG_TAN_SOLVE *)ctx; }

/* Point and nd derivatives of curve k of the solve at its current
 * parameter, on the piece and span the driver keeps current. */
static int tan_solve_eval(AG_TAN_SOLVE *s, int k, int nd, double *P, double *D1, double *D2) {
  AG_CURVE *crv = s->crv[k];
  AG_SPLINE *bs = crv->bs ? crv->bs : crv->bs0;
  if (!bs) return -1;
  AG_CPOINT d2 = {nullptr, nullptr, D2}, d1 = {nd > 1 ? &d2 : nullptr, nullptr, D1};
  AG_CPOINT p = {nd > 0 ? &d1 : nullptr, nullptr, P};
  d1.prev = &p;
  d2.prev = &d1;
  return ag_eval_bs(s->t[k], nd, bs, &p) == 0 ? 0 : -1;
}

/* The install callback shared by the solvers: the corrections of the last
 * evaluation, which the driver made at the state it kept (a rejected
 * trial is always followed by another evaluation before the next step). */
static void tan_solve_install(AG_MCS_CTX *ctx) {
  AG_TAN_SOLVE *s = tan_solve_of(ctx);
  for (int k = 0; k < ctx->nc; k++) s->tt[k] = s->t[k] + s->dt[k];
}

/* The in-plane normal of a direction: 2D (y, -x), 3D a x n. */
static void tan_solve_perp(const AG_TAN_SOLVE *s, const double *a, double *out) {
  if (s->dim == 2) {
    out[0] = a[1];
    out[1] = -a[0];
    out[2] = 0.0;
  } else {
    ag_v_cross(a, s->normal, out);
  }
}

/* Fills the solve's shared fields and the driver's context for n curves
 * and runs the driver; the parameters go back to ts. */
static int tan_solve_run(AG_TAN_SOLVE *s, int n, AG_CURVE **crvs, double **ts,
                         void (*eval)(AG_MCS_CTX *), void (*step)(AG_MCS_CTX *), int maxit,
                         int further) {
  for (int k = 0; k < n; k++) {
    s->crv[k] = crvs[k];
    s->t[k] = *ts[k];
    s->tt[k] = *ts[k];
    s->closed[k] = ag_crv_is_closed(crvs[k]) > 0 ? 1 : 0;
  }
  AG_MCS_CTX *c = &s->mcs;
  c->ns = 0;
  c->nc = n;
  c->bs = nullptr;
  c->crv = s->crv;
  c->cont_bs = nullptr;
  c->cont_crv = s->closed;
  c->t_bs = c->tt_bs = nullptr;
  c->t_crv = s->t;
  c->tt_crv = s->tt;
  c->resid = eval;
  c->step = step;
  c->maxit = maxit;
  c->further = further;
  const int r = ag_multi_crv_solve(c);
  for (int k = 0; k < n; k++) *ts[k] = s->t[k];
  return r;
}

/* The dimension shared by the curves (2, or 3 with a normal), else 0. */
static int tan_solve_dim(AG_CURVE **crvs, int n, const double *normal) {
  for (int k = 0; k < n; k++)
    if (!crvs[k] || !crvs[k]->bs0 || crvs[k]->dim != crvs[0]->dim) return 0;
  const int dim = crvs[0]->dim;
  if (dim == 2 || (dim == 3 && normal)) return dim;
  return 0;
}

/* ------------------------------------------------------------------------
 * Circle tangent to three curves
 * ------------------------------------------------------------------------ */
void ag_cir_tan_3crv_eval(AG_MCS_CTX *ctx) {
  AG_TAN_SOLVE *s = tan_solve_of(ctx);
  double P[3][3] = {{0.0}}, T[3][3] = {{0.0}}, N[3][3] = {{0.0}}, G[3] = {0.0, 0.0, 0.0};
  const int d = s->dim;
  for (int k = 0; k < 3; k++) {
    if (tan_solve_eval(s, k, 1, P[k], T[k], nullptr)) {
      ctx->status = 1;
      return;
    }
    ag_v_copy(P[k], s->P[k], d);
    for (int i = 0; i < d; i++) G[i] += P[k][i] / 3.0;
  }
  for (int k = 0; k < 3; k++) {
    tan_solve_perp(s, T[k], N[k]);
    if (!ag_v_unit(N[k], 3)) {
      ctx->status = 1;
      return;
    }
    double GP[3] = {0.0, 0.0, 0.0};
    ag_v_sub(G, P[k], GP, d);
    if (ag_v_dot(GP, N[k], 3) < 0.0) ag_v_scale(-1.0, N[k], N[k], 3);
  }
  // Centre M = P1 + x T1 + r N1 at normal distance r from the tangent
  // lines of curves 2 and 3.
  double a[2], b[2], c[2];
  for (int k = 1; k < 3; k++) {
    double D[3] = {0.0, 0.0, 0.0}, NN[3] = {0.0, 0.0, 0.0};
    ag_v_sub(P[0], P[k], D, d);
    ag_v_sub(N[0], N[k], NN, 3);
    a[k - 1] = ag_v_dot(T[0], N[k], 3);
    b[k - 1] = ag_v_dot(NN, N[k], 3);
    c[k - 1] = -ag_v_dot(D, N[k], 3);
  }
  const double det = a[0] * b[1] - a[1] * b[0];
  const double t2 = ag_v_len2(T[1], d), t3 = ag_v_len2(T[2], d);
  if (det == 0.0 || t2 <= 0.0 || t3 <= 0.0) {
    ctx->status = 1;
    return;
  }
  const double x = (c[0] * b[1] - c[1] * b[0]) / det;
  const double r = (a[0] * c[1] - a[1] * c[0]) / det;
  double M[3] = {0.0, 0.0, 0.0}, MP[3] = {0.0, 0.0, 0.0};
  for (int i = 0; i < d; i++) M[i] = P[0][i] + x * T[0][i] + r * N[0][i];
  s->dt[0] = x;
  ag_v_sub(M, P[1], MP, d);
  s->dt[1] = ag_v_dot(MP, T[1], d) / t2;
  ag_v_sub(M, P[2], MP, d);
  s->dt[2] = ag_v_dot(MP, T[2], d) / t3;
  s->radius = fabs(r);
  ag_v_copy(M, s->centre, 3);
  double e = 0.0;
  for (int k = 0; k < 3; k++) e += ag_v_len2(T[k], d) * s->dt[k] * s->dt[k];
  ctx->err = e * s->scale;
}

void ag_cir_tan_3crv_step(AG_MCS_CTX *ctx) { tan_solve_install(ctx); }

int ag_cir_tan_3crv(AG_CURVE *c1, double *t1, AG_CURVE *c2, double *t2, AG_CURVE *c3,
                    double *t3, const double *normal, double *radius, double *centre) {
  AG_CURVE *crvs[3] = {c1, c2, c3};
  double *ts[3] = {t1, t2, t3};
  if (!t1 || !t2 || !t3 || !radius || !centre) return -1;
  AG_TAN_SOLVE s;
  memset(&s, 0, sizeof(s));
  s.dim = tan_solve_dim(crvs, 3, normal);
  if (!s.dim) return -1;
  s.normal = normal;
  s.scale = AG_CIR_TAN_SCALE;
  const int r = tan_solve_run(&s, 3, crvs, ts, ag_cir_tan_3crv_eval, ag_cir_tan_3crv_step,
                              AG_CIR_TAN_MAXIT, AG_CIR_TAN_FURTHER);
  if (r >= 0) {
    *radius = s.radius;
    ag_v_copy(s.centre, centre, s.dim);
  }
  return r;
}

/* ------------------------------------------------------------------------
 * Line tangent to two curves
 * ------------------------------------------------------------------------ */
void ag_line_tan_2crv_eval(AG_MCS_CTX *ctx) {
  AG_TAN_SOLVE *s = tan_solve_of(ctx);
  const int d = s->dim;
  double A[3] = {0.0}, A1[3] = {0.0}, A2[3] = {0.0}, B[3] = {0.0}, B1[3] = {0.0}, B2[3] = {0.0};
  if (tan_solve_eval(s, 0, 2, A, A1, A2) || tan_solve_eval(s, 1, 2, B, B1, B2)) {
    ctx->status = 1;
    return;
  }
  ag_v_copy(A, s->P[0], d);
  ag_v_copy(B, s->P[1], d);
  double D[3] = {0.0, 0.0, 0.0}, Dp[3], A1p[3], B1p[3];
  ag_v_sub(A, B, D, d);
  tan_solve_perp(s, D, Dp);
  tan_solve_perp(s, A1, A1p);
  tan_solve_perp(s, B1, B1p);
  const double dd = ag_v_len2(D, 3), aa = ag_v_len2(A1, 3), bb = ag_v_len2(B1, 3);
  if (dd * aa * bb == 0.0) {
    ctx->status = 1;
    return;
  }
  // f1 = A'.perp(D), f2 = B'.perp(D): the chord parallel to both tangents.
  const double f1 = ag_v_dot(A1, Dp, 3), f2 = ag_v_dot(B1, Dp, 3);
  const double j11 = ag_v_dot(A2, Dp, 3), j12 = -ag_v_dot(A1, B1p, 3);
  const double j21 = ag_v_dot(B1, A1p, 3), j22 = ag_v_dot(B2, Dp, 3);
  double step[2];
  if (!ag_solve_2x2(step, j11, j12, -f1, j21, j22, -f2)) {
    ctx->status = 1;
    return;
  }
  s->dt[0] = step[0];
  s->dt[1] = step[1];
  ctx->err = (f2 * f2 / bb + f1 * f1 / aa) / dd * s->scale;
}

void ag_line_tan_2crv_step(AG_MCS_CTX *ctx) { tan_solve_install(ctx); }

int ag_line_tan_2crv(AG_CURVE *A, double *tA, AG_CURVE *B, double *tB, const double *normal,
                     double *PA, double *PB) {
  AG_CURVE *crvs[2] = {A, B};
  double *ts[2] = {tA, tB};
  if (!tA || !tB || !PA || !PB) return -1;
  AG_TAN_SOLVE s;
  memset(&s, 0, sizeof(s));
  s.dim = tan_solve_dim(crvs, 2, normal);
  if (!s.dim) return -1;
  s.normal = normal;
  s.scale = 1.0 / ag_mach_eps_sqrt;
  const int r = tan_solve_run(&s, 2, crvs, ts, ag_line_tan_2crv_eval, ag_line_tan_2crv_step,
                              AG_LINE_TAN_MAXIT, AG_LINE_TAN_FURTHER);
  ag_v_copy(s.P[0], PA, s.dim);
  ag_v_copy(s.P[1], PB, s.dim);
  return r;
}

/* ------------------------------------------------------------------------
 * Common perpendicular of two curves
 * ------------------------------------------------------------------------ */
int ag_line_perp_newton(AG_CURVE *A, double tA, AG_CURVE *B, double tB, int dim,
                        double *ttA, double *ttB, double *objective, double *PA,
                        double *PB) {
  AG_TAN_SOLVE s;
  memset(&s, 0, sizeof(s));
  if (!A || !B || dim < 1 || dim > 3 || !ttA || !ttB || !objective) return -1;
  s.crv[0] = A;
  s.crv[1] = B;
  s.t[0] = tA;
  s.t[1] = tB;
  double a[3] = {0.0}, a1[3] = {0.0}, a2[3] = {0.0}, b[3] = {0.0}, b1[3] = {0.0}, b2[3] = {0.0};
  if (tan_solve_eval(&s, 0, 2, a, a1, a2) || tan_solve_eval(&s, 1, 2, b, b1, b2)) return -1;
  if (PA) ag_v_copy(a, PA, dim);
  if (PB) ag_v_copy(b, PB, dim);
  double D[3] = {0.0, 0.0, 0.0};
  ag_v_sub(a, b, D, dim);
  const double aa = ag_v_dot(a1, a1, dim), bb = ag_v_dot(b1, b1, dim);
  if (aa == 0.0 || bb == 0.0) return -1;
  const double F1 = ag_v_dot(D, a1, dim), F2 = ag_v_dot(D, b1, dim);
  const double j11 = aa + ag_v_dot(D, a2, dim), j12 = -ag_v_dot(a1, b1, dim);
  const double j21 = -j12, j22 = ag_v_dot(D, b2, dim) - bb;
  const double det = j11 * j22 - j12 * j21;
  double dA, dB;
  if (fabs(det) <= (fabs(j21 * j12) + fabs(j22 * j11)) * AG_LINE_PERP_DET_REL) {
    // Parallel tangents: half steps along each curve on its own.
    dA = 0.5 * -F1 / (j11 != 0.0 ? j11 : aa);
    dB = 0.5 * -F2 / (j22 != 0.0 ? j22 : bb);
  } else {
    dA = (-F1 * j22 + F2 * j12) / det;
    dB = (-F2 * j11 + F1 * j21) / det;
  }
  *ttA = tA + dA;
  *ttB = tB + dB;
  *objective = (F1 * F1 / aa + F2 * F2 / bb) / AG_LINE_PERP_SCALE;
  return 0;
}

void ag_line_perp_2crv_eval(AG_MCS_CTX *ctx) {
  AG_TAN_SOLVE *s = tan_solve_of(ctx);
  double e = 0.0, ttA = 0.0, ttB = 0.0;
  // The driver keeps each curve's current piece; evaluate on it.
  if (ag_line_perp_newton(s->crv[0], s->t[0], s->crv[1], s->t[1], s->dim, &ttA, &ttB, &e,
                          s->P[0], s->P[1])) {
    ctx->status = 1;
    return;
  }
  s->dt[0] = ttA - s->t[0];
  s->dt[1] = ttB - s->t[1];
  ctx->err = e;
}

void ag_line_perp_2crv_step(AG_MCS_CTX *ctx) { tan_solve_install(ctx); }

int ag_line_perp_2crv(AG_CURVE *A, AG_CURVE *B, double *tA, double *tB, double *PA,
                      double *PB) {
  AG_CURVE *crvs[2] = {A, B};
  double *ts[2] = {tA, tB};
  if (!A || !B || !A->bs0 || !B->bs0 || !tA || !tB || !PA || !PB) return -1;
  if (A->dim != B->dim || A->dim < 1 || A->dim > 3) return -1;
  AG_TAN_SOLVE s;
  memset(&s, 0, sizeof(s));
  s.dim = A->dim;
  const int r = tan_solve_run(&s, 2, crvs, ts, ag_line_perp_2crv_eval, ag_line_perp_2crv_step,
                              AG_LINE_TAN_MAXIT, AG_LINE_TAN_FURTHER);
  ag_v_copy(s.P[0], PA, s.dim);
  ag_v_copy(s.P[1], PB, s.dim);
  return r;
}
