/* ag_zeroin.cpp: Brent's method on a scalar callback, its end-tested and
 * bracketing entries, and the Newton searches for a spline's crossing of
 * a plane (with Brent's method taking over once a sign change is seen).
 * Nothing here allocates beyond work vectors of large dimensions. */
#include <math.h>

#include "ag_work.h"

/* Work vectors of the crossings up to this dimension stay on the stack. */
#define AG_ZEROIN_STACK_DIM 16
/* From this pass on a sign change hands the crossing to Brent's method. */
#define AG_X_PLN_BRENT_PASS 6
/* The passes that try the interval's upper and lower ends. */
#define AG_X_PLN_HI_PASS 15
#define AG_X_PLN_LO_PASS 16

/* ------------------------------------------------------------------------
 * Brent's method
 * ------------------------------------------------------------------------ */

double ag_zeroin_brent(double a, double b, double fa, double fb, double tol,
                       AG_ZEROIN_FN f, void *data) {
  const double eps = ag_mach_eps;
  double c = 0.0, fc = 0.0, d = 0.0, e = 0.0;
  int count = AG_ZEROIN_STEPS;
  bool bracket = true;
  for (;;) {
    if (bracket) {
      c = a;
      fc = fa;
      d = e = b - a;
      bracket = false;
    }
    if (fabs(fc) < fabs(fb)) {
      a = b;
      b = c;
      c = a;
      fa = fb;
      fb = fc;
      fc = fa;
    }
    const double tol1 = 2.0 * eps * fabs(b) + 0.5 * tol;
    const double xm = 0.5 * (c - b);
    if (fabs(xm) <= tol1 || fb == 0.0 || --count <= 0) return b;
    if (fabs(e) >= tol1 && fabs(fa) > fabs(fb)) {
      const double z = fb / fa;
      double p, q;
      if (a == c) {
        p = 2.0 * xm * z;
        q = 1.0 - z;
      } else {
        q = fa / fc;
        const double r = fb / fc;
        p = z * (2.0 * xm * q * (q - r) - (b - a) * (r - 1.0));
        q = (q - 1.0) * (r - 1.0) * (z - 1.0);
      }
      if (p > 0.0)
        q = -q;
      else
        p = -p;
      const double e_old = e;
      e = d;
      if (2.0 * p < 3.0 * xm * q - fabs(tol1 * q) && p < fabs(0.5 * e_old * q)) {
        d = p / q;
      } else {
        d = xm;
        e = d;
      }
    } else {
      d = xm;
      e = d;
    }
    a = b;
    fa = fb;
    if (fabs(d) > tol1)
      b += d;
    else
      b += xm > 0.0 ? tol1 : -tol1;
    fb = f(b, data);
    // A new bracket when b and c lie on one side of the root.
    if (fb != 0.0 && fc != 0.0 && (fb > 0.0) == (fc > 0.0)) bracket = true;
  }
}

double ag_zeroin_wrap(double a, double b, double tol, AG_ZEROIN_FN f, void *data) {
  const double fa = f(a, data);
  if (fabs(fa) < ag_mach_eps) return a;
  const double fb = f(b, data);
  if (fabs(fb) < ag_mach_eps) return b;
  return ag_zeroin_brent(a, b, fa, fb, tol, f, data);
}

static int sign(double x) { return x > 0.0 ? 1 : (x < 0.0 ? -1 : 0); }

int ag_zeroin_bracket(double a, double b, double *x, AG_ZEROIN_FN f, double tol,
                      void *data) {
  double start = *x, fa = 0.0, fb = 0.0;
  bool have_a = false, have_b = false;
  if (start < a || start > b) {
    fa = f(a, data);
    fb = f(b, data);
    have_a = have_b = true;
    start = sign(fa) == sign(fb) ? 0.5 * (a + b) : (fb * a - fa * b) / (fb - fa);
  }
  const double fx = f(start, data);
  if (fabs(fx) <= tol) {
    *x = start;
    return 1;
  }
  if (!have_a) fa = f(a, data);
  if (sign(fa) * sign(fx) < 1) {
    *x = ag_zeroin_brent(a, start, fa, fx, tol, f, data);
    return 1;
  }
  if (!have_b) fb = f(b, data);
  if (sign(fb) * sign(fx) > 0) return 0;
  *x = ag_zeroin_brent(start, b, fx, fb, tol, f, data);
  return 1;
}

/* ------------------------------------------------------------------------
 * Plane crossings
 * ------------------------------------------------------------------------ */

