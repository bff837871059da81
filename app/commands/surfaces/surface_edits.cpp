// surface_edits.cpp: rebuilding untrimmed surfaces: two surfaces that
// share a side merged into one, a loose loft whose control net is the
// picked curves' control points, one smoothing pass over the interior
// control points, u and v exchanged, and degrees raised.  Every command
// builds its result before it removes anything, so a failure leaves the
// model as it was.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "af_ag/af_ag.h"
#include "commands/curve_seam.h"
#include "commands/surface_edits.h"
#include "display/ag_object.h"
#include "display/erase_restore.h"
#include "display/input.h"
#include "display/redraw.h"
#include "display/surface_access.h"
#include "display/vec_math.h"
#include "display/viewport.h"
#include "document/object.h"
#include "shell/console.h"
#include "shell/prompt.h"

// Builds new surfaces from picked ones and swaps them into the model. Merging looks for a shared
// side, turns copies so that the end of one meets the start of the other in v, makes their degrees
// and knots agree, and joins them. Lofting and smoothing work on the in-house NURBS form and
// convert the result back. Helpers that may replace a surface take the address of its pointer and
// delete the old one, so a caller must not hold a second pointer to it. The joining tolerance is
// global and keeps the user's last entry.
double g_JoiningTolerance = DEFAULT_JOINING_TOLERANCE;

static void DeleteSurface(AG_SURFACE **srf) { ag_ob_delete_as(srf); }

// *srf replaced by next when next came back; 0 when it did not.
static int32_t Replace(AG_SURFACE **srf, AG_SURFACE *next) {
  // With a null next the old surface stays in *srf and is still the caller's to delete.
  if (!next) return 0;
  DeleteSurface(srf);
  *srf = next;
  return 1;
}

// ---- Two-surface steps ----

void MatchSurfaceWidths(AG_SURFACE **a, AG_SURFACE **b, int32_t direction) {
  // Both domains are set to start at 0 and take the larger width: widths 2 and 5 give 0 to 5 on
  // each. Knots can only be compared once the intervals agree.
  const double wa = direction == 0 ? AgSurfaceUWidth(*a) : AgSurfaceVWidth(*a);
  const double wb = direction == 0 ? AgSurfaceUWidth(*b) : AgSurfaceVWidth(*b);
  const double w = wa > wb ? wa : wb;
  AG_SURFACE *both[2] = {*a, *b};
  for (AG_SURFACE *s : both) {
    if (direction == 0) ag_srf_reparam_u(s, 0.0, w);
    else ag_srf_reparam_v(s, 0.0, w);
  }
}

static int Degree(const AG_SURFACE *s, int32_t direction) { return direction == 0 ? s->mu : s->mv; }

static AG_SURFACE *RaiseDegree(AG_SURFACE *s, int32_t direction) {
  return direction == 0 ? ag_srf_raise_deg_u(s) : ag_srf_raise_deg_v(s);
}

// Raises the lower degree one step at a time until the two agree; at most one of the loops does
// any work. With degrees 1 and 3, *a is replaced twice. On failure the steps already made remain,
// and both pointers still hold surfaces that the caller owns.
int32_t MatchSurfaceDegrees(AG_SURFACE **a, AG_SURFACE **b, int32_t direction) {
  while (Degree(*b, direction) > Degree(*a, direction))
    if (!Replace(a, RaiseDegree(*a, direction))) return 0;
  while (Degree(*a, direction) > Degree(*b, direction))
    if (!Replace(b, RaiseDegree(*b, direction))) return 0;
  return 1;
}

static bool IsRational(const AG_SURFACE *s) { return s->ratu != 0 || s->ratv != 0; }

