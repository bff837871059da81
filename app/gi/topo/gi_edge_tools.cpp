// gi_edge_tools.cpp: the edge tools of the geometry-interface set: ejoin
// mates two naked edges, emerge merges a naked edge with a naked
// neighbour, esplit splits an edge at a point; enaked, eshow and ebroken
// highlight naked, all or invalid edges.  The repairs work on a copy of
// the holding object and swap it in, so that undo gives back the original.
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "ag/ag.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_join_sh.h"
#include "ag/ag_split_ob.h"
#include "ag/ag_te_join.h"
#include "ag/ag_tefx.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"
#include "gi/gi_topo.h"

static int32_t Cancelled(void) {
  GI_Printf("*Cancel*");
  return 0;
}

// ---- Replacing a holding object ----

int32_t GI_CopyHoldingObject(AG_OB *ob, AG_OB **top, AG_OB **copy, AG_OB **inCopy) {
  if (!ob || !top || !copy || !inCopy) return -1;
  *top = *copy = *inCopy = NULL;
  AG_OB *t = ag_ob_top_owner(ob);
  if (!t) return -1;
  int path[AG_OB_PATH_LEN];
  if (t != ob && ag_ob_path(t, ob, path) != 0) return -1;
  AG_OB *c = ag_ob_copy(t);
  if (!c) return -1;
  AG_OB *x = c;
  if (t != ob && (ag_ob_at_path(c, path, &x) != 0 || !x)) {
    ag_ob_delete(&c);
    return -1;
  }
  *top = t;
  *copy = c;
  *inCopy = x;
  return 0;
}

int32_t GI_ReplaceByCopy(AG_OB *old, AG_OB **copy) {
  if (!old || !copy || !*copy) return -1;
  GI_CopyAttributes(old, NULL);
  // The copy goes in first: when it cannot be added the old object stays.
  if (GI_AddObject(copy, 0) != 0) return -1;
  GI_DeleteObject(&old);
  return 0;
}

// ---- ejoin ----

// One naked edge picked and highlighted; null when the pick ends otherwise.
static AG_TEDGE *PickEdge(uint32_t conditions) {
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = 2;
  go.attributes = conditions;
  go.prompt = "Untwinned edge";
  if (GetObj(&go) != PICK_POINT || ag_type((AG_OB *)go.picked) != AG_ID_TEDGE) return NULL;
  GI_HighlightObject((AG_OB *)go.picked);
  return (AG_TEDGE *)go.picked;
}

// The shell of the edge's face, or the face when it has none.
static AG_OB *HoldingShellOrFace(AG_TEDGE *te) {
  AG_FACE *face = te && te->owner ? te->owner->owner : NULL;
  if (!face) return NULL;
  return face->owner ? (AG_OB *)face->owner : (AG_OB *)face;
}

static double CurveLengthEstimate(AG_CURVE *c, double d[2]) {
  double len = 0.0, last[3];
  for (int32_t i = 0; i < GI_EJOIN_DISTANCE_SAMPLES; i++) {
    double P[3];
    if (ag_eval1_0(d[0] + (d[1] - d[0]) * i / (GI_EJOIN_DISTANCE_SAMPLES - 1), c, P) < 0) return -1;
    if (i) len += ag_v_dist(last, P, 3);
    memcpy(last, P, sizeof P);
  }
  return len;
}

double GI_EdgeDistance(AG_TEDGE *a, AG_TEDGE *b) {
  AG_CURVE *ca = a ? ag_te_edge(a) : NULL, *cb = b ? ag_te_edge(b) : NULL;
  double da[2], db[2];
  if (!ca || !cb || ag_domain(ca, da) < 0 || ag_domain(cb, db) < 0) return -1;
  const double la = CurveLengthEstimate(ca, da), lb = CurveLengthEstimate(cb, db);
  if (la < 0 || lb < 0) return -1;
  AG_CURVE *from = la <= lb ? ca : cb, *to = la <= lb ? cb : ca;
  const double *d = la <= lb ? da : db;
  double worst = 0.0;
  for (int32_t i = 0; i < GI_EJOIN_DISTANCE_SAMPLES; i++) {
    double P[3], Q[3], t = 0.0;
    if (ag_eval1_0(d[0] + (d[1] - d[0]) * i / (GI_EJOIN_DISTANCE_SAMPLES - 1), from, P) < 0) return -1;
    if (ag_pt_crv_param(to, P, 0, &t) != 0 || ag_eval1_0(t, to, Q) < 0) return -1;
    worst = fmax(worst, ag_v_dist(P, Q, 3));
  }
  return worst;
}

