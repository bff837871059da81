// end_editing.cpp: commands that reshape a curve near one of its ends:
// EndBulge (drag the second or third control point from an end along the
// end tangent, the end curvature kept when the second moves), AttachEnd
// (an end moved onto another curve's end), Attach (an end joined with the
// other end's point, tangent line and curvature vector), FixCurveEnd (the
// end and its neighbour rebuilt on the other end's tangent line) and
// Divide (its answers kept, nothing made).  A replaced curve leaves the
// model only once its replacement exists.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "af/af.h"
#include "ag/ag_curve.h"
#include "ag/ag_entry.h"
#include "ag/ag_knot.h"
#include "ag/ag_ops.h"
#include "ag/ag_spline.h"
#include "commands/sketch_commands.h"
#include "display/ag_object.h"
#include "display/display_list.h"
#include "display/input.h"
#include "display/palette.h"
#include "display/raster.h"
#include "display/redraw.h"
#include "display/vec_math.h"
#include "display/view.h"
#include "display/viewport.h"
#include "document/layer.h"
#include "shell/console.h"
#include "../edits/edit_internal.h"
#include "shell/prompt.h"
#include "shell/shell_const.h"

// Clicks farther than this from every end control point pick nothing.
static const double kEndPointPickPixels = 100.0;
// EndBulge raises curves to this degree.
static const int kBulgeDegree = 5;
// Attach raises its end piece to this degree.
static const int kAttachDegree = 5;

// ---- EndBulge ----

void DrawEndBulgePoints(Viewport *vp, const AF_NURB *c, int32_t style) {
  // Points 0 to 2 run inward from the start and 3 to 5 lead up to the end, so 0 and 5 are the
  // curve's own end points. ApplyEndBulge and the pick in EndBulgeCommand use the same numbering.
  double p[6][3];
  GetNurbsEndControlPoints(c, p);
  for (int i = 0; i < 6; i++) DrawPointMarker(vp, p[i], style);
}

// The curve and its end points in every shown viewport, onto the window
// with the selection colour.
static void DrawBulgeOnWindows(const AF_NURB *c) {
  HPEN pen = CreatePen(PS_SOLID, 1, PALETTEINDEX(g_SelectColorIndex));
  for (Viewport *vp = FirstViewport; vp; vp = vp->next) {
    if (vp->hidden) continue;
    HGDIOBJ old = SelectObject(vp->windowDC, pen);
    DrawNurbCurve(vp, c, DRAW_WINDOW);
    DrawEndBulgePoints(vp, c, DRAW_WINDOW);
    // GDI does not delete a pen that is still selected into a device context, so each window gets
    // its old pen back before the DeleteObject below.
    SelectObject(vp->windowDC, old);
  }
  DeleteObject(pen);
}

// Moves the chosen end control point of c to s->newPoint. After a move of the second point from
// either end it also resets that end's derivatives, so that the stored curvature holds. Returns 0
// for a choice outside 1 to 4 or when evaluation or the reset fails; by then c may already have
// the moved point, which is why the preview hands in a scratch copy.
int32_t ApplyEndBulge(EndBulgeState *s, AF_NURB *c) {
  const int32_t n = c->cv_count;
  // Maps the six-point numbering to real indices: with eight control points, choice 3 is control
  // point 5 and choice 4 is control point 6.
  const int32_t index[5] = {0, 1, 2, n - 3, n - 2};
  if (s->chosen < 1 || s->chosen > 4) return 0;
  SetNurbsControlPoint(c, index[s->chosen], s->newPoint);
  // A third point needs no repair: AskBulge lets it slide along the end tangent, which changes the
  // second derivative along the tangent alone and so leaves the curvature vector as it was.
  if (s->chosen != 1 && s->chosen != 4) return 1;
  const int atStart = s->chosen == 1;
  const double t = atStart ? NurbsDomainStart(c) : NurbsDomainEnd(c);
  double P[3], D1[3], D2[3];
  if (AF_EvNurb1Der(c, 0, t, atStart ? 1 : -1, P, D1) < 0) return 0;
  // Curvature is the part of the second derivative across the tangent, divided by the squared
  // length of the first. If the drag doubles the first derivative, that part must grow fourfold,
  // so the second derivative is worked out again from the new D1.
  AF_CurvatureToSecondDer(3, D1, atStart ? s->startCurvature : s->endCurvature, D2);
  return AF_SetNurbEndDerivatives(P, D1, D2, atStart ? 0 : 1, c) == 0;
}

