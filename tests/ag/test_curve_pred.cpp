// Predicates on points, splines and curves: degenerate triangles, collinear
// and coplanar points, the plane of two segments, quadrilateral corners
// (with a vanished edge), control-point planes and their orientation,
// closed forms of circles, equal geometry, parameters at ends, end points
// of objects, and winding against the shoelace area of a dense polygon.
#include <gtest/gtest.h>
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_entry.h"
#include "ag_test_util.h"
#include "spline_fixtures.h"

namespace {

// Feeds small hand-made points, splines and curves to geometric predicates and pins their exact
// return codes. Positive codes generally confirm a property, zero denies it, and negative codes
// mark an opposite sense, a degenerate shape or unusable input. The tests share no state; builders
// such as Square, QuarterCircles and PredCircle make the inputs, mostly held by smart pointers,
// while the two-curve plane test deletes its raw curves itself. Later tests repeat the questions
// of earlier ones on richer objects, and the winding test computes its expected sign
// independently.
TEST(PointPredicates, DegenerateTriangles) {
  struct {
    double P[3][2];
    double a, f;
    // Expected code: 0 for a proper triangle, 1 for distinct points on a line, 2 where two points
    // nearly coincide, 3 where all three do. The third row is equilateral with side 1e-7, so it is
    // degenerate by size and not by shape.
    int result;
  } cases[] = {
      {{{0, 0}, {1, 0}, {2, 1e-9}}, 1e-6, 1e-6, 1},
      {{{0, 0}, {1, 0}, {1, 1e-7}}, 1e-6, 1e-6, 2},
      {{{0, 0}, {1e-7, 0}, {0.5e-7, 0.8660254e-7}}, 1e-6, 1e-6, 3},
      {{{0, 0}, {1, 0}, {0, 1}}, 1e-6, 1e-6, 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ag_3pt_degen(c.P[0], c.P[1], c.P[2], c.a, c.f, 2), c.result);
}

TEST(PointPredicates, CollinearCoplanarAndSegmentPlanes) {
  const double A[3] = {1, 2, 3}, P[3] = {7, -1, 4};
  int flag = 0;
  // The first and third points are the same, so they define no line; the answer is 1 wherever P
  // lies, and the flag tells this case from real collinearity.
  EXPECT_EQ(ag_pts_collinear(A, P, A, 3, &flag), 1);
  EXPECT_EQ(flag, 1);
  // M lies 5e-7 off the line y = 2 through A and B, close enough to count as on it. The flag must
  // also drop back from 1 to 0.
  const double B[3] = {3, 2, 3}, M[3] = {2, 2 + 5e-7, 3};
  EXPECT_EQ(ag_pts_collinear(A, M, B, 3, &flag), 1);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(ag_pts_collinear(A, P, B, 3, &flag), 0);

  const double O[3] = {0, 0, 0}, X[3] = {1, 0, 0}, Y[3] = {0, 1, 0};
  // Both points are tested against the plane z = 0: a height of 1e-7 is accepted, 1e-3 is not.
  const double Q[3] = {5, 5, 1e-7}, R[3] = {5, 5, 1e-3};
  EXPECT_EQ(ag_4pt_coplanar(X, O, Y, Q), 1);
  EXPECT_EQ(ag_4pt_coplanar(X, O, Y, R), 0);
  EXPECT_EQ(ag_4pt_coplanar(O, X, X, R), 1);  // collinear base

  // Two parallel lines share a plane; two lines on one line do not.
  double N[3];
  const double a0[3] = {0, 0, 0}, a1[3] = {1, 0, 0}, b0[3] = {0, 1, 0}, b1[3] = {2, 1, 0};
  EXPECT_EQ(ag_lines_plane(a0, a1, b0, b1, N), 1);
  // Only the axis is checked, because either sense of the normal is a valid answer.
  EXPECT_NEAR(fabs(N[2]), 1.0, 1e-15);
  const double c0[3] = {3, 0, 0}, c1[3] = {5, 0, 0};
  EXPECT_EQ(ag_lines_plane(a0, a1, c0, c1, N), -1);
  // This line runs along (2, 0, -2) at y = 1, so it neither meets the x axis nor runs parallel to
  // it: the two are skew and share no plane.
  const double d0[3] = {0, 1, 1}, d1[3] = {2, 1, -1};
  EXPECT_EQ(ag_lines_plane(a0, a1, d0, d1, N), 0);
  // With all four points equal there is not even a line, which has its own code, -2, apart from
  // the -1 of a single common line.
  EXPECT_EQ(ag_lines_plane(a0, a0, a0, a0, N), -2);
}

TEST(PointPredicates, QuadrilateralCorners) {
  const double P0[3] = {0, 0, 0}, P1[3] = {1, 0, 0}, P2[3] = {1, 1, 0}, P3[3] = {0, 1, 0};
  EXPECT_EQ(ag_quad_planar_convex(P0, P1, P2, P3), 4);
  const double bent[3] = {1, 1, 0.5};
  EXPECT_EQ(ag_quad_planar_convex(P0, P1, bent, P3), 0);
  // The point lies inside the triangle P0 P1 P3 (0.2 + 0.2 < 1), so the planar quadrilateral has a
  // reflex corner there.
  const double dart[3] = {0.2, 0.2, 0};
  EXPECT_EQ(ag_quad_planar_convex(P0, P1, dart, P3), 0);
  // A vanished edge whose other points lie on one line: no plane, and no
  // normal that was never made is compared.
  const double L1[3] = {1, 0, 0}, L2[3] = {2, 0, 0};
  EXPECT_EQ(ag_quad_planar_convex(P0, P0, L1, L2), 1);
  // The sevens are a marker: a normal written in spite of the vanished edge would overwrite them.
  double N[3] = {7, 7, 7};
  EXPECT_EQ(ag_corner_normal(P0, P0, L1, L2, N), 1);
  EXPECT_EQ(N[0], 7.0);  // untouched
  // A vanished edge with a proper triangle beside it keeps the triangle's
  // code.
  EXPECT_EQ(ag_quad_planar_convex(P0, P0, P2, P3), 0);
}

TEST(PointPredicates, ConicTangents) {
  const double P0[2] = {0, 0}, T0[2] = {1, 1}, S[2] = {1, 0.8}, P2[2] = {2, 0}, T2[2] = {1, -1};
  // Tangents at right angles are neither parallel nor anti-parallel.
  EXPECT_EQ(ag_conic_tans_ok(P0, T0, S, P2, T2, 1e-6, 2), 0);
  // These tangents are anti-parallel, as at the two ends of a half circle about (1, 0), and S2 =
  // (1, 1) is the top of that half circle.
  const double U0[2] = {0, 1}, U2[2] = {0, -1}, S2[2] = {1, 1};
  EXPECT_EQ(ag_conic_tans_ok(P0, U0, S2, P2, U2, 1e-6, 2), 1);
  // This point lies on the tangent line x = 0 through P0, where no proper conic with that end
  // tangent can pass again.
  const double onT[2] = {0, 3};
  EXPECT_EQ(ag_conic_tans_ok(P0, U0, onT, P2, U2, 1e-6, 2), 0);
}

/* A closed square polygon in the plane z = h, counter-clockwise about +z
 * unless reversed. */
AG_SPLINE *Square(bool clockwise, double h = 0.0) {
  std::vector<double> pts = {0, 0, h, 1, 0, h, 1, 1, h, 0, 1, h, 0, 0, h};
  // Swapping x and y mirrors the square in the line y = x, which reverses its turning but keeps
  // the start at (0, 0).
  if (clockwise)
    for (int i = 0; i < 5; i++) std::swap(pts[3 * i], pts[3 * i + 1]);
  // At degree 1 the curve is its own control polygon, so the expected normals and windings can be
  // read off the corners.
  AG_SPLINE *bs = MakeClamped(3, 1, pts);
  bs->form = 1;
  return bs;
}

TEST(SplinePredicates, ControlPointNormalTurnsAgainstTheWinding) {
  double N[3];
  SplinePtr ccw(Square(false));
  EXPECT_EQ(ag_bs_cp_normal(ccw.get(), N), 1);
  // The normal is opposite to the right-hand rule: a counter-clockwise square seen from +z gives
  // -z. Code that needs the winding must allow for this sign; ag_bs_winding below gives +1 for the
  // same square.
  EXPECT_EQ(std::vector<double>(N, N + 3), (std::vector<double>{0, 0, -1}));
  SplinePtr cw(Square(true));
  EXPECT_EQ(ag_bs_cp_normal(cw.get(), N), 1);
  EXPECT_EQ(std::vector<double>(N, N + 3), (std::vector<double>{0, 0, 1}));
  const double up[3] = {0, 0, 1}, O[3] = {0, 0, 0};
  EXPECT_EQ(ag_bs_winding(ccw.get(), up), 1);
  EXPECT_EQ(ag_bs_winding(cw.get(), up), -1);
  EXPECT_EQ(ag_bs_on_plane(ccw.get(), O, up), 1);

  SplinePtr line(MakeClamped(3, 1, {0, 0, 0, 1, 0, 0, 2, 0, 0}));
  EXPECT_EQ(ag_bs_cp_normal(line.get(), N), -1);
  // The second leg runs straight back over the first, giving -2 although the last point does leave
  // the line. The purely straight polygon above gives -1.
  SplinePtr back(MakeClamped(3, 1, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0}));
  EXPECT_EQ(ag_bs_cp_normal(back.get(), N), -2);
  // The last point rises to z = 1 out of the plane of the first three, so no common plane exists.
  SplinePtr bent(MakeClamped(3, 1, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 1}));
  EXPECT_EQ(ag_bs_cp_normal(bent.get(), N), 0);
}

