/* ag_srf_edit.h: edits of surfaces that keep their shape or build new
 * surfaces from old: knot insertion, clamping and removal; sub-surfaces,
 * tensor products and bilinear patches; degree raising, Bezier split,
 * joins and control-point sums; compatibility of surface arrays.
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

#endif
