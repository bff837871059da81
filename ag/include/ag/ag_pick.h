/* ag_pick.h: geometry from a user's pick: the surface picking context
 * that casts pick lines at one surface again and again, keeping the pick
 * line and the last intersection between picks. */
#ifndef AG_AG_PICK_H
#define AG_AG_PICK_H

struct AG_OB;
struct AG_CURVE;
struct AG_SURFACE;
struct AG_XCS_HEADER;

/* The least tolerance of a picking context. */
#define AG_PICK_TOL_MIN 0.001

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
 * its tolerance and reports the hit nearest P0: its line parameter t (0 at
 * P0, 1 at P1), (u, v) and point go to the outputs that are not null.
 * mode is 0 from every caller.
 * @return 1 a hit (outputs written); 0 a miss, a null argument or a
 *         failed intersection (outputs untouched) */
int ag_pick_ctx_ray_hit(const double *P0, const double *P1, int mode, AG_PICK_CTX *ctx,
                        double *t, double *uv, double *P);
/* Frees the context and its caches; *ctx null.  Nothing for null. */
void ag_pick_ctx_free(AG_PICK_CTX **ctx);

#endif
