// gi_refit.cpp: the commands that rebuild the B-spline form of existing
// objects: elmo refits a curve as a cubic through edit points, improve
// reparametrises curves, faces and shells by their control polygons
// without changing their shape, and updeg raises the degree of a curve.
#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "ag/ag.h"
#include "ag/ag_run.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "gi/gi_curves.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"

// The last answers, kept for the next run.
static int32_t g_ElmoCount = 16;
static int32_t g_UpdegDegree = 5;

static double KernelTolerance(int (*get)(double *), double fallback) {
  double d = fallback;
  get(&d);
  return d;
}

static AG_OB *PickOne(int32_t kinds) {
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = kinds;
  if (GetObj(&go) != PICK_POINT) return NULL;
  return (AG_OB *)go.picked;
}

static int32_t Elmo(void) {
  AG_OB *ob = PickOne(1);
  if (!ob) return 0;
  AG_SPLINE *bs = GI_CurveToOneSpline(ob);
  if (!bs) return 0;
  AF_NURB nurb;
  memset(&nurb, 0, sizeof nurb);
  const int rc = AF_ConvertAG_SPLINEToNurb(bs, &nurb);
  ag_db_bs(&bs);
  if (rc != 0) return 0;
  double count = g_ElmoCount;
  if (GI_GetNumber("Number of points", GI_BOUND_INCLUSIVE, 0.0, GI_BOUND_NONE, 0.0, 0, 1, 1, &count) != 0) {
    FreeNurbsCurve(&nurb);
    return 0;
  }
  g_ElmoCount = (int32_t)count;
  AF_EDIT_POINT_FIT_INPUT in;
  memset(&in, 0, sizeof in);
  in.pNurb = &nurb;
  in.edit_point_count = g_ElmoCount;
  in.tolerance = KernelTolerance(ag_tol_dist, AG_TOL_DIST);
  in.periodic_angle = GI_ELMO_PERIODIC_ANGLE;
  in.periodic_mode = 2;
  in.method[0] = in.method[1] = 2;
  AF_NURB fit;
  memset(&fit, 0, sizeof fit);
  int32_t added = 0;
  if (AF_EditPointFit(&in, &fit) == 0) {
    const int32_t del = GI_AskDeleteInputs(1);
    GI_CopyAttributes(ob, NULL);
    AG_SPLINE *out = NULL;
    if (AF_ConvertNurbToAG_SPLINE(&fit, &out) == 0 && out) {
      if (del) GI_DeleteObject(&ob);
      AG_OB *add = out;
      added = GI_AddObject(&add, 0);
    }
    FreeNurbsCurve(&fit);
  }
  FreeNurbsCurve(&nurb);
  return added == 0;
}

int32_t GI_ElmoCommand(void) {
  GI_BeginAction();
  const int32_t done = Elmo();
  if (!done) GI_Printf("*Cancel*");
  GI_EndAction();
  return done;
}

// The copy of a curve with its removable knots gone within s, cut into
// one-span pieces; null when it is not one spline.
static AG_OB *ImprovedCurve(AG_OB *ob, double s) {
  AG_SPLINE *bs = NULL;
  if (ag_ob_to_bs(ob, &bs) != 0 || !bs) return NULL;
  ag_bs_normalize(bs, 1, 1, 1, s);
  AG_CURVE *crv = ag_crv_from_bs(bs);
  if (!crv) {
    ag_db_bs(&bs);
    return NULL;
  }
  ag_crv_split_at_knots(crv, 1);
  return crv;
}

// A copy of a face or shell with every face reparametrised by its control
// polygon together with its boundaries.
static AG_OB *ImprovedFaces(AG_OB *ob) {
  AG_OB *copy = ag_ob_copy(ob);
  if (!copy) return NULL;
  if (ag_type(copy) == AG_ID_FACE) {
    ag_face_reparam_cp_len((AG_FACE *)copy);
  } else {
    AG_FACE *first = ((AG_SHELL *)copy)->f, *f = first;
    do {
      if (!f) break;
      ag_face_reparam_cp_len(f);
      f = f->next;
    } while (f != first);
  }
  return copy;
}

