// line_commands.cpp: the commands that add one straight line: a free line
// (also from its midpoint), lines perpendicular or tangent to a curve,
// along the construction-plane normal, along a surface normal, the angle
// bisector, the continuation of a curve, and the lines tangent or
// perpendicular to two curves.  Five of them share the
// anchor-and-length steps with the "BothSides" option.
#include <math.h>
#include <string.h>

#include "ag/ag_curve.h"
#include "ag/ag_ops.h"
#include "ag/ag_tan_solve.h"
#include "commands/inputs.h"
#include "commands/primitive_commands.h"
#include "commands/shapes.h"
#include "display/ag_object.h"
#include "display/display_list.h"
#include "display/geom_util.h"
#include "display/viewport.h"
#include "input_internal.h"
#include "shell/prompt.h"
#include "shell/console.h"

static const char *const kBothSides = "BothSides";
static const char *const kNoCurveMessage = "Didn't find a curve there.\n";

// The results of an anchor step.
enum AnchorResult { kAnchorCancel = 0, kAnchorPicked = 1, kAnchorBothSides = 2 };

// The anchor P and the unit direction D of a line.
struct LineAnchor {
  double P[3];
  double D[3];
};

// An anchor step: offers "BothSides" while bothSides is 0.
typedef int32_t (*AnchorStep)(int32_t bothSides, LineAnchor *out);

// The symmetric preview: the line P + tD to P - tD for the cursor's signed
// distance t.
struct SymmetricWork {
  LineAnchor anchor;
  double ends[2][3];
};

static int32_t DrawSymmetricLine(Viewport *vp, void *data) {
  if (MouseInterrupt()) return 0;
  SymmetricWork *w = (SymmetricWork *)data;
  DrawLine3d(vp, w->ends, DRAW_WINDOW);
  DrawPointMarker(vp, w->ends[0], DRAW_WINDOW);
  DrawGripPoint(vp, w->ends[0]);
  return 1;
}

static void SymmetricEnds(const LineAnchor *a, double t, double ends[6]) {
  PointAddScaled(a->P, a->D, t, ends);
  PointAddScaled(a->P, a->D, -t, ends + 3);
}

static int32_t SymmetricPreview(GETPOINT *gp) {
  SymmetricWork *w = (SymmetricWork *)gp->user_data;
  SymmetricEnds(&w->anchor, gp->line_t, &w->ends[0][0]);
  ShowPreview(gp, fabs(gp->line_t) > 0.0, DrawSymmetricLine, w);
  return 1;
}

// The length step along the anchor's line: 1 with the line's ends, 0 when
// cancelled.  Choosing "BothSides" sets *bothSides and repeats the step.
static int32_t LineLengthStep(const LineAnchor *a, const char *prompt, int32_t *bothSides,
                              double pts[6]) {
  for (;;) {
    SymmetricWork w;
    memset(&w, 0, sizeof w);
    w.anchor = *a;
    RubberLine rubber;
    GETPOINT gp;
    PrepareRubberPick(&gp, &rubber, a->P, prompt);
    gp.mode = GP_MODE_LINE;
    memcpy(gp.line_origin, a->P, sizeof gp.line_origin);
    memcpy(gp.line_dir, a->D, sizeof gp.line_dir);
    if (*bothSides) {
      gp.draw_hook = SymmetricPreview;
      gp.user_data = &w;
    } else {
      gp.options = kBothSides;
    }
    const int32_t r = GetPoint(&gp);
    if (r == PICK_OPTION && !*bothSides) {
      *bothSides = 1;
      continue;
    }
    if (r != PICK_POINT) return 0;
    if (*bothSides) {
      SymmetricEnds(a, gp.line_t, pts);
    } else {
      memcpy(pts, a->P, 3 * sizeof(double));
      memcpy(pts + 3, gp.point, 3 * sizeof(double));
    }
    return 1;
  }
}

// The line of the anchor and its length step, added to the document.
static int32_t AnchoredLineCommand(AnchorStep anchor, const char *lengthPrompt) {
  int32_t bothSides = 0;
  LineAnchor a;
  for (;;) {
    const int32_t r = anchor(bothSides, &a);
    if (r == kAnchorBothSides) {
      bothSides = 1;
      continue;
    }
    if (r != kAnchorPicked) return 0;
    break;
  }
  double pts[6];
  if (!LineLengthStep(&a, lengthPrompt, &bothSides, pts)) return 0;
  AddAgObject(AddLineCurve(pts));
  return 1;
}

