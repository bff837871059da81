// close_point.cpp: ClosePoint and its pruned search.  The box distance is
// a lower bound of the distance to anything inside the box, so once some
// face's exact distance is known every face whose box lies farther away is
// dropped unevaluated; the answer is the one an evaluation of every face
// would give.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "ag/ag_box.h"
#include "ag/ag_face_rebuild.h"
#include "ag/ag_invert.h"
#include "ag/ag_ops.h"
#include "ag/ag_tefx.h"
#include "ag/ag_topo.h"
#include "commands/close_point.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "display/objects.h"
#include "display/vec_math.h"
#include "document/layer.h"
#include "document/object.h"

static int32_t AppendFace(List *out, AG_FACE *face) {
  ClosePointCandidate c;
  memset(&c, 0, sizeof c);
  c.face = face;
  return ListAppend(out, &c);
}

int32_t CollectVisibleFaces(List *out) {
  InitList(out, (int32_t)sizeof(ClosePointCandidate), CLOSE_POINT_LIST_GROWTH);
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    if (ObjectLayerIsFrozen(h) || !ObjectLayerIsVisible(h)) continue;
    if ((int32_t)h->classId != AgObjectClassId) continue;
    AG_OB *ob = GetHeaderAgObject(h);
    if (!ob) continue;
    int32_t ok = 1;
    if (ag_type(ob) == AG_ID_FACE) {
      ok = AppendFace(out, (AG_FACE *)ob);
    } else if (ag_type(ob) == AG_ID_SHELL) {
      const int n = ag_ob_count(ob);
      for (int i = 0; ok && i < n; i++) {
        AG_OB *f = ag_ob_get(ob, i);
        if (f && ag_type(f) == AG_ID_FACE) ok = AppendFace(out, (AG_FACE *)f);
      }
    }
    if (!ok) {
      ListFree(out);
      return -1;
    }
  }
  return out->count;
}

int32_t ComputeFaceClosestPoint(ClosePointCandidate *c, const double P[3]) {
  double uv[2] = {0, 0};
  int found;
  if (ag_face_is_untrimmed(c->face) != 0) found = ag_pt_srf_param(c->face->srf, P, 0, uv) >= 0;
  else found = ag_face_closest_pt(c->face, P, uv) == 1;
  c->exact = 1;
  if (found && ag_eval2_0(uv[0], uv[1], (AG_OB *)c->face, c->closest) >= 0) {
    c->exactDistance = PointDistance(P, c->closest);
    return 1;
  }
  c->exactDistance = HUGE_VAL;
  return 0;
}

static int CompareDoubles(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

int CompareBoxDistance(const void *a, const void *b) {
  return CompareDoubles(((const ClosePointCandidate *)a)->boxDistance,
                        ((const ClosePointCandidate *)b)->boxDistance);
}

int CompareExactDistance(const void *a, const void *b) {
  return CompareDoubles(((const ClosePointCandidate *)a)->exactDistance,
                        ((const ClosePointCandidate *)b)->exactDistance);
}

// The box distance of every candidate (step 3); 0 when a face has no box
// (it is then never pruned).
static void SetBoxDistances(List *open, const double P[3]) {
  ClosePointCandidate *c = (ClosePointCandidate *)open->data;
  for (int32_t i = 0; i < open->count; i++) {
    c[i].exact = 0;
    c[i].boxDistance = 0;
    AG_MMBOX *box = ag_box((AG_OB *)c[i].face);
    if (!box) continue;
    BoundingBox b;
    b.valid = 1;
    memcpy(b.min, box->min, sizeof b.min);
    memcpy(b.max, box->max, sizeof b.max);
    double q[3];
    ClampPointToBox(&b, P, q);
    const double d = PointDistance(P, q);
    c[i].boxDistance = d < CLOSE_POINT_BOX_TOL ? 0.0 : d;
  }
}

// Moves the candidate into the done list at its place by exact distance
// (the list stays sorted, as re-sorting it would leave it).
static int32_t InsertDone(List *done, const ClosePointCandidate *c) {
  int32_t i = done->count;
  const ClosePointCandidate *d = (const ClosePointCandidate *)done->data;
  while (i > 0 && CompareExactDistance(&d[i - 1], c) > 0) i--;
  return ListInsertAt(done, c, i);
}

static int32_t Evaluate(ClosePointCandidate *c, const double P[3], List *evaluated) {
  ComputeFaceClosestPoint(c, P);
  return !evaluated || ListAppend(evaluated, &c->face);
}

int32_t ClosePointSearch(List *candidates, const double P[3], ClosePointCandidate *answer,
                         List *evaluated) {
  List *open = candidates;
  if (open->count <= 0) {
    ListFree(open);
    return 0;
  }
  SetBoxDistances(open, P);
  qsort(open->data, (size_t)open->count, sizeof(ClosePointCandidate), CompareBoxDistance);
  List done;
  InitList(&done, (int32_t)sizeof(ClosePointCandidate), CLOSE_POINT_LIST_GROWTH);
  ClosePointCandidate *c = (ClosePointCandidate *)open->data;
  int32_t ok = 1;
  // Every face whose box holds P, and in any case the nearest box.
  int32_t head = 0;
  while (ok && head < open->count && (head == 0 || c[head].boxDistance == 0.0)) {
    ok = Evaluate(&c[head], P, evaluated) && InsertDone(&done, &c[head]);
    head++;
  }
  // Then box by box while a box is not farther than the best point.
  while (ok && head < open->count) {
    const double best = ((const ClosePointCandidate *)done.data)[0].exactDistance;
    if (c[head].boxDistance > best) break;
    ok = Evaluate(&c[head], P, evaluated) && InsertDone(&done, &c[head]);
    head++;
  }
  ListFree(open);
  int32_t found = 0;
  if (ok && done.count > 0) {
    const ClosePointCandidate *best = (const ClosePointCandidate *)done.data;
    if (isfinite(best->exactDistance)) {
      *answer = *best;
      found = 1;
    }
  }
  ListFree(&done);
  return found;
}

int32_t ClosePointCommand(void) {
  GETPOINT gp;
  InitGetPoint(&gp);
  if (GetPoint(&gp) != PICK_POINT) return 0;
  List open;
  if (CollectVisibleFaces(&open) <= 0) {
    ListFree(&open);
    return 0;
  }
  ClosePointCandidate best;
  if (!ClosePointSearch(&open, gp.point, &best, NULL)) return 0;
  ObjectHeader *h = NewPointHeader(best.closest);
  if (!h) return 0;
  AddObjectToDocument(h);
  return 1;
}
