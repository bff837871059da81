/* NURB_EV.cpp: evaluation of NURBS curves: basis functions and their
 * derivatives, the span evaluator with the rational quotient rule, the
 * in-place de Boor step, unit tangents and span-to-Bezier conversion.
 * Everything here is on the hot path: no allocation for orders up to 17. */
#include <math.h>
#include <string.h>

#include "af_check.h"

/* Orders up to this bound keep their basis triangles on the stack. */
static const int kStackOrder = 17;

double AF_EvBasisFunction(int degree, int i, const double *knot, double t) {
  if (degree < 0) return 0.0;
  const double a = knot[i - degree], b = knot[i + 1];
  if (!(a <= t && t < b)) return 0.0;
  if (degree == 0) return 1.0;
  if (degree == 1) {
    if (knot[i] <= t) return (b - t) / (b - knot[i]);
    return (t - a) / (knot[i] - a);
  }
  if (degree == 2) {
    const double u0 = knot[i - 2], u1 = knot[i - 1], u2 = knot[i], u3 = knot[i + 1];
    if (t < u1) return (t - u0) * (t - u0) / ((u2 - u0) * (u1 - u0));
    if (t < u2)
      return (t - u0) * (u2 - t) / ((u2 - u0) * (u2 - u1)) +
             (u3 - t) * (t - u1) / ((u3 - u1) * (u2 - u1));
    return (u3 - t) * (u3 - t) / ((u3 - u1) * (u3 - u2));
  }
  /* Cox-de Boor on degree-1; a zero knot difference makes its term 0. */
  double r = 0.0;
  const double d0 = knot[i] - a;
  if (d0 != 0.0) r += (t - a) / d0 * AF_EvBasisFunction(degree - 1, i - 1, knot, t);
  const double d1 = b - knot[i - degree + 1];
  if (d1 != 0.0)
    r += (b - t) / d1 * AF_EvBasisFunction(degree - 1, i, knot, t);
  return r;
}

/* Derivative rows of the full-degree basis functions from the values of the
 * lower degrees.  V(d) points at the d+1 values of the degree-d functions
 * and inv(d) at the d reciprocal knot differences of level d (the same
 * denominators the value recurrence divides by), so no further division is
 * needed: D^k N^e_r = e (D^{k-1}N^{e-1}_{r-1} inv_e[r-1] - D^{k-1}N^{e-1}_r inv_e[r]).
 * Row k of D (order values) receives the k-th derivatives, k = 1..nd. */
template <typename VALUES, typename RECIPROCALS>
static inline void DerivativeRows(int order, int nd, VALUES V, RECIPROCALS inv,
                                  double *D) {
  const int p = order - 1;
  double W[kStackOrder + 1];
  for (int k = 1; k <= nd; k++) {
    const double *v = V(p - k);
    for (int r = 0; r <= p - k; r++) W[r] = v[r];
    for (int e = p - k + 1; e <= p; e++) {
      const double *iv = inv(e);
      const double fe = (double)e;
      W[e] = fe * W[e - 1] * iv[e - 1];
      for (int r = e - 1; r >= 1; r--) W[r] = fe * (W[r - 1] * iv[r - 1] - W[r] * iv[r]);
      W[0] = -fe * W[0] * iv[0];
    }
    double *row = D + (size_t)k * order;
    for (int r = 0; r <= p; r++) row[r] = W[r];
  }
}

/* Basis triangle of one span: row r holds the degree order-1-r functions in
 * columns r..order-1; row 0 the full-degree values.  Returns 0, or
 * AF_OUT_OF_MEMORY when a huge order needs scratch the heap refused. */
int AF_EvNurbBasis(int order, const double *knot, double t, double *N) {
  const int p = order - 1;
  if (knot[order - 2] == knot[order - 1]) {
    memset(N, 0, (size_t)order * order * sizeof(double));
    return 0;
  }
  AF_ScratchArray<double, 2 * kStackOrder> diff(2 * (size_t)order);
  if (!diff.ok()) {
    AF_Error(__FILE__, __LINE__, "AF_EvNurbBasis: out of memory");
    return AF_OUT_OF_MEMORY;
  }
  double *left = diff.data(), *right = diff.data() + order;
  for (int j = 1; j <= p; j++) {
    left[j] = t - knot[p - j];
    right[j] = knot[p - 1 + j] - t;
  }
  N[(size_t)p * order + p] = 1.0;
  for (int d = 1; d <= p; d++) {
    const double *prev = N + (size_t)(p - d + 1) * order + (p - d + 1);
    double *cur = N + (size_t)(p - d) * order + (p - d);
    double saved = 0.0;
    for (int r = 0; r < d; r++) {
      const double temp = prev[r] / (right[r + 1] + left[d - r]);
      cur[r] = saved + right[r + 1] * temp;
      saved = left[d - r] * temp;
    }
    cur[d] = saved;
  }
  return 0;
}

/* Turns the basis triangle into derivatives 0..der_count of the full-degree
 * functions in place: row k then holds the k-th derivatives.  Returns 0, or
 * AF_OUT_OF_MEMORY for a huge order whose scratch the heap refused. */
