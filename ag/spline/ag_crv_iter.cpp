/* ag_crv_iter.cpp: iteration drivers that move curve parameters for
 * caller callbacks (closest points, circles and lines tangent to curves).
 * The callbacks own the geometry; the drivers keep each parameter on its
 * curve span by span, bracket roots and damp steps that do worse.  They
 * never evaluate a curve themselves. */
#include <math.h>

#include "ag/ag.h"
#include "ag_work.h"

/* A parameter on a spline, or on the current piece of a composite curve
 * (crv non-null), with its span and where it sits in the span. */
struct ITER_PARAM {
  AG_CURVE *crv;
  AG_SPLINE *bs;
  AG_CNODE *node; /* span start: its knot differs from the next node's */
  double t;
  int mark; /* -1 at the span start, 1 at its end, 0 inside */
  int cont; /* above 0: may wrap a closed spline or change pieces */
};

static double span_a(const ITER_PARAM *p) { return *p->node->t; }
static double span_b(const ITER_PARAM *p) { return *p->node->next->t; }

static void set_mark(ITER_PARAM *p) {
  if (p->t - span_a(p) <= AG_CRV_T_TOL)
    p->mark = -1;
  else if (span_b(p) - p->t <= AG_CRV_T_TOL)
    p->mark = 1;
  else
    p->mark = 0;
}

/* Puts the cursor on a non-empty span holding t. */
static void settle_span(ITER_PARAM *p) {
  AG_SPLINE *bs = p->bs;
  AG_CNODE *x = bs->node ? bs->node : bs->node0;
  while (x != bs->noden && x->next && *x->next->t <= *x->t) x = x->next;
  if (x == bs->noden) {
    x = bs->noden->prev;
    while (x != bs->node0 && *x->t >= *bs->noden->t) x = x->prev;
  }
  p->node = bs->node = x;
}

/* Places t on the spline (on the curve's piece holding it): outside the
 * domain it goes to the nearer end, marked there. */
static void locate(ITER_PARAM *p) {
  if (p->crv) {
    ag_crv_find_bs(p->t, p->crv);
    p->bs = p->crv->bs;
  }
  AG_SPLINE *bs = p->bs;
  const double t0 = *bs->node0->t, t1 = *bs->noden->t;
  if (p->t > t1) p->t = t1;
  if (p->t < t0) p->t = t0;
  ag_bs_find_node(p->t, bs);
  settle_span(p);
  set_mark(p);
}

/* The next (dir 1) or previous (dir -1) non-empty span of the piece; null
 * at the piece's end. */
static AG_CNODE *neighbour_span(const AG_SPLINE *bs, AG_CNODE *node, int dir) {
  if (dir > 0) {
    AG_CNODE *x = node->next;
    while (x != bs->noden && *x->next->t <= *x->t) x = x->next;
    return x == bs->noden ? nullptr : x;
  }
  if (node == bs->node0 || *node->t <= *bs->node0->t) return nullptr;
  AG_CNODE *y = node->prev;
  while (y != bs->node0 && *y->t >= *node->t) y = y->prev;
  return *y->t < *node->t ? y : nullptr;
}

/* The last (dir -1) or first (dir 1) non-empty span of bs. */
static AG_CNODE *end_span(const AG_SPLINE *bs, int dir) {
  AG_CNODE *x = dir > 0 ? bs->node0 : bs->noden->prev;
  if (dir > 0) {
    while (x != bs->noden && *x->next->t <= *x->t) x = x->next;
  } else {
    while (x != bs->node0 && *x->t >= *bs->noden->t) x = x->prev;
  }
  return x;
}

/* Moves p from the end of its span in direction dir into the
 * neighbouring span, the neighbouring piece of its curve or, around a
 * closed spline, to the other end; p then sits at the end it shares with
 * the span it left.  1 moved (2 around a seam, where the value jumps); 0
 * at the end of an open spline or without continuation. */