// Makes the non-rational surface rational when just one of them is, then fills each zero ratu or
// ratv from the other surface. It changes the surfaces in place, so the pointers stay as they
// were.
int32_t MatchSurfaceRational(AG_SURFACE *a, AG_SURFACE *b) {
  if (IsRational(a) != IsRational(b) && ag_srf_make_rat(IsRational(a) ? b : a) != 0) return 0;
  if (a->ratu && !b->ratu) b->ratu = a->ratu;
  if (b->ratu && !a->ratu) a->ratu = b->ratu;
  if (a->ratv && !b->ratv) b->ratv = a->ratv;
  if (b->ratv && !a->ratv) a->ratv = b->ratv;
  return 1;
}

// Widths and degrees come first, because knots can be shared only over one interval and at one
// degree. The knots are then copied both ways, so that each surface gets those it lacks. Without
// this the control points of the two would not pair up across a seam.
int32_t MatchSurfacesInDirection(AG_SURFACE **a, AG_SURFACE **b, int32_t direction) {
  MatchSurfaceWidths(a, b, direction);
  if (!MatchSurfaceDegrees(a, b, direction)) return 0;
  if (direction == 0) {
    ag_srf_copy_kn_u(*a, *b, AG_PARAMETER_TOL);
    ag_srf_copy_kn_u(*b, *a, AG_PARAMETER_TOL);
  } else {
    ag_srf_copy_kn_v(*a, *b, AG_PARAMETER_TOL);
    ag_srf_copy_kn_v(*b, *a, AG_PARAMETER_TOL);
  }
  return 1;
}

int32_t MakeSurfacesCompatible(AG_SURFACE **a, AG_SURFACE **b, int32_t direction) {
  return MatchSurfaceRational(*a, *b) && MatchSurfacesInDirection(a, b, direction);
}

// Clamps at the domain ends and leaves an already clamped surface alone. Form 2 drops to 1
// afterwards, because clamped ends no longer share wrapped control points.
void ClampSurfaceU(AG_SURFACE *srf) {
  if (!srf || !srf->node0 || !srf->noden || ag_srf_clamped_u(srf)) return;
  ag_srf_clamp_u(*srf->node0->u, *srf->noden->u, srf);
  if (srf->formu == 2) srf->formu = 1;
}

void ClampSurfaceV(AG_SURFACE *srf) {
  if (!srf || !srf->node0 || !srf->noden || ag_srf_clamped_v(srf)) return;
  ag_srf_clamp_v(*srf->node0->v, *srf->noden->v, srf);
  if (srf->formv == 2) srf->formv = 1;
}

void ClampSurface(AG_SURFACE *srf) {
  ClampSurfaceU(srf);
  ClampSurfaceV(srf);
}

// ---- Matching sides ----

int32_t PointOnSurfaceSide(AG_SURFACE *srf, int32_t side, const double point[3], double tolerance) {
  // Finds the parameters of the point on the surface, checks that the surface there is within the
  // tolerance, then checks that the parameters lie on the side. The distance alone would also
  // accept a point in the interior.
  double uv[2], p[3];
  if (ag_pt_srf_param(srf, point, 0, uv) < 0 || ag_eval2_0(uv[0], uv[1], srf, p) < 0) return 0;
  if (PointDistance(p, point) > tolerance) return 0;
  double u0, u1, v0, v1;
  SurfaceSideEndpoints(srf, side, &u0, &u1, &v0, &v1);
  // A side has one constant parameter, so its box has no thickness; the widening lets rounded
  // parameters through. With u fixed at 0, u may run from -w to w.
  const double w = SIDE_PARAMETER_WIDENING;
  return uv[0] >= fmin(u0, u1) - w && uv[0] <= fmax(u0, u1) + w && uv[1] >= fmin(v0, v1) - w &&
                 uv[1] <= fmax(v0, v1) + w
             ? 1
             : 0;
}

