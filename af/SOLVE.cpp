/* SOLVE.cpp: small dense solvers (2x2, 3x3, a 3x2 vector combination), the
 * banded Gauss-Jordan solver of interpolation, and the geometric solves on
 * them: triangle and polygon normals, centroids, hyperplane fits, near-line
 * and near-plane tests, closest points and perpendicular vectors.
 * Plain functions on arrays of doubles; none keeps state. */
#include <float.h>
#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "af_check.h"
#include "solve3_internal.h"

/* Iteration limit of the decomposition behind the hyperplane fit. */
#define AF_PLANE_FIT_SVD_ITERATIONS 30
/* Points whose second-smallest singular value (about the centroid) is at
 * most this fraction of the largest lie on a lower-dimensional flat
 * (collinear or coincident): their hyperplane is not determined. */
#define AF_PLANE_FIT_DEGENERATE_RATIO AF_SQRT_EPSILON
/* A pivot ratio below this marks two lines as nearly parallel. */
#define AF_NEARLY_PARALLEL_PIVOT_RATIO AF_SQRT_EPSILON
/* Up to this dimension the near-line test keeps its vectors on the stack. */
#define AF_NEAR_LINE_STACK_DIM 5

/* ------------------------------------------------------------------------
 * Small dense solvers
 * ------------------------------------------------------------------------ */

/* Solve m00 x + m01 y = b0, m10 x + m11 y = b1 by complete pivoting.
 * Returns 0 with the pivot ratio min/max of the two pivot magnitudes;
 * -1 all four coefficients zero; -2 singular (x, y, ratio left 0). */
int AF_Solve2x2(double m00, double m01, double m10, double m11, double b0,
                double b1, double *x, double *y, double *pivot_ratio) {
  *x = *y = *pivot_ratio = 0.0;
  double m[2][2] = {{m00, m01}, {m10, m11}};
  double b[2] = {b0, b1};
  /* Largest coefficient in the order m00, m01, m10, m11; a later one wins
   * only when strictly larger. */
  int pr = 0, pc = 0;
  double big = 0.0;
  for (int r = 0; r < 2; r++)
    for (int c = 0; c < 2; c++)
      if (fabs(m[r][c]) > big) {
        big = fabs(m[r][c]);
        pr = r;
        pc = c;
      }
  if (big == 0.0) return -1;
  if (pc == 1) {
    for (int r = 0; r < 2; r++) {
      const double t = m[r][0];
      m[r][0] = m[r][1];
      m[r][1] = t;
    }
  }
  if (pr == 1) {
    for (int c = 0; c < 2; c++) {
      const double t = m[0][c];
      m[0][c] = m[1][c];
      m[1][c] = t;
    }
    const double t = b[0];
    b[0] = b[1];
    b[1] = t;
  }
  const double p1 = m[0][0];
  const double r01 = m[0][1] / p1, rb0 = b[0] / p1;
  if (m[1][0] != 0.0) {
    m[1][1] -= m[1][0] * r01;
    b[1] -= m[1][0] * rb0;
  }
  const double p2 = m[1][1];
  if (p2 == 0.0) return -2;
  const double second = b[1] / p2;
  const double first = rb0 - r01 * second;
  if (pc == 1) {
    *x = second;
    *y = first;
  } else {
    *x = first;
    *y = second;
  }
  *pivot_ratio = AF_PivotRatio(p1, p2);
  return 0;
}

/* Exchange rows r and s (with their right-hand sides) of a 3x3 system. */
static void SwapRows3(double m[3][3], double *b, int r, int s) {
  if (r == s) return;
  for (int c = 0; c < 3; c++) {
    const double t = m[r][c];
    m[r][c] = m[s][c];
    m[s][c] = t;
  }
  const double t = b[r];
  b[r] = b[s];
  b[s] = t;
}

/* Exchange columns c and d of a 3x3 system and the variables they carry. */
static void SwapColumns3(double m[3][3], int *var, int c, int d) {
  if (c == d) return;
  for (int r = 0; r < 3; r++) {
    const double t = m[r][c];
    m[r][c] = m[r][d];
    m[r][d] = t;
  }
  const int t = var[c];
  var[c] = var[d];
  var[d] = t;
}

