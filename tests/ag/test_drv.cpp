// Derivatives of inverse and composed functions, principal axes and the
// widest point pair, against closed forms: x = t^2, the unit circle as y
// over x, linear reparametrisations, a worked normal-plane composition,
// the inertia of sampled boxes and the parallel-axis rule.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "ag_test_util.h"

namespace {

/* A derivative list of count nodes of dim coordinates from flat values. */
struct DerivList {
  std::vector<std::vector<double>> values;
  std::vector<AG_CPOINT> nodes;
  DerivList(int dim, const std::vector<double> &flat) {
    const size_t count = flat.size() / dim;
    values.resize(count);
    nodes.resize(count);
    for (size_t k = 0; k < count; k++) {
      values[k].assign(flat.begin() + k * dim, flat.begin() + (k + 1) * dim);
      nodes[k].P = values[k].data();
      nodes[k].prev = k ? &nodes[k - 1] : nullptr;
      nodes[k].next = k + 1 < count ? &nodes[k + 1] : nullptr;
    }
  }
  AG_CPOINT *head() { return nodes.empty() ? nullptr : &nodes[0]; }
  const double *at(int k) const { return values[k].data(); }
};

TEST(DrvInverse, SquareRootAtOne) {
  // x = t^2 at t = 1: t = sqrt(x), whose derivatives at x = 1 are
  // 1/2, -1/4, 3/8, -15/16.
  const double f[5] = {1, 2, 2, 0, 0};
  const double want[5] = {1, 0.5, -0.25, 0.375, -15.0 / 16.0};
  for (int n = 0; n <= 4; n++) {
    double g[5] = {9, 9, 9, 9, 9};
    ASSERT_EQ(ag_drv_inverse(f, g, n), 0);
    for (int k = 0; k <= n; k++) EXPECT_DOUBLE_EQ(g[k], want[k]) << "n " << n;
    for (int k = n + 1; k <= 4; k++) EXPECT_EQ(g[k], 9) << "order above n written";
  }
}

TEST(DrvInverse, FlatFirstDerivativeFails) {
  const double f[3] = {2, 0, 1};
  double g[3] = {0, 7, 7};
  EXPECT_EQ(ag_drv_inverse(f, g, 2), -1);
  EXPECT_EQ(g[0], 2);
  EXPECT_EQ(g[1], 7);
  EXPECT_EQ(ag_drv_inverse(f, g, 0), 0);
}

TEST(DrvYOfX, UnitCircleAsYOverX) {
  // X(t) = (cos t, sin t) at t = 0 with x = X . (0, 1) and y = X . (1, 0):
  // y = sqrt(1 - x^2), derivatives 1, 0, -1, 0, -3 at x = 0.
  DerivList D(2, {1, 0, 0, 1, -1, 0, 0, -1, 1, 0});
  const double P[2] = {0, 0}, U[2] = {0, 1}, V[2] = {1, 0};
  const double want[5] = {1, 0, -1, 0, -3};
  for (int n = 0; n <= 4; n++) {
    double values[5], work[5];
    ASSERT_EQ(ag_drv_y_of_x(D.head(), n, P, U, V, values, n % 2 ? work : nullptr, 2), 0);
    for (int k = 0; k <= n; k++) EXPECT_NEAR(values[k], want[k], 1e-15) << n << " " << k;
  }
}

TEST(DrvYOfX, RelativeToPAndRefusals) {
  // The line (t, 3t) + (1, 2), seen from P = (1, 2): y = 3x.
  DerivList D(2, {1, 2, 1, 3, 0, 0});
  const double P[2] = {1, 2}, U[2] = {1, 0}, V[2] = {0, 1};
  double values[3];
  ASSERT_EQ(ag_drv_y_of_x(D.head(), 2, P, U, V, values, nullptr, 2), 0);
  EXPECT_DOUBLE_EQ(values[0], 0);
  EXPECT_DOUBLE_EQ(values[1], 3);
  EXPECT_DOUBLE_EQ(values[2], 0);
  EXPECT_EQ(ag_drv_y_of_x(D.head(), 3, P, U, V, values, nullptr, 2), -1) << "list too short";
  EXPECT_EQ(ag_drv_y_of_x(D.head(), 5, P, U, V, values, nullptr, 2), -1) << "order above 4";
  EXPECT_EQ(ag_drv_y_of_x(D.head(), 1, P, V, U, values, nullptr, 2), 0);
  const double flat[2] = {0, 1};
  EXPECT_EQ(ag_drv_y_of_x(D.head(), 1, P, flat, U, values, nullptr, 1), -1)
      << "x does not move";
}

TEST(FaaDiBruno, LinearInnerFunctionScalesEachOrder) {
  // t(x) = 2x: d^k y / dx^k = 2^k y_k, to the highest order.
  double y[10], g[10] = {0, 2};
  for (int k = 0; k < 10; k++) y[k] = 1.0 + k * 0.5;
  for (int k = 0; k <= 9; k++)
    EXPECT_DOUBLE_EQ(ag_faa_di_bruno(y, g, k), ldexp(y[k], k)) << "order " << k;
  EXPECT_EQ(ag_faa_di_bruno(y, g, 10), 0.0) << "beyond the factorial table";
}

TEST(FaaDiBruno, ExponentialOfSquare) {
  // y = e^t, t = x^2 at x = 1: d^k e^(x^2)/dx^k at 1 is e times 1, 2, 6,
  // 20, 76, 312, 1384, 6512, 32400, 168992 (Hermite-like sums).
  double y[10], g[10] = {1, 2, 2, 0, 0, 0, 0, 0, 0, 0};
  for (double &v : y) v = exp(1.0);
  const double want[10] = {1, 2, 6, 20, 76, 312, 1384, 6512, 32400, 168992};
  for (int k = 0; k <= 9; k++)
    EXPECT_NEAR(ag_faa_di_bruno(y, g, k) / exp(1.0), want[k], 1e-9 * want[k]) << k;
}

TEST(DrvCompose2, WorkedNormalPlaneCase) {
  // B(t) = (t, 0, 0), A(s) = (2s + s^2, s, 0) at s = t = 0: the normal
  // plane of B holds A where 2s + s^2 = t, so A(s(t)) = (t, s(t), 0) with
  // s' = 1/2 and s'' = -1/4.
  DerivList A(3, {0, 0, 0, 2, 1, 0, 2, 0, 0});
  DerivList B(3, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0});
  DerivList out(3, std::vector<double>(9, 7.0));
  int status = 9;
  ag_drv_compose2(A.head(), B.head(), out.head(), 2, 3, &status);
  ASSERT_EQ(status, 0);
  const double want[3][3] = {{0, 0, 0}, {1, 0.5, 0}, {0, -0.25, 0}};
  for (int k = 0; k < 3; k++)
    for (int c = 0; c < 3; c++) EXPECT_DOUBLE_EQ(out.at(k)[c], want[k][c]) << k << c;
}

