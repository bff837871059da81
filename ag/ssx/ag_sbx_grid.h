/* ag_sbx_grid.h: internal to the surface/surface engine (and, privately,
 * its tests): span steps on a surface's node grid as the subdivision
 * trees and the patch records use them.  A span is named by its corner,
 * the last node of its low knot run; knots are compared by value, so a
 * run of equal knots never makes a span. */
#ifndef AG_SBX_GRID_H
#define AG_SBX_GRID_H

#include "ag/ag.h"
#include "ag_o_srf.h"

/* along nonzero: u (columns), 0: v (rows). */

/* The knot value of x in that direction. */
inline double ag_sbx_knot(const AG_SNODE *x, int along) { return *ag_sn_knot(x, along); }

/* The corner of the span after the one at x (the last node of the next
 * knot run), or null when the grid ends first.  It may start at the last
 * knot: callers compare with the domain's end. */
inline AG_SNODE *ag_sbx_span_next(const AG_SNODE *x, int along) {
  AG_SNODE *y = ag_sn_next(x, along);
  if (!y) return nullptr;
  while (ag_sn_next(y, along) && ag_sbx_knot(ag_sn_next(y, along), along) == ag_sbx_knot(y, along))
    y = ag_sn_next(y, along);
  return y;
}

/* The corner of the span before the one at x (the last node of the knot
 * run below x's), or null when the grid ends first. */
inline AG_SNODE *ag_sbx_span_prev(const AG_SNODE *x, int along) {
  const double k = ag_sbx_knot(x, along);
  AG_SNODE *y = ag_sn_prev(x, along);
  while (y && ag_sbx_knot(y, along) == k) y = ag_sn_prev(y, along);
  return y;
}

/* The upper knot of the span at x (x's own knot when the grid ends). */
inline double ag_sbx_hi(const AG_SNODE *x, int along) {
  const double k = ag_sbx_knot(x, along);
  const AG_SNODE *y = ag_sn_next(x, along);
  while (y && ag_sbx_knot(y, along) == k) y = ag_sn_next(y, along);
  return y ? ag_sbx_knot(y, along) : k;
}

/* In x's row (along u) or column: the corner of the span starting at the
 * value first, walking back from x. */
inline AG_SNODE *ag_sbx_span_first(AG_SNODE *x, int along, double first) {
  while (ag_sn_prev(x, along) && ag_sbx_knot(x, along) > first) x = ag_sn_prev(x, along);
  return x;
}

/* In x's row or column: the corner of the span ending at the value last,
 * walking forward from x. */
inline AG_SNODE *ag_sbx_span_last(AG_SNODE *x, int along, double last) {
  while (ag_sn_next(x, along) && ag_sbx_knot(ag_sn_next(x, along), along) < last)
    x = ag_sn_next(x, along);
  return x;
}

/* The first and last knot of the surface's domain in that direction. */
inline double ag_sbx_first(const AG_SURFACE *s, int along) {
  return ag_sbx_knot(s->node0, along);
}
inline double ag_sbx_last(const AG_SURFACE *s, int along) {
  return ag_sbx_knot(s->noden, along);
}

/* The patch bounds of the span at corner: {u_lo, u_hi, v_lo, v_hi}. */
inline void ag_sbx_bounds(const AG_SNODE *corner, double *b) {
  b[0] = *corner->u;
  b[1] = ag_sbx_hi(corner, 1);
  b[2] = *corner->v;
  b[3] = ag_sbx_hi(corner, 0);
}

#endif
