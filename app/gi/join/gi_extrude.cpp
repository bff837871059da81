// gi_extrude.cpp: the commands that sweep a curve into a face or a solid:
// xtrdc (a curve extruded along a direction, or summed with a path curve),
// rev (a curve revolved about an axis it does not cross) and sxtrd (a
// closed planar curve's face swept into a closed solid).  A creased result
// surface is added as the shell of its smooth pieces.
#include <math.h>
#include <string.h>

#include "af/af.h"
#include "ag/ag_curve.h"
#include "ag/ag_entry.h"
#include "ag/ag_ops.h"
#include "ag/ag_run.h"
#include "ag/ag_srf_make.h"
#include "ag/ag_topo_ops.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "gi/gi_frame.h"
#include "gi/gi_join.h"
#include "gi/gi_services.h"

// Kept until the program exits.
static double g_XtrdcThickness = 1.0;
static double g_SxtrdThickness = 1.0;
static double g_RevTolerance = 0.0;

// The tidy-up tolerance of a converted B-spline.
static const double GI_NORMALIZE_TOL = 1e-6;
// rev's samples of the curve for its orientation.
static const int32_t GI_REV_SAMPLES = 16;

static AG_OB *PickCurve(const char *prompt, int32_t flags, uint32_t attributes, double *at) {
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = prompt;
  go.kinds = 1 | 2;
  go.attributes = attributes;
  go.flags |= flags;
  if (GetObj(&go) != PICK_POINT) return NULL;
  if (at) memcpy(at, go.picked_point, sizeof go.picked_point);
  return (AG_OB *)go.picked;
}

// The object as one tidied B-spline; null when it is none.
static AG_SPLINE *TidySpline(AG_OB *ob) {
  AG_SPLINE *bs = NULL;
  if (ag_ob_to_bs(ob, &bs) != 0 || !bs) return NULL;
  ag_bs_normalize(bs, 1, 1, 1, GI_NORMALIZE_TOL);
  return bs;
}

static void DeleteSpline(AG_SPLINE **bs) {
  AG_OB *ob = *bs;
  if (ob) ag_ob_delete(&ob);
  *bs = NULL;
}

int32_t GI_AddSurfaceResult(AG_SURFACE **srf) {
  if (!srf || !*srf) return -1;
  if (!ag_ob_is_g1(*srf)) {
    AG_SHELL *sh = ag_srf_to_sh(srf);
    if (sh) {
      AG_OB *ob = sh;
      return GI_AddObject(&ob, 0);
    }
  }
  AG_OB *ob = *srf;
  *srf = NULL;
  return GI_AddObject(&ob, 0);
}

// ---- xtrdc ----

// The thickness prompt until its value is farther from 0 than the
// tolerance.  The prompt's code; the chosen word stays in options.
static int32_t AskThickness(char *options, double *t) {
  const double T = GI_DistanceTolerance();
  for (;;) {
    double v = g_XtrdcThickness;
    const int32_t r = options ? GI_GetDistanceEx("Thickness", NULL, GI_BOUND_NONE, 0.0, GI_BOUND_NONE, 0.0, 0,
                                                 1, options, &v)
                              : GI_GetDistance("Thickness", NULL, GI_BOUND_NONE, 0.0, GI_BOUND_NONE, 0.0, 0, 1, &v);
    if (r != 0) return r;
    if (fabs(v) <= T) {
      GI_Printf("The thickness must be larger than %g.\n", T);
      continue;
    }
    g_XtrdcThickness = v;
    *t = v;
    return 0;
  }
}

// The path curve picked near the end the sweep starts from, as a tidied
// B-spline running from there on the path's own domain.
static AG_SPLINE *PathSpline(void) {
  double at[3];
  AG_OB *path = PickCurve("Select path curve near start", GP_ENTER, 0, at);
  if (!path) return NULL;
  GI_HighlightObject(path);
  double t[2], pt[2][3];
  const int32_t ends = CurveEndNearPoint(path, at, t, pt);
  AG_SPLINE *bs = NULL;
  if (ag_ob_to_bs(path, &bs) != 0 || !bs || !ends) {
    DeleteSpline(&bs);
    return NULL;
  }
  const double t0 = *bs->node0->t, t1 = *bs->noden->t;
  if (t[0] > 0.5 * (t0 + t1)) {
    ag_bs_reverse(bs);
    ag_bs_reparam(bs, t0, t1);
  }
  ag_bs_normalize(bs, 1, 1, 1, GI_NORMALIZE_TOL);
  return bs;
}

