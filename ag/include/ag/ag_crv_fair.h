/* ag_crv_fair.h: curve clean-up before lofting and blending: an interval
 * of a curve replaced by one C1 cubic spline within a tolerance, curves
 * approximated together on one shared knot vector, and whether two curves
 * run the same way.  The first two run the recursive cubic fitter, one at
 * a time. */
#ifndef AG_AG_CRV_FAIR_H
#define AG_AG_CRV_FAIR_H

struct AG_OB;
struct AG_SPLINE;

/* The dimensions fairing accepts; compatibility takes at most so many
 * curves. */
#define AG_FAIR_MAX_DIM 5
#define AG_COMPAT_MAX_CURVES 128
/* A fair spline within this of its chord becomes a line; its removable
 * knots go within the knot tolerance. */
#define AG_FAIR_LINE_TOL 2e-10
#define AG_FAIR_KNOT_TOL 1e-10

/* One C1 cubic spline (*result, the caller's) within tol of the curve over
 * [t0, t1], holding its points and tangents at both ends; straight results
 * become one degree-1 spline over [t0, t1].
 * @return the fitter's result: 0 every piece within tol, a positive mark
 *         of the piece that is not, -1 no piece (nothing built)
 * @return -1 [t0, t1] not inside the domain or t1 <= t0; -2 a dimension
 *         outside 1..5 or no domain; -3 an evaluation failed (nothing
 *         built for these) */
int ag_crv_fair(AG_OB *crv, double t0, double t1, double tol, int max_depth,
                AG_SPLINE **result);

/* Cubic splines of the n curves on one knot vector, each within tol of
 * its curve over its whole domain (results[0..n-1], cleared first).
 * @return the fitter's result as ag_crv_fair
 * @return -1 n outside 1..128 or a missing array; -2 an object that is
 *         not one-parameter, of dimension below 1 or without domain; -3 an
 *         evaluation failed or a joined tangent is zero (nothing built) */
int ag_crvs_compat(int n, AG_OB **curves, double tol, int max_depth, AG_SPLINE **results);

/* Whether two curves run the same way, from their tangents at the
 * nearest of each other's start, middle and end points.
 * @return 1 the same way; 0 opposite ways; 2 undecided (the tangent sum
 *         below 3 sin of the angle tolerance); -1 a missing curve, a
 *         dimension above 16 or a failed evaluation */
int ag_crv_pair_orient(AG_OB *a, AG_OB *b);

#endif
