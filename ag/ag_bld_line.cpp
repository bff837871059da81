/* ag_bld_line.cpp: straight things and the planes they span: the unit
 * normal of three points (with a perpendicular fallback for collinear
 * points).  Line and polyline builders and the planarity of curves join
 * here. */
#include <math.h>

#include "ag_o_crv.h"

int ag_v_normal_3pt(const double *P1, const double *P2, const double *P3,
                    int d, double *N) {
  if (d != 2 && d != 3) return -1;
  double U[3] = {0.0, 0.0, 0.0}, V[3] = {0.0, 0.0, 0.0};
  ag_v_sub(P1, P2, U, d);
  ag_v_sub(P3, P2, V, d);
  if (d == 2) {
    const double z = ag_v_cross2(U, V);
    ag_v_set3(N, 0.0, 0.0, z >= 0.0 ? 1.0 : -1.0);
    return fabs(z) < ag_mach_eps ? 1 : 0;
  }
  ag_v_cross(U, V, N);
  if (ag_v_unit(N, 3)) return 0;
  // Collinear: any unit vector across the line.
  const double *L = ag_v_len(U, 3) <= ag_mach_eps ? V : U;
  double u[3], v[3], w[3];
  ag_v_frame(L, u, v, w);
  if (ag_v_unit(v, 3))
    ag_v_copy(v, N, 3);
  else if (ag_v_unit(w, 3))
    ag_v_copy(w, N, 3);
  else
    ag_v_set3(N, 0.0, 0.0, 1.0);
  return 1;
}

int ag_v_normal_3pt3(const double *P1, const double *P2, const double *P3,
                     double *N) {
  return ag_v_normal_3pt(P1, P2, P3, 3, N);
}
