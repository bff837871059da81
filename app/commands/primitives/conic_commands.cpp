// conic_commands.cpp: Conic and PConic (a conic arc from a start point over
// the apex of its end tangents to an end point, shaped by rho or a point),
// Helix and Spiral (fitted by the in-house library about a straight axis,
// flat, or swept around a picked curve) with the turns they remember.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "ag/ag_curve.h"
#include "ag/ag_entry.h"
#include "ag/ag_ops.h"
#include "commands/inputs.h"
#include "commands/primitive_commands.h"
#include "commands/primitive_inputs.h"
#include "commands/shapes.h"
#include "display/ag_object.h"
#include "display/display_list.h"
#include "display/geom_util.h"
#include "display/viewport.h"
#include "input_internal.h"
#include "shell/console.h"
#include "shell/prompt.h"

// Builds conic arcs, helices and spirals from interactive input and adds them to the document. The
// conic commands collect start, apex and end into a ConicWork, which also feeds the previews, and
// then take either a typed rho or a point on the curve. The helix and spiral commands share one
// loop, driven by a HelixKind table of input and construction functions, and end in a fit about a
// straight axis or around a rail curve. The two turn counts are globals, so a value entered in one
// command is offered again the next time. Builders return null on failure, and the object they
// return passes to the caller.
double g_HelixTurns = 1.0;
double g_SpiralTurns = 1.0;

// Tolerance of the helix fit.
static constexpr double kHelixFitTolerance = 0.01;
// Points a turn of the swept helices' interpolation.
static constexpr int kSweptHelixPointsPerTurn = 8;
// The option text holds the turns; room for any %g.
static constexpr size_t kHelixOptionsSize = 96;

// ---- Conics ----

AG_OB *ConicThroughPoint(double S[3], double A[3], double E[3], const double P[3]) {
  // S, A and E are both input and output: they are rewritten to the corner that the conic is
  // really built on. Callers that need the original points must pass copies.
  double a[3], b[3];
  VecFromTo(A, S, a);
  VecFromTo(A, E, b);
  OrientCornerDirections(A, a, b, P);
  // The directions may have changed to suit P, so the end points are rebuilt from the apex to stay
  // consistent with them.
  PointAddVec(A, a, S);
  PointAddVec(A, b, E);
  const int where = ClassifyPointInCorner(A, a, b, P);
  if (where == 0) return NULL;
  if (where == 2) {
    double far[3];
    // The apex moves to the opposite corner of the parallelogram. With A = (0, 0), S = (1, 0) and
    // E = (0, 1), the new apex is (1, 1), while S and E stay where they are.
    VecAdd3(A, a, b, far);
    memcpy(A, far, sizeof far);
  }
  AG_SPLINE *bs = NULL;
  if (ag_con_conic_pt(S, A, E, P, &bs) != 0) return NULL;
  return bs;
}

// The three points of a conic and the cursor.
struct ConicWork {
  double pts[3][3];   // start, apex, end as given
  double trial[3][3]; // the preview's moved copies
  double cursor[3];
  AG_OB *conic;
  int32_t count;  // points given so far (the rubber steps)
};

static int32_t DrawConicWork(Viewport *vp, void *data) {
  if (MouseInterrupt()) return 0;
  ConicWork *w = (ConicWork *)data;
  // The trial points are drawn once all three are given, because fitting to the cursor may have
  // moved them.
  const double(*p)[3] = w->count >= 3 ? w->trial : w->pts;
  const int32_t fixed = w->count >= 3 ? 3 : w->count;
  for (int32_t i = 0; i + 1 < fixed; i++) {
    const double seg[2][3] = {{p[i][0], p[i][1], p[i][2]}, {p[i + 1][0], p[i + 1][1], p[i + 1][2]}};
    DrawLine3d(vp, seg, DRAW_WINDOW);
  }
  // This reads p[fixed - 1], so at least one point must be given. With count 2 the loop above
  // draws start to apex, and this draws apex to cursor.
  if (fixed < 3) {
    const double seg[2][3] = {{p[fixed - 1][0], p[fixed - 1][1], p[fixed - 1][2]},
                              {w->cursor[0], w->cursor[1], w->cursor[2]}};
    DrawLine3d(vp, seg, DRAW_WINDOW);
  }
  if (w->conic) TraverseAgObjectForDisplay(vp, w->conic, DRAW_WINDOW, MouseInterrupt);
  for (int32_t i = 0; i < fixed; i++) DrawPointMarker(vp, p[i], DRAW_WINDOW);
  DrawGripPoint(vp, w->cursor);
  return 1;
}

