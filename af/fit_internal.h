/* fit_internal.h: steps of the Bezier, fitting, sweep, loft, fairing and
 * blend routines that their source files share with each other and with
 * the tests.  Not installed; the public face is af/af.h. */
#ifndef AF_FIT_INTERNAL_H
#define AF_FIT_INTERNAL_H

#include "af_check.h"

/* ------------------------------------------------------------------------
 * BEZ_EV.cpp
 * ------------------------------------------------------------------------ */

/* A degree-n Bezier whose first cv vanishes is s times a degree n-1
 * Bezier; the factor cancels in the rational quotient, so such cvs are
 * stripped and the degree raised back (rows: order rows of dim+1
 * doubles).  Returns 0, -1 (the point is at infinity) or -2 (the order
 * collapsed). */
int AF_FixBezierZeroWeight(int dim, int order, double *rows);

/* ------------------------------------------------------------------------
 * BEZ_CLP.cpp: callbacks of the cubic's closest point and of the line
 * searches in a box
 * ------------------------------------------------------------------------ */

/* Context of AF_BezierFitDistanceFunc: the cubic, the target and the
 * distance tolerance. */
typedef struct AF_BEZIER_FIT_CONTEXT {
  int dim;
  const double *P[4];
  const double *Q;
  double tol;
} AF_BEZIER_FIT_CONTEXT;
/* f = |B(t) - Q|^2 and its derivative; 1 when f <= tol^2, else 0. */
int AF_BezierFitDistanceFunc(void *ctx, double t, double *f, double *df);
/* Line record of one AF_MinimizeInBox call, the line callback's context. */
typedef struct AF_LINE_MIN_RECORD {
  double f;  /* value at the last evaluated point */
  int dim;
  const double *x; /* current point */
  const double *d; /* search direction */
  double *point;   /* x + t d of the last evaluation */
  double *grad;
  AF_BOX_VALUE_FUNC fval;
  void *fval_ctx;
  AF_BOX_GRADIENT_FUNC fgrad;
  void *fgrad_ctx;
} AF_LINE_MIN_RECORD;
/* Line callback: fval (and for df the gradient along d) at x + t d.
 * Returns the first non-zero callback result, else 0. */
int AF_LineMinimizeFunc(void *record, double t, double *f, double *df);

/* ------------------------------------------------------------------------
 * NURB_FIT.cpp: the steps of cubic interpolation and the distance rule
 * ------------------------------------------------------------------------ */

/* Squared distance between items i and j of a caller's list. */
typedef double (*AF_ITEM_DISTANCE2_FUNC)(void *ctx, int i, int j);
/* Sets cv[1] (end 0), cv[cv_count-2] (end 1) or both (end > 1) of an
 * interpolant by end-condition method 0..7.  Returns 0 or
 * AF_ILLEGAL_INPUT. */
int AF_ApplyInterpEndConditions(int end, int method, const double *aEndVector,
                                int cvdim, int cv_count, double *pCV,
                                const double *aKnot);
/* Solves cv[2..cv_count-3] of a clamped cubic through the points they hold.
 * Returns 0; -1 bad input; -2 zero pivot; AF_OUT_OF_MEMORY. */
int AF_CubicInterpolateOpen(int dim, int cv_count, const double *knot,
                            double *cv);
/* Solves the periodic cubic through the points in cv[1..cv_count-3].
 * Returns 0; -1 bad input; -2 zero pivot; AF_OUT_OF_MEMORY. */
int AF_CubicInterpolatePeriodic(int dim, int cv_count, const double *knot,
                                double *cv);
/* Tridiagonal solve (sub-diagonal a[i] in row i+1) for dim right-hand sides
 * point by point; x may be r; c is overwritten.  Returns 0; -1 bad input;
 * -2 zero pivot. */
int AF_SolveTridiagonal(int dim, int count, const double *a, const double *b,
                        double *c, const double *r, double *x);
/* Parameters by the distance rule: cumulative sums of distance^exponent,
 * |exponent| limited to [0.125, 32], uniform for |exponent| below
 * AF_SQRT_EPSILON; params gets count values (+1 when closed).  Returns 0
 * or AF_ILLEGAL_INPUT. */
int AF_GetParametersByDistance(int count, double exponent, int is_closed,
                               AF_ITEM_DISTANCE2_FUNC distance2, void *ctx,
                               double *params);
/* The distance rule over a point list.  Returns 0 or AF_ILLEGAL_INPUT. */
int AF_GetPointParameters(int dim, int is_rat, int stride, int count,
                          const double *points, double exponent,
                          int is_closed, double *params);
/* Squared Euclidean distance of two points, rational points divided by
 * their weights first (a zero weight counting as 1). */
double AF_HomogeneousDistanceSquared(int dim, int is_rat, const double *P,
                                     const double *Q);

/* ------------------------------------------------------------------------
 * FITTER.cpp: helices and their evaluators
 * ------------------------------------------------------------------------ */

