/* ag_mass.cpp: area of faces and shells, volume and centroid of parts,
 * with error bounds.  Every measure integrates over a face's trimmed region
 * in parameter space, knot cell by knot cell for a loop around a rectangle
 * of parameter lines (the whole domain or one inside it) and as a fan from
 * a reference point otherwise; nothing here measures second moments. */
#include <math.h>

#include <algorithm>
#include <vector>

#include "ag/ag.h"

/* ------------------------------------------------------------------------
 * Integration
 * ------------------------------------------------------------------------ */

/* The level cap of an integration over n parameters: at most max_level
 * (at least 2) and no deeper than its full grid of (2^level + 1)^n points
 * fits in the evaluation budget, so that no request, however tight, runs
 * for hours. */
/* From this level on a stalled error ends an integration. */
static const int kMassStallLevel = 5;
static const double kMassStallRel = 1e-6;

static int mass_level_cap(int n, int max_level) {
  if (max_level < 2) max_level = 2;
  if (max_level > AG_MASS_MAX_LEVEL) max_level = AG_MASS_MAX_LEVEL;
  int level = 2;
  while (level < max_level) {
    const double points = pow(ldexp(1.0, level + 1) + 1.0, n);
    if (points > (double)AG_MASS_EVAL_BUDGET) break;
    level++;
  }
  return level;
}

/* The Romberg integrator's state for one integration (module state: the
 * integrator is not re-entrant). */
namespace {
struct MASS_ROMB {
  AG_INTEG_VEC_FN f;
  void *data;
  const double *lo, *hi;
  int n, ncomp;
  double h[2];   /* the step per parameter at this level */
  double x[2];   /* the point being evaluated */
  long N;        /* intervals per parameter */
};
}  // namespace
static MASS_ROMB mass_romb;

/* Adds weight times the integrand at the state's point to sum. */
static void mass_romb_add(double weight, double *sum) {
  double val[AG_INTEG_MAX_COMP];
  mass_romb.f(mass_romb.x, mass_romb.data, val);
  for (int k = 0; k < mass_romb.ncomp; k++) sum[k] += weight * val[k];
}

/* The weighted sum over the points new at this level, the last parameter
 * outermost: a point is new when some index is odd, and weighs 2 inside
 * the box and 1 on its boundary (twice the product trapezoidal weights). */
static void mass_romb_visit(int d, int odd, int boundary, double *sum) {
  const MASS_ROMB &c = mass_romb;
  if (d < 0) {
    if (odd) mass_romb_add(boundary ? 1.0 : 2.0, sum);
    return;
  }
  // On the innermost parameter of a line without odd indices only the odd
  // points are new.
  const long step = (d == 0 && !odd) ? 2 : 1;
  for (long i = step == 2 ? 1 : 0; i <= c.N; i += step) {
    mass_romb.x[d] = i == c.N ? c.hi[d] : c.lo[d] + (double)i * c.h[d];
    mass_romb_visit(d - 1, odd || (i & 1), boundary || i == 0 || i == c.N, sum);
  }
}

/* The Romberg integration of an ncomp-vector integrand over n (1 or 2)
 * parameters.  Each component's error is the larger of its differences
 * from R(k, k-1) and from R(k-1, k-1): the first alone, the classical
 * estimate, falls below the real error early on and across kinks, and a
 * bound below the error would make every check built on it worthless. */
static int mass_romberg(AG_INTEG_VEC_FN f, void *data, const double *lo, const double *hi, int n,
                        int ncomp, const double *abs_tol, const double *rel_tol, int min_level,
                        int max_level, double *value, double *error) {
  ag_v_set_zero(value, ncomp);
  ag_v_set_zero(error, ncomp);
  if (!f || n < 1 || n > 2 || ncomp < 1 || ncomp > AG_MASS_VOL_COMP) return 1;
  max_level = mass_level_cap(n, max_level);
  double rel[AG_MASS_VOL_COMP], A[AG_MASS_VOL_COMP] = {0.0};
  double rows[2][AG_MASS_MAX_LEVEL + 1][AG_MASS_VOL_COMP];
  double(*prev)[AG_MASS_VOL_COMP] = rows[0], (*cur)[AG_MASS_VOL_COMP] = rows[1];
  for (int k = 0; k < ncomp; k++) rel[k] = rel_tol[k] < AG_MASS_REL_MIN ? AG_MASS_REL_MIN : rel_tol[k];
  mass_romb = MASS_ROMB{f, data, lo, hi, n, ncomp, {0.0, 0.0}, {0.0, 0.0}, 1};
  double W = 1.0;
  for (int d = 0; d < n; d++) {
    mass_romb.h[d] = hi[d] - lo[d];
    W *= mass_romb.h[d];
  }
  // The start: the two opposite corners only.
  ag_v_copy(lo, mass_romb.x, n);
  mass_romb_add(0.5, A);
  ag_v_copy(hi, mass_romb.x, n);
  mass_romb_add(0.5, A);
  for (int k = 0; k < ncomp; k++) prev[0][k] = A[k] * W;
  double prev_err[AG_MASS_VOL_COMP] = {0.0};
  for (int level = 1;; level++) {
    W = ldexp(W, -n);
    mass_romb.N *= 2;
    for (int d = 0; d < n; d++) mass_romb.h[d] /= 2.0;
    double S[AG_MASS_VOL_COMP] = {0.0};
    mass_romb_visit(n - 1, 0, 0, S);
    for (int k = 0; k < ncomp; k++) {
      A[k] += S[k] / 2.0;
      cur[0][k] = A[k] * W;
    }
    double p4 = 1.0;
    for (int j = 1; j <= level; j++) {
      p4 *= 4.0;
      for (int k = 0; k < ncomp; k++)
        cur[j][k] = (p4 * cur[j - 1][k] - prev[j - 1][k]) / (p4 - 1.0);
    }
    int converged = 1, stalled = 1;
    for (int k = 0; k < ncomp; k++) {
      const double R = cur[level][k];
      const double e = fmax(fabs(R - cur[level - 1][k]), fabs(R - prev[level - 1][k]));
      value[k] = R;
      error[k] = e;
      if (!(e <= abs_tol[k] || e <= fabs(R) * rel[k])) converged = 0;
      if (!(e <= kMassStallRel * fabs(R) && 2.0 * e >= prev_err[k])) stalled = 0;
      prev_err[k] = e;
    }
    if (level >= min_level && converged) return 0;
    if ((level >= kMassStallLevel && stalled) || level >= max_level) return 1;
    double(*s)[AG_MASS_VOL_COMP] = prev;
    prev = cur;
    cur = s;
  }
}

/* Gauss-Legendre rules on [0, 1] of kMassGaussOrders points (weights
 * summing to 1), made once by Newton steps on the Legendre recurrence. */
static const int kMassGaussRules = 4;
static const int kMassGaussOrders[kMassGaussRules] = {4, 8, 16, 32};
static const int kMassGaussMax = 32;

namespace {
struct MASS_GAUSS_RULES {
  double x[kMassGaussRules][kMassGaussMax], w[kMassGaussRules][kMassGaussMax];
  MASS_GAUSS_RULES() {
    for (int r = 0; r < kMassGaussRules; r++) {
      const int n = kMassGaussOrders[r];
      for (int i = 0; i < (n + 1) / 2; i++) {
        double z = cos(M_PI * (i + 0.75) / (n + 0.5)), dp = 1.0;
        for (int it = 0; it < 100; it++) {
          double p0 = 1.0, p1 = 0.0;
          for (int j = 1; j <= n; j++) {
            const double p2 = p1;
            p1 = p0;
            p0 = ((2.0 * j - 1.0) * z * p1 - (j - 1.0) * p2) / j;
          }
          dp = n * (z * p0 - p1) / (z * z - 1.0);
          const double dz = p0 / dp;
          z -= dz;
          if (fabs(dz) <= 1e-17) break;
        }
        const double wt = 1.0 / ((1.0 - z * z) * dp * dp);
        x[r][i] = 0.5 * (1.0 - z);
        x[r][n - 1 - i] = 0.5 * (1.0 + z);
        w[r][i] = w[r][n - 1 - i] = wt;
      }
    }
  }
};
}  // namespace

static const MASS_GAUSS_RULES &mass_gauss_rules() {
  static const MASS_GAUSS_RULES rules;
  return rules;
}

/* The tensor Gauss rule of order indices r0 and r1 (first and second
 * parameter) over the box [lo, hi] of two parameters, the second outermost (so that a row of one v, or one curve
 * parameter, is swept at a time): the sums in value and the sums of
 * |weight x value| in mag. */
