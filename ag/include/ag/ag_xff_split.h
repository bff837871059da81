/* ag_xff_split.h: faces split along rings of intersection segments
 * (AG_TEDL nodes, ag_xres.h): ring utilities, the reversal of two
 * matching rings, crease cuts of an intersection curve with its p-curve,
 * the parameter-plane sector test, and the split of a face along a ring
 * with the snapping of the segments' ends and the boundary splits they
 * need. */
#ifndef AG_AG_XFF_SPLIT_H
#define AG_AG_XFF_SPLIT_H

#include "ag/ag_topo.h"
#include "ag/ag_xres.h"

/* The cosine of the largest turn (5 degrees) between the tangents on the
 * two sides of a knot of an intersection curve that is not a crease. */
#define AG_XFF_CREASE_DEG 5.0
/* Directions this close in angle (0.01 degree, radians) are one
 * direction to the parameter-plane sector test. */
#define AG_XFF_SECTOR_ANG_TOL 0.00017453292519943296

/* Unlinks one node from its ring (*node's successor becomes the head
 * when given) and frees it with its edge; *node null. */
void ag_db_tedl(AG_TEDL **node);
/* Appends the ring nodes at the end of the ring *ring (an empty ring
 * takes it as it is). */
void ag_tedl_ring_append(AG_TEDL **ring, AG_TEDL *nodes);

/* Reverses every segment of two matching rings (node k of A pairs with
 * node k of B): the 3D curve (A's edge, else B's) and both p-curves run
 * the other way on their own domains, and each pair's vertex ids and
 * tangency codes exchange ends.  Nothing for a null ring. */
void ag_xff_flip_segs(AG_TEDL *ringA, AG_TEDL *ringB);

/* The first interior knot of the 3D curve (of the p-curve on srf when
 * crv is null) where the unit tangents from the two sides turn by more
 * than 5 degrees (an evaluation that fails counts as a crease), the
 * pieces taken from first to last with each junction examined once: 1
 * with *t; 0 none. */
int ag_crv_crease_knot(AG_CURVE *crv, AG_CURVE *pcrv, AG_SURFACE *srf, double *t);
/* Cuts a 3D curve and its p-curve on srf at the 3D parameter t (the
 * p-curve where the surface point of crv(t) inverts onto it): *crv0 and
 * *pcrv0 the parts before, crv and pcrv keeping the parts after (either
 * curve may be null).  1 done; 0 when a parameter is not strictly inside
 * or the inversion fails (nothing changed), or when only the p-curve's
 * cut failed for memory (*crv0 then holds the 3D part before). */
int ag_crv_pair_split(AG_CURVE *crv, AG_CURVE *pcrv, AG_SURFACE *srf, double t,
                      AG_CURVE **crv0, AG_CURVE **pcrv0);

/* Cuts the 3D curve crv and its p-curve pcrv on the face's surface
 * (either may be null; both are consumed and nulled) at every crease,
 * first part first, and clips each crease-free piece to the face
 * (ag_x_crv_face with eps and keep), appending its nodes to *ring.  A
 * p-curve of three or more coordinates is first cut down to (u, v).
 * 1 done; 0 a cut or a clip failed (the work stopped there; the nodes
 * made so far stay on *ring). */
int ag_xff_crv_crease_split(AG_FACE *face, AG_CURVE **crv, AG_CURVE **pcrv, double eps, int keep,
                            AG_TEDL **ring);
/* Splits the face along the 3D curve crv and its p-curve pcrv on the
 * face's surface (either may be null; neither is changed): a curve of
 * form -1 is taken spline by spline (paired with the other curve's
 * spline of the same place), else the two curves whole; each pair is cut
 * at its creases and clipped to the face, and ag_face_split_segs splits
 * the face along the segments with tolerance eps and the option.
 * @return ag_face_split_segs' result (the new faces, -1 or -2);
 * @return -1 both curves null, piecewise curves with different piece
 *         counts, or no segment found (*nfaces and *cuts 0). */
int ag_xff_split_faces(AG_FACE *face, AG_CURVE *crv, AG_CURVE *pcrv, int option, double eps,
                       int keep, int *nfaces, int *cuts, int *status);
/* ag_xff_split_faces with option 1. */
int ag_xff_split_faces_flag1(AG_FACE *face, AG_CURVE *crv, AG_CURVE *pcrv, double eps, int keep,
                             int *nfaces, int *cuts, int *status);

/* The parameter-plane sector test: 1 when the chain edge c, leaving the
 * vertex at te's end (c's start for end 0, its end for end 1), runs
 * between te arriving and te's successor leaving in the parameter plane
 * (a direction along te or the successor within 0.01 degree is first
 * turned onto the inside reference); 1 also at the tip of a slit; 0
 * otherwise or when the test cannot decide. */
int ag_te_sector_ok2(AG_TEDGE *te, AG_TEDGE *c, int end);
/* The boundary edge of the face whose p-curve ends within 1e-6 of the
 * start (end 0) or end (end 1) of c's p-curve: none null, one that edge,
 * several the first the sector test accepts (sector 1) or the first one
 * (sector 0). */
AG_TEDGE *ag_face_te_ending_at2(AG_FACE *face, AG_TEDGE *c, int end, int sector);

/* Exchanges the surfaces, loop rings (owners reset) and boxes of two
 * faces. */
void ag_face_swap_contents(AG_FACE *A, AG_FACE *B);
/* The cut pairs (twin edges both with gcon -2, each pair once) of the face
 * and the n faces after it. */
int ag_face_cut_pairs(AG_FACE *face, int n);

/* Splits the face along the ring of segments (each node's edge owning or
 * sharing a 3D curve, with its p-curve on the face's surface; its end
 * blocks naming the boundary edges its ends lie on, with the p-curve and
 * 3D parameters there).  The segments' ends are snapped onto boundary
 * vertices and onto each other within tol, the boundary edges under
 * them split, and each segment inserted into the face it lies in as a
 * cut (a new face after the face), an island, a bridge or a slit; option
 * 1 cuts new surfaces down to their first loop's box.  *nfaces the new
 * faces, *cuts the cut pairs left.  Returns *nfaces; -1 when nfaces and
 * cuts are both 0 or a boundary split failed; -2 with the status word
 * set when a chain's p-curve could not be made monotone. */
int ag_face_split_segs(AG_FACE *face, double tol, AG_TEDL *ring, int option, int *nfaces,
                       int *cuts, int *status);

#endif
