/* ag_fil_ring.h: the working rings of the shell fillet and of the offset
 * segment processing: the fillet edge records of a shell (class, vertex
 * ids, selection, the tedges of each run and the faces on either side),
 * the pieces, fillet faces and sides built along each run, and the patch
 * faces made at each vertex; their allocators and frees, the lookup of the
 * records at a vertex, and the scan that builds the records of a shell.
 * Not here: the fillet entry, the vertex cases and the face-pair fillet.
 *
 * Every record is a kernel-memory block in a circular doubly linked ring
 * (next and prev first; a lone record points at itself both ways).  An
 * allocator appends the new record just before the ring's head (at the
 * end of the ring) and returns it; a caller whose ring pointer was null
 * stores the new record as the head. */
#ifndef ZT_AG_FIL_RING_H
#define ZT_AG_FIL_RING_H

#include "ag/ag.h"

struct AG_FIL_FACE;
struct AG_FIL_PIECE;

/* One tedge of a run: sense 1 when the run follows the direction of the
 * 3D edge curve (the tedge's, or its twin's when it owns none), -1 when it
 * runs against it. */
struct AG_FIL_TE {
  AG_FIL_TE *next;
  AG_FIL_TE *prev;
  AG_TEDGE *te;
  int sense;
};

/* One face of a face ring. */
struct AG_FIL_FREF {
  AG_FIL_FREF *next;
  AG_FIL_FREF *prev;
  AG_FACE *face;
};

/* Edge classes of a fillet edge record. */
#define AG_FIL_OPEN 0    /* a tedge without twin that owns its 3D edge */
#define AG_FIL_CONCAVE 1 /* concave crease */
#define AG_FIL_CONVEX 2  /* convex crease */

/* One classified edge or run of edges that continue each other. */
struct AG_FIL_EDGE {
  AG_FIL_EDGE *next;
  AG_FIL_EDGE *prev;
  int cls;             /* AG_FIL_OPEN, AG_FIL_CONCAVE or AG_FIL_CONVEX */
  int vid0;            /* start vertex id, 1 upward */
  int vid1;            /* end vertex id; vid0 for a closed edge */
  int selected;        /* 1 when the run is to be filleted */
  double radius;       /* the fillet radius of a selected run, else 0 */
  AG_FIL_TE *sides;    /* the tedges of the run in running order */
  AG_FIL_FREF *faces1; /* first-side faces */
  AG_FIL_FREF *faces2; /* second-side faces */
  int case0, word0;    /* start vertex case (-1 until classified) and word */
  int case1, word1;    /* end vertex case (-1 until classified) and word */
  AG_FIL_PIECE *pieces;
};

/* One side of a new fillet face: the new face's own tedge there, the
 * existing face it meets and the new tedge made for that face (to become
 * the twin of the own tedge).  taken: 1 once that new tedge belongs to
 * the shell. */
struct AG_FIL_SIDE {
  AG_FIL_SIDE *next;
  AG_FIL_SIDE *prev;
  AG_FIL_FACE *owner; /* the fillet face record whose ring holds it */
  AG_TEDGE *own_te;
  AG_SHELL *shell;
  AG_FACE *face;
  AG_TEDGE *new_te;
  int taken;
  int flip;
};

/* A new face (a fillet face along an edge or a patch at a vertex) with its
 * sides.  taken: 1 once the face belongs to the shell. */
struct AG_FIL_FACE {
  AG_FIL_FACE *next;
  AG_FIL_FACE *prev;
  AG_FACE *face;
  int taken;
  AG_FIL_SIDE *sides;
};

/* One fillet piece of a run: the two existing faces filleted and the
 * record of the fillet face (owned). */
struct AG_FIL_PIECE {
  AG_FIL_PIECE *next;
  AG_FIL_PIECE *prev;
  AG_FIL_EDGE *edge;
  AG_FACE *face_a;
  AG_FACE *face_b;
  AG_FIL_FACE *fface;
};

/* What was built at one vertex: its id, its case and its patch faces. */
struct AG_FIL_VTX {
  AG_FIL_VTX *next;
  AG_FIL_VTX *prev;
  int vid;
  int vcase;
  AG_FIL_FACE *patches;
};

/* ------------------------------------------------------------------------
 * Allocators: each appends the new record to *ring (making it the head
 * when *ring is null) and returns it; null, nothing linked, when the
 * record cannot be allocated or ring is null.  Every argument is stored
 * unchanged.
 * ------------------------------------------------------------------------ */

/* A side of a new face. */
AG_FIL_SIDE *ag_sh_edge_node(AG_FIL_SIDE **ring, AG_FIL_FACE *owner, AG_TEDGE *own_te,
                             AG_SHELL *shell, AG_FACE *face, AG_TEDGE *new_te, int taken,
                             int flip);
/* A new face with its side ring; the new record becomes the owner of every
 * side of that ring. */
AG_FIL_FACE *ag_sh_vtx_node(AG_FIL_FACE **ring, AG_FACE *face, int taken, AG_FIL_SIDE *sides);
/* A fillet piece of the run edge. */
AG_FIL_PIECE *ag_sh_chain_node(AG_FIL_PIECE **ring, AG_FIL_EDGE *edge, AG_FACE *face_a,
                               AG_FACE *face_b, AG_FIL_FACE *fface);
