// working_copy.cpp: the working copies of Fillet and Chamfer, the curve
// lengthened at one end, the candidate that reaches a point beyond an
// end, and the small prompt and ending steps both commands share.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "ag/ag_curve.h"
#include "ag/ag_entry.h"
#include "ag/ag_ops.h"
#include "ag/ag_box.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "display/viewport.h"
#include "edit_internal.h"
#include "shell/shell_const.h"

// The length is the diagonal of the box enclosing both objects, times a factor, so it grows with
// their size and their distance apart. A joint box of 3 by 4 by 0 has diagonal 5. A missing or
// empty box gives 0.0.
double WorkingExtensionLength(AG_OB *a, AG_OB *b) {
  const AG_MMBOX *ba = ag_box(a), *bb = ag_box(b);
  if (!ba || !bb || !ba->min || !bb->min) return 0.0;
  double s = 0.0;
  for (int i = 0; i < 3; i++) {
    const double lo = fmin(ba->min[i], bb->min[i]), hi = fmax(ba->max[i], bb->max[i]);
    s += (hi - lo) * (hi - lo);
  }
  return WORKING_COPY_EXTENSION_FACTOR * sqrt(s);
}

// The caller owns the returned curve. The spline is deleted here only when no curve could be built
// on it.
AG_CURVE *CurveTangentPiece(AG_OB *curve, double L, int32_t atEnd) {
  AG_SPLINE *bs = NULL;
  if (ag_crv_end_tan_line(curve, L, atEnd, &bs) != 0 || !bs) {
    if (bs) ag_ob_delete((AG_OB **)&bs);
    return NULL;
  }
  AG_CURVE *c = ag_crv_from_bs(bs);
  if (!c) ag_ob_delete((AG_OB **)&bs);
  return c;
}

// Works on a copy, so the given curve stays as it was; the caller owns the result.
AG_CURVE *CurveLengthened(AG_OB *curve, double L, int32_t atEnd) {
  AG_CURVE *copy = NULL;
  if (ag_ob_to_crv(curve, &copy) != 0 || !copy) return NULL;
  AG_CURVE *piece = CurveTangentPiece(curve, L, atEnd);
  if (!piece) {
    ag_ob_delete((AG_OB **)&copy);
    return NULL;
  }
  // The pieces carry on the curve's parameters: the start piece goes
  // first, the end piece last.
  AG_CURVE *joined = atEnd ? ag_crv_concat(copy, piece) : ag_crv_concat(piece, copy);
  // What was passed second to the concat is still ours to delete; the first lives on in the joined
  // curve.
  ag_ob_delete((AG_OB **)(atEnd ? &piece : &copy));
  return joined;
}

// On success w owns work, and t0 to t1 is the range in it that stands for the curve itself,
// without the added ends.
int32_t MakeWorkingCopy(WorkingCurve *w, double L, int32_t arcs) {
  w->work = NULL;
  double d[2];
  if (ag_domain(w->curve, d) < 0) return 0;
  w->t0 = d[0];
  w->t1 = d[1];
  if (AgCurveIsClosed(w->curve)) {
    w->kind = kWorkClosed;
    // A closed curve has no ends to lengthen, so a plain copy is enough; this return comes before
    // tPick is computed.
    return ag_ob_to_crv(w->curve, &w->work) == 0 && w->work;
  }
  if (arcs && AgCurveIsCircle(w->curve)) {
    w->kind = kWorkArc;
    AG_OB *arc = ArcThroughCurveEnds(w->curve);
    if (!arc) return 0;
    w->work = (AG_CURVE *)arc;
    // The arc has its own domain, which replaces the range read from the curve.
    w->t0 = AgDomainStart(arc);
    w->t1 = AgDomainEnd(arc);
  } else {
    w->kind = kWorkExtended;
    AG_CURVE *start = CurveTangentPiece(w->curve, L, 0);
    AG_CURVE *body = CurveLengthened(w->curve, L, 1);
    if (!start || !body) {
      if (start) ag_ob_delete((AG_OB **)&start);
      if (body) ag_ob_delete((AG_OB **)&body);
      return 0;
    }
    w->work = ag_crv_concat(start, body);
    ag_ob_delete((AG_OB **)&body);
    // Parameters from 0: the curve's own part begins after the start piece.
    const double shift = -AgDomainStart(w->work);
    ag_crv_set_start(0.0, w->work);
    // With a curve on 2 to 5 and a joined start of -1, shift is 1 and the range becomes 3 to 6.
    w->t0 += shift;
    w->t1 += shift;
  }
  // Projected last, so that tPick is in the same shifted parameters as t0 and t1.
  if (ag_pt_crv_param(w->work, w->pick, 0, &w->tPick) < 0) {
    FreeWorkingCopy(w);
    return 0;
  }
  return 1;
}

void FreeWorkingCopy(WorkingCurve *w) {
  if (w->work) ag_ob_delete((AG_OB **)&w->work);
}

// Tries the curve unchanged (0), lengthened at its start (1), then at its end (2). The first that
// holds P is returned, owned by the caller; with none, which is not written.
AG_CURVE *CandidateThroughPoint(AG_OB *curve, double L, const double P[3], int32_t *which) {
  for (int32_t k = 0; k < 3; k++) {
    AG_CURVE *c = NULL;
    if (k == 0) ag_ob_to_crv(curve, &c);
    else c = CurveLengthened(curve, L, k - 1);
    if (!c) continue;
    if (PointIsOnAgCurve(P, c)) {
      if (which) *which = k;
      return c;
    }
    ag_ob_delete((AG_OB **)&c);
  }
  return NULL;
}

int32_t AskDistance(const char *prompt, double *value) {
  char text[PROMPT_TOKEN_SIZE];
  snprintf(text, sizeof text, "%s<%g> ", prompt, *value);
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = text;
  gp.flags |= GP_ENTER;
  const int32_t r = GetPointDistance(&gp);
  // Enter accepts the value shown in the prompt, so it is left unchanged.
  if (r == PICK_ENTER) return 1;
  if (r != PICK_POINT) return 0;
  *value = gp.number;
  return 1;
}

// Only PICK_POINT fills w; other results are passed back with go for the caller to read.
int32_t PickCurveWithOptions(const char *prompt, const char *options, WorkingCurve *w, GETOBJ *go) {
  InitGetObj(go);
  go->prompt = prompt;
  go->kinds = 1;
  go->options = options;
  go->flags = GP_NUMBER;
  const int32_t r = GetObj(go);
  if (r != PICK_POINT) return r;
  if (!go->picked) return PICK_EMPTY_CLICK;
  w->curve = (AG_OB *)go->picked;
  memcpy(w->pick, go->picked_point, sizeof w->pick);
  return PICK_POINT;
}

int32_t EndEditCommand(int32_t result) {
  UnhighlightAllAgObjects();
  FlushAllViewports();
  return result;
}

int32_t CurvePairPlane(AG_OB *a, AG_OB *b, double normal[3]) {
  if (ag_type(a) != AG_ID_CURVE || ag_type(b) != AG_ID_CURVE) return 0;
  return ag_crv_pair_plane((AG_CURVE *)a, (AG_CURVE *)b, normal) == 1;
}
