// gi_sweep.cpp: the sweep engine and its commands sweep1 (shapes along one
// rail) and sweep2 (shapes between two rails): shapes and rails picked,
// ordered and aligned along the rails, the sweeping options, the in-house
// sweeps, and the hook that bends sections to leave the faces of edge
// rails tangentially.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "af_ag/af_ag.h"
#include "ag/ag_ops.h"
#include "ag/ag_run.h"
#include "ag/ag_topo.h"
#include "display/input.h"
#include "gi/gi_frame.h"
#include "gi/gi_loft.h"
#include "gi/gi_services.h"

// ---- Options ----

int32_t GI_SweepOptions(int32_t n, double *tolerance, double *tenacity, int32_t *style,
                        int32_t *blending) {
  double tol = AG_TOL_DIST, ten = 0.0;
  ag_tol_dist(&tol);
  int32_t sty = 0, bl = 0;
  const auto store = [&]() {
    if (tolerance) *tolerance = tol;
    if (tenacity) *tenacity = ten;
    if (style) *style = sty;
    if (blending) *blending = bl;
  };
  // Stores the defaults before any prompt, so the outputs are set even when the user cancels.
  // Values entered before a cancel are dropped, because the second store runs only on success.
  store();
  const char *words[5];
  int32_t count = 0;
  words[count++] = "Tolerance";
  // Tenacity needs two shapes to act between and blending three, so shorter sweeps do not ask for
  // them.
  if (n > 1) words[count++] = "teNacity";
  if (n > 2) words[count++] = "Blending";
  if (style) words[count++] = "Style";
  words[count++] = "cReate";
  while (count > 1) {
    // Preselects the last word. That is always cReate, since the removal below keeps the order of
    // the words.
    int32_t index = count - 1;
    int32_t r = GI_ChooseWord("Sweeping options", count, words, 1, &index);
    if (r != 0) return r;
    const char *w = words[index];
    if (strcmp(w, "cReate") == 0) break;
    if (strcmp(w, "Tolerance") == 0) {
      r = GI_GetNumber("Rail fitting tolerance", GI_BOUND_STRICT, 0.0, GI_BOUND_NONE, 0.0, 0, 0, 1, &tol);
    } else if (strcmp(w, "teNacity") == 0) {
      r = GI_GetNumber("Shape tenacity", GI_BOUND_INCLUSIVE, -GI_SWEEP_TENACITY_MAX, GI_BOUND_INCLUSIVE,
                       GI_SWEEP_TENACITY_MAX, 0, 0, 1, &ten);
    } else if (strcmp(w, "Blending") == 0) {
      static const char *const kBlend[] = {"Local", "Global"};
      r = GI_ChooseWord("Shape blending style", 2, kBlend, 1, &bl);
    } else {
      static const char *const kStyle[] = {"Freeform", "Roadlike"};
      r = GI_ChooseWord("Sweeping style", 2, kStyle, 1, &sty);
    }
    if (r != 0) return r;
    // Each answered option is taken out of the menu, so it is asked once. When only cReate is
    // left, the loop ends by itself.
    for (int32_t k = index; k + 1 < count; k++) words[k] = words[k + 1];
    count--;
  }
  store();
  return 0;
}

// ---- Rail parameters ----

int32_t GI_SweepShapeParameters(AF_NURB *rail, AF_NURB_TREE **tree, int32_t closedness,
                                double tolerance, int32_t end, int32_t n, AF_NURB *const *sections,
                                double *params) {
  if (!rail || !tree || !sections || !params || n < 1) return AF_ILLEGAL_INPUT;
  double t0, t1;
  int rc = AF_GetNurbDomain(rail, &t0, &t1);
  if (rc != 0) return rc;
  for (int32_t i = 0; i < n; i++) {
    double P[3], t = t0;
    // Sections meet the first rail with their start and the second with their end, and BuildSweep
    // passes the rail index as this flag.
    rc = end ? AF_EvNurbEnd(sections[i], P) : AF_EvNurbStart(sections[i], P);
    if (rc < 0) return rc;
    // The tree is built on demand and stays with the caller, who may also hand one in.
    if (!*tree && (rc = AF_CreateNurbTree(rail, tree)) != 0) return rc;
    rc = AF_EvNurbClosestPoint(2, *tree, t0, t1, P, &t);
    if (rc < 0) return rc;
    // On a closed rail the first section decides where the rail starts. The rail's start is moved
    // to its closest point, and the section then takes the parameter t0.
    if (i == 0 && closedness) {
      rc = AF_SetClosedNurbStart(t, tolerance, 1, 1, rail);
      if (rc < 0) return rc;
      if (rc == 0) {
        if ((rc = AF_GetNurbDomain(rail, &t0, &t1)) != 0) return rc;
        // The tree describes the rail before the move, so it is dropped. A new one is built only
        // if more sections follow.
        AF_FreeNurbTree(tree);
        if (n > 1 && (rc = AF_CreateNurbTree(rail, tree)) != 0) return rc;
      }
      t = t0;
    }
    params[i] = t;
  }
  return 0;
}

