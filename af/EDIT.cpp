/* EDIT.cpp: in-place edits of one curve record that keep its shape, cut it
 * or extend it: reversal, end clamping, dimension and rational changes,
 * extension, kinks, knot insertion with snapping and periodic repair,
 * trimming and seam moves.  Span walks and polylines live in AF_DISP.cpp. */
#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "af_check.h"

/* Coordinates of the extension's point and derivative kept on the stack. */
static const int kExtendStackDim = 50;
/* Coordinates of the kink search's two tangents kept on the stack. */
static const int kKinkStackDim = 10;

/* Grows a heap array of doubles to count values (a new block, the values
 * copied, the old block freed); the array is kept as it was when the heap
 * refuses.  Returns 0 or AF_OUT_OF_MEMORY (nothing reported). */
static int GrowDoubles(double **array, size_t count, size_t used) {
  double *grown = static_cast<double *>(malloc(count * sizeof(double)));
  if (!grown) return AF_OUT_OF_MEMORY;
  if (*array && used) memcpy(grown, *array, (used < count ? used : count) * sizeof(double));
  free(*array);
  *array = grown;
  return 0;
}

/* Mirrors the knot vector: knot'[i] = -knot[n-1-i], n the knot count.
 * Returns 0 or AF_ILLEGAL_INPUT (no knots, or n < 1). */
int AF_ReverseKnots(int order, int cv_count, double *aKnot) {
  const int i = order + cv_count - 2;
  AF_CHECK(!(i < 1 || !aKnot));
  for (int a = 0, b = i - 1; a <= b; a++, b--) {
    const double lo = aKnot[a], hi = aKnot[b];
    aKnot[a] = -hi;
    aKnot[b] = -lo;
  }
  return 0;
}

/* Reverses the direction: the domain [a, b] becomes [-b, -a].  Returns 0 or
 * AF_ILLEGAL_INPUT for an invalid record. */
int AF_ReverseNurb(AF_NURB *pNurb) {
  AF_CHECK_NURB(pNurb);
  const int rc = AF_ReversePoints(pNurb->dim + pNurb->is_rat, pNurb->cv_count, pNurb->cv);
  if (rc) return rc;
  return AF_ReverseKnots(pNurb->order, pNurb->cv_count, pNurb->knot);
}

/* Clamps the start (side < 0) or the end (side > 0) without changing the
 * curve: one de Boor step on the end span, then the knots outside that end
 * take the end knot.  Order 2, clamped ends and records that cannot be
 * read are left alone; so is an end whose span is empty (the de Boor step
 * refuses it and reports), so that the knots never disagree with the
 * vertices. */
void AF_ClampNurbEnd(int side, AF_NURB *pNurb) {
  if (!pNurb || !pNurb->cv || !pNurb->knot || pNurb->order < 3 ||
      pNurb->cv_count < pNurb->order || side == 0)
    return;
  const int order = pNurb->order, cv_count = pNurb->cv_count;
  const int cvdim = pNurb->dim + pNurb->is_rat;
  double *knot = pNurb->knot;
  if (side < 0) {
    const double t = knot[order - 2];
    if (knot[0] == t) return;
    if (AF_EvdeBoor(cvdim, order, pNurb->cv, knot, 1, 0.0, t) != 0) return;
    for (int i = 0; i < order - 2; i++) knot[i] = t;
  } else {
    const double t = knot[cv_count - 1];
    if (knot[order + cv_count - 3] == t) return;
    const int w = cv_count - order;
    if (AF_EvdeBoor(cvdim, order, pNurb->cv + (size_t)w * cvdim, knot + w, -1, 0.0, t) != 0)
      return;
    for (int i = cv_count; i <= order + cv_count - 3; i++) knot[i] = t;
  }
}

/* Changes the number of coordinates in place: extra ones are dropped, new
 * ones are zero, weights are kept.  The vertex array is reallocated only
 * when the dimension grows and grow_flag is set.  Returns 0,
 * AF_ILLEGAL_INPUT or AF_OUT_OF_MEMORY (record unchanged). */
int AF_ChangeNurbDim(AF_NURB *pNurb, int grow_flag, int dim) {
  AF_CHECK(dim > 0);
  AF_CHECK(pNurb != NULL);
  AF_CHECK(pNurb->cv != NULL);
  if (dim == pNurb->dim) return 0;
  const size_t used = (size_t)(pNurb->dim + pNurb->is_rat) * (size_t)pNurb->cv_count;
  if (dim > pNurb->dim && grow_flag &&
      GrowDoubles(&pNurb->cv, (size_t)(dim + pNurb->is_rat) * (size_t)pNurb->cv_count, used)) {
    AF_Error(__FILE__, __LINE__, "realloc() returned NULL");
    return AF_OUT_OF_MEMORY;
  }
  const int rc = AF_ChangeBezierDim(pNurb->dim, pNurb->is_rat, pNurb->cv_count, pNurb->cv, dim);
  if (rc) return rc;
  pNurb->dim = dim;
  return 0;
}

/* Makes a polynomial curve rational with unit weights.  Returns 0 (also
 * when already rational), AF_ILLEGAL_INPUT or AF_OUT_OF_MEMORY (record
 * unchanged). */
int AF_MakeNurbRational(AF_NURB *pNurb, int grow_flag) {
  AF_CHECK(pNurb != NULL);
  AF_CHECK(pNurb->cv != NULL);
  if (pNurb->is_rat) return 0;
  if (grow_flag && GrowDoubles(&pNurb->cv, (size_t)(pNurb->dim + 1) * (size_t)pNurb->cv_count,
                               (size_t)pNurb->dim * (size_t)pNurb->cv_count)) {
    AF_REPORT_NO_MEMORY(pNurb->cv);
    return AF_OUT_OF_MEMORY;
  }
  AF_AddUnitWeights(pNurb->dim, pNurb->cv_count, pNurb->cv);
  pNurb->is_rat = 1;
  return 0;
}

/* Knot count after raising the degree to degree: each distinct knot of the
 * domain, the ends included, gains the increase in order.  Returns the
 * count or AF_ILLEGAL_INPUT. */
