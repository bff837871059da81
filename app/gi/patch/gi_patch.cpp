// gi_patch.cpp: the commands that fill holes with fitted surfaces: patch
// (a face through curves and edges, trimmed to the loop they close),
// corner (the corner where three faces meet cut back and filled) and
// srfcloud (a surface through picked points over a starting surface).
// The fitting itself is the engine's (gi_patch_fit.cpp).
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "ag/ag_curve.h"
#include "ag/ag_invert.h"
#include "ag/ag_list.h"
#include "ag/ag_point.h"
#include "ag/ag_split_ob.h"
#include "ag/ag_srf_make.h"
#include "ag/ag_topo.h"
#include "ag/ag_topo_ops.h"
#include "ag/ag_xcc.h"
#include "ag/ag_xcs.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "gi/gi_frame.h"
#include "gi/gi_patch.h"
#include "gi/gi_services.h"

// The curve-like kinds of a pick: curves and trimmed edges.
static const int32_t KINDS_CURVE_EDGE = 1 | 2;
// The fitting values of srfcloud, which reads only the spans of the set.
static const double CLOUD_TENSION = 0.01;
static const double CLOUD_RIGIDITY = 0.0;
static const double CLOUD_ANTITWIST = 0.0001;
static const double CLOUD_POINT_WEIGHT = 1.0;
static const double CLOUD_NORMAL_WEIGHT = 0.0;
// The sampling of corner's one fit.
static const int32_t CORNER_POINTS = 36;
static const int32_t CORNER_SPANS = 4;
// Distances start beyond any model.
static const double FAR_AWAY = 1e300;

// Does nothing on null, so cleanup code can call it for results that were not made. The caller's
// variable keeps the old address afterwards.
static void DeleteOb(AG_OB *ob) {
  if (ob) ag_ob_delete(&ob);
}

int32_t GI_ObjectEnds(AG_OB *ob, double S[3], double E[3]) {
  double dom[2];
  if (!ob || ag_domain(ob, dom) < 0 || ag_eval1_0(dom[0], ob, S) < 0 || ag_eval1_0(dom[1], ob, E) < 0)
    return -1;
  return 0;
}

// Chains the objects end to end in one pass, in the order given, growing from either end of the
// chain. An object that does not touch the chain when its turn comes is passed over and not tried
// again, so picks should follow the outline. Returns 0 with a list as soon as the chain closes,
// else -1 with *loop null.
int32_t GI_BuildBoundaryLoop(int32_t count, AG_OB **objects, AG_LIST **loop) {
  if (!loop) return -1;
  *loop = NULL;
  double S[3], E[3];
  if (count < 1 || !objects || GI_ObjectEnds(objects[0], S, E) != 0) return -1;
  AG_LIST *list = (AG_LIST *)ag_ob_new(AG_ID_LIST);
  if (!list) return -1;
  const double tol = GI_PatchDistanceTolerance();
  // The 0 leaves the objects with the caller: Patch deletes the list and then still works on its
  // picks.
  ag_list_add(list, objects[0], 0);
  if (GI_PointsNear(S, E, tol)) {
    *loop = list;
    return 0;
  }
  for (int32_t i = 1; i < count; i++) {
    double Si[3], Ei[3];
    if (GI_ObjectEnds(objects[i], Si, Ei) != 0) continue;
    int32_t joined = 1;
    // S and E are the chain's free ends, and an object may run either way. With E at (1,0,0), an
    // object from (1,1,0) to (1,0,0) matches by its end, and E moves to its start, (1,1,0).
    if (GI_PointsNear(E, Si, tol)) memcpy(E, Ei, sizeof E);
    else if (GI_PointsNear(E, Ei, tol)) memcpy(E, Si, sizeof E);
    else if (GI_PointsNear(S, Si, tol)) memcpy(S, Ei, sizeof S);
    else if (GI_PointsNear(S, Ei, tol)) memcpy(S, Si, sizeof S);
    else joined = 0;
    if (!joined) continue;
    ag_list_add(list, objects[i], 0);
    if (GI_PointsNear(S, E, tol)) {
      *loop = list;
      return 0;
    }
  }
  AG_OB *l = list;
  ag_ob_delete(&l);
  return -1;
}

