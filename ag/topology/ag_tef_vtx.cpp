/* ag_tef_vtx.cpp: the turn of a boundary at a vertex: how the tangent
 * leaving a vertex lies against the one arriving, about a normal, with
 * curvatures settling tangents that point opposite ways.  The line and
 * ray crossings use it to tell a loop that crosses a line at a vertex from
 * one that only touches it. */
#include <cmath>

#include "ag_o_topo.h"

/* k = the curvature K signed by its turning sense about N. */
static double signed_curv(const double *N, const double *T, const double *K, int n) {
  if (n == 3) {
    double c[3];
    ag_v_cross(T, K, c);
    return ag_v_dot(N, c, 3);
  }
  const double len = std::sqrt(K[0] * K[0] + K[1] * K[1]);
  return N[2] * (T[0] * K[1] - T[1] * K[0]) >= 0 ? len : -len;
}

int ag_turn_sign(const double *N, const double *T1, const double *K1, const double *T2,
                 const double *K2, int n) {
  static const double kUp[3] = {0.0, 0.0, 1.0};
  if (!N) N = kUp;
  const int p = ag_v_parallel(T1, T2, n);
  if (p == 1) return 0;
  if (p == -1) {
    if (!K1 || !K2) return 3;
    const double k1 = signed_curv(N, T1, K1, n), k2 = signed_curv(N, T2, K2, n);
    const double tol = (ag_v_len(K1, n) + ag_v_len(K2, n)) * ag_mach_eps * 0.5;
    if (std::fabs(k1 + k2) <= tol) return 2;
    return k1 + k2 > 0 ? -1 : 1;
  }
  double s;
  if (n == 3) {
    double c[3];
    ag_v_cross(T1, T2, c);
    s = ag_v_dot(N, c, 3);
  } else {
    s = N[2] * (T1[0] * T2[1] - T1[1] * T2[0]);
  }
  return s > 0 ? 1 : (s < 0 ? -1 : 4);
}

int ag_tef_vtx_curv(const double *N, int rev1, double t1, AG_CURVE *c1, int rev2, double t2,
                    AG_CURVE *c2, double *T1_out, double *T2_out, int *err) {
  *err = 0;
  if (!c1 || !c2 || c1->dim < 2 || c1->dim > 3 || c2->dim != c1->dim) {
    *err = 1;
    return 99;
  }
  const int n = c1->dim;
  double T1[3] = {0, 0, 0}, T2[3] = {0, 0, 0};
  if (ag_eval1_tan(t1, c1, T1) < 0) {
    *err = 1;
    return 99;
  }
  if (rev1) for (int i = 0; i < n; i++) T1[i] = -T1[i];
  int r;
  if (c2 == c1 && t2 == t1) {
    for (int i = 0; i < n; i++) T2[i] = T1[i];
    r = 0;
  } else {
    if (ag_eval1_tan(t2, c2, T2) < 0) {
      *err = 2;
      return 99;
    }
    if (rev2) for (int i = 0; i < n; i++) T2[i] = -T2[i];
    if (n == 3 && N && std::fabs(ag_v_dot(T1, N, 3)) > ag_sin_ang_tol) {
      *err = 3;
      return 99;
    }
    if (n == 3 && N && std::fabs(ag_v_dot(T2, N, 3)) > ag_sin_ang_tol) {
      *err = 4;
      return 99;
    }
    r = ag_turn_sign(N, T1, nullptr, T2, nullptr, n);
    if (r == 3) {
      double K1[3], K2[3];
      const int a = rev1 ? ag_eval1_curv(t1, c1, K1) : ag_eval1_curv_left(t1, c1, K1);
      const int b = rev2 ? ag_eval1_curv_left(t2, c2, K2) : ag_eval1_curv(t2, c2, K2);
      r = a < 0 || b < 0 ? 4 : ag_turn_sign(N, T1, K1, T2, K2, n);
    }
  }
  if (T1_out) for (int i = 0; i < n; i++) T1_out[i] = T1[i];
  if (T2_out) for (int i = 0; i < n; i++) T2_out[i] = T2[i];
  return r;
}
