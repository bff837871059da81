/* ag_ext_bs.cpp: the monotone pieces of a spline along a direction D: the
 * parameters where h(t) = D.X(t) has a local extremum or where a stretch of
 * constant h begins or ends, each with the direction of change on both
 * sides, and the insertion of knots at the extrema.  The spline is read,
 * never changed (its cursor comes back where it was): spans are projected
 * onto D from their Bezier form, which commutes with the projection. */
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "ag_o_ring.h"

namespace {

/* True for the codes taken from values at extrema or a constant stretch. */
bool flat_or_turn(int code) { return code == -2 || code == 0 || code == 2; }

/* True when code reverses the direction prev (a record must mark it). */
bool reverses(int prev, int code) {
  return (prev == -1 && code == 1) || (prev == 1 && code == -1);
}

/* The Euclidean value D.x of a stored control point of a spline of
 * dimension dim and rational kind rat. */
double control_value(const double *D, const double *Pw, int dim, int rat) {
  const double h = ag_v_dot(D, Pw, dim);
  return rat < 0 && Pw[dim] != 0.0 ? h / Pw[dim] : h;
}

/* The sign of b - a with the kernel distance tolerance as dead band. */
int step_sign(double a, double b) { return ag_dbl_cmp(b - a, AG_XFIT_DIST_TOL); }

/* h of a span in power form: numerator N and weight W coefficients in the
 * span's local parameter; false when the span's forms cannot be had. */
struct SpanFn {
  std::vector<double> N, W;
  int n = -1, nw = 0;
  double value(double s) const { return ag_poly_eval(N.data(), n, s) / ag_poly_eval(W.data(), nw, s); }
};

bool span_fn(AG_SPLINE *bez, const double *D, SpanFn *f) {
  if (!ag_bs_bez_to_pow(bez)) return false;
  const int m = bez->m, d = bez->dim;
  f->N.assign((size_t)m + 1, 0.0);
  f->W.assign((size_t)m + 1, 0.0);
  f->n = m;
  f->nw = bez->rat ? m : 0;
  f->W[0] = 1.0;
  int k = 0;
  for (AG_CNODE *x = bez->node0; x && k <= m; x = x->next, k++) {
    f->N[(size_t)k] = ag_v_dot(D, x->Pw, d);
    if (bez->rat) f->W[(size_t)k] = x->Pw[d];
  }
  return k == m + 1;
}

/* The roots of dh/ds in the open (0, 1), ascending, for a rational span
 * from the quotient-rule numerator N'W - NW'. */
int derivative_roots(const SpanFn &f, double *roots) {
  const size_t cap = (size_t)(2 * f.n + 2);
  std::vector<double> dN(cap), dW(cap), a(cap), b(cap), g(cap);
  int ndN = -1, ndW = -1, na = -1, nb = -1, ng = -1;
  ag_pow_deriv1(f.N.data(), f.n, dN.data(), &ndN);
  if (f.nw == 0) {
    ag_pow_copy(dN.data(), ndN, g.data(), &ng);
  } else {
    ag_pow_deriv1(f.W.data(), f.nw, dW.data(), &ndW);
    if (ag_pow_mul(dN.data(), ndN, f.W.data(), f.nw, a.data(), &na) != 0) na = -1;
    if (ag_pow_mul(f.N.data(), f.n, dW.data(), ndW, b.data(), &nb) != 0) nb = -1;
    ag_pow_sub(a.data(), na, b.data(), nb, g.data(), &ng);
  }
  if (ng < 1) return 0;  // constant or zero derivative: no isolated extremum
  const int count = ag_poly_roots(g.data(), ng, 0.0, 0, 1.0, 0, roots);
  return count < 0 ? 0 : count;
}

/* The whole spline's records under construction. */
struct Walk {
  AG_SPLINE *bs;
  AG_EXT_REC *head = nullptr;
  AG_EXT_REC *pending = nullptr;  // the record at the last span's end
  bool failed = false;
  AG_EXT_REC *add(int before, int after, AG_CNODE *node, double t) {
    AG_EXT_REC *r = ag_ext_rec_new(&head, head, head ? head->prev : nullptr, bs, before, after,
                                   node, t);
    if (!r) failed = true;
    return r;
  }
  /* The start of a span with code: a record when it is needed, else the
   * pending record takes the code (or is dropped inside a constant run). */
  void start(int prev, int code, bool must, AG_CNODE *node, double t) {
    if (!pending) {
      if (flat_or_turn(code) || reverses(prev, code) || must) add(prev, code, node, t);
    } else if (pending->before == 0 && code == 0) {
      ag_ext_rec_free(&head, pending);
    } else {
      pending->after = code;
    }
    pending = nullptr;
  }
};

}  // namespace

