/* ag_bs_deg.cpp: editing the degree, weights and dimension of splines
 * without moving the curve: one-step degree elevation through polar
 * forms, weight normalisation, an added coordinate, and the small edits
 * of two splines' ends and knots that ruled and blended surfaces need
 * (snapping nearly equal knots, welding ends, comparing end legs). */
#include <math.h>

#include "ag_o_crv.h"

/* ------------------------------------------------------------------------
 * One-step degree elevation
 * ------------------------------------------------------------------------ */

/* The polar form of the degree-m polynomial of one span at the m
 * arguments x: de Boor's scheme on the span's m+1 control points Q (w
 * values each, overwritten) with the local knots L[0..2m-1] (the span is
 * [L[m-1], L[m]]); the result is left in Q[m]. */
static void polar_value(double **Q, const double *L, const double *x, int m, int w) {
  for (int r = 1; r <= m; r++) {
    for (int i = m; i >= r; i--) {
      const double lo = L[i - 1], hi = L[i + m - r], d = hi - lo;
      if (d <= ag_mach_eps) continue;
      const double a = (x[r - 1] - lo) / d;
      for (int c = 0; c < w; c++) Q[i][c] = (1.0 - a) * Q[i - 1][c] + a * Q[i][c];
    }
  }
}

/* Work arrays of the elevation, freed together. */
struct RaiseWork {
  double *U = nullptr;   // old node knots
  double *V = nullptr;   // new node knots
  double *P = nullptr;   // old control points, homogeneous, w each
  double *R = nullptr;   // new control points
  double *Q = nullptr;   // de Boor points, (m + 1) w
  double **q = nullptr;  // rows of Q
  double *x = nullptr;   // polar arguments
  ~RaiseWork() {
    ag_mem_free(&U);
    ag_mem_free(&V);
    ag_mem_free(&P);
    ag_mem_free(&R);
    ag_mem_free(&Q);
    ag_mem_free(&q);
    ag_mem_free(&x);
  }
};

template <typename T>
static bool alloc(T **p, size_t count) {
  *p = (T *)ag_mem_alloc((count ? count : 1) * sizeof(T));
  return *p != nullptr;
}

/* The new control point j of degree p = m + 1: the average of the old
 * polar values at the p arguments V[j..j+m] leaving each out in turn,
 * taken on a non-empty old span inside the new point's support. */
static bool raised_point(const AG_SPLINE *bs, RaiseWork &w, int j, int n_new, int width,
                         double *out) {
  const int m = bs->m, p = m + 1;
  int span = -1;
  const int lo = j - 1 > p - 1 ? j - 1 : p - 1;
  const int hi = j + p - 1 < p + n_new - 2 ? j + p - 1 : p + n_new - 2;
  for (int i = lo; i <= hi && span < 0; i++)
    if (w.V[i] < w.V[i + 1]) span = i;
  if (span < 0) return false;
  // The same interval among the old spans.
  int k = -1;
  for (int i = m - 1; i <= m + bs->n - 2 && k < 0; i++)
    if (w.U[i] == w.V[span] && w.U[i + 1] > w.U[i]) k = i;
  if (k < 0) return false;
  const int first = k - (m - 1);  // the span's first control point
  ag_v_set_zero(out, width);
  for (int leave = 0; leave <= m; leave++) {
    for (int i = 0, a = 0; i <= m; i++)
      if (i != leave) w.x[a++] = w.V[j + i];
    for (int i = 0; i <= m; i++) ag_v_copy(w.P + (size_t)(first + i) * width, w.q[i], width);
    polar_value(w.q, w.U + (k - m + 1), w.x, m, width);
    ag_v_inc_s(1.0 / (m + 1), w.q[m], out, width);
  }
  return true;
}

/* Gives the nodes of bs the knot values V with runs shared. */
static bool set_knots(AG_SPLINE *bs, const double *V) {
  int i = 0;
  for (AG_CNODE *x = ag_bs_first_node(bs); x; x = x->next, i++) {
    if (x->prev && V[i] == V[i - 1]) {
      x->t = x->prev->t;
    } else {
      if (!(x->t = (double *)ag_mem_alloc(sizeof(double)))) return false;
      *x->t = V[i];
    }
  }
  return true;
}

