// test_srf_rev_crv.cpp: surfaces of revolution of a curve between two
// angles: full turns, the sense of a sweep from a larger to a smaller
// angle, points on the axis, exact and cubic profiles, the area of a
// revolved segment, and agreement with OCCT's Geom_SurfaceOfRevolution.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag_srf_make.h"
#include "ag_test_util.h"
#include "periph_util.h"

#if ZT_HAVE_OCCT
#include <Geom_BSplineCurve.hxx>
#include <Geom_SurfaceOfRevolution.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <gp_Ax1.hxx>
#endif

namespace {

struct RevSrfDeleter {
  void operator()(AG_SURFACE *s) const { ag_db_srf(&s); }
};
typedef std::unique_ptr<AG_SURFACE, RevSrfDeleter> RevSrfPtr;

// A cubic profile (one span) off the z axis.
AG_SPLINE *Profile() {
  return MakeClamped(3, 3, {1.0, 0.2, 0.0, 1.6, -0.3, 0.8, 0.9, 0.4, 1.7, 1.3, 0.1, 2.5});
}

// Axis height and distance of P from the axis through A along unit D.
void AxisCoords(const double *P, const double *A, const double *D, double *h, double *r) {
  double AP[3];
  ag_v_sub(P, A, AP, 3);
  *h = ag_v_dot(AP, D, 3);
  double R[3];
  for (int i = 0; i < 3; i++) R[i] = AP[i] - *h * D[i];
  *r = ag_v_len(R, 3);
}

// The angle about D from R0 to R (radians, in (-pi, pi]).
double TurnAngle(const double *R0, const double *R, const double *D) {
  double X[3];
  ag_v_cross(R0, R, X);
  return atan2(ag_v_dot(X, D, 3), ag_v_dot(R0, R, 3));
}

// The curve's parameter at surface v (both domains are linear images).
double CurveParam(AG_SPLINE *bs, AG_SURFACE *s, double v) {
  double d[4], c[2];
  ag_srf_domain(s, d);
  ag_bs_domain(bs, c);
  return c[0] + (c[1] - c[0]) * (v - d[1]) / (d[3] - d[1]);
}

// The turn (degrees in [0, 360)) of the surface's samples along u at the
// curve's start, relative to the curve's start point.
std::vector<double> SampleTurns(AG_SURFACE *s, AG_SPLINE *bs, const double *A, const double *D,
                                int n) {
  double d[4], c[2], P0[3], F[3], R0[3];
  ag_srf_domain(s, d);
  ag_bs_domain(bs, c);
  ag_eval1_0(c[0], bs, P0);
  double h, r;
  AxisCoords(P0, A, D, &h, &r);
  for (int i = 0; i < 3; i++) F[i] = A[i] + h * D[i], R0[i] = P0[i] - F[i];
  std::vector<double> out;
  for (int k = 0; k <= n; k++) {
    std::vector<double> S = periph::SurfacePoint(s, d[0] + (d[2] - d[0]) * k / n, d[1]);
    double R[3];
    for (int i = 0; i < 3; i++) R[i] = S[i] - F[i];
    double a = TurnAngle(R0, R, D) / AG_DEG_TO_RAD;
    if (a < -1e-9) a += 360.0;
    out.push_back(a);
  }
  return out;
}

}  // namespace

