// The mesh primitives: point and face counts at the densities, closed and
// outward-wound meshes with exact signed volumes once equal points are
// welded, refused densities, and the commands and the density dialog run
// as typed into zt_main.
#include <math.h>
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "commands/mesh_primitives.h"
#include "display/objects.h"

using namespace command_fixture;

namespace {

// Everything not set here stays zero from the memset, so the frame keeps the world x and y
// directions and callers pass 0 for sizes a shape does not use.
ShapeInput MeshShape(double a, double b, double c) {
  ShapeInput s;
  memset(&s, 0, sizeof s);
  s.frame.xaxis[0] = s.frame.yaxis[1] = 1.0;
  s.a = a, s.b = b, s.c = c;
  return s;
}

// The mesh with equal points welded: point indices per face (triangles
// keep three).
struct WeldedMesh {
  std::vector<std::vector<double>> points;
  std::vector<std::vector<int>> faces;
};

// Builders may repeat a point, as the box does along its edges, so edges can only be matched after
// equal points share one index. The first point seen at a position gives the welded point, and map
// takes each original index to it.
WeldedMesh Weld(const MeshArrays *m) {
  WeldedMesh w;
  std::map<std::vector<double>, int> index;
  std::vector<int> map(m->pointCount);
  for (int32_t i = 0; i < m->pointCount; i++) {
    std::vector<double> p(m->points + 3 * i, m->points + 3 * i + 3);
    // The rounded copy is only the lookup key, nine decimals deep.
    for (double &x : p) x = round(x * 1e9) / 1e9;  // equal up to rounding
    auto it = index.find(p);
    if (it == index.end()) {
      it = index.emplace(p, (int)w.points.size()).first;
      // The unrounded coordinates are stored, since rounding to 1e-9 would spoil the volume checks
      // at 1e-12.
      w.points.push_back(std::vector<double>(m->points + 3 * i, m->points + 3 * i + 3));
    }
    map[i] = it->second;
  }
  for (int32_t f = 0; f < m->faceCount; f++) {
    const int32_t *q = m->faces + 4 * f;
    std::vector<int> face = {map[q[0]], map[q[1]], map[q[2]]};
    // A triangle repeats its third index in the fourth slot. The test uses the original indices,
    // before welding can make two corners equal.
    if (q[3] != q[2]) face.push_back(map[q[3]]);
    w.faces.push_back(face);
  }
  return w;
}

// Every edge has exactly two faces running it in opposite directions
// (no degenerate face counted); returns the number of edges.
int64_t ExpectClosedAndConsistent(const WeldedMesh &w, const char *name) {
  // Counts each directed edge. In a closed mesh wound one way, a side running a to b in one face
  // runs b to a in its neighbour, so both entries exist with count 1.
  std::map<std::pair<int, int>, int> directed;
  for (const std::vector<int> &f : w.faces)
    for (size_t i = 0; i < f.size(); i++) {
      const int a = f[i], b = f[(i + 1) % f.size()];
      // A side whose ends were welded together has no length and no neighbour to match.
      if (a != b) directed[{a, b}]++;
    }
  int64_t edges = 0;
  for (const auto &e : directed) {
    EXPECT_EQ(e.second, 1) << name << ": edge run twice the same way";
    const auto back = directed.find({e.first.second, e.first.first});
    EXPECT_TRUE(back != directed.end()) << name << ": open edge";
    // Both directions are in the map, so counting only the one with the lower index first counts
    // each edge once.
    if (e.first.first < e.first.second) edges++;
  }
  return edges;
}

// The signed volume as tetrahedra from the points' centroid (which keeps
// the round-off of the many small terms low), summed with compensation.
double SignedVolume(const WeldedMesh &w) {
  double o[3] = {0, 0, 0};
  // For a closed mesh the volume does not depend on the reference point, so the plain mean of the
  // points will do.
  for (const std::vector<double> &p : w.points)
    for (int k = 0; k < 3; k++) o[k] += p[k] / w.points.size();
  double sum = 0, carry = 0;
  // Each face is split into a fan from its first corner: one tetrahedron for a triangle, two for a
  // quad.
  for (const std::vector<int> &f : w.faces)
    for (size_t i = 1; i + 1 < f.size(); i++) {
      double a[3], b[3], c[3];
      for (int k = 0; k < 3; k++)
        a[k] = w.points[f[0]][k] - o[k], b[k] = w.points[f[i]][k] - o[k], c[k] = w.points[f[i + 1]][k] - o[k];
      const double t = (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                        a[2] * (b[0] * c[1] - b[1] * c[0])) / 6.0 - carry;
      const double next = sum + t;
      // What rounding added beyond t is kept here and taken off the next term.
      carry = (next - sum) - t;
      sum = next;
    }
  return sum;
}

}  // namespace

class MeshPrimitiveTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // The densities are globals that outlive a test, and the command test changes them, so each
    // test must start from the same values.
    MeshDensityX = MeshDensityY = MeshDensityZ = MeshCirclePoints = MeshLayers = MESH_DENSITY_START;
  }
};

TEST_F(MeshPrimitiveTest, CountsAtTheDefaultsAndExactVolumes) {
  const double r = 2, h = 3, n = 30;
  // The volume of a prism over the regular 30-gon inscribed in the circle, not of the true
  // cylinder: 15 * 4 * sin(12 degrees) * 3 is about 37.42, against 37.70 for the round one. The
  // cone over the same polygon has a third of it.
  const double prism = (n / 2) * r * r * sin(2 * M_PI / n) * h;
  const ShapeInput ball = MeshShape(r, 0, 0), axis = MeshShape(r, h, 0), rect = MeshShape(4, 5, 0),
                   box = MeshShape(2, 3, 4);
  // The counts follow from the densities: the sphere has 30 * 30 points plus 2 poles, the plane 31
  // * 31 points and 30 * 30 quads, and the box six separate grids of 961 points with 1800
  // triangles each.
  struct Row {
    const char *name;
    MeshArrays *m;
    int32_t points, faces;
    int quads;
    double volume;  // NAN: not checked
  } rows[] = {
      {"sphere", BuildSphereMesh(&ball, 30, 30), 902, 1800, 0, NAN},
      {"cone", BuildConeMesh(&axis, 30, 30), 961, 1800, 0, prism / 3},
      {"cylinder", BuildCylinderMesh(&axis, 30, 30), 992, 1860, 0, prism},
      {"plane", BuildPlaneMesh(&rect, 30, 30), 961, 900, 1, NAN},
      {"box", BuildBoxMesh(&box, 30, 30, 30), 5766, 10800, 0, 24.0},
  };
  for (Row &row : rows) {
    ASSERT_NE(row.m, nullptr) << row.name;
    EXPECT_EQ(row.m->pointCount, row.points) << row.name;
    EXPECT_EQ(row.m->faceCount, row.faces) << row.name;
    for (int32_t f = 0; f < row.m->faceCount; f++) {
      const int32_t *q = row.m->faces + 4 * f;
      // This must stop the test before Weld, which uses these indices unchecked.
      for (int k = 0; k < 4; k++) ASSERT_TRUE(q[k] >= 0 && q[k] < row.m->pointCount) << row.name;
      ASSERT_EQ(q[3] != q[2], row.quads == 1) << row.name << " face " << f;
    }
    // The plane is an open sheet, so closedness and volume apply only to the triangle meshes.
    if (row.quads == 0) {
      const WeldedMesh w = Weld(row.m);
      const int64_t edges = ExpectClosedAndConsistent(w, row.name);
      if (std::string(row.name) == "sphere") {
        // Euler's formula for a sphere-like surface: 902 - 2700 + 1800 = 2. The 2700 edges are
        // 1800 triangles with three sides, each side shared by two.
        EXPECT_EQ((int64_t)w.points.size() - edges + (int64_t)w.faces.size(), 2);
        EXPECT_EQ(edges, 2700);
        EXPECT_GT(SignedVolume(w), 0) << "wound outward";
      } else {
        EXPECT_NEAR(SignedVolume(w), row.volume, 1e-12) << row.name;
      }
    }
    FreeMeshArrays(&row.m);
  }
}

