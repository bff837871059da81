/* ag_matrix.cpp: square and rectangular matrices held as arrays of row
 * pointers: identity, products, point transforms, transposition,
 * rotations, Jacobi eigenvalues, the nearest signed axis permutation and
 * Gauss-Jordan inversion.  Work matrices live on the stack. */
#include <math.h>

#include "ag/ag.h"

// Works on row-pointer arrays supplied by the caller and hands results back through output
// arguments. Points are columns multiplied from the left, so a translation sits in the last column
// and the bottom row gives the homogeneous weight. Rotation about a point is composed from the
// axis rotation, the identity and the product, while the eigenvalue loop picks a pivot and leaves
// the rotation to a separate step. The eigenvalue and inversion routines overwrite their input A,
// so a caller that still needs it passes a copy.
int ag_m_identity(double **rows, int n) {
  if (!rows || n < 1) return -1;
  for (int i = 0; i < n; i++) {
    if (!rows[i]) return -1;
    for (int j = 0; j < n; j++) rows[i][j] = i == j ? 1.0 : 0.0;
  }
  return 0;
}

// A is n by m, B is m by p. P must not share storage with either, because its entries are written
// while later sums still read A and B.
void ag_m_mult(double **A, double **B, double **P, int n, int m, int p) {
  for (int i = 0; i < n; i++)
    for (int j = 0; j < p; j++) {
      double s = 0.0;
      for (int k = 0; k < m; k++) s += A[i][k] * B[k][j];
      P[i][j] = s;
    }
}

// Takes count rows of n entries. out must not overlap x, since out[0] is stored before row 1 is
// multiplied.
void ag_m_vec(double **rows, const double *x, double *out, int n, int count) {
  for (int i = 0; i < count; i++) out[i] = ag_v_dot(rows[i], x, n);
}

void ag_m_vec_mult(double **rows, const double *x, double *out, int count,
                   int n) {
  ag_m_vec(rows, x, out, n, count);
}

void ag_m_affine_pt(double **M, const double *p, double *out, int n,
                    int count) {
  for (int i = 0; i < count; i++) out[i] = ag_v_dot(M[i], p, n) + M[i][n];
}

// Row count of M supplies the weight w. For example, an affine result of (4, 6) with w = 2 becomes
// (2, 3). When w is zero the return is -1 and out keeps the undivided values.
int ag_m_xform_pt(double **M, const double *p, double *out, int n, int count) {
  const double w = ag_v_dot(M[count], p, n) + M[count][n];
  ag_m_affine_pt(M, p, out, n, count);
  if (w == 0.0) return -1;
  for (int i = 0; i < count; i++) out[i] /= w;
  return 0;
}

// The in-place branch swaps pairs across the diagonal and therefore needs n == m. It is chosen by
// comparing the row-pointer arrays, so distinct arrays must not lead to the same storage.
void ag_m_transpose(double **A, int n, int m, double **B) {
  if (A == B) {
    for (int i = 0; i < n; i++)
      for (int j = i + 1; j < m; j++) {
        const double x = A[i][j];
        A[i][j] = A[j][i];
        A[j][i] = x;
      }
    return;
  }
  for (int i = 0; i < n; i++)
    for (int j = 0; j < m; j++) B[j][i] = A[i][j];
}

// The axis must have unit length, as it is not normalised here, and the angle is in radians. A
// quarter turn about (0, 0, 1) has c = 0, s = 1, t = 1, which takes (1, 0, 0) to (0, 1, 0).
void ag_m_rot_axis(const double *axis, double angle, double **M) {
  const double c = cos(angle), s = sin(angle), t = 1.0 - c;
  const double x = axis[0], y = axis[1], z = axis[2];
  M[0][0] = c + t * x * x;
  M[0][1] = t * x * y - s * z;
  M[0][2] = t * x * z + s * y;
  M[1][0] = t * y * x + s * z;
  M[1][1] = c + t * y * y;
  M[1][2] = t * y * z - s * x;
  M[2][0] = t * z * x - s * y;
  M[2][1] = t * z * y + s * x;
  M[2][2] = c + t * z * z;
  for (int i = 0; i < 3; i++) {
    M[i][3] = 0.0;
    M[3][i] = 0.0;
  }
  M[3][3] = 1.0;
}