static void mass_gauss_sum(AG_INTEG_VEC_FN f, void *data, const double *lo, const double *hi,
                           int ncomp, int r0, int r1, double *value, double *mag) {
  const MASS_GAUSS_RULES &g = mass_gauss_rules();
  const int n0 = kMassGaussOrders[r0], n1 = kMassGaussOrders[r1];
  const double h0 = hi[0] - lo[0], h1 = hi[1] - lo[1], W = h0 * h1;
  // Compensated sums (Neumaier), so that the rounding of a few thousand
  // terms stays at that of the largest.
  double sum[AG_MASS_VOL_COMP] = {0.0}, comp[AG_MASS_VOL_COMP] = {0.0};
  ag_v_set_zero(mag, ncomp);
  double x[2], val[AG_INTEG_MAX_COMP];
  for (int j = 0; j < n1; j++) {
    x[1] = lo[1] + g.x[r1][j] * h1;
    for (int i = 0; i < n0; i++) {
      x[0] = lo[0] + g.x[r0][i] * h0;
      f(x, data, val);
      const double w = g.w[r0][i] * g.w[r1][j] * W;
      for (int k = 0; k < ncomp; k++) {
        const double term = w * val[k], t = sum[k] + term;
        comp[k] += fabs(sum[k]) >= fabs(term) ? (sum[k] - t) + term : (term - t) + sum[k];
        sum[k] = t;
        mag[k] += fabs(term);
      }
    }
  }
  for (int k = 0; k < ncomp; k++) value[k] = sum[k] + comp[k];
}

/* The integral of an ncomp-vector integrand over a box of two parameters
 * on which it is smooth (a polynomial or rational piece, or a square root
 * of one that does not vanish inside) by Gauss rules of 4, 8, 16 and then 32
 * points per parameter (the 8-point rule only where it agrees with the
 * 4-point one to rounding).  Each estimate's error is taken as its
 * difference from the one before (which far exceeds the later rule's real error when
 * the rules converge as they do on smooth integrands) plus a rounding
 * allowance of the sums.  exact[k], when 0 or more, is the index of a rule
 * that integrates the integrand exactly in parameter k (a polynomial of
 * low enough degree there): that parameter keeps it, and with both exact
 * one rule gives the integral to its rounding.  0 converged with the
 * estimate, 1 not (the caller then takes another rule). */
static int mass_gauss(AG_INTEG_VEC_FN f, void *data, const double *lo, const double *hi,
                      int ncomp, const double *abs_tol, const double *rel_tol, double *value,
                      double *error, const int *exact = nullptr) {
  const int e0 = exact ? exact[0] : -1, e1 = exact ? exact[1] : -1;
  double prev[AG_MASS_VOL_COMP], cur[AG_MASS_VOL_COMP], mag[AG_MASS_VOL_COMP];
  if (e0 >= 0 && e1 >= 0) {
    mass_gauss_sum(f, data, lo, hi, ncomp, e0, e1, value, mag);
    for (int k = 0; k < ncomp; k++) error[k] = 64.0 * ag_mach_eps * mag[k];
    return 0;
  }
  mass_gauss_sum(f, data, lo, hi, ncomp, e0 >= 0 ? e0 : 0, e1 >= 0 ? e1 : 0, prev, mag);
  for (int r = 1; r < kMassGaussRules; r++) {
    mass_gauss_sum(f, data, lo, hi, ncomp, e0 >= 0 ? e0 : r, e1 >= 0 ? e1 : r, cur, mag);
    int converged = 1;
    for (int k = 0; k < ncomp; k++) {
      const double rel = rel_tol[k] < AG_MASS_REL_MIN ? AG_MASS_REL_MIN : rel_tol[k];
      const double diff = fabs(cur[k] - prev[k]), e = diff + 64.0 * ag_mach_eps * mag[k];
      value[k] = cur[k];
      error[k] = e;
      if (!(e <= abs_tol[k] || e <= fabs(cur[k]) * rel)) converged = 0;
      // The 8-point rule is taken only where it agrees with the 4-point
      // one to rounding (a polynomial of low degree); otherwise the
      // 16-point rule must agree with it, however loose the request.
      if (r == 1 && diff > 1024.0 * ag_mach_eps * mag[k]) converged = 0;
      prev[k] = cur[k];
    }
    if (converged) return 0;
  }
  return 1;
}

/* The index of the smallest rule exact for polynomials of degree deg (2n
 * - 1 at least), or -1 when none is. */
static int mass_gauss_exact_rule(long deg) {
  for (int r = 0; r < kMassGaussRules; r++)
    if (2L * kMassGaussOrders[r] - 1 >= deg) return r;
  return -1;
}

namespace {
/* A scalar integrand seen as a one-component vector integrand. */
struct MASS_ROMB_DATA {
  AG_ROMB_FN f;
  void *data;
};
}  // namespace

static void mass_romb_vec(const double *x, void *data, double *out) {
  const MASS_ROMB_DATA *d = (const MASS_ROMB_DATA *)data;
  out[0] = d->f(x, d->data);
}

int ag_integ_romberg(AG_ROMB_FN f, void *data, const double *lo, const double *hi, int n,
                     double abs_tol, double rel_tol, int max_level, double *value,
                     double *error) {
  *value = *error = 0.0;
  if (!f) return 1;
  MASS_ROMB_DATA d = {f, data};
  return mass_romberg(mass_romb_vec, &d, lo, hi, n, 1, &abs_tol, &rel_tol, 2, max_level, value,
                      error);
}

int ag_integ_conv(double value, double error, double abs_tol, double rel_tol) {
  return (error <= abs_tol || error <= fabs(value) * rel_tol) ? 0 : 1;
}

int ag_integ_conv_v(const double *value, const double *error, const double *abs_tol,
                    const double *rel_tol, int n) {
  for (int k = 0; k < n; k++)
    if (ag_integ_conv(value[k], error[k], abs_tol[k], rel_tol[k])) return 1;
  return 0;
}

int ag_sh_count_edges(AG_BOUNDARY *bnd) { return ag_bnd_count_spans(bnd); }

/* ------------------------------------------------------------------------
 * Integrands.  One record serves both measures: the surface, the fan's
 * reference point and parameter-curve span, the volume's centre, and a
 * flag an evaluation failure sets (the integrators cannot be told).
 * ------------------------------------------------------------------------ */

/* The knot cells of a surface in power form, made on first use: each
 * cell's polynomial (homogeneous for a rational surface) in its local
 * parameters s, t in [0, 1], so that a point and its first partials take a
 * few Horner steps, and the polynomial in s of the row last evaluated is
 * kept (the integrators sweep rows of one t).  A surface with a special
 * evaluator, of degree above kMassPowDeg or of more than kMassPowCells
 * cells is evaluated through the general evaluator instead. */
static const int kMassPowDeg = 7;
static const long kMassPowCells = 1L << 16;

/* Calls fn(i, j, lo, hi, corner) for each knot cell of srf, row by row
 * from node0, skipping nodes that repeat a knot; corner is the cell's
 * start node (the last of its knot runs).  Stops at the first nonzero
 * answer of fn and returns it; 0 after the last cell. */
template <typename F>
static int mass_each_cell(AG_SURFACE *srf, F fn) {
  const double ulast = *srf->noden->u, vlast = *srf->noden->v;
  int j = 0;
  for (AG_SNODE *row = srf->node0; row && row->vnext && *row->v < vlast; j++) {
    AG_SNODE *up = row->vnext;
    while (up->vnext && up->v == row->v) up = up->vnext;
    if (up->v == row->v) break;
    int i = 0;
    for (AG_SNODE *nd = row; nd && nd->unext && *nd->u < ulast; i++) {
      AG_SNODE *right = nd->unext;
      while (right->unext && right->u == nd->u) right = right->unext;
      if (right->u == nd->u) break;
      AG_SNODE *corner = nd;
      while (corner->unext != right) corner = corner->unext;
      while (corner->vnext && corner->vnext->v == corner->v) corner = corner->vnext;
      const double lo[2] = {*nd->u, *row->v}, hi[2] = {*right->u, *up->v};
      if (const int r = fn(i, j, lo, hi, corner)) return r;
      nd = right;
    }
    row = up;
  }
  return 0;
}

namespace {
struct MASS_CELLS {
  AG_SURFACE *srf;
  int p, q;            /* degrees in u and v */
  int nu, nv;          /* cells */
  double *ku, *kv;     /* distinct knots: nu + 1 and nv + 1 */
  AG_SNODE **corner;   /* each cell's start node */
  double *coef;        /* per cell (p + 1) (q + 1) x 4, row i = power of s */
  signed char *state;  /* per cell: 0 not made, 1 made, -1 failed */
  AG_SURFACE *bez;     /* the work patch */
  long row_cell;       /* the row kept: its cell and t */
  double row_t;
  double row[kMassPowDeg + 1][4], row_t1[kMassPowDeg + 1][4];
};
}  // namespace

static void mass_cells_free(MASS_CELLS *c) {
  ag_mem_free(&c->ku);
  ag_mem_free(&c->kv);
  ag_mem_free(&c->corner);
  ag_mem_free(&c->coef);
  ag_mem_free(&c->state);
  if (c->bez) ag_db_srf(&c->bez);
}

/* Lays out the cells of srf: 0, or -1 when the surface is evaluated
 * through the general evaluator (nothing held). */