/* Helix about an axis: X towards the start point, Y = Z x X, Z along the
 * axis.  The point at t (in turns) is origin + r cos(a) X + r sin(a) Y +
 * pitch t Z with r = r0 + radius_rate t and a = angle_rate t. */
typedef struct AF_HELIX {
  double origin[3];
  double X[3];
  double Y[3];
  double Z[3];
  double pitch;
  double r0;
  double radius_rate; /* (r1 - r0) / |turn_count| */
  double angle_rate;  /* +2 pi for a positive turn count, -2 pi otherwise */
} AF_HELIX;

/* The helix record of the axis through AxisStart along AxisDirection, the
 * start point, the pitch per turn, the turn count and the radii r0, r1.
 * Returns 0; -1 degenerate frame (zero axis, start point on the axis);
 * AF_ILLEGAL_INPUT. */
int AF_SetupHelix(const double *AxisStart, const double *AxisDirection,
                  const double *StartPoint, double pitch, double turn_count,
                  double r0, double r1, AF_HELIX *helix);
/* Point and derivative of the AF_HELIX ctx at t.  Returns 0. */
int AF_HelixEvaluator(void *ctx, double t, double *P, double *D);
/* Context of AF_ToroidalHelixEvaluator. */
typedef struct AF_TOROIDAL_HELIX {
  const AF_TORUS *pTorus;
  int turn_count;
} AF_TOROIDAL_HELIX;
/* The torus point at u = 2 pi t / turn_count, v = 2 pi t and its
 * derivative in t.  Returns 0, or -1 when the torus point fails. */
int AF_ToroidalHelixEvaluator(void *ctx, double t, double *P, double *D);

/* ------------------------------------------------------------------------
 * SWEEP.cpp: input checks, knots and abscissae of the sweeps
 * ------------------------------------------------------------------------ */

/* 0, or AF_ILLEGAL_INPUT for the first failed check (rail_count 1 or 2). */
int CheckSweepInput(int rail_count, const AF_SWEEP_INPUT *pInput);
/* u knots of a sweep (order[0] set by the caller) into knot[0] (a new
 * array) and cv_count[0], and the shapes' u positions U[0..shape_count-1]
 * by arc length.  rail1 and t1 null for one rail.  Returns 0; -1 a rail
 * refit failed; -2 the closed knots are not periodic; AF_OUT_OF_MEMORY. */
int GetSweepKnots(const AF_NURB *rail0, const AF_NURB *rail1, int shape_count,
                  const double *t0, const double *t1, double tolerance,
                  int is_closed, AF_NURB_SRF *pNurbSrf, double *U);
/* Greville abscissae g[0..cv_count[0]-1] of the u knots and the range
 * first..last of the sections to build (one period when closed).
 * Returns 0 or -1 (reported). */
int AF_GetSweepGrevAb(const AF_NURB_SRF *pNurbSrf, int is_closed, int *first,
                      int *last, double *g);
/* Rail parameters out0[k] (and out1[k] with two rails) of the count
 * abscissae g[k], by arc length between the shapes around them. */
void GetSweepFrameAb(const AF_NURB *rail0, const AF_NURB *rail1,
                     int shape_count, const double *t0, const double *t1,
                     int count, const double *g, const double *U,
                     double *out0, double *out1);

/* ------------------------------------------------------------------------
 * LOFT.cpp
 * ------------------------------------------------------------------------ */

/* Section parameters by the distance rule over the largest control-point
 * displacement between consecutive sections: count values (+1 closed).
 * Returns 0 or a negative AF code. */
int AF_GetLoftParameters(int count, const AF_NURB *N, double exponent,
                         int is_closed, double *params);

/* ------------------------------------------------------------------------
 * FAIR.cpp
 * ------------------------------------------------------------------------ */

/* Euclidean distance of two control points.  Returns 0, or -1 (distance
 * 0) at a zero weight. */
int AF_CvDistance(int dim, int is_rat, const double *A, const double *B,
                  double *dist);
/* Writes into out the point at distance max_dist from A towards B (the
 * weight moving by the same fraction); nothing at a zero weight or when A
 * and B coincide. */
void AF_LimitCvMove(double max_dist, int dim, int is_rat, const double *A,
                    const double *B, double *out);

/* ------------------------------------------------------------------------
 * G2BLEND.cpp
 * ------------------------------------------------------------------------ */

/* The three cvs of one end (side 0 the start, 1 the end).  0 or -1. */
int AF_G2BlendEnd(AF_G2_BLEND_INPUT *pInput, int side);
/* Second cv of an end: P + b L |Q - P| T for n cvs; Out and length may be
 * null.  Returns 0, or -1 when the rule has no real solution (also for
 * P = Q). */
int AF_G2BlendTangentCv(int n, double a, double b, const double *P,
                        const double *Q, const double *T, double *Out,
                        double *length);

#endif /* AF_FIT_INTERNAL_H */
