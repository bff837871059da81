/* MATH.cpp: small numeric tools on points and vectors of any dimension:
 * lengths without overflow, coincidence tests with fixed relative
 * tolerances, curvature, Bezier end-control formulas, boxes, polygons,
 * plane projection and angle units.  Stateless apart from the counters. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "af_check.h"
#include "solve3_internal.h"

double **AF_AllocateMatrix(int row_count, int column_count) {
  if (row_count < 1 || column_count < 1) {
    AF_Error(__FILE__, __LINE__, "AF_AllocateMatrix: row_count < 1 || column_count < 1");
    return nullptr;
  }
  const size_t pointers = ((size_t)row_count + 1) * sizeof(double *);
  const size_t head = (pointers + sizeof(double) - 1) / sizeof(double) * sizeof(double);
  const size_t cells = (size_t)row_count * (size_t)column_count;
  if (cells > (SIZE_MAX - head) / sizeof(double)) {
    AF_Error(__FILE__, __LINE__, "AF_AllocateMatrix: out of memory");
    return nullptr;
  }
  char *block = static_cast<char *>(malloc(head + cells * sizeof(double)));
  if (!block) {
    AF_Error(__FILE__, __LINE__, "AF_AllocateMatrix: out of memory");
    return nullptr;
  }
  double **rows = reinterpret_cast<double **>(block);
  double *data = reinterpret_cast<double *>(block + head);
  for (int i = 0; i <= row_count; i++) rows[i] = data + (size_t)i * column_count;
  return rows;
}

void AF_FreeMatrix(double ***matrix_addr) {
  if (!matrix_addr) {
    AF_Error(__FILE__, __LINE__, "matrix_addr = 0");
    return;
  }
  if (!*matrix_addr) {
    AF_Error(__FILE__, __LINE__, "*matrix_addr = 0");
    return;
  }
  free(*matrix_addr);
  *matrix_addr = nullptr;
}

double AF_DistanceSquared(int dim, const double *P, const double *Q) {
  double s = 0.0;
  for (int i = 0; i < dim; i++) {
    const double d = Q[i] - P[i];
    s += d * d;
  }
  return s;
}

double AF_VectorLengthSquared(int dim, const double *V) {
  double s = 0.0;
  for (int i = 0; i < dim; i++) s += V[i] * V[i];
  return s;
}

/* Length of a vector scaled by its largest component (dims 2 and 3), so that
 * neither overflow nor underflow occurs; zero_early returns 0 at once for a
 * zero 3D vector. */
static double ScaledLength(int dim, const double *v) {
  switch (dim) {
    case 1:
      return fabs(v[0]);
    case 2: {
      const double a = fabs(v[0]), b = fabs(v[1]);
      if (b < a) {
        const double r = b / a;
        return a * sqrt(1.0 + r * r);
      }
      if (a < b) {
        const double r = a / b;
        return b * sqrt(1.0 + r * r);
      }
      return a * 1.4142135623730951;
    }
    case 3:
      return AF_ScaledLength3(v);
    default: {
      double s = 0.0;
      for (int i = 0; i < dim; i++) s += v[i] * v[i];
      return sqrt(s);
    }
  }
}

double AF_VectorLength(int dim, const double *V) { return ScaledLength(dim, V); }

/* Length of a difference vector of up to 3 coordinates, or a plain root of
 * the sum of squares above. */
static double DifferenceLength(int dim, const double *d) {
  if (dim == 3 && d[0] == 0.0 && d[1] == 0.0 && d[2] == 0.0) return 0.0;
  return ScaledLength(dim, d);
}

double AF_Distance(int dim, const double *P, const double *Q) {
  if (dim <= 3) {
    double d[3];
    for (int i = 0; i < dim; i++) d[i] = Q[i] - P[i];
    return DifferenceLength(dim, d);
  }
  return sqrt(AF_DistanceSquared(dim, P, Q));
}

