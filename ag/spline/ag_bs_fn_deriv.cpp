/* ag_bs_fn_deriv.cpp: the derivative of a spline function as a new
 * spline, exactly from the control points: cut into a chain where the
 * derivative jumps, C1 knots of full multiplicity lowered by one before
 * differencing, and the quotient rule for rational splines. */
#include "ag/ag.h"
#include "ag_fn_run.h"

/* Knots of the quotient rule's parts this close count as one. */
static const double AG_FN_KNOT_TOL = 1e-10;

/* The constant derivative of a degree-1 spline whose velocity does not
 * jump: one span over the domain. */
static AG_SPLINE *linear_deriv(const AG_SPLINE *s) {
  const int dim = s->dim;
  AG_SPLINE *c = ag_bld_bs_kn(dim, nullptr, nullptr, 0, 1, 1, 0, 0, 1);
  if (!c) return nullptr;
  ag_db_mmbox(&c->box, dim);
  const double t0 = *s->node0->t, t1 = *s->noden->t;
  *c->node0->t = t0;
  *c->noden->t = t1;
  ag_v_sub(s->noden->Pw, s->node0->Pw, c->node0->Pw, dim);
  ag_v_scale(1.0 / (t1 - t0), c->node0->Pw, c->node0->Pw, dim);
  ag_v_copy(c->node0->Pw, c->noden->Pw, dim);
  return c;
}

/* The derivative of a copy d of degree m >= 2, in place. */
static void difference(AG_SPLINE *d) {
  const int m = d->m, dim = d->dim;
  const double end = *d->noden->t;
  // Interior knots of full multiplicity lose their last node: exact,
  // since the spline is C1 there.
  for (AG_CNODE *X = ag_fn_run_last(d->node0)->next; X && *X->t < end;) {
    AG_CNODE *last = ag_fn_run_last(X), *after = last->next;
    if (ag_fn_run_count(X) >= m) {
      ag_bs_db_node(d, &last);
      d->n--;
    }
    X = after;
  }
  // Q_i = m (P_{i+1} - P_i) / (t_{i+1} - t_{i-m+1}); L walks m-1 nodes
  // behind node i.
  AG_CNODE *X = d->node0, *L = ag_bs_first_node(d);
  for (int i = 0; i + 1 < m + d->n; i++, X = X->next, L = L->next) {
    const double h = *X->next->t - *L->t;
    ag_v_sub(X->next->Pw, X->Pw, X->Pw, dim);
    ag_v_scale(h > 0.0 ? m / h : 0.0, X->Pw, X->Pw, dim);
  }
  AG_CNODE *tail = ag_bs_last_node(d), *head = ag_bs_first_node(d);
  ag_bs_db_node(d, &tail);
  ag_bs_db_node(d, &head);
  d->m = m - 1;
  ag_bs_span_index_drop(d);
}

/* Deletes every spline of the chain that starts at d. */
static void drop_chain(AG_SPLINE *d) {
  while (d) {
    AG_SPLINE *next = d->next;
    d->next = d->prev = nullptr;
    ag_db_bs(&d);
    d = next;
  }
}


/* The derivative of s cut at the knot t where its first derivative
 * jumps: the chain of the two parts' derivatives. */
static AG_SPLINE *deriv_cut(AG_SPLINE *s, double t) {
  AG_SPLINE *C = ag_bs_copy(s, nullptr, nullptr);
  if (!C) return nullptr;
  ag_bs_set_form(C);
  AG_SPLINE *P = ag_bs_split(C, t);
  if (!P || P == C) {
    ag_fn_drop(&C);
    return nullptr;
  }
  // The cut links P before C in their ring: each becomes a ring of its own.
  P->next = P->prev = P;
  C->next = C->prev = C;
  ag_bs_set_form(P);
  ag_bs_set_form(C);
  AG_SPLINE *D1 = ag_bs_fn_deriv(P), *D2 = D1 ? ag_bs_fn_deriv(C) : nullptr;
  ag_fn_drop(&P);
  ag_fn_drop(&C);
  if (!D1 || !D2) {
    drop_chain(D1);
    drop_chain(D2);
    return nullptr;
  }
  AG_SPLINE *last = D1;
  while (last->next) last = last->next;
  last->next = D2;
  D2->prev = last;
  return D1;
}

/* The derivative of the stored coordinates of a homogeneous copy H
 * (polynomial in dim + 1 coordinates), as a polynomial spline of dim + 1
 * coordinates. */
