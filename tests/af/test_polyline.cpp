// Tests of polylines and the adaptive curve-to-polyline conversion: the
// record's appends and checks, simplification, the halving of Bezier spans
// within the tolerances, arc-length sampling and evenness, against exact
// curve evaluation.
#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "af_test_util.h"
#include "mesh_test_util.h"

namespace {

// Curves whose shape can be worked out by hand go through the conversion, and the result is
// checked by evaluating the same curve again at the parameters the polyline recorded. Curve
// supplies the input record over its own arrays, Poly receives and frees the output, and
// ExpectOnCurve compares the two. Other tests build polylines point by point to exercise joining,
// measuring and simplifying without a curve. Where a refusal is expected, a MessageCapture is set
// up before the call so that the reported condition can be compared word for word.
const double kPi = 3.14159265358979323846;

// The record n points into cv and knot, so neither vector may be resized while n is in use, and a
// copied Curve would still refer to the arrays of its source.
struct Curve {
  std::vector<double> cv, knot;
  AF_NURB n;
  Curve(int dim, int is_rat, int order, std::vector<double> c, std::vector<double> k)
      : cv(std::move(c)), knot(std::move(k)) {
    // A control point takes dim + is_rat doubles, so the rational 2D circle below has 27 / 3 = 9
    // points. The caller must supply order + cv_count - 2 knots, which is 3 + 9 - 2 = 10 there.
    const int cv_count = (int)cv.size() / (dim + is_rat);
    AF_InitNurb(dim, is_rat, order, cv_count, cv.data(), knot.data(), &n);
  }
};

// Owns the polyline's arrays and frees them on scope exit, including when a failed ASSERT leaves
// the test early. Dimension 0 lets the conversion set the curve's dimension; hand-built polylines
// name theirs.
struct Poly {
  AF_POLYLINE p;
  explicit Poly(int dim = 0) { AF_InitPolyline(dim, &p); }
  ~Poly() { AF_FreePolyline(&p); }
  // Points are packed dim doubles apart. The pointer is into P itself, so fetch it again after an
  // append, which may move the array.
  const double *At(int i) const { return p.P + (size_t)i * p.dim; }
};

/* Cubic Bezier in 2D, as a one-span NURBS curve. */
Curve Cubic2d(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3) {
  return Curve(2, 0, 4, {x0, y0, x1, y1, x2, y2, x3, y3}, {0, 0, 0, 1, 1, 1});
}

/* Every point of the polyline lies on the curve at its parameter, with the
 * curve's unit tangent there. */
void ExpectOnCurve(const AF_NURB &n, const AF_POLYLINE &p) {
  // Both t and T must be present in the polyline. The buffers hold three coordinates, which limits
  // this to curves of dimension 3 or less. A failed ASSERT returns from this helper only, and the
  // calling test goes on.
  for (int i = 0; i < p.count; i++) {
    double P[3] = {0, 0, 0}, T[3] = {0, 0, 0};
    AF_EvNurbUnitTangent(&n, 0, p.t[i], 1, P, T);
    for (int d = 0; d < p.dim; d++) {
      ASSERT_NEAR(P[d], p.P[(size_t)i * p.dim + d], 1e-12) << "point " << i;
      ASSERT_NEAR(T[d], p.T[(size_t)i * p.dim + d], 1e-9) << "tangent " << i;
    }
  }
}

}  // namespace

// The first append settles which optional arrays exist: with no parameter and no tangent given, t
// and T stay null. A later point that brings a parameter is then refused and the count stays at 1.
TEST(Polyline, AppendsDecideTheArraysAndCheckThem) {
  MessageCapture cap;
  Poly a(3);
  const double P[3] = {1, 2, 3}, t = 0.5;
  ASSERT_EQ(0, AF_AppendPolylinePoint(nullptr, P, nullptr, &a.p));
  EXPECT_EQ(nullptr, a.p.t);
  EXPECT_EQ(nullptr, a.p.T);
  EXPECT_EQ(512, a.p.capacity);
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_AppendPolylinePoint(&t, P, nullptr, &a.p));
  EXPECT_EQ("ILLEGAL INPUT: (!(!pPolyline->t)) failed", cap.Last());
  EXPECT_EQ("polyline.cpp", BaseName(cap.messages().back().file));
  EXPECT_EQ(1, a.p.count);
  // Goes well past the first capacity of 512 so that the arrays must grow; with the first point
  // this makes 2001, the last at index 2000.
  for (int i = 0; i < 2000; i++) ASSERT_EQ(0, AF_AppendPolylinePoint(nullptr, P, nullptr, &a.p));
  EXPECT_EQ(2001, a.p.count);
  EXPECT_EQ(3.0, a.At(2000)[2]);
  AF_ShrinkPolyline(&a.p);
  EXPECT_EQ(2001, a.p.capacity);
}