int AF_EvNurbBasisDer(int order, const double *knot, int der_count, double *N) {
  const int p = order - 1;
  if (der_count > p) der_count = p;
  if (der_count < 1) return 0;
  if (knot[order - 2] == knot[order - 1]) {
    memset(N, 0, (size_t)order * order * sizeof(double));
    return 0;
  }
  if (order > kStackOrder) {
    /* Beyond the stack bound: the same recurrence on heap rows. */
    const size_t n = (size_t)order * order;
    double *work = static_cast<double *>(malloc((2 * n + 2 * (size_t)order) * sizeof(double)));
    if (!work) {
      AF_Error(__FILE__, __LINE__, "AF_EvNurbBasisDer: out of memory");
      return AF_OUT_OF_MEMORY;
    }
    double *inv = work, *D = work + n, *W = D + n;
    for (int e = 1; e <= p; e++)
      for (int r = 0; r < e; r++) {
        const double d = knot[p + r] - knot[p - e + r];
        inv[(size_t)e * order + r] = d != 0.0 ? 1.0 / d : 0.0;
      }
    for (int k = 1; k <= der_count; k++) {
      const double *v = N + (size_t)k * order + k;
      for (int r = 0; r <= p - k; r++) W[r] = v[r];
      for (int e = p - k + 1; e <= p; e++) {
        const double *iv = inv + (size_t)e * order;
        const double fe = (double)e;
        W[e] = fe * W[e - 1] * iv[e - 1];
        for (int r = e - 1; r >= 1; r--) W[r] = fe * (W[r - 1] * iv[r - 1] - W[r] * iv[r]);
        W[0] = -fe * W[0] * iv[0];
      }
      for (int r = 0; r <= p; r++) D[(size_t)k * order + r] = W[r];
    }
    for (int k = 1; k <= der_count; k++)
      memcpy(N + (size_t)k * order, D + (size_t)k * order, (size_t)order * sizeof(double));
    free(work);
    return 0;
  }
  double inv[kStackOrder][kStackOrder];
  double D[kStackOrder * kStackOrder];
  for (int e = 1; e <= p; e++)
    for (int r = 0; r < e; r++) {
      const double d = knot[p + r] - knot[p - e + r];
      inv[e][r] = d != 0.0 ? 1.0 / d : 0.0;
    }
  DerivativeRows(
      order, der_count,
      [&](int d) -> const double * { return N + (size_t)(p - d) * order + (p - d); },
      [&](int e) -> const double * { return inv[e]; }, D);
  for (int k = 1; k <= der_count; k++)
    memcpy(N + (size_t)k * order, D + (size_t)k * order, (size_t)order * sizeof(double));
  return 0;
}

/* Values and derivatives 0..nd of the full-degree basis functions of one
 * non-empty span, row k of D holding the k-th derivatives.  The value
 * recurrence keeps its reciprocals for the derivatives.  ORD > 0 fixes the
 * order at compile time so the common orders run fully unrolled. */
template <int ORD, bool HIGH = true>
static inline __attribute__((always_inline)) void FusedBasisDer(int order_rt, const double *knot, double t, int nd,
                                 double *D) {
  const int order = ORD > 0 ? ORD : order_rt;
  const int p = order - 1;
  constexpr int M = ORD > 0 ? ORD : kStackOrder;
  if (ORD == 0 && (order < 2 || order > kStackOrder)) return;
  double left[M] = {}, right[M] = {};
  double V[M][M];
  double inv[M][M];
#pragma GCC unroll 16
  for (int j = 1; j <= p; j++) {
    left[j] = t - knot[p - j];
    right[j] = knot[p - 1 + j] - t;
  }
  V[0][0] = 1.0;
#pragma GCC unroll 16
  for (int d = 1; d < p; d++) {
    double saved = 0.0;
#pragma GCC unroll 16
    for (int r = 0; r < d; r++) {
      const double iv = 1.0 / (right[r + 1] + left[d - r]);
      if (HIGH) inv[d][r] = iv;
      const double temp = V[d - 1][r] * iv;
      V[d][r] = saved + right[r + 1] * temp;
      saved = left[d - r] * temp;
    }
    V[d][d] = saved;
  }
  /* Last level: the quotients V[p-1][r] * inv give the values and, by
   * difference, the first derivatives. */
  double temp[M];
#pragma GCC unroll 16
  for (int r = 0; r < p; r++) {
    const double iv = 1.0 / (right[r + 1] + left[p - r]);
    if (HIGH) inv[p][r] = iv;
    temp[r] = V[p - 1][r] * iv;
  }
  D[0] = right[1] * temp[0];
#pragma GCC unroll 16
  for (int r = 1; r < p; r++) D[r] = left[p - r + 1] * temp[r - 1] + right[r + 1] * temp[r];
  D[p] = left[1] * temp[p - 1];
  if (nd < 1) return;
  double *D1 = D + order;
  const double fp = (double)p;
  D1[0] = -fp * temp[0];
#pragma GCC unroll 16
  for (int r = 1; r < p; r++) D1[r] = fp * (temp[r - 1] - temp[r]);
  D1[p] = fp * temp[p - 1];
  if (!HIGH || nd < 2) return;
  for (int r = 0; r <= p; r++) V[p][r] = D[r];
  /* Rows 2..nd; DerivativeRows rewrites row 1 with the same values. */
  DerivativeRows(
      order, nd, [&](int d) -> const double * { return V[d]; },
      [&](int e) -> const double * { return inv[e]; }, D);
}

/* Dispatch to the unrolled orders. */
static void SpanBasisDer(int order, const double *knot, double t, int nd, double *D) {
  switch (order) {
    case 2: FusedBasisDer<2>(2, knot, t, nd, D); break;
    case 3: FusedBasisDer<3>(3, knot, t, nd, D); break;
    case 4: FusedBasisDer<4>(4, knot, t, nd, D); break;
    case 5: FusedBasisDer<5>(5, knot, t, nd, D); break;
    case 6: FusedBasisDer<6>(6, knot, t, nd, D); break;
    default: FusedBasisDer<0>(order, knot, t, nd, D); break;
  }
}

/* Rational quotient rule in place on der_count+1 homogeneous vectors.
 * Returns 0, or -1 when the weight of v[0] is zero (nothing changed). */
int AF_EvQuotientRule(int dim, int der_count, double *v) {
  const int cvdim = dim + 1;
  const double w = v[dim];
  if (w == 0.0) return -1;
  const double r = 1.0 / w;
  const int n = (der_count + 1) * cvdim;
  for (int i = 0; i < n; i++) v[i] *= r;
  if (der_count >= 1) {
    const double w1 = v[cvdim + dim];
    double *v1 = v + cvdim;
    for (int d = 0; d < dim; d++) v1[d] -= w1 * v[d];
  }
  if (der_count >= 2) {
    const double w1 = v[cvdim + dim], w2 = v[2 * cvdim + dim];
    double *v2 = v + 2 * cvdim;
    for (int d = 0; d < dim; d++) v2[d] -= 2.0 * w1 * v[cvdim + d] + w2 * v[d];
  }
  for (int k = 3; k <= der_count; k++) {
    double *vk = v + (size_t)k * cvdim;
    for (int j = 0; j < k; j++) {
      const double c = AF_Binomial(j, k - j) * v[(size_t)(k - j) * cvdim + dim];
      const double *vj = v + (size_t)j * cvdim;
      for (int d = 0; d < dim; d++) vk[d] -= c * vj[d];
    }
  }
  return 0;
}

