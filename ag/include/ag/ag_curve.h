/* ag_curve.h: composite curves (AG_CURVE, a ring of AG_SPLINE pieces) and
 * the editing of splines and curves: the curve class, curve records,
 * finding pieces and spans, end points and forms, straight lines and
 * polylines, planarity, cutting, joining, reversing, domain, degree and
 * weight editing, compatibility, and the geometric predicates on points,
 * splines and curves with the winding of closed curves.  The records are
 * in ag_spline.h. */
#ifndef AG_AG_CURVE_H
#define AG_AG_CURVE_H

#include "ag/ag_spline.h"

struct AG_CRVS_LIST;
struct AG_CP_LIST;

/* Squared distance at which end points meet, and the parameter tolerance
 * at ends and knots (absolute). */
#define AG_CRV_PT_TOL2 1e-12
#define AG_CRV_T_TOL 1e-10
/* Squared distance at which the runs of a disconnected curve chain
 * (sqrt(2^-52)). */
#define AG_CRV_RUN_TOL2 1.4901161193847656e-08

/* ------------------------------------------------------------------------
 * Class operations (AG_CURVE, id 12)
 * ------------------------------------------------------------------------ */
/* 0, or the number (1 to 14) of the first failed test of the curve's
 * check table; tests 10 and 11 leave bs at the offending piece. */
int ag_crv_check(AG_OB *crv);
/* 0, or the number (1 to 9) of the first difference of a against b;
 * difference 7 leaves bs of both at the differing pair. */
int ag_crv_compare(AG_OB *a, AG_OB *b);
/* The curve's text: level 0 nothing; 1 the seven header lines; higher
 * also the box and each piece at level - 1.  0; -1 when the curve has no
 * pieces, its ring breaks or a piece print fails (levels 2 and up). */
int ag_crv_print(AG_OB *crv, int level);
/* Writes dim, form, nbs, the pieces and the box: 0; -1 for dim < 1, nbs <
 * 0, no bs0, form outside -1..2, a ring shorter than nbs or a short
 * write. */
int ag_crv_write(AG_OB *crv, void *stream);
/* Fills an empty curve from the stream: 0; -1 at a short read, dim outside
 * 1..AG_BS_MAX_DIM, form outside -1..2, nbs below 1, a piece that cannot be
 * read, is not an AG_SPLINE or has another dimension, or a bad box item.
 * Pieces are read one at a time; nothing is sized from nbs. */
int ag_crv_read(void *stream, AG_OB *crv);
/* The curve's domain slot: 0 with [start, end]; -1 for form below 0, nbs
 * below 1, no bs0 or a missing knot. */
int ag_crv_domain_slot(AG_OB *crv, double *domain);
/* The curve's evaluation slot: point and n derivatives from the side,
 * choosing the piece at joints by the side: 0 smooth, 1 at a joint or a
 * knot where the derivatives may differ, -1 without a domain or when the
 * piece fails. */
int ag_crv_eval_slot(double t, AG_OB *crv, int side, int n, double **P);
/* Registration (id 12). */
void ag_reg_curve(AG_CLASS_RECORD **table);

/* ------------------------------------------------------------------------
 * Curve records
 * ------------------------------------------------------------------------ */
/* An empty curve of dimension dim (form 0, an empty box); null when it
 * cannot be allocated. */
AG_CURVE *ag_bld_crv(int dim);
/* ag_ob_delete on the curve (its pieces and box with it); *crv null. */
int ag_db_crv(AG_CURVE **crv);
/* Empties and recomputes the curve's box: ag_box_update's result. */
int ag_crv_changed(AG_CURVE *crv);
/* Sets nbs to the number of pieces in the ring from bs0 (0 without bs0)
 * and returns it. */
int ag_crv_count_bs(AG_CURVE *crv);
/* A copy of crv (pieces in ring order, form, box; not owner) into target
 * (an empty curve whose dim is set) or, with a null target, into a new
 * curve.  Null for a null curve or a failed allocation (a new curve is
 * deleted; a target is left empty). */
AG_CURVE *ag_crv_copy(const AG_CURVE *crv, AG_CURVE *target);

/* ------------------------------------------------------------------------
 * Pieces and spans
 * ------------------------------------------------------------------------ */
/* Makes the piece holding t the curve's bs (a t on a joint stays in the
 * current piece): 1 found; 0 outside (bs the nearest end piece) or for a
 * null curve or no bs0. */
int ag_crv_find_bs(double t, AG_CURVE *crv);
/* As ag_crv_find_bs, but a t on a joint selects the piece ending at t:
 * 1 found; 0 at or before the curve's start (bs = bs0), after its end
 * (bs the last piece), or for a null curve. */
