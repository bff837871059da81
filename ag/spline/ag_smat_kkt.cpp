/* ag_smat_kkt.cpp: the fast solve of a constrained least-squares system
 * held in a kind-7 matrix: the normal equations N (the dense lower rows
 * 0..n-1) factored by Cholesky within their envelope, the hard rows A
 * (the entry rows n..n+m-1) eliminated through their Schur complement
 * A N^-1 A^T.  Fit problems number their unknowns along the control
 * net, so N is banded and the work is n times the band squared, where
 * the general pivoted elimination on linked rows fills the whole band
 * entry by entry.  One step of iterative refinement follows, and the
 * answer is kept only when its residual is at rounding level; anything
 * else (N not positive definite, dependent hard rows, too little memory)
 * is left to the general elimination, with the matrix untouched. */
#include <math.h>
#include <stdint.h>
#include <string.h>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ag/ag.h"
#include "ag/ag_smat.h"

namespace {

/* A pivot must keep this share of its diagonal: below it the matrix is
 * taken as singular here and left to the pivoted elimination. */
constexpr double kPivotShare = 1e-13;
/* The refined answer's residual, row by row, against the magnitudes that
 * make it up. */
constexpr double kResidualShare = 1e-9;
/* Rows factored together. */
constexpr int kFactorBlock = 32;
/* Most doubles held for the hard rows' columns L^-1 A^T. */
constexpr size_t kMaxHardValues = (size_t)1 << 24;

/* One hard row: its entries in column order. */
struct HARD {
  int count;
  int *col;
  double *val;
};

struct KKT {
  const double **rows; /* row i of N, addressed by column over first[i]..i */
  int n, m;
  const int *first;  /* per row of N: its first stored column */
  size_t *off;       /* per row: where its envelope starts in env */
  double *env;       /* L, row i over columns first[i]..i */
  double *inv;       /* 1 / L_ii */
  HARD *hard;
  int *hcols;
  double *hvals;
  double *Y;         /* m columns of n: L^-1 A^T */
  int *ystart;       /* first non-zero row of each column of Y */
  double *S;         /* m x m: Y^T Y, then its Cholesky factor */
  double *sinv;
};

/* Row i of L addressed by column: valid over first[i]..i. */
inline double *env_row(const KKT &k, int i) { return k.env + k.off[i] - k.first[i]; }

/* Eight running sums, so that the adds do not wait on each other. */
double dot(const double *a, const double *b, int len) {
  double s[8] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  int i = 0;
  for (; i + 8 <= len; i += 8)
    for (int k = 0; k < 8; k++) s[k] += a[i + k] * b[i + k];
  for (; i < len; i++) s[0] += a[i] * b[i];
  return ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
}

/* Entries of a tree row in column order into col/val from *count on. */
void tree_walk(const AG_SMAT_ENTRY *e, int *col, double *val, int *count) {
  while (e) {
    tree_walk(e->left, col, val, count);
    col[*count] = e->col;
    val[*count] = e->value;
    (*count)++;
    e = e->next;
  }
}

int tree_count(const AG_SMAT_ENTRY *e) {
  int c = 0;
  for (; e; e = e->next) c += 1 + tree_count(e->left);
  return c;
}

void kkt_free(KKT &k) {
  ag_mem_free(&k.rows);
  ag_mem_free(&k.off);
  ag_mem_free(&k.env);
  ag_mem_free(&k.inv);
  ag_mem_free(&k.hard);
  ag_mem_free(&k.hcols);
  ag_mem_free(&k.hvals);
  ag_mem_free(&k.Y);
  ag_mem_free(&k.ystart);
  ag_mem_free(&k.S);
  ag_mem_free(&k.sinv);
}

/* L_ij from the rows above it (row i done up to column j). */
inline void factor_entry(KKT &k, int i, int j, double *Li) {
  const int fi = k.first[i], fj = k.first[j];
  const int k0 = fi > fj ? fi : fj;
  Li[j] = (k.rows[i][j] - dot(Li + k0, env_row(k, j) + k0, j - k0)) * k.inv[j];
}

/* The four sums a_r . b_c over len values.  Each sum runs in four lanes
 * (the values at i mod 4), folded as (lane 0 + lane 2) + (lane 1 +
 * lane 3), the rest added after: the two-lane and four-lane forms below
 * give the same values bit for bit (no fused multiply-add). */
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx"))) void dot22_avx(const double *a0, const double *a1,
                                               const double *b0, const double *b1, int len,
                                               double out[4]) {
  __m256d s00 = _mm256_setzero_pd(), s01 = s00, s10 = s00, s11 = s00;
  int i = 0;
  for (; i + 4 <= len; i += 4) {
    const __m256d x0 = _mm256_loadu_pd(a0 + i), x1 = _mm256_loadu_pd(a1 + i);
    const __m256d y0 = _mm256_loadu_pd(b0 + i), y1 = _mm256_loadu_pd(b1 + i);
    s00 = _mm256_add_pd(s00, _mm256_mul_pd(x0, y0));
    s01 = _mm256_add_pd(s01, _mm256_mul_pd(x0, y1));
    s10 = _mm256_add_pd(s10, _mm256_mul_pd(x1, y0));
    s11 = _mm256_add_pd(s11, _mm256_mul_pd(x1, y1));
  }
  const __m256d acc[4] = {s00, s01, s10, s11};
  for (int c = 0; c < 4; c++) {
    double l[2];
    _mm_storeu_pd(l, _mm_add_pd(_mm256_castpd256_pd128(acc[c]), _mm256_extractf128_pd(acc[c], 1)));
    out[c] = l[0] + l[1];
  }
  for (; i < len; i++) {
    out[0] += a0[i] * b0[i];
    out[1] += a0[i] * b1[i];
    out[2] += a1[i] * b0[i];
    out[3] += a1[i] * b1[i];
  }
}
#endif