/* Sums basis rows against vertices for the common non-rational cases with
 * the order and dimension fixed at compile time. */
template <int ORD, int DIM>
static inline void SumRows(const double *N, int nd, const double *cv, double **P) {
  for (int k = 0; k <= nd; k++) {
    double *out = P[k];
    if (!out) continue;
    const double *row = N + k * ORD;
    double acc[DIM];
#pragma GCC unroll 4
    for (int d = 0; d < DIM; d++) acc[d] = row[0] * cv[d];
#pragma GCC unroll 16
    for (int j = 1; j < ORD; j++)
#pragma GCC unroll 4
      for (int d = 0; d < DIM; d++) acc[d] += row[j] * cv[j * DIM + d];
#pragma GCC unroll 4
    for (int d = 0; d < DIM; d++) out[d] = acc[d];
  }
}

template <int ORD, int DIM>
static inline __attribute__((always_inline)) int FastSpanDer(const double *cv, const double *knot, double t, int der_count,
                       double **P) {
  const int nd = der_count < ORD - 1 ? der_count : ORD - 1;
  double N[ORD * ORD];
  if (knot[ORD - 2] == knot[ORD - 1])
    for (int i = 0; i < (nd + 1) * ORD; i++) N[i] = 0.0;
  else if (nd < 2)
    FusedBasisDer<ORD, false>(ORD, knot, t, nd, N);
  else
    FusedBasisDer<ORD, true>(ORD, knot, t, nd, N);
  SumRows<ORD, DIM>(N, nd, cv, P);
  for (int k = ORD; k <= der_count; k++)
    if (P[k])
      for (int d = 0; d < DIM; d++) P[k][d] = 0.0;
  return 0;
}

/* Point and derivatives 0..der_count on one span from its order vertices and
 * 2*order-2 knots.  Returns 0, -1 for a zero weight (outputs undivided), or
 * AF_OUT_OF_MEMORY for a huge order or dimension whose scratch failed. */
int AF_EvNurbSpanDer(int dim, int is_rat, int order, const double *cv,
                     const double *knot, double t, int der_count, double **P) {
  if (!is_rat && (dim == 2 || dim == 3) && order >= 2 && order <= 6) {
    switch (order * 4 + dim) {
      case 2 * 4 + 2: return FastSpanDer<2, 2>(cv, knot, t, der_count, P);
      case 2 * 4 + 3: return FastSpanDer<2, 3>(cv, knot, t, der_count, P);
      case 3 * 4 + 2: return FastSpanDer<3, 2>(cv, knot, t, der_count, P);
      case 3 * 4 + 3: return FastSpanDer<3, 3>(cv, knot, t, der_count, P);
      case 4 * 4 + 2: return FastSpanDer<4, 2>(cv, knot, t, der_count, P);
      case 4 * 4 + 3: return FastSpanDer<4, 3>(cv, knot, t, der_count, P);
      case 5 * 4 + 2: return FastSpanDer<5, 2>(cv, knot, t, der_count, P);
      case 5 * 4 + 3: return FastSpanDer<5, 3>(cv, knot, t, der_count, P);
      case 6 * 4 + 2: return FastSpanDer<6, 2>(cv, knot, t, der_count, P);
      case 6 * 4 + 3: return FastSpanDer<6, 3>(cv, knot, t, der_count, P);
    }
  }
  const int cvdim = dim + is_rat;
  const int nd = der_count < order - 1 ? der_count : order - 1;
  double stack_tri[kStackOrder * kStackOrder];
  AF_ScratchArray<double, 1> heap_tri(order > kStackOrder ? (size_t)order * order : 0);
  double *N = order > kStackOrder ? heap_tri.data() : stack_tri;
  if (!N) {
    AF_Error(__FILE__, __LINE__, "AF_EvNurbSpanDer: out of memory");
    return AF_OUT_OF_MEMORY;
  }
  int rc;
  if (knot[order - 2] == knot[order - 1]) {
    memset(N, 0, (size_t)(nd + 1) * order * sizeof(double));
  } else if (order <= kStackOrder) {
    SpanBasisDer(order, knot, t, nd, N);
  } else {
    if ((rc = AF_EvNurbBasis(order, knot, t, N)) != 0) return rc;
    if (nd > 0 && (rc = AF_EvNurbBasisDer(order, knot, nd, N)) != 0) return rc;
  }

  if (!is_rat) {
    for (int k = 0; k <= nd; k++) {
      double *out = P[k];
      if (!out) continue;
      const double *row = N + (size_t)k * order;
      if (dim == 3) {
        double x = 0.0, y = 0.0, z = 0.0;
        for (int j = 0; j < order; j++) {
          const double b = row[j];
          const double *c = cv + (size_t)j * 3;
          x += b * c[0];
          y += b * c[1];
          z += b * c[2];
        }
        out[0] = x;
        out[1] = y;
        out[2] = z;
      } else {
        for (int d = 0; d < dim; d++) out[d] = 0.0;
        for (int j = 0; j < order; j++) {
          const double b = row[j];
          const double *c = cv + (size_t)j * cvdim;
          for (int d = 0; d < dim; d++) out[d] += b * c[d];
        }
      }
    }
    for (int k = order; k <= der_count; k++)
      if (P[k])
        for (int d = 0; d < dim; d++) P[k][d] = 0.0;
    return 0;
  }

  /* Rational: homogeneous derivatives, then the quotient rule. */
  AF_ScratchArray<double, 4 * kStackOrder> hbuf((size_t)(der_count + 1) * cvdim);
  if (!hbuf.ok()) {
    AF_Error(__FILE__, __LINE__, "AF_EvNurbSpanDer: out of memory");
    return AF_OUT_OF_MEMORY;
  }
  double *H = hbuf.data();
  memset(H, 0, (size_t)(der_count + 1) * cvdim * sizeof(double));
  for (int k = 0; k <= nd; k++) {
    const double *row = N + (size_t)k * order;
    double *h = H + (size_t)k * cvdim;
    for (int j = 0; j < order; j++) {
      const double b = row[j];
      const double *c = cv + (size_t)j * cvdim;
      for (int d = 0; d < cvdim; d++) h[d] += b * c[d];
    }
  }
  rc = 0;
  if (der_count == 0) {
    const double w = H[dim];
    if (w == 0.0)
      rc = -1;
    else
      for (int d = 0; d < dim; d++) H[d] /= w;
  } else {
    rc = AF_EvQuotientRule(dim, der_count, H);
  }
  for (int k = 0; k <= der_count; k++)
    if (P[k]) memcpy(P[k], H + (size_t)k * cvdim, (size_t)dim * sizeof(double));
  return rc;
}

