// Tests of the rail frames: planar frames, one-rail frames on exact lines
// and circles and against double reflection, frame invariants along random
// rails, and two-rail frames with meeting and planar rails.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "af_test_util.h"
#include "curve_fixtures.h"

namespace {

void Cross(const double *a, const double *b, double *c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

// Unit, mutually perpendicular axes with X x Y = T.
void ExpectOrthonormal(const double *X, const double *Y, const double *T, double tol,
                       const std::string &what) {
  EXPECT_NEAR(1.0, AF_VectorLength(3, X), tol) << what;
  EXPECT_NEAR(1.0, AF_VectorLength(3, Y), tol) << what;
  EXPECT_NEAR(1.0, AF_VectorLength(3, T), tol) << what;
  EXPECT_NEAR(0.0, AF_DotProduct(3, X, Y), tol) << what;
  EXPECT_NEAR(0.0, AF_DotProduct(3, X, T), tol) << what;
  EXPECT_NEAR(0.0, AF_DotProduct(3, Y, T), tol) << what;
  double c[3];
  Cross(X, Y, c);
  for (int i = 0; i < 3; i++) EXPECT_NEAR(T[i], c[i], tol) << what << " X x Y = T, " << i;
}

void ExpectOrthonormal(const AF_FRAME &f, double tol, const std::string &what) {
  ExpectOrthonormal(f.X, f.Y, f.T, tol, what);
}

void ExpectVec(const double *want, const double *got, double tol, const std::string &what) {
  for (int i = 0; i < 3; i++) EXPECT_NEAR(want[i], got[i], tol) << what << " [" << i << "]";
}

// A curve that owns its arrays: cubic through the given control points on
// the given full knot vector (order + cv_count - 2 values).
OwnedNurb MakeCurve(int dim, int is_rat, int order, std::vector<double> cv,
                    std::vector<double> knot) {
  OwnedNurb c;
  c.cv = std::move(cv);
  c.knot = std::move(knot);
  c.Bind(dim, is_rat, order);
  return c;
}

// The straight line from A to B as a cubic with two unequal spans and an
// uneven parameterisation (the control points are not evenly spaced).
OwnedNurb StraightRail(const double *A, const double *B) {
  const double f[5] = {0.0, 0.1, 0.45, 0.8, 1.0};
  std::vector<double> cv;
  for (double s : f)
    for (int i = 0; i < 3; i++) cv.push_back(A[i] + s * (B[i] - A[i]));
  return MakeCurve(3, 0, 4, cv, {0, 0, 0, 1.5, 4, 4, 4});
}

// Parameters spread over the domain with the knots themselves, a repeated
// value and the domain ends.
std::vector<double> RailParameters(const AF_NURB &c, int count) {
  const double t0 = c.knot[c.order - 2], t1 = c.knot[c.cv_count - 1];
  std::vector<double> t;
  for (int i = 0; i <= count; i++) t.push_back(t0 + (t1 - t0) * i / count);
  for (int k = c.order - 1; k < c.cv_count - 1; k++) t.push_back(c.knot[k]);
  t.push_back(t0 + 0.37 * (t1 - t0));
  t.push_back(t0 + 0.37 * (t1 - t0));
  std::sort(t.begin(), t.end());
  return t;
}

// ------------------------------------------------------------------------
// Planar frames
// ------------------------------------------------------------------------

TEST(PlanarRailFrame, CasesAgainstTheirCrossProducts) {
  struct Case {
    const char *name;
    double D[3], N[3];
    int rc;
    const char *message;
  } cases[] = {
      {"in the plane", {3, 4, 0}, {0, 0, 1}, 0, nullptr},
      {"climbing", {1, 0, 1}, {0, 0, 1}, 0, nullptr},
      {"tilted plane", {0.2, -1, 0.3}, {0.6, 0, 0.8}, 0, nullptr},
      {"zero derivative", {0, 0, 0}, {0, 0, 1}, -1, "AF_GetPlanarRailFrame: |rail derivative| = 0"},
      {"along the normal",
       {0, 0, -2},
       {0, 0, 1},
       -2,
       "AF_GetPlanarRailFrame: |Unit normal X rail derivative = 0"},
  };
  for (const Case &c : cases) {
    MessageCapture cap;
    double X[3], Y[3], T[3];
    EXPECT_EQ(c.rc, AF_GetPlanarRailFrame(c.D, c.N, X, Y, T)) << c.name;
    ExpectOrthonormal(X, Y, T, 1e-14, c.name);
    if (c.message) {
      EXPECT_TRUE(cap.Has(c.message)) << c.name << ": " << cap.All();
    } else {
      EXPECT_EQ(0u, cap.errors()) << c.name;
    }
    if (c.rc == -1) ExpectVec(c.N, Y, 0.0, c.name);
    if (c.rc == 0) {
      double u[3], x[3];
      AF_UnitVector(3, c.D, u);
      ExpectVec(u, T, 1e-15, c.name);
      Cross(c.N, u, x);
      AF_UnitVector(3, x, x);
      ExpectVec(x, X, 1e-15, c.name);
      // Y is the normal itself when the derivative lies in the plane.
      if (AF_DotProduct(3, c.D, c.N) == 0.0) ExpectVec(c.N, Y, 1e-15, c.name);
    }
  }
}

TEST(PlanarRailFrames, AlongACircleYStaysTheNormal) {
  OwnedNurb circle = UnitCircle(2.0);
  const double N[3] = {0, 0, 1};
  const std::vector<double> t = RailParameters(circle.n, 40);
  std::vector<AF_FRAME> f(t.size());
  ASSERT_EQ(0, AF_GetPlanarRailFrames(N, &circle.n, (int)t.size(), t.data(), f.data()));
  for (size_t i = 0; i < t.size(); i++) {
    const std::string what = "t " + std::to_string(t[i]);
    ExpectOrthonormal(f[i], 1e-13, what);
    ExpectVec(N, f[i].Y, 1e-13, what);
    EXPECT_NEAR(2.0, AF_VectorLength(3, f[i].P), 1e-13) << what;
    // X = N x T points to the centre on a counter-clockwise circle.
    for (int k = 0; k < 3; k++) EXPECT_NEAR(-f[i].P[k] / 2.0, f[i].X[k], 1e-12) << what;
  }
  MessageCapture cap;
  const double inside[2] = {1.0, 3.0}, outside[2] = {-1.0, 3.0};
  EXPECT_EQ(0, AF_GetPlanarRailFrames(N, &circle.n, 2, inside, f.data()));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_GetPlanarRailFrames(N, &circle.n, 2, outside, f.data()));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_GetPlanarRailFrames(nullptr, &circle.n, 2, inside, f.data()));
}

