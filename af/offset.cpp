/* offset.cpp: offsets of planar curves at a signed distance as chains of
 * Bezier segments: each span's control polygon is moved and refined until
 * it is within tolerance, tight parts are cut out, and the seam of a closed
 * curve is settled.  Corners, holes and crossings are in offset_join.cpp. */
#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "offset_internal.h"

/* Segment arrays grow by this many entries. */
static const int kSegmentGrowth = 128;
/* A piece is sampled at this many points per order for its curvature and
 * its tolerance, and split at most this many levels deep. */
static const int kSamplesPerOrder = 10;
static const int kMaxLevel = 10;
/* Curvature times distance above this folds the offset: 1 - 2^-26. */
static const double kFoldLimit = 1.0 - AF_SQRT_EPSILON;
/* Tangents meeting at a side point's parameter below the cosine of 2
 * degrees make a corner there. */
static const double kSideCornerCosine = 0.99939082701909576;
/* The curve's ends count as one point within this fraction of the gap
 * tolerance. */
static const double kSeamFraction = 0.1;
/* Work copies of cvs up to this many doubles stay on the stack. */
static const int kStackCvDoubles = 64;
/* Pieces up to this order and dimension 3 are sampled in power form. */
static const int kPowerOrder = 8;

/* The power form of a small piece: x, y and the weight as polynomials on
 * [0, 1], lowest power first, sampled by Horner's rule (z plays no part in
 * the offset).  The offset samples every piece some 20 times per order, so
 * this form pays for its conversion many times over. */
struct PowerPiece {
  int is_rat = 0, order = 0;
  double a[kPowerOrder][3];
  /* False when the piece is too large for the form. */
  bool Init(const AF_BEZIER *b) {
    if (b->order > kPowerOrder || b->dim > 3 || b->dim < 2) return false;
    is_rat = b->is_rat;
    order = b->order;
    const int cvdim = b->dim + is_rat;
    double flat[kPowerOrder * 3];
    for (int k = 0; k < order; k++) {
      const double *q = b->cv + (size_t)k * cvdim;
      flat[3 * k] = q[0];
      flat[3 * k + 1] = q[1];
      flat[3 * k + 2] = is_rat ? q[b->dim] : 1.0;
    }
    AF_BezierToPolynomial(3, order, flat);
    memcpy(a, flat, (size_t)order * 3 * sizeof(double));
    return true;
  }
  /* x, y of the point and of its first two derivatives at s (D2 may be
   * null); false at a zero weight. */
  bool Eval(double s, double *P, double *D1, double *D2) const {
    return is_rat ? EvalRows<3>(s, P, D1, D2) : EvalRows<2>(s, P, D1, D2);
  }
  /* The same with the number of polynomial rows (x, y and the weight of a
   * rational piece) fixed, so that the row loops unroll. */
  template <int m>
  bool EvalRows(double s, double *P, double *D1, double *D2) const {
    const int n = order - 1;
    double h[3], h1[3] = {0, 0, 0}, h2[3] = {0, 0, 0};
    for (int d = 0; d < m; d++) h[d] = a[n][d];
    if (D2) {
      for (int k = n - 1; k >= 0; k--)
        for (int d = 0; d < m; d++) {
          h2[d] = h2[d] * s + h1[d];
          h1[d] = h1[d] * s + h[d];
          h[d] = h[d] * s + a[k][d];
        }
    } else {
      for (int k = n - 1; k >= 0; k--)
        for (int d = 0; d < m; d++) {
          h1[d] = h1[d] * s + h[d];
          h[d] = h[d] * s + a[k][d];
        }
    }
    if constexpr (m == 2) {
      for (int d = 0; d < 2; d++) {
        P[d] = h[d];
        D1[d] = h1[d];
        if (D2) D2[d] = 2.0 * h2[d];
      }
      return true;
    }
    const double W = h[2], W1 = h1[2], W2 = 2.0 * h2[2];
    if (W == 0.0) return false;
    for (int d = 0; d < 2; d++) {
      P[d] = h[d] / W;
      D1[d] = (h1[d] - W1 * P[d]) / W;
      if (D2) D2[d] = (2.0 * h2[d] - 2.0 * W1 * D1[d] - W2 * P[d]) / W;
    }
    return true;
  }
};

/* ------------------------------------------------------------------------
 * The segment list
 * ------------------------------------------------------------------------ */

/* A fresh block of new_count elements holding the first old_count of old;
 * the rest is cleared.  Null when refused. */
