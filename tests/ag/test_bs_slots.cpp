// The geometric slots of AG_SPLINE: boxes (rational ones must hold the
// whole curve), location, transforms, point to parameter and the
// Bezier-span walk, whose points must rebuild the curve.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "ag_test_util.h"
#include "spline_fixtures.h"

namespace {

// Builds small splines with hand-picked knots, control points and weights, runs one geometric
// operation on each, and compares the answer with worked numbers or with points evaluated on the
// curve. Eval supplies those points, one value per dimension, and treats a negative return as a
// failed evaluation. The last argument of MakeSpline picks the storage: none or 0 for polynomial,
// 1 for coordinates beside their weight, -1 for coordinates already multiplied by it. The walk
// tests share the global walk, which must point at a live Walk before Collect is installed and
// ag_bs_visit is called.
std::vector<double> Eval(AG_SPLINE *bs, double t) {
  std::vector<double> P(bs->dim);
  EXPECT_GE(ag_eval1_0(t, bs, P.data()), 0);
  return P;
}

// Takes 1001 evenly spaced parameters from the first knot to the last, both ends included, and
// allows 1e-12 for rounding. A failed ASSERT leaves only this helper, so the calling test goes on.
void ExpectHoldsSamples(AG_SPLINE *bs, const AG_MMBOX *box) {
  const double t0 = *bs->node0->t, t1 = *bs->noden->t;
  for (int i = 0; i <= 1000; i++) {
    const std::vector<double> P = Eval(bs, t0 + (t1 - t0) * i / 1000);
    for (int c = 0; c < bs->dim; c++) {
      ASSERT_LE(box->min[c], P[c] + 1e-12) << "t " << i;
      ASSERT_GE(box->max[c], P[c] - 1e-12) << "t " << i;
    }
  }
}

TEST(SplineBox, PolynomialBoxIsTheControlPointBox) {
  SplinePtr bs(MakeSpline(2, 3, {0, 0, 0, 1, 2, 3, 3, 3},
                          {0, 0, 1, 2, 2, -1, 3, 1, 4, 3, 5, 0}));
  const AG_MMBOX *box = ag_box(bs.get());
  ASSERT_NE(box, nullptr);
  // The limits are exact because they are control coordinates: y = -1 comes from the point (2, -1)
  // and y = 3 from (4, 3), whether or not the curve reaches them.
  EXPECT_EQ(box->min[0], 0);
  EXPECT_EQ(box->max[0], 5);
  EXPECT_EQ(box->min[1], -1);
  EXPECT_EQ(box->max[1], 3);
  double lo[2], hi[2];
  EXPECT_EQ(ag_box_get(bs.get(), lo, hi), 0);
  EXPECT_EQ(hi[1], 3);
  // A deliberately wrong lower corner shows that ag_box_update recomputes from the control points:
  // -9 must turn back into 0.
  const double set_lo[2] = {-9, -9};
  EXPECT_EQ(ag_box_set(bs.get(), set_lo, nullptr), 0);
  EXPECT_EQ(bs->box->min[0], -9);
  EXPECT_EQ(ag_box_update(bs.get()), 0);
  EXPECT_EQ(bs->box->min[0], 0);
}

TEST(SplineBox, NegativeMiddleWeightGetsASubdivisionBox) {
  // Homogeneous quadratic: weights 1, -0.5, 1 (w(t) = 1 - 3t + 3t^2 > 0).
  const double w1 = -0.5;
  // The middle point is (1, 2) stored as (-0.5, -1, -0.5). At t = 1/2 the weight is 1 - 1.5 + 0.75
  // = 0.25 and the y numerator is 2 * 0.25 * -1 = -0.5, which gives y = -2.
  SplinePtr bs(MakeSpline(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1 * w1, 2 * w1, w1, 2, 0, 1}, -1));
  const AG_MMBOX *box = ag_box(bs.get());
  ASSERT_NE(box, nullptr);
  ASSERT_LE(box->min[0], box->max[0]);
  ExpectHoldsSamples(bs.get(), box);
  // The curve dips to y = -2 at t = 1/2, below every control point
  // divided by its weight (y 0, 2, 0).
  EXPECT_LE(box->min[1], -2);
}