int ag_crv_find_bs_fwd(double t, AG_CURVE *crv);
/* As ag_crv_find_bs, but a t on a joint selects the piece beginning at
 * t: 1 found; 0 at or after the curve's end (bs = bs0), before its start
 * (bs = bs0), or for a null curve. */
int ag_crv_find_bs_back(double t, AG_CURVE *crv);
/* [start knot of bs0, end knot of the last piece]: 0; -1 for a null
 * curve or output, no bs0 or a missing knot. */
int ag_crv_domain(const AG_CURVE *crv, double *domain);
/* Snaps *t to the curve's ends: -1 when it was below start + 1e-10 (it is
 * now the start), 1 above end - 1e-10 (now the end), 0 otherwise (t
 * unchanged); -2 for a null curve or t, or a curve without a domain. */
int ag_crv_snap_t_end(const AG_CURVE *crv, double *t);
/* The piece and start node of the span before (after) the curve's
 * current span: 1; 0 at the start (end) of an open curve, and for a null
 * curve (outputs null). */
int ag_crv_prev_span(AG_CURVE *crv, AG_SPLINE **bs, AG_CNODE **node);
int ag_crv_next_span(AG_CURVE *crv, AG_SPLINE **bs, AG_CNODE **node);
/* ag_crv_next_span, making its results the curve's bs and that piece's
 * node: its 1 or 0. */
int ag_crv_advance_span(AG_CURVE *crv);
/* The number of spans of non-zero length of the domain; 0 for null. */
int ag_bs_nspans(const AG_SPLINE *bs);
/* The last control point (m - 1 nodes after noden); null for null or a
 * short list. */
double *ag_bs_last_cp(const AG_SPLINE *bs);
/* base plus the node steps that move k distinct knots forward from node
 * (each move passes the rest of the node's run and lands on the first
 * node of the next run); the walk stops at the end of the list. */
int ag_bs_node_skip(const AG_CNODE *node, int k, int base);

/* ------------------------------------------------------------------------
 * Lines
 * ------------------------------------------------------------------------ */
/* A straight degree-1 spline (ctype AG_LINE) from P0 to P1 parametrised
 * by arc length on [0, |P1 - P0|]; null when the points are closer than
 * 1e-6, for dim < 1 or a failed allocation. */
AG_SPLINE *ag_bld_line_bs(const double *P0, const double *P1, int dim);
/* The same over [t0, t1] without a distance test; null for dim < 1 or a
 * failed allocation. */
AG_SPLINE *ag_bld_line_bs_t(double t0, double t1, const double *P0,
                            const double *P1, int dim);

/* ------------------------------------------------------------------------
 * Normals
 * ------------------------------------------------------------------------ */
/* Unit normal of the plane through three points of dimension d (2 or 3):
 * 0; 1 when the points are collinear (N is then a unit vector
 * perpendicular to their line, or (0, 0, 1), or for d = 2 the sign of the
 * zero cross product).  Other d: -1 and N untouched. */
int ag_v_normal_3pt(const double *P1, const double *P2, const double *P3,
                    int d, double *N);
/* ag_v_normal_3pt with d = 3. */
int ag_v_normal_3pt3(const double *P1, const double *P2, const double *P3,
                     double *N);

/* ------------------------------------------------------------------------
 * Shifting and reversing
 * ------------------------------------------------------------------------ */
/* Adds t - (knot of node0) to every distinct knot of the node list;
 * nothing when that is 0 or for a null spline. */
void ag_bs_set_start(double t, AG_SPLINE *bs);
/* Shifts bs0 to start at t and every further piece to start at the end of
 * its predecessor; nothing for a null curve. */
void ag_crv_set_start(double t, AG_CURVE *crv);
/* Reverses a spline's direction: [t0, t1] becomes [-t1, -t0]; node =
 * node0.  Nothing for null. */
void ag_bs_reverse(AG_SPLINE *bs);
/* Reverses a spline keeping its domain. */
void ag_bs_flip(AG_SPLINE *bs);
/* Reverses a curve: the last piece becomes bs0, each piece reversed and
 * its ring links swapped; the domain becomes [-t1, -t0].  Returns the
 * piece that was bs0, or the curve itself (as an object) when it has no
 * pieces; null for a null curve. */
AG_OB *ag_crv_reverse(AG_CURVE *crv);
/* Reverses a curve keeping its domain. */
void ag_crv_flip(AG_CURVE *crv);
/* Subtracts (end knot of the last piece) + (start knot of bs0) from every
 * knot of every piece: after ag_crv_reverse the domain is restored. */
