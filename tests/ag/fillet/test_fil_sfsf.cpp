/* test_fil_sfsf.cpp: rolling-ball fillets of two surfaces from their
 * offsets: the cross-section arc, the span middles (converged, not
 * converged, failed), and whole fillets traced, fitted and finished on
 * planes at 90 and 60 degrees, a plane and a cylinder (closed), and a
 * plane against a bicubic bump, each checked against the rolling ball. */
#include <gtest/gtest.h>
#include <math.h>

#include <memory>
#include <vector>

#include "ag/ag_fil_sfsf.h"
#include "ag/ag_off_srf.h"
#include "ag/ag_ssx.h"
#include "ag_test_util.h"
#include "srf_fixtures.h"
#include "topo_fixtures.h"

namespace {

const double kPi = 3.14159265358979323846;
const double kAngTol = 0.05235987755982988;  // 3 degrees

/* Error-hook calls while alive (passed on to the default). */
struct HookLog {
  struct Call {
    int routine, error, category, severity;
  };
  static std::vector<Call> calls;
  AG_ERROR_HOOK saved;
  HookLog() : saved(ag_error_hook) {
    calls.clear();
    ag_error_hook = [](int r, int e, int c, int s, int *st) {
      calls.push_back({r, e, c, s});
      if (st) *st = r;
      return r;
    };
  }
  ~HookLog() { ag_error_hook = saved; }
};
std::vector<HookLog::Call> HookLog::calls;

/* A fillet of two surfaces with their offsets, traced, fitted and
 * finished; owns everything. */
struct Fillet {
  AG_FIL_CTX ctx = {};
  int status = 0, rc_ssx = -9, rc_fit = -9, rc_srf = -9;
  Fillet(AG_SURFACE *a, AG_SURFACE *b, AG_SURFACE *oa, AG_SURFACE *ob, double ftol) {
    ctx.srf_a = a;
    ctx.srf_b = b;
    ctx.off_a = oa;
    ctx.off_b = ob;
    ctx.xtol = 1e-6;
    ctx.ftol = ftol;
  }
  ~Fillet() {
    ag_db_xoo_segs(&ctx.segs);
    ag_ob_delete_as(&ctx.srf_a);
    ag_ob_delete_as(&ctx.srf_b);
    ag_ob_delete_as(&ctx.off_a);
    ag_ob_delete_as(&ctx.off_b);
  }
  void Run(int refine = 1, int flip = 0) {
    AG_SSX_WORK work;
    AG_XSS_HEADER xh;
    rc_ssx = ag_fil_ssx(&ctx, nullptr, &work, &xh, &status);
    ag_db_xss_segs(&work);
    ag_db_xss_data(&xh);
    if (status) return;
    rc_fit = ag_fil_entry(&ctx, refine, kAngTol, &status);
    if (status) return;
    rc_srf = ag_fil_bld_srfs(&ctx, flip, &status);
  }
  std::vector<AG_XOO_SEG *> Segs() const {
    std::vector<AG_XOO_SEG *> v;
    if (AG_XOO_SEG *s = ctx.segs) do {
        v.push_back(s);
        s = s->next;
      } while (s != ctx.segs);
    return v;
  }
};

/* The offset of srf by |d| to the side where its distance from the axis
 * point C grows (d > 0) or shrinks (d < 0), parameterised as srf. */
AG_SURFACE *OffsetFrom(AG_SURFACE *srf, const double *C, double d) {
  double uv[2], v[2], P[3], N[3];
  ag_srf_get_domain(srf, uv, v);
  ag_eval2_pt_nrm(0.5 * (uv[0] + uv[1]), 0.5 * (v[0] + v[1]), srf, 1, P, N);
  double R[3];
  ag_v_sub(P, C, R, 3);
  const double s = ag_v_dot(R, N, 3) > 0 ? 1 : -1;
  int st = 0;
  return ag_off_srf(srf, s * d, 1, &st);
}

AG_SURFACE *Plane(const Pt3 &p00, const Pt3 &p10, const Pt3 &p01) { return PlanePatch(p00, p10, p01); }

/* The number of spans of the point ring that build a span. */
int SpanCount(const AG_XOO_SEG *s) {
  int n = 0;
  for (AG_FIL_PT *p = s->pt0; p != s->pt1; p = p->next) n += p->end <= 0;
  return n;
}

/* The domain of a surface. */
void Domain(AG_SURFACE *srf, double *u, double *v) { ag_srf_get_domain(srf, u, v); }

/* Samples the surface on an n x n grid and calls f(P, u, v). */
template <typename F>
void Sample(AG_SURFACE *srf, int n, F f) {
  double u[2], v[2];
  Domain(srf, u, v);
  for (int i = 0; i <= n; i++)
    for (int j = 0; j <= n; j++) {
      const double s = u[0] + (u[1] - u[0]) * i / n, t = v[0] + (v[1] - v[0]) * j / n;
      double P[3];
      ASSERT_EQ(ag_eval2_0(s, t, srf, P), 0);
      f(P, s, t);
    }
}

}  // namespace

