/* ag_xsc_util.cpp: where a straight line pierces a surface near a known
 * parameter pair, by Newton steps on the surface's tangent plane.  The
 * surface/surface engine uses it to continue a segment along a tangent
 * line; finding a start pair is the caller's. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_xss.h"

/* Iterations the line/surface step may take. */
#define AG_XSC_NEWTON_MAX 16

int ag_xsc_newton(AG_XSC_WORK *w, const double *Q, const double *d, double tol) {
  double *uv = w->uv;
  int seen = 0;
  for (int k = 1; k <= AG_XSC_NEWTON_MAX; k++) {
    if (ag_eval2_nrm_side(uv[0], uv[1], w->srf, 1, w->S, w->Su, w->Sv, w->N) < 0) return -3;
    const double den = ag_v_dot(d, w->N, 3);
    if (fabs(den) < ag_mach_eps_sqrt) return -1;
    // X: where the line meets the tangent plane at S.
    double X[3];
    ag_v_add_s(Q, ag_v_dot_diff(w->S, Q, w->N, 3) / den, d, X, 3);
    // The first gap below tol only arms the test; one more step is taken
    // so that the answer is well inside the tolerance.
    if (ag_v_dist2(w->S, X, 3) < tol * tol) {
      if (seen) return k;
      seen = 1;
    }
    double ab[2];
    if (!ag_lsq_2dir(X, w->S, w->Su, w->Sv, ab)) return -2;
    uv[0] += ab[0];
    uv[1] += ab[1];
    if (w->box) {
      uv[0] = fmax(w->box[0], fmin(w->box[2], uv[0]));
      uv[1] = fmax(w->box[1], fmin(w->box[3], uv[1]));
    }
  }
  return 0;
}
