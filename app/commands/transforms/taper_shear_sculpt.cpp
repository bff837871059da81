// taper_shear_sculpt.cpp: Taper, which scales sections across an axis by a
// factor changing linearly along it (kind 0); Shear, which slants by an
// angle (kind 2: shells take part); Sculpt, which pushes points with a
// planar blade curve dragged across them (kind 0).
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "commands/deform_commands.h"
#include "commands/inputs.h"
#include "commands/shapes.h"
#include "display/ag_object.h"
#include "display/display_list.h"
#include "display/geom_util.h"
#include "display/input.h"
#include "display/transform_selected.h"
#include "display/viewport.h"
#include "shell/console.h"
#include "shell/prompt.h"
#include "transform_frame.h"

// ---- Taper ----

int32_t TaperSetAxis(TaperData *d, const double A[3], const double B[3]) {
  memcpy(d->A, A, sizeof d->A);
  memcpy(d->B, B, sizeof d->B);
  // The length is taken before VecUnitizeOrZero turns n into a unit vector, since TaperPointMap
  // needs both: L as the upper bound of the position along the axis and as a divisor. An axis
  // shorter than SHAPE_ZERO_LENGTH is refused here, so that division has a usable L.
  VecFromTo(A, B, d->n);
  d->L = VecLength(d->n);
  if (d->L < SHAPE_ZERO_LENGTH || !VecUnitizeOrZero(d->n)) return 0;
  // The three planes pass through A, with the frame's x axis, y axis and n as normals. Distances
  // to them are therefore the coordinates of a point with A as origin, which TaperPointMap relies
  // on to take a point apart and rebuild it.
  PlaneFrameFromOriginNormal(A, d->n, &d->frame);
  PlaneFromPointNormal(A, d->frame.xaxis, &d->planeX);
  PlaneFromPointNormal(A, d->frame.yaxis, &d->planeY);
  PlaneFromPointNormal(A, d->n, &d->planeN);
  return 1;
}

// Measures how far R lies from one end of the axis once it has been projected; end 0 means A and 1
// means B. The segment is made to start at the chosen end because the distance is taken from
// seg.start. When the projection fails, *r keeps its old value.
int32_t TaperDistance(const TaperData *d, int32_t end, const double R[3], double *r) {
  SegmentRecord seg;
  memcpy(seg.start, end ? d->B : d->A, sizeof seg.start);
  memcpy(seg.end, end ? d->A : d->B, sizeof seg.end);
  double p[3];
  memcpy(p, R, sizeof p);
  if (!ProjectPointToLineNormalPlane(&seg, p)) return 0;
  *r = PointDistance(p, seg.start);
  return 1;
}

// Scales the offset of a point from the axis by a factor that runs linearly from 1 at A to r2 / r1
// at B. With L 10, r1 2 and r2 1, k is 0.5, so a point halfway along (t 5) gets f 0.75 and one at
// B gets 0.5.
void TaperPointMap(const double *in, double *out, void *data) {
  const TaperData *d = (const TaperData *)data;
  double p[3];
  memcpy(p, in, sizeof p);
  const double t = PointPlaneDistance(p, &d->planeN);
  // Points before A or beyond B are handed back unchanged; the taper acts just between the two
  // ends.
  if (t < 0.0 || t > d->L) {
    memcpy(out, p, sizeof p);
    return;
  }
  const double px = PointPlaneDistance(p, &d->planeX), py = PointPlaneDistance(p, &d->planeY);
  // A zero r1 would divide by zero, so the ratio is set to 0 instead: f then falls from 1 at A to
  // 0 at B, whatever r2 is.
  const double k = d->r1 == 0.0 ? 0.0 : d->r2 / d->r1;
  const double f = (k - 1.0) * t / d->L + 1.0;
  // Both section coordinates get the same factor while t is put back unscaled, so a point keeps
  // its place along the axis.
  PointAddScaled3(d->A, d->frame.xaxis, f * px, d->frame.yaxis, f * py, d->n, t, out);
}