template <typename T>
static T *GrowBlock(const T *old, int old_count, int new_count) {
  T *p = static_cast<T *>(malloc((size_t)new_count * sizeof(T)));
  if (!p) return nullptr;
  if (old_count > 0) memcpy(static_cast<void *>(p), old, (size_t)old_count * sizeof(T));
  memset(static_cast<void *>(p + old_count), 0, (size_t)(new_count - old_count) * sizeof(T));
  return p;
}

/* Fresh blocks 128 entries larger (so a refusal leaves the old ones).
 * Returns 0 or AF_OUT_OF_MEMORY (reported). */
int AF_GrowOffsetSegments(AF_OFFSET_STATE *pOS) {
  const int old = pOS->array_length;
  if (old > INT_MAX - kSegmentGrowth) {
    AF_REPORT_NO_MEMORY(pOS->BezSeg);
    return AF_OUT_OF_MEMORY;
  }
  const int n = old + kSegmentGrowth;
  AF_BEZIER *seg = GrowBlock(pOS->BezSeg, old, n);
  double(*t)[2] = GrowBlock(pOS->t, old, n);
  AF_SEGMENT_CACHE *cache = pOS->cache ? GrowBlock(pOS->cache, old, n) : nullptr;
  if (!seg || !t || (pOS->cache && !cache)) {
    free(seg);
    free(t);
    free(cache);
    AF_REPORT_NO_MEMORY(pOS->BezSeg);
    return AF_OUT_OF_MEMORY;
  }
  free(pOS->BezSeg);
  free(pOS->t);
  pOS->BezSeg = seg;
  pOS->t = t;
  if (cache) {
    free(pOS->cache);
    pOS->cache = cache;
  }
  pOS->array_length = n;
  return 0;
}

/* Appends a copy of the segment over [t0, t1].  0 or AF_OUT_OF_MEMORY. */
static int AppendSegment(AF_OFFSET_STATE *pOS, const AF_BEZIER *seg, double t0, double t1) {
  if (pOS->count >= pOS->array_length) {
    const int rc = AF_GrowOffsetSegments(pOS);
    if (rc) return rc;
  }
  AF_BEZIER copy = {seg->dim, seg->is_rat, seg->order, nullptr};
  const size_t n = (size_t)seg->order * (seg->dim + seg->is_rat);
  copy.cv = static_cast<double *>(malloc(n * sizeof(double)));
  if (!copy.cv) {
    AF_REPORT_NO_MEMORY(copy.cv);
    return AF_OUT_OF_MEMORY;
  }
  memcpy(copy.cv, seg->cv, n * sizeof(double));
  const int i = pOS->count;
  pOS->BezSeg[i] = copy;
  pOS->t[i][0] = t0;
  pOS->t[i][1] = t1;
  if (pOS->cache) AF_ClearSegmentCache(&pOS->cache[i]);
  pOS->count = i + 1;
  return 0;
}

/* Frees the segments from first on. */
static void FreeSegmentsFrom(AF_OFFSET_STATE *pOS, int first) {
  for (int i = first; i < pOS->count; i++) {
    AF_FreeVector(&pOS->BezSeg[i].cv);
    if (pOS->cache) AF_ClearSegmentCache(&pOS->cache[i]);
  }
  if (first < pOS->count) pOS->count = first;
}

static void FreePending(AF_OFFSET_STATE *pOS) {
  for (int i = 0; i < pOS->pending_count; i++) free(pOS->pending[i].cv);
  AF_FreeVector(&pOS->pending);
  AF_FreeVector(&pOS->pending_t);
  pOS->pending_count = 0;
  pOS->pending_length = 0;
}

/* Frees all the record owns and zeroes its counts; the settings stay.  A
 * null record is ignored. */
void AF_FreeOffsetState(AF_OFFSET_STATE *pOS) {
  if (!pOS) return;
  FreeSegmentsFrom(pOS, 0);
  FreePending(pOS);
  AF_FreeVector(&pOS->BezSeg);
  AF_FreeVector(&pOS->t);
  AF_FreeVector(&pOS->crossings);
  AF_FreeVector(&pOS->cache);
  pOS->count = 0;
  pOS->array_length = 0;
  pOS->bToleranceChecked = 0;
  pOS->gap_tolerance = 0.0;
  pOS->crossing_count = 0;
  pOS->crossing_length = 0;
  pOS->bPartial = 0;
}

/* Merges the pending corner pieces into the new segments in parameter
 * order: a piece at p goes after every new segment whose t1 is not above p,
 * pieces at the same p in the order queued.  0 or AF_OUT_OF_MEMORY (the
 * pieces then stay pending). */
