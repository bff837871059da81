// extend_commands.cpp: Extend, which lengthens open curves at the end
// nearer the pick: to the nearest of the boundary objects, by a typed
// length, or to a picked point, by a straight line, an arc on the end's
// circle of curvature or the end span carried on.  The extended curve
// replaces the picked one; closed curves are refused.
#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "ag/ag_curve.h"
#include "ag/ag_entry.h"
#include "ag/ag_ops.h"
#include "commands/curvature.h"
#include "commands/edit_commands.h"
#include "commands/inputs.h"
#include "commands/shapes.h"
#include "display/ag_object.h"
#include "display/display_list.h"
#include "display/input.h"
#include "display/redraw.h"
#include "display/vec_math.h"
#include "display/viewport.h"
#include "shell/console.h"
#include "shell/prompt.h"

int32_t g_ExtendType = 0;

static const char *const kExtendTypeNames[3] = {"Line", "Arc", "Smooth"};
static const char *const kExtendTypeWords[3] = {"line", "arc", "smooth"};
// Extensions shorter than this and arcs of a smaller sweep change nothing.
static constexpr double kExtendMinLength = 1e-6;
static constexpr double kExtendMinSweep = 1e-5;

int32_t ExtendShapeOption(void) {
  return GetOptionWord("Shape of extension?", "Line Arc Smooth", 1, &g_ExtendType) == 0;
}

int32_t ExtendTypeWord(GETOBJ *go) {
  const char *w = go->hook_token;
  const size_t n = w ? strlen(w) : 0;
  if (n == 0) return 0;
  for (int32_t k = 0; k < 3; k++) {
    const char *word = kExtendTypeWords[k];
    if (n > strlen(word)) continue;
    size_t i = 0;
    while (i < n && tolower((unsigned char)w[i]) == word[i]) i++;
    if (i == n) {
      g_ExtendType = k;
      return 1;
    }
  }
  return 0;
}

// ---- Replacing the curve ----

// A copy of the curve joined with the extension piece (consumed) replaces
// the curve.  Returns 1 when replaced; 0 when the join fails (nothing
// changes).
static int32_t ReplaceByJoined(AG_OB *curve, AG_CURVE *piece) {
  AG_CURVE *copy = (AG_CURVE *)ag_ob_copy(curve);
  AG_CURVE *joined = copy && piece ? ag_crv_join_ends(&copy, &piece) : NULL;
  if (copy) ag_ob_delete((AG_OB **)&copy);
  if (piece) ag_ob_delete((AG_OB **)&piece);
  if (!joined) return 0;
  if (!AddAgObject(joined)) return 0;
  RemoveObjectFromModel(&curve);
  RedrawAllViewports();
  FlushAllViewports();
  return 1;
}

// The kernel's extension by length L of the given kind, joined on.
static int32_t ExtendByLength(AG_OB *curve, int32_t kind, double L, int32_t atEnd) {
  AG_SPLINE *bs = NULL;
  if (ag_extend_crv(curve, kind, L, atEnd, &bs) != 0 || !bs) {
    if (bs) ag_ob_delete((AG_OB **)&bs);
    return 0;
  }
  AG_CURVE *piece = ag_crv_from_bs(bs);
  if (!piece) {
    ag_ob_delete((AG_OB **)&bs);
    return 0;
  }
  return ReplaceByJoined(curve, piece);
}

// The end point and the outward unit tangent there.  Returns 1; 0 when the
// end cannot be evaluated.
static int32_t CurveEndFrame(AG_OB *curve, int32_t atEnd, double E[3], double T[3]) {
  double d[2];
  if (ag_domain(curve, d) < 0) return 0;
  const double t = atEnd ? d[1] : d[0];
  if (ag_eval1_0(t, curve, E) < 0) return 0;
  const int rc = atEnd ? ag_eval1_tan_left(t, curve, T) : ag_eval1_tan(t, curve, T);
  if (rc < 0 || !VecUnitizeOrZero(T)) return 0;
  if (!atEnd) VecNegate(T);
  return 1;
}

// ---- To a point: Line ----

static int32_t ExtendLineToPoint(AG_OB *curve, int32_t atEnd, int32_t kind) {
  double E[3], T[3];
  if (!CurveEndFrame(curve, atEnd, E, T)) return 1;
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.mode = GP_MODE_LINE;
  gp.ray_only = 1;
  memcpy(gp.line_origin, E, sizeof gp.line_origin);
  memcpy(gp.line_dir, T, sizeof gp.line_dir);
  if (GetPoint(&gp) != PICK_POINT) return 0;
  double v[3];
  VecFromTo(E, gp.point, v);
  const double L = v[0] * T[0] + v[1] * T[1] + v[2] * T[2];
  if (L >= kExtendMinLength) ExtendByLength(curve, kind, L, atEnd);
  return 1;
}

// ---- To a point: Arc ----

// The osculating circle at the end and the arc that continues the curve
// along it to the cursor.
struct ArcExtension {
  ShapeInput circle;  // centre, x towards the centre, y the tangent there
  double E[3];
  double T[3];  // outward unit tangent
  double d[3];  // unit(E - centre)
  double grip[3];
  AG_OB *preview;
};

