// ellipse_input.cpp: the inputs of ellipses (by centre, upright, about a
// curve, by the ends of an axis), ellipsoids and regular polygons (by
// centre and radius, or by one edge), with the two remembered side counts.
#include <math.h>
#include <string.h>

#include "commands/inputs.h"
#include "commands/primitive_inputs.h"
#include "commands/shapes.h"
#include "display/ag_object.h"
#include "display/display_list.h"
#include "display/geom_util.h"
#include "display/viewport.h"
#include "input_internal.h"
#include "shell/console.h"
#include "shell/prompt.h"

int32_t g_PolygonSides = 4;
int32_t g_PolygonEdgeSides = 4;

static const char *const kCenterPrompt = "Center point";
static const char *const kFirstAxisPrompt = "First axis";
static const char *const kSecondAxisPrompt = "Second axis";
static const char *const kHeightPrompt = "Height";
// A curve parameter this close to the domain start takes the start frame.
static constexpr double kRailStartTolerance = 0.001;

// The working record of an ellipse's pick: the shape, its two fixed
// points, the cursor and the kind of shape drawn.
struct EllipseWork {
  ShapeInput shape;
  double first[3];
  double second[3];
  double grip[3];
  int32_t markers;    // 0 none, 1 first, 2 first and second
  int32_t ellipsoid;  // draw an ellipsoid
};

static int32_t DrawEllipseWork(Viewport *vp, void *data) {
  if (MouseInterrupt()) return 0;
  EllipseWork *w = (EllipseWork *)data;
  if (w->ellipsoid) DrawEllipsoid3d(vp, &w->shape, DRAW_WINDOW);
  else DrawEllipse3d(vp, &w->shape, DRAW_WINDOW);
  if (w->markers >= 1) DrawPointMarker(vp, w->first, DRAW_WINDOW);
  if (w->markers >= 2) DrawPointMarker(vp, w->second, DRAW_WINDOW);
  DrawGripPoint(vp, w->grip);
  return 1;
}

// The distance-to-b preview of an along-line pick: b the distance from the
// frame's origin, shown from SHAPE_ZERO_LENGTH on.
static int32_t SecondAxisPreview(GETPOINT *gp) {
  EllipseWork *w = (EllipseWork *)gp->user_data;
  memcpy(w->grip, gp->point, sizeof w->grip);
  w->shape.b = PointDistance(w->shape.frame.origin, gp->point);
  ShowPreview(gp, w->shape.b >= SHAPE_ZERO_LENGTH, DrawEllipseWork, w);
  return 1;
}

// An along-line pick from the shape's origin along dir: PICK_POINT with
// the point, or the pick's result.
static int32_t PickAlong(EllipseWork *w, const double dir[3], const char *prompt,
                         GetPointHook preview, GETPOINT *gp) {
  PrepareAlongLinePick(gp, w->shape.frame.origin, dir, prompt);
  gp->draw_hook = preview;
  gp->user_data = w;
  return GetPoint(gp);
}

int32_t GetEllipseSecondAxis(const double centre[3], const double end[3], const PlaneFrame *frame,
                             int32_t vertical, ShapeInput *out) {
  EllipseWork w;
  memset(&w, 0, sizeof w);
  double x[3], n[3], y[3];
  VecFromTo(centre, end, x);
  if (!VecUnitizeOrZero(x)) return 0;
  FrameNormal(frame, n);
  if (vertical) {
    memcpy(y, n, sizeof y);
  } else {
    VecCross(n, x, y);
    if (!VecUnitizeOrZero(y)) return 0;
  }
  memcpy(w.shape.frame.origin, centre, sizeof w.shape.frame.origin);
  memcpy(w.shape.frame.xaxis, x, sizeof x);
  memcpy(w.shape.frame.yaxis, y, sizeof y);
  w.shape.a = PointDistance(centre, end);
  if (w.shape.a < SHAPE_ZERO_LENGTH) return 0;
  memcpy(w.first, centre, sizeof w.first);
  memcpy(w.second, end, sizeof w.second);
  w.markers = 2;
  GETPOINT gp;
  if (PickAlong(&w, y, kSecondAxisPrompt, SecondAxisPreview, &gp) != PICK_POINT) return 0;
  ShapeInput s = w.shape;
  s.b = PointDistance(centre, gp.point);
  if (s.b < SHAPE_ZERO_LENGTH) return 0;
  *out = s;
  return 1;
}