// Takes the face ring out of a copied holding object: a shell's faces are
// detached and the shell record deleted; a free face is its own ring.
static AG_FACE *TakeFaceRing(AG_OB *hold) {
  if (ag_type(hold) == AG_ID_FACE) return (AG_FACE *)hold;
  AG_SHELL *sh = (AG_SHELL *)hold;
  AG_FACE *ring = sh->f;
  sh->f = NULL;
  for (AG_FACE *f = ring; f; f = f->next == ring ? NULL : f->next) f->owner = NULL;
  AG_OB *o = sh;
  ag_ob_delete(&o);
  return ring;
}

static void DeleteFaceRing(AG_FACE *ring) {
  while (ring) {
    AG_FACE *next = ring->next == ring ? NULL : ring->next;
    if (next) {
      next->prev = ring->prev;
      ring->prev->next = next;
    }
    ring->next = ring->prev = ring;
    AG_OB *o = ring;
    ag_ob_delete(&o);
    ring = next;
  }
}

static double EdgeTolerance(const AG_TEDGE *te) { return fmax(te->e_tol, te->pe_tol); }

// The join loop on the copies: 1 joined, 0 declined or cancelled.
static int32_t JoinWithGrowingTolerance(AG_TEDGE *a, AG_TEDGE *b, double tol) {
  for (;;) {
    GI_Printf("The current join tolerance is %g.", tol);
    double gap = 0.0;
    if (ag_edge_join(a, b, tol, &gap) > 0) return 1;
    // The join reports its own tolerance when nothing matched: the
    // distance is measured here.
    double d = GI_EdgeDistance(a, b);
    if (d < 0) d = gap;
    GI_Printf("The distance between these edges is at least %g.", d);
    int32_t yes = 1;
    if (GI_AskYesNo("Do you want to increase the tolerance and try again?", 1, &yes) != 0 || !yes) return 0;
    double next = GI_EJOIN_PROPOSAL * d;
    if (GI_GetNumber("New join tolerance", GI_BOUND_INCLUSIVE, d, GI_BOUND_NONE, 0.0, 0, 0, 1, &next) != 0)
      return 0;
    tol = next;
  }
}

static int32_t Ejoin(void) {
  AG_TEDGE *e1 = PickEdge(FILTER_TEDGE_NAKED);
  if (!e1) return 0;
  AG_TEDGE *e2 = PickEdge(FILTER_TEDGE_NAKED);
  if (!e2) return 0;
  AG_OB *h1 = HoldingShellOrFace(e1), *h2 = HoldingShellOrFace(e2);
  if (!h1 || !h2) return 0;
  int p1[AG_OB_PATH_LEN], p2[AG_OB_PATH_LEN];
  if (ag_ob_path(h1, e1, p1) != 0 || ag_ob_path(h2, e2, p2) != 0) return 0;
  AG_OB *c1 = ag_ob_copy(h1);
  AG_OB *c2 = h1 == h2 ? c1 : ag_ob_copy(h2);
  AG_OB *x1 = NULL, *x2 = NULL;
  if (!c1 || !c2 || ag_ob_at_path(c1, p1, &x1) != 0 || ag_ob_at_path(c2, p2, &x2) != 0 || !x1 || !x2) {
    if (c2 != c1) ag_ob_delete(&c2);
    ag_ob_delete(&c1);
    return 0;
  }
  AG_FACE *ring = TakeFaceRing(c1);
  if (c2 != c1) {
    AG_FACE *more = TakeFaceRing(c2);
    ag_ring_splice(&ring, &more);
  }
  AG_SHELL *shell = ag_sh_from_faces(ring);
  if (!shell) {
    DeleteFaceRing(ring);
    return 0;
  }
  AG_TEDGE *a = (AG_TEDGE *)x1, *b = (AG_TEDGE *)x2;
  const double tol = fmax(EdgeTolerance(e1) + EdgeTolerance(e2), GI_EJOIN_MIN_TOLERANCE);
  AG_OB *result = shell;
  if (!JoinWithGrowingTolerance(a, b, tol)) {
    ag_ob_delete(&result);
    return 0;
  }
  GI_Printf("Edges successfully mated.");
  // The shell was built before the seam closed it: its closed flag is
  // settled now.
  ag_sh_set_outer(shell);
  ag_box_update(shell);
  GI_CopyAttributes(h1, NULL);
  AG_OB *old[2] = {h1, h2};
  GI_DeleteObjects(h1 == h2 ? 1 : 2, old);
  return GI_AddObject(&result, 0) == 0;
}

