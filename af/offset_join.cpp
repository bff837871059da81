/* offset_join.cpp: the clean-up of an offset's segment list: corner pieces
 * at outer corners, runs trimmed at their crossing where segments overlap
 * or leave a hole, and the list of the result's self-crossings.  All of it
 * works in the plane frame on x and y; nothing here reports. */
#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "offset_internal.h"

/* Gap tolerance: at most this fraction of the distance (with a tolerance),
 * or this other fraction of it (without). */
static const double kGapDistanceFraction = 0.1;
static const double kGapDefaultFraction = 0.01;
/* Crossing searches run at these fractions of the gap tolerance. */
static const double kTrimCrossingFraction = 0.1;
static const double kSelfCrossingFraction = 0.001;
/* The box minimiser's relative and absolute tolerances and its iteration
 * bound for one segment pair. */
static const double kGapMinimiserTolerance = AF_SQRT_EPSILON;
static const int kGapMinimiserIterations = 10;
/* Pending corner pieces and crossing entries grow by these counts. */
static const int kPendingGrowth = 32;
static const int kCrossingGrowth = 64;

/* ------------------------------------------------------------------------
 * Small helpers
 * ------------------------------------------------------------------------ */

double AF_OffsetGapTolerance(AF_OFFSET_STATE *pOS) {
  if (pOS->gap_tolerance == 0.0) {
    const double d = fabs(pOS->distance);
    pOS->gap_tolerance = pOS->tolerance > 0.0 ? fmin(pOS->tolerance, kGapDistanceFraction * d)
                                              : kGapDefaultFraction * d;
  }
  return pOS->gap_tolerance;
}

/* Start (s = 0) or end (s = 1) of a segment in x, y. */
static void SegmentEnd(const AF_BEZIER *seg, int at_end, double *xy) {
  double p[16] = {0};
  if (seg->dim <= 16) {
    if (at_end)
      AF_EvBezierEnd(seg, p);
    else
      AF_EvBezierStart(seg, p);
  }
  xy[0] = p[0];
  xy[1] = p[1];
}

/* 1 when the end of segment i is more than the gap tolerance from the
 * start of segment j, else 0. */
int AF_OffsetSegmentsApart(AF_OFFSET_STATE *pOS, int i, int j) {
  const double g = AF_OffsetGapTolerance(pOS);
  double E[2], S[2];
  SegmentEnd(&pOS->BezSeg[i], 1, E);
  SegmentEnd(&pOS->BezSeg[j], 0, S);
  const double dx = E[0] - S[0], dy = E[1] - S[1];
  return dx * dx + dy * dy > g * g ? 1 : 0;
}

/* The cache array, made on first need with one slot per segment slot.
 * 0 or AF_OUT_OF_MEMORY. */
static int EnsureCaches(AF_OFFSET_STATE *pOS) {
  if (pOS->cache || pOS->array_length <= 0) return 0;
  const size_t bytes = (size_t)pOS->array_length * sizeof(AF_SEGMENT_CACHE);
  AF_SEGMENT_CACHE *cache = static_cast<AF_SEGMENT_CACHE *>(malloc(bytes));
  if (!cache) {
    AF_REPORT_NO_MEMORY(pOS->cache);
    return AF_OUT_OF_MEMORY;
  }
  for (int i = 0; i < pOS->array_length; i++) AF_ClearSegmentCache(&cache[i]);
  pOS->cache = cache;
  return 0;
}

/* The cache of segment i, rebuilt when stale. */
static const AF_SEGMENT_CACHE *FreshCache(AF_OFFSET_STATE *pOS, int i) {
  AF_SEGMENT_CACHE *c = &pOS->cache[i];
  if (c->last.cv != pOS->BezSeg[i].cv) AF_PrepareSegmentCache(&pOS->BezSeg[i], c);
  return c;
}

/* Unit tangent and point of a segment at s in x, y; 0 or -1. */
static int SegmentFrame(const AF_BEZIER *seg, double s, double *P, double *T) {
  double p[16], t[16];
  if (seg->dim > 16 || AF_EvBezierUnitTangent(seg, s, p, t) != 0) return -1;
  P[0] = p[0];
  P[1] = p[1];
  T[0] = t[0];
  T[1] = t[1];
  return 0;
}

/* ------------------------------------------------------------------------
 * Segment caches and fat lines
 * ------------------------------------------------------------------------ */

void AF_ClearSegmentCache(AF_SEGMENT_CACHE *pCache) {
  *pCache = AF_SEGMENT_CACHE();
}

/* The chord frame, the band of the inner cvs and the band's corners from
 * the cache's S and E. */
