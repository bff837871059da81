/* mesh_stl_normal.cpp: the facet normals of the binary STL writer, a batch
 * at a time: the float bits of exactly the normal AF_NormalTo3Points gives,
 * worked out for several facets side by side so that their chains of
 * divisions and roots overlap.  The text writer prints the doubles and
 * calls AF_NormalTo3Points itself.
 *
 * The routine (solve3_internal.h) makes two candidates, u from a cross
 * product and w from a solve, and keeps the one nearer to perpendicular to
 * the edges.  Here every lane repeats its operations on the same values in
 * the same order, written as selects instead of branches (this file is
 * built with -fno-trapping-math so that the compiler may evaluate both
 * sides).  Where the shortcuts below cannot vouch for the result, the lane
 * is handed to AF_NormalTo3Points itself:
 * - the cross product takes the two longer half-edges; squared lengths
 *   settle which is shortest unless two lie within a relative 2^-40 of each
 *   other, far beyond the few rounding steps between a squared length and
 *   the scaled length the routine compares;
 * - when u and w round to the same floats the choice between them cannot
 *   show in the file and is skipped;
 * - zero, degenerate, non-finite and unsolvable cases all go to the
 *   routine. */
#include <float.h>
#include <math.h>
#include <string.h>

#include "solve3_internal.h"
#include "writer_internal.h"

/* Squared half-edge lengths below this (or infinite) are not compared:
 * their squares may have lost bits to underflow or overflowed. */
static const double kSmallestSquare = 0x1p-960;
/* The relative gap at which squared lengths settle the shortest edge. */
static const double kSquareMargin = 1.0 + 0x1p-40;

static inline uint32_t FloatBits(double value) {
  const float f = (float)value;
  uint32_t bits;
  memcpy(&bits, &f, sizeof bits);
  return bits;
}

/* AF_ScaledLength3 of v once its largest component j is known (picked as
 * AF_LargestComponent3 picks it, which is the scaled length's own rule);
 * the other two follow in index order.  A largest component of exactly 1
 * makes the divisions exact, so they are skipped. */
static inline double LengthAlong(const double *v, int j) {
  const double x = fabs(v[0]), y = fabs(v[1]), z = fabs(v[2]);
  if ((x == y) & (y == z)) return x * 1.7320508075688772;
  const double m = fabs(v[j]), p = fabs(v[j == 0 ? 1 : 0]), q = fabs(v[j == 2 ? 1 : 2]);
  if (m == 1.0) return sqrt(1.0 + p * p + q * q);
  const double pm = p / m, qm = q / m;
  return m * sqrt(1.0 + pm * pm + qm * qm);
}

static inline int Largest(const double *v) {
  const int k = fabs(v[0]) < fabs(v[1]) ? 1 : 0;
  return fabs(v[k]) < fabs(v[2]) ? 2 : k;
}

/* The work goes phase by phase over the whole batch: each phase is a short
 * loop whose lanes do not depend on each other, so that the long chains of
 * divisions and roots of several facets are in flight at once.
 * Data-dependent choices are integer indices (conditional moves and
 * indexed loads): a branch on them would be mispredicted half the time. */
