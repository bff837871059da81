/* ag_level_crvs.h: plane sections, silhouettes (horizons) and reflection
 * curves of surfaces, faces and whole containers, through the zero sets of
 * their level functions (ag_zero.h), and the edges of an object that lie
 * in a plane. */
#ifndef AG_AG_LEVEL_CRVS_H
#define AG_AG_LEVEL_CRVS_H

#include "ag/ag_zero.h"

struct AG_OB;
struct AG_LIST;
struct AG_CURVE;

/* The result of a cancelled walk. */
#define AG_LEVEL_CANCELLED (-32102)

/* The level curves of fn on ob into *list (a new AG_LIST owning its
 * curves when *list is null, else appended to), traced within tol.
 * -1 for a null object or a null handle; -1 for another class, a list
 * that holds itself or nesting deeper than AG_STREAM_MAX_DEPTH; else the
 * walk's result: for a surface the tracer's status (0 traced), for a face
 * ag_level_crvs_face's, for a list, shell, part or assembly the number of members whose
 * result was not 0, or AG_LEVEL_CANCELLED when a member was cancelled.
 * Curves already moved into the list stay. */
int ag_ob_level_crvs(AG_OB *ob, AG_ZERO_FN fn, void *data, double tol, AG_LIST **list);
/* The walk itself on an existing list (null list: -1). */
int ag_ob_level_crvs_rec(AG_OB *ob, AG_ZERO_FN fn, void *data, double tol, AG_LIST *list);

/* Routine id of the face tracer's shoulder search (a search direction that
 * cannot be normalised), error 1, category 904, severity 2. */
#define AG_ERR_BLD_OFF 4812

struct AG_XSS_HEADER;
struct AG_TEDL;
struct AG_FACE;
/* The zero set of fn on h->srfB as curve pairs: one cseg per traced
 * stretch with its 3-D curve and its (u, v) curve (pcrvA), pieces checked
 * against further zero-set points and halved when refine is set (at most
 * 16 levels).  h's rings are emptied first; a rational homogeneous copy
 * of the surface stands in for it during the run and the caller's
 * surface is back in h on every return.  A set *status (the error hook:
 * the resolution's AG_ERR_ZERO_RSLV, or AG_ERR_BLD_OFF; -1 a shoulder
 * tangent that cannot be normalised) ends the run, the csegs made so far
 * kept.  Nothing for a null header, surface or function. */
void ag_bld_off(AG_XSS_HEADER *h, AG_ZERO_FN fn, void *data, int refine, int *status);
/* The fitter ag_bld_off hands the zero-set run (an AG_ZERO_FITTER): one
 * cseg per traced stretch of h's psegs, each piece running from a root of
 * negative mark to the next root when that one's mark is 1 or more (any
 * other pair starts no piece).  The number of csegs made. */
int ag_bld_off_csegs(AG_XSS_HEADER *h, int refine, int *status);
/* The level curves of fn on the face, traced on its surface within tol / 4
 * (ag_bld_off) and clipped to the face (ag_x_crv_face), reversed on a
 * flipped face, appended to *out as a ring of trimmed-edge records.  The
 * stretches of a curve lying within tol along the face's loops, which the
 * clipping leaves out, are kept: along a seam of the face (an edge whose
 * twin bounds the same face) once, although the tracer gives them on both
 * sides of the seam; along any other edge as well.  Plane sections keep
 * none of them: they take those edges as in-plane edges.  A stretch along
 * an edge shared with another face (a twin on it) is left out when the
 * curves already in *out hold it (within 2 tol), as they do when the other
 * face came first and its level function vanishes there too; the walks
 * below test the list they fill the same way, so a shell walked whole or
 * its faces given one by one into one list give it once, and a face given
 * alone keeps it.  Stretches shorter than the tolerance times 32 are
 * kept only when they span two of the 33 samples of their left-out part.
 * A stretch running on across a vertex of the loop onto the next edge is
 * followed there, and each stretch along an edge is kept once however it
 * was found.  0;
 * -1 bad arguments or no memory; AG_LEVEL_CANCELLED on a cancel (nothing
 * appended). */
int ag_level_crvs_face(AG_FACE *face, AG_ZERO_FN fn, void *data, double tol, AG_TEDL **out);

/* The section of ob by the plane through P with normal N (not
 * normalised), then the object's edges that lie in the plane
 * (ag_ob_plane_edges with flag 1).  Results as ag_ob_level_crvs. */
int ag_ob_plane_section(AG_OB *ob, const double *P, const double *N, double tol,
                        AG_LIST **list);
/* The silhouette of ob seen along e (mode 0) or from the eye point e
 * (mode nonzero).  Results as ag_ob_level_crvs. */
int ag_ob_horizon(AG_OB *ob, const double *e, int mode, double tol, AG_LIST **list);
/* The reflection curves of ob for view direction V and light direction L
 * at angle degrees (-90 and below: cosine 1; 90 and above: -1).  Results
 * as ag_ob_level_crvs. */
int ag_ob_reflect_crvs(AG_OB *ob, const double *V, const double *L, double angle, double tol,
                       AG_LIST **list);
/* The cosine of the reflection curves' angle: a = angle + 90 degrees;
 * 1 for a <= 0, -1 for a >= 180, else cos(a). */
double ag_reflect_cosine(double angle);

/* Copies into list the edges of ob whose every control point lies within
 * tol of the plane through P with normal N (made unit): of a tedge its
 * own edge, or with flag set the twin's when the twin lies on another
 * face; boundaries and faces pass flag on, shells, parts and assemblies
 * clear it, so that inside a shell each shared edge is taken once.
 * Nothing for other classes, null arguments or a normal too short to
 * normalise. */
void ag_ob_plane_edges(int flag, AG_OB *ob, const double *P, const double *N, double tol,
                       AG_LIST *list);

/* Carries the end (0 start, 1 end) of the 3-D curve crv, lying on the
 * face inside its loops, on across the face to its boundary in place: along
 * the face's section by the plane through the end that holds the end
 * tangent and the surface normal there (traced within tol), the piece of
 * the section clipped to the face that leaves the end forward.  0 done, or
 * nothing to do for an end on the boundary; -1 for bad arguments, an end
 * off the face's surface (farther than tol) or outside its loops, a
 * degenerate tangent or normal, or no section piece leaving the end
 * (*status set when the tracer reported a kernel error). */
struct AG_FACE;
int ag_trim_face_pt(AG_FACE *face, AG_CURVE *crv, int end, double tol, int *status);

#endif
