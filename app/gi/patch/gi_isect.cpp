// gi_isect.cpp: the intersection commands: int (any two objects through
// the kernel's general entry), ssx (the untrimmed surfaces of two faces)
// and ffx (two trimmed faces, the pieces of one face or the other added).
// The intersection engines are the kernel's; these commands only hand
// over the objects and put what comes back into the model.
#include <math.h>
#include <string.h>

#include "ag/ag_entry.h"
#include "ag/ag_run.h"
#include "ag/ag_xcf.h"
#include "ag/ag_xres.h"
#include "ag/ag_xss.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "gi/gi_frame.h"
#include "gi/gi_patch.h"
#include "gi/gi_services.h"

// Where the failure line of a surface intersection says it came from.
static const char *const XSS_DEBUG_NAME = "ag_x_srf_srf_eps";
static const char *const XSS_DEBUG_SOURCE = "gi_srf";
static const int32_t XSS_DEBUG_LINE = 807;

AG_XSS_HEADER *GI_IntersectSurfaces(AG_SURFACE *A, AG_SURFACE *B, double accuracy, double ftol) {
  AG_XSS_HEADER *xh = ag_bld_xssh(A, B, accuracy, ftol, NULL, NULL, NULL);
  int status = 0;
  if (xh) ag_xss_3cv(xh, NULL, 1, &status);
  else status = -1;
  if (status != 0) {
    GI_Printf("\nDebug Info: %s=%d (%s line %d)", XSS_DEBUG_NAME, status, XSS_DEBUG_SOURCE,
              XSS_DEBUG_LINE);
    if (xh) {
      AG_OB *ob = xh;
      ag_ob_delete(&ob);
    }
    return NULL;
  }
  return xh;
}

void GI_SpliceEdgeLists(AG_TEDL **list1, AG_TEDL **list2) {
  if (!list1 || !list2 || !*list2) return;
  AG_TEDL *b = *list2;
  *list2 = NULL;
  if (!*list1) {
    *list1 = b;
    return;
  }
  AG_TEDL *a = *list1, *aLast = a->prev ? a->prev : a, *bLast = b->prev ? b->prev : b;
  aLast->next = b;
  b->prev = aLast;
  bLast->next = a;
  a->prev = bLast;
}

int32_t GI_IntCommand(void) {
  GI_BeginAction();
  AG_OB *picked[2] = {NULL, NULL};
  GETOBJ go;
  InitGetObj(&go);
  go.min_count = go.max_count = 2;
  go.objects = (void **)picked;
  if (GetObjectsNoDuplicates(&go) != PICK_POINT || go.count != 2) {
    GI_Printf("*Cancel*");
    GI_EndAction();
    return 0;
  }
  int npts = 0;
  double *pts = NULL;
  AG_OB *crvs = NULL;
  // Whatever the intersection found is added; a failure finds nothing.
  ag_isect_obs(picked[0], picked[1], &npts, &pts, &crvs);
  if (crvs) GI_AddObject(&crvs, 0);
  for (int i = 0; i < npts && pts; i++) GI_AddPointObject(pts + 3 * i);
  if (npts > 0 && pts) ag_mem_free((void **)&pts);
  GI_EndAction();
  return 1;
}

// Picks two faces and the two tolerances.  Returns 1; 0 cancelled.
static int32_t PickFacePair(const char *accuracyPrompt, AG_OB *picked[2], double *accuracy,
                            double *ftol) {
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = GO_KIND_FACE;
  go.min_count = go.max_count = 2;
  go.objects = (void **)picked;
  if (GetObjectsNoDuplicates(&go) != PICK_POINT || go.count != 2) return 0;
  *accuracy = AG_TOL_SMALL;
  ag_tol_small(accuracy);
  *ftol = AG_TOL_DIST;
  ag_tol_dist(ftol);
  if (GI_GetNumber(accuracyPrompt, GI_BOUND_INCLUSIVE, ag_zero_6, GI_BOUND_NONE, 0.0, 0, 0, 1, accuracy) !=
      GI_OK)
    return 0;
  if (GI_GetNumber("Fitting Tolerance", GI_BOUND_INCLUSIVE, ag_zero_6, GI_BOUND_NONE, 0.0, 0, 0, 1, ftol) !=
      GI_OK)
    return 0;
  return 1;
}

static AG_SURFACE *SurfaceOf(AG_OB *ob) {
  if (ag_type(ob) == AG_ID_FACE) return ((AG_FACE *)ob)->srf;
  if (ag_type(ob) == AG_ID_SURFACE) return (AG_SURFACE *)ob;
  return NULL;
}

