// gi_rb_commands.cpp: the two commands that drive the rolling-ball blend
// engine: rb (a face of a shell blended with each neighbour across the
// mated edges of its first boundary) and ffblend (two faces blended along
// the intersection of their surfaces and trimmed back to the rails), the
// run of the stages shared by both with the failure line that names the
// stage, and the checks a blend surface passes before it is kept.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "af_ag/af_ag.h"
#include "ag/ag_curve.h"
#include "ag/ag_invert.h"
#include "ag/ag_level_crvs.h"
#include "ag/ag_list.h"
#include "ag/ag_ops.h"
#include "ag/ag_run.h"
#include "ag/ag_split_ob.h"
#include "ag/ag_topo.h"
#include "ag/ag_topo_ops.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "gi/gi_blend.h"
#include "gi_blend_vec.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"

const char *const GI_RB_STAGE_SPINE = "spine";
const char *const GI_RB_STAGE_SECTION = "section";
const char *const GI_RB_STAGE_RAILS = "rails";
const char *const GI_RB_STAGE_CROSSING = "crossing repair";
const char *const GI_RB_STAGE_SURFACE = "surface";
const char *const GI_RB_STAGE_CHECK = "check";

// The pick condition of rb's face: a face of a shell.
static const uint32_t GI_RB_FACE_IN_SHELL = 0x200000;
// Squared distance within which a trimming rail counts as closed.
static const double GI_RB_CLOSED_RAIL2 = 1e-6;
// Samples per section interval along each rail-side boundary of a check.
static const int32_t GI_RB_CHECK_SAMPLES = 4;

// The share of the radius by which the side test steps off an edge.
static const double GI_RB_SIDE_REACH = 0.01;

static double s_RbRadius = 1.0;

double GI_RbRadiusSetting(void) { return s_RbRadius; }


// ---- Checks ----

bool GI_BlendNetIsFinite(AG_SURFACE *srf) {
  AF_NURB_SRF n;
  memset(&n, 0, sizeof n);
  if (AF_ConvertAG_SURFACEToNurbSrf(srf, &n) != 0) return false;
  const size_t count = (size_t)n.cv_count[0] * (size_t)n.cv_count[1] * (size_t)(n.dim + n.is_rat);
  bool ok = true;
  for (size_t i = 0; i < count && ok; i++) ok = isfinite(n.cv[i]);
  free(n.cv);
  free(n.knot[0]);
  free(n.knot[1]);
  return ok;
}

bool GI_BlendIsoOnSurface(AG_SURFACE *blend, bool isU, double w, double lo, double hi,
                          AG_SURFACE *srf, int32_t samples, double tol) {
  double uv[2] = {0, 0};
  for (int32_t i = 0; i <= samples; i++) {
    double P[3], S[3];
    const double p = lo + (hi - lo) * i / samples;
    if (ag_eval_srf_pt(isU ? w : p, isU ? p : w, blend, P) < 0) return false;
    // Each sample's foot from the last one's (a local foot is never
    // nearer than the nearest, so the test only gets stricter).
    if (ag_pt_srf_param(srf, P, i > 0 ? 1 : 0, uv) < 0 || ag_eval2_0(uv[0], uv[1], srf, S) < 0) return false;
    const double d[3] = {P[0] - S[0], P[1] - S[1], P[2] - S[2]};
    if (!(sqrt(GI_BlendDot(d, d)) <= tol)) return false;
  }
  return true;
}

int32_t GI_RbCheckSurface(const GI_RbBlend *blend, AG_SURFACE *srf) {
  if (!blend || !srf || ag_check(srf) != 0 || !GI_BlendNetIsFinite(srf)) return -1;
  double d[4];
  if (ag_domain(srf, d) < 0) return -1;
  const int32_t samples = GI_RB_CHECK_SAMPLES * (GI_RbSectionCount(blend) + 1);
  if (!GI_BlendIsoOnSurface(srf, false, d[1], d[0], d[2], blend->face[0]->srf, samples,
                            blend->tolerance) ||
      !GI_BlendIsoOnSurface(srf, false, d[3], d[0], d[2], blend->face[1]->srf, samples,
                            blend->tolerance))
    return -1;
  return 0;
}

// ---- The run of the stages ----

