/* periph_util.h: small helpers of the peripheral builder and solver tests:
 * straight and circular curves from points, the parameter of a curve's
 * sample nearest a point, and point evaluation of curves and surfaces. */
#ifndef ZT_TESTS_AG_PERIPH_UTIL_H
#define ZT_TESTS_AG_PERIPH_UTIL_H

#include <vector>

#include "ag/ag.h"
#include "spline_fixtures.h"

namespace periph {

/* A straight curve from P0 to P1 (dim 2 or 3) over its length. */
AG_CURVE *Line(const std::vector<double> &P0, const std::vector<double> &P1);
/* The full circle about c of radius r in the plane z = c[2] (dim 2: the
 * xy plane), counter-clockwise from c + (r, 0). */
AG_CURVE *Circle(const std::vector<double> &c, double r, int dim);
/* The parameter of the curve's sample (of n over its domain) nearest Q. */
double NearestParam(AG_CURVE *crv, const double *Q, int n = 4000);
/* The curve's point at t (dim values). */
std::vector<double> CurvePoint(AG_CURVE *crv, double t);
/* The surface's point at (u, v) (3 values). */
std::vector<double> SurfacePoint(AG_SURFACE *srf, double u, double v);
/* |a - b| over n values. */
double Dist(const double *a, const double *b, int n);

}  // namespace periph

#endif
