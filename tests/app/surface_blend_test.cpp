// SrfBlend typed into zt_main: a blend across a straight gap between two
// coplanar planes is flat, edges that fit no chain are refused, and a
// closed chain against an open one is refused.
#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "af_ag/af_ag.h"
#include "command_fixture.h"
#include "commands/surface_blend.h"
#include "kobject_fixtures.h"

using namespace command_fixture;

namespace {

class SurfaceBlendTest : public CommandTest {
 protected:
  static std::string Click(double x, double y) {
    const double p[3] = {x, y, 0};
    return ClickAt("Top", p);
  }
};

TEST_F(SurfaceBlendTest, AcrossAStraightGapBetweenCoplanarPlanesTheBlendIsFlat) {
  AddKernelObject(kobject_fixtures::PlaneRect(-8, 0, -2, 6));
  AddKernelObject(kobject_fixtures::PlaneRect(2, 0, 8, 6));
  CommandRun r = Run({"SrfBlend", Click(-2, 1), Click(2, 1), "enter"});
  EXPECT_TRUE(r.Printed("Choose an edge - pick near one end (PlanarSections)")) << r.Text();
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  AG_OB *ob = r.Object(0);
  AG_SURFACE *s = ag_type(ob) == AG_ID_SHELL ? ((AG_SHELL *)ob)->f->srf : ((AG_FACE *)ob)->srf;
  AF_NURB_SRF n;
  memset(&n, 0, sizeof n);
  ASSERT_EQ(AF_ConvertAG_SURFACEToNurbSrf(s, &n), 0);
  const int w = n.dim + n.is_rat;
  for (int i = 0; i < n.cv_count[0] * n.cv_count[1]; i++) EXPECT_NEAR(n.cv[w * i + 2], 0.0, 1e-9) << i;
  FreeNurbsSurface(&n);
  // It spans the gap: samples from x = -2 to 2 and y = 0 to 6.
  for (const std::vector<double> &p : SurfaceSamples(ob, 6)) {
    EXPECT_GE(p[0], -2 - 1e-6);
    EXPECT_LE(p[0], 2 + 1e-6);
    EXPECT_NEAR(p[2], 0.0, 1e-9);
  }
}

TEST_F(SurfaceBlendTest, PlanarSectionsAskTheirDirectionAndLeaveTheFacesInThosePlanes) {
  AddKernelObject(kobject_fixtures::PlaneRect(-8, 0, -2, 6));
  AddKernelObject(kobject_fixtures::PlaneRect(2, 0, 8, 6));
  CommandRun r = Run({"SrfBlend", "PlanarSections", "0,0,0", "0,1,1", Click(-2, 1), Click(2, 1), "enter"});
  EXPECT_TRUE(r.Printed("Choose a direction vertical to the blend - first point")) << r.Text();
  EXPECT_TRUE(r.Printed("Second point to define plane orientation"));
  // Once chosen the option is no longer offered.
  EXPECT_TRUE(r.Printed("Choose an edge - pick near one end: ")) << r.Text();
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  // The planes spanned by the direction (0, 1, 1) and the chord along x
  // meet the faces' tangent plane z = 0 along x: every section leaves
  // straight across the gap, so the blend stays in z = 0 and its samples
  // at a fixed y keep that y.
  for (const std::vector<double> &p : SurfaceSamples(r.Object(0), 6)) {
    EXPECT_NEAR(p[2], 0.0, 1e-9);
    EXPECT_GE(p[0], -2 - 1e-6);
    EXPECT_LE(p[0], 2 + 1e-6);
  }
}

TEST_F(SurfaceBlendTest, EdgesThatFitNoChainAndMixedChainsAreRefused) {
  AddKernelObject(kobject_fixtures::PlaneRect(-8, 0, -2, 6));
  AddKernelObject(kobject_fixtures::PlaneRect(2, 0, 8, 6));
  // Side 1 holds the right plane's left edge; its far edge touches
  // neither end of that chain.
  CommandRun r = Run({"SrfBlend", Click(-2, 1), Click(2, 1), Click(8, 3), "key Escape"});
  EXPECT_TRUE(r.Printed("Couldn't use that edge.")) << r.Text();
  EXPECT_TRUE(r.created.empty());
  // A disk bounded by four quarter arcs: picked in turn they close side 0;
  // an open edge then starts side 1.
  const double c[3] = {0, -8, 0}, nrm[3] = {0, 0, 1};
  int status = 0;
  AG_CURVE *circle = ag_crv_circle_crn(c, 4, nrm, 3, &status);
  AG_FACE *disk = ag_face_planar_crv(circle, 1e-6, 1e-8, &status);
  ag_ob_delete_as(&circle);
  ASSERT_NE(disk, nullptr);
  AddKernelObject(disk);
  std::vector<std::string> in = {"SrfBlend"};
  for (int k = 0; k < 4; k++) {
    const double a = M_PI / 4 + k * M_PI / 2;
    in.push_back(Click(4 * cos(a), -8 + 4 * sin(a)));
  }
  in.push_back(Click(2, 1));
  in.push_back("enter");
  CommandRun mixed = Run(in);
  EXPECT_TRUE(mixed.Printed("Can't blend between a closed and open thing yet.")) << mixed.Text();
  EXPECT_TRUE(mixed.created.empty());
}

}  // namespace
