/* ag_xcs.h: curve/surface intersection and the small plane services around
 * it: a line against a plane, the line where two planes meet, and the
 * crossing of a parameter curve's surface image with a plane.  The result
 * records themselves (AG_XCS_HEADER, AG_CSXD) live in ag_xres.h. */
#ifndef AG_AG_XCS_H
#define AG_AG_XCS_H

struct AG_SURFACE;
struct AG_SPLINE;
struct AG_CURVE;

/* ------------------------------------------------------------------------
 * Lines and planes
 * ------------------------------------------------------------------------ */
/* Distance tolerance of the line and plane tests. */
#define AG_XCS_LINE_TOL 1e-6

/* Where the line P + s D meets the plane through Q with normal N (dim
 * coordinates each):
 * @return 1 out holds the meeting point (s taken as 0 when the plane lies
 *           within 1e-6 of P along N);
 * @return 0 the line is parallel to the plane (|D.N| < 1e-6) and off it;
 * @return -1 the line lies in the plane (out untouched). */
int ag_line_pln_x(const double *P, const double *D, const double *Q, const double *N,
                  double *out, int dim);

/* The line where the plane through P1 with normal N1 meets the plane
 * through P2 with normal N2: dir = N1 x N2 (not normalised) and pt, the
 * point where the line through P1 along N1 x dir meets plane 2.
 * @return 1 the planes meet in a line;
 * @return 0 they are parallel (|N1 x N2| below sqrt(machine epsilon)), or
 *           the point cannot be found. */
int ag_pln_pln_line(const double *P1, const double *N1, const double *P2, const double *N2,
                    double *pt, double *dir);

/* ------------------------------------------------------------------------
 * A parameter curve's surface image against a plane
 * ------------------------------------------------------------------------ */
/* Where S(c(t)), c a 2D parameter curve on srf, crosses the plane through
 * P0 with normal N, by Newton on f(t) = (P0 - S(c(t))).N from *t within
 * c's range, with restarts at the range ends and Brent's method once a
 * sign change is bracketed.  A closed or periodic curve may jump once from
 * one end of its range to the other.  uv and point receive c(t) and S(c(t))
 * at the last iterate in every case; *t is the last iterate.
 * @return 1..16 the number of iterations, on success (|f| < tol);
 * @return 0 no convergence, a vanishing derivative (|f'| < sqrt(eps)), the
 *           iterate leaving an open range twice at one end, or a failed
 *           evaluation. */
int ag_x_pebs_pln_entry(AG_SURFACE *srf, AG_CURVE *pcrv, double *t, const double *P0,
                        const double *N, double *uv, double *point, double tol);
/* The same on one parameter spline; leaving the range at one end moves the
 * iterate to that end the first time and to the other end after that.
 * @return as ag_x_pebs_pln_entry. */
int ag_x_pebs_pln_newton(AG_SURFACE *srf, AG_SPLINE *pbs, double *t, const double *P0,
                         const double *N, double *uv, double *point, double tol);
/* Brent's method for the root of f between t_lo and t_hi (f_lo, f_hi its
 * values there, of opposite signs) on a parameter curve or spline.
 * @return the root found within tol. */
double ag_x_pcrv_pln_brent(AG_SURFACE *srf, AG_CURVE *pcrv, double t_lo, double t_hi,
                           double f_lo, double f_hi, const double *P0, const double *N,
                           double tol);
double ag_x_pbs_pln_brent(AG_SURFACE *srf, AG_SPLINE *pbs, double t_lo, double t_hi,
                          double f_lo, double f_hi, const double *P0, const double *N,
                          double tol);

#endif
