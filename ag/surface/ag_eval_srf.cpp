/* ag_eval_srf.cpp: surface evaluation: the span search with its cursor,
 * stepping across span boundaries, the core evaluator (mirrored gathering,
 * tensor de Boor, derivatives, the quotient rule), power-form patches,
 * bilinear quads and the evaluation work arrays.  Normals and curvature
 * are in ag_srf_nrm.cpp, grid walkers in ag_srf_grid.cpp. */
#include <math.h>
#include <string.h>

#include <type_traits>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "ag_o_srf.h"
#include "ag_work.h"

/* The work arrays never hold fewer rows than this (degrees up to 32). */
#define AG_SRF_CACHE_MIN_ROWS 33
/* Nor fewer doubles per grid point (dimension 3 with a weight). */
#define AG_SRF_CACHE_MIN_WIDTH 4
/* Destination tables of the entry points stay on the stack up to this
 * many partials (orders up to 9). */
#define AG_SRF_STACK_PARTIALS 55

/* ------------------------------------------------------------------------
 * Work arrays: two knot windows of 2N doubles addressed from element N-1,
 * and a grid of N x N points of W doubles.  Grown, never shrunk.
 * ------------------------------------------------------------------------ */
static int s_rows = 0, s_width = 0;
static double *s_ku = nullptr, *s_kv = nullptr, *s_grid = nullptr;

int ag_eval_srf_cache_free(void) {
  if (s_rows == 0) return 0;
  ag_mem_free(&s_ku);
  ag_mem_free(&s_kv);
  ag_mem_free(&s_grid);
  s_rows = s_width = 0;
  return 0;
}

/* Grows the arrays to at least rows rows and width doubles per point: 1
 * grown, 0 large enough, -1 failed (the arrays are then empty). */
static int cache_grow(int rows, int width) {
  if (rows < AG_SRF_CACHE_MIN_ROWS) rows = AG_SRF_CACHE_MIN_ROWS;
  if (width < AG_SRF_CACHE_MIN_WIDTH) width = AG_SRF_CACHE_MIN_WIDTH;
  if (rows <= s_rows && width <= s_width) return 0;
  if (rows < s_rows) rows = s_rows;
  if (width < s_width) width = s_width;
  if (s_rows == 0 && ag_at_exit(ag_eval_srf_cache_free) != 0) return -1;
  ag_mem_free(&s_ku);
  ag_mem_free(&s_kv);
  ag_mem_free(&s_grid);
  s_ku = (double *)ag_mem_alloc(2 * (size_t)rows * sizeof(double));
  s_kv = (double *)ag_mem_alloc(2 * (size_t)rows * sizeof(double));
  s_grid = (double *)ag_mem_alloc((size_t)rows * rows * width * sizeof(double));
  if (!s_ku || !s_kv || !s_grid) {
    ag_mem_free(&s_ku);
    ag_mem_free(&s_kv);
    ag_mem_free(&s_grid);
    s_width = 0;
    // The clean-up function stays registered; with no rows it does nothing.
    s_rows = 0;
    return -1;
  }
  s_rows = rows;
  s_width = width;
  return 1;
}

int ag_eval_srf_cache(int mu, int mv) {
  return cache_grow((mu > mv ? mu : mv) + 1, AG_SRF_CACHE_MIN_WIDTH);
}

static inline double *G(int i, int j) {
  return s_grid + ((size_t)i * (size_t)s_rows + (size_t)j) * (size_t)s_width;
}

static inline int imax(int a, int b) { return a > b ? a : b; }
static inline int imin(int a, int b) { return a < b ? a : b; }

/* ------------------------------------------------------------------------
 * Span search
 * ------------------------------------------------------------------------ */

int ag_find_srf_span(double u, double v, AG_SURFACE *S) {
  if (!S || !S->node0 || !S->noden) return 0;
  AG_SNODE *n0 = S->node0, *nn = S->noden;
  const double ulo = *n0->u, vlo = *n0->v, uhi = *nn->u, vhi = *nn->v;
  if (!S->node) S->node = n0;
  AG_SNODE *X = S->node;
  if (!X->unext || !X->vnext || X->u == nn->u || X->v == nn->v || X->unext->u == X->u ||
      X->vnext->v == X->v)
    X = n0;
  int fu = 1, fv = 1;
  if (u > *X->unext->u) {
    fu = 0;
    if (uhi > *X->unext->u) {
      AG_SNODE *Y = X->unext;
      while (Y->unext) {
        Y = Y->unext;
        fu = *Y->u >= u;
        if (fu || *Y->u >= uhi) break;
      }
      X = Y->uprev;
    }
  } else if (u < *X->u) {
    fu = 0;
    if (*X->u > ulo) {
      while (X->uprev) {
        X = X->uprev;
        fu = *X->u <= u;
        if (fu || *X->u <= ulo) break;
      }
    }
  }
  if (v > *X->vnext->v) {
    fv = 0;
    if (vhi > *X->vnext->v) {
      AG_SNODE *Y = X->vnext;
      while (Y->vnext) {
        Y = Y->vnext;
        fv = *Y->v >= v;
        if (fv || *Y->v >= vhi) break;
      }
      X = Y->vprev;
    }
  } else if (v < *X->v) {
    fv = 0;
    if (*X->v > vlo) {
      while (X->vprev) {
        X = X->vprev;
        fv = *X->v <= v;
        if (fv || *X->v <= vlo) break;
      }
    }
  }
  S->node = X;
  return fu && fv;
}

