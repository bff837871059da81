/* COMPAT.cpp: bringing several curves to one domain, one order, one
 * rationality and one knot vector (for lofting), and reparametrising them
 * so that corresponding kinks fall on common parameters. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "af_check.h"

/* Arc-length tolerance of the kink alignment's piece lengths. */
static const double kPieceLengthTol = 0.001;
/* Curves and entries whose kink work arrays stay on the stack. */
static const int kStackCurves = 20;
static const int kStackEntries = 80;

/* Gives every curve the domain [t0, t1]; t1 <= t0 means the longest domain
 * among the curves (the first on ties).  Returns 0, or the first failure of
 * AF_SetNurbDomain (a curve with an empty domain); AF_ILLEGAL_INPUT. */
int AF_MakeNurbsDomainCompatible(double t0, double t1, int count, AF_NURB *N) {
  AF_CHECK(count >= 1 && N != NULL);
  if (t1 <= t0) {
    double best = -1.0;
    for (int i = 0; i < count; i++) {
      double a, b;
      AF_GetNurbDomain(&N[i], &a, &b);
      if (b - a > best) {
        best = b - a;
        t0 = a;
        t1 = b;
      }
    }
  }
  for (int i = 0; i < count; i++) {
    double a, b;
    AF_GetNurbDomain(&N[i], &a, &b);
    if (a == t0 && b == t1) continue;
    const int rc = AF_SetNurbDomain(t0, t1, &N[i]);
    if (rc) return rc;
  }
  return 0;
}

/* When the curves differ in rationality, the polynomial ones get unit
 * weights.  Returns 0, or the first failure of AF_MakeNurbRational
 * (AF_OUT_OF_MEMORY with that curve unchanged); AF_ILLEGAL_INPUT. */
int AF_MakeNurbsRationalCompatible(int count, AF_NURB *N, int grow_cv) {
  AF_CHECK(count >= 1 && N != NULL);
  int any = 0, all = 1;
  for (int i = 0; i < count; i++) {
    any |= N[i].is_rat;
    all &= N[i].is_rat;
  }
  if (!any || all) return 0;
  for (int i = 0; i < count; i++) {
    if (N[i].is_rat) continue;
    const int rc = AF_MakeNurbRational(&N[i], grow_cv);
    if (rc) return rc;
  }
  return 0;
}

/* Raises every curve to the largest order among them (exactly, by
 * AF_IncreaseNurbDegree; a raise that fails leaves its curve, which the
 * knot step then finds).  Returns 0 or AF_ILLEGAL_INPUT. */
int AF_MakeNurbsOrderCompatible(int count, AF_NURB *N, int grow_cv,
                                int grow_knot) {
  AF_CHECK(count >= 1 && N != NULL);
  AF_CHECK(N[0].order >= 2);
  int order = N[0].order;
  for (int i = 1; i < count; i++) {
    AF_CHECK(N[i].order >= 2);
    if (N[i].order > order) order = N[i].order;
  }
  for (int i = 0; i < count; i++)
    if (N[i].order < order) AF_IncreaseNurbDegree(&N[i], grow_cv, grow_knot, order - 1);
  return 0;
}

/* Merges two knot vectors of one order and domain: interior values within
 * tolerance of each other count once (at their mean), so a value present
 * m0 and m1 times occurs max(m0, m1) times.  Returns the merged cv_count;
 * with aKnotOut, the merged knots (order + result - 2 values) are written
 * there from the back, so aKnotOut may be aKnot0 when it has room.
 * AF_ILLEGAL_INPUT for bad counts, different domains or outer knots that
 * disagree beyond the tolerance. */
