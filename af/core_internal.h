/* core_internal.h: steps of the library's core routines that their own
 * source files share with each other and with the tests: the display
 * tessellation's span workers, the ODE integrator and its steppers, the
 * surface constructors' point functions, the polycurve conversion's cv
 * writers and the handle bar record.  Not installed; the public face is
 * af/af.h. */
#ifndef AF_CORE_INTERNAL_H
#define AF_CORE_INTERNAL_H

#include "af_check.h"

/* ------------------------------------------------------------------------
 * AF_DISP.cpp: span walks and the display tessellation
 * ------------------------------------------------------------------------ */

/* Splits a Bezier piece on [a, b] at its middle until each part runs
 * monotonically along its chord, or the depth passes the order, and hands
 * each part to the callback.  Returns 0, the first nonzero callback
 * result, -1 when a split fails, or AF_OUT_OF_MEMORY when the halves of a
 * large piece find no heap. */
int AF_SplitBezierUntilMonotone(int depth, const AF_BEZIER *pBezier, double a,
                                double b, const AF_NURB *pNurb, void *user,
                                AF_BEZIER_SPAN_CALLBACK callback);

#define AF_TESS_CAPACITY 256 /* homogeneous points in the work array */

/* One tessellation in progress; lives on the caller's stack.  The
 * tolerances are kept squared. */
typedef struct AF_TESS_CONTEXT {
  double short_chord2;        /* a chord this short is one segment */
  double long_chord2;         /* a chord longer than this is always split */
  double deviation2;          /* allowed distance of the middle from the chord */
  double relative_deviation2; /* allowed ratio of that distance to the chord */
  int max_depth;              /* subdivision depth at which splitting stops */
  int capacity;               /* points the work array holds */
  double work[AF_TESS_CAPACITY][4];
  void *user;
  AF_TESS_POINT_CALLBACK start;
  AF_TESS_POINT_CALLBACK segment;
  AF_TESS_END_CALLBACK end;
} AF_TESS_CONTEXT;

/* Span callback of the tessellation (context an AF_TESS_CONTEXT; flags not
 * used): strips common factors t and 1 - t that make an end point vanish,
 * orients the weights and starts the subdivision.  Returns 0, a nonzero
 * callback result, or -1 when the span cannot be handled (order below 2 or
 * too large for the work array, no context, an end at infinity). */
int AF_TessellateSpan(void *context, int flags, double t0, double t1,
                      int order, const double *piece);
/* One step of the recursive midpoint subdivision: the piece of order
 * points at work slot src is split into halves at slots dst .. dst+2n-2,
 * judged, and either drawn (one or two segments) or split further.
 * Returns 0 or the first nonzero callback result. */
int AF_SubdivideDisplaySpan(double t0, double t1, AF_TESS_CONTEXT *context,
                            int order, int depth, int src, int dst);

/* ------------------------------------------------------------------------
 * AFNRODE.cpp: the adaptive Runge-Kutta integrator and its steppers
 * ------------------------------------------------------------------------ */

/* Right-hand side dY/dt of an ODE of n components; negative on failure. */
typedef int (*AF_ODE_EVAL)(void *context, double t, const double *Y,
                           double *dYdt);
/* One adaptive step from *t with the trial step h_try: Y and *t advance by
 * the step done (*h_did); *h_next is the step to try next.  Negative on
 * failure. */
typedef int (*AF_ODE_STEP)(double *Y, const double *dYdt, int n, double *t,
                           double h_try, double fractional_tol,
                           const double *scale, double *h_did,
                           double *h_next, AF_ODE_EVAL eval, void *context);

/* Context of the arc-length ODE: a Bezier piece in power-basis form
 * (AF_BezierToPolynomial) and room for one derivative of dim doubles. */
typedef struct AF_ARC_LENGTH_CONTEXT {
  int dim;
  int is_rat;
  int order;
  const double *cv;
  double *der;
} AF_ARC_LENGTH_CONTEXT;

/* Integrates dY/dt = eval(t, Y) from t0 to t1 (either direction) with the
 * adaptive stepper ode_func.  With a table-count address and K >= 3, up to
 * K points (t0, points more than (t1 - t0)/(K - 1) apart, t1) are stored in
 * tab_t and tab_Y (n values a row).  Returns 0 (Y holds the end state); -1
 * eval failed; -2 ode_func failed; -3 step size too small; -4 too many
 * steps (each reported; Y unchanged); AF_CANCEL; AF_OUT_OF_MEMORY;
 * AF_ILLEGAL_INPUT. */
int AF_NRodeint(int n, double *Y, double t0, double t1, double fractional_tol,
                double absolute_tol, double first_step_size,
                double min_step_size, int max_step, int *good_count,
                int *bad_count, AF_ODE_EVAL eval, void *context,
                AF_ODE_STEP ode_func, int K, double *tab_t, double *tab_Y,
                int *tab_count);
/* General adaptive step: Cash-Karp steps, shrinking h until every
 * component's error is within fractional_tol times its scale.  Returns 0;
 * -1 when the Cash-Karp step failed; -2 when the step underflows against t
 * (both reported); AF_OUT_OF_MEMORY for a large system. */
