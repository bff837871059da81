/* PTEDIT.cpp: interactive point editing: control-point and edit-point
 * sessions on curves, handle bars at a curve parameter, and surface nets
 * edited through their rows.  Every session writes into the caller's own
 * arrays; the records only hold what the next step needs. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "core_internal.h"

/* Iteration bound of the decomposition behind the edit-point solve. */
static const int kSvdIterations = 30;

/* Singular values at most this fraction of the largest count as zero. */
static const double kSingularValueRatio = AF_SQRT_EPSILON;

/* Solution weights at most this fraction of the largest count as zero. */
static const double kSolutionWeightRatio = AF_EPSILON;

/* Orders up to this bound keep basis triangles on the stack. */
static const int kStackOrder = 17;

/* Number of cvs that are not repeats of others. */
static int IndependentCvCount(int order, int cv_count, int is_closed) {
  if (is_closed == 1) return cv_count - 1;
  if (is_closed == 2) return cv_count - order + 1;
  return cv_count;
}

/* Copies the independent cvs onto their repeats. */
static void RefreshRepeats(int cvdim, int order, int cv_count, int is_closed,
                           double *cv) {
  if (is_closed == 1)
    memcpy(cv + (size_t)(cv_count - 1) * cvdim, cv, (size_t)cvdim * sizeof(double));
  else if (is_closed == 2)
    AF_MakePeriodicCvs(cvdim, order, cv_count, cv);
}

/* The record's copy of the curve fields; the arrays stay the curve's. */
static void CopyCurveFields(const AF_NURB *nurb, int is_closed, int point_count,
                            AF_EDIT_INFO *info) {
  *info = AF_EDIT_INFO();
  info->dim = nurb->dim;
  info->is_rat = nurb->is_rat;
  info->order = nurb->order;
  info->cv_count = nurb->cv_count;
  info->knot = nurb->knot;
  info->cv = nurb->cv;
  info->is_closed = is_closed;
  info->point_count = point_count;
}

/* ------------------------------------------------------------------------
 * Control-point editing
 * ------------------------------------------------------------------------ */

/* The block holds the pointer array (padded to an even count so that the
 * points start 16-byte aligned), the points and then the record. */
static size_t CvEditPointerBytes(int n) {
  return (size_t)((n + 1) & ~1) * sizeof(double *);
}

/* The curve's independent cvs as Euclidean points, in one heap block with
 * the record.  Returns 0; AF_ILLEGAL_INPUT (bad closedness, a missing
 * output or curve, order below 2 or above cv_count, dim below 1, no cvs, a
 * periodic flag on a curve too short to repeat order-1 cvs); AF_OUT_OF_MEMORY
 * (reported). */
int AF_BeginCvEdit(AF_NURB *nurb, int is_closed, AF_EDIT_INFO **edit_info_addr,
                   int *cp_count_addr, double ***cp_addr) {
  if (edit_info_addr) *edit_info_addr = nullptr;
  if (cp_count_addr) *cp_count_addr = 0;
  if (cp_addr) *cp_addr = nullptr;
  AF_CHECK(!(is_closed < 0 || is_closed > 2 || !edit_info_addr || !cp_count_addr || !cp_addr || !nurb));
  AF_CHECK(!(nurb->order < 2 || nurb->order > nurb->cv_count || nurb->dim < 1 || !nurb->cv));
  AF_CHECK(!(nurb->is_rat < 0 || nurb->is_rat > 1));
  AF_CHECK(!(is_closed == 2 && (nurb->order < 3 || nurb->cv_count < 2 * (nurb->order - 1))));
  const int dim = nurb->dim, cvdim = dim + nurb->is_rat;
  const int n = IndependentCvCount(nurb->order, nurb->cv_count, is_closed);
  const size_t head = CvEditPointerBytes(n);
  const size_t points = (size_t)n * dim * sizeof(double);
  char *block = static_cast<char *>(malloc(head + points + sizeof(AF_EDIT_INFO)));
  if (!block) {
    AF_REPORT_NO_MEMORY(block);
    return AF_OUT_OF_MEMORY;
  }
  double **ptr = reinterpret_cast<double **>(block);
  double *p = reinterpret_cast<double *>(block + head);
  AF_EDIT_INFO *info = reinterpret_cast<AF_EDIT_INFO *>(block + head + points);
  CopyCurveFields(nurb, is_closed, n, info);
  info->points = ptr;
  for (int j = 0; j < n; j++) {
    const double *c = nurb->cv + (size_t)j * cvdim;
    double w = nurb->is_rat ? c[dim] : 1.0;
    if (w == 0.0) w = 1.0;
    ptr[j] = p + (size_t)j * dim;
    for (int d = 0; d < dim; d++) ptr[j][d] = c[d] / w;
  }
  *edit_info_addr = info;
  *cp_count_addr = n;
  *cp_addr = ptr;
  return 0;
}

/* Writes the points back into their cvs, times each cv's weight (a cv of
 * weight 0 stays), and refreshes the repeats.  A null record is ignored. */
