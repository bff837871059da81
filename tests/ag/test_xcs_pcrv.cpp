/* test_xcs_pcrv.cpp: 3D curves pulled into a surface's (u, v) plane: exact
 * images on a plane and on a curved polynomial patch, a corner split into
 * two pieces, a straight result, bad inputs; and the direction and normal
 * services underneath (degenerate metric, collapsed corner, safe length,
 * straightness); and back: the 3D image of a (u, v) curve on a plane, a
 * cylinder and a sphere; the cone's apex (normal, pole directions, a
 * ruling pulled to it, a kinked image whose first half fails), corners at
 * full-multiplicity knots, iso-lines, and 3D points onto parameter
 * curves. */
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "analytic_fixtures.h"
#include "spline_fixtures.h"
#include "srf_fixtures.h"
#include "topo_fixtures.h"

namespace {

/* The plane patch S(u, v) = (2u, 2v, 0) on [0, 1]^2. */
SrfPtr Plane2() {
  return ReadSurface(GridSpec(3, 1, 1, {0, 1}, {0, 1}, [](int i, int j) {
    return std::vector<double>{2.0 * i, 2.0 * j, 0};
  }));
}

TEST(XcsPcrv, QuadraticOnAPlaneComesBackExactly) {
  SrfPtr srf = Plane2();
  ASSERT_TRUE(srf);
  SplinePtr q(MakeSpline(3, 2, {0, 0, 1, 1}, {0.2, 0.2, 0, 1.0, 1.8, 0, 1.8, 0.4, 0}));
  ASSERT_TRUE(q);
  AG_SPLINE *pc = nullptr;
  EXPECT_EQ(ag_pcrv_from_crv(srf.get(), q.get(), 0, nullptr, nullptr, 1, nullptr, nullptr,
                             1e-7, 8, &pc),
            0);
  ASSERT_TRUE(pc);
  EXPECT_EQ(pc->dim, 2);
  /* S doubles (u, v): the image holds within twice the plane-side tolerance. */
  EXPECT_LT(ImageError(srf.get(), pc, q.get(), 0, 1), 2e-7);
  double d[2], uv[2];
  ag_bs_domain(pc, d);
  ag_eval1_0(d[0], pc, uv);
  EXPECT_NEAR(uv[0], 0.1, 1e-12);
  EXPECT_NEAR(uv[1], 0.1, 1e-12);
  ag_db_bs(&pc);
}

TEST(XcsPcrv, CurveOnACurvedPatchStaysWithinTolerance) {
  /* S(u, v) = (u, v, u^2 v); the quartic (t, t^2, t^4) = S(t, t^2). */
  SrfPtr srf = ReadSurface(CubicPatchSpec());
  ASSERT_TRUE(srf);
  SplinePtr c(MakeSpline(3, 4, {0, 0, 0, 0, 1, 1, 1, 1},
                         {0, 0, 0, 0.25, 0, 0, 0.5, 1.0 / 6, 0, 0.75, 0.5, 0, 1, 1, 1}));
  ASSERT_TRUE(c);
  for (double tol : {1e-4, 1e-7}) {
    AG_SPLINE *pc = nullptr;
    const int rc = ag_pcrv_from_crv(srf.get(), c.get(), 0.05, nullptr, nullptr, 0.95, nullptr,
                                    nullptr, tol, 10, &pc);
    EXPECT_EQ(rc, 0) << tol;
    ASSERT_TRUE(pc);
    EXPECT_EQ(pc->m, 3);
    /* The fit holds in the parameter plane: every point of the result lies
     * within tol of the parabola v = u^2 (perpendicular foot by Newton). */
    double d[2], worst = 0.0;
    ag_bs_domain(pc, d);
    for (int i = 0; i <= 400; i++) {
      double uv[2];
      ag_eval1_0(d[0] + (d[1] - d[0]) * i / 400.0, pc, uv);
      double x = uv[0];
      for (int k = 0; k < 30; k++) {
        const double g = (x - uv[0]) + 2 * x * (x * x - uv[1]);
        const double h = 1 + 6 * x * x - 2 * uv[1];
        x -= g / h;
      }
      worst = fmax(worst, hypot(x - uv[0], x * x - uv[1]));
    }
    EXPECT_LT(worst, tol) << tol;
    /* The image on the surface: S's partials stretch (u, v) at most 2.3 times. */
    EXPECT_LT(ImageError(srf.get(), pc, c.get(), 0.05, 0.95), 2.3 * tol) << tol;
    ag_db_bs(&pc);
  }
}

/* The pull of a corner at (1, 0.2, 0) on Plane2 over [0, 2]: two straight
 * pieces joined at (0.5, 0.1). */
void ExpectCornerPull(AG_SURFACE *srf, AG_OB *corner) {
  AG_SPLINE *pc = nullptr;
  EXPECT_EQ(ag_pcrv_from_crv(srf, corner, 0, nullptr, nullptr, 2, nullptr, nullptr, 1e-8, 8, &pc),
            0);
  ASSERT_TRUE(pc);
  EXPECT_EQ(pc->m, 1);
  EXPECT_EQ(pc->n, 2);
  EXPECT_NEAR(ControlPoint(pc, 1)[0], 0.5, 1e-12);
  EXPECT_NEAR(ControlPoint(pc, 1)[1], 0.1, 1e-12);
  ag_db_bs(&pc);
}

TEST(XcsPcrv, CornerSplitsIntoTwoPiecesAndLinesStayStraight) {
  SrfPtr srf = Plane2();
  ASSERT_TRUE(srf);
  CurvePtr corner(MakeCurve(3, {MakeLine(3, {0.2, 0.2, 0}, {1.0, 0.2, 0}, 0, 1),
                                MakeLine(3, {1.0, 0.2, 0}, {1.0, 1.4, 0}, 1, 2)}));
  ExpectCornerPull(srf.get(), corner.get());
  AG_SPLINE *pc = nullptr;

  /* A 2-degree bend is no kink: one fit, one smooth result. */
  const double a = 2.0 * AG_DEG_TO_RAD;
  CurvePtr bend(MakeCurve(3, {MakeLine(3, {0.2, 0.2, 0}, {1.0, 0.2, 0}, 0, 1),
                              MakeLine(3, {1.0, 0.2, 0}, {1.0 + 0.5 * cos(a), 0.2 + 0.5 * sin(a), 0}, 1, 2)}));
  double tk;
  EXPECT_EQ(ag_crv_find_kink(bend.get(), 0, 2, &tk), 0);
  EXPECT_EQ(tk, 2.0);
  EXPECT_EQ(ag_crv_find_kink(corner.get(), 0, 2, &tk), 1);
  EXPECT_EQ(tk, 1.0);

  /* A straight 3D line comes back as one straight span over [t0, t1]. */
  SplinePtr line(MakeLine(3, {0.4, 0.2, 0}, {0.4, 1.8, 0}, 0, 3));
  ASSERT_EQ(ag_pcrv_from_crv(srf.get(), line.get(), 0.5, nullptr, nullptr, 2.5, nullptr,
                             nullptr, 1e-8, 8, &pc),
            0);
  ASSERT_TRUE(pc);
  EXPECT_EQ(pc->m, 1);
  EXPECT_EQ(pc->n, 1);
  double d[2];
  ag_bs_domain(pc, d);
  EXPECT_EQ(d[0], 0.5);
  EXPECT_EQ(d[1], 2.5);
  ag_db_bs(&pc);
}

TEST(XcsPcrv, BadInputsGiveMinusOneAndNoSpline) {
  SrfPtr srf = Plane2();
  SplinePtr q(MakeLine(3, {0.2, 0.2, 0}, {1, 1, 0}, 0, 1));
  SplinePtr flat(MakeLine(2, {0.2, 0.2}, {1, 1}, 0, 1));
  AG_SPLINE *pc = nullptr;
  EXPECT_EQ(ag_pcrv_from_crv(srf.get(), q.get(), 0, nullptr, nullptr, 1, nullptr, nullptr,
                             1e-6, 8, nullptr),
            -1);
  EXPECT_EQ(ag_pcrv_from_crv(q.get(), q.get(), 0, nullptr, nullptr, 1, nullptr, nullptr, 1e-6,
                             8, &pc),
            -1);
  EXPECT_EQ(ag_pcrv_from_crv(srf.get(), flat.get(), 0, nullptr, nullptr, 1, nullptr, nullptr,
                             1e-6, 8, &pc),
            -1);
  EXPECT_EQ(ag_pcrv_from_crv(srf.get(), q.get(), 0.7, nullptr, nullptr, 0.7, nullptr, nullptr,
                             1e-6, 8, &pc),
            -1);
  EXPECT_EQ(pc, nullptr);
}

TEST(XcsPcrvServices, DirectionsNormalsAndLengths) {
  /* Direction along the normal: the metric is fine but d.Su = d.Sv = 0;
   * a degenerate metric (parallel partials) chooses the larger axis. */
  const double Su[3] = {1, 0, 0}, Sv[3] = {2, 0, 0}, d[3] = {1, 1, 0};
  double du, dv;
  EXPECT_EQ(ag_uv_dir_solve(Su, Sv, d, &du, &dv), 1);
  EXPECT_EQ(du, 0.0);
  EXPECT_EQ(dv, 2.0);
  const double Tu[3] = {1, 0, 0}, Tv[3] = {0, 2, 0}, e[3] = {3, 4, 7};
  EXPECT_EQ(ag_uv_dir_solve(Tu, Tv, e, &du, &dv), 0);
  EXPECT_NEAR(du, 3.0, 1e-15);
  EXPECT_NEAR(dv, 2.0, 1e-15);
  double duv[2];
  const double z[3] = {0, 0, 0};
  EXPECT_EQ(ag_srf_dir_to_uv(e, 0.0, Tu, Tv, z, z, z, duv), 0);
  EXPECT_NEAR(duv[0], 0.8320502943378437, 1e-15);

  /* Collapsed corner of the cone x = u v, y = v, apex at v = 0: Su = 0,
   * the normal comes from the second derivatives. */
  const double Cu[3] = {0, 0, 0}, Cv[3] = {0, 1, 1}, Cuv[3] = {1, 0, 0};
  double N[3], Nu[3], Nv[3];
  EXPECT_EQ(ag_srf_nrm_corner(1, Cu, Cv, z, Cuv, z, N), 1);
  EXPECT_NEAR(ag_v_len(N, 3), 1.0, 1e-15);
  EXPECT_NEAR(ag_v_dot(N, Cv, 3), 0.0, 1e-15);
  EXPECT_EQ(ag_srf_nrm_derivs(Cu, Cv, z, Cuv, z, Nu, Nv), -1);
  EXPECT_EQ(ag_v_len(Nu, 3), 0.0);

  const double big[3] = {1e200, 1e200, 1e200}, two[2] = {3e-200, 4e-200};
  EXPECT_NEAR(ag_v_len_safe(3, big) / 1e200, 1.7320508075688772, 1e-15);
  EXPECT_NEAR(ag_v_len_safe(2, two) / 1e-200, 5.0, 1e-14);
  EXPECT_EQ(ag_v_len_safe(3, z), 0.0);
}

TEST(XcsPcrvServices, StraightnessOfControlPolygons) {
  struct Case {
    const char *name;
    std::vector<double> pts;
    int want;
  } cases[] = {
      {"even on chord", {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0}, 1},
      {"off by 2 tol", {0, 0, 0, 1, 2e-6, 0, 2, 0, 0, 3, 0, 0}, 0},
      {"beyond the end", {0, 0, 0, 1, 0, 0, 4, 0, 0, 3, 0, 0}, 0},
      {"closed loop", {0, 0, 0, 1, 1, 0, 2, 0, 0, 0, 0, 0}, 0},
  };
  for (const Case &c : cases) {
    SplinePtr bs(MakeSpline(3, 3, {0, 0, 0, 1, 1, 1}, c.pts));
    ASSERT_TRUE(bs) << c.name;
    EXPECT_EQ(ag_bs_near_line(bs.get(), 1e-6), c.want) << c.name;
  }
  EXPECT_EQ(ag_bs_near_line(nullptr, 1e-6), -1);
}

/* The image of a (u, v) curve: a kinked two-line path and a quadratic,
 * placed by domain fractions, on a plane, a cylinder and a sphere.  The
 * fitted 3D curve must stay within tol of S(p(t)) at the same parameter
 * at dense samples, start exactly at a given start point, and keep the
 * kink as a corner. */
TEST(XcsPcrv, ImageOfAParameterCurveLiesOnTheSurface) {
  struct Case {
    const char *name;
    SrfPtr srf;
  } cases[] = {{"plane", Plane2()},
               {"cylinder", ReadSurface(CylinderSpec(1.0, 2.0))},
               {"sphere", ReadSurface(SphereSpec(1.0))}};
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.srf);
    double d[4];
    ASSERT_EQ(ag_srf_domain(c.srf.get(), d), 0);
    auto at = [&](double fu, double fv) {
      return std::vector<double>{d[0] + fu * (d[2] - d[0]), d[1] + fv * (d[3] - d[1])};
    };
    CurvePtr path(MakeCurve(2, {MakeLine(2, at(0.2, 0.2), at(0.7, 0.35), 0, 1),
                                MakeLine(2, at(0.7, 0.35), at(0.6, 0.8), 1, 2)}));
    std::vector<double> q0 = at(0.3, 0.1), q1 = at(0.8, 0.5), q2 = at(0.4, 0.9);
    SplinePtr quad(MakeSpline(2, 2, {0, 0, 1, 1}, {q0[0], q0[1], q1[0], q1[1], q2[0], q2[1]}));
    ASSERT_TRUE(path && quad);
    AG_OB *pcs[2] = {path.get(), quad.get()};
    for (int k = 0; k < 2; k++) {
      SCOPED_TRACE(k ? "quadratic" : "kinked path");
      const double tol = 1e-6, t1 = k ? 1.0 : 2.0;
      double uv0[2], P0[3];
      ag_eval1_0(0.0, pcs[k], uv0);
      ag_eval_srf_pt(uv0[0], uv0[1], c.srf.get(), P0);
      AG_SPLINE *bs = nullptr;
      EXPECT_EQ(ag_crv_from_pcrv(pcs[k], c.srf.get(), 0.0, P0, nullptr, t1, nullptr, nullptr, tol,
                                 8, &bs),
                0);
      ASSERT_TRUE(bs);
      EXPECT_EQ(bs->dim, 3);
      /* Every image point lies within tol of the fitted curve, and back. */
      double worst = 0.0;
      for (int i = 0; i <= 400; i++) {
        const double t = t1 * i / 400.0;
        double uv[2], S[3], C[3], tc = t;
        ag_eval1_0(t, pcs[k], uv);
        ag_eval_srf_pt(uv[0], uv[1], c.srf.get(), S);
        ag_pt_crv_param(bs, S, 0, &tc);
        ag_eval1_0(tc, bs, C);
        worst = fmax(worst, ag_v_dist(S, C, 3));
      }
      EXPECT_LT(worst, tol);
      double C0[3];
      ag_eval1_0(0.0, bs, C0);
      EXPECT_EQ(ag_v_dist(C0, P0, 3), 0.0);
      if (k == 0) {
        double Tl[3], Tr[3];
        ag_eval1_geom(1.0, bs, -1, nullptr, Tl, nullptr);
        ag_eval1_geom(1.0, bs, 1, nullptr, Tr, nullptr);
        EXPECT_LT(ag_v_dot(Tl, Tr, 3), 0.99);
      }
      ag_db_bs(&bs);
    }
  }
}

