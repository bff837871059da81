// The mesh records at their limits: uv over a domain of zero width, sums
// and slot counts past the int indices, every refused allocation of the
// kernel-object mesher, faces without a normal beside the break's welds,
// several objects meshed by one Mesh command, and the parts of ExplodeMesh
// against scipy's connected components.
#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "af_ag/af_ag.h"
#include "af_malloc_fail.h"
#include "command_fixture.h"
#include "commands/mesh_commands.h"
#include "display/geom_util.h"
#include "display/kernel_mesh.h"
#include "display/objects.h"
#include "kobject_fixtures.h"
#include "shell/app.h"
#include "shell/mainwnd.h"
#include "zt_test_paths.h"

using namespace command_fixture;

namespace {

class MeshLimitsTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    MeshSettings = {MESH_DEFAULT_ANGLE, MESH_DEFAULT_ASPECT, 0, MESH_DEFAULT_MAX_TRIANGLES, 0, 0};
  }
};

// A mesher record of one triangle (vertex slots 1..3, points 1..3, edges
// 1..3 around it) over the grid u0..u1 x v0..v1, its vertices at the
// parameters given.
struct OneTriangleMesh {
  AF_MESH mesh;
  AF_MESH_VERTEX vtx[4];
  AF_MESH_EDGE edge[4];
  AF_MESH_FACE face[2];
  double pt[12];
  double grid[2][2];
  OneTriangleMesh(double u0, double u1, double v0, double v1, const double uv[3][2]) {
    memset(this, 0, sizeof *this);
    grid[0][0] = u0, grid[0][1] = u1, grid[1][0] = v0, grid[1][1] = v1;
    mesh.grid_count[0] = mesh.grid_count[1] = 1;
    mesh.grid[0] = grid[0];
    mesh.grid[1] = grid[1];
    mesh.vtx = vtx, mesh.vtx_count = 4;
    mesh.edge = edge, mesh.edge_count = 4;
    mesh.face = face, mesh.face_count = 2;
    mesh.pt = pt, mesh.pt_count = 4;
    for (int k = 1; k <= 3; k++) {
      vtx[k].point = k;
      vtx[k].first_out = k;
      vtx[k].first_in = k == 1 ? 3 : k - 1;
      vtx[k].u = uv[k - 1][0];
      vtx[k].v = uv[k - 1][1];
      pt[3 * k] = uv[k - 1][0], pt[3 * k + 1] = uv[k - 1][1];
      edge[k].start = k;
      edge[k].end = k == 3 ? 1 : k + 1;
      face[1].edge[k - 1] = k;
    }
    face[1].flags = 1u << AF_MESH_FACE_KIND_SHIFT;
  }
};

// uv is the vertex parameters over the mesh's domain; a direction of zero
// width gives 0, not a division by zero.
TEST_F(MeshLimitsTest, TextureCoordinatesOverADomainOfZeroWidth) {
  const double uv[3][2] = {{2, 0}, {2, 1}, {2, 4}};
  const struct {
    const char *name;
    double u0, u1, v0, v1;
    double expect[3][2];
  } rows[] = {
      {"both widths", 1, 3, 0, 4, {{0.5, 0}, {0.5, 0.25}, {0.5, 1}}},
      {"u of zero width", 2, 2, 0, 4, {{0, 0}, {0, 0.25}, {0, 1}}},
      {"both of zero width", 2, 2, 4, 4, {{0, 0}, {0, 0}, {0, 0}}},
  };
  for (const auto &r : rows) {
    OneTriangleMesh t(r.u0, r.u1, r.v0, r.v1, uv);
    MeshArrays m;
    ASSERT_EQ(MeshArraysFromAfMesh(&t.mesh, &m), 1) << r.name;
    ASSERT_EQ(m.pointCount, 3) << r.name;
    ASSERT_EQ(m.faceCount, 1) << r.name;
    for (int k = 0; k < 3; k++) {
      EXPECT_EQ(m.textureCoords[2 * k], r.expect[k][0]) << r.name << " " << k;
      EXPECT_EQ(m.textureCoords[2 * k + 1], r.expect[k][1]) << r.name << " " << k;
    }
    FreeMeshArrays(&m);
  }
}

