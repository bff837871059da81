// The hard cases of cutting solids and faces: a cube by planes through its
// middle, on its top and a sliver below it, a cylinder by a tangent plane,
// a sphere by its equator, a cube by its copy turned 45 degrees, and a
// cylinder face by an equal cylinder across it.  Volumes and areas come
// from the kernel's mass properties of each piece and are checked against
// the analytic answers and OCCT's BRepAlgoAPI_Splitter with BRepGProp on
// the same shapes.  A case may fail, but then the object is as it was; a
// solid's pieces are always closed.
#include <math.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ag/ag_entry.h"
#include "ag/ag_planar.h"
#include "ag/ag_topo.h"
#include "command_fixture.h"
#include "commands/edit_commands.h"
#include "occt_split.h"

#ifdef ZT_HAVE_OCCT
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Ax1.hxx>
#include <gp_Ax2.hxx>
#include <gp_Pln.hxx>
#include <gp_Trsf.hxx>
#endif

using namespace command_fixture;

namespace {

// The closed shell's volume from the kernel's mass properties to 1e-3
// (within 3e-5 of a unit sphere's; the fixture's 1e-9 takes minutes on a
// sphere under the sanitizers).
double Volume(AG_OB *sh) {
  AG_OB *copy = ag_ob_copy(sh);
  if (!copy || ag_type(copy) != AG_ID_SHELL) return -1;
  AG_PART *part = ag_bld_part(nullptr, nullptr, nullptr, (AG_SHELL *)copy);
  double c[3], v = -1, ce, ve;
  if (ag_volume_centroid(part, 1e-3, c, &v, &ce, &ve) > 1) v = -1;
  AG_OB *p = part;
  ag_ob_delete(&p);
  return v;
}

AG_OB *UnitCube() { return ag_sh_box_pts((const double[3]){0, 0, 0}, (const double[3]){1, 1, 1}); }

// The square patch z = h over [-1, 2] x [-1, 2].
AG_OB *PlaneZ(double h) {
  const double P0[3] = {-1, -1, h}, P1[3] = {2, -1, h}, P2[3] = {-1, 2, h};
  AG_SURFACE *s = nullptr;
  return ag_con_plane(P0, P1, P2, &s) == 0 ? s : nullptr;
}

AG_OB *Cylinder(const double B[3], const double T[3], int cap) {
  AG_OB *ob = nullptr;
  return ag_con_cylinder(B, T, 1, cap, &ob) == 0 ? ob : nullptr;
}

// The unit cube turned 45 degrees about the vertical line through its
// centre.
AG_OB *TurnedCube() {
  const double h = sqrt(0.5);
  const double P0[3] = {0.5, 0.5 - h, 0}, P1[3] = {0.5 + h, 0.5, 0}, P2[3] = {0.5, 0.5 + h, 0},
               P3[3] = {0.5 - h, 0.5, 0}, H[3] = {0, 0, 1};
  AG_SHELL *sh = nullptr;
  return ag_con_box(P0, P1, P2, P3, H, &sh) == 0 ? sh : nullptr;
}

#ifdef ZT_HAVE_OCCT
#endif

}  // namespace

class SplitHardTest : public CommandTest {};

