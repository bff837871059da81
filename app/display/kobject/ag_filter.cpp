// ag_filter.cpp: the conditions object picks put on kernel objects (a
// curve closed or straight, an edge naked or creased, a boundary outer, a
// face alone or closed onto itself, a shell closed, top-level objects) and
// the straight-line test they rest on.
#include <float.h>
#include <math.h>
#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kobject_internal.h"

// The condition bits, by class, are in display/ag_object.h.

// A face's planarity is judged within this distance.
static const double FILTER_PLANAR_TOL = 1e-6;

// ---- Straightness ----

static inline void FilterSub(const double a[3], const double b[3], double out[3]) {
  out[0] = a[0] - b[0], out[1] = a[1] - b[1], out[2] = a[2] - b[2];
}
static inline double FilterDot(const double a[3], const double b[3]) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
static inline void FilterCross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

struct StraightWalk {
  double e2;
  double p0[3], p1[3];
  double t;
  double d[3], dd;  // p1 - p0 and its squared length
};

// Sets the walk's direction once its ends are known.
static void StartWalk(StraightWalk *w) {
  w->dd = 0.0;
  for (int j = 0; j < 3; j++) {
    w->d[j] = w->p1[j] - w->p0[j];
    w->dd += w->d[j] * w->d[j];
  }
}

// Whether q lies on the walk's segment, as AF_PointOnSegment finds it, with
// the segment's direction and squared length worked out once: 1 on it and
// *t the parameter of its foot clamped into [0, 1], 0 off.
static int32_t OnSegment(const StraightWalk *w, const double q[3], double *t) {
  double num = 0.0;
  for (int j = 0; j < 3; j++) num += w->d[j] * (q[j] - w->p0[j]);
  // The degenerate line: the library reports it as it always has.
  if (w->dd < 1.0 && fabs(num) >= w->dd * DBL_MAX) return AF_PointOnSegment(3, w->p0, w->p1, q, w->e2, t) != 0;
  double s = num / w->dd;
  if (s < 0.0) s = 0.0;
  if (s > 1.0) s = 1.0;
  *t = s;
  if (s <= 0.0) return AF_PointsCoincide(3, q, w->p0, w->e2);
  if (s >= 1.0) return AF_PointsCoincide(3, q, w->p1, w->e2);
  double d2 = 0.0;
  for (int j = 0; j < 3; j++) {
    const double x = (1.0 - s) * w->p0[j] + s * w->p1[j] - q[j];
    d2 += x * x;
  }
  return d2 <= w->e2 ? 1 : 0;
}

// A stored control point of a spline in plain coordinates.
static inline void PlainPoint(const AG_SPLINE *bs, const double *Pw, double p[3]) {
  const double w = bs->rat == -1 ? Pw[bs->dim] : 1.0;
  for (int k = 0; k < 3; k++) p[k] = k < bs->dim ? (w != 0.0 ? Pw[k] / w : Pw[k]) : 0.0;
}

static int32_t SplinePoint(const AG_SPLINE *bs, const AG_CNODE *n, double p[3]) {
  if (!n->Pw) return 0;
  PlainPoint(bs, n->Pw, p);
  return 1;
}

// The control points straight from the spline's block, while its nodes
// still hold the points the builders laid out there (the record's stride
// says so): the m + n points at *stride doubles apart.  Null otherwise;
// the node list is walked then, with the same answers.
static inline const double *PackedPoints(const AG_SPLINE *bs, int32_t *stride) {
  const int w = bs->dim + (bs->rat ? 1 : 0);
  if (!bs->pts || bs->pts_stride != w || ((long)bs->m + (long)bs->n) * w > bs->pts_len) return nullptr;
  *stride = w;
  return bs->pts;
}

// The last control point is m - 1 nodes past the end of the domain.
static int32_t SplineEnds(const AG_SPLINE *bs, double first[3], double last[3]) {
  int32_t stride = 0;
  if (const double *pts = PackedPoints(bs, &stride)) {
    PlainPoint(bs, pts, first);
    PlainPoint(bs, pts + (long)(bs->m + bs->n - 1) * stride, last);
    return 1;
  }
  const AG_CNODE *n = bs->node0;
  if (!n || !SplinePoint(bs, n, first)) return 0;
  n = bs->noden;
  for (int32_t i = 1; n && i < bs->m; i++) n = n->next;
  return n && SplinePoint(bs, n, last);
}

