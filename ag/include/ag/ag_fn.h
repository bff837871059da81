/* ag_fn.h: splines as functions of their parameter: exact algebra on
 * spline functions (weights, reciprocals, products, sums, derivatives,
 * the continuity test at knots) and every zero of a scalar spline
 * function, with the Bernstein-polynomial root finder beneath it. */
#ifndef AG_AG_FN_H
#define AG_AG_FN_H

struct AG_SPLINE;

/* ------------------------------------------------------------------------
 * Spline-function algebra
 * ------------------------------------------------------------------------ */
/* A bilinear combination of two control points a and b (homogeneous where
 * a factor is rational) written into out; out may be a itself. */
typedef void (*AG_BS_FN_CB)(const double *a, const double *b, void *data,
                            double *out);

/* Combination modes of ag_bs_fn_comb and ag_bs_fn_comb_cps. */
#define AG_FN_COMB_CALLBACK 0
#define AG_FN_COMB_SUM 1
#define AG_FN_COMB_DIFF 2

/* Product modes and the dimension of their results. */
#define AG_FN_PROD_CALLBACK 0   /* cb(a, b): the outdim argument */
#define AG_FN_PROD_SCALAR 1     /* one-dimensional factor times the other */
#define AG_FN_PROD_DOT 2        /* equal dimensions: 1 */
#define AG_FN_PROD_CROSS 3      /* both three-dimensional: 3 */
#define AG_FN_PROD_COMPONENTS 4 /* equal dimensions: a's */

/* The weight function of s: a one-dimensional polynomial spline with s's
 * knots whose control values are s's weights (all 1 for a polynomial s).
 * Null for a null s or a failed allocation. */
AG_SPLINE *ag_bs_fn_weight(AG_SPLINE *s);
/* The exact reciprocal 1/f of a one-dimensional spline: a homogeneous
 * rational spline with f's knots whose weights are f's values.  Null
 * unless f is one-dimensional, or when memory runs out. */
AG_SPLINE *ag_bs_fn_recip_hom(AG_SPLINE *f);
/* The product of two one-span splines (Bezier pieces) of degrees p and q
 * by mode: a one-span Bezier of degree p+q from the Bezier cache,
 * homogeneous rational when either factor is rational, on the factors'
 * common span (else [0, 1]), ring links null.  In mode 1 the
 * one-dimensional factor is the scalar whichever it is.  Null for null or
 * multi-span factors, factors that do not fit the mode (or dimensions
 * above AG_BS_MAX_DIM), mode 0 without cb or outdim below 1, or when no
 * record can be had.  The record is the caller's. */
AG_SPLINE *ag_bs_fn_prod_bez(AG_SPLINE *a, AG_SPLINE *b, int mode, AG_BS_FN_CB cb,
                             void *data, int outdim);
/* The product a*b by mode as a new spline, built span by span from Bezier
 * products joined at knots of full multiplicity, on copies of the factors
 * given one knot vector (both domains mapped to [0, 1] when they differ);
 * ring links null, no box.  Null as for ag_bs_fn_prod_bez, and when memory
 * runs out.  The factors keep their geometry. */
AG_SPLINE *ag_bs_fn_prod(AG_SPLINE *a, AG_SPLINE *b, int mode, AG_BS_FN_CB cb,
                         void *data, int outdim);
/* ag_bs_fn_prod in mode 1 (scalar times vector). */
AG_SPLINE *ag_bs_fn_sprod(AG_SPLINE *a, AG_SPLINE *b);

/* The derivative ds/dt as a new spline: for a polynomial s of degree m-1
 * (a degree-1 stretch: one constant span); interior knots of full
 * multiplicity across which s is C1 lose one multiplicity.  A rational s
 * gives a homogeneous rational spline of degree 2m, (P' w - P w') / w^2.
 * Where the first derivative (of the stored coordinates) jumps, s is cut
 * there and the result is a chain, one derivative per stretch, linked by
 * next and prev (null at both ends).  Null for null, or when memory runs
 * out or a cut or degree raise fails (nothing is left allocated).  s keeps
 * its geometry; its cursor is left at node0. */
AG_SPLINE *ag_bs_fn_deriv(AG_SPLINE *s);

/* The combination of a and b control point by control point, on copies
 * made compatible (the lower degree raised, one knot vector, equal
 * multiplicities): mode 1 a + b, 2 a - b, 0 cb(a's, b's, data, a's).  A
 * rational operand makes the result homogeneous rational, through
 * (P1 w2 op P2 w1) / (w1 w2), or over the common weight when the weight
 * functions are equal.  Ring links null, no box.  Null for null input,
 * dimensions that differ, a mode outside 0..2 (mode 0 without cb), a
 * failed degree raise or knot merge, or when memory runs out.  The
 * operands keep their geometry. */
AG_SPLINE *ag_bs_fn_comb(AG_SPLINE *a, AG_SPLINE *b, int mode, AG_BS_FN_CB cb, void *data);
/* ag_bs_fn_comb in mode 2: a - b. */
AG_SPLINE *ag_bs_fn_diff(AG_SPLINE *a, AG_SPLINE *b);

/* Continuity test modes. */
#define AG_CONT_STORED (-1)  /* parametric, on the stored coordinates */
#define AG_CONT_PARAM 0      /* parametric: the first derivatives */
#define AG_CONT_TANGENT 1    /* the tangent directions; tol an angle */

