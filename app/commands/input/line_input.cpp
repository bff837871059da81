// line_input.cpp: the five two-point inputs with their rubber band, and the
// frame helpers the other inputs share.  They differ in where the first
// point comes from, how the second pick is held and which frame they hand
// back; none prints anything.
#include <string.h>

#include "commands/inputs.h"
#include "display/display_list.h"
#include "display/geom_util.h"
#include "display/viewport.h"
#include "input_internal.h"
#include "shell/prompt.h"

// Runs two-point picks in two stages: the first stage yields a point and its frame, the second
// starts from that point with a rubber band and refuses a point equal to it. The public inputs
// combine these stages with different pick modes and write the caller's arrays only after the last
// pick has succeeded. The Prepare helpers fill in a GETPOINT before GetPoint runs, while
// PickedFrame reads it afterwards. During a pick, the draw hook reaches its line through
// user_data, so that record has to stay alive until GetPoint returns.
static const char *const kLineFirstPrompt = "Beginning point of line";
static const char *const kLineEndPrompt = "End point of line";
static const char *const kSegmentEndPrompt = "Ending point of line";
static const char *const kSecondPointPrompt = "Second Point";

void ActiveCplane(PlaneFrame *out) {
  if (g_ActiveViewport) {
    *out = g_ActiveViewport->cplane;
    return;
  }
  // Zeroing first leaves the origin at 0,0,0 and lets the two ones below complete the axes (1,0,0)
  // and (0,1,0).
  memset(out, 0, sizeof *out);
  out->xaxis[0] = out->yaxis[1] = 1.0;
}

void PickedFrame(const GETPOINT *gp, PlaneFrame *out) {
  // Only these three modes take the plane held in the GETPOINT; any other, GP_MODE_CPLANE
  // included, falls back to a viewport's construction plane.
  switch (gp->mode) {
    case GP_MODE_ON_CPLANE:
    case GP_MODE_PARALLEL:
    case GP_MODE_PLANE:
      *out = gp->plane;
      return;
    default:
      if (gp->viewport) *out = gp->viewport->cplane;
      else ActiveCplane(out);
  }
}

static int32_t DrawRubberLine(Viewport *vp, void *data) {
  if (MouseInterrupt()) return 0;
  const RubberLine *r = (const RubberLine *)data;
  DrawLine3d(vp, r->pts, DRAW_WINDOW);
  DrawPointMarker(vp, r->pts[0], DRAW_WINDOW);
  DrawGripPoint(vp, r->pts[1]);
  return 1;
}

int32_t DrawRubberLineHook(GETPOINT *gp) {
  RubberLine *r = (RubberLine *)gp->user_data;
  memcpy(r->pts[1], gp->point, sizeof r->pts[1]);
  // A band of zero length has no direction to show, so the previous drawing is erased instead.
  if (PointsEqual(r->pts[0], r->pts[1])) EraseDynamicDraw();
  else DrawInAllViewports(gp->viewport, DrawRubberLine, r);
  return 1;
}

void PrepareRubberPick(GETPOINT *gp, RubberLine *line, const double base[3], const char *prompt) {
  InitGetPoint(gp);
  memcpy(line->pts[0], base, sizeof line->pts[0]);
  // Both ends start at the base, so the band has zero length until the hook stores a cursor
  // position.
  memcpy(line->pts[1], base, sizeof line->pts[1]);
  gp->has_base = 1;
  memcpy(gp->base, base, sizeof gp->base);
  gp->draw_hook = DrawRubberLineHook;
  // Only the pointer is stored, so the caller's line must outlive the GetPoint call.
  gp->user_data = line;
  gp->prompt = prompt;
}

void PrepareAlongLinePick(GETPOINT *gp, const double origin[3], const double dir[3],
                          const char *prompt) {
  InitGetPoint(gp);
  gp->prompt = prompt;
  gp->has_base = 1;
  memcpy(gp->base, origin, sizeof gp->base);
  gp->mode = GP_MODE_LINE;
  memcpy(gp->line_origin, origin, sizeof gp->line_origin);
  memcpy(gp->line_dir, dir, sizeof gp->line_dir);
}

void PrepareThroughPointPick(GETPOINT *gp, const double through[3], const char *prompt) {
  InitGetPoint(gp);
  gp->prompt = prompt;
  gp->has_base = 1;
  memcpy(gp->base, through, sizeof gp->base);
  // Only the point is given here, not a plane; PickedFrame reads gp->plane for this mode once the
  // pick is done.
  gp->mode = GP_MODE_PARALLEL;
  memcpy(gp->plane_point, through, sizeof gp->plane_point);
}

void ShowPreview(GETPOINT *gp, int32_t valid, FeedbackFunction draw, void *data) {
  if (!valid) EraseDynamicDraw();
  else DrawInAllViewports(gp->viewport, draw, data);
}