void AF_SetFatLine(const AF_BEZIER *pSeg, AF_SEGMENT_CACHE *c) {
  const double dx = c->E[0] - c->S[0], dy = c->E[1] - c->S[1];
  c->L = sqrt(dx * dx + dy * dy);
  if (c->L > 0.0) {
    c->ux = dx / c->L;
    c->uy = dy / c->L;
    c->a = -c->uy;
    c->b = c->ux;
    c->c = -(c->a * c->S[0] + c->b * c->S[1]);
  } else {
    c->ux = c->uy = c->a = c->b = c->c = 0.0;
  }
  /* The band about the chord that holds the inner cvs (and the chord). */
  c->hmin = c->hmax = 0.0;
  const int dim = pSeg->dim, cvdim = dim + pSeg->is_rat;
  for (int k = 1; k < pSeg->order - 1; k++) {
    const double *q = pSeg->cv + (size_t)k * cvdim;
    double w = 1.0;
    if (pSeg->is_rat) {
      w = q[dim];
      if (w == 0.0) continue;
    }
    const double h = c->a * q[0] / w + c->b * q[1] / w + c->c;
    if (h < c->hmin) c->hmin = h;
    if (h > c->hmax) c->hmax = h;
  }
  const double *base[4] = {c->S, c->E, c->E, c->S};
  const double off[4] = {c->hmin, c->hmin, c->hmax, c->hmax};
  for (int k = 0; k < 4; k++) {
    c->corner[k][0] = base[k][0] + off[k] * c->a;
    c->corner[k][1] = base[k][1] + off[k] * c->b;
  }
}

/* Builds the cache of a segment.  Returns 0, or -1 when its ends cannot
 * be evaluated. */
int AF_PrepareSegmentCache(const AF_BEZIER *pSeg, AF_SEGMENT_CACHE *pCache) {
  AF_ClearSegmentCache(pCache);
  pCache->last = *pSeg;
  if (pSeg->dim > 16) return -1;
  double p[16], q[16], lo[16], hi[16];
  if (AF_EvBezierStart(pSeg, p) != 0 || AF_EvBezierEnd(pSeg, q) != 0) return -1;
  pCache->S[0] = p[0];
  pCache->S[1] = p[1];
  pCache->E[0] = q[0];
  pCache->E[1] = q[1];
  if (AF_GetBezierBox(pSeg, 0, lo, hi) == 0) {
    pCache->box_min[0] = lo[0];
    pCache->box_min[1] = lo[1];
    pCache->box_max[0] = hi[0];
    pCache->box_max[1] = hi[1];
  } else {
    /* Not boxable: a box that overlaps everything. */
    pCache->box_min[0] = pCache->box_min[1] = -HUGE_VAL;
    pCache->box_max[0] = pCache->box_max[1] = HUGE_VAL;
  }
  AF_SetFatLine(pSeg, pCache);
  return 0;
}

/* 1 when the rectangle of A lies clearly on one side of B's fat line, 0
 * when not, -1 when a corner lies inside the band (surely overlapping). */
static int RectangleOutside(double tol, const AF_SEGMENT_CACHE *A, const AF_SEGMENT_CACHE *B) {
  int shared = ~0;
  for (int k = 0; k < 4; k++) {
    const double x = A->corner[k][0], y = A->corner[k][1];
    const double h = B->a * x + B->b * y + B->c;
    const double s = (x - B->S[0]) * B->ux + (y - B->S[1]) * B->uy;
    int bits = 0;
    if (h < B->hmin - tol) bits |= 1;
    else if (h > B->hmax + tol) bits |= 2;
    if (s < -tol) bits |= 4;
    else if (s > B->L + tol) bits |= 8;
    if (!bits) return -1;
    shared &= bits;
  }
  return shared ? 1 : 0;
}

/* 0 when the boxes or the fat lines show the segments more than tol
 * apart, else 1. */
int AF_FatLinesOverlap(double tol, const AF_SEGMENT_CACHE *pA,
                       const AF_SEGMENT_CACHE *pB) {
  for (int d = 0; d < 2; d++)
    if (pA->box_min[d] - tol > pB->box_max[d] || pB->box_min[d] - tol > pA->box_max[d]) return 0;
  const int ab = RectangleOutside(tol, pA, pB);
  if (ab < 0) return 1;
  if (ab > 0) return 0;
  const int ba = RectangleOutside(tol, pB, pA);
  if (ba < 0) return 1;
  return ba > 0 ? 0 : 1;
}

/* ------------------------------------------------------------------------
 * Segment crossings
 * ------------------------------------------------------------------------ */

