/* ag_srf_sec_dir.cpp: the direction in which a plane through a surface
 * point cuts the surface, as a 3-D unit tangent and as a parameter
 * direction.  Not here: tracing the section (ag_srf_level). */
#include <math.h>

#include "ag/ag.h"

int ag_ssx_dir_at(AG_SURFACE *srf, const double *p, const double *uv, double *duv, double *T) {
  if (!srf || !p || !uv || !duv || srf->dim != 3) return 0;
  double P[3], Su[3], Sv[3];
  if (ag_eval_srf_d1(uv[0], uv[1], srf, P, Su, Sv) < 0) return 0;
  const double tiny = ag_mach_eps10;
  if (fabs(ag_v_dot(p, Su, 3)) < tiny && fabs(ag_v_dot(p, Sv, 3)) < tiny) return 0;
  // The section runs along both tangent planes: across p and across the
  // surface normal.
  double N[3], t[3];
  ag_v_cross(Su, Sv, N);
  ag_v_cross(p, N, t);
  if (!ag_v_unit(t, 3)) return 0;
  int status = 0;
  if (ag_ssx_set_dir(t, Su, Sv, duv, &status) != 0 || status) return 0;
  if (T) ag_v_copy(t, T, 3);
  return 1;
}
