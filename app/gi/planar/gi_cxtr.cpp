// gi_cxtr.cpp: the curve extrusion command cxtr: a planar curve extruded
// straight into a shell, or with a draft, where the top is the in-house
// offset of the curve and the walls are ruled surfaces and cones (at the
// corners the offset adds and over the gaps its trimming leaves); the
// faces are sewn into one shell and its planar holes capped.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "af_ag/af_ag.h"
#include "ag/ag_crvs_chain.h"
#include "ag/ag_curve.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_ops.h"
#include "ag/ag_run.h"
#include "ag/ag_te_join.h"
#include "ag/ag_topo_ops.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "gi/gi_frame.h"
#include "gi/gi_loft.h"
#include "gi/gi_planar.h"
#include "gi/gi_services.h"

// The surfaces grow by this many.
static const int32_t GI_SURFACE_GROWTH = 16;
// Draft angles stay below this many degrees.
static const double GI_DRAFT_MAX = 90.0;

// Kept until the program exits.
static double g_CxtrThickness = 1.0;
// In degrees. Zero selects the straight extrusion.
static double g_CxtrDraft = 0.0;
static int32_t g_CxtrDirection = 0;  // 0 world z, 1 the curve plane's normal
static int32_t g_CxtrFill = 0;       // 0 blends at corners, 1 sharp corners

// ---- Small operations ----

void GI_FreeNurbArrays(AF_NURB *n) {
  // Releases the two arrays and not the structure itself. Clearing the pointers makes a second
  // call harmless, which the error paths rely on.
  if (!n) return;
  free(n->cv);
  free(n->knot);
  n->cv = NULL;
  n->knot = NULL;
}

// Allocates without filling: control points and knots are undefined until the caller writes them.
// The knot count is order + count - 2, with no extra knots at the ends, so order 4 with 7 points
// has 9. On failure n holds null arrays.
int32_t GI_AllocNurbArrays(int dim, int isRat, int order, int cvCount, AF_NURB *n) {
  memset(n, 0, sizeof *n);
  if (dim < 1 || order < 2 || cvCount < order) return AF_ILLEGAL_INPUT;
  const size_t cvs = (size_t)cvCount * (size_t)(dim + isRat);
  const size_t knots = (size_t)order + (size_t)cvCount - 2;
  n->cv = (double *)malloc(cvs * sizeof(double));
  n->knot = (double *)malloc(knots * sizeof(double));
  if (!n->cv || !n->knot) {
    GI_FreeNurbArrays(n);
    return AF_OUT_OF_MEMORY;
  }
  n->dim = dim;
  n->is_rat = isRat;
  n->order = order;
  n->cv_count = cvCount;
  return 0;
}

// Works on a copy, so the source curve stays as it is. A bound at or beyond the domain end is not
// trimmed, and asking for the full range gives a plain copy. On failure out holds no arrays;
// otherwise the caller frees them.
int32_t GI_SubCurve(const AF_NURB *curve, double a, double b, AF_NURB *out) {
  memset(out, 0, sizeof *out);
  if (AF_CopyNurb(curve, out) != 0) {
    GI_FreeNurbArrays(out);
    return AF_OUT_OF_MEMORY;
  }
  double t0, t1;
  AF_GetNurbDomain(out, &t0, &t1);
  int rc = 0;
  if (a > t0) rc = AF_TrimNurb(a, 1, out);
  if (rc == 0 && b < t1) rc = AF_TrimNurb(b, -1, out);
  if (rc != 0) GI_FreeNurbArrays(out);
  return rc;
}

void GI_FreeSurfaces(GI_Surfaces *s) {
  if (!s) return;
  for (int32_t i = 0; i < s->count; i++) {
    free(s->srf[i].cv);
    free(s->srf[i].knot[0]);
    free(s->srf[i].knot[1]);
  }
  free(s->srf);
  memset(s, 0, sizeof *s);
}

