/* ag_srf_rat_drv.cpp: derivatives of the individual basis functions of a
 * tensor-product span: products of the u and v B-spline basis derivatives
 * and, by the quotient rule, the rational basis functions' derivatives.
 * Work records are cached between calls and guarded against re-entry. */
#include "ag_o_srf.h"
#include "ag_work.h"

/* The table of weighted sums of the quotient rule stays on the stack up
 * to orders (9, 9). */
#define AG_RAT_SUM_STACK 100

/* ------------------------------------------------------------------------
 * Work records
 * ------------------------------------------------------------------------ */

AG_BASIS_WORK *ag_basis_work_new(void) {
  AG_BASIS_WORK *w = (AG_BASIS_WORK *)ag_mem_zalloc(sizeof(AG_BASIS_WORK));
  // Sizes of -1 mark a record without storage, so no valid request can pass as already met.
  if (w) w->p = w->q = -1;
  return w;
}

// Frees rows 0 to q, so q must match the length of rows whenever rows is set; with q at -1 the
// loop does nothing.
static void basis_work_clear(AG_BASIS_WORK *w) {
  if (w->rows)
    for (int i = 0; i <= w->q; i++) ag_mem_free(&w->rows[i]);
  ag_mem_free(&w->rows);
  ag_mem_free(&w->knots);
  w->p = w->q = -1;
}

// Makes room for order p and derivatives up to q. Returns 0 when the record is large enough, -1
// for bad arguments, -2 after p = 0 has emptied it, and -3 when storage runs out, which also
// leaves it empty.
int ag_basis_work_size(AG_BASIS_WORK *w, int p, int q) {
  if (!w) return -1;
  if (p == 0) {
    basis_work_clear(w);
    return -2;
  }
  if (p < 0 || q < 0) return -1;
  if (p <= w->p && q <= w->q) return 0;
  // Neither size ever shrinks on growth: a record holding (3, 1) asked for (2, 2) is rebuilt as
  // (3, 2), so alternating requests do not keep reallocating. Old contents are lost.
  if (p < w->p) p = w->p;
  if (q < w->q) q = w->q;
  basis_work_clear(w);
  w->knots = (double *)ag_mem_alloc(2 * (size_t)p * sizeof(double));
  w->rows = (double **)ag_mem_zalloc(((size_t)q + 1) * sizeof(double *));
  if (!w->knots || !w->rows) {
    basis_work_clear(w);
    return -3;
  }
  w->q = q;  // rows are freed up to q from here on
  for (int i = 0; i <= q; i++) {
    if (!(w->rows[i] = (double *)ag_mem_alloc(((size_t)p + 1) * sizeof(double)))) {
      basis_work_clear(w);
      return -3;
    }
  }
  w->p = p;
  return 0;
}

AG_RAT_BASIS_WORK *ag_rat_basis_work_new(void) {
  AG_RAT_BASIS_WORK *w = (AG_RAT_BASIS_WORK *)ag_mem_zalloc(sizeof(AG_RAT_BASIS_WORK));
  if (w) w->mu = w->mv = w->nu = w->nv = -1;
  return w;
}

/* A matrix of rows x cols doubles as row pointers in one block. */
static double **matrix_new(int rows, int cols) {
  // The row pointers come first and the values follow, so one free releases the whole matrix. With
  // 3 columns, m[2] points at data + 6.
  const size_t head = (size_t)rows * sizeof(double *);
  double **m = (double **)ag_mem_alloc(head + (size_t)rows * cols * sizeof(double));
  if (!m) return nullptr;
  double *data = (double *)((char *)m + head);
  for (int a = 0; a < rows; a++) m[a] = data + (size_t)a * cols;
  return m;
}

// Walks B by nu and nv, which must therefore be the sizes B was allocated with. Entries still null
// after a partly failed build are allowed.
static void rat_work_clear(AG_RAT_BASIS_WORK *w) {
  if (w->B) {
    for (int i = 0; i <= w->nu; i++) {
      if (!w->B[i]) continue;
      for (int j = 0; j <= w->nv; j++) ag_mem_free(&w->B[i][j]);
      ag_mem_free(&w->B[i]);
    }
  }
  ag_mem_free(&w->B);
  ag_mem_free(&w->M);
  ag_mem_free(&w->uknots);
  ag_mem_free(&w->vknots);
  w->mu = w->mv = w->nu = w->nv = -1;
}

