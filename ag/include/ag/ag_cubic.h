/* ag_cubic.h: cubic splines from points: the node setters that fill a
 * freshly built spline node by node, knot layouts, point lists from flat
 * arrays, end-tangent estimates, the cubic interpolation set-up (inner
 * Bezier points, the interpolation rows at the knots, open and cyclic
 * solves), the C2 interpolants (open and periodic) and their
 * approximations within a tolerance, cubic approximation of any spline,
 * one-span cubic Beziers, and the least-squares fit of a spline's free
 * control points at parameters.  Nothing here calls the error hook:
 * results are null or a status word as each function says. */
#ifndef AG_AG_CUBIC_H
#define AG_AG_CUBIC_H

struct AG_SPLINE;
struct AG_CNODE;
struct AG_CP_LIST;
struct AG_CPOINT;

/* Consecutive interpolation points within this squared distance are one;
 * the fit at parameters ignores basis values at or below
 * AG_FIT_BASIS_MIN and refuses bands wider than AG_FIT_MAX_BAND on one
 * side of the diagonal. */
#define AG_CUB_PT_TOL2 1e-12
#define AG_FIT_BASIS_MIN 1e-10
#define AG_FIT_MAX_BAND 19

/* ------------------------------------------------------------------------
 * Nodes and knots
 * ------------------------------------------------------------------------ */
/* Cursor := node0; a new knot cell holding t is shared by node0 and the
 * degree - 1 nodes before it; node0's control point := P (dim doubles)
 * and, for a rational spline, its weight := w.  Knot cells the nodes held
 * before and no other node shares are freed.
 * 0: done;
 * -1: null spline, no node0 or P, or the knot cell cannot be allocated
 *     (nothing changed). */
int ag_set_node0(AG_SPLINE *bs, double t, const double *P, double w);

/* Cursor := the next node; its knot is a new cell holding *t, or for a
 * null t the previous cursor's cell (the knot's multiplicity grows);
 * control point and weight as ag_set_node0.
 * 0: done;
 * -1: null spline or P, no node after the cursor or no control point
 *     there, or the knot cell cannot be allocated (nothing changed). */
int ag_set_node_next(AG_SPLINE *bs, const double *t, const double *P,
                     double w);

/* Continues the knots periodically: the degree - 1 nodes after noden get
 * knot(noden) + (knot(node0 + i) - knot(node0)) and the degree - 1 nodes
 * before node0 get knot(node0) - (knot(noden) - knot(noden - i)),
 * i = 1, 2, ...; each such node gets a knot cell of its own.
 * 0: done;
 * -1: null spline, too few nodes, or a cell cannot be allocated (the
 *     nodes set so far keep their new values). */
int ag_bs_per_knots(AG_SPLINE *bs);

/* Writes the knot of every node in order so that knots[0] is node0's (the
 * degree - 1 earlier ones land at knots[-1] .. knots[1 - degree]): the
 * caller passes the address of index 0 inside an array of 2m + n - 1
 * doubles.  Nothing for a null spline. */
void ag_bs_knots_to_array(const AG_SPLINE *bs, double *knots);

/* A new AG_CP_LIST of n points of dim coordinates copied from the flat
 * array (point after point), its box computed, into *result.
 * 0: done;
 * -1: result is null; or n or dim is below 1, dim is above AG_BS_MAX_DIM,
 *     n * dim doubles overflow the size range, or the list cannot be
 *     allocated (*result is cleared). */
int ag_con_cp_list(int dim, int n, const double *array, AG_CP_LIST **result);

/* ------------------------------------------------------------------------
 * End tangents
 * ------------------------------------------------------------------------ */
/* The tangent at point k of three points taken cyclically (k = 0: P0 with
 * P2 before and P1 after; 1: P1 between P0 and P2; 2: P2 with P1 before
 * and P0 after) into T.  *status 0: the weighted two-chord tangent; 1:
 * a chord or the span is shorter than AG_CUB_CTRL_TOL, and T is the
 * longer chord (D2, from the previous point, when equal). */
void ag_bs_cub_ctrl(int k, const double *P0, const double *P1,
                    const double *P2, double *T, int dim, int *status);
#define AG_CUB_CTRL_TOL 1e-6