TEST(Polyline, JoiningNeedsTheSameArraysOnBothSides) {
  MessageCapture cap;
  const double P[2] = {0, 1}, T[2] = {1, 0};
  Poly with_t(2), without(2), plain(2);
  AF_AppendPolylinePoint(nullptr, P, T, &with_t.p);
  AF_AppendPolylinePoint(nullptr, P, nullptr, &without.p);
  AF_AppendPolylinePoint(nullptr, P, nullptr, &plain.p);
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_AppendPolyline(&with_t.p, &without.p, 0));
  EXPECT_EQ("ILLEGAL INPUT: (!(!p1->T || !p2->T)) failed", cap.Last());
  /* Both lacking parameters and tangents join. */
  EXPECT_EQ(0, AF_AppendPolyline(&plain.p, &without.p, 0));
  EXPECT_EQ(2, plain.p.count);
  Poly other(3);
  const double P3[3] = {0, 1, 2};
  AF_AppendPolylinePoint(nullptr, P3, nullptr, &other.p);
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_AppendPolyline(&plain.p, &other.p, 0));
  EXPECT_EQ("ILLEGAL INPUT: (!(p1->dim != p2->dim)) failed", cap.Last());
  /* A fresh polyline takes the arrays of the one appended, from skip on. */
  Poly fresh(2);
  // The vector T serves as both point and tangent here. With skip 1 the first point (0, 1) is left
  // out, so the x of 1 found in fresh shows that the second one was taken.
  AF_AppendPolylinePoint(nullptr, T, T, &with_t.p);
  EXPECT_EQ(0, AF_AppendPolyline(&fresh.p, &with_t.p, 1));
  EXPECT_EQ(1, fresh.p.count);
  EXPECT_EQ(1.0, fresh.At(0)[0]);
  EXPECT_NE(nullptr, fresh.p.T);
}

TEST(Polyline, LengthAndExtremeSegments) {
  Poly p(2);
  // The segment lengths are 5, 1, 3 and 1, which add up to 10. The shortest length occurs twice,
  // which tests how a tie is settled.
  const double pts[5][2] = {{0, 0}, {3, 4}, {3, 5}, {3, 8}, {3, 9}};
  for (const auto &q : pts) AF_AppendPolylinePoint(nullptr, q, nullptr, &p.p);
  double L = 0;
  EXPECT_EQ(0, AF_PolylineLength(&p.p, &L));
  EXPECT_DOUBLE_EQ(10.0, L);
  int lo = -1, hi = -1;
  AF_PolylineExtremeSegments(&p.p, &lo, &hi);
  EXPECT_EQ(1, lo); /* the first of the two unit segments */
  EXPECT_EQ(0, hi);
}

TEST(Polyline, SimplifyRemovesWhatTheTolerancesAllow) {
  // A height of 0 sets no limit: in "no tolerance at all" even the corner (4, 0) goes and only the
  // two ends remain, while a height of 0.1 keeps that corner and removes the three points before
  // it. In the doubling-back case the middle point lies beyond the end of the chord and must stay
  // although all three are collinear.
  struct Case {
    const char *name;
    int dim;
    std::vector<double> pts;
    double height;
    int removed;
  } cases[] = {
      {"three collinear evenly spaced", 2, {0, 0, 1, 0, 2, 0}, 0, 1},
      {"dim 4 is left alone", 4, {0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}, 0, 0},
      {"a bend beyond the height", 3, {0, 0, 0, 1, 0.2, 0, 2, 0, 0}, 0.1, 0},
      {"a bend within the height", 3, {0, 0, 0, 1, 0.05, 0, 2, 0, 0}, 0.1, 1},
      {"a run of collinear points", 2, {0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 4, 1}, 0.1, 3},
      {"no tolerance at all", 2, {0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 4, 1}, 0, 4},
      {"a point doubling back", 2, {0, 0, 2, 0, 1, 0}, 0, 0},
  };
  for (const Case &c : cases) {
    Poly p(c.dim);
    for (size_t i = 0; i < c.pts.size(); i += c.dim) AF_AppendPolylinePoint(nullptr, &c.pts[i], nullptr, &p.p);
    const int before = p.p.count;
    // The return value is the number of points removed, not a status code, so it is compared with
    // the drop in count.
    EXPECT_EQ(c.removed, AF_SimplifyPolyline(0, 0, c.height, 0, 0, p.p.count, &p.p)) << c.name;
    EXPECT_EQ(before - c.removed, p.p.count) << c.name;
    EXPECT_EQ(c.pts.back(), p.At(p.p.count - 1)[c.dim - 1]) << c.name;
  }
}

