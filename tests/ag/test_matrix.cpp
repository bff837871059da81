// Row-pointer matrices: inversion and Jacobi eigenvectors against numpy,
// rotations against their defining properties, point transforms, the
// nearest signed axis permutation, identity and transposition.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"

namespace {

/* An n by n matrix with row pointers, filled from row-major values. */
struct Matrix {
  int n;
  std::vector<double> values;
  std::vector<double *> rows;
  Matrix(int n_, std::vector<double> v = {}) : n(n_), values(v), rows(n_) {
    values.resize((size_t)n * n, 0.0);
    for (int i = 0; i < n; i++) rows[i] = &values[(size_t)i * n];
  }
  double **r() { return rows.data(); }
  double at(int i, int j) const { return values[(size_t)i * n + j]; }
};

TEST(Matrix, InverseMatchesNumpy) {
  struct Case {
    std::vector<double> a, inverse;
    double det;
  } cases[] = {
      {{4, -2, 1, 0.5, 3, 6, -4, 2, 2, 1, 8, -1, 1, -3, 2, 5},
       {0.21772505233775297, 0.050942079553384506, 0.008374040474528964,
        -0.040474528960223306, -0.11304954640614097, 0.10816468946266573,
        0.07257501744591767, -0.017445917655268667, -0.05163991625959526,
        -0.01849267271458479, 0.11339846475924635, 0.03524075366364271,
        -0.09071877180739707, 0.062107466852756456, -0.003489183531053735,
        0.18353105373342637},
       1432.9999999999989},
      // A zero in the first pivot position forces a row exchange.
      {{0, 2, 1, 1, 0, 3, 4, -1, 0},
       {0.13043478260869565, -0.043478260869565216, 0.2608695652173913,
        0.5217391304347826, -0.17391304347826086, 0.043478260869565216,
        -0.043478260869565216, 0.34782608695652173, -0.08695652173913043},
       23.0},
  };
  for (const Case &c : cases) {
    const int n = c.det == 23.0 ? 3 : 4;
    Matrix A(n, c.a), B(n);
    double det = 0.0;
    ASSERT_EQ(ag_m_invert(A.r(), n, B.r(), &det), 0);
    EXPECT_NEAR(det, c.det, 1e-12 * fabs(c.det));
    for (int k = 0; k < n * n; k++) EXPECT_NEAR(B.values[k], c.inverse[k], 1e-15);
  }
}

TEST(Matrix, SingularMatrices) {
  Matrix zero(3), B(3);
  double det = 5.0;
  EXPECT_EQ(ag_m_invert(zero.r(), 3, B.r(), &det), 1);
  EXPECT_EQ(det, 0.0);
  Matrix rank2(3, {1, 2, 3, 2, 4, 6, 1, 0, 1});
  det = 5.0;
  EXPECT_EQ(ag_m_invert(rank2.r(), 3, B.r(), &det), 1);
  EXPECT_EQ(det, 0.0);
}

TEST(Matrix, JacobiMatchesNumpy) {
  Matrix S(4, {4, 1, -2, 0.5, 1, 3, 0, 1, -2, 0, 5, -1.5, 0.5, 1, -1.5, 2}), V(4);
  int failure = -1;
  ag_m_jacobi_eigen(S.r(), V.r(), 4, 100, 1e-14, &failure);
  EXPECT_EQ(failure, 0);
  // numpy.linalg.eigh: ascending eigenvalues, eigenvectors as columns.
  const double w[4] = {0.77791373587462, 2.52305533077922, 3.5063645557307375,
                       7.192666377615419};
  const double v[4][4] = {
      {-0.2710272567572383, -0.7212113858081273, 0.28172928034121747, -0.5718627245010699},
      {0.45887723554751886, 0.30870474772887363, 0.806363554341934, -0.20954922966921719},
      {-0.3943573691449628, -0.2347482064569619, 0.5043637170560643, 0.7314320104313821},
      {-0.7486375452727287, 0.5739763020156954, 0.12658464261059704, -0.3067072851882684}};
  for (int k = 0; k < 4; k++) {
    // Find our eigenvalue k on the diagonal and compare its column up to
    // sign.
    int j = 0;
    while (j < 4 && fabs(S.at(j, j) - w[k]) > 1e-12) j++;
    ASSERT_LT(j, 4) << "eigenvalue " << w[k];
    const double sign = V.at(0, j) * v[0][k] < 0 ? -1.0 : 1.0;
    for (int i = 0; i < 4; i++) EXPECT_NEAR(sign * V.at(i, j), v[i][k], 1e-12);
  }
  Matrix T(2, {1, 1, 1, 1}), W(2);
  ag_m_jacobi_eigen(T.r(), W.r(), 2, 0, 0.0, &failure);
  EXPECT_EQ(failure, 0);  // one rotation diagonalises a 2 by 2 exactly
  Matrix R(3, {2, 1, 1, 1, 2, 1, 1, 1, 2}), X(3);
  ag_m_jacobi_eigen(R.r(), X.r(), 3, 0, -1.0, &failure);
  EXPECT_EQ(failure, 1);  // a negative tolerance is never met
}

TEST(Matrix, RotationAboutAPoint) {
  Matrix M(4);
  const double axis[3] = {0, 0, 1}, point[3] = {1, 0, 0};
  ag_m_rot_about(point, axis, M_PI / 2, M.r());
  const double p[3] = {2, 0, 0};
  double q[3];
  ASSERT_EQ(ag_m_xform_pt(M.r(), p, q, 3, 3), 0);
  EXPECT_NEAR(q[0], 1.0, 1e-15);
  EXPECT_NEAR(q[1], 1.0, 1e-15);
  EXPECT_NEAR(q[2], 0.0, 1e-15);
  // A general axis: points on it stay, others keep their distance to it
  // and turn counter-clockwise looking down the axis.
  const double a[3] = {1 / sqrt(3.0), 1 / sqrt(3.0), 1 / sqrt(3.0)};
  const double o[3] = {0.5, -1, 2};
  ag_m_rot_about(o, a, 2 * M_PI / 3, M.r());
  double on[3] = {o[0] + 2 * a[0], o[1] + 2 * a[1], o[2] + 2 * a[2]};
  ASSERT_EQ(ag_m_xform_pt(M.r(), on, q, 3, 3), 0);
  for (int i = 0; i < 3; i++) EXPECT_NEAR(q[i], on[i], 1e-14);
  // 120 degrees about (1,1,1) permutes the axes cyclically: x -> y.
  const double x[3] = {o[0] + 1, o[1], o[2]};
  ag_m_xform_pt(M.r(), x, q, 3, 3);
  EXPECT_NEAR(q[0], o[0], 1e-14);
  EXPECT_NEAR(q[1], o[1] + 1, 1e-14);
  EXPECT_NEAR(q[2], o[2], 1e-14);
}

TEST(Matrix, ProjectivePointTransform) {
  Matrix M(3, {2, 0, 1, 0, 1, 0, 0, 1, 1});
  const double p[2] = {1, 1};
  double q[2];
  EXPECT_EQ(ag_m_xform_pt(M.r(), p, q, 2, 2), 0);
  EXPECT_EQ(q[0], 1.5);  // (3, 1) divided by w = 2
  EXPECT_EQ(q[1], 0.5);
  const double at_infinity[2] = {0, -1};
  EXPECT_EQ(ag_m_xform_pt(M.r(), at_infinity, q, 2, 2), -1);
  EXPECT_EQ(q[0], 1.0);  // the undivided affine part
  EXPECT_EQ(q[1], -1.0);
}

TEST(Matrix, AxisPermutation) {
  struct Case {
    std::vector<double> frame;
    int perm[3], signs[3];
  } cases[] = {
      {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 1, 2}, {1, 1, 1}},
      // Columns are the frame's axes: x along -y, y along x, z along z.
      {{0.1, 0.98, 0, -0.99, 0.05, 0, 0, 0, 1}, {1, 0, 2}, {-1, 1, 1}},
      // A left-handed frame keeps its handedness.
      {{0, 1, 0, 1, 0, 0, 0, 0, 1}, {1, 0, 2}, {1, 1, 1}},
  };
  for (const Case &c : cases) {
    Matrix F(3, c.frame);
    int perm[3], signs[3];
    ag_m_axis_perm(F.r(), perm, signs);
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(perm[i], c.perm[i]) << i;
      EXPECT_EQ(signs[i], c.signs[i]) << i;
    }
  }
}

TEST(Matrix, IdentityTransposeProduct) {
  Matrix I(3);
  EXPECT_EQ(ag_m_identity(I.r(), 3), 0);
  EXPECT_EQ(I.at(1, 1), 1.0);
  EXPECT_EQ(ag_m_identity(nullptr, 3), -1);
  EXPECT_EQ(ag_m_identity(I.r(), 0), -1);
  double *holes[2] = {I.rows[0], nullptr};
  EXPECT_EQ(ag_m_identity(holes, 2), -1);
  Matrix A(3, {1, 2, 3, 4, 5, 6, 7, 8, 9}), P(3);
  ag_m_mult(A.r(), I.r(), P.r(), 3, 3, 3);
  EXPECT_EQ(P.values, A.values);
  ag_m_transpose(A.r(), 3, 3, A.r());
  EXPECT_EQ(A.at(0, 2), 7.0);
  EXPECT_EQ(A.at(2, 0), 3.0);
  const double x[3] = {1, 0, -1};
  double out[3];
  ag_m_vec(A.r(), x, out, 3, 3);
  EXPECT_EQ(out[0], 1.0 - 7.0);
}

}  // namespace
