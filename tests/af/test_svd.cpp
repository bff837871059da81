// Tests of the singular value decomposition: the defining identities on
// random matrices, singular values against numpy, rank deficiency, limits,
// failures and the release of scratch vectors.
#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "af_malloc_fail.h"
#include "af_test_util.h"

namespace {

// A decomposition run on a copy of a row-major matrix.
struct Svd {
  // rc keeps the return code of AF_NRsvd. The tests compare it before or instead of reading the
  // factors.
  int m = 0, n = 0, rc = 0;
  std::vector<double> a;  // input
  std::vector<double> u;  // m x n
  std::vector<double> w;  // n
  std::vector<double> v;  // n x n
  // All three accessors step by n, because a and u are m x n and v is n x n, each stored row by
  // row. The cast makes the product size_t before the multiplication.
  double U(int i, int j) const { return u[(size_t)i * n + j]; }
  double V(int i, int j) const { return v[(size_t)i * n + j]; }
  double A(int i, int j) const { return a[(size_t)i * n + j]; }
};

// AF_NRsvd works in place and leaves U where A was, so the input goes into a separate row-pointer
// matrix while s.a keeps the original for the reconstruction check. Results are copied out
// whatever the return code is.
Svd Decompose(int m, int n, const std::vector<double> &a, int max_it = 30) {
  Svd s;
  s.m = m;
  s.n = n;
  s.a = a;
  double **A = AF_AllocateMatrix(m, n);
  double **V = AF_AllocateMatrix(n, n);
  // The fill is negative so that an entry the routine never writes fails the later checks for
  // non-negative singular values.
  s.w.assign(n, -7.0);
  for (int i = 0; i < m; i++)
    for (int j = 0; j < n; j++) A[i][j] = a[(size_t)i * n + j];
  s.rc = AF_NRsvd(max_it, m, n, A, s.w.data(), V);
  // A now holds U. Pushing row by row gives the layout that U(i, j) and V(i, j) index.
  for (int i = 0; i < m; i++)
    for (int j = 0; j < n; j++) s.u.push_back(A[i][j]);
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) s.v.push_back(V[i][j]);
  AF_FreeMatrix(&A);
  AF_FreeMatrix(&V);
  return s;
}

// An empty vector gives 0.
double MaxAbs(const std::vector<double> &a) {
  double r = 0.0;
  for (double x : a) r = std::max(r, fabs(x));
  return r;
}

// Largest deviation of U diag(w) V^T from A.
double ReconstructionError(const Svd &s) {
  double err = 0.0;
  for (int i = 0; i < s.m; i++)
    for (int j = 0; j < s.n; j++) {
      double x = 0.0;
      // V is stored untransposed, so the product with its transpose reads V(j, k), with the column
      // k shared by U, w and V.
      for (int k = 0; k < s.n; k++) x += s.U(i, k) * s.w[k] * s.V(j, k);
      err = std::max(err, fabs(x - s.A(i, j)));
    }
  return err;
}

// Largest deviation of the Gram matrix of the columns of M (rows x n) from
// the identity.
double OrthonormalityError(int rows, int n,
                           const std::function<double(int, int)> &M) {
  // Entry (p, q) of the Gram matrix is the dot product of columns p and q: 1 on the diagonal and 0
  // elsewhere when the columns are orthonormal. For a 5 x 3 U this compares nine sums of five
  // products.
  double err = 0.0;
  for (int p = 0; p < n; p++)
    for (int q = 0; q < n; q++) {
      double g = 0.0;
      for (int r = 0; r < rows; r++) g += M(r, p) * M(r, q);
      err = std::max(err, fabs(g - (p == q ? 1.0 : 0.0)));
    }
  return err;
}

// The argument is a copy, so the caller's w keeps the order that pairs w[j] with column j of U and
// V.
std::vector<double> Sorted(std::vector<double> w) {
  std::sort(w.begin(), w.end(), std::greater<double>());
  return w;
}

}  // namespace

