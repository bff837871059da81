/* ag_srf_spec.h: special surfaces (a surface whose exact shape comes from
 * callbacks on a tag-38 property, its node grid only a carrier refreshed
 * from them): making the property, evaluation, iso curves that evaluate
 * through the surface, boxes by sampling, copies, the refresh of the
 * carrier, and the bounded-patch record such a surface fills. */
#ifndef AG_AG_SRF_SPEC_H
#define AG_AG_SRF_SPEC_H

#include "ag/ag_prop.h"

struct AG_SURFACE;
struct AG_SPLINE;
struct AG_MMBOX;
struct AG_SPEC_PROP;
struct AG_SSX_CAPSULE;

/* A rectangle in a tangent plane thickened along its normal: every point
 * origin + s a1 + t a2 + h n with 0 <= s <= e1, 0 <= t <= e2, |h| <= r
 * (a1, a2 unit, not necessarily perpendicular; n unit, normal to both);
 * f in [0, 1] measures flatness, 1 claiming none. */
struct AG_PATCH_BOUND {
  double origin[3];
  double a1[3];
  double a2[3];
  double n[3];
  double e1, e2;
  double r;
  double f;
};

/* Callback slots of a special surface (of the seven of AG_SPEC_PROP; slot
 * 3 is not consulted). */
#define AG_SPEC_SRF_ISO 0
#define AG_SPEC_SRF_EVAL 1
#define AG_SPEC_SRF_COPY 2
#define AG_SPEC_SRF_BOX 4
#define AG_SPEC_SRF_PATCH 5
#define AG_SPEC_SRF_FREE 6

/* iso(surface, spline or null, direction, t): the iso-parameter spline. */
typedef AG_SPLINE *(*AG_SPEC_SRF_ISO_FN)(AG_SURFACE *srf, AG_SPLINE *bs, int dir, double t);
/* eval(u, v, orders nu, nv, surface, D): the partials in the surface
 * evaluator's layout (row order, null entries skipped); 0 on success. */
typedef int (*AG_SPEC_SRF_EVAL_FN)(double u, double v, int nu, int nv, AG_SURFACE *srf,
                                   double **D);
typedef int (*AG_SPEC_SRF_COPY_FN)(AG_SURFACE *source, AG_SURFACE *target, int flag);
typedef int (*AG_SPEC_SRF_BOX_FN)(AG_SURFACE *srf, int mode, AG_MMBOX *box);
typedef int (*AG_SPEC_SRF_PATCH_FN)(AG_SURFACE *srf, AG_PATCH_BOUND *bound);
/* A value sampled over a surface: value(surface, u, v, data, out); 0 on
 * success. */
typedef int (*AG_SRF_VALUE_FN)(AG_SURFACE *srf, double u, double v, void *data, double *out);

/* Patch boxes are sampled to this tolerance; the bounded patch samples
 * the normal to AG_SPEC_NRM_TOL against these bounds (cos 30 degrees,
 * sin^2 30 degrees); frames whose partials or normal fall below
 * AG_SPEC_FRAME_MIN are degenerate. */
#define AG_SPEC_SRF_BOX_TOL 1e-6
#define AG_SPEC_NRM_TOL 0.001
#define AG_SPEC_NRM_COS_MIN 0.8660254037844386
#define AG_SPEC_NRM_SIN2_MAX 0.25
#define AG_SPEC_FRAME_MIN 1e-9
/* Divisions of the sides sampled for the box and for collapsed sides. */
#define AG_SPEC_SIDE_DIVISIONS 6
#define AG_SPEC_POLE_DIVISIONS 10
/* Most evaluations of one ag_srf_spec_box_rec (centre, 24 side points,
 * 16 and 56 new grid points). */
#define AG_SPEC_BOX_REC_MAX_EVALS 97

/* ------------------------------------------------------------------------
 * The property
 * ------------------------------------------------------------------------ */
/* A new tag-38 record for srf: object srf, parameter, flag, owner (the
 * record itself when null; a given owner's data is shared and the owner
 * counts the new record as a user), data, eval in slot 1, box in slot 4,
 * free_fn in slot 6, the other slots empty.  The caller adds it with
 * ag_prop_add (tag 38) and then runs ag_srf_spec_refresh.  free_fn gets
 * the address of a word holding the owning record once its last user is
 * freed; it frees the record's data (not the record).  Null when it
 * cannot be allocated. */
AG_SPEC_PROP *ag_srf_spec_prop_new(AG_SURFACE *srf, double parameter, int flag,
                                   AG_SPEC_PROP *owner, void *data,
                                   AG_SPEC_SRF_EVAL_FN eval, AG_SPEC_SRF_BOX_FN box,
                                   AG_SPEC_SRF_FREE_FN free_fn);