int32_t GI_EjoinCommand(void) {
  GI_BeginAction();
  const int32_t done = Ejoin();
  if (!done) Cancelled();
  GI_EndAction();
  return done;
}

// ---- emerge ----

// 1 when the neighbour can be merged with te at te's start (atEnd 0) or
// end: a different naked edge with its own curve whose parameter-space
// tangent runs on from te's within the angle tolerance.
static int32_t MergeableNeighbour(AG_TEDGE *te, AG_TEDGE *n, int32_t atEnd) {
  if (!n || n == te || !n->edge || n->twin || !te->pedge || !n->pedge) return 0;
  double d[2], e[2], T[3], U[3];
  if (ag_domain(te->pedge, d) < 0 || ag_domain(n->pedge, e) < 0) return 0;
  const int r1 = atEnd ? ag_eval1_tan_left(d[1], te->pedge, T) : ag_eval1_tan(d[0], te->pedge, T);
  const int r2 = atEnd ? ag_eval1_tan(e[0], n->pedge, U) : ag_eval1_tan_left(e[1], n->pedge, U);
  if (r1 < 0 || r2 < 0) return 0;
  double degrees = AG_TOL_ANGLE_START;
  ag_tol_angle(&degrees);
  return T[0] * U[0] + T[1] * U[1] >= cos(degrees * AG_DEG_TO_RAD);
}

static int32_t Emerge(void) {
  AG_TEDGE *te = NULL;
  AG_OB *cands[2];
  int32_t n = 0;
  for (;;) {
    te = PickEdge(FILTER_TEDGE_NAKED | FILTER_TEDGE_OWNS_CURVE);
    if (!te) return 0;
    if (te->twin || !te->edge) {
      GI_Printf("The edge must be naked.");
      continue;
    }
    n = 0;
    if (MergeableNeighbour(te, te->prev, 0)) cands[n++] = te->prev;
    if (MergeableNeighbour(te, te->next, 1) && (n == 0 || cands[0] != te->next)) cands[n++] = te->next;
    if (n) break;
    GI_Printf("This edge cannot be joined with its neighbors.");
  }
  GI_HighlightObject(te);
  AG_OB *chosen = cands[0];
  if (n == 2) {
    GI_Printf("Choose the neighboring edge to merge.");
    int32_t which = 2;
    if (GI_ChooseOne(&which, cands) != 0 || which < 0 || which > 1) return 0;
    chosen = cands[which];
  }
  const int32_t withPrev = chosen == (AG_OB *)te->prev;
  AG_OB *top = NULL, *copy = NULL, *x = NULL;
  if (GI_CopyHoldingObject(te, &top, &copy, &x) != 0) return 0;
  AG_TEDGE *c = (AG_TEDGE *)x;
  AG_TEDGE *A = withPrev ? c->prev : c;
  AG_TEDGE *B = withPrev ? c : c->next;
  if (ag_edge_merge(A, &B) != 0) {
    ag_ob_delete(&copy);
    return 0;
  }
  if (GI_ReplaceByCopy(top, &copy) != 0) {
    ag_ob_delete(&copy);
    return 0;
  }
  return 1;
}

int32_t GI_EmergeCommand(void) {
  GI_BeginAction();
  const int32_t done = Emerge();
  if (!done) Cancelled();
  GI_EndAction();
  return done;
}

// ---- esplit ----