TEST(FilXsec, QuarterArcWeightAndHalfCircle) {
  const double K[3] = {1, 2, 3}, A[3] = {3, 2, 3}, B[3] = {1, 4, 3};
  double M[3], w;
  EXPECT_EQ(ag_fil_xsec_arc(A, B, K, nullptr, nullptr, nullptr, M, nullptr, &w), 1);
  EXPECT_NEAR(w, 0.7071067811865476, 1e-15);
  EXPECT_NEAR(M[0], 3, 1e-14);
  EXPECT_NEAR(M[1], 4, 1e-14);
  // A half circle has no tangent point: the midpoint with weight 1.
  const double C[3] = {-1, 2, 3};
  EXPECT_EQ(ag_fil_xsec_arc(A, C, K, nullptr, nullptr, nullptr, M, nullptr, &w), 2);
  EXPECT_EQ(w, 1);
  EXPECT_NEAR(M[0], 1, 1e-15);
}

TEST(FilXsec, WeightIsTheHalfAngleCosineAndNeverNan) {
  // Arcs of angle theta about K of radius 2, from nearly flat to nearly a
  // half circle: the weight is cos(theta / 2) where the tangents meet.
  const double thetas[] = {1e-9, 1e-6, 1e-3, 0.5, 1.0, 2.0, 3.0, kPi - 1e-6, kPi - 1e-12};
  for (double th : thetas) {
    SCOPED_TRACE(th);
    const double K[3] = {0, 0, 0}, A[3] = {2, 0, 0}, B[3] = {2 * cos(th), 2 * sin(th), 0};
    double M[3], w;
    const int r = ag_fil_xsec_arc(A, B, K, nullptr, nullptr, nullptr, M, nullptr, &w);
    ASSERT_TRUE(isfinite(w) && w > 0 && w <= 1 + 1e-12);
    for (double x : M) ASSERT_TRUE(isfinite(x));
    if (r == 1 && th > 1e-3 && th < 3.1) {
      EXPECT_NEAR(w, cos(th / 2), 1e-9);
    }
  }
}