// Takes the object at the list's link out of the list (the list no
// longer deletes it).
static AG_OB *TakeLink(AG_LIST *list, AG_LINK *k) {
  AG_OB *ob = k->ob;
  // ag_list_remove works on the list's current link, so k is made current first. Clearing its flag
  // beforehand keeps the object alive for the caller, who now owns it.
  k->flag = 0;
  list->link = k;
  ag_list_remove(list);
  return ob;
}

static int32_t BoundaryCount(const AG_FACE *face) {
  int32_t n = 0;
  for (AG_BOUNDARY *b = face->ob; b; b = b->next == face->ob ? NULL : b->next) n++;
  return n;
}

// Makes the surface a face and keeps the part inside the loop. Once the face is made it owns the
// surface and *srf is null, even if the split then fails, so callers can delete their srf variable
// afterwards. If the face cannot be made, the surface stays with the caller.
int32_t GI_TrimFittedSurface(AG_SURFACE **srf, AG_LIST *loop, AG_FACE **face) {
  if (!srf || !*srf || !face) return -1;
  *face = NULL;
  AG_FACE *whole = ag_face_from_srf(*srf);
  if (!whole) return -1;
  *srf = NULL;
  AG_LIST *pieces = NULL;
  const int rc = ag_face_split_by_ob(whole, loop, &pieces);
  if (rc != 0) {
    DeleteOb(whole);
    DeleteOb(pieces);
    return rc;
  }
  // A loop inside the patch splits it in two: the outer piece has two boundaries, its outline and
  // the loop, and the inner piece has one. The single boundary is what marks the piece to keep.
  // Without such a piece the uncut face is the result.
  AG_FACE *inside = NULL;
  for (AG_LINK *k = pieces ? pieces->link0 : NULL; k; k = k->next == pieces->link0 ? NULL : k->next) {
    if (k->ob && ag_type(k->ob) == AG_ID_FACE && BoundaryCount((AG_FACE *)k->ob) == 1) {
      inside = (AG_FACE *)TakeLink(pieces, k);
      break;
    }
  }
  if (inside) {
    DeleteOb(whole);
    *face = inside;
  } else {
    *face = whole;
  }
  DeleteOb(pieces);
  return 0;
}

// ---- patch ----

static int32_t Patch(void) {
  AG_OB *objects[GI_PATCH_MAX_OBJECTS];
  GETOBJ go;
  for (;;) {
    InitGetObj(&go);
    go.kinds = KINDS_CURVE_EDGE;
    go.min_count = 1;
    go.max_count = GI_PATCH_MAX_OBJECTS;
    go.objects = (void **)objects;
    go.prompt = "Edge or Curve";
    go.options = "Parameters";
    const int32_t r = GetObjectsNoDuplicates(&go);
    if (r == PICK_OPTION) {
      UnhighlightAllAgObjects();
      GI_PatchParameterMenu();
      continue;
    }
    if (r != PICK_POINT || go.count < 1) return 0;
    break;
  }
  const int32_t count = go.count;
  GETOBJ gs;
  InitGetObj(&gs);
  gs.kinds = GO_KIND_FACE;
  gs.prompt = "Starting surface (ENTER for none)";
  gs.flags |= GP_ENTER | GO_KEEP_SELECTION;
  // Three outcomes: a picked face lends its surface for the parameters, ENTER leaves srf null so
  // that the fit uses a plane, and anything else cancels.
  const int32_t r = GetObj(&gs);
  AG_SURFACE *srf = NULL;
  if (r == PICK_POINT && gs.picked && ag_type((AG_OB *)gs.picked) == AG_ID_FACE)
    srf = ((AG_FACE *)gs.picked)->srf;
  else if (r != PICK_ENTER)
    return 0;
  GI_Printf("%s", "");
  AG_LIST *loop = NULL;
  // The result is not checked: an open outline leaves loop null, and the patch is then fitted all
  // the same and added untrimmed.
  GI_BuildBoundaryLoop(count, objects, &loop);
  const int32_t fit = GI_FitPatch(&srf, count, objects);
  int32_t added = -1;
  if (fit == 0 && srf) {
    if (g_PatchParameters.autoTrim && loop) {
      AG_FACE *face = NULL;
      if (GI_TrimFittedSurface(&srf, loop, &face) == 0 && face) {
        AG_OB *ob = face;
        added = GI_AddObject(&ob, 0);
      }
    } else {
      AG_OB *ob = srf;
      // Cleared before the add, so that the cleanup below does not delete the surface just handed
      // over.
      srf = NULL;
      added = GI_AddObject(&ob, 0);
    }
  }
  DeleteOb(srf);
  DeleteOb(loop);
  if (added != 0) return 0;
  GI_DeleteInputObjects(count, objects);
  return 1;
}