// How the second pick is held.
enum SecondPickMode { kSecondFree, kSecondThroughFirst, kSecondOnPlane };

// The second pick from first: 1 with the point (and the frame reported
// with it) when it differs from first.
static int32_t PickSecondPoint(const double first[3], const char *prompt, int32_t how,
                               const PlaneFrame *plane, double out[3], PlaneFrame *frame) {
  GETPOINT gp;
  RubberLine line;
  PrepareRubberPick(&gp, &line, first, prompt);
  // kSecondFree matches neither branch and keeps the mode set by InitGetPoint.
  if (how == kSecondThroughFirst) {
    gp.mode = GP_MODE_PARALLEL;
    memcpy(gp.plane_point, first, sizeof gp.plane_point);
  } else if (how == kSecondOnPlane) {
    gp.mode = GP_MODE_PLANE;
    gp.plane = *plane;
  }
  if (GetPoint(&gp) != PICK_POINT) return 0;
  // A coincident point returns 0 just as a cancel does, so callers cannot tell the two apart, but
  // after a 1 the points differ.
  if (PointsEqual(first, gp.point)) return 0;
  memcpy(out, gp.point, 3 * sizeof(double));
  if (frame) PickedFrame(&gp, frame);
  return 1;
}

// The first pick: 1 with the point and its frame.
static int32_t PickFirstPoint(const char *prompt, int32_t mode, double out[3], PlaneFrame *frame) {
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = prompt;
  gp.mode = mode;
  if (GetPoint(&gp) != PICK_POINT) return 0;
  memcpy(out, gp.point, 3 * sizeof(double));
  PickedFrame(&gp, frame);
  return 1;
}

static void StorePoints(double pts[6], const double a[3], const double b[3]) {
  memcpy(pts, a, 3 * sizeof(double));
  memcpy(pts + 3, b, 3 * sizeof(double));
}

// The frame handed back is that of the second pick; fa is dropped. A null prompt selects the
// default text, and frame may be null.
int32_t GetLineInput(double pts[6], PlaneFrame *frame, const char *prompt1, const char *prompt2) {
  double a[3], b[3];
  PlaneFrame fa, fb;
  if (!PickFirstPoint(prompt1 ? prompt1 : kLineFirstPrompt, GP_MODE_CPLANE, a, &fa)) return 0;
  if (!PickSecondPoint(a, prompt2 ? prompt2 : kLineEndPrompt, kSecondThroughFirst, NULL, b, &fb))
    return 0;
  StorePoints(pts, a, b);
  if (frame) *frame = fb;
  return 1;
}

int32_t GetLineSegment(double pts[6], const char *prompt1, const char *prompt2) {
  double a[3], b[3];
  PlaneFrame fa;
  if (!PickFirstPoint(prompt1 ? prompt1 : kLineFirstPrompt, GP_MODE_CPLANE, a, &fa)) return 0;
  if (!PickSecondPoint(a, prompt2 ? prompt2 : kSegmentEndPrompt, kSecondFree, NULL, b, NULL))
    return 0;
  StorePoints(pts, a, b);
  return 1;
}

// The first pick's frame both holds the second pick and is the one returned, so the two points and
// the frame share one plane.
int32_t GetAlongLineConstrained(double pts[6], PlaneFrame *frame, const char *prompt1,
                                const char *prompt2) {
  double a[3], b[3];
  PlaneFrame fa;
  if (!PickFirstPoint(prompt1 ? prompt1 : kLineFirstPrompt, GP_MODE_ON_CPLANE, a, &fa)) return 0;
  if (!PickSecondPoint(a, prompt2 ? prompt2 : kLineEndPrompt, kSecondOnPlane, &fa, b, NULL))
    return 0;
  StorePoints(pts, a, b);
  if (frame) *frame = fa;
  return 1;
}

// The caller supplies the first point in pts[0..2]; only pts[3..5] are written, and only on
// success.
int32_t GetLineSecondPoint(double pts[6], const char *prompt) {
  double b[3];
  if (!PickSecondPoint(pts, prompt ? prompt : kSecondPointPrompt, kSecondFree, NULL, b, NULL))
    return 0;
  memcpy(pts + 3, b, sizeof b);
  return 1;
}

int32_t GetEllipseAxisEnd(double pts[6], PlaneFrame *frame, const char *prompt) {
  double b[3];
  PlaneFrame fb;
  if (!PickSecondPoint(pts, prompt ? prompt : kSecondPointPrompt, kSecondThroughFirst, NULL, b,
                       &fb))
    return 0;
  memcpy(pts + 3, b, sizeof b);
  if (frame) *frame = fb;
  return 1;
}