// ---- Anchors on a curve ----

// "Choose a point on a curve" with the near snap (unless a persistent snap
// is set) until the pick lies on a curve: kAnchorPicked with the curve,
// the point and the frame of the pick.
static int32_t PickPointOnCurve(int32_t bothSides, AG_OB **curve, double P[3], PlaneFrame *f) {
  for (;;) {
    GETPOINT gp;
    InitGetPoint(&gp);
    gp.prompt = "Choose a point on a curve";
    if (!bothSides) gp.options = kBothSides;
    if (!GetPersistentOsnap()) gp.osnap = OSNAP_NEAR;
    const int32_t r = GetPoint(&gp);
    if (r == PICK_OPTION && !bothSides) return kAnchorBothSides;
    if (r != PICK_POINT) return kAnchorCancel;
    AG_OB *ob = (AG_OB *)gp.object;
    if (!ob || ag_type(ob) != AG_ID_CURVE) {
      ConsolePrint(kNoCurveMessage);
      continue;
    }
    *curve = ob;
    memcpy(P, gp.point, 3 * sizeof(double));
    PickedFrame(&gp, f);
    return kAnchorPicked;
  }
}

static int32_t PerpLineAnchor(int32_t bothSides, LineAnchor *out) {
  AG_OB *curve = NULL;
  PlaneFrame f;
  const int32_t r = PickPointOnCurve(bothSides, &curve, out->P, &f);
  if (r != kAnchorPicked) return r;
  if (!InPlaneCurveNormal(&f, curve, out->P, 0.0, out->D) || !VecUnitizeOrZero(out->D))
    return kAnchorCancel;
  return kAnchorPicked;
}

static int32_t TanLineAnchor(int32_t bothSides, LineAnchor *out) {
  AG_OB *curve = NULL;
  PlaneFrame f;
  const int32_t r = PickPointOnCurve(bothSides, &curve, out->P, &f);
  if (r != kAnchorPicked) return r;
  double t = 0.0;
  if (ag_pt_crv_param(curve, out->P, 0, &t) < 0 || ag_eval1_tan(t, curve, out->D) < 0 ||
      !VecUnitizeOrZero(out->D))
    return kAnchorCancel;
  return kAnchorPicked;
}

int32_t PerpLineCommand(void) { return AnchoredLineCommand(PerpLineAnchor, NULL); }
int32_t TanLineCommand(void) { return AnchoredLineCommand(TanLineAnchor, NULL); }

// ---- Vline ----

static int32_t VlineAnchor(int32_t bothSides, LineAnchor *out) {
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = "Choose begin point";
  if (!bothSides) gp.options = kBothSides;
  const int32_t r = GetPoint(&gp);
  if (r == PICK_OPTION && !bothSides) return kAnchorBothSides;
  if (r != PICK_POINT) return kAnchorCancel;
  memcpy(out->P, gp.point, sizeof out->P);
  PlaneFrame f;
  if (gp.viewport) f = gp.viewport->cplane;
  else ActiveCplane(&f);
  FrameNormal(&f, out->D);
  return VecUnitizeOrZero(out->D) ? kAnchorPicked : kAnchorCancel;
}

int32_t VlineCommand(void) { return AnchoredLineCommand(VlineAnchor, "Choose end point"); }

// ---- Normal ----

static int32_t NormalAnchor(int32_t bothSides, LineAnchor *out) {
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Choose a surface";
  go.kinds = GO_KIND_FACE;
  if (!bothSides) go.options = kBothSides;
  const int32_t r = GetObj(&go);
  if (r == PICK_OPTION && !bothSides) return kAnchorBothSides;
  if (r != PICK_POINT || !go.picked) return kAnchorCancel;
  AG_OB *face = (AG_OB *)go.picked;
  UnhighlightAllAgObjects();
  FlushAllViewports();
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = "Choose point on surface";
  gp.mode = GP_MODE_OBJECT;
  gp.object = face;
  if (GetPoint(&gp) != PICK_POINT) return kAnchorCancel;
  if (ag_eval2_pt_nrm(gp.surface_u, gp.surface_v, face, 0, out->P, out->D) < 0 ||
      !VecUnitizeOrZero(out->D))
    return kAnchorCancel;
  return kAnchorPicked;
}