int AF_GetRaisedKnotCount(const AF_NURB *pNurb, int degree) {
  AF_CHECK(!(!pNurb || degree < 1 || pNurb->order < 2 || pNurb->cv_count < pNurb->order));
  const int knot_count = pNurb->order + pNurb->cv_count - 2;
  if (degree < pNurb->order) return knot_count;
  const int span_count = AF_GetKnotSpanCount(pNurb->order, pNurb->cv_count, pNurb->knot);
  AF_CHECK(!(span_count < 1));
  const long long raised =
      knot_count + (long long)(degree - pNurb->order + 1) * (long long)(span_count + 1);
  AF_CHECK(!(raised > INT_MAX));
  return (int)raised;
}

/* Extends the start (side -1) or the end (side +1) by distance.  Method 1
 * appends a straight span along the end tangent, method 0 continues the
 * end span's polynomial.  The new span's parameter length is distance
 * over the end speed |D1|, so the parametrisation stays C1 at the joint.
 * Returns 0; -1 when the end derivative vanishes (or is negligible
 * against the distance) or the end cannot be evaluated; -2 when the
 * distance is negligible against the end speed (the curve is then clamped
 * but not extended); AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY. */
int AF_ExtendNurb(int method, double distance, int side, int grow_cv,
                  int grow_knot, AF_NURB *pNurb) {
  AF_CHECK(!(method < 0 || method > 1 || distance <= 0.0 || !pNurb || (side != -1 && side != 1)));
  AF_CHECK_NURB(pNurb);
  const int order = pNurb->order, dim = pNurb->dim, is_rat = pNurb->is_rat;
  const int cvdim = dim + is_rat;
  if (order == 2 && !is_rat) method = 0;
  /* A full-multiplicity joint keeps the old part of the curve exactly,
   * rational or not: the straight span is a Bezier piece of its own. */
  const int n = method == 1 ? order - 1 : 0;
  if (n > 0) {
    const size_t knot_count = (size_t)order + pNurb->cv_count - 2;
    const size_t cv_size = (size_t)pNurb->cv_count * cvdim;
    if ((grow_knot && GrowDoubles(&pNurb->knot, knot_count + n, knot_count)) ||
        (grow_cv && GrowDoubles(&pNurb->cv, cv_size + (size_t)n * cvdim, cv_size))) {
      AF_Error(__FILE__, __LINE__, "Out of memory");
      return AF_OUT_OF_MEMORY;
    }
  }
  AF_ClampNurbEnd(side, pNurb);

  AF_ScratchArray<double, 2 * kExtendStackDim> work(2 * (size_t)dim);
  if (!work.ok()) {
    AF_Error(__FILE__, __LINE__, "Out of memory");
    return AF_OUT_OF_MEMORY;
  }
  double *P = work.data(), *D1 = P + dim;
  const int cv_count = pNurb->cv_count;
  double *knot = pNurb->knot;
  const double te = side < 0 ? knot[order - 2] : knot[cv_count - 1];
  if (AF_EvNurb1Der(pNurb, side < 0 ? 0 : cv_count - order, te, -side, P, D1) < 0) return -1;
  const double L = AF_VectorLength(dim, D1);
  int rc = 0;
  if (L <= AF_EPSILON) {
    AF_Error(__FILE__, __LINE__, "AF_ExtendNurb(): |derivative at end| = %g", L);
    rc = -1;
  }
  if (L * AF_SQRT_EPSILON >= distance) rc = -2;
  if (distance * AF_SQRT_EPSILON >= L) {
    AF_Error(__FILE__, __LINE__,
             "AF_ExtendNurb(): |derivative at end| = %g and extension distance = %g", L,
             distance);
    rc = -1;
  }
  if (rc) return rc;
  const double s = side < 0 ? -distance : distance;
  const double tn = te + s / L;

  if (method == 0) {
    const int w = side < 0 ? 0 : cv_count - order;
    if (AF_EvdeBoor(cvdim, order, pNurb->cv + (size_t)w * cvdim, knot + w, -side, 0.0, tn))
      return -1;
    if (side < 0)
      for (int i = 0; i <= order - 2; i++) knot[i] = tn;
    else
      for (int i = cv_count - 1; i <= cv_count + order - 3; i++) knot[i] = tn;
    return 0;
  }

  /* Method 1: n new vertices and knots at the extended end. */
  const size_t old_knots = (size_t)order + cv_count - 2;
  double *cv = pNurb->cv;
  double *old_end, *new_end;
  int inward; /* vertex step from the new end towards the old one */
  if (side < 0) {
    memmove(cv + (size_t)n * cvdim, cv, (size_t)cv_count * cvdim * sizeof(double));
    memmove(knot + n, knot, old_knots * sizeof(double));
    for (int i = 0; i <= order - 2; i++) knot[i] = tn;
    old_end = cv + (size_t)n * cvdim;
    new_end = cv;
    inward = cvdim;
  } else {
    for (int i = cv_count + n - 1; i <= cv_count + n + order - 3; i++) knot[i] = tn;
    old_end = cv + (size_t)(cv_count - 1) * cvdim;
    new_end = cv + (size_t)(cv_count - 1 + n) * cvdim;
    inward = -cvdim;
  }
  pNurb->cv_count = cv_count + n;
  const double w = is_rat ? old_end[dim] : 1.0;
  for (int d = 0; d < dim; d++) new_end[d] = old_end[d] + (w * s / L) * D1[d];
  if (is_rat) new_end[dim] = w;
  for (int k = 1; k < n; k++) {
    const double b = (double)k / (double)(order - 1), a = 1.0 - b;
    double *v = new_end + (ptrdiff_t)k * inward;
    for (int d = 0; d < cvdim; d++) v[d] = a * new_end[d] + b * old_end[d];
  }
  return 0;
}

/* Knot index of the first kink in (t0, t1): a knot of full multiplicity
 * where the unit tangents from both sides have a dot product below
 * cos_tolerance.  Returns the index, 0 when there is none, a negative
 * evaluator result, AF_ILLEGAL_INPUT or AF_OUT_OF_MEMORY. */
