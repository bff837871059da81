/* test_xcs_pln.cpp: a line against a plane, the line common to two planes,
 * and the Newton search for where a parameter curve's surface image
 * crosses a plane (straight runs, a touching plane, a seam jump on a closed
 * loop, a crossing beyond the end of an open curve). */
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "spline_fixtures.h"
#include "srf_fixtures.h"

namespace {

TEST(XcsLinePln, TableOfLinesAgainstPlanes) {
  struct Case {
    const char *name;
    double P[3], D[3], Q[3], N[3];
    int rc;
    double out[3];
  } cases[] = {
      {"crossing", {0, 0, -1}, {0, 0, 2}, {5, 5, 1}, {0, 0, 1}, 1, {0, 0, 1}},
      {"oblique", {1, 0, 0}, {-1, 1, 0}, {0, 0, 0}, {1, 0, 0}, 1, {0, 1, 0}},
      {"start on plane", {3, 4, 1e-7}, {1, 0, 1}, {0, 0, 0}, {0, 0, 1}, 1, {3, 4, 1e-7}},
      {"parallel off", {0, 0, 1}, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}, 0, {9, 9, 9}},
      {"in plane", {0, 0, 5e-7}, {1, 2, 0}, {0, 0, 0}, {0, 0, 1}, -1, {9, 9, 9}},
  };
  for (const Case &c : cases) {
    double out[3] = {9, 9, 9};
    EXPECT_EQ(ag_line_pln_x(c.P, c.D, c.Q, c.N, out, 3), c.rc) << c.name;
    for (int i = 0; i < 3; i++) EXPECT_NEAR(out[i], c.out[i], 1e-14) << c.name;
  }
}

TEST(XcsPlnPln, LineLiesInBothPlanes) {
  const double P1[3] = {1, 2, 3}, N1[3] = {0, 0, 2}, P2[3] = {-4, 7, 0}, N2[3] = {1, 1, 0};
  double pt[3], dir[3];
  ASSERT_EQ(ag_pln_pln_line(P1, N1, P2, N2, pt, dir), 1);
  EXPECT_NEAR(ag_v_dot_diff(pt, P1, N1, 3), 0.0, 1e-12);
  EXPECT_NEAR(ag_v_dot_diff(pt, P2, N2, 3), 0.0, 1e-12);
  EXPECT_NEAR(ag_v_dot(dir, N1, 3), 0.0, 1e-12);
  EXPECT_NEAR(ag_v_dot(dir, N2, 3), 0.0, 1e-12);
  EXPECT_GT(ag_v_len(dir, 3), 1.0);
  /* The point is the foot on the line of plane 1's point. */
  double d[3];
  ag_v_sub(P1, pt, d, 3);
  EXPECT_NEAR(ag_v_dot(d, dir, 3), 0.0, 1e-12);

  const double N3[3] = {0, 0, -5};
  EXPECT_EQ(ag_pln_pln_line(P1, N1, P2, N3, pt, dir), 0);
}

/* The plane patch S(u, v) = (2u, 2v, 0) on [0, 1]^2. */
SrfPtr Plane2() {
  return ReadSurface(GridSpec(3, 1, 1, {0, 1}, {0, 1}, [](int i, int j) {
    return std::vector<double>{2.0 * i, 2.0 * j, 0};
  }));
}

TEST(XcsPebsPln, StraightParameterLineConvergesAtOnce) {
  SrfPtr srf = Plane2();
  ASSERT_TRUE(srf);
  SplinePtr line(MakeLine(2, {0, 0.5}, {1, 0.5}, 0, 1));
  CurvePtr crv(MakeCurve(2, {MakeLine(2, {0, 0.5}, {1, 0.5}, 0, 1)}));
  const double P0[3] = {1, 0, 0}, N[3] = {1, 0, 0};
  for (int entry = 0; entry < 2; entry++) {
    double t = 0.2, uv[2], pt[3];
    const int k = entry ? ag_x_pebs_pln_entry(srf.get(), crv.get(), &t, P0, N, uv, pt, 1e-9)
                        : ag_x_pebs_pln_newton(srf.get(), line.get(), &t, P0, N, uv, pt, 1e-9);
    EXPECT_GE(k, 1) << entry;
    EXPECT_LE(k, 2) << entry;
    EXPECT_NEAR(t, 0.5, 1e-12);
    EXPECT_NEAR(uv[0], 0.5, 1e-12);
    EXPECT_NEAR(uv[1], 0.5, 1e-12);
    EXPECT_NEAR(pt[0], 1.0, 1e-12);
    EXPECT_NEAR(pt[1], 1.0, 1e-12);
  }
}