TEST(XcsPcrv, ImageRejectsBadRequests) {
  SrfPtr srf = Plane2();
  ASSERT_TRUE(srf);
  SplinePtr line(MakeLine(2, {0.1, 0.1}, {0.9, 0.5}, 0, 1));
  SplinePtr space(MakeLine(3, {0.1, 0.1, 0}, {0.9, 0.5, 0}, 0, 1));
  AG_SPLINE *bs = nullptr;
  struct Case {
    const char *name;
    AG_OB *pc;
    double t0, t1;
  } cases[] = {{"before the domain", line.get(), -0.1, 1},
               {"beyond the domain", line.get(), 0, 1.1},
               {"empty range", line.get(), 0.5, 0.5},
               {"not a 2D curve", space.get(), 0, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ag_crv_from_pcrv(c.pc, srf.get(), c.t0, nullptr, nullptr, c.t1, nullptr, nullptr,
                               1e-6, 8, &bs),
              -1);
    EXPECT_EQ(bs, nullptr);
  }
  EXPECT_EQ(ag_crv_from_pcrv(line.get(), srf.get(), 0, nullptr, nullptr, 1, nullptr, nullptr,
                             1e-6, 8, nullptr),
            -1);
}

/* ------------------------------------------------------------------------
 * Edge cases of the services and the pull
 * ------------------------------------------------------------------------ */

