// rotate_mirror.cpp: Rotate3D, which turns the selection about an axis
// anywhere in space, and Mirror, which adds mirrored copies across the
// plane standing upright on the construction plane through a picked line.
// Both are similarities (kind 1); Mirror alone reverses orientation.
#include <math.h>
#include <string.h>

#include "commands/deform_commands.h"
#include "commands/inputs.h"
#include "display/geom_util.h"
#include "display/input.h"
#include "display/transform_selected.h"
#include "display/viewport.h"
#include "input_internal.h"
#include "transform_frame.h"

// ---- Rotate3D ----

int32_t Rotate3DSetAxis(Rotate3DData *d, const double A[3], const double B[3]) {
  memcpy(d->A, A, sizeof d->A);
  memcpy(d->B, B, sizeof d->B);
  double axis[3];
  VecFromTo(A, B, axis);
  if (!VecUnitizeOrZero(axis)) return 0;
  // The axis is the frame's normal, so angles between picked points are later measured around it.
  PlaneFrameFromOriginNormal(A, axis, &d->frame);
  return 1;
}

// Builds the rotation once for each new angle, so the point map only has to apply it. Typed angles
// and picked points both end up here.
int32_t Rotate3DSetAngle(Rotate3DData *d, double angle) {
  d->angle = angle;
  return MakeRotationAboutAxis(d->A, d->B, angle, &d->rotation);
}

// Needs the axis and P1 to be set already. When no angle can be measured it returns 0 and leaves
// the previous rotation as it was.
int32_t Rotate3DFromPoints(Rotate3DData *d, const double P2[3]) {
  memcpy(d->P2, P2, sizeof d->P2);
  double angle;
  if (!AngleOfPointsInPlane(&d->frame, d->A, d->P1, P2, &angle)) return 0;
  return Rotate3DSetAngle(d, angle);
}

void Rotate3DPointMap(const double *in, double *out, void *data) {
  const Rotate3DData *d = (const Rotate3DData *)data;
  double p[3];
  memcpy(p, in, sizeof p);
  TransformPointByFramePair(p, out, &d->rotation);
}

// The last argument is ignored: with no winding kept, a typed angle turns by its own sign at
// either prompt.
static int32_t Rotate3DTypedAngle(void *data, double radians, int32_t) {
  return Rotate3DSetAngle((Rotate3DData *)data, radians);
}

static int32_t Rotate3DFirstPoint(void *data, const double p[3]) {
  memcpy(((Rotate3DData *)data)->P1, p, 3 * sizeof(double));
  return 1;
}

static int32_t Rotate3DPoints(void *data, const double p[3]) {
  return Rotate3DFromPoints((Rotate3DData *)data, p);
}

int32_t Rotate3DCommand(void) {
  if (GetSelectedObjects(1) == -1) return 0;
  Rotate3DData d;
  memset(&d, 0, sizeof d);
  double pts[6];
  if (!GetLineSegment(pts, "Rotate axis begin point", "Rotate axis end point")) return 0;
  if (!Rotate3DSetAxis(&d, pts, pts + 3)) return 0;
  // The turn holds pointers into d, so P1 and the rotation written by the callbacks are seen
  // through it. Rotate3DPoints appears twice because the preview and the final pick compute the
  // angle alike.
  AxisTurn turn = {d.A,           d.B,           d.P1,           &d.frame,      Rotate3DPointMap,
                   TRANSFORM_RIGID, &d,          Rotate3DTypedAngle, Rotate3DFirstPoint,
                   Rotate3DPoints, Rotate3DPoints};
  return RunAxisTurn(&turn);
}

// ---- Mirror ----

int32_t MirrorSetUp(MirrorData *d) {
  double dir[3], n[3];
  VecFromTo(d->M0, d->M1, dir);
  if (!VecUnitizeOrZero(dir)) return 0;
  FrameNormal(&d->frame, n);
  // The cross product is perpendicular to both the picked line and the construction plane's
  // normal, so the mirror plane contains both directions.
  VecCross(dir, n, d->m);
  if (!VecUnitizeOrZero(d->m)) return 0;
  d->plane[0] = d->m[0];
  d->plane[1] = d->m[1];
  d->plane[2] = d->m[2];
  // Makes the plane's equation zero at M0. For a line from (2,0,0) to (2,5,0) with normal (0,0,1),
  // m is (1,0,0) and this term is -2.
  d->plane[3] = -(d->m[0] * d->M0[0] + d->m[1] * d->M0[1] + d->m[2] * d->M0[2]);
  return 1;
}

// Since m has unit length, s is the signed distance to the plane, and going back twice that far
// lands on the mirror image. With the plane x = 2, a point at x = 5 has s = 3 and goes to -1. Each
// coordinate reads only its own input after s is known, so in and out may be the same array.
void MirrorPointMap(const double *in, double *out, void *data) {
  const MirrorData *d = (const MirrorData *)data;
  const double s = d->plane[0] * in[0] + d->plane[1] * in[1] + d->plane[2] * in[2] + d->plane[3];
  for (int i = 0; i < 3; i++) out[i] = in[i] - 2.0 * s * d->m[i];
}

static int32_t MirrorUpdate(void *command, const double cursor[3], TransformOverlay *o) {
  MirrorData *d = (MirrorData *)command;
  memcpy(d->M1, cursor, sizeof d->M1);
  // A cursor still at M0 gives no line and so no mirror plane, and the update returns 0 before
  // drawing.
  if (!MirrorSetUp(d)) return 0;
  OverlayLine(o, d->M0, cursor);
  OverlayMarker(o, d->M0);
  return 1;
}

int32_t MirrorCommand(void) {
  if (GetSelectedObjects(1) == -1) return 0;
  MirrorData d;
  memset(&d, 0, sizeof d);
  GETPOINT gp;
  PrepareTransformPick(&gp, NULL, NULL, NULL, NULL, 0);
  gp.mode = GP_MODE_ON_CPLANE;
  if (GetPoint(&gp) != PICK_POINT) return 0;
  memcpy(d.M0, gp.point, sizeof d.M0);
  // A typed point leaves no plane in the record: it was read on the
  // active construction plane.
  if (gp.typed || VecIsZero(gp.plane.xaxis)) ActiveCplane(&d.frame);
  else d.frame = gp.plane;
  TransformPreview preview = {d.M0, MirrorPointMap, TRANSFORM_RIGID, &d, &d, MirrorUpdate, 1};
  PrepareTransformPick(&gp, NULL, NULL, d.M0, &preview, 0);
  gp.mode = GP_MODE_PLANE;
  // Keeps the second point on the plane recorded with the first, whose normal MirrorSetUp uses.
  gp.plane = d.frame;
  if (GetPoint(&gp) != PICK_POINT) return 0;
  memcpy(d.M1, gp.point, sizeof d.M1);
  // Sets the plane from the picked point in place of the preview's last cursor, and ends without
  // copies if the two points coincide.
  if (!MirrorSetUp(&d)) return 0;
  CopyTransformSelected(MirrorPointMap, &d, TRANSFORM_RIGID, 1);
  return 1;
}
