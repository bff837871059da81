// curve_fixtures.h: small curves with known shapes for the evaluation
// tests: the exact rational quadratic unit circle and random B-splines.
#ifndef ZT_TESTS_AF_CURVE_FIXTURES_H
#define ZT_TESTS_AF_CURVE_FIXTURES_H

#include <math.h>

#include <random>
#include <vector>

#include "af/af.h"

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

// One step of the rotation-minimising frame by double reflection (Wang,
// Juettler, Zheng and Liu, 2008): carries the reference vector r from the
// point P0 with unit tangent T0 to P1 with unit tangent T1.  An independent
// construction that the frame tests compare against.
inline void DoubleReflectionStep(const double P0[3], const double T0[3], const double P1[3],
                                 const double T1[3], double r[3]) {
  double v1[3], rL[3], tL[3], v2[3];
  for (int i = 0; i < 3; i++) v1[i] = P1[i] - P0[i];
  const double c1 = AF_DotProduct(3, v1, v1);
  const double a = 2 * AF_DotProduct(3, v1, r) / c1, b = 2 * AF_DotProduct(3, v1, T0) / c1;
  for (int i = 0; i < 3; i++) {
    rL[i] = r[i] - a * v1[i];
    tL[i] = T0[i] - b * v1[i];
    v2[i] = T1[i] - tL[i];
  }
  const double c2 = AF_DotProduct(3, v2, v2);
  const double e = c2 > 0 ? 2 * AF_DotProduct(3, v2, rL) / c2 : 0.0;
  for (int i = 0; i < 3; i++) r[i] = rL[i] - e * v2[i];
}

#endif