double AF_CentreToChordMidpoint(int dim, const double *Centre, const double *P0,
                                const double *P1) {
  if (dim <= 3) {
    double d[3];
    for (int i = 0; i < dim; i++) d[i] = Centre[i] - 0.5 * (P0[i] + P1[i]);
    return DifferenceLength(dim, d);
  }
  double s = 0.0;
  for (int i = 0; i < dim; i++) {
    const double d = Centre[i] - 0.5 * (P0[i] + P1[i]);
    s += d * d;
  }
  return sqrt(s);
}

/* Returns 0, or -1 with a warning for a zero vector (U untouched). */
int AF_UnitVector(int dim, const double *V, double *U) {
  const double len = AF_VectorLength(dim, V);
  if (len == 0.0) {
    AF_Warning(__FILE__, __LINE__, "AF_UnitVector(dim,zero vector,.)");
    return -1;
  }
  const double r = 1.0 / len;
  for (int i = 0; i < dim; i++) U[i] = V[i] * r;
  return 0;
}

double AF_DotProduct(int dim, const double *A, const double *B) {
  switch (dim) {
    case 1:
      return A[0] * B[0];
    case 2:
      return A[0] * B[0] + A[1] * B[1];
    case 3:
      return A[0] * B[0] + A[1] * B[1] + A[2] * B[2];
    case 4:
      return A[0] * B[0] + A[1] * B[1] + A[2] * B[2] + A[3] * B[3];
    default: {
      double s = 0.0;
      for (int i = 0; i < dim; i++) s += A[i] * B[i];
      return s;
    }
  }
}

double AF_DotDifference(int dim, const double *V, const double *P,
                        const double *Q) {
  double s = 0.0;
  for (int i = 0; i < dim; i++) s += V[i] * (P[i] - Q[i]);
  return s;
}

/* Out = A x B formed from the unit vectors and rescaled.  Returns 0, or 1
 * (A zero), 2 (B zero), 3 (both zero) with a zero result. */
int AF_CrossProduct(const double *A, const double *B, double *Out,
                    double *sine) {
  const double la = AF_VectorLength(3, A), lb = AF_VectorLength(3, B);
  if (la == 0.0 || lb == 0.0) {
    if (Out) Out[0] = Out[1] = Out[2] = 0.0;
    if (sine) *sine = 0.0;
    return (la == 0.0 ? 1 : 0) + (lb == 0.0 ? 2 : 0);
  }
  const double a[3] = {A[0] / la, A[1] / la, A[2] / la};
  const double b[3] = {B[0] / lb, B[1] / lb, B[2] / lb};
  const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                       a[0] * b[1] - a[1] * b[0]};
  if (sine) *sine = AF_VectorLength(3, c);
  if (Out) {
    const double s = la * lb;
    Out[0] = c[0] * s;
    Out[1] = c[1] * s;
    Out[2] = c[2] * s;
  }
  return 0;
}

void AF_MinCoords(int dim, const double *A, const double *B, double *Out) {
  for (int i = 0; i < dim; i++) Out[i] = A[i] < B[i] ? A[i] : B[i];
}

void AF_MaxCoords(int dim, const double *A, const double *B, double *Out) {
  for (int i = 0; i < dim; i++) Out[i] = A[i] > B[i] ? A[i] : B[i];
}

int AF_PointsCoincide(int dim, const double *P, const double *Q,
                      double tolerance_squared) {
  double r = tolerance_squared;
  if (r < 0.0) return 0;
  for (int i = 0; i < dim; i++) {
    const double d = P[i] - Q[i];
    r -= d * d;
    if (r < 0.0) return 0;
  }
  return 1;
}

int AF_PointsNearlyEqual(int dim, const double *P, const double *Q) {
  double scale = AF_SQRT_EPSILON, diff = 0.0;
  for (int i = 0; i < dim; i++) {
    const double p = fabs(P[i]), q = fabs(Q[i]), d = fabs(P[i] - Q[i]);
    if (p > scale) scale = p;
    if (q > scale) scale = q;
    if (d > diff) diff = d;
  }
  return diff <= scale * AF_SQRT_EPSILON ? 1 : 0;
}

