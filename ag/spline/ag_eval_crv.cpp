/* ag_eval_crv.cpp: points and derivatives of splines and curves: location
 * with the cursor fast path, the de Boor core (gathered from the nearer
 * end of the span so that the derivative divisions stay away from zero),
 * the rational quotient rule, power-form spans, and the process-wide work
 * arrays that make evaluation allocation-free once they have grown. */
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <atomic>

#include "ag_bs_span.h"

/* ------------------------------------------------------------------------
 * The record of failed evaluations
 * ------------------------------------------------------------------------ */

// Per thread, as the work arrays: a failure on one thread says nothing of
// another's evaluations.
static thread_local AG_EVAL_FAIL s_fail;

const AG_EVAL_FAIL *ag_eval_last_fail(void) { return &s_fail; }

int ag_eval_note_fail(int routine, int error) {
  s_fail.count++;
  s_fail.routine = routine;
  s_fail.error = error;
  return error;
}

static inline int crv_failed(int error) { return ag_eval_note_fail(AG_EVAL_ERR_CRV, error); }

/* ------------------------------------------------------------------------
 * Work arrays
 * ------------------------------------------------------------------------ */

// Each thread evaluates with work arrays of its own, so that threads may
// evaluate (different) splines at once.  The first thread to grow them
// registers ag_eval_bs_cache_free with ag_at_exit for the process's end;
// every other thread's arrays are freed when that thread ends.
static thread_local int s_cap;          // degree capacity
static thread_local int s_dimcap;       // dimension capacity
static thread_local double **s_out;     // cap+1 destination pointers
static thread_local double **s_vec;     // cap+1 work vectors of dimcap+1 doubles
static thread_local double *s_window;   // 2*cap knots; position 0 is element cap-1
static std::atomic<bool> s_exit_registered{false};

// Frees the ending thread's arrays (a no-op once they are freed).
struct EvalWorkRelease {
  ~EvalWorkRelease() { ag_eval_bs_cache_free(); }
};
static thread_local EvalWorkRelease s_release;

int ag_eval_bs_cache_free(void) {
  if (!s_vec) return 0;
  ag_mem_free(&s_window);
  for (int i = 0; i <= s_cap; i++) ag_mem_free(&s_vec[i]);
  ag_mem_free(&s_vec);
  ag_mem_free(&s_out);
  s_cap = s_dimcap = 0;
  return 0;
}

/* True when the work arrays already serve the degree and dimension. */
static inline bool cache_serves(int degree, int dim) {
  return s_vec && s_cap >= degree && dim <= s_dimcap;
}

int ag_eval_bs_cache(int degree, int dim) {
  if (cache_serves(degree, dim)) return 0;
  if (s_vec)
    ag_eval_bs_cache_free();
  else if (!s_exit_registered.exchange(true))
    ag_at_exit(ag_eval_bs_cache_free);
  (void)&s_release;  // constructs the thread's release record
  const int cap = degree > AG_EVAL_MIN_DEGREE ? degree : AG_EVAL_MIN_DEGREE;
  const int dimcap = dim > AG_EVAL_MIN_DIM ? dim : AG_EVAL_MIN_DIM;
  s_out = (double **)ag_mem_zalloc(((size_t)cap + 1) * sizeof(double *));
  s_vec = (double **)ag_mem_zalloc(((size_t)cap + 1) * sizeof(double *));
  s_window = (double *)ag_mem_alloc(2 * (size_t)cap * sizeof(double));
  int ok = s_out && s_vec && s_window;
  for (int i = 0; ok && i <= cap; i++)
    ok = (s_vec[i] = (double *)ag_mem_alloc(((size_t)dimcap + 1) * sizeof(double))) != nullptr;
  s_cap = cap;
  s_dimcap = dimcap;
  if (ok) return 0;
  // Free what was made; the next evaluation tries again.
  if (s_vec)
    for (int i = 0; i <= cap; i++) ag_mem_free(&s_vec[i]);
  ag_mem_free(&s_vec);
  ag_mem_free(&s_out);
  ag_mem_free(&s_window);
  s_cap = s_dimcap = 0;
  return -1;
}

/* ------------------------------------------------------------------------
 * The core
 * ------------------------------------------------------------------------ */

/* Copies a control point into a work vector in homogeneous form; W is
 * the count of values (dim, plus the weight when rational), or 0 when it
 * is only known at run time as w. */
template <int W>
static inline void load_point(const double *Pw, double *V, int w, int dim, int rat) {
  const int count = W ? W : w;
  if (rat == 1) {
    const double wt = Pw[dim];
    for (int c = 0; c < dim; c++) V[c] = Pw[c] * wt;
    V[dim] = wt;
  } else {
    // One block copy: later wide loads of V then read what wide stores
    // wrote, without waiting on a stalled store-to-load forward.
    memcpy(V, Pw, (size_t)count * sizeof(double));
  }
}

/* Gathers the span at X into the knot window K and the work vectors V
 * (from the nearer end), runs de Boor and the derivative differences up
 * to order e.  W as for load_point; the arithmetic is the same for every
 * W, written once so that small counts unroll. */