// The arguments pair each order with its derivative count (mu, nu, mv, nv), unlike
// ag_rat_basis_drv, which takes both orders first. Only mu = 0 empties the record; mv = 0 is an
// error.
int ag_rat_basis_work_size(AG_RAT_BASIS_WORK *w, int mu, int nu, int mv, int nv) {
  if (!w) return -1;
  if (mu == 0) {
    rat_work_clear(w);
    return -2;
  }
  if (mu < 0 || mv <= 0 || nu < 0 || nv < 0) return -1;
  if (mu <= w->mu && mv <= w->mv && nu <= w->nu && nv <= w->nv) return 0;
  if (mu < w->mu) mu = w->mu;
  if (mv < w->mv) mv = w->mv;
  if (nu < w->nu) nu = w->nu;
  if (nv < w->nv) nv = w->nv;
  rat_work_clear(w);
  w->uknots = (double *)ag_mem_alloc(2 * (size_t)mu * sizeof(double));
  w->vknots = (double *)ag_mem_alloc(2 * (size_t)mv * sizeof(double));
  w->M = matrix_new(mu + 1, mv + 1);
  w->B = (double ****)ag_mem_zalloc(((size_t)nu + 1) * sizeof(double ***));
  // Set before the entries of B are built, because rat_work_clear needs them to release a partial
  // table.
  w->nu = nu;
  w->nv = nv;
  bool ok = w->uknots && w->vknots && w->M && w->B;
  for (int i = 0; ok && i <= nu; i++) {
    w->B[i] = (double ***)ag_mem_zalloc(((size_t)nv + 1) * sizeof(double **));
    ok = w->B[i] != nullptr;
    for (int j = 0; ok && j <= nv; j++) ok = (w->B[i][j] = matrix_new(mu + 1, mv + 1));
  }
  if (!ok) {
    rat_work_clear(w);
    return -3;
  }
  w->mu = mu;
  w->mv = mv;
  return 0;
}

/* ------------------------------------------------------------------------
 * Products and the quotient rule
 * ------------------------------------------------------------------------ */

static int s_prod_running = 0, s_drv_running = 0;
// These belong to ag_bs_basis_prod and s_rwork to ag_eval_rat_srf_drv. Each function has its own
// running flag, so the second can call the first while its own flag is set.
static AG_BASIS_WORK *s_uwork = nullptr, *s_vwork = nullptr;
static AG_RAT_BASIS_WORK *s_rwork = nullptr;

static void basis_work_free(AG_BASIS_WORK **w) {
  if (!*w) return;
  ag_basis_work_size(*w, 0, 0);
  ag_mem_free(w);
}

// Fills B[i][j][a][b] with the i-th u derivative of basis function a times the j-th v derivative
// of function b. Null B[i][j] are skipped. Returns 0, -1 when busy or on failure, or -2 after mu =
// 0 has released the records.
int ag_bs_basis_prod(const double *U, const double *V, int mu, int mv, double u, double v,
                     double ****B, int nu, int nv) {
  if (s_prod_running) return -1;
  s_prod_running = 1;
  if (mu == 0) {
    basis_work_free(&s_uwork);
    basis_work_free(&s_vwork);
    s_prod_running = 0;
    return -2;
  }
  int result = -1;
  if (!s_uwork) s_uwork = ag_basis_work_new();
  // The exit handler is registered along with the creation of the v record, and that one handler
  // releases both records.
  if (!s_vwork && (s_vwork = ag_basis_work_new()) && ag_at_exit(ag_bs_basis_prod_exit) != 0)
    basis_work_free(&s_vwork);
  if (s_uwork && s_vwork && ag_basis_work_size(s_uwork, mu, nu) == 0 &&
      ag_basis_work_size(s_vwork, mv, nv) == 0) {
    ag_bs_basis_all(U, mu, u, s_uwork->rows, nu);
    ag_bs_basis_all(V, mv, v, s_vwork->rows, nv);
    for (int i = 0; i <= nu; i++)
      for (int j = 0; j <= nv; j++) {
        if (!B[i][j]) continue;
        for (int a = 0; a <= mu; a++)
          for (int b = 0; b <= mv; b++) B[i][j][a][b] = s_uwork->rows[i][a] * s_vwork->rows[j][b];
      }
    result = 0;
  }
  s_prod_running = 0;
  return result;
}

int ag_bs_basis_prod_exit(void) {
  ag_bs_basis_prod(nullptr, nullptr, 0, 0, 0.0, 0.0, nullptr, 0, 0);
  return 0;
}

/* The sum of a matrix, each row summed first, the row sums in order. */
static double matrix_sum(double **m, int mu, int mv) {
  double s = 0.0;
  for (int a = 0; a <= mu; a++) {
    double r = 0.0;
    for (int b = 0; b <= mv; b++) r += m[a][b];
    s += r;
  }
  return s;
}