// The tests below read a spline's end points first: noden is asked for at
// once, so that its walk to the last node overlaps the read of node0.  A
// spline whose nodes were made from fresh memory has them one after
// another, each just after its point, at the stride that node0 and noden
// (n strides apart) give: then the lines from node0's point to the last
// node, at most FILTER_PREFETCH_LINES of them, are asked for too.  Nodes
// made from recycled blocks lie scattered and give no such stride; a
// wrong guess costs only the fetches.
static const uintptr_t FILTER_PREFETCH_LINES = 64;
static const uintptr_t FILTER_NODE_STRIDE_MAX = 512;

// Asks for the cache line at p.  Written out: the compiler drops a
// built-in prefetch whose result it finds unused.
static inline void FetchLine(const void *p) {
#if defined(__x86_64__)
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char *>(p)));
#else
  __builtin_prefetch(p);
#endif
}

static inline void FetchLines(uintptr_t from, uintptr_t to) {
  from &= ~(uintptr_t)63;
  if (to - from > 64 * FILTER_PREFETCH_LINES) to = from + 64 * FILTER_PREFETCH_LINES;
  for (uintptr_t line = from; line < to; line += 64) FetchLine(reinterpret_cast<const void *>(line));
}

// The builders make a spline's record and its points in one allocation,
// the points right after the record: the record's lines and the first
// lines of points are asked for as soon as the spline's address is known,
// before its record says where the points are, so that they come in with
// the record instead of after it.  For any other spline the guess costs
// only the fetches.
static const uintptr_t FILTER_RECORD_LINES = 6;

static inline void PrefetchSplineRecord(const AG_SPLINE *bs) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(bs);
  FetchLines(a, a + 64 * FILTER_RECORD_LINES);
}

static inline void PrefetchSplinePoints(const AG_SPLINE *bs) {
  int32_t width = 0;
  if (const double *pts = PackedPoints(bs, &width)) {
    // Every line of the block at once, so that they come in together.
    const uintptr_t a = reinterpret_cast<uintptr_t>(pts);
    FetchLines(a, a + (uintptr_t)(bs->m + bs->n) * (uintptr_t)width * sizeof(double));
    return;
  }
  const uintptr_t a = reinterpret_cast<uintptr_t>(bs->node0), b = reinterpret_cast<uintptr_t>(bs->noden);
  if (b) FetchLine(bs->noden);
  if (!a || b <= a || bs->n <= 0 || bs->m < 1) return;
  const uintptr_t stride = (b - a) / (uintptr_t)bs->n;
  if (stride > FILTER_NODE_STRIDE_MAX || a < stride) return;
  FetchLines(a - stride, b + (uintptr_t)(bs->m - 1) * stride + sizeof(AG_CNODE));
}

// The lines of a spline's first and last control points: the straight
// test reads those first, and most curves fail it a few points in, so the
// rest is left to the walk.
static inline void PrefetchSplineEnds(const AG_SPLINE *bs) {
  int32_t width = 0;
  if (const double *pts = PackedPoints(bs, &width)) {
    FetchLine(pts);
    FetchLine(pts + (long)(bs->m + bs->n - 1) * width);
    return;
  }
  PrefetchSplinePoints(bs);
}

// Three points within tol of one line lie in a strip 2 tol wide, so a
// triangle of a spline's first three control points whose least height is
// more than FILTER_BEND_HEIGHT tolerances belongs to no straight curve:
// most curves that are not straight are told by these points, which come
// in with the spline's record, without waiting for the far end's point.
// The walk's own rounding stays far below a tolerance only while the
// coordinates stay below FILTER_BEND_REACH tolerances (a few units of
// rounding at most); a triangle farther out is left to the walk, so the
// answers are the walk's.
static const double FILTER_BEND_HEIGHT = 4.0;
static const double FILTER_BEND_REACH = 1.0 / (64.0 * DBL_EPSILON);

static int32_t BendsAtStart(const AG_SPLINE *bs, double tol) {
  int32_t stride = 0;
  const double *pts = PackedPoints(bs, &stride);
  if (!pts || (long)bs->m + (long)bs->n < 3) return 0;
  double p[3][3];
  double reach = 0.0;
  for (int32_t i = 0; i < 3; i++) {
    PlainPoint(bs, pts + (long)i * stride, p[i]);
    for (int k = 0; k < 3; k++) reach = fmax(reach, fabs(p[i][k]));
  }
  if (!(reach <= FILTER_BEND_REACH * tol)) return 0;
  double a[3], b[3], c[3], x[3];
  FilterSub(p[1], p[0], a);
  FilterSub(p[2], p[0], b);
  FilterSub(p[2], p[1], c);
  const double longest = fmax(FilterDot(a, a), fmax(FilterDot(b, b), FilterDot(c, c)));
  // The least height is twice the area over the longest side.
  FilterCross(a, b, x);
  const double h = FILTER_BEND_HEIGHT * tol;
  return FilterDot(x, x) > h * h * longest ? 1 : 0;
}

