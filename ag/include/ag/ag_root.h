/* ag_root.h: the kernel's one-dimensional root finder (Brent's method on a
 * callback, with end tests and bracketing) and the Newton searches for the
 * parameter where a spline crosses a plane. */
#ifndef AG_AG_ROOT_H
#define AG_AG_ROOT_H

struct AG_SPLINE;
struct AG_CPOINT;

/* A scalar function of x; data passes through unchanged. */
typedef double (*AG_ZEROIN_FN)(double x, void *data);

/* Brent's step budget; Newton passes of the plane crossings. */
#define AG_ZEROIN_STEPS 256
#define AG_X_PLN_PASSES 17

/* A zero of f between a and b given fa = f(a) and fb = f(b) (their signs
 * are not tested): after at most 255 steps the best estimate. */
double ag_zeroin_brent(double a, double b, double fa, double fb, double tol,
                       AG_ZEROIN_FN f, void *data);
/* a when |f(a)| is below machine epsilon (f(b) is then not evaluated), b
 * when |f(b)| is, else ag_zeroin_brent. */
double ag_zeroin_wrap(double a, double b, double tol, AG_ZEROIN_FN f, void *data);
/* Refines the start *x (moved to the middle or the secant point of [a, b]
 * when outside) to a root: 1 found (written to *x); 0 when neither side of
 * the start changes sign (*x unchanged). */
int ag_zeroin_bracket(double a, double b, double *x, AG_ZEROIN_FN f, double tol,
                      void *data);

/* Brent's method on g(t) = (P - Q(t)) . N between a and b (fa, fb its
 * values there): the root. */
double ag_crv_x_pln_brent(AG_SPLINE *bs, double a, double b, double fa, double fb,
                          const double *P, const double *N, double tol);
/* The crossing of the plane through P with normal N within the span at
 * the cursor, by Newton from *t: the passes used (1 to 17), with *t the
 * crossing and eval (a chain: point, first derivative) filled there; 0
 * when the derivative along N vanishes, the search does not converge, or
 * the work arrays cannot be had (eval untouched).  The cursor is kept. */
int ag_bs_x_pln_span(AG_SPLINE *bs, double *t, double tol, const double *P,
                     const double *N, AG_CPOINT *eval);
/* The same over the whole domain (ag_bs_x_pln_t) or the span at the cursor
 * evaluated span-locally (ag_bs_x_pln_side, cursor kept), each one Newton
 * step past the last evaluation: the passes used with *t and point (the
 * curve point there); 0 on failure with *t unchanged and point the curve
 * point at the start value. */
int ag_bs_x_pln_t(AG_SPLINE *bs, double *t, const double *P, const double *N,
                  double *point, double tol);
int ag_bs_x_pln_side(AG_SPLINE *bs, double *t, const double *P, const double *N,
                     double *point, double tol);

#endif
