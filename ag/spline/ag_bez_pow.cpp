/* ag_bez_pow.cpp: one span of a spline as a Bezier (by knot insertion on
 * the span's control points), the Bezier of a sub-interval of a span,
 * conversion between Bezier and power form, the homogeneous switches of
 * rational storage, and scalar power-basis polynomials.  The records come
 * from the Bezier cache unless the caller gives one. */
#include <math.h>

#include "ag_bez_span.h"
#include "ag_work.h"

/* Bezier records up to this degree gather their point pointers on the
 * stack. */
#define AG_BEZ_STACK_POINTS 34

// Turns the span that S->node selects into a one-span Bezier record and moves such records to
// power form and back, working in place on the record's own points. Knot insertion clamps the
// right end first and then the left, since the left step takes every knot on the right to be tR
// already. The arithmetic runs on homogeneous points: rat is 0 for polynomial points, 1 for
// Euclidean points with a weight and -1 for homogeneous ones. Power coefficients belong to a
// parameter running from 0 to 1 over the span. The scalar routines keep ascending coefficients
// with a degree, where -1 stands for the zero polynomial.
static int width(const AG_SPLINE *bs) { return bs->dim + (bs->rat ? 1 : 0); }

/* ------------------------------------------------------------------------
 * Knot insertion on the m+1 points of one span
 * ------------------------------------------------------------------------ */

int ag_span_clamp_right(const AG_CNODE *X, int m, double **Q, int w, const double *stop,
                       double tR) {
  // R starts at the outermost right knot that influences the span. For m = 2, left knots 0, 0 and
  // right knots 1, 2 with tR = 1, one step runs with a = (1 - 0) / (2 - 0) = 0.5, and Q[2] becomes
  // the midpoint of Q[1] and Q[2].
  const AG_CNODE *R = X;
  for (int i = 0; i < m; i++) R = R->next;
  for (; R->t != stop; R = R->prev) {
    const AG_CNODE *A = X, *E = R;
    // q runs downwards so that Q[q - 1] still holds its value from before this pass.
    for (int q = m; E->t != stop; A = A->prev, E = E->prev, q--) {
      const double den = *E->t - *A->t;
      if (fabs(den) < ag_mach_eps) return 3;
      const double a = (tR - *A->t) / den, b = 1.0 - a;
      double *P = Q[q];
      const double *L = Q[q - 1];
      for (int c = 0; c < w; c++) P[c] = L[c] * b + P[c] * a;
    }
  }
  return 0;
}

int ag_span_clamp_left(const AG_CNODE *X, int m, double **Q, int w, const double *stop,
                      double tL, double tR) {
  const AG_CNODE *L = X;
  for (int i = 0; i < m - 1; i++) L = L->prev;
  for (; L->t != stop; L = L->next) {
    int q = 0;
    // Here q runs upwards, because each point blends with its right neighbour, which must still be
    // unchanged. With tR = 2, tL = 1 and A's knot 0, a = 1 / 2.
    for (const AG_CNODE *A = L; A->t != stop; A = A->next, q++) {
      const double den = tR - *A->t;
      if (fabs(den) < ag_mach_eps) return 3;
      const double a = (tR - tL) / den, b = 1.0 - a;
      double *P = Q[q];
      const double *N = Q[q + 1];
      for (int c = 0; c < w; c++) P[c] = N[c] * b + P[c] * a;
    }
  }
  return 0;
}

/* Copies the m+1 control points of the span at X into Q (homogeneous for
 * a non-homogeneous source). */
static void load_span(const AG_SPLINE *S, const AG_CNODE *X, double **Q) {
  const int dim = S->dim, w = width(S);
  for (int i = 0; i <= S->m; i++, X = X->next) {
    if (S->rat == 1) {
      ag_v_euc_to_hom(X->Pw, Q[i], dim);
    } else {
      ag_v_copy(X->Pw, Q[i], w);
    }
  }
}

/* Point pointers of a one-span record's m+1 control points. */
struct BezPoints {
  AG_WORK<double *, AG_BEZ_STACK_POINTS> q;
  explicit BezPoints(AG_SPLINE *B) : q((size_t)B->m + 1) {
    if (!q.ok()) return;
    AG_CNODE *x = B->node0;
    for (int i = 0; i <= B->m; i++, x = x->next) q[(size_t)i] = x->Pw;
  }
};

