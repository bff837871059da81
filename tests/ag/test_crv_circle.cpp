// Circles, arcs, line queries and conic spans: exact shapes checked
// against the analytic circle, piece counts and weights of the
// constructions, and the classification of quadratic spans.
#include <gtest/gtest.h>
#include <math.h>

#include <functional>
#include <vector>

#include "ag/ag.h"
#include "spline_fixtures.h"

namespace {

// The cosine and sine of 45 degrees: both coordinates of the middle of the unit quarter from (1,
// 0) to (0, 1), and also the middle weight that makes a quadratic over that quarter an exact
// circle.
const double kC45 = 0.7071067811865476;

// The point at t (dim values).
std::vector<double> At(AG_SPLINE *bs, double t) {
  // Three zeros whatever the dimension, so a 2-D spline leaves the third coordinate at 0 and
  // callers can measure in 3-D.
  std::vector<double> X(3, 0.0);
  EXPECT_GE(ag_eval1_0(t, bs, X.data()), 0);
  return X;
}

// A rational control point keeps its weight right after its dim coordinates, so the index dim
// reads it. The spline has to be rational for that entry to exist.
double Weight(AG_SPLINE *bs, int k) { return ControlPoint(bs, k)[bs->dim]; }

// Samples the spline densely and checks every point against the circle
// about c of radius r in the plane through c with normal N.
void ExpectOnCircle(AG_SPLINE *bs, const double *c, double r, const double *N) {
  double dom[2];
  ASSERT_EQ(ag_domain(bs, dom), 0);
  // Both ends of the domain are sampled, 401 points in all, so a wrong first or last control point
  // shows as well as a wrong weight inside.
  for (int i = 0; i <= 400; i++) {
    const double t = dom[0] + (dom[1] - dom[0]) * i / 400.0;
    std::vector<double> X = At(bs, t);
    // The subtraction covers bs->dim components; the zero left in d[2] keeps the 3-D length and
    // dot product right for a 2-D spline.
    double d[3] = {0, 0, 0};
    ag_v_sub(X.data(), c, d, bs->dim);
    // The tolerance grows with the radius, since rounding does: 2e-12 for the unit circle and
    // 3.5e-12 for r = 2.5.
    EXPECT_NEAR(ag_v_len(d, 3), r, 1e-12 * (1 + r)) << "t " << t;
    if (N) {
      EXPECT_NEAR(ag_v_dot(d, N, 3), 0.0, 1e-12 * (1 + r));
    }
  }
}

struct ThreePointCase {
  const char *name;
  double P0[2], P1[2], P2[2];
  // One piece spans at most a quarter turn, so this is the sweep divided by 90 degrees and rounded
  // up.
  int pieces;
};

TEST(Circles, ThreePointArcPieces) {
  // About 5.21 radians or 299 degrees: three quarter pieces reach 270, so a fourth is needed.
  const double a = 3.0 * AG_PI / 2.0 + 0.5;  // past three quarters
  const ThreePointCase cases[] = {
      {"quarter", {1, 0}, {kC45, kC45}, {0, 1}, 1},
      {"half", {1, 0}, {0, 1}, {-1, 0}, 2},
      {"three quarters", {1, 0}, {-1, 0}, {0, -1}, 3},
      {"nearly full", {1, 0}, {-1, 0}, {cos(a), sin(a)}, 4},
  };
  const double c[3] = {0, 0, 0};
  for (const ThreePointCase &k : cases) {
    int status = -1;
    SplinePtr bs(ag_bs_circle_bld(k.P0, k.P1, k.P2, 2, &status));
    ASSERT_TRUE(bs) << k.name;
    EXPECT_EQ(status, 0) << k.name;
    // Neighbouring quadratic pieces share a double knot, which adds a zero-length span between
    // them. Three pieces therefore give n = 3 + 2 = 5.
    EXPECT_EQ(bs->n, 2 * k.pieces - 1) << k.name;
    EXPECT_EQ(bs->ctype, AG_CIRCLE);
    EXPECT_EQ(bs->m, 2);
    ExpectOnCircle(bs.get(), c, 1.0, nullptr);
    double dom[2];
    ag_domain(bs.get(), dom);
    std::vector<double> end = At(bs.get(), dom[1]);
    EXPECT_NEAR(end[0], k.P2[0], 1e-15);
    EXPECT_NEAR(end[1], k.P2[1], 1e-15);
  }
  int status = 0;
  SplinePtr quarter(ag_bs_circle_bld(cases[0].P0, cases[0].P1, cases[0].P2, 2, &status));
  // The middle weight is the cosine of half the sweep, here 90 / 2 = 45 degrees.
  EXPECT_NEAR(Weight(quarter.get(), 1), kC45, 1e-15);
}

TEST(Circles, HalfArcPassesItsMiddleWithTwoChordKnots) {
  const double P0[2] = {1, 0}, P1[2] = {0, 1}, P2[2] = {-1, 0};
  int status = -1;
  SplinePtr bs(ag_bs_circle_bld(P0, P1, P2, 2, &status));
  ASSERT_TRUE(bs);
  std::vector<double> knots = NodeKnots(bs.get());
  // Nodes: 0 0 | t1 t1 | t2 t2.
  ASSERT_EQ(knots.size(), 6u);
  // Each interior or end knot is doubled, so indices 2 and 4 are the first of the pair at the
  // joint and of the pair at the end.
  const double t1 = knots[2], t2 = knots[4];
  // Each increment is the two-chord length 4 sin(pi / 8) of a quarter.
  EXPECT_NEAR(t1, 4 * sin(AG_PI / 8), 1e-14);
  // The two quarters are equal, so their parameter lengths are too. One is 4 sin(22.5 degrees) =
  // 1.531, within 0.05 of the true arc length 1.571, so the parameter runs at nearly unit speed.
  EXPECT_NEAR(t2, 2 * t1, 1e-14);
  EXPECT_NEAR(t1, AG_PI / 2, 0.05);
  std::vector<double> mid = At(bs.get(), t1);
  EXPECT_NEAR(mid[0], 0.0, 1e-15);
  EXPECT_NEAR(mid[1], 1.0, 1e-15);
}

TEST(Circles, Failures) {
  int status = 0;
  // All three points lie on the line x = y = z, so no circle passes through them.
  const double A[3] = {0, 0, 0}, B[3] = {1, 1, 1}, K[3] = {2, 2, 2};
  EXPECT_EQ(ag_bs_circle_bld(A, B, K, 3, &status), nullptr);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(ag_bs_circle(A, B, K, 3, &status), nullptr);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(ag_bs_arc_3pt(A, B, K, 3, &status), nullptr);
  EXPECT_EQ(status, 2);
  // The points are still collinear, so status 1 instead of 2 shows that the dimension is judged
  // before the points.
  EXPECT_EQ(ag_bs_circle_bld(A, B, K, 4, &status), nullptr);
  EXPECT_EQ(status, 1);
  const double N[3] = {0, 0, 1};
  EXPECT_EQ(ag_bs_circle_crn(A, 1e-6, N, 3, &status), nullptr);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(ag_bs_circle_crn(A, 1.0, N, 5, &status), nullptr);
  EXPECT_EQ(status, 4);
  const double Z[3] = {0, 0, 0};
  EXPECT_EQ(ag_bs_circle_crn(A, 1.0, Z, 3, &status), nullptr);
  EXPECT_EQ(status, 2);
  // The start equals the centre, which leaves neither a radius nor a starting direction.
  EXPECT_EQ(ag_bs_arc_cse(A, A, B, N, 3, &status), nullptr);
  EXPECT_EQ(status, 2);
}

TEST(Circles, FullArcFromAnglesIsClosedAndExact) {
  const double c[2] = {0, 0}, X[2] = {1, 0};
  // The sweep falls 1e-9 short of a full turn, yet the result has to be closed: the end control
  // points are compared for exact equality below, weight included.
  SplinePtr bs(ag_bs_arc_simple(c, 1.0, X, 0.0, 2 * AG_PI - 1e-9));
  ASSERT_TRUE(bs);
  EXPECT_GE(bs->form, 1);
  EXPECT_EQ(bs->n, 7);
  // With n = 7 and degree 2 there are n + m = 9 control points, so the last has index 8.
  const double *first = ControlPoint(bs.get(), 0), *last = ControlPoint(bs.get(), 8);
  EXPECT_EQ(first[0], last[0]);
  EXPECT_EQ(first[1], last[1]);
  EXPECT_EQ(first[2], last[2]);
  ExpectOnCircle(bs.get(), c, 1.0, nullptr);
}

TEST(Circles, NegativeSweep) {
  const double c[3] = {0, 0, 0}, X[3] = {1, 0, 0}, N[3] = {0, 0, 1};
  // The same negative sweep is refused by this call and accepted by the next one, so the two are
  // not interchangeable.
  EXPECT_EQ(ag_bs_arc_w(c, N, 1.0, X, 0.0, -AG_PI / 2), nullptr);
  SplinePtr bs(ag_bs_arc_simple(c, 1.0, X, 0.0, -AG_PI / 2));
  ASSERT_TRUE(bs);
  double dom[2];
  ag_domain(bs.get(), dom);
  // A single quarter is symmetric about its middle parameter, so that point lies at -45 degrees.
  std::vector<double> mid = At(bs.get(), 0.5 * (dom[0] + dom[1]));
  EXPECT_NEAR(mid[0], kC45, 1e-15);
  EXPECT_NEAR(mid[1], -kC45, 1e-15);  // clockwise
}

TEST(Circles, EveryConstructionLiesOnItsCircle) {
  const double c3[3] = {1, -2, 0.5}, r = 2.5;
  double N[3] = {1, 2, 2};
  ag_v_unit(N, 3);
  double u[3], v[3], w[3];
  ag_v_frame(N, w, u, v);  // u, v span the plane across N
  // Gives the point at an angle measured from u towards v, which is counter-clockwise about N; the
  // arc checks below depend on that sense.
  auto on = [&](double angle) {
    std::vector<double> p(3);
    ag_v_add_comb(c3, r * cos(angle), u, r * sin(angle), v, p.data(), 3);
    return p;
  };
  int status = 0;
  std::vector<double> A = on(0.3), B = on(1.9), K = on(4.0);
  // The order of insertion matters, because the arc from centre, start and end is fetched again
  // below as made[3].
  std::vector<std::pair<const char *, SplinePtr>> made;
  made.emplace_back("circle_bld", SplinePtr(ag_bs_circle_bld(A.data(), B.data(), K.data(), 3, &status)));
  made.emplace_back("arc_3pt", SplinePtr(ag_bs_arc_3pt(A.data(), B.data(), K.data(), 3, &status)));
  made.emplace_back("circle_crn", SplinePtr(ag_bs_circle_crn(c3, r, N, 3, &status)));
  made.emplace_back("arc_cse", SplinePtr(ag_bs_arc_cse(c3, A.data(), K.data(), N, 3, &status)));
  made.emplace_back("arc_w", SplinePtr(ag_bs_arc_w(c3, N, r, A.data(), 0.2, 5.5)));
  for (auto &m : made) {
    ASSERT_TRUE(m.second) << m.first;
    SCOPED_TRACE(m.first);
    ExpectOnCircle(m.second.get(), c3, r, N);
  }
  // The circle from centre, radius and normal starts at c + r v and runs
  // clockwise about N; the arc from centre runs counter-clockwise to E.
  double dom[2];
  AG_SPLINE *cse = made[3].second.get();
  ag_domain(cse, dom);
  std::vector<double> end = At(cse, dom[1]), mid = At(cse, 0.5 * (dom[0] + dom[1]));
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(end[i], K[i], 1e-12);
  }
  // The middle angle is (0.3 + 4.0) / 2 = 2.15. An arc running the other way would reach the same
  // end but have its middle half a turn away, so the end check alone would not tell them apart.
  std::vector<double> expect_mid = on(0.5 * (0.3 + 4.0));
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(mid[i], expect_mid[i], 1e-12);
  }
  const double c2[2] = {0, 0};
  // In 2-D the normal may be null; the circle then starts at the top, (0, 1), as c + r v does.
  SplinePtr flat(ag_bs_circle_crn(c2, 1.0, nullptr, 2, &status));
  ASSERT_TRUE(flat);
  std::vector<double> s = At(flat.get(), 0.0);
  EXPECT_NEAR(s[0], 0.0, 1e-15);
  EXPECT_NEAR(s[1], 1.0, 1e-15);
  const double origin[3] = {0, 0, 0};
  ExpectOnCircle(flat.get(), origin, 1.0, nullptr);
}