TEST(XcsPcrvServices, ConeApexNormalAndSafeLengths) {
  /* The cone's apex row collapses (Su = 0): the normal comes from the
   * second derivatives and is the cone's normal along that generator. */
  SrfPtr cone = ReadSurface(ConeSpec(0.0, 1.0, 1.0));
  ASSERT_TRUE(cone);
  double d[4];
  ASSERT_EQ(ag_srf_domain(cone.get(), d), 0);
  for (const double fr : {0.1, 0.4, 0.7}) {
    const double u = d[0] + fr * (d[2] - d[0]);
    double S[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3], N[3], Nu[3], Nv[3], top[3];
    ASSERT_GE(ag_eval_srf_d2(u, d[1], cone.get(), S, Su, Sv, Suu, Suv, Svv), 0);
    EXPECT_EQ(ag_v_len(Su, 3), 0.0);
    EXPECT_EQ(ag_srf_nrm_corner(1, Su, Sv, Suu, Suv, Svv, N), 1);
    ag_eval_srf_pt(u, d[3], cone.get(), top);
    const double th = atan2(top[1], top[0]);
    const double n[3] = {cos(th) / sqrt(2.0), sin(th) / sqrt(2.0), -1 / sqrt(2.0)};
    EXPECT_NEAR(fabs(ag_v_dot(N, n, 3)), 1.0, 1e-12) << fr;
    EXPECT_EQ(ag_srf_nrm_derivs(Su, Sv, Suu, Suv, Svv, Nu, Nv), -1);
    EXPECT_EQ(ag_v_len(Nv, 3), 0.0);
  }
  const double eq[2] = {3.0, -3.0}, huge[3] = {1e200, 1e200, 1e200};
  EXPECT_EQ(ag_v_len_safe(2, eq), 3.0 * 1.4142135623730951);
  EXPECT_EQ(ag_v_len_safe(3, huge), 1e200 * 1.7320508075688772);
}