int ag_srf_uv_periodic(AG_SURFACE *S, double *u, double *v) {
  if (!S || !S->node0 || !S->noden) return 0;
  if (S->formu > 0) ag_param_periodic(*S->node0->u, *S->noden->u, u);
  if (S->formv > 0) ag_param_periodic(*S->node0->v, *S->noden->v, v);
  return ag_find_srf_span(*u, *v, S);
}

int ag_srf_span_step(double u, double v, double du, double dv, AG_SURFACE *S) {
  int r = ag_find_srf_span(u, v, S);
  if (!S || !S->node) return r;
  const double tol = ag_zero_10;
  AG_SNODE *X = S->node;
  if (u < *X->u + tol && du < -tol) {
    if (X->u == S->node0->u) {
      r = 0;
    } else {
      const double *old = X->u;
      while (X->uprev && X->u == old) X = X->uprev;
    }
  } else if (u > *X->unext->u - tol && du > tol) {
    if (X->unext->u == S->noden->u) {
      r = 0;
    } else {
      X = X->unext;
      while (X->unext && X->unext->u == X->u) X = X->unext;
    }
  }
  if (v < *X->v + tol && dv < -tol) {
    if (X->v == S->node0->v) {
      r = 0;
    } else {
      const double *old = X->v;
      while (X->vprev && X->v == old) X = X->vprev;
    }
  } else if (v > *X->vnext->v - tol && dv > tol) {
    if (X->vnext->v == S->noden->v) {
      r = 0;
    } else {
      X = X->vnext;
      while (X->vnext && X->vnext->v == X->v) X = X->vnext;
    }
  }
  S->node = X;
  return r;
}

/* ------------------------------------------------------------------------
 * Core evaluation
 * ------------------------------------------------------------------------ */

/* A knot into a knot window: its value, or (for the kept nets of the
 * fixed-bound core) the address of the double. */
static inline void take_knot(double &K, const double *t) { K = *t; }
static inline void take_knot(const double *&K, const double *t) { K = t; }

/* Gathers the knots of the span at the cursor into the windows Ku, Kv
 * (addressed from 1-m to m) and hands each control point of its net to
 * store(i, j, Pw), each direction mirrored when the parameter lies in the
 * upper half of the span: 0, or -1 when the grid around the cursor is
 * incomplete.  The degrees are S's, passed as constants by the
 * fixed-bound core so that its loops unroll. */
template <typename IntU, typename IntV, typename Knot, typename Store>
static int gather(double u, double v, const AG_SURFACE *S, IntU mu, IntV mv, Knot *Ku,
                  Knot *Kv, Store store) {
  AG_SNODE *X = S->node;
  if (!X || !X->unext || !X->vnext) return -1;
  const bool mir_u = (*X->unext->u - u) <= (u - *X->u);
  const bool mir_v = (*X->vnext->v - v) <= (v - *X->v);
  // Knots of columns 1-mu .. 0 relative to X, walking left along X's row,
  // and of rows 1-mv .. 0 walking down its column; those of columns and
  // rows 0 .. m come with the control points.
  AG_SNODE *x = X;
  for (int k = 0;; k--) {
    if (!x || !x->u) return -1;
    take_knot(Ku[mir_u ? 1 - k : k], x->u);
    if (k == 1 - mu) break;
    x = x->uprev;
  }
  x = X;
  for (int k = 0;; k--) {
    if (!x || !x->v) return -1;
    take_knot(Kv[mir_v ? 1 - k : k], x->v);
    if (k == 1 - mv) break;
    x = x->vprev;
  }
  AG_SNODE *row = X;
  for (int j = 0; j <= mv; j++, row = row->vnext) {
    if (!row || !row->v) return -1;
    take_knot(Kv[mir_v ? 1 - j : j], row->v);
    x = row;
    const int gj = mir_v ? mv - j : j;
    for (int i = 0; i <= mu; i++, x = x->unext) {
      if (!x || !x->Pw) return -1;
      if (j == 0) {
        if (!x->u) return -1;
        take_knot(Ku[mir_u ? 1 - i : i], x->u);
      }
      store(mir_u ? mu - i : i, gj, x->Pw);
    }
  }
  return 0;
}

/* The quotient rule on the grid for every partial of the returned set, in
 * row order: S(i,j) = q A(i,j) - sum of binom(i,k) binom(j,l) (q w(k,l))
 * S(i-k, j-l) over (k,l) != (0,0).  The weights stay in place. */