void ag_crv_dom_negshift(AG_CURVE *crv);
/* For a curve of form >= 0 with two or more pieces, makes the piece with
 * the lowest start knot bs0 (the first found on ties): 1 when bs0
 * changed, else 0. */
int ag_crv_lowest_first(AG_CURVE *crv);

/* ------------------------------------------------------------------------
 * Cutting
 * ------------------------------------------------------------------------ */
/* Cuts bs at t (within 1e-10 of an end snaps to it; a periodic spline
 * wraps t by whole periods; both ends are clamped first): null when t is
 * at or before the start (or the ends cannot be clamped, or an allocation
 * fails: bs then keeps its shape); bs itself when t is at or after the
 * end; else a new spline for the part before t, linked before bs in its
 * ring, bs keeping the part from t on.  Neither part moves. */
AG_SPLINE *ag_bs_split(AG_SPLINE *bs, double t);
/* Cuts a curve at t: null at or before its start (or when t lies outside
 * by more than 1e-10, or an allocation fails); the curve itself at or
 * after its end; else a new curve holding the pieces before t, the curve
 * keeping the rest.  Forms above 0 become open; both forms are settled
 * and both boxes recomputed. */
AG_CURVE *ag_crv_split(AG_CURVE *crv, double t);
/* A new spline (curve) for the part between t0 and t1 (for a curve both
 * first clamped into its domain); null when t0 lies at or after the end,
 * t1 at or before t0, or a copy fails. */
AG_SPLINE *ag_bs_sub(double t0, double t1, const AG_SPLINE *bs);
AG_CURVE *ag_crv_sub(const AG_CURVE *crv, double t0, double t1);
/* The split slots of AG_SPLINE and AG_CURVE. */
AG_OB *ag_bs_split_slot(AG_OB *bs, double t);
AG_OB *ag_crv_split_slot(AG_OB *crv, double t);

/* ------------------------------------------------------------------------
 * Forms, curves from splines, merging, planarity
 * ------------------------------------------------------------------------ */
/* Settles every piece's form and the curve's: -1 when pieces do not join
 * (a gap in space or parameter, or a closed piece among several), the
 * piece's form for one piece, else 1 closed or 0 open.  Nothing for a
 * null curve, one without pieces or one of form 2. */
void ag_crv_set_form(AG_CURVE *crv);
/* The start (end 0) or end point of the curve (dim values); nothing for
 * a null curve or point or a curve without pieces. */
void ag_crv_end_pt(AG_CURVE *crv, int end, double *P);
/* A new curve receiving bs and the rest of its ring, parameters made
 * continuous, form settled; null for null or a failed allocation. */
AG_CURVE *ag_crv_from_bs(AG_SPLINE *bs);
/* A new curve holding a copy of the one spline bs (not its ring); null for
 * null or a failed allocation (nothing left behind). */
AG_CURVE *ag_crv_from_bs_copy(const AG_SPLINE *bs);
/* Curves of ag_bld_line_bs and ag_bld_line_bs_t; null when the line
 * cannot be made (for _t: when the points are within 1e-6). */
AG_CURVE *ag_line_crv(const double *P0, const double *P1, int dim);
AG_CURVE *ag_line_crv_t(double t0, double t1, const double *P0, const double *P1, int dim);
/* The degree-1 spline (curve) through the points of a point list with
 * chord-length knots; null for a null list, fewer than two points, two
 * consecutive points within 1e-6, or a failed allocation. */
AG_SPLINE *ag_bs_polyline(const AG_CP_LIST *list);
AG_CURVE *ag_crv_polyline(const AG_CP_LIST *list);
/* The curve's pieces merged into one new spline (degrees raised to the
 * highest, all rational when one is, pieces joined); when pieces do not
 * meet the spline heads a ring with the rest.  Null for a null curve,
 * one without pieces or a failed allocation. */
AG_SPLINE *ag_crv_to_bs(const AG_CURVE *crv);
/* Whether a curve of dimension 2 or 3 lies in a plane (its merged control
 * points; 2-D points lie in z = 0): 1 planar (point and unit normal of the
 * fitted plane written when given), 0 not, -1 straight within line_tol
 * (an open curve) or only two points, -2 for a null curve, another
 * dimension, a failed merge or allocation, or a zero weight.  The outputs
 * are cleared first. */
int ag_crv_planar_tol(AG_CURVE *crv, double line_tol, double plane_tol, double *point,
                      double *normal);
/* ag_crv_planar_tol with the kernel distance tolerance for both. */
int ag_crv_planar(AG_CURVE *crv, double *normal);
/* The curve's pt_param slot: the parameter of its point closest to point
 * (one piece asked directly, several through their merged spline); -1
 * without pieces or when the merge or the projection fails. */
