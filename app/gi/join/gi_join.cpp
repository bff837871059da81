// gi_join.cpp: the join command: curves chained end to end into one curve
// (closed when its ends come together), or faces and shells sewn into one
// shell by the kernel's join.  The picked inputs are replaced by the
// result; nothing changes when nothing was joined.
#include <math.h>
#include <string.h>

#include "af/af.h"
#include "ag/ag_curve.h"
#include "ag/ag_entry.h"
#include "ag/ag_join_sh.h"
#include "ag/ag_knot.h"
#include "ag/ag_ops.h"
#include "ag/ag_run.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "gi/gi_frame.h"
#include "gi/gi_join.h"
#include "gi/gi_services.h"

// ag_join's answer for a pair of kinds it does not join.
static const int32_t AG_JOIN_PAIR_UNJOINABLE = -3;

// The start and end points of a curve's domain.  0; -1 when it has none or
// cannot be evaluated there.
static int32_t CurveEnds(AG_OB *crv, double S[3], double E[3]) {
  double d[2];
  if (ag_domain(crv, d) < 0) return -1;
  if (ag_eval1_0(d[0], crv, S) < 0 || ag_eval1_0(d[1], crv, E) < 0) return -1;
  return 0;
}

// The node of a spline's first (last) control point.
static AG_CNODE *EndNode(AG_SPLINE *bs, int32_t atEnd) {
  AG_CNODE *n = bs->node0;
  if (atEnd)
    while (n && n->next) n = n->next;
  return n;
}

// Clamps the spline at one end and moves that end's control point to P;
// every other control point stays where it is.
static void MoveSplineEnd(AG_SPLINE *bs, int32_t atEnd, const double P[3]) {
  ag_bs_clamp(bs, atEnd ? 1 : -1);
  AG_CNODE *n = EndNode(bs, atEnd);
  if (!n || !n->Pw) return;
  // A homogeneous point carries its coordinates times its weight.
  const double w = bs->rat == -1 ? n->Pw[bs->dim] : 1.0;
  for (int i = 0; i < 3 && i < bs->dim; i++) n->Pw[i] = P[i] * w;
  ag_bs_changed(bs);
}

static void Midpoint(const double A[3], const double B[3], double M[3]) {
  for (int i = 0; i < 3; i++) M[i] = 0.5 * (A[i] + B[i]);
}

// Closes the running curve: both ends moved to the midpoint of S and E.
static void CloseCurve(AG_CURVE *crv, const double S[3], const double E[3]) {
  double M[3];
  Midpoint(S, E, M);
  MoveSplineEnd(crv->bs0, 0, M);
  MoveSplineEnd(crv->bs0->prev, 1, M);
  crv->form = 1;
  ag_crv_changed(crv);
}

static int32_t PickedBefore(const GI_PickRecord *rec, AG_OB *ob) {
  for (int32_t i = 0; i < rec->count; i++)
    if (rec->objects[i] == ob) return 1;
  return 0;
}

// Asks whether to go on across a gap of the message's kind.  The answer's
// code: 0 with *yes.
static int32_t AskAboutGap(const char *message, double gap, const char *question, int32_t *yes) {
  GI_Printf(message, gap);
  *yes = 1;
  return GI_AskYesNo(question, 1, yes);
}

// The new curve nc appended to the running curve where the chosen ends
// meet (both moved to their midpoint); nc is emptied and deleted.
static void AppendCurve(AG_CURVE *crv, int32_t runningAtStart, AG_CURVE **nc, int32_t newAtEnd,
                        const double A[3], const double B[3]) {
  double M[3];
  Midpoint(A, B, M);
  if (runningAtStart) ag_crv_reverse(crv);
  if (newAtEnd) ag_crv_reverse(*nc);
  MoveSplineEnd(crv->bs0->prev, 1, M);
  MoveSplineEnd((*nc)->bs0, 0, M);
  AG_SPLINE *pieces = (*nc)->bs0;
  (*nc)->bs0 = (*nc)->bs = NULL;
  (*nc)->nbs = 0;
  ag_crv_add_bs(crv, pieces);
  ag_crv_changed(crv);
  ag_db_crv(nc);
}

