// pipe_command.cpp: Pipe.  The rail is swept by circles perpendicular to
// it (rotation-minimising frames), the radii picked in the circles' own
// planes; caps and rings are planar faces joined to the pipe.  When a cap
// or a join fails the loose pieces are added; when the pipe itself fails
// nothing is.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "ag/ag_entry.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_srf_type.h"
#include "ag/ag_join_sh.h"
#include "ag/ag_topo_ops.h"
#include "commands/pipe_command.h"
#include "commands/shapes.h"
#include "display/ag_object.h"
#include "display/display_list.h"
#include "display/input.h"
#include "display/vec_math.h"
#include "display/viewport.h"
#include "shell/console.h"
#include "shell/prompt.h"

// Sweeps circles along a picked rail to make a pipe, plain or with an inner and an outer wall.
// PipeCommand turns the rail to start at the picked end, asks for the radii through PickRadius,
// which also fills the preview's circles, and passes those same circles to PlainPipe or ThickPipe;
// a closed rail goes straight to the sweep. The settings here carry the last radii and options
// from one run to the next, and a negative radius means there is none to offer.
PipeSettings g_PipeSettings = {-1.0, -1.0, -1.0, -1.0, 1, 0};

// ---- Circles and the sweep ----

int PipeCircleNurb(ShapeInput *circle, AF_NURB *c) {
  // A radius of zero is built as a unit circle whose control points are then all moved to the
  // centre. The point thus keeps the order, knots and count of a real circle, which the sweep
  // needs to pair it with the circle at the other end.
  if (circle->a != 0.0) return CircleNurbFromInput(circle, c);
  circle->a = 1.0;
  const int rc = CircleNurbFromInput(circle, c);
  circle->a = 0.0;
  if (rc != AF_SUCCESS || !c->cv) return rc;
  const int w = c->dim + (c->is_rat ? 1 : 0);
  for (int i = 0; i < c->cv_count; i++) {
    double *p = c->cv + (size_t)w * i;
    memcpy(p, circle->frame.origin, 3 * sizeof(double));
    // The centre was written as plain coordinates, so the weight must be 1; the circle's own
    // weights would shift the point.
    if (c->is_rat) p[3] = 1.0;
  }
  return rc;
}

// A null second circle means the first one is repeated along the whole rail, so it may not have
// zero radius. Returns null when a circle, the sweep or a conversion fails.
AG_FACE *PipeFaceFromCircles(ShapeInput *first, ShapeInput *second, const AF_NURB *rail) {
  if (!second && first->a == 0.0) return NULL;
  AF_NURB c0, c1;
  memset(&c0, 0, sizeof c0);
  memset(&c1, 0, sizeof c1);
  AG_FACE *face = NULL;
  if (PipeCircleNurb(first, &c0) == AF_SUCCESS && (!second || PipeCircleNurb(second, &c1) == AF_SUCCESS)) {
    const double railParams[2] = {NurbsDomainStart(rail), NurbsDomainEnd(rail)};
    const double *cvs[2] = {c0.cv, second ? c1.cv : c0.cv};
    AF_SWEEP_INPUT in;
    memset(&in, 0, sizeof in);
    // Both shapes share the order, count and knots of c0 and differ only in control points, which
    // holds because both come from PipeCircleNurb. The input only points into c0, c1 and the rail,
    // so they are freed after the sweep.
    in.shape_count = 2;
    in.shape_is_rat = c0.is_rat;
    in.shape_order = c0.order;
    in.shape_cv_count = c0.cv_count;
    in.shape_knot = c0.knot;
    in.shape_cv = cvs;
    in.is_closed = !second && AF_IsNurbClosed(rail) != 0;
    in.repeat_shape = second ? 0 : 1;
    in.tolerance = PIPE_SWEEP_TOL;
    in.apRail[0] = rail;
    in.aRailParameter[0] = railParams;
    AF_NURB_SRF s;
    memset(&s, 0, sizeof s);
    if (AF_1RailSweep(&in, &s) == 0) {
      AG_SURFACE *srf = NurbsToAgSurface(&s);
      if (srf) face = ag_face_from_srf(srf);
    }
    FreeNurbsSurface(&s);
  }
  FreeNurbsCurve(&c0);
  FreeNurbsCurve(&c1);
  return face;
}

