/* KNOT.cpp: knot-vector conventions: interval and span search, domains and
 * reparametrisation, multiplicities, knot tolerance and the periodic and
 * closed tests.  Knot vectors hold order+cv_count-2 values (no end knots). */
#include <math.h>

#include "af_check.h"

/* Index i of the last of a run of equal values with a[i] <= t < a[i+1];
 * -1 below the array, count-1 at its last value, count beyond it.  In a
 * sorted array that is simply the largest i with a[i] <= t, so inside the
 * array no walk over equal values is needed.  Random parameters make the
 * branches of a classic bisection unpredictable, so the search first tries
 * the interval a uniform spacing would give (exact for uniform knots) and
 * otherwise halves a fixed number of times with conditional moves. */
int AF_FindArrayInterval(const double *a, int count, double t) {
  if (count < 1 || t < a[0]) return -1;
  const double last = a[count - 1];
  if (t >= last) return t == last ? count - 1 : count;
  if (!(t >= a[0])) {
    /* A NaN: the last of the first run, as the search has always given. */
    int i = 0;
    while (i + 1 < count && a[i + 1] == a[0]) i++;
    return i;
  }
  /* Here a[0] <= t < a[count-1], so count >= 2 and the answer lies in
   * 0 .. count-2.  The guess is range-checked as a double first: an
   * overflowing or NaN quotient must not reach the int conversion. */
  const double g = (t - a[0]) / (last - a[0]) * (double)(count - 1);
  const int guess = (g >= 0.0 && g < (double)(count - 1)) ? (int)g : 0;
  if (a[guess] <= t && t < a[guess + 1]) return guess;
  const double *base = a;
  int n = count - 1;
  while (n > 1) {
    const int half = n >> 1;
    base = (base[half] <= t) ? base + half : base;
    n -= half;
  }
  return (int)(base - a);
}

/* Span containing t: side >= 0 takes the span that starts at a knot equal to
 * t, side < 0 the span that ends there.  The hint (a span index from an
 * earlier call) only shortens the search: a t strictly inside the hinted
 * span or the next one has that span whatever the side, and anything else
 * takes the full search, which is as fast as a search narrowed by the hint
 * and gives the same span.  Always returns 0. */
int AF_GetKnotSpan(int order, int cv_count, const double *knot, double t,
                   int side, int hint, int *span_index) {
  const double *k = knot + order - 2;
  const int n = cv_count - order + 2;
  if (hint >= 0 && hint <= n - 2 && k[hint] < t) {
    if (t < k[hint + 1]) {
      *span_index = hint;
      return 0;
    }
    if (hint <= n - 3 && k[hint + 1] < t && t < k[hint + 2]) {
      *span_index = hint + 1;
      return 0;
    }
  }
  int j = AF_FindArrayInterval(k, n, t);
  if (j < 0) {
    j = 0;
  } else if (j >= n - 1) {
    j = n - 2;
  } else if (side < 0) {
    while (j > 0 && t == k[j]) j--;
  }
  *span_index = j;
  return 0;
}

int AF_GetKnotDomain(int order, int cv_count, const double *knot, double *t0,
                     double *t1) {
  if (t0) *t0 = knot[order - 2];
  if (t1) *t1 = knot[cv_count - 1];
  return 0;
}

/* Returns 0 or AF_ILLEGAL_INPUT for a null record. */
int AF_GetNurbDomain(const AF_NURB *pNurb, double *t0, double *t1) {
  AF_CHECK(!(!pNurb));
  return AF_GetKnotDomain(pNurb->order, pNurb->cv_count, pNurb->knot, t0, t1);
}

/* Maps the knots linearly so that the domain becomes [t0,t1]; each half is
 * mapped from its own end so the new ends are exact.  Returns 0 or
 * AF_ILLEGAL_INPUT (t0 == t1, bad counts, no knots, empty domain). */
int AF_SetKnotDomain(double t0, double t1, int order, int cv_count,
                     double *knot) {
  AF_CHECK(!(t0 == t1 || order < 2 || cv_count < order || !knot));
  const double k0 = knot[order - 2], k1 = knot[cv_count - 1];
  AF_CHECK(!(k0 == k1));
  const int knot_count = order + cv_count - 2;
  int s = 0;
  AF_GetKnotSpan(order, cv_count, knot, 0.5 * (k0 + k1), 1, 0, &s);
  int m = s + order - 1;
  if (m >= knot_count) m = 0;
  for (int i = 0; i < m; i++) knot[i] = (knot[i] - k0) * (t1 - t0) / (k1 - k0) + t0;
  for (int i = m; i < knot_count; i++)
    knot[i] = (knot[i] - k1) * (t1 - t0) / (k1 - k0) + t1;
  return 0;
}

/* Returns 0 or AF_ILLEGAL_INPUT (t0 >= t1, no record, empty domain). */
int AF_SetNurbDomain(double t0, double t1, AF_NURB *pNurb) {
  AF_CHECK(!(t0 >= t1 || !pNurb));
  return AF_SetKnotDomain(t0, t1, pNurb->order, pNurb->cv_count, pNurb->knot);
}

int AF_GetKnotMultiplicity(int count, const double *knot, int index) {
  if (index < 0 || index >= count) return 0;
  int lo = index, hi = index;
  while (lo > 0 && knot[lo - 1] == knot[index]) lo--;
  while (hi + 1 < count && knot[hi + 1] == knot[index]) hi++;
  return hi - lo + 1;
}

int AF_CountIncreases(const double *a, int count) {
  if (count < 2) return 0;
  int n = 0;
  double top = a[0];
  for (int i = 1; i < count; i++) {
    if (a[i] > top) {
      n++;
      top = a[i];
    }
  }
  return n;
}