TEST(Svd, RandomMatricesSatisfyTheDefiningIdentities) {
  struct Shape {
    int m, n;
    double scale;
  };
  // Every shape here has m >= n, which the orthonormality check on U needs: n columns of length m
  // cannot be orthonormal when n > m.
  const Shape shapes[] = {{2, 2, 1.0},   {3, 3, 1.0},  {5, 3, 1.0},
                          {8, 8, 1.0},   {20, 7, 1.0}, {12, 12, 1e6},
                          {6, 6, 1e-9},  {30, 17, 1.0}, {4, 2, 1.0}};
  // The fixed seed lets a failing trial be reproduced from its trace.
  std::mt19937 rng(1234);
  std::uniform_real_distribution<double> uni(-1.0, 1.0);
  for (const Shape &sh : shapes) {
    for (int trial = 0; trial < 5; trial++) {
      SCOPED_TRACE(testing::Message() << sh.m << "x" << sh.n << " scale "
                                      << sh.scale << " trial " << trial);
      std::vector<double> a((size_t)sh.m * sh.n);
      for (double &x : a) x = sh.scale * uni(rng);
      const Svd s = Decompose(sh.m, sh.n, a);
      ASSERT_EQ(0, s.rc);
      // Rounding error in the product grows with the size of the entries, so the bound does too:
      // 12 x 12 at scale 1e6 gets 1.2e-6, and 6 x 6 at 1e-9 gets 6e-22. The columns of U and V
      // have unit length at any scale, so their bounds leave the scale out.
      const double tol = 1e-13 * sh.scale * std::max(sh.m, sh.n);
      for (double wj : s.w) EXPECT_GE(wj, 0.0);
      EXPECT_LE(ReconstructionError(s), tol);
      EXPECT_LE(OrthonormalityError(sh.m, sh.n,
                                    [&](int r, int c) { return s.U(r, c); }),
                1e-13 * sh.m);
      EXPECT_LE(OrthonormalityError(sh.n, sh.n,
                                    [&](int r, int c) { return s.V(r, c); }),
                1e-13 * sh.n);
    }
  }
}

TEST(Svd, SingularValuesMatchNumpy) {
  // Reference values from numpy.linalg.svd (Debian python3-numpy).
  struct Case {
    const char *name;
    int m, n;
    std::vector<double> a;
    std::vector<double> sigma;  // descending
    double rel_tol;
  };
  // The Hilbert matrix is badly conditioned: its largest singular value here is about 1.5e7 times
  // the smallest.
  std::vector<double> hilbert;
  for (int i = 0; i < 6; i++)
    for (int j = 0; j < 6; j++) hilbert.push_back(1.0 / (i + j + 1));
  const Case cases[] = {
      {"4x3",
       4,
       3,
       {4, -2, 1, 3, 6, -4, 2, 1, 8, -1, 5, 2},
       {9.386678264427111, 8.072904081540182, 5.264835310850995},
       1e-14},
      {"hilbert6",
       6,
       6,
       hilbert,
       {1.6188998589243391e+00, 2.4236087057520952e-01,
        1.6321521319875808e-02, 6.1574835418264095e-04,
        1.2570757122647529e-05, 1.0827994845022364e-07},
       1e-14},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Svd s = Decompose(c.m, c.n, c.a);
    ASSERT_EQ(0, s.rc);
    const std::vector<double> w = Sorted(s.w);
    // The tolerance is relative to the largest singular value, not to each one. For hilbert6 that
    // is about 1.6e-14 absolute, so the smallest value, 1.08e-7, is held to roughly seven digits.
    for (size_t k = 0; k < w.size(); k++)
      EXPECT_NEAR(c.sigma[k], w[k], c.rel_tol * c.sigma[0]) << "k " << k;
  }
}

TEST(Svd, WideMatrixReproducesTheInput) {
  // m < n: the extra singular values are 0 and A = U diag(w) V^T still
  // holds.  numpy gives the three non-zero values.
  const std::vector<double> a = {1, 2, 3, 4, 5, 2, 0, 1, -1, 3, 0, 1, 1, 2, -2};
  const Svd s = Decompose(3, 5, a);
  ASSERT_EQ(0, s.rc);
  for (double wj : s.w) EXPECT_GE(wj, 0.0);
  EXPECT_LE(ReconstructionError(s), 1e-13);
  // U is 3 x 5 here, and five columns of length 3 cannot be orthonormal, so V alone is tested for
  // it.
  EXPECT_LE(OrthonormalityError(5, 5, [&](int r, int c) { return s.V(r, c); }),
            1e-13);
  const std::vector<double> w = Sorted(s.w);
  const double sigma[] = {7.785745425568222, 4.158746194749225,
                          1.4446446815401894, 0.0, 0.0};
  for (int k = 0; k < 5; k++) EXPECT_NEAR(sigma[k], w[k], 1e-13) << k;
}

