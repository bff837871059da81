// gi_contour.cpp: contour cuts faces and shells with parallel planes at a
// fixed interval, sect with one plane through a line drawn in the view;
// the section curves are chained and added.  Also the chaining and adding
// of derived curves that the horizon, border and projection commands share.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "af/af.h"
#include "ag/ag.h"
#include "ag/ag_crvs_chain.h"
#include "ag/ag_level_crvs.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"
#include "gi/gi_topo.h"
#include "gi_topo_internal.h"

// The interval of the last contour run.
static double s_ContourInterval = 1.0;

static int32_t Cancelled(void) {
  GI_Printf("*Cancel*");
  return 0;
}

double GI_TopoDistanceTolerance(void) {
  double t = AG_TOL_DIST;
  ag_tol_dist(&t);
  return t;
}

// ---- Chaining and adding derived curves ----

int32_t GI_TakeListCurves(AG_LIST *list, AG_CURVE ***curves) {
  *curves = NULL;
  if (!list || list->length < 1 || !list->link0) return 0;
  AG_CURVE **out = (AG_CURVE **)calloc((size_t)list->length, sizeof *out);
  if (!out) return -1;
  int32_t n = 0;
  // The links form a ring, so the walk is bounded both by the length and by the return to the
  // first link.
  AG_LINK *l = list->link0;
  for (int32_t i = 0; l && i < list->length; i++, l = l->next) {
    if (ag_type(l->ob) == AG_ID_CURVE && l->flag) {
      out[n++] = (AG_CURVE *)l->ob;
      // A set flag marks an object the list owns. Clearing it passes the curve to the caller, so
      // deleting the list later does not delete the curve as well.
      l->flag = 0;
    }
    if (l->next == list->link0) break;
  }
  *curves = out;
  return n;
}

// Takes over every curve in the array, while the array itself stays with the caller. Chaining
// works in place: the first chains entries are the results to add. Adding has to clear the entries
// it takes, because what is left non-null is deleted below.
void GI_AddChainedCurves(int32_t n, AG_CURVE **curves) {
  if (n < 1 || !curves) return;
  const int chains = ag_crvs_chain(n, curves, 2 * GI_TopoDistanceTolerance(), 0);
  if (chains > 0) GI_AddObjectsUntilError(chains, (AG_OB **)curves);
  // What was not added (after a refused one, or when chaining failed).
  for (int32_t i = 0; i < n; i++)
    if (curves[i]) {
      AG_OB *c = curves[i];
      ag_ob_delete(&c);
      curves[i] = NULL;
    }
}

void GI_AddListChained(AG_LIST **list) {
  AG_CURVE **curves = NULL;
  // On -1 or 0 no curve has been taken, so the curves go with the list when it is deleted below.
  const int32_t n = GI_TakeListCurves(*list, &curves);
  if (n > 0) GI_AddChainedCurves(n, curves);
  // This frees the array of pointers; the curves were added or deleted by GI_AddChainedCurves.
  free(curves);
  AG_OB *l = *list;
  if (l) ag_ob_delete(&l);
  *list = NULL;
}

// ---- The pick and the box ----

int32_t GI_PickFacesAndShells(AG_OB **objects, int32_t *count) {
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = GO_KIND_FACE | GO_KIND_SHELL;
  go.min_count = 1;
  go.max_count = GI_SECTION_MAX_OBJECTS;
  go.objects = (void **)objects;
  *count = 0;
  if (GetObjectsNoDuplicates(&go) != PICK_POINT || go.count < 1) return 0;
  *count = go.count;
  return 1;
}

void GI_UnionBox(int32_t n, AG_OB **objects, double min[3], double max[3]) {
  for (int32_t i = 0; i < n; i++) {
    double a[3], b[3];
    if (ag_box_get(objects[i], a, b) < 0) continue;
    for (int k = 0; k < 3; k++) {
      min[k] = i == 0 ? a[k] : fmin(min[k], a[k]);
      max[k] = i == 0 ? b[k] : fmax(max[k], b[k]);
    }
  }
}