// The corners pair up as given (start with start unless reversed), then
// the interior samples of A's side lie on B's side.
static int32_t SidesMatch(AG_SURFACE *a, AG_SURFACE *b, int32_t sideA, int32_t sideB, double tolerance,
                          bool reversed) {
  // The corners are compared first because that is cheap and rules out most pairs. They must be
  // strictly closer than the tolerance, so a tolerance of zero matches nothing.
  double a0[3], a1[3], b0[3], b1[3];
  if (SurfaceSideCorners(a, sideA, a0, a1) < 0 || SurfaceSideCorners(b, sideB, b0, b1) < 0) return 0;
  if (PointDistance(a0, reversed ? b1 : b0) >= tolerance || PointDistance(a1, reversed ? b0 : b1) >= tolerance)
    return 0;
  double u0, u1, v0, v1;
  SurfaceSideEndpoints(a, sideA, &u0, &u1, &v0, &v1);
  for (int32_t k = 1; k <= SIDE_MATCH_SAMPLES; k++) {
    // The ends are left out, since the corners have been tested: three samples would fall at 1/4,
    // 1/2 and 3/4 of the side.
    const double f = k / (SIDE_MATCH_SAMPLES + 1.0);
    double p[3];
    if (ag_eval2_0(u0 + f * (u1 - u0), v0 + f * (v1 - v0), a, p) < 0) return 0;
    if (!PointOnSurfaceSide(b, sideB, p, tolerance)) return 0;
  }
  return 1;
}

int32_t SidesMatchSameDirection(AG_SURFACE *a, AG_SURFACE *b, int32_t sideA, int32_t sideB, double tolerance) {
  return SidesMatch(a, b, sideA, sideB, tolerance, false);
}

int32_t SidesMatchReversed(AG_SURFACE *a, AG_SURFACE *b, int32_t sideA, int32_t sideB, double tolerance) {
  return SidesMatch(a, b, sideA, sideB, tolerance, true);
}

// Turns the surface so that the given side becomes its v-minimum side. Side 0 is there already,
// side 2 is at the v maximum and needs one reversal, side 3 is at the u minimum and needs a
// transpose. Side 1 is at the u maximum, so u is reversed before the transpose.
static void OrientSideToVMin(AG_SURFACE *s, int32_t side) {
  switch (side) {
    case 1:
      ag_srf_rev_u(s);
      ag_srf_transpose(s);
      break;
    case 2: ag_srf_rev_v(s); break;
    case 3: ag_srf_transpose(s); break;
    default: break;
  }
}

static void OrientSurfacePair(AG_SURFACE *a, AG_SURFACE *b, int32_t sideA, int32_t sideB, double tolerance) {
  OrientSideToVMin(a, sideA);
  OrientSideToVMin(b, sideB);
  double pa[3], pb[3];
  // Both seams now lie at minimum v, so their starting corners can be compared. If these are
  // apart, the seams run in opposite directions and B's u is reversed.
  if (SurfaceCornerPoint(a, 0, 0, pa) >= 0 && SurfaceCornerPoint(b, 0, 0, pb) >= 0 &&
      PointDistance(pa, pb) > tolerance)
    ag_srf_rev_u(b);
  // This comes last because the corner test needs A's seam at minimum v; afterwards it is at
  // maximum v, where B begins.
  ag_srf_rev_v(a);
}

// The node n steps up the column from node.
static AG_SNODE *NodeUp(AG_SNODE *node, int n) {
  for (int i = 0; i < n && node; i++) node = node->vnext;
  return node;
}

// A's top row of control points and B's bottom row replaced by their
// means, in both.
static void AverageSeamRows(AG_SURFACE *a, AG_SURFACE *b) {
  // There are nv + mv rows, so the top one is nv + mv - 1 steps up. Both surfaces must be clamped,
  // or these rows would not lie on the seam, and must have equal counts along u, or the walk would
  // pair the wrong points.
  AG_SNODE *na = NodeUp(a->node0, a->nv + a->mv - 1), *nb = b->node0;
  // The weight is averaged along with the coordinates when the surfaces are rational.
  const int width = IsRational(a) ? 4 : 3;
  for (; na && nb; na = na->unext, nb = nb->unext) {
    if (!na->Pw || !nb->Pw) continue;
    for (int k = 0; k < width; k++) na->Pw[k] = nb->Pw[k] = 0.5 * (na->Pw[k] + nb->Pw[k]);
  }
}

