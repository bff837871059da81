// handle_bar.cpp: HBar, curve editing the way a drawing program edits a
// path: a handle bar at a point of the curve (a middle grip on the curve,
// two end grips along its one-sided derivatives), its grips dragged in the
// plane of the construction plane (or, with Ctrl, along its normal), and
// every finished drag replacing the curve inside the command's undo
// record.  The curve mathematics is the in-house library's.
#include <string.h>

#include "af/af.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_ops.h"
#include "commands/sketch_commands.h"
#include "display/ag_object.h"
#include "display/display_list.h"
#include "display/geom_util.h"
#include "display/input.h"
#include "display/raster.h"
#include "display/redraw.h"
#include "display/vec_math.h"
#include "display/viewport.h"
#include "document/layer.h"
#include "shell/mainwnd.h"
#include "shell/prompt.h"

// A click this near a grip (pixels) takes the grip exactly.
static const double kGripSnapPixels = 15.0;
// A press elsewhere on the curve drags the new middle once the mouse moved
// this far.
static const double kBarDragThreshold = 5.0;

enum { kGripLeft = 1, kGripMiddle = 2, kGripRight = 3 };

// Both handle lines and the three grips with the flags.
static void DrawBar(Viewport *vp, const HandleBarState *s, int32_t flags) {
  double seg[2][3];
  memcpy(seg[0], s->middle, sizeof seg[0]);
  memcpy(seg[1], s->left, sizeof seg[1]);
  DrawLine3d(vp, seg, flags);
  memcpy(seg[1], s->right, sizeof seg[1]);
  DrawLine3d(vp, seg, flags);
  DrawPointMarker(vp, s->left, flags);
  DrawPointMarker(vp, s->right, flags);
  DrawPointMarker(vp, s->middle, flags);
}

void DrawHandleBar(Viewport *vp, void *data) {
  const HandleBarState *s = (const HandleBarState *)data;
  if (!s->bar) return;
  SetRasterTarget(vp);
  SetRasterColor((uint8_t)LayerPaletteIndex(CurrentLayer));
  DrawBar(vp, s, DRAW_RASTER);
}

int32_t SnapToHandleBarGrip(GETPOINT *gp) {
  const HandleBarState *s = (const HandleBarState *)gp->user_data;
  if (!s || !s->bar || !gp->viewport) return 0;
  const double grips[3][3] = {{s->left[0], s->left[1], s->left[2]},
                              {s->middle[0], s->middle[1], s->middle[2]},
                              {s->right[0], s->right[1], s->right[2]}};
  const int32_t i = PickClosestPointInWindow(gp->screen, kGripSnapPixels, gp->viewport, grips, 3, NULL);
  if (i < 0) return 0;
  memcpy(gp->point, grips[i], sizeof gp->point);
  return 1;
}

int32_t DrawHandleBarPreview(Viewport *vp, void *data) {
  if (MouseInterrupt()) return 0;
  const HandleBarState *s = (const HandleBarState *)data;
  DrawNurbCurve(vp, &s->curve, DRAW_WINDOW);
  DrawBar(vp, s, DRAW_WINDOW);
  DrawGripPoint(vp, s->middle);
  return 1;
}

static double *GripOf(HandleBarState *s, int32_t g) {
  return g == kGripLeft ? s->left : g == kGripMiddle ? s->middle : s->right;
}

// The preview of one drag position: the grip moved, the curve drawn, the
// grip put back and the curve with it.
static int32_t DragPreview(GETPOINT *gp, int32_t g) {
  HandleBarState *s = (HandleBarState *)gp->user_data;
  double *grip = GripOf(s, g), kept[3];
  memcpy(kept, grip, sizeof kept);
  memcpy(grip, gp->point, sizeof kept);
  AF_MoveHandleBar(s->bar, g, s->left, s->middle, s->right);
  DrawInAllViewports(gp->viewport, DrawHandleBarPreview, s);
  memcpy(grip, kept, sizeof kept);
  AF_MoveHandleBar(s->bar, g, s->left, s->middle, s->right);
  return 1;
}

int32_t DragHandleBarLeft(GETPOINT *gp) { return DragPreview(gp, kGripLeft); }
int32_t DragHandleBarMiddle(GETPOINT *gp) { return DragPreview(gp, kGripMiddle); }
int32_t DragHandleBarRight(GETPOINT *gp) { return DragPreview(gp, kGripRight); }

