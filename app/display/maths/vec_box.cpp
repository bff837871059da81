// vec_box.cpp: 3-D bounding boxes (building, growing, clamping, corners and
// edges) and the frame-pair transform that rotates about an axis.
#include <math.h>

#include "display/vec_math.h"
#include "vec_internal.h"

void BoundingBoxOfPoints(const double (*pts)[3], int32_t count, BoundingBox *out) {
  // Clearing valid makes the first point set both bounds; otherwise the zeros below would count as
  // a point at the origin. With count 0 the box stays invalid with zero bounds.
  out->valid = 0;
  for (int k = 0; k < 3; k++) out->min[k] = out->max[k] = 0.0;
  for (int32_t i = 0; i < count; i++) GrowBoxByPoint(out, pts[i]);
}

void GrowBoxByPoint(BoundingBox *box, const double p[3]) {
  if (!box->valid) {
    Copy3(p, box->min);
    Copy3(p, box->max);
    box->valid = 1;
    return;
  }
  for (int k = 0; k < 3; k++) {
    if (p[k] < box->min[k]) box->min[k] = p[k];
    if (p[k] > box->max[k]) box->max[k] = p[k];
  }
}

// The valid flag is not consulted, so an empty box from BoundingBoxOfPoints sends points to the
// origin. The components are independent, and out may be p itself.
void ClampPointToBox(const BoundingBox *box, const double p[3], double out[3]) {
  for (int k = 0; k < 3; k++) {
    if (p[k] < box->min[k])
      out[k] = box->min[k];
    else if (p[k] >= box->max[k])
      out[k] = box->max[k];
    else
      out[k] = p[k];
  }
}

void BoxCorners(const BoundingBox *box, double out[8][3]) {
  // (x, z) around each face y = min, y = max: (min,min) (max,min) (max,max) (min,max).
  static const int kXSide[4] = {0, 1, 1, 0};
  // Corners 0 to 3 lie on y = min and 4 to 7 on y = max, with corner i directly opposite i + 4.
  // Corner 6 (face 1, i 2) is the maximum on all three axes. BoxEdgeSegments depends on this
  // numbering.
  static const int kZSide[4] = {0, 0, 1, 1};
  for (int face = 0; face < 2; face++)
    for (int i = 0; i < 4; i++) {
      double *c = out[face * 4 + i];
      c[0] = kXSide[i] ? box->max[0] : box->min[0];
      c[1] = face ? box->max[1] : box->min[1];
      c[2] = kZSide[i] ? box->max[2] : box->min[2];
    }
}

void BoxEdgeSegments(const BoundingBox *box, double out[24][3]) {
  // Four edges round the y = min face, four round y = max, then the four joining corner i to i +
  // 4.
  static const int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                    {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  double c[8][3];
  BoxCorners(box, c);
  for (int e = 0; e < 12; e++) {
    // Edge e fills slots 2e and 2e + 1, so the last edge, 11, ends in slot 23.
    Copy3(c[kEdges[e][0]], out[2 * e]);
    Copy3(c[kEdges[e][1]], out[2 * e + 1]);
  }
}

// The rotation is stored as two frames sharing the origin p0: source has its normal along the
// axis, and target has the same axes turned by angle about that normal. Coinciding points define
// no axis and return 0.
int MakeRotationAboutAxis(const double p0[3], const double p1[3], double angle,
                          FramePairXform *out) {
  double d[3];
  VecFromTo(p0, p1, d);
  if (VecIsZero(d)) return 0;
  VecUnitize(d);
  PlaneFrameFromOriginNormal(p0, d, &out->source);
  double ex[2] = {1.0, 0.0}, ey[2] = {0.0, 1.0};
  Vec2Rotate(ex, angle);
  Vec2Rotate(ey, angle);
  const PlaneFrame *s = &out->source;
  const double zero[3] = {0.0, 0.0, 0.0};
  Copy3(p0, out->target.origin);
  // ex and ey are the turned axes in source coordinates. At a quarter turn ex is (0,1) and ey is
  // (-1,0), so target x is source y and target y is the reverse of source x.
  PointAddScaled2(zero, s->xaxis, ex[0], s->yaxis, ex[1], out->target.xaxis);
  PointAddScaled2(zero, s->xaxis, ey[0], s->yaxis, ey[1], out->target.yaxis);
  return 1;
}

void TransformPointByFramePair(const double p[3], double out[3], const FramePairXform *xf) {
  const PlaneFrame *s = &xf->source, *t = &xf->target;
  double d[3], ns[3], nt[3];
  VecFromTo(s->origin, p, d);
  VecCross(s->xaxis, s->yaxis, ns);
  VecUnitize(ns);
  VecCross(t->xaxis, t->yaxis, nt);
  VecUnitize(nt);
  // The coordinates of p in source are replayed in target. For a quarter turn about z through the
  // origin, (2,0,5) has coordinates 2, 0, 5 and lands on (0,2,5). p is not read after d is formed,
  // so out may be p.
  PointAddScaled3(t->origin, t->xaxis, Dot3(d, s->xaxis), t->yaxis, Dot3(d, s->yaxis), nt,
                  Dot3(d, ns), out);
}
