// The solid booleans bu, bi and bd on shapes that touch, cross on curved
// faces, turn against each other or meet on a seam: each result has the
// exact volume and OCCT's (BRepAlgoAPI Fuse, Common, Cut measured by
// BRepGProp on the same shapes), is closed, and meshes watertight with the
// mesh's divergence-theorem volume close to the exact one.  Where the
// kernel gives no result, the command says so and the model keeps both
// inputs.
#include <math.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ag/ag_crv_build.h"
#include "ag/ag_entry.h"
#include "ag/ag_mass.h"
#include "command_fixture.h"
#include "display/kernel_mesh.h"
#include "gi/gi_commands.h"
#include "gi/gi_frame.h"
#include "gi_test_shapes.h"

#if ZT_HAVE_OCCT
#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <GProp_GProps.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax1.hxx>
#include <gp_Ax2.hxx>
#include <gp_Trsf.hxx>
#endif

using namespace command_fixture;

namespace {

const double kPi = M_PI, kR2 = M_SQRT2;

// One solid of a row, built both in the kernel and in the peer.
struct Solid {
  enum Kind { kBox, kCylinder } kind;
  double a[3], b[3];  // box corners, or cylinder base and top centres
  double r;           // cylinder radius
  double turn;        // degrees about the z axis through the origin
};

AG_OB *KernelSolid(const Solid &s) {
  AG_OB *ob = nullptr;
  if (s.kind == Solid::kBox) {
    const double E[3] = {s.b[0] - s.a[0], s.b[1] - s.a[1], s.b[2] - s.a[2]};
    AG_SHELL *sh = nullptr;
    if (ag_con_box_xyz(s.a, E, &sh) != 0) return nullptr;
    ob = sh;
  } else if (ag_con_cylinder(s.a, s.b, s.r, 1, &ob) != 0) {
    return nullptr;
  }
  if (ob && s.turn != 0.0) {
    const double origin[3] = {0, 0, 0}, z[3] = {0, 0, 1};
    ag_rotate(ob, origin, z, s.turn);
  }
  return ob;
}

// The exact volume of the result, or 0 where there is none.
struct Expect {
  const char *command;
  double volume;
  bool mayFail;  // the kernel may refuse (a contact along a line)
  // Relative volume error allowed: curves of the kernel's general method
  // are fitted at the command's distance tolerance (0.01), so their solids
  // are exact only to about that tolerance times the new edges' length.
  double rel = 1e-5;
  // The centroid accuracy of the volume measure: faces bounded by fitted
  // curves take minutes under the sanitizers at 1e-7, and their volumes
  // are off by far more than the measure at 1e-4.
  double acc = 1e-7;
};

struct Row {
  const char *name;
  Solid first, second;
  const char *view;                    // the viewport of the picks
  double firstPick[3], secondPick[3];  // points on edges only one has
  Expect ops[3];                       // bu, bi, bd
};

const std::vector<Row> &Rows() {
  static const std::vector<Row> rows = {
      {"unit cubes at 0 and (0.5, 0.5, 0.5)",
       {Solid::kBox, {0, 0, 0}, {1, 1, 1}, 0, 0},
       {Solid::kBox, {0.5, 0.5, 0.5}, {1.5, 1.5, 1.5}, 0, 0},
       "Top",
       {0.2, 0, 0},
       {1.5, 1.2, 0},
       {{"bu", 1.875, false}, {"bi", 0.125, false}, {"bd", 0.875, false}}},
      // Axis along x at y = -1, z = 1: the cylinder touches the box's face
      // y = 0 along a line.
      {"cylinder tangent to a box face",
       {Solid::kBox, {0, 0, 0}, {2, 2, 2}, 0, 0},
       {Solid::kCylinder, {0, -1, 1}, {2, -1, 1}, 1, 0},
       "Perspective",
       {1, 2, 2},
       {0, -1.5, 1 + 0.5 * sqrt(3.0)},
       {{"bu", 8 + 2 * kPi, true}, {"bi", 0, false}, {"bd", 8, true}}},
      {"equal perpendicular cylinders",
       {Solid::kCylinder, {-2, 0, 0}, {2, 0, 0}, 1, 0},
       {Solid::kCylinder, {0, -2, 0}, {0, 2, 0}, 1, 0},
       "Perspective",
       {2, 0.5, 0.5 * sqrt(3.0)},
       {0.5, 2, 0.5 * sqrt(3.0)},
       // The fitted curves put all three volumes 2.1e-4 off.
       {{"bu", 8 * kPi - 16.0 / 3, false, 1e-4, 1e-4},
        {"bi", 16.0 / 3, false, 1e-4, 1e-4},
        {"bd", 4 * kPi - 16.0 / 3, false, 1e-4, 1e-4}}},
  };
  return rows;
}

#if ZT_HAVE_OCCT
TopoDS_Shape PeerSolid(const Solid &s) {
  TopoDS_Shape shape;
  if (s.kind == Solid::kBox) {
    shape = BRepPrimAPI_MakeBox(gp_Pnt(s.a[0], s.a[1], s.a[2]), gp_Pnt(s.b[0], s.b[1], s.b[2])).Shape();
  } else {
    const gp_Vec axis(gp_Pnt(s.a[0], s.a[1], s.a[2]), gp_Pnt(s.b[0], s.b[1], s.b[2]));
    shape = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(s.a[0], s.a[1], s.a[2]), gp_Dir(axis)), s.r, axis.Magnitude())
                .Shape();
  }
  if (s.turn != 0.0) {
    gp_Trsf t;
    t.SetRotation(gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), s.turn * kPi / 180);
    shape = BRepBuilderAPI_Transform(shape, t, Standard_True).Shape();
  }
  return shape;
}

