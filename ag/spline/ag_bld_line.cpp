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

/* ------------------------------------------------------------------------
 * Straight lines
 * ------------------------------------------------------------------------ */

AG_SPLINE *ag_bld_line_bs_t(double t0, double t1, const double *P0, const double *P1,
                            int dim) {
  if (!P0 || !P1) return nullptr;
  AG_SPLINE *bs = ag_bld_bs_kn(dim, nullptr, nullptr, AG_LINE, 1, 1, 0, 0, 1);
  if (!bs) return nullptr;
  *bs->node0->t = t0;
  *bs->noden->t = t1;
  ag_v_copy(P0, bs->node0->Pw, dim);
  ag_v_copy(P1, bs->noden->Pw, dim);
  bs->node = bs->node0;
  ag_bs_touch(bs);
  return bs;
}

AG_SPLINE *ag_bld_line_bs(const double *P0, const double *P1, int dim) {
  if (!P0 || !P1 || dim < 1) return nullptr;
  const double d = ag_v_dist(P0, P1, dim);
  if (d < ag_zero_6) return nullptr;
  return ag_bld_line_bs_t(0.0, d, P0, P1, dim);
}
