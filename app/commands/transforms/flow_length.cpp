// flow_length.cpp: a backbone's arc-length table for Flow.  Each span is
// kept in power form; a length is the table's sum up to the span plus the
// span's own integral of the speed, by 8-point Gauss-Legendre sums halved
// until the halves agree with the whole; the inverse is a Newton iteration
// on that length inside its span, kept in a shrinking bracket.  Frames
// are carried from the rotation-minimising axis kept at each span's start.
// Nothing is allocated after the table is built (for curves of degree up
// to 4, whose frames the library carries in fixed scratch).
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "commands/flow_command.h"
#include "display/ag_object.h"
#include "display/vec_math.h"

namespace {

// 8-point Gauss-Legendre nodes and weights on [-1, 1].
constexpr double kNode[4] = {0.1834346424956498, 0.5255324099163290, 0.7966664774136267,
                             0.9602898564975363};
constexpr double kWeight[4] = {0.3626837833783620, 0.3137066458778873, 0.2223810344533745,
                               0.1012285362903763};
// Halvings of one interval before its sum is taken as it stands.
constexpr int kMaxDepth = 24;
// Newton steps of the inverse before the bracket's middle is taken.
constexpr int kMaxNewton = 60;

const double *SpanPoly(const FlowLengthTable *t, int32_t i) {
  return t->poly + (size_t)i * (size_t)t->order * (size_t)(t->dim + t->is_rat);
}

// |dC/du| of the span in power form at u.
double Speed(const FlowLengthTable *t, const double *poly, double u) {
  double P[4], D[4];
  if (AF_EvPolynomial1Der(t->dim, t->is_rat, t->order, poly, u, P, D) != 0) return 0.0;
  double s = 0.0;
  for (int k = 0; k < t->dim; k++) s += D[k] * D[k];
  return sqrt(s);
}

double Gauss(const FlowLengthTable *t, const double *poly, double a, double b) {
  const double m = 0.5 * (a + b), h = 0.5 * (b - a);
  double sum = 0.0;
  for (int i = 0; i < 4; i++)
    sum += kWeight[i] * (Speed(t, poly, m - h * kNode[i]) + Speed(t, poly, m + h * kNode[i]));
  return sum * h;
}

double Adaptive(const FlowLengthTable *t, const double *poly, double a, double b, double whole,
                double tol, int depth) {
  const double m = 0.5 * (a + b);
  const double left = Gauss(t, poly, a, m), right = Gauss(t, poly, m, b);
  if (depth >= kMaxDepth || fabs(left + right - whole) <= tol) return left + right;
  return Adaptive(t, poly, a, m, left, 0.5 * tol, depth + 1) +
         Adaptive(t, poly, m, b, right, 0.5 * tol, depth + 1);
}

// The length of span i over its local [0, u] (u in [0, 1]).
double SpanLength(const FlowLengthTable *t, int32_t i, double u, double tol) {
  if (u <= 0.0) return 0.0;
  const double *poly = SpanPoly(t, i);
  return Adaptive(t, poly, 0.0, u, Gauss(t, poly, 0.0, u), tol, 0);
}

double Tolerance(const FlowLengthTable *t) {
  const FlowLengthSpan &last = t->spans[t->count - 1];
  return FLOW_LENGTH_TOL * (last.s0 + last.length);
}

}  // namespace

