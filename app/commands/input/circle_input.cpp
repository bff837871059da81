// circle_input.cpp: the circle inputs: the radius step, circles by centre,
// upright, about a curve, by a diameter and by three points, and the
// two-radius step of the two-radius solids.  Each fills the frame and the
// radius (a) of a ShapeInput; arcs are in arc_input.cpp.
#include <math.h>
#include <string.h>

#include "commands/inputs.h"
#include "commands/shapes.h"
#include "display/ag_object.h"
#include "display/display_list.h"
#include "display/geom_util.h"
#include "display/viewport.h"
#include "input_internal.h"
#include "shell/console.h"
#include "shell/prompt.h"

// The first four prompts stand in when a caller passes null; the last three are fixed texts of the
// diameter and three-point inputs.
static const char *const kCenterPrompt = "Center of circle";
static const char *const kRadiusPrompt = "Radius";
static const char *const kRadiusPointPrompt = "Radius Point";
static const char *const kSecondRadiusPrompt = "Second radius";
static const char *const kFirstPointPrompt = "First point";
static const char *const kSecondPointPrompt = "Second point";
static const char *const kThirdPointPrompt = "Third point";

// Clears the record first, so b and the other fields a circle does not use are zero.
static void ShapeFromCircle(const CircleRecord *c, ShapeInput *out) {
  memset(out, 0, sizeof *out);
  out->frame = c->frame;
  out->a = c->radius;
}

// A circle frame about centre with the axes of f.
static void CircleFrameAt(const double centre[3], const PlaneFrame *f, ShapeInput *s) {
  // The whole frame is copied first and its origin replaced afterwards, so centre must not point
  // into s, or it would be overwritten before it is read.
  s->frame = *f;
  memcpy(s->frame.origin, centre, sizeof s->frame.origin);
}

// ---- Radius step ----

// The working record of a circle pick: the shape, then the fixed points
// and the cursor.
struct CircleWork {
  ShapeInput shape;
  double first[3];
  double second[3];
  double cursor[3];
  // Set by each preview; while it is 0 the shape must not be drawn.
  int32_t valid;
};

// Takes a CircleWork, so DiameterPreview passes its embedded circle member rather than its own
// record.
static int32_t DrawCircleWork(Viewport *vp, void *data) {
  if (MouseInterrupt()) return 0;
  CircleWork *w = (CircleWork *)data;
  DrawCircle3d(vp, &w->shape, DRAW_WINDOW);
  DrawPointMarker(vp, w->shape.frame.origin, DRAW_WINDOW);
  DrawGripPoint(vp, w->cursor);
  return 1;
}

static void ShowCircleWork(GETPOINT *gp, CircleWork *w) {
  if (!w->valid) EraseDynamicDraw();
  else DrawInAllViewports(gp->viewport, DrawCircleWork, w);
}

// Takes the frame anew from the pick on each move, so the previewed circle follows the plane being
// picked in while its centre stays fixed.
static int32_t RadiusPreview(GETPOINT *gp) {
  CircleWork *w = (CircleWork *)gp->user_data;
  memcpy(w->cursor, gp->point, sizeof w->cursor);
  PlaneFrame f;
  PickedFrame(gp, &f);
  const double *c = w->shape.frame.origin;
  double centre[3];
  // The copy is needed because c points into w->shape, whose frame CircleFrameAt overwrites before
  // it writes the origin.
  memcpy(centre, c, sizeof centre);
  CircleFrameAt(centre, &f, &w->shape);
  w->shape.a = PointDistance(centre, gp->point);
  w->valid = w->shape.a >= SHAPE_ZERO_LENGTH;
  ShowCircleWork(gp, w);
  return 1;
}

