// geom_distance.cpp: distances and projections against lines, planes and
// frames, 2-D screen helpers and the line-through-box segment.
#include <math.h>

#include "display/geom_util.h"
#include "vec_internal.h"

// The parameter of p's foot on the line {q, d}; false when d . d is below
// GEOM_DEGENERATE_TOL.
static bool FootParam(const double p[3], const double q[3], const double d[3], double *t) {
  // Compares the squared length with the tolerance. Since t counts multiples of d, d need not be
  // unit: q = (0,0,0), d = (2,0,0), p = (6,1,0) give t = 12/4 = 3 and the foot (6,0,0).
  const double dd = Dot3(d, d);
  if (dd < GEOM_DEGENERATE_TOL) return false;
  double v[3];
  VecFromTo(q, p, v);
  *t = Dot3(v, d) / dd;
  return true;
}

// Leaves p unchanged when the direction is too short to divide by.
void ProjectPointOntoLine(double p[3], const LineRecord *line) {
  double t;
  if (FootParam(p, line->point, line->direction, &t))
    PointAddScaled(line->point, line->direction, t, p);
}

// The segment only defines the infinite line, so the foot can land beyond either end.
void ProjectPointOntoSegmentLine(double p[3], const SegmentRecord *seg) {
  LineRecord line;
  LineFromPoints(seg->start, seg->end, &line);
  ProjectPointOntoLine(p, &line);
}

double PointLineDistance(const double p[3], const LineRecord *line) {
  double t;
  // A direction too short to project on yields 0.0, the same result as a point on the line.
  if (!FootParam(p, line->point, line->direction, &t)) return 0.0;
  double foot[3];
  PointAddScaled(line->point, line->direction, t, foot);
  return PointDistance(p, foot);
}

double PointToSegmentLineDistance(const double p[3], const SegmentRecord *seg) {
  LineRecord line;
  LineFromPoints(seg->start, seg->end, &line);
  return PointLineDistance(p, &line);
}

int SegmentOnLine(const double a[3], const double b[3], const SegmentRecord *seg, double tol) {
  LineRecord line;
  LineFromPoints(a, b, &line);
  // The test is strict, so a tol of 0 rejects even an exact fit. The segment may lie outside the
  // stretch from a to b.
  return PointLineDistance(seg->start, &line) < tol && PointLineDistance(seg->end, &line) < tol;
}

void ProjectPoint2dOntoLine(const LineRecord2d *line, double p[2]) {
  const double *q = line->point, *d = line->direction;
  const double dd = Dot2(d, d);
  // Here p collapses onto the line's point, unlike the 3-D projection, which leaves p alone.
  if (dd < GEOM_DEGENERATE_TOL) {
    p[0] = q[0];
    p[1] = q[1];
    return;
  }
  const double t = ((p[0] - q[0]) * d[0] + (p[1] - q[1]) * d[1]) / dd;
  p[0] = q[0] + t * d[0];
  p[1] = q[1] + t * d[1];
}

// The result is not clamped: for (0,0) to (10,0) and p = (15,3) it is 150/100 = 1.5, past the end.
double ScreenSegmentClosestParam(const ScreenSegment *s, const double p[2]) {
  const double dx = (double)s->x1 - s->x0, dy = (double)s->y1 - s->y0;
  const double dd = dx * dx + dy * dy;
  if (dd < GEOM_DEGENERATE_TOL) return 0.0;
  return ((p[0] - s->x0) * dx + (p[1] - s->y0) * dy) / dd;
}

double DistanceToScreenSegment(const ScreenSegment *s, const double p[2]) {
  const double a[2] = {(double)s->x0, (double)s->y0};
  const double dx = (double)s->x1 - s->x0, dy = (double)s->y1 - s->y0;
  const double dd = dx * dx + dy * dy;
  if (dd < VEC_LENGTH_MIN_SQ) return PointDistance2d(a, p);
  double t = ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / dd;
  // Clamping makes an end point the nearest point once the foot falls outside: a t of 1.5 becomes
  // 1.
  t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
  const double q[2] = {a[0] + t * dx, a[1] + t * dy};
  return PointDistance2d(q, p);
}

