// Tests of the surface constructors against exact shapes: revolved
// cylinders and profiles, tori and spheres lie on their analytic surfaces
// with analytic normals (poles included), extrusions and cones follow their
// rulings, swings along ellipses and frustums keep their sections, and the
// nets and knot vectors have the exact sizes the constructions give.
#include <math.h>
#include <string.h>

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "af_malloc_fail.h"
#include "af_test_util.h"
#include "core_internal.h"
#include "curve_fixtures.h"
#include "surface_fixtures.h"

namespace {

// A surface built into heap arrays that the test frees.
struct BuiltSrf {
  AF_NURB_SRF s;
  // Zeroing first lets the destructor run after a refused build, because freeing a null pointer
  // does nothing. It also gives the failure tests their known start: null arrays and zero counts.
  // A BuiltSrf must not be copied, as both copies would free the same arrays.
  BuiltSrf() { memset(&s, 0, sizeof s); }
  ~BuiltSrf() {
    free(s.cv);
    free(s.knot[0]);
    free(s.knot[1]);
  }
  // A knot vector here has order + cv_count - 2 entries, with no extra knot at either end: order 3
  // with 9 vertices gives 10 knots.
  std::vector<double> Knots(int d) const {
    return std::vector<double>(s.knot[d], s.knot[d] + s.order[d] + s.cv_count[d] - 2);
  }
};

// A straight segment as an order 2, non-rational curve on [0, 1]. Its two knots satisfy 2 + 2 - 2
// = 2, and the parameter is the fraction of the way from a to b, which the cylinder test uses to
// read v as a height.
OwnedNurb Line3(const double *a, const double *b) {
  OwnedNurb c;
  c.cv = {a[0], a[1], a[2], b[0], b[1], b[2]};
  c.knot = {0, 1};
  c.Bind(3, 0, 2);
  return c;
}

// Samples (u, v) over both domains, ends included.
std::vector<std::pair<double, double>> Samples(const AF_NURB_SRF &s, int n = 24) {
  double u0, u1, v0, v1;
  AF_GetNurbSrfDomain(&s, 0, &u0, &u1);
  AF_GetNurbSrfDomain(&s, 1, &v0, &v1);
  std::vector<std::pair<double, double>> out;
  // Both loops run to n inclusive, so the default gives 25 x 25 = 625 pairs. The boundary rows
  // matter: seams, poles and apexes lie there, and the tests that look for extreme values depend
  // on reaching them.
  for (int i = 0; i <= n; i++)
    for (int j = 0; j <= n; j++)
      out.push_back({u0 + (u1 - u0) * i / n, v0 + (v1 - v0) * j / n});
  return out;
}

// Evaluates point and normal and checks the normal is unit and orthogonal
// to both partials wherever they are regular.
void PointAndNormal(const AF_NURB_SRF &s, double u, double v, double *P, double *N) {
  double Su[3], Sv[3];
  const int rc = AF_EvNurbSrfNormal(&s, nullptr, u, v, 1, P, Su, Sv, N);
  // A fatal assertion in a void helper leaves only the helper. The caller's loop carries on after
  // a failure here, with P and N possibly unset, so later failures at the same parameters may be
  // mere consequences.
  ASSERT_EQ(0, rc) << u << "," << v;
  EXPECT_NEAR(1.0, AF_VectorLength(3, N), 1e-14);
  const double lu = AF_VectorLength(3, Su), lv = AF_VectorLength(3, Sv);
  // At a pole or apex one partial shrinks to zero and has no direction to compare, so it is
  // skipped. Elsewhere, dividing by its length turns the product into the cosine of the angle,
  // which makes the tolerance independent of the surface's size.
  if (lu > 1e-8) {
    EXPECT_NEAR(0.0, AF_DotProduct(3, N, Su) / lu, 1e-13);
  }
  if (lv > 1e-8) {
    EXPECT_NEAR(0.0, AF_DotProduct(3, N, Sv) / lv, 1e-13);
  }
}

// Su, Sv, Suu, Suv, Svv against central differences of the orders below,
// at parameters inside the domain.
void ExpectPartialsMatchDifferences(const AF_NURB_SRF &s, const char *name) {
  double u0, u1, v0, v1;
  AF_GetNurbSrfDomain(&s, 0, &u0, &u1);
  AF_GetNurbSrfDomain(&s, 1, &v0, &v1);
  // The step follows the longer domain side: the torus with u up to 6 pi gets h of about 1.9e-5. A
  // smaller step would let rounding in the subtraction dominate, a larger one the truncation
  // error, which grows with h squared.
  const double h = 1e-6 * fmax(u1 - u0, v1 - v0);
  // The fractions keep u +- h and v +- h inside the domain and away from the knots at its quarter
  // points. Second derivatives may jump at those double knots, and a difference taken across one
  // would match neither side.
  for (double fu : {0.13, 0.41, 0.77})
    for (double fv : {0.21, 0.58, 0.86}) {
      const double u = u0 + fu * (u1 - u0), v = v0 + fv * (v1 - v0);
      // SrfEval's result is indexed as point, Su, Sv, Suu, Suv, Svv. The neighbours need only
      // first order, since each second partial is checked by differencing a first one; Suv comes
      // from Su differenced in v.
      auto d = SrfEval(s, u, v, 2);
      auto up = SrfEval(s, u + h, v, 1), um = SrfEval(s, u - h, v, 1);
      auto vp = SrfEval(s, u, v + h, 1), vm = SrfEval(s, u, v - h, 1);
      for (int k = 0; k < 3; k++) {
        EXPECT_NEAR((up[0][k] - um[0][k]) / (2 * h), d[1][k], 1e-7) << name;
        EXPECT_NEAR((vp[0][k] - vm[0][k]) / (2 * h), d[2][k], 1e-7) << name;
        EXPECT_NEAR((up[1][k] - um[1][k]) / (2 * h), d[3][k], 1e-6) << name;
        EXPECT_NEAR((vp[1][k] - vm[1][k]) / (2 * h), d[4][k], 1e-6) << name;
        EXPECT_NEAR((vp[2][k] - vm[2][k]) / (2 * h), d[5][k], 1e-6) << name;
      }
    }
}

TEST(Revolve, CylinderNetKnotsAndShape) {
  // The u domain is scaled by the radius, so its length is that of the circle: radius 3 gives 3 *
  // 2 pi = 6 pi.
  const struct {
    double radius;
    double u_end;
  } rows[] = {{1.0, 2 * M_PI}, {3.0, 6 * M_PI}};
  for (const auto &r : rows) {
    const double a[3] = {r.radius, 0, 0}, b[3] = {r.radius, 0, 1};
    OwnedNurb line = Line3(a, b);
    AF_REVOLVE_INPUT in = {{0, 0, 0}, {0, 0, 1}, 0.0, 2 * M_PI, &line.n};
    BuiltSrf f;
    ASSERT_EQ(0, AF_RevolveNurb(&in, &f.s));
    // A full turn is four quadratic quarter arcs that share end vertices, 2 * 4 + 1 = 9. The v
    // count is that of the profile line.
    EXPECT_EQ(9, f.s.cv_count[0]);
    EXPECT_EQ(2, f.s.cv_count[1]);
    // Every knot is double, at multiples of a quarter of the domain. For radius 3 the quarter is
    // 1.5 pi, and the tolerance grows with the domain because the rounding does.
    const double q = r.u_end / 4;
    const std::vector<double> want = {0, 0, q, q, 2 * q, 2 * q, 3 * q, 3 * q, 4 * q, 4 * q};
    const std::vector<double> got = f.Knots(0);
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < want.size(); i++) EXPECT_NEAR(want[i], got[i], 1e-15 * r.u_end) << i;
    // Exact comparison is intended: the profile's knots go into v unchanged, without any
    // rescaling.
    EXPECT_EQ(line.knot, f.Knots(1));
    EXPECT_EQ(1, AF_IsNurbSrfClosed(&f.s, 0));
    EXPECT_EQ(0, AF_IsNurbSrfClosed(&f.s, 1));
    for (auto [u, v] : Samples(f.s)) {
      double P[3], N[3];
      PointAndNormal(f.s, u, v, P, N);
      EXPECT_NEAR(r.radius, hypot(P[0], P[1]), 1e-14 * r.radius);
      // The profile climbs from z = 0 to z = 1 over v in [0, 1], so height and v are the same
      // number.
      EXPECT_NEAR(v, P[2], 1e-15);
      // The normal is radial and outward: Su runs around, Sv up the axis.
      EXPECT_NEAR(1.0, (N[0] * P[0] + N[1] * P[1]) / r.radius, 1e-14);
    }
  }
}

