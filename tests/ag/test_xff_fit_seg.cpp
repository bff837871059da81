/* test_xff_fit_seg.cpp: the cubic Bezier services and the multi-curve
 * subdivision driver on curves known in closed form, also led (curves
 * after the first at its parameterisation); the intersection segment
 * fit: two planes (straight, exact), a tolerance below the floor,
 * surfaces touching along a ruling (straight stand-ins that never read as
 * fitted), a search across the chord, the acceptance test's two passes,
 * and four surface pairs whose fitted curves are measured against both
 * surfaces and against each other. */
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "analytic_fixtures.h"
#include "spline_fixtures.h"
#include "srf_fixtures.h"
#include "topo_fixtures.h"
#include "xff_fit_fixtures.h"

namespace {

/* ------------------------------------------------------------------------
 * Cubic Bezier services
 * ------------------------------------------------------------------------ */

TEST(BezCub, ClosedFormsAgreeWithDeCasteljau) {
  const double P[4][3] = {{0, 0, 1}, {1, 2, -1}, {3, 2.5, 0.5}, {4, -1, 2}};
  auto casteljau = [&](double w, double *X) {
    double Q[4][3];
    for (int i = 0; i < 4; i++)
      for (int c = 0; c < 3; c++) Q[i][c] = P[i][c];
    for (int r = 1; r < 4; r++)
      for (int i = 0; i < 4 - r; i++)
        for (int c = 0; c < 3; c++) Q[i][c] = (1 - w) * Q[i][c] + w * Q[i + 1][c];
    for (int c = 0; c < 3; c++) X[c] = Q[0][c];
  };
  for (const double w : {0.0, 0.25, 0.5, 0.8, 1.0}) {
    double X[3], D[3], Y[3], Yp[3], Ym[3];
    ag_bez_cub_eval(3, P[0], P[1], P[2], P[3], w, X, D);
    casteljau(w, Y);
    casteljau(w + 1e-6, Yp);
    casteljau(w - 1e-6, Ym);
    for (int c = 0; c < 3; c++) {
      EXPECT_NEAR(X[c], Y[c], 1e-14) << w;
      EXPECT_NEAR(D[c], (Yp[c] - Ym[c]) / 2e-6, 1e-7) << w;
    }
  }
  /* The closed forms are exact. */
  double X[3];
  ag_bez_cub_eval(3, P[0], P[1], P[2], P[3], 0.0, X, nullptr);
  EXPECT_EQ(ag_v_dist(X, P[0], 3), 0.0);
  ag_bez_cub_eval(3, P[0], P[1], P[2], P[3], 1.0, X, nullptr);
  EXPECT_EQ(ag_v_dist(X, P[3], 3), 0.0);
  ag_bez_cub_eval(3, P[0], P[1], P[2], P[3], 0.5, X, nullptr);
  for (int c = 0; c < 3; c++)
    EXPECT_EQ(X[c], 0.125 * (P[0][c] + 3 * (P[1][c] + P[2][c]) + P[3][c]));
}

TEST(BezCub, InnerPointsFromChordAndDirections) {
  double I1[2], I2[2];
  /* Straight: legs a third of the chord, the speed uniform. */
  const double a[2] = {1, 1}, b[2] = {4, 5}, t[2] = {6, 8};
  EXPECT_EQ(ag_bld_line_nd(2, a, t, b, t, I1, I2), 0);
  EXPECT_NEAR(I1[0], 2, 1e-15);
  EXPECT_NEAR(I1[1], 1 + 4.0 / 3, 1e-15);
  EXPECT_NEAR(I2[0], 3, 1e-15);
  /* A half circle of radius 1 (directions across the chord): legs 4/3, the
   * middle of the cubic on the circle's top within its known error. */
  const double p0[2] = {-1, 0}, p1[2] = {1, 0}, up[2] = {0, 1}, dn[2] = {0, -1};
  EXPECT_EQ(ag_bld_line_nd(2, p0, up, p1, dn, I1, I2), 0);
  EXPECT_NEAR(I1[1], 4.0 / 3, 1e-15);
  double X[2];
  ag_bez_cub_eval(2, p0, I1, I2, p1, 0.5, X, nullptr);
  EXPECT_NEAR(X[1], 1.0, 1e-15);
  /* A quarter circle: the cubic stays within 3e-4 of the unit circle. */
  const double q0[2] = {1, 0}, q1[2] = {0, 1}, d0[2] = {0, 1}, d1[2] = {-1, 0};
  ag_bld_line_nd(2, q0, d0, q1, d1, I1, I2);
  for (int i = 0; i <= 20; i++) {
    ag_bez_cub_eval(2, q0, I1, I2, q1, i / 20.0, X, nullptr);
    EXPECT_NEAR(hypot(X[0], X[1]), 1.0, 3e-4);
  }
  /* No chord, no dimension. */
  EXPECT_EQ(ag_bld_line_nd(2, a, t, a, t, I1, I2), -1);
  EXPECT_EQ(I1[0], a[0]);
  EXPECT_EQ(I2[1], a[1]);
  EXPECT_EQ(ag_bld_line_nd(0, a, t, b, t, I1, I2), -1);
}

/* ------------------------------------------------------------------------
 * The driver on curves given in closed form
 * ------------------------------------------------------------------------ */

/* A closed-form curve pair: a 2D unit-circle arc c(t) = (cos t, sin t) and
 * the 3D helix h(t) = (cos t, sin t, t / 2), both over the parameter t;
 * the callbacks check the fitted points against them. */
struct Truth {
  double tol = 1e-6;
  bool fail_mid = false;  // mid finds nothing
  int pass1 = 0, pass2 = 0, mids = 0;
  double worst = 0.0;
};
const int kDims[2] = {2, 3};

void TrueNode(double t2, double t3, double *N, double *T) {
  N[0] = cos(t2), N[1] = sin(t2);
  N[2] = cos(t3), N[3] = sin(t3), N[4] = 0.5 * t3;
  T[0] = -sin(t2), T[1] = cos(t2);
  const double l = sqrt(1.25);
  T[2] = -sin(t3) / l, T[3] = cos(t3) / l, T[4] = 0.5 / l;
}

int TruthMid(int, int, void *rec, int, const int *, const double *, const double *,
             const double *, const double *, const double *, const double *, const double *tm,
             double *Nm, double *Tm) {
  Truth *t = static_cast<Truth *>(rec);
  t->mids++;
  if (t->fail_mid) return -1;
  TrueNode(tm[0], tm[1], Nm, Tm);
  return 0;
}

int TruthAccept(int pass, int passes, void *rec, int, const int *, const double *,
                const double *P, const double *Q) {
  Truth *t = static_cast<Truth *>(rec);
  EXPECT_EQ(passes, 2);
  (pass == 1 ? t->pass1 : t->pass2)++;
  const double d = fmax(ag_v_dist(P, Q, 2), ag_v_dist(P + 2, Q + 2, 3));
  if (pass == 2) t->worst = fmax(t->worst, d);
  return d > t->tol ? 1 : 0;
}

struct DriverRun {
  AG_SPLINE *out[2] = {nullptr, nullptr};
  int pieces = -1, forced = -1;
  int rc = -9;
  ~DriverRun() {
    ag_db_bs(&out[0]);
    ag_db_bs(&out[1]);
  }
};

void Drive(Truth *truth, double a2, double b2, double a3, double b3, int depth, int checks,
           DriverRun *r) {
  const double t0[2] = {a2, a3}, t1[2] = {b2, b3}, tm[2] = {0.5 * (a2 + b2), 0.5 * (a3 + b3)};
  double N0[5], T0[5], N1[5], T1[5], Nm[5], Tm[5];
  TrueNode(t0[0], t0[1], N0, T0);
  TrueNode(t1[0], t1[1], N1, T1);
  TrueNode(tm[0], tm[1], Nm, Tm);
  r->rc = ag_extend_srf(TruthAccept, TruthMid, truth, 2, kDims, &r->pieces, &r->forced, t0, N0,
                        T0, tm, Nm, Tm, t1, N1, T1, depth, checks, r->out);
}

TEST(ExtendSrf, CurvesRunTogetherWithinTheChecks) {
  for (const int checks : {-1, -3, -7}) {
    SCOPED_TRACE(checks);
    Truth truth;
    DriverRun r;
    Drive(&truth, 0.2, 2.6, -1.0, 3.0, 7, checks, &r);
    ASSERT_EQ(r.rc, 0);
    ASSERT_TRUE(r.out[0] && r.out[1]);
    EXPECT_EQ(r.forced, 0);
    EXPECT_GT(r.pieces, 1);
    /* One final pass per check of every kept piece. */
    EXPECT_EQ(truth.pass2, r.pieces * -checks);
    EXPECT_LE(truth.worst, truth.tol);
    /* Polynomial cubics over the given ranges, starting and ending on the
     * true nodes exactly, close to the true curves everywhere. */
    double d[2], e[2];
    ag_bs_domain(r.out[0], d);
    ag_bs_domain(r.out[1], e);
    EXPECT_EQ(d[0], 0.2);
    EXPECT_EQ(d[1], 2.6);
    EXPECT_EQ(e[0], -1.0);
    EXPECT_EQ(e[1], 3.0);
    EXPECT_EQ(r.out[0]->m, 3);
    EXPECT_EQ(r.out[0]->rat, 0);
    double worst = 0.0;
    for (int i = 0; i <= 500; i++) {
      const double s = i / 500.0;
      double X[3], Y[3], N[5], T[5];
      ag_eval1_0(d[0] + s * (d[1] - d[0]), r.out[0], X);
      ag_eval1_0(e[0] + s * (e[1] - e[0]), r.out[1], Y);
      TrueNode(d[0] + s * (d[1] - d[0]), e[0] + s * (e[1] - e[0]), N, T);
      worst = fmax(worst, fmax(ag_v_dist(X, N, 2), ag_v_dist(Y, N + 2, 3)));
    }
    /* Between the checks the error stays of the checks' order. */
    EXPECT_LT(worst, 4 * truth.tol);
    double X[2];
    ag_eval1_0(0.2, r.out[0], X);
    EXPECT_EQ(X[0], cos(0.2));
  }
}

TEST(ExtendSrf, ForcedPiecesStrictAndLenient) {
  /* No splits allowed: the one piece cannot pass.  Strict fails but still
   * returns the splines; lenient keeps them as the fit. */
  for (const int checks : {-3, 3}) {
    Truth truth;
    DriverRun r;
    Drive(&truth, 0.0, 3.0, 0.0, 3.0, 0, checks, &r);
    EXPECT_EQ(r.rc, checks < 0 ? 1 : 0);
    EXPECT_EQ(r.pieces, 1);
    EXPECT_EQ(r.forced, 1);
    EXPECT_TRUE(r.out[0] && r.out[1]);
    EXPECT_EQ(truth.pass1, 0);  // nothing to screen at the depth limit
    EXPECT_GT(truth.worst, truth.tol);
  }
  /* Without true nodes at the checks: the given middle fails and the
   * piece splits there; the halves have no true middles and are kept as
   * they stand, each middle asked for once. */
  Truth lost;
  lost.fail_mid = true;
  DriverRun r;
  Drive(&lost, 0.0, 1.0, 0.0, 1.0, 7, -3, &r);
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.pieces, 2);
  EXPECT_EQ(r.forced, 2);
  EXPECT_EQ(lost.mids, 2);
}