TEST(XcsPcrvServices, StraightnessRefusesDimensionsBeyondSixteen) {
  SplinePtr bs(MakeLine(3, {0, 0, 0}, {1, 0, 0}, 0, 1));
  bs->dim = 17;
  EXPECT_EQ(ag_bs_near_line(bs.get(), 1e-6), -1);
  bs->dim = 0;
  EXPECT_EQ(ag_bs_near_line(bs.get(), 1e-6), -1);
  bs->dim = 3;
  EXPECT_EQ(ag_bs_near_line(bs.get(), 1e-6), 1);
}

TEST(XcsPcrvServices, DegenerateMetricTiesGoToU) {
  /* Parallel partials: no metric; |d.Su| = |d.Sv| picks u. */
  const double Su[3] = {1, 0, 0}, Sv[3] = {-1, 0, 0}, d[3] = {2, 5, 7};
  double du, dv, duv[2];
  EXPECT_EQ(ag_uv_dir_solve(Su, Sv, d, &du, &dv), 1);
  EXPECT_EQ(du, 2.0);
  EXPECT_EQ(dv, 0.0);
  const double z[3] = {0, 0, 0};
  EXPECT_EQ(ag_srf_dir_to_uv(d, 0.0, Su, Sv, z, z, z, duv), 1);
  EXPECT_EQ(duv[0], 1.0);
  EXPECT_EQ(duv[1], 0.0);
  /* A direction along the normal of a sound metric has no image. */
  const double Tu[3] = {1, 0, 0}, Tv[3] = {0, 1, 0}, n[3] = {0, 0, 1};
  EXPECT_EQ(ag_srf_dir_to_uv(n, 0.0, Tu, Tv, z, z, z, duv), -1);
}