// A cubic profile revolved about an oblique axis: every iso-curve across u
// is a circle about the axis through the profile point at that v.
TEST(Revolve, ObliqueAxisKeepsDistanceAndHeight) {
  // The fixed seed gives the same profile on each run, so a failure can be reproduced.
  std::mt19937_64 rng(51);
  OwnedNurb profile = RandomCurve(rng, 3, 1, 4, {0.4, 0.7});
  const double P0[3] = {0.5, -1, 2}, P1[3] = {1.5, 1, 4};
  double axis[3] = {P1[0] - P0[0], P1[1] - P0[1], P1[2] - P0[2]};
  // The axis must have unit length, because the dot products below are read directly as heights
  // along it and are then multiplied by it again to remove the axial part.
  AF_UnitVector(3, axis, axis);
  AF_REVOLVE_INPUT in = {{P0[0], P0[1], P0[2]}, {P1[0], P1[1], P1[2]}, 0.3, 2.0, &profile.n};
  BuiltSrf f;
  ASSERT_EQ(0, AF_RevolveNurb(&in, &f.s));
  // The sweep 2.0 - 0.3 = 1.7 is just over a quarter turn (about 1.571), so it needs two arcs and
  // 2 * 2 + 1 = 5 vertices.
  EXPECT_EQ(5, f.s.cv_count[0]);  // sweep 1.7: two spans
  // Splits Q - P0 into its part along the axis, the height, and the remainder, whose length is the
  // distance from the axis. Rotation about the axis changes neither, so profile and surface must
  // agree in both at the same v, whatever u is.
  auto height_and_radius = [&](const double *Q, double *h, double *r) {
    const double d[3] = {Q[0] - P0[0], Q[1] - P0[1], Q[2] - P0[2]};
    *h = AF_DotProduct(3, d, axis);
    double rr = 0;
    for (int i = 0; i < 3; i++) rr += (d[i] - *h * axis[i]) * (d[i] - *h * axis[i]);
    *r = sqrt(rr);
  };
  for (auto [u, v] : Samples(f.s)) {
    double C[3], S[3], N[3], hc, rc, hs, rs;
    ASSERT_GE(AF_EvNurbPoint(&profile.n, 0, v, C), 0);
    PointAndNormal(f.s, u, v, S, N);
    height_and_radius(C, &hc, &rc);
    height_and_radius(S, &hs, &rs);
    EXPECT_NEAR(hc, hs, 1e-13);
    EXPECT_NEAR(rc, rs, 1e-13);
  }
  // The surface starts on the profile turned by the start angle about the
  // axis: at u = 0 the point is the profile point rotated by 0.3.
  double C[3], S[3];
  AF_EvNurbPoint(&profile.n, 0, 0.5, C);
  auto p = SrfEval(f.s, 0.0, 0.5, 0)[0];
  for (int i = 0; i < 3; i++) S[i] = p[i];
  const double dc[3] = {C[0] - P0[0], C[1] - P0[1], C[2] - P0[2]},
               ds[3] = {S[0] - P0[0], S[1] - P0[1], S[2] - P0[2]};
  double hc = AF_DotProduct(3, dc, axis), hs = AF_DotProduct(3, ds, axis);
  double rc[3], rs[3];
  // With the axial parts removed, both vectors lie in the plane of rotation and their cross
  // product is parallel to the axis.
  for (int i = 0; i < 3; i++) {
    rc[i] = dc[i] - hc * axis[i];
    rs[i] = ds[i] - hs * axis[i];
  }
  double X[3];
  AF_CrossProduct(rc, rs, X, nullptr);
  // The cross product along the axis carries the sine and the dot product the cosine, both
  // multiplied by the same two lengths, so atan2 needs no normalising. The sign also checks the
  // direction of turning.
  const double angle = atan2(AF_DotProduct(3, X, axis), AF_DotProduct(3, rc, rs));
  EXPECT_NEAR(0.3, angle, 1e-12);
}

