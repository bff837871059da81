// kobject_fixtures.h: kernel objects the kernel-object tests build: cubic
// splines, patches of a few spans, a plane rectangle, a box shell, an
// annulus face, lines.
#ifndef TESTS_APP_KOBJECT_FIXTURES_H
#define TESTS_APP_KOBJECT_FIXTURES_H

#include <string.h>

#include <vector>

#include "ag/ag_face_edit.h"
#include "ag/ag_planar.h"
#include "display/ag_object.h"

namespace kobject_fixtures {

// A clamped uniform cubic of dim 2 or 3 through the given control points.
inline AG_SPLINE *CubicSpline(int dim, const std::vector<double> &cvs) {
  AF_NURB c = {dim, 0, 4, (int)(cvs.size() / dim), nullptr, nullptr};
  AllocNurbsCurve(&c);
  memcpy(c.cv, cvs.data(), cvs.size() * sizeof(double));
  MakeClampedUniformKnots(c.knot, 4, c.cv_count);
  AG_SPLINE *bs = NurbsToAgCurve(&c);
  FreeNurbsCurve(&c);
  return bs;
}

// A 2-D cubic of three spans.
inline AG_SPLINE *ThreeSpanCubic2d() {
  return CubicSpline(2, {0, 0, 1, 2, 2, -1, 3, 1, 4, 3, 5, 0});
}

// A bicubic Bezier patch over [0, 3] x [0, 3] with the given heights
// (0 for a plane), knots in u and v from the spans.
inline AG_SURFACE *Patch(int spansU, int spansV, double bulge) {
  AF_NURB_SRF s = {3, 0, {4, 4}, {3 + spansU, 3 + spansV}, {nullptr, nullptr}, nullptr, 0};
  AllocNurbsSurface(&s);
  for (int i = 0; i < s.cv_count[0]; i++)
    for (int j = 0; j < s.cv_count[1]; j++) {
      double *p = s.cv + 3 * (i * s.cv_count[1] + j);
      p[0] = 3.0 * i / (s.cv_count[0] - 1);
      p[1] = 3.0 * j / (s.cv_count[1] - 1);
      const bool inner = i > 0 && j > 0 && i < s.cv_count[0] - 1 && j < s.cv_count[1] - 1;
      p[2] = inner ? bulge : 0.0;
    }
  MakeClampedUniformKnots(s.knot[0], 4, s.cv_count[0]);
  MakeClampedUniformKnots(s.knot[1], 4, s.cv_count[1]);
  AG_SURFACE *srf = NurbsToAgSurface(&s);
  FreeNurbsSurface(&s);
  return srf;
}

// A bilinear plane in z = 0 over (x0, y0)..(x1, y1), u along x, on the
// domain [0, 1]^2.
inline AG_SURFACE *PlaneRect(double x0, double y0, double x1, double y1) {
  AF_NURB_SRF s = {3, 0, {2, 2}, {2, 2}, {nullptr, nullptr}, nullptr, 0};
  AllocNurbsSurface(&s);
  const double p[4][3] = {{x0, y0, 0}, {x0, y1, 0}, {x1, y0, 0}, {x1, y1, 0}};
  memcpy(s.cv, p, sizeof p);
  s.knot[0][0] = s.knot[1][0] = 0;
  s.knot[0][1] = s.knot[1][1] = 1;
  AG_SURFACE *srf = NurbsToAgSurface(&s);
  FreeNurbsSurface(&s);
  return srf;
}

// A box of 2 by 3 by 4 from the corner (x0, 0, 0).
inline AG_SHELL *BoxShell(double x0 = 0.0) {
  const double corner[3] = {x0, 0, 0}, extent[3] = {2, 3, 4};
  return ag_sh_box_pts(corner, extent);
}

// A straight line from a to b as a one-piece curve.
inline AG_CURVE *LineCurve(const double a[3], const double b[3]) {
  AF_NURB c = {3, 0, 2, 2, nullptr, nullptr};
  AllocNurbsCurve(&c);
  memcpy(c.cv, a, 3 * sizeof(double));
  memcpy(c.cv + 3, b, 3 * sizeof(double));
  c.knot[0] = 0;
  c.knot[1] = 1;
  AG_SPLINE *bs = NurbsToAgCurve(&c);
  FreeNurbsCurve(&c);
  return ag_crv_from_bs(bs);
}

// A planar ring in z = 0 about (cx, cy): outer radius r, hole radius h.
inline AG_FACE *AnnulusFace(double cx, double cy, double r, double h) {
  const double c[3] = {cx, cy, 0}, n[3] = {0, 0, 1};
  int status = 0;
  AG_CURVE *outer = ag_crv_circle_crn(c, r, n, 3, &status);
  AG_CURVE *inner = ag_crv_circle_crn(c, h, n, 3, &status);
  AG_FACE *f = ag_face_planar_2crv(outer, inner, 1e-6, 1e-8, &status);
  ag_ob_delete_as(&outer);
  ag_ob_delete_as(&inner);
  return f;
}

}  // namespace kobject_fixtures

#endif