/* The unit end tangent (end 0 at P0, else at P3) of the cubic Bezier
 * through P0..P3 at chord-length parameters, into T.  *status 0: done;
 * 1: the points coincide (T = 0); 2: two parameters coincide and T is
 * ag_bs_cub_ctrl's tangent of three of the points (not normalised). */
void ag_bs_cub_tan4(int end, const double *P0, const double *P1,
                    const double *P2, const double *P3, double *T, int dim,
                    int *status);

/* ------------------------------------------------------------------------
 * Cubic interpolation set-up.  Pivots and denominators below machine
 * epsilon are replaced by 1 and named in the status word; the
 * computation goes on.
 * ------------------------------------------------------------------------ */
/* Copies n control points of bs from its node cursor on into the arrays
 * of the first n points of the chain ring (dim coordinates each, the
 * weight of a rational spline left out); stops early at the end of
 * either. */
void ag_bs_get_cps(const AG_SPLINE *bs, int n, AG_CPOINT *ring);
/* The four end control points of a cubic: b0 = P0; b1 = P0 + (h0/3) D0
 * for mode 1 or 3, else P0; b3 = P3 (the last control point); b2 = P3 -
 * (h1/3) D3 for mode 2 or 3, else P3; h0 and h1 are the parameter lengths
 * of the first and the last span. */
void ag_set_bs_cf(AG_SPLINE *bs, const double *P0, const double *D0,
                  const double *P3, const double *D3, int mode);
/* ag_set_bs_cf with mode 3. */
void ag_set_bs_coef3(AG_SPLINE *bs, const double *P0, const double *D0,
                     const double *P3, const double *D3);

/* The interpolation rows of n consecutive free control points of a cubic
 * spline, the first at node: row i interpolates at the knot of the node
 * before the i-th free one, a[i], b[i], c[i] the values there of the
 * three basis functions of the control points before, at and after it.
 * *status 0, or 1 (2) when a left (right) denominator was replaced. */
void ag_set_bs_coef_ends(int n, const AG_CNODE *node, double *a, double *b,
                         double *c, int *status);

/* Solves the n free control points of a cubic interpolant in place,
 * starting at the spline's node cursor, from the n consecutive points of
 * the chain from rhs (dim doubles each: the point at the knot of the node
 * before the i-th free one).  The control points just before and after the free ones are
 * given; with cond0 (cond1) = 3 the one before (after) is placed instead
 * where the second derivative vanishes at the start (end).
 * *status 0; 1 a near-zero denominator in the rows; 2 a near-zero pivot
 * in the solve; 3 the work arrays cannot be had (nothing changed). */
void ag_set_bs_coef(AG_SPLINE *bs, int n, const AG_CPOINT *rhs, int cond0,
                    int cond1, int *status);

/* Solves in place the cyclic tridiagonal system a[i] X[i-1] + b[i] X[i] +
 * c[i] X[i+1] = X[i] (indices mod n, n >= 3) over dim coordinates, X[i]
 * the control point of the i-th node from node; a, b and c are
 * overwritten.  *status 0, or the last stage (1 sweep, 2 last
 * elimination, 3 and 4 final pivots) at which a pivot was replaced; 5 when
 * the work array cannot be had (nothing changed); AG_CUB_TANS_TOO_FEW
 * for n < 3 or a null node (nothing changed). */
#define AG_CUB_TANS_TOO_FEW 6
void ag_set_cub_tans(int n, double *a, double *b, double *c, AG_CNODE *node,
                     int dim, int *status);

/* ------------------------------------------------------------------------
 * Interpolants and approximations.  End codes: 0 tangent from the three
 * end points, 1 from the four end points, 2 given by the caller, 3 none
 * (natural end).  Knot options: 0 chord lengths, 1 uniform, 2 square
 * roots of the chord lengths rescaled to the polygon length.
 * ------------------------------------------------------------------------ */
/* The C2 cubic interpolant of the points (degree 3, n - 1 spans); a
 * non-null tangent is normalised in place and, when it can be, makes its
 * end code 2.  Null for no list or fewer than two points.
 * *status 0; 1 the interior solve met a near-singular system (the spline
 * is still returned); 2 two consecutive points coincide (squared distance
 * at most AG_CUB_PT_TOL2), no spline. */
AG_SPLINE *ag_cub_interp(AG_CP_LIST *cpl, double *tan0, int code0, double *tan1,
                         int code1, int knot_option, int *status);