TEST(FilXsec, DerivativeOfTheMiddlePoint) {
  // A cone of arcs: K(t) = (0, 0, t), radius 1 + t, a right angle; M(t)
  // = K + (1 + t)(1, 1, 0).  The derivative against central differences
  // on a bent case as well.
  auto at = [](double t, double *PA, double *PB, double *K, double *dPA, double *dPB, double *dK) {
    K[0] = 0.3 * t * t, K[1] = 0, K[2] = t;
    dK[0] = 0.6 * t, dK[1] = 0, dK[2] = 1;
    const double r = 1 + t, c = cos(1.2 + 0.4 * t), s = sin(1.2 + 0.4 * t);
    PA[0] = K[0] + r, PA[1] = 0, PA[2] = K[2];
    dPA[0] = dK[0] + 1, dPA[1] = 0, dPA[2] = 1;
    PB[0] = K[0] + r * c, PB[1] = r * s, PB[2] = K[2];
    dPB[0] = dK[0] + c - r * 0.4 * s, dPB[1] = s + r * 0.4 * c, dPB[2] = 1;
  };
  double PA[3], PB[3], K[3], dPA[3], dPB[3], dK[3], M[3], dM[3], w;
  at(0.3, PA, PB, K, dPA, dPB, dK);
  ASSERT_EQ(ag_fil_xsec_arc(PA, PB, K, dPA, dPB, dK, M, dM, &w), 1);
  const double h = 1e-6;
  double Mp[3], Mm[3], wp, wm;
  at(0.3 + h, PA, PB, K, dPA, dPB, dK);
  ag_fil_xsec_arc(PA, PB, K, nullptr, nullptr, nullptr, Mp, nullptr, &wp);
  at(0.3 - h, PA, PB, K, dPA, dPB, dK);
  ag_fil_xsec_arc(PA, PB, K, nullptr, nullptr, nullptr, Mm, nullptr, &wm);
  for (int i = 0; i < 3; i++) EXPECT_NEAR(dM[i], (Mp[i] - Mm[i]) / (2 * h), 1e-6);
}

TEST(FilMid, NoConvergenceWarnsAndFailureReports) {
  // Two centre points of a fictitious span; the offsets decide.
  AG_FIL_PT p0 = {}, p1 = {}, mid = {};
  p0.uvA[0] = 0.2, p0.uvA[1] = 0.5, p1.uvA[0] = 0.8, p1.uvA[1] = 0.5;
  p0.uvB[0] = 0.2, p0.uvB[1] = 0.5, p1.uvB[0] = 0.8, p1.uvB[1] = 0.5;
  p0.duvA[0] = p1.duvA[0] = p0.duvB[0] = p1.duvB[0] = 1;
  p0.TK[0] = p1.TK[0] = 1;
  const double M[3] = {0.5, 0.5, 0.5}, N[3] = {1, 0, 0};
  {
    // Parallel planes: no try can solve.
    AG_FIL_CTX ctx = {};
    ctx.srf_a = ctx.off_a = Plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    ctx.srf_b = ctx.off_b = Plane({0, 0, 1}, {1, 0, 1}, {0, 1, 1});
    HookLog log;
    int status = 0;
    EXPECT_EQ(ag_fil_mid_data(&ctx, &p0, &p1, M, N, &mid, &status), -1);
    EXPECT_NE(status, 0);
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].routine, AG_ERR_FIL_MID);
    EXPECT_EQ(log.calls[0].error, 2);
    EXPECT_EQ(log.calls[0].category, AG_ERR_CATEGORY_ALT);
    EXPECT_EQ(log.calls[0].severity, AG_ERR_SEVERE);
    ag_ob_delete_as(&ctx.srf_a);
    ag_ob_delete_as(&ctx.srf_b);
  }
  {
    // A plane below a bump that never comes down to it: no convergence,
    // a warning, the status cleared, the middle taken as predicted.
    AG_FIL_CTX ctx = {};
    ctx.srf_a = ctx.off_a = Plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    SrfSpec bump = CubicPatchSpec();
    for (size_t k = 2; k < bump.pts.size(); k += 3) bump.pts[k] += 1;
    bump.box.clear();
    ctx.srf_b = ctx.off_b = ReadSurface(bump).release();
    ASSERT_TRUE(ctx.srf_b);
    ag_srf_box(ctx.srf_b);
    HookLog log;
    int status = 0;
    EXPECT_EQ(ag_fil_mid_data(&ctx, &p0, &p1, M, N, &mid, &status), 1);
    EXPECT_EQ(status, 0);
    ASSERT_GE(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].routine, AG_ERR_FIL_MID);
    EXPECT_EQ(log.calls[0].error, 1);
    EXPECT_EQ(log.calls[0].severity, AG_ERR_MILD);
    EXPECT_NEAR(mid.uvA[0], 0.5, 1e-12);
    ag_ob_delete_as(&ctx.srf_a);
    ag_ob_delete_as(&ctx.srf_b);
  }
}

