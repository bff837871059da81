/* ag_drv_srf_pcrv.cpp: derivatives of a surface followed along a curve:
 * along a parameter curve (the chain rule to order 4) and along the
 * closest-point curve of a space curve (the foot's parameters from the
 * normality condition, order by order).  Not here: the evaluators that
 * fill the frames, or the meeting of two surfaces (ag_drv_ssx). */
#include "ag/ag.h"

/* Node table: entry 5 i + j the partial (i, j), i unext and j vnext steps
 * from S, filled for i + j <= m (m <= 4), the rest null.  false when a
 * node within the order is missing. */
static bool node_table(AG_DRV_NODE *S, int m, double **T) {
  for (int k = 0; k < 25; k++) T[k] = nullptr;
  AG_DRV_NODE *row = S;
  for (int i = 0; i <= m; i++) {
    if (!row) return false;
    AG_DRV_NODE *nd = row;
    for (int j = 0; j + i <= m; j++) {
      if (!nd) return false;
      T[5 * i + j] = nd->P;
      nd = nd->vnext;
    }
    row = row->unext;
  }
  return true;
}

/* The table of the partials of Su (du 1) or of Sv (du 0): one order less. */
static void shifted_table(double *const *T, int du, double **Ts) {
  for (int i = 0; i < 5; i++)
    for (int j = 0; j < 5; j++) {
      int si = i + du, sj = j + (1 - du);
      Ts[5 * i + j] = (si < 5 && sj < 5) ? T[5 * si + sj] : nullptr;
    }
}

/* Order k (1 to 4) of S(u(t), v(t)) by the chain rule, w[k] the k-th
 * derivatives of (u, v).  With w[k] zero this is the order-k derivative
 * without its Su u^(k) + Sv v^(k) part. */
static void chain_order(double *const *T, const double (*w)[2], int k, int dim, double *out) {
  const double u1 = w[1][0], v1 = w[1][1];
  for (int c = 0; c < dim; c++) {
#define P_(i, j) T[5 * (i) + (j)][c]
    double r = P_(1, 0) * w[k][0] + P_(0, 1) * w[k][1];
    if (k == 2) {
      r += P_(2, 0) * u1 * u1 + 2 * P_(1, 1) * u1 * v1 + P_(0, 2) * v1 * v1;
    } else if (k == 3) {
      const double u2 = w[2][0], v2 = w[2][1];
      r += P_(3, 0) * u1 * u1 * u1 + 3 * P_(2, 1) * u1 * u1 * v1 + 3 * P_(1, 2) * u1 * v1 * v1 +
           P_(0, 3) * v1 * v1 * v1 + 3 * P_(2, 0) * u1 * u2 + 3 * P_(1, 1) * (u2 * v1 + u1 * v2) +
           3 * P_(0, 2) * v1 * v2;
    } else if (k == 4) {
      const double u2 = w[2][0], v2 = w[2][1], u3 = w[3][0], v3 = w[3][1];
      r += P_(4, 0) * u1 * u1 * u1 * u1 + 4 * P_(3, 1) * u1 * u1 * u1 * v1 +
           6 * P_(2, 2) * u1 * u1 * v1 * v1 + 4 * P_(1, 3) * u1 * v1 * v1 * v1 +
           P_(0, 4) * v1 * v1 * v1 * v1 + 6 * P_(3, 0) * u1 * u1 * u2 +
           P_(2, 1) * (6 * u1 * u1 * v2 + 12 * u1 * v1 * u2) +
           P_(1, 2) * (12 * u1 * v1 * v2 + 6 * v1 * v1 * u2) + 6 * P_(0, 3) * v1 * v1 * v2 +
           P_(2, 0) * (4 * u1 * u3 + 3 * u2 * u2) +
           P_(1, 1) * (4 * u1 * v3 + 4 * v1 * u3 + 6 * u2 * v2) +
           P_(0, 2) * (4 * v1 * v3 + 3 * v2 * v2);
    }
#undef P_
    out[c] = r;
  }
}

/* The first count vectors of a chain into V; false when it is shorter. */
static bool chain_vectors(AG_DRV_CNODE *c, int count, double **V) {
  for (int k = 0; k < count; k++, c = c->next) {
    if (!c) return false;
    V[k] = c->P;
  }
  return true;
}

/* true when the chain has count nodes. */
static bool chain_reaches(AG_DRV_CNODE *c, int count) {
  for (; count > 0; count--, c = c->next)
    if (!c) return false;
  return true;
}

