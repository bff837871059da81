// transform_commands.cpp: the point-map frame that every transform shares
// (selection, prompts with a rubber line, a live preview of the map at the
// last prompt, the map applied in place or to copies) and Move, Copy,
// Rotate, Scale and Stretch on it.  The objects themselves are mapped by
// their classes through TransformSelected and CopyTransformSelected.
#include <math.h>
#include <string.h>

#include "commands/shapes.h"
#include "commands/transform_commands.h"
#include "display/previews.h"
#include "display/display_list.h"
#include "display/geom_util.h"
#include "display/input.h"
#include "display/transform_selected.h"
#include "display/viewport.h"
#include "shell/console.h"
#include "shell/prompt.h"
#include "transform_frame.h"

// The one option word at the prompts built with CopyOption, which is why their loops can take
// PICK_OPTION to mean copy mode without looking at option_index.
const char *const kCopyOption = "Copy";

// ---- Point maps ----

void TranslatePointMap(const double *in, double *out, void *data) {
  // Adds the same vector to each point. Like the other maps here it casts data without a check, so
  // the caller must pair the map with its own struct.
  const MoveData *d = (const MoveData *)data;
  for (int i = 0; i < 3; i++) out[i] = in[i] + d->displacement[i];
}

void RotatePointMap(const double *in, double *out, void *data) {
  const RotateData *d = (const RotateData *)data;
  double p[3];
  // Works from a private copy of the input, so in and out may be the same array.
  memcpy(p, in, sizeof p);
  TransformPointByFramePair(p, out, &d->rotation);
}

void ScalePointMap(const double *in, double *out, void *data) {
  const ScaleData *d = (const ScaleData *)data;
  // Each coordinate depends on its own input alone, so mapping in place works. With origin 10 and
  // factor 2, a coordinate of 13 becomes 16.
  for (int i = 0; i < 3; i++) out[i] = d->origin[i] + d->factor * (in[i] - d->origin[i]);
}

void StretchPointMap(const double *in, double *out, void *data) {
  const StretchData *d = (const StretchData *)data;
  // t is the signed distance from the plane through the origin point, which holds because
  // StretchFromPoints stores a unit normal. It must be complete before out is written, in case
  // both arrays are one.
  const double t = d->plane[0] * in[0] + d->plane[1] * in[1] + d->plane[2] * in[2] + d->plane[3];
  // The point moves by the difference between its new and old distance. With factor 3 and t 2, k
  // is 4 and the point ends at distance 6; points on the plane stay put.
  const double k = (d->factor - 1.0) * t;
  for (int i = 0; i < 3; i++) out[i] = in[i] + k * d->direction[i];
}

// ---- The frame's previews ----

int32_t DrawTransformOverlay(Viewport *vp, void *data) {
  // Gives up before drawing anything when the mouse interrupts, and tells the caller so with 0.
  if (MouseInterrupt()) return 0;
  const TransformOverlay *o = (const TransformOverlay *)data;
  for (int32_t i = 0; i < o->lineCount; i++) DrawLine3d(vp, o->lines[i], DRAW_WINDOW);
  if (o->hasArc) DrawArc3d(vp, &o->arc, DRAW_WINDOW);
  for (int32_t i = 0; i < o->markerCount; i++) DrawPointMarker(vp, o->markers[i], DRAW_WINDOW);
  DrawGripPoint(vp, o->grip);
  return 1;
}

void OverlayLine(TransformOverlay *o, const double a[3], const double b[3]) {
  // The overlay has fixed room: a line beyond TRANSFORM_OVERLAY_LINES is silently dropped. Raise
  // that limit before having an update function add more lines than it allows.
  if (o->lineCount >= TRANSFORM_OVERLAY_LINES) return;
  memcpy(o->lines[o->lineCount][0], a, 3 * sizeof(double));
  memcpy(o->lines[o->lineCount][1], b, 3 * sizeof(double));
  o->lineCount++;
}

void OverlayMarker(TransformOverlay *o, const double p[3]) {
  // Extra markers are dropped in the same way, which keeps the write inside the array.
  if (o->markerCount >= TRANSFORM_OVERLAY_MARKERS) return;
  memcpy(o->markers[o->markerCount++], p, 3 * sizeof(double));
}