void AF_ApplyCvEdit(AF_EDIT_INFO *edit_info) {
  if (!edit_info) return;
  const int dim = edit_info->dim, cvdim = dim + edit_info->is_rat;
  for (int j = 0; j < edit_info->point_count; j++) {
    double *c = edit_info->cv + (size_t)j * cvdim;
    const double w = edit_info->is_rat ? c[dim] : 1.0;
    if (w == 0.0) continue;
    for (int d = 0; d < dim; d++) c[d] = edit_info->points[j][d] * w;
  }
  RefreshRepeats(cvdim, edit_info->order, edit_info->cv_count, edit_info->is_closed,
                 edit_info->cv);
}

/* Frees the block and clears the handle; a null handle is ignored. */
void AF_EndCvEdit(AF_EDIT_INFO **edit_info_addr) {
  if (!edit_info_addr || !*edit_info_addr) return;
  /* The block starts at the pointer array. */
  free((*edit_info_addr)->points);
  *edit_info_addr = nullptr;
}

/* ------------------------------------------------------------------------
 * Edit-point editing: least squares through points at parameters
 * ------------------------------------------------------------------------ */

/* Everything an edit-point record owns; null members are skipped. */
static void FreeEditPoints(AF_EDIT_INFO **info_addr) {
  AF_EDIT_INFO *info = *info_addr;
  if (!info) return;
  free(info->greville);
  free(info->contribution);
  free(info->range);
  AF_FreeMatrix(&info->solution);
  AF_FreeMatrix(&info->points);
  free(info);
  *info_addr = nullptr;
}

/* Work matrices of the set-up, freed together. */
struct PointSolveWork {
  double **A = nullptr;
  double **V = nullptr;
  double *s = nullptr;
  ~PointSolveWork() {
    if (A) AF_FreeMatrix(&A);
    if (V) AF_FreeMatrix(&V);
    free(s);
  }
};

/* Fills the point rows, the design matrix A and the fixed cvs' share of
 * each point.  Returns 0, -2 (zero weight function, reported) or
 * AF_OUT_OF_MEMORY. */
static int BuildDesignMatrix(const AF_NURB *nurb, int last, const double *w,
                             AF_EDIT_INFO *info, double **A) {
  const int dim = nurb->dim, is_rat = nurb->is_rat, cvdim = dim + is_rat;
  const int order = nurb->order, m = info->point_count;
  AF_ScratchArray<double, kStackOrder * kStackOrder> identity((size_t)order * order);
  AF_ScratchArray<double, kStackOrder> basis((size_t)order);
  if (!identity.ok() || !basis.ok()) {
    AF_REPORT_NO_MEMORY(identity);
    return AF_OUT_OF_MEMORY;
  }
  AF_IdentityMatrix(order, identity.data());
  int span = 0;
  for (int i = 0; i < m; i++) {
    const double t = info->t[i];
    AF_GetKnotSpan(order, nurb->cv_count, nurb->knot, t, 1, span, &span);
    const double *knot = nurb->knot + span;
    double *row = info->points[i];
    double *out[1] = {row};
    int rc = AF_EvNurbSpanDer(cvdim, 0, order, nurb->cv + (size_t)span * cvdim, knot, t, 0, out);
    if (rc) return rc;
    double W = 1.0;
    if (is_rat) {
      W = row[dim];
      if (W == 0.0) {
        AF_Error(__FILE__, __LINE__, "rational nurb has zero denominator\n");
        return -2;
      }
      for (int d = 0; d < cvdim; d++) row[d] /= W;
    }
    double *bout[1] = {basis.data()};
    rc = AF_EvNurbSpanDer(order, 0, order, identity.data(), knot, t, 0, bout);
    if (rc) return rc;
    const double wi = w ? w[i] : 1.0;
    for (int k = 0; k < order; k++) {
      const double b = basis[k] / W;
      if (b == 0.0) continue;
      const int j = (span + k) % (last + 1);
      if (j >= info->cv0 && j <= info->cv1) {
        A[i][j - info->cv0] += b * wi;
      } else {
        const double *c = nurb->cv + (size_t)j * cvdim;
        for (int d = 0; d < dim; d++) info->contribution[(size_t)i * dim + d] -= b * c[d];
      }
    }
  }
  return 0;
}

/* S = V diag(1/s) U^T over the first m rows of U, small weights cleared,
 * and the range of points each free cv depends on. */
static void BuildSolution(int n, int m, double **U, const double *inv_s, double **V,
                          AF_EDIT_INFO *info) {
  double **S = info->solution;
  double largest = 0.0;
  for (int j = 0; j < n; j++)
    for (int i = 0; i < m; i++) {
      double sum = 0.0;
      for (int k = 0; k < n; k++) sum += V[j][k] * inv_s[k] * U[i][k];
      S[j][i] = sum;
      largest = fmax(largest, fabs(sum));
    }
  const double small = kSolutionWeightRatio * largest;
  for (int j = 0; j < n; j++) {
    int first = -1, last = -2;
    for (int i = 0; i < m; i++) {
      if (fabs(S[j][i]) <= small) {
        S[j][i] = 0.0;
        continue;
      }
      if (first < 0) first = i;
      last = i;
    }
    info->range[2 * j] = first;
    info->range[2 * j + 1] = last;
  }
}