AG_EXT_REC *ag_ext_rec_new(AG_EXT_REC **head, AG_EXT_REC *next, AG_EXT_REC *prev, AG_SPLINE *bs,
                           int before, int after, AG_CNODE *node, double t) {
  AG_EXT_REC *r = (AG_EXT_REC *)ag_mem_zalloc(sizeof(AG_EXT_REC));
  if (!r) return nullptr;
  r->bs = bs;
  r->before = before;
  r->after = after;
  r->node = node;
  r->t = t;
  r->next = next ? next : r;
  r->prev = prev ? prev : r;
  r->next->prev = r;
  r->prev->next = r;
  if (head && !*head) *head = r;
  return r;
}

void ag_ext_rec_free(AG_EXT_REC **head, AG_EXT_REC *rec) {
  if (!rec) return;
  AG_EXT_REC *next = rec->next != rec ? rec->next : nullptr;
  if (head && *head == rec) *head = next;
  ag_ring_unlink(rec);
  ag_mem_free(&rec);
}

void ag_ext_bs_free(AG_EXT_REC **ring) {
  ag_ring_free(ring, [](AG_EXT_REC **r) { ag_mem_free(r); });
}

void ag_ext_bs_coord(AG_SPLINE *bez, int k, double *out, int *deg) {
  if (deg) *deg = -1;
  if (!bez || !out || !deg) return;
  int i = 0;
  for (AG_CNODE *x = bez->node0; x && i <= bez->m; x = x->next, i++) out[i] = x->Pw[k];
  *deg = bez->m;
}

int ag_ext_bs_span(AG_SPLINE *bez, const double *D, double *t, int *before, int *after, int *n) {
  *n = 0;
  if (!bez || !D || !bez->node0 || !bez->noden) return -1;
  const int m = bez->m, d = bez->dim;
  const double ta = *bez->node0->t, tb = *bez->noden->t;
  std::vector<double> h((size_t)m + 1);
  int i = 0;
  for (AG_CNODE *x = bez->node0; x && i <= m; x = x->next, i++)
    h[(size_t)i] = control_value(D, x->Pw, d, bez->rat ? (bez->rat < 0 ? -1 : 1) : 0);
  if (i != m + 1) return -1;
  int first = -1, last = -1;
  for (int k = 0; k < m; k++)
    if (step_sign(h[(size_t)k], h[(size_t)k + 1]) != 0) {
      if (first < 0) first = k;
      last = k;
    }
  if (first < 0) {  // constant span
    t[0] = ta, before[0] = -4, after[0] = 0;
    t[1] = tb, before[1] = 0, after[1] = -4;
    *n = 2;
    return 0;
  }
  const int s_first = step_sign(h[(size_t)first], h[(size_t)first + 1]);
  const int s_last = step_sign(h[(size_t)last], h[(size_t)last + 1]);
  const int start = first == 0 ? s_first : 2 * s_first;
  const int end = last == m - 1 ? s_last : 2 * s_last;
  t[0] = ta, before[0] = -4, after[0] = start;
  int count = 1;
  if (m > 1) {
    SpanFn f;
    if (!span_fn(bez, D, &f)) return -1;
    std::vector<double> roots((size_t)(2 * m + 2));
    int nr = derivative_roots(f, roots.data());
    int r0 = 0;
    // An extremum at a flat end is that end itself: not reported twice.
    if (nr > 0 && (start == 2 || start == -2) && roots[0] < AG_EXT_END_ROOT) r0 = 1;
    if (nr > r0 && (end == 2 || end == -2) && roots[(size_t)nr - 1] >= 1.0 - AG_EXT_END_ROOT) nr--;
    double hprev = f.value(0.0);
    for (int k = r0; k < nr; k++) {
      const double r = roots[(size_t)k], hk = f.value(r);
      const double hnext = k + 1 < nr ? f.value(roots[(size_t)k + 1]) : f.value(1.0);
      t[count] = ta + r * (tb - ta);
      before[count] = ag_dbl_cmp(hk - hprev, 0.0) * 2;
      after[count] = ag_dbl_cmp(hnext - hk, 0.0) * 2;
      hprev = hk;
      count++;
    }
  }
  t[count] = tb, before[count] = end, after[count] = -4;
  *n = count + 1;
  return 0;
}