void OverlayReferences(TransformOverlay *o, const double fixed[3], const double first[3],
                       const double cursor[3]) {
  OverlayLine(o, fixed, first);
  OverlayLine(o, fixed, cursor);
  OverlayMarker(o, fixed);
  OverlayMarker(o, first);
}

// Chooses among three kinds of feedback: without update, a rubber line from the base; with update
// but no map, the overlay alone; with both, the overlay together with the mapped objects. The
// overlay starts empty on each call, since the update functions append to it.
int32_t TransformPreviewHook(GETPOINT *gp) {
  TransformPreview *p = (TransformPreview *)gp->user_data;
  TransformOverlay o;
  memset(&o, 0, sizeof o);
  memcpy(o.grip, gp->point, sizeof o.grip);
  if (!p->update) {
    OverlayLine(&o, p->base, gp->point);
    OverlayMarker(&o, p->base);
    DrawInAllViewports(gp->viewport, DrawTransformOverlay, &o);
    return 1;
  }
  // The update must come before the map is drawn, as it writes the cursor's values into the
  // command data that the map then reads. When it reports 0 there is no valid transform at this
  // cursor, so the drawing is erased rather than left showing an earlier one.
  if (!p->update(p->command, gp->point, &o)) {
    EraseDynamicDraw();
    return 1;
  }
  if (!p->map) {
    DrawInAllViewports(gp->viewport, DrawTransformOverlay, &o);
    return 1;
  }
  DynamicDrawLoop(gp->viewport, MouseInterrupt, p->map, p->kind, p->flip, DrawTransformOverlay,
                  p->mapData, &o);
  return 1;
}

// Resets and fills the pick. Callers set mode, plane and line fields after this call, because
// InitGetPoint starts the struct afresh. The base is copied, but prompt, options and preview are
// kept as pointers and must outlive GetPoint.
void PrepareTransformPick(GETPOINT *gp, const char *prompt, const char *options,
                          const double *base, TransformPreview *preview, int32_t flags) {
  InitGetPoint(gp);
  gp->prompt = prompt;
  gp->options = options;
  gp->flags = flags;
  if (base) {
    gp->has_base = 1;
    memcpy(gp->base, base, sizeof gp->base);
  }
  if (preview) {
    gp->draw_hook = TransformPreviewHook;
    gp->user_data = preview;
  }
}

// Once copy mode is on the option is no longer offered, so there is no way back to in-place mode
// within a command.
const char *CopyOption(int32_t copyMode) { return copyMode ? NULL : kCopyOption; }

// The commands test the same copyMode after this call: off means they are done, on means they ask
// for another copy.
void ApplyMap(PointMapFunction map, void *data, int32_t kind, int32_t copyMode) {
  if (copyMode) CopyTransformSelected(map, data, kind, 0);
  else TransformSelected(map, data, kind, 0);
}

// Returns the raw pick result, so callers compare it with PICK_POINT. out is written just for a
// picked point, and *copyMode is only ever switched on here, never cleared.
int32_t PickFirstTransformPoint(const char *prompt, int32_t hasCopy, int32_t *copyMode,
                                double out[3]) {
  for (;;) {
    GETPOINT gp;
    PrepareTransformPick(&gp, prompt, hasCopy ? CopyOption(*copyMode) : NULL, NULL, NULL, 0);
    const int32_t r = GetPoint(&gp);
    if (r == PICK_OPTION && hasCopy && !*copyMode) {
      *copyMode = 1;
      continue;
    }
    if (r == PICK_POINT) memcpy(out, gp.point, 3 * sizeof(double));
    return r;
  }
}

static void ViewportNormal(const Viewport *vp, double n[3]) {
  if (vp) {
    // Without a viewport the world z axis stands in, so callers still get a usable normal.
    FrameNormal(&vp->cplane, n);
  } else {
    n[0] = n[1] = 0.0;
    n[2] = 1.0;
  }
  VecUnitizeOrZero(n);
}

void PickPlaneNormal(const GETPOINT *gp, double n[3]) {
  // The viewport where the pick happened comes first, since its construction plane may differ from
  // that of the active one.
  ViewportNormal(gp->viewport ? gp->viewport : g_ActiveViewport, n);
}

void ActivePlaneNormal(double n[3]) { ViewportNormal(g_ActiveViewport, n); }

// ---- Move and Copy ----

