// Tests of the rational quadratic circles, ellipses and arcs and of the small
// circle constructions, against the exact circle.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include "af_malloc_fail.h"
#include "af_test_util.h"

namespace {

// A curve record with arrays large enough for any arc or ellipse.
struct ArcCurve {
  double cv[9 * 4];
  double knot[10];
  AF_NURB n;
  ArcCurve() { AF_InitNurb(0, 0, 0, 0, cv, knot, &n); }
};

// A circle in 3D: centre, unit radius vectors X, Y (perpendicular), radius.
struct Circle3 {
  double c[3], x[3], y[3], r;
  void At(double a, double *p) const {
    for (int i = 0; i < 3; i++) p[i] = c[i] + r * (cos(a) * x[i] + sin(a) * y[i]);
  }
  double Normal(int i) const {
    const double n[3] = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2],
                         x[0] * y[1] - x[1] * y[0]};
    return n[i];
  }
};

// A tilted plane: X = (1,2,2)/3, Y = (2,-2,1)/3 (orthonormal).
const Circle3 kTilted = {{1.5, -2.0, 0.25}, {1 / 3.0, 2 / 3.0, 2 / 3.0}, {2 / 3.0, -2 / 3.0, 1 / 3.0}, 2.5};
const Circle3 kUnit = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1.0};

// Largest deviation of sampled curve points from the circle (distance to the
// centre against the radius, and height above the circle's plane), and the
// largest drop of the angle along the curve, over the whole domain.
struct Deviation {
  double radial = 0, planar = 0, angle_step_min = 1e9;
};

Deviation Sample(const AF_NURB &n, const Circle3 &c, int samples = 400) {
  Deviation d;
  const double t0 = n.knot[n.order - 2], t1 = n.knot[n.cv_count - 1];
  double prev = -1;
  for (int k = 0; k <= samples; k++) {
    double p[3] = {0, 0, 0};
    EXPECT_GE(AF_EvNurbPoint(&n, 0, t0 + (t1 - t0) * k / samples, p), 0);
    double v[3];
    for (int i = 0; i < 3; i++) v[i] = p[i] - c.c[i];
    const double len = sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    double h = 0, cx = 0, cy = 0;
    for (int i = 0; i < 3; i++) {
      h += v[i] * c.Normal(i);
      cx += v[i] * c.x[i];
      cy += v[i] * c.y[i];
    }
    d.radial = fmax(d.radial, fabs(len - c.r));
    d.planar = fmax(d.planar, fabs(h));
    // Unwrapped angle about the circle's normal.
    double a = atan2(cy, cx);
    if (k > 0) {
      while (a < prev - M_PI) a += 2 * M_PI;
      d.angle_step_min = fmin(d.angle_step_min, a - prev);
    }
    prev = a;
  }
  return d;
}

void ExpectNear3(const double *e, const double *g, double tol, const char *what) {
  for (int i = 0; i < 3; i++) EXPECT_NEAR(e[i], g[i], tol) << what << " [" << i << "]";
}

}  // namespace

