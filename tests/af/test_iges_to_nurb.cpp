// Tests of the conversions of IGES arcs, conics and lines to NURBS curves:
// exact shapes (points on the circle, ellipse or parabola), end points and
// domains.
#include <math.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include "af_test_util.h"

namespace {

// Owns the arrays of one converted curve. The array pointers start null, the converter puts its
// own arrays there, and the destructor releases them with free, so they must come from malloc. A
// copy of this struct would free the same arrays twice.
struct Curve {
  AF_NURB n = {0, 0, 0, 0, nullptr, nullptr};
  ~Curve() {
    free(n.cv);
    free(n.knot);
  }
  // The knot vector has order + cv_count - 2 entries, with no extra knot at either end. With order
  // 3, 3 control points and knots -1, -1, 2, 2, t0 is knot[1] = -1 and t1 is knot[2] = 2.
  double t0() const { return n.knot[n.order - 2]; }
  double t1() const { return n.knot[n.cv_count - 1]; }
  void At(double t, double *P) const { AF_EvNurbPoint(&n, 0, t, P); }
};

/* Largest |f(P)| over samples of the curve, and its end points. */
template <typename F>
double MaxResidual(const Curve &c, F f, double *start, double *end) {
  double worst = 0.0;
  for (int k = 0; k <= 64; k++) {
    double P[3] = {0, 0, 0};
    c.At(c.t0() + (c.t1() - c.t0()) * k / 64.0, P);
    worst = fmax(worst, fabs(f(P)));
    // Copies three doubles whatever the dimension of the curve, so start and end need room for
    // three even when the curve is planar.
    if (k == 0) memcpy(start, P, sizeof P);
    if (k == 64) memcpy(end, P, sizeof P);
  }
  return worst;
}

}  // namespace