/* Least squares of cvs cv0..cv1 through t_count points at t (kept by
 * pointer).  Returns 0; AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY; -2 a rational
 * curve with a zero weight function at a parameter; -3 the decomposition
 * failed; -4 every singular value negligible.  Failures free everything. */
int AF_EditNurbPointsBegin(AF_NURB *nurb, int is_closed, int cv0, int cv1,
                           int t_count, const double *t, const double *w,
                           double tension, double stiffness,
                           AF_EDIT_INFO **edit_info_addr, double ***cp_addr) {
  if (edit_info_addr) *edit_info_addr = nullptr;
  if (cp_addr) *cp_addr = nullptr;
  AF_CHECK(!(!edit_info_addr || !cp_addr || !nurb || !t || t_count < 1));
  AF_CHECK(!(tension < 0.0 || stiffness < 0.0 || cv0 < 0 || cv1 <= cv0));
  AF_CHECK(!(nurb->dim < 1 || nurb->order < 2 || nurb->cv_count < nurb->order));
  AF_CHECK(!(nurb->is_rat < 0 || nurb->is_rat > 1));
  AF_CHECK(!(!nurb->knot || !nurb->cv));
  AF_CHECK(!(cv1 >= nurb->cv_count));
  AF_CHECK(!(is_closed < 0 || is_closed > 2));
  AF_CHECK(!(is_closed == 2 && (nurb->order < 3 || nurb->cv_count < 2 * (nurb->order - 1))));
  const int last = IndependentCvCount(nurb->order, nurb->cv_count, is_closed) - 1;
  if (cv1 > last) {
    cv0 = 0;
    cv1 = last;
  }
  AF_CHECK(!(cv0 > cv1));
  const int dim = nurb->dim, cvdim = dim + nurb->is_rat;
  const int n = cv1 - cv0 + 1, m = t_count;
  /* A short system is padded with zero rows: the decomposition wants at
   * least as many rows as columns, and zero rows change no solution. */
  const int rows = m > n ? m : n;

  AF_EDIT_INFO *info = static_cast<AF_EDIT_INFO *>(malloc(sizeof(AF_EDIT_INFO)));
  PointSolveWork work;
  if (!info) {
    AF_REPORT_NO_MEMORY(info);
    return AF_OUT_OF_MEMORY;
  }
  CopyCurveFields(nurb, is_closed, m, info);
  info->t = t;
  info->cv0 = cv0;
  info->cv1 = cv1;
  info->points = AF_AllocateMatrix(m, cvdim);
  info->solution = AF_AllocateMatrix(n, m);
  info->range = static_cast<int *>(malloc(2 * (size_t)n * sizeof(int)));
  const bool fixed_cvs = cv0 > 0 || cv1 < last;
  if (fixed_cvs) {
    info->contribution = static_cast<double *>(malloc((size_t)m * dim * sizeof(double)));
    if (info->contribution)
      for (size_t i = 0; i < (size_t)m * dim; i++) info->contribution[i] = 0.0;
  }
  work.A = AF_AllocateMatrix(rows, n);
  work.V = AF_AllocateMatrix(n, n);
  work.s = static_cast<double *>(malloc((size_t)n * sizeof(double)));
  if (!info->points || !info->solution || !info->range || (fixed_cvs && !info->contribution) ||
      !work.A || !work.V || !work.s) {
    AF_REPORT_NO_MEMORY(info->points);
    FreeEditPoints(&info);
    return AF_OUT_OF_MEMORY;
  }
  memset(work.A[0], 0, (size_t)rows * n * sizeof(double));

  int rc = BuildDesignMatrix(nurb, last, w, info, work.A);
  if (rc) {
    FreeEditPoints(&info);
    return rc;
  }
  rc = AF_NRsvd(kSvdIterations, rows, n, work.A, work.s, work.V);
  if (rc) {
    FreeEditPoints(&info);
    if (rc == AF_OUT_OF_MEMORY) return rc;
    AF_Error(__FILE__, __LINE__, "AF_NRsvd() failed in AF_EditNurbPointsBegin");
    return -3;
  }
  double largest = 0.0;
  for (int k = 0; k < n; k++) largest = fmax(largest, work.s[k]);
  int kept = 0;
  for (int k = 0; k < n; k++) {
    if (work.s[k] > 0.0 && work.s[k] >= kSingularValueRatio * largest) {
      work.s[k] = 1.0 / work.s[k];
      kept++;
    } else {
      work.s[k] = 0.0;
    }
  }
  if (!kept) {
    AF_Error(__FILE__, __LINE__, "W is all zeros.");
    FreeEditPoints(&info);
    return -4;
  }
  BuildSolution(n, m, work.A, work.s, work.V, info);
  *edit_info_addr = info;
  *cp_addr = info->points;
  return 0;
}

