// Tests of the geometry utilities: circles, arcs and polygons from picked
// points (exact shapes and random invariants), frames and primitive
// records, projections and distances, 2-D helpers and corner tests.
#include <gtest/gtest.h>
#include <math.h>

#include <random>

#include "display/geom_util.h"
#include "display_test_util.h"

namespace {

// Tolerance for shapes with known exact answers; the random cases pass looser ones of their own
// because rounding grows with their sizes.
constexpr double kTol = 1e-10;


double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A frame holds an origin and two axes; its normal follows from them, here +z. Coordinates in this
// frame equal world coordinates, so expected values can be read off directly.
const PlaneFrame kWorldXY = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

TEST(Circles, FromThreePoints) {
  const double a[3] = {0, 0, 0}, b[3] = {1, 1, 1}, c[3] = {3, 3, 3};
  CircleRecord circle;
  // Points on one line, or two equal points, fix no circle, and the call reports 0.
  EXPECT_EQ(CircleFrom3Points(a, b, c, &circle), 0);
  EXPECT_EQ(CircleFrom3Points(a, a, c, &circle), 0);
  // An equilateral triangle of side 1 has the circumradius 1 / sqrt(3), about 0.577.
  const double p0[3] = {0, 0, 0}, p1[3] = {1, 0, 0}, p2[3] = {0.5, sqrt(3.0) / 2, 0};
  ASSERT_EQ(CircleFrom3Points(p0, p1, p2, &circle), 1);
  EXPECT_NEAR(circle.radius, 1 / sqrt(3.0), kTol);
  double toFirst[3];
  // The frame's x axis must point from the centre to the first point, so angle 0 on the circle is
  // p0.
  VecFromTo(circle.frame.origin, p0, toFirst);
  VecUnitize(toFirst);
  ExpectNear3(circle.frame.xaxis, toFirst[0], toFirst[1], toFirst[2]);
  // Random triangles: all three points on the circle, in its plane.
  std::mt19937 rng(21);
  // The fixed seed repeats the same triangles on every run, so a failure can be reproduced.
  std::uniform_real_distribution<double> u(-10, 10);
  for (int k = 0; k < 300; k++) {
    double q[3][3];
    for (auto &p : q)
      for (double &v : p) v = u(rng);
    if (!CircleFrom3Points(q[0], q[1], q[2], &circle)) continue;
    double n[3];
    FrameNormal(&circle.frame, n);
    for (const auto &p : q) {
      // The tolerance scales with the radius, since three nearly collinear points give a very
      // large circle and a larger absolute error.
      EXPECT_NEAR(PointDistance(circle.frame.origin, p), circle.radius, 1e-8 * circle.radius);
      EXPECT_NEAR(PointNormalPlaneDistance(p, circle.frame.origin, n), 0, 1e-8);
    }
  }
}

TEST(Circles, FromDiameterAndCentre) {
  const double p1[3] = {1, 1, 0}, p2[3] = {3, 1, 0}, up[3] = {0, 0, 1};
  CircleRecord c;
  // The centre is the midpoint (2, 1, 0) and the radius half of the distance 2. The third vector
  // sets the plane's normal, which gives the y axis (0, 1, 0).
  ASSERT_EQ(CircleFromDiameter(p1, p2, up, &c), 1);
  ExpectNear3(c.frame.origin, 2, 1, 0);
  ExpectNear3(c.frame.yaxis, 0, 1, 0);
  EXPECT_NEAR(c.radius, 1, kTol);
  EXPECT_EQ(CircleFromDiameter(p1, p1, up, &c), 0);
  ASSERT_EQ(CircleFromCenterAndPoint(p1, p2, &kWorldXY, &c), 1);
  EXPECT_NEAR(c.radius, 2, kTol);
  ExpectNear3(c.frame.xaxis, 1, 0, 0);
  // A point only 1e-7 from the centre counts as coincident with it, so no circle is made.
  const double near[3] = {1 + 1e-7, 1, 0};
  EXPECT_EQ(CircleFromCenterAndPoint(p1, near, &kWorldXY, &c), 0);
}

TEST(Arcs, Sweeps) {
  // The record is input as well as output: ArcFromCenterStartEnd reads the centre from it, so it
  // must be set before the call.
  ArcRecord arc = {};
  const double start[3] = {1, 0, 0}, cw[3] = {0, -1, 0}, up[3] = {0, 0, 1};
  // arc.circle.frame.origin is the centre, at the origin.
  ASSERT_EQ(ArcFromCenterStartEnd(start, cw, up, &arc), 1);
  // The sweep runs counterclockwise about up, from 0 to 270 degrees, and not the shorter 90
  // degrees the other way.
  EXPECT_NEAR(arc.angle, 3 * DISPLAY_PI / 2, kTol);
  EXPECT_EQ(ArcFromCenterStartEnd(start, start, up, &arc), 0);  // no sweep
  // Through (0, -1) to (0, 1): three quarters of a turn.
  const double mid[3] = {0, -1, 0}, end[3] = {0, 1, 0};
  ASSERT_EQ(ArcFrom3Points(start, mid, end, &arc), 1);
  EXPECT_NEAR(arc.angle, 3 * DISPLAY_PI / 2, kTol);
  EXPECT_NEAR(arc.circle.radius, 1, kTol);
  // With the middle point at 45 degrees, the same two ends give the short quarter turn: the middle
  // point alone decides which way round the arc goes.
  const double mid2[3] = {sqrt(0.5), sqrt(0.5), 0};
  ASSERT_EQ(ArcFrom3Points(start, mid2, end, &arc), 1);
  EXPECT_NEAR(arc.angle, DISPLAY_PI / 2, kTol);
}

TEST(Arcs, FromStartTangentEnd) {
  // dir is a point to aim at, not a direction: the tangent is dir - start = (0, 1, 0).
  const double start[3] = {1, 0, 0}, end[3] = {-1, 0, 0}, dir[3] = {1, 1, 0};
  ArcRecord arc;
  ASSERT_EQ(ArcFromStartTangentEnd(start, end, dir, &arc), 1);
  ExpectNear3(arc.circle.frame.origin, 0, 0, 0);
  EXPECT_NEAR(arc.circle.radius, 1, kTol);
  // The x axis points to the end and not to the start, so the angle is measured from the end back
  // to the start.
  ExpectNear3(arc.circle.frame.xaxis, -1, 0, 0);
  EXPECT_NEAR(arc.angle, DISPLAY_PI, kTol);
  // Here the tangent lies along the line through both ends, and no circle can pass through them
  // that way.
  const double along[3] = {3, 0, 0};
  EXPECT_EQ(ArcFromStartTangentEnd(start, end, along, &arc), 0);
  // Random cases: the centre is as far from both ends, the radius at the
  // start is perpendicular to the tangent, and the sweep from x reaches the
  // start.
  std::mt19937 rng(4);
  std::uniform_real_distribution<double> u(-4, 4);
  for (int k = 0; k < 200; k++) {
    double s[3] = {u(rng), u(rng), u(rng)}, e[3] = {u(rng), u(rng), u(rng)},
           d[3] = {u(rng), u(rng), u(rng)};
    if (!ArcFromStartTangentEnd(s, e, d, &arc)) continue;
    const double *o = arc.circle.frame.origin;
    EXPECT_NEAR(PointDistance(o, s), PointDistance(o, e), 1e-8);
    double rs[3], t[3];
    VecFromTo(o, s, rs);
    VecFromTo(s, d, t);
    // Dividing by both lengths leaves the cosine of the angle, so the tolerance does not depend on
    // the size of the vectors.
    EXPECT_NEAR(Dot(rs, t) / (VecLength(rs) * VecLength(t)), 0, 1e-8);
    const PlaneFrame &f = arc.circle.frame;
    double at[3];
    // The point at arc.angle is centre + radius * (cos * x + sin * y). An error in the angle is
    // multiplied by the radius, hence the looser tolerance below.
    PointAddScaled2(o, f.xaxis, arc.circle.radius * cos(arc.angle), f.yaxis,
                    arc.circle.radius * sin(arc.angle), at);
    ExpectNear3(at, s[0], s[1], s[2], 1e-7);
  }
}

TEST(Polygons, FromAnEdge) {
  const double p0[3] = {0, 0, 0}, p1[3] = {2, 0, 0};
  PolygonRecord poly;
  ASSERT_EQ(PolygonFrameFromEdge(p0, p1, &kWorldXY, 0, 4, &poly), 1);
  // A square on an edge of length 2 has its corners sqrt(2) from the centre.
  EXPECT_NEAR(poly.radius, sqrt(2.0), kTol);
  ExpectNear3(poly.frame.origin, 1, 1, 0);  // 1 from the edge, on its left
  EXPECT_EQ(poly.sides, 4);
  EXPECT_EQ(PolygonFrameFromEdge(p0, p0, &kWorldXY, 0, 4, &poly), 0);
  // Standing up (flag 1): the centre lies above the edge along the normal.
  ASSERT_EQ(PolygonFrameFromEdge(p0, p1, &kWorldXY, 1, 4, &poly), 1);
  ExpectNear3(poly.frame.origin, 1, 0, 1);
  // Random edges and frames: vertices 0 and 1 are the edge's ends.
  std::mt19937 rng(8);
  std::uniform_real_distribution<double> u(-3, 3);
  for (int k = 0; k < 200; k++) {
    double n[3] = {u(rng), u(rng), u(rng)};
    // A random vector too short to give a normal is skipped.
    if (!VecUnitizeOrZero(n)) continue;
    PlaneFrame f;
    const double o[3] = {u(rng), u(rng), u(rng)};
    PlaneFrameFromOriginNormal(o, n, &f);
    double a[3], b[3];
    // Both ends are built from plane coordinates, so the edge lies in the plane of f, as a polygon
    // drawn flat in that frame needs.
    FrameUVToPoint(u(rng), u(rng), &f, a);
    FrameUVToPoint(u(rng), u(rng), &f, b);
    // The side count cycles through 3 to 9: k = 6 gives 9 and k = 7 gives 3 again. The 12 rows of
    // v below must hold the largest count.
    const int sides = 3 + k % 7;
    if (!PolygonFrameFromEdge(a, b, &f, 0, sides, &poly)) continue;
    double v[12][3];
    RegularPolygonPoints(&poly.frame, sides, poly.radius, v);
    ExpectNear3(v[0], a[0], a[1], a[2], 1e-9);
    ExpectNear3(v[1], b[0], b[1], b[2], 1e-9);
  }
}

TEST(Polygons, CircumscribedAboutACentre) {
  const double c[3] = {0, 0, 0}, m[3] = {1, 0, 0};
  PolygonRecord poly;
  ASSERT_EQ(CircumscribedPolygonFrame(c, m, &kWorldXY, 6, &poly), 1);
  // The second point is the middle of an edge, so its distance 1 is the inner radius; the corners
  // lie further out, at 1 / cos(30 degrees), about 1.155.
  EXPECT_NEAR(poly.radius, 1 / cos(DISPLAY_PI / 6), kTol);
  double v[6][3], mid[3];
  RegularPolygonPoints(&poly.frame, 6, poly.radius, v);
  MidPoint(v[0], v[5], mid);  // m is the middle of the edge v5-v0
  ExpectNear3(mid, 1, 0, 0);
  EXPECT_EQ(CircumscribedPolygonFrame(c, c, &kWorldXY, 6, &poly), 0);
  // Fewer than three sides make no polygon, and the radius formula breaks down there: cos(pi / 2)
  // is 0 for two sides, and pi / 0 has no value.
  EXPECT_EQ(CircumscribedPolygonFrame(c, m, &kWorldXY, 2, &poly), 0);
  EXPECT_EQ(CircumscribedPolygonFrame(c, m, &kWorldXY, 0, &poly), 0);
}

TEST(Frames, FromPoints) {
  const double p0[3] = {1, 1, 1}, p1[3] = {3, 1, 1}, p2[3] = {5, 4, 1}, p3[3] = {5, 1, 1};
  PlaneFrame f;
  // p0 is the origin and p1 gives the x axis. p2 - p0 = (4, 3, 0) only picks the side: without its
  // x part, (0, 1, 0) remains as the y axis.
  ASSERT_EQ(PlaneFrameFrom3Points(p0, p1, p2, &f), 1);
  ExpectNear3(f.xaxis, 1, 0, 0);
  ExpectNear3(f.yaxis, 0, 1, 0);
  EXPECT_EQ(PlaneFrameFrom3Points(p0, p1, p3, &f), 0);
  // The argument order differs from the call above: the origin is the second argument, p0, and the
  // point off the axis comes first.
  ASSERT_EQ(PlaneFrameFromOriginAndPoints(p2, p0, p1, &f), 1);
  ExpectNear3(f.origin, 1, 1, 1);
  ExpectNear3(f.yaxis, 0, 1, 0);
  double len = 0;
  const double top[3] = {1, 1, 4};
  ASSERT_EQ(AxisFrameAndLength(p0, top, &f, &len), 1);
  EXPECT_NEAR(len, 3, kTol);
  ExpectNear3(f.xaxis, 1, 0, 0);
  EXPECT_EQ(FrameFromAxisPoints(p0, p0, &f), 0);
}

TEST(Records, RectanglesBoxesAndCones) {
  const double c0[3] = {2, 3, 0}, c1[3] = {0, 0, 0};
  RectangleRecord rect;
  ASSERT_EQ(RectangleFrom2Corners(c0, c1, &kWorldXY, &rect), 1);
  // The origin stays at the first corner and the sizes are signed, so going from (2, 3) to (0, 0)
  // gives -2 and -3. Code that needs positive sizes must normalize first.
  EXPECT_NEAR(rect.width, -2, kTol);
  EXPECT_NEAR(rect.height, -3, kTol);
  NormalizeRectangleFrame(&rect);
  ExpectNear3(rect.frame.origin, 0, 0, 0);
  EXPECT_NEAR(rect.width, 2, kTol);
  double corners[4][3];
  RectangleCorners(&rect, corners);
  ExpectNear3(corners[2], 2, 3, 0);
  // The second corner must lie in the frame's plane; 1e-3 above it is already refused.
  const double lifted[3] = {0, 0, 1e-3};
  EXPECT_EQ(RectangleFrom2Corners(c0, lifted, &kWorldXY, &rect), 0);

  // The sizes run along x, y and the normal. Normalizing moves the origin to the low corner, (0,
  // -2, -3), and makes the sizes positive without changing the space covered.
  BoxRecord box = {kWorldXY, 1, -2, -3};
  NormalizeBoxFrame(&box);
  ExpectNear3(box.frame.origin, 0, -2, -3);
  BoundingBox bb;
  BoxFrameBoundingBox(&box, &bb);
  ExpectNear3(bb.min, 0, -2, -3);
  ExpectNear3(bb.max, 1, 0, 0);

  ConeRecord cone = {{{5, 5, 0}, {1, 0, 0}, {0, 1, 0}}, 2, 7};
  // The cone's frame sits at the centre of its base, so the box starts at 5 - 2 = 3 in x and y and
  // measures 2 * 2 = 4 across.
  ConeBaseBoxFrame(&cone, &box);
  ExpectNear3(box.frame.origin, 3, 3, 0);
  EXPECT_NEAR(box.width, 4, kTol);
  EXPECT_NEAR(box.length, 4, kTol);
  EXPECT_NEAR(box.height, 7, kTol);
  double apex[3];
  ConeApex(&cone, apex);
  ExpectNear3(apex, 5, 5, 7);
  SegmentRecord x, n;
  // A null pointer leaves out that axis's line; the other lines are one unit long from the origin.
  FrameAxisLines(&cone.frame, &x, nullptr, &n);
  ExpectNear3(n.end, 5, 5, 1);
  ExpectNear3(x.end, 6, 5, 0);
}

TEST(Projections, LinesPlanesAndFrames) {
  LineRecord line = {{0, 0, 0}, {2, 0, 0}};
  double p[3] = {3, 4, 0};
  EXPECT_NEAR(PointLineDistance(p, &line), 4, kTol);
  // The point is changed in place. The line has no ends: x = 3 lies beyond the 2 that defines it
  // and is not clamped.
  ProjectPointOntoLine(p, &line);
  ExpectNear3(p, 3, 0, 0);
  // A line this short has no usable direction, so the point stays exactly as it was (tolerance 0)
  // and the distance is reported as 0.
  const LineRecord shortLine = {{0, 0, 0}, {1e-4, 0, 0}};
  double q[3] = {1, 1, 1};
  ProjectPointOntoLine(q, &shortLine);
  ExpectNear3(q, 1, 1, 1, 0);
  EXPECT_EQ(PointLineDistance(q, &shortLine), 0);

  // A tilted frame: world -> frame -> world round trip and plane moves.
  PlaneFrame f;
  const double o[3] = {1, 2, 3}, n[3] = {0, 0.6, 0.8};
  PlaneFrameFromOriginNormal(o, n, &f);
  const double w[3] = {-2, 5, 7};
  double c[3], back[3];
  WorldToFrameCoords(&f, w, c);
  // The point keeps its coordinates while the frame changes. Mapped into the world frame, it must
  // therefore land on the frame coordinates c themselves.
  MapPointFrameToFrame(&f, w, &kWorldXY, back);
  ExpectNear3(back, c[0], c[1], c[2]);
  MapPointFrameToFrame(&kWorldXY, c, &f, back);
  ExpectNear3(back, w[0], w[1], w[2]);
  // The plane distance is signed and equals the third frame coordinate.
  EXPECT_NEAR(FramePlaneDistance(w, &f), c[2], kTol);
  double onPlane[3] = {w[0], w[1], w[2]};
  ProjectPointToFramePlane(onPlane, &f);
  EXPECT_NEAR(FramePlaneDistance(onPlane, &f), 0, kTol);
  MoveFramePlaneThroughPoint(&f, w);
  EXPECT_NEAR(FramePlaneDistance(w, &f), 0, kTol);

  const SegmentRecord axis = {{0, 0, 0}, {0, 0, 2}};
  double r[3] = {1, 1, 5};
  // The point drops along the axis into the plane through the segment's start, from z = 5 to z =
  // 0. A point on the axis would land on the start itself and is refused below.
  ASSERT_EQ(ProjectPointToLineNormalPlane(&axis, r), 1);
  ExpectNear3(r, 1, 1, 0);
  double onAxis[3] = {0, 0, 1};
  EXPECT_EQ(ProjectPointToLineNormalPlane(&axis, onAxis), 0);

  const double q0[3] = {0, 0, 0}, up[3] = {0, 0, 2};
  double below[3] = {1, 1, -0.5};
  // The signed product with up is -0.5 * 2 = -1, and the point moves by 2 * 1 * up, which is 4 in
  // z: -0.5 + 4 = 3.5. A normal of unit length would give 0.5.
  MirrorPointToPositiveSide(q0, up, below);
  ExpectNear3(below, 1, 1, 3.5);  // the normal's length 2 scales the move
  EXPECT_EQ(PointOnPositiveSide(q0, up, q0), 1);
}

TEST(Projections, LineThroughABox) {
  const BoundingBox box = {1, {0, 0, 0}, {1, 1, 1}};
  // The segment only sets the line and does not touch the box. The result lies on that line and
  // reaches 2 beyond the faces at x = 0 and x = 1.
  const SegmentRecord seg = {{-5, 0.5, 0.5}, {-4, 0.5, 0.5}};
  SegmentRecord out;
  ASSERT_EQ(LineSegmentThroughBox(&box, &seg, &out), 1);
  ExpectNear3(out.start, -2, 0.5, 0.5);
  ExpectNear3(out.end, 3, 0.5, 0.5);
  const SegmentRecord none = {{1, 1, 1}, {1, 1, 1}};
  EXPECT_EQ(LineSegmentThroughBox(&box, &none, &out), 0);
}

TEST(Screen2d, SegmentsAndBoxes) {
  const ScreenSegment dot = {3, 4, 3, 4}, seg = {0, 0, 10, 0};
  const double p[2] = {6, 8}, q[2] = {15, 3};
  // A segment without length is measured as a point: (6, 8) - (3, 4) = (3, 4), distance 5.
  EXPECT_NEAR(DistanceToScreenSegment(&dot, p), 5, kTol);
  EXPECT_NEAR(DistanceToScreenSegment(&seg, p), 8, kTol);
  // q lies past the end at x = 10, so the distance is taken to that end: (5, 3) gives sqrt(34).
  // The parameter 15 / 10 = 1.5 below goes past 1 for the same reason.
  EXPECT_NEAR(DistanceToScreenSegment(&seg, q), sqrt(34.0), kTol);
  EXPECT_NEAR(ScreenSegmentClosestParam(&seg, q), 1.5, kTol);  // not clamped
  EXPECT_EQ(ScreenSegmentClosestParam(&dot, q), 0);
  const Box2d a = {0, 0, 2, 2}, sharing = {2, 0, 4, 2}, apart = {2.5, 0, 4, 2}, in = {1, 1, 2, 2};
  // Boxes that share only the edge x = 2 still count as touching, not as disjoint.
  EXPECT_EQ(Boxes2dDisjoint(&a, &sharing), 0);
  EXPECT_EQ(Boxes2dDisjoint(&a, &apart), 1);
  // The inner box comes first, and it may touch the outer one's border, as here at (2, 2).
  EXPECT_EQ(Box2dContains(&in, &a), 1);
  EXPECT_EQ(Box2dContains(&sharing, &a), 0);
  const IntRect r1 = {0, 5, 3, 9}, r2 = {-2, 6, 1, 12};
  IntRect m;
  MergeScreenRects(&r1, &r2, &m);
  ExpectRect(m, -2, 5, 3, 12);
  // Zero gives 0 instead of infinity.
  EXPECT_EQ(SafeReciprocal(0.0), 0.0);
  EXPECT_EQ(SafeReciprocal(4.0), 0.25);
  // The second pair is a direction, not a second point: the line is x = 1, so (5, 3) lands on (1,
  // 3).
  LineRecord2d l = {{1, 1}, {0, 2}};
  double r[2] = {5, 3};
  ProjectPoint2dOntoLine(&l, r);
  EXPECT_NEAR(r[0], 1, kTol);
  EXPECT_NEAR(r[1], 3, kTol);
}

TEST(Corners, QuadrantsAndClasses) {
  const double c[3] = {0, 0, 0}, a[3] = {2, 0, 0}, b[3] = {0, 2, 0};
  // Quadrants count counterclockwise from the one between a and b. For the class, take the point's
  // shares of the side lengths: (0.5, -1.9) has 0.25 and 0.95, both at most 1, but their sum 1.2
  // is past the chord, so the class is 2.
  const struct {
    double p[3];
    int quadrant, cls;
  } cases[] = {
      {{0.5, 0.5, 0}, 0, 1},   // near the corner, inside the chord
      {{1.5, 1.5, 0}, 0, 2},   // beyond the chord, inside the square
      {{2.5, 0.5, 0}, 0, 0},   // beyond the side through A
      {{-0.5, 0.5, 0}, 1, 1},  // between -a and b
      {{-0.5, -0.5, 0}, 2, 1},
      {{0.5, -1.9, 0}, 3, 2},
  };
  for (const auto &k : cases) {
    EXPECT_EQ(CornerQuadrant(c, a, b, k.p), k.quadrant) << k.p[0] << "," << k.p[1];
    EXPECT_EQ(ClassifyPointInCorner(c, a, b, k.p), k.cls) << k.p[0] << "," << k.p[1];
  }
  double oa[3] = {2, 0, 0}, ob[3] = {0, 2, 0};
  const double p[3] = {-1, -1, 0};
  // Each direction is reversed if needed so that p falls between the two; only signs change, hence
  // the tolerance 0.
  OrientCornerDirections(c, oa, ob, p);
  ExpectNear3(oa, -2, 0, 0, 0);
  ExpectNear3(ob, 0, -2, 0, 0);
  const double zero[3] = {0, 0, 0};
  // A side without length gives quadrant 0, which is also a valid answer, so the result alone does
  // not reveal the degenerate case.
  EXPECT_EQ(CornerQuadrant(c, zero, b, p), 0);
  EXPECT_EQ(ClassifyPointInCorner(c, a, a, p), 0);
}

TEST(Rotation, VectorAboutAnAxis) {
  double v[3] = {1, 0, 0};
  // The axis has length 3 on purpose: only its direction may matter. A quarter turn about +z takes
  // x to y.
  const double z[3] = {0, 0, 3};
  VecRotateAboutAxis(v, z, DISPLAY_PI / 2);
  ExpectNear3(v, 0, 1, 0);
}

}  // namespace
