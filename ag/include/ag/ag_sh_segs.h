/* ag_sh_segs.h: the new tedges of a shell operation, face by face: the
 * per-face list and chain records, the face-pair loop that fills them
 * from the face/face intersections, the joining of chain ends at their
 * vertices, and the splitting of existing tedges where chains end on
 * them.  The faces themselves are cut elsewhere (ag_sh_bool_build and the
 * shell sections read these lists). */
#ifndef AG_AG_SH_SEGS_H
#define AG_AG_SH_SEGS_H

#include "ag/ag_ffx.h"
#include "ag/ag_tefx.h"

/* ------------------------------------------------------------------------
 * Records.  A per-face list is a pointer heading a ring of per-face nodes
 * in ascending order of face address; each node holds a doubly linked,
 * null-terminated list of chains.  A chain's entries (AG_TEDL, owned by
 * the chain) are linked first to last by next/prev (null at the ends, a
 * ring when the chain is closed), and their tedges likewise by the
 * tedges' next/prev links.  Two consecutive entries share a vertex id
 * (earlier V_id1 = later V_id0) that lies on no existing tedge.
 * ------------------------------------------------------------------------ */
struct AG_TEDL_CHAIN {
  AG_TEDL_CHAIN *next;
  AG_TEDL_CHAIN *prev;
  AG_TEDL *first;
  AG_TEDL *last;
};

struct AG_FACE_TEDLS {
  AG_FACE_TEDLS *next;
  AG_FACE_TEDLS *prev;
  AG_FACE *face;          /* not owned */
  AG_TEDL_CHAIN *chains;  /* owned, null when none */
};

/* Routine id of the face-pair loop's progress tick (the tick names no
 * owner of its own). */
#define AG_TE_NEWSEG_TICK 0
/* Boxes of a face pair are screened with this many distance tolerances. */
#define AG_TE_NEWSEG_BOX_TOLS 2.0

/* A new per-face node for face holding chains (may be null), linked by the
 * ring rule of the topology constructors: next and prev null give a ring
 * of one, only next puts it before next, only prev after prev, both
 * between them.  Null when it cannot be allocated (nothing linked). */
AG_FACE_TEDLS *ag_bld_face_tedls(AG_FACE_TEDLS *next, AG_FACE_TEDLS *prev, AG_FACE *face,
                                 AG_TEDL_CHAIN *chains);
/* A new chain node of first .. last (either may be null), linked after
 * prev and before next (each may be null; the list stays null-terminated).
 * Null when it cannot be allocated (nothing linked). */
AG_TEDL_CHAIN *ag_bld_tedl_chain(AG_TEDL_CHAIN *next, AG_TEDL_CHAIN *prev, AG_TEDL *first,
                                 AG_TEDL *last);
/* Frees the chain node *chain with its entries (walked from first along
 * next until null or back at first), each entry's tedge deleted too when
 * flag is set; the node is unlinked from its neighbours first and *chain
 * nulled.  Nothing for a null address or node. */
void ag_db_tedl_chain(AG_TEDL_CHAIN **chain, int flag);
/* Frees every per-face node of *list with its chains and entries (the
 * tedges too when flag is set) and nulls *list.  Nothing for null. */
void ag_db_ffseg_list(AG_FACE_TEDLS **list, int flag);

/* Where the last shell-operation step was working, for failures that
 * must say where: the face pair being intersected, the existing tedge
 * being split or re-pointed, the face whose chains were being joined.
 * Reset at the start of each face-pair loop; each field keeps its last
 * value (null when not reached). */
struct AG_SH_SEGS_WHERE {
  AG_FACE *fa;
  AG_FACE *fb;
  AG_TEDGE *te;
  AG_FACE *face;
};
const AG_SH_SEGS_WHERE *ag_sh_segs_where(void);
void ag_sh_segs_where_reset(void);
void ag_sh_segs_where_pair(AG_FACE *fa, AG_FACE *fb);
void ag_sh_segs_where_te(AG_TEDGE *te);
void ag_sh_segs_where_face(AG_FACE *face);

/* ------------------------------------------------------------------------
 * Face pairs of two shells
 * ------------------------------------------------------------------------ */
/* For every face fa of A and fb of B whose boxes meet within
 * AG_TE_NEWSEG_BOX_TOLS distance tolerances: the face/face main step on
 * the pair's node of holder (ag_xff_main with *counter and tol), a
 * progress tick, and the pair's new tedges filed under fa in *listA and
 * under fb in *listB; then every face's entries are chained.  Both lists
 * are cleared first (not freed: the caller passes empty ones).
 * *status: the face/face step's code (returned at once; what was filed
 * stays in the lists for ag_db_ffseg_list); 1 the progress callback asked
 * to stop, or a pair node or per-face node could not be allocated (then
 * the pair's entries are freed). */
