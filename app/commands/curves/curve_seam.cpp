// curve_seam.cpp: moving the seam of a closed curve (MoveCurveSeam and
// the CurveSeam command) and the interactive step that shows where and
// which way each of several curves starts (AdjustCurveConnections).  The
// curves handed to the step are never changed: the caller applies the
// chosen parameters and flips.
#include <stdlib.h>
#include <string.h>

#include "commands/curve_seam.h"
#include "display/ag_object.h"
#include "display/display_list.h"
#include "display/erase_restore.h"
#include "display/input.h"
#include "display/raster.h"
#include "display/redraw.h"
#include "document/layer.h"
#include "document/object.h"
#include "shell/prompt.h"
#include "shell/settings.h"

// ---- The seam ----

AG_CURVE *MoveCurveSeam(AG_OB *curve, double t) {
  if (!curve) return NULL;
  AG_CURVE *copy = NULL;
  if (ag_type(curve) == AG_ID_CURVE) {
    copy = (AG_CURVE *)ag_ob_copy(curve);
  } else if (ag_type(curve) == AG_ID_SPLINE) {
    copy = ag_crv_from_bs_copy((const AG_SPLINE *)curve);
  } else if (ag_ob_to_crv(curve, &copy) != 0) {
    copy = NULL;
  }
  if (!copy) return NULL;
  AG_CURVE *before = ag_crv_split(copy, t);
  if (!before || before == copy) return copy;
  // On a closed curve the end of the part from t meets the start of the
  // part before it; on an open one the two meet at t.
  AG_CURVE *from = copy;
  AG_CURVE *joined = ag_crv_join_ends(&from, &before);
  if (!joined) {
    // Pieces that no longer meet: nothing sound to hand back.
    AG_OB *a = from, *b = before;
    ag_ob_delete(&a);
    ag_ob_delete(&b);
    return NULL;
  }
  return joined;
}

static void EndSeamCancelled(void) {
  UnhighlightAllAgObjects();
  FlushAllViewports();
}

int32_t CurveSeamCommand(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Choose a closed curve";
  go.kinds = 1;
  go.attributes = GO_WHOLE_OBJECT;
  if (GetObj(&go) != PICK_POINT || !go.picked) return 0;
  AG_OB *curve = (AG_OB *)go.picked;
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = "Choose new seam point";
  gp.mode = GP_MODE_OBJECT;
  gp.object = curve;
  if (GetPoint(&gp) != PICK_POINT) {
    EndSeamCancelled();
    return 0;
  }
  UnhighlightAllAgObjects();
  AG_CURVE *moved = MoveCurveSeam(curve, gp.curve_t);
  ObjectHeader *h = moved ? NewAgObject(moved) : NULL;
  if (!h) {
    FlushAllViewports();
    return 0;
  }
  if (ObjectHeader *old = GetAgObjectHeader(curve)) DeleteHeader(old);
  CreateHeader(h);
  DrawObjectInViewports(h);
  RedrawViewportBackgrounds();
  FlushAllViewports();
  return 1;
}

// ---- Connections ----

// The curve's unit tangent at t, reversed when flip is set; false when the
// curve cannot be evaluated there.
static bool ConnectionTangent(AG_OB *curve, double t, int32_t flip, double T[3]) {
  if (ag_eval1_tan(t, curve, T) < 0) return false;
  if (flip)
    for (int k = 0; k < 3; k++) T[k] = -T[k];
  return true;
}

static void EvaluateConnections(CurveConnectionState *s) {
  for (int32_t i = 0; i < s->count; i++)
    if (ag_eval1_0(s->params[i], s->curves[i], s->points[i]) < 0) memset(s->points[i], 0, sizeof s->points[i]);
}

// The connection overlay, into the frame buffer: the chain of connection
// points in the current layer's colour, the direction arrows in palette
// index 255, and a marker at every connection.
static void DrawConnectionOverlay(Viewport *vp, void *data) {
  const CurveConnectionState *s = (const CurveConnectionState *)data;
  SetRasterTarget(vp);
  const uint8_t layerColor = (uint8_t)LayerPaletteIndex(CurrentLayer);
  SetRasterColor(layerColor);
  for (int32_t i = 0; i + 1 < s->count; i++) {
    double seg[2][3];
    memcpy(seg[0], s->points[i], sizeof seg[0]);
    memcpy(seg[1], s->points[i + 1], sizeof seg[1]);
    DrawLine3d(vp, seg, DRAW_RASTER);
  }
  SetRasterColor(255);
  for (int32_t i = 0; i < s->count; i++) {
    double seg[2][3];
    memcpy(seg[0], s->points[i], sizeof seg[0]);
    double T[3];
    if (!ConnectionTangent(s->curves[i], s->params[i], s->flips[i], T)) continue;
    for (int k = 0; k < 3; k++) seg[1][k] = seg[0][k] + T[k];
    DrawArrow(vp, seg, DRAW_RASTER, CONNECTION_ARROW_PIXELS);
  }
  SetRasterColor(layerColor);
  for (int32_t i = 0; i < s->count; i++) DrawPointMarker(vp, s->points[i], DRAW_RASTER);
}

// The connection whose point lies nearest the window point within the
// pick distance in vp; -1 when none.
static int32_t NearestConnection(const CurveConnectionState *s, const double screen[2], const Viewport *vp) {
  if (!vp) return -1;
  return PickClosestPointInWindow(screen, CONNECTION_PICK_PIXELS, vp, (const double(*)[3])s->points, s->count,
                                  NULL);
}