// The arc from the end to the point P (frame origin the centre, x axis d,
// y axis T).  Returns 1 with *arc set; 0 when P makes no change.
static int32_t ArcToPoint(const ArcExtension *a, const double P[3], ShapeInput *arc) {
  const double *C = a->circle.frame.origin;
  double e[3];
  VecFromTo(C, P, e);
  if (!VecUnitizeOrZero(e) || VecIsZero(a->d)) return 0;
  double c = e[0] * a->d[0] + e[1] * a->d[1] + e[2] * a->d[2];
  c = fmax(-1.0, fmin(1.0, c));
  double sweep = acos(c);
  double w[3];
  VecFromTo(C, P, w);
  if (w[0] * a->T[0] + w[1] * a->T[1] + w[2] * a->T[2] < 0.0) sweep = 2.0 * M_PI - sweep;
  if (sweep < kExtendMinSweep) return 0;
  memset(arc, 0, sizeof *arc);
  memcpy(arc->frame.origin, C, sizeof arc->frame.origin);
  memcpy(arc->frame.xaxis, a->d, sizeof arc->frame.xaxis);
  memcpy(arc->frame.yaxis, a->T, sizeof arc->frame.yaxis);
  arc->a = a->circle.a;
  arc->b = sweep;
  return 1;
}

static int32_t DrawExtensionPreview(Viewport *vp, void *data) {
  if (MouseInterrupt()) return 0;
  ArcExtension *a = (ArcExtension *)data;
  if (a->preview && !TraverseAgObjectForDisplay(vp, a->preview, DRAW_WINDOW, MouseInterrupt)) return 0;
  DrawGripPoint(vp, a->grip);
  return 1;
}

static int32_t ArcExtensionPreview(GETPOINT *gp) {
  ArcExtension *a = (ArcExtension *)gp->user_data;
  ShapeInput arc;
  memcpy(a->grip, gp->point, sizeof a->grip);
  a->preview = ArcToPoint(a, gp->point, &arc) ? ArcFromInput(&arc) : NULL;
  DrawInAllViewports(gp->viewport, DrawExtensionPreview, a);
  if (a->preview) ag_ob_delete(&a->preview);
  return 1;
}

static int32_t ExtendArcToPoint(AG_OB *curve, int32_t atEnd) {
  ArcExtension a;
  memset(&a, 0, sizeof a);
  double d[2];
  if (ag_domain(curve, d) < 0 || !CurveEndFrame(curve, atEnd, a.E, a.T)) return 1;
  if (!CurvatureAtParameter(curve, atEnd ? d[1] : d[0], &a.circle))
    return ExtendLineToPoint(curve, atEnd, 1);
  VecFromTo(a.circle.frame.origin, a.E, a.d);
  VecUnitizeOrZero(a.d);
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.mode = GP_MODE_PLANE;
  memcpy(gp.plane.origin, a.circle.frame.origin, sizeof gp.plane.origin);
  memcpy(gp.plane.xaxis, a.circle.frame.xaxis, sizeof gp.plane.xaxis);
  memcpy(gp.plane.yaxis, a.circle.frame.yaxis, sizeof gp.plane.yaxis);
  gp.draw_hook = ArcExtensionPreview;
  gp.user_data = &a;
  if (GetPoint(&gp) != PICK_POINT) return 0;
  ShapeInput arc;
  if (!ArcToPoint(&a, gp.point, &arc)) return 1;
  AG_OB *ob = ArcFromInput(&arc);
  AG_CURVE *piece = NULL;
  if (ob && ag_type(ob) == AG_ID_SPLINE) piece = ag_crv_from_bs((AG_SPLINE *)ob);
  else if (ob) ag_ob_delete(&ob);
  if (piece) ReplaceByJoined(curve, piece);
  return 1;
}

// ---- To a point: Smooth ----

// The curve as one spline of degree 2 or more with its end carried on to
// P; null when it cannot be made.
static AG_SPLINE *SmoothExtension(AG_OB *curve, int32_t atEnd, const double P[3]) {
  AG_SPLINE *bs = NULL;
  if (ag_ob_to_bs(curve, &bs) != 0 || !bs) return NULL;
  if (bs->m == 1) {
    AG_SPLINE *raised = ag_bs_raise_degree(bs);
    ag_ob_delete((AG_OB **)&bs);
    if (!raised) return NULL;
    bs = raised;
  }
  if (!ag_bs_extend_len(bs, P, atEnd)) ag_ob_delete((AG_OB **)&bs);
  return bs;
}

struct SmoothExtensionPick {
  ArcExtension draw;  // its preview and grip
  AG_OB *curve;
  int32_t atEnd;
};

