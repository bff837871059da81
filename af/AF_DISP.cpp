/* AF_DISP.cpp: walks over the spans of a curve as Bezier pieces (the
 * homogeneous four-coordinate form for display, and AF_BEZIER records over
 * a range, split until monotone) and the adaptive polyline output that
 * rests on them.  The polyline runs in one stack array and allocates nothing. */
#include <math.h>
#include <string.h>

#include "core_internal.h"

/* Orders whose display piece stays on the stack. */
static const int kDisplayStackOrder = 25;
/* Bezier vertex doubles of a visit kept on the stack. */
static const int kVisitStackDoubles = 128;

/* ------------------------------------------------------------------------
 * Span walks
 * ------------------------------------------------------------------------ */

/* Rewrites the order Bezier vertices (cvdim doubles each, packed) of one
 * span on [t0, t1] as homogeneous points (x, y, z, w) in the same array.
 * Missing coordinates are 0, a polynomial curve gets weight 1, a curve of
 * dim 1 becomes its graph (parameter, value) and a curve of more than three
 * coordinates is shown by its first three. */
static void ExpandToDisplayForm(int dim, int is_rat, int order, double t0, double t1,
                                double *piece) {
  const int cvdim = dim + is_rat;
  const int shown = dim < 3 ? dim : 3;
  double point[4];
  /* Growing vertices are moved from the last, shrinking ones from the first,
   * so that no vertex is overwritten before it is read. */
  const bool grows = cvdim <= 4;
  for (int step = 0; step < order; step++) {
    const int i = grows ? order - 1 - step : step;
    const double *src = piece + (size_t)i * cvdim;
    const double w = is_rat ? src[dim] : 1.0;
    point[0] = point[1] = point[2] = 0.0;
    point[3] = w;
    if (dim == 1) {
      const double u = (i == order - 1) ? t1 : t0 + (t1 - t0) * i / (order - 1);
      point[0] = u * w;
      point[1] = src[0];
    } else {
      for (int d = 0; d < shown; d++) point[d] = src[d];
    }
    memcpy(piece + (size_t)i * 4, point, sizeof point);
  }
}

/* Calls callback(user, flags, t0, t1, order, piece) for each non-empty
 * span in order with its homogeneous Bezier piece; flags carry
 * AF_SPAN_FIRST and AF_SPAN_LAST.  Returns 0, the first nonzero callback
 * result, -1 when a span cannot be converted, AF_ILLEGAL_INPUT or
 * AF_OUT_OF_MEMORY (orders above 25 or more than three coordinates use the
 * heap). */
int AF_ForEachHomogeneousBezierSpan(const AF_NURB *pNurb, void *user,
                                    AF_HOMOGENEOUS_SPAN_CALLBACK callback) {
  AF_CHECK_NURB(pNurb);
  AF_CHECK(callback != NULL);
  const int order = pNurb->order, cv_count = pNurb->cv_count;
  const int cvdim = pNurb->dim + pNurb->is_rat;
  const int slot = cvdim > 4 ? cvdim : 4;
  AF_ScratchArray<double, 4 * kDisplayStackOrder> work((size_t)order * slot);
  if (!work.ok()) {
    AF_REPORT_NO_MEMORY(work);
    return AF_OUT_OF_MEMORY;
  }
  double *piece = work.data();
  const double *knot = pNurb->knot;
  const double end = knot[cv_count - 1];
  int flags = AF_SPAN_FIRST;
  for (int s = 0; s <= cv_count - order; s++) {
    const double a = knot[s + order - 2], b = knot[s + order - 1];
    if (!(b > a)) continue;
    memcpy(piece, pNurb->cv + (size_t)s * cvdim, (size_t)order * cvdim * sizeof(double));
    if (AF_ConvertSpanToBezier(cvdim, order, piece, knot + s, a, b) != 0) return -1;
    ExpandToDisplayForm(pNurb->dim, pNurb->is_rat, order, a, b, piece);
    if (b >= end) flags |= AF_SPAN_LAST;
    const int rc = callback(user, flags, a, b, order, piece);
    if (rc) return rc;
    flags = 0;
  }
  return 0;
}

/* Splits a Bezier piece on [a, b] at its middle until each part runs
 * monotonically along its chord, or the depth passes the order, and hands
 * each part to the callback.  Returns 0, the first nonzero callback
 * result, -1 when a split fails, or AF_OUT_OF_MEMORY when the halves of a
 * large piece find no heap. */