TEST(Revolve, SpanCountsDegenerateProfilesAndRefusals) {
  const double a[3] = {1, 0, 0}, b[3] = {2, 0, 1};
  OwnedNurb line = Line3(a, b);
  // A quarter turn needs one arc and 3 vertices. Three quarters is expected to give 9, as the full
  // turn does, not the 7 of three arcs. Equal angles mean a full turn, and an end below the start
  // wraps: from 3 pi / 2 to pi / 2 is a sweep of pi, two arcs, 5 vertices.
  const struct {
    double a0, a1;
    int rows;
  } sweeps[] = {{0, M_PI / 2, 3}, {0, 3 * M_PI / 2, 9}, {1, 1, 9}, {3 * M_PI / 2, M_PI / 2, 5}};
  for (const auto &sw : sweeps) {
    AF_REVOLVE_INPUT in = {{0, 0, 0}, {0, 0, 1}, sw.a0, sw.a1, &line.n};
    BuiltSrf f;
    ASSERT_EQ(0, AF_RevolveNurb(&in, &f.s));
    EXPECT_EQ(sw.rows, f.s.cv_count[0]) << sw.a0 << " " << sw.a1;
  }
  // A profile on the axis: result 1 and a degenerate surface.
  const double c[3] = {0, 0, 0}, d[3] = {0, 0, 2};
  OwnedNurb on_axis = Line3(c, d);
  AF_REVOLVE_INPUT in = {{0, 0, 0}, {0, 0, 1}, 0, 0, &on_axis.n};
  BuiltSrf f;
  // Result 1 is a warning, not a refusal: the net and knots are still built, as the next checks
  // show. With zero radius, u ends at the plain angle 2 pi.
  EXPECT_EQ(1, AF_RevolveNurb(&in, &f.s));
  EXPECT_EQ(9, f.s.cv_count[0]);
  EXPECT_NEAR(2 * M_PI, f.Knots(0).back(), 1e-15);
  // A profile starting on the axis (a flat disc): the side made from that
  // end is collapsed (side 4, v minimum), the others are not.
  const double rim[3] = {2, 0, 0};
  OwnedNurb from_axis = Line3(c, rim);
  in.pProfileNurb = &from_axis.n;
  BuiltSrf g;
  ASSERT_EQ(0, AF_RevolveNurb(&in, &g.s));
  // Entry 0 is a filler so that the side numbers 1 to 4 index the table directly.
  const int singular[5] = {0, 0, 0, 0, 1};
  for (int side = 1; side <= 4; side++)
    EXPECT_EQ(singular[side], AF_IsNurbSrfSideSingular(&g.s, side)) << side;
  // Its centre normal comes from the singular rule and is the axis.
  double N[3], P[3];
  ASSERT_EQ(0, AF_EvNurbSrfNormal(&g.s, nullptr, 1.0, 0.0, 1, P, nullptr, nullptr, N));
  // Only the line of the normal is checked here, not which way along the axis it points.
  EXPECT_NEAR(1.0, fabs(N[2]), 1e-14);
  MessageCapture cap;
  AF_REVOLVE_INPUT same = {{1, 1, 1}, {1, 1, 1}, 0, 0, &line.n};
  BuiltSrf h;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_RevolveNurb(&same, &h.s));
  EXPECT_EQ("AF_RevolveNurb: Point0 = Point1", cap.Last());
  OwnedNurb planar = UnitCircle();
  planar.n.dim = 2;  // any 2D profile is refused
  planar.n.is_rat = 0;
  in.pProfileNurb = &planar.n;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_RevolveNurb(&in, &h.s));
  EXPECT_EQ("ILLEGAL INPUT: (!(pInput->pProfileNurb->dim != 3)) failed", cap.Last());
  // Both refusals must come before anything is stored, so the record is still as its constructor
  // left it.
  EXPECT_EQ(0, h.s.cv_count[0]);
}

