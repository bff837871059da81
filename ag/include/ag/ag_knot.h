/* ag_knot.h: editing a spline's knots in place: insertion (open, periodic
 * and bare nodes), removal within a tolerance, clamping, multiplicities,
 * chord-length knots, a polyline length estimate; and the small editors
 * they stand on: the change notification, one-span copies, span location,
 * end points, form and type settling, weights of 1, local knot insertion
 * and clamped domain ends. */
#ifndef AG_AG_KNOT_H
#define AG_AG_KNOT_H

struct AG_SPLINE;
struct AG_CNODE;
struct AG_CPOINT;

/* Knots inserted within this tolerance (the parametric tolerance) of an
 * existing knot or a domain end snap to it. */
#define AG_KNOT_SNAP_TOL 1e-10

/* ------------------------------------------------------------------------
 * Notification, copies, location, ends, form and type
 * ------------------------------------------------------------------------ */
/* Brings a spline's cached data up to date after an edit in place: a
 * special spline's box from its evaluator, any other spline's box
 * recomputed (which also frees its property list); the span index is
 * dropped and the packed points checked again (ag_bs_pts_check).  Nothing
 * for null. */
void ag_bs_changed(AG_SPLINE *bs);
/* Copies a one-span spline into target (same degree and point width; its
 * ctype, rat and dim are set, its property pointer cleared) or into a
 * record from the Bezier cache; carries a special evaluator along.  Null
 * for a null or multi-span bs, a target that does not fit, or when no
 * record can be had. */
AG_SPLINE *ag_bs_copy_bez(AG_SPLINE *bs, AG_SPLINE *target);
/* Makes the start node of the span holding t the spline's cursor (t on a
 * knot: the span ending there when found walking forward, the one
 * beginning there when found walking back; periodic splines wrap t): 1
 * found; 0 for null or t outside the domain (the nearest end span is
 * set). */
int ag_bs_find_node(double t, AG_SPLINE *bs);
/* The start (end 0) or end point (dim coordinates): the end control point
 * of a clamped end, else the evaluated point (the cursor moves). */
void ag_bs_end_pt(AG_SPLINE *bs, int end, double *P);
/* Settles form from the geometry (0 open, 1 closed, 2 periodic); one
 * Bezier span of degree below 3 without special evaluator is open. */
void ag_bs_set_form(AG_SPLINE *bs);
/* Settles and returns ctype: 1 a one-span line, 2 parabola, 4 ellipse, 5
 * hyperbola for one-span quadratics by their weights, else 0; a special
 * spline keeps its ctype; 0 for null. */
int ag_bs_find_ctype(AG_SPLINE *bs);
/* Gives a polynomial spline weights of 1 (rat 1), freeing its property
 * list: 0; -1 when a control point cannot be reallocated (the points done
 * so far keep their weights' room, the spline stays polynomial and
 * unchanged in shape).  0 and nothing for null or a rational spline. */
int ag_bs_make_rational(AG_SPLINE *bs);
/* Inserts t m times into a local window: P[-1..m-1] point pointers (d
 * doubles each), K[-m..m-1] knots with t in [K[-1], K[0]] (or beyond for
 * extrapolation).  Afterwards P[-1..m-1] are the control points of the
 * curve ending at t (P[m-1] its point there) and K[0..m-1] hold t. */
void ag_deboor_pts(double **P, double *K, double t, int m, int d);
/* Makes t the clamped end (start) of the domain, trimming or extending
 * the last (first) span: 1 done; 0 and nothing changed for null, when t
 * does not lie above the knot before noden (below the one after node0) by
 * more than 1e-10, or when the work arrays cannot be had. */
int ag_bs_set_end_t(AG_SPLINE *bs, double t);
int ag_bs_set_start_t(AG_SPLINE *bs, double t);

/* ------------------------------------------------------------------------
 * Knot insertion and removal
 * ------------------------------------------------------------------------ */
/* Inserts t until its multiplicity is k (at most the degree; t within tol
 * of a knot takes that knot's value); then, for t in the domain, the
 * cursor becomes the last node whose knot does not exceed t, and a
 * Bezier-typed spline that gained knots gets ctype 0.  The number of
 * knots inserted; 0 for none (t within tol of a domain end, multiplicity
 * reached, null S, a failed allocation). */
int ag_kn_insert(double t, int k, AG_SPLINE *S, double tol);
/* The same insertion with tol 1e-10, keeping the cursor and ctype. */
int ag_bs_add_knot(double t, int k, AG_SPLINE *S);
/* Insertion into a non-periodic (ag_bs_add_knot_open) or a periodic
 * spline: the number inserted (at t). */
int ag_bs_add_knot_open(double t, int k, AG_SPLINE *S, double tol);
int ag_bs_add_knot_per(double t, int k, AG_SPLINE *S, double tol);
/* Inserts bare nodes for t (control points of w doubles left to the
 * caller, box not updated): the number inserted; 0 within 1e-10 of a
 * domain end, at full multiplicity, or when a node cannot be made. */
int ag_kn_insert_raw(double t, int k, AG_SPLINE *S);
/* The number of nodes sharing the node's knot double; 0 for a null node
 * or one without knot. */
int ag_kn_count(const AG_CNODE *node);
/* Removes the knot at S's cursor once: mode 0 answers 1 when it could be
 * removed within tol (nothing changes), mode 1 removes it only then, mode
 * 2 always.  1 removed (removable), 0 not: an end knot, a knot outside
 * the open domain, a new weight below machine epsilon, an error above tol
 * in modes 0 and 1, another mode, or a failed work allocation. */
int ag_kn_remove(AG_SPLINE *S, double tol, int mode);
/* Clamps the start (end -1), the end (1) or both (0) to full
 * multiplicity: 0 done; 1 bad arguments; 2 the start, 3 the end cannot be
 * clamped (a multiplicity above the degree, or a first (last) span below
 * 1e-10). */
int ag_bs_clamp(AG_SPLINE *S, int end);
/* Sets S's knots from the chord lengths of a chain of points (S's own
 * node list may serve): mode 0 the lengths, 1 uniform steps, 2 square
 * roots rescaled to the total length (mode 0 for one span).  The old
 * knot doubles are freed.  0; -1 for null input, a chain shorter than S's
 * control points or a failed allocation (S keeps its old knots). */
int ag_bs_chord_knots(AG_SPLINE *S, const AG_CPOINT *chain, int mode);
int ag_bs_chord_knots(AG_SPLINE *S, const AG_CNODE *chain, int mode);
/* The length of a polyline through the points of S at its knots and span
 * midpoints; 0 for null S. */
double ag_bs_approx_len(AG_SPLINE *S);

#endif
