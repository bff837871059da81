/* ag_zero_int.h: the zero-set resolution's cell pairing, internal to the
 * kernel (and its tests, which build cells of their own). */
#ifndef AG_ZERO_INT_H
#define AG_ZERO_INT_H

#include "ag/ag_zero.h"

/* Pairs two entering records A[0], A[1] with two leaving records B[0],
 * B[1] of the cell along the chord between perimeter-gap midpoints that
 * crosses no zero of the cell's patch: 1 paired; 0 when the chord crosses
 * the zero set, or when a record lies on none of the cell's edges (then
 * reported through the error hook, AG_ERR_ZERO_RSLV error 2, with a null
 * status word, and printed). */
int ag_zero_cell_pair4(AG_ZERO_CELL *c, AG_ZERO_LINK **A, AG_ZERO_LINK **B);

#endif