void EndBulgePickOverlay(Viewport *vp, void *data) {
  EndBulgeState *s = (EndBulgeState *)data;
  SetRasterTarget(vp);
  SetRasterColor((uint8_t)LayerPaletteIndex(CurrentLayer));
  DrawNurbCurve(vp, &s->working, DRAW_RASTER);
  DrawEndBulgePoints(vp, &s->working, DRAW_RASTER);
  // AskBulge reads this to learn that the overlay has run and that the viewports need a redraw
  // before the drag.
  s->drawn = 1;
}

// Both pointers are borrowed from EndBulgePreview, which frees the curve once DrawInAllViewports
// returns.
struct BulgePreview {
  AF_NURB *curve;
  const GETPOINT *gp;
};

static int32_t DrawBulgePreview(Viewport *vp, void *data) {
  const BulgePreview *p = (const BulgePreview *)data;
  HPEN pen = CreatePen(PS_SOLID, 1, PALETTEINDEX(g_SelectColorIndex));
  HGDIOBJ old = SelectObject(vp->windowDC, pen);
  DrawNurbCurve(vp, p->curve, DRAW_WINDOW);
  DrawEndBulgePoints(vp, p->curve, DRAW_WINDOW);
  SelectObject(vp->windowDC, old);
  DeleteObject(pen);
  DrawGripPoint(vp, p->gp->point);
  return 1;
}

// Tries the cursor position on a copy of the working curve, so that a cancelled or unchanged drag
// leaves the working curve alone. It does overwrite s->newPoint, which AskBulge therefore sets
// again from the accepted point.
int32_t EndBulgePreview(GETPOINT *gp) {
  EndBulgeState *s = (EndBulgeState *)gp->user_data;
  AF_NURB scratch;
  memset(&scratch, 0, sizeof scratch);
  if (AF_CopyNurb(&s->working, &scratch) != 0) {
    FreeNurbsCurve(&scratch);
    return 1;
  }
  memcpy(s->newPoint, gp->point, sizeof s->newPoint);
  if (ApplyEndBulge(s, &scratch)) {
    BulgePreview p = {&scratch, gp};
    DrawInAllViewports(gp->viewport, DrawBulgePreview, &p);
  }
  FreeNurbsCurve(&scratch);
  return 1;
}

// The end conditions of the reference record.
static int32_t EndBulgeReference(EndBulgeState *s) {
  // These values are taken once, before any drag, so repeated moves restore the same curvature
  // instead of one carried over from the previous edit.
  const double t0 = NurbsDomainStart(&s->reference), t1 = NurbsDomainEnd(&s->reference);
  double P[3], D1[3], D2[3], T[3];
  if (AF_EvNurb2Der(&s->reference, 0, t0, 1, P, D1, D2) < 0) return 0;
  AF_EvCurvature(3, D1, D2, T, s->startCurvature);
  if (AF_EvNurbUnitTangent(&s->reference, 0, t0, 1, NULL, s->startTangent) < 0) return 0;
  if (AF_EvNurb2Der(&s->reference, 0, t1, -1, P, D1, D2) < 0) return 0;
  AF_EvCurvature(3, D1, D2, T, s->endCurvature);
  if (AF_EvNurbUnitTangent(&s->reference, 0, t1, -1, NULL, s->endTangent) < 0) return 0;
  // Both stored tangents thus point from their end into the curve; AskBulge turns its copy of this
  // one round again.
  VecNegate(s->endTangent);
  return 1;
}

