// The hard cases of amsplit, picked as zt_main takes them: a unit cube by
// a plane through its middle, on its top and a sliver below it, a
// cylinder face by a plane tangent along a ruling, a sphere by the plane
// of its seam, a square by its coplanar copy turned 45 degrees, and a
// cylinder face by an equal cylinder across it.  amsplit cuts the faces
// of what it splits and keeps them together: a shell stays one closed
// shell of the same volume, a face becomes a shell of its pieces.  The
// pieces' areas are checked against the analytic answers, and OCCT's
// BRepAlgoAPI_Splitter with BRepGProp cuts the same shells and faces.  A
// case may end without a cut, and then the model is as it was; a cut never
// opens a shell, turns a piece inside out or makes pieces that overlap.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ag/ag.h"
#include "ag/ag_entry.h"
#include "ag/ag_topo.h"
#include "command_fixture.h"
#include "commands/shapes.h"
#include "gi_test_shapes.h"
#include "kobject_fixtures.h"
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
#include <gp_Ax1.hxx>
#include <gp_Ax2.hxx>
#include <gp_Pln.hxx>
#include <gp_Trsf.hxx>
#endif

using namespace command_fixture;

namespace {

std::string StreamBytes(AG_OB *ob) {
  char *buf = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&buf, &size);
  ag_ob_write(ob, f);
  fclose(f);
  std::string s(buf, size);
  free(buf);
  return s;
}

// The closed shell's volume to 1e-3 (within 3e-5 of a unit sphere's; the
// fixture's 1e-9 takes minutes on a sphere under the sanitizers); the
// sign of a shell turned inward stays.
double Volume(AG_OB *sh) {
  AG_OB *copy = ag_ob_copy(sh);
  if (!copy || ag_type(copy) != AG_ID_SHELL) return 0;
  AG_PART *part = ag_bld_part(nullptr, nullptr, nullptr, (AG_SHELL *)copy);
  double c[3], v = 0, ce, ve;
  if (ag_volume_centroid(part, 1e-3, c, &v, &ce, &ve) > 1) v = 0;
  AG_OB *p = part;
  ag_ob_delete(&p);
  return v;
}

// The area of a face or shell to 1e-7 (the fixture's 1e-12 takes seconds
// a face on the cylinders under the sanitizers).
double Area(AG_OB *ob) {
  double a = -1, e;
  if (ag_type(ob) == AG_ID_FACE) ag_face_area((AG_FACE *)ob, 1e-6, 1e-7, &a, &e);
  if (ag_type(ob) == AG_ID_SHELL) ag_sh_area((AG_SHELL *)ob, 1e-6, 1e-7, &a, &e);
  return a;
}

// The plane patch through P0 with sides P1 - P0 and P2 - P0.
AG_OB *Patch(const double P0[3], const double P1[3], const double P2[3]) {
  AG_SURFACE *s = nullptr;
  return ag_con_plane(P0, P1, P2, &s) == 0 ? (AG_OB *)s : nullptr;
}

// The square patch z = h over [-1, 2] x [-1, 2].
AG_OB *PlaneZ(double h) {
  const double P0[3] = {-1, -1, h}, P1[3] = {2, -1, h}, P2[3] = {-1, 2, h};
  return Patch(P0, P1, P2);
}

AG_OB *UnitCube() { return ag_sh_box_pts((const double[3]){0, 0, 0}, (const double[3]){1, 1, 1}); }

AG_OB *CylinderFace(const double B[3], const double T[3]) {
  AG_OB *ob = nullptr;
  return ag_con_cylinder(B, T, 1, 0, &ob) == 0 ? ob : nullptr;
}

AG_OB *UnitSquare() { return ag_face_from_srf(kobject_fixtures::PlaneRect(0, 0, 1, 1)); }

// The unit square turned 45 degrees about its centre.
AG_OB *TurnedSquare() {
  const double h = sqrt(0.5);
  const double P0[3] = {0.5, 0.5 - h, 0}, P1[3] = {0.5 + h, 0.5, 0}, P2[3] = {0.5 - h, 0.5, 0};
  return Patch(P0, P1, P2);
}

// The unit sphere with its seam and poles, as the Sphere command makes it.
AG_OB *SphereAtOrigin() {
  ShapeInput s = gi_test_shapes::WorldShape(1, 0);
  return SphereFromInput(&s);
}