int AF_IntersectLines2D(const double *P0, const double *D0, const double *P1,
                        const double *D1, double *s, double *u) {
  /* P0 + s D0 = P1 + u D1. */
  double x = 0.5, y = 0.5, ratio = 0.0;
  const int rc = AF_Solve2x2(D0[0], -D1[0], D0[1], -D1[1], P1[0] - P0[0], P1[1] - P0[1], &x, &y,
                             &ratio);
  if (rc != 0 || ratio == 0.0) {
    *s = *u = 0.5;
    return -1;
  }
  *s = x;
  *u = y;
  return 0;
}

/* x, y of a segment and its derivative at s. */
static int SegmentPointDer(const AF_BEZIER *seg, double s, double *P, double *D) {
  double p[16], d[16];
  if (seg->dim > 16 || AF_EvBezier1Der(seg, s, p, d) != 0) return -1;
  P[0] = p[0];
  P[1] = p[1];
  if (D) {
    D[0] = d[0];
    D[1] = d[1];
  }
  return 0;
}

/* Returns 0, or -1 when a segment cannot be evaluated. */
int AF_SegmentGapFunc(void *ctx, const double *point, double *f) {
  const AF_BEZIER *const *seg = static_cast<const AF_BEZIER *const *>(ctx);
  double A[2], B[2];
  if (SegmentPointDer(seg[0], point[0], A, nullptr) || SegmentPointDer(seg[1], point[1], B, nullptr))
    return -1;
  const double dx = A[0] - B[0], dy = A[1] - B[1];
  *f = dx * dx + dy * dy;
  return 0;
}

/* Returns 0, or -1 when a segment cannot be evaluated. */
int AF_SegmentGapGradient(void *ctx, const double *point, double *grad) {
  const AF_BEZIER *const *seg = static_cast<const AF_BEZIER *const *>(ctx);
  double A[2], dA[2], B[2], dB[2];
  if (SegmentPointDer(seg[0], point[0], A, dA) || SegmentPointDer(seg[1], point[1], B, dB))
    return -1;
  const double dx = A[0] - B[0], dy = A[1] - B[1];
  grad[0] = 2.0 * (dx * dA[0] + dy * dA[1]);
  grad[1] = -2.0 * (dx * dB[0] + dy * dB[1]);
  return 0;
}

/* Returns 0 found, 1 not within tol, -1 rejected by the fat lines or
 * parallel lines. */
int AF_IntersectOffsetSegments(double tol, const AF_SEGMENT_CACHE *pA,
                               const AF_SEGMENT_CACHE *pB, double *sA,
                               double *sB) {
  if (!AF_FatLinesOverlap(tol, pA, pB)) return -1;
  const AF_BEZIER *A = &pA->last, *B = &pB->last;
  if (A->order == 2 && B->order == 2) {
    const double DA[2] = {pA->E[0] - pA->S[0], pA->E[1] - pA->S[1]};
    const double DB[2] = {pB->E[0] - pB->S[0], pB->E[1] - pB->S[1]};
    const int rc = AF_IntersectLines2D(pA->S, DA, pB->S, DB, sA, sB);
    *sA = fmin(1.0, fmax(0.0, *sA));
    *sB = fmin(1.0, fmax(0.0, *sB));
    return rc;
  }
  /* Start from the closest pair of inner samples. */
  double best = HUGE_VAL, start[2] = {0.5, 0.5};
  for (int i = 1; i <= A->order + 1; i++) {
    double P[2];
    const double s = (double)i / (A->order + 2);
    if (SegmentPointDer(A, s, P, nullptr)) continue;
    for (int j = 1; j <= B->order + 1; j++) {
      double Q[2];
      const double u = (double)j / (B->order + 2);
      if (SegmentPointDer(B, u, Q, nullptr)) continue;
      const double d2 = (P[0] - Q[0]) * (P[0] - Q[0]) + (P[1] - Q[1]) * (P[1] - Q[1]);
      if (d2 < best) {
        best = d2;
        start[0] = s;
        start[1] = u;
      }
    }
  }
  const AF_BEZIER *ctx[2] = {A, B};
  static const double kLow[2] = {0.0, 0.0}, kHigh[2] = {1.0, 1.0};
  double x[2] = {start[0], start[1]};
  /* The gap function is a squared distance and tol a distance: the search
   * may stop, and the crossing counts, once the gap is within tol^2. */
  const double tol2 = tol * tol;
  AF_MinimizeInBox(2, start, kLow, kHigh, AF_SegmentGapFunc, ctx, AF_SegmentGapGradient, ctx,
                   kGapMinimiserTolerance, kGapMinimiserTolerance, kGapMinimiserIterations,
                   tol > 0.0, tol2, x);
  *sA = x[0];
  *sB = x[1];
  if (tol <= 0.0) return 0;
  double f = HUGE_VAL;
  if (AF_SegmentGapFunc(ctx, x, &f)) return 1;
  return f <= tol2 ? 0 : 1;
}