// Every sample keeps its curve point's height on and distance from the
// axis, exactly for the rational profile and within tol for the cubic.
TEST(SrfRevCrv, SamplesStayOnTheirCircles) {
  SplinePtr bs(Profile());
  const double A[3] = {0.2, -0.1, 0.0}, D[3] = {0.0, 0.0, 2.0}, Du[3] = {0, 0, 1};
  struct Case {
    double a0, a1, tol, err;
    int rational;
  } cases[] = {{0, 90, 0.0, 1e-12, 1}, {30, 300, 0.0, 1e-12, 1}, {10, 10, 0.0, 1e-12, 1},
               {0, 200, 0.01, 0.011, 0}, {-20, 45, -1.0, 1e-12, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.a1);
    AG_SURFACE *raw = nullptr;
    ASSERT_EQ(0, ag_srf_rev_crv(bs.get(), A, D, c.a0, c.a1, c.tol, &raw));
    RevSrfPtr s(raw);
    EXPECT_EQ(c.rational, s->ratu != 0);
    EXPECT_EQ(0, s->ratv);
    double d[4];
    ASSERT_EQ(0, ag_srf_domain(s.get(), d));
    EXPECT_EQ(0.0, d[0]);
    EXPECT_EQ(0.0, d[1]);
    double worst = 0.0;
    for (int i = 0; i <= 20; i++)
      for (int j = 0; j <= 10; j++) {
        const double u = d[2] * i / 20, v = d[3] * j / 10;
        std::vector<double> S = periph::SurfacePoint(s.get(), u, v);
        double P[3], hs, rs, hc, rc;
        ag_eval1_0(CurveParam(bs.get(), s.get(), v), bs.get(), P);
        AxisCoords(S.data(), A, Du, &hs, &rs);
        AxisCoords(P, A, Du, &hc, &rc);
        worst = fmax(worst, fabs(hs - hc));
        worst = fmax(worst, fabs(rs - rc) / fmax(rc, 1.0));
      }
    EXPECT_LT(worst, c.err);
  }
}

// Sweeps: a0 = a1 and 359.8 degrees (within the default angle tolerance
// of 360) are full turns from angle 0; (90, 0) turns counter-clockwise
// from 90 through 225 to 360.
TEST(SrfRevCrv, SweepSense) {
  SplinePtr bs(Profile());
  const double A[3] = {0, 0, 0}, D[3] = {0, 0, 1};
  struct Case {
    double a0, a1, first, last, through;
  } cases[] = {{40, 40, 0, 360, 180}, {0, 359.8, 0, 360, 180}, {90, 0, 90, 360, 225},
               {10, 100, 10, 100, 55}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.a0 * 1000 + c.a1);
    AG_SURFACE *raw = nullptr;
    ASSERT_EQ(0, ag_srf_rev_crv(bs.get(), A, D, c.a0, c.a1, 0.0, &raw));
    RevSrfPtr s(raw);
    std::vector<double> turns = SampleTurns(s.get(), bs.get(), A, D, 400);
    EXPECT_NEAR(c.first, turns.front(), 1e-9);
    const double last = turns.back() < 1e-6 ? 360.0 : turns.back();
    EXPECT_NEAR(c.last, last, 1e-9);
    // Increasing all the way (counter-clockwise) and passing `through`.
    double nearest = 1e9;
    for (size_t k = 1; k + 1 < turns.size(); k++) {
      EXPECT_GT(turns[k], turns[k - 1] - 1e-9) << k;
      nearest = fmin(nearest, fabs(turns[k] - c.through));
    }
    EXPECT_LT(nearest, 1.0);
    if (c.last == 360 && c.first == 0) {
      EXPECT_GE(s->formu, 1);
    }
  }
}

// A curve point on the axis stays there: that side of the surface
// collapses.  A zero axis and null input give -1.
TEST(SrfRevCrv, AxisPointAndErrors) {
  SplinePtr bs(MakeClamped(3, 1, {0, 0, 0, 1, 0, 1}));
  const double A[3] = {0, 0, -2}, D[3] = {0, 0, 1}, Z[3] = {0, 0, 0};
  AG_SURFACE *raw = nullptr;
  ASSERT_EQ(0, ag_srf_rev_crv(bs.get(), A, D, 0, 120, 0.0, &raw));
  RevSrfPtr s(raw);
  EXPECT_TRUE(s->polev & 1);
  EXPECT_EQ(1, ag_srf_side_collapsed(s.get(), 0));
  raw = s.get();
  EXPECT_EQ(-1, ag_srf_rev_crv(bs.get(), A, Z, 0, 120, 0.0, &raw));
  EXPECT_EQ(nullptr, raw);
  EXPECT_EQ(-1, ag_srf_rev_crv(nullptr, A, D, 0, 120, 0.0, &raw));
  EXPECT_EQ(-1, ag_srf_rev_crv(bs.get(), A, D, 0, 120, 0.0, nullptr));
}