int ag_crv_pt_param(AG_OB *crv, const double *point, double *t);

/* ------------------------------------------------------------------------
 * Joining
 * ------------------------------------------------------------------------ */
/* Appends *b (same degree and rat, its start meeting a's end) to a: b is
 * shifted to start at a's end, rescaled so that rational weights agree
 * at the joint, spliced in after a with the joint knot of multiplicity m
 * (n becomes n_a + m + n_b - 1), and deleted; *b becomes null.  The ends
 * must be clamped at the joint.  Returns a's new form: 1 when its ends
 * now meet, else 0. */
int ag_bs_append(AG_SPLINE *a, AG_SPLINE **b);
/* ag_bs_append after the tests: -2 for a missing spline, other
 * dimensions, a form other than 0, or an end point of a farther than
 * 1e-6 from the start of b; -1 for another degree or rat (nothing
 * changes); else the append's 0 or 1. */
int ag_bs_join(AG_SPLINE *a, AG_SPLINE **b);
/* Joins consecutive pieces that meet, settles the curve's form (-1 when
 * a gap remains or a joined piece closed) and restarts it at t. */
void ag_crv_join_pieces(double t, AG_CURVE *crv);
/* Appends bs and the rest of its ring to the curve (a broken ring is
 * mended first); unless the curve's form is -1 each added spline is
 * shifted to start where its predecessor ends.  Nothing for null. */
void ag_crv_add_bs(AG_CURVE *crv, AG_SPLINE *bs);
void ag_crv_add_bs_w(AG_CURVE *crv, AG_SPLINE *bs);
/* Appends b's pieces to a (restarted at a's end unless a's form is -1)
 * and empties b; a's form settled; a.  With a null a: a new copy of b;
 * with a null b: a. */
AG_CURVE *ag_crv_concat(AG_CURVE *a, AG_CURVE *b);
/* Joins two curves that share an end point (within 1e-6), reversing b
 * where needed; the curve not returned is deleted and both handles
 * cleared.  Null, with nothing changed, when no ends meet, for missing
 * curves or different dimensions. */
AG_CURVE *ag_crv_join_ends(AG_CURVE **a, AG_CURVE **b);
/* Breaks a curve into connected runs appended to *list (made when null):
 * a curve of form -1 with several pieces gives up its pieces run by run
 * (and is left empty); any other curve adds one copy.  Each run is joined
 * (join non-zero) or restarted at t, its form settled.  The list; null
 * for a null curve, one without pieces or a failed list allocation. */
AG_CRVS_LIST *ag_crv_split_runs(double t, AG_CURVE *crv, int join, AG_CRVS_LIST **list);
/* One new curve holding the pieces of every curve of the list in order
 * (parameters kept); the list is emptied and its curves freed.  Null for
 * a null or empty list or a failed allocation. */
AG_CURVE *ag_crvl_merge(AG_CRVS_LIST *list);
/* Appends each piece to its predecessor when they meet with tangent
 * continuity (degrees raised, weights given as needed): as few pieces as
 * possible, the lowest first; bs = bs0.  Nothing below two pieces. */
void ag_crv_simplify(AG_CURVE *crv);
/* Cuts every piece at each interior knot where it is not tangent-
 * continuous (ag_crv_g1_at: at a knot below full multiplicity only where
 * the speed vanishes and the curve turns); every nonzero: at every
 * distinct interior knot, smooth or not.  The number of cuts. */
int ag_crv_split_at_knots(AG_CURVE *crv, int every = 0);

/* ------------------------------------------------------------------------
 * Converters of curve-like objects
 * ------------------------------------------------------------------------ */
/* A new curve of one-span pieces into *crv (cleared first): a spline's
 * copy; a curve's copy; a trimmed edge's 3D curve (the twin's when it has
 * none), reversed when revedge is set; a boundary's edges in ring order,
 * passing over seam edges (twin in the same loop) and edges with neither
 * twin nor 3D curve; the members of an AG_LIST or AG_CRVS_LIST chained in
 * order (each member converted by this function; the first must be an
 * open curve of dimension 2 to 10, each further one must meet an end of
 * the chain within 1e-6, reversing the chain or the member as needed).
 * Every piece is cut at each distinct knot inside its domain.
 *   0: done;
 *  -1: crv is null;
 *  -2: ob is null;
 *  -3: a class that is not convertible, a trimmed edge without 3D curve,
 *      an empty list or loop, a first member that is closed or of another
 *      dimension, a member that does not meet the chain, or a failed
 *      allocation;
 *  -5: an edge of a boundary has no curve to give;
 *  -9: the pieces do not form one chain;
 * -99: result checking is on and the curve fails its check (deleted). */