static int32_t SplineOnSegment(const AG_SPLINE *bs, StraightWalk *w) {
  int32_t stride = 0;
  if (const double *pts = PackedPoints(bs, &stride)) {
    const int32_t count = bs->m + bs->n;
    for (int32_t i = 0; i < count; i++) {
      double p[3], t = 0.0;
      PlainPoint(bs, pts + (long)i * stride, p);
      if (!OnSegment(w, p, &t)) return 0;
      if (t < w->t - DBL_EPSILON) return 0;
      w->t = t;
    }
    return 1;
  }
  const AG_CNODE *n = bs->node0;
  for (int32_t i = 0; n && i < bs->m + bs->n; i++, n = n->next) {
    double p[3], t = 0.0;
    if (!SplinePoint(bs, n, p)) return 0;
    if (!OnSegment(w, p, &t)) return 0;
    if (t < w->t - DBL_EPSILON) return 0;
    w->t = t;
  }
  return 1;
}

int32_t IsAGObjectStraight(AG_OB *ob, double tol) {
  if (tol < AG_DISTANCE_TOL) tol = AG_DISTANCE_TOL;
  StraightWalk w = {tol * tol, {0, 0, 0}, {0, 0, 0}, 0.0, {0, 0, 0}, 0.0};
  if (ag_type(ob) == AG_ID_TEDGE) ob = ag_te_edge((AG_TEDGE *)ob);
  if (ag_type(ob) == AG_ID_SPLINE) {
    AG_SPLINE *bs = (AG_SPLINE *)ob;
    PrefetchSplineEnds(bs);
    if (BendsAtStart(bs, tol)) return 0;
    if (!SplineEnds(bs, w.p0, w.p1)) return 0;
    // Ends that meet make no line.
    if (AF_PointsCoincide(3, w.p0, w.p1, w.e2)) return 0;
    // A lone line of one span is straight; the pieces of a curve are
    // checked point by point, so that one doubling back fails.
    if (bs->m == 1 && bs->n == 1) return 1;
    StartWalk(&w);
    return SplineOnSegment(bs, &w);
  }
  if (ag_type(ob) != AG_ID_CURVE) return 0;
  AG_CURVE *c = (AG_CURVE *)ob;
  if (!c->bs0) return 0;
  PrefetchSplineEnds(c->bs0);
  if (c->bs0->prev != c->bs0) PrefetchSplineEnds(c->bs0->prev);
  if (BendsAtStart(c->bs0, tol)) return 0;
  double unused[3];
  if (!SplineEnds(c->bs0, w.p0, unused) || !SplineEnds(c->bs0->prev, unused, w.p1)) return 0;
  if (AF_PointsCoincide(3, w.p0, w.p1, w.e2)) return 0;
  StartWalk(&w);
  AG_SPLINE *bs = c->bs0;
  for (int32_t i = 0; bs && i < c->nbs; i++, bs = bs->next) {
    if (i + 1 < c->nbs && bs->next) PrefetchSplinePoints(bs->next);
    if (!SplineOnSegment(bs, &w)) return 0;
  }
  return 1;
}

// ---- Planarity of a curve's control points ----

// Calls visit on every control point of the curve's pieces in order (a
// piece's first point, which repeats its predecessor's last, is skipped)
// until it answers 0.  Returns 1 when every point was read and visited.
template <typename Visit>
static int32_t EachControlPoint(const AG_CURVE *c, Visit visit) {
  const AG_SPLINE *bs = c->bs0;
  for (int32_t i = 0; bs && i < c->nbs; i++, bs = bs->next) {
    int32_t stride = 0;
    if (const double *pts = PackedPoints(bs, &stride)) {
      for (int32_t k = i > 0 ? 1 : 0; k < bs->m + bs->n; k++) {
        double p[3];
        PlainPoint(bs, pts + (long)k * stride, p);
        if (!visit(p)) return 0;
      }
      continue;
    }
    const AG_CNODE *n = bs->node0;
    for (int32_t k = 0; n && k < bs->m + bs->n; k++, n = n->next) {
      if (i > 0 && k == 0) continue;
      double p[3];
      if (!SplinePoint(bs, n, p) || !visit(p)) return 0;
    }
  }
  return 1;
}

// The control points the planarity test keeps on the stack; a curve with
// more is walked again for each pass.
static const int32_t FILTER_PLANE_POINTS = 128;