static int32_t Ssx(void) {
  AG_OB *picked[2] = {NULL, NULL};
  double accuracy, ftol;
  if (!PickFacePair("Surface accuracy", picked, &accuracy, &ftol)) return 0;
  AG_SURFACE *A = SurfaceOf(picked[0]), *B = SurfaceOf(picked[1]);
  if (!A || !B) return 0;
  AG_XSS_HEADER *xh = GI_IntersectSurfaces(A, B, accuracy, ftol);
  if (!xh) return 0;
  for (AG_XSS_REFPT *r = xh->refpt0; r; r = r->next == xh->refpt0 ? NULL : r->next)
    GI_AddPointObject(r->Va);
  for (AG_XSS_CSEG *c = xh->cseg0; c; c = c->next == xh->cseg0 ? NULL : c->next) {
    AG_OB *crv = c->crv;
    c->crv = NULL;
    if (crv) GI_AddObject(&crv, 0);
  }
  AG_OB *ob = xh;
  ag_ob_delete(&ob);
  GI_UnhighlightObject(picked[0]);
  GI_UnhighlightObject(picked[1]);
  return 1;
}

int32_t GI_SsxCommand(void) {
  GI_BeginAction();
  const int32_t done = Ssx();
  if (!done) GI_Printf("*Cancel*");
  GI_EndAction();
  return done;
}

// The unit normal of the surface at the middle of a segment's p-curve.
static int32_t MidNormal(AG_CURVE *pc, AG_SURFACE *srf, double N[3]) {
  double d[2], uv[3] = {0, 0, 0}, P[3];
  if (!pc || ag_domain(pc, d) < 0 || ag_eval1_0(0.5 * (d[0] + d[1]), pc, uv) < 0) return 0;
  return ag_eval2_pt_nrm(uv[0], uv[1], srf, 1, P, N) >= 0;
}

// 1 when a segment of the record runs where the surfaces lie along each
// other: then the faces' boundaries give the pieces.  The kernel writes
// its side codes (+-10) on every segment it traces, so the test is made
// on what a side mark stands for: the two surfaces' normals agree in
// direction (within the angle tolerance) along the segment.
static int32_t AnySideMarked(const AG_XSS_HEADER *xh) {
  for (AG_XSS_CSEG *c = xh->cseg0; c; c = c->next == xh->cseg0 ? NULL : c->next) {
    double NA[3], NB[3];
    if (!MidNormal(c->pcrvA, xh->srfA, NA) || !MidNormal(c->pcrvB, xh->srfB, NB)) continue;
    if (fabs(NA[0] * NB[0] + NA[1] * NB[1] + NA[2] * NB[2]) >= ag_cos_ang_tol) return 1;
  }
  return 0;
}

void GI_FaceIntersectionPieces(AG_FACE *fA, AG_FACE *fB, AG_XSS_HEADER *xh, double ftol, AG_TEDL **listA,
                               AG_TEDL **listB) {
  *listA = *listB = NULL;
  int status = 0;
  if (AnySideMarked(xh)) {
    *listA = ag_x_crvl_face(fA, fB, ftol, &status);
    *listB = ag_x_crvl_face(fB, fA, ftol, &status);
    return;
  }
  for (AG_XSS_CSEG *c = xh->cseg0; c; c = c->next == xh->cseg0 ? NULL : c->next) {
    AG_TEDL *inA = NULL, *inB = NULL;
    ag_xss_seg_in_faces(fA, fB, c->crv, c->pcrvA, c->pcrvB, ftol, &inA, &inB, &status);
    GI_SpliceEdgeLists(listA, &inA);
    GI_SpliceEdgeLists(listB, &inB);
  }
}

static int32_t Ffx(void) {
  AG_OB *picked[2] = {NULL, NULL};
  double accuracy, ftol;
  if (!PickFacePair("Intersection tolerance", picked, &accuracy, &ftol)) return 0;
  if (ag_type(picked[0]) != AG_ID_FACE || ag_type(picked[1]) != AG_ID_FACE) return 0;
  AG_FACE *fA = (AG_FACE *)picked[0], *fB = (AG_FACE *)picked[1];
  AG_XSS_HEADER *xh = GI_IntersectSurfaces(fA->srf, fB->srf, accuracy, ftol);
  if (!xh) return 0;
  AG_TEDL *listA = NULL, *listB = NULL;
  GI_FaceIntersectionPieces(fA, fB, xh, ftol, &listA, &listB);
  int32_t displayA = 1;
  // A cancelled question counts as Yes.
  if (GI_AskYesNo("Display A", 1, &displayA) != GI_OK) displayA = 1;
  AG_TEDL *list = displayA ? listA : listB;
  for (AG_TEDL *n = list; n; n = n->next == list ? NULL : n->next) {
    if (!n->te || !n->te->edge) continue;
    AG_OB *crv = n->te->edge;
    n->te->edge = NULL;
    GI_AddObject(&crv, 0);
  }
  AG_OB *ob = xh;
  ag_ob_delete(&ob);
  ag_db_tedl_ring(&listA);
  ag_db_tedl_ring(&listB);
  return 1;
}

int32_t GI_FfxCommand(void) {
  GI_BeginAction();
  const int32_t done = Ffx();
  if (!done) GI_Printf("*Cancel*");
  GI_EndAction();
  return done;
}
