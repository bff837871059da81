/* ag_crv_leng.cpp: arc length of splines and curves to a requested
 * tolerance, span by span: straight spans and circular arcs in closed
 * form, other spans by Romberg integration of the speed on a power-form
 * copy.  A spline keeps its last length, the tolerance it was reached to,
 * the lengths of its spans and the number of spans that missed their
 * tolerance as a property, so that a request with the same or a looser
 * tolerance costs nothing and still reports the misses. */
#include <math.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ag/ag.h"

namespace {

/* What the speed callback evaluates. */
struct SPEED {
  AG_SPLINE *bs;
  int power; /* a power-form span */
};

}  // namespace

void ag_leng_rec_free(AG_LENG_REC **rec) {
  if (!rec || !*rec) return;
  ag_ring_nodes_free((*rec)->spans);
  ag_mem_free(rec);
}

/* |c'(t)| over the spline's dimension. */
static double ag_leng_speed(double t, void *data) {
  const SPEED *s = (const SPEED *)data;
  double D1[AG_BS_MAX_DIM];
  int r;
  if (s->power && !s->bs->rat) {
    r = ag_eval_pow_crv(t, s->bs, D1);
  } else if (s->power) {
    double X[AG_BS_MAX_DIM];
    AG_CPOINT d1 = {nullptr, nullptr, D1}, p = {&d1, nullptr, X};
    d1.prev = &p;
    r = ag_eval_crv(t, 1, s->bs, &p);
  } else {
    double *out[2] = {nullptr, D1};
    r = ag_eval_bs_core(t, 1, s->bs, out);
  }
  return r == 0 ? ag_v_len(D1, s->bs->dim) : 0.0;
}

double ag_leng_integ(AG_SPLINE *bs, double t0, double t1, double tol, int *flag) {
  SPEED s = {bs, bs->ctype == AG_POWER || bs->ctype == AG_POWER01};
  double result = 0.0;
  const int r = ag_integ_fn(ag_leng_speed, &s, t0, t1, tol, &result);
  if (flag) *flag = r;
  return result;
}

double ag_leng_arc3(const double *A, const double *B, const double *Q, int dim) {
  const double ab2 = ag_v_dist2(A, B, dim), bq2 = ag_v_dist2(B, Q, dim);
  const double aq2 = ag_v_dist2(A, Q, dim);
  const double ab = sqrt(ab2), bq = sqrt(bq2), aq = sqrt(aq2);
  if (ab * bq <= AG_CRV_PT_TOL2) return 0.0;
  const double cb = (ab2 + bq2 - aq2) / (2.0 * ab * bq);
  const double sb = sqrt(fabs(1.0 - cb * cb));
  if (sb < ag_mach_eps_sqrt) return cb < 0.0 ? ab + bq : AG_PI * ab;
  return aq * acos(ag_clamp(-cb, -1.0, 1.0)) / sb;
}

/* The point of the span at the cursor at t (dim coordinates). */
static int span_point(AG_SPLINE *bs, double t, double *X) {
  double *out[1] = {X};
  return ag_eval_bs_core(t, 0, bs, out);
}

double ag_leng_span(AG_SPLINE *bs, double tol, int *flag) {
  if (flag) *flag = 0;
  if (!bs || !bs->node || !bs->node->next) return 0.0;
  AG_CNODE *x = bs->node;
  const int power = bs->ctype == AG_POWER || bs->ctype == AG_POWER01;
  double t0 = *x->t, t1 = *x->next->t;
  if (power) {
    t0 = bs->ctype == AG_POWER01 ? 0.0 : *bs->node0->t;
    t1 = bs->ctype == AG_POWER01 ? 1.0 : *bs->noden->t;
  } else if (x->t == x->next->t) {
    return 0.0;
  }
  const int dim = bs->dim;
  if (bs->m == 1 && !power && !ag_bs_has_eval(bs)) {
    double A[AG_BS_MAX_DIM], B[AG_BS_MAX_DIM];
    if (span_point(bs, t0, A) != 0 || span_point(bs, t1, B) != 0) {
      if (flag) *flag = 1;
      return 0.0;
    }
    return ag_v_dist(A, B, dim);
  }
  if (bs->ctype == AG_CIRCLE) {
    double A[AG_BS_MAX_DIM], B[AG_BS_MAX_DIM], Q[AG_BS_MAX_DIM];
    if (span_point(bs, t0, A) != 0 || span_point(bs, 0.5 * (t0 + t1), B) != 0 ||
        span_point(bs, t1, Q) != 0) {
      if (flag) *flag = 1;
      return 0.0;
    }
    return ag_leng_arc3(A, B, Q, dim);
  }
  return ag_leng_integ(bs, t0, t1, tol, flag);
}