// Makes room for one more entry without counting it. The array may move, so the address of the new
// slot must be taken after this call, and the count is raised once the slot holds a finished
// surface.
int32_t GI_GrowSurfaceArray(GI_Surfaces *s) {
  if (s->count < s->capacity) return 0;
  if (s->capacity > INT32_MAX - GI_SURFACE_GROWTH) return AF_OUT_OF_MEMORY;
  void *more = realloc(s->srf, (size_t)(s->capacity + GI_SURFACE_GROWTH) * sizeof *s->srf);
  if (!more) return AF_OUT_OF_MEMORY;
  s->srf = (AF_NURB_SRF *)more;
  s->capacity += GI_SURFACE_GROWTH;
  return 0;
}

void GI_FreeOffsetItems(GI_OffsetItems *items) {
  if (!items) return;
  for (int32_t i = 0; i < items->count; i++) free(items->item[i].bez.cv);
  free(items->item);
  memset(items, 0, sizeof *items);
}

// Copies the segments, then the pending pieces, and sorts them by parameter. Ranges {0,1}, {1,1},
// {1,2}, {2.5,4} get kinds 1, 2, 1, 4: a wall part, a corner without extent, a part that continues
// exactly where the item before ended, and one that starts after a gap.
int32_t GI_CopyOffsetItems(const AF_OFFSET_STATE *os, GI_OffsetItems *items) {
  memset(items, 0, sizeof *items);
  const int32_t n = os->count + os->pending_count;
  if (n < 1) return 0;
  items->item = (GI_OffsetItem *)calloc((size_t)n, sizeof *items->item);
  if (!items->item) return AF_OUT_OF_MEMORY;
  for (int32_t i = 0; i < n; i++) {
    const bool seg = i < os->count;
    const AF_BEZIER *b = seg ? &os->BezSeg[i] : &os->pending[i - os->count];
    GI_OffsetItem *it = &items->item[i];
    if (AF_CopyBezier(b, &it->bez) != 0) {
      GI_FreeOffsetItems(items);
      return AF_OUT_OF_MEMORY;
    }
    // Raised as soon as the copy exists, so that the cleanup after a later failure frees just the
    // items that were copied.
    items->count = i + 1;
    it->t[0] = seg ? os->t[i][0] : os->pending_t[i - os->count];
    // A pending piece has a single parameter, so both ends become equal and the test below classes
    // it as a corner.
    it->t[1] = seg ? os->t[i][1] : it->t[0];
    if (it->t[0] == it->t[1]) it->kind = 2;
    else if (i == 0 || it->t[0] == items->item[i - 1].t[1]) it->kind = 1;
    else it->kind = 4;
  }
  return 0;
}

// Moves the curve in place by V.
static int32_t Translate(const double V[3], AF_NURB *n) {
  AF_XFORM x;
  AF_TranslationXform(V, x);
  return AF_XformNurb(x, n);
}

// A cone from the apex over the profile into a new entry of the array.
static int32_t AddCone(const double apex[3], AF_NURB *profile, GI_Surfaces *s) {
  if (GI_GrowSurfaceArray(s) != 0) return AF_OUT_OF_MEMORY;
  AF_CONE_INPUT in;
  memcpy(in.apex, apex, sizeof in.apex);
  in.pProfileNurb = profile;
  AF_NURB_SRF *srf = &s->srf[s->count];
  memset(srf, 0, sizeof *srf);
  const int rc = AF_ConeNurb(&in, srf);
  // Counted on success only, so a failed cone leaves its slot to be reused by the next surface.
  // The profile stays the caller's to free.
  if (rc == 0) s->count++;
  return rc;
}

// ---- Walls ----

