// gi_reshape.cpp: xtndf (an untrimmed free face's surface extended beyond
// the side of a picked edge, smoothly or straight, by the in-house
// extension) and scale (objects scaled by three factors along the
// construction plane's axes about a centre, mirrored objects turned back to
// their orientation).
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "ag/ag_curve.h"
#include "ag/ag_face_rebuild.h"
#include "ag/ag_ops.h"
#include "ag/ag_srf.h"
#include "ag/ag_topo.h"
#include "ag/ag_topo_ops.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "gi/gi_frame.h"
#include "gi/gi_join.h"
#include "gi/gi_services.h"

// Kept until the program exits.
static double g_ScaleFactor[3] = {1.0, 1.0, 1.0};

// ---- xtndf ----

// The side of the surface's domain the edge's parameter curve runs along:
// 1 v minimum, 2 u maximum, 3 v maximum, 4 u minimum; 0 when the curve
// cannot be evaluated.
static int32_t EdgeSide(AG_TEDGE *te, AG_SURFACE *srf) {
  double t[2], P[3] = {0, 0, 0}, Q[3] = {0, 0, 0}, d[4];
  AG_CURVE *pc = ag_te_pedge(te);
  if (!pc || ag_domain(pc, t) < 0 || ag_eval1_0(t[0], pc, P) < 0 || ag_eval1_0(t[1], pc, Q) < 0 ||
      ag_domain(srf, d) < 0)
    return 0;
  const double umin = d[0], vmin = d[1], umax = d[2], vmax = d[3];
  if (fabs(P[0] - Q[0]) >= fabs(P[1] - Q[1])) return fabs(P[1] - vmax) >= fabs(P[1] - vmin) ? 1 : 3;
  return fabs(P[0] - umin) <= fabs(P[0] - umax) ? 4 : 2;
}

// The edge picked on an untrimmed face of no shell; null when cancelled.
static AG_TEDGE *PickExtendableEdge(AG_FACE **face) {
  for (;;) {
    GETOBJ go;
    InitGetObj(&go);
    go.prompt = "Edge to extend";
    go.kinds = 2;
    if (GetObj(&go) != PICK_POINT) return NULL;
    AG_TEDGE *te = (AG_TEDGE *)go.picked;
    *face = ag_te_face(te);
    if (!*face) return NULL;
    if (ag_face_is_untrimmed(*face) == 0) {
      GI_Printf("The edge's surface is trimmed.  Before this surface can be extended, you need to use \"untrim\" "
                "to remove the boundaries.");
      continue;
    }
    if ((*face)->owner) {
      GI_Printf("The edge's surface belongs to a shell.  Before this surface can be extended, you need to use "
                "\"fextract\" to extract it from its shell.");
      continue;
    }
    return te;
  }
}

static void FreeSurfaceRecord(AF_NURB_SRF *s) {
  free(s->cv);
  free(s->knot[0]);
  free(s->knot[1]);
  memset(s, 0, sizeof *s);
}

int32_t GI_XtndfCommand(void) {
  GI_BeginAction();
  AG_FACE *face = NULL;
  AG_TEDGE *te = PickExtendableEdge(&face);
  if (!te) return GI_CancelAction();
  GI_HighlightObject(face);
  AF_NURB_SRF nurb;
  memset(&nurb, 0, sizeof nurb);
  if (AF_ConvertAG_SURFACEToNurbSrf(face->srf, &nurb) != 0) return GI_CancelAction();
  const int32_t side = EdgeSide(te, face->srf);
  static const char *const kTypes[] = {"SMooth", "STraight"};
  int32_t type = 1;
  double length = 0.0;
  if (!side || GI_ChooseWord("Type of extension", 2, kTypes, 1, &type) != 0 ||
      GI_GetDistance("Length of extension", NULL, GI_BOUND_STRICT, 0.0, GI_BOUND_NONE, 0.0, 0, 0, &length) != 0 ||
      AF_ExtendNurbSrf(type, length, side, 1, 1, &nurb) < 0) {
    FreeSurfaceRecord(&nurb);
    return GI_CancelAction();
  }
  AG_SURFACE *srf = NULL;
  const int rc = AF_ConvertNurbSrfToAG_SURFACE(&nurb, &srf);
  FreeSurfaceRecord(&nurb);
  if (rc != 0 || !srf) return GI_CancelAction();
  AG_FACE *grown = ag_face_from_srf(srf);
  if (!grown) {
    AG_OB *s = srf;
    ag_ob_delete(&s);
    return GI_CancelAction();
  }
  grown->flipnorm = face->flipnorm;
  GI_CopyAttributes(face, NULL);
  AG_OB *old = face;
  GI_DeleteObject(&old);
  AG_OB *add = grown;
  GI_AddObject(&add, 0);
  return GI_DoneAction();
}

