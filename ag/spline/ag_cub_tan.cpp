/* ag_cub_tan.cpp: end-tangent estimates for cubics through points: the
 * weighted two-chord tangent at one of three points, and the end tangent
 * of the cubic Bezier through four points at chord-length parameters.
 * The three-point estimate takes its points cyclically, as the periodic
 * and the open constructions both use it. */
#include <math.h>

#include "ag_work.h"

void ag_bs_cub_ctrl(int k, const double *P0, const double *P1,
                    const double *P2, double *T, int dim, int *status) {
  const double *prev = k == 0 ? P2 : k == 1 ? P0 : P1;
  const double *mid = k == 0 ? P0 : k == 1 ? P1 : P2;
  const double *next = k == 0 ? P1 : k == 1 ? P2 : P0;
  AG_WORK<double, 8> D1((size_t)dim), D2((size_t)dim);
  if (!D1.ok() || !D2.ok()) {
    ag_v_set_zero(T, dim);
    *status = 1;
    return;
  }
  ag_v_sub(next, mid, D1.p, dim);
  ag_v_sub(mid, prev, D2.p, dim);
  const double a = ag_v_len(D1.p, dim), b = ag_v_len(D2.p, dim);
  const double L = ag_v_dist(next, prev, dim);
  const double tol2 = AG_CUB_CTRL_TOL * AG_CUB_CTRL_TOL;
  if (a * a >= tol2 && b * b >= tol2 && L >= AG_CUB_CTRL_TOL) {
    // The chords weighted against each other: the longer chord counts
    // less, so that uneven spacing does not tilt the tangent.
    ag_v_scale(a / (b * L), D2.p, T, dim);
    ag_v_inc_s(b / (a * L), D1.p, T, dim);
    *status = 0;
    return;
  }
  ag_v_copy(a > b ? D1.p : D2.p, T, dim);
  *status = 1;
}

/* Cubic Bernstein values at s. */
static void bernstein3(double s, double *B) {
  const double r = 1.0 - s;
  B[0] = r * r * r;
  B[1] = 3.0 * s * r * r;
  B[2] = 3.0 * s * s * r;
  B[3] = s * s * s;
}

void ag_bs_cub_tan4(int end, const double *P0, const double *P1,
                    const double *P2, const double *P3, double *T, int dim,
                    int *status) {
  const double L1 = ag_v_dist(P0, P1, dim), L2 = ag_v_dist(P1, P2, dim);
  const double L3 = ag_v_dist(P2, P3, dim), L = L1 + L2 + L3;
  const double eps = ag_mach_eps;
  if (L < eps) {
    ag_v_set_zero(T, dim);
    *status = 1;
    return;
  }
  const double s1 = L1 / L, s2 = (L1 + L2) / L;
  if (s1 > eps && s2 - s1 >= eps && 1.0 - s2 >= eps) {
    double B1[4], B2[4];
    bernstein3(s1, B1);
    bernstein3(s2, B2);
    // Cramer's rule per coordinate on the two interpolation conditions.
    const double det = B1[1] * B2[2] - B1[2] * B2[1];
    for (int i = 0; i < dim; i++) {
      const double r1 = P1[i] - B1[0] * P0[i] - B1[3] * P3[i];
      const double r2 = P2[i] - B2[0] * P0[i] - B2[3] * P3[i];
      const double q1 = (r1 * B2[2] - B1[2] * r2) / det;
      const double q2 = (B1[1] * r2 - r1 * B2[1]) / det;
      T[i] = end == 0 ? q1 - P0[i] : P3[i] - q2;
    }
    ag_v_unit(T, dim);
    *status = 0;
    return;
  }
  // Two parameters coincide: the three-point estimate without the point
  // that sits on a neighbour.
  int ignored = 0;
  const double *inner = 1.0 - s2 < eps ? P1 : P2;
  if (end == 0)
    ag_bs_cub_ctrl(0, P0, inner, P3, T, dim, &ignored);
  else
    ag_bs_cub_ctrl(0, P3, inner, P0, T, dim, &ignored);
  *status = 2;
}