TEST(SplineBox, OppositeEndWeightsLeaveTheBoxEmpty) {
  // With weights 1, 1, -1 the weight function is 1 - 2t^2, zero at t = sqrt(0.5). The curve runs
  // to infinity there, so no finite box can hold it, and the result is recognised by min > max.
  SplinePtr bs(MakeSpline(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1, 1, 1, -2, 0, -1}, -1));
  const AG_MMBOX *box = ag_box(bs.get());
  ASSERT_NE(box, nullptr);
  EXPECT_GT(box->min[0], box->max[0]);
}

TEST(SplineBox, MultiSpanSignChangesBoxEverySpan) {
  // Two spans; the second weight is negative but the weight function stays
  // positive (1 - 2.8t + 2.1t^2 on the first span).
  const double w = -0.4;
  // At knot 1 the weight is the mean (-0.4 + 1) / 2 = 0.3. The first span thus has Bezier weights
  // 1, -0.4, 0.3 and a lowest value of about 0.067 at t = 2/3; the second has 0.3, 1, 1.
  SplinePtr bs(MakeSpline(2, 2, {0, 0, 1, 2, 2}, {0, 0, 1, w, 2 * w, w, 3, 1, 1, 4, 0, 1}, -1));
  const AG_MMBOX *box = ag_box(bs.get());
  ASSERT_NE(box, nullptr);
  ASSERT_LE(box->min[0], box->max[0]);
  ExpectHoldsSamples(bs.get(), box);
}

TEST(SplineLocate, TableOnTheUnitDomain) {
  SplinePtr bs(MakeSpline(1, 1, {0, 1}, {0, 1}));
  // Expected codes: 1 inside, 2 on an end, 3 outside by no more than a small tolerance, 0 clearly
  // outside. The tolerance covers 1e-11 but not 0.1.
  const struct {
    double t;
    int code;
  } rows[] = {{-1e-11, 3}, {0.0, 2}, {0.5, 1}, {1.1, 0}, {1.0, 2}, {1 + 1e-11, 3}};
  for (const auto &r : rows) EXPECT_EQ(ag_bs_param_locate(bs.get(), r.t), r.code) << r.t;
  // With form set to 1 the ends no longer limit the parameter: 7.0 lies far outside [0, 1] and
  // still gets 1.
  bs->form = 1;
  EXPECT_EQ(ag_bs_param_locate(bs.get(), 7.0), 1);
}

TEST(SplineTransform, MirrorOfBothStoragesGivesOneCurve) {
  const double raw[4][3] = {{0, 0, 1}, {1, 2, 0.5}, {3, 1, 2}, {4, 4, 1}};
  std::vector<double> nonhom, hom;
  for (const auto &p : raw) {
    nonhom.insert(nonhom.end(), {p[0], p[1], p[2]});
    // Homogeneous storage needs the coordinates multiplied by the weight, so (1, 2) with weight
    // 0.5 goes in as (0.5, 1, 0.5). Both lists then describe the same curve.
    hom.insert(hom.end(), {p[0] * p[2], p[1] * p[2], p[2]});
  }
  SplinePtr a(MakeSpline(2, 3, {0, 0, 0, 1, 1, 1}, nonhom, 1));
  SplinePtr b(MakeSpline(2, 3, {0, 0, 0, 1, 1, 1}, hom, -1));
  // p is a point on the mirror line and u its unit normal, not its direction: the line is x + y =
  // 2, and (0, 0) goes to (2, 2).
  const double p[2] = {1, 1}, u[2] = {sqrt(0.5), sqrt(0.5)};
  ASSERT_EQ(ag_mirror(a.get(), p, u), 0);
  ASSERT_EQ(ag_mirror(b.get(), p, u), 0);
  // The mirror changes its spline in place, so the unmoved curve has to be built again for
  // comparison.
  SplinePtr ref(MakeSpline(2, 3, {0, 0, 0, 1, 1, 1}, nonhom, 1));
  for (double t : {0.0, 0.2, 0.5, 0.9, 1.0}) {
    const std::vector<double> A = Eval(a.get(), t), B = Eval(b.get(), t), R = Eval(ref.get(), t);
    EXPECT_NEAR(A[0], B[0], 1e-13);
    EXPECT_NEAR(A[1], B[1], 1e-13);
    // Reflection in x + y = 2 swaps and shifts: (x, y) -> (2 - y, 2 - x).
    EXPECT_NEAR(A[0], 2 - R[1], 1e-13);
    EXPECT_NEAR(A[1], 2 - R[0], 1e-13);
  }
}