/* Core evaluator: point and derivatives at t, side >= 0 the right-hand limit
 * at a knot, side < 0 the left-hand one.  Returns the span index used (pass
 * it back as the next hint) or a negative value on failure.  Trusts its
 * record. */
int AF_EvNurbDer(const AF_NURB *pNurb, int hint, double t, int der_count,
                 int side, double **P) {
  const int order = pNurb->order, dim = pNurb->dim, is_rat = pNurb->is_rat;
  const double *knot = pNurb->knot;
  /* A walk along the curve mostly stays in the hinted span or moves to the
   * next one; a t strictly inside a non-empty span has that span whatever
   * the side, so the full search is needed only elsewhere. */
  const double *dk = knot + order - 2;
  const int last_span = pNurb->cv_count - order;
  int s;
  if (hint >= 0 && hint <= last_span && dk[hint] < t && t < dk[hint + 1])
    s = hint;
  else if (hint >= 0 && hint < last_span && dk[hint + 1] < t && t < dk[hint + 2])
    s = hint + 1;
  else
    AF_GetKnotSpan(order, pNurb->cv_count, knot, t, side, hint, &s);
  const double *k = knot + s;
  const double *cv = pNurb->cv + (size_t)s * (dim + is_rat);
  int rc;
  if (k[0] == k[order - 2] && k[order - 1] == k[2 * order - 3] &&
      k[order - 2] < k[order - 1])
    rc = AF_EvBezierDer(dim, is_rat, order, cv, k[order - 2], k[order - 1], t, der_count, P);
  else if (!is_rat && order == 4 && dim == 3)
    rc = FastSpanDer<4, 3>(cv, k, t, der_count, P);
  else if (!is_rat && order == 4 && dim == 2)
    rc = FastSpanDer<4, 2>(cv, k, t, der_count, P);
  else
    rc = AF_EvNurbSpanDer(dim, is_rat, order, cv, k, t, der_count, P);
  return rc ? rc : s;
}

int AF_EvNurbPoint(const AF_NURB *pNurb, int hint, double t, double *P) {
  double *out[1] = {P};
  return AF_EvNurbDer(pNurb, hint, t, 0, 1, out);
}

int AF_EvNurb1Der(const AF_NURB *pNurb, int hint, double t, int side,
                  double *P, double *D1) {
  double *out[2] = {P, D1};
  return AF_EvNurbDer(pNurb, hint, t, 1, side, out);
}

int AF_EvNurb2Der(const AF_NURB *pNurb, int hint, double t, int side,
                  double *P, double *D1, double *D2) {
  double *out[3] = {P, D1, D2};
  return AF_EvNurbDer(pNurb, hint, t, 2, side, out);
}

/* Point at the domain start.  Returns 0, AF_ILLEGAL_INPUT or the
 * evaluator's negative result. */
int AF_EvNurbStart(const AF_NURB *nurb, double *P) {
  AF_CHECK(!(!nurb || !nurb->knot || nurb->order < 2));
  const int rc = AF_EvNurbPoint(nurb, 0, nurb->knot[nurb->order - 2], P);
  return rc < 0 ? rc : 0;
}

/* Point at the domain end.  Returns 0, AF_ILLEGAL_INPUT or the evaluator's
 * negative result. */
int AF_EvNurbEnd(const AF_NURB *nurb, double *P) {
  AF_CHECK(!(!nurb || !nurb->knot || nurb->cv_count < 2));
  double *out[1] = {P};
  const int rc = AF_EvNurbDer(nurb, nurb->cv_count - nurb->order,
                              nurb->knot[nurb->cv_count - 1], 0, -1, out);
  return rc < 0 ? rc : 0;
}

/* The de Boor step of AF_EvdeBoor for a degree P known when compiling
 * (and, when D > 0, D values a vertex): the same operations in the same
 * order, so the same bits, without the loop overheads and the work array.
 * The caller has checked the span. */
template <int P, int D>
static void EvdeBoorFixed(int cv_dim, double *cv, const double *knot, int side, double k_lo,
                          double k_hi, double t) {
  const int n = D > 0 ? D : cv_dim;
  if (side >= 0) {
    if (t == knot[P - 1] && t == knot[0]) return;
    const bool short_form = (side == 2) || knot[P] == knot[2 * P - 1];
    double right[P];
    if (!short_form)
      for (int j = 0; j < P; j++) right[j] = knot[P + j] - t;
    for (int L = 1; L <= P; L++) {
      for (int j = 0; j <= P - L; j++) {
        const double kl = knot[j + L - 1];
        const double a = short_form ? (k_hi - t) / (k_hi - kl) : right[j] / (knot[P + j] - kl);
        double *c0 = cv + (size_t)j * n, *c1 = c0 + n;
        for (int d = 0; d < n; d++) c0[d] = a * c0[d] + (1.0 - a) * c1[d];
      }
    }
  } else {
    if (t == knot[P] && t == knot[2 * P - 1]) return;
    const bool short_form = (side == -2) || knot[0] == knot[P - 1];
    double left[P];
    if (!short_form)
      for (int j = 0; j < P; j++) left[j] = t - knot[j];
    for (int L = 1; L <= P; L++) {
      for (int i = P; i >= L; i--) {
        const double kr = knot[i + P - L];
        const double a = short_form ? (t - k_lo) / (kr - k_lo) : left[i - 1] / (kr - knot[i - 1]);
        double *c1 = cv + (size_t)i * n, *c0 = c1 - n;
        for (int d = 0; d < n; d++) c1[d] = a * c1[d] + (1.0 - a) * c0[d];
      }
    }
  }
}

