// gi_c2view.cpp: c2view, the 3-D curve two planar curves show in two
// views (each extruded across its plane, the extrusions intersected), and
// cxfillet, the circle of a radius touching two coplanar curves added as
// its two arcs between the touching points.  Neither trims its inputs.
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "af/af.h"
#include "ag/ag.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_curve.h"
#include "ag/ag_list.h"
#include "ag/ag_ops.h"
#include "ag/ag_pick.h"
#include "ag/ag_run.h"
#include "ag/ag_spline.h"
#include "ag/ag_ssx.h"
#include "ag/ag_topo_ops.h"
#include "ag/ag_xres.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "gi/gi_cedit.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"

double g_CxfilletRadius = 1.0;

static void DeleteOb(AG_OB **ob) {
  if (*ob) ag_ob_delete(ob);
  *ob = NULL;
}

int32_t GI_CurvePlaneNormal(AG_SPLINE *bs, const double base[3], double normal[3]) {
  if (!bs || !normal) return -1;
  const int rc = ag_bs_cp_normal(bs, normal);
  if (rc == 1) return 0;
  GI_Printf(rc == -1 ? "This curve is a line." : "This curve is not planar.");
  return GI_GetDirection(0, base, 0, 0, normal);
}

// ---- c2view ----

double GI_C2viewExtrusionLength(const double lo0[3], const double hi0[3], const double lo1[3],
                                const double hi1[3]) {
  double far2 = 0.0;
  for (int a = 0; a < 8; a++)
    for (int b = 0; b < 8; b++) {
      double p[3], q[3];
      for (int k = 0; k < 3; k++) {
        p[k] = (a >> k) & 1 ? hi0[k] : lo0[k];
        q[k] = (b >> k) & 1 ? hi1[k] : lo1[k];
      }
      far2 = fmax(far2, AF_DistanceSquared(3, p, q));
    }
  // The distance itself, not its square: a square falls short of the
  // distance for models under one unit, whose extrusions then never meet.
  return far2 > 0.0 ? sqrt(far2) : 1.0;
}

// The two curves' splines, pick positions and extrusion directions.
// Returns 0; -2 cancelled or failed (nothing left).
static int32_t PickViews(AG_SPLINE *bs[2], double P[2][3], double N[2][3]) {
  for (int i = 0; i < 2; i++) {
    GETOBJ go;
    InitGetObj(&go);
    go.kinds = GI_KIND_CURVE | GI_KIND_BOUNDARY;
    if (i) go.flags |= GO_ALLOW_SELECTED | GO_KEEP_SELECTION;
    int32_t ok = GetObj(&go) == PICK_POINT;
    if (ok) {
      memcpy(P[i], go.picked_point, sizeof P[i]);
      GI_HighlightObject((AG_OB *)go.picked);
      ok = ag_ob_to_bs((AG_OB *)go.picked, &bs[i]) >= 0 && bs[i] && GI_CurvePlaneNormal(bs[i], P[i], N[i]) == 0;
    }
    if (!ok) {
      ag_db_bs(&bs[0]);
      ag_db_bs(&bs[1]);
      return GI_CANCEL;
    }
  }
  return GI_OK;
}

static int32_t C2view(void) {
  AG_SPLINE *bs[2] = {NULL, NULL};
  double P[2][3], N[2][3];
  double d = AG_TOL_DIST, s = AG_TOL_SMALL;
  ag_tol_dist(&d);
  ag_tol_small(&s);
  if (PickViews(bs, P, N) != GI_OK) return 0;
  if (fabs(AF_DotProduct(3, N[0], N[1])) >= GI_C2VIEW_PARALLEL_DOT) {
    GI_Printf("The curves lie in nearly parallel planes.");
    ag_db_bs(&bs[0]);
    ag_db_bs(&bs[1]);
    return 0;
  }
  double ftol = d;
  if (GI_AskFittingTolerance() &&
      GI_GetNumber("Fitting tolerance", GI_BOUND_INCLUSIVE, s, GI_BOUND_NONE, 0.0, 0, 0, 1, &ftol) != 0) {
    ag_db_bs(&bs[0]);
    ag_db_bs(&bs[1]);
    return 0;
  }
  // Each curve is extruded towards the other's pick.
  for (int i = 0; i < 2; i++)
    if (AF_DotDifference(3, N[i], P[1 - i], P[i]) < 0.0)
      for (double &c : N[i]) c = -c;
  double lo[2][3], hi[2][3];
  for (int i = 0; i < 2; i++) ag_box_get(bs[i], lo[i], hi[i]);
  const double L = GI_C2viewExtrusionLength(lo[0], hi[0], lo[1], hi[1]);
  AG_SURFACE *srf[2] = {NULL, NULL};
  srf[0] = ag_srf_rul_ln(bs[0], N[0], L, 0.0, L);
  ag_db_bs(&bs[0]);
  if (srf[0]) srf[1] = ag_srf_rul_ln(bs[1], N[1], L, 0.0, L);
  ag_db_bs(&bs[1]);
  if (!srf[0] || !srf[1]) {
    for (AG_SURFACE *&f : srf) {
      AG_OB *o = f;
      DeleteOb(&o);
    }
    return 0;
  }
  AG_XSS_3D_HEADER *xh = ag_bld_xss3dh(srf[0], srf[1], NULL, NULL, NULL, ftol);
  int status = 0;
  if (xh) ag_x_surf_surf(xh, s, NULL, 1, &status);
  for (AG_SURFACE *&f : srf) {
    AG_OB *o = f;
    DeleteOb(&o);
  }
  if (!xh) return 0;
  xh->srfA = xh->srfB = NULL;
  int32_t added = 0;
  if (xh->x_crvs) {
    AG_CRVS *c = xh->x_crvs->crvs0;
    for (int i = 0; i < xh->x_crvs->n && c; i++, c = c->next) {
      AG_OB *crv = c->crv;
      c->crv = NULL;
      if ((added = GI_AddObject(&crv, 0)) != 0) break;
    }
  }
  AG_OB *x = xh;
  DeleteOb(&x);
  return status == 0 && added == 0;
}

