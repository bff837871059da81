// draw_primitives.cpp: world geometry onto a viewport, into the frame
// buffer (raster flag) and/or with GDI on its window (window flag): lines,
// NURBS curves and surface wireframes, point and grip markers, arrows.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "display/bezier_screen.h"
#include "display/display_list.h"
#include "display/geom_util.h"
#include "display/view.h"

// Projects world geometry to pixels and draws it in the raster buffer, in the viewport's window,
// or both, as the flags ask. Lines, markers and arrow shafts pass through one projection step that
// sets the global y sign, 1 for the raster and -1 for GDI, and resets it afterwards. Curves are
// split into Bezier spans and tessellated with a transform for each target, and surfaces are drawn
// as iso-curves through that same path. Window lines and marker rectangles also widen the
// viewport's dirty rectangle. Some helpers draw into the memory DC instead and leave that
// rectangle alone.
int32_t g_GdiMarkerHalfSize = 2;
int32_t g_GdiMarkerIsEllipse;
int32_t g_Crosshairs;

// Crosshair lines reach at least this far (world units) from the point.
constexpr double CROSSHAIR_MIN_REACH = 10000.0;
// Arrow barbs: 0.2 of the shaft long at 30 degrees.
constexpr double ARROW_BARB_SIDE = 0.1;
// At 30 degrees a barb of 0.2 goes 0.2 * 0.5 = 0.1 sideways and about 0.173 back along the shaft.
constexpr double ARROW_BARB_BACK = 0.2 * 0.8660254037844;

void GrowDirtyRect(Viewport *vp, const IntRect *r) {
  int32_t *d = vp->dirtyRect;
  // A zero right or bottom means nothing is recorded yet, so r is taken whole rather than merged
  // with it.
  if (d[2] != 0 && d[3] != 0) {
    IntRect cur = {d[0], d[1], d[2], d[3]}, out;
    MergeScreenRects(&cur, r, &out);
    d[0] = out.left, d[1] = out.top, d[2] = out.right, d[3] = out.bottom;
  } else {
    d[0] = r->left, d[1] = r->top, d[2] = r->right, d[3] = r->bottom;
  }
}