int ag_ob_to_crv(AG_OB *ob, AG_CURVE **crv);
/* A new single spline into *bs (cleared first): a spline's copy; a
 * curve's pieces merged into one spline of their highest degree; a
 * trimmed edge's 3D curve merged, reversed when revedge is set; any other
 * object through ag_ob_to_crv, then merged.
 *   0: done;
 *   1: result checking is on and the spline is kept although it is not
 *      tangent-continuous (AG_BS_CHECK_NOT_G1);
 *  -1: bs is null;
 *  -2: ob is null;
 *  -3: not convertible (ag_ob_to_crv failed, pieces that do not meet, a
 *      failed allocation);
 * -99: result checking is on and the spline fails another check
 *      (deleted). */
int ag_ob_to_bs(AG_OB *ob, AG_SPLINE **bs);

/* ------------------------------------------------------------------------
 * Knot maps
 * ------------------------------------------------------------------------ */
/* Maps the domain onto [0, 1] (a domain shorter than 2^-52 is shifted);
 * the ends become exactly 0 and 1.  Nothing for null. */
void ag_bs_reparam01(AG_SPLINE *bs);
/* Maps the domain (not empty) onto [a, b]; ends exactly a and b.
 * Nothing for null or an empty domain. */
void ag_bs_reparam(AG_SPLINE *bs, double a, double b);
/* For a spline on [0, 1]: each knot t becomes (1 - t) a + t b; ends
 * exactly a and b.  Nothing for null. */
void ag_bs_set_dom_ends(AG_SPLINE *bs, double a, double b);
/* Maps the curve's whole domain [t0, t1] (first piece's start to last
 * piece's end) linearly onto [a, b] over every piece; the ends become
 * exactly a and b.  Nothing for null or an empty domain. */
void ag_crv_reparam(AG_CURVE *crv, double a, double b);

/* ------------------------------------------------------------------------
 * Normalisation
 * ------------------------------------------------------------------------ */
/* The length of the control polygon from node0 to the last node (first
 * dim coordinates); 0 for null, no nodes or dimension 0. */
double ag_bs_cp_len(const AG_SPLINE *bs);
/* Any of three steps, each when its flag is set: the domain becomes [0,
 * L] with L the polygon length (a spline whose L is not above 0 is left
 * untouched, form included); the parameter after every C0 joint is
 * stretched so that the speed from the right equals the speed from the
 * left (the domain mapped back); every interior knot is removed as often
 * as it goes within tol.  Then form and type are settled.  Nothing for
 * null. */
void ag_bs_normalize(AG_SPLINE *bs, int by_length, int speeds, int knots,
                     double tol);
/* The same over the pieces of a curve, each step a pass over all pieces;
 * by length, each piece then starts where the one before ends (unless
 * the curve's form is -1).  Nothing for null. */
void ag_crv_normalize(AG_CURVE *crv, int by_length, int speeds, int knots,
                      double tol);

/* ------------------------------------------------------------------------
 * Degree, weights, dimension
 * ------------------------------------------------------------------------ */
/* A new spline of degree m + 1 describing the same curve (alone in its
 * ring); null for null or a failed allocation. */
AG_SPLINE *ag_bs_raise_degree(const AG_SPLINE *bs);
/* Settles form (when not 0, from the geometry), ctype (AG_LINE for a
 * polynomial one-span line, AG_BEZIER for one Bezier span, else 0) and
 * the sign of the weights (made positive at the start; the curve is
 * unchanged); node = node0.  Nothing for null. */
void ag_bs_set_ctype(AG_SPLINE *bs);
/* For a one-span spline: replaces its m+1 control points by the Bezier
 * points of the same polynomial over [t0 + s (t1 - t0), t1] (start) or
 * [t0, t0 + s (t1 - t0)] (end); all dim (+1) values, in the storage the
 * spline has.  Nothing for null or a short node list. */
void ag_bs_fix_start_cps(AG_SPLINE *bs, double s);
void ag_bs_fix_end_cps(AG_SPLINE *bs, double s);
/* Scales the weights of a rational spline so that they average 1 (the
 * curve is unchanged); nothing for a polynomial or null spline. */
void ag_bs_norm_weights(AG_SPLINE *bs);
/* Appends a coordinate c to every control point (before the weight) and
 * to the box corners: 0; -1 for null or when an array cannot be grown
 * (the spline is then unchanged). */
int ag_bs_add_dim(AG_SPLINE *bs, double c);
/* ag_bs_add_dim on every piece, then the curve's box: 0; -1 for null or
 * a failed piece (the pieces done keep the coordinate). */