TEST(Torus, NetKnotsShapeAndNormals) {
  AF_TORUS t;
  // The tube radius comes first and the radius of the centre circle second.
  ASSERT_EQ(0, AF_InitTorus(1.0, 2.0, &t));
  BuiltSrf f;
  ASSERT_EQ(0, AF_NurbTorus(&t, &f.s));
  EXPECT_EQ(9, f.s.cv_count[0]);
  EXPECT_EQ(9, f.s.cv_count[1]);
  // The v domain has the length of the tube circle, 2 pi * 1. The u domain has that of the
  // outermost circle, 2 pi * (2 + 1) = 6 pi.
  EXPECT_NEAR(2 * M_PI, f.Knots(1).back(), 1e-14);
  EXPECT_NEAR(6 * M_PI, f.Knots(0).back(), 1e-14);
  EXPECT_EQ(1, AF_IsNurbSrfClosed(&f.s, 0));
  EXPECT_EQ(1, AF_IsNurbSrfClosed(&f.s, 1));
  double sign = 0;
  for (auto [u, v] : Samples(f.s)) {
    double P[3], N[3];
    PointAndNormal(f.s, u, v, P, N);
    const double rho = hypot(P[0], P[1]);
    const double C[3] = {2 * P[0] / rho, 2 * P[1] / rho, 0};  // nearest tube centre
    EXPECT_NEAR(1.0, AF_Distance(3, P, C), 1e-14);
    const double radial = AF_DotDifference(3, N, P, C);  // N . (P - C) / r
    // The first sample fixes whether normals point out of or into the tube, and all the others
    // must agree. The test thus accepts either orientation but no flip across the surface.
    if (sign == 0) sign = radial > 0 ? 1 : -1;
    EXPECT_NEAR(sign, radial, 1e-13);
  }
  ExpectPartialsMatchDifferences(f.s, "torus");
  // A partial, placed torus: its points move with the placement.
  AF_TORUS p;
  AF_InitTorus(0.5, 3.0, &p);
  p.start_angle = 0.2;
  p.end_angle = 1.2;
  p.tube_start_angle = -1.0;
  p.tube_end_angle = 2.0;
  const double shift[3] = {1, 2, 3};
  AF_TranslationXform(shift, p.placement);
  BuiltSrf g;
  ASSERT_EQ(0, AF_NurbTorus(&p, &g.s));
  for (auto [u, v] : Samples(g.s, 10)) {
    auto q = SrfEval(g.s, u, v, 0)[0];
    // Undoing the shift brings the point back to the torus's own frame, where the radius and angle
    // limits were given. Both angle ranges stay clear of +-pi, so atan2 cannot wrap and plain
    // comparisons work.
    const double x = q[0] - 1, y = q[1] - 2, z = q[2] - 3;
    const double rho = hypot(x, y);
    EXPECT_NEAR(0.5, hypot(rho - 3.0, z), 1e-14);
    EXPECT_GE(atan2(y, x), 0.2 - 1e-12);
    EXPECT_LE(atan2(y, x), 1.2 + 1e-12);
    EXPECT_GE(atan2(z, rho - 3.0), -1.0 - 1e-12);
    EXPECT_LE(atan2(z, rho - 3.0), 2.0 + 1e-12);
  }
  // A tube reaching the axis.
  AF_TORUS thick;
  AF_InitTorus(2.0, 2.0, &thick);
  BuiltSrf h;
  // With equal radii the tube just touches the axis, and the build reports that with 1 where an
  // ordinary torus gives 0.
  EXPECT_EQ(1, AF_NurbTorus(&thick, &h.s));
  MessageCapture cap;
  AF_InitTorus(0.0, 2.0, &thick);
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_NurbTorus(&thick, &h.s));
  EXPECT_EQ("ILLEGAL INPUT: (!(pTorus->min_radius <= 0.0 || pTorus->maj_radius <= 0.0)) failed",
            cap.Last());
}

// Leaving the latitude and longitude limits at zero asks for the whole sphere. The placement has
// to be set after the memset, since an all-zero matrix would not be the identity.
AF_SPHERE Sphere(double r, double lat0 = 0, double lat1 = 0, double lon0 = 0, double lon1 = 0) {
  AF_SPHERE s;
  memset(&s, 0, sizeof s);
  AF_IdentityXform(s.placement);
  s.radius = r;
  s.start_latitude = lat0;
  s.end_latitude = lat1;
  s.start_longitude = lon0;
  s.end_longitude = lon1;
  return s;
}