/* Subtract multiples of row p from the rows below it to clear column p. */
static void Eliminate3(double m[3][3], double *b, int p) {
  for (int r = p + 1; r < 3; r++) {
    if (m[r][p] == 0.0) continue;
    const double f = m[r][p] / m[p][p];
    for (int c = p + 1; c < 3; c++) m[r][c] -= f * m[p][c];
    b[r] -= f * b[p];
    m[r][p] = 0.0;
  }
}

/* Solve Ri . (x, y, z) = bi (i = 0, 1, 2) by complete pivoting.
 * Returns 0 with the pivot ratio (smallest over largest pivot magnitude);
 * -1, -2, -3 when the first, second or third pivot is zero (outputs 0). */
int AF_Solve3x3(const double *R0, const double *R1, const double *R2,
                double b0, double b1, double b2, double *x, double *y,
                double *z, double *pivot_ratio) {
  *x = *y = *z = *pivot_ratio = 0.0;
  double m[3][3];
  for (int c = 0; c < 3; c++) {
    m[0][c] = R0[c];
    m[1][c] = R1[c];
    m[2][c] = R2[c];
  }
  double b[3] = {b0, b1, b2};
  int var[3] = {0, 1, 2};
  for (int p = 0; p < 3; p++) {
    /* Largest remaining coefficient, row by row, strictly larger wins. */
    int pr = p, pc = p;
    double big = 0.0;
    for (int r = p; r < 3; r++)
      for (int c = p; c < 3; c++)
        if (fabs(m[r][c]) > big) {
          big = fabs(m[r][c]);
          pr = r;
          pc = c;
        }
    if (big == 0.0) return -1 - p;
    SwapRows3(m, b, p, pr);
    SwapColumns3(m, var, p, pc);
    Eliminate3(m, b, p);
  }
  double u[3];
  for (int p = 2; p >= 0; p--) {
    double s = b[p];
    for (int c = p + 1; c < 3; c++) s -= m[p][c] * u[c];
    u[p] = s / m[p][p];
  }
  double out[3];
  for (int p = 0; p < 3; p++) out[var[p]] = u[p];
  *x = out[0];
  *y = out[1];
  *z = out[2];
  double lo = fabs(m[0][0]), hi = lo;
  for (int p = 1; p < 3; p++) {
    const double a = fabs(m[p][p]);
    if (a < lo) lo = a;
    if (a > hi) hi = a;
  }
  *pivot_ratio = lo / hi;
  return 0;
}

/* Find a, b with a A + b B = V (3D) from the two best-conditioned of the
 * three equations.  Returns 0 with residual = |what the third equation
 * leaves over| (0 when V lies in the plane of A and B) and the pivot ratio;
 * -1 A and B both zero; -2 A and B parallel.  On failure a, b and the ratio
 * are 0 and the residual is the largest double. */
int AF_SolveVectorCombination(const double *A, const double *B, double v0,
                              double v1, double v2, double *a, double *b,
                              double *residual, double *pivot_ratio) {
  return AF_SolveCombination3(A, B, v0, v1, v2, a, b, residual, pivot_ratio);
}

/* ------------------------------------------------------------------------
 * Banded Gauss-Jordan solver
 * ------------------------------------------------------------------------ */

/* Subtract f times row i of the matrix (columns [c0, c1) and [t0, n)) and
 * of the right-hand sides from row k. */
static void SubtractRow(double **matrix, double *rhs, int rhs_count,
                        int rhs_stride, int i, int k, double f, int c0,
                        int c1, int t0, int n) {
  const double *Mi = matrix[i];
  double *Mk = matrix[k];
  for (int j = c0; j < c1; j++) Mk[j] -= f * Mi[j];
  for (int j = t0; j < n; j++) Mk[j] -= f * Mi[j];
  const double *Bi = rhs + (size_t)i * rhs_stride;
  double *Bk = rhs + (size_t)k * rhs_stride;
  for (int c = 0; c < rhs_count; c++) Bk[c] -= f * Bi[c];
}

/* Solve matrix X = rhs in place (rhs: n rows of rhs_count values,
 * rhs_stride apart) for a matrix whose entry (i, j) is non-zero only where
 * |i - j| < band_width, or, for a periodic system, also in the last
 * band_width rows and columns.  Gauss-Jordan without pivoting that touches
 * only the band and the periodic tail.  Entries the reduction leaves off
 * the identity (they come from non-zeros outside the declared band) are
 * printed through AF_Print.  Returns 0; AF_ILLEGAL_INPUT on a zero pivot
 * (matrix and rhs then partly reduced). */
