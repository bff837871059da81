/* ag_v_tol.cpp: the kernel's tolerance predicates on vectors (equal or
 * zero within a distance, in the sum of absolute values, or relative to
 * machine precision) and the parallel tests.  The summing tests stop as
 * soon as the bound is exceeded. */
#include <math.h>

#include "ag/ag.h"

int ag_v_eq_tol2(const double *a, const double *b, double tol2, int n) {
  double s = 0.0;
  for (int i = 0; i < n; i++) {
    const double d = a[i] - b[i];
    s += d * d;
    if (s > tol2) return 0;
  }
  return 1;
}

int ag_v_eq_tol(const double *a, const double *b, double tol, int n) {
  return ag_v_eq_tol2(a, b, tol * tol, n);
}

int ag_v_eq_tol_l1(const double *a, const double *b, double tol, int n) {
  double s = 0.0;
  for (int i = 0; i < n; i++) {
    s += fabs(a[i] - b[i]);
    if (s > tol) return 0;
  }
  return 1;
}

int ag_v_is_zero_sq(const double *a, double tol2, int n) {
  double s = 0.0;
  for (int i = 0; i < n; i++) {
    s += a[i] * a[i];
    if (s > tol2) return 0;
  }
  return 1;
}

int ag_v_is_zero_tol(const double *a, double tol, int n) {
  return ag_v_is_zero_sq(a, tol * tol, n);
}

int ag_v_is_zero_l1(const double *a, double tol, int n) {
  double s = 0.0;
  for (int i = 0; i < n; i++) {
    s += fabs(a[i]);
    if (s > tol) return 0;
  }
  return 1;
}

int ag_v_eq_rel(const double *a, const double *b, int n) {
  const double size = ag_v_len2(a, n) + ag_v_len2(b, n);
  const double floor = (double)n * (double)n;
  return ag_v_dist2(a, b, n) <= ag_mach_eps * (size > floor ? size : floor);
}

int ag_v_parallel_tol(const double *a, const double *b, double tol, int n) {
  const double la = ag_v_len(a, n), lb = ag_v_len(b, n);
  if (la <= ag_mach_eps * lb) return 3;
  if (lb <= ag_mach_eps * la) return 2;
  const double c = ag_v_dot(a, b, n) / (la * lb);
  if (c >= 1.0 - tol) return 1;
  if (c <= tol - 1.0) return -1;
  return 0;
}

int ag_v_parallel(const double *a, const double *b, int n) {
  return ag_v_parallel_tol(a, b, 0.5 * ag_sin2_ang_tol, n);
}
