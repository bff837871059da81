/* test_crv_srf_solve.cpp: the curve/surface crossing solvers on random
 * transversal crossings with known answers, their range stall and single
 * step, the start values from flat pieces, and the surface point pair on
 * an exact sphere over a plane. */
#include <gtest/gtest.h>
#include <math.h>

#include <random>
#include <vector>

#include "ag/ag.h"
#include "spec_fixtures.h"
#include "spline_fixtures.h"
#include "srf_fixtures.h"

namespace {

typedef int (*NewtonFn)(AG_SPLINE *, AG_SURFACE *, double, int, const double *, const double *,
                        const double *, double *, double *, double *, double *);

/* The bilinear plane (x, y, z0) over [lo, hi]^2 in x and y. */
SrfPtr FlatSquare(double lo, double hi, double z0) {
  return ReadSurface(GridSpec(3, 1, 1, {lo, hi}, {lo, hi}, [lo, hi, z0](int i, int j) {
    return std::vector<double>{i ? hi : lo, j ? hi : lo, z0};
  }));
}

TEST(CrvSrfNewton, RandomTransversalCrossingsConvergeOntoBoth) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> Z(-0.3, 0.3), P(0.2, 0.8), D(-1, 1);
  const NewtonFn fns[2] = {ag_crv_srf_newton, ag_crv_srf_newton2};
  for (int trial = 0; trial < 40; trial++) {
    std::vector<double> z(16);
    for (double &x : z) x = Z(rng);
    SrfPtr S = ReadSurface(GridSpec(3, 3, 3, {0, 1}, {0, 1}, [&z](int i, int j) {
      return std::vector<double>{i / 3.0, j / 3.0, z[(size_t)(4 * j + i)]};
    }));
    ASSERT_TRUE(S);
    const double us = P(rng), vs = P(rng);
    double X[3], d[3] = {D(rng), D(rng), 0};
    d[2] = 0.6 + 0.4 * fabs(D(rng));  // well across the sheet
    ag_v_unit(d, 3);
    ASSERT_GE(ag_eval_srf_pt(us, vs, S.get(), X), 0);
    double A[3], B[3];
    ag_v_add_s(X, -0.5, d, A, 3);
    ag_v_add_s(X, 0.5, d, B, 3);
    SplinePtr line(MakeLine(3, {A[0], A[1], A[2]}, {B[0], B[1], B[2]}, 0.0, 2.0));
    const double tr[2] = {0, 2}, ur[2] = {0, 1}, vr[2] = {0, 1};
    for (NewtonFn fn : fns) {
      double t = 1.04, u = us + 0.03, v = vs - 0.02, Sp[3], Q[3];
      const int r = fn(line.get(), S.get(), 1e-9, 30, tr, ur, vr, &t, &u, &v, Sp);
      EXPECT_EQ(r, 1) << trial;
      EXPECT_NEAR(t, 1.0, 1e-9) << trial;
      EXPECT_NEAR(u, us, 1e-9) << trial;
      EXPECT_NEAR(v, vs, 1e-9) << trial;
      ag_bs_find_node(t, line.get());
      ASSERT_EQ(ag_eval_bs_side(t, line.get(), Q), 0);
      double Sn[3];
      ASSERT_GE(ag_eval_srf_pt(u, v, S.get(), Sn), 0);
      EXPECT_LE(ag_v_dist(Q, Sn, 3), 1e-9) << trial;
    }
  }
}

TEST(CrvSrfNewton, StallOnTheLowerEndFromTheFourthIteration) {
  // The line meets the plane z = 0 at t = -1e-9, just below its range.
  SrfPtr S = FlatSquare(-1, 2, 0.0);
  SplinePtr line(MakeLine(3, {0.3, 0.4, 1e-9}, {0.3, 0.4, 1 + 1e-9}, 0.0, 1.0));
  const double tr[2] = {0, 1}, ur[2] = {-1, 2}, vr[2] = {-1, 2};
  struct Case {
    int n, result;
  };
  const Case cases[] = {{1, 1}, {3, 1}, {4, -1}, {8, -1}};
  for (const Case &k : cases) {
    double t = 0, u = 0.3, v = 0.4, Sp[3];
    EXPECT_EQ(ag_crv_srf_newton(line.get(), S.get(), 1e-6, k.n, tr, ur, vr, &t, &u, &v, Sp),
              k.result)
        << k.n;
    EXPECT_EQ(t, 0.0);
  }
}

