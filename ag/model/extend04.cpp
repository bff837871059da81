/* extend04.cpp: recursive cubic fitting of a curve set known through
 * evaluate and accept callbacks: one cubic Bezier per interval from its end
 * tangents bent toward its middle, tested at up to seven samples, halved
 * where a test fails; the accepted pieces joined into C1 cubic splines.
 * Also the cubic Bezier services of the fit.  One top-level fit at a time. */
#include <math.h>
#include <string.h>

#include "ag/ag.h"
#include "ag/ag_fit_cubic.h"
#include "ag_work.h"

/* Nearest-parameter search of the fit: tolerance sqrt(eps), 8 steps. */
#define FIT_NEAR_ITER 8
/* Scan points of the nearest-parameter bracket. */
#define FIT_NEAR_SCAN 8
/* The middle sample's parameter on the cubic is clamped to this margin. */
#define FIT_MID_CLAMP 0.1
/* Bounds move an inner point only when the overshoot is more than this
 * fraction of the leg. */
#define FIT_BOUND_FRACTION (1.0 / 16.0)
/* Parameter ranges below this count as this in the degeneracy test. */
#define FIT_MIN_RANGE 1e-10
/* Ranges of stored and requested knots that map onto each other. */
#define FIT_MAP_MIN 1e-10
/* Samples of a piece: general mode, three-curve mode. */
#define FIT_SAMPLES 7
#define FIT_SAMPLES3 3

/* ------------------------------------------------------------------------
 * Cubic Bezier services
 * ------------------------------------------------------------------------ */

double ag_bez_tan_len(const double *T, const double *P0, const double *P3, int dim) {
  const double L = ag_v_dist(P0, P3, dim);
  if (L == 0.0) return 0.0;
  const double c = ag_v_dot_diff(P3, P0, T, dim) / L;
  return c >= 0.0 ? (2.0 - c * c) * L / 3.0 : 2.0 * L / 3.0;
}

int ag_bez_inner_pts(int dim, const double *P0, const double *T0, const double *P3,
                     const double *T3, double *C1, double *C2) {
  // Ends a few rounding errors apart (a closed curve's) coincide.
  if (ag_v_eq_rel(P0, P3, dim)) {
    ag_v_copy(P0, C1, dim);
    ag_v_copy(P3, C2, dim);
    return 1;
  }
  const double a = ag_bez_tan_len(T0, P0, P3, dim), b = ag_bez_tan_len(T3, P0, P3, dim);
  for (int i = 0; i < dim; i++) {
    C1[i] = P0[i] + a * T0[i];
    C2[i] = P3[i] - b * T3[i];
  }
  return 0;
}

/* Point, first and second derivative (either may be null) at s. */
static void fit_bez3_d2(int dim, const double *P0, const double *C1, const double *C2,
                        const double *P3, double s, double *P, double *D, double *DD) {
  const double r = 1.0 - s;
  for (int i = 0; i < dim; i++) {
    const double a = C1[i] - P0[i], b = C2[i] - C1[i], c = P3[i] - C2[i];
    if (P) P[i] = r * r * r * P0[i] + 3 * r * r * s * C1[i] + 3 * r * s * s * C2[i] + s * s * s * P3[i];
    if (D) D[i] = 3 * (r * r * a + 2 * r * s * b + s * s * c);
    if (DD) DD[i] = 6 * (r * (b - a) + s * (c - b));
  }
}

void ag_bez3_eval(int dim, const double *P0, const double *C1, const double *C2,
                  const double *P3, double s, double *P, double *D) {
  fit_bez3_d2(dim, P0, C1, C2, P3, s, P, D, nullptr);
}

/* The bracketing worker: the scan point of [lo, hi] nearest X. */
static double fit_bez3_bracket(int dim, const double *P0, const double *C1, const double *C2,
                               const double *P3, double lo, double hi, const double *X,
                               double *work) {
  double best = lo, dbest = -1.0;
  for (int k = 0; k <= FIT_NEAR_SCAN; k++) {
    const double s = lo + (hi - lo) * k / FIT_NEAR_SCAN;
    fit_bez3_d2(dim, P0, C1, C2, P3, s, work, nullptr, nullptr);
    const double d = ag_v_dist2(work, X, dim);
    if (dbest < 0.0 || d < dbest) {
      dbest = d;
      best = s;
    }
  }
  return best;
}