/* Measures every non-empty span into a new record: null when it cannot be
 * allocated. */
static AG_LENG_REC *measure(AG_SPLINE *bs, double tol) {
  AG_LENG_REC *rec = (AG_LENG_REC *)ag_mem_zalloc(sizeof(AG_LENG_REC));
  if (!rec) return nullptr;
  rec->tol = tol;
  const double span_tol = tol / (bs->n > 0 ? bs->n : 1);
  const int direct = bs->ctype == AG_POWER || bs->ctype == AG_POWER01 || bs->m < 2 ||
                     bs->ctype == AG_CIRCLE || ag_bs_has_eval(bs);
  AG_SPLINE *copy = nullptr;
  AG_CNODE *cursor = bs->node;
  AG_CNODE *x = bs->node0;
  for (int i = 0; i < bs->n && x && x->next; i++, x = x->next) {
    if (x->t == x->next->t) continue;
    bs->node = x;
    int flag = 0;
    double len = 0.0;
    if (direct) {
      len = ag_leng_span(bs, span_tol, &flag);
    } else {
      int status = 0;
      AG_SPLINE *p = ag_bs_pow_span(bs, copy, &status);
      if (p) {
        copy = p;
        copy->node = copy->node0;
        len = ag_leng_span(copy, span_tol, &flag);
      } else {
        flag = 1;
      }
    }
    if (flag) rec->failures++;
    AG_LENG_SPAN *e = (AG_LENG_SPAN *)ag_mem_zalloc(sizeof(AG_LENG_SPAN));
    if (!e) {
      ag_ret_bez(&copy);
      bs->node = cursor;
      ag_leng_rec_free(&rec);
      return nullptr;
    }
    e->node = x;
    e->length = len;
    if (!rec->spans) {
      rec->spans = e->next = e->prev = e;
    } else {
      e->prev = rec->spans->prev;
      e->next = rec->spans;
      rec->spans->prev->next = e;
      rec->spans->prev = e;
    }
    rec->length += len;
    if (bs->ctype == AG_POWER || bs->ctype == AG_POWER01) break;
  }
  ag_ret_bez(&copy);
  bs->node = cursor;
  return rec;
}

/* The length of a degree-2 spline of circular arcs whose spans are all in
 * Bezier form (each inner knot doubled), from its control points: a span
 * of chord c whose legs turn by 2 theta is c theta / sin theta long, and a
 * closed circle, its spans turning one way by less than two full turns
 * in all, is 2 pi r long.  Nothing is evaluated and nothing kept
 * (measuring costs about what a look-up would).  0 with *len, or 1 when
 * the spline is not of that form. */
static int leng_circle(const AG_SPLINE *bs, int full, double *len);

static int leng_circle(const AG_SPLINE *bs, double *len) {
  return leng_circle(bs, 0, len);
}

/* A control point in three coordinates (z 0 in 2-D): 0, or 1 for a
 * weight that is not positive. */
static inline int circle_point(const AG_SPLINE *bs, const AG_CNODE *x, double *P) {
  const int dim = bs->dim;
  const double w = x->Pw[dim];
  if (!(w > 0.0)) return 1;
  const double s = bs->rat == -1 ? 1.0 / w : 1.0;
  P[0] = x->Pw[0] * s;
  P[1] = x->Pw[1] * s;
  P[2] = dim == 3 ? x->Pw[2] * s : 0.0;
  return 0;
}

/* The work of leng_circle: with full 0 the closed circle's length or, for
 * other arcs, the pass again with full 1, which sums the spans.  The
 * closed circle is told by squares alone: every span's legs turn by less
 * than a half turn (their cross product does not vanish), so up to four
 * spans turning one way and meeting their start turn once; only the
 * longest chord's span gives the radius. */