// ---- Edge tangency ----

// The unit normal of the edge's face at the edge point of rail parameter
// t.  Returns 0 with N, -1 when there is none.
static int32_t EdgeFaceNormal(AG_TEDGE *te, double t, double N[3]) {
  if (te->revedge == 1) t = -t;
  double s = t;
  AG_FACE *face = ag_te_face(te);
  // Without a face, a parameter-space curve or a matching parameter there is no normal, and the
  // caller leaves that end of the section as it is.
  if (!face || !te->pedge || ag_te_pcrv_params(te, t, &s, NULL) != 0) return -1;
  double uv[3] = {0, 0, 0};
  if (ag_eval1_0(s, te->pedge, uv) < 0) return -1;
  return ag_eval2_nrm(uv[0], uv[1], face->srf, 0, N) < 0 ? -1 : 0;
}

// Bends one section in place so that it leaves each edge rail in the tangent plane of the edge's
// face. Both end corrections are worked out from the untouched section first and then spread over
// the inner control points, so the order of the two edges does not matter.
void GI_SweepEdgeTangency(GI_SweepEdges *edges, double t0, double t1, AF_NURB *section) {
  if (!edges || !section || section->dim != 3 || (!edges->edge[0] && !edges->edge[1])) return;
  double s0, s1;
  if (AF_GetNurbDomain(section, &s0, &s1) != 0 || !(s0 < s1)) return;
  const int stride = section->dim + section->is_rat;
  double corr[2][3] = {{0, 0, 0}, {0, 0, 0}};
  int corrected = 0;
  for (int e = 0; e < 2; e++) {
    if (!edges->edge[e]) continue;
    double P[3], T[3], N[3];
    if (AF_EvNurbUnitTangent(section, 0, e ? s1 : s0, e ? -1 : 1, P, T) < 0) continue;
    if (EdgeFaceNormal(edges->edge[e], e ? t1 : t0, N) != 0) continue;
    // For unit vectors this is the sine of the angle between the section and the tangent plane. An
    // end already within tolerance gets no correction.
    if (fabs(T[0] * N[0] + T[1] * N[1] + T[2] * N[2]) <= edges->tolerance) continue;
    // The control point next to the end sets the end tangent, so that is the one to bring into the
    // plane.
    const double *cv = section->cv + (size_t)(e ? section->cv_count - 2 : 1) * stride;
    double w = 1.0;
    if (section->is_rat) {
      w = cv[3];
      if (w == 0.0) return;
    }
    // L runs from the end point to that control point, and the correction removes its part along
    // N. With N = (0, 0, 1) and L = (1, 0, 0.5), d = 0.5 and the correction is (0, 0, -0.5).
    const double L[3] = {cv[0] / w - P[0], cv[1] / w - P[1], cv[2] / w - P[2]};
    const double d = N[0] * L[0] + N[1] * L[1] + N[2] * L[2];
    for (int k = 0; k < 3; k++) corr[e][k] = -d * N[k];
    corrected = 1;
  }
  if (!corrected) return;
  // The first and last control points are left out, so the section still meets both rails.
  for (int i = 1; i <= section->cv_count - 2; i++) {
    const double k = section->knot[section->order - 3 + i];
    // The start correction fades out towards the far end as the end correction fades in. For order
    // 4 with five control points and knots 0 0 0 0.5 1 1 1, the inner points read 0, 0.5 and 1, so
    // ws is 1, 0.5 and 0.
    const double ws = k == s0 ? 1.0 : k == s1 ? 0.0 : (s1 - k) / (s1 - s0);
    const double we = 1.0 - ws;
    double *cv = section->cv + (size_t)i * stride;
    const double w = section->is_rat ? cv[3] : 1.0;
    // Rational control points hold coordinates already multiplied by their weight, so the shift is
    // multiplied too.
    for (int c = 0; c < 3; c++) cv[c] += (ws * corr[0][c] + we * corr[1][c]) * w;
  }
}

