// rectangle_input.cpp: the rectangle inputs (two corners, upright, three
// points) with their previews, and the rectangle curves with round or
// conic corners.  The commands that use them are in
// shapes/primitive_commands.cpp; the box inputs build on the first two.
#include <math.h>
#include <string.h>

#include "ag/ag_entry.h"
#include "ag/ag_list.h"
#include "commands/inputs.h"
#include "commands/primitive_inputs.h"
#include "commands/shapes.h"
#include "display/ag_object.h"
#include "display/display_list.h"
#include "display/geom_util.h"
#include "display/viewport.h"
#include "input_internal.h"
#include "shell/prompt.h"

int32_t g_RoundedCornerStyle = 0;

static const char *const kOtherCornerPrompt = "Other corner";

// ---- Two corners ----

// The rectangle from the first corner F to P in the frame f (its origin
// moved to F): 0 when P equals F or an extent is below
// RECTANGLE_EXTENT_MIN.
static int32_t RectangleSizeFromPoint(const double F[3], const double P[3], const PlaneFrame *f,
                                      ShapeInput *s) {
  if (PointsEqual(F, P)) return 0;
  memset(s, 0, sizeof *s);
  s->frame = *f;
  memcpy(s->frame.origin, F, sizeof s->frame.origin);
  s->a = FrameXPlaneDistance(P, &s->frame);
  s->b = FrameYPlaneDistance(P, &s->frame);
  return fabs(s->a) >= RECTANGLE_EXTENT_MIN && fabs(s->b) >= RECTANGLE_EXTENT_MIN;
}

// The working record of a rectangle pick: the rectangle, its fixed points
// and the cursor.
struct RectangleWork {
  ShapeInput rect;
  double first[3];
  double second[3];
  double cursor[3];
  int32_t markers;  // fixed points marked: 1 first, 2 first and second
};

static int32_t DrawRectangleWork(Viewport *vp, void *data) {
  if (MouseInterrupt()) return 0;
  RectangleWork *w = (RectangleWork *)data;
  DrawRectangle3d(vp, &w->rect, DRAW_WINDOW);
  if (w->markers >= 1) DrawPointMarker(vp, w->first, DRAW_WINDOW);
  if (w->markers >= 2) DrawPointMarker(vp, w->second, DRAW_WINDOW);
  DrawGripPoint(vp, w->cursor);
  return 1;
}

static int32_t OtherCornerPreview(GETPOINT *gp) {
  RectangleWork *w = (RectangleWork *)gp->user_data;
  memcpy(w->cursor, gp->point, sizeof w->cursor);
  PlaneFrame f;
  PickedFrame(gp, &f);
  ShowPreview(gp, RectangleSizeFromPoint(w->first, gp->point, &f, &w->rect), DrawRectangleWork, w);
  return 1;
}

int32_t GetRectangleOtherCorner(const double first[3], ShapeInput *out) {
  RectangleWork w;
  memset(&w, 0, sizeof w);
  memcpy(w.first, first, sizeof w.first);
  w.markers = 1;
  GETPOINT gp;
  PrepareThroughPointPick(&gp, first, kOtherCornerPrompt);
  gp.has_base = 0;
  gp.draw_hook = OtherCornerPreview;
  gp.user_data = &w;
  if (GetPoint(&gp) != PICK_POINT) return 0;
  PlaneFrame f;
  PickedFrame(&gp, &f);
  ShapeInput s;
  if (!RectangleSizeFromPoint(first, gp.point, &f, &s)) return 0;
  *out = s;
  return 1;
}

int32_t GetRectangleInput(ShapeInput *out) {
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = "First corner";
  if (GetPoint(&gp) != PICK_POINT) return 0;
  return GetRectangleOtherCorner(gp.point, out);
}

// ---- Upright rectangle ----

// The height of the upright rectangle s (O, X, Y = the plane normal, a
// set) to P: 0 when P equals O or |b| is below SHAPE_ZERO_LENGTH.
static int32_t VRectangleHeightFromPoint(const double P[3], ShapeInput *s) {
  if (PointsEqual(P, s->frame.origin)) return 0;
  s->b = PointNormalPlaneDistance(P, s->frame.origin, s->frame.yaxis);
  return fabs(s->b) >= SHAPE_ZERO_LENGTH;
}

static int32_t VRectanglePreview(GETPOINT *gp) {
  RectangleWork *w = (RectangleWork *)gp->user_data;
  memcpy(w->cursor, gp->point, sizeof w->cursor);
  ShowPreview(gp, VRectangleHeightFromPoint(gp->point, &w->rect), DrawRectangleWork, w);
  return 1;
}