/* ------------------------------------------------------------------------
 * Corners
 * ------------------------------------------------------------------------ */

int AF_AddPendingJoin(AF_BEZIER *piece, double p, AF_OFFSET_STATE *pOS) {
  if (pOS->pending_count >= pOS->pending_length) {
    if (pOS->pending_length > INT_MAX - kPendingGrowth) {
      AF_FreeVector(&piece->cv);
      AF_REPORT_NO_MEMORY(pOS->pending);
      return AF_OUT_OF_MEMORY;
    }
    const int n = pOS->pending_length + kPendingGrowth;
    AF_BEZIER *list = static_cast<AF_BEZIER *>(malloc((size_t)n * sizeof(AF_BEZIER)));
    double *t = static_cast<double *>(malloc((size_t)n * sizeof(double)));
    if (!list || !t) {
      free(list);
      free(t);
      AF_FreeVector(&piece->cv);
      AF_REPORT_NO_MEMORY(pOS->pending);
      return AF_OUT_OF_MEMORY;
    }
    if (pOS->pending_count) {
      memcpy(list, pOS->pending, (size_t)pOS->pending_count * sizeof(AF_BEZIER));
      memcpy(t, pOS->pending_t, (size_t)pOS->pending_count * sizeof(double));
    }
    free(pOS->pending);
    free(pOS->pending_t);
    pOS->pending = list;
    pOS->pending_t = t;
    pOS->pending_length = n;
  }
  pOS->pending[pOS->pending_count] = *piece;
  pOS->pending_t[pOS->pending_count] = p;
  pOS->pending_count++;
  piece->cv = nullptr;
  return 0;
}

/* A new corner piece of order cvs of dim (+1 when rational) doubles, its
 * points given in x, y with z from the segment ends.  Null when refused. */
static double *NewPiece(int dim, int is_rat, int order) {
  const size_t n = (size_t)order * (dim + is_rat);
  double *cv = static_cast<double *>(malloc(n * sizeof(double)));
  if (cv)
    for (size_t k = 0; k < n; k++) cv[k] = 0.0;
  return cv;
}

/* Writes point k of a piece: (x, y, z) times w, and w when rational. */
static void SetPiecePoint(AF_BEZIER *piece, int k, const double *xy, double z, double w) {
  double *q = piece->cv + (size_t)k * (piece->dim + piece->is_rat);
  q[0] = xy[0] * w;
  q[1] = xy[1] * w;
  if (piece->dim > 2) q[2] = z * w;
  if (piece->is_rat) q[piece->dim] = w;
}

/* Queues a piece, split in two halves with end weights 1 when it turns by
 * 90 degrees or more. */
static int QueueCornerPiece(AF_BEZIER *piece, bool split, double p, AF_OFFSET_STATE *pOS) {
  if (!split) return AF_AddPendingJoin(piece, p, pOS);
  AF_BEZIER right = {piece->dim, piece->is_rat, piece->order, nullptr};
  if (AF_CopyBezier(piece, &right) != 0) {
    AF_FreeVector(&piece->cv);
    AF_REPORT_NO_MEMORY(right.cv);
    return AF_OUT_OF_MEMORY;
  }
  const int cvdim = piece->dim + piece->is_rat;
  AF_TrimBezier(0.5, -1, cvdim, piece->order, piece->cv);
  AF_TrimBezier(0.5, 1, cvdim, piece->order, right.cv);
  if (piece->is_rat) {
    AF_ReweightBezier(cvdim, piece->order, piece->cv, 0, 1.0, piece->order - 1, 1.0);
    AF_ReweightBezier(cvdim, piece->order, right.cv, 0, 1.0, piece->order - 1, 1.0);
  }
  int rc = AF_AddPendingJoin(piece, p, pOS);
  if (rc) {
    free(right.cv);
    return rc;
  }
  return AF_AddPendingJoin(&right, p, pOS);
}

/* Queues the corner piece(s) of the style.  Returns 0 or
 * AF_OUT_OF_MEMORY. */
