// gi_blend_vec.h: the small 3-D vector steps and the distance tolerance
// the blend commands share; internal to app/gi/blend.
#ifndef ZT_GI_BLEND_GI_BLEND_VEC_H
#define ZT_GI_BLEND_GI_BLEND_VEC_H

#include <math.h>

#include "ag/ag_run.h"

static inline double GI_BlendDot(const double a[3], const double b[3]) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

static inline void GI_BlendCross(const double a[3], const double b[3], double c[3]) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

// u = v / |v| (u may be v); false for a zero or non-finite v (u untouched).
static inline bool GI_BlendUnit(const double v[3], double u[3]) {
  const double l = sqrt(GI_BlendDot(v, v));
  if (!(l > 0) || !isfinite(l)) return false;
  for (int k = 0; k < 3; k++) u[k] = v[k] / l;
  return true;
}

// The kernel's distance tolerance.
static inline double GI_BlendDistanceTol(void) {
  double tol = AG_TOL_DIST;
  ag_tol_dist(&tol);
  return tol;
}

#endif