// Counts whose sums, or whose four slots a face, pass the int indices are
// refused before any array is read, with the result left empty.
TEST_F(MeshLimitsTest, SumsAndSlotsPastTheIntRangeAreRefused) {
  double point[3] = {0, 0, 0};
  int32_t face[4] = {0, 0, 0, 0};
  const struct {
    const char *name;
    int32_t pointsA, facesA, pointsB, facesB;
  } rows[] = {
      {"points", INT32_MAX, 1, 1, 1},
      {"faces", 1, INT32_MAX, 1, 1},
      {"both", INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
  };
  for (const auto &r : rows) {
    MeshArrays a, b, out;
    memset(&a, 0, sizeof a);
    memset(&b, 0, sizeof b);
    a.points = b.points = point;
    a.faces = b.faces = face;
    a.pointCount = r.pointsA, a.faceCount = r.facesA;
    b.pointCount = r.pointsB, b.faceCount = r.facesB;
    memset(&out, 0x5a, sizeof out);
    EXPECT_EQ(AppendMeshArrays(&a, &b, &out), 0) << r.name;
    EXPECT_EQ(out.points, nullptr) << r.name;
    EXPECT_EQ(out.faces, nullptr) << r.name;
    EXPECT_EQ(out.pointCount, 0) << r.name;
    EXPECT_EQ(out.faceCount, 0) << r.name;
  }
  // A quarter of the int range of faces and one more: their slots do not
  // fit an int.
  for (int32_t faces : {INT32_MAX / 4 + 1, INT32_MAX}) {
    MeshBuffer in = {(double(*)[3])point, (int32_t(*)[4])face, 1, faces, 1, faces};
    MeshBuffer out;
    EXPECT_EQ(BreakMeshAtAngle(&in, 1.0, &out), 0) << faces;
    EXPECT_EQ(out.points, nullptr);
    EXPECT_EQ(out.pointCount, 0);
    EXPECT_EQ(out.faceCount, 0);
  }
}

// Every refused allocation of the mesher or of the copy into arrays gives
// 0 with the arrays empty (the sanitizer's leak check sees the rest); with
// memory enough the result is the one meshed without failures.
TEST_F(MeshLimitsTest, MeshKernelObjectReleasesEverythingWhenMemoryFails) {
  AG_SHELL *box = kobject_fixtures::BoxShell();
  ASSERT_NE(box, nullptr);
  MeshArrays whole;
  ASSERT_EQ(MeshKernelObject(box, &whole, 20, 3, 0, 20000, 0, 0), 1);
  int calls = 0;
  {
    MallocFailure count(1 << 30);
    MeshArrays m;
    ASSERT_EQ(MeshKernelObject(box, &m, 20, 3, 0, 20000, 0, 0), 1);
    calls = count.calls();
    FreeMeshArrays(&m);
  }
  ASSERT_GT(calls, 6);
  for (int nth = 1; nth <= calls; nth++) {
    MeshArrays m;
    int32_t r;
    bool fired;
    {
      MallocFailure fail(nth);
      r = MeshKernelObject(box, &m, 20, 3, 0, 20000, 0, 0);
      fired = fail.fired();
    }
    ASSERT_TRUE(fired) << nth;
    if (r == 0) {
      EXPECT_EQ(m.points, nullptr) << nth;
      EXPECT_EQ(m.faces, nullptr) << nth;
      EXPECT_EQ(m.pointCount, 0) << nth;
      EXPECT_EQ(m.faceCount, 0) << nth;
    } else {
      // A failure the mesher recovers from must still give the whole mesh.
      ASSERT_EQ(r, 1) << nth;
      EXPECT_EQ(m.pointCount, whole.pointCount) << nth;
      EXPECT_EQ(m.faceCount, whole.faceCount) << nth;
      FreeMeshArrays(&m);
    }
  }
  FreeMeshArrays(&whole);
  AG_OB *o = box;
  ag_ob_delete(&o);
}

// An edge beside a face that has no normal (its corners on one line, or
// on one point) is never welded, at any angle and on both paths of the
// break (a face repeating a corner far away takes the general one); the
// edge between two good faces still welds.
TEST_F(MeshLimitsTest, BreakLeavesTheEdgesOfAFaceWithoutANormalOpen) {
  // Square 0 1 2 3; point 4 on the diagonal 0-2, point 5 on point 2.
  // Points 6..8 far away for the face that repeats a corner.
  const std::vector<double> pts = {0, 0, 0,   1, 0, 0,   1, 1, 0,    0,  1, 0,  0.5, 0.5, 0,
                                   1, 1, 0,   9, 9, 9,   10, 9, 9,   9, 10, 9};
  const struct {
    const char *name;
    std::vector<int32_t> faces;
    int32_t points;  // unwelded slots of the first faces
  } rows[] = {
      // Two good triangles weld along 0-2.
      {"two good faces", {0, 1, 2, 2, 0, 2, 3, 3}, 4},
      // (0, 2, 4) lies on the diagonal: 0-2 stays open.
      {"collinear neighbour", {0, 1, 2, 2, 0, 2, 4, 4}, 6},
      // (0, 2, 5) has two corners on one point: 0-2 stays open.
      {"neighbour on a point", {0, 1, 2, 2, 0, 2, 5, 5}, 6},
  };
  for (const auto &r : rows)
    for (bool general : {false, true})
      for (double degrees : {60.0, 180.0}) {
        std::vector<int32_t> faces = r.faces;
        if (general) faces.insert(faces.end(), {6, 6, 7, 8});
        const int32_t nf = (int32_t)(faces.size() / 4);
        MeshBuffer in = {(double(*)[3])const_cast<double *>(pts.data()), (int32_t(*)[4])faces.data(), 9, nf, 9, nf};
        MeshBuffer out;
        ASSERT_EQ(BreakMeshAtAngle(&in, degrees * M_PI / 180.0, &out), 1) << r.name;
        EXPECT_EQ(out.pointCount, r.points + (general ? 4 : 0))
            << r.name << (general ? " general" : " distinct") << " " << degrees;
        FreeMeshBuffer(&out);
      }
}

// "click <dialog> X Y" at the centre of the mesh dialog's item.
std::string ClickMeshItem(int item) {
  HWND dlg = CreateDialogParamA(g_hInstance, "mesh", g_MainWindow, nullptr, 0);
  if (!dlg) return "click main 0 0";
  RECT r;
  GetWindowRect(GetDlgItem(dlg, item), &r);
  POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ScreenToClient(dlg, &p);
  DestroyWindow(dlg);
  return "click Create mesh from NURBS object " + std::to_string(p.x) + " " + std::to_string(p.y);
}

// The command's lists hold one entry an object: five surfaces of
// different sizes, all selected, give five meshes, each the one
// MeshKernelObject gives its surface, after a Preview and after none.
TEST_F(MeshLimitsTest, MeshMakesOneMeshForEachOfSeveralObjects) {
  std::vector<std::pair<int32_t, int32_t>> expected;
  for (int k = 0; k < 5; k++) {
    AG_SURFACE *srf = kobject_fixtures::Patch(1 + k % 3, 1 + k / 2, 0.3 * k);
    MeshArrays m;
    ASSERT_EQ(MeshKernelObject(srf, &m, MESH_DEFAULT_ANGLE, MESH_DEFAULT_ASPECT, 0, MESH_DEFAULT_MAX_TRIANGLES, 0,
                               0),
              1);
    expected.push_back({m.pointCount, m.faceCount});
    FreeMeshArrays(&m);
    ObjectHeader *h = AddKernelObject(srf);
    ASSERT_NE(h, nullptr);
    HeaderClass(h)->Select(h);
  }
  std::sort(expected.begin(), expected.end());
  for (bool preview : {false, true}) {
    std::vector<std::string> steps = {"Mesh"};
    if (preview) steps.push_back(ClickMeshItem(MESH_ITEM_PREVIEW));
    steps.push_back(ClickMeshItem(IDOK));
    CommandRun r = Run(steps);
    int created = 0;
    for (const std::string &l : r.console) created += l.find("Created a mesh with ") != std::string::npos;
    EXPECT_EQ(created, 5) << r.Text();
    ASSERT_EQ(r.created.size(), 5u) << r.Text();
    std::vector<std::pair<int32_t, int32_t>> got;
    for (ObjectHeader *h : r.created) {
      MeshObject *m = MeshOf(h);
      ASSERT_NE(m, nullptr);
      got.push_back({m->pointCount, m->faceCount});
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected) << (preview ? "with a preview" : "without");
    for (ObjectHeader *h : ModelHeaders())
      if (MeshOf(h)) HeaderClass(h)->Unselect(h);
  }
}

// The parts of random meshes against scipy's connected components of the
// graph of faces and the points they use: each part holds the faces of
// one component in their order, the parts in the order of their first
// faces.
TEST_F(MeshLimitsTest, ExplodeMatchesScipysConnectedComponents) {
  if (system("/usr/bin/python3 -c 'import scipy.sparse.csgraph' 2>/dev/null") != 0)
    GTEST_SKIP() << "scipy is not installed";
  std::mt19937 rng(23);
  const struct {
    int32_t points, faces;
  } sizes[] = {{50, 20}, {400, 260}, {3000, 1400}};
  for (const auto &size : sizes) {
    const int32_t np = size.points, nf = size.faces;
    std::vector<double> pts(3 * (size_t)np, 0.0);
    for (int32_t i = 0; i < np; i++) pts[3 * i] = i;
    std::uniform_int_distribution<int32_t> pick(0, np - 1);
    std::vector<int32_t> faces;
    for (int32_t f = 0; f < nf; f++) {
      const int32_t a = pick(rng), b = pick(rng), c = pick(rng);
      // Triangles and quadrilaterals.
      faces.insert(faces.end(), {a, b, c, f % 3 ? c : pick(rng)});
    }
    const std::string raw = std::string(ZT_TEST_TMP_DIR) + "/explode_faces.raw";
    const std::string ref = std::string(ZT_TEST_TMP_DIR) + "/explode_labels.raw";
    FILE *fp = fopen(raw.c_str(), "wb");
    ASSERT_TRUE(fp);
    ASSERT_EQ(fwrite(faces.data(), sizeof(int32_t), faces.size(), fp), faces.size());
    fclose(fp);
    // Faces are nodes 0..nf-1, points nf..nf+np-1; an edge joins each face
    // to each of its corners.
    const std::string cmd =
        "/usr/bin/python3 -c \"import numpy as n, scipy.sparse as s, scipy.sparse.csgraph as g; nf=" +
        std::to_string(nf) + "; np_=" + std::to_string(np) + "; q=n.fromfile('" + raw +
        "',n.int32).reshape(-1,4); r=n.repeat(n.arange(nf),4); c=nf+q.reshape(-1); "
        "m=s.coo_matrix((n.ones(r.size),(r,c)),shape=(nf+np_,nf+np_)); "
        "k,l=g.connected_components(m,directed=False); l[:nf].astype(n.int32).tofile('" +
        ref + "')\"";
    ASSERT_EQ(system(cmd.c_str()), 0);
    std::vector<int32_t> label(nf);
    fp = fopen(ref.c_str(), "rb");
    ASSERT_TRUE(fp);
    ASSERT_EQ(fread(label.data(), sizeof(int32_t), label.size(), fp), label.size());
    fclose(fp);
    std::map<int32_t, size_t> partOfLabel;
    std::vector<std::vector<int32_t>> expected;
    for (int32_t f = 0; f < nf; f++) {
      auto it = partOfLabel.find(label[f]);
      if (it == partOfLabel.end()) {
        it = partOfLabel.emplace(label[f], expected.size()).first;
        expected.push_back({});
      }
      expected[it->second].push_back(f);
    }
    MeshArrays m;
    memset(&m, 0, sizeof m);
    m.pointCount = np, m.faceCount = nf;
    m.points = pts.data();
    m.faces = faces.data();
    List parts;
    ASSERT_EQ(SplitMeshIntoParts(&m, &parts), (int32_t)expected.size()) << np;
    for (int32_t k = 0; k < parts.count; k++) {
      MeshArrays *p = (MeshArrays *)ListItem(&parts, k);
      ASSERT_EQ(p->faceCount, (int32_t)expected[k].size()) << np << " part " << k;
      for (int32_t f = 0; f < p->faceCount; f++)
        for (int c = 0; c < 4; c++)
          ASSERT_EQ(p->points[3 * p->faces[4 * f + c]], pts[3 * faces[4 * expected[k][f] + c]]);
      FreeMeshArrays(p);
    }
    ListFree(&parts);
    remove(raw.c_str());
    remove(ref.c_str());
  }
}

}  // namespace