int32_t GI_PatchCommand(void) {
  GI_BeginAction();
  const int32_t done = Patch();
  if (!done) GI_Printf("*Cancel*");
  GI_EndAction();
  return done;
}

// ---- corner ----

// The loop ring of a face's first boundary.
static AG_TEDGE *FirstEdges(AG_FACE *face) { return face && face->ob ? face->ob->te0 : NULL; }

// Walks a ring of edges once, and not at all for a null first. The body must not unlink te, as
// te->next is read after it. The argument first is evaluated more than once, so pass a plain
// variable.
#define EACH_EDGE(te, first) \
  for (AG_TEDGE *te = (first); te; te = te->next == (first) ? NULL : te->next)

// One candidate for an end of the cut. An empty slot has a null edge and the distance FAR_AWAY,
// which a real crossing beats.
struct CornerSlot {
  AG_TEDGE *edge;
  double point[3];
  double distance;
};

// The two slots of face i over every crossing of its edges with the other
// faces' edges.
static void CornerSlots(CornerFaceRecord rec[3], int32_t i, double small, CornerSlot *A, CornerSlot *B) {
  CornerFaceRecord *r = &rec[i];
  AG_TEDGE *first = FirstEdges(r->face);
  EACH_EDGE(e, first) {
    AG_CURVE *ce = ag_te_edge(e);
    if (!ce) continue;
    for (int32_t j = 0; j < 3; j++) {
      if (j == i) continue;
      AG_TEDGE *other = FirstEdges(rec[j].face);
      EACH_EDGE(f, other) {
        AG_CURVE *cf = ag_te_edge(f);
        if (!cf) continue;
        AG_XCC_HEADER *x = ag_bld_xcch(ce, cf, small, NULL);
        if (!x) continue;
        int status = 0;
        ag_xcc_eps(x, &status);
        for (AG_CCXD *c = status == 0 ? x->ccxd0 : NULL; c; c = c->next == x->ccxd0 ? NULL : c->next) {
          double M[3];
          for (int k = 0; k < 3; k++) M[k] = 0.5 * (c->A[k] + c->B[k]);
          const double d = ag_v_dist(r->pick, M, 3);
          CornerSlot *take = NULL;
          int32_t bit = 0;
          // An edge already in a slot can only better that slot, so A and B end up on different
          // edges. Another edge competes for the farther slot, B on a tie. From empty slots: e1 at
          // distance 5 goes to B, e2 at 8 to A, e3 at 6 pushes e2 out of A, and e1 again at 2
          // betters B.
          if (A->edge == e) {
            if (d < A->distance) take = A, bit = GI_CORNER_FOUND_A;
          } else if (B->edge == e) {
            if (d < B->distance) take = B, bit = GI_CORNER_FOUND_B;
          } else if (B->distance >= A->distance) {
            if (d < B->distance) take = B, bit = GI_CORNER_FOUND_B;
          } else if (d < A->distance) {
            take = A, bit = GI_CORNER_FOUND_A;
          }
          if (!take) continue;
          take->edge = e;
          memcpy(take->point, M, sizeof M);
          take->distance = d;
          r->found |= bit;
        }
        ag_db_xcch(&x);
      }
    }
  }
}

