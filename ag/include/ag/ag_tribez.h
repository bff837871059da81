/* ag_tribez.h: the triangular Bezier patch AG_TRIBEZIER (id 19), a
 * two-parameter object over the triangle u, v, 1 - u - v >= 0 of any
 * degree, polynomial or homogeneous rational, in 1 to 15 dimensions: the
 * record, the net evaluation with derivatives to order 2 and the rational
 * quotient rule behind its eval slot.
 *
 * Control point P(i, j, l), i + j + l = d, carries the Bernstein weight
 * d!/(i! j! l!) w^i u^j v^l with w = 1 - u - v; the points are stored by
 * rows n = j + l = 0 .. d and within a row by l = 0 .. n, so P(i, j, l) is
 * point n(n + 1)/2 + l.  Point 0 is the corner u = v = 0, the first point
 * of row d the corner u = 1 and the last point the corner v = 1. */
#ifndef AG_AG_TRIBEZ_H
#define AG_AG_TRIBEZ_H

#include "ag/ag_class.h"

struct AG_SPLINE;

/* Limits of the fields (and of patches read from outside input). */
#define AG_TRIBEZ_MAX_DIM 15
#define AG_TRIBEZ_MAX_DEGREE 255
#define AG_TRIBEZ_MAX_TYPE 255
/* Work copies of a net and rational scratch stay on the stack up to these
 * numbers of doubles. */
#define AG_TRIBEZ_NET_STACK 112
#define AG_TRIBEZ_RAT_STACK 30

struct AG_TRIBEZIER : AG_OB {
  /* (d + 1)(d + 2)/2 points of dim + rat doubles, the weight last and the
   * coordinates multiplied by it when rational; null when none. */
  double *P;
  /* The kept box over the first min(dim, 3) coordinates; empty when the
   * first maximum is below the first minimum. */
  double box_min[3];
  double box_max[3];
  unsigned degree : 8;
  unsigned dim : 4;
  unsigned rat : 1; /* 1 homogeneous rational */
  unsigned type : 8; /* carried, never interpreted */
};

/* The number of control points of degree d: (d + 1)(d + 2)/2. */
inline int ag_tribez_npts(int d) { return (d + 1) * (d + 2) / 2; }

/* de Casteljau evaluation of a net of degree d (points of k doubles) at
 * the barycentric (w, u, v): the point S and the derivatives Su, Sv, Suu,
 * Suv, Svv, each k doubles (every output must be given; the second
 * derivatives are zero for d = 1, all derivatives for d = 0): 0; -1 when
 * the work copy beyond AG_TRIBEZ_NET_STACK doubles cannot be allocated
 * (the outputs are then untouched). */
int ag_tribez_net_eval(double w, double u, double v, int degree,
                       const double *P, int k, double *S, double *Su,
                       double *Sv, double *Suu, double *Suv, double *Svv);

/* The Euclidean point and derivatives of dimension dim from homogeneous
 * ones of dim + 1 doubles (weight last); every pointer but A may be null,
 * a null output is skipped.  2 at a regular point (weight squared above
 * ag_mach_eps) with all outputs whose inputs were given; 1 at a vanishing
 * weight, the limit taken along the parameter whose weight derivative is
 * larger (point and first derivatives only); 0 when an output was asked
 * for without its inputs; -2 when the point lies at infinity (the weight
 * vanishes but the coordinates do not); -1 when the limit cannot be taken
 * (the weight's derivative vanishes too, or none is given). */
int ag_tribez_rat_derivs(int dim, const double *A, const double *Au,
                         const double *Av, const double *Auu,
                         const double *Auv, const double *Avv, double *S,
                         double *Su, double *Sv, double *Suu, double *Suv,
                         double *Svv);

/* The d + 1 control points of the patch's curve at t (0 <= t < 1) in
 * direction 1 (u = t, the curve S(t, s)), 2 (v = t, S(s, t)) or 0 (w = t,
 * S(1 - t - s, s)) for s over [0, 1 - t], each of dim + rat doubles (into
 * Q, (d + 1)(dim + rat) doubles): 0; -1 for a patch without control
 * points, another direction, or when the work copy beyond
 * AG_TRIBEZ_NET_STACK doubles cannot be allocated. */
int ag_tribez_iso_pts(const AG_TRIBEZIER *patch, double t, int direction,
                      double *Q);

/* The iso-parameter curve at t in direction 0, 1 or 2 (as for
 * ag_tribez_iso_pts) as a one-span Bezier spline of the patch's degree and
 * dimension (homogeneous, rat -1, for a rational patch; ctype AG_BEZIER)
 * over [0, 1 - t].  With an address that holds a spline of that degree,
 * dimension and rational flag and one span, that spline is filled again;
 * a spline there that does not fit goes back to the Bezier cache and one
 * that fits is taken; the result is stored at the address.  Null (the
 * address untouched) for a null patch or one without control points, a
 * direction outside 0 to 2, or t outside [-1e-10, 1 - 1e-10]; null (and
 * null at the address) when no spline or work copy can be had. */
AG_SPLINE *ag_tribez_iso(AG_TRIBEZIER *patch, double t, int direction,
                         AG_SPLINE **bs);

/* Registration (id 19). */
void ag_reg_tribez(AG_CLASS_RECORD **table);

#endif
