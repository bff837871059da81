/* ag_bs_fn_zeros.cpp: every zero of a scalar spline function (the first
 * coordinate of a spline, rational or not): isolated zeros with their
 * order and the signs on both sides, and stretches on which the function
 * vanishes within a tolerance.  Spans are classified by their control
 * values first; only spans that may change sign are solved as Bezier
 * pieces. */
#include <math.h>

#include "ag/ag.h"
#include "ag_fn_run.h"

namespace {

/* The zero finder's state while it walks one function. */
struct Walk {
  AG_SPLINE *F;       // one-dimensional copy, homogeneous when rational
  double tol;         // band within which the function counts as 0
  AG_FN_ZERO *head;   // first record
  AG_FN_ZERO *last;   // last record
  bool failed;        // a record or a span could not be had
};

/* The function value of a stored control value of F. */
inline double value_of(const AG_SPLINE *F, const double *Pw) {
  return F->rat ? Pw[0] / Pw[1] : Pw[0];
}

inline int sign_of(double v) { return v > 0.0 ? 1 : -1; }

/* The start node of the non-empty span holding t: the span starting at
 * the largest knot at or below t, the last span for t at the end. */
AG_CNODE *span_of(AG_SPLINE *F, double t) {
  AG_CNODE *X = ag_fn_run_last(F->node0);
  const double end = *F->noden->t;
  for (;;) {
    AG_CNODE *Y = X->next;
    if (!Y || *Y->t >= end || *Y->t > t) return X;
    X = ag_fn_run_last(Y);
  }
}

/* First and second derivative of F at t on the span starting at X; false
 * when they cannot be evaluated. */
bool derivs(AG_SPLINE *F, AG_CNODE *X, double t, double *d1, double *d2) {
  double P[1];
  F->node = X;
  return ag_eval_bs_d2(t, F, P, d1, d2) == 0;
}

/* The signs of F on both sides of a zero at t from the derivatives on
 * the span at X: f ~ f'(t) dt, or f''(t) dt^2 / 2 where f' is 0. */
void side_signs(AG_SPLINE *F, AG_CNODE *X, double t, int *before, int *after) {
  double d1 = 0.0, d2 = 0.0;
  if (!derivs(F, X, t, &d1, &d2)) d1 = d2 = 0.0;
  if (d1 != 0.0) {
    *before = -sign_of(d1);
    *after = sign_of(d1);
  } else if (d2 != 0.0) {
    *before = *after = sign_of(d2);
  } else {
    *before = *after = AG_FN_SIGN_UNKNOWN;
  }
}

/* Appends a record; null (and the walk failed) when it cannot be had. */
AG_FN_ZERO *add(Walk &w, double t, int where, int isolated, int order) {
  AG_FN_ZERO *rec = ag_fn_zero_rec_new(w.last);
  if (!rec) {
    w.failed = true;
    return nullptr;
  }
  if (!w.head) w.head = rec;
  w.last = rec;
  rec->t = t;
  rec->where = where;
  rec->isolated = isolated;
  rec->order = order;
  return rec;
}

/* A zero stretch over [t0, t1]: a start and an end record.  An isolated
 * zero just recorded at t0 (a touch seen from the span before) becomes
 * the stretch's start. */
void add_stretch(Walk &w, double t0, int w0, double t1, int w1) {
  if (w.last && w.last->isolated && w.last->t == t0) {
    AG_FN_ZERO *touch = w.last;
    w.last = touch->prev;
    if (w.last) w.last->next = nullptr;
    if (w.head == touch) w.head = nullptr;
    ag_mem_free(&touch);
  }
  if (add(w, t0, w0, 0, 2)) add(w, t1, w1, 0, 2);
}

/* An isolated zero at t, unless the last record already holds t: then
 * that record keeps its side before and takes this one's side after (a
 * root at a knot found from both spans). */
void add_isolated(Walk &w, double t, int where, int before, int after) {
  if (w.last && w.last->t == t) {
    if (w.last->isolated && after != AG_FN_SIGN_UNKNOWN) w.last->sign_after = after;
    return;
  }
  AG_FN_ZERO *rec = add(w, t, where, 1, 0);
  if (!rec) return;
  rec->sign_before = before;
  rec->sign_after = after;
}

/* The non-empty span that ends where the one at X starts, or X itself
 * at the domain's start. */
AG_CNODE *span_before(AG_SPLINE *F, AG_CNODE *X) {
  if (X->t == F->node0->t) return X;
  AG_CNODE *Y = X;
  while (Y->prev && Y->prev->t == Y->t) Y = Y->prev;
  return Y->prev ? Y->prev : X;
}

/* A span whose control values all have one sign: zeros only where it
 * touches 0 at an end knot. */
void one_signed(Walk &w, AG_CNODE *X, AG_CNODE *Xn, int sign) {
  AG_SPLINE *F = w.F;
  double v;
  const double t0 = *X->t, t1 = *Xn->t;
  // Start knot: the span's side is after.
  if (w.last && w.last->t == t0) {
    if (w.last->isolated) w.last->sign_after = sign;
  } else {
    F->node = X;
    if (ag_eval_bs_side(t0, F, &v) == 0 && fabs(v) <= w.tol) {
      int before, after;
      side_signs(F, span_before(F, X), t0, &before, &after);
      add_isolated(w, t0, X == F->node0 ? AG_FN_AT_START : AG_FN_AT_SPAN_START, before, sign);
    }
  }
  F->node = X;
  if (ag_eval_bs_side(t1, F, &v) == 0 && fabs(v) <= w.tol) {
    int before, after;
    AG_CNODE *right = Xn == F->noden ? X : ag_fn_run_last(Xn);
    side_signs(F, right, t1, &before, &after);
    add_isolated(w, t1, Xn == F->noden ? AG_FN_AT_END : AG_FN_AT_SPAN_END, sign, after);
  }
}

/* Solves one span's Bezier piece b[0..m] (numerator coefficients) and
 * records its roots. */
void solve_span(Walk &w, AG_CNODE *X, AG_CNODE *Xn, double *b, int m, double v0,
                double vn) {
  AG_SPLINE *F = w.F;
  const double t0 = *X->t, t1 = *Xn->t, e = (t1 - t0) * ag_mach_eps;
  double *roots = ag_bs_fn_zeros_roots();
  int n = m;
  const int count = ag_bs_fn_zeros_rec(b, &n, roots);
  if (count < 0) {
    w.failed = true;
    return;
  }
  int carried = 0;  // sign after the previous root
  for (int k = 0; k < count; k++) {
    const double s = roots[k];
    double t = t0 + s * (t1 - t0);
    int where = AG_FN_IN_SPAN;
    if (s <= 0.0 || t - t0 <= e) {
      t = t0;
      where = X == F->node0 ? AG_FN_AT_START : AG_FN_AT_SPAN_START;
    } else if (s >= 1.0 || t1 - t <= e) {
      t = t1;
      where = Xn == F->noden ? AG_FN_AT_END : AG_FN_AT_SPAN_END;
    }
    int before, after, b_at, a_at;
    side_signs(F, X, t, &b_at, &a_at);
    if (k > 0)
      before = carried;
    else if (t == t0)
      before = b_at;
    else
      before = sign_of(v0);
    if (k + 1 < count) {
      double mid, slope;
      ag_bez1_eval(0.5 * (s + roots[k + 1]), b, n, &mid, &slope);
      after = mid == 0.0 ? AG_FN_SIGN_UNKNOWN : sign_of(mid);
    } else if (t == t1) {
      after = a_at;
    } else {
      after = sign_of(vn);
    }
    carried = after;
    add_isolated(w, t, where, before, after);
  }
}

/* Zeros at the ends of a span whose values reach into the band from one
 * side only (side: the sign of that side). */
void ends_only(Walk &w, AG_CNODE *X, AG_CNODE *Xn, double v0, double vn, int side) {
  AG_SPLINE *F = w.F;
  int before, after;
  if (fabs(v0) <= w.tol) {
    side_signs(F, X, *X->t, &before, &after);
    add_isolated(w, *X->t, X == F->node0 ? AG_FN_AT_START : AG_FN_AT_SPAN_START, before,
                 side);
  }
  if (fabs(vn) <= w.tol) {
    side_signs(F, X, *Xn->t, &before, &after);
    add_isolated(w, *Xn->t, Xn == F->noden ? AG_FN_AT_END : AG_FN_AT_SPAN_END, side,
                 after);
  }
}

/* The one-dimensional copy of f's first coordinate (with its weight,
 * homogeneous), sharing f's knots. */
AG_SPLINE *scalar_copy(AG_SPLINE *f) {
  const int rat = f->rat ? -1 : 0;
  AG_SPLINE *F = ag_bld_bs_like(f, 1, nullptr, nullptr, 0, rat, 0, 0.0);
  if (!F) return nullptr;
  AG_CNODE *x = f->node0, *y = F->node0;
  for (int i = 0; i < f->m + f->n; i++, x = x->next, y = y->next) {
    const double wt = f->rat ? x->Pw[f->dim] : 1.0;
    y->Pw[0] = f->rat == 1 ? x->Pw[0] * wt : x->Pw[0];
    if (rat) y->Pw[1] = wt;
  }
  F->node = F->node0;
  return F;
}

/* Joins adjacent stretches (an end at a knot followed by a start there)
 * and fixes the orders of the isolated zeros. */
void finish(Walk &w) {
  AG_SPLINE *F = w.F;
  for (AG_FN_ZERO *r = w.head; r && r->next;) {
    AG_FN_ZERO *n = r->next;
    if (!r->isolated && r->where == AG_FN_AT_SPAN_END && !n->isolated &&
        n->where == AG_FN_AT_SPAN_START && n->t == r->t) {
      AG_FN_ZERO *after = n->next, *before = r->prev;
      if (before) before->next = after;
      if (after) after->prev = before;
      if (w.head == r) w.head = after;
      ag_mem_free(&r);
      ag_mem_free(&n);
      r = before ? before : after;
      continue;
    }
    r = n;
  }
  const double flat = ag_mach_eps_sqrt;
  for (AG_FN_ZERO *r = w.head; r; r = r->next) {
    if (r->order != 0) continue;
    double d1, d2;
    if (!derivs(F, span_of(F, r->t), r->t, &d1, &d2)) continue;
    if (fabs(d1) <= flat) r->order = fabs(d2) <= flat ? 2 : 1;
  }
}

}  // namespace