template <int W, typename Vectors>
static void span_values(double t, const AG_CNODE *X, int m, int e, int w, int dim,
                        int rat, double *K, Vectors V) {
  const int count = W ? W : w;
  const double eps = ag_mach_eps;
  const double a = *X->t, b = *X->next->t;
  const AG_CNODE *Y = X;
  if (b - t < t - a) {  // mirrored
    for (int k = 1; k < m; k++) {
      Y = Y->prev;
      K[1 + k] = *Y->t;
    }
    Y = X;
    for (int j = 0; j <= m; j++, Y = Y->next) {
      K[1 - j] = *Y->t;
      load_point<W>(Y->Pw, &V[m - j][0], w, dim, rat);
    }
  } else {
    for (int k = 1; k < m; k++) {
      Y = Y->prev;
      K[-k] = *Y->t;
    }
    Y = X;
    for (int j = 0; j <= m; j++, Y = Y->next) {
      K[j] = *Y->t;
      load_point<W>(Y->Pw, &V[j][0], w, dim, rat);
    }
  }
  // De Boor: V[0] becomes the point, V[i] the outer edge of level m-i.
  for (int r = 1; r <= m; r++) {
    for (int i = 0; i <= m - r; i++) {
      const double L = K[i - (m - r)], R = K[i + 1];
      const double alpha = fabs(R - L) <= eps ? 1.0 : (t - L) / (R - L);
      const double beta = 1.0 - alpha;
      double *vi = &V[i][0];
      const double *vn = &V[i + 1][0];
      for (int c = 0; c < count; c++) vi[c] = vn[c] * alpha + vi[c] * beta;
    }
  }
  // Differences along the outer edge give the derivatives.
  for (int r = 1; r <= e; r++) {
    for (int j = e; j >= r; j--) {
      const double delta = K[j - r + 1] - t;
      const double f = fabs(delta) <= eps ? 0.0 : (m - r + 1) / delta;
      double *vj = &V[j][0];
      const double *vp = &V[j - 1][0];
      for (int c = 0; c < count; c++) vj[c] = (vj[c] - vp[c]) * f;
    }
  }
}

int ag_eval_bs_rat(int nd, double **W, int dim) {
  const double w0 = W[0][dim];
  if (w0 == 0.0) return -1;
  const double q = 1.0 / w0;
  for (int i = 0; i < dim; i++) W[0][i] *= q;
  for (int k = 1; k <= nd; k++) {
    for (int j = 1; j <= k; j++) {
      const double c = ag_binom(k, j) * W[j][dim];
      for (int i = 0; i < dim; i++) W[k][i] -= W[k - j][i] * c;
    }
    for (int i = 0; i < dim; i++) W[k][i] *= q;
  }
  return 0;
}

/* The span evaluation for a degree M and value count W known at compile
 * time: the same arithmetic as the general path on work vectors held in
 * registers and on the stack, then the quotient rule and the outputs.
 * nd is at most M. */
/* ------------------------------------------------------------------------
 * The short spans: Taylor expansions about the span's ends
 * ------------------------------------------------------------------------ */

// Spans of degree 1 to 3 with up to four values per point are evaluated
// from the Taylor expansion of the span about the nearer of its ends: the
// point and every derivative at that end come from the de Boor core above
// (so at the ends they are exactly its values), and the expansion is a
// function of the span's knots and stored points alone.  Each thread keeps
// the expansions it made last, found again by the span's node and checked
// against the knots and points as stored now, so evaluation in order along
// a span runs a few multiplications per value.  The result never depends
// on what was evaluated before.
#define AG_EXP_MAX_M 3
#define AG_EXP_MAX_W 4
#define AG_EXP_SLOTS 4

struct SpanExpansion {
  const AG_CNODE *X;  // the span's node (null: empty slot)
  int m, w, rat, mirrored;  // rat as stored: 1 multiplies the weight in
  int kind;                 // expansion_kind of the four above
  double knots[2 * AG_EXP_MAX_M];
  double points[(AG_EXP_MAX_M + 1) * AG_EXP_MAX_W];
  double end;  // the knot expanded about
  // series[k][i]: (k+i)-th derivative at the end over i!, the i-th
  // coefficient of the k-th derivative's expansion.
  double series[AG_EXP_MAX_M + 1][AG_EXP_MAX_M + 1][AG_EXP_MAX_W];
};

static thread_local SpanExpansion s_expansion[AG_EXP_SLOTS];
static thread_local int s_expansion_next;

/* Gathers the 2M knots about the span at X (knots[M-1] its start) and the
 * M+1 stored points of the span (W values each). */
template <int M, int W>
static inline void span_gather(const AG_CNODE *X, double *knots, double *points) {
  double *K = knots + (M - 1);
  const AG_CNODE *Y = X;
#pragma GCC unroll 8
  for (int k = 1; k < M; k++) {
    Y = Y->prev;
    K[-k] = *Y->t;
  }
  Y = X;
#pragma GCC unroll 8
  for (int j = 0; j <= M; j++, Y = Y->next) {
    K[j] = *Y->t;
    memcpy(points + j * W, Y->Pw, W * sizeof(double));
  }
}