static int EdgeTangencyHook(void *context, double t0, double t1, AF_NURB *section) {
  GI_SweepEdgeTangency((GI_SweepEdges *)context, t0, t1, section);
  return 0;
}

// ---- The engine ----

// What one sweep run holds.
struct SweepRun {
  int32_t m;
  GI_ShapeList *list;
  AG_OB *railObject[2];
  AF_NURB rail[2];
  AF_NURB_TREE *tree[2];
  int32_t closedness[2];
  double *params[2];
  GI_LoftShapeInput in;
  // The array is owned here, but its entries point into the control points of in.apNurb and must
  // not be freed.
  const double **cvs;
};

// Also runs after a sweep that stopped early. It relies on the record being zeroed at the start,
// so that parts not yet made are null.
static void FreeSweepRun(SweepRun *s) {
  for (int r = 0; r < 2; r++) {
    AF_FreeNurbTree(&s->tree[r]);
    free(s->rail[r].cv);
    free(s->rail[r].knot);
    free(s->params[r]);
  }
  AF_FreeNurbArray(s->in.count, &s->in.apNurb);
  free(s->cvs);
  GI_FreeShapeList(&s->list);
}

static double SquaredDistance(const double a[3], const double b[3]) {
  const double x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
  return x * x + y * y + z * z;
}

// Distance from P to its closest point on the rail.
static int32_t RailDistance(const AF_NURB *rail, AF_NURB_TREE *tree, const double P[3], double *d2) {
  // The result is the squared distance, which is enough for comparing the two ends of a shape.
  double t0, t1, t = 0, Q[3];
  if (AF_GetNurbDomain(rail, &t0, &t1) != 0 || AF_EvNurbClosestPoint(2, tree, t0, t1, P, &t) < 0 ||
      AF_EvNurbPoint(rail, 0, t, Q) < 0)
    return -1;
  *d2 = SquaredDistance(P, Q);
  return 0;
}

// Orders the parameters of one rail as step 10 of the sweep says.
// Returns 0, or AF_FAILURE when the shapes are out of order.
static int32_t OrderRailParameters(SweepRun *s, int32_t r, int32_t n, int32_t closed) {
  double *p = s->params[r];
  AF_NURB *rail = &s->rail[r];
  double t0, t1;
  if (AF_GetNurbDomain(rail, &t0, &t1) != 0) return AF_FAILURE;
  // Shape 0 sits at the seam, which is both t0 and t1. On [0, 10] the parameters 0, 7, 3 run
  // backwards, so p[0] becomes 10. The reversal below then gives -10, -7, -3 on [-10, 0], and the
  // closing step sets p[0] = -10 and p[3] = 0.
  if (closed && n >= 3 && p[n - 1] < p[1]) p[0] = t1;
  // Shapes picked against the rail turn the rail and not the shapes. The reversal negates the
  // parameters and makes the tree stale.
  if (n > 1 && p[n - 1] < p[0]) {
    if (AF_ReverseNurb(rail) != 0) return AF_FAILURE;
    for (int32_t i = 0; i < n; i++) p[i] = -p[i];
    AF_FreeNurbTree(&s->tree[r]);
    AF_GetNurbDomain(rail, &t0, &t1);
  }
  int32_t last = n - 1;
  if (closed) {
    p[0] = t0;
    p[n] = t1;
    last = n;
  } else if (n == 1) {
    // A single shape is carried along the longer side of the rail. On [0, 10] with p = 8 the rail
    // is reversed, and the sweep runs from -8 to 0.
    if (p[0] - t0 > t1 - p[0]) {
      if (AF_ReverseNurb(rail) != 0) return AF_FAILURE;
      p[0] = -p[0];
      AF_FreeNurbTree(&s->tree[r]);
      AF_GetNurbDomain(rail, &t0, &t1);
    }
    p[1] = t1;
    last = 1;
  }
  for (int32_t i = last; i >= 1; i--) {
    // The parameters must rise strictly. The negated test refuses equal values and NaN as well.
    if (!(p[i - 1] < p[i])) {
      GI_Printf("Please select the shapes in order.");
      return AF_FAILURE;
    }
  }
  return 0;
}

