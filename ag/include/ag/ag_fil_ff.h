/* ag_fil_ff.h: the fillet between two faces and along a creased edge: the
 * entries, their worker, the extension of a fillet face at its ends
 * against a wall plane, and the face and curve tests the trimming uses.
 * Not here: the face-pair fillet (ag_fil_seg.h) and the solid-edge
 * fillet (ag_fil_solid.h). */
#ifndef ZT_AG_FIL_FF_H
#define ZT_AG_FIL_FF_H

#include "ag/ag_fil_seg.h"

struct AG_OB;
struct AG_CURVE;
struct AG_TEDGE;

/* Frames whose unit vectors are shorter than this give no end plane. */
#define AG_FIL_END_MIN 1e-6

/* 1 when one of face's tedges has a twin in another face, else 0. */
int ag_face_has_nbr(AG_FACE *face);
/* 1 when the closed 3-D rail and its closed parameter rail (ends within
 * 1e-6 and 1e-10) make a counter-clockwise loop on face's surface that
 * holds every other loop of the face strictly inside; 0 otherwise (a
 * status of the edge pass is passed on). */
int ag_face_rail_encloses(AG_FACE *face, AG_CURVE *rail, AG_CURVE *prail, int *status);
/* 1 when a piece of crv runs along an edge of face in the edge's direction
 * (ag_face_te_on_bs), else 0. */
int ag_face_crv_on_edge(AG_FACE *face, AG_CURVE *crv, double tol);
/* The first tedge of face whose 3D curve (or its twin's) coincides with
 * the spline or curve bs within tol in the tedge's direction (its revedge
 * taken into account); null when none or bs is neither. */
AG_TEDGE *ag_face_te_on_bs(AG_FACE *face, AG_OB *bs, double tol);
/* Whether two curves (splines or curves of dimension 2 or 3, the same)
 * coincide within tol: by their middle, both ends and n inner samples of
 * curve 1 located on curve 2.  1 in the same direction, -1 in opposite
 * directions, 0 not coincident. */
int ag_crv_coincide_dir(AG_OB *c1, AG_OB *c2, int n, double tol);
/* The plane of the fillet's tangent plane at corner c of srf (0 (first u,
 * first v), 1 (last u, first v), 2 (last u, last v), 3 (first u, last
 * v)): a rectangle 10 d long past the surface's end and 6 d wide.  Null
 * for a failed evaluation or a degenerate frame. */
AG_SURFACE *ag_fil_end_plane(AG_SURFACE *srf, int corner, double d);
/* Copies of the segment's rail on face A (side 0) or B (side 1) and its
 * parameter curve, turned so that the other rail lies on the right,
 * looking along the rail from the side its surface's normal points to.
 * 1 made; 0 for a null segment, a missing curve or a rail point that does
 * not project onto its surface. */
int ag_fil_seg_rails(AG_FIL_CTX *ctx, AG_XOO_SEG *seg, int side, AG_SPLINE **rail,
                     AG_SPLINE **pcrv);

/* ------------------------------------------------------------------------
 * Worker and entries
 * ------------------------------------------------------------------------ */
struct AG_SHELL;

/* The fillet of *face_a and *face_b with radii ra and rb (positive toward
 * each face's own normal; negated here for a face with flipnorm set): the
 * shell of fillet faces, or null.  flag goes to ag_fil_face_pair; mode 1
 * fillet faces only (their rail edges get tol as tolerances), mode 2 also
 * splits both faces along their rails, replacing *face_a and *face_b by
 * the first kept piece (the pieces free of any shell) when split.
 * *code: 0 success; 1 offset of A failed; 2 offset of B failed; 3 no
 * fillet segment, or a segment folds (the report says which); 4 no
 * fillet face; 5 face A not trimmed; 6 face B not trimmed; 7 neither, or
 * a trim step failed. */
AG_SHELL *ag_fil_ff_worker(AG_FACE **face_a, AG_FACE **face_b, double ra, double rb, double tol,
                           double sine, int flag, int mode, int *code, int *status);
/* One end (0 start, 1 end) of the fillet surface between face A (rail at
 * the first v knot) and face B: where exactly one rail ends on its face's
 * boundary, the fillet of a wall plane there against the other face is
 * the extension, *ext.  0 found; 2 both rails end on a boundary (nothing
 * to extend); -7 neither does; -1 failure. */
int ag_fil_extend_end(AG_FACE *face_a, AG_FACE *face_b, AG_SURFACE *fillet, double ra,
                      double rb, double tol, double sine, int end, AG_SURFACE **ext);
/* Extends the fillet face *fillet at both ends where an extension exists
 * (tol is replaced by the kernel's distance tolerance, angle in degrees)
 * and joins them to it; *fillet is then a new face with the old one's
 * flipnorm (the old one deleted).  0. */
int ag_fil_extend_ends(AG_FACE *face_a, double ra, AG_FACE *face_b, double rb, double tol,
                       double angle, AG_FACE **fillet);

/* The fillet of two faces, each with its signed radius; the result is the
 * fillet face when there is one, else the shell of fillet faces.
 *  -1: null result address (nothing touched), a null face address or
 *      face, tol or angle (degrees) not above 0, or a |radius| not above
 *      2 tol (or not finite); *result null.
 *  -2: no fillet was made (with trimming both faces are deleted and their
 *      pointers nulled).
 *   0: success; with trimming 1 when face A was not trimmed (deleted, its
 *      pointer null), 2 when face B was not, 3 neither.
 * -99: result checking is on and the result fails ag_check (deleted).
 * With trimming the caller's faces are replaced by their trimmed pieces
 * (a ring of pieces free of any shell) or deleted: pass copies to keep
 * them.  Without trimming they are not changed; extend carries a single
 * fillet face on past the face that ends first. */
int ag_fillet_faces(AG_FACE **face_a, double ra, AG_FACE **face_b, double rb, int trim,
                    int extend, double tol, double angle, AG_OB **result);
/* The fillet of radius r along the creased edge te between its face and
 * its twin's (the side from the crease; trim is ignored, the faces are not
 * changed).  -1: null result address or bad input (te without twin, 3D
 * curve, loop or face on either side, tol or angle not above 0, r not
 * above 2 tol); -3 no fillet made; 0 success; -99 as ag_fillet_faces. */
int ag_fillet_edges(AG_TEDGE *te, double radius, int trim, int extend, double tol, double angle,
                    AG_OB **result);

#endif
