// Trimmed kernel faces through the in-house mesher: the mesh lies on the
// surface, covers exactly the trimmed region (outer loop less its holes),
// follows flipnorm, and refuses what it cannot mesh.
#include <math.h>
#include <stdlib.h>

#include <set>
#include <utility>
#include <vector>

#include "AF_AG_internal.h"
#include "af_test_util.h"
#include "bridge_test_util.h"
#include "mesh_test_util.h"
#include "topo_fixtures.h"

namespace {

using namespace meshtest;

typedef std::vector<std::pair<double, double>> Loop2;

AF_MESH_OPTIONS FaceOptions() {
  AF_MESH_OPTIONS o;
  memset(&o, 0, sizeof o);
  o.angle_unit = AF_ANGLE_DEGREES;
  o.angle = 10;
  o.rel_height = 0.01;
  return o;
}

/* The tilted plane S(u, v) = (u, v, u) on [0, 1]^2. */
const Pt3 kP00 = {0, 0, 0}, kP10 = {1, 0, 1}, kP01 = {0, 1, 0};

/* A loop of straight edges through the (u, v) corners (closed: the last
 * corner repeats the first), each with its 3-D line on the tilted plane. */
AG_BOUNDARY *PlaneLoop(const Loop2 &uv, int btype) {
  AG_TEDGE *first = nullptr;
  for (size_t k = 0; k + 1 < uv.size(); k++) {
    const auto &a = uv[k], &b = uv[k + 1];
    AG_CURVE *edge = LineCurve({a.first, a.second, a.first}, {b.first, b.second, b.first}, 0, 1);
    AG_CURVE *pedge = LineCurve({a.first, a.second}, {b.first, b.second}, 0, 1);
    AG_TEDGE *te = ag_bld_te(first, nullptr, nullptr, edge, 0, 0, -1, 1, pedge, 0, nullptr);
    if (!first) first = te;
  }
  AG_BOUNDARY *bnd = ag_bld_bnd(nullptr, nullptr, nullptr, btype, first);
  ag_box_update(bnd);
  return bnd;
}

const Loop2 kOuter = {{0.1, 0.1}, {0.9, 0.1}, {0.1, 0.9}, {0.1, 0.1}};
const Loop2 kHole = {{0.35, 0.2}, {0.25, 0.3}, {0.35, 0.4}, {0.45, 0.3}, {0.35, 0.2}};

/* A triangle face on the tilted plane with a diamond hole. */
AG_FACE *HoledFace() {
  AG_BOUNDARY *outer = PlaneLoop(kOuter, 0);
  AG_BOUNDARY *hole = PlaneLoop(kHole, 1);
  outer->next = outer->prev = hole;
  hole->next = hole->prev = outer;
  AG_FACE *face = ag_bld_face(nullptr, nullptr, nullptr, PlanePatch(kP00, kP10, kP01), 0, 0, outer);
  return face;
}

struct MeshPtr {
  AF_MESH *m = nullptr;
  ~MeshPtr() { AF_DestroyMesh(&m); }
};

/* The sum of the 3-D triangle areas, their normals' z sign summed as
 * well (area weighted). */
void MeshArea(const AF_MESH *m, double *area, double *signed_nz) {
  *area = *signed_nz = 0;
  for (const auto &t : Triangles(m)) {
    const double *a = Pt(m, t[0]), *b = Pt(m, t[1]), *c = Pt(m, t[2]);
    const double e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    double n[3];
    Cross(e1, e2, n);
    *area += 0.5 * sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    *signed_nz += 0.5 * n[2];
  }
}

TEST(MeshFace, HoledFaceCoversExactlyItsTrimmedRegion) {
  FacePtr face(HoledFace());
  ASSERT_TRUE(face);
  ASSERT_EQ(ag_ob_count(face.get()), 2);
  const AF_MESH_OPTIONS o = FaceOptions();
  int count = 0;
  AF_MESH **meshes = nullptr;
  ASSERT_EQ(AF_MeshAG_Object(face.get(), &o, &count, &meshes), 0);
  ASSERT_EQ(count, 1);
  MeshPtr mesh;
  mesh.m = meshes[0];
  free(meshes);
  const AF_MESH *m = mesh.m;
  const auto tris = Triangles(m);
  ASSERT_GT(tris.size(), 10u);
  for (const auto &t : tris) {
    double c[3] = {0, 0, 0};
    for (int k = 0; k < 3; k++) {
      const double *P = Pt(m, t[k]);
      // On the surface z = x, and inside the outer triangle.
      EXPECT_NEAR(P[2], P[0], 1e-12);
      EXPECT_GE(P[0], 0.1 - 1e-12);
      EXPECT_GE(P[1], 0.1 - 1e-12);
      EXPECT_LE(P[0] + P[1], 1.0 + 1e-12);
      for (int i = 0; i < 3; i++) c[i] += P[i] / 3;
    }
    // No triangle lies in the hole, none outside the outer loop.
    EXPECT_FALSE(InsidePolygon(kHole, c[0], c[1])) << c[0] << " " << c[1];
    EXPECT_TRUE(InsidePolygon(kOuter, c[0], c[1])) << c[0] << " " << c[1];
  }
  // The area is that of the region (the plane's area factor is sqrt 2),
  // and every triangle faces the surface normal (-1, 0, 1) / sqrt 2.
  double area, nz;
  MeshArea(m, &area, &nz);
  const double region = fabs(PolygonArea(kOuter)) - fabs(PolygonArea(kHole));
  EXPECT_NEAR(area, region * M_SQRT2, 1e-12);
  EXPECT_NEAR(nz, region, 1e-12);
}

TEST(MeshFace, FlipnormReversesEveryTriangle) {
  const AF_MESH_OPTIONS o = FaceOptions();
  double nz[2] = {0, 0}, area[2] = {0, 0};
  for (int flip = 0; flip < 2; flip++) {
    FacePtr face(QuadFace({0, 0, 0}, {2, 0, 0}, {0, 1, 0}, flip));
    MeshPtr mesh;
    ASSERT_EQ(AF_MeshAG_FACE(face.get(), &o, &mesh.m), 0);
    MeshArea(mesh.m, &area[flip], &nz[flip]);
    for (const auto &t : Triangles(mesh.m)) {
      const double *a = Pt(mesh.m, t[0]), *b = Pt(mesh.m, t[1]), *c = Pt(mesh.m, t[2]);
      const double cz = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
      EXPECT_TRUE(flip ? cz < 0 : cz > 0);
    }
  }
  EXPECT_NEAR(area[0], 2, 1e-12);
  EXPECT_NEAR(nz[0], 2, 1e-12);
  EXPECT_NEAR(nz[1], -2, 1e-12);
}

TEST(MeshFace, SeamFaceMatchesTheWholeSurfaceMesh) {
  // The seam face's loop covers the tube's whole domain: its mesh is the
  // surface's, edge for edge of the seam, and closes around it.
  FacePtr face(SeamFace());
  const AF_MESH_OPTIONS o = FaceOptions();
  MeshPtr fm, sm;
  ASSERT_EQ(AF_MeshAG_FACE(face.get(), &o, &fm.m), 0);
  ASSERT_EQ(AF_MeshAG_SURFACE(face->srf, nullptr, nullptr, &o, nullptr, &sm.m), 0);
  double fa, fz, sa, sz;
  MeshArea(fm.m, &fa, &fz);
  MeshArea(sm.m, &sa, &sz);
  EXPECT_GT(fa, 1.0);
  EXPECT_NEAR(fa, sa, 2e-3 * sa);
  double zlo = 1e300, zhi = -1e300;
  for (const auto &t : Triangles(fm.m))
    for (int k = 0; k < 3; k++) {
      zlo = fmin(zlo, Pt(fm.m, t[k])[2]);
      zhi = fmax(zhi, Pt(fm.m, t[k])[2]);
    }
  EXPECT_NEAR(zlo, 0, 1e-14);
  EXPECT_NEAR(zhi, 1, 1e-14);
}

TEST(MeshFace, RefusedInput) {
  FacePtr face(HoledFace());
  const AF_MESH_OPTIONS o = FaceOptions();
  MessageCapture capture;
  AF_MESH *mesh = reinterpret_cast<AF_MESH *>(&capture);
  EXPECT_EQ(AF_MeshAG_FACE(face.get(), &o, nullptr), AF_ILLEGAL_INPUT);
  EXPECT_EQ(capture.Last(), "ILLEGAL INPUT: (!(!ppMesh)) failed");
  EXPECT_EQ(AF_MeshAG_FACE(nullptr, &o, &mesh), AF_ILLEGAL_INPUT);
  EXPECT_EQ(mesh, nullptr);
  EXPECT_EQ(capture.Last(), "ILLEGAL INPUT: (!(!face || !options)) failed");
  EXPECT_EQ(AF_MeshAG_FACE(face.get(), nullptr, &mesh), AF_ILLEGAL_INPUT);
  // A surface whose net cannot be copied: -1, nothing delivered.
  double *Pw = face->srf->noden->Pw;
  face->srf->noden->Pw = nullptr;
  EXPECT_EQ(AF_MeshAG_FACE(face.get(), &o, &mesh), -1);
  EXPECT_EQ(mesh, nullptr);
  face->srf->noden->Pw = Pw;
}

TEST(MeshFace, FailedAllocationsLeaveNothing) {
  FacePtr face(HoledFace());
  const AF_MESH_OPTIONS o = FaceOptions();
  WalkFailedAllocations("holed face", [&] {
    AF_MESH *mesh = nullptr;
    const int r = AF_MeshAG_FACE(face.get(), &o, &mesh);
    if (r == 0 && !mesh) return -1;
    AF_DestroyMesh(&mesh);
    // The surface conversion's copies answer a failed allocation like a
    // net they cannot copy: -1, with nothing left behind.
    return r == -1 ? AF_OUT_OF_MEMORY : r;
  });
}

}  // namespace