// The points the plane passes read: count points stride doubles apart
// from base (a spline's own block, or the copies kept on the stack), or
// with count < 0 the curve walked again for each pass.
struct FilterPlanePoints {
  const AG_CURVE *curve;
  const double *base;
  int32_t stride;
  int32_t count;
  const double *At(int32_t i) const { return base + (long)i * stride; }
  template <typename Visit>
  int32_t Each(Visit visit) const {
    if (count < 0) return EachControlPoint(curve, visit);
    for (int32_t i = 0; i < count; i++)
      if (!visit(At(i))) return 0;
    return 1;
  }
};

// Nodes of one spline are made one after another, so they usually lie at a
// steady distance in memory: the node and point that many steps ahead are
// asked for early (a guess; a wrong one costs only the fetch).
static const intptr_t FILTER_READ_AHEAD = 6;

static inline void ReadAhead(const void *at, intptr_t stride) {
  __builtin_prefetch(reinterpret_cast<const void *>(reinterpret_cast<uintptr_t>(at) +
                                                    (uintptr_t)(stride * FILTER_READ_AHEAD)));
}

// Keeps the larger of *best and e with its index, without a branch: the
// distances of a curve's points rise and fall with its shape, which no
// branch predictor follows.
static inline void KeepFarther(double e, int32_t i, double *best, int32_t *bestAt) {
  const bool further = e > *best;
  *best = further ? e : *best;
  *bestAt = further ? i : *bestAt;
}

// The curve's control points in order into out, as EachControlPoint
// visits them, and on the way the point farthest from the first: its index
// and squared distance (-1 with none).  Returns their count; -1 when there
// are more than cap; 0 when a node has no point (or there are none).
static int32_t GatherControlPoints(const AG_CURVE *c, double (*out)[3], int32_t cap, int32_t *farthest,
                                   double *far) {
  int32_t count = 0, bestAt = 0;
  double best = -1.0;
  *farthest = 0;
  *far = -1.0;
  const AG_SPLINE *bs = c->bs0;
  for (int32_t i = 0; bs && i < c->nbs; i++, bs = bs->next) {
    if (i + 1 < c->nbs && bs->next) PrefetchSplinePoints(bs->next);
    const int32_t nodes = bs->m + bs->n;
    int32_t stride = 0;
    if (const double *pts = PackedPoints(bs, &stride)) {
      for (int32_t k = i > 0 ? 1 : 0; k < nodes; k++) {
        if (count == cap) return -1;
        double *p = out[count++];
        PlainPoint(bs, pts + (long)k * stride, p);
        const double *p0 = out[0];
        const double d0 = p[0] - p0[0], d1 = p[1] - p0[1], d2 = p[2] - p0[2];
        KeepFarther(d0 * d0 + d1 * d1 + d2 * d2, count - 1, &best, &bestAt);
      }
      continue;
    }
    const AG_CNODE *n = bs->node0;
    const bool plain = bs->dim == 3 && bs->rat != -1;
    for (int32_t k = 0; n && k < nodes; k++, n = n->next) {
      if (i > 0 && k == 0) continue;
      if (count == cap) return -1;
      if (!n->Pw) return 0;
      if (n->next) {
        const intptr_t step = reinterpret_cast<const char *>(n->next) - reinterpret_cast<const char *>(n);
        ReadAhead(n, step);
        ReadAhead(n->Pw, step);
      }
      double *p = out[count++];
      if (plain) {
        p[0] = n->Pw[0], p[1] = n->Pw[1], p[2] = n->Pw[2];
      } else {
        SplinePoint(bs, n, p);
      }
      const double *p0 = out[0];
      const double d0 = p[0] - p0[0], d1 = p[1] - p0[1], d2 = p[2] - p0[2];
      KeepFarther(d0 * d0 + d1 * d1 + d2 * d2, count - 1, &best, &bestAt);
    }
  }
  *far = best;
  *farthest = bestAt;
  return count;
}

// The three passes below run over the points two at a time where the
// processor has two-double vector arithmetic: each lane computes, with
// the same operations in the same order, what the one-point form computes
// for its point, so the answers are the same bit for bit.  The even and
// the odd points are kept apart and joined at the end into the answer a
// single run in order gives (the larger measure; of two equal ones, the
// earlier point), which also keeps one point's comparison from waiting
// for the one before it.

// The first of two lanes' farthest points, given each lane's largest
// measure and its point (-1 and the lane's first index when none).
static inline int32_t JoinLanes(const double far[2], const int32_t at[2], double *best) {
  const int odd = far[1] > far[0] || (far[1] == far[0] && at[1] < at[0]) ? 1 : 0;
  *best = far[odd];
  return at[odd];
}