int32_t GI_DraftWall(const AF_NURB *base, const GI_OffsetItems *items, int32_t s, int32_t e, const double V[3],
                     GI_Surfaces *out) {
  // Builds one ruled surface between the items [s, e), joined and moved by V, and the stretch of
  // the base they came from. Returns 0 when a surface was added and -1 otherwise, including for an
  // empty range.
  if (e <= s) return -1;
  int m = 0, rat = 0;
  for (int32_t i = s; i < e; i++) {
    m = items->item[i].bez.order > m ? items->item[i].bez.order : m;
    rat |= items->item[i].bez.is_rat;
  }
  AF_NURB top;
  // One control point is shared at each joint: two items of order 4 need 3 * 2 + 1 = 7.
  if (GI_AllocNurbArrays(3, rat, m, (m - 1) * (e - s) + 1, &top) != 0) return -1;
  const int cvdim = 3 + rat;
  double *work = (double *)malloc((size_t)m * (size_t)(cvdim + 1) * sizeof(double));
  if (!work) {
    GI_FreeNurbArrays(&top);
    return -1;
  }
  size_t at = 0, kn = 0;
  for (int32_t i = s; i < e; i++) {
    const AF_BEZIER *b = &items->item[i].bez;
    const int bdim = b->dim + b->is_rat;
    // The work space holds a full piece at the common order in three dimensions, so the raising
    // steps below can grow the points in place.
    memcpy(work, b->cv, (size_t)b->order * bdim * sizeof(double));
    int order = b->order, pdim = b->dim;
    if (order < m && AF_ChangeBezierOrder(bdim, order, work, m) >= 0) order = m;
    if (pdim != 3 && AF_ChangeBezierDim(pdim, b->is_rat, order, work, 3) == 0) pdim = 3;
    if (rat && !b->is_rat) AF_AddUnitWeights(3, order, work);
    if (i > s) at--;
    memcpy(top.cv + at * cvdim, work, (size_t)m * cvdim * sizeof(double));
    at += (size_t)m;
    // The knots are the items' own parameters on the base, not lengths. The top therefore runs
    // over the same range as the base part below it, and the rulings join matching parameters.
    for (int k = 0; k < m - 1; k++) top.knot[kn++] = items->item[i].t[0];
  }
  for (int k = 0; k < m - 1; k++) top.knot[kn++] = items->item[e - 1].t[1];
  free(work);
  Translate(V, &top);
  AF_NURB pair[2];
  // The arrays now belong to pair[0] and are freed through it, since making the curves compatible
  // works on the pair. From here on top itself is used only where the sub-curve fails.
  pair[0] = top;
  if (GI_SubCurve(base, items->item[s].t[0], items->item[e - 1].t[1], &pair[1]) != 0) {
    GI_FreeNurbArrays(&top);
    return -1;
  }
  int32_t rc = -1;
  // A ruled loft pairs control points one to one, so both curves first need the same order, knots
  // and rationality.
  if (AF_MakeNurbsCompatible(0.0, 2, pair, 1, 1) == 0 && GI_GrowSurfaceArray(out) == 0) {
    AF_LOFT_INPUT loft;
    memset(&loft, 0, sizeof loft);
    loft.count = 2;
    loft.N = pair;
    AF_NURB_SRF *srf = &out->srf[out->count];
    memset(srf, 0, sizeof *srf);
    if (AF_LoftNurbsRuled(&loft, srf) == 0) {
      out->count++;
      rc = 0;
    }
  }
  GI_FreeNurbArrays(&pair[0]);
  GI_FreeNurbArrays(&pair[1]);
  return rc;
}