namespace {

/* The shell's meshes, destroyed with the array. */
struct Meshes {
  int count = 0;
  AF_MESH **m = nullptr;
  ~Meshes() {
    for (int i = 0; i < count; i++) AF_DestroyMesh(&m[i]);
    free(m);
  }
};

/* Directed edge uses of all meshes after welding points that coincide
 * (to 1e-9), degenerate triangles left out; and the total area. */
std::map<std::pair<long, long>, int> WeldedEdges(const Meshes &ms, double *area) {
  std::map<std::array<long, 3>, long> ids;
  std::map<std::pair<long, long>, int> use;
  *area = 0;
  for (int i = 0; i < ms.count; i++) {
    const AF_MESH *m = ms.m[i];
    double a, nz;
    MeshArea(m, &a, &nz);
    *area += a;
    for (const auto &t : Triangles(m)) {
      long id[3];
      for (int k = 0; k < 3; k++) {
        const double *P = Pt(m, t[k]);
        const std::array<long, 3> key = {lround(P[0] * 1e9), lround(P[1] * 1e9),
                                         lround(P[2] * 1e9)};
        id[k] = ids.emplace(key, static_cast<long>(ids.size())).first->second;
      }
      if (id[0] == id[1] || id[1] == id[2] || id[2] == id[0]) continue;
      for (int k = 0; k < 3; k++) use[{id[k], id[(k + 1) % 3]}]++;
    }
  }
  return use;
}

TEST(MeshShell, CubeIsWatertightAfterWelding) {
  ShellPtr sh(CubeShell());
  for (int min_cells : {0, 600}) {
    AF_MESH_OPTIONS o = FaceOptions();
    o.min_cells = min_cells;
    Meshes ms;
    ASSERT_EQ(AF_MeshAG_Object(sh.get(), &o, &ms.count, &ms.m), 0);
    ASSERT_EQ(ms.count, 6);
    double area;
    const auto use = WeldedEdges(ms, &area);
    // Every directed edge once and its reverse once: closed and
    // consistently oriented (outward, as the faces are).
    for (const auto &e : use) {
      EXPECT_EQ(e.second, 1);
      auto back = use.find({e.first.second, e.first.first});
      EXPECT_TRUE(back != use.end() && back->second == 1);
    }
    EXPECT_NEAR(area, 6, 1e-12);
    size_t triangles = 0;
    for (int i = 0; i < ms.count; i++) {
      triangles += Triangles(ms.m[i]).size();
      for (int v = 1; v < ms.m[i]->pt_count; v++) {
        const double *P = ms.m[i]->pt + 3 * v;
        const double d = fmin(fmin(fmin(fabs(P[0]), fabs(P[0] - 1)), fmin(fabs(P[1]), fabs(P[1] - 1))),
                              fmin(fabs(P[2]), fabs(P[2] - 1)));
        EXPECT_LT(d, 1e-15);
      }
    }
    // 600 cells asked for the shell: at least two triangles each.
    if (min_cells) {
      EXPECT_GE(triangles, 1200u);
    }
  }
}

/* Triangles of each mesh of the shell meshed with the options. */
std::vector<size_t> ShellTriangles(AG_SHELL *sh, const AF_MESH_OPTIONS &o) {
  Meshes ms;
  std::vector<size_t> n;
  if (AF_MeshAG_SHELL(sh, &o, &ms.count, &ms.m) != 0) return n;
  for (int i = 0; i < ms.count; i++) n.push_back(Triangles(ms.m[i]).size());
  return n;
}

TEST(MeshShell, SameSizeRegridsOnlyTheCoarseFaces) {
  // A 4 x 1 and a 1 x 1 plane: the long face's u grid is spaced wider
  // than twice the small face's and gets finer; the small face keeps its.
  AG_FACE *head = nullptr;
  ag_sh_append_face(QuadFace({0, 0, 0}, {4, 0, 0}, {0, 1, 0}), &head);
  ag_sh_append_face(QuadFace({0, 0, 1}, {1, 0, 1}, {0, 1, 1}), &head);
  ShellPtr pair(ag_bld_sh(nullptr, nullptr, nullptr, 0, head));
  ShellPtr cube(CubeShell());
  AF_MESH_OPTIONS o = FaceOptions();
  const std::vector<size_t> plain = ShellTriangles(pair.get(), o);
  const std::vector<size_t> cube_plain = ShellTriangles(cube.get(), o);
  o.one_size = 1;
  const std::vector<size_t> same = ShellTriangles(pair.get(), o);
  ASSERT_EQ(plain.size(), 2u);
  ASSERT_EQ(same.size(), 2u);
  EXPECT_GT(same[0], plain[0]);
  EXPECT_EQ(same[1], plain[1]);
  // Equal faces keep their grids.
  EXPECT_EQ(ShellTriangles(cube.get(), o), cube_plain);
}

TEST(MeshShell, CellTargetsKeepTheCellsShape) {
  // Grids brought to a target: capping coarsens the finer direction (the
  // mirror of refining the coarser), so the cells end no more stretched
  // than they started; a target needing more cells fills the coarser one.
  const auto stretch = [](long cu, long cv, double lu, double lv) {
    const double su = lu / cu, sv = lv / cv;
    return su > sv ? su / sv : sv / su;
  };
  const struct {
    const char *name;
    long cu, cv;
    double lu, lv;
    long target;
  } cases[] = {{"40 x 10 capped to 100", 40, 10, 1.0, 1.0, 100},
               {"10 x 40 capped to 100", 10, 40, 1.0, 1.0, 100},
               {"40 x 10 over a long strip capped to 50", 40, 10, 8.0, 1.0, 50},
               {"capped to one cell", 7, 3, 1.0, 1.0, 1},
               {"4 x 2 refined to 60", 4, 2, 1.0, 1.0, 60}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    long cu = c.cu, cv = c.cv;
    AF_AG_CellCountsToTarget(&cu, &cv, c.lu, c.lv, c.target);
    EXPECT_GE(cu, 1);
    EXPECT_GE(cv, 1);
    if (c.target < c.cu * c.cv) {
      EXPECT_LE(cu * cv, c.target);
    } else {
      EXPECT_GE(cu * cv, c.target);
    }
    EXPECT_LE(stretch(cu, cv, c.lu, c.lv), stretch(c.cu, c.cv, c.lu, c.lv) + 1e-12);
  }
  long cu = 40, cv = 10;
  AF_AG_CellCountsToTarget(&cu, &cv, 1.0, 1.0, 100);
  EXPECT_EQ(10, cu);
  EXPECT_EQ(10, cv);
}

TEST(MeshShell, OneFaceShellIsTheFaceMesh) {
  AG_FACE *head = nullptr;
  ag_sh_append_face(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), &head);
  ShellPtr sh(ag_bld_sh(nullptr, nullptr, nullptr, 0, head));
  const AF_MESH_OPTIONS o = FaceOptions();
  Meshes ms;
  MeshPtr face;
  ASSERT_EQ(AF_MeshAG_SHELL(sh.get(), &o, &ms.count, &ms.m), 0);
  ASSERT_EQ(AF_MeshAG_FACE(sh->f, &o, &face.m), 0);
  ASSERT_EQ(ms.count, 1);
  EXPECT_EQ(ms.m[0]->face_count, face.m->face_count);
  EXPECT_EQ(ms.m[0]->pt_count, face.m->pt_count);
}

