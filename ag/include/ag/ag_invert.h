/* ag_invert.h: points onto surfaces and curves: the surface-evaluation
 * work record of Newton iterations, signed distances to analytic
 * surfaces, Newton projections, closed-form inversion on the analytic
 * types, the general inversion by patches, points on surfaces within a
 * tolerance, point-on-curve tests and the span root services they rest
 * on. */
#ifndef AG_AG_INVERT_H
#define AG_AG_INVERT_H

#include "ag/ag_drv.h"
#include "ag/ag_srf_type.h"

/* A parameter box: the lowest and the highest (u, v) allowed. */
struct AG_SRFD_BOX {
  double *lo;
  double *hi;
};

/* Surface-evaluation work record: the surface and where its (u, v),
 * point, partials and unit normal live; every pointer is the caller's
 * storage, usually on its stack. */
struct AG_SRFD {
  AG_SURFACE *srf;
  double *uv;
  double *S;
  double *Su;
  double *Sv;
  double *N;
  AG_DRV_NODE *frame; /* order-1 frame whose nodes point at S, Su, Sv */
  AG_SRFD_BOX *box;   /* null: the surface's domain */
};

/* The record's unit normal N = Su x Sv from first partials at its (u, v)
 * on the span at the cursor (power-form patches through
 * ag_eval_srf_span): 1 normalised; 0 when |N| is at most ag_mach_eps (N
 * left as it is), for a null record, surface or output, or a failed
 * evaluation. */
int ag_srf_rec_nrm(AG_SRFD *rec);

/* Result of the point-on-curve tests: the nearer end and the nearest
 * perpendicular foot. */
struct AG_PT_CRV_HIT {
  int end_found;
  double end_t;
  double end_P[3];
  double end_d;
  int foot_found;
  double foot_t;
  double foot_P[3];
  double foot_d;
};

/* Span services refuse spans above this degree (their work arrays hold
 * the products of degree 8 AG_XCC_MAX_DEGREE). */
#define AG_XCC_MAX_DEGREE 32
#define AG_XCC_TOO_BIG (-2)

/* ------------------------------------------------------------------------
 * Work record and point-on-curve tests
 * ------------------------------------------------------------------------ */
/* Links S, Su and Sv into the three frame nodes and fills rec. */
void ag_srfd_set(AG_SURFACE *srf, double *uv, double *S, double *Su, double *Sv, double *N,
                 AG_DRV_NODE *frame, AG_SRFD_BOX *box, AG_SRFD *rec);
/* Evaluates a bilinear plane patch once: (u, v) its first knots, S = P00,
 * Su and Sv the edges over the first knot intervals, N their unit cross
 * product.  1 done; 0 when a knot interval is below 1e-10 or |Su x Sv| is
 * at most 10 eps (N is then zero), or for a null record. */
int ag_srfd_eval(AG_SRFD *rec);
/* 1 when P lies on one of the curve's splines within tol (raised to at
 * least 1e-6), the spline holding *t (when t is given) tried first; hit
 * holds that spline's record.  0 otherwise, for null input, or when
 * *status is set by a spline's test. */
int ag_pt_on_bnd(const double *P, AG_CURVE *crv, const double *t, double tol,
                 AG_PT_CRV_HIT *hit, int *status);
/* 1 when P lies on the spline within tol (at least 1e-6); hit holds the
 * best end and foot over its spans (the earlier span on equal
 * distances).  The cursor is restored. */
int ag_pt_on_bs_spans(const double *P, AG_SPLINE *bs, double tol, AG_PT_CRV_HIT *hit,
                      int *status);
/* 1 when P lies within sqrt(tol2) of the box of the m+1 control points
 * from the spline's cursor (homogeneous ones divided by their weights). */
int ag_bs_span_box_near(const AG_SPLINE *bs, const double *P, double tol2);
/* The test on one Bezier span (tol raised to 1e-6): 1 when its foot lies
 * within tol; else 1 when its nearer end does (end_found), else 0. */
int ag_pt_crv_ep(const double *P, AG_SPLINE *bez, double tol, AG_PT_CRV_HIT *hit);
/* 1 when P lies on the spline within tol, *t its parameter (the knot
 * exactly at a span end); 0 otherwise.  The cursor is restored; *status 0,
 * or 1 from a quadratic span that cannot be tested. */
