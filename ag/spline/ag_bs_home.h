/* ag_bs_home.h: kernel-internal: the shared allocation in which the
 * pieces of a curve are made one after another (records with their
 * control points), for copies of curves and for the cut of a curve into
 * its one-span pieces.  Readers going through a curve's pieces (the pick
 * filter, the box) then stream through one block instead of one page per
 * piece.  Not part of the kernel's public face. */
#ifndef AG_SPLINE_AG_BS_HOME_H
#define AG_SPLINE_AG_BS_HOME_H

#include "ag/ag_spline.h"

/* Copies count splines from first on (ring order) into a new ring, the
 * copies' records and control points in one allocation one after another
 * (each copy as ag_bs_copy makes it otherwise; a piece deleted or let go
 * early keeps its part of the allocation until the last copy goes).  The
 * copy of first; null for a null first, count below 1, a spline that
 * cannot be copied or a failed allocation (nothing left behind).  Without
 * room for the one allocation each copy gets a home of its own. */
AG_SPLINE *ag_bs_copy_pieces(const AG_SPLINE *first, int count);

/* Homes for the one-span pieces a curve is cut into, made one after
 * another in one allocation as the cut goes (ag_ob_to_crv), so that the
 * pieces' records and points lie in ring order without a copy. */
struct AG_PIECE_HOMES {
  void *group; /* the allocation; held until closed, then it goes with
                * its last home */
  char *at;    /* where the next home is made */
  char *end;
  long made;   /* homes made */
};
/* Room for the homes of every one-span piece of crv's splines (one piece
 * per distinct knot inside a spline's domain, and one): 0; -1 for a
 * curve without pieces, a piece without domain nodes, the kernel not
 * started or a failed allocation (homes then holds nothing). */
int ag_piece_homes_open(AG_PIECE_HOMES *homes, const AG_CURVE *crv);
/* ag_bs_alloc with a home block of the (m+n) points right after the
 * record, made in homes; null when homes has no room left (or is empty
 * or null). */
AG_SPLINE *ag_piece_homes_alloc(AG_PIECE_HOMES *homes, int dim, AG_SPLINE *next, AG_SPLINE *prev,
                                int ctype, int m, int n, int rat, int form);
/* ag_bs_pts_move into to's home block (to from ag_piece_homes_alloc,
 * with room for the points): 0, or -1 when to has no home or no room
 * (nothing changes).  Allocates nothing. */
int ag_bs_pts_move_home(AG_SPLINE *from, AG_SPLINE *to, AG_CNODE *a, AG_CNODE *b);
/* Moves bs (nodes, knots, box and property list) into a new record made
 * in homes, its points copied into the home, and puts it in bs's place in
 * its ring; bs's record goes.  The record to use from now on: the new
 * one, or bs itself (unchanged) when homes has no room or bs has points
 * off its m+n nodes. */
AG_SPLINE *ag_piece_homes_take(AG_PIECE_HOMES *homes, AG_SPLINE *bs);
/* Ends the cut: crv's record (crv may be null), for a curve without owner
 * or hanger, moves into its first piece's free curve slot (*crv then
 * changes) when a home was made, and the allocation goes now when no home
 * in it is held (else with the last of them).  homes is left empty. */
void ag_piece_homes_close(AG_PIECE_HOMES *homes, AG_CURVE **crv);
/* ag_bs_split, the part before t made in homes when it has room for it
 * (homes may be null). */
AG_SPLINE *ag_bs_split_in(AG_SPLINE *bs, double t, AG_PIECE_HOMES *homes);

#endif
