/* ag_v_value.cpp: n-vector arithmetic, normalisation, cross products and
 * frames, and the scalar routines (powers, clamping, periodic wrapping,
 * binomial coefficients, conic weights).  Leaf functions: no checks and no
 * allocation, except the binomial memo, made once and released at exit. */
#include <math.h>

#include "ag/ag.h"

// Index i is read before it is written, so here and in the elementwise routines below the result
// may be the same array as an input. Arrays that overlap with an offset are different: an earlier
// result could be read back as input.
void ag_v_add(const double *a, const double *b, double *c, int n) {
  for (int i = 0; i < n; i++) c[i] = a[i] + b[i];
}

void ag_v_sub(const double *a, const double *b, double *c, int n) {
  for (int i = 0; i < n; i++) c[i] = a[i] - b[i];
}

void ag_v_add_s(const double *a, double s, const double *b, double *c, int n) {
  for (int i = 0; i < n; i++) c[i] = a[i] + s * b[i];
}

void ag_v_sub_s(const double *a, double s, const double *b, double *c, int n) {
  for (int i = 0; i < n; i++) c[i] = a[i] - s * b[i];
}

void ag_v_scale(double s, const double *a, double *b, int n) {
  for (int i = 0; i < n; i++) b[i] = s * a[i];
}

void ag_v_inc_s(double s, const double *a, double *b, int n) {
  for (int i = 0; i < n; i++) b[i] += s * a[i];
}

void ag_v_dec_s(double s, const double *a, double *b, int n) {
  for (int i = 0; i < n; i++) b[i] -= s * a[i];
}

void ag_v_comb(double s, const double *a, double t, const double *b, double *c,
               int n) {
  for (int i = 0; i < n; i++) c[i] = s * a[i] + t * b[i];
}

void ag_v_comb_diff(double s, const double *a, double t, const double *b,
                    double *c, int n) {
  for (int i = 0; i < n; i++) c[i] = s * a[i] - t * b[i];
}

void ag_v_scale_add(double s, const double *a, const double *b, double *c,
                    int n) {
  for (int i = 0; i < n; i++) c[i] = s * a[i] + b[i];
}

void ag_v_scale_sub(double s, const double *a, const double *b, double *c,
                    int n) {
  for (int i = 0; i < n; i++) c[i] = s * a[i] - b[i];
}

void ag_v_add_comb(const double *a, double s, const double *b, double t,
                   const double *c, double *d, int n) {
  for (int i = 0; i < n; i++) d[i] = a[i] + s * b[i] + t * c[i];
}

void ag_v_comb_add(double s, const double *a, double t, const double *b,
                   const double *c, double *d, int n) {
  for (int i = 0; i < n; i++) d[i] = s * a[i] + t * b[i] + c[i];
}

void ag_v_comb_sub(double s, const double *a, double t, const double *b,
                   const double *c, double *d, int n) {
  for (int i = 0; i < n; i++) d[i] = s * a[i] + t * b[i] - c[i];
}

void ag_v_comb3(double s, const double *a, double t, const double *b, double u,
                const double *c, double *d, int n) {
  for (int i = 0; i < n; i++) d[i] = s * a[i] + t * b[i] + u * c[i];
}

void ag_v_comb4(double s, const double *a, double t, const double *b, double u,
                const double *c, double w, const double *d, double *e,
                int n) {
  for (int i = 0; i < n; i++) e[i] = s * a[i] + t * b[i] + u * c[i] + w * d[i];
}

void ag_v_mid(const double *a, const double *b, double *c, int n) {
  for (int i = 0; i < n; i++) c[i] = 0.5 * (a[i] + b[i]);
}

void ag_v_neg(const double *a, double *b, int n) {
  for (int i = 0; i < n; i++) b[i] = -a[i];
}

void ag_v_mul(const double *a, const double *b, double *c, int n) {
  for (int i = 0; i < n; i++) c[i] = a[i] * b[i];
}

void ag_v_mul_s(double s, const double *a, const double *b, double *c, int n) {
  for (int i = 0; i < n; i++) c[i] = s * a[i] * b[i];
}

// Copies upwards, so shifting entries towards the front of one array works, while shifting them
// towards the back would overwrite entries not yet read.
void ag_v_copy(const double *a, double *b, int n) {
  for (int i = 0; i < n; i++) b[i] = a[i];
}

void ag_v_swap(double *a, double *b, int n) {
  for (int i = 0; i < n; i++) {
    const double x = a[i];
    a[i] = b[i];
    b[i] = x;
  }
}