TEST(Sphere, FullSphereShapeNormalsAndPoles) {
  AF_SPHERE sp = Sphere(2.0);
  BuiltSrf f;
  ASSERT_EQ(0, AF_NurbSphere(&sp, &f.s));
  EXPECT_EQ(9, f.s.cv_count[0]);
  // Pole to pole is a half turn, two arcs, hence 2 * 2 + 1 = 5 vertices. Domains are again arc
  // lengths for radius 2: v ends at 2 * pi and u at 2 * 2 pi.
  EXPECT_EQ(5, f.s.cv_count[1]);
  const std::vector<double> v_knots = f.Knots(1), want = {0, 0, M_PI, M_PI, 2 * M_PI, 2 * M_PI};
  for (int i = 0; i < 6; i++) EXPECT_NEAR(want[i], v_knots[i], 1e-14) << i;
  EXPECT_NEAR(4 * M_PI, f.Knots(0).back(), 1e-14);
  // Poles at both v ends; the seam sides are not collapsed.
  EXPECT_EQ(1, AF_IsNurbSrfSideSingular(&f.s, 4));
  EXPECT_EQ(1, AF_IsNurbSrfSideSingular(&f.s, 2));
  EXPECT_EQ(0, AF_IsNurbSrfSideSingular(&f.s, 1));
  EXPECT_EQ(0, AF_IsNurbSrfSideSingular(&f.s, 3));
  double sign = 0;
  for (auto [u, v] : Samples(f.s)) {
    double P[3], N[3];
    PointAndNormal(f.s, u, v, P, N);  // poles included: the singular rule
    EXPECT_NEAR(2.0, AF_VectorLength(3, P), 2e-14);
    const double radial = AF_DotProduct(3, N, P) / 2.0;
    if (sign == 0) sign = radial > 0 ? 1 : -1;
    EXPECT_NEAR(sign, radial, 1e-13) << u << "," << v;
  }
  ExpectPartialsMatchDifferences(f.s, "sphere");
}

TEST(Sphere, LatitudeRules) {
  // Expected heights are 2 sin(latitude): the narrow zone runs from about -0.591 to 0.959. The
  // rows spanning a quarter turn or more, 90 and 105 degrees, are expected to reach from pole to
  // pole instead of stopping at the given latitudes.
  const struct {
    const char *name;
    double lat0, lat1, zmin, zmax;
  } rows[] = {
      {"no span", 0, 0, -2, 2},
      {"equator to 45", 0, M_PI / 4, 0, 2 * sin(M_PI / 4)},
      {"hemisphere is a quarter turn", 0, M_PI / 2, -2, 2},
      {"wide zone", -M_PI / 4, M_PI / 3, -2, 2},
      {"narrow zone", -0.3, 0.5, 2 * sin(-0.3), 2 * sin(0.5)},
  };
  for (const auto &r : rows) {
    AF_SPHERE sp = Sphere(2.0, r.lat0, r.lat1, 0.5, 2.5);
    BuiltSrf f;
    ASSERT_EQ(0, AF_NurbSphere(&sp, &f.s)) << r.name;
    double zmin = 1e9, zmax = -1e9;
    for (auto [u, v] : Samples(f.s, 16)) {
      auto p = SrfEval(f.s, u, v, 0)[0];
      EXPECT_NEAR(2.0, AF_VectorLength(3, p.data()), 2e-14) << r.name;
      const double lon = atan2(p[1], p[0]);
      // Longitude means nothing at a pole, where x and y are only rounding noise, so those samples
      // are left out of the range check.
      if (hypot(p[0], p[1]) > 1e-9) {
        EXPECT_GE(lon, 0.5 - 1e-12);
        EXPECT_LE(lon, 2.5 + 1e-12);
      }
      zmin = fmin(zmin, p[2]);
      zmax = fmax(zmax, p[2]);
    }
    EXPECT_NEAR(r.zmin, zmin, 1e-13) << r.name;
    EXPECT_NEAR(r.zmax, zmax, 1e-13) << r.name;
  }
  MessageCapture cap;
  AF_SPHERE bad = Sphere(0.0);
  BuiltSrf f;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_NurbSphere(&bad, &f.s));
  EXPECT_EQ("ILLEGAL INPUT: (!(pSphere->radius <= 0.0)) failed", cap.Last());
}

