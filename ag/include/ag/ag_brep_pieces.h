/* ag_brep_pieces.h: planar B-rep pieces built straight from corner points
 * (a triangular face, the band of quadrilateral faces between two
 * polygons, the wedge of a triangular prism), the domain sides along which
 * two surfaces meet, and the removal of one boundary loop from a face. */
#ifndef AG_AG_BREP_PIECES_H
#define AG_AG_BREP_PIECES_H

#include "ag/ag_topo.h"

/* Samples taken along each side by ag_srfs_common_side. */
#define AG_COMMON_SIDE_SAMPLES 9
/* Work arrays of ag_sh_polyhedron up to this many corners live on the
 * stack. */
#define AG_POLYHEDRON_STACK 16

/* The loop of three trimmed edges of a triangle on a bilinear surface:
 * parameter lines (umin, vmin) to (umax, vmin), to (umax, vmax), back to
 * (umin, vmin); no 3D edges, no twins.  Null for a null surface, a missing
 * domain or no memory. */
AG_BOUNDARY *ag_face_bnd_lines(AG_SURFACE *srf);
/* The planar face of the triangle p0 p1 p2: the parallelogram patch of
 * p0, p1, p2 and p2 - p1 + p0 trimmed by ag_face_bnd_lines, its edges the
 * 3D lines p0-p1, p1-p2, p2-p0 over their parameter curves' ranges.  Null
 * for a missing point, two points within the distance tolerance, collinear
 * points (no patch) or no memory. */
AG_FACE *ag_face_tri(const double *p0, const double *p1, const double *p2);
/* The band of n quadrilateral faces between the polygons bottom[0..n-1]
 * and top[0..n-1] (face i through bottom i, bottom i+1, top i+1, top i,
 * every face with the largest v range of them all), each face's u = umax
 * edge the twin of the next face's u = umin edge (which is reversed and
 * keeps no 3D curve); an open shell (outer 0) with its box.  Null for n
 * below 3, null arrays, a quadrilateral with no patch, or no memory. */
AG_SHELL *ag_sh_polyhedron(int n, const double *const *bottom, const double *const *top);
/* The closed shell of the wedge with bottom triangle p0 p1 p2 and top
 * triangle p3 p4 p5 (p3 above p0 and so on): the three-face band and two
 * triangular caps (bottom flipped) twinned to it; outer 1.  Null for a
 * missing point, a band or cap that cannot be made, or no memory. */
AG_SHELL *ag_sh_wedge(const double *p0, const double *p1, const double *p2, const double *p3,
                      const double *p4, const double *p5);
/* n points along side 1 (v = vmin), 2 (u = umax), 3 (v = vmax) or 4 (u =
 * umin) of the surface's domain in increasing parameter, the last at
 * exactly the domain end, into P (3 n doubles).  Nothing for a null
 * surface or output, another side or n below 2. */
void ag_srf_side_samples(AG_SURFACE *srf, int side, int n, double *P);
/* The first pair of sides (a of A, b of B, in the order a = 1..4, b =
 * 1..4) whose AG_COMMON_SIDE_SAMPLES samples coincide within tol: *dir 1
 * when they run the same way, -1 when opposite.
 * @return 1 found; 0 none; -1 tol not above 0 or a null argument */
int ag_srfs_common_side(AG_SURFACE *A, AG_SURFACE *B, double tol, int *side_a, int *side_b,
                        int *dir);

/* Codes of ag_face_remove_boundary. */
#define AG_RMBND_NULL (-1)
#define AG_RMBND_NO_FACE (-2)
#define AG_RMBND_OUTER_NOT_FIRST (-3)
#define AG_RMBND_INNER_FIRST (-4)
#define AG_RMBND_NO_TEDGES (-5)
#define AG_RMBND_TWIN_LOOSE (-6)
#define AG_RMBND_SHARED (-7)
#define AG_RMBND_DOMAIN_FAILED (-8)
#define AG_RMBND_LONE_INNER (-12)

/* Removes the loop from its face: a hole is unlinked (the face is filled
 * there); the outer loop is replaced by the loop of the surface's whole
 * domain.  The loop is unlinked (ring links to itself, owner null) and
 * belongs to the caller afterwards.  Every refusal comes before anything
 * changes.
 * @return 0 removed;
 *   AG_RMBND_NULL (-1) a null boundary;
 *   AG_RMBND_NO_FACE (-2) a boundary without face;
 *   AG_RMBND_OUTER_NOT_FIRST (-3) an outer loop (btype 0) that is not the
 *     face's first;
 *   AG_RMBND_INNER_FIRST (-4) an inner loop that is the face's first;
 *   AG_RMBND_NO_TEDGES (-5) a loop without edges;
 *   AG_RMBND_TWIN_LOOSE (-6) an edge whose twin has no loop;
 *   AG_RMBND_SHARED (-7) an edge twinned with an edge of another loop;
 *   AG_RMBND_DOMAIN_FAILED (-8) the replacement outer loop could not be
 *     built;
 *   AG_RMBND_LONE_INNER (-12) an inner loop alone in the face's ring */
int ag_face_remove_boundary(AG_BOUNDARY *bnd);

#endif