void ag_v_set_zero(double *a, int n) {
  for (int i = 0; i < n; i++) a[i] = 0.0;
}

void ag_v_set2(double *a, double x, double y) {
  a[0] = x;
  a[1] = y;
}

void ag_v_set3(double *a, double x, double y, double z) {
  a[0] = x;
  a[1] = y;
  a[2] = z;
}

// The threshold is absolute, not relative to the vector's size, so a vector whose components are
// all tiny becomes zero.
void ag_v_chop(const double *a, double *b, int n) {
  for (int i = 0; i < n; i++) b[i] = fabs(a[i]) < ag_mach_eps ? 0.0 : a[i];
}

// Both arrays hold n + 1 values with the weight last. The weight is kept and must not be zero: for
// n = 2, (2, 4, 2) becomes (1, 2, 2).
void ag_v_hom_to_euc(const double *a, double *b, int n) {
  const double w = a[n];
  for (int i = 0; i < n; i++) b[i] = a[i] / w;
  b[n] = w;
}

// Inverse of ag_v_hom_to_euc: for n = 2, (1, 2, 2) becomes (2, 4, 2).
void ag_v_euc_to_hom(const double *a, double *b, int n) {
  const double w = a[n];
  for (int i = 0; i < n; i++) b[i] = a[i] * w;
  b[n] = w;
}

/* ------------------------------------------------------------------------
 * Scalars from vectors
 * ------------------------------------------------------------------------ */

double ag_v_dot(const double *a, const double *b, int n) {
  double s = 0.0;
  for (int i = 0; i < n; i++) s += a[i] * b[i];
  return s;
}

// Takes the difference on the fly, so no temporary is needed. With a unit c it is the signed
// height of a over the plane through b.
double ag_v_dot_diff(const double *a, const double *b, const double *c, int n) {
  double s = 0.0;
  for (int i = 0; i < n; i++) s += (a[i] - b[i]) * c[i];
  return s;
}

double ag_v_len2(const double *a, int n) { return ag_v_dot(a, a, n); }

double ag_v_len(const double *a, int n) { return sqrt(ag_v_len2(a, n)); }

double ag_v_len_l1(const double *a, int n) {
  double s = 0.0;
  for (int i = 0; i < n; i++) s += fabs(a[i]);
  return s;
}

double ag_v_sum(const double *a, int n) {
  double s = 0.0;
  for (int i = 0; i < n; i++) s += a[i];
  return s;
}

double ag_v_dist2(const double *a, const double *b, int n) {
  double s = 0.0;
  for (int i = 0; i < n; i++) {
    const double d = a[i] - b[i];
    s += d * d;
  }
  return s;
}

double ag_v_dist(const double *a, const double *b, int n) {
  return sqrt(ag_v_dist2(a, b, n));
}

double ag_v_dist_l1(const double *a, const double *b, int n) {
  double s = 0.0;
  for (int i = 0; i < n; i++) s += fabs(a[i] - b[i]);
  return s;
}

double ag_v_triple(const double *a, const double *b, const double *c) {
  return a[0] * (b[1] * c[2] - b[2] * c[1]) + a[1] * (b[2] * c[0] - b[0] * c[2]) +
         a[2] * (b[0] * c[1] - b[1] * c[0]);
}

// Positive when b lies counterclockwise from a, zero when they are parallel.
double ag_v_cross2(const double *a, const double *b) {
  return a[0] * b[1] - a[1] * b[0];
}

// In the plane a is ignored and only b and c count; for any other n three components of each
// vector are read.
double ag_v_det(const double *a, const double *b, const double *c, int n) {
  return n == 2 ? ag_v_cross2(b, c) : ag_v_triple(a, b, c);
}

// The strict comparison keeps the first of equal values, so {3, 7, 7} gives 1. An empty array
// gives -1, which callers must not use as an index.
int ag_v_max_index(const double *values, int n) {
  if (n < 1) return -1;
  int best = 0;
  for (int i = 1; i < n; i++)
    if (values[i] > values[best]) best = i;
  return best;
}

int ag_v_min_index(const double *values, int n) {
  if (n < 1) return -1;
  int best = 0;
  for (int i = 1; i < n; i++)
    if (values[i] < values[best]) best = i;
  return best;
}

/* ------------------------------------------------------------------------
 * Normalisation, cross products and frames
 * ------------------------------------------------------------------------ */