// The common way out once the records are filled. The overlay goes first because it draws
// s->working, which is freed right after; the redraw then runs without it.
static int32_t EndBulgeExit(EndBulgeState *s, int32_t result) {
  ClearDynamicDraw();
  FreeNurbsCurve(&s->reference);
  FreeNurbsCurve(&s->working);
  RedrawAllViewports();
  FlushAllViewports();
  return result;
}

// The bulge prompt for end point i: 1 back to the pick phase, 0 to end.
static int32_t AskBulge(EndBulgeState *s) {
  if (s->drawn) {
    RedrawAllViewports();
    FlushAllViewports();
    // Reset after the redraw, not before, since the overlay is still installed at that point and
    // sets the flag whenever it runs.
    s->drawn = 0;
    DrawBulgeOnWindows(&s->working);
  }
  ClearDynamicDraw();
  double p[6][3];
  GetNurbsEndControlPoints(&s->working, p);
  GETPOINT gp;
  InitGetPoint(&gp);
  // The cursor is held to the line through the chosen point along its end's tangent. This keeps
  // the end's tangent direction and is what ApplyEndBulge counts on when it leaves a third point
  // unrepaired.
  gp.mode = GP_MODE_LINE;
  memcpy(gp.line_origin, p[s->chosen], sizeof gp.line_origin);
  const double *dir = s->chosen <= 2 ? s->startTangent : s->endTangent;
  memcpy(gp.line_dir, dir, sizeof gp.line_dir);
  if (s->chosen > 2) VecNegate(gp.line_dir);
  gp.prompt = "Choose a bulge - enter for no change";
  gp.flags |= GP_ENTER;
  gp.draw_hook = EndBulgePreview;
  gp.user_data = s;
  const int32_t r = GetPoint(&gp);
  // Enter goes back to picking points with the curve as it is; any other answer but a point ends
  // the whole command, and the edits made so far are dropped.
  if (r == PICK_ENTER) return 1;
  if (r != PICK_POINT) return 0;
  memcpy(s->newPoint, gp.point, sizeof s->newPoint);
  ApplyEndBulge(s, &s->working);
  return 1;
}

int32_t EndBulgeCommand(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Choose a curve to adjust";
  go.kinds = 1;
  go.attributes = GO_WHOLE_OBJECT;
  if (GetObj(&go) != PICK_POINT || !go.picked) return 0;
  AG_OB *curve = (AG_OB *)go.picked;
  UnhighlightAllAgObjects();
  FlushAllViewports();
  EndBulgeState s;
  memset(&s, 0, sizeof s);
  if (AgCurveToNurbs(&s.reference, curve) != 1) return 0;
  if (AF_IsNurbClosed(&s.reference) == 2) {
    ConsolePrint("Can't do this operation on a closed periodic curve.\n");
    FreeNurbsCurve(&s.reference);
    return 0;
  }
  // The six end points are distinct only with at least six control points. A single cubic Bezier
  // has four, so it is raised to degree 5, which gives it six; a cubic that already has six or
  // more stays as it is.
  if (s.reference.order < 4 || (s.reference.order < 6 && s.reference.cv_count < 6)) {
    if (AF_IncreaseNurbDegree(&s.reference, 1, 1, kBulgeDegree) < 0) return EndBulgeExit(&s, 0);
  }
  // Copied after the degree change, so that both records have the same control points. The loop
  // edits the working record, and the reference supplies the end conditions.
  if (AF_CopyNurb(&s.reference, &s.working) != 0 || !EndBulgeReference(&s)) return EndBulgeExit(&s, 0);
  for (;;) {
    DrawBulgeOnWindows(&s.working);
    // Installed anew on each pass, because AskBulge clears it before its drag.
    SetDynamicDraw(EndBulgePickOverlay, &s);
    PickRectRecord pr;
    InitGetPickRect(&pr);
    pr.prompt = "Pick a point to adjust - enter to finish";
    pr.flags |= GP_ENTER;
    const int32_t r = GetPickRect(&pr);
    if (r == PICK_ENTER) {
      ClearDynamicDraw();
      // The new curve first: the old one goes only for a replacement.
      AG_SPLINE *bs = NurbsToAgCurve(&s.working);
      if (bs) {
        AG_OB *old = curve;
        RemoveObjectFromModel(&old);
        AddAgObject(bs);
      }
      return EndBulgeExit(&s, bs ? 1 : 0);
    }
    if (r != PICK_POINT || !pr.viewport) return EndBulgeExit(&s, 0);
    double q[2] = {pr.screen[0], pr.screen[1]};
    FlipScreenPointY(pr.viewport, q);
    double p[6][3];
    GetNurbsEndControlPoints(&s.working, p);
    const int32_t i = PickClosestPoint(q, kEndPointPickPixels, pr.viewport, p, 6, NULL);
    if (i < 0) continue;
    // Only 1 to 4 may reach AskBulge, the range ApplyEndBulge accepts; the end points themselves
    // stay fixed.
    if (i == 0 || i == 5) {
      ConsolePrint("\nCan't adjust first or last point. Choose one of the interior points.\n");
      continue;
    }
    s.chosen = i;
    if (!AskBulge(&s)) return EndBulgeExit(&s, 0);
  }
}