void DrawScreenLine(Viewport *vp, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  MoveToEx(vp->windowDC, x0, y0, NULL);
  LineTo(vp->windowDC, x1, y1);
  // The ends come in either order, but the rectangle needs its smaller corner first.
  const IntRect r = {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
  GrowDirtyRect(vp, &r);
}

void DrawMarkerRect(Viewport *vp, int32_t x, int32_t y, int32_t s) {
  // GDI leaves out the right and bottom edges, hence the + 1: x = 10 with s = 2 covers pixels 8 to
  // 12.
  Rectangle(vp->windowDC, x - s, y - s, x + s + 1, y + s + 1);
  const IntRect r = {x - s, y - s, x + s + 1, y + s + 1};
  GrowDirtyRect(vp, &r);
}

// The one segment projected with the given sign; 1 when some of it shows.
static int32_t ProjectOne(Viewport *vp, const double seg[2][3], double sign, ScreenSegment *out) {
  int32_t n = 0;
  // The sign is global state read by the projection, so it must be set before the call and reset
  // straight after, or later projections would inherit it.
  g_ScreenYSign = sign;
  ProjectSegmentsToScreen(vp, (const double(*)[2][3])seg, 1, out, &n);
  ResetScreenYSign();
  return n;
}

static void DrawLine3dWith(Viewport *vp, const double seg[2][3], int32_t flags, bool dashed,
                           int32_t n) {
  if (!vp || !seg || vp->hidden) return;
  ScreenSegment s;
  // Each target needs its own projection because the y sign differs. Dashing applies to the raster
  // line; the window line takes whatever pen its DC holds.
  if ((flags & DRAW_RASTER) && ProjectOne(vp, seg, 1.0, &s)) {
    if (dashed) RasterLineDashed(&s, n);
    else RasterLine(&s);
  }
  if ((flags & DRAW_WINDOW) && ProjectOne(vp, seg, -1.0, &s)) DrawScreenLine(vp, s.x0, s.y0, s.x1, s.y1);
}

void DrawLine3d(Viewport *vp, const double seg[2][3], int32_t flags) {
  DrawLine3dWith(vp, seg, flags, false, 1);
}

void DrawDashedLine3d(Viewport *vp, const double seg[2][3], int32_t flags, int32_t n) {
  DrawLine3dWith(vp, seg, flags, true, n);
}

void DrawScreenSegmentGdi(Viewport *vp, const double seg[2][3]) {
  if (!vp || !seg || vp->hidden) return;
  ScreenSegment s;
  if (!ProjectOne(vp, seg, -1.0, &s)) return;
  // Draws with the memory DC's current pen, and the dirty rectangle is not touched.
  MoveToEx(vp->memoryDC, s.x0, s.y0, NULL);
  LineTo(vp->memoryDC, s.x1, s.y1);
}

// ---- Curves ----

static int RasterChord(int32_t x0, int32_t y0, int32_t x1, int32_t y1, double, double, void *) {
  const ScreenSegment s = {(int16_t)x0, (int16_t)y0, (int16_t)x1, (int16_t)y1};
  RasterLine(&s);
  return 0;
}

static int WindowChord(int32_t x0, int32_t y0, int32_t x1, int32_t y1, double, double, void *user) {
  DrawScreenLine((Viewport *)user, x0, y0, x1, y1);
  return 0;
}

// Tessellates one homogeneous span (four doubles a point) to screen.
static void DrawHomogeneousSpan(Viewport *vp, const double *cv, int32_t order, int32_t flags) {
  // The two targets use separate stored transforms here, so the global y sign plays no part. The
  // viewport goes along as user data for WindowChord to draw with.
  if (flags & DRAW_RASTER)
    TessellateBezier(cv, order, vp, vp->rasterTransform, CURVE_PIXEL_TOLERANCE, RasterChord, vp);
  if (flags & DRAW_WINDOW)
    TessellateBezier(cv, order, vp, vp->windowTransform, CURVE_PIXEL_TOLERANCE, WindowChord, vp);
}

void DrawBezierSpan(Viewport *vp, const AF_BEZIER *bez, int32_t flags) {
  if (!vp || !bez || vp->hidden || bez->dim != 3 || bez->order < 2) return;
  // Rational control points already hold four doubles each, the layout the tessellation takes, so
  // they need no copy.
  if (bez->is_rat) {
    DrawHomogeneousSpan(vp, bez->cv, bez->order, flags);
    return;
  }
  // Orders past BEZIER_WORK_POINTS draw nothing in the tessellation.
  if (bez->order > BEZIER_WORK_POINTS) return;
  // Each plain point gains a weight of 1, so (2, 3, 4) becomes (2, 3, 4, 1). The order check above
  // keeps the copy inside this fixed array.
  double cv[4 * BEZIER_WORK_POINTS];
  for (int32_t i = 0; i < bez->order; ++i) {
    memcpy(cv + 4 * i, bez->cv + 3 * i, 3 * sizeof(double));
    cv[4 * i + 3] = 1.0;
  }
  DrawHomogeneousSpan(vp, cv, bez->order, flags);
}

// Carries the drawing arguments through the span iterator's untyped user pointer.
struct CurveDraw {
  Viewport *vp;
  int32_t flags;
};

static int DrawSpanCallback(void *user, int, double, double, int order, const double *piece) {
  const CurveDraw *c = (const CurveDraw *)user;
  // The pieces arrive homogeneous, so the span is marked rational whatever the source curve was.
  // The const cast only satisfies the struct; drawing just reads the points.
  const AF_BEZIER bez = {3, 1, order, (double *)piece};
  DrawBezierSpan(c->vp, &bez, c->flags);
  return 0;
}

void DrawNurbCurve(Viewport *vp, const AF_NURB *curve, int32_t flags) {
  if (!vp || !curve || vp->hidden) return;
  CurveDraw c = {vp, flags};
  AF_ForEachHomogeneousBezierSpan(curve, &c, DrawSpanCallback);
}

int GetNurbSrfIsoCurve(const AF_NURB_SRF *srf, int dir, double t, AF_NURB *curve) {
  // The caller supplies curve->cv with room for cv_count[dir] points, and sets dim and is_rat
  // itself.
  const int rc = AF_EvNurbSrfIsoCvs(srf, dir, t, 0, srf->cv_count[dir] - 1, curve->cv);
  curve->order = srf->order[dir];
  curve->cv_count = srf->cv_count[dir];
  // The knots are borrowed from the surface, so the curve must not free them or outlive it.
  curve->knot = srf->knot[dir];
  return rc;
}

// The iso-curve in direction dir at t of the other direction.
static void DrawIso(Viewport *vp, const AF_NURB_SRF *srf, AF_NURB *iso, int dir, double t,
                    int32_t flags) {
  if (GetNurbSrfIsoCurve(srf, dir, t, iso) == 0) DrawNurbCurve(vp, iso, flags);
}

// Interior curves of direction d's spans: the curves along the other
// direction at the knots and k between each pair.
static void DrawSpanCurves(Viewport *vp, const AF_NURB_SRF *srf, AF_NURB *iso, int d,
                           int32_t density, int32_t flags) {
  const int order = srf->order[d], count = srf->cv_count[d];
  const double *knot = srf->knot[d];
  double t0, t1;
  if (AF_GetNurbSrfDomain(srf, d, &t0, &t1) != 0) return;
  // k is the number of extra curves inside each span. Density 0 adds none, density 1 adds one only
  // when the direction is a single span, and density 3 adds two.
  const int32_t k = density == 0 ? 0 : density == 1 ? (order == count ? 1 : 0) : density - 1;
  // Knot spans [knot[i], knot[i+1]] for i from order - 2 to count - 2.
  int i = order - 2;
  while (i < count - 1 && !(knot[i + 1] > t0)) ++i;
  for (; i < count - 1; ++i) {
    const double a = knot[i], b = knot[i + 1];
    // Repeated knots make spans of zero length, which would only draw the same curve again.
    if (!(b > a)) continue;
    // The curves divide the span evenly: from 0 to 3 with k = 2 they lie at 1 and 2, and the knot
    // at 3 is drawn below.
    for (int32_t j = 1; j <= k; ++j) DrawIso(vp, srf, iso, 1 - d, a + j * (b - a) / (k + 1), flags);
    // The curve at the domain's end is part of the outline the caller has already drawn.
    if (b == t1) break;
    DrawIso(vp, srf, iso, 1 - d, b, flags);
  }
}

void DrawNurbSurfaceWireframe(Viewport *vp, const AF_NURB_SRF *srf, int32_t density,
                              int32_t flags) {
  if (!vp || !srf || vp->hidden) return;
  const int stride = srf->dim + srf->is_rat;
  // Sized for the longer direction, so the one buffer serves every iso-curve in turn.
  const size_t n = (size_t)stride * (size_t)(std::max(srf->cv_count[0], srf->cv_count[1]) + 1);
  double stackBuf[WIREFRAME_STACK_BYTES / sizeof(double)];
  // Small surfaces stay on the stack and only larger ones allocate, which is why the end compares
  // pointers before freeing.
  double *buf = n * sizeof(double) <= sizeof stackBuf ? stackBuf : (double *)malloc(n * sizeof(double));
  if (!buf) return;
  AF_NURB iso = {srf->dim, srf->is_rat, 0, 0, buf, NULL};
  double u0, u1, v0, v1;
  if (AF_GetNurbSrfDomain(srf, 0, &u0, &u1) == 0 && AF_GetNurbSrfDomain(srf, 1, &v0, &v1) == 0) {
    // The four domain edges come first, each at a fixed end of the other direction.
    DrawIso(vp, srf, &iso, 0, v0, flags);
    DrawIso(vp, srf, &iso, 1, u1, flags);
    DrawIso(vp, srf, &iso, 0, v1, flags);
    DrawIso(vp, srf, &iso, 1, u0, flags);
    // A negative density leaves just this outline.
    if (density >= 0)
      for (int d = 0; d < 2; ++d) DrawSpanCurves(vp, srf, &iso, d, density, flags);
  }
  if (buf != stackBuf) free(buf);
}

// ---- Markers ----

// The rounded screen point of p inside the clip rectangle, with sign.
static int32_t MarkerPoint(Viewport *vp, const double p[3], double sign, int32_t out[2]) {
  double s[2];
  g_ScreenYSign = sign;
  const int32_t ok = WorldToScreen(p, s, vp);
  ResetScreenYSign();
  if (!ok) return 0;
  const double *c = vp->clipRect;
  // A marker is dropped whole when its centre lies outside the clip rectangle; it is not cut at
  // the border.
  if (s[0] < c[0] || s[0] > c[2] || s[1] < c[1] || s[1] > c[3]) return 0;
  // Adding 0.5 before floor rounds to the nearest pixel, also for negatives: 10.6 gives 11 and
  // -3.4 gives -3.
  out[0] = (int32_t)floor(s[0] + 0.5);
  out[1] = (int32_t)floor(s[1] + 0.5);
  return 1;
}

static void RasterMarkerAt(Viewport *vp, const double p[3]) {
  int32_t q[2];
  if (!MarkerPoint(vp, p, 1.0, q)) return;
  const int16_t pt[2] = {(int16_t)q[0], (int16_t)q[1]};
  RasterPointMarker(pt);
}

void DrawPointMarker(Viewport *vp, const double p[3], int32_t flags) {
  if (!vp || !p || vp->hidden) return;
  if (flags & DRAW_RASTER) RasterMarkerAt(vp, p);
  int32_t q[2];
  if ((flags & DRAW_WINDOW) && MarkerPoint(vp, p, -1.0, q)) {
    const int32_t s = g_GdiMarkerHalfSize;
    if (g_GdiMarkerIsEllipse == 1) Ellipse(vp->windowDC, q[0] - s, q[1] - s, q[0] + s + 1, q[1] + s + 1);
    else DrawMarkerRect(vp, q[0], q[1], s);
  }
}

void DrawGripMarker(Viewport *vp, const double p[3], int32_t flags) {
  if (!vp || !p || vp->hidden) return;
  if (flags & DRAW_RASTER) RasterMarkerAt(vp, p);
  int32_t q[2];
  if ((flags & DRAW_WINDOW) && MarkerPoint(vp, p, -1.0, q)) {
    DrawMarkerRect(vp, q[0], q[1], g_GdiMarkerHalfSize);
    // LineTo stops short of its end pixel, so -4 to + 5 draws nine pixels centred on the point.
    DrawScreenLine(vp, q[0], q[1] - 4, q[0], q[1] + 5);
    DrawScreenLine(vp, q[0] - 4, q[1], q[0] + 5, q[1]);
  }
}

void DrawCrosshairLines(Viewport *vp, const double p[3]) {
  if (!vp || vp->hidden) return;
  // The reach grows with the view: lens 50 keeps 10000, while lens 2000 gives 20000.
  const double s = std::max(CROSSHAIR_MIN_REACH, 10.0 * vp->lens);
  double segs[2][2][3];
  // The lines follow the construction plane's axes through p, not the screen's, so they tilt with
  // the view.
  PointAddScaled(p, vp->cplane.xaxis, -s, segs[0][0]);
  PointAddScaled(p, vp->cplane.xaxis, s, segs[0][1]);
  PointAddScaled(p, vp->cplane.yaxis, -s, segs[1][0]);
  PointAddScaled(p, vp->cplane.yaxis, s, segs[1][1]);
  for (const auto &seg : segs) {
    ScreenSegment out;
    if (ProjectOne(vp, seg, -1.0, &out)) DrawScreenLine(vp, out.x0, out.y0, out.x1, out.y1);
  }
}

void DrawGripPoint(Viewport *vp, const double p[3]) {
  if (!vp) return;
  if (g_Crosshairs) {
    // The pen stays selected, so the grip marker drawn next is outlined in white as well.
    SelectObject(vp->windowDC, GetStockObject(WHITE_PEN));
    DrawCrosshairLines(vp, p);
  }
  DrawGripMarker(vp, p, DRAW_WINDOW);
}

void DrawSquareMarker(Viewport *vp, const double p[3]) {
  if (!vp || vp->hidden) return;
  int32_t q[2];
  // Covers five by five pixels around the point, since the far edges at + 3 are left out.
  if (MarkerPoint(vp, p, -1.0, q)) Rectangle(vp->memoryDC, q[0] - 2, q[1] - 2, q[0] + 3, q[1] + 3);
}

void DrawPointMarkerAllViewports(const double p[3]) {
  // Hidden viewports stay in the chain and are skipped by DrawPointMarker.
  for (Viewport *vp = FirstViewport; vp; vp = vp->next) DrawPointMarker(vp, p, DRAW_WINDOW);
}

// ---- Arrows ----

void DrawArrow(Viewport *vp, const double seg[2][3], int32_t flags, double size) {
  if (!vp || vp->hidden) return;
  double d[3];
  VecFromTo(seg[0], seg[1], d);
  // Equal points give no direction, and the vector could not be made unit length.
  if (VecIsZero(d)) return;
  // Size is in pixels, so the arrow looks equally long at any zoom: 20 at 0.05 units per pixel is
  // 1 world unit.
  double len = size * vp->unitsPerPixel;
  // In perspective the scale also depends on the viewing distance, so at distance 10 that arrow is
  // 10 units long.
  if (vp->projection == PROJECTION_PERSPECTIVE) len *= vp->distance;
  VecUnitize(d);
  double shaft[2][3];
  memcpy(shaft[0], seg[0], sizeof shaft[0]);
  PointAddScaled(seg[0], d, len, shaft[1]);
  DrawArrowSegment(vp, shaft, flags);
}

void DrawArrowSegment(Viewport *vp, const double seg[2][3], int32_t flags) {
  DrawLine3d(vp, seg, flags);
  // A shaft of no length has no direction for barbs, so only the line call above is made.
  if (PointsEqual(seg[0], seg[1])) return;
  double d[3], x[3], y[3];
  // d runs from the tip back to the tail, so adding it moves the barb ends behind the tip.
  VecFromTo(seg[1], seg[0], d);
  const double len = VecLength(d);
  VecUnitize(d);
  NormalToAxes(d, x, y);
  double barb[2][3];
  memcpy(barb[0], seg[1], sizeof barb[0]);
  // For a shaft of 10 the barb ends 1.73 behind the tip and 1 to the side; the second barb only
  // changes the side's sign.
  PointAddScaled2(seg[1], x, ARROW_BARB_SIDE * len, d, ARROW_BARB_BACK * len, barb[1]);
  DrawLine3d(vp, barb, flags);
  PointAddScaled2(seg[1], x, -ARROW_BARB_SIDE * len, d, ARROW_BARB_BACK * len, barb[1]);
  DrawLine3d(vp, barb, flags);
}

int32_t DrawAnnotationArrowHead(Viewport *vp, const double p0[3], const double p1[3],
                                int32_t target, double size) {
  double s0[2], s1[2];
  // Both ends must project before anything is drawn, and failure returns 0.
  if (!WorldToWindowPoint(p0, s0, vp) || !WorldToWindowPoint(p1, s1, vp)) return 0;
  double d[2];
  Vec2FromTo(s0, s1, d);
  // Tested on screen rather than in the world, because distinct points can coincide when seen end
  // on.
  if (Vec2IsZero(d)) return 0;
  Vec2Unitize(d);
  // Has to be taken while d is still unit length. It is a quarter of size on each side, so size 8
  // gives a base 4 pixels wide.
  const double n[2] = {-d[1] * 0.25 * size, d[0] * 0.25 * size};
  Vec2Scale(d, size);
  HDC dc = target == 2 ? vp->windowDC : vp->memoryDC;
  MoveToEx(dc, RoundToInt(s0[0]), RoundToInt(s0[1]), NULL);
  LineTo(dc, RoundToInt(s1[0]), RoundToInt(s1[1]));
  const POINT tri[3] = {{RoundToInt(s1[0]), RoundToInt(s1[1])},
                        {RoundToInt(s1[0] + d[0] + n[0]), RoundToInt(s1[1] + d[1] + n[1])},
                        {RoundToInt(s1[0] + d[0] - n[0]), RoundToInt(s1[1] + d[1] - n[1])}};
  // Polygon closes the triangle itself and fills it with the DC's current brush; its nonzero
  // result on success is passed on.
  return Polygon(dc, tri, 3);
}
