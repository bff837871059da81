// gi_offset.cpp: offset (a planar curve to a side or through a point, a
// face by a distance, a shell face by face and sewn again where the offset
// faces meet), flip (an object replaced by its reversed copy) and pull (the
// pieces of curves pulled back onto a face within its boundaries).
#include <stdlib.h>
#include <string.h>

#include "ag/ag_curve.h"
#include "ag/ag_constr.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_list.h"
#include "ag/ag_ops.h"
#include "ag/ag_pick.h"
#include "ag/ag_run.h"
#include "ag/ag_srf.h"
#include "ag/ag_te_join.h"
#include "ag/ag_xcf.h"
#include "ag/ag_xres.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "gi/gi_frame.h"
#include "gi/gi_join.h"
#include "gi/gi_services.h"

// Kept until the program exits.
static double g_OffsetDistance = 0.0;

// The grid of the inside-out check of an offset: steps in u and in v.
static const int32_t GI_OFFSET_CHECK_STEPS = 4;
// The most sewing passes over the offset faces.
static const int32_t GI_SEW_PASSES_MAX = 5;

// ---- Sewing ----

int32_t GI_SewOffsetFaces(int32_t count, AG_FACE **faces, AG_SHELL **out) {
  if (!out) return 0;
  *out = NULL;
  if (count < 2 || !faces || !faces[0]) return 0;
  AG_FACE *first = faces[0];
  first->next = first->prev = first;
  AG_SHELL *sh = ag_sh_from_faces(first);
  if (!sh) return 0;
  faces[0] = NULL;
  int32_t n = 1;
  const double T2 = 2.0 * GI_DistanceTolerance();
  int32_t passes = count - 1 < GI_SEW_PASSES_MAX ? count - 1 : GI_SEW_PASSES_MAX;
  for (int32_t p = 0; p < passes; p++) {
    for (int32_t i = 1; i < count; i++) {
      if (!faces[i]) continue;
      // The join tries the face as it is and with its normal turned.
      AG_OB *unused = NULL;
      if (ag_sh_add_face_join(sh, faces[i], T2, &unused) > 0) {
        faces[i] = NULL;
        n++;
      }
    }
  }
  if (n == 1) {
    sh->f = NULL;
    first->owner = NULL;
    faces[0] = first;
    AG_OB *s = sh;
    ag_ob_delete(&s);
    sh = NULL;
  }
  int32_t k = 0;
  for (int32_t i = 0; i < count; i++)
    if (faces[i]) faces[k++] = faces[i];
  for (int32_t i = k; i < count; i++) faces[i] = NULL;
  *out = sh;
  return sh ? n : 0;
}

// ---- offset ----

static int32_t FaceCount(AG_SHELL *sh) {
  int32_t n = 0;
  for (AG_FACE *f = sh->f; f; f = f->next == sh->f ? NULL : f->next) n++;
  return n;
}

// The surface's first partial derivatives at (u, v).  0; -1 when it
// cannot be evaluated there.
static int32_t Partials(AG_SURFACE *srf, double u, double v, double Su[3], double Sv[3]) {
  double S[3];
  double *out[3] = {S, Su, Sv};
  return ag_srf_eval_slot(u, v, srf, 1, 1, out) < 0 ? -1 : 0;
}

// 1 when the offset surface has passed through a centre of curvature
// somewhere: a parameter direction runs backwards against the original's
// there (an inward offset beyond a radius, turned inside out).  Sampled on
// a grid over the original's domain, mapped onto the offset's.
static int32_t OffsetTurnedThrough(AG_SURFACE *orig, AG_SURFACE *off) {
  double a[4], b[4];
  if (ag_domain(orig, a) < 0 || ag_domain(off, b) < 0) return 1;
  for (int32_t i = 0; i <= GI_OFFSET_CHECK_STEPS; i++)
    for (int32_t j = 0; j <= GI_OFFSET_CHECK_STEPS; j++) {
      const double s = (double)i / GI_OFFSET_CHECK_STEPS, t = (double)j / GI_OFFSET_CHECK_STEPS;
      double Au[3], Av[3], Bu[3], Bv[3];
      if (Partials(orig, a[0] + (a[2] - a[0]) * s, a[1] + (a[3] - a[1]) * t, Au, Av) != 0 ||
          Partials(off, b[0] + (b[2] - b[0]) * s, b[1] + (b[3] - b[1]) * t, Bu, Bv) != 0)
        continue;
      const double du = Au[0] * Bu[0] + Au[1] * Bu[1] + Au[2] * Bu[2];
      const double dv = Av[0] * Bv[0] + Av[1] * Bv[1] + Av[2] * Bv[2];
      if (du < 0.0 || dv < 0.0) return 1;
    }
  return 0;
}