static int MergePending(AF_OFFSET_STATE *pOS) {
  if (pOS->pending_count > INT_MAX - pOS->count) {
    AF_REPORT_NO_MEMORY(pOS->BezSeg);
    return AF_OUT_OF_MEMORY;
  }
  while (pOS->array_length < pOS->count + pOS->pending_count) {
    const int rc = AF_GrowOffsetSegments(pOS);
    if (rc) return rc;
  }
  for (int q = 0; q < pOS->pending_count; q++) {
    const double p = pOS->pending_t[q];
    int pos = pOS->first_new;
    for (int i = pOS->first_new; i < pOS->count; i++)
      if (pOS->t[i][1] <= p) pos = i + 1;
    const int tail = pOS->count - pos;
    memmove(pOS->BezSeg + pos + 1, pOS->BezSeg + pos, (size_t)tail * sizeof(AF_BEZIER));
    memmove(pOS->t + pos + 1, pOS->t + pos, (size_t)tail * sizeof(pOS->t[0]));
    if (pOS->cache) {
      memmove(static_cast<void *>(pOS->cache + pos + 1), pOS->cache + pos,
              (size_t)tail * sizeof(AF_SEGMENT_CACHE));
      AF_ClearSegmentCache(&pOS->cache[pos]);
    }
    pOS->BezSeg[pos] = pOS->pending[q];
    pOS->pending[q].cv = nullptr;
    pOS->t[pos][0] = pOS->t[pos][1] = p;
    pOS->count++;
  }
  FreePending(pOS);
  return 0;
}

/* ------------------------------------------------------------------------
 * Control polygons and pieces
 * ------------------------------------------------------------------------ */

int AF_OffsetControlPolygon(double distance, int bIsClosed, int dim,
                            int is_rat, int count, int stride, double *P) {
  AF_CHECK(!(bIsClosed && count < 3));
  AF_CHECK(!(!bIsClosed && count < 2));
  AF_CHECK(dim >= 2);
  AF_CHECK(is_rat >= 0 && is_rat <= 1);
  AF_CHECK(stride >= dim + is_rat);
  AF_CHECK(P != NULL);
  if (distance == 0.0) return 0;
  /* Unit left normals of the legs; a closed polygon has a last leg back to
   * its first point. */
  const int legs = bIsClosed ? count : count - 1;
  AF_ScratchArray<double, 2 * 32> normal(2 * (size_t)legs);
  AF_ScratchArray<double, 32> weight((size_t)count);
  if (!normal.ok() || !weight.ok()) {
    AF_REPORT_NO_MEMORY(normal);
    return AF_OUT_OF_MEMORY;
  }
  for (int i = 0; i < count; i++) {
    double *q = P + (size_t)i * stride;
    double w = is_rat ? q[dim] : 1.0;
    if (w == 0.0) w = 1.0;
    weight[i] = w;
    if (w != 1.0) {
      q[0] /= w;
      q[1] /= w;
    }
  }
  for (int i = 0; i < legs; i++) {
    const double *p = P + (size_t)i * stride, *q = P + (size_t)((i + 1) % count) * stride;
    const double dx = q[0] - p[0], dy = q[1] - p[1];
    const double len = sqrt(dx * dx + dy * dy);
    normal[2 * i] = len > 0.0 ? -dy / len : 0.0;
    normal[2 * i + 1] = len > 0.0 ? dx / len : 0.0;
  }
  for (int i = 0; i < count; i++) {
    double *q = P + (size_t)i * stride;
    const int before = i > 0 ? i - 1 : (bIsClosed ? legs - 1 : -1);
    const int after = i < legs ? i : -1;
    double mx, my;
    if (before < 0 || after < 0) {
      const int leg = before < 0 ? after : before;
      mx = distance * normal[2 * leg];
      my = distance * normal[2 * leg + 1];
    } else {
      /* The point where the two moved legs meet. */
      const double sx = normal[2 * before] + normal[2 * after];
      const double sy = normal[2 * before + 1] + normal[2 * after + 1];
      const double m2 = sx * sx + sy * sy, m = sqrt(m2);
      if (m != 0.0 && 0.5 * m != 0.0) {
        mx = distance * sx / (0.5 * m2);
        my = distance * sy / (0.5 * m2);
      } else {
        mx = my = 0.0;
      }
    }
    q[0] = (q[0] + mx) * weight[i];
    q[1] = (q[1] + my) * weight[i];
  }
  return 0;
}