int AF_SolveBandedSystem(int rhs_count, int rhs_stride, int n, int band_width,
                         int is_periodic, double **matrix, double *rhs) {
  int b = band_width;
  if (n < b || (is_periodic && n < 3 * b)) {
    b = n;
    is_periodic = 0;
  }
  int tail = is_periodic ? n - b : n;

  for (int i0 = 0; i0 < n; i0++) {
    if (tail < i0 + 1) tail = i0 + 1;
    const int band_end = i0 + b < tail ? i0 + b : tail;
    AF_CHECK(!(matrix[i0][i0] == 0.0));
    double *Mi = matrix[i0];
    const double r = 1.0 / Mi[i0];
    Mi[i0] = 1.0;
    for (int j = i0 + 1; j < band_end; j++) Mi[j] *= r;
    for (int j = tail; j < n; j++) Mi[j] *= r;
    double *Bi = rhs + (size_t)i0 * rhs_stride;
    for (int c = 0; c < rhs_count; c++) Bi[c] *= r;
    for (int pass = 0; pass < 2; pass++) {
      const int k0 = pass == 0 ? i0 + 1 : tail;
      const int k1 = pass == 0 ? band_end : n;
      for (int k = k0; k < k1; k++) {
        const double f = matrix[k][i0];
        if (f == 0.0) continue;
        matrix[k][i0] = 0.0;
        SubtractRow(matrix, rhs, rhs_count, rhs_stride, i0, k, f, i0 + 1,
                    band_end, tail, n);
      }
    }
  }

  for (int i = n - 1; i >= 1; i--) {
    const int reach = is_periodic && i > n - b ? n : b;
    const int k0 = i - reach > 0 ? i - reach : 0;
    const double *Bi = rhs + (size_t)i * rhs_stride;
    for (int k = k0; k < i; k++) {
      const double f = matrix[k][i];
      if (f == 0.0) continue;
      matrix[k][i] = 0.0;
      double *Bk = rhs + (size_t)k * rhs_stride;
      for (int c = 0; c < rhs_count; c++) Bk[c] -= f * Bi[c];
    }
  }

  /* The reduced matrix must be the identity. */
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      const double value = matrix[i][j];
      if (value != (i == j ? 1.0 : 0.0))
        AF_Print("matrix[%d][%d] = %g\n", i, j, value);
    }
  return 0;
}

/* ------------------------------------------------------------------------
 * Normals, centroids and hyperplanes
 * ------------------------------------------------------------------------ */

/* Unit normal of the triangle P0 P1 P2 (counter-clockwise seen from the
 * normal's side), chosen between the cross product of the two longest
 * half-edges and a solve against the two best-conditioned edges, whichever
 * is more nearly perpendicular to all three edges.  Returns 0; 1 when a
 * residual of the chosen normal exceeds AF_SQRT_EPSILON; -1 for collinear
 * or coincident points (N zero). */
int AF_NormalTo3Points(const double *P0, const double *P1, const double *P2,
                       double *N) {
  N[0] = N[1] = N[2] = 0.0;
  double e[3][3], L[3], u[3], w[3];
  const int rc = AF_TriangleNormalCandidates(P0, P1, P2, e, L, u, w);
  if (rc == -1) return -1;
  if (rc < 0) {
    AF_Error(__FILE__, __LINE__,
             "This should never happen in AF_NormalTo3Points.");
    return -1;
  }
  return AF_PickTriangleNormal(e, L, u, w, N);
}

/* Mean of the Euclidean points (a rational point of weight 0 counts with
 * weight 1, its stored coordinates as they are).  Returns 0, or
 * AF_ILLEGAL_INPUT for dim < 1, count < 1, a null pointer, is_rat not 0 or
 * 1, or stride < dim + is_rat. */
int AF_GetCentroid(int dim, int is_rat, int count, int stride,
                   const double *points, double *centroid) {
  AF_CHECK(dim >= 1 && count >= 1 && points && centroid &&
           (is_rat == 0 || is_rat == 1) && stride >= dim + is_rat);
  for (int c = 0; c < dim; c++) centroid[c] = 0.0;
  for (int i = 0; i < count; i++) {
    const double *P = points + (size_t)i * stride;
    double r = 1.0;
    if (is_rat && P[dim] != 0.0) r = 1.0 / P[dim];
    for (int c = 0; c < dim; c++) centroid[c] += P[c] * r;
  }
  const double r = 1.0 / count;
  for (int c = 0; c < dim; c++) centroid[c] *= r;
  return 0;
}

