/* ag_o_bs_box.cpp: the geometric slots of AG_SPLINE: the box (control
 * points, special evaluators, and rational Bezier subdivision where
 * homogeneous weights change sign), its update, get and set, and the
 * mirror, scale, matrix and translate transforms. */
#include <math.h>

#include "ag_bs_span.h"
#include "ag_o_bs.h"
#include "ag_work.h"

/* Stack sizes of the work arrays: a point of the matrix transform, the
 * rational Bezier box's control points and its halves. */
#define AG_XFORM_STACK_DIM 10
#define AG_RBOX_STACK_DOUBLES 128
/* Deepest subdivision of the rational Bezier box. */
#define AG_RBOX_MAX_DEPTH 64

static AG_SPLINE *Bs(AG_OB *ob) { return static_cast<AG_SPLINE *>(ob); }
static bool computed(const AG_MMBOX *box) { return box && box->max[0] >= box->min[0]; }

/* A pending box has first corners +inf and -inf: empty, and apart from
 * every box a computation writes (those run from a point's coordinate or
 * are emptied with finite corners). */
static bool pending(const AG_MMBOX *box) { return ag_box_is_pending(box); }

/* ------------------------------------------------------------------------
 * Rational Bezier box
 * ------------------------------------------------------------------------ */

static int s_rbox_depth;

/* Extends [min, max] (started when first) by the point P/w. */
static void grow(const double *P, double w, double *min, double *max, int d, bool first) {
  for (int c = 0; c < d; c++) {
    const double x = P[c] / w;
    if (first || x < min[c]) min[c] = x;
    if (first || x > max[c]) max[c] = x;
  }
}