/* B fits S's span: a one-span record of S's degree and point width. */
static bool fits(const AG_SPLINE *S, const AG_SPLINE *B) {
  return B->m == S->m && B->n == 1 && width(B) == width(S) && B->node0 && B->noden;
}

AG_SPLINE *ag_bs_bez_span(AG_SPLINE *S, AG_SPLINE *B) {
  if (!S || !S->node || !S->node->next) return nullptr;
  AG_CNODE *X = S->node;
  if (X->t == X->next->t) return nullptr;
  const double a = *X->t, b = *X->next->t;
  if (B && !fits(S, B)) return nullptr;
  AG_SPLINE *made = nullptr;
  if (!B && !(B = made = ag_get_bez(S->m, S->rat, S->ctype, S->dim))) return nullptr;
  // The points are homogeneous during the insertion, so the record says so. A source with rat 1 is
  // switched back below; one with rat -1 gives a homogeneous result.
  B->rat = S->rat ? -1 : 0;
  *B->node0->t = a;
  *B->noden->t = b;
  BezPoints P(B);
  if (!P.q.ok()) {
    ag_ret_bez(&made);
    return nullptr;
  }
  const int w = width(S);
  load_span(S, X, P.q.p);
  ag_span_clamp_right(X, S->m, P.q.p, w, X->next->t, b);
  ag_span_clamp_left(X, S->m, P.q.p, w, X->t, a, b);
  if (S->rat == 1) ag_bs_to_nonhomog(B);
  ag_bs_changed(B);
  return B;
}

AG_SPLINE *ag_bs_pow_to_bez(AG_SPLINE *S, double t0, double t1, AG_SPLINE *B,
                            int *status) {
  int dummy = 0;
  if (!status) status = &dummy;
  *status = 0;
  if (!S || !S->node || !S->node->next) {
    *status = 1;
    return nullptr;
  }
  AG_CNODE *X = S->node;
  const double a = *X->t, b = *X->next->t, tol = ag_zero_10;
  if (X->t == X->next->t) {
    *status = 1;
    return nullptr;
  }
  // Written as a negated condition so that a NaN bound is refused too. An interval that only
  // touches the span within tol also gets status 2.
  if (!(a + tol < t1 && t0 < b - tol)) {
    *status = 2;
    return nullptr;
  }
  if (B && !fits(S, B)) {
    *status = 4;
    return nullptr;
  }
  // Set only when the record is taken here, so a failure never gives back the caller's B.
  AG_SPLINE *made = nullptr;
  if (!B && !(B = made = ag_get_bez(S->m, S->rat, 0, S->dim))) {
    *status = 4;
    return nullptr;
  }
  B->rat = S->rat;
  // A bound inside the span needs all m knots on its side replaced, so the stop lies one run
  // further, across the span. A bound at or beyond the span's end is snapped to it and stops at
  // that end's own run.
  const double *left = X->next->t, *right = X->t;
  if (t0 <= a + tol) {
    t0 = a;
    left = X->t;
  }
  if (t1 >= b - tol) {
    t1 = b;
    right = X->next->t;
  }
  *B->node0->t = t0;
  *B->noden->t = t1;
  BezPoints P(B);
  if (!P.q.ok()) {
    ag_ret_bez(&made);
    *status = 4;
    return nullptr;
  }
  const int w = width(S);
  load_span(S, X, P.q.p);
  // For t squared on [0, 1], the points 0, 0, 1 cut to [0.25, 0.5] become 0, 0, 0.25 here and
  // 0.0625, 0.125, 0.25 after the left step.
  int r = ag_span_clamp_right(X, S->m, P.q.p, w, right, t1);
  if (r == 0) r = ag_span_clamp_left(X, S->m, P.q.p, w, left, t0, t1);
  // A status of 3 comes after points may have been blended already, so a caller's B then holds no
  // usable span.
  if (r != 0) {
    ag_ret_bez(&made);
    *status = r;
    return nullptr;
  }
  // B->rat is 1 already, so the division by the weight is done here and not by ag_bs_to_nonhomog.
  // A point of weight 0 keeps its coordinates.
  if (S->rat == 1) {
    for (int i = 0; i <= S->m; i++) {
      double *Pw = P.q[(size_t)i];
      if (Pw[S->dim] != 0.0) ag_v_scale(1.0 / Pw[S->dim], Pw, Pw, S->dim);
    }
  }
  ag_bs_changed(B);
  return B;
}

/* ------------------------------------------------------------------------
 * Power form
 * ------------------------------------------------------------------------ */

