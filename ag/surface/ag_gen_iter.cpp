/* ag_gen_iter.cpp: the damped Newton driver over parameters on splines,
 * curves and surfaces.  Steps stay span-local: a proposal is cut to end
 * just past its span, and a parameter crosses into the next span only on
 * the trial after it came to rest on the span's end.  The contact-sphere
 * problem that uses the driver is in ag_srf_iter.cpp. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_iter.h"

namespace {

/* One parameter's object and direction: the span cursor it moves. */
enum ParamKind { PARAM_BS, PARAM_CRV, PARAM_SRF_U, PARAM_SRF_V };

struct ParamRef {
  ParamKind kind;
  AG_SPLINE *bs;   /* PARAM_BS, and the current piece of PARAM_CRV */
  AG_CURVE *crv;
  AG_SURFACE *srf;
};

/* The node starting the span after the one at x (the last node of the
 * next run of equal knots). */
AG_CNODE *next_span_node(AG_CNODE *x) {
  AG_CNODE *y = x->next;
  while (y->next && *y->next->t == *y->t) y = y->next;
  return y;
}

/* The node starting the span before the one at x. */
AG_CNODE *prev_span_node(AG_CNODE *x) {
  AG_CNODE *z = x;
  while (z->prev && *z->prev->t == *z->t) z = z->prev;
  return z->prev ? z->prev : x;
}

AG_SPLINE *ref_spline(const ParamRef &r) { return r.kind == PARAM_CRV ? r.crv->bs : r.bs; }

bool bounds(const ParamRef &r, double *lo, double *hi) {
  if (r.kind == PARAM_BS || r.kind == PARAM_CRV) {
    const AG_SPLINE *bs = ref_spline(r);
    if (!bs || !bs->node || !bs->node->next) return false;
    *lo = *bs->node->t;
    *hi = *bs->node->next->t;
    return true;
  }
  const AG_SNODE *n = r.srf->node;
  if (!n) return false;
  if (r.kind == PARAM_SRF_U) {
    if (!n->unext) return false;
    *lo = *n->u;
    *hi = *n->unext->u;
  } else {
    if (!n->vnext) return false;
    *lo = *n->v;
    *hi = *n->vnext->v;
  }
  return true;
}

/* The first and the last piece of a curve's ring. */
AG_SPLINE *last_piece(const AG_CURVE *crv) {
  return crv->nbs > 1 && crv->bs0->prev ? crv->bs0->prev : crv->bs0;
}

bool spline_last_span(const AG_SPLINE *bs) { return *bs->node->next->t >= *bs->noden->t; }
bool spline_first_span(const AG_SPLINE *bs) { return *bs->node->t <= *bs->node0->t; }

bool is_last(const ParamRef &r) {
  switch (r.kind) {
    case PARAM_BS: return spline_last_span(r.bs);
    case PARAM_CRV: return r.crv->bs == last_piece(r.crv) && spline_last_span(r.crv->bs);
    case PARAM_SRF_U: return *r.srf->node->unext->u >= *r.srf->noden->u;
    case PARAM_SRF_V: return *r.srf->node->vnext->v >= *r.srf->noden->v;
  }
  return true;
}

bool is_first(const ParamRef &r) {
  switch (r.kind) {
    case PARAM_BS: return spline_first_span(r.bs);
    case PARAM_CRV: return r.crv->bs == r.crv->bs0 && spline_first_span(r.crv->bs);
    case PARAM_SRF_U: return *r.srf->node->u <= *r.srf->node0->u;
    case PARAM_SRF_V: return *r.srf->node->v <= *r.srf->node0->v;
  }
  return true;
}

/* Moves the cursor one span forward (back); a curve passes to its next
 * (previous) piece when the current one is used up. */
