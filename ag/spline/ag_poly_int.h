/* ag_poly_int.h: polynomial root finding internal to the kernel, and
 * the feet of perpendiculars it serves. */
#ifndef AG_POLY_INT_H
#define AG_POLY_INT_H

/* ag_poly_roots (same arguments, results and merging of close roots),
 * with each monotone piece's root refined by bracketed Newton steps in
 * place of Brent's method: the roots agree with ag_poly_roots to the
 * precision both reach, at about half the evaluations.  For the hot
 * paths that solve many low-degree polynomials. */
int ag_poly_roots_newton(const double *c, int n, double a, int inc_a, double b, int inc_b,
                         double *roots);

/* The feet of the perpendiculars from P on a polynomial span given by its
 * m + 1 power coefficients on [0, 1] (dim values each, one after the
 * other): what ag_bez_pt_perp gives on [0, 1] for the same span held in a
 * power-form record, without one. */
int ag_pow_pt_perp(const double *C, int m, int dim, const double *P, double *roots);

#endif