static int cross(ITER_PARAM *p, int dir) {
  AG_CNODE *x = neighbour_span(p->bs, p->node, dir);
  int code = 1;
  if (!x) {
    if (p->cont <= 0) return 0;
    AG_SPLINE *bs = p->bs;
    if (p->crv) {
      AG_SPLINE *last = p->crv->bs0->prev;
      const int seam = dir > 0 ? bs == last : bs == p->crv->bs0;
      if (seam && (p->crv->form < 1 || p->crv->nbs < 1)) return 0;
      if (seam && p->crv->nbs == 1 && bs->form < 1) return 0;
      bs = dir > 0 ? bs->next : bs->prev;
      p->crv->bs = bs;
      code = seam ? 2 : 1;
    } else {
      if (bs->form < 1) return 0;
      code = 2;
    }
    p->bs = bs;
    x = end_span(bs, dir);
    if (code == 2 || p->crv) p->t = dir > 0 ? *bs->node0->t : *bs->noden->t;
  }
  p->node = p->bs->node = x;
  p->mark = -dir;
  return code;
}

/* ------------------------------------------------------------------------
 * One parameter
 * ------------------------------------------------------------------------ */
int ag_crv_iter_solve(AG_CURVE *crv, int cont, double *t, AG_ITER_STEP_FN step,
                      AG_ITER_MEASURE_FN measure, void *data, int maxit, int further) {
  if (!crv || !crv->bs0 || !t || !step || !measure) return -1;
  int status = 0;
  ITER_PARAM p = {crv, crv->bs ? crv->bs : crv->bs0, nullptr, *t, 0, cont};
  locate(&p);
  double e = measure(p.bs, p.t, data, &status);
  if (status) return -1;
  const AG_SPLINE *start_bs = p.bs;
  const AG_CNODE *start_node = p.node;
  double lo = 0.0, hi = 0.0;
  int have_lo = 0, have_hi = 0;
  int last_dir = 0, restarts = 1, budget = further + 1;
  for (int it = 0; it < maxit; it++) {
    double tn = step(p.bs, p.t, data, &status);
    if (status) return -1;
    const int dir = tn > p.t ? 1 : (tn < p.t ? -1 : 0);
    if (dir > 0 && (!have_lo || p.t > lo)) lo = p.t, have_lo = 1;
    if (dir < 0 && (!have_hi || p.t < hi)) hi = p.t, have_hi = 1;
    if (have_lo && have_hi && (tn < lo || tn > hi)) tn = 0.5 * (lo + hi);
    ITER_PARAM q = p;
    if (tn > span_b(&p) || tn < span_a(&p)) {
      const int side = tn > span_b(&p) ? 1 : -1;
      if (p.mark == side) {
        const int code = cross(&p, side);
        if (!code) break;
        if (code == 2) have_lo = have_hi = 0;  // values jump at a seam
        // Restart the count while the walk keeps its direction onto new
        // spans; a walk that turns, or comes back to where it began,
        // restarts no more (a closed curve would otherwise loop forever).
        const int home = p.bs == start_bs && p.node == start_node;
        if (last_dir == -side || home) restarts = 0;
        if (restarts && last_dir == side) it = -1;
        last_dir = side;
        e = measure(p.bs, p.t, data, &status);
        if (status) return -1;
        continue;
      }
      q.t = side > 0 ? span_b(&p) : span_a(&p);
      q.mark = side;
    } else {
      q.t = tn;
      set_mark(&q);
    }
    const double en = measure(q.bs, q.t, data, &status);
    if (status) return -1;
    if (dir) last_dir = dir;
    if (e < 1.0) {
      if (en > e) break;
      p = q;
      e = en;
      if (--budget <= 0) break;
    } else {
      p = q;
      e = en;
    }
  }
  *t = p.t;
  crv->bs = p.bs;
  p.bs->node = p.node;
  return e <= 1.0 ? 0 : 1;
}

/* ------------------------------------------------------------------------
 * Several parameters
 * ------------------------------------------------------------------------ */
