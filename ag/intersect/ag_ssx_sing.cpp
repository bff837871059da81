/* ag_ssx_sing.cpp: two surfaces touching at a point, to second order: the
 * height of each over the common tangent plane as a quadratic form, and
 * the real zero directions of the difference, which are the directions of
 * the intersection branches through the point.  Tracing the branches is
 * the engine's. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_xss.h"

int ag_ssx_sing_quad(const AG_DRV_NODE *frame, const double *e1, const double *e2,
                     const double *m, double *hxx, double *hxy, double *hyy) {
  *hxx = *hxy = *hyy = 0.0;
  const double *Su = frame->unext->P, *Sv = frame->vnext->P;
  const double *Suu = frame->unext->unext->P, *Suv = frame->unext->vnext->P,
               *Svv = frame->vnext->vnext->P;
  // The map (u, v) -> (x, y) and its inverse's first partials.
  const double xu = ag_v_dot(e1, Su, 3), yu = ag_v_dot(e2, Su, 3);
  const double xv = ag_v_dot(e1, Sv, 3), yv = ag_v_dot(e2, Sv, 3);
  const double det = yv * xu - xv * yu;
  if (det == 0.0) return 0;
  const double ux = yv / det, vx = -yu / det, uy = -xv / det, vy = xu / det;
  // m . Su and m . Sv vanish at the tangent point, so the inverse map's
  // second partials drop out of the height's second derivatives.
  const double a = ag_v_dot(m, Suu, 3), b = ag_v_dot(m, Suv, 3), c = ag_v_dot(m, Svv, 3);
  *hxx = a * ux * ux + 2.0 * b * ux * vx + c * vx * vx;
  *hxy = a * ux * uy + b * (vx * uy + vy * ux) + c * vx * vy;
  *hyy = a * uy * uy + 2.0 * b * uy * vy + c * vy * vy;
  return 1;
}

/* Coefficients this small are rounding noise of the difference. */
#define AG_SING_COEF_ZERO (100.0 * ag_mach_eps)

static double zero_small(double x) { return fabs(x) < AG_SING_COEF_ZERO ? 0.0 : x; }

int ag_ssx_sing_dirs(const AG_DRV_NODE *frameA, const AG_DRV_NODE *frameB, double *dir1,
                     double *dir2, int *status) {
  *status = 0;
  ag_v_set_zero(dir1, 3);
  ag_v_set_zero(dir2, 3);
  // The common frame: A's unit normal m, e1 along A's Su, e2 = m x e1.
  double m[3], e1[3], e2[3], mB[3];
  ag_v_cross(frameA->unext->P, frameA->vnext->P, m);
  ag_v_cross(frameB->unext->P, frameB->vnext->P, mB);
  if (!ag_v_unit(m, 3)) {
    *status = 1;
    return -1;
  }
  ag_v_add_s(frameA->unext->P, -ag_v_dot(frameA->unext->P, m, 3), m, e1, 3);
  if (!ag_v_unit(e1, 3)) {
    *status = 1;
    return -1;
  }
  ag_v_cross(m, e1, e2);
  double ha[3], hb[3];
  ag_ssx_sing_quad(frameA, e1, e2, m, &ha[0], &ha[1], &ha[2]);
  ag_ssx_sing_quad(frameB, e1, e2, m, &hb[0], &hb[1], &hb[2]);
  const double a = zero_small(ha[0] - hb[0]);
  const double b = zero_small(2.0 * (ha[1] - hb[1]));
  const double c = zero_small(ha[2] - hb[2]);
  double r1[2], r2[2];
  const int n = ag_quad_form_dirs(a, b, c, ag_mach_eps_sqrt, r1, r2);
  if (n != 1 && n != 2) return n;
  if (n == 2) {
    // A fixed order of the two branches: the first is the one the form
    // turns away from positively (the sense flips with opposed normals).
    double test = 2.0 * (a - c) * r1[0] * r1[1] + (r1[1] * r1[1] - r1[0] * r1[0]) * b;
    if (ag_v_dot(m, mB, 3) < 0.0) test = -test;
    if (test >= 0.0) {
      const double x = r1[0], y = r1[1];
      r1[0] = r2[0], r1[1] = r2[1];
      r2[0] = x, r2[1] = y;
    }
  }
  for (int i = 0; i < 3; i++) {
    dir1[i] = r1[0] * e1[i] + r1[1] * e2[i];
    dir2[i] = r2[0] * e1[i] + r2[1] * e2[i];
  }
  if (n == 2 && ag_v_dist(dir1, dir2, 3) < AG_SIN_HALF_DEG) {
    ag_v_mid(dir1, dir2, dir1, 3);
    ag_v_unit(dir1, 3);
    ag_v_copy(dir1, dir2, 3);
    return 1;
  }
  return n;
}
