// previews.cpp: the wire outlines of the primitive shapes.  Round outlines
// are 60 points projected at once; straight edges go one by one through
// DrawLine3d.  Nothing here allocates except a polygon of many sides.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "display/display_list.h"
#include "display/geom_util.h"
#include "display/input.h"
#include "display/previews.h"
#include "display/raster.h"
#include "display/view.h"

// Builds world-space segments from a shape's plane frame and its sizes a, b and c, then draws them
// in one viewport. The curve builders feed DrawSegmentsAtOnce and the edge builders feed
// DrawEdges; solids such as the cylinder combine both. Each of these two routines returns early
// for a null or hidden viewport, and otherwise shows the segments to g_PreviewSegmentHook, when
// set, before drawing. The hook receives a pointer to storage that is gone after the draw call, so
// it must copy what it wants to keep.
void (*g_PreviewSegmentHook)(const double (*segs)[2][3], int32_t count);

// The caller provides room for OUTLINE_POINTS segments. Each sample is computed once and then
// shared by the two segments that meet there, so neighbours join without a gap.
void EllipseOutline(const double o[3], const double X[3], const double Y[3], double a, double b,
                    double out[OUTLINE_POINTS][2][3]) {
  double p[OUTLINE_POINTS][3];
  for (int32_t i = 0; i < OUTLINE_POINTS; i++) {
    // Dividing by one less than the point count puts the last sample a full turn from the first:
    // with 60 points the step is 360 / 59, about 6.1 degrees, and i = 59 gives 360.
    const double t = i * 2.0 * M_PI / (OUTLINE_POINTS - 1);
    PointAddScaled2(o, X, a * cos(t), Y, b * sin(t), p[i]);
  }
  for (int32_t i = 0; i < OUTLINE_POINTS; i++) {
    memcpy(out[i][0], p[i], sizeof p[i]);
    memcpy(out[i][1], p[(i + 1) % OUTLINE_POINTS], sizeof p[i]);
  }
}

// Samples an open arc that starts on the x axis and turns towards the y axis for a positive sweep,
// in radians. There is no wrap, so 60 points give 59 segments and out needs one entry less than
// for an ellipse.
void ArcOutline(const PlaneFrame *f, double r, double sweep, double out[OUTLINE_POINTS - 1][2][3]) {
  double p[OUTLINE_POINTS][3];
  for (int32_t i = 0; i < OUTLINE_POINTS; i++) {
    const double t = i * sweep / (OUTLINE_POINTS - 1);
    PointAddScaled2(f->origin, f->xaxis, r * cos(t), f->yaxis, r * sin(t), p[i]);
  }
  for (int32_t i = 0; i + 1 < OUTLINE_POINTS; i++) {
    memcpy(out[i][0], p[i], sizeof p[i]);
    memcpy(out[i][1], p[i + 1], sizeof p[i]);
  }
}

// Here the caller chooses the number of chords, and out must hold n segments. With n of 0 or less
// the loop does not run and out is left untouched.
void CircleToSegments(const PlaneFrame *f, double r, double (*out)[2][3], int32_t n) {
  for (int32_t i = 0; i < n; i++) {
    // The modulo brings the last end back to angle 0 itself, so the outline closes on the same
    // coordinates it began with. With n = 4, segment 3 runs from 270 degrees to 0, not to 360.
    const double a0 = 2.0 * M_PI * i / n, a1 = 2.0 * M_PI * ((i + 1) % n) / n;
    PointAddScaled2(f->origin, f->xaxis, r * cos(a0), f->yaxis, r * sin(a0), out[i][0]);
    PointAddScaled2(f->origin, f->xaxis, r * cos(a1), f->yaxis, r * sin(a1), out[i][1]);
  }
}

// Projects the segments at once and draws the visible ones.
static void DrawSegmentsAtOnce(Viewport *vp, const double (*segs)[2][3], int32_t count, int32_t flags) {
  if (!vp || vp->hidden) return;
  // The hook sees the segments before projection, whatever the drawing flags are and whether or
  // not they turn out to be visible.
  if (g_PreviewSegmentHook) g_PreviewSegmentHook(segs, count);
  // Both callers pass at most OUTLINE_POINTS segments. A longer outline would need a larger buffer
  // here.
  ScreenSegment s[OUTLINE_POINTS];
  int32_t n = 0;
  if (flags & DRAW_RASTER) {
    ProjectSegmentsToScreen(vp, segs, count, s, &n);
    for (int32_t i = 0; i < n; i++) RasterLine(&s[i]);
  }
  if (flags & DRAW_WINDOW) {
    // The window pass projects again because it needs the y sign at -1. The sign is a global, so
    // it is reset straight after the projection and before any line is drawn.
    g_ScreenYSign = -1.0;
    ProjectSegmentsToScreen(vp, segs, count, s, &n);
    ResetScreenYSign();
    for (int32_t i = 0; i < n; i++) DrawScreenLine(vp, s[i].x0, s[i].y0, s[i].x1, s[i].y1);
  }
}