// ------------------------------------------------------------------------
// One-rail rotation-minimising frames
// ------------------------------------------------------------------------

TEST(OneRailFrames, StraightRailKeepsOneFixedPerpendicular) {
  const double A[3] = {1, -2, 0.5}, B[3] = {4, 2, 3.5};
  OwnedNurb line = StraightRail(A, B);
  const std::vector<double> t = RailParameters(line.n, 25);
  std::vector<AF_FRAME> f(t.size());
  ASSERT_EQ(0, AF_Get1RailFrames(nullptr, &line.n, (int)t.size(), t.data(), f.data()));
  double dir[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]}, X[3];
  AF_UnitVector(3, dir, dir);
  ASSERT_EQ(0, AF_GetPerpendicularVector(dir, X));
  for (size_t i = 0; i < t.size(); i++) {
    const std::string what = "t " + std::to_string(t[i]);
    ExpectOrthonormal(f[i], 1e-12, what);
    ExpectVec(dir, f[i].T, 1e-12, what);
    ExpectVec(X, f[i].X, 1e-9, what);
  }
}

TEST(OneRailFrames, CircleStartsTowardsTheCentreAndStaysPlanar) {
  OwnedNurb circle = UnitCircle(3.0);
  const std::vector<double> t = RailParameters(circle.n, 60);
  const int n = (int)t.size();
  std::vector<AF_FRAME> f(t.size());
  ASSERT_EQ(0, AF_Get1RailFrames(nullptr, &circle.n, n, t.data(), f.data()));
  for (int i = 0; i < n; i++) {
    const std::string what = "t " + std::to_string(t[i]);
    ExpectOrthonormal(f[i], 1e-9, what);
    EXPECT_NEAR(0.0, f[i].X[2], 1e-7) << what;
    // In a plane the rotation-minimising normal is the principal normal.
    for (int k = 0; k < 2; k++) EXPECT_NEAR(-f[i].P[k] / 3.0, f[i].X[k], 1e-6) << what;
  }
  // A start axis out of the plane stays there.
  const double up[3] = {0, 0, 1};
  ASSERT_EQ(0, AF_Get1RailFrames(up, &circle.n, n, t.data(), f.data()));
  for (int i = 0; i < n; i++) ExpectVec(up, f[i].X, 1e-9, "up, t " + std::to_string(t[i]));
}