TEST(CurvePolyline, LineWithLengthToleranceGivesEqualPieces) {
  // The length tolerance is 3, so halving goes from 10 to 5 to 2.5 and stops, giving four pieces
  // and five points.
  Curve line(2, 0, 2, {0, 0, 10, 0}, {0, 10});
  Poly p;
  ASSERT_EQ(0, AF_NurbToPolyline(&line.n, 0, 0, 1, 0, 0, 0, 0, 0, 0, 3, &p.p));
  ASSERT_EQ(5, p.p.count);
  const double expect[5] = {0, 2.5, 5, 7.5, 10};
  for (int i = 0; i < 5; i++) EXPECT_DOUBLE_EQ(expect[i], p.At(i)[0]);
  ExpectOnCurve(line.n, p.p);
}

TEST(CurvePolyline, StraightCubicIsAcceptedWhole) {
  // The control points are collinear and evenly spaced, so one segment meets the tolerances.
  // Without the start point only the end is appended, which lets a caller chain spans without
  // duplicate joints.
  Curve c = Cubic2d(0, 0, 1, 1, 2, 2, 3, 3);
  for (int include_start : {0, 1}) {
    Poly p;
    ASSERT_EQ(0, AF_NurbToPolyline(&c.n, 0, 0, include_start, 0, 0, 0.1, 0.01, 0, 1e-6, 0, &p.p));
    ASSERT_EQ(include_start ? 2 : 1, p.p.count);
    EXPECT_EQ(3.0, p.At(p.p.count - 1)[1]);
  }
}

TEST(CurvePolyline, SpanThatNeverFitsIsHalvedSixTimes) {
  Curve c = Cubic2d(0, 0, 1, 2, 2, -2, 3, 0);
  Poly p;
  // No bend can meet a height of 1e-300, so the depth limit ends the halving at 2^6 = 64 pieces.
  // The start point is not requested and is not in the count.
  ASSERT_EQ(0, AF_NurbToPolyline(&c.n, 0, 0, 0, 0, 0, 0, 0, 0, 1e-300, 0, &p.p));
  EXPECT_EQ(128, p.p.count); /* 64 pieces, each its middle and its end */
  ExpectOnCurve(c.n, p.p);
}

TEST(CurvePolyline, UnsetAngleStillLimitsTheTurnToARightAngle) {
  // The tangent starts along +x and ends along -x, a half turn, so a single segment would break
  // the limit.
  Curve u = Cubic2d(0, 0, 1, 0, 1, 1, 0, 1);
  Poly p;
  ASSERT_EQ(0, AF_NurbToPolyline(&u.n, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, &p.p));
  ASSERT_GT(p.p.count, 2);
  for (int i = 0; i + 1 < p.p.count; i++) {
    // For unit tangents the dot product is the cosine of the turn, so a value of zero or more
    // means at most a right angle; the small negative bound absorbs rounding.
    const double *a = p.p.T + 2 * i, *b = p.p.T + 2 * (i + 1);
    EXPECT_GE(a[0] * b[0] + a[1] * b[1], -1e-12) << i;
  }
  ExpectOnCurve(u.n, p.p);
}