#if defined(__SSE2__)

// The x, y and z coordinates of two points, one point per lane.
struct PointPair {
  __m128d x, y, z;
};

static inline PointPair LoadPair(const double *a, const double *b) {
  const __m128d pa = _mm_loadu_pd(a), pb = _mm_loadu_pd(b);
  return {_mm_unpacklo_pd(pa, pb), _mm_unpackhi_pd(pa, pb), _mm_unpacklo_pd(_mm_load_sd(a + 2), _mm_load_sd(b + 2))};
}

// KeepFarther in each lane: the measure e replaces the lane's best (and
// idx its index) only when larger, so a NaN never does.
static inline void KeepFartherPair(__m128d e, __m128d idx, __m128d *best, __m128d *at) {
  const __m128d further = _mm_cmpgt_pd(e, *best);
  *best = _mm_or_pd(_mm_and_pd(further, e), _mm_andnot_pd(further, *best));
  *at = _mm_or_pd(_mm_and_pd(further, idx), _mm_andnot_pd(further, *at));
}

// Runs the paired measure over the points, the last one of an odd count
// alone through the one-point measure, and joins the lanes.
template <typename MeasurePair, typename Measure>
static int32_t FirstFarthest(const FilterPlanePoints &pts, MeasurePair pair, Measure one, double *best) {
  __m128d far = _mm_set1_pd(-1.0), at = _mm_set_pd(1.0, 0.0), idx = _mm_set_pd(1.0, 0.0);
  const __m128d two = _mm_set1_pd(2.0);
  int32_t i = 0;
  for (; i + 1 < pts.count; i += 2) {
    KeepFartherPair(pair(LoadPair(pts.At(i), pts.At(i + 1))), idx, &far, &at);
    idx = _mm_add_pd(idx, two);
  }
  double farLanes[2], atLanes[2];
  _mm_storeu_pd(farLanes, far);
  _mm_storeu_pd(atLanes, at);
  int32_t atIndex[2] = {(int32_t)atLanes[0], (int32_t)atLanes[1]};
  if (i < pts.count) KeepFarther(one(pts.At(i)), i, &farLanes[0], &atIndex[0]);
  return JoinLanes(farLanes, atIndex, best);
}

#else

template <typename MeasurePair, typename Measure>
static int32_t FirstFarthest(const FilterPlanePoints &pts, MeasurePair, Measure one, double *best) {
  double far[2] = {-1.0, -1.0};
  int32_t at[2] = {0, 1};
  int32_t i = 0;
  for (; i + 1 < pts.count; i += 2) {
    KeepFarther(one(pts.At(i)), i, &far[0], &at[0]);
    KeepFarther(one(pts.At(i + 1)), i + 1, &far[1], &at[1]);
  }
  if (i < pts.count) KeepFarther(one(pts.At(i)), i, &far[0], &at[0]);
  return JoinLanes(far, at, best);
}

#endif

// The point of a spline's own block farthest from its first, as
// GatherControlPoints finds it, for a curve of one plain spatial spline
// whose points are read in place.
static int32_t FarthestFromFirst(const FilterPlanePoints &pts, double *far) {
  const double *p0 = pts.At(0);
  const double x0 = p0[0], y0 = p0[1], z0 = p0[2];
  const auto one = [=](const double *p) {
    const double d0 = p[0] - x0, d1 = p[1] - y0, d2 = p[2] - z0;
    return d0 * d0 + d1 * d1 + d2 * d2;
  };
#if defined(__SSE2__)
  const __m128d X0 = _mm_set1_pd(x0), Y0 = _mm_set1_pd(y0), Z0 = _mm_set1_pd(z0);
  const auto pair = [=](const PointPair &p) {
    const __m128d d0 = _mm_sub_pd(p.x, X0), d1 = _mm_sub_pd(p.y, Y0), d2 = _mm_sub_pd(p.z, Z0);
    return _mm_add_pd(_mm_add_pd(_mm_mul_pd(d0, d0), _mm_mul_pd(d1, d1)), _mm_mul_pd(d2, d2));
  };
#else
  const int pair = 0;
#endif
  return FirstFarthest(pts, pair, one, far);
}

