/* ag_pt_srf_param.cpp: the surface projection entry point: a caller's
 * start value refined locally with the seams held shut, the global
 * inversion when that fails, the seam choice that gives a point on the
 * seam of a closed direction the domain end nearer the start value, and
 * the report of a pole the answer lies on. */
#include <math.h>

#include "ag/ag.h"

namespace {

const double kPoleTol = 1e-10;

}  // namespace

int ag_pt_srf_param(AG_SURFACE *srf, const double *P, int n, double *uv) {
  double dom[4];
  if (!srf || !P || !uv || ag_domain(srf, dom) != 0) return -1;
  const double umin = dom[0], vmin = dom[1], umax = dom[2], vmax = dom[3];
  if (n < 0) n = 0;
  const double u0 = uv[0], v0 = uv[1];
  int found = 0;
  if (n > 0) {
    // The local step never wraps across a seam.
    const int formu = srf->formu, formv = srf->formv;
    srf->formu = srf->formv = 0;
    double u = u0, v = v0, foot[3];
    found = ag_pt_srf_newton(srf, P, &u, &v, foot, -1.0) != 0;
    srf->formu = formu;
    srf->formv = formv;
    if (found) {
      uv[0] = u;
      uv[1] = v;
    }
  }
  if (!found) {
    int status = 0;
    double w[2] = {uv[0], uv[1]};
    if (!ag_pt_on_bs_srf(srf, P, w, &status)) return -1;
    uv[0] = w[0];
    uv[1] = w[1];
  }
  if (n > 0) {
    if (srf->formu) ag_param_seam_choice(u0, umin, umax, &uv[0]);
    if (srf->formv) ag_param_seam_choice(v0, vmin, vmax, &uv[1]);
  }
  const int pu = srf->poleu, pv = srf->polev;
  if (!pu && !pv) return 0;
  if ((pu == 1 || pu == 3) && fabs(uv[0] - umin) <= kPoleTol) return 1;
  if ((pv == 2 || pv == 3) && fabs(uv[1] - vmax) <= kPoleTol) return 2;
  if ((pu == 2 || pu == 3) && fabs(uv[0] - umax) <= kPoleTol) return 3;
  if ((pv == 1 || pv == 3) && fabs(uv[1] - vmin) <= kPoleTol) return 4;
  return 0;
}