// The knot vector leaves out the two outermost knots of the textbook form: 4 control points of
// order 4 have 6 knots, not 8.
static int KnotCount(const AF_NURB_SRF *s, int d) { return s->cv_count[d] + s->order[d] - 2; }

// Pulls apart each repeated interior knot in v, which is how a join leaves the seam. The control
// points stay where they are, so the shape near such a knot can change. The result is a new
// surface; srf still belongs to the caller.
AG_SURFACE *SpreadSeamKnots(AG_SURFACE *srf) {
  AF_NURB_SRF s;
  memset(&s, 0, sizeof s);
  if (!srf || AF_ConvertAG_SURFACEToNurbSrf(srf, &s) != 0) return NULL;
  double *k = s.knot[1];
  const int n = KnotCount(&s, 1);
  int i = 0;
  while (i < n && k[i] == k[0]) i++;
  while (i + 1 < n && k[i] != k[n - 1]) {
    if (k[i + 1] == k[i]) {
      int j = i;
      while (j + 1 < n && k[j + 1] == k[i]) j++;
      if (k[j] == k[n - 1]) break;
      // The first knot of the run moves halfway to the knot before it and the last halfway to the
      // knot after it. Thus 0 0 0 1 1 1 2 2 2 becomes 0 0 0 0.5 1 1.5 2 2 2, still in ascending
      // order.
      k[i] = 0.5 * (k[i - 1] + k[i]);
      k[j] = 0.5 * (k[j] + k[j + 1]);
      i = j + 1;
    } else {
      i++;
    }
  }
  AG_SURFACE *out = NurbsToAgSurface(&s);
  FreeNurbsSurface(&s);
  return out;
}

// B joined onto A along v: compatible across, clamped, B's v placed after
// A's, the seam rows averaged.  Consumes both; the result or null.
static AG_SURFACE *JoinSurfacesAlongV(AG_SURFACE *a, AG_SURFACE *b) {
  AG_SURFACE *out = NULL;
  // Along u the knots have to agree, since the seam runs that way. Along v only the degree has to,
  // because the two knot vectors are placed end to end.
  if (MakeSurfacesCompatible(&a, &b, 0) && MatchSurfaceRational(a, b) && MatchSurfaceDegrees(&a, &b, 1)) {
    ClampSurface(a);
    ClampSurface(b);
    const double wa = AgSurfaceVWidth(a), wb = AgSurfaceVWidth(b);
    // Widths 2 and 3 give A the range 0 to 2 and B the range 2 to 5, so the parameters carry on
    // across the seam.
    ag_srf_reparam_v(a, 0.0, wa);
    ag_srf_reparam_v(b, wa, wa + wb);
    AverageSeamRows(a, b);
    ag_srf_join_v(a, &b);
    // The join leaves B in place when the two do not fit each other.
    if (!b) out = SpreadSeamKnots(a);
  }
  DeleteSurface(&a);
  DeleteSurface(&b);
  return out;
}

// Works on copies, so a and b are untouched. Each side of A is tried against each side of B, in
// both directions, and the first match wins, even when more than one side is shared. Null when no
// sides match or the join fails.
AG_SURFACE *MergeSurfaces(AG_SURFACE *a, AG_SURFACE *b, double tolerance) {
  if (!a || !b) return NULL;
  AG_SURFACE *ca = (AG_SURFACE *)ag_ob_copy(a), *cb = (AG_SURFACE *)ag_ob_copy(b);
  int32_t found = 0, sideA = 0, sideB = 0;
  for (int32_t i = 0; ca && cb && i < 4 && !found; i++)
    for (int32_t j = 0; j < 4 && !found; j++)
      if (SidesMatchSameDirection(ca, cb, i, j, tolerance) || SidesMatchReversed(ca, cb, i, j, tolerance)) {
        found = 1;
        sideA = i;
        sideB = j;
      }
  if (!found) {
    DeleteSurface(&ca);
    DeleteSurface(&cb);
    return NULL;
  }
  // From here JoinSurfacesAlongV owns both copies and deletes them whether or not it succeeds.
  OrientSurfacePair(ca, cb, sideA, sideB, tolerance);
  return JoinSurfacesAlongV(ca, cb);
}

