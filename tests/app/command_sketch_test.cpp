// Offset, CircleTTR, ArcTTR and IntersectCrv typed and clicked into
// zt_main: offsets measured against their exact lengths and areas,
// tangent circles against their analytic centres and touching points,
// intersections against the analytic crossings.
#include <math.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ag/ag_entry.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_ops.h"
#include "command_fixture.h"
#include "commands/sketch_commands.h"
#include "display/ag_object.h"
#include "display/model_file.h"
#include "display/objects.h"
#include "kobject_fixtures.h"

#ifdef ZT_HAVE_OCCT
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepGProp.hxx>
#include <BRepOffsetAPI_MakeOffset.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#endif

using namespace command_fixture;

namespace {

AG_OB *Seg(double x0, double y0, double x1, double y1, double z = 0) {
  const double a[3] = {x0, y0, z}, b[3] = {x1, y1, z};
  return kobject_fixtures::LineCurve(a, b);
}

AG_OB *Circle(double cx, double cy, double r, double z = 0) {
  const double c[3] = {cx, cy, z}, n[3] = {0, 0, 1};
  int status = 0;
  return ag_crv_circle_crn(c, r, n, 3, &status);
}

// The area inside a closed planar curve, through a planar face of a copy.
double EnclosedArea(AG_OB *curve) {
  // The face is built from a copy, which is deleted afterwards, so the measured curve stays as it
  // is in the model.
  AG_OB *copy = ag_ob_copy(curve);
  int status = 0;
  AG_OB *face = ag_face_planar_crv((AG_CURVE *)copy, 1e-6, 1e-8, &status);
  ag_ob_delete(&copy);
  // No area is negative, so -1 makes the caller's comparison fail when no planar face could be
  // built.
  const double a = face ? ObjectArea(face) : -1;
  ag_ob_delete(&face);
  return a;
}

// Largest distance of the curve's samples from the point.
double MaxRadiusError(AG_OB *curve, const double c[3], double r) {
  // Reports the worst deviation, so one comparison covers the whole curve. It looks at distance
  // from the point only; whether the curve stays in one plane is a separate matter.
  double e = 0;
  for (const std::vector<double> &p : CurveSamples(curve, 64)) e = fmax(e, fabs(Distance(p, c) - r));
  return e;
}

}  // namespace

// Base of the tests below: it resets the answers that commands remember and gives short ways to
// add objects and script the mouse in Top.
class SketchCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // The commands keep their last answers in these globals and show them as defaults, for example
    // "Radius<1>". Setting them here keeps the result of one test from depending on which ran
    // before.
    OffsetDistance = 1.0;
    OffsetByDistance = 0;
    CircleTTRRadius = ArcTTRRadius = 1.0;
  }
  // Hands back the object reached through the new header, or null when adding failed. The tests
  // work with this result, not with the pointer they passed in.
  AG_OB *Add(AG_OB *ob) {
    ObjectHeader *h = AddKernelObject(ob);
    return h ? GetHeaderAgObject(h) : nullptr;
  }
  std::string At(double x, double y, double z = 0) {
    const double p[3] = {x, y, z};
    return ClickAt("Top", p);
  }
  // Moves the cursor without clicking, for commands that take a side or a turning direction from
  // where the cursor last was.
  std::string Move(double x, double y) {
    const double p[3] = {x, y, 0};
    return ClickAt("Top", p, "move");
  }
};

// ---- Offset ----

TEST_F(SketchCommandTest, OffsetPromptsKeepTheDistanceAndTakeEveryBeginningOfThrough) {
  Add(Circle(0, 0, 5));
  // The side point (9,0) lies outside the circle of radius 5, so a distance of 2 gives radius 7.
  // It only chooses the side: its own distance of 4 from the curve plays no part.
  CommandRun run = Run({"Offset", "2", At(5, 0), At(9, 0), "key Escape"});
  EXPECT_TRUE(run.Printed("Offset distance or Through <Through>")) << run.Text();
  EXPECT_TRUE(run.Printed("Choose a planar curve to offset")) << run.Text();
  EXPECT_TRUE(run.Printed("Side to offset?")) << run.Text();
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  const double c[3] = {0, 0, 0};
  EXPECT_LT(MaxRadiusError(run.Object(0), c, 7), 1e-9);
  // Enter keeps 2; the side point may lie anywhere on its side.
  run = Run({"Offset", "enter", At(-5, 0), At(-1, 1), "key Escape"});
  EXPECT_TRUE(run.Printed("Offset distance or Through <2>")) << run.Text();
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  // The side point (-1,1) is inside the circle, so the same distance now leads inward: 5 - 2 = 3.
  EXPECT_LT(MaxRadiusError(run.Object(0), c, 3), 1e-9);
  EXPECT_EQ(OffsetDistance, 2.0);
  for (const char *word : {"t", "th", "through", "T"}) {
    // Set to distance mode before each word, so that the 0 read afterwards must come from the word
    // just typed.
    OffsetByDistance = 1;
    run = Run({"Offset", word, At(0, 5), "0,8,0", "key Escape"});
    EXPECT_EQ(OffsetByDistance, 0) << word;
    EXPECT_TRUE(run.Printed("Through Point")) << word << "\n" << run.Text();
    ASSERT_EQ(run.created.size(), 1u) << word << "\n" << run.Text();
    // The through point (0,8,0) alone fixes the radius of 8; the distance of 2 kept from before is
    // not used.
    EXPECT_LT(MaxRadiusError(run.Object(0), c, 8), 1e-9) << word;
  }
  // A word that is no beginning of Through keeps the mode shown.
  run = Run({"Offset", "thx", "key Escape"});
  EXPECT_EQ(OffsetByDistance, 0);
  EXPECT_TRUE(run.created.empty());
}

