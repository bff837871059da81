// geom_frames.cpp: plane frames from picked points and the records of the
// primitive commands (rectangles, boxes, cones, cylinders): their frames,
// corners, boxes, tops and axis segments.
#include "display/geom_util.h"
#include "vec_internal.h"

// origin o, x = unit(px - o), y the unit in-plane perpendicular on py's side.
static int FrameTowards(const double o[3], const double px[3], const double py[3],
                        PlaneFrame *out) {
  // Only the directions of px and py matter, not their distances. With x = (1,0,0) and v =
  // (0.6,0.8,0), n is (0,0,0.8), made unit (0,0,1), and y = n x x comes out as (0,1,0).
  double x[3], v[3], n[3];
  VecFromTo(o, px, x);
  VecFromTo(o, py, v);
  // VecUnitize fails on a vector this short, so both are checked before either is normalized; out
  // stays untouched on each return of 0.
  if (VecIsZero(x) || VecIsZero(v)) return 0;
  VecUnitize(x);
  VecUnitize(v);
  VecCross(x, v, n);
  // Both inputs are unit vectors here, so the size of n is the sine of the angle between them and
  // the test does not depend on how far away the points are.
  if (VecIsZero(n)) return 0;  // collinear
  VecUnitize(n);
  Copy3(o, out->origin);
  Copy3(x, out->xaxis);
  VecCross(n, x, out->yaxis);
  VecUnitize(out->yaxis);
  return 1;
}

int PlaneFrameFrom3Points(const double p0[3], const double p1[3], const double p2[3],
                          PlaneFrame *out) {
  return FrameTowards(p0, p1, p2, out);
}

int PlaneFrameFromOriginAndPoints(const double p0[3], const double p1[3], const double p2[3],
                                  PlaneFrame *out) {
  // The middle point is the origin, x runs towards the last point and y lies on the side of the
  // first.
  return FrameTowards(p1, p2, p0, out);
}

// The normal points from base to top, and PlaneFrameFromOriginNormal chooses the in-plane axes.
// Coinciding points return 0 with out unwritten.
int FrameFromAxisPoints(const double base[3], const double top[3], PlaneFrame *out) {
  double d[3];
  VecFromTo(base, top, d);
  if (VecIsZero(d)) return 0;
  VecUnitize(d);
  PlaneFrameFromOriginNormal(base, d, out);
  return 1;
}

int AxisFrameAndLength(const double base[3], const double top[3], PlaneFrame *out,
                       double *length) {
  if (!FrameFromAxisPoints(base, top, out)) return 0;
  *length = PointDistance(base, top);
  return 1;
}

int RectangleFrom2Corners(const double c0[3], const double c1[3], const PlaneFrame *f,
                          RectangleRecord *out) {
  // Both corners are gathered into one array because the plane test takes contiguous points.
  const double corners[2][3] = {{c0[0], c0[1], c0[2]}, {c1[0], c1[1], c1[2]}};
  if (!PointsInFramePlane(corners, 2, f)) return 0;
  double d[3];
  VecFromTo(c0, c1, d);
  Copy3(c0, out->frame.origin);
  Copy3(f->xaxis, out->frame.xaxis);
  Copy3(f->yaxis, out->frame.yaxis);
  // The extents are signed: with c1 4 units behind c0 along x the width is -4.
  // NormalizeRectangleFrame turns such a record into one with positive sizes and the same area
  // covered.
  out->width = Dot3(d, f->xaxis);
  out->height = Dot3(d, f->yaxis);
  return 1;
}

// A negative extent along axis moves origin to the other end and flips sign.
static void NormalizeExtent(double origin[3], const double axis[3], double *extent) {
  if (*extent >= 0.0) return;
  // The origin moves while the extent is still negative: origin 5 and extent -3 give origin 2,
  // then extent 3. Passing origin as input and output works because PointAddScaled finishes one
  // component before it reads the next.
  PointAddScaled(origin, axis, *extent, origin);
  *extent = -*extent;
}

void NormalizeRectangleFrame(RectangleRecord *r) {
  NormalizeExtent(r->frame.origin, r->frame.xaxis, &r->width);
  NormalizeExtent(r->frame.origin, r->frame.yaxis, &r->height);
}

