/* ag_eval.h: evaluation of the kernel's one-parameter geometry: locating a
 * parameter on a curve (with the cursor fast path), the de Boor core with
 * derivatives from either end of the span, the rational quotient rule,
 * power-form spans, the evaluation work arrays, B-spline basis functions,
 * and forwarders to the generic one-parameter evaluators.  None of these
 * routines reports through the status word; callers decide on failure. */
#ifndef AG_AG_EVAL_H
#define AG_AG_EVAL_H

struct AG_OB;
struct AG_SPLINE;
struct AG_CURVE;
struct AG_CPOINT;

/* The work arrays never hold less than this degree and dimension. */
#define AG_EVAL_MIN_DEGREE 6
#define AG_EVAL_MIN_DIM 4
/* The highest order a chain asks of a special evaluator. */
#define AG_EVAL_SPEC_MAX_ORDER 8

/* ------------------------------------------------------------------------
 * The record of failed evaluations
 * ------------------------------------------------------------------------ */
/* Routine ids under which evaluation failures are recorded: the curve and
 * spline evaluators, and the surface evaluators (ag_srf.h). */
#define AG_EVAL_ERR_CRV 4901
#define AG_EVAL_ERR_SRF 4902
/* The calling thread's failed evaluations: how many there have been, and
 * the last one's routine id (AG_EVAL_ERR_*) and failure code.  The
 * evaluators report through nothing else; a caller that cannot tell
 * whether the routines it called recovered from a failed evaluation
 * compares the count before and after. */
struct AG_EVAL_FAIL {
  long count;
  int routine;
  int error;
};
/* The record of the calling thread; never null. */
const AG_EVAL_FAIL *ag_eval_last_fail(void);
/* Counts a failure of routine with the failure code error: returns error. */
int ag_eval_note_fail(int routine, int error);
/* The calling thread's failure count, to compare before and after the
 * calls of a routine that must not hand on results made from a failed
 * evaluation. */
inline long ag_eval_fail_count(void) { return ag_eval_last_fail()->count; }

/* ------------------------------------------------------------------------
 * Locating and evaluating curves and splines
 * ------------------------------------------------------------------------ */
/* Sets crv->bs and its node to the span holding *t (a periodic curve
 * wraps *t first, in place): 1 inside the domain, 0 outside (the first or
 * last span is set), -1 for a null curve, bs0 or t. */
int ag_crv_locate_t(AG_CURVE *crv, double *t);
/* Locates (on a copy of t) and evaluates nd derivatives of crv's current
 * spline into the chain D (point, then derivatives): the locate's 1 or 0;
 * -1 when the locate or the evaluation fails (counted, as every failure
 * of the evaluators below). */
int ag_eval_crv_nd(double t, int nd, AG_CURVE *crv, AG_CPOINT *D);
/* ag_eval_crv_nd on the temporary curve wrapper of one spline. */
int ag_eval_crv_w(double t, int nd, AG_SPLINE *S, AG_CPOINT *D);
/* Evaluates the span at S's cursor into the chain D: -4 for a null S, else
 * ag_eval_bs_core's result. */
int ag_eval_bs(double t, int nd, AG_SPLINE *S, AG_CPOINT *D);
/* Point and nd derivatives of the span at S's cursor (for any t) into
 * D[0..nd] (null entries skipped; derivatives above the degree are 0): 0;
 * -1 for a zero-length span (D untouched) or a zero weight (D then holds
 * homogeneous values) or a parameter that is not a number (D
 * untouched); -3 when a special evaluator of the property list (which
 * answers first) fails; -4 for a null S; -5 when the work arrays cannot be
 * grown (D untouched).  Every failure is counted (ag_eval_last_fail). */
int ag_eval_bs_core(double t, int nd, AG_SPLINE *S, double **D);
/* ag_eval_bs_core with nd = 0, 1, 2. */
int ag_eval_bs_side(double t, AG_SPLINE *S, double *P);
int ag_eval_bs_d1(double t, AG_SPLINE *S, double *P, double *D1);
int ag_eval_bs_d2(double t, AG_SPLINE *S, double *P, double *D1, double *D2);
/* The quotient rule in place on nd+1 homogeneous work vectors (weight
 * derivative at index dim): 0; -1 when the weight is zero (nothing
 * changes). */