int32_t GetEllipseInput(ShapeInput *out) {
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = kCenterPrompt;
  gp.options = "Vertical OnCurve";
  const int32_t r = GetPoint(&gp);
  if (r == PICK_OPTION) {
    if (gp.option_index == 0) return GetVerticalEllipseInput(out);
    if (gp.option_index == 1) return GetEllipseOnCurveInput(out);
    return 0;
  }
  if (r != PICK_POINT) return 0;
  double pts[6];
  memcpy(pts, gp.point, sizeof gp.point);
  PlaneFrame f;
  if (!GetEllipseAxisEnd(pts, &f, kFirstAxisPrompt)) return 0;
  return GetEllipseSecondAxis(pts, pts + 3, &f, 0, out);
}

int32_t GetVerticalEllipseInput(ShapeInput *out) {
  double pts[6];
  PlaneFrame f;
  if (!GetLineInput(pts, &f, kCenterPrompt, kFirstAxisPrompt)) return 0;
  return GetEllipseSecondAxis(pts, pts + 3, &f, 1, out);
}

// The frame carried along the curve from its start to the parameter t:
// origin on the curve, axes perpendicular to it.
static int32_t CurveFrameAt(AG_OB *curve, double t, PlaneFrame *f) {
  AF_NURB c;
  memset(&c, 0, sizeof c);
  if (!AgCurveToNurbs(&c, curve)) return 0;
  const double t0 = NurbsDomainStart(&c);
  const double ts[2] = {t0, t < t0 ? t0 : t};
  AF_FRAME frames[2];
  const int rc = AF_Get1RailFrames(NULL, &c, 2, ts, frames);
  FreeNurbsCurve(&c);
  if (rc != 0) return 0;
  const AF_FRAME *use = t - t0 < kRailStartTolerance ? &frames[0] : &frames[1];
  memcpy(f->origin, use->P, sizeof f->origin);
  memcpy(f->xaxis, use->X, sizeof f->xaxis);
  memcpy(f->yaxis, use->Y, sizeof f->yaxis);
  return 1;
}

int32_t GetEllipseOnCurveInput(ShapeInput *out) {
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = kCenterPrompt;
  if (!GetPersistentOsnap()) gp.osnap = OSNAP_NEAR;
  if (GetPoint(&gp) != PICK_POINT) return 0;
  AG_OB *curve = (AG_OB *)gp.object;
  if (!curve || ag_type(curve) != AG_ID_CURVE) {
    ConsolePrint("Didn't find a curve there.\n");
    return 0;
  }
  double t = 0.0;
  if (ag_pt_crv_param(curve, gp.point, 0, &t) < 0) return 0;
  EllipseWork w;
  memset(&w, 0, sizeof w);
  if (!CurveFrameAt(curve, t, &w.shape.frame)) return 0;
  GETPOINT g1;
  PrepareAlongLinePick(&g1, w.shape.frame.origin, w.shape.frame.xaxis, "First Axis");
  if (GetPoint(&g1) != PICK_POINT) return 0;
  w.shape.a = PointDistance(w.shape.frame.origin, g1.point);
  if (w.shape.a < SHAPE_ZERO_LENGTH) return 0;
  memcpy(w.first, w.shape.frame.origin, sizeof w.first);
  memcpy(w.second, g1.point, sizeof w.second);
  w.markers = 2;
  GETPOINT g2;
  if (PickAlong(&w, w.shape.frame.yaxis, "Second Axis", SecondAxisPreview, &g2) != PICK_POINT) return 0;
  ShapeInput s = w.shape;
  s.b = PointDistance(s.frame.origin, g2.point);
  if (s.b < SHAPE_ZERO_LENGTH) return 0;
  *out = s;
  return 1;
}

// ---- Ellipse from the ends of one axis ----

static int32_t EndsHeightPreview(GETPOINT *gp) {
  EllipseWork *w = (EllipseWork *)gp->user_data;
  memcpy(w->grip, gp->point, sizeof w->grip);
  w->shape.b = fabs(PointNormalPlaneDistance(gp->point, w->shape.frame.origin, w->shape.frame.yaxis));
  ShowPreview(gp, w->shape.b >= SHAPE_ZERO_LENGTH, DrawEllipseWork, w);
  return 1;
}