void NormalizeBoxFrame(BoxRecord *b) {
  double n[3];
  // One normal serves for the height because the shifts below move the origin and never the axes.
  FrameNormal(&b->frame, n);
  NormalizeExtent(b->frame.origin, b->frame.xaxis, &b->width);
  NormalizeExtent(b->frame.origin, b->frame.yaxis, &b->length);
  NormalizeExtent(b->frame.origin, n, &b->height);
}

// Corners go round the perimeter, so neighbours in the array share a side: a 4 by 2 rectangle
// gives (0,0), (4,0), (4,2), (0,2) in frame coordinates.
void RectangleCorners(const RectangleRecord *r, double out[4][3]) {
  const PlaneFrame *f = &r->frame;
  Copy3(f->origin, out[0]);
  PointAddScaled(f->origin, f->xaxis, r->width, out[1]);
  PointAddScaled2(f->origin, f->xaxis, r->width, f->yaxis, r->height, out[2]);
  PointAddScaled(f->origin, f->yaxis, r->height, out[3]);
}

void ConeBaseBoxFrame(const ConeRecord *cone, BoxRecord *out) {
  const PlaneFrame *f = &cone->frame;
  // The cone's frame sits at the centre of its base while a box starts at a corner, hence the step
  // back by the radius on both axes. Radius 2 gives a corner at (-2,-2) and sides of 4.
  PointAddScaled2(f->origin, f->xaxis, -cone->radius, f->yaxis, -cone->radius,
                  out->frame.origin);
  Copy3(f->xaxis, out->frame.xaxis);
  Copy3(f->yaxis, out->frame.yaxis);
  out->width = out->length = 2.0 * cone->radius;
  out->height = cone->height;
}

void BoxFrameBoundingBox(const BoxRecord *b, BoundingBox *out) {
  const PlaneFrame *f = &b->frame;
  double n[3], corners[8][3];
  FrameNormal(f, n);
  // Bit 0 of i selects the width, bit 1 the length and bit 2 the height, so i = 5 is the corner at
  // (width, 0, height). Negative extents need no normalizing first, since the box takes minima and
  // maxima.
  for (int i = 0; i < 8; i++)
    PointAddScaled3(f->origin, f->xaxis, (i & 1) ? b->width : 0.0, f->yaxis,
                    (i & 2) ? b->length : 0.0, n, (i & 4) ? b->height : 0.0, corners[i]);
  BoundingBoxOfPoints(corners, 8, out);
}

// A negative h gives a point on the opposite side of the plane from the normal.
void PointAlongFrameNormal(const PlaneFrame *f, double h, double out[3]) {
  double n[3];
  FrameNormal(f, n);
  PointAddScaled(f->origin, n, h, out);
}

void ConeApex(const ConeRecord *cone, double out[3]) {
  PointAlongFrameNormal(&cone->frame, cone->height, out);
}

void CylinderTopCenter(const CylinderRecord *cyl, double out[3]) {
  PointAlongFrameNormal(&cyl->frame, cyl->height, out);
}

void TruncatedConeTopCenter(const TruncatedConeRecord *tc, double out[3]) {
  PointAlongFrameNormal(&tc->frame, tc->height, out);
}

void FrameAxesToSegments(const double origin[3], const double axes[3][3], SegmentRecord out[3]) {
  for (int i = 0; i < 3; i++) {
    Copy3(origin, out[i].start);
    // The axes are added unscaled, so each segment is as long as its axis vector.
    VecAdd(origin, axes[i], out[i].end);
  }
}

void FrameAxisLines(const PlaneFrame *f, SegmentRecord *x, SegmentRecord *y,
                    SegmentRecord *normal) {
  double n[3];
  FrameNormal(f, n);
  const double *axes[3] = {f->xaxis, f->yaxis, n};
  SegmentRecord *outs[3] = {x, y, normal};
  for (int i = 0; i < 3; i++) {
    // A null output pointer means the caller does not want that axis.
    if (!outs[i]) continue;
    Copy3(f->origin, outs[i]->start);
    VecAdd(f->origin, axes[i], outs[i]->end);
  }
}
