// gi_blndf.cpp: blndf, the blend surface between two faces along a curve
// on each (an edge of the face or a curve pulled onto it), previewing the
// four choices of the side each blend leaves its face on as four cubic
// cross-sections until the user accepts one; and the capping commands cap
// and scap, which close the planar holes of an open shell.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "ag/ag_constr.h"
#include "ag/ag_crvs_chain.h"
#include "ag/ag_curve.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_ops.h"
#include "ag/ag_run.h"
#include "ag/ag_topo.h"
#include "ag/ag_topo_ops.h"
#include "ag/ag_xcs.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "display/viewport.h"
#include "document/object.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"
#include "gi/gi_vrb.h"
#include "gi_vrb_internal.h"

AG_OB *GI_VrbShowObject(AG_OB *ob) {
  ObjectHeader *h = ob ? NewAgObject(ob) : NULL;
  if (!h) return NULL;
  CreateHeader(h);
  DrawObjectInViewports(h);
  return GetHeaderAgObject(h);
}

// ---- blndf ----

// The depth of the pull of a curve onto a face.
static const int GI_BLNDF_PULL_DEPTH = 6;
static const int32_t GI_BLNDF_KIND_CURVE = 1;

// One side of the blend.
struct BlndfSide {
  AG_FACE *face;
  AG_OB *curve;        // the picked curve
  double pick[3];      // its pick point
  AG_CURVE *pcrv;      // the parameter curve on the face's surface
  bool owned;          // pcrv belongs to the command
  bool reversed;
  double P[4][3], X[4][3];
};

static void FreeSide(BlndfSide *s) {
  if (s->owned) ag_db_crv(&s->pcrv);
  s->pcrv = NULL;
}

// The trimmed edge of the face whose curve the picked object is (the edge
// itself, or the 3-D curve it owns), or null.
static AG_TEDGE *FaceEdgeOf(AG_OB *curve, AG_FACE *face) {
  AG_OB *o = curve;
  if (o && ag_type(o) == AG_ID_CURVE) o = ag_ob_owner(o);
  if (!o || ag_type(o) != AG_ID_TEDGE) return NULL;
  AG_TEDGE *te = (AG_TEDGE *)o;
  if (te->owner && te->owner->owner == face) return te;
  if (te->twin && te->twin->owner && te->twin->owner->owner == face) return te->twin;
  return NULL;
}

// The 3-D curve of the picked object.
static AG_OB *SpaceCurve(AG_OB *curve) {
  if (curve && ag_type(curve) == AG_ID_TEDGE) return ag_te_edge((AG_TEDGE *)curve);
  return curve;
}

// Step 6 and 7 for one side: the parameter curve, reversed as needed.
static bool SideCurve(BlndfSide *s, double fitTol) {
  AG_TEDGE *te = FaceEdgeOf(s->curve, s->face);
  if (te && te->pedge) {
    s->pcrv = te->pedge;
    s->owned = false;
    if (te->revedge == 1) s->reversed = !s->reversed;
  } else {
    AG_OB *c = SpaceCurve(s->curve);
    double d[2];
    AG_SPLINE *bs = NULL;
    if (!c || ag_domain(c, d) < 0 ||
        ag_pcrv_from_crv(s->face->srf, c, d[0], NULL, NULL, d[1], NULL, NULL, 0.5 * fitTol, GI_BLNDF_PULL_DEPTH,
                         &bs) < 0 ||
        !bs) {
      ag_db_bs(&bs);
      return false;
    }
    s->pcrv = ag_crv_from_bs(bs);
    s->owned = true;
    if (!s->pcrv) return false;
  }
  if (s->reversed) {
    if (!s->owned) {
      s->pcrv = ag_crv_copy(s->pcrv, NULL);
      s->owned = true;
      if (!s->pcrv) return false;
    }
    ag_crv_reverse(s->pcrv);
  }
  return true;
}