int32_t GetVRectangleInput(ShapeInput *out) {
  double pts[6];
  PlaneFrame f;
  if (!GetLineInput(pts, &f, NULL, NULL)) return 0;
  RectangleWork w;
  memset(&w, 0, sizeof w);
  double x[3], n[3];
  VecFromTo(pts, pts + 3, x);
  if (!VecUnitizeOrZero(x)) return 0;
  FrameNormal(&f, n);
  memcpy(w.rect.frame.origin, pts, sizeof w.rect.frame.origin);
  memcpy(w.rect.frame.xaxis, x, sizeof x);
  memcpy(w.rect.frame.yaxis, n, sizeof n);
  w.rect.a = PointDistance(pts, pts + 3);
  memcpy(w.first, pts, sizeof w.first);
  PointAddScaled(pts, x, w.rect.a, w.second);
  w.markers = 2;
  GETPOINT gp;
  PrepareAlongLinePick(&gp, pts + 3, n, "Height of rectangle");
  gp.draw_hook = VRectanglePreview;
  gp.user_data = &w;
  if (GetPoint(&gp) != PICK_POINT) return 0;
  ShapeInput s = w.rect;
  if (!VRectangleHeightFromPoint(gp.point, &s)) return 0;
  *out = s;
  return 1;
}

// ---- Three points ----

// The height of s (O, X and a set) to P: Y the unit direction within the
// plane of the first edge and P, b the distance along it; 0 when P equals
// O, lies on the edge's line or b is below SHAPE_ZERO_LENGTH.
static int32_t Rectangle3PtHeightFromPoint(const double P[3], ShapeInput *s) {
  if (PointsEqual(P, s->frame.origin)) return 0;
  double d[3], z[3], y[3];
  VecFromTo(s->frame.origin, P, d);
  if (!VecUnitizeOrZero(d)) return 0;
  VecCross(s->frame.xaxis, d, z);
  if (!VecUnitizeOrZero(z)) return 0;
  VecCross(z, s->frame.xaxis, y);
  if (!VecUnitizeOrZero(y)) return 0;
  memcpy(s->frame.yaxis, y, sizeof y);
  s->b = PointNormalPlaneDistance(P, s->frame.origin, y);
  return s->b >= SHAPE_ZERO_LENGTH;
}

static int32_t Rectangle3PtPreview(GETPOINT *gp) {
  RectangleWork *w = (RectangleWork *)gp->user_data;
  memcpy(w->cursor, gp->point, sizeof w->cursor);
  ShowPreview(gp, Rectangle3PtHeightFromPoint(gp->point, &w->rect), DrawRectangleWork, w);
  return 1;
}

int32_t Get3PtRectangleInput(ShapeInput *out) {
  double pts[6];
  if (!GetLineSegment(pts, "First point", "Second point")) return 0;
  RectangleWork w;
  memset(&w, 0, sizeof w);
  double x[3];
  VecFromTo(pts, pts + 3, x);
  if (!VecUnitizeOrZero(x)) return 0;
  memcpy(w.rect.frame.origin, pts, sizeof w.rect.frame.origin);
  memcpy(w.rect.frame.xaxis, x, sizeof x);
  w.rect.a = PointDistance(pts, pts + 3);
  memcpy(w.first, pts, sizeof w.first);
  memcpy(w.second, pts + 3, sizeof w.second);
  w.markers = 2;
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = "Third point";
  gp.draw_hook = Rectangle3PtPreview;
  gp.user_data = &w;
  if (GetPoint(&gp) != PICK_POINT) return 0;
  ShapeInput s = w.rect;
  if (!Rectangle3PtHeightFromPoint(gp.point, &s)) return 0;
  *out = s;
  return 1;
}

// ---- Rounded corners ----

// The rectangle's centre M, corner K = O + aX + bY and the side midpoints.
struct RoundingPoints {
  double M[3], K[3], right[3], top[3];
};

static void CornersOf(const ShapeInput *r, RoundingPoints *c) {
  PointAddScaled2(r->frame.origin, r->frame.xaxis, r->a / 2, r->frame.yaxis, r->b / 2, c->M);
  PointAddScaled2(r->frame.origin, r->frame.xaxis, r->a, r->frame.yaxis, r->b, c->K);
  PointAddScaled(c->M, r->frame.xaxis, r->a / 2, c->right);
  PointAddScaled(c->M, r->frame.yaxis, r->b / 2, c->top);
}

// A mirrored copy of ob across the plane through P with normal N; null
// when the kernel refuses.
static AG_OB *MirrorCopy(AG_OB *ob, const double P[3], const double N[3]) {
  if (!ob) return NULL;
  AG_OB *copy = NULL;
  if (ag_mirror_ob(ob, P, N, &copy) != 0) return NULL;
  return copy;
}