int32_t GetEllipseEndsInput(ShapeInput *out) {
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = "First point";
  gp.options = "Vertical";
  int32_t r = GetPoint(&gp);
  const int32_t vertical = r == PICK_OPTION;
  if (vertical) {
    InitGetPoint(&gp);
    gp.prompt = "First point";
    r = GetPoint(&gp);
  }
  if (r != PICK_POINT) return 0;
  double pts[6];
  memcpy(pts, gp.point, sizeof gp.point);
  PlaneFrame f;
  if (!GetEllipseAxisEnd(pts, &f, "Second point")) return 0;
  EllipseWork w;
  memset(&w, 0, sizeof w);
  double x[3], n[3], y[3];
  VecFromTo(pts, pts + 3, x);
  if (!VecUnitizeOrZero(x)) return 0;
  FrameNormal(&f, n);
  if (vertical) {
    memcpy(y, n, sizeof y);
  } else {
    VecCross(n, x, y);
    if (!VecUnitizeOrZero(y)) return 0;
  }
  MidPoint(pts, pts + 3, w.shape.frame.origin);
  memcpy(w.shape.frame.xaxis, x, sizeof x);
  memcpy(w.shape.frame.yaxis, y, sizeof y);
  w.shape.a = PointDistance(pts, pts + 3) / 2;
  memcpy(w.first, pts, sizeof w.first);
  memcpy(w.second, pts + 3, sizeof w.second);
  w.markers = 2;
  GETPOINT g;
  if (PickAlong(&w, y, kHeightPrompt, EndsHeightPreview, &g) != PICK_POINT) return 0;
  // No threshold on the height: a zero b is left for the kernel to refuse.
  ShapeInput s = w.shape;
  s.b = fabs(PointNormalPlaneDistance(g.point, s.frame.origin, y));
  *out = s;
  return 1;
}

// ---- Ellipsoid ----

struct EllipsoidWork {
  EllipseWork e;
  double n[3];
};

static int32_t EllipsoidPreview(GETPOINT *gp) {
  EllipsoidWork *w = (EllipsoidWork *)gp->user_data;
  const double d = FramePlaneDistance(gp->point, &w->e.shape.frame);
  w->e.shape.c = fabs(d);
  PointAddScaled(w->e.shape.frame.origin, w->n, d, w->e.grip);
  ShowPreview(gp, w->e.shape.c >= SHAPE_ZERO_LENGTH, DrawEllipseWork, &w->e);
  return 1;
}

int32_t GetEllipsoidInput(ShapeInput *out) {
  double pts[6];
  PlaneFrame f;
  if (!GetLineInput(pts, &f, kCenterPrompt, kFirstAxisPrompt)) return 0;
  EllipsoidWork w;
  memset(&w, 0, sizeof w);
  if (!GetEllipseSecondAxis(pts, pts + 3, &f, 0, &w.e.shape)) return 0;
  FrameNormal(&w.e.shape.frame, w.n);
  memcpy(w.e.first, pts, sizeof w.e.first);
  w.e.markers = 1;
  w.e.ellipsoid = 1;
  GETPOINT gp;
  PrepareAlongLinePick(&gp, pts, w.n, kHeightPrompt);
  gp.draw_hook = EllipsoidPreview;
  gp.user_data = &w;
  if (GetPoint(&gp) != PICK_POINT) return 0;
  ShapeInput s = w.e.shape;
  s.c = fabs(FramePlaneDistance(gp.point, &s.frame));
  if (s.c < SHAPE_ZERO_LENGTH) return 0;
  *out = s;
  return 1;
}

// ---- Polygons ----

// "Number of sides" with the remembered count as default: at least 3,
// stored back.  0 when cancelled.
static int32_t GetSideCount(int32_t *remembered, int32_t *n) {
  int32_t v = *remembered;
  if (GetInteger("Number of sides", 1, &v) != 0) return 0;
  if (v < 3) v = 3;
  *remembered = v;
  *n = v;
  return 1;
}

static void ShapeFromPolygon(const PolygonRecord *p, ShapeInput *s) {
  memset(s, 0, sizeof *s);
  s->frame = p->frame;
  s->a = p->radius;
  s->sides = p->sides;
}

// The working record of a polygon pick.
struct PolygonWork {
  ShapeInput shape;
  double first[3];
  double cursor[3];
  int32_t flag;  // circumscribed (Polygon) or flipped (PolygonEdge)
  int32_t vertical;
};

static int32_t DrawPolygonWork(Viewport *vp, void *data) {
  if (MouseInterrupt()) return 0;
  PolygonWork *w = (PolygonWork *)data;
  DrawPolygon3d(vp, &w->shape, DRAW_WINDOW);
  DrawPointMarker(vp, w->first, DRAW_WINDOW);
  DrawGripPoint(vp, w->cursor);
  return 1;
}

// The polygon about the centre M through P (a corner, or with
// circumscribed the midpoint of an edge) in the plane of f.
static int32_t PolygonFromRadiusPoint(const double M[3], const double P[3], const PlaneFrame *f,
                                      int32_t n, int32_t circumscribed, ShapeInput *s) {
  if (PointDistance(M, P) < SHAPE_ZERO_LENGTH) return 0;
  PolygonRecord rec;
  if (circumscribed) {
    if (!CircumscribedPolygonFrame(M, P, f, n, &rec)) return 0;
  } else {
    CircleRecord c;
    if (!CircleFromCenterAndPoint(M, P, f, &c)) return 0;
    rec.frame = c.frame;
    rec.radius = c.radius;
    rec.sides = n;
  }
  ShapeFromPolygon(&rec, s);
  return 1;
}