static int32_t ConicRubberPreview(GETPOINT *gp) {
  ConicWork *w = (ConicWork *)gp->user_data;
  memcpy(w->cursor, gp->point, sizeof w->cursor);
  ShowPreview(gp, 1, DrawConicWork, w);
  return 1;
}

static int32_t ConicTrialPreview(GETPOINT *gp) {
  ConicWork *w = (ConicWork *)gp->user_data;
  memcpy(w->cursor, gp->point, sizeof w->cursor);
  // A fresh copy for each cursor position; otherwise the changes made by ConicThroughPoint would
  // pile up from one move to the next.
  memcpy(w->trial, w->pts, sizeof w->trial);
  w->conic = ConicThroughPoint(w->trial[0], w->trial[1], w->trial[2], gp->point);
  ShowPreview(gp, 1, DrawConicWork, w);
  // The conic belongs to this one preview and is deleted as soon as it has been shown.
  if (w->conic) ag_ob_delete(&w->conic);
  return 1;
}

// A point pick with base point base and the rubber preview of w.
static int32_t PickConicPoint(ConicWork *w, const double *base, double out[3]) {
  GETPOINT gp;
  InitGetPoint(&gp);
  // The hook is set only together with a base point, so the first pick never runs the rubber
  // drawing with a count of zero.
  if (base) {
    gp.has_base = 1;
    memcpy(gp.base, base, sizeof gp.base);
    gp.draw_hook = ConicRubberPreview;
    gp.user_data = w;
  }
  if (GetPoint(&gp) != PICK_POINT) return 0;
  memcpy(out, gp.point, 3 * sizeof(double));
  return 1;
}

static int32_t GetConicPoints(ConicWork *w) {
  w->count = 0;
  if (!PickConicPoint(w, NULL, w->pts[0])) return 0;
  // The count is raised before the next pick starts, since the preview of that pick already reads
  // it.
  w->count = 1;
  if (!PickConicPoint(w, w->pts[0], w->pts[1])) return 0;
  w->count = 2;
  if (!PickConicPoint(w, w->pts[1], w->pts[2])) return 0;
  w->count = 3;
  return 1;
}

static int32_t GetPConicPoints(ConicWork *w) {
  AG_OB *curve = NULL;
  if (!GetPointOnCurve(w->pts[0], &curve, "Choose point on curve") || !curve) return 0;
  if (!GetPointAlongTangent(curve, w->pts[0], w->pts[1], "Choose point on perpendicular")) return 0;
  double a[3], T[3], c[3], t = 0.0;
  VecFromTo(w->pts[0], w->pts[1], a);
  if (!VecUnitizeOrZero(a)) return 0;
  if (ag_pt_crv_param(curve, w->pts[0], 0, &t) < 0 || ag_eval1_tan(t, curve, T) < 0) return 0;
  // c is perpendicular to both the first leg and the curve's tangent, and the third point is
  // picked on the line through the second point along c. When the two directions are parallel the
  // product is zero and the input ends.
  VecCross(a, T, c);
  if (!VecUnitizeOrZero(c)) return 0;
  w->count = 2;
  GETPOINT gp;
  PrepareAlongLinePick(&gp, w->pts[1], c, "Choose third point");
  gp.draw_hook = ConicRubberPreview;
  gp.user_data = w;
  if (GetPoint(&gp) != PICK_POINT) return 0;
  memcpy(w->pts[2], gp.point, sizeof gp.point);
  w->count = 3;
  return 1;
}

