/* ag_srf_edit.h: edits of surfaces that keep their shape or build new
 * surfaces from old: knot insertion, clamping and removal; sub-surfaces,
 * tensor products and bilinear patches; degree raising, Bezier split,
 * joins and control-point sums; compatibility of surface arrays;
 * surfaces of revolution and the revolved primitives; offset
 * approximation.
 * Direction arguments: dir 0 is u, nonzero v. */
#ifndef AG_AG_SRF_EDIT_H
#define AG_AG_SRF_EDIT_H

#include "ag/ag_srf.h"

struct AG_SPLINE;

/* ------------------------------------------------------------------------
 * Knots
 * ------------------------------------------------------------------------ */
/* Inserts u in direction dir: a periodic direction by
 * ag_srf_ins_knot_per_u/_v (mult ignored), any other by
 * ag_srf_ins_knot_u/_v.  Their result; 0 for a null surface. */
int ag_srf_ins_knot(double u, int mult, AG_SURFACE *srf, int dir, double tol);
/* Inserts u until its multiplicity is min(mult, degree): a value within
 * tol of a knot snaps onto it.  The number of knots inserted; 0 when u is
 * not at least tol inside the domain, when the knot already has that
 * multiplicity, or when memory fails (nothing changed).  The box is
 * recomputed; BEZIER types become 0. */
int ag_srf_ins_knot_u(double u, int mult, AG_SURFACE *srf, double tol);
int ag_srf_ins_knot_v(double v, int mult, AG_SURFACE *srf, double tol);
/* One knot into a periodic direction, keeping the repeated control lines
 * and the outside knots periodic: 1 inserted; 0 for a null or
 * non-periodic surface, fewer spans than the degree, u not tol inside the
 * domain or within tol of a knot. */
int ag_srf_ins_knot_per_u(double u, AG_SURFACE *srf, double tol);
int ag_srf_ins_knot_per_v(double v, AG_SURFACE *srf, double tol);
/* Gives the u (v) knot vector full multiplicity at both ends, the start
 * at u0 and the end at u1, keeping the surface over [u0, u1]; a value
 * beyond the domain clamps the end at its own knot.  Nothing changes
 * unless u0 lies in the first span, u1 in the last and u0 < u1.  The box
 * is not recomputed. */
void ag_srf_clamp_u(double u0, double u1, AG_SURFACE *srf);
void ag_srf_clamp_v(double v0, double v1, AG_SURFACE *srf);
/* Clamps chosen ends at their own knots (su, sv: -1 start, 1 end, 0 both,
 * -2 none), shape and domain unchanged, form 2 becoming 1: 0 done; 1 bad
 * input (or memory); 2 (3) a start (end) that cannot be clamped: no
 * neighbour inward, a multiplicity above the degree, or one below it over
 * a first (last) span at most 1e-10 long.  Nothing changes unless every
 * chosen end passes. */
int ag_srf_clamp_sides(AG_SURFACE *srf, int su, int sv);
/* Removes one copy of the knot at the cursor (node) in u (dir 0) or v,
 * new control points computed from the left (method -1); the deviation
 * is not measured.  *status 0 removed (cursor set to node0); 1 for a null
 * surface, another method, or a knot that is not interior (nothing
 * changed). */
void ag_srf_kn_remove(AG_SURFACE *srf, int dir, int method, int *status);
/* The worker of one line: P from P(-1) (deg + 2 points of dim + (rat ? 1 :
 * 0) doubles, rat meaning non-homogeneous weights last), T with T[deg + i]
 * = t(i) for i = -deg .. deg + 1, t(0) the removed knot; Q receives the
 * deg - 1 new points Q(0) .. Q(deg - 2). */
void ag_srf_kn_remove_row(const double *P, const double *T, double *Q, int deg, int dim,
                          int rat);
/* Inserts every interior u (v) knot of srcA into dstB with srcA's
 * multiplicity: the number inserted (0 when srcA has none). */
int ag_srf_copy_kn_u(AG_SURFACE *srcA, AG_SURFACE *dstB, double tol);
int ag_srf_copy_kn_v(AG_SURFACE *srcA, AG_SURFACE *dstB, double tol);
/* Inserts every interior knot of bs into srf in direction dir with its
 * multiplicity (tolerance 1e-10); nothing for a null argument. */