/* Returns 0, or -1 for dim or count below 1 or a null array. */
int AF_ReversePoints(int dim, int count, double *P) {
  if (dim < 1 || count < 1 || !P) return -1;
  for (int i = 0, j = count - 1; i < j; i++, j--) {
    double *a = P + (size_t)i * dim, *b = P + (size_t)j * dim;
    for (int d = 0; d < dim; d++) {
      const double t = a[d];
      a[d] = b[d];
      b[d] = t;
    }
  }
  return 0;
}

/* Length of a polygon, summed in blocks of 128 segments for accuracy.
 * Returns 0, -1 on a zero weight (reported), or AF_ILLEGAL_INPUT. */
int AF_LengthPolygon(int dim, int is_rat, int count, const double *P,
                     int stride, double *length) {
  if (length) *length = 0.0;
  if (stride == 0) stride = dim + is_rat;
  AF_CHECK(!(dim < 1 || count < 2 || is_rat < 0 || is_rat > 1 || stride < dim + is_rat || !P || !length));
  AF_ScratchArray<double, 256> blocks((size_t)count / 128 + 1);
  if (!blocks.ok()) {
    AF_Error(__FILE__, __LINE__, "AF_LengthPolygon: out of memory");
    return AF_OUT_OF_MEMORY;
  }
  int block_count = 0;
  double sum = 0.0;
  AF_ScratchArray<double, 32> prev_buf((size_t)dim), cur_buf((size_t)dim);
  if (!prev_buf.ok() || !cur_buf.ok()) {
    AF_Error(__FILE__, __LINE__, "AF_LengthPolygon: out of memory");
    return AF_OUT_OF_MEMORY;
  }
  double *prev = prev_buf.data(), *cur = cur_buf.data();
  for (int i = 0; i < count; i++) {
    const double *p = P + (size_t)i * stride;
    if (is_rat) {
      const double w = p[dim];
      if (w == 0.0) {
        AF_Error(__FILE__, __LINE__, "AF_LengthPolygon: Zero weight");
        return -1;
      }
      for (int d = 0; d < dim; d++) cur[d] = p[d] / w;
    } else {
      for (int d = 0; d < dim; d++) cur[d] = p[d];
    }
    if (i > 0) {
      sum += sqrt(AF_DistanceSquared(dim, prev, cur));
      if (i % 128 == 0) {
        blocks[block_count++] = sum;
        sum = 0.0;
      }
    }
    double *t = prev;
    prev = cur;
    cur = t;
  }
  for (int b = 0; b < block_count; b++) sum += blocks[b];
  *length = sum;
  return 0;
}

/* Signed area of a 2D polygon, positive counter-clockwise.  Returns 0, or -1
 * on a zero weight. */
int AF_GetPolygonArea2d(int count, int dim, int is_rat, int stride,
                        const double *P, double *area) {
  *area = 0.0;
  if (count < 2) return 0;
  if (stride == 0) stride = dim + is_rat;
  double sum = 0.0, x0 = 0.0, y0 = 0.0, xp = 0.0, yp = 0.0;
  for (int i = 0; i < count; i++) {
    const double *p = P + (size_t)i * stride;
    double x = p[0], y = p[1];
    if (is_rat) {
      const double w = p[dim];
      if (w == 0.0) return -1;
      x /= w;
      y /= w;
    }
    if (i == 0) {
      x0 = x;
      y0 = y;
    } else {
      sum += (xp - x) * (yp + y);
    }
    xp = x;
    yp = y;
  }
  sum += (xp - x0) * (yp + y0);
  *area = 0.5 * sum;
  return 0;
}

/* Greville abscissae of cvs cv0..cv1, snapped to the middle knot where the
 * mean is within rounding of it.  Returns 0 or AF_ILLEGAL_INPUT. */