int AF_SplitBezierUntilMonotone(int depth, const AF_BEZIER *pBezier, double a,
                                double b, const AF_NURB *pNurb, void *user,
                                AF_BEZIER_SPAN_CALLBACK callback) {
  if (depth > pBezier->order) return callback(user, pNurb, a, b, pBezier);
  const int cvdim = pBezier->dim + pBezier->is_rat, order = pBezier->order;
  const size_t n = (size_t)order * cvdim;
  AF_ScratchArray<double, kVisitStackDoubles> halves(2 * n);
  if (!halves.ok()) {
    AF_REPORT_NO_MEMORY(halves);
    return AF_OUT_OF_MEMORY;
  }
  AF_BEZIER left = *pBezier, right = *pBezier;
  left.cv = halves.data();
  right.cv = halves.data() + n;
  if (AF_SplitBezierCvs(cvdim, order, pBezier->cv, 0.5, left.cv, right.cv) != 0) return -1;
  const double m = 0.5 * (a + b);
  const AF_BEZIER *part[2] = {&left, &right};
  const double lo[2] = {a, m}, hi[2] = {m, b};
  for (int h = 0; h < 2; h++) {
    const int rc = AF_IsBezierMonotoneAlongChord(part[h]) != 0
                       ? callback(user, pNurb, lo[h], hi[h], part[h])
                       : AF_SplitBezierUntilMonotone(depth + 1, part[h], lo[h], hi[h], pNurb,
                                                     user, callback);
    if (rc) return rc;
  }
  return 0;
}

/* Calls callback(user, pNurb, a, b, pBezier) for each span overlapping
 * (t0, t1), [a, b] being the overlap and pBezier the curve on it; with
 * monotone set, pieces not monotone along their chord are split first.
 * Returns 0, the first nonzero callback result, -1 when a span cannot be
 * converted or split, AF_ILLEGAL_INPUT or AF_OUT_OF_MEMORY. */