TEST(Ellipse, UnitCircleHasTheExactRingOfNineCvs) {
  ArcCurve a;
  const double c[2] = {0, 0}, x[2] = {1, 0}, y[2] = {0, 1};
  ASSERT_EQ(0, AF_QuadraticNurbEllipse(2, c, x, y, &a.n));
  EXPECT_EQ(a.cv, a.n.cv);  // the caller's arrays are reused
  EXPECT_EQ(2, a.n.dim);
  EXPECT_EQ(1, a.n.is_rat);
  EXPECT_EQ(3, a.n.order);
  EXPECT_EQ(9, a.n.cv_count);
  const double ring[9][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
  for (int k = 0; k < 9; k++) {
    const double w = a.cv[3 * k + 2];
    EXPECT_EQ((k & 1) ? 0.7071067811865475 : 1.0, w) << k;
    EXPECT_DOUBLE_EQ(ring[k][0], a.cv[3 * k] / w) << k;
    EXPECT_DOUBLE_EQ(ring[k][1], a.cv[3 * k + 1] / w) << k;
  }
  const double pi = M_PI;
  const double knots[10] = {0, 0, pi / 2, pi / 2, pi, pi, 3 * pi / 2, 3 * pi / 2, 2 * pi, 2 * pi};
  for (int i = 0; i < 10; i++) EXPECT_EQ(knots[i], a.knot[i]) << i;
  double p[3];
  // Every point lies on the unit circle.
  double worst = 0;
  for (int k = 0; k <= 1000; k++) {
    ASSERT_GE(AF_EvNurbPoint(&a.n, 0, 2 * pi * k / 1000, p), 0);
    worst = fmax(worst, fabs(hypot(p[0], p[1]) - 1.0));
  }
  EXPECT_LE(worst, 1e-14);
}

TEST(Ellipse, TiltedCircleAndEllipseLieOnTheirShapes) {
  // A circle of radius 2.5 in the tilted plane, arrays allocated here.
  double X[3], Y[3];
  for (int i = 0; i < 3; i++) {
    X[i] = kTilted.r * kTilted.x[i];
    Y[i] = kTilted.r * kTilted.y[i];
  }
  AF_NURB n;
  AF_InitNurb(0, 0, 0, 0, nullptr, nullptr, &n);
  ASSERT_EQ(0, AF_QuadraticNurbEllipse(3, kTilted.c, X, Y, &n));
  Deviation d = Sample(n, kTilted);
  EXPECT_LE(d.radial, 1e-14 * 4);
  EXPECT_LE(d.planar, 1e-14 * 4);
  EXPECT_GT(d.angle_step_min, 0.0);  // runs counter-clockwise about X x Y
  EXPECT_DOUBLE_EQ(2 * M_PI * kTilted.r, n.knot[9]);  // arc length
  free(n.cv);
  free(n.knot);

  // Ellipse with semi-axes 3 and 1 about the origin; null centre.
  ArcCurve e;
  const double A0[2] = {3, 0}, A1[2] = {0, 1};
  ASSERT_EQ(0, AF_QuadraticNurbEllipse(2, nullptr, A0, A1, &e.n));
  EXPECT_DOUBLE_EQ(4 * M_PI, e.knot[9]);
  for (int k = 0; k <= 200; k++) {
    double p[2];
    ASSERT_GE(AF_EvNurbPoint(&e.n, 0, 4 * M_PI * k / 200, p), 0);
    EXPECT_NEAR(1.0, p[0] * p[0] / 9 + p[1] * p[1], 1e-14);
  }
}

TEST(Ellipse, RefusesMissingOrZeroAxes) {
  ArcCurve a;
  const double x[2] = {1, 0}, zero[2] = {0, 0};
  MessageCapture cap;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_QuadraticNurbEllipse(1, nullptr, x, x, &a.n));
  EXPECT_EQ("ILLEGAL INPUT: (!(dim < 2 || !Axis0 || !Axis1 || !pNurb)) failed", cap.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_QuadraticNurbEllipse(2, nullptr, x, zero, &a.n));
  EXPECT_EQ("ILLEGAL INPUT: (!(r0 == 0.0 || r1 == 0.0)) failed", cap.Last());
  EXPECT_EQ("CIRCLE.cpp", BaseName(cap.messages().back().file));
  EXPECT_EQ(0, a.n.cv_count);
}

TEST(Arc, SpanCountFollowsTheSweepAndPointsLieOnTheCircle) {
  const double pi = M_PI;
  struct Case {
    double sweep;
    int cv_count;
  } cases[] = {
      {0.3, 3},      {pi / 2, 3}, {pi / 2 + 1e-8, 3}, {2.0, 5}, {pi, 5},
      {3 * pi / 2, 9}, {4.0, 9},  {5.5, 9},           {2 * pi, 9},
  };
  const Circle3 *circles[2] = {&kUnit, &kTilted};
  for (const Circle3 *pc : circles) {
    const Circle3 &circle = *pc;
    for (const Case &c : cases) {
      double s[3], m[3], e[3];
      circle.At(0.0, s);
      circle.At(0.5 * c.sweep, m);
      circle.At(c.sweep, e);
      double N[3] = {circle.Normal(0), circle.Normal(1), circle.Normal(2)};
      for (int dim = 2; dim <= 3; dim++) {
        if (dim == 2 && pc != &kUnit) continue;
        ArcCurve a;
        ASSERT_EQ(0, AF_Quadratic3dNurbArc(dim, N, circle.c, circle.r, s, m, e, c.sweep, &a.n))
            << c.sweep;
        EXPECT_EQ(c.cv_count, a.n.cv_count) << c.sweep;
        EXPECT_EQ(dim, a.n.dim);
        EXPECT_EQ(1, a.n.is_rat);
        EXPECT_EQ(3, a.n.order);
        // Knots by arc length: the last is the sweep times the radius.
        EXPECT_NEAR(c.sweep * circle.r, a.knot[a.n.cv_count], 1e-14 * circle.r * 8) << c.sweep;
        if (dim == 2) {
          // Widen to 3D for the common checks.
          AF_ChangeBezierDim(2, 1, a.n.cv_count, a.cv, 3);
          a.n.dim = 3;
        }
        const Deviation d = Sample(a.n, circle);
        const double tol = circle.r * 1e-14;
        EXPECT_LE(d.radial, tol) << c.sweep << " dim " << dim;
        EXPECT_LE(d.planar, tol) << c.sweep;
        EXPECT_GT(d.angle_step_min, 0.0) << c.sweep;
        double p[3];
        ASSERT_GE(AF_EvNurbStart(&a.n, p), 0);
        ExpectNear3(s, p, tol, "start");
        ASSERT_GE(AF_EvNurbEnd(&a.n, p), 0);
        ExpectNear3(e, p, tol, "end");
        ASSERT_GE(AF_EvNurbPoint(&a.n, 0, 0.5 * a.knot[a.n.cv_count], p), 0);
        ExpectNear3(m, p, tol, "midpoint");
      }
    }
  }
}