/* The i-th parameter of the context: splines first, then curves. */
static ITER_PARAM param_of(const AG_MCS_CTX *ctx, int i) {
  ITER_PARAM p = {nullptr, nullptr, nullptr, 0.0, 0, 0};
  if (i < ctx->ns) {
    p.bs = ctx->bs[i];
    p.t = ctx->t_bs[i];
    p.cont = ctx->cont_bs ? ctx->cont_bs[i] : 0;
  } else {
    const int k = i - ctx->ns;
    p.crv = ctx->crv[k];
    p.bs = p.crv->bs ? p.crv->bs : p.crv->bs0;
    p.t = ctx->t_crv[k];
    p.cont = ctx->cont_crv ? ctx->cont_crv[k] : 0;
  }
  return p;
}

static double *value_slot(AG_MCS_CTX *ctx, int i) {
  return i < ctx->ns ? &ctx->t_bs[i] : &ctx->t_crv[i - ctx->ns];
}

static double target_of(const AG_MCS_CTX *ctx, int i) {
  return i < ctx->ns ? ctx->tt_bs[i] : ctx->tt_crv[i - ctx->ns];
}

/* Moves p to v by the span rule: a parameter leaving its span from that
 * end enters the neighbouring span (or wraps, or changes pieces), else it
 * stops at the span end. */
static void move_param(ITER_PARAM *p, double v) {
  for (int guard = 0; guard < 2; guard++) {
    const double a = span_a(p), b = span_b(p);
    if (v >= a && v <= b) {
      p->t = v;
      set_mark(p);
      return;
    }
    const int side = v > b ? 1 : -1;
    if (p->mark != side || guard) {
      p->t = side > 0 ? b : a;
      p->mark = side;
      return;
    }
    const double before = p->t;
    const int code = cross(p, side);
    if (!code) return;
    if (code == 2) v = p->t + (v - before);  // same step beyond the seam
  }
}

int ag_multi_crv_solve(AG_MCS_CTX *ctx) {
  if (!ctx || ctx->ns < 0 || ctx->nc < 0 || !ctx->step || !ctx->resid) return -1;
  const int n = ctx->ns + ctx->nc;
  AG_WORK<ITER_PARAM, 8> cur((size_t)(n > 0 ? n : 1)), saved((size_t)(n > 0 ? n : 1));
  if (!cur.ok() || !saved.ok()) return -1;
  ctx->status = 0;
  for (int i = 0; i < n; i++) {
    cur[i] = param_of(ctx, i);
    if (!cur[i].bs) return -1;
    locate(&cur[i]);
    *value_slot(ctx, i) = cur[i].t;
  }
  ctx->resid(ctx);
  if (ctx->status) return -1;
  double ref = ctx->err, last = ctx->err;
  int further = ctx->further;
  for (int it = 0; it < ctx->maxit && further >= 0; it++) {
    ctx->step(ctx);
    if (ctx->status) return -1;
    double lambda = 1.0;
    for (int i = 0; i < n; i++) {
      const double d = target_of(ctx, i) - cur[i].t;
      const double a = span_a(&cur[i]), b = span_b(&cur[i]), room = 0.001 * (b - a);
      if (d > 0.0 && cur[i].t + d > b) lambda = fmin(lambda, (b - cur[i].t + room) / d);
      if (d < 0.0 && cur[i].t + d < a) lambda = fmin(lambda, (a - cur[i].t - room) / d);
    }
    for (int i = 0; i < n; i++) saved[i] = cur[i];
    for (;;) {
      for (int i = 0; i < n; i++) {
        move_param(&cur[i], saved[i].t + lambda * (target_of(ctx, i) - saved[i].t));
        *value_slot(ctx, i) = cur[i].t;
      }
      ctx->resid(ctx);
      if (ctx->status) return -1;
      last = ctx->err;
      if (ref < 1.0 && --further < 0) break;
      if (last < ref || lambda <= 0.1) break;
      for (int i = 0; i < n; i++) {
        cur[i] = saved[i];
        cur[i].bs->node = cur[i].node;
        if (cur[i].crv) cur[i].crv->bs = cur[i].bs;
      }
      lambda *= 0.5;
    }
    if (last < ref) ref = last;
  }
  return fabs(last) <= 1.0 ? 0 : 1;
}
