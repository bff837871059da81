// gi_loft.cpp: the loft engine and its commands: rule (a ruled surface
// through shape curves), loft (a cubic surface through them) and cloft (a
// cubic curve through points), with the options loop each word of which is
// answered at most once a run.  The shape pick and preparation are in
// gi_shape_pick.cpp and gi_shape_prep.cpp.
#include <stdlib.h>
#include <string.h>

#include "af_ag/af_ag.h"
#include "ag/ag_ops.h"
#include "gi/gi_frame.h"
#include "gi/gi_loft.h"
#include "gi/gi_services.h"

// The list sizes of the engine.
static const int32_t GI_LOFT_SHAPES_MAX = 64;
static const int32_t GI_LOFT_POINTS_MAX = 256;

// One run's options.
struct LoftOptions {
  int32_t closed;  // 0 open, 1 closed (kinked for loft and cloft), 2 smooth
  double tension;
  int32_t shape[2];  // start, end: 0 Tight, 1 Straight, 2 Loose, 3 direction
  double dir[2][3];  // the end direction is held negated
};

// ---- Surfaces ----

int32_t GI_LoftShapesToSurface(const GI_ShapeList *list, int32_t mode, int32_t closed,
                               double tension, int32_t startShape, int32_t endShape,
                               AG_SURFACE **srf) {
  if (!srf) return -1;
  *srf = NULL;
  GI_LoftShapeInput in;
  if (GI_ShapesToNurbs(list, &in) != 0) return -1;
  if (GI_MakeShapesCompatible(&in) != 0) {
    AF_FreeNurbArray(in.count, &in.apNurb);
    return -1;
  }
  // The sections side by side in one array; the pointer block goes.
  AF_NURB *N = (AF_NURB *)malloc((size_t)in.count * sizeof(AF_NURB));
  if (!N) {
    AF_FreeNurbArray(in.count, &in.apNurb);
    return -1;
  }
  for (int32_t i = 0; i < in.count; i++) N[i] = *in.apNurb[i];
  free(in.apNurb);
  AF_LOFT_INPUT loft;
  memset(&loft, 0, sizeof loft);
  loft.count = in.count;
  loft.N = N;
  loft.uniformity = tension;
  loft.is_closed = closed;
  loft.method[0] = startShape;
  loft.method[1] = endShape;
  AF_NURB_SRF s;
  memset(&s, 0, sizeof s);
  // The surface borrows the first section's knots along the sections.
  s.knot[1] = N[0].knot;
  const int rc = mode == GI_LOFT_CUBIC ? AF_LoftNurbsCubic(&loft, &s) : AF_LoftNurbsRuled(&loft, &s);
  if (rc == 0 && AF_ConvertNurbSrfToAG_SURFACE(&s, srf) != 0) *srf = NULL;
  if (s.knot[1] != N[0].knot) free(s.knot[1]);
  free(s.cv);
  free(s.knot[0]);
  for (int32_t i = 0; i < in.count; i++) {
    free(N[i].cv);
    free(N[i].knot);
  }
  free(N);
  return *srf ? 0 : -1;
}

// ---- Curves ----

int32_t GI_LoftPointsToCurve(const GI_PointList *list, int32_t closed, double tension,
                             int32_t startShape, int32_t endShape, const double startDir[3],
                             const double endDir[3], AG_SPLINE **bs) {
  if (!bs) return -1;
  *bs = NULL;
  if (!list) return -1;
  AF_INTERP_INPUT in;
  memset(&in, 0, sizeof in);
  in.dim = 3;
  in.is_rat = 0;
  in.stride = 3;
  in.count = list->count;
  in.P = &list->points[0][0];
  in.uniformity = tension;
  in.is_closed = closed;
  in.aEndVector[0] = startDir;
  in.aEndVector[1] = endDir;
  in.method[0] = startShape;
  in.method[1] = endShape;
  AF_NURB c;
  memset(&c, 0, sizeof c);
  if (AF_InterpolateNurb(&in, &c) == 0 && AF_ConvertNurbToAG_SPLINE(&c, bs) != 0) *bs = NULL;
  free(c.cv);
  free(c.knot);
  return *bs ? 0 : -1;
}

// ---- The options ----

static void RemoveWord(const char **words, int32_t *n, int32_t index) {
  for (int32_t k = index; k + 1 < *n; k++) words[k] = words[k + 1];
  (*n)--;
}

// The base of a direction at an end of the points.
static const double *EndPoint(const GI_PointList *points, int32_t end) {
  if (!points || points->count < 1) return NULL;
  return points->points[end ? points->count - 1 : 0];
}

