/* ag_seg_fit.h: curves that run together fitted between known end points
 * by recursive subdivision (the multi-curve driver ag_extend_srf with its
 * cubic Bezier services), and its use on one segment of the intersection
 * of two surfaces: a 3D curve and a parameter curve on each surface with
 * the tolerances they achieve (ag_xff_fit_seg). */
#ifndef AG_AG_SEG_FIT_H
#define AG_AG_SEG_FIT_H

#include "ag/ag_spline.h"
#include "ag/ag_srf.h"

struct AG_CURVE;

/* ------------------------------------------------------------------------
 * Cubic Bezier services
 * ------------------------------------------------------------------------ */
/* The inner control points I1, I2 of the cubic Bezier from P0 to P1 (n
 * doubles each) leaving P0 along T0 and arriving at P1 along T1 (any
 * length, normalised here; a zero direction is taken along the chord):
 * each leg is 2L / (3 (1 + c)) long, L the chord and c the cosine of the
 * end direction against it, held to [0, 1], so that a straight line keeps
 * a uniform speed (legs L / 3) and a circular arc is matched closely.
 * @return 0; -1 for n below 1 or a missing argument (nothing written), or a
 *           chord of length 0 (both inner points are P0). */
int ag_bld_line_nd(int n, const double *P0, const double *T0, const double *P1,
                   const double *T1, double *I1, double *I2);
/* The cubic Bezier P0, P1, P2, P3 (n doubles each) at w in [0, 1]: its
 * point into X and, when D is not null, its derivative d/dw; the values at
 * 0, 0.5 and 1 are taken in closed form. */
void ag_bez_cub_eval(int n, const double *P0, const double *P1, const double *P2,
                     const double *P3, double w, double *X, double *D);

/* ------------------------------------------------------------------------
 * The multi-curve subdivision driver
 * ------------------------------------------------------------------------ */
/* Several curves of dimensions dims[0..ncrv-1] are fitted together: a
 * node holds one point of each curve one after another (the dimensions
 * summed, at most AG_EXT_MAX_NODE doubles), a tangent node the unit
 * tangents likewise, and a parameter array one parameter per curve. */
#define AG_EXT_MAX_CURVES 8
#define AG_EXT_MAX_NODE 16
#define AG_EXT_MAX_DEPTH 12

/* Midpoint callback: the true node Nm and tangent node Tm at the middle
 * parameters tm of the piece between the nodes N0 (parameters t0) and N1
 * (t1), with their tangent nodes.  depth is the piece's depth in the
 * subdivision, max_depth the limit.
 * @return 0 a converged point; 1 a point found without convergence;
 *         -1 none. */
typedef int (*AG_EXT_MID_FN)(int depth, int max_depth, void *rec, int ncrv, const int *dims,
                             const double *t0, const double *N0, const double *T0,
                             const double *t1, const double *N1, const double *T1,
                             const double *tm, double *Nm, double *Tm);
/* Acceptance callback: compares the node P of the fitted curves at the
 * parameters t with the true node Q there.  pass is 1 on the screening
 * pass (a failure splits the piece: answer at the first failure) and 2 on
 * the final pass over a piece that is kept (measure everything there is
 * to record); passes is 2.
 * @return 0 accepted; a positive code otherwise. */
typedef int (*AG_EXT_ACCEPT_FN)(int pass, int passes, void *rec, int ncrv, const int *dims,
                                const double *t, const double *P, const double *Q);