TEST(Extrude, RationalPlanarProfile) {
  // Five vertices of a rational planar quadratic.
  OwnedNurb p;
  // Vertices are homogeneous triples (x w, y w, w): the second, (0.5, 0.5, 0.5), stands for the
  // point (1, 1) with weight 0.5.
  p.cv = {0, 0, 1, 0.5, 0.5, 0.5, 2, 0, 1, 1.5, -1, 0.5, 3, 1, 1};
  p.knot = {0, 0, 1, 1, 2, 2};
  p.Bind(2, 1, 3);
  AF_EXTRUDE_INPUT in = {{1, 2, 3}, 0, &p.n};
  BuiltSrf f;
  ASSERT_EQ(0, AF_ExtrudeNurb(&in, &f.s));
  ASSERT_EQ(2, f.s.cv_count[0]);
  ASSERT_EQ(5, f.s.cv_count[1]);
  EXPECT_EQ(1, f.s.is_rat);
  EXPECT_EQ(0, f.s.reserved);
  // The u domain ends at the length of the direction, sqrt(1 + 4 + 9), so u measures distance
  // along the rulings.
  EXPECT_NEAR(sqrt(14.0), f.s.knot[0][1], 1e-15);
  for (int j = 0; j < 5; j++) {
    // The net is stored row by row in u with four doubles per vertex, so the far row starts after
    // the five vertices of the near one.
    const double *r0 = f.s.cv + j * 4, *r1 = f.s.cv + (5 + j) * 4, w = p.cv[j * 3 + 2];
    EXPECT_EQ(p.cv[j * 3], r0[0]);
    EXPECT_EQ(0.0, r0[2]);
    // Moving a homogeneous vertex by D adds w * D. For j = 1 the near vertex (0.5, 0.5, 0) becomes
    // (1, 1.5, 1.5) with weight 0.5, the point (2, 3, 3), which is (1, 1, 0) + (1, 2, 3).
    for (int d = 0; d < 3; d++) EXPECT_NEAR(r0[d] + in.Direction[d] * w, r1[d], 1e-15);
    EXPECT_EQ(w, r1[3]);
  }
  // S(u, v) = profile(v) + (u / |D|) D.
  for (auto [u, v] : Samples(f.s, 8)) {
    double C[2];
    AF_EvNurbPoint(&p.n, 0, v, C);
    auto S = SrfEval(f.s, u, v, 0)[0];
    const double a = u / sqrt(14.0);
    EXPECT_NEAR(C[0] + a, S[0], 1e-14);
    EXPECT_NEAR(C[1] + 2 * a, S[1], 1e-14);
    EXPECT_NEAR(3 * a, S[2], 1e-14);
  }
  MessageCapture cap;
  AF_EXTRUDE_INPUT zero = {{0, 0, 0}, 0, &p.n};
  BuiltSrf g;
  EXPECT_EQ(-1, AF_ExtrudeNurb(&zero, &g.s));
  EXPECT_EQ("AF_ExtrudeNurb: zero length Direction vector", cap.Last());
  // Whichever of the three allocations fails, the record must come back empty. Its owner frees
  // every pointer it finds, so one left over from a partial build would be freed twice.
  for (int nth = 1; nth <= 3; nth++) {
    BuiltSrf h;
    MallocFailure fail(nth);
    EXPECT_EQ(AF_OUT_OF_MEMORY, AF_ExtrudeNurb(&in, &h.s));
    EXPECT_EQ(nullptr, h.s.cv);
    EXPECT_EQ(nullptr, h.s.knot[0]);
    EXPECT_EQ(nullptr, h.s.knot[1]);
    EXPECT_EQ(0, h.s.cv_count[0]);
  }
}

TEST(Cone, RulingsApexNormalAndDegenerateApex) {
  // A quarter circle of radius 1 in z = 0 to the apex (0, 0, 2).
  OwnedNurb c;
  // The middle weight of a quarter circle is cos 45 degrees, and the homogeneous vertex (w, w, 0,
  // w) is the corner point (1, 1, 0).
  const double w = sqrt(0.5);
  c.cv = {1, 0, 0, 1, w, w, 0, w, 0, 1, 0, 1};
  c.knot = {0, 0, 1, 1};
  c.Bind(3, 1, 3);
  AF_CONE_INPUT in = {{0, 0, 2}, &c.n};
  BuiltSrf f;
  ASSERT_EQ(0, AF_ConeNurb(&in, &f.s));
  EXPECT_EQ(1, AF_IsNurbSrfSideSingular(&f.s, 1));
  double u0, u1;
  AF_GetNurbSrfDomain(&f.s, 0, &u0, &u1);
  EXPECT_NEAR(sqrt(5.0), u1, 1e-15);  // |apex - profile start|
  for (auto [u, v] : Samples(f.s, 12)) {
    double P[3], N[3];
    PointAndNormal(f.s, u, v, P, N);
    // On the cone x^2 + y^2 = (1 - z/2)^2.
    EXPECT_NEAR(1.0 - P[2] / 2, hypot(P[0], P[1]), 1e-14);
  }
  // At the apex (Sv = 0) the singular rule gives the limit of the normals
  // along the ruling.
  for (double v : {0.0, 0.3, 1.0}) {
    double P[3], N[3], Nnear[3];
    ASSERT_EQ(0, AF_EvNurbSrfNormal(&f.s, nullptr, u1, v, 1, P, nullptr, nullptr, N));
    // The normal is constant along a ruling of this cone, so a point just short of the apex, where
    // both partials still exist, supplies the reference value.
    ASSERT_EQ(0, AF_EvNurbSrfNormal(&f.s, nullptr, u1 * (1 - 1e-7), v, 1, P, nullptr, nullptr,
                                    Nnear));
    for (int i = 0; i < 3; i++) EXPECT_NEAR(Nnear[i], N[i], 1e-6) << v;
  }
  MessageCapture cap;
  // This apex is the profile's own first point, so the distance that gives the u domain its length
  // is zero and the extrusion step fails.
  AF_CONE_INPUT flat = {{1, 0, 0}, &c.n};
  BuiltSrf g;
  EXPECT_EQ(-2, AF_ConeNurb(&flat, &g.s));
  EXPECT_EQ("AF_ConeNurb: Unable to extrude profile nurb", cap.Last());
  // Side codes of the collapsing callback.
  EXPECT_EQ(-1, AF_ConeCvCallback(in.apex, 3, &f.s));
  // The callback's side code differs from the side numbers of the singularity check: 8 collapses
  // side 4, and 3 is refused. The call overwrites part of f's net, so it has to come after all the
  // shape checks.
  ASSERT_EQ(0, AF_ConeCvCallback(in.apex, 8, &f.s));
  EXPECT_EQ(1, AF_IsNurbSrfSideSingular(&f.s, 4));
}