// ---- Previews ----

enum { kBegin = 0, kSecondBegin = 1, kEnd = 2, kSecondEnd = 3 };

// The circles are indexed begin, second begin, end, second end: a second circle follows its
// partner, and any index from kEnd up belongs to the far end. ThickPipe and the drawing rely on
// that order.
struct PipePreview {
  ShapeInput circles[4];
  double cursor[3];
  int32_t thick;
  int32_t setting;  // the record the pick sets
};

static int32_t DrawPipeCircles(Viewport *vp, void *data) {
  const PipePreview *p = (const PipePreview *)data;
  if (MouseInterrupt()) return 0;
  // Only the circles picked so far and the current one are drawn, since the later records are
  // still empty. At the end radius the second beginning circle exists only for a thick pipe.
  bool draw[4] = {true, false, false, false};
  switch (p->setting) {
    case kSecondBegin: draw[1] = true; break;
    case kEnd: draw[1] = p->thick != 0; draw[2] = true; break;
    case kSecondEnd: draw[1] = draw[2] = draw[3] = true; break;
    default: break;
  }
  for (int i = 0; i < 4; i++)
    if (draw[i]) DrawCircle3d(vp, &p->circles[i], DRAW_WINDOW);
  DrawPointMarker(vp, p->circles[kBegin].frame.origin, DRAW_WINDOW);
  if (p->setting >= kEnd) DrawPointMarker(vp, p->circles[kEnd].frame.origin, DRAW_WINDOW);
  DrawGripPoint(vp, p->cursor);
  return 1;
}

// PipeBeginRadiusPreview, PipeSecondBeginRadiusPreview,
// PipeEndRadiusPreview and PipeSecondEndRadiusPreview: one callback, the
// block saying which record the pick sets.
static int32_t PipeRadiusPreview(GETPOINT *gp) {
  PipePreview *p = (PipePreview *)gp->user_data;
  memcpy(p->cursor, gp->point, sizeof p->cursor);
  // The preview writes the cursor's radius into the same record that the finished pick fills.
  ShapeInput &c = p->circles[p->setting];
  c.frame = gp->plane;
  c.a = PointDistance(gp->point, gp->plane.origin);
  DrawInAllViewports(gp->viewport, DrawPipeCircles, p);
  return 1;
}

// ---- The radius picks ----

enum { kRadiusPicked = 1, kRadiusOption = 2, kRadiusCancelled = 0 };

// One radius in the plane of frame: a point (its distance from the
// origin), a number (its absolute value) or Enter with the remembered
// value (when it is 0 or more).
static int32_t PickRadius(const char *prompt, const char *options, double remembered, const PlaneFrame &frame,
                          PipePreview *p, int32_t setting, double *radius, int32_t *option) {
  char text[128];
  if (remembered >= 0) snprintf(text, sizeof text, "%s<%g>", prompt, remembered);
  else snprintf(text, sizeof text, "%s", prompt);
  p->setting = setting;
  p->circles[setting].frame = frame;
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = text;
  gp.options = options;
  gp.mode = GP_MODE_PLANE;
  gp.plane = frame;
  // Enter is accepted only when there is a remembered radius; a remembered 0 counts as one.
  gp.flags = GP_NUMBER | (remembered >= 0 ? GP_ENTER : 0);
  gp.draw_hook = PipeRadiusPreview;
  gp.user_data = p;
  const int32_t r = GetPoint(&gp);
  if (r == PICK_POINT) *radius = PointDistance(gp.point, frame.origin);
  else if (r == PICK_NUMBER) *radius = fabs(gp.number);
  else if (r == PICK_ENTER) *radius = remembered;
  else if (r == PICK_OPTION && options) {
    *option = gp.option_index;
    return kRadiusOption;
  } else {
    return kRadiusCancelled;
  }
  // Small radii become exactly 0, which is why the callers can compare with 0.0 directly.
  if (*radius < PIPE_ZERO_RADIUS) *radius = 0.0;
  // This replaces the last radius the preview left in the record, for instance when a number or
  // Enter ends the pick while the cursor is elsewhere.
  p->circles[setting].a = *radius;
  return kRadiusPicked;
}