void dot22_sse(const double *a0, const double *a1, const double *b0, const double *b1, int len,
               double out[4]) {
  int i = 0;
#if defined(__SSE2__)
  __m128d s00 = _mm_setzero_pd(), s01 = s00, s10 = s00, s11 = s00;
  __m128d t00 = s00, t01 = s00, t10 = s00, t11 = s00;
  for (; i + 4 <= len; i += 4) {
    const __m128d x0 = _mm_loadu_pd(a0 + i), x1 = _mm_loadu_pd(a1 + i);
    const __m128d y0 = _mm_loadu_pd(b0 + i), y1 = _mm_loadu_pd(b1 + i);
    s00 = _mm_add_pd(s00, _mm_mul_pd(x0, y0));
    s01 = _mm_add_pd(s01, _mm_mul_pd(x0, y1));
    s10 = _mm_add_pd(s10, _mm_mul_pd(x1, y0));
    s11 = _mm_add_pd(s11, _mm_mul_pd(x1, y1));
    const __m128d u0 = _mm_loadu_pd(a0 + i + 2), u1 = _mm_loadu_pd(a1 + i + 2);
    const __m128d v0 = _mm_loadu_pd(b0 + i + 2), v1 = _mm_loadu_pd(b1 + i + 2);
    t00 = _mm_add_pd(t00, _mm_mul_pd(u0, v0));
    t01 = _mm_add_pd(t01, _mm_mul_pd(u0, v1));
    t10 = _mm_add_pd(t10, _mm_mul_pd(u1, v0));
    t11 = _mm_add_pd(t11, _mm_mul_pd(u1, v1));
  }
  double l[8];
  _mm_storeu_pd(l, _mm_add_pd(s00, t00));
  _mm_storeu_pd(l + 2, _mm_add_pd(s01, t01));
  _mm_storeu_pd(l + 4, _mm_add_pd(s10, t10));
  _mm_storeu_pd(l + 6, _mm_add_pd(s11, t11));
  for (int c = 0; c < 4; c++) out[c] = l[2 * c] + l[2 * c + 1];
#else
  double s[4][4] = {{0.0}};
  for (; i + 4 <= len; i += 4)
    for (int h = 0; h < 4; h++) {
      s[0][h] += a0[i + h] * b0[i + h];
      s[1][h] += a0[i + h] * b1[i + h];
      s[2][h] += a1[i + h] * b0[i + h];
      s[3][h] += a1[i + h] * b1[i + h];
    }
  for (int c = 0; c < 4; c++) out[c] = (s[c][0] + s[c][2]) + (s[c][1] + s[c][3]);
#endif
  for (; i < len; i++) {
    out[0] += a0[i] * b0[i];
    out[1] += a0[i] * b1[i];
    out[2] += a1[i] * b0[i];
    out[3] += a1[i] * b1[i];
  }
}

typedef void (*DOT22_FN)(const double *, const double *, const double *, const double *, int,
                         double *);