/* The surface's tag-38 record, or null. */
AG_SPEC_PROP *ag_srf_spec_prop(const AG_SURFACE *srf);
/* 1 when srf has a tag-38 property, else 0 (also for null). */
int ag_srf_has_prop(const AG_SURFACE *srf);
/* The evaluate callback's result (0 success); a surface without the
 * property (or without an evaluate callback) is evaluated by the core
 * evaluator at its cursor: 0, or -1 as ag_eval_srf_core. */
int ag_srf_spec_eval(double u, double v, int nu, int nv, AG_SURFACE *srf, double **D);

/* ------------------------------------------------------------------------
 * Iso curves
 * ------------------------------------------------------------------------ */
/* The iso-parameter spline of a special surface carrying a tag-23
 * evaluator that evaluates the surface: dir nonzero runs in u at v = t,
 * dir 0 in v at u = t.  Through the iso callback when the property has
 * one; otherwise bs (its property list freed; it must have the running
 * direction's degree and span count) or a new spline on the carrier's
 * knots of that direction, with unit weights when rational, control points
 * from the evaluator at its knots, marked changed.  The curve refers to
 * srf and must not outlive it.  Null for a surface without the property,
 * a bs of another shape, or a failed allocation (a new spline is then
 * freed). */
AG_SPLINE *ag_srf_iso_bs_spec(AG_SURFACE *srf, AG_SPLINE *bs, int dir, double t);
/* The tag-23 evaluator of such a curve: point and nd derivatives in the
 * running direction into out[0..nd] (null entries skipped).  0; 2 when
 * the spline has no property or no data, or its surface has lost its
 * special property; the surface callback's result when it fails. */
int ag_iso_spec_eval(double t, int nd, AG_SPLINE *bs, double **out);
/* Frees the iso record's data (the record's table and the record go with
 * the property): 0. */
int ag_iso_spec_free(AG_SPEC_PROP *record);

/* ------------------------------------------------------------------------
 * Boxes by sampling.  The bound arguments: with check set, a sampled
 * coordinate c below lower[c] where lower_flags[c] is set, or above
 * upper[c] where upper_flags[c] is set, ends the sampling with 1 (flag
 * arrays may be null: no bound on that side).  Without a value callback
 * the value is the surface point (dim = the surface's).  A failed
 * evaluation also ends the sampling with 1.
 * ------------------------------------------------------------------------ */
int ag_srf_spec_box_pt(AG_SURFACE *srf, double u, double v, int dim, AG_SRF_VALUE_FN value,
                       void *data, AG_MMBOX *box, int start, int check,
                       const int *lower_flags, const int *upper_flags, const double *lower,
                       const double *upper);
/* n + 1 points along one line of the rectangle: side 0 v = vmin, 1 u =
 * umax, 2 v = vmax, 3 u = umin, 4 the middle row, other sides the middle
 * column; end mode 0 samples the first end but not the last, 1 the last
 * but not the first, 2 both, 3 neither.  0, or 1 on a crossing. */
int ag_srf_spec_box_row(AG_SURFACE *srf, int side, double umin, double vmin, double umax,
                        double vmax, int n, int end_mode, int dim, AG_SRF_VALUE_FN value,
                        void *data, AG_MMBOX *box, int check, const int *lower_flags,
                        const int *upper_flags, const double *lower, const double *upper);
/* The (n + 1)^2 grid over the rectangle without the points of the grid
 * n / 2 (all points for n = 2); *estimate gets the largest change the
 * pass made to a bound.  0, or 1 on a crossing. */
int ag_srf_spec_box_grid(AG_SURFACE *srf, double umin, double vmin, double umax,
                         double vmax, int n, int dim, AG_SRF_VALUE_FN value, void *data,
                         AG_MMBOX *box, double *estimate, int check, const int *lower_flags,
                         const int *upper_flags, const double *lower, const double *upper);
/* The box of the values over the rectangle: centre, 24 side points, the
 * grids n = 4 and n = 8 until a pass moves the box by at most tol / 2;
 * then padded by max(that change, tol / 10), or by twice the last change
 * when unsettled.  At most AG_SPEC_BOX_REC_MAX_EVALS evaluations.  0; 1
 * on a crossing. */
int ag_srf_spec_box_rec(AG_SURFACE *srf, double umin, double vmin, double umax,
                        double vmax, int dim, AG_SRF_VALUE_FN value, void *data, double tol,
                        AG_MMBOX *box, int check, const int *lower_flags,
                        const int *upper_flags, const double *lower, const double *upper);
/* The box of a special surface from sampled span patches: mode 0 every
 * patch, 1 the patch at the cursor, other modes from the cursor's patch
 * to the last.  0 (a patch whose sampling fails still adds its samples). */