/* The plane (2u, 2v, 0) carries a degree-2 spline with a double interior
 * knot at t = 1 whose control polygon turns there by the given angle. */
AG_SPLINE *TurnAtKnot(double deg) {
  const double a = deg * AG_DEG_TO_RAD;
  const double c[3] = {1.0, 0.2, 0};
  return MakeSpline(3, 2, {0, 0, 1, 1, 2, 2},
                    {0.2, 0.2, 0, 0.6, 0.2, 0, c[0], c[1], 0, c[0] + 0.4 * cos(a),
                     c[1] + 0.4 * sin(a), 0, c[0] + 0.8 * cos(a), c[1] + 0.8 * sin(a), 0});
}

TEST(XcsPcrv, CornerAtAFullMultiplicityKnot) {
  SrfPtr srf = Plane2();
  SplinePtr corner(TurnAtKnot(90.0)), bend(TurnAtKnot(2.0));
  double tk;
  EXPECT_EQ(ag_crv_find_kink(corner.get(), 0, 2, &tk), 1);
  EXPECT_EQ(tk, 1.0);
  EXPECT_EQ(ag_crv_find_kink(bend.get(), 0, 2, &tk), 0);
  ExpectCornerPull(srf.get(), corner.get());
  /* The 2-degree turn is fitted in one go: one smooth result. */
  AG_SPLINE *pc = nullptr;
  ag_pcrv_from_crv(srf.get(), bend.get(), 0, nullptr, nullptr, 2, nullptr, nullptr, 1e-4, 8, &pc);
  ASSERT_TRUE(pc);
  double Tl[2], Tr[2];
  ag_eval1_geom(1.0, pc, -1, nullptr, Tl, nullptr);
  ag_eval1_geom(1.0, pc, 1, nullptr, Tr, nullptr);
  EXPECT_GT(ag_v_dot(Tl, Tr, 2), cos(0.1 * AG_DEG_TO_RAD));
  ag_db_bs(&pc);
}