// The span holding t, by bisection on the spans' starts.
static int32_t SpanOfParameter(const FlowLengthTable *t, double u) {
  int32_t lo = 0, hi = t->count - 1;
  while (lo < hi) {
    const int32_t mid = (lo + hi + 1) / 2;
    if (t->spans[mid].t0 <= u) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

void FreeFlowLengthTable(FlowLengthTable *table) {
  free(table->spans);
  free(table->poly);
  memset(table, 0, sizeof *table);
}

int32_t BuildFlowLengthTable(const AF_NURB *nurb, FlowLengthTable *table) {
  FreeFlowLengthTable(table);
  if (!nurb || !nurb->cv || !nurb->knot || nurb->order < 2 || nurb->cv_count < nurb->order ||
      nurb->dim < 1 || nurb->dim > 3)
    return 0;
  const int32_t order = nurb->order, cvdim = nurb->dim + nurb->is_rat;
  const int32_t spans = nurb->cv_count - order + 1;
  table->spans = (FlowLengthSpan *)calloc((size_t)spans, sizeof(FlowLengthSpan));
  table->poly = (double *)malloc((size_t)spans * (size_t)order * (size_t)cvdim * sizeof(double));
  if (!table->spans || !table->poly) {
    FreeFlowLengthTable(table);
    return 0;
  }
  table->dim = nurb->dim;
  table->is_rat = nurb->is_rat;
  table->order = order;
  const double *knot = nurb->knot;
  double s = 0.0;
  for (int32_t i = 0; i < spans; i++) {
    const double k0 = knot[i + order - 2], k1 = knot[i + order - 1];
    if (!(k0 < k1)) continue;
    const int32_t n = table->count;
    double *poly = table->poly + (size_t)n * (size_t)order * (size_t)cvdim;
    memcpy(poly, nurb->cv + (size_t)i * cvdim, (size_t)order * cvdim * sizeof(double));
    if (AF_ConvertSpanToBezier(cvdim, order, poly, knot + i, k0, k1) != 0) continue;
    AF_BezierToPolynomial(cvdim, order, poly);
    FlowLengthSpan &span = table->spans[n];
    span.t0 = k0;
    span.t1 = k1;
    span.s0 = s;
    table->count = n + 1;
    // Each span to a hundredth of the map's tolerance of its own length,
    // so that the sum holds the tolerance of the whole.
    const double rough = Gauss(table, poly, 0.0, 1.0);
    span.length = Adaptive(table, poly, 0.0, 1.0, rough, 0.01 * FLOW_LENGTH_TOL * rough, 0);
    s += span.length;
  }
  if (table->count == 0 || nurb->dim != 3) {
    FreeFlowLengthTable(table);
    return 0;
  }
  table->curve = nurb;
  // The frames' axes at the span starts, carried in one pass from the
  // domain start's axis.
  const double t0 = table->spans[0].t0;
  double p[3], tan[3], x[3], y[3];
  int ok = AF_EvNurbUnitTangent(nurb, 0, t0, 1, p, tan) >= 0;
  double *ts = ok ? (double *)malloc((size_t)table->count * sizeof(double)) : NULL;
  AF_FRAME *frames = ts ? (AF_FRAME *)malloc((size_t)table->count * sizeof(AF_FRAME)) : NULL;
  if (frames) {
    NormalToAxes(tan, x, y);
    for (int32_t i = 0; i < table->count; i++) ts[i] = table->spans[i].t0;
    ok = AF_Get1RailFrames(x, nurb, table->count, ts, frames) >= 0;
    for (int32_t i = 0; ok && i < table->count; i++)
      memcpy(table->spans[i].axis, i == 0 ? x : frames[i].X, sizeof x);
  }
  ok = ok && frames;
  free(ts);
  free(frames);
  if (!ok) {
    FreeFlowLengthTable(table);
    return 0;
  }
  return 1;
}

int32_t FlowFrameAt(const FlowLengthTable *table, double t, double frame[4][3]) {
  if (!table || table->count == 0) return 0;
  const FlowLengthSpan &span = table->spans[SpanOfParameter(table, t)];
  const FlowLengthSpan &first = table->spans[0];
  AF_FRAME f[2];
  if (fabs(t - first.t0) < NURBS_FRAME_START_GAP) {
    double y[3];
    if (AF_EvNurbUnitTangent(table->curve, 0, first.t0, 1, f[1].P, f[1].T) < 0) return 0;
    NormalToAxes(f[1].T, f[1].X, y);
    memcpy(f[1].Y, y, sizeof y);
  } else {
    // The carry needs a rising pair; at the span's start the frame is the
    // start frame itself.
    const double ts[2] = {span.t0, t};
    const int n = t > span.t0 ? 2 : 1;
    if (AF_Get1RailFrames(span.axis, table->curve, n, ts, f) < 0) return 0;
    if (n == 1) f[1] = f[0];
  }
  memcpy(frame[0], f[1].P, sizeof f[1].P);
  memcpy(frame[1], f[1].T, sizeof f[1].T);
  memcpy(frame[2], f[1].X, sizeof f[1].X);
  memcpy(frame[3], f[1].Y, sizeof f[1].Y);
  return 1;
}

double FlowLengthTo(const FlowLengthTable *table, double t) {
  if (!table || table->count == 0) return 0.0;
  const int32_t i = SpanOfParameter(table, t);
  const FlowLengthSpan &span = table->spans[i];
  if (t <= span.t0) return span.s0;
  if (t >= span.t1) return span.s0 + span.length;
  const double u = (t - span.t0) / (span.t1 - span.t0);
  return span.s0 + SpanLength(table, i, u, Tolerance(table));
}

int32_t FlowParameterAtLength(const FlowLengthTable *table, double s, double *t) {
  if (!table || table->count == 0 || !t) return 0;
  int32_t lo = 0, hi = table->count - 1;
  while (lo < hi) {
    const int32_t mid = (lo + hi + 1) / 2;
    if (table->spans[mid].s0 <= s) lo = mid;
    else hi = mid - 1;
  }
  const FlowLengthSpan &span = table->spans[lo];
  const double want = s - span.s0;
  if (want <= 0.0) {
    *t = span.t0;
    return 1;
  }
  if (want >= span.length) {
    *t = span.t1;
    return 1;
  }
  // Newton on the span's local parameter from the chord guess; a step
  // leaving the bracket is replaced by the bracket's middle.  The length
  // at each iterate is the last one's plus the integral between them.
  const double tol = Tolerance(table);
  const double *poly = SpanPoly(table, lo);
  double a = 0.0, b = 1.0;
  double u = want / span.length, at = SpanLength(table, lo, u, tol);
  for (int it = 0; it < kMaxNewton; it++) {
    const double g = at - want;
    if (fabs(g) <= tol) break;
    if (g > 0.0) b = u;
    else a = u;
    const double v = Speed(table, poly, u);
    double next = v > 0.0 ? u - g / v : 0.5 * (a + b);
    if (!(next > a && next < b)) next = 0.5 * (a + b);
    const double step = next < u ? -Adaptive(table, poly, next, u, Gauss(table, poly, next, u), tol, 0)
                                 : Adaptive(table, poly, u, next, Gauss(table, poly, u, next), tol, 0);
    at += step;
    u = next;
    if (b - a <= 1e-15) break;
  }
  *t = span.t0 + u * (span.t1 - span.t0);
  return 1;
}