/* The four-lane form on processors with AVX (checked once). */
DOT22_FN dot22_pick() {
#if defined(__x86_64__) && defined(__GNUC__)
  if (__builtin_cpu_supports("avx")) return dot22_avx;
#endif
  return dot22_sse;
}

inline void dot22(const double *a0, const double *a1, const double *b0, const double *b1, int len,
                  double out[4]) {
  static const DOT22_FN fn = dot22_pick();
  fn(a0, a1, b0, b1, len, out);
}

/* The sum a . b over [from, to) when from < to, else 0. */
inline double dot_range(const double *a, const double *b, int from, int to) {
  return from < to ? dot(a + from, b + from, to - from) : 0.0;
}

/* L_ij, L_i,j+1, L_i+1,j and L_i+1,j+1 together (columns j and j + 1
 * finished, rows i and i + 1 done up to column j): each value of the
 * four rows read once serves two sums. */
inline void factor_block22(KKT &k, int i, int j) {
  const int fi = k.first[i], fi1 = k.first[i + 1], fj = k.first[j], fj1 = k.first[j + 1];
  double *Li = env_row(k, i), *Li1 = env_row(k, i + 1);
  const double *Lj = env_row(k, j), *Lj1 = env_row(k, j + 1);
  int K = fi > fi1 ? fi : fi1;
  if (fj > K) K = fj;
  if (fj1 > K) K = fj1;
  const auto mx = [](int a, int b) { return a > b ? a : b; };
  double s[4];
  dot22(Li + K, Li1 + K, Lj + K, Lj1 + K, j - K, s);
  s[0] += dot_range(Li, Lj, mx(fi, fj), K);
  s[1] += dot_range(Li, Lj1, mx(fi, fj1), K);
  s[2] += dot_range(Li1, Lj, mx(fi1, fj), K);
  s[3] += dot_range(Li1, Lj1, mx(fi1, fj1), K);
  Li[j] = (k.rows[i][j] - s[0]) * k.inv[j];
  Li1[j] = (k.rows[i + 1][j] - s[2]) * k.inv[j];
  Li[j + 1] = (k.rows[i][j + 1] - s[1] - Li[j] * Lj1[j]) * k.inv[j + 1];
  Li1[j + 1] = (k.rows[i + 1][j + 1] - s[3] - Li1[j] * Lj1[j]) * k.inv[j + 1];
}

/* The envelope Cholesky factor of N: 0; 1 a pivot not positive enough;
 * 2 stopped by the progress callback.  Rows go in blocks: each finished
 * row above a block is read once for the whole block while the block's
 * rows stay in cache, two rows by two columns at a time. */
int factor(KKT &k) {
  for (int i0 = 0; i0 < k.n; i0 += kFactorBlock) {
    const int i1 = i0 + kFactorBlock < k.n ? i0 + kFactorBlock : k.n;
    int low = i0;
    for (int i = i0; i < i1; i++)
      if (k.first[i] < low) low = k.first[i];
    for (int j = low; j < i0; j += 2) {
      // A pair of finished columns whose second row reaches the first.
      const bool pair = j + 1 < i0 && k.first[j + 1] <= j;
      for (int i = i0; i < i1; i += 2) {
        if (pair && i + 1 < i1 && k.first[i] <= j && k.first[i + 1] <= j) {
          factor_block22(k, i, j);
          continue;
        }
        for (int r = i; r < i + 2 && r < i1; r++) {
          if (k.first[r] <= j) factor_entry(k, r, j, env_row(k, r));
          if (j + 1 < i0 && k.first[r] <= j + 1) factor_entry(k, r, j + 1, env_row(k, r));
        }
      }
    }
    for (int i = i0; i < i1; i++) {
      if (!ag_tick(AG_SMAT_SOLVE_OWNER)) return 2;
      const int fi = k.first[i];
      double *Li = env_row(k, i);
      for (int j = fi > i0 ? fi : i0; j < i; j++) factor_entry(k, i, j, Li);
      const double diag = k.rows[i][i];
      const double s = diag - dot(Li + fi, Li + fi, i - fi);
      if (!(diag > 0.0) || !(s > kPivotShare * diag)) return 1;
      Li[i] = sqrt(s);
      k.inv[i] = 1.0 / Li[i];
    }
  }
  return 0;
}

/* y = L^-1 y in place, y zero before row s. */
void forward(const KKT &k, double *y, int s) {
  for (int i = s; i < k.n; i++) {
    const int f = k.first[i] > s ? k.first[i] : s;
    y[i] = (y[i] - dot(env_row(k, i) + f, y + f, i - f)) * k.inv[i];
  }
}