namespace {

/* What the crossing callbacks evaluate: the spline, the plane, the span-
 * local or located evaluation, and work vectors for Q(t) and Q'(t). */
struct Crossing {
  AG_SPLINE *bs;
  const double *P, *N;
  bool local;
  double *Q, *D;
};

/* Q (and Q' when D is given) at t: 0, or non-zero when it fails. */
int evaluate(const Crossing &c, double t, double *Q, double *D) {
  AG_CPOINT d1 = {nullptr, nullptr, D};
  AG_CPOINT q = {D ? &d1 : nullptr, nullptr, Q};
  const int nd = D ? 1 : 0;
  AG_SPLINE *bs = c.bs;
  if (bs->ctype == AG_POWER || bs->ctype == AG_POWER01) return ag_eval_crv(t, nd, bs, &q);
  if (c.local) return ag_eval_bs(t, nd, bs, &q);
  return ag_eval_crv_w(t, nd, bs, &q) < 0 ? -1 : 0;
}

double plane_gap(double t, void *data) {
  const Crossing &c = *static_cast<const Crossing *>(data);
  if (evaluate(c, t, c.Q, nullptr) != 0) return 0.0;
  return ag_v_dot_diff(c.P, c.Q, c.N, c.bs->dim);
}

/* The Newton search shared by the three crossing routines.  step_first:
 * the step is taken before convergence is decided.  Returns the passes
 * used, or 0; *t receives the crossing on success. */
int newton(Crossing &c, double *tp, double lo, double hi, double tol, bool step_first) {
  const int dim = c.bs->dim;
  const double qmin = ag_mach_eps_sqrt;
  double t = *tp, prev_t = 0.0, prev_g = 0.0;
  for (int pass = 1; pass <= AG_X_PLN_PASSES; pass++) {
    if (pass == AG_X_PLN_HI_PASS) t = hi;
    if (pass == AG_X_PLN_LO_PASS) t = lo;
    if (evaluate(c, t, c.Q, c.D) != 0) return 0;
    const double g = ag_v_dot_diff(c.P, c.Q, c.N, dim), q = ag_v_dot(c.D, c.N, dim);
    if (!step_first && fabs(g) < tol) {
      *tp = t;
      return pass;
    }
    if (fabs(q) < qmin) {
      *tp = t;
      return 0;
    }
    double next = t + g / q;
    if (next > hi) {
      next = t >= hi ? lo : t + 0.5 * g / q;
      if (next > hi) next = hi;
    } else if (next < lo) {
      next = t <= lo ? hi : t + 0.5 * g / q;
      if (next < lo) next = lo;
    }
    if (step_first && fabs(g) < tol) {
      *tp = next;
      return pass;
    }
    if (pass >= AG_X_PLN_BRENT_PASS && ((prev_g > 0.0 && g < 0.0) || (prev_g < 0.0 && g > 0.0))) {
      *tp = ag_crv_x_pln_brent(c.bs, prev_t, t, prev_g, g, c.P, c.N, tol);
      return pass;
    }
    prev_t = t;
    prev_g = g;
    t = next;
  }
  return 0;
}

}  // namespace

double ag_crv_x_pln_brent(AG_SPLINE *bs, double a, double b, double fa, double fb,
                          const double *P, const double *N, double tol) {
  AG_WORK<double, AG_ZEROIN_STACK_DIM> Q((size_t)bs->dim);
  if (!Q.ok()) return a;
  Crossing c = {bs, P, N, false, Q.p, nullptr};
  return ag_zeroin_brent(a, b, fa, fb, tol, plane_gap, &c);
}

/* Work vectors Q and Q' of a crossing. */
struct CrossingWork {
  AG_WORK<double, 2 * AG_ZEROIN_STACK_DIM> v;
  explicit CrossingWork(int dim) : v(2 * (size_t)dim) {}
};

int ag_bs_x_pln_span(AG_SPLINE *bs, double *t, double tol, const double *P,
                     const double *N, AG_CPOINT *eval) {
  if (!bs || !bs->node || !bs->node->next || !t) return 0;
  CrossingWork work(bs->dim);
  if (!work.v.ok()) return 0;
  AG_CNODE *cursor = bs->node;
  Crossing c = {bs, P, N, true, work.v.p, work.v.p + bs->dim};
  double u = *t;
  const int passes = newton(c, &u, *cursor->t, *cursor->next->t, tol, false);
  bs->node = cursor;
  if (passes == 0) return 0;
  *t = u;
  if (eval) {
    AG_CPOINT *d1 = eval->next;
    evaluate(c, u, eval->P, d1 ? d1->P : nullptr);
  }
  bs->node = cursor;
  return passes;
}

/* The two one-step-past routines: whole domain (local false) or the span
 * at the cursor. */
static int x_pln_past(AG_SPLINE *bs, double *t, const double *P, const double *N,
                      double *point, double tol, bool local) {
  if (!bs || !bs->node0 || !bs->noden || !t) return 0;
  CrossingWork work(bs->dim);
  if (!work.v.ok()) return 0;
  AG_CNODE *cursor = bs->node;
  if (local && (!cursor || !cursor->next)) return 0;
  const double lo = local ? *cursor->t : *bs->node0->t;
  const double hi = local ? *cursor->next->t : *bs->noden->t;
  Crossing c = {bs, P, N, local, work.v.p, work.v.p + bs->dim};
  double u = *t;
  const int passes = newton(c, &u, lo, hi, tol, true);
  if (local) bs->node = cursor;
  // On failure u is the caller's start, or where the search stood when
  // the derivative vanished.
  if (point) evaluate(c, u, point, nullptr);
  if (local) bs->node = cursor;
  if (passes == 0) return 0;
  *t = u;
  return passes;
}

int ag_bs_x_pln_t(AG_SPLINE *bs, double *t, const double *P, const double *N,
                  double *point, double tol) {
  return x_pln_past(bs, t, P, N, point, tol, false);
}

int ag_bs_x_pln_side(AG_SPLINE *bs, double *t, const double *P, const double *N,
                     double *point, double tol) {
  return x_pln_past(bs, t, P, N, point, tol, true);
}