// The radius is either the distance to a picked point or a typed number. The two differ in
// orientation: a pick uses its own frame, a number the active construction plane. Returns 0 with
// out untouched on a cancel or a refused radius.
int32_t GetCircleRadius(const double centre[3], ShapeInput *out, const char *prompt,
                        int32_t allowZero) {
  CircleWork w;
  memset(&w, 0, sizeof w);
  memcpy(w.shape.frame.origin, centre, sizeof w.shape.frame.origin);
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = prompt ? prompt : kRadiusPrompt;
  gp.has_base = 1;
  memcpy(gp.base, centre, sizeof gp.base);
  // The parallel mode with the centre as plane point ties the pick to a plane through the centre,
  // so the distance measured is a radius in that plane.
  gp.mode = GP_MODE_PARALLEL;
  memcpy(gp.plane_point, centre, sizeof gp.plane_point);
  gp.flags = GP_NUMBER;
  gp.draw_hook = RadiusPreview;
  gp.user_data = &w;
  const int32_t r = GetPoint(&gp);
  ShapeInput s;
  memset(&s, 0, sizeof s);
  if (r == PICK_POINT) {
    PlaneFrame f;
    PickedFrame(&gp, &f);
    CircleFrameAt(centre, &f, &s);
    s.a = PointDistance(centre, gp.point);
  } else if (r == PICK_NUMBER) {
    // A typed radius lies in the active plane, wherever the cursor is.
    PlaneFrame f;
    ActiveCplane(&f);
    CircleFrameAt(centre, &f, &s);
    s.a = gp.number;
  } else {
    return 0;
  }
  // Without allowZero this turns away a typed negative radius as well as one that is too small,
  // because the comparison is signed.
  if (!allowZero && s.a < SHAPE_ZERO_LENGTH) return 0;
  *out = s;
  return 1;
}

// The centre pick: PICK_POINT with the point, or another pick result.
static int32_t PickCenter(const char *prompt, const char *options, double out[3],
                          int32_t *option, GETPOINT *gpOut) {
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = prompt ? prompt : kCenterPrompt;
  gp.options = options;
  const int32_t r = GetPoint(&gp);
  // The point is written only for PICK_POINT and the index only for PICK_OPTION, so callers must
  // test the result before using either.
  if (r == PICK_POINT) memcpy(out, gp.point, 3 * sizeof(double));
  if (r == PICK_OPTION && option) *option = gp.option_index;
  if (gpOut) *gpOut = gp;
  return r;
}

// Offers no options, unlike GetCircleInput, so the centre prompt yields a point or nothing.
int32_t GetCircleCenterAndRadius(ShapeInput *out, const char *prompt1, const char *prompt2,
                                 int32_t allowZero) {
  double c[3];
  if (PickCenter(prompt1, NULL, c, NULL, NULL) != PICK_POINT) return 0;
  return GetCircleRadius(c, out, prompt2, allowZero);
}

// A picked centre goes straight on to the radius step. An option hands over to another input,
// which asks for its own centre again with the same prompts.
int32_t GetCircleInput(ShapeInput *out, const char *prompt1, const char *prompt2,
                       int32_t allowZero) {
  double c[3];
  int32_t option = -1;
  // The order of the words fixes the indices tested below: Vertical is 0 and OnCurve is 1. A
  // change to this list has to be matched there.
  const int32_t r = PickCenter(prompt1, "Vertical OnCurve", c, &option, NULL);
  if (r == PICK_POINT) return GetCircleRadius(c, out, prompt2, allowZero);
  if (r != PICK_OPTION) return 0;
  if (option == 0) return GetVerticalCircleInput(out, prompt1, prompt2, allowZero);
  if (option == 1) return GetCircleOnCurveInput(out, prompt1, prompt2, allowZero);
  return 0;
}

// ---- Upright circle ----