/* y = L^-T y in place. */
void backward(const KKT &k, double *y) {
  for (int i = k.n - 1; i >= 0; i--) {
    const double x = y[i] * k.inv[i];
    y[i] = x;
    const int f = k.first[i];
    const double *Li = env_row(k, i);
    for (int j = f; j < i; j++) y[j] -= Li[j] * x;
  }
}

/* Room for the hard rows' entries (total of them): 0; -1 no memory. */
int hard_alloc(KKT &k, long total) {
  const size_t m = (size_t)(k.m > 0 ? k.m : 1);
  k.hard = (HARD *)ag_mem_alloc(m * sizeof(HARD));
  k.hcols = (int *)ag_mem_alloc((size_t)(total > 0 ? total : 1) * sizeof(int));
  k.hvals = (double *)ag_mem_alloc((size_t)(total > 0 ? total : 1) * sizeof(double));
  return k.hard && k.hcols && k.hvals ? 0 : -1;
}

/* The hard rows from the entry rows n..n+m-1 of a kind-7 matrix: 0; -1
 * no memory. */
int hard_read_tree(KKT &k, const AG_SMAT *mat) {
  long total = 0;
  for (int r = 0; r < k.m; r++) total += tree_count(mat->rows[k.n + r].e);
  if (hard_alloc(k, total) != 0) return -1;
  int used = 0;
  for (int r = 0; r < k.m; r++) {
    HARD &h = k.hard[r];
    h.col = k.hcols + used;
    h.val = k.hvals + used;
    h.count = 0;
    tree_walk(mat->rows[k.n + r].e, h.col, h.val, &h.count);
    used += h.count;
  }
  return 0;
}

/* The hard rows from rows start[r]..start[r + 1] - 1 of col and val: 0;
 * 1 columns out of order; -1 no memory. */
int hard_read_csr(KKT &k, const int *start, const int *col, const double *val) {
  const long total = k.m > 0 ? start[k.m] - start[0] : 0;
  if (hard_alloc(k, total) != 0) return -1;
  int used = 0;
  for (int r = 0; r < k.m; r++) {
    HARD &h = k.hard[r];
    h.col = k.hcols + used;
    h.val = k.hvals + used;
    h.count = start[r + 1] - start[r];
    if (h.count < 0) return 1;
    for (int e = 0; e < h.count; e++) {
      h.col[e] = col[start[r] + e];
      h.val[e] = val[start[r] + e];
      if (h.col[e] < 0 || (e > 0 && h.col[e] <= h.col[e - 1])) return 1;
    }
    used += h.count;
  }
  return 0;
}

/* Makes Y = L^-1 A^T, S = Y^T Y and S's factor from the hard rows read:
 * 0; 1 dependent rows (S not positive definite), an empty row or a
 * column beyond N; -1 no memory. */
int hard_setup(KKT &k) {
  if (k.m == 0) return 0;
  const size_t n = (size_t)k.n, m = (size_t)k.m;
  k.Y = (double *)ag_mem_zalloc(n * m * sizeof(double));
  k.ystart = (int *)ag_mem_alloc(m * sizeof(int));
  k.S = (double *)ag_mem_zalloc(m * m * sizeof(double));
  k.sinv = (double *)ag_mem_alloc(m * sizeof(double));
  if (!k.Y || !k.ystart || !k.S || !k.sinv) return -1;
  for (int r = 0; r < k.m; r++) {
    HARD &h = k.hard[r];
    if (h.count == 0 || h.col[h.count - 1] >= k.n) return 1;
    double *y = k.Y + (size_t)r * n;
    for (int e = 0; e < h.count; e++) y[h.col[e]] = h.val[e];
    k.ystart[r] = h.col[0];
    forward(k, y, h.col[0]);
  }
  for (int a = 0; a < k.m; a++) {
    const double *ya = k.Y + (size_t)a * n;
    for (int b = 0; b <= a; b++) {
      const int s = k.ystart[a] > k.ystart[b] ? k.ystart[a] : k.ystart[b];
      k.S[(size_t)a * m + b] = dot(ya + s, k.Y + (size_t)b * n + s, k.n - s);
    }
  }
  for (int a = 0; a < k.m; a++) {
    double *Sa = k.S + (size_t)a * m;
    for (int b = 0; b < a; b++) Sa[b] = (Sa[b] - dot(Sa, k.S + (size_t)b * m, b)) * k.sinv[b];
    const double diag = Sa[a];
    const double s = diag - dot(Sa, Sa, a);
    if (!(diag > 0.0) || !(s > kPivotShare * diag)) return 1;
    Sa[a] = sqrt(s);
    k.sinv[a] = 1.0 / Sa[a];
  }
  return 0;
}