static int32_t SplineClosed(AG_SPLINE *bs) {
  if (bs->form > 0) return 1;
  double S[3], E[3];
  if (ag_eval1_0(*bs->node0->t, bs, S) < 0 || ag_eval1_0(*bs->noden->t, bs, E) < 0) return 0;
  return AF_Distance(3, S, E) <= GI_JOIN_EPSILON;
}

int32_t GI_XtrdcCommand(void) {
  GI_BeginAction();
  AG_OB *ob = PickCurve(NULL, 0, 0, NULL);
  if (!ob) return GI_CancelAction();
  AG_SPLINE *bs = TidySpline(ob);
  if (!bs) return GI_CancelAction();
  GI_HighlightObject(ob);
  double dir[3];
  GI_GetCPlaneNormal(dir);
  AG_SPLINE *path = NULL;
  double t = 0.0;
  char options[] = "Direction Pathcurve";
  const int32_t r = AskThickness(options, &t);
  if (r == GI_OPTION && strcmp(options, "Direction") == 0) {
    // The direction is measured from the curve's start.
    double base[3];
    if (ag_eval1_0(*bs->node0->t, bs, base) < 0 || GI_GetDirection(0, base, 0, 1, dir) != 0 ||
        AskThickness(NULL, &t) != 0) {
      DeleteSpline(&bs);
      return GI_CancelAction();
    }
  } else if (r == GI_OPTION && strcmp(options, "Pathcurve") == 0) {
    path = PathSpline();
    if (!path) {
      DeleteSpline(&bs);
      return GI_CancelAction();
    }
  } else if (r != 0) {
    DeleteSpline(&bs);
    return GI_CancelAction();
  }
  AG_SURFACE *srf = NULL;
  if (path) {
    srf = ag_srf_sum(bs, path);
    DeleteSpline(&path);
  } else {
    if (t < 0) {
      for (double &c : dir) c = -c;
      t = -t;
    }
    // A closed curve turns counter-clockwise about the direction, so that
    // the side faces outwards.
    if (SplineClosed(bs) && ag_bs_winding(bs, dir) == -1) {
      const double L = *bs->noden->t - *bs->node0->t;
      ag_bs_reverse(bs);
      ag_bs_reparam(bs, 0.0, L);
    }
    srf = ag_srf_rul_ln(bs, dir, t, 0.0, t);
  }
  DeleteSpline(&bs);
  if (!srf) return GI_CancelAction();
  GI_DeleteInputObject(&ob);
  GI_AddSurfaceResult(&srf);
  return GI_DoneAction();
}

// ---- rev ----

// The distance of P from the axis through M along the unit D, and the
// component s along it.
static double AxisDistance(const double P[3], const double M[3], const double D[3]) {
  const double v[3] = {P[0] - M[0], P[1] - M[1], P[2] - M[2]};
  const double s = D[0] * v[0] + D[1] * v[1] + D[2] * v[2];
  const double r2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2] - s * s;
  return r2 > 0.0 ? sqrt(r2) : 0.0;
}

static int32_t NearAxis(AG_SPLINE *bs, double t, const double M[3], const double D[3], double tau) {
  double P[3];
  if (ag_eval1_0(t, bs, P) < 0) return 0;
  return AxisDistance(P, M, D) <= tau;
}

int32_t GI_RevolveOrient(AG_SPLINE *bs, const double M[3], const double D[3], double tau) {
  if (!bs || !M || !D) return 1;
  const double t0 = *bs->node0->t, t1 = *bs->noden->t;
  double farthest = -1.0, along = 0.0;
  for (int32_t i = 0; i < GI_REV_SAMPLES; i++) {
    const int32_t n = GI_REV_SAMPLES - 1;
    const double t = ((n - i) * t1 + i * t0) / n;
    double P[3], P1[3];
    if (ag_eval1_1(t, bs, P, P1) < 0) continue;
    const double r = AxisDistance(P, M, D);
    if (r > farthest) {
      farthest = r;
      along = D[0] * P1[0] + D[1] * P1[1] + D[2] * P1[2];
    }
  }
  if (along < 0.0) ag_bs_flip(bs);
  if (farthest <= tau) return 1;
  // The curve may touch the axis at its ends, nowhere else: not at an
  // interior knot, nor in the middle of a span.
  for (AG_CNODE *n = bs->node0; n && n != bs->noden && n->next; n = n->next) {
    const double k = *n->t, k1 = *n->next->t;
    if (k >= t1) break;
    if (!(k1 > k)) continue;
    if (k > t0 && NearAxis(bs, k, M, D, tau)) return 1;
    if (NearAxis(bs, 0.5 * (k + k1), M, D, tau)) return 1;
  }
  return 0;
}