// The rail's frame at t: origin on the rail, axes across it.
static bool RailFrame(const AF_NURB *rail, double t, PlaneFrame *f) {
  double frame[4][3];
  if (!NurbsFrameAt(rail, t, frame)) return false;
  memcpy(f->origin, frame[0], sizeof f->origin);
  // Rows 2 and 3 of the frame span the circle's plane; row 1 is not used here.
  memcpy(f->xaxis, frame[2], sizeof f->xaxis);
  memcpy(f->yaxis, frame[3], sizeof f->yaxis);
  return true;
}

// ---- Caps and joins ----

// The pipe face's own end circle (u at the start or the end of its
// surface), so that a cap or ring meets the pipe edge for edge.
static AG_CURVE *PipeEndCurve(AG_OB *pipe, int atEnd) {
  // Only a single face has the one surface whose u ends are the pipe's ends, so anything else
  // gives null. The caller owns the returned curve and deletes it.
  AG_SURFACE *srf = pipe && ag_type(pipe) == AG_ID_FACE ? ((AG_FACE *)pipe)->srf : NULL;
  double d[4];
  if (!srf || ag_domain(srf, d) < 0) return NULL;
  return ag_srf_iso_crv_u(atEnd ? d[2] : d[0], srf, NULL);
}

static double DistanceTolerance(void) {
  double tol = 0.01;
  ag_tol_dist(&tol);
  return tol;
}

static AG_FACE *CapFace(AG_OB *pipe, int atEnd) {
  AG_CURVE *curve = PipeEndCurve(pipe, atEnd);
  if (!curve) return NULL;
  const double tol = DistanceTolerance();
  int status = 0;
  AG_FACE *cap = ag_face_planar_crv(curve, tol, tol, &status);
  ag_ob_delete_as(&curve);
  return cap;
}

static AG_FACE *RingFace(AG_OB *inner, AG_OB *outer, int atEnd) {
  AG_CURVE *a = PipeEndCurve(inner, atEnd), *b = PipeEndCurve(outer, atEnd);
  AG_FACE *ring = NULL;
  // A ring needs both circles; if one is missing the result is null and the other curve is still
  // released below.
  if (a && b) {
    const double tol = DistanceTolerance();
    int status = 0;
    ring = ag_face_planar_2crv(a, b, tol, tol, &status);
  }
  ag_ob_delete_as(&a);
  ag_ob_delete_as(&b);
  return ring;
}

// The pieces joined in order; null when a join fails.  The pieces are
// not changed.  The kernel joins faces onto shells, so the first piece
// goes into a shell of its own first.
static AG_OB *JoinInOrder(AG_OB *const *pieces, int32_t n) {
  // The pipe's surface as a shell, its seam sewn to itself.
  AG_SURFACE *srf = ag_type(pieces[0]) == AG_ID_FACE ? (AG_SURFACE *)ag_ob_copy(((AG_FACE *)pieces[0])->srf) : NULL;
  // acc owns the shell built so far. It starts from a copy of the surface, so the caller's first
  // piece is left intact.
  AG_OB *acc = srf ? ag_srf_to_sh(&srf) : NULL;
  if (!acc) {
    ag_ob_delete_as(&srf);
    return NULL;
  }
  for (int32_t i = 1; i < n; i++) {
    // Each piece is a face joined onto the shell so far (ag_join would
    // take a shell of one face for a face, and two faces do not join).
    AG_SHELL *joined = NULL;
    const int rc = ag_join_face_sh(pieces[i], acc, &joined);
    AG_OB *next = joined;
    // The join yields a new shell, so the previous one is deleted whether or not the join worked;
    // on failure the caller still has all its pieces to add loose.
    ag_ob_delete(&acc);
    if (rc != 0 || !next) {
      ag_ob_delete(&next);
      return NULL;
    }
    acc = next;
  }
  return acc;
}

