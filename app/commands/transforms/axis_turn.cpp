// axis_turn.cpp: the prompts Rotate3D and Twist share to turn the
// selection about an axis in space: a typed angle or two reference points
// on the plane normal to the axis, with the axis drawn over the preview.
#include <string.h>

#include "display/input.h"
#include "display/transform_selected.h"
#include "transform_frame.h"

// The axis and the line from A to the cursor, markers at both axis ends.
static int32_t AxisLineUpdate(void *command, const double cursor[3], TransformOverlay *o) {
  const AxisTurn *t = (const AxisTurn *)command;
  OverlayLine(o, t->A, t->B);
  OverlayLine(o, t->A, cursor);
  OverlayMarker(o, t->A);
  OverlayMarker(o, t->B);
  return 1;
}

static int32_t AxisTurnUpdate(void *command, const double cursor[3], TransformOverlay *o) {
  AxisTurn *t = (AxisTurn *)command;
  if (!t->previewPoints(t->data, cursor)) return 0;
  OverlayLine(o, t->A, t->B);
  OverlayReferences(o, t->A, t->P1, cursor);
  OverlayMarker(o, t->B);
  return 1;
}

static int32_t AxisTurnPick(const AxisTurn *t, const char *prompt, int32_t copyMode,
                            TransformPreview *preview, GETPOINT *gp) {
  PrepareTransformPick(gp, prompt, CopyOption(copyMode), t->A, preview, GP_ENTER | GP_NUMBER);
  gp->mode = GP_MODE_PLANE;
  gp->plane = *t->plane;
  return GetPoint(gp);
}

int32_t RunAxisTurn(AxisTurn *t) {
  int32_t copyMode = 0;
  for (;;) {
    TransformPreview axis = {t->A, NULL, t->kind, NULL, t, AxisLineUpdate, 0};
    GETPOINT gp;
    const int32_t r = AxisTurnPick(t, "Angle or first reference point", copyMode, &axis, &gp);
    if (r == PICK_NUMBER) {
      if (!t->typedAngle(t->data, gp.number * DISPLAY_PI / 180.0, 0)) return 0;
      ApplyMap(t->map, t->data, t->kind, copyMode);
      if (!copyMode) return 1;
      continue;
    }
    if (r == PICK_OPTION) {
      copyMode = 1;
      continue;
    }
    if (r != PICK_POINT) return r == PICK_ENTER ? 1 : 0;
    if (!t->firstPoint(t->data, gp.point)) return 0;
    break;
  }
  double P2[3];
  for (;;) {
    TransformPreview preview = {t->A, t->map, t->kind, t->data, t, AxisTurnUpdate, 0};
    GETPOINT gp;
    const int32_t r = AxisTurnPick(t, "Second reference point", copyMode, &preview, &gp);
    if (r == PICK_NUMBER) {
      if (!t->typedAngle(t->data, gp.number * DISPLAY_PI / 180.0, 1)) return 0;
      ApplyMap(t->map, t->data, t->kind, copyMode);
      if (!copyMode) return 1;
      continue;
    }
    if (r == PICK_OPTION) {
      copyMode = 1;
      continue;
    }
    if (r == PICK_ENTER) return 1;
    if (r != PICK_POINT) return 0;
    memcpy(P2, gp.point, sizeof P2);
    if (!copyMode) break;
    if (t->fromPoints(t->data, P2)) CopyTransformSelected(t->map, t->data, t->kind, 0);
  }
  if (!t->fromPoints(t->data, P2)) return 0;
  TransformSelected(t->map, t->data, t->kind, 0);
  return 1;
}