void ag_ext_bs_merge(const double *D, AG_SPLINE *bs, AG_EXT_REC **ring) {
  *ring = nullptr;
  Walk w;
  w.bs = bs;
  std::vector<AG_CNODE *> nodes;
  for (AG_CNODE *x = bs->node0; x && (int)nodes.size() <= bs->n; x = x->next) nodes.push_back(x);
  const int N = (int)nodes.size();
  if (N < 2) return;
  auto value = [&](int i) { return control_value(D, nodes[(size_t)i]->Pw, bs->dim, bs->rat); };
  auto sign = [&](int i) { return step_sign(value(i), value(i + 1)); };
  auto at = [&](int i) { return *nodes[(size_t)i]->t; };
  const bool open = bs->form == 0;
  int prev = open ? 3 : sign(N - 2);
  for (int i = 0; i + 1 < N && !w.failed; i++) {
    const int s = sign(i);
    if (w.pending && s == 0) {  // the constant run goes on: its end moves
      w.pending->node = nodes[(size_t)i + 1];
      w.pending->t = at(i + 1);
      continue;
    }
    if (w.pending) {
      w.pending->after = s;
      w.pending = nullptr;
    } else if (s != prev || i == 0) {
      // A closed polyline that runs constant across its seam starts here.
      w.add(!open && prev == 0 && i == 0 ? -3 : prev, s, nodes[(size_t)i], at(i));
    }
    if (s == 0) w.pending = w.add(0, -4, nodes[(size_t)i + 1], at(i + 1));
    prev = s;
  }
  if (!w.failed) {
    if (open) {
      if (w.pending)
        w.pending->after = 3;
      else
        w.add(prev, 3, nodes[(size_t)N - 1], at(N - 1));
    } else if (w.pending) {
      w.pending->after = -3;
    }
  }
  if (w.failed) ag_ext_bs_free(&w.head);
  *ring = w.head;
}

