// solid_input.cpp: the inputs of the primitive solids: spheres by centre,
// diameter and three points, cylinders, cones, truncated cones and tubes
// on a free or an upright axis, boxes on a rectangle and tori.  Each fills
// a ShapeInput for the converters of shapes.h; previews follow the cursor.
#include <math.h>
#include <string.h>

#include "commands/inputs.h"
#include "commands/primitive_inputs.h"
#include "commands/shapes.h"
#include "display/display_list.h"
#include "display/geom_util.h"
#include "display/viewport.h"
#include "input_internal.h"
#include "shell/prompt.h"

static const char *const kBasePrompt = "Base point";
static const char *const kRadiusPrompt = "Radius";
static const char *const kSecondRadiusPrompt = "Second radius";

// The working record of a solid's pick: the shape, the fixed point, the
// grip and a drawing routine for the shape.
struct SolidWork {
  ShapeInput shape;
  double first[3];
  double second[3];
  double grip[3];
  void (*draw)(Viewport *vp, const ShapeInput *s, int32_t flags);
  int32_t markers;  // 0 none, 1 first, 2 first and second
};

static int32_t DrawSolidWork(Viewport *vp, void *data) {
  if (MouseInterrupt()) return 0;
  SolidWork *w = (SolidWork *)data;
  w->draw(vp, &w->shape, DRAW_WINDOW);
  if (w->markers >= 1) DrawPointMarker(vp, w->first, DRAW_WINDOW);
  if (w->markers >= 2) DrawPointMarker(vp, w->second, DRAW_WINDOW);
  DrawGripPoint(vp, w->grip);
  return 1;
}

// A point pick: PICK_POINT with out, or the pick's result.
static int32_t PickPlainPoint(const char *prompt, const char *options, double out[3],
                              int32_t *option) {
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = prompt;
  gp.options = options;
  const int32_t r = GetPoint(&gp);
  if (r == PICK_POINT) memcpy(out, gp.point, 3 * sizeof(double));
  if (r == PICK_OPTION && option) *option = gp.option_index;
  return r;
}

// ---- Spheres ----

// The frame of a radius pick: the plane the pick worked on, or the active
// construction plane while no cursor position has given one yet.
static void RadiusFrame(const GETPOINT *gp, const double centre[3], PlaneFrame *f) {
  PickedFrame(gp, f);
  if (VecIsZero(f->xaxis) || VecIsZero(f->yaxis)) ActiveCplane(f);
  memcpy(f->origin, centre, sizeof f->origin);
}

static int32_t SphereRadiusPreview(GETPOINT *gp) {
  SolidWork *w = (SolidWork *)gp->user_data;
  memcpy(w->grip, gp->point, sizeof w->grip);
  RadiusFrame(gp, w->first, &w->shape.frame);
  w->shape.a = PointDistance(w->first, gp->point);
  ShowPreview(gp, w->shape.a >= SHAPE_ZERO_LENGTH, DrawSolidWork, w);
  return 1;
}

int32_t GetSphereInput(ShapeInput *out) {
  SolidWork w;
  memset(&w, 0, sizeof w);
  if (PickPlainPoint("Center point", NULL, w.first, NULL) != PICK_POINT) return 0;
  w.draw = DrawSphere3d;
  w.markers = 1;
  GETPOINT gp;
  PrepareThroughPointPick(&gp, w.first, kRadiusPrompt);
  gp.flags = GP_NUMBER;
  gp.draw_hook = SphereRadiusPreview;
  gp.user_data = &w;
  const int32_t r = GetPoint(&gp);
  if (r != PICK_POINT && r != PICK_NUMBER) return 0;
  ShapeInput s;
  memset(&s, 0, sizeof s);
  RadiusFrame(&gp, w.first, &s.frame);
  s.a = r == PICK_NUMBER ? gp.number : PointDistance(w.first, gp.point);
  if (!(s.a >= SHAPE_ZERO_LENGTH)) return 0;
  *out = s;
  return 1;
}

static int32_t SphereFromCircle(const CircleRecord *c, ShapeInput *s) {
  memset(s, 0, sizeof *s);
  s->frame = c->frame;
  s->a = c->radius;
  return s->a >= SHAPE_ZERO_LENGTH;
}