// Keeps R1 and r1 up to date in the command's data while the cursor moves. The first prompt has no
// map to preview, so this yields just the overlay; a 0 makes TransformPreviewHook erase the
// drawing.
static int32_t TaperBeginUpdate(void *command, const double cursor[3], TransformOverlay *o) {
  TaperData *d = (TaperData *)command;
  memcpy(d->R1, cursor, sizeof d->R1);
  if (!TaperDistance(d, 0, cursor, &d->r1)) return 0;
  OverlayLine(o, d->A, d->B);
  OverlayLine(o, d->A, d->R1);
  OverlayMarker(o, d->A);
  OverlayMarker(o, d->B);
  return 1;
}

// Writes r2 into the same TaperData that the preview passes to TaperPointMap, so the preview shows
// the taper for the distance under the cursor.
static int32_t TaperEndUpdate(void *command, const double cursor[3], TransformOverlay *o) {
  TaperData *d = (TaperData *)command;
  memcpy(d->R2, cursor, sizeof d->R2);
  if (!TaperDistance(d, 1, cursor, &d->r2)) return 0;
  OverlayLine(o, d->A, d->B);
  OverlayLine(o, d->A, d->R1);
  OverlayLine(o, d->B, d->R2);
  OverlayMarker(o, d->A);
  OverlayMarker(o, d->B);
  OverlayMarker(o, d->R1);
  return 1;
}

// A pick on the construction plane under the cursor moved through through.
static int32_t TaperPick(const char *prompt, int32_t copyMode, const double through[3],
                         TransformPreview *preview, int32_t flags, GETPOINT *gp) {
  PrepareTransformPick(gp, prompt, CopyOption(copyMode), NULL, preview, flags);
  gp->mode = GP_MODE_PARALLEL;
  memcpy(gp->plane_point, through, sizeof gp->plane_point);
  return GetPoint(gp);
}

// Asks for the axis, then for a distance at each end. The distances matter only as the ratio r2 /
// r1, so distances 3 and 6 double the section at B just as 1 and 2 do.
int32_t TaperCommand(void) {
  if (GetSelectedObjects(1) == -1) return 0;
  TaperData d;
  memset(&d, 0, sizeof d);
  double pts[6];
  if (!GetLineSegment(pts, "Taper axis begin point", "Taper axis end point")) return 0;
  if (!TaperSetAxis(&d, pts, pts + 3)) return 0;
  int32_t copyMode = 0;
  for (;;) {
    // The map is NULL here because the taper is not defined until the end distance is known.
    TransformPreview preview = {d.A, NULL, TRANSFORM_DEFORM, NULL, &d, TaperBeginUpdate, 0};
    GETPOINT gp;
    const int32_t r = TaperPick("Beginning distance", copyMode, d.A, &preview, GP_NUMBER, &gp);
    if (r == PICK_OPTION) {
      copyMode = 1;
      continue;
    }
    if (r == PICK_NUMBER) {
      d.r1 = fabs(gp.number);
      // A typed distance comes without a point, so one is made at that distance from A on the
      // frame's negative x axis. TaperEndUpdate draws its line and marker to R1 and needs it
      // filled.
      PointAddScaled(d.A, d.frame.xaxis, -d.r1, d.R1);
      break;
    }
    if (r != PICK_POINT) return 0;
    memcpy(d.R1, gp.point, sizeof d.R1);
    if (!TaperDistance(&d, 0, d.R1, &d.r1)) return 0;
    break;
  }
  for (;;) {
    TransformPreview preview = {d.B, TaperPointMap, TRANSFORM_DEFORM, &d, &d, TaperEndUpdate, 0};
    GETPOINT gp;
    const int32_t r = TaperPick("End distance", copyMode, d.B, &preview, GP_ENTER | GP_NUMBER, &gp);
    if (r == PICK_OPTION) {
      copyMode = 1;
      continue;
    }
    // Enter ends the command without a further transform; copies made in earlier passes stay.
    if (r == PICK_ENTER) return 1;
    if (r == PICK_NUMBER) {
      d.r2 = fabs(gp.number);
    } else if (r == PICK_POINT) {
      memcpy(d.R2, gp.point, sizeof d.R2);
      if (!TaperDistance(&d, 1, d.R2, &d.r2)) return 0;
    } else {
      return 0;
    }
    // With both distances near zero there is no meaningful ratio, so the command ends. One of them
    // alone may be zero.
    if (d.r1 < SHAPE_ZERO_LENGTH && d.r2 < SHAPE_ZERO_LENGTH) return 0;
    if (!copyMode) break;
    CopyTransformSelected(TaperPointMap, &d, TRANSFORM_DEFORM, 0);
  }
  // Reached through the break above, thus with copy mode off: the objects themselves are tapered
  // once.
  TransformSelected(TaperPointMap, &d, TRANSFORM_DEFORM, 0);
  return 1;
}