// The peer's volume of the command's boolean; 0 for an empty result.
double PeerVolume(const Row &row, int op) {
  const TopoDS_Shape a = PeerSolid(row.first), b = PeerSolid(row.second);
  TopoDS_Shape r;
  if (op == 0) r = BRepAlgoAPI_Fuse(a, b).Shape();
  if (op == 1) r = BRepAlgoAPI_Common(a, b).Shape();
  if (op == 2) r = BRepAlgoAPI_Cut(a, b).Shape();
  GProp_GProps props;
  BRepGProp::VolumeProperties(r, props);
  return props.Mass();
}
#endif

// The shell's volume by the divergence theorem on its exact faces, to the
// centroid accuracy given.
double ExactFacesVolume(AG_OB *sh, double accuracy) {
  AG_OB *copy = ag_ob_copy(sh);
  if (!copy || ag_type(copy) != AG_ID_SHELL) return -1;
  AG_PART *part = ag_bld_part(nullptr, nullptr, nullptr, (AG_SHELL *)copy);
  double c[3], v = -1, ce, ve;
  if (ag_volume_centroid(part, accuracy, c, &v, &ce, &ve) > 1) v = -1;
  AG_OB *p = part;
  ag_ob_delete(&p);
  return v;
}

// The mesh of a shell, welded by position: the number of directed edges
// used other than once with their reverse used once (0 when watertight
// and consistently oriented), and the volume its triangles enclose.
struct MeshCheck {
  int badEdges = -1;
  double volume = 0;
  int triangles = 0;
};

MeshCheck CheckMesh(AG_OB *sh) {
  MeshCheck out;
  MeshArrays m = {};
  if (MeshKernelObject(sh, &m, 5.0, 0.0, 0, 200000, 0, 0) != 1) return out;
  // Points closer than 1e-7 are one.
  std::map<std::vector<long>, int> ids;
  std::vector<int> id(m.pointCount);
  for (int i = 0; i < m.pointCount; i++) {
    const double *p = m.points + 3 * (size_t)i;
    const std::vector<long> key = {lround(p[0] * 1e7), lround(p[1] * 1e7), lround(p[2] * 1e7)};
    id[i] = ids.emplace(key, (int)ids.size()).first->second;
  }
  std::map<std::pair<int, int>, int> use;
  double volume = 0;
  for (int f = 0; f < m.faceCount; f++) {
    // The face's distinct corners in order (a triangle repeats one).
    int corner[4], n = 0;
    const int32_t *c = m.faces + 4 * (size_t)f;
    for (int k = 0; k < 4; k++) {
      const int v = id[c[k]];
      if (n == 0 || (v != corner[n - 1] && (k < 3 || v != corner[0]))) corner[n++] = v;
    }
    if (n < 3) continue;
    for (int k = 0; k < n; k++) use[{corner[k], corner[(k + 1) % n]}]++;
    const double *p0 = m.points + 3 * (size_t)c[0];
    for (int k = 1; k + 1 < 4; k++) {
      const double *p1 = m.points + 3 * (size_t)c[k], *p2 = m.points + 3 * (size_t)c[k + 1];
      if (c[k] == c[k + 1] || c[k + 1] == c[0]) continue;
      // (p0 x p1) . p2 / 6 over an outward-oriented closed surface.
      volume += (p0[0] * (p1[1] * p2[2] - p1[2] * p2[1]) - p0[1] * (p1[0] * p2[2] - p1[2] * p2[0]) +
                 p0[2] * (p1[0] * p2[1] - p1[1] * p2[0])) /
                6.0;
      out.triangles++;
    }
  }
  out.badEdges = 0;
  for (const auto &e : use) {
    const auto back = use.find({e.first.second, e.first.first});
    if (e.second != 1 || back == use.end() || back->second != 1) out.badEdges++;
  }
  out.volume = volume;
  FreeMeshArrays(&m);
  return out;
}