TEST(ExtendSrf, BadInputBuildsNothing) {
  Truth truth;
  const double t0[2] = {0, 0}, t1[2] = {1, 1}, tm[2] = {0.5, 0.5};
  double N[5] = {0}, T[5] = {0};
  const int big[2] = {9, 9}, zero[2] = {2, 0};
  struct Row {
    const char *name;
    int ncrv;
    const int *dims;
    int depth, checks;
    const double *t1;
  } rows[] = {
      {"two checks", 2, kDims, 7, 2, t1},   {"no curves", 0, kDims, 7, -3, t1},
      {"node too long", 2, big, 7, -3, t1}, {"zero dimension", 2, zero, 7, -3, t1},
      {"depth too deep", 2, kDims, AG_EXT_MAX_DEPTH + 1, -3, t1},
      {"empty range", 2, kDims, 7, -3, t0},
  };
  for (const Row &row : rows) {
    AG_SPLINE *out[2] = {reinterpret_cast<AG_SPLINE *>(1), reinterpret_cast<AG_SPLINE *>(1)};
    EXPECT_EQ(ag_extend_srf(TruthAccept, TruthMid, &truth, row.ncrv, row.dims, nullptr, nullptr,
                            t0, N, T, tm, N, T, row.t1, N, T, row.depth, row.checks, out),
              -1)
        << row.name;
    if (row.ncrv > 0) {
      EXPECT_EQ(out[0], nullptr) << row.name;
    }
  }
  EXPECT_EQ(ag_extend_srf(TruthAccept, TruthMid, &truth, 2, kDims, nullptr, nullptr, t0, N, T,
                          tm, N, T, t1, N, T, 7, -3, nullptr),
            -1);
}