/* Solves [N A^T; A 0] [x; l] = [b; c] for one right-hand side: b (n) is
 * overwritten by x, c (m) by l. */
void kkt_apply(const KKT &k, double *b, double *c) {
  forward(k, b, 0);
  if (k.m > 0) {
    const size_t n = (size_t)k.n, m = (size_t)k.m;
    // S l = Y^T z - c, by S's factor.
    for (int a = 0; a < k.m; a++) {
      const int s = k.ystart[a];
      c[a] = dot(k.Y + (size_t)a * n + s, b + s, k.n - s) - c[a];
    }
    for (int a = 0; a < k.m; a++) c[a] = (c[a] - dot(k.S + (size_t)a * m, c, a)) * k.sinv[a];
    for (int a = k.m - 1; a >= 0; a--) {
      const double l = c[a] * k.sinv[a];
      c[a] = l;
      for (int e = 0; e < a; e++) c[e] -= k.S[(size_t)a * m + e] * l;
    }
    for (int a = 0; a < k.m; a++) {
      const double *ya = k.Y + (size_t)a * n;
      for (int i = k.ystart[a]; i < k.n; i++) b[i] -= ya[i] * c[a];
    }
  }
  backward(k, b);
}

/* The residual of (x, l) for the right-hand side (b, c) into (rb, rc),
 * with the magnitudes of its terms into (sb, sc). */
void residual(const KKT &k, const double *x, const double *l, const double *b, const double *c,
              double *rb, double *rc, double *sb, double *sc) {
  for (int i = 0; i < k.n; i++) {
    rb[i] = b[i];
    sb[i] = fabs(b[i]);
  }
  for (int i = 0; i < k.n; i++) {
    const double *src = k.rows[i];
    double acc = src[i] * x[i], mag = fabs(src[i] * x[i]);
    for (int j = k.first[i]; j < i; j++) {
      const double v = src[j];
      acc += v * x[j];
      mag += fabs(v * x[j]);
      rb[j] -= v * x[i];
      sb[j] += fabs(v * x[i]);
    }
    rb[i] -= acc;
    sb[i] += mag;
  }
  for (int r = 0; r < k.m; r++) {
    const HARD &h = k.hard[r];
    double acc = c[r], mag = fabs(c[r]);
    for (int e = 0; e < h.count; e++) {
      const int j = h.col[e];
      acc -= h.val[e] * x[j];
      mag += fabs(h.val[e] * x[j]);
      rb[j] -= h.val[e] * l[r];
      sb[j] += fabs(h.val[e] * l[r]);
    }
    rc[r] = acc;
    sc[r] = mag;
  }
}

bool residual_small(const double *r, const double *s, int len) {
  for (int i = 0; i < len; i++)
    if (!(fabs(r[i]) <= kResidualShare * s[i])) return false;
  return true;
}

}  // namespace

struct AG_SMAT_KKT {
  KKT k;
};


namespace {

/* The factors of N (rows) and of the hard rows' Schur complement; the
 * hard rows are read by read once N is factored. */
template <class READ>
int kkt_factor(const double **rows, int n, int m, const int *first, READ read,
               AG_SMAT_KKT **out) {
  AG_SMAT_KKT *f = (AG_SMAT_KKT *)ag_mem_zalloc(sizeof(AG_SMAT_KKT));
  if (!f) {
    ag_mem_free(&rows);
    return -1;
  }
  KKT &k = f->k;
  k.rows = rows;
  k.n = n;
  k.m = m;
  k.first = first;
  size_t total = 0;
  k.off = (size_t *)ag_mem_alloc((size_t)n * sizeof(size_t));
  if (k.off)
    for (int i = 0; i < n; i++) {
      k.off[i] = total;
      total += (size_t)(i - first[i] + 1);
    }
  k.env = k.off ? (double *)ag_mem_alloc(total * sizeof(double)) : nullptr;
  k.inv = (double *)ag_mem_alloc((size_t)n * sizeof(double));
  if (!k.off || !k.env || !k.inv) {
    ag_smat_kkt_free(&f);
    return -1;
  }
  int st = 0;
  if (m > 0 && ((size_t)m > (size_t)n || (size_t)n * (size_t)m > kMaxHardValues)) st = 1;
  if (st == 0) {
    ag_tick_begin(AG_SMAT_SOLVE_OWNER, 1);
    st = factor(k);
    if (st == 0 && m > 0) st = read(k);
    if (st == 0) st = hard_setup(k);
    ag_tick_end(AG_SMAT_SOLVE_OWNER);
  }
  if (st != 0) {
    ag_smat_kkt_free(&f);
    return st;
  }
  *out = f;
  return 0;
}

/* The envelope given is usable: 0; 1 not. */
int kkt_check(int n, int m, const int *first) {
  if (!first || n < 1 || m < 0) return 1;
  for (int i = 0; i < n; i++)
    if (first[i] < 0 || first[i] > i) return 1;
  return 0;
}

}  // namespace

