/* ag_crv_build.h: constructing and measuring kernel curves: line and
 * circle queries, exact circles and arcs, point projection onto curves
 * (local refinement, the box-pruned global searches, the perpendicular
 * foot variant and the tolerance tests), Romberg integration, curve
 * length with its cached record, conic spans, corners with given tangents
 * and the interactive drag of a curve point.  None of these report
 * through the status word unless a function says so; results are return
 * codes as each comment gives them. */
#ifndef AG_AG_CRV_BUILD_H
#define AG_AG_CRV_BUILD_H

#include "ag/ag_run.h"

struct AG_OB;
struct AG_SPLINE;
struct AG_CURVE;
struct AG_CNODE;

/* Two lines meet when their closest points are nearer than this; a
 * circular span's apex this close to the centre is degenerate; circles
 * need a radius above this. */
#define AG_LN_MEET_TOL 1e-6
#define AG_ARC_APEX_MIN 1e-12
#define AG_CIRCLE_MIN_RADIUS 1e-6

/* ------------------------------------------------------------------------
 * Lines and circles (line directions are unit vectors)
 * ------------------------------------------------------------------------ */
/* The distance from P to the line through L along D. */
double ag_dist_pt_ln(const double *P, const double *L, const double *D, int dim);
/* The closest points Q1, Q2 of two lines and their distance (dist may be
 * null): 0; 1 for parallel lines, each point then halfway between its
 * line's base point and the foot of the other base point. */
int ag_ln_ln_closest(const double *P1, const double *D1, const double *P2, const double *D2,
                     double *dist, double *Q1, double *Q2, int dim);
/* X = the midpoint of the closest points (always written): 1 when the
 * lines meet within AG_LN_MEET_TOL; 0 when they do not or are parallel. */
int ag_x_ln_ln(const double *P1, const double *D1, const double *P2, const double *D2,
               double *X, int dim);
/* The circle through three points (dim 2 or 3): centre, radius and the
 * unit normal N (3 doubles) of (P0 - P1) x (P2 - P1) (2-D: (0, 0, +-1)).
 * 0 found; 3 collinear or coincident points (or another dim), radius 0;
 * 2 (1) the second (first) chord has no direction, centre = P0; 4 the
 * bisectors do not meet (centre and radius still written). */
int ag_cen_rad(const double *P0, const double *P1, const double *P2, int dim, double *centre,
               double *radius, double *N);
/* Apex (middle control point) and weight of the circular span from P0 to
 * P1 about Z (3-D points).  *error 0; when the end points and the centre
 * are collinear (a half turn) apex and weight are not written; 1 when the
 * apex is within AG_ARC_APEX_MIN of the centre (the error hook is called,
 * routine 1141, and the weight is 1). */
void ag_arc_apex_wt(const double *P0, const double *P1, const double *Z, double *apex,
                    double *weight, int *error);
/* The two-chord length |P0 - S| + |S - P2| of the rational quadratic with
 * middle point Q of weight w, S its point at the parameter middle. */
double ag_conic_shoulder_len(const double *P0, const double *Q, const double *P2, double w,
                             int dim);

/* ------------------------------------------------------------------------
 * Circles and arcs: rational quadratic splines (ctype AG_CIRCLE) of one to
 * four pieces.  Status words are set to 0 on entry.
 * ------------------------------------------------------------------------ */
/* The arc from P0 through P1 to P2.  Status 1 dim not 2 or 3 (null); 2 no
 * circle through the points (null); 3 a degenerate piece (the spline is
 * still returned). */
AG_SPLINE *ag_bs_circle_bld(const double *P0, const double *P1, const double *P2, int dim,
                            int *status);
/* The same arc in a new curve; null whenever the status is above 0. */
AG_CURVE *ag_bs_circle(const double *P0, const double *P1, const double *P2, int dim,
                       int *status);
/* The full circle through Q1, Q2, Q3 from Q1 in their sense (form from
 * the geometry).  Status 1 dim not 2 or 3; 2 no circle; 3 a degenerate
 * piece (spline returned). */
AG_SPLINE *ag_bs_arc_3pt(const double *Q1, const double *Q2, const double *Q3, int dim,
                         int *status);
AG_CURVE *ag_crv_arc_3pt(const double *Q1, const double *Q2, const double *Q3, int dim,
                         int *status);