int AF_GetNextNurbKink(const AF_NURB *pNurb, double t0, double t1,
                       double cos_tolerance) {
  AF_CHECK_NURB(pNurb);
  const int order = pNurb->order, cv_count = pNurb->cv_count, dim = pNurb->dim;
  const double *knot = pNurb->knot;
  int s = 0;
  AF_GetKnotSpan(order, cv_count, knot, t0, 1, 0, &s);
  int i = s + order - 2;
  while (knot[i] <= t0 && i < cv_count - 1) i++;
  if (i >= cv_count - 1 && knot[i] >= t1) return 0;
  AF_ScratchArray<double, 2 * kKinkStackDim> work(2 * (size_t)dim);
  if (!work.ok()) {
    AF_Error(__FILE__, __LINE__, "AF_GetNextNurbKink: out of memory");
    return AF_OUT_OF_MEMORY;
  }
  double *left = work.data(), *right = left + dim;
  while (knot[i] < t1 && i < cv_count - 1) {
    while (i + 1 <= cv_count - 1 && knot[i + 1] == knot[i]) i++;
    if (i < cv_count - 1 && knot[i - order + 2] == knot[i]) {
      int rc = AF_EvNurbUnitTangent(pNurb, i - order + 2, knot[i], -1, nullptr, left);
      if (rc < 0) return rc;
      rc = AF_EvNurbUnitTangent(pNurb, rc, knot[i], 1, nullptr, right);
      if (rc < 0) return rc;
      if (AF_DotProduct(dim, left, right) < cos_tolerance) return i;
    }
    i++;
  }
  return 0;
}

/* Number of kinks in (t0, t1); their knot indices go to kinks (rising)
 * when it is not null.  Returns the count (0 when t1 <= t0) or a negative
 * result of the search. */
int AF_GetNurbKinks(const AF_NURB *pNurb, double t0, double t1,
                    double cos_tolerance, int *kinks) {
  AF_CHECK_NURB(pNurb);
  if (t1 <= t0) return 0;
  int count = 0;
  for (;;) {
    const int i = AF_GetNextNurbKink(pNurb, t0, t1, cos_tolerance);
    if (i < 0) return i;
    if (i == 0 || !(pNurb->knot[i] < t1)) break;
    if (kinks) kinks[count] = i;
    count++;
    t0 = pNurb->knot[i];
  }
  return count;
}

/* Basis triangles of the end derivatives stay on the stack up to this order. */
static const int kEndStackOrder = 17;

/* Replaces the three end vertices at the start (side below 1) or the end
 * so that the curve has point P and derivatives D1, D2 (dim doubles each)
 * there; weights are kept.  Returns 0, -1 when the three end basis
 * functions are singular (order 2, or a singular matrix; the curve is
 * unchanged), AF_ILLEGAL_INPUT or AF_OUT_OF_MEMORY. */