TEST(CurvePolyline, PointsStayWithinTheHeightOfTheCurve) {
  /* A rational quadratic circle of radius 2 in four spans: the deviation of
   * every segment from the arc is the sagitta 2 (1 - cos(a/2)). */
  const double w = sqrt(0.5);
  std::vector<double> cv;
  const double pts[9][2] = {{2, 0}, {2, 2}, {0, 2}, {-2, 2}, {-2, 0}, {-2, -2}, {0, -2}, {2, -2}, {2, 0}};
  for (int i = 0; i < 9; i++) {
    // Control points are stored multiplied by their weight. The corner points carry cos 45° =
    // sqrt(0.5), which makes each quadratic span an exact quarter circle.
    const double wi = i % 2 ? w : 1;
    cv.insert(cv.end(), {pts[i][0] * wi, pts[i][1] * wi, wi});
  }
  Curve circle(2, 1, 3, cv, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4});
  /* (Six halvings of a quarter circle reach about 4e-5 at most.) */
  for (double height : {1e-2, 1e-3, 1e-4}) {
    Poly p;
    ASSERT_EQ(0, AF_NurbToPolyline(&circle.n, 0, 0, 1, 0, 0, 0, 0, 0, height, 0, &p.p));
    ExpectOnCurve(circle.n, p.p);
    double worst = 0;
    for (int i = 0; i + 1 < p.p.count; i++) {
      const double *a = p.At(i), *b = p.At(i + 1);
      const double mx = 0.5 * (a[0] + b[0]), my = 0.5 * (a[1] + b[1]);
      // The chord's midpoint is its nearest point to the centre, so the radius 2 less that
      // distance is the sagitta.
      worst = std::max(worst, 2 - sqrt(mx * mx + my * my));
    }
    EXPECT_LE(worst, height * (1 + 1e-9)) << height;
    // Halving an arc cuts its sagitta to about a quarter, for example from 0.586 to 0.152 for a
    // quarter circle, so a worst value under an eighth of the height would mean needless halving.
    EXPECT_GT(worst, height / 8) << "far finer than asked: " << height;
  }
}

TEST(CurvePolyline, RangeReversedOrOutsideTakesTheWholeDomain) {
  Curve c = Cubic2d(0, 0, 1, 2, 2, -2, 3, 0);
  // The first range is reversed and the second starts before the domain 0 to 1; neither is clipped
  // or swapped.
  for (auto range : {std::make_pair(0.8, 0.2), std::make_pair(-1.0, 0.5)}) {
    Poly p;
    ASSERT_EQ(0, AF_NurbToPolyline(&c.n, range.first, range.second, 1, 0, 0, 0.2, 0, 0, 1e-3, 0, &p.p));
    EXPECT_EQ(0.0, p.p.t[0]);
    EXPECT_EQ(1.0, p.p.t[p.p.count - 1]);
  }
  Poly part;
  ASSERT_EQ(0, AF_NurbToPolyline(&c.n, 0.25, 0.75, 1, 0, 0, 0.2, 0, 0, 1e-3, 0, &part.p));
  EXPECT_EQ(0.25, part.p.t[0]);
  EXPECT_EQ(0.75, part.p.t[part.p.count - 1]);
}

TEST(CurvePolyline, ArcLengthSamplingGivesEqualSteps) {
  /* A cubic parameterised far from its length: equal arc length, not equal
   * parameter steps. */
  Curve c = Cubic2d(0, 0, 0.1, 0, 0.2, 0, 3, 0);
  Poly p;
  ASSERT_EQ(0, AF_NurbToPolyline(&c.n, 0, 0, 1, 10, 0, 0, 0, 0, 0, 0, &p.p));
  ASSERT_EQ(11, p.p.count);
  /* The placement's tolerance is 0.05/(N+1) of the length. */
  for (int i = 0; i < 11; i++) EXPECT_NEAR(0.3 * i, p.At(i)[0], 0.05 / 11 * 3) << i;
  ExpectOnCurve(c.n, p.p);
  /* Groups of three samples simplified: a straight curve keeps only the
   * group ends. */
  Poly g;
  // Four groups give four end points, and the start makes five.
  ASSERT_EQ(0, AF_NurbToPolylineByArcLength(&c.n, 0, 1, 1, 4, 3, 0.1, 0, 1e-6, 0, &g.p));
  EXPECT_EQ(5, g.p.count);
}

TEST(CurvePolyline, EvennessRatioResamplesUnevenSegments) {
  /* A line with a length tolerance gives even pieces except after a knot;
   * a long straight run beside a tight bend gives uneven ones. */
  Curve c(2, 0, 3, {0, 0, 10, 0, 10, 0.2, 10, 0.4}, {0, 0, 1, 2, 2});
  for (double ratio : {1.2, 3.0}) {
    Poly p;
    ASSERT_EQ(0, AF_NurbToPolyline(&c.n, 0, 0, 1, 0, 0, 0.3, 0, ratio, 1e-3, 0, &p.p));
    int lo, hi;
    AF_PolylineExtremeSegments(&p.p, &lo, &hi);
    const double dlo = AF_Distance(2, p.At(lo), p.At(lo + 1)), dhi = AF_Distance(2, p.At(hi), p.At(hi + 1));
    // The bound never drops below sqrt(2), even for a smaller ratio: 1.2 is held to 1.414 and 3.0
    // to 3.0, each with 5% to spare.
    EXPECT_LE(dhi, std::max(ratio, sqrt(2.0)) * dlo * 1.05) << ratio;
    ExpectOnCurve(c.n, p.p);
  }
}

