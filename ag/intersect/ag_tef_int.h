/* ag_tef_int.h: internals of the trimmed-edge/face intersection shared by
 * its source files (the work record and the settling steps).  Kernel
 * only. */
#ifndef AG_TEF_INT_H
#define AG_TEF_INT_H

#include "ag/ag.h"

#define AG_TEF_DIST 1e-6
#define AG_TEF_DIST2 1e-12
#define AG_TEF_PAR 1e-10
/* Crossings of tedges around one vertex found this close are one point. */
#define AG_TEF_VTX_DIST 1e-4
/* The marker a point carries in bte right after it is made from a
 * curve/surface point: no tedge. */
#define AG_TEF_BTE_MARK (reinterpret_cast<AG_TEDGE *>(static_cast<uintptr_t>(1)))

/* The call's work: the tedge, the ring under construction and the mode
 * word (2: void; a boundary intersection's flag otherwise). */
struct AG_TEF_WORK {
  AG_TEDGE *te;
  AG_TEFXD *ring;
  int mode;
};

void ag_tef_refine(AG_TEDGE *te, AG_TEF_WORK *work, int *mode, int *status);
void ag_tef_classify(AG_TEF_WORK *work, double tol, int *status);
void ag_tef_drop_state(AG_TEF_WORK *work, int limit);
void ag_tef_clear_state(AG_TEF_WORK *work);
void ag_tef_merge_records(AG_TEF_WORK *work);
void ag_tef_merge_pts(AG_TEF_WORK *work);
void ag_tef_snap_merge(AG_TEF_WORK *work, AG_TEDGE *te);
void ag_tef_merge_bnd(AG_TEDGE *te, AG_FACE *face, AG_TEF_WORK *work, double tol, int *mode,
                      int *status);
/* 1 when the object's box holds its extent, computed now when it is still
 * empty; 0 when it has none. */
int ag_tef_box_ready(AG_OB *ob);
/* Unlinks and frees x, moving the ring's head on when x was it. */
void ag_tef_free_rec(AG_TEF_WORK *work, AG_TEFXD *x);
/* The tedge's edge domain [t0, t1]: 0, or -1 without an edge. */
int ag_tef_edge_domain(AG_TEDGE *te, double *t0, double *t1);
/* Sorts the crossing ring of ag_x_te_bnd by t (tables sized to the ring),
 * puts a record continuing along the boundary before its twin at one
 * point, and merges records at one point into the following one (kind-4
 * sides and their boundary tedges carried over) unless the merged one
 * arrives along the boundary (first kind 4) where the survivor already
 * leaves along it (second kind 4);
 * *ring becomes the first survivor. */
void ag_x_te_bnd_sort(AG_TEFXD **ring);

/* The branches of the intersection of A and B at the pole that side
 * (0 v minimum, 1 u maximum, 2 v maximum, 3 u minimum) of A collapses to,
 * lying on B at (u, v): a chain of nodes in increasing coordinate along
 * the side, or null.  B's cursor must stand on a span holding (u, v); A's
 * is kept.  Status 5 (B's cursor span degenerate or not holding (u, v)),
 * 1 (the side is not collapsed), 3 (B has no normal at (u, v)). */
AG_XSS_SING *ag_xss_sing_pt(AG_SURFACE *A, int side, AG_SURFACE *B, double u, double v,
                            int *status);
/* The crossings of a tedge lying on collapsed side `side` (1 to 4 as
 * ag_q_te_sing) of its surface, at the point pole, with face.  flag 91
 * the face has no surface, 92 the pole not located or classified on the
 * face, 93 the branch analysis failed; a pedge that is not one polynomial
 * span parametrised by the side's coordinate goes to the error hook. */
void ag_tef_pole(int side, const double *pole, AG_TEDGE *te, AG_FACE *face, double tol,
                 AG_TEFXD **ring, int *flag, int *status);

#endif
