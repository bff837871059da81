// arc_continuation.cpp: CArc and CArcPt, arcs that continue an open curve
// from its end nearer the pick, leaving it along its tangent: CArc by a
// centre (picked on the end's perpendicular, typed as a signed distance or
// the curve's own centre of curvature) and an end or angle, CArcPt by its
// end point alone.
#include <math.h>
#include <string.h>

#include "ag/ag_curve.h"
#include "ag/ag_ops.h"
#include "commands/curvature.h"
#include "commands/inputs.h"
#include "commands/shapes.h"
#include "commands/sketch_commands.h"
#include "display/ag_object.h"
#include "display/display_list.h"
#include "display/geom_util.h"
#include "display/input.h"
#include "display/previews.h"
#include "display/vec_math.h"
#include "display/viewport.h"
#include "input_internal.h"
#include "shell/console.h"
#include "sketch_internal.h"

// The end of the picked curve to continue: 1 with the state filled; 0
// when cancelled or closed ("Can't continue from a closed curve.\n").
static int32_t PickCurveEnd(ArcContinuation *a) {
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Choose a curve to continue";
  go.kinds = 1;
  if (GetObj(&go) != PICK_POINT || !go.picked) return 0;
  memset(a, 0, sizeof *a);
  a->curve = (AG_OB *)go.picked;
  if (AgCurveIsClosed(a->curve)) {
    ConsolePrint("Can't continue from a closed curve.\n");
    UnhighlightAllAgObjects();
    FlushAllViewports();
    return 0;
  }
  a->atEnd = PickNearerDomainEnd(a->curve, go.picked_point);
  a->t = a->atEnd ? AgDomainEnd(a->curve) : AgDomainStart(a->curve);
  if (ag_eval1_0(a->t, a->curve, a->start) < 0 || ag_eval1_tan(a->t, a->curve, a->tangent) < 0) {
    UnhighlightAllAgObjects();
    FlushAllViewports();
    return 0;
  }
  if (!a->atEnd) VecNegate(a->tangent);
  VecUnitizeOrZero(a->tangent);
  return 1;
}

// The arc made, turned to start at the continued end (and, with end,
// to end exactly there): a new object of the running command; the
// command's end.
static int32_t EndArcContinuation(AG_OB *arc, const ArcContinuation *a = NULL, const double *end = NULL) {
  UnhighlightAllAgObjects();
  if (arc && ag_type(arc) == AG_ID_SPLINE) arc = ag_crv_from_bs((AG_SPLINE *)arc);
  if (arc && a) {
    double s[3];
    if (ag_ob_start_pt(arc, s) >= 0 && !PointsEqual(s, a->start)) ag_ob_flip(&arc);
    SetAgCurveEndPoint((AG_CURVE *)arc, 1, a->start);
    if (end) SetAgCurveEndPoint((AG_CURVE *)arc, 0, end);
  }
  AddDrawnObject(arc);
  FlushAllViewports();
  return 1;
}

int32_t ArcContinuationPerpendicular(const ArcContinuation *a, const Viewport *vp, double P[3]) {
  const Viewport *v = vp ? vp : g_ActiveViewport;
  double N[3];
  FrameNormal(&v->cplane, N);
  VecCross(a->tangent, N, P);
  if (VecIsZero(P)) return 0;
  VecUnitize(P);
  return 1;
}

// The frame an arc about Q from S is swept in: x from Q to S and y the
// end tangent, so that the sweep leaves S along the tangent.
static int32_t ContinuationFrame(const ArcContinuation *a, const double Q[3], PlaneFrame *f) {
  memset(f, 0, sizeof *f);
  memcpy(f->origin, a->start, sizeof f->origin);
  VecFromTo(Q, a->start, f->xaxis);
  if (!VecUnitizeOrZero(f->xaxis)) return 0;
  memcpy(f->yaxis, a->tangent, sizeof f->yaxis);
  return 1;
}

// The CArc preview: the centre candidate on the cursor viewport's
// perpendicular, the line to it, a marker at the start and a grip.
struct CentreCandidate {
  const ArcContinuation *arc;
  double centre[3];
};

static int32_t DrawCentreCandidate(Viewport *vp, void *data) {
  const CentreCandidate *c = (const CentreCandidate *)data;
  double seg[2][3];
  memcpy(seg[0], c->arc->start, sizeof seg[0]);
  memcpy(seg[1], c->centre, sizeof seg[1]);
  DrawLine3d(vp, seg, DRAW_WINDOW);
  DrawPointMarker(vp, c->arc->start, DRAW_WINDOW);
  DrawGripPoint(vp, c->centre);
  return 1;
}