void to_next(const ParamRef &r) {
  switch (r.kind) {
    case PARAM_BS: r.bs->node = next_span_node(r.bs->node); break;
    case PARAM_CRV:
      if (spline_last_span(r.crv->bs)) {
        r.crv->bs = r.crv->bs->next;
        r.crv->bs->node = r.crv->bs->node0;
      } else {
        r.crv->bs->node = next_span_node(r.crv->bs->node);
      }
      break;
    case PARAM_SRF_U: {
      AG_SNODE *n = r.srf->node->unext;
      while (n->unext && *n->unext->u == *n->u) n = n->unext;
      r.srf->node = n;
      break;
    }
    case PARAM_SRF_V: {
      AG_SNODE *n = r.srf->node->vnext;
      while (n->vnext && *n->vnext->v == *n->v) n = n->vnext;
      r.srf->node = n;
      break;
    }
  }
}

/* The start node of the last span of a spline. */
AG_CNODE *last_span_node(const AG_SPLINE *bs) { return prev_span_node(bs->noden); }

void to_prev(const ParamRef &r) {
  switch (r.kind) {
    case PARAM_BS: r.bs->node = prev_span_node(r.bs->node); break;
    case PARAM_CRV:
      if (spline_first_span(r.crv->bs)) {
        r.crv->bs = r.crv->bs->prev;
        r.crv->bs->node = last_span_node(r.crv->bs);
      } else {
        r.crv->bs->node = prev_span_node(r.crv->bs->node);
      }
      break;
    case PARAM_SRF_U: {
      AG_SNODE *n = r.srf->node;
      while (n->uprev && *n->uprev->u == *n->u) n = n->uprev;
      if (n->uprev) r.srf->node = n->uprev;
      break;
    }
    case PARAM_SRF_V: {
      AG_SNODE *n = r.srf->node;
      while (n->vprev && *n->vprev->v == *n->v) n = n->vprev;
      if (n->vprev) r.srf->node = n->vprev;
      break;
    }
  }
}

/* Wraps the cursor to the first (last) span of a closed object. */
void to_first(const ParamRef &r) {
  switch (r.kind) {
    case PARAM_BS: r.bs->node = r.bs->node0; break;
    case PARAM_CRV:
      r.crv->bs = r.crv->bs0;
      r.crv->bs->node = r.crv->bs->node0;
      break;
    case PARAM_SRF_U: {
      AG_SNODE *n = r.srf->node;
      const double u0 = *r.srf->node0->u;
      while (n->uprev && *n->u > u0) n = n->uprev;
      r.srf->node = n;
      break;
    }
    case PARAM_SRF_V: {
      AG_SNODE *n = r.srf->node;
      const double v0 = *r.srf->node0->v;
      while (n->vprev && *n->v > v0) n = n->vprev;
      r.srf->node = n;
      break;
    }
  }
}

void to_last(const ParamRef &r) {
  switch (r.kind) {
    case PARAM_BS: r.bs->node = last_span_node(r.bs); break;
    case PARAM_CRV:
      r.crv->bs = last_piece(r.crv);
      r.crv->bs->node = last_span_node(r.crv->bs);
      break;
    case PARAM_SRF_U: {
      AG_SNODE *n = r.srf->node;
      const double un = *r.srf->noden->u;
      while (n->unext && n->unext->unext && *n->unext->u < un) n = n->unext;
      r.srf->node = n;
      break;
    }
    case PARAM_SRF_V: {
      AG_SNODE *n = r.srf->node;
      const double vn = *r.srf->noden->v;
      while (n->vnext && n->vnext->vnext && *n->vnext->v < vn) n = n->vnext;
      r.srf->node = n;
      break;
    }
  }
}

/* The move of one parameter (see ag_gen_iter_step_bs). */
void step_param(const ParamRef &r, double f, double *x, double p, int *side, int closed) {
  double lo, hi;
  if (!bounds(r, &lo, &hi)) return;
  const double e = AG_ITER_END_TOL;
  if (p > hi) {
    if (*side != 1) {
      const double xn = *x + f * (p - *x);
      if (xn <= hi - e) {
        *x = xn;
        *side = 0;
      } else {
        *x = hi;
        *side = 1;
      }
    } else if (!is_last(r)) {
      to_next(r);
      if (bounds(r, &lo, &hi)) *x = lo;
      *side = -1;
    } else if (closed) {
      to_first(r);
      if (bounds(r, &lo, &hi)) *x = lo;
      *side = -1;
    } else {
      *x = hi;
    }
  } else if (p >= lo) {
    *x += f * (p - *x);
  } else {
    if (*side != -1) {
      const double xn = *x + f * (p - *x);
      if (xn >= lo + e) {
        *x = xn;
        *side = 0;
      } else {
        *x = lo;
        *side = -1;
      }
    } else if (!is_first(r)) {
      to_prev(r);
      if (bounds(r, &lo, &hi)) *x = hi;
      *side = 1;
    } else if (closed) {
      to_last(r);
      if (bounds(r, &lo, &hi)) *x = hi;
      *side = 1;
    } else {
      *x = lo;
    }
  }
}