TEST_F(MeshPrimitiveTest, TheSmallestSphereIsAnOctahedronAndThePlaneFacesItsSide) {
  const ShapeInput unit = MeshShape(1, 0, 0);
  MeshArrays *m = BuildSphereMesh(&unit, 4, 1);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->pointCount, 6);
  EXPECT_EQ(m->faceCount, 8);
  const WeldedMesh w = Weld(m);
  ExpectClosedAndConsistent(w, "octahedron");
  // Eight corner tetrahedra of volume 1/6 each make 4/3.
  EXPECT_NEAR(SignedVolume(w), 4.0 / 3.0, 1e-12);
  FreeMeshArrays(&m);
  // Towards negative x the grid runs the other way and faces down.
  for (double a : {3.0, -3.0}) {
    const ShapeInput s = MeshShape(a, 2, 0);
    m = BuildPlaneMesh(&s, 3, 2);
    ASSERT_NE(m, nullptr);
    const double *p0 = m->points + 3 * m->faces[0], *p1 = m->points + 3 * m->faces[1],
                 *p2 = m->points + 3 * m->faces[2];
    // The z part of the cross product of two sides of the first face, positive when the face looks
    // up.
    const double nz = (p1[0] - p0[0]) * (p2[1] - p0[1]) - (p1[1] - p0[1]) * (p2[0] - p0[0]);
    EXPECT_EQ(nz > 0, a > 0) << a;
    FreeMeshArrays(&m);
  }
}

TEST_F(MeshPrimitiveTest, BuildersRefuseDensitiesBelowOneAndCountsBeyondTheIndices) {
  const ShapeInput s = MeshShape(1, 1, 1);
  const int32_t bad[] = {0, -1, INT32_MAX};
  // The bad value goes into one density at a time with the rest valid, so each argument's check is
  // tested by itself. INT32_MAX times 30 would not fit a 32-bit count.
  for (int32_t v : bad) {
    EXPECT_EQ(BuildSphereMesh(&s, v, 30), nullptr) << v;
    EXPECT_EQ(BuildSphereMesh(&s, 30, v), nullptr) << v;
    EXPECT_EQ(BuildConeMesh(&s, v, 30), nullptr) << v;
    EXPECT_EQ(BuildConeMesh(&s, 30, v), nullptr) << v;
    EXPECT_EQ(BuildCylinderMesh(&s, v, 30), nullptr) << v;
    EXPECT_EQ(BuildCylinderMesh(&s, 30, v), nullptr) << v;
    EXPECT_EQ(BuildPlaneMesh(&s, v, 30), nullptr) << v;
    EXPECT_EQ(BuildPlaneMesh(&s, 30, v), nullptr) << v;
    EXPECT_EQ(BuildBoxMesh(&s, v, 30, 30), nullptr) << v;
    EXPECT_EQ(BuildBoxMesh(&s, 30, v, 30), nullptr) << v;
    EXPECT_EQ(BuildBoxMesh(&s, 30, 30, v), nullptr) << v;
  }
  EXPECT_EQ(BuildSphereMesh(&s, 2, 30), nullptr) << "fewer than three circle points";
  // Here b is the height, and 1e-7 is expected to be refused as too flat even with good densities.
  const ShapeInput flat = MeshShape(1, 1e-7, 0);
  EXPECT_EQ(BuildConeMesh(&flat, 30, 30), nullptr);
  EXPECT_EQ(BuildCylinderMesh(&flat, 30, 30), nullptr);
}

TEST_F(MeshPrimitiveTest, CommandsAddOneMeshAndTheDialogKeepsFieldsThatAreNoNumbers) {
  CommandRun run = Run({"MeshSphere", "0,0", "2"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_EQ(run.created[0]->classId, MeshObjectClassId);
  // The dialog: X gets 12, Y a word (kept), the others unchanged.
  run = RunScriptedCommand(
      "type MeshDensity\nenter\nkey End\nkey BackSpace\nkey BackSpace\ntype 12\nkey Tab\n"
      "key End\nkey BackSpace\nkey BackSpace\ntype abc\nkey Enter\n");
  // The two BackSpaces remove the two digits of the starting 30 before 12 is typed.
  EXPECT_EQ(MeshDensityX, 12);
  EXPECT_EQ(MeshDensityY, 30);
  EXPECT_EQ(MeshLayers, 30);
  int32_t v = 7;
  // A failed parse returns 0 and must leave the value alone, which is why v starts at a
  // recognisable 7.
  EXPECT_EQ(ParseDensityField("x1", &v), 0);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(ParseDensityField(" -4", &v), 1);
  EXPECT_EQ(v, -4);
  EXPECT_EQ(ParseDensityField("99999999999", &v), 1);
  // Too large a number is clamped rather than refused, and INT32_MAX is a density the builders
  // turn down.
  EXPECT_EQ(v, INT32_MAX);
  // A refused density makes nothing.
  MeshLayers = 0;
  run = Run({"MeshSphere", "0,0", "2"});
  EXPECT_TRUE(run.created.empty());
}
