/* test_cubseg_fit.cpp: Newton onto a surface/surface intersection and the
 * conic-shaped cubic fitted to it: plane/plane lines with known answers,
 * the plane/cylinder ellipse against its exact points, the straight span
 * and the depth bound. */
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag_test_util.h"
#include "bez_patch.h"
#include "spline_fixtures.h"
#include "topo_fixtures.h"

namespace {

/* A surface with the storage of its work record. */
struct Work {
  AG_SURFACE *srf;
  double uv[2] = {0, 0}, S[3], Su[3], Sv[3], N[3];
  AG_SRFD rec;
  explicit Work(AG_SURFACE *s) : srf(s) {
    ag_srfd_set(srf, uv, S, Su, Sv, N, nullptr, nullptr, &rec);
  }
  /* The (u,v) direction of the 3D direction T at (u, v). */
  void Dir(const double *uvp, const double *T, double *d) {
    ag_eval_srf_d1(uvp[0], uvp[1], srf, S, Su, Sv);
    int status = 0;
    ag_ssx_set_dir(T, Su, Sv, d, &status);
    EXPECT_EQ(status, 0);
  }
};

/* A chain pair with its middle slots. */
struct Chain {
  double P0[3], P1[3], T0[3], T1[3], Pm[3], Tm[3];
  double uvA0[2], uvA1[2], uvB0[2], uvB1[2], uvAm[2], uvBm[2];
  double dA0[2], dA1[2], dB0[2], dB1[2], dAm[2], dBm[2];
  double t0 = 0, tm = 0, t1 = 1;
  AG_CUBSEG rec = {};
  void Link() {
    rec.P0 = P0, rec.P1 = P1, rec.T0 = T0, rec.T1 = T1;
    rec.uvA0 = uvA0, rec.uvA1 = uvA1, rec.uvB0 = uvB0, rec.uvB1 = uvB1;
    rec.dA0 = dA0, rec.dA1 = dA1, rec.dB0 = dB0, rec.dB1 = dB1;
    ag_cubseg_init(Pm, Tm, uvAm, dAm, uvBm, dBm, &t0, &tm, &t1, &rec);
  }
};

std::vector<double> Eval(AG_SPLINE *bs, double t) {
  double P[3] = {0, 0, 0};
  AG_CPOINT out = {nullptr, nullptr, P};
  ag_eval_crv_w(t, 0, bs, &out);
  return std::vector<double>(P, P + 3);
}

}  // namespace

TEST(SrfSrfNewton, PlanesMeetInALine) {
  ObPtr a(PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));  // z = 0
  ObPtr b(PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 0, 1}));  // y = 0
  Work A(static_cast<AG_SURFACE *>(a.get())), B(static_cast<AG_SURFACE *>(b.get()));
  A.uv[0] = 0.5, A.uv[1] = 0.5;
  B.uv[0] = 0.6, B.uv[1] = 0.4;
  const double Q[3] = {0.3, 0, 0}, N[3] = {1, 0, 0};
  double X[3];
  EXPECT_EQ(ag_srfsrf_newton(&A.rec, &B.rec, Q, N, X, 1e-8), 2);
  EXPECT_NEAR(X[0], 0.3, 1e-15);
  EXPECT_NEAR(X[1], 0.0, 1e-15);
  EXPECT_NEAR(X[2], 0.0, 1e-15);
  EXPECT_NEAR(A.uv[0], 0.3, 1e-15);
  EXPECT_NEAR(A.uv[1], 0.0, 1e-15);
  EXPECT_NEAR(B.uv[0], 0.3, 1e-15);
  // Parallel planes: refused at once.
  ObPtr c(PlanePatch({0, 0, 1}, {1, 0, 1}, {0, 1, 1}));
  Work C(static_cast<AG_SURFACE *>(c.get()));
  EXPECT_EQ(ag_srfsrf_newton(&A.rec, &C.rec, Q, N, X, 1e-8), -1);
  // The line runs along the plane: no crossing.
  const double Nz[3] = {0, 0, 1};
  EXPECT_EQ(ag_srfsrf_newton(&A.rec, &B.rec, Q, Nz, X, 1e-8), -2);
}

