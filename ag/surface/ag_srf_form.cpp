/* ag_srf_form.cpp: the forms a surface's control points take: the span at
 * the cursor as a bi-Bezier patch (Boehm insertion of the span's ends),
 * power-basis coefficients of a one-span patch and back, homogeneous and
 * non-homogeneous rational storage, and weights of 1 for a polynomial
 * surface. */
#include "ag_o_srf.h"
#include "ag_work.h"

/* ------------------------------------------------------------------------
 * Homogeneous and rational storage
 * ------------------------------------------------------------------------ */

/* Calls fn on every control point of the net from node0. */
template <typename F>
static void each_point(AG_SURFACE *s, F fn) {
  for (AG_SNODE *row = s->node0; row; row = row->vnext)
    for (AG_SNODE *x = row; x; x = x->unext)
      if (x->Pw) fn(x->Pw);
}

void ag_srf_to_nonhomog(AG_SURFACE *srf) {
  if (!srf || (srf->ratu != -1 && srf->ratv != -1)) return;
  srf->ratu = -srf->ratu;
  srf->ratv = -srf->ratv;
  const int d = srf->dim;
  each_point(srf, [d](double *Pw) {
    const double w = Pw[d];
    if (w != 1.0 && w != 0.0)
      for (int c = 0; c < d; c++) Pw[c] /= w;
  });
  ag_srf_box(srf);
}

void ag_srf_to_homog(AG_SURFACE *srf) {
  if (!srf || (srf->ratu != 1 && srf->ratv != 1)) return;
  srf->ratu = -srf->ratu;
  srf->ratv = -srf->ratv;
  const int d = srf->dim;
  each_point(srf, [d](double *Pw) {
    const double w = Pw[d];
    if (w != 1.0)
      for (int c = 0; c < d; c++) Pw[c] *= w;
  });
}

int ag_srf_make_rat(AG_SURFACE *srf) {
  if (!srf || srf->ratu || srf->ratv) return 0;
  const int d = srf->dim;
  const size_t count = (size_t)(srf->nu + srf->mu) * (size_t)(srf->nv + srf->mv);
  // Every new point is allocated before any old one goes, so that a failed
  // allocation leaves the surface as it was.
  double **fresh = (double **)ag_mem_zalloc(count * sizeof(double *));
  if (!fresh) return -1;
  size_t k = 0;
  bool ok = true;
  each_point(srf, [&](double *) {
    if (ok && k < count && !(fresh[k++] = (double *)ag_mem_alloc((size_t)(d + 1) * sizeof(double))))
      ok = false;
  });
  if (!ok || k != count) {
    for (size_t i = 0; i < count; i++) ag_mem_free(&fresh[i]);
    ag_mem_free(&fresh);
    return -1;
  }
  k = 0;
  for (AG_SNODE *row = srf->node0; row; row = row->vnext)
    for (AG_SNODE *x = row; x; x = x->unext) {
      if (!x->Pw) continue;
      double *P = fresh[k++];
      ag_v_copy(x->Pw, P, d);
      P[d] = 1.0;
      ag_mem_free(&x->Pw);
      x->Pw = P;
      ag_srf_grid_changed();
    }
  ag_mem_free(&fresh);
  srf->ratu = srf->ratv = 1;
  return 0;
}

/* ------------------------------------------------------------------------
 * Power basis
 * ------------------------------------------------------------------------ */

/* The control point (i, j) of a one-span surface: i columns right and j
 * rows up from node0. */
static double *cp(AG_SURFACE *s, int i, int j) {
  AG_SNODE *x = ag_srf_walk(s->node0, i, j);
  return x ? x->Pw : nullptr;
}

/* A one-span net with all its (mu+1) x (mv+1) points and degrees the
 * binomial table serves. */
static bool patch_ok(AG_SURFACE *s) {
  if (!s || s->nu != 1 || s->nv != 1 || s->mu >= AG_BINOM_ROWS || s->mv >= AG_BINOM_ROWS)
    return false;
  for (int j = 0; j <= s->mv; j++)
    for (int i = 0; i <= s->mu; i++)
      if (!cp(s, i, j)) return false;
  return true;
}

AG_SURFACE *ag_srf_bez_to_pow(AG_SURFACE *srf) {
  if (!patch_ok(srf)) return nullptr;
  srf->stype = srf->stype == AG_BEZIER01 ? AG_POWER01 : AG_POWER;
  const int p = srf->mu, q = srf->mv, d = srf->dim, w = ag_srf_width(srf);
  // Power coefficients of a rational patch are homogeneous whatever the
  // flags say (the power evaluator reads them so).
  if ((srf->ratu || srf->ratv) && srf->ratu != -1 && srf->ratv != -1)
    each_point(srf, [d](double *Pw) {
      for (int c = 0; c < d; c++) Pw[c] *= Pw[d];
    });
  for (int j = 0; j <= q; j++)
    for (int k = 0; k < p; k++)
      for (int i = p; i >= k + 1; i--) ag_v_sub(cp(srf, i, j), cp(srf, i - 1, j), cp(srf, i, j), w);
  for (int i = 0; i <= p; i++)
    for (int k = 0; k < q; k++)
      for (int j = q; j >= k + 1; j--) ag_v_sub(cp(srf, i, j), cp(srf, i, j - 1), cp(srf, i, j), w);
  for (int j = 0; j <= q; j++)
    for (int i = 0; i <= p; i++) {
      const double b = (double)ag_binom_rows[p][i] * (double)ag_binom_rows[q][j];
      ag_v_scale(b, cp(srf, i, j), cp(srf, i, j), w);
    }
  return srf;
}

