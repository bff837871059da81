// Tests of the sweeps: the knot rule's examples, surfaces through their
// shapes, pipes that must be cylinders and tori, blends, two-rail sections
// spanning the rails, the section hook, checks and refused blocks.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "af_malloc_fail.h"
#include "af_test_util.h"
#include "curve_fixtures.h"
#include "fit_internal.h"

namespace {

const double kQuarter = M_PI / 2;
const std::vector<double> kCircleKnots = {0,        0,        kQuarter,     kQuarter,     M_PI,
                                          M_PI,     3 * kQuarter, 3 * kQuarter, 2 * M_PI, 2 * M_PI};

// The exact rational circle of radius r about C in the plane of the unit
// vectors A and B (homogeneous, nine control points, order 3).
std::vector<double> CircleCvs(const double *C, const double *A, const double *B, double r) {
  const double w = M_SQRT1_2;
  const double ab[9][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0},
                           {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
  std::vector<double> cv;
  for (int i = 0; i < 9; i++) {
    const double wi = (i % 2) ? w : 1.0;
    for (int d = 0; d < 3; d++) cv.push_back(wi * (C[d] + r * (ab[i][0] * A[d] + ab[i][1] * B[d])));
    cv.push_back(wi);
  }
  return cv;
}

// A surface record whose arrays the test frees.
struct SweptSurface {
  AF_NURB_SRF s;
  SweptSurface() { memset(&s, 0, sizeof s); }
  ~SweptSurface() {
    free(s.cv);
    free(s.knot[0]);
    free(s.knot[1]);
  }
  void Point(double u, double v, double *P) const {
    int hint[2] = {0, 0};
    double *out[1] = {P};
    EXPECT_EQ(0, AF_EvNurbSrfDerSided(&s, hint, u, v, 0, 1, out));
  }
  std::vector<double> Section(double u) const {
    std::vector<double> cv((size_t)s.cv_count[1] * (s.dim + s.is_rat));
    EXPECT_EQ(0, AF_EvNurbSrfIsoCvs(&s, 1, u, 0, s.cv_count[1] - 1, cv.data()));
    return cv;
  }
  double U0() const { return s.knot[0][s.order[0] - 2]; }
  double U1() const { return s.knot[0][s.cv_count[0] - 1]; }
  std::vector<double> Abscissae() const {
    std::vector<double> g(s.cv_count[0]);
    AF_GetGrevilleAbscissae(s.order[0], s.cv_count[0], s.knot[0], 0, s.cv_count[0] - 1, g.data());
    return g;
  }
};

// Sweep input over the given shapes (all with the circle's layout unless
// another is given).
struct SweepSetup {
  std::vector<std::vector<double>> shapes;
  std::vector<const double *> shape_ptr;
  std::vector<double> params[2];
  AF_SWEEP_INPUT in;
  SweepSetup(const AF_NURB *rail0, std::vector<double> p0,
             std::vector<std::vector<double>> shape_cvs, const AF_NURB *rail1 = nullptr,
             std::vector<double> p1 = {}) {
    memset(&in, 0, sizeof in);
    shapes = std::move(shape_cvs);
    for (auto &c : shapes) shape_ptr.push_back(c.data());
    params[0] = std::move(p0);
    params[1] = std::move(p1);
    in.shape_count = (int)shapes.size();
    in.shape_is_rat = 1;
    in.shape_order = 3;
    in.shape_cv_count = 9;
    in.shape_knot = kCircleKnots.data();
    in.shape_cv = shape_ptr.data();
    in.tolerance = 1e-6;
    in.apRail[0] = rail0;
    in.apRail[1] = rail1;
    in.aRailParameter[0] = params[0].data();
    in.aRailParameter[1] = rail1 ? params[1].data() : nullptr;
  }
};

OwnedNurb Line(const double *A, const double *B) {
  OwnedNurb c;
  c.cv = {A[0], A[1], A[2], B[0], B[1], B[2]};
  c.knot = {0, 1};
  c.Bind(3, 0, 2);
  return c;
}

// Half circle of radius r about C from C + r X through C + r Z to C - r X:
// the first five control points of the full circle, on kHalfCircleKnots.
const double kHalfCircleKnots[6] = {0, 0, 0.5, 0.5, 1, 1};
std::vector<double> HalfCircle(const double *C, const double *X, const double *Z, double r) {
  std::vector<double> full = CircleCvs(C, X, Z, r);
  return std::vector<double>(full.begin(), full.begin() + 5 * 4);
}

// Input of a sweep of two shapes at the ends [0, 1] of one or two rails:
// half circles (rational, order 3, five points) unless another layout is
// given.
struct TwoShapeInput {
  std::vector<double> shape[2];
  const double *cvs[2];
  const double p[2] = {0, 1};
  AF_SWEEP_INPUT in;
  TwoShapeInput(std::vector<double> s0, std::vector<double> s1, const AF_NURB *rail0,
                const AF_NURB *rail1, int is_rat = 1, int order = 3, int cv_count = 5,
                const double *knot = kHalfCircleKnots) {
    shape[0] = std::move(s0);
    shape[1] = std::move(s1);
    cvs[0] = shape[0].data();
    cvs[1] = shape[1].data();
    memset(&in, 0, sizeof in);
    in.shape_count = 2;
    in.shape_is_rat = is_rat;
    in.shape_order = order;
    in.shape_cv_count = cv_count;
    in.shape_knot = knot;
    in.shape_cv = cvs;
    in.apRail[0] = rail0;
    in.apRail[1] = rail1;
    in.aRailParameter[0] = p;
    in.aRailParameter[1] = rail1 ? p : nullptr;
  }
};

// ------------------------------------------------------------------------
// Knots along the rails
// ------------------------------------------------------------------------

TEST(SweepKnots, SingleSpanPiecesOfTheKnotRule) {
  // A straight rail refits as one cubic span per piece; the pieces between
  // the shapes have lengths 4 and 6.
  const double A[3] = {0, 0, 0}, B[3] = {0, 0, 10};
  OwnedNurb rail = Line(A, B);
  AF_NURB_SRF s;
  memset(&s, 0, sizeof s);
  s.order[0] = 4;
  double U[3];
  const double two[2] = {0.0, 1.0};
  ASSERT_EQ(0, GetSweepKnots(&rail.n, nullptr, 2, two, nullptr, 0.5e-6, 0, &s, U));
  ASSERT_EQ(4, s.cv_count[0]);
  const double L = 10;
  const double want2[6] = {0, 0, 0, L, L, L};
  for (int i = 0; i < 6; i++) EXPECT_NEAR(want2[i], s.knot[0][i], 1e-3) << i;
  EXPECT_EQ(0.0, U[0]);
  EXPECT_NEAR(L, U[1], 1e-3);
  free(s.knot[0]);
  s.knot[0] = nullptr;
  const double three[3] = {0.0, 0.4, 1.0};
  ASSERT_EQ(0, GetSweepKnots(&rail.n, nullptr, 3, three, nullptr, 0.5e-6, 0, &s, U));
  ASSERT_EQ(9, s.cv_count[0]);
  const double L1 = 4, L2 = 6;
  const double want3[11] = {0,           0,      0,           L1 / 3,  2 * L1 / 3, L1,
                            L1 + L2 / 3, L1 + 2 * L2 / 3, L1 + L2, L1 + L2, L1 + L2};
  for (int i = 0; i < 11; i++) EXPECT_NEAR(want3[i], s.knot[0][i], 1e-3) << i;
  EXPECT_NEAR(L1, U[1], 1e-3);
  EXPECT_NEAR(L1 + L2, U[2], 1e-3);
  free(s.knot[0]);
}

TEST(SweepKnots, ClosedRailGivesPeriodicKnotsAndAbscissae) {
  OwnedNurb circle = UnitCircle(2.0);
  AF_NURB_SRF s;
  memset(&s, 0, sizeof s);
  s.order[0] = 4;
  double U[2];
  const double p[2] = {0.0, 2 * M_PI};
  ASSERT_EQ(0, GetSweepKnots(&circle.n, nullptr, 2, p, nullptr, 1e-5, 1, &s, U));
  EXPECT_NEAR(4 * M_PI, U[1], 4 * M_PI * 1e-3);
  EXPECT_GE(s.cv_count[0], 6);
  EXPECT_EQ(1, AF_IsPeriodicKnotVector(4, s.cv_count[0], s.knot[0]));
  std::vector<double> g(s.cv_count[0]);
  int i0 = -1, i1 = -1;
  ASSERT_EQ(0, AF_GetSweepGrevAb(&s, 1, &i0, &i1, g.data()));
  EXPECT_EQ(s.cv_count[0] - 4, i1 - i0);
  EXPECT_GE(g[i0], s.knot[0][2]);
  EXPECT_LE(g[i1], s.knot[0][s.cv_count[0] - 1]);
  free(s.knot[0]);
  // Knots the abscissae cannot be had from.
  MessageCapture cap;
  AF_NURB_SRF bad;
  memset(&bad, 0, sizeof bad);
  double knot[4] = {0, 0, 1, 1};
  bad.order[0] = 1;
  bad.cv_count[0] = 4;
  bad.knot[0] = knot;
  EXPECT_EQ(-1, AF_GetSweepGrevAb(&bad, 0, &i0, &i1, g.data()));
  EXPECT_TRUE(cap.Has("AF_GetSweepGrevAb() bogus rail knots\n")) << cap.All();
}

// ------------------------------------------------------------------------
// One-rail sweeps
// ------------------------------------------------------------------------

TEST(OneRailSweep, PipeAlongALineIsACylinderThroughItsShapes) {
  const double A[3] = {1, 2, 0}, B[3] = {1, 2, 8};
  OwnedNurb rail = Line(A, B);
  const double X[3] = {1, 0, 0}, Y[3] = {0, 1, 0};
  const double C0[3] = {1, 2, 0}, C1[3] = {1, 2, 8};
  SweepSetup setup(&rail.n, {0.0, 1.0}, {CircleCvs(C0, X, Y, 1.5), CircleCvs(C1, X, Y, 1.5)});
  SweptSurface srf;
  ASSERT_EQ(0, AF_1RailSweep(&setup.in, &srf.s));
  EXPECT_EQ(3, srf.s.dim);
  EXPECT_EQ(1, srf.s.is_rat);
  EXPECT_EQ(4, srf.s.order[0]);
  EXPECT_EQ(3, srf.s.order[1]);
  EXPECT_EQ(9, srf.s.cv_count[1]);
  for (int i = 0; i < 10; i++) EXPECT_EQ(kCircleKnots[i], srf.s.knot[1][i]);
  // Through the shapes at the ends, exactly.
  const std::vector<double> first = srf.Section(srf.U0()), last = srf.Section(srf.U1());
  for (size_t k = 0; k < first.size(); k++) {
    EXPECT_NEAR(setup.shapes[0][k], first[k], 1e-12) << k;
    EXPECT_NEAR(setup.shapes[1][k], last[k], 1e-12) << k;
  }
  // Every point of the surface on the cylinder, z by arc length.
  for (int i = 0; i <= 40; i++)
    for (int j = 0; j <= 40; j++) {
      const double u = srf.U0() + (srf.U1() - srf.U0()) * i / 40, v = 2 * M_PI * j / 40;
      double P[3];
      srf.Point(u, v, P);
      EXPECT_NEAR(1.5, hypot(P[0] - 1, P[1] - 2), 1e-9) << u << " " << v;
      EXPECT_NEAR(u, P[2], 1e-3) << u << " " << v;
    }
}

// Distance of P from the torus about the z axis with radii R and r.
double TorusDistance(const double *P, double R, double r) {
  return fabs(hypot(hypot(P[0], P[1]) - R, P[2]) - r);
}

TEST(OneRailSweep, RepeatedShapeAroundACircleIsATorus) {
  // The rail: three quarters of a circle of radius 5 in z = 0.  The shape: a
  // circle of radius 1 in the rail's normal plane at its start; the second
  // shape is ignored with repeat_shape.
  OwnedNurb circle = UnitCircle(5.0);
  const double C[3] = {5, 0, 0}, X[3] = {1, 0, 0}, Z[3] = {0, 0, 1};
  const double far[3] = {0, -5, 0};
  SweepSetup setup(&circle.n, {0.0, 3 * kQuarter},
                   {CircleCvs(C, X, Z, 1.0), CircleCvs(far, X, Z, 0.2)});
  setup.in.repeat_shape = 1;
  SweptSurface srf;
  ASSERT_EQ(0, AF_1RailSweep(&setup.in, &srf.s));
  // The sections at the abscissae lie on the torus exactly; the cubic in u
  // between them nearly.
  for (double u : srf.Abscissae())
    for (int j = 0; j <= 16; j++) {
      double P[3];
      srf.Point(u, 2 * M_PI * j / 16, P);
      EXPECT_NEAR(0.0, TorusDistance(P, 5.0, 1.0), 1e-7) << u << " " << j;
    }
  for (int i = 0; i <= 60; i++)
    for (int j = 0; j <= 16; j++) {
      double P[3];
      srf.Point(srf.U0() + (srf.U1() - srf.U0()) * i / 60, 2 * M_PI * j / 16, P);
      EXPECT_NEAR(0.0, TorusDistance(P, 5.0, 1.0), 1e-3) << i << " " << j;
    }
  // The end is shape 0 carried to the end of the rail, not shape 1.
  double P[3];
  srf.Point(srf.U1(), 0.0, P);
  EXPECT_NEAR(0.0, P[0], 1e-7);
  EXPECT_NEAR(-6.0, P[1], 1e-7);
}

TEST(OneRailSweep, ClosedSweepAroundACircleIsAPeriodicTorus) {
  OwnedNurb circle = UnitCircle(4.0);
  const double C[3] = {4, 0, 0}, X[3] = {1, 0, 0}, Z[3] = {0, 0, 1};
  const std::vector<double> shape = CircleCvs(C, X, Z, 0.5);
  SweepSetup setup(&circle.n, {0.0, 2 * M_PI}, {shape, shape});
  setup.in.is_closed = 1;
  SweptSurface srf;
  ASSERT_EQ(0, AF_1RailSweep(&setup.in, &srf.s));
  EXPECT_EQ(2, AF_IsNurbSrfClosed(&srf.s, 0));
  for (int i = 0; i <= 60; i++)
    for (int j = 0; j <= 16; j++) {
      double P[3];
      srf.Point(srf.U0() + (srf.U1() - srf.U0()) * i / 60, 2 * M_PI * j / 16, P);
      EXPECT_NEAR(0.0, TorusDistance(P, 4.0, 0.5), 1e-3) << i << " " << j;
    }
}

// Radius about the z axis of the section of a sweep along it at u (the
// section's first point).
double SectionRadius(const SweptSurface &srf, double u) {
  double P[3];
  srf.Point(u, 0.0, P);
  return hypot(P[0], P[1]);
}

TEST(OneRailSweep, BlendsShapesAlongTheRail) {
  const double A[3] = {0, 0, 0}, B[3] = {0, 0, 9};
  OwnedNurb rail = Line(A, B);
  const double X[3] = {1, 0, 0}, Y[3] = {0, 1, 0};
  const double C0[3] = {0, 0, 0}, C1[3] = {0, 0, 3}, C2[3] = {0, 0, 6}, C3[3] = {0, 0, 9};
  // Two shapes of radius 1 and 3.
  struct Case {
    const char *name;
    int blend;
    double tenacity;
    std::function<double(double)> radius;  // of the arc-length fraction
  } cases[] = {
      {"local", 0, 0.0, [](double s) { return 1 + 2 * (3 * s * s - 2 * s * s * s); }},
      {"global", 1, 0.0, [](double s) { return 1 + 2 * s; }},
  };
  for (const Case &c : cases) {
    SweepSetup setup(&rail.n, {0.0, 1.0}, {CircleCvs(C0, X, Y, 1), CircleCvs(C3, X, Y, 3)});
    setup.in.blend_option = c.blend;
    setup.in.shape_tenacity = c.tenacity;
    SweptSurface srf;
    ASSERT_EQ(0, AF_1RailSweep(&setup.in, &srf.s)) << c.name;
    for (double u : srf.Abscissae())
      EXPECT_NEAR(c.radius(u / srf.U1()), SectionRadius(srf, u), 1e-3) << c.name << " " << u;
  }
  // Halfway both weigh a half, whatever the tenacity; a tenacity of 7 acts
  // as 5.
  std::vector<double> radius[3];
  const double tenacity[3] = {0.0, 5.0, 7.0};
  for (int k = 0; k < 3; k++) {
    SweepSetup setup(&rail.n, {0.0, 1.0}, {CircleCvs(C0, X, Y, 1), CircleCvs(C3, X, Y, 3)});
    setup.in.shape_tenacity = tenacity[k];
    SweptSurface srf;
    ASSERT_EQ(0, AF_1RailSweep(&setup.in, &srf.s));
    for (int i = 0; i <= 20; i++) radius[k].push_back(SectionRadius(srf, srf.U1() * i / 20));
    EXPECT_NEAR(2.0, radius[k][10], 1e-3) << tenacity[k];
  }
  EXPECT_EQ(radius[1], radius[2]);
  EXPECT_NE(radius[0], radius[1]);
  // Sharper blending keeps each shape's size longer.
  EXPECT_LT(radius[1][4], radius[0][4]);
  EXPECT_GT(radius[1][16], radius[0][16]);
  // Four shapes blended globally: the surface passes through each of them
  // (the shapes are evenly spaced, so their positions are abscissae).
  SweepSetup four(&rail.n, {0.0, 1.0 / 3, 2.0 / 3, 1.0},
                  {CircleCvs(C0, X, Y, 1), CircleCvs(C1, X, Y, 2.5), CircleCvs(C2, X, Y, 0.7),
                   CircleCvs(C3, X, Y, 2)});
  four.in.blend_option = 1;
  SweptSurface srf;
  ASSERT_EQ(0, AF_1RailSweep(&four.in, &srf.s));
  const double want[4] = {1, 2.5, 0.7, 2};
  for (int i = 0; i < 4; i++)
    EXPECT_NEAR(want[i], SectionRadius(srf, srf.U1() * i / 3), 2e-3) << i;
}

TEST(OneRailSweep, ThroughEachShapeOnACurvedRail) {
  // Three different shapes placed in the rotation-minimising frames of a
  // twisted rail at evenly spaced lengths.
  OwnedNurb rail;
  rail.cv = {0, 0, 0, 2, 0, 1, 4, 3, 1, 4, 6, 4, 1, 8, 6};
  rail.knot = {0, 0, 0, 1, 2, 2, 2};
  rail.Bind(3, 0, 4);
  double L = 0, t[3] = {0, 0, 2};
  const double third[3] = {0.0, 0.5, 1.0};
  ASSERT_GE(AF_ArcLengthPointsOnNurb(&rail.n, 0, 2, 3, third, 1e-10, t, &L), 0);
  AF_FRAME f[3];
  ASSERT_EQ(0, AF_Get1RailFrames(nullptr, &rail.n, 3, t, f));
  const double radius[3] = {1.0, 0.5, 0.8};
  std::vector<std::vector<double>> shapes;
  for (int i = 0; i < 3; i++) shapes.push_back(CircleCvs(f[i].P, f[i].X, f[i].Y, radius[i]));
  SweepSetup setup(&rail.n, {t[0], t[1], t[2]}, shapes);
  SweptSurface srf;
  ASSERT_EQ(0, AF_1RailSweep(&setup.in, &srf.s));
  EXPECT_NEAR(L, srf.U1(), 1e-3 * L);
  // The shapes' positions along u, as the sweep measures them.
  AF_NURB_SRF knots;
  memset(&knots, 0, sizeof knots);
  knots.order[0] = 4;
  double U[3];
  ASSERT_EQ(0, GetSweepKnots(&rail.n, nullptr, 3, t, nullptr, 0.5 * setup.in.tolerance, 0,
                             &knots, U));
  free(knots.knot[0]);
  EXPECT_EQ(srf.U1(), U[2]);
  for (int i = 0; i < 3; i++) {
    const std::vector<double> section = srf.Section(U[i]);
    // The first shape exactly.  The middle shape's position is no
    // abscissa: the surface there interpolates sections whose rail points
    // are placed by arc length to 0.0001 of the length between the shapes
    // (here about 7).  At the last one the section's frame and the shape's
    // come from two integrations of the frame equation (to 1e-6).
    const double tol[3] = {1e-12, 1e-3, 1e-6};
    for (size_t k = 0; k < section.size(); k++)
      EXPECT_NEAR(shapes[i][k], section[k], tol[i]) << "shape " << i << " value " << k;
  }
}

TEST(OneRailSweep, PlanarFramesKeepSectionsLevel) {
  // A rail climbing around: road-like frames keep a level shape level.
  OwnedNurb rail;
  rail.cv = {0, 0, 0, 3, 0, 1, 6, 3, 2, 6, 6, 3};
  rail.knot = {0, 0, 0, 1, 1, 1};
  rail.Bind(3, 0, 4);
  // A straight segment across the rail's start, level, as a degree-1 shape.
  // Both run along their frame's X: level and across the rail.
  const std::vector<double> seg0 = {0, -1, 0, 0, 1, 0}, seg1 = {7, 6, 3, 5, 6, 3};
  const double knot[2] = {0, 1};
  for (int fitted = 0; fitted < 2; fitted++) {
    TwoShapeInput input(seg0, seg1, &rail.n, nullptr, 0, 2, 2, knot);
    AF_SWEEP_INPUT &in = input.in;
    in.tolerance = 1e-5;
    in.frame_option = 1;
    if (!fitted) in.plane_normal[2] = 2.0;
    SweptSurface srf;
    int rc = AF_1RailSweep(&in, &srf.s);
    if (fitted) {
      // The rail's control points are not coplanar with z = const, but they
      // do have a fitted plane.
      ASSERT_EQ(0, rc);
      continue;
    }
    ASSERT_EQ(0, rc);
    for (double u : srf.Abscissae()) {
      double P[3], Q[3];
      srf.Point(u, 0.0, P);
      srf.Point(u, 1.0, Q);
      EXPECT_NEAR(P[2], Q[2], 1e-9) << u;
      EXPECT_NEAR(2.0, AF_Distance(3, P, Q), 1e-6) << u;
    }
  }
  // A straight rail has no plane to fit.
  const double A[3] = {0, 0, 0}, B[3] = {1, 1, 1};
  OwnedNurb line = Line(A, B);
  TwoShapeInput input(seg0, seg1, &line.n, nullptr, 0, 2, 2, knot);
  AF_SWEEP_INPUT &in = input.in;
  in.frame_option = 1;
  MessageCapture cap;
  SweptSurface srf;
  EXPECT_EQ(-2, AF_1RailSweep(&in, &srf.s));
  EXPECT_TRUE(cap.Has("AF_1RailSweep: can't invent planar frame normal.")) << cap.All();
}

// ------------------------------------------------------------------------
// Two-rail sweeps
// ------------------------------------------------------------------------

struct HookLog {
  std::vector<double> t0, t1;
  double lift = 0;
};

int Hook(void *ctx, double t0, double t1, AF_NURB *section) {
  HookLog *log = static_cast<HookLog *>(ctx);
  log->t0.push_back(t0);
  log->t1.push_back(t1);
  for (int j = 0; j < section->cv_count; j++) {
    double *p = section->cv + (size_t)j * 4;
    p[2] += log->lift * p[3];
  }
  return 0;
}

TEST(TwoRailSweep, SectionsSpanTheRailsAndTheHookSeesEachOne) {
  // Two diverging 2D rails and a half circle between them at the start.
  OwnedNurb rail0, rail1;
  rail0.cv = {1, 0, 0, 4, 1, 10};
  rail0.knot = {0, 0, 1, 1};
  rail0.Bind(2, 0, 3);
  rail1.cv = {-1, 0, -2, 5, -3, 10};
  rail1.knot = {0, 0, 1, 1};
  rail1.Bind(2, 0, 3);
  // Each shape runs from rail 0 over the top to rail 1.
  const double Xp[3] = {1, 0, 0}, Z[3] = {0, 0, 1}, C0[3] = {0, 0, 0}, C1[3] = {-1, 10, 0};
  TwoShapeInput input(HalfCircle(C0, Xp, Z, 1.0), HalfCircle(C1, Xp, Z, 2.0), &rail0.n, &rail1.n);
  AF_SWEEP_INPUT &in = input.in;
  in.tolerance = 1e-6;
  HookLog log;
  SweptSurface srf;
  ASSERT_EQ(0, AF_2RailSweep(&in, &log, Hook, &srf.s));
  EXPECT_EQ((size_t)srf.s.cv_count[0], log.t0.size());
  for (size_t k = 1; k < log.t0.size(); k++) {
    EXPECT_GT(log.t0[k], log.t0[k - 1]);
    EXPECT_GT(log.t1[k], log.t1[k - 1]);
  }
  EXPECT_EQ(0.0, log.t0.front());
  EXPECT_EQ(1.0, log.t1.back());
  // Each section: its ends on the rails, every point at the half width
  // from their midpoint (a half circle scaled between the rails).
  for (double u : srf.Abscissae()) {
    double A[3], B[3], M[3];
    srf.Point(u, 0.0, A);
    srf.Point(u, 1.0, B);
    for (int d = 0; d < 3; d++) M[d] = 0.5 * (A[d] + B[d]);
    const double hw = 0.5 * AF_Distance(3, A, B);
    double tA = 0, tB = 0, PA[3] = {0, 0, 0}, PB[3] = {0, 0, 0};
    ASSERT_GE(AF_EvNurbClosestPoint(1, &rail0.n, 0, 1, A, &tA), 0);
    ASSERT_GE(AF_EvNurbClosestPoint(1, &rail1.n, 0, 1, B, &tB), 0);
    AF_EvNurbPoint(&rail0.n, 0, tA, PA);
    AF_EvNurbPoint(&rail1.n, 0, tB, PB);
    // (to the closest-point search's precision)
    EXPECT_NEAR(0.0, hypot(A[0] - PA[0], A[1] - PA[1]), 1e-7) << u;
    EXPECT_NEAR(0.0, hypot(B[0] - PB[0], B[1] - PB[1]), 1e-7) << u;
    EXPECT_NEAR(0.0, A[2], 1e-12) << u;
    for (int j = 0; j <= 10; j++) {
      double P[3];
      srf.Point(u, j / 10.0, P);
      EXPECT_NEAR(hw, AF_Distance(3, P, M), 1e-9) << u << " " << j;
    }
  }
  // The hook's changes go into the surface.
  HookLog lift;
  lift.lift = 0.5;
  SweptSurface lifted;
  ASSERT_EQ(0, AF_2RailSweep(&in, &lift, Hook, &lifted.s));
  for (double u : lifted.Abscissae()) {
    double P[3], Q[3];
    srf.Point(u, 0.3, P);
    lifted.Point(u, 0.3, Q);
    EXPECT_NEAR(P[2] + 0.5, Q[2], 1e-9) << u;
  }
}

TEST(TwoRailSweep, RailsMeetingAtTheFirstShape) {
  OwnedNurb rail0, rail1;
  rail0.knot = {0, 1};
  rail0.cv = {0, 0, 0, 2, 10, 0};
  rail0.Bind(3, 0, 2);
  rail1.cv = {0, 0, 0, -2, 10, 0};
  rail1.knot = {0, 1};
  rail1.Bind(3, 0, 2);
  const double X[3] = {1, 0, 0}, Z[3] = {0, 0, 1}, C0[3] = {0, 0, 0}, C1[3] = {0, 10, 0};
  // At the meeting point the first shape is a small half circle of its own.
  TwoShapeInput input(HalfCircle(C0, X, Z, 0.3), HalfCircle(C1, X, Z, 2.0), &rail0.n, &rail1.n);
  const AF_SWEEP_INPUT &in = input.in;
  const std::vector<double> &s0 = input.shape[0];
  SweptSurface srf;
  ASSERT_EQ(0, AF_2RailSweep(&in, nullptr, nullptr, &srf.s));
  // The first section is the first shape unscaled.
  const std::vector<double> first = srf.Section(0.0);
  for (size_t k = 0; k < first.size(); k++) EXPECT_NEAR(s0[k], first[k], 1e-12) << k;
  // After it only the second shape weighs: half circles between the rails.
  const std::vector<double> g = srf.Abscissae();
  for (size_t k = 1; k < g.size(); k++) {
    double A[3], B[3], M[3];
    srf.Point(g[k], 0.0, A);
    srf.Point(g[k], 1.0, B);
    for (int d = 0; d < 3; d++) M[d] = 0.5 * (A[d] + B[d]);
    EXPECT_NEAR(0.2 * A[1], A[0], 1e-9) << g[k];  // on rail 0: x = y / 5
    double P[3];
    srf.Point(g[k], 0.5, P);
    EXPECT_NEAR(0.5 * AF_Distance(3, A, B), AF_Distance(3, P, M), 1e-9) << g[k];
  }
}

// ------------------------------------------------------------------------
// Checks and failures
// ------------------------------------------------------------------------

TEST(SweepInput, ChecksInOrder) {
  OwnedNurb circle = UnitCircle(3.0);
  const double A[3] = {0, 0, 0}, B[3] = {0, 0, 5};
  OwnedNurb line = Line(A, B);
  const double X[3] = {1, 0, 0}, Y[3] = {0, 1, 0};
  const std::vector<double> shape = CircleCvs(A, X, Y, 1);
  struct Case {
    const char *name;
    int rails;
    std::function<void(SweepSetup &)> change;
    const char *message;
  } cases[] = {
      {"fine", 1, [](SweepSetup &) {}, nullptr},
      {"one shape", 1, [](SweepSetup &s) { s.in.shape_count = 1; },
       "ILLEGAL INPUT: (pInput->shape_count >= 2) failed"},
      {"order above the cv count", 1, [](SweepSetup &s) { s.in.shape_order = 10; },
       "ILLEGAL INPUT: (pInput->shape_order >= 2 && pInput->shape_order <= "
       "pInput->shape_cv_count) failed"},
      {"negative tolerance", 1, [](SweepSetup &s) { s.in.tolerance = -1; },
       "ILLEGAL INPUT: (pInput->tolerance >= 0.0) failed"},
      {"blend 2", 1, [](SweepSetup &s) { s.in.blend_option = 2; },
       "ILLEGAL INPUT: (pInput->blend_option >= 0 && pInput->blend_option <= 1) failed"},
      {"equal parameters", 1, [](SweepSetup &s) { s.params[0][1] = s.params[0][0]; },
       "ILLEGAL INPUT: (t[i] > t[i - 1]) failed"},
      {"second rail on one rail", 1,
       [&](SweepSetup &s) {
         s.in.apRail[1] = &line.n;
         s.in.aRailParameter[1] = s.params[0].data();
       },
       "ILLEGAL INPUT: (pInput->apRail[r] == NULL && pInput->aRailParameter[r] == NULL) failed"},
      {"closed, short of the end", 1,
       [](SweepSetup &s) {
         s.in.is_closed = 1;
         s.params[0][1] = 0.5;
       },
       "ILLEGAL INPUT: (!(pInput->is_closed && (t[0] != t0 || t[n - 1] != t1))) failed"},
      {"outside the domain", 1, [](SweepSetup &s) { s.params[0][1] = 1.5; },
       "ILLEGAL INPUT: (t[n - 1] >= t0 && t[n - 1] <= t1) failed"},
      {"two rails, one given", 2, [](SweepSetup &) {},
       "ILLEGAL INPUT: (pNurb&&pNurb->knot&&pNurb->cv&&pNurb->dim>0 "
       "&&pNurb->is_rat>=0&&pNurb->is_rat<=1&&pNurb->order>=2&&pNurb->cv_count>=pNurb->order) "
       "failed"},
  };
  for (const Case &c : cases) {
    SweepSetup s(&line.n, {0.0, 1.0}, {shape, shape});
    c.change(s);
    MessageCapture cap;
    const int rc = CheckSweepInput(c.rails, &s.in);
    if (!c.message) {
      EXPECT_EQ(0, rc) << c.name;
      continue;
    }
    EXPECT_EQ(AF_ILLEGAL_INPUT, rc) << c.name;
    EXPECT_EQ(c.message, cap.Last()) << c.name;
    SweptSurface srf;
    if (c.rails == 1) {
      EXPECT_EQ(AF_ILLEGAL_INPUT, AF_1RailSweep(&s.in, &srf.s)) << c.name;
    }
  }
  MessageCapture cap;
  SweepSetup s(&line.n, {0.0, 1.0}, {shape, shape});
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_1RailSweep(&s.in, nullptr));
  EXPECT_EQ(AF_ILLEGAL_INPUT, CheckSweepInput(3, &s.in));
  (void)circle;
}

TEST(SweepFailures, FramesAlongTheChordAndRefusedBlocks) {
  // Rail 1 lies ahead of rail 0 along the direction of travel: the chord
  // between them is the forward direction, and no frame has an up.
  OwnedNurb rail0, rail1;
  rail0.cv = {0, 0, 10, 0};
  rail0.knot = {0, 1};
  rail0.Bind(2, 0, 2);
  rail1.cv = {1, 0, 11, 0};
  rail1.knot = {0, 1};
  rail1.Bind(2, 0, 2);
  const double X[3] = {1, 0, 0}, Z[3] = {0, 0, 1}, C[3] = {0.5, 0, 0};
  TwoShapeInput input(HalfCircle(C, X, Z, 0.5), HalfCircle(C, X, Z, 0.5), &rail0.n, &rail1.n);
  const AF_SWEEP_INPUT &in = input.in;
  {
    MessageCapture cap;
    SweptSurface srf;
    EXPECT_EQ(-3, AF_2RailSweep(&in, nullptr, nullptr, &srf.s));
    EXPECT_TRUE(cap.Has("AF_Get2RailFrame: up = 0")) << cap.All();
    EXPECT_EQ(nullptr, srf.s.cv);
    EXPECT_EQ(nullptr, srf.s.knot[0]);
  }
  // Every heap block of a one-rail sweep refused in turn: the sweep fails
  // cleanly (or absorbs the refusal) and frees what it built.
  OwnedNurb rail;
  rail.cv = {0, 0, 0, 2, 0, 1, 4, 3, 1, 4, 6, 4, 1, 8, 6};
  rail.knot = {0, 0, 0, 1, 2, 2, 2};
  rail.Bind(3, 0, 4);
  const double Y[3] = {0, 1, 0}, O[3] = {0, 0, 0}, E[3] = {1, 8, 6};
  SweepSetup setup(&rail.n, {0.0, 1.2, 2.0},
                   {CircleCvs(O, X, Y, 1), CircleCvs(O, X, Y, 2), CircleCvs(E, X, Y, 1)});
  setup.in.blend_option = 1;
  int refused = 0, absorbed = 0;
  for (int nth = 1;; nth++) {
    SweptSurface srf;
    int rc;
    bool fired;
    {
      MallocFailure fail(nth);
      rc = AF_1RailSweep(&setup.in, &srf.s);
      fired = fail.fired();
    }
    if (!fired) {
      EXPECT_EQ(0, rc);
      break;
    }
    if (rc == 0) {
      absorbed++;
      continue;
    }
    refused++;
    EXPECT_LT(rc, 0) << nth;
    EXPECT_EQ(nullptr, srf.s.cv) << nth;
    EXPECT_EQ(nullptr, srf.s.knot[0]) << nth;
    EXPECT_EQ(nullptr, srf.s.knot[1]) << nth;
  }
  EXPECT_GT(refused, 5);
}

}  // namespace
