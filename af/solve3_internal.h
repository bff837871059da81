/* solve3_internal.h: the 3D steps of the vector and solver code written
 * inline, so that the triangle normal runs without calls and the STL
 * writer computes exactly the normal AF_NormalTo3Points gives: the scaled
 * length, the vector-combination solve and the triangle's two candidate
 * normals.  Not installed; the public face is af/af.h. */
#ifndef AF_SOLVE3_INTERNAL_H
#define AF_SOLVE3_INTERNAL_H

#include <float.h>
#include <math.h>

#include "af_check.h"

/* Length of a 3D vector scaled by its largest component, so that neither
 * overflow nor underflow occurs. */
static inline double AF_ScaledLength3(const double *v) {
  const double x = fabs(v[0]), y = fabs(v[1]), z = fabs(v[2]);
  if (x == y && y == z) return x * 1.7320508075688772;
  double m = x, p = y, q = z;
  if (y > m) {
    m = y;
    p = x;
    q = z;
  }
  if (z > m) {
    m = z;
    p = x;
    q = y;
  }
  p /= m;
  q /= m;
  return m * sqrt(1.0 + p * p + q * q);
}

/* Index of the largest |V[i]| of a 3D vector: later components win only
 * when strictly larger. */
static inline int AF_LargestComponent3(const double *V) {
  int k = fabs(V[0]) < fabs(V[1]) ? 1 : 0;
  if (fabs(V[k]) < fabs(V[2])) k = 2;
  return k;
}

static inline void AF_Cross3(const double *A, const double *B, double *C) {
  C[0] = A[1] * B[2] - A[2] * B[1];
  C[1] = A[2] * B[0] - A[0] * B[2];
  C[2] = A[0] * B[1] - A[1] * B[0];
}

static inline double AF_Dot3(const double *A, const double *B) {
  return A[0] * B[0] + A[1] * B[1] + A[2] * B[2];
}

/* The smaller of |p| and |q| over the larger. */
static inline double AF_PivotRatio(double p, double q) {
  const double a = fabs(p), b = fabs(q);
  return a < b ? a / b : b / a;
}

/* The body of AF_SolveVectorCombination (see af/af.h): a, b with
 * a A + b B = V from the two best-conditioned of the three equations.
 * pivot_ratio may be null when the caller does not need it. */
static inline int AF_SolveCombination3(const double *A, const double *B, double v0,
                                       double v1, double v2, double *a, double *b,
                                       double *residual, double *pivot_ratio) {
  *a = *b = 0.0;
  if (pivot_ratio) *pivot_ratio = 0.0;
  *residual = DBL_MAX;
  /* Column 0 is the pivot's vector; `swapped` when that is B. */
  double m[3][2], v[3] = {v0, v1, v2};
  int pr = 0, swapped = 0;
  double big = 0.0;
  for (int r = 0; r < 6; r++) {
    const double x = fabs(r < 3 ? A[r] : B[r - 3]);
    if (x > big) {
      big = x;
      pr = r % 3;
      swapped = r >= 3;
    }
  }
  if (big == 0.0) return -1;
  for (int r = 0; r < 3; r++) {
    m[r][0] = swapped ? B[r] : A[r];
    m[r][1] = swapped ? A[r] : B[r];
  }
  if (pr != 0) {
    for (int c = 0; c < 2; c++) {
      const double t = m[0][c];
      m[0][c] = m[pr][c];
      m[pr][c] = t;
    }
    const double t = v[0];
    v[0] = v[pr];
    v[pr] = t;
  }
  const double p1 = m[0][0];
  for (int r = 1; r < 3; r++) {
    if (m[r][0] == 0.0) continue;
    const double f = m[r][0] / p1;
    m[r][1] -= f * m[0][1];
    v[r] -= f * v[0];
    m[r][0] = 0.0;
  }
  const int q = fabs(m[1][1]) > fabs(m[2][1]) ? 1 : 2; /* row 2 on a tie */
  const int o = 3 - q;
  const double p2 = m[q][1];
  if (p2 == 0.0) return -2;
  const double second = v[q] / p2;
  const double first = (v[0] - m[0][1] * second) / p1;
  *a = swapped ? second : first;
  *b = swapped ? first : second;
  *residual = fabs(v[o] - m[o][1] * second);
  if (pivot_ratio) *pivot_ratio = AF_PivotRatio(p1, p2);
  return 0;
}