// ---- Shear ----

int32_t ShearSetUp(ShearData *d, const double planeNormal[3]) {
  // Needs O and R1 filled beforehand. It builds a frame at O: u towards R1, n normal to the plane,
  // and v = u x n, the direction in which points slide. With u (1,0,0) and n (0,0,1), v is
  // (0,-1,0).
  VecFromTo(d->O, d->R1, d->u);
  if (!VecUnitizeOrZero(d->u)) return 0;
  memcpy(d->n, planeNormal, sizeof d->n);
  // The result is not tested here, because a zero normal makes the cross product zero and the
  // check on v then fails.
  VecUnitizeOrZero(d->n);
  VecCross(d->u, d->n, d->v);
  if (!VecUnitizeOrZero(d->v)) return 0;
  PlaneFromPointNormal(d->O, d->v, &d->planeV);
  PlaneFromPointNormal(d->O, d->u, &d->planeU);
  PlaneFromPointNormal(d->O, d->n, &d->planeN);
  return 1;
}

// Finds the angle that carries the reference line onto the line through O and R2. The arc cosine
// gives 0 to pi without a side, so the side of planeV on which R2 lies supplies the sign.
int32_t ComputeShearAngle(ShearData *d) {
  double dir[3];
  VecFromTo(d->O, d->R2, dir);
  if (!VecUnitizeOrZero(dir)) return 0;
  double angle = acos(VecCosAngle(dir, d->u));
  // The map uses the tangent of the angle, which grows without bound near a right angle, so such
  // directions are refused and the former angle and sign stay.
  if (fabs(angle - 1.5707963267948966) < SHEAR_RIGHT_ANGLE_TOL) return 0;
  if (PointPlaneDistance(d->R2, &d->planeV) >= 0.0) {
    d->sign = 1.0;
  } else {
    d->sign = -1.0;
    angle = -angle;
  }
  d->angle = angle;
  return 1;
}

// Slides a point along v in proportion to b, its distance along u, leaving b and c alone. At 45
// degrees a point with a 1, b 2, c 3 goes to a 3, b 2, c 3; points with b 0 do not move.
void ShearPointMap(const double *in, double *out, void *data) {
  const ShearData *d = (const ShearData *)data;
  double p[3];
  memcpy(p, in, sizeof p);
  const double a = PointPlaneDistance(p, &d->planeV);
  const double b = PointPlaneDistance(p, &d->planeU);
  const double c = PointPlaneDistance(p, &d->planeN);
  PointAddScaled3(d->O, d->v, a + tan(d->angle) * b, d->u, b, d->n, c, out);
}

// Besides the angle this also refreshes d->sign, which ShearCommand reads when the user types a
// number instead of picking.
static int32_t ShearUpdate(void *command, const double cursor[3], TransformOverlay *o) {
  ShearData *d = (ShearData *)command;
  memcpy(d->R2, cursor, sizeof d->R2);
  if (!ComputeShearAngle(d)) return 0;
  OverlayReferences(o, d->O, d->R1, cursor);
  return 1;
}

