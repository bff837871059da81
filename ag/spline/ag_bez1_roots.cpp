/* ag_bez1_roots.cpp: roots in [0, 1] of one Bernstein polynomial: the
 * recursion on the roots of the derivative, which cut the interval into
 * monotone pieces, and the root in one bracket by the closed form for
 * quadratics and safeguarded Newton steps, finished where needed by the
 * kernel's Brent method. */
#include <math.h>

#include "ag/ag.h"
#include "ag_work.h"

int ag_bez1_eval(double s, const double *b, int n, double *value, double *slope) {
  if (n <= 0) {
    *value = n == 0 ? b[0] : 0.0;
    *slope = 0.0;
    return 0;
  }
  if (n == 1) {
    *value = b[0] + s * (b[1] - b[0]);
    *slope = b[1] - b[0];
    return 0;
  }
  if (ag_bs_fn_zeros_capacity() < n && ag_bs_fn_zeros_work(n) != 0) return -1;
  double *w = ag_bs_fn_zeros_values();
  for (int i = 0; i <= n; i++) w[i] = b[i];
  const double u = 1.0 - s;
  for (int r = 1; r < n; r++)
    for (int i = 0; i <= n - r; i++) w[i] = u * w[i] + s * w[i + 1];
  *slope = n * (w[1] - w[0]);
  *value = u * w[0] + s * w[1];
  return 0;
}

/* ------------------------------------------------------------------------
 * One root in a bracket
 * ------------------------------------------------------------------------ */

static inline bool same_sign(double x, double y) { return (x > 0.0) == (y > 0.0); }

/* The root of a Bernstein quadratic with second difference d != 0 that
 * the signs at the bracket ends select, in the stable form. */
static double quadratic_root(const double *b, double d, double rise) {
  const double b0 = b[0], b1 = b[1], b2 = b[2];
  if (b0 == b1) {
    const double r = sqrt(fabs(b0 / d));
    return (rise > 0.0) != (d > 0.0) ? -r : r;
  }
  const double q = b0 - b1;
  const double disc = b1 * b1 - b0 * b2;
  double s = fabs(q) + sqrt(disc > 0.0 ? disc : 0.0);
  if (b0 < b1) s = -s;
  return (rise > 0.0) == (q > 0.0) ? s / d : b0 / s;
}

/* The Bernstein polynomial as a callback of the kernel's Brent method. */
struct Bez1 {
  const double *coef;
  int n;
};

static double bez1_value(double s, void *data) {
  const Bez1 *p = (const Bez1 *)data;
  double v = 0.0, slope;
  ag_bez1_eval(s, p->coef, p->n, &v, &slope);
  return v;
}

double ag_bez1_roots(double a, double b, const double *coef, int n) {
  double fa, fb, slope;
  if (ag_bez1_eval(a, coef, n, &fa, &slope) != 0 ||
      ag_bez1_eval(b, coef, n, &fb, &slope) != 0)
    return -1.0;
  if (fa == 0.0) return a;
  if (fb == 0.0) return b;
  if (same_sign(fa, fb)) return -1.0;
  const double fmin = fabs(fa) < fabs(fb) ? fabs(fa) : fabs(fb);
  const double half_eps = 0.5 * ag_mach_eps;
  const int by_eps = (int)ceil(fabs(log2(half_eps))) + 10;
  const int limit = by_eps > 60 ? by_eps : 60;

  if (n == 2) {
    const double d = coef[0] - 2.0 * coef[1] + coef[2];
    if (d != 0.0) {
      const double r = quadratic_root(coef, d, fb - fa);
      if (a < r && r < b) {
        double fr;
        if (ag_bez1_eval(r, coef, n, &fr, &slope) != 0) return -1.0;
        if (fr == 0.0) return r;
        // The candidate tightens the bracket on its side.
        if (same_sign(fr, fa)) {
          a = r, fa = fr;
        } else {
          b = r, fb = fr;
        }
      }
    }
  }

  // Safeguarded Newton from b; the end of smaller residual is kept as a.
  double x = b, step_old = b - a, step = step_old;
  for (int it = 0; it < limit; it++) {
    double f, df;
    if (ag_bez1_eval(x, coef, n, &f, &df) != 0) return -1.0;
    if (f == 0.0) return x;
    if (same_sign(f, fa)) {
      a = x, fa = f;
    } else {
      b = x, fb = f;
    }
    const double lo = a < b ? a : b, hi = a < b ? b : a;
    double next = 0.5 * (a + b);
    if (df != 0.0) {
      const double newton = x - f / df;
      if (newton > lo && newton < hi && fabs(step_old * df) >= fabs(2.0 * f)) next = newton;
    }
    step_old = step;
    step = next - x;
    x = next;
    if (fabs(fb) < fabs(fa)) {
      const double t = a, ft = fa;
      a = b, fa = fb;
      b = t, fb = ft;
    }
    if (fabs(step) <= fabs(a) * half_eps) break;
  }
  if (fabs(fa) <= ag_mach_eps * fmin) return a;
  if (same_sign(fa, fb)) return a;
  Bez1 poly = {coef, n};
  return ag_zeroin_brent(a, b, fa, fb, 0.0, bez1_value, &poly);
}

