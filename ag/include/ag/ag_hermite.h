/* ag_hermite.h: Hermite splines of odd degree 2k + 1 through points with
 * their first k derivatives, and the non-rational bicubic that interpolates
 * a surface's points, first partials and twists on a uniform grid. */
#ifndef AG_AG_HERMITE_H
#define AG_AG_HERMITE_H

struct AG_SPLINE;
struct AG_SURFACE;
struct AG_SP_ARRAY;

/* The spline of degree d = 2k + 1 through n points at the strictly
 * increasing parameters t[0..n-1] with derivatives up to order k: data is
 * a grid of k + 1 by n points of dimension dim, node (l, i) the l-th
 * derivative at point i.  Knots: t[0] and t[n-1] d times, each interior
 * t[i] k + 1 times; k + 1 control points per point.
 * @return the spline; null for n < 2, k < 0, dim < 1, a missing or too
 *         small grid, parameters not increasing, or no memory */
AG_SPLINE *ag_bld_hermite_bs(int n, int k, int dim, const double *t, const AG_SP_ARRAY *data);

/* The bicubic surface through the grids of points P, u partials Su, v
 * partials Sv and twists Suv, node (i, j) at (u[i], v[j]), with the counts
 * of P's grid (nu and nv must match them).
 * *status: 0 built; 1 a grid missing or smaller than P's counts, counts
 * below 2 or not the given ones, or dim not the grids'; 2 a Hermite spline
 * could not be built; 3 a work grid or the surface could not be built.
 * Null unless the status is 0; nothing is left behind. */
AG_SURFACE *ag_srf_hermite_grid(const AG_SP_ARRAY *P, const AG_SP_ARRAY *Su,
                                const AG_SP_ARRAY *Sv, const AG_SP_ARRAY *Suv, const double *u,
                                const double *v, int nu, int nv, int dim, int *status);

/* Samples the 3-D surface on the uniform nu by nv grid of its domain:
 * u[i], v[j] and the point, both first partials and the twist into the
 * four nu by nv grids.
 * @return 0; 1 an evaluation failed (the grids are then incomplete), or
 *         counts below 2, a surface that is not 3-D, grids too small */
int ag_srf_sample_grid(AG_SURFACE *srf, int nu, int nv, double *u, double *v, AG_SP_ARRAY *P,
                       AG_SP_ARRAY *Su, AG_SP_ARRAY *Sv, AG_SP_ARRAY *Suv);

/* The non-rational bicubic that interpolates the 3-D surface's points,
 * first partials and twists on its uniform nu by nv grid.
 * @return the new surface; null for counts below 2, a surface that is not
 *         3-D, a failed evaluation or no memory */
AG_SURFACE *ag_srf_bicubic_approx(AG_SURFACE *srf, int nu, int nv);

#endif
