// Derivatives of inverse and composed functions, principal axes and the
// widest point pair, against closed forms: x = t^2, the unit circle as y
// over x, linear reparametrisations, a worked normal-plane composition,
// the inertia of sampled boxes and the parallel-axis rule.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "ag_test_util.h"
#include "topo_fixtures.h"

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

/* ------------------------------------------------------------------------
 * A surface followed along a parameter curve and along the closest-point
 * curve of a space curve.
 * ------------------------------------------------------------------------ */

/* The frame of S at (u, v) with the partials to order 4. */
struct Frame4 {
  AG_FRAME_O4 f;
  AG_DRV_NODE *S;
  Frame4(AG_SURFACE *srf, double u, double v) : S(ag_frame_init_o4(&f)) {
    EXPECT_GE(ag_eval_srf(u, v, 4, 4, srf, S), 0);
  }
};

/* A chain of count nodes of dim doubles over its own storage. */
struct Chain {
  AG_CPOINT nodes[8];
  double v[8 * 3] = {};
  AG_CPOINT *head;
  Chain(int count, int dim) : head(ag_frame_chain_init(nodes, v, count - 1, dim)) {}
  const double *at(int k, int dim = 3) const { return v + k * dim; }
};

/* (u, v)(t) = w0 + w1 t + w2 t^2 / 2 + w3 t^3 / 6 + w4 t^4 / 24 with its
 * derivatives 0..4 at t. */
void UvCurve(const double (*w)[2], double t, Chain &uv) {
  for (int c = 0; c < 2; c++) {
    const double a0 = w[0][c], a1 = w[1][c], a2 = w[2][c], a3 = w[3][c], a4 = w[4][c];
    double d[5] = {a0 + t * (a1 + t * (a2 / 2 + t * (a3 / 6 + t * a4 / 24))),
                   a1 + t * (a2 + t * (a3 / 2 + t * a4 / 6)), a2 + t * (a3 + t * a4 / 2),
                   a3 + t * a4, a4};
    for (int k = 0; k < 5; k++) uv.v[2 * k + c] = d[k];
  }
}

/* The composed derivatives 0..4 at t. */
void Composed(AG_SURFACE *srf, const double (*w)[2], double t, Chain &out) {
  Chain uv(5, 2);
  UvCurve(w, t, uv);
  Frame4 F(srf, uv.v[0], uv.v[1]);
  ASSERT_EQ(ag_drv_srf_pcrv(uv.head, F.S, out.head, 4, 3), 0);
}

TEST(DrvSrfPcrv, ChainRuleAgainstCentralDifferences) {
  // On a sphere and a cylinder: the first derivative against differences
  // of the exact points S(u(t), v(t)), each higher one against
  // differences of the order below (itself checked the same way).
  const double c[3] = {0.2, -0.1, 0.4}, A[3] = {0, 0, -1}, B[3] = {0.3, 0.2, 2};
  int st = 0;
  ObPtr sph(ag_srf_sphere(c, 1.3, &st)), cyl(ag_srf_cylinder(A, B, 0.8, &st));
  struct Case {
    const char *name;
    AG_OB *srf;
  } cases[] = {{"sphere", sph.get()}, {"cylinder", cyl.get()}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_NE(k.srf, nullptr);
    AG_SURFACE *S = static_cast<AG_SURFACE *>(k.srf);
    double dom[4];
    ASSERT_EQ(ag_srf_domain(k.srf, dom), 0);
    const double ur[2] = {dom[0], dom[2]}, vr[2] = {dom[1], dom[3]};
    const double um = 0.5 * (ur[0] + ur[1]), vm = 0.5 * (vr[0] + vr[1]);
    const double du = ur[1] - ur[0], dv = vr[1] - vr[0];
    const double w[5][2] = {{um + 0.05 * du, vm - 0.1 * dv}, {0.3 * du, 0.2 * dv},
                            {-0.4 * du, 0.5 * dv}, {0.7 * du, -0.3 * dv}, {0.5 * du, 0.9 * dv}};
    const double t = 0.1, h = 1e-4;
    Chain at(5, 3), lo(5, 3), hi(5, 3);
    Composed(S, w, t, at);
    Composed(S, w, t - h, lo);
    Composed(S, w, t + h, hi);
    double P[3];
    Chain uv(5, 2);
    UvCurve(w, t, uv);
    ag_eval_srf_pt(uv.v[0], uv.v[1], S, P);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(at.at(0)[i], P[i], 1e-14);
    for (int k = 1; k <= 4; k++)
      for (int i = 0; i < 3; i++) {
        const double want = (hi.at(k - 1)[i] - lo.at(k - 1)[i]) / (2 * h);
        EXPECT_NEAR(at.at(k)[i], want, 1e-6 * (1 + fabs(want))) << k << " " << i;
      }
  }
}

