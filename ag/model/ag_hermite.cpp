/* ag_hermite.cpp: Hermite splines of odd degree through points and their
 * derivatives, and the bicubic re-approximation of a surface from its
 * points, partials and twists on a uniform grid (cubic Hermite along u,
 * then along v over the control points).  Not a fit within a tolerance:
 * the result interpolates the grid and nothing more. */
#include "ag/ag.h"
#include "ag/ag_hermite.h"
#include "ag_work.h"

/* Node (i, j) of a point grid: column i of row j. */
static AG_SPOINT *herm_node(const AG_SP_ARRAY *g, int i, int j) {
  AG_SPOINT *x = g->sp1;
  for (int k = 0; k < j && x; k++) x = x->vnext;
  for (int k = 0; k < i && x; k++) x = x->unext;
  return x;
}

/* Whether the grid holds at least nu by nv points of dimension dim. */
static bool herm_grid_ok(const AG_SP_ARRAY *g, int nu, int nv, int dim) {
  return g && g->sp1 && g->nu >= nu && g->nv >= nv && g->dim == dim;
}

AG_SPLINE *ag_bld_hermite_bs(int n, int k, int dim, const double *t, const AG_SP_ARRAY *data) {
  if (n < 2 || k < 0 || dim < 1 || !t || !herm_grid_ok(data, k + 1, n, dim)) return nullptr;
  for (int i = 0; i + 1 < n; i++)
    if (!(t[i] < t[i + 1])) return nullptr;
  const int d = 2 * k + 1, spans = (n - 2) * (k + 1) + 1;
  AG_SPLINE *bs = ag_bld_bs(dim, nullptr, nullptr, 0, d, spans, 0, 0);
  if (!bs) return nullptr;
  AG_WORK<double, 16> P((size_t)dim);
  AG_WORK<double, 64> c((size_t)((k + 1) * (k + 1)));
  if (!P.ok() || !c.ok()) {
    ag_db_bs(&bs);
    return nullptr;
  }
  int r = 0, node = 0;
  for (int i = 0; i < n && r == 0; i++) {
    const double hm = i > 0 ? t[i - 1] - t[i] : 0.0, hp = i + 1 < n ? t[i + 1] - t[i] : 0.0;
    AG_SPOINT *row = herm_node(data, 0, i);
    for (int j = 0; j <= k && r == 0; j++) {
      // c(a, b) over a = 0..k-j, b = 0..j by the two recurrences.
      const auto C = [&](int a, int b) -> double & { return c.p[a * (k + 1) + b]; };
      C(0, 0) = 1.0;
      for (int a = 0; a < k - j; a++) C(a + 1, 0) = C(a, 0) * (k - a - j) * hm / ((d - a) * (a + 1.0));
      for (int a = 0; a <= k - j; a++)
        for (int b = 0; b < j; b++) C(a, b + 1) = C(a, b) * (j - b) * hp / ((d - a - b) * (b + 1.0));
      ag_v_set_zero(P.p, dim);
      for (int a = 0; a <= k - j; a++)
        for (int b = 0; b <= j; b++) {
          AG_SPOINT *D = row;
          for (int s = 0; s < a + b && D; s++) D = D->unext;
          if (!D || !D->P) {
            r = -1;
            break;
          }
          ag_v_inc_s(C(a, b), D->P, P.p, dim);
        }
      if (r) break;
      // The knot of this control point's node: t[0] on node0; node m >= 1
      // lies on t[i] with i = 1 + (m - 1) / (k + 1), at most n - 1, and opens
      // that knot when i changes (interior knots k + 1 times, the last to
      // the end).
      if (node == 0) {
        r = ag_set_node0(bs, t[0], P.p, 1.0);
      } else {
        const auto knot_of = [k, n](int m) {
          const int i = 1 + (m - 1) / (k + 1);
          return i < n - 1 ? i : n - 1;
        };
        const bool opens = node == 1 || knot_of(node) != knot_of(node - 1);
        r = ag_set_node_next(bs, opens ? &t[knot_of(node)] : nullptr, P.p, 1.0);
      }
      node++;
    }
  }
  if (r != 0) {
    ag_db_bs(&bs);
    return nullptr;
  }
  bs->node = bs->node0;
  ag_bs_changed(bs);
  return bs;
}

/* Copies the control point c of bs into node (l, i) of the work grid. */
static void herm_put(AG_SP_ARRAY *w, int l, int i, const double *P, int dim) {
  ag_v_copy(P, herm_node(w, l, i)->P, dim);
}

/* The control points of a spline from node0, in order. */
static double *herm_cp(AG_SPLINE *bs, int c) {
  AG_CNODE *x = bs->node0;
  for (int k = 0; k < c && x; k++) x = x->next;
  return x ? x->Pw : nullptr;
}

static void herm_free_all(AG_SPLINE **list, int n) {
  if (!list) return;
  for (int i = 0; i < n; i++)
    if (list[i]) ag_db_bs(&list[i]);
}