AG_OB *GetConicByRho(const double S[3], const double A[3], const double E[3]) {
  // Works on its own copy of the points, so S, A and E stay unchanged through the previews.
  ConicWork w;
  memset(&w, 0, sizeof w);
  memcpy(w.pts[0], S, sizeof w.pts[0]);
  memcpy(w.pts[1], A, sizeof w.pts[1]);
  memcpy(w.pts[2], E, sizeof w.pts[2]);
  w.count = 3;
  GETPOINT gp;
  InitGetPoint(&gp);
  PlaneFrame active, plane;
  ActiveCplane(&active);
  // The pick is moved to the plane of the three points only if they lie outside the active
  // construction plane and do define a plane. Collinear points define none, so the default pick
  // mode remains.
  if (!PointsInFramePlane(w.pts, 3, &active) && PlaneFrameFromOriginAndPoints(S, A, E, &plane)) {
    gp.mode = GP_MODE_PLANE;
    gp.plane = plane;
  }
  gp.flags = GP_NUMBER;
  gp.draw_hook = ConicTrialPreview;
  gp.user_data = &w;
  const int32_t r = GetPoint(&gp);
  if (r == PICK_NUMBER) {
    const double rho = gp.number;
    // Written as a negated range test so that a NaN is refused too. A rho of 0.5 gives a parabola,
    // smaller values an ellipse and larger ones a hyperbola.
    if (!(rho > 0.0 && rho < 1.0)) {
      ConsolePrint("Rho values for a conic should be strictly between zero and one.\n");
      return NULL;
    }
    AG_SPLINE *bs = NULL;
    if (ag_con_conic(S, A, E, rho, &bs) != 0) return NULL;
    return bs;
  }
  if (r != PICK_POINT) return NULL;
  // ConicThroughPoint writes to its points, and the parameters here are const, so it gets copies.
  double s[3], a[3], e[3];
  memcpy(s, S, sizeof s);
  memcpy(a, A, sizeof a);
  memcpy(e, E, sizeof e);
  return ConicThroughPoint(s, a, e, gp.point);
}

// The two conic commands differ only in the function that gathers the three points.
static int32_t RunConicCommand(int32_t (*points)(ConicWork *w)) {
  ConicWork w;
  memset(&w, 0, sizeof w);
  if (!points(&w)) return 0;
  AddAgObject(GetConicByRho(w.pts[0], w.pts[1], w.pts[2]));
  return 1;
}

int32_t ConicCommand(void) { return RunConicCommand(GetConicPoints); }
int32_t PConicCommand(void) { return RunConicCommand(GetPConicPoints); }

// ---- Helices and spirals ----

// The helix about the shape's axis from radius r0 to r1 over height h.
static AG_OB *FitHelix(const ShapeInput *s, double turns, double r0, double r1, double h) {
  double n[3], start[3];
  FrameNormal(&s->frame, n);
  // The start point lies along the frame's x axis and fixes where the first turn begins; the radii
  // are passed separately.
  PointAddVec(s->frame.origin, s->frame.xaxis, start);
  AF_NURB c;
  memset(&c, 0, sizeof c);
  // The fit takes the height per turn: height 10 with 4 turns gives 2.5. Because of fabs the pitch
  // keeps the sign of h, and a negative turn count reaches the fit through turns alone. Turns must
  // not be zero; the command loop keeps such values out.
  const int rc = AF_NurbFitToHelix(s->frame.origin, n, start, h / fabs(turns), turns, r0, r1,
                                   kHelixFitTolerance, &c);
  AG_OB *ob = NULL;
  // Both 0 and 1 are accepted as results that carry a usable curve.
  if (rc == 0 || rc == 1) ob = NurbsToAgCurve(&c);
  FreeNurbsCurve(&c);
  return ob;
}

// For a helix the shape holds the radius in a and the height in b; for a spiral it holds the two
// radii in a and b and the height in c.
AG_OB *HelixFromShape(const ShapeInput *s, double turns) { return FitHelix(s, turns, s->a, s->a, s->b); }
AG_OB *SpiralFromShape(const ShapeInput *s, double turns) { return FitHelix(s, turns, s->a, s->b, s->c); }