int ag_crv_add_dim(AG_CURVE *crv, double c);
/* Moves nearly equal knots of a and b (within ta + tb) to common values
 * weighted by the tolerances; nothing when ta + tb <= 2^-52 or either is
 * null. */
void ag_bs_meet_weighted(AG_SPLINE *a, double ta, AG_SPLINE *b, double tb);
/* The last control point of a and the first of b become their midpoint;
 * nothing when either is null. */
void ag_bs_weld_ends(AG_SPLINE *a, AG_SPLINE *b);
/* 1 when a's last control leg and b's first leg point the same way
 * (positive dot product), else 0; 1 for null input. */
int ag_bs_legs_agree(const AG_SPLINE *a, const AG_SPLINE *b);

/* ------------------------------------------------------------------------
 * Domain ends, degree, rational reparametrisation, compatibility
 * ------------------------------------------------------------------------ */
/* ag_bs_set_start_t(bs, t0), then ag_bs_set_end_t(bs, t1); nothing for
 * null. */
void ag_bs_set_domain(double t0, double t1, AG_SPLINE *bs);
/* Extends the end (at_end non-zero) or start span's polynomial until the
 * spline ends at X (the old end becomes a simple knot, the end control
 * point becomes X, a rational end keeps its weight): 1; 0 for null, a
 * zero end speed or an extension that cannot be made. */
int ag_bs_extend_len(AG_SPLINE *bs, const double *X, int at_end);
/* For a one-span spline: the start (end) knot becomes t and the control
 * points those of the same polynomial over the new domain; nothing for
 * null or several spans. */
void ag_bs_move_start_knot(AG_SPLINE *bs, double t);
void ag_bs_move_end_knot(AG_SPLINE *bs, double t);
/* Clamps both ends at the domain and raises every interior knot to
 * multiplicity m: piecewise Bezier, same shape.  Nothing for null. */
void ag_bs_bez_knots(AG_SPLINE *bs);
/* Degree m + 1 in place (the record kept), same shape; nothing for null
 * or a failed allocation. */
void ag_bs_elevate_bez(AG_SPLINE *bs);
/* Raises the degree to degree in place: 0 done (or already there); -1
 * degree below m; 1 the ends cannot be clamped or an allocation fails
 * (the steps done are kept; the shape never changes); 2 null. */
int ag_bs_raise_deg(AG_SPLINE *bs, int degree);
/* For a spline on [0, 1]: the rational linear reparametrisation with
 * factor c (interior knots t -> t / ((1 - c) t + c), weights times the
 * B-spline coefficients of (1 - t + c t)^m); polynomial splines become
 * rational.  1 done; 0 for null or when the factor spline cannot be made
 * (the knots are then mapped but the weights stay). */
int ag_bs_mobius_weights(AG_SPLINE *bs, double c);
/* ag_bs_mobius_weights on the domain mapped to [0, 1] and back: its 1 or
 * 0; 0 for null. */
int ag_bs_reparam_rat(AG_SPLINE *bs, double c);
/* The reparametrisation that moves parameter a to b keeping both ends. */
void ag_bs_reparam_mobius(AG_SPLINE *bs, double a, double b);
/* Gives the spline end weights w0 and w1 without changing its shape: 1
 * done (at once when all are 1); 0 for null, a weight not above 0 or a
 * failed reparametrisation. */
int ag_bs_end_weights(AG_SPLINE *bs, double w0, double w1);
/* Gives a and b one set of interior knots (domains first mapped to [0, 1]
 * when they differ; knots within tol count as one): 0; 1 for null input,
 * a negative tol or an empty domain. */
int ag_bs_common_knots(AG_SPLINE *a, AG_SPLINE *b, double tol);
/* Raises the lower multiplicity of every pair of knots within tol to the
 * higher one (never above the degree): 0; 1 for null input. */
int ag_bs_match_mults(AG_SPLINE *a, AG_SPLINE *b, double tol);
/* Makes a and b compatible: one degree, both rational or not (weights
 * normalised, end weights 1), one domain (the mean ends), nearly equal
 * knots snapped within the tolerances scaled to it, one knot vector with
 * equal multiplicities.  Shapes are unchanged.  0; 1 for null input or a
 * failed degree raise. */
int ag_bs_compat_tol(AG_SPLINE *a, double ta, AG_SPLINE *b, double tb);
/* ag_bs_compat_tol with both tolerances 1e-10. */
int ag_bs_compat(AG_SPLINE *a, AG_SPLINE *b);

/* ------------------------------------------------------------------------
 * Point and polygon predicates
 * ------------------------------------------------------------------------ */
