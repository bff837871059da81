/* ag_iter.h: the damped Newton driver over parameters of kernel objects
 * (spline parameters, curve parameters and surface (u, v) pairs) that
 * keeps every step within one knot span, the contact sphere built on it
 * (a sphere touching surfaces and curves and passing through points), and
 * the point solvers of curve/surface crossings and surface pairs. */
#ifndef AG_AG_ITER_H
#define AG_AG_ITER_H

struct AG_SPLINE;
struct AG_CURVE;
struct AG_SURFACE;
struct AG_SSX_CAPSULE;
struct AG_PATCH_BOUND;

/* Parameters this close to a span end sit on it; a step may reach this
 * fraction of the span's length beyond the span before it is clamped. */
#define AG_ITER_END_TOL 1e-10
#define AG_ITER_SPAN_MARGIN 0.001
/* Step fractions at or below this are accepted whatever their merit. */
#define AG_ITER_MIN_FRACTION 0.1

struct AG_ITER_CTX;
typedef void (*AG_ITER_FN)(AG_ITER_CTX *ctx);

/* The problem's side of the iteration.  evaluate works at the current
 * parameters: it writes merit (magnitude 1 or less means "within
 * tolerance") and prepares the next step; propose turns that step into the
 * *_new parameters.  Either sets status nonzero on failure.  A closed flag
 * lets its parameter wrap from one end of the domain to the other. */
struct AG_ITER_CTX {
  double merit;
  int status;
  int nbs, ncrv, nsrf;
  AG_SPLINE **bs;
  AG_CURVE **crv;
  AG_SURFACE **srf;
  const int *bs_closed, *crv_closed, *srf_closed_u, *srf_closed_v;
  double *bs_t, *crv_t, *srf_u, *srf_v;
  double *bs_t_new, *crv_t_new, *srf_u_new, *srf_v_new;
  AG_ITER_FN propose;
  AG_ITER_FN evaluate;
  void *data;
  int max_steps; /* proposals allowed */
  int polish;    /* trials allowed once the merit is below 1 */
};

/* Runs the driver: each proposal is cut so that no parameter moves more
 * than AG_ITER_SPAN_MARGIN of its span beyond it, parameters cross at most
 * one span boundary per trial, and trials that do not lower the merit are
 * halved down to a fraction at or below AG_ITER_MIN_FRACTION.  The
 * objects' cursors are left on the final spans.
 * 0: converged (the parameters left have merit at most 1 in magnitude, or
 *    no trial was made).
 * 1: not converged within max_steps proposals.
 * -1: a callback set status (the parameters stay as they were then), or
 *    the side flags could not be allocated. */
int ag_gen_iterate(AG_ITER_CTX *ctx);
/* Puts the spline's cursor on the span holding *t and classifies it: past
 * the last (first) knot *t is clamped there with side 1 (-1); within
 * AG_ITER_END_TOL of the span's lower knot -1; at least that far below its
 * upper knot 0; else 1. */
void ag_gen_iter_locate_crv(AG_SPLINE *bs, double *t, int *side);
/* The same for surface i of the context in u and in v (usides[i],
 * vsides[i]), after the surface's span search. */
void ag_gen_iter_locate_srf(AG_ITER_CTX *ctx, int *usides, int *vsides, int i);
/* Moves parameter i (side flag sides[i]) by fraction of the way to its proposal, crossing at
 * most one span boundary (the cursor follows; a curve passes to its next
 * or previous piece; closed objects wrap at their ends). */
void ag_gen_iter_step_bs(AG_ITER_CTX *ctx, double fraction, int *sides, int i);
void ag_gen_iter_step_crv(AG_ITER_CTX *ctx, double fraction, int *sides, int i);
void ag_gen_iter_step_srf_u(AG_ITER_CTX *ctx, double fraction, int *sides, int i);
void ag_gen_iter_step_srf_v(AG_ITER_CTX *ctx, double fraction, int *sides, int i);
/* The largest fraction f <= 1 of the proposals that leaves every parameter
 * within AG_ITER_SPAN_MARGIN of its span's length beyond its span. */