static void quotient_rule(int nu, int nv, int dim) {
  const int nmax = imax(nu, nv);
  const double q = 1.0 / G(0, 0)[dim];
  double *g00 = G(0, 0);
  for (int c = 0; c < dim; c++) g00[c] = q * g00[c];
  for (int j = 0; j <= nv; j++) {
    for (int i = 0; i <= imin(nu, nmax - j); i++) {
      if (i == 0 && j == 0) continue;
      double *g = G(i, j);
      for (int c = 0; c < dim; c++) {
        double sum = 0.0;
        for (int l = 0; l <= j; l++) {
          for (int k = 0; k <= i; k++) {
            if (k == 0 && l == 0) continue;
            const double b = ag_binom(i, k) * ag_binom(j, l);
            sum += b * (q * G(k, l)[dim]) * G(i - k, j - l)[c];
          }
        }
        g[c] = q * g[c] - sum;
      }
    }
  }
}

int ag_eval_srf_core_plain(double u, double v, int nu, int nv, AG_SURFACE *S, double **D) {
  if (!S || nu < 0 || nv < 0 || nu > AG_SRF_MAX_ORDER || nv > AG_SRF_MAX_ORDER) return -1;
  const int mu = S->mu, mv = S->mv;
  if (mu < 1 || mv < 1 || S->dim < 1) return -1;
  const int w = ag_srf_width(S);
  // The grid holds rows 0..max(mu, nu) and columns 0..max(mv, nv).
  if (cache_grow(imax(imax(mu, mv), imax(nu, nv)) + 1, w) < 0) return -1;
  const int eu = imin(nu, mu), ev = imin(nv, mv), nmax = imax(nu, nv);
  const bool rat = S->ratu || S->ratv;
  double *Ku = s_ku + s_rows - 1, *Kv = s_kv + s_rows - 1;
  // Non-homogeneous rational points enter the grid multiplied by their
  // weights.
  const bool weigh = rat && S->ratu != -1 && S->ratv != -1;
  const int dim = S->dim;
  const auto store = [weigh, dim, w](int i, int j, const double *P) {
    double *g = G(i, j);
    if (weigh) {
      const double wt = P[dim];
      for (int c = 0; c < dim; c++) g[c] = P[c] * wt;
      g[dim] = wt;
    } else {
      for (int c = 0; c < w; c++) g[c] = P[c];
    }
  };
  if (gather(u, v, S, mu, mv, Ku, Kv, store) != 0) return -1;
  for (int r = 1; r <= mu; r++) {
    for (int i = 0; i <= mu - r; i++) {
      const double L = Ku[i - (mu - r)], R = Ku[i + 1];
      const double a = fabs(R - L) >= ag_zero_20 ? (u - L) / (R - L) : 1.0;
      for (int j = 0; j <= mv; j++) {
        double *g = G(i, j);
        const double *h = G(i + 1, j);
        for (int c = 0; c < w; c++) g[c] = g[c] * (1.0 - a) + h[c] * a;
      }
    }
  }
  for (int i = 0; i <= eu; i++) {
    for (int r = 1; r <= mv; r++) {
      for (int j = 0; j <= mv - r; j++) {
        const double L = Kv[j - (mv - r)], R = Kv[j + 1];
        const double a = fabs(R - L) >= ag_zero_20 ? (v - L) / (R - L) : 1.0;
        double *g = G(i, j);
        const double *h = G(i, j + 1);
        for (int c = 0; c < w; c++) g[c] = g[c] * (1.0 - a) + h[c] * a;
      }
    }
  }
  for (int r = 1; r <= eu; r++) {
    for (int i = eu; i >= r; i--) {
      const double d = Ku[i - r + 1] - u;
      const double f = fabs(d) >= ag_zero_20 ? (mu - r + 1) / d : 0.0;
      for (int j = 0; j <= imin(mv, nmax - i); j++) {
        double *g = G(i, j);
        const double *h = G(i - 1, j);
        for (int c = 0; c < w; c++) g[c] = (g[c] - h[c]) * f;
      }
    }
  }
  for (int i = mu + 1; i <= nu; i++)
    for (int j = 0; j <= imin(nv, nmax - i); j++)
      for (int c = 0; c < w; c++) G(i, j)[c] = 0.0;
  for (int r = 1; r <= ev; r++) {
    for (int j = ev; j >= r; j--) {
      const double d = Kv[j - r + 1] - v;
      const double f = fabs(d) >= ag_zero_20 ? (mv - r + 1) / d : 0.0;
      for (int i = 0; i <= eu; i++) {
        double *g = G(i, j);
        const double *h = G(i, j - 1);
        for (int c = 0; c < w; c++) g[c] = (g[c] - h[c]) * f;
      }
    }
  }
  for (int j = mv + 1; j <= nv; j++)
    for (int i = 0; i <= imin(nu, nmax - j); i++)
      for (int c = 0; c < w; c++) G(i, j)[c] = 0.0;
  if (rat) quotient_rule(nu, nv, S->dim);
  int k = 0;
  for (int j = 0; j <= nv; j++)
    for (int i = 0; i <= imin(nu, nmax - j); i++, k++)
      if (D[k]) ag_v_copy(G(i, j), D[k], S->dim);
  return 0;
}

