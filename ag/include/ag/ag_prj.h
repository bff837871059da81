/* ag_prj.h: curves over and on surfaces.  The stretch of a curve that lies
 * over a surface (its points project perpendicularly inside the parameter
 * rectangle), the pull of a 3D spline into a surface's (u, v) plane patch
 * by patch, the exact mapping of points and splines into a plane's
 * parameters, the Bezier edge curves of a one-patch surface, and the
 * parameters at a collapsed side that match a direction. */
#ifndef AG_AG_PRJ_H
#define AG_AG_PRJ_H

#include "ag/ag_srf.h"
#include "ag/ag_spline.h"
#include "ag/ag_xres.h"

/* ------------------------------------------------------------------------
 * Plane parameters
 * ------------------------------------------------------------------------ */
/* A plane's affine parameterisation S(u, v) = origin + (u - uo) a1 +
 * (v - vo) a2, with the point to map (P) and its parameters (uv). */
struct AG_PLN_PT {
  AG_SURFACE *srf;
  double uv[2];     /* output */
  double P[3];      /* input */
  double a1[3];
  double a2[3];
  double origin[3];
  double uo, vo;
};
/* Routine id of the error hook call of a singular pair of axes. */
#define AG_ERR_PLN_PT_UV 6095
/* Fills rec from a plane surface (stored type 1, one linear span each way,
 * not rational, its net a parallelogram): 1; 0 for any other surface. */
int ag_pln_pt_set(AG_SURFACE *srf, AG_PLN_PT *rec);
/* rec->uv = the parameters of rec->P (its foot on the plane).  On singular
 * axes the error hook is called (routine 6095, error 1) and uv is left. */
void ag_pln_pt_uv(AG_PLN_PT *rec, int *status);
/* The 2D spline of the same degree, knots, weights and form whose control
 * points are the plane parameters of bs's; rec's P and uv are restored.
 * Null on a failed allocation or mapping (status set by the hook). */
AG_SPLINE *ag_pcrv_on_pln(AG_SPLINE *bs, AG_PLN_PT *rec, int *status);

/* ------------------------------------------------------------------------
 * Edge curves of a one-patch surface
 * ------------------------------------------------------------------------ */
/* The Bezier iso-curve of a one-span surface at u = u_lo (end 0) or u_hi
 * (end 1), running in v (bez0), or at v = v_lo / v_hi running in u (bez1),
 * copied from the boundary control points (the weights too); a special
 * surface gives its exact iso-curve.  Into bs when it has the shape, else
 * a new spline; null for a surface that is not one span each way or a
 * failed allocation. */
AG_SPLINE *ag_srf_edge_bez0(int end, AG_SURFACE *srf, AG_SPLINE *bs);
AG_SPLINE *ag_srf_edge_bez1(int end, AG_SURFACE *srf, AG_SPLINE *bs);

/* ------------------------------------------------------------------------
 * Parameters at a collapsed side
 * ------------------------------------------------------------------------ */
/* Candidates along the collapsed side (0 v_lo, 1 u_hi, 2 v_hi, 3 u_lo) of a
 * bi-Bezier patch where the iso-curve leaving the pole runs along D (mode
 * 1: the coefficient normal is D itself): (u, v) and the direction (du,
 * dv) into the patch, at most AG_PRJ_POLE_ROOTS of them; their number. */
#define AG_PRJ_POLE_ROOTS 64
int ag_prj_pole_roots(AG_SURFACE *bez, const double *D, int mode, int side, double *u,
                      double *v, double *du, double *dv);
/* At a pole P of srf, the (u, v) and (du, dv) whose tangent du Su + dv Sv
 * runs along D within 0.5 degrees, pointing into the surface (flag 0) or
 * out of it (flag 1).  1 found; 0 none (no pole at P, |D| tiny, no
 * candidate, or a patch that could not be had, *status then set). */