AG_SPLINE *ag_bs_raise_degree(const AG_SPLINE *bs) {
  if (!bs || !bs->node0 || !bs->noden || bs->m < 1 || bs->n < 1) return nullptr;
  const int m = bs->m, n = bs->n, dim = bs->dim;
  const int width = bs->rat ? dim + 1 : dim;
  const int count = 2 * m + n - 1;
  RaiseWork w;
  if (!alloc(&w.U, count) || !alloc(&w.P, (size_t)(m + n) * width)) return nullptr;
  int runs = 0, i = 0;
  for (const AG_CNODE *x = ag_bs_first_node(bs); x && i < count; x = x->next, i++) {
    if (!x->t) return nullptr;
    w.U[i] = *x->t;
    if (!x->prev || x->prev->t != x->t) runs++;
  }
  if (i != count) return nullptr;
  i = 0;
  for (const AG_CNODE *x = bs->node0; x && i < m + n; x = x->next, i++) {
    if (!x->Pw) return nullptr;
    double *P = w.P + (size_t)i * width;
    ag_v_copy(x->Pw, P, width);
    if (bs->rat == 1) ag_v_euc_to_hom(x->Pw, P, dim);
  }
  if (i != m + n) return nullptr;
  // Every run gains one node.
  const int p = m + 1, n_new = n + runs - 2, count_new = count + runs;
  if (n_new < 1 || !alloc(&w.V, count_new) || !alloc(&w.R, (size_t)(p + n_new) * width) ||
      !alloc(&w.Q, (size_t)(m + 1) * width) || !alloc(&w.q, (size_t)m + 1) ||
      !alloc(&w.x, (size_t)m))
    return nullptr;
  for (int a = 0, b = 0; a < count; a++) {
    w.V[b++] = w.U[a];
    if (a + 1 == count || w.U[a + 1] != w.U[a]) w.V[b++] = w.U[a];
  }
  for (int r = 0; r <= m; r++) w.q[r] = w.Q + (size_t)r * width;
  for (int j = 0; j < p + n_new; j++)
    if (!raised_point(bs, w, j, n_new, width, w.R + (size_t)j * width)) return nullptr;
  AG_SPLINE *raised = ag_bld_bs(dim, nullptr, nullptr, 0, p, n_new, bs->rat, bs->form);
  if (!raised) return nullptr;
  if (!set_knots(raised, w.V)) {
    ag_db_bs(&raised);
    return nullptr;
  }
  i = 0;
  for (AG_CNODE *x = raised->node0; x; x = x->next, i++) {
    const double *R = w.R + (size_t)i * width;
    if (bs->rat == 1)
      ag_v_hom_to_euc(R, x->Pw, dim);
    else
      ag_v_copy(R, x->Pw, width);
  }
  raised->node = raised->node0;
  return raised;
}

/* ------------------------------------------------------------------------
 * Weights and dimension
 * ------------------------------------------------------------------------ */

void ag_bs_norm_weights(AG_SPLINE *bs) {
  if (!bs || !bs->rat || !bs->node0) return;
  const int d = bs->dim;
  double S = 0.0;
  for (const AG_CNODE *x = bs->node0; x; x = x->next) S += fabs(x->Pw[d]);
  if (!(S > 0.0)) return;
  const double f = (bs->m + bs->n) / S;
  for (AG_CNODE *x = bs->node0; x; x = x->next) {
    if (bs->rat == -1)
      ag_v_scale(f, x->Pw, x->Pw, d + 1);
    else
      x->Pw[d] *= f;
  }
  ag_bs_touch(bs);
}

/* Replaces *a (n doubles) by a new array of n + 1 with c inserted at
 * index at; false when it cannot be allocated (*a unchanged). */
static double *grown(const double *a, int n, int at, double c) {
  double *b = (double *)ag_mem_alloc(((size_t)n + 1) * sizeof(double));
  if (!b) return nullptr;
  for (int i = 0, j = 0; i <= n; i++) b[i] = i == at ? c : a[j++];
  return b;
}