// The horizontal unit vector e towards the sphere's seam, a meridian: the
// seam lies in the vertical plane along e.
bool SphereSeam(AG_OB *sphere, double e[3]) {
  AG_FACE *f = ag_type(sphere) == AG_ID_SHELL ? ((AG_SHELL *)sphere)->f : (AG_FACE *)sphere;
  for (AG_BOUNDARY *b = f->ob; b; b = b->next == f->ob ? nullptr : b->next)
    for (AG_TEDGE *te = b->te0; te; te = te->next == b->te0 ? nullptr : te->next) {
      if (!te->twin || !te->edge) continue;
      double d[2], P[3];
      ag_domain(te->edge, d);
      ag_eval1_0(0.5 * (d[0] + d[1]), te->edge, P);
      const double r = hypot(P[0], P[1]);
      if (r < 0.1) continue;
      e[0] = P[0] / r, e[1] = P[1] / r, e[2] = 0;
      return true;
    }
  return false;
}

// The square of side 4 about the origin in the vertical plane along e.
AG_OB *VerticalPlaneAlong(const double e[3]) {
  const double P0[3] = {-2 * e[0], -2 * e[1], -2}, P1[3] = {2 * e[0], 2 * e[1], -2},
               P2[3] = {-2 * e[0], -2 * e[1], 2};
  return Patch(P0, P1, P2);
}

#ifdef ZT_HAVE_OCCT

TopoDS_Shape OcctPlane(const gp_Pnt &P, const gp_Dir &N, double u0, double u1, double v0, double v1) {
  return BRepBuilderAPI_MakeFace(gp_Pln(P, N), u0, u1, v0, v1).Face();
}

// The lateral face of OCCT's cylinder of radius 1 on the axis.
TopoDS_Shape OcctCylinderFace(const gp_Ax2 &axis, double h) {
  for (TopExp_Explorer e(BRepPrimAPI_MakeCylinder(axis, 1, h).Shape(), TopAbs_FACE); e.More(); e.Next()) {
    GProp_GProps p;
    BRepGProp::SurfaceProperties(e.Current(), p);
    if (fabs(p.Mass() - 2 * M_PI * h) < 1e-6) return e.Current();
  }
  return TopoDS_Shape();
}
#endif

struct SplitCase {
  const char *name;
  AG_OB *(*object)();
  AG_OB *(*cutter)();
  // Where the cutter and then the object are clicked, in the view.
  const char *view;
  double cutterAt[3], objectAt[3];
  std::vector<double> areas;  // of the pieces, sorted; empty: no cut expected
  bool mayFail;               // a clean refusal is also an answer
  bool seams;                 // the object's seams may cut pieces in two
};

double g_SeamDir[3] = {1, 0, 0};
AG_OB *SeamPlane() { return VerticalPlaneAlong(g_SeamDir); }

}  // namespace

class GiSplitHardTest : public CommandTest {
 protected:
  AG_OB *InModel(AG_OB *ob) { return GetHeaderAgObject(AddKernelObject(ob)); }
};

