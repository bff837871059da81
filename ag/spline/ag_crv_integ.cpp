/* ag_crv_integ.cpp: Romberg integration (the trapezoidal rule halved
 * level by level with Richardson extrapolation) of a scalar function of
 * one variable and of a vector function over a box of several variables,
 * and the keyed result chains the length routines keep.  Each level
 * evaluates only the points the previous one did not. */
#include <math.h>

#include "ag/ag.h"
#include "ag_work.h"

namespace {

/* Levels beyond this would overflow the interval counts. */
const int kMaxAdaptLevels = 30;
/* From this level on a stalled error ends the box integration. */
const int kStallLevel = 5;
const double kStallRel = 1e-6;

/* The box integration's state while it runs. */
struct ADAPT {
  AG_INTEG_VEC_FN f;
  void *data;
  const double *lo, *hi;
  int nvar, ncomp;
  double *h;   /* step per coordinate */
  double *x;   /* the point being evaluated */
  double *val; /* ncomp values of one evaluation */
  int N;       /* intervals per coordinate */
};

}  // namespace

int ag_integ_fn(AG_INTEG_FN f, void *data, double a, double b, double tol, double *result) {
  *result = 0.0;
  if (tol < ag_mach_eps) tol = ag_mach_eps;
  double rows[2][AG_INTEG_ROWS];
  double *prev = rows[0], *cur = rows[1];
  double h = b - a;
  prev[0] = h * (f(a, data) + f(b, data)) / 2.0;
  long m = 1;
  for (int k = 2; k <= AG_INTEG_ROWS; k++) {
    double sum = 0.0;
    for (long i = 1; i <= m; i++) sum += f(a + (i - 0.5) * h, data);
    cur[0] = (prev[0] + h * sum) / 2.0;
    double p4 = 1.0;
    for (int j = 1; j < k; j++) {
      p4 *= 4.0;
      cur[j] = (p4 * cur[j - 1] - prev[j - 1]) / (p4 - 1.0);
    }
    if (k >= 3 && fabs(cur[k - 1] - cur[k - 2]) < tol) {
      *result = cur[k - 1];
      return 0;
    }
    h /= 2.0;
    m *= 2;
    double *s = prev;
    prev = cur;
    cur = s;
  }
  return 1;
}

/* Adds the values at the context's point times weight to sum. */
static void adapt_add(ADAPT *c, double weight, double *sum) {
  c->f(c->x, c->data, c->val);
  for (int k = 0; k < c->ncomp; k++) sum[k] += weight * c->val[k];
}

/* The sum over the points new at this level for one and two variables,
 * recursive over the coordinates from the last to the first: inner lines
 * are new at odd indices (or inside a new line); on the first coordinate
 * odd points always count, even inner points and ends only on new lines,
 * inner sums once on end lines and twice elsewhere. */
static void ag_integ_adapt_rec(ADAPT *c, int new_line, int end_line, int coord, double *sum) {
  const int N = c->N;
  if (coord > 0) {
    c->x[coord] = c->lo[coord];
    ag_integ_adapt_rec(c, new_line, 1, coord - 1, sum);
    c->x[coord] = c->hi[coord];
    ag_integ_adapt_rec(c, new_line, 1, coord - 1, sum);
    for (int i = 1; i < N; i++) {
      c->x[coord] = c->lo[coord] + i * c->h[coord];
      ag_integ_adapt_rec(c, (i & 1) || new_line, end_line, coord - 1, sum);
    }
    return;
  }
  const double inner_weight = end_line ? 1.0 : 2.0;
  for (int i = 1; i < N; i++) {
    if (!(i & 1) && !new_line) continue;
    c->x[0] = c->lo[0] + i * c->h[0];
    adapt_add(c, inner_weight, sum);
  }
  if (new_line) {
    c->x[0] = c->lo[0];
    adapt_add(c, 1.0, sum);
    c->x[0] = c->hi[0];
    adapt_add(c, 1.0, sum);
  }
}

/* Three or more variables: every grid point new at this level (all of
 * them at level 0) with weight 2^-k, k the number of box faces it lies
 * on, so that S times the cell volume is the product trapezoidal rule. */
static void adapt_grid_sum(ADAPT *c, int level0, double *sum) {
  const int N = c->N, nvar = c->nvar;
  int idx[AG_INTEG_MAX_COMP + 1] = {0};
  const int step = level0 ? N : 1;
  for (;;) {
    int faces = 0, all_even = 1;
    for (int v = 0; v < nvar; v++) {
      if (idx[v] == 0 || idx[v] == N) faces++;
      if (idx[v] & 1) all_even = 0;
      c->x[v] = idx[v] == N ? c->hi[v] : c->lo[v] + idx[v] * c->h[v];
    }
    if (level0 || !all_even) adapt_add(c, ldexp(1.0, -faces), sum);
    int v = 0;
    while (v < nvar) {
      idx[v] += step;
      if (idx[v] <= N) break;
      idx[v] = 0;
      v++;
    }
    if (v == nvar) return;
  }
}

