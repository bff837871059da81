// gi_test_shapes.h: small kernel objects the tests of the geometry-
// interface set build: polylines through points, kernel points of a
// dimension, shape records in the world frame, boxes.
#ifndef TESTS_APP_GI_TEST_SHAPES_H
#define TESTS_APP_GI_TEST_SHAPES_H

#include <string.h>

#include <vector>

#include "ag/ag.h"
#include "commands/shapes.h"

namespace gi_test_shapes {

// The polyline through the points (one degree-1 curve).
inline AG_OB *Polyline(const std::vector<std::vector<double>> &pts) {
  std::vector<double> flat;
  for (const std::vector<double> &p : pts) flat.insert(flat.end(), p.begin(), p.end());
  return PolylineCurveFromPoints((const double(*)[3])flat.data(), (int32_t)pts.size());
}

// A kernel point of dimension n (the kernel owns its coordinates).
inline AG_OB *KernelPoint(int n, const std::vector<double> &xyz) {
  AG_POINT *p = ag_bld_pnt(n, nullptr);
  if (p) memcpy(p->array, xyz.data(), (size_t)n * sizeof(double));
  return p;
}

// A shape record in the world frame with its first two sizes.
inline ShapeInput WorldShape(double a, double b) {
  ShapeInput s;
  memset(&s, 0, sizeof s);
  s.frame.xaxis[0] = s.frame.yaxis[1] = 1;
  s.a = a;
  s.b = b;
  return s;
}

inline AG_OB *UnitCircle() {
  const ShapeInput s = WorldShape(1, 0);
  return CircleFromInput(&s);
}

// A circle of radius r about (cx, cy, z) in a plane parallel to XY.
inline AG_OB *CircleAt(double r, double z, double cx = 0, double cy = 0) {
  ShapeInput s = WorldShape(r, 0);
  s.frame.origin[0] = cx;
  s.frame.origin[1] = cy;
  s.frame.origin[2] = z;
  return CircleFromInput(&s);
}

// The straight line from (x0, y0, z0) to (x1, y1, z1).
inline AG_OB *Segment(double x0, double y0, double z0, double x1, double y1, double z1) {
  const double l[6] = {x0, y0, z0, x1, y1, z1};
  return AddLineCurve(l);
}

// The closed box shell of the given edge from the corner.
inline AG_OB *Box(double x0, double y0, double z0, double size) {
  const double corner[3] = {x0, y0, z0}, extent[3] = {size, size, size};
  return ag_sh_box_pts(corner, extent);
}

}  // namespace gi_test_shapes

#endif
