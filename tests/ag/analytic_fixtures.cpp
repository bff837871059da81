// analytic_fixtures.cpp: exact nets of analytic surfaces for the tests.
#include "analytic_fixtures.h"

#include <math.h>

#include "ag/ag.h"

// Builds control nets by sweeping the points of CirclePts along a profile. Each surface function
// hands GridSpec a lambda that gives point (i, j), then sets the surface type and any pole flags.
// Coordinates are plain x, y, z, not multiplied by the weight that follows them. Even circle
// points lie on the circle and odd ones where the tangents meet, at radius 1/w: n = 4 gives (1, 1)
// with w = 0.707 at 45 degrees. n must be at least 3, since w falls to zero at n = 2.
std::vector<std::vector<double>> CirclePts(int n) {
  std::vector<std::vector<double>> p;
  const double a = 2 * AG_PI / n, w = cos(a / 2);
  for (int k = 0; k <= 2 * n; k++) {
    const double t = k * a / 2;
    if (k % 2 == 0)
      p.push_back({cos(t), sin(t), 1.0});
    else
      p.push_back({cos(t) / w, sin(t) / w, w});
  }
  // Rounding in cos and sin of a full turn would leave a tiny gap; the copy closes the circle
  // exactly.
  p.back() = p.front();
  return p;
}

// Each break appears once: n = 4 gives 0, 1, 2, 3, 4.
std::vector<double> CircleBreaks(int n) {
  std::vector<double> b;
  for (int k = 0; k <= n; k++) b.push_back(k);
  return b;
}

SrfSpec CylinderSpec(double r, double h, int n, bool inward) {
  const auto c = CirclePts(n);
  SrfSpec s = GridSpec(3, 2, 1, CircleBreaks(n), {0, 1}, [&](int i, int j) {
    const auto &q = c[(size_t)i];
    // Mirroring y reverses the sense of the circle but keeps its start point and weights.
    const double y = inward ? -q[1] : q[1];
    return std::vector<double>{r * q[0], r * y, j * h, q[2]};
  }, 1, 2, 1);
  s.stype = AG_SRF_CYLINDER;
  return s;
}

SrfSpec ConeSpec(double r0, double r1, double h) {
  const auto c = CirclePts(4);
  SrfSpec s = GridSpec(3, 2, 1, CircleBreaks(4), {0, 1}, [&](int i, int j) {
    const auto &q = c[(size_t)i];
    const double r = j ? r1 : r0;
    return std::vector<double>{r * q[0], r * q[1], j * h, q[2]};
  }, 1, 2, 1);
  s.stype = AG_SRF_CONE;
  // A zero radius collapses a whole row of points to one; 1 marks the v = 0 end and 2 the other.
  if (r0 == 0.0) s.polev = 1;
  if (r1 == 0.0) s.polev = 2;
  return s;
}

SrfSpec SphereSpec(double r) {
  // Meridian from the south pole: angles -90, -45 (apex), 0, 45, 90.
  const double w = sqrt(0.5);
  // Rows hold distance from the axis, height and weight. Point (1, 1) combines (1, -1, w) with (1,
  // 1, w) into (r, r, -r) and weight 0.5.
  const double mer[5][3] = {{0, -1, 1}, {1, -1, w}, {1, 0, 1}, {1, 1, w}, {0, 1, 1}};
  const auto c = CirclePts(4);
  SrfSpec s = GridSpec(3, 2, 2, {0, 1, 2}, CircleBreaks(4), [&](int i, int j) {
    const auto &q = c[(size_t)j];
    const double *m = mer[i];
    return std::vector<double>{r * m[0] * q[0], r * m[0] * q[1], r * m[1], m[2] * q[2]};
  }, 1, 2, 2);
  s.stype = AG_SRF_SPHERE;
  s.poleu = 3;
  return s;
}

SrfSpec TorusSpec(double R, double r) {
  const auto c = CirclePts(4);
  SrfSpec s = GridSpec(3, 2, 2, CircleBreaks(4), CircleBreaks(4), [&](int i, int j) {
    const auto &a = c[(size_t)i], &t = c[(size_t)j];
    const double rho = R + r * t[0];
    return std::vector<double>{rho * a[0], rho * a[1], r * t[1], a[2] * t[2]};
  }, 1, 2, 2);
  s.stype = AG_SRF_TORUS;
  return s;
}

// Radius points come to 1, 7/6, 5/4 and 11/8; evenly spaced heights make z linear in v.
SrfSpec RevolveSpec() {
  // Bezier points of rho(t) = 1 + t/2 - t^2/4 + t^3/8 and z = 2t.
  const double rho[4] = {1.0, 1.0 + 1.0 / 6, 1.0 + 1.0 / 3 - 1.0 / 12, 1.0 + 0.5 - 0.25 + 0.125};
  const auto c = CirclePts(4);
  SrfSpec s = GridSpec(3, 2, 3, CircleBreaks(4), {0, 1}, [&](int i, int j) {
    const auto &q = c[(size_t)i];
    return std::vector<double>{rho[j] * q[0], rho[j] * q[1], 2.0 * j / 3, q[2]};
  }, 1, 2, 1);
  s.stype = AG_SRF_REV;
  return s;
}

SrfSpec QuadSpec(const double *P00, const double *P10, const double *P01, const double *P11,
                 int stype) {
  // The first index runs along u, so P10 and P01 change places against the argument order.
  const double *P[2][2] = {{P00, P01}, {P10, P11}};
  SrfSpec s = GridSpec(3, 1, 1, {0, 1}, {0, 1}, [&](int i, int j) {
    return std::vector<double>{P[i][j][0], P[i][j][1], P[i][j][2]};
  });
  s.stype = stype;
  return s;
}
