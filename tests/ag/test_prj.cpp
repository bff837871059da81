/* test_prj.cpp: curves over and on surfaces.  Plane parameters of points
 * and splines, the Bezier edge curves of a patch, the parameters at a
 * cone's apex matching a direction; the stretch of a curve over a surface
 * (edge crossings of a line over a plane patch, a curve wholly over or
 * beside, the seam halves); and the pull of 3D splines into (u, v) patch
 * by patch (exact on a plane, a start off the surface, a closed curve over
 * a seam, a curve along a patch side), each fitted result checked against
 * the 3D spline at dense parameters. */
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "af_malloc_fail.h"
#include "ag/ag.h"
#include "analytic_fixtures.h"
#include "spline_fixtures.h"
#include "srf_fixtures.h"

namespace {

/* The plane patch S(u, v) = (2u, 2v, 0) on [0, 1]^2, stored as a plane. */
SrfPtr Plane2() {
  const double P00[3] = {0, 0, 0}, P10[3] = {2, 0, 0}, P01[3] = {0, 2, 0}, P11[3] = {2, 2, 0};
  return ReadSurface(QuadSpec(P00, P10, P01, P11, AG_SRF_PLANE));
}

/* A square tube of side 2 about the z axis, closed in u: four planar faces
 * u in [k, k+1], height v in [0, 1]; the seam u = 0 = 4 runs along the
 * corner (1, -1, z). */
SrfPtr Tube() {
  const double cx[5] = {1, 1, -1, -1, 1}, cy[5] = {-1, 1, 1, -1, -1};
  SrfSpec s = GridSpec(3, 1, 1, {0, 1, 2, 3, 4}, {0, 1}, [&](int i, int j) {
    return std::vector<double>{cx[i], cy[i], (double)j};
  });
  s.formu = 1;
  return ReadSurface(s);
}

/* A curved sheet over [0, 2]^2, quadratic both ways, 2 x 2 patches. */
SrfPtr Sheet() {
  return ReadSurface(GridSpec(3, 2, 2, {0, 1, 2}, {0, 1, 2}, [](int i, int j) {
    const double x = 2.0 * i / 3.0, y = 2.0 * j / 3.0;
    return std::vector<double>{x, y, 0.2 * x * x - 0.1 * x * y + 0.15 * y * y};
  }));
}

/* The polyline through the points (dim 3), a degree-1 spline on 0..n. */
AG_SPLINE *Polyline(const std::vector<std::vector<double>> &pts) {
  std::vector<double> knots, flat;
  for (size_t k = 0; k < pts.size(); k++) {
    knots.push_back((double)k);
    flat.insert(flat.end(), pts[k].begin(), pts[k].end());
  }
  return MakeSpline(3, 1, knots, flat);
}

std::vector<double> SrfPt(AG_SURFACE *srf, double u, double v) {
  std::vector<double> P(3);
  ag_eval_srf_pt(u, v, srf, P.data());
  return P;
}

/* ------------------------------------------------------------------------
 * Plane parameters, edge curves, poles
 * ------------------------------------------------------------------------ */

TEST(PrjPln, PointsMapToTheirParameters) {
  SrfPtr srf = Plane2();
  ASSERT_TRUE(srf);
  AG_PLN_PT rec;
  ASSERT_EQ(ag_pln_pt_set(srf.get(), &rec), 1);
  int status = 0;
  /* The origin comes back exactly; other points through the plane. */
  ag_pln_pt_uv(&rec, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(rec.uv[0], 0.0);
  EXPECT_EQ(rec.uv[1], 0.0);
  const double cases[][2] = {{0.25, 0.5}, {1, 1}, {-0.5, 1.5}};
  for (const auto &c : cases) {
    const std::vector<double> P = SrfPt(srf.get(), c[0], c[1]);
    for (int i = 0; i < 3; i++) rec.P[i] = P[i];
    rec.P[2] += 0.75;  // off the plane: its foot
    ag_pln_pt_uv(&rec, &status);
    EXPECT_NEAR(rec.uv[0], c[0], 1e-14);
    EXPECT_NEAR(rec.uv[1], c[1], 1e-14);
  }
  /* Parallel axes call the error hook with the routine's id. */
  for (int i = 0; i < 3; i++) rec.a2[i] = 3.0 * rec.a1[i];
  ag_pln_pt_uv(&rec, &status);
  EXPECT_EQ(status, AG_ERR_PLN_PT_UV);
  /* Only an affine plane takes the exact mapping. */
  SrfPtr sheet = Sheet();
  EXPECT_EQ(ag_pln_pt_set(sheet.get(), &rec), 0);
}

TEST(PrjPln, RationalSplineMapsWithItsWeights) {
  SrfPtr srf = Plane2();
  AG_PLN_PT rec;
  ASSERT_EQ(ag_pln_pt_set(srf.get(), &rec), 1);
  SplinePtr q(MakeSpline(3, 2, {0, 0, 1, 1},
                         {0.2, 0.2, 0, 1, 1.0, 1.8, 0, 0.5, 1.8, 0.4, 0, 1}, 1));
  ASSERT_TRUE(q);
  int status = 0;
  AG_SPLINE *pc = ag_pcrv_on_pln(q.get(), &rec, &status);
  ASSERT_TRUE(pc);
  EXPECT_EQ(pc->dim, 2);
  EXPECT_EQ(pc->rat, q->rat);
  EXPECT_EQ(rec.P[0], 0.0);  // work fields restored
  for (int k = 0; k <= 20; k++) {
    double uv[2], C[3];
    ag_eval1_0(k / 20.0, pc, uv);
    ag_eval1_0(k / 20.0, q.get(), C);
    EXPECT_NEAR(2 * uv[0], C[0], 1e-13);
    EXPECT_NEAR(2 * uv[1], C[1], 1e-13);
  }
  ag_db_bs(&pc);
}

TEST(PrjEdge, EdgeCurvesFollowThePatchSides) {
  SrfPtr srf = ReadSurface(CubicPatchSpec());
  ASSERT_TRUE(srf);
  struct Case {
    int dir, end;
  } cases[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (const Case &c : cases) {
    AG_SPLINE *e = c.dir == 0 ? ag_srf_edge_bez0(c.end, srf.get(), nullptr)
                              : ag_srf_edge_bez1(c.end, srf.get(), nullptr);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->m, 3);
    EXPECT_EQ(e->n, 1);
    for (int k = 0; k <= 10; k++) {
      const double s = k / 10.0, at = c.end ? 1.0 : 0.0;
      double P[3];
      ag_eval1_0(s, e, P);
      const std::vector<double> S = c.dir == 0 ? SrfPt(srf.get(), at, s) : SrfPt(srf.get(), s, at);
      EXPECT_LT(ag_v_dist(P, S.data(), 3), 1e-14) << c.dir << c.end << s;
    }
    /* Filled again into the same spline. */
    AG_SPLINE *again = c.dir == 0 ? ag_srf_edge_bez0(c.end, srf.get(), e)
                                  : ag_srf_edge_bez1(c.end, srf.get(), e);
    EXPECT_EQ(again, e);
    ag_db_bs(&e);
  }
  SrfPtr sheet = Sheet();  // two spans each way: no edge
  EXPECT_EQ(ag_srf_edge_bez0(0, sheet.get(), nullptr), nullptr);
}

TEST(PrjPole, ApexParametersFollowTheDirection) {
  SrfPtr cone = ReadSurface(ConeSpec(0.0, 1.0, 1.0));
  ASSERT_TRUE(cone);
  const double apex[3] = {0, 0, 0};
  for (double a : {0.3, 1.9, 4.0, 5.5}) {
    double D[3] = {cos(a), sin(a), 1.0}, uv[2], duv[2];
    int status = 0;
    ASSERT_EQ(ag_prj_pole_fix(cone.get(), apex, D, 0, uv, duv, &status), 1) << a;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(uv[1], 0.0);
    EXPECT_GT(duv[1], 0.0);
    /* The generator through uv leaves the apex along D. */
    const std::vector<double> Q = SrfPt(cone.get(), uv[0], 0.5);
    double G[3] = {Q[0], Q[1], Q[2]};
    EXPECT_GT(ag_v_dot(G, D, 3) / (ag_v_len(G, 3) * ag_v_len(D, 3)), cos(0.5 * M_PI / 180));
  }
  /* Not at the apex, or a direction no generator takes: nothing. */
  double uv[2], duv[2], D[3] = {1, 0, 1}, P[3] = {0.5, 0, 0.5}, flat[3] = {1, 0, 0};
  int status = 0;
  EXPECT_EQ(ag_prj_pole_fix(cone.get(), P, D, 0, uv, duv, &status), 0);
  EXPECT_EQ(ag_prj_pole_fix(cone.get(), apex, flat, 0, uv, duv, &status), 0);
}

/* ------------------------------------------------------------------------
 * The stretch over a surface
 * ------------------------------------------------------------------------ */

TEST(PrjRange, LineAcrossAPlanePatchStopsAtTheEdges) {
  SrfPtr srf = Plane2();
  /* x = -1 + 4t at height 0.3 crosses the edges x = 0 and x = 2. */
  SplinePtr line(MakeLine(3, {-1, 1.2, 0.3}, {3, 1.2, 0.3}, 0, 1));
  double ts, te, uvs[2], uve[2];
  ASSERT_EQ(ag_crv_over_srf_range(line.get(), srf.get(), 1e-6, &ts, &te, uvs, uve), 1);
  EXPECT_NEAR(ts, 0.25, 1e-6);
  EXPECT_NEAR(te, 0.75, 1e-6);
  EXPECT_NEAR(uvs[0], 0.0, 1e-10);
  EXPECT_NEAR(uvs[1], 0.6, 1e-6);
  EXPECT_NEAR(uve[0], 1.0, 1e-10);
  EXPECT_NEAR(uve[1], 0.6, 1e-6);
  /* The same as a two-piece curve, the joint inside the patch. */
  CurvePtr crv(MakeCurve(3, {MakeLine(3, {-1, 1.2, 0.3}, {1, 1.2, 0.3}, 0, 0.5),
                             MakeLine(3, {1, 1.2, 0.3}, {3, 1.2, 0.3}, 0.5, 1)}));
  ASSERT_EQ(ag_crv_over_srf_range(crv.get(), srf.get(), 1e-6, &ts, &te, uvs, uve), 1);
  EXPECT_NEAR(ts, 0.25, 1e-6);
  EXPECT_NEAR(te, 0.75, 1e-6);
}

TEST(PrjRange, WhollyOverOrBeside) {
  SrfPtr srf = Plane2();
  /* Wholly over: the whole domain, (u, v) of the ends. */
  SplinePtr over(MakeSpline(3, 2, {0, 0, 2, 2}, {0.2, 0.2, 0.1, 1.0, 1.9, -0.2, 1.8, 0.4, 0}));
  double ts, te, uvs[2], uve[2];
  ASSERT_EQ(ag_crv_over_srf_range(over.get(), srf.get(), 1e-6, &ts, &te, uvs, uve), 1);
  EXPECT_EQ(ts, 0.0);
  EXPECT_EQ(te, 2.0);
  EXPECT_NEAR(uvs[0], 0.1, 1e-9);
  EXPECT_NEAR(uve[1], 0.2, 1e-9);
  /* The twelve-point check alone decides: a narrow excursion past the
   * edge x = 2 between two of its samples (t = 10/11 and 1) goes unseen. */
  SplinePtr bump(MakeSpline(3, 1, {0, 0.93, 0.96, 0.99, 1},
                            {0.2, 1, 0, 1.9, 1, 0, 2.6, 1, 0, 1.9, 1, 0, 1.8, 1, 0}));
  ASSERT_EQ(ag_crv_over_srf_range(bump.get(), srf.get(), 1e-6, &ts, &te, uvs, uve), 1);
  EXPECT_EQ(ts, 0.0);
  EXPECT_EQ(te, 1.0);
  /* Wholly beside: nothing. */
  SplinePtr beside(MakeLine(3, {3, 0, 0}, {4, 2, 1}, 0, 1));
  EXPECT_EQ(ag_crv_over_srf_range(beside.get(), srf.get(), 1e-6, &ts, &te, uvs, uve), 0);
}

TEST(PrjRange, SeamCodesMoveAcrossByOnePeriod) {
  const double rect[4] = {0, 0, 4, 1};
  struct Case {
    double u, v;
    int seam, answer;
    double nu, nv, mu;
  } cases[] = {
      {3.99, 0.5, 1, -1, 0.0, 0.5, -0.01},  // lower u half: moved to -0.01
      {0.01, 0.5, 2, -1, 4.0, 0.5, 4.01},   // upper u half: moved to 4.01
      {3.7, 0.5, 2, 1, 4.0, 0.5, 3.7},      // already in its half
      {1.0, 0.3, 0, 1, 1.0, 0.0, 1.0},      // open: nearest side v = 0
      {0.5, 0.5, 0, 1, 0.5, 0.5, 0.5},      // a tie: the point itself
      {2.5, 0.4, -1, -1, 2.0, 0.4, 2.5},    // lower-left quadrant, beyond its u side
      {4.0, 0.2, 0, 0, 4.0, 0.2, 4.0},      // on the boundary
  };
  for (const Case &c : cases) {
    double uv[2] = {c.u, c.v}, near[2];
    EXPECT_EQ(ag_uv_box_side(uv, rect, c.seam, near), c.answer) << c.u << " " << c.seam;
    EXPECT_NEAR(uv[0], c.mu, 1e-15);
    EXPECT_NEAR(near[0], c.nu, 1e-15);
    EXPECT_NEAR(near[1], c.nv, 1e-15);
    EXPECT_NEAR(uv[1], c.v, 1e-15);
  }
  double uv[2] = {1, 1}, near[2];
  EXPECT_EQ(ag_uv_box_side(uv, rect, 5, near), -99);
  /* The codes of the halves and quadrants. */
  SrfPtr tube = Tube();
  ASSERT_TRUE(tube);
  const double a[2] = {0.5, 0.2}, b[2] = {3.5, 0.9};
  EXPECT_EQ(ag_uv_seam_code(a, tube.get()), 1);
  EXPECT_EQ(ag_uv_seam_code(b, tube.get()), 2);
  SrfPtr plane = Plane2();
  EXPECT_EQ(ag_uv_seam_code(a, plane.get()), 0);
  /* A point of the tube at u = 0.001 by the seam: in the lower half it
   * stays; in the upper half it is moved by one period to 4.001, beyond
   * the half's side u = 4, whose normal line holds it. */
  SplinePtr pt(MakeLine(3, {1.0, -0.998, 0.5}, {1.0, -0.99, 0.5}, 0, 1));
  double w[2] = {0, 0};
  EXPECT_EQ(ag_crv_pt_over_srf(pt.get(), tube.get(), 1, 0.0, 0, w, 1e-6), 1);
  EXPECT_NEAR(w[0], 0.001, 1e-9);
  EXPECT_EQ(ag_crv_pt_over_srf(pt.get(), tube.get(), 2, 0.0, 0, w, 1e-6), 0);
  EXPECT_NEAR(w[0], 4.0, 1e-12);
  EXPECT_NEAR(w[1], 0.5, 1e-9);
}

TEST(PrjRange, EdgeStepReachesTheSide) {
  SrfPtr srf = Plane2();
  /* x = -1 + 4t meets the side x = 0 (u = 0) at t = 0.25: from t = 0 the
   * estimate is exact on a plane, from either end of the bracket. */
  SplinePtr line(MakeLine(3, {-1, 1.2, 0.3}, {3, 1.2, 0.3}, 0, 1));
  int fail = 1;
  EXPECT_NEAR(ag_crv_srf_edge_step(line.get(), srf.get(), 0, -1, 0.0, 0.5, &fail), 0.25, 1e-12);
  EXPECT_EQ(fail, 0);
  EXPECT_NEAR(ag_crv_srf_edge_step(line.get(), srf.get(), 0, 1, 0.5, 1.0, &fail), 0.25, 1e-12);
  /* A bracket too short to tell its ends apart: no estimate. */
  ag_crv_srf_edge_step(line.get(), srf.get(), 0, -1, 0.0, 1e-7, &fail);
  EXPECT_EQ(fail, 1);
}

TEST(PrjSpline, PatchCacheSharesSideRings) {
  SrfPtr srf = Sheet();
  AG_PRJ_PATCH *first = ag_prj_patch_grid(srf.get());
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->unext && first->vnext && first->unext->vnext);
  EXPECT_EQ(first->unext->vnext, first->vnext->unext);
  EXPECT_EQ(first->unext->unext, nullptr);
  /* The patch of a grid node is found from any patch. */
  AG_PRJ_PATCH *last = first->unext->vnext;
  EXPECT_EQ(ag_prj_patch_find(first, last->snode), last);
  EXPECT_EQ(ag_prj_patch_find(last, first->snode), first);
  /* A curve along v = 0.5 across u = 1: one crossing of the shared side,
   * stored once and taken over by the neighbour. */
  AG_SPLINE *iso = ag_srf_iso_bs_v(0.5, srf.get(), nullptr);
  SplinePtr c(ag_bs_sub(0.1, 1.9, iso));
  ag_db_bs(&iso);
  int status = 0;
  ASSERT_EQ(ag_prj_patch_sides(c.get(), 1e-6, first, srf.get(), &status), 0);
  EXPECT_EQ(first->side_state[1], 1);
  EXPECT_EQ(first->unext->side_state[3], 2);
  EXPECT_EQ(first->unext->side_x[3], first->side_x[1]);
  double tx = 0.0;
  AG_CCXD *x = nullptr;
  int side = -1;
  ASSERT_EQ(ag_prj_side_cross(0.1, first, 1, &tx, &x, &side), 1);
  EXPECT_EQ(side, 1);
  EXPECT_NEAR(tx, 1.0, 1e-9);
  EXPECT_NEAR(x->t, 0.5, 1e-9);
  EXPECT_EQ(ag_prj_side_cross(tx, first, 1, &tx, &x, &side), 0);
  ag_prj_patch_grid_free(0, &first);
  EXPECT_EQ(first, nullptr);
}

/* ------------------------------------------------------------------------
 * Projection
 * ------------------------------------------------------------------------ */

TEST(PrjSpline, QuadraticOnAPlaneIsExact) {
  SrfPtr srf = Plane2();
  SplinePtr q(MakeSpline(3, 2, {0, 0, 1, 1}, {0.2, 0.2, 0, 1.0, 1.8, 0, 1.8, 0.4, 0}));
  AG_PRJ_PATCH *cache = ag_prj_patch_grid(srf.get());
  ASSERT_TRUE(cache);
  int flag = 5, status = 0;
  AG_SPLINE *pc = ag_prj_bs_srf(q.get(), srf.get(), cache, 1e-6, 1e-7, &flag, &status);
  ASSERT_TRUE(pc);
  EXPECT_EQ(flag, 0);
  const double want[3][2] = {{0.1, 0.1}, {0.5, 0.9}, {0.9, 0.2}};
  for (int k = 0; k < 3; k++) {
    EXPECT_DOUBLE_EQ(ControlPoint(pc, k)[0], want[k][0]);
    EXPECT_DOUBLE_EQ(ControlPoint(pc, k)[1], want[k][1]);
  }
  ag_db_bs(&pc);
  ag_prj_patch_grid_free(0, &cache);
  EXPECT_EQ(cache, nullptr);
}

TEST(PrjSpline, StartOffTheSurfaceFails) {
  SrfPtr srf = Sheet();
  std::vector<double> pts;
  for (int k = 0; k <= 3; k++) {
    const double u = 0.2 + 0.5 * k;
    std::vector<double> P = SrfPt(srf.get(), u, 0.7);
    if (k == 0) P[2] += 0.01;
    pts.insert(pts.end(), P.begin(), P.end());
  }
  SplinePtr c(MakeSpline(3, 3, {0, 0, 0, 1, 1, 1}, pts));
  AG_PRJ_PATCH *cache = ag_prj_patch_grid(srf.get());
  int flag = 5, status = 0;
  EXPECT_EQ(ag_prj_bs_srf(c.get(), srf.get(), cache, 1e-3, 1e-6, &flag, &status), nullptr);
  EXPECT_EQ(flag, -1);
  ag_prj_patch_grid_free(0, &cache);
  /* Within the tolerance the start passes. */
  EXPECT_EQ(ag_prj_bs_to_uv(c.get(), srf.get(), 1e-3, 1e-6, &status), nullptr);
  AG_SPLINE *pc = ag_prj_bs_to_uv(c.get(), srf.get(), 0.02, 1e-2, &status);
  EXPECT_TRUE(pc);
  ag_db_bs(&pc);
}

TEST(PrjSpline, ClosedCurveOverTheSeamStaysClosed) {
  SrfPtr tube = Tube();
  ASSERT_TRUE(tube);
  /* The rectangle u in [-0.3, 0.3], v in [0.3, 0.7] of parameter space:
   * across the seam at both long sides, corners of the tube included. */
  const double uv[][2] = {{3.7, 0.3}, {4.0, 0.3}, {0.3, 0.3}, {0.3, 0.7},
                          {0.0, 0.7}, {3.7, 0.7}, {3.7, 0.3}};
  std::vector<std::vector<double>> pts;
  for (const auto &p : uv) pts.push_back(SrfPt(tube.get(), p[0], p[1]));
  SplinePtr loop(Polyline(pts));
  ASSERT_TRUE(loop);
  int status = 0;
  AG_SPLINE *pc = ag_prj_bs_to_uv(loop.get(), tube.get(), 1e-6, 1e-7, &status);
  ASSERT_TRUE(pc);
  EXPECT_GE(pc->form, 1);
  double a[2], b[2];
  ag_bs_end_pt(pc, 0, a);
  ag_bs_end_pt(pc, 1, b);
  EXPECT_LT(ag_v_dist(a, b, 2), 1e-9);
  /* The result runs on continuously past 4 and back. */
  double d[2], umax = -1e9;
  ag_bs_domain(pc, d);
  for (int k = 0; k <= 400; k++) {
    double w[2];
    ag_eval1_0(d[0] + (d[1] - d[0]) * k / 400.0, pc, w);
    umax = fmax(umax, w[0]);
  }
  EXPECT_NEAR(umax, 4.3, 1e-6);
  EXPECT_LT(ImageError(tube.get(), pc, loop.get(), 0, 6), 1e-6);
  ag_db_bs(&pc);
}

TEST(PrjSpline, CurveAlongAPatchSideIsCutWhereItLeaves) {
  SrfPtr srf = Sheet();
  ASSERT_TRUE(srf);
  /* Along v = 1 (the side the two patch rows share) from u = 0.2 to 0.9,
   * then up the iso-curve u = 0.9 to v = 1.6. */
  AG_SPLINE *iso_v = ag_srf_iso_bs_v(1.0, srf.get(), nullptr);
  AG_SPLINE *iso_u = ag_srf_iso_bs_u(0.9, srf.get(), nullptr);
  ASSERT_TRUE(iso_v && iso_u);
  AG_SPLINE *along = ag_bs_sub(0.2, 0.9, iso_v);
  AG_SPLINE *up = ag_bs_sub(1.0, 1.6, iso_u);
  ag_db_bs(&iso_v);
  ag_db_bs(&iso_u);
  ASSERT_TRUE(along && up);
  ASSERT_GE(ag_bs_join(along, &up), 0);
  SplinePtr c(along);
  double d3[2];
  ag_bs_domain(c.get(), d3);
  int status = 0;
  AG_SPLINE *pc = ag_prj_bs_to_uv(c.get(), srf.get(), 1e-6, 1e-7, &status);
  ASSERT_TRUE(pc);
  /* Along the side v stays on 1; the corner at (0.9, 1) is kept. */
  double d[2], worst_v = 0.0;
  ag_bs_domain(pc, d);
  EXPECT_NEAR(d[0], d3[0], 1e-12);
  EXPECT_NEAR(d[1], d3[1], 1e-12);
  for (int k = 0; k <= 400; k++) {
    double w[2];
    ag_eval1_0(d[0] + (d[1] - d[0]) * k / 400.0, pc, w);
    if (w[0] < 0.9 - 1e-3) worst_v = fmax(worst_v, fabs(w[1] - 1.0));
  }
  EXPECT_LT(worst_v, 1e-6);
  double w[2];
  ag_eval1_0(0.9, pc, w);
  EXPECT_LT(hypot(w[0] - 0.9, w[1] - 1.0), 1e-7);
  double a[2], b[2];
  ag_bs_end_pt(pc, 0, a);
  ag_bs_end_pt(pc, 1, b);
  EXPECT_NEAR(a[0], 0.2, 1e-9);
  EXPECT_NEAR(a[1], 1.0, 1e-9);
  EXPECT_NEAR(b[0], 0.9, 1e-7);
  EXPECT_NEAR(b[1], 1.6, 1e-7);
  EXPECT_LT(ImageError(srf.get(), pc, c.get(), d3[0], d3[1]), 2e-7);
  ag_db_bs(&pc);
}

TEST(PrjSpline, CurveAcrossPatchesAsACurve) {
  SrfPtr srf = Sheet();
  /* Along v = 0.5 over the column boundary u = 1, then up u = 1.9 over
   * the row boundary v = 1: two pieces lying on the sheet. */
  AG_SPLINE *iso_v = ag_srf_iso_bs_v(0.5, srf.get(), nullptr);
  AG_SPLINE *iso_u = ag_srf_iso_bs_u(1.9, srf.get(), nullptr);
  ASSERT_TRUE(iso_v && iso_u);
  AG_SPLINE *p0 = ag_bs_sub(0.1, 1.9, iso_v), *p1 = ag_bs_sub(0.5, 1.8, iso_u);
  ag_db_bs(&iso_v);
  ag_db_bs(&iso_u);
  ASSERT_TRUE(p0 && p1);
  CurvePtr crv(ag_bld_crv(3));
  ag_crv_add_bs(crv.get(), p0);
  ag_crv_add_bs(crv.get(), p1);
  ASSERT_EQ(crv->nbs, 2);
  int status = 0;
  AG_CURVE *out = ag_prj_crv_srf(crv.get(), srf.get(), 1e-6, 1e-6, &status);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->nbs, 2);
  AG_SPLINE *a = out->bs0, *b = a->next, *A = crv->bs0;
  /* Each 2D piece's image follows its 3D spline. */
  double da[2], db[2];
  ag_bs_domain(A, da);
  ag_bs_domain(A->next, db);
  EXPECT_LT(ImageError(srf.get(), a, A, da[0], da[1]), 2e-6);
  EXPECT_LT(ImageError(srf.get(), b, A->next, db[0], db[1]), 2e-6);
  double ea[2], sb[2];
  ag_bs_end_pt(a, 1, ea);
  ag_bs_end_pt(b, 0, sb);
  EXPECT_LT(ag_v_dist(ea, sb, 2), 1e-6);
  ag_db_crv(&out);
}

