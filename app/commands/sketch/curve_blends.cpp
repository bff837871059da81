// curve_blends.cpp: CurveBlend (a degree-5 Bezier from one open curve end
// to another with the ends' points, tangent directions and curvature
// vectors) and CurveBlendPerp (a cubic that leaves two picked curve points
// at right angles, within the face where a curve is a face's edge).  The
// picked curves stay as they are.
#include <math.h>
#include <string.h>

#include "af/af.h"
#include "ag/ag_entry.h"
#include "ag/ag_invert.h"
#include "ag/ag_ops.h"
#include "commands/shapes.h"
#include "commands/sketch_commands.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "display/vec_math.h"
#include "display/viewport.h"
#include "shell/console.h"
#include "../edits/edit_internal.h"

// The inner control points sit this fraction of the ends' distance out
// along each end tangent.
static const double kBlendHandleFraction = 0.2;
static const double kPerpHandleFraction = 0.25;

// One curve end picked: point, outward unit tangent and curvature vector.
struct BlendEnd {
  AG_OB *curve;
  int32_t atEnd;
  double P[3], T[3], K[3];
};

// 1 with the end; 0 cancelled, 0 with "This command only works on open
// curves.\n" for a closed curve, -1 when it cannot be evaluated.
static int32_t PickBlendEnd(const char *prompt, BlendEnd *e) {
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = prompt;
  go.kinds = 1;
  go.flags = GO_ALLOW_SELECTED;
  if (GetObj(&go) != PICK_POINT || !go.picked) return 0;
  e->curve = (AG_OB *)go.picked;
  e->atEnd = PickNearerDomainEnd(e->curve, go.picked_point);
  UnhighlightAllAgObjects();
  FlushAllViewports();
  if (ag_q_crv_open(e->curve) != 1) {
    ConsolePrint("This command only works on open curves.\n");
    return 0;
  }
  const double t = e->atEnd ? AgDomainEnd(e->curve) : AgDomainStart(e->curve);
  if (ag_eval1_geom(t, e->curve, 0, e->P, e->T, e->K) < 0) return -1;
  if (!e->atEnd) VecNegate(e->T);
  return 1;
}

int32_t CurveBlendControlPoints(const double P1[3], const double T1[3], const double K1[3],
                                const double P2[3], const double T2[3], const double K2[3],
                                double B[6][3]) {
  const double d = PointDistance(P1, P2);
  memcpy(B[0], P1, sizeof B[0]);
  PointAddScaled(P1, T1, kBlendHandleFraction * d, B[1]);
  memcpy(B[5], P2, sizeof B[5]);
  PointAddScaled(P2, T2, kBlendHandleFraction * d, B[4]);
  return AF_SetBezierEndCurvature(3, 6, B[0], B[1], K1, B[2]) == 0 &&
         AF_SetBezierEndCurvature(3, 6, B[5], B[4], K2, B[3]) == 0;
}

int32_t CurveBlendCommand(void) {
  BlendEnd a, b;
  if (PickBlendEnd("First curve - pick near end", &a) != 1) return 0;
  if (PickBlendEnd("Second curve - pick near end", &b) != 1) return 0;
  if (a.curve == b.curve && a.atEnd == b.atEnd) return 0;
  double B[6][3];
  if (!CurveBlendControlPoints(a.P, a.T, a.K, b.P, b.T, b.K, B)) return 0;
  AF_BEZIER bez = {3, 0, 6, &B[0][0]};
  AG_OB *blend = BezierToAgCurve(&bez);
  if (!blend || !AddAgObject(blend)) return 0;
  FlushAllViewports();
  return 1;
}

// ---- CurveBlendPerp ----

struct PerpPick {
  AG_OB *curve;
  double t;
  double P[3];
};

static int32_t PickPerpPoint(PerpPick *p) {
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = 1;
  go.flags = GO_ALLOW_SELECTED;
  if (GetObj(&go) != PICK_POINT || !go.picked) return 0;
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.mode = GP_MODE_OBJECT;
  gp.object = go.picked;
  if (GetPoint(&gp) != PICK_POINT) return 0;
  p->curve = (AG_OB *)go.picked;
  p->t = gp.curve_t;
  memcpy(p->P, gp.point, sizeof p->P);
  return 1;
}

// The face a curve bounds: curve, trimmed edge, boundary, face.
static AG_OB *EdgeCurveFace(AG_OB *curve) {
  AG_OB *ob = curve;
  for (int i = 0; i < 3 && ob; i++) ob = ag_ob_owner(ob);
  return ob && ag_type(ob) == AG_ID_FACE ? ob : NULL;
}

int32_t PerpBlendDirection(AG_OB *curve, double t, const double P[3], const double other[3],
                           double V[3]) {
  double T[3], D[3];
  if (ag_eval1_tan(t, curve, T) < 0) return 0;
  VecFromTo(P, other, D);
  if (!VecIsZero(D)) VecUnitize(D);
  AG_OB *face = ag_ob_owner(curve) ? EdgeCurveFace(curve) : NULL;
  if (face) {
    double uv[2], Q[3], N[3], S[3];
    AG_SURFACE *srf = ((AG_FACE *)face)->srf;
    if (ag_pt_srf_param(srf, P, 0, uv) < 0 || ag_eval2_pt_nrm(uv[0], uv[1], srf, 1, Q, N) < 0) return 0;
    VecCross(N, T, S);
    double minus[3] = {-S[0], -S[1], -S[2]};
    const double *pick = VecCosAngle(S, D) > VecCosAngle(minus, D) ? S : minus;
    memcpy(V, pick, 3 * sizeof(double));
    if (!VecIsZero(V)) VecUnitize(V);
    return 1;
  }
  double W[3];
  VecCross(D, T, W);
  if (VecIsZero(W)) return -1;
  VecUnitize(W);
  VecCross(T, W, V);
  if (!VecIsZero(V)) VecUnitize(V);
  return 1;
}

int32_t CurveBlendPerpCommand(void) {
  PerpPick a, b;
  if (!PickPerpPoint(&a)) return EndEditCommand(0);
  if (!PickPerpPoint(&b)) return EndEditCommand(0);
  const double d = PointDistance(a.P, b.P);
  double Va[3], Vb[3];
  const int32_t ra = PerpBlendDirection(a.curve, a.t, a.P, b.P, Va);
  const int32_t rb = ra == 1 ? PerpBlendDirection(b.curve, b.t, b.P, a.P, Vb) : 0;
  if (ra == -1 || rb == -1) {
    UnhighlightAllAgObjects();
    FlushAllViewports();
    ConsolePrint("Unable to construct a blend there.\n");
    return 0;
  }
  if (ra != 1 || rb != 1) return EndEditCommand(0);
  UnhighlightAllAgObjects();
  double B[4][3];
  memcpy(B[0], a.P, sizeof B[0]);
  PointAddScaled(a.P, Va, kPerpHandleFraction * d, B[1]);
  PointAddScaled(b.P, Vb, kPerpHandleFraction * d, B[2]);
  memcpy(B[3], b.P, sizeof B[3]);
  const int32_t added = AddAgObject(CubicCurveFrom4Points(B));
  FlushAllViewports();
  return added ? 1 : 0;
}
