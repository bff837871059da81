// Offset, CircleTTR, ArcTTR and IntersectCrv typed and clicked into
// zt_main: offsets measured against their exact lengths and areas,
// tangent circles against their analytic centres and touching points,
// intersections against the analytic crossings.
#include <math.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ag/ag_entry.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_ops.h"
#include "command_fixture.h"
#include "commands/sketch_commands.h"
#include "display/ag_object.h"
#include "display/objects.h"
#include "kobject_fixtures.h"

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
  AG_OB *copy = ag_ob_copy(curve);
  int status = 0;
  AG_OB *face = ag_face_planar_crv((AG_CURVE *)copy, 1e-6, 1e-8, &status);
  ag_ob_delete(&copy);
  const double a = face ? ObjectArea(face) : -1;
  ag_ob_delete(&face);
  return a;
}

// Largest distance of the curve's samples from the point.
double MaxRadiusError(AG_OB *curve, const double c[3], double r) {
  double e = 0;
  for (const std::vector<double> &p : CurveSamples(curve, 64)) e = fmax(e, fabs(Distance(p, c) - r));
  return e;
}

}  // namespace

class SketchCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    OffsetDistance = 1.0;
    OffsetByDistance = 0;
    CircleTTRRadius = ArcTTRRadius = 1.0;
  }
  AG_OB *Add(AG_OB *ob) {
    ObjectHeader *h = AddKernelObject(ob);
    return h ? GetHeaderAgObject(h) : nullptr;
  }
  std::string At(double x, double y, double z = 0) {
    const double p[3] = {x, y, z};
    return ClickAt("Top", p);
  }
};

// ---- Offset ----

TEST_F(SketchCommandTest, OffsetPromptsKeepTheDistanceAndTakeEveryBeginningOfThrough) {
  Add(Circle(0, 0, 5));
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
  EXPECT_LT(MaxRadiusError(run.Object(0), c, 3), 1e-9);
  EXPECT_EQ(OffsetDistance, 2.0);
  for (const char *word : {"t", "th", "through", "T"}) {
    OffsetByDistance = 1;
    run = Run({"Offset", word, At(0, 5), "0,8,0", "key Escape"});
    EXPECT_EQ(OffsetByDistance, 0) << word;
    EXPECT_TRUE(run.Printed("Through Point")) << word << "\n" << run.Text();
    ASSERT_EQ(run.created.size(), 1u) << word << "\n" << run.Text();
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
  EXPECT_NEAR(CurveLength(off), 40 + 2 * M_PI, 1e-9);
  EXPECT_NEAR(EnclosedArea(off), 100 + 40 + M_PI, 1e-9);
  EXPECT_TRUE(AgCurveIsClosed(off));
}

TEST_F(SketchCommandTest, OffsetOfZeroIsThroughAndOneRunOffsetsSeveralCurves) {
  Add(Circle(0, 0, 5));
  Add(Seg(-10, -8, 10, -8));
  CommandRun run = Run({"Offset", "0", At(0, 5), "0,6.5,0", At(0, -8), "0,-10,0", "key Escape"});
  ASSERT_EQ(run.created.size(), 2u) << run.Text();
  const double c[3] = {0, 0, 0};
  int circles = 0, lines = 0;
  for (size_t i = 0; i < 2; i++) {
    AG_OB *ob = run.Object(i);
    if (MaxRadiusError(ob, c, 6.5) < 1e-9) circles++;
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
  CommandRun run = Run({"ArcTTR", At(3, 0), At(0, 3), "2"});
  ASSERT_EQ(run.created.size(), 2u) << run.Text();
  const double centre[3] = {2, 2, 0};
  double total = 0;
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
  const double r45 = 5 * sqrt(0.5);
  CommandRun run = Run({"IntersectCrv", At(8, 3), At(r45, r45, 0)});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_NEAR(CurveLength(run.Object(0)), 8 * M_PI, 1e-6);
  EXPECT_TRUE(run.created[0]->flags & 1);
}