int ag_v_unit(double *a, int n) {
  const double s = ag_v_len2(a, n);
  // The test is on the squared length, so a rejected vector costs no root. It is then set to zero,
  // not left as it was, and the return value of 0 tells the caller.
  if (s >= ag_mach_eps_sq) {
    ag_v_scale(1.0 / sqrt(s), a, a, n);
    return 1;
  }
  ag_v_set_zero(a, n);
  return 0;
}

// Unlike ag_v_unit, a vector that is too short is passed on unscaled. The second test guards the
// division even when tol is zero.
int ag_v_unit_tol(const double *a, double *b, int n, double tol) {
  const double len = ag_v_len(a, n);
  if (len >= tol && len >= ag_mach_eps) {
    ag_v_scale(1.0 / len, a, b, n);
    return 1;
  }
  ag_v_copy(a, b, n);
  return 0;
}

void ag_v_unit_safe(const double *a, double *b, int n, int *error) {
  *error = 0;
  ag_v_copy(a, b, n);
  if (ag_v_unit(b, n)) return;
  ag_v_set_zero(b, n);
  // Falls back to the last axis, (0, 0, 1) for n = 3, so b has unit length for n >= 1 even when
  // *error is -1.
  if (n >= 1) b[n - 1] = 1.0;
  *error = -1;
}

void ag_v_cross(const double *a, const double *b, double *c) {
  // All three components are computed before c is written, so c may be a or b.
  const double x = a[1] * b[2] - a[2] * b[1];
  const double y = a[2] * b[0] - a[0] * b[2];
  const double z = a[0] * b[1] - a[1] * b[0];
  c[0] = x;
  c[1] = y;
  c[2] = z;
}

// Returns 0 for a usable product, 1 or 2 when a or b is negligible beside the other, 3 when both
// are zero, and 4 when they are parallel. c is filled in every case, and must be separate from a
// and b because their lengths are taken afterwards.
int ag_v_cross_par(const double *a, const double *b, double *c) {
  ag_v_cross(a, b, c);
  const double la = ag_v_len(a, 3), lb = ag_v_len(b, 3);
  int cls = 0;
  if (la <= ag_mach_eps10 * lb) cls += 1;
  if (lb <= ag_mach_eps10 * la) cls += 2;
  if (cls) return cls;
  // The length of the product is la * lb times the sine of the angle, so this bounds the sine
  // whatever the lengths.
  return ag_v_len(c, 3) <= ag_mach_eps_sqrt * la * lb ? 4 : 0;
}

// Here 0 means success, the reverse of ag_v_unit. The length limit is absolute, so it measures the
// angle only for inputs of about unit length. c must not be a or b, since the sign test reads them
// after c is written.
int ag_v_unit_cross(const double *a, const double *b, double *c) {
  ag_v_cross(a, b, c);
  const double len = ag_v_len(c, 3);
  if (len > ag_mach_eps_sqrt) {
    ag_v_scale(1.0 / len, c, c, 3);
    return 0;
  }
  ag_v_set_zero(c, 3);
  return ag_v_dot(a, b, 3) > 0.0 ? 1 : -1;
}

// Builds a right-handed orthonormal frame with u along a and w = u x v. If a is too short, all
// three vectors come back zero.
void ag_v_frame(const double *a, double *u, double *v, double *w) {
  ag_v_copy(a, u, 3);
  if (!ag_v_unit(u, 3)) {
    ag_v_set_zero(v, 3);
    ag_v_set_zero(w, 3);
    return;
  }
  int i = 0;
  for (int k = 1; k < 3; k++)
    if (fabs(u[k]) > fabs(u[i])) i = k;
  const int j = (i + 1) % 3;
  // Component i is the largest of a unit vector, at least 1 / sqrt(3), so r cannot be small. For a
  // = (0, 0, 2), i = 2 and j = 0, giving v = (1, 0, 0) and w = (0, 1, 0).
  const double r = sqrt(u[j] * u[j] + u[i] * u[i]);
  v[0] = v[1] = v[2] = 0.0;
  v[i] = -u[j] / r;
  v[j] = u[i] / r;
  ag_v_cross(u, v, w);
}

void ag_v_perp(const double *normal, int flag, const double *a, double *b,
               int n) {
  if (n == 3) {
    ag_v_cross(normal, a, b);
    if (flag) ag_v_neg(b, b, 3);
    return;
  }
  // In the plane normal is not read: flag 0 turns a a quarter counterclockwise, any other flag
  // clockwise. The saved x and y let b be a.
  const double x = a[0], y = a[1];
  b[0] = flag ? y : -y;
  b[1] = flag ? -x : x;
}

