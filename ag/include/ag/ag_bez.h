/* ag_bez.h: the span-by-span forms of splines: the span at a spline's
 * cursor as a one-span Bezier spline, the Bezier of a sub-interval, power
 * form and back, the homogeneous and non-homogeneous storage of weights,
 * scalar power-basis polynomials, and the caches that recycle one-span
 * Bezier splines and min/max boxes. */
#ifndef AG_AG_BEZ_H
#define AG_AG_BEZ_H

struct AG_SPLINE;
struct AG_MMBOX;

/* Cache limits: degrees and kinds (dim, plus 1 when rational) below these
 * are recycled, at most so many records per list. */
#define AG_BEZ_CACHE_DEGREES 33
#define AG_BEZ_CACHE_KINDS 5
#define AG_BEZ_CACHE_PER_LIST 10
#define AG_BOX_CACHE_DIMS 5
#define AG_BOX_CACHE_PER_DIM 660

/* ------------------------------------------------------------------------
 * Bezier and power forms of one span
 * ------------------------------------------------------------------------ */
/* The span at S's cursor as a one-span Bezier (homogeneous while it is
 * computed; rational results keep S's storage kind) in B, or in a cached
 * record of S's degree, rational flag, ctype and dim when B is null.
 * Null for a null S, a cursor without successor, a zero-length span or a
 * record that cannot be had. */
AG_SPLINE *ag_bs_bez_span(AG_SPLINE *S, AG_SPLINE *B);
/* Converts a one-span Bezier in place to power form (ctype 102 from 104,
 * else 101; homogeneous coefficients, rat -1, when rational); B, or null
 * for null. */
AG_SPLINE *ag_bs_bez_to_pow(AG_SPLINE *B);
/* The span at S's cursor in power form (into P, or a cached record);
 * *status is set to 0.  Null for a null S or when the span cannot be
 * extracted. */
AG_SPLINE *ag_bs_pow_span(AG_SPLINE *S, AG_SPLINE *P, int *status);
/* The Bezier of the part [t0, t1] of the span at S's cursor (into B, or a
 * cached record); *status 0.  Null with *status 1 for a zero-length span,
 * 2 when [t0, t1] does not reach 1e-10 into the span, 3 for coincident
 * knots met during the insertion, 4 when no record can be had. */
AG_SPLINE *ag_bs_pow_to_bez(AG_SPLINE *S, double t0, double t1, AG_SPLINE *B,
                            int *status);
/* Converts a power-form spline in place back to Bezier form (ctype 104
 * from 102, else 103; rational results stored non-homogeneous), settles
 * its form and notifies; S, or null for null. */
AG_SPLINE *ag_bs_from_pow(AG_SPLINE *S);
/* Homogeneous storage: for rat > 0 every control point from node0 gets
 * its coordinates multiplied by its weight and rat becomes -1. */
void ag_bs_to_homog(AG_SPLINE *S);
/* Non-homogeneous storage: for rat < 0 every control point whose weight
 * is neither 1 nor 0 gets its coordinates divided by it; rat becomes 1 and
 * the spline is notified (ag_bs_changed). */
void ag_bs_to_nonhomog(AG_SPLINE *S);
/* out[k] = d[k] / k! for k = 0..n (nothing for n = -1). */
void ag_drv_to_taylor(const double *d, double *out, int n);

/* ------------------------------------------------------------------------
 * Scalar power-basis polynomials: c[k] is the coefficient of s^k, n the
 * degree, -1 the zero polynomial.  Outputs may not alias inputs except in
 * ag_pow_copy and ag_pow_scale.
 * ------------------------------------------------------------------------ */
void ag_pow_copy(const double *c, int n, double *out, int *out_n);
/* The derivative; degree -1 for n <= 0. */
void ag_pow_deriv1(const double *c, int n, double *out, int *out_n);
/* s c; a scale of +0 or -0 gives degree -1. */
void ag_pow_scale(double s, const double *c, int n, double *out, int *out_n);
void ag_pow_add(const double *a, int na, const double *b, int nb, double *out,
                int *out_n);
void ag_pow_sub(const double *a, int na, const double *b, int nb, double *out,
                int *out_n);
/* The product: 0; -1 (nothing written) when either degree is -1. */
int ag_pow_mul(const double *a, int na, const double *b, int nb, double *out,
               int *out_n);
/* The dot product of two power-form splines over dim coordinates, a
 * polynomial of degree mA + mB: 0; -1 for a null spline. */
int ag_pow_dot(const AG_SPLINE *A, const AG_SPLINE *B, double *out, int *out_n,
               int dim);
/* The weight polynomial of a power-form spline: (1) for a polynomial one,
 * else the weight coordinates of its coefficients. */
void ag_pow_weights(const AG_SPLINE *S, double *out, int *out_n);
/* The derivative span of a power-form spline (into D, or a cached record
 * of degree m-1): null for a null S, m < 2 (no degree-0 records) or when
 * no record can be had. */
AG_SPLINE *ag_pow_deriv(const AG_SPLINE *S, AG_SPLINE *D);

/* ------------------------------------------------------------------------
 * Caches
 * ------------------------------------------------------------------------ */
/* One-span Bezier builder: knots 0 (node0 and the m-1 nodes before it)
 * and 1 (noden and the m-1 after it), node = node0; null for dim or m
 * below 1 or a failed allocation. */
AG_SPLINE *ag_bld_bez(int dim, int ctype, int m, int rat, int form);
/* A one-span Bezier spline of degree m from the cache (or newly built):
 * its own ring, knots 0 and 1, node = node0, an empty box, no property
 * list, form 0, no application owner.  Null when none can be had. */
AG_SPLINE *ag_get_bez(int m, int rat, int ctype, int dim);
/* Gives *bs back to the cache (cut out of its ring, property list freed,
 * box returned) or deletes it when it does not fit (degree above 32, kind
 * above 4, or a full list); *bs becomes null.  0. */
int ag_ret_bez(AG_SPLINE **bs);
/* An empty box of dimension dim from the box cache or newly built; null
 * for dim < 1 or a failed allocation. */
AG_MMBOX *ag_box_cache_get(int dim);
/* Gives *box back to the box cache or deletes it; *box becomes null.  0. */
int ag_box_cache_ret(AG_MMBOX **box, int dim);
/* Empties every list and count of the spline and box caches (without
 * freeing) and clears their needs-initialisation flag. */
void ag_bez_cache_init(void);
/* Deletes every cached spline, then every cached box: 0. */
int ag_bez_cache_free(void);
/* Deletes every cached box: 0. */
int ag_box_cache_free(void);
/* The clean-up function of the spline cache: frees it and clears its
 * registered flag; 0. */
int ag_bez_cache_exit(void);
/* The number of splines cached for (degree, kind) and of boxes for a
 * dimension; 0 outside the limits. */
int ag_bez_cache_count(int m, int kind);
int ag_box_cache_count(int dim);

#endif