/* Fits the curves from the start node (parameters t0, tangents T0) to the
 * end node (t1, T1) through the known middle node (tm, Tm) as cubics,
 * piece by piece.  A piece is the cubic Bezier of each curve between its
 * end nodes (ag_bld_line_nd); it is checked at the middle and, when
 * asked, at dyadic fractions: |checks| is 1 (the middle), 3 (and the
 * quarters) or 7 (and the eighths); their true nodes come from mid
 * (between the neighbouring known nodes, at the mean parameters) and are
 * handed down when a piece splits.  Each check runs accept with pass 1;
 * a failure splits the piece in two at its middle, down to max_depth
 * splits.  A piece that passes, and any piece at max_depth, is kept
 * after a final pass (accept with pass 2) at every check.  A piece kept
 * without passing (at max_depth, or without a true node at a check) is
 * counted as forced: with checks negative (strict) a forced piece fails
 * the fit, with checks positive it does not.  The kept pieces of each
 * curve are joined into out[k]: a polynomial cubic over [t0[k], t1[k]]
 * with a triple knot at each joint.  npieces and nforced (either may be
 * null) receive the number of pieces and of forced pieces.
 * @return 0 every piece passed (with checks positive: every piece kept);
 * @return 1 strict and a piece was forced: the splines are still built
 *           and returned (the caller deletes them);
 * @return -1 bad input: a null callback, array or out, ncrv outside
 *           1..AG_EXT_MAX_CURVES, a dimension below 1, dimensions summing
 *           to more than AG_EXT_MAX_NODE, max_depth outside
 *           0..AG_EXT_MAX_DEPTH, |checks| not 1, 3 or 7, or t1[k] not
 *           above t0[k] (out[] cleared, nothing built);
 * @return -2 a spline could not be allocated (out[] cleared). */
int ag_extend_srf(AG_EXT_ACCEPT_FN accept, AG_EXT_MID_FN mid, void *rec, int ncrv,
                  const int *dims, int *npieces, int *nforced, const double *t0,
                  const double *N0, const double *T0, const double *tm, const double *Nm,
                  const double *Tm, const double *t1, const double *N1, const double *T1,
                  int max_depth, int checks, AG_SPLINE **out);
/* ag_extend_srf with the curves after the first led by the first: their
 * tangent parts are derivatives along the first curve's arc length (not
 * unit directions), and each of their legs is the first curve's leg
 * length at that end times that derivative, so that every curve of a
 * piece runs at the first curve's parameterisation and the checks compare
 * points of one curve point, not points shifted along it.  An end whose
 * led leg is not finite, zero or longer than that curve's chord takes the
 * curve's own leg (ag_bld_line_nd).  A led caller may measure across the
 * locus only; so that a piece running back along it (from an end
 * direction turned against the piece) is still refused, a check also
 * fails where the first curve's fitted point lies farther from its true
 * node than a quarter of the distance between the true nodes on either
 * side of it. */
int ag_extend_srf_led(AG_EXT_ACCEPT_FN accept, AG_EXT_MID_FN mid, void *rec, int ncrv,
                      const int *dims, int *npieces, int *nforced, const double *t0,
                      const double *N0, const double *T0, const double *tm, const double *Nm,
                      const double *Tm, const double *t1, const double *N1, const double *T1,
                      int max_depth, int checks, AG_SPLINE **out);

/* ------------------------------------------------------------------------
 * One segment of a surface/surface intersection
 * ------------------------------------------------------------------------ */
/* The record both callbacks of the segment fit receive.  Nodes are the 3D
 * point, the (u, v) on A and the (u, v) on B (7 doubles); tangent nodes
 * the unit 3D tangent and the unit parameter directions on A and B. */
struct AG_XFF_FIT_DATA {
  double domA[4];     /* umin, vmin, umax, vmax of surface A */
  double domB[4];     /* of surface B */
  double tol2;        /* the squared tolerance of the checks */
  double ntol2;       /* the squared Newton tolerance: tol2 * 1e-6 */
  double d2[3];       /* largest squared deviation recorded for the 3D
                         curve, the curve on A and on B; -1 none yet */
  AG_SURFACE *srfA;
  AG_SURFACE *srfB;
};

/* The driver's depth and check settings of the segment fit: at most 128
 * pieces, each checked at its middle and quarters, strictly. */
