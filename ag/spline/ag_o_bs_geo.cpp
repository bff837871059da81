/* ag_o_bs_geo.cpp: the parameter slots of AG_SPLINE: dimension, domain,
 * knot spans and values, parameter location, and the evaluation slot that
 * chooses the span and the side at knots before the de Boor core runs. */
#include <math.h>

#include "ag_bs_span.h"
#include "ag_o_bs.h"

static AG_SPLINE *Bs(AG_OB *ob) { return static_cast<AG_SPLINE *>(ob); }

int ag_bs_dim(AG_OB *ob) { return Bs(ob)->dim; }

int ag_bs_domain(AG_OB *ob, double *domain) {
  const AG_SPLINE *bs = Bs(ob);
  if (bs->ctype == AG_POWER01 || bs->ctype == AG_BEZIER01) {
    domain[0] = 0.0;
    domain[1] = 1.0;
    return 0;
  }
  if (!bs->node0 || !bs->noden || !bs->node0->t || !bs->noden->t) return -1;
  domain[0] = *bs->node0->t;
  domain[1] = *bs->noden->t;
  return 0;
}

int ag_bs_nknots(AG_OB *ob) {
  const AG_SPLINE *bs = Bs(ob);
  if (bs->n < 3) return bs->n;
  int shared = 0;
  for (const AG_CNODE *x = bs->node0->next; x && x->next && x->next != bs->noden; x = x->next)
    if (x->next->t == x->t) shared++;
  return bs->n - shared;
}

int ag_bs_knots(AG_OB *ob, double *values) {
  const AG_SPLINE *bs = Bs(ob);
  if (!bs->node0 || !bs->noden) return 0;
  int count = 0;
  const double *last = nullptr;
  for (const AG_CNODE *x = bs->node0; x; x = x->next) {
    if (x->t != last) values[count++] = *x->t;
    last = x->t;
    if (x == bs->noden) break;
  }
  return count;
}

int ag_bs_param_locate(AG_OB *ob, double t) {
  if (Bs(ob)->form > 0) return 1;
  double dom[2];
  if (ag_bs_domain(ob, dom) < 0) return -1;
  const double t0 = dom[0], t1 = dom[1], tol = fabs((t0 - t1) * ag_zero_10);
  if (t < t0 - tol || t > t1 + tol) return 0;
  if ((t0 - tol <= t && t < t0) || (t1 < t && t <= t1 + tol)) return 3;
  if ((t0 <= t && t <= t0 + tol) || (t1 - tol <= t && t <= t1)) return 2;
  return 1;
}

/* The last node of the run before X's run: the start of the span that
 * ends where X's span starts. */
static AG_CNODE *previous_span(AG_CNODE *X) {
  while (X->prev && X->prev->t == X->t) X = X->prev;
  return X->prev;
}

/* The start of the span after X's: the last node of the run of X.next. */
static AG_CNODE *next_span(AG_CNODE *X) {
  X = X->next;
  while (X->next && X->next->t == X->t) X = X->next;
  return X;
}

static int eval_located(double t, AG_OB *ob, int side, int n, double **P);

int ag_bs_eval_slot(double t, AG_OB *ob, int side, int n, double **P) {
  AG_SPLINE *bs = Bs(ob);
  // Evaluation in order: t inside the span at the cursor, away from its
  // knots (so on no knot of the domain either, and the side does not
  // matter), on a spline whose domain is its knots'.
  if (const AG_CNODE *X = bs->node) {
    if (X->next && bs->node0 && bs->noden && bs->ctype != AG_POWER01 && bs->ctype != AG_BEZIER01) {
      const double a = *X->t, b = *X->next->t, t0 = *bs->node0->t, t1 = *bs->noden->t;
      const double e = (t1 - t0) * ag_mach_eps;
      if (a + e < t && t < b - e && t0 <= a && b <= t1)
        return ag_eval_bs_core(t, n, bs, P) < 0 ? -1 : 0;
    }
  }
  return eval_located(t, ob, side, n, P);
}

/* ag_bs_eval_slot for every other parameter: the span located, the side
 * taken at a knot.  Out of line, so that the usual case above saves no
 * registers. */
__attribute__((noinline)) static int eval_located(double t, AG_OB *ob, int side, int n,
                                                  double **P) {
  AG_SPLINE *bs = Bs(ob);
  double dom[2];
  if (ag_bs_domain(ob, dom) < 0 || bs->n < 1) return -1;
  const double t0 = dom[0], t1 = dom[1];
  const int closed = bs->form > 0;
  if (closed) ag_param_periodic(t0, t1, &t);
  AG_CNODE *const last = bs->noden->prev;  // start of the last span
  AG_CNODE *X = bs->node0;
  if (bs->n > 1) {
    const double k1 = *bs->node0->next->t, kl = *last->t;
    if (t >= kl) {
      X = last;
    } else if (t >= k1) {
      AG_CNODE *hint = bs->node ? bs->node : bs->node0;
      if (*hint->t < k1) hint = bs->node0;
      if (*hint->t >= kl) hint = last;
      X = ag_bs_span_find(bs, hint, t);
    }
  }
  // Is t on the span's start or end knot (to rounding of the domain)?
  const double e = (t1 - t0) * ag_mach_eps;
  int at_start = fabs(t - *X->t) <= e, at_end = !at_start && fabs(t - *X->next->t) <= e;
  if (at_start && X == bs->node0 && !closed) at_start = 0;
  if (at_end && X == last && !closed) at_end = 0;
  if (side >= 0 && at_end) {
    if (X == last) {
      X = bs->node0;
      t = t0;
    } else {
      X = next_span(X);
    }
    at_start = 1;
    at_end = 0;
  } else if (side < 0 && at_start) {
    if (X == bs->node0) {
      X = last;
      t = t1;
    } else {
      X = previous_span(X);
    }
    at_end = 1;
    at_start = 0;
  }
  // The multiplicity of the knot t lies on decides whether the derivatives
  // may differ there.
  int flag = 0;
  if (at_start || at_end) {
    const AG_CNODE *y = at_start ? X : X->next;
    int k = 1;
    if (at_start) {
      for (const AG_CNODE *z = y; z->prev && z->prev->t == y->t; z = z->prev) k++;
    } else {
      for (const AG_CNODE *z = y; z->next && z->next->t == y->t; z = z->next) k++;
    }
    flag = k - bs->m < bs->n ? 1 : 0;
  }
  bs->node = X;
  return ag_eval_bs_core(t, n, bs, P) < 0 ? -1 : flag;
}