int ag_eval_bs_rat(int nd, double **W, int dim);
/* Grows the calling thread's work arrays for a degree and a dimension
 * (each thread evaluates with arrays of its own, freed when it ends): 0;
 * -1 when they cannot be allocated (they are then empty). */
int ag_eval_bs_cache(int degree, int dim);
/* Frees the calling thread's work arrays; 0 (registered with ag_at_exit
 * on the first growth in the process). */
int ag_eval_bs_cache_free(void);
/* Point and nd derivatives of a one-span power-form spline into the chain
 * D: 0; -1 for a null S, when the work arrays cannot be grown, or when a
 * special evaluator (which answers first, up to order
 * AG_EVAL_SPEC_MAX_ORDER) fails. */
int ag_eval_crv(double t, int nd, AG_SPLINE *S, AG_CPOINT *D);
/* First derivative of a power-form span (a rational one through
 * ag_eval_crv with the point as scratch): 0; -1 for a null S or D1, a
 * failed allocation, or a failed rational evaluation. */
int ag_eval_pow_crv(double t, AG_SPLINE *S, double *D1);
/* Evaluates the span at S's cursor (AG_BEZIER01 spans read on [0, 1]): 1
 * when t lies in that span, 0 when not, -1 when the evaluation fails, -2
 * for a null S. */
int ag_eval_bs_local(double t, int nd, AG_SPLINE *S, AG_CPOINT *D);
/* Evaluates the stored coordinates, weight included, as a polynomial
 * spline of dimension dim+1: -4 for a null S, else ag_eval_bs's result. */
int ag_eval_bs_homog(double t, int nd, AG_SPLINE *S, AG_CPOINT *D);
/* The sum of c[k] t^k / k! for k = 0..n. */
double ag_poly_horner(double t, const double *c, int n);
/* The curvature vector at t dotted with dir (negated for flip > 0);
 * -1e10 for a null curve or a failed evaluation. */
double ag_crv_curv_along(double t, AG_CURVE *crv, const double *dir, int flip);
double ag_bs_curv_along(double t, AG_SPLINE *S, const double *dir, int flip);
/* The answer of the curvature probes when there is none. */
#define AG_CURV_NONE (-1e10)

/* ------------------------------------------------------------------------
 * Basis functions (U points at the span's left knot: U[0], U[1] its ends,
 * U[-1].. before it and U[2].. after it)
 * ------------------------------------------------------------------------ */
/* N[i] = d-th derivative of the i-th of the m+1 basis functions at t
 * (zeros for d > m). */
void ag_bs_basis_d(const double *U, int m, double t, double *N, int d);
/* Rows N[0..nd] (m+1 values each): the j-th derivatives, j = 0..nd. */
void ag_bs_basis_all(const double *U, int m, double t, double **N, int nd);
/* V[j] = j-th derivative of (W * M) / sum(W * M), componentwise (k+1
 * vectors of m+1 values): the rational basis from the basis derivatives W
 * and the weights M (nothing when its work array cannot be had). */
void ag_set_frame(int m, double **W, int k, const double *M, double **V);

/* ------------------------------------------------------------------------
 * Forwarders to the generic one-parameter evaluators (side +1)
 * ------------------------------------------------------------------------ */
int ag_eval_crv_pt(double t, AG_OB *ob, double *P);
int ag_eval_pt_crv(double t, AG_OB *ob, double *P);
int ag_eval_crv_d1(double t, AG_OB *ob, double *P, double *D1);
int ag_eval_pt_crv_d1(double t, AG_OB *ob, double *P, double *D1);
int ag_eval_pt_crv_d2(double t, AG_OB *ob, double *P, double *D1, double *D2);
int ag_eval_crv_tan(double t, AG_OB *ob, double *T);
int ag_eval_crv_side(double t, AG_OB *ob, double *P, double *T);
int ag_eval_pt_crv_geom(double t, AG_OB *ob, double *P, double *T);
int ag_eval_crv_geom(double t, AG_OB *ob, double *P, double *T, double *K);

#endif