/* Point (3 doubles, z 0 in 2-D) and unit tangent of a piece at s; a
 * vanishing derivative leaves the tangent zero. */
static void PieceFrame(const AF_BEZIER *pBez, double s, double *P, double *T) {
  double p[16] = {0}, t[16] = {0};
  for (int d = 0; d < 3; d++) P[d] = T[d] = 0.0;
  if (pBez->dim > 16 || AF_EvBezier1Der(pBez, s, p, t) != 0) return;
  const double len = AF_VectorLength(pBez->dim, t);
  for (int d = 0; d < 3 && d < pBez->dim; d++) {
    P[d] = p[d];
    T[d] = len > 0.0 ? t[d] / len : 0.0;
  }
}

/* Splits a piece at its middle and offsets both halves (the right one only
 * when the left gave 0).  Returns the smaller result. */
static int OffsetHalves(int depth, const AF_BEZIER *pBez, double t0, double t1,
                        AF_OFFSET_STATE *pOS) {
  const size_t n = (size_t)pBez->order * (pBez->dim + pBez->is_rat);
  AF_ScratchArray<double, kStackCvDoubles> left(n), right(n);
  if (!left.ok() || !right.ok()) {
    AF_REPORT_NO_MEMORY(left);
    return AF_OUT_OF_MEMORY;
  }
  if (AF_SplitBezierCvs(pBez->dim + pBez->is_rat, pBez->order, pBez->cv, 0.5, left.data(),
                        right.data()) != 0) {
    AF_REPORT_NO_MEMORY(left);
    return AF_OUT_OF_MEMORY;
  }
  const AF_BEZIER a = {pBez->dim, pBez->is_rat, pBez->order, left.data()};
  const AF_BEZIER b = {pBez->dim, pBez->is_rat, pBez->order, right.data()};
  const double tm = 0.5 * (t0 + t1);
  const int r0 = AF_OffsetBezierPiece(depth + 1, &a, t0, tm, pOS);
  if (r0 != 0) return r0;
  return AF_OffsetBezierPiece(depth + 1, &b, tm, t1, pOS);
}

/* Offsets the part [0, s] (side -1) or [s, 1] (side +1) of a piece. */
static int OffsetPart(int depth, const AF_BEZIER *pBez, double s, int side, double t0,
                      double t1, AF_OFFSET_STATE *pOS) {
  const int cvdim = pBez->dim + pBez->is_rat;
  const size_t n = (size_t)pBez->order * cvdim;
  AF_ScratchArray<double, kStackCvDoubles> cv(n);
  if (!cv.ok()) {
    AF_REPORT_NO_MEMORY(cv);
    return AF_OUT_OF_MEMORY;
  }
  memcpy(cv.data(), pBez->cv, n * sizeof(double));
  AF_TrimBezierCvs(cvdim, pBez->order, side, cv.data(), cvdim, s);
  const AF_BEZIER part = {pBez->dim, pBez->is_rat, pBez->order, cv.data()};
  return AF_OffsetBezierPiece(depth + 1, &part, t0, t1, pOS);
}

/* Result of the curvature scan of a piece. */
struct FoldScan {
  int folds = 0;  /* some sample folds */
  int before = -1; /* last good sample before the first fold, or -1 */
  int after = -1;  /* first sample after it that does not fold, or -1 */
};

/* Samples (T x K) distance, the signed curvature times the distance, at
 * i/n; samples that cannot be evaluated are passed over. */
static FoldScan ScanFolds(const AF_BEZIER *pBez, int n, double distance) {
  FoldScan scan;
  PowerPiece power;
  const bool fast = power.Init(pBez);
  const int dim = pBez->dim;
  AF_ScratchArray<double, 5 * 8> work(5 * (size_t)dim);
  if (!work.ok()) return scan;
  double *P = work.data(), *D1 = P + dim, *D2 = D1 + dim, *T = D2 + dim, *K = T + dim;
  int last_good = -1;
  for (int i = 0; i <= n; i++) {
    const double s = i == n ? 1.0 : (double)i / n;
    double c;
    if (fast) {
      if (!power.Eval(s, P, D1, D2)) continue;
      const double v2 = D1[0] * D1[0] + D1[1] * D1[1];
      if (!(v2 > 0.0)) continue;
      c = (D1[0] * D2[1] - D1[1] * D2[0]) / (v2 * sqrt(v2)) * distance;
    } else {
      if (AF_EvBezier2Der(pBez, s, P, D1, D2) != 0) continue;
      if (AF_EvCurvature(dim, D1, D2, T, K) != 0) continue;
      c = (T[0] * K[1] - T[1] * K[0]) * distance;
    }
    if (!scan.folds) {
      if (c > kFoldLimit) {
        scan.folds = 1;
        scan.before = last_good;
      }
      last_good = i;
    } else if (c <= kFoldLimit) {
      scan.after = i;
      break;
    }
  }
  return scan;
}

