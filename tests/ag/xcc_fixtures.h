/* xcc_fixtures.h: curve/curve intersection in tests: running ag_xcc_eps
 * on two curves and reading its records, and the curves the tests and the
 * benchmark share (circles, the two wave cubics). */
#ifndef ZT_TESTS_AG_XCC_FIXTURES_H
#define ZT_TESTS_AG_XCC_FIXTURES_H

#include <vector>

#include "ag/ag.h"
#include "spline_fixtures.h"

/* The records (copies, in ring order), the status and the tolerance the
 * intersector used. */
struct XccResult {
  std::vector<AG_CCXD> recs;
  int status = 0;
  double eps = 0.0;
  bool ring_sound = true;
};
XccResult Intersect(AG_CURVE *a, AG_CURVE *b, double eps);
/* The records of a ring in order. */
std::vector<AG_CCXD> RingRecords(AG_CCXD *head);

/* The full counter-clockwise plane circle about c of radius r starting at
 * angle a0 (radians). */
AG_CURVE *MakeCircle(const std::vector<double> &c, double r, double a0);
/* A planar cubic with n control points (i + dx, amp sin(freq i + phase))
 * on clamped uniform knots 0..n-3. */
AG_CURVE *MakeWave(double dx, double amp, double freq, double phase, int n = 60);

#endif
