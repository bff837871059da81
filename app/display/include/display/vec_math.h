// vec_math.h: the application's own small vector library: 3-D and 2-D
// vectors of doubles, plane equations, plane frames, lines, 3-D boxes and the
// frame-pair transform used for rotations.
//
// Conventions: a point or vector is three doubles (a 2-D one two doubles);
// inputs come first and results go through the output pointer given last, or
// change the first argument in place where it says so.  Component-wise
// operations may write over an input; VecCross may not.  Angles are radians,
// counterclockwise seen against a plane's normal.  Zero and equality tests
// are per component against the absolute tolerances of display_const.h.
#ifndef ZT_DISPLAY_VEC_MATH_H
#define ZT_DISPLAY_VEC_MATH_H

#include <math.h>
#include <stdint.h>

#include "display/display_const.h"

// The plane a*x + b*y + c*z + d = 0; (a, b, c) is the normal it was built
// from (unit wherever this library builds it).
struct PlaneEquation {
  double a, b, c, d;
};

// A plane with a right-handed orthonormal pair of axes; its normal is
// xaxis x yaxis.
struct PlaneFrame {
  double origin[3];
  double xaxis[3];
  double yaxis[3];
};

// A PlaneFrame followed by its normal.
struct FullFrame {
  double origin[3];
  double xaxis[3];
  double yaxis[3];
  double zaxis[3];
};

// A line through point along direction (end - start, not unit).
struct LineRecord {
  double point[3];
  double direction[3];
};

struct LineRecord2d {
  double point[2];
  double direction[2];
};

// valid = 0 while the box holds no point; min and max are then the origin.
struct BoundingBox {
  int32_t valid;
  double min[3];
  double max[3];
};

// Maps a point's coordinates in the source frame to the same coordinates in
// the target frame.
struct FramePairXform {
  PlaneFrame source;
  PlaneFrame target;
};

// ---- Scalars ----

// Nearest int32, halves away from zero (2.5 -> 3, -2.5 -> -3).  Values
// beyond the int32 range saturate; NaN gives 0.  Inline: the renderers
// round every projected corner and span end with it.
inline int32_t RoundToInt(double v) {
  // trunc(v + 0.5) above 0, -trunc(0.5 - v) at or below it: the sum is at
  // least 0.5, so the conversion's own truncation gives trunc, and the sum
  // reaches a bound exactly when its truncation does.  Saturate before
  // converting: a double outside the int32 range is undefined.
  if (v > 0.0) {
    const double s = v + 0.5;
    return s >= 2147483647.0 ? INT32_MAX : (int32_t)s;
  }
  if (!(v <= 0.0)) return 0;
  const double s = 0.5 - v;
  return s >= 2147483648.0 ? INT32_MIN : -(int32_t)s;
}
// The multiple of step nearest to value, ties to the larger multiple; 0 when
// |value| < SNAP_VALUE_MIN or |step| < SNAP_STEP_MIN.
double SnapToStep(double step, double value);

// ---- 3-D vectors ----

// out = b - a.
void VecFromTo(const double a[3], const double b[3], double out[3]);
// out = a + b (VecAdd and PointAddVec are one operation under two names).
void VecAdd(const double a[3], const double b[3], double out[3]);
void PointAddVec(const double a[3], const double b[3], double out[3]);
// out = a + b + c.
void VecAdd3(const double a[3], const double b[3], const double c[3], double out[3]);
// out = p + t*v.
void PointAddScaled(const double p[3], const double v[3], double t, double out[3]);
// out = p + s*u + t*v.
void PointAddScaled2(const double p[3], const double u[3], double s, const double v[3],
                     double t, double out[3]);
// out = p + a*u + b*v + c*w.
void PointAddScaled3(const double p[3], const double u[3], double a, const double v[3],
                     double b, const double w[3], double c, double out[3]);