static int32_t PickRails(SweepRun *s) {
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Select rail curve";
  go.kinds = 1 | 2;
  go.min_count = go.max_count = s->m;
  go.objects = (void **)s->railObject;
  const int32_t r = GetObjectsNoDuplicates(&go);
  if (r != PICK_POINT || go.count != s->m) return r == PICK_CANCEL ? GI_CANCEL : (r ? r : GI_FAIL);
  return 0;
}

// Works in a fixed order: rails converted, closing decided, shapes directed and made compatible,
// parameters ordered, options asked, sweep run. What it allocates hangs on the run record, so the
// early returns leave the release to FreeSweepRun.
static int32_t BuildSweep(SweepRun *s, AG_SURFACE **out) {
  const int32_t m = s->m;
  GI_ShapeList *l = s->list;
  const int32_t n = l->count;
  double up[3] = {0, 0, 1};
  GI_GetCPlane(NULL, NULL, NULL, up);
  for (int32_t r = 0; r < m; r++) {
    if (AF_ConvertAG_ObjectToNurb(s->railObject[r], &s->rail[r]) != 0) return GI_FAIL;
    const int c = AF_IsNurbClosed(&s->rail[r]);
    s->closedness[r] = c > 0 ? c : 0;
  }
  // Only rails that are all closed, with no point section, can close the sweep. With one rail, m -
  // 1 is 0 and the same rail is tested twice.
  int32_t closed = s->closedness[0] && s->closedness[m - 1] && !l->startIsPoint && !l->endIsPoint;
  if (closed && n >= 2) {
    int32_t yes = 1;
    if (GI_AskYesNo("Do you want a closed sweep?", 0, &yes) != 0) return GI_CANCEL;
    closed = yes;
  }
  for (int32_t r = 0; r < m; r++)
    if (AF_CreateNurbTree(&s->rail[r], &s->tree[r]) != 0) return GI_FAIL;
  if (m == 2) {
    // With two rails the geometry sets the direction: a shape whose start is farther from the
    // first rail than its end is reversed. Points and closed shapes have equal distances and stay
    // as they are.
    for (int32_t i = 0; i < n; i++) {
      double ds, de;
      if (RailDistance(&s->rail[0], s->tree[0], l->points[i][0], &ds) != 0 ||
          RailDistance(&s->rail[0], s->tree[0], l->points[i][1], &de) != 0)
        return GI_FAIL;
      l->reversed[i] = ds > de ? 1 : 0;
    }
    l->noOrientation = 0;
  }
  if (GI_ShapesToNurbs(l, &s->in) != 0) return GI_FAIL;
  if (GI_MakeShapesCompatible(&s->in) != 0) return GI_FAIL;
  // A closed sweep repeats its first shape at the end, and a lone shape is used at both ends of
  // the rail, so each needs one section more than was picked.
  const int32_t shapeCount = closed || n == 1 ? n + 1 : n;
  for (int32_t r = 0; r < m; r++) {
    s->params[r] = (double *)calloc((size_t)shapeCount + 1, sizeof(double));
    if (!s->params[r]) return GI_FAIL;
    if (GI_SweepShapeParameters(&s->rail[r], &s->tree[r], s->closedness[r], AG_TOL_DIST, r, n, s->in.apNurb,
                                s->params[r]) != 0)
      return GI_FAIL;
    if (OrderRailParameters(s, r, n, closed) != 0) return GI_FAIL;
  }
  for (int32_t r = 0; r < m; r++) AF_FreeNurbTree(&s->tree[r]);
  double tolerance, tenacity;
  int32_t style = 0, blending = 0;
  const int32_t asked = GI_SweepOptions(n, &tolerance, &tenacity, m == 1 ? &style : NULL, &blending);
  if (asked != 0) return asked;
  const AF_NURB *first = s->in.apNurb[0];
  s->cvs = (const double **)calloc((size_t)shapeCount, sizeof *s->cvs);
  if (!s->cvs) return GI_FAIL;
  for (int32_t i = 0; i < n; i++) s->cvs[i] = s->in.apNurb[i]->cv;
  if (shapeCount > n) s->cvs[n] = closed ? s->cvs[0] : s->cvs[n - 1];
  AF_SWEEP_INPUT in;
  memset(&in, 0, sizeof in);
  in.shape_count = shapeCount;
  in.shape_is_rat = first->is_rat;
  in.shape_order = first->order;
  in.shape_cv_count = first->cv_count;
  in.shape_knot = first->knot;
  in.shape_cv = s->cvs;
  in.is_closed = closed;
  in.repeat_shape = !closed && n == 1;
  in.tolerance = tolerance;
  for (int32_t r = 0; r < m; r++) {
    in.apRail[r] = &s->rail[r];
    in.aRailParameter[r] = s->params[r];
  }
  memcpy(in.plane_normal, up, sizeof up);
  in.frame_option = style;
  in.blend_option = blending;
  in.shape_tenacity = tenacity;
  AF_NURB_SRF srf;
  memset(&srf, 0, sizeof srf);
  // Lends the shape's knots to the result. They belong to the section record, so the release below
  // frees this pointer only if the sweep has replaced it.
  srf.knot[1] = first->knot;
  int rc;
  if (m == 1) {
    rc = AF_1RailSweep(&in, &srf);
  } else {
    GI_SweepEdges edges;
    memset(&edges, 0, sizeof edges);
    for (int32_t r = 0; r < 2; r++)
      if (ag_type(s->railObject[r]) == AG_ID_TEDGE) edges.edge[r] = (AG_TEDGE *)s->railObject[r];
    // The hook is passed only when at least one rail is a face edge. Its context lives on this
    // stack frame and is valid just for the call.
    rc = AF_2RailSweep(&in, &edges, edges.edge[0] || edges.edge[1] ? EdgeTangencyHook : NULL, &srf);
  }
  if (rc == 0 && AF_ConvertNurbSrfToAG_SURFACE(&srf, out) != 0) *out = NULL;
  if (srf.knot[1] != first->knot) free(srf.knot[1]);
  free(srf.knot[0]);
  free(srf.cv);
  return *out ? 0 : GI_FAIL;
}