int AF_GetGrevilleAbscissae(int order, int cv_count, const double *knot,
                            int cv0, int cv1, double *g) {
  AF_CHECK(!(order < 2 || !knot || !g || cv_count < order || cv0 < 0 || cv1 < cv0 || cv1 >= cv_count));
  if (order == 2) {
    for (int i = cv0; i <= cv1; i++) g[i - cv0] = knot[i];
    return 0;
  }
  const int deg = order - 1;
  for (int i = cv0; i <= cv1; i++) {
    const double a = knot[i], b = knot[i + order - 2];
    if (a == b) {
      g[i - cv0] = a;
      continue;
    }
    double s = 0.0;
    for (int k = i; k <= i + order - 2; k++) s += knot[k];
    const double mean = s / (double)deg;
    const double mid = knot[i + (order - 1) / 2];
    g[i - cv0] = (fabs(mean - mid) <= (fabs(mean) + (b - a)) * AF_SQRT_EPSILON) ? mid : mean;
  }
  return 0;
}

void AF_GetBoxRangeAlongVector(const double *P, const double *V,
                               const double *A, const double *B, double *min,
                               double *max) {
  double lo = 0.0, hi = 0.0;
  for (int c = 0; c < 8; c++) {
    const double corner[3] = {(c & 1) ? B[0] : A[0], (c & 2) ? B[1] : A[1],
                              (c & 4) ? B[2] : A[2]};
    const double v = AF_DotDifference(3, V, corner, P);
    if (c == 0 || v < lo) lo = v;
    if (c == 0 || v > hi) hi = v;
  }
  *min = lo;
  *max = hi;
}

/* Distances from P to the nearest and farthest points of a box.  Returns 0
 * inside, 1 at a corner, 2 outside; AF_OUT_OF_MEMORY when the scratch for a
 * dimension above 16 cannot be had. */
int AF_PointToBoxDistances(int dim, const double *P, const double *BoxMin,
                           const double *BoxMax, double *nearest,
                           double *farthest) {
  AF_ScratchArray<double, 32> scratch(2 * (size_t)dim);
  if (!scratch.ok()) {
    AF_Error(__FILE__, __LINE__, "AF_PointToBoxDistances: out of memory");
    return AF_OUT_OF_MEMORY;
  }
  double *near_pt = scratch.data(), *far_pt = scratch.data() + dim;
  int outside = 0, on_face = 0;
  for (int i = 0; i < dim; i++) {
    const double dmin = P[i] - BoxMin[i], dmax = BoxMax[i] - P[i];
    if (dmax < dmin) {
      far_pt[i] = BoxMin[i];
      if (dmax >= 0.0) {
        near_pt[i] = P[i];
        if (dmax == 0.0) on_face++;
      } else {
        outside = 1;
        near_pt[i] = BoxMax[i];
      }
    } else {
      far_pt[i] = BoxMax[i];
      if (dmin >= 0.0) {
        near_pt[i] = P[i];
        if (dmin == 0.0) on_face++;
      } else {
        outside = 1;
        near_pt[i] = BoxMin[i];
      }
    }
  }
  if (nearest) *nearest = AF_Distance(dim, P, near_pt);
  if (farthest) *farthest = AF_Distance(dim, P, far_pt);
  if (outside) return 2;
  return on_face == dim ? 1 : 0;
}

int AF_IsGramSingular(double E, double F, double G, double *determinant) {
  const double EG = E * G, FF = F * F, det = EG - FF;
  if (determinant) *determinant = det;
  const double big = EG > FF ? EG : FF;
  if (G * AF_EPSILON < E && E * AF_EPSILON < G && fabs(det) > AF_SQRT_EPSILON * big)
    return 0;
  return 1;
}

/* Normal where the first partials are zero or parallel, from the derivative
 * of Su x Sv along the quadrant's direction.  Returns 0 (regular normal), 1
 * (normal from second derivatives) or -1 (no normal). */
