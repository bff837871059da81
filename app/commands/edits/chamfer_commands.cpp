// chamfer_commands.cpp: Chamfer, which cuts the corner of two coplanar
// curves by a straight line: both are trimmed (or lengthened) to their
// crossing nearest the picks, cut back from it by their own distances, and
// joined by a line.  A closed curve is left as it is.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ag/ag_curve.h"
#include "ag/ag_entry.h"
#include "ag/ag_ops.h"
#include "ag/ag_trim.h"
#include "commands/edit_commands.h"
#include "commands/shapes.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "display/redraw.h"
#include "display/vec_math.h"
#include "display/viewport.h"
#include "edit_internal.h"
#include "shell/console.h"

double g_ChamferDistances[2] = {1.0, 1.0};

struct ChamferWork {
  WorkingCurve w[2];
  double normal[3];
  double L;
  double corner[3];
  AG_CURVE *result[2];
};

// Both distances asked, the second defaulting to the first.  Returns 1;
// 0 when cancelled.
static int32_t AskChamferDistances(int32_t askFirst) {
  if (askFirst && !AskDistance("First chamfer distance", &g_ChamferDistances[0])) return 0;
  g_ChamferDistances[1] = g_ChamferDistances[0];
  return AskDistance("Second chamfer distance", &g_ChamferDistances[1]);
}

static int32_t PickChamferCurve(const char *prompt, WorkingCurve *w) {
  for (;;) {
    char options[96];
    snprintf(options, sizeof options, "Distances=%g,%g", g_ChamferDistances[0], g_ChamferDistances[1]);
    GETOBJ go;
    const int32_t r = PickCurveWithOptions(prompt, options, w, &go);
    if (r == PICK_CANCEL) return 0;
    if (r == PICK_NUMBER) {
      g_ChamferDistances[0] = go.number;
      if (!AskChamferDistances(0)) return 0;
    } else if (r == PICK_OPTION) {
      if (!AskChamferDistances(1)) return 0;
    } else if (r == PICK_POINT) {
      return 1;
    }
  }
}

// The crossing of the working copies (or closed curves) nearest the picks
// by the sum of distances.  Returns 1; 0 when they do not cross.
static int32_t FindChamferCorner(ChamferWork *c) {
  AG_OB *a = c->w[0].work ? (AG_OB *)c->w[0].work : c->w[0].curve;
  AG_OB *b = c->w[1].work ? (AG_OB *)c->w[1].work : c->w[1].curve;
  double *pts = NULL;
  int32_t n = 0;
  IntersectCurveCurve(a, b, &pts, &n);
  double best = 0.0;
  for (int32_t i = 0; i < n; i++) {
    const double *p = pts + 3 * i;
    const double sum = PointDistance(p, c->w[0].pick) + PointDistance(p, c->w[1].pick);
    if (i > 0 && !(sum < best)) continue;
    best = sum;
    memcpy(c->corner, p, sizeof c->corner);
  }
  free(pts);
  return n > 0;
}

// The two pieces of c split at P (c consumed): pieces[0] before, [1] after.
// Returns the number of pieces: 1 when no split could be made (c whole).
static int32_t SplitAtPoint(AG_CURVE *c, const double P[3], AG_CURVE *pieces[2]) {
  pieces[0] = pieces[1] = NULL;
  AG_OB *list = NULL;
  if (ag_split_crv_at(c, P, NULL, &list) != 0 || !list) {
    if (list) ag_ob_delete(&list);
    pieces[0] = c;
    return 1;
  }
  AG_LIST *l = (AG_LIST *)list;
  AG_LINK *k = l->link0;
  int32_t n = 0;
  for (int i = 0; i < l->length && k && n < 2; i++, k = k->next) {
    pieces[n++] = (AG_CURVE *)k->ob;
    k->flag = 0;
    k->ob = NULL;
  }
  ag_ob_delete(&list);
  ag_ob_delete((AG_OB **)&c);
  return n;
}

// The open curve trimmed or lengthened to the corner, the part the pick
// lies on kept.
static AG_CURVE *ChamferTrimToCorner(const ChamferWork *c, int i) {
  const WorkingCurve *w = &c->w[i];
  AG_CURVE *cand = CandidateThroughPoint(w->curve, c->L, c->corner, NULL);
  if (!cand) return NULL;
  AG_CURVE *pieces[2];
  if (SplitAtPoint(cand, c->corner, pieces) < 2) return pieces[0];
  const int32_t first = PointIsOnAgCurve(w->pick, pieces[0]);
  ag_ob_delete((AG_OB **)&pieces[first ? 1 : 0]);
  return pieces[first ? 0 : 1];
}