/* The de Boor core on gathered knots and points: the point and the M
 * derivatives at t, from the start of the span or (mirrored) from its end,
 * the same arithmetic as span_values. */
template <int M, int W>
static inline void span_derivatives(double t, const double *knots, const double *points,
                                    int mirrored, int dim, int rat, double (&V)[M + 1][W]) {
  const double eps = ag_mach_eps;
  const double *Kn = knots + (M - 1);
  double window[2 * M];
  double *K = window + (M - 1);
#pragma GCC unroll 8
  for (int i = -(M - 1); i <= M; i++) K[i] = mirrored ? Kn[1 - i] : Kn[i];
#pragma GCC unroll 8
  for (int i = 0; i <= M; i++)
    load_point<W>(points + (mirrored ? M - i : i) * W, V[i], W, dim, rat);
#pragma GCC unroll 8
  for (int r = 1; r <= M; r++)
#pragma GCC unroll 8
    for (int i = 0; i <= M - r; i++) {
      const double L = K[i - (M - r)], R = K[i + 1];
      const double alpha = fabs(R - L) <= eps ? 1.0 : (t - L) / (R - L);
      const double beta = 1.0 - alpha;
#pragma GCC unroll 4
      for (int c = 0; c < W; c++) V[i][c] = V[i + 1][c] * alpha + V[i][c] * beta;
    }
#pragma GCC unroll 8
  for (int r = 1; r <= M; r++)
#pragma GCC unroll 8
    for (int j = M; j >= r; j--) {
      const double delta = K[j - r + 1] - t;
      const double f = fabs(delta) <= eps ? 0.0 : (M - r + 1) / delta;
#pragma GCC unroll 4
      for (int c = 0; c < W; c++) V[j][c] = (V[j][c] - V[j - 1][c]) * f;
    }
}

/* Degree, value count, storage and end of an expansion in one word, so
 * that a slot is recognised by one comparison besides its node. */
static inline int expansion_kind(int m, int w, int rat, int mirrored) {
  return ((((m << 4) | w) << 2 | (rat + 1)) << 1) | mirrored;
}

/* The expansion of the gathered span about its start or end. */
template <int M, int W>
static void expansion_build(SpanExpansion *x, const AG_CNODE *X, const double *knots,
                            const double *points, int mirrored, int dim, int rat) {
  const double end = knots[M - 1 + (mirrored ? 1 : 0)];
  double V[M + 1][W];
  span_derivatives<M, W>(end, knots, points, mirrored, dim, rat, V);
  // i! for i up to 3, known at compile time: only i = 3 divides.
#pragma GCC unroll 4
  for (int k = 0; k <= M; k++)
#pragma GCC unroll 4
    for (int i = 0; i <= M - k; i++) {
      const double factorial = i == 3 ? 6.0 : i == 2 ? 2.0 : 1.0;
#pragma GCC unroll 4
      for (int c = 0; c < W; c++) x->series[k][i][c] = V[k + i][c] / factorial;
    }
  memcpy(x->knots, knots, 2 * M * sizeof(double));
  memcpy(x->points, points, (M + 1) * W * sizeof(double));
  x->end = end;
  x->m = M;
  x->w = W;
  x->rat = rat;
  x->mirrored = mirrored;
  x->kind = expansion_kind(M, W, rat, mirrored);
  x->X = X;
}

/* The bits of a double. */
static inline uint64_t bits_of(const double *x) {
  uint64_t b;
  memcpy(&b, x, sizeof b);
  return b;
}

/* True when the span at X still has the knots and points x was made from,
 * bit for bit. */
template <int M, int W>
static inline bool expansion_matches(const SpanExpansion *x, const AG_CNODE *X) {
  const double *K = x->knots + (M - 1);
  uint64_t diff = 0;
  const AG_CNODE *Y = X;
#pragma GCC unroll 8
  for (int k = 1; k < M; k++) {
    Y = Y->prev;
    diff |= bits_of(Y->t) ^ bits_of(K - k);
  }
  Y = X;
  // The points two values at a time.
  typedef uint64_t Pair __attribute__((vector_size(16)));
  Pair pairs = {0, 0};
#pragma GCC unroll 8
  for (int j = 0; j <= M; j++, Y = Y->next) {
    diff |= bits_of(Y->t) ^ bits_of(K + j);
    const double *p = Y->Pw, *q = x->points + j * W;
#pragma GCC unroll 2
    for (int c = 0; c + 1 < W; c += 2) {
      Pair a, b;
      memcpy(&a, p + c, sizeof a);
      memcpy(&b, q + c, sizeof b);
      pairs |= a ^ b;
    }
    if (W % 2) diff |= bits_of(p + W - 1) ^ bits_of(q + W - 1);
  }
  return (diff | pairs[0] | pairs[1]) == 0;
}

static thread_local int s_expansion_last;

/* The expansion of the span at X as expansion_of below, looked for in
 * every slot and made in the next one when none serves; kept out of line
 * so that the usual case, the slot used last, stays short. */
