/* xss_fixtures.h: what the surface/surface tests share: analytic nets
 * moved rigidly, a pair of surfaces with its result header, and the
 * implicit residual of a point on a recognised analytic surface. */
#ifndef ZT_TESTS_AG_XSS_FIXTURES_H
#define ZT_TESTS_AG_XSS_FIXTURES_H

#include "ag/ag.h"
#include "srf_fixtures.h"

/* spec moved rigidly: each control point p becomes R p + T (R row-major). */
SrfSpec Moved(SrfSpec s, const double R[9], const double T[3]);
SrfSpec Shifted(SrfSpec s, double x, double y, double z);
/* Rotation by a about the x axis / the y axis. */
SrfSpec TiltedX(SrfSpec s, double a);
SrfSpec TiltedY(SrfSpec s, double a);

/* Two surfaces and their result header (ftol 1e-6), freed together. */
struct Pair {
  SrfPtr a, b;
  AG_XSS_3D_HEADER *xh = nullptr;
  Pair(const SrfSpec &sa, const SrfSpec &sb);
  ~Pair();
  int ncrvs() const { return xh->x_crvs->n; }
  int npts() const { return xh->x_pts->n; }
  AG_CURVE *crv(int i) const;
};

/* The distance of P from the plane (or planar quad), sphere, cylinder or
 * cone that the surface's recognised record describes; 1e300 for other
 * kinds. */
double Residual(AG_SURFACE *s, const double *P);

#endif