// ---- Lofts and smoothing ----

AG_SURFACE *LooseLoftSurface(int32_t count, const AF_NURB *curves) {
  // The curves must already share order, control point count, knots and rationality, because all
  // of these are taken from the first one. Each curve gives one row of control points in the order
  // passed. The surface meets the first and last curves but is only drawn towards those between.
  if (count < 2 || !curves) return NULL;
  const AF_NURB &c0 = curves[0];
  AF_NURB_SRF s;
  memset(&s, 0, sizeof s);
  s.dim = 3;
  s.is_rat = c0.is_rat;
  s.order[0] = c0.order;
  s.cv_count[0] = c0.cv_count;
  // Two curves give order 2, straight lines between them; three give order 3; four or more give
  // order 4, a cubic.
  s.order[1] = count < 4 ? count : 4;
  s.cv_count[1] = count;
  AllocNurbsSurface(&s);
  if (!s.cv || !s.knot[0] || !s.knot[1]) {
    FreeNurbsSurface(&s);
    return NULL;
  }
  memcpy(s.knot[0], c0.knot, (size_t)KnotCount(&s, 0) * sizeof(double));
  MakeClampedUniformKnots(s.knot[1], s.order[1], count);
  // The control points of one u index lie together, one from each curve. With 3 curves, point i 2
  // of curve j 1 goes to place 2 * 3 + 1 = 7.
  const int width = 3 + (s.is_rat ? 1 : 0);
  for (int32_t j = 0; j < count; j++)
    for (int32_t i = 0; i < s.cv_count[0]; i++)
      memcpy(s.cv + (size_t)width * ((size_t)i * count + j), curves[j].cv + (size_t)width * i,
             (size_t)width * sizeof(double));
  AG_SURFACE *out = NurbsToAgSurface(&s);
  FreeNurbsSurface(&s);
  return out;
}

// Moves each interior control point towards its four neighbours and returns a new surface. The
// outer rows stay put, so with fewer than three control points in either direction nothing moves.
AG_SURFACE *SmoothSurfaceCVs(AG_SURFACE *srf) {
  AF_NURB_SRF s;
  memset(&s, 0, sizeof s);
  if (!srf || AF_ConvertAG_SURFACEToNurbSrf(srf, &s) != 0) return NULL;
  const int width = s.dim + (s.is_rat ? 1 : 0), nu = s.cv_count[0], nv = s.cv_count[1];
  auto at = [&](int i, int j) { return s.cv + (size_t)width * ((size_t)i * nv + j); };
  for (int i = 1; i < nu - 1; i++)
    for (int j = 1; j < nv - 1; j++) {
      double *p = at(i, j);
      const double *n[4] = {at(i, j - 1), at(i, j + 1), at(i - 1, j), at(i + 1, j)};
      for (int k = 0; k < 3; k++) {
        double sum = 0;
        // The points are changed in place, so the neighbours at i - 1 and j - 1 may already have
        // moved in this pass, and the loop order affects the result. A weight of 0.25 would put p
        // at the mean of its neighbours.
        for (const double *q : n) sum += q[k] - p[k];
        p[k] += SMOOTH_NEIGHBOUR_WEIGHT * sum;
      }
    }
  AG_SURFACE *out = NurbsToAgSurface(&s);
  FreeNurbsSurface(&s);
  return out;
}

// ---- Picks ----

static void EndCancelled(void) {
  UnhighlightAllAgObjects();
  FlushAllViewports();
}

