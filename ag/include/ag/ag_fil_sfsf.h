/* ag_fil_sfsf.h: the rolling-ball fillet between two surfaces whose
 * offsets by the signed radius the caller has made: the centre curve
 * traced as the offsets' intersection and cut into segments at corners,
 * each segment fitted span by span into its centre curve, its two rails
 * and their parameter curves (rational cubics and quadratics) and the
 * fillet surface of circular cross-sections, refined where a span misses
 * the true fillet, welded when closed, and finished with its final
 * orientation and cross-section parameter.  Not here: the offsets, the
 * face-pair fillet that trims the segments to faces (ag_fil_seg.h). */
#ifndef ZT_AG_FIL_SFSF_H
#define ZT_AG_FIL_SFSF_H

#include "ag/ag.h"
#include "ag/ag_fil_seg.h"

struct AG_SSX_WORK;
struct AG_SSX_END;
struct AG_XSS_HEADER;

/* Routine id of the error reports of this module (category 909): error 1
 * a warning (severity 1) after which the status word is cleared, error 2
 * severity 2. */
#define AG_ERR_FIL_MID 3132
/* Deepest halving of a span. */
#define AG_FIL_MAX_DEPTH 10
/* Share of the fitting and angle tolerances a span's halves must meet. */
#define AG_FIL_KEEP 0.8
/* Ends of a segment closer than this are the same point (distance
 * tolerance of the middle Newton, floor of the tracing tolerance). */
#define AG_FIL_DIST_TOL 1e-6

/* One point of the centre curve, made from an end of the traced
 * intersection of the offsets; a node of a ring (next, prev first). */
struct AG_FIL_PT {
  AG_FIL_PT *next;
  AG_FIL_PT *prev;
  int word0;       /* 0 */
  int id;          /* the intersection point's id (equal at one point) */
  int branch;      /* 1 for a branch end of a tangential point */
  int end;         /* > 0 leaving the traced piece's patch pair, < 0 entering */
  double K[3];     /* centre */
  double TK[3];    /* unit centre tangent */
  double zero;     /* 0 */
  int flag;        /* copied */
  double uvA[2];   /* (u, v) on A (and on its offset) */
  double duvA[2];  /* direction of the curve in A's (u, v) */
  double RA[3];    /* rail point on A */
  double TA[3];    /* unit rail tangent on A */
  int wordsA[7];   /* A's side data, copied */
  double uvB[2];
  double duvB[2];
  double RB[3];
  double TB[3];
  int wordsB[6];
};

/* The curves of a span: 0 the centre, 1 rail A, 2 rail B (3D), 3 the
 * parameter curve of rail A on A, 4 that of rail B on B (2D, the first
 * two coordinates used). */
#define AG_FIL_NCRV 5
struct AG_FIL_SPAN_CRV {
  double P0[3], T0[3];  /* start point and tangent */
  double P1[3], T1[3];  /* end point and tangent */
  double Pm[3], Tm[3];  /* true middle point and tangent */
  int shape;            /* 1 straight; 2, 3 a conic through the middle; 0 general */
};
/* One span between two consecutive points, with its parameters. */
struct AG_FIL_SPAN {
  AG_FIL_SPAN_CRV crv[AG_FIL_NCRV];
  double t0, tm, t1;
};

/* The circular cross-section arc from rail point PA to PB about the centre
 * K as a rational quadratic's middle control point M with weight w, and
 * with dPA, dPB, dK given (all or none) the derivative dM of M along the
 * fillet.  1 the arc's tangents meet (w the cosine of half its angle, 1
 * when the arc is too flat to tell); 2 they do not (a half circle, or a
 * degenerate or inconsistent triangle): M the midpoint of PA and PB, w 1.
 * Never a value that is not a number. */
int ag_fil_xsec_arc(const double *PA, const double *PB, const double *K, const double *dPA,
                    const double *dPB, const double *dK, double *M, double *dM, double *w);

/* Fills a centre-curve point from an intersection end e: its words, centre
 * and centre tangent, (u, v) and directions on both surfaces, and the rail
 * points and unit rail tangents on pair's surfaces A and B.  0; -1 when a
 * surface cannot be evaluated or a rail tangent vanishes. */
int ag_fil_pt_from_end(const AG_FIL_CTX *pair, const AG_SSX_END *e, AG_FIL_PT *pt);