int rkqs(double *Y, const double *dYdt, int n, double *t, double h_try,
         double fractional_tol, const double *scale, double *h_did,
         double *h_next, AF_ODE_EVAL eval, void *context);
/* Frame step: the state is the unit X axis E of the frame (n = 3), kept
 * perpendicular to the rail's unit tangent and of unit length after each
 * trial step; the context is the rail (an AF_BEZIER).  Never allocates.
 * Returns 0, or -1 (reported) on a failed step, a zero axis or a step that
 * underflows. */
int RPFrame_rkqs(double *Y, const double *dYdt, int n, double *t,
                 double h_try, double fractional_tol, const double *scale,
                 double *h_did, double *h_next, AF_ODE_EVAL eval,
                 void *context);
/* One Cash-Karp step of size h from (t, Y): the fifth-order solution in
 * Yout and its difference from the embedded fourth-order one in Yerr.
 * Returns 0; -1 when eval failed (reported); AF_OUT_OF_MEMORY (reported)
 * for a large system. */
int rkck(const double *Y, const double *dYdt, int n, double t, double h,
         double *Yout, double *Yerr, AF_ODE_EVAL eval, void *context);
/* dS/dt = |C'(t)| of the power-basis piece in the context (an
 * AF_ARC_LENGTH_CONTEXT).  Returns 0, or -1 (dS/dt = 0) when the
 * derivative cannot be formed. */
int AF_ArcLengthOdeFunc(void *context, double t, const double *Y,
                        double *dYdt);
/* dE/dt = ((E . P'') / -|P'|^2) P', the turn of the frame axis E that keeps
 * it perpendicular to the tangent of the rail (the context, a 3D
 * AF_BEZIER) without spinning about it.  Returns 0, or -1 (dE/dt = 0)
 * where the rail has no tangent or cannot be evaluated. */
int AF_RPFrameOdeFunc(void *context, double t, const double *Y, double *dYdt);

/* ------------------------------------------------------------------------
 * NSRF.cpp: point functions and arcs of the surface constructors
 * ------------------------------------------------------------------------ */

/* Every control point of one side becomes point (a rational point keeps
 * its weight).  Sides: 1 last row (u maximum), 4 first row, 2 last column
 * (v maximum), 8 first column.  Returns 0, or -1 for another side code. */
int AF_ConeCvCallback(const double *point, int side, AF_NURB_SRF *pNurbSrf);
/* Revolution's point function: the profile point (B) turned about the axis
 * and scaled by the planar arc point (A).  Returns 0. */
int AF_RevolveCvCallback(void *context, double rA, const double *A, double rB,
                         const double *B, double *S);
/* Arc of the given radius about a centre on the first coordinate axis, in
 * the xy-plane for dim 2 and the xz-plane for dim 3; a partial arc is
 * parametrised by angle (sweep and centre may be null).  Returns 0 partial
 * arc, 1 full circle (equal angles or a sweep of a full turn), -1 failure
 * (reported) or a dim other than 2 and 3. */
int AF_GetRevolveArc(int dim, const double *centre, double radius,
                     double start_angle, double end_angle, double *sweep,
                     AF_NURB *arc);
/* Swing's point function: the profile point (B) in the frame, its planar
 * coordinates multiplied as complex numbers by the trajectory point's (A)
 * and by the scale.  Returns 0. */
int AF_SwingCvCallback(void *context, double rA, const double *A, double rB,
                       const double *B, double *S);

/* ------------------------------------------------------------------------
 * POLYCRV.cpp: cv writers of the polycurve conversion
 * ------------------------------------------------------------------------ */

/* Stores the 2-D point as cv number cv_count (z = 0 when make_3d, weight 1
 * when rational); the caller advances cv_count. */
void AF_PolycrvAddArcCvs(const double *point, int make_3d, AF_NURB *pNurb);
/* Stores t as knot[order + cv_count - 2], the knot of the cv about to be
 * added. */
void AF_PolycrvSetKnot(double t, AF_NURB *pNurb);

/* ------------------------------------------------------------------------
 * PTEDIT.cpp: the handle bar record
 * ------------------------------------------------------------------------ */

/* One cleared block with M the identity and W, W_left 1.  Returns 0,
 * AF_ILLEGAL_INPUT or AF_OUT_OF_MEMORY (reported "OUT_OF_MEMORY: p = NULL"). */
int AF_AllocHandleBar(int dim, AF_HANDLEBAR_INFO **ppHB);
/* Frees and nulls.  0 or AF_ILLEGAL_INPUT (null address or record). */
int AF_FreeHandleBar(AF_HANDLEBAR_INFO **ppHB);
/* The point and the handles from the curve at t_right (and t_left at a
 * corner).  Returns 0, the evaluator's negative result, or
 * AF_OUT_OF_MEMORY. */
int AF_EvHandleBar(AF_HANDLEBAR_INFO *pHB, double *LeftHandle,
                   double *MiddleHandle, double *RightHandle);

#endif /* AF_CORE_INTERNAL_H */
