/* ag_ssx_newton.cpp: Newton's method onto the intersection curve of two
 * surfaces within a plane: each step meets the line common to both tangent
 * planes with the plane and moves both surfaces' parameters towards that
 * point.  The segment fitters test their middles with it. */
#include <math.h>

#include "ag/ag.h"

/* b := unit(a) when |a| reaches 10 eps; false otherwise. */
static bool unit10(const double *a, double *b) {
  const double len = ag_v_len(a, 3);
  if (len < ag_mach_eps10) return false;
  ag_v_scale(1.0 / len, a, b, 3);
  return true;
}

/* S, Su, Sv of rec at its (u,v); false when the evaluation fails. */
static bool eval_d1(AG_SRFD *rec) {
  return ag_eval_srf_d1(rec->uv[0], rec->uv[1], rec->srf, rec->S, rec->Su, rec->Sv) >= 0;
}

int ag_srfsrf_newton(AG_SRFD *A, AG_SRFD *B, const double *Q, const double *N, double *X,
                     double tol) {
  const double s = ag_mach_eps_sqrt, tol2 = tol * tol;
  for (int it = 1; it <= AG_SSX_NEWTON_MAX_ITER; it++) {
    if (!eval_d1(A) || !eval_d1(B)) return 0;
    double c[3], nA[3], nB[3], d[3], e[3];
    ag_v_cross(A->Su, A->Sv, c);
    if (!unit10(c, nA)) return 0;
    ag_v_cross(B->Su, B->Sv, c);
    if (!unit10(c, nB)) return 0;
    ag_v_cross(nB, nA, c);
    if (!unit10(c, d)) return -1;  // parallel tangent planes
    ag_v_cross(d, nA, c);
    if (!unit10(c, e)) return 0;
    const double k = ag_v_dot(e, nB, 3);
    if (fabs(k) < s) return -1;
    double Y[3];
    ag_v_add_s(A->S, ag_v_dot_diff(B->S, A->S, nB, 3) / k, e, Y, 3);
    const double r = ag_v_dot(d, N, 3);
    if (fabs(r) < s) return -2;  // the common line runs along the plane
    ag_v_add_s(Y, ag_v_dot_diff(Q, Y, N, 3) / r, d, X, 3);
    double duvA[2] = {0, 0}, duvB[2] = {0, 0};
    if (!ag_lsq_2dir(X, A->S, A->Su, A->Sv, duvA) || !ag_lsq_2dir(X, B->S, B->Su, B->Sv, duvB))
      return -3;
    ag_srf_uv_step(A->uv, duvA, A->box, A->srf);
    ag_srf_uv_step(B->uv, duvB, B->box, B->srf);
    if (ag_v_dist2(X, A->S, 3) < tol2 && ag_v_dist2(X, B->S, 3) < tol2) return it;
  }
  return 0;
}