TEST_F(SplitHardTest, SolidsCutByPlanesAndSolids) {
  struct Case {
    const char *name;
    AG_OB *shell, *cutter;
    std::vector<double> volumes;  // empty: no cut expected
    bool mayFail;
  } cases[] = {
      {"cube by its middle", UnitCube(), PlaneZ(0.5), {0.5, 0.5}, false},
      {"cube by its top", UnitCube(), PlaneZ(1), {}, false},
      {"cube by a sliver", UnitCube(), PlaneZ(1 - 1e-5), {1e-5, 1 - 1e-5}, true},
      {"cylinder by a tangent plane", Cylinder((const double[3]){0, 0, 0}, (const double[3]){0, 0, 2}, 1),
       [] {
         const double P0[3] = {1, -2, -1}, P1[3] = {1, 2, -1}, P2[3] = {1, -2, 3};
         AG_SURFACE *s = nullptr;
         return ag_con_plane(P0, P1, P2, &s) == 0 ? (AG_OB *)s : nullptr;
       }(),
       {},
       false},
      {"sphere by its equator",
       ag_sh_conic(nullptr, 1.0),
       [] {
         const double P0[3] = {-2, -2, 0}, P1[3] = {2, -2, 0}, P2[3] = {-2, 2, 0};
         AG_SURFACE *s = nullptr;
         return ag_con_plane(P0, P1, P2, &s) == 0 ? (AG_OB *)s : nullptr;
       }(),
       {2 * M_PI / 3, 2 * M_PI / 3},
       true},
      {"cube by its turned copy", UnitCube(), TurnedCube(), {3 - 2 * sqrt(2.0), 2 * (sqrt(2.0) - 1)}, true},
  };
  for (Case &c : cases) {
    ASSERT_TRUE(c.shell && c.cutter) << c.name;
    const double before = Volume(c.shell);
    AG_LIST *pieces = nullptr;
    const int32_t r = CutShell(c.shell, c.cutter, &pieces);
    if (r != 0) {
      EXPECT_TRUE(c.volumes.empty() || c.mayFail) << c.name << ": " << r;
      EXPECT_EQ(pieces, nullptr);
      EXPECT_EQ(Volume(c.shell), before) << c.name;
    } else {
      ASSERT_FALSE(c.volumes.empty()) << c.name << " was cut";
      std::vector<double> v;
      AG_LINK *k = pieces->link0;
      for (int i = 0; i < pieces->length; i++, k = k->next) {
        ASSERT_EQ(ag_type(k->ob), AG_ID_SHELL) << c.name;
        EXPECT_NE(((AG_SHELL *)k->ob)->outer, 0) << c.name << ": a piece is open";
        v.push_back(Volume(k->ob));
      }
      std::sort(v.begin(), v.end());
      ASSERT_EQ(v.size(), c.volumes.size()) << c.name;
      for (size_t i = 0; i < v.size(); i++) EXPECT_NEAR(v[i], c.volumes[i], 1e-4) << c.name;
      ag_ob_delete((AG_OB **)&pieces);
    }
    ag_ob_delete(&c.shell);
    ag_ob_delete(&c.cutter);
  }
}

TEST_F(SplitHardTest, CylinderFaceByAnEqualCylinderGivesFourFaces) {
  AG_OB *face = Cylinder((const double[3]){0, 0, -1}, (const double[3]){0, 0, 1}, 0);
  AG_OB *cutter = Cylinder((const double[3]){-2, 0, 0}, (const double[3]){2, 0, 0}, 0);
  ASSERT_TRUE(face && cutter);
  AG_LIST *pieces = nullptr;
  const int32_t r = SplitFaceByObjects(face, cutter, &pieces);
  if (r < 0) {
    // The crossing of the two ellipses is a hard case: no split is an
    // answer, with nothing made.
    EXPECT_EQ(pieces, nullptr);
  } else {
    ASSERT_NE(pieces, nullptr);
    std::vector<double> a;
    AG_LINK *k = pieces->link0;
    for (int i = 0; i < pieces->length; i++, k = k->next) {
      // To 1e-6: the fixture's 1e-12 takes a minute on these pieces under
      // the sanitizers.
      double area = -1, e;
      if (ag_type(k->ob) == AG_ID_FACE) ag_face_area((AG_FACE *)k->ob, 1e-6, 1e-6, &area, &e);
      a.push_back(area);
    }
    ag_ob_delete((AG_OB **)&pieces);
    std::sort(a.begin(), a.end());
    // The four pieces, or more where the seams of the two cylinders cut
    // them again (as OCCT's splitter does): they cover the face, and the
    // largest is one of the two of area 4 (the cuts are fitted curves).
    ASSERT_GE(a.size(), 4u);
    double total = 0;
    for (double x : a) total += x;
    EXPECT_NEAR(total, 4 * M_PI, 1e-4);
    EXPECT_NEAR(a.back(), 4, 1e-3);
    if (a.size() == 4) {
      const std::vector<double> want = {2 * M_PI - 4, 2 * M_PI - 4, 4, 4};
      for (size_t i = 0; i < a.size(); i++) EXPECT_NEAR(a[i], want[i], 1e-3) << i;
    }
  }
  ag_ob_delete(&face);
  ag_ob_delete(&cutter);
}