int32_t ShearCommand(void) {
  if (GetSelectedObjects(1) == -1) return 0;
  ShearData d;
  memset(&d, 0, sizeof d);
  double pts[6];
  PlaneFrame plane;
  if (!GetLineInput(pts, &plane, "Origin point", "First reference point")) return 0;
  memcpy(d.O, pts, sizeof d.O);
  memcpy(d.R1, pts + 3, sizeof d.R1);
  double n[3];
  FrameNormal(&plane, n);
  if (!ShearSetUp(&d, n)) return 0;
  int32_t copyMode = 0;
  for (;;) {
    TransformPreview preview = {d.O, ShearPointMap, TRANSFORM_SHEAR, &d, &d, ShearUpdate, 0};
    GETPOINT gp;
    PrepareTransformPick(&gp, "Angle to shear", CopyOption(copyMode), NULL, &preview,
                         GP_ENTER | GP_NUMBER);
    // The last point is picked with the plane of the reference line, whose normal ShearSetUp was
    // given, so the angle is measured in the same plane.
    gp.mode = GP_MODE_PLANE;
    gp.plane = plane;
    const int32_t r = GetPoint(&gp);
    if (r == PICK_NUMBER) {
      const double x = gp.number;
      if (x < -90.0 || x > 90.0) {
        ConsolePrint("Only shears of between 0 and 90 degrees are possible.\n");
        continue;
      }
      if (fabs(fabs(x) - 90.0) < SHEAR_RIGHT_ANGLE_TOL) {
        ConsolePrint("Shear of 90 degrees isn't possible.\n");
        continue;
      }
      // The side the cursor was last on gives the sense.
      d.angle = x * DISPLAY_PI / 180.0;
      // If the cursor was last on the negative side, a typed 30 becomes -30 degrees and a typed
      // -30 becomes 30. Before a valid cursor position has been seen, sign is 0 and the number is
      // used as typed.
      if (d.sign < 0.0) d.angle = -d.angle;
      ApplyMap(ShearPointMap, &d, TRANSFORM_SHEAR, copyMode);
      if (!copyMode) return 1;
      continue;
    }
    if (r == PICK_OPTION) {
      copyMode = 1;
      continue;
    }
    if (r == PICK_ENTER) return 1;
    if (r != PICK_POINT) return 0;
    memcpy(d.R2, gp.point, sizeof d.R2);
    if (!copyMode) break;
    // In copy mode an unusable direction just leads to the prompt again; in place, the same
    // failure after the loop ends the command.
    if (ComputeShearAngle(&d)) CopyTransformSelected(ShearPointMap, &d, TRANSFORM_SHEAR, 0);
  }
  if (!ComputeShearAngle(&d)) return 0;
  TransformSelected(ShearPointMap, &d, TRANSFORM_SHEAR, 0);
  return 1;
}

// ---- Sculpt ----

// The blade moved by the drag, drawn over the preview.
struct SculptOverlay {
  AF_NURB blade;  // the blade's in-house copy
  AF_NURB moved;  // the same, moved by P1 - P0
  double grip[3];
};

static int32_t DrawSculptOverlay(Viewport *vp, void *data) {
  if (MouseInterrupt()) return 0;
  const SculptOverlay *o = (const SculptOverlay *)data;
  // The curve is skipped when no in-house copy could be made; the grip point is still drawn.
  if (o->moved.cv) DrawNurbCurve(vp, &o->moved, DRAW_WINDOW);
  DrawGripPoint(vp, o->grip);
  return 1;
}

// The hook gets a single user_data pointer, so the map's data and the overlay travel together in
// this struct.
struct SculptPreview {
  SculptData *data;
  SculptOverlay *overlay;
};