int ag_bs_add_dim(AG_SPLINE *bs, double c) {
  if (!bs || !bs->node0) return -1;
  const int d = bs->dim, w = bs->rat ? d + 1 : d, count = bs->m + bs->n;
  double **made = (double **)ag_mem_zalloc(((size_t)count + 2) * sizeof(double *));
  if (!made) return -1;
  bool ok = true;
  int i = 0;
  for (AG_CNODE *x = bs->node0; x && ok; x = x->next, i++)
    ok = i < count && (made[i] = grown(x->Pw, w, d, c)) != nullptr;
  if (ok && bs->box) {
    ok = (made[count] = grown(bs->box->min, d, d, c)) != nullptr &&
         (made[count + 1] = grown(bs->box->max, d, d, c)) != nullptr;
  }
  if (!ok) {
    for (int k = 0; k < count + 2; k++) ag_mem_free(&made[k]);
    ag_mem_free(&made);
    return -1;
  }
  i = 0;
  for (AG_CNODE *x = bs->node0; x; x = x->next, i++) {
    ag_bs_free_pt(bs, &x->Pw);
    x->Pw = made[i];
  }
  ag_bs_pts_trim(bs);
  if (bs->box) {
    ag_mem_free(&bs->box->min);
    ag_mem_free(&bs->box->max);
    bs->box->min = made[count];
    bs->box->max = made[count + 1];
  }
  ag_mem_free(&made);
  ag_prop_free_all(&bs->prop);
  bs->dim = d + 1;
  ag_bs_span_index_drop(bs);
  return 0;
}

int ag_crv_add_dim(AG_CURVE *crv, double c) {
  if (!crv) return -1;
  AG_SPLINE *x = crv->bs0;
  for (int i = 0; x && i < crv->nbs; i++, x = x->next)
    if (ag_bs_add_dim(x, c) != 0) return -1;
  const int d = crv->dim;
  if (crv->box) {
    double *lo = grown(crv->box->min, d, d, c), *hi = lo ? grown(crv->box->max, d, d, c) : nullptr;
    if (!hi) {
      ag_mem_free(&lo);
      ag_db_mmbox(&crv->box, d);  // recomputed from the pieces when asked
    } else {
      ag_mem_free(&crv->box->min);
      ag_mem_free(&crv->box->max);
      crv->box->min = lo;
      crv->box->max = hi;
    }
  }
  crv->dim = d + 1;
  return 0;
}

/* ------------------------------------------------------------------------
 * Two splines' knots and ends
 * ------------------------------------------------------------------------ */

void ag_bs_meet_weighted(AG_SPLINE *a, double ta, AG_SPLINE *b, double tb) {
  if (!a || !b || !a->node0 || !b->node0 || !(ta + tb > ag_mach_eps)) return;
  const double w = tb / (ta + tb), tol = ta + tb;
  AG_CNODE *xa = a->node0, *xb = b->node0;
  for (;;) {
    const double ka = *xa->t, kb = *xb->t;
    const bool enda = xa == a->noden, endb = xb == b->noden;
    if (fabs(ka - kb) < tol) {
      if (ka > kb && !endb && *ag_bs_next_knot(b, xb)->t < ka) {
        xb = ag_bs_next_knot(b, xb);
      } else if (ka < kb && !enda && *ag_bs_next_knot(a, xa)->t < kb) {
        xa = ag_bs_next_knot(a, xa);
      } else {
        *xa->t = *xb->t = kb * (1.0 - w) + ka * w;
        if (enda || endb) break;
        xa = ag_bs_next_knot(a, xa);
        xb = ag_bs_next_knot(b, xb);
      }
    } else if (enda && endb) {
      break;
    } else if (enda) {
      xb = ag_bs_next_knot(b, xb);
    } else if (endb) {
      xa = ag_bs_next_knot(a, xa);
    } else if (fabs(*ag_bs_next_knot(a, xa)->t - kb) >= fabs(*ag_bs_next_knot(b, xb)->t - ka)) {
      xb = ag_bs_next_knot(b, xb);
    } else {
      xa = ag_bs_next_knot(a, xa);
    }
  }
  ag_bs_touch(a);
  ag_bs_touch(b);
}