void ag_srf_scale_binom(AG_SURFACE *srf) {
  if (!patch_ok(srf)) return;
  const int p = srf->mu, q = srf->mv, w = ag_srf_width(srf);
  for (int j = 0; j <= q; j++)
    for (int i = 0; i <= p; i++) {
      const double b = (double)ag_binom_rows[p][i] * (double)ag_binom_rows[q][j];
      ag_v_scale(1.0 / b, cp(srf, i, j), cp(srf, i, j), w);
    }
}

void ag_srf_pow_to_bez(AG_SURFACE *srf) {
  if (!patch_ok(srf)) return;
  const int p = srf->mu, q = srf->mv, w = ag_srf_width(srf);
  // b(j) = sum over k <= j of B(j,k) / B(q,k) a(k): the division by
  // B(q,k) first, then the binomial sums from the top row down so that the
  // rows below are still unchanged when they are read.
  ag_srf_scale_binom(srf);
  for (int i = 0; i <= p; i++)
    for (int j = q; j >= 1; j--)
      for (int k = 0; k < j; k++)
        ag_v_add_s(cp(srf, i, j), (double)ag_binom_rows[j][k], cp(srf, i, k), cp(srf, i, j), w);
  for (int j = 0; j <= q; j++)
    for (int i = p; i >= 1; i--)
      for (int k = 0; k < i; k++)
        ag_v_add_s(cp(srf, i, j), (double)ag_binom_rows[i][k], cp(srf, k, j), cp(srf, i, j), w);
  srf->stype = AG_BEZIER;
  // The coefficients were homogeneous; a non-homogeneous patch gets its
  // Euclidean points back.
  if ((srf->ratu || srf->ratv) && srf->ratu != -1 && srf->ratv != -1) {
    const int d = srf->dim;
    each_point(srf, [d](double *Pw) {
      if (Pw[d] != 0.0 && Pw[d] != 1.0)
        for (int c = 0; c < d; c++) Pw[c] /= Pw[d];
    });
  }
}

/* ------------------------------------------------------------------------
 * The span at the cursor as a bi-Bezier patch
 * ------------------------------------------------------------------------ */

/* Extracts the Bezier points of one span from the p+1 points Q along one
 * direction by Boehm insertion.  K[0 .. 2p-1] are the span's knot
 * pointers t(k-p+1) .. t(k+p) (K[p-1] the start a, K[p] the end b).  end
 * nonzero inserts b until it has multiplicity p, else a. */
static void boehm(double **Q, const double *const *K, int p, int w, int end) {
  const double *A = K[p - 1], *B = K[p];
  const double a = *A, b = *B;
  if (end) {
    for (int r = p; r >= 1 && K[p - 1 + r] != B; r--)
      for (int jA = 0, jE = r, q = p; K[p - 1 + jE] != B; jA--, jE--, q--) {
        const double ka = *K[p - 1 + jA];
        const double alpha = (b - ka) / (*K[p - 1 + jE] - ka);
        ag_v_comb(1.0 - alpha, Q[q - 1], alpha, Q[q], Q[q], w);
      }
  } else {
    for (int l = -(p - 1); l <= 0 && K[p - 1 + l] != A; l++)
      for (int jA = l, q = 0; K[p - 1 + jA] != A; jA++, q++) {
        const double alpha = (b - a) / (b - *K[p - 1 + jA]);
        ag_v_comb(1.0 - alpha, Q[q + 1], alpha, Q[q], Q[q], w);
      }
  }
}

/* The 2p knot pointers around the span starting at X along one direction. */
static bool span_knots(const AG_SNODE *X, int along, int p, const double **K) {
  const AG_SNODE *x = X;
  for (int k = 0; k < p - 1; k++)
    if (!(x = ag_sn_prev(x, along))) return false;
  for (int k = 0; k < 2 * p; k++, x = ag_sn_next(x, along)) {
    if (!x) return false;
    K[k] = ag_sn_knot(x, along);
  }
  return true;
}

/* The pole flags of the patch of the span whose start knot is t in one
 * direction: the start side keeps its flag only on the first span, the
 * end side only on the last. */
