// converters.cpp: the shape record's converters, one kernel construction
// each from a filled ShapeInput.  They read the record only, add nothing to
// the document and report nothing: a null result is the kernel's refusal.
#include <stdlib.h>
#include <string.h>

#include "ag/ag_entry.h"
#include "commands/shapes.h"
#include "display/ag_object.h"
#include "display/geom_util.h"

// Builds kernel geometry from a shape record, whose frame gives position and orientation while a,
// b, c and sides give the sizes. The meaning of a, b and c changes from one converter to the next,
// so an input routine and its converter must agree on them. Most shapes are built in place from
// points computed in the frame; the ellipsoid and the circle are built at the world origin and
// then moved by PlaceInShapeFrame. The polar sphere is built at its final centre and only turned
// there.
const double k_WorldFrame[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};

// Polygons of up to this many sides keep their corners on the stack.
static constexpr int32_t kPolygonStackSides = POLYGON_STACK_SIDES;
// The most sides a polygon may have: beyond it the corner array alone
// would run to tens of megabytes for a shape nobody can see.
static constexpr int32_t kPolygonMaxSides = 1 << 20;

// The layout is that of k_WorldFrame: origin in 0 to 2, x axis in 3 to 5, y axis in 6 to 8. The
// normal is left out because the two axes determine it.
static void FrameToArray(const PlaneFrame *f, double out[9]) {
  memcpy(out, f->origin, 3 * sizeof(double));
  memcpy(out + 3, f->xaxis, 3 * sizeof(double));
  memcpy(out + 6, f->yaxis, 3 * sizeof(double));
}

static void ShapeNormal(const ShapeInput *s, double n[3]) { FrameNormal(&s->frame, n); }

// origin + u X + v Y + t N.
static void ShapePoint(const ShapeInput *s, double u, double v, double t, double out[3]) {
  // With the origin at (1, 0, 0) and world axes, u = 2, v = 3, t = 4 give (3, 3, 4).
  double n[3];
  ShapeNormal(s, n);
  PointAddScaled3(s->frame.origin, s->frame.xaxis, u, s->frame.yaxis, v, n, t, out);
}

// Maps ob from the world frame into the record's frame.
static AG_OB *PlaceInShapeFrame(AG_OB *ob, const ShapeInput *s) {
  // Null passes through, so a caller can hand over a construction result directly. Otherwise the
  // object is changed in place and the same pointer comes back.
  if (!ob) return NULL;
  double target[9];
  FrameToArray(&s->frame, target);
  TransformAgObjectBetweenFrames(ob, k_WorldFrame, target);
  return ob;
}

AG_OB *PlaneFromRectangleInput(const ShapeInput *s) {
  RectangleRecord r;
  r.frame = s->frame;
  r.width = s->a;
  r.height = s->b;
  // Works on a local record, as s is const; both corners below must start from the adjusted
  // origin.
  NormalizeRectangleFrame(&r);
  double p1[3], p2[3];
  PointAddScaled(r.frame.origin, r.frame.xaxis, r.width, p1);
  PointAddScaled(r.frame.origin, r.frame.yaxis, r.height, p2);
  AG_SURFACE *srf = NULL;
  if (ag_con_plane(r.frame.origin, p1, p2, &srf) != 0) return NULL;
  return srf;
}

AG_OB *SphereFromInput(const ShapeInput *s) { return ag_sh_conic(s->frame.origin, s->a); }

AG_OB *PolarSphereFromInput(const ShapeInput *s) {
  int status = 0;
  AG_OB *ob = ag_srf_sphere(s->frame.origin, s->a, &status);
  if (!ob) return NULL;
  double n[3], source[9], target[9];
  ShapeNormal(s, n);
  // The source frame has the normal as its x axis, so the mapping takes N to X and keeps Y. With
  // world axes, centre + (0, 0, r) moves to centre + (r, 0, 0). Both frames share the origin, so
  // the centre stays put.
  const PlaneFrame polar = {{s->frame.origin[0], s->frame.origin[1], s->frame.origin[2]},
                            {n[0], n[1], n[2]},
                            {s->frame.yaxis[0], s->frame.yaxis[1], s->frame.yaxis[2]}};
  FrameToArray(&polar, source);
  FrameToArray(&s->frame, target);
  TransformAgObjectBetweenFrames(ob, source, target);
  return ob;
}