/* In-place de Boor step on one span window.  side >= 0 clamps the left end
 * at t (cv[0] becomes the point at t), side < 0 the right end (cv[order-1]).
 * side 2 / -2 state that all right / left knots equal end_knot.  Returns 0,
 * -1 for an empty span, AF_OUT_OF_MEMORY for a huge order. */
int AF_EvdeBoor(int cv_dim, int order, double *cv, const double *knot,
                int side, double end_knot, double t) {
  const int p = order - 1;
  const double k_lo = (side == -2) ? end_knot : knot[order - 2];
  const double k_hi = (side == 2) ? end_knot : knot[order - 1];
  if (k_lo == k_hi) {
    AF_Error(__FILE__, __LINE__, "AF_EvdeBoor: knots[degree-1] == knots[degree]");
    return -1;
  }
  if (p < 1) return 0;
  /* The usual degrees run unrolled. */
  if (p <= 3) {
    if (p == 3 && cv_dim == 3)
      EvdeBoorFixed<3, 3>(cv_dim, cv, knot, side, k_lo, k_hi, t);
    else if (p == 3 && cv_dim == 4)
      EvdeBoorFixed<3, 4>(cv_dim, cv, knot, side, k_lo, k_hi, t);
    else if (p == 3)
      EvdeBoorFixed<3, 0>(cv_dim, cv, knot, side, k_lo, k_hi, t);
    else if (p == 2)
      EvdeBoorFixed<2, 0>(cv_dim, cv, knot, side, k_lo, k_hi, t);
    else
      EvdeBoorFixed<1, 0>(cv_dim, cv, knot, side, k_lo, k_hi, t);
    return 0;
  }
  if (side >= 0) {
    if (t == knot[order - 2] && t == knot[0]) return 0;
    const int short_form = (side == 2) || knot[order - 1] == knot[2 * order - 3];
    AF_ScratchArray<double, 16> diff(short_form ? 0 : (size_t)p);
    if (!diff.ok()) {
      AF_Error(__FILE__, __LINE__, "AF_EvdeBoor: out of memory");
      return AF_OUT_OF_MEMORY;
    }
    double *right = diff.data();
    if (!short_form)
      for (int j = 0; j < p; j++) right[j] = knot[p + j] - t;
    for (int L = 1; L <= p; L++) {
      for (int j = 0; j <= p - L; j++) {
        const double kl = knot[j + L - 1];
        double a;
        if (short_form)
          a = (k_hi - t) / (k_hi - kl);
        else
          a = right[j] / (knot[p + j] - kl);
        double *c0 = cv + (size_t)j * cv_dim, *c1 = c0 + cv_dim;
        for (int d = 0; d < cv_dim; d++) c0[d] = a * c0[d] + (1.0 - a) * c1[d];
      }
    }
  } else {
    if (t == knot[order - 1] && t == knot[2 * order - 3]) return 0;
    const int short_form = (side == -2) || knot[0] == knot[order - 2];
    AF_ScratchArray<double, 16> diff(short_form ? 0 : (size_t)p);
    if (!diff.ok()) {
      AF_Error(__FILE__, __LINE__, "AF_EvdeBoor: out of memory");
      return AF_OUT_OF_MEMORY;
    }
    double *left = diff.data();
    if (!short_form)
      for (int j = 0; j < p; j++) left[j] = t - knot[j];
    for (int L = 1; L <= p; L++) {
      for (int i = p; i >= L; i--) {
        const double kr = knot[i + p - L];
        double a; /* weight of vertex i */
        if (short_form)
          a = (t - k_lo) / (kr - k_lo);
        else
          a = left[i - 1] / (kr - knot[i - 1]);
        double *c1 = cv + (size_t)i * cv_dim, *c0 = c1 - cv_dim;
        for (int d = 0; d < cv_dim; d++) c1[d] = a * c1[d] + (1.0 - a) * c0[d];
      }
    }
  }
  return 0;
}

/* Turns one span's vertices into the Bezier vertices of [t0,t1]. */
int AF_ConvertSpanToBezier(int cv_dim, int order, double *cv,
                           const double *knot, double t0, double t1) {
  int rc = AF_EvdeBoor(cv_dim, order, cv, knot, 1, 0.0, t0);
  if (rc) return rc;
  return AF_EvdeBoor(cv_dim, order, cv, knot, -2, t0, t1);
}

/* Point and unit tangent; where D1 vanishes the tangent comes from the
 * Bezier piece at t.  Returns the span index, -3 when no direction exists,
 * or the evaluator's negative result. */