/* A fixed-bound core of the surface's degrees and the orders, or null. */
typedef int (*AG_SRF_CORE_FN)(double u, double v, AG_SURFACE *S, double **D);

#if defined(__x86_64__) && defined(__GNUC__)
/* The core's steps for a polynomial three-dimensional surface of degrees
 * (MU, MV) at orders (N, N), N 0 or 1: the same operations in the same
 * order as the general loops, with every bound known to the compiler and
 * each point held as one four-lane vector (x, y, z, 0), so that a blend
 * is one vector multiply-add.  The values are identical bit for bit: the
 * lanes round alone, no fused multiply-add is used, and the zero lane
 * stays zero.  Taken on processors with AVX (checked once). */
#define AG_SRF_AVX __attribute__((target("avx")))

AG_SRF_AVX static inline __m256d pt3_load(const double *P) {
  return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(P)), _mm_load_sd(P + 2), 1);
}

/* g (1 - a) + h a, lane by lane. */
AG_SRF_AVX static inline __m256d pt3_blend(__m256d g, __m256d h, double a) {
  return _mm256_add_pd(_mm256_mul_pd(g, _mm256_set1_pd(1.0 - a)),
                       _mm256_mul_pd(h, _mm256_set1_pd(a)));
}

/* (g - h) f, lane by lane. */
AG_SRF_AVX static inline __m256d pt3_diff(__m256d g, __m256d h, double f) {
  return _mm256_mul_pd(_mm256_sub_pd(g, h), _mm256_set1_pd(f));
}

AG_SRF_AVX static inline void pt3_store(__m256d g, double *D) {
  if (!D) return;
  _mm_storeu_pd(D, _mm256_castpd256_pd128(g));
  _mm_store_sd(D + 2, _mm256_extractf128_pd(g, 1));
}

/* The blend factor of knots L, R at t, as the general loops take it. */
static inline double blend_at(double t, double L, double R) {
  return fabs(R - L) >= ag_zero_20 ? (t - L) / (R - L) : 1.0;
}

/* The net the fixed-bound core of degrees (MU, MV) gathered last: the
 * addresses of its control points and knots in the order the blends take
 * them, for the surface, cursor node and mirror flags it was gathered at.
 * Grid evaluation stays in one span for many calls, and taking the
 * addresses from here skips the walk through the node links.  Only the
 * addresses are kept, so moved points and knot values are read afresh;
 * any change to the links or to the Pw and knot pointers of any grid
 * changes the node generation, which discards the net. */
template <int MU, int MV>
struct AG_SRF_KEPT_NET {
  bool valid;
  bool mir_u, mir_v;
  unsigned long generation;
  const AG_SURFACE *S;
  const AG_SNODE *X;
  const double *pts[MU + 1][MV + 1];
  const double *ku[2 * MU], *kv[2 * MV];
};

/* Gathers the net of S's span at the cursor for (u, v) into the
 * windows Ku, Kv and the point table pts: from the kept net when it is of
 * the same surface, span, mirror flags and generation; else by the walk,
 * keeping the net when the span is the one of the last call (so a stream
 * of calls in scattered spans pays for no keeping).  0, or -1 when the
 * grid around the cursor is incomplete. */
template <int MU, int MV>
__attribute__((always_inline)) static inline int gather_kept(double u, double v, const AG_SURFACE *S, double *Ku, double *Kv,
                       const double *(*&pts)[MV + 1], const double *(*local)[MV + 1]) {
  static AG_SRF_KEPT_NET<MU, MV> k;
  typedef std::integral_constant<int, MU> Du;
  typedef std::integral_constant<int, MV> Dv;
  const AG_SNODE *X = S->node;
  if (k.S != S || k.X != X || k.generation != ag_snode_generation) {
    k.valid = false;
    k.S = S;
    k.X = X;
    k.generation = ag_snode_generation;
    pts = local;
    return gather(u, v, S, Du(), Dv(), Ku, Kv,
                  [local](int i, int j, const double *Pw) { local[i][j] = Pw; });
  }
  if (k.valid) {
    for (int i = 0; i < 2 * MU; i++) Ku[i + 1 - MU] = *k.ku[i];
    for (int j = 0; j < 2 * MV; j++) Kv[j + 1 - MV] = *k.kv[j];
    // The knots of X and of its right (upper) neighbour are Ku[0] and
    // Ku[1] (Kv), exchanged when mirrored: the mirror test of the gather.
    const double Lu = Ku[k.mir_u ? 1 : 0], Ru = Ku[k.mir_u ? 0 : 1];
    const double Lv = Kv[k.mir_v ? 1 : 0], Rv = Kv[k.mir_v ? 0 : 1];
    if (((Ru - u) <= (u - Lu)) == k.mir_u && ((Rv - v) <= (v - Lv)) == k.mir_v) {
      pts = k.pts;
      return 0;
    }
    k.valid = false;
  }
  {
    if (gather(u, v, S, Du(), Dv(), k.ku + MU - 1, k.kv + MV - 1,
               [&](int i, int j, const double *Pw) { k.pts[i][j] = Pw; }) != 0)
      return -1;
    k.mir_u = (*X->unext->u - u) <= (u - *X->u);
    k.mir_v = (*X->vnext->v - v) <= (v - *X->v);
    k.valid = true;
  }
  for (int i = 0; i < 2 * MU; i++) Ku[i + 1 - MU] = *k.ku[i];
  for (int j = 0; j < 2 * MV; j++) Kv[j + 1 - MV] = *k.kv[j];
  pts = k.pts;
  return 0;
}