/* The distance from a point of the moved polygon to the true offset curve,
 * from the error e of the point against the exact offset point of the same
 * parameter, split along the curve's unit tangent T (e_t) and normal N
 * (e_n).  The two curves are only parametrised differently: the moved
 * polygon runs ahead or behind along the offset by e_t, which moves it off
 * the offset by no more than the offset's curvature times e_t^2 / 2, so the
 * distance is at most |e_n| + |k_o| e_t^2; the factor 2 on the curvature
 * term covers the terms of higher order.  k is the curve's signed
 * curvature (positive turning towards N) and the offset's is
 * k / (1 - k distance); where that denominator is not positive (a fold the
 * scan did not cut out) the plain |e| is kept. */
static double OffsetPointError(const double *e, const double *T, double k, double distance) {
  const double et = e[0] * T[0] + e[1] * T[1], en = e[1] * T[0] - e[0] * T[1];
  const double shrink = 1.0 - k * distance;
  if (!(shrink > 0.0)) return sqrt(e[0] * e[0] + e[1] * e[1]);
  return fabs(en) + fabs(k / shrink) * et * et;
}

/* True when the moved polygon strays more than the tolerance from the true
 * offset at the inner samples.  The measure is the distance to the offset
 * curve (OffsetPointError), not to the offset point of the same parameter:
 * that one is dominated by the drift along the curve and asked for many
 * times the segments the tolerance needs. */
static bool MissesTolerance(const AF_BEZIER *pBez, const AF_BEZIER *seg, int n,
                            const AF_OFFSET_STATE *pOS) {
  const double tol = pOS->tolerance, d = pOS->distance;
  PowerPiece source, offset;
  const bool fast = source.Init(pBez) && offset.Init(seg);
  double P[16], D1[16], D2[16], Q[16], Qt[2];
  for (int i = 1; i < n; i++) {
    const double s = (double)i / n;
    if (fast) {
      if (!source.Eval(s, P, D1, D2) || !offset.Eval(s, Q, Qt, nullptr)) continue;
    } else {
      if (pBez->dim > 16 || AF_EvBezier2Der(pBez, s, P, D1, D2) != 0) continue;
      if (AF_EvBezier(seg, s, Q) != 0) continue;
    }
    const double v2 = D1[0] * D1[0] + D1[1] * D1[1];
    if (!(v2 > 0.0)) continue;
    const double len = sqrt(v2);
    const double T[2] = {D1[0] / len, D1[1] / len};
    const double k = (D1[0] * D2[1] - D1[1] * D2[0]) / (v2 * len);
    const double e[2] = {Q[0] - (P[0] - d * T[1]), Q[1] - (P[1] + d * T[0])};
    if (OffsetPointError(e, T, k, d) > tol) return true;
  }
  return false;
}

/* Offsets one piece over [t0, t1]: split until monotone, tight parts cut
 * out, refined until within tolerance.  Returns 0, -1 when a tight part
 * cannot be cut out by level 10, or AF_OUT_OF_MEMORY. */
