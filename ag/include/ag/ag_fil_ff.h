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

#endif