int ag_smat_kkt_factor(const AG_SMAT *mat, int n, int m, const int *first, AG_SMAT_KKT **out) {
  if (!out) return 1;
  *out = nullptr;
  if (!mat || mat->kind != AG_SMAT_HYBRID || mat->order / 2 != n || n + m > mat->order ||
      kkt_check(n, m, first) != 0)
    return 1;
  const double **rows = (const double **)ag_mem_alloc((size_t)n * sizeof(double *));
  if (!rows) return -1;
  for (int i = 0; i < n; i++) rows[i] = mat->rows[i].d;
  return kkt_factor(rows, n, m, first, [mat](KKT &k) { return hard_read_tree(k, mat); }, out);
}

int ag_smat_kkt_factor_rows(const double *const *rows, int n, const int *first, int m,
                            const int *hstart, const int *hcol, const double *hval,
                            AG_SMAT_KKT **out) {
  if (!out) return 1;
  *out = nullptr;
  if (!rows || kkt_check(n, m, first) != 0 || (m > 0 && (!hstart || !hcol || !hval))) return 1;
  const double **own = (const double **)ag_mem_alloc((size_t)n * sizeof(double *));
  if (!own) return -1;
  for (int i = 0; i < n; i++) own[i] = rows[i];
  return kkt_factor(own, n, m, first,
                    [hstart, hcol, hval](KKT &k) { return hard_read_csr(k, hstart, hcol, hval); },
                    out);
}

int ag_smat_kkt_apply(const AG_SMAT_KKT *f, double *rhs, int d) {
  if (!f || !rhs || d < 1) return 1;
  const KKT &k = f->k;
  const size_t len = (size_t)k.n + (size_t)k.m;
  double *work = (double *)ag_mem_alloc(len * (5 + (size_t)d) * sizeof(double));
  if (!work) return -1;
  // Per right-hand-side column: (x, l), the right side (b, c), the
  // residual and the magnitudes, the correction; the answers are kept
  // apart until every column has passed.
  double *x = work, *b = work + len, *r = work + 2 * len, *s = work + 3 * len;
  double *dx = work + 4 * len, *out = work + 5 * len;
  int st = 0;
  for (int q = 0; q < d && st == 0; q++) {
    for (size_t i = 0; i < len; i++) b[i] = rhs[i * (size_t)d + (size_t)q];
    memcpy(x, b, len * sizeof(double));
    kkt_apply(k, x, x + k.n);
    residual(k, x, x + k.n, b, b + k.n, r, r + k.n, s, s + k.n);
    memcpy(dx, r, len * sizeof(double));
    kkt_apply(k, dx, dx + k.n);
    for (size_t i = 0; i < len; i++) x[i] += dx[i];
    residual(k, x, x + k.n, b, b + k.n, r, r + k.n, s, s + k.n);
    if (!residual_small(r, s, (int)len)) st = 1;
    for (size_t i = 0; i < len; i++) out[i * (size_t)d + (size_t)q] = x[i];
  }
  if (st == 0) memcpy(rhs, out, len * (size_t)d * sizeof(double));
  ag_mem_free(&work);
  return st;
}

void ag_smat_kkt_free(AG_SMAT_KKT **f) {
  if (!f || !*f) return;
  kkt_free((*f)->k);
  ag_mem_free(f);
}

int ag_smat_kkt_solve(const AG_SMAT *mat, int n, int m, const int *first, double *rhs, int d) {
  if (!rhs || d < 1) return 1;
  AG_SMAT_KKT *f = nullptr;
  int st = ag_smat_kkt_factor(mat, n, m, first, &f);
  if (st == 0) st = ag_smat_kkt_apply(f, rhs, d);
  ag_smat_kkt_free(&f);
  return st;
}
