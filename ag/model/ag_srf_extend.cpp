/* ag_srf_extend.cpp: surfaces made to reach beyond one of their sides,
 * either by carrying the end spans' polynomials on to a new end knot or
 * by joining a ruled strip that leaves the side along the surface's cross
 * direction.  Clamping a side to a smaller domain is done elsewhere. */
#include <math.h>
#include <stdlib.h>

#include "ag/ag.h"
#include "ag/ag_constr.h"

/* k steps from nd along u (dir 0) or v (dir 1), backwards for k < 0. */
static AG_SNODE *sext_step(AG_SNODE *nd, int dir, int k) {
  for (; nd && k > 0; k--) nd = dir ? nd->vnext : nd->unext;
  for (; nd && k < 0; k++) nd = dir ? nd->vprev : nd->uprev;
  return nd;
}

static double *sext_knot(AG_SNODE *nd, int dir) { return dir ? nd->v : nd->u; }

/* Carries the end spans of every line along dir on to t: the high end
 * (high 1) or the low end.  1 done, 0 when the domain already reaches t. */
static int sext_side(AG_SURFACE *S, int dir, int high, double t) {
  if (!S || !S->node0 || !S->noden) return 0;
  const double lo = *sext_knot(S->node0, dir), hi = *sext_knot(S->noden, dir);
  if (high ? hi + AG_BS_KNOT_TOL >= t : lo - AG_BS_KNOT_TOL <= t) return 0;
  const int m = dir ? S->mv : S->mu, n = dir ? S->nv : S->nu;
  const int lines = dir ? S->mu + S->nu : S->mv + S->nv;
  const int rat = S->ratu || S->ratv, d = S->dim + (rat ? 1 : 0);
  if (m < 1 || m > AG_BS_MAX_DEGREE) return 0;
  double *Pbuf[2 * AG_BS_MAX_DEGREE + 2], Kbuf[2 * AG_BS_MAX_DEGREE + 2];
  double **P = Pbuf + 1, *K = Kbuf + m;
  AG_SNODE *first = S->node0;
  for (int line = 0; line < lines && first; line++, first = sext_step(first, !dir, 1)) {
    // The window of the end span: points at offsets -1 .. m-1 from the
    // end knot's node, knots at offsets -m .. m-1; the low end is the
    // same window of the line read backwards, with negated knots.
    AG_SNODE *base = high ? sext_step(first, dir, n) : first;
    if (!base) return 0;
    for (int j = -m; j < m; j++) {
      AG_SNODE *nd = sext_step(base, dir, high ? j : -j);
      if (!nd || !sext_knot(nd, dir)) return 0;
      K[j] = high ? *sext_knot(nd, dir) : -*sext_knot(nd, dir);
    }
    for (int i = -1; i < m; i++) {
      AG_SNODE *nd = sext_step(base, dir, high ? i : m - 1 - i);
      if (!nd || !nd->Pw) return 0;
      P[i] = nd->Pw;
      if (rat && S->ratu != -1 && S->ratv != -1)
        for (int c = 0; c < S->dim; c++) P[i][c] *= P[i][S->dim];
    }
    ag_deboor_pts(P, K, high ? t : -t, m, d);
    for (int i = -1; i < m; i++)
      if (rat && S->ratu != -1 && S->ratv != -1 && P[i][S->dim] != 0.0)
        for (int c = 0; c < S->dim; c++) P[i][c] /= P[i][S->dim];
  }
  // The end knot line: one value t (the knots of the line are shared by
  // every node of it).
  AG_SNODE *lead = S->node0;
  for (int line = 0; line < lines && lead; line++, lead = sext_step(lead, !dir, 1)) {
    AG_SNODE *base = high ? sext_step(lead, dir, n) : lead;
    for (int j = 0; j < m && base; j++) {
      AG_SNODE *nd = sext_step(base, dir, high ? j : -j);
      if (nd && sext_knot(nd, dir)) *sext_knot(nd, dir) = t;
    }
  }
  ag_srf_set_sing(S);
  ag_srf_set_props(S);
  ag_srf_box(S);
  return 1;
}

int ag_srf_extend_side(AG_SURFACE *srf, double t) { return sext_side(srf, 0, 1, t); }
int ag_srf_extend_side2(AG_SURFACE *srf, double t) { return sext_side(srf, 0, 0, t); }
int ag_srf_extend_side3(AG_SURFACE *srf, double t) { return sext_side(srf, 1, 1, t); }
int ag_srf_extend_side4(AG_SURFACE *srf, double t) { return sext_side(srf, 1, 0, t); }

/* The spline of the net line next to the side, one line inward, with E's
 * structure (points Euclidean, weights beside them when rational). */