TEST(Circles, ArcToAnEndOffTheCircleKeepsTheRadius) {
  // The radius 2 comes from S. E is 5 from the centre and supplies just a direction, so the arc
  // ends at (0, 2).
  const double c[2] = {0, 0}, S[2] = {2, 0}, E[2] = {0, 5};
  int status = -1;
  SplinePtr bs(ag_bs_arc_cse(c, S, E, nullptr, 2, &status));
  ASSERT_TRUE(bs);
  EXPECT_EQ(status, 0);
  double dom[2];
  ag_domain(bs.get(), dom);
  std::vector<double> end = At(bs.get(), dom[1]);
  EXPECT_NEAR(end[0], 0.0, 1e-15);
  EXPECT_NEAR(end[1], 2.0, 1e-15);
  EXPECT_EQ(bs->n, 1);
}

TEST(Circles, CurveWrappers) {
  const double c[3] = {0, 0, 0}, N[3] = {0, 0, 1};
  int status = -1;
  CurvePtr crv(ag_crv_circle_crn(c, 2.0, N, 3, &status));
  ASSERT_TRUE(crv);
  EXPECT_EQ(crv->nbs, 1);
  // The curve carries the closure form of its single spline; the open half arc below gives 0.
  EXPECT_EQ(crv->form, crv->bs0->form);
  EXPECT_GE(crv->form, 1);
  const double A[2] = {1, 0}, B[2] = {0, 1}, K[2] = {-1, 0};
  CurvePtr arc(ag_bs_circle(A, B, K, 2, &status));
  ASSERT_TRUE(arc);
  EXPECT_EQ(arc->form, 0);
}