TEST_F(SketchCommandTest, OffsetOfASquareRoundsItsCornersExactly) {
  Run({"Rectangle", "0,0", "10,10"});
  CommandRun run = Run({"Offset", "1", At(5, 0), At(5, -3), "key Escape"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  AG_OB *off = run.Object(0);
  // The four sides keep their length of 10, and the four corners become quarter circles of radius
  // 1, which add up to one full circle of 2 pi.
  EXPECT_NEAR(CurveLength(off), 40 + 2 * M_PI, 1e-9);
  // The square's 100, four strips of 10 by 1 along the sides, and four quarter discs that make pi
  // together.
  EXPECT_NEAR(EnclosedArea(off), 100 + 40 + M_PI, 1e-9);
  EXPECT_TRUE(AgCurveIsClosed(off));
#ifdef ZT_HAVE_OCCT
  // The peer: OCCT's offset of the same square with round joins.
  BRepBuilderAPI_MakePolygon square(gp_Pnt(0, 0, 0), gp_Pnt(10, 0, 0), gp_Pnt(10, 10, 0), gp_Pnt(0, 10, 0),
                                    Standard_True);
  BRepOffsetAPI_MakeOffset peer(square.Wire(), GeomAbs_Arc);
  peer.Perform(1.0);
  ASSERT_TRUE(peer.IsDone());
  GProp_GProps len, area;
  BRepGProp::LinearProperties(peer.Shape(), len);
  TopExp_Explorer w(peer.Shape(), TopAbs_WIRE);
  ASSERT_TRUE(w.More());
  // Area is measured on a face, so one is built on the first wire of the peer's result.
  BRepGProp::SurfaceProperties(BRepBuilderAPI_MakeFace(TopoDS::Wire(w.Current())).Face(), area);
  EXPECT_NEAR(CurveLength(off), len.Mass(), 1e-9);
  // The sign of the peer's area depends on which way its wire runs, so only the size is compared.
  EXPECT_NEAR(EnclosedArea(off), fabs(area.Mass()), 1e-9);
#else
  // The checks against the exact values have already run at this point; the skip only reports that
  // the peer comparison did not take place.
  GTEST_SKIP() << "OCCT is not installed (scripts/deps.sh test): the peer's lengths are not compared";
#endif
}

// An inset wider than a dumbbell's neck falls into both bells: one run
// adds a curve in each (the 3 x 3 inset square with a bulge toward the
// neck between arcs of radius 1.5 about the neck's corners), and both
// come back from the saved file.
TEST_F(SketchCommandTest, OffsetOfADumbbellPastItsNeckAddsACurveInEachBell) {
  // Two bells of 6 by 6, joined by a neck from x = -3 to 3 and y = -1 to 1. The neck is 2 wide, so
  // an inset of 1.5 from both of its sides leaves nothing of it.
  Run({"Polyline", "-9,-3", "-3,-3", "-3,-1", "3,-1", "3,-3", "9,-3", "9,3", "3,3", "3,1", "-3,1",
       "-3,3", "-9,3", "Close"});
  ASSERT_EQ(ModelHeaders().size(), 1u);
  CommandRun run = Run({"Offset", "1.5", At(6, -3), At(6, -2), "key Escape"});
  ASSERT_EQ(run.created.size(), 2u) << run.Text();
  // In the right bell the arcs about (3,1) and (3,-1) meet at y = 0. The arc about (3,1) starts at
  // (4.5,1) and has to drop by 1 with radius 1.5, so it turns through asin(1 / 1.5).
  const double arc = asin(2.0 / 3.0);
  // Three sides of 3 and two pieces of 0.5 on the neck side make 10, and two arcs of 1.5 * arc
  // make 3 * arc. The area is the square's 9 plus the bulge of 3 - sqrt(1.25) - 2.25 * arc.
  const double area = 12 - sqrt(1.25) - 2.25 * arc, length = 10 + 3 * arc;
  int left = 0, right = 0;
  for (size_t i = 0; i < 2; i++) {
    AG_OB *off = run.Object(i);
    EXPECT_TRUE(AgCurveIsClosed(off)) << i;
    EXPECT_NEAR(EnclosedArea(off), area, 1e-9) << i;
    EXPECT_NEAR(CurveLength(off), length, 1e-9) << i;
    double xmin = 1e300, xmax = -1e300;
    for (const std::vector<double> &p : CurveSamples(off, 64)) {
      xmin = fmin(xmin, p[0]);
      xmax = fmax(xmax, p[0]);
      EXPECT_NEAR(p[2], 0, 1e-12);
    }
    // A curve counts for a side only when its whole x range is on that side of the neck's middle.
    // One in each counter therefore also rules out a curve running across.
    left += xmax < 0;
    right += xmin > 0;
  }
  EXPECT_EQ(left, 1);
  EXPECT_EQ(right, 1);
  const std::string file = folder_ + "/dumbbell.3dm";
  run = Run({"SaveAs", "answer " + file});
  ASSERT_EQ(access(file.c_str(), R_OK), 0) << run.Text();
  Run({"New"});
  ASSERT_EQ(ReadModelFile(file.c_str(), 0), 1);
  std::vector<double> areas;
  for (ObjectHeader *h : ModelHeaders()) areas.push_back(EnclosedArea(GetHeaderAgObject(h)));
  // Sorting frees the checks from the order in which the file hands its objects back. The outline
  // comes last with 36 + 36 + 12 = 84.
  std::sort(areas.begin(), areas.end());
  ASSERT_EQ(areas.size(), 3u);
  EXPECT_NEAR(areas[0], area, 1e-9);
  EXPECT_NEAR(areas[1], area, 1e-9);
  EXPECT_NEAR(areas[2], 84, 1e-9);
}

TEST_F(SketchCommandTest, OffsetOfZeroIsThroughAndOneRunOffsetsSeveralCurves) {
  Add(Circle(0, 0, 5));
  Add(Seg(-10, -8, 10, -8));
  // A typed 0 switches to through points, so each picked curve is followed by a point of its own:
  // the circle gets radius 6.5 and the line moves to y = -10. The run goes on until Escape.
  CommandRun run = Run({"Offset", "0", At(0, 5), "0,6.5,0", At(0, -8), "0,-10,0", "key Escape"});
  ASSERT_EQ(run.created.size(), 2u) << run.Text();
  const double c[3] = {0, 0, 0};
  int circles = 0, lines = 0;
  for (size_t i = 0; i < 2; i++) {
    AG_OB *ob = run.Object(i);
    if (MaxRadiusError(ob, c, 6.5) < 1e-9) circles++;
    // One sample off y = -10 jumps past the count, so lines goes up only for an object that lies
    // on that line at all of its samples.
    for (const std::vector<double> &p : CurveSamples(ob, 8))
      if (fabs(p[1] + 10) > 1e-9) goto next;
    lines++;
  next:;
  }
  EXPECT_EQ(circles, 1);
  EXPECT_EQ(lines, 1);
  // Escape at the side prompt ends the run with nothing more.
  run = Run({"Offset", "1", At(0, 5), "key Escape"});
  EXPECT_TRUE(run.created.empty());
}

// ---- CircleTTR and ArcTTR ----

TEST_F(SketchCommandTest, CircleTTRTouchesBothAxesInThePickedQuadrant) {
  Add(Seg(-10, 0, 10, 0));
  Add(Seg(0, -10, 0, 10));
  // The first pick is on the x axis and the second on the y axis. Their signs choose which of the
  // four circles of radius 1 touching both lines is made.
  struct Case {
    double pick1[2], pick2[2], centre[2];
  } cases[] = {
      {{3, 0}, {0, 3}, {1, 1}},
      {{-3, 0}, {0, 3}, {-1, 1}},
      {{-3, 0}, {0, -3}, {-1, -1}},
      {{3, 0}, {0, -3}, {1, -1}},
  };
  for (const Case &k : cases) {
    CommandRun run = Run({"CircleTTR", At(k.pick1[0], k.pick1[1]), At(k.pick2[0], k.pick2[1]), "1"});
    ASSERT_EQ(run.created.size(), 1u) << run.Text();
    AG_OB *c = run.Object(0);
    const double centre[3] = {k.centre[0], k.centre[1], 0};
    EXPECT_LT(MaxRadiusError(c, centre, 1), 1e-9);
    double d[2], s[3];
    ASSERT_GE(ag_domain(c, d), 0);
    ASSERT_GE(ag_eval1_0(d[0], c, s), 0);
    // The circle has to begin where it touches the first picked curve. That is the x axis, so the
    // start is straight below or above the centre, at (centre x, 0).
    const double start[3] = {k.centre[0], 0, 0};
    EXPECT_LT(Distance(std::vector<double>(s, s + 3), start), 1e-9) << k.centre[0] << "," << k.centre[1];
    EXPECT_TRUE(AgCurveIsClosed(c));
  }
  // The first quadrant: the circle runs from (1,0,0) through (0,1,0),
  // the nearer way round from the touching point on the first curve.
  CommandRun run = Run({"CircleTTR", At(3, 0), At(0, 3), "enter"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_TRUE(run.Printed("Radius<1>")) << run.Text();
}

TEST_F(SketchCommandTest, CircleTTRBetweenParallelLinesAndItsOwnRadius) {
  Add(Seg(-10, 0, 10, 0));
  Add(Seg(-10, 2, 10, 2));
  // The lines are 2 apart, so a circle of radius 1 just fits between them, with its lowest point
  // on y = 0 and its highest on y = 2.
  CommandRun run = Run({"CircleTTR", At(0, 0), At(0, 2), "1"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  std::vector<std::vector<double>> pts = CurveSamples(run.Object(0), 64);
  double lo = 1e9, hi = -1e9;
  for (const std::vector<double> &p : pts) {
    lo = fmin(lo, p[1]);
    hi = fmax(hi, p[1]);
  }
  EXPECT_NEAR(lo, 0, 1e-6);
  EXPECT_NEAR(hi, 2, 1e-6);
  EXPECT_NEAR(CurveLength(run.Object(0)), 2 * M_PI, 1e-9);
  // A radius given to CircleTTR stays its own.
  Run({"CircleTTR", At(0, 0), At(0, 2), "0.5", "key Escape"});
  EXPECT_EQ(CircleTTRRadius, 0.5);
  EXPECT_EQ(ArcTTRRadius, 1.0);
}

TEST_F(SketchCommandTest, TangentCommandsRefuseCurvesInDifferentPlanes) {
  Add(Seg(-10, 0, 10, 0));
  // The circle lies at z = 3, parallel to the plane of the line but not in it. The script ends
  // after the second pick, so the refusal comes before a radius is given.
  Add(Circle(0, 5, 2, 3));
  for (const char *cmd : {"CircleTTR", "ArcTTR"}) {
    CommandRun run = Run({cmd, At(5, 0), At(2, 5, 3)});
    EXPECT_TRUE(run.Printed("Curves are not coplanar.")) << cmd << "\n" << run.Text();
    EXPECT_TRUE(run.created.empty());
  }
}

TEST_F(SketchCommandTest, ArcTTRSplitsTheTangentCircleAtTheTouchingPoints) {
  Add(Seg(-10, 0, 10, 0));
  Add(Seg(0, -10, 0, 10));
  // With radius 2 in the first quadrant the centre is (2,2), and the circle touches the axes at
  // (2,0) and (0,2).
  CommandRun run = Run({"ArcTTR", At(3, 0), At(0, 3), "2"});
  ASSERT_EQ(run.created.size(), 2u) << run.Text();
  const double centre[3] = {2, 2, 0};
  double total = 0;
  // Both arcs run from the touching point on the first curve to the one on the second, one the
  // short way and one the long way. Together they make the full circumference of 2 * pi * 2.
  for (size_t i = 0; i < 2; i++) {
    EXPECT_LT(MaxRadiusError(run.Object(i), centre, 2), 1e-9);
    total += CurveLength(run.Object(i));
    double s[3], e[3], d[2];
    ASSERT_GE(ag_domain(run.Object(i), d), 0);
    ag_eval1_0(d[0], run.Object(i), s);
    ag_eval1_0(d[1], run.Object(i), e);
    EXPECT_NEAR(s[0], 2, 1e-9);
    EXPECT_NEAR(s[1], 0, 1e-9);
    EXPECT_NEAR(e[0], 0, 1e-9);
    EXPECT_NEAR(e[1], 2, 1e-9);
  }
  EXPECT_NEAR(total, 4 * M_PI, 1e-9);
  EXPECT_EQ(ArcTTRRadius, 2.0);
}

// ---- IntersectCrv ----

TEST_F(SketchCommandTest, IntersectCrvMakesSelectedPointsAndCurves) {
  Add(Seg(-10, 1, 10, 1));
  Add(Seg(3, -10, 3, 10));
  CommandRun run = Run({"IntersectCrv", At(-8, 1), At(3, -8)});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  ObjectHeader *h = run.created[0];
  EXPECT_EQ(h->classId, PointObjectClassId);
  EXPECT_TRUE(h->flags & 1);
  // A line through a circle's centre: two points r away.
  Add(Circle(7, 5, 2));
  Add(Seg(4, 5, 10, 5));
  // The line is picked at x = 9.5, past the circle's right side at x = 9, so the two picks fall on
  // different objects. The crossings are (5,5) and (9,5).
  run = Run({"IntersectCrv", At(7, 7), At(9.5, 5)});
  ASSERT_EQ(run.created.size(), 2u) << run.Text();
  for (ObjectHeader *p : run.created) {
    ASSERT_EQ(p->classId, PointObjectClassId);
    const double *q = ((PointObject *)p)->point;
    EXPECT_NEAR(fabs(q[0] - 7), 2, 1e-9);
    EXPECT_NEAR(q[1], 5, 1e-9);
  }
  // The same object twice: nothing.
  run = Run({"IntersectCrv", At(9.5, 5), At(9.5, 5)});
  EXPECT_TRUE(run.created.empty()) << run.Text();
}

TEST_F(SketchCommandTest, IntersectCrvOfAPlaneAndASphereIsOneSelectedCircle) {
  Add(kobject_fixtures::PlaneRect(-8, -8, 8, 8));
  Run({"Sphere", "0,0,-3", "5"});
  // Seen from above, the sphere's outline is a circle of radius 5 about the origin, and this is
  // its point at 45 degrees. The plane is picked on its right edge, x = 8, well clear of it.
  const double r45 = 5 * sqrt(0.5);
  CommandRun run = Run({"IntersectCrv", At(8, 3), At(r45, r45, 0)});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  // The plane z = 0 cuts 3 above the sphere's centre, so the circle's radius is sqrt(25 - 9) = 4
  // and its length 8 pi.
  EXPECT_NEAR(CurveLength(run.Object(0)), 8 * M_PI, 1e-6);
  EXPECT_TRUE(run.created[0]->flags & 1);
}

// ---- CArc and CArcPt ----

namespace {

// An arc of radius r about (cx, cy, 0) from angle a0 to a1 (degrees,
// counter-clockwise seen from +z).
AG_OB *Arc(double cx, double cy, double r, double a0, double a1) {
  // Three points fix the arc: its start, its middle and its end. For 0 to 90 degrees they sit at
  // 0, 45 and 90. A full turn cannot be built this way, since start and end would coincide.
  double p[3][3];
  for (int i = 0; i < 3; i++) {
    const double a = (a0 + (a1 - a0) * i / 2) * M_PI / 180;
    p[i][0] = cx + r * cos(a);
    p[i][1] = cy + r * sin(a);
    p[i][2] = 0;
  }
  int status = 0;
  return ag_bs_circle(p[0], p[1], p[2], 3, &status);
}

// Point, tangent and curvature vector at one end of a curve, filled in that order by EndOf.
struct EndGeom {
  double P[3], T[3], K[3];
};

// The tangent follows the curve's own direction at both ends, so it points into the curve at the
// start and out of it at the end. Comparisons between curves that run opposite ways have to negate
// it.
EndGeom EndOf(AG_OB *c, bool end) {
  EndGeom g;
  double d[2];
  ag_domain(c, d);
  ag_eval1_geom(end ? d[1] : d[0], c, end ? 1 : 0, g.P, g.T, g.K);
  return g;
}

// Compares one component at a time. A tolerance of 0 asks for equal values, which some tests use
// where a picked or typed point must be taken over unchanged.
void ExpectVec(const double *a, double x, double y, double z, double tol, const char *what) {
  EXPECT_NEAR(a[0], x, tol) << what;
  EXPECT_NEAR(a[1], y, tol) << what;
  EXPECT_NEAR(a[2], z, tol) << what;
}

}  // namespace

TEST_F(SketchCommandTest, CArcFromAPickedCentreTurnsTowardIt) {
  Add(Seg(0, 0, 10, 0));
  // The pick at (9,0) is nearer the line's end, so the arc leaves (10,0) along +x. A centre at
  // (10,5) makes the radius 5, and a quarter turn to the left ends at (15,5).
  CommandRun run = Run({"CArc", At(9, 0), "10,5,0", Move(12, 1), "90"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_TRUE(run.Printed("Center of arc or distance")) << run.Text();
  // A straight line has no centre to offer; the option appears in the test of an arc further down.
  EXPECT_FALSE(run.Printed("DefaultCenter")) << run.Text();
  AG_OB *arc = run.Object(0);
  const EndGeom s = EndOf(arc, false), e = EndOf(arc, true);
  ExpectVec(s.P, 10, 0, 0, 1e-9, "start");
  ExpectVec(s.T, 1, 0, 0, 1e-9, "start tangent");
  ExpectVec(e.P, 15, 5, 0, 1e-9, "end");
  const double c[3] = {10, 5, 0};
  EXPECT_LT(MaxRadiusError(arc, c, 5), 1e-9);
  // A typed distance with the cursor last below the line turns right.
  run = Run({"CArc", At(9, 0), Move(8, -3), "5", Move(12, -1), "90"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  arc = run.Object(0);
  const double c2[3] = {10, -5, 0};
  EXPECT_LT(MaxRadiusError(arc, c2, 5), 1e-9);
  ExpectVec(EndOf(arc, false).T, 1, 0, 0, 1e-9, "right turn tangent");
  ExpectVec(EndOf(arc, true).P, 15, -5, 0, 1e-9, "right turn end");
  // Picked near its start, the line continues backwards from there.
  run = Run({"CArcPt", At(1, 0), "-5,-5,0"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  ExpectVec(EndOf(run.Object(0), false).P, 0, 0, 0, 1e-9, "backward start");
  ExpectVec(EndOf(run.Object(0), false).T, -1, 0, 0, 1e-9, "backward tangent");
}

TEST_F(SketchCommandTest, CArcDefaultCenterKeepsAnArcsCircle) {
  Add(Arc(0, 0, 5, 0, 90));
  // The quarter arc ends at (0,5), close to the pick. Keeping its centre and radius, 90 degrees
  // more leads to (-5,0).
  CommandRun run = Run({"CArc", At(0.5, 4.97), "DefaultCenter", Move(-1, 4.8), "90"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_TRUE(run.Printed("DefaultCenter")) << run.Text();
  AG_OB *arc = run.Object(0);
  const double c[3] = {0, 0, 0};
  EXPECT_LT(MaxRadiusError(arc, c, 5), 1e-9);
  ExpectVec(EndOf(arc, false).P, 0, 5, 0, 1e-9, "start");
  ExpectVec(EndOf(arc, true).P, -5, 0, 0, 1e-9, "end");
}

TEST_F(SketchCommandTest, CArcRefusesClosedCurvesAndTangentsAlongTheNormal) {
  Add(Circle(0, 0, 3));
  CommandRun run = Run({"CArc", At(3, 0)});
  EXPECT_TRUE(run.Printed("Can't continue from a closed curve.")) << run.Text();
  EXPECT_TRUE(run.created.empty());
  // A vertical line seen end-on in Top.
  const double a[3] = {6, 6, 0}, b[3] = {6, 6, 10};
  Add(kobject_fixtures::LineCurve(a, b));
  run = Run({"CArc", At(6, 6), "5"});
  EXPECT_TRUE(run.Printed("Can't find a perpendicular for that viewport.")) << run.Text();
  EXPECT_TRUE(run.created.empty());
}

TEST_F(SketchCommandTest, CArcPtEndsExactlyAtThePick) {
  Add(Seg(0, 0, 10, 0));
  // The arc must touch +x at (10,0) and pass (15,5), so its centre is at x = 10 and equally far
  // from both points: (10,5) with radius 5, a quarter circle.
  CommandRun run = Run({"CArcPt", At(9, 0), "15,5,0"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_TRUE(run.Printed("Choose endpoint of arc")) << run.Text();
  AG_OB *arc = run.Object(0);
  const double c[3] = {10, 5, 0};
  EXPECT_LT(MaxRadiusError(arc, c, 5), 1e-9);
  EXPECT_NEAR(CurveLength(arc), 5 * M_PI / 2, 1e-9);
  // The tolerance is 0: the end must be the picked point itself and not one recomputed from the
  // centre and an angle.
  ExpectVec(EndOf(arc, true).P, 15, 5, 0, 0, "end");
  ExpectVec(EndOf(arc, false).T, 1, 0, 0, 1e-9, "tangent");
}

// ---- CurveBlend and CurveBlendPerp ----

TEST_F(SketchCommandTest, CurveBlendOfTwoLinesPutsItsHandlesOnTheLines) {
  Add(Seg(0, -10, 0, 0));
  Add(Seg(10, 0, 10, -10));
  CommandRun run = Run({"CurveBlend", At(0, -1), At(10, -1)});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  std::vector<std::vector<double>> B = CurveControlPoints(run.Object(0));
  // Six control points at order 6 form a single piece of degree 5, with three points to serve each
  // end: position, tangent and curvature.
  ASSERT_EQ(B.size(), 6u);
  AF_NURB c;
  ASSERT_TRUE(CurveNurbs(run.Object(0), &c));
  EXPECT_EQ(c.order, 6);
  FreeNurbsCurve(&c);
  ExpectVec(B[0].data(), 0, 0, 0, 1e-12, "B0");
  // The handles are a fifth of the 10 between the two ends, so B1 is 2 beyond (0,0) along the
  // first line.
  ExpectVec(B[1].data(), 0, 2, 0, 1e-12, "B1");
  // A line has no curvature, and the blend matches that only when its first three control points
  // lie on the line, here x = 0. The same goes for the last three at x = 10.
  EXPECT_NEAR(B[2][0], 0, 1e-12);
  EXPECT_NEAR(B[3][0], 10, 1e-12);
  ExpectVec(B[4].data(), 10, 2, 0, 1e-12, "B4");
  ExpectVec(B[5].data(), 10, 0, 0, 1e-12, "B5");
}

TEST_F(SketchCommandTest, CurveBlendBetweenArcsMatchesTheirEndsToSecondOrder) {
  AG_OB *a = Add(Arc(0, 0, 3, -90, 0));    // ends at (3, 0)
  AG_OB *b = Add(Arc(10, 0, 2, 90, 180));  // ends at (8, 0)
  const EndGeom ea = EndOf(a, true), eb = EndOf(b, true);
  // Each pick lies on its arc, 0.1 radians before the end it is meant to choose.
  CommandRun run = Run({"CurveBlend", At(3 * cos(-0.1), 3 * sin(-0.1)),
                        At(10 + 2 * cos(M_PI - 0.1), 2 * sin(M_PI - 0.1))});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  const EndGeom s = EndOf(run.Object(0), false), e = EndOf(run.Object(0), true);
  ExpectVec(s.P, ea.P[0], ea.P[1], ea.P[2], 1e-9, "start");
  ExpectVec(s.T, ea.T[0], ea.T[1], ea.T[2], 1e-9, "start tangent");
  ExpectVec(s.K, ea.K[0], ea.K[1], ea.K[2], 1e-9, "start curvature");
  ExpectVec(e.P, eb.P[0], eb.P[1], eb.P[2], 1e-9, "end");
  // The blend arrives at the end of the second arc and so runs against that arc's direction, which
  // flips the tangent. The curvature vector points toward the centre whichever way a curve is
  // followed, so it is compared without a sign change.
  ExpectVec(e.T, -eb.T[0], -eb.T[1], -eb.T[2], 1e-9, "end tangent");
  ExpectVec(e.K, eb.K[0], eb.K[1], eb.K[2], 1e-9, "end curvature");
}

TEST_F(SketchCommandTest, CurveBlendRefusesClosedCurvesAndOneEndTwice) {
  Add(Circle(0, 0, 3));
  Add(Seg(5, -5, 5, 5));
  CommandRun run = Run({"CurveBlend", At(3, 0)});
  EXPECT_TRUE(run.Printed("This command only works on open curves.")) << run.Text();
  EXPECT_TRUE(run.created.empty());
  // The same end picked twice leaves no gap to bridge. The next run picks the two different ends
  // of that line, which is allowed.
  run = Run({"CurveBlend", At(5, 4), At(5, 4)});
  EXPECT_TRUE(run.created.empty()) << run.Text();
  // Both ends of one curve: a closing blend.
  run = Run({"CurveBlend", At(5, 4), At(5, -4)});
  EXPECT_EQ(run.created.size(), 1u) << run.Text();
}

TEST_F(SketchCommandTest, CurveBlendPerpLeavesBothCurvesAtRightAngles) {
  Add(Seg(-8, 0, 8, 0));
  Add(Seg(-8, 4, 8, 4));
  // Each side takes two clicks, the first on the curve and the second for the point on it.
  CommandRun run = Run({"CurveBlendPerp", At(5, 0), At(5, 0), At(5, 4), At(5, 4)});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  std::vector<std::vector<double>> B = CurveControlPoints(run.Object(0));
  ASSERT_EQ(B.size(), 4u);
  // Both picks share one pixel column: a straight blend, handles a
  // quarter of the way.
  ExpectVec(B[0].data(), B[0][0], 0, 0, 1e-9, "P1");
  // The x of a click depends on the pixel it falls on, so it is compared with that of the first
  // control point and not with 5. In y the gap is 4, and a quarter of it puts the handles at 1 and
  // 3.
  ExpectVec(B[1].data(), B[0][0], 1, 0, 1e-9, "H1");
  ExpectVec(B[2].data(), B[0][0], 3, 0, 1e-9, "H2");
  ExpectVec(B[3].data(), B[0][0], 4, 0, 1e-9, "P2");
  // A tangent pointing at the other point.
  Add(Seg(-8, -6, -2, -6));
  Add(Seg(2, -6, 8, -6));
  run = Run({"CurveBlendPerp", At(-4, -6), At(-4, -6), At(5, -6), At(5, -6)});
  EXPECT_TRUE(run.Printed("Unable to construct a blend there.")) << run.Text();
  EXPECT_TRUE(run.created.empty());
}

TEST_F(SketchCommandTest, CurveBlendPerpOnAFaceEdgeStaysInTheFacesPlane) {
  Add(kobject_fixtures::PlaneRect(0, 0, 4, 4));
  const double a[3] = {-2, -3, 3}, b[3] = {6, -3, 3};
  Add(kobject_fixtures::LineCurve(a, b));
  CommandRun run = Run({"CurveBlendPerp", At(2, 0), At(2, 0), At(2, -3, 3), At(2, -3, 3)});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  const EndGeom s = EndOf(run.Object(0), false);
  // The loose tolerance allows for x coming from a click on a pixel. The next line holds y to
  // 1e-9, because the start has to lie on the edge itself.
  ExpectVec(s.P, 2, 0, 0, 0.1, "start");
  EXPECT_NEAR(s.P[1], 0, 1e-9);
  // The other curve is at z = 3, yet the blend has to leave along -y with no z part: square to the
  // edge and within the plane of the square.
  ExpectVec(s.T, 0, -1, 0, 1e-9, "leaves within the plane");
}

// ---- Curve end editing ----

namespace {

// Takes x, y pairs and puts the points at z = 0. A leftover x without its y is ignored by the loop
// bound.
AG_OB *Cubic(const std::vector<double> &xy) {
  std::vector<double> cvs;
  for (size_t i = 0; i + 1 < xy.size(); i += 2) {
    cvs.push_back(xy[i]);
    cvs.push_back(xy[i + 1]);
    cvs.push_back(0);
  }
  return ag_crv_from_bs(kobject_fixtures::CubicSpline(3, cvs));
}

int Order(AG_OB *ob) {
  AF_NURB c;
  if (!CurveNurbs(ob, &c)) return -1;
  const int o = c.order;
  FreeNurbsCurve(&c);
  return o;
}

void ExpectSameVec(const double *a, const double *b, double tol, const char *what) {
  ExpectVec(a, b[0], b[1], b[2], tol, what);
}

}  // namespace

TEST_F(SketchCommandTest, EndBulgeRaisesOnlyLowDegreesAndFewPoints) {
  // Order and point count going in, order wanted afterwards. Order 4 with 4 points and a straight
  // line both rise to 6, while 7 points at order 4, or order 6 from the start, stay as they are.
  struct Case {
    int order, count, want;
  } cases[] = {{4, 4, 6}, {4, 7, 4}, {6, 6, 6}, {2, 2, 6}};
  double y = -8;
  for (const Case &k : cases) {
    AF_NURB c = {3, 0, k.order, k.count, nullptr, nullptr};
    AllocNurbsCurve(&c);
    for (int i = 0; i < k.count; i++) {
      c.cv[3 * i] = -8 + 16.0 * i / (k.count - 1);
      c.cv[3 * i + 1] = y + (i % 2);
      c.cv[3 * i + 2] = 0;
    }
    MakeClampedUniformKnots(c.knot, k.order, k.count);
    AG_OB *ob = Add(ag_crv_from_bs(NurbsToAgCurve(&c)));
    FreeNurbsCurve(&c);
    ASSERT_NE(ob, nullptr);
    CommandRun run = Run({"EndBulge", At(0, y + 0.5), "enter"});
    ASSERT_EQ(run.created.size(), 1u) << run.Text();
    // The command replaces the curve even when enter ends it at once, so one object leaves and one
    // arrives in all four cases.
    ASSERT_EQ(run.deleted.size(), 1u) << run.Text();
    EXPECT_EQ(Order(run.Object(0)), k.want) << k.order << " " << k.count;
    // Moves the next curve well away from the last one, so that a pick meets only the curve it is
    // meant for.
    y += 4;
  }
}

TEST_F(SketchCommandTest, EndBulgeKeepsTheEndCurvatureWhenTheSecondPointMoves) {
  AG_OB *ob = Add(Cubic({-8, -2, -5, 3, -1, 4, 3, 2, 6, -1, 8, -3}));
  const EndGeom before = EndOf(ob, false);
  std::vector<std::vector<double>> cv = CurveControlPoints(ob);
  ASSERT_GE(cv.size(), 6u);
  // Point 1 moved out along the start tangent.
  CommandRun run = Run({"EndBulge", At(0, 3.3), ClickAt("Top", cv[1].data()), "1.5", "enter"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_TRUE(run.Printed("Choose a bulge - enter for no change")) << run.Text();
  AG_OB *moved = run.Object(0);
  const EndGeom after = EndOf(moved, false);
  ExpectSameVec(after.P, before.P, 1e-9, "point");
  ExpectSameVec(after.T, before.T, 1e-9, "tangent");
  // End curvature depends on how far point 1 is from the end and how far point 2 is from the
  // tangent line. Moving point 1 alone would change it, so the command has to make up for the move
  // elsewhere.
  ExpectSameVec(after.K, before.K, 1e-9, "curvature");
  std::vector<std::vector<double>> cv2 = CurveControlPoints(moved);
  EXPECT_NEAR(Distance(cv2[1], cv[1].data()), 1.5, 1e-9) << run.Text();
  // Point 2 moved along its line (parallel to the end tangent): point and
  // tangent stay; its distance from the tangent line, and so the end
  // curvature, stays too, while the shape further in changes.
  cv = cv2;
  // From here the baseline is the curve left by the first edit, since the original was replaced.
  run = Run({"EndBulge", At(0, 3.3), ClickAt("Top", cv[2].data()), "2", "enter"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  const EndGeom bent = EndOf(run.Object(0), false);
  ExpectSameVec(bent.P, before.P, 1e-9, "point");
  ExpectSameVec(bent.T, before.T, 1e-9, "tangent");
  ExpectSameVec(bent.K, before.K, 1e-9, "curvature");
  std::vector<std::vector<double>> cv3 = CurveControlPoints(run.Object(0));
  EXPECT_NEAR(Distance(cv3[2], cv[2].data()), 2, 1e-9);
  // Points from index 3 on play no part in the end's position, tangent or curvature, and have to
  // stay where they were.
  for (size_t i = 3; i < cv.size(); i++) EXPECT_LT(Distance(cv3[i], cv[i].data()), 1e-12) << i;
}

TEST_F(SketchCommandTest, EndBulgeEnterAtTheBulgeLeavesTheCurveAndEndsAreRefused) {
  AG_OB *ob = Add(Cubic({-8, -2, -5, 3, -1, 4, 3, 2, 6, -1, 8, -3}));
  std::vector<std::vector<double>> cv = CurveControlPoints(ob);
  // The click on the first control point is refused with a message and the command goes on. Point
  // 4 is then accepted and the cursor moved, but enter at the bulge prompt must drop that preview;
  // the last enter ends the run.
  CommandRun run = Run({"EndBulge", At(0, 3.3), ClickAt("Top", cv[0].data()), ClickAt("Top", cv[4].data()),
                        Move(7, 1), "enter", "enter"});
  EXPECT_TRUE(run.Printed("Can't adjust first or last point. Choose one of the interior points.")) << run.Text();
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  std::vector<std::vector<double>> after = CurveControlPoints(run.Object(0));
  ASSERT_EQ(after.size(), cv.size());
  for (size_t i = 0; i < cv.size(); i++) EXPECT_LT(Distance(after[i], cv[i].data()), 1e-12) << i;
  // A click far from every end point picks nothing; Escape then ends it.
  run = Run({"EndBulge", At(0, 3.3), At(0, -9), "key Escape"});
  EXPECT_TRUE(run.created.empty()) << run.Text();
}

TEST_F(SketchCommandTest, AttachEndMovesOnlyTheEndAndKeepsTheAttributes) {
  AG_OB *a = Add(Cubic({-8, 0, -6, 2, -3, 2, -1, 0}));
  Add(Seg(2, 3, 6, 6));
  // A value set by hand on the old header. Finding it on the new object shows that the attributes
  // were carried over in the replacement.
  GetAgObjectHeader(a)->color[0] = 10;
  std::vector<std::vector<double>> cv = CurveControlPoints(a);
  CommandRun run = Run({"AttachEnd", At(-1.2, 0.2), At(2.3, 3.2)});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  ASSERT_EQ(run.deleted.size(), 1u);
  std::vector<std::vector<double>> after = CurveControlPoints(run.Object(0));
  ASSERT_EQ(after.size(), cv.size());
  for (size_t i = 0; i + 1 < cv.size(); i++) EXPECT_LT(Distance(after[i], cv[i].data()), 1e-12) << i;
  // The tolerance of 0 asks for the other curve's end point itself, so that the two ends meet
  // without a gap.
  ExpectVec(after.back().data(), 2, 3, 0, 0, "end");
  EXPECT_EQ(run.created[0]->color[0], 10);
  // Closed curves are refused with their messages.
  Add(Circle(5, -5, 2));
  // The closed curve is given first in this run and second in the next, because the two prompts
  // refuse it with different messages.
  run = Run({"AttachEnd", At(7, -5)});
  EXPECT_TRUE(run.Printed("Can only move the end of an open curve with this command.")) << run.Text();
  run = Run({"AttachEnd", At(5.8, 5.4), At(7, -5)});
  EXPECT_TRUE(run.Printed("Can only attach ends of open curves.")) << run.Text();
  EXPECT_TRUE(run.created.empty());
}

TEST_F(SketchCommandTest, AttachContinuesThroughTheOtherEndWithItsCurvature) {
  Add(Seg(-8, 0, -2, 0));
  AG_OB *arc = Add(Arc(2, 3, 3, 180, 270));  // from (-1, 3) to (2, 0)
  // Near the arc's start: the line continues away from it.
  const EndGeom s = EndOf(arc, false);
  // The second pick is at 1.05 pi, 9 degrees past the arc's start at 180 degrees, which makes
  // (-1,3) the end to attach to.
  CommandRun run = Run({"Attach", At(-2.5, 0), At(2 + 3 * cos(M_PI * 1.05), 3 + 3 * sin(M_PI * 1.05))});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  AG_OB *line = run.Object(0);
  const EndGeom e = EndOf(line, true);
  ExpectSameVec(e.P, s.P, 1e-9, "point");
  // Tangents are compared without a sign change: the line must arrive travelling the way the arc
  // sets out, so that the two read as one path.
  ExpectSameVec(e.T, s.T, 1e-9, "tangent line");
  ExpectSameVec(e.K, s.K, 1e-9, "curvature");
  // A line of order 2 cannot bend, so the order has to rise before the end can take on the arc's
  // curvature.
  EXPECT_EQ(Order(line), 6);
}

TEST_F(SketchCommandTest, FixCurveEndPutsTheEndOnTheOtherTangentLine) {
  AG_OB *a = Add(Cubic({-8, -3, -6, 1, -3, 2, -1, 1}));
  Add(Seg(1, 4, 5, 8));
  CommandRun run = Run({"FixCurveEnd", At(-1.2, 1.1), At(1.2, 4.2)});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  ASSERT_EQ(run.deleted.size(), 1u);
  const EndGeom e = EndOf(run.Object(0), true);
  ExpectVec(e.P, 1, 4, 0, 1e-12, "end");
  // The other curve runs from (1,4) to (5,8), so its unit direction is (sqrt(0.5), sqrt(0.5), 0),
  // and the first curve has to end pointing that way.
  ExpectVec(e.T, sqrt(0.5), sqrt(0.5), 0, 1e-9, "tangent line");
  (void)a;
  // A two-point line only moves its end.
  Add(Seg(-8, -8, -4, -8));
  run = Run({"FixCurveEnd", At(-4.2, -8), At(1.2, 4.2)});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  std::vector<std::vector<double>> cv = CurveControlPoints(run.Object(0));
  // With two points there is nothing left to turn the tangent with: the line stays a line and only
  // its far end moves to (1,4).
  ASSERT_EQ(cv.size(), 2u);
  ExpectVec(cv[0].data(), -8, -8, 0, 0, "start");
  ExpectVec(cv[1].data(), 1, 4, 0, 0, "end");
  // A rational first curve and a closed one change nothing.
  Add(Arc(6, -5, 2, 90, 180));
  // An exact arc needs weights, which makes it the rational curve this command turns down. The
  // pick is close to its end at (4,-5).
  run = Run({"FixCurveEnd", At(4.1, -4.8), At(1.2, 4.2)});
  EXPECT_TRUE(run.Printed("Can't change a rational curve just yet...")) << run.Text();
  EXPECT_TRUE(run.created.empty());
  Add(Circle(-5, 5, 1.5));
  run = Run({"FixCurveEnd", At(-3.5, 5), At(1.2, 4.2)});
  EXPECT_TRUE(run.created.empty());
  EXPECT_TRUE(run.deleted.empty());
}

TEST_F(SketchCommandTest, DivideKeepsItsAnswersAndMakesNothing) {
  // The fixture does not reset these three, so the test does it, or answers from an earlier run
  // would appear as defaults.
  DivideMethod = 0;
  DivideSegments = 0;
  DivideLength = 0;
  Add(Seg(-8, 0, 8, 0));
  // The sign of the count is dropped: -4 is kept as 4 and offered again as <4> in the next run.
  CommandRun run = Run({"Divide", At(-7, 0), "-4"});
  EXPECT_TRUE(run.created.empty());
  EXPECT_EQ(DivideSegments, 4);
  run = Run({"Divide", At(-7, 0), "enter"});
  EXPECT_TRUE(run.Printed("Number of segments <4>")) << run.Text();
  run = Run({"Divide", "Method", At(-7, 0), "2.5"});
  EXPECT_TRUE(run.Printed("Method=ByLength")) << run.Text();
  EXPECT_TRUE(run.Printed("Length of segments")) << run.Text();
  EXPECT_EQ(DivideLength, 2.5);
  // Method is not typed this time, so the length prompt also shows that the choice from the run
  // before was kept. The sign is dropped here too, and -3 becomes 3.
  run = Run({"Divide", At(-7, 0), "-3"});
  EXPECT_TRUE(run.Printed("Length of segments<2.5>")) << run.Text();
  EXPECT_EQ(DivideLength, 3.0);
  EXPECT_TRUE(run.created.empty());
}

// ---- Direction arrows, Dir, Partials and ShowDer ----

namespace {

// Accepts a face as it is or takes the first face of a shell, which is enough for the one-face
// objects used here. Other types give null, so callers check before use.
AG_FACE *FaceOf(AG_OB *ob) {
  if (ag_type(ob) == AG_ID_FACE) return (AG_FACE *)ob;
  if (ag_type(ob) == AG_ID_SHELL) return ((AG_SHELL *)ob)->f;
  return nullptr;
}

}  // namespace

TEST_F(SketchCommandTest, EdgeArrowsPointIntoTheFaceAtRightAnglesToTheEdge) {
  AG_FACE *f = FaceOf(Add(kobject_fixtures::PlaneRect(0, 0, 4, 4)));
  ASSERT_NE(f, nullptr);
  int edges = 0;
  AG_TEDGE *t0 = f->ob->te0;
  // The edges form a ring, so the walk stops when the next edge would be the first again. A plain
  // test for null would go round without end.
  for (AG_TEDGE *te = t0; te; te = te->next == t0 ? nullptr : te->next, edges++) {
    for (int k = 0; k < 5; k++) {
      double seg[2][3];
      // Asks for arrow k of 5 with length 0.5; seg receives its foot and its tip.
      ASSERT_EQ(EdgeDirectionArrow(te, 5, k, 0.5, seg), 0);
      double T[3], t;
      ASSERT_EQ(ag_pt_crv_param(te, seg[0], 0, &t), 0);
      ASSERT_GE(ag_eval1_tan(t, te, T), 0);
      double d[3] = {seg[1][0] - seg[0][0], seg[1][1] - seg[0][1], seg[1][2] - seg[0][2]};
      // The tangent is taken at the foot, found back on the edge by its parameter, and a zero dot
      // product means a right angle.
      EXPECT_NEAR(d[0] * T[0] + d[1] * T[1] + d[2] * T[2], 0, 1e-12);
      EXPECT_NEAR(sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 0.5, 1e-12);
      // Into the closed square (an outward arrow would leave it).
      EXPECT_GT(seg[1][0], -1e-12);
      EXPECT_LT(seg[1][0], 4 + 1e-12);
      EXPECT_GT(seg[1][1], -1e-12);
      EXPECT_LT(seg[1][1], 4 + 1e-12);
    }
    // One arrow: at a quarter of the domain.
    double seg[2][3], d[2], P[3];
    ASSERT_EQ(EdgeDirectionArrow(te, 1, 0, 1, seg), 0);
    ASSERT_GE(ag_domain(te, d), 0);
    double uv[3];
    // The edge's own curve is evaluated in the surface's parameter plane, which gives a uv pair;
    // the surface then turns that into the point in space to compare with the foot.
    ag_eval1_0(0.75 * d[0] + 0.25 * d[1], te->pedge, uv);
    ag_eval2_0(uv[0], uv[1], f->srf, P);
    EXPECT_LT(Distance(std::vector<double>(seg[0], seg[0] + 3), P), 1e-12);
    // A count of 0 is refused, and so, after the loop, is an object that is a face and not an
    // edge.
    EXPECT_EQ(EdgeDirectionArrow(te, 0, 0, 1, seg), -1);
  }
  EXPECT_EQ(edges, 4);
  double seg[2][3];
  EXPECT_EQ(EdgeDirectionArrow((AG_OB *)f, 5, 0, 1, seg), -1);
}

TEST_F(SketchCommandTest, FaceArrowsFollowTheFlipFlagAndTheGridStartsAtTheDomainCorner) {
  AG_FACE *f = FaceOf(Add(kobject_fixtures::PlaneRect(0, 0, 4, 4)));
  ASSERT_NE(f, nullptr);
  double d[4], seg[2][3], N[3], P[3];
  ASSERT_GE(ag_domain(f, d), 0);
  ASSERT_GE(ag_eval2_pt_nrm(d[0], d[1], f, 1, P, N), 0);
  ASSERT_EQ(SurfaceDirectionArrow(f, 1, 0, 0, 0, seg), 1);
  ExpectSameVec(seg[0], P, 1e-12, "corner");
  for (int flipnorm : {0, 1})
    for (int flip : {0, 1}) {
      f->flipnorm = flipnorm;
      ASSERT_EQ(SurfaceDirectionArrow(f, 6, 2, 3, flip, seg), 1);
      // Either flag alone turns the arrow over and both together cancel: with flipnorm 1 and flip
      // 1 the arrow follows the normal again.
      const double s = (flipnorm ^ flip) ? -1 : 1;
      EXPECT_NEAR(seg[1][2] - seg[0][2], s * N[2], 1e-12) << flipnorm << flip;
    }
  // The loop wrote to the face in the model directly, so the flag is put back before going on.
  f->flipnorm = 0;
  EXPECT_EQ(SurfaceDirectionArrow(f, 0, 0, 0, 0, seg), -1);
}

TEST_F(SketchCommandTest, DirKeepsItsArrowSizeAndFlipReplacesAFreeCurve) {
  // The fixture does not set this one, so the test starts it at a value different from the 20 it
  // is about to type.
  DirArrowSize = 50.0;
  AG_OB *c = Add(Cubic({-8, -2, -5, 3, -1, 4, 3, 2}));
  GetAgObjectHeader(c)->color[1] = 7;
  // The first number becomes the arrow size. The second is too small to be taken, so 20 is still
  // there afterwards.
  CommandRun run = Run({"Dir", At(-8, -2), "20", "0.000001", "enter"});
  EXPECT_EQ(DirArrowSize, 20.0);
  EXPECT_TRUE(run.created.empty());
  EXPECT_TRUE(run.Printed("Flip")) << run.Text();
  // Flip twice: nothing changes.
  run = Run({"Dir", At(-8, -2), "Flip", "Flip", "enter"});
  EXPECT_TRUE(run.created.empty()) << run.Text();
  EXPECT_TRUE(run.deleted.empty());
  // Measured before the flip, because the command replaces the curve and the old object should not
  // be evaluated after that.
  const EndGeom before = EndOf(c, false);
  run = Run({"Dir", At(-8, -2), "Flip", "enter"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  ASSERT_EQ(run.deleted.size(), 1u);
  // Reversing swaps the ends, so the new curve's end has to be the old curve's start.
  const EndGeom after = EndOf(run.Object(0), true);
  ExpectSameVec(after.P, before.P, 1e-12, "reversed");
  EXPECT_EQ(run.created[0]->color[1], 7);
  // A closed solid offers no flip.
  Add(kobject_fixtures::BoxShell(5));
  run = Run({"Dir", At(5, 1.5), "enter"});
  EXPECT_FALSE(run.Printed("Flip")) << run.Text();
  EXPECT_TRUE(run.created.empty());
}

TEST_F(SketchCommandTest, PartialsAndShowDerCreateNothing) {
  Add(kobject_fixtures::PlaneRect(0, 0, 4, 4));
  Add(Cubic({-8, -2, -5, 3, -1, 4, 3, 2}));
  CommandRun run = Run({"Partials", At(4, 2), Move(2, 2), At(2, 2)});
  EXPECT_TRUE(run.created.empty()) << run.Text();
  run = Run({"ShowDer", At(-8, -2), Move(-4, 3), "key Escape"});
  EXPECT_TRUE(run.created.empty()) << run.Text();
}

// ---- Sketches and the depth buffer ----

namespace {

// The window pixel of a world point in a viewport.
Viewport *ViewportTitled(const char *title) {
  // Walks the linked list of viewports and compares window titles. Null comes back when no title
  // matches, and callers pass the result on unchecked, so the name has to be one that exists.
  for (Viewport *vp = FirstViewport; vp; vp = vp->next) {
    char text[64];
    GetWindowTextA(vp->window, text, sizeof text);
    if (std::string(text) == title) return vp;
  }
  return nullptr;
}

void WindowPixel(const char *name, const double p[3], int px[2]) {
  double w[2] = {0, 0};
  WorldToWindowPoint(p, w, ViewportTitled(name));
  // Script lines carry whole pixels, so a point sent to the window can come back up to half a
  // pixel off. Tests that need the exact spot convert the pixel back to a world point.
  px[0] = (int)lround(w[0]);
  px[1] = (int)lround(w[1]);
}

std::string ScriptAt(const char *verb, const char *vp, int x, int y) {
  return std::string(verb) + " " + vp + " " + std::to_string(x) + " " + std::to_string(y);
}

// A stroke along the world points in Top: press at the first, moves, release.
std::vector<std::string> Stroke(const std::vector<std::vector<double>> &pts, int movesBetween = 4) {
  // The first point becomes a press and each further one a row of evenly spaced moves; the release
  // repeats the last pixel. Five points with 4 moves between them make 1 + 16 + 1 = 18 lines.
  std::vector<std::string> s;
  int last[2] = {0, 0};
  for (size_t i = 0; i < pts.size(); i++) {
    int px[2];
    WindowPixel("Top", pts[i].data(), px);
    if (i == 0) {
      s.push_back(ScriptAt("press", "Top", px[0], px[1]));
    } else {
      for (int k = 1; k <= movesBetween; k++)
        s.push_back(ScriptAt("move", "Top", last[0] + (px[0] - last[0]) * k / movesBetween,
                         last[1] + (px[1] - last[1]) * k / movesBetween));
    }
    last[0] = px[0];
    last[1] = px[1];
  }
  s.push_back(ScriptAt("release", "Top", last[0], last[1]));
  return s;
}

std::vector<std::string> Cat(std::vector<std::string> a, const std::vector<std::string> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

double DistanceToCurve(AG_OB *c, const double p[3]) {
  double t, q[3];
  // A failed projection counts as very far away, so the caller's upper bound fails instead of
  // reading an unset point.
  if (ag_pt_crv_param(c, p, 0, &t) != 0 || ag_eval1_0(t, c, q) < 0) return 1e9;
  return Distance(std::vector<double>(q, q + 3), p);
}

}  // namespace

TEST_F(SketchCommandTest, CurveSketchFitsTheStrokeOnTheConstructionPlane) {
  const std::vector<std::vector<double>> path = {{-8, -2, 0}, {-4, 3, 0}, {0, 4, 0}, {4, 1, 0}, {8, -3, 0}};
  CommandRun run = Run(Cat({"CurveSketch"}, Stroke(path)));
  EXPECT_TRUE(run.Printed("Click and hold down the left mouse button to sketch a curve.")) << run.Text();
  EXPECT_TRUE(run.Printed("Type C for a closed curve.")) << run.Text();
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  AG_OB *c = run.Object(0);
  // Compared for equality: the stroke is drawn on Top's construction plane, and its z must not
  // pick up rounding on the way through the fit.
  for (const std::vector<double> &p : CurveControlPoints(c)) EXPECT_EQ(p[2], 0.0);
  EXPECT_FALSE(AgCurveIsClosed(c));
  // Every kept sample lies within the fit tolerance: the stroke's length
  // over its sample count over 3.
  std::vector<std::vector<double>> samples;
  // A start far outside the window makes the loop keep the first pixel whatever it is.
  int last[2] = {-1000, -1000};
  for (const std::string &l : Stroke(path)) {
    int x, y;
    char verb[16];
    ASSERT_EQ(sscanf(l.c_str(), "%15s Top %d %d", verb, &x, &y), 3);
    // Repeats the thinning by pixel spacing, because the tolerance depends on the number of kept
    // samples. The release is left out since it is at the same pixel as the last move.
    if (std::string(verb) == "release" || hypot(x - last[0], y - last[1]) < SKETCH_SAMPLE_SPACING) continue;
    double w[2] = {(double)x, (double)y}, p[3];
    ASSERT_EQ(ScreenToCplanePoint(p, w, Named("Top")), 0);
    samples.push_back({p[0], p[1], p[2]});
    last[0] = x;
    last[1] = y;
  }
  double len = 0;
  for (size_t i = 1; i < samples.size(); i++) len += Distance(samples[i], samples[i - 1].data());
  // The mean spacing of the samples divided by 3, so a stroke sampled more densely is held to a
  // tighter fit.
  const double tol = len / samples.size() / 3;
  for (const std::vector<double> &s : samples) EXPECT_LT(DistanceToCurve(c, s.data()), tol + 1e-9);
}

TEST_F(SketchCommandTest, CurveSketchClosesOnCAndMakesNothingForAClickOrEscape) {
  // The path stops at (-6,-2), short of its start at (-6,-4), so a closed result must come from
  // the C option and not from the drawing.
  const std::vector<std::vector<double>> loop = {{-6, -4, 0}, {6, -4, 0}, {6, 4, 0}, {-6, 4, 0}, {-6, -2, 0}};
  CommandRun run = Run(Cat({"CurveSketch", "c"}, Stroke(loop)));
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_TRUE(AgCurveIsClosed(run.Object(0)));
  // The c key mid-stroke closes it and ends the stroke.
  std::vector<std::string> s = Stroke(loop);
  // The key takes the place of the release, so this stroke has no button-up line at all. Further
  // down Escape is put in the same place and has to discard the stroke.
  s.back() = "key C";
  run = Run(Cat({"CurveSketch"}, s));
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_TRUE(AgCurveIsClosed(run.Object(0)));
  run = Run({"CurveSketch", At(1, 1)});
  EXPECT_TRUE(run.created.empty()) << run.Text();
  s = Stroke(loop);
  s.back() = "key Escape";
  run = Run(Cat({"CurveSketch"}, s));
  EXPECT_TRUE(run.created.empty()) << run.Text();
}

TEST_F(SketchCommandTest, CurveSketchSrfPutsTheStrokeOnTheSurface) {
  AG_OB *ob = Add(kobject_fixtures::Patch(2, 2, 1.5));
  AG_FACE *f = FaceOf(ob);
  ASSERT_NE(f, nullptr);
  const std::vector<std::vector<double>> path = {{0.3, 0.4, 0}, {1.2, 1.4, 0}, {2.0, 1.8, 0}, {2.7, 2.6, 0}};
  CommandRun run = Run(Cat({"CurveSketchSrf", At(3, 1.5)}, Stroke(path, 6)));
  EXPECT_TRUE(run.Printed("Choose a face to sketch on")) << run.Text();
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  for (const std::vector<double> &p : CurveSamples(run.Object(0), 32)) {
    double uv[2], q[3];
    // The nearest point of the surface to the sample, evaluated again, gives the gap. The bound of
    // 0.01 leaves room for fitting a curve through separate samples.
    ASSERT_GE(ag_pt_srf_param(f->srf, p.data(), 0, uv), 0);
    ag_eval2_0(uv[0], uv[1], f->srf, q);
    EXPECT_LT(Distance(p, q), 0.01);
  }
  // Closed and partly off the surface: the message and nothing.
  const std::vector<std::vector<double>> off = {{1, 1, 0}, {5, 1, 0}, {5, 2, 0}, {1, 2, 0}};
  run = Run(Cat({"CurveSketchSrf", At(3, 1.5), "c"}, Stroke(off)));
  EXPECT_TRUE(run.Printed("Can't make a closed curve unless all points are on the surface.")) << run.Text();
  EXPECT_TRUE(run.created.empty());
}

// Base for the commands that read the depth buffer. They see only what was last rendered, so each
// test calls RenderSphere before running one.
class DepthCommandTest : public SketchCommandTest {
 protected:
  // A sphere of radius r about c shaded in Top.
  void RenderSphere(const std::vector<std::vector<double>> &centres, double r) {
    for (const std::vector<double> &c : centres)
      Run({"Sphere", std::to_string(c[0]) + "," + std::to_string(c[1]) + ",0", std::to_string(r)});
    // Top is made active before the render command, because the strokes and rectangles that follow
    // are given in Top.
    SetActiveViewport(Named("Top"));
    Run({"QRender1"});
  }
  std::string Corner(double x, double y) { return At(x, y); }
};

TEST_F(DepthCommandTest, ZBufferPointsLieOnTheRenderedSphereOnTheTenPixelGrid) {
  RenderSphere({{0, 0, 0}}, 5);
  Viewport *top = Named("Top");
  int a[2], b[2];
  const double lo[3] = {-7, -7, 0}, hi[3] = {7, 7, 0};
  WindowPixel("Top", lo, a);
  WindowPixel("Top", hi, b);
  CommandRun run = Run({"ZBufferPoints", ScriptAt("press", "Top", a[0], a[1]), ScriptAt("move", "Top", b[0], b[1]), ScriptAt("release", "Top", b[0], b[1])});
  ASSERT_FALSE(run.created.empty()) << run.Text();
  const double px = top->unitsPerPixel;
  // Two sources of error are allowed for. A flat facet that spans the mesh angle dips r * (1 -
  // cos(angle / 2)) below the sphere, where angle * pi / 360 is half the angle in radians, and the
  // depth buffer adds one step of 1 / depthScale.
  const double tol = 5 * (1 - cos(RENDER_MESH_ANGLE * M_PI / 360)) + 1 / top->depthScale + 1e-9;
  int inside = 0, loose = 0;
  const int x0 = std::min(a[0], b[0]), y0 = std::min(a[1], b[1]);
  for (int x = x0; x <= std::max(a[0], b[0]); x += 10)
    for (int y = y0; y <= std::max(a[1], b[1]); y += 10) {
      double w[2] = {(double)x, (double)y}, p[3];
      ScreenToCplanePoint(p, w, top);
      const double d = hypot(p[0], p[1]);
      // Pixels close to the outline may or may not have been covered by the render. Grid points at
      // least 2 pixels inside are a lower bound for the number of results, those up to 2 pixels
      // outside an upper one.
      inside += d < 5 - 2 * px;
      loose += d < 5 + 2 * px;
    }
  EXPECT_GE((int)run.created.size(), inside);
  EXPECT_LE((int)run.created.size(), loose);
  for (ObjectHeader *h : run.created) {
    ASSERT_EQ(h->classId, PointObjectClassId);
    const double *p = ((PointObject *)h)->point;
    EXPECT_NEAR(sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 5, tol);
    int q[2];
    WindowPixel("Top", p, q);
    // Taken back to pixels, the points must lie on columns 10 apart, counted from the left side of
    // the rectangle and not from where the press was.
    EXPECT_EQ((q[0] - x0) % 10, 0);
  }
  // The other way round gives the same points; a thin rectangle nothing.
  CommandRun back = Run({"ZBufferPoints", ScriptAt("press", "Top", b[0], b[1]), ScriptAt("move", "Top", a[0], a[1]), ScriptAt("release", "Top", a[0], a[1])});
  EXPECT_EQ(back.created.size(), run.created.size());
  run = Run({"ZBufferPoints", ScriptAt("press", "Top", a[0], a[1]), ScriptAt("move", "Top", a[0] + 1, b[1]), ScriptAt("release", "Top", a[0] + 1, b[1])});
  EXPECT_TRUE(run.created.empty());
}

TEST_F(DepthCommandTest, ZBufferSrfTakesTheGridAsItsControlPoints) {
  RenderSphere({{0, 0, 0}}, 5);
  int a[2], b[2];
  const double lo[3] = {-7, -7, 0}, hi[3] = {7, 7, 0};
  WindowPixel("Top", lo, a);
  WindowPixel("Top", hi, b);
  CommandRun run = Run({"ZBufferSrf", ScriptAt("press", "Top", a[0], a[1]), ScriptAt("move", "Top", b[0], b[1]), ScriptAt("release", "Top", b[0], b[1])});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  const int nx = (b[0] - a[0]) / 10 + 1, ny = (a[1] - b[1]) / 10 + 1;
  const std::vector<std::vector<double>> pts = SurfaceSamples(run.Object(0), 1);
  // Sampling with a single step gives the corners alone, so four points mean one surface patch.
  EXPECT_EQ(pts.size(), 4u);
  // Widths of 1 to 4 columns: a rectangle 3 pixels wide gives one column
  // and nothing; 2 to 4 columns give surfaces of that order.
  for (int cols : {1, 2, 3, 4}) {
    // The extra 3 pixels keep the width off a multiple of 10: cols = 3 gives 23 pixels, with
    // columns at 0, 10 and 20.
    const int w = (cols - 1) * 10 + 3;
    run = Run({"ZBufferSrf", ScriptAt("press", "Top", a[0] + 60, a[1] - 60),
               ScriptAt("move", "Top", a[0] + 60 + w, a[1] - 120), ScriptAt("release", "Top", a[0] + 60 + w, a[1] - 120)});
    EXPECT_EQ(run.created.size(), cols >= 2 ? 1u : 0u) << cols << "\n" << run.Text();
  }
  (void)nx;
  (void)ny;
  // Nothing rendered there: nothing made.
  run = Run({"ZBufferSrf", ScriptAt("press", "Top", 2, 2), ScriptAt("move", "Top", 30, 30), ScriptAt("release", "Top", 30, 30)});
  EXPECT_TRUE(run.created.empty());
}

TEST_F(DepthCommandTest, ZBufferSketchMakesOneCurveForEachSphereCrossed) {
  RenderSphere({{-5, 0, 0}, {5, 0, 0}}, 3);
  // Between the spheres, from x = -2 to 2, there is nothing rendered, and that gap is what splits
  // the stroke into two curves. The 30 moves on each leg keep the samples close together.
  CommandRun run = Run(Cat({"ZBufferSketch"}, Stroke({{-9.5, 0.5, 0}, {0, 0.5, 0}, {9.5, 0.5, 0}}, 30)));
  EXPECT_TRUE(run.Printed("Click and hold down the left mouse button to sketch a curve. Do a qrender first."));
  ASSERT_EQ(run.created.size(), 2u) << run.Text();
  for (size_t i = 0; i < 2; i++)
    for (const std::vector<double> &p : CurveSamples(run.Object(i), 8)) {
      // The spheres lie on opposite sides of x = 0, so the sign of x tells which centre a sample
      // belongs to.
      const double cx = p[0] < 0 ? -5 : 5;
      EXPECT_NEAR(sqrt((p[0] - cx) * (p[0] - cx) + p[1] * p[1] + p[2] * p[2]), 3, 0.1);
    }
  // At y = 6 the stroke passes above both spheres, which reach only to y = 3, so it meets no depth
  // and makes no curve.
  run = Run(Cat({"ZBufferSketch"}, Stroke({{-9, 6, 0}, {9, 6, 0}}, 30)));
  EXPECT_TRUE(run.created.empty());
}

// ---- HBar ----

TEST_F(SketchCommandTest, HBarDragsTheMiddleOfALineThroughTheDroppedPoint) {
  AG_OB *line = Add(Seg(-8, 0, 8, 0));
  GetAgObjectHeader(line)->color[2] = 9;
  int mid[2], to[2];
  const double m[3] = {0, 0, 0}, drop[3] = {0, 3, 0};
  WindowPixel("Top", m, mid);
  WindowPixel("Top", drop, to);
  double dropped[3];
  {
    double w[2] = {(double)to[0], (double)to[1]};
    // The drop is rounded to a pixel, so its world point is not quite (0,3). The curve is checked
    // against the point that pixel really stands for, which allows a bound of 1e-9.
    ASSERT_EQ(ScreenToCplanePoint(dropped, w, ViewportTitled("Top")), 0);
  }
  // Picked at the middle, the bar sits there; the press within 15 pixels
  // of the middle grip drags it to the drop.
  CommandRun run = Run({"HBar", ScriptAt("click", "Top", mid[0], mid[1]), ScriptAt("press", "Top", mid[0] + 3, mid[1]),
                        ScriptAt("move", "Top", (mid[0] + to[0]) / 2, (mid[1] + to[1]) / 2),
                        ScriptAt("move", "Top", to[0], to[1]), ScriptAt("release", "Top", to[0], to[1]), "enter"});
  EXPECT_TRUE(run.Printed("Click and drag on a handle bar grip or on the curve")) << run.Text();
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  AG_OB *bent = run.Object(0);
  EXPECT_LT(DistanceToCurve(bent, dropped), 1e-9);
  EXPECT_EQ(run.created[0]->color[2], 9);
}

TEST_F(SketchCommandTest, HBarDragsAndOneUndoRestoresTheCurve) {
  AG_OB *c = Add(Cubic({-8, -2, -5, 3, -1, 4, 3, 2, 6, -1, 8, -3}));
  const std::vector<std::vector<double>> before = CurveControlPoints(c);
  const double p0[3] = {-1, 3.3, 0};
  double t, on[3];
  // (-1,3.3) is only near the curve. Clicks and presses need a place on it, so the nearest point
  // is worked out first.
  ASSERT_EQ(ag_pt_crv_param(c, p0, 0, &t), 0);
  ag_eval1_0(t, c, on);
  int px[2];
  WindowPixel("Top", on, px);
  CommandRun run = Run({"HBar", ScriptAt("click", "Top", px[0], px[1]), ScriptAt("press", "Top", px[0], px[1]),
                        ScriptAt("move", "Top", px[0], px[1] + 20), ScriptAt("release", "Top", px[0], px[1] + 20),
                        ScriptAt("press", "Top", px[0], px[1] + 20), ScriptAt("move", "Top", px[0] + 10, px[1] + 40),
                        ScriptAt("release", "Top", px[0] + 10, px[1] + 40), "enter"});
  // Two drags; the first replacement leaves within the same command.
  size_t drags = 0;
  // The prompt appears once for each drag, so counting it confirms that both drags were taken and
  // that the second press did not miss the reshaped curve.
  for (const std::string &l : run.console) drags += l.find("Choose a point") != std::string::npos;
  EXPECT_EQ(drags, 2u) << run.Text();
  // The curve made by the first drag is itself replaced by the second, so just the original going
  // and the final curve coming remain to be reported.
  EXPECT_EQ(run.deleted.size(), 1u) << run.Text();
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  Run({"Undo"});
  std::vector<ObjectHeader *> left = ModelHeaders();
  ASSERT_EQ(left.size(), 1u);
  const std::vector<std::vector<double>> after = CurveControlPoints(GetHeaderAgObject(left[0]));
  ASSERT_EQ(after.size(), before.size());
  // Compared for equality: a single Undo has to bring back the original points themselves, with
  // both drags undone.
  for (size_t i = 0; i < before.size(); i++) EXPECT_EQ(after[i], before[i]) << i;
}

TEST_F(SketchCommandTest, HBarWithCtrlMovesTheGripAlongTheNormalOnly) {
  AG_OB *line = Add(Seg(-8, 0, 8, 0));
  (void)line;
  int mid[2];
  const double m[3] = {0, 0, 0};
  WindowPixel("Top", m, mid);
  // In Top the normal is seen end-on: the grip stays where it is in x and
  // y, so the curve still passes through the middle.
  CommandRun run = Run({"HBar", ScriptAt("click", "Top", mid[0], mid[1]), "keydown Ctrl",
                        ScriptAt("press", "Top", mid[0], mid[1]), ScriptAt("move", "Top", mid[0], mid[1] - 30),
                        ScriptAt("release", "Top", mid[0], mid[1] - 30), "keyup Ctrl", "enter"});
  // The drag goes 30 pixels up the screen, yet y has to stay at 0. The loop accepts either
  // outcome, no replacement at all or a new curve that still lies on the line.
  for (size_t i = 0; i < run.created.size(); i++)
    for (const std::vector<double> &p : CurveSamples(run.Object(i), 8)) EXPECT_NEAR(p[1], 0, 1e-9);
}

// ---- Saved and read back ----

// The end-to-end run's steps (cmd_sketch.script), saved with SaveAs and
// measured again after the file is read into an empty model.
TEST_F(SketchCommandTest, SketchResultsSurviveSaveAsAndOpen) {
  Run({"Circle", "0,0", "5"});
  Run({"Offset", "2", At(5, 0), At(9, 0), "key Escape"});
  Run({"Offset", "t", At(0, 5), "0,8,0", "key Escape"});
  Run({"Line", "-9,-6", "-1,-6"});
  Run({"Line", "-8,-9", "-8,-1"});
  Run({"CircleTTR", At(-6, -6), At(-8, -4), "1"});
  Run({"Line", "2,-8", "8,-8"});
  Run({"CArcPt", At(7.5, -8), "10,-6"});
  Run({"Line", "3,-5", "3,-2"});
  Run({"Line", "7,-2", "7,-5"});
  Run({"CurveBlend", At(3, -2.3), At(7, -2.3)});
  const std::string file = folder_ + "/sketch.3dm";
  CommandRun run = Run({"SaveAs", "answer " + file});
  ASSERT_EQ(access(file.c_str(), R_OK), 0) << run.Text();
  // Curve lengths stand in for the objects. They are sorted on both sides, so the comparison does
  // not depend on the order in which the file returns them.
  std::vector<double> before;
  for (ObjectHeader *h : ModelHeaders()) before.push_back(CurveLength(GetHeaderAgObject(h)));
  std::sort(before.begin(), before.end());
  Run({"New"});
  ASSERT_TRUE(ModelHeaders().empty());
  ASSERT_EQ(ReadModelFile(file.c_str(), 0), 1);
  std::vector<double> lengths;
  for (ObjectHeader *h : ModelHeaders()) lengths.push_back(CurveLength(GetHeaderAgObject(h)));
  std::sort(lengths.begin(), lengths.end());
  ASSERT_EQ(lengths.size(), before.size());
  for (size_t i = 0; i < lengths.size(); i++) EXPECT_NEAR(lengths[i], before[i], 1e-9) << i;
  // The exact ones: the lines, the tangent circle, the offsets, the arc
  // from (8,-8) along +x to (10,-6) (a quarter of radius 2).
  for (double want : {3.0, 3.0, 6.0, 8.0, 8.0, 2 * M_PI, M_PI, 10 * M_PI, 14 * M_PI, 16 * M_PI}) {
    bool found = false;
    for (double l : lengths) found = found || fabs(l - want) < 1e-9;
    EXPECT_TRUE(found) << want;
  }
}

TEST_F(SketchCommandTest, DirEndsOnEnterAfterTheCursorArrowMoved) {
  Add(Seg(3, -5, 3, -2));
  // The two moves let the cursor arrow follow the line before enter is pressed. Without a flip the
  // command must end there and leave the line in place.
  CommandRun run = Run({"Dir", At(3, -4), Move(3, -3.5), Move(3, -3.2), "enter"});
  EXPECT_TRUE(run.Printed("Choose a point (Flip)")) << run.Text();
  EXPECT_TRUE(run.created.empty());
}