/* A led pair over one parameter th: the unit circle c(th) = (cos th,
 * sin th), whose arc length th is, and the follower g(th) = (th^2, e^th),
 * whose own speed grows sevenfold over [0, 2].  The tangent nodes hold
 * c's unit tangent and g's derivative along c's arc length; the checks
 * compare both curves with the true nodes at one parameter. */
struct LedTruth {
  double tol = 1e-6;
  double worst = 0.0;
};
const int kLedDims[2] = {2, 2};

void LedNode(double th, double *N, double *T) {
  N[0] = cos(th), N[1] = sin(th), N[2] = th * th, N[3] = exp(th);
  T[0] = -sin(th), T[1] = cos(th), T[2] = 2 * th, T[3] = exp(th);
}

int LedMid(int, int, void *, int, const int *, const double *, const double *, const double *,
           const double *, const double *, const double *, const double *tm, double *Nm,
           double *Tm) {
  LedNode(tm[0], Nm, Tm);
  return 0;
}

int LedAccept(int pass, int, void *rec, int, const int *, const double *, const double *P,
              const double *Q) {
  LedTruth *t = static_cast<LedTruth *>(rec);
  const double d = fmax(ag_v_dist(P, Q, 2), ag_v_dist(P + 2, Q + 2, 2));
  if (pass == 2) t->worst = fmax(t->worst, d);
  return d > t->tol ? 1 : 0;
}