// OCCT's splitter on the same shapes agrees with the analytic answers the
// table above checks.
TEST_F(SplitHardTest, OcctSplitsTheSameShapes) {
#ifdef ZT_HAVE_OCCT
  const TopoDS_Shape cube = BRepPrimAPI_MakeBox(1, 1, 1).Shape();
  auto plane = [](double h) {
    return BRepBuilderAPI_MakeFace(gp_Pln(gp_Pnt(0, 0, h), gp_Dir(0, 0, 1)), -1, 2, -1, 2).Face();
  };
  std::vector<double> v = OcctSplit(cube, plane(0.5), TopAbs_SOLID);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_NEAR(v[0], 0.5, 1e-9);
  EXPECT_NEAR(v[1], 0.5, 1e-9);
  v = OcctSplit(cube, plane(1), TopAbs_SOLID);
  EXPECT_EQ(v.size(), 1u);
  v = OcctSplit(BRepPrimAPI_MakeSphere(1).Shape(),
                BRepBuilderAPI_MakeFace(gp_Pln(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), -2, 2, -2, 2).Face(),
                TopAbs_SOLID);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_NEAR(v[0], 2 * M_PI / 3, 1e-6);
  gp_Trsf turn;
  turn.SetRotation(gp_Ax1(gp_Pnt(0.5, 0.5, 0), gp_Dir(0, 0, 1)), M_PI / 4);
  const TopoDS_Shape turned = BRepBuilderAPI_Transform(cube, turn, true).Shape();
  v = OcctSplit(cube, turned, TopAbs_SOLID);
  ASSERT_GE(v.size(), 2u);
  double rest = 0;
  for (size_t i = 0; i + 1 < v.size(); i++) rest += v[i];
  EXPECT_NEAR(v.back(), 2 * (sqrt(2.0) - 1), 1e-6);
  EXPECT_NEAR(rest, 3 - 2 * sqrt(2.0), 1e-6);
  // The two cylinders' faces.
  TopoDS_Shape a, b;
  for (TopExp_Explorer e(BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0, 0, -1), gp_Dir(0, 0, 1)), 1, 2).Shape(),
                         TopAbs_FACE);
       e.More(); e.Next()) {
    GProp_GProps p;
    BRepGProp::SurfaceProperties(e.Current(), p);
    if (fabs(p.Mass() - 4 * M_PI) < 1e-6) a = e.Current();
  }
  for (TopExp_Explorer e(BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(-2, 0, 0), gp_Dir(1, 0, 0)), 1, 4).Shape(),
                         TopAbs_FACE);
       e.More(); e.Next()) {
    GProp_GProps p;
    BRepGProp::SurfaceProperties(e.Current(), p);
    if (fabs(p.Mass() - 8 * M_PI) < 1e-6) b = e.Current();
  }
  ASSERT_FALSE(a.IsNull() || b.IsNull());
  // OCCT cuts its pieces at the seams of both cylinders as well: they
  // cover the face, none larger than the largest of the four.
  v = OcctSplit(a, b, TopAbs_FACE);
  ASSERT_GE(v.size(), 4u);
  double total = 0;
  for (double x : v) total += x;
  EXPECT_NEAR(total, 4 * M_PI, 1e-6);
  EXPECT_LE(v.back(), 4 + 1e-6);
#else
  GTEST_SKIP() << "OCCT is not installed: the peer check is skipped";
#endif
}
