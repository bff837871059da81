// split_commands.cpp: Split, and the splitters it shares with Trim and the
// text outlines: a curve cut at its crossings with cutters, at picked
// points and at parameters; a face cut along curves (composite curves
// handed over piece by piece), surfaces, faces and shells; a closed solid
// cut by a face or shell.  Split prints nothing: what cannot be split is
// left as it was.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "ag/ag_bool.h"
#include "ag/ag_box.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_curve.h"
#include "ag/ag_entry.h"
#include "ag/ag_ops.h"
#include "ag/ag_run.h"
#include "ag/ag_split_ob.h"
#include "ag/ag_topo.h"
#include "ag/ag_trim.h"
#include "commands/edit_commands.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "display/redraw.h"
#include "display/viewport.h"
#include "shell/list.h"

// Parameters of one curve grow by this many.
static constexpr int32_t kParameterGrowth = 10;

// ---- Cutter lists ----

// The spline's control point i as a plain point.
static void SplineControlPoint(const AG_SPLINE *bs, const AG_CNODE *node, double P[3]) {
  const double w = bs->rat == -1 ? node->Pw[bs->dim] : 1.0;
  for (int i = 0; i < 3; i++) P[i] = i < bs->dim ? node->Pw[i] / w : 0.0;
}

// One owned cutter in the list; the object is deleted when it cannot go in.
static int32_t AddOwnedCutter(AG_LIST *cutters, AG_OB *ob) {
  if (!ob) return -1;
  if (ag_list_add(cutters, ob, 1) == 0) return 0;
  ag_ob_delete(&ob);
  return -1;
}

// A polyline piece: one straight line curve per span.
static int32_t AddPolylineSpans(AG_LIST *cutters, const AG_SPLINE *bs) {
  const AG_CNODE *node = bs->node0;
  for (int i = 0; i < bs->n && node && node->next; i++, node = node->next) {
    double P0[3], P1[3];
    SplineControlPoint(bs, node, P0);
    SplineControlPoint(bs, node->next, P1);
    AG_SPLINE *line = ag_bld_line_bs(P0, P1, 3);
    if (AddOwnedCutter(cutters, line ? ag_crv_from_bs(line) : NULL) != 0) return -1;
  }
  return 0;
}

int32_t AddCutterPieces(AG_LIST *cutters, AG_OB *ob) {
  if (!cutters || !ob) return -1;
  if (ag_type(ob) != AG_ID_CURVE) return ag_list_add(cutters, ob, 0) == 0 ? 0 : -1;
  const AG_CURVE *crv = (const AG_CURVE *)ob;
  const AG_SPLINE *bs = crv->bs0;
  for (int i = 0; i < crv->nbs && bs; i++, bs = bs->next) {
    if (bs->m == 1 && bs->n >= 2) {
      if (AddPolylineSpans(cutters, bs) != 0) return -1;
      continue;
    }
    AG_SPLINE *copy = ag_bs_copy(bs, NULL, NULL);
    if (AddOwnedCutter(cutters, copy ? ag_crv_from_bs(copy) : NULL) != 0) return -1;
  }
  return 0;
}

// ---- Faces ----

int32_t SplitFaceWithObject(AG_OB *face, AG_OB *cutter, AG_LIST **result) {
  if (!result) return -1;
  *result = NULL;
  const int r = ag_cut_face_by_ob(face, cutter, result);
  if (r < 0) {
    if (*result) ag_ob_delete((AG_OB **)result);
    return r;
  }
  return 0;
}

int32_t SplitFaceByObjects(AG_OB *face, AG_OB *cutters, AG_LIST **result) {
  if (!result) return -1;
  *result = NULL;
  AG_LIST *list = (AG_LIST *)ag_ob_new(AG_ID_LIST);
  if (!list) return -1;
  int32_t ok = 0;
  if (cutters && ag_type(cutters) == AG_ID_LIST) {
    AG_LIST *in = (AG_LIST *)cutters;
    AG_LINK *k = in->link0;
    for (int i = 0; i < in->length && k && ok == 0; i++, k = k->next) ok = AddCutterPieces(list, k->ob);
  } else {
    ok = AddCutterPieces(list, cutters);
  }
  int r = -1;
  if (ok == 0) r = ag_face_split_by_ob(face, list, result);
  AG_OB *l = list;
  ag_ob_delete(&l);
  if (r < 0 && *result) ag_ob_delete((AG_OB **)result);
  return r;
}

// ---- Curves ----