TEST(MeshShell, RefusedShells) {
  const AF_MESH_OPTIONS o = FaceOptions();
  MessageCapture capture;
  Meshes ms;
  EXPECT_EQ(AF_MeshAG_SHELL(nullptr, &o, &ms.count, &ms.m), AF_ILLEGAL_INPUT);
  EXPECT_EQ(capture.Last(), "ILLEGAL INPUT: (!(!sh || !options)) failed");
  EXPECT_EQ(AF_MeshAG_SHELL(nullptr, &o, nullptr, &ms.m), AF_ILLEGAL_INPUT);
  EXPECT_EQ(capture.Last(), "ILLEGAL INPUT: (!(!pppMesh || !mesh_count)) failed");
  // Without faces: -1.
  ShellPtr empty(ag_bld_sh(nullptr, nullptr, nullptr, 0, nullptr));
  EXPECT_EQ(AF_MeshAG_SHELL(empty.get(), &o, &ms.count, &ms.m), -1);
  // Two faces none of whose edges has a 3-D curve: -2, no meshes.
  AG_FACE *head = nullptr;
  for (double z : {0.0, 1.0}) {
    AG_FACE *f = QuadFace({0, 0, z}, {1, 0, z}, {0, 1, z});
    for (AG_TEDGE *te : FaceEdges(f)) {
      ag_ob_delete_as(&te->edge);
      te->edge = nullptr;
    }
    ag_sh_append_face(f, &head);
  }
  ShellPtr bare(ag_bld_sh(nullptr, nullptr, nullptr, 0, head));
  EXPECT_EQ(AF_MeshAG_SHELL(bare.get(), &o, &ms.count, &ms.m), -2);
  EXPECT_EQ(ms.count, 0);
  EXPECT_EQ(ms.m, nullptr);
}