static int32_t Improve(void) {
  const double s = KernelTolerance(ag_tol_small, AG_TOL_SMALL);
  AG_OB *picked[GI_REFIT_MAX_OBJECTS];
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = 1 | GO_KIND_FACE | GO_KIND_SHELL;
  go.min_count = 1;
  go.max_count = GI_REFIT_MAX_OBJECTS;
  go.objects = (void **)picked;
  if (GetObjectsNoDuplicates(&go) != PICK_POINT || go.count < 1) return 0;
  const int32_t del = GI_AskDeleteInputs(1);
  int32_t last = 0;
  for (int32_t i = 0; i < go.count; i++) {
    AG_OB *ob = picked[i];
    GI_CopyAttributes(ob, NULL);
    const int type = ag_type(ob);
    AG_OB *out = NULL;
    if (type == AG_ID_FACE || type == AG_ID_SHELL) {
      out = ImprovedFaces(ob);
    } else {
      GI_UnhighlightObject(ob);
      out = ImprovedCurve(ob, s);
    }
    if (!out) continue;
    if (del) GI_DeleteObject(&ob);
    last = GI_AddObject(&out, 0);
  }
  return last == 0;
}

int32_t GI_ImproveCommand(void) {
  GI_BeginAction();
  const int32_t done = Improve();
  if (!done) GI_Printf("*Cancel*");
  GI_EndAction();
  return done;
}

// Whether the raised curve's control points fit in memory: the raised
// knot count bounds the point count, times the point's doubles.
static int32_t RaisedCurveFits(const AF_NURB *nurb, int32_t degree) {
  const int knots = AF_GetRaisedKnotCount(nurb, degree);
  if (knots < 0) return 0;
  const long long cvs = (long long)knots - degree + 1;
  const long long doubles = cvs * (nurb->dim + nurb->is_rat);
  return cvs > 0 && doubles < (long long)(INT_MAX / (int)sizeof(double));
}

static int32_t Updeg(void) {
  AG_OB *ob = PickOne(1);
  if (!ob) return 0;
  GI_HighlightObject(ob);
  AG_SPLINE *bs = NULL;
  if (ag_ob_to_bs(ob, &bs) != 0 || !bs) {
    GI_Printf("Cannot convert object to a spline.");
    return 0;
  }
  if (bs->m >= g_UpdegDegree) g_UpdegDegree = bs->m + 1;
  double degree = g_UpdegDegree;
  if (GI_GetNumber("New degree", GI_BOUND_INCLUSIVE, bs->m + 1, GI_BOUND_INCLUSIVE, GI_UPDEG_MAX_DEGREE, 0, 1, 1,
                   &degree) != 0) {
    ag_db_bs(&bs);
    return 0;
  }
  g_UpdegDegree = (int32_t)degree;
  ag_bs_clamp(bs, 0);
  AF_NURB nurb;
  memset(&nurb, 0, sizeof nurb);
  const int rc = AF_ConvertAG_SPLINEToNurb(bs, &nurb);
  ag_db_bs(&bs);
  if (rc != 0) return 0;
  // A failed raise leaves the input where it is.
  AG_SPLINE *out = NULL;
  const int32_t ok = RaisedCurveFits(&nurb, g_UpdegDegree) &&
                     AF_IncreaseNurbDegree(&nurb, 1, 1, g_UpdegDegree) == 0 &&
                     AF_ConvertNurbToAG_SPLINE(&nurb, &out) == 0 && out;
  FreeNurbsCurve(&nurb);
  if (!ok) return 0;
  GI_CopyAttributes(ob, NULL);
  GI_DeleteObject(&ob);
  AG_OB *add = out;
  return GI_AddObject(&add, 0) == 0;
}

int32_t GI_UpdegCommand(void) {
  GI_BeginAction();
  const int32_t done = Updeg();
  if (!done) GI_Printf("*Cancel*");
  GI_EndAction();
  return done;
}
