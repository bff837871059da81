/* ag_ffx_int.h: what the face-pair sources share inside the kernel: the
 * emission of one piece as twin new edges on both rings.  Internal to
 * the kernel (and, privately, its tests). */
#ifndef AG_FFX_INT_H
#define AG_FFX_INT_H

#include "ag/ag.h"

/* Twin edges of one piece appended at the end of both rings: A's edge
 * owns the 3D curve c3 and its parameter curve pcA (e_tol and pe_tol
 * tolA), B's edge only pcB (tolB).  The curves are taken over in every
 * case: on failure they are deleted and the rings are as they were.
 * @return 1 built; 0 memory is exhausted. */
int ag_ffx_emit_pair(AG_CURVE *c3, AG_CURVE *pcA, double tolA, AG_CURVE *pcB, double tolB,
                     int gcon, int v0, int v1, int tan0, int tan1, int lhsA, int rhsA, int lhsB,
                     int rhsB, AG_TEDL **ringA, AG_TEDL **ringB);

/* One piece of a circle walk: from crossing s counter-clockwise about Z
 * over ang radians to crossing e. */
typedef void (*AG_FFX_ARC_FN)(void *ctx, const AG_FFSEG *s, const AG_FFSEG *e, const double *Z,
                              double ang);
/* Z: the plane normal n turned so that the angle about Z grows along the
 * crossing's direction. */
void ag_ffx_orient_z(const AG_FFSEG *r, const double *K, const double *n, double *Z);
/* The walk from one beginning crossing r about the circle centre K: when
 * r lies on the circle and has a partner, fn makes the piece.
 * @return 1 to go on; 0 to stop (r at the centre, or *status set). */
int ag_ffx_arc_walk_one(const AG_FFXD_NODE *node, const AG_FFSEG *r, const double *K,
                        const double *Z, double atol, AG_FFX_ARC_FN fn, void *ctx, int *status);
/* The walk over every beginning crossing of the node in ring order, each
 * crossing read counter-clockwise about Z (one running against Z is the
 * same crossing taken the other way, but at a tangent point); crossings
 * recorded twice start one piece. */
void ag_ffx_arc_walk(const AG_FFXD_NODE *node, const double *K, const double *Z, double atol,
                     AG_FFX_ARC_FN fn, void *ctx, int *status);
/* The exact planar mapping of every piece of c3 onto a plane of type 1:
 * a new 2D curve, null when it cannot be made (*status set on a kernel
 * error or exhausted memory). */
AG_CURVE *ag_ffx_plane_pcrv(AG_SURFACE *pln, AG_CURVE *c3, int *status);
/* The straight (u, v) line on face A (side 0) or B from the crossing s's
 * parameters to e's over the curve's domain; null when memory is
 * exhausted. */
AG_CURVE *ag_ffx_line_pcrv(const AG_FFSEG *s, const AG_FFSEG *e, int side, AG_CURVE *c3);
/* The exact parameter curve on the cylinder or cone S of the conic c3
 * lying on it, in c3's parameter: per span of c3 and of S's circle a
 * rational cubic (the circle parameter a Moebius map of c3's, the
 * ruling's affine in the height).  Null (the caller fits) when S is no
 * cylinder or cone of degree-2 circles sharing knots and weights, c3's
 * spans are not rational quadratics, c3 crosses S's seam, the image
 * misses c3 by more than 1e-12 of S's size at a check point, or memory is
 * exhausted. */
AG_CURVE *ag_ffx_conic_pcrv(AG_SURFACE *S, AG_CURVE *c3);
/* 1 when P inverts onto the face's surface within tol and the foot lies
 * inside the face (class 2 or 3 of the point classification, flag
 * clear); *status set by a failed inversion. */
int ag_ffx_pt_in_face(AG_FACE *f, const double *P, double tol, int *status);

#endif