// Covers a stretch of the base that has no offset above it with cones to one point, the end of
// item a moved by V. Passing b = 0 means the gap runs over the seam of a closed base. Returns the
// number of cones added, and 0 when there is no gap.
int32_t GI_DraftGapFill(const AF_NURB *base, const GI_OffsetItems *items, int32_t a, int32_t b, const double V[3],
                        GI_Surfaces *out) {
  double t0, t1;
  AF_GetNurbDomain(base, &t0, &t1);
  AF_NURB part;
  memset(&part, 0, sizeof part);
  // An empty gap (a closed offset that runs the whole way round) has no
  // cone.
  const double from = items->item[a].t[1], to = b ? items->item[b].t[0] : items->item[0].t[0];
  if (b == 0) {
    // On a base over [0, 10] whose last item ends at 9 and first starts at 0.5, both tests hold,
    // and [9, 10] and [0, 0.5] are joined into one profile. If one side is empty, the other alone
    // is the profile.
    const int tail = from < t1, head = to > t0;
    if (!tail && !head) return 0;
    if (tail && head) {
      AF_NURB two[2];
      memset(two, 0, sizeof two);
      const int rc = GI_SubCurve(base, from, t1, &two[0]) != 0 || GI_SubCurve(base, t0, to, &two[1]) != 0 ||
                     AF_JoinNurbs(2, two, 1, 1, &part) != 0;
      GI_FreeNurbArrays(&two[0]);
      GI_FreeNurbArrays(&two[1]);
      if (rc) {
        GI_FreeNurbArrays(&part);
        return 0;
      }
    } else if (GI_SubCurve(base, tail ? from : t0, tail ? t1 : to, &part) != 0) {
      return 0;
    }
  } else if (!(from < to) || GI_SubCurve(base, from, to, &part) != 0) {
    return 0;
  }
  double apex[4] = {0, 0, 0, 0};
  AF_EvBezierEnd(&items->item[a].bez, apex);
  // The offset lies in the base plane, so its end is lifted by V to reach the top.
  for (int k = 0; k < 3; k++) apex[k] += V[k];
  double deg = AG_TOL_ANGLE_START;
  ag_tol_angle(&deg);
  // The kink search takes the cosine of the angle, while the tolerance is in degrees.
  const double cosTol = cos(deg * M_PI / 180.0);
  int32_t cones = 0;
  // Each part up to a kink its own cone, then the rest.
  for (;;) {
    double p0, p1;
    AF_GetNurbDomain(&part, &p0, &p1);
    const int kink = AF_GetNextNurbKink(&part, p0, p1, cosTol);
    if (kink <= 0) break;
    AF_NURB piece;
    // The profile is cut at the kink, and the trim further down moves the start of part there.
    // Each pass thus works on a shorter rest, and the last cone takes what remains after the final
    // kink.
    if (GI_SubCurve(&part, p0, part.knot[kink], &piece) != 0) break;
    if (AddCone(apex, &piece, out) == 0) cones++;
    GI_FreeNurbArrays(&piece);
    if (AF_TrimNurb(part.knot[kink], 1, &part) != 0) break;
  }
  if (AddCone(apex, &part, out) == 0) cones++;
  GI_FreeNurbArrays(&part);
  return cones;
}

// The counterpart of the gap cone: here the base has one point and the top a whole piece. The apex
// is the base point at the corner's parameter and the profile is the corner piece moved by V.
int32_t GI_DraftCornerCone(const AF_NURB *base, const GI_OffsetItems *items, int32_t c, const double V[3],
                           GI_Surfaces *out) {
  const AF_BEZIER *b = &items->item[c].bez;
  AF_NURB piece;
  if (GI_AllocNurbArrays(3, b->is_rat, b->order, b->order, &piece) != 0) return AF_OUT_OF_MEMORY;
  const int bdim = b->dim + b->is_rat;
  double *work = (double *)malloc((size_t)b->order * (size_t)(3 + b->is_rat) * sizeof(double));
  if (!work) {
    GI_FreeNurbArrays(&piece);
    return AF_OUT_OF_MEMORY;
  }
  memcpy(work, b->cv, (size_t)b->order * bdim * sizeof(double));
  if (b->dim != 3) AF_ChangeBezierDim(b->dim, b->is_rat, b->order, work, 3);
  memcpy(piece.cv, work, (size_t)b->order * (3 + b->is_rat) * sizeof(double));
  free(work);
  double len = 0;
  // A single Bezier piece needs order - 1 equal knots at both ends: order 3 at t0 = 2 with length
  // 0.5 gives 2, 2, 2.5, 2.5. The fallback of 1 keeps the span positive when the length is zero.
  AF_LengthBezierPolygon(b, &len);
  const double t0 = items->item[c].t[0];
  for (int k = 0; k < b->order - 1; k++) {
    piece.knot[k] = t0;
    piece.knot[b->order - 1 + k] = t0 + (len > 0 ? len : 1.0);
  }
  Translate(V, &piece);
  double apex[3];
  AF_EvNurbPoint(base, 0, t0, apex);
  const int32_t rc = AddCone(apex, &piece, out);
  GI_FreeNurbArrays(&piece);
  return rc;
}