static void AddAll(AG_OB *const *pieces, int32_t n) {
  for (int32_t i = 0; i < n; i++)
    if (pieces[i]) AddAgObject(pieces[i]);
}

static void DeleteAll(AG_OB **pieces, int32_t n) {
  for (int32_t i = 0; i < n; i++) ag_ob_delete(&pieces[i]);
}

// Returns 1 even when the sweep fails and nothing is added.
static int32_t PlainPipe(PipePreview *p, const AF_NURB *rail) {
  AG_FACE *pipe = PipeFaceFromCircles(&p->circles[kBegin], &p->circles[kEnd], rail);
  if (!pipe) return 1;  // the sweep failed: nothing to add
  if (!g_PipeSettings.cap) {
    AddAgObject(pipe);
    return 1;
  }
  AG_OB *pieces[3] = {pipe, NULL, NULL};
  int32_t n = 1;
  // An end of zero radius closes to a point and needs no cap.
  if (p->circles[kBegin].a != 0.0)
    if (AG_FACE *cap = CapFace(pipe, 0)) pieces[n++] = cap;
  if (p->circles[kEnd].a != 0.0)
    if (AG_FACE *cap = CapFace(pipe, 1)) pieces[n++] = cap;
  // PipeCommand refuses a pipe with both radii zero, so reaching here with no cap means that each
  // one needed could not be made. If just one cap was made, it is still joined.
  if (n == 1) {
    ConsolePrint("Couldn't construct end caps.\n");
    AddAgObject(pipe);
    return 1;
  }
  AG_OB *joined = JoinInOrder(pieces, n);
  if (joined) {
    // The joined shell is separate from its pieces, so they are deleted here; after a failed join
    // they go into the model instead.
    DeleteAll(pieces, n);
    AddAgObject(joined);
  } else {
    ConsolePrint("Couldn't join caps.\n");
    AddAll(pieces, n);
  }
  return 1;
}