/* ag_cub_interp with chord-length knots. */
AG_SPLINE *ag_crv_cub_cpl(AG_CP_LIST *cpl, double *tan0, int code0, double *tan1,
                          int code1, int *status);

/* A cubic with as few spans as the coarse-to-fine refinement allows whose
 * spans stay within tol of the interpolant; the interpolant itself when
 * nothing coarser meets tol.  Null for no list, fewer than two points, or
 * as below.  *status 0; 1 from the interpolant; 2 a solve of the
 * approximant reported trouble; 3 the interpolant's first or last leg has
 * no direction (null). */
AG_SPLINE *ag_crv_cub_pts(AG_CP_LIST *cpl, double tol, double *tan0, int code0,
                          double *tan1, int code1, int knot_option, int *status);

/* The same for a closed list (first point repeated last): a periodic
 * result (form 2), no tangents; null below 4 points.  *status 0; 1 from
 * the periodic interpolant; 2 a solve of the approximant reported
 * trouble. */
AG_SPLINE *ag_crv_cub_tan(AG_CP_LIST *cpl, double tol, int knot_option, int *status);

/* The periodic C2 cubic through a closed list of n >= 4 points (n - 1
 * spans, form 2, knots continued periodically); null below 4 points or
 * when it cannot be built.  *status as ag_cub_per_coef sets it. */
AG_SPLINE *ag_cub_interp_per(AG_CP_LIST *cpl, int knot_option, int *status);

/* The control points of a periodic cubic through the bs->n points of the
 * chain from points (its knots set and continued).  0, with *status 0, 1
 * (the rows met a near-zero denominator) or 2 (the cyclic solve met a
 * near-zero pivot); -1 for missing input or a chain too short or work
 * arrays that cannot be had. */
int ag_cub_per_coef(AG_SPLINE *bs, const AG_CPOINT *points, int *status);

/* 1 when the power-form span on [ta, tb] stays within tol of I: at the
 * knots of I inside the span, visited coarse to fine, the span crosses
 * the normal plane of I within tol of I's point; 0 at the first failure
 * (no tangent, no crossing, or too far). */
int ag_cub_span_in_tol(AG_SPLINE *span, double ta, double tb, AG_SPLINE *I, double tol);
/* The plane crossings of the span test settle to this fraction of tol. */
#define AG_CUB_CROSS_FRACTION 1e-3

/* The number of samples ag_crv_cub takes at tol: 17 above 0.1, the
 * truncation of 0.5 / tol from 0.0001 to 0.1, 1025 below. */
int ag_crv_cub_samples(double tol);

/* A cubic approximation of bs within tol from samples (periodic for a
 * closed or periodic bs); a straight line when only two distinct samples
 * remain.  Null for no spline, tol not above 0, or as below.  *status 0;
 * 1 fewer than two distinct samples (null); 2 the fitting reported
 * trouble. */
AG_SPLINE *ag_crv_cub(AG_SPLINE *bs, double tol, int *status);

/* ------------------------------------------------------------------------
 * One-span cubics and fitting
 * ------------------------------------------------------------------------ */
/* The rational one-span cubic with control points P0..P3, weights 1, w1,
 * w2, 1, knots t0 and t1; null for missing points, dim below 1 or a
 * failed allocation. */
AG_SPLINE *ag_bld_cub_bez(const double *P0, const double *P1, const double *P2,
                          const double *P3, double w1, double w2, double t0, double t1,
                          int dim);

/* The cubic Bezier P0, P0 + r T0, P1 - r T1, P1 on [0, 1] (T0, T1 unit,
 * T1 along the curve at P1) whose three legs are equally long; null when
 * no positive r exists or a record cannot be had. */
AG_SPLINE *ag_bez_cub_eq_legs(const double *P0, const double *T0, const double *P1,
                              const double *T1, int dim);

/* Replaces the free control points of bs (all but the first nfix0 and the
 * last nfix1) by the least-squares fit to the n points P[i] at the
 * parameters t[i] (polynomial basis; weights of a rational spline are
 * neither used nor changed).  *status 0; 1 the degree needs a band wider
 * than AG_FIT_MAX_BAND; 2 the banded solve met a small pivot; 3 work
 * arrays cannot be had.  On a nonzero status the spline is unchanged. */
void ag_bs_fit_at_t(AG_SPLINE *bs, int n, const double *t, double *const *P, int nfix0,
                    int nfix1, int *status);

#endif