// The straight side from p to q (both offset from M).
static AG_OB *SideLine(const double M[3], const double u[3], double su, const double v[3],
                       double sv0, double sv1) {
  double pts[6];
  PointAddScaled2(M, u, su, v, sv0, pts);
  PointAddScaled2(M, u, su, v, sv1, pts + 3);
  return AddLineCurve(pts);
}

AG_OB *ArcCornerRectangle(const ShapeInput *rect, double R) {
  if (R < SHAPE_ZERO_LENGTH) return RectangleCurveFromInput(rect);
  const double ha = rect->a / 2, hb = rect->b / 2;
  const double m = ha < hb ? ha : hb;
  if (R > m) R = m;
  RoundingPoints c;
  CornersOf(rect, &c);
  const double *X = rect->frame.xaxis, *Y = rect->frame.yaxis;
  // The pieces in the order of the loop: right side, top-right arc, top
  // side, top-left arc, left side, bottom-left arc, bottom side,
  // bottom-right arc.
  AG_OB *piece[8] = {NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL};
  if (hb - R > SHAPE_ZERO_LENGTH) {
    piece[0] = SideLine(c.M, X, ha, Y, -(hb - R), hb - R);
    piece[4] = MirrorCopy(piece[0], c.M, X);
  }
  if (ha - R > SHAPE_ZERO_LENGTH) {
    piece[2] = SideLine(c.M, Y, hb, X, ha - R, -(ha - R));
    piece[6] = MirrorCopy(piece[2], c.M, Y);
  }
  ShapeInput arc;
  memset(&arc, 0, sizeof arc);
  arc.frame = rect->frame;
  PointAddScaled2(c.K, X, -R, Y, -R, arc.frame.origin);
  arc.a = R;
  arc.b = DISPLAY_PI / 2;
  piece[1] = ArcFromInput(&arc);
  piece[3] = MirrorCopy(piece[1], c.M, X);
  piece[5] = MirrorCopy(piece[3], c.M, Y);
  piece[7] = MirrorCopy(piece[5], c.M, X);
  AG_LIST *list = (AG_LIST *)ag_ob_new(AG_ID_LIST);
  int32_t ok = list != NULL && piece[1] && piece[3] && piece[5] && piece[7];
  for (int i = 0; i < 8; i++) {
    if (!piece[i]) continue;
    if (ok && ag_list_add(list, piece[i], 1) == 0) continue;
    ok = 0;
    ag_ob_delete(&piece[i]);
  }
  AG_OB *handle = list;
  if (ok && ag_join_list(&handle) == 0 && handle && ag_type(handle) != AG_ID_LIST) return handle;
  if (handle) ag_ob_delete(&handle);
  return RectangleCurveFromInput(rect);
}

// P mirrored into the rectangle's top-right quarter.
static void MirrorIntoTopRight(const ShapeInput *rect, const RoundingPoints *c, const double P[3],
                               double out[3]) {
  memcpy(out, P, 3 * sizeof(double));
  MirrorPointToPositiveSide(c->M, rect->frame.xaxis, out);
  MirrorPointToPositiveSide(c->M, rect->frame.yaxis, out);
}

AG_OB *ArcCornerRectangleFromPoint(const ShapeInput *rect, const double P[3]) {
  RoundingPoints c;
  CornersOf(rect, &c);
  double q[3];
  MirrorIntoTopRight(rect, &c, P, q);
  const double ha = rect->a / 2, hb = rect->b / 2;
  const double m = ha < hb ? ha : hb;
  double Q[3], d[3];
  PointAddScaled2(c.K, rect->frame.xaxis, -m, rect->frame.yaxis, -m, Q);
  VecFromTo(Q, q, d);
  const double dx = CmdDot(d, rect->frame.xaxis), dy = CmdDot(d, rect->frame.yaxis);
  if (dx >= m || dy >= m) return RectangleCurveFromInput(rect);
  double R = m;
  if (dx > 0 && dy > 0) {
    // The corner arc through the point: its centre lies at (-R, -R) from
    // the corner, so (u + R)^2 + (v + R)^2 = R^2 with (u, v) the point
    // relative to the corner; the larger root is the arc that passes
    // through the point on its corner side.
    const double u = dx - m, v = dy - m;
    const double B = -2 * (u + v), S = u * u + v * v;
    if (B * B - 4 * S > 0) R = (B + sqrt(B * B - 4 * S)) / 2;
  }
  if (R > m) R = m;
  return ArcCornerRectangle(rect, R);
}