static int leng_circle(const AG_SPLINE *bs, int full, double *len) {
  *len = 0.0;
  const int dim = bs->dim;
  if (bs->m != 2 || !bs->rat || dim < 2 || dim > 3) return 1;
  double first[3] = {0.0, 0.0, 0.0}, last[3] = {0.0, 0.0, 0.0}, N0[3] = {0.0, 0.0, 0.0};
  double sum = 0.0, c2max = -1.0;
  double best_a[3] = {0.0, 0.0, 0.0}, best_b[3] = {0.0, 0.0, 0.0};
  int one_way = 1, spans = 0;
  const AG_CNODE *x = bs->node0, *shared = nullptr;
  for (int i = 0; i < bs->n && x && x->next; i++) {
    if (x->t == x->next->t) {
      x = x->next;
      continue;
    }
    const AG_CNODE *x1 = x->next, *x2 = x1->next;
    if (!x2 || (x != bs->node0 && x->prev->t != x->t) || (x2->next && x2->t != x1->t))
      return 1;
    // The span's first point is the last one's end.
    double P[3][3];
    if (x == shared) {
      for (int k = 0; k < 3; k++) P[0][k] = last[k];
    } else if (circle_point(bs, x, P[0])) {
      return 1;
    }
    if (circle_point(bs, x1, P[1]) || circle_point(bs, x2, P[2])) return 1;
    shared = x2;
    // Plain three-component arithmetic: this runs per span per request.
    const double a[3] = {P[1][0] - P[0][0], P[1][1] - P[0][1], P[1][2] - P[0][2]};
    const double b[3] = {P[2][0] - P[1][0], P[2][1] - P[1][1], P[2][2] - P[1][2]};
    const double e[3] = {P[2][0] - P[0][0], P[2][1] - P[0][1], P[2][2] - P[0][2]};
    const double N[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                         a[0] * b[1] - a[1] * b[0]};
    const double c2 = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
    const double nn = N[0] * N[0] + N[1] * N[1] + N[2] * N[2];
    // Legs that do not cross to nothing are not empty.
    if (!(c2 > 0.0) || !(nn > 0.0)) return 1;
    if (full) {
      const double theta = 0.5 * atan2(sqrt(nn), a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
      sum += sqrt(c2) * theta / sin(theta);
    }
    if (spans == 0) {
      for (int k = 0; k < 3; k++) first[k] = P[0][k], N0[k] = N[k];
    } else if (N[0] * N0[0] + N[1] * N0[1] + N[2] * N0[2] <= 0.0) {
      one_way = 0;
    }
    for (int k = 0; k < 3; k++) last[k] = P[2][k];
    if (c2 > c2max) {
      c2max = c2;
      for (int k = 0; k < 3; k++) best_a[k] = a[k], best_b[k] = b[k];
    }
    spans++;
    // The next span starts at this one's end, past the doubled knot.
    x = x2;
    i++;
  }
  if (!spans) return 1;
  if (full) {
    *len = sum;
    return 0;
  }
  const double tol = ag_mach_eps10 * ag_mach_eps10 * c2max;
  const double gap[3] = {last[0] - first[0], last[1] - first[1], last[2] - first[2]};
  if (one_way && spans <= 4 && gap[0] * gap[0] + gap[1] * gap[1] + gap[2] * gap[2] <= tol) {
    const double *a = best_a, *b = best_b;
    // The legs of an arc turning by 2 theta are L = r tan theta long and
    // its chord c = 2 r sin theta, so c / L = 2 cos theta and
    // r^2 = c^2 L^2 / (4 L^2 - c^2): one division and one root.  The
    // longest chord's span turns by at least a quarter turn, so c^2 is at
    // most 2 L^2 and the difference is not small.  L^2 is the mean of the
    // two legs' squares (equal on an arc).
    const double la2 = a[0] * a[0] + a[1] * a[1] + a[2] * a[2];
    const double lb2 = b[0] * b[0] + b[1] * b[1] + b[2] * b[2];
    const double L2 = 0.5 * (la2 + lb2);
    *len = 2.0 * AG_PI * sqrt(c2max * L2 / (4.0 * L2 - c2max));
    return 0;
  }
  return leng_circle(bs, 1, len);
}

/* The closed circle of up to four spans, the builders' form, told in one
 * pass: its points gathered first (at most nine), then the tests and the
 * radius on them as leng_circle makes them.  0 with *len; 1 when the
 * spline is anything else (leng_circle then decides). */
static int leng_closed_circle(const AG_SPLINE *bs, double *len) {
  const int dim = bs->dim;
  if (bs->m != 2 || !bs->rat || dim < 2 || dim > 3) return 1;
  double P[9][3];
  const AG_CNODE *x = bs->node0;
  if (!x || circle_point(bs, x, P[0])) return 1;
  int spans = 0;
  for (const AG_CNODE *x1 = x->next; x1; x1 = x->next) {
    const AG_CNODE *x2 = x1->next;
    if (spans == 4 || !x2 || x1->t == x->t || (x2->next && x2->t != x1->t)) return 1;
    if (circle_point(bs, x1, P[2 * spans + 1]) || circle_point(bs, x2, P[2 * spans + 2])) return 1;
    spans++;
    x = x2;
    if (x->next && x->next->t == x->t) return 1; /* a knot of three */
  }
  if (spans == 0 || spans != (bs->n + 1) / 2) return 1;
  double N0[3] = {0.0, 0.0, 0.0}, c2max = -1.0, L2 = 0.0;
  int one_way = 1;
  for (int s = 0; s < spans; s++) {
    const double *p0 = P[2 * s], *p1 = p0 + 3, *p2 = p0 + 6;
    const double a[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const double b[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    const double e[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    const double N[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                         a[0] * b[1] - a[1] * b[0]};
    const double c2 = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
    const double nn = N[0] * N[0] + N[1] * N[1] + N[2] * N[2];
    if (!(c2 > 0.0) || !(nn > 0.0)) return 1;
    if (s == 0) {
      N0[0] = N[0], N0[1] = N[1], N0[2] = N[2];
    } else {
      one_way &= N[0] * N0[0] + N[1] * N0[1] + N[2] * N0[2] > 0.0;
    }
    if (c2 > c2max) {
      c2max = c2;
      L2 = 0.5 * ((a[0] * a[0] + a[1] * a[1] + a[2] * a[2]) + (b[0] * b[0] + b[1] * b[1] + b[2] * b[2]));
    }
  }
  const double *first = P[0], *last = P[2 * spans];
  const double g[3] = {last[0] - first[0], last[1] - first[1], last[2] - first[2]};
  if (!one_way || !(g[0] * g[0] + g[1] * g[1] + g[2] * g[2] <= ag_mach_eps10 * ag_mach_eps10 * c2max))
    return 1;
  // As in leng_circle: r^2 = c^2 L^2 / (4 L^2 - c^2) on the longest chord
  // (positive: c^2 is at most 2 L^2; the root inline, not a call).
  const double r2 = c2max * L2 / (4.0 * L2 - c2max);
#if defined(__SSE2__)
  *len = 2.0 * AG_PI * _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(r2)));
#else
  *len = 2.0 * AG_PI * sqrt(r2);
#endif
  return 0;
}

double ag_leng_bs_tol(AG_SPLINE *bs, double tol, int *failures) {
  if (failures) *failures = 0;
  if (!bs || !bs->node0) return 0.0;
  if (tol <= 0.0) tol = AG_LENG_MIN_TOL;
  if (bs->ctype == AG_CIRCLE && !ag_bs_has_eval(bs)) {
    double len = 0.0;
    if (leng_closed_circle(bs, &len) == 0 || leng_circle(bs, &len) == 0) return len;
  }
  AG_LENG_REC *rec = (AG_LENG_REC *)ag_prop_get(&bs->prop, AG_PROP_LENGTH);
  if (rec) {
    if (rec->tol - AG_LENG_MIN_TOL < tol) {
      if (failures) *failures = rec->failures;
      return rec->length;
    }
    void *old = ag_prop_take(&bs->prop, AG_PROP_LENGTH);
    ag_prop_free(&old, AG_PROP_LENGTH, (int)sizeof(AG_LENG_REC));
  }
  rec = measure(bs, tol);
  if (!rec) {
    if (failures) *failures = bs->n > 0 ? bs->n : 1;
    return 0.0;
  }
  const double length = rec->length;
  if (failures) *failures = rec->failures;
  // Without room for the property the length is still the answer; it is
  // only not kept.
  if (!ag_prop_add(&bs->prop, rec, AG_PROP_LENGTH, (int)sizeof(AG_LENG_REC), 0))
    ag_leng_rec_free(&rec);
  return length;
}

double ag_leng_crv_tol(AG_CURVE *crv, double tol, int *failures) {
  if (failures) *failures = 0;
  if (!crv || !crv->bs0) return 0.0;
  if (tol < AG_LENG_MIN_TOL) tol = AG_LENG_MIN_TOL;
  if (crv->nbs > 0) tol /= crv->nbs;
  double length = 0.0;
  int count = 0, k = 0;
  AG_SPLINE *bs = crv->bs0;
  do {
    int f = 0;
    length += ag_leng_bs_tol(bs, tol, &f);
    if (f) count++;
    bs = bs->next;
  } while (bs && bs != crv->bs0 && ++k < crv->nbs);
  if (failures) *failures = count;
  return length;
}