// The picked curve, its nearer end and that end's point.
static AG_OB *PickRailCurve(int32_t *atEnd, double endPoint[3], double otherPoint[3]) {
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Choose a curve";
  go.kinds = 1;
  if (GetObj(&go) != PICK_POINT || !go.picked) return NULL;
  AG_OB *curve = (AG_OB *)go.picked;
  *atEnd = PickNearerDomainEnd(curve, go.picked_point);
  ag_crv_end_pt((AG_CURVE *)curve, *atEnd, endPoint);
  // The negated flag selects the opposite end, where the spiral takes its second radius.
  ag_crv_end_pt((AG_CURVE *)curve, !*atEnd, otherPoint);
  return curve;
}

// The swept helix around the rail from the picked end.
static AG_OB *FitSweptHelix(AG_OB *curve, int32_t atEnd, double start[3], int32_t replaceStart,
                            double turns, double r0, double r1) {
  AF_NURB rail;
  memset(&rail, 0, sizeof rail);
  if (!AgCurveToNurbs(&rail, curve)) return NULL;
  AG_OB *ob = NULL;
  // A rail picked at its end is reversed, so the sweep can run from t0 to t1 in either case and r0
  // belongs to the picked end.
  if (atEnd && AF_ReverseNurb(&rail) != 0) {
    FreeNurbsCurve(&rail);
    return NULL;
  }
  const double t0 = NurbsDomainStart(&rail), t1 = NurbsDomainEnd(&rail);
  if (replaceStart) {
    // No start radius: the start point is taken off the rail's frame.
    double frame[4][3];
    if (!NurbsFrameAt(&rail, t0, frame)) {
      FreeNurbsCurve(&rail);
      return NULL;
    }
    // With a zero radius the start point would not show a direction away from the rail, so it is
    // set one frame axis off the rail's first point. This overwrites the caller's start.
    PointAddVec(frame[0], frame[2], start);
  }
  AF_NURB c;
  memset(&c, 0, sizeof c);
  if (AF_NurbFitToSweptHelix(&rail, t0, t1, start, 0.0, turns, r0, r1, kSweptHelixPointsPerTurn, &c,
                             NULL) == 0)
    ob = NurbsToAgCurve(&c);
  FreeNurbsCurve(&c);
  FreeNurbsCurve(&rail);
  return ob;
}

AG_OB *HelixAroundCurve(double turns) {
  int32_t atEnd = 0;
  double end[3], other[3], start[3];
  AG_OB *curve = PickRailCurve(&atEnd, end, other);
  if (!curve) return NULL;
  ShapeInput circle;
  if (!GetCircleAroundCurveAndPoint(curve, end, &circle, start, "Choose a radius and start point",
                                    "Choose the start point of the helix", 0))
    return NULL;
  // The same radius at both ends makes it a helix, and the picked start point is used as given.
  return FitSweptHelix(curve, atEnd, start, 0, turns, circle.a, circle.a);
}

AG_OB *SpiralAroundCurve(double turns) {
  int32_t atEnd = 0;
  double end[3], other[3], start[3];
  AG_OB *curve = PickRailCurve(&atEnd, end, other);
  if (!curve) return NULL;
  ShapeInput first, last;
  if (!GetCircleAroundCurveAndPoint(curve, end, &first, start, "Beginning radius and start point",
                                    "Choose the start point of the spiral", 1))
    return NULL;
  if (!GetCircleAroundCurve(curve, other, &last, "End radius", 1)) return NULL;
  // Two zero radii would leave the curve on the rail itself. A single zero is allowed; if it is
  // the first, the next call asks for a replaced start point.
  if (first.a == 0.0 && last.a == 0.0) return NULL;
  return FitSweptHelix(curve, atEnd, start, first.a == 0.0, turns, first.a, last.a);
}

// The flat spiral: a centre with the default prompt and two radii.
static int32_t GetFlatSpiralInput(ShapeInput *out) {
  GETPOINT gp;
  InitGetPoint(&gp);
  if (GetPoint(&gp) != PICK_POINT) return 0;
  ShapeInput first, second;
  if (!GetSecondRadius(gp.point, &first, &second, NULL, NULL)) return 0;
  memset(out, 0, sizeof *out);
  out->frame = first.frame;
  out->a = first.a;
  out->b = second.a;
  // A height of zero makes the pitch zero in FitHelix, which keeps the spiral flat.
  out->c = 0.0;
  return 1;
}

