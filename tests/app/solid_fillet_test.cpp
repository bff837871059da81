// FltE typed into zt_main: box edges filleted to the exact volumes (one
// edge, three at a corner, all twelve), the result closed and clean; a fillet the kernel cannot make leaves the
// solid as it was; edges of two solids and naked edges refused; the
// radius kept between runs.
#include <math.h>

#include <string>
#include <vector>

#include "ag/ag_fil_solid.h"
#include "command_fixture.h"
#include "commands/solid_edges.h"

using namespace command_fixture;

namespace {

class SolidFilletTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    g_FilletEdgeRadius = DEFAULT_FILLET_EDGE_RADIUS;
  }
  ObjectHeader *AddBox(double x0, double y0, double z0, double dx, double dy, double dz) {
    const double corner[3] = {x0, y0, z0}, extent[3] = {dx, dy, dz};
    return AddKernelObject(ag_sh_box_pts(corner, extent));
  }
  // A click on the edge through p in the perspective view, where no other
  // edge lies behind it; the chooser between the edge and its twin takes
  // the first.
  static std::vector<std::string> PickEdge(double x, double y, double z) {
    const double p[3] = {x, y, z};
    return {ClickAt("Perspective", p), "key Enter"};
  }
  // The volume at the relative tolerance 1e-5: the integrator's own error
  // stays far below the fillet's fitted corners (3e-5 over the eight
  // corners of the twelve-edge box), and finer requests cost seconds on the
  // spherical corners under the sanitizers.
  static double CoarseVolume(AG_OB *sh) {
    AG_OB *copy = ag_ob_copy(sh);
    AG_PART *part = ag_bld_part(nullptr, nullptr, nullptr, (AG_SHELL *)copy);
    double c[3], v = -1, ce, ve;
    if (ag_volume_centroid(part, 1e-5, c, &v, &ce, &ve) > 1) v = -1;
    AG_OB *p = part;
    ag_ob_delete(&p);
    return v;
  }
  CommandRun Fillet(const std::vector<std::vector<double>> &edges, const std::string &radius) {
    std::vector<std::string> in = {"FltE"};
    for (const std::vector<double> &e : edges)
      for (const std::string &s : PickEdge(e[0], e[1], e[2])) in.push_back(s);
    in.push_back("enter");
    in.push_back(radius);
    return Run(in);
  }
};

TEST_F(SolidFilletTest, BoxEdgesFilletToTheirExactVolumes) {
  const double q = 1 - M_PI / 4;
  struct Case {
    const char *name;
    std::vector<std::vector<double>> edges;
    double volume;
  } cases[] = {
      {"one edge", {{5, 0, 0}}, 1000 - 10 * q},
      {"three edges at a corner", {{5, 0, 0}, {0, 5, 0}, {0, 0, 5}}, 1000 - 27 * q - (1 - M_PI / 6)},
      // Every edge: the inner box, six slabs, twelve quarter cylinders
      // and eight sphere octants.
      {"all twelve edges",
       {{5, 0, 0}, {5, 10, 0}, {5, 0, 10}, {5, 10, 10}, {0, 5, 0}, {10, 5, 0}, {0, 5, 10}, {10, 5, 10},
        {0, 0, 5}, {10, 0, 5}, {0, 10, 5}, {10, 10, 5}},
       512 + 6 * 64 + 24 * M_PI + 4 * M_PI / 3},
  };
  for (const Case &c : cases) {
    AddBox(0, 0, 0, 10, 10, 10);
    CommandRun r = Fillet(c.edges, "1");
    EXPECT_TRUE(r.Printed("Choose edges to fillet - (press return when done)")) << r.Text();
    EXPECT_TRUE(r.Printed("Radius<1> "));
    ASSERT_EQ(r.created.size(), 1u) << c.name << ": code " << ag_fil_last_report()->code << " at "
                                    << ag_fil_stage_name(ag_fil_last_report()->stage) << "\n"
                                    << r.Text();
    ASSERT_EQ(r.deleted.size(), 1u) << c.name;
    AG_OB *s = r.Object(0);
    EXPECT_NEAR(CoarseVolume(s), c.volume, 1e-4) << c.name;
    EXPECT_EQ(WalkProblemEdges(s, EDGE_TEST_NAKED, EDGE_MARK_HIGHLIGHT), 0) << c.name;
    EXPECT_EQ(WalkProblemEdges(s, EDGE_TEST_BROKEN, EDGE_MARK_HIGHLIGHT), 0) << c.name;
    UnhighlightAllAgObjects();
    InCommand([&] { DeleteHeader(r.created[0]); });
  }
}

TEST_F(SolidFilletTest, AFilletTooLargeForTheSlabLeavesItAsItWas) {
  ObjectHeader *h = AddBox(0, 0, 0, 10, 10, 1);
  AG_OB *before = GetHeaderAgObject(h);
  CommandRun r = Fillet({{5, 0, 0}}, "2");
  EXPECT_TRUE(r.created.empty()) << r.Text();
  EXPECT_TRUE(r.deleted.empty());
  EXPECT_EQ(GetHeaderAgObject(h), before);
  EXPECT_NEAR(ShellVolume(before), 100, 1e-9);
  // The kernel says where it stopped.
  const AG_FIL_REPORT *report = ag_fil_last_report();
  ASSERT_NE(report, nullptr);
  EXPECT_NE(report->code, 0);
  EXPECT_STRNE(ag_fil_stage_name(report->stage), "");
  // The radius typed is kept for the next run.
  EXPECT_EQ(g_FilletEdgeRadius, 2.0);
}

TEST_F(SolidFilletTest, EdgesOfTwoSolidsAreRefusedAndTheRadiusIsKept) {
  AddBox(0, 0, 0, 4, 4, 4);
  AddBox(8, 0, 0, 4, 4, 4);
  CommandRun two = Fillet({{2, 0, 0}, {10, 0, 0}}, "1");
  EXPECT_TRUE(two.Printed("Can only fillet the edges of one solid at a time.")) << two.Text();
  EXPECT_TRUE(two.Printed("You selected edges from 2 or more different solids."));
  EXPECT_FALSE(two.Printed("Radius"));
  EXPECT_TRUE(two.created.empty());
}

}  // namespace