/* Edit points at the Greville abscissae of the independent cvs.  Returns
 * as AF_EditNurbPointsBegin, and -5 for a periodic curve whose abscissae do
 * not fit the domain. */
int AF_BeginGrevilleEdit(AF_NURB *nurb, int is_closed,
                         AF_EDIT_INFO **edit_info_addr, int *cp_count_addr,
                         double ***cp_addr) {
  if (edit_info_addr) *edit_info_addr = nullptr;
  if (cp_count_addr) *cp_count_addr = 0;
  if (cp_addr) *cp_addr = nullptr;
  AF_CHECK(!(!edit_info_addr || !cp_count_addr || !cp_addr || !nurb));
  AF_CHECK(!(nurb->order < 2 || nurb->cv_count < nurb->order || !nurb->knot));
  AF_CHECK(!(is_closed < 0 || is_closed > 2));
  const int order = nurb->order, cv_count = nurb->cv_count;
  double *g = static_cast<double *>(malloc((size_t)cv_count * sizeof(double)));
  if (!g) {
    AF_REPORT_NO_MEMORY(g);
    return AF_OUT_OF_MEMORY;
  }
  AF_GetGrevilleAbscissae(order, cv_count, nurb->knot, 0, cv_count - 1, g);
  const int n = IndependentCvCount(order, cv_count, is_closed);
  int skip = 0;
  if (is_closed == 2) {
    const double t0 = nurb->knot[order - 2], t1 = nurb->knot[cv_count - 1];
    while (skip < order - 2 && g[skip] < t0) skip++;
    if (n < 1 || g[skip] < t0 || g[skip + n - 1] > t1) {
      free(g);
      return -5;
    }
  }
  AF_EDIT_INFO *info = nullptr;
  const int rc = AF_EditNurbPointsBegin(nurb, is_closed, 0, n - 1, n, g + skip, nullptr, 0.0, 0.0,
                                        &info, cp_addr);
  if (rc) {
    free(g);
    return rc;
  }
  info->greville = g;
  *edit_info_addr = info;
  *cp_count_addr = n;
  return 0;
}

/* Re-solves the free cvs from the rows and re-evaluates the rows from the
 * changed curve.  Returns 0 or AF_ILLEGAL_INPUT (null record). */
int AF_ApplyGrevilleEdit(AF_EDIT_INFO *edit_info) {
  AF_CHECK(!(!edit_info));
  AF_EDIT_INFO *e = edit_info;
  const int dim = e->dim, cvdim = dim + e->is_rat;
  for (int j = 0; j <= e->cv1 - e->cv0; j++) {
    double *c = e->cv + (size_t)(e->cv0 + j) * cvdim;
    const double *S = e->solution[j];
    for (int d = 0; d < dim; d++) {
      double sum = 0.0;
      for (int i = e->range[2 * j]; i <= e->range[2 * j + 1]; i++) {
        const double q = e->points[i][d] + (e->contribution ? e->contribution[(size_t)i * dim + d] : 0.0);
        sum += S[i] * q;
      }
      c[d] = sum;
    }
  }
  RefreshRepeats(cvdim, e->order, e->cv_count, e->is_closed, e->cv);
  /* Show where the curve now passes. */
  int span = 0;
  for (int i = 0; i < e->point_count; i++) {
    AF_GetKnotSpan(e->order, e->cv_count, e->knot, e->t[i], 1, span, &span);
    double *out[1] = {e->points[i]};
    AF_EvNurbSpanDer(dim, e->is_rat, e->order, e->cv + (size_t)span * cvdim, e->knot + span,
                     e->t[i], 0, out);
    if (e->is_rat) e->points[i][dim] = 1.0;
  }
  return 0;
}

/* Frees the record and all it owns and clears the handle.  Returns 0 or
 * AF_ILLEGAL_INPUT (null handle or record). */
int AF_EndGrevilleEdit(AF_EDIT_INFO **edit_info_addr) {
  AF_CHECK(!(!edit_info_addr || !*edit_info_addr));
  FreeEditPoints(edit_info_addr);
  return 0;
}

/* ------------------------------------------------------------------------
 * Handle bars
 * ------------------------------------------------------------------------ */