int AF_VisitNurbBezierSpans(const AF_NURB *pNurb, double t0, double t1,
                            int monotone, void *user,
                            AF_BEZIER_SPAN_CALLBACK callback) {
  AF_CHECK_NURB(pNurb);
  AF_CHECK(callback != NULL);
  const int order = pNurb->order, cv_count = pNurb->cv_count;
  const int cvdim = pNurb->dim + pNurb->is_rat;
  AF_ScratchArray<double, kVisitStackDoubles> work((size_t)order * cvdim);
  if (!work.ok()) {
    AF_REPORT_NO_MEMORY(work);
    return AF_OUT_OF_MEMORY;
  }
  AF_BEZIER bez = {pNurb->dim, pNurb->is_rat, order, work.data()};
  const double *knot = pNurb->knot;
  int s = 0;
  AF_GetKnotSpan(order, cv_count, knot, t0, 1, 0, &s);
  for (; s <= cv_count - order && knot[s + order - 2] < t1; s++) {
    const double k0 = knot[s + order - 2], k1 = knot[s + order - 1];
    if (!(k1 > k0) || !(k1 > t0)) continue;
    const double a = t0 > k0 ? t0 : k0, b = t1 < k1 ? t1 : k1;
    if (!(a < b)) continue;
    memcpy(bez.cv, pNurb->cv + (size_t)s * cvdim, (size_t)order * cvdim * sizeof(double));
    if (AF_ConvertSpanToBezier(cvdim, order, bez.cv, knot + s, a, b) != 0) return -1;
    const int rc = (monotone && AF_IsBezierMonotoneAlongChord(&bez) == 0)
                       ? AF_SplitBezierUntilMonotone(0, &bez, a, b, pNurb, user, callback)
                       : callback(user, pNurb, a, b, &bez);
    if (rc) return rc;
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Adaptive polylines
 * ------------------------------------------------------------------------ */

static bool IsZeroPoint(const double *p) {
  return p[0] == 0.0 && p[1] == 0.0 && p[2] == 0.0 && p[3] == 0.0;
}

/* Hands the Euclidean form of a homogeneous work point to the segment
 * callback; points at or beyond infinity (weight not positive) are skipped. */
static int EmitPoint(AF_TESS_CONTEXT *c, double t, const double *h) {
  if (!(h[3] > 0.0) || !c->segment) return 0;
  double P[3] = {h[0], h[1], h[2]};
  if (h[3] != 1.0)
    for (int d = 0; d < 3; d++) P[d] /= h[3];
  return c->segment(c->user, t, P);
}

enum SpanDecision { kSplit, kOneSegment, kTwoSegments };

/* The tolerance tests on a subdivided piece whose start, middle and end
 * are S, M, E (homogeneous, weights positive). */
static enum SpanDecision JudgePiece(const AF_TESS_CONTEXT *c, int order, int depth,
                                    const double (*W)[4], int dst) {
  const double *Sh = W[dst], *Mh = W[dst + order - 1], *Eh = W[dst + 2 * order - 2];
  double S[3], M[3], E[3], V[3], D[3];
  for (int d = 0; d < 3; d++) {
    S[d] = Sh[d] / Sh[3];
    M[d] = Mh[d] / Mh[3];
    E[d] = Eh[d] / Eh[3];
    V[d] = E[d] - S[d];
    D[d] = M[d] - 0.5 * (S[d] + E[d]);
  }
  const double L2 = V[0] * V[0] + V[1] * V[1] + V[2] * V[2];
  /* A piece whose ends meet (a loop) is never short: it is split. */
  if (L2 > 0.0 && L2 <= c->short_chord2) return kOneSegment;
  if (!(L2 > 0.0) || L2 > c->long_chord2) return kSplit;
  const double p = D[0] * V[0] + D[1] * V[1] + D[2] * V[2];
  if (fabs(p) > 0.25 * L2) return kSplit;
  const double h2 = D[0] * D[0] + D[1] * D[1] + D[2] * D[2] - p * p / L2;
  const double dev2 = c->deviation2, rel2 = c->relative_deviation2 * L2;
  if (h2 > dev2 || h2 > rel2) return kSplit;
  const enum SpanDecision d = (4.0 * h2 <= dev2 && 4.0 * h2 <= rel2) ? kOneSegment : kTwoSegments;
  if (depth > 0) return d;
  /* The whole span stands as one segment only when its control polygon,
   * and so the curve, stays near the chord and runs along it. */
  if (d == kTwoSegments) return kSplit;
  double prev = 0.0;
  for (int i = dst + 1; i <= dst + 2 * order - 3; i++) {
    const double *Qh = W[i];
    if (!(Qh[3] > 0.0)) return kSplit;
    double QS[3];
    for (int k = 0; k < 3; k++) QS[k] = Qh[k] / Qh[3] - S[k];
    const double q = QS[0] * V[0] + QS[1] * V[1] + QS[2] * V[2];
    if (q < prev || q > L2) return kSplit;
    const double off2 = QS[0] * QS[0] + QS[1] * QS[1] + QS[2] * QS[2] - q * q / L2;
    if (off2 > dev2 || off2 > rel2) return kSplit;
    prev = q;
  }
  return kOneSegment;
}

/* One step of the recursive midpoint subdivision: the piece of order
 * points at work slot src is split into halves at slots dst .. dst+2n-2,
 * judged, and either drawn (one or two segments) or split further.
 * Returns 0 or the first nonzero callback result. */
int AF_SubdivideDisplaySpan(double t0, double t1, AF_TESS_CONTEXT *context,
                            int order, int depth, int src, int dst) {
  AF_TESS_CONTEXT *c = context;
  double (*W)[4] = c->work;
  const int n = order;
  for (int j = n - 1; j >= 0; j--) memcpy(W[dst + 2 * j], W[src + j], sizeof W[0]);
  for (int k = 1; k < n; k++)
    for (int i = dst + k; i <= dst + 2 * n - 2 - k; i += 2)
      for (int d = 0; d < 4; d++) W[i][d] = 0.5 * (W[i - 1][d] + W[i + 1][d]);

  enum SpanDecision decision;
  if (depth >= 1 && depth < 30 && (1 << depth) < n - 1)
    decision = kSplit;
  else if (!(W[dst][3] > 0.0 && W[dst + n - 1][3] > 0.0 && W[dst + 2 * n - 2][3] > 0.0))
    decision = kSplit;
  else
    decision = JudgePiece(c, n, depth, W, dst);
  if (decision == kSplit && (dst + 2 * n - 1 + 2 * n > c->capacity || depth >= c->max_depth))
    decision = kTwoSegments;

  const double m = 0.5 * (t0 + t1);
  if (decision == kSplit) {
    const int rc = AF_SubdivideDisplaySpan(t0, m, c, n, depth + 1, dst, dst + 2 * n - 1);
    if (rc) return rc;
    return AF_SubdivideDisplaySpan(m, t1, c, n, depth + 1, dst + n - 1, dst + 2 * n - 1);
  }
  if (decision == kTwoSegments) {
    const int rc = EmitPoint(c, m, W[dst + n - 1]);
    if (rc) return rc;
  }
  return EmitPoint(c, t1, W[dst + 2 * n - 2]);
}

/* Span callback of the polyline: strips common factors t and 1 - t that
 * make an end point vanish, orients the weights and starts the
 * subdivision.  Returns 0, a nonzero callback result, or -1 when the span
 * cannot be handled (order below 2 or too large for the work array, no
 * context, an end at infinity). */
int AF_TessellateSpan(void *context, int flags, double t0, double t1,
                      int order, const double *piece) {
  (void)flags;
  AF_TESS_CONTEXT *c = static_cast<AF_TESS_CONTEXT *>(context);
  int n = order;
  if (n < 2 || !c) return -1;
  if (c->capacity < 3 * n) return -1;
  double (*W)[4] = c->work;
  memcpy(W, piece, (size_t)n * sizeof W[0]);
  while (IsZeroPoint(W[0]) && n > 1) {
    for (int i = 1; i < n; i++)
      for (int d = 0; d < 4; d++) W[i - 1][d] = W[i][d] * ((double)n / i);
    n--;
  }
  while (IsZeroPoint(W[n - 1]) && n > 1) {
    for (int i = 0; i <= n - 2; i++)
      for (int d = 0; d < 4; d++) W[i][d] *= (double)(n - 1) / (n - 1 - i);
    n--;
  }
  if (n < 2) return -1;
  if (W[0][3] <= 0.0 && W[n - 1][3] <= 0.0)
    for (int i = 0; i < n; i++)
      for (int d = 0; d < 4; d++) W[i][d] = -W[i][d];
  if (W[0][3] <= 0.0 || W[n - 1][3] <= 0.0) return -1;
  if (n == 2) return EmitPoint(c, t1, W[1]);
  return AF_SubdivideDisplaySpan(t0, t1, c, n, 0, 0, n);
}

/* Turns the curve into line segments within the given tolerances (lengths;
 * kept squared) and hands them out: start(user, t, point) once with the
 * start point in the curve's own coordinates, segment(user, t, point) with
 * the end of every segment (three coordinates), end(user) at the end.  A
 * null callback is skipped.  Returns 0, a callback's nonzero result, -1
 * when the start cannot be evaluated or a span cannot be handled,
 * AF_ILLEGAL_INPUT (invalid record, more than 1024 coordinates) or
 * AF_OUT_OF_MEMORY (orders above 25). */
int AF_TessellateNurb(const AF_NURB *pNurb, double short_chord,
                      double long_chord, double deviation,
                      double relative_deviation, int max_depth, void *user,
                      AF_TESS_POINT_CALLBACK start,
                      AF_TESS_POINT_CALLBACK segment,
                      AF_TESS_END_CALLBACK end) {
  const AF_NURB *nurb = pNurb;
  AF_CHECK_NURB(nurb);
  AF_CHECK(!(nurb->dim > 256*4));
  AF_TESS_CONTEXT c;
  c.short_chord2 = short_chord * short_chord;
  c.long_chord2 = long_chord * long_chord;
  c.deviation2 = deviation * deviation;
  c.relative_deviation2 = relative_deviation * relative_deviation;
  c.max_depth = max_depth;
  c.capacity = AF_TESS_CAPACITY;
  c.user = user;
  c.start = start;
  c.segment = segment;
  c.end = end;
  c.work[0][1] = c.work[0][2] = 0.0;
  double *P = &c.work[0][0];
  if (AF_EvNurbStart(nurb, P) != 0) return -1;
  int rc = start ? start(user, nurb->knot[nurb->order - 2], P) : 0;
  if (rc) return rc;
  rc = AF_ForEachHomogeneousBezierSpan(nurb, &c, AF_TessellateSpan);
  if (rc) return rc;
  return end ? end(user) : 0;
}
