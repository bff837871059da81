/* ag_xcc.h: curve/curve intersection.  The point records of an
 * AG_XCC_HEADER (ag_xres.h) and their ring operations, the lazy
 * subdivision trees of curves with their candidate pair stack, the
 * two-piece solver on pairs of Bezier pieces (capsules and Newton), the
 * closed-form line and circle cases, and the entry ag_xcc_eps.
 *
 * Records speak of the header's curves: s on crvA, t on crvB.  A ring is
 * kept in the order of ag_ccxd_order (increasing s, then t).  A
 * coincident stretch is two records, its first with to = 0 and its last
 * with from = 0; an isolated meeting point has from = to = 1 (-1 at the
 * start or end of crvA). */
#ifndef AG_AG_XCC_H
#define AG_AG_XCC_H

#include "ag/ag_xres.h"

struct AG_SPLINE;
struct AG_CNODE;
struct AG_MMBOX;
struct AG_PLY_DAT;
struct AG_SSX_TNODE;
struct AG_SSX_CAPSULE;
struct AG_PT_CRV_HIT;

/* The parameter tolerance of the records; the distance zero every
 * tolerance is raised to; the distance at which two end control points
 * are one. */
#define AG_XCC_PAR_TOL 1e-10
#define AG_XCC_DIST_ZERO 1e-6
#define AG_XCC_END_MEET 1e-8
/* Depth at which the capsule recursion of the two-piece solver stops
 * splitting: a pair still undecided there goes to the near solver. */
#define AG_XCC_MAX_DEPTH 50
/* Newton steps of the two-piece solver. */
#define AG_XCC_NEWTON_STEPS 10
/* Status of an allocation that failed (the work done so far is kept). */
#define AG_XCC_NO_MEMORY 9

/* ------------------------------------------------------------------------
 * Headers and point records
 * ------------------------------------------------------------------------ */
/* A new header (class 14) with the four fields; null when it cannot be
 * allocated (ccxd0 then stays the caller's). */
AG_XCC_HEADER *ag_bld_xcch(AG_CURVE *crvA, AG_CURVE *crvB, double eps, AG_CCXD *ccxd0);
/* Deletes the header with its ring (the curves live on); *xcch null. */
void ag_db_xcch(AG_XCC_HEADER **xcch);
/* A new record linked between prev and next (both null: a ring of one);
 * with swap the two parameters and points change places.  The third
 * coordinates are 0 before dim are copied; all flags 0.  Null when it
 * cannot be allocated (nothing linked). */
AG_CCXD *ag_bld_ccxd(AG_CCXD *prev, AG_CCXD *next, double s, double t, const double *P,
                     const double *Q, double dist, int swap, int dim);
/* Frees every record of the ring from *head; *head null.  Nothing for a
 * null address or head. */
void ag_free_ring(AG_CCXD **head);
/* Unlinks one record from its neighbours, frees it, nulls *node. */
void ag_db_dlnode(AG_CCXD **node);
/* -1 when a (in a ring) comes before the new record b, 1 after, 0 the
 * same point (s and t within 1e-10).  When s agrees within the tolerance
 * but t decides, a.s is moved onto b.s so that the ring's s never falls. */
int ag_ccxd_order(AG_CCXD *a, const AG_CCXD *b);
/* From *cursor forward: the first record not before rec (null when the
 * walk comes back to head; the cursor then stays on the last record). */
AG_CCXD *ag_ccxd_find_before(AG_CCXD **cursor, AG_CCXD *head, const AG_CCXD *rec);
/* From *cursor backward: the first record not after rec (null when the
 * walk passes head; the cursor then stays on head). */
AG_CCXD *ag_ccxd_find_after(AG_CCXD **cursor, AG_CCXD *head, const AG_CCXD *rec);
/* The records around rec's place: *pred and *succ both the cursor's equal
 * for a duplicate, both null for an empty ring. */
void ag_ccxd_locate(AG_XCC_HEADER *xcch, AG_CCXD **cursor, const AG_CCXD *rec, AG_CCXD **pred,
                    AG_CCXD **succ);
/* Merges the detached record *node (a ring of itself) into the header's
 * ring at its place; a duplicate is folded into the existing record
 * (from/to 0 win, -1 gives way to 1, md_ flags are added), freed and *node
 * nulled.  1 linked, 0 folded. */