TEST(FilSfsf, PlanesAtRightAngleGiveAQuarterCylinder) {
  // Floor z = 0 and wall x = 0 over y in [0, 4]; radius 1 inside.
  for (int flip = 0; flip < 2; flip++) {
    SCOPED_TRACE(flip ? "flipped" : "as traced");
    Fillet f(Plane({0, 0, 0}, {4, 0, 0}, {0, 4, 0}), Plane({0, 0, 0}, {0, 4, 0}, {0, 0, 4}),
             Plane({0, 0, 1}, {4, 0, 1}, {0, 4, 1}), Plane({1, 0, 0}, {1, 4, 0}, {1, 0, 4}), 0.01);
    f.Run(1, flip);
    ASSERT_EQ(f.status, 0);
    ASSERT_EQ(f.rc_ssx, 0);
    ASSERT_EQ(f.rc_fit, 0);
    ASSERT_EQ(f.rc_srf, 0);
    std::vector<AG_XOO_SEG *> segs = f.Segs();
    ASSERT_EQ(segs.size(), 1u);
    AG_XOO_SEG *s = segs[0];
    ASSERT_TRUE(s->srf && s->spine && s->rail_a && s->rail_b && s->pcrv_a && s->pcrv_b);
    // One cubic span per pair of points, no halving.
    EXPECT_EQ(s->srf->nu, 3 * SpanCount(s) - 2);
    EXPECT_EQ(s->spine->n, 3 * SpanCount(s) - 2);
    // The straight centre line x = z = 1.
    double d[2];
    ag_domain(s->spine, d);
    for (int k = 0; k <= 8; k++) {
      double P[3];
      ag_eval1_0(d[0] + (d[1] - d[0]) * k / 8, s->spine, P);
      EXPECT_NEAR(P[0], 1, 1e-12);
      EXPECT_NEAR(P[2], 1, 1e-12);
    }
    // Cross-section weights of a right angle.
    for (AG_SNODE *c = s->srf->node0; c; c = c->unext)
      EXPECT_NEAR(c->vnext->Pw[3], 0.7071067811865476, 1e-15);
    // A quarter cylinder about the centre line, rail A on the floor at
    // v = 0 (on the wall when flipped), v over [0, pi/2].
    double u[2], v[2];
    Domain(s->srf, u, v);
    // L is the mean of four cross-sections' approximate lengths (polylines
    // through knots and span middles): between the chord and the arc.
    EXPECT_EQ(v[0], 0);
    EXPECT_GT(v[1], sqrt(2.0));
    EXPECT_LE(v[1], kPi / 2);
    Sample(s->srf, 8, [&](const double *P, double, double t) {
      EXPECT_NEAR(hypot(P[0] - 1, P[2] - 1), 1, 1e-12);
      EXPECT_LE(P[0], 1 + 1e-12);
      EXPECT_LE(P[2], 1 + 1e-12);
      if (t == v[0]) {
        EXPECT_NEAR(flip ? P[0] : P[2], 0, 1e-12);
      }
    });
  }
}

TEST(FilSfsf, PlaneAroundCylinderClosesAndWelds) {
  // A boss of radius 2 on a floor, filleted with radius 1 outside it: the
  // centre runs on the circle of radius 3 at height 1.
  int st = 0;
  const double A0[3] = {0, 0, -1}, A1[3] = {0, 0, 4};
  AG_SURFACE *cyl = ag_srf_cylinder(A0, A1, 2, &st);
  ASSERT_TRUE(cyl);
  const double O[3] = {0, 0, 2};
  AG_SURFACE *ocyl = OffsetFrom(cyl, O, 1);
  ASSERT_TRUE(cyl && ocyl);
  Fillet f(Plane({-6, -6, 0}, {6, -6, 0}, {-6, 6, 0}), cyl, Plane({-6, -6, 1}, {6, -6, 1}, {-6, 6, 1}),
           ocyl, 1e-3);
  f.Run();
  ASSERT_EQ(f.status, 0);
  std::vector<AG_XOO_SEG *> segs = f.Segs();
  ASSERT_EQ(segs.size(), 1u);
  AG_XOO_SEG *s = segs[0];
  ASSERT_TRUE(s->srf);
  EXPECT_EQ(s->spine->form, 1);
  EXPECT_EQ(s->rail_a->form, 1);
  EXPECT_EQ(s->rail_b->form, 1);
  EXPECT_EQ(s->srf->formu, 1);
  // Welded: the first and last columns are one.
  double u[2], v[2];
  Domain(s->srf, u, v);
  for (int j = 0; j <= 4; j++) {
    double P[3], Q[3];
    const double t = v[0] + (v[1] - v[0]) * j / 4;
    ag_eval2_0(u[0], t, s->srf, P);
    ag_eval2_0(u[1], t, s->srf, Q);
    EXPECT_LT(ag_v_dist(P, Q, 3), 1e-12);
  }
  // The torus tube about the centre circle, within the fitting tolerance.
  Sample(s->srf, 16, [&](const double *P, double, double) {
    const double rho = hypot(P[0], P[1]);
    EXPECT_NEAR(hypot(rho - 3, P[2] - 1), 1, 1e-3);
    EXPECT_LE(rho, 3 + 1e-3);
    EXPECT_LE(P[2], 1 + 1e-3);
  });
}

