/* srf_edit_util.h: checks shared by the surface-edit tests: dense point
 * comparison of two surfaces, control nets and knot lists read from the
 * grid, and a periodic test surface. */
#ifndef ZT_TESTS_AG_SRF_EDIT_UTIL_H
#define ZT_TESTS_AG_SRF_EDIT_UTIL_H

#include <vector>

#include "srf_fixtures.h"

/* A copy of s (ag_srf_copy into a new record). */
SrfPtr CopyOf(AG_SURFACE *s);
/* The largest distance between a and b at n x n parameters over [u0, u1]
 * x [v0, v1] (both evaluated there). */
double MaxGap(AG_SURFACE *a, AG_SURFACE *b, double u0, double u1, double v0, double v1,
              int n = 29);
/* MaxGap over b's domain. */
double MaxGapOn(AG_SURFACE *a, AG_SURFACE *b, int n = 29);
/* The control points from node0, row by row, as stored. */
std::vector<double> Net(const AG_SURFACE *s);
/* The knot values of node0's row (u) or column (v), all positions. */
std::vector<double> KnotsU(const AG_SURFACE *s);
std::vector<double> KnotsV(const AG_SURFACE *s);
/* The domain as {u0, u1, v0, v1}. */
std::vector<double> Domain(const AG_SURFACE *s);
/* A bi-quadratic surface periodic in u (four spans, uniform knots) and
 * clamped in v (two spans). */
SrfPtr PeriodicU();

#endif
