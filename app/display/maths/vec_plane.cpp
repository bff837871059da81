// vec_plane.cpp: plane equations and frames, lines and their crossings with
// planes and with each other in 2-D, the in-plane angle of two points and
// the ortho constraint of point input.
#include <math.h>

#include "display/vec_math.h"
#include "vec_internal.h"

// d is chosen so that the equation gives 0 at p. The normal is stored as passed, so the equation
// gives a true distance only for a unit n: n = (0,0,1) through z = 3 has d = -3, and a point at z
// = 5 gives 2.
void PlaneFromPointNormal(const double p[3], const double n[3], PlaneEquation *out) {
  out->a = n[0];
  out->b = n[1];
  out->c = n[2];
  out->d = -Dot3(n, p);
}

void FramePlaneEquation(const PlaneFrame *f, PlaneEquation *out) {
  double n[3];
  VecCross(f->xaxis, f->yaxis, n);
  // A unit normal makes the equation's value a distance, which PLANE_ON_TOL is compared with in
  // PointsOnPlaneEquation.
  VecUnitize(n);
  PlaneFromPointNormal(f->origin, n, out);
}

int PointsOnPlaneEquation(const double (*pts)[3], int32_t count, const PlaneEquation *pl) {
  for (int32_t i = 0; i < count; i++)
    if (fabs(PlaneValue(pl->a, pl->b, pl->c, pl->d, pts[i])) > PLANE_ON_TOL) return 0;
  return 1;
}

int PointsInFramePlane(const double (*pts)[3], int32_t count, const PlaneFrame *f) {
  PlaneEquation pl;
  FramePlaneEquation(f, &pl);
  return PointsOnPlaneEquation(pts, count, &pl);
}

// The axes form a right-handed set with n, so x cross y points along n; the rotation and angle
// code relies on that for its sense of turning.
void NormalToAxes(const double n[3], double x[3], double y[3]) {
  // (n + z) x n = (-n.y, n.x, 0): perpendicular to n and horizontal, unless
  // n lies along the z axis.
  double xa[3] = {-n[1], n[0], 0.0}, ya[3];
  // A nearly vertical n is treated as exactly vertical, since the direction of such a short xa
  // would be mostly rounding noise.
  if (VecIsZeroLoose(xa)) {
    xa[0] = 1.0;
    xa[1] = xa[2] = 0.0;
    ya[0] = ya[2] = 0.0;
    // The sign of y follows n: for n = (0,0,-1), y is (0,-1,0) and x cross y is again (0,0,-1).
    ya[1] = n[2] >= 0.0 ? 1.0 : -1.0;
  } else {
    VecUnitize(xa);
    VecCross(n, xa, ya);
    VecUnitize(ya);
  }
  // Either output may be null when only the other axis is wanted.
  if (x) Copy3(xa, x);
  if (y) Copy3(ya, y);
}

void PlaneFrameFromOriginNormal(const double origin[3], const double n[3], PlaneFrame *out) {
  Copy3(origin, out->origin);
  NormalToAxes(n, out->xaxis, out->yaxis);
}

void FrameFromOriginNormalFull(const double origin[3], const double n[3], FullFrame *out) {
  Copy3(origin, out->origin);
  NormalToAxes(n, out->xaxis, out->yaxis);
  // The normal is copied without normalizing, so zaxis is a unit vector only if n was.
  Copy3(n, out->zaxis);
}

void LineFromPoints(const double a[3], const double b[3], LineRecord *out) {
  Copy3(a, out->point);
  // The direction keeps the full length from a to b, so parameter 0 is a and parameter 1 is b.
  VecFromTo(a, b, out->direction);
}

void Line2dFromPoints(const double a[2], const double b[2], LineRecord2d *out) {
  out->point[0] = a[0];
  out->point[1] = a[1];
  Vec2FromTo(a, b, out->direction);
}

int GetIntersectLinePlaneParam(const PlaneEquation *pl, const LineRecord *line, double *t) {
  const double n[3] = {pl->a, pl->b, pl->c};
  // Solves n.(point + t * direction) + d = 0. For the plane z = 3 and a line from z = 1 with
  // direction (0,0,4), t is -(1 - 3) / 4 = 0.5.
  const double den = Dot3(n, line->direction);
  // den grows with the length of the direction, so the tolerance is not a pure angle. t is left
  // unset on this return.
  if (fabs(den) < LINE_PLANE_PARALLEL_TOL) return 0;
  *t = -(Dot3(n, line->point) + pl->d) / den;
  return 1;
}

// Success is 0 and failure -1 here, the reverse of the 1 and 0 of GetIntersectLinePlaneParam.
int LinePlaneIntersection(const PlaneEquation *pl, const LineRecord *line, double out[3]) {
  double t;
  if (!GetIntersectLinePlaneParam(pl, line, &t)) {
    out[0] = out[1] = out[2] = 0.0;
    return -1;
  }
  PointAddScaled(line->point, line->direction, t, out);
  return 0;
}

