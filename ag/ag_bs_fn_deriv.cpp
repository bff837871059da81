/* ag_bs_fn_deriv.cpp: the derivative of a polynomial spline as a new
 * spline, exactly from the control points: knots of full multiplicity
 * across which the spline is C1 are first lowered by one (which the
 * derivative's degree allows), then the control points are differenced
 * in place. */
#include "ag/ag.h"
#include "ag_fn_run.h"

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
      ag_db_node(&last, dim);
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
  ag_db_node(&tail, dim);
  ag_db_node(&head, dim);
  d->m = m - 1;
  ag_bs_span_index_drop(d);
}

AG_SPLINE *ag_bs_fn_deriv(AG_SPLINE *s) {
  if (!s || !s->node0 || !s->noden || s->rat) return nullptr;
  if (s->n > 1) {
    s->node = s->node0;
    if (ag_bs_cont_at_knots(s, 0.0, AG_CONT_STORED) != 1) return nullptr;
  }
  s->node = s->node0;
  if (s->m == 1) {
    AG_SPLINE *c = linear_deriv(s);
    if (c) {
      c->next = c->prev = nullptr;
      ag_bs_set_form(c);
      ag_bs_find_ctype(c);
    }
    return c;
  }
  AG_SPLINE *d = ag_bs_copy(s, nullptr, nullptr);
  if (!d) return nullptr;
  ag_db_mmbox(&d->box, d->dim);
  difference(d);
  d->next = d->prev = nullptr;
  d->ctype = 0;
  d->node = d->node0;
  ag_bs_set_form(d);
  ag_bs_find_ctype(d);
  d->node = d->node0;
  return d;
}