TEST(Lines, ClosestPointsAndMeetings) {
  const double P1[3] = {0, 0, 0}, D1[3] = {1, 0, 0};
  const double P2[3] = {4, 2, 0}, D2[3] = {1, 0, 0};
  double Q1[3], Q2[3], X[3], dist = 0;
  // The lines are parallel, so no closest pair is unique. The return value 1 reports this, and the
  // points chosen lie halfway between the base points: (0 + 4) / 2 = 2 along x.
  EXPECT_EQ(ag_ln_ln_closest(P1, D1, P2, D2, &dist, Q1, Q2, 3), 1);
  EXPECT_DOUBLE_EQ(Q1[0], 2.0);
  EXPECT_DOUBLE_EQ(Q2[0], 2.0);
  EXPECT_DOUBLE_EQ(dist, 2.0);
  EXPECT_EQ(ag_x_ln_ln(P1, D1, P2, D2, X, 3), 0);
  EXPECT_DOUBLE_EQ(X[1], 1.0);  // written all the same
  const double E[3] = {0, 1, 0};
  // The limit is strict: a gap of exactly 1e-6 counts as no meeting. The point is written in all
  // three cases, so the return value has to be checked before it is used.
  for (double gap : {2e-6, 1e-6, 5e-7}) {
    const double P3[3] = {3, -1, gap};
    EXPECT_EQ(ag_x_ln_ln(P1, D1, P3, E, X, 3), gap < 1e-6 ? 1 : 0) << gap;
    EXPECT_NEAR(X[0], 3.0, 1e-15);
  }
  const double P[3] = {1, 5, 0};
  EXPECT_DOUBLE_EQ(ag_dist_pt_ln(P, P1, D1, 3), 5.0);
}