// The kernel's offset of one face, refused when it has turned inside out.
static AG_FACE *OffsetFace(AG_OB *face, double d) {
  AG_FACE *res = NULL;
  if (ag_offset_object(face, d, &res) != 0 || !res) return NULL;
  AG_SURFACE *orig = ag_type(face) == AG_ID_FACE ? ((AG_FACE *)face)->srf : NULL;
  if (!orig || OffsetTurnedThrough(orig, res->srf)) {
    AG_OB *ob = res;
    ag_ob_delete(&ob);
    return NULL;
  }
  return res;
}

static void AddOffsetFace(AG_OB *face, double d) {
  AG_OB *ob = OffsetFace(face, d);
  if (ob) GI_AddObject(&ob, 0);
}

// Each face offset by itself in ring order; the offsets sewn where they
// meet; the shell and then every face left over added.
static void OffsetShell(AG_SHELL *sh, double d) {
  const int32_t n = FaceCount(sh);
  if (n == 1) {
    AddOffsetFace(sh->f, d);
    return;
  }
  AG_FACE **faces = (AG_FACE **)calloc((size_t)n, sizeof *faces);
  if (!faces) return;
  int32_t m = 0;
  for (AG_FACE *f = sh->f; f && m < n; f = f->next == sh->f ? NULL : f->next) {
    AG_FACE *res = OffsetFace(f, d);
    if (res) faces[m++] = res;
  }
  int32_t left = m;
  if (m >= 2) {
    AG_SHELL *sewn = NULL;
    const int32_t k = GI_SewOffsetFaces(m, faces, &sewn);
    if (sewn) {
      left = m - k;
      AG_OB *ob = sewn;
      GI_AddObject(&ob, 0);
    }
  }
  GI_AddObjectsUntilError(left, (AG_OB **)faces);
  // What could not be added is the command's to free.
  for (int32_t i = 0; i < left; i++)
    if (faces[i]) {
      AG_OB *ob = faces[i];
      ag_ob_delete(&ob);
    }
  free(faces);
}

// The offset of a planar (or straight) curve to the side of a point, or
// through it when the distance is 0.  0 done; -1 cancelled or refused.
static int32_t OffsetCurve(AG_CURVE *crv, int32_t distanceCode, double d, const double pick[3]) {
  double plane[6] = {0, 0, 0, 0, 0, 0};
  const int planar = ag_crv_planar_tol(crv, GI_DistanceTolerance(), GI_DistanceTolerance(), plane + 3, plane);
  if (planar == -1) {
    // A straight curve offsets in the construction plane through it.
    GI_GetCPlaneNormal(plane);
    double d0[2];
    if (ag_domain(crv, d0) < 0 || ag_eval1_0(d0[0], crv, plane + 3) < 0) return -1;
  } else if (planar != 1) {
    GI_Printf("Curve must be planar.");
    return -1;
  }
  if (distanceCode == GI_ENTER) {
    g_OffsetDistance = 0.0;
    d = 0.0;
  } else if (distanceCode != 0) {
    return -1;
  }
  double P[3];
  if (GI_GetPoint(d != 0.0 ? "Side" : "Through point", pick, 0, P, NULL, NULL) != 0) return -1;
  // Every curve the offset falls into is added, the longest first.
  AG_LIST *res = NULL;
  if (ag_crv_offset_pick_all(crv, plane, d, P, 0, &res) != 0 || !res) return 0;
  while (res->link0) {
    res->link = res->link0;
    AG_OB *piece = res->link0->ob;
    res->link0->flag = 0;
    ag_list_remove(res);
    GI_AddObject(&piece, 0);
  }
  AG_OB *list = res;
  ag_ob_delete(&list);
  return 0;
}