void ag_srf_merge_kn(AG_SURFACE *srf, AG_SPLINE *bs, int dir);
/* The multiplicity of the node's u (dir 0) or v knot: the nodes of its row
 * (column) sharing the double; 0 for a null node or knot. */
int ag_node_kn_mult(const AG_SNODE *node, int dir);
/* Copies the control points of count nodes from from into the nodes from
 * to, walking unext (along_u nonzero) or vnext; nothing for null. */
void ag_srf_copy_cp_line(AG_SNODE *from, AG_SNODE *to, int along_u, int count, int ncoord);

/* ------------------------------------------------------------------------
 * Sub-surfaces, tensor products, bilinear patches
 * ------------------------------------------------------------------------ */
/* A new surface equal to srf over [ua, ub] x [va, vb] (uv0 = (ua, va), uv1
 * = (ub, vb)), ends clamped at those values; srf's cursor moves.  Null
 * for null input, a rectangle not inside the domain or not ua < ub and
 * va < vb, or a failed allocation. */
AG_SURFACE *ag_srf_sub_uv(const double *uv0, const double *uv1, AG_SURFACE *srf);
/* A new surface of su by sv spans copied from srf's grid from the
 * cursor's span on (knots in new doubles, open forms); null when the
 * window leaves the grid or memory fails. */
AG_SURFACE *ag_srf_sub_grid(int su, int sv, AG_SURFACE *srf);
/* Cuts srf in place to the rectangle clipped to its domain: a cut within
 * 1e-10 of a knot lands on the knot; cut directions are clamped and
 * opened.  Nothing happens unless ua + 1e-10 <= ub and va + 1e-10 <= vb,
 * or when the rectangle covers the domain. */
void ag_srf_subrect(const double *uv0, const double *uv1, AG_SURFACE *srf);
/* Keeps the grid block of spans from the span starting at first to the
 * one ending at the far corner last (with the degree's outside nodes):
 * everything else is freed, node0, noden, nu and nv follow. */
void ag_srf_cut_grid(AG_SNODE *first, AG_SNODE *last, AG_SURFACE *srf);
/* The tensor-product callback: P (three doubles) from the u spline's
 * control point Pu and the v spline's Pv (Euclidean coordinates). */
typedef void (*AG_TENSOR_FN)(void *data, const double *Pu, const double *Pv, double *P);
/* A new 3-D surface with bsu's degree, knots and form in u and bsv's in v,
 * points from fn, weights the splines' (their product when both are
 * rational), ratu (ratv) 1 when bsu (bsv) is rational, stype 0.  Null for
 * a null spline or callback, or a failed allocation. */
AG_SURFACE *ag_srf_tensor_fn(AG_SPLINE *bsu, AG_SPLINE *bsv, AG_TENSOR_FN fn, void *data);
/* The bilinear patch on [0, 1]^2 with p00 at (0, 0), p01 at (0, 1), p10
 * at (1, 0) and p11 at (1, 1); null for a null point or no record. */
AG_SURFACE *ag_srf_bilinear(const double *p00, const double *p01, const double *p10,
                            const double *p11);

/* ------------------------------------------------------------------------
 * Degree raising, Bezier split, joins, control-point sums
 * ------------------------------------------------------------------------ */
/* Raises the degree of a clamped one-span direction (dir 0 u, 1 v) by one
 * in place, shape unchanged; nothing for null, more spans or an unclamped
 * direction.  The box is not recomputed. */
void ag_srf_bez_raise_deg(AG_SURFACE *srf, int dir);
/* A new surface equal to srf with the u (v) degree one higher: every
 * distinct knot gains one in multiplicity (an unclamped direction is
 * clamped at its own ends first).  srf is not changed.  Null for null,
 * a degree of 32 or more, or a failed allocation. */
AG_SURFACE *ag_srf_raise_deg_u(AG_SURFACE *srf);
AG_SURFACE *ag_srf_raise_deg_v(AG_SURFACE *srf);
/* De Casteljau split of a one-span direction at t (a unit parameter for
 * BEZIER01, else a value of the domain): dst (one span, the same degrees)
 * receives the part before t, srf keeps the part after.  Nothing for null
 * or shapes that differ.  A special surface goes to ag_srf_bez_split_spec
 * (both parts refreshed from its evaluator). */
