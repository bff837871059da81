/* ag_poly_roots.cpp: real roots of univariate polynomials on an interval,
 * in the power and in the Bernstein basis.  The roots of the derivative
 * split the interval into pieces on which the polynomial is monotone; a
 * piece whose ends change sign holds one root, refined by Brent's method.
 * Also Horner and de Casteljau evaluation and the helpers they share. */
#include <math.h>

#include "ag_poly_int.h"
#include "ag_work.h"

/* Local work sizes: degree 20 for the power-basis finder, 5 for the
 * Bernstein one, 32 for de Casteljau and the iterative finder; larger
 * degrees take their work from the kernel allocator. */
#define POLY_LOCAL 22
#define BERN_LOCAL_ROWS 45
#define ITER_LOCAL 34
#define ITER_LOCAL_ROWS (ITER_LOCAL * (ITER_LOCAL + 1) / 2)

double ag_poly_eval(const double *c, int n, double x) {
  double v = c[n];
  for (int i = n - 1; i >= 0; i--) v = v * x + c[i];
  return v;
}

int ag_dbl_cmp(double x, double tol) {
  if (x > tol) return 1;
  if (x < -tol) return -1;
  return 0;
}

void ag_bern_diff(const double *c, int m, double *out) {
  for (int i = 0; i < m; i++) out[i] = c[i + 1] - c[i];
}

void ag_poly_deriv(const double *c, int n, double *out) {
  for (int i = 0; i < n; i++) out[i] = (i + 1) * c[i + 1];
}

int ag_poly_normalize(const double *c, double *out, int count) {
  const double s = ag_v_len_l1(c, count);
  if (s < AG_POLY_NEGLIGIBLE) return 1;
  ag_v_scale(1.0 / s, c, out, count);
  return 0;
}

double ag_bern_eval(const double *bc, double a, double b, int n, double x) {
  AG_WORK<double, ITER_LOCAL> w((size_t)n + 1);
  if (!w.ok()) return NAN;
  ag_v_copy(bc, w.p, n + 1);
  const double l = b - x, r = x - a, h = b - a;
  for (int k = n - 1; k >= 0; k--)
    for (int i = 0; i <= k; i++) w[i] = (w[i] * l + w[i + 1] * r) / h;
  return w[0];
}

double ag_poly_eval_cb(double x, void *ctx) {
  const AG_POLY_CTX *p = (const AG_POLY_CTX *)ctx;
  return ag_poly_eval(p->c, p->n, x);
}

double ag_bern_eval_cb(double x, void *ctx) {
  const AG_BERN_CTX *p = (const AG_BERN_CTX *)ctx;
  return ag_bern_eval(p->c, p->a, p->b, p->n, x);
}

/* The polynomial of the running ag_poly_zeroin. */
static const double *zeroin_c = nullptr;
static int zeroin_n = 0;

double ag_poly_eval_static_cb(double x, void *ctx) {
  (void)ctx;
  return ag_poly_eval(zeroin_c, zeroin_n, x);
}

double ag_poly_zeroin(const double *c, int n, double lo, double hi) {
  zeroin_c = c;
  zeroin_n = n;
  return ag_zeroin_wrap(lo, hi, 0.0, ag_poly_eval_static_cb, nullptr);
}

/* Signs compare strictly opposite. */
static bool opposite(double f, double g) {
  return (f < 0.0 && g > 0.0) || (f > 0.0 && g < 0.0);
}

/* The root of p (degree n, derivative dp) on [lo, hi], where p is
 * monotone and its end values flo and fhi have opposite signs; crit_lo
 * and crit_hi say which ends are critical points (p' = 0 there).  Newton
 * steps, kept inside the bracket they shrink, with a bisection wherever a
 * step would leave the bracket or would not halve the last but one step.
 * The start is the root of the simplest shape with those end values and
 * flat ends where the ends are critical.  Ends as ag_zeroin_wrap takes
 * them.  The iteration stops at a value of p within its rounding, once
 * the bracket or the step is within 2 eps |x| (where Brent's method at
 * tolerance 0 stops), once the step is within what the rounding of p(x)
 * can move the root, or once two Newton steps in a row say the next
 * would be. */
