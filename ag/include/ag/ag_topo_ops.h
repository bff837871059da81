/* ag_topo_ops.h: operations on the kernel's faces, loops and shells:
 * flipping and reversing, copies with their twin links rebuilt, the
 * continuity of twin pairs, loop utilities, and the crossings of
 * parameter-space rays and lines with a face's loops (point-in-face tests,
 * iso-line cuts).  Loops run counter-clockwise (outer) or clockwise
 * (holes) with u to the right and v upwards. */
#ifndef AG_AG_TOPO_OPS_H
#define AG_AG_TOPO_OPS_H

#include "ag/ag_topo.h"

struct AG_SPLINE;
struct AG_CP_LIST;

/* ------------------------------------------------------------------------
 * Orientation
 * ------------------------------------------------------------------------ */

/* Toggles flipnorm of every face and negates outer.  Nothing for a null
 * shell or one without faces. */
void ag_sh_flip(AG_SHELL *sh);
/* Reverses (ag_face_reverse) every face whose flipnorm is set and clears
 * the flag: the faces' outward sides then agree with their surface
 * normals, and the shell keeps its shape. */
void ag_sh_unflip_faces(AG_SHELL *sh);
/* Reverses the face's normal in place: the surface is transposed, every
 * loop runs the other way with its p-curves in the (v, u) plane (an edge
 * with a 3D curve, own or twin's, has its p-curve domain negated and
 * revedge toggled; others keep their domains), loop boxes follow, the
 * continuity codes are reset and the face box recomputed.  Nothing for
 * null. */
void ag_face_reverse(AG_FACE *face);

/* ------------------------------------------------------------------------
 * Copies
 * ------------------------------------------------------------------------ */

/* A copy of an edge ring (p-curves, tolerances, revedge, gcon, mono; no
 * owner, no twins).  Each copy gets a copy of its edge's own 3D curve;
 * with mode 1 an edge with none whose twin is in no loop or in another
 * face gets a copy of the twin's.  The first copy; null for an empty ring
 * or a failed allocation (nothing left behind). */
AG_TEDGE *ag_te_ring_copy(AG_TEDGE *te0, int mode);
/* A copy of a loop ring owned by newface (may be null), edges copied as by
 * ag_te_ring_copy with mode, 2D boxes copied: the first copy; null for
 * none or a failed allocation. */
AG_BOUNDARY *ag_bnd_ring_copy(AG_BOUNDARY *ob, AG_FACE *newface, int mode);
/* Twin links among the copy's edges as among src's, edges paired by their
 * places in the face, loop and edge rings: the face version links only
 * twins within the one face, the shell version all.  0; -1 when the work
 * list cannot be allocated. */
int ag_face_copy_twins(AG_FACE *src, AG_FACE *copy);
int ag_sh_copy_twins(AG_SHELL *src, AG_SHELL *copy);
/* A new unowned face: copied surface, flipnorm, ftype, loops (mode as in
 * ag_te_ring_copy), box; twins within the face rebuilt, the edges left
 * without twin reset to gcon -1.  Null for null or a failed allocation. */
AG_FACE *ag_face_copy(AG_FACE *face, int mode);
/* Appends a copy of face (mode 0, no twins) to the ring of copies *first
 * (set by the first call): 0; -1 for null arguments or a failed copy. */
int ag_face_copy_append(AG_FACE *face, AG_FACE **first);
/* Copies of every face of the ring from face0 (mode 0, no twins): the
 * first copy; null for none or a failed copy (nothing left behind). */
AG_FACE *ag_face_ring_copy(AG_FACE *face0);
/* A new shell with sh's owner (not linked into its ring) and outer, a
 * copy of every face, twin links as in sh and sh's box.  Null for null or
 * a failed allocation. */
AG_SHELL *ag_sh_copy_faces(AG_SHELL *sh);

/* ------------------------------------------------------------------------
 * Loops as curves, natural boundaries, small queries
 * ------------------------------------------------------------------------ */

/* One new 3D curve of the loop's edges (own or twin's; edges without one
 * are passed over) in loop order.  An edge with revedge 1 has its stored
 * curve reversed in place first, revedge cleared and the twin's revedge
 * toggled, so afterwards every edge of the loop has revedge 0.  Null for
 * null or a failed allocation. */
AG_CURVE *ag_bnd_to_crv(AG_BOUNDARY *bnd);
/* 1 when the loop is at most four edges, each p-curve one straight span,
 * whose 3D curves (where there are any) are single pieces of srf's
 * dimension ending at corners of srf's domain (within 1e-6, summed over
 * coordinates; neighbouring corners unless srf is closed or collapsed
 * somewhere); else 0. */
