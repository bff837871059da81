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

#endif
