/* ag_planar.h: flat patches from three or four points and the closed box
 * shell of six planar faces joined by twin edges. */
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

#endif