int ag_bnd_is_srf_domain(AG_BOUNDARY *bnd, AG_SURFACE *srf);
/* 1 when the face has one loop, it is outer and ag_bnd_is_srf_domain
 * accepts it with the face's surface; else 0 (0 for null). */
int ag_face_has_natural_bnd(AG_FACE *face);
/* 1 when the edge parameter t lies strictly nearer the end of te's curve
 * (its 3D curve, else its p-curve) than its start, answered as is when
 * te's revedge equals its face's flipnorm and inverted otherwise; 0 for a
 * null edge or one without face or curve. */
int ag_te_t_near_end(double t, AG_TEDGE *te);
/* The next / previous tedge of te's loop in its face's orientation (the
 * ring's previous / next when the face's flipnorm is set) that has a 3D
 * edge (ag_te_edge), skipping singular tedges; te itself when the walk
 * comes back to it; null when te or its face is missing or a null link
 * ends the walk. */
AG_TEDGE *ag_te_next_edge(AG_TEDGE *te);
AG_TEDGE *ag_te_prev_edge(AG_TEDGE *te);
/* Removes coordinate i (0-based) from every control point of the curve's
 * pieces (a weight stays last) and from their boxes and the curve's; the
 * dimension falls by one and the pieces' property lists are freed.
 * Nothing for null, a dimension below 2 or i out of range. */
void ag_crv_drop_coord(AG_CURVE *crv, int i);
void ag_bs_drop_coord(AG_SPLINE *bs, int i);

/* A new unowned face taking over srf, flipnorm 0, ftype 0, with the loop
 * ag_bnd_srf_domain(srf, 1).  Null for null srf or a failed allocation
 * (srf then stays with the caller). */
AG_FACE *ag_face_from_srf(AG_SURFACE *srf);
/* A new face from a surface-like object into *face: a surface gives a
 * face on a copy (ag_face_from_srf), a face a copy; a list, surface list,
 * shell, part or assembly holding exactly one object converts that one.
 * 0; -1 null face address; -2 null object; -3 not convertible (another
 * class, not exactly one member, a failed copy); -99 the face failed the
 * result check (deleted). */
int ag_ob_to_face(AG_OB *ob, AG_FACE **face);
/* A new shell from an object into *sh: a shell gives a copy with its
 * twins; a list, surface list, part or assembly holding exactly one
 * object converts that one; anything else becomes a face (ag_ob_to_face)
 * and a shell of that face alone.  The box and outer flag are set.  0;
 * -1 null shell address; -2 null object; -3 not convertible; -99 the
 * shell failed the result check (deleted). */
int ag_ob_to_sh(AG_OB *ob, AG_SHELL **sh);
/* Gives the i-th edge after te0 (0-based) srf's 3D curve along side i, e_tol
 * 0, revedge 0: 0; -1 for null arguments, i outside 0..3, a loop with
 * fewer edges or a side without curve (nothing changes then). */
int ag_bnd_set_side_edge(int i, AG_BOUNDARY *bnd, AG_SURFACE *srf);
/* The parts of srf's iso curve u = t (v = t for _vface) inside the face
 * whose loop ring starts at bnd: a new 3D curve of one piece per inside
 * interval, in increasing v (u), each on the surface's own parameter.
 * Null when t is outside the domain, the line meets no loop or only
 * touches, every interval is shorter than 1e-10, a crossing stays
 * undecided (*status then 1; else 0) or an allocation fails. */
AG_CURVE *ag_crv_uface(double u, AG_SURFACE *srf, AG_BOUNDARY *bnd, int *status);
AG_CURVE *ag_crv_vface(double v, AG_SURFACE *srf, AG_BOUNDARY *bnd, int *status);

/* The translational surface S(u, v) = a(u) + b(v) - b(start): u on a's
 * knots, v on b's, forms taken from the splines where the grid's are 0,
 * box and collapsed-side flags set.  Null for a missing spline, one of
 * dimension below 3 or a failed allocation. */
AG_SURFACE *ag_srf_sum(AG_SPLINE *a, AG_SPLINE *b);
/* The extrusion of bs (dimension 3) along dist * dir: u along bs, v
 * linear over [t0, t1] ([t1, t0] when t1 < t0, [0, 1] when equal), always
 * from bs towards dist * dir.  Null for a missing bs or dir, another
 * dimension or a failed allocation. */