/* The full circle about c of radius r in the plane of N (2-D: N is not
 * read), starting at c + r v and running clockwise about N.  Status 1 r
 * not above AG_CIRCLE_MIN_RADIUS; 4 dim not 2 or 3; 2 N cannot be
 * normalised; 3 the three-point circle reported a status. */
AG_SPLINE *ag_bs_circle_crn(const double *c, double r, const double *N, int dim, int *status);
AG_CURVE *ag_crv_circle_crn(const double *c, double r, const double *N, int dim, int *status);
/* The arc about c from S counter-clockwise about N (null or 2-D: +z) to
 * the direction of E (E off the circle is moved onto it along its ray).
 * Status 2 |S - c| below AG_CIRCLE_MIN_RADIUS (null); else as
 * ag_bs_circle_bld. */
AG_SPLINE *ag_bs_arc_cse(const double *c, const double *S, const double *E, const double *N,
                         int dim, int *status);
/* The arc of radius r about c from angle a0 to a1 (radians, from the
 * direction of X in the plane of N).  Null for r below
 * AG_CIRCLE_MIN_RADIUS, dim not 2 or 3, a sweep shorter than 1e-6 / r
 * (3-D: a sweep that is not positive), or a frame that cannot be made.
 * A sweep within 1e-6 / r of a full turn gives a closed circle; 2-D
 * negative sweeps run clockwise. */
AG_SPLINE *ag_bs_arc(const double *c, const double *N, double r, const double *X, double a0,
                     double a1, int dim);
AG_SPLINE *ag_bs_arc_simple(const double *c, double r, const double *X, double a0, double a1);
AG_SPLINE *ag_bs_arc_w(const double *c, const double *N, double r, const double *X, double a0,
                       double a1);

/* ------------------------------------------------------------------------
 * Point projection onto curves
 * ------------------------------------------------------------------------ */
/* The parameter t of the point of a spline, curve, trimmed edge (on its
 * 3D curve, negated for a reversed edge) or other one-parameter object
 * nearest P.  With n not 0, *t is a start value and max(n, 5) the
 * local step's iteration limit; with n 0 only the global search runs.  A
 * point on the seam of a closed object answers the domain end nearer the
 * start value.  0 found; -1 null object or point, or a trimmed edge
 * without a 3D curve; the global search found nothing: -2 spline, -3
 * curve or trimmed edge, -4 other class (n not 0), -5 spline, -6 any
 * other (n 0). */
int ag_pt_crv_param(AG_OB *ob, const double *P, int n, double *t);
/* Newton refinement from *t on a one-parameter object of dimension 2 to
 * 16, with a bracketed minimisation when it overshoots.  0 converged (*t
 * the parameter); 1 the limit m was reached; -1 another dimension, no
 * knots or a failed evaluation; -2 a zero first derivative; -3 no point
 * inside the bracket nearer than its ends; -4 the minimisation did not
 * converge. */
int ag_pt_crv_local(AG_OB *ob, const double *P, int m, double *t);
/* The seam rule of a closed parameter range [lo, hi]: when *x lies more
 * than 0.6 of the range from start and within 1e-10 (times the range when
 * it is 1 or more) of one end, it moves to the other end. */
void ag_param_seam_choice(double start, double lo, double hi, double *x);
/* Global searches: 1 found (*t, the spline's node or the curve's bs left
 * on the span or piece holding the nearest point), 0 not.  *status = 0. */
int ag_bs_pt_proj(AG_SPLINE *bs, const double *P, double *t, int *status);
int ag_crv_pt_proj(AG_CURVE *crv, const double *P, double *t, int *status);
/* Among the feet of the perpendiculars from Q onto the curve (span ends
 * are not candidates) the one nearest P: 1 found, 0 not. */
int ag_crv_pt_proj_exact(AG_CURVE *crv, const double *Q, const double *P, double *t,
                         int *status);
/* Nearest point of a one-span spline on [0, 1]: 1 found, 0 not. */
int ag_bs_pt_proj_exact(AG_SPLINE *bez, const double *P, double *t);
/* A foot of the perpendicular from P on the one-span spline, in its own
 * parameter (the spline's knots and ctype restored): 1 found, 0 not. */
int ag_span_pt_perp(AG_SPLINE *bez, const double *P, double *t);
/* 1 when the curve passes strictly within d of P, or an end lies within
 * d (*t set); 0 otherwise or for a null curve.  *flag = 0. */