int AF_MergeKnotVectors(int order, int cv_count0, const double *aKnot0,
                        int cv_count1, const double *aKnot1, double tolerance,
                        double *aKnotOut) {
  AF_CHECK(!(order < 2 || cv_count0 < order || cv_count1 < order || !aKnot0 || !aKnot1));
  AF_CHECK(!(aKnot0[order-2] != aKnot1[order-2]));
  AF_CHECK(!(aKnot0[cv_count0-1] != aKnot1[cv_count1-1]));
  for (int k = 0; k < order - 2; k++) {
    int i0 = k, i1 = k;
    AF_CHECK(!(fabs(aKnot0[i0] - aKnot1[i1]) > tolerance));
    i0 = cv_count0 + k;
    i1 = cv_count1 + k;
    AF_CHECK(!(fabs(aKnot0[i0] - aKnot1[i1]) > tolerance));
  }
  /* Interior knots are indices order-1 .. cv_count-2, walked downwards. */
  int merged = 0;
  for (int i0 = cv_count0 - 2, i1 = cv_count1 - 2; i0 >= order - 1 || i1 >= order - 1;) {
    if (i0 < order - 1) {
      i1--;
    } else if (i1 < order - 1) {
      i0--;
    } else {
      const double a = aKnot0[i0], b = aKnot1[i1];
      if (fabs(a - b) <= tolerance) {
        i0--;
        i1--;
      } else if (b < a - tolerance) {
        i0--;
      } else {
        i1--;
      }
    }
    merged++;
  }
  const int cv_count = order + merged;
  if (!aKnotOut) return cv_count;
  /* From the back: the order - 1 knots from the domain end on, the
   * interior, then the order - 1 knots up to the domain start. */
  int out = order + cv_count - 3;
  for (int k = order - 2; k >= 0; k--) {
    const double a = aKnot0[cv_count0 - 1 + k], b = aKnot1[cv_count1 - 1 + k];
    aKnotOut[out--] = a == b ? a : 0.5 * (a + b);
  }
  for (int i0 = cv_count0 - 2, i1 = cv_count1 - 2; i0 >= order - 1 || i1 >= order - 1;) {
    double value;
    if (i0 < order - 1) {
      value = aKnot1[i1--];
    } else if (i1 < order - 1) {
      value = aKnot0[i0--];
    } else {
      const double a = aKnot0[i0], b = aKnot1[i1];
      if (fabs(a - b) <= tolerance) {
        value = a == b ? a : 0.5 * (a + b);
        i0--;
        i1--;
      } else if (b < a - tolerance) {
        value = a;
        i0--;
      } else {
        value = b;
        i1--;
      }
    }
    aKnotOut[out--] = value;
  }
  for (int k = order - 2; k >= 0; k--) {
    const double a = aKnot0[k], b = aKnot1[k];
    aKnotOut[out--] = a == b ? a : 0.5 * (a + b);
  }
  return cv_count;
}

/* Maps the knot vector piecewise linearly: the domain start goes to 0 and
 * the knot at kink_index[j] to target[j]; target holds kink_count + 1
 * values, the last the new domain end.  Each step maps all later knots
 * with the same map, so each piece ends up mapped linearly onto
 * [target[j-1], target[j]].  Returns 0; -1 (reported) when a piece of the
 * knot vector or of the targets is empty; AF_ILLEGAL_INPUT. */
int AF_ReparamKnotsPiecewise(int kink_count, const int *kink_index,
                             const double *target, int order, int cv_count,
                             double *knot) {
  AF_CHECK(!(kink_count < 0 || (kink_count > 0 && !kink_index) || !target || order < 2 || cv_count < order || !knot));
  const int n = order + cv_count - 2;
  const double start = knot[order - 2];
  for (int i = 0; i < n; i++) knot[i] -= start;
  int from = order - 1;
  for (int j = 0; j <= kink_count; j++) {
    const double a = j ? target[j - 1] : 0.0;
    const int e = j < kink_count ? kink_index[j] : cv_count - 1;
    if (e < from - 1 || e >= n) {
      AF_Error(__FILE__, __LINE__, "AF_ReparamKnotsPiecewise: kink index out of order");
      return -1;
    }
    const double b = knot[e];
    if (!(b > a) || !(target[j] > a)) {
      AF_Error(__FILE__, __LINE__, "AF_ReparamKnotsPiecewise: empty piece");
      return -1;
    }
    const double f = (target[j] - a) / (b - a);
    for (int i = from; i < n; i++) knot[i] = knot[i] == b ? target[j] : a + (knot[i] - a) * f;
    from = e + 1;
  }
  return 0;
}

/* Running arc lengths of a curve at its kinks and its domain end (a failed
 * length counts as the parameter length of the piece). */
static void RunningLengths(const AF_NURB *c, int kink_count, const int *kinks, double *run) {
  double t0, t1;
  AF_GetNurbDomain(c, &t0, &t1);
  double a = t0, total = 0.0;
  for (int j = 0; j <= kink_count; j++) {
    const double b = j < kink_count ? c->knot[kinks[j]] : t1;
    double len = 0.0;
    if (b > a && AF_LengthNurb(c, a, b, kPieceLengthTol, nullptr, nullptr, nullptr, &len) != 0)
      len = b - a;
    total += len;
    run[j] = total;
    a = b;
  }
}

/* Reparametrises the curves so that their kinks (cos_tolerance as for
 * AF_GetNurbKinks) fall on common parameters and all share one domain: the
 * curves with the most kinks (K) set breakpoints from their longest pieces;
 * a curve with fewer kinks puts each on the nearest breakpoint in order.
 * *pKinkCount = K; with pKinkParams and K > 0, *pKinkParams gets a new
 * array of the reference curve's kink parameters (the caller frees it; null
 * when it cannot be allocated).  Returns the result of the final domain
 * step; AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY (reported) for the work arrays;
 * a negative kink search result. */