TEST(SplineTransform, TranslateAndScaleMoveTheKeptBox) {
  SplinePtr bs(MakeSpline(2, 1, {0, 1, 2}, {0, 0, 2, 1, 3, -1}));
  // Makes the box exist before the moves; the checks below read bs->box directly, without asking
  // for it again.
  ag_box(bs.get());
  const double v[2] = {10, 20};
  ASSERT_EQ(ag_translate(bs.get(), v), 0);
  EXPECT_EQ(bs->box->min[0], 10);
  EXPECT_EQ(bs->box->max[1], 21);
  EXPECT_EQ(ControlPoint(bs.get(), 2)[1], 19);
  const double c[2] = {10, 20};
  // A negative factor swaps the corners, so they must be sorted again. x from 10 to 13 about
  // centre 10 becomes 10 down to 4, and y from 19 to 21 about 20 becomes 22 down to 18.
  ASSERT_EQ(ag_scale(bs.get(), c, -2.0), 0);
  EXPECT_EQ(bs->box->min[0], 4);
  EXPECT_EQ(bs->box->max[0], 10);
  EXPECT_EQ(bs->box->min[1], 18);
  EXPECT_EQ(bs->box->max[1], 22);
}

TEST(SplineTransform, ProjectiveMatrixMakesAPolynomialSplineRational) {
  SplinePtr bs(MakeSpline(2, 2, {0, 0, 1, 1}, {0, 0, 1, 2, 2, 0}));
  SplinePtr ref(MakeSpline(2, 2, {0, 0, 1, 1}, {0, 0, 1, 2, 2, 0}));
  // The rows act on (x, y, 1), and the last one gives the new weight 0.25x + 1. At t = 1 the point
  // (2, 0) has weight 1.5 and maps to (3 / 1.5, 0) = (2, 0).
  double r0[3] = {1, 0, 1}, r1[3] = {0, 2, 0}, r2[3] = {0.25, 0, 1};
  double *rows[3] = {r0, r1, r2};
  ASSERT_EQ(ag_transform(bs.get(), rows), 0);
  EXPECT_EQ(bs->rat, 1);
  for (double t : {0.0, 0.3, 0.8, 1.0}) {
    const std::vector<double> P = Eval(bs.get(), t), Q = Eval(ref.get(), t);
    const double w = 0.25 * Q[0] + 1;
    EXPECT_NEAR(P[0], (Q[0] + 1) / w, 1e-13);
    EXPECT_NEAR(P[1], 2 * Q[1] / w, 1e-13);
  }
  // An affine matrix whose last entry is 0 is refused.
  double z2[3] = {0, 0, 0};
  double *bad[3] = {r0, r1, z2};
  SplinePtr poly(MakeSpline(2, 1, {0, 1}, {0, 0, 1, 1}));
  EXPECT_EQ(ag_transform(poly.get(), bad), -1);
}

TEST(SplinePtParam, ClosedFormOnALine) {
  SplinePtr bs(MakeSpline(2, 1, {0, 1}, {0, 0, 2, 0}));
  double t = -1;
  // X projects to x = 0.5 on a segment of length 2, so t = 0.25 however far off it lies. The other
  // two project beyond the ends and must be clamped to 0 and 1.
  const double X[2] = {0.5, 3}, before[2] = {-1, 0}, after[2] = {5, 1};
  ASSERT_EQ(ag_pt_param(bs.get(), X, &t), 0);
  EXPECT_DOUBLE_EQ(t, 0.25);
  ASSERT_EQ(ag_pt_param(bs.get(), before, &t), 0);
  EXPECT_EQ(t, 0.0);
  ASSERT_EQ(ag_pt_param(bs.get(), after, &t), 0);
  EXPECT_EQ(t, 1.0);
  const double on[2] = {1.5, 0.001}, off[2] = {1.5, 0.1};
  EXPECT_EQ(ag_pt_on_ob(bs.get(), on, 0.01, &t), 1);
  EXPECT_DOUBLE_EQ(t, 0.75);
  EXPECT_EQ(ag_pt_on_ob(bs.get(), off, 0.01, &t), 0);
  // A polyline: each straight span answers for itself.
  SplinePtr poly(MakeSpline(2, 1, {0, 1, 2}, {0, 0, 2, 0, 2, 2}));
  // The nearest point is (2, 1.5) on the second span, which runs from y = 0 to y = 2 over [1, 2],
  // so t = 1 + 1.5 / 2 = 1.75.
  const double up[2] = {2.001, 1.5};
  EXPECT_EQ(ag_pt_on_ob(poly.get(), up, 0.01, &t), 1);
  EXPECT_DOUBLE_EQ(t, 1.75);
}