// The point farthest from the line through p0 along axis: its index, and
// in *off its squared distance times the axis's squared length.
static int32_t FarthestFromLine(const FilterPlanePoints &pts, const double p0[3], const double axis[3],
                                double *off) {
  const double o[3] = {p0[0], p0[1], p0[2]}, a[3] = {axis[0], axis[1], axis[2]};
  const auto one = [&](const double *p) {
    double d[3], x[3];
    FilterSub(p, o, d);
    FilterCross(d, a, x);
    return FilterDot(x, x);
  };
#if defined(__SSE2__)
  const __m128d O0 = _mm_set1_pd(o[0]), O1 = _mm_set1_pd(o[1]), O2 = _mm_set1_pd(o[2]);
  const __m128d A0 = _mm_set1_pd(a[0]), A1 = _mm_set1_pd(a[1]), A2 = _mm_set1_pd(a[2]);
  const auto pair = [=](const PointPair &p) {
    const __m128d d0 = _mm_sub_pd(p.x, O0), d1 = _mm_sub_pd(p.y, O1), d2 = _mm_sub_pd(p.z, O2);
    // FilterCross(d, axis) lane by lane.
    const __m128d x0 = _mm_sub_pd(_mm_mul_pd(d1, A2), _mm_mul_pd(d2, A1));
    const __m128d x1 = _mm_sub_pd(_mm_mul_pd(d2, A0), _mm_mul_pd(d0, A2));
    const __m128d x2 = _mm_sub_pd(_mm_mul_pd(d0, A1), _mm_mul_pd(d1, A0));
    return _mm_add_pd(_mm_add_pd(_mm_mul_pd(x0, x0), _mm_mul_pd(x1, x1)), _mm_mul_pd(x2, x2));
  };
#else
  const int pair = 0;
#endif
  return FirstFarthest(pts, pair, one, off);
}

// 1 when every point lies within limit of the plane through p0 with the
// given normal (limit = tol times the normal's length).  All points are
// read, without a branch per point: nearly every candidate that gets this
// far lies in its plane.
static int32_t KeptWithinPlane(const FilterPlanePoints &pts, const double p0[3], const double normal[3],
                               double limit) {
  int32_t outside = 0, i = 0;
#if defined(__SSE2__)
  const __m128d O0 = _mm_set1_pd(p0[0]), O1 = _mm_set1_pd(p0[1]), O2 = _mm_set1_pd(p0[2]);
  const __m128d N0 = _mm_set1_pd(normal[0]), N1 = _mm_set1_pd(normal[1]), N2 = _mm_set1_pd(normal[2]);
  const __m128d L = _mm_set1_pd(limit), magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
  __m128d inside = _mm_castsi128_pd(_mm_set1_epi64x(-1));
  for (; i + 1 < pts.count; i += 2) {
    const PointPair p = LoadPair(pts.At(i), pts.At(i + 1));
    const __m128d e0 = _mm_sub_pd(p.x, O0), e1 = _mm_sub_pd(p.y, O1), e2 = _mm_sub_pd(p.z, O2);
    const __m128d dot = _mm_add_pd(_mm_add_pd(_mm_mul_pd(e0, N0), _mm_mul_pd(e1, N1)), _mm_mul_pd(e2, N2));
    inside = _mm_and_pd(inside, _mm_cmple_pd(_mm_and_pd(dot, magnitude), L));
  }
  outside = _mm_movemask_pd(inside) != 3;
#endif
  for (; i < pts.count; i++) {
    double e[3];
    FilterSub(pts.At(i), p0, e);
    outside |= !(fabs(FilterDot(e, normal)) <= limit);
  }
  return outside ? 0 : 1;
}

// The points of a curve of one spline in three plain coordinates, read
// where they are stored; count 0 for any other curve.
static FilterPlanePoints PointsInPlace(const AG_CURVE *c) {
  FilterPlanePoints pts = {c, nullptr, 0, 0};
  const AG_SPLINE *bs = c->bs0;
  if (c->nbs != 1 || !bs || bs->dim != 3 || bs->rat == -1) return pts;
  int32_t stride = 0;
  if (const double *base = PackedPoints(bs, &stride)) {
    pts.base = base;
    pts.stride = stride;
    pts.count = bs->m + bs->n;
  }
  return pts;
}

