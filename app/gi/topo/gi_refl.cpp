// gi_refl.cpp: curves derived from faces and shells: refl the reflection
// lines of light stripes for the active view, horizon the silhouettes for
// the view direction, cob the naked border edges.
#include <stdint.h>
#include <stdlib.h>

#include "ag/ag.h"
#include "ag/ag_level_crvs.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"
#include "gi/gi_topo.h"
#include "gi_topo_internal.h"

static int32_t Cancelled(void) {
  GI_Printf("*Cancel*");
  return 0;
}

// ---- refl ----

// The stripe angles, degrees: the one at 0 is passed over.
static const double k_ReflAngles[] = {-15.0, -7.5, 7.5, 15.0};

// One group of reflection curves, added as one list.  0; -1 cancelled.
static int32_t ReflGroup(int32_t n, AG_OB **objects, const double V[3], const double L[3], double angle) {
  const double t = GI_TopoDistanceTolerance();
  // One list gathers the curves of all n objects, so each light direction and angle gives at most
  // one added object.
  AG_LIST *list = NULL;
  // Only AG_LEVEL_CANCELLED stops the loop; after any other return value the next object is still
  // processed and what the list holds is kept.
  for (int32_t i = 0; i < n; i++)
    if (ag_ob_reflect_crvs(objects[i], V, L, angle, t, &list) == AG_LEVEL_CANCELLED) {
      AG_OB *l = list;
      if (l) ag_ob_delete(&l);
      return -1;
    }
  AG_OB *l = list;
  if (l) GI_AddObject(&l, 0);
  return 0;
}

// Runs ReflGroup for two light directions times four angles, eight groups in all. Each group is
// added as soon as it is computed, so a cancel in a later one returns 0 without removing those
// already added.
static int32_t Refl(void) {
  GI_Printf("WARNING! Reflection lines are NOT reliable. Save before continuing!");
  int32_t yes = 0;
  if (GI_AskYesNo("Do you want to continue?", 1, &yes) != 0 || !yes) return 0;
  AG_OB *objects[GI_SECTION_MAX_OBJECTS];
  int32_t n = 0;
  if (!GI_PickFacesAndShells(objects, &n)) return 0;
  double X[3], Y[3], Z[3];
  if (GI_GetViewFrame(NULL, X, Y, Z) != 0) return 0;
  // The view direction is the frame's Z axis reversed: Z = (0, 0, 1) gives V = (0, 0, -1).
  const double V[3] = {-Z[0], -Z[1], -Z[2]};
  for (int pass = 0; pass < 2; pass++)
    for (double angle : k_ReflAngles) {
      GI_Printf(pass == 0 ? "Computing vertical light reflection at %g degrees.   "
                          : "Computing horizontal light reflection at %g degrees.   ",
                angle);
      if (ReflGroup(n, objects, V, pass == 0 ? X : Y, angle) != 0) return 0;
    }
  return 1;
}

int32_t GI_ReflCommand(void) {
  GI_BeginAction();
  const int32_t done = Refl();
  if (!done) Cancelled();
  GI_EndAction();
  return done;
}

// ---- horizon ----

static int32_t Horizon(void) {
  AG_OB *objects[GI_SECTION_MAX_OBJECTS];
  int32_t n = 0;
  if (!GI_PickFacesAndShells(objects, &n)) return 0;
  double X[3], Y[3], Z[3];
  if (GI_GetViewFrame(NULL, X, Y, Z) != 0) return 0;
  const double V[3] = {-Z[0], -Z[1], -Z[2]};
  const double t = GI_TopoDistanceTolerance();
  AG_LIST *list = NULL;
  for (int32_t i = 0; i < n; i++)
    if (ag_ob_horizon(objects[i], V, 0, t, &list) == AG_LEVEL_CANCELLED) {
      AG_OB *l = list;
      if (l) ag_ob_delete(&l);
      return 0;
    }
  // All objects share the one list, so it is handed over for chaining only after the last of them
  // is done.
  GI_AddListChained(&list);
  return 1;
}

