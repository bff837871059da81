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

/* Splits *face by copies of the n tedges (each carrying tol, its p-curve
 * made monotone) and keeps the piece around P (P inverts onto its surface
 * within tol and classifies as not outside it); the other pieces are
 * deleted.  0 with *face the kept piece; 1 when the loops cannot be
 * rebuilt or no piece holds P: every piece deleted, *face null. */
int ag_xoo_split_keep(AG_FACE **face, int n, AG_TEDGE **tes, double tol, const double *P,
                      int *status);

/* Cuts the fillet face of ffc by the surface of face C (their single
 * intersection curve): the piece whose loop takes the new edge replaces
 * the fillet face in ffc, and a side {that edge, shell, C, C's new tedge,
 * taken 0, flip 1 when both faces' flipnorms agree} is appended to ffc.
 * 1 cut; 0 the surfaces do not meet (nothing changed); -1 an intersection
 * status, more than one curve or one without its 3D or parameter curves,
 * or a failed split. */
int ag_xoo_face_trim_by(AG_SHELL *shell, AG_FIL_FACE *ffc, AG_FACE *C, int cls1, double tol,
                        int *status);

/* The square plane of side size * r tangent to the ball about K at its
 * foot F: one side runs through F (centred there) across the direction of
 * Pa, the square reaches towards Pb; its normal points toward K for cls1,
 * away from it otherwise.  The new face, or null for a foot at the centre,
 * Pa along the normal at F, or a failed patch. */
AG_FACE *ag_xoo_tan_plane(const double *K, double r, const double *Pa, const double *F,
                          const double *Pb, double size, int cls1);

/* Extends the fillet face beyond its end at u_min (end 0) or u_max (end
 * 1) by the length L: a surface of degree 1 in u by L / |Su| in parameter,
 * another by a joined side strip; the end tedge of its first loop is
 * replaced by the run of three tedges round the new end.  0; 1 for a
 * vanishing u derivative, an extension that fails, no end tedge, or a new
 * run whose ends miss its neighbours' by more than AG_XOO_PAR_TOL. */
int ag_xoo_face_extend(int end, AG_FACE *face, double L);

/* The intersection curve of faces A and B (their untrimmed surfaces; a
 * plane met by a curved surface doubled about its centre first) as a new
 * tedge on each (*teA, *teB, the caller's; both with a 3D edge running
 * with the p-curve, revedge 0, no twin), each turned so that it runs with
 * X = N x T against the other face's side normal (N turned by flipnorm
 * and, for a convex corner, cls1 0, once more).  1 when the two then run
 * the same way, -1 against each other; 0 (nothing made) when the faces do
 * not meet in exactly one curve on each, neither side has a 3D curve, or
 * the intersection sets *status. */
int ag_xoo_face_x_face(AG_FACE *A, AG_FACE *B, double tol, int cls1, AG_TEDGE **teA,
                       AG_TEDGE **teB, int *status);
/* ag_xoo_face_x_face for the two fillets of a mitre, carried on past a
 * corner about the ball K with FA a foot on A's far side and FB one on
 * B's: where both have straight rulings and are mirror images in the
 * plane through K that bisects them and parts FA from FB, the curve is
 * that plane's exact section of each; otherwise as ag_xoo_face_x_face. */
int ag_xoo_mitre_x_face(AG_FACE *A, AG_FACE *B, const double *K, const double *FA,
                        const double *FB, double tol, int cls1, AG_TEDGE **teA, AG_TEDGE **teB,
                        int *status);

/* Cuts the new tedge *T lying on the existing face F to the part that
 * borders the new face G: its curve's first run inside G, between the
 * two ends of G's tedge through that run's middle (*own, that tedge),
 * projected onto F again where an end has left F's surface.  1 or -1 as
 * T runs with or against *own at the middle; 0 when T was deleted (*T
 * null): no part inside G, no tedge of G at the middle, an end of that
 * tedge not on T, or a cut that fails (a tedge running past G is never
 * kept). */
int ag_xoo_te_cut(AG_FACE *F, AG_FACE *G, double tol, AG_TEDGE **T, AG_TEDGE **own,
                  int *status);

/* The face between the two unselected edges recs[0] and recs[1] at a
 * vertex (ends: which end of each run is there): from the tedges of the
 * runs at the vertex and their twins.  0 with *face; 1 when a tedge has
 * no twin or the two share no face. */
int ag_xoo_common_face(AG_FIL_EDGE *const *recs, const int *ends, AG_FACE **face);