TEST_F(GiSplitHardTest, AmsplitCutsTheHardCasesRightOrNotAtAll) {
  {
    AG_OB *sphere = SphereAtOrigin();
    ASSERT_TRUE(sphere && SphereSeam(sphere, g_SeamDir));
    ag_ob_delete(&sphere);
  }
  const double *e = g_SeamDir;
  const double h = sqrt(0.5), corner = (3 - 2 * sqrt(2.0)) / 4;
  const SplitCase cases[] = {
      {"cube by its middle", UnitCube, [] { return PlaneZ(0.5); }, "Front", {-0.5, 0, 0.5}, {1, 0, 0.2},
       {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 1, 1}, false, false},
      {"cube by its top", UnitCube, [] { return PlaneZ(1); }, "Front", {-0.5, 0, 1}, {1, 0, 0.5}, {}, false, false},
      {"cube by a sliver below its top", UnitCube, [] { return PlaneZ(1 - 1e-5); }, "Front", {-0.5, 0, 1},
       {1, 0, 0.5}, {1e-5, 1e-5, 1e-5, 1e-5, 1 - 1e-5, 1 - 1e-5, 1 - 1e-5, 1 - 1e-5, 1, 1}, true, false},
      {"cylinder face by a plane along a ruling",
       [] { return CylinderFace((const double[3]){0, 0, 0}, (const double[3]){0, 0, 2}); },
       [] {
         const double P0[3] = {1, -2, -1}, P1[3] = {1, 2, -1}, P2[3] = {1, -2, 3};
         return Patch(P0, P1, P2);
       },
       "Top", {1, 1.8, 0}, {-1, 0, 0}, {}, false, true},
      {"sphere by the plane of its seam", SphereAtOrigin, SeamPlane, "Top", {1.8 * e[0], 1.8 * e[1], 0},
       {-e[1], e[0], 0}, {2 * M_PI, 2 * M_PI}, true, true},
      {"square by its copy turned 45 degrees", UnitSquare, TurnedSquare, "Top", {0.5 + h, 0.5, 0}, {0, 0, 0},
       {corner, corner, corner, corner, 2 * (sqrt(2.0) - 1)}, true, false},
      {"cylinder face by an equal cylinder across it",
       [] { return CylinderFace((const double[3]){0, 0, -1}, (const double[3]){0, 0, 1}); },
       [] { return CylinderFace((const double[3]){-2, 0, 0}, (const double[3]){2, 0, 0}); }, "Top",
       {-2, 0.5, 0}, {h, -h, 0}, {2 * M_PI - 4, 2 * M_PI - 4, 4, 4}, true, true},
  };
  for (const SplitCase &c : cases) {
    SCOPED_TRACE(c.name);
    AG_OB *ob = InModel(c.object());
    AG_OB *cutter = InModel(c.cutter());
    ASSERT_TRUE(ob && cutter);
    const std::string bytes = StreamBytes(ob);
    const int outer = ag_type(ob) == AG_ID_SHELL ? ((AG_SHELL *)ob)->outer : 0;

    // The whole is measured on a copy, and only when it was cut.
    AG_OB *whole = ag_ob_copy(ob);
    const CommandRun r = Run({"amsplit", ClickAt(c.view, c.cutterAt), "enter", ClickAt(c.view, c.objectAt)});
    if (r.created.empty()) {
      // No cut: said so, and the object is untouched.
      EXPECT_TRUE(c.areas.empty() || c.mayFail) << r.Text();
      EXPECT_TRUE(r.Printed("*Cancel*")) << r.Text();
      EXPECT_TRUE(r.deleted.empty());
      EXPECT_TRUE(StreamBytes(ob) == bytes) << "the object changed";
    } else {
      ASSERT_FALSE(c.areas.empty()) << "cut where no cut was due: " << r.Text();
      const double area = Area(whole), volume = outer ? Volume(whole) : 0;
      ASSERT_EQ(r.deleted.size(), 1u) << r.Text();
      EXPECT_EQ(GetHeaderAgObject(r.deleted[0]), ob);
      ASSERT_EQ(r.created.size(), 1u) << "the pieces stay together: " << r.Text();
      AG_OB *cut = r.Object(0);
      ASSERT_EQ(ag_type(cut), AG_ID_SHELL);
      EXPECT_EQ(ag_check(cut), 0);
      if (outer) {
        EXPECT_NE(((AG_SHELL *)cut)->outer, 0) << "the shell was opened";
        EXPECT_NEAR(Volume(cut), volume, 1e-4) << "a piece turned inside out or lost";
      }
      std::vector<double> m;
      AG_SHELL *sh = (AG_SHELL *)cut;
      for (AG_FACE *f = sh->f; f; f = f->next == sh->f ? nullptr : f->next) m.push_back(Area(f));
      std::sort(m.begin(), m.end());
      double total = 0;
      for (double x : m) total += x;
      // Pieces that overlap or leave a gap would not add up.
      EXPECT_NEAR(total, area, 1e-5 * area) << r.Text();
      if (c.seams) {
        EXPECT_GE(m.size(), c.areas.size()) << r.Text();
        // The cuts are fitted curves: within the fitting tolerance.
        EXPECT_NEAR(m.back(), c.areas.back(), 1e-3);
      } else {
        ASSERT_EQ(m.size(), c.areas.size()) << r.Text();
        for (size_t i = 0; i < m.size(); i++) EXPECT_NEAR(m[i], c.areas[i], 1e-5) << i;
      }
    }
    ag_ob_delete(&whole);
    Run({"DeleteAll"});
  }
}

