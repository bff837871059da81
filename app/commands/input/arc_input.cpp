// arc_input.cpp: the arc inputs: centre, start and sweep with the sweep
// sense that follows the cursor round the start ray, three points, and
// start, end and direction.  Each fills frame, radius (a) and sweep (b, in
// radians counter-clockwise about the frame normal).
#include <math.h>
#include <string.h>

#include "commands/inputs.h"
#include "commands/shapes.h"
#include "display/display_list.h"
#include "display/geom_util.h"
#include "input_internal.h"
#include "shell/prompt.h"

// The guide lines of the sweep preview reach at least this many radii.
static constexpr double kSweepGuideRadii = 2.0;
// ... and the cursor's guide this much past the cursor.
static constexpr double kSweepCursorReach = 1.2;

// Clears the whole record first, so fields an arc does not use come out as zero. The angle goes
// into b unchanged, in radians.
static void ShapeFromArc(const ArcRecord *arc, ShapeInput *out) {
  memset(out, 0, sizeof *out);
  out->frame = arc->circle.frame;
  out->a = arc->circle.radius;
  out->b = arc->angle;
}

// ---- Sweep step ----

struct ArcWork {
  // Starts with only the centre and radius set. A successful preview replaces it with the whole
  // arc, so both must survive that replacement.
  ShapeInput shape;
  double start[3];
  double cursor[3];
  double xdir[3];   // unit start direction
  double ydir[3];   // unit in-plane perpendicular
  double normal[3];
  // Zero is free to mean "no move yet" because SweepQuadrant numbers from 1.
  int32_t quadrant;  // the cursor's last quadrant, 0 before the first move
  int32_t sense;     // +1 counter-clockwise, -1 clockwise
  int32_t valid;
};

// The quadrant of p about the centre and the start axes, 1 to 4.
static int32_t SweepQuadrant(const ArcWork *w, const double p[3]) {
  // The added 1 shifts the zero-based corner index to 1 to 4, keeping 0 for the unset state of
  // ArcWork.
  return CornerQuadrant(w->shape.frame.origin, w->xdir, w->ydir, p) + 1;
}

// The arc from the start to end (swapped for the clockwise sense).
static int32_t SweepArc(const ArcWork *w, const double end[3], ShapeInput *s) {
  ArcRecord arc;
  memset(&arc, 0, sizeof arc);
  memcpy(arc.circle.frame.origin, w->shape.frame.origin, sizeof arc.circle.frame.origin);
  // A clockwise sweep is the counter-clockwise arc with its ends exchanged. With the start at 0
  // degrees and the cursor at 90, sense +1 gives the 90 degree arc and sense -1 the remaining 270
  // degrees, running from the cursor to the start.
  const double *from = w->sense < 0 ? end : w->start, *to = w->sense < 0 ? w->start : end;
  if (!ArcFromCenterStartEnd(from, to, w->normal, &arc)) return 0;
  if (arc.angle < SHAPE_ZERO_LENGTH) return 0;
  // The radius stays that of the start point, so the cursor's distance from the centre affects
  // only the direction of the end.
  arc.circle.radius = w->shape.a;
  ShapeFromArc(&arc, s);
  return 1;
}

static int32_t DrawSweep(Viewport *vp, void *data) {
  if (MouseInterrupt()) return 0;
  ArcWork *w = (ArcWork *)data;
  const double *m = w->shape.frame.origin;
  // Only the arc depends on valid; the guides and markers are still drawn when the cursor gives no
  // arc.
  if (w->valid) DrawArc3d(vp, &w->shape, DRAW_WINDOW);
  double guide[2][3], toCursor[2][3], dir[3];
  memcpy(guide[0], m, sizeof guide[0]);
  PointAddScaled(m, w->xdir, kSweepGuideRadii * w->shape.a, guide[1]);
  DrawLine3d(vp, guide, DRAW_WINDOW);
  VecFromTo(m, w->cursor, dir);
  // The length has to be taken before dir is made a unit vector in place.
  const double d = VecLength(dir);
  if (VecUnitizeOrZero(dir)) {
    // The cursor's guide uses the longer of the two reaches. With radius 5, a cursor at distance
    // 10 gives 12, while one at distance 3 gives 3.6 and is raised to 10.
    double reach = kSweepCursorReach * d;
    if (reach < kSweepGuideRadii * w->shape.a) reach = kSweepGuideRadii * w->shape.a;
    memcpy(toCursor[0], m, sizeof toCursor[0]);
    PointAddScaled(m, dir, reach, toCursor[1]);
    DrawLine3d(vp, toCursor, DRAW_WINDOW);
  }
  DrawPointMarker(vp, m, DRAW_WINDOW);
  DrawPointMarker(vp, w->start, DRAW_WINDOW);
  DrawGripPoint(vp, w->cursor);
  return 1;
}

