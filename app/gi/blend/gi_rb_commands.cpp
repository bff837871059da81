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

// The end of crv (0 start, 1 end) and the unit direction leaving it
// into the curve.
static bool CurveEnd(AG_CURVE *crv, int end, double P[3], double out[3]) {
  double d[2];
  if (!crv || ag_domain(crv, d) < 0) return false;
  const double t = end ? d[1] : d[0];
  if (ag_eval1_0(t, crv, P) < 0 || (end ? ag_eval1_tan_left(t, crv, out) : ag_eval1_tan(t, crv, out)) < 0)
    return false;
  if (end)
    for (int k = 0; k < 3; k++) out[k] = -out[k];
  return GI_BlendUnit(out, out);
}

int32_t GI_RbEdgesJoinSmoothly(AG_CURVE *a, AG_CURVE *b, double tol) {
  double angle = AG_TOL_ANGLE_START;
  ag_tol_angle(&angle);
  const double cosTol = cos(angle * AG_PI / 180);
  double best = tol * tol;
  int32_t smooth = 0;
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 2; j++) {
      double P[3], Q[3], oa[3], ob[3];
      if (!CurveEnd(a, i, P, oa) || !CurveEnd(b, j, Q, ob)) return 0;
      const double d[3] = {P[0] - Q[0], P[1] - Q[1], P[2] - Q[2]};
      const double d2 = GI_BlendDot(d, d);
      if (d2 > best) continue;
      // The nearest pair of ends: smooth when the curves leave it in
      // opposite directions.
      best = d2;
      smooth = GI_BlendDot(oa, ob) < -cosTol ? 1 : 0;
    }
  return smooth;
}

static double Dist2(const double a[3], const double b[3]) {
  const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return GI_BlendDot(d, d);
}

// Appends a copy of piece to the chain, turned so that it starts where
// the chain ends.  The first piece is turned so that its end meets next.
static AG_CURVE *ChainAppend(AG_CURVE *chain, AG_CURVE *piece, AG_CURVE *next) {
  AG_CURVE *c = piece ? ag_crv_copy(piece, NULL) : NULL;
  if (!c) {
    ag_db_crv(&chain);
    return NULL;
  }
  double c0[3], c1[3];
  ag_crv_end_pt(c, 0, c0);
  ag_crv_end_pt(c, 1, c1);
  if (!chain) {
    if (next) {
      double b0[3], b1[3];
      ag_crv_end_pt(next, 0, b0);
      ag_crv_end_pt(next, 1, b1);
      if (fmin(Dist2(c0, b0), Dist2(c0, b1)) < fmin(Dist2(c1, b0), Dist2(c1, b1))) ag_crv_flip(c);
    }
    return c;
  }
  double P[3];
  ag_crv_end_pt(chain, 1, P);
  if (Dist2(P, c1) < Dist2(P, c0)) ag_crv_flip(c);
  ag_crv_concat(chain, c);
  ag_db_crv(&c);
  return chain;
}

// One blend of face across the chain of count edges starting at first
// (the loop's edges in ring order), all against face other.
static GI_RbBlend *ChainBlend(AG_FACE *face, AG_FACE *other, AG_TEDGE *first, int32_t count, int32_t number,
                              double radius, double tol) {
  GI_RbBlend *b = (GI_RbBlend *)calloc(1, sizeof *b);
  if (!b) return NULL;
  AG_CURVE *spine = NULL;
  AG_TEDGE *te = first;
  for (int32_t i = 0; i < count; i++, te = te->next) {
    spine = ChainAppend(spine, ag_te_edge(te), count > 1 ? ag_te_edge(te->next) : NULL);
    if (!spine) {
      free(b);
      return NULL;
    }
  }
  ag_crv_normalize(spine, 1, 1, 1, tol);
  b->face[0] = face;
  b->face[1] = other;
  b->side[0] = face->flipnorm ? 1 : 0;
  b->side[1] = other->flipnorm ? 1 : 0;
  // The ball rolls inside the solid along a convex edge and outside it in
  // the corner of a concave one.
  if (GI_RbEdgeIsConcave(face, other, spine, GI_RB_SIDE_REACH * radius) == 1) {
    b->side[0] = 1 - b->side[0];
    b->side[1] = 1 - b->side[1];
  }
  b->spine = spine;
  b->radius = radius;
  b->tolerance = tol;
  b->edgeNumber = number;
  return b;
}

// True when the loop's edge te and its successor both meet face other and
// run on into each other smoothly.
static bool ChainsOn(AG_TEDGE *te, AG_FACE *other, double tol) {
  AG_TEDGE *n = te->next;
  if (!other || n == te || !n->twin || EdgeFace(n->twin) != other) return false;
  AG_CURVE *a = ag_te_edge(te), *c = ag_te_edge(n);
  return a && c && GI_RbEdgesJoinSmoothly(a, c, tol) == 1;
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
  if (!te0) return 1;
  // A run of mated edges against one face that run on smoothly into each
  // other is one spine: the ball rolls along the whole run, not past the
  // end of each piece.  A run closing round the loop starts at the loop's
  // first edge; a run through the loop's start begins before it.
  int32_t count = 0;
  for (AG_TEDGE *te = te0; te; te = te->next == te0 ? NULL : te->next) count++;
  AG_TEDGE *start = te0;
  int32_t startNumber = 1;
  bool closedRun = true;
  for (AG_TEDGE *te = te0; te && closedRun; te = te->next == te0 ? NULL : te->next)
    closedRun = ChainsOn(te, te->twin ? EdgeFace(te->twin) : NULL, tol);
  while (!closedRun && ChainsOn(start->prev, start->prev->twin ? EdgeFace(start->prev->twin) : NULL, tol)) {
    start = start->prev;
    startNumber = startNumber == 1 ? count : startNumber - 1;
  }
  int32_t done = 0;
  for (AG_TEDGE *te = start; done < count;) {
    const int32_t number = (startNumber - 1 + done) % count + 1;
    AG_FACE *other = te->twin ? EdgeFace(te->twin) : NULL;
    int32_t run = 1;
    if (other && ag_te_edge(te)) {
      AG_TEDGE *e = te;
      while (done + run < count && ChainsOn(e, other, tol)) {
        e = e->next;
        run++;
      }
      GI_RbBlend *b = ChainBlend(face, other, te, run, number, radius, tol);
      if (!b) {
        FreeRing(head);
        return -1;
      }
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
    for (int32_t k = 0; k < run; k++) te = te->next;
    done += run;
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