// Walks the items once. Corners become cones, and a run of items that continue one another becomes
// a single wall. A wall or cone that fails is left out and the walk goes on, so a result of 0 does
// not promise a complete set.
int32_t GI_BuildDraftWalls(const AF_NURB *base, const AF_OFFSET_STATE *os, const double V[3], GI_Surfaces *out) {
  GI_OffsetItems items;
  if (GI_CopyOffsetItems(os, &items) != 0) return AF_OUT_OF_MEMORY;
  const int32_t n = items.count;
  const int closed = n > 0 && AF_IsNurbClosed(base) > 0;
  int32_t i = 0;
  while (i < n) {
    while (i < n && items.item[i].kind == 2) GI_DraftCornerCone(base, &items, i++, V, out);
    if (i >= n) break;
    // The first item of a run is taken without looking at its kind, because an item after a gap
    // has kind 4 and still has to begin a wall.
    const int32_t s = i++;
    while (i < n && items.item[i].kind == 1) i++;
    GI_DraftWall(base, &items, s, i, V, out);
    // When the run reaches the last item on a closed base, the remaining gap lies across the seam,
    // which index 0 tells the gap fill.
    if (i >= n && closed) GI_DraftGapFill(base, &items, n - 1, 0, V, out);
    else if (i < n && items.item[i].kind == 4) GI_DraftGapFill(base, &items, i - 1, i, V, out);
    while (i < n && items.item[i].kind == 2) GI_DraftCornerCone(base, &items, i++, V, out);
  }
  GI_FreeOffsetItems(&items);
  return 0;
}

// ---- Shells ----

int32_t GI_AddFaceToShell(AG_FACE *face, AG_SHELL **shell) {
  // The first face creates the shell and later ones are joined to it. When -1 comes back the face
  // still has to be dealt with by the caller, who adds it alone or deletes it.
  if (!face || !shell) return -1;
  if (!*shell) {
    *shell = ag_sh_from_faces(face);
    return *shell ? 0 : -1;
  }
  AG_OB *out = NULL;
  // ag_sh_add_face_join tries the face turned over itself when it meets
  // nowhere as it is.
  const int pairs = ag_sh_add_face_join(*shell, face, 2 * AG_TOL_DIST, &out);
  if (out) ag_ob_delete(&out);
  return pairs > 0 ? 0 : -1;
}

// Sews the faces of the surfaces into one shell; faces that meet it
// nowhere are added on their own.  Returns the shell or null.
static AG_SHELL *SewSurfaces(const GI_Surfaces *s, int32_t *unsewn) {
  AG_SHELL *sh = NULL;
  *unsewn = 0;
  for (int32_t i = 0; i < s->count; i++) {
    AG_SURFACE *srf = NULL;
    if (AF_ConvertNurbSrfToAG_SURFACE(&s->srf[i], &srf) != 0 || !srf) break;
    AG_FACE *face = ag_face_from_srf(srf);
    if (!face) {
      // Without a face nothing has taken over the surface, so it is deleted here.
      AG_OB *o = srf;
      ag_ob_delete(&o);
      break;
    }
    if (GI_AddFaceToShell(face, &sh) != 0) {
      AG_OB *f = face;
      // A face that could not be joined goes into the document by itself. It is deleted only if
      // adding it fails too.
      if (GI_AddObject(&f, 0) != 0 && f) ag_ob_delete(&f);
      (*unsewn)++;
    }
  }
  return sh;
}

static void AddShell(AG_SHELL *sh, int32_t unsewn) {
  if (!sh) return;
  // Capping waits until the walls are sewn, because the edges of a hole are complete only then.
  ag_sh_cap_holes(sh, AG_TOL_DIST);
  AG_OB *ob = sh;
  GI_AddObject(&ob, 0);
  if (unsewn > 0) GI_Printf("%d faces could not be sewn into the shell.", unsewn);
}