/* Least-squares hyperplane a . x + d = 0 through count points of dim
 * coordinates (rational points homogeneous, weight last, their residuals
 * counting scaled by the weight).  The fit is made about the weighted
 * centroid c, so its accuracy does not depend on the distance of the
 * points from the origin: a is the unit right singular vector of the
 * centred points that belongs to the smallest singular value (the first on
 * ties) and d = -a . c.  pEquation gets dim + 1 values.
 * Returns 0 plane found; 1 degenerate (the points are collinear or
 * coincident, or more generally lie on a flat of dimension dim - 2 or less,
 * so the plane returned is one of many); -2 decomposition failed;
 * AF_OUT_OF_MEMORY; AF_ILLEGAL_INPUT for a null pEquation, dim < 2, is_rat
 * not 0 or 1, point_stride < dim + is_rat, count < dim or null pPoints. */
int AF_FitPlaneToPoints(int dim, int is_rat, int count, int point_stride,
                        const double *pPoints, double *pEquation) {
  AF_CHECK(pEquation);
  for (int c = 0; c <= dim; c++) pEquation[c] = 0.0;
  AF_CHECK(dim >= 2 && (is_rat == 0 || is_rat == 1) &&
           point_stride >= dim + is_rat && count >= dim && pPoints);

  /* One block: count rows of centred points, the singular values, the
   * centroid and the dim x dim right singular vectors. */
  if ((long long)count + 2 + dim > INT_MAX) {
    AF_Error(__FILE__, __LINE__, "AF_FitPlaneToPoints: too many points");
    return AF_OUT_OF_MEMORY;
  }
  double **M = AF_AllocateMatrix(count + 2 + dim, dim);
  if (!M) return AF_OUT_OF_MEMORY;
  double *w = M[count];
  double *centre = M[count + 1];
  double **V = M + count + 2;

  /* Weighted centroid: the d that minimises the sum of
   * (weight (a . x + d))^2 for any a. */
  double weight_sum = 0.0;
  for (int j = 0; j < dim; j++) centre[j] = 0.0;
  for (int i = 0; i < count; i++) {
    const double *P = pPoints + (size_t)i * point_stride;
    const double wt = is_rat ? P[dim] : 1.0;
    for (int j = 0; j < dim; j++) centre[j] += wt * P[j];
    weight_sum += wt * wt;
  }
  for (int j = 0; j < dim; j++)
    centre[j] = weight_sum != 0.0 ? centre[j] / weight_sum : 0.0;

  /* Row i = weight (x_i - c), written from the stored coordinates. */
  for (int i = 0; i < count; i++) {
    const double *P = pPoints + (size_t)i * point_stride;
    const double wt = is_rat ? P[dim] : 1.0;
    for (int j = 0; j < dim; j++) M[i][j] = P[j] - wt * centre[j];
  }

  int rc = AF_NRsvd(AF_PLANE_FIT_SVD_ITERATIONS, count, dim, M, w, V);
  if (rc == AF_OUT_OF_MEMORY) {
    /* reported by the decomposition */
  } else if (rc != 0) {
    rc = -2;
  } else {
    int smallest = 0, largest = 0;
    for (int j = 1; j < dim; j++) {
      if (w[j] < w[smallest]) smallest = j;
      if (w[j] > w[largest]) largest = j;
    }
    double second = -1.0;
    for (int j = 0; j < dim; j++)
      if (j != smallest && (second < 0.0 || w[j] < second)) second = w[j];
    double d = 0.0;
    for (int j = 0; j < dim; j++) {
      pEquation[j] = V[j][smallest];
      d -= V[j][smallest] * centre[j];
    }
    pEquation[dim] = d;
    rc = second <= AF_PLANE_FIT_DEGENERATE_RATIO * w[largest] ? 1 : 0;
  }
  AF_FreeMatrix(&M);
  return rc;
}

/* Whether all points lie within tolerance of the line through P0 and P1
 * (rational points homogeneous).  *max_distance (optional) gets the
 * largest distance seen, clamped so that a result of 1 never reports more
 * than tolerance and a result of 0 never less; -1 when the result is not 0
 * or 1.  Returns 1 all within; 0 not (the walk stops at the first point
 * outside); -1 a zero weight or P0 = P1; AF_OUT_OF_MEMORY; AF_ILLEGAL_INPUT
 * for dim < 2, tolerance < 0, count < 1 or a null pointer. */
