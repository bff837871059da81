/* ssx_entry_fixtures.h: free-form surfaces with exact nets for the tests
 * of the whole surface/surface intersection (graphs of cubic polynomials
 * as bicubic splines, planes as bilinear nets with no stored type), and
 * the measures of a result: curve lengths, closure and the largest
 * distance of sampled curve points from both surfaces. */
#ifndef ZT_TESTS_AG_SSX_ENTRY_FIXTURES_H
#define ZT_TESTS_AG_SSX_ENTRY_FIXTURES_H

#include <vector>

#include "ag/ag.h"
#include "srf_fixtures.h"

/* The graph z = g(x) + h(y) over [x0, x1] x [y0, y1] as a bicubic spline
 * of nx by ny equal spans, exact: g and h are cubic polynomials given by
 * their four power coefficients. */
SrfSpec SsxGraphSpec(const double g[4], const double h[4], double x0, double x1, double y0,
                     double y1, int nx, int ny);
/* The bilinear net through the four corners (stored type 0). */
SrfSpec SsxQuadSpec(const double *P00, const double *P10, const double *P01, const double *P11);
/* The plane z = c over [x0, x1] x [y0, y1]; the plane x = c over
 * [y0, y1] x [z0, z1]. */
SrfSpec SsxPlaneZ(double c, double x0, double x1, double y0, double y1);
SrfSpec SsxPlaneX(double c, double y0, double y1, double z0, double z1);

/* The parameter range of a curve, its length (by 2000 chords per piece)
 * and whether its ends meet within 1e-6. */
void SsxCrvRange(AG_CURVE *c, double *t0, double *t1);
double SsxCrvLength(AG_CURVE *c);
bool SsxCrvClosed(AG_CURVE *c);
/* The largest distance of n + 1 points of c from the surface (its nearest
 * point found by the kernel's point inversion). */
double SsxCrvDistSrf(AG_CURVE *c, AG_SURFACE *s, int n = 200);
/* The curve point at fraction f of its range. */
void SsxCrvAt(AG_CURVE *c, double f, double *P);

/* A surface's stored type cleared (so the general engine meets it). */
SrfSpec SsxUntyped(SrfSpec s);

#endif