int AF_EvNurbUnitTangent(const AF_NURB *pNurb, int hint, double t, int side,
                         double *P, double *T) {
  const int dim = pNurb->dim;
  AF_ScratchArray<double, 16> d1buf((size_t)dim);
  if (!d1buf.ok()) {
    AF_Error(__FILE__, __LINE__, "AF_EvNurbUnitTangent: out of memory");
    return AF_OUT_OF_MEMORY;
  }
  double *D1 = d1buf.data();
  const int s = AF_EvNurb1Der(pNurb, hint, t, side, P, D1);
  if (s < 0) return s;
  const double len = AF_VectorLength(dim, D1);
  if (len > 0.0) {
    for (int d = 0; d < dim; d++) T[d] = D1[d] / len;
    return s;
  }
  const int order = pNurb->order;
  if (order <= 2) {
    AF_Error(__FILE__, __LINE__, "AF_EvNurbUnitTangent has zero length UnitTangent");
    return -3;
  }
  const int cvdim = dim + pNurb->is_rat;
  AF_ScratchArray<double, 4 * kStackOrder> bez((size_t)order * cvdim);
  if (!bez.ok()) {
    AF_Error(__FILE__, __LINE__, "AF_EvNurbUnitTangent: out of memory");
    return AF_OUT_OF_MEMORY;
  }
  double *b = bez.data();
  memcpy(b, pNurb->cv + (size_t)s * cvdim, (size_t)order * cvdim * sizeof(double));
  const double *k = pNurb->knot + s;
  const double k0 = k[order - 2], k1 = k[order - 1];
  const int starts_at_t = (0.5 * (k0 + k1) >= t);
  int rc;
  const double *q0, *q2;
  if (starts_at_t) {
    rc = AF_EvdeBoor(cvdim, order, b, k, 1, 0.0, t);
    if (!rc) rc = AF_EvdeBoor(cvdim, order, b, k, -2, t, k1);
    q0 = b;
    q2 = b + 2 * cvdim;
  } else {
    rc = AF_EvdeBoor(cvdim, order, b, k, -1, 0.0, t);
    if (!rc) rc = AF_EvdeBoor(cvdim, order, b, k, 2, t, k0);
    q0 = b + (size_t)(order - 3) * cvdim;
    q2 = b + (size_t)(order - 1) * cvdim;
  }
  double v[64];
  double *vec = dim <= 64 ? v : T;
  int ok = (rc == 0);
  if (ok) {
    double w0 = 1.0, w2 = 1.0;
    if (pNurb->is_rat) {
      w0 = q0[dim];
      w2 = q2[dim];
      ok = (w0 != 0.0 && w2 != 0.0);
    }
    if (ok)
      for (int d = 0; d < dim; d++) vec[d] = q2[d] / w2 - q0[d] / w0;
  }
  const double l2 = ok ? AF_VectorLength(dim, vec) : 0.0;
  if (!(l2 > 0.0)) {
    AF_Error(__FILE__, __LINE__, "AF_EvNurbUnitTangent has zero length UnitTangent");
    return -3;
  }
  for (int d = 0; d < dim; d++) T[d] = vec[d] / l2;
  return s;
}

/* ------------------------------------------------------------------------
 * Surfaces.  The net is u-major: control point (i, j) starts at element
 * (i cv_count[1] + j)(dim + is_rat).  Partials come in the order S, Su, Sv,
 * Suu, Suv, Svv, ...; partial (a, b) of total order d = a + b has index
 * d (d + 1) / 2 + b.
 * ------------------------------------------------------------------------ */

static inline int PartialIndex(int a, int b) {
  const int d = a + b;
  return d * (d + 1) / 2 + b;
}

/* Quotient rule on homogeneous surface partials of any total order: with
 * everything first divided by the weight w of S, each partial loses the
 * Leibniz terms C(a,i) C(b,j) w_ij S_(a-i)(b-j) of the lower partials, which
 * are already Euclidean when the partials are taken by rising total order.
 * Returns 0, or -1 when the weight of S is zero (nothing changed). */
int AF_EvSrfQuotientRule(int dim, int der_count, double *v) {
  const int cvdim = dim + 1;
  const double w = v[dim];
  if (w == 0.0) return -1;
  const int count = (der_count + 1) * (der_count + 2) / 2;
  const double r = 1.0 / w;
  for (int i = 0; i < count * cvdim; i++) v[i] *= r;
  for (int d = 1; d <= der_count; d++) {
    for (int a = d; a >= 0; a--) {
      const int b = d - a;
      double *out = v + (size_t)PartialIndex(a, b) * cvdim;
      for (int i = 0; i <= a; i++) {
        const double ci = AF_Binomial(i, a - i);
        for (int j = 0; j <= b; j++) {
          if (i == 0 && j == 0) continue;
          const double c = ci * AF_Binomial(j, b - j) * v[(size_t)PartialIndex(i, j) * cvdim + dim];
          if (c == 0.0) continue;
          const double *lower = v + (size_t)PartialIndex(a - i, b - j) * cvdim;
          for (int k = 0; k < dim; k++) out[k] -= c * lower[k];
        }
      }
    }
  }
  return 0;
}

/* Basis values and derivatives 0..nd of one span in rows of order values;
 * N has room for order * order doubles.  An empty span gives zeros.
 * Returns 0 or AF_OUT_OF_MEMORY (orders beyond the stack bound only). */
static int SpanBasisRows(int order, const double *knot, double t, int nd, double *N) {
  if (knot[order - 2] == knot[order - 1]) {
    memset(N, 0, (size_t)(nd + 1) * order * sizeof(double));
    return 0;
  }
  if (order <= kStackOrder) {
    SpanBasisDer(order, knot, t, nd, N);
    return 0;
  }
  int rc = AF_EvNurbBasis(order, knot, t, N);
  if (!rc && nd > 0) rc = AF_EvNurbBasisDer(order, knot, nd, N);
  return rc;
}

/* Point and first partials (der_count 0 or 1) of a 3D surface with both
 * orders fixed at compile time; CVD is 3 (polynomial) or 4 (rational).
 * Each of the order-u rows is first summed along v, then the rows along u,
 * so a bicubic point with both partials costs about 130 multiply-adds. */