template <int M, int W>
__attribute__((noinline)) static const SpanExpansion *expansion_find(const AG_CNODE *X, int dim,
                                                                     int rat, int mirrored) {
  const int kind = expansion_kind(M, W, rat, mirrored);
  for (int i = 0; i < AG_EXP_SLOTS; i++) {
    const SpanExpansion *x = &s_expansion[i];
    if (x->X == X && x->kind == kind && expansion_matches<M, W>(x, X)) {
      s_expansion_last = i;
      return x;
    }
  }
  double knots[2 * M], points[(M + 1) * W];
  span_gather<M, W>(X, knots, points);
  const int i = s_expansion_next;
  s_expansion_next = (i + 1) % AG_EXP_SLOTS;
  s_expansion_last = i;
  SpanExpansion *x = &s_expansion[i];
  expansion_build<M, W>(x, X, knots, points, mirrored, dim, rat);
  return x;
}

/* The expansion of the span at X about the end nearer t: a kept one when
 * the span's knots and points are those it was made from, else a new one
 * in the next slot. */
template <int M, int W>
static inline const SpanExpansion *expansion_of(double t, const AG_CNODE *X, int dim, int rat) {
  const double a = *X->t, b = *X->next->t;
  const int mirrored = b - t < t - a;
  const SpanExpansion *x = &s_expansion[s_expansion_last];
  if (__builtin_expect(x->X == X && x->kind == expansion_kind(M, W, rat, mirrored), 1) &&
      __builtin_expect(expansion_matches<M, W>(x, X), 1))
    return x;
  return expansion_find<M, W>(X, dim, rat, mirrored);
}

/* Derivatives of a rational expanded span are given up to this order
 * (the homogeneous ones above the degree vanish). */
#define AG_EXP_MAX_ND 8

/* The point and nd derivatives of the span at X from its expansion: the
 * first ND (the smaller of nd and M) from the series, the rest (only
 * asked of a rational span) zero, then the quotient rule when rational. */
template <int M, int W, int ND>
static int span_expanded_nd(double t, const AG_CNODE *X, int nd, int dim, int rat, double **D) {
  const SpanExpansion *x = expansion_of<M, W>(t, X, dim, rat);
  const double u = t - x->end;
  double V[AG_EXP_MAX_ND + 1][W];
#pragma GCC unroll 4
  for (int k = 0; k <= ND; k++) {
    const double(*c)[AG_EXP_MAX_W] = x->series[k];
    double acc[W];
#pragma GCC unroll 4
    for (int q = 0; q < W; q++) acc[q] = c[M - k][q];
#pragma GCC unroll 4
    for (int i = M - k - 1; i >= 0; i--)
#pragma GCC unroll 4
      for (int q = 0; q < W; q++) acc[q] = acc[q] * u + c[i][q];
    if (!rat) {
      // Straight into the destination.
      if (double *d = D[k])
#pragma GCC unroll 4
        for (int q = 0; q < W; q++) d[q] = acc[q];
      continue;
    }
#pragma GCC unroll 4
    for (int q = 0; q < W; q++) V[k][q] = acc[q];
  }
  if (!rat) return 0;
  for (int k = ND + 1; k <= nd; k++)
    for (int q = 0; q < W; q++) V[k][q] = 0.0;
  double *rows[AG_EXP_MAX_ND + 1];
  for (int i = 0; i <= nd; i++) rows[i] = V[i];
  const int result = ag_eval_bs_rat(nd, rows, dim);
  for (int k = 0; k <= nd; k++)
    if (double *d = D[k])
      for (int c = 0; c < dim; c++) d[c] = V[k][c];
  return result;
}

/* The expanded evaluations by degree (1 to 3), value count (1 to 4) and
 * derivative count (0 to the degree). */
typedef int (*SpanExpandedFn)(double t, const AG_CNODE *X, int nd, int dim, int rat,
                              double **D);
#define AG_EXP_ROW(M, W)                                                               \
  {span_expanded_nd<M, W, 0>, span_expanded_nd<M, W, (M >= 1 ? 1 : 0)>,                 \
   span_expanded_nd<M, W, (M >= 2 ? 2 : M)>, span_expanded_nd<M, W, M>}
static const SpanExpandedFn kSpanExpanded[AG_EXP_MAX_M][AG_EXP_MAX_W][AG_EXP_MAX_M + 1] = {
    {AG_EXP_ROW(1, 1), AG_EXP_ROW(1, 2), AG_EXP_ROW(1, 3), AG_EXP_ROW(1, 4)},
    {AG_EXP_ROW(2, 1), AG_EXP_ROW(2, 2), AG_EXP_ROW(2, 3), AG_EXP_ROW(2, 4)},
    {AG_EXP_ROW(3, 1), AG_EXP_ROW(3, 2), AG_EXP_ROW(3, 3), AG_EXP_ROW(3, 4)}};
#undef AG_EXP_ROW

/* The expanded evaluation serving S for nd derivatives (more than the
 * degree only when rational), or null.  A special evaluator is asked
 * before. */
