/* ag_bs_fn_cont.cpp: continuity of a spline's first derivative at its
 * knots of full multiplicity, parametric (the vectors) or geometric (the
 * directions), walked from the node cursor so that a caller can resume
 * after each jump; and the in-place combination of the control points of
 * two compatible splines. */
#include <math.h>

#include "ag/ag.h"
#include "ag_work.h"
#include "ag_fn_run.h"

/* True when the first derivatives from both sides of the knot of the run
 * holding X differ by more than the squared tolerance allows. */
static bool jumps_at(AG_SPLINE *bs, AG_CNODE *X, double tol2, int mode, double *work) {
  const int dim = bs->dim;
  double *P = work, *left = work + dim + 1, *right = work + 2 * (dim + 1);
  AG_CNODE *first = X;
  while (first->prev && first->prev->t == first->t) first = first->prev;
  const double t = *X->t;
  bs->node = ag_fn_run_last(X);
  if (ag_eval_bs_d1(t, bs, P, right) != 0) return true;
  bs->node = first->prev;
  if (!bs->node || ag_eval_bs_d1(t, bs, P, left) != 0) return true;
  double limit;
  if (mode == 0) {
    const double e2 = ag_mach_eps_sq;
    limit = e2 * (ag_v_len2(left, dim) + ag_v_len2(right, dim));
  } else {
    ag_v_unit(left, dim);
    ag_v_unit(right, dim);
    limit = ag_mach_eps_sqrt;
  }
  if (tol2 > limit) limit = tol2;
  return ag_v_dist2(left, right, dim) > limit;
}

int ag_bs_cont_at_knots(AG_SPLINE *bs, double tol, int mode) {
  if (tol < 0.0) return -2;
  if (mode < -1 || mode > 1) return -3;
  if (!bs || !bs->node0 || !bs->noden) return -1;
  if (bs->n == 1) return 1;
  const double start = *bs->node0->t, end = *bs->noden->t;
  if (!bs->node) bs->node = bs->node0;
  AG_CNODE *cursor = bs->node;
  if (!cursor->t || *cursor->t < start || *cursor->t >= end) return -1;
  if (mode == 1) {
    if (tol >= 0.5 * AG_PI) return -2;
    const double s = sin(tol);
    if (s != 0.0) tol = (1.0 - cos(tol)) / s;
  }
  const double tol2 = tol * tol;

  // Homogeneous splines are tested on their stored coordinates.
  const int dim = bs->dim, rat = bs->rat;
  if (mode == -1) {
    if (rat == -1) {
      bs->dim = dim + 1;
      bs->rat = 0;
    }
    mode = 0;
  }
  AG_WORK<double, 3 * (AG_EVAL_MIN_DIM + 2)> work(3 * ((size_t)bs->dim + 1));
  int result = 1;
  AG_CNODE *jump = nullptr;
  if (!work.ok()) {
    result = -1;
  } else {
    for (AG_CNODE *X = ag_fn_run_last(cursor)->next; X && X->t && *X->t < end;
         X = ag_fn_run_last(X)->next) {
      if (ag_fn_run_count(X) >= bs->m && jumps_at(bs, X, tol2, mode, work.p)) {
        jump = ag_fn_run_last(X);
        result = 0;
        break;
      }
    }
  }
  bs->dim = dim;
  bs->rat = rat;
  bs->node = jump ? jump : cursor;
  return result;
}

int ag_bs_fn_comb_cps(AG_SPLINE *a, AG_SPLINE *b, int mode, AG_BS_FN_CB cb,
                      void *data) {
  const int dim = a->dim;
  AG_CNODE *x = a->node0, *y = b->node0;
  for (int i = 0; i < a->m + a->n && x && y; i++, x = x->next, y = y->next) {
    if (mode == 1)
      ag_v_add(x->Pw, y->Pw, x->Pw, dim);
    else if (mode == 2)
      ag_v_sub(x->Pw, y->Pw, x->Pw, dim);
    else if (cb)
      cb(x->Pw, y->Pw, data, x->Pw);
  }
  return 0;
}
