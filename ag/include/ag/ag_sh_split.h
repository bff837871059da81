/* ag_sh_split.h: the faces of a shell cut along the chains of new tedges
 * of a shell operation, and the result of a boolean assembled from the
 * kept faces of both shells.  The old loops are opened where a chain
 * meets them and re-linked through the chain's tedges; the loops that
 * result are sorted by containment into a nesting tree; the runs and
 * faces on the discarded side are deleted; every kept outer loop with its
 * holes becomes a face on the part of the surface that it bounds.  The
 * chains come from ag_sh_bool_segs (or the shell sections) in the lists
 * of ag_sh_segs.h. */
#ifndef AG_AG_SH_SPLIT_H
#define AG_AG_SH_SPLIT_H

#include "ag/ag_sh_segs.h"

/* Error-hook routines: the face split, the result assembly and the
 * making of the faces of one split face. */
#define AG_ERR_SH_SPLIT 6125
#define AG_ERR_SH_BOOL_BUILD 6124
#define AG_ERR_FDEL_SUBRECT 6024

/* Error numbers of AG_ERR_SH_SPLIT. */
enum {
  AG_SH_SPLIT_MONO = 1,   /* a run of tedges could not be made monotone */
  AG_SH_SPLIT_CHAIN = 2,  /* a chain inside the face that does not close on
                             its start, or one that enters the face at an
                             old tedge and leaves at none */
  AG_SH_SPLIT_PLACE = 3,  /* a closed chain's loop could not be placed */
  AG_SH_SPLIT_LOOPS = 5,  /* a loop from the chains could not be given its
                             boundary, classified or placed */
  AG_SH_SPLIT_HOLES = 6,  /* an untouched hole could not be placed */
  AG_SH_SPLIT_FACES = 7,  /* the faces could not be made */
  AG_SH_SPLIT_CLASS = 8,  /* a closed chain's loop could not be classified */
  AG_SH_SPLIT_RUNS = 9,   /* the cut-off runs and the new loops share a
                             tedge, a run or loop is broken, or a walk did
                             not end within the face's tedge count */
  AG_SH_SPLIT_MEMORY = 10 /* a work record could not be allocated */
};

/* ------------------------------------------------------------------------
 * Rings of values: new loops (a tedge starting a chain linked into a
 * loop), cut-off runs (the first tedge of a run of old tedges, prev
 * cleared; a run ends at a null next link or back at its first tedge) and
 * the face delete set (faces, each once).  Nodes come from ag_mem_alloc.
 * ------------------------------------------------------------------------ */
struct AG_TEL {
  AG_TEL *next;
  AG_TEL *prev;
  AG_OB *value;
};

/* A new node holding value put right after the head of *ring (an empty
 * ring gets it as head): the node, or null when it cannot be allocated
 * (the ring unchanged). */
AG_TEL *ag_tel_add(AG_OB *value, AG_TEL **ring);
/* Frees the node holding value, if any: the head moves to the next node
 * when it was the head, the ring becomes empty when it was alone. */
void ag_tel_remove(AG_OB *value, AG_TEL **ring);
/* Deletes every tedge of every run of *ring (each run walked from its
 * first tedge to a null link or back to the first, every tedge once) and
 * the nodes; *ring empty. */
void ag_tel_free_all(AG_TEL **ring);
/* Removes each node whose tedge lies on the loop (walked along next from
 * an earlier node's tedge) of an earlier node, from the head on.  0; -1
 * when a loop does not come back to its tedge within limit steps (nothing
 * removed from there on). */
int ag_tel_prune(AG_TEL **ring, int limit);
/* *flag 1 when a tedge of a cut-off run of *runs starts a new loop of
 * *loops, 2 when a run's tedge has a next tedge whose prev is not that
 * tedge, 3 when a run does not end within limit tedges; else 0. */
void ag_tel_any_shared(AG_TEL **runs, AG_TEL **loops, int limit, int *flag);

/* The face delete set. */
/* 1 when face has no node in *set, else 0. */
int ag_fdel_absent(AG_FACE *face, AG_TEL **set);
/* Adds face unless it is there: 0; -1 when a node cannot be allocated. */
int ag_fdel_add(AG_FACE *face, AG_TEL **set);
/* Removes and frees the node of face, if any (the head moves to the
 * previous node when it was the head). */
void ag_fdel_unlink_id(AG_FACE *face, AG_TEL **set);
/* For every tedge of every run of *runs that has a twin on another face:
 * that face joins *set and the twin's twin link is cleared.  0; -1 when a
 * node cannot be allocated. */
int ag_fdel_nbr_faces(AG_TEL **runs, AG_TEL **set);
/* Grows *set by every face reachable through twins from its members (the
 * twin links crossed are cleared on both sides), then unlinks every face
 * of the set from its shell's face ring and deletes it with its loops and
 * tedges; *set empty.  A node that cannot be allocated while growing
 * leaves that face's neighbours to be reached from elsewhere. */
void ag_fdel_faces(AG_TEL **set);
/* Frees the nodes only; *set empty. */
void ag_fdel_free_chain(AG_TEL **set);

/* ------------------------------------------------------------------------
 * The nesting tree of one face's loops.  value 1 an outer loop (material
 * inside), 0 a hole; children of an outer loop are holes, children of a
 * hole are outer loops (islands).  Siblings form a ring.
 * ------------------------------------------------------------------------ */
