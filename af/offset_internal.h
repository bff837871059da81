/* offset_internal.h: the steps of the planar curve offset that offset.cpp
 * and offset_join.cpp share with each other and with the tests: the span
 * walk and the pieces, the control polygon, the segment arrays, and the
 * corners, gaps and self-crossings of the segment list (plane frame).
 * Not installed; the public face is af/af.h. */
#ifndef AF_OFFSET_INTERNAL_H
#define AF_OFFSET_INTERNAL_H

#include "af_check.h"

/* ------------------------------------------------------------------------
 * offset.cpp
 * ------------------------------------------------------------------------ */

/* The worker on a curve already in the plane frame.  Returns 0 for a zero
 * distance, the span walk's result (-1 a tight part could not be cut out),
 * AF_ILLEGAL_INPUT or AF_OUT_OF_MEMORY. */
int AF_OffsetBezierSegments(const AF_NURB *pNurb, double t0, double t1,
                            AF_OFFSET_STATE *pOS);
/* Span callback of the walk (user is the offset state). */
int AF_OffsetSpanCallback(void *user, const AF_NURB *pNurb, double t0,
                          double t1, const AF_BEZIER *pBez);
/* Offsets one Bezier piece covering [t0, t1] of the curve.  Returns 0, -1
 * when a tight part cannot be cut out within the depth limit, or
 * AF_OUT_OF_MEMORY. */
int AF_OffsetBezierPiece(int depth, const AF_BEZIER *pBez, double t0,
                         double t1, AF_OFFSET_STATE *pOS);
/* Moves the legs of a control polygon (x and y only) by distance and makes
 * them meet again; bIsClosed joins the last point back to the first.
 * Returns 0, AF_ILLEGAL_INPUT or AF_OUT_OF_MEMORY. */
int AF_OffsetControlPolygon(double distance, int bIsClosed, int dim,
                            int is_rat, int count, int stride, double *P);
/* Grows the segment arrays (and the caches) by 128.  0 or
 * AF_OUT_OF_MEMORY (reported; the arrays as they were). */
int AF_GrowOffsetSegments(AF_OFFSET_STATE *pOS);


/* ------------------------------------------------------------------------
 * offset_join.cpp: corners, gaps and self-crossings of the segment list
 * ------------------------------------------------------------------------ */

/* The gap tolerance of the state: the smaller of its tolerance and a
 * fraction of |distance| (a fixed fraction of |distance| without a
 * tolerance), computed once and cached. */
double AF_OffsetGapTolerance(AF_OFFSET_STATE *pOS);
/* 1 when the end of segment i and the start of segment j are more than the
 * gap tolerance apart, else 0. */
int AF_OffsetSegmentsApart(AF_OFFSET_STATE *pOS, int i, int j);
/* Queues corner pieces at the outer corners between consecutive segments
 * from first on.  0 or AF_OUT_OF_MEMORY. */
int AF_JoinOffsetCorners(AF_OFFSET_STATE *pOS, int first);
/* Queues the corner piece(s) from the end of segment i to the start of
 * segment j.  0 or AF_OUT_OF_MEMORY. */
int AF_JoinOffsetCorner(AF_OFFSET_STATE *pOS, int i, int j);
/* Appends a corner piece (its cv array moves into the list; freed on
 * failure) with curve parameter p.  0 or AF_OUT_OF_MEMORY. */
int AF_AddPendingJoin(AF_BEZIER *piece, double p, AF_OFFSET_STATE *pOS);
/* Trims the runs on both sides of every parameter hole from first on.
 * 0 or AF_OUT_OF_MEMORY. */
int AF_BridgeOffsetGaps(AF_OFFSET_STATE *pOS, int first);
/* Trims the runs a..b-1 and c..d-1 at their crossing.  Returns the index
 * of the segment after the cut; -1 bad ranges; -2 no gap between segments
 * b-1 and c; -3 no crossing; AF_OUT_OF_MEMORY. */
int AF_TrimOffsetRuns(int a, int b, int c, int d, AF_OFFSET_STATE *pOS);
/* Fills the crossing list for segments first..end-1 when bFindCrossings is
 * set.  0 or AF_OUT_OF_MEMORY. */
int AF_FindOffsetSelfIntersections(AF_OFFSET_STATE *pOS, int first, int end);
/* Build, fill the fat line of, and invalidate a segment cache.  Prepare
 * returns 0, or -1 when the segment cannot be evaluated. */
int AF_PrepareSegmentCache(const AF_BEZIER *pSeg, AF_SEGMENT_CACHE *pCache);
void AF_SetFatLine(const AF_BEZIER *pSeg, AF_SEGMENT_CACHE *pCache);
void AF_ClearSegmentCache(AF_SEGMENT_CACHE *pCache);
/* 0 when the two segments are surely more than tol apart, else 1. */
int AF_FatLinesOverlap(double tol, const AF_SEGMENT_CACHE *pA,
                       const AF_SEGMENT_CACHE *pB);
/* Crossing parameters of two cached segments.  0 found; 1 not within
 * tol; -1 rejected by the fat lines or parallel lines. */
int AF_IntersectOffsetSegments(double tol, const AF_SEGMENT_CACHE *pA,
                               const AF_SEGMENT_CACHE *pB, double *sA,
                               double *sB);
/* Crossing of P0 + s D0 and P1 + u D1 in 2-D.  0, or -1 when parallel (s
 * and u then 0.5). */
int AF_IntersectLines2D(const double *P0, const double *D0, const double *P1,
                        const double *D1, double *s, double *u);
/* |A(s) - B(u)|^2 over (s, u) and its gradient; ctx points at two
 * AF_BEZIER pointers.  Callbacks of AF_MinimizeInBox; 0 or -1. */
int AF_SegmentGapFunc(void *ctx, const double *point, double *f);
int AF_SegmentGapGradient(void *ctx, const double *point, double *grad);

#endif /* AF_OFFSET_INTERNAL_H */