// Returns 0 when both ends are pinched or a wall can't be made, and 1 once the walls are in the
// model, joined or loose.
static int32_t ThickPipe(PipePreview *p, const AF_NURB *rail) {
  for (int e = kBegin; e <= kEnd; e += 2) {
    ShapeInput &a = p->circles[e], &b = p->circles[e + 1];
    // Each end is sorted on its own so that the first record is the inner circle: picks of 5 and
    // then 3 become 3 inside and 5 outside. Frames and radii move together as whole records.
    if (a.a > b.a) {
      const ShapeInput t = a;
      a = b;
      b = t;
    }
  }
  // The sorting makes this difference zero or more, so no absolute value is needed. A pinched end
  // has no gap to fill and gets no ring.
  const bool pinchedBegin = p->circles[kSecondBegin].a - p->circles[kBegin].a < PIPE_ZERO_RADIUS;
  const bool pinchedEnd = p->circles[kSecondEnd].a - p->circles[kEnd].a < PIPE_ZERO_RADIUS;
  if (pinchedBegin && pinchedEnd) {
    ConsolePrint("Can't have a pipe with both ends pinched together.\n");
    FlushAllViewports();
    return 0;
  }
  AG_OB *inner = PipeFaceFromCircles(&p->circles[kBegin], &p->circles[kEnd], rail);
  AG_OB *outer = PipeFaceFromCircles(&p->circles[kSecondBegin], &p->circles[kSecondEnd], rail);
  if (!inner || !outer) {
    // One wall may exist without the other; it is released, as a thick pipe is not left with a
    // single wall.
    ag_ob_delete(&inner);
    ag_ob_delete(&outer);
    ConsolePrint("Couldn't create surfaces.\n");
    FlushAllViewports();
    return 0;
  }
  if (!g_PipeSettings.cap) {
    AddAgObject(inner);
    AddAgObject(outer);
    return 1;
  }
  AG_OB *ringBegin = pinchedBegin ? NULL : RingFace(inner, outer, 0);
  AG_OB *ringEnd = pinchedEnd ? NULL : RingFace(inner, outer, 1);
  // A ring that is needed but missing gives up both rings, and the two walls are added open.
  if ((!pinchedBegin && !ringBegin) || (!pinchedEnd && !ringEnd)) {
    ag_ob_delete(&ringBegin);
    ag_ob_delete(&ringEnd);
    ConsolePrint("Unable to create the caps.\n");
    AddAgObject(inner);
    AddAgObject(outer);
    return 1;
  }
  // Two rings: inner, beginning ring, outer, end ring; one ring: inner,
  // the ring, outer.
  AG_OB *pieces[4];
  int32_t n = 0;
  pieces[n++] = inner;
  // At least one ring exists here, because two pinched ends were refused above.
  pieces[n++] = ringBegin ? ringBegin : ringEnd;
  // The outer wall can follow only after a ring, which is what connects it to the inner one; the
  // end ring then closes the remaining gap.
  pieces[n++] = outer;
  if (ringBegin && ringEnd) pieces[n++] = ringEnd;
  AG_OB *joined = JoinInOrder(pieces, n);
  if (joined) {
    DeleteAll(pieces, n);
    AddAgObject(joined);
  } else {
    ConsolePrint("Unable to join pieces together.\n");
    AG_OB *order[4];
    int32_t m = 0;
    if (ringBegin) order[m++] = ringBegin;
    if (ringEnd) order[m++] = ringEnd;
    order[m++] = inner;
    order[m++] = outer;
    AddAll(order, m);
  }
  return 1;
}

// ---- The command ----

static int32_t EndPipe(AF_NURB *rail, int32_t result) {
  FreeNurbsCurve(rail);
  UnhighlightAllAgObjects();
  FlushAllViewports();
  return result;
}