static int32_t DrawConnectionGrip(Viewport *vp, void *data) {
  DrawGripPoint(vp, (const double *)data);
  return 1;
}

// Hover of both click prompts: a grip on the connection under the cursor.
static int32_t HighlightNearestConnection(PickRectRecord *pr) {
  const CurveConnectionState *s = (const CurveConnectionState *)pr->user_data;
  const int32_t i = NearestConnection(s, pr->screen, pr->viewport);
  if (i >= 0) {
    double p[3];
    memcpy(p, s->points[i], sizeof p);
    DrawInAllViewports(pr->viewport, DrawConnectionGrip, p);
  } else {
    EraseDynamicDraw();
  }
  return 1;
}

// The slide preview on the windows: the cursor point stands for the slid
// connection, joined to its neighbours with the selection pen, with its
// arrow in the white pen and a grip.
static int32_t DrawSlidePreview(Viewport *vp, void *data) {
  const CurveConnectionState *s = (const CurveConnectionState *)data;
  if (MouseInterrupt()) return 0;
  const int32_t i = s->current;
  HGDIOBJ old = SelectObject(vp->windowDC, g_SelectPen);
  for (int32_t j = i - 1; j <= i + 1; j += 2) {
    if (j < 0 || j >= s->count) continue;
    double seg[2][3];
    memcpy(seg[0], s->cursor, sizeof seg[0]);
    memcpy(seg[1], s->points[j], sizeof seg[1]);
    DrawLine3d(vp, seg, DRAW_WINDOW);
  }
  SelectObject(vp->windowDC, GetStockObject(WHITE_PEN));
  DrawArrow(vp, s->arrow, DRAW_WINDOW, CONNECTION_ARROW_PIXELS);
  SelectObject(vp->windowDC, old);
  DrawGripPoint(vp, s->cursor);
  return 1;
}

static int32_t PreviewSlide(GETPOINT *gp) {
  CurveConnectionState *s = (CurveConnectionState *)gp->user_data;
  const int32_t i = s->current;
  double T[3];
  if (!ConnectionTangent(s->curves[i], gp->curve_t, s->flips[i], T)) return 1;
  memcpy(s->cursor, gp->point, sizeof s->cursor);
  memcpy(s->arrow[0], gp->point, sizeof s->arrow[0]);
  for (int k = 0; k < 3; k++) s->arrow[1][k] = gp->point[k] + T[k];
  DrawInAllViewports(gp->viewport, DrawSlidePreview, s);
  return 1;
}

// Slides connection i along its curve.  Returns 1 with the new parameter
// and point stored, 0 when cancelled; FlipDirection flips it and goes on.
static int32_t SlideConnection(CurveConnectionState *s, int32_t i) {
  s->current = i;
  for (;;) {
    GETPOINT gp;
    InitGetPoint(&gp);
    gp.mode = GP_MODE_OBJECT;
    gp.object = s->curves[i];
    gp.options = "FlipDirection";
    gp.draw_hook = PreviewSlide;
    gp.user_data = s;
    const int32_t r = GetPoint(&gp);
    if (r == PICK_POINT) {
      s->params[i] = gp.curve_t;
      memcpy(s->points[i], gp.point, sizeof s->points[i]);
      return 1;
    }
    if (r != PICK_OPTION) return 0;
    s->flips[i] = 1 - s->flips[i];
  }
}

// "Choose a connection to flip": 0 when cancelled; 1 after a click,
// which flips the connection near it when there is one.
static int32_t ChooseConnectionToFlip(CurveConnectionState *s) {
  PickRectRecord pr;
  InitGetPickRect(&pr);
  pr.prompt = "Choose a connection to flip";
  pr.draw_hook = HighlightNearestConnection;
  pr.user_data = s;
  if (GetPickRect(&pr) != PICK_POINT) return 0;
  const int32_t i = NearestConnection(s, pr.screen, pr.viewport);
  if (i >= 0) s->flips[i] = 1 - s->flips[i];
  return 1;
}

static int32_t EndConnections(CurveConnectionState *s, int32_t result) {
  ClearDynamicDraw();
  RedrawViewportBackgrounds();
  FlushAllViewports();
  free(s->points);
  s->points = NULL;
  return result;
}

int32_t AdjustCurveConnections(int32_t count, AG_OB *const *curves, double *params, int32_t *flips) {
  if (count < 2 || !curves || !params || !flips) return 0;
  CurveConnectionState s;
  memset(&s, 0, sizeof s);
  s.count = count;
  s.curves = curves;
  s.params = params;
  s.flips = flips;
  s.points = (double(*)[3])calloc((size_t)count, sizeof *s.points);
  if (!s.points) return 0;
  for (;;) {
    SetDynamicDraw(DrawConnectionOverlay, &s);
    EvaluateConnections(&s);
    RedrawAllViewports();
    PickRectRecord pr;
    InitGetPickRect(&pr);
    pr.prompt = "Pick a connection to adjust - enter to finish";
    pr.options = "FlipDirection";
    pr.flags = GP_ENTER;
    pr.draw_hook = HighlightNearestConnection;
    pr.user_data = &s;
    const int32_t r = GetPickRect(&pr);
    if (r == PICK_POINT) {
      const int32_t i = NearestConnection(&s, pr.screen, pr.viewport);
      if (i >= 0 && !SlideConnection(&s, i)) return EndConnections(&s, 0);
    } else if (r == PICK_ENTER) {
      return EndConnections(&s, 1);
    } else if (r == PICK_OPTION) {
      if (!ChooseConnectionToFlip(&s)) return EndConnections(&s, 0);
    } else {
      return EndConnections(&s, 0);
    }
  }
}
