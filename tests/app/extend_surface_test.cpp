// Surfaces lengthened past a natural edge, typed into zt_main: a plane
// grown by an offset across u and across v, a strip closed in a point, a
// trimmed face's surface grown whole, a trimmed-back edge refused, and a
// face of a box left beside its extension.
#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "af_ag/af_ag.h"
#include "command_fixture.h"
#include "commands/extend_surface.h"
#include "kobject_fixtures.h"

using namespace command_fixture;

namespace {

class ExtendSurfaceTest : public CommandTest {
 protected:
  static std::string Click(double x, double y) {
    const double p[3] = {x, y, 0};
    return ClickAt("Top", p);
  }
  static AG_SURFACE *SurfaceOf(AG_OB *ob) {
    if (ob && ag_type(ob) == AG_ID_SHELL) ob = ((AG_SHELL *)ob)->f;
    return ob && ag_type(ob) == AG_ID_FACE ? ((AG_FACE *)ob)->srf : (AG_SURFACE *)ob;
  }
  static AF_NURB_SRF Nurbs(AG_SURFACE *s) {
    AF_NURB_SRF n;
    memset(&n, 0, sizeof n);
    EXPECT_EQ(AF_ConvertAG_SURFACEToNurbSrf(s, &n), 0);
    return n;
  }
  // The bounding rectangle of a surface's control points in x and y.
  static std::vector<double> Extent(AG_SURFACE *s) {
    AF_NURB_SRF n = Nurbs(s);
    std::vector<double> e = {1e300, 1e300, -1e300, -1e300};
    for (int i = 0; i < n.cv_count[0] * n.cv_count[1]; i++) {
      const double *p = n.cv + 3 * i;
      e[0] = std::min(e[0], p[0]);
      e[1] = std::min(e[1], p[1]);
      e[2] = std::max(e[2], p[0]);
      e[3] = std::max(e[3], p[1]);
    }
    FreeNurbsSurface(&n);
    return e;
  }
};

TEST_F(ExtendSurfaceTest, APlaneGrowsByTheOffsetAcrossItsPickedSide) {
  struct Case {
    const char *name;
    double edgeX, edgeY, toX, toY;
    std::vector<double> extent;
    int countU, countV;
  } cases[] = {
      {"u max", 10, 5, 15, 5, {0, 0, 15, 10}, 3, 2},
      {"u min", 0, 5, -3, 5, {-3, 0, 10, 10}, 3, 2},
      {"v max", 5, 10, 5, 12, {0, 0, 10, 12}, 2, 3},
  };
  for (const Case &c : cases) {
    ObjectHeader *h = AddKernelObject(kobject_fixtures::PlaneRect(0, 0, 10, 10));
    AG_SURFACE *old = SurfaceOf(GetHeaderAgObject(h));
    // The edge is picked at a pixel; the offset across it is exact since
    // the picked point lies on the edge.
    char to[64];
    snprintf(to, sizeof to, "%g,%g", c.toX, c.toY);
    CommandRun r = Run({"ExtendSrf", Click(c.edgeX, c.edgeY), to});
    ASSERT_EQ(r.created.size(), 1u) << c.name << "\n" << r.Text();
    ASSERT_EQ(r.deleted.size(), 1u) << c.name;
    AG_SURFACE *s = SurfaceOf(r.Object(0));
    const std::vector<double> e = Extent(s);
    // Across the edge the growth is exact; along it the new edge may be
    // shifted by the pick's distance from the clicked pixel (a shear,
    // which keeps the area).
    const bool acrossU = c.countU == 3;
    for (int k = 0; k < 4; k++)
      EXPECT_NEAR(e[k], c.extent[k], (k % 2 == 0) == acrossU ? 1e-9 : 0.1) << c.name << " " << k;
    AF_NURB_SRF n = Nurbs(s);
    EXPECT_EQ(n.cv_count[0], c.countU) << c.name;
    EXPECT_EQ(n.cv_count[1], c.countV) << c.name;
    FreeNurbsSurface(&n);
    EXPECT_NEAR(ObjectArea(r.Object(0)), (c.extent[2] - c.extent[0]) * (c.extent[3] - c.extent[1]), 1e-7);
    // The old part is unchanged: its domain maps as before.
    double d[4];
    ag_domain(old, d);
    for (double u : {0.0, 0.4, 1.0})
      for (double v : {0.0, 0.7, 1.0}) {
        double p[3], q[3];
        ag_eval2_0(d[0] + u * (d[2] - d[0]), d[1] + v * (d[3] - d[1]), old, p);
        ag_eval2_0(d[0] + u * (d[2] - d[0]), d[1] + v * (d[3] - d[1]), s, q);
        for (int k = 0; k < 3; k++) EXPECT_NEAR(p[k], q[k], 1e-12) << c.name;
      }
    InCommand([&] { DeleteHeader(r.created[0]); });
  }
}

TEST_F(ExtendSurfaceTest, ExtendSrfPtClosesTheStripInThePoint) {
  AddKernelObject(kobject_fixtures::PlaneRect(0, 0, 10, 10));
  CommandRun r = Run({"ExtendSrfPt", Click(10, 5), "14,5"});
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  AF_NURB_SRF n = Nurbs(SurfaceOf(r.Object(0)));
  ASSERT_EQ(n.cv_count[0], 3);
  for (int j = 0; j < n.cv_count[1]; j++) {
    const double *p = n.cv + 3 * (2 * n.cv_count[1] + j);
    EXPECT_NEAR(p[0], 14, 1e-12);
    EXPECT_NEAR(p[1], 5, 1e-12);
  }
  FreeNurbsSurface(&n);
}

TEST_F(ExtendSurfaceTest, AFaceWithAHoleGrowsAcrossItsNaturalEdgeIntoAnUntrimmedSurface) {
  // A 10 x 10 plane with a round hole: its outer loop runs along the
  // surface's sides; the extension is the grown surface, whole.
  AG_FACE *face = ag_face_from_srf(kobject_fixtures::PlaneRect(0, 0, 10, 10));
  ASSERT_NE(face, nullptr);
  const double c[3] = {5, 5, 0}, up[3] = {0, 0, 1};
  int status = 0;
  AG_CURVE *hole = ag_crv_circle_crn(c, 2, up, 3, &status);
  ASSERT_EQ(ag_face_trim_crv(hole, face, 1e-6, 1e-8, &status), 0);
  ag_ob_delete_as(&hole);
  ASSERT_NE(face->ob->next, face->ob) << "two loops";
  EXPECT_NEAR(ObjectArea(face), 100 - 4 * M_PI, 1e-6);
  AddKernelObject(face);
  CommandRun r = Run({"ExtendSrf", Click(10, 5), "15,5"});
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  ASSERT_EQ(r.deleted.size(), 1u);
  AG_OB *ob = r.Object(0);
  if (ag_type(ob) == AG_ID_FACE) {
    AG_FACE *f = (AG_FACE *)ob;
    EXPECT_EQ(f->ob->next, f->ob) << "one loop: the hole is gone";
  } else {
    EXPECT_EQ(ag_type(ob), AG_ID_SURFACE);
  }
  const std::vector<double> e = Extent(SurfaceOf(ob));
  EXPECT_NEAR(e[0], 0, 1e-9);
  EXPECT_NEAR(e[2], 15, 1e-9);
  if (ag_type(ob) == AG_ID_FACE) {
    EXPECT_NEAR(ObjectArea(ob), 150, 1e-6);
  }
}

TEST_F(ExtendSurfaceTest, EdgesThatAreNoSideOfTheSurfaceAreRefused) {
  // The annulus's loops are trimmed back from its planar surface's sides.
  ObjectHeader *h = AddKernelObject(kobject_fixtures::AnnulusFace(0, 0, 4, 2));
  ASSERT_NE(h, nullptr);
  // Picked half way between the iso-curves, which end on the loops.
  CommandRun refused = Run({"ExtendSrf", Click(M_SQRT2, M_SQRT2), "5,0"});
  EXPECT_TRUE(refused.created.empty()) << refused.Text();
  EXPECT_FALSE(refused.Printed("Choose a point")) << "refused before the point";
  EXPECT_TRUE(refused.deleted.empty());
  // Nor is its outer circle.
  CommandRun outer = Run({"ExtendSrf", Click(2 * M_SQRT2, 2 * M_SQRT2), "0,6"});
  EXPECT_TRUE(outer.created.empty());
}

TEST_F(ExtendSurfaceTest, AFaceOfABoxStaysBesideItsExtension) {
  const double corner[3] = {0, 0, 0}, extent[3] = {4, 4, 4};
  ObjectHeader *h = AddKernelObject(ag_sh_box_pts(corner, extent));
  ASSERT_NE(h, nullptr);
  // In perspective no other edge lies behind the picked one.
  const double on[3] = {2, 0, 0};
  CommandRun r = Run({"ExtendSrf", ClickAt("Perspective", on), "2,-3,0"});
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  EXPECT_TRUE(r.deleted.empty());
  EXPECT_EQ(ag_type(GetHeaderAgObject(h)), AG_ID_SHELL);
  EXPECT_EQ(ag_ob_count(GetHeaderAgObject(h)), 6);
}

}  // namespace