// Straight edges, one DrawLine3d each.
static void DrawEdges(Viewport *vp, const double (*segs)[2][3], int32_t count, int32_t flags) {
  if (!vp || vp->hidden) return;
  if (g_PreviewSegmentHook) g_PreviewSegmentHook(segs, count);
  for (int32_t i = 0; i < count; i++) DrawLine3d(vp, segs[i], flags);
}

static void DrawEllipseAt(Viewport *vp, const double o[3], const double X[3], const double Y[3],
                          double a, double b, int32_t flags) {
  double segs[OUTLINE_POINTS][2][3];
  EllipseOutline(o, X, Y, a, b, segs);
  DrawSegmentsAtOnce(vp, segs, OUTLINE_POINTS, flags);
}

static void DrawCircleAt(Viewport *vp, const PlaneFrame *f, double r, int32_t flags) {
  DrawEllipseAt(vp, f->origin, f->xaxis, f->yaxis, r, r, flags);
}

void DrawCircle3d(Viewport *vp, const ShapeInput *s, int32_t flags) {
  if (!s) return;
  DrawCircleAt(vp, &s->frame, s->a, flags);
}

void DrawEllipse3d(Viewport *vp, const ShapeInput *s, int32_t flags) {
  if (!s) return;
  DrawEllipseAt(vp, s->frame.origin, s->frame.xaxis, s->frame.yaxis, s->a, s->b, flags);
}

// The size b is the sweep angle here, not a length.
void DrawArc3d(Viewport *vp, const ShapeInput *s, int32_t flags) {
  if (!s) return;
  double segs[OUTLINE_POINTS - 1][2][3];
  ArcOutline(&s->frame, s->a, s->b, segs);
  DrawSegmentsAtOnce(vp, segs, OUTLINE_POINTS - 1, flags);
}

// Side k of the polygon.
static void PolygonSide(const ShapeInput *s, int32_t k, double out[2][3]) {
  const int32_t n = s->sides;
  // Side k joins vertex k to vertex k + 1, and the modulo ends the last side on vertex 0: in a
  // hexagon, side 5 runs from 300 degrees to 0. The size a is the distance from the centre to a
  // vertex when the axes have unit length.
  const double r = s->a, a0 = 2.0 * M_PI * k / n, a1 = 2.0 * M_PI * ((k + 1) % n) / n;
  PointAddScaled2(s->frame.origin, s->frame.xaxis, r * cos(a0), s->frame.yaxis, r * sin(a0), out[0]);
  PointAddScaled2(s->frame.origin, s->frame.xaxis, r * cos(a1), s->frame.yaxis, r * sin(a1), out[1]);
}

void DrawPolygon3d(Viewport *vp, const ShapeInput *s, int32_t flags) {
  if (!s || s->sides < 3) return;
  const int32_t n = s->sides;
  double stack[POLYGON_STACK_SIDES][2][3];
  // Up to POLYGON_STACK_SIDES sides use the stack array; a larger polygon takes a heap block that
  // lives until the end of this call.
  double(*segs)[2][3] = n <= POLYGON_STACK_SIDES ? stack : (double(*)[2][3])malloc(sizeof(double[2][3]) * (size_t)n);
  if (!segs) {
    // No room for the whole outline: the same sides, one at a time.
    for (int32_t k = 0; k < n; k++) {
      double one[1][2][3];
      PolygonSide(s, k, one[0]);
      // On this path the hook is called n times with one segment, instead of once with n.
      DrawEdges(vp, one, 1, flags);
    }
    return;
  }
  for (int32_t k = 0; k < n; k++) PolygonSide(s, k, segs[k]);
  DrawEdges(vp, segs, n, flags);
  if (segs != stack) free(segs);
}