int ag_bez3_nearest(int dim, const double *P0, const double *C1, const double *C2,
                    const double *P3, double lo, double hi, const double *X, double guess,
                    double tol, int iter, double *s) {
  if (!(tol > 0.0)) return -1;
  if (!(lo <= hi) || dim < 1) return -2;
  AG_WORK<double, 48> w((size_t)(3 * dim));
  if (!w.ok()) return -2;
  double *B = w.p, *D = w.p + dim, *DD = w.p + 2 * dim;
  double x = (guess >= lo && guess <= hi) ? guess
                                          : fit_bez3_bracket(dim, P0, C1, C2, P3, lo, hi, X, B);
  for (int it = 0; it < iter; it++) {
    fit_bez3_d2(dim, P0, C1, C2, P3, x, B, D, DD);
    double g = 0.0, h = 0.0;
    for (int i = 0; i < dim; i++) {
      g += (B[i] - X[i]) * D[i];
      h += D[i] * D[i] + (B[i] - X[i]) * DD[i];
    }
    // Newton on the distance's derivative; where the curvature term makes
    // it no minimum, half the way to the end that lies downhill.
    double step = h > 0.0 ? -g / h : (g > 0.0 ? (lo - x) / 2.0 : (hi - x) / 2.0);
    double next = x + step;
    if (next < lo) next = lo;
    if (next > hi) next = hi;
    const double moved = fabs(next - x);
    x = next;
    if (moved <= tol) {
      *s = x;
      return 0;
    }
  }
  return -2;
}

int ag_bez3_lambda(int dim, const double *P0, const double *C1, const double *C2,
                   const double *P3, double s, const double *Q, double *lambda) {
  const double r = 1.0 - s;
  const double b0 = r * r * r + 3 * s * r * r, b3 = 3 * s * s * r + s * s * s, f = 3 * s * r;
  double num = 0.0, den = 0.0;
  for (int i = 0; i < dim; i++) {
    const double B = b0 * P0[i] + b3 * P3[i];
    const double G = f * (r * (C1[i] - P0[i]) + s * (C2[i] - P3[i]));
    num += G * (Q[i] - B);
    den += G * G;
  }
  if (den == 0.0) return 0;
  *lambda = num / den;
  return 1;
}