int32_t GI_OffsetCommand(void) {
  GI_BeginAction();
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = 1 | GO_KIND_FACE | GO_KIND_SHELL;
  if (GetObj(&go) != PICK_POINT) return GI_CancelAction();
  AG_OB *ob = (AG_OB *)go.picked;
  double pick[3];
  memcpy(pick, go.picked_point, sizeof pick);
  double d = g_OffsetDistance;
  const int32_t mode = g_OffsetDistance != 0.0 ? 1 : 2;
  const int32_t r =
      GI_GetDistance("Offset distance", pick, GI_BOUND_NONE, 0.0, GI_BOUND_NONE, 0.0, 0, mode, &d);
  if (r == 0) g_OffsetDistance = d;
  switch (ag_type(ob)) {
    case AG_ID_CURVE:
      if (OffsetCurve((AG_CURVE *)ob, r, d, pick) != 0) return GI_CancelAction();
      break;
    case AG_ID_FACE:
      if (r != 0) return GI_CancelAction();
      AddOffsetFace(ob, d);
      break;
    case AG_ID_SHELL:
      if (r != 0) return GI_CancelAction();
      OffsetShell((AG_SHELL *)ob, d);
      break;
    default:
      break;
  }
  return GI_DoneAction();
}

// ---- flip ----

int32_t GI_FlipCommand(void) {
  GI_BeginAction();
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = 1 | GO_KIND_FACE | GO_KIND_SHELL;
  if (GetObj(&go) != PICK_POINT) return GI_CancelAction();
  AG_OB *ob = (AG_OB *)go.picked;
  AG_OB *copy = ag_ob_copy(ob);
  if (!copy) return GI_CancelAction();
  if (ag_ob_flip(&copy) < 0) {
    ag_ob_delete(&copy);
    return GI_CancelAction();
  }
  GI_CopyAttributes(ob, NULL);
  GI_DeleteObject(&ob);
  // The turned copy as it is: a closed shell comes back facing inward.
  GI_AddObject(&copy, GI_ADD_AS_GIVEN);
  return GI_DoneAction();
}

// ---- pull ----

int32_t GI_PullCommand(void) {
  GI_BeginAction();
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Choose face that pulls";
  go.kinds = GO_KIND_FACE;
  if (GetObj(&go) != PICK_POINT) return GI_CancelAction();
  AG_FACE *face = (AG_FACE *)go.picked;
  GI_HighlightObject(face);
  void *curves[GI_PICK_RECORD_MAX];
  InitGetObj(&go);
  go.prompt = "Choose curve to pull back";
  go.kinds = 1;
  go.flags |= GO_KEEP_SELECTION;
  go.min_count = 1;
  go.max_count = GI_PICK_RECORD_MAX;
  go.objects = curves;
  if (GetObjectsNoDuplicates(&go) != PICK_POINT || go.count < 1) return GI_CancelAction();
  const double T = GI_DistanceTolerance();
  for (int32_t i = 0; i < go.count; i++) {
    int status = 0;
    AG_TEDL *ring = ag_x_crv_face(face, NULL, (AG_CURVE *)curves[i], T, 0, &status);
    for (AG_TEDL *n = ring; n; n = n->next == ring ? NULL : n->next) {
      if (!n->te || !n->te->edge) continue;
      AG_OB *piece = n->te->edge;
      n->te->edge = NULL;
      ((AG_CURVE *)piece)->owner = NULL;
      GI_AddObject(&piece, 0);
    }
    if (ring) ag_db_tedl_ring(&ring);
  }
  return GI_DoneAction();
}