// OCCT's splitter cuts the same shells and faces into the pieces the table
// above expects (its own cylinders and spheres also have seams, which cut
// some pieces in two: those add up, none is larger than the largest).
TEST_F(GiSplitHardTest, OcctSplitsTheSameShapes) {
#ifdef ZT_HAVE_OCCT
  TopoDS_Shape cube;
  for (TopExp_Explorer x(BRepPrimAPI_MakeBox(1, 1, 1).Shape(), TopAbs_SHELL); x.More(); x.Next()) cube = x.Current();
  auto planeZ = [](double z) { return OcctPlane(gp_Pnt(0, 0, z), gp_Dir(0, 0, 1), -1, 2, -1, 2); };
  TopoDS_Shape sphere;
  for (TopExp_Explorer x(BRepPrimAPI_MakeSphere(1).Shape(), TopAbs_FACE); x.More(); x.Next()) sphere = x.Current();
  struct Row {
    const char *name;
    TopoDS_Shape object, tool;
    std::vector<double> areas;  // empty: no cut
    bool seams;                 // more pieces than ours, adding up
  };
  gp_Trsf turn;
  turn.SetRotation(gp_Ax1(gp_Pnt(0.5, 0.5, 0), gp_Dir(0, 0, 1)), M_PI / 4);
  const TopoDS_Shape square = OcctPlane(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1), 0, 1, 0, 1);
  const double corner = (3 - 2 * sqrt(2.0)) / 4;
  const Row rows[] = {
      {"cube by its middle", cube, planeZ(0.5), {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 1, 1}, false},
      {"cube by its top", cube, planeZ(1), {}, false},
      {"cube by a sliver below its top", cube, planeZ(1 - 1e-5),
       {1e-5, 1e-5, 1e-5, 1e-5, 1 - 1e-5, 1 - 1e-5, 1 - 1e-5, 1 - 1e-5, 1, 1}, false},
      {"cylinder face by a plane along a ruling", OcctCylinderFace(gp_Ax2(), 2),
       OcctPlane(gp_Pnt(1, 0, 0), gp_Dir(1, 0, 0), -1, 3, -2, 2), {}, true},
      // OCCT's seam lies in y = 0, x > 0.
      {"sphere by the plane of its seam", sphere, OcctPlane(gp_Pnt(0, 0, 0), gp_Dir(0, 1, 0), -2, 2, -2, 2),
       {2 * M_PI, 2 * M_PI}, false},
      {"square by its copy turned 45 degrees", square, BRepBuilderAPI_Transform(square, turn, true).Shape(),
       {corner, corner, corner, corner, 2 * (sqrt(2.0) - 1)}, false},
      {"cylinder face by an equal cylinder across it", OcctCylinderFace(gp_Ax2(gp_Pnt(0, 0, -1), gp_Dir(0, 0, 1)), 2),
       OcctCylinderFace(gp_Ax2(gp_Pnt(-2, 0, 0), gp_Dir(1, 0, 0)), 4), {2 * M_PI - 4, 2 * M_PI - 4, 4, 4}, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_FALSE(row.object.IsNull() || row.tool.IsNull());
    GProp_GProps whole;
    BRepGProp::SurfaceProperties(row.object, whole);
    const std::vector<double> v = OcctSplit(row.object, row.tool, TopAbs_FACE);
    ASSERT_FALSE(v.empty());
    double total = 0;
    for (double x : v) total += x;
    EXPECT_NEAR(total, whole.Mass(), 1e-6);
    size_t faces = 0;
    for (TopExp_Explorer x(row.object, TopAbs_FACE); x.More(); x.Next()) faces++;
    if (row.areas.empty()) {
      // No cut: the faces come back as they were.
      EXPECT_EQ(v.size(), faces);
      continue;
    }
    if (!row.seams) {
      ASSERT_EQ(v.size(), row.areas.size());
      for (size_t i = 0; i < v.size(); i++) EXPECT_NEAR(v[i], row.areas[i], 1e-6) << i;
    } else {
      EXPECT_GE(v.size(), row.areas.size());
      EXPECT_LE(v.back(), row.areas.back() + 1e-6);
    }
  }
#else
  GTEST_SKIP() << "OCCT is not installed: the peer check is skipped";
#endif
}