static inline SpanExpandedFn expanded_for(const AG_SPLINE *S, int nd) {
  const int m = S->m, w = S->rat ? S->dim + 1 : S->dim;
  if (m < 1 || m > AG_EXP_MAX_M || w < 1 || w > AG_EXP_MAX_W || nd < 0 ||
      nd > (S->rat ? AG_EXP_MAX_ND : m))
    return nullptr;
  return kSpanExpanded[m - 1][w - 1][nd < m ? nd : m];
}

static inline __attribute__((always_inline)) int bs_core(double t, int nd, AG_SPLINE *S,
                                                        double **D) {
  if (!S) return -4;
  // A parameter that is not a number has no point: the spans' tests would
  // all be false and the sums NaN.
  if (t != t) return -1;
  // A special evaluator answers before anything else.
  if (S->prop && ag_bs_has_eval(S)) return ag_bs_prop_eval(t, nd, S, D) == 0 ? 0 : -3;
  const int m = S->m, dim = S->dim, rat = S->rat;
  const int w = rat ? dim + 1 : dim;
  if (nd < 0) nd = 0;
  const AG_CNODE *X = S->node;
  if (*X->t == *X->next->t) return -1;

  // Orders above the degree vanish for the polynomial curve (for the
  // homogeneous one below, before the quotient rule).
  if (nd > m && !rat) {
    for (int k = m + 1; k <= nd; k++)
      if (D[k]) ag_v_set_zero(D[k], dim);
    nd = m;
  }

  // The usual degrees and dimensions run from the span's expansions.
  if (SpanExpandedFn fn = expanded_for(S, nd)) return fn(t, X, nd, dim, rat, D);
  const int degree = m > nd ? m : nd;
  if (!cache_serves(degree, dim) && ag_eval_bs_cache(degree, dim) != 0) return -5;
  double **V = s_vec;
  double *K = s_window + (s_cap - 1);
  const int e = nd < m ? nd : m;
  for (int k = m + 1; k <= nd; k++) ag_v_set_zero(V[k], w);
  switch (w) {
    case 1: span_values<1>(t, X, m, e, w, dim, rat, K, V); break;
    case 2: span_values<2>(t, X, m, e, w, dim, rat, K, V); break;
    case 3: span_values<3>(t, X, m, e, w, dim, rat, K, V); break;
    case 4: span_values<4>(t, X, m, e, w, dim, rat, K, V); break;
    default: span_values<0>(t, X, m, e, w, dim, rat, K, V); break;
  }

  int result = 0;
  if (rat) result = ag_eval_bs_rat(nd, V, dim);
  for (int k = 0; k <= nd; k++)
    if (double *d = D[k])
      for (int c = 0; c < dim; c++) d[c] = V[k][c];
  return result;
}

/* bs_core out of line, for ag_eval_bs_core's other cases. */
__attribute__((noinline)) static int bs_core_general(double t, int nd, AG_SPLINE *S, double **D) {
  const int r = bs_core(t, nd, S, D);
  return r < 0 ? crv_failed(r) : r;
}

int ag_eval_bs_core(double t, int nd, AG_SPLINE *S, double **D) {
  // The usual case straight to the span's expansion: an ordinary spline
  // asked for no more derivatives than its degree (what bs_core does
  // then, without its other cases' work).
  if (S && !S->prop && nd >= 0 && nd <= S->m) {
    const AG_CNODE *X = S->node;
    if (SpanExpandedFn fn = expanded_for(S, nd))
      if (*X->t != *X->next->t && t == t) {
        const int r = fn(t, X, nd, S->dim, S->rat, D);
        return r < 0 ? crv_failed(r) : r;
      }
  }
  return bs_core_general(t, nd, S, D);
}

int ag_eval_bs_side(double t, AG_SPLINE *S, double *P) {
  double *D[1] = {P};
  return ag_eval_bs_core(t, 0, S, D);
}

int ag_eval_bs_d1(double t, AG_SPLINE *S, double *P, double *D1) {
  double *D[2] = {P, D1};
  return ag_eval_bs_core(t, 1, S, D);
}

int ag_eval_bs_d2(double t, AG_SPLINE *S, double *P, double *D1, double *D2) {
  double *D[3] = {P, D1, D2};
  return ag_eval_bs_core(t, 2, S, D);
}

/* Chains up to this many records are read into destinations on the
 * stack. */
#define AG_EVAL_STACK_ORDERS 8

static inline __attribute__((always_inline)) int bs_chain(double t, int nd, AG_SPLINE *S,
                                                         AG_CPOINT *D) {
  if (!S) return crv_failed(-4);
  const int orders = nd < 0 ? 0 : nd;
  double *stack[AG_EVAL_STACK_ORDERS];
  double **out = stack;
  if (orders >= AG_EVAL_STACK_ORDERS) {
    const int degree = S->m > orders ? S->m : orders;
    if (!cache_serves(degree, S->dim) && ag_eval_bs_cache(degree, S->dim) != 0)
      return crv_failed(-5);
    out = s_out;
  }
  AG_CPOINT *record = D;
  for (int k = 0; k <= orders; k++) {
    out[k] = record ? record->P : nullptr;
    if (record) record = record->next;
  }
  const int r = bs_core(t, nd, S, out);
  return r < 0 ? crv_failed(r) : r;
}