void ag_te_newseg(AG_SHELL *A, AG_SHELL *B, AG_FFX_HOLDER *holder, int *counter, double tol,
                  AG_FACE_TEDLS **listA, AG_FACE_TEDLS **listB, int *status);

/* The node of face in *list, made when missing: an empty list gets a ring
 * of one; a new node goes before the first node of larger face address
 * (the head when it is smaller than the head's face), else at the end.
 * Null when it cannot be allocated. */
AG_FACE_TEDLS *ag_face_tedls_node(AG_FACE *face, AG_FACE_TEDLS **list);
/* Moves the entries of the ring *ring (null after) to the node: each is
 * detached (links cleared, and its tedge's next/prev cleared) and pushed
 * on the front of the node's first chain, which is made when the node has
 * none.  0; -1 when that chain cannot be allocated (the ring is left to
 * the caller). */
int ag_face_tedls_add(AG_TEDL **ring, AG_FACE_TEDLS *node);
/* Chains the collected entries of every node of list: each entry is
 * inserted (ag_tedl_chain_insert) with the join flags ag_tedl_vid_free
 * gives for its start and its end.  0; -1 when a chain node cannot be
 * allocated (the entry left over is freed with its tedge). */
int ag_face_tedls_chain(AG_FACE_TEDLS *list);
/* Whether e's start (side 0) or end (side 1) may be joined: the open ends
 * carrying its vertex id are counted, starts and ends alike, among the
 * chains (closed ones have none) and the waiting entries (a
 * null-terminated or ring list, may be null; e itself skipped), starting
 * from 1 when e's other end carries the same id.  1 when fewer than two
 * are found. */
int ag_tedl_vid_free(int side, const AG_TEDL *e, const AG_TEDL_CHAIN *chains,
                     const AG_TEDL *waiting);
/* Puts the lone entry e into node's chains: alone when there are none; a
 * closed chain of its own when both flags are set and its ids are equal;
 * else after a chain c0 whose last entry meets e's start and/or before a
 * chain c1 whose first entry meets e's end (ids equal, the shared point on
 * no existing tedge; each search only when its flag is set), merging c1
 * into c0 or closing the chain when both are found; a new chain when
 * neither.  0; -1 when a new chain cannot be allocated (e untouched). */
int ag_tedl_chain_insert(int start_ok, int end_ok, AG_TEDL *e, AG_FACE_TEDLS *node);

/* ------------------------------------------------------------------------
 * Chain ends at their vertices
 * ------------------------------------------------------------------------ */
/* Finishes the chains of every face of *list at their vertex ids.  A lone
 * chain end at a vertex gets the boundary tedge there as its end tedge:
 * the tedge arriving at the vertex for a chain start (ote0), the one
 * leaving it for a chain end (ote1), in the order of the loop's ring (the
 * order the faces are cut along); ends that came without one (the
 * segment nodes of a tangent point on a seam give none) take the loop
 * tedges meeting at their parameter point, where a loop has a vertex
 * there (the tedges were split at the ends' vertex).  Several ends at one
 * vertex are ordered
 * around it in the face's parameter plane by their parameter curves'
 * directions and joined end to start (the chain being served survives
 * each join; a closed chain whose two ends share an id becomes a loop);
 * at a vertex on a closed surface's seam each side (u_min / u_max, v_min
 * / v_max) is served alone, at a pole each arriving boundary tedge.  Ends
 * without a vertex id are lone ends.
 * *count on entry: 1 or more lets chain ends stay open (no boundary tedge
 * and no partner); on return the number of such ends.
 * *status is set by the error hook (stopping the update; chains joined so
 * far stay joined): routine 7732 with error 1 a chain without first or
 * last entry, 2 a census failed, 3 a pole join failed, 4 an open end not
 * allowed, 5 a seam join failed, 6 a vertex join failed; the inner
 * routines' own reports come first: 7733 (pole ends: 1 census, 2 no
 * entry, 3 no boundary tedge), 7734 (vertex: 1 ends miscounted, 2 order,
 * 3 pairing, 4 two ends inside the face that cannot be joined), 7735
 * (seam: 1 ends, 2 order, 3 pairing), 7737 (order: 1 wedge test, 2
 * rotation), 7738/1 (ends not in end/start pairs), 7740/1 (a wedge test
 * failed), 7741 (rotation: 1 wedge test, 2 a start along the boundary, 3
 * no first end found), 7745 (census: 1 no chain, 2 no entries), 7790
 * (pole joins: 2 no end matches, 3 order, 4 pairing), 7792 (pole census:
 * 1, 2 no entry at the start or end, 3 no arriving tedge) and 7793 (1, 2
 * no end tedge at the start or end). */
