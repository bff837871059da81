// Cross sections, the sides a trimmed edge runs along, and surfaces made
// periodic across a natural edge, typed into zt_main.
#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "command_fixture.h"
#include "commands/blend_edges.h"
#include "commands/cross_sections.h"
#include "commands/revolve_commands.h"
#include "kobject_fixtures.h"

using namespace command_fixture;

namespace {

class CrossSectionsTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    g_CrossSectionClosed = 1;
  }
  static std::string Click(double x, double y) {
    const double p[3] = {x, y, 0};
    return ClickAt("Top", p);
  }
  ObjectHeader *AddLine(double x0, double y0, double z0, double x1, double y1, double z1) {
    const double a[3] = {x0, y0, z0}, b[3] = {x1, y1, z1};
    return AddKernelObject(kobject_fixtures::LineCurve(a, b));
  }
};

TEST_F(CrossSectionsTest, EdgesAreClassedByTheParameterLineTheyFollow) {
  AG_FACE *face = ag_face_from_srf(kobject_fixtures::PlaneRect(0, 0, 1, 1));
  ASSERT_NE(face, nullptr);
  struct Case {
    double u0, v0, u1, v1;
    int32_t cls;
  } cases[] = {
      {0, 0, 0, 1, EDGE_UMIN_SIDE},     {0.5, 0, 0.5, 1, EDGE_INTERIOR_U}, {1, 0, 1, 1, EDGE_UMAX_SIDE},
      {0, 0, 1, 0, EDGE_VMIN_SIDE},     {0, 0.5, 1, 0.5, EDGE_INTERIOR_V}, {0, 1, 1, 1, EDGE_VMAX_SIDE},
      {0, 0, 1, 1, EDGE_NOT_ISO},
      // A u extent of exactly the tolerance is not constant.
      {0, 0, 1e-6, 1, EDGE_NOT_ISO},
      {0, 0, 0.5e-6, 1, EDGE_UMIN_SIDE},
  };
  for (const Case &c : cases) {
    const double a[2] = {c.u0, c.v0}, b[2] = {c.u1, c.v1};
    AG_CURVE *pc = ag_line_crv(a, b, 2);
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(ClassifyEdgeOnSurfaceSide(face, pc), c.cls) << c.u0 << "," << c.v0 << " " << c.u1 << "," << c.v1;
    EXPECT_EQ(EdgeIsIsoparametric(face, pc), c.cls != EDGE_NOT_ISO ? 1 : 0);
    ag_ob_delete_as(&pc);
  }
  EXPECT_EQ(ClassifyEdgeOnSurfaceSide(nullptr, nullptr), EDGE_NOT_ISO);
  ag_ob_delete_as(&face);
}

TEST_F(CrossSectionsTest, TwoCurvesGiveStraightSectionsWithoutTheClosedOption) {
  AddLine(-10, -5, 0, 10, -5, 0);
  AddLine(-10, 5, 3, 10, 5, 3);
  CommandRun r = Run({"csec", Click(-8, -5), Click(-8, 5), "enter", "2,-8", "2,8", "enter"});
  EXPECT_TRUE(r.Printed("Cross-section line start: ")) << r.Text();
  EXPECT_FALSE(r.Printed("Closed="));
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  // The straight section from (2, -5, 0) to (2, 5, 3).
  std::vector<std::vector<double>> s = CurveSamples(r.Object(0), 4);
  ASSERT_EQ(s.size(), 5u);
  for (size_t i = 0; i < s.size(); i++) {
    const double f = i / 4.0;
    const double want[3] = {2, -5 + 10 * f, 3 * f};
    EXPECT_LT(Distance(s[i], want), 1e-9) << i;
  }
  // Fewer than two curves is refused.
  CommandRun one = Run({"csec", Click(-8, -5), "enter"});
  EXPECT_TRUE(one.Printed("Needs to have 2 or more curves.")) << one.Text();
  EXPECT_TRUE(one.created.empty());
}

