// The primitive commands run as typed into zt_main: rectangles with sharp,
// round and conic corners, planes, solids, polygons, lines, polylines,
// conics and helices, checked against their analytic shapes through the
// kernel and the in-house library.
#include <math.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ag/ag_entry.h"
#include "command_fixture.h"
#include "commands/primitive_inputs.h"
#include "commands/shapes.h"
#include "display/geom_util.h"
#include "display/input.h"
#include "display/model_file.h"
#include "display/objects.h"

using namespace command_fixture;

namespace {

// The control points of the object's curve.
std::vector<std::vector<double>> ControlPoints(AG_OB *ob) {
  std::vector<std::vector<double>> pts;
  AF_NURB c;
  if (!CurveNurbs(ob, &c)) return pts;
  const int stride = c.is_rat ? 4 : 3;
  for (int i = 0; i < c.cv_count; i++) {
    const double *p = c.cv + stride * i;
    const double w = c.is_rat ? p[3] : 1.0;
    pts.push_back({p[0] / w, p[1] / w, p[2] / w});
  }
  FreeNurbsCurve(&c);
  return pts;
}

// The curve's ends.
void CurveEnds(AG_OB *ob, double start[3], double end[3]) {
  AF_NURB c;
  ASSERT_TRUE(CurveNurbs(ob, &c));
  EvaluateNurbsPoint(&c, NurbsDomainStart(&c), start);
  EvaluateNurbsPoint(&c, NurbsDomainEnd(&c), end);
  FreeNurbsCurve(&c);
}

// The smallest distance from p to the curve's samples.
double DistanceToCurve(AG_OB *ob, const double p[3], int n = 4000) {
  double best = 1e300;
  for (const std::vector<double> &q : CurveSamples(ob, n)) best = fmin(best, Distance(q, p));
  return best;
}

}  // namespace

class PrimitiveCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    g_RoundedCornerStyle = 0;
    g_PolygonSides = g_PolygonEdgeSides = 4;
    g_HelixTurns = g_SpiralTurns = 1.0;
  }
};

// ---- Rectangles and planes ----