/* 0 proper triangle; 2 shortest side at most f times the longest; 1 the
 * largest angle within a (radians) of pi; 3 longest side at most f; else
 * 0.  -1 when work vectors cannot be had. */
int ag_3pt_degen(const double *P0, const double *P1, const double *P2,
                 double a, double f, int d);
/* 1 when P lies within 1e-6 of the line AB, or when A and B are within
 * 1e-6 of each other (*flag then 1); else 0 (*flag 0). */
int ag_pts_collinear(const double *A, const double *P, const double *B, int d,
                     int *flag);
/* 1 when |(P - Q) . N| < 1e-6, else 0 (three-dimensional). */
int ag_pt_on_plane(const double *P, const double *Q, const double *N);
/* 1 when P0, P1, P2 are collinear or Q lies within 1e-6 of their plane,
 * else 0. */
int ag_4pt_coplanar(const double *P0, const double *P1, const double *P2,
                    const double *Q);
/* The plane through segments A0A1 and B0B1 (three-dimensional): 1
 * coplanar (N its unit normal); 0 not; -1 all on one line; -2 the longer
 * segment shorter than 1e-6. */
int ag_lines_plane(const double *A0, const double *A1, const double *B0,
                   const double *B1, double *N);
/* The common plane of two curves (each planar with its normal, or
 * straight): 1 both lie on one plane (N its normal: a planar curve's, or
 * the average of two parallel ones, through the midpoint of the curves'
 * first control points); 0 not, or a curve neither planar nor straight;
 * two straight curves give ag_lines_plane's code of their end points (-1
 * on one line, -2 too short). */
int ag_crv_pair_plane(AG_CURVE *crv1, AG_CURVE *crv2, double *N);
/* Unit normal of (B - A) x (D - A) at corner A of quadrilateral ABKD: 1;
 * with one edge negligible ag_3pt_degen's code of the other three points
 * (N then untouched); 0 both edges negligible or parallel. */
int ag_corner_normal(const double *A, const double *B, const double *K,
                     const double *D, double *N);
/* 4 planar and convex (the four corner normals agree pairwise within the
 * angle tolerance); 0 a pair disagrees; a corner code other than 1 is
 * returned as it is.  A corner whose edge vanishes and whose other three
 * points are collinear gives 1 (the quadrilateral is a degenerate
 * triangle with no normal to compare). */
int ag_quad_planar_convex(const double *P0, const double *P1,
                          const double *P2, const double *P3);
/* 1 when the conic tangents at P0 (T0) and P2 (T2) through S are usable:
 * each end farther than tol from the other's tangent line, S off P0's
 * tangent line, and T0, T2 parallel, anti-parallel or one zero; else 0. */
int ag_conic_tans_ok(const double *P0, const double *T0, const double *S,
                     const double *P2, const double *T2, double tol, int d);

/* ------------------------------------------------------------------------
 * Spline and curve predicates
 * ------------------------------------------------------------------------ */
/* 1 planar control points (N their unit normal, turned against a
 * counter-clockwise closed spline); 0 a point off the plane; -1 no three
 * non-collinear points; -2 a third point on the first one. */
int ag_bs_cp_normal(AG_SPLINE *bs, double *N);
/* 1 when every control point lies on the plane through Q with normal N. */
int ag_bs_on_plane(const AG_SPLINE *bs, const double *Q, const double *N);
/* 1 when every piece lies on the plane. */
int ag_crv_on_plane(const AG_CURVE *crv, const double *Q, const double *N);
/* 1 when the curve's start and end points are within 1e-6; 0 otherwise
 * or for null. */
int ag_crv_is_closed(AG_CURVE *crv);
int ag_bs_is_closed(AG_SPLINE *bs);
/* 1 when the current node's knot is simple enough or the spline is
 * tangent-continuous there; 1 for null; the node is restored. */
int ag_bs_g1_at_node(AG_SPLINE *bs);
/* 1 when a ends where b starts with a common tangent direction, else 0. */
int ag_bs_pair_g1(AG_SPLINE *a, AG_SPLINE *b);
/* 1 when control point ea (0 first, 1 last) of a and eb of b are within
 * tol, else 0 (0 for null). */
int ag_bs_ends_meet(const AG_SPLINE *a, const AG_SPLINE *b, double tol,
                    int ea, int eb);
/* 1 when degree, spans, rat and the knots (within 1e-10) agree, else 0. */
int ag_bs_same_layout(const AG_SPLINE *a, const AG_SPLINE *b);
/* 1 same geometry and direction, -1 reversed, 0 different; *flag (when
 * given) receives the result. */
int ag_bs_same_geom(const AG_SPLINE *a, const AG_SPLINE *b, double tol,
                    int *flag);