// The parameter of the curve's foot of P appended.  Returns 0 when memory
// fails, else 1 (a point that does not project adds nothing).
static int32_t AppendFootParameter(AG_OB *curve, const double P[3], List *out) {
  double t;
  if (ag_pt_crv_param(curve, P, 0, &t) < 0) return 1;
  return ListAppend(out, &t);
}

int32_t CollectCurveCuts(AG_OB *curve, AG_OB *const *cutters, int32_t cutterCount,
                         const double (*points)[3], int32_t pointCount, const double *params,
                         int32_t paramCount, List *out) {
  InitList(out, sizeof(double), kParameterGrowth);
  int32_t ok = 1;
  for (int32_t i = 0; ok && i < cutterCount; i++) {
    if (!cutters[i] || cutters[i] == curve) continue;
    int n = 0;
    double *pts = NULL;
    AG_OB *crvs = NULL;
    ag_isect_obs(cutters[i], curve, &n, &pts, &crvs);
    for (int j = 0; ok && pts && j < n; j++) ok = AppendFootParameter(curve, pts + 3 * j, out);
    if (pts) ag_mem_free(&pts);
    if (crvs) ag_ob_delete(&crvs);
  }
  for (int32_t i = 0; ok && i < pointCount; i++) ok = AppendFootParameter(curve, points[i], out);
  for (int32_t i = 0; ok && i < paramCount; i++) ok = ListAppend(out, &params[i]);
  if (!ok) {
    ListFree(out);
    return 0;
  }
  double *v = (double *)out->data;
  if (out->count < 1) return 1;
  qsort(v, (size_t)out->count, sizeof(double), CompareDoubles);
  CleanCurveParameters(v, &out->count, curve);
  // A closed curve's two domain ends are one point: a cut found at both
  // would give an empty piece.
  double d[2];
  if (out->count >= 2 && AgCurveIsClosed(curve) && ag_domain(curve, d) >= 0 && v[0] == d[0] &&
      v[out->count - 1] == d[1])
    out->count--;
  return 1;
}

// Moves a piece into the list (owned).  Returns 1; 0 when it cannot go in
// (the piece is deleted).
static int32_t KeepPiece(AG_LIST *list, AG_CURVE *piece) {
  if (!piece) return 1;
  AG_OB *ob = piece;
  if (ag_list_add(list, ob, 1) == 0) return 1;
  ag_ob_delete(&ob);
  return 0;
}

// Cuts crv at the parameters in increasing order into the list; a closed
// curve's piece before the first cut joins the piece after the last.
static int32_t CutCurveIntoList(AG_CURVE *crv, const double *v, int32_t n, int32_t closed,
                                AG_LIST *list) {
  AG_CURVE *seam = NULL;
  int32_t ok = 1;
  for (int32_t i = 0; ok && i < n; i++) {
    AG_CURVE *before = ag_crv_split(crv, v[i]);
    if (before == crv) break;  // at the domain end: nothing after it
    if (!before) continue;     // at the start: no piece before it
    if (closed && i == 0) seam = before;
    else ok = KeepPiece(list, before);
  }
  if (!ok) {
    if (seam) ag_ob_delete((AG_OB **)&seam);
    ag_ob_delete((AG_OB **)&crv);
    return 0;
  }
  if (closed && seam) {
    crv = ag_crv_concat(crv, seam);
    ag_ob_delete((AG_OB **)&seam);
    ag_crv_set_start(0.0, crv);
  }
  return KeepPiece(list, crv);
}

AG_LIST *SplitCurveAtCuts(AG_OB *curve, AG_OB *const *cutters, int32_t cutterCount,
                          const double (*points)[3], int32_t pointCount, const double *params,
                          int32_t paramCount) {
  if (!curve || (ag_type(curve) != AG_ID_CURVE && ag_type(curve) != AG_ID_SPLINE)) return NULL;
  List cuts;
  if (!CollectCurveCuts(curve, cutters, cutterCount, points, pointCount, params, paramCount, &cuts))
    return NULL;
  const int32_t closed = AgCurveIsClosed(curve);
  AG_CURVE *crv = NULL;
  AG_LIST *list = NULL;
  if (cuts.count >= 1 && !(closed && cuts.count < 2) && ag_ob_to_crv(curve, &crv) == 0 && crv)
    list = (AG_LIST *)ag_ob_new(AG_ID_LIST);
  if (list && !CutCurveIntoList(crv, (const double *)cuts.data, cuts.count, closed, list))
    ag_ob_delete((AG_OB **)&list);
  else if (!list && crv)
    ag_ob_delete((AG_OB **)&crv);
  ListFree(&cuts);
  // One piece is the curve itself: nothing was cut.
  if (list && list->length < 2) ag_ob_delete((AG_OB **)&list);
  return list;
}