int ag_pt_on_bs_t(AG_SPLINE *bs, const double *P, double *t, double tol, int *status);
/* The tests on one Bezier span of degree 1, 2 (conic record optional;
 * *status 1 for a missing span or another degree) and any degree (tol2
 * squared): 1 with *t when on it. */
int ag_pt_on_bez_lin(AG_SPLINE *bez, const double *P, double *t, double tol);
int ag_pt_on_bez_conic(AG_SPLINE *bez, AG_CONIC_DATA *rec, const double *P, double *t,
                       double tol, int *status);
int ag_pt_on_bez_gen(AG_SPLINE *bez, const double *P, double *t, double tol2);

/* ------------------------------------------------------------------------
 * Span candidates and contact roots.  A span is a one-span spline; its
 * roots come back in its own parameter range.  AG_XCC_TOO_BIG for a span
 * above AG_XCC_MAX_DEGREE (nothing written).
 * ------------------------------------------------------------------------ */
/* Candidates where the span meets or touches the line L0 + s dL: their
 * number, -1 when the span lies on the line.  params holds 4m+2.  A span
 * of dimension 2 reads two coordinates of L0 and dL; AG_XCC_TOO_BIG also
 * for a span of dimension 1 or above 3. */
int ag_xcc_span_line_cands(AG_SPLINE *span, const double *L0, const double *dL,
                           double *params);
/* The same for the circle (centre, unit normal, radius); params holds
 * 16m+4.  AG_XCC_TOO_BIG also for a span whose dimension is not 3. */
int ag_xcc_span_arc_cands(AG_SPLINE *span, const double *centre, const double *normal,
                          double radius, double *params);
/* The nearer end (ties: the start; end_found 1) and the nearest interior
 * point of the span (foot_found 0 when there is none): 1. */
int ag_xcc_pt_near(const double *P, AG_SPLINE *span, AG_PT_CRV_HIT *hit);
/* Newton on the squared distance from the span to the circle from *u,
 * at most steps steps: the number taken (0, *u unchanged, for a span
 * whose dimension is not 3). */
int ag_xcc_arc_newton(double *u, AG_SPLINE *span, const double *centre, const double *normal,
                      double radius, double tol, int steps);
/* Parameters where |X(u) - P| = r (first) and where |X(u) - P| is
 * stationary (second); each count -1 when that holds along the whole
 * span.  Lists hold 3m+2 values.  0, or AG_XCC_TOO_BIG. */
int ag_xcc_bez_roots(AG_SPLINE *span, const double *P, double r, double *first, int *n1,
                     double *second, int *n2);
/* Values in [0, 1] onto the span's range, in place. */
void ag_span_params_map(const AG_SPLINE *span, double *params, int n);
/* Drops an end root (exactly lo or hi) at which poly has no root within
 * 1e-10, then maps the rest onto the span's range; *n lowered. */
void ag_span_roots_map(const AG_SPLINE *span, const double *poly, int degree, double lo,
                       double hi, double *roots, int *n);
/* The m+1 control points of a one-span spline as stored (weight last
 * when rational) at a stride of 4. */
void ag_bs_ctrl_copy(const AG_SPLINE *span, double *array);
/* Bernstein coefficients c[0..degree] into power coefficients in place. */
void ag_pow_fwd_diff(double *c, int degree);
/* Crossings of a power-form piece (ctype 101 or 102) with the plane: their
 * number (negative passed through from the root finder). */
int ag_ply_pln_roots(const AG_SPLINE *piece, const double *O, const double *N, double *roots);

/* ------------------------------------------------------------------------
 * Distances and Newton projections
 * ------------------------------------------------------------------------ */
/* Signed distance of P from the analytic surface (positive on the normals'
 * side, planes never negated); *flag 0, or 1 with result 0 when the
 * surface is not of type 1 to 5 or 21 or its record cannot be had. */
double ag_d_pt_srf_spec(const double *P, AG_SURFACE *srf, int *flag);
/* Distance from P to the circle of radius R about the axis through
 * centre; dim 2 or 3. */
double ag_d_pt_torus_circ(const double *P, const double *centre, const double *axis, double R,
                          int dim);