// Updates the sense from the quadrant change, then rebuilds the arc with it. The sense stays in
// the work record, where GetArcSweep reads it once the pick ends.
static int32_t SweepPreview(GETPOINT *gp) {
  ArcWork *w = (ArcWork *)gp->user_data;
  memcpy(w->cursor, gp->point, sizeof w->cursor);
  const int32_t q = SweepQuadrant(w, gp->point);
  // The first move picks the sense by side: quadrants 1 and 2 are counter-clockwise, 3 and 4
  // clockwise. Later only a step across the start ray changes it. Going 1, 2, 3, 4 keeps +1, so
  // the sweep can grow past 180 degrees, while stepping from 1 straight back to 4 turns it to -1.
  if (w->quadrant == 0) w->sense = (q == 1 || q == 2) ? 1 : -1;
  else if (w->quadrant == 1 && q == 4) w->sense = -1;
  else if (w->quadrant == 4 && q == 1) w->sense = 1;
  // Stored after the tests above, which need the previous quadrant.
  w->quadrant = q;
  ShapeInput s;
  w->valid = SweepArc(w, gp->point, &s);
  // Copied only on success, because the next move reads the centre and radius from this shape.
  if (w->valid) w->shape = s;
  DrawInAllViewports(gp->viewport, DrawSweep, w);
  return 1;
}

// pts holds the centre, then the start point, whose distance is the radius. The sweep comes from a
// picked point or a typed angle in degrees, and out is written only on success.
int32_t GetArcSweep(const double pts[6], const PlaneFrame *frame, ShapeInput *out) {
  ArcWork w;
  memset(&w, 0, sizeof w);
  memcpy(w.shape.frame.origin, pts, sizeof w.shape.frame.origin);
  memcpy(w.start, pts + 3, sizeof w.start);
  VecFromTo(pts, pts + 3, w.xdir);
  if (VecIsZero(w.xdir)) return 0;
  w.shape.a = VecLength(w.xdir);
  if (w.shape.a < SHAPE_ZERO_LENGTH) return 0;
  VecUnitize(w.xdir);
  FrameNormal(frame, w.normal);
  VecUnitizeOrZero(w.normal);
  VecCross(w.normal, w.xdir, w.ydir);
  // The perpendicular vanishes when the start direction runs along the plane normal, and then no
  // sweep can be measured.
  if (!VecUnitizeOrZero(w.ydir)) return 0;
  // An angle typed before the cursor has moved counts as counter-clockwise.
  w.sense = 1;
  // Kept apart from the work record because the preview overwrites w.shape.
  const double radius = w.shape.a;
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = "End point or angle";
  gp.has_base = 1;
  memcpy(gp.base, pts, sizeof gp.base);
  gp.mode = GP_MODE_PLANE;
  gp.plane = *frame;
  // Moves the pick plane to the centre while keeping the axes of the given frame.
  memcpy(gp.plane.origin, pts, sizeof gp.plane.origin);
  gp.flags = GP_NUMBER;
  gp.draw_hook = SweepPreview;
  gp.user_data = &w;
  const int32_t r = GetPoint(&gp);
  ShapeInput s;
  memset(&s, 0, sizeof s);
  if (r == PICK_NUMBER) {
    memcpy(s.frame.origin, pts, sizeof s.frame.origin);
    memcpy(s.frame.xaxis, w.xdir, sizeof s.frame.xaxis);
    memcpy(s.frame.yaxis, w.ydir, sizeof s.frame.yaxis);
    s.a = radius;
    // The typed sign is relative to the cursor's sense: 90 on the clockwise side gives -90
    // degrees, and -90 there gives +90. The frame keeps the start direction as its x axis, unlike
    // a picked clockwise arc, which exchanges the ends.
    const double angle = w.sense < 0 ? -gp.number : gp.number;
    s.b = angle * DISPLAY_PI / 180.0;
  } else if (r == PICK_POINT) {
    w.shape.a = radius;
    // Rebuilt from the final point with the sense the last preview left.
    if (!SweepArc(&w, gp.point, &s)) return 0;
  } else {
    return 0;
  }
  *out = s;
  return 1;
}

