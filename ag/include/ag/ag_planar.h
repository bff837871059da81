/* ag_planar.h: flat patches from three or four points, planar faces
 * bounded by a curve, and the closed box shell of six planar faces joined
 * by twin edges. */
#ifndef AG_AG_PLANAR_H
#define AG_AG_PLANAR_H

#include "ag/ag_topo.h"

/* The parallelogram patch (type PLANE) with corners P0, P1, P1 + P2 - P0
 * and P2: u over [0, |P1 - P0|], v over [0, |P2 - P0|], normal along
 * (P1 - P0) x (P2 - P0), box set.  Null for a missing point or a failed
 * allocation. */
struct AG_SURFACE *ag_srf_pln_3pt(const double *P0, const double *P1, const double *P2);
/* The bilinear patch with corners P0 (0, 0), P1 (a, 0), P2 (a, b), P3
 * (0, b), a the longer of |P1 - P0| and |P2 - P3|, b the longer of
 * |P3 - P0| and |P2 - P1|: type PLNQUAD when the points are coplanar,
 * else 0; box and collapsed-side flags set.  Null for a missing point, a
 * coplanar quadrilateral that is not convex (a bow-tie) or a failed
 * allocation. */
struct AG_SURFACE *ag_srf_4pt(const double *P0, const double *P1, const double *P2,
                              const double *P3);
/* The closed box shell from corner over the signed extents (a negative
 * extent runs from corner + extent to corner): six planar faces with
 * outward normals (bottom, top, y min, y max, x max, x min), each of the
 * twelve box edges one twin pair with one 3D line (gcon 0), outer 1, boxes
 * set.  Null for a missing argument, a zero extent or a failed
 * allocation. */
AG_SHELL *ag_sh_box_pts(const double *corner, const double *extent);

/* The image of a 3-D curve in the plane through O with axes X, Y (normal
 * N): every control point P becomes (P - O) . X', (P - O) . Y' with X', Y'
 * the dual axes (weights kept); a new 2-D curve of the same pieces and
 * form, closed when an open image's ends coincide.  Null for another
 * dimension, a missing argument, axes without inverse or a failed copy. */
struct AG_CURVE *ag_crv_to_plane_uv(struct AG_CURVE *crv, const double *O, const double *X,
                                    const double *Y, const double *N);
/* A loop (outer, unowned, box set) of the closed planar 3-D curve in the
 * plane through O with axes X and Y (normal N): one edge per piece, the
 * 3-D piece copied as edge and its plane image (ag_crv_to_plane_uv) as
 * p-curve; the curve's sense is kept and the curve stays the caller's.
 * Null for a missing argument, a zero N or a failed step. */
struct AG_BOUNDARY *ag_face_planar_bnd(struct AG_CURVE *crv, const double *O, const double *N,
                                       const double *X, const double *Y);
/* A planar face bounded by the closed planar 3-D curve *crv (reversed
 * first when it winds clockwise about N) in the plane through O with unit
 * axes X and Y: one edge per piece (the 3-D piece as edge, its plane image
 * as p-curve, made monotone), on the patch that covers the image's box.
 * The face takes the curve (*crv null).  Null, the curve left with the
 * caller (reversed when it wound clockwise), for a missing argument, a zero N or a failed step. */
AG_FACE *ag_face_planar(struct AG_CURVE **crv, const double *O, const double *N,
                        const double *X, const double *Y);

#endif