// The upright circle about centre through p picked in a viewport whose
// plane has the normal n.  0 when p equals the centre.
static int32_t VerticalCircle(const double centre[3], const double p[3], const PlaneFrame *picked,
                              ShapeInput *s) {
  // The x axis runs from the centre to p and the y axis is the picked plane's normal, which stands
  // the circle upright on that plane. For centre (0, 0, 0), p (3, 4, 0) and normal (0, 0, 1), x is
  // (0.6, 0.8, 0), y is (0, 0, 1) and the radius is 5.
  double x[3], n[3];
  VecFromTo(centre, p, x);
  if (PointsEqual(centre, p) || !VecUnitizeOrZero(x)) return 0;
  FrameNormal(picked, n);
  VecUnitizeOrZero(n);
  // Clears the target, so centre must not point into s; the callers keep it in the separate first
  // field.
  memset(s, 0, sizeof *s);
  memcpy(s->frame.origin, centre, sizeof s->frame.origin);
  memcpy(s->frame.xaxis, x, sizeof x);
  memcpy(s->frame.yaxis, n, sizeof n);
  s->a = PointDistance(centre, p);
  return 1;
}

static int32_t VerticalPreview(GETPOINT *gp) {
  CircleWork *w = (CircleWork *)gp->user_data;
  memcpy(w->cursor, gp->point, sizeof w->cursor);
  PlaneFrame f;
  PickedFrame(gp, &f);
  // On failure the shape keeps its last contents, and valid alone tells ShowCircleWork to erase
  // the preview.
  w->valid = VerticalCircle(w->first, gp->point, &f, &w->shape);
  ShowCircleWork(gp, w);
  return 1;
}

// Numbers are not accepted here, because the second point gives the direction of the circle's
// plane as well as its radius. Coinciding points fail whatever allowZero says.
int32_t GetVerticalCircleInput(ShapeInput *out, const char *prompt1, const char *prompt2,
                               int32_t allowZero) {
  (void)allowZero;
  CircleWork w;
  memset(&w, 0, sizeof w);
  if (PickCenter(prompt1, NULL, w.first, NULL, NULL) != PICK_POINT) return 0;
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = prompt2 ? prompt2 : kRadiusPointPrompt;
  gp.has_base = 1;
  memcpy(gp.base, w.first, sizeof gp.base);
  gp.mode = GP_MODE_PARALLEL;
  memcpy(gp.plane_point, w.first, sizeof gp.plane_point);
  gp.draw_hook = VerticalPreview;
  gp.user_data = &w;
  if (GetPoint(&gp) != PICK_POINT) return 0;
  PlaneFrame f;
  PickedFrame(&gp, &f);
  ShapeInput s;
  if (!VerticalCircle(w.first, gp.point, &f, &s)) return 0;
  *out = s;
  return 1;
}

// ---- Circles about a curve ----

int32_t GetCircleOnCurveInput(ShapeInput *out, const char *prompt1, const char *prompt2,
                              int32_t allowZero) {
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = prompt1 ? prompt1 : kCenterPrompt;
  // The near snap is set only when no persistent snap is active, so the user's own setting wins.
  if (!GetPersistentOsnap()) gp.osnap = OSNAP_NEAR;
  if (GetPoint(&gp) != PICK_POINT) return 0;
  // The curve is the object the pick reports along with the point. A point that landed on nothing,
  // or on another type of object, ends the input with a message.
  AG_OB *curve = (AG_OB *)gp.object;
  if (!curve || ag_type(curve) != AG_ID_CURVE) {
    ConsolePrint("Didn't find a curve there.\n");
    return 0;
  }
  return GetCircleAroundCurve(curve, gp.point, out, prompt2, allowZero);
}

// The frame perpendicular to the curve at its point nearest pick.
static int32_t CurveNormalFrame(AG_OB *curve, const double pick[3], PlaneFrame *f) {
  if (!curve || ag_type(curve) != AG_ID_CURVE) return 0;
  double t = 0.0;
  // Turns the pick into a curve parameter, at which the frame is then evaluated on an in-house
  // copy of the curve.
  if (ag_pt_crv_param(curve, pick, 0, &t) < 0) return 0;
  AF_NURB c;
  memset(&c, 0, sizeof c);
  if (!AgCurveToNurbs(&c, curve)) return 0;
  double frame[4][3];
  const int32_t ok = NurbsFrameAt(&c, t, frame);
  // Freed before ok is tested, so the copy is released on both paths.
  FreeNurbsCurve(&c);
  if (!ok) return 0;
  // Row 0 is the point on the curve; rows 2 and 3 span the plane across it. Row 1 is left out
  // because a PlaneFrame holds only an origin and two axes.
  memcpy(f->origin, frame[0], sizeof f->origin);
  memcpy(f->xaxis, frame[2], sizeof f->xaxis);
  memcpy(f->yaxis, frame[3], sizeof f->yaxis);
  return 1;
}