int AF_AlignNurbKinks(double cos_tolerance, int count, AF_NURB *N,
                      int *pKinkCount, double **pKinkParams) {
  AF_CHECK(!(count < 1 || !N));
  if (pKinkCount) *pKinkCount = 0;
  if (pKinkParams) *pKinkParams = nullptr;
  AF_ScratchArray<int, kStackCurves> kink_count_buf((size_t)count);
  if (!kink_count_buf.ok()) {
    AF_Error(__FILE__, __LINE__, "AF_AlignNurbKinks: out of memory");
    return AF_OUT_OF_MEMORY;
  }
  int *kc = kink_count_buf.data();
  int K = 0, ref = 0, with_kinks = 0, all_lines = 1;
  for (int i = 0; i < count; i++) {
    double t0, t1;
    AF_GetNurbDomain(&N[i], &t0, &t1);
    kc[i] = AF_GetNurbKinks(&N[i], t0, t1, cos_tolerance, nullptr);
    if (kc[i] < 0) return kc[i];
    if (kc[i] > K) {
      K = kc[i];
      ref = i;
    }
    with_kinks += kc[i] > 0;
    if (N[i].order != 2 || N[i].cv_count != N[0].cv_count) all_lines = 0;
  }
  /* Per curve K kink indices and K + 1 running lengths; K + 1 targets. */
  const size_t per = (size_t)K + 1;
  AF_ScratchArray<int, kStackEntries> index_buf((size_t)count * per);
  AF_ScratchArray<double, kStackEntries> run_buf((size_t)count * per), target_buf(2 * per);
  if (!index_buf.ok() || !run_buf.ok() || !target_buf.ok()) {
    AF_Error(__FILE__, __LINE__, "AF_AlignNurbKinks: out of memory");
    return AF_OUT_OF_MEMORY;
  }
  int *kinks = index_buf.data();
  double *run = run_buf.data(), *target = target_buf.data(), *mine = target + per;
  for (int i = 0; i < count; i++) {
    if (kc[i] <= 0) continue;
    double t0, t1;
    AF_GetNurbDomain(&N[i], &t0, &t1);
    AF_GetNurbKinks(&N[i], t0, t1, cos_tolerance, kinks + (size_t)i * per);
  }
  double L = 0.0;
  const int piecewise = with_kinks >= 2 && K > 0 && !all_lines;
  if (piecewise) {
    for (int i = 0; i < count; i++)
      if (kc[i] > 0) RunningLengths(&N[i], kc[i], kinks + (size_t)i * per, run + (size_t)i * per);
    /* Breakpoints from the longest piece of each index among the curves
     * with K kinks. */
    for (int j = 0; j <= K; j++) {
      double longest = 0.0;
      for (int i = 0; i < count; i++) {
        if (kc[i] != K) continue;
        const double *r = run + (size_t)i * per;
        longest = fmax(longest, r[j] - (j ? r[j - 1] : 0.0));
      }
      L += longest;
      target[j] = L;
    }
    for (int i = 0; i < count; i++) {
      AF_NURB *c = &N[i];
      if (kc[i] == 0) {
        AF_SetNurbDomain(0.0, L, c);
        continue;
      }
      const double *t = target;
      if (kc[i] < K) {
        /* Each kink takes, in order, the breakpoint nearest to its scaled
         * position, leaving enough breakpoints for the kinks after it. */
        const int k = kc[i];
        const double *r = run + (size_t)i * per, scale = r[k] > 0.0 ? L / r[k] : 0.0;
        int m = 0;
        for (int q = 0; q < k; q++) {
          const double x = r[q] * scale;
          const int last = K - (k - q);
          while (m < last && fabs(target[m + 1] - x) < fabs(target[m] - x)) m++;
          mine[q] = target[m++];
        }
        mine[k] = L;
        t = mine;
      }
      AF_ReparamKnotsPiecewise(kc[i], kinks + (size_t)i * per, t, c->order, c->cv_count, c->knot);
    }
  }
  int rc;
  if (piecewise) {
    rc = AF_MakeNurbsDomainCompatible(0.0, L, count, N);
  } else if (all_lines) {
    double t0, t1;
    AF_GetNurbDomain(&N[ref], &t0, &t1);
    rc = AF_MakeNurbsDomainCompatible(t0, t1, count, N);
    for (int i = 0; i < count; i++)
      if (i != ref)
        memcpy(N[i].knot, N[ref].knot, (size_t)(N[ref].order + N[ref].cv_count - 2) * sizeof(double));
  } else {
    rc = AF_MakeNurbsDomainCompatible(0.0, 0.0, count, N);
  }
  if (pKinkCount) *pKinkCount = K;
  if (pKinkParams && K > 0) {
    double *params = static_cast<double *>(malloc((size_t)K * sizeof(double)));
    if (!params) {
      AF_REPORT_NO_MEMORY(*pKinkParams);
    } else {
      const int *r = kinks + (size_t)ref * per;
      for (int j = 0; j < K; j++) params[j] = N[ref].knot[r[j]];
      *pKinkParams = params;
    }
  }
  return rc;
}