TEST(Swing, EllipticTrajectoryScalesTheProfile) {
  // Profile: a line from (1, 0, 0) to (2, 0, 1) in the xz-plane; trajectory:
  // the ellipse (cos s, 0.5 sin s, 0).  Each section is the ellipse with
  // semi-axes a and a / 2, a the profile's distance from the axis, scaled.
  const double a[3] = {1, 0, 0}, b[3] = {2, 0, 1};
  OwnedNurb line = Line3(a, b);
  OwnedNurb ellipse;
  // The arrays must have their final size before the ellipse is written through the bound record:
  // 9 rational vertices of four doubles, and 3 + 9 - 2 = 10 knots.
  ellipse.cv.resize(9 * 4);
  ellipse.knot.resize(10);
  ellipse.Bind(3, 1, 3);
  const double origin[3] = {0, 0, 0}, ax0[3] = {1, 0, 0}, ax1[3] = {0, 0.5, 0};
  ASSERT_EQ(0, AF_QuadraticNurbEllipse(3, origin, ax0, ax1, &ellipse.n));
  for (double scale : {0.0, 1.5}) {
    AF_SWING_INPUT in = {{0, 0, 0}, {0, 0, 1}, scale, &line.n, &ellipse.n};
    BuiltSrf f;
    ASSERT_EQ(0, AF_SwingNurb(&in, &f.s));
    // A scale of zero is taken as one, not as a collapse onto the axis.
    const double k = scale == 0.0 ? 1.0 : scale;
    for (auto [u, v] : Samples(f.s, 12)) {
      auto S = SrfEval(f.s, u, v, 0)[0];
      const double radius = 1.0 + S[2];  // profile distance at height z
      // Dividing by the semi-axes maps each section to the unit circle. Only the section is
      // scaled, not the height: at z = 0.5 with scale 1.5 the radius 1.5 gives semi-axes 2.25 and
      // 1.125.
      EXPECT_NEAR(1.0, hypot(S[0] / (k * radius), S[1] / (0.5 * k * radius)), 1e-14);
    }
  }
  MessageCapture cap;
  AF_SWING_INPUT same = {{0, 0, 0}, {0, 0, 0}, 1, &line.n, &ellipse.n};
  BuiltSrf g;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_SwingNurb(&same, &g.s));
  EXPECT_EQ("AF_SwingNurb: Point0 = Point1", cap.Last());
}

TEST(TensorProduct, OutOfMemoryLeavesTheRecord) {
  OwnedNurb a = UnitCircle(), b = UnitCircle();
  AF_REVOLVE_INPUT in = {{0, 0, 0}, {0, 0, 1}, 0, 0, nullptr};
  (void)in;
  // The record starts empty in each round, and the message must be the product's own, whichever
  // allocation failed.
  for (int nth = 1; nth <= 3; nth++) {
    BuiltSrf f;
    MallocFailure fail(nth);
    MessageCapture cap;
    EXPECT_EQ(AF_OUT_OF_MEMORY,
              AF_TensorProduct(&a.n, &b.n, nullptr, AF_RevolveCvCallback, &f.s));
    EXPECT_EQ("AF_TensorProduct: Out of memory", cap.Last());
    EXPECT_EQ(nullptr, f.s.cv);
    EXPECT_EQ(nullptr, f.s.knot[0]);
    EXPECT_EQ(nullptr, f.s.knot[1]);
  }
}

AF_FRUSTRUM Frustum(double h, double rx0, double rx1, double ry0, double ry1) {
  AF_FRUSTRUM f;
  // The zeroed base_normal and top_normal stand for ends without an oblique cut; the cut cylinder
  // below fills in both.
  memset(&f, 0, sizeof f);
  AF_IdentityXform(f.placement);
  f.height = h;
  f.rx[0] = rx0;
  f.rx[1] = rx1;
  f.ry[0] = ry0;
  f.ry[1] = ry1;
  return f;
}