// Rotation-minimising frame by double reflection (Wang, Juettler, Zheng and
// Liu, 2008) along a whole curve: from the axis at t[0], many small steps
// between consecutive parameters; the curve's points and unit tangents are
// its only input.
std::vector<std::vector<double>> DoubleReflectionFrames(const AF_NURB &rail,
                                                        const std::vector<double> &t,
                                                        const double *X0, int steps_per_unit) {
  double P0[3], T0[3], r[3];
  AF_EvNurbUnitTangent(&rail, 0, t[0], 1, P0, T0);
  memcpy(r, X0, sizeof r);
  std::vector<std::vector<double>> out;
  out.push_back({r[0], r[1], r[2]});
  double s = t[0];
  for (size_t k = 1; k < t.size(); k++) {
    const int steps = std::max(1, (int)ceil((t[k] - s) * steps_per_unit));
    const double a = s;
    for (int j = 1; j <= steps && t[k] > a; j++) {
      const double u = j == steps ? t[k] : a + (t[k] - a) * j / steps;
      double P1[3], T1[3];
      AF_EvNurbUnitTangent(&rail, 0, u, u == rail.knot[rail.cv_count - 1] ? -1 : 1, P1, T1);
      DoubleReflectionStep(P0, T0, P1, T1, r);
      memcpy(P0, P1, sizeof P0);
      memcpy(T0, T1, sizeof T0);
    }
    s = t[k];
    out.push_back({r[0], r[1], r[2]});
  }
  return out;
}

TEST(OneRailFrames, AgreeWithDoubleReflection) {
  std::mt19937_64 rng(1208);
  // A twisted cubic over several spans with a double knot, and a rational
  // quadratic rail with four spans.
  std::vector<OwnedNurb> rails;
  rails.push_back(RandomCurve(rng, 3, 0, 4, {0.25, 0.5, 0.5, 0.8}));
  rails.push_back(RandomCurve(rng, 3, 1, 3, {0.3, 0.55, 0.7}));
  for (OwnedNurb &rail : rails) {
    const std::vector<double> t = RailParameters(rail.n, 30);
    const int n = (int)t.size();
    std::vector<AF_FRAME> f(t.size());
    ASSERT_EQ(0, AF_Get1RailFrames(nullptr, &rail.n, n, t.data(), f.data()));
    const auto dr = DoubleReflectionFrames(rail.n, t, f[0].X, 40000);
    for (int i = 0; i < n; i++) {
      const std::string what = "order " + std::to_string(rail.n.order) + " t " +
                               std::to_string(t[i]);
      ExpectOrthonormal(f[i], 1e-10, what);
      ExpectVec(dr[i].data(), f[i].X, 1e-6, what);
    }
  }
}

TEST(OneRailFrames, FramesMatchTheRailAlongRandomRails) {
  std::mt19937_64 rng(77);
  std::uniform_real_distribution<double> coord(-1.0, 1.0);
  for (int trial = 0; trial < 6; trial++) {
    OwnedNurb rail = RandomCurve(rng, 3, trial % 2, 3 + trial % 3, {0.2, 0.4, 0.6, 0.9}, -1.0, 2.0);
    const std::vector<double> t = RailParameters(rail.n, 17);
    const int n = (int)t.size();
    // A caller's start axis: a random direction made perpendicular to the
    // start tangent.
    double P[3], T[3], X0[3] = {coord(rng), coord(rng), coord(rng)};
    AF_EvNurbUnitTangent(&rail.n, 0, t[0], 1, P, T);
    const double d = AF_DotProduct(3, X0, T);
    for (int i = 0; i < 3; i++) X0[i] -= d * T[i];
    AF_UnitVector(3, X0, X0);
    std::vector<AF_FRAME> f(t.size());
    ASSERT_EQ(0, AF_Get1RailFrames(X0, &rail.n, n, t.data(), f.data())) << trial;
    ExpectVec(X0, f[0].X, 0.0, "start axis");
    for (int i = 0; i < n; i++) {
      const std::string what = "trial " + std::to_string(trial) + " t " + std::to_string(t[i]);
      ExpectOrthonormal(f[i], 1e-10, what);
      double Q[3], U[3];
      AF_EvNurbUnitTangent(&rail.n, 0, t[i], i == n - 1 ? -1 : 1, Q, U);
      ExpectVec(Q, f[i].P, 1e-12, what);
      ExpectVec(U, f[i].T, 1e-9, what);
      // Two equal parameters give the same frame.
      if (i > 0 && t[i] == t[i - 1]) {
        EXPECT_EQ(0, memcmp(&f[i], &f[i - 1], sizeof(AF_FRAME))) << what;
      }
    }
  }
}