static AG_SPLINE *sext_inner(AG_SURFACE *S, AG_SPLINE *E, int side) {
  const int along_u = side == 0 || side == 2;  // E runs in u
  const int rat = S->ratu || S->ratv;
  AG_SPLINE *I = ag_bld_bs_like(E, 3, nullptr, nullptr, 0, rat ? 1 : 0, 0, AG_BS_KNOT_TOL);
  if (!I) return nullptr;
  const int nu = S->mu + S->nu, nv = S->mv + S->nv;
  // The inner line's first node.
  AG_SNODE *nd = S->node0;
  if (side == 0) nd = sext_step(nd, 1, 1);
  if (side == 2) nd = sext_step(nd, 1, nv - 2);
  if (side == 1) nd = sext_step(nd, 0, nu - 2);
  if (side == 3) nd = sext_step(nd, 0, 1);
  AG_CNODE *c = I->node0;
  for (; nd && c; nd = sext_step(nd, along_u ? 0 : 1, 1), c = c->next) {
    const double w = rat ? nd->Pw[3] : 1.0;
    for (int k = 0; k < 3; k++) c->Pw[k] = (S->ratu == -1 || S->ratv == -1) ? nd->Pw[k] / w : nd->Pw[k];
    if (rat) c->Pw[3] = w;
  }
  if (c || nd) {
    ag_db_bs(&I);
    return nullptr;
  }
  ag_bs_changed(I);
  return I;
}

/* The homogeneous numerator (dim 3, polynomial) of a rational spline. */
static AG_SPLINE *sext_numer(AG_SPLINE *s) {
  AG_SPLINE *X = ag_bld_bs_like(s, 3, nullptr, nullptr, 0, 0, 0, AG_BS_KNOT_TOL);
  if (!X) return nullptr;
  AG_CNODE *a = s->node0, *b = X->node0;
  for (; a && b; a = a->next, b = b->next) {
    if (!a->Pw || !b->Pw) break;
    const double w = s->rat ? a->Pw[3] : 1.0;
    for (int k = 0; k < 3; k++) b->Pw[k] = s->rat == -1 ? a->Pw[k] : a->Pw[k] * w;
  }
  ag_bs_changed(X);
  return X;
}

/* The outward cross direction along the side: E minus the inner line; for
 * a rational surface through the quotient rule, (B X - A Y) / A^2 with X,
 * Y the homogeneous side and inner lines and A, B their weights. */
static AG_SPLINE *sext_cross(AG_SURFACE *S, AG_SPLINE *E, int side) {
  AG_SPLINE *I = sext_inner(S, E, side);
  if (!I) return nullptr;
  if (!(S->ratu || S->ratv)) {
    AG_SPLINE *D = ag_bs_copy(E, nullptr, nullptr);
    if (D) {
      for (AG_CNODE *a = D->node0, *b = I->node0; a && b && a->Pw; a = a->next, b = b->next)
        for (int k = 0; k < 3; k++) a->Pw[k] -= b->Pw[k];
      ag_bs_changed(D);
    }
    ag_db_bs(&I);
    return D;
  }
  AG_SPLINE *A = ag_bs_fn_weight(E), *B = ag_bs_fn_weight(I);
  AG_SPLINE *X = sext_numer(E), *Y = sext_numer(I);
  AG_SPLINE *BX = A && B && X && Y ? ag_bs_fn_sprod(B, X) : nullptr;
  AG_SPLINE *AY = BX ? ag_bs_fn_sprod(A, Y) : nullptr;
  AG_SPLINE *num = AY ? ag_bs_fn_diff(BX, AY) : nullptr;
  AG_SPLINE *A2 = num ? ag_bs_fn_sprod(A, A) : nullptr;
  AG_SPLINE *D = nullptr;
  if (A2 && num->m == A2->m && num->n == A2->n && !num->rat && !A2->rat) {
    D = ag_bld_bs_like(num, 3, nullptr, nullptr, 0, 1, 0, AG_BS_KNOT_TOL);
    AG_CNODE *p = num->node0, *w = A2->node0, *q = D ? D->node0 : nullptr;
    for (; p && w && q; p = p->next, w = w->next, q = q->next) {
      const double ww = w->Pw[0];
      if (!(ww != 0.0)) break;
      for (int k = 0; k < 3; k++) q->Pw[k] = p->Pw[k] / ww;
      q->Pw[3] = ww;
    }
    if (D && (p || w || q)) ag_db_bs(&D);
    if (D) ag_bs_changed(D);
  }
  AG_SPLINE *all[] = {I, A, B, X, Y, BX, AY, num, A2};
  for (AG_SPLINE *s : all)
    if (s) ag_db_bs(&s);
  return D;
}