/* Tests the first derivative at the interior knots of multiplicity at
 * least the degree, from the first knot after the node cursor's (node0's
 * when the cursor is null) on.  Mode 0 compares the derivative vectors,
 * mode 1 their directions within the angle tol, mode -1 the derivatives
 * of the stored coordinates (homogeneous splines as polynomial ones of
 * one more dimension).  Returns 1 continuous at every knot tested (also
 * for one span; the cursor is kept); 0 a jump, with the cursor left on
 * the last node of the jump's knot; -1 a null spline, a cursor whose knot
 * lies before the domain or at or after its end, or failed work storage;
 * -2 tol negative, or for mode 1 at least pi/2; -3 mode outside -1..1. */
int ag_bs_cont_at_knots(AG_SPLINE *bs, double tol, int mode);

/* Combines the control points of two compatible splines (same degree,
 * knots and span count) into a's, over a's dim coordinates: mode 1 adds
 * b's, 2 subtracts them, 0 calls cb(a's, b's, data, a's).  Returns 0. */
int ag_bs_fn_comb_cps(AG_SPLINE *a, AG_SPLINE *b, int mode, AG_BS_FN_CB cb,
                      void *data);

/* ------------------------------------------------------------------------
 * Zeros of spline functions
 * ------------------------------------------------------------------------ */
/* One zero of a spline function, in a chain. */
struct AG_FN_ZERO {
  double t;
  AG_FN_ZERO *next; /* null at the end */
  AG_FN_ZERO *prev; /* null at the start */
  int order;        /* 0 simple; 1 f' within sqrt(eps) of 0; 2 f'' too,
                       and always 2 at an end of a zero stretch */
  int sign_before;  /* +1, -1, or AG_FN_SIGN_UNKNOWN */
  int sign_after;
  int where;        /* AG_FN_AT_START .. AG_FN_AT_END */
  int isolated;     /* 1 a single point; 0 an end of a zero stretch (the
                       start record, then the end record) */
};

/* Codes of the where field. */
#define AG_FN_AT_START (-2)     /* the start of the domain */
#define AG_FN_AT_SPAN_START (-1) /* the knot that starts a span */
#define AG_FN_IN_SPAN 0
#define AG_FN_AT_SPAN_END 1     /* the knot that ends a span */
#define AG_FN_AT_END 2          /* the end of the domain */
/* A sign that cannot be told (first and second derivatives exactly 0). */
#define AG_FN_SIGN_UNKNOWN (-99)

/* The work arrays never hold fewer values than this degree needs. */
#define AG_FN_ZEROS_MIN_DEGREE 10
/* Derivative coefficients of the piece solver up to this degree live on
 * the stack. */
#define AG_FN_ZEROS_STACK_DEGREE 10

/* Every zero of the first coordinate of f (rational or not) over its
 * domain, in increasing order: isolated zeros (isolated 1) and stretches
 * on which |f| stays within sqrt(eps) max(1, extent of f's box) (pairs
 * of records, isolated 0, order 2).  Adjacent stretches are joined; an
 * identically small function gives the two records at the domain's ends
 * (where -2 and 2).  A root within (t1 - t0) eps of a span end is put on
 * the knot.  Null for a null f, a function without zeros, or when memory
 * runs out (nothing is left allocated).  f's box may be computed. */
AG_FN_ZERO *ag_bs_fn_zeros(AG_SPLINE *f);
/* A cleared record appended after the last record of the chain that
 * holds chain (or a new chain for null); null when it cannot be
 * allocated (the chain is unchanged). */
AG_FN_ZERO *ag_fn_zero_rec_new(AG_FN_ZERO *chain);
/* Frees the whole chain that holds *chain (records before it too) and
 * nulls the handle: 1 when the handle was already null (or chain is
 * null), else 0. */
int ag_free_dlist(AG_FN_ZERO **chain);

/* Grows the module work arrays (work values, coefficients, roots) to hold
 * at least n+1 values each: 0; -1 when they cannot be allocated or their
 * clean-up cannot be registered (they are then empty). */
int ag_bs_fn_zeros_work(int n);
/* Frees the work arrays; 0.  Registered with ag_at_exit on first growth,
 * and again on the first growth after each release. */
int ag_bs_fn_zeros_free(void);
/* The three work arrays (null while they are empty) and their capacity
 * in degree. */
double *ag_bs_fn_zeros_values(void);
double *ag_bs_fn_zeros_coefs(void);
double *ag_bs_fn_zeros_roots(void);
int ag_bs_fn_zeros_capacity(void);

/* Updates the run counters with value v: |v| <= tol lengthens *small,
 * else ends it; v > 0 lengthens *nonneg and ends *nonpos; v < 0 the
 * reverse; v = 0 lengthens both.  0. */
int ag_fn_sign_count(double v, double tol, int *small, int *nonneg, int *nonpos);

/* The roots in [0, 1] of the Bernstein polynomial b[0..*n], in
 * increasing order, into roots (at most max(*n, 1) of them; an
 * identically zero piece gives the one root 0).  A cubic or quadratic whose top difference
 * is exactly 0 is solved at the lower degree, and *n is lowered.  The
 * count of roots, or -1 when derivative scratch above degree 10 or the
 * work arrays cannot be allocated. */
int ag_bs_fn_zeros_rec(double *b, int *n, double *roots);
/* Value and slope of the Bernstein polynomial b[0..n] at s (de Casteljau
 * in the module work array): 0; -1 when the work array cannot grow. */
int ag_bez1_eval(double s, const double *b, int n, double *value, double *slope);
/* The root in [a, b] of the Bernstein polynomial b[0..n] (safeguarded
 * Newton, the closed form for quadratics, then Brent's method); -1.0 when
 * the values at a and b have the same sign (or cannot be evaluated). */
double ag_bez1_roots(double a, double b, const double *coef, int n);

#endif