// ---- The command ----

// Every member of the list taken out and added to the model (the list is
// deleted).  Returns the number added.
static int32_t AddListMembers(AG_LIST **list) {
  int32_t added = 0;
  AG_LINK *k = (*list)->link0;
  for (int i = 0; i < (*list)->length && k; i++, k = k->next) {
    AG_OB *ob = k->ob;
    k->flag = 0;
    k->ob = NULL;
    if (ob && AddAgObject(ob)) added++;
  }
  ag_ob_delete((AG_OB **)list);
  return added;
}

static int32_t EndSplit(int32_t result, int32_t redraw) {
  UnhighlightAllAgObjects();
  if (redraw) RedrawAllViewports();
  FlushAllViewports();
  return result;
}

// The cutting objects and split points of a curve or face.
struct SplitCuts {
  AG_OB *cutters[SPLIT_MAX_CUTTERS];
  int32_t cutterCount;
  double params[SPLIT_MAX_POINTS];
  int32_t paramCount;
};

// Collects cutters (and for a curve, points) until Enter, or until either
// collection is full.  Returns 1; 0 when cancelled.
static int32_t CollectSplitCuts(AG_OB *target, SplitCuts *c) {
  const int32_t isCurve = ag_type(target) == AG_ID_CURVE;
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Choose cutting objects";
  go.objects = (void **)c->cutters;
  go.max_count = SPLIT_MAX_CUTTERS;
  go.options = isCurve ? "Point" : NULL;
  for (;;) {
    go.min_count = c->paramCount > 0 ? 0 : 1;
    const int32_t r = GetObjects(&go);
    c->cutterCount = go.count;
    if (r == PICK_CANCEL) return 0;
    if (r == PICK_POINT) return 1;
    if (r != PICK_OPTION) continue;
    GETPOINT gp;
    InitGetPoint(&gp);
    gp.prompt = "Choose a point to split the curve";
    gp.mode = GP_MODE_OBJECT;
    gp.object = target;
    if (GetPoint(&gp) != PICK_POINT) return 0;
    c->params[c->paramCount++] = gp.curve_t;
    if (c->paramCount >= SPLIT_MAX_POINTS) return 1;
  }
}

// ---- Shells ----

// 1 when every member of the list is a closed shell.
static int32_t AllClosedShells(const AG_LIST *list) {
  const AG_LINK *k = list->link0;
  for (int i = 0; i < list->length && k; i++, k = k->next)
    if (ag_type(k->ob) != AG_ID_SHELL || ((const AG_SHELL *)k->ob)->outer == 0) return 0;
  return 1;
}

// The closed solid on one side of a face cutter: the face swept along its
// normal at the middle of its domain past the shell's box.  Null when it
// cannot be made.
static AG_OB *CutterSlab(AG_OB *shell, AG_OB *face) {
  double d[4], N[3];
  const AG_MMBOX *a = ag_box(shell), *b = ag_box(face);
  if (!a || !b || !a->min || !b->min || ag_domain(face, d) < 0) return NULL;
  if (ag_eval2_nrm(0.5 * (d[0] + d[2]), 0.5 * (d[1] + d[3]), face, 1, N) < 0) return NULL;
  double s = 0.0;
  for (int i = 0; i < 3; i++) {
    const double lo = fmin(a->min[i], b->min[i]), hi = fmax(a->max[i], b->max[i]);
    s += (hi - lo) * (hi - lo);
  }
  const double L = 2.0 * sqrt(s);
  const double V[3] = {N[0] * L, N[1] * L, N[2] * L};
  AG_SHELL *slab = NULL;
  if (ag_face_from_ob_dir(face, V, &slab) != 0 && slab) ag_ob_delete((AG_OB **)&slab);
  return slab;
}

