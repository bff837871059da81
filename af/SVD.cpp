/* SVD.cpp: singular value decomposition of a dense row-pointer matrix by
 * Householder bidiagonalisation and implicit-shift QR (Golub-Reinsch), and
 * the release function for the library's heap scratch vectors.
 * The decomposition keeps no state and reports nothing but its result. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "af_check.h"

/* Up to this many columns the super-diagonal lives on the stack. */
#define AF_SVD_STACK_COLUMNS 16

/* sqrt(a^2 + b^2) with the larger magnitude outside the root, so that
 * neither the squares overflow nor small values underflow. */
static double Hypotenuse(double a, double b) {
  const double x = fabs(a), y = fabs(b);
  if (x > y) {
    const double r = y / x;
    return x * sqrt(1.0 + r * r);
  }
  if (y == 0.0) return 0.0;
  const double r = x / y;
  return y * sqrt(1.0 + r * r);
}

/* Plane rotation of two columns of a row-pointer matrix:
 * (p, q) <- (c p + s q, -s p + c q) in every row. */
static void RotateColumns(int rows, double **M, int p, int q, double c,
                          double s) {
  for (int r = 0; r < rows; r++) {
    const double a = M[r][p], b = M[r][q];
    M[r][p] = c * a + s * b;
    M[r][q] = c * b - s * a;
  }
}

/* Rotation (c, s) that turns the pair (y, z) into (r, 0); the identity for
 * two zeros.  Returns r. */
static double Givens(double y, double z, double *c, double *s) {
  const double r = Hypotenuse(y, z);
  if (r == 0.0) {
    *c = 1.0;
    *s = 0.0;
  } else {
    *c = y / r;
    *s = z / r;
  }
  return r;
}

/* Householder reduction A = U1 B V1^T to upper bidiagonal B with diagonal
 * d and super-diagonal e (e[i] joins columns i-1 and i, e[0] = 0).  Each
 * reflection is built on its column or row divided by the sum of absolute
 * values (a zero sum means nothing to reflect); its vector y stays in A, and
 * with the new diagonal value g the reflection is I + y y^T / (g y_0).
 * Returns the norm max |d[i]| + |e[i]| used by the negligibility tests. */
static double Bidiagonalise(int m, int n, double **a, double *d, double *e) {
  double norm = 0.0;
  e[0] = 0.0;
  for (int i = 0; i < n; i++) {
    d[i] = 0.0;
    if (i + 1 < n) e[i + 1] = 0.0;
    if (i >= m) continue;

    /* Column i below and on the diagonal. */
    double scale = 0.0;
    for (int k = i; k < m; k++) scale += fabs(a[k][i]);
    if (scale != 0.0) {
      double ss = 0.0;
      for (int k = i; k < m; k++) {
        a[k][i] /= scale;
        ss += a[k][i] * a[k][i];
      }
      const double f = a[i][i];
      const double g = f >= 0.0 ? -sqrt(ss) : sqrt(ss);
      const double h = f * g - ss; /* = g * (f - g), never 0 */
      a[i][i] = f - g;
      for (int j = i + 1; j < n; j++) {
        double dot = 0.0;
        for (int k = i; k < m; k++) dot += a[k][i] * a[k][j];
        const double tau = dot / h;
        for (int k = i; k < m; k++) a[k][j] += tau * a[k][i];
      }
      for (int k = i; k < m; k++) a[k][i] *= scale;
      d[i] = scale * g;
    }

    /* Row i to the right of the super-diagonal position. */
    if (i + 1 < n) {
      scale = 0.0;
      for (int k = i + 1; k < n; k++) scale += fabs(a[i][k]);
      if (scale != 0.0) {
        double ss = 0.0;
        for (int k = i + 1; k < n; k++) {
          a[i][k] /= scale;
          ss += a[i][k] * a[i][k];
        }
        const double f = a[i][i + 1];
        const double g = f >= 0.0 ? -sqrt(ss) : sqrt(ss);
        const double h = f * g - ss;
        a[i][i + 1] = f - g;
        for (int j = i + 1; j < m; j++) {
          double dot = 0.0;
          for (int k = i + 1; k < n; k++) dot += a[j][k] * a[i][k];
          const double tau = dot / h;
          for (int k = i + 1; k < n; k++) a[j][k] += tau * a[i][k];
        }
        for (int k = i + 1; k < n; k++) a[i][k] *= scale;
        e[i + 1] = scale * g;
      }
    }
  }
  for (int i = 0; i < n; i++) {
    const double col_norm = fabs(d[i]) + fabs(e[i]);
    if (col_norm > norm) norm = col_norm;
  }
  return norm;
}