int AF_JoinOffsetCorner(AF_OFFSET_STATE *pOS, int i, int j) {
  int style = pOS->corner_style;
  if (style < AF_CORNER_ARC || style > AF_CORNER_CHORD) return 0;
  const AF_BEZIER *si = &pOS->BezSeg[i], *sj = &pOS->BezSeg[j];
  double E[2], Ti[2] = {0, 0}, S[2], Tj[2] = {0, 0}, P[2];
  SegmentEnd(si, 1, E);
  SegmentEnd(sj, 0, S);
  if (SegmentFrame(si, 1.0, P, Ti) || SegmentFrame(sj, 0.0, P, Tj)) style = AF_CORNER_CHORD;
  const int dim = si->dim;
  double ez = 0.0, sz = 0.0;
  if (dim > 2) {
    double p[16], q[16];
    AF_EvBezierEnd(si, p);
    AF_EvBezierStart(sj, q);
    ez = p[2];
    sz = q[2];
  }
  /* The sharp corner X where the two tangent lines meet. */
  double X[2] = {0.0, 0.0};
  if (style != AF_CORNER_CHORD) {
    const double SEx = S[0] - E[0], SEy = S[1] - E[1];
    const double cross = Ti[0] * Tj[1] - Ti[1] * Tj[0];
    const double sx = Ti[0] + Tj[0], sy = Ti[1] + Tj[1];
    const double ls = sqrt(sx * sx + sy * sy);
    const double k = ls != 0.0 ? sqrt(SEx * SEx + SEy * SEy) / ls : 0.0;
    if (cross != 0.0 && Ti[0] * SEx + Ti[1] * SEy > 0.0 && Tj[0] * SEx + Tj[1] * SEy > 0.0 &&
        ls != 0.0 && k != 0.0) {
      X[0] = 0.5 * (E[0] + S[0] + k * (Ti[0] - Tj[0]));
      X[1] = 0.5 * (E[1] + S[1] + k * (Ti[1] - Tj[1]));
    } else {
      style = AF_CORNER_CHORD;
    }
  }
  const double p = pOS->t[i][1], mz = 0.5 * (ez + sz);
  const double dot = Ti[0] * Tj[0] + Ti[1] * Tj[1];
  if (style == AF_CORNER_ARC || style == AF_CORNER_CUBIC) {
    const int is_rat = style == AF_CORNER_ARC;
    AF_BEZIER piece = {dim, is_rat, is_rat ? 3 : 4, NewPiece(dim, is_rat, is_rat ? 3 : 4)};
    if (!piece.cv) {
      AF_REPORT_NO_MEMORY(piece.cv);
      return AF_OUT_OF_MEMORY;
    }
    SetPiecePoint(&piece, 0, E, ez, 1.0);
    SetPiecePoint(&piece, piece.order - 1, S, sz, 1.0);
    if (is_rat) {
      SetPiecePoint(&piece, 1, X, mz, sqrt(0.5 * (1.0 + dot)));
    } else {
      const double e3[3] = {E[0], E[1], ez}, s3[3] = {S[0], S[1], sz};
      const double ti[3] = {Ti[0], Ti[1], 0.0}, tj[3] = {Tj[0], Tj[1], 0.0};
      double p1[3], p2[3];
      AF_CubicBezierFromEndTangents(3, e3, ti, s3, tj, p1, p2);
      SetPiecePoint(&piece, 1, p1, p1[2], 1.0);
      SetPiecePoint(&piece, 2, p2, p2[2], 1.0);
    }
    return QueueCornerPiece(&piece, dot <= 0.0, p, pOS);
  }
  /* Straight pieces: E to X to S, or the chord E to S. */
  const double *from[2] = {E, X}, *to[2] = {style == AF_CORNER_SHARP ? X : S, S};
  const double zf[2] = {ez, mz}, zt[2] = {style == AF_CORNER_SHARP ? mz : sz, sz};
  const int pieces = style == AF_CORNER_SHARP ? 2 : 1;
  for (int k = 0; k < pieces; k++) {
    AF_BEZIER line = {dim, 0, 2, NewPiece(dim, 0, 2)};
    if (!line.cv) {
      AF_REPORT_NO_MEMORY(line.cv);
      return AF_OUT_OF_MEMORY;
    }
    SetPiecePoint(&line, 0, from[k], zf[k], 1.0);
    SetPiecePoint(&line, 1, to[k], zt[k], 1.0);
    const int rc = AF_AddPendingJoin(&line, p, pOS);
    if (rc) return rc;
  }
  return 0;
}

