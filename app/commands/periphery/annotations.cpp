// annotations.cpp: AnnotateDot, AnnotateArrow and AnnotateArrowhead, which
// add point objects carrying the entry the point class draws them by, and
// Distance, Angle and Radius, which only print.  Nothing here draws an
// annotation: the point class reads the same keys.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "ag/ag_crv_build.h"
#include "ag/ag_ops.h"
#include "commands/annotations.h"
#include "commands/curvature.h"
#include "commands/inputs.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "display/objects.h"
#include "display/vec_math.h"
#include "display/viewport.h"
#include "input_internal.h"
#include "document/object.h"
#include "shell/console.h"
#include "shell/prompt.h"

// A point object at p carrying a copy of the size bytes under key, added
// to the document and shown.  Returns 1; 0 when memory fails (nothing is
// added).
static int32_t AddAnnotationPoint(const double p[3], const char *key, const void *value,
                                  uint32_t size) {
  ObjectHeader *h = NewPointHeader(p);
  if (!h) return 0;
  void *copy = malloc(size);
  ObjectUserData *u = copy ? FindOrAddUserData(h, key) : NULL;
  if (!u) {
    free(copy);
    FreeHeader(h);
    return 0;
  }
  memcpy(copy, value, size);
  u->value = copy;
  u->size = size;
  AddObjectToDocument(h);
  FlushAllViewports();
  return 1;
}

// The two picks of a segment with the rubber band between them, as the
// line inputs ask them, but a second point on the first is kept: a
// measurement of 0 and a zero arrow are answers too.  Returns 1; 0 when a
// pick is cancelled.
static int32_t PickTwoPoints(double pts[6], const char *prompt1, const char *prompt2) {
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = prompt1;
  if (GetPoint(&gp) != PICK_POINT) return 0;
  double a[3];
  memcpy(a, gp.point, sizeof a);
  RubberLine line;
  PrepareRubberPick(&gp, &line, a, prompt2);
  if (GetPoint(&gp) != PICK_POINT) return 0;
  memcpy(pts, a, sizeof a);
  memcpy(pts + 3, gp.point, sizeof a);
  return 1;
}

int32_t AnnotateDotCommand(void) {
  char text[ANNOTATE_DOT_MAX_TEXT + 1];
  text[0] = 0;
  if (GetString("Text to display", 0, text, sizeof text) != 0) return 0;
  text[ANNOTATE_DOT_MAX_TEXT] = 0;
  GETPOINT gp;
  InitGetPoint(&gp);
  if (GetPoint(&gp) != PICK_POINT) return 0;
  return AddAnnotationPoint(gp.point, ANNOTATE_DOT_KEY, text, (uint32_t)strlen(text) + 1);
}

int32_t AnnotateArrowCommand(void) {
  double pts[6];
  if (!PickTwoPoints(pts, "Beginning point of line", "Ending point of line")) return 0;
  double v[3];
  VecFromTo(pts, pts + 3, v);
  return AddAnnotationPoint(pts, ANNOTATE_ARROW_KEY, v, (uint32_t)sizeof v);
}

int32_t AnnotateArrowheadCommand(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Choose a curve to add an arrowhead to.";
  go.kinds = 1;
  if (GetObj(&go) != PICK_POINT || !go.picked) return 0;
  UnhighlightAllAgObjects();
  AG_OB *curve = (AG_OB *)go.picked;
  double d[2], P[3], T[3];
  if (ag_domain(curve, d) < 0) return 0;
  const int32_t atEnd = PickNearerDomainEnd(curve, go.picked_point);
  if (ag_eval1_geom(atEnd ? d[1] : d[0], curve, 0, P, T, NULL) < 0) return 0;
  // At the start the tangent runs into the curve: turn it outwards.
  if (!atEnd) VecNegate(T);
  VecScale(T, ANNOTATE_ARROWHEAD_LENGTH);
  return AddAnnotationPoint(P, ANNOTATE_ARROW_KEY, T, (uint32_t)sizeof T);
}

int32_t DistanceCommand(void) {
  double pts[6];
  if (!PickTwoPoints(pts, "First Point", "Second Point")) return 0;
  ConsolePrint("Distance = %g", PointDistance(pts, pts + 3));
  return 1;
}

// The unit direction of a segment into dir; 0 when it has zero length.
static int32_t SegmentDirection(const double pts[6], double dir[3]) {
  VecFromTo(pts, pts + 3, dir);
  if (fabs(dir[0]) < ANGLE_ZERO_TOL && fabs(dir[1]) < ANGLE_ZERO_TOL && fabs(dir[2]) < ANGLE_ZERO_TOL)
    return 0;
  const double len = sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
  VecScale(dir, 1.0 / len);
  return 1;
}

int32_t AngleCommand(void) {
  double a[6], b[6], u[3], v[3];
  if (!GetLineSegment(a, "Beginning of line 1", "End of line 1")) return 0;
  if (!GetLineSegment(b, "Beginning of line 2", "End of line 2")) return 0;
  if (!SegmentDirection(a, u) || !SegmentDirection(b, v)) return 0;
  double c = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
  c = fmax(-1.0, fmin(1.0, c));
  ConsolePrint("Angle is %g\n", acos(c) * 180.0 / 3.141592653589793);
  return 1;
}

int32_t RadiusCommand(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Pick a curve";
  go.kinds = 1;
  if (GetObj(&go) != PICK_POINT || !go.picked) return 0;
  UnhighlightAllAgObjects();
  FlushAllViewports();
  double t = 0;
  ShapeInput s;
  memset(&s, 0, sizeof s);
  if (ag_pt_crv_param((AG_OB *)go.picked, go.picked_point, 0, &t) < 0 ||
      !CurvatureAtParameter((AG_OB *)go.picked, t, &s)) {
    ConsolePrint("Can't determine radius from line segment.\n");
    return 0;
  }
  ConsolePrint("Radius is %g at pick point.\n", s.a);
  return 1;
}