// Opens the handle bar at t on the current curve.  1; 0 when the curve
// does not convert or the bar cannot be made (the state then has none).
static int32_t BeginBar(HandleBarState *s, double t) {
  if (s->bar) AF_EndHandleBarEdit(&s->bar);
  FreeNurbsCurve(&s->curve);
  memset(&s->curve, 0, sizeof s->curve);
  if (AgCurveToNurbs(&s->curve, s->current) != 1) return 0;
  if (AF_BeginHandleBarEdit(&s->curve, AF_IsNurbClosed(&s->curve), t, &s->bar, s->left, s->middle, s->right,
                            NULL, NULL) != 0) {
    if (s->bar) AF_EndHandleBarEdit(&s->bar);
    return 0;
  }
  return s->bar != NULL;
}

// One drag of grip g; a finished drag replaces the curve.
static void DragGrip(HandleBarState *s, int32_t g) {
  double *grip = GripOf(s, g);
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.user_data = s;
  gp.flags |= GP_BUTTON_UP;
  gp.draw_hook = g == kGripLeft ? DragHandleBarLeft : g == kGripMiddle ? DragHandleBarMiddle : DragHandleBarRight;
  gp.has_base = 1;
  memcpy(gp.base, grip, sizeof gp.base);
  if (ControlKeyDown()) {
    gp.mode = GP_MODE_LINE;
    memcpy(gp.line_origin, grip, sizeof gp.line_origin);
    FrameNormal(&g_ActiveViewport->cplane, gp.line_dir);
  } else {
    gp.mode = GP_MODE_PARALLEL;
    memcpy(gp.plane_point, grip, sizeof gp.plane_point);
  }
  if (GetPoint(&gp) != PICK_POINT) return;
  memcpy(grip, gp.point, 3 * sizeof(double));
  AF_MoveHandleBar(s->bar, g, s->left, s->middle, s->right);
  AG_CURVE *c = NurbsToAgCurveAtKnots(&s->curve);
  if (!c) return;
  if (!AddAgObjectWithAttributes(s->current, c)) return;
  // The new header heads the model list.
  s->current = GetHeaderAgObject(FirstHeader);
}

int32_t HBarCommand(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Choose a curve to edit";
  go.kinds = 1;
  go.attributes = GO_WHOLE_OBJECT;
  if (GetObj(&go) != PICK_POINT || !go.picked) return 0;
  UnhighlightAllAgObjects();
  FlushAllViewports();
  HandleBarState s;
  memset(&s, 0, sizeof s);
  s.current = (AG_OB *)go.picked;
  double t = 0.0;
  // A bar that cannot be opened ends the run with the curve unchanged:
  // no drag may move a bar that does not exist.
  if (ag_pt_crv_param(s.current, go.picked_point, 0, &t) == 0 && BeginBar(&s, t)) {
    for (;;) {
      SetDynamicDraw(DrawHandleBar, &s);
      RedrawAllViewports();
      GETPOINT gp;
      InitGetPoint(&gp);
      gp.mode = GP_MODE_OBJECT;
      gp.object = s.current;
      gp.prompt = "Click and drag on a handle bar grip or on the curve";
      gp.flags |= GP_ENTER;
      gp.position_hook = SnapToHandleBarGrip;
      gp.user_data = &s;
      if (GetPoint(&gp) != PICK_POINT) break;
      ClearDynamicDraw();
      if (PointsEqual(gp.point, s.middle)) {
        DragGrip(&s, kGripMiddle);
      } else if (PointsEqual(gp.point, s.left)) {
        DragGrip(&s, kGripLeft);
      } else if (PointsEqual(gp.point, s.right)) {
        DragGrip(&s, kGripRight);
      } else {
        if (!BeginBar(&s, gp.curve_t)) break;
        if (WaitForDragThreshold(gp.screen, kBarDragThreshold)) DragGrip(&s, kGripMiddle);
      }
    }
  }
  if (s.bar) AF_EndHandleBarEdit(&s.bar);
  FreeNurbsCurve(&s.curve);
  ClearDynamicDraw();
  RedrawAllViewports();
  FlushAllViewports();
  return 1;
}
