/* ag_numeric.h: the kernel's small numeric services: progress ticks, the
 * callback-driven heap sort, dense and banded small solvers, quadratic
 * roots and quadratic-form directions, and real roots of polynomials in
 * the power and Bernstein bases.  None of these report through the error
 * hook; every outcome is a return value or a status word.  The progress
 * state, the sort's arrays and the iterative root finder's polynomial are
 * process-wide: these routines are not re-entrant. */
#ifndef AG_AG_NUMERIC_H
#define AG_AG_NUMERIC_H

/* ------------------------------------------------------------------------
 * Progress ticks
 * ------------------------------------------------------------------------ */

/* Progress callback: (count, total); a nonzero answer asks the kernel to
 * stop the running operation. */
typedef int (*AG_TICK_FN)(int count, int total);

/* The progress callback; null from the start (no callback). */
extern AG_TICK_FN ag_tick_callback;

/* Opens a progress run for owner (a kernel routine id) over total steps.
 * -1: a callback is installed, no run is open, and owner < 1 or total < 1
 *     (the callback is not called).
 *  0: with a callback and no open run, the run opens and the callback is
 *     called with (0, total); in every other case (no callback, or a run
 *     already open) any open run is dropped without telling the
 *     callback. */
int ag_tick_begin(int owner, int total);

/* Reports progress of the open run.
 * 1: no callback installed, or the callback answered 0 (go on).
 * 0: the callback answered nonzero (stop).
 * The owner is not examined; the count passed is the run's count word. */
int ag_tick(int owner);

/* Closes the run when owner >= 1 owns it, calling the callback with
 * (0, 0); otherwise does nothing. */
void ag_tick_end(int owner);

/* ------------------------------------------------------------------------
 * Heap sort
 * ------------------------------------------------------------------------ */

/* Exchanges items i and j. */
typedef void (*AG_SORT_SWAP_FN)(int i, int j);
/* Nonzero when item i belongs after item j. */
typedef int (*AG_SORT_GREATER_FN)(int i, int j);

/* Sorts n items known only by index into ascending order of greater;
 * equal items keep no particular order; nothing for n < 2. */
void ag_heap_sort(AG_SORT_SWAP_FN swap, AG_SORT_GREATER_FN greater, int n);

/* Sorts n doubles ascending in place; greater(i, j) is true unless
 * values[j] >= values[i], so the order is defined only without NaNs. */
void ag_heap_sort_d(double *values, int n);

/* Fills index with 0..n-1 and sorts it so that values[index[0]] <=
 * values[index[1]] <= ... (greater is strict: a NaN is never greater);
 * the values are not moved. */
void ag_heap_sort_dx(const double *values, int *index, int n);

/* The same over integer keys. */
void ag_heap_sort_ix(const int *keys, int *index, int n);

/* ------------------------------------------------------------------------
 * Small solvers (eps is ag_mach_eps)
 * ------------------------------------------------------------------------ */

/* Solves x0 a + x1 b + x2 c = d for x by Cramer's rule (a, b, c are the
 * columns) and stores the determinant in *det.
 * 0: solved.
 * 1: the determinant is exactly 0; x is set to zero. */
int ag_solve_3x3(const double *a, const double *b, const double *c,
                 const double *d, double *x, double *det);

/* Solves p x + q y = r, s x + t y = w into xy[0..1].
 * 1: solved.
 * 0: the determinant is 0 or either component would reach
 *    AG_SOLVE_2X2_BOUND in magnitude; xy is set to (0, 0). */
int ag_solve_2x2(double *xy, double p, double q, double r, double s,
                 double t, double w);

/* The bound on the components of a 2x2 solution. */
#define AG_SOLVE_2X2_BOUND 1e10

/* Resolves P - Q into ab[0] A + ab[1] B (3D) in the least-squares sense.
 * 1: resolved; when the normal equations are singular, along the longer
 *    direction alone (B when the lengths are equal), the other component
 *    0.
 * 0: both directions have squared length at most 10 eps; ab untouched. */
int ag_lsq_2dir(const double *P, const double *Q, const double *A,
                const double *B, double *ab);

/* Solves the n x n system given by n row pointers A and the right-hand
 * side rhs into x, with row scaling and partial pivoting.  The rows, rhs
 * and the order of the row pointers are changed in place.
 * 1: solved.
 * 0: a row has absolute sum below eps, a right-hand side is out of scale
 *    (|rhs_i| eps > row sum), or a pivot falls below eps; the system is
 *    then partly transformed. */
int ag_lin_solve_n(double **A, double *rhs, double *x, int n);

/* Solves a banded system by Gaussian elimination without pivoting.  diag
 * holds lower + upper + 1 pointers, from the lowest sub-diagonal to the
 * highest super-diagonal; entry i of diag[lower + d] is the element in
 * row i and column i + d.  rhs holds n pointers to vectors of dim
 * doubles, replaced by the solution.  *status is cleared first and set to
 * 1 when a pivot falls below eps (the system is left partly eliminated).
 * Nothing is done for n < 1. */
void ag_band_solve(int n, double **diag, int lower, int upper, double **rhs,
                   int dim, int *status);

