/* ag_ffx.h: the records of a face/face intersection between its set-up
 * and the pair routines: the segment node (AG_FFSEG, where an intersection
 * curve meets a face boundary), the face-pair node that groups a pair's
 * segment nodes, and their builders and destroyers.  The new-edge records
 * (AG_TEDL) and the result header are in ag_xres.h.
 *
 * Every ring is closed and doubly linked; a destroyer takes the address of
 * the head and nulls it. */
#ifndef AG_AG_FFX_H
#define AG_AG_FFX_H

#include "ag/ag_xres.h"

struct AG_FACE;
struct AG_TEDGE;

/* One point where an intersection curve of a face pair starts or ends on
 * a face boundary. */
struct AG_FFSEG {
  AG_FFSEG *next;
  AG_FFSEG *prev;
  int id0;          /* vertex ids of the point (equal for one crossing) */
  int id1;
  double P[3];      /* the point */
  double T[3];      /* unit direction of the intersection curve there */
  int code;         /* < 0 a curve starts here, > 0 one ends; magnitude 2 on
                       an edge with a space curve, 3 on a collapsed side */
  int tan;          /* face/face tangency code (ff_tan0 / ff_tan1) */
  double uvA[2];    /* parameters on face A's surface */
  double uvB[2];    /* on face B's surface */
  double duvA[2];   /* parameter direction on A */
  double duvB[2];   /* on B */
  int revA;         /* the new edge of A / of B must be reversed */
  int revB;
  AG_TEDGE *teA;    /* existing edge of A / B holding the point, or null */
  AG_TEDGE *teB;
  double tA;        /* parameter of the point on teA / teB */
  double tB;
  int onA;          /* non-zero when the point lies on teA / teB */
  int onB;
};

/* The face-pair node: the segment nodes of one ordered pair of faces. */
struct AG_FFXD_NODE {
  AG_FFXD_NODE *next;
  AG_FFXD_NODE *prev;
  AG_FACE *fA;      /* first face, not owned */
  AG_FACE *fB;      /* second face, not owned */
  AG_FFSEG *segs;   /* owned ring of segment nodes, null when empty */
};

/* A new cleared new-edge record linked to itself (its end halves are
 * filled by the curve/face clipping); null when memory is exhausted. */
AG_TEDL *ag_bld_ffxd_ring(void);

/* A new segment node with the given fields; every vector argument may be
 * null (the field is then 0).  With a ring the node is inserted before the
 * ring's head (at its end); without, it forms a ring by itself.  Null when
 * memory is exhausted (the ring is then unchanged). */
AG_FFSEG *ag_bld_ffseg(AG_FFSEG *ring, int id0, int id1, const double P[3], const double T[3],
                       int code, int tan, const double uvA[2], const double uvB[2],
                       const double duvA[2], const double duvB[2], int revA, int revB,
                       AG_TEDGE *teA, AG_TEDGE *teB, double tA, double tB, int onA, int onB);

/* Frees every node of the ring at *ring and nulls the head; nothing for a
 * null address or an empty ring. */
void ag_db_ffseg_ring(AG_FFSEG **ring);

/* A new face-pair node for (fA, fB) owning the segment ring segs (may be
 * null), inserted before node at (at the end of its ring) or, when at is
 * null, a ring by itself.  Null when memory is exhausted. */
AG_FFXD_NODE *ag_bld_ffx_link(AG_FFXD_NODE *at, AG_FACE *fA, AG_FACE *fB, AG_FFSEG *segs);

/* Frees the node at *node with its segment ring, unlinking it from its
 * ring first, and nulls *node.
 * @return 1 when node or *node is null, else 0. */
int ag_db_ffxd_node(AG_FFXD_NODE **node);

#endif
