// gi_proj.cpp: proj projects curves onto a face along the construction
// plane's normal.  The projection is an intersection: each curve is
// flattened onto a plane beyond the face's box, swept along the normal
// into a ruled face reaching through the whole box, and cut with the face.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>

#include "af/af.h"
#include "ag/ag.h"
#include "ag/ag_xff.h"
#include "ag/ag_xres.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"
#include "gi/gi_topo.h"
#include "gi_topo_internal.h"

// The widening of the box range: this fraction of the box's size and
// range, and this many distance tolerances.
static const double k_ProjMarginFraction = 0.1;
static const double k_ProjMarginTolerances = 50.0;
// The tidying tolerance of the flattened curve, in distance tolerances.
static const double k_ProjTidyTolerances = 0.25;

void BoxCornerRangeAlongDirection(const double min[3], const double max[3], const double P[3],
                                  const double N[3], double *lo, double *hi) {
  for (int i = 0; i < 8; i++) {
    const double corner[3] = {(i & 1) ? max[0] : min[0], (i & 2) ? max[1] : min[1], (i & 4) ? max[2] : min[2]};
    const double d = AF_DotDifference(3, N, corner, P);
    if (i == 0 || d < *lo) *lo = d;
    if (i == 0 || d > *hi) *hi = d;
  }
}

// Appends c, growing the array by GI_PROJ_GROWTH (checked in 64 bits).
// 0; -1 when it cannot grow.
static int32_t AppendCurve(AG_CURVE *c, int32_t *count, int32_t *capacity, AG_CURVE ***curves) {
  if (*count >= *capacity) {
    const int64_t want = (int64_t)*capacity + GI_PROJ_GROWTH;
    if (want > INT32_MAX || (uint64_t)want > SIZE_MAX / sizeof **curves) return -1;
    AG_CURVE **grown = (AG_CURVE **)realloc(*curves, (size_t)want * sizeof **curves);
    if (!grown) return -1;
    *curves = grown;
    *capacity = (int32_t)want;
  }
  (*curves)[(*count)++] = c;
  return 0;
}

// The 3-D curve of the edge (or of its twin), detached from it.
static AG_CURVE *DetachCurve(AG_TEDGE *te) {
  AG_TEDGE *owner = te->edge ? te : te->twin && te->twin->edge ? te->twin : NULL;
  if (!owner) return NULL;
  AG_CURVE *c = owner->edge;
  owner->edge = NULL;
  c->owner = NULL;
  return c;
}

int32_t ProjectCurveToFace(AG_FACE *face, const double N[3], AG_SPLINE **bs, int32_t *count,
                           int32_t *capacity, AG_CURVE ***curves) {
  if (!bs || !*bs) return -1;
  AG_OB *spline = *bs;
  *bs = NULL;
  if (!face || !N || !count || !capacity || !curves) {
    ag_ob_delete(&spline);
    return -1;
  }
  const double t = GI_TopoDistanceTolerance();
  double min[3], max[3];
  ag_box_get(face, min, max);
  const double C[3] = {(min[0] + max[0]) / 2, (min[1] + max[1]) / 2, (min[2] + max[2]) / 2};
  double lo = 0, hi = 0;
  BoxCornerRangeAlongDirection(min, max, C, N, &lo, &hi);
  const double m = k_ProjMarginFraction * (ag_v_dist(min, max, 3) + (hi - lo)) + k_ProjMarginTolerances * t;
  lo -= m;
  hi += m;
  const double Q[3] = {C[0] + lo * N[0], C[1] + lo * N[1], C[2] + lo * N[2]};
  ag_ob_proj_plane(spline, Q, N);
  ag_bs_normalize((AG_SPLINE *)spline, 1, 1, 1, k_ProjTidyTolerances * t);
  AG_SURFACE *srf = ag_srf_rul_ln((AG_SPLINE *)spline, N, hi - lo, 0.0, 0.0);
  ag_ob_delete(&spline);
  AG_FACE *ruled = srf ? ag_face_from_srf(srf) : NULL;
  if (!ruled) {
    AG_OB *s = srf;
    if (s) ag_ob_delete(&s);
    return -1;
  }
  int32_t rc = 0;
  AG_XFF_HEADER *h = ag_bld_xffh(ruled, face, NULL, NULL, t);
  if (h) {
    int status = 0;
    ag_x_face_face(h, &status);
    for (AG_TEDL *d = h->nteAdp; d && rc == 0;) {
      AG_CURVE *c = d->te ? DetachCurve(d->te) : NULL;
      if (c && AppendCurve(c, count, capacity, curves) != 0) {
        AG_OB *o = c;
        ag_ob_delete(&o);
        rc = -1;
      }
      d = d->next;
      if (d == h->nteAdp) break;
    }
    ag_db_xffh(&h);
  } else {
    rc = -1;
  }
  AG_OB *r = ruled;
  ag_ob_delete(&r);
  return rc;
}

static int32_t Proj(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = GO_KIND_FACE;
  go.prompt = "Choose face to project onto";
  if (GetObj(&go) != PICK_POINT || ag_type((AG_OB *)go.picked) != AG_ID_FACE) return 0;
  AG_FACE *face = (AG_FACE *)go.picked;
  double N[3];
  if (GI_GetCPlane(NULL, NULL, NULL, N) != 0) return 0;
  GI_HighlightObject(face);
  AG_OB *picked[GI_PROJ_MAX_CURVES];
  GETOBJ cg;
  InitGetObj(&cg);
  cg.kinds = 1;
  cg.prompt = "Choose curve to project";
  cg.min_count = 1;
  cg.max_count = GI_PROJ_MAX_CURVES;
  cg.objects = (void **)picked;
  cg.flags |= GO_KEEP_SELECTION;
  if (GetObjectsNoDuplicates(&cg) != PICK_POINT || cg.count < 1) return 0;
  AG_CURVE **curves = NULL;
  int32_t n = 0, capacity = 0;
  for (int32_t i = 0; i < cg.count; i++) {
    AG_SPLINE *bs = NULL;
    if (ag_ob_to_bs(picked[i], &bs) != 0 || !bs) continue;
    if (ProjectCurveToFace(face, N, &bs, &n, &capacity, &curves) != 0 && capacity > 0 && n >= capacity) break;
  }
  if (n > 0) GI_AddChainedCurves(n, curves);
  free(curves);
  return 1;
}

int32_t GI_ProjCommand(void) {
  GI_BeginAction();
  const int32_t done = Proj();
  if (!done) GI_Printf("*Cancel*");
  GI_EndAction();
  return done;
}