TEST(Svd, RankTwoMatrixHasANullVector) {
  // Third row = 2 * first - second: the null space is spanned by
  // r0 x r1 = (2, -1, 1) / sqrt(6) up to sign.
  const std::vector<double> a = {1, 2, 0, 3, 4, -2, -1, 0, 2};
  const Svd s = Decompose(3, 3, a);
  ASSERT_EQ(0, s.rc);
  // The search assumes no order in w. The index k of the smallest value also selects the column of
  // V that spans the null space.
  int k = 0;
  for (int j = 1; j < 3; j++)
    if (s.w[j] < s.w[k]) k = j;
  EXPECT_LE(s.w[k], 1e-14 * MaxAbs(s.w));
  for (int j = 0; j < 3; j++)
    if (j != k) {
      // The other two values must stay well away from zero, which shows that the rank is two and
      // not lower.
      EXPECT_GT(s.w[j], 0.1);
    }
  const double nv[3] = {2 / sqrt(6.0), -1 / sqrt(6.0), 1 / sqrt(6.0)};
  // A singular vector is fixed only up to sign, so two unit vectors agree when the absolute value
  // of their dot product is 1.
  const double dot = s.V(0, k) * nv[0] + s.V(1, k) * nv[1] + s.V(2, k) * nv[2];
  EXPECT_NEAR(1.0, fabs(dot), 1e-14);
  for (int i = 0; i < 3; i++) {
    // A times the null column must vanish row by row, which tests V against the input without
    // using the expected vector.
    const double r = s.A(i, 0) * s.V(0, k) + s.A(i, 1) * s.V(1, k) +
                     s.A(i, 2) * s.V(2, k);
    EXPECT_NEAR(0.0, r, 1e-14);
  }
}