int ag_eval_bs(double t, int nd, AG_SPLINE *S, AG_CPOINT *D) { return bs_chain(t, nd, S, D); }

int ag_eval_bs_homog(double t, int nd, AG_SPLINE *S, AG_CPOINT *D) {
  if (!S) return -4;
  if (!S->rat) return ag_eval_bs(t, nd, S, D);
  const int rat = S->rat;
  S->rat = 0;
  S->dim++;
  const int result = ag_eval_bs(t, nd, S, D);
  S->dim--;
  S->rat = rat;
  return result;
}

int ag_eval_bs_local(double t, int nd, AG_SPLINE *S, AG_CPOINT *D) {
  if (!S) return -2;
  AG_CNODE *X = S->node;
  const int unit = S->ctype == AG_BEZIER01;
  double a = 0.0, b = 0.0;
  if (unit) {
    a = *X->t;
    b = *X->next->t;
    *X->t = 0.0;
    *X->next->t = 1.0;
  }
  const int in = *X->t <= t && t <= *X->next->t;
  const int r = ag_eval_bs(t, nd, S, D);
  if (unit) {
    *X->t = a;
    *X->next->t = b;
  }
  return r != 0 ? -1 : in;
}

/* ------------------------------------------------------------------------
 * Locating and evaluating curves
 * ------------------------------------------------------------------------ */

// One wrapper record per thread.
static thread_local AG_CURVE s_wrap;

AG_CURVE *ag_crv_tmp_wrap(AG_SPLINE *S) {
  if (!S) return nullptr;
  s_wrap.rec = AG_ID_CURVE;
  s_wrap.mbk_hanger = nullptr;
  s_wrap.owner = nullptr;
  s_wrap.dim = S->dim;
  s_wrap.nbs = 1;
  s_wrap.form = S->form > 0 ? 1 : 0;
  s_wrap.bs0 = s_wrap.bs = S;
  s_wrap.box = ag_bs_box(S);
  return &s_wrap;
}

int ag_crv_locate_t(AG_CURVE *crv, double *tp) {
  if (!crv || !crv->bs0 || !tp) return -1;
  double t = *tp;
  // Fast path: t still in the current span (its right end included).
  if (crv->bs) {
    const AG_SPLINE *S = crv->bs;
    const AG_CNODE *X = S->node;
    if (X && X->next && X->next->t != X->t) {
      const double t0 = *S->node0->t, t1 = *S->noden->t, a = *X->t;
      if (t0 <= t && t <= t1 && a <= t && t <= *X->next->t && t0 <= a && a < t1)
        return 1;
    }
  } else {
    crv->bs = crv->bs0;
  }
  AG_SPLINE *first = crv->bs0, *last = first;
  if (crv->nbs > 1 && first->prev)
    last = first->prev;
  else
    for (int i = 1; i < crv->nbs && last->next; i++) last = last->next;
  const double start = *first->node0->t, end = *last->noden->t;
  if (crv->form > 0 || (crv->nbs == 1 && first->form > 0)) {
    ag_param_periodic(start, end, &t);
    *tp = t;
  }
  AG_SPLINE *S = first;
  if (crv->nbs > 1) {
    if (t >= *last->node0->t) {
      S = last;
    } else if (t < *first->noden->t) {
      S = first;
    } else {
      S = crv->bs;
      while (t < *S->node0->t) S = S->prev;
      while (*S->noden->t <= t) S = S->next;
    }
  }
  crv->bs = S;
  AG_CNODE *X = S->node0;
  if (S->n >= 2 && t >= *S->node0->next->t) {
    if (*S->noden->prev->t <= t) {
      X = S->noden->prev;
    } else {
      AG_CNODE *hint = S->node;
      if (!hint || !hint->next || hint->next->t == hint->t) hint = S->node0;
      X = ag_bs_span_find(S, hint, t);
    }
  }
  S->node = X;
  return start <= t && t <= end ? 1 : 0;
}

int ag_eval_crv_nd(double t, int nd, AG_CURVE *crv, AG_CPOINT *D) {
  double u = t;
  if (t != t) return crv_failed(-1);
  const int located = ag_crv_locate_t(crv, &u);
  if (located < 0) return crv_failed(-1);
  return ag_eval_bs(u, nd, crv->bs, D) != 0 ? -1 : located;
}

/* The span of S's cursor evaluated from its expansion when t lies in it,
 * inside the domain (what the wrapper's location would keep): 1 or -1;
 * 2 when the cursor's span cannot serve. */
static inline __attribute__((always_inline)) int eval_at_cursor(double t, int nd, AG_SPLINE *S,
                                                               AG_CPOINT *D) {
  const AG_CNODE *X = S->node;
  const double a = *X->t, b = *X->next->t;
  if (!(a <= t && t <= b && a < b && *S->node0->t <= a && b <= *S->noden->t)) return 2;
  SpanExpandedFn fn = S->prop && ag_bs_has_eval(S) ? nullptr : expanded_for(S, nd);
  if (fn) {
    double *out[AG_EXP_MAX_ND + 1];
    const AG_CPOINT *record = D;
    for (int k = 0; k <= nd; k++) {
      out[k] = record ? record->P : nullptr;
      if (record) record = record->next;
    }
    return fn(t, X, nd, S->dim, S->rat, out) != 0 ? crv_failed(-1) : 1;
  }
  return bs_chain(t, nd, S, D) != 0 ? -1 : 1;
}

