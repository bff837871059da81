/* ag_tan_solve.h: tangent and perpendicular solvers on curves: the circle
 * tangent to three curves, the common tangent line and the common
 * perpendicular of two curves (damped Newton through ag_multi_crv_solve),
 * the tangency roots of a line through a point on one span, and the
 * tangent lines from a point to a whole planar curve. */
#ifndef AG_AG_TAN_SOLVE_H
#define AG_AG_TAN_SOLVE_H

#include "ag/ag_curve.h"

/* Iteration caps and budgets of further trials handed to the driver. */
#define AG_CIR_TAN_MAXIT 1000
#define AG_CIR_TAN_FURTHER 8
#define AG_LINE_TAN_MAXIT 20
#define AG_LINE_TAN_FURTHER 2
/* Objective scale of the circle solver: converged when the tangent points
 * lie within 1e-6 of the feet of the perpendiculars from the centre. */
#define AG_CIR_TAN_SCALE 1e12
/* The perpendicular solver's objective divisor (chord components along
 * both unit tangents within about 1e-6), and the relative size below
 * which its Jacobian counts as singular. */
#define AG_LINE_PERP_SCALE 1e-12
#define AG_LINE_PERP_DET_REL 2.220446049250313e-15
/* The relative part of the root-matching tolerance of the tangent walk. */
#define AG_TAN_LINES_REL 2.220446049250313e-15

/* The state of one solve: the driver's context first, then what the
 * callbacks share.  The callers fill it; it is public so that the
 * callbacks can be driven one step at a time. */
struct AG_TAN_SOLVE {
  AG_MCS_CTX mcs;
  int dim;
  double scale;           /* the objective's scale */
  const double *normal;   /* plane normal of 3D curves, or null */
  AG_CURVE *crv[3];
  int closed[3];
  double t[3], tt[3];     /* current and proposed parameters */
  double dt[3];           /* circle: the parameter corrections */
  double radius;          /* circle: |r| of the last evaluation */
  double centre[3];       /* circle: M of the last evaluation */
  double P[3][3];         /* the last evaluated curve points */
};

/* Circle tangent to three curves (2D, or 3D in the plane of normal),
 * started from t1, t2, t3 (updated to the last accepted values).
 * @return 0 converged (radius |r| and centre written); 1 not converged
 *         within AG_CIR_TAN_MAXIT steps (the last state written); -1 a
 *         null curve or output, a 3D curve without a normal, curves of
 *         different dimension, or a state that cannot be evaluated (a zero
 *         tangent or normal, tangent lines in no circle's position) */
int ag_cir_tan_3crv(AG_CURVE *c1, double *t1, AG_CURVE *c2, double *t2, AG_CURVE *c3,
                    double *t3, const double *normal, double *radius, double *centre);
/* Line tangent to two curves (2D, or 3D in the plane of normal) from tA,
 * tB (updated); PA, PB receive the last evaluated curve points.
 * @return 0 converged (the chord's squared sines with both tangents sum to
 *         at most sqrt(eps)); 1 not converged within AG_LINE_TAN_MAXIT;
 *         -1 null arguments, a 3D curve without a normal, or a state that
 *         cannot be evaluated (coincident points, a zero tangent, a
 *         singular Newton system) */
int ag_line_tan_2crv(AG_CURVE *A, double *tA, AG_CURVE *B, double *tB, const double *normal,
                     double *PA, double *PB);
/* Common perpendicular of two curves (any dimension) from tA, tB
 * (updated); PA, PB receive the last evaluated curve points.
 * @return 0 converged (the chord's components along both unit tangents
 *         within about 1e-6); 1 not converged within AG_LINE_TAN_MAXIT;
 *         -1 null arguments or a zero tangent */
int ag_line_perp_2crv(AG_CURVE *A, AG_CURVE *B, double *tA, double *tB, double *PA,
                      double *PB);

/* The callbacks (the driver's resid is the evaluation, its step installs
 * the proposed parameters). */
void ag_cir_tan_3crv_eval(AG_MCS_CTX *ctx);
void ag_cir_tan_3crv_step(AG_MCS_CTX *ctx);
void ag_line_tan_2crv_eval(AG_MCS_CTX *ctx);
void ag_line_tan_2crv_step(AG_MCS_CTX *ctx);
void ag_line_perp_2crv_eval(AG_MCS_CTX *ctx);
void ag_line_perp_2crv_step(AG_MCS_CTX *ctx);
/* One Newton evaluation of the common perpendicular at (tA, tB): the
 * proposed parameters and the objective.
 * @return 0; -1 when a curve cannot be evaluated or a tangent is zero */
int ag_line_perp_newton(AG_CURVE *A, double tA, AG_CURVE *B, double tB, int dim,
                        double *ttA, double *ttB, double *objective, double *PA,
                        double *PB);

/* The parameters in [a, b] where the line from the 2D point P touches a
 * one-span 2D power-form spline (ctype 101: a, b and the roots in knot
 * units; 102: fractions of [0, 1]): ((Q - P) turned by 90 degrees) . Q' =
 * 0, into roots (room for 3m + 1), ascending.
 * @return their number; -1 when the condition holds identically, for a
 *         null argument, another dimension or form, or no work memory */
int ag_bez_pt_tan(const double *P, AG_SPLINE *bez, double a, double b, double *roots);

/* Flags of ag_crv_tan_lines_pt's records. */
#define AG_TAN_LINES_INSIDE 0
#define AG_TAN_LINES_SPAN_START 1
#define AG_TAN_LINES_SPAN_END (-1)
#define AG_TAN_LINES_RUN_START 2
#define AG_TAN_LINES_RUN_END (-2)
#define AG_TAN_LINES_RUN_JOIN 3
#define AG_TAN_LINES_RUN_JOINT_END (-3)
/* Errors of ag_crv_tan_lines_pt. */
#define AG_TAN_LINES_NOT_PLANAR 1
#define AG_TAN_LINES_NO_START 2
#define AG_TAN_LINES_SPAN_2D 3
#define AG_TAN_LINES_SPAN_3D 4

/* The parameters in [t0, t1] of the points where lines from P touch the
 * curve, walked span by span, at most max records into t[] with flags
 * (AG_TAN_LINES_*: 0 inside a span, 1 a span start, -1 a span end, 2 and
 * -2 the start and end of a stretch lying on a line through P, 3 a
 * stretch continuing across a joint, -3 a stretch ending at a joint where
 * the next span touches).  A 3D curve is taken in its plane (the plane
 * record normal, point, or the curve's own plane).  *count is the number
 * found; *err 0, AG_TAN_LINES_NOT_PLANAR, AG_TAN_LINES_NO_START (t0 not on
 * the curve), AG_TAN_LINES_SPAN_2D or _3D (a span could not be had). */
void ag_crv_tan_lines_pt(AG_CURVE *crv, const double *P, const double *plane, double t0,
                         double t1, int max, double *t, int *flags, int *count, int *err);

#endif