TEST(IgesArcToNurb, DomainsAreTheAngleRanges) {
  struct Case {
    const char *name;
    double center[2], start[2], end[2];
    int rc;
    // An end angle not above the start angle is raised by a full turn: from (0, 1) to (1, 0) the
    // range is pi/2 to 2 pi. Radii 1 and 1.00005 are averaged to 1.000025, which leaves each end
    // 2.5e-5 off, just inside the 2.6e-5 allowed. Radii 1 and 1.0002 are too far apart and are
    // refused.
    double t0, t1, radius, tolerance;  // of the points from the mean radius
  } cases[] = {
      {"quarter", {0, 0}, {1, 0}, {0, 1}, 0, 0, M_PI / 2, 1, 1e-12},
      {"three quarters", {0, 0}, {0, 1}, {1, 0}, 0, M_PI / 2, 2 * M_PI, 1, 1e-12},
      {"full circle from +x", {1, 2}, {1, 4}, {1, 4}, 0, 0, 2 * M_PI, 2, 1e-12},
      {"nearly equal radii", {0, 0}, {1, 0}, {-1.00005, 0}, 0, 0, M_PI, 1.000025, 2.6e-5},
      {"unequal radii", {0, 0}, {1, 0}, {0, 1.0002}, AF_ILLEGAL_INPUT, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    Curve k;
    MessageCapture cap;
    EXPECT_EQ(c.rc, AF_IGES_100ToNurb(0.5, c.center, c.start, c.end, 3, &k.n)) << c.name;
    if (c.rc) {
      EXPECT_TRUE(cap.Has("AF_IGES_100ToNurb: |StartPoint - Center| != |EndPoint - Center|"));
      continue;
    }
    EXPECT_EQ(1, k.n.is_rat);
    EXPECT_EQ(3, k.n.order);
    EXPECT_NEAR(c.t0, k.t0(), 1e-15) << c.name;
    EXPECT_NEAR(c.t1, k.t1(), 1e-15) << c.name;
    double s[3], e[3];
    const double worst = MaxResidual(
        k, [&](const double *P) { return hypot(P[0] - c.center[0], P[1] - c.center[1]) - c.radius; }, s, e);
    EXPECT_LE(worst, c.tolerance) << c.name;
    EXPECT_EQ(0.5, s[2]);
    // A full circle begins at angle 0 and not at the given point: with centre (1, 2) and radius 2
    // it starts at (3, 2) although the file says (1, 4). The 1e-4 for open arcs leaves room for
    // the averaged radius.
    if (c.t1 - c.t0 < 2 * M_PI - 1e-9) {
      EXPECT_NEAR(c.start[0], s[0], 1e-4) << c.name;
      EXPECT_NEAR(c.end[1], e[1], 1e-4) << c.name;
    } else {
      EXPECT_NEAR(c.center[0] + c.radius, s[0], 1e-15) << c.name;
      EXPECT_NEAR(c.center[1], s[1], 1e-15) << c.name;
    }
  }
}

TEST(IgesConicToNurb, EllipseArcsAndTheSeam) {
  // The coefficients belong to x^2, xy, y^2, x, y and 1 in that order, so this is x^2 + y^2 - 1 =
  // 0.
  const double circle[6] = {1, 0, 1, 0, 0, -1};
  struct Case {
    const char *name;
    double start[2], end[2];
    // The seam is angle 0, where the angle jumps by a full turn. One row ends on it, one passes
    // through it from -90 to 90 degrees, and equal end points mean the whole ellipse.
    double arc;  // angle swept counter-clockwise
    int rc;
  } cases[] = {
      {"quarter", {1, 0}, {0, 1}, M_PI / 2, 0},
      {"three quarters to the seam", {0, 1}, {1, 0}, 1.5 * M_PI, 0},
      {"right half through the seam", {0, -1}, {0, 1}, M_PI, 0},
      {"whole", {0, 1}, {0, 1}, 2 * M_PI, 0},
  };
  for (const Case &c : cases) {
    Curve k;
    EXPECT_EQ(c.rc, AF_IGES_104ToNurb(1, circle, 2.0, c.start, c.end, 3, &k.n)) << c.name;
    double s[3], e[3];
    const double worst = MaxResidual(k, [](const double *P) { return hypot(P[0], P[1]) - 1.0; }, s, e);
    EXPECT_LT(worst, 1e-12) << c.name;
    if (c.arc < 2 * M_PI) {
      EXPECT_NEAR(c.start[0], s[0], 1e-9) << c.name;
      EXPECT_NEAR(c.start[1], s[1], 1e-9) << c.name;
      EXPECT_NEAR(c.end[0], e[0], 1e-9) << c.name;
      EXPECT_NEAR(c.end[1], e[1], 1e-9) << c.name;
    }
    // The sweep: the curve runs counter-clockwise through the middle angle.
    double mid[3];
    k.At(0.5 * (k.t0() + k.t1()), mid);
    // A whole ellipse starts on its +x axis wherever the given points lie.
    const double a0 = c.arc < 2 * M_PI ? atan2(c.start[1], c.start[0]) : 0.0;
    // Points on the circle with the right ends could still belong to the complementary arc, and
    // the middle tells them apart. From (0, 1) to (1, 0) the middle angle is pi/2 + 0.75 pi, near
    // (-0.707, -0.707), while the short way round would pass (0.707, 0.707).
    const double a_mid = a0 + 0.5 * c.arc;
    EXPECT_NEAR(cos(a_mid), mid[0], 1e-9) << c.name;
    EXPECT_NEAR(sin(a_mid), mid[1], 1e-9) << c.name;
    EXPECT_EQ(2.0, mid[2]);
  }
}

TEST(IgesConicToNurb, RotatedAndShiftedEllipse) {
  // The ellipse (x'/3)^2 + (y'/1)^2 = 1 rotated by 30 degrees and moved to
  // (1, -2): a x^2 + b x y + c y^2 + d x + e y + f with exact coefficients.
  const double th = M_PI / 6, co = cos(th), si = sin(th), A = 1.0 / 9.0, C = 1.0;
  // The unequal axes and the 30 degree turn make b about -0.77, so the converter has to find the
  // axis directions from the xy term.
  const double a = A * co * co + C * si * si, b = 2 * (A - C) * co * si, c = A * si * si + C * co * co;
  const double x0 = 1, y0 = -2;
  // Comes from putting x - x0 and y - y0 into the centred form. The constant is the quadratic part
  // at the centre minus 1.
  const double coeff[6] = {a, b, c, -2 * a * x0 - b * y0, -2 * c * y0 - b * x0,
                           a * x0 * x0 + b * x0 * y0 + c * y0 * y0 - 1};
  auto value = [&](const double *P) {
    return coeff[0] * P[0] * P[0] + coeff[1] * P[0] * P[1] + coeff[2] * P[1] * P[1] +
           coeff[3] * P[0] + coeff[4] * P[1] + coeff[5];
  };
  // The ends of the long and the short half axis, a quarter turn apart counter-clockwise.
  const double start[2] = {x0 + 3 * co, y0 + 3 * si}, end[2] = {x0 - si, y0 + co};
  Curve k;
  EXPECT_EQ(0, AF_IGES_104ToNurb(1, coeff, 0.0, start, end, 2, &k.n));
  double s[3], e[3];
  EXPECT_LT(MaxResidual(k, value, s, e), 1e-12);
  EXPECT_NEAR(start[0], s[0], 1e-9);
  EXPECT_NEAR(start[1], s[1], 1e-9);
  EXPECT_NEAR(end[0], e[0], 1e-9);
  EXPECT_NEAR(end[1], e[1], 1e-9);
}

TEST(IgesConicToNurb, ParabolasHyperbolasAndDegenerateConics) {
  {
    const double coeff[6] = {1, 0, 0, 0, -1, 0};  // y = x^2
    const double start[2] = {-1, 1}, end[2] = {2, 4};
    Curve k;
    EXPECT_EQ(0, AF_IGES_104ToNurb(3, coeff, 0.0, start, end, 2, &k.n));
    // Stops the test here on a wrong count, because the loops below index six coordinates and four
    // knots.
    ASSERT_EQ(3, k.n.cv_count);
    EXPECT_EQ(0, k.n.is_rat);
    // The middle control point is where the end tangents meet: y = -2x - 1 and y = 4x - 4 cross at
    // (0.5, -2). The knots are the x range itself, so x serves as the parameter.
    const double cv[6] = {-1, 1, 0.5, -2, 2, 4};
    for (int i = 0; i < 6; i++) EXPECT_NEAR(cv[i], k.n.cv[i], 1e-14);
    const double knot[4] = {-1, -1, 2, 2};
    for (int i = 0; i < 4; i++) EXPECT_EQ(knot[i], k.n.knot[i]);
  }
  {
    const double coeff[6] = {0, 0, 1, -1, 0, 0};  // x = y^2: the axes are exchanged
    const double start[2] = {4, -2}, end[2] = {1, 1};
    Curve k;
    EXPECT_EQ(0, AF_IGES_104ToNurb(3, coeff, 0.0, start, end, 2, &k.n));
    double s[3], e[3];
    EXPECT_LT(MaxResidual(k, [](const double *P) { return P[0] - P[1] * P[1]; }, s, e), 1e-12);
    EXPECT_NEAR(4.0, s[0], 1e-12);
    EXPECT_NEAR(-2.0, s[1], 1e-12);
    EXPECT_NEAR(1.0, e[0], 1e-12);
    EXPECT_NEAR(1.0, e[1], 1e-12);
  }
  // A well-formed hyperbola gets a different code from input that describes no ellipse: no
  // quadratic terms, or x^2 + y^2 + 1 = 0, which no real point satisfies.
  struct Case {
    const char *name;
    int form;
    double coeff[6];
    int rc;
  } cases[] = {
      {"hyperbola", 2, {1, 0, -1, 0, 0, -1}, AF_FAILURE},
      {"all zero", 1, {0, 0, 0, 0, 0, 0}, AF_ILLEGAL_INPUT},
      {"a line", 1, {0, 0, 0, 1, 1, 0}, AF_ILLEGAL_INPUT},
      {"ellipse without points", 1, {1, 0, 1, 0, 0, 1}, AF_ILLEGAL_INPUT},
  };
  for (const Case &c : cases) {
    const double start[2] = {1, 0}, end[2] = {0, 1};
    Curve k;
    EXPECT_EQ(c.rc, AF_IGES_104ToNurb(c.form, c.coeff, 0.0, start, end, 2, &k.n)) << c.name;
  }
}

TEST(IgesLineToNurb, TwoPointsAndCoincidentEnds) {
  // Here the caller supplies the arrays, sized for two points of three coordinates and two knots.
  // They live on the stack, so the Curve struct, which frees its arrays, cannot hold them.
  double cv[6], knot[2];
  AF_NURB n = {0, 0, 0, 0, cv, knot};
  const double p0[3] = {1, 2, 3}, p1[3] = {4, 5, 6};
  EXPECT_EQ(0, AF_IGES_110ToNurb(p0, p1, 3, &n));
  EXPECT_EQ(2, n.order);
  EXPECT_EQ(6.0, cv[5]);
  EXPECT_EQ(1.0, knot[1]);
  // Coincident ends give 1 instead of 0, yet the curve is still filled in with two control points.
  EXPECT_EQ(1, AF_IGES_110ToNurb(p0, p0, 3, &n));
  EXPECT_EQ(2, n.cv_count);
  MessageCapture cap;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_IGES_110ToNurb(p0, p1, 4, &n));
  // The message quotes the text of the failed condition, so rewording that check in the converter
  // changes this string too.
  EXPECT_EQ("ILLEGAL INPUT: (!(dim < 2 || dim > 3 || !Point0 || !Point1)) failed", cap.Last());
}