struct Walk {
  std::vector<std::vector<double>> spans;  // 4 doubles per point
  int fail = 0;
};
// The callback receives only an order and the points, so the place to collect them has to be a
// global.
Walk *walk;
int Collect(int order, double *points) {
  // Copies the point values during the call, so nothing here depends on how long the passed array
  // lives.
  walk->spans.emplace_back(points, points + 4 * order);
  return walk->fail;
}

/* The point at s of a homogeneous Bezier with order points (4 doubles). */
std::vector<double> BezierAt(const std::vector<double> &pts, double s) {
  std::vector<double> v(pts);
  const int order = (int)pts.size() / 4;
  // De Casteljau steps in place: i ascends, so entry i + 1 still holds the previous round's value
  // when entry i is overwritten. The division by the weight comes last.
  for (int r = 1; r < order; r++)
    for (int i = 0; i < order - r; i++)
      for (int c = 0; c < 4; c++) v[4 * i + c] = (1 - s) * v[4 * i + c] + s * v[4 * (i + 1) + c];
  return {v[0] / v[3], v[1] / v[3], v[2] / v[3]};
}

TEST(BezierWalk, FunctionSpansCarryTheirAbscissae) {
  Walk w;
  walk = &w;
  AG_BEZ_CALLBACK old = ag_set_bez_callback(Collect);
  SplinePtr f(MakeSpline(1, 3, {2, 2, 2, 5, 5, 5}, {1, -1, 4, 0}));
  EXPECT_EQ(ag_bs_visit(f.get()), 0);
  ASSERT_EQ(w.spans.size(), 1u);
  ASSERT_EQ(w.spans[0].size(), 16u);
  for (int i = 0; i < 4; i++) {
    // Evenly spaced abscissae make the Bezier reproduce t itself: cubic control points over [2, 5]
    // sit at 2, 3, 4, 5.
    EXPECT_DOUBLE_EQ(w.spans[0][4 * i], 2 + i);
    EXPECT_EQ(w.spans[0][4 * i + 3], 1);
  }
  // Spans of zero length pass nothing.
  SplinePtr empty(MakeSpline(1, 1, {1, 1}, {0, 1}));
  w.spans.clear();
  EXPECT_EQ(ag_bs_visit(empty.get()), 0);
  EXPECT_TRUE(w.spans.empty());
  // A failing callback fails the walk, which still goes on.
  SplinePtr two(MakeSpline(2, 1, {0, 1, 2}, {0, 0, 1, 1, 2, 0}));
  w.spans.clear();
  w.fail = 1;
  EXPECT_EQ(ag_bs_visit(two.get()), -1);
  EXPECT_EQ(w.spans.size(), 2u);
  ag_set_bez_callback(old);
  // The expected result depends on what was installed before: with no callback at all the walk
  // reports -1.
  EXPECT_EQ(ag_bs_visit(two.get()), old ? 0 : -1);
}