AG_OB *ConicCornerRectangle(const ShapeInput *rect, const double *P, double rho) {
  RoundingPoints c;
  CornersOf(rect, &c);
  AG_SPLINE *bs = NULL;
  if (P) {
    double q[3], ha[3], hb[3];
    MirrorIntoTopRight(rect, &c, P, q);
    memcpy(ha, rect->frame.xaxis, sizeof ha);
    memcpy(hb, rect->frame.yaxis, sizeof hb);
    VecScale(ha, rect->a / 2);
    VecScale(hb, rect->b / 2);
    if (ClassifyPointInCorner(c.M, ha, hb, q) != 2) return RectangleCurveFromInput(rect);
    if (ag_con_conic_pt(c.right, c.K, c.top, q, &bs) != 0) bs = NULL;
  } else if (ag_con_conic(c.right, c.K, c.top, rho, &bs) != 0) {
    bs = NULL;
  }
  AG_OB *corner[4] = {bs, NULL, NULL, NULL};
  corner[1] = MirrorCopy(corner[0], c.M, rect->frame.xaxis);
  corner[2] = MirrorCopy(corner[1], c.M, rect->frame.yaxis);
  corner[3] = MirrorCopy(corner[2], c.M, rect->frame.xaxis);
  AG_OB *joined = corner[0];
  corner[0] = NULL;
  for (int i = 1; i < 4 && joined; i++) {
    AG_CURVE *next = NULL;
    if (!corner[i] || ag_join_crv_crv(joined, corner[i], &next) != 0) next = NULL;
    ag_ob_delete(&joined);
    joined = next;
  }
  for (int i = 0; i < 4; i++)
    if (corner[i]) ag_ob_delete(&corner[i]);
  return joined ? joined : RectangleCurveFromInput(rect);
}

// The rounded curve of the style for a point (P) or a typed number.
static AG_OB *RoundedCurve(const ShapeInput *rect, int32_t style, const double *P, double x) {
  if (style == 1) return ConicCornerRectangle(rect, P, x);
  return P ? ArcCornerRectangleFromPoint(rect, P) : ArcCornerRectangle(rect, x);
}

struct RoundedWork {
  const ShapeInput *rect;
  AG_OB *curve;
  double cursor[3];
};

static int32_t DrawRoundedWork(Viewport *vp, void *data) {
  if (MouseInterrupt()) return 0;
  RoundedWork *w = (RoundedWork *)data;
  DrawRectangle3d(vp, w->rect, DRAW_WINDOW);
  TraverseAgObjectForDisplay(vp, w->curve, DRAW_WINDOW, MouseInterrupt);
  DrawGripPoint(vp, w->cursor);
  return 1;
}

static int32_t RoundedPreviewConic(GETPOINT *gp) {
  RoundedWork *w = (RoundedWork *)gp->user_data;
  memcpy(w->cursor, gp->point, sizeof w->cursor);
  w->curve = RoundedCurve(w->rect, 1, gp->point, 0.0);
  ShowPreview(gp, w->curve != NULL, DrawRoundedWork, w);
  if (w->curve) ag_ob_delete(&w->curve);
  return 1;
}

static int32_t RoundedPreviewCircular(GETPOINT *gp) {
  RoundedWork *w = (RoundedWork *)gp->user_data;
  memcpy(w->cursor, gp->point, sizeof w->cursor);
  w->curve = RoundedCurve(w->rect, 0, gp->point, 0.0);
  ShowPreview(gp, w->curve != NULL, DrawRoundedWork, w);
  if (w->curve) ag_ob_delete(&w->curve);
  return 1;
}

AG_OB *GetRoundedRectangle(const ShapeInput *rect) {
  int32_t style = g_RoundedCornerStyle;
  RoundedWork w;
  memset(&w, 0, sizeof w);
  w.rect = rect;
  for (;;) {
    GETPOINT gp;
    InitGetPoint(&gp);
    gp.prompt = "Choose a point in the corner to define roundness";
    gp.mode = GP_MODE_PLANE;
    gp.plane = rect->frame;
    gp.flags = GP_NUMBER;
    gp.options = style == 1 ? "Circular" : "Conic";
    gp.draw_hook = style == 1 ? RoundedPreviewConic : RoundedPreviewCircular;
    gp.user_data = &w;
    const int32_t r = GetPoint(&gp);
    if (r == PICK_OPTION) {
      style = 1 - style;
      continue;
    }
    AG_OB *curve = NULL;
    if (r == PICK_POINT) curve = RoundedCurve(rect, style, gp.point, 0.0);
    else if (r == PICK_NUMBER) curve = RoundedCurve(rect, style, NULL, gp.number);
    else return NULL;
    g_RoundedCornerStyle = style;
    return curve;
  }
}