// Only the radius changes with the cursor; the frame was fixed by the curve before the pick began.
static int32_t AroundCurvePreview(GETPOINT *gp) {
  CircleWork *w = (CircleWork *)gp->user_data;
  memcpy(w->cursor, gp->point, sizeof w->cursor);
  w->shape.a = PointDistance(w->shape.frame.origin, gp->point);
  w->valid = w->shape.a >= SHAPE_ZERO_LENGTH;
  ShowCircleWork(gp, w);
  return 1;
}

// The radius about the curve's frame: PICK_POINT or PICK_NUMBER with the
// record filled (the point in *point for a pick), else the pick result.
static int32_t PickRadiusAboutCurve(AG_OB *curve, const double pick[3], ShapeInput *s,
                                    const char *prompt, double point[3]) {
  // Zeroing the record matters because CurveNormalFrame fills only the frame. If no frame can be
  // found the result is PICK_CANCEL and s is left unset, so callers must check the result before
  // reading it.
  CircleWork w;
  memset(&w, 0, sizeof w);
  if (!CurveNormalFrame(curve, pick, &w.shape.frame)) return PICK_CANCEL;
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = prompt ? prompt : kRadiusPrompt;
  gp.mode = GP_MODE_PLANE;
  // Picking in the plane across the curve makes the distance from its origin a true radius of the
  // circle.
  gp.plane = w.shape.frame;
  gp.has_base = 1;
  memcpy(gp.base, w.shape.frame.origin, sizeof gp.base);
  gp.flags = GP_NUMBER;
  gp.draw_hook = AroundCurvePreview;
  gp.user_data = &w;
  const int32_t r = GetPoint(&gp);
  *s = w.shape;
  if (r == PICK_POINT) {
    // Measured from the final point, replacing whatever radius the last preview left in the shape.
    s->a = PointDistance(s->frame.origin, gp.point);
    memcpy(point, gp.point, 3 * sizeof(double));
  } else if (r == PICK_NUMBER) {
    // The sign of a typed radius is dropped, so -3 gives a circle of radius 3.
    s->a = fabs(gp.number);
  }
  return r;
}

// Both ways of giving a radius end alike here, and the picked point is dropped;
// GetCircleAroundCurveAndPoint is the variant that returns it.
int32_t GetCircleAroundCurve(AG_OB *curve, const double pick[3], ShapeInput *out,
                             const char *prompt, int32_t allowZero) {
  ShapeInput s;
  double p[3];
  const int32_t r = PickRadiusAboutCurve(curve, pick, &s, prompt, p);
  if (r != PICK_POINT && r != PICK_NUMBER) return 0;
  if (!allowZero && s.a < SHAPE_ZERO_LENGTH) return 0;
  *out = s;
  return 1;
}

// Also returns a point on the circle. A picked point serves as both radius and point, while a
// typed radius fixes no point, so a second prompt asks for one. Both outputs are written only at
// the end, so a cancelled second prompt changes neither.
int32_t GetCircleAroundCurveAndPoint(AG_OB *curve, const double pick[3], ShapeInput *out,
                                     double point[3], const char *prompt1, const char *prompt2,
                                     int32_t allowZero) {
  ShapeInput s;
  double p[3];
  const int32_t r = PickRadiusAboutCurve(curve, pick, &s, prompt1, p);
  if (r == PICK_POINT) {
    if (!allowZero && s.a < SHAPE_ZERO_LENGTH) return 0;
  } else if (r == PICK_NUMBER) {
    // A zero radius leaves no circle to pick on, so the centre itself becomes the point. Typing 0
    // with allowZero ends here, whereas typing 2 goes on to GetPointOnCircle.
    if (s.a < SHAPE_ZERO_LENGTH) {
      if (!allowZero) return 0;
      memcpy(p, s.frame.origin, sizeof p);
    } else if (!GetPointOnCircle(&s, prompt2, p)) {
      return 0;
    }
  } else {
    return 0;
  }
  *out = s;
  memcpy(point, p, sizeof p);
  return 1;
}