TEST(Lines, CircleThroughThreePoints) {
  double c[3], r = -1, N[3];
  const double A[2] = {3, 0}, B[2] = {0, 3}, K[2] = {-3, 0};
  EXPECT_EQ(ag_cen_rad(A, B, K, 2, c, &r, N), 0);
  EXPECT_NEAR(c[0], 0.0, 1e-15);
  EXPECT_NEAR(c[1], 0.0, 1e-15);
  EXPECT_DOUBLE_EQ(r, 3.0);
  // The points run counter-clockwise seen from +z, yet the normal is -z, so its sign must not be
  // read as the direction of travel.
  EXPECT_EQ(N[2], -1.0);
  const double O[2] = {0, 0}, S[2] = {1, 1}, T[2] = {2, 2};
  EXPECT_EQ(ag_cen_rad(O, S, T, 2, c, &r, N), 3);
  EXPECT_EQ(r, 0.0);
  // A repeated point leaves the circle undetermined and gets the same code as collinear points.
  EXPECT_EQ(ag_cen_rad(O, O, T, 2, c, &r, N), 3);
}

TEST(Lines, ArcApexAndWeight) {
  const double P0[3] = {1, 0, 0}, P1[3] = {0, 1, 0}, Z[3] = {0, 0, 0};
  double apex[3] = {9, 9, 9}, w = 0;
  int err = -1;
  // The tangents at (1, 0) and (0, 1) meet at (1, 1), and the weight is the cosine of half the
  // quarter turn.
  ag_arc_apex_wt(P0, P1, Z, apex, &w, &err);
  EXPECT_EQ(err, 0);
  EXPECT_NEAR(apex[0], 1.0, 1e-15);
  EXPECT_NEAR(apex[1], 1.0, 1e-15);
  EXPECT_NEAR(w, kC45, 1e-15);
  const double Q[3] = {-1, 0, 0};
  double apex2[3] = {9, 9, 9}, w2 = 7;
  // The end tangents of a half turn are parallel and have no apex. The error is still 0, so a
  // caller has to recognise this case itself.
  ag_arc_apex_wt(P0, Q, Z, apex2, &w2, &err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(apex2[0], 9.0);  // a half turn writes nothing
  EXPECT_EQ(w2, 7.0);
}

// The rational quadratic with control points (1, 0), (1, 1), (0, 1).
AG_SPLINE *QuarterPolygon(double w1, int dim = 2) {
  // Coordinates are stored as they are, not multiplied by the weight, which comes last: the apex
  // is 1, 1, w1.
  std::vector<double> pts = {1, 0, 1, 1, 1, w1, 0, 1, 1};
  if (dim == 3) pts = {1, 0, 0, 1, 1, 1, 0, w1, 0, 1, 0, 1};
  return MakeSpline(dim, 2, {0, 0, 1, 1}, pts, 1);
}

TEST(Conics, KindsOfTheQuarterPolygon) {
  const struct {
    double w1;
    int kind;
  } cases[] = {{kC45, AG_CIRCLE}, {1.0, AG_PARABOLA}, {2.0, AG_HYPERBOLA}, {0.5, AG_ELLIPSE}};
  // With end weights of 1 the middle weight decides: below 1 an ellipse, at 1 a parabola, above 1
  // a hyperbola. The circle is the ellipse whose weight also fits the polygon's angle, cos 45
  // degrees here.
  for (const auto &k : cases) {
    SplinePtr bs(QuarterPolygon(k.w1));
    AG_CONIC_DATA rec;
    EXPECT_EQ(ag_conic_props(bs.get(), &rec), k.kind) << k.w1;
    EXPECT_EQ(rec.kind, k.kind);
    EXPECT_EQ(ag_bs_conic_kind(bs.get()), k.kind);
  }
  SplinePtr line(MakeSpline(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1, 2, 2}));
  EXPECT_EQ(ag_bs_conic_kind(line.get()), 0);
  SplinePtr deg1(MakeLine(2, {0, 0}, {1, 0}, 0, 1));
  EXPECT_EQ(ag_bs_conic_kind(deg1.get()), 1);
}