// A face that stands alone in the model (on its own, or the one face of
// its shell); null when the pick ends otherwise (*result gets GetObj's
// result when given).  A face of a larger shell is not taken.
static AG_FACE *PickLoneFace(const char *prompt, const char *options, int32_t *result) {
  for (;;) {
    GETOBJ go;
    InitGetObj(&go);
    go.prompt = prompt;
    go.options = options;
    go.kinds = GO_KIND_FACE;
    const int32_t r = GetObj(&go);
    if (result) *result = r;
    if (r != PICK_POINT || !go.picked || ag_type((AG_OB *)go.picked) != AG_ID_FACE) return NULL;
    AG_FACE *face = (AG_FACE *)go.picked;
    if (!face->owner || ag_ob_count(face->owner) == 1) return face;
    // A face of a larger shell loses its highlight and the user is asked again.
    GI_UnhighlightObject(face);
  }
}

// ---- SrfMerge ----

static AG_FACE *PickUntrimmedForMerge(const char *prompt, const char *options) {
  for (;;) {
    int32_t r = 0;
    AG_FACE *face = PickLoneFace(prompt, options, &r);
    if (r == PICK_OPTION && options) {
      // The entry goes straight into the global, so it remains even if the merge is then
      // cancelled.
      if (GetNumber("Joining tolerance", 1, &g_JoiningTolerance) != 0) return NULL;
      continue;
    }
    if (!face) return NULL;
    // A trimmed pick ends the command instead of asking again, because the join uses the whole
    // surface and would lose the trims.
    if (!ag_face_is_untrimmed(face)) {
      ConsolePrint("Can't use a trimmed surface.\n");
      return NULL;
    }
    return face;
  }
}

int32_t SrfMergeCommand(void) {
  AG_FACE *first = PickUntrimmedForMerge("Choose an untrimmed surface", "Tolerance");
  if (!first) {
    EndCancelled();
    return 0;
  }
  AG_FACE *second = PickUntrimmedForMerge("Choose an adjacent untrimmed surface", NULL);
  if (!second) {
    EndCancelled();
    return 0;
  }
  UnhighlightAllAgObjects();
  AG_SURFACE *merged = MergeSurfaces(first->srf, second->srf, g_JoiningTolerance);
  if (!merged) {
    FlushAllViewports();
    return 0;
  }
  AG_OB *a = first, *b = second;
  // The merged surface was built from copies, so the two faces can go before it is added.
  RemoveObjectFromModel(&a);
  RemoveObjectFromModel(&b);
  RedrawViewportBackgrounds();
  AddAgObject(merged);
  FlushAllViewports();
  return 1;
}

// ---- LooseLoft ----

static void FreeCurves(AF_NURB *curves, int32_t count) {
  for (int32_t i = 0; i < count; i++) FreeNurbsCurve(&curves[i]);
  free(curves);
}

// The closed curves started and turned where the user puts their
// connections.  Returns 1; 0 when the user declines or a start cannot be
// moved.
static int32_t ConnectClosedCurves(AG_OB **objects, AF_NURB *curves, int32_t count) {
  double *params = (double *)calloc((size_t)count, sizeof(double));
  int32_t *flips = (int32_t *)calloc((size_t)count, sizeof(int32_t));
  int32_t ok = params && flips;
  // Each parameter begins at the domain start, so a curve whose connection the user leaves alone
  // compares exactly equal below and is not rebuilt.
  for (int32_t i = 0; ok && i < count; i++) params[i] = AgDomainStart(objects[i]);
  ok = ok && AdjustCurveConnections(count, objects, params, flips) == 1;
  for (int32_t i = 0; ok && i < count; i++) {
    if (params[i] != AgDomainStart(objects[i])) {
      // The in-house copy runs over the kernel curve's parameters.
      const int rc = AF_SetClosedNurbStart(params[i], AG_DISTANCE_TOL, 1, 1, &curves[i]);
      ok = rc >= 0 && rc <= 2;
    }
    // The reversal follows the move of the start, since the parameter refers to the curve before
    // it is turned.
    if (ok && flips[i]) ok = AF_ReverseNurb(&curves[i]) == 0;
  }
  free(params);
  free(flips);
  return ok;
}