static int32_t Esplit(void) {
  AG_TEDGE *te = NULL;
  {
    GETOBJ go;
    InitGetObj(&go);
    go.kinds = 2;
    go.attributes = FILTER_TEDGE_OWNS_CURVE;
    if (GetObj(&go) != PICK_POINT || ag_type((AG_OB *)go.picked) != AG_ID_TEDGE) return 0;
    te = (AG_TEDGE *)go.picked;
  }
  GI_HighlightObject(te);
  double param[2] = {0, 0}, P[3];
  if (GI_GetPointOnObjectDefault("Splitting point  ", te, param, P) != 0) return 0;
  double t = 0.0, s1 = 0.0, s2 = 0.0;
  const int r = te->twin ? ag_te_pt_params(te, P, &t, &s1, &s2) : ag_te_pt_params(te, P, &t, &s1, NULL);
  if (r != 0 || !te->edge) {
    GI_Printf("Unable to split the edge at this point.");
    return 0;
  }
  if (!te->twin) s2 = -s1;
  // The distance at the 3-D curve's own parameter, for a reversed edge too.
  double Q[3];
  if (ag_eval1_0(t, te->edge, Q) < 0) {
    GI_Printf("Unable to split the edge at this point.");
    return 0;
  }
  const double d = ag_v_dist(P, Q, 3), limit = GI_ESPLIT_NEAR_TOLERANCES * GI_DistanceTolerance();
  if (d > limit) {
    GI_Printf("The distance from the edge to the point you selected");
    GI_Printf("is %g, which is greater than ten times", d);
    GI_Printf("fitting tolerance (%g).  Be sure to", limit);
    GI_Printf("choose a splitting point that is on the edge.");
    return 0;
  }
  AG_OB *top = NULL, *copy = NULL, *x = NULL;
  if (GI_CopyHoldingObject(te, &top, &copy, &x) != 0) return 0;
  if (ag_te_split_at((AG_TEDGE *)x, s1, t, s2) != 0) {
    GI_Printf("The edge was not split because the point you");
    GI_Printf("selected is too close to an end of the edge.");
    ag_ob_delete(&copy);
    return 0;
  }
  if (GI_ReplaceByCopy(top, &copy) != 0) {
    ag_ob_delete(&copy);
    return 0;
  }
  return 1;
}

int32_t GI_EsplitCommand(void) {
  GI_BeginAction();
  const int32_t done = Esplit();
  if (!done) Cancelled();
  GI_EndAction();
  return done;
}

// ---- enaked, eshow, ebroken ----

enum EdgeShow { SHOW_NAKED, SHOW_ALL, SHOW_BROKEN };

static int32_t EdgeQualifies(AG_TEDGE *te, EdgeShow which) {
  switch (which) {
    case SHOW_NAKED:
      return te->edge && !te->twin;
    case SHOW_ALL:
      return te->edge != NULL;
    case SHOW_BROKEN:
      return te->edge && ag_check(te) != 0;
  }
  return 0;
}

// Walks boundaries, faces, shells, parts and assemblies member by member.
static void HighlightEdges(AG_OB *ob, EdgeShow which, int32_t depth) {
  if (!ob || depth > AG_OB_PATH_LEN) return;
  const int type = ag_type(ob);
  if (type == AG_ID_TEDGE) {
    AG_TEDGE *te = (AG_TEDGE *)ob;
    if (EdgeQualifies(te, which)) GI_HighlightObject(te->edge);
    return;
  }
  if (type < AG_ID_BOUNDARY || type > AG_ID_ASSEMBLY) return;
  AG_OB *first = ag_ob_get(ob, 0);
  for (AG_OB *m = first; m;) {
    HighlightEdges(m, which, depth + 1);
    m = ag_ob_next(m);
    if (m == first) break;
  }
}

static int32_t ShowEdges(EdgeShow which) {
  GI_BeginAction();
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = GO_KIND_FACE | GO_KIND_SHELL;
  if (GetObj(&go) != PICK_POINT || !go.picked) {
    Cancelled();
    GI_EndAction();
    return 0;
  }
  AG_OB *ob = (AG_OB *)go.picked;
  GI_UnhighlightObject(ob);
  HighlightEdges(ob, which, 0);
  FlushAllViewports();
  // No GI_EndAction: the highlights stay until the next command ends.
  return 1;
}

int32_t GI_EnakedCommand(void) { return ShowEdges(SHOW_NAKED); }
int32_t GI_EshowCommand(void) { return ShowEdges(SHOW_ALL); }
int32_t GI_EbrokenCommand(void) { return ShowEdges(SHOW_BROKEN); }