TEST(OneRailFrames, StartAxisChecksAndRefusals) {
  OwnedNurb circle = UnitCircle();
  const double t[3] = {0.0, 1.0, 2.0};
  AF_FRAME f[3];
  struct Case {
    const char *name;
    double X0[3];
    int rc;
    const char *message;
  } cases[] = {
      {"length 1.001", {0, 0, 1.001}, AF_ILLEGAL_INPUT, "AF_Get1RailFrames: |UnitFrameX0| != 1"},
      {"length 1.00005", {0, 0, 1.00005}, 0, nullptr},
      {"leaning on the tangent",
       {0.002, 0, 0.999998},
       AF_ILLEGAL_INPUT,
       "AF_Get1RailFrames: |UnitFrameX0 o T| > 0.001"},
      {"slightly leaning", {0.0009, 0, 0.9999996}, 0, nullptr},
  };
  // The circle starts at (1, 0, 0) heading along +y.
  for (Case &c : cases) {
    std::swap(c.X0[0], c.X0[1]);
    MessageCapture cap;
    EXPECT_EQ(c.rc, AF_Get1RailFrames(c.X0, &circle.n, 3, t, f)) << c.name;
    if (c.message) {
      EXPECT_TRUE(cap.Has(c.message)) << c.name << ": " << cap.All();
    }
  }
  MessageCapture cap;
  const double decreasing[3] = {0.0, 2.0, 1.0}, outside[2] = {0.0, 7.0};
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_Get1RailFrames(nullptr, &circle.n, 3, decreasing, f));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_Get1RailFrames(nullptr, &circle.n, 2, outside, f));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_Get1RailFrames(nullptr, nullptr, 2, t, f));
  OwnedNurb flat = MakeCurve(2, 0, 2, {0, 0, 1, 1}, {0, 1});
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_Get1RailFrames(nullptr, &flat.n, 2, t, f));
}

// ------------------------------------------------------------------------
// Two-rail frames
// ------------------------------------------------------------------------

TEST(TwoRailFrame, CasesAndTheirCodes) {
  struct Case {
    const char *name;
    double P0[3], D0[3], P1[3], D1[3];
    int rc;
    double half_width;
    const char *message;
  } cases[] = {
      {"apart", {0, 0, 0}, {0, 1, 0}, {2, 0, 0}, {0, 1, 0}, 0, 1.0, nullptr},
      {"apart, skew", {0, 0, 0}, {0.3, 1, 0.2}, {2, 1, 1}, {0, 2, 0}, 0, 0.5 * sqrt(6.0), nullptr},
      {"forward along the chord",
       {0, 0, 0},
       {1, 0, 0},
       {2, 0, 0},
       {1, 0, 0},
       -1,
       1.0,
       "AF_Get2RailFrame: up = 0"},
      {"meeting", {1, 1, 1}, {1, 0, 0}, {1, 1, 1}, {0, 1, 0}, 1, 0.0, nullptr},
      {"meeting, no forward",
       {1, 1, 1},
       {1, 0, 0},
       {1, 1, 1},
       {-1, 0, 0},
       -2,
       0.0,
       "AF_Get2RailFrame: rails close together and forward = 0."},
      {"meeting, parallel",
       {1, 1, 1},
       {1, 0, 0},
       {1, 1, 1},
       {2, 0, 0},
       -3,
       0.0,
       "AF_Get2RailFrame: rails close together and (anti)parallel."},
  };
  for (const Case &c : cases) {
    MessageCapture cap;
    double hw = -1, O[3], X[3], Y[3], T[3];
    EXPECT_EQ(c.rc, AF_Get2RailFrame(c.P0, c.D0, c.P1, c.D1, &hw, O, X, Y, T)) << c.name;
    ExpectOrthonormal(X, Y, T, 1e-14, c.name);
    EXPECT_DOUBLE_EQ(c.half_width, hw) << c.name;
    for (int i = 0; i < 3; i++) EXPECT_DOUBLE_EQ(0.5 * (c.P0[i] + c.P1[i]), O[i]) << c.name;
    if (c.message) {
      EXPECT_TRUE(cap.Has(c.message)) << c.name << ": " << cap.All();
    }
    if (c.rc == 0) {
      // X along the chord; T the forward mean made perpendicular to it.
      double chord[3] = {c.P1[0] - c.P0[0], c.P1[1] - c.P0[1], c.P1[2] - c.P0[2]};
      AF_UnitVector(3, chord, chord);
      ExpectVec(chord, X, 1e-15, c.name);
      double fwd[3];
      for (int i = 0; i < 3; i++) fwd[i] = c.D0[i] + c.D1[i];
      EXPECT_GT(AF_DotProduct(3, fwd, T), 0.0) << c.name;
    }
    if (c.rc == 1) {
      // Meeting rails: T forward, Y along D1 x D0.
      const double z[3] = {0, 0, -1}, f[3] = {0.70710678118654757, 0.70710678118654757, 0};
      ExpectVec(f, T, 1e-15, c.name);
      ExpectVec(z, Y, 1e-15, c.name);
    }
  }
}

