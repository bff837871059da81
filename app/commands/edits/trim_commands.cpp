// trim_commands.cpp: Trim, which cuts away the part of a curve, face or
// closed solid under the pick by cutting objects chosen first.  The pieces
// that remain replace the object; whatever cannot be trimmed stays as it
// was, with one message for a face cut into other than two pieces.
#include <string.h>

#include "ag/ag_crv_build.h"
#include "ag/ag_curve.h"
#include "ag/ag_entry.h"
#include "ag/ag_invert.h"
#include "ag/ag_ops.h"
#include "ag/ag_tefx.h"
#include "ag/ag_topo.h"
#include "ag/ag_topo_ops.h"
#include "commands/edit_commands.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "display/redraw.h"
#include "display/viewport.h"
#include "shell/console.h"
#include "shell/list.h"

// The piece of the curve from a to b, or null.
static AG_CURVE *CurvePiece(AG_OB *curve, double a, double b) {
  AG_CURVE *piece = NULL;
  if (ag_trim_crv_t(curve, NULL, NULL, a, b, &piece) != 0 && piece) ag_ob_delete((AG_OB **)&piece);
  return piece;
}

// The kept pieces replace the curve (nothing when none was made).
static void ReplaceCurveByPieces(AG_OB *curve, AG_CURVE *pieces[2]) {
  if (!pieces[0] && !pieces[1]) return;
  for (int i = 0; i < 2; i++)
    if (pieces[i]) AddAgObject(pieces[i]);
  RemoveObjectFromModel(&curve);
  RedrawAllViewports();
  FlushAllViewports();
}

void TrimCurve(AG_OB *curve, const double pick[3], AG_OB *const *cutters, int32_t cutterCount) {
  double t, d[2];
  if (ag_pt_crv_param(curve, pick, 0, &t) < 0 || ag_domain(curve, d) < 0) return;
  List cuts;
  if (!CollectCurveCuts(curve, cutters, cutterCount, NULL, 0, NULL, 0, &cuts)) return;
  const double *p = (const double *)cuts.data;
  const int32_t n = cuts.count;
  const int32_t closed = AgCurveIsClosed(curve);
  AG_CURVE *pieces[2] = {NULL, NULL};
  if (n >= 1 && !(closed && n < 2)) {
    if (t < p[0] || t > p[n - 1]) {
      if (closed) pieces[0] = CurvePiece(curve, p[0], p[n - 1]);
      else if (t < p[0]) pieces[0] = p[0] < d[1] ? CurvePiece(curve, p[0], d[1]) : NULL;
      else pieces[0] = p[n - 1] > d[0] ? CurvePiece(curve, d[0], p[n - 1]) : NULL;
    } else {
      int32_t k = 0;
      while (k + 2 < n && !(p[k] <= t && t <= p[k + 1])) k++;
      if (p[k] != d[0]) pieces[0] = CurvePiece(curve, d[0], p[k]);
      if (p[k + 1] != d[1]) pieces[1] = CurvePiece(curve, p[k + 1], d[1]);
      if (closed && pieces[0] && pieces[1]) {
        // One arc across the seam: the piece after the cut, then the one
        // before.
        AG_CURVE *joined = ag_crv_join_ends(&pieces[1], &pieces[0]);
        if (!joined) {
          for (int i = 0; i < 2; i++)
            if (pieces[i]) ag_ob_delete((AG_OB **)&pieces[i]);
        } else {
          ag_crv_set_start(0.0, joined);
          pieces[0] = joined;
          pieces[1] = NULL;
        }
      } else if (closed && (pieces[0] || pieces[1])) {
        AG_CURVE *only = pieces[0] ? pieces[0] : pieces[1];
        ag_crv_set_start(0.0, only);
      }
    }
  }
  ListFree(&cuts);
  ReplaceCurveByPieces(curve, pieces);
}

// The pick's parameters on the face's surface and whether they lie inside
// it.  Returns 1 inside, 0 outside, -1 when they cannot be found.
static int32_t PickInsideFace(AG_FACE *face, const double pick[3]) {
  double uv[2], P[3];
  if (!face || ag_pt_srf_param(face->srf, pick, 0, uv) < 0) return -1;
  if (ag_eval2_0(uv[0], uv[1], face->srf, P) < 0) return -1;
  // A pick on the piece's own boundary (a click lands on the edges that
  // are drawn) lies on that piece.
  int onBoundary = 0;
  return ag_pt_in_face(face, uv[0], uv[1], &onBoundary) != 0 ? 1 : 0;
}