// Finds for each face the crossings nearest its pick on two different edges; they become the ends
// of its cut. The found bits are only added to here, so they must be 0 on entry, as
// PickCornerFaces leaves them. Edges and corners are written only when all three faces have both.
int32_t GI_FindCornerPoints(CornerFaceRecord rec[3]) {
  if (!rec) return -1;
  double small = AG_TOL_SMALL;
  ag_tol_small(&small);
  CornerSlot slots[3][2];
  for (int32_t i = 0; i < 3; i++) {
    for (int32_t s = 0; s < 2; s++) {
      slots[i][s].edge = NULL;
      slots[i][s].distance = FAR_AWAY;
    }
    CornerSlots(rec, i, small, &slots[i][0], &slots[i][1]);
  }
  for (int32_t i = 0; i < 3; i++)
    if ((rec[i].found & (GI_CORNER_FOUND_A | GI_CORNER_FOUND_B)) != (GI_CORNER_FOUND_A | GI_CORNER_FOUND_B))
      return -1;
  for (int32_t i = 0; i < 3; i++) {
    rec[i].edgeA = slots[i][0].edge;
    memcpy(rec[i].cornerA, slots[i][0].point, sizeof rec[i].cornerA);
    rec[i].edgeB = slots[i][1].edge;
    memcpy(rec[i].cornerB, slots[i][1].point, sizeof rec[i].cornerB);
  }
  return 0;
}

// The unit vector of D less its part along the unit normal N; 0 when
// nothing is left.
static int32_t TangentPart(const double D[3], const double N[3], double T[3]) {
  const double dn = D[0] * N[0] + D[1] * N[1] + D[2] * N[2];
  for (int k = 0; k < 3; k++) T[k] = D[k] - dn * N[k];
  const double len = sqrt(T[0] * T[0] + T[1] * T[1] + T[2] * T[2]);
  // Written this way round so that a NaN length fails as well as a zero one.
  if (!(len > 0.0)) return 0;
  for (int k = 0; k < 3; k++) T[k] /= len;
  return 1;
}

// The chord from P0 to P1, flattened into the tangent plane at each end, gives the two end
// directions, so the curve leaves and meets the surface along it. Returns null when the points
// coincide or the chord runs straight along a normal.
AG_SPLINE *GI_BlendBezierBetween(const double P0[3], const double N0[3], const double P1[3],
                                 const double N1[3]) {
  const double D[3] = {P1[0] - P0[0], P1[1] - P0[1], P1[2] - P0[2]};
  double T0[3], T1[3], cv[12];
  if (!TangentPart(D, N0, T0) || !TangentPart(D, N1, T1)) return NULL;
  memcpy(cv, P0, 3 * sizeof(double));
  memcpy(cv + 9, P1, 3 * sizeof(double));
  if (AF_CubicBezierFromEndTangents(3, P0, T0, P1, T1, cv + 3, cv + 6) != 0) return NULL;
  AG_SPLINE *bs = NULL;
  if (AF_ConvertBezierToAG_SPLINE(3, 0, 4, cv, &bs) != 0) return NULL;
  return bs;
}

// The point and unit normal of the face's surface where the edge's
// p-curve meets the corner point.
static int32_t CornerFrame(AG_FACE *face, AG_TEDGE *te, const double corner[3], double P[3], double N[3]) {
  double t = 0.0, uv[3] = {0, 0, 0};
  // The corner is the middle of two curve points and may lie a little off the surface. Going
  // through the p-curve to (u, v) gives a point on the surface together with its normal.
  if (!te || !te->pedge || ag_crv_pt_on_srf(corner, face->srf, te->pedge, 0, &t) < 0) return -1;
  if (ag_eval1_0(t, te->pedge, uv) < 0) return -1;
  return ag_eval2_pt_nrm(uv[0], uv[1], face->srf, 1, P, N) < 0 ? -1 : 0;
}