static int32_t MoveUpdate(void *command, const double cursor[3], TransformOverlay *o) {
  // The displacement is taken anew from the base at each cursor position, so it does not
  // accumulate over the drag.
  MoveData *d = (MoveData *)command;
  memcpy(d->current, cursor, sizeof d->current);
  VecFromTo(d->base, d->current, d->displacement);
  OverlayLine(o, d->base, cursor);
  OverlayMarker(o, d->base);
  return 1;
}

// "Choose base point" with the options; 1 with the base and the vertical
// direction (zero when not vertical), 2 for the option InPlace, 0 when
// cancelled.
static int32_t PickMoveBase(const char *options, MoveData *d, double vertical[3]) {
  // A zero vector doubles as the flag for an unconstrained move; PickOffsetPoint tests it with
  // VecIsZero.
  memset(vertical, 0, 3 * sizeof(double));
  GETPOINT gp;
  PrepareTransformPick(&gp, "Choose base point", options, NULL, NULL, 0);
  int32_t r = GetPoint(&gp);
  // The index follows the order of the words in options: Vertical is 0 and InPlace is 1.
  // MoveCommand passes Vertical alone, so it treats a result other than 1 as the end. Reordering
  // the words would break these tests.
  if (r == PICK_OPTION && gp.option_index == 1) return 2;
  const int32_t isVertical = r == PICK_OPTION && gp.option_index == 0;
  if (isVertical) {
    // Vertical has been chosen, so the base is asked for again, this time without options.
    PrepareTransformPick(&gp, "Choose base point", NULL, NULL, NULL, 0);
    r = GetPoint(&gp);
  }
  if (r != PICK_POINT) return 0;
  memcpy(d->base, gp.point, sizeof d->base);
  // Taken after the pick because the direction depends on the viewport in which the base point was
  // chosen.
  if (isVertical) PickPlaneNormal(&gp, vertical);
  return 1;
}

// "Choose offset point", held on the vertical line when there is one.
static int32_t PickOffsetPoint(MoveData *d, const double vertical[3], int32_t flags) {
  TransformPreview preview = {d->base, TranslatePointMap, 1, d, d, MoveUpdate, 0};
  GETPOINT gp;
  PrepareTransformPick(&gp, "Choose offset point", NULL, d->base, &preview, flags);
  // A vertical move confines the pick to the line through the base along the normal, so the
  // displacement has no sideways part.
  if (!VecIsZero(vertical)) {
    gp.mode = GP_MODE_LINE;
    memcpy(gp.line_origin, d->base, sizeof gp.line_origin);
    memcpy(gp.line_dir, vertical, sizeof gp.line_dir);
  }
  const int32_t r = GetPoint(&gp);
  if (r == PICK_POINT) {
    // The displacement is set again from the final point, because the last preview may have run
    // for another cursor position or not at all.
    memcpy(d->current, gp.point, sizeof d->current);
    VecFromTo(d->base, d->current, d->displacement);
  }
  return r;
}

int32_t MoveCommand(void) {
  if (GetSelectedObjects(1) == -1) return 0;
  MoveData d;
  memset(&d, 0, sizeof d);
  double vertical[3];
  if (PickMoveBase("Vertical", &d, vertical) != 1) return 0;
  if (PickOffsetPoint(&d, vertical, 0) != PICK_POINT) return 0;
  TransformSelected(TranslatePointMap, &d, 1, 0);
  return 1;
}

int32_t CopyCommand(void) {
  if (GetSelectedObjects(1) == -1) return 0;
  MoveData d;
  memset(&d, 0, sizeof d);
  double vertical[3];
  const int32_t base = PickMoveBase("Vertical InPlace", &d, vertical);
  if (base == 0) return 0;
  if (base == 2) {
    // The zero displacement puts the copies exactly on the originals.
    memset(&d, 0, sizeof d);
    CopyTransformSelected(TranslatePointMap, &d, 1, 0);
    return 1;
  }
  // Repeats until Enter or a cancelled pick. Each offset is measured from the same base point, not
  // from the previous offset point.
  for (;;) {
    const int32_t r = PickOffsetPoint(&d, vertical, GP_ENTER);
    if (r == PICK_ENTER) return 1;
    if (r != PICK_POINT) return 0;
    CopyTransformSelected(TranslatePointMap, &d, 1, 0);
  }
}

// ---- Rotate ----