TEST(Arc, HalfCircleOfRadiusTwoHasArcLengthKnots) {
  const double s[2] = {2, 0}, m[2] = {0, 2}, e[2] = {-2, 0};
  ArcCurve a;
  ASSERT_EQ(0, AF_Quadratic3dNurbArc(2, nullptr, nullptr, 2.0, s, m, e, M_PI, &a.n));
  const double pi = M_PI, knots[6] = {0, 0, pi, pi, 2 * pi, 2 * pi};
  ASSERT_EQ(5, a.n.cv_count);
  for (int i = 0; i < 6; i++) EXPECT_EQ(knots[i], a.knot[i]) << i;
  // Radius 0 parametrises by angle.
  ASSERT_EQ(0, AF_Quadratic3dNurbArc(2, nullptr, nullptr, 0.0, s, m, e, M_PI, &a.n));
  EXPECT_EQ(pi / 2, a.knot[2]);
  EXPECT_EQ(pi, a.knot[5]);
}

TEST(Arc, WorkerTurnsClockwiseForANegativeAngleWithoutNormal) {
  const double s[3] = {1, 0, 0}, m[3] = {0, -1, 0}, e[3] = {-1, 0, 0};
  ArcCurve a;
  ASSERT_EQ(0, AF_ArcCvsFromFrame(nullptr, nullptr, 1.0, s, m, e, -M_PI, &a.n));
  ASSERT_EQ(5, a.n.cv_count);
  // Clockwise about z is counter-clockwise about -z.
  const Circle3 below = {{0, 0, 0}, {1, 0, 0}, {0, -1, 0}, 1.0};
  const Deviation d = Sample(a.n, below);
  EXPECT_LE(d.radial, 1e-14);
  EXPECT_GT(d.angle_step_min, 0.0);
}

TEST(Arc, RefusedArguments) {
  const double s[3] = {1, 0, 0}, m[3] = {0, 1, 0}, e[3] = {-1, 0, 0};
  const double zero[3] = {0, 0, 0}, tilted[3] = {0, 1, 1};
  ArcCurve a;
  MessageCapture cap;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_Quadratic3dNurbArc(3, nullptr, nullptr, 1, s, m, e, 0.0, &a.n));
  EXPECT_EQ(
      "ILLEGAL INPUT: (!(!pNurb || dim < 2 || dim > 3 || !pStart || !pMidpoint || !pEnd || "
      "angle <= 0.0 || radius < 0.0)) failed",
      cap.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_Quadratic3dNurbArc(3, zero, nullptr, 1, s, m, e, 1.0, &a.n));
  EXPECT_EQ("ILLEGAL INPUT: (!(pNormal[0] == 0.0 && pNormal[1] == 0.0 && pNormal[2] == 0.0)) failed",
            cap.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_Quadratic3dNurbArc(2, tilted, nullptr, 1, s, m, e, 1.0, &a.n));
  EXPECT_EQ("ILLEGAL INPUT: (!(dim == 2 && (pNormal[0] != 0.0 || pNormal[1] != 0.0))) failed",
            cap.Last());
  EXPECT_EQ(3u, cap.errors());
  EXPECT_EQ(0, a.n.cv_count);
}