void ag_segs_upd(AG_FACE_TEDLS **list, int *count, int *status);

/* ------------------------------------------------------------------------
 * Splitting existing tedges at the ends of new ones
 * ------------------------------------------------------------------------ */
/* Error-hook routines: a split failed (error 1); the parameter curve was
 * not cut where the edge was (error 1); a new tedge's end tedge has no
 * record with its vertex id (error 1) or no per-tedge node (error 2). */
#define AG_ERR_TE_REFINE_ENDS 6096
#define AG_ERR_TE_SPLIT_PCRV 6098
#define AG_ERR_TE_REFINE_TEDL 6358

/* Splits every tedge of list (one side's tedge x face data) at each of its
 * crossing records with a vertex id lying inside the edge (in ascending
 * t), moving the crossing onto a knot nearby first (ag_te_snap_knot), and
 * makes the pieces meet at the crossing (ag_te_join_at_rec).  Each record
 * with an id names the piece holding it: inside or at the start, the
 * piece ending there (at the start: the first piece); at the end, the
 * tedge that was split, which keeps the last part.  *status 0 first;
 * after a failed split the hook's value under AG_ERR_TE_REFINE_ENDS
 * (error 1), and the walk stops. */
void ag_te_refine_ends(AG_TEFX *list, int *status);
/* Re-points ote0 and ote1 of every entry of every chain of every face of
 * faces (one side's list) from split tedges to the pieces: the record of
 * the end tedge's node with the end's vertex id nearest its t names the
 * piece (its twin for an end tedge that borrows its twin's edge).  Stops
 * at the first status: AG_ERR_TE_REFINE_TEDL error 1 no such record (or
 * it names no piece), error 2 no node for the end tedge.  Nothing when
 * *status is set on entry. */
void ag_te_refine(AG_TEFX *list, AG_FACE_TEDLS *faces, int *status);
/* The walks of ag_te_refine: one face entry, one chain (first to last),
 * one entry. */
void ag_te_refine_face(AG_FACE_TEDLS *f, AG_TEFX *list, int *status);
void ag_te_refine_chain(AG_TEDL_CHAIN *c, AG_TEFX *list, int *status);
void ag_te_refine_tedl(AG_TEDL *t, AG_TEFX *list, int *status);
/* Moves the crossing x of te onto an interior knot of te's edge when it
 * lies within a tenth of a span of it (the nearer end of its span, never
 * the spline's first or last knot) and within the parameter tolerance or
 * te's edge tolerance (at least 1e-6) of its point: x's t and both curve
 * parameters become the knot (negated on a reversed side).  Otherwise
 * each side's parameter curve is tried alike (points compared on the
 * side's surface within its tolerance, at least 1e-6), a knot taken
 * replacing that side's curve parameter only.  Nothing without an edge. */
void ag_te_snap_knot(AG_TEFXD *x, AG_TEDGE *te);
/* Cuts te at x (pos 0: inside): the part of the edge before x's t and of
 * the parameter curve before x's side-0 parameter go to a new tedge linked
 * before te (after te when te is reversed: then the new tedge takes te's
 * old parameter curve, which holds that part, and te the cut-off piece);
 * te's twin is cut alike at the side-1 parameter and its new piece made
 * the new tedge's twin.  New pieces get parameter curves on their edges'
 * domains (negated when reversed); te and its twin too unless a later
 * record with an id will cut te again.  *status: AG_ERR_TE_SPLIT_PCRV
 * (error 1) when a parameter curve is not cut where the edge was, or a
 * piece cannot be made. */
void ag_te_split_at_rec(AG_TEFXD *x, AG_TEDGE *te, int pos, int *status);
/* The parameter curve of te re-parameterised onto its edge's domain (its
 * own or its twin's) [d0, d1], or [-d1, -d0] when te is reversed; nothing
 * without an edge or parameter curve. */
void ag_te_pcrv_reparam(AG_TEDGE *te);
/* Makes the piece q (pos 0: q holds the part before the crossing in edge
 * order) and the tedge after it meet exactly: the edges' end control
 * points at P, the parameter curves' at uv0 (on q's face) and, on the
 * twins, at uv1; each tedge's tolerances raised to the gap between the
 * surface point and P (0 below ten machine epsilons, else at least
 * 1e-6). */
void ag_te_join_at_rec(const double *P, const double *uv0, const double *uv1, int pos,
                       AG_TEDGE *q);

#endif