// The rotation by angle (radians) about the axis through the centre along
// n.  0 when n is zero.
static int32_t SetRotation(RotateData *d, const double n[3], double angle) {
  // The axis is handed over as two points, the centre and the centre plus n, so a zero n would
  // make them coincide and leave no axis.
  double top[3];
  PointAddVec(d->center, n, top);
  d->angle = angle;
  return MakeRotationAboutAxis(d->center, top, angle, &d->rotation);
}

// Turns two reference points into a rotation; center, first and plane must already be set.
// Returning 0 from one of the early checks leaves the previous rotation in d, so callers must not
// apply the map after a 0.
int32_t RotationFromPoints(RotateData *d, const double second[3]) {
  memcpy(d->current, second, sizeof d->current);
  // A reference point on the centre has no direction from which an angle could be measured.
  if (PointsEqual(d->first, d->center) || PointsEqual(second, d->center)) return 0;
  double n[3], angle;
  FrameNormal(&d->plane, n);
  if (!VecUnitizeOrZero(n)) return 0;
  if (!AngleOfPointsInPlane(&d->plane, d->center, d->first, second, &angle)) return 0;
  return SetRotation(d, n, angle);
}

// Recomputes the rotation that RotatePointMap reads through the same RotateData, then draws both
// reference arms.
static int32_t RotateUpdate(void *command, const double cursor[3], TransformOverlay *o) {
  RotateData *d = (RotateData *)command;
  if (!RotationFromPoints(d, cursor)) return 0;
  OverlayReferences(o, d->center, d->first, cursor);
  return 1;
}

int32_t RotateCommand(void) {
  if (GetSelectedObjects(1) == -1) return 0;
  RotateData d;
  memset(&d, 0, sizeof d);
  int32_t copyMode = 0;
  if (PickFirstTransformPoint("Choose center of rotation", 1, &copyMode, d.center) != PICK_POINT)
    return 0;
  // The angle or the first reference point.
  for (;;) {
    // With no update function TransformPreviewHook draws just the rubber line from the centre;
    // there is no angle to preview yet.
    TransformPreview rubber = {d.center, NULL, 1, NULL, NULL, NULL, 0};
    GETPOINT gp;
    PrepareTransformPick(&gp, "Angle or first reference point", CopyOption(copyMode), d.center,
                         &rubber, GP_ENTER | GP_NUMBER);
    gp.mode = GP_MODE_PARALLEL;
    memcpy(gp.plane_point, d.center, sizeof gp.plane_point);
    const int32_t r = GetPoint(&gp);
    if (r == PICK_NUMBER) {
      // No reference point exists at this stage, so a typed angle turns about the normal of the
      // active viewport's construction plane. In degrees 90 becomes pi / 2.
      double n[3];
      ActivePlaneNormal(n);
      if (!SetRotation(&d, n, gp.number * DISPLAY_PI / 180.0)) return 0;
      ApplyMap(RotatePointMap, &d, 1, copyMode);
      if (!copyMode) return 1;
      continue;
    }
    if (r == PICK_ENTER) return 1;
    if (r == PICK_OPTION) {
      copyMode = 1;
      continue;
    }
    if (r != PICK_POINT) return 0;
    memcpy(d.first, gp.point, sizeof d.first);
    // The plane of the first pick is kept so that the second pick, the measured angle and the
    // rotation axis share one plane.
    d.plane = gp.plane;
    if (PointsEqual(d.first, d.center)) return 0;
    break;
  }
  // The second reference point.
  for (;;) {
    TransformPreview preview = {d.center, RotatePointMap, 1, &d, &d, RotateUpdate, 0};
    GETPOINT gp;
    PrepareTransformPick(&gp, "Second reference point", CopyOption(copyMode), d.center, &preview,
                         GP_ENTER | GP_NUMBER);
    gp.mode = GP_MODE_PLANE;
    gp.plane = d.plane;
    const int32_t r = GetPoint(&gp);
    int32_t ok;
    if (r == PICK_NUMBER) {
      // Here a typed angle uses the plane of the first reference point, not the active viewport as
      // at the earlier prompt.
      double n[3];
      FrameNormal(&d.plane, n);
      ok = VecUnitizeOrZero(n) && SetRotation(&d, n, gp.number * DISPLAY_PI / 180.0);
    } else if (r == PICK_POINT) {
      ok = RotationFromPoints(&d, gp.point);
    } else if (r == PICK_ENTER) {
      return 1;
    } else if (r == PICK_OPTION) {
      copyMode = 1;
      continue;
    } else {
      return 0;
    }
    // An unusable angle or point ends an in-place rotation, while copy mode asks again so that the
    // copying can go on.
    if (!ok) {
      if (!copyMode) return 0;
      continue;
    }
    ApplyMap(RotatePointMap, &d, 1, copyMode);
    if (!copyMode) return 1;
  }
}