int ag_pt_on_crv_tol(const double *P, AG_CURVE *crv, double d, double *t, int *flag);
/* -1 P within d of the curve's start (*t its start), 1 of its end (*t
 * its end), 0 otherwise or for a null curve. */
int ag_crv_pt_at_end(const double *P, AG_CURVE *crv, double d, double *t);
/* The parameters in [a, b] of the feet of the perpendiculars from P on a
 * one-span spline in power form (ctype 101 or 102) or with a special
 * evaluator, into roots (room for 3m + 1), ascending: their number; -1
 * when (c - P) . c' vanishes identically or the span is in another form. */
int ag_bez_pt_perp(const double *P, AG_SPLINE *bez, double a, double b, double *roots);

/* ------------------------------------------------------------------------
 * Romberg integration
 * ------------------------------------------------------------------------ */
typedef double (*AG_INTEG_FN)(double x, void *data);
typedef void (*AG_INTEG_VEC_FN)(const double *x, void *data, double *out);
/* Most rows of ag_integ_fn; most components of ag_integ_adapt. */
#define AG_INTEG_ROWS 20
#define AG_INTEG_MAX_COMP 15
/* The integral of f over [a, b] (tol raised to machine epsilon): 0
 * converged, *result the value; 1 not within AG_INTEG_ROWS rows, *result
 * 0. */
int ag_integ_fn(AG_INTEG_FN f, void *data, double a, double b, double tol, double *result);
/* The integral of a vector function of ncomp (1..AG_INTEG_MAX_COMP)
 * components over the box [lo, hi] of nvar variables: 0 converged; 1 not
 * converged (result the best extrapolation, error the estimates) or bad
 * arguments (nvar or ncomp out of range: result and error cleared).  Not
 * re-entrant. */
int ag_integ_adapt(AG_INTEG_VEC_FN f, void *data, const double *lo, const double *hi, int nvar,
                   int ncomp, const double *abs_tol, const double *rel_tol, int max_levels,
                   double *result, double *error);

/* Frees every node of the ring from head (records with next and prev
 * links and nothing else to free); nothing for null. */
template <typename T>
inline void ag_ring_nodes_free(T *head) {
  if (!head) return;
  head->prev->next = nullptr;
  for (T *x = head; x;) {
    T *next = x->next;
    ag_mem_free(&x);
    x = next;
  }
}

/* Result chains: a keyed ring of data words. */
struct AG_CHAIN_NODE {
  AG_CHAIN_NODE *next;
  AG_CHAIN_NODE *prev;
  void *data;
};
struct AG_CHAIN {
  double key;
  void *holder[2];
  AG_CHAIN_NODE *head;
  void *extra;
};
/* A new chain with an empty ring; null when it cannot be allocated. */
AG_CHAIN *ag_chain_new(double key);
/* A node after node (or a ring of one for null node); null on failure. */
AG_CHAIN_NODE *ag_chain_add(AG_CHAIN_NODE *node, void *data);
/* Frees the ring and the record; *chain becomes null. */
void ag_free_chain(AG_CHAIN **chain);

/* ------------------------------------------------------------------------
 * Curve length
 * ------------------------------------------------------------------------ */
/* Length of one span. */
struct AG_LENG_SPAN {
  AG_LENG_SPAN *next;
  AG_LENG_SPAN *prev;
  AG_CNODE *node;
  double length;
};
/* The length record hung on a spline (property AG_PROP_LENGTH).  failures
 * counts the spans that did not reach their tolerance, so that a cached
 * answer reports them too. */
struct AG_LENG_REC {
  double tol;
  double length;
  AG_LENG_SPAN *spans;
  int failures;
};
/* Lengths below this tolerance are not asked for. */
#define AG_LENG_MIN_TOL 1e-6
/* The length of a curve to tol: 0 for null; *failures (may be null) the
 * number of pieces that did not reach their share of tol. */
double ag_leng_crv_tol(AG_CURVE *crv, double tol, int *failures);
/* The length of a spline to tol (cached; a looser later request costs
 * nothing): 0 for null; *failures (may be null) the spans that did not
 * reach their tolerance, also for a cached answer. */
double ag_leng_bs_tol(AG_SPLINE *bs, double tol, int *failures);
/* The length of the span at the spline's cursor: *flag 0 when reached, 1
 * when the integration did not converge (length 0). */