/* The u blend factors of the window ku (2 MU knots) at u in the order
 * the blends take them, and the u derivative factor in *fu.  They depend
 * on u and the window alone; along a grid line of constant u they are
 * those of the last call, taken again when u and every knot are the same
 * bits. */
template <int MU>
static inline const double *u_factors(double u, const double *ku, double *fu) {
  static double last_u, last_ku[2 * MU], last_au[MU * (MU + 1) / 2], last_fu;
  static bool have_u;
  if (!have_u || memcmp(&last_u, &u, sizeof u) != 0 || memcmp(last_ku, ku, sizeof last_ku) != 0) {
    const double *Ku = ku + MU - 1;
    int n = 0;
#pragma GCC unroll 8
    for (int r = 1; r <= MU; r++)
#pragma GCC unroll 8
      for (int i = 0; i <= MU - r; i++) last_au[n++] = blend_at(u, Ku[i - (MU - r)], Ku[i + 1]);
    const double du = Ku[1] - u;
    last_fu = fabs(du) >= ag_zero_20 ? MU / du : 0.0;
    last_u = u;
    memcpy(last_ku, ku, sizeof last_ku);
    have_u = true;
  }
  *fu = last_fu;
  return last_au;
}

/* The blends of the general loops on the net of four-lane points: the u
 * steps with the factors au over every row, then the v steps over rows 0
 * to N; with N 1 the first partials replace net[1][0] and net[0][1]. */
template <int MU, int MV, int N>
AG_SRF_AVX static inline void blend_net(__m256d (&net)[MU + 1][MV + 1], const double *au,
                                        double fu, double v, const double *Kv) {
  int n = 0;
#pragma GCC unroll 8
  for (int r = 1; r <= MU; r++)
#pragma GCC unroll 8
    for (int i = 0; i <= MU - r; i++, n++)
      for (int j = 0; j <= MV; j++)
        net[i][j] = pt3_blend(net[i][j], net[i + 1][j], au[n]);
  // The rows of the v steps are independent: each blend is taken for all
  // of them at once.
#pragma GCC unroll 8
  for (int r = 1; r <= MV; r++)
#pragma GCC unroll 8
    for (int j = 0; j <= MV - r; j++) {
      const double a = blend_at(v, Kv[j - (MV - r)], Kv[j + 1]);
      for (int i = 0; i <= N; i++) net[i][j] = pt3_blend(net[i][j], net[i][j + 1], a);
    }
  if (N == 1) {
    const double dv = Kv[1] - v;
    const double fv = fabs(dv) >= ag_zero_20 ? MV / dv : 0.0;
    net[1][0] = pt3_diff(net[1][0], net[0][0], fu);
    net[0][1] = pt3_diff(net[0][1], net[0][0], fv);
  }
}

/* The net of S's span at (u, v) for the fixed-bound cores: the control
 * point addresses, the knot windows and the u factors. */
template <int MU, int MV>
struct AG_SRF_FIXED_SPAN {
  const double *local[MU + 1][MV + 1];
  const double *(*pts)[MV + 1] = nullptr;
  double ku[2 * MU], kv[2 * MV];
  const double *au = nullptr;
  double fu = 0.0;
  /* 0, or -1 when the grid around the cursor is incomplete. */
  __attribute__((always_inline)) int take(double u, double v, const AG_SURFACE *S) {
    if (gather_kept<MU, MV>(u, v, S, ku + MU - 1, kv + MV - 1, pts, local) != 0) return -1;
    au = u_factors<MU>(u, ku, &fu);
    return 0;
  }
  const double *Kv() const { return kv + MV - 1; }
};

template <int MU, int MV, int N>
AG_SRF_AVX static int core_fixed(double u, double v, AG_SURFACE *S, double **D) {
  AG_SRF_FIXED_SPAN<MU, MV> x;
  if (x.take(u, v, S) != 0) return -1;
  __m256d net[MU + 1][MV + 1];
  for (int i = 0; i <= MU; i++)
    for (int j = 0; j <= MV; j++) net[i][j] = pt3_load(x.pts[i][j]);
  blend_net<MU, MV, N>(net, x.au, x.fu, v, x.Kv());
  if (N == 1) {
    pt3_store(net[1][0], D[1]);
    pt3_store(net[0][1], D[2]);
  }
  pt3_store(net[0][0], D[0]);
  return 0;
}