#define AG_XFF_FIT_DEPTH 7
#define AG_XFF_FIT_CHECKS (-3)
/* The working tolerance is at least this many distance tolerances. */
#define AG_XFF_FIT_MIN_TOL_FACTOR 1.0
/* The checks of the segment fit pass at these fractions of the working
 * tolerance: a check bounds the curves only at its own parameter, and
 * the achieved tolerance reported is twice the largest deviation at the
 * checks, which must bound the deviation between them too; measured
 * across the locus a piece strays between its checks by a few per cent
 * of the largest at them, so half would do.  The parameter curves'
 * images are checked at half (AG_XFF_FIT_CHECK_FRAC, the record's tol2);
 * the 3D point's distance across the intersection at a tenth
 * (AG_XFF_FIT_ACROSS_FRAC), which keeps the 3D curves of free-form pairs
 * as close to both surfaces as the peer's (about 7e-8 on a crossing
 * bicubic pair at 1e-6, 1.2e-7 at a fifth, 2e-7 at a half, against
 * 1e-7). */
#define AG_XFF_FIT_CHECK_FRAC 0.5
#define AG_XFF_FIT_ACROSS_FRAC 0.1
/* Below this sine of the angle between the surfaces' normals the
 * acceptance test takes the whole offset of a fitted 3D point from its
 * true node, not only its part across the intersection: near a tangency
 * the intersection's direction from the normals is not to be trusted. */
#define AG_XFF_FIT_ACROSS_MIN_SIN 0.05
/* A fitted 3D curve becomes a degree-1 line where it is the straight line
 * between its ends run at a uniform speed, at the same parameter, within
 * this fraction of its achieved tolerance (a parameter curve within twice
 * the parametric tolerance): the three curves share one parameter, so a
 * curve straight in shape but run unevenly keeps its cubics.  The
 * fraction is small enough that the replacement stays inside the margin
 * of the achieved tolerance, which is twice the largest deviation seen. */
#define AG_XFF_FIT_STRAIGHT_FRAC 1e-3
/* Deviations of a straight stand-in (no middle point found): squared. */
#define AG_XFF_FIT_NO_MID_D2 1e200

/* One Newton search for the intersection point of surfaces A and B in the
 * plane through M perpendicular to the unit chord c, from the guesses
 * uvA, uvB (clamped into the domains domA, domB: umin, vmin, umax, vmax;
 * left at the last iterate).  PA, PB the surface points, X the point on
 * the line where the tangent planes meet, T the unit intersection tangent
 * NA x NB (from the last evaluation); each output may be null.
 * @return k + 1 converged after k corrections (X within the Newton
 *           tolerance ntol2, squared, of PA and of PB);
 * @return 0 not converged after 16 corrections;
 * @return -1 an evaluation failed or the surfaces touch (|T|^2 <= eps);
 * @return -2 the tangent runs across the chord (|T.c| < sqrt(eps));
 * @return -3 a correction cannot be resolved on a surface's partials. */
int ag_xff_mid_newton(AG_SURFACE *srfA, AG_SURFACE *srfB, const double *domA,
                      const double *domB, double *uvA, double *uvB, const double *M,
                      const double *c, double ntol2, double *PA, double *PB, double *X,
                      double *T);
/* The midpoint callback of the segment fit (rec an AG_XFF_FIT_DATA): the
 * middle node on the chord's bisecting plane, searched from the guesses
 * at w = 0.5, 0.375, 0.625, 0.25, 0.75 of cubic Beziers in each parameter
 * plane, until one converges; the middle 3D point is the mean of the two
 * surface points, its tangent T oriented along the chord, the parameter
 * directions those of T on each surface (ag_pt_srf_uv_pole).
 * @return 0 converged; 1 the last search did not converge (its point is
 *           used); -1 the last search failed, a zero chord, or no
 *           parameter direction. */
int ag_xff_fit_mid(int depth, int max_depth, void *rec, int ncrv, const int *dims,
                   const double *t0, const double *N0, const double *T0, const double *t1,
                   const double *N1, const double *T1, const double *tm, double *Nm,
                   double *Tm);
