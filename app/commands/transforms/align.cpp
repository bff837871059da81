// align.cpp: Align moves, turns and (unless NoScale) scales the selection
// so that a source segment lands on a target segment; in copy mode each
// further target segment makes one more aligned copy.  A similarity
// (kind 1) on the point-map frame.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "commands/deform_commands.h"
#include "display/input.h"
#include "display/transform_selected.h"
#include "display/viewport.h"
#include "transform_frame.h"

int32_t AlignSetUp(AlignData *d) {
  double v1[3], v2[3];
  VecFromTo(d->Pa, d->Pb, v1);
  VecFromTo(d->Pc, d->Pd, v2);
  if (VecIsZero(v1) || VecIsZero(v2)) return 0;
  d->factor = d->noScale ? 1.0 : VecLength(v2) / VecLength(v1);
  VecFromTo(d->Pa, d->Pc, d->translation);
  VecUnitizeOrZero(v1);
  VecUnitizeOrZero(v2);
  double axis[3];
  VecCross(v1, v2, axis);
  // Parallel directions: the half turn (or none) about the plane's normal.
  if (!VecUnitizeOrZero(axis)) ActivePlaneNormal(axis);
  double top[3];
  PointAddVec(d->Pc, axis, top);
  return MakeRotationAboutAxis(d->Pc, top, acos(VecCosAngle(v1, v2)), &d->rotation);
}

void AlignPointMap(const double *in, double *out, void *data) {
  const AlignData *d = (const AlignData *)data;
  double q[3];
  for (int i = 0; i < 3; i++) q[i] = d->Pc[i] + d->factor * (in[i] - d->Pa[i]);
  TransformPointByFramePair(q, out, &d->rotation);
}

static int32_t AlignUpdate(void *command, const double cursor[3], TransformOverlay *o) {
  AlignData *d = (AlignData *)command;
  memcpy(d->Pd, cursor, sizeof d->Pd);
  if (!AlignSetUp(d)) return 0;
  OverlayLine(o, d->Pc, cursor);
  OverlayMarker(o, d->Pc);
  return 1;
}

// One pick of Align: the default prompt with "NoScale" or "Scale" and,
// while copy mode is off, "Copy"; an option changes its setting and asks
// again.  Returns GetPoint's result, the point in out.
static int32_t AlignPick(AlignData *d, int32_t *copyMode, const double *base,
                         TransformPreview *preview, int32_t flags, double out[3]) {
  for (;;) {
    char options[32];
    snprintf(options, sizeof options, "%s%s", d->noScale ? "Scale" : "NoScale",
             *copyMode ? "" : " Copy");
    GETPOINT gp;
    PrepareTransformPick(&gp, NULL, options, base, preview, flags);
    const int32_t r = GetPoint(&gp);
    if (r == PICK_OPTION) {
      if (gp.option_index == 0) d->noScale = !d->noScale;
      else *copyMode = 1;
      continue;
    }
    if (r == PICK_POINT) memcpy(out, gp.point, 3 * sizeof(double));
    return r;
  }
}

int32_t AlignCommand(void) {
  if (GetSelectedObjects(1) == -1) return 0;
  AlignData d;
  memset(&d, 0, sizeof d);
  int32_t copyMode = 0;
  if (AlignPick(&d, &copyMode, NULL, NULL, 0, d.Pa) != PICK_POINT) return 0;
  TransformPreview rubber = {d.Pa, NULL, TRANSFORM_RIGID, NULL, NULL, NULL, 0};
  if (AlignPick(&d, &copyMode, d.Pa, &rubber, 0, d.Pb) != PICK_POINT) return 0;
  if (PointsEqual(d.Pa, d.Pb)) return 0;
  for (;;) {
    int32_t r = AlignPick(&d, &copyMode, NULL, NULL, GP_ENTER, d.Pc);
    if (r == PICK_ENTER) return 1;
    if (r != PICK_POINT) return 0;
    TransformPreview preview = {d.Pc, AlignPointMap, TRANSFORM_RIGID, &d, &d, AlignUpdate, 0};
    r = AlignPick(&d, &copyMode, d.Pc, &preview, GP_ENTER, d.Pd);
    if (r == PICK_ENTER) return 1;
    if (r != PICK_POINT) return 0;
    const int32_t ok = AlignSetUp(&d);
    if (copyMode) {
      if (ok) CopyTransformSelected(AlignPointMap, &d, TRANSFORM_RIGID, 0);
      continue;
    }
    if (ok) TransformSelected(AlignPointMap, &d, TRANSFORM_RIGID, 0);
    return 1;
  }
}