AG_SURFACE *ag_srf_extend_seg(AG_SURFACE *srf, int side, double w) {
  if (!srf || srf->dim != 3 || side < 0 || side > 3 || !(w > 0.0)) return nullptr;
  double dom[4];
  if (ag_srf_domain(srf, dom) != 0) return nullptr;
  AG_SPLINE *E = nullptr;
  if (side == 0) E = ag_srf_iso_bs_v(dom[1], srf, nullptr);
  if (side == 1) E = ag_srf_iso_bs_u(dom[2], srf, nullptr);
  if (side == 2) E = ag_srf_iso_bs_v(dom[3], srf, nullptr);
  if (side == 3) E = ag_srf_iso_bs_u(dom[0], srf, nullptr);
  if (!E) return nullptr;
  AG_SPLINE *D = sext_cross(srf, E, side);
  if (D && (srf->ratu || srf->ratv) &&
      ag_bs_compat_tol(E, AG_BS_KNOT_TOL, D, AG_BS_KNOT_TOL) != 0)
    ag_db_bs(&D);
  AG_SURFACE *strip = nullptr;
  if (D) {
    double ed[2], mean = 0.0;
    ag_bs_domain(D, ed);
    for (int i = 0; i <= 10; i++) {
      double P[3] = {0, 0, 0};
      ag_eval1_0(ed[0] + (ed[1] - ed[0]) * i / 10.0, D, P);
      mean += ag_v_len(P, 3) / 11.0;
    }
    // A side along which the net does not move outward has no cross
    // direction to follow: no strip.
    AG_SPLINE *F = mean > 0.0 ? ag_bs_copy(E, nullptr, nullptr) : nullptr;
    if (F) {
      const double s = w / mean;
      for (AG_CNODE *f = F->node0, *g = D->node0; f && g && f->Pw; f = f->next, g = g->next)
        for (int k = 0; k < 3; k++) {
          const double dk = D->rat == -1 ? g->Pw[k] / g->Pw[3] : g->Pw[k];
          if (F->rat == -1) {
            f->Pw[k] += s * dk * f->Pw[3];
          } else {
            f->Pw[k] += s * dk;
          }
        }
      ag_bs_changed(F);
      if (side == 0) strip = ag_srf_rul(F, E, dom[1] - w, dom[1], 1);
      if (side == 1) strip = ag_srf_rul(E, F, dom[2], dom[2] + w, 0);
      if (side == 2) strip = ag_srf_rul(E, F, dom[3], dom[3] + w, 1);
      if (side == 3) strip = ag_srf_rul(F, E, dom[0] - w, dom[0], 0);
      ag_db_bs(&F);
    }
  }
  ag_db_bs(&D);
  ag_db_bs(&E);
  return strip;
}

static void sext_replace(AG_SURFACE **s, AG_SURFACE *t) {
  ag_ob_delete_as(s);
  *s = t;
}

int ag_srf_extend_by_seg(AG_SURFACE **srf, int side, double w) {
  if (!srf || !*srf) return 1;
  AG_SURFACE *S = *srf;
  AG_SURFACE *X = ag_srf_extend_seg(S, side, w);
  if (!X) return 1;
  X->ratu = S->ratu;
  X->ratv = S->ratv;
  while (X->mu < S->mu) {
    AG_SURFACE *r = ag_srf_raise_deg_u(X);
    if (!r) break;
    sext_replace(&X, r);
  }
  while (X->mv < S->mv) {
    AG_SURFACE *r = ag_srf_raise_deg_v(X);
    if (!r) break;
    sext_replace(&X, r);
  }
  // Raising the surface itself works on a copy so that a failure leaves
  // the caller's surface as it was.
  AG_SURFACE *T = S;
  while (T->mu < X->mu || T->mv < X->mv) {
    AG_SURFACE *r = T->mu < X->mu ? ag_srf_raise_deg_u(T) : ag_srf_raise_deg_v(T);
    if (!r) break;
    if (T != S) ag_ob_delete_as(&T);
    T = r;
  }
  const int copied = T != S;
  int joined = 0;
  if (T->mu == X->mu && T->mv == X->mv) {
    if (side == 0 || side == 3) {
      if (side == 0) {
        ag_srf_join_v(X, &T);
      } else {
        ag_srf_join_u(X, &T);
      }
      joined = T == nullptr;
    } else {
      if (side == 2) {
        ag_srf_join_v(T, &X);
      } else {
        ag_srf_join_u(T, &X);
      }
      joined = X == nullptr;
    }
  }
  if (!joined) {
    // Degrees that cannot be matched or a pair the join refuses: the
    // surface stays as it was.
    ag_ob_delete_as(&X);
    if (copied) ag_ob_delete_as(&T);
    return 1;
  }
  AG_SURFACE *res = (side == 0 || side == 3) ? X : T;
  // The caller's surface was consumed by the join unless a raised copy
  // took its place.
  if (copied) ag_ob_delete_as(&S);
  ag_srf_set_sing(res);
  ag_srf_box(res);
  *srf = res;
  return 0;
}