int32_t NormalCommand(void) {
  return AnchoredLineCommand(NormalAnchor, "Choose a length for the normal line");
}

// ---- Bisector ----

// The bisector's anchor comes from its three points; "BothSides" is
// offered at the length step.
static int32_t BisectorAnchor(int32_t bothSides, LineAnchor *out) {
  (void)bothSides;
  double pts[6];
  if (!GetLineSegment(pts, "Choose origin point", "End of first line")) return kAnchorCancel;
  double A[3];
  memcpy(A, pts + 3, sizeof A);
  if (!GetLineSecondPoint(pts, "End of second line")) return kAnchorCancel;
  double a[3], b[3];
  VecFromTo(pts, A, a);
  VecFromTo(pts, pts + 3, b);
  if (!VecUnitizeOrZero(a) || !VecUnitizeOrZero(b)) return kAnchorCancel;
  VecAdd(a, b, out->D);
  if (!VecUnitizeOrZero(out->D)) return kAnchorCancel;
  memcpy(out->P, pts, sizeof out->P);
  return kAnchorPicked;
}

int32_t BisectorCommand(void) { return AnchoredLineCommand(BisectorAnchor, "Length of bisector line"); }

// ---- Line ----

struct MidpointWork {
  double first[3];
  double line[2][3];
  int32_t fromMidpoint;
};

static int32_t DrawMidpointLine(Viewport *vp, void *data) {
  if (MouseInterrupt()) return 0;
  MidpointWork *w = (MidpointWork *)data;
  DrawLine3d(vp, w->line, DRAW_WINDOW);
  DrawPointMarker(vp, w->line[0], DRAW_WINDOW);
  if (w->fromMidpoint) DrawPointMarker(vp, w->first, DRAW_WINDOW);
  DrawGripPoint(vp, w->line[1]);
  return 1;
}

// The line for the second point: from the first, or with the first as
// its midpoint.
static void MidpointLineEnds(const double first[3], const double second[3], int32_t fromMidpoint,
                             double line[6]) {
  if (fromMidpoint) {
    for (int i = 0; i < 3; i++) line[i] = 2 * first[i] - second[i];
  } else {
    memcpy(line, first, 3 * sizeof(double));
  }
  memcpy(line + 3, second, 3 * sizeof(double));
}

static int32_t MidpointPreview(GETPOINT *gp) {
  MidpointWork *w = (MidpointWork *)gp->user_data;
  MidpointLineEnds(w->first, gp->point, w->fromMidpoint, &w->line[0][0]);
  ShowPreview(gp, !PointsEqual(w->first, gp->point), DrawMidpointLine, w);
  return 1;
}

int32_t LineCommand(void) {
  MidpointWork w;
  memset(&w, 0, sizeof w);
  GETPOINT gp;
  for (;;) {
    InitGetPoint(&gp);
    gp.prompt = "Beginning point of line";
    if (!w.fromMidpoint) gp.options = "FromMidpoint";
    const int32_t r = GetPoint(&gp);
    if (r == PICK_OPTION && !w.fromMidpoint) {
      w.fromMidpoint = 1;
      continue;
    }
    if (r != PICK_POINT) return 0;
    break;
  }
  memcpy(w.first, gp.point, sizeof w.first);
  for (;;) {
    InitGetPoint(&gp);
    gp.prompt = "End point of line";
    gp.has_base = 1;
    memcpy(gp.base, w.first, sizeof gp.base);
    if (!w.fromMidpoint) gp.options = "FromMidpoint";
    gp.draw_hook = MidpointPreview;
    gp.user_data = &w;
    const int32_t r = GetPoint(&gp);
    if (r == PICK_OPTION && !w.fromMidpoint) {
      w.fromMidpoint = 1;
      continue;
    }
    if (r != PICK_POINT) return 0;
    break;
  }
  if (PointsEqual(w.first, gp.point)) return 0;
  double pts[6];
  MidpointLineEnds(w.first, gp.point, w.fromMidpoint, pts);
  AddAgObject(AddLineCurve(pts));
  return 1;
}

// ---- CLine ----

