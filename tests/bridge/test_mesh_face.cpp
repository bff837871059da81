// Trimmed kernel faces through the in-house mesher: the mesh lies on the
// surface, covers exactly the trimmed region (outer loop less its holes),
// follows flipnorm, and refuses what it cannot mesh.
#include <math.h>
#include <stdlib.h>

#include <utility>
#include <vector>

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