/* Sets every domain knot of the curve that lies within tol of a domain
 * knot of the merged vector to that value (a run of equal knots moves as
 * one). */
static void SnapToMerged(AF_NURB *c, int merged_count, const double *merged, double tol) {
  const int order = c->order;
  for (int k = order - 2; k <= c->cv_count - 1;) {
    const double v = c->knot[k];
    int end = k;
    while (end + 1 <= c->cv_count - 1 && c->knot[end + 1] == v) end++;
    for (int m = order - 2; m <= merged_count - 1; m++)
      if (fabs(merged[m] - v) <= tol) {
        for (int q = k; q <= end; q++) c->knot[q] = merged[m];
        break;
      }
    k = end + 1;
  }
}

/* Inserts into the curve the interior knots of the merged vector that it
 * lacks, each to its multiplicity there, without reallocation.  Returns 0
 * or the first insertion failure. */
static int InsertMissingKnots(AF_NURB *c, int merged_count, const double *merged, double tol) {
  const int order = c->order;
  int k = order - 1;
  for (int j = order - 1; j <= merged_count - 2;) {
    const double v = merged[j];
    int mult = 1;
    while (j + mult <= merged_count - 2 && merged[j + mult] == v) mult++;
    if (k > c->cv_count - 2 || v < c->knot[k] + tol) {
      const int rc = AF_AddNurbKnot(c, 0, 0, mult, v);
      if (rc < 0) return rc;
      while (k <= c->cv_count - 2 && c->knot[k] <= v) k++;
      j += mult;
    } else {
      k++;
    }
  }
  return 0;
}

/* Gives all curves one order, one domain (the longest) and one knot
 * vector, the union of theirs with knots within the tolerance (at least
 * each curve's own knot tolerance) counted once, by exact knot insertion.
 * Periodic curves whose outer knots agree stay periodic; others are
 * clamped.  Returns 0; -1 when the domains cannot be made equal or a curve
 * does not reach the merged count; -2 when a knot tolerance fails; -3 when
 * all knots are equal; -4 when a curve has different knots closer than
 * twice the tolerance (each reported); AF_OUT_OF_MEMORY (reported; earlier
 * steps stay done); AF_ILLEGAL_INPUT. */