// ---- Scale ----

// What the "Scale factor or first reference point" prompt gave.
enum FactorPick { kFactorTyped, kFactorReference, kFactorEnter, kFactorCancel };

// The prompt of Scale and Stretch: a typed factor (its absolute value, at
// least SHAPE_ZERO_LENGTH; smaller ones ask again silently) or the first
// reference point; the option turns copy mode on and asks again.
static int32_t PickFactorOrReference(const double origin[3], int32_t *copyMode, double *factor,
                                     double first[3]) {
  for (;;) {
    TransformPreview rubber = {origin, NULL, 1, NULL, NULL, NULL, 0};
    GETPOINT gp;
    PrepareTransformPick(&gp, "Scale factor or first reference point", CopyOption(*copyMode), origin,
                         &rubber, GP_ENTER | GP_NUMBER);
    const int32_t r = GetPoint(&gp);
    if (r == PICK_NUMBER) {
      // A factor near zero would collapse the objects onto the origin, or onto a plane for
      // Stretch.
      if (fabs(gp.number) < SHAPE_ZERO_LENGTH) continue;
      *factor = fabs(gp.number);
      return kFactorTyped;
    }
    if (r == PICK_ENTER) return kFactorEnter;
    if (r == PICK_OPTION) {
      *copyMode = 1;
      continue;
    }
    if (r != PICK_POINT) return kFactorCancel;
    // Either first or *factor is filled, never both; the returned value tells the caller which one
    // to read.
    memcpy(first, gp.point, 3 * sizeof(double));
    return kFactorReference;
  }
}

// The factor is the ratio of the two distances from the origin: with first at 4 and second at 6 it
// is 1.5. Being a ratio of lengths it is positive, so picking on the opposite side of the origin
// does not mirror.
int32_t ScaleFromPoints(ScaleData *d, const double second[3]) {
  memcpy(d->second, second, sizeof d->second);
  const double d1 = PointDistance(d->origin, d->first), d2 = PointDistance(d->origin, second);
  // d1 is the divisor and d2 must not shrink the objects to a point, so both need a minimum
  // length. On failure the factor is 0, and the map must not be applied with it.
  if (d1 < SHAPE_ZERO_LENGTH || d2 < SHAPE_ZERO_LENGTH) {
    d->factor = 0.0;
    return 0;
  }
  d->factor = d2 / d1;
  return 1;
}

static int32_t ScaleUpdate(void *command, const double cursor[3], TransformOverlay *o) {
  ScaleData *d = (ScaleData *)command;
  if (!ScaleFromPoints(d, cursor)) return 0;
  OverlayReferences(o, d->origin, d->first, cursor);
  return 1;
}

int32_t ScaleCommand(void) {
  if (GetSelectedObjects(1) == -1) return 0;
  ScaleData d;
  memset(&d, 0, sizeof d);
  int32_t copyMode = 0;
  if (PickFirstTransformPoint("Origin point", 1, &copyMode, d.origin) != PICK_POINT) return 0;
  // A typed factor is applied at once and, in copy mode, this prompt returns for the next. A
  // reference point leads on to the second loop, which does not come back here.
  for (;;) {
    const int32_t r = PickFactorOrReference(d.origin, &copyMode, &d.factor, d.first);
    if (r == kFactorEnter) return 1;
    if (r == kFactorCancel) return 0;
    if (r == kFactorReference) break;
    ApplyMap(ScalePointMap, &d, 1, copyMode);
    if (!copyMode) return 1;
  }
  for (;;) {
    TransformPreview preview = {d.origin, ScalePointMap, 1, &d, &d, ScaleUpdate, 0};
    GETPOINT gp;
    PrepareTransformPick(&gp, "Second reference point", CopyOption(copyMode), d.origin, &preview,
                         GP_ENTER | GP_NUMBER);
    const int32_t r = GetPoint(&gp);
    if (r == PICK_NUMBER) {
      d.factor = fabs(gp.number);
      // This prompt reports a factor that is too small, whereas PickFactorOrReference asks again
      // without a message.
      if (d.factor < SHAPE_ZERO_LENGTH) {
        ConsolePrint("Invalid scale factor.\n");
        continue;
      }
    } else if (r == PICK_POINT) {
      if (!ScaleFromPoints(&d, gp.point)) {
        // In copy mode the bad point is passed over without a message and the prompt returns; in
        // place the command reports it and ends.
        if (copyMode) continue;
        ConsolePrint("Invalid Scale Factor.\n");
        return 0;
      }
    } else if (r == PICK_ENTER) {
      return 1;
    } else if (r == PICK_OPTION) {
      copyMode = 1;
      continue;
    } else {
      return 0;
    }
    ApplyMap(ScalePointMap, &d, 1, copyMode);
    if (!copyMode) return 1;
  }
}