TEST(TwoRailFrames, MeetingStartAndPlanarRails) {
  // Two 2D lines from the origin, opening along +y.
  OwnedNurb left = MakeCurve(2, 0, 2, {0, 0, -1, 2}, {0, 1});
  OwnedNurb right = MakeCurve(2, 0, 2, {0, 0, 1, 2}, {0, 1});
  const double t[3] = {0.0, 0.5, 1.0};
  AF_FRAME f[3];
  double hw[3];
  ASSERT_EQ(0, AF_Get2RailFrames(&left.n, &right.n, 3, t, t, hw, f));
  EXPECT_EQ(0.0, hw[0]);
  // The meeting construction negated: X = -(Y x T), Y = -(D1 x D0).
  double P[3], X[3], Y[3], T[3];
  const double O[3] = {0, 0, 0}, D0[3] = {-1, 2, 0}, D1[3] = {1, 2, 0};
  ASSERT_EQ(1, AF_Get2RailFrame(O, D0, O, D1, nullptr, P, X, Y, T));
  for (int i = 0; i < 3; i++) {
    EXPECT_DOUBLE_EQ(-X[i], f[0].X[i]);
    EXPECT_DOUBLE_EQ(-Y[i], f[0].Y[i]);
    EXPECT_DOUBLE_EQ(T[i], f[0].T[i]);
  }
  ExpectOrthonormal(f[0], 1e-15, "meeting start");
  // Later frames come from the chord, in the plane z = 0.
  for (int k = 1; k < 3; k++) {
    const std::string what = "frame " + std::to_string(k);
    EXPECT_DOUBLE_EQ(t[k], hw[k]) << what;
    const double x[3] = {1, 0, 0}, y[3] = {0, 0, -1}, fwd[3] = {0, 1, 0};
    ExpectVec(x, f[k].X, 1e-15, what);
    ExpectVec(y, f[k].Y, 1e-15, what);
    ExpectVec(fwd, f[k].T, 1e-15, what);
    EXPECT_DOUBLE_EQ(2.0 * t[k], f[k].P[1]) << what;
  }
  MessageCapture cap;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_Get2RailFrames(&left.n, &right.n, 3, t, t, hw, nullptr));
  EXPECT_TRUE(cap.Has("ILLEGAL INPUT: (frame != NULL) failed")) << cap.All();
  const double beyond[3] = {0.0, 0.5, 1.5};
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_Get2RailFrames(&left.n, &right.n, 3, t, beyond, hw, f));
  // Rails of the same point with opposite directions have no forward.
  OwnedNurb back = MakeCurve(2, 0, 2, {0, 0, 1, -2}, {0, 1});
  OwnedNurb fwd = MakeCurve(2, 0, 2, {0, 0, -1, 2}, {0, 1});
  EXPECT_EQ(-3, AF_Get2RailFrames(&fwd.n, &back.n, 3, t, t, hw, f));
  EXPECT_TRUE(cap.Has("AF_Get2RailFrames:")) << cap.All();
}

}  // namespace