TEST(Conics, CircleCentreFollowsTheSpan) {
  // A quarter of the unit circle, then a quarter of radius 2 about (-2, 1).
  const double w = kC45;
  SplinePtr bs(MakeSpline(2, 2, {0, 0, 1, 1, 2, 2},
                          {1, 0, 1, 1, 1, w, 0, 1, 1, 0, 3, w, -2, 3, 1}, 1));
  ASSERT_TRUE(bs);
  AG_CONIC_DATA rec = {};
  double c[3] = {9, 9, 9}, r = 0, N[3];
  // The query works on the span that bs->node points to, so the caller has to set it first.
  bs->node = bs->node0;
  ASSERT_EQ(ag_conic_circle(bs.get(), &rec, c, &r, N), 1);
  EXPECT_NEAR(c[0], 0.0, 1e-15);
  EXPECT_NEAR(c[1], 0.0, 1e-15);
  EXPECT_NEAR(r, 1.0, 1e-15);
  EXPECT_EQ(N[2], -1.0);  // a x b of the 2-D polygon
  // Two nodes on, control points 2 to 4 begin: (0, 1), (0, 3), (-2, 3), the second arc.
  bs->node = bs->node0->next->next;
  ASSERT_EQ(ag_conic_circle(bs.get(), &rec, c, &r, N), 1);
  EXPECT_NEAR(c[0], -2.0, 1e-14);
  EXPECT_NEAR(c[1], 1.0, 1e-14);
  EXPECT_NEAR(r, 2.0, 1e-14);
  EXPECT_EQ(rec.node, bs->node);
  SplinePtr para(QuarterPolygon(1.0));
  EXPECT_EQ(ag_conic_circle(para.get(), nullptr, c, &r, N), 0);
}

TEST(Conics, ChordAndSagitta) {
  for (int dim : {2, 3}) {
    SplinePtr bs(QuarterPolygon(kC45, dim));
    double S[3], chord[3], bulge[3], len = 0, sag = 0, N[3];
    ASSERT_EQ(ag_arc_bs_circle(bs.get(), S, chord, bulge, &len, &sag, N), 1);
    EXPECT_NEAR(len, sqrt(2.0), 1e-15);
    // The height of the arc over its chord is the radius less the distance from centre to chord, 1
    // - 0.7071 = 0.2929.
    EXPECT_NEAR(sag, 1.0 - kC45, 1e-15);
    EXPECT_NEAR(bulge[0], kC45, 1e-15);
    // The normal's sign depends on the dimension, although both polygons are the same in the
    // plane.
    EXPECT_NEAR(N[2], dim == 2 ? 1.0 : -1.0, 1e-15) << dim;
  }
}

}  // namespace