AG_SURFACE *ag_srf_hermite_grid(const AG_SP_ARRAY *P, const AG_SP_ARRAY *Su,
                                const AG_SP_ARRAY *Sv, const AG_SP_ARRAY *Suv, const double *u,
                                const double *v, int nu, int nv, int dim, int *status) {
  int st = 0;
  if (status) *status = 0;
  if (!P || !u || !v || P->nu < 2 || P->nv < 2 || P->nu != nu || P->nv != nv || P->dim != dim ||
      !herm_grid_ok(P, nu, nv, dim) || !herm_grid_ok(Su, nu, nv, dim) ||
      !herm_grid_ok(Sv, nu, nv, dim) || !herm_grid_ok(Suv, nu, nv, dim)) {
    if (status) *status = 1;
    return nullptr;
  }
  const int K = 2 * nu;
  AG_WORK<AG_SPLINE *, 32> C((size_t)nv), E((size_t)nv), F((size_t)K);
  AG_SP_ARRAY *w = ag_bld_spa(2, nu, dim);
  AG_SURFACE *srf = nullptr;
  if (!C.ok() || !E.ok() || !F.ok() || !w) st = 3;
  if (C.ok()) for (int j = 0; j < nv; j++) C.p[j] = nullptr;
  if (E.ok()) for (int j = 0; j < nv; j++) E.p[j] = nullptr;
  if (F.ok()) for (int c = 0; c < K; c++) F.p[c] = nullptr;
  // Along u: the points with their u partials, the v partials with the
  // twists.
  for (int j = 0; j < nv && !st; j++) {
    for (int pass = 0; pass < 2 && !st; pass++) {
      const AG_SP_ARRAY *a = pass ? Sv : P, *b = pass ? Suv : Su;
      for (int i = 0; i < nu; i++) {
        herm_put(w, 0, i, herm_node(a, i, j)->P, dim);
        herm_put(w, 1, i, herm_node(b, i, j)->P, dim);
      }
      AG_SPLINE *s = ag_bld_hermite_bs(nu, 1, dim, u, w);
      if (!s) st = 2;
      (pass ? E.p : C.p)[j] = s;
    }
  }
  if (!st && nv != nu) {
    ag_db_spa(&w);
    w = ag_bld_spa(2, nv, dim);
    if (!w) st = 3;
  }
  // Along v over each control point of the u splines.
  for (int c = 0; c < K && !st; c++) {
    for (int j = 0; j < nv; j++) {
      const double *a = herm_cp(C.p[j], c), *b = herm_cp(E.p[j], c);
      if (!a || !b) {
        st = 2;
        break;
      }
      herm_put(w, 0, j, a, dim);
      herm_put(w, 1, j, b, dim);
    }
    if (st) break;
    F.p[c] = ag_bld_hermite_bs(nv, 1, dim, v, w);
    if (!F.p[c]) st = 2;
  }
  if (!st) {
    srf = ag_bld_srf_kn2bs(dim, C.p[0], F.p[0]);
    if (!srf) st = 3;
  }
  if (srf) {
    AG_SNODE *col = srf->node0;
    for (int c = 0; c < K && col; c++, col = col->unext) {
      AG_SNODE *x = col;
      AG_CNODE *y = F.p[c]->node0;
      for (; x && y; x = x->vnext, y = y->next) ag_v_copy(y->Pw, x->Pw, dim);
    }
    ag_srf_set_sing(srf);
    ag_srf_set_props(srf);
    ag_srf_box(srf);
  }
  if (C.ok()) herm_free_all(C.p, nv);
  if (E.ok()) herm_free_all(E.p, nv);
  if (F.ok()) herm_free_all(F.p, K);
  if (w) ag_db_spa(&w);
  if (status) *status = st;
  return st ? nullptr : srf;
}

int ag_srf_sample_grid(AG_SURFACE *srf, int nu, int nv, double *u, double *v, AG_SP_ARRAY *P,
                       AG_SP_ARRAY *Su, AG_SP_ARRAY *Sv, AG_SP_ARRAY *Suv) {
  if (!srf || srf->dim != 3 || !srf->node0 || !srf->noden || nu < 2 || nv < 2 || !u || !v ||
      !herm_grid_ok(P, nu, nv, 3) || !herm_grid_ok(Su, nu, nv, 3) || !herm_grid_ok(Sv, nu, nv, 3) ||
      !herm_grid_ok(Suv, nu, nv, 3))
    return 1;
  const double u0 = *srf->node0->u, u1 = *srf->noden->u, v0 = *srf->node0->v, v1 = *srf->noden->v;
  for (int i = 0; i < nu; i++) u[i] = u0 + (double)i / (nu - 1) * (u1 - u0);
  for (int j = 0; j < nv; j++) v[j] = v0 + (double)j / (nv - 1) * (v1 - v0);
  for (int i = 0; i < nu; i++)
    for (int j = 0; j < nv; j++) {
      double Suu[3], Svv[3];
      if (ag_eval2_2(u[i], v[j], srf, herm_node(P, i, j)->P, herm_node(Su, i, j)->P,
                     herm_node(Sv, i, j)->P, Suu, herm_node(Suv, i, j)->P, Svv) < 0)
        return 1;
    }
  return 0;
}

AG_SURFACE *ag_srf_bicubic_approx(AG_SURFACE *srf, int nu, int nv) {
  if (!srf || srf->dim != 3 || nu < 2 || nv < 2) return nullptr;
  AG_SP_ARRAY *g[4];
  for (int k = 0; k < 4; k++) g[k] = ag_bld_spa(nu, nv, 3);
  AG_WORK<double, 32> u((size_t)nu), v((size_t)nv);
  AG_SURFACE *out = nullptr;
  if (g[0] && g[1] && g[2] && g[3] && u.ok() && v.ok() &&
      ag_srf_sample_grid(srf, nu, nv, u.p, v.p, g[0], g[1], g[2], g[3]) == 0) {
    int st = 0;
    out = ag_srf_hermite_grid(g[0], g[1], g[2], g[3], u.p, v.p, nu, nv, 3, &st);
  }
  for (int k = 0; k < 4; k++)
    if (g[k]) ag_db_spa(&g[k]);
  return out;
}