// ---- AttachEnd and Attach ----

// The two curves picked near their ends: 1; 0 when cancelled or not open
// (the messages printed).
struct EndPair {
  AG_OB *first, *second;
  int32_t firstAtEnd, secondAtEnd;
};

static int32_t PickEndPair(EndPair *e, const char *firstMessage) {
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Choose curve to change (pick near end)";
  go.kinds = 1;
  if (GetObj(&go) != PICK_POINT || !go.picked) return 0;
  e->first = (AG_OB *)go.picked;
  e->firstAtEnd = PickNearerDomainEnd(e->first, go.picked_point);
  UnhighlightAllAgObjects();
  FlushAllViewports();
  // Any result but 1 counts as not open, so a curve whose test fails is refused too.
  if (ag_q_crv_open(e->first) != 1) {
    ConsolePrint("%s", firstMessage);
    return 0;
  }
  InitGetObj(&go);
  go.prompt = "Choose curve to match it to (pick near end)";
  go.kinds = 1;
  // Nothing here rejects the first curve as the second pick. The callers read the second curve's
  // end before they replace the first, so one curve may serve as both.
  go.flags = GO_ALLOW_SELECTED;
  if (GetObj(&go) != PICK_POINT || !go.picked) {
    FlushAllViewports();
    return 0;
  }
  e->second = (AG_OB *)go.picked;
  e->secondAtEnd = PickNearerDomainEnd(e->second, go.picked_point);
  UnhighlightAllAgObjects();
  if (ag_q_crv_open(e->second) != 1) {
    ConsolePrint("Can only attach ends of open curves.\n");
    FlushAllViewports();
    return 0;
  }
  return 1;
}

// The copy takes the first curve's place with its attributes.
static int32_t ReplaceWithCopy(AG_OB *old, AG_OB *copy) {
  ObjectHeader *h = NewAgObject(copy);
  if (!h) return EndEditCommand(0);
  // The attributes are read from the old object, so this must come before its removal. If no
  // header could be made, the old curve is still in the model.
  CopyAgObjectAttributes(old, GetHeaderAgObject(h));
  RemoveObjectFromModel(&old);
  CreateHeader(h);
  DrawObjectInViewports(h);
  RedrawAllViewports();
  FlushAllViewports();
  return 1;
}

int32_t AttachEndCommand(void) {
  EndPair e;
  if (!PickEndPair(&e, "Can only move the end of an open curve with this command.\n")) return 0;
  double P[3];
  const double t = e.secondAtEnd ? AgDomainEnd(e.second) : AgDomainStart(e.second);
  if (ag_eval1_0(t, e.second, P) < 0) return EndEditCommand(0);
  AG_OB *copy = ag_ob_copy(e.first);
  if (!copy || ag_type(copy) != AG_ID_CURVE) {
    ag_ob_delete(&copy);
    return EndEditCommand(0);
  }
  // The flag is 1 for the start and 0 for the end, the reverse of firstAtEnd, hence the negation.
  SetAgCurveEndPoint((AG_CURVE *)copy, !e.firstAtEnd, P);
  return ReplaceWithCopy(e.first, copy);
}