int AF_SetNurbEndDerivatives(const double *P, const double *D1, const double *D2, int side,
                             AF_NURB *pNurb) {
  AF_CHECK_NURB(pNurb);
  AF_CHECK(!(!P || !D1 || !D2));
  const int order = pNurb->order, dim = pNurb->dim, is_rat = pNurb->is_rat;
  const int cvdim = dim + is_rat, cv_count = pNurb->cv_count;
  if (order < 3) return -1;
  const bool start = side < 1;
  const int w0 = start ? 0 : cv_count - order; /* first vertex and knot of the span */
  const double t = start ? pNurb->knot[order - 2] : pNurb->knot[cv_count - 1];
  const double *knot = pNurb->knot + w0;
  double *cv = pNurb->cv + (size_t)w0 * cvdim;

  AF_ScratchArray<double, kEndStackOrder * kEndStackOrder> tri((size_t)order * order);
  AF_ScratchArray<double, 48> targets(3 * (size_t)dim);
  if (!tri.ok() || !targets.ok()) {
    AF_Error(__FILE__, __LINE__, "AF_SetNurbEndDerivatives: out of memory");
    return AF_OUT_OF_MEMORY;
  }
  double *N = tri.data();
  int rc = AF_EvNurbBasis(order, knot, t, N);
  if (!rc) rc = AF_EvNurbBasisDer(order, knot, 2, N);
  if (rc) return rc;
  /* Span indices of the three end vertices, outermost first. */
  const int end_cv[3] = {start ? 0 : order - 1, start ? 1 : order - 2, start ? 2 : order - 3};
  double M[9], Minv[9];
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) M[3 * r + c] = N[(size_t)r * order + end_cv[c]];
  if (AF_Invert3x3Matrix(M, Minv) != 0) return -1;

  double w[3] = {1.0, 0.0, 0.0}; /* weight function and its derivatives */
  if (is_rat)
    for (int r = 0; r < 3; r++) {
      w[r] = 0.0;
      for (int j = 0; j < order; j++) w[r] += N[(size_t)r * order + j] * cv[(size_t)j * cvdim + dim];
    }
  double *A = targets.data();
  for (int d = 0; d < dim; d++) {
    A[d] = w[0] * P[d];
    A[dim + d] = w[0] * D1[d] + w[1] * P[d];
    A[2 * dim + d] = w[0] * D2[d] + 2.0 * w[1] * D1[d] + w[2] * P[d];
  }
  for (int j = 0; j < order; j++) {
    if (j == end_cv[0] || j == end_cv[1] || j == end_cv[2]) continue;
    const double *v = cv + (size_t)j * cvdim;
    for (int r = 0; r < 3; r++)
      for (int d = 0; d < dim; d++) A[r * dim + d] -= N[(size_t)r * order + j] * v[d];
  }
  for (int c = 0; c < 3; c++) {
    double *v = cv + (size_t)end_cv[c] * cvdim;
    for (int d = 0; d < dim; d++)
      v[d] = Minv[3 * c] * A[d] + Minv[3 * c + 1] * A[dim + d] + Minv[3 * c + 2] * A[2 * dim + d];
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Degree raise and join
 * ------------------------------------------------------------------------ */

/* Work values of the degree raise kept on the stack below this count. */
static const int kRaiseStackDoubles = 256;

/* Knot vector of the raised curve: the domain ends m-1 times each, every
 * distinct interior knot with its multiplicity plus the increase r.
 * Writes at most capacity values; returns the count, or AF_ILLEGAL_KNOTS
 * for an interior knot of multiplicity order or more. */
static int RaisedKnots(const AF_NURB *c, int m, double *out, int capacity) {
  const int order = c->order, cv_count = c->cv_count, r = m - order;
  const double *knot = c->knot;
  const double t0 = knot[order - 2], t1 = knot[cv_count - 1];
  int n = 0;
  for (int i = 0; i < m - 1 && n < capacity; i++) out[n++] = t0;
  for (int i = order - 1; i <= cv_count - 2;) {
    const double v = knot[i];
    int mult = 1;
    while (i + mult <= cv_count - 2 && knot[i + mult] == v) mult++;
    i += mult;
    if (!(v > t0 && v < t1)) continue;
    if (mult >= order) return AF_ILLEGAL_KNOTS;
    for (int j = 0; j < mult + r && n < capacity; j++) out[n++] = v;
  }
  for (int i = 0; i < m - 1 && n < capacity; i++) out[n++] = t1;
  return n;
}

/* Raises the degree exactly: the curve (rational ones in homogeneous
 * space) is interpolated at the Greville abscissae of the raised knot
 * vector, which reproduces it; the result is clamped at both ends.
 * Returns 0; 1 when the curve already has that degree; 2 when its degree
 * is higher (nothing done); AF_ILLEGAL_KNOTS for an interior knot of
 * multiplicity order or more; AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY;
 * AF_FAILURE when the interpolation failed.  On failure the record is as
 * it was. */
int AF_IncreaseNurbDegree(AF_NURB *pNurb, int grow_cv, int grow_knot, int degree) {
  AF_CHECK(!(!pNurb || degree < 1));
  AF_CHECK(!(!pNurb->knot || !pNurb->cv));
  AF_CHECK(!(pNurb->order < 2 || pNurb->cv_count < pNurb->order));
  const int order = pNurb->order, cv_count = pNurb->cv_count;
  if (degree == order - 1) return 1;
  if (degree < order - 1) return 2;
  const int K = AF_GetRaisedKnotCount(pNurb, degree);
  if (K < 0) return K;
  const int m = degree + 1;
  if (K < 2 * degree) return AF_ILLEGAL_INPUT;
  const int cvdim = pNurb->dim + pNurb->is_rat;
  const size_t old_cvs = (size_t)cv_count * cvdim, old_knots = (size_t)order + cv_count - 2;
  const size_t max_cvs = ((size_t)K - m + 2) * cvdim;

  /* The old curve (read as a polynomial curve of cvdim coordinates, so a
   * rational one is raised in homogeneous space), the abscissae, and the
   * new arrays when the record's own are to be replaced. */
  AF_ScratchArray<double, kRaiseStackDoubles> work(old_cvs + old_knots + (size_t)K);
  if (!work.ok()) {
    AF_Error(__FILE__, __LINE__, "AF_IncreaseNurbDegree: out of memory");
    return AF_OUT_OF_MEMORY;
  }
  double *old_cv = work.data(), *old_knot = old_cv + old_cvs, *g = old_knot + old_knots;
  memcpy(old_cv, pNurb->cv, old_cvs * sizeof(double));
  memcpy(old_knot, pNurb->knot, old_knots * sizeof(double));
  AF_NURB old_curve;
  AF_InitNurb(cvdim, 0, order, cv_count, old_cv, old_knot, &old_curve);

  double *new_cv = grow_cv ? static_cast<double *>(malloc(max_cvs * sizeof(double))) : pNurb->cv;
  double *new_knot =
      grow_knot ? static_cast<double *>(malloc((size_t)K * sizeof(double))) : pNurb->knot;
  if (!new_cv || !new_knot) {
    if (grow_cv) free(new_cv);
    if (grow_knot) free(new_knot);
    AF_Error(__FILE__, __LINE__, "AF_IncreaseNurbDegree: out of memory");
    return AF_OUT_OF_MEMORY;
  }
  int rc = RaisedKnots(&old_curve, m, new_knot, K);
  const int knot_count = rc;
  const int new_count = knot_count - m + 2;
  if (rc >= 0) rc = AF_GetGrevilleAbscissae(m, new_count, new_knot, 0, new_count - 1, g);
  for (int i = 0, hint = 0; rc == 0 && i < new_count; i++) {
    hint = AF_EvNurbPoint(&old_curve, hint, g[i], new_cv + (size_t)i * cvdim);
    if (hint < 0) rc = hint;
  }
  if (rc == 0)
    rc = AF_GrevilleInterpolation(cvdim, 0, m, new_count, new_cv, new_knot, 0, 0, new_count - 1,
                                  g);
  if (rc != 0) {
    if (grow_cv) free(new_cv); else memcpy(pNurb->cv, old_cv, old_cvs * sizeof(double));
    if (grow_knot) free(new_knot); else memcpy(pNurb->knot, old_knot, old_knots * sizeof(double));
    return rc > AF_FAILURE ? AF_FAILURE : rc;
  }
  if (grow_cv) {
    free(pNurb->cv);
    pNurb->cv = new_cv;
  }
  if (grow_knot) {
    free(pNurb->knot);
    pNurb->knot = new_knot;
  }
  pNurb->order = m;
  pNurb->cv_count = new_count;
  return 0;
}

/* Brings a piece to the common order, dimension and rationality in its
 * own (already large enough) arrays: clamped, raised, re-dimensioned,
 * made rational.  Returns 0 or the first failure. */
static int ConformPiece(AF_NURB *piece, int order, int dim, int is_rat) {
  AF_ClampNurbEnd(-1, piece);
  AF_ClampNurbEnd(1, piece);
  int rc = AF_IncreaseNurbDegree(piece, 0, 0, order - 1);
  if (rc < 0) return rc;
  if ((rc = AF_ChangeNurbDim(piece, 0, dim)) != 0) return rc;
  if (is_rat && (rc = AF_MakeNurbRational(piece, 0)) != 0) return rc;
  return 0;
}

/* Joins the count curves of N end to end into pResult: one order, the
 * largest dimension, rational when any input is; each joint is a knot of
 * full multiplicity through the joint vertex (the later curve's first
 * vertex replaces the earlier one's last), and each later piece is shifted
 * in parameter to start where the result ends.  pResult's arrays are
 * allocated when null, reallocated when present and their grow flag is
 * set, else used as they are.  Returns 0; -2 on a zero weight at a joint
 * (pResult then holds the pieces joined so far); AF_ILLEGAL_INPUT;
 * AF_OUT_OF_MEMORY (pResult unchanged); or a failure of a piece's degree
 * raise. */
int AF_JoinNurbs(int count, const AF_NURB *N, int grow_cv, int grow_knot, AF_NURB *pResult) {
  AF_CHECK(!(count < 1 || !N || !pResult));
  int dim = 0, is_rat = 0, order = 0;
  for (int i = 0; i < count; i++) {
    const AF_NURB *pN = N + i;
    AF_CHECK_NURB(pN);
    if (pN->dim > dim) dim = pN->dim;
    if (pN->is_rat) is_rat = 1;
    if (pN->order > order) order = pN->order;
  }
  long long knot_total = order - 1;
  for (int i = 0; i < count; i++) {
    const int raised = AF_GetRaisedKnotCount(N + i, order - 1);
    if (raised < 0) return raised;
    knot_total += raised - order + 1;
  }
  const long long cv_total = knot_total - order + 2;
  const int cvdim = dim + is_rat;
  AF_CHECK(!(knot_total > INT_MAX || cv_total * cvdim > INT_MAX));

  double *knot = pResult->knot, *cv = pResult->cv;
  const bool new_knot = !knot || grow_knot, new_cv = !cv || grow_cv;
  if (new_knot) knot = static_cast<double *>(malloc((size_t)knot_total * sizeof(double)));
  if (!knot) {
    AF_REPORT_NO_MEMORY(knot);
    return AF_OUT_OF_MEMORY;
  }
  if (new_cv) cv = static_cast<double *>(malloc((size_t)(cv_total * cvdim) * sizeof(double)));
  if (!cv) {
    if (new_knot) free(knot);
    AF_REPORT_NO_MEMORY(cv);
    return AF_OUT_OF_MEMORY;
  }
  if (new_knot) {
    free(pResult->knot);
    pResult->knot = knot;
  }
  if (new_cv) {
    free(pResult->cv);
    pResult->cv = cv;
  }

  AF_CopyNurb(N, pResult);
  int rc = ConformPiece(pResult, order, dim, is_rat);
  if (rc) return rc;
  /* The joint vertex and the end knots, which each piece overwrites before
   * it is known to fit, so that a refused piece leaves the joined ones. */
  AF_ScratchArray<double, 64> saved((size_t)cvdim + order - 1);
  if (!saved.ok()) {
    AF_REPORT_NO_MEMORY(saved);
    return AF_OUT_OF_MEMORY;
  }
  for (int i = 1; i < count; i++) {
    const AF_NURB *in = N + i;
    const int last = pResult->cv_count - 1;
    double *joint = pResult->cv + (size_t)last * cvdim, *end_knots = pResult->knot + last;
    memcpy(saved.data(), joint, (size_t)cvdim * sizeof(double));
    memcpy(saved.data() + cvdim, end_knots, (size_t)(order - 1) * sizeof(double));
    const double w = is_rat ? joint[dim] : 1.0;
    const double e = pResult->knot[last];
    AF_NURB piece;
    AF_InitNurb(in->dim, in->is_rat, in->order, in->cv_count, joint, end_knots, &piece);
    memcpy(piece.cv, in->cv, (size_t)in->cv_count * (in->dim + in->is_rat) * sizeof(double));
    memcpy(piece.knot, in->knot, (size_t)(in->order + in->cv_count - 2) * sizeof(double));
    rc = ConformPiece(&piece, order, dim, is_rat);
    if (!rc && is_rat && piece.cv[dim] != w) {
      const double w0 = piece.cv[dim];
      if (w0 == 0.0) {
        rc = -2;
      } else {
        const double f = w / w0;
        for (size_t k = 0; k < (size_t)piece.cv_count * cvdim; k++) piece.cv[k] *= f;
        piece.cv[dim] = w;
      }
    }
    if (rc) {
      memcpy(joint, saved.data(), (size_t)cvdim * sizeof(double));
      memcpy(end_knots, saved.data() + cvdim, (size_t)(order - 1) * sizeof(double));
      return rc;
    }
    const double s = piece.knot[order - 2];
    if (s != e) {
      const int n = order + piece.cv_count - 2;
      for (int k = 0; k < n; k++) piece.knot[k] = piece.knot[k] == s ? e : piece.knot[k] + (e - s);
    }
    pResult->cv_count += piece.cv_count - 1;
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Knot insertion
 * ------------------------------------------------------------------------ */

/* The blends of one Boehm insertion: for i = p down to 1, new vertex i =
 * a v[i] + (1 - a) v[i-1] with a = (t - lo[i-1]) / (hi[i-1] - lo[i-1]),
 * written to out + (i-1) * cv_dim (out may be v + cv_dim: the blends run
 * from the right so each reads its vertices before they are replaced).
 * The ratio formed directly is the one measured from the end of the
 * window nearer to t, which keeps it accurate for t near either end.  P
 * (the degree) and D (doubles a vertex) fixed at compile time unroll the
 * common cases; 0 means given at run time. */
template <int P, int D>
static inline void BohmBlendFixed(int p_rt, int cv_dim_rt, const double *v, const double *lo,
                                  const double *hi, double t, bool from_right, double *out) {
  const int p = P > 0 ? P : p_rt, cv_dim = D > 0 ? D : cv_dim_rt;
#pragma GCC unroll 8
  for (int i = p; i >= 1; i--) {
    const double l = lo[i - 1], h = hi[i - 1];
    const double r = (from_right ? h - t : t - l) / (h - l);
    const double a = from_right ? 1.0 - r : r, b = from_right ? r : 1.0 - r;
    const double *q = v + (size_t)i * cv_dim;
    double *o = out + (size_t)(i - 1) * cv_dim;
#pragma GCC unroll 4
    for (int d = 0; d < cv_dim; d++) o[d] = a * q[d] + b * q[d - cv_dim];
  }
}

/* The blends in place on a window whose last vertex and right-hand knots
 * have already moved up one place, t standing at knot[order-1]. */
static void BohmBlend(int cv_dim, int order, double *cv, const double *knot, double t) {
  const int p = order - 1;
  const double *lo = knot, *hi = knot + p + 1;
  const bool from_right = knot[2 * p] - t < t - knot[p - 1];
  double *out = cv + cv_dim;
  switch (order * 8 + cv_dim) {
    case 4 * 8 + 3: BohmBlendFixed<3, 3>(3, 3, cv, lo, hi, t, from_right, out); break;
    case 4 * 8 + 4: BohmBlendFixed<3, 4>(3, 4, cv, lo, hi, t, from_right, out); break;
    case 4 * 8 + 2: BohmBlendFixed<3, 2>(3, 2, cv, lo, hi, t, from_right, out); break;
    case 3 * 8 + 3: BohmBlendFixed<2, 3>(2, 3, cv, lo, hi, t, from_right, out); break;
    case 3 * 8 + 4: BohmBlendFixed<2, 4>(2, 4, cv, lo, hi, t, from_right, out); break;
    default: BohmBlendFixed<0, 0>(p, cv_dim, cv, lo, hi, t, from_right, out); break;
  }
}

/* One insertion into span s of a whole record (knot_count knots, cv_count
 * vertices, room for one more of each): the new window vertices are formed
 * from the old ones first, so that the divisions overlap with moving the
 * tail up one place, and stored afterwards.  P and D fixed at compile time. */
template <int P, int D>
static inline void InsertOnceFixed(double *cv, double *kv, int s, int knot_count, int cv_count,
                                   double t) {
  const double *k = kv + s; /* the window's knots before the insertion */
  double *w = cv + (size_t)s * D;
  double Q[P][D];
  BohmBlendFixed<P, D>(P, D, w, k, k + P, t, k[2 * P - 1] - t < t - k[P - 1], &Q[0][0]);
  const int kf = s + P, vf = s + P;
  memmove(kv + kf + 1, kv + kf, (size_t)(knot_count - kf) * sizeof(double));
  kv[kf] = t;
  memmove(cv + ((size_t)vf + 1) * D, cv + (size_t)vf * D, (size_t)(cv_count - vf) * D * sizeof(double));
  memcpy(w + D, Q, sizeof Q);
}

/* Inserts t once into a one-span window: order vertices and 2*order-2
 * knots, each with room for one more (Boehm).  Returns 0 or
 * AF_ILLEGAL_INPUT. */
int AF_AddNurbKnotBohm(int cv_dim, int order, double *cv, double *knot,
                       double t) {
  AF_CHECK(!(order < 2 || !knot || t < knot[order-2] || t > knot[order-1]));
  AF_CHECK(!(cv_dim < 1 || !cv));
  const int p = order - 1;
  memcpy(cv + (size_t)order * cv_dim, cv + (size_t)p * cv_dim, (size_t)cv_dim * sizeof(double));
  for (int j = 2 * p - 1; j >= p; j--) knot[j + 1] = knot[j];
  knot[p] = t;
  BohmBlend(cv_dim, order, cv, knot, t);
  return 0;
}

/* Span of a domain knots (a[0..n-1], n >= 2) that holds t, with the side
 * rule of AF_GetKnotSpan for side 1: the last a[i] <= t starts it, and t
 * outside the domain takes the end span.  A plain bisection without the
 * run walks of the general search; insertions of rising values follow
 * the same path from call to call and predict well. */
static inline int SpanAtOrAfter(const double *a, int n, double t) {
  int j = (int)(std::upper_bound(a, a + n, t) - a) - 1;
  if (j < 0) j = 0;
  if (j > n - 2) j = n - 2;
  return j;
}

/* Periodic repairs after an insertion near the seam of a periodic curve. */
enum PeriodicRepair { kNoRepair, kCopyStartToEnd, kCopyEndToStart, kClampBoth };

static void RepairPeriodic(enum PeriodicRepair repair, AF_NURB *nurb) {
  const int order = nurb->order, cv_count = nurb->cv_count;
  const size_t cvdim = (size_t)(nurb->dim + nurb->is_rat);
  double *first = nurb->cv, *last = nurb->cv + (size_t)(cv_count - order + 1) * cvdim;
  const size_t bytes = (size_t)(order - 1) * cvdim * sizeof(double);
  switch (repair) {
    case kCopyStartToEnd:
      AF_MakePeriodicKnots(order, cv_count, nurb->knot);
      memmove(last, first, bytes);
      break;
    case kCopyEndToStart:
      AF_MakePeriodicKnots(order, cv_count, nurb->knot);
      memmove(first, last, bytes);
      break;
    case kClampBoth:
      AF_ClampNurbEnd(-1, nurb);
      AF_ClampNurbEnd(1, nurb);
      break;
    case kNoRepair:
      break;
  }
}

/* Inserts t until it has multiplicity t_multiplicity (at most the degree)
 * without changing the curve.  A t within rounding of a knot is that knot;
 * t on a domain end clamps that end.  Returns 0 when knots were inserted
 * or an end was clamped; 1 when nothing was needed; -1 when the span
 * search failed; -2 / -3 for the domain start / end with a multiplicity
 * below the degree; -4 when a single insertion failed; AF_ILLEGAL_INPUT
 * (also for t not a number); AF_OUT_OF_MEMORY (the record keeps the arrays
 * already grown). */
int AF_AddNurbKnot(AF_NURB *nurb, int grow_cv, int grow_knot,
                   int t_multiplicity, double t) {
  AF_CHECK(!(!nurb || t_multiplicity < 1));
  AF_CHECK_NURB(nurb);
  AF_CHECK(t == t);
  const int order = nurb->order, cv_count = nurb->cv_count;
  const int knot_count = order + cv_count - 2;
  const size_t cvdim = (size_t)(nurb->dim + nurb->is_rat);
  const double *knot = nurb->knot;
  const int m = t_multiplicity < order - 1 ? t_multiplicity : order - 1;
  int s = SpanAtOrAfter(knot + order - 2, cv_count - order + 2, t);
  if (s < 0 || s > cv_count - order) {
    AF_Error(__FILE__, __LINE__, "AF_AddNurbKnot: AF_GetKnotSpan() failed.");
    return -1;
  }
  const int k = s + order - 2;
  const double tol = (fabs(t) - knot[k] + knot[k + 1]) * AF_EPSILON;
  AF_CHECK(!(t < knot[order-2]-tol));
  AF_CHECK(!(t > knot[cv_count-1]+tol));

  if (fabs(t - knot[order - 2]) <= tol) {
    if (knot[order - 2] == knot[order - 1 - m]) return 1;
    if (m < order - 1) {
      AF_Error(__FILE__, __LINE__, "AF_AddNurbKnot: Cannot add value knot[order-2] with mult < degree.");
      return -2;
    }
    AF_ClampNurbEnd(-1, nurb);
    return 0;
  }
  if (fabs(t - knot[cv_count - 1]) <= tol) {
    if (knot[cv_count - 1] == knot[cv_count + m - 2]) return 1;
    if (m < order - 1) {
      AF_Error(__FILE__, __LINE__, "AF_AddNurbKnot: Cannot add value knot[cv_count-1] with mult < degree.");
      return -3;
    }
    AF_ClampNurbEnd(1, nurb);
    return 0;
  }

  /* Snap to a neighbouring knot and count its present multiplicity; a
   * knot met on its left works on the span that ends there. */
  int p = 0;
  if (k != order - 2 && fabs(t - knot[k]) <= tol) {
    t = knot[k];
    while (p < order - 1 && k - p >= 0 && knot[k - p] == t) p++;
    s -= p;
  } else if (k + 1 < cv_count - 1 && fabs(t - knot[k + 1]) <= tol) {
    t = knot[k + 1];
    while (p < order - 1 && k + 1 + p < knot_count && knot[k + 1 + p] == t) p++;
  }
  if (m <= p) return 1;

  enum PeriodicRepair repair = kNoRepair;
  if (order > 2 && 2 * (order - 1) <= cv_count &&
      (t < knot[2 * order - 4] || t > knot[cv_count - order + 1]) &&
      knot[0] != knot[order - 2] && knot[cv_count - 1] != knot[knot_count - 1] &&
      AF_IsNurbClosed(nurb) == 2) {
    if (s < cv_count - 2 * order + 3)
      repair = kCopyStartToEnd;
    else
      repair = s <= order - 3 ? kClampBoth : kCopyEndToStart;
  }

  const int n = m - p;
  if ((grow_knot && GrowDoubles(&nurb->knot, (size_t)knot_count + n, (size_t)knot_count)) ||
      (grow_cv && GrowDoubles(&nurb->cv, ((size_t)cv_count + n) * cvdim,
                              (size_t)cv_count * cvdim))) {
    AF_Error(__FILE__, __LINE__, "AF_AddNurbKnot");
    return AF_OUT_OF_MEMORY;
  }
  double *kv = nurb->knot, *cv = nurb->cv;
  if (n == 1) {
    /* One insertion: the window's last vertex and right-hand knots move up
     * together with everything after them. */
    if (order == 4 && cvdim == 3) {
      InsertOnceFixed<3, 3>(cv, kv, s, knot_count, cv_count, t);
    } else if (order == 4 && cvdim == 4) {
      InsertOnceFixed<3, 4>(cv, kv, s, knot_count, cv_count, t);
    } else {
      const int kf = s + order - 1, vf = s + order - 1;
      memmove(kv + kf + 1, kv + kf, (size_t)(knot_count - kf) * sizeof(double));
      kv[kf] = t;
      memmove(cv + ((size_t)vf + 1) * cvdim, cv + (size_t)vf * cvdim,
              (size_t)(cv_count - vf) * cvdim * sizeof(double));
      BohmBlend((int)cvdim, order, cv + (size_t)s * cvdim, kv + s, t);
    }
    nurb->cv_count++;
    if (repair != kNoRepair) RepairPeriodic(repair, nurb);
    return 0;
  }
  const int knot_tail = s + 2 * order - 2, cv_tail = s + order;
  memmove(kv + knot_tail + n, kv + knot_tail, (size_t)(knot_count - knot_tail) * sizeof(double));
  memmove(cv + ((size_t)cv_tail + n) * cvdim, cv + (size_t)cv_tail * cvdim,
          (size_t)(cv_count - cv_tail) * cvdim * sizeof(double));
  for (int j = 0; j < n; j++) {
    if (AF_AddNurbKnotBohm((int)cvdim, order, cv + ((size_t)s + j) * cvdim, kv + s + j, t)) {
      /* Close the gap left for the insertions that did not happen, so the
       * record holds exactly the j made so far. */
      memmove(kv + knot_tail + j, kv + knot_tail + n,
              (size_t)(knot_count - knot_tail) * sizeof(double));
      memmove(cv + ((size_t)cv_tail + j) * cvdim, cv + ((size_t)cv_tail + n) * cvdim,
              (size_t)(cv_count - cv_tail) * cvdim * sizeof(double));
      AF_Error(__FILE__, __LINE__, "AF_AddNurbKnot: AF_AddNurbKnotBohm() failed.");
      return -4;
    }
    nurb->cv_count++;
  }
  RepairPeriodic(repair, nurb);
  return 0;
}

/* ------------------------------------------------------------------------
 * Trimming and seams
 * ------------------------------------------------------------------------ */

/* Keeps the part after t (side > 0) or before t (side < 0) in place; the
 * kept piece is clamped at t.  The arrays keep their size.  Returns 0, -1
 * (no domain), -2 (span or de Boor failure) or AF_ILLEGAL_INPUT. */
int AF_TrimNurb(double t, int side, AF_NURB *pNurb) {
  AF_CHECK(!(side == 0));
  AF_CHECK_NURB(pNurb);
  double t0, t1;
  if (AF_GetNurbDomain(pNurb, &t0, &t1) != 0) {
    AF_Error(__FILE__, __LINE__, "AF_TrimNurb: can't get nurb domain.");
    return -1;
  }
  AF_CHECK(!(t < t0));
  AF_CHECK(!(t > t1));
  AF_CHECK(!(t == t0 && side < 0));
  AF_CHECK(!(t == t1 && side > 0));
  AF_CHECK(t == t);
  const int order = pNurb->order, cv_count = pNurb->cv_count;
  const size_t cvdim = (size_t)(pNurb->dim + pNurb->is_rat);
  const int dir = side > 0 ? 1 : -1;
  int s = -1;
  if (AF_GetKnotSpan(order, cv_count, pNurb->knot, t, dir, 0, &s) != 0 || s < 0) {
    AF_Error(__FILE__, __LINE__, "AF_TrimNurb: can't find knot span.");
    return -2;
  }
  double *cv = pNurb->cv, *knot = pNurb->knot;
  if (AF_EvdeBoor((int)cvdim, order, cv + (size_t)s * cvdim, knot + s, dir, 0.0, t) != 0) {
    AF_Error(__FILE__, __LINE__, "AF_TrimNurb: de Boor algorithm failed at t");
    return -2;
  }
  if (side > 0) {
    memmove(cv, cv + (size_t)s * cvdim, (size_t)(cv_count - s) * cvdim * sizeof(double));
    memmove(knot, knot + s, (size_t)(order + cv_count - 2 - s) * sizeof(double));
    for (int i = 0; i <= order - 2; i++) knot[i] = t;
    pNurb->cv_count = cv_count - s;
  } else {
    const int n = s + order;
    for (int i = n - 1; i <= n + order - 3; i++) knot[i] = t;
    pNurb->cv_count = n;
  }
  return 0;
}

/* Work copies of the seam move stay on the stack below this many doubles. */
static const int kSeamStackDoubles = 128;

/* Makes t the start and end of a closed curve: both ends are clamped, t is
 * inserted to full multiplicity and the vertices and knots are rotated so
 * that the domain becomes [t, t + period].  A t whose point is within
 * tolerance of the start counts as the start.  Returns 0 when moved, 1
 * when t already is the start, 2 when it is the end, -1 (no domain), -2
 * (evaluation failed), -3 (the knot could not be added; the curve is then
 * clamped and holds the knots added), AF_ILLEGAL_INPUT or
 * AF_OUT_OF_MEMORY. */
int AF_SetClosedNurbStart(double t, double tolerance, int grow_cv,
                          int grow_knot, AF_NURB *pNurb) {
  AF_CHECK_NURB(pNurb);
  double t0, t1;
  if (AF_GetNurbDomain(pNurb, &t0, &t1) != 0) {
    AF_Error(__FILE__, __LINE__, "AF_SetClosedNurbStart: can't get nurb domain.");
    return -1;
  }
  AF_CHECK(!(t < t0 || t > t1 || tolerance < 0.0));
  AF_CHECK(t == t);
  const int order = pNurb->order, dim = pNurb->dim;
  const size_t cvdim = (size_t)(dim + pNurb->is_rat);
  if (t0 < t && t < t1 && tolerance > 0.0) {
    AF_ScratchArray<double, 2 * kExtendStackDim> pts(2 * (size_t)dim);
    if (!pts.ok()) {
      AF_Error(__FILE__, __LINE__, "AF_SetClosedNurbStart");
      return AF_OUT_OF_MEMORY;
    }
    double *P0 = pts.data(), *Pt = P0 + dim;
    if (AF_EvNurbPoint(pNurb, 0, t0, P0) < 0 || AF_EvNurbPoint(pNurb, 0, t, Pt) < 0) {
      AF_Error(__FILE__, __LINE__, "AF_SetClosedNurbStart: can't evaluate nurb.");
      return -2;
    }
    if (AF_PointsCoincide(dim, P0, Pt, tolerance * tolerance)) t = t0;
  }
  if (t == t0) return 1;
  if (t == t1) return 2;

  AF_ClampNurbEnd(-1, pNurb);
  AF_ClampNurbEnd(1, pNurb);
  const int rc = AF_AddNurbKnot(pNurb, grow_cv, grow_knot, order - 1, t);
  int cv_count = pNurb->cv_count, s = -1;
  const double *knot = pNurb->knot;
  if (rc >= 0) {
    /* The insertion may have snapped t to a knot within rounding of it;
     * the seam goes exactly on the knot run. */
    AF_GetKnotSpan(order, cv_count, knot, t, 1, 0, &s);
    const double a = knot[s + order - 2], b = knot[s + order - 1];
    if (t != a && fabs(b - t) < fabs(t - a)) {
      t = b;
      AF_GetKnotSpan(order, cv_count, knot, t, 1, 0, &s);
    } else {
      t = a;
    }
  }
  if (rc < 0 || s < order - 1 || s > cv_count - 2) {
    AF_Error(__FILE__, __LINE__, "AF_SetClosedNurbStart: trouble adding knot at new start point.");
    return -3;
  }

  const size_t cv_size = (size_t)cv_count * cvdim;
  const size_t knot_count = (size_t)order + cv_count - 2;
  AF_ScratchArray<double, kSeamStackDoubles> work(cv_size + knot_count);
  if (!work.ok()) {
    AF_Error(__FILE__, __LINE__, "AF_SetClosedNurbStart");
    return AF_OUT_OF_MEMORY;
  }
  double *old_cv = work.data(), *old_knot = old_cv + cv_size;
  memcpy(old_cv, pNurb->cv, cv_size * sizeof(double));
  memcpy(old_knot, knot, knot_count * sizeof(double));
  /* Vertices s .. cv_count-2, then 0 .. s: the closing duplicate goes once
   * and vertex s, the point at t, also ends the curve. */
  double *cv = pNurb->cv;
  const size_t head = (size_t)(cv_count - 1 - s);
  memcpy(cv, old_cv + (size_t)s * cvdim, head * cvdim * sizeof(double));
  memcpy(cv + head * cvdim, old_cv, ((size_t)s + 1) * cvdim * sizeof(double));
  const double period = t1 - t0;
  double *kv = pNurb->knot;
  const size_t khead = knot_count - (size_t)s;
  memcpy(kv, old_knot + s, khead * sizeof(double));
  for (int i = 0; i < s; i++) kv[khead + i] = old_knot[order - 1 + i] + period;
  return 0;
}