TEST(ExtendSrf, LedCurvesRunAtTheFirstCurvesParameterisation) {
  const double t0[2] = {0, 0}, t1[2] = {2, 2}, tm[2] = {1, 1};
  double N0[4], T0[4], N1[4], T1[4], Nm[4], Tm[4];
  LedNode(t0[0], N0, T0);
  LedNode(t1[0], N1, T1);
  LedNode(tm[0], Nm, Tm);
  LedTruth led, own;
  DriverRun a, b;
  a.rc = ag_extend_srf_led(LedAccept, LedMid, &led, 2, kLedDims, &a.pieces, &a.forced, t0, N0,
                           T0, tm, Nm, Tm, t1, N1, T1, 7, -3, a.out);
  b.rc = ag_extend_srf(LedAccept, LedMid, &own, 2, kLedDims, &b.pieces, &b.forced, t0, N0, T0,
                       tm, Nm, Tm, t1, N1, T1, 7, -3, b.out);
  ASSERT_EQ(a.rc, 0);
  EXPECT_EQ(a.forced, 0);
  EXPECT_LE(led.worst, led.tol);
  /* Each curve on its own legs runs at its own speed: the follower's
   * points slide along it away from the true nodes, and no depth
   * allowed brings them within the checks. */
  EXPECT_EQ(b.rc, 1);
  EXPECT_GT(b.forced, 0);
  EXPECT_GT(own.worst, 10 * own.tol);
  EXPECT_LT(a.pieces, b.pieces);
  /* Between the checks, both curves at one parameter stay on one true
   * node. */
  double worst = 0.0;
  for (int i = 0; i <= 400; i++) {
    const double th = 2.0 * i / 400.0;
    double X[2], Y[2], N[4], T[4];
    ag_eval1_0(th, a.out[0], X);
    ag_eval1_0(th, a.out[1], Y);
    LedNode(th, N, T);
    worst = fmax(worst, fmax(ag_v_dist(X, N, 2), ag_v_dist(Y, N + 2, 2)));
  }
  EXPECT_LT(worst, 4 * led.tol);
}

TEST(ExtendSrf, LedLegsThatCannotBeTrustedAreTheCurvesOwn) {
  /* One piece, kept as it stands: the follower's start derivative is far
   * too long for its chord (as at a surface's pole), its end derivative
   * zero; both ends take the follower's own legs, the first curve's are
   * unchanged. */
  const double t0[2] = {0, 0}, t1[2] = {1, 1}, tm[2] = {0.5, 0.5};
  double N0[4], T0[4], N1[4], T1[4], Nm[4], Tm[4];
  LedNode(t0[0], N0, T0);
  LedNode(t1[0], N1, T1);
  LedNode(tm[0], Nm, Tm);
  T0[2] *= 1e13, T0[3] *= 1e13;
  T1[2] = T1[3] = 0.0;
  LedTruth truth;
  DriverRun r;
  r.rc = ag_extend_srf_led(LedAccept, LedMid, &truth, 2, kLedDims, &r.pieces, &r.forced, t0, N0,
                           T0, tm, Nm, Tm, t1, N1, T1, 0, 3, r.out);
  ASSERT_EQ(r.rc, 0);
  ASSERT_EQ(r.pieces, 1);
  double I1[2], I2[2], J1[2], J2[2];
  ag_bld_line_nd(2, N0, T0, N1, T1, I1, I2);
  ag_bld_line_nd(2, N0 + 2, T0 + 2, N1 + 2, T1 + 2, J1, J2);
  const AG_CNODE *c = r.out[0]->node0->next, *g = r.out[1]->node0->next;
  for (int k = 0; k < 2; k++) {
    EXPECT_EQ(c->Pw[k], I1[k]);
    EXPECT_EQ(c->next->Pw[k], I2[k]);
    EXPECT_EQ(g->Pw[k], J1[k]);
    EXPECT_EQ(g->next->Pw[k], J2[k]);
  }
}

/* ------------------------------------------------------------------------
 * The segment fit
 * ------------------------------------------------------------------------ */

TEST(BldLineParam, LengthOrUnitDomain) {
  const double a[3] = {1, 2, 3}, b[3] = {1, 2, 3 + 1e-12}, c[3] = {4, 6, 3};
  SplinePtr near(ag_bld_line_param(a, b, 3)), far(ag_bld_line_param(a, c, 3));
  ASSERT_TRUE(near && far);
  double d[2];
  ag_bs_domain(near.get(), d);
  EXPECT_EQ(d[0], 0.0);
  EXPECT_EQ(d[1], 1.0);
  ag_bs_domain(far.get(), d);
  EXPECT_EQ(d[1], 5.0);
  EXPECT_EQ(far->m, 1);
  EXPECT_EQ(far->n, 1);
  EXPECT_EQ(ag_bld_line_param(a, c, 0), nullptr);
  EXPECT_EQ(ag_bld_line_param(nullptr, c, 3), nullptr);
}

/* Planes z = 0 (A, (u, v) = (x, y)) and y = 0.5 + z / 2 (B) meeting along
 * y = 0.5, z = 0, where (u, v) = (x, 0.5) on both. */