int AF_MakeNurbsKnotCompatible(double tolerance, int count, AF_NURB *N,
                               int grow_cv, int grow_knot) {
  AF_CHECK(count >= 1 && N != NULL);
  if (count == 1) return 0;
  if (AF_MakeNurbsDomainCompatible(0.0, 0.0, count, N) != 0) {
    AF_Error(__FILE__, __LINE__,
             "AF_MakeNurbsKnotCompatible: AF_MakeNurbsDomainCompatible() failed.");
    return -1;
  }
  double tol = tolerance;
  for (int i = 0; i < count; i++) {
    double t = 0.0;
    if (AF_GetKnotTolerance(N[i].order, N[i].cv_count, N[i].knot, &t) != 0) {
      AF_Error(__FILE__, __LINE__, "AF_MakeNurbsKnotCompatible: AF_GetKnotTolerance() faile.");
      return -2;
    }
    if (t > tol) tol = t;
  }
  if (!(tol > 0.0)) {
    AF_Error(__FILE__, __LINE__, "AF_MakeNurbsKnotCompatible: all knots are equal.");
    return -3;
  }
  for (int i = 0; i < count; i++)
    for (int k = N[i].order - 2; k < N[i].cv_count - 1; k++) {
      const double a = N[i].knot[k], b = N[i].knot[k + 1];
      if (a != b && b - a < 2.0 * tol) {
        AF_Error(__FILE__, __LINE__, "AF_MakeNurbsKnotCompatible: knots too close together.");
        return -4;
      }
    }
  int rc = AF_MakeNurbsOrderCompatible(count, N, grow_cv, grow_knot);
  if (rc) return rc;
  const int order = N[0].order;
  int periodic = order >= 3;
  for (int i = 0; i < count && periodic; i++) {
    if (AF_IsNurbClosed(&N[i]) != 2) periodic = 0;
    for (int k = 0; k < order - 2 && periodic; k++)
      if (fabs(N[i].knot[k] - N[0].knot[k]) > tol ||
          fabs(N[i].knot[N[i].cv_count + k] - N[0].knot[N[0].cv_count + k]) > tol)
        periodic = 0;
  }
  for (int i = 0; i < count; i++) {
    if (periodic) {
      for (int k = 0; k < order - 2; k++) {
        N[i].knot[k] = N[0].knot[k];
        N[i].knot[N[i].cv_count + k] = N[0].knot[N[0].cv_count + k];
      }
    } else {
      AF_ClampNurbEnd(-1, &N[i]);
      AF_ClampNurbEnd(1, &N[i]);
    }
  }
  /* The merged vector grows in a work array sized for every knot. */
  int largest = 0;
  for (int i = 0; i < count; i++) {
    if (N[i].order != order) {
      AF_Error(__FILE__, __LINE__, "AF_MakeNurbsKnotCompatible: Unable to add knot.");
      return -1;
    }
    if (order + N[i].cv_count - 2 > largest) largest = order + N[i].cv_count - 2;
  }
  size_t capacity = (size_t)largest * (size_t)count;
  double *merged = static_cast<double *>(malloc(capacity * sizeof(double)));
  if (!merged) {
    AF_Error(__FILE__, __LINE__, "Out of memory.");
    return AF_OUT_OF_MEMORY;
  }
  int M = N[0].cv_count;
  memcpy(merged, N[0].knot, (size_t)(order + M - 2) * sizeof(double));
  for (int i = 1; i < count && !rc; i++) {
    SnapToMerged(&N[i], M, merged, tol);
    const int m = AF_MergeKnotVectors(order, M, merged, N[i].cv_count, N[i].knot, tol, nullptr);
    if (m < 0) {
      rc = m;
      break;
    }
    if ((size_t)(order + m - 2) > capacity) {
      const size_t grown = (size_t)(order + m - 2) + 8;
      double *bigger = static_cast<double *>(realloc(merged, grown * sizeof(double)));
      if (!bigger) {
        AF_Error(__FILE__, __LINE__, "Out of memory.");
        rc = AF_OUT_OF_MEMORY;
        break;
      }
      merged = bigger;
      capacity = grown;
    }
    M = AF_MergeKnotVectors(order, M, merged, N[i].cv_count, N[i].knot, tol, merged);
  }
  for (int i = 0; i < count && !rc; i++) {
    AF_NURB *c = &N[i];
    if (c->cv_count >= M) continue;
    const size_t cv_dim = (size_t)(c->dim + c->is_rat);
    if (grow_knot) {
      double *k = static_cast<double *>(realloc(c->knot, (size_t)(order + M - 2) * sizeof(double)));
      if (!k) {
        AF_REPORT_NO_MEMORY(N[i].knot);
        rc = AF_OUT_OF_MEMORY;
        break;
      }
      c->knot = k;
    }
    if (grow_cv) {
      double *v = static_cast<double *>(realloc(c->cv, (size_t)M * cv_dim * sizeof(double)));
      if (!v) {
        AF_REPORT_NO_MEMORY(N[i].cv);
        rc = AF_OUT_OF_MEMORY;
        break;
      }
      c->cv = v;
    }
    InsertMissingKnots(c, M, merged, tol);
  }
  for (int i = 0; i < count && !rc; i++)
    if (N[i].cv_count != M) {
      AF_Error(__FILE__, __LINE__, "AF_MakeNurbsKnotCompatible: Unable to add knot.");
      rc = -1;
    }
  /* Knots already present may still differ from the merged values within
   * the tolerance; the common vector is the merged one. */
  for (int i = 0; i < count && !rc; i++)
    memcpy(N[i].knot, merged, (size_t)(order + M - 2) * sizeof(double));
  free(merged);
  return rc;
}

/* One order, domain, knot vector and rationality for all curves.  Returns
 * 0 or the first failure of the knot or rationality step;
 * AF_ILLEGAL_INPUT. */
int AF_MakeNurbsCompatible(double tolerance, int count, AF_NURB *N,
                           int grow_cv, int grow_knot) {
  AF_CHECK(count >= 1 && N != NULL);
  const int rc = AF_MakeNurbsKnotCompatible(tolerance, count, N, grow_cv, grow_knot);
  if (rc) return rc;
  return AF_MakeNurbsRationalCompatible(count, N, grow_cv);
}