// Rebuilds one end of a spline to pass through P with unit tangent line T and curvature vector K.
// On success *piece is a new spline, and the caller must still unlink and delete the old one. On
// failure *piece is unchanged, but the spline itself may already be raised or moved, so pass a
// piece of a copy.
int32_t AttachSplineEnd(AG_SPLINE **piece, int32_t atEnd, const double P[3], const double T[3],
                        const double K[3]) {
  AG_SPLINE *bs = *piece;
  // Point, first and second derivative at one end take up three control points. At degree 5 even a
  // single Bezier piece has six, which leaves three for the other end.
  if (bs->m == 1 || bs->m == 2 || (bs->m == 3 && bs->n < 4) || (bs->m == 4 && bs->n < 3))
    if (ag_bs_raise_deg(bs, kAttachDegree) != 0) return 0;
  AG_CNODE *a = atEnd ? ag_bs_tail_node(bs) : bs->node0;
  AG_CNODE *b = atEnd ? a->prev : a->next;
  if (!a || !b) return 0;
  // Homogeneous control points carry their weight.
  const double wa = bs->rat == -1 ? a->Pw[3] : 1.0, wb = bs->rat == -1 ? b->Pw[3] : 1.0;
  double pa[3], pb[3];
  for (int k = 0; k < 3; k++) {
    pa[k] = a->Pw[k] / wa;
    pb[k] = b->Pw[k] / wb;
  }
  // The old distance between the end and its neighbour is measured before either moves, so the new
  // handle keeps its length.
  const double d = PointDistance(pa, pb);
  for (int k = 0; k < 3; k++) {
    a->Pw[k] = P[k] * wa;
    // The neighbour is placed as a plain point and then multiplied by its weight: with P.x = 1, d
    // = 2, T.x = 1 and weight 0.5, the stored x is 3 * 0.5 = 1.5.
    b->Pw[k] = (P[k] + d * T[k]) * wb;
  }
  ag_bs_changed(bs);
  AF_NURB c;
  memset(&c, 0, sizeof c);
  if (AgToNurbsCurve(&c, bs) != 1) return 0;
  const double t = atEnd ? NurbsDomainEnd(&c) : NurbsDomainStart(&c);
  double Q[3], D1[3], D2[3];
  int ok = AF_EvNurb1Der(&c, 0, t, atEnd ? -1 : 1, Q, D1) >= 0;
  if (ok) {
    // D1 comes from the handle just placed, and D2 is chosen to give K with it. K needs no
    // turning, because a curvature vector is the same in either direction of travel.
    AF_CurvatureToSecondDer(3, D1, K, D2);
    ok = AF_SetNurbEndDerivatives(Q, D1, D2, atEnd ? 1 : 0, &c) == 0;
  }
  AG_SPLINE *fresh = ok ? NurbsToAgCurve(&c) : NULL;
  FreeNurbsCurve(&c);
  if (!fresh) return 0;
  *piece = fresh;
  return 1;
}