int32_t GI_HorizonCommand(void) {
  GI_BeginAction();
  const int32_t done = Horizon();
  if (!done) Cancelled();
  GI_EndAction();
  return done;
}

// ---- cob ----

// Appends c, doubling the array from GI_COB_INITIAL_CAPACITY when full
// (the growth checked in 64 bits).  0; -1 when it cannot grow.
static int32_t AppendCurve(AG_CURVE *c, int32_t *count, int32_t *capacity, AG_CURVE ***curves) {
  if (*count >= *capacity) {
    // An empty array starts at the initial capacity, since doubling 0 would never grow; after that
    // 16 becomes 32, for example.
    const int64_t want = *capacity > 0 ? 2 * (int64_t)*capacity : GI_COB_INITIAL_CAPACITY;
    if (want > INT32_MAX || (uint64_t)want > SIZE_MAX / sizeof **curves) return -1;
    // The result goes to a separate pointer because a failed realloc leaves the old block
    // allocated, and the caller still has to free it through *curves.
    AG_CURVE **grown = (AG_CURVE **)realloc(*curves, (size_t)want * sizeof **curves);
    if (!grown) return -1;
    *curves = grown;
    *capacity = (int32_t)want;
  }
  (*curves)[(*count)++] = c;
  return 0;
}

// Recurses from the object down to its edges and appends a copy of each naked edge's curve. Depths
// 0 to 8 are visited; anything deeper is skipped and still returns 0, whereas -1 from any level
// ends the whole walk.
static int32_t CollectBorder(AG_OB *ob, int32_t depth, int32_t *count, int32_t *capacity, AG_CURVE ***curves) {
  if (!ob || depth > 8) return 0;
  const int type = ag_type(ob);
  if (type == AG_ID_TEDGE) {
    AG_TEDGE *te = (AG_TEDGE *)ob;
    if (!te->edge || te->twin) return 0;
    // A copy is taken so that the edge keeps its own curve.
    AG_OB *c = ag_ob_copy(te->edge);
    if (!c) return -1;
    if (AppendCurve((AG_CURVE *)c, count, capacity, curves) != 0) {
      // The copy never reached the array, so the caller's cleanup would not find it.
      ag_ob_delete(&c);
      return -1;
    }
    return 0;
  }
  if (type < AG_ID_BOUNDARY || type > AG_ID_ASSEMBLY) return 0;
  AG_OB *first = ag_ob_get(ob, 0);
  for (AG_OB *m = first; m;) {
    if (CollectBorder(m, depth + 1, count, capacity, curves) != 0) return -1;
    m = ag_ob_next(m);
    // The members may form a ring, so the walk ends on returning to the first as well as on null.
    if (m == first) break;
  }
  return 0;
}

// Appends to what the caller passes in, so a first call needs zero counts and a null array. After
// -1 the array still holds the curves gathered so far, and the caller must delete them.
int32_t GI_CollectBorderCurves(AG_OB *ob, int32_t *count, int32_t *capacity, AG_CURVE ***curves) {
  if (!count || !capacity || !curves) return -1;
  return CollectBorder(ob, 0, count, capacity, curves);
}

static int32_t Cob(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = GO_KIND_FACE | GO_KIND_SHELL;
  if (GetObj(&go) != PICK_POINT || !go.picked) return 0;
  AG_CURVE **curves = NULL;
  int32_t n = 0, capacity = 0;
  const int32_t r = GI_CollectBorderCurves((AG_OB *)go.picked, &n, &capacity, &curves);
  if (r != 0) {
    for (int32_t i = 0; i < n; i++) ag_ob_delete_as(&curves[i]);
    free(curves);
    return 0;
  }
  // A pick without naked edges adds nothing but still counts as done, so no cancel message
  // appears.
  if (n > 0) GI_AddChainedCurves(n, curves);
  free(curves);
  return 1;
}

int32_t GI_CobCommand(void) {
  GI_BeginAction();
  const int32_t done = Cob();
  if (!done) Cancelled();
  GI_EndAction();
  return done;
}