AG_SURFACE *ag_srf_rul_ln(AG_SPLINE *bs, const double *dir, double dist, double t0, double t1);
/* The closed shell swept by *face along vec: the face as bottom, its
 * translated copy as top (flipnorm opposite), a ruled side face on every
 * edge with a 3D curve, all joined by twins; outer 1 when the bottom's
 * outward normal points against vec, else -1.  The face is taken over
 * (*face null).  Null, the face left with the caller, for a null or owned
 * face, a face in a ring or with twins, one whose normal cannot be
 * evaluated, a loop without any edge owning a 3D curve, |vec| at most
 * twice the smallest of 1e-6 and the edge tolerances, or a failed copy;
 * null with everything freed when a side face cannot be built. */
AG_SHELL *ag_face_extrude_sh(AG_FACE **face, const double *vec);

/* Two unit normals form a crease when their dot product is below the
 * cosine of half a degree (a fixed kernel constant, not the settable
 * angle tolerance). */
#define AG_COS_HALF_DEG 0.9999619230641713

/* A new shell of one surface, which it takes over (*srf null): a face on
 * the whole domain, cut along every interior knot line where the normal
 * turns by more than half a degree, the parts joined by twins; outer 1
 * when the surface is closed (or collapsed at both ends) in u and in v,
 * else 0.  Null, the surface left with the caller, for a null pointer,
 * another class or a failed allocation. */
AG_SHELL *ag_srf_to_sh(AG_SURFACE **srf);
/* Cuts a face on its surface's natural loop (or a part cut by this
 * function) along creases, u lines first, each part after the face it
 * came from in the face ring: 0 done (no crease, or every part done); -1
 * when the knot query fails or a cut cannot be made, which stops the
 * remaining processing (the face stays whole along that line and every
 * face made so far stays valid). */
int ag_face_split_creases(AG_FACE *face);
/* Splits te at p-curve parameter t, its 3D curve (own or twin's) at s and
 * its twin's p-curve at r; the new edge after te holds the part after t,
 * the twin's new partner (before the twin, and its loop's head when the
 * twin was) the twin's part before r.  0 done; 1 (2) when t lies within
 * the scaled tolerance of the p-curve's start (end); -2 when the edge
 * parameter (s, negated for revedge 1) lies within it of either end of
 * the p-curve's domain or the 3D split fails; -3 the same for -r or the
 * twin's split; -1 the p-curve split or an allocation fails.  Nothing
 * changes unless the answer is 0. */
int ag_te_split_twin(double t, double s, double r, AG_TEDGE *te);
/* The side of [umin, umax] x [vmin, vmax] on which a one-span polynomial
 * degree-1 p-curve lies: 1 v = vmin, 2 u = umax, 3 v = vmax, 4 u = umin;
 * 0 for a slanted or short p-curve, one on no side, or another curve. */
int ag_pcrv_domain_side(AG_CURVE *pedge, double umin, double umax, double vmin, double vmax,
                        double utol, double vtol);

/* ------------------------------------------------------------------------
 * Continuity across edges.  Codes (equal on both twins): -2 the two sides
 * of a cut through one face, -1 not known, 0 crease, 1 smooth.
 * ------------------------------------------------------------------------ */

/* The cached code of te, computed (ag_te_gcon_compute) when it is -1. */
int ag_te_gcon(AG_TEDGE *te, int *status);
/* Computes, stores in both twins and returns the code: 1 when the two
 * faces' unit normals are parallel or antiparallel within 1e-6 at both
 * ends and the middle of the 3D edge, else 0; -1 without twin (stored on
 * te only), without 3D edge, face or surface, or for a failed evaluation
 * or refinement.  *status is cleared. */
int ag_te_gcon_compute(AG_TEDGE *te, int *status);
/* Mode 0: every edge of the face and its twin gets -1; otherwise only
 * edges without twin. */
void ag_face_gcon_reset(AG_FACE *face, int mode);
void ag_sh_gcon_reset(AG_SHELL *sh, int mode);
/* Moves uv (clamped to srf's domain) so that the surface point there is
 * the foot of P: 1 converged; 0 at a degenerate normal, a failed
 * evaluation or solve, or after 17 steps (uv holds the last iterate). */
int ag_srf_uv_refine(const double *P, double *uv, AG_SURFACE *srf);
/* 1 when te's code is -2 and its twin lies in the same loop, else 0. */
int ag_te_is_seam(AG_TEDGE *te);

/* ------------------------------------------------------------------------
 * Loop utilities
 * ------------------------------------------------------------------------ */

/* A loop holding the edge ring: the head of the spare list *spare (which
 * moves on, or becomes null), made a ring of one with te0 = ring and its
 * other fields kept; or, with no spare record, a new unowned loop with
 * btype -1 (it owns the edges).  Null only when that allocation fails. */