int32_t GI_JoinCurves(GI_PickRecord *rec, AG_CURVE **out) {
  if (!rec || !out || rec->count < 1) return -1;
  *out = NULL;
  const double T = GI_DistanceTolerance();
  AG_CURVE *crv = NULL;
  if (ag_ob_to_crv(rec->objects[0], &crv) != 0 || !crv || !crv->bs0) {
    if (crv) ag_db_crv(&crv);
    return -1;
  }
  if (crv->form > 0) {
    GI_Printf("error - Closed curve found.");
    ag_db_crv(&crv);
    return -1;
  }
  GI_HighlightObject(rec->objects[0]);
  for (;;) {
    double S[3], E[3];
    if (CurveEnds(crv, S, E) != 0) {
      ag_db_crv(&crv);
      return -1;
    }
    const double g = AF_Distance(3, S, E);
    int32_t close = g <= GI_JOIN_EPSILON;
    if (!close && g <= T) {
      int32_t yes = 1;
      const int32_t r = AskAboutGap("The distance between the ends of the curve is %g.", g,
                                    "Do you want this curve to be a closed loop?", &yes);
      if (r != 0) {
        ag_db_crv(&crv);
        return r;
      }
      close = yes;
    }
    if (close) {
      CloseCurve(crv, S, E);
      *out = crv;
      return 0;
    }
    // The record is full: the chain ends here (its closing was offered).
    if (rec->count >= GI_PICK_RECORD_MAX) break;
    // Picks until one curve joins, Enter or a cancel.
    int32_t joined = 0;
    while (!joined) {
      GETOBJ go;
      InitGetObj(&go);
      go.kinds = 1 | 2;
      go.attributes = FILTER_CURVE_OPEN;
      go.flags |= GP_ENTER | GO_ALLOW_SELECTED | GO_KEEP_SELECTION;
      const int32_t r = GetObj(&go);
      if (r == PICK_ENTER) {
        *out = crv;
        return 0;
      }
      if (r != PICK_POINT) {
        ag_db_crv(&crv);
        return -1;
      }
      AG_OB *ob = (AG_OB *)go.picked;
      if (PickedBefore(rec, ob)) {
        GI_Printf("You already selected this curve.");
        continue;
      }
      rec->objects[rec->count] = ob;
      GI_HighlightObject(ob);
      AG_CURVE *nc = NULL;
      double S2[3], E2[3];
      if (ag_ob_to_crv(ob, &nc) != 0 || !nc || !nc->bs0 || CurveEnds(nc, S2, E2) != 0) {
        if (nc) ag_db_crv(&nc);
        GI_Printf("Unable to join this curve.");
        GI_UnhighlightObject(ob);
        continue;
      }
      // The closest pair of ends; a later pair wins only when strictly
      // closer.
      const double *pairs[4][2] = {{S, S2}, {E, S2}, {S, E2}, {E, E2}};
      int32_t best = 0;
      double d = AF_Distance(3, S, S2);
      for (int32_t i = 1; i < 4; i++) {
        const double di = AF_Distance(3, pairs[i][0], pairs[i][1]);
        if (di < d) {
          d = di;
          best = i;
        }
      }
      if (d > T) {
        int32_t yes = 1;
        const int32_t q = AskAboutGap("The distance between the closest ends is %g.", d,
                                      "Do you want to join these curves?", &yes);
        if (q != 0) {
          ag_db_crv(&nc);
          ag_db_crv(&crv);
          return q;
        }
        if (!yes) {
          ag_db_crv(&nc);
          GI_UnhighlightObject(ob);
          continue;
        }
      }
      rec->count++;
      AppendCurve(crv, best == 0 || best == 2, &nc, best >= 2, pairs[best][0], pairs[best][1]);
      joined = 1;
    }
  }
  *out = crv;
  return 0;
}