int ag_srf_box_cp(AG_SURFACE *srf, int mode, AG_MMBOX *box);
/* The box callback's result when the property has one, else
 * ag_srf_box_cp's. */
int ag_srf_box_spec(AG_SURFACE *srf, int mode, AG_MMBOX *box);

/* ------------------------------------------------------------------------
 * Copies, refresh, bounded patch
 * ------------------------------------------------------------------------ */
/* Gives target the source's special evaluator: 1 when source has none;
 * otherwise target's property list is freed and then the copy callback
 * decides (its result), or target gets a record sharing the source's data
 * (counted on the owner, so the data lives until its last user is freed)
 * and all seven slots: 0; -1 when that record cannot be made or added. */
int ag_srf_copy_spec(AG_SURFACE *source, AG_SURFACE *target, int flag);
/* The Bezier split of a special surface at t in u (dir 0) or v (nonzero):
 * the carrier is split as a plain surface (target, one span of the same
 * degrees, gets the part before t), target gets a record sharing the
 * surface's data and both carriers are refreshed from the evaluator.  1
 * when srf has no special evaluator; 0 done; -1 for a null target or
 * when target's record cannot be made (its carrier is split). */
int ag_srf_bez_split_spec(AG_SURFACE *srf, int dir, double t, AG_SURFACE *target);
/* Rewrites the carrier after a special surface was made or changed: each
 * control point becomes the surface point at its node's knots, then the
 * box (sampled) and the forms are recomputed, collapsed sides set poleu
 * and polev, and stype becomes 0.  0; -1 for a surface without the
 * property or when an evaluation fails (points before it are rewritten). */
int ag_srf_spec_refresh(AG_SURFACE *srf);
/* Fills the bounded patch of the special surface from a frame at the
 * domain's centre and sampled local coordinates; the flatness field is the
 * largest squared sine of the normal's deviation, 1.0 when the normal
 * turns by more than 30 degrees.  The patch callback's result when the
 * property has one; 0 filled; 2 a degenerate frame (partials or normal
 * below AG_SPEC_FRAME_MIN; the record is partly filled) or a failed
 * evaluation at the centre. */
int ag_srf_spec_patch_bound(AG_SURFACE *srf, AG_PATCH_BOUND *bound);

/* ------------------------------------------------------------------------
 * Bounded patches of one-patch surfaces, their distances and overlaps,
 * and two small routines of plane geometry
 * ------------------------------------------------------------------------ */
/* Below this a patch frame's partials vanish; patches shorter than
 * AG_PATCH_MIN_EXTENT in a direction claim no flatness. */
#define AG_PATCH_FRAME_TOL 1e-9
#define AG_PATCH_MIN_EXTENT 1e-8

/* Fills the bound of a one-patch surface of dimension 3 from a frame at
 * its centre (a fallback frame where the partials degenerate) so that
 * every control point lies in the slab; f = 1 for a folded net or an
 * extent below AG_PATCH_MIN_EXTENT.  A special surface is handed to
 * ag_srf_spec_patch_bound and its result returned.  0; *status (when
 * given) is set to 1 when the homogeneous surface's work copy cannot be
 * had or srf is not one 3-D patch (the bound is then not written). */
int ag_srf_patch_bound(AG_SURFACE *srf, AG_PATCH_BOUND *bound, int *status = nullptr);
/* A bound block from the kernel allocator, contents unset; null when
 * memory is exhausted. */
AG_PATCH_BOUND *ag_ptree_node_new(void);
/* Frees *bound and nulls it. */
void ag_ptree_data_free(AG_PATCH_BOUND **bound);
/* Distance between the capsule and the slab, never negative (0 when they
 * touch). */
double ag_patch_dist(const AG_SSX_CAPSULE *capsule, const AG_PATCH_BOUND *bound);
/* 1 when P lies within r + d of the bound's rectangle, else 0; st gets the
 * rectangle coordinates of the nearest point. */
int ag_patch_pt_near(const AG_PATCH_BOUND *bound, const double *P, double d, double *st);
/* 1 when the two slabs may touch within tol (also when either is null, or
 * their origins lie closer than tol + both thicknesses, at least 1e-6),
 * else 0. */
int ag_patch_overlap(const AG_PATCH_BOUND *A, const AG_PATCH_BOUND *B, double tol);
/* Moves the 2-D point c by |a - c| towards the midpoint of a and b: 0; -1
 * when a + b = 2c exactly (c unchanged). */
int ag_pt2_push_mid(const double *a, const double *b, double *c);
/* The meeting points of two circles in the plane (a negative tol counts
 * as 0): 0 none (apart, or one inside the other); 1 touching, the point
 * in p1; 2 two points p1, p2; 3 the same circle. */
int ag_x_cir_cir2d(const double *c1, double r1, const double *c2, double r2, double tol,
                   double *p1, double *p2);

#endif