// In place v = s*v.
void VecScale(double v[3], double s);
// In place v = -v.
void VecNegate(double v[3]);
// out = a x b; out must be neither a nor b.
void VecCross(const double a[3], const double b[3], double out[3]);
// Length of v; 0 when its squared length is below VEC_LENGTH_MIN_SQ.
double VecLength(const double v[3]);
// In place v = v / |v| (a vector too long to square is scaled down first).
// Returns 1, or 0 with v unchanged when the squared length is below
// VEC_UNITIZE_MIN_SQ or v is not finite; the console is then told
// "normalize failure 1 - dist = ..." with the squared length and the
// components.
int VecUnitize(double v[3]);
// Returns 0 and sets v to (0, 0, 0) when VecIsZero(v) or v cannot be
// unitized; otherwise unitizes v and returns 1.
int VecUnitizeOrZero(double v[3]);
// Dot product of two unit vectors clamped to [-1, 1], ready for acos.
double VecCosAngle(const double a[3], const double b[3]);
// 1 when every component's absolute value is below VEC_ZERO_TOL, else 0.
int VecIsZero(const double v[3]);
// 1 when every component's absolute value is below VEC_ZERO_LOOSE_TOL, else 0.
int VecIsZeroLoose(const double v[3]);
// Distance of a and b; 0 unless the squared distance is positive.
double PointDistance(const double a[3], const double b[3]);
// 1 when every coordinate differs by less than VEC_ZERO_TOL, else 0.
int PointsEqual(const double a[3], const double b[3]);
// 1 when every coordinate differs by less than POINT_EQUAL_LOOSE_TOL, else 0.
int PointsEqualLoose(const double a[3], const double b[3]);

// ---- 2-D vectors ----

// out = b - a.
void Vec2FromTo(const double a[2], const double b[2], double out[2]);
// In place v = s*v.
void Vec2Scale(double v[2], double s);
// Length of v; 0 when its squared length is below VEC_LENGTH_MIN_SQ.
double Vec2Length(const double v[2]);
// In place v = v / |v| when the squared length and the length are both at
// least VEC_UNITIZE_MIN_SQ; otherwise v is left as it is.
void Vec2Unitize(double v[2]);
// Dot product of two unit vectors clamped to [-1, 1].
double Vec2CosAngle(const double a[2], const double b[2]);
// In place counterclockwise rotation by angle.
void Vec2Rotate(double v[2], double angle);
// 1 when both components are below VEC_ZERO_TOL in absolute value, else 0.
int Vec2IsZero(const double v[2]);
// 1 when both components are below VEC_ZERO_LOOSE_TOL in absolute value, else 0.
int Vec2IsZeroLoose(const double v[2]);
// Distance of a and b; 0 unless the squared distance is positive.
double PointDistance2d(const double a[2], const double b[2]);
// Squared distance of a and b.
double Point2dDistanceSquared(const double a[2], const double b[2]);
// 1 when both coordinates differ by less than VEC_ZERO_TOL, else 0.
int Points2dEqual(const double a[2], const double b[2]);
// 1 when both coordinates differ by less than POINT_EQUAL_LOOSE_TOL, else 0.
int Points2dEqualLoose(const double a[2], const double b[2]);

// ---- Planes, frames and lines ----