// True when a circle-made section has both contacts inside or on its
// faces: otherwise the ball does not fit between them.
static bool BallFits(const GI_RbBlend *b) {
  for (const GI_RbSection *s = b->sections; s; s = s->next) {
    if (!s->circle) continue;
    bool both = true;
    for (int x = 0; x < 2 && both; x++) {
      int on = 0;
      both = ag_pt_in_bnds(s->contactUV[x][0], s->contactUV[x][1], b->face[x]->ob, &on) != 0;
    }
    if (both) return true;
  }
  return false;
}

const char *GI_RbRunBlend(GI_RbBlend *blend, const char *refineText, int32_t *surfaceStageRan) {
  if (surfaceStageRan) *surfaceStageRan = 0;
  if (!blend) return GI_RB_STAGE_SPINE;
  blend->sectionCurve = GI_RbSectionCurve;
  blend->sectionAt = GI_RbSectionAt;
  if (GI_RbBlendStage(blend) != 0) return GI_RB_STAGE_SPINE;
  if (GI_RbSectionCount(blend) < 2 || !BallFits(blend)) return GI_RB_STAGE_SECTION;
  if (GI_RbBuildRails(blend) != 0) return GI_RB_STAGE_RAILS;
  int32_t changed = 0;
  if (GI_RbExtendToEdges(blend, &changed) != 0) return GI_RB_STAGE_RAILS;
  if (changed) {
    GI_RbDeleteRails(blend);
    if (GI_RbBuildRails(blend) != 0) return GI_RB_STAGE_RAILS;
  }
  changed = 1;
  for (int32_t pass = 0; pass < GI_RB_REFINE_PASSES && changed; pass++) {
    changed = 0;
    GI_RbRefine(blend, &changed);
    if (!changed) break;
    GI_Printf("%s", refineText ? refineText : "");
    GI_RbDeleteRails(blend);
    if (GI_RbBuildRails(blend) != 0) return GI_RB_STAGE_RAILS;
  }
  int32_t found = 0;
  GI_RbFindCrossings(blend, &found);
  if (found && GI_RbRepairCrossings(blend) != 0) return GI_RB_STAGE_CROSSING;
  if (surfaceStageRan) *surfaceStageRan = 1;
  if (GI_RbBuildSurface(blend) != 0) return GI_RB_STAGE_SURFACE;
  if (GI_RbCheckSurface(blend, blend->result) != 0) {
    AG_OB *ob = blend->result;
    ag_ob_delete(&ob);
    blend->result = NULL;
    return GI_RB_STAGE_CHECK;
  }
  return NULL;
}

// ---- rb ----

// The face that owns a trimmed edge's loop, or null.
static AG_FACE *EdgeFace(const AG_TEDGE *te) { return te && te->owner ? te->owner->owner : NULL; }

static void FreeRing(GI_RbBlend **head) {
  GI_RbBlend *h = *head;
  if (!h) return;
  GI_RbBlend *b = h;
  do {
    GI_RbBlend *next = b->next;
    GI_RbFreeBlend(b);
    AG_OB *result = b->result;
    ag_ob_delete(&result);
    free(b);
    b = next;
  } while (b && b != h);
  *head = NULL;
}

// The outward unit normal of the face at the point of its surface
// nearest to P, with that (u, v).
static bool FaceNormalAt(AG_FACE *face, const double P[3], double uv[2], double n[3]) {
  double Q[3] = {P[0], P[1], P[2]};
  if (ag_pt_srf_param(face->srf, Q, 0, uv) < 0 || ag_eval2_nrm(uv[0], uv[1], face->srf, 0, n) < 0)
    return false;
  if (face->flipnorm)
    for (int k = 0; k < 3; k++) n[k] = -n[k];
  return true;
}

int32_t GI_RbEdgeIsConcave(AG_FACE *faceA, AG_FACE *faceB, AG_CURVE *spine, double reach) {
  double d[2], P[3], T[3];
  if (!faceA || !faceB || !spine || ag_domain(spine, d) < 0) return -1;
  const double t = 0.5 * (d[0] + d[1]);
  if (ag_eval1_0(t, spine, P) < 0 || ag_eval1_tan(t, spine, T) < 0) return -1;
  double uvA[2], uvB[2], nA[3], nB[3], w[3];
  if (!FaceNormalAt(faceA, P, uvA, nA) || !FaceNormalAt(faceB, P, uvB, nB)) return -1;
  GI_BlendCross(nB, T, w);
  if (!GI_BlendUnit(w, w)) return -1;
  // Face B leaves the edge along w or -w: the one whose point lies on it.
  for (double sign : {1.0, -1.0}) {
    double Q[3], uv[2];
    for (int k = 0; k < 3; k++) Q[k] = P[k] + sign * reach * w[k];
    int on = 0;
    if (ag_pt_srf_param(faceB->srf, Q, 0, uv) < 0 || ag_pt_in_bnds(uv[0], uv[1], faceB->ob, &on) != 1)
      continue;
    // Concave when face B rises over face A's outer side.
    return sign * GI_BlendDot(w, nA) > 0 ? 1 : 0;
  }
  return -1;
}