int AF_PointsNearLine(int dim, int is_rat, int count, const double *points,
                      const double *P0, const double *P1, double tolerance,
                      double *max_distance) {
  if (max_distance) *max_distance = -1.0;
  AF_CHECK(dim >= 2 && tolerance >= 0.0 && count >= 1 && points && P0 && P1);
  const int rat = is_rat ? 1 : 0;
  if (rat && (P0[dim] == 0.0 || P1[dim] == 0.0)) return -1;

  AF_ScratchArray<double, 3 * AF_NEAR_LINE_STACK_DIM> scratch(3 * (size_t)dim);
  if (!scratch.ok()) {
    AF_REPORT_NO_MEMORY(scratch);
    return AF_OUT_OF_MEMORY;
  }
  double *M = scratch.data(), *D = M + dim, *Q = D + dim;
  const double r0 = rat ? 1.0 / P0[dim] : 1.0, r1 = rat ? 1.0 / P1[dim] : 1.0;
  for (int j = 0; j < dim; j++) {
    const double a = P0[j] * r0, b = P1[j] * r1;
    M[j] = 0.5 * (a + b);
    D[j] = b - a;
  }
  if (AF_VectorLength(dim, D) == 0.0) {
    AF_Error(__FILE__, __LINE__, "P0 = P1");
    return -1;
  }
  AF_UnitVector(dim, D, D);

  const double tol2 = tolerance * tolerance;
  double largest = 0.0;
  int result = 1;
  for (int i = 0; i < count && result == 1; i++) {
    const double *P = points + (size_t)i * (dim + rat);
    if (rat && P[dim] == 0.0) return -1;
    const double r = rat ? 1.0 / P[dim] : 1.0;
    for (int j = 0; j < dim; j++) Q[j] = P[j] * r - M[j];
    const double t = AF_DotProduct(dim, Q, D);
    double r2 = 0.0;
    for (int j = 0; j < dim; j++) {
      const double x = t * D[j] - Q[j];
      r2 += x * x;
    }
    if (r2 > largest) largest = r2;
    if (largest > tol2) result = 0;
  }
  if (max_distance) {
    double dist = sqrt(largest);
    if (result == 1 && dist > tolerance) dist = tolerance;
    if (result == 0 && dist < tolerance) dist = tolerance;
    *max_distance = dist;
  }
  return result;
}

/* Fit a plane through the 3D points (stride 3 + is_rat) and test whether
 * every Euclidean point (weight 0 taken as 1) lies within tolerance of it.
 * plane_point and plane_normal (optional) are cleared first and then hold
 * a point of the fitted plane and its unit normal.  Returns 1 all within;
 * 0 not; -1 no plane (failed centroid, degenerate or failed fit);
 * AF_OUT_OF_MEMORY; AF_ILLEGAL_INPUT for count < 3, null points or
 * tolerance < 0. */
int AF_PointsNearPlane(int is_rat, int count, const double *points,
                       double tolerance, double *plane_point,
                       double *plane_normal) {
  double local_point[3], local_normal[3];
  double *pp = plane_point ? plane_point : local_point;
  double *nn = plane_normal ? plane_normal : local_normal;
  for (int j = 0; j < 3; j++) pp[j] = nn[j] = 0.0;
  AF_CHECK(count >= 3 && points && tolerance >= 0.0);
  const int stride = 3 + (is_rat ? 1 : 0);

  double c[3], e[4];
  if (AF_GetCentroid(3, is_rat, count, stride, points, c) != 0) return -1;
  const int fit = AF_FitPlaneToPoints(3, is_rat, count, stride, points, e);
  if (fit == AF_OUT_OF_MEMORY) return fit;
  if (fit != 0) return -1;
  if (AF_UnitVector(3, e, nn) != 0) return -1;

  const int k = AF_LargestComponent3(e);
  const double offset = e[0] * c[0] + e[1] * c[1] + e[2] * c[2] + e[3];
  for (int j = 0; j < 3; j++) pp[j] = c[j];
  pp[k] -= offset / e[k];

  for (int i = 0; i < count; i++) {
    const double *P = points + (size_t)i * stride;
    const double wt = is_rat && P[3] != 0.0 ? P[3] : 1.0;
    double s = 0.0;
    for (int j = 0; j < 3; j++) s += (pp[j] - P[j] / wt) * nn[j];
    if (fabs(s) > tolerance) return 0;
  }
  return 1;
}