TEST(XcsPcrv, IsoLineComesBackStraightOverTheRange) {
  SrfPtr cyl = ReadSurface(CylinderSpec(1.5, 2.0));
  ASSERT_TRUE(cyl);
  double d[4];
  ASSERT_EQ(ag_srf_domain(cyl.get(), d), 0);
  const double v0 = d[1] + 0.3 * (d[3] - d[1]);
  SplinePtr iso(ag_srf_iso_bs_v(v0, cyl.get(), nullptr));
  ASSERT_TRUE(iso);
  const double t0 = d[0] + 0.15 * (d[2] - d[0]), t1 = d[0] + 0.8 * (d[2] - d[0]);
  AG_SPLINE *pc = nullptr;
  ASSERT_EQ(ag_pcrv_from_crv(cyl.get(), iso.get(), t0, nullptr, nullptr, t1, nullptr, nullptr,
                             1e-7, 8, &pc),
            0);
  ASSERT_TRUE(pc);
  EXPECT_EQ(pc->m, 1);
  EXPECT_EQ(pc->n, 1);
  double dom[2];
  ag_bs_domain(pc, dom);
  EXPECT_EQ(dom[0], t0);
  EXPECT_EQ(dom[1], t1);
  EXPECT_NEAR(ControlPoint(pc, 0)[0], t0, 1e-9);
  EXPECT_NEAR(ControlPoint(pc, 0)[1], v0, 1e-9);
  EXPECT_NEAR(ControlPoint(pc, 1)[0], t1, 1e-9);
  ag_db_bs(&pc);

  /* A start below the 3D curve's domain is clamped to it for the pull. */
  SrfPtr pl = Plane2();
  SplinePtr line(MakeLine(3, {0.4, 0.2, 0}, {0.4, 1.8, 0}, 0, 3));
  ASSERT_EQ(ag_pcrv_from_crv(pl.get(), line.get(), -1.0, nullptr, nullptr, 2.0, nullptr,
                             nullptr, 1e-8, 8, &pc),
            0);
  ASSERT_TRUE(pc);
  ag_bs_domain(pc, dom);
  EXPECT_EQ(dom[0], 0.0);
  EXPECT_EQ(dom[1], 2.0);
  ag_db_bs(&pc);

  /* A shell is no surface. */
  ShellPtr sh(CubeShell());
  EXPECT_EQ(ag_pcrv_from_crv(sh.get(), line.get(), 0, nullptr, nullptr, 3, nullptr, nullptr,
                             1e-8, 8, &pc),
            -1);
  EXPECT_EQ(pc, nullptr);
}

