/* ag_pcrv_fit_cub.cpp: the cubic segments of the callback-curve fitter:
 * the first span between two evaluated ends, shaped after the conic
 * through them and the curve's middle, and the two-half test that accepts
 * a span, straightens it or splits it in two.  The fitted span is
 * parameterised by chord length; the callback's parameters only locate
 * the middles. */
#include <math.h>

#include "ag_cubseg_int.h"

namespace {

/* The middle's crossing of its plane is taken to this share of the
 * fitting tolerance. */
const double kMidTol = 1e-3;

/* A view of seg as a cubic segment record, for the shared state tests. */
AG_CUBSEG view(AG_PCRV_SEG *seg) {
  AG_CUBSEG c = {};
  c.P0 = seg->P0, c.Pm = seg->Pm, c.P1 = seg->P1;
  c.T0 = seg->T0, c.Tm = seg->Tm, c.T1 = seg->T1;
  c.t0 = &seg->s0, c.tm = &seg->sm, c.t1 = &seg->s1;
  return c;
}

/* Apex, frame and middle of seg over the callback interval [ta, tb], with
 * the plane across the chord as the fallback; the conic shape and state
 * then.  0 done; 1 zero chord; 2 no middle; -1 no frame. */
int conic_middle(double ta, double tb, AG_PCRV_EVAL_FN eval, void *data, double tol, double *tm,
                 AG_PCRV_SEG *seg) {
  seg->mode = ag_conic_apex(seg->P0, seg->T0, seg->P1, seg->T1, seg->A, seg->S);
  double M[3], N[3];
  if (!ag_conic_frame(seg->P0, seg->A, seg->S, seg->P1, seg->mode, M, N)) return -1;
  if (!ag_pcrv_fit_mid_seg(ta, tb, eval, data, M, N, kMidTol * tol, tm, seg)) {
    ag_v_sub(seg->P1, seg->P0, N, 3);
    if (ag_v_unit(N, 3) != 1) return 1;
    seg->mode = 0;
    if (!ag_pcrv_fit_mid_seg(ta, tb, eval, data, M, N, kMidTol * tol, tm, seg)) return 2;
  }
  seg->a = seg->s = 0.5;
  const int found = ag_conic_param(seg->A, seg->S, seg->mode, M, seg->Pm, tol, &seg->a, &seg->s);
  AG_CUBSEG c = view(seg);
  ag_cubseg_state_line(seg->mode, found, &c, tol);
  seg->state = c.state;
  return 0;
}

/* The inner control points and weights of seg's conic shape. */
void inner(const AG_PCRV_SEG *seg, double *Q1, double *Q2, double *w1, double *w2) {
  ag_v_copy(seg->A, Q1, 3);
  ag_v_copy(seg->S, Q2, 3);
  ag_conic_cubic_tan(seg->a, seg->s, seg->P0, Q1, Q2, seg->P1, w1, w2);
}

/* 1 when the span at bs's cursor crosses the plane through the half's
 * middle along its tangent within 0.8 tol of it; a failed crossing passes
 * and sets *err 3. */
int half_passes(AG_SPLINE *bs, const AG_PCRV_SEG *h, double tol, int *err) {
  double t = h->sm, X[3];
  if (!ag_bs_x_pln_side(bs, &t, h->Pm, h->Tm, X, AG_CUBSEG_NEWTON_TOL)) {
    *err = 3;
    return 1;
  }
  return ag_v_dist(X, h->Pm, 3) <= AG_CUBSEG_KEEP * tol;
}

}  // namespace

AG_SPLINE *ag_pcrv_fit_conic_seg(double t0, double t1, AG_PCRV_EVAL_FN eval, void *data,
                                 double tol, double *tm, AG_PCRV_SEG *seg, int *err) {
  const int r = conic_middle(t0, t1, eval, data, tol, tm, seg);
  if (r > 0) *err = r;
  if (r != 0) return nullptr;
  seg->s0 = 0.0;
  seg->s1 = ag_v_dist(seg->P0, seg->Pm, 3) + ag_v_dist(seg->Pm, seg->P1, 3);
  seg->sm = 0.5 * seg->s1;
  double Q1[3], Q2[3], w1, w2;
  inner(seg, Q1, Q2, &w1, &w2);
  return ag_bld_cub_bez(seg->P0, Q1, Q2, seg->P1, w1, w2, seg->s0, seg->s1, 3);
}

int ag_pcrv_fit_conic_rec(double t0, double t1, AG_PCRV_EVAL_FN eval, void *data, double tol,
                          double tm, double *tq, int ps, AG_PCRV_SEG *first,
                          AG_PCRV_SEG *second, AG_SPLINE *bs, int *err) {
  if (conic_middle(t0, tm, eval, data, tol, &tq[0], first) != 0) {
    *err = 1;
    return 0;
  }
  if (conic_middle(tm, t1, eval, data, tol, &tq[1], second) != 0) {
    *err = 2;
    return 0;
  }
  AG_CNODE *K = bs->node;
  if (ps == AG_CUBSEG_STRAIGHT && first->state == AG_CUBSEG_STRAIGHT &&
      second->state == AG_CUBSEG_STRAIGHT) {
    ag_cubseg_make_straight(bs, K, first->P0, first->T0, second->P1, second->T1);
    return 1;
  }
  if (ps > AG_CUBSEG_STRAIGHT && half_passes(bs, first, tol, err) &&
      half_passes(bs, second, tol, err))
    return 1;
  double Qa[3], Qb[3], wa1, wa2, Qc[3], Qd[3], wb1, wb2;
  inner(first, Qa, Qb, &wa1, &wa2);
  inner(second, Qc, Qd, &wb1, &wb2);
  if (ag_cubseg_split_span(bs, K, first->s1, Qa, wa1, Qb, wa2, first->P1, Qc, wb1, Qd, wb2) != 0)
    *err = 4;
  return 0;
}