static int span_pole(const AG_SURFACE *s, const double *t, int along) {
  const int pole = along ? s->poleu : s->polev;
  const double *first = ag_sn_knot(s->node0, along);
  const double *last = ag_sn_knot(ag_sn_prev(s->noden, along), along);
  return ((pole & 1) && t == first ? 1 : 0) | ((pole & 2) && t == last ? 2 : 0);
}

/* The (p+1) x (q+1) control points from X all exist. */
static bool block_ok(const AG_SNODE *X, int p, int q) {
  const AG_SNODE *row = X;
  for (int j = 0; j <= q; j++, row = row->vnext) {
    if (!row) return false;
    const AG_SNODE *x = row;
    for (int i = 0; i <= p; i++, x = x->unext)
      if (!x || !x->Pw) return false;
  }
  return true;
}

AG_SURFACE *ag_srf_span_bibez(AG_SURFACE *srf, AG_SURFACE *bez, int *status) {
  *status = 0;
  if (!srf || !srf->node0 || !srf->noden) return nullptr;
  if (srf->dim < 1) {
    *status = 1;
    return nullptr;
  }
  AG_SNODE *X = srf->node ? srf->node : srf->node0;
  if (!X->unext || !X->vnext || X->u == X->unext->u || X->v == X->vnext->v) return nullptr;
  const int p = srf->mu, q = srf->mv, w = ag_srf_width(srf);
  if (p >= AG_BINOM_ROWS || q >= AG_BINOM_ROWS) {
    *status = 1;
    return nullptr;
  }
  // A given patch must take the (p+1) x (q+1) points of this width.
  if (bez && (bez->mu != p || bez->mv != q || bez->nu != 1 || bez->nv != 1 ||
              ag_srf_width(bez) != w || !bez->node0 || !bez->noden)) {
    *status = 3;
    return nullptr;
  }
  const double *Ku[2 * AG_BINOM_ROWS], *Kv[2 * AG_BINOM_ROWS];
  if (!span_knots(X, 1, p, Ku) || !span_knots(X, 0, q, Kv) || !block_ok(X, p, q)) {
    *status = 3;
    return nullptr;
  }
  AG_SURFACE *made = nullptr;
  if (!bez && !(bez = made = ag_bld_bez_srf(srf->dim, 0, p, q, srf->ratu, srf->ratv, 0, 0))) {
    *status = 1;
    return nullptr;
  }
  bez->dim = srf->dim;
  bez->ratu = srf->ratu;
  bez->ratv = srf->ratv;
  bez->formu = srf->nu < 2 ? srf->formu : 0;
  bez->formv = srf->nv < 2 ? srf->formv : 0;
  bez->poleu = span_pole(srf, X->u, 1);
  bez->polev = span_pole(srf, X->v, 0);
  const int r = (srf->ratu == 1 || srf->ratv == 1) ? 1 : (srf->ratu == -1 || srf->ratv == -1) ? -1 : 0;
  if (bez->ratu == 1) bez->ratu = -1;
  if (bez->ratv == 1) bez->ratv = -1;
  *bez->node0->u = *X->u;
  *bez->node0->v = *X->v;
  *bez->noden->u = *X->unext->u;
  *bez->noden->v = *X->vnext->v;
  bez->node = bez->node0;
  // The block of points, homogeneous while the insertions run.
  AG_WORK<double *, 4 * AG_SRF_MAX_DEGREE> line((size_t)(p > q ? p : q) + 1);
  if (!line.ok()) {
    ag_db_srf(&made);
    *status = 1;
    return nullptr;
  }
  const int d = srf->dim;
  AG_SNODE *src_row = X, *dst_row = bez->node0;
  for (int j = 0; j <= q; j++, src_row = src_row->vnext, dst_row = dst_row->vnext) {
    AG_SNODE *a = src_row, *b = dst_row;
    for (int i = 0; i <= p; i++, a = a->unext, b = b->unext) {
      ag_v_copy(a->Pw, b->Pw, w);
      if (r == 1)
        for (int c = 0; c < d; c++) b->Pw[c] *= b->Pw[d];
    }
  }
  for (int pass = 0; pass < 4; pass++) {
    const int along = pass % 2 == 0, end = pass < 2;
    const int n = along ? p : q, lines = along ? q : p;
    for (int k = 0; k <= lines; k++) {
      AG_SNODE *x = ag_srf_walk(bez->node0, along ? 0 : k, along ? k : 0);
      for (int i = 0; i <= n; i++, x = ag_sn_next(x, along)) line[(size_t)i] = x->Pw;
      boehm(line.p, along ? Ku : Kv, n, w, end);
    }
  }
  // The special-surface property rides along to the patch, which then
  // evaluates exactly on its sub-domain.
  if (ag_srf_has_prop(srf)) ag_srf_copy_spec(srf, bez, 0);
  if (r == 1) ag_srf_to_nonhomog(bez);
  else if (r != -1) ag_srf_box(bez);
  return bez;
}