struct AG_BNDN {
  AG_BNDN *next;
  AG_BNDN *prev;
  int value;
  AG_BOUNDARY *bnd;  /* not owned */
  AG_BNDN *child;    /* first node of the ring of children, or null */
};

/* A new node linked between next and prev by the ring rule of the
 * topology constructors (both null: a ring of one).  Null when it cannot
 * be allocated (nothing linked). */
AG_BNDN *ag_bndn_bld(AG_BNDN *next, AG_BNDN *prev, int value, AG_BOUNDARY *bnd,
                     AG_BNDN *child);
/* Frees the node ring from *node with every descendant (nodes only, not
 * their loops); *node null. */
void ag_bndn_free(AG_BNDN **node);
/* Places node (a ring of one) under parent by containment of the loops
 * (ag_bnd_in_bnd): children of parent lying inside node become node's
 * children, node goes down into a child it lies inside, else it joins
 * parent's children at the end.  A status error of a containment test
 * stops it (node then linked nowhere). */
void ag_bndn_insert(AG_BNDN *node, AG_BNDN *parent, int *status);
/* Each new loop of *loops (its node freed when taken) gets a loop record
 * from *spare or a new one with te0 its first tedge, F as owner, its
 * tedges owned and box set, btype its orientation (ag_bnd_orient_lines),
 * and a node (1 for an outer loop, 0 a hole) placed under root.  *code 0;
 * 1 a negative orientation, 2 a status error of the orientation, 3 a
 * failed placement, 4 a record that cannot be allocated; the first stops
 * it (the loop's record then goes back to *spare unless it was placed). */
void ag_bndn_add_loops(AG_TEL **loops, AG_BOUNDARY **spare, AG_BNDN *root, AG_FACE *F,
                       int *code);
/* The ring of top-level nodes: when the root's first child is an outer
 * loop the root goes (its run of tedges recorded as cut-off unless
 * outer_cut, its loop record moved to *spare, the node freed) and the
 * children are the top level; otherwise the root itself.  Null when a run
 * cannot be recorded (the root then stays, the top level unusable). */
AG_BNDN *ag_bndn_move_loops(AG_BNDN *root, int outer_cut, AG_BOUNDARY **spare, AG_TEL **runs);
/* Every hole of the loop ring from rest (walked once back to rest; the
 * face's first loop skipped) goes under the deepest node of the top level
 * containing it when that is an outer loop; otherwise, and for a second
 * outer loop of the face, its run is recorded as cut-off and its record
 * moved to *spare.  A status error (or a record that cannot be made)
 * stops it. */
void ag_bndn_sort_loops(AG_BOUNDARY *rest, AG_BOUNDARY *first, AG_BNDN *top,
                        AG_BOUNDARY **spare, AG_TEL **runs, int *status);
/* The deepest node of the subtree of node whose loop contains b (node
 * itself when no child does); null when b does not lie inside node's
 * loop or a status error stops the search. */
AG_BNDN *ag_bndn_deepest(AG_BOUNDARY *b, AG_BNDN *node, int *status);
/* The node after the top-level node whose loop's parameter box covers the
 * most spans of S (the first of equal ones from top); null for none. */
AG_BNDN *ag_bndn_best_box(AG_BNDN *top, AG_SURFACE *S);
/* Makes the faces of the outer-loop nodes of the ring from first (each
 * with its holes, the holes' islands built first at depth + 1): the last
 * node at depth 0 is F's own piece, its surface cut down in place to the
 * loop's snapped box; every other node a new face after F on S over its
 * snapped box.  Each node is freed when its face is made.  0; with the
 * hook under AG_ERR_FDEL_SUBRECT: 1 a hole at the top level, 2 an outer
 * loop directly inside an outer loop, 3 a node that is its own first
 * child, 4 a piece whose box or surface or face cannot be made (answers
 * -1 then, the nodes not reached left to the caller). */
int ag_fdel_subrect_face(AG_FACE *F, AG_BNDN *first, int depth, int *status);

/* ------------------------------------------------------------------------
 * Splitting and assembly
 * ------------------------------------------------------------------------ */
/* Splits every face of *list (a shell's per-face chains, ascending face
 * address) along its chains, in the list's order, and deletes the faces
 * left on the discarded side (those reached through twins from the runs
 * cut away).  The chains' tedges then belong to the faces: free the list
 * with flag 0.
 * Errors go to the hook under AG_ERR_SH_SPLIT (AG_SH_SPLIT_*) and stop the
 * call: the face being split loses its loops, with every tedge it and its
 * chains held, and its pieces made so far; the tedges of the faces not
 * reached are deleted; every entry's te is nulled (any flag frees the
 * list).  The shell is then part-split, still safe to delete.  ag_sh_segs_where's
 * face names the face being split. */
void ag_sh_split_faces(AG_FACE_TEDLS **list, int *status);
/* The result of a boolean: A's faces split along *XA and B's along *XB
 * (each when its list is not empty), then both face rings spliced into
 * one new shell, boxed, its outer flag set by ray parity; A and B keep no
 * faces.  Null without error when both lists are empty.  On a failure
 * null with both lists freed and cleared: a split's status passed on, or
 * under AG_ERR_SH_BOOL_BUILD error 1 a shell without faces, 2 a face ring
 * without a previous link, 3 the new shell cannot be allocated. */
AG_SHELL *ag_sh_bool_build(AG_SHELL *A, AG_SHELL *B, AG_FACE_TEDLS **XA, AG_FACE_TEDLS **XB,
                           int *status);

#endif