/* Unit normal of the plane fitted through a polygon's 3D points (its sign
 * is the fit's, not the winding's) and, when asked for, the foot of the
 * centroid on that plane.  Returns the fit's 0 or 1 without a plane point
 * and 0 with one; -1 no plane; AF_OUT_OF_MEMORY; AF_ILLEGAL_INPUT unless
 * 0 <= is_rat <= 1, count >= 3, stride >= 3 + is_rat and points is given. */
int AF_GetPolygonNormal(int is_rat, int count, int stride,
                        const double *points, double *plane_point,
                        double *normal) {
  AF_CHECK(is_rat >= 0 && is_rat <= 1 && count >= 3 && stride >= 3 + is_rat &&
           points);
  double e[4];
  const int fit = AF_FitPlaneToPoints(3, is_rat, count, stride, points, e);
  if (fit == AF_OUT_OF_MEMORY) return fit;
  if (fit < 0) return -1;
  if (normal) {
    const double len = AF_VectorLength(3, e);
    for (int j = 0; j < 3; j++) normal[j] = len != 0.0 ? e[j] / len : e[j];
  }
  if (!plane_point) return fit;
  double c[3];
  AF_GetCentroid(3, is_rat, count, stride, points, c);
  const double nn = AF_VectorLengthSquared(3, e);
  const double s = nn != 0.0 ? AF_DotProduct(3, e, c) / nn + e[3] / nn : 0.0;
  for (int j = 0; j < 3; j++) plane_point[j] = c[j] - s * e[j];
  return 0;
}

/* ------------------------------------------------------------------------
 * Distances and closest points
 * ------------------------------------------------------------------------ */

/* Distance from Q (rational: homogeneous) to the line through the
 * Euclidean point P0 along the unit vector D (not normalised here).
 * *distance = -1 first.  Returns 0; AF_ILLEGAL_INPUT for a null distance
 * or a rational Q of weight 0. */
int AF_DistanceToLine(const double *P0, const double *D, int dim, int is_rat,
                      const double *Q, double *distance) {
  AF_CHECK(distance);
  *distance = -1.0;
  double r = 1.0;
  if (is_rat) {
    if (Q[dim] == 0.0) {
      AF_Error(__FILE__, __LINE__,
               "AF_DistanceToLine: rational point has zero weight");
      return AF_ILLEGAL_INPUT;
    }
    if (Q[dim] != 1.0) r = 1.0 / Q[dim];
  }
  double t = 0.0;
  for (int j = 0; j < dim; j++) t += (Q[j] * r - P0[j]) * D[j];
  double s = 0.0;
  for (int j = 0; j < dim; j++) {
    const double x = t * D[j] - (Q[j] * r - P0[j]);
    s += x * x;
  }
  *distance = sqrt(s);
  return 0;
}

/* Parameter t of the foot of Q on the line P0 + t (P1 - P0).  Returns 0;
 * -1 for a degenerate line (t = 0.5, reported). */
int AF_ClosestPointOnLine(int dim, const double *P0, const double *P1,
                          const double *Q, double *t) {
  double dd = 0.0, num = 0.0;
  for (int j = 0; j < dim; j++) {
    const double D = P1[j] - P0[j];
    dd += D * D;
    num += D * (Q[j] - P0[j]);
  }
  if (dd < 1.0 && fabs(num) >= dd * DBL_MAX) {
    AF_Error(__FILE__, __LINE__, "degenerte case in AF_ClosestPointOnLine()");
    *t = 0.5;
    return -1;
  }
  *t = num / dd;
  return 0;
}

/* As AF_ClosestPointOnLine with t clamped into [0, 1]. */
int AF_ClosestPointOnSegment(int dim, const double *P0, const double *P1,
                             const double *Q, double *t) {
  const int rc = AF_ClosestPointOnLine(dim, P0, P1, Q, t);
  if (*t < 0.0) *t = 0.0;
  if (*t > 1.0) *t = 1.0;
  return rc;
}

/* Where Q lies against the segment P0 P1 within a distance whose square is
 * tolerance_squared; *t (optional) gets the parameter of the nearest
 * segment point.  Returns 0 off, 1 inside, 2 at P0, 3 at P1. */
