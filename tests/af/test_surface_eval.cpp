// Tests of surface evaluation against independent truth: the definition of
// the tensor-product surface, finite differences of every partial, the
// quadrant rule at knot lines, and unit normals perpendicular to both
// partials, on polynomial and rational nets of many orders.
#include <math.h>
#include <string.h>

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "af_malloc_fail.h"
#include "af_test_util.h"
#include "surface_fixtures.h"

namespace {

struct SrfCase {
  const char *name;
  int dim, is_rat, order_u, order_v;
  std::vector<double> interior_u, interior_v;
};

// Fast paths (3D, orders 2..6, up to first partials) and the general path
// (other dimensions, high orders beyond the stack bound, repeated knots).
const SrfCase kCases[] = {
    {"bicubic", 3, 0, 4, 4, {0.2, 0.45, 0.7}, {0.3, 0.6}},
    {"bicubic rational", 3, 1, 4, 4, {0.5}, {0.25, 0.5, 0.75}},
    {"bilinear", 3, 0, 2, 2, {0.5}, {0.3}},
    {"quadratic by quintic rational", 3, 1, 3, 6, {0.4, 0.4}, {0.5}},
    {"sextic by linear", 3, 0, 6, 2, {0.5}, {0.1, 0.9}},
    {"order 7 by 3, 2D", 2, 0, 7, 3, {0.5}, {0.5, 0.5}},
    {"order 19 by 4 rational", 3, 1, 19, 4, {}, {0.5}},
    {"4D rational", 4, 1, 3, 4, {0.6}, {0.2}},
};

double Scale(const std::vector<double> &v) {
  double s = 1.0;
  for (double x : v) s = fmax(s, fabs(x));
  return s;
}

TEST(SurfaceEval, PointsMatchTheDefinition) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> param(0.0, 1.0);
  for (const SrfCase &c : kCases) {
    OwnedSrf f = RandomSurface(rng, c.dim, c.is_rat, c.order_u, c.order_v, c.interior_u,
                               c.interior_v);
    std::vector<std::pair<double, double>> uv = {{0, 0}, {1, 1}, {0, 1}, {0.5, 0.3}};
    for (int i = 0; i < 60; i++) uv.push_back({param(rng), param(rng)});
    for (auto [u, v] : uv) {
      for (int der = 0; der <= 2; der++) {
        int rc = 1;
        auto got = SrfEval(f.s, u, v, der, 1, &rc);
        ASSERT_EQ(0, rc) << c.name;
        const std::vector<double> want = DefinitionSrfPoint(f.s, u, v);
        for (int d = 0; d < c.dim; d++)
          EXPECT_NEAR(want[d], got[0][d], 1e-12 * Scale(want))
              << c.name << " u " << u << " v " << v << " der " << der;
      }
    }
  }
}

// Every partial (a, b) against central differences of the partial one
// order lower, at parameters whose difference stencil stays in one span.
TEST(SurfaceEval, PartialsMatchFiniteDifferences) {
  std::mt19937_64 rng(12);
  const double h = 1e-5;
  for (const SrfCase &c : kCases) {
    OwnedSrf f = RandomSurface(rng, c.dim, c.is_rat, c.order_u, c.order_v, c.interior_u,
                               c.interior_v);
    const double uvs[][2] = {{0.13, 0.17}, {0.52, 0.41}, {0.83, 0.93}};
    for (const auto &p : uvs) {
      const double u = p[0], v = p[1];
      for (int der = 1; der <= 3; der++) {
        auto at = SrfEval(f.s, u, v, der);
        auto up = SrfEval(f.s, u + h, v, der - 1), um = SrfEval(f.s, u - h, v, der - 1);
        auto vp = SrfEval(f.s, u, v + h, der - 1), vm = SrfEval(f.s, u, v - h, der - 1);
        for (int a = der; a >= 0; a--) {
          const int b = der - a;
          const int idx = der * (der + 1) / 2 + b;
          // Lower partial: (a-1, b) differenced in u, or (0, b-1) in v.
          const int la = a > 0 ? a - 1 : 0, lb = a > 0 ? b : b - 1;
          const int lidx = (der - 1) * der / 2 + lb;
          (void)la;
          const auto &plus = a > 0 ? up[lidx] : vp[lidx];
          const auto &minus = a > 0 ? um[lidx] : vm[lidx];
          const double scale = fmax(Scale(at[idx]), Scale(plus));
          for (int d = 0; d < c.dim; d++)
            EXPECT_NEAR((plus[d] - minus[d]) / (2 * h), at[idx][d], 2e-5 * scale)
                << c.name << " partial (" << a << "," << b << ") at " << u << "," << v;
        }
      }
    }
  }
}

