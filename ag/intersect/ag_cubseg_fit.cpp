/* ag_cubseg_fit.cpp: fitting conic-shaped rational cubics to a traced
 * surface/surface intersection between two chain points: the middle check
 * against the true intersection, the first and appended segments, the
 * halving test and the recursive split that halves a span until both
 * halves agree with it.  The splines built here are rational cubics with
 * control points stored beside their weights. */
#include <math.h>

#include "ag_cubseg_int.h"

namespace {

/* The trial splits of the middle check, nearest the middle first. */
const double kTrials[] = {0.5, 0.45, 0.55, 0.4, 0.6, 0.25, 0.75, 0.125, 0.875};

int report(int error, int *status) {
  ag_error_hook(AG_ERR_CUBSEG_MID, error, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
  return 0;
}

/* One segment's conic: apex points and mode, frame, shoulder. */
struct Conic {
  double A[3], S[3];
  int mode = 0;
  double M[3], N[3];
  double a = 0.5, s = 0.5;
  int found = 0;
};

/* Apex, frame, middle check, (lengths), shoulder and state of rec.  1
 * ready; 0 when the frame or the middle cannot be had or status is set. */
int prepare(AG_CUBSEG *rec, AG_SRFD *SA, AG_SRFD *SB, double tol, bool lengths, Conic *c,
            int *status) {
  c->mode = ag_conic_apex(rec->P0, rec->T0, rec->P1, rec->T1, c->A, c->S);
  if (!ag_conic_frame(rec->P0, c->A, c->S, rec->P1, c->mode, c->M, c->N)) return 0;
  if (!ag_cubseg_check_mid(c->M, c->N, SA, SB, rec, status) || *status) return 0;
  if (lengths) ag_cubseg_len(rec);
  c->found = 0;
  c->s = 0.5;
  if (c->mode == 1) c->found = ag_pt_in_tri(rec->P0, c->A, rec->P1, rec->Pm, &c->a);
  if (!c->found) c->found = ag_conic_param(c->A, c->S, c->mode, c->M, rec->Pm, tol, &c->a, &c->s);
  ag_cubseg_state(c->mode, c->found, rec, tol);
  return 1;
}

/* The inner control points and weights of the conic's cubic. */
void inner_points(const AG_CUBSEG *rec, const Conic &c, double *Q1, double *Q2, double *w1,
                  double *w2) {
  ag_v_copy(c.A, Q1, 3);
  ag_v_copy(c.S, Q2, 3);
  ag_conic_cubic_tan(c.a, c.s, rec->P0, Q1, Q2, rec->P1, w1, w2);
}

/* Stores point P with weight w at node x in the spline's storage kind. */
/* 1 when the spline crosses the plane through the half's middle along its
 * middle tangent within 0.8 tol of the middle point; the cursor is kept. */
int half_on_curve(AG_SPLINE *bs, const AG_CUBSEG *h, double tol) {
  AG_CNODE *const cursor = bs->node;
  double t = *h->tm, X[3];
  const int r = ag_bs_x_pln_t(bs, &t, h->Pm, h->Tm, X, AG_CUBSEG_NEWTON_TOL);
  bs->node = cursor;
  return r > 0 && ag_v_dist(X, h->Pm, 3) <= AG_CUBSEG_KEEP * tol;
}

/* Three new nodes sharing one new knot after `after` (Q1, Q2, then P of
 * weight 1); the first, or null when memory cannot be had. */
AG_CNODE *link_three(const AG_SPLINE *bs, AG_CNODE *after, double knot, const double *Q1,
                     double w1, const double *Q2, double w2, const double *P) {
  const double *pts[3] = {Q1, Q2, P};
  const double wts[3] = {w1, w2, 1.0};
  return ag_cubseg_link_nodes(bs, after, knot, 3, pts, wts);
}

}  // namespace

void ag_cubseg_set_cp(const AG_SPLINE *bs, AG_CNODE *x, const double *P, double w) {
  const double f = bs->rat < 0 ? w : 1.0;
  for (int i = 0; i < bs->dim; i++) x->Pw[i] = f * P[i];
  x->Pw[bs->dim] = w;
}

AG_CNODE *ag_cubseg_link_nodes(const AG_SPLINE *bs, AG_CNODE *after, double knot, int count,
                               const double *const *P, const double *w) {
  if (count < 1 || count > 3) return nullptr;
  double *t = (double *)ag_mem_alloc(sizeof(double));
  AG_CNODE *x[3] = {nullptr, nullptr, nullptr};
  bool ok = t != nullptr;
  for (int k = 0; k < count && ok; k++) {
    double *Pw = (double *)ag_mem_alloc((size_t)(bs->dim + 1) * sizeof(double));
    x[k] = Pw ? ag_bld_node(nullptr, nullptr, Pw, t) : nullptr;
    if (!x[k]) {
      ag_mem_free(&Pw);
      ok = false;
    }
  }
  if (!ok) {
    for (AG_CNODE *n : x)
      if (n) {
        ag_mem_free(&n->Pw);
        ag_mem_free(&n);
      }
    ag_mem_free(&t);
    return nullptr;
  }
  *t = knot;
  AG_CNODE *next = after->next, *prev = after;
  for (int k = 0; k < count; k++) {
    ag_cubseg_set_cp(bs, x[k], P[k], w[k]);
    prev->next = x[k];
    x[k]->prev = prev;
    prev = x[k];
  }
  prev->next = next;
  if (next) next->prev = prev;
  return x[0];
}

int ag_cubseg_make_straight(AG_SPLINE *bs, AG_CNODE *K, const double *P0, const double *T0,
                            const double *P1, const double *T1) {
  AG_CNODE *K1 = K ? K->next : nullptr, *K2 = K1 ? K1->next : nullptr;
  if (!K2) return -1;
  // The fitters' ten-digit third, kept for equal results.
  const double d = ag_v_dist(P0, P1, 3) * AG_CUBSEG_THIRD;
  double X[3];
  ag_v_add_s(P0, d, T0, X, 3);
  ag_cubseg_set_cp(bs, K1, X, 1.0);
  ag_v_sub_s(P1, d, T1, X, 3);
  ag_cubseg_set_cp(bs, K2, X, 1.0);
  ag_bs_changed(bs);
  return 0;
}

int ag_cubseg_split_span(AG_SPLINE *bs, AG_CNODE *K, double tm, const double *Qa, double wa,
                         const double *Qb, double wb, const double *Pm, const double *Qc,
                         double wc, const double *Qd, double wd) {
  AG_CNODE *K1 = K ? K->next : nullptr, *K2 = K1 ? K1->next : nullptr;
  if (!K2 || !link_three(bs, K, tm, Qa, wa, Qb, wb, Pm)) return -1;
  ag_cubseg_set_cp(bs, K1, Qc, wc);
  ag_cubseg_set_cp(bs, K2, Qd, wd);
  bs->n += 3;
  ag_bs_changed(bs);
  return 0;
}

int ag_cubseg_check_mid(const double *M, const double *N, AG_SRFD *A, AG_SRFD *B,
                        AG_CUBSEG *rec, int *status) {
  for (double s : kTrials) {
    ag_uv_cubic_pt(s, rec->uvA0, rec->dA0, rec->uvA1, rec->dA1, A->uv);
    ag_uv_cubic_pt(s, rec->uvB0, rec->dB0, rec->uvB1, rec->dB1, B->uv);
    if (ag_srfsrf_newton(A, B, M, N, rec->Pm, AG_CUBSEG_NEWTON_TOL) <= 0) continue;
    // Normals where the surfaces now are.
    if (ag_eval_srf_d1(A->uv[0], A->uv[1], A->srf, A->S, A->Su, A->Sv) < 0 ||
        ag_srf_nrm_degen(A->uv[0], A->uv[1], A->srf, A->Su, A->Sv, nullptr, A->N) < 0)
      return report(1, status);
    if (ag_eval_srf_d1(B->uv[0], B->uv[1], B->srf, B->S, B->Su, B->Sv) < 0 ||
        ag_srf_nrm_degen(B->uv[0], B->uv[1], B->srf, B->Su, B->Sv, nullptr, B->N) < 0)
      return report(2, status);
    ag_v_mid(A->S, B->S, rec->Pm, 3);
    ag_v_cross(B->N, A->N, rec->Tm);
    if (ag_v_unit(rec->Tm, 3) != 1) return report(3, status);
    ag_v_copy(A->uv, rec->uvAm, 2);
    ag_v_copy(B->uv, rec->uvBm, 2);
    ag_ssx_set_dir(rec->Tm, A->Su, A->Sv, rec->dAm, status);
    if (*status) return 0;
    ag_ssx_set_dir(rec->Tm, B->Su, B->Sv, rec->dBm, status);
    if (*status) return 0;
    *rec->tm = *rec->t0 + (*rec->t1 - *rec->t0) * s;
    return 1;
  }
  return 0;
}

AG_SPLINE *ag_cubseg_fit(AG_SRFD *A, AG_SRFD *B, AG_CUBSEG *rec, double tol, int *status) {
  Conic c;
  if (!prepare(rec, A, B, tol, true, &c, status)) return nullptr;
  double Q1[3], Q2[3], w1, w2;
  inner_points(rec, c, Q1, Q2, &w1, &w2);
  return ag_bld_cub_bez(rec->P0, Q1, Q2, rec->P1, w1, w2, *rec->t0, *rec->t1, 3);
}

int ag_cubseg_fit_pts(AG_SPLINE *bs, AG_SRFD *A, AG_SRFD *B, AG_CUBSEG *rec, double tol,
                      int *status) {
  if (!bs || bs->m != 3 || !bs->rat || bs->dim != 3 || !bs->noden || !bs->noden->next ||
      !bs->noden->next->next)
    return 0;
  Conic c;
  if (!prepare(rec, A, B, tol, true, &c, status)) return 0;
  double Q1[3], Q2[3], w1, w2;
  inner_points(rec, c, Q1, Q2, &w1, &w2);
  const double T = *bs->noden->t, D = *rec->t1 - *rec->t0;
  AG_CNODE *last = bs->noden->next->next;
  AG_CNODE *first = link_three(bs, last, T + D, Q1, w1, Q2, w2, rec->P1);
  if (!first) return 0;
  *rec->t0 = T;
  *rec->tm = T + 0.5 * D;
  *rec->t1 = T + D;
  bs->node = last;
  bs->noden = first;
  bs->n += 3;
  ag_bs_changed(bs);
  return 1;
}

int ag_cubseg_half(AG_SPLINE *bs, int ps, AG_CUBSEG *first, AG_CUBSEG *second, AG_SRFD *A,
                   AG_SRFD *B, double tol, int *status) {
  Conic c1, c2;
  if (!prepare(first, A, B, tol, false, &c1, status) || *status) return -1;
  if (!prepare(second, A, B, tol, false, &c2, status) || *status) return -1;
  AG_CNODE *K = bs->node;
  if (ps == AG_CUBSEG_STRAIGHT && first->state == AG_CUBSEG_STRAIGHT &&
      second->state == AG_CUBSEG_STRAIGHT)
    return ag_cubseg_make_straight(bs, K, first->P0, first->T0, second->P1, second->T1) == 0
               ? 1
               : -1;
  if (ps > AG_CUBSEG_STRAIGHT && half_on_curve(bs, first, tol) && half_on_curve(bs, second, tol))
    return 1;
  double Qa[3], Qb[3], wa1, wa2, Qc[3], Qd[3], wb1, wb2;
  inner_points(first, c1, Qa, Qb, &wa1, &wa2);
  inner_points(second, c2, Qc, Qd, &wb1, &wb2);
  return ag_cubseg_split_span(bs, K, *first->t1, Qa, wa1, Qb, wa2, first->P1, Qc, wb1, Qd, wb2);
}

int ag_cubseg_split(int depth, AG_SPLINE *bs, AG_SRFD *A, AG_SRFD *B, double tol,
                    AG_CUBSEG *rec, int *status) {
  if (depth > AG_CUBSEG_MAX_DEPTH || !bs || !bs->node) return 0;
  AG_CNODE *const K = bs->node, *const K1 = K->next;
  AG_CUBSEG h[2];
  ag_cubseg_copy(rec, &h[0], &h[1]);
  // Middle slots of the two halves, on this frame.
  double Pm[2][3], Tm[2][3], uvA[2][2], dA[2][2], uvB[2][2], dB[2][2], tm[2];
  tm[0] = 0.5 * (*rec->t0 + *rec->tm);
  tm[1] = 0.5 * (*rec->tm + *rec->t1);
  for (int k = 0; k < 2; k++) ag_cubseg_init7(Pm[k], Tm[k], uvA[k], dA[k], uvB[k], dB[k], &tm[k], &h[k]);
  const int r = ag_cubseg_half(bs, rec->state, &h[0], &h[1], A, B, tol, status);
  if (r < 0 || *status) return 0;
  if (r == 1) return 1;
  bs->node = K;
  if (!ag_cubseg_split(depth + 1, bs, A, B, tol, &h[0], status)) return 0;
  bs->node = K1->prev;  // the split point the first half's work ends at
  return ag_cubseg_split(depth + 1, bs, A, B, tol, &h[1], status);
}
