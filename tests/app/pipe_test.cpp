// Pipe typed into zt_main: a capped pipe along a straight rail (the exact
// cylinder's distance, area and volume), a thick capped tube, a pipe
// closed in a point, a closed rail, the refusals, and the radii kept
// between runs.
#include <math.h>

#include <string>
#include <vector>

#include "command_fixture.h"
#include "commands/pipe_command.h"
#include "commands/solid_edges.h"
#include "kobject_fixtures.h"

using namespace command_fixture;

namespace {

class PipeTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    g_PipeSettings = {-1.0, -1.0, -1.0, -1.0, 1, 0};
    const double a[3] = {0, 0, 0}, b[3] = {10, 0, 0};
    AddKernelObject(kobject_fixtures::LineCurve(a, b));
  }
  // The rail picked near its start.
  static std::string PickRail() {
    const double p[3] = {2, 0, 0};
    return ClickAt("Top", p);
  }
  // Volume and area at coarse integration tolerances: the exact answers
  // are far inside them, and finer requests cost seconds on rational
  // pipes under the sanitizers.
  static double Volume(AG_OB *sh) {
    AG_OB *copy = ag_ob_copy(sh);
    AG_PART *part = ag_bld_part(nullptr, nullptr, nullptr, (AG_SHELL *)copy);
    double c[3], v = -1, ce, ve;
    if (ag_volume_centroid(part, 1e-5, c, &v, &ce, &ve) > 1) v = -1;
    AG_OB *p = part;
    ag_ob_delete(&p);
    return v;
  }
  static double Area(AG_OB *sh) {
    double a = -1, e;
    ag_sh_area((AG_SHELL *)sh, 1e-6, 1e-6, &a, &e);
    return a;
  }
  static double WorstOffAxis(AG_OB *ob, double r) {
    double worst = 0;
    for (const std::vector<double> &p : SurfaceSamples(ob, 12)) {
      const double d = hypot(p[1], p[2]);
      if (p[0] > 1e-9 && p[0] < 10 - 1e-9) worst = std::max(worst, fabs(d - r));
    }
    return worst;
  }
};

TEST_F(PipeTest, ACappedPipeIsTheClosedCylinder) {
  CommandRun r = Run({"Pipe", PickRail(), "2", "enter"});
  EXPECT_TRUE(r.Printed("Choose beginning radius (Cap=Yes Thick=No): 2")) << r.Text();
  EXPECT_TRUE(r.Printed("Choose end radius<2>"));
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  AG_OB *s = r.Object(0);
  ASSERT_EQ(ag_type(s), AG_ID_SHELL);
  EXPECT_NE(((AG_SHELL *)s)->outer, 0);
  EXPECT_EQ(WalkProblemEdges(s, EDGE_TEST_NAKED, EDGE_MARK_HIGHLIGHT), 0);
  UnhighlightAllAgObjects();
  EXPECT_NEAR(Area(s), 48 * M_PI, 1e-5);
  EXPECT_NEAR(Volume(s), 40 * M_PI, 1e-5);
  // The side lies 2 from the axis within the sweep's fit.
  EXPECT_LT(WorstOffAxis(s, 2), 1e-9);
}

TEST_F(PipeTest, AThickTubeHasTheRingsVolume) {
  CommandRun r = Run({"Pipe", PickRail(), "Thick", "3", "2", "3", "2"});
  EXPECT_TRUE(r.Printed("Choose beginning radius (Cap=Yes Thick=Yes): 3")) << r.Text();
  EXPECT_TRUE(r.Printed("Choose second radius for beginning: 2"));
  EXPECT_TRUE(r.Printed("Choose first end radius<3>: 3"));
  EXPECT_TRUE(r.Printed("Choose second radius for end: 2"));
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  EXPECT_NEAR(Volume(r.Object(0)), 50 * M_PI, 1e-5);
  EXPECT_EQ(WalkProblemEdges(r.Object(0), EDGE_TEST_NAKED, EDGE_MARK_HIGHLIGHT), 0);
  UnhighlightAllAgObjects();
}

