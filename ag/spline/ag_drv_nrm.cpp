/* ag_drv_nrm.cpp: the partials of a surface's unit normal and of its
 * offset S + d n, by the Leibniz rule on Su x Sv, N . N, sqrt and the
 * quotient; and the first and second partials of the inverse of a plane
 * map.  Not here: the evaluators that fill the frames (ag_srf_eval). */
#include <math.h>

#include "ag/ag.h"

int ag_drv_in_triangle(int i, int j, int nu, int nv) {
  const int m = nu > nv ? nu : nv;
  return i >= 0 && j >= 0 && i <= nu && j <= nv && i + j <= m;
}

static bool orders_ok(int nu, int nv) {
  return nu >= 0 && nv >= 0 && nu <= AG_DRV_TABLE_MAX && nv <= AG_DRV_TABLE_MAX;
}

int ag_drv_node_table(AG_DRV_NODE *frame, double **table, int nu, int nv) {
  if (!table || !orders_ok(nu, nv)) return -1;
  AG_DRV_NODE *row = frame;
  for (int i = 0; i <= nu; i++) {
    if (!row) return -1;
    AG_DRV_NODE *nd = row;
    for (int j = 0; j <= nv && ag_drv_in_triangle(i, j, nu, nv); j++) {
      if (!nd || !nd->P) return -1;
      table[5 * i + j] = nd->P;
      nd = nd->vnext;
    }
    row = row->unext;
  }
  return 0;
}

/* A full table: the triangle from the frame, null elsewhere. */
static bool full_table(AG_DRV_NODE *frame, double **T, int nu, int nv) {
  for (int k = 0; k < 25; k++) T[k] = nullptr;
  return ag_drv_node_table(frame, T, nu, nv) == 0;
}

int ag_drv_su_x_sv(AG_DRV_NODE *Su, AG_DRV_NODE *Sv, AG_DRV_NODE *N, int nu, int nv) {
  double *A[25], *B[25], *C[25];
  if (!full_table(Su, A, nu, nv) || !full_table(Sv, B, nu, nv) || !full_table(N, C, nu, nv))
    return -1;
  const int m = nu > nv ? nu : nv;
  // Highest total order first, so that a frame N overlapping the inputs'
  // low orders still reads them before they are overwritten.
  for (int t = m; t >= 0; t--)
    for (int i = t; i >= 0; i--) {
      const int j = t - i;
      if (!ag_drv_in_triangle(i, j, nu, nv)) continue;
      double r[3] = {0, 0, 0};
      for (int k = 0; k <= i; k++)
        for (int l = 0; l <= j; l++) {
          const double c = ag_binom(i, k) * ag_binom(j, l);
          const double *a = A[5 * k + l], *b = B[5 * (i - k) + (j - l)];
          r[0] += c * (a[1] * b[2] - a[2] * b[1]);
          r[1] += c * (a[2] * b[0] - a[0] * b[2]);
          r[2] += c * (a[0] * b[1] - a[1] * b[0]);
        }
      ag_v_copy(r, C[5 * i + j], 3);
    }
  return 0;
}

/* The symmetric Leibniz sum over (k, l) in [0, i] x [0, j] of binom(i, k)
 * binom(j, l) term(k, l), where term(k, l) = term(i - k, j - l): each
 * mirror pair evaluated once and counted twice, the middle once.  skip
 * leaves out the pair (0, 0), (i, j). */
template <class F>
static double mirror_sum(int i, int j, bool skip, F term) {
  const int count = (i + 1) * (j + 1);
  double s = 0.0;
  for (int q = skip ? 1 : 0; 2 * q < count; q++) {
    const int k = q / (j + 1), l = q % (j + 1);
    const double v = ag_binom(i, k) * ag_binom(j, l) * term(k, l);
    s += (2 * q + 1 == count) ? v : 2.0 * v;
  }
  return s;
}