int AF_AllocHandleBar(int dim, AF_HANDLEBAR_INFO **ppHB) {
  AF_CHECK(!(!ppHB || dim < 1));
  *ppHB = nullptr;
  const size_t bytes = sizeof(AF_HANDLEBAR_INFO) + 6 * (size_t)dim * sizeof(double);
  AF_HANDLEBAR_INFO *p = static_cast<AF_HANDLEBAR_INFO *>(malloc(bytes));
  if (!p) {
    AF_REPORT_NO_MEMORY(p);
    return AF_OUT_OF_MEMORY;
  }
  /* Cleared part by part: one memset of the whole block would be folded
   * into a calloc, which the allocation-failure tests cannot reach. */
  *p = AF_HANDLEBAR_INFO();
  double *v = reinterpret_cast<double *>(p + 1);
  for (size_t i = 0; i < 6 * (size_t)dim; i++) v[i] = 0.0;
  double **vectors[6] = {&p->point_contribution, &p->right_contribution, &p->left_contribution,
                         &p->P, &p->D_right, &p->D_left};
  for (int k = 0; k < 6; k++) *vectors[k] = v + (size_t)k * dim;
  for (int i = 0; i < 3; i++) p->M[i][i] = 1.0;
  p->W = p->W_left = 1.0;
  p->dim = dim;
  *ppHB = p;
  return 0;
}

/* Returns 0, or AF_ILLEGAL_INPUT for a null address or record. */
int AF_FreeHandleBar(AF_HANDLEBAR_INFO **ppHB) {
  AF_CHECK(!(!ppHB || !*ppHB));
  AF_FreeVector(ppHB);
  return 0;
}

/* The point and the handles from the curve at t_right (and t_left at a
 * corner).  Returns 0 or the evaluator's negative result. */
int AF_EvHandleBar(AF_HANDLEBAR_INFO *pHB, double *LeftHandle,
                   double *MiddleHandle, double *RightHandle) {
  const int dim = pHB->dim;
  int rc = AF_EvNurb1Der(pHB->pNurb, pHB->span, pHB->t_right, 1, pHB->P, pHB->D_right);
  if (rc < 0) return rc;
  pHB->span = rc;
  if (pHB->corner) {
    AF_ScratchArray<double, 16> point((size_t)dim);
    if (!point.ok()) {
      AF_REPORT_NO_MEMORY(point);
      return AF_OUT_OF_MEMORY;
    }
    rc = AF_EvNurb1Der(pHB->pNurb, pHB->span, pHB->t_left, -1, point.data(), pHB->D_left);
    if (rc < 0) return rc;
  } else {
    memcpy(pHB->D_left, pHB->D_right, (size_t)dim * sizeof(double));
  }
  for (int d = 0; d < dim; d++) {
    LeftHandle[d] = pHB->P[d] + pHB->left_scale * pHB->D_left[d];
    MiddleHandle[d] = pHB->P[d];
    RightHandle[d] = pHB->P[d] + pHB->right_scale * pHB->D_right[d];
  }
  return 0;
}

/* Values (row 0) and first derivatives (row `order`) of the span's basis
 * functions at t.  Returns 0 or AF_OUT_OF_MEMORY. */
static int SpanBasisAndDerivative(int order, const double *knot, double t, double *N) {
  int rc = AF_EvNurbBasis(order, knot, t, N);
  if (!rc) rc = AF_EvNurbBasisDer(order, knot, 1, N);
  return rc;
}

/* Weight function and its derivative from one span's weights. */
static void SpanWeight(const AF_NURB *c, int span, const double *N, double *W, double *dW) {
  const int cvdim = c->dim + 1;
  const double *cv = c->cv + (size_t)span * cvdim;
  *W = *dW = 0.0;
  for (int k = 0; k < c->order; k++) {
    *W += N[k] * cv[(size_t)k * cvdim + c->dim];
    *dW += N[c->order + k] * cv[(size_t)k * cvdim + c->dim];
  }
}

/* The index of the cv that repeats cv j, or -1. */
static int RepeatIndex(int j, int order, int cv_count, int is_closed) {
  if (is_closed == 1) {
    if (j == 0) return cv_count - 1;
    if (j == cv_count - 1) return 0;
  } else if (is_closed == 2) {
    const int p = cv_count - order + 1;
    if (j < order - 1) return j + p;
    if (j >= p) return j - p;
  }
  return -1;
}

/* The two cvs of the span with the largest basis values (i1 first); where
 * only one is non-zero, the second is the one of steepest basis slope.
 * Returns 0, or -1 when no usable pair exists. */
static int ChooseMovedCvs(int order, const double *N, const double *dN, int *i1, int *i2) {
  int a = N[1] > N[0] ? 1 : 0, b = 1 - a;
  for (int k = 2; k < order; k++) {
    if (N[k] > N[a]) {
      b = a;
      a = k;
    } else if (N[k] > N[b]) {
      b = k;
    }
  }
  if (!(N[a] > 0.0) || N[b] < 0.0) return -1;
  if (N[b] == 0.0) {
    b = -1;
    for (int k = 0; k < order; k++)
      if (k != a && (b < 0 || fabs(dN[k]) > fabs(dN[b]))) b = k;
  }
  if (dN[b] == 0.0) return -1;
  *i1 = a;
  *i2 = b;
  return 0;
}

/* Parameter range that moving the given cvs can change: the union of their
 * basis supports, or the whole domain when a cv has a repeat. */