TEST(Frustum, ConeSegmentEllipticCylinderCutsAndChecks) {
  // Radii change linearly from base to top. From 1 to -1 they pass zero at half height, which is
  // still built but reported with 1. A negative height only turns the solid downwards.
  const struct {
    const char *name;
    double h, rx0, rx1, ry0, ry1;
    int result;
  } rows[] = {
      {"cone segment", 2, 1, 0.5, 1, 0.5, 0},
      {"elliptic cylinder", 3, 2, 2, 1, 1, 0},
      {"elliptic cone to apex", 1, 2, 0, 1, 0, 0},
      {"through the axis", 1, 1, -1, 1, -1, 1},
      {"downwards", -2, 1, 1, 1, 1, 0},
  };
  for (const auto &r : rows) {
    AF_FRUSTRUM fr = Frustum(r.h, r.rx0, r.rx1, r.ry0, r.ry1);
    BuiltSrf f;
    ASSERT_EQ(r.result, AF_NurbFrustrum(&fr, &f.s)) << r.name;
    for (auto [u, v] : Samples(f.s, 12)) {
      auto S = SrfEval(f.s, u, v, 0)[0];
      // Dividing by the signed height makes t run from 0 to 1 for the downward row as well.
      const double t = S[2] / r.h;
      EXPECT_GE(t, -1e-14);
      EXPECT_LE(t, 1 + 1e-14);
      // Past the axis the interpolated radius is negative, but the section is the same ellipse, so
      // its size is used.
      const double rx = fabs(r.rx0 + t * (r.rx1 - r.rx0)), ry = fabs(r.ry0 + t * (r.ry1 - r.ry0));
      // Where a section shrinks to a point, as at t = 1 of the cone to an apex, the division below
      // would have a zero divisor.
      if (rx < 1e-9) continue;
      EXPECT_NEAR(1.0, hypot(S[0] / rx, S[1] / ry), 1e-14) << r.name;
    }
  }
  // Oblique cuts of a cylinder: the end columns lie in the cut planes.
  AF_FRUSTRUM cyl = Frustum(2, 1, 1, 1, 1);
  // Both are unit normals: 0.36 + 0.64 = 1 and 0.0784 + 0.9216 = 1. The base plane is z = 0.75 y,
  // at most 0.75 on the cylinder, and the top plane stays above z = 1.7, so the cuts do not meet.
  const double nb[3] = {0, 0.6, -0.8}, nt[3] = {0.28, 0, 0.96};
  memcpy(cyl.base_normal, nb, sizeof nb);
  memcpy(cyl.top_normal, nt, sizeof nt);
  BuiltSrf f;
  ASSERT_EQ(0, AF_NurbFrustrum(&cyl, &f.s));
  double v0, v1;
  AF_GetNurbSrfDomain(&f.s, 1, &v0, &v1);
  for (auto [u, v] : Samples(f.s, 12)) {
    auto S = SrfEval(f.s, u, v, 0)[0];
    EXPECT_NEAR(1.0, hypot(S[0], S[1]), 1e-14);
    if (v == v0) {
      EXPECT_NEAR(0.0, AF_DotProduct(3, nb, S.data()), 1e-14);
    }
    if (v == v1) {
      // The top plane passes through the axis at the full height, (0, 0, 2), whereas the base
      // plane passes through the origin.
      EXPECT_NEAR(0.0, nt[0] * S[0] + nt[1] * S[1] + nt[2] * (S[2] - 2), 1e-14);
    }
  }
  MessageCapture cap;
  // One radius is zero while the other is not, so the base would be a flat segment, not an ellipse
  // or a point.
  AF_FRUSTRUM bad = Frustum(1, 0, 1, 1, 1);
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_NurbFrustrum(&bad, &f.s));
  EXPECT_EQ("ILLEGAL INPUT: (!(pFrustrum->rx[0] == 0.0 && pFrustrum->ry[0] != 0.0)) failed",
            cap.Last());
  bad = Frustum(0, 1, 1, 1, 1);
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_NurbFrustrum(&bad, &f.s));
}

TEST(RevolveArc, PartialAndFullArcs) {
  // The arc writes into these caller-owned arrays, which are sized for the largest case, a full
  // rational circle in 3D with 9 vertices and 10 knots. Each later call overwrites the previous
  // arc, and nothing has to be freed.
  double cv[9 * 4], knot[10], sweep = 0;
  AF_NURB arc;
  AF_InitNurb(0, 0, 0, 0, cv, knot, &arc);
  const double centre[3] = {2, 5, 5};  // only the first coordinate counts
  ASSERT_EQ(0, AF_GetRevolveArc(3, centre, 0.5, 0.25, 2.0, &sweep, &arc));
  EXPECT_NEAR(1.75, sweep, 1e-15);
  // For order 3, the entry at cv_count - 1 is the first of the two equal end knots, where the
  // domain ends.
  EXPECT_NEAR(1.75, arc.knot[arc.cv_count - 1], 1e-15);  // parametrised by angle
  for (int i = 0; i <= 10; i++) {
    double P[3];
    AF_EvNurbPoint(&arc, 0, 1.75 * i / 10, P);
    // The arc lies in the xz-plane about (2, 0, 0); the 5s in the centre must leave no trace.
    EXPECT_NEAR(0.0, P[1], 1e-15);
    EXPECT_NEAR(0.5, hypot(P[0] - 2, P[2]), 1e-15);
  }
  double P[3];
  AF_EvNurbStart(&arc, P);
  EXPECT_NEAR(2 + 0.5 * cos(0.25), P[0], 1e-15);
  EXPECT_NEAR(0.5 * sin(0.25), P[2], 1e-15);
  // Wrapping, full turns and bad dimensions.
  EXPECT_EQ(0, AF_GetRevolveArc(2, nullptr, 1, 3 * M_PI / 2, M_PI / 2, &sweep, &arc));
  EXPECT_NEAR(M_PI, sweep, 1e-15);
  // Equal angles give result 1 and a sweep of exactly 2 pi, hence the comparison without
  // tolerance.
  EXPECT_EQ(1, AF_GetRevolveArc(2, nullptr, 1, 1.0, 1.0, &sweep, &arc));
  EXPECT_EQ(2 * M_PI, sweep);
  // A sweep short of a full turn by one part in 1e9 still counts as full. The sweep pointer may be
  // null when the caller does not need the value.
  EXPECT_EQ(1, AF_GetRevolveArc(3, nullptr, 1, 0.0, 2 * M_PI * (1 - 1e-9), nullptr, &arc));
  EXPECT_EQ(-1, AF_GetRevolveArc(4, nullptr, 1, 0.0, 1.0, &sweep, &arc));
}

}  // namespace
