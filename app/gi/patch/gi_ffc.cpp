// gi_ffc.cpp: the ffc command (handler amfcrvs): one face from one to four
// boundary curves or trimmed edges.  One closed planar curve makes a
// planar face that takes closed planar holes; two and four curves make the
// kernel's two- and four-curve faces; three make a planar face when they
// lie in one plane, else a surface fitted through them and trimmed by
// them.
#include <math.h>
#include <string.h>

#include "af/af.h"
#include "ag/ag_constr.h"
#include "ag/ag_curve.h"
#include "ag/ag_entry.h"
#include "ag/ag_list.h"
#include "ag/ag_planar.h"
#include "ag/ag_split_ob.h"
#include "ag/ag_topo.h"
#include "ag/ag_topo_ops.h"
#include "ag/ag_xcs.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "gi/gi_frame.h"
#include "gi/gi_patch.h"
#include "gi/gi_services.h"

// The most boundary objects of one face.
static const int32_t FFC_MAX_SIDES = 4;
// A curve plane whose normal leans further than this (a cosine) from the
// construction plane's is turned over.
static const double FFC_CPLANE_COS = 0.75;

static void DeleteOb(AG_OB *ob) {
  if (ob) ag_ob_delete(&ob);
}

static int32_t Coincide(const double a[3], const double b[3]) {
  const double d = GI_PatchDistanceTolerance();
  return AF_PointsCoincide(3, a, b, d * d);
}

// 1 when the three picked objects close up into one loop.
static int32_t ThreeClose(AG_OB *const *sides) {
  double S1[3], E1[3], S2[3], E2[3], S3[3], E3[3];
  if (GI_ObjectEnds(sides[0], S1, E1) != 0 || GI_ObjectEnds(sides[1], S2, E2) != 0 ||
      GI_ObjectEnds(sides[2], S3, E3) != 0)
    return 0;
  if (Coincide(E1, S2)) memcpy(E1, E2, sizeof E1);
  else if (Coincide(E1, E2)) memcpy(E1, S2, sizeof E1);
  else if (Coincide(S1, S2)) memcpy(S1, E2, sizeof S1);
  else if (Coincide(S1, E2)) memcpy(S1, S2, sizeof S1);
  else return 0;
  if (Coincide(S1, S3)) return Coincide(E1, E3);
  return Coincide(E1, S3) && Coincide(S1, E3);
}

// Picks the boundary.  Returns the count (1 to 4); 0 cancelled.
static int32_t PickSides(AG_OB *sides[FFC_MAX_SIDES]) {
  int32_t n = 0;
  for (;;) {
    GETOBJ go;
    InitGetObj(&go);
    go.kinds = 1 | 2;
    go.prompt = "Select side";
    go.flags |= GO_KEEP_SELECTION;
    if (n >= 1) go.flags |= GP_UNDO;
    if (n >= 2) go.flags |= GP_ENTER;
    const int32_t r = GetObj(&go);
    if (r == PICK_UNDO && n > 0) {
      GI_UnhighlightObject(sides[--n]);
      continue;
    }
    if (r == PICK_ENTER && n >= 2) return n;
    if (r != PICK_POINT || !go.picked) return 0;
    sides[n++] = (AG_OB *)go.picked;
    GI_HighlightObject(sides[n - 1]);
    double S[3], E[3];
    if (n == 1 && GI_ObjectEnds(sides[0], S, E) == 0 && Coincide(S, E)) return n;
    if (n == 3 && ThreeClose(sides)) return n;
    if (n == FFC_MAX_SIDES) return n;
  }
}

// The plane of a loop curve: the curve projected onto it, simplified and
// cut at its knots.
static void FlattenInto(AG_CURVE *crv, const double P[3], const double N[3]) {
  ag_ob_proj_plane(crv, P, N);
  ag_crv_simplify(crv);
  ag_crv_split_at_knots(crv);
}

// Adds one picked hole to the face.  Returns 1 when it became a loop.
static int32_t AddHole(AG_FACE *face, AG_OB *picked, const double P[3], const double X[3],
                       const double Y[3], const double N[3]) {
  AG_CURVE *crv = NULL;
  if (ag_ob_to_crv(picked, &crv) != 0 || !crv) return 0;
  const int sense = ag_crv_winding(crv, N);
  if (sense == 0) {
    GI_Printf("Unable to use this loop.");
    ag_db_crv(&crv);
    return 0;
  }
  // Every hole runs clockwise about the normal.
  if (sense == 1) ag_crv_reverse(crv);
  FlattenInto(crv, P, N);
  AG_BOUNDARY *bnd = ag_face_planar_bnd(crv, P, N, X, Y);
  ag_db_crv(&crv);
  if (bnd && ag_bnd_pcrv_te(bnd, face->srf, GI_PatchDistanceTolerance()) != 0) ag_db_bnd(&bnd);
  if (!bnd) {
    GI_Printf("Unable to make a boundary from this loop.");
    return 0;
  }
  GI_HighlightObject(picked);
  bnd->btype = 1;
  AG_BOUNDARY *first = face->ob, *last = first->prev ? first->prev : first;
  bnd->prev = last;
  bnd->next = first;
  last->next = bnd;
  first->prev = bnd;
  bnd->owner = face;
  int status = 0;
  ag_bnd_make_mono(bnd, &status);
  return 1;
}