// Beyond the degree of a direction the partials are exactly zero.
TEST(SurfaceEval, PartialsAboveTheDegreeVanish) {
  std::mt19937_64 rng(13);
  OwnedSrf f = RandomSurface(rng, 3, 0, 2, 3, {0.5}, {0.5});
  auto d = SrfEval(f.s, 0.3, 0.7, 3);
  // Suu (index 3), Suuu (6), Suuv (7), Svvv (9) vanish on a u-linear,
  // v-quadratic net.
  for (int idx : {3, 6, 7, 9})
    for (double x : d[idx]) EXPECT_EQ(0.0, x) << idx;
}

// A C0 crease along u = 0.5 (knot of multiplicity order - 1): the quadrant
// picks the one-sided partial from each side; v sides likewise.
TEST(SurfaceEval, QuadrantChoosesTheSideAtKnotLines) {
  std::mt19937_64 rng(14);
  OwnedSrf f = RandomSurface(rng, 3, 0, 3, 3, {0.5, 0.5}, {0.5, 0.5});
  const double h = 1e-7;
  struct {
    int quadrant;
    double du, dv;  // side of the one-sided difference
  } rows[] = {{1, 1, 1}, {2, -1, 1}, {3, -1, -1}, {4, 1, -1}, {0, 1, 1}};
  for (const auto &r : rows) {
    auto at = SrfEval(f.s, 0.5, 0.5, 1, r.quadrant);
    auto pu = SrfEval(f.s, 0.5 + r.du * h, 0.5 + r.dv * 0.5 * h, 0);
    auto pv = SrfEval(f.s, 0.5 + r.du * 0.5 * h, 0.5 + r.dv * h, 0);
    auto p0 = SrfEval(f.s, 0.5 + r.du * 0.5 * h, 0.5 + r.dv * 0.5 * h, 0);
    for (int d = 0; d < 3; d++) {
      EXPECT_NEAR(r.du * (pu[0][d] - p0[0][d]) / (0.5 * h), at[1][d], 1e-5 * Scale(at[1]))
          << "quadrant " << r.quadrant;
      EXPECT_NEAR(r.dv * (pv[0][d] - p0[0][d]) / (0.5 * h), at[2][d], 1e-5 * Scale(at[2]))
          << "quadrant " << r.quadrant;
    }
  }
  // The two sides really differ there, so the test can tell them apart.
  auto right = SrfEval(f.s, 0.5, 0.5, 1, 1), left = SrfEval(f.s, 0.5, 0.5, 1, 2);
  EXPECT_GT(fabs(right[1][0] - left[1][0]) + fabs(right[1][1] - left[1][1]), 1e-3);
}

// The span hint is read and updated; a stale or wild hint gives the same
// values.
TEST(SurfaceEval, HintIsUpdatedAndNeverChangesValues) {
  std::mt19937_64 rng(15);
  OwnedSrf f = RandomSurface(rng, 3, 0, 4, 4, {0.25, 0.5, 0.75}, {0.25, 0.5, 0.75});
  int hint[2] = {0, 0};
  double P[3], Q[3];
  double *out[1] = {P}, *ref[1] = {Q};
  ASSERT_EQ(0, AF_EvNurbSrfDerSided(&f.s, hint, 0.6, 0.3, 0, 1, out));
  EXPECT_EQ(2, hint[0]);
  EXPECT_EQ(1, hint[1]);
  for (int wild : {-5, 0, 3, 99}) {
    int h2[2] = {wild, wild};
    ASSERT_EQ(0, AF_EvNurbSrfDerSided(&f.s, h2, 0.1, 0.9, 0, 1, ref));
    ASSERT_EQ(0, AF_EvNurbSrfDerSided(&f.s, nullptr, 0.1, 0.9, 0, 1, out));
    for (int d = 0; d < 3; d++) EXPECT_EQ(P[d], Q[d]);
  }
}