double ag_leng_span(AG_SPLINE *bs, double tol, int *flag);
/* The integral of the speed over [t0, t1]: *flag as ag_integ_fn. */
double ag_leng_integ(AG_SPLINE *bs, double t0, double t1, double tol, int *flag);
/* The length of the circular arc from A through B to Q; |AB| + |BQ| for
 * collinear points with B between, 0 when two points coincide. */
double ag_leng_arc3(const double *A, const double *B, const double *Q, int dim);
/* Frees a length record and its span ring; *rec becomes null. */
void ag_leng_rec_free(AG_LENG_REC **rec);

/* ------------------------------------------------------------------------
 * Conic spans
 * ------------------------------------------------------------------------ */
#define AG_CONIC_DEGENERATE 0
struct AG_CONIC_DATA {
  int kind; /* 0 degenerate, 2 parabola, 3 circle, 4 ellipse, 5 hyperbola */
  int dim;
  AG_SPLINE *spline;
  AG_CNODE *node;
  double normal[3];
  double P0[4], P1[4], P2[4];
  double a[3], b[3];
  double w0, w1, w2;
  double aa, ab, bb;
  double chord2, sum2;
  double k, e, gram, p, q;
  double t0, t1;
  double det;
};
/* Classifies the quadratic span at the spline's cursor into rec: the
 * kind (stored); 1 for a degree-1 spline; 0 for a null spline or record,
 * another degree, a failed extraction, a collinear polygon or a zero
 * normal. */
int ag_conic_props(AG_SPLINE *bs, AG_CONIC_DATA *rec);
/* ag_conic_props into a scratch record. */
int ag_bs_conic_kind(AG_SPLINE *bs);
/* Centre, radius and normal of a circular span (rec may be null; one made
 * for another spline or cursor is recomputed): 1 a circle, else 0. */
int ag_conic_circle(AG_SPLINE *bs, AG_CONIC_DATA *rec, double *centre, double *radius,
                    double *normal);
/* Chord and sagitta of a one-span quadratic arc: 1 done, 0 degenerate. */
int ag_arc_bs_circle(AG_SPLINE *bs, double *start, double *chord_dir, double *bulge_dir,
                     double *chord_len, double *sagitta, double *normal);

/* ------------------------------------------------------------------------
 * Corners with given tangents
 * ------------------------------------------------------------------------ */
/* Makes the curve pass P at *t with incoming direction T1 and outgoing
 * T2 (a t within 1e-10 of a knot snaps to it and is written back): 0
 * done, also for a null curve or a zero direction (nothing changes); 1 t
 * not on the curve; 2 a periodic curve or one whose pieces do not join. */
int ag_crv_set_tans_at(AG_CURVE *crv, double *t, const double *P, const double *T1,
                       const double *T2);
/* The same on one spline at position 0 inside, 1 start, 2 end (unit T1,
 * T2). */
void ag_bs_set_tans_at(AG_SPLINE *bs, int position, double *t, const double *P,
                       const double *T1, const double *T2);
/* Places the leg after (side 0) or before (side 1) the corner node along
 * unit D: 0 a leg of zero length, else 1. */
int ag_bs_place_tan_cps(int side, AG_SPLINE *bs, AG_CNODE *corner, const double *P,
                        const double *D);
/* Moves Q1 onto the ray P + s D keeping the ratio of the legs J-Q1,
 * Q1-Q2 where it can. */
void ag_bs_tan_cps_fallback(const double *P, const double *D, const double *J, double *Q1,
                            const double *Q2, int dim);

/* ------------------------------------------------------------------------
 * Curve point drag
 * ------------------------------------------------------------------------ */
struct AG_CRV_EDIT;
struct AG_CRV_EDIT_HANDLE {
  AG_CURVE *crv;       /* null when a bare spline is edited */
  AG_CRV_EDIT *rec[2]; /* the spline's record; the second is always null */
};
/* Prepares the drag of the point at t of a curve (merged into one spline,
 * degree 1 raised to 3) or spline (degree 1 and 2 raised to 3): 0 with
 * *handle, the editable flags (point, first tangent, second tangent), the
 * point and the first derivative in both tangents.  Negative on failure,
 * no handle, the spline's storage, form, type and box as they were: -1 another class, a
 * null output, spans below 1, degree outside 2..31, dim not 2 or 3; -2 a
 * work array; -3 .. -5 t not located; -6 an evaluation; -7 .. -10 t too
 * far outside or a bad knot near it; -11, -12 no control point carries t;
 * -15 point and tangent cannot be separated; -17, -18 a knot of bad
 * multiplicity at the span's ends. */
