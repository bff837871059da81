// gi_clspt.cpp: the clspt command: the point of a curve or face nearest to
// a picked point, as a point object or with the segment to it.
#include <stdint.h>
#include <string.h>

#include "ag/ag.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_invert.h"
#include "ag/ag_run.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "gi/gi_curves.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"

// The point of the curve or face nearest to P (the face's trimming aside).
// Returns 0 with Q; -1 when there is none.
int32_t GI_ClosestPointOnObject(AG_OB *ob, const double P[3], double Q[3]) {
  const int type = ag_type(ob);
  if (type == AG_ID_FACE || type == AG_ID_SURFACE) {
    AG_SURFACE *srf = type == AG_ID_FACE ? ((AG_FACE *)ob)->srf : (AG_SURFACE *)ob;
    double uv[2];
    if (!srf || ag_pt_srf_param(srf, P, 0, uv) != 0) return -1;
    return ag_eval2_0(uv[0], uv[1], ob, Q) < 0 ? -1 : 0;
  }
  double t = 0.0;
  if (ag_pt_crv_param(ob, P, 0, &t) != 0) return -1;
  return ag_eval1_0(t, ob, Q) < 0 ? -1 : 0;
}

static int32_t Clspt(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = 1 | GO_KIND_FACE;
  if (GetObj(&go) != PICK_POINT) return 0;
  AG_OB *ob = (AG_OB *)go.picked;
  GI_HighlightObject(ob);
  double P[3], Q[3];
  if (GI_GetPoint(NULL, NULL, 0, P, NULL, NULL) != 0) return 0;
  if (GI_ClosestPointOnObject(ob, P, Q) != 0) {
    GI_Printf("Unable to find a closest point.");
    return 0;
  }
  double d = AG_TOL_DIST;
  ag_tol_dist(&d);
  const double dx = Q[0] - P[0], dy = Q[1] - P[1], dz = Q[2] - P[2];
  int32_t line = 0;
  if (dx * dx + dy * dy + dz * dz > (GI_CLSPT_NEAR_TOLERANCES * d) * (GI_CLSPT_NEAR_TOLERANCES * d)) {
    line = 1;
    if (GI_AskYesNo("Create line segment from pick point to point on object?", 1, &line) != 0) return 0;
  }
  if (line) return GI_AddLine(Q, P) == 0;
  AG_POINT *pt = ag_bld_pnt(3, NULL);
  if (!pt) return 0;
  memcpy(pt->array, Q, sizeof Q);
  AG_OB *add = pt;
  return GI_AddObject(&add, 0) == 0;
}

int32_t GI_ClsptCommand(void) {
  GI_BeginAction();
  const int32_t done = Clspt();
  if (!done) GI_Printf("*Cancel*");
  GI_EndAction();
  return done;
}
