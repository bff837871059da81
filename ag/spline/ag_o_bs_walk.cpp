/* ag_o_bs_walk.cpp: the point slots of AG_SPLINE (point to parameter and
 * point on the spline) and the Bezier-span walk, the class's default
 * visit: every span handed to the application's callback as homogeneous
 * Bezier points of four doubles. */
#include "ag_bez_span.h"
#include "ag_o_bs.h"
#include "ag_ply_dat.h"
#include "ag_work.h"

/* The span walk's points stay on the stack up to this many doubles. */
#define AG_WALK_STACK_DOUBLES 128
/* The four doubles of a point passed to the callback. */
#define AG_WALK_POINT 4

static AG_SPLINE *Bs(AG_OB *ob) { return static_cast<AG_SPLINE *>(ob); }

/* ------------------------------------------------------------------------
 * Point slots
 * ------------------------------------------------------------------------ */

/* A polynomial straight segment: one span of degree 1. */
static bool is_segment(const AG_SPLINE *bs) {
  return bs->rat == 0 && bs->m == 1 && bs->n == 1 && bs->node0 && bs->noden;
}

/* The closed-form parameter of the segment's point closest to X. */
static double segment_param(const AG_SPLINE *bs, const double *X) {
  const int d = bs->dim;
  const double *P0 = bs->node0->Pw, *P1 = bs->noden->Pw;
  const double t0 = *bs->node0->t, t1 = *bs->noden->t;
  double len2 = 0.0, a = 0.0, b = 0.0;
  for (int i = 0; i < d; i++) {
    const double di = P1[i] - P0[i];
    len2 += di * di;
    a += (X[i] - P0[i]) * di;
    b += (P1[i] - X[i]) * di;
  }
  if (len2 == 0.0) return t0;
  a /= len2;
  b /= len2;
  if (a <= 0.0) return t0;
  if (b <= 0.0) return t1;
  return t1 * a + t0 * b;
}

int ag_bs_pt_param(AG_OB *ob, const double *point, double *t) {
  AG_SPLINE *bs = Bs(ob);
  if (!point || !t) return -1;
  if (is_segment(bs)) {
    *t = segment_param(bs, point);
    return 0;
  }
  ag_box(bs);
  return ag_bs_pt_proj(bs, point, t, nullptr) ? 0 : -1;
}

int ag_bs_pt_on(AG_OB *ob, const double *point, double tol, double *t) {
  AG_SPLINE *bs = Bs(ob);
  const AG_MMBOX *box = ag_box(bs);
  if (!box || !point) return -1;
  const int d = bs->dim;
  if (!ag_box_pt_near(box, point, tol * tol, d)) return 0;
  if (is_segment(bs)) {
    const double u = segment_param(bs, point);
    AG_WORK<double, AG_BS_MAX_DIM> P((size_t)d);
    if (!P.ok()) return -1;
    const double s = (u - *bs->node0->t) / (*bs->noden->t - *bs->node0->t);
    ag_v_comb(1.0 - s, bs->node0->Pw, s, bs->noden->Pw, P.p, d);
    if (t) *t = u;
    return ag_v_dist2(P.p, point, d) <= tol * tol ? 1 : 0;
  }
  if (!ag_bs_is_bez(bs)) {
    AG_CNODE *cursor = bs->node;
    AG_SPLINE *bez = nullptr;
    int result = 0;
    AG_CNODE *x = bs->node0;
    for (int i = 0; i < bs->n && result == 0; i++, x = x->next) {
      if (x->t == x->next->t) continue;
      bs->node = x;
      AG_SPLINE *b = ag_bs_bez_span(bs, bez);
      if (!b) {
        result = -1;
        break;
      }
      bez = b;
      const AG_MMBOX *span = ag_box(bez);
      if (!span) {
        result = -1;
        break;
      }
      if (ag_box_pt_near(span, point, tol * tol, d)) result = ag_bs_pt_on(bez, point, tol, t);
    }
    ag_ret_bez(&bez);
    bs->node = cursor;
    return result;
  }
  // One curved Bezier span: the multi-representation record of the span
  // (the spline itself hooked in as its stored form) decides.
  AG_PLY_DAT *rec = ag_ply_dat_new(bs->dim);
  if (!rec) return -1;
  if (bs->rat < 0) rec->hbez = bs;
  else rec->bez = bs;
  int status = 0;
  double u = 0.0;
  const int on = ag_ply_dat_pt_on(rec, point, &u, &status);
  // Unhooked before the record goes: forms it made itself go with it.
  if (rec->bez == bs) rec->bez = nullptr;
  if (rec->hbez == bs) rec->hbez = nullptr;
  ag_ply_dat_free(&rec);
  if (status || !on) return 0;
  if (t) *t = u;
  return 1;
}

/* ------------------------------------------------------------------------
 * The Bezier-span callback
 * ------------------------------------------------------------------------ */

