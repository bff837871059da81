// gi_tan.cpp: the construction lines from a curve or face and a point:
// tan (tangent to a curve, or in a given direction from a face point),
// perp (along a face normal, or in a given direction from a curve point)
// and ctan (every line through a point that touches a planar curve).
#include <stdint.h>
#include <string.h>

#include "ag/ag.h"
#include "ag/ag_curve.h"
#include "ag/ag_ops.h"
#include "ag/ag_tan_solve.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "gi/gi_curves.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"

double g_TanLength = 1.0;
double g_PerpLength = 1.0;

int32_t GI_PickCurveOrFacePoint(int32_t *isCurve, AG_OB **object, double *param, double point[3]) {
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = 1 | GO_KIND_FACE;
  const int32_t r = GetObj(&go);
  if (r != PICK_POINT) return r;
  AG_OB *ob = (AG_OB *)go.picked;
  const char *prompt;
  if (ag_type(ob) == AG_ID_CURVE) {
    *isCurve = 1;
    prompt = "Point on curve";
  } else if (ag_type(ob) == AG_ID_FACE) {
    *isCurve = 0;
    prompt = "Point on face";
  } else {
    return GI_FAIL;
  }
  GI_HighlightObject(ob);
  const int32_t p = GI_GetPointOnObjectDefault(prompt, ob, param, point);
  GI_UnhighlightObject(ob);
  *object = ob;
  return p;
}

// The length prompt of tan and perp, then the segment from P along D.
static int32_t AddLineAlong(const double P[3], const double D[3], double *length) {
  if (GI_GetDistance("Length", P, GI_BOUND_STRICT, 0.0, GI_BOUND_NONE, 0.0, 0, 1, length) != 0) return 0;
  double Q[3];
  for (int i = 0; i < 3; i++) Q[i] = P[i] + *length * D[i];
  return GI_AddLine(P, Q) == 0;
}

static int32_t Tan(void) {
  int32_t isCurve = 0;
  AG_OB *ob = NULL;
  double param[2] = {0, 0}, P[3], T[3], N[3];
  if (GI_PickCurveOrFacePoint(&isCurve, &ob, param, P) != 0) return 0;
  if (isCurve) {
    if (ag_eval1_geom(param[0], ob, 1, P, T, NULL) < 0) return 0;
  } else {
    if (ag_eval2_pt_nrm(param[0], param[1], ob, 0, P, N) < 0) return 0;
    if (GI_GetDirection(0, P, 0, 0, T) != 0) return 0;
  }
  return AddLineAlong(P, T, &g_TanLength);
}

int32_t GI_TanCommand(void) { return GI_RunAction(Tan); }

static int32_t Perp(void) {
  int32_t isCurve = 0;
  AG_OB *ob = NULL;
  double param[2] = {0, 0}, P[3], T[3], D[3];
  if (GI_PickCurveOrFacePoint(&isCurve, &ob, param, P) != 0) return 0;
  if (isCurve) {
    if (ag_eval1_geom(param[0], ob, 1, P, T, NULL) < 0) return 0;
    if (GI_GetDirection(0, P, 0, 0, D) != 0) return 0;
  } else if (ag_eval2_pt_nrm(param[0], param[1], ob, 0, P, D) < 0) {
    return 0;
  }
  return AddLineAlong(P, D, &g_PerpLength);
}

int32_t GI_PerpCommand(void) { return GI_RunAction(Perp); }

// ---- ctan ----

static int32_t Ctan(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = 1;
  if (GetObj(&go) != PICK_POINT) return 0;
  AG_OB *ob = (AG_OB *)go.picked;
  GI_HighlightObject(ob);
  double P[3], d[2];
  if (GI_GetPoint("Point on desired tangent line(s)", NULL, 0, P, NULL, NULL) != 0) return 0;
  if (ag_type(ob) != AG_ID_CURVE || ag_domain(ob, d) < 0) return 0;
  // The kernel is given the room of the array; a count above it is the
  // room.
  double t[GI_CTAN_MAX_LINES];
  int flags[GI_CTAN_MAX_LINES];
  int n = 0, err = 0;
  ag_crv_tan_lines_pt((AG_CURVE *)ob, P, NULL, d[0], d[1], GI_CTAN_MAX_LINES, t, flags, &n, &err);
  GI_UnhighlightObject(ob);
  if (n > GI_CTAN_MAX_LINES) n = GI_CTAN_MAX_LINES;
  if (n < 0) n = 0;
  AG_OB *lines[GI_CTAN_MAX_LINES];
  int32_t count = 0;
  for (int i = 0; i < n; i++) {
    double Q[3];
    if (ag_eval1_0(t[i], ob, Q) < 0) continue;
    AG_CURVE *line = ag_line_crv(P, Q, 3);
    if (line) lines[count++] = line;
  }
  if (count == 0) {
    GI_Printf("No tangents found.");
    return 0;
  }
  if (count == 1) return GI_AddObject(&lines[0], 0) == 0;
  return GI_AddObjects(&count, lines) == 0;
}

int32_t GI_CtanCommand(void) { return GI_RunAction(Ctan); }