template <int OU, int OV, int CVD>
static int FastSrfDer(const AF_NURB_SRF *pSrf, int su, int sv, double u, double v,
                      int der_count, double **P) {
  const double *ku = pSrf->knot[0] + su, *kv = pSrf->knot[1] + sv;
  /* First derivatives are always formed: they cost a few products and keep
   * every basis row defined. */
  const int nd = 1;
  double Nu[2 * OU], Nv[2 * OV];
  if (ku[OU - 2] == ku[OU - 1])
    for (int i = 0; i < 2 * OU; i++) Nu[i] = 0.0;
  else
    FusedBasisDer<OU, false>(OU, ku, u, nd, Nu);
  if (kv[OV - 2] == kv[OV - 1])
    for (int i = 0; i < 2 * OV; i++) Nv[i] = 0.0;
  else
    FusedBasisDer<OV, false>(OV, kv, v, nd, Nv);
  const size_t row = (size_t)pSrf->cv_count[1] * CVD;
  const double *base = pSrf->cv + (size_t)su * row + (size_t)sv * CVD;
  double H[3][CVD];
  for (int k = 0; k < CVD; k++) H[0][k] = H[1][k] = H[2][k] = 0.0;
#pragma GCC unroll 8
  for (int i = 0; i < OU; i++) {
    const double *c = base + (size_t)i * row;
    double r0[CVD], r1[CVD];
#pragma GCC unroll 4
    for (int k = 0; k < CVD; k++) {
      r0[k] = Nv[0] * c[k];
      r1[k] = Nv[OV] * c[k];
    }
#pragma GCC unroll 8
    for (int j = 1; j < OV; j++)
#pragma GCC unroll 4
      for (int k = 0; k < CVD; k++) {
        r0[k] += Nv[j] * c[j * CVD + k];
        r1[k] += Nv[OV + j] * c[j * CVD + k];
      }
#pragma GCC unroll 4
    for (int k = 0; k < CVD; k++) {
      H[0][k] += Nu[i] * r0[k];
      H[1][k] += Nu[OU + i] * r0[k];
      H[2][k] += Nu[i] * r1[k];
    }
  }
  const int count = der_count > 0 ? 3 : 1;
  if (CVD == 4) {
    const double w = H[0][3];
    if (w == 0.0) {
      for (int p = 0; p < count; p++)
        if (P[p]) memcpy(P[p], H[p], 3 * sizeof(double));
      return -1;
    }
    const double r = 1.0 / w;
    for (int k = 0; k < 3; k++) H[0][k] *= r;
    if (count > 1) {
      const double wu = H[1][3], wv = H[2][3];
      for (int k = 0; k < 3; k++) {
        H[1][k] = (H[1][k] - wu * H[0][k]) * r;
        H[2][k] = (H[2][k] - wv * H[0][k]) * r;
      }
    }
  }
  for (int p = 0; p < count; p++)
    if (P[p]) {
      P[p][0] = H[p][0];
      P[p][1] = H[p][1];
      P[p][2] = H[p][2];
    }
  return 0;
}

typedef int (*SRF_DER_FUNC)(const AF_NURB_SRF *, int, int, double, double, int, double **);

#define AF_SRF_PAIR(OU, OV) {FastSrfDer<OU, OV, 3>, FastSrfDer<OU, OV, 4>}
#define AF_SRF_ROW(OU)                                                          \
  {AF_SRF_PAIR(OU, 2), AF_SRF_PAIR(OU, 3), AF_SRF_PAIR(OU, 4), AF_SRF_PAIR(OU, 5), \
   AF_SRF_PAIR(OU, 6)}
/* Fast evaluators of 3D surfaces by [order u - 2][order v - 2][is_rat]. */
static const SRF_DER_FUNC kFastSrfDer[5][5][2] = {AF_SRF_ROW(2), AF_SRF_ROW(3), AF_SRF_ROW(4),
                                                  AF_SRF_ROW(5), AF_SRF_ROW(6)};
#undef AF_SRF_ROW
#undef AF_SRF_PAIR

/* Point and partials of total order 0..der_count on the span pair
 * (span_u, span_v); P holds (der_count+1)(der_count+2)/2 output pointers,
 * each null or room for dim doubles.  Partials above the degree of a
 * direction are zero.  Trusts its record.  Returns 0; -1 for a zero weight
 * (outputs then homogeneous); AF_OUT_OF_MEMORY only for orders above 17 or
 * huge dimensions whose scratch the heap refused. */
int AF_EvNurbSrfDer(const AF_NURB_SRF *pSrf, int span_u, int span_v, double u,
                    double v, int der_count, double **P) {
  const int ou = pSrf->order[0], ov = pSrf->order[1], dim = pSrf->dim, is_rat = pSrf->is_rat;
  if (der_count <= 1 && dim == 3 && ou >= 2 && ou <= 6 && ov >= 2 && ov <= 6)
    return kFastSrfDer[ou - 2][ov - 2][is_rat ? 1 : 0](pSrf, span_u, span_v, u, v, der_count, P);
  if (der_count < 0) der_count = 0;
  const int cvdim = dim + is_rat;
  const int ndu = der_count < ou - 1 ? der_count : ou - 1;
  const int ndv = der_count < ov - 1 ? der_count : ov - 1;
  const int count = (der_count + 1) * (der_count + 2) / 2;
  AF_ScratchArray<double, kStackOrder * kStackOrder> Nu_buf((size_t)ou * ou), Nv_buf((size_t)ov * ov);
  AF_ScratchArray<double, 512> R_buf((size_t)(ndv + 1) * ou * cvdim);
  AF_ScratchArray<double, 128> H_buf((size_t)count * cvdim);
  if (!Nu_buf.ok() || !Nv_buf.ok() || !R_buf.ok() || !H_buf.ok()) {
    AF_Error(__FILE__, __LINE__, "AF_EvNurbSrfDer: out of memory");
    return AF_OUT_OF_MEMORY;
  }
  double *Nu = Nu_buf.data(), *Nv = Nv_buf.data(), *R = R_buf.data(), *H = H_buf.data();
  int rc = SpanBasisRows(ou, pSrf->knot[0] + span_u, u, ndu, Nu);
  if (!rc) rc = SpanBasisRows(ov, pSrf->knot[1] + span_v, v, ndv, Nv);
  if (rc) return rc;

  /* R(b, i) = sum over j of Nv[b][j] cv(span_u + i, span_v + j). */
  const size_t row = (size_t)pSrf->cv_count[1] * cvdim;
  const double *base = pSrf->cv + (size_t)span_u * row + (size_t)span_v * cvdim;
  for (int b = 0; b <= ndv; b++) {
    const double *nv = Nv + (size_t)b * ov;
    for (int i = 0; i < ou; i++) {
      double *r = R + ((size_t)b * ou + i) * cvdim;
      const double *c = base + (size_t)i * row;
      for (int k = 0; k < cvdim; k++) r[k] = 0.0;
      for (int j = 0; j < ov; j++) {
        const double nj = nv[j];
        const double *cj = c + (size_t)j * cvdim;
        for (int k = 0; k < cvdim; k++) r[k] += nj * cj[k];
      }
    }
  }
  memset(H, 0, (size_t)count * cvdim * sizeof(double));
  for (int d = 0; d <= der_count; d++)
    for (int a = d; a >= 0; a--) {
      const int b = d - a;
      if (a > ndu || b > ndv) continue;
      double *h = H + (size_t)PartialIndex(a, b) * cvdim;
      const double *nu = Nu + (size_t)a * ou;
      for (int i = 0; i < ou; i++) {
        const double *r = R + ((size_t)b * ou + i) * cvdim;
        for (int k = 0; k < cvdim; k++) h[k] += nu[i] * r[k];
      }
    }
  rc = is_rat ? AF_EvSrfQuotientRule(dim, der_count, H) : 0;
  for (int p = 0; p < count; p++)
    if (P[p]) memcpy(P[p], H + (size_t)p * cvdim, (size_t)dim * sizeof(double));
  return rc;
}

