// curve_fixtures.h: small curves with known shapes for the evaluation
// tests: the exact rational quadratic unit circle and random B-splines.
#ifndef ZT_TESTS_AF_CURVE_FIXTURES_H
#define ZT_TESTS_AF_CURVE_FIXTURES_H

#include <math.h>

#include <random>
#include <vector>

#include "af.h"

// A curve that owns its arrays.
struct OwnedNurb {
  std::vector<double> cv, knot;
  AF_NURB n;
  void Bind(int dim, int is_rat, int order) {
    AF_InitNurb(dim, is_rat, order, (int)(cv.size() / (dim + is_rat)), cv.data(), knot.data(),
                &n);
  }
};

// The unit circle in z = 0 as nine homogeneous vertices, corner weights
// sqrt(2)/2, knots 0,0,pi/2,pi/2,pi,pi,3pi/2,3pi/2,2pi,2pi.
inline OwnedNurb UnitCircle(double radius = 1.0) {
  OwnedNurb c;
  const double w = 0.7071067811865475;
  const double xy[9][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0},
                           {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
  for (int i = 0; i < 9; i++) {
    const double wi = (i % 2) ? w : 1.0;
    c.cv.insert(c.cv.end(), {radius * xy[i][0] * wi, radius * xy[i][1] * wi, 0.0, wi});
  }
  const double h = M_PI / 2;
  c.knot = {0, 0, h, h, 2 * h, 2 * h, 3 * h, 3 * h, 4 * h, 4 * h};
  c.Bind(3, 1, 3);
  return c;
}

// A random clamped B-spline with the given interior knot vector (distinct
// or repeated values), and random weights in [0.5, 2] when rational.
inline OwnedNurb RandomCurve(std::mt19937_64 &rng, int dim, int is_rat, int order,
                             const std::vector<double> &interior, double t0 = 0.0,
                             double t1 = 1.0) {
  OwnedNurb c;
  for (int i = 0; i < order - 1; i++) c.knot.push_back(t0);
  c.knot.insert(c.knot.end(), interior.begin(), interior.end());
  for (int i = 0; i < order - 1; i++) c.knot.push_back(t1);
  const int cv_count = (int)c.knot.size() - order + 2;
  std::uniform_real_distribution<double> coord(-5.0, 5.0), weight(0.5, 2.0);
  for (int i = 0; i < cv_count; i++) {
    const double w = is_rat ? weight(rng) : 1.0;
    for (int d = 0; d < dim; d++) c.cv.push_back(coord(rng) * w);
    if (is_rat) c.cv.push_back(w);
  }
  c.Bind(dim, is_rat, order);
  return c;
}

#endif