TEST_F(PipeTest, AThickTubePinchedAtItsEndIsOneClosedObject) {
  // Radii 3 and 2 at the beginning, 2 and 2 at the end: the walls meet in
  // one ring there, with no end annulus.  The solid is the capped pipe
  // from radius 3 to 2 less the inner cylinder of radius 2 and length 10.
  CommandRun plain = Run({"Pipe", PickRail(), "3", "2"});
  ASSERT_EQ(plain.created.size(), 1u) << plain.Text();
  const double outside = Volume(plain.Object(0));
  EXPECT_GT(outside, 40 * M_PI);
  EXPECT_LT(outside, 90 * M_PI);
  Run({"Undo"});
  CommandRun r = Run({"Pipe", PickRail(), "Thick", "3", "2", "2", "2"});
  EXPECT_TRUE(r.Printed("Choose second radius for end: 2")) << r.Text();
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  AG_OB *s = r.Object(0);
  ASSERT_EQ(ag_type(s), AG_ID_SHELL);
  EXPECT_NE(((AG_SHELL *)s)->outer, 0);
  EXPECT_EQ(WalkProblemEdges(s, EDGE_TEST_NAKED, EDGE_MARK_HIGHLIGHT), 0);
  UnhighlightAllAgObjects();
  EXPECT_NEAR(Volume(s), outside - 40 * M_PI, 1e-5);
}

TEST_F(PipeTest, ABeginningRadiusOfZeroClosesThePipeInAPoint) {
  CommandRun r = Run({"Pipe", PickRail(), "0", "4"});
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  AG_OB *s = r.Object(0);
  ASSERT_EQ(ag_type(s), AG_ID_SHELL);
  // Closed: the pipe meets its one cap at the end and closes in the point.
  EXPECT_NE(((AG_SHELL *)s)->outer, 0);
  EXPECT_EQ(WalkProblemEdges(s, EDGE_TEST_NAKED, EDGE_MARK_HIGHLIGHT), 0);
  UnhighlightAllAgObjects();
}

TEST_F(PipeTest, RefusalsPrintTheirReasons) {
  struct Case {
    std::vector<std::string> inputs;
    const char *message;
  } cases[] = {
      {{"0", "0"}, "The start and end can't both be zero."},
      {{"Thick", "0"}, "Can't have a thick pipe with a zero radius."},
      {{"2", "2", "2", "2"}, "Can't have a pipe with both ends pinched together."},
  };
  for (const Case &c : cases) {
    std::vector<std::string> in = {"Pipe", PickRail()};
    in.insert(in.end(), c.inputs.begin(), c.inputs.end());
    CommandRun r = Run(in);
    EXPECT_TRUE(r.Printed(c.message)) << c.message << "\n" << r.Text();
    EXPECT_TRUE(r.created.empty()) << c.message;
  }
}

TEST_F(PipeTest, RadiiAreKeptBetweenRuns) {
  // No default at first: Enter is refused and the number then taken.
  CommandRun first = Run({"Pipe", PickRail(), "enter", "-2", "5"});
  EXPECT_TRUE(first.Printed("Choose beginning radius (Cap=Yes Thick=No): ")) << first.Text();
  EXPECT_EQ(g_PipeSettings.beginRadius, 2.0);
  EXPECT_EQ(g_PipeSettings.endRadius, 5.0);
  CommandRun again = Run({"Pipe", PickRail(), "enter", "enter"});
  EXPECT_TRUE(again.Printed("Choose beginning radius<2> (Cap=Yes Thick=No): ")) << again.Text();
  EXPECT_TRUE(again.Printed("Choose end radius<5>: "));
  CommandRun changed = Run({"Pipe", PickRail(), "3", "enter"});
  EXPECT_TRUE(changed.Printed("Choose end radius<3>: ")) << changed.Text();
  EXPECT_EQ(g_PipeSettings.endRadius, 3.0);
  CommandRun typed = Run({"Pipe", PickRail(), "-2.5", "key Escape"});
  EXPECT_EQ(g_PipeSettings.beginRadius, 2.5);
}

TEST_F(PipeTest, AClosedRailMakesOneClosedFace) {
  Run({"Circle", "0,-12,0", "5"});
  const double on[3] = {5, -12, 0};
  CommandRun zero = Run({"Pipe", ClickAt("Top", on), "0"});
  EXPECT_TRUE(zero.Printed("Radius is too small.")) << zero.Text();
  CommandRun r = Run({"Pipe", ClickAt("Top", on), "1"});
  EXPECT_TRUE(r.Printed("Choose a radius for the closed pipe<0>: 1")) << r.Text();
  EXPECT_FALSE(r.Printed("Cap="));
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  // 1 from the rail circle within the sweep's tolerance.
  double worst = 0;
  for (const std::vector<double> &p : SurfaceSamples(r.Object(0), 12)) {
    const double ring = hypot(p[0], p[1] + 12) - 5;
    worst = std::max(worst, fabs(hypot(ring, p[2]) - 1));
  }
  EXPECT_LT(worst, PIPE_SWEEP_TOL);
}

}  // namespace