double ag_gen_iter_residual(AG_ITER_CTX *ctx);
/* One parameter's limit on *f: x the value, p the proposal, [lo, hi] its
 * span. */
void ag_gen_iter_limit(double x, double p, double lo, double hi, double *f);

/* ------------------------------------------------------------------------
 * Contact spheres
 * ------------------------------------------------------------------------ */
/* Kinds of contact problem (objects counted: surfaces + curves + points):
 * 1 one object, centre given; 2 one, centre and radius; 3 two, nothing;
 * 4 two, centre and radius; 5 three, nothing; 6 three, centre and radius;
 * 7 three, centre; 8 four, nothing.  A given centre only picks the
 * solution on its side where the radius fixes the sphere. */
#define AG_SRF_ITER_KINDS 8
#define AG_SRF_ITER_MAX_OBJECTS 4

/* The sphere in contact with the surfaces (at u[i], v[i]), the curves (at
 * crv_t[i]) and through the points (3 doubles each): u, v, crv_t, centre
 * and, for the kinds without a given radius, radius are updated;
 * residual gets the sum of the contact defects (zero for an exact
 * contact).  tol (raised to machine epsilon) scales the merit: the sum of
 * normal-line distances over tol.  Closed surfaces and curves wrap.
 * Result, also in *result when given: ag_gen_iterate's 0, 1 or -1; -2 for
 * a kind outside 1..8 or object counts that do not fit the kind (nothing
 * computed). */
int ag_srf_iter(AG_SURFACE **srf, double *u, double *v, int nsrf,
                AG_CURVE **crv, double *crv_t, int ncrv, const double *points,
                int npts, double *radius, double *centre, double tol,
                double *residual, int kind, int max_steps, int *result);
/* The two callbacks of ag_srf_iter (data: its problem record). */
void ag_srf_iter_eval(AG_ITER_CTX *ctx);
void ag_srf_iter_propose(AG_ITER_CTX *ctx);
/* Centre and radius of the sphere of the kind through the contact points
 * P (3 doubles each, as many as the kind counts); a given centre and
 * radius are read from centre and *radius.  0; 1 for a kind outside 1..8
 * or a degenerate configuration (coincident points, a point at the given
 * centre, collinear points, a singular system). */
int ag_sphere_fit_kind(const double *P, double *centre, double *radius, int kind);

/* ------------------------------------------------------------------------
 * Curve/surface and surface/surface point solvers.  Ranges are (lo, hi)
 * pairs; parameters are clamped to them.
 * ------------------------------------------------------------------------ */
/* Points closer than this moved (squared: AG_CS_MOVE_TOL2 for the first
 * variant, AG_CS_MOVE_TOL2_2 for the second); a total parameter change
 * below AG_CS_STALL_TOL on a range end is a stall; a 2x2 relaxation
 * determinant below AG_CS_RELAX_DET_MIN is singular. */
#define AG_CS_MOVE_TOL2 1e-14
#define AG_CS_MOVE_TOL2_2 1e-12
#define AG_CS_STALL_TOL 1e-8
#define AG_CS_RELAX_DET_MIN 1e-24
/* Iterations from which ag_crv_srf_newton evaluates second derivatives. */
#define AG_CS_SECOND_ORDER_FROM 5

/* Refines a crossing of the spline and the surface: n Newton steps on
 * Q(t) = S(u, v) (halved at the first and the sixth; second-order terms
 * from the sixth, taken with the previous step's increments) until both
 * points stop moving (less than 1e-7) and the parameter changes stop
 * shrinking by more than a factor 4.  t, u, v in/out; S gets the surface
 * point last evaluated (before the last step).
 * 1: converged, the curve and surface points within tol.
 * 0: not converged, points farther than tol, or a singular system after
 *    the first step.
 * -1: stalled on a range end (from the fourth step: a clamped parameter,
 *    total change below AG_CS_STALL_TOL, flags as before). */