void ag_srf_bez_split_u(AG_SURFACE *srf, double t, AG_SURFACE *dst);
void ag_srf_bez_split_v(AG_SURFACE *srf, double t, AG_SURFACE *dst);
/* Appends *srfB after srfA along u (v), consuming it (*srfB null): its
 * start snaps onto srfA's end within 1e-10, else its knots are shifted
 * there; srfA's last control column takes the place of srfB's first.
 * Nothing for null, or unless both have the same degrees, spans across
 * and point width (the gap is the caller's test, ag_srf_nodes_equal). */
void ag_srf_join_u(AG_SURFACE *srfA, AG_SURFACE **srfB);
void ag_srf_join_v(AG_SURFACE *srfA, AG_SURFACE **srfB);
/* 1 when srfB can follow srfA along u without a gap: the same degrees,
 * nv and rational flags, and srfA's last control column equal to srfB's
 * first (v knots within 1e-10, points within 1e-6); else 0. */
int ag_srf_nodes_equal(const AG_SURFACE *srfA, const AG_SURFACE *srfB);
/* A new surface whose control points are srfA's plus (add nonzero) or
 * minus srfB's: a copy of the rational one when only one is (its weights
 * kept), the product of the weights when both are.  Null for null, grids
 * of different shape or dimension, or a failed copy. */
AG_SURFACE *ag_srf_cp_combine(AG_SURFACE *srfA, AG_SURFACE *srfB, int add);

/* ------------------------------------------------------------------------
 * Compatibility
 * ------------------------------------------------------------------------ */
/* Status codes of ag_srf_ary_compat. */
#define AG_COMPAT_DEGREE_HIGH 201
#define AG_COMPAT_RAISE_U 202
#define AG_COMPAT_RAISE_V 203
/* Step 1 to 7 over the nrows x ncols array rows[r][c] (a row continues in
 * u, a column in v): 1 clamp, 2 equal degrees, 3 equal rational form, 4 u
 * and 5 v domains, 6 u and 7 v knots; step -k runs 1..k, stopping after
 * a step that sets *status: 0, or 201 a degree above 31 needed, 202 (203)
 * a u (v) raise failed.  The records stay where they are. */
void ag_srf_ary_compat(AG_SURFACE ***rows, int ncols, int nrows, int step, int *status);
/* Makes two surfaces compatible (a column pass, then a row pass, then
 * srfB onto srfA's domain): 0; -1 with *status 1 (2) when the first
 * (second) pass failed, the surfaces then partly edited; 0 with status 0
 * for a null pointer.  The common domain is in general neither given
 * one. */
int ag_srf_make_compat(AG_SURFACE **srfA, AG_SURFACE **srfB, int *status);

/* ------------------------------------------------------------------------
 * Surfaces of revolution and revolved primitives.  Exact results carry
 * their analytic stype (AG_SRF_CYLINDER .. AG_SRF_REV); a positive tol
 * approximates the circle by a cubic first and leaves stype 0.  The
 * angular parameter measures length at the profile's mean distance from
 * the axis.  Status words are set to 0 on entry.
 * ------------------------------------------------------------------------ */
/* The cone refuses an axis shorter than 1e-6 (it has no frame). */
#define AG_REV_SHORT_AXIS 3
/* The full turn of the 3-D profile bs about the axis through P along D:
 * the angular direction (v, or u with transpose) starts at the profile
 * turned a quarter turn counterclockwise about D and turns clockwise
 * (counterclockwise when transposed); formv 1.  Null with status 1 for a
 * bad profile or axis or no circle, 2 when the approximation fails. */
AG_SURFACE *ag_srf_rev_full(AG_SPLINE *bs, const double *P, const double *D, int transpose,
                            double tol, int *status);
/* The turn from angle a0 to a1 (the profile itself at 0, turning
 * clockwise about D as the angle grows); formv 1 when the sweep exceeds
 * 2 pi - 1e-6.  Null with status 1 (no arc, bad input) or 2 (the
 * approximation failed). */