TEST(DrvCompose2, PerpendicularTangentsAndShortLists) {
  DerivList A(2, {1, 1, 0, 1, 0, 0});
  DerivList B(2, {0, 0, 1, 0, 0, 0, 0, 0});
  DerivList out(2, std::vector<double>(6, 7.0));
  int status = 0;
  ag_drv_compose2(A.head(), B.head(), out.head(), 2, 2, &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out.at(0)[0], 1);
  EXPECT_EQ(out.at(1)[0], 7) << "nothing beyond order 0";
  DerivList B2(2, {0, 0, 1, 0});
  ag_drv_compose2(A.head(), B2.head(), out.head(), 1, 2, &status);
  EXPECT_EQ(status, -1) << "B needs n+2 nodes";
  ag_drv_compose2(A.head(), B2.head(), out.head(), 0, 2, &status);
  EXPECT_EQ(status, 0);
}

/* ------------------------------------------------------------------------
 * Principal axes
 * ------------------------------------------------------------------------ */

/* The ten moments of points about P. */
std::vector<double> Moments(const std::vector<double> &pts, const double *P) {
  std::vector<double> c(10, 0.0);
  for (size_t k = 0; k + 2 < pts.size(); k += 3) {
    const double x = pts[k] - P[0], y = pts[k + 1] - P[1], z = pts[k + 2] - P[2];
    const double v[10] = {1, x, y, z, x * x, y * y, z * z, y * z, x * z, x * y};
    for (int i = 0; i < 10; i++) c[i] += v[i];
  }
  return c;
}

struct Axes {
  double X[3][3], m[3];
  int status;
};

Axes AxesOf(const std::vector<double> &c, const double *P, const double *Q) {
  Axes a;
  a.status = 7;
  ag_quadric_axes(c.data(), P, Q, 1e-13, a.X[0], a.X[1], a.X[2], &a.m[0], &a.m[1],
                  &a.m[2], &a.status);
  return a;
}

/* Points on a midpoint grid of N^3 cells over a box of sides a, b, c
 * centred at the origin, rotated by 90 degrees about z when turned. */
std::vector<double> BoxPoints(double a, double b, double c, int N) {
  std::vector<double> pts;
  for (int i = 0; i < N; i++)
    for (int j = 0; j < N; j++)
      for (int k = 0; k < N; k++) {
        pts.push_back(a * ((i + 0.5) / N - 0.5));
        pts.push_back(b * ((j + 0.5) / N - 0.5));
        pts.push_back(c * ((k + 0.5) / N - 0.5));
      }
  return pts;
}

/* The second moment per point of N midpoints over a length L. */
double GridVariance(double L, int N) { return L * L / 12.0 * (1.0 - 1.0 / (N * N)); }