// 1 when the plane through P with normal N meets or touches the box.
static int32_t PlaneTouchesBox(const double min[3], const double max[3], const double P[3], const double N[3]) {
  double lo = 0, hi = 0;
  // lo and hi are the box's extent along N measured from P, so the plane itself sits at 0. A box
  // from z = 2 to 5 with P at z = 5 and N upward gives -3 to 0, which counts as touching.
  AF_GetBoxRangeAlongVector(P, N, min, max, &lo, &hi);
  return lo <= 0.0 && hi >= 0.0;
}

// Every object cut at (P, N) into one list, chained and added.  0; -1 when
// a section was cancelled (nothing added).
static int32_t SectionAll(int32_t n, AG_OB **objects, const double P[3], const double N[3]) {
  const double t = GI_TopoDistanceTolerance();
  AG_LIST *list = NULL;
  for (int32_t i = 0; i < n; i++)
    if (ag_ob_plane_section(objects[i], P, N, t, &list) == AG_LEVEL_CANCELLED) {
      AG_OB *l = list;
      if (l) ag_ob_delete(&l);
      return -1;
    }
  GI_AddListChained(&list);
  return 0;
}

// ---- contour ----

int32_t GI_ContourLevels(double lo, double hi, double s, int64_t *first, int64_t *last) {
  // Written as a negation so that a NaN interval is refused too.
  if (!(s > 0.0) || !first || !last) return -1;
  // One extra interval is added on each side so rounding cannot lose a plane at the edge of the
  // box. For lo = 0, hi = 10 and s = 3 the levels run from -1 to 5, that is from -3 to 15; Contour
  // skips the planes that miss the box.
  const double a = floor((lo - s) / s), b = ceil((hi + s) / s);
  // Kept as doubles until they are known to fit.
  const double limit = 9.0e18;
  // Converting a double that does not fit into int64_t is undefined, and the limit lies a little
  // below 2^63. The negated test also catches a NaN.
  if (!(a >= -limit && a <= limit && b >= -limit && b <= limit)) return -1;
  *first = (int64_t)a;
  *last = (int64_t)b;
  return 0;
}

static int32_t Contour(void) {
  AG_OB *objects[GI_SECTION_MAX_OBJECTS];
  int32_t n = 0;
  if (!GI_PickFacesAndShells(objects, &n)) return 0;
  double min[3], max[3];
  GI_UnionBox(n, objects, min, max);
  double B[3];
  if (GI_GetPoint("Contour plane base point", NULL, 1, B, NULL, NULL) != 0) return 0;
  double N[3];
  GI_GetCPlaneNormal(N);
  if (GI_GetDirection(0, B, 0, 1, N) != 0) return 0;
  const double t = GI_TopoDistanceTolerance();
  const double least = GI_CONTOUR_MIN_INTERVAL_TOLERANCES * t;
  // The stored interval may be below the least allowed under the present tolerance, and the prompt
  // must not offer a default outside its own bound.
  if (s_ContourInterval < least) s_ContourInterval = least;
  // The prompt works on a copy, so ending it leaves the stored interval as it was.
  double s = s_ContourInterval;
  if (GI_GetDistance("Contour interval", NULL, GI_BOUND_INCLUSIVE, least, GI_BOUND_NONE, 0.0, 0, 1, &s) != 0)
    return 0;
  s_ContourInterval = s;
  double lo = 0, hi = 0;
  AF_GetBoxRangeAlongVector(B, N, min, max, &lo, &hi);
  int64_t first = 0, last = 0;
  const int32_t huge =
      s < 1.0 && (fabs(lo) >= s * GI_CONTOUR_RANGE_LIMIT || fabs(hi) >= s * GI_CONTOUR_RANGE_LIMIT);
  if (huge || GI_ContourLevels(lo, hi, s, &first, &last) != 0) {
    GI_Printf("The contour interval is too small for this object.");
    return 0;
  }
  // Subtracted as doubles, since levels near both limits would differ by more than an int64_t
  // holds.
  const double planes = (double)last - (double)first;
  if (planes >= GI_CONTOUR_ASK_PLANES) {
    GI_Printf("Roughly %g plane-object intersections will be needed to compute contours.", planes);
    int32_t yes = 1;
    if (GI_AskYesNo("Do you want to continue", 1, &yes) != 0 || !yes) return 0;
  }
  for (int64_t j = first; j <= last; j++) {
    // Each height is computed from j and not by adding s again and again, so error does not build
    // up over many planes. Level 0 passes through the base point.
    const double h = (double)j * s;
    const double P[3] = {B[0] + h * N[0], B[1] + h * N[1], B[2] + h * N[2]};
    if (!PlaneTouchesBox(min, max, P, N)) continue;
    GI_Printf("Computing contour at %g   ", h);
    // Sections are added plane by plane, so those of earlier planes are already in the model when
    // a later one is cancelled.
    if (SectionAll(n, objects, P, N) != 0) return 0;
  }
  return 1;
}