int AF_OffsetBezierPiece(int depth, const AF_BEZIER *pBez, double t0,
                         double t1, AF_OFFSET_STATE *pOS) {
  const int level = depth + 1;
  const int dim = pBez->dim, order = pBez->order, cvdim = dim + pBez->is_rat;
  const int n = kSamplesPerOrder * order;
  if (dim > 16) return -1;
  if (pOS->count == pOS->first_new) {
    pOS->start_t = t0;
    PieceFrame(pBez, 0.0, pOS->start_point, pOS->start_tangent);
  }
  pOS->end_t = t1;
  PieceFrame(pBez, 1.0, pOS->end_point, pOS->end_tangent);

  if (order >= 3) {
    if (AF_IsBezierMonotoneAlongChord(pBez) <= 0) {
      /* Split until monotone along the chord; past the level bound the
       * piece is dropped (a bound beyond ten levels only multiplies the
       * work of degenerate pieces). */
      if (level > order || level > kMaxLevel) return 0;
      return OffsetHalves(depth, pBez, t0, t1, pOS);
    }
    if (!pOS->bRefining) {
      const FoldScan scan = ScanFolds(pBez, n, pOS->distance);
      if (scan.folds) {
        if (scan.before < 0 && scan.after < 0) return 0;
        if (level > kMaxLevel) return -1;
        int result = 0;
        if (scan.before >= 0) {
          const int k = scan.before < 1 ? 1 : scan.before;
          const double tm = ((n - k) * t0 + k * t1) / n;
          const int r = OffsetPart(depth, pBez, (double)k / n, -1, t0, tm, pOS);
          if (r < 0) return r;
        }
        if (scan.after >= 0) {
          const int k = scan.after == n ? n - 1 : scan.after;
          const double tm = ((n - k) * t0 + k * t1) / n;
          const int r = OffsetPart(depth, pBez, (double)k / n, 1, tm, t1, pOS);
          if (r < result) result = r;
        }
        return result;
      }
    }
  }

  const size_t cv_doubles = (size_t)order * cvdim;
  AF_ScratchArray<double, kStackCvDoubles> cv(cv_doubles);
  if (!cv.ok()) {
    AF_REPORT_NO_MEMORY(cv);
    return AF_OUT_OF_MEMORY;
  }
  memcpy(cv.data(), pBez->cv, cv_doubles * sizeof(double));
  int rc = AF_OffsetControlPolygon(pOS->distance, 0, dim, pBez->is_rat, order, cvdim, cv.data());
  if (rc) return rc;
  const AF_BEZIER seg = {dim, pBez->is_rat, order, cv.data()};
  if (order >= 3 && pOS->tolerance > 0.0) {
    if (MissesTolerance(pBez, &seg, n, pOS) && level < kMaxLevel) {
      const int saved = pOS->bRefining;
      pOS->bRefining = 1;
      rc = OffsetHalves(depth, pBez, t0, t1, pOS);
      pOS->bRefining = saved;
      return rc;
    }
    pOS->bToleranceChecked = 1;
  }
  return AppendSegment(pOS, &seg, t0, t1);
}

/* ------------------------------------------------------------------------
 * Spans and curves
 * ------------------------------------------------------------------------ */

/* Unit tangent of a curve on one side of t, in the plane (z dropped). */
static int CurveTangent(const AF_NURB *pNurb, double t, int side, double *P, double *T) {
  double p[16], d[16];
  if (pNurb->dim > 16) return -1;
  const int rc = AF_EvNurbUnitTangent(pNurb, 0, t, side, p, d);
  if (rc < 0) return rc;
  for (int k = 0; k < 2; k++) {
    P[k] = p[k];
    T[k] = d[k];
  }
  return 0;
}

/* Offsets one span and cuts the overlap at an inner corner with the span
 * before.  Returns the piece's result. */
int AF_OffsetSpanCallback(void *user, const AF_NURB *pNurb, double t0,
                          double t1, const AF_BEZIER *pBez) {
  AF_OFFSET_STATE *pOS = static_cast<AF_OFFSET_STATE *>(user);
  const int before = pOS->count;
  bool inner = false;
  if (!pOS->bNoKnotTrim && before > pOS->first_new && pOS->t[before - 1][1] == t0 &&
      pOS->t[before - 1][0] < t0) {
    double P[2], Tb[2], Ta[2];
    if (CurveTangent(pNurb, t0, -1, P, Tb) == 0 && CurveTangent(pNurb, t0, 1, P, Ta) == 0)
      inner = (Tb[0] * Ta[1] - Tb[1] * Ta[0]) * pOS->distance > 0.0;
  }
  const int rc = AF_OffsetBezierPiece(0, pBez, t0, t1, pOS);
  if (rc == AF_OUT_OF_MEMORY) return rc;
  const int k = before;
  if (inner && pOS->count > k && pOS->t[k][0] < pOS->t[k][1] && pOS->t[k][0] == pOS->t[k - 1][1]) {
    /* The offsets of the two spans overlap at the corner: grow the run on
     * each side along abutting segments, then cut both at their crossing. */
    int a = k - 1;
    while (a - 1 >= pOS->first_new && pOS->t[a - 1][0] < pOS->t[a - 1][1] &&
           pOS->t[a - 1][1] >= pOS->t[a][0] && !AF_OffsetSegmentsApart(pOS, a - 1, a))
      a--;
    int d = k + 1;
    while (d < pOS->count && pOS->t[d][0] < pOS->t[d][1] && pOS->t[d][0] <= pOS->t[d - 1][1] &&
           !AF_OffsetSegmentsApart(pOS, d - 1, d))
      d++;
    if (AF_TrimOffsetRuns(a, k, k, d, pOS) == AF_OUT_OF_MEMORY) return AF_OUT_OF_MEMORY;
  }
  return rc;
}