AG_FN_ZERO *ag_bs_fn_zeros(AG_SPLINE *f) {
  if (!f || !f->node0 || !f->noden || f->dim < 1) return nullptr;
  AG_MMBOX *box = ag_bs_box_calc(f);
  if (!box) return nullptr;
  const double lo = box->min[0], hi = box->max[0];
  const double range = hi - lo > 1.0 ? hi - lo : 1.0;
  Walk w = {nullptr, ag_mach_eps_sqrt * range, nullptr, nullptr, false};
  const double tol = w.tol;
  if (lo > tol || hi < -tol) return nullptr;
  const double start = *f->node0->t, end = *f->noden->t;
  if (lo >= -tol && hi <= tol) {
    add_stretch(w, start, AG_FN_AT_START, end, AG_FN_AT_END);
    if (w.failed) ag_free_dlist(&w.head);
    return w.head;
  }
  const int m = f->m;
  if (ag_bs_fn_zeros_work(m) != 0) return nullptr;
  w.F = scalar_copy(f);
  if (!w.F) return nullptr;
  AG_SPLINE *F = w.F;
  const bool single = ag_bs_is_bez(F) != 0;
  AG_SPLINE *B = nullptr;

  // Run counters over the m+1 control values acting on each span: primed
  // with the first m, then one more per span (zero-length ones too).
  int small = 0, nonneg = 0, nonpos = 0;
  AG_CNODE *ahead = F->node0;
  for (int i = 0; i < m; i++, ahead = ahead->next)
    ag_fn_sign_count(value_of(F, ahead->Pw), tol, &small, &nonneg, &nonpos);
  AG_CNODE *X = F->node0;
  for (int j = 0; j < F->n && !w.failed; j++, X = X->next, ahead = ahead->next) {
    ag_fn_sign_count(value_of(F, ahead->Pw), tol, &small, &nonneg, &nonpos);
    AG_CNODE *Xn = X->next;
    if (Xn->t == X->t || *Xn->t <= *X->t) continue;
    const int wstart = X == F->node0 ? AG_FN_AT_START : AG_FN_AT_SPAN_START;
    const int wend = Xn == F->noden ? AG_FN_AT_END : AG_FN_AT_SPAN_END;
    if (small > m) {
      add_stretch(w, *X->t, wstart, *Xn->t, wend);
      continue;
    }
    if (nonneg > m || nonpos > m) {
      one_signed(w, X, Xn, nonneg > m ? 1 : -1);
      continue;
    }
    // The span's Bezier piece: numerator coefficients and the box of its
    // function values.
    double *b = ag_bs_fn_zeros_coefs();
    AG_CNODE *P = F->node0;
    if (!single) {
      F->node = X;
      B = ag_bs_bez_span(F, B);
      if (!B) {
        w.failed = true;
        break;
      }
      P = B->node0;
    }
    double vmin = 0.0, vmax = 0.0, v0 = 0.0, vn = 0.0;
    bool inner_small = false;
    for (int i = 0; i <= m; i++, P = P->next) {
      b[i] = P->Pw[0];
      const double v = value_of(F, P->Pw);
      if (i == 0) vmin = vmax = v0 = v;
      vmin = v < vmin ? v : vmin;
      vmax = v > vmax ? v : vmax;
      if (i > 0 && i < m && fabs(v) <= tol) inner_small = true;
      vn = v;
    }
    if (vmin >= -tol && vmax <= tol)
      add_stretch(w, *X->t, wstart, *Xn->t, wend);
    else if (vmin > tol || vmax < -tol)
      continue;
    else if ((vmin < -tol && vmax > tol) || inner_small || single)
      solve_span(w, X, Xn, b, m, v0, vn);
    else
      ends_only(w, X, Xn, v0, vn, vmax > tol ? 1 : -1);
  }
  if (!w.failed) finish(w);
  ag_ret_bez(&B);
  ag_db_bs(&w.F);
  if (w.failed) ag_free_dlist(&w.head);
  return w.head;
}