AG_BOUNDARY *ag_bnd_take(AG_TEDGE *ring, AG_BOUNDARY **spare);
/* Unlinks bnd from its ring and appends it to the spare list. */
void ag_bnd_to_list(AG_BOUNDARY *bnd, AG_BOUNDARY **spare);
/* Takes bnd out of the ring from head, clears its te0 and moves it to the
 * spare list: the ring's head afterwards (bnd's successor when bnd was
 * the head, null when it was alone, else head); head when bnd is not in
 * the ring (nothing moves); null for a null bnd. */
AG_BOUNDARY *ag_bnd_unlink_to_list(AG_BOUNDARY *bnd, AG_BOUNDARY *head, AG_BOUNDARY **spare);
/* Deletes every record of the spare list (never its edges); *spare null. */
void ag_bnd_list_free(AG_BOUNDARY **spare);
/* A point 2e-10 times the loop's size beside the middle of the first span
 * of its first p-curve: to the left of its direction (for outer loops) or
 * the right (holes).  The evaluation's answer; -1 without a p-curve or
 * loop box. */
int ag_bnd_pt_left(AG_BOUNDARY *bnd, double *out);
int ag_bnd_pt_right(AG_BOUNDARY *bnd, double *out);
/* The number of spans between distinct knots of all pieces of all
 * p-curves of the loop (0 for null). */
int ag_bnd_count_spans(AG_BOUNDARY *bnd);
/* Four straight one-span polynomial p-curves along the four sides of the
 * owning face's surface rectangle: 1 counter-clockwise, -1 clockwise; 2
 * or -2 when so and some edge has a non-zero pe_tol; 0 otherwise (also
 * for a mix of directions or a loop without face or surface). */
int ag_bnd_is_quad(AG_BOUNDARY *bnd);

/* Makes the p-curve of every edge of the loop (of every loop of the face)
 * whose mono is 0 monotone with ag_sh_edge_pass, then the loop owns its
 * edges again and its box is renewed: the number of edges treated; 0 when
 * the status word is set. */
int ag_bnd_make_mono(AG_BOUNDARY *bnd, int *status);
int ag_face_make_mono(AG_FACE *face, int *status);
/* 1 when loop A lies inside loop B of the same parameter plane (both made
 * monotone first): A's box within B's (or equal to it within 1e-11) and a
 * test point just inside A (left of an outer loop, right of a hole)
 * inside B's edge ring; 0 otherwise, for a B of another btype than 0 or
 * 1, or when the status word is set. */
int ag_bnd_in_bnd(AG_BOUNDARY *A, AG_BOUNDARY *B, int *status);

/* Closes the gaps between consecutive p-curves of the run first..last
 * (mode 1 or 3 also first's predecessor and first, 2 or 3 also last and
 * its successor): the largest junction code, 0 they met, 1, 2 or 3 a gap
 * below ten machine epsilons, 1e-10 or 1e-6 was closed, 10 a larger one,
 * 20 a bridge edge was put in along a collapsed side of srf; -1 a null
 * edge, -2 a junction without p-curve (or a bridge that cannot be made). */
int ag_te_run_gap(AG_TEDGE *first, AG_TEDGE *last, AG_SURFACE *srf, int mode);
/* Closes the run's gaps, then cuts every p-curve piece of first..last
 * where u or v turns and refines it until its control polygon is
 * monotone, setting mono 1 on every edge where that succeeded (a piece
 * that cannot be cut or refined leaves mono as it was).  Returns last.
 * Errors go to the error hook as routine 6156: 1 a gap pass or split
 * failed, 2 the turning search failed. */
AG_TEDGE *ag_sh_edge_pass(AG_TEDGE *first, AG_TEDGE *last, AG_SURFACE *srf, int *status);

/* ------------------------------------------------------------------------
 * Rays and lines against loops.  P-curve pieces are taken as monotone in
 * u and v; a piece's box is the box of its end points.
 * ------------------------------------------------------------------------ */

/* The box of the first and last control points (first two coordinates);
 * nothing for null. */
void ag_bs_end_box(const AG_SPLINE *bs, double *min, double *max);
/* Where x lies on the way from a to b: -2 before a - tol, -1 within tol
 * of a, 0 between, 1 within tol of b, 2 beyond (a first for short
 * spans). */
