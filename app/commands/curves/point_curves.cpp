// point_curves.cpp: InterpCrv and Curve, the curves through (or controlled
// by) points picked one after another, with their shared input loop: a
// live preview of the curve with the cursor as the next point, "Undo" of
// the last point, closing by "Close", by a click on the first point or by
// its 10-pixel magnet, and the hidden words "noclose" and "sharp".
#include <stdlib.h>
#include <string.h>

#include "commands/curve_commands.h"
#include "display/ag_object.h"
#include "display/display_list.h"
#include "display/erase_restore.h"
#include "display/input.h"
#include "display/raster.h"
#include "display/redraw.h"
#include "display/view.h"
#include "display/viewport.h"
#include "document/layer.h"
#include "shell/list.h"
#include "shell/prompt.h"
#include "shell/token.h"

// The points list grows by this many points.
static constexpr int32_t kPointListGrowth = 100;
// The first point pulls the cursor from this many pixels.
static constexpr double kCloseMagnetPixels = 10.0;

enum PointCurveKind { kInterpolated, kControlPoints };

// The working state of one run.
struct PointCurveInput {
  List points;  // 3 doubles a point
  int32_t noclose;
  int32_t sharp;
  int32_t kind;
  // Curve: the arrays every preview and the final curve are built in,
  // grown as the points come (room for capacity points).
  double *cv;
  double *knot;
  int32_t capacity;
  double grip[3];
  // The preview curve and the point the cursor adds to it.
  AF_NURB preview;
  int32_t previewValid;
};

static const double *PointAt(const PointCurveInput *s, int32_t i) {
  return (const double *)ListItem(&s->points, i);
}

// Room in the Curve arrays for a curve of n points (a closed one takes
// n + 2 control points and n + 4 knots).  Returns 1; 0 when memory fails
// (the old arrays stay).
static int32_t EnsureCurveRoom(PointCurveInput *s, int32_t n) {
  if (n <= s->capacity) return 1;
  int64_t want = (int64_t)s->capacity * 2;
  if (want < n) want = n;
  if (want > INT32_MAX - 8) return 0;
  const size_t cvBytes = (size_t)(want + 3) * 3 * sizeof(double);
  const size_t knotBytes = (size_t)(want + 6) * sizeof(double);
  double *cv = (double *)realloc(s->cv, cvBytes);
  if (!cv) return 0;
  s->cv = cv;
  double *knot = (double *)realloc(s->knot, knotBytes);
  if (!knot) return 0;
  s->knot = knot;
  s->capacity = (int32_t)want;
  return 1;
}

// The curve of the first n points into c: interpolated (the fitter
// allocates c's arrays; FreeNurbsCurve them) or on control points (c uses
// the state's arrays).  Returns 1; 0 for fewer than 2 points or failure.
static int32_t BuildPointCurve(PointCurveInput *s, int32_t n, AF_NURB *c) {
  memset(c, 0, sizeof *c);
  if (n < 2) return 0;
  const double(*pts)[3] = (const double(*)[3])s->points.data;
  if (s->kind == kInterpolated) return InterpolatePoints3d(pts, n, !s->sharp, c);
  if (!EnsureCurveRoom(s, n)) return 0;
  c->cv = s->cv;
  c->knot = s->knot;
  return CurveFromControlPoints(pts, n, !s->sharp, c);
}

static void ReleasePointCurve(const PointCurveInput *s, AF_NURB *c) {
  if (s->kind == kInterpolated) FreeNurbsCurve(c);
  memset(c, 0, sizeof *c);
}

// ---- Callbacks ----

static int32_t DrawPointCurvePreview(Viewport *vp, void *data) {
  if (MouseInterrupt()) return 0;
  PointCurveInput *s = (PointCurveInput *)data;
  DrawNurbCurve(vp, &s->preview, DRAW_WINDOW);
  const int32_t n = s->points.count;
  for (int32_t i = 0; i + 1 < n; i++) DrawPointMarker(vp, PointAt(s, i), DRAW_WINDOW);
  DrawGripPoint(vp, s->kind == kControlPoints ? s->grip : PointAt(s, n - 1));
  return 1;
}

// The curve with the cursor as the next point (InterpCrv leaves a cursor on
// the last point out), drawn on the windows.
static int32_t PointCurvePreview(GETPOINT *gp) {
  PointCurveInput *s = (PointCurveInput *)gp->user_data;
  const int32_t n = s->points.count;
  const int32_t append = s->kind == kControlPoints || !PointsEqualLoose(gp->point, PointAt(s, n - 1));
  if (append && !ListAppend(&s->points, gp->point)) return 1;
  memcpy(s->grip, gp->point, sizeof s->grip);
  if (BuildPointCurve(s, s->points.count, &s->preview)) {
    DrawInAllViewports(gp->viewport, DrawPointCurvePreview, s);
    ReleasePointCurve(s, &s->preview);
  } else {
    EraseDynamicDraw();
  }
  if (append) s->points.count--;
  return 1;
}