TEST(SurfaceEval, RationalZeroWeightFails) {
  std::mt19937_64 rng(16);
  OwnedSrf f = RandomSurface(rng, 3, 1, 2, 2, {}, {});
  for (double &x : f.cv) x = 0.0;  // every weight zero
  int rc = 0;
  SrfEval(f.s, 0.5, 0.5, 1, 1, &rc);
  EXPECT_EQ(-1, rc);
  SrfEval(f.s, 0.5, 0.5, 2, 1, &rc);
  EXPECT_EQ(-1, rc);
  double N[3] = {1, 1, 1};
  EXPECT_EQ(-1, AF_EvNurbSrfNormal(&f.s, nullptr, 0.5, 0.5, 1, nullptr, nullptr, nullptr, N));
  EXPECT_EQ(0.0, N[0] * N[0] + N[1] * N[1] + N[2] * N[2]);
}

TEST(SurfaceEval, QuotientRuleMatchesDivisionOfPolynomialSurface) {
  // A rational net whose weights are all 2 is the polynomial net halved in
  // homogeneous form: every partial equals the polynomial one.
  std::mt19937_64 rng(17);
  OwnedSrf poly = RandomSurface(rng, 3, 0, 4, 3, {0.5}, {0.5});
  OwnedSrf rat = poly;
  rat.cv.clear();
  for (size_t i = 0; i < poly.cv.size(); i += 3)
    rat.cv.insert(rat.cv.end(), {2 * poly.cv[i], 2 * poly.cv[i + 1], 2 * poly.cv[i + 2], 2.0});
  rat.Bind(3, 1, 4, 3);
  poly.Bind(3, 0, 4, 3);
  auto a = SrfEval(poly.s, 0.37, 0.61, 4), b = SrfEval(rat.s, 0.37, 0.61, 4);
  for (size_t p = 0; p < a.size(); p++)
    for (int d = 0; d < 3; d++) EXPECT_NEAR(a[p][d], b[p][d], 1e-11 * Scale(a[p])) << p;
}

TEST(SurfaceNormal, UnitAndPerpendicularToBothPartials) {
  std::mt19937_64 rng(18);
  std::uniform_real_distribution<double> param(0.0, 1.0);
  for (int is_rat = 0; is_rat <= 1; is_rat++) {
    OwnedSrf f = RandomSurface(rng, 3, is_rat, 4, 3, {0.3, 0.6}, {0.5});
    int hint[2] = {0, 0};
    for (int i = 0; i < 300; i++) {
      const double u = param(rng), v = param(rng);
      double P[3], Su[3], Sv[3], N[3];
      ASSERT_EQ(0, AF_EvNurbSrfNormal(&f.s, hint, u, v, 1, P, Su, Sv, N));
      EXPECT_NEAR(1.0, AF_VectorLength(3, N), 1e-14);
      EXPECT_NEAR(0.0, AF_DotProduct(3, N, Su) / AF_VectorLength(3, Su), 1e-14);
      EXPECT_NEAR(0.0, AF_DotProduct(3, N, Sv) / AF_VectorLength(3, Sv), 1e-14);
      // Orientation: the normal has the sign of Su x Sv.
      double C[3];
      AF_CrossProduct(Su, Sv, C, nullptr);
      EXPECT_GT(AF_DotProduct(3, C, N), 0.0);
      auto ref = SrfEval(f.s, u, v, 0);
      for (int d = 0; d < 3; d++) EXPECT_EQ(ref[0][d], P[d]);
    }
  }
}