TEST(FilSfsf, SpansAreHalvedWhereTheyMissToTenLevels) {
  // The boss fillet without refinement has one span per quarter; with it
  // a tighter tolerance halves more, a tolerance no cubic meets stops at
  // ten levels, and the surface then meets the torus far closer.
  struct Row {
    int refine;
    double ftol;
  };
  const Row rows[] = {{0, 1e-3}, {1, 1e-2}, {1, 1e-4}, {1, 1e-15}};
  int last = 0;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.ftol);
    int st = 0;
    const double A0[3] = {0, 0, -1}, A1[3] = {0, 0, 4}, O[3] = {0, 0, 2};
    AG_SURFACE *cyl = ag_srf_cylinder(A0, A1, 2, &st);
    ASSERT_TRUE(cyl);
    Fillet f(Plane({-6, -6, 0}, {6, -6, 0}, {-6, 6, 0}), cyl,
             Plane({-6, -6, 1}, {6, -6, 1}, {-6, 6, 1}), OffsetFrom(cyl, O, 1), row.ftol);
    f.Run(row.refine);
    ASSERT_EQ(f.status, 0);
    ASSERT_EQ(f.Segs().size(), 1u);
    AG_XOO_SEG *s = f.Segs()[0];
    const int spans = (s->spine->n + 2) / 3, pairs = SpanCount(s);
    if (!row.refine) {
      EXPECT_EQ(spans, pairs);
    }
    EXPECT_GE(spans, last);
    EXPECT_LE(spans, pairs << AG_FIL_MAX_DEPTH);
    last = spans;
    double worst = 0;
    Sample(s->srf, 40, [&](const double *P, double, double) {
      worst = fmax(worst, fabs(hypot(hypot(P[0], P[1]) - 3, P[2] - 1) - 1));
    });
    if (row.refine && row.ftol >= 1e-4) {
      EXPECT_LT(worst, row.ftol);
    }
    if (row.ftol < 1e-14) {
      EXPECT_LT(worst, 1e-9);
    }
  }
}

/* The rolling-ball invariants of a finished fillet: along the segment the
 * centre lies at |r| from both surfaces, the rails lie on them, and the
 * fillet's normal at both rails deviates from the surface's by a sine of
 * at most 0.8 of the angle tolerance. */