static double newton_root(const double *p, const double *dp, int n, double lo, double hi,
                          double flo, double fhi, bool crit_lo, bool crit_hi) {
  const double eps = ag_mach_eps;
  if (fabs(flo) < eps) return lo;
  if (fabs(fhi) < eps) return hi;
  const bool neg_lo = flo < 0.0;
  // The fraction of the way from lo: the secant's t, sqrt(t) from a flat
  // lo, 1 - sqrt(1 - t) towards a flat hi, and between two flat ends one
  // Newton step on 3 s^2 - 2 s^3 = t from t.
  const double t = flo / (flo - fhi);
  double s = t;
  if (crit_lo && !crit_hi) {
    s = sqrt(t);
  } else if (crit_hi && !crit_lo) {
    s = 1.0 - sqrt(1.0 - t);
  } else if (crit_lo && crit_hi) {
    const double h = 6.0 * t * (1.0 - t);
    if (h > 0.0) s = t - (t * t * (3.0 - 2.0 * t) - t) / h;
  }
  double x = lo + s * (hi - lo);
  if (!(x > lo && x < hi)) x = 0.5 * (lo + hi);
  double step_old = hi - lo, step = step_old;
  bool newton_old = false;
  for (int it = 0; it < AG_ZEROIN_STEPS; it++) {
    // p(x), p'(x) and the sum of |p_i x^i|, which bounds the rounding.
    const double ax = fabs(x);
    double f = p[n], g = dp[n - 1], size = fabs(p[n]);
    for (int i = n - 1; i >= 0; i--) {
      f = f * x + p[i];
      size = size * ax + fabs(p[i]);
    }
    for (int i = n - 2; i >= 0; i--) g = g * x + dp[i];
    // Zero within the rounding of its evaluation: as good as it gets.
    if (fabs(f) <= 2.0 * (n + 1) * eps * size) return x;
    if ((f < 0.0) == neg_lo)
      lo = x;
    else
      hi = x;
    const double tol1 = 2.0 * eps * ax;
    if (hi - lo <= 2.0 * tol1) return x;
    double next = x - f / g;
    bool newton = true;
    if (!(next > lo && next < hi) || !(fabs(2.0 * f) <= fabs(step_old * g))) {
      next = 0.5 * (lo + hi);
      newton = false;
    }
    step_old = step;
    step = next - x;
    if (next == x) return x;
    x = next;
    const double a = fabs(step);
    if (a <= tol1 || a * fabs(g) <= 2.0 * (n + 1) * eps * size) return x;
    // Converging quadratically, the error left after this step is about
    // step^3 / step_old^2.
    if (newton && newton_old && a * a * a <= tol1 * step_old * step_old) return x;
    newton_old = newton;
  }
  return x;
}

/* A derivative keeps one sign on [0, 1] when each of its Bernstein
 * coefficients there exceeds this fraction of its coefficients' absolute
 * sum: far beyond the rounding of the conversion and of any evaluation,
 * so no value of it on the interval comes near zero. */
const double kOneSignMargin = 1e-12;

/* True when the polynomial d of degree m has no root on [0, 1], shown
 * by Bernstein coefficients of one sign (the polynomial lies within
 * their range) beyond kOneSignMargin of L, its coefficients' absolute
 * sum.  The coefficients: d_j / C(m, j), then m passes of running
 * sums (a rounding more or less in them is far inside the margin). */
struct INV_BINOM {
  double v[POLY_LOCAL][POLY_LOCAL];
  constexpr INV_BINOM() : v() {
    for (int m = 0; m < POLY_LOCAL; m++) {
      double c = 1.0;
      for (int j = 0; j <= m; j++) {
        v[m][j] = 1.0 / c;
        c = c * (m - j) / (j + 1);
      }
    }
  }
};
/* 1 / C(m, j) for the degrees the one-sign test takes. */
constexpr INV_BINOM kInvBinom;