/* Returns 0 or AF_OUT_OF_MEMORY. */
int AF_JoinOffsetCorners(AF_OFFSET_STATE *pOS, int first) {
  if (pOS->corner_style < AF_CORNER_ARC || pOS->corner_style > AF_CORNER_CHORD) return 0;
  for (int i = first < 0 ? 0 : first; i + 1 < pOS->count; i++) {
    const double *a = pOS->t[i], *b = pOS->t[i + 1];
    if (a[0] < a[1] && a[1] == b[0] && b[0] < b[1] && AF_OffsetSegmentsApart(pOS, i, i + 1)) {
      const int rc = AF_JoinOffsetCorner(pOS, i, i + 1);
      if (rc) return rc;
    }
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Trimming runs at their crossing
 * ------------------------------------------------------------------------ */

/* Moves segments src..src+n-1 (with their caches and intervals) to dst. */
static void MoveSegments(AF_OFFSET_STATE *pOS, int dst, int src, int n) {
  if (n <= 0 || dst == src) return;
  memmove(pOS->BezSeg + dst, pOS->BezSeg + src, (size_t)n * sizeof(AF_BEZIER));
  memmove(pOS->t + dst, pOS->t + src, (size_t)n * sizeof(pOS->t[0]));
  if (pOS->cache)
    memmove(static_cast<void *>(pOS->cache + dst), pOS->cache + src,
            (size_t)n * sizeof(AF_SEGMENT_CACHE));
}

static void FreeSegment(AF_OFFSET_STATE *pOS, int k) {
  AF_FreeVector(&pOS->BezSeg[k].cv);
  if (pOS->cache) AF_ClearSegmentCache(&pOS->cache[k]);
}

/* Returns the index of the segment after the cut; -1 bad ranges; -2 the
 * runs' facing ends meet; -3 no crossing; AF_OUT_OF_MEMORY. */
int AF_TrimOffsetRuns(int a, int b, int c, int d, AF_OFFSET_STATE *pOS) {
  if (a < 0 || b > pOS->count || a >= b || c < 0 || d > pOS->count || d <= c ||
      (c <= b - 1 && d - 1 >= a))
    return -1;
  if (!AF_OffsetSegmentsApart(pOS, b - 1, c)) return -2;
  if (EnsureCaches(pOS)) return AF_OUT_OF_MEMORY;
  const double tol = kTrimCrossingFraction * AF_OffsetGapTolerance(pOS);
  int i = -1, j = -1;
  double si = 0.0, sj = 0.0;
  for (int p = b - 1; p >= a && i < 0; p--)
    for (int q = c; q < d; q++) {
      double s, u;
      const AF_SEGMENT_CACHE *A = FreshCache(pOS, p), *B = FreshCache(pOS, q);
      if (AF_IntersectOffsetSegments(tol, A, B, &s, &u) != 0) continue;
      if (!(s > 0.0 && u < 1.0 && (s < 1.0 || u > 0.0))) continue;
      i = p;
      j = q;
      si = s;
      sj = u;
      break;
    }
  if (i < 0) return -3;

  AF_BEZIER *A = &pOS->BezSeg[i], *B = &pOS->BezSeg[j];
  const int cvdim = A->dim + A->is_rat;
  if (si < 1.0) {
    AF_ClearSegmentCache(&pOS->cache[i]);
    AF_TrimBezier(si, -1, cvdim, A->order, A->cv);
    pOS->t[i][1] = (1.0 - si) * pOS->t[i][0] + si * pOS->t[i][1];
  }
  if (sj > 0.0) {
    AF_ClearSegmentCache(&pOS->cache[j]);
    AF_TrimBezier(sj, 1, cvdim, B->order, B->cv);
    pOS->t[j][0] = (1.0 - sj) * pOS->t[j][0] + sj * pOS->t[j][1];
  }
  /* Both cut ends meet exactly at the mean of the two. */
  double E[2], S[2];
  SegmentEnd(A, 1, E);
  SegmentEnd(B, 0, S);
  const double M[2] = {0.5 * (E[0] + S[0]), 0.5 * (E[1] + S[1])};
  double *last = A->cv + (size_t)(A->order - 1) * cvdim, *first = B->cv;
  const double wl = A->is_rat ? last[A->dim] : 1.0, wf = B->is_rat ? first[B->dim] : 1.0;
  for (int k = 0; k < 2; k++) {
    last[k] = M[k] * wl;
    first[k] = M[k] * wf;
  }
  AF_ClearSegmentCache(&pOS->cache[i]);
  AF_ClearSegmentCache(&pOS->cache[j]);

  if (j > i) {
    for (int k = i + 1; k < j; k++) FreeSegment(pOS, k);
    MoveSegments(pOS, i + 1, j, pOS->count - j);
    pOS->count -= j - i - 1;
    return i + 1;
  }
  /* The second run lies before the first (the seam of a closed curve):
   * only the loop j..i stays, moved to the front of this call's
   * segments. */
  const int front = pOS->first_new >= 0 && pOS->first_new <= j ? pOS->first_new : 0;
  for (int k = front; k < j; k++) FreeSegment(pOS, k);
  for (int k = i + 1; k < pOS->count; k++) FreeSegment(pOS, k);
  MoveSegments(pOS, front, j, i - j + 1);
  pOS->count = front + i - j + 1;
  pOS->bLoopTrimmed = 1;
  return front;
}

/* Returns 0 or AF_OUT_OF_MEMORY. */
int AF_BridgeOffsetGaps(AF_OFFSET_STATE *pOS, int first) {
  if (pOS->bNoGapBridging) return 0;
  if (first < 0) first = 0;
  int hi = pOS->count;
  for (int k = pOS->count - 1; k > first; k--) {
    if (!(pOS->t[k - 1][1] < pOS->t[k][0])) continue;
    if (AF_OffsetSegmentsApart(pOS, k - 1, k)) {
      int j = k - 1;
      while (j > first && pOS->t[j][0] <= pOS->t[j - 1][1]) j--;
      const int r = AF_TrimOffsetRuns(j, k, k, hi, pOS);
      if (r == AF_OUT_OF_MEMORY) return r;
      k = r >= 1 ? r : j;
    }
    hi = k;
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Self-crossings
 * ------------------------------------------------------------------------ */

static int AppendCrossing(AF_OFFSET_STATE *pOS, int i, int j, double si, double sj) {
  if (pOS->crossing_count >= pOS->crossing_length) {
    if (pOS->crossing_length > INT_MAX - kCrossingGrowth) {
      AF_REPORT_NO_MEMORY(pOS->crossings);
      return AF_OUT_OF_MEMORY;
    }
    const int n = pOS->crossing_length + kCrossingGrowth;
    AF_OFFSET_CROSSING *list =
        static_cast<AF_OFFSET_CROSSING *>(malloc((size_t)n * sizeof(AF_OFFSET_CROSSING)));
    if (!list) {
      AF_REPORT_NO_MEMORY(pOS->crossings);
      return AF_OUT_OF_MEMORY;
    }
    if (pOS->crossing_count)
      memcpy(list, pOS->crossings, (size_t)pOS->crossing_count * sizeof(AF_OFFSET_CROSSING));
    free(pOS->crossings);
    pOS->crossings = list;
    pOS->crossing_length = n;
  }
  pOS->crossings[pOS->crossing_count++] = {i, j, si, sj, 0, 0};
  return 0;
}

/* The entries of one call's crossing search and the range of segments it
 * looked at; neighbours wrap within [first, end). */
struct CrossingList {
  AF_OFFSET_CROSSING *e;
  int count;
  int first, end;
  bool closed;
  int next_group = 0;
  int Wrap(int k) const {
    const int n = end - first;
    return first + ((k - first) % n + n) % n;
  }
};

/* Looks for the twin of entry e at a joint: the first other unflagged
 * entry on the pair {n, other} whose parameter on n is want.  Returns its
 * index or -1, and the twin's side bit in *bit. */
static int FindTwin(const CrossingList &L, int e, int n, int other, double want, bool at_start,
                    int *bit) {
  for (int k = 0; k < L.count; k++) {
    if (k == e) continue;
    const AF_OFFSET_CROSSING &x = L.e[k];
    if (x.flags & (AF_CROSSING_START_I | AF_CROSSING_END_I | AF_CROSSING_START_J)) continue;
    if (x.i == n && x.j == other && x.si == want) {
      *bit = at_start ? AF_CROSSING_END_I : AF_CROSSING_START_I;
      return k;
    }
    if (x.j == n && x.i == other && x.sj == want) {
      *bit = at_start ? AF_CROSSING_END_J : AF_CROSSING_START_J;
      return k;
    }
  }
  return -1;
}

/* One side of entry e at a joint: sets e's flags for that side and pairs
 * it with the entry of the same crossing on the neighbouring segment, or
 * marks e for removal when there is none. */
static void SettleJointSide(CrossingList &L, int e, int side) {
  AF_OFFSET_CROSSING &x = L.e[e];
  const int seg = side ? x.j : x.i, other = side ? x.i : x.j;
  const double s = side ? x.sj : x.si;
  if (s != 0.0 && s != 1.0) return;
  const bool at_start = s == 0.0;
  x.flags = side ? (at_start ? AF_CROSSING_START_J : AF_CROSSING_END_J)
                 : (at_start ? AF_CROSSING_START_I : AF_CROSSING_END_I);
  int n = at_start ? seg - 1 : seg + 1;
  const bool wraps = n < L.first || n >= L.end;
  n = L.Wrap(n);
  int twin = -1, bit = 0;
  if (n != x.i && n != x.j && (!wraps || L.closed))
    twin = FindTwin(L, e, n, other, at_start ? 1.0 : 0.0, at_start, &bit);
  if (twin < 0) {
    x.flags |= AF_CROSSING_REMOVE;
    return;
  }
  AF_OFFSET_CROSSING &y = L.e[twin];
  y.flags |= bit;
  double *mine = side ? &x.si : &x.sj;
  double *theirs = y.i == other ? &y.si : &y.sj;
  *theirs = 0.5 * (*theirs + *mine);
  *mine = *theirs;
  x.group = y.group = ++L.next_group;
}

/* Joins crossings at the end of a segment with those at the start of the
 * next into one group. */
static void LinkJoints(CrossingList &L) {
  for (int e = 0; e < L.count; e++) {
    AF_OFFSET_CROSSING &x = L.e[e];
    if (!(x.flags & (AF_CROSSING_END_I | AF_CROSSING_END_J))) continue;
    const int k = (x.flags & AF_CROSSING_END_I) ? x.i : x.j;
    if (k == L.end - 1 && !L.closed) continue;
    const int n = L.Wrap(k + 1);
    for (int f = 0; f < L.count; f++) {
      if (f == e) continue;
      AF_OFFSET_CROSSING &y = L.e[f];
      const bool at_start = (y.i == n && (y.flags & AF_CROSSING_START_I)) ||
                            (y.j == n && (y.flags & AF_CROSSING_START_J));
      if (!at_start) continue;
      if (!x.group) x.group = ++L.next_group;
      if (!y.group) {
        y.group = x.group;
      } else if (y.group != x.group) {
        const int from = y.group;
        for (int g = 0; g < L.count; g++)
          if (L.e[g].group == from) L.e[g].group = x.group;
      }
    }
  }
}

/* Returns 0 or AF_OUT_OF_MEMORY. */
int AF_FindOffsetSelfIntersections(AF_OFFSET_STATE *pOS, int first, int end) {
  if (!pOS->bFindCrossings || first < 0 || end - first < 3 || end > pOS->count) return 0;
  if (EnsureCaches(pOS)) return AF_OUT_OF_MEMORY;
  const double tol = kSelfCrossingFraction * AF_OffsetGapTolerance(pOS);
  const int base = pOS->crossing_count;
  const int last = end - 1;
  const bool ring = !AF_OffsetSegmentsApart(pOS, last, first);
  for (int i = first; i < end; i++)
    for (int j = i + 2; j < end; j++) {
      if (i == first && j == last && ring) continue;
      double si, sj;
      if (AF_IntersectOffsetSegments(tol, FreshCache(pOS, i), FreshCache(pOS, j), &si, &sj) != 0)
        continue;
      if (si == 0.0 && sj == 1.0 && !AF_OffsetSegmentsApart(pOS, j, i)) continue;
      const int rc = AppendCrossing(pOS, i, j, si, sj);
      if (rc) return rc;
    }
  CrossingList L = {pOS->crossings + base, pOS->crossing_count - base, first, end, false};
  for (int e = 0; e < L.count; e++) L.e[e].group = L.e[e].flags = 0;
  {
    double S[16], E[16];
    const AF_BEZIER *s0 = &pOS->BezSeg[first], *s1 = &pOS->BezSeg[last];
    if (s0->dim <= 16 && AF_EvBezierStart(s0, S) == 0 && AF_EvBezierEnd(s1, E) == 0) {
      double d2 = 0.0;
      for (int d = 0; d < 3 && d < s0->dim; d++) d2 += (S[d] - E[d]) * (S[d] - E[d]);
      L.closed = d2 <= tol * tol;
    }
  }
  for (int e = 0; e < L.count; e++) {
    if (L.e[e].flags & (AF_CROSSING_START_I | AF_CROSSING_END_I | AF_CROSSING_START_J)) continue;
    SettleJointSide(L, e, 0);
    SettleJointSide(L, e, 1);
  }
  int kept = 0;
  for (int e = 0; e < L.count; e++)
    if (!(L.e[e].flags & AF_CROSSING_REMOVE)) L.e[kept++] = L.e[e];
  L.count = kept;
  pOS->crossing_count = base + kept;
  LinkJoints(L);
  return 0;
}