void ag_bs_weld_ends(AG_SPLINE *a, AG_SPLINE *b) {
  if (!a || !b || !b->node0) return;
  double *pa = ag_bs_last_cp(a), *pb = b->node0->Pw;
  if (!pa || !pb) return;
  ag_v_mid(pa, pb, pa, a->dim);
  ag_v_copy(pa, pb, a->dim);
  ag_bs_touch(a);
  ag_bs_touch(b);
}

int ag_bs_legs_agree(const AG_SPLINE *a, const AG_SPLINE *b) {
  if (!a || !b || !b->node0 || !b->node0->next) return 1;
  const AG_CNODE *la = ag_bs_last_node(a);
  if (!la || !la->prev) return 1;
  double s = 0.0;
  for (int c = 0; c < b->dim; c++)
    s += (la->Pw[c] - la->prev->Pw[c]) * (b->node0->next->Pw[c] - b->node0->Pw[c]);
  return s > 0.0 ? 1 : 0;
}

/* ------------------------------------------------------------------------
 * Type and weight sign
 * ------------------------------------------------------------------------ */

void ag_bs_set_ctype(AG_SPLINE *bs) {
  if (!bs || !bs->node0 || !bs->noden) return;
  if (bs->form != 0) bs->form = ag_crv_form(bs, ag_zero_10, ag_zero_6);
  if (!bs->rat && bs->m == 1 && bs->n == 1) {
    bs->ctype = AG_LINE;
  } else {
    bs->ctype = 0;
    bs->ctype = ag_bs_is_bez(bs) ? AG_BEZIER : 0;
  }
  if (bs->rat) {
    // The weight of the homogeneous point at the start decides the sign.
    const int d = bs->dim;
    double H[AG_BS_MAX_DIM + 1];
    AG_CPOINT point = {nullptr, nullptr, H};
    bs->node = bs->node0;
    if (d <= AG_BS_MAX_DIM && ag_eval_bs_homog(ag_bs_t0(bs), 0, bs, &point) == 0 && H[d] < 0.0) {
      for (AG_CNODE *x = bs->node0; x; x = x->next) {
        if (bs->rat == -1)
          ag_v_neg(x->Pw, x->Pw, d + 1);
        else
          x->Pw[d] = -x->Pw[d];
      }
    }
  }
  if (bs->box) ag_bs_touch(bs);
  bs->node = bs->node0;
}

/* ------------------------------------------------------------------------
 * De Casteljau on one span's control points
 * ------------------------------------------------------------------------ */

/* The m+1 control-point arrays from node0; false when the list is short. */
static bool span_points(AG_SPLINE *bs, double **P) {
  AG_CNODE *x = bs->node0;
  for (int i = 0; i <= bs->m; i++, x = x->next) {
    if (!x || !x->Pw) return false;
    P[i] = x->Pw;
  }
  return true;
}

/* Control points of a one-span spline up to this degree are handled. */
#define AG_CASTELJAU_MAX_DEGREE AG_BS_MAX_DEGREE

void ag_bs_fix_start_cps(AG_SPLINE *bs, double s) {
  double *P[AG_CASTELJAU_MAX_DEGREE + 1];
  if (!bs || bs->m > AG_CASTELJAU_MAX_DEGREE || !span_points(bs, P)) return;
  const int m = bs->m, w = bs->rat ? bs->dim + 1 : bs->dim;
  for (int level = 1; level <= m; level++)
    for (int i = 0; i <= m - level; i++) ag_v_comb(s, P[i + 1], 1.0 - s, P[i], P[i], w);
  ag_bs_touch(bs);
}

void ag_bs_fix_end_cps(AG_SPLINE *bs, double s) {
  double *P[AG_CASTELJAU_MAX_DEGREE + 1];
  if (!bs || bs->m > AG_CASTELJAU_MAX_DEGREE || !span_points(bs, P)) return;
  const int m = bs->m, w = bs->rat ? bs->dim + 1 : bs->dim;
  for (int level = 1; level <= m; level++)
    for (int j = m; j >= level; j--) ag_v_comb(s, P[j], 1.0 - s, P[j - 1], P[j], w);
  ag_bs_touch(bs);
}