/* Newton projection of P from rec's (u, v): the iterations used (1 to
 * 17) with rec evaluated at the foot, which also goes to F; 0 when it
 * fails (a degenerate normal, an unresolvable step, no convergence).  tol
 * below 0 also asks each step to shrink. */
int ag_pt_srf_newton_step(const double *P, AG_SRFD *rec, double *F, double tol);
/* The point of the two surfaces' intersection nearest P: the iteration
 * count, 0 on failure (parallel planes, no convergence). */
int ag_pt_2srf_newton(const double *P, AG_SRFD *a, AG_SRFD *b, double *Q, double tol);
/* Second-order projection with (u, v) held in the domain: 0 when P ends
 * on the surface (or the iteration runs out), 1 when the remaining offset
 * is not along the normal (an edge of the domain).  F (optional) the foot,
 * written on every answer (where the iterations left (u, v) when they ran
 * out). */
int ag_pt_to_srf_newton(AG_SURFACE *srf, const double *P, double *u, double *v, double *F);
/* Second-order projection through the iteration driver (at most 20
 * steps; word is kept in the problem record): the driver's 0 converged,
 * 1 not converged, -1 failure (a singular step); the surface is left
 * evaluated at the result. */
int ag_pt_to_srf_iter(AG_SURFACE *srf, const double *P, double *u, double *v, long word);
/* Adds (du, dv), wrapping periodic directions, then clamps to the box (or
 * the domain with 1e-10 slack). */
void ag_srf_uv_step(double *uv, const double *duv, const AG_SRFD_BOX *box, AG_SURFACE *srf);
/* Newton projection inside the domain (or the bounds lo, hi): 1 when it
 * converged, (u, v) and the foot F set; 0 otherwise. */
int ag_pt_srf_newton(AG_SURFACE *srf, const double *P, double *u, double *v, double *F,
                     double tol);
int ag_pt_srf_newton_box(AG_SURFACE *srf, const double *P, double *u, double *v,
                         const double *lo, const double *hi, double *F, double tol);

/* ------------------------------------------------------------------------
 * General inversion by patches
 * ------------------------------------------------------------------------ */
/* The per-patch callback: (patch, argument, P, (s, t) out, squared
 * distance out), nonzero when it produced a candidate. */
typedef int (*AG_PATCH_CB)(AG_SURFACE *patch, long arg, const double *P, double *st,
                           double *d2);
/* The (u, v) of the surface point nearest P: 1 found (snapped onto the
 * domain's ends within 10 eps of a span), 0 when no patch could be
 * searched ((u, v) unchanged); *status 0 unless a patch extraction set it. */
int ag_pt_on_bs_srf(AG_SURFACE *srf, const double *P, double *uv, int *status);
/* Visits the patches nearest box first: 1 when one gave a point nearer
 * than *best (below -1: none yet), (u, v) and *best set and the cursor
 * left on that patch; 0 otherwise. */
int ag_pt_srf_by_patches(AG_SURFACE *srf, AG_PATCH_CB cb, long arg, const double *P,
                         double *uv, double *best, int *status);
/* The per-patch search: always 1. */
int ag_pt_srf_patch_cb(AG_SURFACE *patch, long arg, const double *P, double *st, double *d2);
/* Best (s, t) over nu u and nv v iso-curves of a power patch on the unit
 * square, *d2 its squared distance. */
void ag_pt_bez_patch_start(AG_SURFACE *pow, const double *P, int nu, int nv, double *st,
                           double *d2);
/* Alternating iso-curve projection on a power patch from *st: 1 when it
 * settled within passes, else 0. */
int ag_pt_bez_patch_near(AG_SURFACE *pow, const double *P, double tol, int passes, double *st,
                         double *d2);

/* The (u, v) of the surface point nearest P.  With n above 0, uv holds a
 * start value for a local Newton step (seams held shut), the global
 * inversion taking over when it fails; a closed direction then keeps the
 * seam end nearer the start value.  A flat parallelogram patch, and a
 * cylinder off its axis and seam, give their nearest point in closed form
 * whatever n.  -1 no domain or nothing found; else 0, or the pole the
 * answer lies on: 1 umin, 2 vmax, 3 umax, 4 vmin (with poleu / polev
 * marking it). */
int ag_pt_srf_param(AG_SURFACE *srf, const double *P, int n, double *uv);