// The frame point (u, v, t).
static void FramePoint(const ShapeInput *s, double u, double v, double t, double out[3]) {
  double n[3];
  FrameNormal(&s->frame, n);
  PointAddScaled3(s->frame.origin, s->frame.xaxis, u, s->frame.yaxis, v, n, t, out);
}

static void SetSeg(double seg[2][3], const double a[3], const double b[3]) {
  memcpy(seg[0], a, sizeof seg[0]);
  memcpy(seg[1], b, sizeof seg[1]);
}

void DrawRectangle3d(Viewport *vp, const ShapeInput *s, int32_t flags) {
  if (!s) return;
  const double w = s->a, h = s->b;
  // The first corner is repeated as the fifth entry, so side i can run from entry i to entry i + 1
  // without wrapping.
  const double uv[5][2] = {{0, h}, {w, h}, {w, 0}, {0, 0}, {0, h}};
  double segs[4][2][3];
  for (int i = 0; i < 4; i++) {
    FramePoint(s, uv[i][0], uv[i][1], 0, segs[i][0]);
    FramePoint(s, uv[i + 1][0], uv[i + 1][1], 0, segs[i][1]);
  }
  DrawEdges(vp, segs, 4, flags);
}

void DrawBox3d(Viewport *vp, const ShapeInput *s, int32_t flags) {
  if (!s) return;
  const double w = s->a, d = s->b, h = s->c;
  const double uv[4][2] = {{0, d}, {w, d}, {w, 0}, {0, 0}};
  double P[4][3], T[4][3];
  for (int i = 0; i < 4; i++) {
    FramePoint(s, uv[i][0], uv[i][1], 0, P[i]);
    FramePoint(s, uv[i][0], uv[i][1], h, T[i]);
  }
  double segs[12][2][3];
  // Each pass fills three places: a base edge at i, a top edge at 4 + i and an upright at 8 + i.
  // Four passes fill the 12 segments exactly.
  for (int i = 0; i < 4; i++) {
    SetSeg(segs[i], P[i], P[(i + 1) % 4]);
    SetSeg(segs[4 + i], T[i], T[(i + 1) % 4]);
    SetSeg(segs[8 + i], P[i], T[i]);
  }
  DrawEdges(vp, segs, 12, flags);
}

void DrawBoxEdges3d(Viewport *vp, const BoundingBox *box, int32_t flags) {
  if (!box) return;
  double e[24][3];
  BoxEdgeSegments(box, e);
  // The 24 points lie one after another, so they can be read as 12 pairs: points 2k and 2k + 1
  // become the ends of segment k.
  DrawEdges(vp, (const double(*)[2][3])e, 12, flags);
}

