// command_old_sweep_test.cpp: OldSweep end to end: two equal arcs picked
// as shapes between two straight rails give the cylinder patch of radius
// 1; Escape at the second rail makes nothing.
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "command_fixture.h"
#include "commands/shapes.h"

using namespace command_fixture;

namespace {

// Puts two rails and two arcs into the model, plays OldSweep as clicks on them, and measures
// samples of the created surface against a cylinder. The curves must exist before the run, since
// each click has to land on one.
class OldSweepCommandTest : public CommandTest {};

AG_OB *ArcAt(double x0) {
  const double P0[3] = {x0, 0, 0}, P1[3] = {x0, 1, 1}, P2[3] = {x0, 2, 0};
  int status = 0;
  return ag_bs_circle(P0, P1, P2, 3, &status);
}

TEST_F(OldSweepCommandTest, TwoArcsAlongTwoRailsMakeACylinderPatch) {
  const double r1[6] = {0, 0, 0, 10, 0, 0}, r2[6] = {0, 2, 0, 10, 2, 0};
  ASSERT_NE(AddKernelObject(AddLineCurve(r1)), nullptr);
  ASSERT_NE(AddKernelObject(AddLineCurve(r2)), nullptr);
  ASSERT_NE(AddKernelObject(ArcAt(2)), nullptr);
  ASSERT_NE(AddKernelObject(ArcAt(8)), nullptr);
  // The arc picks have z 0 although the arc at y 0.3 stands about 0.71 high; in the Top view,
  // looking down z, both fall on the same spot.
  const double p1[3] = {5, 0, 0}, p2[3] = {5, 2, 0}, a[3] = {2, 0.3, 0}, b[3] = {8, 0.3, 0};
  CommandRun run = Run({"OldSweep", ClickAt("Top", p1), ClickAt("Top", p2), ClickAt("Top", a),
                        ClickAt("Top", b), "enter"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_TRUE(run.Printed("Choose shape curves - (press return when done)")) << run.Text();
  const std::vector<std::vector<double>> pts = SurfaceSamples(run.Object(0), 12);
  ASSERT_FALSE(pts.empty());
  for (const std::vector<double> &p : pts) {
    // The axis runs along x through y 1, z 0, so x drops out of the radius.
    EXPECT_NEAR(hypot(p[1] - 1.0, p[2]), 1.0, 1e-6);
    EXPECT_GE(p[0], 2.0 - 1e-9);
    EXPECT_LE(p[0], 8.0 + 1e-9);
  }
  run = Run({"OldSweep", ClickAt("Top", p1), "key Escape"});
  EXPECT_TRUE(run.created.empty());
}

}  // namespace