static bool one_sign_on_unit(const double *d, int m, double L) {
  if (m < 0 || m + 1 > POLY_LOCAL) return false;
  double e[POLY_LOCAL];
  for (int j = 0; j <= m; j++) e[j] = d[j] * kInvBinom.v[m][j];
  for (int r = 1; r <= m; r++)
    for (int i = m; i >= r; i--) e[i] += e[i - 1];
  const double margin = kOneSignMargin * L;
  const bool pos = e[0] > 0.0;
  for (int i = 0; i <= m; i++)
    if (!(pos ? e[i] > margin : e[i] < -margin)) return false;
  return true;
}

/* ag_poly_roots, with the root of each monotone piece found by Brent's
 * method (ag_zeroin_wrap) or, when newton, by newton_root. */
static int poly_roots(const double *c, int n, double a, int inc_a, double b, int inc_b,
                      double *roots, bool newton) {
  const double eps = ag_mach_eps;
  const double L = ag_v_len_l1(c, n + 1);
  const double tol = (fabs(a) + fabs(b)) * (n + 1) * eps;
  if (tol >= L) return -1;
  const size_t size = (size_t)n + 2;
  AG_WORK<double, POLY_LOCAL> p(size), d(size), breaks(size);
  if (!p.ok() || !d.ok() || !breaks.ok()) return 0;
  ag_v_scale(1.0 / L, c, p.p, n + 1);
  while (n > 0 && fabs(p[n]) < tol) n--;
  if (n == 0) return 0;
  if (n == 1) {
    const double x = -p[0] / p[1];
    const bool lo = inc_a ? x + tol > a : x - tol > a;
    const bool hi = inc_b ? x - tol < b : x + tol < b;
    if (!lo || !hi) return 0;
    roots[0] = inc_a && x < a ? a : inc_b && x > b ? b : x;
    return 1;
  }
  // The critical points strictly inside, then b, are the break points.
  ag_poly_deriv(p.p, n, d.p);
  int k = 0;
  if (newton && a >= 0.0 && b <= 1.0 && one_sign_on_unit(d.p, n - 1, ag_v_len_l1(d.p, n))) {
    // No critical point inside: what the search of the derivative's
    // roots would give without running it (none, or its negligible
    // case).
    const double tol_d = (fabs(a) + fabs(b)) * n * eps;
    k = tol_d >= ag_v_len_l1(d.p, n) ? -1 : 0;
  } else {
    k = poly_roots(d.p, n - 1, a, 0, b, 0, breaks.p, newton);
  }
  if (k < 0) return 0;
  breaks[k] = b;
  AG_POLY_CTX ctx = {p.p, n};
  int count = 0;
  double x_prev = a, f_prev = ag_poly_eval(p.p, n, a);
  bool prev_root = false;
  if (fabs(f_prev) <= tol && inc_a) {
    roots[count++] = a;
    prev_root = true;
  }
  for (int i = 0; i <= k; i++) {
    const double x = breaks[i], f = ag_poly_eval(p.p, n, x);
    if (prev_root) {
      // Nothing between a root and the next break point changes sign.
      prev_root = false;
    } else if (fabs(f) >= tol) {
      if (opposite(f_prev, f)) {
        const double r = newton ? newton_root(p.p, d.p, n, x_prev, x, f_prev, f, i > 0, i < k)
                                : ag_zeroin_wrap(x_prev, x, 0.0, ag_poly_eval_cb, &ctx);
        if (count >= 1 && !(r - tol > roots[count - 1]))
          roots[count - 1] = 0.5 * (roots[count - 1] + r);
        else
          roots[count++] = r;
      }
    } else {
      if (i < k || inc_b) roots[count++] = x;
      prev_root = true;
    }
    x_prev = x;
    f_prev = f;
  }
  return count;
}

int ag_poly_roots(const double *c, int n, double a, int inc_a, double b,
                  int inc_b, double *roots) {
  return poly_roots(c, n, a, inc_a, b, inc_b, roots, false);
}

int ag_poly_roots_newton(const double *c, int n, double a, int inc_a, double b, int inc_b,
                         double *roots) {
  return poly_roots(c, n, a, inc_a, b, inc_b, roots, true);
}

/* The sign walk shared by the Bernstein and the iterative finders: one
 * level's polynomial between a and the break points, its interior roots
 * into out.  eval gives the level's values; sign_a, sign_in and sign_b
 * the dead bands at a, at interior break points and at b. */