void AF_STLW_FacetNormalBits(int count, const double corners[9][AF_STL_BATCH],
                             uint32_t bits[AF_STL_BATCH][3]) {
  static const double kSign[2] = {-1.0, 1.0};
  /* Every lane is worked (a short batch's spare lanes hold earlier or
   * zeroed corners) so that the loops have a fixed length. */
  const int n = AF_STL_BATCH;
  double e[3][3][AF_STL_BATCH]; /* half-edge i, coordinate d, lane */
  double u[3][AF_STL_BATCH], w[3][AF_STL_BATCH];
  int ia[AF_STL_BATCH], ib[AF_STL_BATCH], kk[AF_STL_BATCH], bad[AF_STL_BATCH];

  /* Half-edges; the shortest m (the first on a tie), which the other two
   * must clear by the margin. */
  for (int l = 0; l < n; l++) {
    double s[3];
    int b = 0;
    for (int d = 0; d < 3; d++) {
      e[0][d][l] = 0.5 * (corners[3 + d][l] - corners[d][l]);
      e[1][d][l] = 0.5 * (corners[6 + d][l] - corners[3 + d][l]);
      e[2][d][l] = 0.5 * (corners[d][l] - corners[6 + d][l]);
    }
    for (int i = 0; i < 3; i++) {
      s[i] = e[i][0][l] * e[i][0][l] + e[i][1][l] * e[i][1][l] + e[i][2][l] * e[i][2][l];
      b |= !((s[i] >= kSmallestSquare) & (s[i] <= DBL_MAX));
    }
    const int m01 = s[1] < s[0] ? 1 : 0;
    const int m = s[2] < s[m01] ? 2 : m01;
    const int a = m == 2 ? 0 : m + 1, c = a == 2 ? 0 : a + 1;
    const double limit = s[m] * kSquareMargin;
    bad[l] = b | !((s[a] > limit) & (s[c] > limit));
    ia[l] = a;
    ib[l] = c;
  }
  /* u: e1 x e2, e2 x e0 or e0 x e1, and its largest component k. */
  for (int l = 0; l < n; l++) {
    double A[3], B[3], v[3];
    for (int d = 0; d < 3; d++) {
      A[d] = e[ia[l]][d][l];
      B[d] = e[ib[l]][d][l];
    }
    AF_Cross3(A, B, v);
    const int k = Largest(v);
    bad[l] |= v[k] == 0.0;
    kk[l] = k;
    for (int d = 0; d < 3; d++) u[d][l] = v[d];
  }
  /* u normalised. */
  for (int l = 0; l < n; l++) {
    const double v[3] = {u[0][l], u[1][l], u[2][l]};
    const double r = 1.0 / LengthAlong(v, kk[l]);
    for (int d = 0; d < 3; d++) u[d][l] = v[d] * r;
  }
  /* w: w[k] = +-1 and w[k1], w[k2] (k1 = k+1, k2 = k+2 modulo 3) from
   * the vector-combination solve on columns k1 and k2 of the edges. */
  for (int l = 0; l < n; l++) {
    const int k = kk[l], k1 = k == 2 ? 0 : k + 1, k2 = k1 == 2 ? 0 : k1 + 1;
    const double sk = kSign[u[k][l] >= 0.0];
    double A[3], B[3], V[3];
    for (int r = 0; r < 3; r++) {
      A[r] = e[r][k1][l];
      B[r] = e[r][k2][l];
      V[r] = -sk * e[r][k][l];
    }
    /* The pivot: the first largest |entry| of A then B; slot 6 holds the
     * zero a pivot must beat. */
    const double c[7] = {fabs(A[0]), fabs(A[1]), fabs(A[2]), fabs(B[0]), fabs(B[1]), fabs(B[2]), 0.0};
    int pivot = 6;
    for (int r = 0; r < 6; r++) pivot = c[r] > c[pivot] ? r : pivot;
    const int none = pivot == 6, swapped = (pivot >= 3) & !none;
    const int r0 = none ? 0 : (swapped ? pivot - 3 : pivot);
    const int r1 = r0 == 1 ? 0 : 1, r2 = r0 == 2 ? 0 : 2;
    const double *X = swapped ? B : A, *Y = swapped ? A : B;
    const double p1 = X[r0], m1 = Y[r0], v0 = V[r0];
    /* Elimination, leaving a row with a zero first entry as it is. */
    const double g1 = X[r1] / p1, g2 = X[r2] / p1;
    const double row1[2][2] = {{Y[r1] - g1 * m1, V[r1] - g1 * v0}, {Y[r1], V[r1]}};
    const double row2[2][2] = {{Y[r2] - g2 * m1, V[r2] - g2 * v0}, {Y[r2], V[r2]}};
    const double *n1 = row1[X[r1] == 0.0], *n2 = row2[X[r2] == 0.0];
    const double *q = fabs(n1[0]) > fabs(n2[0]) ? n1 : n2;
    bad[l] |= none | (q[0] == 0.0);
    double sf[2];
    sf[1] = q[1] / q[0];            /* the second unknown */
    sf[0] = (v0 - m1 * sf[1]) / p1; /* the first */
    w[k][l] = sk;
    w[k1][l] = sf[swapped];
    w[k2][l] = sf[!swapped];
  }
  /* w normalised. */
  for (int l = 0; l < n; l++) {
    const double v[3] = {w[0][l], w[1][l], w[2][l]};
    const double r = 1.0 / LengthAlong(v, Largest(v));
    for (int d = 0; d < 3; d++) w[d][l] = v[d] * r;
  }
  /* Where u and w round to the same finite floats, those are the bits. */
  for (int l = 0; l < n; l++) {
    int b = bad[l];
    for (int d = 0; d < 3; d++) {
      const uint32_t ub = FloatBits(u[d][l]);
      b |= (ub != FloatBits(w[d][l])) | ((ub & 0x7f800000u) == 0x7f800000u);
      bits[l][d] = ub;
    }
    bad[l] = b;
  }
  for (int l = 0; l < count; l++) {
    if (!bad[l]) continue;
    double P[3][3], N[3];
    for (int i = 0; i < 3; i++)
      for (int d = 0; d < 3; d++) P[i][d] = corners[3 * i + d][l];
    if (AF_NormalTo3Points(P[0], P[1], P[2], N) < 0) N[0] = N[1] = N[2] = 0.0;
    for (int d = 0; d < 3; d++) bits[l][d] = FloatBits(N[d]);
  }
}