void FrameNormal(const PlaneFrame *f, double out[3]) {
  VecCross(f->xaxis, f->yaxis, out);
  VecUnitize(out);
}

void ProjectPointToFramePlane(double p[3], const PlaneFrame *f) {
  double n[3], v[3];
  FrameNormal(f, n);
  VecFromTo(f->origin, p, v);
  // The signed height above the plane is taken off along the unit normal; p is both input and
  // output.
  PointAddScaled(p, n, -Dot3(v, n), p);
}

double PointPlaneDistance(const double p[3], const PlaneEquation *pl) {
  return PlaneValue(pl->a, pl->b, pl->c, pl->d, p);
}

double FramePlaneDistance(const double p[3], const PlaneFrame *f) {
  PlaneEquation pl;
  FramePlaneEquation(f, &pl);
  return PointPlaneDistance(p, &pl);
}

// Signed, and scaled by the length of n: it is a true distance only for unit n, while the sign
// holds for any nonzero length.
double PointNormalPlaneDistance(const double p[3], const double q[3], const double n[3]) {
  double v[3];
  VecFromTo(q, p, v);
  return Dot3(v, n);
}

double FrameXPlaneDistance(const double p[3], const PlaneFrame *f) {
  return PointNormalPlaneDistance(p, f->origin, f->xaxis);
}

double FrameYPlaneDistance(const double p[3], const PlaneFrame *f) {
  return PointNormalPlaneDistance(p, f->origin, f->yaxis);
}

void WorldToFrameCoords(const PlaneFrame *f, const double p[3], double out[3]) {
  double n[3];
  FrameNormal(f, n);
  // x and y wait in locals until p has been read for the last time, so out may be the same array
  // as p.
  const double x = FrameXPlaneDistance(p, f), y = FrameYPlaneDistance(p, f);
  out[2] = PointNormalPlaneDistance(p, f->origin, n);
  out[0] = x;
  out[1] = y;
}

void MapPointFrameToFrame(const PlaneFrame *a, const double p[3], const PlaneFrame *b,
                          double out[3]) {
  double c[3], n[3];
  // The coordinates in a, height included, are reused unchanged in b. With equal axes and b's
  // origin 10 further along x, (1,2,3) maps to (11,2,3).
  WorldToFrameCoords(a, p, c);
  FrameNormal(b, n);
  PointAddScaled3(b->origin, b->xaxis, c[0], b->yaxis, c[1], n, c[2], out);
}

void FrameUVToPoint(double u, double v, const PlaneFrame *f, double out[3]) {
  PointAddScaled2(f->origin, f->xaxis, u, f->yaxis, v, out);
}

void MoveFramePlaneThroughPoint(PlaneFrame *f, const double p[3]) {
  double n[3];
  FrameNormal(f, n);
  const double d = PointNormalPlaneDistance(p, f->origin, n);
  // The origin slides only along the normal, so the axes and its in-plane position stay as they
  // were.
  PointAddScaled(f->origin, n, d, f->origin);
}

int ProjectPointToLineNormalPlane(const SegmentRecord *seg, double p[3]) {
  double d[3], v[3], x[3];
  VecFromTo(seg->start, seg->end, d);
  VecFromTo(seg->start, p, v);
  VecCross(d, v, x);
  // Runs before the division by d . d, and also refuses a p on the segment's line, which would
  // collapse onto the start point. On refusal p is unchanged.
  if (VecIsZero(d) || VecIsZero(v) || VecIsZero(x)) return 0;
  PointAddScaled(p, d, -Dot3(v, d) / Dot3(d, d), p);
  return 1;
}

int SegmentInFramePlane(const SegmentRecord *seg, const PlaneFrame *f) {
  const double ends[2][3] = {{seg->start[0], seg->start[1], seg->start[2]},
                             {seg->end[0], seg->end[1], seg->end[2]}};
  return PointsInFramePlane(ends, 2, f);
}