struct LEVEL_WALK {
  double (*eval)(double x, void *ctx);
  double (*solve)(double lo, double hi, void *ctx);
  void *ctx;
  double band_a, band_in, band_b;
  double drop_a, drop_b; /* roots this close inside the ends are dropped */
};

static int walk_level(const LEVEL_WALK &w, double a, double b,
                      const double *breaks, int nbreak, double *out,
                      int *sign_a, int *sign_b) {
  int count = 0;
  int s_prev = ag_dbl_cmp(w.eval(a, w.ctx), w.band_a);
  *sign_a = s_prev;
  double x_prev = a;
  int s = s_prev;
  for (int i = 0; i < nbreak; i++) {
    const double x = breaks[i];
    const bool last = i == nbreak - 1;
    s = ag_dbl_cmp(w.eval(x, w.ctx), last ? w.band_b : w.band_in);
    if (s_prev != 0) {
      if (s == 0) {
        out[count++] = x;
      } else if (s == -s_prev) {
        const double r = w.solve(x_prev, x, w.ctx);
        if (!(i == 0 && r - a < w.drop_a)) out[count++] = r;
      }
    }
    x_prev = x;
    s_prev = s;
  }
  *sign_b = s;
  // b is the next level's last break point, never one of its roots.
  if (s == 0 && count > 0 && out[count - 1] == b) count--;
  if (count > 0 && b - out[count - 1] < w.drop_b) count--;
  return count;
}

/* Walks the levels from the highest derivative (level n - 1, linear) down
 * to the polynomial itself, each level's roots becoming the next level's
 * break points, b always last.  set_level points the walk's context at
 * level k; the level-0 signs at a and b come back. */
static int walk_levels(LEVEL_WALK &w, int n, double a, double b,
                       void (*set_level)(void *ctx, int k), double *br,
                       double *next, int *sign_a, int *sign_b) {
  int nbreak = 0;
  for (int k = n - 1; k >= 0; k--) {
    br[nbreak] = b;
    set_level(w.ctx, k);
    const int m = walk_level(w, a, b, br, nbreak + 1, next, sign_a, sign_b);
    ag_v_copy(next, br, m);
    nbreak = m;
  }
  return nbreak;
}

/* Bernstein levels: rows[k] holds the k-th difference row. */
struct BERN_LEVELS {
  AG_BERN_CTX ctx;
  double **rows;
  int n;
};
static void bern_set_level(void *ctx, int k) {
  BERN_LEVELS *l = (BERN_LEVELS *)ctx;
  l->ctx.c = l->rows[k];
  l->ctx.n = l->n - k;
}
static double bern_level_eval(double x, void *ctx) {
  return ag_bern_eval_cb(x, &((BERN_LEVELS *)ctx)->ctx);
}
static double bern_level_solve(double lo, double hi, void *ctx) {
  return ag_zeroin_wrap(lo, hi, 0.0, ag_bern_eval_cb, &((BERN_LEVELS *)ctx)->ctx);
}

/* Fills rows[0..n] over one block: row 0 is c, row k + 1 the
 * differences (or derivative) of row k. */
static void fill_rows(const double *c, int n, double *block, double **rows,
                      bool bernstein) {
  size_t at = 0;
  for (int k = 0; k <= n; k++) {
    rows[k] = block + at;
    at += (size_t)(n - k + 1);
  }
  ag_v_copy(c, rows[0], n + 1);
  for (int k = 0; k < n; k++) {
    if (bernstein)
      ag_bern_diff(rows[k], n - k, rows[k + 1]);
    else
      ag_poly_deriv(rows[k], n - k, rows[k + 1]);
  }
}