static int32_t SmoothExtensionPreview(GETPOINT *gp) {
  SmoothExtensionPick *s = (SmoothExtensionPick *)gp->user_data;
  memcpy(s->draw.grip, gp->point, sizeof s->draw.grip);
  s->draw.preview = SmoothExtension(s->curve, s->atEnd, gp->point);
  DrawInAllViewports(gp->viewport, DrawExtensionPreview, &s->draw);
  if (s->draw.preview) ag_ob_delete(&s->draw.preview);
  return 1;
}

static int32_t ExtendSmoothToPoint(AG_OB *curve, int32_t atEnd) {
  SmoothExtensionPick s;
  memset(&s, 0, sizeof s);
  s.curve = curve;
  s.atEnd = atEnd;
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.draw_hook = SmoothExtensionPreview;
  gp.user_data = &s;
  if (GetPoint(&gp) != PICK_POINT) return 0;
  AG_SPLINE *bs = SmoothExtension(curve, atEnd, gp.point);
  AG_CURVE *crv = bs ? ag_crv_from_bs(bs) : NULL;
  if (!crv) {
    if (bs) ag_ob_delete((AG_OB **)&bs);
    return 1;
  }
  ag_crv_split_at_knots(crv);
  if (!AddAgObject(crv)) return 1;
  RemoveObjectFromModel(&curve);
  RedrawAllViewports();
  FlushAllViewports();
  return 1;
}

int32_t ExtendToPoint(AG_OB *curve, int32_t atEnd) {
  switch (g_ExtendType) {
    case 1: return ExtendArcToPoint(curve, atEnd);
    case 2: return ExtendSmoothToPoint(curve, atEnd);
    default: return ExtendLineToPoint(curve, atEnd, 0);
  }
}

// ---- The command ----

// Extends to the nearest boundary: the shortest extension of all that
// reach one joins on.  Returns 1 when one was joined or tried, 0 when none
// reached a boundary.
static int32_t ExtendToBoundaries(AG_OB *curve, int32_t atEnd, AG_OB *const *boundaries, int32_t n) {
  AG_CURVE *best = NULL;
  double bestLength = 0.0;
  for (int32_t i = 0; i < n; i++) {
    AG_CURVE *piece = NULL;
    if (boundaries[i] == curve) continue;
    if (ag_extend_crv_to_ob(curve, boundaries[i], g_ExtendType, atEnd, NULL, &piece) != 0 || !piece) {
      if (piece) ag_ob_delete((AG_OB **)&piece);
      continue;
    }
    const double length = AgCurveLength(piece);
    if (!best || length < bestLength) {
      if (best) ag_ob_delete((AG_OB **)&best);
      best = piece;
      bestLength = length;
    } else {
      ag_ob_delete((AG_OB **)&piece);
    }
  }
  if (!best) return 0;
  ReplaceByJoined(curve, best);
  return 1;
}

static int32_t EndExtend(int32_t result) {
  UnhighlightAllAgObjects();
  FlushAllViewports();
  return result;
}

int32_t ExtendCommand(void) {
  AG_OB *boundaries[EXTEND_MAX_BOUNDARIES];
  double length = 0.0;
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Choose boundary edges";
  go.objects = (void **)boundaries;
  go.min_count = 0;
  go.max_count = EXTEND_MAX_BOUNDARIES;
  go.flags = GP_NUMBER;
  go.token_hook = ExtendTypeWord;
  for (;;) {
    const int32_t r = GetObjects(&go);
    if (r == PICK_CANCEL) return EndExtend(0);
    if (r == PICK_NUMBER) {
      length = fabs(go.number);
      break;
    }
    if (r == PICK_POINT) break;
  }
  const int32_t count = go.count;
  for (;;) {
    char options[32];
    snprintf(options, sizeof options, "Type=%s", kExtendTypeNames[g_ExtendType]);
    InitGetObj(&go);
    go.prompt = "Choose object to extend";
    go.options = options;
    go.kinds = 1;
    go.attributes = GO_WHOLE_OBJECT;
    go.flags = GP_ENTER | GP_NUMBER | GO_NO_HIGHLIGHT | GO_ALLOW_SELECTED;
    go.token_hook = ExtendTypeWord;
    const int32_t r = GetObj(&go);
    if (r == PICK_CANCEL) return EndExtend(0);
    if (r == PICK_ENTER) return EndExtend(1);
    if (r == PICK_NUMBER) {
      length = go.number;
      continue;
    }
    if (r == PICK_OPTION) {
      if (!ExtendShapeOption()) return EndExtend(0);
      continue;
    }
    if (r != PICK_POINT || !go.picked) continue;
    AG_OB *curve = (AG_OB *)go.picked;
    if (ag_type(curve) != AG_ID_CURVE) continue;
    if (AgCurveIsClosed(curve)) {
      ConsolePrint("Can't extend closed curves.\n");
      continue;
    }
    const int32_t atEnd = PickNearerDomainEnd(curve, go.picked_point);
    if (length > 0.0) {
      ExtendByLength(curve, g_ExtendType, length, atEnd);
      continue;
    }
    if (ExtendToBoundaries(curve, atEnd, boundaries, count)) continue;
    if (!ExtendToPoint(curve, atEnd)) return EndExtend(0);
  }
}