// A closed shell's two closed pieces on either side of the cutter: the
// intersection with, and the difference from, the cutter's solid (the
// cutter itself when it is a closed shell, else the slab a face sweeps).
static AG_LIST *ClosedShellPieces(AG_OB *shell, AG_OB *cutter) {
  const int32_t closedCutter = ag_type(cutter) == AG_ID_SHELL && ((AG_SHELL *)cutter)->outer != 0;
  AG_OB *solid = closedCutter ? cutter : CutterSlab(shell, cutter);
  if (!solid) return NULL;
  AG_OB *inside = NULL, *outside = NULL;
  AG_LIST *list = NULL;
  if (ag_bool_intersect(shell, solid, &inside) == 0 && ag_bool_difference(shell, solid, &outside) == 0 &&
      inside && outside && ag_type(inside) == AG_ID_SHELL && ag_type(outside) == AG_ID_SHELL)
    list = (AG_LIST *)ag_ob_new(AG_ID_LIST);
  if (list && ag_list_add(list, outside, 1) == 0) outside = NULL;
  if (list && ag_list_add(list, inside, 1) == 0) inside = NULL;
  if (inside) ag_ob_delete(&inside);
  if (outside) ag_ob_delete(&outside);
  if (list && list->length != 2) ag_ob_delete((AG_OB **)&list);
  if (!closedCutter) ag_ob_delete(&solid);
  return list;
}

int32_t CutShell(AG_OB *shell, AG_OB *cutter, AG_LIST **pieces) {
  *pieces = NULL;
  const int r = ag_cut_ob(shell, cutter, pieces);
  const int32_t cut = r >= 0 && *pieces && (*pieces)->length >= 1;
  if (!cut && *pieces) ag_ob_delete((AG_OB **)pieces);
  const int32_t closed = ag_type(shell) == AG_ID_SHELL && ((AG_SHELL *)shell)->outer != 0;
  const int32_t closedCutter = ag_type(cutter) == AG_ID_SHELL && ((AG_SHELL *)cutter)->outer != 0;
  if (cut && (!closed || AllClosedShells(*pieces))) return 0;
  // A face that does not cut the solid through leaves it whole; a closed
  // cutter is tried by the booleans even where the sections fail.
  if (!closed || (!cut && !closedCutter)) return r < 0 ? r : -1;
  // The sections are open where the cutter passed: the pieces of a solid
  // must be solids, so they come from the booleans instead.
  if (*pieces) ag_ob_delete((AG_OB **)pieces);
  *pieces = ClosedShellPieces(shell, cutter);
  return *pieces ? 0 : (r < 0 ? r : -1);
}

// A shell cut by one face or shell.
static int32_t SplitShell(AG_OB *shell) {
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Choose a cutting object";
  go.kinds = GO_KIND_FACE | GO_KIND_SHELL;
  if (GetObj(&go) != PICK_POINT || !go.picked) return EndSplit(0, 0);
  AG_LIST *pieces = NULL;
  if (CutShell(shell, (AG_OB *)go.picked, &pieces) != 0) return EndSplit(0, 0);
  UnhighlightAllAgObjects();
  AddListMembers(&pieces);
  RemoveObjectFromModel(&shell);
  return EndSplit(1, 1);
}

// A face split along every cutter but itself.
static void SplitFace(AG_OB *face, const SplitCuts *c) {
  AG_LIST *cutters = (AG_LIST *)ag_ob_new(AG_ID_LIST);
  if (!cutters) return;
  for (int32_t i = 0; i < c->cutterCount; i++)
    if (c->cutters[i] != face) ag_list_add(cutters, c->cutters[i], 0);
  AG_LIST *pieces = NULL;
  if (cutters->length > 0 && SplitFaceByObjects(face, cutters, &pieces) >= 0 && pieces &&
      ag_type(pieces) == AG_ID_LIST) {
    UnhighlightAllAgObjects();
    AddListMembers(&pieces);
    RemoveObjectFromModel(&face);
  }
  if (pieces) ag_ob_delete((AG_OB **)&pieces);
  ag_ob_delete((AG_OB **)&cutters);
}

int32_t SplitCommand(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Choose object to split";
  go.attributes = GO_WHOLE_OBJECT;
  if (GetObj(&go) != PICK_POINT || !go.picked) return 0;
  AG_OB *target = (AG_OB *)go.picked;
  if (ag_type(target) == AG_ID_SHELL) return SplitShell(target);
  SplitCuts *c = (SplitCuts *)calloc(1, sizeof *c);
  if (!c) return EndSplit(0, 0);
  if (!CollectSplitCuts(target, c)) {
    free(c);
    return EndSplit(0, 0);
  }
  if (ag_type(target) == AG_ID_CURVE) {
    AG_LIST *pieces = SplitCurveAtCuts(target, c->cutters, c->cutterCount, NULL, 0, c->params,
                                       c->paramCount);
    if (pieces) {
      UnhighlightAllAgObjects();
      AddListMembers(&pieces);
      RemoveObjectFromModel(&target);
    }
  } else if (ag_type(target) == AG_ID_FACE) {
    SplitFace(target, c);
  }
  free(c);
  return EndSplit(1, 1);
}