// Lofts a ruled surface between the curve and its copy moved by V. If it is closed in one
// direction it becomes a shell with planar caps; if it is open in both it is added as a plain
// surface.
void GI_ExtrudeStraight(const AF_NURB *curve, const double V[3]) {
  AF_NURB pair[2];
  // Borrows the arrays of the caller's curve, which is why only pair[1] is freed at the end.
  pair[0] = *curve;
  memset(&pair[1], 0, sizeof pair[1]);
  if (AF_CopyNurb(curve, &pair[1]) != 0) {
    GI_FreeNurbArrays(&pair[1]);
    return;
  }
  Translate(V, &pair[1]);
  AF_LOFT_INPUT loft;
  memset(&loft, 0, sizeof loft);
  loft.count = 2;
  loft.N = pair;
  AF_NURB_SRF srf;
  memset(&srf, 0, sizeof srf);
  AG_SURFACE *ag = NULL;
  if (AF_LoftNurbsRuled(&loft, &srf) == 0 && AF_ConvertNurbSrfToAG_SURFACE(&srf, &ag) == 0 && ag) {
    if (AF_IsNurbSrfClosed(&srf, 0) < 0 && AF_IsNurbSrfClosed(&srf, 1) < 0) {
      AG_OB *o = ag;
      GI_AddObject(&o, 0);
    } else {
      AG_FACE *face = ag_face_from_srf(ag);
      AG_SHELL *sh = NULL;
      if (face && GI_AddFaceToShell(face, &sh) == 0) {
        ag_sh_cap_planar(sh, AG_TOL_DIST, AG_TOL_DIST);
        AG_OB *o = sh;
        GI_AddObject(&o, 0);
      } else if (face) {
        AG_OB *o = face;
        ag_ob_delete(&o);
      }
    }
  }
  free(srf.cv);
  free(srf.knot[0]);
  free(srf.knot[1]);
  GI_FreeNurbArrays(&pair[1]);
}

// ---- The command ----

static int32_t PickExtrusionCurve(AG_OB **ob) {
  for (;;) {
    char options[64];
    // Both words offer the setting that is not active, and picking one flips it. They are rebuilt
    // on each pass to show the new state.
    snprintf(options, sizeof options, "%s %s", g_CxtrDirection ? "DirectionFromUCS" : "DirectionFromCurve",
             g_CxtrFill ? "FillWithBlend" : "FillWithCorners");
    GETOBJ go;
    InitGetObj(&go);
    go.kinds = 1;
    go.options = options;
    const int32_t r = GetObj(&go);
    if (r == PICK_OPTION) {
      if (go.option_index == 0) g_CxtrDirection = !g_CxtrDirection;
      else g_CxtrFill = !g_CxtrFill;
      continue;
    }
    if (r != PICK_POINT) return GI_CANCEL;
    *ob = (AG_OB *)go.picked;
    return 0;
  }
}

