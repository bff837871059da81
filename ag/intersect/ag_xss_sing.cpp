/* ag_xss_sing.cpp: the directions in which the intersection of two
 * surfaces leaves a pole of the first that lies on the second, and the
 * direction spline of a collapsed side that they (and the branches at a
 * pole of both surfaces, ag/ssx) rest on.  Along the collapsed side the
 * first surface's cross-side derivative sweeps its tangent cone at the
 * pole; where that direction lies in the second surface's tangent plane a
 * branch starts, and second-order terms give the branch's direction in
 * both parameter planes. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_ssx.h"
#include "ag_o_srf.h"
#include "ag_tef_int.h"

/* Homogeneous point and weight of a control point of s (dim values). */
static void xss_hom_pt(const AG_SURFACE *s, const double *Pw, double *H, double *w) {
  const bool rat = s->ratu || s->ratv, hom = s->ratu == -1 || s->ratv == -1;
  *w = rat ? Pw[s->dim] : 1.0;
  for (int i = 0; i < s->dim; i++) H[i] = (rat && !hom) ? Pw[i] * *w : Pw[i];
}

/* A polynomial spline of dimension d over side `side` of s, with the
 * side's degree, spans and knots; control points unset. */
static AG_SPLINE *xss_side_row(AG_SURFACE *s, int along, int d) {
  const int ru = s->ratu, rv = s->ratv;
  s->ratu = s->ratv = 0;
  AG_SPLINE *f = along ? ag_srf_u_row_crv(s, d) : ag_srf_v_row_crv(s, d);
  s->ratu = ru;
  s->ratv = rv;
  return f;
}

AG_SPLINE *ag_xss_side_dir_bs(AG_SURFACE *s, int side) {
  AG_SNODE *x = nullptr;
  int along = 1;
  const int count = ag_srf_side_walk(s, side, &x, &along);
  if (count < 1 || s->dim < 1 || s->dim > AG_SRF_MAX_DIM) return nullptr;
  AG_SPLINE *D = xss_side_row(s, along, s->dim);
  if (!D) return nullptr;
  const int dim = s->dim;
  int k = 0;
  for (AG_CNODE *c = D->node0; c; c = c->next, k++) {
    AG_SNODE *q = x ? (side == 0 ? x->vnext : side == 1 ? x->uprev : side == 2 ? x->vprev : x->unext)
                    : nullptr;
    if (k >= count || !x || !q || !x->Pw || !q->Pw || !c->Pw) {
      ag_db_bs(&D);
      return nullptr;
    }
    double Ph[AG_SRF_MAX_DIM], Qh[AG_SRF_MAX_DIM], wp, wq;
    xss_hom_pt(s, x->Pw, Ph, &wp);
    xss_hom_pt(s, q->Pw, Qh, &wq);
    // The derivative across the side is a positive multiple of the blend of
    // Qh - wQ P over the side's basis (P the pole, the same for every
    // control point of a collapsed row), so each control value is taken in
    // that form: scaling it by wP, which varies along the pole row of a
    // rational surface, would turn the cone's directions.
    if (wp == wq || wp == 0.0)
      ag_v_sub(Qh, Ph, c->Pw, dim);
    else
      for (int i = 0; i < dim; i++) c->Pw[i] = Qh[i] - (wq / wp) * Ph[i];
    x = ag_sn_next(x, along);
  }
  return D;
}

namespace {

/* The scalar spline D(s) . NB over side `side` of A, D its direction
 * spline: zero where A's tangent cone meets B's tangent plane.  Null on a
 * broken grid or without memory. */
AG_SPLINE *side_dir_fn(AG_SURFACE *A, int side, const double *NB) {
  AG_SNODE *x = nullptr;
  int along = 1;
  if (A->dim != 3 || ag_srf_side_walk(A, side, &x, &along) < 1) return nullptr;
  AG_SPLINE *D = ag_xss_side_dir_bs(A, side);
  AG_SPLINE *f = D ? xss_side_row(A, along, 1) : nullptr;
  if (f) {
    const AG_CNODE *d = D->node0;
    for (AG_CNODE *c = f->node0; c; c = c->next, d = d ? d->next : nullptr) {
      if (!d || !d->Pw || !c->Pw) {
        ag_db_bs(&f);
        break;
      }
      c->Pw[0] = ag_v_dot(d->Pw, NB, 3);
    }
  }
  ag_db_bs(&D);
  return f;
}

/* Position code of w in [lo, hi] against the first and last knots. */
int pos_code(double w, double lo, double hi, double first, double last) {
  if (w == lo) return lo == first ? -2 : -1;
  if (w == hi) return hi == last ? 2 : 1;
  return 0;
}

int sgn(double a) { return a > 0.0 ? 1 : a < 0.0 ? -1 : 0; }

}  // namespace

