/* ag_bez_span.h: knot insertion on the m+1 points of one span (internal
 * to the kernel), shared by the span Bezier of the Bezier forms and the
 * Bezier-span walk of the spline class.  The points are w doubles each,
 * homogeneous; the knots are read from the span's nodes, and a run of
 * nodes is recognised by its shared knot double. */
#ifndef AG_BEZ_SPAN_H
#define AG_BEZ_SPAN_H

#include "ag/ag.h"

/* Inserts tR on Q[0..m] of the span at X until the run whose double is
 * stop has full multiplicity at the span's right end: 0; 3 when two knots
 * of a step coincide (within machine epsilon). */
int ag_span_clamp_right(const AG_CNODE *X, int m, double **Q, int w,
                        const double *stop, double tR);
/* Inserts tL (the right end being clamped at tR already) until the run of
 * stop is reached from the left: 0 or 3 as above. */
int ag_span_clamp_left(const AG_CNODE *X, int m, double **Q, int w,
                       const double *stop, double tL, double tR);

#endif