/* A full unit circle as four rational quadratic quarter arcs on [0, 4]
 * (non-homogeneous weights). */
CurvePtr QuarterCircles() {
  // The middle weight of a quarter arc is the cosine of half its angle, cos 45 degrees.
  const double s = sqrt(0.5);
  // Arc q takes points 2q to 2q + 2, so neighbours share an end point; arc 3 ends on the ninth
  // point, which repeats the first and closes the circle.
  const double P[9][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
  std::vector<AG_SPLINE *> pieces;
  for (int q = 0; q < 4; q++) {
    std::vector<double> pts;
    for (int i = 0; i < 3; i++) {
      pts.push_back(P[2 * q + i][0]);
      pts.push_back(P[2 * q + i][1]);
      pts.push_back(0.0);
      pts.push_back(i == 1 ? s : 1.0);
    }
    // Each end knot appears only as often as the degree: 3 control points at degree 2 need 3 + 2 -
    // 1 = 4 knots.
    pieces.push_back(MakeSpline(3, 2, {double(q), double(q), double(q + 1), double(q + 1)}, pts, 1));
  }
  return CurvePtr(MakeCurve(3, pieces, 0));
}

TEST(CurvePredicates, FormsAndClosure) {
  CurvePtr circle = QuarterCircles();
  EXPECT_EQ(ag_crv_form(circle.get(), 1e-10, 1e-6), 1);
  EXPECT_EQ(ag_crv_is_closed(circle.get()), 1);
  const double up[3] = {0, 0, 1}, down[3] = {0, 0, -1};
  EXPECT_EQ(ag_crv_winding(circle.get(), up), 1);
  EXPECT_EQ(ag_crv_winding(circle.get(), down), -1);
  SplinePtr open(MakeClamped(3, 1, {0, 0, 0, 1, 0, 0}));
  EXPECT_EQ(ag_bs_is_closed(open.get()), 0);
  EXPECT_EQ(ag_crv_is_closed(nullptr), 0);
}

TEST(CurvePredicates, EndPointsOfObjects) {
  CurvePtr circle = QuarterCircles();
  double P[3];
  EXPECT_EQ(ag_ob_start_pt(circle.get(), P), 0);
  EXPECT_NEAR(P[0], 1.0, 1e-15);
  // A single piece is accepted as well as a whole curve; the first quarter arc ends at (0, 1).
  EXPECT_EQ(ag_ob_end_pt(circle->bs0, P), 0);
  EXPECT_NEAR(P[1], 1.0, 1e-15);
  EXPECT_EQ(ag_ob_start_pt(circle.get(), nullptr), -1);
  EXPECT_EQ(ag_ob_end_pt(nullptr, P), -1);
  ObPtr list(ag_ob_new(AG_ID_LIST));
  EXPECT_EQ(ag_ob_start_pt(list.get(), P), -2);
  EXPECT_EQ(ag_ob_end_pt(list.get(), P), -2);
  // A null object gives -2 here, while ag_ob_end_pt above answers -1 for it, so callers cannot
  // treat the two codes alike.
  EXPECT_EQ(ag_ob_start_pt(nullptr, P), -2);
}

TEST(SplinePredicates, ParametersAndNodes) {
  SplinePtr bs(MakeSpline(1, 2, {0, 0, 1, 1, 2, 2}, {0, 1, 2, 3, 4}));
  // A parameter 1e-11 inside an end still counts as that end: -1 for the start, 1 for the end, 0
  // between them, and -2 for no spline.
  EXPECT_EQ(ag_bs_t_end(bs.get(), 1e-11), -1);
  EXPECT_EQ(ag_bs_t_end(bs.get(), 2 - 1e-11), 1);
  EXPECT_EQ(ag_bs_t_end(bs.get(), 1.0), 0);
  EXPECT_EQ(ag_bs_t_end(nullptr, 1.0), -2);
  EXPECT_EQ(ag_bs_t_is_knot(1 + 5e-11, bs.get()), 1);
  EXPECT_EQ(ag_bs_t_is_knot(0.5, bs.get()), 0);
  // Stepping moves the spline's own node cursor, so the cursor must be set first.
  bs->node = bs->node0;
  // One step goes to the next distinct knot value, from 0 to 1, and passes over the repeated
  // knots.
  EXPECT_EQ(ag_bs_step_node(bs.get(), 1), 1);
  EXPECT_EQ(*bs->node->t, 1.0);
  EXPECT_EQ(bs->node->next->t == bs->node->t, false);  // the run's last node
  EXPECT_EQ(ag_bs_step_node(bs.get(), -1), 1);
  EXPECT_EQ(*bs->node->t, 0.0);
  bs->node = ag_bs_last_node(bs.get());
  EXPECT_EQ(ag_bs_step_node(bs.get(), 1), 0);
}

TEST(SplinePredicates, SameGeometryAndJoins) {
  SplinePtr a(MakeSpline(2, 2, {0, 0, 1, 3, 3}, {0, 0, 1, 1, 2, 0, 3, 1}));
  SplinePtr b(ag_bs_copy(a.get(), nullptr, nullptr));
  int flag = 7;
  EXPECT_EQ(ag_bs_same_geom(a.get(), b.get(), 1e-9, &flag), 1);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(ag_bs_same_layout(a.get(), b.get()), 1);
  // Reversal keeps the geometry, so the comparison answers -1 instead of 1, but the knot spans now
  // come in the other order.
  ag_bs_flip(b.get());
  EXPECT_EQ(ag_bs_same_geom(a.get(), b.get(), 1e-9, &flag), -1);
  EXPECT_EQ(ag_bs_same_layout(a.get(), b.get()), 0);  // spans 1, 2 against 2, 1
  ControlPoint(b.get(), 1)[0] += 0.1;
  EXPECT_EQ(ag_bs_same_geom(a.get(), b.get(), 1e-9, &flag), 0);
  EXPECT_EQ(flag, 0);

  // Two collinear pieces running the same way join with G1.
  SplinePtr p(MakeClamped(2, 2, {0, 0, 1, 0, 2, 0}));
  SplinePtr q(MakeClamped(2, 2, {2, 0, 3, 0, 4, 0}));
  SplinePtr r(MakeClamped(2, 2, {2, 0, 3, 1, 4, 0}));
  EXPECT_EQ(ag_bs_pair_g1(p.get(), q.get()), 1);
  EXPECT_EQ(ag_bs_pair_g1(p.get(), r.get()), 0);
  // Cubic pieces whose end points are doubled (the curve stops at the
  // joint): the tangents run on along the polygons, the way the curve
  // arrives and the way it leaves.
  struct Stop {
    const char *name;
    std::vector<double> b;
    int g1;
  } stops[] = {{"straight on", {2, 0, 2, 0, 3, 0, 4, 1}, 1},
               {"right angle", {2, 0, 2, 0, 2, 1, 2, 2}, 0},
               {"back again", {2, 0, 2, 0, 1, 0, 0, 0}, 0}};
  // The doubled end point makes the derivative vanish at the joint; the arriving direction, +x,
  // comes from the leg (1, 0) to (2, 0). Each row's third point likewise sets the leaving
  // direction. The "back again" row shows that being collinear is not enough: the directions must
  // also agree.
  SplinePtr in(MakeClamped(2, 3, {0, 0, 1, 0, 2, 0, 2, 0}));
  for (const Stop &s : stops) {
    SplinePtr out(MakeClamped(2, 3, s.b));
    EXPECT_EQ(ag_bs_pair_g1(in.get(), out.get()), s.g1) << s.name;
  }
  EXPECT_EQ(ag_bs_legs_agree(p.get(), q.get()), 1);
  SplinePtr towards(MakeClamped(2, 2, {4, 0, 3, 0, 2, 0}));
  EXPECT_EQ(ag_bs_legs_agree(p.get(), towards.get()), 0);
  // The last two arguments pick the end of each spline: 1, 1 compares (2, 0) with (2, 0), while 1,
  // 0 compares it with the start (4, 0).
  EXPECT_EQ(ag_bs_ends_meet(p.get(), towards.get(), 1e-9, 1, 1), 1);
  EXPECT_EQ(ag_bs_ends_meet(p.get(), towards.get(), 1e-9, 1, 0), 0);
}

TEST(SplinePredicates, OneSpanEqualUpToRationalReparametrisation) {
  // The same conic with weights (1, w, 1) and with weights scaled by the
  // shape-preserving factor (1, w c, c^2).
  const double w = 0.7, c = 2.0;
  SplinePtr a(MakeSpline(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1, 1, w, 2, 0, 1}, 1));
  // The ratio of the squared middle weight to the product of the end weights fixes the shape: 1.4
  // * 1.4 / (1 * 4) = 0.49, equal to 0.7 * 0.7 for the first spline. The third spline has 0.81 on
  // the same control points and so is another conic.
  SplinePtr b(MakeSpline(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1, 1, w * c, 2, 0, c * c}, 1));
  SplinePtr d(MakeSpline(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1, 1, 0.9, 2, 0, 1}, 1));
  EXPECT_EQ(ag_bs_geom_equal(a.get(), b.get(), 1e-9, 1), 1);
  EXPECT_EQ(ag_bs_geom_equal(a.get(), d.get(), 1e-9, 1), 0);
  SplinePtr rev(ag_bs_copy(a.get(), nullptr, nullptr));
  ag_bs_reverse(rev.get());
  // The last argument is the sense to compare in: -1 matches the reversed copy, 1 does not.
  EXPECT_EQ(ag_bs_geom_equal(a.get(), rev.get(), 1e-9, -1), 1);
  EXPECT_EQ(ag_bs_geom_equal(a.get(), rev.get(), 1e-9, 1), 0);
}

