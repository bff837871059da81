/* ag_conic_rho.cpp: the conic span of a given shape ratio, the builder
 * behind the conic entry.  The span itself is made by ag_bld_conic_bs; this
 * file only turns the ratio into the middle weight and the conic type. */
#include "ag/ag.h"
#include "ag/ag_entry.h"

AG_SPLINE *ag_conic_rho(const double *P0, const double *Q, const double *P2, double rho,
                        int dim) {
  if (!P0 || !Q || !P2 || dim < 1 || !(rho > 0.0 && rho < 1.0)) return nullptr;
  // Within ten machine epsilons of one half the span is the parabola, with
  // the ratio snapped so that its middle weight is exactly 1.
  int type = AG_ELLIPSE;
  if (rho >= 0.5 - ag_mach_eps10) {
    if (rho <= 0.5 + ag_mach_eps10) {
      rho = 0.5;
      type = AG_PARABOLA;
    } else {
      type = AG_HYPERBOLA;
    }
  }
  return ag_bld_conic_bs(P0, Q, P2, rho / (1.0 - rho), nullptr, nullptr, dim, type);
}