int ag_x_bnd_span_pos(double x, double a, double b, double tol);
/* Crossings of the upward ray from (u, v) with te's p-curve: their
 * number (0 or more), or -1 when the point lies on it (within 1e-10).  A
 * crossing through a vertex counts once, a touch not at all.  *undecided
 * is 1 when some piece's crossing could not be settled (that piece then
 * counts 0), else 0. */
int ag_x_bnd_ray(double u, double v, AG_TEDGE *te, int *undecided);
/* One piece whose u range holds u (by more than the tolerance) and whose
 * box straddles v: 1 crossing above, 0 below (or none), -1 within 1e-10
 * of v.  *err: 0, 1 a quadratic junction lacks a node, 2 the span does not
 * hold exactly one root, 3 the span search reversed three times (result 0
 * then; 1 and 2 also go to the error hook). */
int ag_x_bnd_ray_bs(double u, double v, AG_SPLINE *bs, int *err);
/* The contribution (1, 0, -1 on the boundary) of the end vertex of piece
 * bs of te when the ray's line passes within eps of it. */
int ag_x_bnd_ray_end(double u, double v, AG_SPLINE *bs, AG_TEDGE *te, double eps);
/* Inside tests by ray crossings.  ag_pt_in_bnd: one loop's edge ring
 * (outer 1: 1 inside the loop; outer 0, a hole: 1 outside it), 0 on the
 * other side, -1 on the loop (*on_bnd set to 1 when given).
 * ag_pt_in_bnds: the loop ring from bnd, first outer, then holes (1 for no
 * loops); ag_pt_in_face its face's ring.  *on_bnd is cleared first. */
int ag_pt_in_bnd(double u, double v, AG_TEDGE *te0, int outer, int *on_bnd);
int ag_pt_in_bnds(double u, double v, AG_BOUNDARY *bnd, int *on_bnd);
int ag_pt_in_face(AG_FACE *face, double u, double v, int *on_bnd);
/* The line u = t (v = t) against every loop of the ring from bnd: the v
 * (u) values of its crossings go into *cross and of its touches and runs
 * along pieces into *touch (either address may be null), ascending, then
 * clamped into the surface domain.  *undecided is 1 when a piece's
 * crossing could not be settled.  Always 0. */
int ag_x_bnd_uline(double t, AG_BOUNDARY *bnd, AG_CP_LIST **cross, AG_CP_LIST **touch,
                   int *undecided);
int ag_x_bnd_vline(double t, AG_BOUNDARY *bnd, AG_CP_LIST **cross, AG_CP_LIST **touch,
                   int *undecided);
/* The lowest crossing of the line u = t (v = t) with one loop at or below
 * *bound: 1 with *bound its v (u), *te its edge, *param the p-curve
 * parameter and *touch 0 inside a span, 1 within 1e-9 of a knot or at a
 * piece's end, 2 along a piece; -1 when none (*bound and *param kept).
 * *te and *touch are cleared first; the double after bnd is not used. */
int ag_x_bnd_uline_near(double t, AG_BOUNDARY *bnd, double unused, double *bound,
                        AG_TEDGE **te, double *param, int *touch, int *undecided);
int ag_x_bnd_vline_near(double t, AG_BOUNDARY *bnd, double unused, double *bound,
                        AG_TEDGE **te, double *param, int *touch, int *undecided);
/* Clamps every value of the list into the domain of bnd's face's surface
 * in coordinate index (0 u, 1 v): the number changed; 0 when the list,
 * loop, face or surface is missing. */
int ag_cpl_clamp_domain(AG_CP_LIST *list, AG_BOUNDARY *bnd, int index);

/* ------------------------------------------------------------------------
 * Turns at vertices
 * ------------------------------------------------------------------------ */

/* How T2 turns against T1 about N (null: (0, 0, 1); n 2 or 3): 0 same
 * direction; +1 left, -1 right; for opposite directions the signed
 * curvatures K1, K2 decide: -1 or +1, 2 when they cancel, 3 when one is
 * missing; 4 degenerate. */
int ag_turn_sign(const double *N, const double *T1, const double *K1, const double *T2,
                 const double *K2, int n);
/* The turn (ag_turn_sign) from curve 1's unit tangent at t1 to curve 2's
 * at t2, each negated when its flag is set, curvatures deciding opposite
 * tangents; the tangents go to T1 and T2 when given.  *err: 0; 1 or 2 when
 * a tangent fails, 3 or 4 when in 3D it is not perpendicular to N within
 * the angle tolerance: the result is 99 then. */
int ag_tef_vtx_curv(const double *N, int rev1, double t1, AG_CURVE *c1, int rev2, double t2,
                    AG_CURVE *c2, double *T1, double *T2, int *err);

#endif