// A bilinear patch with one edge collapsed (a triangle): at the collapsed
// corner Sv = 0 and the normal comes from the second-order rule; it must be
// the plane's normal.  Parallel partials away from a domain edge give -2.
TEST(SurfaceNormal, CollapsedEdgeUsesTheSingularRule) {
  OwnedSrf f;
  f.knot[0] = {0, 1};
  f.knot[1] = {0, 1};
  // Row 0 (u = 0) collapsed onto the origin; row 1 from (1,0,0) to (1,1,0).
  f.cv = {0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0};
  f.Bind(3, 0, 2, 2);
  for (int q : {1, 2, 3, 4}) {
    double N[3];
    EXPECT_EQ(0, AF_EvNurbSrfNormal(&f.s, nullptr, 0.0, 0.5, q, nullptr, nullptr, nullptr, N))
        << q;
    EXPECT_NEAR(0.0, N[0], 1e-15);
    EXPECT_NEAR(0.0, N[1], 1e-15);
    EXPECT_NEAR(1.0, N[2], 1e-15);
  }
  // A straight ruled strip whose rows are parallel to its columns.
  OwnedSrf g;
  g.knot[0] = {0, 1};
  g.knot[1] = {0, 1};
  g.cv = {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0};
  g.Bind(3, 0, 2, 2);
  double N[3];
  EXPECT_EQ(-2, AF_EvNurbSrfNormal(&g.s, nullptr, 0.5, 0.5, 1, nullptr, nullptr, nullptr, N));
  // A fully collapsed patch has no normal at all.
  OwnedSrf z;
  z.knot[0] = {0, 1};
  z.knot[1] = {0, 1};
  z.cv = std::vector<double>(12, 1.0);
  z.Bind(3, 0, 2, 2);
  EXPECT_EQ(-3, AF_EvNurbSrfNormal(&z.s, nullptr, 0.0, 0.0, 1, nullptr, nullptr, nullptr, N));
}

// Normal curvature of a sphere of radius r is -N / r in every direction
// (N outward); of a cylinder it is -cos^2(angle to the circle) N / r.
TEST(SurfaceNormal, NormalCurvatureOfSphereAndCylinderPartials) {
  const double r = 2.0, th = 0.7, ph = 0.3;  // S = r (cos th cos ph, sin th cos ph, sin ph)
  const double c = cos(th), s = sin(th), cp = cos(ph), sp = sin(ph);
  const double Su[3] = {-r * s * cp, r * c * cp, 0};
  const double Sv[3] = {-r * c * sp, -r * s * sp, r * cp};
  const double Suu[3] = {-r * c * cp, -r * s * cp, 0};
  const double Suv[3] = {r * s * sp, -r * c * sp, 0};
  const double Svv[3] = {-r * c * cp, -r * s * cp, -r * sp};
  const double N[3] = {c * cp, s * cp, sp};
  const double T[3] = {Su[0] + 0.5 * Sv[0], Su[1] + 0.5 * Sv[1], Su[2] + 0.5 * Sv[2]};
  double Kn[3];
  EXPECT_EQ(0, AF_EvSrfNormalCurvature(Su, Sv, Suu, Suv, Svv, N, T, Kn));
  for (int i = 0; i < 3; i++) EXPECT_NEAR(-N[i] / r, Kn[i], 1e-14);
  // Cylinder of radius r about z: S = (r cos u, r sin u, v).
  const double CSu[3] = {-r * s, r * c, 0}, CSv[3] = {0, 0, 1}, CSuu[3] = {-r * c, -r * s, 0};
  const double zero[3] = {0, 0, 0}, CN[3] = {c, s, 0};
  const double a = 0.4;  // tangent at angle a to the circle direction
  const double CT[3] = {cos(a) * CSu[0] / r, cos(a) * CSu[1] / r, sin(a)};
  EXPECT_EQ(0, AF_EvSrfNormalCurvature(CSu, CSv, CSuu, zero, zero, CN, CT, Kn));
  for (int i = 0; i < 3; i++) EXPECT_NEAR(-cos(a) * cos(a) * CN[i] / r, Kn[i], 1e-14);
  // Parallel partials cannot carry a tangent: Kn cleared, -2 passed on.
  Kn[0] = 7;
  EXPECT_EQ(-2, AF_EvSrfNormalCurvature(Su, Su, Suu, Suv, Svv, N, T, Kn));
  EXPECT_EQ(0.0, Kn[0]);
}

}  // namespace
