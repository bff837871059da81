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
/* The exact parameter curve on the cylinder or cone S of the conic c3
 * lying on it, in c3's parameter: per span of c3 and of S's circle a
 * rational cubic (the circle parameter a Moebius map of c3's, the
 * ruling's affine in the height).  Null (the caller fits) when S is no
 * cylinder or cone of degree-2 circles sharing knots and weights, c3's
 * spans are not rational quadratics, c3 crosses S's seam, the image
 * misses c3 by more than 1e-12 of S's size at a check point, or memory is
 * exhausted. */
AG_CURVE *ag_ffx_conic_pcrv(AG_SURFACE *S, AG_CURVE *c3);
/* The parameter curve on S of c3 lying on it, in c3's own parameter:
 * quintic pieces (C2 in t) whose image on S is c3 at the same parameter
 * within tol at every t, followed continuously in S's domain and cut
 * into separate splines where it crosses a closed direction's seam (the
 * one before ending on a domain end, the next starting on the other).
 * uv_start, when given, is a start value for the first point's inversion.
 * Null when a point of c3 cannot be inverted, c3 passes through or next
 * to a point where S's partials degenerate (a pole), the pieces would
 * exceed 4096, or memory is exhausted (*status 1). */
AG_CURVE *ag_ffx_param_pcrv(AG_SURFACE *S, AG_CURVE *c3, double tol, const double *uv_start,
                            int *status);
/* The tolerance a closed form fits the parameter curves of its exact 3D
 * curve to: the pair's tol, never looser than the distance tolerance
 * AG_XSS_TOL. */
double ag_ffx_pcrv_fit_tol(double tol);
/* The exact parameter curve on S, in c3's own parameter, of the piece c3
 * of an iso curve of S running from uv0 to uv1 (one coordinate fixed, the
 * other moving without crossing a seam): where S's iso curves and c3 are
 * rational quadratic circles (spheres, cylinders, cones, tori), within
 * one span of each the moving parameter is a Moebius map of t, and the
 * curve is one rational degree-1 spline with nodes at c3's breaks and at
 * S's knots, the ends at uv0 and uv1.  *pe_tol: 0 when the image is c3 at
 * the same parameter within rounding, else the gap met (ends given a
 * little off), with a margin.  Null when the ends do not fix one
 * coordinate, a point cannot be inverted, the map is not monotone, or the
 * tolerance reported exceeds AG_FFX_EXACT_SLACK tol (*status 1 when memory
 * is exhausted). */
AG_CURVE *ag_ffx_iso_line_pcrv(AG_SURFACE *S, AG_CURVE *c3, const double *uv0, const double *uv1,
                               double tol, double *pe_tol, int *status);
/* The ends uv0 and uv1 of the iso line of S carrying c3 (coordinate k
 * moving, 1 - k fixed), given by crossings that name their points within
 * the distance tolerance only, taken onto c3's ends to rounding: the fixed
 * coordinate by Newton steps on S from uv0 toward c3's start (uv1's too
 * when it names the same line), then each end's moving coordinate by
 * Newton steps along the line toward its end of c3.  A value on an end of
 * S's domain (a seam's side, the edge of the surface) stays as given, and
 * so does one whose steps run farther than 1e-6 of the domain. */
void ag_ffx_iso_ends(AG_SURFACE *S, AG_CURVE *c3, int k, double *uv0, double *uv1);
/* The foot of P on the iso line of S through uv (coordinate k moving, the
 * other held), by Newton steps along the line from uv[k]: 1 with uv[k]
 * set; 0 (uv untouched) when an evaluation fails, the line's partial
 * vanishes, or the steps run farther than 1e-6 of the domain. */
int ag_ffx_iso_foot(AG_SURFACE *S, const double *P, int k, double *uv);
/* The largest distance between the image of pc on S and c3 at the same
 * parameter, at the ends, middles and eighths of pc's spans; -1 when an
 * evaluation fails. */
double ag_ffx_pcrv_gap(AG_SURFACE *S, AG_CURVE *pc, AG_CURVE *c3);
/* The tolerance a parameter curve with that gap reports: 0 for a gap
 * within rounding (1e-12 of c3's size), else twice the gap. */
double ag_ffx_gap_tol(double gap, AG_CURVE *c3);
/* An exact construction whose ends come from the crossings is kept while
 * the tolerance it reports stays within this many times the pair's (the
 * fits made from such curves take up to ten times). */
#define AG_FFX_EXACT_SLACK 10.0
/* 1 when P inverts onto the face's surface within tol and the foot lies
 * inside the face (class 2 or 3 of the point classification, flag
 * clear); *status set by a failed inversion, or by a classification that
 * could not evaluate (the error hook, AG_ERR_FACE_PT_CLASS,
 * AG_FACE_PT_CLASS_ERR_EVAL). */
int ag_ffx_pt_in_face(AG_FACE *f, const double *P, double tol, int *status);

#endif