// The loop shared by Helix and Spiral.
struct HelixKind {
  const char *options;  // with one %g for the turns
  double *turns;
  int32_t (*fromPoint)(const double base[3], ShapeInput *out);
  int32_t (*vertical)(ShapeInput *out);
  int32_t (*flat)(ShapeInput *out);  // null for the helix
  AG_OB *(*fromShape)(const ShapeInput *s, double turns);
  AG_OB *(*aroundCurve)(double turns);
};

static int32_t RunHelixLoop(const HelixKind *k) {
  for (;;) {
    char options[kHelixOptionsSize];
    // Built anew on each pass, so the prompt shows a turn count that was just changed.
    snprintf(options, sizeof options, k->options, *k->turns);
    GETPOINT gp;
    InitGetPoint(&gp);
    gp.prompt = "Base point";
    gp.options = options;
    gp.flags = GP_NUMBER;
    const int32_t r = GetPoint(&gp);
    AG_OB *ob = NULL;
    ShapeInput s;
    if (r == PICK_POINT) {
      if (!k->fromPoint(gp.point, &s)) return 0;
      ob = k->fromShape(&s, *k->turns);
    } else if (r == PICK_NUMBER) {
      // A typed number changes the turns and asks again. A value too close to zero is ignored
      // here, because FitHelix divides by the turns.
      if (fabs(gp.number) >= SHAPE_ZERO_LENGTH) *k->turns = gp.number;
      continue;
    } else if (r == PICK_OPTION) {
      // The words: Vertical, [Flat,] AroundCurve, NumTurns.
      int32_t word = gp.option_index;
      // The helix has no Flat word, so its later words move up by one: AroundCurve goes from 1 to
      // 2 and NumTurns from 2 to 3. This also keeps the null flat pointer from being called.
      if (!k->flat && word >= 1) word++;
      if (word == 0) {
        if (!k->vertical(&s)) return 0;
        ob = k->fromShape(&s, *k->turns);
      } else if (word == 1) {
        if (!k->flat(&s)) return 0;
        ob = k->fromShape(&s, *k->turns);
      } else if (word == 2) {
        ob = k->aroundCurve(*k->turns);
        // Picking the rail leaves it highlighted, so the highlight is cleared whether or not a
        // curve was built.
        UnhighlightAllAgObjects();
        if (!ob) {
          FlushAllViewports();
          return 0;
        }
      } else {
        // Starts from the current value. Unlike a number typed at the base point, an entry near
        // zero sets the turns back to 1 here.
        double v = *k->turns;
        if (GetNumber("Number of turns", 1, &v) != 0) return 0;
        *k->turns = fabs(v) < SHAPE_ZERO_LENGTH ? 1.0 : v;
        continue;
      }
    } else {
      return 0;
    }
    // If the fit from a shape gave no object, the loop starts over at the base point, whereas a
    // cancelled input step has already returned 0.
    if (ob) {
      AddAgObject(ob);
      return 1;
    }
  }
}

int32_t HelixCommand(void) {
  // The table points at the global turn count, so changes made in the loop last beyond this call.
  // The null entry marks the missing flat form.
  static const HelixKind kHelix = {"Vertical AroundCurve NumTurns=%g", &g_HelixTurns, GetCircleAndHeight,
                                   GetVerticalCylinderInput, NULL, HelixFromShape, HelixAroundCurve};
  return RunHelixLoop(&kHelix);
}

int32_t SpiralCommand(void) {
  static const HelixKind kSpiral = {"Vertical Flat AroundCurve NumTurns=%g", &g_SpiralTurns,
                                    GetTwoRadiiAndHeight, GetVerticalTruncatedConeInput,
                                    GetFlatSpiralInput, SpiralFromShape, SpiralAroundCurve};
  return RunHelixLoop(&kSpiral);
}