int ag_ccxd_insert(AG_XCC_HEADER *xcch, AG_CCXD **cursor, AG_CCXD **node);
/* Moves every record of *ring into the header's ring; *ring null. */
void ag_xcc_take_pts(AG_XCC_HEADER *xcch, AG_CCXD **ring);
/* Fills the knot, parallel and md_ flags of every record from the
 * current splines of crvA and crvB.  *status 1 when a derivative is
 * shorter than 10 machine epsilons or cannot be had (that record keeps
 * its flags); unchanged otherwise. */
void ag_ccxd_classify(AG_XCC_HEADER *xcch, int *status);

/* The samples a producer keeps: parameter on crvA (sorted) and the
 * distance there, at most cap of them. */
struct AG_XCC_SAMPLES {
  double *params;
  double *dists;
  int n;
  int cap;
};
/* Adds the sample (p or, with swap, q; distance d): a stored parameter
 * within 1e-10 only takes a smaller distance.  0; -1 when the arrays are
 * full (nothing written). */
int ag_xcc_sample_add(double p, double q, int swap, double d, AG_XCC_SAMPLES *smp);
/* from/to of every record of the ring from the samples around its s:
 * -1 at the first (last) sample, else 1 when the neighbouring sample is
 * farther than eps, 0 when it is not. */
void ag_ccxd_set_from_to(AG_CCXD *ring, double eps, const AG_XCC_SAMPLES *smp);
/* Makes neighbouring records at one s (and the ends of a closed crvA)
 * agree in at_s_knot, from and to. */
void ag_ccxd_merge_flags(AG_XCC_HEADER *xcch);

/* ------------------------------------------------------------------------
 * Subdivision trees and the pair stack
 * ------------------------------------------------------------------------ */
/* The piece of a curve a tree node stands for: count spans of spline
 * from node, or (node null) count whole splines from spline; index is
 * the first spline's place in the curve from 1.  count 0 marks a leaf
 * whose box is its Bezier span's own. */
struct AG_SCV_PIECE {
  AG_SPLINE *spline;
  AG_CNODE *node;
  int count;
  int index;
};
struct AG_SCV_NODE {
  AG_SCV_PIECE *piece;
  AG_MMBOX *box;
  AG_SCV_NODE *parent;
  AG_SCV_NODE *child0, *child1;
  int uses;
};
struct AG_SCV_PAIR {
  AG_SCV_PAIR *next;
  AG_SCV_NODE *a;
  AG_SCV_NODE *b;
};

/* A root for the curve (box copied from the curve's); null when the
 * curve has no splines or memory is exhausted. */
AG_SCV_NODE *ag_scv_node_new(AG_CURVE *crv);
void ag_scv_piece_init(AG_CURVE *crv, AG_SCV_PIECE *piece);
/* 1 with *n 1 and out[0] the node for a leaf (at most one span); 0 with
 * *n 2 and the two children (made on the first call); -1 when a child
 * cannot be made (*n 0). */
int ag_scv_split(AG_SCV_NODE *node, int *n, AG_SCV_NODE **out, int dim);
/* The halves of a piece into out[0] and out[1]: 2, or 0 for a span run
 * of at most one span. */
int ag_scv_piece_halve(const AG_SCV_PIECE *piece, AG_SCV_PIECE *out);
/* The box of a piece: the control points of its spans, or the union of
 * its splines' boxes. */
void ag_scv_piece_box(const AG_SCV_PIECE *piece, AG_MMBOX *box, int dim);
/* Frees *node when no pair uses it and it has no parent, cutting its
 * children loose and offering them too; *node null when freed. */
void ag_scv_node_free(AG_SCV_NODE **node, int dim);
/* Pushes (a, b), raising both use counts: 0; -1 when out of memory. */
int ag_scv_pair_push(AG_SCV_NODE *a, AG_SCV_NODE *b, AG_SCV_PAIR **stack);
/* 1 with the top pair (entry freed, use counts lowered); 0 with both null
 * for an empty stack. */
int ag_scv_pair_pop(AG_SCV_NODE **a, AG_SCV_NODE **b, AG_SCV_PAIR **stack);
/* Pops and offers every pair left (after a failure); nothing for none. */
void ag_scv_stack_free(AG_SCV_PAIR **stack, int dim);

/* ------------------------------------------------------------------------
 * Two Bezier pieces
 * ------------------------------------------------------------------------ */
