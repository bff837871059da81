/* ag_xff_finish.h: the finishing of a face pair's paired lists of new
 * tedges: each curve end's place on an existing tedge, the sense of each
 * new tedge, the direction of closed-form curves, and the pieces of both
 * boundaries that run inside the other face on a common surface. */
#ifndef AG_AG_XFF_FINISH_H
#define AG_AG_XFF_FINISH_H

#include "ag/ag_ffx.h"

/* Side codes and continuity of an overlap piece. */
#define AG_XFF_OVERLAP_LHS 3
#define AG_XFF_OVERLAP_RHS 0
#define AG_XFF_OVERLAP_GCON 2
/* The test point of ag_xff_overlap_known lies at this fraction of the way
 * from n's parameter to m's. */
#define AG_XFF_OVERLAP_PROBE 0.63

/* The first node of ring whose id0 is vid, whose code is nonzero with the
 * sign of sign, and whose unit direction has a dot product of at least
 * 1 - s with the unit of T; null for none. */
AG_FFSEG *ag_ffseg_find(int vid, int sign, const double *T, AG_FFSEG *ring, double s);

/* For every entry pair (entry k of *listA with entry k of *listB): the
 * existing tedge, its parameter and the on-tedge value of each end, from
 * the segment node of the pair matching that end (start: sign -1 and the
 * curve's start tangent; end: +1 and its end tangent; angle test with
 * s the sine of the angle tolerance).  Each face takes its data from the
 * node of that vertex lying at its entry's p-curve end in its parameters
 * (the found one unless it lies on the other side of a closed surface's
 * seam).  Ends without a node keep theirs. */
void ag_xff_tedl_ends(const AG_FFXD_NODE *pair, AG_TEDL **listA, AG_TEDL **listB);
/* For every entry pair: reverses each entry as its matching node (start
 * first, else end) asks; without a node face A's entry when face A is
 * flipped and face B's when face B is not. */
void ag_xff_tedl_orient(const AG_FFXD_NODE *pair, AG_TEDL **listA, AG_TEDL **listB);
/* Turns one entry's new tedge: its parameter curve reversed (domain
 * [-t1, -t0]), revedge toggled, and every pair of end fields exchanged
 * (ids, on-tedge values, tangency codes, existing tedges and their
 * parameters).  The 3D edge keeps its direction.  Nothing for null. */
void ag_tedl_flip(AG_TEDL *e);
/* 1 when the entry pair's curve runs along nA x nB (the two surfaces'
 * normals, the product negated when the faces' flip flags differ) at its
 * start (when its start is not tangential), else at its end (likewise),
 * else at its middle brought onto both surfaces; a point where the
 * normals cannot be had passes to the next one, and the middle's failure
 * (or a curve without 3D edge) counts as 1. */
int ag_xff_tedl_dir_ok(AG_FACE *fA, AG_FACE *fB, AG_TEDL *a, AG_TEDL *b);
/* After a closed form: for the kinds whose curves may come out reversed
 * (cylinder or sphere with cone, cone with cylinder, cone or sphere),
 * every entry pair failing ag_xff_tedl_dir_ok is reversed whole (the 3D
 * edge and both parameter curves, keeping their domains; ids and tangency
 * codes exchanged). */
void ag_xff_spec_orient(AG_FACE *fA, AG_FACE *fB, AG_TEDL **listA, AG_TEDL **listB);

/* The node that closes the overlap piece opened at n, along the tedge n
 * lies on (its on-tedge value set: face A's when that tedge has a 3D
 * edge, else face B's); n's direction is set along that tedge.  Null for
 * none. */
AG_FFSEG *ag_ffseg_partner(AG_FFSEG *n, const AG_FFXD_NODE *pair);
/* Among the pair's nodes of positive code lying on tedge te (side 0:
 * teA with onA set, 1: teB with onB) the nearest beyond t in the direction d (+1 or -1), beyond the
 * parameter tolerance; null for none. */
AG_FFSEG *ag_ffseg_nearest(const AG_FFSEG *n, const AG_FFXD_NODE *pair, int side, int d,
                           AG_TEDGE *te, double t);
/* The entry pair of the overlap piece from n to m along the tedge they
 * share (face B's when both are shared and its edge tolerance is the
 * smaller): face A's new tedge holds the piece, face B's is its twin; lhs
 * 3, rhs 0, gcon 2, tolerances tol.  The other face's parameter curve is
 * the piece's projection onto it (exact on a plane), replaced by one in
 * the piece's own parameter where the projection's image misses the piece
 * at the same parameter; a parameter curve whose image still misses it by
 * more than the tolerance reports what it meets.  n's
 * and m's parameter points are set to the ends of the parameter curves.
 * *outA, *outB null when no piece can be built (no shared tedge, no edge,
 * a failed or mismatching projection onto the other face).  *status
 * carries kernel errors. */
void ag_xff_overlap_tedls(AG_FFSEG *n, AG_FFSEG *m, const AG_FFXD_NODE *pair, double tol,
                          AG_TEDL **outA, AG_TEDL **outB, int *status);
/* 1 when an entry pair of the lists already holds the piece from n to m:
 * its curve passes within tol of the shared tedge's point at
 * AG_XFF_OVERLAP_PROBE of the way from n to m; 0 otherwise (also for an
 * empty list or no shared tedge with an edge). */
int ag_xff_overlap_known(const AG_FFSEG *n, const AG_FFSEG *m, AG_TEDL *listA, AG_TEDL *listB,
                         double tol);
/* When the two faces' surfaces are one analytic surface: both lists
 * emptied and filled with the overlap pieces opened at the pair's nodes
 * of negative code.
 * @return 1 one surface (lists hold the pieces); 0 not, or a kernel
 *         error (*status set, the lists hold what was made). */
int ag_xff_coincident(const AG_FFXD_NODE *pair, double tol, AG_TEDL **listA, AG_TEDL **listB,
                      int *status);
/* Appends the overlap pieces not yet in the lists, each finished alone
 * (ends and orientation).
 * @return the number appended (stops at a kernel error, *status set). */
int ag_xff_overlap_add(const AG_FFXD_NODE *pair, double tol, AG_TEDL **listA,
                       AG_TEDL **listB, int *status);

#endif