static int mass_cells_init(MASS_CELLS *c, AG_SURFACE *srf) {
  *c = MASS_CELLS{};
  c->row_cell = -1;
  if (!srf || srf->dim != 3 || (srf->prop && ag_srf_has_prop(srf))) return -1;
  if (srf->mu < 1 || srf->mv < 1 || srf->mu > kMassPowDeg || srf->mv > kMassPowDeg) return -1;
  const int nu = ag_srf_nkn_u(srf), nv = ag_srf_nkn_v(srf);
  if (nu < 1 || nv < 1 || (long)nu * nv > kMassPowCells) return -1;
  c->srf = srf;
  c->p = srf->mu;
  c->q = srf->mv;
  c->nu = nu;
  c->nv = nv;
  const long cells = (long)nu * nv;
  const size_t stride = (size_t)(c->p + 1) * (size_t)(c->q + 1) * 4;
  c->ku = (double *)ag_mem_alloc((size_t)(nu + 1) * sizeof(double));
  c->kv = (double *)ag_mem_alloc((size_t)(nv + 1) * sizeof(double));
  c->corner = (AG_SNODE **)ag_mem_alloc((size_t)cells * sizeof(AG_SNODE *));
  c->coef = (double *)ag_mem_alloc((size_t)cells * stride * sizeof(double));
  c->state = (signed char *)ag_mem_alloc((size_t)cells);
  if (!c->ku || !c->kv || !c->corner || !c->coef || !c->state) {
    mass_cells_free(c);
    return -1;
  }
  for (long k = 0; k < cells; k++) c->state[k] = 0;
  // Every cell within the counts, each row full.
  long cells_seen = 0;
  const int r = mass_each_cell(srf, [&](int i, int j, const double *lo, const double *hi,
                                        AG_SNODE *corner) {
    if (i >= nu || j >= nv) return 1;
    c->ku[i] = lo[0];
    c->ku[i + 1] = hi[0];
    c->kv[j] = lo[1];
    c->kv[j + 1] = hi[1];
    c->corner[(long)j * nu + i] = corner;
    cells_seen++;
    return 0;
  });
  if (r || cells_seen != cells) {
    mass_cells_free(c);
    return -1;
  }
  return 0;
}

/* The cell holding u (v): the last whose start is at most u, held to the
 * first and last cells. */