/* The checks shared by the curve offset and its worker. */
static int CheckOffsetInput(const AF_NURB *pNurb, const AF_OFFSET_STATE *pOS) {
  AF_CHECK_NURB(pNurb);
  AF_CHECK(pNurb->dim == 2 || pNurb->dim == 3);
  AF_CHECK(pOS != NULL);
  AF_CHECK(0 <= pOS->count && pOS->count <= pOS->array_length);
  AF_CHECK(pOS->array_length <= 0 || (pOS->BezSeg != NULL && pOS->t != NULL));
  return 0;
}

/* The signed distance of the side point from the curve, from the tangents
 * on both sides of its nearest parameter.  Returns 0 or the closest-point
 * search's failure. */
static int SidePointDistance(const AF_NURB *pNurb, double t0, double t1, int closed,
                             AF_OFFSET_STATE *pOS) {
  double t = t0;
  const int rc = AF_EvNurbClosestPoint(1, pNurb, t0, t1, pOS->side_point, &t);
  if (rc < 0) return rc;
  pOS->side_t = t;
  double d0, d1;
  AF_GetNurbDomain(pNurb, &d0, &d1);
  double P[2], T1[2] = {0, 0}, T2[2] = {0, 0};
  CurveTangent(pNurb, closed && t <= d0 ? d1 : t, -1, P, T1);
  if (CurveTangent(pNurb, t, 1, P, T2) != 0) return -1;
  const double vx = pOS->side_point[0] - P[0], vy = pOS->side_point[1] - P[1];
  const double c1 = T1[0] * vy - T1[1] * vx, c2 = T2[0] * vy - T2[1] * vx;
  double distance = c2;
  if (T1[0] * T2[0] + T1[1] * T2[1] < kSideCornerCosine) {
    const double ux = T1[0] - T2[0], uy = T1[1] - T2[1];
    /* Only the sign of (T1 - T2) . v matters, so no unit vector is needed. */
    if (ux * vx + uy * vy > 0.0 && fabs(c2) < fabs(c1)) distance = c1;
  }
  pOS->distance = distance;
  if (pOS->rel_tolerance > 0.0) pOS->tolerance = fabs(distance) * pOS->rel_tolerance;
  return 0;
}

/* At the seam of a closed curve: trims the overlap of the runs at an
 * inner corner (or where the ends were cut out) or joins an outer one.
 * 0 or AF_OUT_OF_MEMORY. */
static int SettleSeam(AF_OFFSET_STATE *pOS) {
  const int first = pOS->first_new, last = pOS->count - 1;
  if (last < first) return 0;
  const double g = kSeamFraction * AF_OffsetGapTolerance(pOS);
  const double dx = pOS->start_point[0] - pOS->end_point[0];
  const double dy = pOS->start_point[1] - pOS->end_point[1];
  if (dx * dx + dy * dy > g * g) return 0;
  double v = -1.0;
  if (pOS->start_t == pOS->t[first][0] && pOS->end_t == pOS->t[last][1])
    v = (pOS->start_tangent[0] * pOS->end_tangent[1] - pOS->start_tangent[1] * pOS->end_tangent[0]) *
        pOS->distance;
  if (v < -AF_SQRT_EPSILON && last > first) {
    int head = first, tail = last;
    while (head + 1 < tail) {
      const bool head_grew = pOS->t[head + 1][0] == pOS->t[head][1] &&
                             !AF_OffsetSegmentsApart(pOS, head, head + 1);
      if (head_grew) head++;
      if (head + 1 >= tail) break;
      const bool tail_grew = pOS->t[tail - 1][1] == pOS->t[tail][0] &&
                             !AF_OffsetSegmentsApart(pOS, tail - 1, tail);
      if (tail_grew) tail--;
      if (!head_grew || !tail_grew) break;
    }
    const int rc = AF_TrimOffsetRuns(tail, last + 1, first, head + 1, pOS);
    return rc == AF_OUT_OF_MEMORY ? rc : 0;
  }
  if (v > AF_SQRT_EPSILON && AF_OffsetSegmentsApart(pOS, last, first))
    return AF_JoinOffsetCorner(pOS, last, first);
  return 0;
}