TEST(Svd, SpecialMatrices) {
  struct Case {
    const char *name;
    int m, n;
    std::vector<double> a;
    std::vector<double> sigma;  // descending
  };
  // The expected values follow by hand. A negative diagonal gives absolute values. The rank-one
  // rows are 1, 2 and -1 times (1, 2, 2), so sigma is sqrt(1 + 4 + 1) * 3. Eight ones in two equal
  // columns give sqrt(8).
  const Case cases[] = {
      {"identity 2x2", 2, 2, {1, 0, 0, 1}, {1, 1}},
      {"zero 3x2", 3, 2, {0, 0, 0, 0, 0, 0}, {0, 0}},
      {"negative diagonal", 3, 3, {-2, 0, 0, 0, 3, 0, 0, 0, -0.5}, {3, 2, 0.5}},
      {"rank one", 3, 3, {1, 2, 2, 2, 4, 4, -1, -2, -2}, {sqrt(6.0) * 3, 0, 0}},
      {"duplicate columns", 4, 2, {1, 1, 1, 1, 1, 1, 1, 1}, {sqrt(8.0), 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Svd s = Decompose(c.m, c.n, c.a);
    ASSERT_EQ(0, s.rc);
    const std::vector<double> w = Sorted(s.w);
    for (size_t k = 0; k < w.size(); k++) {
      EXPECT_GE(w[k], 0.0);
      // The floor of 1.0 keeps the tolerance above zero for the zero matrix, whose largest
      // singular value is 0.
      EXPECT_NEAR(c.sigma[k], w[k], 1e-14 * std::max(1.0, c.sigma[0]));
    }
    EXPECT_LE(ReconstructionError(s), 1e-14 * std::max(1.0, c.sigma[0]));
    EXPECT_LE(OrthonormalityError(c.n, c.n,
                                  [&](int r, int q) { return s.V(r, q); }),
              1e-14);
  }
}

TEST(Svd, TooSmallShapesTouchNothing) {
  // Each shape has at least one dimension below 2. The 3 x 3 buffers hold known values, so a write
  // to a sampled entry would show afterwards.
  const int shapes[][2] = {{1, 3}, {3, 1}, {1, 1}, {0, 2}, {2, -1}};
  double a0[3] = {5, 6, 7}, a1[3] = {8, 9, 10}, a2[3] = {1, 2, 3};
  double *A[3] = {a0, a1, a2};
  double v0[3] = {4, 4, 4};
  // All rows of V share one array, which is enough because the call must return before writing any
  // of them.
  double *V[3] = {v0, v0, v0};
  double w[3] = {-1, -1, -1};
  for (const auto &sh : shapes) {
    EXPECT_EQ(-1, AF_NRsvd(30, sh[0], sh[1], A, w, V));
  }
  EXPECT_EQ(5, a0[0]);
  EXPECT_EQ(10, a1[2]);
  EXPECT_EQ(-1, w[0]);
  EXPECT_EQ(4, v0[1]);
}

TEST(Svd, IterationLimitAndNonFiniteInputFailWithMinusTwo) {
  // A diagonal matrix needs no QR step; a general one does.
  EXPECT_EQ(0, Decompose(3, 3, {2, 0, 0, 0, 5, 0, 0, 0, 1}, 0).rc);
  // With a limit of 0 the off-diagonal entries leave work that no iteration may do, hence -2. The
  // next line gives the same matrix 30 iterations and it succeeds.
  EXPECT_EQ(-2, Decompose(3, 3, {4, 1, 2, 1, 3, 0, 2, 0, 5}, 0).rc);
  EXPECT_EQ(0, Decompose(3, 3, {4, 1, 2, 1, 3, 0, 2, 0, 5}, 30).rc);
  // A NaN never converges: the limit ends the work instead of a crash.
  EXPECT_EQ(-2, Decompose(3, 3, {4, 1, 2, 1, NAN, 0, 2, 0, 5}, 30).rc);
  EXPECT_EQ(-2, Decompose(3, 2, {INFINITY, 1, 2, 1, 3, 0}, 30).rc);
}

TEST(Svd, ScratchAllocationFailureIsReportedAndTouchesNothing) {
  // Above 16 columns the super-diagonal comes from the heap.
  const int m = 2, n = 20;
  // Both matrices are allocated before the failure is armed, so the allocation that fails is the
  // scratch vector inside AF_NRsvd. The inner block ends the failure before the second call, which
  // needs that memory.
  double **A = AF_AllocateMatrix(m, n);
  double **V = AF_AllocateMatrix(n, n);
  ASSERT_TRUE(A && V);
  for (int i = 0; i < m; i++)
    for (int j = 0; j < n; j++) A[i][j] = i + j;
  std::vector<double> w(n, -3.0);
  {
    MessageCapture cap;
    MallocFailure fail;
    EXPECT_EQ(AF_OUT_OF_MEMORY, AF_NRsvd(30, m, n, A, w.data(), V));
    // This confirms that an allocation was really refused. With 16 columns or fewer there would be
    // no heap request to fail.
    EXPECT_TRUE(fail.fired());
    EXPECT_EQ("OUT_OF_MEMORY: e = NULL", cap.Last());
  }
  // A is normally overwritten with U, so finding i + j everywhere shows that the scratch is
  // obtained before any work on the input.
  for (int i = 0; i < m; i++)
    for (int j = 0; j < n; j++) EXPECT_EQ(i + j, A[i][j]);
  EXPECT_EQ(-3.0, w[0]);
  // With memory the same call works and frees its scratch (LeakSanitizer).
  EXPECT_EQ(0, AF_NRsvd(30, m, n, A, w.data(), V));
  AF_FreeMatrix(&A);
  AF_FreeMatrix(&V);
}

TEST(FreeVector, FreesAndNullsAnyPointerAndIgnoresNulls) {
  // The first call must null d through its address. That lets the second call meet a null vector,
  // while the third passes a null address.
  double *d = static_cast<double *>(malloc(4 * sizeof(double)));
  AF_FreeVector(&d);
  EXPECT_EQ(nullptr, d);
  AF_FreeVector(&d);  // already null
  AF_FreeVector(nullptr);
  // A struct pointer shows that the function is not tied to double vectors.
  struct Block {
    int x;
  };
  Block *b = static_cast<Block *>(malloc(sizeof(Block)));
  AF_FreeVector(&b);
  EXPECT_EQ(nullptr, b);
}
