// command_circle_ttt_test.cpp: CircleTTT end to end: three lines picked
// near the sides of the 3-4-5 triangle give its incircle (radius area /
// semiperimeter = 1 about (1, 1)); three parallel lines give the failure
// message and nothing.
#include <math.h>

#include <vector>

#include "command_fixture.h"
#include "commands/shapes.h"

using namespace command_fixture;

namespace {

class CircleTTTCommandTest : public CommandTest {};

TEST_F(CircleTTTCommandTest, IncircleOfTheThreeFourFiveTriangle) {
  const double s0[6] = {-2, 0, 0, 6, 0, 0}, s1[6] = {6, -1.5, 0, -2, 4.5, 0},
               s2[6] = {0, -2, 0, 0, 5, 0};
  ASSERT_NE(AddKernelObject(AddLineCurve(s0)), nullptr);
  ASSERT_NE(AddKernelObject(AddLineCurve(s1)), nullptr);
  ASSERT_NE(AddKernelObject(AddLineCurve(s2)), nullptr);
  // Picks near the incircle's feet (1, 0), (1.6, 1.8) and (0, 1).
  const double p0[3] = {1.3, 0, 0}, p1[3] = {1.9, 1.575, 0}, p2[3] = {0, 1.4, 0};
  CommandRun run = Run({"CircleTTT", ClickAt("Top", p0), ClickAt("Top", p1), ClickAt("Top", p2)});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_TRUE(run.Printed("Choose first curve")) << run.Text();
  for (const std::vector<double> &p : CurveSamples(run.Object(0), 200)) {
    EXPECT_NEAR(hypot(p[0] - 1.0, p[1] - 1.0), 1.0, 1e-6);
    EXPECT_NEAR(p[2], 0.0, 1e-9);
  }
}

TEST_F(CircleTTTCommandTest, ParallelLinesHaveNoTangentCircle) {
  const double a[6] = {-5, 0, 0, 5, 0, 0}, b[6] = {-5, 1, 0, 5, 1, 0}, c[6] = {-5, 3, 0, 5, 3, 0};
  ASSERT_NE(AddKernelObject(AddLineCurve(a)), nullptr);
  ASSERT_NE(AddKernelObject(AddLineCurve(b)), nullptr);
  ASSERT_NE(AddKernelObject(AddLineCurve(c)), nullptr);
  const double p0[3] = {1, 0, 0}, p1[3] = {2, 1, 0}, p2[3] = {-1, 3, 0};
  CommandRun run = Run({"CircleTTT", ClickAt("Top", p0), ClickAt("Top", p1), ClickAt("Top", p2)});
  EXPECT_TRUE(run.Printed("Unable to calculate circle tangent to those 3 curves.")) << run.Text();
  EXPECT_TRUE(run.created.empty());
}

}  // namespace