AG_SURFACE *ag_srf_revolve(AG_SPLINE *bs, const double *P, const double *D, double a0,
                           double a1, int transpose, double tol, int *status);
/* The cone (CYLINDER when the radii differ by less than 1e-6) from axis
 * point A with radius rA to B with rB; angle in u.  Null with status
 * AG_REV_SHORT_AXIS for |B - A| < 1e-6, else as ag_srf_rev_full. */
AG_SURFACE *ag_srf_cone(const double *A, const double *B, double rA, double rB, int *status);
AG_SURFACE *ag_srf_cylinder(const double *A, const double *B, double r, int *status);
/* The sphere about centre: status 1 radius below machine epsilon, 2 the
 * half circle failed. */
AG_SURFACE *ag_srf_sphere(const double *centre, double r, int *status);
/* The spherical patch between meridian angles m0 and m1 (from the axis
 * towards the reference point) and revolution angles rev_start to
 * rev_end about the axis through centre: status 1 radius below machine
 * epsilon, 2 zero axis, 3 the meridian failed (a reference point on the
 * axis), 5 the revolution failed. */
AG_SURFACE *ag_srf_sph_patch(const double *centre, double r, const double *axis,
                             const double *ref, double m0, double m1, double rev_end,
                             double rev_start, int *status);
/* The torus about centre and axis with major radius R and tube radius r;
 * formu 1.  Status 1 a radius below machine epsilon, 2 zero axis, 3 the
 * minor circle failed, 5 the revolution failed. */
AG_SURFACE *ag_srf_torus(const double *centre, const double *axis, double R, double r,
                         int *status);
/* The thick-walled tube from B to A of inner radius r1 and wall r2: mode
 * 0 open, 1 closed at B, 2 closed at A (a plate of thickness r2 with a
 * hole of radius 0.01 r2 at the axis).  Status 1 a radius below machine
 * epsilon or a bad mode, 2 A = B, 3 the revolution failed. */
AG_SURFACE *ag_bld_tube_srfs(const double *A, const double *B, double r1, double r2, int mode,
                             double tol, int *status);

/* ------------------------------------------------------------------------
 * Offset approximation by bicubic surfaces
 * ------------------------------------------------------------------------ */
/* What the point function computes: mode 1 the surface itself, 2 the
 * offset at distance d along the unit normal. */
struct AG_SRF_OFF {
  int mode;
  AG_SURFACE *srf;
  double d;
};
/* A point function of the fit: 0 with the point (three doubles) at (u,
 * v), nonzero when it cannot be computed there. */
typedef int (*AG_SRF_PT_FN)(double u, double v, void *desc, double *out);
/* A new non-rational 3-D bicubic over srf's domain approximating srf (d
 * 0) or its offset at d: fitted, measured on at most 1000 points and
 * refined (at most four times) until the largest deviation is below tol,
 * the mean below tol / 10, or the error no longer drops by 10 %; sides
 * whose points lie within max(tol / 10, 1e-6) are collapsed.  tol <= 0
 * fits once and measures nothing.  *maxerr, *meanerr and *count the last
 * measurement; *status 0, or 1 when a fit failed (the approximation as far
 * as it was built is returned, null only when none could be laid out). */
AG_SURFACE *ag_srf_off_approx(AG_SURFACE *srf, double d, double tol, double *maxerr,
                              double *meanerr, int *count, int *status);
/* Exact offsets by analytic type, along Su x Sv by the signed distance d:
 * a new surface, or null when the surface is not of the handler's type or
 * the handler declines (a cylinder, sphere or cone whose radius would fall
 * below 1e-8, the cone's smaller one included, or a torus whose tube
 * radius would fall below 1e-6).  *status (may be null) is set to 1 when
 * the type data cannot be read. */
AG_SURFACE *ag_srf_off_pln(AG_SURFACE *srf, double d, int *status);
AG_SURFACE *ag_srf_off_cyl(AG_SURFACE *srf, double d, int *status);
AG_SURFACE *ag_srf_off_sph(AG_SURFACE *srf, double d, int *status);
AG_SURFACE *ag_srf_off_tor(AG_SURFACE *srf, double d, int *status);
AG_SURFACE *ag_srf_off_cne(AG_SURFACE *srf, double d, int *status);
/* The offset by type (the handlers above), else approximated within tol:
 * flag 0 by ag_srf_off_approx, flag 1 by the callback fit of the exact
 * offset evaluators below.  *status 0; 1 the type data unreadable (or a
 * null or non-3-D surface); 2 the callback fit failed; 3
 * ag_srf_off_approx failed; the result is null on every nonzero status. */