void TrimFace(AG_OB *face, const double pick[3], AG_OB *const *cutters, int32_t cutterCount) {
  AG_LIST *list = (AG_LIST *)ag_ob_new(AG_ID_LIST);
  if (!list) return;
  for (int32_t i = 0; i < cutterCount; i++)
    if (cutters[i] && cutters[i] != face) ag_list_add(list, cutters[i], 0);
  AG_LIST *pieces = NULL;
  const int32_t r = list->length > 0 ? SplitFaceByObjects(face, list, &pieces) : -1;
  ag_ob_delete((AG_OB **)&list);
  if (r < 0 || !pieces) return;
  set_list_ownership(pieces);
  if (pieces->length != 2) {
    ConsolePrint("Can only trim a surface that gets split into 2 parts.\nThis surface was split into %d parts.\n",
                 pieces->length);
    ag_ob_delete((AG_OB **)&pieces);
    return;
  }
  AG_LINK *k0 = pieces->link0, *k1 = k0->next;
  const int32_t in0 = PickInsideFace((AG_FACE *)k0->ob, pick);
  const int32_t in1 = PickInsideFace((AG_FACE *)k1->ob, pick);
  if (in0 >= 0 && in1 >= 0 && in0 != in1) {
    AG_LINK *kept = in0 ? k1 : k0;
    AG_OB *other = kept->ob;
    kept->flag = 0;
    kept->ob = NULL;
    RemoveObjectFromModel(&face);
    AddAgObject(other);
    RedrawAllViewports();
    FlushAllViewports();
  }
  ag_ob_delete((AG_OB **)&pieces);
}

void TrimShell(AG_OB *shell, const double pick[3], AG_OB *const *cutters, int32_t cutterCount) {
  AG_OB *cutter = NULL;
  int32_t others = 0;
  for (int32_t i = 0; i < cutterCount; i++)
    if (cutters[i] && cutters[i] != shell) {
      cutter = cutters[i];
      others++;
    }
  if (others != 1 || (ag_type(cutter) != AG_ID_FACE && ag_type(cutter) != AG_ID_SHELL)) return;
  AG_LIST *pieces = NULL;
  if (CutShell(shell, cutter, &pieces) != 0) return;
  set_list_ownership(pieces);
  AG_LINK *k0 = pieces->link0;
  if (pieces->length != 2 || ag_type(k0->ob) != AG_ID_SHELL || ag_type(k0->next->ob) != AG_ID_SHELL) {
    ag_ob_delete((AG_OB **)&pieces);
    return;
  }
  double dist[2] = {0, 0};
  AG_LINK *k[2] = {k0, k0->next};
  for (int i = 0; i < 2; i++) {
    AG_FACE *f = NULL;
    if (!ag_face_bnd_near_pt((AG_SHELL *)k[i]->ob, pick, &f, NULL, NULL, &dist[i])) {
      ag_ob_delete((AG_OB **)&pieces);
      return;
    }
  }
  // The piece nearer the pick goes (the second on equal distances).
  AG_LINK *kept = dist[0] < dist[1] ? k[1] : k[0];
  AG_OB *other = kept->ob;
  kept->flag = 0;
  kept->ob = NULL;
  RemoveObjectFromModel(&shell);
  AddAgObject(other);
  ag_ob_delete((AG_OB **)&pieces);
  RedrawAllViewports();
  FlushAllViewports();
}

int32_t TrimCommand(void) {
  AG_OB *cutters[TRIM_MAX_CUTTERS];
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Choose cutting edge(s)";
  go.objects = (void **)cutters;
  go.min_count = 1;
  go.max_count = TRIM_MAX_CUTTERS;
  if (GetObjects(&go) != PICK_POINT) return 0;
  const int32_t count = go.count;
  for (;;) {
    InitGetObj(&go);
    go.prompt = "Choose object to trim";
    go.attributes = GO_WHOLE_OBJECT;
    go.flags = GP_ENTER | GO_ALLOW_SELECTED | GO_NO_HIGHLIGHT;
    const int32_t r = GetObj(&go);
    if (r == PICK_CANCEL) {
      UnhighlightAllAgObjects();
      FlushAllViewports();
      return 0;
    }
    if (r == PICK_ENTER) {
      if (UnhighlightAllAgObjects()) FlushAllViewports();
      return 1;
    }
    if (r != PICK_POINT || !go.picked) continue;
    AG_OB *ob = (AG_OB *)go.picked;
    switch (ag_type(ob)) {
      case AG_ID_CURVE: TrimCurve(ob, go.picked_point, cutters, count); break;
      case AG_ID_FACE: TrimFace(ob, go.picked_point, cutters, count); break;
      case AG_ID_SHELL: TrimShell(ob, go.picked_point, cutters, count); break;
      default: break;
    }
  }
}