// 1 when the control points span a plane (they are not all within tol of
// one line) and every one lies within tol of it: the plane through the
// first point, the point farthest from it and the point farthest from
// the line through those two.  Nothing is allocated: the pick runs this
// for every candidate under the cursor.
static int32_t CurveSpansOnePlane(const AG_CURVE *c, double tol) {
  double kept[FILTER_PLANE_POINTS][3];
  int32_t farthest = 0;
  double far = -1.0;
  FilterPlanePoints pts = PointsInPlace(c);
  if (pts.count > 0) {
    farthest = FarthestFromFirst(pts, &far);
  } else {
    pts = {c, kept[0], 3, GatherControlPoints(c, kept, FILTER_PLANE_POINTS, &farthest, &far)};
  }
  if (pts.count == 0) return 0;
  double p0[3] = {0, 0, 0}, a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
  if (pts.count > 0) {
    memcpy(p0, pts.At(0), sizeof p0);
    memcpy(a, pts.At(farthest), sizeof a);
  } else {
    far = -1.0;
    bool first = true;
    if (!EachControlPoint(c, [&](const double p[3]) {
          if (first) memcpy(p0, p, sizeof p0), first = false;
          double d[3];
          FilterSub(p, p0, d);
          const double e = FilterDot(d, d);
          if (e > far) far = e, memcpy(a, p, sizeof a);
          return 1;
        }))
      return 0;
  }
  if (far <= tol * tol) return 0;
  double axis[3];
  FilterSub(a, p0, axis);
  double off = -1.0;
  if (pts.count > 0) {
    memcpy(b, pts.At(FarthestFromLine(pts, p0, axis, &off)), sizeof b);
  } else {
    pts.Each([&](const double p[3]) {
      double d[3], x[3];
      FilterSub(p, p0, d);
      FilterCross(d, axis, x);
      const double e = FilterDot(x, x);
      if (e > off) off = e, memcpy(b, p, sizeof b);
      return 1;
    });
  }
  // The distance from the line is |d x axis| / |axis|.
  if (off <= tol * tol * far) return 0;
  double d[3], normal[3];
  FilterSub(b, p0, d);
  FilterCross(axis, d, normal);
  const double len = sqrt(FilterDot(normal, normal));
  if (len <= 0.0) return 0;
  const double limit = tol * len;
  if (pts.count > 0) return KeptWithinPlane(pts, p0, normal, limit);
  return pts.Each([&](const double p[3]) {
    double e[3];
    FilterSub(p, p0, e);
    return fabs(FilterDot(e, normal)) <= limit ? 1 : 0;
  });
}

// ---- Conditions by class ----

static int32_t CurvePasses(uint32_t mask, AG_CURVE *c) {
  if (!c) return 0;
  if (AG_SPLINE *bs = c->bs0) {
    // Every point for the planarity test; the ends for the others.
    const bool all = (mask & FILTER_CURVE_PLANAR) != 0;
    PrefetchSplineRecord(bs);
    if (all)
      PrefetchSplinePoints(bs);
    else
      PrefetchSplineEnds(bs);
    // The closed test reads the nodes at both ends of the domain.
    if ((mask & (FILTER_CURVE_CLOSED | FILTER_CURVE_OPEN)) && bs->node0 && bs->noden) {
      FetchLine(bs->node0);
      FetchLine(bs->noden);
    }
    if (bs->prev != bs) {
      PrefetchSplineRecord(bs->prev);
      if (all)
        PrefetchSplinePoints(bs->prev);
      else
        PrefetchSplineEnds(bs->prev);
    }
  }
  if (mask & (FILTER_CURVE_CLOSED | FILTER_CURVE_OPEN)) {
    const int32_t closed = ag_crv_is_closed(c) ? 1 : 0;
    if ((mask & FILTER_CURVE_CLOSED) && !closed) return 0;
    if ((mask & FILTER_CURVE_OPEN) && closed) return 0;
  }
  if (mask & FILTER_CURVE_PLANAR) {
    // The kernel's distance tolerance, as its own planarity test takes it.
    double tol = AG_DISTANCE_TOL;
    ag_tol_dist(&tol);
    if (!CurveSpansOnePlane(c, tol) && !IsAGObjectStraight(c, AG_DISTANCE_TOL)) return 0;
  }
  if ((mask & FILTER_CURVE_STRAIGHT) && !IsAGObjectStraight(c, AG_DISTANCE_TOL)) return 0;
  return 1;
}

static int32_t TedgePasses(uint32_t mask, AG_TEDGE *te) {
  if (!te->edge && !te->twin) return 0;
  const uint32_t curveBits = (mask & FILTER_TEDGE_CURVE_BITS) >> 4;
  if (curveBits && !CurvePasses(curveBits, ag_te_edge(te))) return 0;
  if ((mask & FILTER_TEDGE_PCURVE_STRAIGHT) && !IsAGObjectStraight(te->pedge, AG_DISTANCE_TOL))
    return 0;
  if ((mask & FILTER_TEDGE_NAKED) && te->twin) return 0;
  if ((mask & FILTER_TEDGE_MATED) && !te->twin) return 0;
  if (mask & (FILTER_TEDGE_CREASE | FILTER_TEDGE_SMOOTH)) {
    if (!te->twin) return 0;
    int status = 0;
    const int g = ag_te_gcon(te, &status);
    if ((mask & FILTER_TEDGE_CREASE) && !(g < 1)) return 0;
    if ((mask & FILTER_TEDGE_SMOOTH) && !(g >= 1)) return 0;
  }
  if ((mask & FILTER_TEDGE_OWNS_CURVE) && !te->edge) return 0;
  return 1;
}