int32_t LooseLoftCommand(void) {
  // The value -1 means that no curve has been accepted yet; the first accepted one decides whether
  // the rest must be open or closed.
  int32_t count = 0, capacity = 0, closed = -1, cancelled = 0;
  AF_NURB *curves = NULL;
  AG_OB **objects = NULL;
  for (;;) {
    GETOBJ go;
    InitGetObj(&go);
    go.prompt = "Choose a curve - pick near one end";
    go.kinds = 1;
    go.flags = GP_ENTER;
    const int32_t r = GetObj(&go);
    if (r == PICK_ENTER) break;
    if (r != PICK_POINT || !go.picked) {
      cancelled = 1;
      break;
    }
    AG_OB *curve = (AG_OB *)go.picked;
    const int32_t isClosed = AgCurveIsClosed(curve) ? 1 : 0;
    if (closed >= 0 && isClosed != closed) {
      GI_UnhighlightObject(curve);
      ConsolePrint("Can only use all open or all closed curves.\n");
      continue;
    }
    if (count == capacity) {
      const int32_t grown = capacity ? 2 * capacity : 8;
      // Each array is stored as soon as its own realloc succeeds, so if only one grows, both
      // pointers are still valid for freeing at the end.
      AF_NURB *c = (AF_NURB *)realloc(curves, (size_t)grown * sizeof *c);
      if (c) curves = c;
      AG_OB **o = (AG_OB **)realloc(objects, (size_t)grown * sizeof *o);
      if (o) objects = o;
      if (!c || !o) {
        cancelled = 1;
        break;
      }
      capacity = grown;
    }
    AF_NURB *n = &curves[count];
    // A curve that cannot be converted leaves count alone, so the next pick uses the same slot.
    if (AgCurveToNurbs(n, curve) != 1) continue;
    // Open curves are turned to start at the end nearer the pick; otherwise the loft could twist
    // between curves drawn in opposite directions.
    if (!isClosed && PickNearerDomainEnd(curve, go.picked_point)) AF_ReverseNurb(n);
    objects[count++] = curve;
    closed = isClosed;
  }
  AG_SURFACE *srf = NULL;
  if (!cancelled && count >= 2) {
    const int32_t ready = closed != 1 || ConnectClosedCurves(objects, curves, count);
    // This has to follow the connection step, which changes where the closed curves start and so
    // their knots.
    if (ready && AF_MakeNurbsCompatible(AG_PARAMETER_TOL, count, curves, 1, 1) == 0)
      srf = LooseLoftSurface(count, curves);
  }
  UnhighlightAllAgObjects();
  if (srf) AddAgObject(srf);
  FlushAllViewports();
  FreeCurves(curves, count);
  free(objects);
  return 0;
}

// ---- SrfSmooth, TransposeSrf, UpDegSrf ----

static int32_t SmoothSelectedFaces(void) {
  int32_t done = 0;
  for (ObjectHeader *h = FirstHeader, *next; h; h = next) {
    // Read before the body runs, because DeleteHeader takes h away.
    next = h->next;
    if (!(h->flags & HEADER_SELECTED)) continue;
    AG_OB *ob = GetHeaderAgObject(h);
    if (ag_type(ob) != AG_ID_FACE || !ag_face_is_untrimmed((AG_FACE *)ob)) continue;
    AG_SURFACE *smooth = SmoothSurfaceCVs(((AG_FACE *)ob)->srf);
    ObjectHeader *made = smooth ? NewAgObject(smooth) : NULL;
    if (!made) continue;
    DeleteHeader(h);
    CreateHeader(made);
    // The replacement is selected like the original, so giving the command again smooths it
    // further.
    if (const ObjectClass *c = HeaderClass(made)) c->Select(made);
    done = 1;
  }
  return done;
}

