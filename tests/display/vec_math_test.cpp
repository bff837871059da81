// Tests of the vector, line and plane maths: the fixed tolerances at their
// edges, the plane and line crossings, boxes, and rotations checked against
// Rodrigues' formula.
#include <gtest/gtest.h>
#include <math.h>

#include <random>

#include "display/vec_math.h"
#include "display_test_util.h"

namespace {

// Checks the vector, line, plane, box and rotation routines in two ways: fixed inputs set just
// inside and just outside each tolerance or range limit, and seeded random inputs compared with a
// property or formula worked out separately. Many checks cover failure, pinning both the return
// code and whether the output is cleared or left alone. The tests share no state, and the
// generators have constant seeds, so a failing random case repeats on the next run.
constexpr double kTight = 1e-12;


// Three independent normal deviates give a direction with no preferred axis, which uniform
// components would not. Draws shorter than 1e-3 are repeated, so the final unitize never meets a
// vector it would refuse.
void RandomUnit(std::mt19937 &rng, double v[3]) {
  std::normal_distribution<double> n(0.0, 1.0);
  do {
    for (int k = 0; k < 3; k++) v[k] = n(rng);
  } while (VecLength(v) < 1e-3);
  VecUnitize(v);
}

TEST(Scalars, RoundToInt) {
  // Halves round away from zero, values beyond int32 saturate and NaN gives 0.
  const struct {
    double v;
    int32_t want;
  } cases[] = {{2.5, 3},         {-2.5, -3},        {-0.4, 0},
               {0.49, 0},        {1.5, 2},          {-1.5, -2},
               {1e300, INT32_MAX}, {-1e300, INT32_MIN}, {2147483646.6, INT32_MAX},
               {-2147483647.6, INT32_MIN}, {NAN, 0},
               // Sums that round up to the next integer, and the last values
               // on either side of each bound.
               {0.49999999999999994, 1}, {-0.49999999999999994, -1}, {-0.0, 0},
               {-0.5, -1},       {2147483646.49, 2147483646}, {2147483646.5, INT32_MAX},
               {-2147483647.49, -2147483647}, {-2147483647.5, INT32_MIN},
               {INFINITY, INT32_MAX}, {-INFINITY, INT32_MIN}, {4503599627370495.5, INT32_MAX}};
  for (const auto &c : cases) EXPECT_EQ(RoundToInt(c.v), c.want) << c.v;
}

TEST(Scalars, SnapToStep) {
  const struct {
    // Halves go upward here, unlike RoundToInt: 0.75 is 1.5 steps of 0.5 and becomes 2 steps,
    // while -0.75 is -1.5 steps and becomes -1 step, or -0.5. A step as small as 1e-12 gives 0
    // whatever the value.
    double step, value, want;
  } cases[] = {{0.5, 0.75, 1.0}, {0.5, 1e-10, 0.0}, {1e-12, 3.0, 0.0},
               {0.5, 0.7, 0.5},  {0.5, -0.75, -0.5}, {2.0, 7.1, 8.0}};
  for (const auto &c : cases) EXPECT_DOUBLE_EQ(SnapToStep(c.step, c.value), c.want) << c.value;
}

TEST(Vectors, ToleranceEdges) {
  // The limit itself counts as nonzero: 9e-11 is zero, 1e-10 is not.
  const double a[3] = {9e-11, 0, 0}, b[3] = {1e-10, 0, 0};
  EXPECT_EQ(VecIsZero(a), 1);
  EXPECT_EQ(VecIsZero(b), 0);
  // The loose test looks at components, not length: c is about 1.27e-6 long, yet passes because
  // each component is below 1e-6.
  const double c[3] = {9e-7, -9e-7, 0}, d[3] = {0, 0, -1e-6};
  EXPECT_EQ(VecIsZeroLoose(c), 1);
  EXPECT_EQ(VecIsZeroLoose(d), 0);
  const double p[3] = {1, 2, 3}, q[3] = {1.0002, 2, 3}, r[3] = {1.00005, 2, 3};
  EXPECT_EQ(PointsEqualLoose(p, q), 0);
  EXPECT_EQ(PointsEqualLoose(p, r), 1);
  EXPECT_EQ(PointsEqual(p, r), 0);
  // VecLength reports exactly 0 for this vector although it is 100 times the VecIsZero limit. A
  // length of 0 therefore does not imply that VecIsZero holds.
  const double tiny[3] = {1e-8, 0, 0};
  EXPECT_EQ(VecLength(tiny), 0.0);
  const double two[2] = {1e-8, 0};
  EXPECT_EQ(Vec2Length(two), 0.0);
  EXPECT_EQ(PointDistance(p, p), 0.0);
  const double p2[2] = {0, 0}, q2[2] = {3, 4};
  EXPECT_DOUBLE_EQ(PointDistance2d(p2, q2), 5.0);
  EXPECT_DOUBLE_EQ(Point2dDistanceSquared(p2, q2), 25.0);
}

TEST(Vectors, Unitize) {
  // On failure VecUnitize leaves its input as it was, while VecUnitizeOrZero below clears it.
  // Callers that ignore the return value get different vectors from the two.
  double v[3] = {1e-12, 0, 0};
  EXPECT_EQ(VecUnitize(v), 0);
  ExpectNear3(v, 1e-12, 0, 0, 0.0);
  double w[3] = {0, 3, 4};
  EXPECT_EQ(VecUnitize(w), 1);
  ExpectNear3(w, 0, 0.6, 0.8);
  double z[3] = {5e-11, 0, 0};
  EXPECT_EQ(VecUnitizeOrZero(z), 0);
  ExpectNear3(z, 0, 0, 0, 0.0);
  // This is far below the length that VecLength reports as 0, so unitizing must not take its
  // cutoff from VecLength.
  double u[3] = {2e-10, 0, 0};
  EXPECT_EQ(VecUnitizeOrZero(u), 1);
  ExpectNear3(u, 1, 0, 0);
  // Lengths whose squares overflow still give unit vectors; what is not
  // finite gives none.
  double far[3] = {0, 0, 1e300}, diag[3] = {-1e300, 1e300, 0};
  EXPECT_EQ(VecUnitizeOrZero(far), 1);
  ExpectNear3(far, 0, 0, 1);
  EXPECT_EQ(VecUnitize(diag), 1);
  ExpectNear3(diag, -sqrt(0.5), sqrt(0.5), 0);
  double nan3[3] = {NAN, 0, 0}, inf3[3] = {INFINITY, 1, 0};
  EXPECT_EQ(VecUnitizeOrZero(nan3), 0);
  ExpectNear3(nan3, 0, 0, 0, 0.0);
  EXPECT_EQ(VecUnitizeOrZero(inf3), 0);
  ExpectNear3(inf3, 0, 0, 0, 0.0);
  double t[2] = {1e-12, 0};
  Vec2Unitize(t);
  EXPECT_EQ(t[0], 1e-12);
  double s[2] = {-3, 4};
  Vec2Unitize(s);
  EXPECT_NEAR(s[0], -0.6, kTight);
  const double ones[3] = {1, 1, 1};
  EXPECT_EQ(VecCosAngle(ones, ones), 1.0);  // 3 clamped
}

TEST(Vectors, CrossAndCombinations) {
  const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
  double out[3];
  VecCross(x, y, out);
  ExpectNear3(out, 0, 0, 1);
  // The first argument is the base point, so the sum is x + 2x + 3y + 4z = (3, 3, 4).
  PointAddScaled3(x, x, 2, y, 3, z, 4, out);
  ExpectNear3(out, 3, 3, 4);
  VecAdd3(x, y, z, out);
  ExpectNear3(out, 1, 1, 1);
  double v[2] = {1, 0};
  Vec2Rotate(v, DISPLAY_PI / 2);
  EXPECT_NEAR(v[0], 0, kTight);
  EXPECT_NEAR(v[1], 1, kTight);
}

TEST(Frames, NormalToAxes) {
  // Axis-aligned normals have one fixed answer, not just some valid pair. In each row the cross
  // product of x and y is n, which is why y flips for the downward normal.
  const struct {
    double n[3], x[3], y[3];
  } cases[] = {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
               {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}},
               {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  for (const auto &c : cases) {
    double x[3], y[3];
    NormalToAxes(c.n, x, y);
    ExpectNear3(x, c.x[0], c.x[1], c.x[2]);
    ExpectNear3(y, c.y[0], c.y[1], c.y[2]);
  }
  // Random unit normals: a right-handed orthonormal pair with x x y = n.
  std::mt19937 rng(3);
  for (int k = 0; k < 500; k++) {
    double n[3], x[3], y[3], xy[3];
    RandomUnit(rng, n);
    // Random normals practically never fall exactly on the z axis, so every 50th is forced there,
    // pointing down when k is a multiple of 100 and up otherwise.
    if (k % 50 == 0) n[0] = n[1] = 0, n[2] = k % 100 ? 1 : -1;
    NormalToAxes(n, x, y);
    VecCross(x, y, xy);
    ExpectNear3(xy, n[0], n[1], n[2], 1e-12);
    EXPECT_NEAR(VecLength(x), 1.0, 1e-12);
    EXPECT_NEAR(x[0] * y[0] + x[1] * y[1] + x[2] * y[2], 0.0, 1e-12);
  }
}

TEST(Planes, LineAndRayCrossings) {
  const double o[3] = {0, 0, 0}, up[3] = {0, 0, 1};
  PlaneEquation z0;
  PlaneFromPointNormal(o, up, &z0);
  const double start[3] = {0, 0, 1};
  // A result of -2 means the plane lies behind the start, -1 that the ray is parallel to it, and 0
  // a hit. For direction (1, 1, -1) from height 1 the plane is reached after one whole direction,
  // at (1, 1, 0).
  const struct {
    double dir[3];
    int want;
    double at[3];
  } cases[] = {{{0, 0, 1}, -2, {0, 0, 0}}, {{1, 0, 0}, -1, {0, 0, 0}}, {{0, 0, -2}, 0, {0, 0, 0}},
               {{1, 1, -1}, 0, {1, 1, 0}}};
  for (const auto &c : cases) {
    LineRecord ray;
    for (int k = 0; k < 3; k++) ray.point[k] = start[k], ray.direction[k] = c.dir[k];
    // The nines show that a miss writes zeros to the output instead of leaving it alone.
    double hit[3] = {9, 9, 9};
    EXPECT_EQ(RayPlaneIntersection(&z0, &ray, hit), c.want);
    ExpectNear3(hit, c.at[0], c.at[1], c.at[2]);
  }
  // The line version accepts the plane behind the start.
  LineRecord back;
  const double b0[3] = {0, 0, 1}, b1[3] = {0, 0, 3};
  LineFromPoints(b0, b1, &back);
  double hit[3];
  EXPECT_EQ(LinePlaneIntersection(&z0, &back, hit), 0);
  ExpectNear3(hit, 0, 0, 0);
  double t = 42;
  LineRecord flat;
  const double f1[3] = {1, 0, 1};
  LineFromPoints(b0, f1, &flat);
  // Here 0 means no crossing, the opposite of LinePlaneIntersection, where 0 is success. The
  // parameter keeps its old value of 42.
  EXPECT_EQ(GetIntersectLinePlaneParam(&z0, &flat, &t), 0);
  EXPECT_EQ(t, 42);
}

TEST(Planes, PointsOnPlanes) {
  PlaneFrame f = {{0, 0, 2}, {1, 0, 0}, {0, 1, 0}};
  const double pts[3][3] = {{5, 5, 2}, {-1, 3, 2 + 9e-7}, {0, 0, 2}};
  EXPECT_EQ(PointsInFramePlane(pts, 3, &f), 1);
  // With no points the condition holds trivially, so the answer is yes.
  EXPECT_EQ(PointsInFramePlane(pts, 0, &f), 1);
  const double off[1][3] = {{0, 0, 2 + 2e-6}};
  EXPECT_EQ(PointsInFramePlane(off, 1, &f), 0);
  PlaneEquation pl;
  FramePlaneEquation(&f, &pl);
  EXPECT_DOUBLE_EQ(pl.c, 1.0);
  EXPECT_DOUBLE_EQ(pl.d, -2.0);
}

TEST(Lines2d, Crossings) {
  const double a[4] = {0, 0, 2, 0};
  // A segment is x0, y0, x1, y1. Touching at an end point counts as crossing; the missing one
  // passes x = 3, beyond a's end at x = 2, so only the unbounded lines meet there, at (3, 0).
  const double touching[4] = {1, 0, 1, 1}, missing[4] = {3, -1, 3, 1}, parallel[4] = {0, 1, 5, 1};
  EXPECT_EQ(Segments2dIntersect(a, touching), 1);
  EXPECT_EQ(Segments2dIntersect(a, missing), 0);
  EXPECT_EQ(Segments2dIntersect(a, parallel), 0);
  double p[2];
  ASSERT_EQ(Line2dIntersection(a, missing, p), 1);
  EXPECT_NEAR(p[0], 3, kTight);
  EXPECT_NEAR(p[1], 0, kTight);
  EXPECT_EQ(Line2dIntersection(a, parallel, p), 0);
}

TEST(Boxes, EmptyGrowAndClamp) {
  BoundingBox box;
  BoundingBoxOfPoints(nullptr, 0, &box);
  EXPECT_EQ(box.valid, 0);
  ExpectNear3(box.min, 0, 0, 0, 0);
  ExpectNear3(box.max, 0, 0, 0, 0);
  const double p[3] = {4, -5, 6};
  // The first point must replace the zeros of an invalid box, not merge with them, or the minimum
  // would come out as (0, -5, 0).
  GrowBoxByPoint(&box, p);
  EXPECT_EQ(box.valid, 1);
  ExpectNear3(box.min, 4, -5, 6, 0);
  ExpectNear3(box.max, 4, -5, 6, 0);
  const double q[3] = {1, 0, 7};
  GrowBoxByPoint(&box, q);
  ExpectNear3(box.min, 1, -5, 6, 0);
  ExpectNear3(box.max, 4, 0, 7, 0);
  const double r[3] = {0, -1, 7}, s[3] = {2, 2, 2};
  double c[3];
  ClampPointToBox(&box, r, c);
  ExpectNear3(c, 1, -1, 7, 0);
  ClampPointToBox(&box, s, c);
  ExpectNear3(c, 2, 0, 6, 0);
}

TEST(Boxes, CornersAndEdges) {
  BoundingBox box = {1, {0, 0, 0}, {1, 2, 3}};
  double c[8][3], e[24][3];
  BoxCorners(&box, c);
  ExpectNear3(c[0], 0, 0, 0, 0);
  // Corner numbers are not a binary count of the axes, since 7 would then be the maximum on all
  // three. Code that indexes corners depends on this order.
  ExpectNear3(c[2], 1, 0, 3, 0);
  ExpectNear3(c[7], 0, 2, 3, 0);
  BoxEdgeSegments(&box, e);
  // Each edge runs along one axis, with that axis's extent.
  const double extent[3] = {1, 2, 3};
  int perAxis[3] = {0, 0, 0};
  for (int i = 0; i < 12; i++) {
    // A zero-length edge would give moved = 0 and a diagonal 2 or more. The three extents differ,
    // so an edge with the wrong length for its axis is caught too.
    int axis = -1, moved = 0;
    for (int k = 0; k < 3; k++)
      if (e[2 * i][k] != e[2 * i + 1][k]) axis = k, moved++;
    ASSERT_EQ(moved, 1) << i;
    EXPECT_DOUBLE_EQ(fabs(e[2 * i][axis] - e[2 * i + 1][axis]), extent[axis]);
    perAxis[axis]++;
  }
  EXPECT_EQ(perAxis[0], 4);
  EXPECT_EQ(perAxis[1], 4);
  EXPECT_EQ(perAxis[2], 4);
}

// Rodrigues: v cos a + (k x v) sin a + k (k . v)(1 - cos a).
void Rodrigues(const double k[3], double a, const double v[3], double out[3]) {
  // The formula holds only for a unit k.
  double kv[3];
  VecCross(k, v, kv);
  const double d = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
  for (int i = 0; i < 3; i++) out[i] = v[i] * cos(a) + kv[i] * sin(a) + k[i] * d * (1 - cos(a));
}

TEST(Rotation, AboutAnAxis) {
  const double o[3] = {0, 0, 0}, z[3] = {0, 0, 1}, x[3] = {1, 0, 0};
  FramePairXform xf;
  ASSERT_NE(MakeRotationAboutAxis(o, z, DISPLAY_PI / 2, &xf), 0);
  double out[3];
  TransformPointByFramePair(x, out, &xf);
  ExpectNear3(out, 0, 1, 0);
  // Two equal points define no axis, and the call reports this with 0.
  EXPECT_EQ(MakeRotationAboutAxis(x, x, 1.0, &xf), 0);
  // Random axes through random points against Rodrigues' formula.
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> u(-5, 5);
  for (int k = 0; k < 300; k++) {
    double p0[3] = {u(rng), u(rng), u(rng)}, axis[3], p1[3], p[3] = {u(rng), u(rng), u(rng)};
    RandomUnit(rng, axis);
    // The scale runs from -24 to 26, so p1 may lie on either side of p0. The direction is taken
    // again from the two points because a reversed axis reverses the sense of the rotation.
    PointAddScaled(p0, axis, 1 + u(rng) * u(rng), p1);
    double d[3];
    VecFromTo(p0, p1, d);
    VecUnitize(d);  // the axis may point either way along the line
    const double angle = u(rng);
    ASSERT_NE(MakeRotationAboutAxis(p0, p1, angle, &xf), 0);
    TransformPointByFramePair(p, out, &xf);
    // Rodrigues' formula turns about a line through the origin, so the point is taken relative to
    // p0 and shifted back afterwards.
    double rel[3], want[3];
    VecFromTo(p0, p, rel);
    Rodrigues(d, angle, rel, want);
    VecAdd(p0, want, want);
    ExpectNear3(out, want[0], want[1], want[2], 1e-10);
  }
}

TEST(Angles, InAPlane) {
  const PlaneFrame xy = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const double c[3] = {0, 0, 0}, p1[3] = {1, 0, 0}, p2[3] = {0, -1, 0}, p3[3] = {0, 2, 0};
  double a = -1;
  ASSERT_EQ(AngleOfPointsInPlane(&xy, c, p1, p2, &a), 1);
  // Angles run counterclockwise from the first point over a full turn, so p2 at -90 degrees gives
  // 270.
  EXPECT_NEAR(a, 3 * DISPLAY_PI / 2, kTight);
  ASSERT_EQ(AngleOfPointsInPlane(&xy, c, p1, p3, &a), 1);
  EXPECT_NEAR(a, DISPLAY_PI / 2, kTight);
  const double lifted[3] = {0, 1, 1e-5};
  // Reset so that the last check can show that neither refusal, a point 1e-5 off the plane or one
  // equal to the centre, writes the angle.
  a = -1;
  EXPECT_EQ(AngleOfPointsInPlane(&xy, c, p1, lifted, &a), 0);
  EXPECT_EQ(AngleOfPointsInPlane(&xy, c, c, p2, &a), 0);
  EXPECT_EQ(a, -1);
}

TEST(Ortho, SnapsTheDirectionInTheFramePlane) {
  const PlaneFrame xy = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const double b[3] = {1, 1, 0};
  const double step = DISPLAY_PI / 4;
  struct Case {
    double angleDeg, len, lift;
    double wantDeg;
  };
  // In steps of 45 degrees, -100 is -2.2 steps and snaps to -2, or -90, while 359 snaps to 8
  // steps, a full turn, and so to 0.
  const Case cases[] = {{40, 2, 0.5, 45}, {-100, 3, 0, -90}, {170, 1, -2, 180}, {359, 1, 0, 0}};
  for (const Case &c : cases) {
    const double a = c.angleDeg * DISPLAY_PI / 180, w = c.wantDeg * DISPLAY_PI / 180;
    double q[3] = {b[0] + c.len * cos(a), b[1] + c.len * sin(a), c.lift};
    ApplyOrthoAngle(q, b, step, &xy);
    // The foot of the picked point on the snapped direction, in the plane.
    const double t = c.len * cos(a - w);
    // For the first case t = 2 cos 5° = 1.992, so q lands near (2.409, 2.409, 0): the length
    // shrinks by the projection and the lift of 0.5 is dropped.
    ExpectNear3(q, b[0] + t * cos(w), b[1] + t * sin(w), 0, 1e-12);
  }
  // Directly above the base point, so its offset within the plane is zero; even the height of 5 is
  // kept.
  double same[3] = {1, 1, 5};
  ApplyOrthoAngle(same, b, step, &xy);
  ExpectNear3(same, 1, 1, 5, 0);  // no direction: left as it is
}

}  // namespace