struct TwoPlanes {
  SrfPtr A{PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0})};
  SrfPtr B{PlanePatch({0, 0.25, -0.5}, {1, 0.25, -0.5}, {0, 0.75, 0.5})};
  double dom[4] = {0, 0, 1, 1};
  double N0[7] = {0.2, 0.5, 0, 0.2, 0.5, 0.2, 0.5}, N1[7] = {0.9, 0.5, 0, 0.9, 0.5, 0.9, 0.5};
  double D[7] = {1, 0, 0, 1, 0, 1, 0};
};

AG_XFF_FIT_DATA FitData(AG_SURFACE *A, AG_SURFACE *B, const double *domA, const double *domB,
                        double tol) {
  AG_XFF_FIT_DATA f;
  for (int k = 0; k < 4; k++) f.domA[k] = domA[k], f.domB[k] = domB[k];
  f.tol2 = tol * tol;
  f.ntol2 = f.tol2 * 1e-6;
  f.d2[0] = f.d2[1] = f.d2[2] = -1;
  f.srfA = A;
  f.srfB = B;
  return f;
}

TEST(XffFitSeg, TwoPlanesGiveStraightExactCurves) {
  TwoPlanes g;
  AG_XFF_FIT_DATA f = FitData(g.A.get(), g.B.get(), g.dom, g.dom, 1e-4);
  /* The first middle converges at w = 0.5 without a correction. */
  double uvA[2] = {0.55, 0.5}, uvB[2] = {0.55, 0.5}, M[3] = {0.55, 0.5, 0}, c[3] = {1, 0, 0};
  EXPECT_EQ(ag_xff_mid_newton(g.A.get(), g.B.get(), g.dom, g.dom, uvA, uvB, M, c, f.ntol2,
                              nullptr, nullptr, nullptr, nullptr),
            1);
  const double t0[3] = {0, 0, 0}, t1[3] = {1, 1, 1}, tm[3] = {0.5, 0.5, 0.5};
  const int dims[3] = {3, 2, 2};
  double Nm[7], Dm[7];
  EXPECT_EQ(ag_xff_fit_mid(0, 7, &f, 3, dims, t0, g.N0, g.D, t1, g.N1, g.D, tm, Nm, Dm), 0);
  const double want[7] = {0.55, 0.5, 0, 0.55, 0.5, 0.55, 0.5};
  for (int k = 0; k < 7; k++) {
    EXPECT_NEAR(Nm[k], want[k], 1e-15) << k;
    EXPECT_NEAR(Dm[k], g.D[k], 1e-15) << k;
  }
  AG_CURVE *crv = nullptr, *a = nullptr, *b = nullptr;
  double e[3];
  EXPECT_EQ(ag_xff_fit_seg(g.N0, g.D, g.N1, g.D, g.N0 + 3, g.D + 3, g.N1 + 3, g.D + 3,
                           g.N0 + 5, g.D + 5, g.N1 + 5, g.D + 5, g.A.get(), g.B.get(), g.dom,
                           g.dom, 1e-6, &crv, &a, &b, &e[0], &e[1], &e[2]),
            0);
  ASSERT_TRUE(crv && a && b);
  AG_CURVE *cs[3] = {crv, a, b};
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(cs[k]->nbs, 1);
    EXPECT_EQ(cs[k]->bs0->m, 1) << k;
    EXPECT_EQ(e[k], 0.0) << k;
    double d[2];
    ag_crv_domain(cs[k], d);
    EXPECT_EQ(d[0], 0.0);
    EXPECT_EQ(d[1], 1.0);
  }
  double X[3];
  ag_eval1_0(0.5, crv, X);
  EXPECT_NEAR(X[0], 0.55, 1e-15);
  ag_ob_delete_as(&crv);
  ag_ob_delete_as(&a);
  ag_ob_delete_as(&b);
}

/* Control points of a curve's pieces, in order. */
std::vector<double> Points(AG_CURVE *crv) {
  std::vector<double> out;
  AG_SPLINE *bs = crv->bs0;
  for (int i = 0; i < crv->nbs; i++, bs = bs->next)
    for (AG_CNODE *nd = bs->node0; nd; nd = nd->next)
      for (int c = 0; c < bs->dim; c++) out.push_back(nd->Pw[c]);
  return out;
}