// The sphere on the diameter p1 p2, the circle's normal that of the plane
// p2 was picked in.
static int32_t DiameterSphere(const double p1[3], const double p2[3], const GETPOINT *gp,
                              ShapeInput *s) {
  if (PointsEqual(p1, p2)) return 0;
  PlaneFrame f;
  if (gp->viewport) f = gp->viewport->cplane;
  else ActiveCplane(&f);
  double n[3];
  FrameNormal(&f, n);
  CircleRecord c;
  if (!CircleFromDiameter(p1, p2, n, &c)) return 0;
  return SphereFromCircle(&c, s);
}

static int32_t Sphere2PtPreview(GETPOINT *gp) {
  SolidWork *w = (SolidWork *)gp->user_data;
  memcpy(w->grip, gp->point, sizeof w->grip);
  ShowPreview(gp, DiameterSphere(w->first, gp->point, gp, &w->shape), DrawSolidWork, w);
  return 1;
}

int32_t GetSphere2PtInput(ShapeInput *out) {
  SolidWork w;
  memset(&w, 0, sizeof w);
  if (PickPlainPoint("First point", NULL, w.first, NULL) != PICK_POINT) return 0;
  w.draw = DrawSphere3d;
  w.markers = 1;
  GETPOINT gp;
  PrepareThroughPointPick(&gp, w.first, "Second point");
  gp.draw_hook = Sphere2PtPreview;
  gp.user_data = &w;
  if (GetPoint(&gp) != PICK_POINT) return 0;
  ShapeInput s;
  if (!DiameterSphere(w.first, gp.point, &gp, &s)) return 0;
  *out = s;
  return 1;
}

static int32_t ThreePointSphere(const double p0[3], const double p1[3], const double p2[3],
                                ShapeInput *s) {
  CircleRecord c;
  if (!CircleFrom3Points(p0, p1, p2, &c)) return 0;
  return SphereFromCircle(&c, s);
}

static int32_t Sphere3PtPreview(GETPOINT *gp) {
  SolidWork *w = (SolidWork *)gp->user_data;
  memcpy(w->grip, gp->point, sizeof w->grip);
  ShowPreview(gp, ThreePointSphere(w->first, w->second, gp->point, &w->shape), DrawSolidWork, w);
  return 1;
}

int32_t GetSphere3PtInput(ShapeInput *out) {
  double pts[6];
  if (!GetLineSegment(pts, "First point", "Second point")) return 0;
  SolidWork w;
  memset(&w, 0, sizeof w);
  memcpy(w.first, pts, sizeof w.first);
  memcpy(w.second, pts + 3, sizeof w.second);
  w.draw = DrawSphere3d;
  w.markers = 2;
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = "Third point";
  gp.has_base = 1;
  memcpy(gp.base, pts + 3, sizeof gp.base);
  gp.draw_hook = Sphere3PtPreview;
  gp.user_data = &w;
  if (GetPoint(&gp) != PICK_POINT) return 0;
  ShapeInput s;
  if (!ThreePointSphere(pts, pts + 3, gp.point, &s)) return 0;
  *out = s;
  return 1;
}

// ---- Solids on an axis ----

// The kinds of axis solids, with where their height lives in the record.
enum AxisSolidKind { kCylinderSolid, kConeSolid, kTruncatedConeSolid, kTubeSolid };

static double *HeightField(ShapeInput *s, int32_t kind) {
  return kind == kCylinderSolid || kind == kConeSolid ? &s->b : &s->c;
}

static void DrawAxisSolid(Viewport *vp, const ShapeInput *s, int32_t kind, int32_t flags) {
  switch (kind) {
    case kCylinderSolid: DrawCylinder3d(vp, s, flags); break;
    case kConeSolid: DrawCone3d(vp, s, flags); break;
    case kTruncatedConeSolid: DrawTruncatedCone3d(vp, s, flags); break;
    default: DrawTube3d(vp, s, flags); break;
  }
}

static void DrawCylinderShape(Viewport *vp, const ShapeInput *s, int32_t flags) {
  DrawAxisSolid(vp, s, kCylinderSolid, flags);
}
static void DrawConeShape(Viewport *vp, const ShapeInput *s, int32_t flags) {
  DrawAxisSolid(vp, s, kConeSolid, flags);
}
static void DrawTruncatedConeShape(Viewport *vp, const ShapeInput *s, int32_t flags) {
  DrawAxisSolid(vp, s, kTruncatedConeSolid, flags);
}
static void DrawTubeShape(Viewport *vp, const ShapeInput *s, int32_t flags) {
  DrawAxisSolid(vp, s, kTubeSolid, flags);
}