// Step 8: the points and cross directions.  0; 1 the curve failed; 2 the
// surface.
static int32_t SideFrames(BlndfSide *s) {
  double d[2];
  if (ag_domain(s->pcrv, d) < 0) return 1;
  for (int k = 0; k < 4; k++) {
    double uv[3] = {0, 0, 0}, duv[3] = {0, 0, 0};
    if (ag_eval1_geom(d[0] + k * (d[1] - d[0]) / 3, s->pcrv, 1, uv, duv, NULL) < 0) return 1;
    double Su[3], Sv[3], N[3], T[3];
    if (ag_eval2_nrm_side(uv[0], uv[1], s->face->srf, 1, s->P[k], Su, Sv, N) < 0) return 2;
    for (int x = 0; x < 3; x++) T[x] = duv[0] * Su[x] + duv[1] * Sv[x];
    GI_BlendCross(T, N, s->X[k]);
    if (!GI_BlendUnit(s->X[k], s->X[k])) return 2;
  }
  return 0;
}

// Picks the face and the curve of one side.  Returns the pick's result.
static int32_t PickSide(GETOBJ *go, int side, BlndfSide *s) {
  InitGetObj(go);
  go->prompt = side == 1 ? "First face" : "Second face";
  go->kinds = GO_KIND_FACE;
  int32_t r = GetObj(go);
  if (r != PICK_POINT) return r;
  if (!go->picked || ag_type((AG_OB *)go->picked) != AG_ID_FACE) return -1;
  s->face = (AG_FACE *)go->picked;
  GI_UnhighlightObject(s->face);
  InitGetObj(go);
  go->prompt = side == 1 ? "Curve on first face (select near start)" : "Curve on second face (select near start)";
  go->kinds = GI_BLNDF_KIND_CURVE;
  r = GetObj(go);
  if (r != PICK_POINT) return r;
  if (!go->picked) return -1;
  s->curve = (AG_OB *)go->picked;
  GI_HighlightObject(s->curve);
  memcpy(s->pick, go->picked_point, sizeof s->pick);
  return 0;
}

// Ends blndf: the owned parameter curves freed, "*Cancel*".
static int32_t BlndfCancel(BlndfSide sides[2]) {
  FreeSide(&sides[0]);
  FreeSide(&sides[1]);
  return GI_CancelAction();
}