struct OnCircleWork {
  // Borrowed, not copied: the caller's shape has to stay alive until the pick ends.
  const ShapeInput *circle;
  double cursor[3];
};

static int32_t DrawOnCircle(Viewport *vp, void *data) {
  if (MouseInterrupt()) return 0;
  OnCircleWork *w = (OnCircleWork *)data;
  DrawCircle3d(vp, w->circle, DRAW_WINDOW);
  DrawGripPoint(vp, w->cursor);
  return 1;
}

static int32_t OnCirclePreview(GETPOINT *gp) {
  OnCircleWork *w = (OnCircleWork *)gp->user_data;
  memcpy(w->cursor, gp->point, sizeof w->cursor);
  DrawInAllViewports(gp->viewport, DrawOnCircle, w);
  return 1;
}

// Builds a temporary kernel curve from the circle and ties the pick to it, so the point returned
// lies on the curve. The curve exists only for the length of this call.
int32_t GetPointOnCircle(const ShapeInput *circle, const char *prompt, double out[3]) {
  AG_OB *crv = CircleFromInput(circle);
  if (!crv) return 0;
  // The pick needs a curve object. When the circle comes back as another type it is treated as a
  // spline and wrapped in one.
  AG_OB *curve = ag_type(crv) == AG_ID_CURVE ? crv : ag_crv_from_bs((AG_SPLINE *)crv);
  if (!curve) {
    // With the wrapping failed, the spline still belongs to this function and has to be deleted
    // here.
    ag_ob_delete(&crv);
    return 0;
  }
  OnCircleWork w = {circle, {0, 0, 0}};
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = prompt;
  gp.mode = GP_MODE_OBJECT;
  gp.object = curve;
  gp.draw_hook = OnCirclePreview;
  gp.user_data = &w;
  const int32_t r = GetPoint(&gp);
  // Deleted before the result is tested, so a cancelled pick releases it too. The point is held by
  // value in gp and stays usable.
  ag_ob_delete(&curve);
  if (r != PICK_POINT) return 0;
  memcpy(out, gp.point, 3 * sizeof(double));
  return 1;
}

// ---- Diameter and three points ----

static int32_t DiameterCircle(const double p1[3], const double p2[3], const PlaneFrame *picked,
                              int32_t vertical, ShapeInput *s) {
  if (PointsEqual(p1, p2)) return 0;
  double n[3];
  FrameNormal(picked, n);
  VecUnitizeOrZero(n);
  CircleRecord c;
  // The vertical form takes the picked plane's normal as the circle's y axis, so the circle stands
  // on that plane; the other form takes it as the circle's own normal.
  const int ok = vertical ? CircleFromDiameterYAxis(p1, p2, n, &c) : CircleFromDiameter(p1, p2, n, &c);
  if (!ok) return 0;
  ShapeFromCircle(&c, s);
  // s may already be filled when this gives 0 for a radius that is too small, so callers must go
  // by the return value.
  return s->a >= SHAPE_ZERO_LENGTH;
}

// Adds the vertical choice to a CircleWork, so that the same drawing routine serves both.
struct DiameterWork {
  CircleWork circle;
  int32_t vertical;
};

