/* ag_bs_spec.cpp: what the kernel does with a special (procedural) spline
 * when its evaluator record leaves a callback slot empty: boxes and
 * capsules by sampling in doubling passes, perpendicular feet and plane
 * crossings by root finding along the curve; and the carrier refresh. */
#include <math.h>

#include "ag_work.h"

/* Work vectors up to this many doubles stay on the stack. */
#define AG_SPEC_STACK_DOUBLES 48
/* Sampling passes: 1, 2, 4, 8, 16 pieces. */
#define AG_SPEC_LAST_PASS 16
/* Pieces of the root search, and Brent's tolerance there. */
#define AG_ROOT_PIECES_MIN 5
#define AG_ROOT_PIECES_MAX 10

/* ------------------------------------------------------------------------
 * Evaluation through the special evaluator (or the spline itself)
 * ------------------------------------------------------------------------ */

/* The point (and first derivative when D is given) at t: 0, or non-zero
 * when it fails. */
static int spec_point(AG_SPLINE *bs, double t, double *X, double *D) {
  // With D null only order 0 is asked for, so the empty second entry goes with a request for the
  // point alone.
  double *out[2] = {X, D};
  if (ag_bs_has_eval(bs)) return ag_bs_prop_eval(t, D ? 1 : 0, bs, out);
  // Here only a negative result means failure, so it is folded into the 0 / non-zero convention
  // that the callers test.
  return ag_eval1_side(t, bs, 1, D ? 1 : 0, out) < 0 ? -1 : 0;
}

/* ------------------------------------------------------------------------
 * Sampling
 * ------------------------------------------------------------------------ */

namespace {

// The state of one sampling run. Everything it points to, the work vector v and the box arrays
// included, belongs to the caller. eval() fills v and add() merges v into the box, so the two are
// called in that order.
struct Sampler {
  AG_SPLINE *bs;
  // The number of values in a sample: the curve's dimension for points, or whatever the value
  // callback writes.
  int dim;
  AG_SPEC_VALUE_FN value;
  void *data;
  AG_MMBOX *box;
  int check;
  const int *lower_flags, *upper_flags;
  const double *lower, *upper;
  double *v;

  int eval(double t) {
    return value ? value(bs, t, data, v) : spec_point(bs, t, v, nullptr);
  }
  /* Adds the sample to the box and returns the largest bound change; -1
   * when a flagged bound is crossed. */
  double add(bool first) {
    // Stays 0 for the first sample and for any that falls inside the box, so a pass whose result
    // is 0 has not widened it.
    double change = 0.0;
    for (int c = 0; c < dim; c++) {
      if (first) {
        // The first sample overwrites both bounds, so the box needs no initial values and can be
        // reused from one run to the next.
        box->min[c] = box->max[c] = v[c];
      } else {
        if (v[c] < box->min[c]) {
          change = fmax(change, box->min[c] - v[c]);
          box->min[c] = v[c];
        }
        if (v[c] > box->max[c]) {
          change = fmax(change, v[c] - box->max[c]);
          box->max[c] = v[c];
        }
      }
      // A bound that is merely reached does not stop the run. The box already holds the crossing
      // value when -1 is returned, and ag_bs_spec_poly relies on that.
      if (check && lower_flags && lower_flags[c] && box->min[c] < lower[c]) return -1.0;
      if (check && upper_flags && upper_flags[c] && box->max[c] > upper[c]) return -1.0;
    }
    return change;
  }
  void pad(double d) {
    for (int c = 0; c < dim; c++) {
      box->min[c] -= d;
      box->max[c] += d;
    }
  }
};

}  // namespace