struct AG_PLY2_PAIR {
  double eps;
  AG_PLY_DAT *A; /* plays crvA (parameter s) */
  AG_PLY_DAT *B; /* plays crvB (parameter t) */
  AG_CCXD *ring;  /* result, sorted by s then t */
};

/* The whole solver.  *status 0; 1 trouble in the end-to-end test, 2 in
 * the identical-pieces test, 3 in ag_ply2_eps. */
void ag_ply2_x(AG_PLY2_PAIR *pair, int *status);
/* The solver after the shared-end tests, with the four end answers
 * (null where an end is not near the other piece).  *status 0; 1 line or
 * circle case, 2 end contacts, 3 subdivision, 4 the single-contact Newton
 * run, 5 adding its point. */
void ag_ply2_eps(AG_PLY2_PAIR *pair, AG_PT_CRV_HIT *endA0, AG_PT_CRV_HIT *endA1,
                 AG_PT_CRV_HIT *endB0, AG_PT_CRV_HIT *endB1, int *status);
/* 1 when a shared end settles the pair (ring set), -1 when ends meet but
 * the pieces may meet elsewhere, 0 when no ends meet.  *status 1 when a
 * direction cannot be normalised, 2 when adding the point fails. */
int ag_ply2_ends(AG_PLY2_PAIR *pair, int *status);
/* Nonzero when the pieces are one curve (both records set), else 0;
 * *status 1 when adding a point fails. */
int ag_ply2_same(AG_PLY2_PAIR *pair, int *status);
/* A new detached record at (s, t), classified except from/to; null with
 * *status 1 when an evaluation fails, AG_XCC_NO_MEMORY when out of memory. */
AG_CCXD *ag_ply2_add_pt(double s, double t, AG_PLY2_PAIR *pair, int *status);
/* 1 when rec went into the ring; 0 when folded into a record within the
 * tolerances (the caller frees rec). */
int ag_ply2_insert(AG_CCXD *rec, AG_PLY2_PAIR *pair, double stol, double ttol);
/* Adds the contacts of one end: side 0 an end of A at param, 1 of B. */
void ag_ply2_end_pts(const AG_PT_CRV_HIT *hit, int side, double param, AG_PLY2_PAIR *pair,
                     int *status);
/* 1 the pieces coincide between two end contacts; -1 one contact at
 * ends of both from which they part; 0 the interior must be searched. */
int ag_ply2_contact_kind(AG_PLY2_PAIR *pair);
/* 0 close and parallel, 1 close and crossing, 2 apart and parallel, 3
 * apart and crossing. */
int ag_ply2_probe(AG_SPLINE *A, double s, AG_SPLINE *B, double t, double eps);
void ag_ply2_from_to(AG_PLY2_PAIR *pair);
void ag_ply2_prune(AG_PLY2_PAIR *pair);
void ag_ply2_remove(AG_PLY2_PAIR *pair, AG_CCXD **rec);
/* The kinds of both pieces (1 line, else ctype). */
void ag_ply2_kinds(AG_SPLINE *A, AG_SPLINE *B, int *kindA, int *kindB);
/* 1 when the line or circle shortcut took the pair (*ring set), else 0;
 * *status 1 when classification failed. */
int ag_ply2_spec_case(AG_SPLINE *A, AG_SPLINE *B, int kindA, int kindB, AG_PLY2_PAIR *pair,
                      AG_CCXD **ring, int *status);
/* 0 done (records in work->ccxd0), 1 dimensions differ, 2 no circle. */
int ag_ply2_line_case(AG_SPLINE *X, AG_SPLINE *L, AG_XCC_HEADER *work, int swap);
int ag_ply2_circle_case(AG_SPLINE *X, AG_SPLINE *K, AG_XCC_HEADER *work, int swap);
/* Side of the control points (which -1 skips the first, 1 the last) of
 * the plane through M with normal n: 1 all above, -1 all below, 0 mixed
 * or on it, -2 none looked at. */
int ag_bs_pts_side(const double *M, const double *n, AG_SPLINE *spline, int which);

/* ------------------------------------------------------------------------
 * Capsule subdivision and Newton
 * ------------------------------------------------------------------------ */
/* *status 0; 1 a capsule tree cannot be made, 2 the recursion reported
 * trouble. */
void ag_ply2_subdiv(AG_PLY2_PAIR *pair, int *status);
/* One pair of tree nodes at depth: *status 1 transversal solve, 2 near
 * solve, 3 a node cannot be split. */