int32_t AttachCommand(void) {
  EndPair e;
  if (!PickEndPair(&e, "Can only attach ends of open curves.\n")) return 0;
  const double t = e.secondAtEnd ? AgDomainEnd(e.second) : AgDomainStart(e.second);
  double P[3], T[3], K[3];
  if (ag_eval1_geom(t, e.second, e.secondAtEnd ? 1 : 0, P, T, K) < 0) return EndEditCommand(0);
  // T now points out of the second curve at the picked end, so the first curve's handle continues
  // beyond it instead of folding back over it.
  if (!e.secondAtEnd) VecNegate(T);
  AG_OB *copy = ag_ob_copy(e.first);
  if (!copy || ag_type(copy) != AG_ID_CURVE) {
    ag_ob_delete(&copy);
    return EndEditCommand(0);
  }
  AG_CURVE *c = (AG_CURVE *)copy;
  // The pieces form a ring, so the one before bs0 is the last.
  AG_SPLINE *old = e.firstAtEnd ? c->bs0->prev : c->bs0;
  AG_SPLINE *fresh = old;
  // The edits so far touched the copy alone, so on failure it is deleted and the picked curve
  // stays whole.
  if (!AttachSplineEnd(&fresh, e.firstAtEnd, P, T, K)) {
    ag_ob_delete(&copy);
    return EndEditCommand(0);
  }
  // A lone piece is linked to itself, so its replacement must be too. Otherwise the new piece goes
  // between the old neighbours: in a ring A, B, C with C replaced, B's next and A's prev now lead
  // to the new piece.
  if (old->next == old) {
    fresh->next = fresh->prev = fresh;
  } else {
    fresh->prev = old->prev;
    fresh->next = old->next;
    old->prev->next = fresh;
    old->next->prev = fresh;
  }
  if (old == c->bs0) c->bs0 = fresh;
  // bs may still point at the old piece, which is about to be deleted.
  c->bs = c->bs0;
  // Closed on itself first, so that the old piece no longer leads into the curve's ring when it is
  // deleted.
  old->next = old->prev = old;
  AG_OB *gone = old;
  ag_ob_delete(&gone);
  ag_crv_changed(c);
  return ReplaceWithCopy(e.first, copy);
}

// ---- FixCurveEnd ----

int32_t FixCurveEndCommand(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Choose curve to change (pick near end)";
  go.kinds = 1;
  if (GetObj(&go) != PICK_POINT || !go.picked) return 0;
  AG_OB *first = (AG_OB *)go.picked;
  const int32_t firstAtEnd = PickNearerDomainEnd(first, go.picked_point);
  InitGetObj(&go);
  go.prompt = "Choose curve to match it to (pick near end)";
  go.kinds = 1;
  go.flags = GO_ALLOW_SELECTED;
  if (GetObj(&go) != PICK_POINT || !go.picked) return EndEditCommand(0);
  AG_OB *second = (AG_OB *)go.picked;
  const int32_t secondAtEnd = PickNearerDomainEnd(second, go.picked_point);
  UnhighlightAllAgObjects();
  if (ag_q_crv_open(first) != 1 || ag_q_crv_open(second) != 1) {
    FlushAllViewports();
    return 0;
  }
  AF_NURB a, b;
  // Both are zeroed because the failure path frees both, even when the first conversion fails and
  // the second never runs.
  memset(&a, 0, sizeof a);
  memset(&b, 0, sizeof b);
  if (AgCurveToNurbs(&a, first) != 1 || AgCurveToNurbs(&b, second) != 1) {
    FreeNurbsCurve(&a);
    FreeNurbsCurve(&b);
    return EndEditCommand(0);
  }
  int32_t result = 0;
  // The code below steps through a's control points and writes them as bare coordinates with no
  // weight, which holds only for a non-rational curve.
  if (a.is_rat) {
    ConsolePrint("Can't change a rational curve just yet...\n");
  } else {
    const int32_t n = a.cv_count, sb = b.dim + (b.is_rat ? 1 : 0);
    double *E1 = a.cv + (size_t)(firstAtEnd ? n - 1 : 0) * a.dim;
    double *N1 = a.cv + (size_t)(firstAtEnd ? n - 2 : 1) * a.dim;
    // Taken before E1 is overwritten, so the neighbour keeps its old distance from the end.
    const double d = PointDistance(E1, N1);
    // The second curve's neighbour of its picked end. For a rational curve of dimension 3 with
    // five points, picked at the end, the step is 4 and q starts at 3 * 4 = 12.
    const double *q = b.cv + (size_t)(secondAtEnd ? b.cv_count - 2 : 1) * sb;
    double Q[3], E[3];
    for (int k = 0; k < 3; k++) Q[k] = q[k] / (b.is_rat ? q[b.dim] : 1.0);
    const int got = secondAtEnd ? ag_ob_end_pt(second, E) : ag_ob_start_pt(second, E);
    double dir[3];
    VecFromTo(Q, E, dir);
    // With two control points the neighbour is the curve's other end and must not move, so no
    // direction is needed and a zero one does no harm.
    if (got >= 0 && !(n > 2 && VecIsZero(dir))) {
      memcpy(E1, E, 3 * sizeof(double));
      if (n > 2) {
        VecUnitize(dir);
        // For example, with d = 3, Q = (1,0,0) and E = (2,0,0) the direction is (1,0,0) and the
        // neighbour lands at (5,0,0).
        PointAddScaled(E, dir, d, N1);
      }
      // The rebuilt curve first; the old one goes only for it.
      AG_CURVE *rebuilt = NurbsToAgCurveAtKnots(&a);
      if (rebuilt) {
        DeleteAgObjectHeader(&first);
        RedrawAllViewports();
        result = AddAgObject(rebuilt);
      }
    }
  }
  FreeNurbsCurve(&a);
  FreeNurbsCurve(&b);
  FlushAllViewports();
  return result;
}

