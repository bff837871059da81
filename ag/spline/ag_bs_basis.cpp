/* ag_bs_basis.cpp: the m+1 non-zero B-spline basis functions of one span
 * and their derivatives (for surface evaluation and fitting), and the
 * rational basis built from them and the weights. */
#include "ag_work.h"

/* One step of the Cox-de Boor recurrence in place: the degree k-1 values
 * N[0..k-1] become the degree k values N[0..k]. */
static void raise_degree(const double *U, int k, double t, double *N) {
  for (int i = k; i >= 0; i--) {
    double v = 0.0;
    if (i != 0) v = ((t - U[i - k]) / (U[i] - U[i - k])) * N[i - 1];
    if (i != k) v = ((U[i + 1] - t) / (U[i + 1] - U[i + 1 - k])) * N[i] + v;
    N[i] = v;
  }
}

/* The same step on derivatives: raises the degree and differentiates. */
static void raise_derivative(const double *U, int k, double *N) {
  for (int i = k; i >= 0; i--) {
    double v = 0.0;
    if (i != 0) v = N[i - 1] / (U[i] - U[i - k]);
    if (i != k) v = v - N[i] / (U[i + 1] - U[i + 1 - k]);
    N[i] = k * v;
  }
}

void ag_bs_basis_d(const double *U, int m, double t, double *N, int d) {
  if (d > m) {
    ag_v_set_zero(N, m + 1);
    return;
  }
  const int q = m - d;
  N[0] = 1.0;
  for (int k = 1; k <= q; k++) raise_degree(U, k, t, N);
  for (int k = q + 1; k <= m; k++) raise_derivative(U, k, N);
}

void ag_bs_basis_all(const double *U, int m, double t, double **N, int nd) {
  const int e = m < nd ? m : nd, q = m - e;
  // Row e: degree q; each row above it one degree higher, up to row 0.
  double *row = N[e];
  row[0] = 1.0;
  for (int k = 1; k <= q; k++) raise_degree(U, k, t, row);
  for (int k = q + 1; k <= m; k++) {
    const int r = e - (k - q);
    ag_v_copy(N[r + 1], N[r], k);
    raise_degree(U, k, t, N[r]);
  }
  // Row j (degree m-j) is differentiated j times on its way to degree m.
  for (int j = e; j >= 1; j--)
    for (int k = m - j + 1; k <= m; k++) raise_derivative(U, k, N[j]);
  for (int j = e + 1; j <= nd; j++) ag_v_set_zero(N[j], m + 1);
}

void ag_set_frame(int m, double **W, int k, const double *M, double **V) {
  const int n = m + 1;
  ag_v_mul(W[0], M, V[0], n);
  const double q = 1.0 / ag_v_sum(V[0], n);
  ag_v_scale(q, V[0], V[0], n);
  // The sums of the weighted derivatives, all taken before the products
  // below change the rows.
  AG_WORK<double, 8> sums((size_t)k + 1);
  if (!sums.ok()) return;
  for (int j = 1; j <= k; j++) {
    ag_v_mul_s(q, W[j], M, V[j], n);
    sums[j] = ag_v_sum(V[j], n);
  }
  for (int i = 1; i <= k; i++)
    for (int l = 0; l < i; l++) ag_v_dec_s(ag_binom(i, l) * sums[i - l], V[l], V[i], n);
}
