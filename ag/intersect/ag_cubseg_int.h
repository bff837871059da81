/* ag_cubseg_int.h: what the conic-shaped cubic fitters share (internal to
 * the kernel): the placement of a span's control points when it is made
 * straight or replaced by two halves, and the cubic segment routines of
 * the callback-curve fitter. */
#ifndef AG_CUBSEG_INT_H
#define AG_CUBSEG_INT_H

#include "ag/ag.h"

/* The inner control points of the cubic span after node K (its successor
 * and the node after that) become P0 + d T0 and P1 - d T1 with weight 1,
 * d = AG_CUBSEG_THIRD |P1 - P0|.  0; -1 when the span has no inner nodes. */
int ag_cubseg_make_straight(AG_SPLINE *bs, AG_CNODE *K, const double *P0, const double *T0,
                            const double *P1, const double *T1);

/* Replaces the cubic span after node K by two: three new nodes sharing
 * one new knot tm go after K (Qa with wa, Qb with wb, the split point Pm
 * with weight 1) and the span's inner nodes take Qc (wc) and Qd (wd); the
 * span count grows by 3.  0; -1 when memory cannot be had (nothing
 * changed). */
int ag_cubseg_split_span(AG_SPLINE *bs, AG_CNODE *K, double tm, const double *Qa, double wa,
                         const double *Qb, double wb, const double *Pm, const double *Qc,
                         double wc, const double *Qd, double wd);

/* Stores P (bs->dim doubles) with weight w at node x of the rational
 * spline bs in its storage kind (coordinates times w when homogeneous). */
void ag_cubseg_set_cp(const AG_SPLINE *bs, AG_CNODE *x, const double *P, double w);

/* Links count (1 to 3) new nodes sharing one new knot after `after`, node
 * k holding P[k] with weight w[k]; the first of them, or null when memory
 * cannot be had (nothing linked).  The span count is the caller's. */
AG_CNODE *ag_cubseg_link_nodes(const AG_SPLINE *bs, AG_CNODE *after, double knot, int count,
                               const double *const *P, const double *w);

/* The first span of the callback-curve cubic fitter: the conic through
 * seg's ends (P0, T0, P1, T1 filled) and the middle found on the conic's
 * frame plane (or, failing that, the plane across the chord), as a cubic
 * span over [0, s1] with chord-length parameters; *tm the middle's
 * callback parameter.  Null, with *err 1 for a zero chord or 2 when no
 * middle is found, or when the frame cannot be built. */
AG_SPLINE *ag_pcrv_fit_conic_seg(double t0, double t1, AG_PCRV_EVAL_FN eval, void *data,
                                 double tol, double *tm, AG_PCRV_SEG *seg, int *err);

/* The acceptance test of the span at bs's cursor (callback interval
 * [t0, t1], middle tm) with its half records: 1 accepted (made straight,
 * or both halves' middles within 0.8 tol of the span); 0 split into the
 * halves' two spans (both still to refine) or a half's middle not found
 * (*err 1 or 2).  tq receives the halves' middle callback parameters; a
 * failed plane crossing passes with *err 3; a split that cannot get its
 * memory leaves the span and sets *err 4. */
int ag_pcrv_fit_conic_rec(double t0, double t1, AG_PCRV_EVAL_FN eval, void *data, double tol,
                          double tm, double *tq, int ps, AG_PCRV_SEG *first,
                          AG_PCRV_SEG *second, AG_SPLINE *bs, int *err);

#endif