AG_CURVE *GI_CornerCrossCurve(CornerFaceRecord *rec) {
  double P0[3], N0[3], P1[3], N1[3];
  if (!rec || !rec->face || CornerFrame(rec->face, rec->edgeA, rec->cornerA, P0, N0) != 0 ||
      CornerFrame(rec->face, rec->edgeB, rec->cornerB, P1, N1) != 0)
    return NULL;
  AG_SPLINE *bs = GI_BlendBezierBetween(P0, N0, P1, N1);
  if (!bs) return NULL;
  AG_CURVE *crv = ag_crv_from_bs(bs);
  if (!crv) ag_db_bs(&bs);
  return crv;
}

// Compares the ends both ways round, as an edge may run from B to A. The edge returned still
// belongs to the face.
AG_TEDGE *GI_FindEdgeBetween(AG_FACE *face, const double A[3], const double B[3]) {
  const double tol = GI_PatchDistanceTolerance();
  AG_TEDGE *first = FirstEdges(face);
  EACH_EDGE(te, first) {
    double Q0[3], Q1[3];
    if (GI_ObjectEnds(te, Q0, Q1) != 0) continue;
    if ((ag_v_dist(A, Q0, 3) < tol && ag_v_dist(B, Q1, 3) < tol) ||
        (ag_v_dist(A, Q1, 3) < tol && ag_v_dist(B, Q0, 3) < tol))
      return te;
  }
  return NULL;
}

// Picks the three faces.  Returns 1; 0 cancelled.
static int32_t PickCornerFaces(CornerFaceRecord rec[3]) {
  static const char *const prompts[3] = {"First face", "Second face", "Third face"};
  for (int32_t i = 0; i < 3;) {
    GETOBJ go;
    InitGetObj(&go);
    go.kinds = GO_KIND_FACE;
    go.prompt = prompts[i];
    if (i > 0) go.flags |= GO_ALLOW_SELECTED | GO_KEEP_SELECTION;
    if (GetObj(&go) != PICK_POINT || !go.picked || ag_type((AG_OB *)go.picked) != AG_ID_FACE) return 0;
    AG_FACE *face = (AG_FACE *)go.picked;
    int32_t again = 0;
    for (int32_t j = 0; j < i; j++) again |= rec[j].face == face;
    if (again) {
      GI_Printf("face already picked.");
      for (int32_t j = 0; j < i; j++) GI_HighlightObject(rec[j].face);
      continue;
    }
    memset(&rec[i], 0, sizeof rec[i]);
    rec[i].face = face;
    memcpy(rec[i].pick, go.picked_point, sizeof rec[i].pick);
    GI_HighlightObject(face);
    // Kept for CutCornerFace, which looks for the piece holding this (u, v). The 3-D pick has its
    // own use: it decides which corner of the face is cut.
    ag_pt_srf_param(face->srf, rec[i].pick, 0, rec[i].uv);
    rec[i].found = 0;
    i++;
  }
  return 1;
}

// Cuts the record's face along its cross curve and puts the piece holding
// the pick in its place.  A face is picked where one of its curves is
// drawn, often on its own edge, so a pick on a piece's boundary counts as
// held by it.  Returns 1 when the face was cut.
static int32_t CutCornerFace(CornerFaceRecord *rec) {
  AG_CURVE *cross = GI_CornerCrossCurve(rec);
  if (!cross) return 0;
  AG_LIST *pieces = NULL;
  int32_t cut = 0;
  if (ag_face_split_by_ob(rec->face, cross, &pieces) == 0 && pieces) {
    for (AG_LINK *k = pieces->link0; k; k = k->next == pieces->link0 ? NULL : k->next) {
      int on = 0;
      if (!k->ob || ag_type(k->ob) != AG_ID_FACE ||
          ag_pt_in_bnds(rec->uv[0], rec->uv[1], ((AG_FACE *)k->ob)->ob, &on) == 0)
        continue;
      // Taken out of the list first, because the list is deleted below with the pieces left in it.
      AG_FACE *piece = (AG_FACE *)TakeLink(pieces, k);
      AG_OB *old = rec->face;
      GI_DeleteObject(&old);
      AG_OB *add = piece;
      GI_AddObject(&add, 0);
      // The record must follow the new face: Corner next searches its edges for the cut.
      rec->face = piece;
      cut = 1;
      break;
    }
  }
  DeleteOb(pieces);
  DeleteOb(cross);
  return cut;
}