/* Number of non-empty spans of the domain, or AF_ILLEGAL_INPUT. */
int AF_GetKnotSpanCount(int order, int cv_count, const double *knot) {
  AF_CHECK(!(order<2 || cv_count<order || !knot));
  return AF_CountIncreases(knot + order - 2, cv_count - order + 2);
}

/* Tolerance for comparing knots of one vector: the largest relative
 * rounding step over the distinct neighbour pairs.  Returns 0; -1 for a
 * decreasing vector, -2 when all knots are equal; AF_ILLEGAL_INPUT. */
int AF_GetKnotTolerance(int order, int cv_count, const double *aKnot,
                        double *pTolerance) {
  if (pTolerance) *pTolerance = 0.0;
  AF_CHECK(!(order < 2 || cv_count < order || !aKnot || !pTolerance));
  const int pairs = order + cv_count - 3;
  double tol = 0.0;
  int differ = 0;
  for (int i = 0; i < pairs; i++) {
    const double a = aKnot[i], b = aKnot[i + 1];
    if (a == b) continue;
    if (b < a) {
      AF_Error(__FILE__, __LINE__, "AF_GetKnotTolerance: decreasing knot vector.");
      return -1;
    }
    differ = 1;
    const double d = (fabs(b) - a + fabs(a) + b) * AF_EPSILON;
    if (d > tol) tol = d;
  }
  if (!differ) {
    AF_Error(__FILE__, __LINE__, "AF_GetKnotTolerance: all knots are equal.");
    return -2;
  }
  *pTolerance = tol;
  return 0;
}

/* 1 when the knot spacing is periodic, 0 when not, or AF_ILLEGAL_INPUT. */
int AF_IsPeriodicKnotVector(int order, int cv_count, const double *aKnot) {
  AF_CHECK(!(order <= 1 || cv_count < order || !aKnot));
  if (order < 3 || cv_count < order + 2) return 0;
  double tol = fabs(aKnot[order - 1] - aKnot[order - 3]) * AF_SQRT_EPSILON;
  const double tol2 = fabs(aKnot[cv_count - 1] - aKnot[order - 2]) * AF_EPSILON;
  if (tol2 > tol) tol = tol2;
  const int c = cv_count - order + 1;
  for (int i = 0; i <= 2 * order - 5; i++) {
    const double d0 = aKnot[i + 1] - aKnot[i];
    const double d1 = aKnot[c + i + 1] - aKnot[c + i];
    if (fabs(d0 - d1) > tol) return 0;
  }
  return 1;
}

/* 1 when the last order-1 vertices repeat the first ones, 0 when not, or
 * AF_ILLEGAL_INPUT. */
int AF_IsPeriodicCvList(int cv_dim, int order, int cv_count, const double *cv) {
  AF_CHECK(!(order <= 1 || cv_count < order || !cv));
  if (order < 3 || cv_count < order + 2) return 0;
  const int c = cv_count - order + 1;
  for (int i = 0; i <= order - 2; i++) {
    if (!AF_PointsNearlyEqual(cv_dim, cv + (size_t)i * cv_dim,
                              cv + (size_t)(c + i) * cv_dim))
      return 0;
  }
  return 1;
}

/* 1 closed and clamped, 2 periodic, 0 open, or AF_ILLEGAL_INPUT. */
int AF_IsNurbClosed(const AF_NURB *pNurb) {
  AF_CHECK_NURB(pNurb);
  const int order = pNurb->order, cv_count = pNurb->cv_count;
  const double *knot = pNurb->knot;
  const int cv_dim = pNurb->dim + pNurb->is_rat;
  if (knot[0] == knot[order - 2] &&
      knot[cv_count - 1] == knot[order + cv_count - 3]) {
    return AF_PointsNearlyEqual(cv_dim, pNurb->cv,
                                pNurb->cv + (size_t)(cv_count - 1) * cv_dim);
  }
  if (AF_IsPeriodicKnotVector(order, cv_count, knot) == 1 &&
      AF_IsPeriodicCvList(cv_dim, order, cv_count, pNurb->cv) == 1)
    return 2;
  return 0;
}

/* Rewrites the knots outside the domain so that the vector is periodic.
 * Returns 0 or AF_ILLEGAL_INPUT. */
int AF_MakePeriodicKnots(int order, int cv_count, double *aKnot) {
  AF_CHECK(!(order < 2 || cv_count < order || !aKnot));
  for (int i = 0; i <= order - 3; i++)
    aKnot[cv_count + i] =
        aKnot[cv_count - 1 + i] + (aKnot[order - 1 + i] - aKnot[order - 2 + i]);
  for (int i = 0; i <= order - 3; i++)
    aKnot[order - 3 - i] =
        aKnot[order - 2 - i] - (aKnot[cv_count - 1 - i] - aKnot[cv_count - 2 - i]);
  return 0;
}

/* Copies the first order-1 vertices over the last order-1.  Returns 0 or
 * AF_ILLEGAL_INPUT. */
int AF_MakePeriodicCvs(int cv_dim, int order, int cv_count, double *cv) {
  AF_CHECK(!(order <= 1 || cv_count < order || !cv));
  AF_CHECK(!(order < 3 || cv_count < 2*(order-1)));
  const int c = cv_count - order + 1;
  for (int i = 0; i < order - 1; i++)
    for (int d = 0; d < cv_dim; d++)
      cv[(size_t)(c + i) * cv_dim + d] = cv[(size_t)i * cv_dim + d];
  return 0;
}
