/* ag_face_rebuild.h: a loose face's 3D edge curves made again from their
 * parameter curves after its surface was edited (iso-line edges exactly,
 * others fitted), and three face and shell tests: the direction of a
 * straight parameter curve, a face bounded by its whole domain, and a
 * face or shell that closes on itself. */
#ifndef AG_AG_FACE_REBUILD_H
#define AG_AG_FACE_REBUILD_H

#include "ag/ag_topo.h"

struct AG_SURFACE;

/* Direction codes of an axis-parallel straight parameter curve. */
#define AG_PCRV_NOT_ISO 0
#define AG_PCRV_PLUS_U 1  /* +u at constant v */
#define AG_PCRV_PLUS_V 2  /* +v at constant u */
#define AG_PCRV_MINUS_U 3 /* -u at constant v */
#define AG_PCRV_MINUS_V 4 /* -v at constant u */
/* Maximum subdivision depth of a refitted edge. */
#define AG_TE_REBUILD_DEPTH 20

/* The direction of a parameter curve of one piece that is a polynomial
 * degree-1 one-span spline, by exact comparison of its first and last
 * control points.
 * @return AG_PCRV_PLUS_U .. AG_PCRV_MINUS_V; AG_PCRV_NOT_ISO for anything
 *         else (several pieces, rational, curved, slanted, a point, null). */
int ag_pcrv_side(AG_CURVE *pcrv);

/* Makes the 3D curve of te again on srf from te's parameter curve over its
 * domain [t0, t1]: an edge along an iso-line (ag_pcrv_side not 0) becomes
 * the surface's exact iso-spline over the edge's stretch (edge and
 * parameter-curve tolerances 0); any other is fitted as the image of the
 * parameter curve within tol (AG_TE_REBUILD_DEPTH; edge tolerance tol).
 * The new curve is one spline over [t0, t1] running with the parameter
 * curve: revedge 0, gcon -1; a twin (a seam of the same face) takes the
 * same edge tolerance, gcon -1 and revedge 1.
 * @return 0 done; -1 no surface, no parameter curve or 3D curve, or the
 *         curve cannot be made (te is then unchanged). */
int ag_te_rebuild_edge(AG_SURFACE *srf, AG_TEDGE *te, double tol);
/* ag_te_rebuild_edge for an edge that holds a 3D curve.
 * @return -1 null edge; 0 without a 3D curve (nothing to do); else
 *         ag_te_rebuild_edge's result. */
int ag_te_update_side_edge(AG_SURFACE *srf, AG_TEDGE *te, double tol);
/* Every edge of the loop with a 3D curve made again on srf, all or none:
 * every edge is checked and every new curve built before any is put in.
 * @return 0 done; -1 a null argument, an edge whose twin lies on another
 *         face, or a curve that cannot be made (the loop unchanged). */
int ag_bnd_update_side_edges(AG_SURFACE *srf, AG_BOUNDARY *bnd, double tol);
/* Every loop of a loose face made again on its surface, all or none.
 * @return 0 done; -1 the face is null, belongs to a shell, has no loop or
 *         no surface, has an edge whose twin lies on another face, or a
 *         curve cannot be made (the face unchanged). */
int ag_face_update_side_edges(AG_FACE *face, double tol);

/* Whether the face's one loop is exactly its surface's domain rectangle:
 * four edges from the loop's first, directions 1, 2, 3, 4 in turn,
 * running exactly from (umin, vmin) to (umax, vmin), to (umax, vmax), to
 * (umin, vmax) and back.
 * @return 1 so; -1 so with flipnorm set; 0 otherwise and for null. */
int ag_face_is_untrimmed(AG_FACE *face);
/* Whether a face or shell closes on itself.  A face: every edge has its
 * twin on the same face (a seam) or has neither twin nor 3D curve (a
 * collapsed side).  A shell: the outer flag recomputed by ray parity
 * (ag_sh_set_outer, which stores it in the shell) is not 0.
 * @return 1 so; 0 otherwise, for other classes and for null. */
int ag_face_is_single(AG_OB *ob);

#endif
