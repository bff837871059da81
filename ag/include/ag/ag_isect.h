/* ag_isect.h: the workers behind the object/object intersection entry
 * (ag_isect_obs), one per pair of object kinds, and the small services
 * they share: growing a point array, dropping repeated points and taking
 * the surface out of a surface-like object.
 *
 * Every point-and-curve worker takes (first object, second object,
 * &count, &points, &curves).  It answers -1 when an output address is
 * null (nothing touched), then clears the outputs, then -2 when an input
 * is null.  On success the caller owns the points (count x 3 doubles from
 * ag_mem_alloc, freed with ag_mem_free; null when there are none) and the
 * curves: null, one curve object, or an AG_LIST owning two or more with
 * the members that meet end to end joined (ag_join_list).  A worker never
 * changes its inputs and deletes every copy and engine record it made.
 * What it stored before a failure stays in the outputs. */
#ifndef AG_AG_ISECT_H
#define AG_AG_ISECT_H

struct AG_OB;
struct AG_SURFACE;

/* Curve-like (spline, curve, tedge, loop) A against curve-like B within
 * twice the small tolerance: isolated meeting points (a point closer than
 * the small tolerance to the point stored just before it is stored once),
 * the start and end of every stretch where the curves run together, and
 * those stretches cut from A as curves (a stretch running to the last
 * meeting point gives its start and no curve).
 * 0; -1; -2; -3 A is no curve; -4 B is no curve; -5 the engine failed or
 * the curves do not meet. */
int ag_isect_crv_crv(AG_OB *A, AG_OB *B, int *npts, double **pts, AG_OB **crvs);
/* A curve-like object against a face: every crossing of the curve with
 * the face (distance tolerance) and the pieces of the curve lying in the
 * face from a crossing to the next (the last pairs with the first).
 * 0; -1; -2; -3 crv is no curve; -4 F is no face; -5 the engine failed or
 * there is no crossing. */
int ag_isect_crv_face(AG_OB *crv, AG_OB *F, int *npts, double **pts, AG_OB **crvs);
/* A curve-like object against a surface (or the surface of a
 * surface-like object) within twice the small tolerance: every meeting
 * point and the pieces of the curve running within the surface after a
 * point to the next point (the last pairs with the first).
 * 0; -1; -2; -3 crv is no curve; -4 S gives no surface; -5 the engine
 * failed or there is no meeting point. */
int ag_isect_crv_srf(AG_OB *crv, AG_OB *S, int *npts, double **pts, AG_OB **crvs);
/* A curve-like object against every face of a shell-like object
 * (ag_isect_crv_face; faces that fail give nothing): points gathered in
 * face order with repeats dropped (ag_isect_uniq_pts), curves together.
 * 0; -1; -2; -3 S is no shell; -4 neither a point nor a curve. */
int ag_isect_crv_shell(AG_OB *crv, AG_OB *S, int *npts, double **pts, AG_OB **crvs);

/* The list workers run one call per member of the list (an AG_LIST's
 * members from its cursor on, an AG_CRVS_LIST's by index) and gather, in
 * member order, the points and the curves of every member whose call
 * answered 0 with at least one point:
 *   crv_list (crv, L):   ag_isect_obs (crv, m)  or ag_isect_crv_crv (crv, m)
 *   list_list (L1, L2):  over L1: ag_isect_obs (m, L2) or ag_isect_crv_list (m, L2)
 *   list_shell (S, L):   ag_isect_obs (S, m)    or ag_isect_crv_shell (m, S)
 *   list_face (F, L):    ag_isect_obs (F, m)    or ag_isect_crv_face (m, F)
 *   list_srf (S, L):     ag_isect_obs (S, m)    or ag_isect_crv_srf (m, S)
 * (AG_LIST member, AG_CRVS_LIST member).
 * 0 when any member contributed a point or a curve; -1; -2; -3 the list is
 * neither an AG_LIST nor an AG_CRVS_LIST; otherwise the last member's
 * code, or -6 when the list has no member or its last call answered 0. */
int ag_isect_crv_list(AG_OB *crv, AG_OB *L, int *npts, double **pts, AG_OB **crvs);
int ag_isect_list_list(AG_OB *L1, AG_OB *L2, int *npts, double **pts, AG_OB **crvs);
int ag_isect_list_shell(AG_OB *S, AG_OB *L, int *npts, double **pts, AG_OB **crvs);
int ag_isect_list_face(AG_OB *F, AG_OB *L, int *npts, double **pts, AG_OB **crvs);
int ag_isect_list_srf(AG_OB *S, AG_OB *L, int *npts, double **pts, AG_OB **crvs);

/* The surfaces of two surface-like objects (ag_ob_to_srf) intersected
 * within twice the small tolerance: copies of the crossing curves, then of
 * the overlap curves, and the isolated points in the engine's order.
 * 0; -1; -2; -3 A, -4 B gives no surface; -5 the engine failed; -6
 * neither a curve nor a point. */
int ag_isect_srf_srf(AG_OB *A, AG_OB *B, int *npts, double **pts, AG_OB **crvs);

/* The curves-only workers take (A, B, &curves), with the output rule of
 * the others.  Two surface-like objects made faces (ag_ob_to_face) and
 * intersected within the distance tolerance (ag_x_face_face): copies of
 * the 3D curves of the new tedges on A's side.
 * 0; -1 null curves address; -2; -3 A, -4 B is no face; -5 the engine
 * failed or made no new tedge on A; -6 no curve. */
int ag_isect_srf_face(AG_OB *A, AG_OB *B, AG_OB **crvs);
/* Two shell-like objects (surfaces, faces, shells; ag_ob_to_sh) cut into
 * each other within the distance tolerance (ag_sh_sh_segs): copies of the
 * 3D curves of the new tedges of every chain on A's faces.
 * 0; -1; -2; -3 A, -4 B is no shell; -5 the boxes lie more than the
 * distance tolerance apart; -10 the chains failed, were not made
 * (tedges crossing faces but no segment) or left a side without any;
 * -11 no curve. */
int ag_isect_shell(AG_OB *A, AG_OB *B, AG_OB **crvs);

/* Replaces the n points *pts by one new array of n + m points: the old
 * ones first, then the m points of *newpts; both old arrays are freed and
 * *newpts cleared.  0; -1 for a null address, a negative count or a
 * failed allocation (nothing changed: both arrays stay the caller's). */
int ag_isect_alloc(int n, double **pts, int m, double **newpts);
/* Drops every point that has a later point within the small tolerance of
 * it (all three coordinates), so that of a run of equal points the last
 * stays; the order is kept.  The points go into a new array with room for
 * the old count, the old one is freed and *count updated.
 * 0; -1 a null address; -2 fewer than two points (nothing changed); -3 the
 * new array could not be allocated (nothing changed). */
int ag_isect_uniq_pts(int *count, double **pts);
/* A new surface out of an object into *srf (cleared first): a copy of a
 * surface; a copy of a face's surface, transposed when the face's normal
 * is flipped (so that the copy's normal is the face's); for a list,
 * surface list, shell, part or assembly the surface of its first member.
 * The copy's box is computed.  With result checking on a copy that fails
 * its check is deleted (-99) unless the check only found it is not
 * tangent-continuous (1, copy kept).
 * 0; 1; -1 null result address; -2 null object; -3 no surface; -99. */
int ag_ob_to_srf(AG_OB *ob, AG_SURFACE **srf);

/* The check message of a surface that is not tangent-continuous. */
#define AG_CHECK_SRF_NOT_G1 55

#endif