// The magnet: from three points on, the first point's projection within 10
// pixels of the cursor is taken as the point.
static int32_t CloseMagnet(GETPOINT *gp) {
  PointCurveInput *s = (PointCurveInput *)gp->user_data;
  if (s->points.count < 3 || !gp->viewport) return 0;
  double q[2] = {gp->screen[0], gp->screen[1]};
  FlipScreenPointY(gp->viewport, q);
  const double(*first)[3] = (const double(*)[3])PointAt(s, 0);
  if (PickClosestPoint(q, kCloseMagnetPixels, gp->viewport, first, 1, NULL) < 0) return 0;
  memcpy(gp->point, first[0], sizeof gp->point);
  return 1;
}

static int32_t ClosingWords(GETPOINT *gp) {
  PointCurveInput *s = (PointCurveInput *)gp->user_data;
  if (CompareNoCase(gp->hook_token, "noclose") == 0) {
    s->noclose = !s->noclose;
    return 1;
  }
  if (CompareNoCase(gp->hook_token, "sharp") == 0) {
    s->sharp = !s->sharp;
    return 1;
  }
  return 0;
}

// The points collected so far survive every redraw in the frame buffers.
static void DrawCollectedPoints(Viewport *vp, void *data) {
  PointCurveInput *s = (PointCurveInput *)data;
  SetRasterColor((uint8_t)LayerPaletteIndex(CurrentLayer));
  for (int32_t i = 0; i < s->points.count; i++) DrawPointMarker(vp, PointAt(s, i), DRAW_RASTER);
}

// ---- The loop ----

static void FreePointCurveInput(PointCurveInput *s) {
  ListFree(&s->points);
  free(s->cv);
  free(s->knot);
  s->cv = s->knot = NULL;
  s->capacity = 0;
}

static void PreparePointPick(GETPOINT *gp, PointCurveInput *s) {
  const int32_t n = s->points.count;
  InitGetPoint(gp);
  gp->user_data = s;
  gp->token_hook = ClosingWords;
  gp->prompt = n >= 2 ? "Choose a point - enter to finish" : "Choose a point";
  if (n == 0) return;
  gp->has_base = 1;
  memcpy(gp->base, PointAt(s, n - 1), sizeof gp->base);
  gp->flags = GP_ENTER;
  gp->draw_hook = PointCurvePreview;
  if (!s->noclose) gp->position_hook = CloseMagnet;
  gp->options = n < 3 ? "Undo" : "Close Undo";
}

// Runs the loop: 1 when the points are complete (Enter, Close or a click
// on the first point), 0 when cancelled or memory failed.
static int32_t CollectCurvePoints(PointCurveInput *s) {
  for (;;) {
    GETPOINT gp;
    PreparePointPick(&gp, s);
    const int32_t r = GetPoint(&gp);
    const int32_t n = s->points.count;
    if (r == PICK_ENTER) return 1;
    if (r == PICK_TOKEN_HOOK) continue;
    if (r == PICK_OPTION) {
      const int32_t isClose = n >= 3 && gp.option_index == 0;
      if (isClose) {
        double first[3];
        memcpy(first, PointAt(s, 0), sizeof first);
        if (!ListAppend(&s->points, first)) return 0;
        return 1;
      }
      if (n >= 1) {
        s->points.count--;
        RedrawAllViewports();
      }
      continue;
    }
    if (r != PICK_POINT) return 0;
    if (n > 0 && PointsEqualLoose(gp.point, PointAt(s, n - 1))) continue;
    if (!ListAppend(&s->points, gp.point)) return 0;
    if (s->points.count >= 4 && PointsEqualLoose(gp.point, PointAt(s, 0))) {
      double *last = (double *)ListItem(&s->points, s->points.count - 1);
      memcpy(last, PointAt(s, 0), 3 * sizeof(double));
      return 1;
    }
  }
}

static int32_t RunPointCurveCommand(int32_t kind) {
  PointCurveInput s;
  memset(&s, 0, sizeof s);
  s.kind = kind;
  InitList(&s.points, (int32_t)sizeof(double[3]), kPointListGrowth);
  SetDynamicDraw(DrawCollectedPoints, &s);
  const int32_t complete = CollectCurvePoints(&s);
  ClearDynamicDraw();
  RedrawViewportBackgrounds();
  if (!complete) {
    FlushAllViewports();
    FreePointCurveInput(&s);
    return 0;
  }
  AF_NURB c;
  if (!BuildPointCurve(&s, s.points.count, &c)) {
    FlushAllViewports();
    FreePointCurveInput(&s);
    return 1;
  }
  AddAgObject(NurbsToAgCurve(&c));
  ReleasePointCurve(&s, &c);
  FreePointCurveInput(&s);
  return 1;
}

int32_t InterpCrvCommand(void) { return RunPointCurveCommand(kInterpolated); }
int32_t CurveCommand(void) { return RunPointCurveCommand(kControlPoints); }