static int32_t DiameterPreview(GETPOINT *gp) {
  DiameterWork *w = (DiameterWork *)gp->user_data;
  memcpy(w->circle.cursor, gp->point, sizeof w->circle.cursor);
  PlaneFrame f;
  PickedFrame(gp, &f);
  w->circle.valid = DiameterCircle(w->circle.first, gp->point, &f, w->vertical, &w->circle.shape);
  if (!w->circle.valid) EraseDynamicDraw();
  else DrawInAllViewports(gp->viewport, DrawCircleWork, &w->circle);
  return 1;
}

int32_t GetCircle2PtInput(ShapeInput *out) {
  DiameterWork w;
  memset(&w, 0, sizeof w);
  int32_t option = -1;
  int32_t r = PickCenter(kFirstPointPrompt, "Vertical", w.circle.first, &option, NULL);
  // Vertical is the only word offered, so the index needs no test. The first point is then asked
  // for again, this time without options.
  if (r == PICK_OPTION) {
    w.vertical = 1;
    r = PickCenter(kFirstPointPrompt, NULL, w.circle.first, NULL, NULL);
  }
  if (r != PICK_POINT) return 0;
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = kSecondPointPrompt;
  gp.has_base = 1;
  memcpy(gp.base, w.circle.first, sizeof gp.base);
  // Keeps the second point in a plane through the first one, so the diameter does not leave it.
  gp.mode = GP_MODE_PARALLEL;
  memcpy(gp.plane_point, w.circle.first, sizeof gp.plane_point);
  gp.draw_hook = DiameterPreview;
  gp.user_data = &w;
  if (GetPoint(&gp) != PICK_POINT) return 0;
  PlaneFrame f;
  PickedFrame(&gp, &f);
  ShapeInput s;
  // Uses the frame of the final pick, which decides the plane of the circle as it did in the
  // preview.
  if (!DiameterCircle(w.circle.first, gp.point, &f, w.vertical, &s)) return 0;
  *out = s;
  return 1;
}

static int32_t ThreePointCircle(const double p0[3], const double p1[3], const double p2[3],
                                ShapeInput *s) {
  CircleRecord c;
  // The radius is tested before s is written, so a failure leaves the caller's shape alone.
  if (!CircleFrom3Points(p0, p1, p2, &c) || c.radius < SHAPE_ZERO_LENGTH) return 0;
  ShapeFromCircle(&c, s);
  return 1;
}

// Marks the two fixed points the circle passes through, not its centre, which moves with the
// cursor.
static int32_t DrawThreePointCircle(Viewport *vp, void *data) {
  if (MouseInterrupt()) return 0;
  CircleWork *w = (CircleWork *)data;
  DrawCircle3d(vp, &w->shape, DRAW_WINDOW);
  DrawPointMarker(vp, w->first, DRAW_WINDOW);
  DrawPointMarker(vp, w->second, DRAW_WINDOW);
  return 1;
}

static int32_t ThreePointPreview(GETPOINT *gp) {
  CircleWork *w = (CircleWork *)gp->user_data;
  memcpy(w->cursor, gp->point, sizeof w->cursor);
  w->valid = ThreePointCircle(w->first, w->second, gp->point, &w->shape);
  if (!w->valid) EraseDynamicDraw();
  else DrawInAllViewports(gp->viewport, DrawThreePointCircle, w);
  return 1;
}

// The third pick after two points, with a preview of what they make.
static int32_t PickThirdPoint(const double pts[6], const char *prompt, GetPointHook preview, void *work,
                       double out[3]) {
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = prompt;
  gp.has_base = 1;
  // The base is the second of the two points, so the rubber band runs on from the last pick.
  memcpy(gp.base, pts + 3, sizeof gp.base);
  gp.draw_hook = preview;
  gp.user_data = work;
  if (GetPoint(&gp) != PICK_POINT) return 0;
  memcpy(out, gp.point, 3 * sizeof(double));
  return 1;
}