void ag_ply2_pair(AG_PLY2_PAIR *pair, AG_SSX_TNODE *a, AG_SSX_TNODE *b, int depth, int *status);
/* 0 apart, 1 split further, 2 crossing axes touching, 3 near solve. */
int ag_ply2_pair_kind(const AG_SSX_CAPSULE *a, const AG_SSX_CAPSULE *b, double eps, int dim);
void ag_ply2_cross(AG_PLY2_PAIR *pair, AG_SSX_TNODE *a, AG_SSX_TNODE *b, int *status);
void ag_ply2_near(AG_PLY2_PAIR *pair, AG_SSX_TNODE *a, AG_SSX_TNODE *b, int *status);
/* Newton on half the squared distance of A(s) and B(t) inside the boxes
 * [sbox[0], sbox[1]] x [tbox[0], tbox[1]] from (s0, t0), at most steps
 * steps: 1 converged to a stationary point, 0 not.  *close 1 when the
 * points are within eps; *stol, *ttol the parameter uncertainty; *status
 * 1 when the Taylor step failed. */
int ag_ply2_newton(AG_SPLINE *A, AG_SPLINE *B, int steps, const double *sbox,
                   const double *tbox, double s0, double t0, double *s, double *t, double eps,
                   int *close, double *stol, double *ttol, int *status);
/* The step at a tangency: DB and DA point and three derivatives of B and
 * A, xr the x range; *dt, *ds the parameter steps.  *status 1 when a
 * tangent cannot be normalised or a series cannot be made. */
void ag_ply2_taylor_step(double **DB, double **DA, int dim, int order, const double *xr,
                         double *dt, double *ds, int *status);

/* ------------------------------------------------------------------------
 * Closed forms and the driver
 * ------------------------------------------------------------------------ */
/* 1 when one current spline is a line or circle and the pair was
 * intersected here, 0 when the general path must run.  *status 1 when a
 * worker reported trouble. */
int ag_xcc_eps2(AG_XCC_HEADER *xcch, int *status);
void ag_xcc_crv_line(AG_SPLINE *X, AG_SPLINE *L, AG_XCC_HEADER *xcch, int swap, int *status);
void ag_xcc_crv_circle(AG_SPLINE *X, AG_SPLINE *K, AG_XCC_HEADER *xcch, int swap,
                       int *status);
void ag_xcc_crv_arc(AG_SPLINE *X, AG_SPLINE *arc, AG_XCC_HEADER *xcch, int swap, int *status);
/* *status 1 dimensions differ, 2 classification trouble. */
void ag_xcc_span_line(AG_SPLINE *span, AG_SPLINE *L, AG_XCC_HEADER *xcch, int swap,
                      int *status);
/* *status 1 classification trouble. */
void ag_xcc_seg_seg(AG_SPLINE *A, AG_SPLINE *B, AG_XCC_HEADER *xcch, int swap, int *status);
/* *status 1 dimensions differ, 2 the fall-back intersection, 3
 * classification trouble. */
void ag_xcc_span_arc(AG_SPLINE *span, AG_SPLINE *arc, AG_XCC_HEADER *xcch, int swap,
                     int *status);
/* 0 when the segment provably stays eps from the arc, else 1. */
int ag_xcc_line_arc_near(AG_SPLINE *L, AG_SPLINE *arc, double eps);

/* Intersects the header's curves within eps (raised to 1e-6) into
 * ccxd0.  *status 0 success; 1 a curve's form is below 0; 2 the closed
 * forms reported trouble; 3 the general path did; 4 the dimensions
 * differ.  Points found before trouble stay. */
void ag_xcc_eps(AG_XCC_HEADER *xcch, int *status);
/* The bisection search; *status nonzero when a span pair reported
 * trouble (AG_XCC_NO_MEMORY when the stack or a tree could not grow). */
void ag_xcc_general(AG_XCC_HEADER *xcch, int *status);
/* One pair of leaves: *status 1 closed forms, 2 two-piece solver. */
void ag_xcc_span_pair(AG_SCV_NODE *a, AG_SCV_NODE *b, AG_XCC_HEADER *xcch, int dim,
                      int *status);
/* A new piece record for a leaf's span (the leaf's box then becomes the
 * span's own); null when it cannot be had. */
AG_PLY_DAT *ag_ply_dat_of_span(AG_SCV_NODE *node, int dim);

#endif