// Capping failures (result 1) still hand back the open side surface.
static AG_OB *ConeOrCylinder(const ShapeInput *s, double r0, double r1, double h, int cylinder) {
  // The axis runs from the frame's origin to h along the normal; r1 is used for cones only.
  double top[3];
  ShapePoint(s, 0, 0, h, top);
  AG_OB *ob = NULL;
  const int rc = cylinder ? ag_con_cylinder(s->frame.origin, top, r0, 1, &ob)
                          : ag_con_cone(s->frame.origin, top, r0, r1, 1, &ob);
  (void)rc;
  return ob;
}

AG_OB *CylinderFromInput(const ShapeInput *s) { return ConeOrCylinder(s, s->a, s->a, s->b, 1); }
AG_OB *ConeFromInput(const ShapeInput *s) { return ConeOrCylinder(s, s->a, 0.0, s->b, 0); }
// Here b is the top radius and c the height, whereas for the cylinder and the plain cone b is the
// height.
AG_OB *TruncatedConeFromInput(const ShapeInput *s) {
  return ConeOrCylinder(s, s->a, s->b, s->c, 0);
}

AG_OB *BoxFromInput(const ShapeInput *s) {
  double p[4][3], h[3];
  ShapePoint(s, 0, 0, 0, p[0]);
  ShapePoint(s, s->a, 0, 0, p[1]);
  ShapePoint(s, s->a, s->b, 0, p[2]);
  ShapePoint(s, 0, s->b, 0, p[3]);
  ShapeNormal(s, h);
  // The kernel takes the height as an edge vector, so a negative c builds the box on the other
  // side of the base.
  VecScale(h, s->c);
  AG_SHELL *sh = NULL;
  if (ag_con_box(p[0], p[1], p[2], p[3], h, &sh) != 0) return NULL;
  return sh;
}

AG_OB *ArcFromInput(const ShapeInput *s) {
  double start[3], n[3];
  ShapePoint(s, s->a, 0, 0, start);
  ShapeNormal(s, n);
  AG_SPLINE *bs = NULL;
  // The sweep b is in radians and the kernel takes degrees: a b of pi / 2 becomes 90.
  if (ag_con_arc(s->frame.origin, start, n, 0.0, s->b * 180.0 / DISPLAY_PI, &bs) != 0) return NULL;
  return bs;
}

AG_OB *EllipseFromInput(const ShapeInput *s) {
  double a[3], b[3];
  // These are points on the ellipse, not half axis vectors: with world axes, origin (1, 0, 0) and
  // a = 2 the first is (3, 0, 0).
  ShapePoint(s, s->a, 0, 0, a);
  ShapePoint(s, 0, s->b, 0, b);
  AG_SPLINE *bs = NULL;
  if (ag_con_ellipse(s->frame.origin, a, b, a, a, &bs) != 0) return NULL;
  return bs;
}

AG_OB *EllipsoidFromInput(const ShapeInput *s) {
  AG_OB *ob = ag_sh_conic(NULL, 1.0);
  if (!ob) return NULL;
  // Scales the unit sphere along the world axes about the world origin, so it must happen before
  // the placement; afterwards it would also shift and skew the shape.
  double m[4][4] = {{s->a, 0, 0, 0}, {0, s->b, 0, 0}, {0, 0, s->c, 0}, {0, 0, 0, 1}};
  double *rows[4] = {m[0], m[1], m[2], m[3]};
  if (ag_transform(ob, rows) != 0) {
    ag_ob_delete(&ob);
    return NULL;
  }
  return PlaceInShapeFrame(ob, s);
}