static int mass_cell_index(const double *k, int n, double x) {
  int lo = 0, hi = n - 1;
  while (lo < hi) {
    const int mid = (lo + hi + 1) / 2;
    if (k[mid] <= x) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

/* The power coefficients of cell k, made on first use: null when the
 * patch cannot be made (the cell is then evaluated generally). */
static const double *mass_cell_coef(MASS_CELLS *c, long k) {
  const size_t stride = (size_t)(c->p + 1) * (size_t)(c->q + 1) * 4;
  double *a = c->coef + (size_t)k * stride;
  if (c->state[k] > 0) return a;
  if (c->state[k] < 0) return nullptr;
  c->state[k] = -1;
  AG_SNODE *keep = c->srf->node;
  c->srf->node = c->corner[k];
  int st = 0;
  AG_SURFACE *bez = ag_srf_span_bibez(c->srf, c->bez, &st);
  c->srf->node = keep;
  if (!bez || st) return nullptr;
  c->bez = bez;
  // Homogeneous power coefficients (the weight 1 for a polynomial patch).
  if (!ag_srf_bez_to_pow(bez)) return nullptr;
  const bool rat = bez->ratu || bez->ratv;
  AG_SNODE *rowj = bez->node0;
  for (int j = 0; j <= c->q; j++, rowj = rowj ? rowj->vnext : nullptr) {
    AG_SNODE *x = rowj;
    for (int i = 0; i <= c->p; i++, x = x ? x->unext : nullptr) {
      if (!x || !x->Pw) return nullptr;
      double *out = a + ((size_t)i * (size_t)(c->q + 1) + (size_t)j) * 4;
      for (int m = 0; m < 3; m++) out[m] = x->Pw[m];
      out[3] = rat ? x->Pw[3] : (i == 0 && j == 0 ? 1.0 : 0.0);
    }
  }
  c->state[k] = 1;
  return a;
}

/* S, Su, Sv at (u, v) on cell k (or the cell holding (u, v) for k < 0):
 * 0, 1 when the cell has no power form, -1 for a zero weight. */
static int mass_cells_d1(MASS_CELLS *c, long k, double u, double v, double *S, double *Su,
                         double *Sv) {
  int i0, j0;
  if (k < 0) {
    i0 = mass_cell_index(c->ku, c->nu, u);
    j0 = mass_cell_index(c->kv, c->nv, v);
    k = (long)j0 * c->nu + i0;
  } else {
    i0 = (int)(k % c->nu);
    j0 = (int)(k / c->nu);
  }
  const double hu = c->ku[i0 + 1] - c->ku[i0], hv = c->kv[j0 + 1] - c->kv[j0];
  const double s = (u - c->ku[i0]) / hu, t = (v - c->kv[j0]) / hv;
  if (k != c->row_cell || t != c->row_t) {
    const double *a = mass_cell_coef(c, k);
    if (!a) return 1;
    // The row's polynomial in s and its t-derivative, by Horner in t.
    for (int i = 0; i <= c->p; i++) {
      const double *ai = a + (size_t)i * (size_t)(c->q + 1) * 4;
      double r[4], r1[4] = {0, 0, 0, 0};
      for (int m = 0; m < 4; m++) r[m] = ai[(size_t)c->q * 4 + m];
      for (int j = c->q - 1; j >= 0; j--)
        for (int m = 0; m < 4; m++) {
          r1[m] = r1[m] * t + r[m];
          r[m] = r[m] * t + ai[(size_t)j * 4 + m];
        }
      for (int m = 0; m < 4; m++) {
        c->row[i][m] = r[m];
        c->row_t1[i][m] = r1[m];
      }
    }
    c->row_cell = k;
    c->row_t = t;
  }
  double X[4], Xs[4] = {0, 0, 0, 0}, Xt[4];
  for (int m = 0; m < 4; m++) {
    X[m] = c->row[c->p][m];
    Xt[m] = c->row_t1[c->p][m];
  }
  for (int i = c->p - 1; i >= 0; i--)
    for (int m = 0; m < 4; m++) {
      Xs[m] = Xs[m] * s + X[m];
      X[m] = X[m] * s + c->row[i][m];
      Xt[m] = Xt[m] * s + c->row_t1[i][m];
    }
  if (X[3] == 0.0) return -1;
  const double iw = 1.0 / X[3];
  for (int m = 0; m < 3; m++) {
    S[m] = X[m] * iw;
    Su[m] = (Xs[m] - S[m] * Xs[3]) * iw / hu;
    Sv[m] = (Xt[m] - S[m] * Xt[3]) * iw / hv;
  }
  return 0;
}

namespace {
struct MASS_FN {
  AG_SURFACE *srf;
  MASS_CELLS *cells; /* the surface's cells in power form, or null */
  long cell_index;   /* cell mode: the cell being integrated */
  int cell;       /* 1: evaluate on the span at the surface's cursor */
  AG_SPLINE *bs;  /* fan: the parameter-curve piece, cursor on its span */
  double R[2];    /* fan: the reference point */
  double Q[3];    /* volume: the centre */
  double last_t;  /* fan: the curve parameter last evaluated ... */
  double P[2], D[2]; /* ... its point and derivative */
  int have_last;
  int failed;
  const double *ku, *kv; /* fan: the surface's interior knots, ascending */
  int nku, nkv;
};
}  // namespace

/* S, Su, Sv at (u, v): on the cell at the cursor (its own polynomial up to
 * its closing knot lines, so that a kink between cells stays outside the
 * integrand), or located. */
static int mass_srf_d1(MASS_FN *d, double u, double v, double *S, double *Su, double *Sv) {
  if (d->cells) {
    const int r = mass_cells_d1(d->cells, d->cell ? d->cell_index : -1, u, v, S, Su, Sv);
    if (r <= 0) return r;
  }
  if (d->cell) {
    double *D[3] = {S, Su, Sv};
    return ag_eval_srf_core(u, v, 1, 1, d->srf, D) < 0 ? -1 : 0;
  }
  return ag_eval_srf_d1(u, v, d->srf, S, Su, Sv) < 0 ? -1 : 0;
}

/* The fan map: the parameter point R + s (P(t) - R) into uv and the
 * Jacobian s ((P - R) x P') into *jac; -1 when the curve fails. */
static int mass_fan_point(MASS_FN *d, double t, double s, double *uv, double *jac) {
  if (!d->have_last || t != d->last_t) {
    double P[3], D[3];
    if (ag_eval_bs_d1(t, d->bs, P, D) < 0) return -1;
    d->P[0] = P[0];
    d->P[1] = P[1];
    d->D[0] = D[0];
    d->D[1] = D[1];
    d->last_t = t;
    d->have_last = 1;
  }
  const double a0 = d->P[0] - d->R[0], a1 = d->P[1] - d->R[1];
  uv[0] = d->R[0] + s * a0;
  uv[1] = d->R[1] + s * a1;
  *jac = s * (a0 * d->D[1] - a1 * d->D[0]);
  return 0;
}

/* |Su x Sv| at (u, v). */
static double mass_area_density(MASS_FN *d, double u, double v) {
  double S[3], Su[3], Sv[3];
  if (mass_srf_d1(d, u, v, S, Su, Sv) < 0) {
    d->failed = 1;
    return 0.0;
  }
  const double n0 = Su[1] * Sv[2] - Su[2] * Sv[1], n1 = Su[2] * Sv[0] - Su[0] * Sv[2],
               n2 = Su[0] * Sv[1] - Su[1] * Sv[0];
  return sqrt(n0 * n0 + n1 * n1 + n2 * n2);
}

/* (T (S-Q), T) with T = (Su x Sv) . (S - Q), times w. */
static void mass_vol_density(MASS_FN *d, double u, double v, double w, double *out) {
  double S[3], Su[3], Sv[3];
  if (mass_srf_d1(d, u, v, S, Su, Sv) < 0) {
    d->failed = 1;
    ag_v_set_zero(out, AG_MASS_VOL_COMP);
    return;
  }
  const double X[3] = {S[0] - d->Q[0], S[1] - d->Q[1], S[2] - d->Q[2]};
  const double T = ((Su[1] * Sv[2] - Su[2] * Sv[1]) * X[0] + (Su[2] * Sv[0] - Su[0] * Sv[2]) * X[1] +
                    (Su[0] * Sv[1] - Su[1] * Sv[0]) * X[2]) *
                   w;
  out[0] = T * X[0];
  out[1] = T * X[1];
  out[2] = T * X[2];
  out[3] = T;
}

/* Cell integrands over (u, v); fan integrands over (s, t), the curve
 * parameter outermost so that one curve evaluation serves a whole line
 * of the grid. */
static double mass_cell_area(const double *x, void *data) {
  return mass_area_density((MASS_FN *)data, x[0], x[1]);
}

static double mass_fan_area(const double *x, void *data) {
  MASS_FN *d = (MASS_FN *)data;
  double uv[2], jac;
  if (mass_fan_point(d, x[1], x[0], uv, &jac) < 0) {
    d->failed = 1;
    return 0.0;
  }
  return jac == 0.0 ? 0.0 : mass_area_density(d, uv[0], uv[1]) * jac;
}

static void mass_cell_vol(const double *x, void *data, double *out) {
  mass_vol_density((MASS_FN *)data, x[0], x[1], 1.0, out);
}

static void mass_fan_vol(const double *x, void *data, double *out) {
  MASS_FN *d = (MASS_FN *)data;
  double uv[2], jac;
  if (mass_fan_point(d, x[1], x[0], uv, &jac) < 0) {
    d->failed = 1;
    ag_v_set_zero(out, AG_MASS_VOL_COMP);
    return;
  }
  mass_vol_density(d, uv[0], uv[1], jac, out);
}

/* ------------------------------------------------------------------------
 * One loop: cells or fan, for either measure (ncomp 1 area, 4 volume).
 * ------------------------------------------------------------------------ */

namespace {
struct MASS_JOB {
  int ncomp;          /* 1 area, AG_MASS_VOL_COMP volume */
  const double *Q;    /* volume: centre */
};
}  // namespace

namespace {
/* A compensated (Neumaier) sum of the integrals of a walk, a face's loops
 * or a shell's faces, so that adding a few dozen terms of mixed sign
 * keeps the rounding of the largest. */
struct MASS_ACC {
  double s[AG_MASS_VOL_COMP] = {0.0}, c[AG_MASS_VOL_COMP] = {0.0};
  void add(const double *v, int n, double sign = 1.0) {
    for (int k = 0; k < n; k++) {
      const double x = sign * v[k], t = s[k] + x;
      c[k] += fabs(s[k]) >= fabs(x) ? (s[k] - t) + x : (x - t) + s[k];
      s[k] = t;
    }
  }
  void value(double *out, int n) const {
    for (int k = 0; k < n; k++) out[k] = s[k] + c[k];
  }
};
}  // namespace

/* The rules that integrate the volume integrand exactly, per parameter
 * (-1: none), on a polynomial surface of degrees (p, q) without a special
 * evaluator: over a cell (u, v) it is of degree 4p - 1 in u and 4q - 1 in
 * v; over a fan (s, t) of degree 4(p + q) - 1 in s and, along a polynomial
 * parameter curve of degree m, 4(p + q) m - 1 in t.  The area's square
 * root is never exact. */
static void mass_exact_rules(const MASS_JOB *job, const MASS_FN *d, int fan, int *exact) {
  exact[0] = exact[1] = -1;
  const AG_SURFACE *srf = d->srf;
  if (job->ncomp == 1 || srf->ratu || srf->ratv || (srf->prop && ag_srf_has_prop(srf))) return;
  const long p = srf->mu, q = srf->mv;
  if (!fan) {
    exact[0] = mass_gauss_exact_rule(4 * p - 1);
    exact[1] = mass_gauss_exact_rule(4 * q - 1);
    return;
  }
  exact[0] = mass_gauss_exact_rule(4 * (p + q) - 1);
  if (d->bs && !d->bs->rat) exact[1] = mass_gauss_exact_rule(4 * (p + q) * d->bs->m - 1);
}

/* ------------------------------------------------------------------------
 * A fan segment across knot lines, in smooth pieces.  The surface's
 * integrand kinks on its knot lines, which cross the fan's rays at
 * s = (k - R) / (P(t) - R); between two crossings a ray stays in one knot
 * cell.  The segment's curve parameter is cut where the curve itself
 * crosses a knot line (a crossing enters or leaves at s = 1) and where a
 * ray passes through a knot-grid vertex (two crossings swap), so that on
 * each part the same knot lines cross every ray in the same order; the
 * strip between two neighbouring crossings (or 0 and 1) is then one smooth
 * piece, mapped onto [0, 1] in s.
 *
 * A part's crossings are named once, at its middle, by their knot lines,
 * and every ray of the part is cut where those lines meet it, held to
 * [0, 1] and in order.  The strips then cover each ray exactly whatever
 * rounding does at the part's ends (a part beside a knot line or a vertex
 * may be a few ulps wide, and counting crossings afresh on each ray there
 * finds one more or fewer): a cut named wrongly only leaves a kink inside
 * a strip, which costs evaluations, never the integral.
 * ------------------------------------------------------------------------ */

namespace {
struct MASS_SPLIT {
  MASS_FN *d;
  int ncomp;
  const double *ku, *kv; /* interior knots, ascending */
  int nku, nkv;
  std::vector<int> lines; /* the part's crossing knot lines in ray order:
                             index into ku, or nku + index into kv */
  double t;              /* the curve parameter of the cuts below */
  int have;
  std::vector<double> cuts; /* 0, the crossings, 1 */
  size_t piece;          /* the strip integrated: cuts[piece] to cuts[piece + 1] */
};
}  // namespace

/* The knot lines the ray at t crosses inside (0, 1), in order along it,
 * into sp->lines; -1 when the curve fails. */
static int mass_split_lines(MASS_SPLIT *sp, double t) {
  double uv[2], jac;
  if (mass_fan_point(sp->d, t, 1.0, uv, &jac) < 0) return -1;
  const double *R = sp->d->R, A[2] = {sp->d->P[0] - R[0], sp->d->P[1] - R[1]};
  std::vector<std::pair<double, int>> hit;
  for (int dir = 0; dir < 2; dir++) {
    const double *k = dir ? sp->kv : sp->ku;
    const int n = dir ? sp->nkv : sp->nku;
    if (A[dir] == 0.0) continue;
    for (int i = 0; i < n; i++) {
      const double s = (k[i] - R[dir]) / A[dir];
      if (s > 0.0 && s < 1.0) hit.push_back({s, dir ? sp->nku + i : i});
    }
  }
  std::sort(hit.begin(), hit.end());
  sp->lines.clear();
  for (const auto &h : hit) sp->lines.push_back(h.second);
  sp->have = 0;
  return 0;
}

/* Breaks of a fan segment closer than this part of it are merged. */
static const double kMassMergeBreaks = 1e-9;

/* The cuts of the ray at t by the part's lines into sp->cuts; -1 when the
 * curve fails. */
static int mass_split_at(MASS_SPLIT *sp, double t) {
  if (sp->have && sp->t == t) return 0;
  double uv[2], jac;
  if (mass_fan_point(sp->d, t, 1.0, uv, &jac) < 0) return -1;
  const double *R = sp->d->R, A[2] = {sp->d->P[0] - R[0], sp->d->P[1] - R[1]};
  sp->cuts.resize(sp->lines.size() + 2);
  sp->cuts[0] = 0.0;
  double last = 0.0;
  for (size_t i = 0; i < sp->lines.size(); i++) {
    const int line = sp->lines[i], dir = line >= sp->nku;
    const double k = dir ? sp->kv[line - sp->nku] : sp->ku[line];
    // A ray parallel to the line (only at a part's end) is cut at 0 or 1:
    // either keeps the strips covering it.
    double s = A[dir] != 0.0 ? (k - R[dir]) / A[dir] : k > R[dir] ? 1.0 : 0.0;
    if (!(s > last)) s = last;
    if (s > 1.0) s = 1.0;
    sp->cuts[i + 1] = last = s;
  }
  sp->cuts.back() = 1.0;
  sp->t = t;
  sp->have = 1;
  return 0;
}

/* The integrand of the strip sp->piece at (sigma, t), sigma in [0, 1]
 * across the strip. */
static void mass_split_vec(const double *x, void *data, double *out) {
  MASS_SPLIT *sp = (MASS_SPLIT *)data;
  ag_v_set_zero(out, sp->ncomp);
  if (mass_split_at(sp, x[1]) < 0) {
    sp->d->failed = 1;
    return;
  }
  const double a = sp->cuts[sp->piece], w = sp->cuts[sp->piece + 1] - a;
  const double y[2] = {a + x[0] * w, x[1]};
  if (sp->ncomp == 1) {
    out[0] = mass_fan_area(y, sp->d) * w;
  } else {
    mass_fan_vol(y, sp->d, out);
    for (int k = 0; k < sp->ncomp; k++) out[k] *= w;
  }
}

/* The parameters in (t0, t1) where g(P(t)) vanishes, added to out: the
 * samples where it is 0 and its sign changes between samples, each closed
 * in by bisection.  gfn gives g at a curve point P; ok tells whether a
 * root at P counts.  0, or -1 when the curve fails. */
template <typename G, typename OK>
static int mass_split_roots(MASS_FN *d, const double *ts, const double (*Ps)[2], int m, G gfn,
                            OK ok, std::vector<double> &out) {
  for (int i = 0; i < m; i++) {
    double ga = gfn(Ps[i]), gb = gfn(Ps[i + 1]);
    if (i > 0 && ga == 0.0 && ok(Ps[i])) out.push_back(ts[i]);  // on a sample
    if (!(ga < 0.0 && gb > 0.0) && !(ga > 0.0 && gb < 0.0)) continue;
    double a = ts[i], b = ts[i + 1];
    for (int it = 0; it < 60 && b - a > 4.0 * ag_mach_eps * fmax(fabs(a), fabs(b)); it++) {
      const double c = 0.5 * (a + b);
      double P[3], D[3];
      if (ag_eval_bs_d1(c, d->bs, P, D) < 0) return -1;
      const double gc = gfn(P);
      if (gc == 0.0) {
        a = b = c;
        break;
      }
      if ((gc < 0.0) == (ga < 0.0)) {
        a = c;
        ga = gc;
      } else {
        b = c;
      }
    }
    const double r = 0.5 * (a + b);
    double P[3], D[3];
    if (ag_eval_bs_d1(r, d->bs, P, D) < 0) return -1;
    if (ok(P)) out.push_back(r);
  }
  return 0;
}

/* The fan segment over [lo, hi] (s, t) in smooth pieces, each by the
 * Gauss rules and, where they do not settle, by the Romberg rule; the
 * sums into val and err.  0 converged, 1 not, 2 an evaluation failed, -1
 * the pieces could not be made (nothing added). */
static int mass_fan_split(const MASS_JOB *job, MASS_FN *d, const double *ku, int nku,
                          const double *kv, int nkv, const double *lo, const double *hi,
                          const double *abs_tol, const double *rel_tol, double *val,
                          double *err) {
  const double t0 = lo[1], t1 = hi[1];
  const double *R = d->R;
  // Samples of the span's curve, and the box of the fan they span.
  const int m = 16;
  double ts[m + 1], Ps[m + 1][2];
  double bl[2] = {R[0], R[1]}, bh[2] = {R[0], R[1]};
  for (int i = 0; i <= m; i++) {
    ts[i] = i == m ? t1 : t0 + (t1 - t0) * i / m;
    double P[3], D[3];
    if (ag_eval_bs_d1(ts[i], d->bs, P, D) < 0) return 2;
    Ps[i][0] = P[0];
    Ps[i][1] = P[1];
    for (int k = 0; k < 2; k++) {
      bl[k] = fmin(bl[k], P[k]);
      bh[k] = fmax(bh[k], P[k]);
    }
  }
  // The knots within reach (with a margin for the curve between samples).
  double span[2];
  for (int k = 0; k < 2; k++) {
    span[k] = bh[k] - bl[k];
    bl[k] -= 0.25 * span[k] + 1e-12;
    bh[k] += 0.25 * span[k] + 1e-12;
  }
  const double *ku0 = std::lower_bound(ku, ku + nku, bl[0]);
  const double *ku1 = std::upper_bound(ku, ku + nku, bh[0]);
  const double *kv0 = std::lower_bound(kv, kv + nkv, bl[1]);
  const double *kv1 = std::upper_bound(kv, kv + nkv, bh[1]);
  std::vector<double> br;
  br.push_back(t0);
  for (int dir = 0; dir < 2; dir++)
    for (const double *k = dir ? kv0 : ku0; k < (dir ? kv1 : ku1); k++) {
      const double kk = *k;
      if (mass_split_roots(
              d, ts, Ps, m, [&](const double *P) { return P[dir] - kk; },
              [](const double *) { return true; }, br) < 0)
        return 2;
    }
  for (const double *a = ku0; a < ku1; a++)
    for (const double *b = kv0; b < kv1; b++) {
      const double G[2] = {*a - R[0], *b - R[1]};
      if (G[0] == 0.0 && G[1] == 0.0) continue;
      if (mass_split_roots(
              d, ts, Ps, m,
              [&](const double *P) { return (P[0] - R[0]) * G[1] - (P[1] - R[1]) * G[0]; },
              [&](const double *P) {
                const double A[2] = {P[0] - R[0], P[1] - R[1]};
                const double dot = A[0] * G[0] + A[1] * G[1];
                return dot > 0.0 && dot < A[0] * A[0] + A[1] * A[1];
              },
              br) < 0)
        return 2;
    }
  br.push_back(t1);
  std::sort(br.begin(), br.end());
  // Breaks closer than this part of the segment to each other or to its
  // ends are one.  A part a few ulps wide cannot be integrated to any
  // relative request: its strips' widths are differences of nearly equal
  // cuts, noise at the level of the ulps over the width, and the rules
  // never settle.  Merged into its neighbour its rays take the
  // neighbour's lines, which still cover them exactly (above); the
  // integrand is off smooth only that close to the part's end, which
  // moves a rule's sum by about the square of this part of it.
  const double merge = kMassMergeBreaks * (t1 - t0);
  std::vector<double> parts;
  for (double b : br)
    if (parts.empty() || b - parts.back() > merge) parts.push_back(b);
  if (parts.back() != t1) parts.back() = t1;
  if (parts.size() < 2) return -1;
  // The lines of each part, named at its middle.
  MASS_SPLIT sp;
  sp.d = d;
  sp.ncomp = job->ncomp;
  sp.ku = ku;
  sp.kv = kv;
  sp.nku = nku;
  sp.nkv = nkv;
  sp.t = 0.0;
  sp.have = 0;
  sp.piece = 0;
  std::vector<std::vector<int>> lines(parts.size() - 1);
  size_t total = 0;
  for (size_t p = 0; p + 1 < parts.size(); p++) {
    if (mass_split_lines(&sp, 0.5 * (parts[p] + parts[p + 1])) < 0) return 2;
    lines[p] = sp.lines;
    total += sp.lines.size() + 1;
  }
  double tol[AG_MASS_VOL_COMP], v[AG_MASS_VOL_COMP] = {0.0}, e[AG_MASS_VOL_COMP] = {0.0};
  for (int k = 0; k < job->ncomp; k++) tol[k] = abs_tol[k] > 0.0 ? abs_tol[k] / total : abs_tol[k];
  // Across a strip the integrand is what it is along the ray (the strip
  // maps linearly onto it); along the curve the cuts move rationally.
  int exact[2];
  mass_exact_rules(job, d, 1, exact);
  exact[1] = -1;
  int status = 0;
  for (size_t p = 0; p + 1 < parts.size(); p++) {
    sp.lines = lines[p];
    for (size_t q = 0; q <= lines[p].size(); q++) {
      sp.piece = q;
      sp.have = 0;
      d->have_last = 0;
      const double plo[2] = {0.0, parts[p]}, phi[2] = {1.0, parts[p + 1]};
      double pv[AG_MASS_VOL_COMP], pe[AG_MASS_VOL_COMP];
      int r = mass_gauss(mass_split_vec, &sp, plo, phi, job->ncomp, tol, rel_tol, pv, pe, exact);
      if (d->failed) return 2;
      if (r) {
        sp.have = 0;
        d->have_last = 0;
        r = mass_romberg(mass_split_vec, &sp, plo, phi, 2, job->ncomp, tol, rel_tol, 2,
                         AG_MASS_MAX_LEVEL, pv, pe);
        if (d->failed) return 2;
        if (r) status = 1;
      }
      for (int k = 0; k < job->ncomp; k++) {
        v[k] += pv[k];
        e[k] += fabs(pe[k]);
      }
    }
  }
  for (int k = 0; k < job->ncomp; k++) {
    val[k] += v[k];
    err[k] += e[k];
  }
  return status;
}

/* One integral of the job's kind over [lo, hi] into val and err (added);
 * 0 converged, 1 not, 2 an evaluation failed. */
static int mass_integ(const MASS_JOB *job, MASS_FN *d, int fan, const double *lo,
                      const double *hi, const double *abs_tol, const double *rel_tol,
                      double *val, double *err) {
  double v[AG_MASS_VOL_COMP], e[AG_MASS_VOL_COMP];
  d->failed = 0;
  d->have_last = 0;
  // A fan sweeps across the surface's knot cells, where the integrand's
  // kinks lie; on a grid that meets only knot lines (uniform knots halve
  // with the grid) two levels can agree exactly and far from the integral
  // (a rational cylinder's side came out as the polygon's), so the grid is
  // first taken fine enough to sample inside every cell.
  int min_level = 2;
  if (fan) {
    int spans = ag_srf_nkn_u(d->srf);
    if (ag_srf_nkn_v(d->srf) > spans) spans = ag_srf_nkn_v(d->srf);
    while (spans > 1 && min_level < AG_MASS_MAX_LEVEL) {
      spans = (spans + 1) / 2;
      min_level++;
    }
  }
  // A knot cell's integrand is one smooth piece, and so is a fan's over a
  // surface of one cell: Gauss rules settle those in a few hundred points.
  // A fan across knot lines is taken in its smooth pieces.  Where the
  // rules do not settle (an integrand that vanishes or folds inside), and
  // where the pieces cannot be made, the Romberg rule takes over.
  MASS_ROMB_DATA rd = {fan ? mass_fan_area : mass_cell_area, d};
  AG_INTEG_VEC_FN vf = job->ncomp == 1 ? mass_romb_vec : (fan ? mass_fan_vol : mass_cell_vol);
  void *vd = job->ncomp == 1 ? (void *)&rd : (void *)d;
  if (fan && d->nku + d->nkv > 0) {
    // Across knot lines: the segment in smooth pieces.
    const int r = mass_fan_split(job, d, d->ku, d->nku, d->kv, d->nkv, lo, hi, abs_tol, rel_tol,
                                 val, err);
    if (r >= 0) return r;
    d->failed = 0;
    d->have_last = 0;
  } else if (!fan || (ag_srf_nkn_u(d->srf) == 1 && ag_srf_nkn_v(d->srf) == 1)) {
    int exact[2];
    mass_exact_rules(job, d, fan, exact);
    if (mass_gauss(vf, vd, lo, hi, job->ncomp, abs_tol, rel_tol, v, e, exact) == 0 && !d->failed) {
      for (int k = 0; k < job->ncomp; k++) {
        val[k] += v[k];
        err[k] += fabs(e[k]);
      }
      return 0;
    }
    if (d->failed) return 2;
    d->have_last = 0;
  }
  const int r = mass_romberg(vf, vd, lo, hi, 2, job->ncomp, abs_tol, rel_tol, min_level,
                             AG_MASS_MAX_LEVEL, v, e);
  if (d->failed) return 2;
  for (int k = 0; k < job->ncomp; k++) {
    val[k] += v[k];
    err[k] += fabs(e[k]);
  }
  return r;
}

/* Each tolerance divided by n (the area path keeps a tolerance of 0 or
 * less as it is; the volume path always divides). */
static void mass_share(const MASS_JOB *job, const double *tol, int n, double *out) {
  for (int k = 0; k < job->ncomp; k++)
    out[k] = (n > 1 && (job->ncomp > 1 || tol[k] > 0.0)) ? tol[k] / n : tol[k];
}

/* The surface over its knot cells, row by row, each clipped to the
 * rectangle [rlo, rhi] when one is given (cells outside it skipped).
 * Every cell is integrated even after one fails to converge: a sum that
 * left cells out would be wrong by more than its bound. */
static int mass_cells_walk(const MASS_JOB *job, AG_SURFACE *srf, MASS_FN &d, const double *tol,
                           const double *rel_tol, const double *rlo, const double *rhi,
                           double *val, double *err) {
  int status = 0;
  long k = 0;
  MASS_ACC acc;
  const int r = mass_each_cell(srf, [&](int, int, const double *lo, const double *hi,
                                        AG_SNODE *corner) {
    d.cell_index = k++;
    double clo[2] = {lo[0], lo[1]}, chi[2] = {hi[0], hi[1]};
    if (rlo) {
      for (int i = 0; i < 2; i++) {
        clo[i] = fmax(lo[i], rlo[i]);
        chi[i] = fmin(hi[i], rhi[i]);
      }
      if (!(clo[0] < chi[0] && clo[1] < chi[1])) return 0;
    }
    srf->node = corner;
    double v[AG_MASS_VOL_COMP] = {0.0};
    const int ri = mass_integ(job, &d, 0, clo, chi, tol, rel_tol, v, err);
    acc.add(v, job->ncomp);
    if (ri == 2) return 2;
    if (ri) status = 1;
    return 0;
  });
  double sum[AG_MASS_VOL_COMP];
  acc.value(sum, job->ncomp);
  for (int c = 0; c < job->ncomp; c++) val[c] += sum[c];
  return r ? r : status;
}

/* The surface cell by cell, the tolerance shared by its cells (those
 * meeting [rlo, rhi] when a rectangle is given). */
static int mass_cells(const MASS_JOB *job, AG_SURFACE *srf, const double *abs_tol,
                      const double *rel_tol, double *val, double *err,
                      const double *rlo = nullptr, const double *rhi = nullptr) {
  int n = ag_srf_nkn_u(srf) * ag_srf_nkn_v(srf);
  if (rlo) {
    n = 0;
    mass_each_cell(srf, [&](int, int, const double *lo, const double *hi, AG_SNODE *) {
      if (fmax(lo[0], rlo[0]) < fmin(hi[0], rhi[0]) && fmax(lo[1], rlo[1]) < fmin(hi[1], rhi[1]))
        n++;
      return 0;
    });
  }
  double tol[AG_MASS_VOL_COMP];
  mass_share(job, abs_tol, n, tol);
  MASS_FN d = {};
  d.srf = srf;
  d.cell = 1;
  if (job->Q) ag_v_copy(job->Q, d.Q, 3);
  MASS_CELLS cells;
  if (mass_cells_init(&cells, srf) == 0) d.cells = &cells;
  const int r = mass_cells_walk(job, srf, d, tol, rel_tol, rlo, rhi, val, err);
  if (d.cells) mass_cells_free(&cells);
  return r;
}

/* A fan's reference point lying within this part of its knot cell's
 * width beside an interior knot line is given up for a point of the loop
 * with more room. */
static const double kMassFanRoom = 0.125;

/* 1 when the span [t0, t1] of the fan's curve runs on a line through the
 * reference point to rounding, so that its fan has no area: (P - R) x L,
 * a polynomial of the span's degree (times its weight) with L the
 * farthest sample's direction, vanishes at nine Chebyshev points, and so
 * (for degrees up to 8) everywhere within a few times its values there.
 * Integrating such a fan only sums rounding noise, which no relative
 * tolerance accepts. */
static int mass_fan_flat(MASS_FN *d, double t0, double t1) {
  if (d->bs->m > 8) return 0;
  const int n = 9;
  double A[n][2], far = 0.0, L[2] = {0.0, 0.0};
  for (int i = 0; i < n; i++) {
    const double t = 0.5 * (t0 + t1) - 0.5 * (t1 - t0) * cos(M_PI * (i + 0.5) / n);
    double P[3], D[3];
    if (ag_eval_bs_d1(t, d->bs, P, D) < 0) return 0;
    A[i][0] = P[0] - d->R[0];
    A[i][1] = P[1] - d->R[1];
    const double l = hypot(A[i][0], A[i][1]);
    if (l > far) {
      far = l;
      L[0] = A[i][0] / l;
      L[1] = A[i][1] / l;
    }
  }
  if (!(far > 0.0)) return 1;
  const double tol = 16.0 * ag_mach_eps * (far + fabs(d->R[0]) + fabs(d->R[1]));
  for (int i = 0; i < n; i++)
    if (fabs(A[i][0] * L[1] - A[i][1] * L[0]) > tol) return 0;
  return 1;
}

/* How far the point x lies from the surface's interior knot lines, in
 * parts of its knot cell's width: the smaller over both parameters, a
 * point on a line (to rounding) counting as far; 1 without lines. */
static double mass_fan_ref_room(const MASS_FN &d, const double *dom, const double *x) {
  double room = 1.0;
  for (int dir = 0; dir < 2; dir++) {
    const double *k = dir ? d.kv : d.ku;
    const int n = dir ? d.nkv : d.nku;
    if (n == 0) continue;
    const double *hi = std::upper_bound(k, k + n, x[dir]);
    const double below = hi > k ? hi[-1] : dom[dir], above = hi < k + n ? *hi : dom[dir + 2];
    const double w = above - below;
    if (!(w > 0.0)) continue;
    double gap = HUGE_VAL;
    if (hi > k) gap = x[dir] - below;
    if (hi < k + n) gap = fmin(gap, above - x[dir]);
    if (gap <= 16.0 * ag_mach_eps * (fabs(x[dir]) + w)) continue;
    room = fmin(room, gap / w);
  }
  return room;
}

/* The fan's reference point: the loop's start, unless it lies just beside
 * a knot line; then the span end of the loop's curves lying farthest from
 * the lines.  Any point of the domain serves (the fan's signed pieces sum
 * to the loop's integral whatever it is), but from one just beside a knot
 * line every ray crossing the line is cut into a sliver and a rest whose
 * widths vary along the curve as 1 / (P - R): where the curve comes near
 * the line's height the sliver's integrand piles up at the part's end and
 * no rule on an even grid settles it.  A point of the loop itself keeps
 * the fans of its neighbouring spans without area. */
static void mass_fan_ref_pick(MASS_FN &d, AG_BOUNDARY *bnd) {
  double dom[4];
  if (ag_srf_domain(d.srf, dom) != 0) return;
  double best = mass_fan_ref_room(d, dom, d.R);
  if (best >= kMassFanRoom) return;
  AG_TEDGE *te0 = bnd->te0, *te = te0;
  do {
    AG_CURVE *pc = te->pedge;
    AG_SPLINE *bs = pc ? pc->bs0 : nullptr;
    for (int i = 0; pc && i < pc->nbs && bs; i++, bs = bs->next) {
      if (bs->dim != 2) return;
      for (AG_CNODE *nd = bs->node0; nd && nd != bs->noden && nd->next; nd = nd->next) {
        if (nd->t == nd->next->t) continue;
        double P[3], D[3];
        bs->node = nd;
        if (ag_eval_bs_d1(*nd->t, bs, P, D) < 0) return;
        const double room = mass_fan_ref_room(d, dom, P);
        if (room > best) {
          best = room;
          d.R[0] = P[0];
          d.R[1] = P[1];
          if (best >= kMassFanRoom) return;
        }
      }
    }
    te = te->next;
  } while (te && te != te0);
}

/* The loop as a fan from its reference point: one integral over each
 * non-empty span of each piece of each parameter curve. */
static int mass_fan_walk(const MASS_JOB *job, AG_BOUNDARY *bnd, MASS_FN &d, const double *tol,
                         const double *rel_tol, double *val, double *err) {
  AG_TEDGE *te0 = bnd->te0;
  AG_SPLINE *first = te0->pedge->bs0;
  const double *R = first->node0->Pw;
  if (!R || first->dim != 2) return 2;
  d.R[0] = R[0];
  d.R[1] = R[1];
  if (first->rat) {  // the first control point's position, not its homogeneous form
    const double w = R[2];
    if (w == 0.0) return 2;
    if (first->rat == -1) {
      d.R[0] /= w;
      d.R[1] /= w;
    }
  }
  mass_fan_ref_pick(d, bnd);
  int status = 0;
  MASS_ACC acc;
  AG_TEDGE *te = te0;
  do {
    AG_CURVE *pc = te->pedge;
    if (!pc) status = 2;
    AG_SPLINE *bs = pc ? pc->bs0 : nullptr;
    for (int i = 0; status != 2 && i < pc->nbs && bs; i++, bs = bs->next) {
      if (bs->dim != 2) {
        status = 2;
        break;
      }
      d.bs = bs;
      for (AG_CNODE *nd = bs->node0; nd && nd != bs->noden && nd->next; nd = nd->next) {
        if (nd->t == nd->next->t) continue;
        bs->node = nd;
        if (mass_fan_flat(&d, *nd->t, *nd->next->t)) continue;
        const double lo[2] = {0.0, *nd->t}, hi[2] = {1.0, *nd->next->t};
        double v[AG_MASS_VOL_COMP] = {0.0};
        const int r = mass_integ(job, &d, 1, lo, hi, tol, rel_tol, v, err);
        acc.add(v, job->ncomp);
        if (r == 2) {
          status = 2;
          break;
        }
        if (r) status = 1;
      }
    }
    te = te->next;
  } while (status != 2 && te && te != te0);
  double sum[AG_MASS_VOL_COMP];
  acc.value(sum, job->ncomp);
  for (int c = 0; c < job->ncomp; c++) val[c] += sum[c];
  return status;
}

static int mass_fan(const MASS_JOB *job, AG_BOUNDARY *bnd, const double *abs_tol,
                    const double *rel_tol, double *val, double *err) {
  AG_TEDGE *te0 = bnd->te0;
  if (!te0 || !te0->pedge || !te0->pedge->bs0 || !te0->pedge->bs0->node0) return 2;
  double tol[AG_MASS_VOL_COMP];
  mass_share(job, abs_tol, ag_sh_count_edges(bnd), tol);
  MASS_FN d = {};
  d.srf = bnd->owner->srf;
  if (job->Q) ag_v_copy(job->Q, d.Q, 3);
  MASS_CELLS cells;
  if (mass_cells_init(&cells, d.srf) == 0) d.cells = &cells;
  // The interior knot lines, where the fan's integrand kinks.
  std::vector<double> ku, kv;
  mass_each_cell(d.srf, [&](int i, int j, const double *lo, const double *, AG_SNODE *) {
    if (j == 0 && i > 0) ku.push_back(lo[0]);
    if (i == 0 && j > 0) kv.push_back(lo[1]);
    return 0;
  });
  d.ku = ku.data();
  d.kv = kv.data();
  d.nku = (int)ku.size();
  d.nkv = (int)kv.size();
  const int r = mass_fan_walk(job, bnd, d, tol, rel_tol, val, err);
  if (d.cells) mass_cells_free(&cells);
  return r;
}

/* The rectangle of the parameter plane a loop runs around once: every
 * piece of its parameter curves straight along one of the rectangle's
 * sides (all its control points there).  +1 counterclockwise, -1
 * clockwise, with the rectangle's corners in lo and hi; 0 for any other
 * loop.  Such a loop (a face cut across its surface along parameter
 * lines: a cylinder's side between two of its circles) encloses the cells
 * clipped to it, each one smooth piece, where its fan would cross the
 * knot lines many times over. */
static int mass_bnd_rect(AG_BOUNDARY *bnd, double *lo, double *hi) {
  AG_TEDGE *te0 = bnd->te0, *te = te0;
  if (!te0) return 0;
  // The box of the control points, then every piece on one side of it.
  lo[0] = lo[1] = HUGE_VAL;
  hi[0] = hi[1] = -HUGE_VAL;
  for (int pass = 0; pass < 2; pass++) {
    double area = 0.0;
    te = te0;
    do {
      AG_CURVE *pc = te->pedge;
      if (!pc || !pc->bs0) return 0;
      AG_SPLINE *bs = pc->bs0;
      for (int i = 0; i < pc->nbs && bs; i++, bs = bs->next) {
        if (bs->dim != 2 || !bs->node0) return 0;
        int on[4] = {1, 1, 1, 1};
        AG_CNODE *nd = bs->node0;
        for (int k = 0; k < bs->m + bs->n; k++, nd = nd->next) {
          if (!nd || !nd->Pw) return 0;
          double P[2] = {nd->Pw[0], nd->Pw[1]};
          if (bs->rat == -1) {
            if (nd->Pw[2] == 0.0) return 0;
            P[0] /= nd->Pw[2];
            P[1] /= nd->Pw[2];
          }
          if (pass == 0) {
            for (int d = 0; d < 2; d++) {
              lo[d] = fmin(lo[d], P[d]);
              hi[d] = fmax(hi[d], P[d]);
            }
            continue;
          }
          for (int d = 0; d < 2; d++) {
            const double tol = 100.0 * ag_mach_eps * (fabs(lo[d]) + fabs(hi[d]));
            if (fabs(P[d] - lo[d]) > tol) on[2 * d] = 0;
            if (fabs(P[d] - hi[d]) > tol) on[2 * d + 1] = 0;
          }
        }
        if (pass == 1) {
          if (!(on[0] || on[1] || on[2] || on[3]) || !bs->noden) return 0;
          // A piece on a side is a segment of it: its share of the
          // loop's signed area is its chord's.
          double a[3], b[3], D[3];
          if (ag_eval_bs_d1(*bs->node0->t, bs, a, D) < 0 || ag_eval_bs_d1(*bs->noden->t, bs, b, D) < 0)
            return 0;
          area += 0.5 * (a[0] * b[1] - b[0] * a[1]);
        }
      }
      te = te->next;
    } while (te && te != te0);
    if (pass == 1) {
      const double full = (hi[0] - lo[0]) * (hi[1] - lo[1]);
      if (!(full > 0.0)) return 0;
      // Winding once: the signed area is the rectangle's, to rounding.
      if (fabs(fabs(area) - full) > 1e-9 * full) return 0;
      return area > 0.0 ? 1 : -1;
    }
  }
  return 0;
}

/* One loop's contribution, the cell sum negated for a loop running
 * clockwise around the domain. */
static int mass_bnd(const MASS_JOB *job, AG_BOUNDARY *bnd, const double *abs_tol,
                    const double *rel_tol, double *val, double *err) {
  int quad = ag_bnd_is_quad(bnd);
  double rlo[2], rhi[2];
  const int rect = quad ? 0 : mass_bnd_rect(bnd, rlo, rhi);
  if (!quad && !rect) return mass_fan(job, bnd, abs_tol, rel_tol, val, err);
  if (rect) quad = rect;
  double v[AG_MASS_VOL_COMP] = {0.0}, e[AG_MASS_VOL_COMP] = {0.0};
  const int r = mass_cells(job, bnd->owner->srf, abs_tol, rel_tol, v, e, rect ? rlo : nullptr,
                           rect ? rhi : nullptr);
  for (int k = 0; k < job->ncomp; k++) {
    val[k] += quad < 0 ? -v[k] : v[k];
    err[k] += e[k];
  }
  return r;
}

/* A face: its loops share the tolerances; the sums are tested against the
 * face's own.  sign -1 negates the face's contribution. */
static int mass_face(const MASS_JOB *job, AG_FACE *face, const double *abs_tol,
                     const double *rel_tol, double sign, double *val, double *err) {
  double v[AG_MASS_VOL_COMP] = {0.0}, e[AG_MASS_VOL_COMP] = {0.0};
  int status = 0;
  if (face->ob) {
    if (!face->srf || face->srf->dim != 3) return 2;
    double tol[AG_MASS_VOL_COMP];
    int n = 0;
    AG_BOUNDARY *b = face->ob;
    do {
      n++;
      b = b->next;
    } while (b && b != face->ob);
    mass_share(job, abs_tol, n, tol);
    b = face->ob;
    MASS_ACC acc;
    do {
      double bv[AG_MASS_VOL_COMP] = {0.0};
      const int r = mass_bnd(job, b, tol, rel_tol, bv, e);
      acc.add(bv, job->ncomp);
      if (r == 2) status = 2;
      if (status == 2) break;
      b = b->next;
    } while (b && b != face->ob);
    acc.value(v, job->ncomp);
  }
  for (int k = 0; k < job->ncomp; k++) {
    val[k] += sign * v[k];
    err[k] += e[k];
  }
  if (status == 2) return 2;
  return ag_integ_conv_v(v, e, abs_tol, rel_tol, job->ncomp);
}

/* A shell's faces sharing the tolerances; the volume negates flipped
 * faces. */
static int mass_shell(const MASS_JOB *job, AG_SHELL *sh, const double *abs_tol,
                      const double *rel_tol, double *val, double *err) {
  double v[AG_MASS_VOL_COMP] = {0.0}, e[AG_MASS_VOL_COMP] = {0.0};
  int status = 0;
  if (sh->f) {
    int n = 0;
    AG_FACE *f = sh->f;
    do {
      n++;
      f = f->next;
    } while (f && f != sh->f);
    double tol[AG_MASS_VOL_COMP];
    mass_share(job, abs_tol, n, tol);
    f = sh->f;
    MASS_ACC acc;
    do {
      const double sign = (job->ncomp > 1 && f->flipnorm) ? -1.0 : 1.0;
      double fv[AG_MASS_VOL_COMP] = {0.0};
      if (mass_face(job, f, tol, rel_tol, sign, fv, e) == 2) status = 2;
      acc.add(fv, job->ncomp);
      if (status == 2) break;
      f = f->next;
    } while (f && f != sh->f);
    acc.value(v, job->ncomp);
  }
  for (int k = 0; k < job->ncomp; k++) {
    val[k] += v[k];
    err[k] += e[k];
  }
  if (status == 2) return 2;
  return ag_integ_conv_v(v, e, abs_tol, rel_tol, job->ncomp);
}

/* ------------------------------------------------------------------------
 * Area
 * ------------------------------------------------------------------------ */

int ag_face_area(AG_FACE *face, double abs_tol, double rel_tol, double *area, double *error) {
  *area = *error = 0.0;
  if (!face) return 2;
  const MASS_JOB job = {1, nullptr};
  return mass_face(&job, face, &abs_tol, &rel_tol, 1.0, area, error);
}

int ag_sh_area(AG_SHELL *sh, double abs_tol, double rel_tol, double *area, double *error) {
  *area = *error = 0.0;
  if (!sh) return 2;
  const MASS_JOB job = {1, nullptr};
  return mass_shell(&job, sh, &abs_tol, &rel_tol, area, error);
}

/* ------------------------------------------------------------------------
 * Volume and centroid
 * ------------------------------------------------------------------------ */

int ag_sh_vol_integ(AG_PART *part, const double *Q, const double *abs_tol,
                    const double *rel_tol, double *integ, double *error) {
  ag_v_set_zero(integ, AG_MASS_VOL_COMP);
  ag_v_set_zero(error, AG_MASS_VOL_COMP);
  if (!part) return 2;
  if (!part->oshell) return 0;
  const MASS_JOB job = {AG_MASS_VOL_COMP, Q};
  int n = 0;
  AG_SHELL *sh = part->oshell;
  do {
    n++;
    sh = sh->next;
  } while (sh && sh != part->oshell);
  double tol[AG_MASS_VOL_COMP];
  mass_share(&job, abs_tol, n, tol);
  sh = part->oshell;
  do {
    if (mass_shell(&job, sh, tol, rel_tol, integ, error) == 2) return 2;
    sh = sh->next;
  } while (sh && sh != part->oshell);
  return ag_integ_conv_v(integ, error, abs_tol, rel_tol, AG_MASS_VOL_COMP);
}

int ag_vol_centroid_fin(const double *integ, const double *Q, const double *error,
                        double *centroid, double *volume, double *bounds) {
  // The sign stays: a shell facing inward encloses a negative volume.
  const double V = integ[3] / 3.0, M = fabs(V);
  if (V == 0.0) return 1;
  const double eV = error[3] / 3.0;
  for (int i = 0; i < 3; i++) {
    centroid[i] = Q[i] + 0.75 * integ[i] / integ[3];
    bounds[i] = (0.75 / M) * (fabs(error[i]) + fabs(integ[i]) * eV / M);
  }
  bounds[3] = eV;
  *volume = V;
  return 0;
}

/* The tolerances of one pass from the volume estimate V0 and the moment
 * scale M (raised to half the box's size D). */
static void mass_vol_tols(double accuracy, double V0, double M, double D, double *abs_tol,
                          double *rel_tol) {
  if (M < D / 2.0) M = D / 2.0;
  const double a = accuracy * V0 / 2.0, b = M > 0.0 ? a / M : a;
  for (int k = 0; k < 3; k++) {
    abs_tol[k] = a;
    rel_tol[k] = b;
  }
  abs_tol[3] = V0 * b;
  rel_tol[3] = b;
}

int ag_volume_centroid(AG_PART *part, double accuracy, double *centroid, double *volume,
                       double *centroid_error, double *volume_error) {
  ag_v_set_zero(centroid, 3);
  *volume = *centroid_error = *volume_error = 0.0;
  if (!part || !part->oshell) return 2;
  AG_SHELL *sh = part->oshell;
  if (!sh->box || sh->box->min[0] > sh->box->max[0]) ag_sh_box_faces(sh);
  if (!sh->box || sh->box->min[0] > sh->box->max[0]) return 2;
  const double *lo = sh->box->min, *hi = sh->box->max;
  double Q[3], D = 0.0, V0 = 1.0, M = 0.0;
  for (int i = 0; i < 3; i++) {
    Q[i] = (lo[i] + hi[i]) / 2.0;
    D += fabs(hi[i] - lo[i]);
    V0 *= hi[i] - lo[i];
    M += fabs(lo[i]) + fabs(hi[i]);
  }
  double integ[AG_MASS_VOL_COMP], error[AG_MASS_VOL_COMP], bounds[AG_MASS_VOL_COMP];
  for (int pass = 1; pass <= 2; pass++) {
    if (pass == 2) {
      V0 = fabs(*volume) - *volume_error;
      if (V0 <= 0.0) return 2;
      M = (fabs(Q[0]) + fabs(Q[1]) + fabs(Q[2])) * V0 + fabs(integ[0]) + fabs(integ[1]) +
          fabs(integ[2]) + *centroid_error;
    }
    if (V0 <= 0.0) return 2;
    double abs_tol[AG_MASS_VOL_COMP], rel_tol[AG_MASS_VOL_COMP];
    mass_vol_tols(accuracy, V0, M, D, abs_tol, rel_tol);
    if (ag_sh_vol_integ(part, Q, abs_tol, rel_tol, integ, error) == 2) return 2;
    if (ag_vol_centroid_fin(integ, Q, error, centroid, volume, bounds)) return 2;
    *centroid_error = bounds[0] + bounds[1] + bounds[2];
    *volume_error = bounds[3];
    if (*centroid_error <= accuracy) return 0;
  }
  return 1;
}
