// gi_align.cpp: align, a moved, turned and uniformly scaled copy of a
// curve whose ends land on two new points, and flatten, a part of a curve
// replaced by the straight segment between its ends.  The curve geometry
// is the kernel's; these are the picks and the bookkeeping around it.
#include <stdint.h>
#include <string.h>

#include "af/af.h"
#include "ag/ag.h"
#include "ag/ag_box.h"
#include "ag/ag_curve.h"
#include "ag/ag_ops.h"
#include "ag/ag_run.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "gi/gi_cedit.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"

static void DeleteCurve(AG_CURVE **c) {
  AG_OB *o = *c;
  if (o) ag_ob_delete(&o);
  *c = NULL;
}

// ---- align ----

static int32_t Align(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = GI_KIND_CURVE;
  go.prompt = "Select curve near start";
  if (GetObj(&go) != PICK_POINT) return 0;
  AG_OB *ob = (AG_OB *)go.picked;
  GI_HighlightObject(ob);
  AG_CURVE *copy = NULL;
  if (ag_ob_to_crv(ob, &copy) != 0 || !copy) {
    DeleteCurve(&copy);
    return 0;
  }
  // A is the end nearer the pick, so that a curve picked near its end is
  // placed reversed.
  double d[2], A[3], B[3];
  if (ag_domain(copy, d) < 0 || ag_eval1_0(d[0], copy, A) < 0 || ag_eval1_0(d[1], copy, B) < 0) {
    DeleteCurve(&copy);
    return 0;
  }
  if (AF_DistanceSquared(3, go.picked_point, A) > AF_DistanceSquared(3, go.picked_point, B)) {
    double t[3];
    memcpy(t, A, sizeof t);
    memcpy(A, B, sizeof t);
    memcpy(B, t, sizeof t);
  }
  double S[3], E[3];
  if (GI_GetPoint("New curve's starting point", A, 0, S, NULL, NULL) != 0) {
    DeleteCurve(&copy);
    return 0;
  }
  GI_DrawTempLine(A, S, 0, 0);
  if (GI_GetPoint("New curve's end point", B, 0, E, NULL, NULL) != 0) {
    DeleteCurve(&copy);
    return 0;
  }
  AF_XFORM xf;
  int32_t rc = AF_GetAlignXform(A, B, S, E, 0.0, xf);
  if (rc == 1) {
    // The new ends coincide.  A closed curve (A on B) is moved rigidly by
    // S - A; an open one would collapse to a point, which is no curve.
    if (AF_DistanceSquared(3, A, B) > 0.0) rc = -1;
    else {
      AF_IdentityXform(xf);
      for (int i = 0; i < 3; i++) xf[i][3] = S[i] - A[i];
      rc = 0;
    }
  }
  if (rc < 0 || ag_xform(copy, &xf[0][0]) < 0) {
    DeleteCurve(&copy);
    return 0;
  }
  AG_OB *add = copy;
  return GI_AddObject(&add, 0) == 0;
}

int32_t GI_AlignCommand(void) { return GI_RunAction(Align); }

// ---- flatten ----

int32_t GI_FlattenCurveRange(AG_OB *curve, double t1, double t2, AG_CURVE **out) {
  if (!out) return -1;
  *out = NULL;
  if (t2 < t1) {
    const double t = t1;
    t1 = t2;
    t2 = t;
  }
  AG_CURVE *copy = NULL;
  if (!curve || ag_ob_to_crv(curve, &copy) != 0 || !copy) {
    DeleteCurve(&copy);
    return -1;
  }
  double d[2];
  if (ag_domain(copy, d) < 0) {
    DeleteCurve(&copy);
    return -1;
  }
  const double t0 = d[0], te = d[1];
  const int dim = copy->dim;
  if (t0 + GI_FLATTEN_PARAM_TOL >= t1) t1 = t0;
  if (te - GI_FLATTEN_PARAM_TOL <= t2) t2 = te;
  if (!(t2 - t1 > GI_FLATTEN_PARAM_TOL)) {
    DeleteCurve(&copy);
    return -2;
  }
  double P1[3] = {0, 0, 0}, P2[3] = {0, 0, 0};
  if (ag_eval1_0(t1, copy, P1) < 0 || ag_eval1_0(t2, copy, P2) < 0) {
    DeleteCurve(&copy);
    return -1;
  }
  double tol = AG_TOL_DIST;
  ag_tol_dist(&tol);
  if (ag_v_eq_tol2(P1, P2, tol * tol, dim)) {
    DeleteCurve(&copy);
    return -4;
  }
  AG_CURVE *before = NULL;
  if (t0 < t1) {
    before = ag_crv_split(copy, t1);
    if (!before || before == copy) {
      DeleteCurve(&copy);
      return -3;
    }
  }
  // What the copy holds after the split at t2 is the part after t2; the
  // returned part between t1 and t2 is the one replaced.
  AG_CURVE *after = NULL;
  if (t2 < te) {
    AG_CURVE *middle = ag_crv_split(copy, t2);
    if (!middle || middle == copy) {
      DeleteCurve(&before);
      DeleteCurve(&copy);
      return -3;
    }
    DeleteCurve(&middle);
    after = copy;
  } else {
    DeleteCurve(&copy);
  }
  AG_SPLINE *seg = ag_bld_line_bs(P1, P2, dim);
  if (!seg) {
    DeleteCurve(&before);
    DeleteCurve(&after);
    return -1;
  }
  AG_CURVE *result = before;
  if (result) {
    ag_crv_add_bs(result, seg);
  } else if (!(result = ag_crv_from_bs(seg))) {
    AG_OB *o = seg;
    ag_ob_delete(&o);
    DeleteCurve(&after);
    return -1;
  }
  if (after) {
    ag_crv_concat(result, after);
    DeleteCurve(&after);
  }
  *out = result;
  return 0;
}

static int32_t Flatten(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = GI_KIND_CURVE;
  if (GetObj(&go) != PICK_POINT) return 0;
  AG_OB *ob = (AG_OB *)go.picked;
  GI_HighlightObject(ob);
  double t1 = 0.0, t2 = 0.0, P[3];
  if (GI_GetPointOnObjectDefault("Start of flat region", ob, &t1, P) != 0) return 0;
  if (GI_GetPointOnObjectDefault("End of flat region", ob, &t2, P) != 0) return 0;
  AG_CURVE *flat = NULL;
  if (GI_FlattenCurveRange(ob, t1, t2, &flat) != 0) return 0;
  GI_CopyAttributes(ob, NULL);
  AG_OB *add = flat;
  if (GI_AddObject(&add, 0) != 0) return 0;
  GI_DeleteObject(&ob);
  return 1;
}

int32_t GI_FlattenCommand(void) { return GI_RunAction(Flatten); }