void ag_m_rot_about(const double *point, const double *axis, double angle,
                    double **M) {
  double r[4][4], w[4][4];
  double *R[4] = {r[0], r[1], r[2], r[3]};
  double *W[4] = {w[0], w[1], w[2], w[3]};
  ag_m_rot_axis(axis, angle, R);
  ag_m_identity(W, 4);
  for (int i = 0; i < 3; i++) W[i][3] = -point[i];
  ag_m_mult(R, W, M, 4, 4, 4);  // R T(-p)
  // T(p) (R T(-p)): the last row is (0, 0, 0, 1), so T(p) only adds p to
  // the translation column.
  for (int i = 0; i < 3; i++) M[i][3] += point[i];
}

void ag_m_jacobi_rot(double **V, double **A, int p, int q, int n) {
  const double apq = A[p][q];
  if (apq == 0.0) return;
  const double theta = (A[q][q] - A[p][p]) / (2.0 * apq);
  // This is the smaller root of t*t + 2*theta*t - 1 = 0, so the turn never exceeds 45 degrees. For
  // [[2, 1], [1, 2]], theta is 0 and t is 1, which leaves 1 and 3 on the diagonal.
  const double t = (theta >= 0.0 ? 1.0 : -1.0) /
                   (fabs(theta) + sqrt(theta * theta + 1.0));
  const double c = 1.0 / sqrt(t * t + 1.0), s = t * c;
  for (int k = 0; k < n; k++) {  // columns p and q: A J
    const double a = A[k][p], b = A[k][q];
    A[k][p] = c * a - s * b;
    A[k][q] = s * a + c * b;
  }
  for (int k = 0; k < n; k++) {  // rows p and q: J^T A J
    const double a = A[p][k], b = A[q][k];
    A[p][k] = c * a - s * b;
    A[q][k] = s * a + c * b;
  }
  // Stored exactly, so that rounding residue cannot be picked as a pivot again.
  A[p][q] = A[q][p] = 0.0;
  for (int k = 0; k < n; k++) {
    const double a = V[k][p], b = V[k][q];
    V[k][p] = c * a - s * b;
    V[k][q] = s * a + c * b;
  }
}

// A must be symmetric, since only its lower triangle is searched. On return its diagonal holds the
// eigenvalues, unsorted, and column k of V belongs to A[k][k].
void ag_m_jacobi_eigen(double **A, double **V, int n, int limit, double tol,
                       int *failure) {
  *failure = 0;
  ag_m_identity(V, n);
  for (int rotations = 0;; rotations++) {
    int p = 0, q = 0;
    double largest = -1.0;
    for (int i = 1; i < n; i++)
      for (int j = 0; j < i; j++)
        if (fabs(A[i][j]) > largest) {
          largest = fabs(A[i][j]);
          p = j;
          q = i;
        }
    if (largest <= tol) return;
    // Convergence is tested first, and the comparison lets limit + 1 rotations run before failure
    // is set.
    if (rotations > limit) {
      *failure = 1;
      return;
    }
    ag_m_jacobi_rot(V, A, p, q, n);
  }
}

