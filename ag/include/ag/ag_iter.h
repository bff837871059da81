/* ag_iter.h: the damped Newton driver over parameters of kernel objects
 * (spline parameters, curve parameters and surface (u, v) pairs) that
 * keeps every step within one knot span, and the contact sphere built on
 * it: a sphere touching surfaces and curves and passing through points. */
#ifndef AG_AG_ITER_H
#define AG_AG_ITER_H

struct AG_SPLINE;
struct AG_CURVE;
struct AG_SURFACE;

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

#endif