int ag_bez3_mid_fit(int dim, const double *P0, const double *T0, const double *P3,
                    const double *T3, const double *Q, double *C1, double *C2) {
  if (ag_bez_inner_pts(dim, P0, T0, P3, T3, C1, C2)) return -1;
  double s = 0.5;
  if (ag_bez3_nearest(dim, P0, C1, C2, P3, 0.0, 1.0, Q, -1.0, ag_mach_eps_sqrt, FIT_NEAR_ITER,
                      &s) != 0)
    return -1;
  if (s < FIT_MID_CLAMP) s = FIT_MID_CLAMP;
  if (s > 1.0 - FIT_MID_CLAMP) s = 1.0 - FIT_MID_CLAMP;
  double lambda = 1.0;
  if (ag_bez3_lambda(dim, P0, C1, C2, P3, s, Q, &lambda) && lambda >= AG_BEZ3_LAMBDA_MIN &&
      lambda <= AG_BEZ3_LAMBDA_MAX && fabs(lambda - 1.0) > ag_mach_eps_sqrt) {
    for (int i = 0; i < dim; i++) {
      C1[i] = P0[i] + lambda * (C1[i] - P0[i]);
      C2[i] = P3[i] + lambda * (C2[i] - P3[i]);
    }
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * File statics of the running fit
 * ------------------------------------------------------------------------ */

namespace {
struct FIT_STATE {
  int running;      /* a top-level fit is on */
  int three;        /* three-curve mode */
  int D;            /* joined dimension */
  int n;            /* curves */
  const int *dims;
  int npts;         /* stored control points */
  int pieces;
  int room;         /* pieces the arrays hold */
  double *pts;      /* D doubles per control point */
  double *knots;
  int nknots;
  double last_span; /* general mode: the previous piece's knot span */
  int grow_failed;
  const double *lo, *hi;
  AG_FIT_ACCEPT_FN accept;
  AG_FIT_EVAL_FN eval;
  void *data;
};
}  // namespace
static FIT_STATE s_fit;

static void fit_clear(void) {
  ag_mem_free(&s_fit.pts);
  ag_mem_free(&s_fit.knots);
  memset(&s_fit, 0, sizeof s_fit);
}

/* Room for at least one more piece: 0; -1 when the arrays cannot grow
 * (their contents stay). */
static int fit_room(void) {
  if (s_fit.pieces < s_fit.room && s_fit.pts) return 0;
  const int room = s_fit.pts ? s_fit.room + AG_FIT_CUBIC_ROOM_STEP : AG_FIT_CUBIC_FIRST_ROOM;
  const size_t points = (size_t)(3 * room + 1);
  double *pts = (double *)ag_mem_alloc(points * (size_t)s_fit.D * sizeof(double));
  double *knots = (double *)ag_mem_alloc(points * sizeof(double));
  if (!pts || !knots) {
    ag_mem_free(&pts);
    ag_mem_free(&knots);
    return -1;
  }
  if (s_fit.pts) {
    memcpy(pts, s_fit.pts, (size_t)s_fit.npts * (size_t)s_fit.D * sizeof(double));
    memcpy(knots, s_fit.knots, (size_t)s_fit.nknots * sizeof(double));
  }
  ag_mem_free(&s_fit.pts);
  ag_mem_free(&s_fit.knots);
  s_fit.pts = pts;
  s_fit.knots = knots;
  s_fit.room = room;
  return 0;
}

static void fit_push(const double *P) {
  ag_v_copy(P, s_fit.pts + (size_t)s_fit.npts * s_fit.D, s_fit.D);
  s_fit.npts++;
}

/* Stores one piece from parameter ta to tb of the first curve: 0; -1
 * when the arrays cannot grow (the failure is remembered). */
static int ag_fit_cubic_store(double ta, double tb, const double *P0, const double *C1,
                              const double *C2, const double *P3) {
  if (fit_room() != 0) {
    s_fit.grow_failed = 1;
    return -1;
  }
  const int D = s_fit.D;
  if (s_fit.pieces == 0) {
    fit_push(P0);
    fit_push(C1);
    fit_push(C2);
    fit_push(P3);
    s_fit.knots[s_fit.nknots++] = ta;
    s_fit.knots[s_fit.nknots++] = tb;
    s_fit.last_span = tb - ta;
  } else if (s_fit.three) {
    fit_push(C1);
    fit_push(C2);
    fit_push(P3);
    for (int k = 0; k < 3; k++) s_fit.knots[s_fit.nknots++] = tb;
  } else {
    // The new first leg against the previous last leg sets the span:
    // spans in the ratio of the legs put the double knot's point on the
    // pieces' common end (the square root of the ratio of the squared
    // legs; of the plain legs it would slide the joint along the tangent).
    double *end = s_fit.pts + (size_t)(s_fit.npts - 1) * D;
    const double *prev_c2 = end - D;
    double prev_leg2 = ag_v_dist2(end, prev_c2, D);
    if (prev_leg2 == 0.0) prev_leg2 = 1.0;
    const double ratio = ag_v_dist2(C1, P0, D) / prev_leg2;
    ag_v_copy(C1, end, D);
    fit_push(C2);
    fit_push(P3);
    const double prev = s_fit.knots[s_fit.nknots - 1];
    const double span = s_fit.last_span * sqrt(ratio);
    s_fit.knots[s_fit.nknots++] = prev;
    s_fit.knots[s_fit.nknots++] = prev + span;
    s_fit.last_span = span;
  }
  s_fit.pieces++;
  return 0;
}

void ag_fit_cubic_knots(const double *pts, int pieces, double *knots) {
  const int D = 7;
  const auto leg = [pts](int a, int b) { return ag_v_dist(pts + a * D, pts + b * D, 3); };
  double total = 0.0;
  for (int p = 0; p < pieces; p++)
    for (int k = 0; k < 3; k++) total += leg(3 * p + k, 3 * p + k + 1);
  knots[0] = 0.0;
  if (pieces < 1) return;
  knots[1] = leg(0, 1) + leg(1, 2) + leg(2, 3);
  for (int p = 1; p < pieces; p++) {
    const double prev = leg(3 * p - 1, 3 * p), next = leg(3 * p, 3 * p + 1);
    const double ratio = prev == 0.0 ? 1.0 : next / prev;
    knots[p + 1] = knots[p] + (knots[p] - knots[p - 1]) * ratio;
  }
  if (knots[pieces] > 0.0)
    for (int p = 1; p <= pieces; p++) knots[p] *= total / knots[pieces];
}

/* A cubic spline of dimension dim with double interior knots: the points
 * (stride doubles apart, from offset off), 2 pieces + 2 of them, on the
 * distinct knots kn[0..pieces]; closed when its ends agree. */
static AG_SPLINE *fit_spline(int dim, int pieces, const double *kn, const double *pts, int stride,
                             int off) {
  const int ncp = 2 * pieces + 2;
  const double *first = pts + off, *last = pts + (size_t)(ncp - 1) * stride + off;
  const int form = ag_v_eq_rel(first, last, dim) ? 1 : 0;
  AG_SPLINE *bs = ag_bld_bs(dim, nullptr, nullptr, 0, 3, 2 * pieces - 1, 0, form);
  if (!bs) return nullptr;
  int r = ag_set_node0(bs, kn[0], first, 1.0);
  for (int i = 1; i < ncp && r == 0; i++) {
    // Nodes 1, 3, .. open the knots kn[1], kn[2], ..; the others repeat
    // the previous knot (double interior knots, full end multiplicity).
    const double *t = (i % 2 == 1 && i < ncp - 1) ? &kn[(i + 1) / 2] : nullptr;
    r = ag_set_node_next(bs, t, pts + (size_t)i * stride + off, 1.0);
  }
  if (r != 0) {
    ag_db_bs(&bs);
    return nullptr;
  }
  bs->node = bs->node0;
  ag_bs_changed(bs);
  return bs;
}

/* The general mode's splines: 0; -1 when one cannot be built (none is
 * kept). */
static int ag_fit_cubic_bld(double ta, double tb, AG_SPLINE **result) {
  const int k = s_fit.pieces;
  AG_WORK<double, 66> kn((size_t)(k + 1));
  if (!kn.ok()) return -1;
  kn.p[0] = s_fit.knots[0];
  for (int p = 1; p <= k; p++) kn.p[p] = s_fit.knots[2 * p - 1];
  const double have = kn.p[k] - kn.p[0], want = tb - ta;
  if (fabs(have) > FIT_MAP_MIN && fabs(want) > FIT_MAP_MIN && have != want)
    for (int p = 0; p <= k; p++) kn.p[p] = ta + (kn.p[p] - s_fit.knots[0]) * want / have;
  int off = 0;
  for (int c = 0; c < s_fit.n; c++) {
    result[c] = fit_spline(s_fit.dims[c], k, kn.p, s_fit.pts, s_fit.D, off);
    if (!result[c]) {
      for (int x = 0; x < c; x++) ag_db_bs(&result[x]);
      return -1;
    }
    off += s_fit.dims[c];
  }
  return 0;
}

/* The three-curve mode's splines (dimensions 3, 2, 2) on the knots of the
 * 3-D control polygon, junction points dropped: 0; -1 as above. */
static int ag_fit_cubic_bld3(AG_SPLINE **result) {
  const int k = s_fit.pieces, D = s_fit.D;
  AG_WORK<double, 66> kn((size_t)(k + 1));
  AG_WORK<double, 7 * 66> kept((size_t)(2 * k + 2) * D);
  if (!kn.ok() || !kept.ok()) return -1;
  ag_fit_cubic_knots(s_fit.pts, k, kn.p);
  int m = 0;
  for (int i = 0; i < s_fit.npts; i++) {
    const bool junction = i % 3 == 0 && i > 0 && i < s_fit.npts - 1;
    if (!junction) ag_v_copy(s_fit.pts + (size_t)i * D, kept.p + (size_t)(m++) * D, D);
  }
  s_fit.three = 0;
  const int offs[3] = {0, 3, 5};
  for (int c = 0; c < 3; c++) {
    result[c] = fit_spline(s_fit.dims[c], k, kn.p, kept.p, D, offs[c]);
    if (!result[c]) {
      for (int x = 0; x < c; x++) ag_db_bs(&result[x]);
      return -1;
    }
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * The recursion
 * ------------------------------------------------------------------------ */

namespace {
/* One end or middle of an interval: n parameters, D point, D tangent. */
struct FIT_PT {
  double *t, *P, *T;
};
}  // namespace

/* The interval's cubic (C1, C2 of D doubles): 1 degenerate, else 0. */
static int ag_fit_cubic_seg(const FIT_PT &S, const FIT_PT &M, const FIT_PT &E, double *C1,
                            double *C2) {
  const int D = s_fit.D;
  int degen = 0;
  int off = 0;
  const int parts = s_fit.three ? 3 : 1;
  for (int c = 0; c < parts; c++) {
    const int d = s_fit.three ? s_fit.dims[c] : D;
    if (ag_bez3_mid_fit(d, S.P + off, S.T + off, E.P + off, E.T + off, M.P + off, C1 + off,
                        C2 + off) != 0) {
      for (int i = off; i < off + d; i++) {
        C1[i] = (2 * S.P[i] + E.P[i]) / 3;
        C2[i] = (S.P[i] + 2 * E.P[i]) / 3;
      }
      degen = 1;
    }
    off += d;
  }
  int moved = 0;
  for (int side = 0; side < 2; side++) {
    const double *bound = side ? s_fit.hi : s_fit.lo;
    if (!bound) continue;
    for (int i = 0; i < D; i++) {
      const double sg = side ? -1.0 : 1.0;  // lower bounds: below is outside
      for (int end = 0; end < 2; end++) {
        const double *P = end ? E.P : S.P;
        double *C = end ? C2 : C1;
        const double inside = sg * (P[i] - bound[i]), leg = sg * (P[i] - C[i]);
        if (sg * (C[i] - bound[i]) < 0.0 && inside > 0.0 && inside < leg &&
            inside > FIT_BOUND_FRACTION * leg) {
          const double f = inside / leg;
          for (int q = 0; q < D; q++) C[q] = P[q] + f * (C[q] - P[q]);
          moved = 1;
        }
      }
    }
  }
  if (moved) {
    off = 0;
    for (int c = 0; c < s_fit.n; c++) {
      const int d = s_fit.dims[c];
      double range = fabs(E.t[c] - S.t[c]);
      if (range < FIT_MIN_RANGE) range = FIT_MIN_RANGE;
      const double tol2 = (range * ag_mach_eps) * (range * ag_mach_eps);
      if (ag_v_eq_tol2(S.P + off, C1 + off, tol2, d) || ag_v_eq_tol2(C1 + off, C2 + off, tol2, d) ||
          ag_v_eq_tol2(C2 + off, E.P + off, tol2, d))
        degen = 1;
      off += d;
    }
  }
  return degen;
}

/* The search range of sample k on the cubic from the remembered
 * parameters of samples 0, 1 and 2. */
static void fit_range(int k, const double *s, double *lo, double *hi) {
  switch (k) {
    case 0: *lo = 0.0, *hi = 1.0; break;
    case 1: *lo = 0.0, *hi = s[0]; break;
    case 2: *lo = s[0], *hi = 1.0; break;
    case 3: *lo = s[1], *hi = s[0]; break;
    case 4: *lo = s[0], *hi = s[2]; break;
    case 5: *lo = 0.0, *hi = s[1]; break;
    default: *lo = s[2], *hi = 1.0; break;
  }
}

static int fit_level(int depth, int max_depth, const FIT_PT &S, const FIT_PT &M, const FIT_PT &E) {
  const int n = s_fit.n, D = s_fit.D;
  const size_t per = (size_t)(n + 2 * D);
  // Six sample middles, the cubic's inner points, a cubic point.
  AG_WORK<double, 6 * 40 + 3 * 16> w(6 * per + 3 * (size_t)D);
  if (!w.ok()) {
    s_fit.grow_failed = 1;
    return -1;
  }
  FIT_PT mid[7];
  mid[0] = M;
  for (int k = 1; k < 7; k++) {
    double *b = w.p + (size_t)(k - 1) * per;
    mid[k] = FIT_PT{b, b + n, b + n + D};
  }
  double *C1 = w.p + 6 * per, *C2 = C1 + D, *X = C2 + D;
  int mark = 0;
  const int degen = ag_fit_cubic_seg(S, M, E, C1, C2);
  if (degen) {
    mark = depth < 3 ? AG_FIT_CUBIC_DEGEN_LOW : AG_FIT_CUBIC_DEGEN;
    if (depth == 0 && max_depth == 0) max_depth = 1;
  }
  // The ends of each sample's interval.
  const FIT_PT *ends[7][2] = {{&S, &E},           {&S, &mid[0]},      {&mid[0], &E},
                              {&mid[1], &mid[0]}, {&mid[0], &mid[2]}, {&S, &mid[1]},
                              {&mid[2], &E}};
  const int samples = s_fit.three ? FIT_SAMPLES3 : FIT_SAMPLES;
  double spar[3][3] = {{0.5, 0.5, 0.5}, {0.25, 0.25, 0.25}, {0.75, 0.75, 0.75}};
  int error = 0;
  if (!degen || depth < max_depth) {
    for (int k = 0; k < samples; k++) {
      if (k > 0) {
        const FIT_PT &a = *ends[k][0], &b = *ends[k][1];
        if (s_fit.eval(depth, max_depth, s_fit.data, n, s_fit.dims, a.t, a.P, a.T, b.t, b.P, b.T,
                       mid[k].t, mid[k].P, mid[k].T) < 0) {
          mark = AG_FIT_CUBIC_EVAL_FAIL;
          error = 1;
          break;
        }
      }
      const int parts = s_fit.three ? 3 : 1;
      int off = 0;
      for (int c = 0; c < parts; c++) {
        const int d = s_fit.three ? s_fit.dims[c] : D;
        double sr[3] = {spar[0][c], spar[1][c], spar[2][c]}, lo, hi, s;
        fit_range(k, sr, &lo, &hi);
        if (ag_bez3_nearest(d, S.P + off, C1 + off, C2 + off, E.P + off, lo, hi, mid[k].P + off,
                            (lo + hi) / 2, ag_mach_eps_sqrt, FIT_NEAR_ITER, &s) != 0)
          s = (lo + hi) / 2;
        if (k < 3) spar[k][c] = s;
        ag_bez3_eval(d, S.P + off, C1 + off, C2 + off, E.P + off, s, X + off, nullptr);
        off += d;
      }
      if (s_fit.accept(depth, max_depth, s_fit.data, n, s_fit.dims, mid[k].P, X)) {
        mark = k + 1;
        if (k >= 3) break;
      }
      if (k == 2 && mark >= 1 && mark <= 3) break;
    }
  }
  if (!error && mark >= 1 && mark <= AG_FIT_CUBIC_DEGEN_LOW && depth < max_depth) {
    const int a = fit_level(depth + 1, max_depth, S, mid[1], M);
    const int b = fit_level(depth + 1, max_depth, M, mid[2], E);
    return (a || b) ? 1 : 0;
  }
  ag_fit_cubic_store(S.t[0], E.t[0], S.P, C1, C2, E.P);
  return mark;
}

int ag_fit_cubic_rec(AG_FIT_ACCEPT_FN accept, AG_FIT_EVAL_FN eval, void *data, int n,
                     const int *dims, const double *lo, const double *hi, const double *t0,
                     const double *P0, const double *T0, const double *tm, const double *Pm,
                     const double *Tm, const double *t1, const double *P1, const double *T1,
                     int max_depth, int start_depth, AG_SPLINE **result) {
  if (start_depth >= 1) {
    // One level of the running fit.
    if (!s_fit.running) return -1;
    FIT_PT S{(double *)t0, (double *)P0, (double *)T0}, M{(double *)tm, (double *)Pm, (double *)Tm},
        E{(double *)t1, (double *)P1, (double *)T1};
    return fit_level(start_depth, max_depth < 0 ? 0 : max_depth, S, M, E);
  }
  if (s_fit.running || !accept || !eval || n < 1 || !dims || !result || !t0 || !P0 || !T0 ||
      !tm || !Pm || !Tm || !t1 || !P1 || !T1)
    return -1;
  int D = 0;
  for (int c = 0; c < n; c++) {
    if (dims[c] < 1 || dims[c] > AG_BS_MAX_DIM) return -1;
    D += dims[c];
  }
  for (int c = 0; c < n; c++) result[c] = nullptr;
  const int three = start_depth == AG_FIT_CUBIC_THREE && n == 3 && dims[0] == 3 && dims[1] == 2 &&
                    dims[2] == 2;
  s_fit = FIT_STATE{};
  s_fit.running = 1;
  s_fit.three = three;
  s_fit.D = D;
  s_fit.n = n;
  s_fit.dims = dims;
  s_fit.lo = lo;
  s_fit.hi = hi;
  s_fit.accept = accept;
  s_fit.eval = eval;
  s_fit.data = data;
  if (max_depth < 0) max_depth = 0;
  int r = -1;
  if (fit_room() == 0) {
    FIT_PT S{(double *)t0, (double *)P0, (double *)T0}, M{(double *)tm, (double *)Pm, (double *)Tm},
        E{(double *)t1, (double *)P1, (double *)T1};
    r = fit_level(0, max_depth, S, M, E);
    if (s_fit.pieces == 0 || s_fit.grow_failed)
      r = -1;
    else if ((three ? ag_fit_cubic_bld3(result) : ag_fit_cubic_bld(t0[0], t1[0], result)) != 0)
      r = -1;
  }
  fit_clear();
  return r;
}