static int32_t CancelCLine(void) {
  UnhighlightAllAgObjects();
  FlushAllViewports();
  return 0;
}

int32_t CLineCommand(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Choose a curve to continue";
  go.kinds = 1;
  if (GetObj(&go) != PICK_POINT || !go.picked) return 0;
  AG_OB *curve = (AG_OB *)go.picked;
  if (AgCurveIsClosed(curve)) {
    ConsolePrint("Can't continue from a closed curve.\n");
    return CancelCLine();
  }
  const int32_t atEnd = PickNearerDomainEnd(curve, go.picked_point);
  LineAnchor a;
  ag_crv_end_pt((AG_CURVE *)curve, atEnd, a.P);
  const double t = atEnd ? AgDomainEnd(curve) : AgDomainStart(curve);
  // The tangent from inside the curve at its end.
  const int rc = atEnd ? ag_eval1_tan_left(t, curve, a.D) : ag_eval1_tan(t, curve, a.D);
  if (rc < 0 || !VecUnitizeOrZero(a.D)) return CancelCLine();
  if (!atEnd) VecNegate(a.D);
  RubberLine rubber;
  GETPOINT gp;
  PrepareRubberPick(&gp, &rubber, a.P, "Choose a point or distance");
  gp.mode = GP_MODE_LINE;
  memcpy(gp.line_origin, a.P, sizeof gp.line_origin);
  memcpy(gp.line_dir, a.D, sizeof gp.line_dir);
  if (GetPoint(&gp) != PICK_POINT) return CancelCLine();
  UnhighlightAllAgObjects();
  double pts[6];
  memcpy(pts, a.P, sizeof a.P);
  memcpy(pts + 3, gp.point, sizeof gp.point);
  AddAgObject(AddLineCurve(pts));
  FlushAllViewports();
  return 1;
}

// ---- LineTT and LinePP ----

// Two curve picks with the prompt, each with the parameter of its pick
// point.  0 when cancelled (after the second pick the highlights are
// cleared).
static int32_t PickTwoCurves(const char *prompt, AG_CURVE *curves[2], double t[2]) {
  for (int i = 0; i < 2; i++) {
    GETOBJ go;
    InitGetObj(&go);
    go.prompt = prompt;
    go.kinds = 1;
    if (i == 1) go.flags = GO_ALLOW_SELECTED;
    if (GetObj(&go) != PICK_POINT || !go.picked) {
      if (i == 1) CancelCLine();
      return 0;
    }
    curves[i] = (AG_CURVE *)go.picked;
    if (ag_pt_crv_param((AG_OB *)go.picked, go.picked_point, 0, &t[i]) < 0)
      t[i] = AgDomainStart((AG_OB *)go.picked);
  }
  return 1;
}

// The line between the two points, added to the document.
static int32_t AddLineBetween(const double A[3], const double B[3]) {
  double pts[6];
  memcpy(pts, A, 3 * sizeof(double));
  memcpy(pts + 3, B, 3 * sizeof(double));
  AddAgObject(AddLineCurve(pts));
  return 1;
}

static int32_t LineFailure(const char *message) {
  ConsolePrint(message);
  FlushAllViewports();
  return 0;
}

int32_t LineTTCommand(void) {
  AG_CURVE *c[2];
  double t[2];
  if (!PickTwoCurves("Pick somewhere nearby the tangent point", c, t)) return 0;
  UnhighlightAllAgObjects();
  double n[3], A[3], B[3];
  if (ag_crv_pair_plane(c[0], c[1], n) != 1) return LineFailure("The curves need to be in one plane.\n");
  if (ag_line_tan_2crv(c[0], &t[0], c[1], &t[1], n, A, B) != 0)
    return LineFailure("Couldn't find a tangent line.\n");
  return AddLineBetween(A, B);
}

int32_t LinePPCommand(void) {
  AG_CURVE *c[2];
  double t[2];
  if (!PickTwoCurves("Pick somewhere nearby the perpendicular point", c, t)) return 0;
  UnhighlightAllAgObjects();
  double A[3], B[3];
  if (ag_line_perp_2crv(c[0], c[1], &t[0], &t[1], A, B) != 0)
    return LineFailure("Couldn't find a perpendicular line.\n");
  return AddLineBetween(A, B);
}