TEST(XcsPebsPln, TouchingPlaneHasNoCrossing) {
  SrfPtr srf = Plane2();
  ASSERT_TRUE(srf);
  /* c(t) = (t, t^2) on [-1, 1] scaled into the patch: v = 0.25 + 0.5 t^2,
   * u = 0.5 + 0.25 t; the plane y = 0.5 touches S(c) at t = 0. */
  SplinePtr par(MakeSpline(2, 2, {-1, -1, 1, 1}, {0.25, 0.75, 0.5, -0.25, 0.75, 0.75}));
  ASSERT_TRUE(par);
  const double P0[3] = {0, 0.5, 0}, N[3] = {0, 1, 0};
  double t = 0.0, uv[2], pt[3];
  EXPECT_EQ(ag_x_pebs_pln_newton(srf.get(), par.get(), &t, P0, N, uv, pt, 1e-9), 0);
  EXPECT_NEAR(pt[1], 0.5, 1e-14);
}

TEST(XcsPebsPln, ClosedLoopJumpsOnceAcrossItsSeam) {
  SrfPtr srf = Plane2();
  ASSERT_TRUE(srf);
  /* The square loop (0.25,0.25) (0.75,0.25) (0.75,0.75) (0.25,0.75) over
   * [0, 4]; x - y on S(c) rises through the seam, 0 at t = 4 = t0. */
  const double q[5][2] = {{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}, {0.25, 0.25}};
  std::vector<AG_SPLINE *> legs;
  for (int k = 0; k < 4; k++)
    legs.push_back(MakeLine(2, {q[k][0], q[k][1]}, {q[k + 1][0], q[k + 1][1]}, k, k + 1));
  CurvePtr loop(MakeCurve(2, legs, 1));
  const double P0[3] = {0.04, 0, 0}, N[3] = {1, -1, 0};
  double t = 3.9, uv[2], pt[3];
  const int k = ag_x_pebs_pln_entry(srf.get(), loop.get(), &t, P0, N, uv, pt, 1e-10);
  EXPECT_GT(k, 0);
  EXPECT_NEAR(t, 0.04, 1e-10);
  EXPECT_NEAR(pt[0] - pt[1], 0.04, 1e-10);

  /* The same loop held open gives up at its end. */
  loop->form = 0;
  t = 3.9;
  EXPECT_EQ(ag_x_pebs_pln_entry(srf.get(), loop.get(), &t, P0, N, uv, pt, 1e-10), 0);
  EXPECT_EQ(t, 4.0);
}

TEST(XcsPebsPln, CrossingBeyondAnOpenRangeFailsAtAnEnd) {
  SrfPtr srf = Plane2();
  ASSERT_TRUE(srf);
  CurvePtr crv(MakeCurve(2, {MakeLine(2, {0.25, 0.25}, {0.75, 0.25}, 0, 1)}));
  SplinePtr bs(MakeLine(2, {0.25, 0.25}, {0.75, 0.25}, 0, 1));
  const double P0[3] = {2.5, 0, 0}, N[3] = {1, 0, 0};
  double t = 0.5, uv[2], pt[3];
  EXPECT_EQ(ag_x_pebs_pln_entry(srf.get(), crv.get(), &t, P0, N, uv, pt, 1e-10), 0);
  EXPECT_EQ(t, 1.0);
  EXPECT_NEAR(pt[0], 1.5, 1e-14);
  t = 0.5;
  EXPECT_EQ(ag_x_pebs_pln_newton(srf.get(), bs.get(), &t, P0, N, uv, pt, 1e-10), 0);
  EXPECT_TRUE(t == 0.0 || t == 1.0);
}

}  // namespace