// Bounds a curve, or a value along it, over [t0, t1] from samples: both ends first, then the
// midpoints of ever finer pieces until the box stops growing, and last a margin for what lies
// between samples. Returns 1 on bad input, a failed evaluation or a crossed bound; the box then
// has no margin and may hold only part of the samples.
int ag_bs_spec_sample(AG_SPLINE *bs, AG_CNODE *node, double t0, double t1,
                      int dim, AG_SPEC_VALUE_FN value, void *data, double tol,
                      AG_MMBOX *box, int check, const int *lower_flags,
                      const int *upper_flags, const double *lower,
                      const double *upper) {
  if (!bs || !box) return 1;
  // Without a callback the samples are curve points, so the dim argument is ignored.
  if (!value) dim = bs->dim;
  if (dim < 1) return 1;
  if (node) bs->node = node;
  AG_WORK<double, AG_SPEC_STACK_DOUBLES> v((size_t)dim);
  if (!v.ok()) return 1;
  Sampler s = {bs, dim, value, data, box, check, lower_flags, upper_flags, lower, upper, v.p};
  if (s.eval(t0) != 0 || s.add(true) < 0.0) return 1;
  if (s.eval(t1) != 0 || s.add(false) < 0.0) return 1;
  double estimate[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
  int pass = 1;
  for (int k = 2; k <= AG_SPEC_LAST_PASS; k *= 2, pass++) {
    double change = 0.0;
    // Only odd i are new, as the even ones were sampled by earlier passes: with t0 = 0 and t1 = 1,
    // k = 4 adds 0.25 and 0.75. All passes together take 17 samples, the ends included.
    for (int i = 1; i < k; i += 2) {
      const double t = ((k - i) * t0 + i * t1) / k;
      if (s.eval(t) != 0) return 1;
      const double c = s.add(false);
      if (c < 0.0) return 1;
      change = fmax(change, c);
    }
    estimate[pass] = change;
    // Two passes running must be quiet, and never before 8 pieces, so that one lucky pass does not
    // end the search. With tol 0.01, changes of 0.008 at 4 pieces and 0.004 at 8 are accepted, and
    // the box is padded by 0.008.
    if (k >= 8 && estimate[pass - 1] <= tol && change <= 0.5 * tol) {
      s.pad(fmax(fmax(estimate[pass - 1], change), 0.1 * tol));
      return 0;
    }
  }
  // The box was still growing too much at 16 pieces. That is no failure: the margin becomes ten
  // times the largest recent change, or ten times tol if that is more. The first halving is left
  // out, since its change mostly reflects the size of the curve.
  s.pad(10.0 * fmax(fmax(estimate[2], estimate[3]), fmax(estimate[4], tol)));
  return 0;
}

/* ------------------------------------------------------------------------
 * Boxes and capsules
 * ------------------------------------------------------------------------ */

int ag_bs_box_spec(AG_SPLINE *bs, int mode, AG_MMBOX *box) {
  AG_SPEC_PROP *r = ag_bs_spec_prop(bs);
  if (!r || !box) return 1;
  if (AG_SPEC_FN fn = ag_spec_prop_slot(r, AG_SPEC_CRV_BOX))
    return reinterpret_cast<AG_SPEC_BOX_FN>(fn)(bs, mode, box);
  // Mode 0 covers the whole curve from node0. Other modes start at the cursor, and mode 1 stops
  // after the first span that is not empty.
  AG_CNODE *X = mode == 0 || !bs->node ? bs->node0 : bs->node;
  if (!X || !X->next || X->t == X->next->t) return 1;
  if (!(*bs->noden->t > *bs->node0->t)) return 1;
  // Borrowed from the box cache, so every way out below this point must pass the return at the
  // end; that is why a failure breaks out of the loop.
  AG_MMBOX *span = ag_box_cache_get(bs->dim);
  if (!span) return 1;
  int result = 0, first = 1;
  for (; X != bs->noden && X->next; X = X->next) {
    // Nodes of a multiple knot share one double, so equal pointers mark an empty span.
    if (X->t == X->next->t) continue;
    if (ag_bs_spec_sample(bs, X, *X->t, *X->next->t, bs->dim, nullptr, nullptr,
                          AG_SPEC_BOX_TOL, span, 0, nullptr, nullptr, nullptr, nullptr) != 0) {
      result = 1;
      break;
    }
    if (first)
      ag_box_copy(span, box, bs->dim);
    else
      ag_box_union(box, span, box, bs->dim);
    first = 0;
    if (mode == 1) break;
  }
  ag_box_cache_ret(&span, bs->dim);
  return result;
}

namespace {

/* The axis of a capsule: start, unit axis, length (three coordinates). */
struct Axis {
  double start[3], end[3], axis[3], length;
};

/* 1 - (T . axis)^2 with T the unit tangent, at least 0. */
int tan_sin2(AG_SPLINE *bs, double t, void *data, double *out) {
  const Axis &a = *static_cast<const Axis *>(data);
  double X[AG_BS_MAX_DIM], D[AG_BS_MAX_DIM];
  if (bs->dim > AG_BS_MAX_DIM || spec_point(bs, t, X, D) != 0) return -1;
  double T[3] = {0.0, 0.0, 0.0};
  // Coordinates past the third are ignored, and a planar curve gets z = 0.
  for (int c = 0; c < bs->dim && c < 3; c++) T[c] = D[c];
  ag_v_unit(T, 3);
  const double cosine = ag_v_dot(T, a.axis, 3);
  out[0] = fmax(0.0, 1.0 - cosine * cosine);
  return 0;
}

/* The squared distance from X(t) to the axis segment. */
int seg_dist2(AG_SPLINE *bs, double t, void *data, double *out) {
  const Axis &a = *static_cast<const Axis *>(data);
  double X[AG_BS_MAX_DIM];
  if (bs->dim > AG_BS_MAX_DIM || spec_point(bs, t, X, nullptr) != 0) return -1;
  double w[3] = {0.0, 0.0, 0.0}, v[3];
  for (int c = 0; c < bs->dim && c < 3; c++) w[c] = X[c] - a.start[c];
  ag_v_sub(a.end, a.start, v, 3);
  const double v2 = ag_v_len2(v, 3), wv = ag_v_dot(w, v, 3);
  // For a chord of almost no length the start stands for the segment, which also keeps v2 from
  // dividing below. Otherwise wv places the foot: before the start, past the end, or between. With
  // w = (1, 2, 0) and v = (4, 0, 0), v2 = 16 and wv = 4, giving 5 - 16/16 = 4.
  if (v2 < AG_SPEC_DIST2_TOL)
    out[0] = ag_v_len2(w, 3);
  else if (wv <= 0.0)
    out[0] = ag_v_len2(w, 3);
  else if (wv >= v2)
    out[0] = ag_v_dist2(w, v, 3);
  else
    out[0] = ag_v_len2(w, 3) - wv * wv / v2;
  return 0;
}

}  // namespace

// Builds a capsule about the chord from X(t0) to X(t1). Two sampling runs of one value each give
// the largest squared sine between tangent and axis, and the largest squared distance from the
// chord, whose root is the radius.
int ag_bs_spec_poly(AG_SPLINE *bs, double t0, double t1, AG_SSX_CAPSULE *capsule) {
  AG_SPEC_PROP *r = ag_bs_spec_prop(bs);
  if (!r || !capsule) return 1;
  if (AG_SPEC_FN fn = ag_spec_prop_slot(r, AG_SPEC_CRV_CAPSULE))
    return reinterpret_cast<AG_SPEC_CAPSULE_FN>(fn)(bs, t0, t1, capsule);
  if (bs->dim > AG_BS_MAX_DIM) return 1;
  const double lo = *bs->node0->t, hi = *bs->noden->t;
  t0 = ag_clamp(t0, lo, hi);
  t1 = ag_clamp(t1, lo, hi);
  double X0[AG_BS_MAX_DIM], X1[AG_BS_MAX_DIM];
  if (spec_point(bs, t0, X0, nullptr) != 0 || spec_point(bs, t1, X1, nullptr) != 0) return 1;
  Axis a = {};
  for (int c = 0; c < bs->dim && c < 3; c++) a.start[c] = X0[c], a.end[c] = X1[c];
  a.length = ag_v_dist(a.start, a.end, 3);
  ag_v_copy(a.start, capsule->start, 3);
  capsule->length = a.length;
  // Too short a chord gives no direction. The capsule then has only its start and length set.
  if (a.length < AG_SPEC_AXIS_MIN) return 1;
  ag_v_sub(a.end, a.start, a.axis, 3);
  ag_v_scale(1.0 / a.length, a.axis, a.axis, 3);
  ag_v_copy(a.axis, capsule->axis, 3);
  double bmin = 0.0, bmax = 0.0;
  AG_MMBOX box = {&bmin, &bmax};
  const int upper_flag = 1;
  const double upper = AG_SPEC_SIN2_BOUND;
  // Stopping at the bound still leaves the largest value seen.
  ag_bs_spec_sample(bs, nullptr, t0, t1, 1, tan_sin2, &a, AG_SPEC_SIN2_TOL, &box, 1,
                    nullptr, &upper_flag, nullptr, &upper);
  capsule->sin2max = bmax;
  if (ag_bs_spec_sample(bs, nullptr, t0, t1, 1, seg_dist2, &a, AG_SPEC_DIST2_TOL, &box, 0,
                        nullptr, nullptr, nullptr, nullptr) != 0)
    return 1;
  capsule->radius = sqrt(fmax(0.0, bmax));
  return 0;
}

/* ------------------------------------------------------------------------
 * Roots along a curve
 * ------------------------------------------------------------------------ */

namespace {

// What curve_fn needs behind the root finder's plain (t, data) signature. With value null, the
// function is the curve's own first coordinate.
struct CurveFn {
  AG_SPLINE *bs;
  AG_CRV_FN value;
  void *data;
};

double curve_fn(double t, void *data) {
  const CurveFn &f = *static_cast<const CurveFn *>(data);
  if (f.value) return f.value(f.bs, t, f.data);
  double X[AG_BS_MAX_DIM];
  return spec_point(f.bs, t, X, nullptr) == 0 ? X[0] : 0.0;
}

// A zero has no sign here, so a sample that hits a root exactly counts as a sign change and its
// piece is kept.
bool same_sign(double a, double b) { return a != 0.0 && b != 0.0 && (a > 0.0) == (b > 0.0); }

/* The plane's signed distance and the perpendicular's dot product. */
struct PlaneData {
  const double *P, *N;
};

// N is used as given, so the result is a true distance only for a unit normal; its sign and zeros
// do not depend on the length of N.
double pln_dist(AG_SPLINE *bs, double t, void *data) {
  const PlaneData &p = *static_cast<const PlaneData *>(data);
  double X[AG_BS_MAX_DIM];
  if (spec_point(bs, t, X, nullptr) != 0) return 0.0;
  return ag_v_dot_diff(X, p.P, p.N, bs->dim);
}

// Zero where the vector from P to the curve is perpendicular to the tangent. N is not read.
double perp_dot(AG_SPLINE *bs, double t, void *data) {
  const PlaneData &p = *static_cast<const PlaneData *>(data);
  double X[AG_BS_MAX_DIM], D[AG_BS_MAX_DIM];
  if (spec_point(bs, t, X, D) != 0) return 0.0;
  return ag_v_dot_diff(X, p.P, D, bs->dim);
}

}  // namespace

// Cuts [t0, t1] into 5 to 10 equal pieces and looks for at most one root in each, so no more than
// 10 are returned even for a larger max_count. Returns the number written to params, in the order
// of the pieces.
int ag_crv_fn_roots(AG_SPLINE *bs, AG_CRV_FN value, void *data, double t0,
                    double t1, int max_count, double *params) {
  if (!bs || !params || max_count < 1 || (!value && bs->dim > AG_BS_MAX_DIM)) return 0;
  const int pieces = max_count < AG_ROOT_PIECES_MIN
                         ? AG_ROOT_PIECES_MIN
                         : (max_count > AG_ROOT_PIECES_MAX ? AG_ROOT_PIECES_MAX : max_count);
  CurveFn f = {bs, value, data};
  const double h = (t1 - t0) / pieces;
  int found = 0;
  for (int p = 0; p < pieces && found < max_count; p++) {
    double a = t0 + p * h, b = p + 1 == pieces ? t1 : t0 + (p + 1) * h;
    bool root = true;
    // Two halvings look for a sign change at the midpoint as well as the ends, and narrow the
    // bracket to a quarter. For a root at 0.6 in [0, 1], the first step keeps [0.5, 1] and the
    // second [0.5, 0.75]. A piece without a change is dropped.
    for (int halving = 0; halving < 2 && root; halving++) {
      const double m = 0.5 * (a + b);
      const double fa = curve_fn(a, &f), fm = curve_fn(m, &f);
      if (same_sign(fa, fm)) {
        if (same_sign(fm, curve_fn(b, &f)))
          root = false;
        else
          a = m;
      } else {
        b = m;
      }
    }
    if (root) params[found++] = ag_zeroin_wrap(a, b, ag_mach_eps_sqrt, curve_fn, &f);
  }
  return found;
}

int ag_bs_spec_pt_perp(const double *point, AG_SPLINE *bs, double t0, double t1,
                       double *params, int max_count) {
  if (!bs || !point) return 0;
  if (AG_SPEC_FN fn = ag_spec_prop_slot(ag_bs_spec_prop(bs), AG_SPEC_CRV_PERP))
    return reinterpret_cast<AG_SPEC_PERP_FN>(fn)(point, bs, t0, t1, params, max_count);
  PlaneData p = {point, nullptr};
  return ag_crv_fn_roots(bs, perp_dot, &p, t0, t1, max_count, params);
}

int ag_bs_spec_x_pln(const double *point, const double *normal, AG_SPLINE *bs,
                     double *params, int max_count) {
  AG_SPEC_PROP *r = ag_bs_spec_prop(bs);
  if (!r || !point || !normal) return 0;
  if (AG_SPEC_FN fn = ag_spec_prop_slot(r, AG_SPEC_CRV_XPLN))
    return reinterpret_cast<AG_SPEC_XPLN_FN>(fn)(point, normal, bs, params, max_count);
  PlaneData p = {point, normal};
  return ag_crv_fn_roots(bs, pln_dist, &p, *bs->node0->t, *bs->noden->t, max_count, params);
}

// Tells which side of the plane the curve lies on, judged at mid-domain: 1 along the normal,
// otherwise -1. Returns 0 when the curve crosses the plane. A single root at an end is tolerated
// only if end_mode names that end, -1 for the start and 1 for the end.
int ag_bs_spec_x_pln_pts(const double *point, const double *normal,
                         AG_SPLINE *bs, int end_mode) {
  if (!bs || !point || !normal) return 0;
  double roots[AG_SPEC_XPLN_PTS_MAX];
  const int count = ag_bs_spec_x_pln(point, normal, bs, roots, AG_SPEC_XPLN_PTS_MAX);
  if (count > 1) return 0;
  const double t0 = *bs->node0->t, t1 = *bs->noden->t;
  PlaneData p = {point, normal};
  const int side = pln_dist(bs, 0.5 * (t0 + t1), &p) <= 0.0 ? -1 : 1;
  if (count == 0) return side;
  if (fabs(roots[0] - t0) <= AG_SPEC_END_TOL) return end_mode == -1 ? side : 0;
  if (fabs(roots[0] - t1) <= AG_SPEC_END_TOL) return end_mode == 1 ? side : 0;
  return 0;
}

// Rewrites each node's control point with the curve point at that node's knot. If an evaluation
// fails it returns -1, and the nodes before that one keep their new points.
int ag_bs_spec_refresh(AG_SPLINE *bs) {
  if (!bs || !bs->node0 || bs->dim > AG_BS_MAX_DIM) return -1;
  double X[AG_BS_MAX_DIM];
  const int d = bs->dim;
  for (AG_CNODE *x = bs->node0; x; x = x->next) {
    if (!x->Pw || !x->t) continue;
    if (spec_point(bs, *x->t, X, nullptr) != 0) return -1;
    // With rat -1 the coordinates are stored multiplied by the weight: weight 2 and point (3, 4)
    // give (6, 8). The weight itself, at Pw[d], is left as it is.
    const double w = bs->rat == -1 ? x->Pw[d] : 1.0;
    ag_v_scale(w, X, x->Pw, d);
  }
  return 0;
}
