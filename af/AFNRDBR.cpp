/* AFNRDBR.cpp: Brent's one-dimensional minimisation with first derivatives,
 * started from a bracketing triple, with a status-returning callback and an
 * iteration limit.  Bracketing the minimum is the caller's business. */
#include <math.h>

#include "af_check.h"

namespace {

/* One abscissa with the function value and derivative found there. */
struct Sample {
  double t, f, df;
};

/* |magnitude| with the sign of sign_of (a zero sign_of counts as +). */
double WithSign(double magnitude, double sign_of) {
  return sign_of >= 0.0 ? fabs(magnitude) : -fabs(magnitude);
}

/* A secant step of the derivative from sample s to the current point x is
 * acceptable when it lands strictly inside (a, b) and goes downhill. */
bool SecantStep(const Sample &x, const Sample &s, double a, double b,
                double *step) {
  double d = 2.0 * (b - a); /* out of the interval: refused below */
  if (s.df != x.df) d = (s.t - x.t) * x.df / (x.df - s.df);
  *step = d;
  const double u = x.t + d;
  return (a - u) * (u - b) > 0.0 && x.df * d <= 0.0;
}

}  // namespace

/* Minimise the function that func evaluates (value and derivative) from the
 * bracket ax, bx, cx (bx between the others, f(bx) below both ends).
 * tol is relative, zeps absolute; at most max_it iterations.
 * Returns 0 converged (*t_addr the minimum); 2 max_it iterations without
 * convergence (*t_addr the best abscissa); the callback's non-zero result
 * unchanged (*t_addr the last good abscissa, or the stopping one when a
 * positive result came with a lower value); AF_ILLEGAL_INPUT for a null
 * t_addr, max_it < 2, or tol outside (0, 1) or zeps <= 0. */
int AF_NRdbrent(AF_DBRENT_FUNC func, void *ctx, double ax, double bx,
                double cx, double tol, double zeps, int max_it,
                double *t_addr) {
  AF_CHECK(t_addr);
  *t_addr = bx;
  AF_CHECK(max_it >= 2);
  AF_CHECK(tol > 0.0 && tol < 1.0 && zeps > 0.0);

  double a = ax < cx ? ax : cx;
  double b = ax < cx ? cx : ax;
  Sample x = {bx, 0.0, 0.0};
  int rc = func(ctx, x.t, &x.f, &x.df);
  if (rc) return rc;
  Sample w = x, v = x;
  double d = 0.0; /* the last step */
  double e = 0.0; /* the step before it */

  for (int iter = 0; iter < max_it; iter++) {
    const double xm = 0.5 * (a + b);
    const double tol1 = tol * fabs(x.t) + zeps;
    const double tol2 = 2.0 * tol1;
    if (fabs(x.t - xm) <= tol2 - 0.5 * (b - a)) {
      *t_addr = x.t;
      return 0;
    }

    bool bisect = true;
    if (fabs(e) > tol1) {
      double d1, d2;
      const bool ok1 = SecantStep(x, w, a, b, &d1);
      const bool ok2 = SecantStep(x, v, a, b, &d2);
      const double older = e;
      e = d;
      if (ok1 || ok2) {
        const double step =
            ok1 && ok2 ? (fabs(d1) < fabs(d2) ? d1 : d2) : (ok1 ? d1 : d2);
        /* Secant steps must shrink fast enough to beat bisection. */
        if (fabs(step) <= fabs(0.5 * older)) {
          bisect = false;
          d = step;
          const double u = x.t + d;
          if (u - a < tol2 || b - u < tol2) d = WithSign(tol1, xm - x.t);
        }
      }
    }
    if (bisect) {
      /* Halve the side of the interval that the slope points into. */
      e = x.df >= 0.0 ? a - x.t : b - x.t;
      d = 0.5 * e;
    }

    Sample u = {0.0, HUGE_VAL, 0.0}; /* a callback that stops may skip f */
    if (fabs(d) >= tol1) {
      u.t = x.t + d;
      rc = func(ctx, u.t, &u.f, &u.df);
    } else {
      /* A step below the tolerance: if the smallest allowed step uphill
       * does not improve, x is the minimum. */
      u.t = x.t + WithSign(tol1, d);
      rc = func(ctx, u.t, &u.f, &u.df);
      if (rc == 0 && u.f > x.f) {
        *t_addr = x.t;
        return 0;
      }
    }
    if (rc) {
      *t_addr = rc > 0 && u.f < x.f ? u.t : x.t;
      return rc;
    }

    if (u.f <= x.f) {
      if (u.t >= x.t)
        a = x.t;
      else
        b = x.t;
      v = w;
      w = x;
      x = u;
    } else {
      if (u.t < x.t)
        a = u.t;
      else
        b = u.t;
      if (u.f <= w.f || w.t == x.t) {
        v = w;
        w = u;
      } else if (u.f < v.f || v.t == x.t || v.t == w.t) {
        v = u;
      }
    }
  }
  *t_addr = x.t;
  return 2;
}