// ---- Stretch ----

int32_t StretchFromPoints(StretchData *d, const double point[3]) {
  // Derives the direction, and unless the factor was typed also the factor, from one point. With
  // first at distance 4 from the origin and point at 10, the factor is 2.5; only the length to
  // first counts, not its direction.
  memcpy(d->directionPoint, point, sizeof d->directionPoint);
  double u[3];
  VecFromTo(d->origin, point, u);
  const double len = VecLength(u);
  if (len < SHAPE_ZERO_LENGTH) return 0;
  // A typed factor must survive, so the point then gives nothing but the direction and its
  // distance is ignored.
  if (!d->fixedFactor) {
    const double ref = PointDistance(d->origin, d->first);
    if (ref < SHAPE_ZERO_LENGTH) {
      d->factor = 0.0;
      return 0;
    }
    d->factor = len / ref;
  }
  // len was needed for the factor, so u is made unit length only now. StretchPointMap relies on
  // that for both the distance and the movement.
  VecScale(u, 1.0 / len);
  memcpy(d->direction, u, sizeof u);
  d->plane[0] = u[0], d->plane[1] = u[1], d->plane[2] = u[2];
  // Chosen so that the plane passes through the origin point. With u (1,0,0) and an origin x of 3
  // it is -3, and a point at x 5 gets distance 2.
  d->plane[3] = -(u[0] * d->origin[0] + u[1] * d->origin[1] + u[2] * d->origin[2]);
  return 1;
}

static int32_t StretchUpdate(void *command, const double cursor[3], TransformOverlay *o) {
  StretchData *d = (StretchData *)command;
  if (!StretchFromPoints(d, cursor)) return 0;
  OverlayLine(o, d->origin, cursor);
  OverlayMarker(o, d->origin);
  // The reference line is left out for a typed factor, since first was then never picked.
  if (!d->fixedFactor) {
    OverlayLine(o, d->origin, d->first);
    OverlayMarker(o, d->first);
  }
  return 1;
}

int32_t StretchCommand(void) {
  if (GetSelectedObjects(1) == -1) return 0;
  StretchData d;
  memset(&d, 0, sizeof d);
  int32_t copyMode = 0;
  if (PickFirstTransformPoint("Origin point", 1, &copyMode, d.origin) != PICK_POINT) return 0;
  // Asked once, outside the loop: in copy mode each further copy may take a new direction but
  // keeps the typed factor or the first reference point.
  const int32_t r = PickFactorOrReference(d.origin, &copyMode, &d.factor, d.first);
  if (r == kFactorEnter) return 1;
  if (r == kFactorCancel) return 0;
  d.fixedFactor = r == kFactorTyped;
  for (;;) {
    TransformPreview preview = {d.origin, StretchPointMap, 2, &d, &d, StretchUpdate, 0};
    GETPOINT gp;
    PrepareTransformPick(&gp, "Choose a direction to scale in", CopyOption(copyMode), d.origin,
                         &preview, GP_ENTER);
    const int32_t r = GetPoint(&gp);
    if (r == PICK_OPTION) {
      copyMode = 1;
      continue;
    }
    if (r == PICK_ENTER) return 1;
    if (r != PICK_POINT) return 0;
    // Fails when the point, or a first reference point that is being used, lies on the origin. In
    // place the command then ends with the objects unchanged; copy mode asks for another
    // direction.
    if (!StretchFromPoints(&d, gp.point)) {
      if (!copyMode) return 1;
      continue;
    }
    ApplyMap(StretchPointMap, &d, 2, copyMode);
    if (!copyMode) return 1;
  }
}