// The work record feeds only the preview; the result is computed again from the three picked
// points.
int32_t GetCircle3PtInput(ShapeInput *out) {
  double pts[6];
  if (!GetLineSegment(pts, kFirstPointPrompt, kSecondPointPrompt)) return 0;
  CircleWork w;
  memset(&w, 0, sizeof w);
  memcpy(w.first, pts, sizeof w.first);
  memcpy(w.second, pts + 3, sizeof w.second);
  double p2[3];
  if (!PickThirdPoint(pts, kThirdPointPrompt, ThreePointPreview, &w, p2)) return 0;
  ShapeInput s;
  if (!ThreePointCircle(pts, pts + 3, p2, &s)) return 0;
  *out = s;
  return 1;
}

// ---- Two radii about one centre ----

struct TwoCircleWork {
  // Both shapes share one frame and differ only in a.
  ShapeInput first;
  ShapeInput second;
  double cursor[3];
};

static int32_t DrawTwoCircles(Viewport *vp, void *data) {
  if (MouseInterrupt()) return 0;
  TwoCircleWork *w = (TwoCircleWork *)data;
  // Each circle is skipped when its radius is about zero, so one of them can be shown without the
  // other.
  if (w->first.a >= SHAPE_ZERO_LENGTH) DrawCircle3d(vp, &w->first, DRAW_WINDOW);
  if (w->second.a >= SHAPE_ZERO_LENGTH) DrawCircle3d(vp, &w->second, DRAW_WINDOW);
  DrawPointMarker(vp, w->first.frame.origin, DRAW_WINDOW);
  DrawGripPoint(vp, w->cursor);
  return 1;
}

static int32_t SecondRadiusPreview(GETPOINT *gp) {
  TwoCircleWork *w = (TwoCircleWork *)gp->user_data;
  memcpy(w->cursor, gp->point, sizeof w->cursor);
  w->second.a = PointDistance(w->first.frame.origin, gp->point);
  // The preview is erased only when both radii are about zero; one usable circle is enough to
  // draw.
  if (w->first.a < SHAPE_ZERO_LENGTH && w->second.a < SHAPE_ZERO_LENGTH) EraseDynamicDraw();
  else DrawInAllViewports(gp->viewport, DrawTwoCircles, w);
  return 1;
}

// Runs the ordinary radius step for the first circle, then picks the second in the same plane.
// Neither radius is refused for being zero, not even both together, so a caller that needs one
// must test for it. Both outputs are written only after the second pick succeeds.
int32_t GetSecondRadius(const double centre[3], ShapeInput *first, ShapeInput *second,
                        const char *prompt1, const char *prompt2) {
  TwoCircleWork w;
  memset(&w, 0, sizeof w);
  if (!GetCircleRadius(centre, &w.first, prompt1, 1)) return 0;
  // Copying the whole first shape gives the second the same centre and axes, so only its radius is
  // still to be set.
  w.second = w.first;
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = prompt2 ? prompt2 : kSecondRadiusPrompt;
  gp.mode = GP_MODE_PLANE;
  // The first circle's frame fixes the plane, so the second radius cannot tilt away from it.
  gp.plane = w.first.frame;
  gp.has_base = 1;
  memcpy(gp.base, centre, sizeof gp.base);
  gp.flags = GP_NUMBER;
  gp.draw_hook = SecondRadiusPreview;
  gp.user_data = &w;
  const int32_t r = GetPoint(&gp);
  // A typed number is taken as it stands, while a picked point gives its distance from the shared
  // centre.
  if (r == PICK_POINT) w.second.a = PointDistance(centre, gp.point);
  else if (r == PICK_NUMBER) w.second.a = gp.number;
  else return 0;
  *first = w.first;
  *second = w.second;
  return 1;
}

// Adds the centre pick in front of GetSecondRadius, for callers that do not have a centre yet.
int32_t GetCenterAndTwoRadii(ShapeInput *first, ShapeInput *second, const char *prompt0,
                             const char *prompt1, const char *prompt2) {
  double c[3];
  if (PickCenter(prompt0, NULL, c, NULL, NULL) != PICK_POINT) return 0;
  return GetSecondRadius(c, first, second, prompt1, prompt2);
}
