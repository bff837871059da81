/* ag_fil_seg.h: the rolling-ball fillet of two faces: the fillet context a
 * caller fills (both surfaces, their offsets by the signed radii, the
 * tolerances and the resulting ring of segments), the fillet segment
 * record (spine, rails, parameter curves and fillet surface of one piece
 * of the offsets' intersection), its builder and frees, and the face-pair
 * fillet with the trimming of segments to both faces and the snapping of
 * rail ends.  Not here: the tracing and fitting of the segments (the
 * surface/surface fillet) and the solid-edge fillet. */
#ifndef ZT_AG_FIL_SEG_H
#define ZT_AG_FIL_SEG_H

struct AG_SURFACE;
struct AG_SPLINE;
struct AG_FACE;
struct AG_FIL_PT;
struct AG_XOO_SEG;

/* The fillet context, built by the caller on its stack.  The surfaces are
 * the faces' own (borrowed); the offsets are the caller's (ag_off_srf of
 * each surface by its face's signed radius); segs is null on entry and
 * holds the result, freed by the caller with ag_db_xoo_segs. */
struct AG_FIL_CTX {
  AG_SURFACE *srf_a;
  AG_SURFACE *srf_b;
  AG_SURFACE *off_a;
  AG_SURFACE *off_b;
  double xtol; /* intersection tolerance; raised to AG_FIL_XTOL_MIN when used */
  double ftol; /* fit tolerance */
  AG_XOO_SEG *segs;
  int spare;
};

/* The intersection tolerance callers store, and its floor. */
#define AG_FIL_XTOL_MIN 1e-6
/* Parameters closer than this are one parameter along a segment. */
#define AG_FIL_PAR_TOL 1e-10

/* The first two words of every spine point node (the fillet tracer's
 * AG_FIL_PT begins so): the chain is walked and freed through them. */
struct AG_FIL_PT_LINK {
  AG_FIL_PT_LINK *next;
  AG_FIL_PT_LINK *prev;
};

/* One fillet segment, a node of a circular doubly linked ring.  Fields
 * spine .. srf are owned by the segment until a caller detaches them (sets
 * the field to null).  Spine and rails are 3-D splines sharing one
 * parameter; the parameter curves are 2-D splines in surface A's and B's
 * (u, v) over that parameter; the fillet surface runs along the segment in
 * u with that parameter and across in v, three control points per u
 * column (a rational quadratic arc), from rail A to rail B (flag 1) or
 * from rail B to rail A (flag 0). */
struct AG_XOO_SEG {
  AG_XOO_SEG *next;
  AG_XOO_SEG *prev;
  AG_FIL_PT *pt0; /* first node of the spine point chain, or null */
  AG_FIL_PT *pt1; /* last node of that chain */
  int words[4];   /* carried from the intersection segment, unchanged */
  void *aux;      /* null */
  int aux_word;   /* 0 */
  AG_SPLINE *spine;
  AG_SPLINE *rail_a;
  AG_SPLINE *rail_b;
  AG_SPLINE *pcrv_a;
  AG_SPLINE *pcrv_b;
  AG_SURFACE *srf;
};

/* A new segment linked before ring (at the end of the ring; a ring of one
 * when ring is null) holding the arguments; words may be null (zeros);
 * aux, aux_word and srf cleared.  Null when memory runs out (nothing is
 * linked and the arguments stay the caller's). */
AG_XOO_SEG *ag_bld_xoo_seg(AG_XOO_SEG *ring, AG_FIL_PT *pt0, AG_FIL_PT *pt1, const int *words,
                           AG_SPLINE *spine, AG_SPLINE *rail_a, AG_SPLINE *rail_b,
                           AG_SPLINE *pcrv_a, AG_SPLINE *pcrv_b);
/* Unlinks *seg from its neighbours, frees its point chain node by node,
 * deletes its five splines and its surface, frees it and nulls *seg. */
void ag_db_xoo_seg(AG_XOO_SEG **seg);
/* Deletes the whole ring from *first and nulls it; null accepted. */
void ag_db_xoo_segs(AG_XOO_SEG **first);
/* The number of segments in the ring (0 for null). */
int ag_xoo_seg_count(const AG_XOO_SEG *ring);

/* Cuts every segment of ctx's ring to the parts whose rails lie inside
 * both faces (ag_fil_trim_seg); -1 when the ring is empty, else 0. */
int ag_fil_trim_segs(AG_FACE *face_a, AG_FACE *face_b, AG_FIL_CTX *ctx, int flag, int *status);
/* Cuts *seg at the crossings of rail A with face A's boundaries and of rail
 * B with face B's, keeps the intervals whose middle lies inside both faces
 * (not on a boundary), and puts the kept pieces (snapped) in its place in
 * the ring, in parameter order (ctx->segs follows when it pointed at it).
 *   0: kept whole (no crossing and inside);
 *   n > 0: replaced by n pieces;
 *  -1: deleted (outside, or no piece could be made); *seg is then null.
 * *seg points at the last piece afterwards. */
int ag_fil_trim_seg(AG_FACE *face_a, AG_FACE *face_b, AG_FIL_CTX *ctx, AG_XOO_SEG **seg,
                    int flag, int *status);
/* Snaps the rail ends of seg onto the surfaces (start of A, start of B,
 * end of A, end of B), then the fillet surface's first and last columns
 * onto the snapped rail ends with their middle points in the bisecting
 * plane, and recomputes the boxes.  0 when all four ends were snapped; 1
 * when it stopped early (an end that does not project onto its surface or
 * lies farther than ftol from it, or a failed normal): the earlier changes
 * stay. */
int ag_fil_snap_seg(double ftol, AG_FACE *face_a, AG_FACE *face_b, AG_XOO_SEG *seg, int flag);
/* The straight replacement of every segment of a planar pair: the fillet
 * surface becomes the ruled surface between its end cross-sections, the
 * spine and rails straight lines over the surface's u range, and the
 * parameter curves straight lines (type 1 plane) or the line of the
 * plane's parametrisation (type 21).  0; 1 when a replacement could not be
 * built (that field keeps the fitted curve). */
int ag_fil_planar_segs(AG_FACE *face_a, AG_FACE *face_b, AG_FIL_CTX *ctx);

/* The constant-radius fillet of face A and face B through ctx (surfaces
 * and offsets filled by the caller): the offsets' intersection traced into
 * segments, fitted (sine: of the angular tolerance), finished (flag 1:
 * cross-sections from A's rail to B's; flag 0 the reverse), made exact for
 * two planes, and trimmed to both faces; the result is ctx->segs.
 *   0: at least one segment;
 *  -1: none (no status), or an error of the intersection or the fit
 *      (*status set; the segments made so far stay in ctx->segs). */
int ag_fil_face_pair(AG_FACE *face_a, AG_FACE *face_b, AG_FIL_CTX *ctx, int flag, double sine,
                     int *status);

#endif