static void EditableRange(const AF_NURB *c, const int *index, int count, int has_repeat,
                          double *t_lo, double *t_hi) {
  const int lo_end = c->order - 2, hi_end = c->cv_count - 1;
  int lo = hi_end, hi = lo_end;
  if (has_repeat) {
    lo = lo_end;
    hi = hi_end;
  } else {
    for (int k = 0; k < count; k++) {
      const int a = index[k] - 1, b = index[k] + c->order - 1;
      if (a < lo) lo = a;
      if (b > hi) hi = b;
    }
    if (lo < lo_end) lo = lo_end;
    if (hi > hi_end) hi = hi_end;
  }
  if (t_lo) *t_lo = c->knot[lo];
  if (t_hi) *t_hi = c->knot[hi];
}

/* Opens a handle bar at t (moved to the domain start from the end of a
 * closed curve).  Returns 0; AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY; -1 when
 * no usable cvs exist at t or their matrix is singular. */
int AF_BeginHandleBarEdit(AF_NURB *pNurb, int is_closed, double t,
                          AF_HANDLEBAR_INFO **ppHandleBarInfo,
                          double *LeftHandle, double *MiddleHandle,
                          double *RightHandle, double *t_lo, double *t_hi) {
  if (ppHandleBarInfo) *ppHandleBarInfo = nullptr;
  AF_CHECK(!(!ppHandleBarInfo || !MiddleHandle || !LeftHandle || !RightHandle));
  AF_CHECK(!(is_closed < 0 || is_closed > 2));
  AF_CHECK_NURB(pNurb);
  const int order = pNurb->order, cv_count = pNurb->cv_count, dim = pNurb->dim;
  const int cvdim = dim + pNurb->is_rat;
  const double *knot = pNurb->knot;
  const double t0 = knot[order - 2], t1 = knot[cv_count - 1];
  AF_CHECK(!(t < t0 || t > t1));
  if (is_closed && t == t1) t = t0;

  int span = 0;
  AF_GetKnotSpan(order, cv_count, knot, t, 1, 0, &span);
  AF_ScratchArray<double, kStackOrder * kStackOrder> right_basis((size_t)order * order),
      left_basis((size_t)order * order);
  if (!right_basis.ok() || !left_basis.ok()) {
    AF_REPORT_NO_MEMORY(right_basis);
    return AF_OUT_OF_MEMORY;
  }
  double *N = right_basis.data(), *dN = N + order;
  int rc = SpanBasisAndDerivative(order, knot + span, t, N);
  if (rc) return rc;
  int i1, i2;
  if (ChooseMovedCvs(order, N, dN, &i1, &i2)) return -1;

  AF_HANDLEBAR_INFO *hb = nullptr;
  rc = AF_AllocHandleBar(dim, &hb);
  if (rc) return rc;
  hb->pNurb = pNurb;
  hb->span = span;
  hb->t_right = hb->t_left = t;
  hb->right_scale = (knot[span + order - 1] - knot[span + order - 2]) / (order - 1);
  hb->left_scale = -hb->right_scale;
  hb->M[0][0] = N[i1];
  hb->M[0][1] = N[i2];
  hb->M[1][0] = dN[i1];
  hb->M[1][1] = dN[i2];
  if (pNurb->is_rat) {
    SpanWeight(pNurb, span, N, &hb->W, &hb->dW);
    hb->W_left = hb->W;
    hb->dW_left = hb->dW;
  }
  const double *span_cv = pNurb->cv + (size_t)span * cvdim;
  for (int k = 0; k < order; k++) {
    if (k == i1 || k == i2) continue;
    for (int d = 0; d < dim; d++) {
      hb->point_contribution[d] -= N[k] * span_cv[(size_t)k * cvdim + d];
      hb->right_contribution[d] -= dN[k] * span_cv[(size_t)k * cvdim + d];
    }
  }
  int index[3] = {span + i1, span + i2, -1};
  int moved = 2;

  /* A corner: a knot of full multiplicity at t with a span on its left. */
  if (knot[span] == t && knot[span + order - 2] == t && i1 == 0 && (t > t0 || is_closed)) {
    int left = 0;
    const double tl = t > t0 ? t : t1;
    AF_GetKnotSpan(order, cv_count, knot, tl, -1, span, &left);
    double *NL = left_basis.data(), *dNL = NL + order;
    rc = SpanBasisAndDerivative(order, knot + left, tl, NL);
    if (rc) {
      AF_FreeHandleBar(&hb);
      return rc;
    }
    hb->corner = 1;
    hb->t_left = tl;
    hb->left_scale = -(knot[left + order - 1] - knot[left + order - 2]) / (order - 1);
    hb->M[2][0] = dNL[order - 1];
    hb->M[2][1] = 0.0;
    hb->M[2][2] = dNL[order - 2];
    const double *left_cv = pNurb->cv + (size_t)left * cvdim;
    for (int k = 0; k < order - 2; k++)
      for (int d = 0; d < dim; d++)
        hb->left_contribution[d] -= dNL[k] * left_cv[(size_t)k * cvdim + d];
    if (pNurb->is_rat) SpanWeight(pNurb, left, NL, &hb->W_left, &hb->dW_left);
    index[2] = left + order - 2;
    moved = 3;
  }
  int has_repeat = 0;
  for (int k = 0; k < moved; k++) {
    hb->moved_cv[k] = pNurb->cv + (size_t)index[k] * cvdim;
    const int r = RepeatIndex(index[k], order, cv_count, is_closed);
    if (r >= 0) {
      hb->repeat_cv[k] = pNurb->cv + (size_t)r * cvdim;
      has_repeat = 1;
    }
  }
  EditableRange(pNurb, index, moved, has_repeat, t_lo, t_hi);

  if (AF_Invert3x3Matrix(&hb->M[0][0], &hb->M[0][0]) != 0) {
    AF_FreeHandleBar(&hb);
    return -1;
  }
  rc = AF_EvHandleBar(hb, LeftHandle, MiddleHandle, RightHandle);
  if (rc) {
    AF_FreeHandleBar(&hb);
    return rc;
  }
  *ppHandleBarInfo = hb;
  return 0;
}

