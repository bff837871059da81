/* ag_ln_cen.cpp: small line and circle queries shared by the curve
 * builders: distance from a point to a line, closest points and meeting
 * point of two lines, the circle through three points, and the middle
 * control point and weight of one circular span.  Line directions are
 * unit vectors supplied by the caller; nothing here normalises them. */
#include <math.h>

#include "ag/ag.h"

double ag_dist_pt_ln(const double *P, const double *L, const double *D, int dim) {
  double foot[AG_BS_MAX_DIM];
  ag_v_add_s(L, ag_v_dot_diff(P, L, D, dim), D, foot, dim);
  return ag_v_dist(P, foot, dim);
}

int ag_ln_ln_closest(const double *P1, const double *D1, const double *P2, const double *D2,
                     double *dist, double *Q1, double *Q2, int dim) {
  const double d = ag_v_dot(D1, D2, dim), den = 1.0 - d * d;
  double s, t;
  int parallel = 0;
  if (fabs(den) >= ag_mach_eps_sqrt) {
    double a[AG_BS_MAX_DIM], b[AG_BS_MAX_DIM];
    ag_v_sub_s(D1, d, D2, a, dim);
    ag_v_sub_s(D2, d, D1, b, dim);
    s = ag_v_dot_diff(P2, P1, a, dim) / den;
    t = ag_v_dot_diff(P1, P2, b, dim) / den;
  } else {
    // Parallel: each point halfway between its line's base point and the
    // foot of the other base point, so that the pair is symmetric.
    s = ag_v_dot_diff(P2, P1, D1, dim) / 2.0;
    t = ag_v_dot_diff(P1, P2, D2, dim) / 2.0;
    parallel = 1;
  }
  ag_v_add_s(P1, s, D1, Q1, dim);
  ag_v_add_s(P2, t, D2, Q2, dim);
  if (dist) *dist = ag_v_dist(Q1, Q2, dim);
  return parallel;
}

int ag_x_ln_ln(const double *P1, const double *D1, const double *P2, const double *D2,
               double *X, int dim) {
  double Q1[AG_BS_MAX_DIM], Q2[AG_BS_MAX_DIM], dist = 0.0;
  const int parallel = ag_ln_ln_closest(P1, D1, P2, D2, &dist, Q1, Q2, dim);
  ag_v_mid(Q1, Q2, X, dim);
  if (parallel) return 0;
  return dist < AG_LN_MEET_TOL ? 1 : 0;
}

int ag_cen_rad(const double *P0, const double *P1, const double *P2, int dim, double *centre,
               double *radius, double *N) {
  *radius = 0.0;
  if (dim != 2 && dim != 3) return 3;
  if (ag_v_normal_3pt(P0, P1, P2, dim, N) != 0) return 3;
  // Everything below in three coordinates, a 2-D point with z = 0.
  double A[3] = {0.0, 0.0, 0.0}, B[3] = {0.0, 0.0, 0.0}, K[3] = {0.0, 0.0, 0.0};
  ag_v_copy(P0, A, dim);
  ag_v_copy(P1, B, dim);
  ag_v_copy(P2, K, dim);
  double M0[3], M1[3], e[3], a[3], b[3];
  ag_v_mid(A, B, M0, 3);
  ag_v_mid(B, K, M1, 3);
  ag_v_sub(B, A, e, 3);
  ag_v_cross(e, N, a);
  ag_v_sub(K, B, e, 3);
  ag_v_cross(e, N, b);
  int code = 0;
  if (!ag_v_unit(b, 3))
    code = 2;
  else if (!ag_v_unit(a, 3))
    code = 1;
  if (code) {
    ag_v_copy(P0, centre, dim);
    return code;
  }
  double C[3];
  code = ag_x_ln_ln(M0, a, M1, b, C, 3) ? 0 : 4;
  ag_v_copy(C, centre, dim);
  *radius = ag_v_dist(C, B, 3);
  return code;
}

void ag_arc_apex_wt(const double *P0, const double *P1, const double *Z, double *apex,
                    double *weight, int *error) {
  *error = 0;
  double a[3], b[3], n[3], t0[3], t1[3];
  ag_v_sub(P1, Z, a, 3);
  ag_v_sub(P0, Z, b, 3);
  ag_v_cross(a, b, n);
  if (!ag_v_unit(n, 3)) return;
  ag_v_cross(n, a, t1);
  if (!ag_v_unit(t1, 3)) return;
  ag_v_cross(b, n, t0);
  if (!ag_v_unit(t0, 3)) return;
  ag_x_ln_ln(P0, t0, P1, t1, apex, 3);
  const double r0 = ag_v_dist(P0, Z, 3), r1 = ag_v_dist(P1, Z, 3), d = ag_v_dist(apex, Z, 3);
  if (d < AG_ARC_APEX_MIN) {
    int status = 0;
    ag_error_hook(1141, 1, AG_ERR_CATEGORY, AG_ERR_MILD, &status);
    *weight = 1.0;
    *error = 1;
    return;
  }
  *weight = (r0 + r1) / (2.0 * d);
}

double ag_conic_shoulder_len(const double *P0, const double *Q, const double *P2, double w,
                             int dim) {
  const double lambda = w == -1.0 ? 0.0 : w / (1.0 + w);
  double S[AG_BS_MAX_DIM], M[AG_BS_MAX_DIM];
  ag_v_mid(P0, P2, M, dim);
  ag_v_comb(1.0 - lambda, M, lambda, Q, S, dim);
  return ag_v_dist(P0, S, dim) + ag_v_dist(S, P2, dim);
}