/* The result at one vertex. */
AG_FIL_VTX *ag_sh_pair_node(AG_FIL_VTX **ring, int vid, int vcase, AG_FIL_FACE *patches);
/* A tedge of a run. */
AG_FIL_TE *ag_fil_te_node(AG_FIL_TE **ring, AG_TEDGE *te, int sense);
/* A face reference. */
AG_FIL_FREF *ag_fil_fref_node(AG_FIL_FREF **ring, AG_FACE *face);
/* A fillet edge record. */
AG_FIL_EDGE *ag_fil_edge_node(AG_FIL_EDGE **ring, int cls, int vid0, int vid1, int selected,
                              double radius, AG_FIL_TE *sides, AG_FIL_FREF *faces1,
                              AG_FIL_FREF *faces2, int case0, int word0, int case1, int word1,
                              AG_FIL_PIECE *pieces);

/* ------------------------------------------------------------------------
 * Frees.  A ring free takes the address of the ring pointer, frees every
 * record with what it owns and nulls the pointer; a null pointer is
 * ignored.  A single-record free unlinks the record from its ring first
 * (*ring moves on to the next record when it pointed at it, null when the
 * record was alone).  A face or tedge whose taken flag is still 0 is
 * deleted with its record; a taken one belongs to the shell.
 * ------------------------------------------------------------------------ */

/* The side's new tedge (when not taken). */
void ag_fil_side_free(AG_FIL_SIDE **ring, AG_FIL_SIDE *side);
void ag_fil_sides_free(AG_FIL_SIDE **ring);
/* The face (when not taken) and its sides. */
void ag_fil_face_free(AG_FIL_FACE **ring, AG_FIL_FACE *fface);
void ag_fil_faces_free(AG_FIL_FACE **ring);
/* The piece with its fillet face record. */
void ag_fil_piece_free(AG_FIL_PIECE **ring, AG_FIL_PIECE *piece);
void ag_fil_pieces_free(AG_FIL_PIECE **ring);
void ag_fil_tes_free(AG_FIL_TE **ring);
void ag_fil_frefs_free(AG_FIL_FREF **ring);
/* The record with its sides, face references and pieces. */
void ag_fil_edge_free(AG_FIL_EDGE **ring, AG_FIL_EDGE *edge);
void ag_fil_edges_free(AG_FIL_EDGE **ring);
/* The record with its patch faces. */
void ag_fil_vtx_free(AG_FIL_VTX **ring, AG_FIL_VTX *vtx);
void ag_fil_vtxs_free(AG_FIL_VTX **ring);

/* ------------------------------------------------------------------------
 * Queries
 * ------------------------------------------------------------------------ */

/* The records of ring with an end at vertex vid, walking from the head and
 * looking at each record's start (end 0) before its end (end 1): the first
 * limit matches go into recs and ends (either may be null).  Returns the
 * number of matches, which can exceed limit; a closed record counts twice. */
int ag_sh_edges_at(AG_FIL_EDGE *ring, int vid, int limit, AG_FIL_EDGE **recs, int *ends);

/* The point P and unit tangent T (either may be null) of end 0 or end 1 of
 * a run element: its tedge's 3D edge, or the twin's when it owns none,
 * traversed by its sense.  0; 1 when the tangent is shorter than ten
 * machine epsilons; -1 without a curve or for a failed evaluation. */
int ag_fil_te_end(const AG_FIL_TE *side, int end, double *P, double *T);
/* End 0 of the run's first side or end 1 of its last side, as above. */
int ag_fil_edge_end(const AG_FIL_EDGE *rec, int end, double *P, double *T);

/* The edge class of te: AG_FIL_OPEN for a tedge without twin that owns its
 * 3D edge, AG_FIL_CONCAVE or AG_FIL_CONVEX for a crease (zero counts as
 * convex), -1 for an edge that is passed over (smooth, or without twin and
 * 3D edge).  A failed evaluation sets *status and answers -1.  The gcon
 * fields of te and its twin are recomputed for the test and then put back. */
int ag_fil_te_class(AG_TEDGE *te, int *status);

/* The tedge of cp at the face, loop and edge position of te in sh (cp a
 * copy of sh, or sh a copy of cp); null when there is none. */
AG_TEDGE *ag_sh_te_in_copy(AG_SHELL *sh, AG_SHELL *cp, AG_TEDGE *te);
/* Builds the fillet edge records of sh: the creased and open edges, chained
 * into runs where they continue each other within half a degree at a
 * vertex where no third record ends; selected by the first nsel tedges of
 * sel (or a twin of one) with radii[i], or every crease with radii[0]
 * when nsel is 0.  *vcount holds the last vertex id given out (start it at
 * 0).  On success *copy is a copy of sh (the caller owns it) into which
 * the runs' tedges point, and every selected record has its first- and
 * second-side faces in the copy.
 * 0 success; 1 the shell has no edge to record; 2 a failed evaluation
 * (*status set); 3 no recorded edge is selected; 4 copying the shell
 * failed, or a tedge could not be found again in the copy.  On any
 * result but 0 *ring and *copy are null; -1 for null arguments or a
 * failed allocation.  sh itself is left as it was. */
int ag_sh_loop_scan(AG_SHELL *sh, int nsel, AG_TEDGE **sel, const double *radii,
                    AG_FIL_EDGE **ring, int *vcount, AG_SHELL **copy, int *status);

#endif