// Note the order: t weights a and s weights b. In the rational case the coordinates are already
// divided by the weights stored at index n.
void ag_v_comb_rat(double s, double t, const double *a, const double *b,
                   double *c, int rational, int n) {
  if (!rational) {
    for (int i = 0; i < n; i++) c[i] = t * a[i] + s * b[i];
    return;
  }
  const double W = t * a[n] + s * b[n];
  // b's share of the combined weight, which must not be zero. With s = t = 0.5 and weights 1 and
  // 3, W is 2 and sp is 0.75, so c lies three quarters of the way to b.
  const double sp = s * b[n] / W;
  for (int i = 0; i < n; i++) c[i] = (1.0 - sp) * a[i] + sp * b[i];
  c[n] = W;
}

/* ------------------------------------------------------------------------
 * Scalar routines
 * ------------------------------------------------------------------------ */

double ag_pow_int(double x, int k) {
  if (k == 0) return 1.0;
  // |k| as unsigned so that the most negative int has a magnitude too.
  const unsigned m = k < 0 ? 0u - (unsigned)k : (unsigned)k;
  double r;
  if (m <= 7) {
    const double x2 = x * x;
    switch (m) {
      case 1: r = x; break;
      case 2: r = x2; break;
      case 3: r = x2 * x; break;
      case 4: r = x2 * x2; break;
      case 5: r = x2 * x2 * x; break;
      case 6: r = x2 * x2 * x2; break;
      default: r = x2 * x2 * x2 * x; break;
    }
  } else {
    // x^(2^j) while 2^j <= m, then the products of the binary digits from
    // the largest power down.
    double powers[32];
    int top = 0;
    powers[0] = x;
    // The bound on top stops the shift before 2u << 31 wraps to zero, which would always pass the
    // test and run past powers. For m = 13 the loop ends at x^8, and the result is x^8 * x^4 * x.
    while (top < 31 && (2u << top) <= m) {
      powers[top + 1] = powers[top] * powers[top];
      top++;
    }
    r = powers[top];
    for (int j = top - 1; j >= 0; j--)
      if (m & (1u << j)) r *= powers[j];
  }
  return k < 0 ? 1.0 / r : r;
}

// A NaN fails both comparisons and comes back as hi.
double ag_clamp(double x, double lo, double hi) {
  if (x < lo) return lo;
  if (x <= hi) return x;
  return hi;
}

// The result tells which bound applies, and a value exactly on a bound counts as clamped: -1 at
// lo, 1 at hi, 0 strictly between.
int ag_v_clamp_in(double *x, double lo, double hi) {
  if (*x <= lo) {
    *x = lo;
    return -1;
  }
  if (*x < hi) return 0;
  *x = hi;
  return 1;
}

double ag_param_wrap(double x, double lo, double hi) {
  if (lo <= x && x < hi) return x;
  // fmod keeps the sign of x - lo, so a negative remainder needs a further period, which adding hi
  // supplies. With lo = 1, hi = 5 and x = -2, r is -3 and the result 2. The range must not be
  // empty.
  const double r = fmod(x - lo, hi - lo);
  return r < 0.0 ? r + hi : r + lo;
}

// Keeps the closed range, where ag_param_wrap would send hi to lo. A value above hi that wraps
// onto lo is put at hi instead: over [0, 4], 8 gives 4 while -4 gives 0.
void ag_param_periodic(double lo, double hi, double *t) {
  if (lo <= *t && *t <= hi) return;
  const double w = ag_param_wrap(*t, lo, hi);
  *t = (*t >= hi && w - lo <= (hi - lo) * ag_mach_eps) ? hi : w;
}

// *t goes in as a fraction and comes out as a parameter: 0.25 between 2 and 6 becomes 3. A null or
// unset t is left alone and reported with 1.
int ag_lerp_param(double a, double b, double *t) {
  if (!t || *t == AG_PARAM_UNSET) return 1;
  *t = (1.0 - *t) * a + *t * b;
  return 0;
}

/* The binomial memo: odd n from 7 up to the mantissa length, entries k = 3
 * to (n - 1) / 2, 0 until known.  Sized and allocated on first use. */
static double *s_binom_memo;
static int s_binom_memo_rows;
static int s_binom_mantissa;