// The drafted extrusion.  Returns 1 when it ran to the end, 0 to cancel.
static int32_t ExtrudeDrafted(const AF_NURB *curve, const double P[3], const double N[3], const double V[3]) {
  double side[3], onPlane[3];
  if (GI_GetPoint("Draft Side", NULL, 0, side, NULL, NULL) != GI_OK) return 0;
  if (GI_ProjectAlongView(side, P, N, onPlane) != 0) memcpy(onPlane, side, sizeof side);
  double t0, t1, t = 0, Q[3], T[3], q[3];
  AF_GetNurbDomain(curve, &t0, &t1);
  if (AF_EvNurbClosestPoint(1, curve, t0, t1, onPlane, &t) < 0 || AF_EvNurbUnitTangent(curve, 0, t, 1, Q, T) < 0)
    return 0;
  if (GI_ProjectAlongView(Q, P, N, q) != 0) memcpy(q, Q, sizeof Q);
  // The sideways shift of the top over the full height: 45 degrees with a thickness of 2 gives 2.
  double d = tan(g_CxtrDraft * M_PI / 180.0) * g_CxtrThickness;
  // The normal crossed with the tangent points to the positive side of the offset. With N =
  // (0,0,1) and T = (1,0,0) it is (0,1,0), so a pick at (0,-3,0) has a negative product and turns
  // the distance round.
  const double NxT[3] = {N[1] * T[2] - N[2] * T[1], N[2] * T[0] - N[0] * T[2], N[0] * T[1] - N[1] * T[0]};
  const double u[3] = {onPlane[0] - q[0], onPlane[1] - q[1], onPlane[2] - q[2]};
  if (u[0] * NxT[0] + u[1] * NxT[1] + u[2] * NxT[2] < 0) d = -d;
  AF_OFFSET_STATE os;
  memset(&os, 0, sizeof os);
  os.distance = d;
  memcpy(os.plane_origin, P, sizeof os.plane_origin);
  memcpy(os.plane_normal, N, sizeof os.plane_normal);
  os.bFindCrossings = 1;
  os.corner_style = g_CxtrFill ? 3 : 2;
  os.tolerance = fabs(AG_TOL_DIST * d > AG_TOL_DIST ? AG_TOL_DIST * d : AG_TOL_DIST);
  if (AF_OffsetCurve(curve, t0, t1, &os) != 0) {
    AF_FreeOffsetState(&os);
    return 0;
  }
  // Crossings reported for the top mean that it still meets itself. No walls are built on it, and
  // the command counts as cancelled.
  if (os.crossing_count > 0) {
    AF_FreeOffsetState(&os);
    return 0;
  }
  GI_Surfaces walls;
  memset(&walls, 0, sizeof walls);
  GI_BuildDraftWalls(curve, &os, V, &walls);
  int32_t unsewn = 0;
  AG_SHELL *sh = SewSurfaces(&walls, &unsewn);
  AddShell(sh, unsewn);
  GI_FreeSurfaces(&walls);
  AF_FreeOffsetState(&os);
  return 1;
}

static int32_t Cxtr(void) {
  AG_OB *ob = NULL;
  if (PickExtrusionCurve(&ob) != 0) return 0;
  GI_HighlightObject(ob);
  double P[3], N[3];
  // The type is tested first because the planarity test casts the object to a curve. P and N found
  // here define the plane for the offset, the projection of the pick and the extrusion along the
  // normal.
  if (ag_type(ob) != AG_ID_CURVE || ag_crv_planar_tol((AG_CURVE *)ob, AG_TOL_DIST, AG_TOL_DIST, P, N) != 1) return 0;
  AF_NURB curve;
  memset(&curve, 0, sizeof curve);
  if (AF_ConvertAG_ObjectToNurb(ob, &curve) != 0) return 0;
  // The prompts work on copies, and both settings are stored only after both were accepted.
  // Cancelling at the draft thus keeps the old thickness too.
  double h = g_CxtrThickness, draft = g_CxtrDraft;
  // The thickness must be above 0. The draft may be 0 but must stay below 90 degrees, where the
  // tangent used for the shift grows without bound.
  if (GI_GetDistanceEx("Thickness", NULL, GI_BOUND_STRICT, 0.0, GI_BOUND_NONE, 0.0, 1, 1, NULL, &h) != GI_OK ||
      GI_GetNumber("Draft", GI_BOUND_INCLUSIVE, 0.0, GI_BOUND_STRICT, GI_DRAFT_MAX, 0, 0, 1, &draft) != GI_OK) {
    FreeNurbsCurve(&curve);
    return 0;
  }
  g_CxtrThickness = h;
  g_CxtrDraft = draft;
  double V[3] = {0, 0, h};
  if (g_CxtrDirection) {
    // The sign of a plane's normal is arbitrary, so it is turned to extrude upward: N = (0,0,-1)
    // with h = 2 gives s = -2 and V = (0,0,2).
    const double s = N[2] < 0 ? -h : h;
    for (int k = 0; k < 3; k++) V[k] = N[k] * s;
  }
  int32_t done = 1;
  if (draft == 0.0) GI_ExtrudeStraight(&curve, V);
  else done = ExtrudeDrafted(&curve, P, N, V);
  FreeNurbsCurve(&curve);
  return done;
}

// Opens and closes the action around Cxtr, so its early returns are covered as well, and reports a
// cancel when nothing was finished.
int32_t GI_CxtrCommand(void) {
  GI_BeginAction();
  const int32_t done = Cxtr();
  if (!done) GI_Printf("*Cancel*");
  GI_EndAction();
  return done;
}
