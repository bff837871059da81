/* ag_pt_crv_param.cpp: the curve projection entry point: a caller's start
 * value refined by Newton steps (with a bracketed one-dimensional
 * minimisation when the steps overshoot), the global search when that
 * does not converge, and the seam choice that gives a point on the seam
 * of a closed curve the domain end nearer the start value. */
#include <math.h>

#include "ag/ag.h"

namespace {

/* Dimensions the local step accepts. */
const int kLocalMinDim = 2;
const int kLocalMaxDim = 16;
/* The fewest Newton steps a caller's limit means. */
const int kLocalMinSteps = 5;
/* Golden-section fraction of Brent's minimisation. */
const double kGolden = 0.381966;
/* A seam is re-chosen when the answer lies this fraction of the period
 * away from the start value. */
const double kSeamFraction = 0.6;

/* The kept knot array of the local step (grows once). */
double *knot_work = nullptr;
int knot_size = 0;

}  // namespace

static int knot_work_free(void) {
  ag_mem_free(&knot_work);
  knot_size = 0;
  return 0;
}

static double *knot_work_get(int n) {
  if (n <= knot_size) return knot_work;
  double *k = (double *)ag_mem_alloc((size_t)n * sizeof(double));
  if (!k) return nullptr;
  if (!knot_work) ag_at_exit(knot_work_free);
  ag_mem_free(&knot_work);
  knot_work = k;
  knot_size = n;
  return k;
}

/* Point (and first derivative when D1 is given) at t from the side. */
static int eval_side(AG_OB *ob, double t, int side, double *X, double *D1) {
  double *out[2] = {X, D1};
  return ag_eval1_side(t, ob, side, D1 ? 1 : 0, out) < 0 ? -1 : 0;
}

/* Squared distance from P to the object's point at t: -1 when the
 * evaluation fails. */
static double dist2_at(AG_OB *ob, double t, const double *P, int dim) {
  double X[kLocalMaxDim];
  if (eval_side(ob, t, 1, X, nullptr) != 0) return -1.0;
  return ag_v_dist2(X, P, dim);
}

/* Brent's minimisation of the squared distance on [a, b] from x: 0
 * converged (*t), -4 not within m iterations (*t the last point). */
static int brent_min(AG_OB *ob, const double *P, int dim, double a, double b, double x,
                     double fx, int m, double *t) {
  const double x0 = x, width = b - a, sq = ag_mach_eps_sqrt;
  double w = x, v = x, fw = fx, fv = fx, d = 0.0, e = 0.0;
  for (int it = 0; it < m; it++) {
    const double mid = 0.5 * (a + b);
    const double tol = sq * (fabs(x) + fabs(x0) + width), tol2 = 2.0 * tol;
    if (fabs(x - mid) <= tol2 - 0.5 * (b - a)) {
      *t = x;
      return 0;
    }
    bool golden = true;
    if (fabs(e) > tol) {
      // Parabola through x, w and v.
      double r = (x - w) * (fx - fv), q = (x - v) * (fx - fw), p = (x - v) * q - (x - w) * r;
      q = 2.0 * (q - r);
      if (q > 0.0) p = -p;
      q = fabs(q);
      const double e_old = e;
      e = d;
      if (fabs(p) < fabs(0.5 * q * e_old) && p > q * (a - x) && p < q * (b - x)) {
        d = p / q;
        const double u = x + d;
        if (u - a < tol2 || b - u < tol2) d = x < mid ? tol : -tol;
        golden = false;
      }
    }
    if (golden) {
      e = x < mid ? b - x : a - x;
      d = kGolden * e;
    }
    const double u = fabs(d) >= tol ? x + d : x + (d > 0.0 ? tol : -tol);
    const double fu = dist2_at(ob, u, P, dim);
    if (fu < 0.0) {
      *t = x;
      return -4;
    }
    if (fu <= fx) {
      if (u < x) b = x; else a = x;
      v = w; fv = fw;
      w = x; fw = fx;
      x = u; fx = fu;
    } else {
      if (u < x) a = u; else b = u;
      if (fu <= fw || w == x) {
        v = w; fv = fw;
        w = u; fw = fu;
      } else if (fu <= fv || v == x || v == w) {
        v = u; fv = fu;
      }
    }
  }
  *t = x;
  return -4;
}

/* The span of t among the knots b[0..k]: b[i] <= t < b[i+1], the last
 * span for t = b[k]. */
static int knot_span(const double *b, int k, double t) {
  int lo = 0, hi = k;
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if (b[mid] <= t) lo = mid; else hi = mid;
  }
  return lo;
}