static int32_t CentrePreview(GETPOINT *gp) {
  ArcContinuation *a = (ArcContinuation *)gp->user_data;
  memcpy(a->cursor, gp->point, sizeof a->cursor);
  double P[3];
  if (!ArcContinuationPerpendicular(a, gp->viewport, P)) {
    EraseDynamicDraw();
    return 1;
  }
  CentreCandidate c;
  c.arc = a;
  PointAddScaled(a->start, P, PointNormalPlaneDistance(gp->point, a->start, P), c.centre);
  DrawInAllViewports(gp->viewport, DrawCentreCandidate, &c);
  return 1;
}

int32_t CArcCommand(void) {
  ArcContinuation a;
  if (!PickCurveEnd(&a)) return 0;
  ShapeInput curvature;
  memset(&curvature, 0, sizeof curvature);
  const int32_t hasCentre = CurvatureAtParameter(a.curve, a.t, &curvature);
  GETPOINT gp;
  PrepareThroughPointPick(&gp, a.start, "Center of arc or distance");
  gp.flags |= GP_NUMBER;
  gp.options = hasCentre ? "DefaultCenter" : NULL;
  gp.draw_hook = CentrePreview;
  gp.user_data = &a;
  memcpy(a.cursor, a.start, sizeof a.cursor);
  const int32_t r = GetPoint(&gp);
  if (r != PICK_POINT && r != PICK_NUMBER && r != PICK_OPTION) return EndArcContinuation(NULL);
  if (r == PICK_OPTION) {
    memcpy(a.centre, curvature.frame.origin, sizeof a.centre);
  } else {
    double P[3];
    PlaneFrame used;
    PickedFrame(&gp, &used);
    double N[3];
    FrameNormal(&used, N);
    VecCross(a.tangent, N, P);
    if (VecIsZero(P)) {
      ConsolePrint("Can't find a perpendicular for that viewport.\n");
      return EndArcContinuation(NULL);
    }
    VecUnitize(P);
    double dist;
    if (r == PICK_POINT) {
      dist = PointNormalPlaneDistance(gp.point, a.start, P);
    } else {
      dist = fabs(gp.number);
      if (!PointOnPositiveSide(a.start, P, a.cursor)) dist = -dist;
    }
    PointAddScaled(a.start, P, dist, a.centre);
  }
  PlaneFrame frame;
  if (!ContinuationFrame(&a, a.centre, &frame)) return EndArcContinuation(NULL);
  double pts[6];
  memcpy(pts, a.centre, 3 * sizeof(double));
  memcpy(pts + 3, a.start, 3 * sizeof(double));
  ShapeInput s;
  if (!GetArcSweep(pts, &frame, &s)) return EndArcContinuation(NULL);
  return EndArcContinuation(ArcFromInput(&s), &a);
}

// ---- CArcPt ----

int32_t ArcContinuationToPoint(const ArcContinuation *a, const double end[3], ShapeInput *out) {
  double dir[3];
  PointAddVec(a->start, a->tangent, dir);
  ArcRecord arc;
  if (!ArcFromStartTangentEnd(a->start, end, dir, &arc)) return 0;
  memset(out, 0, sizeof *out);
  out->frame = arc.circle.frame;
  out->a = arc.circle.radius;
  out->b = arc.angle;
  return 1;
}

struct EndPreview {
  const ArcContinuation *arc;
  ShapeInput shape;
  const GETPOINT *gp;
};

static int32_t DrawEndPreview(Viewport *vp, void *data) {
  const EndPreview *p = (const EndPreview *)data;
  DrawArc3d(vp, &p->shape, DRAW_WINDOW);
  DrawPointMarker(vp, p->arc->start, DRAW_WINDOW);
  DrawGripPoint(vp, p->gp->point);
  return 1;
}

static int32_t ArcEndPreview(GETPOINT *gp) {
  EndPreview p;
  p.arc = (const ArcContinuation *)gp->user_data;
  p.gp = gp;
  if (!ArcContinuationToPoint(p.arc, gp->point, &p.shape)) {
    EraseDynamicDraw();
    return 1;
  }
  DrawInAllViewports(gp->viewport, DrawEndPreview, &p);
  return 1;
}

int32_t CArcPtCommand(void) {
  ArcContinuation a;
  if (!PickCurveEnd(&a)) return 0;
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = "Choose endpoint of arc";
  gp.has_base = 1;
  memcpy(gp.base, a.start, sizeof gp.base);
  gp.draw_hook = ArcEndPreview;
  gp.user_data = &a;
  if (GetPoint(&gp) != PICK_POINT) return EndArcContinuation(NULL);
  ShapeInput s;
  if (!ArcContinuationToPoint(&a, gp.point, &s)) return EndArcContinuation(NULL);
  return EndArcContinuation(ArcFromInput(&s), &a, gp.point);
}