/* The acceptance callback of the segment fit, measuring what the fitted
 * curves' tolerances state: the 3D point of P's distance from the
 * intersection (its offset from the true node Q across the intersection
 * tangent, the cross product of the surfaces' normals at P's (u, v); the
 * whole offset where they are parallel), and the distance of the 3D point
 * of P from A's point at P's (u, v) on A and from B's at P's on B (each
 * (u, v) clamped into its domain; the parameter curves' images at the 3D
 * curve's parameter), each squared against tol2 (equal passes), the 3D
 * point's against (AG_XFF_FIT_ACROSS_FRAC / AG_XFF_FIT_CHECK_FRAC)^2 of
 * it.  A point
 * displaced along the intersection only is not an error: the cubics'
 * parameters run unevenly along it.  On pass 1 the first failing test
 * answers; on the final pass all three are measured and each raises its
 * largest recorded deviation, the 3D curve's by the largest of the three
 * (a bound on its distance from both surfaces).
 * @return 0 accepted; 3 the 3D point off the intersection; 1 A's image
 *           off the 3D point; 2 B's (on the final pass the last failing
 *           test); 1 (2) also when an evaluation on A (B) fails. */
int ag_xff_fit_accept(int pass, int passes, void *rec, int ncrv, const int *dims,
                      const double *t, const double *P, const double *Q);
/* A straight degree-1 one-span spline from P0 to P1 (n doubles each) over
 * [0, |P1 - P0|], or over [0, 1] when that length is not above the
 * parameter tolerance plus the distance tolerance.  Null for n below 1, a
 * missing point or a failed allocation. */
AG_SPLINE *ag_bld_line_param(const double *P0, const double *P1, int n);

/* One branch segment of the intersection of surfaces A and B between two
 * known points into three curves over [0, 1] that run together: the 3D
 * curve *crv and the parameter curves *pcrvA, *pcrvB, each with the
 * tolerance it achieves (*errC, *errA, *errB).  Ends: the 3D points P0, P1
 * with unit tangents T0, T1 along the segment; the (u, v) and unit
 * parameter directions on A (uvA0, dA0, uvA1, dA1) and on B.  domA, domB
 * bound the searches.  The working tolerance is tol, at least
 * AG_XFF_FIT_MIN_TOL_FACTOR distance tolerances; the checks pass at
 * AG_XFF_FIT_CHECK_FRAC of it (the 3D point's at AG_XFF_FIT_ACROSS_FRAC).  The pieces are fitted led by the 3D curve
 * (ag_extend_srf_led): the parameter curves run at its parameterisation,
 * their legs from the parameter derivatives along its arc length.  An
 * achieved tolerance
 * is twice the largest deviation recorded at the checks (at most the
 * working tolerance), 0 at or below machine epsilon and 1.01 distance
 * tolerances below one distance tolerance; after a failure (result 1 or
 * 2) it is (tol + that) x 10 (about 2e101 for result 2), or (tol + 1) x
 * 1000 with nothing recorded, so that no failed fit reads as within
 * tolerance.  Curves that come out straight at the same parameter
 * (AG_XFF_FIT_STRAIGHT_FRAC) are made degree-1 lines.
 * @return 0 fitted;
 * @return 1 the subdivision failed (whatever it built is returned, the
 *           caller deletes it; the curves may be null), also for a
 *           missing argument (nothing returned);
 * @return 2 no middle point could be found: the three curves are the
 *           straight lines between the ends (ag_bld_line_param). */
int ag_xff_fit_seg(const double *P0, const double *T0, const double *P1, const double *T1,
                   const double *uvA0, const double *dA0, const double *uvA1,
                   const double *dA1, const double *uvB0, const double *dB0,
                   const double *uvB1, const double *dB1, AG_SURFACE *srfA, AG_SURFACE *srfB,
                   const double *domA, const double *domB, double tol, AG_CURVE **crv,
                   AG_CURVE **pcrvA, AG_CURVE **pcrvB, double *errC, double *errA,
                   double *errB);

#endif