AG_XSS_SING *ag_xss_sing_pt(AG_SURFACE *A, int side, AG_SURFACE *B, double u, double v,
                            int *status) {
  int st0 = 0;
  if (!status) status = &st0;
  *status = 0;
  if (!A || !B || !B->node || !B->node->unext || !B->node->vnext || !B->node0 || !B->noden) {
    *status = 5;
    return nullptr;
  }
  const AG_SNODE *bn = B->node;
  const double ulo = *bn->u, uhi = *bn->unext->u, vlo = *bn->v, vhi = *bn->vnext->v;
  if (ulo == uhi || u < ulo || u > uhi || vlo == vhi || v < vlo || v > vhi) {
    *status = 5;
    return nullptr;
  }
  const int ucB = pos_code(u, ulo, uhi, *B->node0->u, *B->noden->u);
  const int vcB = pos_code(v, vlo, vhi, *B->node0->v, *B->noden->v);
  if (side < 0 || side > 3 || !ag_srf_side_collapsed(A, side)) {
    *status = 1;
    return nullptr;
  }
  double S[3], Su[3], Suu[3], Sv[3], Suv[3], Svv[3];
  double *out[6] = {S, Su, Suu, Sv, Suv, Svv};
  if (ag_eval_srf_core(u, v, 2, 2, B, out) != 0) {
    *status = 3;
    return nullptr;
  }
  double N[3];
  ag_v_cross(Su, Sv, N);
  const double n2 = ag_v_dot(N, N, 3);
  if (n2 == 0.0) {
    *status = 3;
    return nullptr;
  }
  const double nl = sqrt(n2);
  double NB[3], Wu[3], Wv[3], a[3], b[3];
  ag_v_scale(1.0 / nl, N, NB, 3);
  // Negated derivatives of the unit normal, their normal parts dropped.
  ag_v_cross(Suu, Sv, a);
  ag_v_cross(Su, Suv, b);
  for (int i = 0; i < 3; i++) Wu[i] = (a[i] + b[i]) / nl;
  ag_v_cross(Suv, Sv, a);
  ag_v_cross(Su, Svv, b);
  for (int i = 0; i < 3; i++) Wv[i] = (a[i] + b[i]) / nl;
  const double du = ag_v_dot(Wu, NB, 3), dv = ag_v_dot(Wv, NB, 3);
  for (int i = 0; i < 3; i++) {
    Wu[i] = -(Wu[i] - du * NB[i]);
    Wv[i] = -(Wv[i] - dv * NB[i]);
  }
  const double E = ag_v_dot(Su, Su, 3), F = ag_v_dot(Su, Sv, 3), G = ag_v_dot(Sv, Sv, 3);

  AG_SPLINE *f = side_dir_fn(A, side, NB);
  if (!f) return nullptr;
  AG_FN_ZERO *zeros = ag_bs_fn_zeros(f);
  AG_SNODE *cursor = A->node;
  const bool even = side == 0 || side == 2;
  const double fixed = (side == 0) ? *A->node0->v : (side == 1) ? *A->noden->u
                       : (side == 2) ? *A->noden->v : *A->node0->u;
  const int fixed_code = (side == 0 || side == 3) ? -2 : 2;
  AG_XSS_SING *first = nullptr, *last = nullptr;
  for (AG_FN_ZERO *z = zeros; z; z = z->next) {
    AG_XSS_SING *n = ag_xss_sing_node_new(last, nullptr);
    if (!n) {
      ag_xss_sing_chain_free(&first);
      break;
    }
    if (!first) first = n;
    last = n;
    const double s = z->t;
    const double ua = even ? s : fixed, va = even ? fixed : s;
    n->uvA[0] = ua;
    n->uvA[1] = va;
    n->ucodeA = even ? z->where : fixed_code;
    n->vcodeA = even ? fixed_code : z->where;
    ag_find_srf_span(ua, va, A);
    if (z->where == AG_FN_AT_SPAN_START || z->where == AG_FN_AT_SPAN_END) {
      const double step = z->where == AG_FN_AT_SPAN_START ? 1.0 : -1.0;
      ag_srf_span_step(ua, va, even ? step : 0.0, even ? 0.0 : step, A);
    }
    double P[3], Au[3], Auu[3], Av[3], Auv[3], Avv[3];
    double *ev[6] = {P, Au, Auu, Av, Auv, Avv};
    if (ag_eval_srf_core(ua, va, 2, 2, A, ev) != 0) {
      n->degenerate = 1;
      continue;
    }
    const double *T0 = even ? Av : Au;
    const double L = ag_v_dot(T0, T0, 3);
    if (L == 0.0) {
      n->degenerate = 1;
      continue;
    }
    double t[3], NA[3], c1[3], c2[3];
    ag_v_scale(1.0 / sqrt(L), T0, t, 3);
    ag_v_cross(t, Auv, NA);
    ag_v_cross(NA, t, c1);
    const double k2 = 2.0 * ag_v_dot(c1, NB, 3);
    ag_v_unit(NA, 3);
    ag_v_cross(t, even ? Avv : Auu, c1);
    ag_v_cross(c1, t, c2);
    const double kY = ag_v_dot(c2, NB, 3);
    const double tu = ag_v_dot(t, Su, 3), tv = ag_v_dot(t, Sv, 3);
    double duvB[2] = {G * tu - F * tv, E * tv - F * tu};
    double K[3];
    for (int i = 0; i < 3; i++) K[i] = (duvB[0] * Wu[i] + duvB[1] * Wv[i]) / n2;
    const double kB = ag_v_dot(K, t, 3);
    const double r = k2 == 0.0 ? 0.0 : (L * kB - kY) / k2;
    if (side == 0 || side == 1) ag_v_neg(NA, NA, 3);
    if (side == 1 || side == 2) {
      ag_v_neg(duvB, duvB, 2);
      ag_v_neg(t, t, 3);
    }
    double duvA[2];
    switch (side) {
      case 0: duvA[0] = r; duvA[1] = 1.0; break;
      case 1: duvA[0] = -1.0; duvA[1] = -r; break;
      case 2: duvA[0] = -r; duvA[1] = -1.0; break;
      default: duvA[0] = 1.0; duvA[1] = r; break;
    }
    ag_v_unit(duvA, 2);
    ag_v_unit(duvB, 2);
    ag_v_copy(t, n->T, 3);
    ag_v_copy(NA, n->NA, 3);
    ag_v_copy(NB, n->NB, 3);
    ag_v_copy(duvA, n->duvA, 2);
    ag_v_copy(duvB, n->duvB, 2);
    int cross = 0;
    if (z->sign_before == -1 && z->sign_after == 1) cross = -1;
    if (z->sign_before == 1 && z->sign_after == -1) cross = 1;
    n->cross = (side >= 2) ? -cross : cross;
    n->kind = 1;
    n->zero_kind = z->order;
    n->afterA = sgn(z->sign_after == AG_FN_SIGN_UNKNOWN ? 0 : z->sign_after);
    n->beforeA = sgn(z->sign_before == AG_FN_SIGN_UNKNOWN ? 0 : z->sign_before);
    n->reserved = n->afterB = n->beforeB = 99;
    n->uvB[0] = u;
    n->uvB[1] = v;
    n->ucodeB = ucB;
    n->vcodeB = vcB;
  }
  ag_free_dlist(&zeros);
  ag_db_bs(&f);
  A->node = cursor;
  return first;
}