int ag_bez_rat_box(int d, int rat, int p, const double *pts, double *min, double *max) {
  if (s_rbox_depth > AG_RBOX_MAX_DEPTH) return -2;
  const int w = d + 1;
  if (!rat) {
    for (int i = 0; i <= p; i++) grow(pts + (size_t)i * w, 1.0, min, max, d, i == 0);
    return 0;
  }
  const double w0 = pts[d], wp = pts[(size_t)p * w + d];
  const double s = w0 <= 0.0 ? -1.0 : 1.0;
  if (w0 * wp <= 0.0) return -1;
  grow(pts, w0, min, max, d, true);
  bool all = true;
  for (int i = 1; i <= p; i++) {
    const double *P = pts + (size_t)i * w;
    if (P[d] * s > 0.0)
      grow(P, P[d], min, max, d, false);
    else
      all = false;
  }
  if (all) return 0;
  // De Casteljau at 1/2: the halves share the middle point.
  const size_t count = (size_t)(2 * p + 1) * w;
  AG_WORK<double, AG_RBOX_STACK_DOUBLES> half(count + 2 * (size_t)d);
  if (!half.ok()) return -2;
  double *H = half.p, *lo = half.p + count, *hi = lo + d;
  AG_WORK<double, AG_RBOX_STACK_DOUBLES> tri(((size_t)p + 1) * w);
  if (!tri.ok()) return -2;
  double *T = tri.p;
  for (size_t i = 0; i < ((size_t)p + 1) * w; i++) T[i] = pts[i];
  for (int c = 0; c < w; c++) {
    H[c] = T[c];
    H[(size_t)2 * p * w + c] = T[(size_t)p * w + c];
  }
  for (int r = 1; r <= p; r++) {
    for (int i = 0; i <= p - r; i++)
      for (int c = 0; c < w; c++)
        T[(size_t)i * w + c] = 0.5 * (T[(size_t)i * w + c] + T[(size_t)(i + 1) * w + c]);
    for (int c = 0; c < w; c++) {
      H[(size_t)r * w + c] = T[c];
      H[(size_t)(2 * p - r) * w + c] = T[(size_t)(p - r) * w + c];
    }
  }
  s_rbox_depth++;
  int result = ag_bez_rat_box(d, rat, p, H, min, max);
  if (result == 0) result = ag_bez_rat_box(d, rat, p, H + (size_t)p * w, lo, hi);
  s_rbox_depth--;
  if (result != 0) {
    min[0] = 1.0;
    max[0] = -1.0;
    return result;
  }
  for (int c = 0; c < d; c++) {
    if (lo[c] < min[c]) min[c] = lo[c];
    if (hi[c] > max[c]) max[c] = hi[c];
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * The box slot
 * ------------------------------------------------------------------------ */

/* The rational Bezier box of a one-span homogeneous spline into box: 0, or
 * negative when it cannot be had (the box is then left empty). */
static int one_span_box(AG_SPLINE *bs, AG_MMBOX *box) {
  AG_SPLINE *bez = bs;
  AG_CNODE *cursor = bs->node;
  if (!ag_bs_is_bez(bs)) {
    bs->node = bs->node0;
    bez = ag_bs_bez_span(bs, nullptr);
    bs->node = cursor;
    if (!bez) return -1;
  }
  const int d = bs->dim, p = bs->m, w = d + 1;
  int result = -2;
  AG_WORK<double, AG_RBOX_STACK_DOUBLES> pts(((size_t)p + 1) * w);
  if (pts.ok()) {
    const AG_CNODE *x = bez->node0;
    for (int i = 0; i <= p; i++, x = x->next) ag_v_copy(x->Pw, pts.p + (size_t)i * w, w);
    result = ag_bez_rat_box(d, 1, p, pts.p, box->min, box->max);
  }
  if (bez != bs) ag_ret_bez(&bez);
  if (result != 0) ag_box_empty(box);
  return result;
}

/* The union of the rational Bezier boxes of every non-empty span: 0, or -1
 * when a span has none. */
static int span_boxes(AG_SPLINE *bs, AG_MMBOX *box) {
  AG_MMBOX *span = ag_box_cache_get(bs->dim);
  if (!span) return -1;
  AG_CNODE *cursor = bs->node;
  int result = 0, first = 1;
  AG_SPLINE *bez = nullptr;
  for (AG_CNODE *x = bs->node0; x != bs->noden && result == 0; x = x->next) {
    if (x->t == x->next->t) continue;
    bs->node = x;
    AG_SPLINE *b = ag_bs_bez_span(bs, bez);
    if (!b) {
      result = -1;
      break;
    }
    bez = b;
    ag_box_empty(span);
    b->node = b->node0;
    if (one_span_box(b, span) != 0) {
      result = -1;
      break;
    }
    if (first)
      ag_box_copy(span, box, bs->dim);
    else
      ag_box_union(box, span, box, bs->dim);
    first = 0;
  }
  bs->node = cursor;
  ag_ret_bez(&bez);
  ag_box_cache_ret(&span, bs->dim);
  if (result != 0) ag_box_empty(box);
  return result;
}

/* The box of a multi-span homogeneous spline with a weight of 0 or less at
 * node X: the union of the boxes of the pieces before and after a split
 * knot; span by span when no split is to be had. */
static AG_MMBOX *split_box(AG_SPLINE *bs, AG_CNODE *X) {
  /* The split inserts knots, and each insertion refreshes the box of the
   * piece it edits, which may come back here: inside a split the pieces
   * take the span-by-span box, so the recursion stops at one level. */
  static thread_local int depth = 0;
  AG_MMBOX *box = bs->box;
  if (depth > 0) return span_boxes(bs, box) == 0 ? box : nullptr;
  const double t0 = *bs->node0->t, t1 = *bs->noden->t;
  const double t = *X->t > t0 && *X->t < t1 ? *X->t : *bs->node0->next->t;
  AG_SPLINE *rest = ag_bs_copy(bs, nullptr, nullptr);
  depth++;
  AG_OB *before = rest ? ag_pob1_split(rest, t) : nullptr;
  depth--;
  if (!before || before == rest) {
    ag_db_bs(&rest);
    return span_boxes(bs, box) == 0 ? box : nullptr;
  }
  AG_MMBOX *a = ag_box(before), *b = ag_box(rest);
  AG_MMBOX *result = nullptr;
  if (a && b) {
    ag_box_union(a, b, box, bs->dim);
    result = box;
  } else {
    ag_box_empty(box);
  }
  ag_ob_delete(&before);
  ag_db_bs(&rest);
  return result;
}

/* The box of the m+n control points from node0, homogeneous ones divided
 * by their weights; the corners of the first point start it.  Written as
 * plain comparisons: edits of long splines recompute it often. */
template <bool Homogeneous>
static void point_box(const AG_SPLINE *bs, AG_MMBOX *box);

/* The plain box of D coordinates, the running corners kept in registers
 * (stores to the box could otherwise alias the points and the nodes, so
 * each point would wait for the corners' stores before loading). */
template <int D>
static void point_box_dim(const AG_SPLINE *bs, AG_MMBOX *box) {
  const int count = bs->m + bs->n;
  const AG_CNODE *x = bs->node0;
  double lo[D], hi[D];
  for (int c = 0; c < D; c++) lo[c] = hi[c] = x->Pw[c];
  x = x->next;
  for (int i = 1; i < count && x; i++, x = x->next) {
    const double *P = x->Pw;
    for (int c = 0; c < D; c++) {
      const double v = P[c];
      lo[c] = v < lo[c] ? v : lo[c];
      hi[c] = v > hi[c] ? v : hi[c];
    }
  }
  for (int c = 0; c < D; c++) {
    box->min[c] = lo[c];
    box->max[c] = hi[c];
  }
}

template <bool Homogeneous>
static void point_box(const AG_SPLINE *bs, AG_MMBOX *box) {
  const int d = bs->dim, count = bs->m + bs->n;
  if (!Homogeneous && d == 3) return point_box_dim<3>(bs, box);
  if (!Homogeneous && d == 2) return point_box_dim<2>(bs, box);
  double *lo = box->min, *hi = box->max;
  const AG_CNODE *x = bs->node0;
  for (int c = 0; c < d; c++) lo[c] = hi[c] = Homogeneous ? x->Pw[c] / x->Pw[d] : x->Pw[c];
  x = x->next;
  for (int i = 1; i < count && x; i++, x = x->next) {
    const double *P = x->Pw;
    for (int c = 0; c < d; c++) {
      const double v = Homogeneous ? P[c] / P[d] : P[c];
      lo[c] = v < lo[c] ? v : lo[c];
      hi[c] = v > hi[c] ? v : hi[c];
    }
  }
}

/* Computes a pending box: the control-point box (the property list was
 * dealt with when the box was left pending, so it is not touched). */
static void settle(AG_SPLINE *bs) {
  AG_MMBOX *box = bs->box;
  if (bs->dim < 1 || bs->m + bs->n < 1 || !bs->node0 || !bs->node0->Pw) {
    ag_box_empty(box);
    return;
  }
  if (bs->rat == -1)
    point_box<true>(bs, box);
  else
    point_box<false>(bs, box);
}

AG_MMBOX *ag_bs_box(AG_SPLINE *bs) {
  if (!bs) return nullptr;
  if (pending(bs->box)) settle(bs);
  return bs->box;
}

void ag_bs_box_defer(AG_SPLINE *bs) {
  if (!bs || !bs->box || !bs->box->min || !bs->box->max) return;
  bs->box->min[0] = HUGE_VAL;
  bs->box->max[0] = -HUGE_VAL;
}

int ag_bs_box_pending(const AG_SPLINE *bs) { return bs && pending(bs->box) ? 1 : 0; }

AG_MMBOX *ag_bs_box_calc(AG_OB *ob) {
  AG_SPLINE *bs = Bs(ob);
  const int d = bs->dim;
  if (d < 1) return nullptr;
  if (!bs->box && !(bs->box = ag_bld_mmbox(d))) return nullptr;
  AG_MMBOX *box = bs->box;
  if (pending(box)) settle(bs);
  if (computed(box)) return box;
  ag_bs_span_boxes_drop(bs);
  if (bs->ctype == AG_POWER || bs->ctype == AG_POWER01 || bs->ctype == AG_POWER_STD) return nullptr;
  if (!bs->node0 || !bs->noden) return nullptr;
  if (ag_bs_has_eval(bs)) {
    ag_bs_box_spec(bs, 0, box);
    return box;
  }
  if (bs->rat == -1) {
    for (AG_CNODE *x = bs->node0; x; x = x->next) {
      if (x->Pw && x->Pw[d] <= 0.0) {
        if (bs->n > 1) return split_box(bs, x);
        one_span_box(bs, box);
        return box;
      }
    }
  }
  if (bs->rat == -1)
    point_box<true>(bs, box);
  else
    point_box<false>(bs, box);
  if (bs->prop) ag_prop_free_all(&bs->prop);
  return box;
}

int ag_bs_box_update(AG_OB *ob) {
  AG_SPLINE *bs = Bs(ob);
  if (bs->prop) ag_prop_free_all(&bs->prop);
  if (bs->box) ag_box_empty(bs->box);
  ag_box(bs);
  return 0;
}

int ag_bs_box_get(AG_OB *ob, double *min, double *max) {
  const AG_MMBOX *box = ag_box(ob);
  if (!box) return -1;
  const int d = Bs(ob)->dim;
  if (min) ag_v_copy(box->min, min, d);
  if (max) ag_v_copy(box->max, max, d);
  return 0;
}

int ag_bs_box_set(AG_OB *ob, const double *min, const double *max) {
  AG_SPLINE *bs = Bs(ob);
  if (!bs->box && !(bs->box = ag_bld_mmbox(bs->dim))) return -1;
  ag_bs_span_boxes_drop(bs);
  if (min) ag_v_copy(min, bs->box->min, bs->dim);
  if (max) ag_v_copy(max, bs->box->max, bs->dim);
  return 0;
}

/* ------------------------------------------------------------------------
 * Transforms
 * ------------------------------------------------------------------------ */

/* The checks every transform makes first, after dropping the property
 * list: 0, or -1 for a spline without dimension, points, or a point. */
static int transform_ready(AG_SPLINE *bs) {
  if (bs->prop) ag_prop_free_all(&bs->prop);
  ag_bs_span_boxes_drop(bs);
  if (bs->dim < 1 || bs->m + bs->n < 1 || !bs->node0) return -1;
  const AG_CNODE *x = bs->node0;
  for (int i = 0; i < bs->m + bs->n; i++, x = x->next)
    if (!x || !x->Pw) return -1;
  return 0;
}

int ag_bs_mirror(AG_OB *ob, const double *p, const double *u) {
  AG_SPLINE *bs = Bs(ob);
  if (transform_ready(bs) != 0) return -1;
  const int dim = bs->dim;
  const double pu = ag_v_dot(p, u, dim);
  AG_CNODE *x = bs->node0;
  for (int i = 0; i < bs->m + bs->n; i++, x = x->next) {
    double *P = x->Pw;
    const double d = bs->rat == -1 ? pu * P[dim] - ag_v_dot(P, u, dim) : ag_v_dot_diff(p, P, u, dim);
    ag_v_inc_s(2.0 * d, u, P, dim);
  }
  ag_bs_span_index_drop(bs);
  ag_bs_pts_check(bs);  // the points moved in place
  ag_box_update(bs);
  return 0;
}

int ag_bs_scale(AG_OB *ob, const double *c, double s) {
  AG_SPLINE *bs = Bs(ob);
  if (transform_ready(bs) != 0) return -1;
  const int dim = bs->dim;
  AG_CNODE *x = bs->node0;
  for (int i = 0; i < bs->m + bs->n; i++, x = x->next) {
    double *P = x->Pw;
    const double w = bs->rat == -1 ? P[dim] : 1.0;
    for (int k = 0; k < dim; k++) P[k] = s * (P[k] - w * c[k]) + w * c[k];
  }
  if (computed(bs->box)) {
    ag_box_scale(bs->box, c, s, dim);
    for (int k = 0; k < dim; k++)
      if (bs->box->min[k] > bs->box->max[k]) {
        const double t = bs->box->min[k];
        bs->box->min[k] = bs->box->max[k];
        bs->box->max[k] = t;
      }
  }
  return 0;
}

int ag_bs_translate(AG_OB *ob, const double *v) {
  AG_SPLINE *bs = Bs(ob);
  if (transform_ready(bs) != 0) return -1;
  const int dim = bs->dim;
  AG_CNODE *x = bs->node0;
  for (int i = 0; i < bs->m + bs->n; i++, x = x->next)
    ag_v_inc_s(bs->rat == -1 ? x->Pw[dim] : 1.0, v, x->Pw, dim);
  if (computed(bs->box)) ag_box_translate(bs->box, v, dim);
  return 0;
}

int ag_bs_matrix(AG_OB *ob, double **rows) {
  AG_SPLINE *bs = Bs(ob);
  if (transform_ready(bs) != 0) return -1;
  const int dim = bs->dim;
  AG_WORK<double, AG_XFORM_STACK_DIM> work((size_t)dim + 1);
  if (!work.ok()) return -1;
  double *v = work.p;
  const double *last = rows[dim];
  if (!bs->rat) {
    bool affine = true;
    for (int k = 0; k < dim; k++)
      if (last[k] != 0.0) affine = false;
    if (affine) {
      const double q = last[dim];
      if (q == 0.0) return -1;
      AG_CNODE *x = bs->node0;
      for (int i = 0; i < bs->m + bs->n; i++, x = x->next) {
        ag_m_affine_pt(rows, x->Pw, v, dim, dim);
        if (q != 1.0) ag_v_scale(1.0 / q, v, v, dim);
        ag_v_copy(v, x->Pw, dim);
      }
      ag_bs_span_index_drop(bs);
      ag_bs_pts_check(bs);  // the points moved in place
      ag_box_update(bs);
      return 0;
    }
    if (ag_bs_make_rational(bs) != 0) return -1;
  }
  const bool was_nonhomog = bs->rat == 1;
  ag_bs_to_homog(bs);
  bool positive = true;
  AG_CNODE *x = bs->node0;
  for (int i = 0; i < bs->m + bs->n; i++, x = x->next) {
    ag_m_vec(rows, x->Pw, v, dim + 1, dim + 1);
    ag_v_copy(v, x->Pw, dim + 1);
    if (v[dim] <= 0.0) positive = false;
  }
  if (was_nonhomog && positive) {
    // The notification of the switch recomputes the box.
    ag_bs_to_nonhomog(bs);
    return 0;
  }
  ag_bs_span_index_drop(bs);
  ag_bs_pts_check(bs);  // the points moved in place
  ag_box_update(bs);
  return 0;
}