AG_OB *PolygonFromInput(const ShapeInput *s) {
  const int32_t n = s->sides;
  if (n < 3 || n > kPolygonMaxSides) return NULL;
  // One slot more than the sides, for the repeated first corner that closes the polyline.
  double stackPoints[kPolygonStackSides + 1][3];
  double(*pts)[3] = stackPoints;
  if (n > kPolygonStackSides) {
    // At the side limit this is 1048577 points of 24 bytes, about 25 MB.
    const uint64_t bytes = ((uint64_t)n + 1u) * sizeof(double[3]);
    pts = (double(*)[3])malloc((size_t)bytes);
    if (!pts) return NULL;
  }
  RegularPolygonPoints(&s->frame, n, s->a, pts);
  memcpy(pts[n], pts[0], sizeof pts[0]);
  AG_CURVE *crv = NULL;
  const int rc = ag_con_polyline(n + 1, &pts[0][0], &crv);
  // Freed after the kernel call whatever its result, and only if the corners were on the heap.
  if (pts != stackPoints) free(pts);
  return rc == 0 ? crv : NULL;
}

AG_OB *RectangleCurveFromInput(const ShapeInput *s) {
  double p[5][3];
  ShapePoint(s, 0, 0, 0, p[0]);
  ShapePoint(s, s->a, 0, 0, p[1]);
  ShapePoint(s, s->a, s->b, 0, p[2]);
  ShapePoint(s, 0, s->b, 0, p[3]);
  memcpy(p[4], p[0], sizeof p[0]);
  return PolylineCurveFromPoints(p, 5);
}

AG_OB *CircleFromInput(const ShapeInput *s) {
  static const double kOrigin[3] = {0, 0, 0}, kZ[3] = {0, 0, 1};
  AG_SPLINE *bs = NULL;
  if (ag_con_circle(kOrigin, s->a, kZ, &bs) != 0) return NULL;
  AG_OB *ob = bs;
  // The flip reverses the curve's direction. It takes the pointer's address, so from here on ob is
  // used and not bs.
  if (ag_ob_flip(&ob) != 0) {
    ag_ob_delete(&ob);
    return NULL;
  }
  return PlaceInShapeFrame(ob, s);
}

int CircleNurbFromInput(const ShapeInput *s, AF_NURB *c) {
  memset(c, 0, sizeof *c);
  double ax[3], ay[3];
  memcpy(ax, s->frame.xaxis, sizeof ax);
  memcpy(ay, s->frame.yaxis, sizeof ay);
  // Two half axes of equal length make the ellipse a circle; they are scaled in local copies
  // because the record is const.
  VecScale(ax, s->a);
  VecScale(ay, s->a);
  return AF_QuadraticNurbEllipse(3, s->frame.origin, ax, ay, c);
}

AG_OB *TorusFromInput(const ShapeInput *s) {
  double n[3];
  ShapeNormal(s, n);
  AG_SURFACE *srf = NULL;
  // Here a is the outer radius: a = 5 and b = 1 give a ring radius of 4, so the torus reaches from
  // 3 to 5.
  if (ag_con_torus(s->frame.origin, n, s->a - s->b, s->b, &srf) != 0) return NULL;
  return srf;
}

AG_OB *TubeFromInput(const ShapeInput *s) {
  double top[3];
  PointAlongFrameNormal(&s->frame, s->c, top);
  // The two radii may come in either order; the kernel gets the inner one and the wall thickness.
  // For a = 5 and b = 3 that is 3 and 2.
  const double lo = s->a < s->b ? s->a : s->b, hi = s->a < s->b ? s->b : s->a;
  AG_SHELL *sh = NULL;
  if (ag_con_tube(s->frame.origin, top, lo, hi - lo, 0, &sh) != 0) return NULL;
  return sh;
}