int ag_crv_edit_begin(AG_OB *ob, double t, AG_CRV_EDIT_HANDLE **handle, int *editable,
                      double *P, double *T1, double *T2);
/* what 0 new point P, 1 new first tangent T1, 2 new second tangent T2:
 * 0 moved; -1 what outside 0..2, not editable, or a tangent whose
 * absolute sum is at most sqrt(eps) (nothing moves).  P, T1, T2 receive
 * the current target in every case. */
int ag_crv_edit_move(AG_CRV_EDIT_HANDLE *handle, int what, double *P, double *T1, double *T2);
/* Ends the drag: weights back to non-homogeneous storage, form and type
 * from the geometry, the curve's form and box; *handle null.  0. */
int ag_crv_edit_end(AG_CRV_EDIT_HANDLE **handle);

/* The point where the line from Q touches the planar curve crv (plane
 * normal N, 3 doubles; Q in the curve's dimension), iterated from *t (at
 * most 15 steps, round a closed curve): 0 converged, 1 not converged,
 * -1 an evaluation failed or bad input; *t the last parameter. */
int ag_crv_pt_closest(AG_CURVE *crv, const double *Q, const double *N, double *t);

/* ------------------------------------------------------------------------
 * Conic arc quantities: an arc P0, apex, P1 with middle weight w
 * ------------------------------------------------------------------------ */
/* The apex of the arc from P0 with unit tangent T0 to P1 with unit
 * tangent T1 (3-D): 1 the tangent lines meet at A = B; 2 they pass each
 * other, A the closest point on the first line, B on the second; 0 the
 * fallback A = B = the chord midpoint (parallel tangents, a meeting point
 * behind an end or off the middle 80 % of the chord). */
int ag_conic_apex(const double *P0, const double *T0, const double *P1, const double *T1,
                  double *A, double *B);
/* X where P0 + s T0 and P1 - t T1 meet (closest points, dim 2 or 3): 1
 * with s and t both above 1e-5; 0 with X the chord midpoint. */
int ag_tan_lines_meet(const double *P0, const double *T0, const double *P1, const double *T1,
                      double *X, int dim);
/* The 2-D arc through M: 1 with the tangent apex and its weight in
 * [0.01, 99]; 0 with the apex reflected from the chord through M and its
 * weight (1 when that is not usable either); 0 after calling the error
 * hook (id 1349) for a chord of squared length below 10 eps. */
int ag_conic_fit(const double *P0, const double *T0, const double *M, const double *P1,
                 const double *T1, double *apex, double *w, int *status);
/* The 3-D arc through M in the plane of normal: the tangent apex and the
 * weight of the triple-product areas (1 when they are too uneven), result
 * 0; without an apex the weight is 1 and the result 1 with the chord
 * midpoint as apex when M lies on the chord, else 0 with the midpoint
 * reflected through M; 0 after the error hook (id 1375) for a chord of
 * squared length below 1e-12. */
int ag_conic_fit2(const double *P0, const double *T0, const double *M, const double *P1,
                  const double *T1, const double *normal, double *apex, double *w,
                  int *status);
/* The shoulder value of M in the triangle P0, apex, P1 (dim 2 or 3): 1
 * with rho (0.5 for a parabola) when M lies well inside; 0 with rho 0.5
 * otherwise. */
int ag_pt_in_tri(const double *P0, const double *apex, const double *P1, const double *M,
                 double *rho, int dim = 3);
/* Split values s and t of an arc with apex points U and V (code 0 none, 1
 * met, 2 skew) at points Q and R, tolerance tol: 1 when usable; 0 with s
 * = t = 0.5 (or s alone usable for code 1 when Q + s e misses R). */
int ag_conic_param(const double *U, const double *V, int code, const double *Q,
                   const double *R, double tol, double *s, double *t);
/* 1 when a >= 0, b > 0 and c >= 0, or when all three are <= 0; else 0. */
int ag_same_sign3(double a, double b, double c);

#endif