// Four lines from the quarter points of radius r1 at height 0 to those of
// radius r2 at height h (r2 = 0: the apex).
static void DrawSideLines(Viewport *vp, const ShapeInput *s, double r1, double r2, double h, int32_t flags) {
  const double q[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  double segs[4][2][3];
  for (int i = 0; i < 4; i++) {
    FramePoint(s, r1 * q[i][0], r1 * q[i][1], 0, segs[i][0]);
    FramePoint(s, r2 * q[i][0], r2 * q[i][1], h, segs[i][1]);
  }
  DrawEdges(vp, segs, 4, flags);
}

// The frame moved along its normal by h.
static PlaneFrame Lifted(const ShapeInput *s, double h) {
  PlaneFrame f = s->frame;
  // The axes stay as copied and just the origin moves, so a circle drawn in the result is parallel
  // to the base. A negative h moves it against the normal.
  FramePoint(s, 0, 0, h, f.origin);
  return f;
}

static void DrawFrustum(Viewport *vp, const ShapeInput *s, double r1, double r2, double h, int32_t flags) {
  DrawSideLines(vp, s, r1, r2, h, flags);
  DrawCircleAt(vp, &s->frame, r1, flags);
  const PlaneFrame top = Lifted(s, h);
  DrawCircleAt(vp, &top, r2, flags);
}

void DrawCylinder3d(Viewport *vp, const ShapeInput *s, int32_t flags) {
  if (!s) return;
  DrawFrustum(vp, s, s->a, s->a, s->b, flags);
}

void DrawCone3d(Viewport *vp, const ShapeInput *s, int32_t flags) {
  if (!s) return;
  // With an upper radius of 0 the four lines meet in the apex, and no top circle is drawn because
  // it would shrink to a point.
  DrawSideLines(vp, s, s->a, 0.0, s->b, flags);
  DrawCircleAt(vp, &s->frame, s->a, flags);
}

void DrawTruncatedCone3d(Viewport *vp, const ShapeInput *s, int32_t flags) {
  if (!s) return;
  DrawFrustum(vp, s, s->a, s->b, s->c, flags);
}

void DrawTube3d(Viewport *vp, const ShapeInput *s, int32_t flags) {
  if (!s) return;
  // The two walls share the height c; a and b are their radii, unlike the cylinder, where b is the
  // height.
  DrawFrustum(vp, s, s->a, s->a, s->c, flags);
  DrawFrustum(vp, s, s->b, s->b, s->c, flags);
}

void DrawSphere3d(Viewport *vp, const ShapeInput *s, int32_t flags) {
  if (!s) return;
  const double *o = s->frame.origin, *X = s->frame.xaxis, *Y = s->frame.yaxis, r = s->a;
  double N[3], d1[3], d2[3];
  FrameNormal(&s->frame, N);
  for (int k = 0; k < 3; k++) {
    // These are the frame axes turned by 45 degrees. Dividing by the square root of 2 keeps them
    // at unit length when X and Y are perpendicular unit vectors, so the circles through them have
    // the same radius as the others.
    d1[k] = (X[k] + Y[k]) / M_SQRT2;
    d2[k] = (Y[k] - X[k]) / M_SQRT2;
  }
  DrawEllipseAt(vp, o, X, Y, r, r, flags);
  DrawEllipseAt(vp, o, X, N, r, r, flags);
  DrawEllipseAt(vp, o, Y, N, r, r, flags);
  DrawEllipseAt(vp, o, d1, N, r, r, flags);
  DrawEllipseAt(vp, o, d2, N, r, r, flags);
  // Two parallels lie 45 degrees above and below the equator. For r = 10 their height and their
  // radius are both about 7.07.
  const double lat = r * sin(M_PI / 4), rr = r * cos(M_PI / 4);
  double up[3], down[3];
  PointAddScaled(o, N, lat, up);
  PointAddScaled(o, N, -lat, down);
  DrawEllipseAt(vp, up, X, Y, rr, rr, flags);
  DrawEllipseAt(vp, down, X, Y, rr, rr, flags);
}

void DrawEllipsoid3d(Viewport *vp, const ShapeInput *s, int32_t flags) {
  if (!s) return;
  const double *o = s->frame.origin, *X = s->frame.xaxis, *Y = s->frame.yaxis;
  double N[3];
  FrameNormal(&s->frame, N);
  DrawEllipseAt(vp, o, X, Y, s->a, s->b, flags);
  DrawEllipseAt(vp, o, X, N, s->a, s->c, flags);
  DrawEllipseAt(vp, o, Y, N, s->b, s->c, flags);
}

void DrawTorus3d(Viewport *vp, const ShapeInput *s, int32_t flags) {
  if (!s) return;
  const double R = s->a, r = s->b;
  // For R = 10 and r = 3 the inner and outer circles have radii 7 and 13, and the circles of
  // radius 10 below lie 3 above and 3 below the centre plane.
  DrawCircleAt(vp, &s->frame, R - r, flags);
  DrawCircleAt(vp, &s->frame, R + r, flags);
  const PlaneFrame up = Lifted(s, r), down = Lifted(s, -r);
  DrawCircleAt(vp, &up, R, flags);
  DrawCircleAt(vp, &down, R, flags);
  // The cross sections: in the plane of X and N at o + R X, then turned a
  // quarter about the axis each time.
  PlaneFrame c;
  PointAddScaled(s->frame.origin, s->frame.xaxis, R, c.origin);
  memcpy(c.xaxis, s->frame.xaxis, sizeof c.xaxis);
  FrameNormal(&s->frame, c.yaxis);
  double axisEnd[3];
  FramePoint(s, 0, 0, 1, axisEnd);
  FramePairXform xf;
  const int32_t turn = MakeRotationAboutAxis(s->frame.origin, axisEnd, M_PI / 2, &xf);
  for (int i = 0; i < 4; i++) {
    if (i > 0) {
      if (!turn) break;
      // The same record is turned again on each pass, so the turns add up to 90, 180 and 270
      // degrees. If no rotation could be made, the loop stops after the first cross section.
      TransformPlaneRecord(&c, MapPointByFramePair, &xf, 0);
    }
    DrawCircleAt(vp, &c, r, flags);
  }
}