/* Scales a 3D vector of length len (its AF_ScaledLength3) to unit length;
 * a zero length goes to AF_UnitVector, which warns and leaves it. */
static inline void AF_Unit3(double len, double *V) {
  if (len == 0.0) {
    AF_UnitVector(3, V, V);
    return;
  }
  const double r = 1.0 / len;
  for (int i = 0; i < 3; i++) V[i] *= r;
}

/* The two candidates of the triangle normal P0 P1 P2: u, the unit cross
 * product of the two longest half-edges, and w, the unit vector with
 * w[k] = +-1 (k the largest component of u) solved perpendicular to the
 * three half-edges e (lengths L).  Returns 0; -1 for collinear or
 * coincident points; -2 when the solve for w failed (not reported). */
static inline int AF_TriangleNormalCandidates(const double *P0, const double *P1,
                                              const double *P2, double e[3][3],
                                              double L[3], double u[3], double w[3]) {
  for (int c = 0; c < 3; c++) {
    e[0][c] = 0.5 * (P1[c] - P0[c]);
    e[1][c] = 0.5 * (P2[c] - P1[c]);
    e[2][c] = 0.5 * (P0[c] - P2[c]);
  }
  for (int i = 0; i < 3; i++) L[i] = AF_ScaledLength3(e[i]);
  if (L[0] <= L[1] && L[0] <= L[2])
    AF_Cross3(e[1], e[2], u);
  else if (L[1] <= L[0] && L[1] <= L[2])
    AF_Cross3(e[2], e[0], u);
  else
    AF_Cross3(e[0], e[1], u);
  const int k = AF_LargestComponent3(u);
  if (u[k] == 0.0) return -1;
  AF_Unit3(AF_ScaledLength3(u), u);

  const int k1 = (k + 1) % 3, k2 = (k + 2) % 3;
  w[k] = u[k] >= 0.0 ? 1.0 : -1.0;
  const double colA[3] = {e[0][k1], e[1][k1], e[2][k1]};
  const double colB[3] = {e[0][k2], e[1][k2], e[2][k2]};
  double residual;
  if (AF_SolveCombination3(colA, colB, -w[k] * e[0][k], -w[k] * e[1][k], -w[k] * e[2][k],
                           &w[k1], &w[k2], &residual, nullptr) < 0)
    return -2;
  AF_Unit3(AF_ScaledLength3(w), w);
  return 0;
}

/* Copies into N whichever candidate is more nearly perpendicular to all
 * three half-edges (w on a tie).  Returns 0, or 1 when a residual of the
 * chosen normal exceeds AF_SQRT_EPSILON. */
static inline int AF_PickTriangleNormal(const double e[3][3], const double L[3],
                                        const double u[3], const double w[3], double *N) {
  double ru[3], rw[3], su = 0.0, sw = 0.0;
  for (int i = 0; i < 3; i++) {
    ru[i] = fabs(AF_Dot3(u, e[i])) / L[i];
    rw[i] = fabs(AF_Dot3(w, e[i])) / L[i];
    su += ru[i];
    sw += rw[i];
  }
  const double *best = su < sw ? u : w;
  const double *r = su < sw ? ru : rw;
  for (int i = 0; i < 3; i++) N[i] = best[i];
  for (int i = 0; i < 3; i++)
    if (r[i] > AF_SQRT_EPSILON) return 1;
  return 0;
}

#endif