static int binom_memo_free(void) {
  ag_mem_free(&s_binom_memo);
  s_binom_memo_rows = 0;
  return 0;
}

/* The memo entry of (n, k) for odd n from 7 and 3 <= k <= n / 2; null when
 * the memo cannot be had or does not cover (n, k). */
static double *binom_memo_entry(int n, int k) {
  if (!s_binom_memo) {
    // Bits of precision, rounded to the nearest integer. An epsilon of 2^-52 would give 52 and
    // hence 23 rows, for odd n from 7 to 51.
    s_binom_mantissa = (int)(0.5 - log2(ag_mach_eps));
    const int m = s_binom_mantissa;
    s_binom_memo_rows = (m + m % 2 - 6) / 2;
    if (s_binom_memo_rows < 1) return nullptr;
    // Row r holds r + 1 entries: (rows)(rows + 1) / 2 in all.
    const size_t count = (size_t)s_binom_memo_rows * (s_binom_memo_rows + 1) / 2;
    s_binom_memo = (double *)ag_mem_zalloc(count * sizeof(double));
    if (!s_binom_memo) return nullptr;
    // If the release cannot be registered, the memo is given up at once, and ag_binom carries on
    // without it.
    if (ag_at_exit(binom_memo_free) != 0) {
      binom_memo_free();
      return nullptr;
    }
  }
  // Even n are not stored, since one addition of two entries from the odd row below yields them.
  if (n % 2 == 0 || n < 7 || n > s_binom_mantissa) return nullptr;
  const int r = (n - 7) / 2;
  if (r >= s_binom_memo_rows || k < 3 || k > 3 + r) return nullptr;
  // Rows before r hold r(r + 1) / 2 entries. For n = 11 and k = 4, r is 2 and the offset is 3 + 1
  // = 4.
  return s_binom_memo + (size_t)r * (r + 1) / 2 + (k - 3);
}

double ag_binom(int n, int k) {
  if (k < 0 || k > n) return 0.0;
  // Symmetry brings k into the lower half, the only half the memo stores.
  if (k > n / 2) k = n - k;
  if (k == 0) return 1.0;
  if (k == 1) return n;
  // The double 1.0 keeps the product out of int arithmetic, where a large n would overflow.
  if (k == 2) return (n - 1.0) * n / 2.0;
  if (n >= AG_BINOM_ROWS) {
    // Above the memo each level of the two-term recursion doubles its
    // calls; past the binomial table's rows that would never end, so the
    // product formula (each step an exact quotient) takes over there.
    double v = 1.0;
    // After step i, v is the binomial of n - k + i over i, a whole number. The pattern for 10 over
    // 3 is 8, 36, 120.
    for (int i = 1; i <= k; i++) v = v * (n - k + i) / i;
    return v;
  }
  double *memo = binom_memo_entry(n, k);
  // Zero can mark an unknown entry because the smallest stored coefficient, 7 over 3, is 35.
  if (memo && *memo != 0.0) return *memo;
  const double v = ag_binom(n - 1, k - 1) + ag_binom(n - 1, k);
  if (memo) *memo = v;
  return v;
}

// Finds the middle weight of the conic with end points P0 and P2 and control point P1 that passes
// through S, the end weights being 1. n must be 2 or 3, and normal is read only for 3.
double ag_conic_weight(const double *P0, const double *P1, const double *P2,
                       const double *S, const double *normal, int n) {
  double U[3], V[3], W[3];
  ag_v_sub(P0, S, U, n);
  ag_v_sub(P1, S, V, n);
  ag_v_sub(P2, S, W, n);
  double t0, t1, t2;
  if (n == 2) {
    // t0, t1 and t2 are proportional to the barycentric coordinates of S in the triangle. Their
    // common scale, including the length of normal, cancels in the quotient below.
    t0 = ag_v_cross2(W, V);
    t1 = ag_v_cross2(U, W);
    t2 = ag_v_cross2(V, U);
  } else {
    t0 = ag_v_triple(normal, W, V);
    t1 = ag_v_triple(normal, U, W);
    t2 = ag_v_triple(normal, V, U);
  }
  const double q = sqrt(fabs(t2 * t0));
  // For the unit quarter circle from (1, 0) to (0, 1) with P1 = (1, 1) and S at its middle, t0 and
  // t2 are -0.293 and t1 is -0.414, giving 0.707. If S lies on a side through P1, q vanishes and 1
  // is returned.
  return q >= ag_mach_eps_sqrt ? fabs(t1) / (2.0 * q) : 1.0;
}