int32_t PipeCommand(void) {
  PipeSettings &s = g_PipeSettings;
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Choose a curve to create a pipe from";
  go.kinds = 1;
  if (GetObj(&go) != PICK_POINT || !go.picked) return 0;
  AG_OB *curve = (AG_OB *)go.picked;
  AF_NURB rail;
  memset(&rail, 0, sizeof rail);
  if (AgCurveToNurbs(&rail, curve) != 1) return EndPipe(&rail, 0);
  const bool closed = AF_IsNurbClosed(&rail) != 0;
  // The reversal makes the domain start the end nearer the pick, so "beginning" in the prompts
  // means the end the user clicked. A closed rail is left as it is.
  if (!closed && PickNearerDomainEnd(curve, go.picked_point)) AF_ReverseNurb(&rail);
  PipePreview p;
  memset(&p, 0, sizeof p);
  p.thick = s.thick;
  // The beginning radius, with the options of an open rail.
  PlaneFrame begin;
  double r1 = 0;
  for (;;) {
    double t = NurbsDomainStart(&rail);
    // On a closed rail the radius is picked at the clicked point, not at the seam.
    if (closed && ag_pt_crv_param(curve, go.picked_point, 0, &t) < 0) return EndPipe(&rail, 0);
    if (!RailFrame(&rail, t, &begin)) return EndPipe(&rail, 0);
    char options[64];
    snprintf(options, sizeof options, "Cap=%s Thick=%s", s.cap ? "Yes" : "No", s.thick ? "Yes" : "No");
    int32_t option = -1;
    const int32_t r = PickRadius(closed ? "Choose a radius for the closed pipe" : "Choose beginning radius",
                                 closed ? NULL : options, s.beginRadius, begin, &p, kBegin, &r1, &option);
    if (r == kRadiusOption) {
      // The index follows the order in the options string: 0 is Cap, the other is Thick.
      if (option == 0) s.cap = !s.cap;
      else s.thick = !s.thick;
      p.thick = s.thick;
      continue;
    }
    if (r != kRadiusPicked) return EndPipe(&rail, 0);
    break;
  }
  // A changed beginning radius drops the remembered end radius, so the end will default to the new
  // value. With 5 and 3 remembered, typing 4 makes the end default 4, while keeping 5 leaves it at
  // 3.
  if (s.beginRadius > 0 && r1 != s.beginRadius) s.endRadius = -1.0;
  s.beginRadius = r1;
  if (closed) {
    if (r1 < PIPE_ZERO_RADIUS) {
      UnhighlightAllAgObjects();
      FlushAllViewports();
      FreeNurbsCurve(&rail);
      ConsolePrint("Radius is too small.\n");
      return 0;
    }
    // The sweep starts at the rail's domain start, so the circle is moved there from the clicked
    // point; its radius was stored by PickRadius.
    if (!RailFrame(&rail, NurbsDomainStart(&rail), &p.circles[kBegin].frame)) return EndPipe(&rail, 0);
    UnhighlightAllAgObjects();
    if (AG_FACE *pipe = PipeFaceFromCircles(&p.circles[kBegin], NULL, &rail)) AddAgObject(pipe);
    return EndPipe(&rail, 1);
  }
  int32_t unused = -1;
  if (s.thick) {
    if (r1 == 0.0) {
      ConsolePrint("Can't have a thick pipe with a zero radius.\n");
      return EndPipe(&rail, 0);
    }
    double r2 = 0;
    // The second radius is picked in the same frame as the first, so the two circles share a
    // centre and plane.
    if (PickRadius("Choose second radius for beginning", NULL, s.secondBeginRadius, begin, &p, kSecondBegin, &r2,
                   &unused) != kRadiusPicked)
      return EndPipe(&rail, 0);
    if (r2 == 0.0) {
      ConsolePrint("Can't have a thick pipe with a zero radius.\n");
      return EndPipe(&rail, 0);
    }
    // Radii are remembered as soon as they are accepted, so cancelling a later prompt does not
    // undo them.
    s.secondBeginRadius = r2;
  }
  PlaneFrame end;
  if (!RailFrame(&rail, NurbsDomainEnd(&rail), &end)) return EndPipe(&rail, 0);
  // The beginning radius is the default for an end without one. A remembered 0 is withdrawn when
  // the beginning is 0 too, so that Enter can't choose a pair that is refused below.
  if (s.endRadius < 0 && r1 != 0.0) s.endRadius = r1;
  else if (s.endRadius == 0.0 && r1 == 0.0) s.endRadius = -1.0;
  double r3 = 0;
  if (PickRadius(s.thick ? "Choose first end radius" : "Choose end radius", NULL, s.endRadius, end, &p, kEnd, &r3,
                 &unused) != kRadiusPicked)
    return EndPipe(&rail, 0);
  // Checked before the end radius is stored, so a refused zero is not remembered.
  if (r1 == 0.0 && r3 == 0.0) {
    ConsolePrint("The start and end can't both be zero.\n");
    return EndPipe(&rail, 0);
  }
  s.endRadius = r3;
  if (s.thick) {
    if (r3 == 0.0) {
      ConsolePrint("Can't have a thick pipe with a zero radius.\n");
      return EndPipe(&rail, 0);
    }
    double r4 = 0;
    if (PickRadius("Choose second radius for end", NULL, s.secondEndRadius, end, &p, kSecondEnd, &r4, &unused) !=
        kRadiusPicked)
      return EndPipe(&rail, 0);
    if (r4 == 0.0) {
      ConsolePrint("Can't have a thick pipe with a zero radius.\n");
      return EndPipe(&rail, 0);
    }
    s.secondEndRadius = r4;
  }
  UnhighlightAllAgObjects();
  const int32_t result = s.thick ? ThickPipe(&p, &rail) : PlainPipe(&p, &rail);
  return EndPipe(&rail, result);
}