int32_t GI_Sweep(int32_t m) {
  if (m != 1 && m != 2) return GI_FAIL;
  SweepRun s;
  memset(&s, 0, sizeof s);
  s.m = m;
  if (GI_NewShapeList(1, GI_SWEEP_MAX_SHAPES, &s.list) != 0) return GI_FAIL;
  s.list->noun = "Shape curve";
  // Turns off the direction and seam questions, since BuildSweep directs the shapes by their
  // distance to the first rail.
  if (m == 2) s.list->noOrientation = 1;
  int32_t r = GI_PickShapeCurves(s.list);
  if (r == 0) r = PickRails(&s);
  AG_SURFACE *srf = NULL;
  if (r == 0) r = BuildSweep(&s, &srf);
  if (r == 0) {
    const int32_t n = s.list->count;
    int32_t count = n;
    // The rails join the shapes for deletion in the list's own array, so they are added only when
    // it has room for them.
    if (n < GI_SWEEP_MAX_SHAPES - m)
      for (int32_t k = 0; k < m; k++) s.list->curves[count++] = s.railObject[k];
    GI_DeleteInputObjects(count, s.list->curves);
    AG_OB *ob = srf;
    r = GI_AddObject(&ob, 0) == 0 ? 0 : GI_FAIL;
  }
  FreeSweepRun(&s);
  return r;
}

// Begin and end of the action enclose success and failure alike, so keep a single way out. The
// result is turned round: 1 for success, 0 for a cancelled or failed sweep.
static int32_t SweepCommand(int32_t rails) {
  GI_BeginAction();
  const int32_t r = GI_Sweep(rails);
  if (r != 0) GI_Printf("*Cancel*");
  GI_EndAction();
  return r == 0 ? 1 : 0;
}

int32_t GI_Sweep1Command(void) { return SweepCommand(1); }
int32_t GI_Sweep2Command(void) { return SweepCommand(2); }