// ---- scale ----

// The copy of one object as scale transforms it: edges and boundaries as
// curves of their own, everything else copied.
static AG_OB *ScaleCopy(AG_OB *ob) {
  const int type = ag_type(ob);
  if (type == AG_ID_TEDGE || type == AG_ID_BOUNDARY) {
    AG_CURVE *crv = NULL;
    if (ag_ob_to_crv(ob, &crv) != 0) return NULL;
    return crv;
  }
  return ag_ob_copy(ob);
}

// A mirrored copy gets its orientation back.
static void UnmirrorOrientation(AG_OB *ob) {
  switch (ag_type(ob)) {
    case AG_ID_SPLINE:
      ag_bs_reverse((AG_SPLINE *)ob);
      break;
    case AG_ID_CURVE:
      ag_crv_reverse((AG_CURVE *)ob);
      break;
    case AG_ID_SURFACE:
      ag_srf_transpose((AG_SURFACE *)ob);
      break;
    case AG_ID_FACE:
      ((AG_FACE *)ob)->flipnorm = !((AG_FACE *)ob)->flipnorm;
      break;
    case AG_ID_SHELL:
      ag_sh_flip((AG_SHELL *)ob);
      break;
    default:
      break;
  }
}

static int32_t AskFactor(const char *prompt, double *factor) {
  double v = *factor;
  if (GI_GetNumber(prompt, GI_BOUND_NONE, 0.0, GI_BOUND_NONE, 0.0, 1, 0, 1, &v) != 0) return -1;
  *factor = v;
  return 0;
}

int32_t GI_ScaleCommand(void) {
  GI_BeginAction();
  void *picked[GI_PICK_RECORD_MAX];
  GETOBJ go;
  InitGetObj(&go);
  go.min_count = 1;
  go.max_count = GI_PICK_RECORD_MAX;
  go.objects = picked;
  go.flags |= GO_KEEP_SELECTION;
  if (GetObjectsNoDuplicates(&go) != PICK_POINT || go.count < 1) return GI_CancelAction();
  const int32_t n = go.count;
  // The centre is asked for; Enter takes no computed one.
  double C[3], X[3], Y[3], N[3];
  if (GI_GetPoint("Center of scaling", NULL, 0, C, NULL, NULL) != 0) return GI_CancelAction();
  GI_GetCPlane(NULL, X, Y, N);
  if (AskFactor("UCS X scale", &g_ScaleFactor[0]) != 0 || AskFactor("UCS Y scale", &g_ScaleFactor[1]) != 0 ||
      AskFactor("UCS Z scale", &g_ScaleFactor[2]) != 0)
    return GI_CancelAction();
  const double *s = g_ScaleFactor;
  AF_XFORM xf;
  if (AF_GetNonuniformScaleXform(s[0], X, s[1], Y, s[2], N, C, xf) != 0) return GI_CancelAction();
  const int32_t mirrors = ((s[0] < 0) + (s[1] < 0) + (s[2] < 0)) % 2;
  AG_OB *copies[GI_PICK_RECORD_MAX];
  for (int32_t i = 0; i < n; i++) {
    copies[i] = ScaleCopy((AG_OB *)picked[i]);
    if (copies[i] && ag_xform(copies[i], &xf[0][0]) >= 0 && mirrors) UnmirrorOrientation(copies[i]);
  }
  for (int32_t i = n - 1; i >= 0; i--) {
    AG_OB *ob = (AG_OB *)picked[i];
    if (!copies[i]) continue;
    GI_CopyAttributes(ob, NULL);
    GI_DeleteObject(&ob);
    GI_AddObject(&copies[i], 0);
  }
  return GI_DoneAction();
}