int ag_prj_pole_fix(AG_SURFACE *srf, const double *P, const double *D, int flag, double *uv,
                    double *duv, int *status);

/* ------------------------------------------------------------------------
 * The stretch of a curve over a surface
 * ------------------------------------------------------------------------ */
/* The kernel's distance zero used by the span probes and the narrowing. */
#define AG_OVER_SRF_TOL 1e-6
/* 1 uv strictly inside the rectangle (rect = umin, vmin, umax, vmax), 0 on
 * its boundary within 1e-10, -1 outside; near receives the nearest
 * boundary point.  A nonzero seam code (-4..4) cuts the rectangle to a
 * half or quadrant and moves uv by a period into it first; a code outside
 * -4..4 gives -99. */
int ag_uv_box_side(double *uv, const double *rect, int seam, double *near);
/* The seam code of uv on srf: 0 open both ways; 1/2 the lower/upper u half
 * (closed in u only), 3/4 the lower/upper v half (closed in v only);
 * -1..-4 the quadrants when closed both ways. */
int ag_uv_seam_code(const double *uv, AG_SURFACE *srf);
/* Whether the curve point at t lies over srf: 1 over the inside, 0 over
 * the edge (within tol of the normal line through the nearest boundary
 * point), -1 beyond, -2 evaluation or projection failed.  With start set
 * the search starts from uv; uv receives the answer's parameters. */
int ag_crv_pt_over_srf(AG_SPLINE *bs, AG_SURFACE *srf, int seam, double t, int start,
                       double *uv, double tol);
/* The step from the failing end of (first, second) (the first end unless
 * dir is 1) toward the surface's boundary; *fail set when no estimate
 * could be made. */
double ag_crv_srf_edge_step(AG_SPLINE *bs, AG_SURFACE *srf, int seam, int dir, double first,
                            double second, int *fail);
/* A short scan of (first, second) from its failing end; tightens the
 * bracket (and sets *dir -1 when dir was 0 and a probe passed). */
void ag_crv_over_srf_scan(AG_SPLINE *bs, AG_SURFACE *srf, int seam, double *first,
                          double *second, int *dir, double tol);
/* Narrows one boundary of a stretch (pass counts the calls); the failing
 * end's final value is the boundary, uv its parameters.  0 nothing over
 * the surface was found; else |dir| (1, or 0 when the edge was hit). */
int ag_crv_over_srf_edge(int pass, AG_SPLINE *bs, AG_SURFACE *srf, int seam, int dir,
                         double *first, double *second, double tol, double *uv);
/* One span [a, b] of bs; *begun says a stretch has begun (set here when it
 * begins, its start then in *ts and uvs).  1 the stretch ends in the span
 * (*te, uve), 2 it reaches b, 0 nothing (or it had ended before). */
int ag_crv_span_over_srf(AG_SPLINE *bs, AG_SURFACE *srf, int *seam, double a, double b,
                         int *begun, double *ts, double *te, double *uvs, double *uve);
/* The first stretch of the curve (a spline or a curve) whose points lie
 * over srf: 1 found, with its parameters and the (u, v) at its ends; 0
 * none. */
int ag_crv_over_srf_range(AG_OB *crv, AG_SURFACE *srf, double tol, double *ts, double *te,
                          double *uvs, double *uve);

/* ------------------------------------------------------------------------
 * Projection of a 3D spline into the (u, v) plane
 * ------------------------------------------------------------------------ */
/* One patch (span pair of positive size) of a surface, linked in u and v,
 * with its bi-Bezier form and the crossings of the projected spline with
 * its four sides (0 v_lo, 1 u_hi, 2 v_hi, 3 u_lo; each side curve running
 * with increasing parameter, so t of a record is u on sides 0, 2 and v on
 * 1, 3).  A side state is 0 not computed, 1 computed here, 2 taken over
 * from the neighbour across the side (the ring is the neighbour's). */