int32_t GetArcInput(ShapeInput *out) {
  double pts[6];
  PlaneFrame f;
  if (!GetLineInput(pts, &f, "Center point", "Start of arc")) return 0;
  return GetArcSweep(pts, &f, out);
}

// ---- Three points; start, end and direction ----

struct ArcPointsWork {
  ShapeInput shape;
  double first[3];
  double second[3];
  double cursor[3];
  int32_t direction;  // 1: start, end and direction (a line to the cursor)
};

// Writes s only after all checks pass, so a failed attempt leaves the caller's shape as it was.
// The angle is tested by size because its sign does not matter here.
static int32_t ArcOfPoints(const ArcPointsWork *w, const double p[3], ShapeInput *s) {
  ArcRecord arc;
  const int ok = w->direction ? ArcFromStartTangentEnd(w->first, w->second, p, &arc)
                              : ArcFrom3Points(w->first, w->second, p, &arc);
  if (!ok || arc.circle.radius < SHAPE_ZERO_LENGTH || fabs(arc.angle) < SHAPE_ZERO_LENGTH) return 0;
  ShapeFromArc(&arc, s);
  return 1;
}

static int32_t DrawArcPoints(Viewport *vp, void *data) {
  if (MouseInterrupt()) return 0;
  ArcPointsWork *w = (ArcPointsWork *)data;
  DrawArc3d(vp, &w->shape, DRAW_WINDOW);
  // The line from the start to the cursor shows the direction that shapes the arc, since here the
  // cursor need not lie on it.
  if (w->direction) {
    double seg[2][3];
    memcpy(seg[0], w->first, sizeof seg[0]);
    memcpy(seg[1], w->cursor, sizeof seg[1]);
    DrawLine3d(vp, seg, DRAW_WINDOW);
  }
  DrawPointMarker(vp, w->first, DRAW_WINDOW);
  DrawPointMarker(vp, w->second, DRAW_WINDOW);
  if (w->direction) DrawGripPoint(vp, w->cursor);
  return 1;
}

static int32_t ArcPointsPreview(GETPOINT *gp) {
  ArcPointsWork *w = (ArcPointsWork *)gp->user_data;
  memcpy(w->cursor, gp->point, sizeof w->cursor);
  // A position that makes no arc takes the old preview off the screen instead of leaving a stale
  // one.
  if (!ArcOfPoints(w, gp->point, &w->shape)) EraseDynamicDraw();
  else DrawInAllViewports(gp->viewport, DrawArcPoints, w);
  return 1;
}

// The two points, then the third with its preview.
static int32_t GetArcOfPoints(ShapeInput *out, const char *p1, const char *p2, const char *p3,
                              int32_t direction) {
  double pts[6];
  if (!GetLineSegment(pts, p1, p2)) return 0;
  ArcPointsWork w;
  memset(&w, 0, sizeof w);
  memcpy(w.first, pts, sizeof w.first);
  memcpy(w.second, pts + 3, sizeof w.second);
  w.direction = direction;
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = p3;
  gp.has_base = 1;
  // The rubber band starts at the start point when a direction is wanted, otherwise at the second
  // point.
  memcpy(gp.base, direction ? pts : pts + 3, sizeof gp.base);
  gp.draw_hook = ArcPointsPreview;
  gp.user_data = &w;
  if (GetPoint(&gp) != PICK_POINT) return 0;
  ShapeInput s;
  // Computed afresh from the picked point, so the result does not rely on the last previewed
  // shape.
  if (!ArcOfPoints(&w, gp.point, &s)) return 0;
  *out = s;
  return 1;
}

int32_t GetArc3PtInput(ShapeInput *out) {
  return GetArcOfPoints(out, "First point", "Second point", "Third point", 0);
}

// The end point is asked for before the direction, so the third pick only bends an arc whose ends
// are already fixed.
int32_t GetDirArcInput(ShapeInput *out) {
  return GetArcOfPoints(out, "Start point", "End point", "Direction", 1);
}