static int32_t SurfaceLike(AG_OB *ob) {
  const int type = ag_type(ob);
  if (type == AG_ID_SHELL) return ag_ob_count(ob) == 1;
  return type == AG_ID_FACE || type == AG_ID_SURFACE;
}

// The kernel's join; two faces, which its table of pairs leaves out, are
// sewn as a face onto a shell of the other.
static int32_t JoinFaceLike(AG_OB *a, AG_OB *b, AG_OB **out) {
  const int32_t rc = ag_join(a, b, out);
  if (rc != AG_JOIN_PAIR_UNJOINABLE || !SurfaceLike(a) || !SurfaceLike(b)) return rc;
  AG_SHELL *sh = NULL;
  const int32_t r = ag_join_face_sh(b, a, &sh);
  *out = sh;
  return r;
}

int32_t GI_JoinFacesAndShells(GI_PickRecord *rec, AG_OB **out) {
  if (!rec || !out || rec->count < 1) return -1;
  *out = NULL;
  AG_OB *first = rec->objects[0];
  AG_OB *result = first;
  GI_HighlightObject(first);
  int32_t r = PICK_ENTER;
  while (rec->count < GI_PICK_RECORD_MAX) {
    GETOBJ go;
    InitGetObj(&go);
    go.prompt = "Select face or shell";
    go.kinds = GO_KIND_FACE | GO_KIND_SHELL;
    go.attributes = FILTER_FACE_NOT_CLOSED | FILTER_SHELL_OPEN;
    go.flags |= GP_ENTER | GO_KEEP_SELECTION;
    r = GetObj(&go);
    if (r != PICK_POINT) break;
    AG_OB *ob = (AG_OB *)go.picked;
    GI_HighlightObject(ob);
    AG_OB *joined = NULL;
    if (JoinFaceLike(result, ob, &joined) != 0 || !joined) {
      if (joined) ag_ob_delete(&joined);
      GI_Printf("Can't join that object.");
      GI_UnhighlightObject(ob);
      continue;
    }
    if (result != first) ag_ob_delete(&result);
    result = joined;
    rec->objects[rec->count++] = ob;
  }
  if (r == PICK_CANCEL) {
    if (result != first) ag_ob_delete(&result);
    return PICK_CANCEL;
  }
  if (result == first) return r == PICK_POINT ? GI_FAIL : r;
  *out = result;
  return 0;
}

int32_t GI_JoinCommand(void) {
  GI_BeginAction();
  GETOBJ go;
  InitGetObj(&go);
  go.attributes = FILTER_CURVE_OPEN | FILTER_FACE_NOT_CLOSED | FILTER_SHELL_OPEN;
  GI_PickRecord rec;
  memset(&rec, 0, sizeof rec);
  AG_OB *result = NULL;
  if (GetObj(&go) == PICK_POINT) {
    rec.objects[0] = (AG_OB *)go.picked;
    rec.count = 1;
    switch (ag_type(rec.objects[0])) {
      case AG_ID_SPLINE:
      case AG_ID_CURVE:
      case AG_ID_TEDGE: {
        AG_CURVE *crv = NULL;
        if (GI_JoinCurves(&rec, &crv) == 0) result = crv;
        break;
      }
      case AG_ID_SURFACE:
      case AG_ID_FACE:
      case AG_ID_SHELL:
        GI_JoinFacesAndShells(&rec, &result);
        break;
      default:
        GI_Printf("Unable to join this type of object");
        break;
    }
  }
  if (!result) {
    GI_Printf("*Cancel*");
    GI_EndAction();
    return 0;
  }
  GI_CopyAttributes(rec.objects[0], NULL);
  GI_DeleteObjects(rec.count, rec.objects);
  GI_AddObject(&result, 0);
  GI_EndAction();
  return 1;
}