TEST(Winding, AgreesWithTheShoelaceAreaOfADensePolygon) {
  // Closed cubic loops, some turning each way, with uneven control points.
  for (int seed = 0; seed < 8; seed++) {
    std::vector<double> pts;
    const int count = 7;
    for (int i = 0; i < count; i++) {
      // Odd seeds run the angle backwards, so half of the loops turn clockwise.
      const double a = 2 * M_PI * i / count * (seed % 2 ? -1 : 1);
      // The radius stays between 0.6 and 1.4, so the control polygon goes once round the origin;
      // the seed only shifts the bumps.
      const double r = 1.0 + 0.4 * sin(3.0 * a + seed);
      pts.push_back(r * cos(a));
      pts.push_back(r * sin(a));
    }
    // A clamped spline starts and ends on its outer control points, so repeating the first one
    // closes the loop.
    pts.push_back(pts[0]);
    pts.push_back(pts[1]);
    AG_SPLINE *bs = MakeClamped(2, 3, pts);
    ASSERT_TRUE(bs);
    CurvePtr crv(MakeCurve(2, {bs}, 0));
    double dom[2];
    ASSERT_EQ(ag_crv_domain(crv.get(), dom), 0);
    double area = 0.0, prev[2];
    const int N = 4000;
    for (int i = 0; i <= N; i++) {
      double P[2];
      // Evaluation may return a positive flag, for instance at a knot, so only negative results
      // are failures.
      ASSERT_GE(ag_eval1_0(dom[0] + (dom[1] - dom[0]) * i / N, crv.get(), P), 0);
      // This sums twice the signed area; the factor does not matter because only the sign is used.
      // The first sample has no predecessor and is skipped.
      if (i > 0) area += prev[0] * P[1] - P[0] * prev[1];
      prev[0] = P[0];
      prev[1] = P[1];
    }
    EXPECT_EQ(ag_crv2d_winding(crv.get()), area > 0 ? 1 : -1) << seed;
    // The curve becomes three-dimensional only after the sampling, whose P holds two coordinates,
    // and after the plane winding call.
    ag_crv_add_dim(crv.get(), 2.0);
    const double up[3] = {0, 0, 1};
    EXPECT_EQ(ag_crv_winding(crv.get(), up), area > 0 ? 1 : -1) << seed;
  }
}

}  // namespace