// The corner points of all three faces are found before any cut, since cutting replaces the faces
// whose edges are compared. Returns 0 only before the cutting starts; stops after that return 1.
static int32_t Corner(void) {
  CornerFaceRecord rec[3];
  memset(rec, 0, sizeof rec);
  if (!PickCornerFaces(rec)) return 0;
  for (int32_t i = 0; i < 3; i++) GI_UnhighlightObject(rec[i].face);
  if (GI_FindCornerPoints(rec) != 0) {
    GI_Printf("Couldn't find face intersections");
    return 0;
  }
  int32_t cut = 0;
  for (int32_t i = 0; i < 3; i++) cut += CutCornerFace(&rec[i]);
  // The faces already cut stay cut.
  if (cut < 3) return 1;
  AG_OB *edges[3];
  AG_LIST *list = (AG_LIST *)ag_ob_new(AG_ID_LIST);
  if (!list) return 1;
  for (int32_t i = 0; i < 3; i++) {
    edges[i] = GI_FindEdgeBetween(rec[i].face, rec[i].cornerA, rec[i].cornerB);
    if (!edges[i]) {
      DeleteOb(list);
      return 1;
    }
    ag_list_add(list, edges[i], 0);
  }
  // GI_FitPatch reads the global set, so three settings are lent corner's values and put back
  // right after the call; the others stay the user's. Three edges of equal length get 36 / 3 = 12
  // samples each.
  PatchParameters &p = g_PatchParameters;
  const int32_t points = p.totalPoints, su = p.spansU, sv = p.spansV;
  p.totalPoints = CORNER_POINTS;
  p.spansU = p.spansV = CORNER_SPANS;
  AG_SURFACE *srf = NULL;
  const int32_t fit = GI_FitPatch(&srf, 3, edges);
  p.totalPoints = points;
  p.spansU = su;
  p.spansV = sv;
  AG_FACE *face = NULL;
  if (fit == 0 && srf && GI_TrimFittedSurface(&srf, list, &face) == 0 && face) {
    AG_OB *add = face;
    GI_AddObject(&add, 0);
  }
  DeleteOb(srf);
  DeleteOb(list);
  return 1;
}

// Corner returns 1 once cutting has begun, so a corner left without its fill is not reported as
// cancelled.
int32_t GI_CornerCommand(void) {
  GI_BeginAction();
  const int32_t done = Corner();
  if (!done) GI_Printf("*Cancel*");
  GI_EndAction();
  return done;
}

// ---- srfcloud ----

// The locations of the picked point objects; other objects are passed
// over.  Returns how many were taken.
static int32_t CloudPoints(int32_t count, AG_OB **objects, double (*points)[3]) {
  int32_t n = 0;
  for (int32_t i = 0; i < count; i++) {
    AG_OB *ob = objects[i];
    if (!ob || ag_type(ob) != AG_ID_POINT) continue;
    AG_POINT *pt = (AG_POINT *)ob;
    if (pt->dim < 1 || !pt->array) continue;
    // Missing coordinates become zero: (4, 5) is taken as (4, 5, 0). n counts only the points
    // taken, so the array has no gaps.
    for (int k = 0; k < 3; k++) points[n][k] = k < pt->dim ? pt->array[k] : 0.0;
    n++;
  }
  return n;
}