/* ------------------------------------------------------------------------
 * All roots of one piece
 * ------------------------------------------------------------------------ */

/* Lowers a cubic or quadratic whose top difference is exactly zero. */
static int reduce_degree(double *b, int n) {
  if (n == 3 && (b[2] - b[1]) * 3.0 - b[3] + b[0] == 0.0) {
    b[1] = (3.0 * (b[1] + b[2]) - b[3] - b[0]) / 4.0;
    b[2] = b[3];
    n = 2;
  }
  if (n == 2 && b[0] - 2.0 * b[1] + b[2] == 0.0) {
    b[1] = b[2];
    n = 1;
  }
  return n;
}

/* Appends root r unless it repeats the last one. */
static inline void add_root(double *roots, int *count, double r) {
  if (*count == 0 || roots[*count - 1] != r) roots[(*count)++] = r;
}

int ag_bs_fn_zeros_rec(double *b, int *np, double *roots) {
  const int n = reduce_degree(b, *np);
  *np = n;
  if (n < 0) return 0;
  int count = 0;
  if (b[0] == 0.0) {
    roots[count++] = 0.0;
    if (n <= 1) {
      // A linear piece from 0: its other end may be the only other root,
      // unless the piece vanishes everywhere.
      return count;
    }
    int k = 1;
    while (k <= n && b[k] == 0.0) k++;
    if (k > n) return count;
    bool opposite = false;
    for (int i = k + 1; i <= n; i++)
      if (b[i] != 0.0 && !same_sign(b[i], b[k])) opposite = true;
    if (!opposite) {
      // One-signed after 0: it can vanish again only at the far end.
      if (b[n] == 0.0) roots[count++] = 1.0;
      return count;
    }
  } else if (n == 0) {
    return 0;
  }
  if (n == 1) {
    // b[0] != 0 here: no root unless the sign changes or b[1] is 0.
    if (b[1] == 0.0) {
      roots[count++] = 1.0;
    } else if (!same_sign(b[0], b[1])) {
      const double r = b[0] / (b[0] - b[1]);
      roots[count++] = r < 0.0 ? 0.0 : (r > 1.0 ? 1.0 : r);
    }
    return count;
  }
  if (ag_bs_fn_zeros_capacity() < n && ag_bs_fn_zeros_work(n) != 0) return -1;

  // The derivative's roots cut [0, 1] into monotone pieces.
  AG_WORK<double, 2 * (AG_FN_ZEROS_STACK_DEGREE + 1)> scratch(2 * (size_t)n + 2);
  if (!scratch.ok()) return -1;
  double *d = scratch.p, *cuts = scratch.p + n + 1;
  for (int i = 0; i < n; i++) d[i] = b[i + 1] - b[i];
  int dn = n - 1;
  int ncuts = ag_bs_fn_zeros_rec(d, &dn, cuts);
  if (ncuts < 0) return -1;
  int first = ncuts > 0 && cuts[0] == 0.0 ? 1 : 0;
  if (ncuts == 0 || cuts[ncuts - 1] < 1.0) cuts[ncuts++] = 1.0;

  double a = 0.0, fa = b[0];
  for (int i = first; i < ncuts; i++) {
    const double e = cuts[i];
    double fe, slope;
    if (e == 1.0) {
      fe = b[n];
    } else if (ag_bez1_eval(e, b, n, &fe, &slope) != 0) {
      return -1;
    }
    if (fa == 0.0) {
      add_root(roots, &count, a);
    } else if (fe != 0.0 && !same_sign(fa, fe)) {
      const double r = ag_bez1_roots(a, e, b, n);
      if (r >= 0.0) add_root(roots, &count, r);
    }
    a = e;
    fa = fe;
  }
  if (fa == 0.0) add_root(roots, &count, 1.0);
  return count;
}