int AF_PointOnSegment(int dim, const double *P0, const double *P1,
                      const double *Q, double tolerance_squared, double *t) {
  double s;
  const int rc = AF_ClosestPointOnSegment(dim, P0, P1, Q, &s);
  if (t) *t = s;
  if (rc < 0) return 0;
  if (s <= 0.0) return AF_PointsCoincide(dim, Q, P0, tolerance_squared) ? 2 : 0;
  if (s >= 1.0) return AF_PointsCoincide(dim, Q, P1, tolerance_squared) ? 3 : 0;
  double d2 = 0.0;
  for (int j = 0; j < dim; j++) {
    const double x = (1.0 - s) * P0[j] + s * P1[j] - Q[j];
    d2 += x * x;
  }
  return d2 <= tolerance_squared ? 1 : 0;
}

/* Closest points P0 + s V0 and P1 + t V1 of two 3D lines, from the normal
 * equations.  Returns 0; 1 nearly parallel (pivot ratio below
 * 1.490116119385e-08); the negative code of AF_Solve2x2 for parallel or
 * zero directions (outputs then untouched). */
int AF_LineLineClosestPoints(const double *P0, const double *V0,
                             const double *P1, const double *V1, double *s,
                             double *t, double *midpoint) {
  double D[3];
  for (int j = 0; j < 3; j++) D[j] = P0[j] - P1[j];
  const double aa = AF_DotProduct(3, V0, V0), ab = AF_DotProduct(3, V0, V1);
  const double bb = AF_DotProduct(3, V1, V1);
  double x, y, ratio;
  const int rc = AF_Solve2x2(aa, -ab, -ab, bb, -AF_DotProduct(3, V0, D),
                             AF_DotProduct(3, V1, D), &x, &y, &ratio);
  if (rc < 0) return rc;
  if (s) *s = x;
  if (t) *t = y;
  if (midpoint)
    for (int j = 0; j < 3; j++)
      midpoint[j] = 0.5 * ((P0[j] + x * V0[j]) + (P1[j] + y * V1[j]));
  return ratio < AF_NEARLY_PARALLEL_PIVOT_RATIO ? 1 : 0;
}

/* ------------------------------------------------------------------------
 * Perpendicular vectors
 * ------------------------------------------------------------------------ */

/* Unit vector X perpendicular to the 3D vector V, made from V's two largest
 * components.  Returns 0; -1 when V is zero (X zero). */
int AF_GetPerpendicularVector(const double *V, double *X) {
  const int k = AF_LargestComponent3(V);
  const int a = (k + 1) % 3, b = (k + 2) % 3;
  const int j = fabs(V[b]) > fabs(V[a]) ? b : a;
  const int o = 3 - k - j;
  X[k] = -V[j];
  X[j] = V[k];
  X[o] = 0.0;
  if (V[k] == 0.0) return -1;
  const double q = V[j] / V[k];
  const double r = 1.0 / (fabs(V[k]) * sqrt(q * q + 1.0));
  X[k] *= r;
  X[j] *= r;
  return 0;
}

/* A vector perpendicular to V in dim dimensions: for dim 3 the unit vector
 * of AF_GetPerpendicularVector; otherwise V's two largest components
 * exchanged with one sign changed, the rest 0 (not unit length).
 * Returns 0; -1 for dim below 2 or a zero V. */
int AF_GetVectorPerpendicular(int dim, const double *V, double *Out) {
  if (dim == 3) return AF_GetPerpendicularVector(V, Out);
  for (int i = 0; i < dim; i++) Out[i] = 0.0;
  if (dim < 2) return -1;
  int largest = 0, second = 1;
  if (fabs(V[1]) > fabs(V[0])) largest = 1, second = 0;
  for (int i = 2; i < dim; i++) {
    if (fabs(V[i]) > fabs(V[largest])) {
      second = largest;
      largest = i;
    } else if (fabs(V[i]) > fabs(V[second])) {
      second = i;
    }
  }
  if (V[largest] == 0.0) return -1;
  Out[second] = V[largest];
  Out[largest] = -V[second];
  return 0;
}

/* Unit vectors X and Y = N x X / |N x X| perpendicular to N and to each
 * other (N need not be unit).  Returns 0; -1 when N is zero. */
int AF_GetPerpendicularPair(const double *N, double *X, double *Y) {
  if (AF_GetPerpendicularVector(N, X) != 0) return -1;
  AF_Cross3(N, X, Y);
  const double len = AF_VectorLength(3, Y);
  for (int j = 0; j < 3; j++) Y[j] /= len;
  return 0;
}