/* The worker on a curve in the plane frame.  Returns 0 for a zero
 * distance, else the span walk's result; AF_ILLEGAL_INPUT;
 * AF_OUT_OF_MEMORY. */
int AF_OffsetBezierSegments(const AF_NURB *pNurb, double t0, double t1,
                            AF_OFFSET_STATE *pOS) {
  int rc = CheckOffsetInput(pNurb, pOS);
  if (rc) return rc;
  if (pOS->first_new < 0 || pOS->first_new > pOS->count) pOS->first_new = pOS->count;
  const int closed = AF_IsNurbClosed(pNurb) > 0;
  if (pOS->bUseSidePoint) {
    rc = SidePointDistance(pNurb, t0, t1, closed, pOS);
    if (rc) return rc;
  }
  if (pOS->distance == 0.0) return 0;
  const int walk = AF_VisitNurbBezierSpans(pNurb, t0, t1, 0, pOS, AF_OffsetSpanCallback);
  if (walk == AF_OUT_OF_MEMORY) return walk;
  if ((rc = AF_BridgeOffsetGaps(pOS, pOS->first_new)) != 0) return rc;
  if ((rc = AF_JoinOffsetCorners(pOS, pOS->first_new)) != 0) return rc;
  if ((rc = SettleSeam(pOS)) != 0) return rc;
  if ((rc = MergePending(pOS)) != 0) return rc;
  if ((rc = AF_FindOffsetSelfIntersections(pOS, pOS->first_new, pOS->count)) != 0) return rc;
  return walk;
}

/* Returns 0 (a partial result sets bPartial), AF_ILLEGAL_INPUT, or
 * AF_OUT_OF_MEMORY with the record as it was before the call. */
int AF_OffsetCurve(const AF_NURB *pNurb, double t0, double t1,
                   AF_OFFSET_STATE *pOS) {
  int rc = CheckOffsetInput(pNurb, pOS);
  if (rc) return rc;
  /* The plane frame: the plane's origin to 0, its normal to +z. */
  static const double kZ[3] = {0.0, 0.0, 1.0};
  const double shift[3] = {-pOS->plane_origin[0], -pOS->plane_origin[1], -pOS->plane_origin[2]};
  AF_XFORM T, A, M, Minv;
  AF_TranslationXform(shift, T);
  AF_GetAlignVectorsXform(pOS->plane_normal, kZ, A);
  AF_MultiplyXform(A, T, M);
  AF_CHECK(AF_InvertXform(M, Minv) == 0);

  const int cvdim = pNurb->dim + pNurb->is_rat;
  const size_t cv_doubles = (size_t)pNurb->cv_count * cvdim;
  double *cv = static_cast<double *>(malloc(cv_doubles * sizeof(double)));
  if (!cv) {
    AF_REPORT_NO_MEMORY(cv);
    return AF_OUT_OF_MEMORY;
  }
  memcpy(cv, pNurb->cv, cv_doubles * sizeof(double));
  AF_NURB copy = *pNurb;
  copy.cv = cv;
  AF_XformNurb(M, &copy);
  if (copy.dim == 3 && !pOS->bKeepZ)
    for (int i = 0; i < copy.cv_count; i++) cv[(size_t)i * cvdim + 2] = 0.0;
  double saved_side[3];
  memcpy(saved_side, pOS->side_point, sizeof saved_side);
  if (pOS->bUseSidePoint) {
    AF_Xform3DPoint(M, saved_side, pOS->side_point);
    pOS->side_point[2] = 0.0;
  }
  pOS->first_new = pOS->count;
  const int crossings_before = pOS->crossing_count;
  rc = AF_OffsetBezierSegments(&copy, t0, t1, pOS);
  free(cv);
  memcpy(pOS->side_point, saved_side, sizeof saved_side);
  if (rc == AF_OUT_OF_MEMORY) {
    /* Back to the record as it was: the new segments, corner pieces and
     * crossings go. */
    FreeSegmentsFrom(pOS, pOS->first_new);
    FreePending(pOS);
    pOS->crossing_count = crossings_before;
    return rc;
  }
  for (int i = pOS->first_new; i < pOS->count; i++) AF_XformBezier(Minv, &pOS->BezSeg[i]);
  for (int i = 0; i < pOS->pending_count; i++) AF_XformBezier(Minv, &pOS->pending[i]);
  if (pOS->cache)
    for (int i = pOS->first_new; i < pOS->count; i++) AF_ClearSegmentCache(&pOS->cache[i]);
  if (rc < 0) pOS->bPartial = 1;
  return 0;
}
