/* ag_drv_compose.cpp: derivatives of inverse and composed functions on
 * the derivative lists the evaluators return: the inverse of x(t) up to
 * order 4, y over x of a curve by Faa di Bruno's formula (to order 9), and
 * the first two derivatives of a curve held in another's normal plane. */
#include "ag/ag.h"

int ag_drv_inverse(const double *f, double *g, int n) {
  g[0] = f[0];
  if (n < 1) return 0;
  if (f[1] == 0.0) return -1;
  const double g1 = 1.0 / f[1];
  g[1] = g1;
  if (n < 2) return 0;
  const double f2 = f[2], g1s = g1 * g1;
  const double g2 = -g1s * g1 * f2;
  g[2] = g2;
  if (n < 3) return 0;
  const double f3 = f[3];
  const double g3 = -(3.0 * g2 * f2 + g1s * f3) * g1s;
  g[3] = g3;
  if (n < 4) return 0;
  g[4] = -((3.0 * g2 * g2 + 4.0 * g3 * g1) * f2 + 6.0 * g2 * g1s * f3 +
           g1s * g1s * f[4]) *
         g1;
  return 0;
}

int ag_drv_y_of_x(AG_CPOINT *D, int n, const double *P, const double *U,
                  const double *V, double *values, double *work, int dim) {
  if (n < 0 || n > AG_DRV_INVERSE_MAX) return -1;
  double x[AG_DRV_INVERSE_MAX + 1], y[AG_DRV_INVERSE_MAX + 1];
  double local[AG_DRV_INVERSE_MAX + 1];
  double *g = work ? work : local;
  AG_CPOINT *node = D;
  for (int k = 0; k <= n; k++, node = node->next) {
    if (!node || !node->P) return -1;
    x[k] = ag_v_dot(node->P, U, dim);
    y[k] = ag_v_dot(node->P, V, dim);
  }
  x[0] -= ag_v_dot(P, U, dim);
  y[0] -= ag_v_dot(P, V, dim);
  if (ag_drv_inverse(x, g, n) != 0) return -1;
  for (int k = 0; k <= n; k++) values[k] = ag_faa_di_bruno(y, g, k);
  return 0;
}

/* ------------------------------------------------------------------------
 * Faa di Bruno
 * ------------------------------------------------------------------------ */

static const double *s_y;  // derivatives of y in t
static const double *s_g;  // derivatives of t in x
static double s_fact[AG_FAA_DI_BRUNO_MAX + 1];

/* d^k y / dx^k = k! term(k, k, 0).  term(m, n, j) sums over the partitions
 * of n into parts of at most m: parts of size 1 contribute g1^n / n!,
 * i parts of size m contribute (g_m / m!)^i / i!, and j counts the parts
 * chosen at the larger sizes (the order of y's derivative is the number
 * of parts). */
double ag_faa_di_bruno_term(int m, int n, int j) {
  if (!s_y || !s_g) return 0.0;
  if (m < 2) return ag_pow_int(s_g[1], n) * s_y[j + n] / s_fact[n];
  double sum = ag_faa_di_bruno_term(m - 1, n, j);
  const double c = s_g[m] / s_fact[m];
  for (int i = 1; i * m <= n; i++)
    sum += ag_faa_di_bruno_term(m - 1, n - i * m, j + i) * ag_pow_int(c, i) /
           s_fact[i];
  return sum;
}

double ag_faa_di_bruno(const double *y, const double *g, int k) {
  if (k < 0 || k > AG_FAA_DI_BRUNO_MAX) return 0.0;
  s_fact[0] = 1.0;
  for (int i = 1; i <= k; i++) s_fact[i] = s_fact[i - 1] * i;
  s_y = y;
  s_g = g;
  return s_fact[k] * ag_faa_di_bruno_term(k, k, 0);
}

/* ------------------------------------------------------------------------
 * A curve held in the normal plane of another
 * ------------------------------------------------------------------------ */

/* The vectors of the first count nodes of a list into V; false when the
 * list is shorter. */
static bool list_vectors(AG_CPOINT *list, int count, double **V) {
  for (int k = 0; k < count; k++, list = list->next) {
    if (!list || !list->P) return false;
    V[k] = list->P;
  }
  return true;
}

void ag_drv_compose2(AG_CPOINT *A, AG_CPOINT *B, AG_CPOINT *out, int n,
                     int dim, int *status) {
  *status = 0;
  if (n > AG_DRV_COMPOSE_MAX) n = AG_DRV_COMPOSE_MAX;
  if (n < 0) n = 0;
  double *a[AG_DRV_COMPOSE_MAX + 1], *b[AG_DRV_COMPOSE_MAX + 2];
  double *o[AG_DRV_COMPOSE_MAX + 1];
  if (!list_vectors(A, n + 1, a) || !list_vectors(B, n + 2, b) ||
      !list_vectors(out, n + 1, o)) {
    *status = -1;
    return;
  }
  ag_v_copy(a[0], o[0], dim);
  if (n < 1) return;
  const double s1 = ag_v_dot(a[1], b[1], dim);
  if (s1 == 0.0) {
    *status = 1;
    return;
  }
  // d = A0 - B0; differentiating (A(s) - B) . B' = 0 once gives
  // (A1 s' - B1) . B1 + d . B2 = 0.
  const double l1 =
      (ag_v_dot(b[1], b[1], dim) - ag_v_dot_diff(a[0], b[0], b[2], dim)) / s1;
  if (n < 2) {
    ag_v_scale(l1, a[1], o[1], dim);
    return;
  }
  // Twice: (l1^2 A2 + s'' A1 - B2) . B1 + 2 (l1 A1 - B1) . B2 + d . B3 = 0.
  double l2 = 0.0;
  for (int c = 0; c < dim; c++) {
    const double e = l1 * l1 * a[2][c] - b[2][c];
    const double f = l1 * a[1][c] - b[1][c];
    l2 += e * b[1][c] + 2.0 * f * b[2][c] + (a[0][c] - b[0][c]) * b[3][c];
  }
  l2 = -l2 / s1;
  ag_v_comb(l1 * l1, a[2], l2, a[1], o[2], dim);
  ag_v_scale(l1, a[1], o[1], dim);
}
