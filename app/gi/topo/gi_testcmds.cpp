// gi_testcmds.cpp: two debugging commands over in-house curve routines:
// testcp measures the closest point of a held curve to picked points,
// testaddkn inserts a knot with several multiplicities and adds each copy.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "ag/ag.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"
#include "gi/gi_topo.h"

static int32_t Cancelled(void) {
  GI_Printf("*Cancel*");
  return 0;
}

static void FreeNurbArrays(AF_NURB *c) {
  free(c->cv);
  free(c->knot);
  memset(c, 0, sizeof *c);
}

// The picked curve as one in-house curve (the caller frees its arrays);
// with pick, the object picked.  0; -1 cancelled or not convertible.
static int32_t PickCurveAsNurb(AF_NURB *c, AG_OB **pick) {
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = 1;
  if (GetObj(&go) != PICK_POINT || !go.picked) return -1;
  if (pick) *pick = (AG_OB *)go.picked;
  AG_SPLINE *bs = NULL;
  if (ag_ob_to_bs((AG_OB *)go.picked, &bs) != 0 || !bs) return -1;
  memset(c, 0, sizeof *c);
  const int rc = AF_ConvertAG_SPLINEToNurb(bs, c);
  ag_ob_delete_as(&bs);
  if (rc != 0) {
    FreeNurbArrays(c);
    return -1;
  }
  return 0;
}

// ---- testcp ----

// The test curve kept until "Newcrv" drops it or the program ends.
static AF_NURB s_TestCurve;
static AF_NURB_TREE *s_TestTree = NULL;

void GI_TestcpDropCurve(void) {
  AF_FreeNurbTree(&s_TestTree);
  FreeNurbArrays(&s_TestCurve);
}

static int32_t Testcp(void) {
  for (;;) {
    if (!s_TestTree) {
      GI_TestcpDropCurve();
      if (PickCurveAsNurb(&s_TestCurve, NULL) != 0) return 0;
      if (AF_CreateNurbTree(&s_TestCurve, &s_TestTree) != 0 || !s_TestTree) {
        GI_TestcpDropCurve();
        return 0;
      }
    }
    double t0 = 0, t1 = 0;
    AF_GetKnotDomain(s_TestCurve.order, s_TestCurve.cv_count, s_TestCurve.knot, &t0, &t1);
    for (;;) {
      double P[3];
      const int32_t r = GI_GetPointEx(NULL, "Newcrv", NULL, 0, P, 0, 0);
      if (r == GI_OPTION) {
        GI_TestcpDropCurve();
        break;
      }
      if (r != 0) return 0;
      double t = t0;
      const int rc = AF_EvNurbClosestPoint(2, s_TestTree, t0, t1, P, &t);
      GI_Printf("AF_EvNurbClosestPoint() return code = %d\n", rc);
      if (rc < 0) return 0;
      double Q[3], T[3];
      if (AF_EvNurbUnitTangent(&s_TestCurve, 0, t, 1, Q, T) < 0) return 0;
      GI_DrawTempLine(P, Q, 0, 0);
      double U[3] = {P[0] - Q[0], P[1] - Q[1], P[2] - Q[2]};
      const double dist = sqrt(U[0] * U[0] + U[1] * U[1] + U[2] * U[2]);
      // A point on the curve has no direction to it: U stays zero.
      for (int k = 0; k < 3; k++) U[k] = dist > 0.0 ? U[k] / dist : 0.0;
      double dot = U[0] * T[0] + U[1] * T[1] + U[2] * T[2];
      dot = dot > 1.0 ? 1.0 : dot < -1.0 ? -1.0 : dot;
      GI_Printf("Distance = %g, Angle = %g degrees, dot = %g\n", dist, acos(dot) / AG_DEG_TO_RAD, dot);
    }
  }
}

int32_t GI_TestcpCommand(void) {
  GI_BeginAction();
  const int32_t done = Testcp();
  if (!done) Cancelled();
  GI_EndAction();
  return done;
}

// ---- testaddkn ----

int32_t GI_TestaddknMultiplicities(int32_t order, int32_t mult[3]) {
  int32_t n = 0;
  if (order < 2) return 0;
  mult[n++] = 1;
  if (order > 2) mult[n++] = 2;
  if (order - 1 > 2) mult[n++] = order - 1;
  return n;
}

int GI_AddKnotCopy(const AF_NURB *c, int32_t mult, double t, AG_SPLINE **out) {
  *out = NULL;
  AF_NURB copy;
  memset(&copy, 0, sizeof copy);
  if (AF_CopyNurb(c, &copy) != 0) {
    FreeNurbArrays(&copy);
    return AF_OUT_OF_MEMORY;
  }
  const int rc = AF_AddNurbKnot(&copy, 1, 1, mult, t);
  // Also after a failed insertion: the copy as it is.
  if (AF_ConvertNurbToAG_SPLINE(&copy, out) != 0) *out = NULL;
  FreeNurbArrays(&copy);
  return rc;
}

static int32_t Testaddkn(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = 1;
  if (GetObj(&go) != PICK_POINT || !go.picked) return 0;
  AG_OB *ob = (AG_OB *)go.picked;
  GI_HighlightObject(ob);
  double param[2] = {0, 0}, P[3];
  if (GI_GetPointOnObjectDefault("Knot insertion point", ob, param, P) != 0) return 0;
  AG_SPLINE *bs = NULL;
  if (ag_ob_to_bs(ob, &bs) != 0 || !bs) return 0;
  AF_NURB c;
  memset(&c, 0, sizeof c);
  const int conv = AF_ConvertAG_SPLINEToNurb(bs, &c);
  ag_ob_delete_as(&bs);
  if (conv != 0) {
    FreeNurbArrays(&c);
    return 0;
  }
  int32_t mult[3];
  const int32_t n = GI_TestaddknMultiplicities(c.order, mult);
  for (int32_t i = 0; i < n; i++) {
    AG_SPLINE *out = NULL;
    const int rc = GI_AddKnotCopy(&c, mult[i], param[0], &out);
    if (rc != 0) GI_Printf("AF_AddNurbKnot( mult = %d) = %d\n", mult[i], rc);
    if (out) {
      AG_OB *o = out;
      GI_AddObject(&o, 0);
    }
  }
  FreeNurbArrays(&c);
  return 1;
}

int32_t GI_TestaddknCommand(void) {
  GI_BeginAction();
  const int32_t done = Testaddkn();
  if (!done) Cancelled();
  GI_EndAction();
  return done;
}
