// tangent_circles.cpp: CircleTTR and ArcTTR (the circle of a kept radius
// touching two coplanar curves near their picks, whole or as two arcs
// split at the touching points) and IntersectCrv (the intersections of any
// two objects as selected points and curves).
#include <math.h>
#include <string.h>

#include "ag/ag_crv_build.h"
#include "ag/ag_curve.h"
#include "ag/ag_entry.h"
#include "ag/ag_list.h"
#include "ag/ag_run.h"
#include "ag/ag_ops.h"
#include "ag/ag_pick.h"
#include "commands/sketch_commands.h"
#include "display/ag_object.h"
#include "display/geom_util.h"
#include "display/input.h"
#include "display/objects.h"
#include "display/vec_math.h"
#include "display/viewport.h"
#include "../edits/edit_internal.h"
#include "shell/console.h"
#include "sketch_internal.h"

double CircleTTRRadius = 1.0;
double ArcTTRRadius = 1.0;

// Newton steps of the touching points' refinement toward the centre.
static const int kTouchRefineSteps = 20;
// Below this the touching points' midpoint counts as the centre.
static const double kOppositeTouchGap = 0.01;

// "Radius" with the kept value as its default unless it is 0.  Returns 1
// with *radius; 0 when cancelled.
static int32_t AskRadius(double *radius) {
  if (*radius != 0.0) return AskDistance("Radius", radius);
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = "Radius";
  if (GetPointDistance(&gp) != PICK_POINT) return 0;
  *radius = gp.number;
  return 1;
}

int32_t TangentCircleThreePoints(double *radius, double P1[3], double T[3], double P2[3],
                                 double Tp[3]) {
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "First curve";
  go.kinds = 1;
  if (GetObj(&go) != PICK_POINT || !go.picked) return 0;
  AG_OB *c1 = (AG_OB *)go.picked;
  double pick1[3];
  memcpy(pick1, go.picked_point, sizeof pick1);
  InitGetObj(&go);
  go.prompt = "Second curve";
  go.kinds = 1;
  if (GetObj(&go) != PICK_POINT || !go.picked) return EndEditCommand(0);
  AG_OB *c2 = (AG_OB *)go.picked;
  double pick2[3];
  memcpy(pick2, go.picked_point, sizeof pick2);
  double N[3];
  if (ag_type(c1) != AG_ID_CURVE || ag_type(c2) != AG_ID_CURVE ||
      ag_crv_pair_plane((AG_CURVE *)c1, (AG_CURVE *)c2, N) != 1) {
    ConsolePrint("Curves are not coplanar.\n");
    return EndEditCommand(0);
  }
  const int32_t r = AskRadius(radius);
  UnhighlightAllAgObjects();
  if (!r) {
    FlushAllViewports();
    return 0;
  }
  double plane[6] = {N[0], N[1], N[2], 0, 0, 0};
  double Q[3], t1 = 0, t2 = 0;
  if (ag_crvs_fillet_centre(c1, c2, plane, *radius, pick1, pick2, Q, &t1, &t2) != 0 ||
      ag_pt_crv_param(c1, Q, kTouchRefineSteps, &t1) != 0 || ag_eval1_0(t1, c1, P1) < 0 ||
      ag_pt_crv_param(c2, Q, kTouchRefineSteps, &t2) != 0 || ag_eval1_0(t2, c2, P2) < 0) {
    FlushAllViewports();
    return 0;
  }
  double M[3], D[3];
  MidPoint(P1, P2, M);
  VecFromTo(Q, M, D);
  if (VecLength(D) < kOppositeTouchGap) {
    double e[3];
    VecFromTo(Q, P2, e);
    VecCross(N, e, D);
  }
  if (!VecUnitize(D)) {
    FlushAllViewports();
    return 0;
  }
  for (int i = 0; i < 3; i++) {
    T[i] = Q[i] + *radius * D[i];
    Tp[i] = Q[i] - *radius * D[i];
  }
  return 1;
}

int32_t CircleTTRCommand(void) {
  double P1[3], T[3], P2[3], Tp[3];
  if (!TangentCircleThreePoints(&CircleTTRRadius, P1, T, P2, Tp)) return 0;
  int status = 0;
  AddAgObject(ag_crv_arc_3pt(P1, T, P2, 3, &status));
  FlushAllViewports();
  return 1;
}

// A new header linked into the running command, selected and drawn.
static void AddSelectedHeader(ObjectHeader *h) {
  if (!h) return;
  CreateHeader(h);
  const ObjectClass *c = HeaderClass(h);
  if (c && c->Select) c->Select(h);
  DrawObjectInViewports(h);
  DrawObjectOverlays(h);
}

int32_t ArcTTRCommand(void) {
  double P1[3], T[3], P2[3], Tp[3];
  if (!TangentCircleThreePoints(&ArcTTRRadius, P1, T, P2, Tp)) return 0;
  const double *mids[2] = {T, Tp};
  for (const double *mid : mids) {
    int status = 0;
    AddDrawnObject(ag_bs_circle(P1, mid, P2, 3, &status));
  }
  FlushAllViewports();
  return 1;
}

int32_t IntersectCrvCommand(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Choose first object";
  if (GetObj(&go) != PICK_POINT || !go.picked) return 0;
  AG_OB *a = (AG_OB *)go.picked;
  InitGetObj(&go);
  go.prompt = "Choose second object";
  // The first object stays highlighted: picking it again is refused below.
  go.flags = GO_ALLOW_SELECTED;
  if (GetObj(&go) != PICK_POINT || !go.picked) return EndEditCommand(0);
  AG_OB *b = (AG_OB *)go.picked;
  if (a == b) return EndEditCommand(0);
  UnhighlightAllAgObjects();
  int npts = 0;
  double *pts = NULL;
  AG_OB *crvs = NULL;
  ag_isect_obs(a, b, &npts, &pts, &crvs);
  for (int i = 0; pts && i < npts; i++) AddSelectedHeader(NewPointHeader(pts + 3 * i));
  if (crvs && ag_type(crvs) == AG_ID_LIST) {
    AG_OB *m;
    while ((m = ag_list_pop((AG_LIST *)crvs)) != NULL) AddSelectedHeader(NewAgObject(m));
    clear_list_ownership(crvs);
    ag_ob_delete(&crvs);
  } else if (crvs) {
    AddSelectedHeader(NewAgObject(crvs));
  }
  if (pts) ag_mem_free(&pts);
  FlushAllViewports();
  return 1;
}
