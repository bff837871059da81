/* ag_fil_xoo.h: the steps the shell fillet's corner handlers share: the
 * centre of the ball touching three surfaces, the circular arc about a
 * centre as a rational quadratic, the cutting back of a fillet face to a
 * circular end at the corner ball, the refit of its boundary tedges after
 * the cut, and the spherical triangle that closes a corner of three
 * fillets.  Not here: the handlers themselves and the shell fillet entry.
 *
 * Fillet faces run along their edge in u and across the fillet in v; a
 * piece's fillet face record holds two sides, the first for the piece's
 * first face, the second for its second face, each whose new tedge is
 * the fillet's rail on that existing face.  Rail parameters: the first
 * side's rail runs with the fillet's u unless its flip is set, the second
 * side's runs with u when its flip is set; a rail that runs against u is
 * parameterised by -u. */
#ifndef ZT_AG_FIL_XOO_H
#define ZT_AG_FIL_XOO_H

#include "ag/ag_fil_ring.h"

/* Distances the handlers test against (the kernel distance tolerance is
 * fixed at a coarser value, so the handlers carry their own), the
 * parameter tolerance, and the tolerance of the corner ball's iteration. */
#define AG_XOO_DIST_TOL 1e-6
#define AG_XOO_PAR_TOL 1e-10
#define AG_XOO_BALL_TOL (0.01 * AG_XOO_DIST_TOL)
/* Steps of the ball iteration from one start. */
#define AG_XOO_BALL_STEPS 16

/* The centre K of the ball of radius |d0| touching S0, S1 and S2, started
 * in turn from each surface k's point at uv_k moved by d_k along its unit
 * normal, iterated to tol.  1 found: K, the three (u, v) written back and
 * the feet F0, F1, F2 evaluated there; 0 when a start cannot be evaluated
 * or no start converges (outputs unchanged). */
int ag_xoo_ball_ctr(AG_SURFACE *S0, double d0, double *uv0, AG_SURFACE *S1, double d1,
                    double *uv1, AG_SURFACE *S2, double d2, double *uv2, double tol, double *K,
                    double *F0, double *F1, double *F2);

/* The arc about K from A to B as a rational quadratic: the apex where the
 * circle's tangents at A and B meet and the middle weight (the cosine of
 * half the arc's angle).  0; 1 for a half circle (the apex at infinity) or
 * a radius below AG_XOO_DIST_TOL. */
int ag_xoo_arc_apex(const double *K, const double *A, const double *B, double *apex, double *w);

/* Refits a boundary tedge of a fillet face after its surface srf was cut
 * to a shorter u range: a straight p-curve along u (a rail) is cut to the
 * range and its 3D edge with it; one of constant u at a removed end (an
 * end line) is replaced by the iso-curve at the new bound.  1 changed; 0
 * left alone (a p-curve of several pieces, above degree 1 or with more
 * than one span, a diagonal line, no end outside the range); -1 a tedge
 * without p-curve or 3D edge, with revedge set, a degenerate p-curve, a
 * rail with both ends outside the range, or a failed cut. */
int ag_xoo_te_refit(AG_TEDGE *te, AG_SURFACE *srf);

/* Cuts the fillet face back to the corner ball about K: the surface is cut
 * at the u of P1's inversion, keeping the side away from Q, its cut row
 * becomes the arc from P1 (foot on side1's face, at uv1 there) to P2 (on
 * side2's face, at uv2) about K, the face's boundary is refitted and both
 * sides' rails are cut at the same place, ending exactly at the feet.  0;
 * 1 on failure: no inversion or evaluation, no arc (a half circle), an arc
 * whose control point count differs from the surface's cut row, a refit
 * that fails, or a rail split that leaves nothing or everything. */
int ag_xoo_fil_end_trim(AG_FACE *fillet, const double *K, const double *P1, const double *P2,
                        const double *Q, AG_FIL_SIDE *side1, AG_FIL_SIDE *side2, const double *uv1,
                        const double *uv2);

/* The spherical triangle about K of radius r with corners P0, P1, P2 (on
 * the sphere), bounded by the three great-circle arcs between them; its
 * normal points toward K when cls1 is set (a corner of concave edges),
 * away from K otherwise.  The new face, or null: corners that coincide,
 * a centroid at the centre, a patch, arc or split that fails (nothing is
 * left behind; *status may hold a callee's code). */
AG_FACE *ag_xoo_sph_corner(const double *K, double r, const double *P0, const double *P1,
                           const double *P2, int cls1, double tol, int *status);

/* ------------------------------------------------------------------------
 * Corner handlers.  Each closes the corner at vertex vtx (its edges read
 * from the edge ring, exactly three ends required), cutting back the
 * fillet faces that end there and storing the patches it builds as vtx's
 * patch ring.  0 the corner is closed; 1 on failure, with the fillet
 * report naming the vertex, the case and the failing step (the fillet
 * faces it already changed stay changed: the shell fillet then fails as
 * a whole).
 * ------------------------------------------------------------------------ */

/* The report of a failed handler step (code 1, the corner stage, vertex,
 * case and step text); returns 1. */
int ag_xoo_fail(const AG_FIL_VTX *vtx, int vcase, const char *step);
/* The signed distance that moves face F onto the ball's centre line for
 * an edge of class cls and radius r: +r for a concave edge's face whose
 * flipnorm is 0 and for a convex edge's flipped face, else -r. */
double ag_xoo_ball_offset(int cls, double r, const AG_FACE *F);
/* The rail parameter of fillet parameter u on side k (0 the first, 1 the
 * second) with flip f: u or -u by the rail rule (its own inverse). */
double ag_xoo_rail_t(int k, int flip, double u);

/* Case 1: three selected edges of one class; a spherical triangle about
 * the ball touching the three faces, radius and ball offsets of the first
 * edge after ordering. */
int ag_xoo_seg_case1(AG_SHELL *shell, double tol, AG_FIL_VTX *vtx, AG_FIL_EDGE *edges,
                     AG_FIL_VTX *vtxs, int *status);

#endif