int32_t GI_C2viewCommand(void) { return GI_RunAction(C2view); }

// ---- cxfillet ----

int32_t GI_FilletArcDirection(const double k[3], const double n[3], const double q1[3], const double q2[3],
                              double r, double d[3]) {
  double m[3];
  for (int i = 0; i < 3; i++) m[i] = 0.5 * (q1[i] + q2[i]);
  if (AF_DistanceSquared(3, m, k) >= GI_CXFILLET_CENTRE_DIST * GI_CXFILLET_CENTRE_DIST) {
    for (int i = 0; i < 3; i++) d[i] = m[i] - k[i];
  } else {
    // Opposite points: any direction in the plane across the chord.
    const double v[3] = {q2[0] - k[0], q2[1] - k[1], q2[2] - k[2]};
    d[0] = n[1] * v[2] - n[2] * v[1];
    d[1] = n[2] * v[0] - n[0] * v[2];
    d[2] = n[0] * v[1] - n[1] * v[0];
  }
  if (!(AF_VectorLengthSquared(3, d) > 0.0) || AF_UnitVector(3, d, d) != 0) return -1;
  for (int i = 0; i < 3; i++) d[i] *= r;
  return 0;
}

// The point of the curve nearest to K refined from *t, into Q.  Returns
// 0; -1 when it cannot be found.
static int32_t TouchingPoint(AG_OB *crv, const double K[3], double *t, double Q[3]) {
  if (ag_pt_crv_param(crv, K, GI_CXFILLET_NEWTON_STEPS, t) != 0) return -1;
  return ag_eval1_0(*t, crv, Q) < 0 ? -1 : 0;
}

static int32_t Cxfillet(void) {
  AG_OB *ob[2] = {NULL, NULL};
  double picks[2][3];
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = GI_KIND_CURVE;
  go.attributes = FILTER_CURVE_PLANAR;
  go.min_count = go.max_count = 2;
  go.objects = (void **)ob;
  go.points = picks;
  if (GetObjectsNoDuplicates(&go) != PICK_POINT || go.count != 2) return 0;
  double N[3];
  if (ag_type(ob[0]) != AG_ID_CURVE || ag_type(ob[1]) != AG_ID_CURVE ||
      ag_crv_pair_plane((AG_CURVE *)ob[0], (AG_CURVE *)ob[1], N) != 1) {
    GI_Printf("Curves are not coplanar.\n");
    return 0;
  }
  double r = g_CxfilletRadius;
  const int32_t rr = GI_GetDistance("Radius", NULL, GI_BOUND_INCLUSIVE, 0.0, GI_BOUND_NONE, 0.0, 1, 1, &r);
  GI_UnhighlightObject(ob[0]);
  GI_UnhighlightObject(ob[1]);
  if (rr != 0) return 0;
  g_CxfilletRadius = r;
  // The kernel takes the plane as its normal and a point on it.
  double plane[6] = {N[0], N[1], N[2], 0.0, 0.0, 0.0};
  ag_crv_end_pt((AG_CURVE *)ob[0], 0, plane + 3);
  double K[3], t[2], Q[2][3];
  if (ag_crvs_fillet_centre(ob[0], ob[1], plane, r, picks[0], picks[1], K, &t[0], &t[1]) != 0) return 0;
  for (int i = 0; i < 2; i++)
    if (TouchingPoint(ob[i], K, &t[i], Q[i]) != 0) return 0;
  double D[3];
  if (GI_FilletArcDirection(K, N, Q[0], Q[1], r, D) != 0) return 0;
  double mid[2][3];
  for (int i = 0; i < 3; i++) {
    mid[0][i] = K[i] + D[i];
    mid[1][i] = K[i] - D[i];
  }
  AG_OB *arcs[2] = {NULL, NULL};
  int err = 0;
  arcs[0] = ag_bs_circle(Q[0], mid[0], Q[1], 3, &err);
  if (err == 0 && arcs[0]) arcs[1] = ag_bs_circle(Q[0], mid[1], Q[1], 3, &err);
  if (err != 0 || !arcs[0] || !arcs[1]) {
    DeleteOb(&arcs[0]);
    DeleteOb(&arcs[1]);
    return 0;
  }
  // The hook carries nothing here, so the two records always agree.
  GI_CopyAttributes(ob[0], NULL);
  GI_CopyAttributes(ob[1], NULL);
  int32_t count = 2;
  return GI_AddObjects(&count, arcs) == 0;
}

int32_t GI_CxfilletCommand(void) { return GI_RunAction(Cxfillet); }