/* The corner of the fillet surface (0 (u_min, v_min), 1 (u_max, v_min),
 * 2 (u_max, v_max), 3 (u_min, v_max)) that lies within tol of a tedge of X
 * whose twin is on Y, the one whose foot lies nearest V (a later corner
 * wins a tie): 0 with the corner index, the tedge, its parameter, the
 * corner point and the foot; 1 when no corner lies on that edge. */
int ag_xoo_corner_on_edge(AG_FACE *fillet, AG_FACE *X, AG_FACE *Y, const double *V, double tol,
                          int *k, AG_TEDGE **te, double *t, double *corner, double *foot);

/* The point P at corner k of srf and the unit u tangent there, pointing
 * out of the surface in u (inward 0) or into it (inward 1).  0; 1 for a
 * vanishing u derivative or a corner outside 0..3. */
int ag_xoo_corner_tan(AG_SURFACE *srf, int k, int inward, double *P, double *T);

/* The cubic Bezier from corner k0 of S0, leaving it along its outward u
 * tangent, to corner k1 of S1, arriving along its inward u tangent, with
 * legs of equal length; null when a tangent or the legs fail. */
AG_SPLINE *ag_xoo_bridge_cubic(AG_SURFACE *S0, int k0, AG_SURFACE *S1, int k1);

/* The bridge across the shared face S from corner k0 of S0 to corner k1
 * of S1: the bridge cubic's strip of width 2r across its plane cut by S,
 * as a new 3D curve and its parameter curve on S (the caller's), turned
 * so that V lies on the side S's orientation gives (reversed when V lies
 * on the side of N x T and S's flipnorm is 0, or on the other side and it
 * is set).  0; 1 for no cubic, parallel end tangents, a failed strip or
 * cut, or a failed evaluation (nothing left behind). */
int ag_xoo_bridge_crv(AG_SURFACE *S0, int k0, AG_SURFACE *S1, int k1, AG_FACE *S, const double *V,
                      double r, double tol, AG_CURVE **crv3, AG_CURVE **crv2, int *status);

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
/* Case 3: two selected edges of one class ending on an unselected edge of
 * the other class; a patch bounded by the bridge across the face both
 * fillets share, their end rows and the sharp edge's piece between them
 * (none when they end at one point: a three-sided patch). */
int ag_xoo_seg_case3(AG_SHELL *shell, double tol, AG_FIL_VTX *vtx, AG_FIL_EDGE *edges,
                     AG_FIL_VTX *vtxs, int *status);

/* The fillet of radius r between a tangent plane face and face, its rail
 * on face starting or ending at foot (the first such segment of the
 * face-pair fillet, fitted to 1e-6): a new face on a copy of its surface
 * (flipnorm from the plane's and face's and the class), carried on by 4r
 * past its other end, and the rail as a new tedge on face (tol, gcon 1;
 * reversed, *rev 1, as the plane's side and the class ask).  0; 1 for a
 * failed offset, no segment at the foot, a failed copy or extension
 * (nothing left behind). */
int ag_xoo_plane_fillet(AG_FACE *plane, AG_FACE *face, double r, int cls1, double tol,
                        double sine, const double *foot, AG_FACE **fillet, AG_TEDGE **te, int *rev,
                        int *status);
/* The mitred corner of case 7 about the ball K of radius r with feet FX,
 * FS, FY on the far face X of the first fillet, the shared face S and the
 * far face Y of the second: each fillet carried on along its far face by a
 * plane fillet against the plane tangent at FS, the two continuations
 * mitred against each other and cut by the far faces, stored as vtx's
 * patches with their sides on X and Y.  0; 1 (report filled, nothing left
 * behind) on any failed step. */
int ag_xoo_mitre_corner(AG_FIL_VTX *vtx, const double *K, double r, AG_FACE *X, AG_FACE *S,
                        AG_FACE *Y, const double *FX, const double *FS, const double *FY, int cls1,
                        double tol, double sine, int *status);
/* Case 2: three selected edges, the odd one of the other class than the
 * two others; the odd fillet filleted against the face the other two
 * share, cut back by that corner fillet's rail, and the other two cut
 * back about the balls at the corner fillet's ends. */
int ag_xoo_seg_case2(AG_SHELL *shell, double tol, double sine, AG_FIL_VTX *vtx,
                     AG_FIL_EDGE *edges, AG_FIL_VTX *vtxs, int *status);
/* Case 7: two selected edges of one class with a sharp third of their
 * class; the ball touching the three faces, both fillets cut back to it
 * and the mitred corner. */
int ag_xoo_seg_case(AG_SHELL *shell, double tol, double sine, AG_FIL_VTX *vtx, AG_FIL_EDGE *edges,
                    AG_FIL_VTX *vtxs, int *status);

#endif