int ag_crv_srf_newton(AG_SPLINE *bs, AG_SURFACE *srf, double tol, int n,
                      const double *trange, const double *urange, const double *vrange,
                      double *t, double *u, double *v, double *S);
/* The same with second derivatives throughout, no damping, and five
 * relaxation passes in place of a singular step (0 when they fail); the
 * result is decided on the final points: 1 within tol, else 0; -1 a
 * stall. */
int ag_crv_srf_newton2(AG_SPLINE *bs, AG_SURFACE *srf, double tol, int n,
                       const double *trange, const double *urange, const double *vrange,
                       double *t, double *u, double *v, double *S);
/* Alternating feet: the surface point's foot on the curve, then the curve
 * point's foot on the surface, passes times; the new parameters go to
 * tout, uout, vout and S gets the last surface point.  1; 0 when a
 * surface step is singular (|det| below AG_CS_RELAX_DET_MIN) or an
 * evaluation fails. */
int ag_crv_srf_relax(AG_SPLINE *bs, AG_SURFACE *srf, int passes, const double *trange,
                     const double *urange, const double *vrange, double t, double u,
                     double v, double *tout, double *uout, double *vout, double *S);

/* A curve piece's range with its chord (capsule start, unit axis and
 * length are read), and a surface piece's ranges with its flat
 * approximation (origin, axes a1 and a2 with extents e1 and e2, normal). */
struct AG_CS_SEG_HOLDER {
  double t0, t1;
  const AG_SSX_CAPSULE *seg;
};
struct AG_CS_PATCH_HOLDER {
  double ulo, uhi, vlo, vhi;
  const AG_PATCH_BOUND *bound;
};
/* Start values for the crossing of the two pieces: the chord point at
 * fraction s (the caller's when s >= 0, else where the chord meets the
 * patch plane, clamped to [0, 1], 0.5 for a chord starting in the plane
 * or parallel to it) written in the patch's oblique coordinates; outside
 * the patch they are clamped and s becomes the chord fraction nearest the
 * clamped point.  Writes t, u, v. */
void ag_newton_step_clamp(const AG_CS_SEG_HOLDER *seg, const AG_CS_PATCH_HOLDER *patch,
                          double s, double *t, double *u, double *v);

/* A point pair on two surfaces whose normals are parallel and whose
 * joining vector is normal to B (tangential or extremal-distance points),
 * by Newton steps on the 4x4 linearisation; (u, v) pairs in/out, clamped
 * to the surfaces' domains.
 * k (1..n): converged after k steps (points moved less than point_tol and
 *    parameters less than param_tol, sums of absolute differences).
 * n: n steps did not converge (also for n < 1 after the first step).
 * -1: two clamped or singular steps in a row.
 * -2: singular at the first step (nothing moved). */
int ag_srfsrf_iter_dom(AG_SURFACE *A, double *uvA, AG_SURFACE *B, double *uvB,
                       double point_tol, double param_tol, int n);
/* One step: 0 moved; 1 moved with a parameter clamped; 2 singular or an
 * evaluation failed (nothing moved).  PA and PB (may be null) get the
 * points evaluated before the step. */
int ag_srfsrf_iter_step(AG_SURFACE *A, double *uvA, AG_SURFACE *B, double *uvB, double *PA,
                        double *PB);
/* The 4x4 system at the partials of A (DA) and B (DB), each {S, Su, Suu,
 * Sv, Suv, Svv}: 1 solved into x = (duA, dvA, duB, dvB); 0 singular. */
int ag_srfsrf_iter_solve(const double (*DA)[3], const double (*DB)[3], double *x);
/* The loop after the first step (see ag_srfsrf_iter_dom), PA0 and PB0
 * the points that step evaluated (null: none, so the first comparison
 * waits a step). */
int ag_srfsrf_iter_run(AG_SURFACE *A, double *uvA, AG_SURFACE *B, double *uvB,
                       double point_tol, double param_tol, int n, const double *PA0,
                       const double *PB0);

#endif