AG_SURFACE *ag_srf_off_typed(AG_SURFACE *srf, double d, double tol, int flag, int *status);
/* Collapses each side whose control points all lie within tol of their
 * neighbours onto their average (ag_srf_collapse_sides): the last side
 * collapsed as 1 to 4 (sides 0 to 3), box, properties and pole flags then
 * recomputed; 0 when none was. */
int ag_srf_snap_poles(AG_SURFACE *srf, double tol);
/* One value per distinct knot of the domain, in order, as a new
 * one-dimensional point list; null for a null surface or memory. */
AG_CP_LIST *ag_srf_off_knots_u(AG_SURFACE *srf);
AG_CP_LIST *ag_srf_off_knots_v(AG_SURFACE *srf);
/* The data of the exact offset evaluators. */
struct AG_SRF_OFF_REC {
  double d;
  AG_SURFACE *srf;
};
/* Exact offset evaluators (data an AG_SRF_OFF_REC): the point, its first
 * partials in u and v and its twist (the (1, 1) partial, from
 * ag_fil_fit_entry).  0; 1 when the base cannot be evaluated; the twist
 * also the normal's error code when the normal vanishes. */
int ag_srf_off_pt(double u, double v, void *data, double *out);
int ag_srf_off_du(double u, double v, void *data, double *out);
int ag_srf_off_dv(double u, double v, void *data, double *out);
int ag_srf_off_d2(double u, double v, void *data, double *out);
/* The refinement loop of ag_srf_off_approx on a description. */
AG_SURFACE *ag_srf_off_fit(AG_SRF_OFF *desc, double tol, double *maxerr, double *meanerr,
                           int *count, int *status);
/* A bicubic laid out for a fit over base's domain, points zero: base's
 * interior knots (multiplicity m as max(1, m + 2 - degree)), then su_more
 * (or, below 1, base degree - 3) single knots in every span; likewise v.
 * Null for null base or memory. */
AG_SURFACE *ag_srf_off_grid(AG_SURFACE *base, int su_more, int sv_more);
/* The deviation of approx from the description's points on the sample
 * grid (at most 1000 points): the largest (and where), the mean and the
 * number of points measured (those whose point could be computed and
 * projected onto approx along its normal). */
void ag_srf_off_deviation(AG_SRF_OFF *desc, AG_SURFACE *approx, double *maxerr, double *meanerr,
                          double *umax, double *vmax, int *count);
/* The step counts nU and nV of that grid ((nU + 1) (nV + 1) points). */
void ag_srf_off_counts(AG_SURFACE *approx, int *nU, int *nV);
/* 0 with the true point at (u, v); 1 when the evaluation failed, or the
 * normal evaluation's nonzero result at a degenerate point (mode 2). */
int ag_srf_off_point(double u, double v, AG_SRF_OFF *desc, double *out);
/* Fits approx's control points, rows along u then columns along v, to the
 * points fn gives at the sample parameters; clamped ends are fixed to the
 * end samples.  *status 0, or 1 when a column fit failed (or bad input). */
void ag_srf_fit_points(AG_SRF_PT_FN fn, void *desc, AG_SURFACE *approx, int *status);

/* ------------------------------------------------------------------------
 * Splitting
 * ------------------------------------------------------------------------ */
/* Splits the surface *srf at t in u (direction 1) or v (2): *srf keeps the
 * part before t and *piece receives a new surface with the part after;
 * the start side's pole flag stays, the end side's goes to the piece.  t
 * within the tolerance (1e-10, times the domain length when that is at
 * least 1) of the start hands the whole surface to *piece and nulls *srf;
 * of the end, *piece is null.  0; -1 a bad direction, a domain that
 * cannot be had or a failed copy; -2 a null pointer; -3 not a surface
 * (both pointers unchanged on failure). */
int ag_srf_split_at(double t, int direction, AG_OB **srf, AG_OB **piece);

#endif