// A segment parallel to the axis at distance rho swept by theta is a
// cylinder strip of area rho theta h.
TEST(SrfRevCrv, RevolvedSegmentArea) {
  const double rho = 2.0, h = 3.0;
  SplinePtr bs(MakeClamped(3, 1, {rho, 0, 1, rho, 0, 1 + h}));
  const double A[3] = {0, 0, 0}, D[3] = {0, 0, 1};
  for (double deg : {120.0, 360.0}) {
    SCOPED_TRACE(deg);
    AG_SURFACE *raw = nullptr;
    ASSERT_EQ(0, ag_srf_rev_crv(bs.get(), A, D, 0, deg, 0.0, &raw));
    AG_FACE *face = ag_face_from_srf(raw);
    ASSERT_NE(nullptr, face);
    double area = 0.0, err = 0.0;
    ag_face_area(face, 1e-9, 1e-12, &area, &err);
    EXPECT_NEAR(rho * deg * AG_DEG_TO_RAD * h, area, 1e-7);
    ag_db_face(&face);
  }
}

#if ZT_HAVE_OCCT
// Points against OCCT's surface of revolution of the same curve: the
// sample's own turn about the axis, then OCCT's point at that turn.
TEST(SrfRevCrvPeer, AgreesWithOcct) {
  SplinePtr bs(Profile());
  const double A[3] = {0.3, 0.2, -1.0}, D[3] = {0.2, -0.3, 1.0};
  double Du[3] = {D[0], D[1], D[2]};
  ag_v_unit(Du, 3);
  TColgp_Array1OfPnt poles(1, 4);
  for (int k = 0; k < 4; k++) {
    const double *P = ControlPoint(bs.get(), k);
    poles.SetValue(k + 1, gp_Pnt(P[0], P[1], P[2]));
  }
  TColStd_Array1OfReal knots(1, 2);
  TColStd_Array1OfInteger mults(1, 2);
  knots.SetValue(1, 0.0);
  knots.SetValue(2, 1.0);
  mults.SetValue(1, 4);
  mults.SetValue(2, 4);
  Handle(Geom_BSplineCurve) curve = new Geom_BSplineCurve(poles, knots, mults, 3);
  Handle(Geom_SurfaceOfRevolution) rev =
      new Geom_SurfaceOfRevolution(curve, gp_Ax1(gp_Pnt(A[0], A[1], A[2]), gp_Dir(D[0], D[1], D[2])));
  AG_SURFACE *raw = nullptr;
  ASSERT_EQ(0, ag_srf_rev_crv(bs.get(), A, D, 15, 250, 0.0, &raw));
  RevSrfPtr s(raw);
  double d[4];
  ag_srf_domain(s.get(), d);
  double worst = 0.0;
  for (int i = 0; i <= 12; i++)
    for (int j = 0; j <= 12; j++) {
      const double u = d[2] * i / 12, v = d[3] * j / 12, t = CurveParam(bs.get(), s.get(), v);
      std::vector<double> S = periph::SurfacePoint(s.get(), u, v);
      double P[3], h, r;
      ag_eval1_0(t, bs.get(), P);
      AxisCoords(P, A, Du, &h, &r);
      double R0[3], R[3];
      for (int k = 0; k < 3; k++) {
        R0[k] = P[k] - (A[k] + h * Du[k]);
        R[k] = S[k] - (A[k] + h * Du[k]);
      }
      const gp_Pnt Q = rev->Value(TurnAngle(R0, R, Du), t);
      worst = fmax(worst, fabs(S[0] - Q.X()) + fabs(S[1] - Q.Y()) + fabs(S[2] - Q.Z()));
    }
  EXPECT_LT(worst, 1e-12);
}
#endif
