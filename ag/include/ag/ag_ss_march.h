/* ag_ss_march.h: which way two surfaces touching at a point part along a
 * direction, from their second-order terms there, on either side of a
 * knot line through the point. */
#ifndef AG_AG_SS_MARCH_H
#define AG_AG_SS_MARCH_H

struct AG_SURFACE;

/* Below this magnitude the second-order separation counts as none. */
#define AG_SS_MARCH_TOL 1e-6

/* Two surfaces meeting at uvA on A and uvB on B with parallel normals,
 * compared along the unit 3D direction dir (lying in the common tangent
 * plane).  Each surface's term is its normal curvature along dir,
 * k = n . S'' / |S'|^2 with (du, dv) the parameter direction of dir, taken
 * against the face normal (the surface normal negated when its flip flag
 * is set).  tan is the tangency code of the two face normals (+1 the same
 * orientation, -1 opposite; any other value is read as +1), and the
 * separation is
 *     sep = kA - tan * kB,
 * the second-order gap of A over B measured along A's face normal: the
 * difference of the terms for equal orientations, their sum for opposite.
 * *m1 = +2 when sep <= 0 and -2 when sep > 0, or +3 / -3 when |sep| is
 * below AG_SS_MARCH_TOL.  The terms of *m1 are taken from the side of the
 * knot lines into which dir points; where uvA or uvB lies on a knot line
 * *m2 is the same answer from the terms on the other side, elsewhere
 * *m2 = *m1.
 * @return 0 (also *status 0); 1 surface A or 2 surface B cannot be
 *         evaluated there, or dir has no parameter direction on it (also
 *         in *status; *m1 = *m2 = 0). */
int ag_ss_march_step(const double *dir, int tan, int flipA, const double *uvA,
                     AG_SURFACE *srfA, int flipB, const double *uvB, AG_SURFACE *srfB,
                     int *m1, int *m2, int *status);

#endif
