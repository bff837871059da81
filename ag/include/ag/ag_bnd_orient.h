/* ag_bnd_orient.h: the orientation of one boundary loop in its surface's
 * parameter plane, found by parameter lines: the btype the loop should
 * have. */
#ifndef AG_AG_BND_ORIENT_H
#define AG_AG_BND_ORIENT_H

#include "ag/ag_topo.h"

/* Routine id under which the orientation reports its errors. */
#define AG_ERR_BND_ORIENT 7760

/* 0 when the loop runs counter-clockwise (an outer loop), 1 when it runs
 * clockwise (a hole), -1 when the line met the loop nowhere, -2 for a
 * null loop.  A line through the box at 0.65717610598 of its shorter
 * side is crossed with the loop; the crossing of smallest u (v) decides
 * by the sign of the p-curve's derivative there.  Crossings at knots,
 * vertices or along the line move the line into the part below it, at
 * most 20 times.  Errors go to the error hook under routine 7760 with the
 * caller's status word, category 904, severity 2, and the answer is then
 * 1: error 1 an undecided crossing, 2 a box collapsed below 1e-9 in both
 * directions, 3 no answer after 20 lines. */
int ag_bnd_orient_lines(AG_BOUNDARY *bnd, int *status);
/* ag_bnd_orient_lines with a status word of its own: its errors are not
 * passed on (the answer is then 1). */
int ag_bnd_orient(AG_BOUNDARY *bnd);

#endif