TEST(DrvSrfPcrv, PlaneIsLinearAndHighOrdersAreZero) {
  // S = P + u a + v b: R^(k) = a u^(k) + b v^(k) at every order to 4;
  // asked for order 6, orders 5 and 6 come out zero.
  ObPtr pln(PlanePatch({1, 2, 3}, {3, 2, 4}, {1, 5, 3}));
  AG_SURFACE *S = static_cast<AG_SURFACE *>(pln.get());
  const double a[3] = {2, 0, 1}, b[3] = {0, 3, 0};
  const double w[5][2] = {{0.3, 0.6}, {1, -2}, {0.5, 0.25}, {-3, 4}, {2, 7}};
  Chain uv(5, 2), out(7, 3);
  for (int k = 0; k < 5; k++) uv.v[2 * k] = w[k][0], uv.v[2 * k + 1] = w[k][1];
  for (double &x : out.v) x = 9;
  Frame4 F(S, w[0][0], w[0][1]);
  ASSERT_EQ(ag_drv_srf_pcrv(uv.head, F.S, out.head, 6, 3), 0);
  const double P[3] = {1 + 0.3 * 2, 2 + 0.6 * 3, 3 + 0.3};
  for (int i = 0; i < 3; i++) EXPECT_NEAR(out.at(0)[i], P[i], 1e-14);
  for (int k = 1; k <= 6; k++)
    for (int i = 0; i < 3; i++) {
      const double want = k <= 4 ? a[i] * w[k][0] + b[i] * w[k][1] : 0.0;
      EXPECT_NEAR(out.at(k)[i], want, 1e-13) << k << " " << i;
    }
  // A chain shorter than the order, or a negative order: refused.
  Chain shortc(3, 3);
  EXPECT_EQ(ag_drv_srf_pcrv(uv.head, F.S, shortc.head, 4, 3), -1);
  EXPECT_EQ(ag_drv_srf_pcrv(uv.head, F.S, out.head, -1, 3), -1);
}

/* The foot of X on a sphere (about c, radius r) or a cylinder (axis point
 * c along unit a, radius r). */
struct Quadric {
  const char *name;
  double c[3], a[3], r;
  bool sphere;
  void foot(const double *X, double *F) const {
    double d[3];
    ag_v_sub(X, c, d, 3);
    double along = sphere ? 0.0 : ag_v_dot(d, a, 3);
    ag_v_add_s(d, -along, a, d, 3);
    const double len = ag_v_len(d, 3);
    for (int i = 0; i < 3; i++) F[i] = c[i] + along * a[i] + r * d[i] / len;
  }
};

/* The cubic space curve X(t) = x0 + x1 t + x2 t^2 + x3 t^3: derivatives
 * 0..3 at t. */
void Cubic(const double (*x)[3], double t, Chain &R) {
  for (int i = 0; i < 3; i++) {
    R.v[i] = x[0][i] + t * (x[1][i] + t * (x[2][i] + t * x[3][i]));
    R.v[3 + i] = x[1][i] + t * (2 * x[2][i] + 3 * t * x[3][i]);
    R.v[6 + i] = 2 * x[2][i] + 6 * t * x[3][i];
    R.v[9 + i] = 6 * x[3][i];
  }
}

/* The closest-point curve's chains at t, the foot found from the exact
 * foot point: the result of ag_drv_srf_pcrv2. */
int ClosestChains(AG_SURFACE *S, const Quadric &q, const double (*x)[3], double t, Chain &uv,
                  Chain &P, Chain &D, double *uv0) {
  Chain R(4, 3);
  Cubic(x, t, R);
  double F[3];
  q.foot(R.v, F);
  int st = 0;
  EXPECT_EQ(ag_pt_on_bs_srf(S, F, uv0, &st), 1);
  Frame4 fr(S, uv0[0], uv0[1]);
  return ag_drv_srf_pcrv2(R.head, fr.S, uv.head, P.head, D.head, 3);
}