/* Every allocation of the pull may fail: the answer is then null or a
 * sound result, and nothing is left behind (the leak check of the
 * sanitizer build sees to that). */
TEST(PrjSpline, AllocationFailures) {
  SrfPtr srf = Sheet();
  AG_SPLINE *iso = ag_srf_iso_bs_v(0.5, srf.get(), nullptr);
  ASSERT_TRUE(iso);
  SplinePtr c(ag_bs_sub(0.1, 1.9, iso));
  ag_db_bs(&iso);
  ASSERT_TRUE(c);
  int status = 0, total = 0;
  {
    AG_SPLINE *warm = ag_prj_bs_to_uv(c.get(), srf.get(), 1e-6, 1e-6, &status);
    ASSERT_TRUE(warm);
    ag_db_bs(&warm);
    MallocFailure none(1 << 30);
    AG_SPLINE *pc = ag_prj_bs_to_uv(c.get(), srf.get(), 1e-6, 1e-6, &status);
    total = none.calls();
    ag_db_bs(&pc);
  }
  ASSERT_GT(total, 0);
  /* The cache alone fails at each of its allocations. */
  for (int nth = 1; nth <= 8; nth++) {
    MallocFailure f(nth);
    AG_PRJ_PATCH *cache = ag_prj_patch_grid(srf.get());
    if (f.fired()) {
      EXPECT_EQ(cache, nullptr) << nth;
    }
    ag_prj_patch_grid_free(0, &cache);
  }
  const int step = total > 40 ? total / 40 : 1;
  for (int nth = 1; nth <= total; nth += step) {
    MallocFailure f(nth);
    status = 0;
    AG_SPLINE *pc = ag_prj_bs_to_uv(c.get(), srf.get(), 1e-6, 1e-6, &status);
    if (pc) {
      double d[2];
      ag_bs_domain(c.get(), d);
      EXPECT_LT(ImageError(srf.get(), pc, c.get(), d[0], d[1]), 2e-6) << nth;
    }
    ag_db_bs(&pc);
  }
}

}  // namespace