int ag_drv_srf_pcrv(AG_DRV_CNODE *uv, AG_DRV_NODE *S, AG_DRV_CNODE *out, int n, int dim) {
  if (n < 0 || dim < 1 || !uv || !S || !out) return -1;
  const int m = n < AG_DRV_PCRV_MAX ? n : AG_DRV_PCRV_MAX;
  double *T[25], *W[AG_DRV_PCRV_MAX + 1], *O[AG_DRV_PCRV_MAX + 1];
  if (!node_table(S, m, T) || !chain_vectors(uv, m + 1, W) || !chain_vectors(out, m + 1, O) ||
      !chain_reaches(out, n + 1))
    return -1;
  double w[AG_DRV_PCRV_MAX + 1][2];
  for (int k = 0; k <= m; k++) w[k][0] = W[k][0], w[k][1] = W[k][1];
  ag_v_copy(T[0], O[0], dim);
  for (int k = 1; k <= m; k++) chain_order(T, w, k, dim, O[k]);
  AG_DRV_CNODE *high = out;
  for (int k = 0; k <= n; k++, high = high->next)
    if (k > m) ag_v_set_zero(high->P, dim);
  return 0;
}

int ag_drv_srf_pcrv2(AG_DRV_CNODE *R, AG_DRV_NODE *S, AG_DRV_CNODE *uv, AG_DRV_CNODE *P,
                     AG_DRV_CNODE *D, int n) {
  const int N = AG_DRV_PCRV2_MAX + 1;
  if (n < 0 || n > AG_DRV_PCRV2_MAX || !R || !S) return -1;
  double *T[25], *Rv[N], *Uo[N], *Po[N], *Do[N];
  if (!node_table(S, n + 1, T) || !chain_vectors(R, n + 1, Rv) ||
      (uv && !chain_vectors(uv, n + 1, Uo)) || (P && !chain_vectors(P, n + 1, Po)) ||
      (D && !chain_vectors(D, n + 1, Do)))
    return -1;
  /* G[0], G[1], G[2]: S, Su and Sv followed along the foot; d the offset
   * S - R; w the foot's parameter derivatives. */
  double *Tg[3][25];
  for (int k = 0; k < 25; k++) Tg[0][k] = T[k];
  shifted_table(T, 1, Tg[1]);
  shifted_table(T, 0, Tg[2]);
  double G[3][N][3], d[N][3], w[N][2] = {};
  for (int g = 0; g < 3; g++) ag_v_copy(Tg[g][0], G[g][0], 3);
  ag_v_sub(T[0], Rv[0], d[0], 3);
  const double *Su = T[5], *Sv = T[1];
  const double a = ag_v_dot(Su, Su, 3) + ag_v_dot(d[0], T[10], 3);
  const double b = ag_v_dot(Su, Sv, 3) + ag_v_dot(d[0], T[6], 3);
  const double c = ag_v_dot(Sv, Sv, 3) + ag_v_dot(d[0], T[2], 3);
  int refused = 0;
  for (int k = 1; k <= n; k++) {
    /* With w[k] still zero: the order-k terms without u^(k), v^(k). */
    for (int g = 0; g < 3; g++) chain_order(Tg[g], w, k, 3, G[g][k]);
    ag_v_sub(G[0][k], Rv[k], d[k], 3);
    /* The k-th derivative of (d . Su, d . Sv) = 0 by Leibniz' rule; its
     * u^(k), v^(k) terms make up J (u^(k), v^(k)). */
    double ru = ag_v_dot(d[k], Su, 3) + ag_v_dot(d[0], G[1][k], 3);
    double rv = ag_v_dot(d[k], Sv, 3) + ag_v_dot(d[0], G[2][k], 3);
    double binom = 1;
    for (int j = 1; j < k; j++) {
      binom = binom * (k - j + 1) / j;
      ru += binom * ag_v_dot(d[j], G[1][k - j], 3);
      rv += binom * ag_v_dot(d[j], G[2][k - j], 3);
    }
    if (!ag_solve_2x2(w[k], a, b, -ru, b, c, -rv)) refused = 1;
    for (int g = 0; g < 3; g++)
      for (int i = 0; i < 3; i++)
        G[g][k][i] += Tg[g][5][i] * w[k][0] + Tg[g][1][i] * w[k][1];
    ag_v_sub(G[0][k], Rv[k], d[k], 3);
  }
  for (int k = 0; k <= n; k++) {
    if (uv && k >= 1) Uo[k][0] = w[k][0], Uo[k][1] = w[k][1];
    if (P) ag_v_copy(G[0][k], Po[k], 3);
    if (D) ag_v_copy(d[k], Do[k], 3);
  }
  return refused;
}