TEST(DrvSrfPcrv2, ClosestPointCurveOfQuadrics) {
  // The closest-point curve of a cubic on a sphere and on a cylinder,
  // against the exact feet: the first derivative against differences of
  // the feet, each higher one against differences of the order below.
  const double A[3] = {0.1, 0.2, -1}, B[3] = {0.1, 0.2, 3};
  const Quadric quads[] = {{"sphere", {0.2, -0.1, 0.4}, {0, 0, 1}, 1.3, true},
                           {"cylinder", {0.1, 0.2, -1}, {0, 0, 1}, 0.8, false}};
  const double x[4][3] = {{1.9, 0.4, 0.9}, {0.3, 1.1, 0.4}, {-0.6, 0.2, 0.5}, {0.4, -0.3, 0.2}};
  int st = 0;
  ObPtr sph(ag_srf_sphere(quads[0].c, quads[0].r, &st)), cyl(ag_srf_cylinder(A, B, 0.8, &st));
  AG_OB *srfs[2] = {sph.get(), cyl.get()};
  for (int n = 0; n < 2; n++) {
    const Quadric &q = quads[n];
    SCOPED_TRACE(q.name);
    AG_SURFACE *S = static_cast<AG_SURFACE *>(srfs[n]);
    const double t = 0.3, h = 1e-4;
    Chain uv(4, 2), P(4, 3), D(4, 3), uvl(4, 2), Pl(4, 3), Dl(4, 3), uvh(4, 2), Ph(4, 3),
        Dh(4, 3);
    double f0[2], fl[2], fh[2];
    ASSERT_EQ(ClosestChains(S, q, x, t, uv, P, D, f0), 0);
    ASSERT_EQ(ClosestChains(S, q, x, t - h, uvl, Pl, Dl, fl), 0);
    ASSERT_EQ(ClosestChains(S, q, x, t + h, uvh, Ph, Dh, fh), 0);
    Chain R(4, 3);
    Cubic(x, t, R);
    double F[3], Fl[3], Fh[3], Rl[3], Rh[3];
    q.foot(R.v, F);
    Chain Rc(4, 3);
    Cubic(x, t - h, Rc);
    ag_v_copy(Rc.v, Rl, 3);
    Cubic(x, t + h, Rc);
    ag_v_copy(Rc.v, Rh, 3);
    q.foot(Rl, Fl);
    q.foot(Rh, Fh);
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(P.at(0)[i], F[i], 1e-10);
      const double want = (Fh[i] - Fl[i]) / (2 * h);
      EXPECT_NEAR(P.at(1)[i], want, 1e-6 * (1 + fabs(want))) << i;
    }
    for (int k = 2; k <= 3; k++)
      for (int i = 0; i < 3; i++) {
        const double want = (Ph.at(k - 1)[i] - Pl.at(k - 1)[i]) / (2 * h);
        EXPECT_NEAR(P.at(k)[i], want, 1e-5 * (1 + fabs(want))) << k << " " << i;
      }
    // The offset is the curve less the space curve, at every order; the
    // foot's parameter speed gives the curve's.
    for (int k = 0; k <= 3; k++)
      for (int i = 0; i < 3; i++) EXPECT_NEAR(D.at(k)[i], P.at(k)[i] - R.at(k)[i], 1e-12);
    for (int c = 0; c < 2; c++) {
      const double want = (fh[c] - fl[c]) / (2 * h);
      EXPECT_NEAR(uv.at(1, 2)[c], want, 1e-6 * (1 + fabs(want))) << c;
    }
  }
}

TEST(DrvSrfPcrv2, CurveOnTheSurfaceIsItsOwnClosestPointCurve) {
  // A circle of latitude on a sphere: D = 0 at every order and the
  // derivatives are the circle's own.
  const double c[3] = {0, 0, 0};
  int st = 0;
  ObPtr sph(ag_srf_sphere(c, 1.0, &st));
  AG_SURFACE *S = static_cast<AG_SURFACE *>(sph.get());
  const double z = 0.3, rho = sqrt(1 - z * z), t = 0.7;
  Chain R(4, 3), P(4, 3), D(4, 3);
  for (int k = 0; k <= 3; k++) {
    /* d^k/dt^k (cos t, sin t) = (cos(t + k pi/2), sin(t + k pi/2)). */
    R.v[3 * k] = rho * cos(t + k * M_PI / 2);
    R.v[3 * k + 1] = rho * sin(t + k * M_PI / 2);
    R.v[3 * k + 2] = k ? 0 : z;
  }
  double uv0[2];
  ASSERT_EQ(ag_pt_on_bs_srf(S, R.v, uv0, &st), 1);
  Frame4 F(S, uv0[0], uv0[1]);
  ASSERT_EQ(ag_drv_srf_pcrv2(R.head, F.S, nullptr, P.head, D.head, 3), 0);
  for (int k = 0; k <= 3; k++)
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(D.at(k)[i], 0.0, 1e-9) << k << " " << i;
      EXPECT_NEAR(P.at(k)[i], R.at(k)[i], 1e-9) << k << " " << i;
    }
  // Seen from the centre every point is a foot: the system is refused and
  // the parameter derivatives are zero.
  Chain C(2, 3), uv(2, 2);
  C.v[3] = 1;
  uv.v[2] = uv.v[3] = 5;
  EXPECT_EQ(ag_drv_srf_pcrv2(C.head, F.S, uv.head, nullptr, nullptr, 1), 1);
  EXPECT_EQ(uv.v[2], 0.0);
  EXPECT_EQ(uv.v[3], 0.0);
  // Order 4 needs partials of order 5: refused.
  Chain R5(5, 3);
  EXPECT_EQ(ag_drv_srf_pcrv2(R5.head, F.S, nullptr, nullptr, nullptr, 4), -1);
}

}  // namespace