AG_SPLINE *ag_bs_bez_to_pow(AG_SPLINE *B) {
  if (!B) return nullptr;
  B->ctype = B->ctype == AG_BEZIER01 ? AG_POWER01 : AG_POWER;
  // Differences of Euclidean points would not give the numerator of a rational span. The result
  // stays homogeneous.
  ag_bs_to_homog(B);
  BezPoints P(B);
  if (!P.q.ok()) return nullptr;
  const int m = B->m, w = width(B);
  double **Q = P.q.p;
  // Pass r leaves the r-th forward difference in Q[r]. Q[r - 1] is scaled by its binomial only
  // after its last use as a difference; the first and last factors are 1 and are skipped. The
  // points 0.0625, 0.125, 0.25 give 0.0625, 0.125, 0.0625.
  for (int r = 1; r <= m; r++) {
    for (int k = m; k >= r; k--) ag_v_sub(Q[k], Q[k - 1], Q[k], w);
    if (r >= 2) ag_v_scale((double)ag_binom_rows[m][r - 1], Q[r - 1], Q[r - 1], w);
  }
  return B;
}

AG_SPLINE *ag_bs_pow_span(AG_SPLINE *S, AG_SPLINE *P, int *status) {
  if (status) *status = 0;
  if (!S) return nullptr;
  AG_SPLINE *B = ag_bs_bez_span(S, P);
  // A null result is the only sign of failure.
  return B ? ag_bs_bez_to_pow(B) : nullptr;
}

AG_SPLINE *ag_bs_from_pow(AG_SPLINE *S) {
  if (!S) return nullptr;
  const int bezier = S->ctype == AG_POWER01 ? AG_BEZIER01 : AG_BEZIER;
  S->ctype = bezier;
  BezPoints P(S);
  if (!P.q.ok()) return nullptr;
  const int m = S->m, w = width(S);
  double **Q = P.q.p;
  // Going down from m keeps the lower entries as power coefficients while they are still needed.
  // From 0.0625, 0.125, 0.0625, k = 2 sums to 0.25 and k = 1 gives 0.125 / 2 + 0.0625 = 0.125.
  for (int k = m; k >= 0; k--) {
    ag_v_scale(1.0 / ag_binom(m, k), Q[k], Q[k], w);
    for (int j = 0; j < k; j++) ag_v_add_s(Q[k], ag_binom(k, j) / ag_binom(m, j), Q[j], Q[k], w);
  }
  ag_bs_to_nonhomog(S);
  // Needed for polynomial spans, where ag_bs_to_nonhomog returns before it reports a change.
  ag_bs_changed(S);
  ag_bs_set_form(S);
  // A span read on [0, 1] keeps its Bezier type: settling it to a conic
  // or to 0 would read it by its knots instead.  A span read by its knots
  // takes a conic type when it has one.
  const int settled = ag_bs_find_ctype(S);
  if (bezier == AG_BEZIER01 || settled == 0) S->ctype = bezier;
  return S;
}

void ag_bs_to_homog(AG_SPLINE *S) {
  if (!S || S->rat <= 0) return;
  for (AG_CNODE *x = S->node0; x; x = x->next)
    if (x->Pw) ag_v_euc_to_hom(x->Pw, x->Pw, S->dim);
  S->rat = -1;
}

void ag_bs_to_nonhomog(AG_SPLINE *S) {
  if (!S || S->rat >= 0) return;
  const int dim = S->dim;
  for (AG_CNODE *x = S->node0; x; x = x->next) {
    if (!x->Pw) continue;
    const double wt = x->Pw[dim];
    // Only the coordinates are divided; the weight stays in its place. A weight of 0 cannot be
    // divided by, so that point is left as it is.
    if (wt != 1.0 && wt != 0.0) ag_v_scale(1.0 / wt, x->Pw, x->Pw, dim);
  }
  S->rat = 1;
  ag_bs_changed(S);
}

void ag_drv_to_taylor(const double *d, double *out, int n) {
  // The running factorial limits n to 20 where long has 64 bits, since 21! no longer fits.
  long fact = 1;
  for (int k = 0; k <= n; k++) {
    if (k >= 2) fact *= k;
    out[k] = k < 2 ? d[k] : (k == 2 ? d[2] * 0.5 : d[k] / (double)fact);
  }
}

/* ------------------------------------------------------------------------
 * Scalar power-basis polynomials
 * ------------------------------------------------------------------------ */