TEST_F(CrossSectionsTest, ALineMissingACurveLeavesTheCuttingPlane) {
  AddLine(-10, -5, 0, 10, -5, 0);
  AddLine(-10, 0, 2, 10, 0, 2);
  AddLine(-10, 5, 0, 0, 5, 0);  // ends at x = 0
  CommandRun r = Run({"csec", Click(-8, -5), Click(-8, 0), Click(-8, 5), "enter", "Closed", "-4,-8", "-4,8",
                      "4,-8", "4,8", "enter"});
  EXPECT_TRUE(r.Printed("Cross-section line start (Closed=y): ")) << r.Text();
  EXPECT_TRUE(r.Printed("Cross-section line start (Closed=n): "));
  EXPECT_TRUE(r.Printed("Couldn't find a cross-section point.")) << r.Text();
  EXPECT_EQ(g_CrossSectionClosed, 0);
  // The first line gives a section through its three points on x = -4;
  // the second leaves its cutting plane.
  ASSERT_EQ(r.created.size(), 2u) << r.Text();
  AG_OB *section = r.Object(0);
  EXPECT_EQ(ag_type(section), AG_ID_CURVE);
  for (const std::vector<double> &p : CurveSamples(section, 10)) EXPECT_NEAR(p[0], -4, 1e-9);
  const double through[3][3] = {{-4, -5, 0}, {-4, 0, 2}, {-4, 5, 0}};
  for (const double *q : through) {
    double best = 1e300;
    for (const std::vector<double> &p : CurveSamples(section, 400)) best = std::min(best, Distance(p, q));
    EXPECT_LT(best, 0.05);
    EXPECT_TRUE(PointIsOnAgCurve(q, section)) << q[1];
  }
  AG_OB *plane = r.Object(1);
  EXPECT_TRUE(ag_type(plane) == AG_ID_FACE || ag_type(plane) == AG_ID_SHELL) << ag_type(plane);
  for (const std::vector<double> &p : SurfaceSamples(plane, 4)) EXPECT_NEAR(p[0], 4, 1e-9);
}

TEST_F(CrossSectionsTest, MakeSurfacePeriodicRefusesSolidsAndTrimmedBackEdges) {
  AddKernelObject(kobject_fixtures::AnnulusFace(0, 0, 4, 2));
  CommandRun inner = Run({"MakeSurfacePeriodic", Click(M_SQRT2, M_SQRT2)});
  EXPECT_TRUE(inner.Printed("The edge has to be a natural edge of the surface, not")) << inner.Text();
  EXPECT_TRUE(inner.Printed("a trimmed back one. Try the \"untrim\" command first."));
  EXPECT_TRUE(inner.created.empty());
  Run({"All"});
  Run({"Delete"});
  // A box edge is shared by two faces: the chooser between them takes
  // the first with Enter.
  const double corner[3] = {0, 0, 0}, extent[3] = {4, 4, 4};
  AddKernelObject(ag_sh_box_pts(corner, extent));
  const double on[3] = {2, 0, 0};
  CommandRun box = Run({"MakeSurfacePeriodic", ClickAt("Perspective", on), "key Enter"});
  EXPECT_TRUE(box.Printed("This face belongs to a solid - explode it first.")) << box.Text();
  EXPECT_TRUE(box.created.empty());
}

TEST_F(CrossSectionsTest, MakeSurfacePeriodicClosesATubeAcrossItsSeam) {
  // A full turn of a segment 2 from the z axis: closed in u, its seam a
  // natural edge along v.
  const double a[3] = {2, 0, 0}, b[3] = {2, 0, 10};
  AG_CURVE *line = kobject_fixtures::LineCurve(a, b);
  AG_SPLINE *profile = ag_crv_to_bs(line);
  AG_SPLINE *circle = RevolutionCircle(0, 360, 0, 10);
  const double axis[6] = {0, 0, 0, 0, 0, 10};
  AG_OB *tube = RevolveProfile(profile, axis, circle);
  ag_ob_delete_as(&line);
  ag_ob_delete_as(&profile);
  ag_ob_delete_as(&circle);
  ASSERT_NE(tube, nullptr);
  ObjectHeader *h = AddKernelObject(tube);
  ASSERT_NE(h, nullptr);
  const double seam[3] = {2, 0, 5};
  // The seam's two edges: the chooser takes the first with Enter.
  CommandRun r = Run({"MakeSurfacePeriodic", ClickAt("Perspective", seam), "key Enter"});
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  AG_OB *ob = r.Object(0);
  AG_FACE *face = ag_type(ob) == AG_ID_SHELL ? ((AG_SHELL *)ob)->f : (AG_FACE *)ob;
  EXPECT_TRUE(face->srf->formu == 2 || face->srf->formv == 2);
  // Still the tube: every sample 2 from the axis.
  for (const std::vector<double> &p : SurfaceSamples(ob, 8)) EXPECT_NEAR(hypot(p[0], p[1]), 2, 1e-6);
}

}  // namespace