/* The same for a rational three-dimensional surface: each point held as
 * (x w, y w, z w, w), the lanes the general loops blend, then the
 * quotient rule of the general loops for orders (N, N), N 0 or 1, step
 * for step (the weight lane stays in place).  Points stored with their
 * weights applied (either rational flag -1) are taken as they are. */
template <int MU, int MV, int N>
AG_SRF_AVX static int core_fixed_rat(double u, double v, AG_SURFACE *S, double **D) {
  AG_SRF_FIXED_SPAN<MU, MV> x;
  if (x.take(u, v, S) != 0) return -1;
  const bool weigh = S->ratu != -1 && S->ratv != -1;
  __m256d net[MU + 1][MV + 1];
  for (int i = 0; i <= MU; i++)
    for (int j = 0; j <= MV; j++) {
      const double *P = x.pts[i][j];
      if (weigh)  // (x, y, z, 1) times w: the weight lane is w itself
        net[i][j] = _mm256_mul_pd(_mm256_blend_pd(pt3_load(P), _mm256_set1_pd(1.0), 8),
                                  _mm256_set1_pd(P[3]));
      else
        net[i][j] = _mm256_loadu_pd(P);
    }
  blend_net<MU, MV, N>(net, x.au, x.fu, v, x.Kv());
  // The quotient rule: S = q A, and S' = q A' - (q w') S (the binomial
  // product is 1), summed onto 0 as the general loops sum.
  alignas(32) double w00[4];
  _mm256_store_pd(w00, net[0][0]);
  const double q = 1.0 / w00[3];
  const __m256d S00 = _mm256_blend_pd(_mm256_mul_pd(net[0][0], _mm256_set1_pd(q)), net[0][0], 8);
  if (N == 1) {
    const __m256d d[2] = {net[1][0], net[0][1]};
    for (int k = 0; k < 2; k++) {
      alignas(32) double wd[4];
      _mm256_store_pd(wd, d[k]);
      const __m256d sum =
          _mm256_add_pd(_mm256_setzero_pd(), _mm256_mul_pd(_mm256_set1_pd(q * wd[3]), S00));
      pt3_store(_mm256_sub_pd(_mm256_mul_pd(_mm256_set1_pd(q), d[k]), sum), D[1 + k]);
    }
  }
  pt3_store(S00, D[0]);
  return 0;
}

static AG_SRF_CORE_FN fixed_core(const AG_SURFACE *S, int nu, int nv) {
  static const bool avx = __builtin_cpu_supports("avx");
  if (!avx || S->dim != 3 || nu != nv || nu > 1) return nullptr;
  if (S->mu < 1 || S->mu > 3 || S->mv < 1 || S->mv > 3) return nullptr;
  static const AG_SRF_CORE_FN table[2][3][3] = {
      {{core_fixed<1, 1, 0>, core_fixed<1, 2, 0>, core_fixed<1, 3, 0>},
       {core_fixed<2, 1, 0>, core_fixed<2, 2, 0>, core_fixed<2, 3, 0>},
       {core_fixed<3, 1, 0>, core_fixed<3, 2, 0>, core_fixed<3, 3, 0>}},
      {{core_fixed<1, 1, 1>, core_fixed<1, 2, 1>, core_fixed<1, 3, 1>},
       {core_fixed<2, 1, 1>, core_fixed<2, 2, 1>, core_fixed<2, 3, 1>},
       {core_fixed<3, 1, 1>, core_fixed<3, 2, 1>, core_fixed<3, 3, 1>}}};
  static const AG_SRF_CORE_FN rational[2][3][3] = {
      {{core_fixed_rat<1, 1, 0>, core_fixed_rat<1, 2, 0>, core_fixed_rat<1, 3, 0>},
       {core_fixed_rat<2, 1, 0>, core_fixed_rat<2, 2, 0>, core_fixed_rat<2, 3, 0>},
       {core_fixed_rat<3, 1, 0>, core_fixed_rat<3, 2, 0>, core_fixed_rat<3, 3, 0>}},
      {{core_fixed_rat<1, 1, 1>, core_fixed_rat<1, 2, 1>, core_fixed_rat<1, 3, 1>},
       {core_fixed_rat<2, 1, 1>, core_fixed_rat<2, 2, 1>, core_fixed_rat<2, 3, 1>},
       {core_fixed_rat<3, 1, 1>, core_fixed_rat<3, 2, 1>, core_fixed_rat<3, 3, 1>}}};
  return (S->ratu || S->ratv ? rational : table)[nu][S->mu - 1][S->mv - 1];
}
#else
static AG_SRF_CORE_FN fixed_core(const AG_SURFACE *, int, int) { return nullptr; }
#endif