struct AG_PRJ_PATCH {
  AG_PRJ_PATCH *unext;
  AG_PRJ_PATCH *vnext;
  AG_PRJ_PATCH *uprev;
  AG_PRJ_PATCH *vprev;
  AG_SNODE *snode;
  AG_SURFACE *bez;
  AG_SURFACE *bez2;
  int side_state[4];
  AG_CCXD *side_x[4];
};
/* The patch cache of srf: the first patch, or null (no patch, or a failed
 * allocation: nothing is left behind). */
AG_PRJ_PATCH *ag_prj_patch_grid(AG_SURFACE *srf);
/* Frees the cache: mode 0 everything (rings computed here, patches,
 * nodes), 1 the rings and bi-Bezier patches (nodes kept), 2 the rings only;
 * *first null after mode 0. */
void ag_prj_patch_grid_free(int mode, AG_PRJ_PATCH **first);
/* The patch whose lower corner is grid node sn, walking from p; null when
 * none. */
AG_PRJ_PATCH *ag_prj_patch_find(AG_PRJ_PATCH *p, AG_SNODE *sn);
/* Computes the side rings of p not yet known: 0; nonzero (status set too)
 * when a patch or an intersection failed (the sides of p then stay as
 * they were). */
int ag_prj_patch_sides(AG_SPLINE *bs, double tol, AG_PRJ_PATCH *p, AG_SURFACE *srf,
                       int *status);
/* The first crossing of p's rings at or after t (mode 0, within 1e-10) or
 * beyond t + 1e-10 (mode 1): 1 with its parameter, record and side; 0
 * none. */
int ag_prj_side_cross(double t, AG_PRJ_PATCH *p, int mode, double *tx, AG_CCXD **x,
                      int *side);
/* The patch in which the spline continues from t at (u, v) of patch cur;
 * *amb set when the choice is open (a corner, the domain's edge).  Null
 * when the direction cannot be had or the curve leaves the surface's
 * tangent plane at a side. */
AG_PRJ_PATCH *ag_prj_patch_step(AG_SPLINE *bs, AG_SURFACE *srf, AG_PRJ_PATCH *cur, double t,
                                const double *uv, double tol, int *amb, int *status);
/* The one of a and b the spline runs through after t; *corner set when the
 * curve leaves through their shared edge's end.  Null: no decision. */
AG_PRJ_PATCH *ag_prj_patch_choose(AG_SPLINE *bs, AG_SURFACE *srf, AG_PRJ_PATCH *a,
                                  AG_PRJ_PATCH *b, double t, double tol, int *corner,
                                  int *status);
/* The patch step, with the periodic directions wrapped when it fails or
 * leaves the choice open at a domain end (uv wrapped with it). */
AG_PRJ_PATCH *ag_prj_next_patch(AG_SPLINE *bs, AG_SURFACE *srf, AG_PRJ_PATCH *first,
                                AG_PRJ_PATCH *cur, double t, double *uv, double tol,
                                int *status);
/* The 2D spline of bs on srf: *flag 0 exact planar mapping, 1 fitted
 * within ftol, -1 failure (null).  tol bounds the start point's distance
 * (plus 1e-6) and the side crossings. */
AG_SPLINE *ag_prj_bs_srf(AG_SPLINE *bs, AG_SURFACE *srf, AG_PRJ_PATCH *cache, double tol,
                         double ftol, int *flag, int *status);
/* ag_prj_bs_srf with a cache of its own. */
AG_SPLINE *ag_prj_bs_to_uv(AG_SPLINE *bs, AG_SURFACE *srf, double tol, double ftol,
                           int *status);
/* The 2D curve of every spline of crv, in ring order, each continuing the
 * one before; null when one fails or nothing results. */
AG_CURVE *ag_prj_crv_srf(AG_CURVE *crv, AG_SURFACE *srf, double tol, double ftol,
                         int *status);

#endif
