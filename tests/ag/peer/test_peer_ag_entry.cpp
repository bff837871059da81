// The primitive entries' solids against OCCT's: the volume enclosed by the
// refined tessellation of each kernel solid (box, cylinder, frustum,
// pointed cone, tube wall, torus, sphere) against BRepGProp's volume of the
// BRepPrimAPI solid of the same size.
#include <gtest/gtest.h>
#include <math.h>

#include <functional>

#include "ag/ag.h"
#include "ag/ag_entry.h"
#include "entry_fixtures.h"

#if ZT_HAVE_OCCT
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <GProp_GProps.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Pnt.hxx>
#endif

namespace {

#if ZT_HAVE_OCCT
// Compares the volumes of seven primitive solids built by the kernel with those of OCCT solids of
// the same size. Each table row pairs two builders; the loop runs both, measures the kernel object
// through its mesh and the OCCT shape through its mass properties, then deletes the kernel object.
// Without OCCT a test of the same name skips instead.
double OcctVolume(const TopoDS_Shape &shape) {
  GProp_GProps props;
  BRepGProp::VolumeProperties(shape, props);
  return fabs(props.Mass());
}

struct PeerEntrySolid {
  const char *name;
  std::function<AG_OB *()> kernel;
  std::function<TopoDS_Shape()> occt;
};

TEST(PeerEntry, PrimitiveVolumesAgainstOcct) {
  // Static storage lets the lambdas below use these arrays without capturing them.
  static const double kO[3] = {0, 0, 0}, kH[3] = {0, 0, 2}, kZ[3] = {0, 0, 1};
  const PeerEntrySolid rows[] = {
      {"box",
       [] {
         // The negative y extent runs from 2 down to 1, hence the OCCT box with its corner at (1,
         // 1, 3) and sides 2, 1, 3.
         const double corner[3] = {1, 2, 3}, E[3] = {2, -1, 3};
         AG_SHELL *sh = nullptr;
         ag_con_box_xyz(corner, E, &sh);
         return (AG_OB *)sh;
       },
       [] { return BRepPrimAPI_MakeBox(gp_Pnt(1, 1, 3), 2, 1, 3).Shape(); }},
      {"cylinder",
       [] {
         AG_OB *ob = nullptr;
         ag_con_cylinder(kO, kH, 1.5, 1, &ob);
         return ob;
       },
       [] { return BRepPrimAPI_MakeCylinder(1.5, 2).Shape(); }},
      {"frustum",
       [] {
         AG_OB *ob = nullptr;
         ag_con_cone(kO, kH, 1.0, 0.4, 1, &ob);
         return ob;
       },
       [] { return BRepPrimAPI_MakeCone(1.0, 0.4, 2).Shape(); }},
      {"cone",
       [] {
         AG_OB *ob = nullptr;
         ag_con_cone(kO, kH, 1.0, 0.0, 1, &ob);
         return ob;
       },
       [] { return BRepPrimAPI_MakeCone(1.0, 0.0, 2).Shape(); }},
      {"tube",
       [] {
         AG_SHELL *sh = nullptr;
         // Inner radius 1.0 plus wall 0.3 gives the outer radius 1.3 of the OCCT cylinder from
         // which the bore is cut.
         ag_con_tube(kO, kH, 1.0, 0.3, 0, &sh);
         return (AG_OB *)sh;
       },
       [] {
         return BRepAlgoAPI_Cut(BRepPrimAPI_MakeCylinder(1.3, 2).Shape(),
                                BRepPrimAPI_MakeCylinder(1.0, 2).Shape())
             .Shape();
       }},
      {"torus",
       [] {
         AG_SURFACE *s = nullptr;
         // The 2.0 reaches the inner side of the ring, while OCCT measures to the centre of the
         // pipe: 2.0 + 0.5 = 2.5.
         ag_con_torus(kO, kZ, 2.0, 0.5, &s);
         return (AG_OB *)s;
       },
       [] { return BRepPrimAPI_MakeTorus(2.5, 0.5).Shape(); }},
      {"sphere", [] { return (AG_OB *)ag_sh_conic(nullptr, 1.2); },
       [] { return BRepPrimAPI_MakeSphere(1.2).Shape(); }},
  };
  for (const PeerEntrySolid &r : rows) {
    AG_OB *ob = r.kernel();
    ASSERT_NE(ob, nullptr) << r.name;
    const double ours = EntryMeshVolume(ob), theirs = OcctVolume(r.occt());
    // A mesh only approximates curved walls, so one percent of the volume is allowed.
    EXPECT_NEAR(ours, theirs, 0.01 * theirs) << r.name;
    ag_ob_delete(&ob);
  }
}
#else
TEST(PeerEntry, PrimitiveVolumesAgainstOcct) { GTEST_SKIP() << "OCCT is not installed"; }
#endif

}  // namespace