/* The true middle of the span from p0 to p1 on the plane (M, N): (u, v) on
 * both offsets predicted at fraction f (0.5, halved on a failure, four
 * tries) and moved onto the offsets' intersection in that plane.  0 found
 * (mid filled); 1 no convergence: reported as warning 3132/1 (status
 * cleared) and mid filled from the prediction; -1 no try could solve, or
 * the offsets' normals are parallel: reported as 3132/2 (status set). */
int ag_fil_mid_data(const AG_FIL_CTX *pair, const AG_FIL_PT *p0, const AG_FIL_PT *p1,
                    const double *M, const double *N, AG_FIL_PT *mid, int *status);

/* The span record from p0 to p1 starting at parameter t0: its points, true
 * middles (mid receives the middle point), parameters and shape codes
 * under the fitting tolerance.  0; 1 the middle did not converge (span
 * kept as predicted); -1 the middle failed (3132/2, status set). */
int ag_fil_span_fill(const AG_FIL_CTX *pair, const AG_FIL_PT *p0, const AG_FIL_PT *p1, double t0,
                     AG_FIL_SPAN *span, AG_FIL_PT *mid, int *status);

/* The shape code of a 2D span curve from the heights of its end tangent
 * lines and its middle above the chord: 1 straight (all below 1e-4); 2
 * a conic through the middle (both tangent lines on one side, the middle
 * between the chord and both); 0 otherwise, or for a chord or end
 * direction that gives no height. */
int ag_fil_shape2(const AG_FIL_SPAN_CRV *c);
/* The shape codes of all five curves of span under the fitting tolerance:
 * the 3D curves 1 straight, the conic's code plus one when the middle
 * fits that conic, else 0. */
void ag_fil_span_shapes(AG_FIL_SPAN *span, double tol);
/* The span record from p0 through its middle m to p1 over [t0, t1] with
 * its shape codes under tol. */
void ag_fil_span_set(const AG_FIL_PT *p0, const AG_FIL_PT *m, const AG_FIL_PT *p1, double t0,
                     double t1, double tol, AG_FIL_SPAN *span);
/* The section plane (M, N) of the centre conic of the span p0 to p1: 1, or
 * 0 for a chord shorter than machine epsilon. */
int ag_fil_span_plane(const AG_FIL_PT *p0, const AG_FIL_PT *p1, double *M, double *N);

/* Traces the centre curve of pair (the intersection of its offsets, with
 * the distance tolerance raised to AG_FIL_DIST_TOL) with the caller's
 * engine records work and xh, cuts each traced chain into segments at
 * corners (consecutive ends of one point turning by more than half a
 * degree) and appends them to *segs (pair->segs when segs is null).  0;
 * -1 out of memory (status set); a status of the engine ends the trace
 * and is left in *status.  The caller frees the engine records' lists. */
int ag_fil_ssx(AG_FIL_CTX *pair, AG_XOO_SEG **segs, AG_SSX_WORK *work, AG_XSS_HEADER *xh,
               int *status);

/* Fits the five curves and the surface of every segment of pair that has
 * points, span by span; with refine set each span is halved (at most
 * AG_FIL_MAX_DEPTH levels) until its halves' middles lie within 0.8 of
 * the fitting tolerance and its surface normals at both rails within a
 * sine of 0.8 angle_tol (radians) of the surfaces'; closed segments are
 * welded.  Stops at the first segment that sets *status (its curves so
 * far are kept).  0; -1 when a status was set. */
int ag_fil_entry(AG_FIL_CTX *pair, int refine, double angle_tol, int *status);

/* The exact fillet of a plane and a cylinder whose axis lies along the
 * plane's normal, in place of ag_fil_entry: every traced segment gets the
 * circles of the cylinder's row at the rail's height (rail on the
 * cylinder), on the plane and at the ball's centre, one parametrisation
 * over [0, rho * sweep], a parameter line on the cylinder, the affine
 * image of the plane's rail on the plane, and the torus surface between
 * the rails (rail A at v = 0, quarter circles across, not yet finished).
 * 1 built; 0 when the pair or a traced segment is not of that shape
 * (nothing changed); -1 with *status out of memory. */
int ag_fil_torus_segs(AG_FIL_CTX *pair, int *status);

/* Finishes the surface of every segment that has points: with flip set
 * the cross-sections are reversed (rail B at v = 0); box, collapsed-side
 * flags and properties are renewed and v is mapped onto [0, L], L the
 * average length of four cross-sections.  0; -1 when a surface could not
 * be finished (status set). */
int ag_fil_bld_srfs(AG_FIL_CTX *pair, int flip, int *status);

#endif