/* V = product of the row reflections, built from the last one back so that
 * each reflection only touches the block below and right of its index. */
static void AccumulateRight(int n, double **a, const double *e, double **v) {
  for (int i = n - 1; i >= 0; i--) {
    for (int j = i + 1; j < n; j++) v[i][j] = v[j][i] = 0.0;
    v[i][i] = 1.0;
    if (i + 1 >= n || e[i + 1] == 0.0) continue;
    const double *y = a[i];
    const double y0 = y[i + 1];
    for (int j = i + 1; j < n; j++) {
      double dot = 0.0;
      for (int k = i + 1; k < n; k++) dot += y[k] * v[k][j];
      const double tau = (dot / y0) / e[i + 1];
      for (int k = i + 1; k < n; k++) v[k][j] += tau * y[k];
    }
  }
}

/* U = product of the column reflections, in place of A (m x n). */
static void AccumulateLeft(int m, int n, double **a, const double *d) {
  const int last = (m < n ? m : n) - 1;
  for (int i = last; i >= 0; i--) {
    for (int j = i + 1; j < n; j++) a[i][j] = 0.0;
    if (d[i] == 0.0) {
      for (int k = i; k < m; k++) a[k][i] = 0.0;
      a[i][i] = 1.0;
      continue;
    }
    const double y0 = a[i][i];
    for (int j = i + 1; j < n; j++) {
      double dot = 0.0;
      for (int k = i; k < m; k++) dot += a[k][i] * a[k][j];
      const double tau = (dot / y0) / d[i];
      for (int k = i; k < m; k++) a[k][j] += tau * a[k][i];
    }
    const double r = 1.0 / d[i];
    for (int k = i; k < m; k++) a[k][i] *= r;
    a[i][i] += 1.0;
  }
}

/* Negligible relative to the matrix norm: adding it leaves the norm as it
 * is.  The comparison goes through volatile storage so that no extended
 * precision keeps the sum apart from the norm. */
static int Negligible(double x, double norm) {
  volatile double sum = fabs(x) + norm;
  return sum == norm;
}

/* d[l-1] is negligible: chase e[l] out of row l-1 by rotating that row
 * against rows l..k, applying the same rotations to the columns of U. */
static void CancelSuperDiagonal(int m, int l, int k, double norm, double *d,
                                double *e, double **u) {
  const int p = l - 1;
  double f = e[l];
  e[l] = 0.0;
  for (int i = l; i <= k; i++) {
    if (Negligible(f, norm)) break;
    double c, s;
    d[i] = Givens(d[i], f, &c, &s);
    RotateColumns(m, u, i, p, c, s);
    if (i < k) {
      f = -s * e[i + 1];
      e[i + 1] *= c;
    }
  }
}

/* One implicit-shift QR step on the unreduced block l..k: the shift is the
 * eigenvalue of the trailing 2x2 block of B^T B nearer its last entry; the
 * bulge it creates is chased down the band by alternating right (V) and left
 * (U) rotations. */