int AF_EvSingularNormal(int quadrant, const double *Su, const double *Sv,
                        const double *Suu, const double *Suv,
                        const double *Svv, double *N) {
  int flag = 0;
  const double E = AF_DotProduct(3, Su, Su), F = AF_DotProduct(3, Su, Sv),
               G = AF_DotProduct(3, Sv, Sv);
  if (!AF_IsGramSingular(E, F, G, nullptr)) {
    AF_CrossProduct(Su, Sv, N, nullptr);
  } else {
    double du = 1.0, dv = 1.0;
    switch (quadrant) {
      case 2: du = -1.0; dv = 1.0; break;
      case 3: du = -1.0; dv = -1.0; break;
      case 4: du = 1.0; dv = -1.0; break;
      default: break;
    }
    double a[3], b[3], c1[3], c2[3];
    for (int i = 0; i < 3; i++) {
      a[i] = du * Suv[i] + dv * Svv[i];
      b[i] = du * Suu[i] + dv * Suv[i];
    }
    AF_CrossProduct(Su, a, c1, nullptr);
    AF_CrossProduct(b, Sv, c2, nullptr);
    for (int i = 0; i < 3; i++) N[i] = c1[i] + c2[i];
    flag = 1;
  }
  const double len = AF_VectorLength(3, N);
  if (len == 0.0) return -1;
  for (int i = 0; i < 3; i++) N[i] /= len;
  return flag;
}

/* Unit tangent and curvature vector from the first two derivatives.
 * Returns 0; -2 when D1 is zero and D2 not (T along D2, K zero); -1 when both
 * are zero. */
int AF_EvCurvature(int dim, const double *D1, const double *D2, double *T,
                   double *K) {
  AF_ScratchArray<double, 16> scratch(T ? 0 : (size_t)dim);
  double *t = T ? T : scratch.data();
  const double len = t ? AF_VectorLength(dim, D1) : 0.0;
  if (!t) return -1; /* the heap refused scratch for a large dimension */
  if (len > 0.0) {
    for (int i = 0; i < dim; i++) t[i] = D1[i] / len;
    if (K) {
      const double d = AF_DotProduct(dim, D2, t), l2 = len * len;
      for (int i = 0; i < dim; i++) K[i] = (D2[i] - d * t[i]) / l2;
    }
    return 0;
  }
  const double len2 = D2 ? AF_VectorLength(dim, D2) : 0.0;
  if (len2 > 0.0) {
    for (int i = 0; i < dim; i++) t[i] = D2[i] / len2;
    if (K)
      for (int i = 0; i < dim; i++) K[i] = 0.0;
    return -2;
  }
  for (int i = 0; i < dim; i++) t[i] = 0.0;
  if (K)
    for (int i = 0; i < dim; i++) K[i] = 0.0;
  return -1;
}

int AF_CurvatureToSecondDer(int dim, const double *D1, const double *K,
                            double *D2) {
  const double s = AF_DotProduct(dim, D1, D1);
  for (int i = 0; i < dim; i++) D2[i] = s * K[i];
  return 0;
}

int AF_BezierCv1FromDer(int dim, int order, const double *P0, const double *D1,
                        double *P1) {
  const double r = 1.0 / (double)(order - 1);
  for (int i = 0; i < dim; i++) P1[i] = P0[i] + D1[i] * r;
  return 0;
}

int AF_BezierCv2FromDer(int dim, int order, const double *P0, const double *P1,
                        const double *D2, double *P2) {
  const double r = 1.0 / ((double)(order - 2) * (double)(order - 1));
  for (int i = 0; i < dim; i++) P2[i] = 2.0 * P1[i] - P0[i] + D2[i] * r;
  return 0;
}

