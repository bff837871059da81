/* ag_srf_make.h: surfaces made from plain data: a surface from degrees,
 * span counts, knot vectors and a control-point array; the surface of
 * revolution of a curve about an axis; and the fit of a surface through
 * points and normals with its flat starting patch. */
#ifndef AG_AG_SRF_MAKE_H
#define AG_AG_SRF_MAKE_H

#include "ag/ag_srf.h"

struct AG_SPLINE;
struct AG_MVS_PROBLEM;

/* ------------------------------------------------------------------------
 * Surface from knot vectors
 * ------------------------------------------------------------------------ */
/* Codes of ag_bld_srf_kn. */
#define AG_BLD_SRF_KN_DEG_U (-1)
#define AG_BLD_SRF_KN_SPANS_U (-2)
#define AG_BLD_SRF_KN_KNOTS_U (-3)
#define AG_BLD_SRF_KN_DEG_V (-4)
#define AG_BLD_SRF_KN_SPANS_V (-5)
#define AG_BLD_SRF_KN_KNOTS_V (-6)
#define AG_BLD_SRF_KN_NO_MEMORY (-7)
/* A domain no longer than this is refused; knots within this (times the
 * domain length when it exceeds 1) are one. */
#define AG_BLD_SRF_KN_TOL 1e-10

/* A surface of degrees pu, pv with su, sv spans.  A knot vector holds the
 * s + 2p - 1 knots of the kernel's form (the textbook vector without its
 * two outermost knots), non-decreasing, no value repeated more than p
 * times, domain [knot p-1, knot p+s-1]; null gives 0 (p times), 1, ..,
 * s-1, s (p times).  Knots within the direction's tolerance share one
 * knot cell.  The control point of column i (u) and row j (v) starts at
 * cp[j stride_v + i stride_u] with dim values, plus the weight when rat is
 * set; stride_u below 1 means dim (+1 when rational), stride_v below 1
 * means (pu + su) stride_u.  cp, when given, must hold at least
 * (pv + sv - 1) stride_v + (pu + su - 1) stride_u + dim (+1) doubles.  A
 * rational surface with all weights positive gets rational flags 1 (the
 * kernel's non-homogeneous form: its points as given, weighed when
 * evaluated), box, collapsed-side flags, properties and planar type;
 * with a weight not above 0 it keeps flags -1 and gets no box.  Without
 * cp the points are (i, j, 0, ..) (0 in dimension 1), weights 1, no box.
 * @return the surface with *status 0, or null with *status:
 *   AG_BLD_SRF_KN_DEG_U (-1) pu below 1 or above AG_SRF_MAX_BLD_DEGREE;
 *   AG_BLD_SRF_KN_DEG_V (-4) the same for pv;
 *   AG_BLD_SRF_KN_SPANS_U (-2) su below 1, or a grid whose node or
 *     double count overflows; AG_BLD_SRF_KN_SPANS_V (-5) the same for sv;
 *   AG_BLD_SRF_KN_KNOTS_U (-3) / _V (-6) a domain not above the
 *     tolerance, a decreasing knot or a value repeated more than p times;
 *   AG_BLD_SRF_KN_NO_MEMORY (-7) dim below 1, a stride offset that
 *     overflows, or no memory.
 * The checks run in the order degree u, degree v, spans u, spans v, knots
 * u, knots v; nothing is allocated before they pass.  status may be null. */
AG_SURFACE *ag_bld_srf_kn(int pu, int su, const double *knots_u, int pv, int sv,
                          const double *knots_v, int stride_u, int stride_v, const double *cp,
                          int dim, int rat, int *status);

/* ------------------------------------------------------------------------
 * Surface of revolution
 * ------------------------------------------------------------------------ */
/* The axis of ag_rev_cp: a point and the unit direction. */
struct AG_REV_AXIS {
  double A[3];
  double D[3];
};
/* The curve control point P turned about the axis by the angle whose
 * cosine and sine are cs[0], cs[1] (a profile control point):
 * F + c R + s (D x R) with F the foot of P on the axis and R = P - F.
 * @return 0 */