/* ag_eval_crv_w past its first test: the box settled as making the
 * wrapper settles it, then the cursor's span or the wrapper. */
__attribute__((noinline)) static int eval_crv_w_settled(double t, int nd, AG_SPLINE *S,
                                                       AG_CPOINT *D) {
  if (S && S->node && S->node->next) {
    if (ag_bs_box_pending(S)) ag_bs_box(S);
    const int r = eval_at_cursor(t, nd, S, D);
    if (r != 2) return r;
  }
  return ag_eval_crv_nd(t, nd, ag_crv_tmp_wrap(S), D);
}

int ag_eval_crv_w(double t, int nd, AG_SPLINE *S, AG_CPOINT *D) {
  // Fast path: a settled box and t in the span at the cursor.
  if (S && S->node && S->node->next && !ag_box_is_pending(S->box)) {
    const int r = eval_at_cursor(t, nd, S, D);
    if (r != 2) return r;
  }
  return eval_crv_w_settled(t, nd, S, D);
}

/* ------------------------------------------------------------------------
 * Power forms
 * ------------------------------------------------------------------------ */

/* The coefficient a_k of a power-form span: node0, noden, then the m-1
 * nodes after noden. */
static const double *power_coefficient(const AG_SPLINE *S, int k) {
  if (k == 0) return S->node0->Pw;
  const AG_CNODE *x = S->noden;
  for (int i = 1; i < k; i++) x = x->next;
  return x->Pw;
}

int ag_eval_crv(double t, int nd, AG_SPLINE *S, AG_CPOINT *D) {
  if (!S) return -1;
  if (S->prop && ag_bs_has_eval(S)) {
    double *out[AG_EVAL_SPEC_MAX_ORDER + 1] = {};
    if (nd < 0 || nd > AG_EVAL_SPEC_MAX_ORDER) return -1;
    AG_CPOINT *record = D;
    for (int k = 0; k <= nd && record; k++, record = record->next) out[k] = record->P;
    return ag_bs_prop_eval(t, nd, S, out) == 0 ? 0 : -1;
  }
  const int m = S->m, dim = S->dim, rat = S->rat;
  const int w = rat ? dim + 1 : dim;
  if (nd < 0) nd = 0;
  if (ag_eval_bs_cache(m > nd ? m : nd, dim) != 0) return -1;
  double **V = s_vec;
  double s = t, h = 1.0;
  const int unit = S->ctype == AG_POWER01;
  if (!unit) {
    h = 1.0 / (*S->node0->next->t - *S->node0->t);
    s = (t - *S->node0->t) * h;
  }
  // Horner with a Taylor shift: V[r] becomes the r-th s-derivative / r!.
  ag_v_copy(power_coefficient(S, m), V[m], w);
  for (int k = m; k >= 1; k--) {
    const double *a = power_coefficient(S, k - 1);
    for (int c = 0; c < w; c++) V[k - 1][c] = V[k][c] * s + a[c];
  }
  const int top = nd < m ? nd : m;
  for (int r = 1; r <= top; r++) {
    if (r >= m) break;
    for (int j = m - 1; j >= r; j--)
      for (int c = 0; c < w; c++) V[j][c] = V[j + 1][c] * s + V[j][c];
  }
  // The destinations of the derivative list, short lists padded with null.
  double **dest = s_out;
  AG_CPOINT *record = D;
  for (int k = 0; k <= nd; k++) {
    dest[k] = record ? record->P : nullptr;
    if (record) record = record->next;
  }
  if (!rat) {
    if (dest[0]) ag_v_copy(V[0], dest[0], dim);
    double fact = 1.0, hr = 1.0;  // r! and h^r
    for (int r = 1; r <= nd; r++) {
      fact *= r;
      hr *= h;
      if (!dest[r]) continue;
      if (r > m)
        ag_v_set_zero(dest[r], dim);
      else
        ag_v_scale(unit ? fact : fact * hr, V[r], dest[r], dim);
    }
    return 0;
  }
  double fact = 1.0;
  for (int r = 2; r <= top; r++) {
    fact *= r;
    ag_v_scale(fact, V[r], V[r], w);
  }
  for (int r = m + 1; r <= nd; r++) ag_v_set_zero(V[r], w);
  const double w0 = V[0][dim];
  const double q = w0 >= ag_mach_eps ? 1.0 / w0 : 1.0;
  for (int i = 0; i < dim; i++) V[0][i] *= q;
  for (int r = 1; r <= nd; r++) {
    for (int i = 0; i < dim; i++) V[r][i] -= V[0][i] * V[r][dim];
    for (int j = r - 1; j >= 1; j--) {
      const double c = ag_binom(r, j) * V[r - j][dim];
      for (int i = 0; i < dim; i++) V[r][i] -= V[j][i] * c;
    }
    for (int i = 0; i < dim; i++) V[r][i] *= q;
  }
  if (dest[0]) ag_v_copy(V[0], dest[0], dim);
  double hr = 1.0;
  for (int r = 1; r <= nd; r++) {
    hr *= h;
    if (dest[r]) ag_v_scale(unit ? 1.0 : hr, V[r], dest[r], dim);
  }
  return 0;
}