int ag_drv_dot_self(AG_DRV_NODE *N, AG_DRV_ROW *g, int nu, int nv, int dim) {
  double *T[25];
  if (!g || dim < 1 || !full_table(N, T, nu, nv)) return -1;
  for (int i = 0; i <= nu; i++)
    for (int j = 0; j <= nv; j++) {
      if (!ag_drv_in_triangle(i, j, nu, nv)) continue;
      g[i][j] = mirror_sum(i, j, false, [&](int k, int l) {
        return ag_v_dot(T[5 * k + l], T[5 * (i - k) + (j - l)], dim);
      });
    }
  return 0;
}

int ag_drv_sqrt_fn(AG_DRV_ROW *g, AG_DRV_ROW *h, int nu, int nv, int *status) {
  if (!g || !h || !orders_ok(nu, nv)) return -1;
  if (g[0][0] < AG_DRV_EPS) {
    ag_error_hook(AG_ERR_DRV_SQRT, 1, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
    return 1;
  }
  h[0][0] = sqrt(g[0][0]);
  const int m = nu > nv ? nu : nv;
  for (int t = 1; t <= m; t++)
    for (int i = 0; i <= t; i++) {
      const int j = t - i;
      if (!ag_drv_in_triangle(i, j, nu, nv)) continue;
      const double s = mirror_sum(i, j, true, [&](int k, int l) { return h[k][l] * h[i - k][j - l]; });
      h[i][j] = (g[i][j] - s) / (2.0 * h[0][0]);
    }
  return 0;
}

int ag_drv_unit_div(AG_DRV_NODE *N, AG_DRV_ROW *h, AG_DRV_NODE *n, int nu, int nv, int dim,
                    int *status) {
  double *A[25], *B[25];
  if (!h || dim < 1 || !full_table(N, A, nu, nv) || !full_table(n, B, nu, nv)) return -1;
  double norm1 = 0.0;
  for (int c = 0; c < dim; c++) norm1 += fabs(A[0][c]);
  const double h00 = h[0][0];
  if (fabs(h00) < (norm1 + AG_DRV_EPS) * AG_DRV_EPS) {
    ag_error_hook(AG_ERR_DRV_UNIT, 1, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
    return 1;
  }
  // Lexicographic order: every n(i - k, j - l) read is already written,
  // and N(i, j) is read before n(i, j) replaces it when the frames agree.
  for (int i = 0; i <= nu; i++)
    for (int j = 0; j <= nv; j++) {
      if (!ag_drv_in_triangle(i, j, nu, nv)) continue;
      for (int c = 0; c < dim; c++) {
        double r = A[5 * i + j][c];
        for (int k = 0; k <= i; k++)
          for (int l = 0; l <= j; l++) {
            if (k == 0 && l == 0) continue;
            r -= ag_binom(i, k) * ag_binom(j, l) * h[k][l] * B[5 * (i - k) + (j - l)][c];
          }
        B[5 * i + j][c] = r / h00;
      }
    }
  return 0;
}

int ag_drv_unit_nrm(AG_DRV_NODE *N, AG_DRV_NODE *n, int nu, int nv, int dim, int *status) {
  AG_DRV_ROW g[AG_DRV_TABLE_MAX + 1], h[AG_DRV_TABLE_MAX + 1];
  if (ag_drv_dot_self(N, g, nu, nv, dim) != 0) return -1;
  const int r = ag_drv_sqrt_fn(g, h, nu, nv, status);
  if (r != 0) return r;
  return ag_drv_unit_div(N, h, n, nu, nv, dim, status);
}

int ag_drv_offset_add(AG_DRV_NODE *S, double d, AG_DRV_NODE *n, AG_DRV_NODE *out, int nu,
                      int nv, int dim) {
  double *A[25], *B[25], *C[25];
  if (dim < 1 || !full_table(S, A, nu, nv) || !full_table(n, B, nu, nv) ||
      !full_table(out, C, nu, nv))
    return -1;
  for (int k = 0; k < 25; k++)
    if (C[k]) ag_v_add_s(A[k], d, B[k], C[k], dim);
  return 0;
}

int ag_fil_fit_entry(AG_DRV_NODE *S, double d, int flip, AG_DRV_NODE *out, int nu, int nv,
                     int *status) {
  if (!S || !out || !orders_ok(nu, nv)) return -1;
  if (ag_drv_su_x_sv(S->unext, S->vnext, out, nu, nv) != 0) return -1;
  const int r = ag_drv_unit_nrm(out, out, nu, nv, 3, status);
  if (r != 0) return r;
  if (status && *status) return 1;
  return ag_drv_offset_add(S, flip ? -d : d, out, out, nu, nv, 3);
}

/* ------------------------------------------------------------------------
 * Inverse of a plane map
 * ------------------------------------------------------------------------ */
int ag_drv_inv2x2(AG_DRV_NODE *map, AG_DRV_NODE *out) {
  if (!map || !out || !map->unext || !map->vnext || !out->unext || !out->vnext) return 1;
  const double *Xu = map->unext->P, *Xv = map->vnext->P;
  const double det = Xv[1] * Xu[0] - Xv[0] * Xu[1];
  if (det == 0.0) return 1;
  double *Gx = out->unext->P, *Gy = out->vnext->P;
  Gx[0] = Xv[1] / det;
  Gx[1] = -Xu[1] / det;
  Gy[0] = -Xv[0] / det;
  Gy[1] = Xu[0] / det;
  return 0;
}

int ag_drv_inv_map2(AG_DRV_NODE *map, AG_DRV_NODE *out) {
  double *M[25], *O[25];
  if (!full_table(map, M, 2, 2) || !full_table(out, O, 2, 2)) return 1;
  if (ag_drv_inv2x2(map, out) != 0) return 1;
  const double xu = M[5][0], yu = M[5][1], xv = M[1][0], yv = M[1][1];
  const double *Xuu = M[10], *Xuv = M[6], *Xvv = M[2];
  const double *Gx = O[5], *Gy = O[1];
  double x[2][3];
  // Component c of the inverse: the three second-order identities of
  // G(F(u, v)) = (u, v), one fresh matrix per solve since the solver
  // works in place.
  for (int c = 0; c < 2; c++) {
    double r0[3] = {xu * xu, 2 * xu * yu, yu * yu};
    double r1[3] = {xu * xv, xu * yv + xv * yu, yu * yv};
    double r2[3] = {xv * xv, 2 * xv * yv, yv * yv};
    double *A[3] = {r0, r1, r2};
    const double gx = Gx[c], gy = Gy[c];
    double rhs[3] = {-(gx * Xuu[0] + gy * Xuu[1]), -(gx * Xuv[0] + gy * Xuv[1]),
                     -(gx * Xvv[0] + gy * Xvv[1])};
    if (ag_lin_solve_n(A, rhs, x[c], 3) != 1) return 1;
  }
  for (int c = 0; c < 2; c++) {
    O[10][c] = x[c][0];
    O[6][c] = x[c][1];
    O[2][c] = x[c][2];
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Derivative chains: products, lengths and unit vectors
 * ------------------------------------------------------------------------ */
/* The first n + 1 vectors of a chain; false when it is shorter. */
static bool chain_at(AG_DRV_CNODE *c, int n, double **V) {
  for (int k = 0; k <= n; k++, c = c->next) {
    if (!c || !c->P) return false;
    V[k] = c->P;
  }
  return true;
}

int ag_drv_chain_scale(const double *f, AG_DRV_CNODE *A, AG_DRV_CNODE *out, int n, int dim) {
  double *a[AG_DRV_CHAIN_MAX + 1], *o[AG_DRV_CHAIN_MAX + 1];
  if (!f || n < 0 || n > AG_DRV_CHAIN_MAX || dim < 1 || dim > 3 || !chain_at(A, n, a) ||
      !chain_at(out, n, o))
    return -1;
  // Highest order first: out may be A.
  for (int k = n; k >= 0; k--) {
    double r[3] = {0, 0, 0};
    for (int i = 0; i <= k; i++)
      for (int c = 0; c < dim; c++) r[c] += ag_binom(k, i) * f[i] * a[k - i][c];
    ag_v_copy(r, o[k], dim);
  }
  return 0;
}

int ag_drv_chain_cross(AG_DRV_CNODE *A, AG_DRV_CNODE *B, AG_DRV_CNODE *out, int n) {
  double *a[AG_DRV_CHAIN_MAX + 1], *b[AG_DRV_CHAIN_MAX + 1], *o[AG_DRV_CHAIN_MAX + 1];
  if (n < 0 || n > AG_DRV_CHAIN_MAX || !chain_at(A, n, a) || !chain_at(B, n, b) ||
      !chain_at(out, n, o))
    return -1;
  for (int k = n; k >= 0; k--) {
    double r[3] = {0, 0, 0}, x[3];
    for (int i = 0; i <= k; i++) {
      ag_v_cross(a[i], b[k - i], x);
      ag_v_inc_s(ag_binom(k, i), x, r, 3);
    }
    ag_v_copy(r, o[k], 3);
  }
  return 0;
}

int ag_drv_chain_dot_self(AG_DRV_CNODE *V, double *g, int n, int dim) {
  double *v[AG_DRV_CHAIN_MAX + 1];
  if (!g || n < 0 || n > AG_DRV_CHAIN_MAX || dim < 1 || !chain_at(V, n, v)) return -1;
  for (int k = 0; k <= n; k++) {
    double s = 0;
    for (int i = 0; 2 * i <= k; i++) {
      const double t = ag_binom(k, i) * ag_v_dot(v[i], v[k - i], dim);
      s += (2 * i == k) ? t : 2.0 * t;
    }
    g[k] = s;
  }
  return 0;
}

int ag_drv_chain_len(const double *g, double *l, int n) {
  if (!g || !l || n < 0 || n > AG_DRV_CHAIN_MAX || g[0] < 0.0) return -1;
  l[0] = sqrt(g[0]);
  for (int k = 1; k <= n; k++) {
    if (l[0] == 0.0) return 1;
    double s = 0;
    for (int i = 1; 2 * i <= k && i <= k - 1; i++) {
      const double t = ag_binom(k, i) * l[i] * l[k - i];
      s += (2 * i == k) ? t : 2.0 * t;
    }
    l[k] = (g[k] - s) / (2.0 * l[0]);
  }
  return 0;
}

int ag_drv_chain_unit(AG_DRV_CNODE *V, AG_DRV_CNODE *U, int n, int dim) {
  double g[AG_DRV_CHAIN_MAX + 1], l[AG_DRV_CHAIN_MAX + 1];
  double *v[AG_DRV_CHAIN_MAX + 1], *u[AG_DRV_CHAIN_MAX + 1];
  if (dim < 1 || dim > 3 || !chain_at(V, n, v) || !chain_at(U, n, u)) return -1;
  if (ag_drv_chain_dot_self(V, g, n, dim) != 0) return -1;
  if (ag_drv_chain_len(g, l, n) != 0) return 1;
  double size = AG_DRV_EPS;
  for (int k = 0; k <= n; k++) size += fabs(l[k]);
  if (l[0] < AG_DRV_EPS * size) return 1;
  // Lowest order first: U(k) reads U(0..k-1) only, and V(k) before U(k)
  // replaces it when the chains agree.
  for (int k = 0; k <= n; k++) {
    double r[3] = {0, 0, 0};
    ag_v_copy(v[k], r, dim);
    for (int i = 1; i <= k; i++) ag_v_dec_s(ag_binom(k, i) * l[i], u[k - i], r, dim);
    ag_v_scale(1.0 / l[0], r, u[k], dim);
  }
  return 0;
}