double Dist(const double *a, const double *b) {
  return sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

/* Twins every pair of trimmed edges of the shell running between the
 * same two corners in opposite directions. */
void PairEdgesByEnds(AG_SHELL *sh) {
  std::map<std::vector<long>, AG_TEDGE *> seen;
  for (AG_TEDGE *te : ShellEdges(sh)) {
    double a[3], b[3];
    ag_ob_start_pt(te->edge, a);
    ag_ob_end_pt(te->edge, b);
    std::vector<long> key, rev;
    for (double x : a) key.push_back(lround(x * 1e6));
    for (double x : b) key.push_back(lround(x * 1e6));
    rev.assign(key.begin() + 3, key.end());
    rev.insert(rev.end(), key.begin(), key.begin() + 3);
    auto it = seen.find(rev);
    if (it != seen.end()) MakeTwin(it->second, te);
    else seen[key] = te;
  }
}

/* What the links between a shell's meshes must satisfy, whatever the
 * shape: each linked edge's neighbour links back and joins the same two
 * points; equal shared-point ids are one point; a point met in two meshes
 * has one id in both.  Returns the crease marks of the linked edges. */
struct LinkSummary {
  int linked = 0, creased = 0;
  std::set<int> corner_ids;
};
LinkSummary CheckLinks(const Meshes &ms) {
  LinkSummary sum;
  std::map<int, std::array<double, 3>> id_point;
  std::map<std::array<long, 3>, std::set<std::pair<int, int>>> point_uses;
  for (int i = 0; i < ms.count; i++) {
    const AF_MESH *m = ms.m[i];
    EXPECT_EQ(m->id, i + 1);
    for (int e = 1; e < m->edge_count; e++) {
      const AF_MESH_EDGE &me = m->edge[e];
      if (!me.nbr_face) continue;
      sum.linked++;
      if (me.flags & AF_MESH_EDGE_CREASE) sum.creased++;
      EXPECT_NE(me.nbr_face, m->id);
      if (me.nbr_face < 1 || me.nbr_face > ms.count) {
        ADD_FAILURE() << "neighbour mesh " << me.nbr_face;
        continue;
      }
      const AF_MESH *n = ms.m[me.nbr_face - 1];
      if (me.nbr_edge < 1 || me.nbr_edge >= n->edge_count) {
        ADD_FAILURE() << "neighbour edge " << me.nbr_edge;
        continue;
      }
      const AF_MESH_EDGE &ne = n->edge[me.nbr_edge];
      EXPECT_EQ(ne.nbr_face, m->id);
      EXPECT_EQ(ne.nbr_edge, e);
      EXPECT_EQ(ne.flags & AF_MESH_EDGE_CREASE, me.flags & AF_MESH_EDGE_CREASE);
      const double *a0 = Pt(m, me.start), *a1 = Pt(m, me.end);
      const double *b0 = Pt(n, ne.start), *b1 = Pt(n, ne.end);
      const double same = fmax(Dist(a0, b0), Dist(a1, b1)), crossed = fmax(Dist(a0, b1), Dist(a1, b0));
      EXPECT_LT(fmin(same, crossed), 1e-12);
    }
    for (int v = 1; v < m->vtx_count; v++) {
      const int id = m->vtx[v].shared_id;
      const double *P = Pt(m, v);
      if (!id) continue;
      auto it = id_point.emplace(id, std::array<double, 3>{P[0], P[1], P[2]}).first;
      EXPECT_LT(Dist(it->second.data(), P), 1e-12) << "id " << id;
      point_uses[{lround(P[0] * 1e9), lround(P[1] * 1e9), lround(P[2] * 1e9)}].insert({i, id});
    }
  }
  for (const auto &use : point_uses) {
    std::set<int> ids;
    for (const auto &u : use.second) ids.insert(u.second);
    EXPECT_EQ(ids.size(), 1u);
  }
  // Corners of the unit cube (or of any shape with integer corners).
  for (const auto &ip : id_point) {
    const auto &P = ip.second;
    if (P[0] == lround(P[0]) && P[1] == lround(P[1]) && P[2] == lround(P[2])) sum.corner_ids.insert(ip.first);
  }
  return sum;
}

TEST(MeshShell, SharedEdgesAreLinkedAcrossTheMeshes) {
  // The cube: every edge is shared, half of them run against their
  // curve, and every one is a right-angled crease.
  ShellPtr cube(CubeShell());
  AF_MESH_OPTIONS o = FaceOptions();
  {
    Meshes ms;
    ASSERT_EQ(AF_MeshAG_SHELL(cube.get(), &o, &ms.count, &ms.m), 0);
    ASSERT_EQ(ms.count, 6);
    const LinkSummary sum = CheckLinks(ms);
    EXPECT_GE(sum.linked, 24);
    EXPECT_EQ(sum.creased, sum.linked);
    EXPECT_EQ(sum.corner_ids.size(), 8u);
    // Every vertex on a face's border lies on a shared edge.
    for (int i = 0; i < ms.count; i++)
      for (int v = 1; v < ms.m[i]->vtx_count; v++) {
        const double *P = Pt(ms.m[i], v);
        int on = 0;
        for (int d = 0; d < 3; d++) on += P[d] == 0 || P[d] == 1;
        if (on >= 2) {
          EXPECT_NE(ms.m[i]->vtx[v].shared_id, 0) << P[0] << " " << P[1] << " " << P[2];
        }
      }
  }
  // Two quads side by side in one plane: their shared edge is smooth.
  AG_FACE *head = nullptr;
  ag_sh_append_face(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), &head);
  ag_sh_append_face(QuadFace({1, 0, 0}, {2, 0, 0}, {1, 1, 0}), &head);
  ShellPtr flat(ag_bld_sh(nullptr, nullptr, nullptr, 0, head));
  PairEdgesByEnds(flat.get());
  Meshes ms;
  ASSERT_EQ(AF_MeshAG_SHELL(flat.get(), &o, &ms.count, &ms.m), 0);
  ASSERT_EQ(ms.count, 2);
  const LinkSummary sum = CheckLinks(ms);
  EXPECT_GT(sum.linked, 0);
  EXPECT_EQ(sum.creased, 0);
  // Only the shared edge is cut into the meshes (the others lie on their
  // surfaces' borders), so only its two ends carry corner ids.
  EXPECT_EQ(sum.corner_ids.size(), 2u);
}

TEST(MeshShell, FailedAllocationsLeaveNothing) {
  ShellPtr sh(CubeShell());
  const AF_MESH_OPTIONS o = FaceOptions();
  WalkFailedAllocations("cube shell", [&] {
    Meshes ms;
    const int r = AF_MeshAG_SHELL(sh.get(), &o, &ms.count, &ms.m);
    if (r == 0 && ms.count != 6) return -1;
    if (r != 0 && (ms.count || ms.m)) return -1;
    // As for a face: a conversion that cannot copy its net answers -1.
    return r == -1 ? AF_OUT_OF_MEMORY : r;
  });
}

}  // namespace
