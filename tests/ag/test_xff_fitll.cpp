/* test_xff_fitll.cpp: the piece record of the line fitters: the shape of
 * a piece's parameter curve by its tangent lines and middle point, the
 * straightness test, the middle point on two surfaces with its retries,
 * and the inflection of a cubic span seen along a direction. */
#include <gtest/gtest.h>
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_xff.h"
#include "spline_fixtures.h"
#include "topo_fixtures.h"

namespace {

/* A piece record over storage of its own. */
struct FitllRec {
  double P0[3] = {0, 0, 0}, Pm[3] = {0, 0, 0}, P1[3] = {0, 0, 0};
  double T0[3] = {1, 0, 0}, Tm[3] = {1, 0, 0}, T1[3] = {1, 0, 0};
  double t0 = 0, tm = 0, t1 = 0;
  double uv[6][2] = {};   /* A0, Am, A1, B0, Bm, B1 */
  double duv[6][2] = {};
  AG_XFF_FITLL r = {};
  FitllRec() {
    r.P0 = P0, r.Pm = Pm, r.P1 = P1, r.T0 = T0, r.Tm = Tm, r.T1 = T1;
    r.t0 = &t0, r.tm = &tm, r.t1 = &t1;
    r.uvA0 = uv[0], r.uvAm = uv[1], r.uvA1 = uv[2], r.uvB0 = uv[3], r.uvBm = uv[4],
    r.uvB1 = uv[5];
    r.duvA0 = duv[0], r.duvAm = duv[1], r.duvA1 = duv[2], r.duvB0 = duv[3],
    r.duvBm = duv[4], r.duvB1 = duv[5];
  }
};

/* The shape on A from uv0 = (0, 0), uv1 = (1, 0), the end directions
 * (normalised here) and the middle point. */
TEST(XffFitll, ShapeByTangentLinesAndMiddle) {
  const double thr = 9.999999999999999e-05;
  struct Row {
    const char *name;
    double d0[2], d1[2], m[2];
    int shape;
  } rows[] = {
      {"on the chord", {1, 0}, {1, 0}, {0.5, 0}, 1},
      {"just below the threshold", {1, 0}, {1, 0}, {0.5, nextafter(thr, 0.0)}, 1},
      {"at the threshold", {1, 0}, {1, 0}, {0.5, thr}, 0},
      {"between chord and apex", {1, 1}, {1, -1}, {0.5, 0.25}, 2},
      {"on the other side", {1, 1}, {1, -1}, {0.5, -0.25}, 0},
      {"beyond the tangents", {1, 1}, {1, -1}, {0.5, 0.6}, 0},
      {"between, below the chord", {1, -1}, {1, 1}, {0.5, -0.25}, 2},
      {"tangents on opposite sides", {1, 1}, {1, 1}, {0.5, 0.25}, 0},
      {"a tangent across the chord", {0, 1}, {1, -1}, {0.5, 0.25}, 0},
  };
  for (const Row &w : rows) {
    SCOPED_TRACE(w.name);
    for (int side = 0; side < 2; side++) {
      FitllRec f;
      const int o = side ? 3 : 0;
      f.uv[o + 2][0] = 1.0;
      ag_v_copy(w.m, f.uv[o + 1], 2);
      ag_v_copy(w.d0, f.duv[o], 2);
      ag_v_copy(w.d1, f.duv[o + 2], 2);
      ag_v_unit(f.duv[o], 2);
      ag_v_unit(f.duv[o + 2], 2);
      int st = 0;
      f.r.shapeA = f.r.shapeB = 7;
      ag_xff_fitll_line(side, &f.r, &st);
      EXPECT_EQ(st, 0);
      EXPECT_EQ(side ? f.r.shapeB : f.r.shapeA, w.shape);
      EXPECT_EQ(side ? f.r.shapeA : f.r.shapeB, 7);
    }
  }
  /* A chord that cannot be normalised: status set, shape 0. */
  FitllRec f;
  f.r.shapeA = 7;
  int st = 0;
  ag_xff_fitll_line(0, &f.r, &st);
  EXPECT_NE(st, 0);
  EXPECT_EQ(f.r.shapeA, 0);
}

/* The straightness test on P0 = 0, Pm = (1, 0, 0), P1 = (2, 0, 0) along x
 * with one point moved across: it fails as soon as a distance reaches
 * the tolerance. */
TEST(XffFitll, StraightUntilOneDistanceReachesTheTolerance) {
  const double tol = 1e-3;
  const double below = tol * (1.0 - 1e-9);
  struct Row {
    int which;     /* 0 P0, 1 P1, 2 Pm moved by dy; 3 T0, 4 T1, 5 Tm tilted by dy */
    double dy;
    int line;
  } rows[] = {{0, below, 1}, {0, tol, 0}, {1, below, 1}, {1, tol, 0}, {2, below, 1},
              {2, tol, 0},   {3, 0.5 * tol, 1}, {3, 2 * tol, 0}, {4, 2 * tol, 0},
              {5, 2 * tol, 0}, {5, 0.5 * tol, 1}};
  for (const Row &w : rows) {
    SCOPED_TRACE(testing::Message() << w.which << " " << w.dy);
    FitllRec f;
    f.Pm[0] = 1;
    f.P1[0] = 2;
    double *moved[6] = {f.P0, f.P1, f.Pm, f.T0, f.T1, f.Tm};
    moved[w.which][1] += w.dy;
    if (w.which >= 3) ag_v_unit(moved[w.which], 3);
    EXPECT_EQ(ag_xff_fitll_is_line(&f.r, tol), w.line);
    /* The state: a conic asked for wins, else straightness. */
    EXPECT_EQ(ag_xff_fitll_npts(0, 0, &f.r, tol), w.line);
    EXPECT_EQ(f.r.state, w.line);
    EXPECT_EQ(ag_xff_fitll_npts(2, 1, &f.r, tol), 3);
    EXPECT_EQ(ag_xff_fitll_npts(2, 0, &f.r, tol), w.line);
  }
  FitllRec f;
  f.Pm[1] = 3, f.P1[0] = 4;
  ag_xff_fitll_clear(&f.r);
  EXPECT_EQ(f.t0, 0.0);
  EXPECT_DOUBLE_EQ(f.t1, 8.0);
  EXPECT_DOUBLE_EQ(f.tm, 4.0);
}

/* Evaluation records of a surface over storage of their own. */
struct FitllSrf {
  double uv[2] = {0, 0}, S[3], Su[3], Sv[3], N[3];
  AG_FRAME_O1 frame;
  AG_SRFD rec;
  explicit FitllSrf(AG_SURFACE *s) {
    ag_srfd_set(s, uv, S, Su, Sv, N, ag_frame_init_o1(&frame), nullptr, &rec);
  }
};

/* The planes z = 0 (A) and x = y (B, through the origin) meet along x = y
 * in z = 0; parallel planes z = 0 and z = 1 never meet: four Newton
 * calls, at s = 0.5, 0.25, 0.125 and 0.0625, then 0. */
TEST(XffFitll, MiddlePointOnTwoSurfacesOrFourTries) {
  FacePtr A(QuadFace({-2, -2, 0}, {2, -2, 0}, {-2, 2, 0}));
  FacePtr B(QuadFace({-2, -2, -1}, {2, 2, -1}, {-2, -2, 1}));
  FacePtr C(QuadFace({-2, -2, 1}, {2, -2, 1}, {-2, 2, 1}));
  FitllRec f;
  /* Ends (-1, -1, 0) and (1, 1, 0) on both: parameters on the patches. */
  const double e0[3] = {-1, -1, 0}, e1[3] = {1, 1, 0};
  ag_v_copy(e0, f.P0, 3);
  ag_v_copy(e1, f.P1, 3);
  const double uvA0[2] = {0.25, 0.25}, uvA1[2] = {0.75, 0.75};
  const double uvB0[2] = {0.25, 0.5}, uvB1[2] = {0.75, 0.5};
  ag_v_copy(uvA0, f.uv[0], 2), ag_v_copy(uvA1, f.uv[2], 2);
  ag_v_copy(uvB0, f.uv[3], 2), ag_v_copy(uvB1, f.uv[5], 2);
  const double dA[2] = {M_SQRT1_2, M_SQRT1_2}, dB[2] = {1, 0};
  for (int k : {0, 2}) ag_v_copy(dA, f.duv[k], 2);
  for (int k : {3, 5}) ag_v_copy(dB, f.duv[k], 2);
  f.t1 = 2 * M_SQRT2;
  const double Q[3] = {0.3, 0.3, 0}, N[3] = {M_SQRT1_2, M_SQRT1_2, 0};
  FitllSrf sa(A->srf), sb(B->srf), sc(C->srf);
  int st = 0;
  long calls = ag_xff_fitll_newton_calls;
  ASSERT_EQ(ag_xff_fitll_mid(Q, N, &sa.rec, &sb.rec, &f.r, &st), 1);
  EXPECT_EQ(ag_xff_fitll_newton_calls - calls, 1);
  EXPECT_EQ(st, 0);
  EXPECT_NEAR(f.Pm[0], 0.3, 1e-8);
  EXPECT_NEAR(f.Pm[1], 0.3, 1e-8);
  EXPECT_NEAR(f.Pm[2], 0.0, 1e-8);
  /* Tm = unit(NB x NA): NB = (1, -1, 0)/sqrt 2, NA = (0, 0, 1). */
  EXPECT_NEAR(f.Tm[0], -M_SQRT1_2, 1e-12);
  EXPECT_NEAR(f.Tm[1], -M_SQRT1_2, 1e-12);
  EXPECT_DOUBLE_EQ(f.tm, 0.5 * f.t1);
  EXPECT_NEAR(f.uv[1][0], 0.575, 1e-8);
  EXPECT_NEAR(f.duv[1][0], -M_SQRT1_2, 1e-9);
  /* Parallel planes: every trial fails. */
  calls = ag_xff_fitll_newton_calls;
  f.tm = -1;
  EXPECT_EQ(ag_xff_fitll_mid(Q, N, &sa.rec, &sc.rec, &f.r, &st), 0);
  EXPECT_EQ(ag_xff_fitll_newton_calls - calls, 4);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(f.tm, -1);
}

/* Inflections of a planar cubic Bezier span seen along z. */
TEST(XffFitll, InflectionOfACubicSpan) {
  const double D[3] = {0, 0, 1};
  const std::vector<double> knots = {0, 0, 0, 1, 1, 1};
  struct Row {
    const char *name;
    std::vector<double> pts;  /* x, y, z (and w) per control point */
    int rat;
    int found;
    double t;
  } rows[] = {
      {"convex", {0, 0, 0, 1, 1, 0, 2, 1, 0, 3, 0, 0}, 0, 0, 0},
      {"S-shaped, symmetric", {0, 0, 0, 1, 1, 0, 2, -1, 0, 3, 0, 0}, 0, 1, 0.5},
      {"S-shaped, rational with weights 1",
       {0, 0, 0, 1, 1, 1, 0, 1, 2, -1, 0, 1, 3, 0, 0, 1},
       1,
       1,
       0.5},
      {"straight", {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0}, 0, 0, 0},
  };
  for (const Row &w : rows) {
    SCOPED_TRACE(w.name);
    SplinePtr bs(MakeSpline(3, 3, knots, w.pts, w.rat));
    ASSERT_TRUE(bs);
    bs->node = bs->node0;
    double P[3] = {7, 7, 7}, t = 7;
    EXPECT_EQ(ag_xff_fitll_bs(bs.get(), D, P, &t), w.found);
    if (w.found) {
      EXPECT_NEAR(t, w.t, 1e-7);
      EXPECT_NEAR(P[0], 1.5, 1e-6);
      EXPECT_NEAR(P[1], 0.0, 1e-6);
    } else {
      EXPECT_EQ(t, 7);
      EXPECT_EQ(P[0], 7);
    }
  }
  /* An asymmetric S: the polynomial root and Brent's agree. */
  const std::vector<double> poly = {0, 0, 0, 1, 2, 0, 2, -0.5, 0, 4, 0, 0};
  const std::vector<double> rat = {0, 0, 0, 1, 1, 2, 0, 1, 2, -0.5, 0, 1, 4, 0, 0, 1};
  SplinePtr a(MakeSpline(3, 3, knots, poly, 0)), b(MakeSpline(3, 3, knots, rat, 1));
  a->node = a->node0;
  b->node = b->node0;
  double Pa[3], Pb[3], ta, tb;
  ASSERT_EQ(ag_xff_fitll_bs(a.get(), D, Pa, &ta), 1);
  ASSERT_EQ(ag_xff_fitll_bs(b.get(), D, Pb, &tb), 1);
  EXPECT_NEAR(ta, tb, 1e-7);
  /* A quadratic has no inflection to offer. */
  SplinePtr q(MakeSpline(3, 2, {0, 0, 1, 1}, {0, 0, 0, 1, 1, 0, 2, 0, 0}));
  double P[3], t;
  EXPECT_EQ(ag_xff_fitll_bs(q.get(), D, P, &t), 0);
}

}  // namespace