TEST_F(PrimitiveCommandTest, RectangleNormalisesAndVRectangleKeepsItsSignedHeight) {
  CommandRun run = Run({"Rectangle", "0,0", "-2,3"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  std::vector<std::vector<double>> cv = ControlPoints(run.Object(0));
  const double corners[5][3] = {{-2, 0, 0}, {0, 0, 0}, {0, 3, 0}, {-2, 3, 0}, {-2, 0, 0}};
  ASSERT_EQ(cv.size(), 5u);
  for (int i = 0; i < 5; i++) EXPECT_LT(Distance(cv[i], corners[i]), 1e-12) << i;
  // Upright on the line (0,0)-(4,0) with the height below: the second
  // corner runs down the normal, the other way round.
  run = Run({"VRectangle", "0,0", "4,0", "-2"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  cv = ControlPoints(run.Object(0));
  const double up[5][3] = {{0, 0, 0}, {4, 0, 0}, {4, 0, -2}, {0, 0, -2}, {0, 0, 0}};
  ASSERT_EQ(cv.size(), 5u);
  for (int i = 0; i < 5; i++) EXPECT_LT(Distance(cv[i], up[i]), 1e-12) << i;
}

TEST_F(PrimitiveCommandTest, TinyExtentsPassTwoCornersButTinyHeightsFail) {
  // 1e-8 is above the two-corner limit of 1e-10 (the kernel's plane then
  // refuses so thin a rectangle).
  ShapeInput s;
  PlatformSetScript("type 0,0\nenter\ntype 1e-8,1\nenter\n");
  EXPECT_EQ(GetRectangleInput(&s), 1);
  EXPECT_NEAR(s.a, 1e-8, 1e-20);
  CommandRun run = Run({"VPlane", "0,0", "1,0", "1e-8"});
  EXPECT_TRUE(run.created.empty()) << run.Text();
  run = Run({"3plane", "0,0", "1,0", "0.5,0.00000001"});
  EXPECT_TRUE(run.created.empty()) << run.Text();
  run = Run({"3plane", "0,0", "2,0", "5,3"});
  ASSERT_EQ(run.created.size(), 1u);
  AG_MMBOX *box = ag_box(run.Object(0));
  ASSERT_NE(box, nullptr);
  EXPECT_NEAR(box->max[0], 2, 1e-9);
  EXPECT_NEAR(box->max[1], 3, 1e-9);
}

TEST_F(PrimitiveCommandTest, RoundedCircularCornersByRadiusAndByPoint) {
  const double a = 4, b = 2;
  struct Row {
    const char *input;
    double length;
  } rows[] = {
      {"0.5", 2 * (a + b) - 8 * 0.5 + 2 * M_PI * 0.5},
      {"0", 2 * (a + b)},
      // Beyond half the short side: a stadium.
      {"5", 2 * (a + b) - 8 * 1 + 2 * M_PI * 1},
      // Outside the rectangle: the plain one.
      {"7,5", 2 * (a + b)},
  };
  for (const Row &r : rows) {
    CommandRun run = Run({"Rectangle", "Rounded", "0,0", "4,2", r.input});
    ASSERT_EQ(run.created.size(), 1u) << r.input << run.Text();
    EXPECT_NEAR(CurveLength(run.Object(0)), r.length, 1e-9) << r.input;
  }
  // A point on the arc of radius 0.5 about (3.5, 1.5) gives that radius.
  const double R = 0.5, c = cos(M_PI / 4);
  const std::string onArc = std::to_string(3.5 + R * c) + "," + std::to_string(1.5 + R * c);
  CommandRun run = Run({"Rectangle", "Rounded", "0,0", "4,2", onArc});
  ASSERT_EQ(run.created.size(), 1u);
  AG_OB *ob = run.Object(0);
  EXPECT_NEAR(CurveLength(ob), 2 * (a + b) - 8 * R + 2 * M_PI * R, 1e-5);
  // One closed curve, tangent continuous at every join.
  EXPECT_TRUE(AgCurveIsClosed(ob));
  AF_NURB cn;
  ASSERT_TRUE(CurveNurbs(ob, &cn));
  const std::vector<std::vector<double>> pts = CurveSamples(ob, 4000);
  for (size_t i = 1; i + 1 < pts.size(); i++) {
    double u[3], v[3];
    for (int k = 0; k < 3; k++) u[k] = pts[i][k] - pts[i - 1][k], v[k] = pts[i + 1][k] - pts[i][k];
    if (!VecUnitizeOrZero(u) || !VecUnitizeOrZero(v)) continue;
    ASSERT_GT(VecCosAngle(u, v), 0.99) << "kink near sample " << i;
  }
  FreeNurbsCurve(&cn);
}

TEST_F(PrimitiveCommandTest, RoundedConicCornersAndTheRememberedStyle) {
  // rho 0.5: every corner a parabola through the middle of M and K, M the
  // middle of the chord between the side midpoints.
  CommandRun run = Run({"Rectangle", "Rounded", "0,0", "4,2", "Conic", "0.5"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_EQ(g_RoundedCornerStyle, 1);
  AG_OB *ob = run.Object(0);
  const double corners[4][3] = {{4, 2, 0}, {0, 2, 0}, {0, 0, 0}, {4, 0, 0}};
  for (const double *K : corners) {
    // Side midpoints next to K: (x of K, 1) and (2, y of K).
    const double M[3] = {(K[0] + 2) / 2, (K[1] + 1) / 2, 0};
    const double S[3] = {M[0] + 0.5 * (K[0] - M[0]), M[1] + 0.5 * (K[1] - M[1]), 0};
    EXPECT_LT(DistanceToCurve(ob, S), 1e-3) << K[0] << "," << K[1];
  }
  EXPECT_TRUE(AgCurveIsClosed(ob));
  // The next rounded rectangle offers "Circular"; rho 1 and a point inside
  // the chord give the plain rectangle.
  run = Run({"Rectangle", "Rounded", "0,0", "4,2", "1"});
  ASSERT_EQ(run.created.size(), 1u);
  EXPECT_TRUE(run.Printed("Choose a point in the corner to define roundness (Circular)")) << run.Text();
  EXPECT_NEAR(CurveLength(run.Object(0)), 12.0, 1e-9);
  run = Run({"Rectangle", "Rounded", "0,0", "4,2", "2.5,1.2"});
  ASSERT_EQ(run.created.size(), 1u);
  EXPECT_NEAR(CurveLength(run.Object(0)), 12.0, 1e-9);
  // A point beyond the chord: the conic passes through it.
  run = Run({"Rectangle", "Rounded", "0,0", "4,2", "3.6,1.7"});
  ASSERT_EQ(run.created.size(), 1u);
  const double p[3] = {3.6, 1.7, 0};
  EXPECT_LT(DistanceToCurve(run.Object(0), p, 40000), 1e-4);
  // Choosing the other style and cancelling keeps the remembered one.
  Run({"Rectangle", "Rounded", "0,0", "4,2", "Circular", "key Escape"});
  EXPECT_EQ(g_RoundedCornerStyle, 1);
}

// ---- Solids ----

TEST_F(PrimitiveCommandTest, SphereRefusesANegativeRadiusAndLiesOnItsSphere) {
  CommandRun run = Run({"Sphere", "1,2", "-5"});
  EXPECT_TRUE(run.created.empty());
  run = Run({"Sphere", "1,2", "5"});
  ASSERT_EQ(run.created.size(), 1u);
  const double c[3] = {1, 2, 0};
  const std::vector<std::vector<double>> pts = SurfaceSamples(run.Object(0), 12);
  ASSERT_FALSE(pts.empty());
  for (const std::vector<double> &p : pts) EXPECT_NEAR(Distance(p, c), 5.0, 1e-12);
}

TEST_F(PrimitiveCommandTest, TubeOrdersItsRadiiAndBoxHeightsSignTheirSide) {
  CommandRun run = Run({"Tube", "0,0", "3", "2", "0,0,4"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  double lo = 1e300, hi = 0;
  for (const std::vector<double> &p : SurfaceSamples(run.Object(0), 8)) {
    const double r = hypot(p[0], p[1]);
    lo = fmin(lo, r), hi = fmax(hi, r);
  }
  EXPECT_NEAR(lo, 2.0, 1e-9);
  EXPECT_NEAR(hi, 3.0, 1e-9);
  // A height on the base plane fails; a negative one grows downwards.
  run = Run({"box", "0,0", "2,3", "0"});
  EXPECT_TRUE(run.created.empty()) << run.Text();
  run = Run({"box", "0,0", "2,3", "-4"});
  ASSERT_EQ(run.created.size(), 1u);
  AG_MMBOX *box = ag_box(run.Object(0));
  ASSERT_NE(box, nullptr);
  EXPECT_NEAR(box->min[2], -4, 1e-9);
  EXPECT_NEAR(box->max[2], 0, 1e-9);
  EXPECT_NEAR(box->max[0], 2, 1e-9);
  EXPECT_NEAR(box->max[1], 3, 1e-9);
}

// ---- Polygons ----

TEST_F(PrimitiveCommandTest, PolygonSideCountsAreRememberedApart) {
  CommandRun run = Run({"Polygon", "2", "0,0", "1,0"});
  ASSERT_EQ(run.created.size(), 1u);
  EXPECT_EQ(ControlPoints(run.Object(0)).size(), 4u) << "a triangle";
  EXPECT_EQ(g_PolygonSides, 3);
  EXPECT_EQ(g_PolygonEdgeSides, 4);
  run = Run({"PolygonEdge", "enter", "0,0", "1,0"});
  ASSERT_EQ(run.created.size(), 1u);
  const std::vector<std::vector<double>> sq = ControlPoints(run.Object(0));
  ASSERT_EQ(sq.size(), 5u) << "a square";
  // The picked edge is an edge of the result.
  const double B[3] = {0, 0, 0}, E[3] = {1, 0, 0};
  bool found = false;
  for (size_t i = 0; i + 1 < sq.size(); i++)
    found |= (Distance(sq[i], B) < 1e-12 && Distance(sq[i + 1], E) < 1e-12) ||
             (Distance(sq[i], E) < 1e-12 && Distance(sq[i + 1], B) < 1e-12);
  EXPECT_TRUE(found);
}

TEST_F(PrimitiveCommandTest, CircumscribedHexagonTouchesTheCircleAtItsEdgeMidpoints) {
  CommandRun run = Run({"Polygon", "6", "Circumscribed", "0,0", "1,0"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  const std::vector<std::vector<double>> cv = ControlPoints(run.Object(0));
  ASSERT_EQ(cv.size(), 7u);
  const double O[3] = {0, 0, 0};
  for (size_t i = 0; i + 1 < cv.size(); i++) {
    EXPECT_NEAR(Distance(cv[i], O), 1 / cos(M_PI / 6), 1e-12);
    const double m[3] = {(cv[i][0] + cv[i + 1][0]) / 2, (cv[i][1] + cv[i + 1][1]) / 2, 0};
    EXPECT_NEAR(PointDistance(m, O), 1.0, 1e-12);
  }
}

// ---- Lines ----

TEST_F(PrimitiveCommandTest, LineFromItsMidpointAndBothSidesLines) {
  CommandRun run = Run({"Line", "FromMidpoint", "0,0,0", "1,0,0"});
  ASSERT_EQ(run.created.size(), 1u);
  double s[3], e[3];
  CurveEnds(run.Object(0), s, e);
  const double m1[3] = {-1, 0, 0}, p1[3] = {1, 0, 0};
  EXPECT_LT(PointDistance(s, m1), 1e-12);
  EXPECT_LT(PointDistance(e, p1), 1e-12);
  run = Run({"Line", "2,2", "2,2"});
  EXPECT_TRUE(run.created.empty());
  // BothSides at the first prompt: the pick at signed distance -2 along
  // the normal gives P - 2D to P + 2D.
  run = Run({"Vline", "BothSides", "1,1", "-2"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  CurveEnds(run.Object(0), s, e);
  const double lo[3] = {1, 1, -2}, hi[3] = {1, 1, 2};
  EXPECT_LT(PointDistance(s, lo), 1e-12);
  EXPECT_LT(PointDistance(e, hi), 1e-12);
  // Opposite bisector ends: nothing, silently.
  run = Run({"Bisector", "0,0", "1,0", "-1,0"});
  EXPECT_TRUE(run.created.empty());
  EXPECT_FALSE(run.Printed("\n")) << run.Text();
}

TEST_F(PrimitiveCommandTest, CLineRunsOutOfTheCurveAndRefusesClosedOnes) {
  const double pts[6] = {0, 0, 0, 4, 0, 0};
  ASSERT_NE(AddKernelObject(AddLineCurve(pts)), nullptr);
  const double nearStart[3] = {0.2, 0, 0};
  CommandRun run = Run({"CLine", ClickAt("Top", nearStart), "3"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  double s[3], e[3];
  CurveEnds(run.Object(0), s, e);
  const double o[3] = {0, 0, 0}, far[3] = {-3, 0, 0};
  EXPECT_LT(PointDistance(s, o), 1e-12);
  EXPECT_LT(PointDistance(e, far), 1e-12);
  const double c[3] = {10, 0, 0}, z[3] = {0, 0, 1};
  AG_SPLINE *circle = nullptr;
  ASSERT_EQ(ag_con_circle(c, 1, z, &circle), 0);
  ASSERT_NE(AddKernelObject(circle), nullptr);
  const double onCircle[3] = {11, 0, 0};
  run = Run({"CLine", ClickAt("Top", onCircle)});
  EXPECT_TRUE(run.Printed("Can't continue from a closed curve.")) << run.Text();
  EXPECT_TRUE(run.created.empty());
}

TEST_F(PrimitiveCommandTest, TanAndPerpLinesAskAgainOffACurve) {
  const double c[3] = {0, 0, 0}, z[3] = {0, 0, 1};
  AG_SPLINE *circle = nullptr;
  ASSERT_EQ(ag_con_circle(c, 2, z, &circle), 0);
  ASSERT_NE(AddKernelObject(circle), nullptr);
  const double far[3] = {5, 5, 0}, on[3] = {2 * cos(0.3), 2 * sin(0.3), 0};
  for (const char *cmd : {"TanLine", "PerpLine"}) {
    CommandRun run = Run({cmd, ClickAt("Top", far), ClickAt("Top", on), "key Escape"});
    EXPECT_TRUE(run.Printed("Didn't find a curve there.")) << cmd << run.Text();
    EXPECT_TRUE(run.created.empty());
    // On the curve: the line through the curve point along the tangent or
    // the in-plane normal.
    run = Run({cmd, ClickAt("Top", on), "1,1,0"});
    ASSERT_EQ(run.created.size(), 1u) << cmd << run.Text();
    double s[3], e[3];
    CurveEnds(run.Object(0), s, e);
    EXPECT_NEAR(PointDistance(s, c), 2.0, 1e-9) << cmd;
    double d[3], radial[3];
    VecFromTo(s, e, d);
    VecFromTo(c, s, radial);
    ASSERT_TRUE(VecUnitizeOrZero(d));
    VecUnitizeOrZero(radial);
    const double dot = d[0] * radial[0] + d[1] * radial[1] + d[2] * radial[2];
    if (std::string(cmd) == "TanLine") EXPECT_LT(fabs(dot), 1e-12) << cmd;
    else EXPECT_NEAR(fabs(dot), 1.0, 1e-12) << cmd;
  }
}

// ---- Polylines ----

TEST_F(PrimitiveCommandTest, LinesOfAClosedChainAndPolylinesThatEndEarly) {
  CommandRun run = Run({"Lines", "0,0", "4,0", "4,3", "0,0"});
  ASSERT_EQ(run.created.size(), 3u) << run.Text();
  const double P[3] = {0, 0, 0}, Q[3] = {4, 0, 0}, R[3] = {4, 3, 0};
  const double *ends[3][2] = {{P, Q}, {Q, R}, {R, P}};
  for (int i = 0; i < 3; i++) {
    double s[3], e[3];
    CurveEnds(run.Object(i), s, e);
    EXPECT_LT(PointDistance(s, ends[i][0]), 1e-12) << i;
    EXPECT_LT(PointDistance(e, ends[i][1]), 1e-12) << i;
  }
  // Enter after one point makes nothing; "Close" with two points asks again.
  run = Run({"Polyline", "0,0", "enter"});
  EXPECT_TRUE(run.created.empty());
  run = Run({"Pline", "0,0", "1,0", "Close", "1,1", "Close"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  const std::vector<std::vector<double>> cv = ControlPoints(run.Object(0));
  ASSERT_EQ(cv.size(), 4u);
  EXPECT_EQ(cv[3], cv[0]);
  // A click within 1e-4 of the last point is ignored.
  run = Run({"Polyline", "0,0", "1,0", "1.00005,0", "enter"});
  ASSERT_EQ(run.created.size(), 1u);
  EXPECT_EQ(ControlPoints(run.Object(0)).size(), 2u);
}

// ---- Conics and helices ----

TEST_F(PrimitiveCommandTest, ConicRhoOutsideTheOpenIntervalIsRefused) {
  for (const char *rho : {"0", "1"}) {
    CommandRun run = Run({"Conic", "0,0", "2,2", "4,0", rho});
    EXPECT_TRUE(run.Printed("Rho values for a conic should be strictly between zero and one.")) << rho;
    EXPECT_TRUE(run.created.empty());
  }
  // rho 0.3, 0.5, 0.7: through M + rho (A - M), M the chord's midpoint.
  for (double rho : {0.3, 0.5, 0.7}) {
    CommandRun run = Run({"Conic", "0,0", "2,2", "4,0", std::to_string(rho)});
    ASSERT_EQ(run.created.size(), 1u) << rho;
    const double S[3] = {2, 2 * rho, 0};
    EXPECT_LT(DistanceToCurve(run.Object(0), S), 1e-4) << rho;
  }
}

TEST_F(PrimitiveCommandTest, HelixTurnsAreTypedAtTheBasePointAndItsPitchFollows) {
  CommandRun run = Run({"Helix", "3", "0", "key Escape"});
  EXPECT_TRUE(run.Printed("NumTurns=3")) << run.Text();
  EXPECT_DOUBLE_EQ(g_HelixTurns, 3.0);
  run = Run({"Helix", "NumTurns", "0", "key Escape"});
  EXPECT_DOUBLE_EQ(g_HelixTurns, 1.0);
  g_HelixTurns = 4;
  run = Run({"Helix", "0,0", "1", "0,0,10"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  // Every sample within 0.01 of the helix of radius 1 and pitch 2.5.
  for (const std::vector<double> &p : CurveSamples(run.Object(0), 400)) {
    EXPECT_NEAR(hypot(p[0], p[1]), 1.0, 0.01);
    EXPECT_GE(p[2], -0.01);
    EXPECT_LE(p[2], 10.01);
  }
  double s[3], e[3];
  CurveEnds(run.Object(0), s, e);
  EXPECT_NEAR(e[2] - s[2], 10.0, 0.01);
}

TEST_F(PrimitiveCommandTest, LinesTangentToTwoCirclesAndPerpendicularToTwoSkewLines) {
  const double c0[3] = {0, 0, 0}, c1[3] = {4, 0, 0}, z[3] = {0, 0, 1};
  AG_SPLINE *a = nullptr, *b = nullptr;
  ASSERT_EQ(ag_con_circle(c0, 1, z, &a), 0);
  ASSERT_EQ(ag_con_circle(c1, 1, z, &b), 0);
  ASSERT_NE(AddKernelObject(a), nullptr);
  ASSERT_NE(AddKernelObject(b), nullptr);
  const double near0[3] = {0.2, 0.98, 0}, near1[3] = {3.8, 0.98, 0};
  CommandRun run = Run({"LineTT", ClickAt("Top", near0), ClickAt("Top", near1), "key Escape", "key Escape"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  double s[3], e[3], d[3];
  CurveEnds(run.Object(0), s, e);
  VecFromTo(s, e, d);
  ASSERT_TRUE(VecUnitizeOrZero(d));
  const double *ends[2] = {s, e};
  for (int i = 0; i < 2; i++) {
    // Whichever circle the end lies on, the radius there is perpendicular.
    const double *c = PointDistance(ends[i], c0) < PointDistance(ends[i], c1) ? c0 : c1;
    EXPECT_NEAR(PointDistance(ends[i], c), 1.0, 1e-9) << i;
    double r[3];
    VecFromTo(c, ends[i], r);
    EXPECT_LT(fabs(r[0] * d[0] + r[1] * d[1] + r[2] * d[2]), 1e-6) << i;
  }
  // A circle above the first plane: no common plane.
  const double up[3] = {8, 0, 3}, tilt[3] = {0, 1, 1};
  AG_SPLINE *high = nullptr;
  ASSERT_EQ(ag_con_circle(up, 1, tilt, &high), 0);
  ASSERT_NE(AddKernelObject(high), nullptr);
  const double nearHigh[3] = {9, 0, 3}, below0[3] = {-0.98, -0.2, 0};
  run = Run({"LineTT", ClickAt("Top", below0), ClickAt("Top", nearHigh), "key Escape", "key Escape"});
  EXPECT_TRUE(run.Printed("The curves need to be in one plane.")) << run.Text();
  EXPECT_TRUE(run.created.empty());
}

TEST_F(PrimitiveCommandTest, LinePPFindsTheCommonPerpendicularOfSkewLines) {
  const double l1[6] = {-5, -1, 0, 5, 1, 0}, l2[6] = {1, -5, 2, -1, 5, 2};
  ASSERT_NE(AddKernelObject(AddLineCurve(l1)), nullptr);
  ASSERT_NE(AddKernelObject(AddLineCurve(l2)), nullptr);
  const double p1[3] = {2.5, 0.5, 0}, p2[3] = {-0.6, 3, 2};
  CommandRun run = Run({"LinePP", ClickAt("Top", p1), ClickAt("Top", p2)});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  double s[3], e[3], d[3];
  CurveEnds(run.Object(0), s, e);
  VecFromTo(s, e, d);
  // Both lines pass through the z axis: the perpendicular is (0,0,0) to
  // (0,0,2).
  EXPECT_NEAR(VecLength(d), 2.0, 1e-6);
  EXPECT_NEAR(hypot(s[0], s[1]), 0.0, 1e-6);
  EXPECT_NEAR(hypot(e[0], e[1]), 0.0, 1e-6);
}

// ---- Saved and read back ----

// The end-to-end run's objects, saved with SaveAs and measured again after
// the file is read into an empty model: each keeps its analytic size.
TEST_F(PrimitiveCommandTest, PrimitivesSurviveSaveAsAndOpen) {
  Run({"Sphere", "0,0,0", "5"});
  Run({"Rectangle", "Rounded", "8,8", "14,12", "1"});
  Run({"Polygon", "6", "Circumscribed", "-10,10", "-7,10"});
  Run({"Lines", "-12,-12", "-8,-12", "-8,-8", ""});
  Run({"Helix", "10,-10", "2", "10,-10,6"});
  Run({"MeshSphere", "-10,0", "2"});
  ASSERT_EQ(ModelHeaders().size(), 7u);
  const std::string file = folder_ + "/primitives.3dm";
  CommandRun run = Run({"SaveAs", "answer " + file});
  ASSERT_EQ(access(file.c_str(), R_OK), 0) << run.Text();
  Run({"New"});
  ASSERT_TRUE(ModelHeaders().empty());
  ASSERT_EQ(ReadModelFile(file.c_str(), 0), 1);
  std::vector<double> lengths;
  double sphereError = -1, meshError = -1;
  int meshes = 0, spheres = 0;
  for (ObjectHeader *h : ModelHeaders()) {
    if (h->classId == MeshObjectClassId) {
      const MeshObject *m = (const MeshObject *)h;
      meshes++;
      meshError = 0;
      for (int32_t i = 0; i < m->pointCount; i++) {
        const double c[3] = {-10, 0, 0};
        const std::vector<double> p(m->points + 3 * i, m->points + 3 * i + 3);
        meshError = fmax(meshError, fabs(Distance(p, c) - 2));
      }
      continue;
    }
    AG_OB *ob = GetHeaderAgObject(h);
    ASSERT_NE(ob, nullptr);
    if (ag_type(ob) == AG_ID_CURVE) {
      lengths.push_back(CurveLength(ob));
      continue;
    }
    // The sphere: a closed shell whose surfaces lie on the sphere of
    // radius 5 and whose two faces meet along their one seam.
    ASSERT_EQ(ag_type(ob), AG_ID_SHELL);
    EXPECT_EQ(ag_check(ob), 0);
    spheres++;
    const double O[3] = {0, 0, 0};
    sphereError = 0;
    for (const std::vector<double> &p : SurfaceSamples(ob, 12)) sphereError = fmax(sphereError, fabs(Distance(p, O) - 5));
    AG_FACE *fa = ((AG_SHELL *)ob)->f, *fb = fa->next;
    AG_TEDGE *ta = fa->ob->te0, *tb = fb->ob->te0;
    for (int k = 0; k <= 80; k++) {
      const double t = 8.0 * k / 80;
      double uv[2], S[3], A[3], B[3];
      ag_eval_crv_pt(t, ta->edge, S);
      ag_eval_crv_pt(t, ta->pedge, uv);
      ag_eval_srf_pt(uv[0], uv[1], fa->srf, A);
      ag_eval_crv_pt(-t, tb->pedge, uv);
      ag_eval_srf_pt(uv[0], uv[1], fb->srf, B);
      const std::vector<double> s(S, S + 3);
      sphereError = fmax(sphereError, fmax(Distance(s, A), Distance(s, B)));
    }
  }
  EXPECT_EQ(spheres, 1);
  EXPECT_LT(sphereError, 1e-9);
  EXPECT_EQ(meshes, 1);
  // The file keeps mesh points to 16 bits within the mesh's box (4 wide):
  // half a step in each coordinate.
  EXPECT_LT(meshError, sqrt(3.0) * 4 / (2 * 65535.0));
  std::sort(lengths.begin(), lengths.end());
  // Two lines of 4, the hexagon about a circle of radius 3 (side 2√3), the
  // 6 × 4 rectangle with corners of radius 1, one turn of the helix.
  ASSERT_EQ(lengths.size(), 5u);
  EXPECT_NEAR(lengths[0], 4, 1e-9);
  EXPECT_NEAR(lengths[1], 4, 1e-9);
  const double rounded = 2 * (6 + 4) - 8 + 2 * M_PI, hexagon = 12 * sqrt(3.0);
  const double helix = sqrt(16 * M_PI * M_PI + 36);
  EXPECT_NEAR(lengths[2], helix, 1e-3 * helix);
  EXPECT_NEAR(lengths[3], rounded, 1e-9);
  EXPECT_NEAR(lengths[4], hexagon, 1e-9);
}