/* The point a rational power span is evaluated into stays on the stack
 * up to this dimension. */
#define AG_POW_CRV_STACK_DIM 9

int ag_eval_pow_crv(double t, AG_SPLINE *S, double *D1) {
  if (!S || !D1) return -1;
  const int m = S->m, dim = S->dim;
  if (S->rat) {
    // The quotient rule needs the point too: a two-record chain, the
    // point into scratch and the derivative into D1.
    double stack[AG_POW_CRV_STACK_DIM + 1];
    double *P = dim <= AG_POW_CRV_STACK_DIM
                    ? stack
                    : (double *)ag_mem_alloc((size_t)(dim + 1) * sizeof(double));
    if (!P) return -1;
    AG_CPOINT point = {nullptr, nullptr, P}, derivative = {nullptr, &point, D1};
    point.next = &derivative;
    const int r = ag_eval_crv(t, 1, S, &point) == 0 ? 0 : -1;
    if (P != stack) ag_mem_free(&P);
    return r;
  }
  const int unit = S->ctype == AG_POWER01;
  double h = 1.0, s = t;
  if (!unit) {
    const double span = *S->node0->next->t - *S->node0->t;
    if (fabs(span) > ag_mach_eps) {
      h = 1.0 / span;
      s = (t - *S->node0->t) * h;
    }
  }
  const double *a1 = power_coefficient(S, 1);
  if (m == 1) {
    ag_v_scale(unit ? 1.0 : h, a1, D1, dim);
    return 0;
  }
  ag_v_scale((double)m, power_coefficient(S, m), D1, dim);
  for (int k = m - 1; k >= 2; k--) {
    const double *ak = power_coefficient(S, k);
    for (int i = 0; i < dim; i++) D1[i] = ak[i] * k + D1[i] * s;
  }
  for (int i = 0; i < dim; i++) D1[i] = D1[i] * s + a1[i];
  if (!unit) ag_v_scale(h, D1, D1, dim);
  return 0;
}

/* ------------------------------------------------------------------------
 * Small routines on the evaluators
 * ------------------------------------------------------------------------ */

double ag_poly_horner(double t, const double *c, int n) {
  double v = c[n];
  for (int k = n; k >= 1; k--) v = (v / k) * t + c[k - 1];
  return v;
}

/* Curvature vectors up to this dimension stay on the stack. */
#define AG_CURV_STACK_DIM 10

double ag_crv_curv_along(double t, AG_CURVE *crv, const double *dir, int flip) {
  if (!crv) return AG_CURV_NONE;
  const int d = crv->dim;
  if (d < 1) return AG_CURV_NONE;
  double stack[AG_CURV_STACK_DIM];
  double *K = d <= AG_CURV_STACK_DIM ? stack : (double *)ag_mem_alloc((size_t)d * sizeof(double));
  if (!K) return AG_CURV_NONE;
  double result = AG_CURV_NONE;
  if (ag_eval_crv_geom(t, crv, nullptr, nullptr, K) >= 0) {
    result = ag_v_dot(dir, K, d);
    if (flip > 0) result = -result;
  }
  if (K != stack) ag_mem_free(&K);
  return result;
}

double ag_bs_curv_along(double t, AG_SPLINE *S, const double *dir, int flip) {
  return ag_crv_curv_along(t, ag_crv_tmp_wrap(S), dir, flip);
}

int ag_eval_crv_pt(double t, AG_OB *ob, double *P) { return ag_eval1_0(t, ob, P); }
int ag_eval_pt_crv(double t, AG_OB *ob, double *P) { return ag_eval1_0(t, ob, P); }
int ag_eval_crv_d1(double t, AG_OB *ob, double *P, double *D1) {
  return ag_eval1_1(t, ob, P, D1);
}
int ag_eval_pt_crv_d1(double t, AG_OB *ob, double *P, double *D1) {
  return ag_eval1_1(t, ob, P, D1);
}
int ag_eval_pt_crv_d2(double t, AG_OB *ob, double *P, double *D1, double *D2) {
  return ag_eval1_2(t, ob, P, D1, D2);
}
int ag_eval_crv_tan(double t, AG_OB *ob, double *T) { return ag_eval1_tan(t, ob, T); }
int ag_eval_crv_side(double t, AG_OB *ob, double *P, double *T) {
  return ag_eval1_geom(t, ob, 1, P, T, nullptr);
}
int ag_eval_pt_crv_geom(double t, AG_OB *ob, double *P, double *T) {
  return ag_eval1_geom(t, ob, 1, P, T, nullptr);
}
int ag_eval_crv_geom(double t, AG_OB *ob, double *P, double *T, double *K) {
  return ag_eval1_geom(t, ob, 1, P, T, K);
}