static int32_t SculptPreviewHook(GETPOINT *gp) {
  SculptPreview *p = (SculptPreview *)gp->user_data;
  // P1 is stored before the draw loop starts, since the same SculptData goes to SculptPointMap as
  // its data.
  memcpy(p->data->P1, gp->point, sizeof p->data->P1);
  SculptOverlay *o = p->overlay;
  memcpy(o->grip, gp->point, sizeof o->grip);
  if (o->moved.cv && o->blade.cv) {
    // The control points of a rational curve are weighted: each moves by
    // its weight times the drag.
    const int dim = o->blade.dim, stride = dim + (o->blade.is_rat ? 1 : 0);
    for (int i = 0; i < o->blade.cv_count; i++) {
      // Each position is computed from the untouched blade, not from the last moved one, so
      // successive cursor moves do not add up. With weight 2 and a drag of 3, a stored 10 becomes
      // 16: the real coordinate goes from 5 to 8.
      const double *from = o->blade.cv + (size_t)i * stride;
      double *to = o->moved.cv + (size_t)i * stride;
      const double w = o->blade.is_rat ? from[dim] : 1.0;
      for (int k = 0; k < dim && k < 3; k++)
        to[k] = from[k] + w * (p->data->P1[k] - p->data->P0[k]);
    }
  }
  DynamicDrawLoop(gp->viewport, MouseInterrupt, SculptPointMap, TRANSFORM_DEFORM, 0,
                  DrawSculptOverlay, p->data, o);
  return 1;
}

// The first kernel curve of the model list, the most recently added.
static AG_OB *NewestCurve(void) {
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    AG_OB *ob = GetHeaderAgObject(h);
    if (ob && ag_type(ob) == AG_ID_CURVE) return ob;
  }
  return NULL;
}

int32_t SculptCommand(void) {
  SculptData d;
  memset(&d, 0, sizeof d);
  d.blade = NewestCurve();
  if (!d.blade) return 0;
  // A straight blade lies in every plane through it: it sweeps as well as
  // a planar one does.
  double normal[3];
  const int planar = ag_crv_planar((AG_CURVE *)d.blade, normal);
  if (planar != 1 && planar != -1) {
    ConsolePrint("Requires a planar curve\n");
    return 0;
  }
  GETPOINT gp;
  PrepareTransformPick(&gp, NULL, NULL, NULL, NULL, 0);
  if (GetPoint(&gp) != PICK_POINT) return 0;
  memcpy(d.P0, gp.point, sizeof d.P0);
  SculptOverlay overlay;
  // Cleared first because the || below skips the second conversion when the first one fails, and
  // moved is then freed without having been filled.
  memset(&overlay, 0, sizeof overlay);
  if (AgCurveToNurbs(&overlay.blade, d.blade) != 1 || AgCurveToNurbs(&overlay.moved, d.blade) != 1) {
    // The two copies serve just the drawing of the dragged blade, so a failed conversion drops
    // both and the command carries on.
    FreeNurbsCurve(&overlay.blade);
    FreeNurbsCurve(&overlay.moved);
  }
  // The hook keeps pointers to d and overlay through this struct, so all three must live until
  // GetPoint returns.
  SculptPreview preview = {&d, &overlay};
  PrepareTransformPick(&gp, NULL, NULL, d.P0, NULL, 0);
  gp.draw_hook = SculptPreviewHook;
  gp.user_data = &preview;
  const int32_t r = GetPoint(&gp);
  FreeNurbsCurve(&overlay.blade);
  FreeNurbsCurve(&overlay.moved);
  if (r != PICK_POINT) {
    FreeSculptBlade(&d);
    return 0;
  }
  memcpy(d.P1, gp.point, sizeof d.P1);
  // The map receives d, blade included, so FreeSculptBlade has to wait until the transform is
  // done.
  TransformSelected(SculptPointMap, &d, TRANSFORM_DEFORM, 0);
  FreeSculptBlade(&d);
  return 1;
}