// Handles one chosen word.  Returns 0 handled (the word goes), 1 kept (a
// follow-up question was cancelled), -2 the run ends as cancelled.
static int32_t HandleLoftWord(int32_t mode, const char *word, const GI_PointList *points, LoftOptions *o,
                              int32_t wordsLeft) {
  const int32_t smoothWords = mode != GI_LOFT_RULED;
  if (strcmp(word, "Closed") == 0) {
    o->closed = 1;
    if (!smoothWords) return 0;
    static const char *const kClosure[] = {"Kinky", "Smooth"};
    int32_t index = 1;
    if (GI_ChooseWord("Shape at the start/end point", 2, kClosure, 1, &index) != 0)
      return wordsLeft - 1 <= 1 ? GI_CANCEL : 0;
    if (index == 1) o->closed = 2;
    return 0;
  }
  if (strcmp(word, "Tension") == 0) {
    double t = o->tension;
    if (GI_GetNumber("Lofting tension", GI_BOUND_INCLUSIVE, -GI_LOFT_TENSION_MAX, GI_BOUND_INCLUSIVE,
                     GI_LOFT_TENSION_MAX, 0, 0, 1, &t) != 0)
      return 1;
    o->tension = t;
    return 0;
  }
  const int32_t end = strcmp(word, "Endshape") == 0 ? 1 : 0;
  static const char *const kShapes[] = {"Tight", "Straight", "Loose", "specifyDirection"};
  int32_t code = o->shape[end];
  if (GI_ChooseWord("Behavior near start", mode == GI_LOFT_CURVE ? 4 : 3, kShapes, 1, &code) != 0) return 1;
  if (code == 3) {
    double dir[3] = {0, 0, 0};
    GI_Printf("Curve direction");
    if (GI_GetDirection(0, EndPoint(points, end), 0, 0, dir) != 0) return 1;
    for (int k = 0; k < 3; k++) o->dir[end][k] = end ? -dir[k] : dir[k];
  }
  o->shape[end] = code;
  return 0;
}

// The options prompt until "cReate" or only it is left.  Returns 0 or -2.
static int32_t AskLoftOptions(int32_t mode, int32_t items, int32_t pointEnds, const GI_PointList *points,
                              LoftOptions *o) {
  const char *words[5];
  int32_t n = 0;
  if (mode != GI_LOFT_RULED) {
    words[n++] = "Tension";
    words[n++] = "Startshape";
    words[n++] = "Endshape";
  }
  if (items >= 3 && !pointEnds) words[n++] = "Closed";
  if (n == 0) return 0;
  words[n++] = "cReate";
  const char *prompt = mode == GI_LOFT_CUBIC   ? "Lofted surface options"
                       : mode == GI_LOFT_CURVE ? "Lofted curve options"
                                               : "Ruled surface options";
  while (n >= 2) {
    int32_t index = n - 1;
    if (GI_ChooseWord(prompt, n, words, 1, &index) != 0) return GI_CANCEL;
    if (strcmp(words[index], "cReate") == 0) break;
    const int32_t r = HandleLoftWord(mode, words[index], points, o, n);
    if (r == GI_CANCEL) return GI_CANCEL;
    if (r == 0) RemoveWord(words, &n, index);
  }
  return 0;
}

// ---- The engine ----

int32_t GI_LoftShapes(int32_t mode) {
  LoftOptions o;
  memset(&o, 0, sizeof o);
  GI_ShapeList *shapes = NULL;
  GI_PointList *points = NULL;
  int32_t n = 0, pointEnds = 0;
  if (mode >= 10) {
    if (GI_NewPointList(2, GI_LOFT_POINTS_MAX, &points) != 0) return -1;
    const int32_t r = GI_PickLoftPoints(points);
    if (r != 0) {
      GI_FreePointList(&points);
      return r;
    }
    n = points->count;
  } else {
    if (GI_NewShapeList(2, GI_LOFT_SHAPES_MAX, &shapes) != 0) return -1;
    const int32_t r = GI_PickShapeCurves(shapes);
    if (r != 0) {
      GI_FreeShapeList(&shapes);
      return r;
    }
    n = shapes->count;
    pointEnds = shapes->startIsPoint || shapes->endIsPoint;
  }
  const int32_t asked = AskLoftOptions(mode, n, pointEnds, points, &o);
  if (asked != 0) {
    GI_FreeShapeList(&shapes);
    GI_FreePointList(&points);
    return asked;
  }
  AG_OB *result = NULL;
  int32_t rc;
  if (mode >= 10) {
    AG_SPLINE *bs = NULL;
    rc = GI_LoftPointsToCurve(points, o.closed, o.tension, o.shape[0], o.shape[1], o.dir[0], o.dir[1], &bs);
    result = bs;
  } else {
    AG_SURFACE *srf = NULL;
    rc = GI_LoftShapesToSurface(shapes, mode, o.closed, o.tension, o.shape[0], o.shape[1], &srf);
    result = srf;
    if (rc == 0) GI_DeleteInputObjects(shapes->count, shapes->curves);
  }
  GI_FreeShapeList(&shapes);
  GI_FreePointList(&points);
  if (result) return GI_AddObject(&result, 0);
  return rc;
}

static int32_t LoftCommand(int32_t mode) {
  GI_BeginAction();
  const int32_t r = GI_LoftShapes(mode);
  if (r != 0) GI_Printf("*Cancel*");
  GI_EndAction();
  return r == 0 ? 1 : 0;
}

int32_t GI_RuleCommand(void) { return LoftCommand(GI_LOFT_RULED); }
int32_t GI_LoftCommand(void) { return LoftCommand(GI_LOFT_CUBIC); }
int32_t GI_CloftCommand(void) { return LoftCommand(GI_LOFT_CURVE); }
