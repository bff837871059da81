/* ag_crv_tan_pt.cpp: the point where a line from a given point touches a
 * planar curve (the application's tangent snap), found by the curve
 * iteration driver from a start parameter. */
#include <math.h>

#include "ag/ag.h"

/* Driver iterations of the tangent search. */
#define AG_TAN_PT_ITER 15

struct TAN_PT {
  double Q[3];
  double N[3];
  int dim;
  double next; /* the Newton parameter prepared by the measure */
};

/* f = (Q - c) . (c' x N) vanishes where Q - c is tangent; its derivative
 * is (Q - c) . (c'' x N).  The measure f^2 / (sqrt(eps) |D|^2 |c' x N|^2) is
 * the squared cosine of D and the in-plane normal over sqrt(eps). */
static double tan_measure(AG_SPLINE *bs, double t, void *data, int *status) {
  TAN_PT *d = (TAN_PT *)data;
  double c[3] = {0, 0, 0}, c1[3] = {0, 0, 0}, c2[3] = {0, 0, 0};
  if (ag_eval_bs_d2(t, bs, c, c1, c2) < 0) {
    *status = 1;
    return 2.0;
  }
  if (d->dim == 2) c[2] = c1[2] = c2[2] = 0.0;
  double D[3], X1[3], X2[3];
  ag_v_sub(d->Q, c, D, 3);
  ag_v_cross(c1, d->N, X1);
  ag_v_cross(c2, d->N, X2);
  const double f = ag_v_dot(D, X1, 3), g = ag_v_dot(D, X2, 3);
  const double w = ag_mach_eps_sqrt * ag_v_len2(D, 3) * ag_v_len2(X1, 3);
  if (fabs(g) > 0.0 && w > 0.0) {
    d->next = t - f / g;
    return f * f / w;
  }
  *status = 1;
  return 2.0;
}

static double tan_step(AG_SPLINE *, double, void *data, int *) {
  return ((TAN_PT *)data)->next;
}

int ag_crv_pt_closest(AG_CURVE *crv, const double *Q, const double *N, double *t) {
  if (!crv || !crv->bs0 || !Q || !N || !t || crv->dim < 2 || crv->dim > 3) return -1;
  TAN_PT data = {{0, 0, 0}, {N[0], N[1], N[2]}, crv->dim, *t};
  ag_v_copy(Q, data.Q, crv->dim);
  // The closedness test moves the current piece's cursor: keep it.
  AG_SPLINE *bs = crv->bs ? crv->bs : crv->bs0;
  AG_CNODE *node = bs->node;
  const int closed = ag_crv_is_closed(crv) > 0 ? 1 : 0;
  bs->node = node;
  crv->bs = bs;
  return ag_crv_iter_solve(crv, closed, t, tan_step, tan_measure, &data, AG_TAN_PT_ITER, 1);
}