static inline int srf_failed(int error) { return ag_eval_note_fail(AG_EVAL_ERR_SRF, error); }

int ag_eval_srf_core(double u, double v, int nu, int nv, AG_SURFACE *S, double **D) {
  // Parameters that are not numbers have no point (every span test false,
  // the sums NaN).
  if (u != u || v != v) return srf_failed(-1);
  // A special evaluator answers before the net: the net is only its
  // carrier.
  if (S && S->prop && ag_srf_has_prop(S))
    return ag_srf_spec_eval(u, v, nu, nv, S, D) == 0 ? 0 : srf_failed(-1);
  int r;
  if (S && nu >= 0 && nv >= 0)
    if (AG_SRF_CORE_FN f = fixed_core(S, nu, nv)) {
      r = f(u, v, S, D);
      return r < 0 ? srf_failed(r) : r;
    }
  r = ag_eval_srf_core_plain(u, v, nu, nv, S, D);
  return r < 0 ? srf_failed(r) : r;
}

/* The number of partials of the returned set of orders (nu, nv). */
static int partial_count(int nu, int nv) {
  const int nmax = imax(nu, nv);
  int count = 0;
  for (int j = 0; j <= nv; j++) count += imin(nu, nmax - j) + 1;
  return count;
}

/* The core into a partial-derivative grid: the destination of S(i,j) is
 * the node i steps along unext and j along vnext from grid. */
static int core_into_grid(double u, double v, int nu, int nv, AG_SURFACE *S,
                          AG_SPOINT *grid) {
  if (nu < 0 || nv < 0 || nu > AG_SRF_MAX_ORDER || nv > AG_SRF_MAX_ORDER) return srf_failed(-1);
  AG_WORK<double *, AG_SRF_STACK_PARTIALS> D((size_t)partial_count(nu, nv));
  if (!D.ok()) return srf_failed(-1);
  const int nmax = imax(nu, nv);
  int k = 0;
  AG_SPOINT *row = grid;
  for (int j = 0; j <= nv; j++) {
    AG_SPOINT *x = row;
    for (int i = 0; i <= imin(nu, nmax - j); i++, k++) {
      D[(size_t)k] = x ? x->P : nullptr;
      if (x) x = x->unext;
    }
    if (row) row = row->vnext;
  }
  return ag_eval_srf_core(u, v, nu, nv, S, D.p);
}

int ag_eval_srf_at_node(double u, double v, int nu, int nv, AG_SURFACE *S,
                        AG_SPOINT *grid) {
  if (!S) return -1;
  return core_into_grid(u, v, nu, nv, S, grid);
}

int ag_eval_srf(double u, double v, int nu, int nv, AG_SURFACE *S, AG_SPOINT *grid) {
  if (!S) return 0;
  const int r = ag_srf_uv_periodic(S, &u, &v);
  return core_into_grid(u, v, nu, nv, S, grid) < 0 ? -1 : r;
}

/* Locates and evaluates into a destination table of the orders. */
static int locate_eval(double u, double v, int nu, int nv, AG_SURFACE *S, double **D) {
  if (!S) return 0;
  const int r = ag_srf_uv_periodic(S, &u, &v);
  return ag_eval_srf_core(u, v, nu, nv, S, D) < 0 ? -1 : r;
}

int ag_eval_srf_pt(double u, double v, AG_SURFACE *S, double *P) {
  if (ag_srf_is_plane_quad(S))
    return u == u && v == v ? ag_eval_plnquad_pt(u, v, S, P) : srf_failed(-1);
  double *D[1] = {P};
  return locate_eval(u, v, 0, 0, S, D);
}

int ag_eval_srf_d1(double u, double v, AG_SURFACE *S, double *P, double *Su, double *Sv) {
  double *D[3] = {P, Su, Sv};
  return locate_eval(u, v, 1, 1, S, D);
}

int ag_eval_srf_d2(double u, double v, AG_SURFACE *S, double *P, double *Su, double *Sv,
                   double *Suu, double *Suv, double *Svv) {
  double *D[6] = {P, Su, Suu, Sv, Suv, Svv};
  return locate_eval(u, v, 2, 2, S, D);
}

/* ------------------------------------------------------------------------
 * Power-form patches
 * ------------------------------------------------------------------------ */