int PointOnPositiveSide(const double q[3], const double n[3], const double p[3]) {
  // Points on the plane count as positive, so SweepTo reads a point along the x axis as angle 0
  // rather than a full turn.
  return PointNormalPlaneDistance(p, q, n) >= 0.0;
}

void MirrorPointToPositiveSide(const double q[3], const double n[3], double p[3]) {
  const double d = PointNormalPlaneDistance(p, q, n);
  // Moving by -2d along a unit n turns d = -3 into +3; another length of n would not give a mirror
  // image.
  if (d < 0.0) PointAddScaled(p, n, -2.0 * d, p);
}

int Box2dContains(const Box2d *inner, const Box2d *outer) {
  return outer->x0 <= inner->x0 && outer->y0 <= inner->y0 && outer->x1 >= inner->x1 &&
         outer->y1 >= inner->y1;
}

int Boxes2dDisjoint(const Box2d *a, const Box2d *b) {
  // Strict comparisons mean boxes that merely touch are not disjoint.
  return b->x1 < a->x0 || b->x0 > a->x1 || b->y1 < a->y0 || b->y0 > a->y1;
}

void MakePickRect(const double p[2], double h, Box2d *out) {
  out->x0 = p[0] - h;
  out->y0 = p[1] - h;
  out->x1 = p[0] + h;
  out->y1 = p[1] + h;
}

void MergeScreenRects(const IntRect *a, const IntRect *b, IntRect *out) {
  // Built in a local so that out may be a or b.
  IntRect m;
  m.left = a->left < b->left ? a->left : b->left;
  m.top = a->top < b->top ? a->top : b->top;
  m.right = a->right > b->right ? a->right : b->right;
  m.bottom = a->bottom > b->bottom ? a->bottom : b->bottom;
  *out = m;
}

double SafeReciprocal(double x) { return x == 0.0 ? 0.0 : 1.0 / x; }

void Vec2Perpendicular(double v[2]) {
  const double x = v[0];
  v[0] = -v[1];
  v[1] = x;
}

void MidPoint(const double a[3], const double b[3], double out[3]) {
  for (int k = 0; k < 3; k++) out[k] = 0.5 * (a[k] + b[k]);
}

void VecRotateAboutAxis(double v[3], const double axis[3], double angle) {
  const double origin[3] = {0.0, 0.0, 0.0};
  FramePairXform xf;
  // If no rotation can be made, v keeps its value. The axis passes through zero because v is a
  // direction, not a position.
  if (!MakeRotationAboutAxis(origin, axis, angle, &xf)) return;
  double r[3];
  TransformPointByFramePair(v, r, &xf);
  Copy3(r, v);
}

// Uses seg only for its line: the result spans the box's extent along that direction, even if the
// line misses the box. For x from 0 to 10 and a segment from x = 4 to 5, lo = -4 and hi = 6,
// giving -2 to 12.
int LineSegmentThroughBox(const BoundingBox *box, const SegmentRecord *seg, SegmentRecord *out) {
  double d[3];
  VecFromTo(seg->start, seg->end, d);
  if (!VecUnitizeOrZero(d)) return 0;
  double corners[8][3];
  BoxCorners(box, corners);
  double lo = 0.0, hi = 0.0;
  for (int i = 0; i < 8; i++) {
    const double s = PointNormalPlaneDistance(corners[i], seg->start, d);
    // The first corner seeds both bounds, since the box may lie wholly ahead of or behind the
    // start, leaving 0 outside the range.
    if (i == 0 || s < lo) lo = s;
    if (i == 0 || s > hi) hi = s;
  }
  // Extend 2 units past the box at both ends (out may be seg itself).
  double start[3];
  Copy3(seg->start, start);
  PointAddScaled(start, d, lo - 2.0, out->start);
  PointAddScaled(start, d, hi + 2.0, out->end);
  return 1;
}