// One closed planar curve, with holes.
static AG_OB *PlanarWithHoles(AG_OB *outer) {
  AG_CURVE *crv = NULL;
  if (ag_ob_to_crv(outer, &crv) != 0 || !crv) return NULL;
  double P[3], X[3], Y[3], N[3];
  if (ag_ob_plane(crv, P, X, Y, N) != 0) {
    ag_db_crv(&crv);
    return NULL;
  }
  FlattenInto(crv, P, N);
  double cx[3], cy[3], cn[3];
  GI_GetCPlane(NULL, cx, cy, cn);
  if (cn[0] * N[0] + cn[1] * N[1] + cn[2] * N[2] < FFC_CPLANE_COS)
    for (int k = 0; k < 3; k++) {
      N[k] = -N[k];
      Y[k] = -Y[k];
    }
  AG_FACE *face = ag_face_planar(&crv, P, N, X, Y);
  if (!face) {
    ag_db_crv(&crv);
    return NULL;
  }
  AG_OB *loops[GI_FFC_MAX_LOOPS];
  int32_t nloops = 0;
  loops[nloops++] = outer;
  while (nloops < GI_FFC_MAX_LOOPS) {
    GETOBJ go;
    InitGetObj(&go);
    go.kinds = 1;
    go.prompt = "Inner boundary loop";
    go.attributes = FILTER_CURVE_CLOSED | FILTER_CURVE_PLANAR;
    go.flags |= GP_ENTER | GO_KEEP_SELECTION;
    if (GetObj(&go) != PICK_POINT || !go.picked) break;
    if (AddHole(face, (AG_OB *)go.picked, P, X, Y, N)) loops[nloops++] = (AG_OB *)go.picked;
  }
  GI_DeleteInputObjects(nloops, loops);
  return face;
}

// Three curves in one plane joined into one planar face; null when they
// are not plain curves in common planes or the face cannot be made (then
// *tried is 0 for the former).
static AG_OB *PlanarTriangle(AG_OB **sides, int32_t *tried) {
  *tried = 0;
  for (int32_t i = 0; i < 3; i++)
    if (ag_type(sides[i]) != AG_ID_CURVE) return NULL;
  double N[3];
  if (ag_crv_pair_plane((AG_CURVE *)sides[0], (AG_CURVE *)sides[1], N) != 1 ||
      ag_crv_pair_plane((AG_CURVE *)sides[1], (AG_CURVE *)sides[2], N) != 1)
    return NULL;
  *tried = 1;
  AG_CURVE *j1 = NULL, *j2 = NULL;
  AG_FACE *face = NULL;
  if (ag_join_crv_crv(sides[0], sides[1], &j1) == 0 && j1 && ag_join_crv_crv(j1, sides[2], &j2) == 0 && j2)
    ag_con_planar_srf(j2, &face);
  ag_db_crv(&j1);
  ag_db_crv(&j2);
  if (face) GI_DeleteInputObjects(3, sides);
  return face;
}

// A surface fitted through the three sides and trimmed by them.
static AG_OB *FittedTriangle(AG_OB **sides) {
  AG_SURFACE *srf = NULL;
  if (GI_FitPatch(&srf, 3, sides) != 0) {
    DeleteOb(srf);
    return NULL;
  }
  AG_LIST *cutter = (AG_LIST *)ag_ob_new(AG_ID_LIST);
  AG_LIST *pieces = NULL;
  AG_OB *result = NULL;
  for (int32_t i = 0; cutter && i < 3; i++) ag_list_add(cutter, sides[i], 0);
  if (!cutter || ag_face_split_by_ob(srf, cutter, &pieces) != 0 || !pieces) {
    result = srf;
  } else {
    if (pieces->length != 2) GI_Printf("amfcrvs:  trimmed list has %d parts - should have 2.\n", pieces->length);
    AG_LINK *k = pieces->link0;
    if (k) {
      result = k->ob;
      k->flag = 0;
      pieces->link = k;
      ag_list_remove(pieces);
    }
    DeleteOb(srf);
  }
  GI_DeleteInputObjects(3, sides);
  DeleteOb(cutter);
  DeleteOb(pieces);
  return result;
}

static int32_t Ffc(void) {
  AG_OB *sides[FFC_MAX_SIDES] = {NULL, NULL, NULL, NULL};
  const int32_t n = PickSides(sides);
  if (n == 0) return 0;
  int32_t flip = 0;
  if (n >= 2 && ag_type(sides[0]) == AG_ID_TEDGE) {
    AG_FACE *face = ag_te_face((AG_TEDGE *)sides[0]);
    if (!face) return 0;
    flip = face->flipnorm ? 0 : 1;
  }
  AG_OB *result = NULL;
  switch (n) {
    case 1:
      result = PlanarWithHoles(sides[0]);
      break;
    case 2:
      if (ag_face_from_2crvs(flip, sides[0], sides[1], &result) == 0 && result)
        GI_DeleteInputObjects(2, sides);
      else
        result = NULL;
      break;
    case 3: {
      int32_t tried = 0;
      result = PlanarTriangle(sides, &tried);
      if (!tried) result = FittedTriangle(sides);
      break;
    }
    default:
      if (ag_face_from_4crvs(flip, sides[0], sides[1], sides[2], sides[3], &result) == 0 && result) {
        GI_DeleteInputObjects(4, sides);
      } else {
        result = NULL;
        GI_Printf("A gap between the curve's ends is too big.");
      }
      break;
  }
  if (!result) return 0;
  return GI_AddObject(&result, 0) == 0;
}

int32_t amfcrvs(void) {
  GI_BeginAction();
  const int32_t done = Ffc();
  if (!done) GI_Printf("*Cancel*");
  GI_EndAction();
  return done;
}
