// curve_builders.cpp: small curves other commands build from points: a
// kernel line, a polyline, and Bezier curves of degree 1 to 3 whose
// in-house records live on the stack; only the kernel curve leaves.
#include <string.h>

#include "ag/ag_entry.h"
#include "commands/shapes.h"
#include "display/ag_object.h"

AG_OB *AddLineCurve(const double pts[6]) {
  AG_SPLINE *bs = NULL;
  if (ag_con_line(pts, pts + 3, &bs) != 0) return NULL;
  return bs;
}

AG_OB *PolylineCurveFromPoints(const double (*pts)[3], int32_t count) {
  if (!pts || count < 2) return NULL;
  AG_CURVE *crv = NULL;
  if (ag_con_polyline(count, &pts[0][0], &crv) != 0) return NULL;
  return crv;
}

// A non-rational Bezier of dimension 3 with the given control points and
// knots, converted to a kernel spline.
static AG_OB *BezierFromPoints(const double (*p)[3], int order, const double *knots) {
  double cv[4 * 3], knot[6];
  memcpy(cv, p, (size_t)order * sizeof(double[3]));
  memcpy(knot, knots, (size_t)(2 * order - 2) * sizeof(double));
  const AF_NURB c = {3, 0, order, order, cv, knot};
  return NurbsToAgCurve(&c);
}

AG_OB *CubicCurveFrom4Points(const double p[4][3]) {
  static const double kKnots[6] = {0, 0, 0, 1, 1, 1};
  return BezierFromPoints(p, 4, kKnots);
}

AG_OB *QuadraticCurveFrom3Points(const double p[3][3], double t) {
  const double knots[4] = {t, t, t + 1, t + 1};
  return BezierFromPoints(p, 3, knots);
}

AG_OB *LinearCurveFrom2Points(const double p[2][3], double t) {
  const double knots[2] = {t, t + 1};
  return BezierFromPoints(p, 2, knots);
}