static AG_OB *PickRevolveCurve(void) {
  for (;;) {
    GETOBJ go;
    InitGetObj(&go);
    go.kinds = 1 | 2;
    go.options = "Fit";
    const int32_t r = GetObj(&go);
    if (r == PICK_POINT) return (AG_OB *)go.picked;
    if (r != PICK_OPTION) return NULL;
    if (GI_GetNumber("Fitting tolerance (0.0 for exact)", GI_BOUND_INCLUSIVE, 0.0, GI_BOUND_NONE, 0.0, 0, 0, 1,
                     &g_RevTolerance) != 0)
      return NULL;
  }
}

int32_t GI_RevCommand(void) {
  GI_BeginAction();
  AG_OB *ob = PickRevolveCurve();
  if (!ob) return GI_CancelAction();
  AG_SPLINE *bs = NULL;
  if (ag_ob_to_bs(ob, &bs) != 0 || !bs) return GI_CancelAction();
  GI_HighlightObject(ob);
  double A[3], B[3], a0 = 0.0, a1 = 360.0;
  if (GI_GetPoint("First axis point", NULL, 0, A, NULL, NULL) != 0 ||
      GI_GetPoint("Second axis point", A, 0, B, NULL, NULL) != 0 ||
      GI_GetNumber("Start angle (in degrees)", GI_BOUND_NONE, 0.0, GI_BOUND_NONE, 0.0, 0, 0, 1, &a0) != 0 ||
      GI_GetNumber("End angle (in degrees)", GI_BOUND_NONE, 0.0, GI_BOUND_NONE, 0.0, 0, 0, 1, &a1) != 0) {
    DeleteSpline(&bs);
    return GI_CancelAction();
  }
  const double len = AF_Distance(3, A, B);
  if (!(len > 0.0)) {
    DeleteSpline(&bs);
    return GI_CancelAction();
  }
  double D[3], M[3];
  for (int i = 0; i < 3; i++) {
    D[i] = (B[i] - A[i]) / len;
    M[i] = 0.5 * (A[i] + B[i]);
  }
  const double T = GI_DistanceTolerance();
  const double tau = T > 0.0 && T < GI_REV_AXIS_THRESHOLD ? T : GI_REV_AXIS_THRESHOLD;
  if (GI_RevolveOrient(bs, M, D, tau)) {
    GI_Printf("The revolute overlaps or crosses the axis.");
    GI_Printf("Try trimming away overlapping portions or using a different axis.");
    DeleteSpline(&bs);
    return GI_DoneAction();
  }
  AG_SURFACE *srf = NULL;
  ag_srf_rev_crv(bs, M, D, a0, a1, g_RevTolerance, &srf);
  DeleteSpline(&bs);
  if (!srf) return GI_CancelAction();
  GI_DeleteInputObject(&ob);
  GI_AddSurfaceResult(&srf);
  return GI_DoneAction();
}

// ---- sxtrd ----

int32_t GI_SxtrdCommand(void) {
  GI_BeginAction();
  AG_OB *ob = PickCurve(NULL, 0, FILTER_CURVE_CLOSED | FILTER_CURVE_PLANAR, NULL);
  if (!ob) return GI_CancelAction();
  GI_HighlightObject(ob);
  double t = g_SxtrdThickness;
  if (GI_GetDistanceEx("Thickness", NULL, GI_BOUND_NONE, 0.0, GI_BOUND_NONE, 0.0, 1, 1, NULL, &t) != 0)
    return GI_CancelAction();
  g_SxtrdThickness = t;
  AG_FACE *face = NULL;
  if (ag_con_planar_srf(ob, &face) != 0 || !face) {
    GI_Printf("Error making surface");
    return GI_CancelAction();
  }
  double N[3];
  GI_GetCPlaneNormal(N);
  const double V[3] = {N[0] * t, N[1] * t, N[2] * t};
  AG_SHELL *sh = NULL;
  const int rc = ag_face_from_ob_dir(face, V, &sh);
  AG_OB *f = face;
  ag_ob_delete(&f);
  if (rc != 0 || !sh) return GI_CancelAction();
  GI_DeleteInputObject(&ob);
  AG_OB *solid = sh;
  GI_AddObject(&solid, 0);
  return GI_DoneAction();
}