TEST(Arc, ArcRecordConvertsWithItsOwnSweep) {
  // Three quarters of the tilted circle, described only by its points.
  AF_ARC arc;
  memcpy(arc.center, kTilted.c, sizeof arc.center);
  for (int i = 0; i < 3; i++) arc.normal[i] = kTilted.Normal(i);
  kTilted.At(0.0, arc.start_point);
  kTilted.At(0.75 * M_PI, arc.midpoint);
  kTilted.At(1.5 * M_PI, arc.end_point);
  arc.dim = 3;
  AF_NURB n;
  AF_InitNurb(0, 0, 0, 0, nullptr, nullptr, &n);
  ASSERT_EQ(0, AF_ArcToNurb(&arc, &n));
  EXPECT_EQ(9, n.cv_count);
  EXPECT_NEAR(1.5 * M_PI * kTilted.r, n.knot[9], 1e-13);
  const Deviation d = Sample(n, kTilted);
  EXPECT_LE(d.radial, 1e-13);
  EXPECT_GT(d.angle_step_min, 0.0);
  free(n.cv);
  free(n.knot);
  MessageCapture cap;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_ArcToNurb(nullptr, &n));
}

TEST(CircleQuestions, SweepAngleOfEndAndMidpoint) {
  const double o[2] = {0, 0};
  struct Case {
    double sweep;
  } cases[] = {{0.5}, {M_PI / 2}, {2.0}, {M_PI}, {5.0}, {6.2}};
  for (const Case &c : cases) {
    // End at angle sweep, midpoint at sweep / 2, on a circle of radius 3.
    const double A[2] = {3 * cos(c.sweep), 3 * sin(c.sweep)};
    const double B[2] = {3 * cos(c.sweep / 2), 3 * sin(c.sweep / 2)};
    EXPECT_NEAR(c.sweep, AF_ArcSweepAngle(2, A, B, o), 1e-14 * 8) << c.sweep;
  }
  const double A[2] = {1, 0}, B[2] = {0, 1}, opposite[2] = {-1, 0};
  EXPECT_DOUBLE_EQ(M_PI, AF_ArcSweepAngle(2, A, B, o));
  EXPECT_EQ(6.283185307179586, AF_ArcSweepAngle(2, A, opposite, o));
  EXPECT_EQ(0.0, AF_ArcSweepAngle(2, A, A, o));
}

TEST(CircleQuestions, ArcMidpointsIn2dAnd3d) {
  const double r = sqrt(0.5);
  struct Case {
    const char *name;
    double p0[2], p1[2];
    int rc;
    double out[2];
  } cases[] = {
      {"quarter", {1, 0}, {0, 1}, 0, {r, r}},
      {"three quarters", {0, 1}, {1, 0}, 0, {-r, -r}},
      {"half", {1, 0}, {-1, 0}, 0, {0, 1}},
      {"full circle", {1, 0}, {1, 0}, 1, {-1, 0}},
      {"on the ray", {1, 0}, {2, 0}, -1, {-1, 0}},
  };
  const double o[2] = {0, 0}, centre3[3] = {1, 2, 3};
  const double up[3] = {0, 0, 1}, down[3] = {0, 0, -1};
  for (const Case &c : cases) {
    double out[2];
    EXPECT_EQ(c.rc, AF_ArcMidPoint2d(c.p0, c.p1, o, out)) << c.name;
    EXPECT_NEAR(c.out[0], out[0], 1e-15) << c.name;
    EXPECT_NEAR(c.out[1], out[1], 1e-15) << c.name;
    // The same arc about (1, 2, 3) in 3D, and reversed about -z.
    const double P0[3] = {c.p0[0] + 1, c.p0[1] + 2, 3}, P1[3] = {c.p1[0] + 1, c.p1[1] + 2, 3};
    double out3[3];
    EXPECT_EQ(c.rc, AF_CircleFrom3Points(P0, P1, centre3, up, out3)) << c.name;
    const double e3[3] = {c.out[0] + 1, c.out[1] + 2, 3};
    ExpectNear3(e3, out3, 1e-15 * 4, c.name);
  }
  const double P0[3] = {1, 0, 0}, P1[3] = {0, 1, 0}, o3[3] = {0, 0, 0};
  double out3[3];
  EXPECT_EQ(0, AF_CircleFrom3Points(P0, P1, o3, down, out3));
  const double e3[3] = {-r, -r, 0};
  ExpectNear3(e3, out3, 1e-15, "clockwise");
  const double along[3] = {2, 0, 0};
  EXPECT_EQ(-1, AF_CircleFrom3Points(P0, P1, o3, along, out3));
  EXPECT_EQ(-1, AF_CircleFrom3Points(o3, P1, o3, up, out3));
}