static void (*const kAxisSolidDraw[4])(Viewport *, const ShapeInput *, int32_t) = {
    DrawCylinderShape, DrawConeShape, DrawTruncatedConeShape, DrawTubeShape};

// The radii of the shape (a, and b for two-radius solids) from the radius
// step about base; 0 when cancelled or refused.
static int32_t AxisSolidRadii(const double base[3], int32_t kind, const char *prompt1,
                              const char *prompt2, ShapeInput *s) {
  memset(s, 0, sizeof *s);
  if (kind == kCylinderSolid || kind == kConeSolid) {
    ShapeInput c;
    if (!GetCircleRadius(base, &c, prompt1, 0)) return 0;
    s->frame = c.frame;
    s->a = c.a;
    return 1;
  }
  ShapeInput r1, r2;
  if (!GetSecondRadius(base, &r1, &r2, prompt1, prompt2)) return 0;
  s->frame = r1.frame;
  s->a = r1.a;
  s->b = r2.a;
  return 1;
}

// The frame and height of the axis from base to top: 0 when top equals base.
static int32_t AxisSolidTop(const double base[3], const double top[3], int32_t kind,
                            ShapeInput *s) {
  double h = 0.0;
  if (PointsEqual(base, top) || !AxisFrameAndLength(base, top, &s->frame, &h)) return 0;
  *HeightField(s, kind) = h;
  return 1;
}

struct AxisWork {
  SolidWork solid;
  int32_t kind;
  PlaneFrame circle;  // the upright variants' circle frame
  double dir[3];      // and its normal
};

static int32_t AxisTopPreview(GETPOINT *gp) {
  AxisWork *w = (AxisWork *)gp->user_data;
  memcpy(w->solid.grip, gp->point, sizeof w->solid.grip);
  ShowPreview(gp, AxisSolidTop(w->solid.first, gp->point, w->kind, &w->solid.shape), DrawSolidWork,
              &w->solid);
  return 1;
}

// The record of a free-axis solid from base: radii, then the top.
static int32_t GetAxisSolidFromBase(const double base[3], int32_t kind, ShapeInput *out) {
  AxisWork w;
  memset(&w, 0, sizeof w);
  if (!AxisSolidRadii(base, kind, kRadiusPrompt, kSecondRadiusPrompt, &w.solid.shape)) return 0;
  if (kind == kTruncatedConeSolid && w.solid.shape.a < SHAPE_ZERO_LENGTH &&
      w.solid.shape.b < SHAPE_ZERO_LENGTH)
    return 0;
  if (kind == kTubeSolid && w.solid.shape.a > w.solid.shape.b) {
    const double t = w.solid.shape.a;
    w.solid.shape.a = w.solid.shape.b;
    w.solid.shape.b = t;
  }
  memcpy(w.solid.first, base, sizeof w.solid.first);
  w.solid.draw = kAxisSolidDraw[kind];
  w.solid.markers = 1;
  w.kind = kind;
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.has_base = 1;
  memcpy(gp.base, base, sizeof gp.base);
  gp.draw_hook = AxisTopPreview;
  gp.user_data = &w;
  if (GetPoint(&gp) != PICK_POINT) return 0;
  ShapeInput s = w.solid.shape;
  if (!AxisSolidTop(base, gp.point, kind, &s)) return 0;
  *out = s;
  return 1;
}

// The signed height along the normal of the circle's frame; a negative one
// is made positive with the frame's x axis reversed, so that the solid
// grows to the picked side.
static int32_t UprightHeight(const PlaneFrame *circle, const double dir[3], const double p[3],
                             int32_t kind, ShapeInput *s) {
  const double h = PointNormalPlaneDistance(p, circle->origin, dir);
  if (fabs(h) < SHAPE_ZERO_LENGTH) return 0;
  s->frame = *circle;
  if (h < 0) VecNegate(s->frame.xaxis);
  *HeightField(s, kind) = fabs(h);
  return 1;
}

