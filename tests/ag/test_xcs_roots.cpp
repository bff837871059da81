/* test_xcs_roots.cpp: the closed-form root finders of curve/surface
 * intersection against roots of the closed-form polynomial of a line and a
 * plane, cylinder, cone, sphere or torus, computed here independently
 * (quadratic formula; for the torus's quartic a sign scan with bisection),
 * for the line as a degree-1 and as a degree-3 span. */
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "ag/ag.h"
#include "analytic_fixtures.h"
#include "spline_fixtures.h"

namespace {

/* The line P0 + t D on [0, 1] as a span of degree 1 or 3 (same speed). */
AG_SPLINE *LineSpan(const double *P0, const double *D, int m) {
  std::vector<double> pts, knots;
  for (int i = 0; i <= m; i++)
    for (int k = 0; k < 3; k++) pts.push_back(P0[k] + D[k] * i / m);
  for (int i = 0; i < m; i++) knots.push_back(0);
  for (int i = 0; i < m; i++) knots.push_back(1);
  return MakeSpline(3, m, knots, pts);
}

/* Real roots in [0, 1] of a t^2 + b t + c, ascending (a != 0). */
std::vector<double> Quadratic(double a, double b, double c) {
  std::vector<double> out;
  const double d = b * b - 4 * a * c;
  if (d < 0) return out;
  const double q = -0.5 * (b + copysign(sqrt(d), b));
  for (double r : {q / a, c / q})
    if (r >= 0 && r <= 1) out.push_back(r);
  std::sort(out.begin(), out.end());
  return out;
}

/* Sign changes of f on a fine grid of [0, 1], bisected to 1e-15. */
std::vector<double> Scan(const std::function<double(double)> &f) {
  std::vector<double> out;
  const int n = 20000;
  double a = 0, fa = f(0);
  for (int i = 1; i <= n; i++) {
    double b = (double)i / n, fb = f(b);
    if (fa == 0) out.push_back(a);
    else if (fa * fb < 0) {
      double lo = a, hi = b;
      for (int k = 0; k < 60; k++) {
        const double mid = 0.5 * (lo + hi);
        (f(mid) * fa > 0 ? lo : hi) = mid;
      }
      out.push_back(0.5 * (lo + hi));
    }
    a = b;
    fa = fb;
  }
  return out;
}

void ExpectRoots(const std::vector<double> &want, const double *got, int n, const char *what) {
  ASSERT_EQ(n, (int)want.size()) << what;
  for (int i = 0; i < n; i++) EXPECT_NEAR(got[i], want[i], 1e-10) << what << " root " << i;
}

struct LineCase {
  const char *name;
  double P0[3], D[3];
};
const LineCase kLines[] = {
    {"through", {-2, 0.3, 0.2}, {4, 0.1, 0.5}},
    {"oblique", {-1.5, -1.7, -0.4}, {3.1, 3.3, 1.2}},
    {"one end inside", {0.1, 0.2, 0.3}, {2.5, 0.4, 0.1}},
    {"miss", {-2, 3, 0}, {4, 0.2, 0.1}},
};

TEST(XcsRoots, CylinderAndConeMatchTheQuadratic) {
  const double O[3] = {0, 0, 0}, Z[3] = {0, 0, 1};
  const double r = 0.8, R = 1.1, H = 2.5, k = R / H;
  for (const LineCase &c : kLines)
    for (int m : {1, 3}) {
      SplinePtr s(LineSpan(c.P0, c.D, m));
      ASSERT_TRUE(s);
      double A[40], B[40];
      int nA, nB;
      const double *P = c.P0, *D = c.D;
      ASSERT_EQ(ag_xcs_cyl_roots(s.get(), O, Z, r, A, &nA, B, &nB), 0);
      double a = D[0] * D[0] + D[1] * D[1], b = 2 * (P[0] * D[0] + P[1] * D[1]),
             cc = P[0] * P[0] + P[1] * P[1] - r * r;
      ExpectRoots(Quadratic(a, b, cc), A, nA, c.name);
      std::vector<double> st;
      if (-b / (2 * a) >= 0 && -b / (2 * a) <= 1) st.push_back(-b / (2 * a));
      ExpectRoots(st, B, nB, c.name);

      ASSERT_EQ(ag_xcs_cone_roots(s.get(), O, Z, R, H, A, &nA, B, &nB), 0);
      /* x^2 + y^2 - (R - k z)^2 along the line. */
      const double e0 = R - k * P[2], e1 = -k * D[2];
      a -= e1 * e1;
      b -= 2 * e0 * e1;
      cc = P[0] * P[0] + P[1] * P[1] - e0 * e0;
      ExpectRoots(Quadratic(a, b, cc), A, nA, c.name);
    }
}

TEST(XcsRoots, SphereAndTorusMatchTheirPolynomials) {
  const double M[3] = {0.1, -0.1, 0.05}, Z[3] = {0, 0, 1};
  const double R = 1.0, r = 0.35;
  for (const LineCase &c : kLines)
    for (int m : {1, 3}) {
      SplinePtr s(LineSpan(c.P0, c.D, m));
      double A[40], B[40];
      int nA, nB;
      const double *P = c.P0, *D = c.D;
      ASSERT_EQ(ag_xcc_bez_roots(s.get(), M, 1.2, A, &nA, B, &nB), 0);
      double q[3];
      ag_v_sub(P, M, q, 3);
      ExpectRoots(Quadratic(ag_v_dot(D, D, 3), 2 * ag_v_dot(q, D, 3), ag_v_dot(q, q, 3) - 1.44),
                  A, nA, c.name);

      ASSERT_EQ(ag_xcs_tor_roots(s.get(), M, Z, R, r, A, &nA, B, &nB), 0);
      auto torus = [&](double t) {
        double X[3];
        for (int i = 0; i < 3; i++) X[i] = P[i] + t * D[i] - M[i];
        const double rho2 = X[0] * X[0] + X[1] * X[1];
        const double sum = rho2 + X[2] * X[2] + R * R - r * r;
        return sum * sum - 4 * R * R * rho2;
      };
      ExpectRoots(Scan(torus), A, nA, c.name);
      for (int i = 0; i < nB; i++) {
        /* Polished stationary points are feet on the core circle: the
         * chord to the circle is perpendicular to the line. */
        double X[3], F[3];
        for (int j = 0; j < 3; j++) X[j] = P[j] + B[i] * D[j] - M[j];
        const double rho = hypot(X[0], X[1]);
        ag_v_set3(F, X[0] - R * X[0] / rho, X[1] - R * X[1] / rho, X[2]);
        EXPECT_NEAR(ag_v_dot(F, D, 3), 0.0, 1e-8) << c.name;
      }
    }
}

TEST(XcsRoots, PlaneCrossingInPlaneAndRational) {
  const double O[3] = {0, 0, 0.25}, N[3] = {0, 0, 2};
  const double P0[3] = {0, 0, 0}, D[3] = {1, 1, 1}, F[3] = {1, 0, 0.25}, E[3] = {0, 1, 0};
  SplinePtr cross(LineSpan(P0, D, 3)), flat(LineSpan(F, E, 2));
  double A[40], B[40];
  int nA, nB;
  ASSERT_EQ(ag_xcs_pln_roots(cross.get(), O, N, A, &nA, B, &nB), 0);
  ASSERT_EQ(nA, 1);
  EXPECT_NEAR(A[0], 0.25, 1e-12);
  EXPECT_EQ(nB, 0);
  ASSERT_EQ(ag_xcs_pln_roots(flat.get(), O, N, A, &nA, B, &nB), 0);
  EXPECT_EQ(nA, -1);
  /* A rational quarter circle of radius 1 in z = 0 about the origin meets
   * the plane x = y at 45 degrees. */
  const double w = sqrt(0.5);
  SplinePtr arc(MakeSpline(3, 2, {0, 0, 1, 1}, {1, 0, 0, 1, 1, 1, 0, w, 0, 1, 0, 1}, 1));
  ASSERT_TRUE(arc);
  const double O2[3] = {0, 0, 0}, N2[3] = {1, -1, 0};
  ASSERT_EQ(ag_xcs_pln_roots(arc.get(), O2, N2, A, &nA, B, &nB), 0);
  ASSERT_EQ(nA, 1);
  double X[3];
  ag_eval1_0(A[0], arc.get(), X);
  EXPECT_NEAR(X[0], X[1], 1e-12);
  /* The arc lies on the unit cylinder about z: both conditions vanish. */
  const double Z[3] = {0, 0, 1};
  ASSERT_EQ(ag_xcs_cyl_roots(arc.get(), O2, Z, 1.0, A, &nA, B, &nB), 0);
  EXPECT_EQ(nA, -1);
  EXPECT_EQ(nB, -1);
  /* Radius 0.5: it stays outside, nothing crosses. */
  ASSERT_EQ(ag_xcs_cyl_roots(arc.get(), O2, Z, 0.5, A, &nA, B, &nB), 0);
  EXPECT_EQ(nA, 0);
}

/* The type workers read the surface's own record: lines against the exact
 * fixtures about +z give the closed-form roots. */
TEST(XcsRoots, TypeWorkersOnAnalyticSurfaces) {
  typedef int (*Worker)(AG_SPLINE *, AG_XCS_HEADER *, double *, int *, double *, int *, int *);
  struct Case {
    const char *name;
    SrfSpec spec;
    Worker work;
    /* x^2 + y^2 = (a + b z)^2 for the quadrics. */
    double a, b;
  } cases[] = {
      {"cylinder", CylinderSpec(0.8, 2.0), ag_xcs_cyl, 0.8, 0},
      {"cone", ConeSpec(0.5, 1.5, 2.0), ag_xcs_cone, 0.5, 0.5},
      {"cone with equal radii", ConeSpec(1.0, 1.0 + 5e-7, 2.0), ag_xcs_cone, 1.0, 0},
  };
  const double P[3] = {-2, 0.3, 0.4}, D[3] = {4, 0.1, 0.9};
  SplinePtr s(LineSpan(P, D, 3));
  for (Case &c : cases) {
    SrfPtr srf = ReadSurface(c.spec);
    ASSERT_TRUE(srf) << c.name;
    AG_XCS_HEADER *h = ag_bld_xcsh(nullptr, srf.get(), 1e-6, nullptr);
    double A[40], B[40];
    int nA, nB, flag = 0;
    ASSERT_EQ(c.work(s.get(), h, A, &nA, B, &nB, &flag), 0) << c.name;
    EXPECT_EQ(flag, 0) << c.name;
    const double e0 = c.a + c.b * P[2], e1 = c.b * D[2];
    const std::vector<double> want =
        Quadratic(D[0] * D[0] + D[1] * D[1] - e1 * e1, 2 * (P[0] * D[0] + P[1] * D[1] - e0 * e1),
                  P[0] * P[0] + P[1] * P[1] - e0 * e0);
    ASSERT_EQ(nA, (int)want.size()) << c.name;
    /* The near-cylinder's radius grows by 5e-7 along its height. */
    for (int i = 0; i < nA; i++) EXPECT_NEAR(A[i], want[i], c.b == 0 && c.a == 1 ? 1e-6 : 1e-10) << c.name;
    ag_db_xcsh(&h);
  }
  /* A surface without an analytic record: flag 1, nothing found. */
  SrfPtr plain = ReadSurface(CylinderSpec(0.8, 2.0));
  plain->stype = 0;
  AG_XCS_HEADER *h = ag_bld_xcsh(nullptr, plain.get(), 1e-6, nullptr);
  double A[40], B[40];
  int nA = 7, nB = 7, flag = 0;
  EXPECT_EQ(ag_xcs_sph(s.get(), h, A, &nA, B, &nB, &flag), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(nA, 0);
  ag_db_xcsh(&h);
}

}  // namespace