int ag_rev_cp(const AG_REV_AXIS *axis, const double *cs, const double *P, double *out);
/* The surface swept by the spline (3D) about the axis through A along D
 * from angle a0 to a1 (degrees, counter-clockwise about D): u follows the
 * profile of the turn (an arc of the unit circle, or the whole circle when
 * |a1 - a0| is within the angle tolerance of 0 or of 360; with tol above 0
 * a non-rational cubic within tol of it), v the curve; each direction then
 * runs from 0 to its longest control-polygon length.  A negative tol
 * counts as 0.
 * @return 0 with *srf; -1 (*srf null) for a null argument, a zero axis
 *         direction, no profile curve, or no memory */
int ag_srf_rev_crv(AG_SPLINE *crv, const double *A, const double *D, double a0, double a1,
                   double tol, AG_SURFACE **srf);

/* ------------------------------------------------------------------------
 * Surface fit through points and normals
 * ------------------------------------------------------------------------ */
/* Codes of mbk_srf_fit_points_and_normals. */
#define AG_SRF_FIT_BUILD (-1)
#define AG_SRF_FIT_FIX (-2)
#define AG_SRF_FIT_SETUP (-3)
#define AG_SRF_FIT_SOLVE (-4)
#define AG_SRF_FIT_FREE (-5)
/* The most spans of the starting patch in either direction. */
#define AG_FIT_PATCH_MAX_SPANS 40

/* Reshapes srf in place by the shape-modification solver so that it
 * passes near the np points P at uvP (soft rows of weight wpt), through
 * the nq points Q at uvQ (exact rows), has its tangents Su, Sv
 * perpendicular to the nn normals N at uvN (soft rows of weights 1 and
 * wnrm) and exactly to the nm normals M at uvM, while staying smooth over
 * its sample grid (second derivatives weighted by wbend, third by wd3, the
 * mixed one again by wtwist; a weight not above 0 adds no rows).  fixed
 * holds the numbers of control-point rows kept at the sides v low, u
 * high, v high, u low (all below 1: none).  Points and normals are 3
 * doubles, parameters 2.  Without normals the problem is separable (one
 * matrix for x, y and z), else coupled.  A constraint the solver rejects
 * is dropped.
 * @return 0; AG_SRF_FIT_BUILD (-1) the problem could not be built (a null
 *   or non-surface srf, no memory); AG_SRF_FIT_FIX (-2) fixing the side
 *   rows failed; AG_SRF_FIT_SETUP (-3) setting up the system failed;
 *   AG_SRF_FIT_SOLVE (-4) solving or applying failed (a singular
 *   system); AG_SRF_FIT_FREE (-5) freeing the problem failed.  The surface
 *   keeps its control points on -1 to -4. */
int mbk_srf_fit_points_and_normals(AG_SURFACE *srf, const int *fixed, int np, const double *uvP,
                                   const double *P, int nq, const double *uvQ, const double *Q,
                                   int nn, const double *uvN, const double *N, int nm,
                                   const double *uvM, const double *M, double wbend, double wd3,
                                   double wtwist, double wpt, double wnrm);
/* The smoothing rows of one kind over srf's default sample grid, each of
 * target zero: bending (2,0) w / (du (du - 1)) when du > 1, (1,1) w / (du
 * dv), (0,2) w / (dv (dv - 1)) when dv > 1; third derivatives (3,0) w when
 * du > 2, (0,3) w when dv > 2; twist (1,1) w / (du dv).  A sample whose
 * first row fails is skipped; w not above 0 adds nothing. */
void ag_fit_bend_terms(AG_MVS_PROBLEM *p, AG_SURFACE *srf, double w);
void ag_fit_d3_terms(AG_MVS_PROBLEM *p, AG_SURFACE *srf, double w);
void ag_fit_twist_terms(AG_MVS_PROBLEM *p, AG_SURFACE *srf, double w);
/* The flat bicubic starting patch of nu x nv uniform spans (at most
 * AG_FIT_PATCH_MAX_SPANS each) over [ua, ub] x [va, vb]: control points at
 * the Greville points of the unit square, so that S(u, v) = ((u - ua) /
 * (ub - ua), (v - va) / (vb - va), 0).  Null for ub <= ua, vb <= va, nu or
 * nv below 1, or no memory. */
AG_SURFACE *ag_fit_patch_init_srf(int nu, int nv, double ua, double ub, double va, double vb);

#endif