/* Classifies x within [lo, hi] of the located span (see
 * ag_gen_iter_locate_crv). */
void classify(double *x, double first, double last, double lo, double hi, int *side) {
  const double e = AG_ITER_END_TOL;
  if (*x > last) {
    *x = last;
    *side = 1;
  } else if (*x < first) {
    *x = first;
    *side = -1;
  } else if (*x - lo <= e) {
    *side = -1;
  } else if (*x <= hi - e) {
    *side = 0;
  } else {
    *side = 1;
  }
}

int closed_flag(const int *flags, int i) { return flags ? flags[i] : 0; }

/* Everything a trial may change and a rejected trial puts back: the
 * parameters, their side flags and the span cursors. */
struct IterState {
  double *x;       /* n parameters in driver order */
  int *side;       /* n side flags */
  AG_CNODE **bs_node;
  AG_SPLINE **crv_bs;
  AG_CNODE **crv_node;
  AG_SNODE **srf_node;
};

/* The driver's order of parameters: splines, curves, then u and v of each
 * surface (the side flags: splines, curves, every u, then every v). */
int param_count(const AG_ITER_CTX *c) { return c->nbs + c->ncrv + 2 * c->nsrf; }

void save_state(const AG_ITER_CTX *c, const int *sides, IterState *s) {
  int k = 0;
  for (int i = 0; i < c->nbs; i++, k++) {
    s->x[k] = c->bs_t[i];
    s->bs_node[i] = c->bs[i]->node;
  }
  for (int i = 0; i < c->ncrv; i++, k++) {
    s->x[k] = c->crv_t[i];
    s->crv_bs[i] = c->crv[i]->bs;
    s->crv_node[i] = c->crv[i]->bs ? c->crv[i]->bs->node : nullptr;
  }
  for (int i = 0; i < c->nsrf; i++, k += 2) {
    s->x[k] = c->srf_u[i];
    s->x[k + 1] = c->srf_v[i];
    s->srf_node[i] = c->srf[i]->node;
  }
  for (int i = 0; i < k; i++) s->side[i] = sides[i];
}

void restore_state(AG_ITER_CTX *c, int *sides, const IterState *s) {
  int k = 0;
  for (int i = 0; i < c->nbs; i++, k++) {
    c->bs_t[i] = s->x[k];
    c->bs[i]->node = s->bs_node[i];
  }
  for (int i = 0; i < c->ncrv; i++, k++) {
    c->crv_t[i] = s->x[k];
    c->crv[i]->bs = s->crv_bs[i];
    if (s->crv_bs[i]) s->crv_bs[i]->node = s->crv_node[i];
  }
  for (int i = 0; i < c->nsrf; i++, k += 2) {
    c->srf_u[i] = s->x[k];
    c->srf_v[i] = s->x[k + 1];
    c->srf[i]->node = s->srf_node[i];
  }
  for (int i = 0; i < k; i++) sides[i] = s->side[i];
}

void move_all(AG_ITER_CTX *c, double f, int *sides) {
  int *crv_sides = sides + c->nbs, *u_sides = crv_sides + c->ncrv, *v_sides = u_sides + c->nsrf;
  for (int i = 0; i < c->nbs; i++) ag_gen_iter_step_bs(c, f, sides, i);
  for (int i = 0; i < c->ncrv; i++) ag_gen_iter_step_crv(c, f, crv_sides, i);
  for (int i = 0; i < c->nsrf; i++) {
    ag_gen_iter_step_srf_u(c, f, u_sides, i);
    ag_gen_iter_step_srf_v(c, f, v_sides, i);
  }
}