/* Takes the changed handle, re-solves the moved cvs and their repeats and
 * re-evaluates the handles.  Returns 0 or AF_ILLEGAL_INPUT. */
int AF_MoveHandleBar(AF_HANDLEBAR_INFO *pHandleBarInfo, int what_changed,
                     double *LeftHandle, double *MiddleHandle,
                     double *RightHandle) {
  AF_CHECK(!(!pHandleBarInfo || !LeftHandle || !MiddleHandle || !RightHandle));
  AF_CHECK(!(what_changed < 0 || what_changed > 3));
  AF_HANDLEBAR_INFO *hb = pHandleBarInfo;
  const int dim = hb->dim;
  const size_t bytes = (size_t)dim * sizeof(double);
  if (what_changed == 1) {
    for (int d = 0; d < dim; d++) hb->D_left[d] = (LeftHandle[d] - hb->P[d]) / hb->left_scale;
    if (!hb->corner) memcpy(hb->D_right, hb->D_left, bytes);
  } else if (what_changed == 2) {
    memcpy(hb->P, MiddleHandle, bytes);
  } else if (what_changed == 3) {
    for (int d = 0; d < dim; d++) hb->D_right[d] = (RightHandle[d] - hb->P[d]) / hb->right_scale;
    if (!hb->corner) memcpy(hb->D_left, hb->D_right, bytes);
  }
  /* The homogeneous curve H = W C has H' = W' C + W C': the right-hand
   * sides of the derivative rows are the homogeneous derivatives. */
  const int moved = hb->corner ? 3 : 2;
  for (int d = 0; d < dim; d++) {
    const double P = hb->P[d];
    const double r[3] = {hb->W * P + hb->point_contribution[d],
                         hb->dW * P + hb->W * hb->D_right[d] + hb->right_contribution[d],
                         hb->dW_left * P + hb->W_left * hb->D_left[d] + hb->left_contribution[d]};
    for (int k = 0; k < moved; k++)
      hb->moved_cv[k][d] = hb->M[k][0] * r[0] + hb->M[k][1] * r[1] + hb->M[k][2] * r[2];
  }
  const int cvdim = dim + hb->pNurb->is_rat;
  for (int k = 0; k < moved; k++)
    if (hb->repeat_cv[k]) memcpy(hb->repeat_cv[k], hb->moved_cv[k], (size_t)cvdim * sizeof(double));
  AF_EvHandleBar(hb, LeftHandle, MiddleHandle, RightHandle);
  return 0;
}

/* Returns 0, or AF_ILLEGAL_INPUT for a null address or record. */
int AF_EndHandleBarEdit(AF_HANDLEBAR_INFO **ppHandleBarInfo) {
  AF_CHECK(!(!ppHandleBarInfo || !*ppHandleBarInfo));
  return AF_FreeHandleBar(ppHandleBarInfo);
}

/* ------------------------------------------------------------------------
 * Surface rows
 * ------------------------------------------------------------------------ */

/* Frees the rows and the edit's own arrays; the surface is not touched. */
static void FreeSrfRowEdit(AF_SRF_ROW_EDIT *edit) {
  if (edit->rows)
    for (int i = 0; i < edit->row_count; i++) free(edit->rows[i].cv);
  AF_FreeVector(&edit->rows);
  AF_FreeVector(&edit->cv);
  AF_FreeVector(&edit->greville);
  edit->row_count = 0;
}

/* Copies the net (transposed for an odd dir) and makes the row curves at
 * the Greville abscissae.  Returns 0, AF_ILLEGAL_INPUT, or
 * AF_OUT_OF_MEMORY with nothing kept. */