TEST(CrvSrfNewton, OneIterationJudgesThePointsBeforeItsHalfStep) {
  SrfPtr S = FlatSquare(-1, 2, 0.0);
  SplinePtr line(MakeLine(3, {0.3, 0.4, 0.0}, {0.3, 0.4, 1.0}, 0.0, 1.0));
  const double tr[2] = {0, 1}, ur[2] = {-1, 2}, vr[2] = {-1, 2};
  struct Case {
    double t0, tol;
    int result;
  };
  // The points before the step lie 0.7348 (t0 = 0.5) and 0.5385 apart.
  const Case cases[] = {{0.5, 0.7, 0}, {0.5, 0.8, 1}, {1e-7, 0.5, 0}, {1e-7, 0.6, 1}};
  for (const Case &k : cases) {
    double t = k.t0, u = 0.1, v = 0.9, Sp[3];
    EXPECT_EQ(ag_crv_srf_newton(line.get(), S.get(), k.tol, 1, tr, ur, vr, &t, &u, &v, Sp),
              k.result);
    // The surface point is the one before the step; the parameters went
    // half way to the crossing.
    EXPECT_NEAR(Sp[0], 0.1, 1e-15);
    EXPECT_NEAR(Sp[1], 0.9, 1e-15);
    EXPECT_NEAR(t, 0.5 * k.t0, 1e-15);
    EXPECT_NEAR(u, 0.2, 1e-15);
    EXPECT_NEAR(v, 0.65, 1e-15);
  }
}

TEST(CrvSrfRelax, AlternatingFeetApproachTheCrossing) {
  SrfPtr S = FlatSquare(-1, 2, 0.0);
  SplinePtr line(MakeLine(3, {0.0, 0.0, -1.0}, {1.0, 1.0, 1.0}, 0.0, 1.0));
  const double tr[2] = {0, 1}, ur[2] = {-1, 2}, vr[2] = {-1, 2};
  double t, u, v, Sp[3];
  ASSERT_EQ(ag_crv_srf_relax(line.get(), S.get(), 40, tr, ur, vr, 0.9, 0.1, 0.2, &t, &u, &v,
                             Sp),
            1);
  EXPECT_NEAR(t, 0.5, 1e-6);
  EXPECT_NEAR(u, 0.5, 1e-6);
  EXPECT_NEAR(v, 0.5, 1e-6);
}

TEST(NewtonStepClamp, StartValuesFromTheFlatPieces) {
  AG_SSX_CAPSULE seg = {{0.2, 0.3, 1.0}, {0, 0, -1}, 2.0, 0.0, 0.0};
  AG_PATCH_BOUND pb = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1.0, 1.0, 0.0, 0.0};
  const AG_CS_SEG_HOLDER sh = {10.0, 20.0, &seg};
  const AG_CS_PATCH_HOLDER ph = {0.0, 2.0, 5.0, 6.0, &pb};
  struct Case {
    double sx, s, t, u, v;
  };
  const Case cases[] = {
      {0.2, 0.25, 12.5, 0.4, 5.3},  // inside: s kept
      {0.2, -1.0, 15.0, 0.4, 5.3},  // estimated where the chord meets the plane
      {1.5, 0.25, 15.0, 2.0, 5.3},  // outside in a1: clamped, s from the clamped point
  };
  for (const Case &k : cases) {
    seg.start[0] = k.sx;
    if (k.sx > 1) {
      seg.axis[0] = 0.0;
      seg.start[2] = 1.0;
    }
    double t, u, v;
    ag_newton_step_clamp(&sh, &ph, k.s, &t, &u, &v);
    EXPECT_NEAR(t, k.t, 1e-12) << k.sx << " " << k.s;
    EXPECT_NEAR(u, k.u, 1e-12);
    EXPECT_NEAR(v, k.v, 1e-12);
  }
}

TEST(SrfSrfIter, SphereOverAPlaneGivesTheVerticalPair) {
  ShapeData *d = new ShapeData;
  d->C[0] = 3.0;
  SrfPtr A = MakeSpecial({kPi / 2, kPi, 3 * kPi / 2}, {-kPi / 4, 0, kPi / 4}, d);
  ASSERT_TRUE(A);
  SrfPtr B = ReadSurface(GridSpec(3, 1, 1, {-2, 2}, {-2, 2}, [](int i, int j) {
    return std::vector<double>{0.0, i ? 2.0 : -2.0, j ? 2.0 : -2.0};
  }));
  ASSERT_TRUE(B);
  double uvA[2] = {kPi + 0.15, 0.1}, uvB[2] = {0.2, -0.1};
  const int r = ag_srfsrf_iter_dom(A.get(), uvA, B.get(), uvB, 1e-12, 1e-12, 20);
  EXPECT_GE(r, 1);
  EXPECT_LT(r, 20);
  double PA[3], PB[3];
  ASSERT_GE(ag_eval_srf_pt(uvA[0], uvA[1], A.get(), PA), 0);
  ASSERT_GE(ag_eval_srf_pt(uvB[0], uvB[1], B.get(), PB), 0);
  const double wantA[3] = {2, 0, 0}, wantB[3] = {0, 0, 0};
  for (int c = 0; c < 3; c++) {
    EXPECT_NEAR(PA[c], wantA[c], 1e-10);
    EXPECT_NEAR(PB[c], wantB[c], 1e-10);
  }
  // Two parallel planes give no system: nothing moves.
  SrfPtr P0 = FlatSquare(-1, 1, 0.0), P1 = FlatSquare(-1, 1, 1.0);
  double a[2] = {0.1, 0.2}, b[2] = {0.3, 0.4};
  EXPECT_EQ(ag_srfsrf_iter_dom(P1.get(), a, P0.get(), b, 1e-9, 1e-9, 10), -2);
  EXPECT_EQ(a[0], 0.1);
  EXPECT_EQ(b[1], 0.4);
}

}  // namespace
