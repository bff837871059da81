/* ag_slv_misc.cpp: the dense little solvers of the kernel's Newton steps,
 * fitting and intersection code: 3x3 by Cramer's rule, 2x2 with a growth
 * bound, components along two directions, n x n with row scaling and
 * pivoting, banded systems, quadratic roots and quadratic-form directions.
 * Nothing here allocates or calls the error hook. */
#include <math.h>

#include "ag/ag.h"

int ag_solve_3x3(const double *a, const double *b, const double *c,
                 const double *d, double *x, double *det) {
  const double k0 = b[1] * c[2] - c[1] * b[2];
  const double k1 = b[0] * c[2] - c[0] * b[2];
  const double k2 = b[0] * c[1] - c[0] * b[1];
  const double D = a[0] * k0 - a[1] * k1 + a[2] * k2;
  if (det) *det = D;
  if (D == 0.0) {
    x[0] = x[1] = x[2] = 0.0;
    return 1;
  }
  const double r = 1.0 / D;
  // d in place of a, then of b, then of c.
  const double x0 = d[0] * k0 - d[1] * k1 + d[2] * k2;
  const double x1 = a[0] * (d[1] * c[2] - c[1] * d[2]) -
                    a[1] * (d[0] * c[2] - c[0] * d[2]) +
                    a[2] * (d[0] * c[1] - c[0] * d[1]);
  const double x2 = a[0] * (b[1] * d[2] - d[1] * b[2]) -
                    a[1] * (b[0] * d[2] - d[0] * b[2]) +
                    a[2] * (b[0] * d[1] - d[0] * b[1]);
  x[0] = x0 * r;
  x[1] = x1 * r;
  x[2] = x2 * r;
  return 0;
}

int ag_solve_2x2(double *xy, double p, double q, double r, double s,
                 double t, double w) {
  const double D = p * t - s * q;
  const double Nx = r * t - w * q;
  const double Ny = p * w - s * r;
  const double bound = AG_SOLVE_2X2_BOUND * fabs(D);
  // The strict tests also refuse D = 0 (and NaN input).
  if (fabs(Nx) < bound && fabs(Ny) < bound) {
    xy[0] = Nx / D;
    xy[1] = Ny / D;
    return 1;
  }
  xy[0] = xy[1] = 0.0;
  return 0;
}

int ag_lsq_2dir(const double *P, const double *Q, const double *A,
                const double *B, double *ab) {
  double w[3];
  ag_v_sub(P, Q, w, 3);
  const double AA = ag_v_dot(A, A, 3), AB = ag_v_dot(A, B, 3);
  const double BB = ag_v_dot(B, B, 3);
  const double wA = ag_v_dot(w, A, 3), wB = ag_v_dot(w, B, 3);
  if (ag_solve_2x2(ab, AA, AB, wA, AB, BB, wB)) return 1;
  if (AA <= ag_mach_eps10 && BB <= ag_mach_eps10) return 0;
  // Parallel directions: the longer one alone carries the vector.
  if (BB < AA) {
    ab[0] = wA / AA;
    ab[1] = 0.0;
  } else {
    ab[0] = 0.0;
    ab[1] = wB / BB;
  }
  return 1;
}

int ag_lin_solve_n(double **A, double *rhs, double *x, int n) {
  const double eps = ag_mach_eps;
  // Every row scaled to absolute sum n, so that pivots compare fairly.
  for (int i = 0; i < n; i++) {
    const double s = ag_v_len_l1(A[i], n);
    if (fabs(rhs[i]) * eps > s || fabs(s) < eps) return 0;
    const double f = n / s;
    ag_v_scale(f, A[i], A[i], n);
    rhs[i] *= f;
  }
  for (int k = 0; k < n; k++) {
    int pivot = k;
    for (int i = k + 1; i < n; i++)
      if (fabs(A[i][k]) > fabs(A[pivot][k])) pivot = i;
    if (pivot != k) {
      double *row = A[k];
      A[k] = A[pivot];
      A[pivot] = row;
      const double v = rhs[k];
      rhs[k] = rhs[pivot];
      rhs[pivot] = v;
    }
    const double p = A[k][k];
    if (fabs(p) < eps) return 0;
    double *rk = A[k];
    rk[k] = 1.0;
    for (int j = k + 1; j < n; j++) rk[j] /= p;
    rhs[k] /= p;
    for (int i = k + 1; i < n; i++) {
      double *ri = A[i];
      const double m = ri[k];
      if (m == 0.0) continue;
      for (int j = k + 1; j < n; j++) ri[j] -= m * rk[j];
      rhs[i] -= m * rhs[k];
      ri[k] = 0.0;
    }
  }
  for (int k = n - 1; k >= 0; k--) {
    double v = rhs[k];
    for (int j = k + 1; j < n; j++) v -= A[k][j] * x[j];
    x[k] = v;
  }
  return 1;
}