/* 1 when two one-span splines have the same control points (dir 1 in
 * order, else reversed), rational weights agreeing or shaped alike. */
int ag_bs_geom_equal(const AG_SPLINE *a, const AG_SPLINE *b, double tol,
                     int dir);
/* -2 null; -1 t within 1e-10 of the start; 1 of the end; 0 otherwise. */
int ag_bs_t_end(const AG_SPLINE *bs, double t);
/* 1 when t lies within 1e-10 of a knot from node0 on, else 0 (also for
 * null). */
int ag_bs_t_is_knot(double t, const AG_SPLINE *bs);
/* Moves node to the next group of nodes with another knot (dir 1: its
 * last node; -1: the first node met): 1 moved, 0 the list ended. */
int ag_bs_step_node(AG_SPLINE *bs, int dir);

/* The curve's start (end 0) or end point (dim values): 0; -1 for a null
 * curve or point, no bs0 or a failed evaluation. */
int ag_crv_get_end_pt(AG_CURVE *crv, int end, double *P);
/* End point of an AG_SPLINE or AG_CURVE: 0; -1 for a null object or
 * point; -2 for another class or when the point cannot be had. */
int ag_ob_end_pt(AG_OB *ob, double *P);
/* Start point likewise: 0; -1 for a null point; -2 for a null object,
 * another class or when the point cannot be had. */
int ag_ob_start_pt(AG_OB *ob, double *P);

/* ------------------------------------------------------------------------
 * Winding
 * ------------------------------------------------------------------------ */
/* 1 counter-clockwise about N, -1 clockwise, 0 zero area, another
 * dimension or a failure (three-dimensional curve or spline). */
int ag_crv_winding(AG_CURVE *crv, const double *N);
int ag_bs_winding(AG_SPLINE *bs, const double *N);
/* The same in the plane, seen from +z (two-dimensional curve). */
int ag_crv2d_winding(AG_CURVE *crv);

/* ------------------------------------------------------------------------
 * Parameter solvers: drivers that move curve parameters for callbacks
 * that own the geometry, keeping each parameter on its curve span by span
 * (parameters within AG_CRV_T_TOL of a span end count as at that end).
 * ------------------------------------------------------------------------ */
/* Callbacks of ag_crv_iter_solve: at parameter t of the piece bs, the
 * next parameter (step) or the scaled error measure, below 1 within
 * tolerance (measure); a failure sets *status nonzero. */
typedef double (*AG_ITER_STEP_FN)(AG_SPLINE *bs, double t, void *data, int *status);
typedef double (*AG_ITER_MEASURE_FN)(AG_SPLINE *bs, double t, void *data, int *status);
/* Drives *t on crv (its current piece used and left on the piece holding
 * the answer) from the measure at the start (a start outside the domain
 * moves to the nearer end) through up to maxit steps: steps are kept in
 * their span, a step beyond a span end from that end walks into the
 * neighbouring span or, with cont above 0, the neighbouring piece or
 * round a closed curve; once both sides of the root were seen a step out
 * of the bracket takes its midpoint; once the measure is below 1 a worse
 * step ends the walk and at most further + 1 better ones are taken.
 * 0 when the final measure is at most 1; 1 when it is above; -1 when a
 * callback set its status (or for a null curve, t or callback). */
int ag_crv_iter_solve(AG_CURVE *crv, int cont, double *t, AG_ITER_STEP_FN step,
                      AG_ITER_MEASURE_FN measure, void *data, int maxit, int further);

/* The context of ag_multi_crv_solve, filled by the caller. */
struct AG_MCS_CTX {
  double err;  /* written by resid: below 1 is within tolerance */
  int status;  /* set nonzero by a callback that failed */
  int ns, nc;  /* spline and composite-curve parameters */
  AG_SPLINE **bs;
  AG_CURVE **crv;
  int *cont_bs, *cont_crv; /* above 0: may wrap or change pieces (null: 0) */
  double *t_bs, *t_crv;    /* current parameters */
  double *tt_bs, *tt_crv;  /* targets written by step */
  void (*step)(AG_MCS_CTX *ctx);
  void (*resid)(AG_MCS_CTX *ctx);
  int maxit;   /* iteration limit */
  int further; /* trials allowed once err is below 1 */
};
/* Damped steps of all parameters at once towards step's targets: each
 * step is shortened so no parameter goes more than 0.1 % of its span's
 * length past the span end, and halved (while above 0.1) when the error
 * does not drop.  0 when the last |err| is at most 1; 1 when above; -1
 * when a callback set status (or for a null context, callbacks or
 * curves, or no work memory). */
int ag_multi_crv_solve(AG_MCS_CTX *ctx);

#endif
