// gi_vrb_commands.cpp: the variable-radius blend commands vrbe (the two
// faces of a mated edge) and vrbf (two faces along the intersection of
// their surfaces), and the input step vrbf shares with vrbfs: both faces
// picked, the side of each from the picks, the intersection curve with the
// radii asked on it, and the start angles of the half tubes.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "ag/ag_curve.h"
#include "ag/ag_invert.h"
#include "ag/ag_ops.h"
#include "ag/ag_run.h"
#include "ag/ag_srf.h"
#include "ag/ag_topo.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "display/viewport.h"
#include "document/object.h"
#include "gi/gi_blend.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"
#include "gi/gi_vrb.h"
#include "gi_vrb_internal.h"

// The pick kinds and conditions of vrbe's edge.
static const int32_t GI_VRB_KIND_EDGE = 2;

int32_t GI_VrbFindSpine(AG_SURFACE *srfA, AG_SURFACE *srfB, double smallTol, double tol, AG_CURVE **pcrvA,
                        AG_CURVE **pcrvB, AG_CURVE **crv) {
  return GI_RbFindSpine(srfA, srfB, smallTol, tol, pcrvA, pcrvB, crv);
}

// The face of a trimmed edge's loop, or null.
static AG_FACE *EdgeFace(const AG_TEDGE *te) { return te && te->owner ? te->owner->owner : NULL; }

// The end (0 start, 1 end) of a 2-D curve's domain.
static int32_t CurveEndUV(AG_OB *curve, int32_t end, double uv[2]) {
  double d[2], P[3] = {0, 0, 0};
  if (!curve || ag_domain(curve, d) < 0 || ag_eval1_0(d[end], curve, P) < 0) return -1;
  uv[0] = P[0];
  uv[1] = P[1];
  return 0;
}

int32_t GI_VrbeCommand(void) {
  GI_BeginAction();
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = GI_VRB_KIND_EDGE;
  go.attributes = FILTER_TEDGE_MATED;
  if (GetObj(&go) != PICK_POINT || !go.picked || ag_type((AG_OB *)go.picked) != AG_ID_TEDGE)
    return GI_CancelAction();
  AG_TEDGE *te = (AG_TEDGE *)go.picked, *mate = te->twin;
  AG_FACE *faceA = EdgeFace(te), *faceB = EdgeFace(mate);
  AG_SURFACE *srfA = faceA ? faceA->srf : NULL, *srfB = faceB ? faceB->srf : NULL;
  if (!srfA || !srfB || srfA == srfB || !te->pedge || !mate->pedge) return GI_CancelAction();
  AG_SPLINE *curveA = GI_VrbOneSpline(te->pedge);
  if (!curveA) return GI_CancelAction();
  const int32_t e = te->revedge == mate->revedge ? 1 : 0;
  double uvB[2][2];
  if (CurveEndUV(mate->pedge, e ? 0 : 1, uvB[0]) != 0 || CurveEndUV(mate->pedge, e ? 1 : 0, uvB[1]) != 0) {
    ag_db_bs(&curveA);
    return GI_CancelAction();
  }
  AG_SPLINE *radius = NULL;
  if (GI_VrbAskRadii(te, &radius) != 0) {
    ag_db_bs(&curveA);
    return GI_CancelAction();
  }
  // The radii were given along the edge's curve; its parameter curve runs
  // the other way on a reversed edge.
  if (te->revedge == 1) ag_bs_reverse(radius);
  const int32_t sideA = 0, sideB = e;
  double angleA = 0, angleB = 0;
  if (GI_VrbStartAngles(curveA, srfA, srfB, uvB[0], uvB[1], sideA, sideB, &angleA, &angleB) != 0) {
    ag_db_bs(&curveA);
    ag_db_bs(&radius);
    return GI_CancelAction();
  }
  double smallTol, tol, angleTol;
  GI_VrbCommandTolerances(&smallTol, &tol, &angleTol);
  AG_SURFACE *srf = NULL;
  const char *stage = NULL;
  GI_VrbBlend(srfA, srfB, sideA, sideB, angleA, angleB, smallTol, tol, angleTol, curveA, radius, NULL, NULL,
              &srf, &stage);
  ag_db_bs(&curveA);
  ag_db_bs(&radius);
  if (!srf) {
    GI_VrbPrintFailure(stage ? stage : GI_VRB_STAGE_SURFACE);
    return GI_CancelAction();
  }
  AG_OB *ob = srf;
  GI_AddObject(&ob, 0);
  return GI_DoneAction();
}

// ---- vrbf ----