/* ------------------------------------------------------------------------
 * Closed-form inversion (types 1 to 6 and 21)
 * ------------------------------------------------------------------------ */
/* 1 when P lies on the surface within tol, (u, v) set; 0 otherwise.  The
 * general path refines the entry (u, v) by Newton and, on success, copies
 * the foot over P.  *status 0 when the type record is fetched. */
int ag_pt_on_srf_uv(AG_SURFACE *srf, double *P, double *u, double *v, double tol, int *status);
/* The same with the patch search as general path; P is not changed
 * (except by the planar quad, which moves it onto its plane). */
int ag_pt_on_srf_uv2(AG_SURFACE *srf, double *P, double *u, double *v, double tol,
                     int *status);
/* The per-type inversions: 0 unless the surface's type is the routine's
 * and its record exists. */
int ag_pt_on_pln(AG_SURFACE *srf, const double *P, double *u, double *v, double tol,
                 int *status);
int ag_pt_on_cyl(AG_SURFACE *srf, const double *P, double *u, double *v, double tol,
                 int *status);
int ag_pt_on_cne(AG_SURFACE *srf, const double *P, double *u, double *v, double tol,
                 int *status);
int ag_pt_on_sph(AG_SURFACE *srf, const double *P, double *u, double *v, double tol,
                 int *status);
int ag_pt_on_tor(AG_SURFACE *srf, const double *P, double *u, double *v, double tol,
                 int *status);
/* Type 6 from the caller's record (built first when it belongs to another
 * surface; free it with ag_srf_rev_data_free). */
int ag_pt_on_rev(AG_SURFACE *srf, const double *P, double *u, double *v, AG_REV_DATA *rec,
                 double tol, int *status);
/* Bilinear plane patches (types 1 and 21): 0 not found, 1 found, 2 to 5
 * P is the collapsed corner (2 P00 when P00 = P10, 3 P10 when P10 = P11,
 * 4 P11 when P11 = P01, 5 P01 when P01 = P00) with (u, v) there.  P is
 * moved onto the patch's plane (in the caller's storage). */
int ag_pt_on_plnquad(AG_SURFACE *srf, double *P, double *u, double *v, double tol);
/* The first of count conic spans holding P: 1 with *t; else 0. */
int ag_pt_on_conic_spans(const AG_CONIC_DATA *recs, int count, const double *P, double *t,
                         double tol);
/* Inverse of one rational quadratic span: 1 with *t, else 0. */
int ag_pt_on_conic_span(AG_CONIC_DATA rec, const double *P, double *t, double tol);
/* The end-zone estimate from end E (from_start: P0, else P2): 1 with *t
 * in [0, 1], 0 when it gives no answer. */
int ag_pt_conic_end_param(const AG_CONIC_DATA *rec, int from_start, const double *P,
                          double *t);
/* The weight at e of the quadratic weights (wE, wM, wF). */
double ag_wt_decast(double e, double wE, double wM, double wF);

/* ------------------------------------------------------------------------
 * Points on surfaces within a tolerance
 * ------------------------------------------------------------------------ */
/* The record ag_pt_on_srf_rec fills. */
struct AG_SRF_PT_REC {
  int on_u_line;
  double u_knot;
  AG_PT_CRV_HIT u_hit;
  int on_v_line;
  double v_knot;
  AG_PT_CRV_HIT v_hit;
  int on_srf;
  double u, v;
  double foot[3];
  double dist; /* signed for planes, cylinders, spheres, tori */
};
/* 1 when P lies within tol of the surface and (u, v) were found; *dist
 * the distance (signed as in AG_SRF_PT_REC). */
int ag_pt_on_srf_tol(AG_SURFACE *srf, const double *P, double *u, double *v, double tol,
                     double *dist, int *status);
/* 1 when P lies on the surface within tol or on one of its knot lines;
 * uv the general search's parameters. */
int ag_pt_on_srf_rec(const double *P, AG_SURFACE *srf, double tol, double *uv,
                     AG_SRF_PT_REC *rec, int *status);
/* 1 when P lies within tol on the iso-curve at some u or v knot. */
int ag_pt_on_srf_edges(AG_SURFACE *srf, const double *P, AG_SRF_PT_REC *rec, double tol,
                       int *status);

#endif