// The starting surface only supplies a (u, v) for each point; the fit deforms a new flat patch,
// which the caller then owns. A nonzero code from the fitter is returned as it is, with the patch
// deleted and *out null.
int32_t GI_FitPointCloud(int32_t n, const double (*points)[3], AG_SURFACE *start, AG_SURFACE **out) {
  if (!out) return -1;
  *out = NULL;
  if (n < 1 || !points || !start) return -1;
  double(*uv)[2] = (double(*)[2])calloc((size_t)n, sizeof *uv);
  if (!uv) return -1;
  for (int32_t i = 0; i < n; i++) ag_pt_srf_param(start, points[i], 0, uv[i]);
  AG_SURFACE *srf = GI_PatchStartSurface(n, uv, g_PatchParameters.spansU, g_PatchParameters.spansV);
  if (!srf) {
    free(uv);
    return -1;
  }
  const int fixed[4] = {0, 0, 0, 0};
  const int rc = mbk_srf_fit_points_and_normals(srf, fixed, n, &uv[0][0], &points[0][0], 0, NULL, NULL, 0,
                                                NULL, NULL, 0, NULL, NULL, CLOUD_TENSION, CLOUD_RIGIDITY,
                                                CLOUD_ANTITWIST, CLOUD_POINT_WEIGHT, CLOUD_NORMAL_WEIGHT);
  GI_Printf("mbk_srf_fit_points_and_normals returned %d  \n", rc);
  free(uv);
  if (rc != 0) {
    AG_OB *ob = srf;
    ag_ob_delete(&ob);
    return rc;
  }
  *out = srf;
  return 0;
}

static int32_t Srfcloud(void) {
  AG_OB **objects = (AG_OB **)calloc((size_t)GI_SRFCLOUD_MAX_POINTS, sizeof *objects);
  if (!objects) return 0;
  GETOBJ go;
  InitGetObj(&go);
  // Any class: point objects give their locations, the rest are passed
  // over.
  go.kinds = 1 | 2 | 4 | GO_KIND_FACE | GO_KIND_SHELL | GO_KIND_POINT;
  // This counts picks of whatever kind, so the number of points is checked again below.
  go.min_count = 3;
  go.max_count = GI_SRFCLOUD_MAX_POINTS;
  go.objects = (void **)objects;
  int32_t done = 0;
  double(*points)[3] = NULL;
  int32_t n = 0;
  if (GetObjectsNoDuplicates(&go) == PICK_POINT && go.count > 0) {
    points = (double(*)[3])calloc((size_t)go.count, sizeof *points);
    if (points) n = CloudPoints(go.count, objects, points);
  }
  free(objects);
  if (!points) return 0;
  if (n < 3) {
    GI_Printf("At least 3 points required");
    free(points);
    return 0;
  }
  // Asks again only after the Spans option, which changes the span counts shared with patch.
  // ENTER, a cancel or a failed fit leaves done at 0.
  for (;;) {
    GETOBJ gs;
    InitGetObj(&gs);
    gs.kinds = GO_KIND_FACE;
    gs.flags |= GP_ENTER;
    gs.options = "Spans";
    const int32_t r = GetObj(&gs);
    if (r == PICK_OPTION) {
      GI_SetPatchSpans();
      continue;
    }
    AG_SURFACE *srf = NULL;
    if (r == PICK_POINT && gs.picked && ag_type((AG_OB *)gs.picked) == AG_ID_FACE &&
        GI_FitPointCloud(n, points, ((AG_FACE *)gs.picked)->srf, &srf) == 0) {
      AG_OB *ob = srf;
      done = GI_AddObject(&ob, 0) == 0;
    }
    break;
  }
  free(points);
  return done;
}

// Srfcloud returns 1 only when a surface was added, so a failed fit or add is also reported as a
// cancel.
int32_t GI_SrfcloudCommand(void) {
  GI_BeginAction();
  const int32_t done = Srfcloud();
  if (!done) GI_Printf("*Cancel*");
  GI_EndAction();
  return done;
}