int ag_pt_crv_local(AG_OB *ob, const double *P, int m, double *t) {
  const int dim = ag_dim(ob);
  if (dim < kLocalMinDim || dim > kLocalMaxDim || !P || !t) return -1;
  const int k = ag_nknots(ob);
  if (k < 1) return -1;
  double *b = knot_work_get(k + 1);
  if (!b || ag_knots(ob, b) != k + 1) return -1;
  double x = ag_clamp(*t, b[0], b[k]);
  int i = knot_span(b, k, x);
  double h = (b[i + 1] - b[i]) * ag_mach_eps_sqrt, mid = 0.5 * (b[i] + b[i + 1]);
  double ta = 0.0, fa = 0.0, tb = 0.0, fb = 0.0;
  int dir = 0, stopped = 0;
  for (int it = 0; it < m && !stopped; it++) {
    double X[kLocalMaxDim], D1[kLocalMaxDim], R[kLocalMaxDim];
    if (eval_side(ob, x, x <= mid ? 1 : -1, X, D1) != 0) return -1;
    const double L2 = ag_v_len2(D1, dim);
    if (L2 == 0.0) return -2;
    ag_v_sub(P, X, R, dim);
    const double delta = ag_v_dot(R, D1, dim) / L2;
    if (fabs(delta) <= h || (x == b[0] && delta < 0.0) || (x == b[k] && delta > 0.0)) {
      *t = x;
      return 0;
    }
    const double f = ag_v_len2(R, dim);
    if (it == 0) {
      ta = x;
      fa = f;
      dir = delta > 0.0 ? 1 : -1;
    } else {
      const bool against = dir > 0 ? delta < 0.0 : delta > 0.0;
      stopped = (it == 1 ? f > fa : f > fb) || against;
      if (it >= 2) {
        ta = tb;
        fa = fb;
      }
      tb = x;
      fb = f;
    }
    if (stopped) break;
    // One step, clamped to the span; at an inner break point the walk
    // moves on to the neighbouring span.
    x += delta;
    if (x < b[i]) {
      x = b[i];
      if (i > 0) i--;
    } else if (x > b[i + 1]) {
      x = b[i + 1];
      if (i + 1 < k) i++;
    }
    h = (b[i + 1] - b[i]) * ag_mach_eps_sqrt;
    mid = 0.5 * (b[i] + b[i + 1]);
  }
  if (!stopped) {
    *t = x;
    return 1;
  }
  if (ta > tb) {
    double s = ta; ta = tb; tb = s;
    s = fa; fa = fb; fb = s;
  }
  // An inner point below both ends of the bracket.
  x = 0.5 * (ta + tb);
  double fx = -1.0;
  for (int it = 0; it < m; it++) {
    double X[kLocalMaxDim], D1[kLocalMaxDim], R[kLocalMaxDim];
    if (eval_side(ob, x, 1, X, D1) != 0) return -1;
    ag_v_sub(P, X, R, dim);
    const double f = ag_v_len2(R, dim);
    if (f < fa && f < fb) {
      fx = f;
      break;
    }
    x = ag_v_dot(R, D1, dim) < 0.0 ? 0.5 * (x + ta) : 0.5 * (x + tb);
  }
  if (fx < 0.0) return -3;
  return brent_min(ob, P, dim, ta, tb, x, fx, m, t);
}

/* An answer far from the start value that lies on the seam is taken at
 * the seam's other side: the caller's start value says which side of the
 * seam it is working on. */
void ag_param_seam_choice(double start, double ts, double te, double *t) {
  const double p = te - ts;
  if (!(fabs(*t - start) > kSeamFraction * p)) return;
  const double s = p < 1.0 ? 1.0 : p, tol = AG_BS_KNOT_TOL * s;
  if (fabs(*t - ts) <= tol)
    *t = te;
  else if (fabs(*t - te) <= tol)
    *t = ts;
}

int ag_pt_crv_param(AG_OB *ob, const double *P, int n, double *t) {
  if (!ob || !P || !t) return -1;
  AG_SPLINE *bs = nullptr;
  AG_CURVE *crv = nullptr;
  int closed = 0, reversed = 0;
  if (ob->rec == AG_ID_SPLINE) {
    bs = static_cast<AG_SPLINE *>(ob);
    closed = bs->form >= 1;
  } else if (ob->rec == AG_ID_CURVE) {
    crv = static_cast<AG_CURVE *>(ob);
    closed = crv->form >= 1;
  } else if (ob->rec == AG_ID_TEDGE) {
    // A trimmed edge is searched on its 3D curve (its twin's when it has
    // none); a reversed edge's parameter is the curve's negated.
    const AG_TEDGE *te = static_cast<const AG_TEDGE *>(ob);
    if (!(crv = ag_te_edge(te))) return -1;
    closed = crv->form >= 1;
    reversed = te->revedge == 1;
  }
  const double start = *t;
  int found = 0;
  if (n != 0) {
    double x = start;
    if (ag_pt_crv_local(ob, P, n < kLocalMinSteps ? kLocalMinSteps : n, &x) == 0) {
      *t = x;
      found = 1;
    }
  }
  if (!found) {
    double x = 0.0;
    if (bs) {
      if (!ag_bs_pt_proj(bs, P, &x, nullptr)) return n ? -2 : -5;
    } else if (crv) {
      if (!ag_crv_pt_proj(crv, P, &x, nullptr)) return n ? -3 : -6;
      if (reversed) x = -x;
    } else {
      return n ? -4 : -6;
    }
    *t = x;
  }
  if (n != 0 && closed) {
    double dom[2];
    if (ag_domain(crv ? (AG_OB *)crv : ob, dom) == 0) {
      if (reversed) {
        const double lo = -dom[1];
        dom[1] = -dom[0];
        dom[0] = lo;
      }
      ag_param_seam_choice(start, dom[0], dom[1], t);
    }
  }
  return 0;
}
