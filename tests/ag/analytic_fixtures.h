/* analytic_fixtures.h: exact rational nets of analytic surfaces for tests
 * (planes, cylinders, cones, spheres, tori, surfaces of revolution), made
 * from quarter-circle (or n equal spans) rational quadratics with weights
 * 1, cos(a/2), 1, read through the kernel's surface reader. */
#ifndef ZT_TESTS_AG_ANALYTIC_FIXTURES_H
#define ZT_TESTS_AG_ANALYTIC_FIXTURES_H

#include <vector>

#include "srf_fixtures.h"

/* The 2n+1 control points (x, y, w) of a full unit circle in n equal
 * rational quadratic spans, starting at (1, 0), counter-clockwise. */
std::vector<std::vector<double>> CirclePts(int n);
/* Knot runs of such a circle on [0, n] (interior knots doubled). */
std::vector<double> CircleBreaks(int n);

/* Cylinder about +z through the origin, radius r, height h; circles in u
 * (n spans), rulings in v.  inward reverses the circle (normals point to
 * the axis). */
SrfSpec CylinderSpec(double r, double h, int n = 4, bool inward = false);
/* Cone about +z from radius r0 at z = 0 to r1 at z = h (r0 = 0: an apex,
 * with the v pole flag set). */
SrfSpec ConeSpec(double r0, double r1, double h);
/* Sphere about the origin, radius r: meridians in u (two quarter spans,
 * south to north, poles on both u sides), parallels in v (four spans). */
SrfSpec SphereSpec(double r);
/* Torus about +z: major circles in u (four spans), tube circles in v. */
SrfSpec TorusSpec(double R, double r);
/* Surface of revolution about +z: circles in u (four spans), the cubic
 * profile (rho, z) = (1 + t/2 - t^2/4 + t^3/8, 2t) in v over [0, 1]. */
SrfSpec RevolveSpec();
/* Bilinear patch with the four corners (each 3 values) P00, P10, P01, P11. */
SrfSpec QuadSpec(const double *P00, const double *P10, const double *P01, const double *P11,
                 int stype);

#endif