void ag_ext_bs(const double *D, AG_SPLINE *bs, AG_EXT_REC **ring, int *failed) {
  if (failed) *failed = 0;
  if (!ring) return;
  *ring = nullptr;
  if (!bs || !D || !bs->node0 || bs->n < 1) return;
  if (bs->m == 1) {
    ag_ext_bs_merge(D, bs, ring);
    return;
  }
  AG_CNODE *const cursor = bs->node;
  const int m = bs->m, ncp = m + bs->n;
  std::vector<int> step((size_t)ncp, 0);  // control-value difference signs
  {
    std::vector<double> h;
    h.reserve((size_t)ncp);
    for (AG_CNODE *x = bs->node0; x && (int)h.size() < ncp; x = x->next)
      h.push_back(control_value(D, x->Pw, bs->dim, bs->rat));
    for (size_t i = 0; i + 1 < h.size(); i++) step[i] = step_sign(h[i], h[i + 1]);
  }
  Walk w;
  w.bs = bs;
  const bool open = bs->form == 0;
  int prev = open ? 3 : -3, end = 0, first_code = 0, sign = 0;
  bool first = true;
  std::vector<double> t((size_t)(2 * m + 4));
  std::vector<int> before(t.size()), after(t.size());
  AG_CNODE *x = bs->node0;
  for (int k = 0; k < bs->n && x && x->next && !w.failed; k++, x = x->next) {
    const double a = *x->t, b = *x->next->t;
    if (!(b > a)) continue;
    // Control values strictly monotone over the span's window make the
    // span monotone (variation diminishing).
    sign = step[(size_t)k];
    bool monotone = sign != 0;
    for (int j = k + 1; j < k + m && monotone; j++) monotone = step[(size_t)j] == sign;
    if (!monotone) {
      bs->node = x;
      AG_SPLINE *B = ag_bs_bez_span(bs, nullptr);
      int n = 0;
      const int r = B ? ag_ext_bs_span(B, D, t.data(), before.data(), after.data(), &n) : -1;
      ag_ret_bez(&B);
      if (r != 0 || n < 2) {
        w.failed = true;
        break;
      }
      const int startc = after[0];
      end = before[(size_t)n - 1];
      w.start(prev, startc, first, x, a);
      if (first) first_code = startc;
      for (int j = 1; j + 1 < n; j++) w.add(before[(size_t)j], after[(size_t)j], x, t[(size_t)j]);
      sign = step[(size_t)(k + m - 1)];
    } else {
      end = sign;
      w.start(prev, sign, first && open, x, a);
      if (first) first_code = sign;
    }
    first = false;
    if (flat_or_turn(end)) w.pending = w.add(end, -4, x, b);
    prev = end;
  }
  if (!w.failed && open) {
    if (w.pending)
      w.pending->after = 3;
    else
      w.add(sign >= 1 ? 1 : -1, 3, bs->noden, *bs->noden->t);
  } else if (!w.failed && w.head) {
    AG_EXT_REC *last = w.head->prev;
    if (!flat_or_turn(first_code)) {
      if (w.pending)
        w.pending->after = -3;
      else if (reverses(end, first_code))
        w.add(end, -3, bs->node0, *bs->node0->t);  // at the ring's end
      else if (!flat_or_turn(w.head->after))
        ag_ext_rec_free(&w.head, w.head);
    } else if (flat_or_turn(end)) {
      last->after = -3;
      w.head->before = -3;
    } else {
      w.head->before = end;
    }
  }
  bs->node = cursor;
  if (w.failed) {
    ag_ext_bs_free(&w.head);
    if (failed) *failed = 1;
  }
  *ring = w.head;
}

int ag_bez_extrema_dir(AG_SPLINE *bez, const double *D, double *t) {
  if (!bez || !D || !t || bez->m < 2) return 0;
  const double ta = *bez->node0->t, tb = *bez->noden->t;
  SpanFn f;
  if (!span_fn(bez, D, &f)) return 0;
  const int n = derivative_roots(f, t);
  for (int k = 0; k < n; k++) t[k] = (1.0 - t[k]) * ta + t[k] * tb;
  return n;
}

int ag_bs_knots_at_extrema(AG_SPLINE *bs, const double *D) {
  if (!bs || !D || !bs->node0 || bs->m < 2) return 0;
  AG_CNODE *const cursor = bs->node;
  std::vector<double> at, t((size_t)(2 * bs->m + 2));
  for (AG_CNODE *x = bs->node0; x && x != bs->noden && x->next; x = x->next) {
    if (!(*x->next->t > *x->t)) continue;  // repeated knots
    bs->node = x;
    AG_SPLINE *B = ag_bs_bez_span(bs, nullptr);
    if (!B) continue;
    const int n = ag_bez_extrema_dir(B, D, t.data());
    ag_ret_bez(&B);
    at.insert(at.end(), t.begin(), t.begin() + n);
  }
  bs->node = cursor;
  // Inserted after the walk: insertion relinks the nodes it walks.
  int added = 0;
  for (double s : at) added += ag_bs_add_knot(s, 1, bs);
  return added;
}