static AG_SPLINE *homog_deriv(AG_SPLINE *H) {
  const int dim = H->dim;
  AG_SPLINE *G = ag_fn_bare_copy(H);
  if (!G) return nullptr;
  G->rat = 0;
  G->dim = dim + 1;
  AG_SPLINE *D = ag_bs_fn_deriv(G);
  G->dim = dim;
  G->rat = -1;
  ag_fn_drop(&G);
  return D;
}

/* The quotient rule for a rational s whose stored coordinates have a
 * continuous derivative: (P' w - P w') / w^2 as a homogeneous spline. */
static AG_SPLINE *rational_deriv(AG_SPLINE *s) {
  const int dim = s->dim;
  AG_SPLINE *H = ag_fn_bare_copy(s);
  if (!H) return nullptr;
  AG_SPLINE *D = homog_deriv(H), *R = nullptr;
  AG_SPLINE *w = nullptr, *wp = nullptr, *A1 = nullptr, *A2 = nullptr, *N = nullptr,
            *W2 = nullptr;
  if (D) {
    // D holds (P', w'): seen as a homogeneous spline its weight is w'.
    D->dim = dim;
    D->rat = -1;
    wp = ag_bs_fn_weight(D);
    w = ag_bs_fn_weight(H);
    // Only the numerator coordinates take part while the flags are 0.
    D->rat = H->rat = 0;
    if (w && wp) {
      A1 = ag_bs_fn_sprod(w, D);
      A2 = ag_bs_fn_sprod(wp, H);
      W2 = ag_bs_fn_sprod(w, w);
    }
    if (A1 && A2) N = ag_bs_fn_diff(A1, A2);
    D->rat = H->rat = -1;
  }
  bool ok = N && W2;
  if (ok && N->m < W2->m) ok = ag_bs_raise_deg(N, W2->m) == 0;
  if (ok && W2->m < N->m) ok = ag_bs_raise_deg(W2, N->m) == 0;
  ok = ok && ag_bs_common_knots(N, W2, AG_FN_KNOT_TOL) == 0 &&
       ag_bs_match_mults(N, W2, AG_FN_KNOT_TOL) == 0 && N->n == W2->n;
  if (ok) {
    R = ag_bld_bs_like(N, dim, nullptr, nullptr, 0, -1, 0, 0.0);
    if (R) {
      AG_CNODE *x = N->node0, *y = W2->node0, *z = R->node0;
      for (int i = 0; i < N->m + N->n; i++, x = x->next, y = y->next, z = z->next) {
        ag_v_copy(x->Pw, z->Pw, dim);
        z->Pw[dim] = y->Pw[0];
      }
    }
  }
  ag_fn_drop(&H);
  ag_fn_drop(&D);
  ag_fn_drop(&w);
  ag_fn_drop(&wp);
  ag_fn_drop(&A1);
  ag_fn_drop(&A2);
  ag_fn_drop(&N);
  ag_fn_drop(&W2);
  return R;
}

AG_SPLINE *ag_bs_fn_deriv(AG_SPLINE *s) {
  if (!s || !s->node0 || !s->noden) return nullptr;
  if (s->n > 1 && s->rat <= 0) {
    s->node = s->node0;
    const int cont = ag_bs_cont_at_knots(s, 0.0, AG_CONT_STORED);
    if (cont < 0) return nullptr;
    if (cont == 0) {
      const double t = *s->node->t;
      s->node = s->node0;
      return deriv_cut(s, t);
    }
  }
  s->node = s->node0;
  if (s->rat > 0) {
    // Euclidean weights: the stored coordinates of the homogeneous form
    // decide where to cut.
    AG_SPLINE *H = ag_fn_bare_copy(s);
    if (!H) return nullptr;
    ag_bs_to_homog(H);
    AG_SPLINE *r = ag_bs_fn_deriv(H);
    ag_fn_drop(&H);
    s->node = s->node0;
    return r;
  }
  if (s->rat) {
    AG_SPLINE *r = rational_deriv(s);
    s->node = s->node0;
    if (r) ag_fn_finish(r);
    return r;
  }
  if (s->m == 1) {
    AG_SPLINE *c = linear_deriv(s);
    if (c) ag_fn_finish(c);
    return c;
  }
  AG_SPLINE *d = ag_fn_bare_copy(s);
  if (!d) return nullptr;
  difference(d);
  d->node = d->node0;
  ag_fn_finish(d);
  return d;
}