// ---- Divide ----

int32_t DivideMethod = 0;
// Kept between runs, like the method and the length; 0 means that no answer has been given yet.
int32_t DivideSegments = 0;
double DivideLength = 0.0;

int32_t DivideCommand(void) {
  GETOBJ go;
  AG_OB *curve = NULL;
  double pick[3];
  for (;;) {
    InitGetObj(&go);
    go.prompt = "Choose a curve to divide";
    go.kinds = 1;
    go.attributes = GO_WHOLE_OBJECT;
    go.options = DivideMethod ? "Method=ByLength" : "Method=NumSegments";
    const int32_t r = GetObj(&go);
    if (r == PICK_OPTION) {
      // The choice is kept even if the pick is then cancelled; the loop starts over to show the
      // other method in the prompt.
      DivideMethod = !DivideMethod;
      continue;
    }
    if (r != PICK_POINT || !go.picked) return 0;
    curve = (AG_OB *)go.picked;
    memcpy(pick, go.picked_point, sizeof pick);
    break;
  }
  AF_NURB c;
  memset(&c, 0, sizeof c);
  if (AgCurveToNurbs(&c, curve) != 1) return EndEditCommand(0);
  if (PickNearerDomainEnd(curve, pick)) AF_ReverseNurb(&c);
  int32_t ok = 1;
  if (DivideMethod == 0) {
    double v = DivideSegments;
    ok = GetNumber("Number of segments", DivideSegments != 0, &v) == 0;
    // The sign is dropped and the fraction cut off, so -4.7 is kept as 4.
    if (ok) DivideSegments = (int32_t)fabs(v);
  } else {
    // Declared outside the branches that fill it, because gp.prompt points into it until GetPoint
    // returns.
    char prompt[PROMPT_TOKEN_SIZE];
    GETPOINT gp;
    InitGetPoint(&gp);
    gp.mode = GP_MODE_OBJECT;
    gp.object = curve;
    gp.flags |= GP_NUMBER;
    // A stored length of 2.5 is shown as "Length of segments<2.5>" and Enter accepts it; without
    // one, Enter is not enabled.
    if (DivideLength != 0.0) {
      snprintf(prompt, sizeof prompt, "Length of segments<%g>", DivideLength);
      gp.flags |= GP_ENTER;
    } else {
      snprintf(prompt, sizeof prompt, "Length of segments");
    }
    gp.prompt = prompt;
    const int32_t r = GetPoint(&gp);
    // A picked point or Enter leaves the stored length as it was; other answers end the command.
    if (r == PICK_NUMBER) DivideLength = fabs(gp.number);
    else if (r != PICK_POINT && r != PICK_ENTER) ok = 0;
  }
  FreeNurbsCurve(&c);
  if (!ok) return EndEditCommand(0);
  // The curve does not stay highlighted for the next run's pick.
  UnhighlightAllAgObjects();
  RedrawAllViewports();
  FlushAllViewports();
  return 1;
}