int32_t GI_RbPickFaceEdges(GI_RbBlend **head) {
  if (!head) return -1;
  *head = NULL;
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Pick face";
  go.kinds = GO_KIND_FACE;
  go.attributes = GI_RB_FACE_IN_SHELL;
  int32_t r = GetObj(&go);
  if (r != PICK_POINT) return r;
  AG_FACE *face = (AG_FACE *)go.picked;
  if (!face || ag_type(face) != AG_ID_FACE) return -1;
  GI_HighlightObject(face);
  double radius = s_RbRadius;
  r = GI_GetDistance("Radius", NULL, GI_BOUND_STRICT, 0.0, GI_BOUND_NONE, 0.0, 0, 1, &radius);
  if (r != 0 && r != 1) return r;
  s_RbRadius = radius;
  const double tol = GI_BlendDistanceTol();
  AG_TEDGE *te0 = face->ob ? face->ob->te0 : NULL;
  int32_t number = 0;
  for (AG_TEDGE *te = te0; te;) {
    number++;
    AG_FACE *other = te->twin ? EdgeFace(te->twin) : NULL;
    AG_CURVE *edge = ag_te_edge(te);
    if (other && edge) {
      GI_RbBlend *b = (GI_RbBlend *)calloc(1, sizeof *b);
      AG_CURVE *spine = b ? (AG_CURVE *)ag_ob_copy(edge) : NULL;
      if (!spine) {
        free(b);
        FreeRing(head);
        return -1;
      }
      ag_crv_normalize(spine, 1, 1, 1, tol);
      b->face[0] = face;
      b->face[1] = other;
      b->side[0] = face->flipnorm ? 1 : 0;
      b->side[1] = other->flipnorm ? 1 : 0;
      // The ball rolls inside the solid along a convex edge and outside
      // it in the corner of a concave one.
      if (GI_RbEdgeIsConcave(face, other, spine, GI_RB_SIDE_REACH * radius) == 1) {
        b->side[0] = 1 - b->side[0];
        b->side[1] = 1 - b->side[1];
      }
      b->spine = spine;
      b->radius = radius;
      b->tolerance = tol;
      b->edgeNumber = number;
      if (*head) {
        GI_RbBlend *last = (*head)->prev;
        b->next = *head;
        b->prev = last;
        last->next = b;
        (*head)->prev = b;
      } else {
        b->next = b->prev = b;
      }
      *head = b;
    }
    te = te->next == te0 ? NULL : te->next;
  }
  return *head ? 0 : 1;
}

int32_t GI_RbCommand(void) {
  GI_BeginAction();
  GI_RbBlend *head = NULL;
  if (GI_RbPickFaceEdges(&head) != 0) {
    FreeRing(&head);
    GI_Printf("*Cancel*");
    GI_EndAction();
    return 0;
  }
  GI_RbBlend *b = head;
  do {
    GI_Printf("blend ");
    const char *stage = GI_RbRunBlend(b, "refine ", NULL);
    if (stage) GI_Printf("Blend of edge %d failed in the %s stage.", (int)b->edgeNumber, stage);
    b = b->next;
  } while (b != head);
  b = head;
  do {
    if (b->result) {
      AG_OB *ob = b->result;
      b->result = NULL;
      GI_AddObject(&ob, 0);
    }
    b = b->next;
  } while (b != head);
  FreeRing(&head);
  GI_EndAction();
  return 1;
}

// ---- ffblend ----

// The face picked with its point.  Returns the pick's result.
static int32_t PickFace(const char *prompt, AG_FACE **face, double point[3]) {
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = prompt;
  go.kinds = GO_KIND_FACE;
  const int32_t r = GetObj(&go);
  if (r != PICK_POINT) return r;
  *face = (AG_FACE *)go.picked;
  if (!*face || ag_type(*face) != AG_ID_FACE) return -1;
  memcpy(point, go.picked_point, 3 * sizeof(double));
  GI_HighlightObject(*face);
  return 0;
}

