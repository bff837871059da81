/* ag_pcrv_fit_fn.cpp: the cubic fitter of a curve known through a
 * point-and-tangent callback: one conic-shaped cubic span between the
 * ends, refined by halving until every span's quarter points lie within
 * the tolerance.  A curve whose ends meet is fitted in two halves. */
#include <math.h>

#include "ag_cubseg_int.h"

namespace {

int refine(int depth, double t0, double t1, AG_PCRV_EVAL_FN eval, void *data, double tol,
           double tm, AG_PCRV_SEG *seg, AG_SPLINE *bs, int *err) {
  if (depth > AG_CUBSEG_MAX_DEPTH || !bs || !bs->node) {
    *err = 4;
    return 0;
  }
  AG_PCRV_SEG first, second;
  ag_pcrv_fit_halves(seg, &first, &second);
  AG_CNODE *const K = bs->node, *const K1 = K->next;
  double tq[2] = {0.5 * (t0 + tm), 0.5 * (tm + t1)};
  int e = 0;
  const int accepted =
      ag_pcrv_fit_conic_rec(t0, t1, eval, data, tol, tm, tq, seg->state, &first, &second, bs, &e);
  if (e == 1 || e == 2 || e == 4) {
    *err = e == 4 ? 4 : 1;
    return 0;
  }
  if (accepted) return 1;
  bs->node = K;
  if (!refine(depth + 1, t0, tm, eval, data, tol, tq[0], &first, bs, err)) {
    if (*err != 4) *err = 2;
    return 0;
  }
  bs->node = K1->prev;  // the split point, where the first half's spans end
  if (!refine(depth + 1, tm, t1, eval, data, tol, tq[1], &second, bs, err)) {
    if (*err != 4) *err = 3;
    return 0;
  }
  return 1;
}

/* Point and unit tangent at t, the tangent turned while fitting
 * backwards: 1 when the tangent has a direction. */
int end_at(AG_PCRV_EVAL_FN eval, void *data, double t, double *P, double *T) {
  for (int i = 0; i < 3; i++) P[i] = T[i] = 0.0;
  eval(t, data, P, T);
  if (ag_pcrv_fit_rev()) ag_v_neg(T, T, 3);
  return ag_v_unit(T, 3) == 1;
}

}  // namespace

int ag_pcrv_fit_refine(double t0, double t1, AG_PCRV_EVAL_FN eval, void *data, double tol,
                       double tm, AG_PCRV_SEG *seg, AG_SPLINE *bs, int *err) {
  *err = 0;
  return refine(0, t0, t1, eval, data, tol, tm, seg, bs, err);
}

static AG_SPLINE *fit_fn(double t0, double t1, AG_PCRV_EVAL_FN eval, void *data, double tol,
                         int *err);

/* The direction flag is the fitters' one global: it is set for this fit
 * and given back its value on return, so that a backwards fit does not
 * turn the tangents of every later fit. */
AG_SPLINE *ag_pcrv_fit_fn(double t0, double t1, AG_PCRV_EVAL_FN eval, void *data, double tol,
                          int *err) {
  const int was = ag_pcrv_fit_rev();
  AG_SPLINE *bs = fit_fn(t0, t1, eval, data, tol, err);
  ag_pcrv_fit_rev_set(was);
  return bs;
}

static AG_SPLINE *fit_fn(double t0, double t1, AG_PCRV_EVAL_FN eval, void *data, double tol,
                         int *err) {
  *err = 0;
  if (!eval) {
    *err = 5;
    return nullptr;
  }
  ag_pcrv_fit_rev_set(t0 > t1);
  AG_PCRV_SEG seg = {};
  if (!end_at(eval, data, t0, seg.P0, seg.T0)) *err = 1;
  if (!end_at(eval, data, t1, seg.P1, seg.T1)) *err = 2;
  if (ag_v_dist(seg.P0, seg.P1, 3) > AG_XFIT_DIST_TOL) {
    const double ftol = 0.75 * tol;
    double tm = 0.5 * (t0 + t1);
    int e = 0;
    AG_SPLINE *bs = ag_pcrv_fit_conic_seg(t0, t1, eval, data, ftol, &tm, &seg, &e);
    if (!bs) {
      *err = 5;
      return nullptr;
    }
    if (!ag_pcrv_fit_refine(t0, t1, eval, data, ftol, tm, &seg, bs, &e)) *err = 6;
    ag_bs_changed(bs);
    return bs;
  }
  const double tm = 0.5 * (t0 + t1);
  double Pm[3], Tm[3];
  if (!end_at(eval, data, tm, Pm, Tm)) *err = 7;
  if (ag_v_dist(seg.P0, Pm, 3) <= AG_XFIT_DIST_TOL && ag_v_dist(seg.P1, Pm, 3) <= AG_XFIT_DIST_TOL)
    return nullptr;
  int e1 = 0, e2 = 0;
  AG_SPLINE *a = ag_pcrv_fit_fn(t0, tm, eval, data, tol, &e1);
  AG_SPLINE *b = ag_pcrv_fit_fn(tm, t1, eval, data, tol, &e2);
  ag_pcrv_fit_rev_set(t0 > t1);
  if (!a) *err = 3;
  if (!b) *err = 4;
  if (a && b && (e1 || e2)) *err = e1 ? e1 : e2;  // a warning of a half
  if (!a || !b) {
    ag_db_bs(&a);
    ag_db_bs(&b);
    if (!*err) *err = 5;
    return nullptr;
  }
  ag_bs_append(a, &b);
  ag_db_bs(&b);
  a->form = 1;
  ag_bs_changed(a);
  return a;
}