int32_t GI_BlndfCommand(void) {
  GI_BeginAction();
  GETOBJ go;
  BlndfSide sides[2];
  memset(sides, 0, sizeof sides);
  for (int i = 0; i < 2; i++)
    if (PickSide(&go, i + 1, &sides[i]) != 0) return BlndfCancel(sides);
  double fit = AG_TOL_DIST, angle = AG_TOL_ANGLE_START;
  ag_tol_dist(&fit);
  ag_tol_angle(&angle);
  if (GI_GetNumber("Fitting tolerance", GI_BOUND_INCLUSIVE, 1e-6, GI_BOUND_NONE, 0.0, 0, 0, 1, &fit) != 0 ||
      GI_GetNumber("Angle tolerance (in degrees)", GI_BOUND_INCLUSIVE, 0.01, GI_BOUND_NONE, 0.0, 0, 0, 1, &angle) != 0)
    return BlndfCancel(sides);
  angle *= GI_VRB_DEG;
  for (BlndfSide &s : sides) {
    AG_OB *c = SpaceCurve(s.curve);
    double d[2], A[3], B[3];
    if (c && ag_domain(c, d) >= 0 && ag_eval1_0(d[0], c, A) >= 0 && ag_eval1_0(d[1], c, B) >= 0)
      s.reversed = AF_Distance(3, B, s.pick) < AF_Distance(3, A, s.pick);
  }
  if (!SideCurve(&sides[0], fit)) {
    GI_Printf("Unable to use first face or curve.");
    return BlndfCancel(sides);
  }
  if (!SideCurve(&sides[1], fit)) {
    GI_Printf("Unable to use second face or curve.");
    return BlndfCancel(sides);
  }
  for (int i = 0; i < 2; i++) {
    const int32_t f = SideFrames(&sides[i]);
    if (f == 1) GI_Printf(i == 0 ? "Unable to use first curve." : "Unable to use second curve.");
    if (f == 2) GI_Printf(i == 0 ? "Unable to use first face." : "Unable to use second face.");
    if (f != 0) return BlndfCancel(sides);
  }
  GI_Printf("There are 4 possible blend surfaces.");
  int32_t flagA = 0, flagB = 0;
  bool first = true;
  for (int32_t c = 0;; c = (c + 1) % 4) {
    flagA = c % 2;
    flagB = c / 2;
    AG_OB *previews[4] = {NULL, NULL, NULL, NULL};
    for (int k = 0; k < 4; k++) {
      const double *P1 = sides[0].P[k], *P2 = sides[1].P[k], *X1 = sides[0].X[k], *X2 = sides[1].X[k];
      const double d = AF_Distance(3, P1, P2);
      const double a = flagA ? d / 3 : -d / 3, b = flagB ? d / 3 : -d / 3;
      double cv[12];
      for (int x = 0; x < 3; x++) {
        cv[x] = P1[x];
        cv[3 + x] = P1[x] + a * X1[x];
        cv[6 + x] = P2[x] - b * X2[x];
        cv[9 + x] = P2[x];
      }
      AG_SPLINE *bs = NULL;
      if (AF_ConvertBezierToAG_SPLINE(3, 0, 4, cv, &bs) == 0 && bs) previews[k] = GI_VrbShowObject(ag_crv_from_bs(bs));
    }
    FlushAllViewports();
    if (first) {
      GI_UnhighlightObject(sides[0].face);
      GI_UnhighlightObject(sides[1].face);
      GI_UnhighlightObject(sides[0].curve);
      GI_UnhighlightObject(sides[1].curve);
      first = false;
    }
    for (AG_OB *p : previews)
      if (p) GI_HighlightObject(p);
    int32_t yes = 1;
    const int32_t r = GI_AskYesNo("Do you want this blend", 1, &yes);
    for (AG_OB *&p : previews)
      if (p) GI_DeleteObject(&p);
    FlushAllViewports();
    if (r != 0) return BlndfCancel(sides);
    if (yes) break;
  }
  // The kernel's flag 0 leaves a rail along its own cross tangent T x N,
  // the preview's along -X: the accepted preview's flags are the kernel's
  // turned over, so that the blend built is the one shown.
  AG_SURFACE *srf = ag_bld_blend_srf(sides[0].face->srf, sides[1].face->srf, sides[0].pcrv, sides[1].pcrv, 1 - flagA,
                                     1 - flagB, fit, angle);
  FreeSide(&sides[0]);
  FreeSide(&sides[1]);
  if (!srf) return GI_CancelAction();
  AG_OB *ob = srf;
  GI_AddObject(&ob, 0);
  AG_OB *inputs[2] = {sides[0].curve, sides[1].curve};
  GI_DeleteInputObjects(inputs[0] == inputs[1] ? 1 : 2, inputs);
  return GI_DoneAction();
}

// ---- cap and scap ----

// The run of cap (simple 1) or scap.
static int32_t CapRun(int simple) {
  GI_BeginAction();
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = GO_KIND_SHELL;
  go.attributes = FILTER_SHELL_OPEN;
  if (GetObj(&go) != PICK_POINT || !go.picked) return GI_CancelAction();
  AG_OB *picked = (AG_OB *)go.picked;
  AG_SHELL *sh = NULL;
  if (ag_ob_to_sh(picked, &sh) != 0 || !sh) return GI_CancelAction();
  AG_OB *shob = sh;
  if (sh->outer != 0) {
    GI_Printf(simple ? "Shell is already closed." : "This shell is already closed.");
    ag_ob_delete(&shob);
    return GI_CancelAction();
  }
  const double tol = GI_DistanceTolerance();
  const int count = simple ? ag_sh_cap_holes(sh, tol) : ag_sh_cap_planar(sh, tol, tol);
  if (count < 1) {
    GI_Printf(simple ? "Couldn't find any planar holes to cap." : "Could not find any planar holes to cap.");
    ag_ob_delete(&shob);
    return GI_CancelAction();
  }
  GI_DeleteObject(&picked);
  GI_AddObject(&shob, 0);
  return GI_DoneAction();
}

int32_t GI_CapCommand(void) { return CapRun(1); }
int32_t GI_ScapCommand(void) { return CapRun(0); }