/* Span of one direction: side >= 0 the span that starts at a knot equal to
 * t, side < 0 the one that ends there; the hinted span and its successor are
 * tried first, as a walk over a grid mostly stays in them. */
static inline int SrfSpan(int order, int cv_count, const double *knot, double t, int side,
                          int hint) {
  const double *dk = knot + order - 2;
  const int last_span = cv_count - order;
  if (hint >= 0 && hint <= last_span && dk[hint] < t && t < dk[hint + 1]) return hint;
  if (hint >= 0 && hint < last_span && dk[hint + 1] < t && t < dk[hint + 2]) return hint + 1;
  int s = 0;
  AF_GetKnotSpan(order, cv_count, knot, t, side, hint, &s);
  return s;
}

/* Finds the span pair for (u, v) on the quadrant's side of knot lines and
 * evaluates there.  hint (may be null) is a pair of span indices, read and
 * then updated.  Returns the result of AF_EvNurbSrfDer. */
int AF_EvNurbSrfDerSided(const AF_NURB_SRF *pSrf, int *hint, double u,
                         double v, int der_count, int quadrant, double **P) {
  const int side_u = (quadrant == 2 || quadrant == 3) ? -1 : 1;
  const int side_v = (quadrant == 3 || quadrant == 4) ? -1 : 1;
  const int su = SrfSpan(pSrf->order[0], pSrf->cv_count[0], pSrf->knot[0], u, side_u,
                         hint ? hint[0] : 0);
  const int sv = SrfSpan(pSrf->order[1], pSrf->cv_count[1], pSrf->knot[1], v, side_v,
                         hint ? hint[1] : 0);
  if (hint) {
    hint[0] = su;
    hint[1] = sv;
  }
  return AF_EvNurbSrfDer(pSrf, su, sv, u, v, der_count, P);
}

/* Ratio below which one first partial counts as degenerate beside the
 * other, so that the normal must come from second derivatives. */
static const double kDegeneratePartialRatio = AF_SQRT_EPSILON;

/* Point, first partials (Su, Sv may be null) and unit normal of a 3D
 * surface.  Where a partial vanishes (a pole, a cone apex) the quadrant is
 * turned into the domain and the normal comes from second derivatives.
 * Returns 0; -1 when the evaluation failed (N zero); -2 for a zero normal
 * with regular partials (parallel partials); -3 when the singular-point
 * normal failed. */
int AF_EvNurbSrfNormal(const AF_NURB_SRF *pSrf, int *hint, double u, double v,
                       int quadrant, double *P, double *Su, double *Sv,
                       double *N) {
  double d[6][3];
  double *out[6] = {d[0], d[1], d[2], d[3], d[4], d[5]};
  N[0] = N[1] = N[2] = 0.0;
  if (AF_EvNurbSrfDerSided(pSrf, hint, u, v, 1, quadrant, out) < 0) return -1;
  if (P) memcpy(P, d[0], sizeof d[0]);
  if (Su) memcpy(Su, d[1], sizeof d[1]);
  if (Sv) memcpy(Sv, d[2], sizeof d[2]);
  const double lu = AF_VectorLength(3, d[1]), lv = AF_VectorLength(3, d[2]);
  if (lv * kDegeneratePartialRatio < lu && lu * kDegeneratePartialRatio < lv) {
    const double a[3] = {d[1][0] / lu, d[1][1] / lu, d[1][2] / lu};
    const double b[3] = {d[2][0] / lv, d[2][1] / lv, d[2][2] / lv};
    N[0] = a[1] * b[2] - a[2] * b[1];
    N[1] = a[2] * b[0] - a[0] * b[2];
    N[2] = a[0] * b[1] - a[1] * b[0];
    const double len = AF_VectorLength(3, N);
    if (len == 0.0) return -2;
    for (int k = 0; k < 3; k++) N[k] /= len;
    return 0;
  }
  /* Turn the quadrant into the domain at its edges, u first. */
  double u0, u1, v0, v1;
  AF_GetKnotDomain(pSrf->order[0], pSrf->cv_count[0], pSrf->knot[0], &u0, &u1);
  AF_GetKnotDomain(pSrf->order[1], pSrf->cv_count[1], pSrf->knot[1], &v0, &v1);
  int q = quadrant;
  if (u <= u0)
    q = q >= 3 ? 4 : 1;
  else if (u >= u1)
    q = q >= 3 ? 3 : 2;
  if (v <= v0)
    q = (q == 2 || q == 3) ? 2 : 1;
  else if (v >= v1)
    q = (q == 2 || q == 3) ? 3 : 4;
  if (AF_EvNurbSrfDerSided(pSrf, hint, u, v, 2, q, out) < 0) return -1;
  if (AF_EvSingularNormal(q, d[1], d[2], d[3], d[4], d[5], N) < 0) {
    N[0] = N[1] = N[2] = 0.0;
    return -3;
  }
  return 0;
}