/* Problems of this size keep their state on the stack. */
const int kLocalParams = 16;

}  // namespace

void ag_gen_iter_locate_crv(AG_SPLINE *bs, double *t, int *side) {
  if (!bs || !bs->node0 || !bs->noden || !t || !side) return;
  ag_bs_find_node(*t, bs);
  if (!bs->node || !bs->node->next) return;
  classify(t, *bs->node0->t, *bs->noden->t, *bs->node->t, *bs->node->next->t, side);
}

void ag_gen_iter_locate_srf(AG_ITER_CTX *ctx, int *usides, int *vsides, int i) {
  AG_SURFACE *S = ctx->srf[i];
  if (!S || !S->node0 || !S->noden) return;
  ag_find_srf_span(ctx->srf_u[i], ctx->srf_v[i], S);
  const AG_SNODE *n = S->node;
  if (!n || !n->unext || !n->vnext) return;
  classify(&ctx->srf_u[i], *S->node0->u, *S->noden->u, *n->u, *n->unext->u, &usides[i]);
  classify(&ctx->srf_v[i], *S->node0->v, *S->noden->v, *n->v, *n->vnext->v, &vsides[i]);
}

void ag_gen_iter_step_bs(AG_ITER_CTX *ctx, double fraction, int *sides, int i) {
  const ParamRef r = {PARAM_BS, ctx->bs[i], nullptr, nullptr};
  step_param(r, fraction, &ctx->bs_t[i], ctx->bs_t_new[i], &sides[i], closed_flag(ctx->bs_closed, i));
}

void ag_gen_iter_step_crv(AG_ITER_CTX *ctx, double fraction, int *sides, int i) {
  const ParamRef r = {PARAM_CRV, nullptr, ctx->crv[i], nullptr};
  if (!ctx->crv[i]->bs) return;
  step_param(r, fraction, &ctx->crv_t[i], ctx->crv_t_new[i], &sides[i],
             closed_flag(ctx->crv_closed, i));
}

void ag_gen_iter_step_srf_u(AG_ITER_CTX *ctx, double fraction, int *sides, int i) {
  const ParamRef r = {PARAM_SRF_U, nullptr, nullptr, ctx->srf[i]};
  step_param(r, fraction, &ctx->srf_u[i], ctx->srf_u_new[i], &sides[i],
             closed_flag(ctx->srf_closed_u, i));
}

void ag_gen_iter_step_srf_v(AG_ITER_CTX *ctx, double fraction, int *sides, int i) {
  const ParamRef r = {PARAM_SRF_V, nullptr, nullptr, ctx->srf[i]};
  step_param(r, fraction, &ctx->srf_v[i], ctx->srf_v_new[i], &sides[i],
             closed_flag(ctx->srf_closed_v, i));
}

void ag_gen_iter_limit(double x, double p, double lo, double hi, double *f) {
  const double m = AG_ITER_SPAN_MARGIN * (hi - lo);
  if (p > hi) {
    const double g = (hi - x + m) / (p - x);
    if (g < *f) *f = g;
  } else if (p < lo) {
    const double g = (x - lo + m) / (x - p);
    if (g < *f) *f = g;
  }
}

double ag_gen_iter_residual(AG_ITER_CTX *c) {
  double f = 1.0, lo, hi;
  for (int i = 0; i < c->nbs; i++) {
    const ParamRef r = {PARAM_BS, c->bs[i], nullptr, nullptr};
    if (bounds(r, &lo, &hi)) ag_gen_iter_limit(c->bs_t[i], c->bs_t_new[i], lo, hi, &f);
  }
  for (int i = 0; i < c->ncrv; i++) {
    const ParamRef r = {PARAM_CRV, nullptr, c->crv[i], nullptr};
    if (c->crv[i]->bs && bounds(r, &lo, &hi))
      ag_gen_iter_limit(c->crv_t[i], c->crv_t_new[i], lo, hi, &f);
  }
  for (int i = 0; i < c->nsrf; i++) {
    const ParamRef ru = {PARAM_SRF_U, nullptr, nullptr, c->srf[i]};
    const ParamRef rv = {PARAM_SRF_V, nullptr, nullptr, c->srf[i]};
    if (bounds(ru, &lo, &hi)) ag_gen_iter_limit(c->srf_u[i], c->srf_u_new[i], lo, hi, &f);
    if (bounds(rv, &lo, &hi)) ag_gen_iter_limit(c->srf_v[i], c->srf_v_new[i], lo, hi, &f);
  }
  return f;
}