int32_t GI_ContourCommand(void) {
  GI_BeginAction();
  const int32_t done = Contour();
  if (!done) Cancelled();
  GI_EndAction();
  return done;
}

// ---- sect ----

static int32_t Sect(void) {
  AG_OB *objects[GI_SECTION_MAX_OBJECTS];
  int32_t n = 0;
  if (!GI_PickFacesAndShells(objects, &n)) return 0;
  double min[3], max[3];
  GI_UnionBox(n, objects, min, max);
  const double t = GI_TopoDistanceTolerance();
  double P[3], N[3];
  for (;;) {
    double S[3], E[3];
    if (GI_GetPoint("Start of section cut", NULL, 0, S, NULL, NULL) != 0) return 0;
    if (GI_GetPoint("End of section cut", S, 0, E, NULL, NULL) != 0) return 0;
    double T[3], X[3], Y[3], Z[3];
    // The frame is read after both points of each try, so the cut follows the view as it is at
    // that moment.
    if (GI_GetViewFrame(T, X, Y, Z) != 0) return 0;
    const double sx = AF_DotDifference(3, X, S, T), sy = AF_DotDifference(3, Y, S, T);
    const double dx = AF_DotDifference(3, X, E, T) - sx, dy = AF_DotDifference(3, Y, E, T) - sy;
    // The length is measured in the view, so two points one behind the other count as the same
    // even when they are far apart in space.
    if (dx * dx + dy * dy < t * t) {
      GI_Printf("The end must be farther away from the start.");
      continue;
    }
    for (int k = 0; k < 3; k++) {
      // N is the drawn line turned a quarter turn within the view, so the cutting plane holds both
      // the line and the viewing direction and is seen edge on. For dx = 4 and dy = 0, N is 4 Y
      // before it is scaled to unit length. P is the start point moved along the viewing direction
      // into the view plane, which leaves the cut unchanged.
      N[k] = -dy * X[k] + dx * Y[k];
      P[k] = T[k] + sx * X[k] + sy * Y[k];
    }
    const double len = sqrt(N[0] * N[0] + N[1] * N[1] + N[2] * N[2]);
    if (len > 0.0)
      for (int k = 0; k < 3; k++) N[k] /= len;
    if (!PlaneTouchesBox(min, max, P, N)) {
      GI_Printf("This section cut misses the object.");
      // A miss asks for a new line and keeps the picked objects; ending either point prompt is the
      // way out.
      continue;
    }
    break;
  }
  return SectionAll(n, objects, P, N) == 0;
}

int32_t GI_SectCommand(void) {
  GI_BeginAction();
  const int32_t done = Sect();
  if (!done) Cancelled();
  GI_EndAction();
  return done;
}