int ag_eval_srf_span(double u, double v, int nu, int nv, AG_SURFACE *S, double **D) {
  if (!S || !S->node0 || nu < 0 || nv < 0 || nu > AG_SRF_MAX_ORDER || nv > AG_SRF_MAX_ORDER ||
      u != u || v != v)
    return srf_failed(-1);
  const int mu = S->mu, mv = S->mv, dim = S->dim;
  const int w = ag_srf_width(S);
  if (cache_grow(imax(imax(mu, mv), imax(nu, nv)) + 1, w) < 0) return -1;
  const int eu = imin(nu, mu), ev = imin(nv, mv), nmax = imax(nu, nv);
  const AG_SNODE *n0 = S->node0;
  if (!n0->unext || !n0->vnext) return -1;
  double s = u, t = v, hu = 1.0, hv = 1.0;
  if (S->stype != AG_POWER01) {
    const double Du = *n0->unext->u - *n0->u, Dv = *n0->vnext->v - *n0->v;
    if (nu > 0) {
      hu = 1.0 / Du;
      s = (u - *n0->u) * hu;
    } else {
      s = (u - *n0->u) / Du;
    }
    if (nv > 0) {
      hv = 1.0 / Dv;
      t = (v - *n0->v) * hv;
    } else {
      t = (v - *n0->v) / Dv;
    }
  }
  const AG_SNODE *row = n0;
  for (int j = 0; j <= mv; j++, row = row->vnext) {
    if (!row) return -1;
    const AG_SNODE *x = row;
    for (int i = 0; i <= mu; i++, x = x->unext) {
      if (!x || !x->Pw) return -1;
      ag_v_copy(x->Pw, G(i, j), w);
    }
  }
  for (int i = 0; i <= mu; i++)
    for (int r = 0; r <= ev; r++)
      for (int j = mv; j >= r + 1; j--) {
        double *a = G(i, j - 1);
        const double *b = G(i, j);
        for (int c = 0; c < w; c++) a[c] = b[c] * t + a[c];
      }
  for (int j = 0; j <= ev; j++)
    for (int r = 0; r <= imin(eu, nmax - j); r++)
      for (int i = mu; i >= r + 1; i--) {
        double *a = G(i - 1, j);
        const double *b = G(i, j);
        for (int c = 0; c < w; c++) a[c] = b[c] * s + a[c];
      }
  const bool rat = S->ratu || S->ratv;
  if (rat) {
    // Divide the Taylor coefficients by the weight's, order by order; the
    // rows and columns above the degrees read as zeros.
    const double q = 1.0 / G(0, 0)[dim];
    for (int k = 0; k <= nmax; k++) {
      for (int i = imax(0, k - nv); i <= imin(nu, k); i++) {
        const int j = k - i;
        double *X = G(i, j);
        if (i > mu || j > mv)
          for (int c = 0; c < dim; c++) X[c] = 0.0;
        for (int a = 0; a <= imin(i, mu); a++)
          for (int b = 0; b <= imin(j, mv); b++) {
            if (a == 0 && b == 0) continue;
            const double *Y = G(i - a, j - b);
            const double wt = G(a, b)[dim];
            for (int c = 0; c < dim; c++) X[c] = X[c] - Y[c] * wt;
          }
        for (int c = 0; c < dim; c++) X[c] = X[c] * q;
      }
    }
  }
  int k = 0;
  for (int j = 0; j <= nv; j++) {
    for (int i = 0; i <= imin(nu, nmax - j); i++, k++) {
      if (!D[k]) continue;
      if (i == 0 && j == 0) {
        ag_v_copy(G(0, 0), D[k], dim);
        continue;
      }
      if (!rat && (i > eu || j > ev)) {
        ag_v_set_zero(D[k], dim);
        continue;
      }
      int64_t fact = 1;
      for (int a = 2; a <= i; a++) fact *= a;
      for (int b = 2; b <= j; b++) fact *= b;
      double h = 1.0;
      for (int a = 0; a < i; a++) h = h * hu;
      for (int b = 0; b < j; b++) h = h * hv;
      ag_v_scale((double)fact * h, G(i, j), D[k], dim);
    }
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Bilinear quads
 * ------------------------------------------------------------------------ */

int ag_srf_is_plane_quad(const AG_SURFACE *S) {
  if (!S || (S->prop && ag_srf_has_prop(S))) return 0;
  return (S->stype == AG_SRF_PLANE || S->stype == AG_SRF_PLNQUAD) && S->mu == 1 &&
         S->mv == 1 && S->nu == 1 && S->nv == 1 && S->ratu == 0 && S->ratv == 0;
}

int ag_eval_plnquad_pt(double u, double v, const AG_SURFACE *S, double *P) {
  if (!S || !S->node0) return 0;
  const AG_SNODE *n0 = S->node0;
  const double *P00 = n0->Pw, *P10 = n0->unext->Pw, *P01 = n0->vnext->Pw,
               *P11 = n0->unext->vnext->Pw;
  const double du = *n0->unext->u - *n0->u, dv = *n0->vnext->v - *n0->v;
  const double s = du > 0.0 ? (u - *n0->u) / du : u;
  const double t = dv > 0.0 ? (v - *n0->v) / dv : v;
  const double w00 = (1.0 - t) * (1.0 - s), w10 = (1.0 - t) * s, w01 = (1.0 - s) * t,
               w11 = t * s;
  for (int c = 0; c < S->dim; c++)
    P[c] = ((P01[c] * w01 + P10[c] * w10) + P00[c] * w00) + P11[c] * w11;
  const double lo = -ag_zero_10, hi = 1.0 + ag_zero_10;
  return s >= lo && s <= hi && t >= lo && t <= hi;
}