// The result made to end at the corner and cut back by the distance.
static AG_CURVE *CutBack(const ChamferWork *c, AG_CURVE *r, double distance) {
  double S[3], E[3];
  ag_crv_end_pt(r, 0, S);
  ag_crv_end_pt(r, 1, E);
  if (PointDistance(S, c->corner) < PointDistance(E, c->corner)) {
    AG_OB *ob = r;
    ag_ob_flip(&ob);
    r = (AG_CURVE *)ob;
  }
  if (distance == 0.0) return r;
  AG_SPLINE *bs = NULL;
  if (ag_con_circle(c->corner, distance, c->normal, &bs) != 0 || !bs) return r;
  AG_CURVE *circle = ag_crv_from_bs(bs);
  if (!circle) {
    ag_ob_delete((AG_OB **)&bs);
    return r;
  }
  double *pts = NULL;
  int32_t n = 0;
  IntersectCurveCurve(r, circle, &pts, &n);
  ag_ob_delete((AG_OB **)&circle);
  if (n > 0) {
    AG_CURVE *pieces[2];
    if (SplitAtPoint(r, pts, pieces) == 2) ag_ob_delete((AG_OB **)&pieces[1]);
    r = pieces[0];
  }
  free(pts);
  return r;
}

static void FreeChamferWork(ChamferWork *c) {
  for (int i = 0; i < 2; i++) {
    FreeWorkingCopy(&c->w[i]);
    if (c->result[i]) ag_ob_delete((AG_OB **)&c->result[i]);
  }
}

// Works out both results.  Returns 1; 0 when any step fails.
static int32_t ComputeChamfer(ChamferWork *c) {
  c->L = WorkingExtensionLength(c->w[0].curve, c->w[1].curve);
  if (!(c->L > 0.0)) return 0;
  for (int i = 0; i < 2; i++)
    if (!AgCurveIsClosed(c->w[i].curve) && !MakeWorkingCopy(&c->w[i], c->L, 0)) return 0;
  if (!FindChamferCorner(c)) return 0;
  for (int i = 0; i < 2; i++) {
    if (AgCurveIsClosed(c->w[i].curve)) continue;
    c->result[i] = ChamferTrimToCorner(c, i);
    if (!c->result[i]) return 0;
    c->result[i] = CutBack(c, c->result[i], g_ChamferDistances[i]);
    if (!c->result[i]) return 0;
  }
  return 1;
}

int32_t ChamferCommand(void) {
  ChamferWork c;
  memset(&c, 0, sizeof c);
  if (!PickChamferCurve("Choose First Curve", &c.w[0])) return EndEditCommand(0);
  if (!PickChamferCurve("Choose Second Curve", &c.w[1])) return EndEditCommand(0);
  for (int i = 0; i < 2; i++)
    if (g_ChamferDistances[i] < 0.0) g_ChamferDistances[i] = 0.0;
  if (!CurvePairPlane(c.w[0].curve, c.w[1].curve, c.normal)) {
    ConsolePrint("Can't chamfer: curves are not coplanar.\n");
    return EndEditCommand(0);
  }
  if (AgCurveIsClosed(c.w[0].curve) && AgCurveIsClosed(c.w[1].curve)) {
    ConsolePrint("Can't do any chamfering between 2 closed curves.\n");
    return EndEditCommand(0);
  }
  if (!ComputeChamfer(&c)) {
    FreeChamferWork(&c);
    return EndEditCommand(0);
  }
  UnhighlightAllAgObjects();
  double ends[2][3];
  int32_t replaced = 0;
  for (int i = 0; i < 2; i++) {
    FreeWorkingCopy(&c.w[i]);
    if (!c.result[i]) continue;
    ag_crv_end_pt(c.result[i], 1, ends[i]);
    RemoveObjectFromModel(&c.w[i].curve);
    AddAgObject(c.result[i]);
    c.result[i] = NULL;
    replaced++;
  }
  if (replaced == 2) {
    double pts[6];
    memcpy(pts, ends[0], sizeof ends[0]);
    memcpy(pts + 3, ends[1], sizeof ends[1]);
    AddAgObject(AddLineCurve(pts));
  }
  RedrawAllViewports();
  FlushAllViewports();
  return 1;
}