static int32_t BoundaryPasses(uint32_t mask, AG_BOUNDARY *b) {
  for (AG_TEDGE *te = b->te0; te; te = te->next) {
    if ((mask & FILTER_BND_SELF_MATED) && te->twin && te->twin->owner != b) return 0;
    if ((mask & FILTER_BND_NO_NAKED) && te->edge && !te->twin) return 0;
    if (te->next == b->te0) break;
  }
  if ((mask & FILTER_BND_OUTER) && b->btype != 0) return 0;
  if ((mask & FILTER_BND_INNER) && b->btype != 1) return 0;
  return 1;
}

// Untrimmed, one boundary, every edge mated within the face.
static int32_t FaceIsClosed(AG_FACE *f) {
  if (!ag_face_is_untrimmed(f) || !f->ob || f->ob->next != f->ob) return 0;
  for (AG_TEDGE *te = f->ob->te0; te; te = te->next) {
    if (!te->twin || !te->twin->owner || te->twin->owner->owner != f) return 0;
    if (te->next == f->ob->te0) break;
  }
  return 1;
}

static int32_t FacePasses(uint32_t mask, AG_FACE *f) {
  if ((mask & FILTER_FACE_UNTRIMMED) && !ag_face_is_untrimmed(f)) return 0;
  if (mask & FILTER_FACE_PLANAR) {
    // The test needs room for the plane it finds.
    double point[3], normal[3];
    if (ag_srf_is_planar(f->srf, FILTER_PLANAR_TOL, point, normal) != 1) return 0;
  }
  if ((mask & FILTER_FACE_IN_SHELL) && !f->owner) return 0;
  if ((mask & FILTER_FACE_ALONE) && f->owner) return 0;
  if (mask & (FILTER_FACE_NOT_CLOSED | FILTER_FACE_CLOSED)) {
    const int32_t closed = FaceIsClosed(f);
    if ((mask & FILTER_FACE_NOT_CLOSED) && closed) return 0;
    if ((mask & FILTER_FACE_CLOSED) && !closed) return 0;
  }
  return 1;
}

static int32_t ShellPasses(uint32_t mask, AG_SHELL *sh) {
  if ((mask & FILTER_SHELL_OPEN) && sh->outer != 0) return 0;
  if ((mask & FILTER_SHELL_CLOSED) && sh->outer == 0) return 0;
  if ((mask & FILTER_SHELL_ONE_FACE) && ag_ob_count(sh) != 1) return 0;
  return 1;
}

// A curve of one built spline lies at the head of its spline's
// allocation, the spline's record and its first points right behind it:
// with a curve condition asked for, those lines are asked for with the
// curve's own, before its record says where its spline is, so that they
// come in together instead of one after another.  For any other object
// the guess costs only the fetches.
static const uintptr_t FILTER_OBJECT_LINES = 8;

int32_t FilterAGObject(uint32_t mask, AG_OB *ob) {
  if (!ob) return 0;
  if (mask == 0) return 1;
  if (mask & (FILTER_CURVE_CLOSED | FILTER_CURVE_OPEN | FILTER_CURVE_PLANAR | FILTER_CURVE_STRAIGHT)) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(ob);
    FetchLines(a, a + 64 * FILTER_OBJECT_LINES);
  }
  const int type = ag_type(ob);
  if (type != AG_ID_CURVE && type != AG_ID_TEDGE && type != AG_ID_BOUNDARY && type != AG_ID_FACE &&
      type != AG_ID_SHELL)
    return 0;
  if ((mask & FILTER_TOP_LEVEL) && ag_ob_owner(ob)) return 0;
  switch (type) {
    case AG_ID_CURVE:
      return CurvePasses(mask, (AG_CURVE *)ob);
    case AG_ID_TEDGE:
      return TedgePasses(mask, (AG_TEDGE *)ob);
    case AG_ID_BOUNDARY:
      return BoundaryPasses(mask, (AG_BOUNDARY *)ob);
    case AG_ID_FACE:
      return FacePasses(mask, (AG_FACE *)ob);
    default:
      return ShellPasses(mask, (AG_SHELL *)ob);
  }
}