TEST(XcsPcrv, RulingThroughTheConeApex) {
  SrfPtr cone = ReadSurface(ConeSpec(0.0, 1.0, 1.0));
  ASSERT_TRUE(cone);
  double d[4];
  ASSERT_EQ(ag_srf_domain(cone.get(), d), 0);
  const double u = d[0] + 0.35 * (d[2] - d[0]);
  double top[3], apex[3];
  ag_eval_srf_pt(u, d[3], cone.get(), top);
  ag_eval_srf_pt(u, d[1], cone.get(), apex);
  double up[3], down[3];
  ag_v_sub(top, apex, up, 3);
  ag_v_unit(up, 3);
  ag_v_neg(up, down, 3);
  /* At the apex (side 4, v = vmin, collapsed) the quadrant whose signs
   * agree gives the direction: up the ruling (0, 1), down it (0, -1);
   * inverted (s = 0) or with (u, v) given (s = -1). */
  struct Row {
    const double *D;
    int s;
    double dv;
  } rows[] = {{up, 0, 1}, {down, 0, -1}, {up, -1, 1}, {down, -1, -1}};
  for (const Row &r : rows) {
    double uv[2] = {u, d[1]}, duv[2];
    EXPECT_EQ(ag_pt_srf_uv_pole(apex, r.D, cone.get(), r.s, uv, duv), 4);
    EXPECT_EQ(uv[1], d[1]);
    EXPECT_NEAR(duv[0], 0.0, 1e-12);
    EXPECT_NEAR(duv[1], r.dv, 1e-12);
  }
  /* A ruling ending at the apex, its end (u, v) given: the pull is the
   * straight line u = const, arriving along -v. */
  SplinePtr ruling(MakeLine(3, {top[0], top[1], top[2]}, {apex[0], apex[1], apex[2]}, 0, 1));
  const double uv1[2] = {u, d[1]};
  AG_SPLINE *pc = nullptr;
  ASSERT_EQ(ag_pcrv_from_crv(cone.get(), ruling.get(), 0, nullptr, nullptr, 1, uv1, nullptr,
                             1e-7, 8, &pc),
            0);
  ASSERT_TRUE(pc);
  EXPECT_EQ(pc->m, 1);
  EXPECT_NEAR(ControlPoint(pc, 0)[0], u, 1e-9);
  EXPECT_NEAR(ControlPoint(pc, 0)[1], d[3], 1e-9);
  EXPECT_EQ(ControlPoint(pc, 1)[0], u);
  EXPECT_EQ(ControlPoint(pc, 1)[1], d[1]);
  ag_db_bs(&pc);
}