// Maximises the sum of the signed diagonal entries over the 24 signed orders whose handedness
// matches the frame. Rows (0,1,0), (-1,0,0), (0,0,1) give perm 1, 0, 2 with signs -1, 1, 1 and
// score 3, against 1 for the identity.
void ag_m_axis_perm(double **frame, int *perm, int *signs) {
  const double det = ag_v_triple(frame[0], frame[1], frame[2]);
  const int s = det < 0.0 ? -1 : 1;
  perm[0] = 0, perm[1] = 1, perm[2] = 2;
  signs[0] = signs[1] = signs[2] = 1;
  double best = frame[0][0] + frame[1][1] + frame[2][2];
  static const int kSign[2] = {1, -1};
  for (int p0 = 0; p0 < 3; p0++)
    for (int p1 = 0; p1 < 3; p1++) {
      if (p1 == p0) continue;
      const int p2 = 3 - p0 - p1;
      // The parity of (p0, p1, p2): even for the cyclic orders.
      const int parity = (p1 == (p0 + 1) % 3) ? 1 : -1;
      for (int a = 0; a < 2; a++)
        for (int b = 0; b < 2; b++)
          for (int c = 0; c < 2; c++) {
            const int s0 = kSign[a], s1 = kSign[b], s2 = kSign[c];
            if (parity * s0 * s1 * s2 != s) continue;
            const double score =
                s0 * frame[p0][0] + s1 * frame[p1][1] + s2 * frame[p2][2];
            if (score > best) {
              best = score;
              perm[0] = p0, perm[1] = p1, perm[2] = p2;
              signs[0] = s0, signs[1] = s1, signs[2] = s2;
            }
          }
    }
}

// Reduces A to the identity while applying the same row operations to B. Returns 1 with a zero
// determinant when a column has no usable pivot, leaving both matrices partly reduced. det may be
// null.
int ag_m_invert(double **A, int n, double **B, double *det) {
  const double tol = 100.0 * ag_mach_eps;
  double d = 1.0;
  ag_m_identity(B, n);
  for (int k = 0; k < n; k++) {
    double sum = 0.0;
    int pivot_row = k;
    for (int i = k; i < n; i++) {
      sum += fabs(A[i][k]);
      if (fabs(A[i][k]) > fabs(A[pivot_row][k])) pivot_row = i;
    }
    const double floor_sum = (k == 0 ? tol * tol : tol) * (n - k);
    if (sum < floor_sum) {
      if (det) *det = 0.0;
      return 1;
    }
    // Columns left of k are already zero in both rows, so A is swapped from k on, but B needs its
    // whole rows exchanged.
    if (pivot_row != k) {
      for (int j = k; j < n; j++) {
        const double x = A[k][j];
        A[k][j] = A[pivot_row][j];
        A[pivot_row][j] = x;
      }
      ag_v_swap(B[k], B[pivot_row], n);
      d = -d;  // a row exchange changes the determinant's sign
    }
    // Equilibrate the rows still to be pivoted so that their column sums
    // stay near their count.
    const double f = (n - k) / sum;
    // Each scaled row multiplies the determinant by f, hence the division of d. With three rows
    // left and sum 6, f is 0.5 and two rows are scaled. The pivot row is skipped because it is
    // divided by its pivot next.
    for (int i = k + 1; i < n; i++) {
      for (int j = k; j < n; j++) A[i][j] *= f;
      ag_v_scale(f, B[i], B[i], n);
      d /= f;
    }
    const double pivot = A[k][k];
    for (int j = k + 1; j < n; j++) A[k][j] /= pivot;
    ag_v_scale(1.0 / pivot, B[k], B[k], n);
    A[k][k] = 1.0;
    d *= pivot;
    for (int i = 0; i < n; i++) {
      if (i == k) continue;
      // Saved first, because the j == k step overwrites this entry.
      const double e = A[i][k];
      if (e == 0.0) continue;
      for (int j = k; j < n; j++) {
        A[i][j] -= e * A[k][j];
        if (fabs(A[i][j]) < tol) A[i][j] = 0.0;
      }
      for (int j = 0; j < n; j++) {
        B[i][j] -= e * B[k][j];
        if (fabs(B[i][j]) < tol) B[i][j] = 0.0;
      }
    }
  }
  if (det) *det = d;
  return 0;
}