/* Runs the proposal and trial loop over state storage of n parameters. */
static int iterate(AG_ITER_CTX *c, int *sides, IterState *saved) {
  // Locate every parameter: sets the cursors and the side flags.
  int k = 0;
  for (int i = 0; i < c->nbs; i++, k++) ag_gen_iter_locate_crv(c->bs[i], &c->bs_t[i], &sides[k]);
  for (int i = 0; i < c->ncrv; i++, k++) {
    ag_crv_locate_t(c->crv[i], &c->crv_t[i]);
    ag_gen_iter_locate_crv(c->crv[i]->bs, &c->crv_t[i], &sides[k]);
  }
  for (int i = 0; i < c->nsrf; i++) ag_gen_iter_locate_srf(c, sides + k, sides + k + c->nsrf, i);
  c->evaluate(c);
  if (c->status) return -1;
  double best = c->merit;
  double left = c->merit; /* merit of the parameters left in place */
  bool tried = false;
  int steps = 0;
  while (c->polish > 0) {
    if (steps >= c->max_steps) break;
    steps++;
    c->propose(c);
    if (c->status) return -1;
    double f = ag_gen_iter_residual(c);
    save_state(c, sides, saved);
    for (;;) {
      move_all(c, f, sides);
      c->evaluate(c);
      if (c->status) return -1;
      tried = true;
      const bool rejected = c->merit >= best && f > AG_ITER_MIN_FRACTION;
      if (best < 1.0) c->polish--;
      if (!rejected) {
        left = c->merit;
        break;
      }
      // A rejected trial gives the saved state back, cursors included,
      // so that evaluation never runs on a span its parameter left.
      restore_state(c, sides, saved);
      if (c->polish <= 0) {
        // Out of trials on a rejected one: put the problem's own state
        // back in line with the parameters left.
        c->evaluate(c);
        if (c->status) return -1;
        left = c->merit;
        break;
      }
      f *= 0.5;
    }
    if (c->merit < best) best = c->merit;
  }
  return tried && fabs(left) > 1.0 ? 1 : 0;
}

int ag_gen_iterate(AG_ITER_CTX *c) {
  if (!c || !c->evaluate || !c->propose) return -1;
  c->status = 0;
  const int n = param_count(c);
  if (n < 0) return -1;
  const int nobj = c->nbs + c->ncrv + c->nsrf;
  if (n <= kLocalParams) {
    double x[kLocalParams];
    int side[kLocalParams], sides[kLocalParams];
    AG_CNODE *bs_node[kLocalParams], *crv_node[kLocalParams];
    AG_SPLINE *crv_bs[kLocalParams];
    AG_SNODE *srf_node[kLocalParams];
    IterState s = {x, side, bs_node, crv_bs, crv_node, srf_node};
    return iterate(c, sides, &s);
  }
  // Larger problems: one block for everything.
  const size_t bytes = (size_t)n * (sizeof(double) + 2 * sizeof(int)) +
                       (size_t)nobj * (2 * sizeof(AG_CNODE *) + sizeof(AG_SPLINE *) +
                                       sizeof(AG_SNODE *));
  char *block = (char *)ag_mem_alloc(bytes);
  if (!block) {
    c->status = -1;
    return -1;
  }
  double *x = (double *)block;
  AG_CNODE **bs_node = (AG_CNODE **)(x + n);
  AG_CNODE **crv_node = bs_node + nobj;
  AG_SPLINE **crv_bs = (AG_SPLINE **)(crv_node + nobj);
  AG_SNODE **srf_node = (AG_SNODE **)(crv_bs + nobj);
  int *side = (int *)(srf_node + nobj);
  int *sides = side + n;
  IterState s = {x, side, bs_node, crv_bs, crv_node, srf_node};
  const int r = iterate(c, sides, &s);
  ag_mem_free(&block);
  return r;
}