int ag_fn_roots(const double *bc, int n, double a, int inc_a, double b,
                int inc_b, double *roots) {
  if (n < 1) return 0;
  const size_t rows_size = (size_t)(n + 1) * (n + 2) / 2;
  AG_WORK<double, BERN_LOCAL_ROWS> block(rows_size), br((size_t)n + 2), next((size_t)n + 2);
  AG_WORK<double *, 14> rows((size_t)n + 1);
  if (!block.ok() || !br.ok() || !next.ok() || !rows.ok()) return 0;
  fill_rows(bc, n, block.p, rows.p, true);
  BERN_LEVELS levels = {{nullptr, a, b, 0}, rows.p, n};
  const double band = ag_mach_eps10;
  LEVEL_WALK w = {bern_level_eval, bern_level_solve, &levels, band, band, band, -1.0, -1.0};
  int sign_a = 0, sign_b = 0;
  const int m = walk_levels(w, n, a, b, bern_set_level, br.p, next.p, &sign_a, &sign_b);
  int count = 0;
  if (inc_a && sign_a == 0) roots[count++] = a;
  for (int i = 0; i < m; i++) roots[count++] = br[i];
  if (inc_b && sign_b == 0) roots[count++] = b;
  return count;
}

/* Power-basis levels: rows[k] holds the k-th derivative. */
struct POLY_LEVELS {
  double **rows;
  int n, k;
};
static void poly_set_level(void *ctx, int k) { ((POLY_LEVELS *)ctx)->k = k; }
static double poly_level_eval(double x, void *ctx) {
  const POLY_LEVELS *l = (const POLY_LEVELS *)ctx;
  return ag_poly_eval(l->rows[l->k], l->n - l->k, x);
}
static double poly_level_solve(double lo, double hi, void *ctx) {
  const POLY_LEVELS *l = (const POLY_LEVELS *)ctx;
  return ag_poly_zeroin(l->rows[l->k], l->n - l->k, lo, hi);
}

int ag_poly_roots_iter(const double *c, int n, double a, int inc_a, double b,
                       int inc_b, double *roots) {
  if (n < 0) return 0;
  AG_WORK<double, ITER_LOCAL> p((size_t)n + 1);
  if (!p.ok()) return 0;
  if (ag_poly_normalize(c, p.p, n + 1) != 0) return -1;
  const double eps = ag_mach_eps, tolI = (fabs(a) + fabs(b)) * ag_mach_eps10;
  while (n > 0 && fabs(p[n]) <= eps) n--;
  if (n == 0) return 0;
  const size_t rows_size = (size_t)(n + 1) * (n + 2) / 2;
  AG_WORK<double, ITER_LOCAL_ROWS> block(rows_size);
  AG_WORK<double, ITER_LOCAL + 2> br((size_t)n + 2), next((size_t)n + 2);
  AG_WORK<double *, ITER_LOCAL> rows((size_t)n + 1);
  if (!block.ok() || !br.ok() || !next.ok() || !rows.ok()) return 0;
  fill_rows(p.p, n, block.p, rows.p, false);
  POLY_LEVELS levels = {rows.p, n, 0};
  LEVEL_WALK w = {poly_level_eval, poly_level_solve, &levels, 0.0, ag_mach_eps10, 0.0,
                  tolI, tolI};
  int sign_a = 0, sign_b = 0;
  const int m = walk_levels(w, n, a, b, poly_set_level, br.p, next.p, &sign_a, &sign_b);
  // An end counts when it is nearly a root and no better than the
  // polynomial halfway to the nearest interior root.
  const double pa = fabs(ag_poly_eval(p.p, n, a)), pb = fabs(ag_poly_eval(p.p, n, b));
  int count = 0;
  if (inc_a && pa <= ag_mach_eps10 &&
      (m == 0 || pa < fabs(ag_poly_eval(p.p, n, 0.5 * (a + br[0])))))
    roots[count++] = a;
  for (int i = 0; i < m; i++) roots[count++] = br[i];
  if (inc_b && pb <= ag_mach_eps10 &&
      (m == 0 || pb < fabs(ag_poly_eval(p.p, n, 0.5 * (br[m - 1] + b)))))
    roots[count++] = b;
  return count;
}

int ag_poly_root_near(const double *c, int n, double x) {
  const double span = 2.0 * AG_POLY_ROOT_NEAR;
  AG_WORK<double, ITER_LOCAL + 2> roots((size_t)n + 2);
  if (!roots.ok()) return 0;
  const int k = ag_poly_roots_iter(c, n, x - span, 1, x + span, 1, roots.p);
  for (int i = 0; i < k; i++)
    if (fabs(roots[i] - x) <= AG_POLY_ROOT_NEAR) return 1;
  return 0;
}