// Turns basis products A and weights W into rational derivatives R. A and R may be the same table,
// as in ag_eval_rat_srf_drv. Returns 1 when the weighted sum is zero and -1 without storage for T.
int ag_rat_basis_drv(double ****A, double **W, double ****R, int mu, int mv, int nu, int nv) {
  for (int a = 0; a <= mu; a++)
    for (int b = 0; b <= mv; b++) R[0][0][a][b] = W[a][b] * A[0][0][a][b];
  const double s = matrix_sum(R[0][0], mu, mv);
  if (s == 0.0) return 1;
  AG_WORK<double, AG_RAT_SUM_STACK> T(((size_t)nu + 1) * ((size_t)nv + 1));
  if (!T.ok()) return -1;
  const double q = 1.0 / s;
  for (int a = 0; a <= mu; a++)
    for (int b = 0; b <= mv; b++) R[0][0][a][b] = R[0][0][a][b] * q;
  auto t_at = [&](int i, int j) -> double & { return T[(size_t)i * (nv + 1) + j]; };
  for (int i = 0; i <= nu; i++) {
    // Entry (0, 0) is skipped because it is already weighted and divided; when A and R are the
    // same table, a second pass would apply the weights twice.
    for (int j = i == 0 ? 1 : 0; j <= nv; j++) {
      if (!A[i][j]) break;
      for (int a = 0; a <= mu; a++)
        for (int b = 0; b <= mv; b++) R[i][j][a][b] = A[i][j][a][b] * W[a][b] * q;
      // T must be taken here, before the next loop subtracts from R. It holds the derivatives of
      // the weighted sum, already divided by s.
      t_at(i, j) = matrix_sum(R[i][j], mu, mv);
    }
  }
  for (int i = 0; i <= nu; i++) {
    for (int j = 0; j <= nv; j++) {
      if (!A[i][j]) break;
      if (i == 0 && j == 0) continue;
      for (int k = 0; k <= i; k++)
        for (int l = 0; l <= j; l++) {
          if (k == i && l == j) continue;
          // R[k][l] is final by now because (i, j) advances in increasing order. For products
          // {0.5, 0.5}, u derivatives {-1, 1} and weights {1, 3}, s is 2, R[0][0] is {0.25, 0.75}
          // and T(1, 0) is 1, so {-0.5, 1.5} becomes {-0.75, 0.75}.
          const double c = (ag_binom(i, k) * ag_binom(j, l)) * t_at(i - k, j - l);
          for (int a = 0; a <= mu; a++)
            for (int b = 0; b <= mv; b++) R[i][j][a][b] = R[i][j][a][b] - c * R[k][l][a][b];
        }
    }
  }
  return 0;
}

// Writes only the (nu, nv) derivative to out, as mu + 1 rows of mv + 1 values. Returns 0, -1 when
// busy or for bad sizes, -2 for a zero weighted sum, -3 when the work or products fail, and 1
// after mu = 0 has released the record. Use out only on 0.
int ag_eval_rat_srf_drv(const double *U, const double *V, double **W, int mu, int mv,
                        double u, double v, double **out, int nu, int nv) {
  if (s_drv_running) return -1;
  s_drv_running = 1;
  if (mu == 0) {
    if (s_rwork) {
      ag_rat_basis_work_size(s_rwork, 0, 0, 0, 0);
      ag_mem_free(&s_rwork);
    }
    s_drv_running = 0;
    return 1;
  }
  int result = -1;
  if (mu > 0 && mv > 0 && nu >= 0 && nv >= 0) {
    // A record just created owns no inner storage yet, so freeing the record alone is enough if
    // registration fails.
    if (!s_rwork && (s_rwork = ag_rat_basis_work_new()) &&
        ag_at_exit(ag_eval_rat_srf_drv_exit) != 0)
      ag_mem_free(&s_rwork);
    const int sized = s_rwork ? ag_rat_basis_work_size(s_rwork, mu, nu, mv, nv) : -3;
    if (sized == 0 && ag_bs_basis_prod(U, V, mu, mv, u, v, s_rwork->B, nu, nv) == 0) {
      // The lower derivatives in B are needed too, since the quotient rule builds the (nu, nv)
      // entry from them.
      const int q = ag_rat_basis_drv(s_rwork->B, W, s_rwork->B, mu, mv, nu, nv);
      for (int a = 0; a <= mu; a++) ag_v_copy(s_rwork->B[nu][nv][a], out[a], mv + 1);
      result = q == 0 ? 0 : (q == 1 ? -2 : -3);
    } else {
      result = -3;
    }
  }
  s_drv_running = 0;
  return result;
}

// Passing mu = 0 takes the release branch, which returns before the null pointers are used.
int ag_eval_rat_srf_drv_exit(void) {
  ag_eval_rat_srf_drv(nullptr, nullptr, nullptr, 0, 0, 0.0, 0.0, nullptr, 0, 0);
  return 0;
}