int CountShells() {
  int n = 0;
  for (ObjectHeader *h : ModelHeaders()) {
    AG_OB *ob = GetHeaderAgObject(h);
    if (ob && ag_type(ob) == AG_ID_SHELL) n++;
  }
  return n;
}

}  // namespace

class GiBoolTest : public CommandTest {
 protected:
  static std::string Pick(const char *view, const double p[3]) { return ClickAt(view, p); }
  // Each row's three commands on fresh copies of its solids.
  void RunRows(const std::vector<Row> &rows);
};

void GiBoolTest::RunRows(const std::vector<Row> &rows) {
  for (const Row &row : rows) {
    for (int op = 0; op < 3; op++) {
      const Expect &e = row.ops[op];
      SCOPED_TRACE(std::string(row.name) + ": " + e.command);
      AG_OB *a = KernelSolid(row.first), *b = KernelSolid(row.second);
      ASSERT_NE(a, nullptr);
      ASSERT_NE(b, nullptr);
      AddKernelObject(a);
      AddKernelObject(b);
      CommandRun run = Run({e.command, Pick(row.view, row.firstPick), Pick(row.view, row.secondPick)});
      if (run.created.empty()) {
        // No result: allowed only where there is none or the row says the
        // kernel may refuse; either way the command says so and the
        // model keeps its inputs.
        EXPECT_TRUE(e.volume == 0.0 || e.mayFail) << run.Text();
        EXPECT_TRUE(run.Printed("Slightly move one object and try again.")) << run.Text();
        EXPECT_TRUE(run.Printed("*Cancel*")) << run.Text();
        EXPECT_TRUE(run.deleted.empty());
        EXPECT_EQ(CountShells(), 2);
      } else {
        ASSERT_EQ(run.created.size(), 1u) << run.Text();
        ASSERT_GT(e.volume, 0.0) << "a result where there is none";
        EXPECT_EQ(run.deleted.size(), 2u);
        AG_OB *result = GetHeaderAgObject(run.created[0]);
        ASSERT_EQ(ag_type(result), AG_ID_SHELL);
        EXPECT_NE(((AG_SHELL *)result)->outer, 0) << "an open shell was added";
        const double v = ExactFacesVolume(result, e.acc);
        EXPECT_NEAR(v, e.volume, e.rel * e.volume);
#if ZT_HAVE_OCCT
        const double peer = PeerVolume(row, op);
        EXPECT_NEAR(peer, e.volume, 1e-5 * e.volume) << "the peer";
        EXPECT_NEAR(v, peer, 2 * e.rel * e.volume);
#endif
        const MeshCheck mesh = CheckMesh(result);
        EXPECT_EQ(mesh.badEdges, 0) << "the mesh is not watertight";
        EXPECT_GT(mesh.triangles, 0);
        // Chords of at most 5 degrees of turn on radius 1: the mesh lies
        // inside the curved faces by at most 1 - cos 2.5 deg.
        EXPECT_NEAR(mesh.volume, e.volume, 2e-2 * e.volume);
      }
      FreeAllHeaders();
    }
  }
}

TEST_F(GiBoolTest, HardCasesGiveTheExactSolidOrSaySoAndKeepTheModel) { RunRows(Rows()); }

// Five times the cube [-1, 1]^3, so that the picks keep clear of the other
// solid; in a test of its own (run after the rows above in one test, its
// second pick is not taken).
TEST_F(GiBoolTest, ACubeAndItsCopyTurned45DegreesGiveTheOctagonalSolids) {
  RunRows({{"cube and its copy turned 45 degrees",
            {Solid::kBox, {-5, -5, -5}, {5, 5, 5}, 0, 0},
            {Solid::kBox, {-5, -5, -5}, {5, 5, 5}, 0, 45},
            "Top",
            {4.75, 5, 0},
            {6.75, 5 * kR2 - 6.75, 0},
            {{"bu", 125 * 16 * (2 - kR2), false},
             {"bi", 125 * 16 * (kR2 - 1), false},
             {"bd", 125 * (24 - 16 * kR2), false}}}});
}