TEST(XffFitSeg, ToleranceRaisedToTheDistanceTolerance) {
  std::vector<BranchPair> pairs = BranchPairs();
  const BranchPair &bp = pairs[0];  // cylinder/plane
  SegFit low, floor, coarse;
  FitSegment(bp, bp.s0, bp.s1, 1e-8, &low);
  FitSegment(bp, bp.s0, bp.s1, 1e-6, &floor);
  FitSegment(bp, bp.s0, bp.s1, 1e-4, &coarse);
  ASSERT_EQ(low.result, 0);
  ASSERT_EQ(floor.result, 0);
  ASSERT_EQ(coarse.result, 0);
  /* 1e-8 is fitted exactly as 1e-6: bit for bit the same curves. */
  EXPECT_EQ(Points(low.crv), Points(floor.crv));
  EXPECT_EQ(Points(low.a), Points(floor.a));
  EXPECT_EQ(Points(low.b), Points(floor.b));
  for (int k = 0; k < 3; k++) {
    EXPECT_DOUBLE_EQ(low.err[k], floor.err[k]);
    EXPECT_LE(low.err[k], 1.01e-6);
  }
  /* A coarser tolerance is a coarser fit. */
  EXPECT_LT(coarse.crv->bs0->n, floor.crv->bs0->n);
}

TEST(XffFitSeg, TouchingSurfacesGiveStraightStandInsThatNeverReadAsFitted) {
  /* The cylinder of radius 1.5 and the plane x = 1.5 touch along a ruling. */
  BranchPair bp;
  bp.A = ReadSurface(CylinderSpec(1.5, 2.0));
  bp.B.reset(PlanePatch({1.5, -1, 0}, {1.5, 1, 0}, {1.5, -1, 2}));
  ag_srf_domain(bp.A.get(), bp.domA);
  ag_srf_domain(bp.B.get(), bp.domB);
  bp.branch = [](double s, double *P, double *T) {
    P[0] = 1.5, P[1] = 0, P[2] = s;
    T[0] = 0, T[1] = 0, T[2] = 1;
  };
  SegFit fit;
  FitSegment(bp, 0.2, 1.8, 1e-4, &fit);
  EXPECT_EQ(fit.result, 2);
  ASSERT_TRUE(fit.crv && fit.a && fit.b);
  AG_CURVE *cs[3] = {fit.crv, fit.a, fit.b};
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(cs[k]->bs0->m, 1);
    EXPECT_GE(fit.err[k], 1e100) << k;
  }
  double d[2];
  ag_crv_domain(fit.crv, d);
  EXPECT_NEAR(d[1], 1.6, 1e-12);  // the straight 3D line runs over its length
}

TEST(XffFitSeg, SearchAcrossTheChordTriesTheNextFraction) {
  /* A: the plane z = 0, (x, y) = (-2 + 4u, -3 + 6v).  B: z = v + u - u^3
   * over [-2, 2] x [-3, 3] with (x, y) = (u, v); they meet along y = x^3 -
   * x.  With the ends at 0.2 -+ h the chord's slope is 1/0.88 and the
   * curve's tangent at x = 0.2 is perpendicular to it; vertical parameter
   * directions put the w = 0.5 guess on B exactly there. */
  SrfPtr A(PlanePatch({-2, -3, 0}, {2, -3, 0}, {-2, 3, 0}));
  const double lo = -2, hi = 2, cube[4] = {-8, 8, -8, 8};
  SrfPtr B = ReadSurface(GridSpec(3, 3, 1, {lo, hi}, {-3, 3}, [&](int i, int j) {
    const double u = lo + (hi - lo) * i / 3.0, v = j ? 3.0 : -3.0;
    return std::vector<double>{u, v, v + u - cube[i]};
  }));
  ASSERT_TRUE(A && B);
  double domA[4], domB[4];
  ag_srf_domain(A.get(), domA);
  ag_srf_domain(B.get(), domB);
  const double h = sqrt(1 / 0.88 + 0.88), x0 = 0.2 - h, x1 = 0.2 + h;
  auto y = [](double x) { return x * x * x - x; };
  const double N0[7] = {x0, y(x0), 0, (x0 + 2) / 4, (y(x0) + 3) / 6, x0, y(x0)};
  const double N1[7] = {x1, y(x1), 0, (x1 + 2) / 4, (y(x1) + 3) / 6, x1, y(x1)};
  const double D[7] = {1, 0, 0, 0, 1, 0, 1};
  AG_XFF_FIT_DATA f = FitData(A.get(), B.get(), domA, domB, 1e-4);
  double M[3], c[3];
  ag_v_mid(N0, N1, M, 3);
  ag_v_sub(N1, N0, c, 3);
  ag_v_unit(c, 3);
  double uvA[2] = {0.5 * (N0[3] + N1[3]), 0.5}, uvB[2] = {0.2, 0.0};
  EXPECT_EQ(ag_xff_mid_newton(A.get(), B.get(), domA, domB, uvA, uvB, M, c, f.ntol2, nullptr,
                              nullptr, nullptr, nullptr),
            -2);
  /* The fit's middle comes from a later fraction: the point of the curve
   * in the chord's bisecting plane, (x - 0.2) + (y - ym) / 0.88 = 0. */
  const double ym = 0.5 * (y(x0) + y(x1));
  double x = 1.0;
  for (int k = 0; k < 50; k++) {
    const double g = (x - 0.2) + (y(x) - ym) / 0.88, dg = 1 + (3 * x * x - 1) / 0.88;
    x -= g / dg;
  }
  const double t0[3] = {0, 0, 0}, t1[3] = {1, 1, 1}, tm[3] = {0.5, 0.5, 0.5};
  const int dims[3] = {3, 2, 2};
  double Nm[7], Dm[7];
  EXPECT_EQ(ag_xff_fit_mid(0, 7, &f, 3, dims, t0, N0, D, t1, N1, D, tm, Nm, Dm), 0);
  EXPECT_NEAR(Nm[0], x, 1e-6);
  EXPECT_NEAR(Nm[1], y(x), 1e-6);
  EXPECT_NEAR(Nm[5], x, 1e-6);
  /* Its tangent follows the chord. */
  EXPECT_GT(ag_v_dot(Dm, c, 3), 0.0);
}