// A face picked with its point and highlighted.  Returns the pick's result.
static int32_t PickFace(const char *prompt, AG_FACE **face, double point[3]) {
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = prompt;
  go.kinds = GO_KIND_FACE;
  const int32_t r = GetObj(&go);
  if (r != PICK_POINT) return r;
  if (!go.picked || ag_type((AG_OB *)go.picked) != AG_ID_FACE) return -1;
  *face = (AG_FACE *)go.picked;
  memcpy(point, go.picked_point, 3 * sizeof(double));
  GI_HighlightObject(*face);
  return 0;
}

// The unit normal of the face's surface at the point nearest P.
static int32_t NormalNear(AG_FACE *face, const double P[3], double N[3]) {
  double uv[2];
  if (ag_pt_srf_param(face->srf, P, 0, uv) < 0 || ag_eval2_nrm(uv[0], uv[1], face->srf, 1, N) < 0) return -1;
  return 0;
}

int32_t GI_VrbPickFaces(AG_FACE **faceA, AG_FACE **faceB, int32_t *sideA, int32_t *sideB, double *angleA,
                        double *angleB, AG_SPLINE **curveA, AG_SPLINE **radius) {
  if (!faceA || !faceB || !sideA || !sideB || !angleA || !angleB || !curveA || !radius) return -1;
  *curveA = NULL;
  *radius = NULL;
  double pickA[3], pickB[3];
  int32_t r = PickFace("Select first face", faceA, pickA);
  if (r != 0) return r;
  r = PickFace("Select second face", faceB, pickB);
  if (r != 0) return r;
  double nA[3], nB[3];
  if (NormalNear(*faceA, pickA, nA) != 0 || NormalNear(*faceB, pickB, nB) != 0) return -1;
  const double AB[3] = {pickB[0] - pickA[0], pickB[1] - pickA[1], pickB[2] - pickA[2]};
  *sideA = GI_BlendDot(nA, AB) < 0 ? 1 : 0;
  *sideB = -GI_BlendDot(nB, AB) < 0 ? 1 : 0;
  if (*sideA != *sideB) {
    const int32_t s = *sideA;
    *sideA = *sideB;
    *sideB = s;
  }
  AG_SURFACE *srfA = (*faceA)->srf, *srfB = (*faceB)->srf;
  double smallTol = AG_TOL_SMALL, tol = AG_TOL_DIST;
  ag_tol_small(&smallTol);
  ag_tol_dist(&tol);
  AG_CURVE *pA = NULL, *pB = NULL, *crv = NULL;
  if (GI_VrbFindSpine(srfA, srfB, smallTol, tol, &pA, &pB, &crv) != 0 || !crv) {
    ag_db_crv(&pA);
    ag_db_crv(&pB);
    ag_db_crv(&crv);
    return -1;
  }
  double uvB[2][2];
  const bool ends = CurveEndUV(pB, 0, uvB[0]) == 0 && CurveEndUV(pB, 1, uvB[1]) == 0;
  // The curve is in the model while the radii are asked.
  AG_OB *shown = GI_VrbShowObject(crv);
  FlushAllViewports();
  r = shown ? GI_VrbAskRadii(shown, radius) : -1;
  if (shown) GI_DeleteObject(&shown);
  if (r == 0) *curveA = GI_VrbOneSpline(pA);
  ag_db_crv(&pA);
  ag_db_crv(&pB);
  if (r != 0) return r;
  if (!*curveA || !ends ||
      GI_VrbStartAngles(*curveA, srfA, srfB, uvB[0], uvB[1], *sideA, *sideB, angleA, angleB) != 0) {
    ag_db_bs(curveA);
    ag_db_bs(radius);
    return -1;
  }
  GI_UnhighlightObject(*faceA);
  GI_UnhighlightObject(*faceB);
  return 0;
}

int32_t GI_VrbfCommand(void) {
  GI_BeginAction();
  AG_FACE *faceA = NULL, *faceB = NULL;
  int32_t sideA = 0, sideB = 0;
  double angleA = 0, angleB = 0;
  AG_SPLINE *curveA = NULL, *radius = NULL;
  if (GI_VrbPickFaces(&faceA, &faceB, &sideA, &sideB, &angleA, &angleB, &curveA, &radius) != 0)
    return GI_CancelAction();
  double smallTol, tol, angleTol;
  GI_VrbCommandTolerances(&smallTol, &tol, &angleTol);
  AG_SURFACE *srf = NULL;
  const char *stage = NULL;
  GI_VrbBlend(faceA->srf, faceB->srf, sideA, sideB, angleA, angleB, smallTol, tol, angleTol, curveA, radius,
              NULL, NULL, &srf, &stage);
  ag_db_bs(&curveA);
  ag_db_bs(&radius);
  if (!srf) {
    GI_VrbPrintFailure(stage ? stage : GI_VRB_STAGE_SURFACE);
    return GI_CancelAction();
  }
  if (faceA->flipnorm) ag_srf_rev_v(srf);
  AG_OB *ob = srf;
  GI_AddObject(&ob, 0);
  return GI_DoneAction();
}