static AG_BEZ_CALLBACK s_bez_callback;

AG_BEZ_CALLBACK ag_set_bez_callback(AG_BEZ_CALLBACK fn) {
  AG_BEZ_CALLBACK previous = s_bez_callback;
  s_bez_callback = fn;
  return previous;
}

int ag_call_bez_callback(int order, double *points) {
  return s_bez_callback ? s_bez_callback(order, points) : -1;
}

/* ------------------------------------------------------------------------
 * The walk
 * ------------------------------------------------------------------------ */

/* True when the list has its m-1 nodes before node0 (with knots) and m+n
 * nodes from node0 on (with knots and points), noden the n-th. */
static bool list_whole(const AG_SPLINE *bs) {
  const AG_CNODE *x = bs->node0;
  for (int i = 0; i < bs->m - 1; i++) {
    if (!x || !x->t) return false;
    x = x->prev;
  }
  if (!x || !x->t) return false;
  x = bs->node0;
  for (int i = 0; i < bs->m + bs->n; i++, x = x->next) {
    if (!x || !x->t || !x->Pw) return false;
    if (i == bs->n && x != bs->noden) return false;
  }
  return true;
}

/* Loads the m+1 points of the span at X as homogeneous four-double
 * points (coordinates beyond three dropped, missing ones zero). */
static void load_points(const AG_SPLINE *bs, const AG_CNODE *X, double **Q) {
  const int dim = bs->dim, c3 = dim < 3 ? dim : 3;
  for (int i = 0; i <= bs->m; i++, X = X->next) {
    double *q = Q[i];
    const double w = bs->rat ? X->Pw[dim] : 1.0;
    const double f = bs->rat == 1 ? w : 1.0;
    for (int c = 0; c < 3; c++) q[c] = c < c3 ? X->Pw[c] * f : 0.0;
    q[3] = w;
  }
}

/* A one-dimensional function y(t) over [t0, t0 + h]: the parameter as
 * the first coordinate.  Polynomial: the Bezier abscissae.  Rational: the
 * span raised by one degree, carrying t.W(t) as the first coordinate. */
static void function_points(const AG_SPLINE *bs, double **Q, double t0, double h) {
  const int m = bs->m;
  if (!bs->rat) {
    for (int i = m; i >= 0; i--) {
      Q[i][1] = Q[i][0];
      Q[i][0] = t0 + i * h / m;
      Q[i][2] = 0.0;
      Q[i][3] = 1.0;
    }
    return;
  }
  // Elevate (Y, W) to degree m+1; s.W(s) has the coefficients i/(m+1)
  // w_(i-1).
  for (int i = m + 1; i >= 0; i--) {
    const double f = (double)i / (m + 1);
    const double *prev = i > 0 ? Q[i - 1] : nullptr, *cur = i <= m ? Q[i] : nullptr;
    const double y = (prev ? f * prev[0] : 0.0) + (cur ? (1.0 - f) * cur[0] : 0.0);
    const double w = (prev ? f * prev[3] : 0.0) + (cur ? (1.0 - f) * cur[3] : 0.0);
    const double sw = prev ? f * prev[3] : 0.0;
    Q[i][0] = t0 * w + h * sw;
    Q[i][1] = y;
    Q[i][2] = 0.0;
    Q[i][3] = w;
  }
}

int ag_bs_visit(AG_OB *ob) {
  AG_SPLINE *bs = Bs(ob);
  if (!s_bez_callback || bs->dim < 1 || bs->m < 1 || bs->n < 1 || !list_whole(bs)) return -1;
  const int m = bs->m, order = m + 1;
  const size_t count = (size_t)(order + 1) * AG_WALK_POINT;
  AG_WORK<double, AG_WALK_STACK_DOUBLES> work(count);
  AG_WORK<double *, AG_WALK_STACK_DOUBLES / AG_WALK_POINT> rows((size_t)order + 1);
  if (!work.ok() || !rows.ok()) return -1;
  for (int i = 0; i <= order; i++) rows[(size_t)i] = work.p + (size_t)i * AG_WALK_POINT;
  int result = 0;
  const AG_CNODE *X = bs->node0;
  for (int span = 0; span < bs->n; span++, X = X->next) {
    if (X->t == X->next->t) continue;
    const double t0 = *X->t, t1 = *X->next->t;
    load_points(bs, X, rows.p);
    ag_span_clamp_right(X, m, rows.p, AG_WALK_POINT, X->next->t, t1);
    ag_span_clamp_left(X, m, rows.p, AG_WALK_POINT, X->t, t0, t1);
    int points = order;
    if (bs->dim == 1) {
      function_points(bs, rows.p, t0, t1 - t0);
      if (bs->rat) points = order + 1;
    }
    if (s_bez_callback(points, work.p) != 0) result = -1;
  }
  return result;
}