TEST(CubSegFit, StraightSpanKeepsItsTenDigitThird) {
  // z = 0 and y = 0 oriented so that nB x nA runs along +x, the chain's
  // direction (the middle tangent is that cross product).
  ObPtr a(PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  ObPtr b(PlanePatch({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
  Work A(static_cast<AG_SURFACE *>(a.get())), B(static_cast<AG_SURFACE *>(b.get()));
  Chain c;
  const double x0 = 0.1, x1 = 0.9;
  c.P0[0] = x0, c.P0[1] = c.P0[2] = 0;
  c.P1[0] = x1, c.P1[1] = c.P1[2] = 0;
  c.T0[0] = c.T1[0] = 1, c.T0[1] = c.T0[2] = c.T1[1] = c.T1[2] = 0;
  c.uvA0[0] = x0, c.uvA0[1] = 0, c.uvA1[0] = x1, c.uvA1[1] = 0;
  c.uvB0[0] = 0, c.uvB0[1] = x0, c.uvB1[0] = 0, c.uvB1[1] = x1;
  for (double *d : {c.dA0, c.dA1}) d[0] = 1, d[1] = 0;
  for (double *d : {c.dB0, c.dB1}) d[0] = 0, d[1] = 1;
  c.Link();
  int status = 0;
  SplinePtr bs(ag_cubseg_fit(&A.rec, &B.rec, &c.rec, 1e-6, &status));
  ASSERT_TRUE(bs);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(c.rec.state, AG_CUBSEG_STRAIGHT);
  EXPECT_EQ(c.t1, 0.8);
  bs->node = bs->node0;
  EXPECT_EQ(ag_cubseg_split(0, bs.get(), &A.rec, &B.rec, 1e-6, &c.rec, &status), 1);
  EXPECT_EQ(bs->n, 1);  // no nodes added
  const double d = (x1 - x0) * 0.3333333333;
  const double *Q1 = bs->node0->next->Pw, *Q2 = bs->node0->next->next->Pw;
  EXPECT_EQ(Q1[0], x0 + d);
  EXPECT_EQ(Q2[0], x1 - d);
  EXPECT_EQ(Q1[3], 1.0);
  EXPECT_EQ(Q2[3], 1.0);
  // Deeper than 16 levels is refused before anything is looked at.
  EXPECT_EQ(ag_cubseg_split(17, bs.get(), &A.rec, &B.rec, 1e-6, &c.rec, &status), 0);
}

TEST(CubSegFit, PlaneCylinderEllipseWithinTolerance) {
  // A quarter of the unit cylinder about z (homogeneous), z from -1 to 1.
  const double w = sqrt(0.5);
  std::vector<double> cyl;
  const double xy[3][3] = {{1, 0, 1}, {1, 1, w}, {0, 1, 1}};
  for (int i = 0; i < 3; i++)
    for (double z : {-1.0, 1.0}) {
      const double wi = xy[i][2];
      cyl.insert(cyl.end(), {wi * xy[i][0], wi * xy[i][1], wi * z, wi});
    }
  ObPtr a(MakeBezPatch(3, 2, 1, -1, cyl));
  // The plane z = x / 2 over x, y in [-0.5, 1.5].
  ObPtr b(PlanePatch({-0.5, -0.5, -0.25}, {1.5, -0.5, 0.75}, {-0.5, 1.5, -0.25}));
  Work A(static_cast<AG_SURFACE *>(a.get())), B(static_cast<AG_SURFACE *>(b.get()));
  auto ellipse = [](double th, double *P, double *T) {
    P[0] = cos(th), P[1] = sin(th), P[2] = 0.5 * cos(th);
    T[0] = -sin(th), T[1] = cos(th), T[2] = -0.5 * sin(th);
    ag_v_unit(T, 3);
  };
  Chain c;
  ellipse(0.0, c.P0, c.T0);
  ellipse(M_PI / 2, c.P1, c.T1);
  c.uvA0[0] = 0, c.uvA0[1] = 0.75, c.uvA1[0] = 1, c.uvA1[1] = 0.5;
  c.uvB0[0] = 0.75, c.uvB0[1] = 0.25, c.uvB1[0] = 0.25, c.uvB1[1] = 0.75;
  A.Dir(c.uvA0, c.T0, c.dA0);
  A.Dir(c.uvA1, c.T1, c.dA1);
  B.Dir(c.uvB0, c.T0, c.dB0);
  B.Dir(c.uvB1, c.T1, c.dB1);
  c.Link();
  for (double tol : {1e-3, 1e-5}) {
    SCOPED_TRACE(tol);
    int status = 0;
    SplinePtr bs(ag_cubseg_fit(&A.rec, &B.rec, &c.rec, tol, &status));
    ASSERT_TRUE(bs);
    bs->node = bs->node0;
    ASSERT_EQ(ag_cubseg_split(0, bs.get(), &A.rec, &B.rec, tol, &c.rec, &status), 1);
    EXPECT_EQ(status, 0);
    const double t0 = *bs->node0->t, t1 = *bs->noden->t;
    double worst = 0;
    for (int k = 0; k <= 400; k++) {
      const std::vector<double> p = Eval(bs.get(), t0 + (t1 - t0) * k / 400.0);
      double E[3], T[3];
      ellipse(atan2(p[1], p[0]), E, T);
      worst = fmax(worst, ag_v_dist(p.data(), E, 3));
    }
    EXPECT_LT(worst, tol);
    EXPECT_EQ(Eval(bs.get(), t1)[1], 1.0);
  }
}
