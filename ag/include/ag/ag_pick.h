/* ag_pick.h: geometry from a user's pick: a planar curve offset toward
 * a pick, the centre of a fillet arc between two picked curves, and the
 * surface picking context that casts pick lines at one surface again and
 * again, keeping the pick line and the last intersection between picks. */
#ifndef AG_AG_PICK_H
#define AG_AG_PICK_H

struct AG_OB;
struct AG_CURVE;
struct AG_SURFACE;
struct AG_LIST;
struct AG_XCS_HEADER;

/* Codes of ag_crv_offset_pick and ag_crvs_fillet_centre. */
#define AG_OFFPICK_NULL_OUT (-1)
#define AG_OFFPICK_NULL_OB (-2)
#define AG_OFFPICK_NOT_CURVE (-3)
#define AG_OFFPICK_NOT_PLANAR (-4)
#define AG_OFFPICK_NO_PICK (-5)
#define AG_OFFPICK_OFFSET_FAILED (-6)
#define AG_OFFPICK_FACE_FAILED (-8)
/* The fit tolerance of ag_crv_offset_pick's freeform offsets, relative to
 * the curve's size (at least the distance and 1). */
#define AG_OFFPICK_FIT_TOL 1e-12
/* The distance, relative to the same size, within which its freeform
 * offsets are fitted by pieces of the true offset (AG_OFFCRV_REC
 * fit_tol): a few rounding errors. */
#define AG_OFFPICK_PIECE_TOL 5e-16
#define AG_FILLET_CENTRE_NONE (-1)
#define AG_FILLET_CENTRE_APART (-2)

/* The planar curve ob offset toward the pick point: by d, or by the
 * pick's own distance from the curve when d is 0, to the side of the curve
 * where the pick lies (side 1 when (T x V) . N < 0, T the unit tangent at
 * the pick's foot, V the pick seen from the foot, N the plane normal).
 * plane is the record normal (3), point (3), or null for the curve's own
 * plane (a 2D curve lies in z = 0).  With project the offset is projected
 * onto the plane; the offset starts at parameter 0.  With face the result
 * is the planar face between the curve and its offset (the larger loop
 * outer), else the offset curve.  An offset that falls into several
 * curves (an inset of a dumbbell, an outset of a C closing over its
 * mouth) gives the longest of them here (ag_crv_offset_pick_all gives
 * every one), and no face.
 * @return 0 with *result;
 *   AG_OFFPICK_NULL_OUT (-1) result is null;
 *   AG_OFFPICK_NULL_OB (-2) ob or the pick is null;
 *   AG_OFFPICK_NOT_CURVE (-3) ob is not a curve;
 *   AG_OFFPICK_NOT_PLANAR (-4) no plane given and the curve is not planar
 *     (or degenerate);
 *   AG_OFFPICK_NO_PICK (-5) the pick cannot be projected onto the curve or
 *     the curve evaluated there;
 *   AG_OFFPICK_OFFSET_FAILED (-6) the offset failed;
 *   AG_OFFPICK_FACE_FAILED (-8) the face failed.
 * On failure *result is null and nothing is left allocated. */
int ag_crv_offset_pick(AG_OB *ob, const double *plane, double d, const double *pick,
                       int project, int face, AG_OB **result);
/* Every curve of the offset of ag_crv_offset_pick (no face): a new
 * AG_LIST owning them, the longest first, its cursor on the first.
 * @return 0 with *result; a code of ag_crv_offset_pick with *result null
 *   (AG_OFFPICK_OFFSET_FAILED also when the list cannot be made). */
int ag_crv_offset_pick_all(AG_OB *ob, const double *plane, double d, const double *pick,
                           int project, struct AG_LIST **result);
/* The centre of the fillet arc of radius r between the planar curves A
 * and B chosen by a pick on each: the crossing of A offset by r toward
 * the pick on B with B offset toward the pick on A whose tangent points
 * lie nearest the picks.  *sA and *sB are the parameters of the tangent
 * points on A and B.
 * @return 0 with the centre; a code of ag_crv_offset_pick;
 *   AG_FILLET_CENTRE_NONE (-1) no crossing could be evaluated on both
 *     curves;
 *   AG_FILLET_CENTRE_APART (-2) the offsets do not cross (or their
 *     intersection failed) */
int ag_crvs_fillet_centre(AG_OB *A, AG_OB *B, const double *plane, double r,
                          const double *pickA, const double *pickB, double *centre, double *sA,
                          double *sB);

/* The least tolerance of a picking context. */
#define AG_PICK_TOL_MIN 0.001
/* A hit is polished by at most so many Newton steps onto both the line
 * and the surface, until they meet within this (relative to 1 + |P1 - P0|). */
#define AG_PICK_POLISH_STEPS 8
#define AG_PICK_POLISH_TOL 1e-13

/* A picking context (heap record; it owns its two caches). */
struct AG_PICK_CTX {
  double tol;             /* the small tolerance, at least AG_PICK_TOL_MIN */
  AG_SURFACE *srf;        /* the surface picked on (not owned) */
  AG_CURVE *line;         /* the pick line, updated in place; null before
                             the first pick */
  AG_XCS_HEADER *xcsh;    /* the last pick's intersection; null before the
                             first pick */
};

/* A context for picking on ob, a surface (a face: its surface), into
 * *ctx; *ctx null for a null or other object or no memory. */
void ag_pick_ctx_new(AG_OB *ob, AG_PICK_CTX **ctx);
/* Intersects the segment from P0 to P1 with the context's surface within
 * its tolerance and reports the hit nearest P0, polished by Newton steps
 * onto both the line and the surface: its line parameter t (0 at P0, 1 at
 * P1), (u, v) and point go to the outputs that are not null.
 * mode is 0 from every caller.
 * @return 1 a hit (outputs written); 0 a miss, a null argument or a
 *         failed intersection (outputs untouched) */
int ag_pick_ctx_ray_hit(const double *P0, const double *P1, int mode, AG_PICK_CTX *ctx,
                        double *t, double *uv, double *P);
/* Frees the context and its caches; *ctx null.  Nothing for null. */
void ag_pick_ctx_free(AG_PICK_CTX **ctx);

#endif
