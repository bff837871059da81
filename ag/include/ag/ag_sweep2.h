/* ag_sweep2.h: the sweep of shape curves along one or two rails: one
 * segment surface between each pair of consecutive shapes (a Coons-type
 * surface corrected by the shape-modification solver so that its
 * cross-sections follow the shapes moved by the rails' frame), joined
 * along the rails; and the principal axes of a set of points. */
#ifndef AG_AG_SWEEP2_H
#define AG_AG_SWEEP2_H

struct AG_OB;
struct AG_SPLINE;
struct AG_SURFACE;

/* The most shapes of one sweep. */
#define AG_SWEEP2_MAX_SHAPES 100
/* Rail ends within this of a knot (as a fraction of its span) snap onto
 * it; rail ends within this distance meet (a closed rail). */
#define AG_SWEEP2_SNAP_FRAC 0.01
#define AG_SWEEP2_CLOSED_TOL 1e-6
/* Tangent samples of a closed rail's axis. */
#define AG_SWEEP2_AXIS_SAMPLES 10
/* Compatibility tolerances of the rails and of the shapes. */
#define AG_SWEEP2_COMPAT_TOL 0.01

/* The sweep frame at a rail parameter. */
struct AG_SWEEP2_FRAME {
  double O[3], X[3], Y[3], Z[3];
  double width;
};

/* The mean of the n points pts[k] (3 doubles each) into mean and their
 * principal axes: axis the direction of least spread (unit), with axes
 * (9 doubles, may be null) all three, least spread last.  *status 0, or
 * -1 for n below 1, a null argument or an iteration that did not settle. */
void ag_pts_principal_axis(int n, const double *const *pts, double *axis, double *mean,
                           double *axes, int *status);

/* The sweep of n shapes along rail1 and rail2 (either may be null, not
 * both) into *srf: u along the rails over [0, sum of the segments' larger
 * rail polygon lengths], v along the shapes over [0, the largest shape
 * polygon length].  Never result-checked.
 * @return 0; 1 a partial result (the segments before the first that
 *   failed); -1 srf null (*srf cleared first otherwise); -2 a null shape
 *   array, n outside 1..AG_SWEEP2_MAX_SHAPES or a null shape; -3 both
 *   rails null; -1 a shape that does not meet a rail, -2 one touching it
 *   tangentially (parameter search); else the first segment's code of
 *   ag_con_sweep2_rec */
int ag_con_sweep2(AG_OB *rail1, AG_OB *rail2, int n, AG_OB **shapes, AG_SURFACE **srf);
/* One segment between shape_a and shape_b (may be null) over the rail
 * parameter ranges range1, range2 (pairs, or null for the whole rail);
 * *len_u and *len_v receive the larger rail and shape polygon lengths.
 * @return 0;
 *   -1 a null output, both shapes null or both rails null;
 *   -2 a shape not convertible, a closed rail1 with two shapes, or the
 *      missing end shape not derivable;
 *   -3 a rail not convertible, no axis for a closed rail1, or the
 *      missing second rail not derivable;
 *   -4 the shapes do not meet the rails, or a frame fails (at an end or
 *      at a sample of the correction);
 *   -5 the shape-modification problem cannot be set up or solved */
int ag_con_sweep2_rec(AG_OB *rail1, const double *range1, AG_OB *rail2, const double *range2,
                      AG_OB *shape_a, AG_OB *shape_b, AG_SURFACE **srf, double *len_u,
                      double *len_v);

/* The parameter on rail of its first crossing with shape (tolerance
 * twice the distance tolerance): 0; -1 no crossing (or no conversion); -2
 * the first crossing is a tangent contact. */
int ag_sweep2_shape_param(AG_OB *rail, AG_OB *shape, double *t);
/* For a closed rail over dom and n >= 3 shape parameters t: moves the
 * first and last parameters to the rail end that matches the shapes'
 * order. */
void ag_sweep2_fix_closed(double *t, int n, const double *dom);
/* The frame at rail parameter t (rail2 null: one rail about axis).  0;
 * -1 when it cannot be evaluated or X and Z are parallel. */
int ag_sweep2_frame(AG_SPLINE *rail1, AG_SPLINE *rail2, const double *axis, double t,
                    AG_SWEEP2_FRAME *f);
/* The 4 x 4 row-major matrix that maps frame A onto frame B scaled by s. */
void ag_sweep2_frame_xform(const AG_SWEEP2_FRAME *A, const AG_SWEEP2_FRAME *B, double s,
                           double *m16);

#endif