void ag_band_solve(int n, double **diag, int lower, int upper, double **rhs,
                   int dim, int *status) {
  *status = 0;
  if (n < 1) return;
  const double eps = ag_mach_eps;
  double **D = diag + lower;  // D[d][i]: row i, column i + d
  for (int i = 0; i < n; i++) {
    const double p = D[0][i];
    if (fabs(p) < eps) {
      *status = 1;
      return;
    }
    for (int d = 1; d <= upper && i + d < n; d++) D[d][i] /= p;
    ag_v_scale(1.0 / p, rhs[i], rhs[i], dim);
    D[0][i] = 1.0;
    for (int r = i + 1; r <= i + lower && r < n; r++) {
      const double m = D[i - r][r];
      if (m == 0.0) continue;
      for (int d = 1; d <= upper && i + d < n; d++) D[i + d - r][r] -= m * D[d][i];
      ag_v_sub_s(rhs[r], m, rhs[i], rhs[r], dim);
      D[i - r][r] = 0.0;
    }
  }
  for (int j = n - 1; j >= 1; j--)
    for (int d = 1; d <= upper && j - d >= 0; d++)
      ag_v_sub_s(rhs[j - d], D[d][j - d], rhs[j], rhs[j - d], dim);
}

int ag_quad_roots(double a, double b, double c, double *roots) {
  const double eps = ag_mach_eps;
  if (fabs(a) < (fabs(c) + fabs(b) + eps) * eps) {
    if (fabs(b) >= (eps + fabs(c)) * eps) {
      roots[0] = -c / b;
      return 1;
    }
    return fabs(c) >= eps ? 0 : -1;
  }
  const double disc = b * b - 4.0 * a * c;
  if (disc <= 0.0) {
    if (sqrt(fabs(disc)) > 10.0 * eps * fabs(a)) return 0;
    roots[0] = -b / (2.0 * a);
    return 1;
  }
  // The root away from cancellation first; the other from the product.
  const double r = sqrt(disc);
  const double q = b <= 0.0 ? b - r : b + r;
  const double x1 = -q / (2.0 * a);
  const double x2 = c / (x1 * a);
  roots[0] = x1 < x2 ? x1 : x2;
  roots[1] = x1 < x2 ? x2 : x1;
  return 2;
}

/* Normalises a 2D direction after turning it into the half plane x >= 0. */
static void form_dir(double x, double y, double *dir) {
  if (x < 0.0) {
    x = -x;
    y = -y;
  }
  const double len = sqrt(x * x + y * y);
  dir[0] = len > 0.0 ? x / len : 0.0;
  dir[1] = len > 0.0 ? y / len : 0.0;
}

static void set_dir(double *dir, double x, double y) {
  dir[0] = x;
  dir[1] = y;
}

int ag_quad_form_dirs(double a, double b, double c, double tol, double *dir1,
                      double *dir2) {
  const double eps = ag_mach_eps;
  if (tol < eps) tol = eps;
  const double S = fabs(a) + fabs(b) + fabs(c);
  if (S < eps * eps) {
    set_dir(dir1, 0.0, 0.0);
    set_dir(dir2, 0.0, 0.0);
    return -1;
  }
  if (fabs(b) * tol > fabs(a) + fabs(c)) {
    set_dir(dir1, 1.0, 0.0);
    set_dir(dir2, 0.0, 1.0);
    return 2;
  }
  if (fabs(a) * tol > fabs(b) + fabs(c)) {
    set_dir(dir1, 0.0, 1.0);
    set_dir(dir2, 0.0, 1.0);
    return 1;
  }
  if (fabs(c) * tol > fabs(a) + fabs(b)) {
    set_dir(dir1, 1.0, 0.0);
    set_dir(dir2, 1.0, 0.0);
    return 1;
  }
  a /= S;
  b /= S;
  c /= S;
  const double q = 4.0 * a * c;
  double disc = b * b - q;
  // Near zero the factored form keeps the digits the difference loses.
  if (disc >= -tol && disc <= tol) disc = (b - sqrt(fabs(q))) * (b + sqrt(fabs(q)));
  if (disc < -tol) {
    set_dir(dir1, 0.0, 0.0);
    set_dir(dir2, 0.0, 0.0);
    return 0;
  }
  const double r = disc > 0.0 ? sqrt(disc) : 0.0;
  const double w = b <= 0.0 ? r - b : -(b + r);
  form_dir(w, 2.0 * a, dir1);
  if (r < fabs(b) * tol) {
    set_dir(dir2, dir1[0], dir1[1]);
    return 1;
  }
  form_dir(2.0 * c, w, dir2);
  if (dir2[1] < dir1[1]) {
    double t[2] = {dir1[0], dir1[1]};
    set_dir(dir1, dir2[0], dir2[1]);
    set_dir(dir2, t[0], t[1]);
  }
  return 2;
}

int ag_quad_form_dirs_eps(double a, double b, double c, double *dir1,
                          double *dir2) {
  return ag_quad_form_dirs(a, b, c, AG_QUAD_FORM_TOL_EPS * ag_mach_eps, dir1,
                           dir2);
}
