/* ag_srfl_pt_nrm.cpp: whether a point lies on the normal line of one of
 * a list's surfaces, through the point's inversion on each surface in
 * turn.  The inversion itself is in ag_pt_on_bs_srf.cpp. */
#include "ag/ag.h"
#include "ag/ag_constr.h"

int ag_srfl_pt_on_nrm(const double *P, AG_SRFS_LIST *list, double *foot, double tol) {
  if (!P || !list || list->n < 1) return 0;
  for (AG_SRFS *node = list->srfs0; node; node = node->next) {
    AG_SURFACE *srf = node->srf;
    if (!srf) continue;
    double uv[2] = {0.0, 0.0};
    int status = 0;
    if (ag_pt_on_bs_srf(srf, P, uv, &status) != 1 || status != 0) continue;
    double F[3], N[3], D[3];
    if (ag_eval2_pt_nrm(uv[0], uv[1], srf, 1, F, N) < 0) continue;
    ag_v_sub(P, F, D, 3);
    const double dist = ag_v_len(D, 3);
    int hit = dist < AG_SRFL_ON_SRF_TOL;
    if (!hit) {
      ag_v_scale(1.0 / dist, D, D, 3);
      hit = ag_v_dist(N, D, 3) < tol;
      if (!hit) {
        double M[3];
        ag_v_neg(N, M, 3);
        hit = ag_v_dist(M, D, 3) < tol;
      }
    }
    if (hit) {
      if (foot) ag_v_copy(F, foot, 3);
      return 1;
    }
  }
  return 0;
}
