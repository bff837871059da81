/* ag_constr.h: the kernel's constructors of curves and surfaces from
 * other geometry: elliptic arcs as conic chains, the meeting point of a
 * spline's end tangents, ruled and four-curve surfaces, extension pieces
 * and extrusions of curves, the best plane of a point set. */
#ifndef AG_AG_CONSTR_H
#define AG_AG_CONSTR_H

#include "ag/ag_spline.h"
#include "ag/ag_srf.h"

/* ------------------------------------------------------------------------
 * Conic spans and elliptic arcs
 * ------------------------------------------------------------------------ */
/* Sweeps at or below this many radians build no arc; sweeps up to this
 * above a quarter-turn multiple still fit in fewer spans. */
#define AG_ELL_SWEEP_MIN 1e-10
/* Pieces of at most this sweep are cut from a wider conic. */
#define AG_ELL_SMALL_SWEEP 0.05
/* The widening on each side of such a small piece. */
#define AG_ELL_SMALL_WIDEN 0.5
/* Two end angles closer than this make a full ellipse. */
#define AG_ELL_FULL_TOL 1e-6

/* For a rational degree-2 spline whose end weights w0, w2 are not both
 * exactly 1: the middle weight becomes w1 / sqrt(w0 w2) and the end
 * weights 1 (coordinates unchanged).  Nothing for null, another degree,
 * a polynomial spline or non-positive end weights. */
void ag_conic_norm_weights(AG_SPLINE *bs);

/* The arc of the ellipse O + a cos(th) U + b sin(th) V (U, V unit and
 * orthogonal) from the angle of Ps to the angle of Pe, towards smaller
 * angles when the end angle is smaller; equal angles (within 1e-6) give
 * the full ellipse, periodic.  Null for a null argument or a failed
 * piece; *status (may be null) 0, or 1 when a piece failed. */
AG_SPLINE *ag_ellipse_arc(const double *O, const double *U, double a, const double *V,
                          double b, const double *Ps, const double *Pe, int dim, int *status);
/* The arc O + cos(th) A + sin(th) B from th0 to th1 as a chain of one to
 * four conic spans (quarter turns at most; a sweep past 2 pi is cut back
 * to one turn).  Null for a sweep of at most 1e-10 or when no piece was
 * built; *status 1 when a piece failed (the others are still joined). */
AG_SPLINE *ag_ellipse_arc_split(const double *O, const double *A, const double *B, double th0,
                                double th1, int dim, int *status);
/* One conic span of the arc from th0 to th1 (sweep at most a quarter
 * turn); sweeps of at most 0.05 go to ag_ellipse_arc_small.  Null when a
 * tangent has no direction or the span cannot be built; *status 0, or
 * ag_ellipse_arc_small's. */
AG_SPLINE *ag_ellipse_arc_piece(const double *O, const double *A, const double *B, double th0,
                                double th1, int dim, int *status);
/* The span of a sweep of at most 0.05, cut from a wider conic so that its
 * middle control point stays well placed; ends closer than 1e-6 give a
 * straight span.  Null with *status 1 when an end is not found on the
 * wider conic. */
AG_SPLINE *ag_ellipse_arc_small(const double *O, const double *A, const double *B, double th0,
                                double th1, int dim, int *status);

/* Where the tangent lines at the two ends of a spline meet, into out (dim
 * doubles): 1; a one-span spline gives its second control point.  0 for
 * a null spline or a tangent without direction. */
int ag_bs_end_tans_x(AG_SPLINE *bs, double *out);

/* ------------------------------------------------------------------------
 * Points
 * ------------------------------------------------------------------------ */
/* The plane that best fits n points (3 doubles each): their centroid and
 * the unit normal along which they spread least.  *status 0; 1 when the
 * spread does not settle a plane (the product of the largest and
 * smallest second moments reaches the square of the middle one: points
 * collinear, coincident or spread evenly; a second moment below
 * AG_PTS_PLANE_SPREAD_EPS times the total counts as none); -1 for bad arguments or when
 * the principal frame cannot be computed (outputs then unset). */
#define AG_PTS_PLANE_SPREAD_EPS 1e-14
void ag_pts_best_plane(int n, const double *const *pts, double *centroid, double *normal,
                       int *status);

#endif