int AF_SetBezierEndCurvature(int dim, int order, const double *P0,
                             const double *P1, const double *K, double *P2) {
  AF_ScratchArray<double, 32> scratch(2 * (size_t)dim);
  if (!scratch.ok()) {
    AF_Error(__FILE__, __LINE__, "AF_SetBezierEndCurvature: out of memory");
    return AF_OUT_OF_MEMORY;
  }
  double *D1 = scratch.data(), *D2 = scratch.data() + dim;
  for (int i = 0; i < dim; i++) D1[i] = (double)(order - 1) * (P1[i] - P0[i]);
  AF_CurvatureToSecondDer(dim, D1, K, D2);
  return AF_BezierCv2FromDer(dim, order, P0, P1, D2, P2);
}

void AF_IdentityMatrix(int n, double *M) {
  if (n < 1 || !M) return;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) M[(size_t)i * n + j] = (i == j) ? 1.0 : 0.0;
}

/* Weights of the power coefficients in the Bezier cvs for degrees 1 to 3.
 * Returns 0 or AF_ILLEGAL_INPUT (M cleared for a bad degree). */
int AF_PowerToBezierMatrix(int degree, double M[4][4]) {
  AF_CHECK(!(!M));
  memset(M, 0, 16 * sizeof(double));
  AF_CHECK(!(degree < 1 || degree > 3));
  static const double rows[3][4][4] = {
      {{1, 0}, {1, 1}},
      {{1, 0, 0}, {1, 0.5, 0}, {1, 1, 1}},
      {{1, 0, 0, 0}, {1, 1.0 / 3.0, 0, 0}, {1, 2.0 / 3.0, 1.0 / 3.0, 0}, {1, 1, 1, 1}}};
  for (int i = 0; i <= degree; i++)
    for (int j = 0; j <= degree; j++) M[i][j] = rows[degree - 1][i][j];
  return 0;
}

/* Foot of the perpendicular from P (null: the origin) on the plane.
 * Returns 0, or AF_ILLEGAL_INPUT (no report) for a zero normal. */
int AF_ProjectPointToPlane(const double plane[4], const double *P,
                           double *Out) {
  if (P) {
    Out[0] = P[0];
    Out[1] = P[1];
    Out[2] = P[2];
  } else {
    Out[0] = Out[1] = Out[2] = 0.0;
  }
  const double q = plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2];
  if (q == 0.0) return AF_ILLEGAL_INPUT;
  const double s =
      -(plane[0] * Out[0] + plane[1] * Out[1] + plane[2] * Out[2] + plane[3]) / q;
  for (int i = 0; i < 3; i++) Out[i] += s * plane[i];
  return 0;
}

double AF_DegreesToRadians(double angle) { return angle * (AF_PI / 180.0); }
double AF_GradiansToRadians(double angle) { return angle * (AF_PI / 200.0); }

/* Normal curvature vector Kn = (K . N) N of a surface in the tangent
 * direction T, with K the curvature of the surface curve whose velocity is
 * T = du Su + dv Sv (least squares) and whose second derivative is
 * du^2 Suu + 2 du dv Suv + dv^2 Svv; the tangential second-order terms do
 * not reach the normal component.  All vectors 3D, N unit.  Returns the
 * result of AF_EvCurvature, or the negative code of the tangent
 * decomposition (Kn cleared). */
int AF_EvSrfNormalCurvature(const double *Su, const double *Sv,
                            const double *Suu, const double *Suv,
                            const double *Svv, const double *N,
                            const double *T, double *Kn) {
  double du, dv, residual, pivot_ratio;
  const int rc = AF_SolveVectorCombination(Su, Sv, T[0], T[1], T[2], &du, &dv, &residual,
                                           &pivot_ratio);
  if (rc < 0) {
    Kn[0] = Kn[1] = Kn[2] = 0.0;
    return rc;
  }
  double D2[3], unit[3], K[3];
  for (int i = 0; i < 3; i++) D2[i] = du * du * Suu[i] + 2.0 * du * dv * Suv[i] + dv * dv * Svv[i];
  const int result = AF_EvCurvature(3, T, D2, unit, K);
  const double k = AF_DotProduct(3, K, N);
  for (int i = 0; i < 3; i++) Kn[i] = k * N[i];
  return result;
}
