/* spline_fixtures.h: building kernel splines for tests from plain arrays:
 * node knots (equal neighbours share one double, as the kernel's runs do)
 * and control points, plus readers of a spline's knots and runs. */
#ifndef ZT_TESTS_AG_SPLINE_FIXTURES_H
#define ZT_TESTS_AG_SPLINE_FIXTURES_H

#include <memory>
#include <vector>

#include "ag/ag.h"

/* A spline of degree m whose 2m+n-1 node knots are `knots` (n follows from
 * their count) and whose m+n control points are `points` (dim values each,
 * or dim+1 with the weight last when rat is not 0, in the layout rat
 * asks for).  Null when the counts do not fit. */
AG_SPLINE *MakeSpline(int dim, int m, const std::vector<double> &knots,
                      const std::vector<double> &points, int rat = 0,
                      int form = 0, int ctype = 0);

/* A clamped spline with uniform integer knots 0..n and the given points. */
AG_SPLINE *MakeClamped(int dim, int m, const std::vector<double> &points,
                       int rat = 0);

/* The node knots from the first node, and the run lengths (multiplicities
 * by shared doubles). */
std::vector<double> NodeKnots(const AG_SPLINE *bs);
std::vector<int> Runs(const AG_SPLINE *bs);

/* The control point of the k-th node from node0. */
double *ControlPoint(AG_SPLINE *bs, int k);

/* Owns a spline and deletes it with ag_ob_delete. */
struct SplineDeleter {
  void operator()(AG_SPLINE *bs) const { ag_db_bs(&bs); }
};
typedef std::unique_ptr<AG_SPLINE, SplineDeleter> SplinePtr;

/* A curve of the given form holding the pieces (each alone in its ring)
 * in order; bs = bs0.  The curve owns the pieces. */
AG_CURVE *MakeCurve(int dim, const std::vector<AG_SPLINE *> &pieces, int form = 0);

/* A straight degree-1 spline from P0 to P1 over [t0, t1]. */
AG_SPLINE *MakeLine(int dim, const std::vector<double> &P0, const std::vector<double> &P1,
                    double t0, double t1);

/* Owns a curve and deletes it with ag_ob_delete. */
struct CurveDeleter {
  void operator()(AG_CURVE *crv) const { ag_db_crv(&crv); }
};
typedef std::unique_ptr<AG_CURVE, CurveDeleter> CurvePtr;

#endif