TEST(BezierWalk, PointsRebuildTheCurve) {
  Walk w;
  walk = &w;
  AG_BEZ_CALLBACK old = ag_set_bez_callback(Collect);
  for (int rat : {0, 1, -1}) {
    const double raw[7][4] = {{0, 0, 0, 1},   {1, 2, 1, 2}, {2, -1, 0, 0.5}, {3, 1, 2, 1},
                              {4, 3, 0, 1.5}, {5, 0, 1, 1}, {6, 1, 1, 0.8}};
    std::vector<double> pts;
    for (const auto &p : raw) {
      // Only the homogeneous case multiplies by the weight; the polynomial case drops the weight
      // altogether.
      for (int c = 0; c < 3; c++) pts.push_back(rat == -1 ? p[c] * p[3] : p[c]);
      if (rat) pts.push_back(p[3]);
    }
    // The double knot at 1 creates a zero-length span between two real ones, so three spans of
    // length 1 remain and the curve parameter is the start plus s.
    SplinePtr bs(MakeSpline(3, 3, {0, 0, 0, 1, 1, 2, 3, 3, 3}, pts, rat));
    w.spans.clear();
    ASSERT_EQ(ag_bs_visit(bs.get()), 0);
    const double starts[] = {0, 1, 2};
    ASSERT_EQ(w.spans.size(), 3u) << "the zero-length span passes nothing";
    for (int s = 0; s < 3; s++) {
      for (int i = 0; i <= 8; i++) {
        const std::vector<double> P = BezierAt(w.spans[s], i / 8.0);
        const std::vector<double> Q = Eval(bs.get(), starts[s] + i / 8.0);
        for (int c = 0; c < 3; c++) ASSERT_NEAR(P[c], Q[c], 1e-12) << "rat " << rat << " span " << s;
      }
    }
  }
  // A rational function: m + 2 points carrying (t, y(t)).
  SplinePtr f(MakeSpline(1, 2, {1, 1, 3, 3}, {2, 1, -1, 0.5, 3, 1}, 1));
  w.spans.clear();
  ASSERT_EQ(ag_bs_visit(f.get()), 0);
  // t times the weight function is one degree higher than the weight function, so a quadratic
  // needs a cubic: 4 points of 4 doubles.
  ASSERT_EQ(w.spans[0].size(), 16u);
  for (int i = 0; i <= 8; i++) {
    const std::vector<double> P = BezierAt(w.spans[0], i / 8.0);
    const double t = 1 + 2 * i / 8.0;
    EXPECT_NEAR(P[0], t, 1e-13);
    EXPECT_NEAR(P[1], Eval(f.get(), t)[0], 1e-13);
  }
  ag_set_bez_callback(old);
}

}  // namespace

TEST(SplinePtOn, CurvedBezierSpans) {
  // A planar cubic Bezier, the same curve as two spans, and a homogeneous
  // rational quarter circle: points on them answer 1 with their
  // parameter, points 0.01 off (along the normal) answer 0.
  SplinePtr cubic(MakeSpline(3, 3, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 2, 0, 3, 2, 0, 4, 0, 0}));
  SplinePtr split(ag_bs_copy(cubic.get(), nullptr, nullptr));
  ASSERT_TRUE(split);
  // Inserting a knot leaves the curve as it was but splits it at 0.4, a parameter sampled below,
  // so the joint is tested too.
  ASSERT_EQ(1, ag_bs_add_knot(0.4, 1, split.get()));
  const double h = sqrt(0.5);
  SplinePtr quarter(MakeSpline(3, 2, {0, 0, 1, 1}, {1, 0, 0, 1, h, h, 0, h, 0, 1, 0, 1}, -1));
  const struct {
    const char *name;
    AG_SPLINE *bs;
  } cases[] = {{"one cubic span", cubic.get()}, {"two spans", split.get()},
               {"rational quarter", quarter.get()}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    for (double t : {0.0, 0.2, 0.4, 0.55, 1.0}) {
      double P[3], D[3];
      ASSERT_GE(ag_eval1_1(t, c.bs, P, D), 0);
      double s = -1;
      EXPECT_EQ(1, ag_pt_on_ob(c.bs, P, 1e-6, &s)) << t;
      EXPECT_NEAR(t, s, 1e-6);
      // Off the curve in its plane, square to the tangent.
      const double n[3] = {-D[1], D[0], 0};
      // Dividing by the length makes the offset exactly 0.01 whatever the curve's speed, ten
      // thousand times the 1e-6 tolerance.
      const double len = ag_v_len(n, 3);
      const double Q[3] = {P[0] + 0.01 * n[0] / len, P[1] + 0.01 * n[1] / len, P[2]};
      EXPECT_EQ(0, ag_pt_on_ob(c.bs, Q, 1e-6, &s)) << t;
    }
  }
}