int ag_integ_adapt(AG_INTEG_VEC_FN f, void *data, const double *lo, const double *hi, int nvar,
                   int ncomp, const double *abs_tol, const double *rel_tol, int max_levels,
                   double *result, double *error) {
  if (nvar < 1 || nvar > AG_INTEG_MAX_COMP || ncomp < 1 || ncomp > AG_INTEG_MAX_COMP || !f) {
    if (result && ncomp > 0 && ncomp <= AG_INTEG_MAX_COMP) ag_v_set_zero(result, ncomp);
    if (error && ncomp > 0 && ncomp <= AG_INTEG_MAX_COMP) ag_v_set_zero(error, ncomp);
    return 1;
  }
  if (max_levels < 2) max_levels = 2;
  if (max_levels > kMaxAdaptLevels) max_levels = kMaxAdaptLevels;
  const int width = max_levels + 1;
  AG_WORK<double, 2 * 21 * 4> table((size_t)(2 * width * ncomp));
  if (!table.ok()) {
    ag_v_set_zero(result, ncomp);
    ag_v_set_zero(error, ncomp);
    return 1;
  }
  double h[AG_INTEG_MAX_COMP], x[AG_INTEG_MAX_COMP], val[AG_INTEG_MAX_COMP];
  double S[AG_INTEG_MAX_COMP], prev_err[AG_INTEG_MAX_COMP], rel[AG_INTEG_MAX_COMP];
  ADAPT c = {f, data, lo, hi, nvar, ncomp, h, x, val, 1};
  double V = 1.0;
  for (int v = 0; v < nvar; v++) {
    h[v] = hi[v] - lo[v];
    V *= h[v];
  }
  for (int k = 0; k < ncomp; k++) {
    rel[k] = rel_tol[k] < ag_mach_eps10 ? ag_mach_eps10 : rel_tol[k];
    error[k] = prev_err[k] = S[k] = 0.0;
  }
  // Rows of width entries of ncomp values; R(row, j) at row + j * ncomp.
  double *prev = table.p, *cur = table.p + width * ncomp;
  if (nvar <= 2) {
    ag_v_copy(lo, x, nvar);
    adapt_add(&c, 0.5, S);
    ag_v_copy(hi, x, nvar);
    adapt_add(&c, 0.5, S);
  } else {
    adapt_grid_sum(&c, 1, S);
  }
  ag_v_scale(V, S, prev, ncomp);
  c.N = 2;
  for (int n = 1;; n++) {
    V = ldexp(V, -nvar);
    for (int v = 0; v < nvar; v++) h[v] /= 2.0;
    double add[AG_INTEG_MAX_COMP] = {0.0};
    if (nvar <= 2) {
      ag_integ_adapt_rec(&c, 0, 0, nvar - 1, add);
      ag_v_inc_s(0.5, add, S, ncomp);
    } else {
      adapt_grid_sum(&c, 0, add);
      ag_v_inc_s(1.0, add, S, ncomp);
    }
    ag_v_scale(V, S, cur, ncomp);
    double p4 = 1.0;
    for (int j = 1; j <= n; j++) {
      p4 *= 4.0;
      for (int k = 0; k < ncomp; k++)
        cur[j * ncomp + k] = (p4 * cur[(j - 1) * ncomp + k] - prev[(j - 1) * ncomp + k]) / (p4 - 1.0);
    }
    const double *Rnn = cur + n * ncomp, *Rn1 = cur + (n - 1) * ncomp;
    int converged = 1, stalled = 1;
    for (int k = 0; k < ncomp; k++) {
      prev_err[k] = error[k];
      error[k] = fabs(Rnn[k] - Rn1[k]);
      if (!(error[k] <= abs_tol[k] || error[k] <= fabs(Rnn[k]) * rel[k])) converged = 0;
      if (!(error[k] <= kStallRel * fabs(Rnn[k]) && 2.0 * error[k] >= prev_err[k])) stalled = 0;
    }
    if (n >= 2 && converged) {
      ag_v_copy(Rnn, result, ncomp);
      return 0;
    }
    if ((n >= kStallLevel && stalled) || n >= max_levels) {
      ag_v_copy(Rnn, result, ncomp);
      return 1;
    }
    c.N *= 2;
    double *s = prev;
    prev = cur;
    cur = s;
  }
}

/* ------------------------------------------------------------------------
 * Result chains
 * ------------------------------------------------------------------------ */

AG_CHAIN *ag_chain_new(double key) {
  AG_CHAIN *chain = (AG_CHAIN *)ag_mem_zalloc(sizeof(AG_CHAIN));
  if (chain) chain->key = key;
  return chain;
}

AG_CHAIN_NODE *ag_chain_add(AG_CHAIN_NODE *node, void *data) {
  AG_CHAIN_NODE *x = (AG_CHAIN_NODE *)ag_mem_zalloc(sizeof(AG_CHAIN_NODE));
  if (!x) return nullptr;
  x->data = data;
  if (!node) {
    x->next = x->prev = x;
    return x;
  }
  x->prev = node;
  x->next = node->next;
  node->next->prev = x;
  node->next = x;
  return x;
}

void ag_free_chain(AG_CHAIN **chain) {
  if (!chain || !*chain) return;
  ag_ring_nodes_free((*chain)->head);
  ag_mem_free(chain);
}
