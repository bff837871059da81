/* ag_xss_piece.h: the walk over a boundary side curve's pieces together
 * with its 2D partner's, shared by the overlap merge and the boundary
 * pass. */
#ifndef AG_XSS_PIECE_H
#define AG_XSS_PIECE_H

#include "ag/ag.h"

/* The pieces of c3 in ring order with those of c2; f returns 0 to stop. */
template <typename F>
inline void ag_xss_each_piece(AG_CURVE *c3, AG_CURVE *c2, F f) {
  if (!c3 || !c2 || !c3->bs0 || !c2->bs0) return;
  AG_SPLINE *p = c3->bs0, *q = c2->bs0;
  do {
    if (!f(p, q)) return;
    p = p->next;
    q = q->next;
  } while (p != c3->bs0 && q != c2->bs0);
}

#endif