int32_t SrfSmoothCommand(void) {
  // The prompt comes up only when no selected face was smoothed, for instance when all of those
  // selected are trimmed.
  if (SmoothSelectedFaces()) {
    RedrawAllViewports();
    return 1;
  }
  AG_FACE *face = PickLoneFace("Choose an untrimmed surface", NULL, NULL);
  if (!face) return 0;
  if (!ag_face_is_untrimmed(face)) {
    ConsolePrint("This surface is trimmed.\n");
    EndCancelled();
    return 0;
  }
  AG_SURFACE *smooth = SmoothSurfaceCVs(face->srf);
  if (!smooth) {
    EndCancelled();
    return 0;
  }
  AG_OB *ob = face;
  RemoveObjectFromModel(&ob);
  RedrawViewportBackgrounds();
  AddAgObject(smooth);
  FlushAllViewports();
  return 1;
}

int32_t TransposeSrfCommand(void) {
  AG_FACE *face = PickLoneFace(NULL, NULL, NULL);
  if (!face) return 0;
  UnhighlightAllAgObjects();
  // A trimmed face and a failed copy both give null and end the command with the model unchanged.
  AG_SURFACE *copy = ag_face_is_untrimmed(face) ? (AG_SURFACE *)ag_ob_copy(face->srf) : NULL;
  if (!copy) {
    FlushAllViewports();
    return 0;
  }
  ag_srf_transpose(copy);
  AG_OB *ob = face;
  RemoveObjectFromModel(&ob);
  AddAgObject(copy);
  FlushAllViewports();
  return 1;
}

// The degree the user wants in one direction: 1 with *wanted; 0 when
// cancelled or below the present degree.
static int32_t AskDegree(const char *format, int present, int32_t *wanted, const char *refusal) {
  char prompt[64];
  // The format must hold exactly one %d, for the present degree. At degree 3 the prompt offers 4;
  // entering 3 is accepted and leaves that direction as it is, while 2 is refused.
  snprintf(prompt, sizeof prompt, format, present);
  *wanted = present + 1;
  if (GetInteger(prompt, 1, wanted) != 0) return 0;
  if (*wanted < present) {
    if (refusal) ConsolePrint("%s", refusal);
    return 0;
  }
  return 1;
}

// Raises the face's surface in the direction until it has the degree.
// Returns 1; 0 when a step fails.
static int32_t RaiseFaceDegree(AG_FACE *face, int32_t direction, int32_t wanted) {
  // The old surface is deleted after each step, so a failure leaves the face with a partly raised
  // one. The caller therefore passes a copy it can throw away.
  while (Degree(face->srf, direction) < wanted) {
    AG_SURFACE *raised = RaiseDegree(face->srf, direction);
    if (!raised) return 0;
    DeleteSurface(&face->srf);
    face->srf = raised;
  }
  return 1;
}

int32_t UpDegSrfCommand(void) {
  AG_FACE *face = PickLoneFace(NULL, NULL, NULL);
  if (!face) return 0;
  int32_t mu = 0, mv = 0;
  // V is asked for only once U has a usable answer.
  if (!AskDegree("U degree is %d - enter desired degree", face->srf->mu, &mu,
                 "Can only increase degree with this command.\n") ||
      !AskDegree("V degree is %d - enter desired degree", face->srf->mv, &mv, NULL)) {
    EndCancelled();
    return 0;
  }
  UnhighlightAllAgObjects();
  FlushAllViewports();
  // The whole face is copied, not just its surface, and trimmed faces are accepted here.
  AG_FACE *copy = (AG_FACE *)ag_ob_copy(face);
  if (!copy) return 0;
  // Only a direction whose degree will change is clamped; the other keeps its form.
  if (mu != copy->srf->mu) ClampSurfaceU(copy->srf);
  if (mv != copy->srf->mv) ClampSurfaceV(copy->srf);
  const char *failure = NULL;
  if (!RaiseFaceDegree(copy, 0, mu)) failure = "Unable to raise u degree that high.\n";
  else if (!RaiseFaceDegree(copy, 1, mv)) failure = "Unable to raise v degree that high.\n";
  if (failure) {
    ag_ob_delete_as(&copy);
    ConsolePrint("%s", failure);
    return 0;
  }
  AG_OB *ob = face;
  RemoveObjectFromModel(&ob);
  AddAgObject(copy);
  RedrawAllViewports();
  return 1;
}