// out = {n.x, n.y, n.z, -(n . p)}; n is not normalised.
void PlaneFromPointNormal(const double p[3], const double n[3], PlaneEquation *out);
// The plane through f.origin with normal unit(f.xaxis x f.yaxis).
void FramePlaneEquation(const PlaneFrame *f, PlaneEquation *out);
// 1 when every point has |a*x + b*y + c*z + d| <= PLANE_ON_TOL (also for
// count 0); else 0.
int PointsOnPlaneEquation(const double (*pts)[3], int32_t count, const PlaneEquation *pl);
// PointsOnPlaneEquation with the frame's plane.
int PointsInFramePlane(const double (*pts)[3], int32_t count, const PlaneFrame *f);
// A right-handed unit pair (x, y) with x x y = n for the unit normal n;
// either output may be null.
void NormalToAxes(const double n[3], double x[3], double y[3]);
// out = {origin, the axes of NormalToAxes(n)}.
void PlaneFrameFromOriginNormal(const double origin[3], const double n[3], PlaneFrame *out);
// out = {origin, the axes of NormalToAxes(n), n}.
void FrameFromOriginNormalFull(const double origin[3], const double n[3], FullFrame *out);
// out = {a, b - a}.
void LineFromPoints(const double a[3], const double b[3], LineRecord *out);
// out = {a, b - a} in 2-D.
void Line2dFromPoints(const double a[2], const double b[2], LineRecord2d *out);
// The parameter t of the line's crossing with the plane.  Returns 1; 0 with
// t untouched when |n . direction| < LINE_PLANE_PARALLEL_TOL.
int GetIntersectLinePlaneParam(const PlaneEquation *pl, const LineRecord *line, double *t);
// The line's crossing with the plane.  Returns 0 with the point, or -1 with
// (0, 0, 0) when the line is parallel to the plane.
int LinePlaneIntersection(const PlaneEquation *pl, const LineRecord *line, double out[3]);
// As LinePlaneIntersection for the ray from line.point along direction:
// 0 with the point; -1 and (0, 0, 0) when parallel; -2 and (0, 0, 0) when
// the plane lies behind the ray's start (t < 0).
int RayPlaneIntersection(const PlaneEquation *pl, const LineRecord *line, double out[3]);
// Crossing of the infinite 2-D lines a and b, each given by two points
// (x0, y0, x1, y1).  Returns 1 with the point, 0 when the determinant is
// below DET2D_TOL in absolute value.
int Line2dIntersection(const double a[4], const double b[4], double out[2]);
// 1 when the 2-D segments a and b (x0, y0, x1, y1) cross or touch, ends
// included; 0 when they miss or are parallel within DET2D_TOL.
int Segments2dIntersect(const double a[4], const double b[4]);
// The counterclockwise angle in [0, 2*pi) about the frame's normal from
// p1 - c to p2 - c.  Returns 1; 0 with angle untouched when c, p1 or p2 lies
// off the frame's plane by more than PLANE_ON_TOL or p1 or p2 equals c.
int AngleOfPointsInPlane(const PlaneFrame *f, const double c[3], const double p1[3],
                         const double p2[3], double *angle);
// Ortho constraint: turns the direction from b to q (in place) to the
// nearest multiple of step in the frame's plane through b; q keeps its
// distance along the new direction and loses its part off that plane.
void ApplyOrthoAngle(double q[3], const double b[3], double step, const PlaneFrame *f);

// ---- Bounding boxes ----

// count > 0: min and max of the points, valid = 1; count <= 0: both corners
// at the origin, valid = 0.
void BoundingBoxOfPoints(const double (*pts)[3], int32_t count, BoundingBox *out);
// An invalid box becomes the point (valid = 1); a valid one grows to take it.
void GrowBoxByPoint(BoundingBox *box, const double p[3]);
// Per coordinate: min when p < min, max when p >= max, else p.
void ClampPointToBox(const BoundingBox *box, const double p[3], double out[3]);
// The eight corners: c0 .. c3 on the face y = min at (x, z) = (min, min),
// (max, min), (max, max), (min, max); c4 .. c7 the same on the face y = max.
void BoxCorners(const BoundingBox *box, double out[8][3]);
// The twelve edges as point pairs: c0-c1, c1-c2, c2-c3, c3-c0, c4-c5, c5-c6,
// c6-c7, c7-c4, c0-c4, c1-c5, c2-c6, c3-c7.
void BoxEdgeSegments(const BoundingBox *box, double out[24][3]);

// ---- Rotation about an axis ----

// The rotation by angle about the line from p0 towards p1 (right-hand rule).
// Returns 1; 0 when p1 - p0 is zero by VecIsZero.
int MakeRotationAboutAxis(const double p0[3], const double p1[3], double angle,
                          FramePairXform *out);
// out = the point with p's source-frame coordinates taken in the target frame.
void TransformPointByFramePair(const double p[3], double out[3], const FramePairXform *xf);

#endif