static int32_t UprightPreview(GETPOINT *gp) {
  AxisWork *w = (AxisWork *)gp->user_data;
  memcpy(w->solid.grip, gp->point, sizeof w->solid.grip);
  ShowPreview(gp, UprightHeight(&w->circle, w->dir, gp->point, w->kind, &w->solid.shape),
              DrawSolidWork, &w->solid);
  return 1;
}

// The upright variants: the base point, the radii on the circle's plane
// and the height along its normal.
static int32_t GetUprightAxisSolid(int32_t kind, ShapeInput *out) {
  AxisWork w;
  memset(&w, 0, sizeof w);
  double base[3];
  if (PickPlainPoint(kBasePrompt, NULL, base, NULL) != PICK_POINT) return 0;
  const int32_t twoRadii = kind == kTruncatedConeSolid || kind == kTubeSolid;
  const char *p1 = kind == kTruncatedConeSolid ? "Bottom radius" : kRadiusPrompt;
  const char *p2 = kind == kTruncatedConeSolid ? "Top radius" : kSecondRadiusPrompt;
  if (!AxisSolidRadii(base, kind, p1, twoRadii ? p2 : NULL, &w.solid.shape)) return 0;
  if (kind == kTubeSolid && w.solid.shape.a > w.solid.shape.b) {
    const double t = w.solid.shape.a;
    w.solid.shape.a = w.solid.shape.b;
    w.solid.shape.b = t;
  }
  w.circle = w.solid.shape.frame;
  FrameNormal(&w.circle, w.dir);
  memcpy(w.solid.first, base, sizeof w.solid.first);
  w.solid.draw = kAxisSolidDraw[kind];
  w.solid.markers = 1;
  w.kind = kind;
  GETPOINT gp;
  PrepareAlongLinePick(&gp, base, w.dir, NULL);
  gp.draw_hook = UprightPreview;
  gp.user_data = &w;
  if (GetPoint(&gp) != PICK_POINT) return 0;
  ShapeInput s = w.solid.shape;
  if (!UprightHeight(&w.circle, w.dir, gp.point, kind, &s)) return 0;
  *out = s;
  return 1;
}

// "Base point" with the option "Vertical": the free or the upright input.
static int32_t GetAxisSolidInput(int32_t kind, ShapeInput *out) {
  double base[3];
  int32_t option = -1;
  const int32_t r = PickPlainPoint(kBasePrompt, "Vertical", base, &option);
  if (r == PICK_POINT) return GetAxisSolidFromBase(base, kind, out);
  if (r == PICK_OPTION && option == 0) return GetUprightAxisSolid(kind, out);
  return 0;
}

int32_t GetCylinderInput(ShapeInput *out) { return GetAxisSolidInput(kCylinderSolid, out); }
int32_t GetVerticalCylinderInput(ShapeInput *out) { return GetUprightAxisSolid(kCylinderSolid, out); }
int32_t GetConeInput(ShapeInput *out) { return GetAxisSolidInput(kConeSolid, out); }
int32_t GetVerticalConeInput(ShapeInput *out) { return GetUprightAxisSolid(kConeSolid, out); }
int32_t GetTruncatedConeInput(ShapeInput *out) { return GetAxisSolidInput(kTruncatedConeSolid, out); }
int32_t GetVerticalTruncatedConeInput(ShapeInput *out) {
  return GetUprightAxisSolid(kTruncatedConeSolid, out);
}
int32_t GetTubeInput(ShapeInput *out) { return GetAxisSolidInput(kTubeSolid, out); }
int32_t GetVerticalTubeInput(ShapeInput *out) { return GetUprightAxisSolid(kTubeSolid, out); }

int32_t GetCircleAndHeight(const double base[3], ShapeInput *out) {
  return GetAxisSolidFromBase(base, kCylinderSolid, out);
}

int32_t GetTwoRadiiAndHeight(const double base[3], ShapeInput *out) {
  return GetAxisSolidFromBase(base, kTruncatedConeSolid, out);
}

// ---- Boxes ----

// The box of the base s (frame, a, b) grown to the point's signed height;
// 0 below SHAPE_ZERO_LENGTH.  The result is normalised.
static int32_t BoxHeightFromPoint(const ShapeInput *base, const double p[3], ShapeInput *s) {
  const double h = FramePlaneDistance(p, &base->frame);
  if (fabs(h) < SHAPE_ZERO_LENGTH) return 0;
  BoxRecord b;
  b.frame = base->frame;
  b.width = base->a;
  b.length = base->b;
  b.height = h;
  NormalizeBoxFrame(&b);
  memset(s, 0, sizeof *s);
  s->frame = b.frame;
  s->a = b.width;
  s->b = b.length;
  s->c = b.height;
  return 1;
}