namespace {

// A curve of one piece from a spline made by a constructor.
AG_CURVE *PredCurveOf(AG_SPLINE *bs) { return MakeCurve(3, {bs}); }

AG_CURVE *PredLine(const std::vector<double> &a, const std::vector<double> &b) {
  return PredCurveOf(MakeLine(3, a, b, 0.0, 1.0));
}

AG_CURVE *PredCircle(const double c[3], double r, const double n[3]) {
  AG_SPLINE *bs = nullptr;
  // A failed construction yields null, which the test's ASSERT_TRUE catches before any comparison.
  if (ag_con_circle(c, r, n, &bs) != 0) return nullptr;
  return PredCurveOf(bs);
}

}  // namespace

TEST(CurvePredicates, CommonPlaneOfTwoCurves) {
  const double O[3] = {0, 0, 0}, Z[3] = {0, 0, 1}, up[3] = {0, 0, 2}, tilt[3] = {0, 1, 1};
  const double C4[3] = {4, 0, 0};
  // The four lines use the same end points as the segment test of ag_lines_plane, and the expected
  // codes 1, -1 and 0 agree with it.
  AG_CURVE *l1 = PredLine({0, 0, 0}, {1, 0, 0}), *l2 = PredLine({0, 1, 0}, {2, 1, 0});
  AG_CURVE *l3 = PredLine({3, 0, 0}, {5, 0, 0}), *skew = PredLine({0, 1, 1}, {2, 1, -1});
  AG_CURVE *c1 = PredCircle(O, 1, Z), *c2 = PredCircle(C4, 1, Z);
  // One circle lies in the parallel plane z = 2; the other shares the centre of c1, but its plane
  // cuts z = 0 along the x axis.
  AG_CURVE *high = PredCircle(up, 1, Z), *tilted = PredCircle(O, 1, tilt);
  ASSERT_TRUE(l1 && l2 && l3 && skew && c1 && c2 && high && tilted);
  double N[3];
  struct Case {
    const char *name;
    AG_CURVE *a, *b;
    int want;
  } cases[] = {
      {"parallel lines", l1, l2, 1},   {"one line", l1, l3, -1},     {"skew lines", l1, skew, 0},
      {"coplanar circles", c1, c2, 1}, {"line in circle plane", c1, l2, 1},
      {"line in circle plane, reversed", l2, c1, 1}, {"parallel planes", c1, high, 0},
      {"tilted planes", c1, tilted, 0}, {"line off the plane", high, l1, 0},
  };
  for (const Case &c : cases) {
    // Clearing the normal keeps the result of an earlier row from passing for this one.
    N[0] = N[1] = N[2] = 0;
    EXPECT_EQ(ag_crv_pair_plane(c.a, c.b, N), c.want) << c.name;
    if (c.want == 1) {
      EXPECT_NEAR(fabs(N[2]), 1.0, 1e-12) << c.name;
    }
  }
  // A missing curve gives 0, the same answer as two curves without a common plane.
  EXPECT_EQ(ag_crv_pair_plane(nullptr, l1, N), 0);
  for (AG_CURVE *c : {l1, l2, l3, skew, c1, c2, high, tilted}) ag_db_crv(&c);
}