static int32_t PolygonRadiusPreview(GETPOINT *gp) {
  PolygonWork *w = (PolygonWork *)gp->user_data;
  memcpy(w->cursor, gp->point, sizeof w->cursor);
  PlaneFrame f;
  PickedFrame(gp, &f);
  const int32_t n = w->shape.sides;
  const int32_t ok = PolygonFromRadiusPoint(w->first, gp->point, &f, n, w->flag, &w->shape);
  w->shape.sides = n;
  ShowPreview(gp, ok, DrawPolygonWork, w);
  return 1;
}

int32_t GetPolygonInput(ShapeInput *out) {
  PolygonWork w;
  memset(&w, 0, sizeof w);
  int32_t n = 0;
  if (!GetSideCount(&g_PolygonSides, &n)) return 0;
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = "Center of polygon";
  gp.options = "Circumscribed";
  int32_t r = GetPoint(&gp);
  if (r == PICK_OPTION) {
    w.flag = 1;
    InitGetPoint(&gp);
    gp.prompt = "Center of polygon";
    r = GetPoint(&gp);
  }
  if (r != PICK_POINT) return 0;
  memcpy(w.first, gp.point, sizeof w.first);
  w.shape.sides = n;
  PrepareThroughPointPick(&gp, w.first, "Radius");
  gp.draw_hook = PolygonRadiusPreview;
  gp.user_data = &w;
  if (GetPoint(&gp) != PICK_POINT) return 0;
  PlaneFrame f;
  PickedFrame(&gp, &f);
  ShapeInput s;
  if (!PolygonFromRadiusPoint(w.first, gp.point, &f, n, w.flag, &s)) return 0;
  *out = s;
  return 1;
}

// The polygon on the edge from the begin point B to the end point E: flat
// in the plane of f (flip swaps the ends so that it lies on the other
// side), or upright on it (flip turns the frame's normal over).
static int32_t PolygonFromEdgePoints(const double B[3], const double E[3], const PlaneFrame *f,
                                     int32_t vertical, int32_t flip, int32_t n, ShapeInput *s) {
  if (PointDistance(B, E) / 2 < SHAPE_ZERO_LENGTH) return 0;
  PlaneFrame frame = *f;
  const double *S = B, *T = E;
  if (flip && vertical) VecNegate(frame.xaxis);
  if (flip && !vertical) {
    S = E;
    T = B;
  }
  PolygonRecord rec;
  if (!PolygonFrameFromEdge(S, T, &frame, vertical, n, &rec)) return 0;
  ShapeFromPolygon(&rec, s);
  return 1;
}

static int32_t PolygonEdgePreview(GETPOINT *gp) {
  PolygonWork *w = (PolygonWork *)gp->user_data;
  memcpy(w->cursor, gp->point, sizeof w->cursor);
  PlaneFrame f;
  PickedFrame(gp, &f);
  const int32_t n = w->shape.sides;
  const int32_t ok = PolygonFromEdgePoints(w->first, gp->point, &f, w->vertical, w->flag, n, &w->shape);
  w->shape.sides = n;
  ShowPreview(gp, ok, DrawPolygonWork, w);
  return 1;
}

int32_t GetPolygonEdgeInput(ShapeInput *out) {
  PolygonWork w;
  memset(&w, 0, sizeof w);
  int32_t n = 0;
  if (!GetSideCount(&g_PolygonEdgeSides, &n)) return 0;
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = "Begin point of edge";
  gp.options = "Vertical";
  int32_t r = GetPoint(&gp);
  if (r == PICK_OPTION) {
    w.vertical = 1;
    InitGetPoint(&gp);
    gp.prompt = "Begin point of edge";
    r = GetPoint(&gp);
  }
  if (r != PICK_POINT) return 0;
  memcpy(w.first, gp.point, sizeof w.first);
  w.shape.sides = n;
  for (;;) {
    PrepareThroughPointPick(&gp, w.first, "End point of edge");
    gp.options = "Flip";
    gp.draw_hook = PolygonEdgePreview;
    gp.user_data = &w;
    r = GetPoint(&gp);
    if (r != PICK_OPTION) break;
    w.flag = !w.flag;
  }
  if (r != PICK_POINT) return 0;
  PlaneFrame f;
  PickedFrame(&gp, &f);
  ShapeInput s;
  if (!PolygonFromEdgePoints(w.first, gp.point, &f, w.vertical, w.flag, n, &s)) return 0;
  *out = s;
  return 1;
}