int32_t GI_FfblendPickFaces(GI_RbBlend *blend) {
  if (!blend) return -1;
  int32_t r = PickFace("First face", &blend->face[0], blend->pick[0]);
  if (r != 0) return r;
  r = PickFace("Second face", &blend->face[1], blend->pick[1]);
  if (r != 0) return r;
  for (int x = 0; x < 2; x++) {
    const int y = 1 - x;
    double uv[2], n[3];
    if (ag_pt_srf_param(blend->face[x]->srf, blend->pick[x], 0, uv) < 0 ||
        ag_eval2_nrm(uv[0], uv[1], blend->face[x]->srf, 0, n) < 0)
      return -1;
    double d = 0;
    for (int k = 0; k < 3; k++) d += n[k] * (blend->pick[y][k] - blend->pick[x][k]);
    blend->side[x] = d < 0 ? 0 : 1;
  }
  if (!(blend->radius > 0)) blend->radius = 1.0;
  r = GI_GetDistance("Radius", NULL, GI_BOUND_STRICT, 0.0, GI_BOUND_NONE, 0.0, 0, 1, &blend->radius);
  blend->tolerance = GI_BlendDistanceTol();
  return r == 1 ? 0 : r;
}

// Splits face X by c and keeps the pieces that hold the pick point.
static int32_t TrimFace(GI_RbBlend *blend, int x, AG_CURVE *c) {
  AG_FACE *face = blend->face[x];
  AG_LIST *list = NULL;
  const int32_t rc = ag_face_split_by_ob(face, c, &list);
  if (rc != 0 || !list) {
    AG_OB *l = list;
    ag_ob_delete(&l);
    return rc != 0 ? rc : -1;
  }
  AG_LINK *first = list->link0;
  for (AG_LINK *k = first; k;) {
    AG_OB *ob = k->ob;
    if (ob && ag_type(ob) == AG_ID_FACE) {
      AG_FACE *piece = (AG_FACE *)ob;
      double uv[2];
      int on = 0;
      if (ag_pt_srf_param(piece->srf, blend->pick[x], 0, uv) >= 0 &&
          ag_pt_in_bnds(uv[0], uv[1], piece->ob, &on) == 1) {
        k->ob = NULL;
        k->flag = 0;
        GI_AddObject(&ob, 0);
      }
    }
    k = k->next == first ? NULL : k->next;
  }
  AG_OB *l = list;
  ag_ob_delete(&l);
  AG_OB *f = face;
  GI_DeleteObject(&f);
  blend->face[x] = NULL;
  return 0;
}

int32_t GI_FfblendTrimFaces(GI_RbBlend *blend) {
  if (!blend) return -1;
  const double tol = GI_BlendDistanceTol();
  int32_t status = 0;
  for (int x = 0; x < 2; x++) {
    if (!blend->rail[x] || !blend->face[x]) return -1;
    AG_CURVE *c = ag_crv_copy(blend->rail[x], NULL);
    if (!c) return -1;
    double a[3], b[3];
    ag_crv_end_pt(c, 0, a);
    ag_crv_end_pt(c, 1, b);
    if (!AF_PointsCoincide(3, a, b, GI_RB_CLOSED_RAIL2)) {
      int st = 0;
      ag_trim_face_pt(blend->face[x], c, 0, tol, &st);
      ag_trim_face_pt(blend->face[x], c, 1, tol, &st);
    }
    status = TrimFace(blend, x, c);
    ag_db_crv(&c);
  }
  return status;
}

int32_t GI_FfblendCommand(void) {
  GI_BeginAction();
  GI_RbBlend blend;
  memset(&blend, 0, sizeof blend);
  if (GI_FfblendPickFaces(&blend) != 0) {
    GI_Printf("*Cancel*");
    GI_EndAction();
    return 0;
  }
  int32_t surfaceRan = 0;
  const char *stage = GI_RbRunBlend(&blend, "... ", &surfaceRan);
  if (surfaceRan) GI_FfblendTrimFaces(&blend);
  if (stage) GI_Printf("Blend of the faces failed in the %s stage.", stage);
  if (blend.result) {
    AG_OB *ob = blend.result;
    blend.result = NULL;
    GI_AddObject(&ob, 0);
  }
  GI_RbFreeBlend(&blend);
  GI_EndAction();
  return 1;
}