static void NormalizeRectangleShape(ShapeInput *s) {
  RectangleRecord r;
  r.frame = s->frame;
  r.width = s->a;
  r.height = s->b;
  NormalizeRectangleFrame(&r);
  s->frame = r.frame;
  s->a = r.width;
  s->b = r.height;
}

struct BoxWork {
  SolidWork solid;
  ShapeInput base;
};

static int32_t BoxHeightPreview(GETPOINT *gp) {
  BoxWork *w = (BoxWork *)gp->user_data;
  memcpy(w->solid.grip, gp->point, sizeof w->solid.grip);
  ShowPreview(gp, BoxHeightFromPoint(&w->base, gp->point, &w->solid.shape), DrawSolidWork, &w->solid);
  return 1;
}

// The height over the normalised base along the line through K.
static int32_t GetBoxHeight(BoxWork *w, const double K[3], const char *prompt, ShapeInput *out) {
  double n[3];
  FrameNormal(&w->base.frame, n);
  w->solid.draw = DrawBox3d;
  GETPOINT gp;
  PrepareAlongLinePick(&gp, K, n, prompt);
  gp.draw_hook = BoxHeightPreview;
  gp.user_data = w;
  if (GetPoint(&gp) != PICK_POINT) return 0;
  ShapeInput s;
  if (!BoxHeightFromPoint(&w->base, gp.point, &s)) return 0;
  *out = s;
  return 1;
}

// The corner opposite the origin of a rectangle record.
static void OppositeCorner(const ShapeInput *r, double K[3]) {
  PointAddScaled2(r->frame.origin, r->frame.xaxis, r->a, r->frame.yaxis, r->b, K);
}

int32_t GetBoxInput(ShapeInput *out) {
  BoxWork w;
  memset(&w, 0, sizeof w);
  if (!GetRectangleInput(&w.base)) return 0;
  double K[3];
  OppositeCorner(&w.base, K);
  memcpy(w.solid.first, w.base.frame.origin, sizeof w.solid.first);
  memcpy(w.solid.second, K, sizeof w.solid.second);
  w.solid.markers = 2;
  NormalizeRectangleShape(&w.base);
  return GetBoxHeight(&w, K, NULL, out);
}

int32_t GetBox3PtInput(ShapeInput *out) {
  BoxWork w;
  memset(&w, 0, sizeof w);
  if (!Get3PtRectangleInput(&w.base)) return 0;
  double K[3];
  OppositeCorner(&w.base, K);
  return GetBoxHeight(&w, K, "Height", out);
}

// ---- Torus ----

// The tube radius: the typed number, or the point's distance from the
// first circle.
static double TubeRadiusFromPoint(const ShapeInput *circle, const double p[3]) {
  return fabs(PointDistance(circle->frame.origin, p) - circle->a);
}

static int32_t TorusPreview(GETPOINT *gp) {
  SolidWork *w = (SolidWork *)gp->user_data;
  memcpy(w->grip, gp->point, sizeof w->grip);
  w->shape.b = TubeRadiusFromPoint(&w->shape, gp->point);
  ShowPreview(gp, 1, DrawSolidWork, w);
  return 1;
}

int32_t GetTorusInput(ShapeInput *out) {
  SolidWork w;
  memset(&w, 0, sizeof w);
  ShapeInput c;
  if (!GetCircleInput(&c, "Center point", "First radius", 0)) return 0;
  w.shape = c;
  w.draw = DrawTorus3d;
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = "Second radius";
  gp.mode = GP_MODE_PLANE;
  gp.plane = c.frame;
  gp.has_base = 1;
  memcpy(gp.base, c.frame.origin, sizeof gp.base);
  gp.flags = GP_NUMBER;
  gp.draw_hook = TorusPreview;
  gp.user_data = &w;
  const int32_t r = GetPoint(&gp);
  ShapeInput s = c;
  if (r == PICK_NUMBER) s.b = gp.number;
  else if (r == PICK_POINT) s.b = TubeRadiusFromPoint(&c, gp.point);
  else return 0;
  *out = s;
  return 1;
}