TEST(CircleQuestions, ArcCentreFromChordAndBulge) {
  struct Case {
    double p0[2], p1[2], k;
    int rc;
    double centre[2];
  } cases[] = {
      {{0, 0}, {2, 0}, 1.0, 0, {1, -1}},
      {{0, 0}, {2, 0}, -2.0, 0, {1, 2}},
      {{0, 0}, {2, 0}, 0.0, 1, {1, 0}},
      {{1, 1}, {1, 1}, 1.0, -1, {1, 1}},
      {{0, 0}, {0, 4}, 0.5, 0, {1, 2}},
  };
  for (const Case &c : cases) {
    double centre[2];
    EXPECT_EQ(c.rc, AF_ArcCenterFromChord(c.p0, c.p1, c.k, centre)) << c.k;
    EXPECT_EQ(c.centre[0], centre[0]) << c.k;
    EXPECT_EQ(c.centre[1], centre[1]) << c.k;
    // The centre is equidistant from both chord ends.
    EXPECT_DOUBLE_EQ(hypot(c.p0[0] - centre[0], c.p0[1] - centre[1]),
                     hypot(c.p1[0] - centre[0], c.p1[1] - centre[1]));
  }
}

TEST(CircleQuestions, CentreThroughThreePoints) {
  struct Case {
    const char *name;
    double p[3][2];
    int rc;
    double centre[2];
  } cases[] = {
      {"circle about (3, -2)", {{8, -2}, {3, 3}, {0, 2}}, 0, {3, -2}},
      {"right angle", {{0, 0}, {4, 0}, {4, 2}}, 0, {2, 1}},
      {"collinear", {{0, 0}, {1, 0}, {2, 0}}, -1, {0, 0}},
      {"coincident", {{1, 1}, {1, 1}, {2, 0}}, -1, {0, 0}},
      {"nearly collinear", {{0, 0}, {1, 1e-5}, {2, 0}}, 2, {1, (1e-10 - 1) / 2e-5}},
  };
  for (const Case &c : cases) {
    double centre[2] = {99, 99};
    EXPECT_EQ(c.rc, AF_CircleCenter2dFrom3Points(c.p[0], c.p[1], c.p[2], centre)) << c.name;
    if (c.rc < 0) continue;
    EXPECT_NEAR(c.centre[0], centre[0], 1e-14 * (1 + fabs(c.centre[0]))) << c.name;
    EXPECT_NEAR(c.centre[1], centre[1], 1e-10 * (1 + fabs(c.centre[1]))) << c.name;
  }
}

TEST(Arc, RefusedAllocationLeavesTheRecordAsItWas) {
  // The cv array comes first, then the knots; when the knots are refused
  // the new cv array is given back (LeakSanitizer watches).
  const char *texts[2] = {"OUT_OF_MEMORY: pNurb->cv = NULL", "OUT_OF_MEMORY: pNurb->knot = NULL"};
  const double x[2] = {1, 0}, y[2] = {0, 1}, s[2] = {1, 0}, m[2] = {0, 1}, e[2] = {-1, 0};
  for (int arc = 0; arc <= 1; arc++) {
    for (int nth = 1; nth <= 2; nth++) {
      AF_NURB n;
      AF_InitNurb(7, 7, 7, 7, nullptr, nullptr, &n);
      MessageCapture cap;
      {
        MallocFailure fail(nth);
        EXPECT_EQ(AF_OUT_OF_MEMORY,
                  arc ? AF_Quadratic3dNurbArc(2, nullptr, nullptr, 1, s, m, e, M_PI, &n)
                      : AF_QuadraticNurbEllipse(2, nullptr, x, y, &n));
        EXPECT_TRUE(fail.fired());
      }
      EXPECT_EQ(texts[nth - 1], cap.Last());
      EXPECT_EQ(7, n.dim);
      EXPECT_EQ(7, n.cv_count);
      EXPECT_EQ(nullptr, n.cv);
      EXPECT_EQ(nullptr, n.knot);
    }
  }
}
