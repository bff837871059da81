// geom_corner.cpp: where a point lies around a corner given by a point and
// two directions, used to decide which of four corners a pick means.
#include "display/geom_util.h"
#include "vec_internal.h"

// Unit copies of a and b and the unit normal of their plane; false when a,
// b or a x b is zero.
static bool CornerAxes(const double a[3], const double b[3], double ua[3], double ub[3],
                       double n[3]) {
  Copy3(a, ua);
  Copy3(b, ub);
  if (VecIsZero(ua) || VecIsZero(ub)) return false;
  VecUnitize(ua);
  VecUnitize(ub);
  VecCross(ua, ub, n);
  if (VecIsZero(n)) return false;
  VecUnitize(n);
  return true;
}

int CornerQuadrant(const double c[3], const double a[3], const double b[3], const double p[3]) {
  double ua[3], ub[3], n[3], na[3], nb[3];
  if (!CornerAxes(a, b, ua, ub, n)) return 0;
  VecCross(ub, n, nb);  // points from b's line towards a's side
  VecCross(n, ua, na);  // points from a's line towards b's side
  const bool s1 = PointOnPositiveSide(c, nb, p), s2 = PointOnPositiveSide(c, na, p);
  if (s1 && s2) return 0;
  if (s2) return 1;
  if (!s1) return 2;
  return 3;
}

void OrientCornerDirections(const double c[3], double a[3], double b[3], const double p[3]) {
  const int q = CornerQuadrant(c, a, b, p);
  if (q == 1 || q == 2) VecNegate(a);
  if (q == 2 || q == 3) VecNegate(b);
}

int ClassifyPointInCorner(const double c[3], const double a[3], const double b[3],
                          const double p[3]) {
  double oa[3], ob[3];
  Copy3(a, oa);
  Copy3(b, ob);
  OrientCornerDirections(c, oa, ob, p);
  double ua[3], ub[3], n[3];
  if (!CornerAxes(oa, ob, ua, ub, n)) return 0;
  double A[3], B[3], na[3], nb[3];
  VecAdd(c, oa, A);
  VecAdd(c, ob, B);
  VecCross(n, ua, na);
  VecCross(ub, n, nb);
  // Beyond the side through B parallel to a, or through A parallel to b.
  if (PointNormalPlaneDistance(p, B, na) > 0.0 || PointNormalPlaneDistance(p, A, nb) > 0.0)
    return 0;
  double chord[3], mid[3], cn[3];
  VecFromTo(B, A, chord);
  if (VecIsZero(chord)) return 0;
  VecUnitize(chord);
  VecCross(n, chord, cn);  // points away from c
  MidPoint(A, B, mid);
  return PointNormalPlaneDistance(p, mid, cn) < 0.0 ? 1 : 2;
}