TEST(CurvePolyline, ZeroLeadingPointSpanIsTheSpanOfOneOrderLower) {
  /* Homogeneous Bezier points (0,0,0,0), (1,1,0,1), (2,0,0,2): the curve is
   * the rational line piece from (1,1) to (1,0) with the first point's
   * factor t divided out. */
  AF_POLYLINE_WORK MB;
  memset(&MB, 0, sizeof MB);
  double buffer[64][4];
  MB.B = buffer;
  MB.Blength = 64;
  MB.cos_tol = 0;
  // Tolerances this large accept the span without halving, so just its two ends are appended.
  MB.rel_tol2 = MB.height_tol2 = MB.length_tol2 = 1e300;
  MB.depth_limit = 6;
  MB.point_limit = 1 << 30;
  Poly p(2);
  MB.polyline = &p.p;
  // The span is 2t(1-t)(1,1,0,1) + t²(2,0,0,2). Dividing by 2t leaves (1-t)(1,1,0,1) + t(1,0,0,1),
  // which has a usable start point; evaluated directly, t = 0 would give 0/0.
  const double B[3][4] = {{0, 0, 0, 0}, {1, 1, 0, 1}, {2, 0, 0, 2}};
  memcpy(buffer, B, sizeof B);
  ASSERT_EQ(0, AF_BezierSpanToPolyline(3, 0, 1, 1, &MB));
  ASSERT_EQ(2, p.p.count);
  EXPECT_DOUBLE_EQ(1.0, p.At(0)[0]);
  EXPECT_DOUBLE_EQ(1.0, p.At(0)[1]);
  EXPECT_DOUBLE_EQ(1.0, p.At(1)[0]);
  EXPECT_DOUBLE_EQ(0.0, p.At(1)[1]);
}

TEST(CurvePolyline, ChecksQuoteTheirConditions) {
  MessageCapture cap;
  Curve line(2, 0, 2, {0, 0, 1, 0}, {0, 1});
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_NurbToPolyline(&line.n, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, nullptr));
  EXPECT_EQ("ILLEGAL INPUT: (!(!pPolyline || pPolyline->dim < 0 || pPolyline->count < 0)) failed", cap.Last());
  EXPECT_EQ("MESHNURB.cpp", BaseName(cap.messages().back().file));
  Poly three(3);
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_NurbToPolyline(&line.n, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, &three.p));
  EXPECT_EQ("ILLEGAL INPUT: (!(pPolyline->dim > 0 && pPolyline->dim != pNurb->dim)) failed", cap.Last());
  AF_POLYLINE_WORK MB;
  memset(&MB, 0, sizeof MB);
  double buffer[8][4] = {};
  MB.B = buffer;
  MB.Blength = 8;
  // Order 3 needs 9 rows of work space and only 8 are there. The order 2 call below needs 6, so it
  // passes this check and reaches the one on the end weights.
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_BezierSpanToPolyline(3, 0, 1, 0, &MB));
  EXPECT_EQ("ILLEGAL INPUT: (!(order < 2 || 3*order > pMB->Blength)) failed", cap.Last());
  buffer[0][3] = -1;
  buffer[1][3] = 1;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_BezierSpanToPolyline(2, 0, 1, 0, &MB));
  EXPECT_EQ("ILLEGAL INPUT: (!(B[0][3] <= 0.0 || B[order-1][3] <= 0.0)) failed", cap.Last());
}

TEST(CurvePolyline, FailedAllocationsAreReported) {
  Curve c = Cubic2d(0, 0, 1, 2, 2, -2, 3, 0);
  EXPECT_TRUE(meshtest::SucceedsOnceAllocationsSuffice(1000, 1, [&](long budget) {
    Poly p;
    int r;
    {
      // The budget's scope closes before the curve is evaluated for checking, so it covers the
      // conversion alone. Poly lies outside it and frees whatever a failed run left behind.
      meshtest::AllocBudget limit(budget);
      r = AF_NurbToPolyline(&c.n, 0, 0, 1, 0, 0, 0.1, 0, 2.0, 1e-4, 0, &p.p);
    }
    if (r == 0) {
      ExpectOnCurve(c.n, p.p);
    }
    return r;
  }));
}