static void QrStep(int m, int n, int l, int k, double *d, double *e,
                   double **u, double **v) {
  const double dk1 = d[k - 1], dk = d[k], ek = e[k];
  const double ek1 = k - 1 > l ? e[k - 1] : 0.0;
  const double t11 = dk1 * dk1 + ek1 * ek1;
  const double t12 = dk1 * ek;
  const double t22 = dk * dk + ek * ek;
  const double half = 0.5 * (t11 - t22);
  double shift = t22;
  if (t12 != 0.0) {
    const double root = Hypotenuse(half, t12);
    const double denom = half >= 0.0 ? half + root : half - root;
    shift = t22 - (t12 / denom) * t12;
  }

  double y = d[l] * d[l] - shift;
  double z = d[l] * e[l + 1];
  for (int j = l; j < k; j++) {
    double c, s;
    /* Right rotation of columns j, j+1: zero the bulge at (j-1, j+1). */
    const double r = Givens(y, z, &c, &s);
    if (j > l) e[j] = r;
    const double dj = d[j], ej1 = e[j + 1], dj1 = d[j + 1];
    d[j] = c * dj + s * ej1;
    e[j + 1] = c * ej1 - s * dj;
    const double bulge = s * dj1;
    d[j + 1] = c * dj1;
    RotateColumns(n, v, j, j + 1, c, s);

    /* Left rotation of rows j, j+1: zero the bulge at (j+1, j). */
    d[j] = Givens(d[j], bulge, &c, &s);
    const double e1 = e[j + 1], d1 = d[j + 1];
    e[j + 1] = c * e1 + s * d1;
    d[j + 1] = c * d1 - s * e1;
    RotateColumns(m, u, j, j + 1, c, s);
    if (j + 1 < k) {
      y = e[j + 1];
      z = s * e[j + 2];
      e[j + 2] *= c;
    }
  }
}

/* Diagonalise the bidiagonal form, singular value k = n-1 down to 0. */
static int Diagonalise(int max_it, int m, int n, double norm, double *d,
                       double *e, double **u, double **v) {
  for (int k = n - 1; k >= 0; k--) {
    for (int its = 0;; its++) {
      /* Split point: the lowest l with a negligible e[l] (e[0] is zero by
       * construction, so l = 0 always ends the search). */
      int l = k;
      int cancel = 0;
      for (; l > 0; l--) {
        if (Negligible(e[l], norm)) break;
        if (Negligible(d[l - 1], norm)) {
          cancel = 1;
          break;
        }
      }
      if (cancel) CancelSuperDiagonal(m, l, k, norm, d, e, u);
      if (l == k) {
        if (d[k] < 0.0) {
          d[k] = -d[k];
          for (int r = 0; r < n; r++) v[r][k] = -v[r][k];
        }
        break;
      }
      if (its >= max_it) return -2;
      QrStep(m, n, l, k, d, e, u, v);
    }
  }
  return 0;
}

/* Decompose the m x n matrix a as U diag(w) V^T.  On return a holds U,
 * w the n singular values (>= 0, unsorted) and v (n x n) the right singular
 * vectors as columns.  max_it bounds the QR steps per singular value.
 * Returns 0; -1 when m < 2 or n < 2 (nothing touched); -2 when a singular
 * value has not converged within max_it steps (a, w, v then partial);
 * AF_OUT_OF_MEMORY when the super-diagonal scratch cannot be allocated
 * (nothing touched). */
int AF_NRsvd(int max_it, int m, int n, double **a, double *w, double **v) {
  if (m < 2 || n < 2) return -1;
  AF_ScratchArray<double, AF_SVD_STACK_COLUMNS> e((size_t)n);
  if (!e.ok()) {
    AF_REPORT_NO_MEMORY(e);
    return AF_OUT_OF_MEMORY;
  }
  const double norm = Bidiagonalise(m, n, a, w, e.data());
  AccumulateRight(n, a, e.data(), v);
  AccumulateLeft(m, n, a, w);
  return Diagonalise(max_it, m, n, norm, w, e.data(), a, v);
}

/* Free a heap array through the address of its pointer and null the
 * pointer.  vector_addr is the address of any object pointer (double *, a
 * tree block, ...); a null address or a null pointer is ignored. */
void AF_FreeVector(void *vector_addr) {
  if (!vector_addr) return;
  void *p;
  memcpy(&p, vector_addr, sizeof p);
  if (!p) return;
  free(p);
  p = nullptr;
  memcpy(vector_addr, &p, sizeof p);
}