int RayPlaneIntersection(const PlaneEquation *pl, const LineRecord *line, double out[3]) {
  double t;
  const int parallel = !GetIntersectLinePlaneParam(pl, line, &t);
  // parallel is tested first because t has no value in that case. A crossing behind the start
  // gives -2, and one exactly at the start counts as a hit.
  if (parallel || t < 0.0) {
    out[0] = out[1] = out[2] = 0.0;
    return parallel ? -1 : -2;
  }
  PointAddScaled(line->point, line->direction, t, out);
  return 0;
}

// Parameters s on a and t on b of the crossing of the lines a and b, each
// given as (x0, y0, x1, y1); 0 when they are parallel within DET2D_TOL.
static int LineParams2d(const double a[4], const double b[4], double *s, double *t) {
  const double dax = a[2] - a[0], day = a[3] - a[1];
  const double dbx = b[2] - b[0], dby = b[3] - b[1];
  // For a = (0,0,2,2) and b = (0,2,2,0) det is 8, ex is 0 and ey is 2, so s and t are both 0.5 and
  // the crossing is (1,1).
  const double det = dbx * day - dby * dax;
  if (fabs(det) < DET2D_TOL) return 0;
  const double ex = b[0] - a[0], ey = b[1] - a[1];
  *s = (ey * dbx - ex * dby) / det;
  *t = (ey * dax - ex * day) / det;
  return 1;
}

// The lines are unbounded: s may fall outside 0 to 1, and the crossing then lies beyond the given
// end points.
int Line2dIntersection(const double a[4], const double b[4], double out[2]) {
  double s, t;
  if (!LineParams2d(a, b, &s, &t)) return 0;
  out[0] = a[0] + s * (a[2] - a[0]);
  out[1] = a[1] + s * (a[3] - a[1]);
  return 1;
}

int Segments2dIntersect(const double a[4], const double b[4]) {
  double s, t;
  if (!LineParams2d(a, b, &s, &t)) return 0;
  // The ends are included, so segments that merely touch do intersect.
  return s >= 0.0 && s <= 1.0 && t >= 0.0 && t <= 1.0;
}

int AngleOfPointsInPlane(const PlaneFrame *f, const double c[3], const double p1[3],
                         const double p2[3], double *angle) {
  const double pts[3][3] = {{c[0], c[1], c[2]}, {p1[0], p1[1], p1[2]}, {p2[0], p2[1], p2[2]}};
  if (!PointsInFramePlane(pts, 3, f)) return 0;
  // A point on the centre gives no direction to measure; angle is not written on either return of
  // 0.
  if (PointsEqual(p1, c) || PointsEqual(p2, c)) return 0;
  double u1[3], u2[3], d2[3];
  VecFromTo(c, p1, u1);
  VecFromTo(c, p2, d2);
  Copy3(d2, u2);
  VecUnitize(u1);
  VecUnitize(u2);
  double a = acos(VecCosAngle(u1, u2));
  double n[3], m[3];
  VecCross(f->xaxis, f->yaxis, n);
  VecUnitize(n);
  VecCross(n, u1, m);
  VecUnitize(m);
  // acos covers only half a turn. m is u1 turned a quarter about the normal, so a negative product
  // puts p2 in the other half: with p1 on x and p2 on -y, acos gives pi/2 and the result is
  // 3*pi/2.
  if (Dot3(m, d2) < 0.0) a = DISPLAY_TWO_PI - a;
  *angle = a;
  return 1;
}

// Moves q onto the nearest allowed direction from b. The sign of step selects how the angle is
// counted, and any offset of q from the plane through b is dropped, because only the two in-plane
// components are put back.
void ApplyOrthoAngle(double q[3], const double b[3], double step, const PlaneFrame *f) {
  double d[3];
  VecFromTo(b, q, d);
  const double X = Dot3(d, f->xaxis), Y = Dot3(d, f->yaxis);
  double u[2] = {X, Y};
  if (Vec2Length(u) == 0.0) return;  // too short to have a direction
  Vec2Unitize(u);
  const double east[2] = {1.0, 0.0};
  double a = acos(Vec2CosAngle(u, east));
  if (step > 0.0) {
    if (Y < 0.0) a = DISPLAY_TWO_PI - a;  // a in [0, 2*pi)
    a = SnapToStep(step, a);
    // Rounding up can pass a full turn when the step does not divide it: with 100-degree steps,
    // 350 snaps to 400 and is reset to 0.
    if (a > DISPLAY_TWO_PI) a = 0.0;
  } else {
    // The same direction is counted the negative way here: 90 degrees above x becomes -270, and 90
    // below becomes -90. A step of 0 also comes this way, and SnapToStep then gives 0, the x
    // direction.
    a = Y > 0.0 ? a - DISPLAY_TWO_PI : -a;  // a in (-2*pi, 0]
    a = SnapToStep(step, a);
    if (a < -DISPLAY_TWO_PI) a = 0.0;
  }
  const double ca = cos(a), sa = sin(a);
  // The point is projected, not rotated, so its distance from b usually shrinks: (3,1) snapped to
  // the x direction becomes (3,0).
  const double t = X * ca + Y * sa;  // foot of (X, Y) on the snapped direction
  PointAddScaled2(b, f->xaxis, t * ca, f->yaxis, t * sa, q);
}