void ag_pow_copy(const double *c, int n, double *out, int *out_n) {
  for (int k = 0; k <= n; k++) out[k] = c[k];
  *out_n = n;
}

void ag_pow_deriv1(const double *c, int n, double *out, int *out_n) {
  if (n <= 0) {
    *out_n = -1;
    return;
  }
  // Each coefficient is read before its place is overwritten, so out may be c itself.
  for (int k = 1; k <= n; k++) out[k - 1] = k * c[k];
  *out_n = n - 1;
}

void ag_pow_scale(double s, const double *c, int n, double *out, int *out_n) {
  if (s == 0.0) {
    *out_n = -1;
    return;
  }
  for (int k = 0; k <= n; k++) out[k] = c[k] * s;
  *out_n = n;
}

void ag_pow_add(const double *a, int na, const double *b, int nb, double *out,
                int *out_n) {
  // A degree of -1 makes common -1, and the other operand is copied whole. The result keeps the
  // larger degree even when leading terms cancel.
  const int common = na < nb ? na : nb;
  for (int k = 0; k <= common; k++) out[k] = b[k] + a[k];
  for (int k = common + 1; k <= na; k++) out[k] = a[k];
  for (int k = common + 1; k <= nb; k++) out[k] = b[k];
  *out_n = na > nb ? na : nb;
}

void ag_pow_sub(const double *a, int na, const double *b, int nb, double *out,
                int *out_n) {
  const int common = na < nb ? na : nb;
  for (int k = 0; k <= common; k++) out[k] = a[k] - b[k];
  for (int k = common + 1; k <= na; k++) out[k] = a[k];
  for (int k = common + 1; k <= nb; k++) out[k] = -b[k];
  *out_n = na > nb ? na : nb;
}

int ag_pow_mul(const double *a, int na, const double *b, int nb, double *out,
               int *out_n) {
  // A zero factor is answered with -1, leaving out and out_n untouched.
  if (na == -1 || nb == -1) return -1;
  *out_n = na + nb;
  // The products accumulate in out, so it must not overlap a or b and needs na + nb + 1 places.
  for (int k = 0; k <= na + nb; k++) out[k] = 0.0;
  for (int i = 0; i <= na; i++)
    for (int j = 0; j <= nb; j++) out[i + j] = a[i] * b[j] + out[i + j];
  return 0;
}

int ag_pow_dot(const AG_SPLINE *A, const AG_SPLINE *B, double *out, int *out_n,
               int dim) {
  if (!A || !B) return -1;
  const int ma = A->m, mb = B->m;
  *out_n = ma + mb;
  for (int k = 0; k <= ma + mb; k++) out[k] = 0.0;
  const AG_CNODE *x = A->node0;
  for (int i = 0; i <= ma; i++, x = x->next) {
    const AG_CNODE *y = B->node0;
    // With dim as the coordinate count, the weight of a homogeneous point stays out of the
    // product.
    for (int j = 0; j <= mb; j++, y = y->next) out[i + j] = ag_v_dot(x->Pw, y->Pw, dim) + out[i + j];
  }
  return 0;
}

void ag_pow_weights(const AG_SPLINE *S, double *out, int *out_n) {
  // A polynomial span has the constant weight 1, a polynomial of degree 0.
  if (!S->rat) {
    out[0] = 1.0;
    *out_n = 0;
    return;
  }
  const AG_CNODE *x = S->node0;
  for (int k = 0; k <= S->m; k++, x = x->next) out[k] = x->Pw[S->dim];
  *out_n = S->m;
}

AG_SPLINE *ag_pow_deriv(const AG_SPLINE *S, AG_SPLINE *D) {
  // Degree 1 is refused, as its derivative would need a record of degree 0.
  if (!S || S->m < 2) return nullptr;
  const int m = S->m, w = width(S);
  if (D && (D->m != m - 1 || width(D) != w)) return nullptr;
  if (!D && !(D = ag_get_bez(m - 1, S->rat, 0, S->dim))) return nullptr;
  const AG_CNODE *x = S->node0->next;
  AG_CNODE *y = D->node0;
  // Coefficient k moves down one place times k, the weight included. This differentiates the
  // homogeneous coordinates by the 0 to 1 parameter, without dividing by the span's length.
  for (int k = 1; k <= m; k++, x = x->next, y = y->next) ag_v_scale((double)k, x->Pw, y->Pw, w);
  *D->node0->t = *S->node0->t;
  *D->node0->next->t = *S->node0->next->t;
  return D;
}
