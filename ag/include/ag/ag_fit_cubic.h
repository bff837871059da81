/* ag_fit_cubic.h: recursive fitting of one curve, or of a set of curves
 * sharing one parameter, by cubic Bezier pieces joined into C1 cubic
 * splines (double interior knots), and the cubic Bezier services it rests
 * on: inner points from end tangents, evaluation, the nearest parameter of
 * a point, the cubic through a middle point.  The curves are seen only
 * through the caller's evaluate and accept callbacks. */
#ifndef AG_AG_FIT_CUBIC_H
#define AG_AG_FIT_CUBIC_H

struct AG_SPLINE;

/* Three-curve mode: start depth -3 with n = 3 and dimensions 3, 2, 2. */
#define AG_FIT_CUBIC_THREE (-3)
/* Storage: room for so many pieces at first, growing by the step. */
#define AG_FIT_CUBIC_FIRST_ROOM 31
#define AG_FIT_CUBIC_ROOM_STEP 32
/* Failure marks of a stored piece. */
#define AG_FIT_CUBIC_DEGEN_LOW 8   /* degenerate cubic below depth 3 */
#define AG_FIT_CUBIC_DEGEN 9       /* degenerate cubic */
#define AG_FIT_CUBIC_EVAL_FAIL 10  /* the evaluate callback failed */
/* The range of the inner-leg scale of the cubic through a middle point. */
#define AG_BEZ3_LAMBDA_MIN 0.25
#define AG_BEZ3_LAMBDA_MAX 1.5

/* evaluate(depth, max depth, data, n, dims, parameters, points, tangents at
 * the interval's start, the same at its end, then the outputs: the
 * middle's parameters, points and unit tangents): negative on failure.
 * Parameters are n doubles, points and tangents D = sum dims doubles. */
typedef int (*AG_FIT_EVAL_FN)(int depth, int max_depth, void *data, int n, const int *dims,
                              const double *t0, const double *P0, const double *T0,
                              const double *t1, const double *P1, const double *T1,
                              double *tm, double *Pm, double *Tm);
/* accept(depth, max depth, data, n, dims, sample point, cubic point), both
 * D doubles: 0 close enough, nonzero not. */
typedef int (*AG_FIT_ACCEPT_FN)(int depth, int max_depth, void *data, int n, const int *dims,
                                const double *sample, const double *cubic);

/* Fits the curve set over the interval from (t0, P0, T0) over the given
 * middle (tm, Pm, Tm) to (t1, P1, T1), halving where the accept callback
 * refuses, down to max_depth (negative: 0).  lo and hi (D doubles each, or
 * null) bound the inner control points.  A start depth below 1 starts a
 * top-level fit (general mode; AG_FIT_CUBIC_THREE with n = 3 and dims 3,
 * 2, 2 the three-curve mode), which stores one new spline per curve into
 * result[0..n-1]; a start depth of 1 or more is one level of a running fit.
 * @return 0 every piece passed its test
 * @return 1 a level that halved had a half not answering 0
 * @return the stored piece's mark otherwise: sample number + 1 of the
 *         refused sample, 8 or 9 a degenerate cubic kept at the depth
 *         limit, 10 the evaluate callback failed
 * @return -1 no piece was stored, the arrays could not grow, a top-level
 *         fit was started while one runs, bad arguments (nothing built,
 *         result cleared) */
int ag_fit_cubic_rec(AG_FIT_ACCEPT_FN accept, AG_FIT_EVAL_FN eval, void *data, int n,
                     const int *dims, const double *lo, const double *hi, const double *t0,
                     const double *P0, const double *T0, const double *tm, const double *Pm,
                     const double *Tm, const double *t1, const double *P1, const double *T1,
                     int max_depth, int start_depth, AG_SPLINE **result);

/* The length of the Bezier leg along the unit tangent T at an end of the
 * chord P0 P3 (dim doubles): with c = T . (P3 - P0) / L, (2 - c^2) L / 3
 * for c >= 0, 2 L / 3 otherwise (0 for L = 0). */
double ag_bez_tan_len(const double *T, const double *P0, const double *P3, int dim);
/* Inner control points C1 = P0 + a T0, C2 = P3 - b T3 with the legs of
 * ag_bez_tan_len.
 * @return 0; 1 when P0 and P3 coincide (C1 = P0, C2 = P3) */
int ag_bez_inner_pts(int dim, const double *P0, const double *T0, const double *P3,
                     const double *T3, double *C1, double *C2);
/* The cubic Bezier's point (and first derivative into D unless null) at s. */
void ag_bez3_eval(int dim, const double *P0, const double *C1, const double *C2,
                  const double *P3, double s, double *P, double *D);
/* The parameter in [lo, hi] of the cubic's point nearest X, from guess (or
 * -1: none), to tol in parameter within iter Newton steps after a
 * bracketing scan.
 * @return 0 (*s set); -1 tol not positive; -2 failure (lo > hi, or no
 *         convergence) */
int ag_bez3_nearest(int dim, const double *P0, const double *C1, const double *C2,
                    const double *P3, double lo, double hi, const double *X, double guess,
                    double tol, int iter, double *s);
/* The least-squares scale of the inner legs that brings the cubic's point
 * at s closest to Q.
 * @return 1 (*lambda set); 0 when the legs vanish at s */
int ag_bez3_lambda(int dim, const double *P0, const double *C1, const double *C2,
                   const double *P3, double s, const double *Q, double *lambda);
/* The cubic from P0, T0 to P3, T3 bent toward the middle point Q: the
 * inner points of ag_bez_inner_pts scaled by the lambda of Q's nearest
 * parameter (clamped to [0.1, 0.9]) when it lies in [0.25, 1.5] and
 * differs from 1.
 * @return 0; -1 coincident ends or no nearest parameter (C1, C2 as
 *         ag_bez_inner_pts left them) */
int ag_bez3_mid_fit(int dim, const double *P0, const double *T0, const double *P3,
                    const double *T3, const double *Q, double *C1, double *C2);

/* The span lengths of the three-curve mode's knots from 0 over npts
 * stored 3-D points (4 for the first piece, 3 more per piece, 7 doubles
 * each, the 3-D part first): knots[0..pieces], the last scaled to the
 * control polygon's length. */
void ag_fit_cubic_knots(const double *pts, int pieces, double *knots);

#endif