TEST(XcsPcrv, KinkSplitWhoseFirstHalfFailsJoinsNothing) {
  /* On the cone the parameter path runs first along the apex side v =
   * vmin (its image does not move: no tangent), then up a ruling. */
  SrfPtr cone = ReadSurface(ConeSpec(0.0, 1.0, 1.0));
  ASSERT_TRUE(cone);
  double d[4];
  ASSERT_EQ(ag_srf_domain(cone.get(), d), 0);
  const double u0 = d[0] + 0.2 * (d[2] - d[0]), u1 = d[0] + 0.6 * (d[2] - d[0]);
  CurvePtr path(MakeCurve(2, {MakeLine(2, {u0, d[1]}, {u1, d[1]}, 0, 1),
                              MakeLine(2, {u1, d[1]}, {u1, d[3]}, 1, 2)}));
  AG_SPLINE *bs = nullptr;
  EXPECT_EQ(ag_crv_from_pcrv(path.get(), cone.get(), 0, nullptr, nullptr, 2, nullptr, nullptr,
                             1e-6, 8, &bs),
            -1);
  EXPECT_EQ(bs, nullptr);
  /* The second half alone is sound. */
  EXPECT_EQ(ag_crv_from_pcrv(path.get(), cone.get(), 1, nullptr, nullptr, 2, nullptr, nullptr,
                             1e-6, 8, &bs),
            0);
  ASSERT_TRUE(bs);
  ag_db_bs(&bs);
}

TEST(XcsPcrv, PointOntoAParameterCurve) {
  SrfPtr cyl = ReadSurface(CylinderSpec(1.5, 2.0));
  ASSERT_TRUE(cyl);
  double d[4];
  ASSERT_EQ(ag_srf_domain(cyl.get(), d), 0);
  auto at = [&](double fu, double fv) {
    return std::vector<double>{d[0] + fu * (d[2] - d[0]), d[1] + fv * (d[3] - d[1])};
  };
  std::vector<double> q0 = at(0.2, 0.1), q1 = at(0.5, 0.9), q2 = at(0.7, 0.3);
  SplinePtr pc(MakeSpline(2, 2, {0, 0, 1, 1}, {q0[0], q0[1], q1[0], q1[1], q2[0], q2[1]}));
  /* A point on the image comes back at its parameter, from any start. */
  for (const int n : {0, 5, 20, 21}) {
    double uv[2], P[3], t = 0.3;
    ag_eval1_0(0.37, pc.get(), uv);
    ag_eval_srf_pt(uv[0], uv[1], cyl.get(), P);
    EXPECT_EQ(ag_crv_pt_on_srf(P, cyl.get(), pc.get(), n, &t), 0) << n;
    EXPECT_NEAR(t, 0.37, 1e-9) << n;
  }
  /* A closed parameter loop and the point at its seam: with n above 0 the
   * start value (the loop's (u, v) at the incoming t) picks the end; with
   * n 0 the incoming t plays no part. */
  SrfPtr pl = Plane2();
  SplinePtr loop(MakeSpline(2, 1, {0, 1, 2, 3, 4},
                            {0.2, 0.2, 0.8, 0.2, 0.8, 0.8, 0.2, 0.8, 0.2, 0.2}));
  const double P[3] = {0.4, 0.4, 0};
  for (const int n : {5, 20, 21})
    for (const double t_in : {0.1, 3.9}) {
      double t = t_in;
      EXPECT_EQ(ag_crv_pt_on_srf(P, pl.get(), loop.get(), n, &t), 0);
      EXPECT_NEAR(t, t_in < 2 ? 0.0 : 4.0, 1e-12) << n << " " << t_in;
    }
  double ta = 0.1, tb = 3.9;
  EXPECT_EQ(ag_crv_pt_on_srf(P, pl.get(), loop.get(), 0, &ta), 0);
  EXPECT_EQ(ag_crv_pt_on_srf(P, pl.get(), loop.get(), 0, &tb), 0);
  EXPECT_EQ(ta, tb);
  /* Failures of the three stages. */
  CurvePtr empty(ag_bld_crv(2));
  double t = 0.5;
  EXPECT_EQ(ag_crv_pt_on_srf(P, pl.get(), empty.get(), 5, &t), -1);
  EXPECT_EQ(ag_crv_pt_on_srf(P, nullptr, loop.get(), 0, &t), -2);
  EXPECT_EQ(ag_crv_pt_on_srf(P, pl.get(), empty.get(), 0, &t), -3);
}

}  // namespace