/* Real roots of a x^2 + b x + c into roots[0..1], ascending.
 * 2, 1 or 0: the number of real roots (a negligible a makes the equation
 *    linear; a negligible discriminant gives one root);
 * -1: every coefficient is negligible. */
int ag_quad_roots(double a, double b, double c, double *roots);

/* The unit directions (x, y) with a x^2 + b x y + c y^2 = 0, each with a
 * non-negative first component, into dir1 and dir2 (dir1 has the smaller
 * second component); tol is raised to eps when smaller.
 * 2: two directions;
 * 1: one direction (dir2 = dir1);
 * 0: no real direction (both set to (0, 0));
 * -1: the form vanishes (|a| + |b| + |c| < eps^2; both set to (0, 0)). */
int ag_quad_form_dirs(double a, double b, double c, double tol, double *dir1,
                      double *dir2);

/* ag_quad_form_dirs with the tolerance AG_QUAD_FORM_TOL_EPS * eps. */
int ag_quad_form_dirs_eps(double a, double b, double c, double *dir1,
                          double *dir2);
#define AG_QUAD_FORM_TOL_EPS 5.0

/* ------------------------------------------------------------------------
 * Polynomial roots.  Power basis: c[0..n], p(x) = c0 + c1 x + ... + cn x^n.
 * Bernstein basis on [a, b]: b[0..n], f(x) = sum b_i B_i,n((x-a)/(b-a)).
 * Root arrays hold n + 2 doubles.  Degrees are limited only by memory:
 * above the local work sizes the work arrays come from the kernel
 * allocator, and where they cannot be had the finders report no roots.
 * ------------------------------------------------------------------------ */

/* p(x) by Horner's rule. */
double ag_poly_eval(const double *c, int n, double x);

/* 1 when x > tol, 0 when -tol <= x <= tol, -1 when x < -tol. */
int ag_dbl_cmp(double x, double tol);

/* The real roots of p in [a, b] (a only when inc_a, b only when inc_b),
 * ascending, into roots; roots within the interval tolerance
 * (|a| + |b|) (n + 1) eps of each other are merged.
 * >= 0: the number of roots (0 also when work arrays cannot be had);
 * -1: the polynomial is negligible on the interval. */
int ag_poly_roots(const double *c, int n, double a, int inc_a, double b,
                  int inc_b, double *roots);

/* The real roots of a Bernstein polynomial of degree n >= 1 on [a, b]
 * (ends as in ag_poly_roots), ascending; their number (0 for n < 1 or
 * when work arrays cannot be had). */
int ag_fn_roots(const double *bc, int n, double a, int inc_a, double b,
                int inc_b, double *roots);

/* The real roots of p in [a, b] by the iterative scheme over the
 * derivatives, ascending.
 * >= 0: the number of roots (0 also when work arrays cannot be had);
 * -1: the coefficients' absolute sum is below AG_POLY_NEGLIGIBLE.
 * Keeps the polynomial in module words for its callback: not
 * re-entrant. */
int ag_poly_roots_iter(const double *c, int n, double a, int inc_a, double b,
                       int inc_b, double *roots);

/* 1 when p has a root within AG_POLY_ROOT_NEAR of x, else 0. */
int ag_poly_root_near(const double *c, int n, double x);
#define AG_POLY_ROOT_NEAR 1e-10

/* f(x) by de Casteljau's algorithm; NaN when a degree above the local
 * work size needs memory that cannot be had. */
double ag_bern_eval(const double *bc, double a, double b, int n, double x);

/* out[i] = c[i+1] - c[i] for i = 0..m-1 (c holds m + 1 values). */
void ag_bern_diff(const double *c, int m, double *out);

/* out[i] = (i + 1) c[i+1] for i = 0..n-1; out may be c. */
void ag_poly_deriv(const double *c, int n, double *out);

/* Divides count coefficients by their absolute sum into out.
 * 0: done;
 * 1: the sum is below AG_POLY_NEGLIGIBLE; nothing written. */
int ag_poly_normalize(const double *c, double *out, int count);
#define AG_POLY_NEGLIGIBLE 1e-20

/* Contexts and callbacks (x, context) -> value handed to Brent's method. */
struct AG_POLY_CTX {
  const double *c; /* power-basis coefficients */
  int n;           /* degree */
};
struct AG_BERN_CTX {
  const double *c; /* Bernstein coefficients */
  double a, b;     /* the interval */
  int n;           /* degree */
};
/* p(x) for an AG_POLY_CTX. */
double ag_poly_eval_cb(double x, void *ctx);
/* f(x) for an AG_BERN_CTX. */
double ag_bern_eval_cb(double x, void *ctx);
/* p(x) for the polynomial held by ag_poly_zeroin; ctx is not read. */
double ag_poly_eval_static_cb(double x, void *ctx);
/* Holds (c, n) for ag_poly_eval_static_cb and returns the root in [lo, hi]
 * found by ag_zeroin_wrap with tolerance 0. */
double ag_poly_zeroin(const double *c, int n, double lo, double hi);

#endif