int AF_BeginSrfRowEdit(AF_NURB_SRF *srf, int dir, AF_SRF_ROW_EDIT *edit) {
  AF_CHECK(!(!srf || !edit));
  *edit = AF_SRF_ROW_EDIT();
  AF_CHECK(!(srf->dim < 1 || srf->is_rat < 0 || srf->is_rat > 1 || !srf->cv));
  AF_CHECK(!(srf->order[0] < 2 || srf->order[1] < 2 || srf->cv_count[0] < srf->order[0] || srf->cv_count[1] < srf->order[1]));
  AF_CHECK(!(!srf->knot[0] || !srf->knot[1]));
  const int t = dir & 1, a = t, b = 1 - t;
  const int cvdim = srf->dim + srf->is_rat;
  edit->srf = srf;
  edit->transposed = t;
  edit->dim = srf->dim;
  edit->is_rat = srf->is_rat;
  edit->order[0] = srf->order[a];
  edit->order[1] = srf->order[b];
  edit->cv_count[0] = srf->cv_count[a];
  edit->cv_count[1] = srf->cv_count[b];
  edit->knot[0] = srf->knot[a];
  edit->knot[1] = srf->knot[b];
  edit->reserved = srf->reserved;
  const int n0 = edit->cv_count[0], n1 = edit->cv_count[1];
  const size_t grid = (size_t)n0 * n1 * cvdim;
  edit->cv = static_cast<double *>(malloc(grid * sizeof(double)));
  edit->greville = static_cast<double *>(malloc((size_t)n0 * sizeof(double)));
  edit->rows = static_cast<AF_NURB *>(malloc((size_t)n0 * sizeof(AF_NURB)));
  if (!edit->cv || !edit->greville || !edit->rows) {
    AF_REPORT_NO_MEMORY(edit->cv);
    FreeSrfRowEdit(edit);
    return AF_OUT_OF_MEMORY;
  }
  int rc = t ? AF_TransposeMatrix(srf->cv_count[0], srf->cv_count[1], cvdim * sizeof(double),
                                  srf->cv, edit->cv)
             : (memcpy(edit->cv, srf->cv, grid * sizeof(double)), 0);
  if (rc) {
    FreeSrfRowEdit(edit);
    return rc;
  }
  AF_GetGrevilleAbscissae(edit->order[0], n0, edit->knot[0], 0, n0 - 1, edit->greville);
  /* The copied surface, in the edit's own direction order. */
  AF_NURB_SRF copy = *srf;
  copy.order[0] = edit->order[0];
  copy.order[1] = edit->order[1];
  copy.cv_count[0] = n0;
  copy.cv_count[1] = n1;
  copy.knot[0] = edit->knot[0];
  copy.knot[1] = edit->knot[1];
  copy.cv = edit->cv;
  for (int i = 0; i < n0; i++) {
    double *row_cv = static_cast<double *>(malloc((size_t)n1 * cvdim * sizeof(double)));
    if (!row_cv) {
      AF_REPORT_NO_MEMORY(row_cv);
      FreeSrfRowEdit(edit);
      return AF_OUT_OF_MEMORY;
    }
    AF_InitNurb(srf->dim, srf->is_rat, edit->order[1], n1, row_cv, edit->knot[1], &edit->rows[i]);
    edit->row_count = i + 1;
    rc = AF_EvNurbSrfIsoCvs(&copy, 1, edit->greville[i], 0, n1 - 1, row_cv);
    if (rc) {
      FreeSrfRowEdit(edit);
      return rc;
    }
  }
  return 0;
}

/* Returns AF_GrevilleInterpolation's result, or AF_ILLEGAL_INPUT. */
int AF_ApplySrfRowEdit(AF_SRF_ROW_EDIT *edit) {
  AF_CHECK(!(!edit || !edit->cv || !edit->rows));
  const int n0 = edit->cv_count[0], n1 = edit->cv_count[1];
  const int cvdim = edit->dim + edit->is_rat;
  const size_t row_doubles = (size_t)n1 * cvdim;
  for (int i = 0; i < n0; i++)
    memcpy(edit->cv + (size_t)i * row_doubles, edit->rows[i].cv, row_doubles * sizeof(double));
  /* A whole row of the net is one point of the interpolation. */
  return AF_GrevilleInterpolation((int)row_doubles, 0, edit->order[0], n0, edit->cv,
                                  edit->knot[0], 0, 0, n0 - 1, edit->greville);
}

/* Writes the net back and frees the edit.  Returns 0 (AF_ILLEGAL_INPUT
 * for a null record). */
int AF_EndSrfRowEdit(AF_SRF_ROW_EDIT *edit) {
  AF_CHECK(!(!edit));
  if (edit->cv && edit->srf) {
    AF_NURB_SRF *srf = edit->srf;
    const int cvdim = edit->dim + edit->is_rat;
    if (edit->transposed)
      AF_TransposeMatrix(edit->cv_count[0], edit->cv_count[1], cvdim * sizeof(double), edit->cv,
                         srf->cv);
    else
      memcpy(srf->cv, edit->cv,
             (size_t)edit->cv_count[0] * edit->cv_count[1] * cvdim * sizeof(double));
  }
  FreeSrfRowEdit(edit);
  return 0;
}