TEST(QuadricAxes, SpreadAlongYPutsTheSmallestMomentInYsSlot) {
  std::vector<double> pts;
  for (int k = -5; k <= 5; k++) {
    pts.insert(pts.end(), {0.01 * (k % 2), 1.0 * k, -0.02 * (k % 3)});
  }
  const double P[3] = {0, 0, 0};
  std::vector<double> c = Moments(pts, P);
  Axes a = AxesOf(c, P, P);
  ASSERT_EQ(a.status, 0);
  EXPECT_LT(a.m[1], a.m[0]);
  EXPECT_LT(a.m[1], a.m[2]);
  EXPECT_NEAR(a.X[1][1], 1.0, 1e-3);
  EXPECT_NEAR(ag_v_triple(a.X[0], a.X[1], a.X[2]), 1.0, 1e-12) << "right-handed";
}

TEST(QuadricAxes, SampledBoxAndParallelAxisRule) {
  const double a = 4, b = 2, cc = 1;
  const int N = 8;
  std::vector<double> pts = BoxPoints(a, b, cc, N);
  const double mass = N * N * N;
  const double vx = GridVariance(a, N), vy = GridVariance(b, N), vz = GridVariance(cc, N);
  const double G[3] = {0, 0, 0};
  std::vector<double> c = Moments(pts, G);
  Axes at_g = AxesOf(c, G, G);
  ASSERT_EQ(at_g.status, 0);
  const double want[3] = {mass * (vy + vz), mass * (vx + vz), mass * (vx + vy)};
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(at_g.m[i], want[i], 1e-10 * want[i]) << i;
    EXPECT_NEAR(fabs(at_g.X[i][i]), 1.0, 1e-12);
  }
  // The continuum box: m (b^2 + c^2) / 12, approached as 1 - 1/N^2.
  EXPECT_NEAR(at_g.m[0] / (mass * (b * b + cc * cc) / 12.0), 1.0, 1.0 / (N * N));

  // Moments about a point P off the centre, moved to Q = P + d, follow
  // I_Q = I_G + mass (|g|^2 - g g^T) with g = Q - G.
  const double P[3] = {0.3, -0.7, 0.2};
  std::vector<double> cp = Moments(pts, P);
  const double Q[3] = {1.5, 0, 0};
  Axes at_q = AxesOf(cp, P, Q);
  ASSERT_EQ(at_q.status, 0);
  const double shifted[3] = {want[0], want[1] + mass * 2.25, want[2] + mass * 2.25};
  for (int i = 0; i < 3; i++) EXPECT_NEAR(at_q.m[i], shifted[i], 1e-9 * shifted[i]) << i;
}

TEST(QuadricAxes, TurnedBoxKeepsTheAxesNearestTheFrame) {
  // A box long in y: the long axis is matched to y (the frame nearest the
  // coordinate axes), with positive signs on the diagonal.
  std::vector<double> pts = BoxPoints(1, 5, 2, 6);
  const double G[3] = {0, 0, 0};
  Axes a = AxesOf(Moments(pts, G), G, G);
  for (int i = 0; i < 3; i++) EXPECT_NEAR(a.X[i][i], 1.0, 1e-12) << i;
  EXPECT_LT(a.m[1], a.m[2]);
  EXPECT_LT(a.m[2], a.m[0]);
}

/* ------------------------------------------------------------------------
 * Widest pair
 * ------------------------------------------------------------------------ */

struct PairCase {
  const char *name;
  std::vector<double> pts;  // 2-D
  double bound;
  int result;
  int first;  // index of the pair written, -1 none
};

TEST(CplMaxPairGap, Table) {
  const PairCase cases[] = {
      {"two equal pairs: the first", {0, 0, 3, 4, 1, 1, 4, 5}, 25, 1, 0},
      {"the wider second pair", {0, 0, 1, 0, 0, 0, 0, 2}, 1, 1, 1},
      {"bound above the widest", {0, 0, 1, 0, 0, 0, 0, 2}, 4.5, 0, 1},
      {"three points", {0, 0, 1, 0, 5, 5}, 0, 0, -1},
      {"one point", {0, 0}, 0, 0, -1},
      {"pairs all coincident", {1, 1, 1, 1, 2, 2, 2, 2}, 0, 0, -1},
  };
  for (const PairCase &c : cases) {
    const int n = (int)c.pts.size() / 2;
    AG_CP_LIST *list = ag_bld_cpl(nullptr, nullptr, n, 2);
    ASSERT_NE(list, nullptr);
    int k = 0;
    for (AG_CPOINT *p = list->cp1; p; p = p->next, k++) ag_v_copy(&c.pts[2 * k], p->P, 2);
    double P1[2] = {-9, -9}, P2[2] = {-9, -9};
    EXPECT_EQ(ag_cpl_max_pair_gap(list, P1, P2, c.bound), c.result) << c.name;
    if (c.first < 0) {
      EXPECT_EQ(P1[0], -9) << c.name << ": outputs touched";
      EXPECT_EQ(P2[1], -9) << c.name;
    } else {
      EXPECT_EQ(P1[0], c.pts[4 * c.first]) << c.name;
      EXPECT_EQ(P2[1], c.pts[4 * c.first + 3]) << c.name;
    }
    ag_db_cpl(&list);
  }
  double P1[2], P2[2];
  EXPECT_EQ(ag_cpl_max_pair_gap(nullptr, P1, P2, 0), 0);
}

}  // namespace