void CheckRollingBall(const Fillet &f, double r) {
  const double tol = f.ctx.ftol;
  for (AG_XOO_SEG *s : f.Segs()) {
    ASSERT_TRUE(s->srf);
    double d[2];
    ag_domain(s->spine, d);
    for (int k = 0; k <= 20; k++) {
      const double t = d[0] + (d[1] - d[0]) * k / 20;
      double K[3], RA[3], RB[3], uvA[2], uvB[2], SA[3], SB[3];
      ag_eval1_0(t, s->spine, K);
      ag_eval1_0(t, s->rail_a, RA);
      ag_eval1_0(t, s->rail_b, RB);
      ag_eval1_0(t, s->pcrv_a, uvA);
      ag_eval1_0(t, s->pcrv_b, uvB);
      ag_eval2_0(uvA[0], uvA[1], f.ctx.srf_a, SA);
      ag_eval2_0(uvB[0], uvB[1], f.ctx.srf_b, SB);
      EXPECT_NEAR(ag_v_dist(K, RA, 3), r, 2 * tol);
      EXPECT_NEAR(ag_v_dist(K, RB, 3), r, 2 * tol);
      EXPECT_LT(ag_v_dist(RA, SA, 3), 2 * tol);
      EXPECT_LT(ag_v_dist(RB, SB, 3), 2 * tol);
    }
    double u[2], v[2];
    Domain(s->srf, u, v);
    for (int k = 0; k <= 10; k++) {
      const double t = u[0] + (u[1] - u[0]) * k / 10;
      for (int side = 0; side < 2; side++) {
        double P[3], N[3], uv[2], Q[3], M[3], X[3];
        ASSERT_GE(ag_eval2_pt_nrm(t, v[side], s->srf, 1, P, N), 0);
        AG_SPLINE *pc = side ? s->pcrv_b : s->pcrv_a;
        ag_eval1_0(t, pc, uv);
        ASSERT_GE(ag_eval2_pt_nrm(uv[0], uv[1], side ? f.ctx.srf_b : f.ctx.srf_a, 1, Q, M), 0);
        ag_v_cross(N, M, X);
        EXPECT_LE(ag_v_len(X, 3), 0.8 * kAngTol + 1e-9);
      }
    }
  }
}

TEST(FilSfsf, PlaneAndCylinderAtSixtyDegrees) {
  // A floor and a cylinder of radius 3 whose axis leans 30 degrees from
  // the floor's normal; offsets exact by type.
  int st = 0;
  const double c = cos(kPi / 6), s = sin(kPi / 6);
  const double A0[3] = {-4 * s, 0, -4 * c}, A1[3] = {4 * s, 0, 4 * c};
  AG_SURFACE *cyl = ag_srf_cylinder(A0, A1, 3, &st);
  ASSERT_TRUE(cyl);
  const double O[3] = {0, 0, 0};
  AG_SURFACE *ocyl = OffsetFrom(cyl, O, 1);
  ASSERT_TRUE(cyl && ocyl);
  Fillet f(Plane({-9, -9, 0}, {9, -9, 0}, {-9, 9, 0}), cyl, Plane({-9, -9, 1}, {9, -9, 1}, {-9, 9, 1}),
           ocyl, 1e-3);
  f.Run();
  ASSERT_EQ(f.status, 0);
  ASSERT_FALSE(f.Segs().empty());
  CheckRollingBall(f, 1);
}

TEST(FilSfsf, PlaneAgainstABicubicBump) {
  // A bump z = 1.5 u^2 v + 0.2 over [0, 3]^2 filleted against the wall
  // x = 0.5 (radius 0.25 on the side away from the bump's low corner).
  SrfSpec bump = CubicPatchSpec();
  for (size_t k = 0; k < bump.pts.size(); k += 3) {
    bump.pts[k] *= 3, bump.pts[k + 1] *= 3;
    bump.pts[k + 2] = 1.5 * bump.pts[k + 2] + 0.2;
  }
  bump.box.clear();
  AG_SURFACE *b = ReadSurface(bump).release();
  ASSERT_TRUE(b);
  ag_srf_box(b);
  const double r = 0.25;
  int st = 0;
  AG_SURFACE *ob = ag_off_srf(b, r, 1, &st);
  ASSERT_TRUE(ob);
  // The wall's normal (+x side faces the bump's interior).
  Fillet f(b, Plane({1.5, -1, -1}, {1.5, -1, 4}, {1.5, 4, -1}), ob,
           Plane({1.5 + r, -1, -1}, {1.5 + r, -1, 4}, {1.5 + r, 4, -1}), 1e-3);
  f.Run();
  ASSERT_EQ(f.status, 0);
  ASSERT_FALSE(f.Segs().empty());
  CheckRollingBall(f, r);
}
