/* ag_cub_bez.cpp: one-span cubic Beziers (rational from four control
 * points and two weights; polynomial with equal control-polygon legs from
 * end points and tangents) and the least-squares fit of a spline's free
 * control points to points given at parameters. */
#include <math.h>

#include "ag_work.h"

// Builds one-span cubics as new splines and refits the free control points of an existing one in
// place. The two builders return null on bad input or a failed allocation, while the fit reports
// through status. The fit assembles banded normal equations in work arrays and writes control
// points only after the solve succeeds. Each function calls ag_bs_changed once its control points
// are written.
AG_SPLINE *ag_bld_cub_bez(const double *P0, const double *P1, const double *P2,
                          const double *P3, double w1, double w2, double t0, double t1,
                          int dim) {
  if (!P0 || !P1 || !P2 || !P3 || dim < 1) return nullptr;
  AG_SPLINE *bs = ag_bld_bs(dim, nullptr, nullptr, 0, 3, 1, 1, 0);
  if (!bs) return nullptr;
  if (ag_set_node0(bs, t0, P0, 1.0) != 0 || ag_set_node_next(bs, &t1, P1, w1) != 0 ||
      ag_set_node_next(bs, nullptr, P2, w2) != 0 ||
      ag_set_node_next(bs, nullptr, P3, 1.0) != 0) {
    ag_db_bs(&bs);
    return nullptr;
  }
  bs->node = bs->node0;
  ag_bs_set_form(bs);
  ag_bs_changed(bs);
  return bs;
}

// With unit tangents the end legs have length r and the middle leg is d + r a up to sign, so |d +
// r a| = r gives a quadratic in r. For P0 = (0,0), P1 = (3,0) and both tangents (1,0) it is 3r^2 -
// 12r + 9 = 0, with roots 1 and 3.
AG_SPLINE *ag_bez_cub_eq_legs(const double *P0, const double *T0, const double *P1,
                              const double *T1, int dim) {
  if (!P0 || !T0 || !P1 || !T1 || dim < 1) return nullptr;
  AG_WORK<double, 8> a((size_t)dim), d((size_t)dim);
  if (!a.ok() || !d.ok()) return nullptr;
  ag_v_add(T0, T1, a.p, dim);
  ag_v_sub(P0, P1, d.p, dim);
  // r makes the middle leg as long as the two end legs.
  double roots[2];
  const int k = ag_quad_roots(ag_v_len2(a.p, dim) - 1.0, 2.0 * ag_v_dot(d.p, a.p, dim),
                              ag_v_len2(d.p, dim), roots);
  if (k < 1) return nullptr;
  double r = roots[0];
  // The smaller non-negative root wins: 1 spaces the points at 0, 1, 2, 3, while 3 would fold them
  // to 0, 3, 0, 3.
  if (k == 2) {
    if (roots[0] < 0.0) r = roots[1];
    else if (roots[1] >= 0.0 && roots[1] < r) r = roots[1];
  }
  // Written negated so that a NaN root is refused along with zero and negative ones.
  if (!(r > 0.0)) return nullptr;
  AG_SPLINE *bs = ag_get_bez(3, 0, AG_BEZIER, dim);
  if (!bs) return nullptr;
  AG_CNODE *x = bs->node0;
  ag_v_copy(P0, x->Pw, dim);
  ag_v_add_s(P0, r, T0, x->next->Pw, dim);
  ag_v_sub_s(P1, r, T1, x->next->next->Pw, dim);
  ag_v_copy(P1, x->next->next->next->Pw, dim);
  ag_bs_changed(bs);
  return bs;
}

void ag_bs_fit_at_t(AG_SPLINE *bs, int n, const double *t, double *const *P, int nfix0,
                    int nfix1, int *status) {
  *status = 0;
  if (!bs || !bs->node0 || n < 0 || (n > 0 && (!t || !P))) return;
  const int m = bs->m, dim = bs->dim, spans = bs->n, K = m + spans;
  // The band is checked before anything is touched.
  if (m > AG_FIT_MAX_BAND) {
    *status = 1;
    return;
  }
  const int free0 = nfix0 < 0 ? 0 : nfix0, free1 = K - (nfix1 < 0 ? 0 : nfix1);
  const int band = 2 * m + 1;
  AG_WORK<double, 64> knot_work((size_t)(2 * m + spans - 1));
  AG_WORK<double, 256> diag_work((size_t)band * K), rhs_work((size_t)K * dim);
  AG_WORK<double *, 64> diags((size_t)band), rhs((size_t)K), cps((size_t)K);
  AG_WORK<double, 24> N((size_t)m + 1);
  if (!knot_work.ok() || !diag_work.ok() || !rhs_work.ok() || !diags.ok() || !rhs.ok() ||
      !cps.ok() || !N.ok()) {
    *status = 3;
    return;
  }
  // Shifted so that knots[i] starts span i; the m - 1 knots before it sit at negative indices.
  double *knots = knot_work.p + (m - 1);
  ag_bs_knots_to_array(bs, knots);
  ag_v_set_zero(diag_work.p, band * K);
  for (int d = 0; d < band; d++) diags[d] = diag_work.p + (size_t)d * K;
  AG_CNODE *x = bs->node0;
  for (int i = 0; i < K; i++, x = x->next) {
    cps[i] = x->Pw;
    rhs[i] = rhs_work.p + (size_t)i * dim;
    // A fixed row keeps its own point as right side and later gets a unit diagonal, so the solve
    // reproduces it while free rows still couple to it.
    if (i >= free0 && i < free1) ag_v_set_zero(rhs[i], dim);
    else ag_v_copy(x->Pw, rhs[i], dim);
  }
  double **D = diags.p + m;  // D[off][row]: the element (row, row + off)
  int span = 0;
  for (int p = 0; p < n; p++) {
    // The span carries over from the previous point, so parameters may come in any order, and
    // those outside the knots use the first or last span.
    const double tp = t[p];
    while (span > 0 && tp < knots[span]) span--;
    while (span < spans - 1 && tp >= knots[span + 1]) span++;
    ag_bs_basis_d(&knots[span], m, tp, N.p, 0);
    for (int k = 0; k <= m; k++) {
      const int row = span + k;
      if (N[k] <= AG_FIT_BASIS_MIN || row < free0 || row >= free1) continue;
      ag_v_inc_s(N[k], P[p], rhs[row], dim);
      for (int j = 0; j <= m; j++) D[j - k][row] += N[k] * N[j];
    }
  }
  for (int i = 0; i < K; i++)
    if (i < free0 || i >= free1) D[0][i] = 1.0;
  // Solved apart from the spline, so that a failed solve changes nothing.
  int st = 0;
  ag_band_solve(K, diags.p, m, m, rhs.p, dim, &st);
  if (st != 0) {
    *status = 2;
    return;
  }
  for (int i = free0; i < free1; i++) ag_v_copy(rhs[i], cps[i], dim);
  ag_bs_changed(bs);
}
