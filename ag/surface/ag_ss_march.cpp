/* ag_ss_march.cpp: the second-order separation of two touching surfaces
 * along a direction, read on both sides of the knot lines through the
 * point, as the side a march along that direction leaves to. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_ss_march.h"

namespace {

/* The quadrant of one-sided evaluation that the parameter direction
 * (du, dv) points into. */
int march_quadrant(const double *duv) {
  if (duv[0] >= 0) return duv[1] >= 0 ? 1 : 4;
  return duv[1] >= 0 ? 2 : 3;
}

/* Normal curvatures of srf at uv along dir from quadrant q and from the
 * opposite one, signed by flip: 0, or -1 when an evaluation fails. */
int march_terms(const double *dir, int flip, const double *uv, AG_SURFACE *srf, double *k,
                double *kback, int *onknot) {
  if (!srf || !uv) return -1;
  double S[6][3];
  double *P[6] = {S[0], S[1], S[2], S[3], S[4], S[5]};
  if (ag_srf_eval_slot(uv[0], uv[1], srf, 1, 2, P) != 0) return -1;
  /* (du, dv) with du Su + dv Sv the projection of dir (Gram system). */
  const double a = ag_v_dot(S[1], S[1], 3), b = ag_v_dot(S[1], S[2], 3),
               c = ag_v_dot(S[2], S[2], 3), pa = ag_v_dot(dir, S[1], 3),
               pb = ag_v_dot(dir, S[2], 3), det = a * c - b * b;
  if (!(fabs(det) > ag_mach_eps * (a * c))) return -1;
  const double duv[2] = {(pa * c - pb * b) / det, (pb * a - pa * b) / det};
  const int q = march_quadrant(duv);
  *onknot = ag_srf_u_at_knot(uv[0], srf) || ag_srf_v_at_knot(uv[1], srf);
  for (int pass = 0; pass < 2; pass++) {
    const int quad = pass == 0 ? q : (q + 1) % 4 + 1;
    if (ag_srf_eval_slot(uv[0], uv[1], srf, quad, 2, P) != 0) return -1;
    double N[3], T[3], A[3];
    ag_v_cross(S[1], S[2], N);
    if (ag_v_unit(N, 3) != 1) return -1;
    if (flip) ag_v_neg(N, N, 3);
    for (int i = 0; i < 3; i++) {
      T[i] = S[1][i] * duv[0] + S[2][i] * duv[1];
      A[i] = S[3][i] * duv[0] * duv[0] + 2 * S[4][i] * duv[0] * duv[1] +
             S[5][i] * duv[1] * duv[1];
    }
    const double L2 = ag_v_dot(T, T, 3);
    if (!(L2 > 0)) return -1;
    (pass == 0 ? *k : *kback) = ag_v_dot(N, A, 3) / L2;
  }
  return 0;
}

int march_code(double sep) {
  if (fabs(sep) < AG_SS_MARCH_TOL) return sep <= 0 ? 3 : -3;
  return sep <= 0 ? 2 : -2;
}

}  // namespace

int ag_ss_march_step(const double *dir, int tan, int flipA, const double *uvA,
                     AG_SURFACE *srfA, int flipB, const double *uvB, AG_SURFACE *srfB,
                     int *m1, int *m2, int *status) {
  *m1 = *m2 = 0;
  if (status) *status = 0;
  double kA, kAb, kB, kBb;
  int knotA = 0, knotB = 0;
  if (!dir || march_terms(dir, flipA, uvA, srfA, &kA, &kAb, &knotA) != 0) {
    if (status) *status = 1;
    return 1;
  }
  if (march_terms(dir, flipB, uvB, srfB, &kB, &kBb, &knotB) != 0) {
    if (status) *status = 2;
    return 2;
  }
  const double c = tan == -1 ? -1.0 : 1.0;
  *m1 = march_code(kA - c * kB);
  *m2 = knotA || knotB ? march_code(kAb - c * kBb) : *m1;
  return 0;
}