TEST(XffFitAccept, ScreeningAnswersFirstFinalPassRecordsAll) {
  /* A: z = 0 at (u, v); B: (u, 0.25 + 0.5 v, -0.5 + v).  They meet along
   * y = 0.5, z = 0, the x axis direction, at u = x on both. */
  TwoPlanes g;
  AG_XFF_FIT_DATA f = FitData(g.A.get(), g.B.get(), g.dom, g.dom, 1e-3);
  const int dims[3] = {3, 2, 2};
  const double t[3] = {0.5, 0.5, 0.5};
  const double Q[7] = {0.5, 0.5, 0, 0.5, 0.5, 0.5, 0.5};
  struct Row {
    const char *name;
    double dP[7];
    int screen, final_code;
    double d2[3];
  } rows[] = {
      /* The 3D point passes at a fifth of the record's tolerance. */
      {"all within", {0, 0, 1.5e-4, 0, 0, 0, 0}, 0, 0, {2.25e-8, 2.25e-8, 2.25e-8}},
      {"3D off across only", {0, 0, 5e-4, 0, 0, 0, 0}, 3, 3, {2.5e-7, 2.5e-7, 2.5e-7}},
      /* The cubics' parameters run unevenly along the intersection: a
       * point displaced along it, on both surfaces, is no error. */
      {"along the intersection", {2e-2, 0, 0, 2e-2, 0, 2e-2, 0}, 0, 0, {0, 0, 0}},
      {"3D off across", {0, 0, 2e-3, 0, 0, 0, 0}, 3, 2, {4e-6, 4e-6, 4e-6}},
      {"A's image off", {0, 0, 0, 0, 2e-3, 0, 0}, 1, 1, {4e-6, 4e-6, 0}},
      {"B's image off", {0, 0, 0, 0, 0, 0, 2e-3}, 2, 2, {5e-6, 0, 5e-6}},
      {"all off", {0, 0, 2e-3, 0, 2e-3, 0, 4e-3}, 3, 2, {8e-6, 8e-6, 8e-6}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    double P[7];
    for (int k = 0; k < 7; k++) P[k] = Q[k] + r.dP[k];
    f.d2[0] = f.d2[1] = f.d2[2] = -1;
    EXPECT_EQ(ag_xff_fit_accept(1, 2, &f, 3, dims, t, P, Q), r.screen);
    for (int k = 0; k < 3; k++) EXPECT_EQ(f.d2[k], -1.0);
    EXPECT_EQ(ag_xff_fit_accept(2, 2, &f, 3, dims, t, P, Q), r.final_code);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(f.d2[k], r.d2[k], 1e-18) << k;
  }
  /* A distance equal to the tolerance passes: A's image 1/8 off. */
  double P[7];
  for (int k = 0; k < 7; k++) P[k] = Q[k];
  P[4] = 0.625;
  f.tol2 = 0.015625;
  EXPECT_EQ(ag_xff_fit_accept(1, 2, &f, 3, dims, t, P, Q), 0);
  f.tol2 = 1e-6;
  /* Parallel normals (B laid on A) leave no direction along the
   * intersection: the whole offset counts. */
  SrfPtr flat(PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  AG_XFF_FIT_DATA same = FitData(g.A.get(), flat.get(), g.dom, g.dom, 1e-2);
  const double Pa[7] = {0.505, 0.5, 0, 0.505, 0.5, 0.505, 0.5};
  EXPECT_EQ(ag_xff_fit_accept(1, 2, &same, 3, dims, t, Pa, Q), 3);
}

TEST(XffFitSeg, FailedFitReportsInflatedTolerances) {
  /* An end tangent turned against the segment: no cubic can follow the
   * last piece, the driver fails at its depth limit. */
  std::vector<BranchPair> pairs = BranchPairs();
  const BranchPair &bp = pairs[0];
  BranchEnd e0 = EndAt(bp, bp.s0), e1 = EndAt(bp, bp.s1);
  for (int i = 0; i < 3; i++) e1.T[i] = -e1.T[i];
  for (int i = 0; i < 2; i++) e1.dA[i] = -e1.dA[i], e1.dB[i] = -e1.dB[i];
  SegFit fit;
  fit.result = ag_xff_fit_seg(e0.P, e0.T, e1.P, e1.T, e0.uvA, e0.dA, e1.uvA, e1.dA, e0.uvB,
                              e0.dB, e1.uvB, e1.dB, bp.A.get(), bp.B.get(), bp.domA, bp.domB,
                              1e-4, &fit.crv, &fit.a, &fit.b, &fit.err[0], &fit.err[1],
                              &fit.err[2]);
  EXPECT_EQ(fit.result, 1);
  EXPECT_TRUE(fit.crv && fit.a && fit.b);  // what the driver built, for the caller to delete
  for (int k = 0; k < 3; k++) EXPECT_GE(fit.err[k], 10 * 1e-4) << k;
  /* A missing argument: nothing at all. */
  AG_CURVE *c = nullptr, *a = nullptr, *b = nullptr;
  double e[3];
  EXPECT_EQ(ag_xff_fit_seg(e0.P, e0.T, e1.P, e1.T, e0.uvA, e0.dA, e1.uvA, e1.dA, e0.uvB, e0.dB,
                           e1.uvB, e1.dB, nullptr, bp.B.get(), bp.domA, bp.domB, 1e-4, &c, &a,
                           &b, &e[0], &e[1], &e[2]),
            1);
  EXPECT_EQ(c, nullptr);
}

TEST(XffFitSeg, FittedCurvesLieOnBothSurfacesWithinTheirTolerances) {
  std::vector<BranchPair> pairs = BranchPairs();
  for (const BranchPair &bp : pairs)
    for (const double tol : {1e-6, 1e-4, 1e-3}) {
      SCOPED_TRACE(::testing::Message() << bp.name << " tol " << tol);
      SegFit fit;
      FitSegment(bp, bp.s0, bp.s1, tol, &fit);
      ASSERT_EQ(fit.result, 0);
      ASSERT_TRUE(fit.crv && fit.a && fit.b);
      double dev[3];
      SegDeviations(bp, fit.crv, fit.a, fit.b, 200, dev);
      /* Within what the fit reports, and that within what was asked (a
       * report below the distance tolerance reads 1.01 of it). */
      for (int k = 0; k < 3; k++) {
        EXPECT_LE(dev[k], fit.err[k]) << k;
        EXPECT_LE(fit.err[k], fmax(tol, 1.01e-6)) << k;
      }
      /* And back: every point of the true branch lies within the 3D
       * curve's tolerance of it. */
      double worst = 0.0;
      for (int i = 0; i <= 100; i++) {
        double P[3], T[3];
        bp.branch(bp.s0 + (bp.s1 - bp.s0) * i / 100.0, P, T);
        worst = fmax(worst, NearestOnCurve(fit.crv, P));
      }
      EXPECT_LE(worst, fit.err[0]);
      /* The ends are the given ones. */
      BranchEnd e0 = EndAt(bp, bp.s0);
      double X[3];
      ag_eval1_0(0.0, fit.crv, X);
      EXPECT_EQ(ag_v_dist(X, e0.P, 3), 0.0);
    }
}

/* The segment fit makes about the pieces its tolerance needs: the
 * 3D checks pass at AG_XFF_FIT_ACROSS_FRAC of it, and on each pair it makes
 * at most twice as many (halving reaches the next power of two) as equal
 * cubic Hermite pieces of the exact branch need to lie within that of
 * both surfaces; a fit measured at the cubics' own parameter made 3 to 4
 * times as many at 1e-6.  The three curves stay within what they report,
 * the parameter curves' images at the 3D curve's parameter included. */
TEST(XffFitSeg, PiecesFollowWhatTheToleranceNeeds) {
  std::vector<BranchPair> pairs = BranchPairs();
  for (const BranchPair &bp : pairs)
    for (const double tol : {1e-6, 1e-5, 1e-4}) {
      SCOPED_TRACE(::testing::Message() << bp.name << " tol " << tol);
      SegFit fit;
      FitSegment(bp, bp.s0, bp.s1, tol, &fit);
      ASSERT_EQ(fit.result, 0);
      const int ours = CurvePieces(fit.crv);
      const int need = HermitePiecesNeeded(bp, bp.s0, bp.s1, AG_XFF_FIT_ACROSS_FRAC * tol, 256);
      double dev[3], gap[2];
      SegDeviations(bp, fit.crv, fit.a, fit.b, 2000, dev);
      SameParameterGaps(bp, fit.crv, fit.a, fit.b, 2000, gap);
      ASSERT_GT(need, 0);
      EXPECT_LE(ours, 2 * need);
      EXPECT_EQ(CurvePieces(fit.a), ours);
      EXPECT_EQ(CurvePieces(fit.b), ours);
      EXPECT_LE(dev[0], fit.err[0]);
      EXPECT_LE(gap[0], fit.err[1]);
      EXPECT_LE(gap[1], fit.err[2]);
    }
}

}  // namespace
