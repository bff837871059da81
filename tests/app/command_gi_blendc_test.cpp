// The blend curves and the construction lines of the geometry-interface
// set run as zt_main runs them: the blends' ends against the curves they
// leave and enter (points, tangents, curvature vectors), their handles
// against the rules that make them, and tan, perp and ctan against the
// lines they must give.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "ag/ag.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_curve.h"
#include "ag/ag_srf_edit.h"
#include "ag/ag_tan_solve.h"
#include "ag/ag_topo_ops.h"
#include "command_fixture.h"
#include "display/objects.h"
#include "gi/gi_curves.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"
#include "gi_test_shapes.h"

using namespace command_fixture;
using namespace gi_test_shapes;

namespace {

typedef std::vector<double> V3;

AG_OB *Arc3(const V3 &a, const V3 &b, const V3 &c) {
  int status = 0;
  return ag_bs_circle(a.data(), b.data(), c.data(), 3, &status);
}

double Dist(const V3 &a, const V3 &b) { return Distance(a, b.data()); }

// Point, unit tangent and curvature vector at the start (end 0, from the
// right) or the end (1, from the left).
struct Frame {
  V3 P, T, K;
};
Frame EndFrame(AG_OB *ob, int end) {
  double d[2] = {0, 0}, P[3] = {0, 0, 0}, T[3] = {0, 0, 0}, K[3] = {0, 0, 0};
  ag_domain(ob, d);
  ag_eval1_geom(d[end], ob, end ? -1 : 1, P, T, K);
  return {{P[0], P[1], P[2]}, {T[0], T[1], T[2]}, {K[0], K[1], K[2]}};
}

double Dot(const V3 &a, const V3 &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

V3 Minus(const V3 &a, const V3 &b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// The curvature vector of the circle of the centre at P: (C - P) / r^2.
V3 CircleK(const V3 &C, const V3 &P) {
  const V3 d = Minus(C, P);
  const double r2 = Dot(d, d);
  return {d[0] / r2, d[1] / r2, d[2] / r2};
}

std::vector<V3> ControlPoints(AG_OB *ob) { return CurveControlPoints(ob); }

}  // namespace

class GiBlendcTest : public CommandTest {
 protected:
  AG_OB *InModel(AG_OB *ob) { return GetHeaderAgObject(AddKernelObject(ob)); }
  static std::string Top(double x, double y, double z = 0) {
    const double p[3] = {x, y, z};
    return ClickAt("Top", p);
  }
  static std::string AtFraction(AG_OB *ob, double f) {
    double d[2], P[3];
    ag_domain(ob, d);
    ag_eval1_0(d[0] + f * (d[1] - d[0]), ob, P);
    return ClickAt("Top", P);
  }
};

TEST_F(GiBlendcTest, BlendHandlePointFollowsTheChordRule) {
  struct Row {
    const char *what;
    V3 T;
    double h;  // the handle length for the chord (4, 0, 0)
    int32_t result;
  } rows[] = {
      {"along the chord", {1, 0, 0}, 2.0, 0},
      {"across the chord", {0, 1, 0}, 4.0, 0},
      {"at 60 degrees", {0.5, sqrt(0.75), 0}, 4.0, 0},
      {"at 45 degrees", {sqrt(0.5), sqrt(0.5), 0}, 2.0 / sqrt(0.5), 0},
      {"backwards", {-1, 0, 0}, 4.0, 0},
  };
  const double P[3] = {1, 1, 1}, Q[3] = {5, 1, 1};
  for (const Row &r : rows) {
    double H[3];
    EXPECT_EQ(GI_BlendHandlePoint(P, r.T.data(), Q, H), r.result) << r.what;
    for (int i = 0; i < 3; i++) EXPECT_NEAR(H[i], P[i] + r.h * r.T[i], 1e-12) << r.what;
  }
  double H[3];
  const double T[3] = {1, 0, 0};
  EXPECT_EQ(GI_BlendHandlePoint(P, T, P, H), 1);
  for (int i = 0; i < 3; i++) EXPECT_EQ(H[i], P[i]);
}

TEST_F(GiBlendcTest, Bcg2LeavesTheFirstCurveAndEntersTheSecondWithTheirCurvature) {
  // A quarter of the unit circle ending at (0, 1), and a half circle of
  // radius 1 about (-2, 3) starting at (-1, 3).
  AG_OB *a = InModel(Arc3({1, 0, 0}, {sqrt(0.5), sqrt(0.5), 0}, {0, 1, 0}));
  AG_OB *b = InModel(Arc3({-1, 3, 0}, {-2, 4, 0}, {-3, 3, 0}));
  ASSERT_TRUE(a && b);
  CommandRun run = Run({"bcg2", AtFraction(a, 0.9), AtFraction(b, 0.1)});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  AG_OB *blend = run.Object(0);
  const Frame s = EndFrame(blend, 0), e = EndFrame(blend, 1), ea = EndFrame(a, 1), sb = EndFrame(b, 0);
  EXPECT_LT(Dist(s.P, ea.P), 1e-6);
  EXPECT_LT(Dist(s.T, ea.T), 1e-6) << "leaves the first curve forward";
  EXPECT_LT(Dist(s.K, ea.K), 1e-6);
  EXPECT_LT(Dist(e.P, sb.P), 1e-6);
  EXPECT_LT(Dist(e.T, sb.T), 1e-6) << "enters the second curve forward";
  EXPECT_LT(Dist(e.K, sb.K), 1e-6);
}

TEST_F(GiBlendcTest, Blndcg2BetweenTwoCurvesGivesFourG2Blends) {
  AG_OB *a = InModel(Arc3({1, 0, 0}, {sqrt(0.5), sqrt(0.5), 0}, {0, 1, 0}));
  AG_OB *b = InModel(Arc3({-1, 3, 0}, {-2, 4, 0}, {-3, 3, 0}));
  ASSERT_TRUE(a && b);
  CommandRun run = Run({"blndcg2", "near", AtFraction(a, 0.5), "near", AtFraction(b, 0.5)});
  ASSERT_EQ(run.created.size(), 4u) << run.Text();
  for (int i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    AG_OB *c = run.Object(i);
    // Six points over the knots 0 0 0 1 2 3 3 3: three cubic spans on
    // [0, 3] (the model keeps a curve as its spans).
    ASSERT_EQ(ag_type(c), AG_ID_CURVE);
    EXPECT_EQ(((AG_CURVE *)c)->nbs, 3);
    EXPECT_EQ(((AG_CURVE *)c)->bs0->m, 3);
    double d[2];
    ag_domain(c, d);
    EXPECT_EQ(d[0], 0.0);
    EXPECT_EQ(d[1], 3.0);
    const Frame s = EndFrame(c, 0), e = EndFrame(c, 1);
    // On the circles, tangent to them (either way), with their curvature
    // vectors.
    EXPECT_NEAR(Dist(s.P, {0, 0, 0}), 1.0, 1e-9);
    EXPECT_NEAR(Dist(e.P, {-2, 3, 0}), 1.0, 1e-9);
    EXPECT_NEAR(Dot(s.T, Minus(s.P, {0, 0, 0})), 0.0, 1e-9);
    EXPECT_NEAR(Dot(e.T, Minus(e.P, {-2, 3, 0})), 0.0, 1e-9);
    EXPECT_LT(Dist(s.K, CircleK({0, 0, 0}, s.P)), 1e-6);
    EXPECT_LT(Dist(e.K, CircleK({-2, 3, 0}, e.P)), 1e-6);
  }
}

TEST_F(GiBlendcTest, Blndcg2WithFreeEndsGivesSingleSpansOrALine) {
  AG_OB *b = InModel(Arc3({-1, 3, 0}, {-2, 4, 0}, {-3, 3, 0}));
  ASSERT_NE(b, nullptr);
  // A free start and an end on the circle: one cubic span per direction
  // at the end.
  CommandRun run = Run({"blndcg2", "4,-4,0", "enter", "near", AtFraction(b, 0.5)});
  ASSERT_EQ(run.created.size(), 2u) << run.Text();
  for (int i = 0; i < 2; i++) {
    AF_NURB n;
    ASSERT_TRUE(CurveNurbs(run.Object(i), &n));
    EXPECT_EQ(n.cv_count, 4);
    EXPECT_EQ(n.order, 4);
    FreeNurbsCurve(&n);
    const Frame e = EndFrame(run.Object(i), 1);
    EXPECT_LT(Dist(e.K, CircleK({-2, 3, 0}, e.P)), 1e-6) << i;
    EXPECT_LT(Dist(EndFrame(run.Object(i), 0).P, {4, -4, 0}), 1e-12);
  }
  // Both ends free: one line.
  for (const char *cmd : {"blndcg2", "blndc"}) {
    run = Run({cmd, "5,5,0", "enter", "8,9,0", "enter"});
    ASSERT_EQ(run.created.size(), 1u) << cmd << run.Text();
    EXPECT_NEAR(CurveLength(run.Object(0)), 5.0, 1e-12) << cmd;
  }
}

namespace {

// The cylinder face of radius R about the x axis from x = -3 to 3.
AG_OB *CylinderFace(double R) {
  const double A[3] = {-3, 0, 0}, B[3] = {3, 0, 0};
  int status = 0;
  return ag_face_from_srf(ag_srf_cylinder(A, B, R, &status));
}

// Where the view line of a click of the Top viewport meets the top of
// that cylinder.
V3 TopHitOnCylinder(Viewport *vp, const std::string &click, double R) {
  int px = 0, py = 0;
  sscanf(click.c_str(), "click Top %d %d", &px, &py);
  LineRecord line;
  const double s[2] = {(double)px, (double)py};
  ScreenToWorldLine(s, vp, &line);
  const double y = line.point[1];
  return {line.point[0], y, sqrt(R * R - y * y)};
}

std::string Typed(const char *prefix, const V3 &v) {
  char text[160];
  snprintf(text, sizeof text, "%s%.17g,%.17g,%.17g", prefix, v[0], v[1], v[2]);
  return text;
}

int Count(const CommandRun &run, const std::string &text) {
  int n = 0;
  for (const std::string &l : run.console)
    if (l.find(text) != std::string::npos) n++;
  return n;
}

}  // namespace

// A start on a face (the onsurface snap, then a point on the cylinder
// of radius 2): blndcg2 asks the direction there, and its blends leave the
// face along it and against it with the face's normal curvature that way,
// here around the cylinder: 1/R towards the axis.  The end is free, so
// each blend is one cubic span.
TEST_F(GiBlendcTest, Blndcg2FromAFaceTakesTheFacesNormalCurvature) {
  const double R = 2.0;
  ASSERT_NE(InModel(CylinderFace(R)), nullptr);
  const std::string at = Top(0.5, 0.3);
  const V3 P = TopHitOnCylinder(Named("Top"), at, R);
  // Around the cylinder at P: normal (0, y, z) / R, the axis along x.
  const V3 T = {0, -P[2] / R, P[1] / R};
  CommandRun run = Run({"blndcg2", "onsurface", Top(3, 0), at, Typed("@", T), "5,5,0", "enter"});
  EXPECT_TRUE(run.Printed("Click near the face:")) << run.Text();
  ASSERT_EQ(run.created.size(), 2u) << run.Text();
  EXPECT_EQ(Count(run, "Direction"), 2) << run.Text();
  const V3 K = {0, -P[1] / (R * R), -P[2] / (R * R)};
  int along = 0, against = 0;
  for (int i = 0; i < 2; i++) {
    SCOPED_TRACE(i);
    const std::vector<V3> cv = ControlPoints(run.Object(i));
    EXPECT_EQ(cv.size(), 4u);
    const Frame s = EndFrame(run.Object(i), 0);
    EXPECT_LT(Dist(s.P, P), 1e-6);
    EXPECT_NEAR(sqrt(s.P[1] * s.P[1] + s.P[2] * s.P[2]), R, 1e-9) << "on the cylinder";
    if (Dist(s.T, T) < 1e-9) along++;
    if (Dist(s.T, {-T[0], -T[1], -T[2]}) < 1e-9) against++;
    EXPECT_LT(Dist(s.K, K), 1e-6);
    EXPECT_LT(Dist(EndFrame(run.Object(i), 1).P, {5, 5, 0}), 1e-12);
  }
  EXPECT_EQ(along, 1);
  EXPECT_EQ(against, 1);
}

// blndc from a face point: Enter at the face's direction asks the plain
// direction prompt again, and Enter there leaves the start free: with a
// direction at the end, two quadratics from the point on the face.  A
// direction at the face gives tangent blends along and against it.
TEST_F(GiBlendcTest, BlndcFromAFaceAsksThePlainDirectionAfterEnter) {
  const double R = 2.0;
  ASSERT_NE(InModel(CylinderFace(R)), nullptr);
  const std::string at = Top(-0.5, -0.4);
  const V3 P = TopHitOnCylinder(Named("Top"), at, R);
  CommandRun run = Run({"blndc", "onsurface", Top(3, 0), at, "enter", "enter", "5,5,0", "@1,0,0"});
  ASSERT_EQ(run.created.size(), 2u) << run.Text();
  EXPECT_EQ(Count(run, "Direction"), 3) << run.Text();
  for (int i = 0; i < 2; i++) {
    const std::vector<V3> cv = ControlPoints(run.Object(i));
    ASSERT_EQ(cv.size(), 3u) << i;
    EXPECT_LT(Dist(cv[0], P), 1e-6) << i;
    EXPECT_NEAR(sqrt(cv[0][1] * cv[0][1] + cv[0][2] * cv[0][2]), R, 1e-9) << i;
    EXPECT_LT(Dist(cv[2], {5, 5, 0}), 1e-12) << i;
  }
  // The direction given at the face: leaving along the axis both ways,
  // entering (5, 5, 0) along y both ways.
  run = Run({"blndc", "onsurface", Top(3, 0), at, "@1,0,0", "5,5,0", "@0,1,0"});
  ASSERT_EQ(run.created.size(), 4u) << run.Text();
  EXPECT_EQ(Count(run, "Direction"), 2) << run.Text();
  int seen[2][2] = {{0, 0}, {0, 0}};
  for (int i = 0; i < 4; i++) {
    const Frame s = EndFrame(run.Object(i), 0), e = EndFrame(run.Object(i), 1);
    EXPECT_LT(Dist(s.P, P), 1e-6) << i;
    EXPECT_NEAR(fabs(s.T[0]), 1.0, 1e-9) << i;
    EXPECT_NEAR(fabs(e.T[1]), 1.0, 1e-9) << i;
    seen[s.T[0] > 0][e.T[1] > 0]++;
  }
  EXPECT_EQ(seen[0][0] + seen[0][1] + seen[1][0] + seen[1][1], 4);
  for (int j = 0; j < 2; j++)
    for (int k = 0; k < 2; k++) EXPECT_EQ(seen[j][k], 1) << j << k;
}

TEST_F(GiBlendcTest, BlndcIsTangentWithItsHandleRule) {
  // From (0, 0) along +x to (4, 0) along (1, 1): four blends, one per
  // pair of directions.
  CommandRun run = Run({"blndc", "0,0,0", "@1,0,0", "4,0,0", "@1,1,0"});
  ASSERT_EQ(run.created.size(), 4u) << run.Text();
  const double s = sqrt(0.5), L = 4.0;
  // Handle lengths (2 - c^2) L / 3 for c >= 0, 2 L / 3 below.
  auto h = [&](double c) { return c >= 0 ? (2 - c * c) * L / 3 : 2 * L / 3; };
  struct Want {
    V3 T0, T1;
  } wants[] = {{{1, 0, 0}, {s, s, 0}}, {{1, 0, 0}, {-s, -s, 0}}, {{-1, 0, 0}, {s, s, 0}}, {{-1, 0, 0}, {-s, -s, 0}}};
  int matched = 0;
  for (const Want &w : wants) {
    const V3 H0 = {h(w.T0[0]) * w.T0[0], h(w.T0[0]) * w.T0[1], 0};
    const double c1 = w.T1[0];
    const V3 H1 = {4 - h(c1) * w.T1[0], -h(c1) * w.T1[1], 0};
    for (size_t i = 0; i < run.created.size(); i++) {
      const std::vector<V3> cv = ControlPoints(run.Object(i));
      if (cv.size() == 4 && Dist(cv[1], H0) < 1e-9 && Dist(cv[2], H1) < 1e-9) matched++;
    }
  }
  EXPECT_EQ(matched, 4);
  // One end with a direction: a quadratic through the handle point.
  run = Run({"blndc", "0,10,0", "@0,1,0", "4,10,0", "enter"});
  ASSERT_EQ(run.created.size(), 2u) << run.Text();
  for (size_t i = 0; i < 2; i++) EXPECT_EQ(ControlPoints(run.Object(i)).size(), 3u);
}

TEST_F(GiBlendcTest, BcsetAddsAndPrintsNothing) {
  CommandRun run = Run({"bcset"});
  EXPECT_TRUE(run.created.empty());
  for (const std::string &l : run.console) EXPECT_TRUE(l.empty() || l.find("Command: ") == 0) << l;
}

// ---- tan, perp, ctan ----

namespace {

AG_OB *Plane(double x0, double y0, double x1, double y1) {
  const double p00[3] = {x0, y0, 0}, p01[3] = {x0, y1, 0}, p10[3] = {x1, y0, 0}, p11[3] = {x1, y1, 0};
  return ag_face_from_srf(ag_srf_bilinear(p00, p01, p10, p11));
}

}  // namespace

TEST_F(GiBlendcTest, TanAndPerpOnCurvesAndFaces) {
  InModel(Segment(0, 0, 0, 4, 0, 0));
  // tan on a curve: along its tangent; the length refuses 0.
  CommandRun run = Run({"amtan", Top(1, 0), Top(1, 0), "0", "2"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_TRUE(run.Printed("greater than")) << run.Text();
  const std::vector<V3> tl = ControlPoints(run.Object(0));
  ASSERT_EQ(tl.size(), 2u);
  EXPECT_NEAR(tl[1][0] - tl[0][0], 2.0, 1e-9);
  EXPECT_NEAR(tl[1][1] - tl[0][1], 0.0, 1e-12);
  // perp on a curve asks a direction.
  run = Run({"amperp", Top(0.5, 0), Top(0.5, 0), "@0,1,0", "3"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_TRUE(run.Printed("Direction")) << run.Text();
  const std::vector<V3> pl = ControlPoints(run.Object(0));
  EXPECT_NEAR(pl[1][1] - pl[0][1], 3.0, 1e-9);
  // On a face: tan asks a direction, perp takes the normal.
  InModel(Plane(10, -2, 14, 2));
  run = Run({"amtan", Top(14, 1), Top(12, 0), "@1,1,1", "1"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  const std::vector<V3> tf = ControlPoints(run.Object(0));
  const double k = 1 / sqrt(3.0);
  EXPECT_LT(Dist(Minus(tf[1], tf[0]), {k, k, k}), 1e-9) << "the direction given, off the tangent plane";
  run = Run({"amperp", Top(14, 1), Top(12, 0), "2"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_FALSE(run.Printed("Direction")) << run.Text();
  const std::vector<V3> pf = ControlPoints(run.Object(0));
  EXPECT_NEAR(fabs(pf[1][2] - pf[0][2]), 2.0, 1e-9);
  EXPECT_NEAR(pf[1][0] - pf[0][0], 0.0, 1e-12);
}

TEST_F(GiBlendcTest, CtanFindsTheTangentsFromAPoint) {
  InModel(UnitCircle());
  CommandRun run = Run({"ctan", Top(0, -1), "0,0,0"});
  EXPECT_TRUE(run.created.empty());
  EXPECT_TRUE(run.Printed("No tangents found.")) << run.Text();
  EXPECT_TRUE(run.Printed("*Cancel*"));
  run = Run({"ctan", Top(0, -1), "3,0,0"});
  ASSERT_EQ(run.created.size(), 2u) << run.Text();
  for (int i = 0; i < 2; i++) {
    const std::vector<V3> cv = ControlPoints(run.Object(i));
    ASSERT_EQ(cv.size(), 2u);
    const V3 P = cv[0], Q = cv[1];
    EXPECT_LT(Dist(P, {3, 0, 0}), 1e-12);
    EXPECT_NEAR(Dist(Q, {0, 0, 0}), 1.0, 1e-9);
    EXPECT_NEAR(Dot(Q, Minus(Q, P)), 0.0, 1e-9);
  }
}

TEST_F(GiBlendcTest, CtanKeepsSixteenLinesOfAWavyCurve) {
  // A wavy planar cubic with 29 humps; from far to the side a line
  // touches every hump.
  std::vector<std::vector<double>> pts;
  for (int i = 0; i < 31; i++) pts.push_back({(double)i, i % 2 ? 1.0 : -1.0});
  std::vector<double> cv, knots = {0, 0, 0};
  for (const std::vector<double> &p : pts) cv.insert(cv.end(), {p[0] - 15, p[1] - 10, 0.0});
  for (int i = 1; i < 31 - 3; i++) knots.push_back(i);
  knots.insert(knots.end(), {28, 28, 28});
  AF_NURB n = {3, 0, 4, 31, cv.data(), knots.data()};
  AG_SPLINE *bs = nullptr;
  ASSERT_EQ(AF_ConvertNurbToAG_SPLINE(&n, &bs), 0);
  AG_OB *wavy = InModel(ag_crv_from_bs(bs));
  ASSERT_NE(wavy, nullptr);
  double d[2], P[3];
  ag_domain(wavy, d);
  ag_eval1_0(d[0] + 0.37 * (d[1] - d[0]), wavy, P);
  // More than the sixteen kept touch it.
  const double far[3] = {-1000, -10, 0};
  double t[64];
  int flags[64], count = 0, err = 0;
  ag_crv_tan_lines_pt((AG_CURVE *)wavy, far, nullptr, d[0], d[1], 64, t, flags, &count, &err);
  EXPECT_GT(count, GI_CTAN_MAX_LINES);
  CommandRun run = Run({"ctan", ClickAt("Top", P), "-1000,-10,0"});
  EXPECT_EQ(run.created.size(), (size_t)GI_CTAN_MAX_LINES) << run.Text();
}
