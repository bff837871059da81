// Meshing kernel objects and the mesh commands: the parameter accessors
// against hand-built domains and an independent B-spline basis, the
// mesher's parameter record, the face rules, a unit sphere's mesh against
// the sphere, the "mesh" dialog and Mesh command typed into zt_main, and
// ExplodeMesh, BreakAngle, ApplyMesh and MeshToNurb on small meshes with
// known answers.
#include <math.h>
#include <pthread.h>
#include <stdint.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "af_ag/af_ag.h"
#include "af_malloc_fail.h"
#include "command_fixture.h"
#include "commands/mesh_commands.h"
#include "display/kernel_mesh.h"
#include "display/model_file.h"
#include "display/objects.h"
#include "display/surface_access.h"
#include "kobject_fixtures.h"
#include "shell/app.h"
#include "shell/mainwnd.h"

using namespace command_fixture;

namespace {

// The application started as zt_main starts it (the kernel with it).
class KernelMeshTest : public CommandTest {};

// ---- Builders ----

// A bilinear surface over [u0, u1] x [v0, v1] through the four corners
// (x = u, y = v, z = 0 at the corners given by the domain).
AG_SURFACE *FlatSurface(double u0, double u1, double v0, double v1) {
  AF_NURB_SRF s = {3, 0, {2, 2}, {2, 2}, {nullptr, nullptr}, nullptr, 0};
  AllocNurbsSurface(&s);
  s.knot[0][0] = u0, s.knot[0][1] = u1;
  s.knot[1][0] = v0, s.knot[1][1] = v1;
  const double p[4][3] = {{u0, v0, 0}, {u0, v1, 0}, {u1, v0, 0}, {u1, v1, 0}};
  memcpy(s.cv, p, sizeof p);
  AG_SURFACE *srf = NurbsToAgSurface(&s);
  FreeNurbsSurface(&s);
  return srf;
}

// A bicubic of nu x nv control points on clamped uniform knots.
AG_SURFACE *Bicubic(int nu, int nv) {
  AF_NURB_SRF s = {3, 0, {4, 4}, {nu, nv}, {nullptr, nullptr}, nullptr, 0};
  AllocNurbsSurface(&s);
  for (int i = 0; i < nu; i++)
    for (int j = 0; j < nv; j++) {
      double *p = s.cv + 3 * (i * nv + j);
      p[0] = i, p[1] = j, p[2] = 0.1 * i * j;
    }
  MakeClampedUniformKnots(s.knot[0], 4, nu);
  MakeClampedUniformKnots(s.knot[1], 4, nv);
  AG_SURFACE *srf = NurbsToAgSurface(&s);
  FreeNurbsSurface(&s);
  return srf;
}

AG_SURFACE *UnitSphere() {
  AF_SPHERE sp;
  memset(&sp, 0, sizeof sp);
  sp.radius = 1.0;
  sp.start_longitude = 0.0;
  sp.end_longitude = 2 * M_PI;
  sp.start_latitude = -M_PI / 2;
  sp.end_latitude = M_PI / 2;
  AG_SURFACE *srf = nullptr;
  if (AF_ConvertSphereToAG_SURFACE(&sp, &srf) != 0) return nullptr;
  return srf;
}

// A mesh record of copies of the points and faces (quads or triangles
// given with four indices).
MeshArrays Arrays(const std::vector<double> &pts, const std::vector<int32_t> &faces) {
  MeshArrays m;
  memset(&m, 0, sizeof m);
  m.pointCount = (int32_t)(pts.size() / 3);
  m.faceCount = (int32_t)(faces.size() / 4);
  m.points = (double *)malloc(pts.size() * sizeof(double));
  m.faces = (int32_t *)malloc(faces.size() * sizeof(int32_t));
  memcpy(m.points, pts.data(), pts.size() * sizeof(double));
  memcpy(m.faces, faces.data(), faces.size() * sizeof(int32_t));
  return m;
}

// The unit cube from (x0, 0, 0) as 8 points and 6 outward quads.
void AddCube(std::vector<double> *pts, std::vector<int32_t> *faces, double x0) {
  const int32_t b = (int32_t)(pts->size() / 3);
  for (int k = 0; k < 8; k++) {
    pts->push_back(x0 + (k & 1));
    pts->push_back((k >> 1) & 1);
    pts->push_back((k >> 2) & 1);
  }
  const int32_t q[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                           {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto &f : q)
    for (int c = 0; c < 4; c++) faces->push_back(b + f[c]);
}

// ---- Parameter access ----

TEST_F(KernelMeshTest, AccessKernelDomainsCornersAndNodes) {
  AG_SURFACE *srf = FlatSurface(0, 2, 5, 6);
  ASSERT_NE(srf, nullptr);
  EXPECT_EQ(CurveDomainStart(srf), 0.0);
  EXPECT_EQ(CurveDomainEnd(srf), 5.0);
  EXPECT_EQ(AgSurfaceUMax(srf), 2.0);
  EXPECT_EQ(AgSurfaceVMax(srf), 6.0);
  EXPECT_EQ(AgSurfaceUWidth(srf), 2.0);
  EXPECT_EQ(AgSurfaceVWidth(srf), 1.0);
  // Sides run counter-clockwise from the v-min side.
  double u0, u1, v0, v1;
  SurfaceSideEndpoints(srf, 2, &u0, &u1, &v0, &v1);
  EXPECT_EQ(u0, 2.0);
  EXPECT_EQ(u1, 0.0);
  EXPECT_EQ(v0, 6.0);
  EXPECT_EQ(v1, 6.0);
  SurfaceSideEndpoints(srf, 7, &u0, &u1, &v0, &v1);
  EXPECT_EQ(u0, 0.0);
  EXPECT_EQ(v0, 6.0);
  EXPECT_EQ(v1, 5.0);
  double p[3], q[3];
  EXPECT_EQ(SurfaceSideCorners(srf, 1, p, q), 0);
  EXPECT_NEAR(p[0], 2, 1e-12);
  EXPECT_NEAR(p[1], 5, 1e-12);
  EXPECT_NEAR(q[0], 2, 1e-12);
  EXPECT_NEAR(q[1], 6, 1e-12);
  EXPECT_EQ(SurfaceNodeAt(srf, SurfaceCVCountU(srf), 0), nullptr);
  EXPECT_EQ(SurfaceNodeAt(srf, -1, 0), nullptr);
  EXPECT_EQ(SurfaceNodeAt(srf, 0, SurfaceCVCountV(srf)), nullptr);
  EXPECT_NE(SurfaceNodeAt(srf, 1, 1), nullptr);
  AG_OB *o = srf;
  ag_ob_delete(&o);

  AG_SURFACE *b = Bicubic(4, 5);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SurfaceCVCountU(b), 4);
  EXPECT_EQ(SurfaceCVCountV(b), 5);
  double *pts = SurfaceCVPointArray(b);
  ASSERT_NE(pts, nullptr);
  // Point (1, 2) at index 9: x 1, y 2.
  EXPECT_EQ(pts[3 * 9], 1.0);
  EXPECT_EQ(pts[3 * 9 + 1], 2.0);
  EXPECT_NEAR(pts[3 * 19 + 2], 0.1 * 3 * 4, 1e-15);
  free(pts);
  o = b;
  ag_ob_delete(&o);
}

// The basis functions by the Cox-de Boor recursion, written apart from the
// library's triangle.
double CoxDeBoor(const std::vector<double> &t, int i, int k, double x) {
  if (k == 1) return t[i] <= x && x < t[i + 1] ? 1.0 : 0.0;
  double a = 0, b = 0;
  if (t[i + k - 1] > t[i]) a = (x - t[i]) / (t[i + k - 1] - t[i]) * CoxDeBoor(t, i, k - 1, x);
  if (t[i + k] > t[i + 1]) b = (t[i + k] - x) / (t[i + k] - t[i + 1]) * CoxDeBoor(t, i + 1, k - 1, x);
  return a + b;
}

TEST_F(KernelMeshTest, AccessControlPointOfTheLargestBasisFunction) {
  // Uniform quadratic (order 3, 5 points): at the interior knot 2 two
  // functions are 1/2 and the lower index wins.
  double uniform[6] = {0, 1, 2, 3, 4, 5};
  double clamped[6] = {0, 0, 1, 2, 3, 3};
  AF_NURB_SRF s = {3, 0, {3, 3}, {5, 5}, {uniform, clamped}, nullptr, 0};
  int32_t i = -1, j = -1;
  SurfaceCVAtParameter(&s, 2.0, 0.0, &i, &j);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(j, 0);
  SurfaceCVAtParameter(&s, 3.0, 3.0, &i, &j);
  EXPECT_EQ(i, 2);
  EXPECT_EQ(j, 4);
  // Random parameters of a clamped cubic against the recursion's largest
  // function (full knot vector with the clamping knots added).
  double knots[9] = {0, 0, 0, 1, 2.5, 3, 4, 4, 4};
  AF_NURB_SRF c = {3, 0, {4, 4}, {7, 7}, {knots, knots}, nullptr, 0};
  std::vector<double> full = {0, 0, 0, 0, 1, 2.5, 3, 4, 4, 4, 4};
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> d(0.0, 3.999);
  for (int n = 0; n < 200; n++) {
    const double u = d(rng), v = d(rng);
    int best = 0;
    double bestValue = -1;
    for (int k = 0; k < 7; k++) {
      const double b = CoxDeBoor(full, k, 4, u);
      if (b > bestValue + 1e-12) best = k, bestValue = b;
    }
    SurfaceCVAtParameter(&c, u, v, &i, &j);
    EXPECT_EQ(i, best) << "u " << u;
  }
}

// Random parameters of a clamped cubic (different knots in u and v)
// against scipy's B-spline basis: the control point is the one of the
// largest basis value in each direction.
TEST_F(KernelMeshTest, AccessControlPointMatchesScipysLargestBasisValue) {
  if (system("/usr/bin/python3 -c 'import scipy.interpolate' 2>/dev/null") != 0)
    GTEST_SKIP() << "scipy is not installed";
  // The record's knots leave out one end knot on each side.
  double ku[9] = {0, 0, 0, 1, 2.5, 3, 4, 4, 4};
  double kv[10] = {0, 0, 0, 0.5, 0.7, 2, 3.5, 5, 5, 5};
  AF_NURB_SRF c = {3, 0, {4, 4}, {7, 8}, {ku, kv}, nullptr, 0};
  std::mt19937 rng(19);
  std::uniform_real_distribution<double> du(0.0, 4.0), dv(0.0, 5.0);
  std::vector<double> uv;
  for (int n = 0; n < 300; n++) uv.insert(uv.end(), {du(rng), dv(rng)});
  const std::string raw = std::string(ZT_TEST_TMP_DIR) + "/cv_params.raw";
  const std::string ref = std::string(ZT_TEST_TMP_DIR) + "/cv_index.raw";
  FILE *fp = fopen(raw.c_str(), "wb");
  ASSERT_TRUE(fp);
  ASSERT_EQ(fwrite(uv.data(), sizeof(double), uv.size(), fp), uv.size());
  fclose(fp);
  const std::string cmd =
      "/usr/bin/python3 -c \"import numpy as n; from scipy.interpolate import BSpline as B; "
      "p=n.fromfile('" + raw + "').reshape(-1,2); "
      "ku=n.array([0,0,0,0,1,2.5,3,4,4,4,4.]); kv=n.array([0,0,0,0,0.5,0.7,2,3.5,5,5,5,5.]); "
      "f=lambda k,x: n.array([[B.basis_element(k[i:i+5],extrapolate=False)(t) for i in range(len(k)-4)] for t in x]); "
      "a=n.nan_to_num(f(ku,p[:,0])); b=n.nan_to_num(f(kv,p[:,1])); "
      "n.stack([a.argmax(1),b.argmax(1)],1).astype(n.int32).tofile('" + ref + "')\"";
  ASSERT_EQ(system(cmd.c_str()), 0);
  std::vector<int32_t> expect(uv.size());
  fp = fopen(ref.c_str(), "rb");
  ASSERT_TRUE(fp);
  ASSERT_EQ(fread(expect.data(), sizeof(int32_t), expect.size(), fp), expect.size());
  fclose(fp);
  for (size_t n = 0; n < uv.size() / 2; n++) {
    int32_t i = -1, j = -1;
    SurfaceCVAtParameter(&c, uv[2 * n], uv[2 * n + 1], &i, &j);
    EXPECT_EQ(i, expect[2 * n]) << "u " << uv[2 * n];
    EXPECT_EQ(j, expect[2 * n + 1]) << "v " << uv[2 * n + 1];
  }
  remove(raw.c_str());
  remove(ref.c_str());
}

// ---- The mesher's record and faces ----

TEST_F(KernelMeshTest, ParameterRecord) {
  AF_MESH_OPTIONS o;
  FillMeshOptions(&o, 20.0, 3.0, 7, 20000, 1, 0);
  EXPECT_EQ(o.min_cells, 3);
  EXPECT_EQ(o.one_size, 1);
  EXPECT_EQ(o.uniform, 0);
  EXPECT_EQ(o.max_triangles, 20000);
  EXPECT_EQ(o.angle_unit, AF_ANGLE_DEGREES);
  EXPECT_NEAR(o.rel_height, 0.5 * tan(5.0 * M_PI / 180.0), 1e-15);
  FillMeshOptions(&o, 0.0, 3.0, 0, 0, 0, 0);
  EXPECT_EQ(o.rel_height, 0.0);
}

// A mesher record of four vertices whose points are given (0 for none).
struct FakeMesh {
  AF_MESH mesh;
  AF_MESH_VERTEX vtx[5];
  explicit FakeMesh(const int points[4]) {
    memset(this, 0, sizeof *this);
    mesh.vtx = vtx;
    mesh.vtx_count = 5;
    for (int k = 0; k < 4; k++) vtx[k + 1].point = points[k];
  }
};

TEST_F(KernelMeshTest, EmitMeshFaceTable) {
  struct Case {
    const char *name;
    int points[4];
    int count, kind;
    int written;           // faces written
    int face[4];           // new vertex numbers (vertex k + 1 -> k)
  } cases[] = {
      {"triangle", {1, 2, 3, 0}, 3, 1, 1, {0, 1, 2, 2}},
      {"triangle a=b", {1, 1, 3, 0}, 3, 1, 0, {}},
      {"quad kind 2", {1, 2, 3, 4}, 4, 2, 1, {0, 1, 2, 3}},
      {"quad a=b kind 2", {1, 1, 3, 4}, 4, 2, 1, {0, 2, 3, 3}},
      {"quad a=b kind 3", {1, 1, 3, 4}, 4, 3, 1, {1, 2, 3, 3}},
      {"quad c=d kind 2", {1, 2, 3, 3}, 4, 2, 1, {0, 1, 2, 2}},
      {"quad c=d kind 3", {1, 2, 3, 3}, 4, 3, 1, {1, 3, 0, 0}},
      {"quad b=c=d kind 3", {1, 2, 2, 2}, 4, 3, 0, {}},
      {"quad b=c kind 3", {1, 2, 2, 4}, 4, 3, 1, {1, 3, 0, 0}},
      {"point 0", {0, 2, 3, 4}, 4, 2, 0, {}},
      {"quad without d", {1, 2, 3, 0}, 3, 2, 0, {}},
      {"kind 0", {1, 2, 3, 4}, 4, 0, 0, {}},
  };
  const int32_t map[5] = {-1, 0, 1, 2, 3};
  for (const Case &c : cases) {
    FakeMesh fm(c.points);
    int32_t faces[4] = {-9, -9, -9, -9};
    MeshArrays out;
    memset(&out, 0, sizeof out);
    out.faces = faces;
    const int32_t corners[4] = {1, 2, 3, 4};
    EXPECT_EQ(EmitMeshFace(&fm.mesh, map, corners, c.count, c.kind, &out), c.written) << c.name;
    EXPECT_EQ(out.faceCount, c.written) << c.name;
    if (c.written) {
      for (int k = 0; k < 4; k++) EXPECT_EQ(faces[k], c.face[k]) << c.name << " corner " << k;
    }
  }
}

TEST_F(KernelMeshTest, ShellOfSixFacesAppendsFaceAfterFace) {
  AG_SHELL *box = kobject_fixtures::BoxShell();
  ASSERT_NE(box, nullptr);
  MeshArrays all;
  ASSERT_EQ(MeshKernelObject(box, &all, 20, 3, 0, 20000, 0, 0), 1);
  // The same meshes one by one.
  AF_MESH_OPTIONS o;
  FillMeshOptions(&o, 20, 3, 0, 20000, 0, 0);
  int count = 0;
  AF_MESH **meshes = nullptr;
  ASSERT_EQ(AF_MeshAG_Object(box, &o, &count, &meshes), 0);
  ASSERT_EQ(count, 6);
  int32_t points = 0, faces = 0;
  for (int k = 0; k < count; k++) {
    MeshArrays one;
    ASSERT_EQ(MeshArraysFromAfMesh(meshes[k], &one), 1);
    for (int32_t f = 0; f < one.faceCount; f++)
      for (int c = 0; c < 4; c++) {
        const int32_t idx = all.faces[4 * (faces + f) + c];
        EXPECT_GE(idx, points) << "mesh " << k;
        EXPECT_LT(idx, points + one.pointCount) << "mesh " << k;
        EXPECT_EQ(idx, one.faces[4 * f + c] + points);
      }
    points += one.pointCount;
    faces += one.faceCount;
    FreeMeshArrays(&one);
    AF_DestroyMesh(&meshes[k]);
  }
  free(meshes);
  EXPECT_EQ(points, all.pointCount);
  EXPECT_EQ(faces, all.faceCount);
  FreeMeshArrays(&all);
  AG_OB *o2 = box;
  ag_ob_delete(&o2);
}

TEST_F(KernelMeshTest, UnitSphereLiesOnTheSphere) {
  AG_SURFACE *srf = UnitSphere();
  ASSERT_NE(srf, nullptr);
  MeshArrays m;
  ASSERT_EQ(MeshKernelObject(srf, &m, 20, 3, 0, 20000, 0, 0), 1);
  ASSERT_GT(m.faceCount, 50);
  const double relHeight = 0.5 * tan(5.0 * M_PI / 180.0);
  for (int32_t i = 0; i < m.pointCount; i++) {
    const double *p = m.points + 3 * i, *n = m.vertexNormals + 3 * i;
    const double r = sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    ASSERT_NEAR(r, 1.0, 1e-12) << i;
    const double nl = sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int k = 0; k < 3; k++) ASSERT_NEAR(n[k] / nl, p[k] / r, 1e-9) << i;
    for (int k = 0; k < 2; k++) {
      EXPECT_GE(m.textureCoords[2 * i + k], 0.0);
      EXPECT_LE(m.textureCoords[2 * i + k], 1.0);
    }
  }
  // No triangle strays from the sphere by more than 1.1 x the relative
  // chord height times its longest edge (lattice of barycentric samples).
  for (int32_t f = 0; f < m.faceCount; f++) {
    const int32_t *q = m.faces + 4 * f;
    std::vector<std::array<int32_t, 3>> tris = {{q[0], q[1], q[2]}};
    if (q[3] != q[2]) tris.push_back({q[0], q[2], q[3]});
    for (const auto &t : tris) {
      const double *P[3] = {m.points + 3 * t[0], m.points + 3 * t[1], m.points + 3 * t[2]};
      double longest = 0;
      for (int e = 0; e < 3; e++) {
        const double *a = P[e], *b = P[(e + 1) % 3];
        longest = std::max(longest, sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                                         (a[2] - b[2]) * (a[2] - b[2])));
      }
      double worst = 0;
      const int n = 6;
      for (int a = 0; a <= n; a++)
        for (int b = 0; a + b <= n; b++) {
          const double wa = (double)a / n, wb = (double)b / n, wc = 1 - wa - wb;
          double s[3];
          for (int k = 0; k < 3; k++) s[k] = wa * P[0][k] + wb * P[1][k] + wc * P[2][k];
          worst = std::max(worst, 1.0 - sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]));
        }
      ASSERT_LE(worst, 1.1 * relHeight * longest) << "face " << f;
    }
  }
  FreeMeshArrays(&m);
  AG_OB *o = srf;
  ag_ob_delete(&o);
}

TEST_F(KernelMeshTest, CurvesAndEmptyObjectsGiveNoMesh) {
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
  AG_CURVE *c = kobject_fixtures::LineCurve(a, b);
  MeshArrays m;
  EXPECT_EQ(MeshKernelObject(c, &m, 20, 3, 0, 20000, 0, 0), 0);
  EXPECT_EQ(m.points, nullptr);
  EXPECT_EQ(m.pointCount, 0);
  AG_OB *o = c;
  ag_ob_delete(&o);
  EXPECT_EQ(MeshKernelObject(nullptr, &m, 20, 3, 0, 20000, 0, 0), 0);
}

// ---- Mesh operations ----

TEST_F(KernelMeshTest, BreakAngleCubeKeepsEveryCornerAndCoplanarTrianglesWeld) {
  std::vector<double> pts;
  std::vector<int32_t> faces;
  AddCube(&pts, &faces, 0);
  MeshBuffer in = {(double(*)[3])pts.data(), (int32_t(*)[4])faces.data(), 8, 6, 8, 6};
  MeshBuffer out;
  ASSERT_EQ(BreakMeshAtAngle(&in, 60.0 * M_PI / 180.0, &out), 1);
  EXPECT_EQ(out.pointCount, 24);
  EXPECT_EQ(out.faceCount, 6);
  EXPECT_EQ(out.pointCapacity, 24);
  FreeMeshBuffer(&out);
  std::vector<double> sq = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  std::vector<int32_t> tri = {0, 1, 2, 2, 0, 2, 3, 3};
  MeshBuffer two = {(double(*)[3])sq.data(), (int32_t(*)[4])tri.data(), 4, 2, 4, 2};
  for (double deg : {0.0, 1.0, 60.0, 179.0}) {
    ASSERT_EQ(BreakMeshAtAngle(&two, deg * M_PI / 180.0, &out), 1);
    EXPECT_EQ(out.pointCount, 4) << deg;
    FreeMeshBuffer(&out);
  }
}

// Edges with more than two faces, and faces whose corners repeat a point:
// the break welds only an edge whose second face names it, reports the
// others with "Error.", and takes faces with a repeated corner as they
// come (the point count is the slots left unwelded).
TEST_F(KernelMeshTest, BreakAngleOnEdgesOfThreeFacesAndRepeatedCorners) {
  // Points 0 and 1 on the x axis; 2 above, 3 and 4 below, 5..8 a square.
  std::vector<double> pts = {0, 0, 0, 1, 0, 0, 0.5, 1, 0, 0.5, -1, 0, 0.5, -1, 0,
                             5, 0, 0, 6, 0, 0, 6, 1, 0, 5, 1, 0};
  const struct {
    const char *name;
    std::vector<int32_t> faces;
    int32_t points;
    bool error;
  } rows[] = {
      // Two faces run up 0 -> 1 (normals +z and -z), one down 1 -> 0 (+z):
      // the down side pairs with both, names the second; the first pair
      // turns by 0 but is not named, the second turns by 180 degrees.
      {"three faces on an edge", {0, 1, 2, 2, 0, 1, 3, 3, 1, 0, 4, 4}, 9, true},
      // The same fan with the first face alone on its side welds 0 -> 1.
      {"two faces on an edge", {0, 1, 2, 2, 1, 0, 4, 4}, 4, false},
      // A square split in two welds; a face repeating a corner beside it
      // keeps its four slots.
      {"repeated corner", {5, 6, 7, 7, 5, 7, 8, 8, 0, 1, 0, 2}, 8, false},
  };
  for (const auto &r : rows) {
    const size_t before = Lines().size();
    MeshBuffer in = {(double(*)[3])pts.data(), (int32_t(*)[4])const_cast<int32_t *>(r.faces.data()), 9,
                     (int32_t)r.faces.size() / 4, 9, (int32_t)r.faces.size() / 4};
    MeshBuffer out;
    ASSERT_EQ(BreakMeshAtAngle(&in, 10.0 * M_PI / 180.0, &out), 1) << r.name;
    EXPECT_EQ(out.pointCount, r.points) << r.name;
    // Every face corner keeps its point.
    for (int32_t f = 0; f < out.faceCount; f++)
      for (int32_t c = 0; c < 4; c++)
        for (int k = 0; k < 3; k++)
          EXPECT_EQ(out.points[out.faces[f][c]][k], pts[3 * (size_t)r.faces[4 * (size_t)f + c] + k]) << r.name;
    const std::vector<std::string> lines = Lines();
    bool error = false;
    for (size_t i = before ? before - 1 : 0; i < lines.size(); i++) error |= lines[i].find("Error.") != std::string::npos;
    EXPECT_EQ(error, r.error) << r.name;
    FreeMeshBuffer(&out);
  }
}

// A face repeating a corner sends the whole mesh down the general path of
// the break; one such face added after random meshes (quads and triangles
// on a bumpy grid, some flipped, some doubled onto an edge of three
// faces, some points lying on their neighbours so that faces lose their
// normals, now and then a coordinate that is not a number) must leave the
// rest of the result exactly as the mesh alone gives it, with the added
// face's four corners numbered last.
TEST_F(KernelMeshTest, BreakAngleGivesTheSameResultOnBothPaths) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> bump(-0.4, 0.4), degrees(0, 120);
  for (int trial = 0; trial < 60; trial++) {
    const int32_t n = 2 + (int32_t)(rng() % 6);
    std::vector<double> pts;
    for (int32_t j = 0; j <= n; j++)
      for (int32_t i = 0; i <= n; i++) pts.insert(pts.end(), {(double)i, (double)j, rng() % 3 ? 0.0 : bump(rng)});
    for (size_t p = 3; p < pts.size(); p += 3) {
      if (rng() % 10 == 0) std::copy(&pts[p - 3], &pts[p], &pts[p]);
      if (rng() % 150 == 0) pts[p + 2] = NAN;
    }
    std::vector<int32_t> faces;
    for (int32_t j = 0; j < n; j++)
      for (int32_t i = 0; i < n; i++) {
        const int32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
        std::vector<std::array<int32_t, 4>> cell;
        switch (rng() % 3) {
          case 0: cell = {{a, b, c, d}}; break;
          case 1: cell = {{a, b, c, c}, {a, c, d, d}}; break;
          default: cell = {{a, b, d, d}, {b, c, d, d}}; break;
        }
        for (auto q : cell) {
          if (rng() % 8 == 0) std::swap(q[0], q[1]);
          faces.insert(faces.end(), q.begin(), q.end());
          if (rng() % 20 == 0) faces.insert(faces.end(), q.begin(), q.end());
        }
      }
    const int32_t np = (int32_t)pts.size() / 3, nf = (int32_t)faces.size() / 4;
    const double angle = degrees(rng) * M_PI / 180.0;
    MeshBuffer in = {(double(*)[3])pts.data(), (int32_t(*)[4])faces.data(), np, nf, np, nf};
    MeshBuffer alone;
    ASSERT_EQ(BreakMeshAtAngle(&in, angle, &alone), 1) << trial;
    std::vector<double> pts2 = pts;
    pts2.insert(pts2.end(), {50, 0, 0, 51, 0, 0, 51, 1, 0});
    std::vector<int32_t> faces2 = faces;
    faces2.insert(faces2.end(), {np, np, np + 1, np + 2});
    MeshBuffer in2 = {(double(*)[3])pts2.data(), (int32_t(*)[4])faces2.data(), np + 3, nf + 1, np + 3, nf + 1};
    MeshBuffer general;
    ASSERT_EQ(BreakMeshAtAngle(&in2, angle, &general), 1) << trial;
    ASSERT_EQ(general.pointCount, alone.pointCount + 4) << trial;
    for (int32_t f = 0; f < nf; f++)
      for (int32_t c = 0; c < 4; c++) ASSERT_EQ(general.faces[f][c], alone.faces[f][c]) << trial << " " << f;
    for (int32_t c = 0; c < 4; c++) EXPECT_EQ(general.faces[nf][c], alone.pointCount + c) << trial;
    for (int32_t p = 0; p < alone.pointCount; p++)
      ASSERT_EQ(memcmp(general.points[p], alone.points[p], sizeof alone.points[p]), 0) << trial;
    FreeMeshBuffer(&alone);
    FreeMeshBuffer(&general);
  }
}

// A pair folded flat onto itself turns by half a turn: at 180 degrees
// (the cosine limit -1) its edge welds, whatever rounding does to the dot
// product of its normals (some rotations bring it below -1), and just
// under 180 degrees it stays open.  Both paths of the break agree.
TEST_F(KernelMeshTest, BreakAngleAtHalfATurnWeldsAFoldedPair) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> turn(0, 2 * M_PI);
  int belowMinusOne = 0;
  for (int trial = 0; trial < 40; trial++) {
    // Rotations about z, then x: the folded square (0, 1, 2) over (0, 2, 3).
    const double a = turn(rng), b = turn(rng);
    auto rotate = [&](double x, double y) {
      const double rx = x * cos(a) - y * sin(a), ry = x * sin(a) + y * cos(a);
      return std::array<double, 3>{rx, ry * cos(b), ry * sin(b)};
    };
    std::vector<double> pts;
    for (auto q : {rotate(0, 0), rotate(1, 0), rotate(0, 1), rotate(1, 1)}) pts.insert(pts.end(), q.begin(), q.end());
    std::vector<int32_t> faces = {0, 1, 2, 2, 0, 2, 3, 3};
    MeshBuffer in = {(double(*)[3])pts.data(), (int32_t(*)[4])faces.data(), 4, 2, 4, 2};
    double n0[3], n1[3];
    ASSERT_TRUE(MeshFaceUnitNormal(in.points, in.faces[0], n0) && MeshFaceUnitNormal(in.points, in.faces[1], n1));
    belowMinusOne += n0[0] * n1[0] + n0[1] * n1[1] + n0[2] * n1[2] < -1.0;
    // The same pair with a face repeating a corner added (the general path).
    std::vector<double> pts2 = pts;
    pts2.insert(pts2.end(), {50, 0, 0, 51, 0, 0, 51, 1, 0});
    std::vector<int32_t> faces2 = faces;
    faces2.insert(faces2.end(), {4, 4, 5, 6});
    MeshBuffer in2 = {(double(*)[3])pts2.data(), (int32_t(*)[4])faces2.data(), 7, 3, 7, 3};
    const struct {
      double degrees;
      int32_t points;
    } cases[] = {{180.0, 4}, {179.9, 6}};
    for (const auto &c : cases) {
      MeshBuffer out, general;
      ASSERT_EQ(BreakMeshAtAngle(&in, c.degrees * M_PI / 180.0, &out), 1);
      ASSERT_EQ(BreakMeshAtAngle(&in2, c.degrees * M_PI / 180.0, &general), 1);
      EXPECT_EQ(out.pointCount, c.points) << trial << " " << c.degrees;
      EXPECT_EQ(general.pointCount, c.points + 4) << trial << " " << c.degrees;
      FreeMeshBuffer(&out);
      FreeMeshBuffer(&general);
    }
  }
  // The fixture holds the case that a plain comparison would lose.
  EXPECT_GT(belowMinusOne, 0);
}

// Every refused allocation gives 0 with the result empty, on both paths
// of the break (the sanitizer's leak check sees the rest).
TEST_F(KernelMeshTest, BreakAngleReleasesEverythingWhenMemoryFails) {
  std::vector<double> pts = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1};
  const std::vector<int32_t> distinct = {0, 1, 2, 2, 0, 2, 3, 3, 0, 3, 4, 4};
  std::vector<int32_t> repeated = distinct;
  repeated.insert(repeated.end(), {1, 1, 2, 4});
  for (std::vector<int32_t> *faces : {const_cast<std::vector<int32_t> *>(&distinct), &repeated}) {
    const int32_t nf = (int32_t)faces->size() / 4;
    MeshBuffer in = {(double(*)[3])pts.data(), (int32_t(*)[4])faces->data(), 5, nf, 5, nf};
    bool done = false;
    for (int nth = 1; nth < 100 && !done; nth++) {
      MeshBuffer out;
      int32_t ok;
      bool fired;
      {
        // The kept work room is made again, so its allocation fails too.
        FreeMeshWorkArena();
        MallocFailure fail(nth);
        ok = BreakMeshAtAngle(&in, 10 * M_PI / 180, &out);
        fired = fail.fired();
      }
      if (fired) {
        EXPECT_EQ(ok, 0) << nf << " " << nth;
        EXPECT_TRUE(!out.points && !out.faces && out.pointCount == 0 && out.faceCount == 0) << nf << " " << nth;
      } else {
        EXPECT_EQ(ok, 1);
        EXPECT_EQ(out.faceCount, nf);
        done = true;
      }
      FreeMeshBuffer(&out);
    }
    EXPECT_TRUE(done) << nf;
  }
}

// A mesh big enough that the break's work arrays are allocated one by one
// (a flat grid of 600 x 500 quads as triangles) with a small bumpy one
// far off after it: the small one's faces and points must come out as
// they do when it is broken alone (in one block), after the grid's.
TEST_F(KernelMeshTest, BreakAngleOfALargeMeshMatchesItsSmallPartAlone) {
  std::vector<double> pts;
  std::vector<int32_t> faces;
  const int32_t nx = 600, ny = 500;
  for (int32_t j = 0; j <= ny; j++)
    for (int32_t i = 0; i <= nx; i++) pts.insert(pts.end(), {(double)i, (double)j, 0.0});
  for (int32_t j = 0; j < ny; j++)
    for (int32_t i = 0; i < nx; i++) {
      const int32_t a = j * (nx + 1) + i, b = a + 1, c = a + nx + 2, d = a + nx + 1;
      faces.insert(faces.end(), {a, b, c, c, a, c, d, d});
    }
  const int32_t bigPoints = (int32_t)pts.size() / 3, bigFaces = (int32_t)faces.size() / 4;
  // The small one: a 4 x 4 grid with a ridge and a spike, away in x.
  std::vector<double> small;
  std::vector<int32_t> smallFaces;
  for (int32_t j = 0; j <= 4; j++)
    for (int32_t i = 0; i <= 4; i++)
      small.insert(small.end(), {5000.0 + i, (double)j, (i == 2 ? 0.8 : 0.0) + (i == 1 && j == 3 ? 1.5 : 0.0)});
  for (int32_t j = 0; j < 4; j++)
    for (int32_t i = 0; i < 4; i++) {
      const int32_t a = j * 5 + i, b = a + 1, c = a + 6, d = a + 5;
      if ((i + j) % 2) smallFaces.insert(smallFaces.end(), {a, b, c, d});
      else smallFaces.insert(smallFaces.end(), {a, b, c, c, a, c, d, d});
    }
  const int32_t sp = (int32_t)small.size() / 3, sf = (int32_t)smallFaces.size() / 4;
  MeshBuffer alone = {(double(*)[3])small.data(), (int32_t(*)[4])smallFaces.data(), sp, sf, sp, sf};
  MeshBuffer aloneOut;
  ASSERT_EQ(BreakMeshAtAngle(&alone, 30 * M_PI / 180, &aloneOut), 1);
  pts.insert(pts.end(), small.begin(), small.end());
  for (int32_t v : smallFaces) faces.push_back(v + bigPoints);
  const int32_t np = (int32_t)pts.size() / 3, nf = (int32_t)faces.size() / 4;
  MeshBuffer in = {(double(*)[3])pts.data(), (int32_t(*)[4])faces.data(), np, nf, np, nf};
  MeshBuffer out;
  ASSERT_EQ(BreakMeshAtAngle(&in, 30 * M_PI / 180, &out), 1);
  const int32_t offset = out.pointCount - aloneOut.pointCount;
  EXPECT_GE(offset, bigPoints);
  EXPECT_GT(aloneOut.pointCount, sp);
  for (int32_t f = 0; f < sf; f++)
    for (int32_t c = 0; c < 4; c++) ASSERT_EQ(out.faces[bigFaces + f][c] - offset, aloneOut.faces[f][c]) << f;
  for (int32_t p = 0; p < aloneOut.pointCount; p++)
    for (int k = 0; k < 3; k++) ASSERT_EQ(out.points[offset + p][k], aloneOut.points[p][k]) << p;
  FreeMeshBuffer(&aloneOut);
  FreeMeshBuffer(&out);
}

// A mesh of some 70 000 faces, large enough that the break renumbers its
// slots while it numbers them, in face order (its slots name slots a short
// way ahead) and shuffled (they name slots anywhere ahead and behind):
// both come out as the general form gives them, bit for bit.
TEST_F(KernelMeshTest, BreakAngleOfALargeMeshInAnyFaceOrderMatchesTheGeneralForm) {
  const int32_t n = 200;
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> bump(-0.5, 0.5);
  std::vector<double> pts;
  for (int32_t j = 0; j <= n; j++)
    for (int32_t i = 0; i <= n; i++) pts.insert(pts.end(), {(double)i, (double)j, rng() % 3 ? 0.0 : bump(rng)});
  std::vector<std::array<int32_t, 4>> cells;
  for (int32_t j = 0; j < n; j++)
    for (int32_t i = 0; i < n; i++) {
      const int32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
      if (rng() % 4) {
        cells.push_back({a, b, c, c});
        cells.push_back({a, c, d, d});
      } else {
        cells.push_back({a, b, c, d});
      }
    }
  const int32_t np = (int32_t)pts.size() / 3, nf = (int32_t)cells.size();
  ASSERT_GT(nf, 65536);
  std::vector<double> pts2 = pts;
  pts2.insert(pts2.end(), {500, 0, 0, 501, 0, 0, 501, 1, 0});
  for (const bool shuffled : {false, true}) {
    if (shuffled) std::shuffle(cells.begin(), cells.end(), rng);
    std::vector<int32_t> faces;
    for (const auto &q : cells) faces.insert(faces.end(), q.begin(), q.end());
    MeshBuffer in = {(double(*)[3])pts.data(), (int32_t(*)[4])faces.data(), np, nf, np, nf};
    MeshBuffer alone;
    ASSERT_EQ(BreakMeshAtAngle(&in, 20 * M_PI / 180, &alone), 1) << shuffled;
    // A face with a repeated corner, far away, sends it to the general form.
    std::vector<int32_t> faces2 = faces;
    faces2.insert(faces2.end(), {np, np, np + 1, np + 2});
    MeshBuffer in2 = {(double(*)[3])pts2.data(), (int32_t(*)[4])faces2.data(), np + 3, nf + 1, np + 3, nf + 1};
    MeshBuffer general;
    ASSERT_EQ(BreakMeshAtAngle(&in2, 20 * M_PI / 180, &general), 1) << shuffled;
    EXPECT_GT(alone.pointCount, np) << shuffled;
    ASSERT_EQ(general.pointCount, alone.pointCount + 4) << shuffled;
    EXPECT_EQ(memcmp(general.faces, alone.faces, sizeof alone.faces[0] * (size_t)nf), 0) << shuffled;
    EXPECT_EQ(memcmp(general.points, alone.points, sizeof alone.points[0] * (size_t)alone.pointCount), 0) << shuffled;
    FreeMeshBuffer(&alone);
    FreeMeshBuffer(&general);
  }
}

// The break keeps its work room between calls, with what the last call
// left in it: a bumpy grid broken after a larger one (room reused), after
// a much larger one (room made anew) and after the room is given back
// comes out the same, bit for bit, every time.
TEST_F(KernelMeshTest, BreakAngleGivesTheSameResultWhateverItsWorkRoomHeld) {
  auto grid = [](int32_t n, uint32_t seed, std::vector<double> *pts, std::vector<int32_t> *faces) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> bump(-0.6, 0.6);
    pts->clear();
    faces->clear();
    for (int32_t j = 0; j <= n; j++)
      for (int32_t i = 0; i <= n; i++) pts->insert(pts->end(), {(double)i, (double)j, rng() % 4 ? 0.0 : bump(rng)});
    for (int32_t j = 0; j < n; j++)
      for (int32_t i = 0; i < n; i++) {
        const int32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
        if (rng() % 3) faces->insert(faces->end(), {a, b, c, c, a, c, d, d});
        else faces->insert(faces->end(), {a, b, c, d});
      }
  };
  auto broken = [](const std::vector<double> &pts, const std::vector<int32_t> &faces, std::vector<double> *outPts,
                   std::vector<int32_t> *outFaces) {
    const int32_t np = (int32_t)pts.size() / 3, nf = (int32_t)faces.size() / 4;
    MeshBuffer in = {(double(*)[3])const_cast<double *>(pts.data()), (int32_t(*)[4])const_cast<int32_t *>(faces.data()),
                     np, nf, np, nf};
    MeshBuffer out;
    ASSERT_EQ(BreakMeshAtAngle(&in, 25 * M_PI / 180, &out), 1);
    outPts->assign(&out.points[0][0], &out.points[0][0] + 3 * (size_t)out.pointCount);
    outFaces->assign(&out.faces[0][0], &out.faces[0][0] + 4 * (size_t)out.faceCount);
    FreeMeshBuffer(&out);
  };
  std::vector<double> big, small, tiny, p0, p1, p2, p3;
  std::vector<int32_t> bigFaces, smallFaces, tinyFaces, f0, f1, f2, f3;
  grid(60, 1, &big, &bigFaces);
  grid(45, 2, &small, &smallFaces);
  grid(8, 3, &tiny, &tinyFaces);
  FreeMeshWorkArena();
  broken(small, smallFaces, &p0, &f0);
  broken(big, bigFaces, &p1, &f1);
  broken(small, smallFaces, &p1, &f1);
  broken(big, bigFaces, &p2, &f2);
  broken(tiny, tinyFaces, &p2, &f2);
  FreeMeshWorkArena();
  broken(tiny, tinyFaces, &p3, &f3);
  EXPECT_GT(p0.size() / 3, small.size() / 3);
  EXPECT_EQ(f1, f0);
  ASSERT_EQ(p1.size(), p0.size());
  EXPECT_EQ(memcmp(p1.data(), p0.data(), p0.size() * sizeof(double)), 0);
  EXPECT_EQ(f2, f3);
  ASSERT_EQ(p2.size(), p3.size());
  EXPECT_EQ(memcmp(p2.data(), p3.data(), p3.size() * sizeof(double)), 0);
}

// A hinged pair of triangles broken at angles within rounding of its own
// turn (the break angle's cosine a few units in the last place either
// side of the dot product of the pair's normals, and a little farther
// out), over hinges turned every way: the break decides as the general
// form does, and well clear of the turn welds exactly when the angle is
// the larger.
TEST_F(KernelMeshTest, BreakAngleAtTheTurnOfAPairDecidesAsTheGeneralForm) {
  std::mt19937 rng(29);
  std::uniform_real_distribution<double> turn(0, 2 * M_PI);
  const double folds[] = {0.5, 10, 30, 60, 89.99, 90, 120, 170};
  for (const double fold : folds)
    for (int spin = 0; spin < 6; spin++) {
      // The hinge along x through the origin, the second triangle turned
      // about it by the fold; then the pair turned about z and about x.
      const double phi = fold * M_PI / 180, a = turn(rng), b = turn(rng);
      double pts[4][3] = {{0, 0, 0}, {1, 0, 0}, {0.3, 1, 0}, {0.6, -cos(phi), -sin(phi)}};
      for (auto &p : pts) {
        const double x = p[0] * cos(a) - p[1] * sin(a), y = p[0] * sin(a) + p[1] * cos(a);
        const double z = p[2];
        p[0] = x, p[1] = y * cos(b) - z * sin(b), p[2] = y * sin(b) + z * cos(b);
      }
      const int32_t faces[2][4] = {{0, 1, 2, 2}, {1, 0, 3, 3}};
      double n0[3], n1[3];
      ASSERT_EQ(MeshFaceUnitNormal(pts, faces[0], n0), 1);
      ASSERT_EQ(MeshFaceUnitNormal(pts, faces[1], n1), 1);
      const double dot = n0[0] * n1[0] + n0[1] * n1[1] + n0[2] * n1[2];
      // The general form: the same pair with a face repeating a corner far off.
      double pts2[7][3];
      memcpy(pts2, pts, sizeof pts);
      const double far[3][3] = {{50, 0, 0}, {51, 0, 0}, {51, 1, 0}};
      memcpy(pts2[4], far, sizeof far);
      const int32_t faces2[3][4] = {{0, 1, 2, 2}, {1, 0, 3, 3}, {4, 4, 5, 6}};
      MeshBuffer in = {pts, (int32_t(*)[4])faces, 4, 2, 4, 2};
      MeshBuffer in2 = {pts2, (int32_t(*)[4])faces2, 7, 3, 7, 3};
      for (int k = -12; k <= 12; k++) {
        // Within a few units of the last place of the dot product, then
        // out to about 1e-5 in the cosine.
        const double c = abs(k) <= 6 ? dot + k * 2.2e-16 : dot + (k < 0 ? -1 : 1) * pow(10.0, -4 - (12 - abs(k)));
        if (c > 1 || c < -1) continue;
        const double angle = acos(c);
        MeshBuffer out, general;
        ASSERT_EQ(BreakMeshAtAngle(&in, angle, &out), 1);
        ASSERT_EQ(BreakMeshAtAngle(&in2, angle, &general), 1);
        EXPECT_EQ(out.pointCount + 4, general.pointCount) << fold << " " << spin << " " << k;
        if (abs(k) >= 10) {
          EXPECT_EQ(out.pointCount, c < dot ? 4 : 6) << fold << " " << spin << " " << k;
        }
        FreeMeshBuffer(&out);
        FreeMeshBuffer(&general);
      }
    }
}

// The break's result face table serves as its slot map and is never
// cleared: slots no join touched keep what the heap held there.  After
// blocks filled with bytes that read as slot 0, as slots far out of range,
// or as -1 (all ones) are freed for the heap to hand out again (under the
// address checker, which fills new blocks itself, fresh memory reads as
// slot 0), a bumpy grid of quads and triangles comes out as the general
// form gives it, bit for bit.
TEST_F(KernelMeshTest, BreakAngleGivesTheSameResultWhateverTheHeapHeld) {
  const int32_t n = 70;
  std::mt19937 rng(23);
  std::uniform_real_distribution<double> bump(-0.5, 0.5);
  std::vector<double> pts;
  for (int32_t j = 0; j <= n; j++)
    for (int32_t i = 0; i <= n; i++) pts.insert(pts.end(), {(double)i, (double)j, rng() % 3 ? 0.0 : bump(rng)});
  std::vector<int32_t> faces;
  for (int32_t j = 0; j < n; j++)
    for (int32_t i = 0; i < n; i++) {
      const int32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
      if (rng() % 4) faces.insert(faces.end(), {a, b, c, c, a, c, d, d});
      else faces.insert(faces.end(), {a, b, c, d});
    }
  const int32_t np = (int32_t)pts.size() / 3, nf = (int32_t)faces.size() / 4;
  std::vector<double> pts2 = pts;
  pts2.insert(pts2.end(), {500, 0, 0, 501, 0, 0, 501, 1, 0});
  std::vector<int32_t> faces2 = faces;
  faces2.insert(faces2.end(), {np, np, np + 1, np + 2});
  MeshBuffer in2 = {(double(*)[3])pts2.data(), (int32_t(*)[4])faces2.data(), np + 3, nf + 1, np + 3, nf + 1};
  MeshBuffer general;
  ASSERT_EQ(BreakMeshAtAngle(&in2, 20 * M_PI / 180, &general), 1);
  MeshBuffer in = {(double(*)[3])pts.data(), (int32_t(*)[4])faces.data(), np, nf, np, nf};
  for (const int fill : {0x00, 0x3C, 0xFF}) {
    // Twice: a first block this large may come from a mapping of its own,
    // after which the next one comes from the heap.
    for (int k = 0; k < 2; k++) {
      const size_t bytes = 8 * sizeof(int32_t[4]) * (size_t)nf;
      void *dirt = malloc(bytes);
      ASSERT_NE(dirt, nullptr);
      memset(dirt, fill, bytes);
      // Kept: the filling must reach memory before the block is freed.
      asm volatile("" : : "r"(dirt) : "memory");
      free(dirt);
    }
    MeshBuffer alone;
    ASSERT_EQ(BreakMeshAtAngle(&in, 20 * M_PI / 180, &alone), 1) << fill;
    ASSERT_EQ(general.pointCount, alone.pointCount + 4) << fill;
    EXPECT_EQ(memcmp(general.faces, alone.faces, sizeof alone.faces[0] * (size_t)nf), 0) << fill;
    EXPECT_EQ(memcmp(general.points, alone.points, sizeof alone.points[0] * (size_t)alone.pointCount), 0) << fill;
    FreeMeshBuffer(&alone);
  }
  FreeMeshBuffer(&general);
}

// The normals of a whole buffer, made four faces at a time (where the
// processor has AVX) and two at a time, against the one-face routine, bit
// for bit: faces in every state (a zero side, a zero cross product, a
// tiny product, ordinary) in each lane, with counts that leave every
// remainder; each pair of neighbours also alone, which takes the two-lane
// form.
TEST_F(KernelMeshTest, EveryFacesNormalMatchesTheOneFaceRoutine) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> coord(-2, 2);
  // Points 0 .. 2: a tiny triangle (its product just above the zero
  // test); 3 .. 5: collinear; the rest random.
  std::vector<double> pts = {0, 0, 0, 2e-5, 0, 0, 0, 2e-5, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2};
  for (int i = 0; i < 60; i++) pts.push_back(coord(rng));
  const int32_t np = (int32_t)pts.size() / 3;
  std::uniform_int_distribution<int32_t> pick(0, np - 1);
  for (int32_t nf : {1, 2, 5, 7, 40}) {
    std::vector<int32_t> faces;
    for (int32_t f = 0; f < nf; f++) {
      switch (rng() % 5) {
        case 0: faces.insert(faces.end(), {0, 1, 2, 2}); break;
        case 1: faces.insert(faces.end(), {3, 4, 5, 5}); break;
        case 2: faces.insert(faces.end(), {6, 6, 7, 8}); break;  // a zero side
        default: {
          const int32_t a = pick(rng), b = pick(rng), c = pick(rng), d = rng() % 2 ? c : pick(rng);
          faces.insert(faces.end(), {a, b, c, d});
        }
      }
    }
    MeshBuffer in = {(double(*)[3])pts.data(), (int32_t(*)[4])faces.data(), np, nf, np, nf};
    std::vector<double> normals(3 * (size_t)nf, -7.0);
    std::vector<uint8_t> has(nf, 9);
    MeshFaceUnitNormals(&in, (double(*)[3])normals.data(), has.data());
    for (int32_t f = 0; f < nf; f++) {
      double n[3];
      const int32_t ok = MeshFaceUnitNormal(in.points, in.faces[f], n);
      EXPECT_EQ(has[f], ok) << nf << " " << f;
      for (int k = 0; k < 3; k++) EXPECT_EQ(memcmp(&normals[3 * f + k], &n[k], sizeof n[k]), 0) << nf << " " << f;
    }
    for (int32_t f = 0; f + 1 < nf; f++) {
      MeshBuffer two = {in.points, in.faces + f, np, 2, np, 2};
      double pair[2][3];
      uint8_t pairHas[2] = {9, 9};
      MeshFaceUnitNormals(&two, pair, pairHas);
      EXPECT_EQ(pairHas[0], has[f]) << nf << " " << f;
      EXPECT_EQ(pairHas[1], has[f + 1]) << nf << " " << f;
      EXPECT_EQ(memcmp(pair, &normals[3 * f], sizeof pair), 0) << nf << " " << f;
    }
  }
}

TEST_F(KernelMeshTest, ExplodeFindsConnectedParts) {
  std::vector<double> pts;
  std::vector<int32_t> faces;
  AddCube(&pts, &faces, 0);
  AddCube(&pts, &faces, 3);
  MeshArrays two = Arrays(pts, faces);
  List parts;
  ASSERT_EQ(SplitMeshIntoParts(&two, &parts), 2);
  for (int32_t k = 0; k < 2; k++) {
    MeshArrays *p = (MeshArrays *)ListItem(&parts, k);
    EXPECT_EQ(p->pointCount, 8);
    EXPECT_EQ(p->faceCount, 6);
    EXPECT_EQ(p->points[0], 3.0 * k);
    FreeMeshArrays(p);
  }
  ListFree(&parts);
  FreeMeshArrays(&two);
  // Two triangles touching at one point stay one part.
  MeshArrays bow = Arrays({0, 0, 0, 1, 0, 0, 1, 1, 0, 2, 1, 0, 2, 2, 0},
                          {0, 1, 2, 2, 2, 3, 4, 4});
  ASSERT_EQ(SplitMeshIntoParts(&bow, &parts), 1);
  FreeMeshArrays((MeshArrays *)ListItem(&parts, 0));
  ListFree(&parts);
  FreeMeshArrays(&bow);
}

// Connected components of random faces by union-find over shared
// points, against the parts' face counts and order.
TEST_F(KernelMeshTest, ExplodeMatchesUnionFind) {
  std::mt19937 rng(11);
  const int32_t np = 400, nf = 260;
  std::vector<double> pts(3 * np);
  for (int32_t i = 0; i < np; i++) pts[3 * i] = i;
  std::vector<int32_t> faces;
  std::uniform_int_distribution<int32_t> pick(0, np - 1);
  for (int32_t f = 0; f < nf; f++) {
    int32_t a = pick(rng), b = pick(rng), c = pick(rng);
    faces.insert(faces.end(), {a, b, c, c});
  }
  std::vector<int32_t> parent(np);
  std::iota(parent.begin(), parent.end(), 0);
  std::function<int32_t(int32_t)> find = [&](int32_t x) { return parent[x] == x ? x : parent[x] = find(parent[x]); };
  for (int32_t f = 0; f < nf; f++)
    for (int c = 1; c < 3; c++) parent[find(faces[4 * f])] = find(faces[4 * f + c]);
  // Parts in the order of their lowest face, each listing its faces.
  std::vector<int32_t> rootOrder;
  std::vector<std::vector<int32_t>> expected;
  for (int32_t f = 0; f < nf; f++) {
    const int32_t r = find(faces[4 * f]);
    auto it = std::find(rootOrder.begin(), rootOrder.end(), r);
    if (it == rootOrder.end()) {
      rootOrder.push_back(r);
      expected.push_back({});
      it = rootOrder.end() - 1;
    }
    expected[it - rootOrder.begin()].push_back(f);
  }
  MeshArrays m = Arrays(pts, faces);
  List parts;
  ASSERT_EQ(SplitMeshIntoParts(&m, &parts), (int32_t)expected.size());
  for (int32_t k = 0; k < parts.count; k++) {
    MeshArrays *p = (MeshArrays *)ListItem(&parts, k);
    ASSERT_EQ(p->faceCount, (int32_t)expected[k].size());
    for (int32_t f = 0; f < p->faceCount; f++)
      for (int c = 0; c < 4; c++)
        EXPECT_EQ(p->points[3 * p->faces[4 * f + c]], pts[3 * faces[4 * expected[k][f] + c]]);
    FreeMeshArrays(p);
  }
  ListFree(&parts);
  FreeMeshArrays(&m);
}

// Two parts whose faces and points interleave, a point no face uses, and
// normals and uv: each part keeps its points in their old order with their
// own normals and uv, its faces in order, renumbered.
MeshArrays InterleavedParts() {
  std::vector<double> pts;
  for (int32_t p = 0; p < 8; p++) pts.insert(pts.end(), {(double)p, 0, 0});
  MeshArrays m = Arrays(pts, {5, 6, 7, 7, 0, 2, 4, 4, 7, 1, 6, 6, 4, 2, 0, 0});
  m.vertexNormals = (double *)malloc(3 * 8 * sizeof(double));
  m.textureCoords = (double *)malloc(2 * 8 * sizeof(double));
  for (int32_t p = 0; p < 8; p++) {
    m.vertexNormals[3 * p] = 0, m.vertexNormals[3 * p + 1] = p, m.vertexNormals[3 * p + 2] = 1;
    m.textureCoords[2 * p] = p / 10.0, m.textureCoords[2 * p + 1] = p / 100.0;
  }
  return m;
}

TEST_F(KernelMeshTest, ExplodeKeepsEachPartsPointsInOrderWithTheirNormalsAndUv) {
  MeshArrays m = InterleavedParts();
  List parts;
  ASSERT_EQ(SplitMeshIntoParts(&m, &parts), 2);
  const struct {
    std::vector<int32_t> points, faces;
  } expected[2] = {{{1, 5, 6, 7}, {1, 2, 3, 3, 3, 0, 2, 2}}, {{0, 2, 4}, {0, 1, 2, 2, 2, 1, 0, 0}}};
  for (int32_t k = 0; k < 2; k++) {
    const MeshArrays *p = (const MeshArrays *)ListItem(&parts, k);
    ASSERT_EQ(p->pointCount, (int32_t)expected[k].points.size());
    ASSERT_EQ(p->faceCount * 4, (int32_t)expected[k].faces.size());
    for (int32_t i = 0; i < p->pointCount; i++) {
      const int32_t old = expected[k].points[i];
      EXPECT_EQ(p->points[3 * i], old) << k;
      EXPECT_EQ(p->vertexNormals[3 * i + 1], old) << k;
      EXPECT_EQ(p->textureCoords[2 * i], old / 10.0) << k;
      EXPECT_EQ(p->textureCoords[2 * i + 1], old / 100.0) << k;
    }
    for (int32_t c = 0; c < 4 * p->faceCount; c++) EXPECT_EQ(p->faces[c], expected[k].faces[c]) << k << " " << c;
    FreeMeshArrays((MeshArrays *)ListItem(&parts, k));
  }
  ListFree(&parts);
  FreeMeshArrays(&m);
}

// Every refused allocation gives -1 and keeps no part (the sanitizer's
// leak check sees the rest).
TEST_F(KernelMeshTest, ExplodeReleasesEverythingWhenMemoryFails) {
  MeshArrays m = InterleavedParts();
  bool done = false;
  for (int nth = 1; nth < 100 && !done; nth++) {
    List parts;
    int32_t n;
    bool fired;
    {
      MallocFailure fail(nth);
      n = SplitMeshIntoParts(&m, &parts);
      fired = fail.fired();
    }
    if (fired) {
      EXPECT_EQ(n, -1) << nth;
      EXPECT_EQ(parts.count, 0) << nth;
    } else {
      EXPECT_EQ(n, 2);
      done = true;
    }
    for (int32_t k = 0; k < parts.count; k++) FreeMeshArrays((MeshArrays *)ListItem(&parts, k));
    ListFree(&parts);
  }
  EXPECT_TRUE(done);
  FreeMeshArrays(&m);
}

// A strip of a million triangles, split on a thread of a 64 KiB stack.
void *SplitStrip(void *arg) {
  const MeshArrays *m = (const MeshArrays *)arg;
  List parts;
  const int32_t n = SplitMeshIntoParts(m, &parts);
  for (int32_t k = 0; k < parts.count; k++) FreeMeshArrays((MeshArrays *)ListItem(&parts, k));
  ListFree(&parts);
  return (void *)(intptr_t)n;
}

TEST_F(KernelMeshTest, AMillionTriangleStripSplitsOnASmallStack) {
  const int32_t nf = 1000000, np = nf + 2;
  MeshArrays m;
  memset(&m, 0, sizeof m);
  m.pointCount = np;
  m.faceCount = nf;
  m.points = (double *)calloc((size_t)np * 3, sizeof(double));
  m.faces = (int32_t *)malloc((size_t)nf * 4 * sizeof(int32_t));
  ASSERT_TRUE(m.points && m.faces);
  for (int32_t f = 0; f < nf; f++) {
    m.faces[4 * f] = f, m.faces[4 * f + 1] = f + 1, m.faces[4 * f + 2] = m.faces[4 * f + 3] = f + 2;
    m.points[3 * f] = f;
  }
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 64 * 1024);
  pthread_t t;
  ASSERT_EQ(pthread_create(&t, &attr, SplitStrip, &m), 0);
  void *result = nullptr;
  pthread_join(t, &result);
  pthread_attr_destroy(&attr);
  EXPECT_EQ((intptr_t)result, 1);
  FreeMeshArrays(&m);
}

// ---- The dialog and the commands as typed ----

class MeshCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    MeshSettings = {MESH_DEFAULT_ANGLE, MESH_DEFAULT_ASPECT, 0, MESH_DEFAULT_MAX_TRIANGLES, 0, 0};
    g_BreakAngle = BREAK_ANGLE_DEFAULT;
  }

  // "click <dialog> X Y" at the centre of the dialog's item.
  static std::string ClickItem(int item) {
    HWND dlg = CreateDialogParamA(g_hInstance, "mesh", g_MainWindow, nullptr, 0);
    if (!dlg) return "click main 0 0";
    RECT r;
    GetWindowRect(GetDlgItem(dlg, item), &r);
    POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ScreenToClient(dlg, &p);
    DestroyWindow(dlg);
    return "click Create mesh from NURBS object " + std::to_string(p.x) + " " + std::to_string(p.y);
  }

  ObjectHeader *AddSelected(AG_OB *ob) {
    ObjectHeader *h = AddKernelObject(ob);
    if (h) HeaderClass(h)->Select(h);
    return h;
  }

  static int Count(const CommandRun &r, const std::string &text) {
    int n = 0;
    for (const std::string &l : r.console)
      if (l.find(text) != std::string::npos) n++;
    return n;
  }
};

// A small window of its own in the screen's corner: a click on it runs
// the test's code inside whatever message loop is running then (the
// dialog's), so that a test can look at the model between two clicks of
// the dialog or change the conditions the dialog meets.
struct ClickProbe {
  static constexpr const char *kTitle = "mesh probe";
  static std::function<void()> &Action() {
    static std::function<void()> action;
    return action;
  }
  static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_LBUTTONDOWN && Action()) Action()();
    return DefWindowProcA(w, msg, wp, lp);
  }
  HWND window = nullptr;
  explicit ClickProbe(std::function<void()> action) {
    Action() = std::move(action);
    // Registered again in each test (a second registration is refused).
    WNDCLASSA wc;
    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = Proc;
    wc.hInstance = g_hInstance;
    wc.lpszClassName = "MeshProbe";
    RegisterClassA(&wc);
    // Typing still goes where it went before; the probe stays above the
    // main window, which covers the screen.
    HWND focus = GetFocus(), active = GetActiveWindow();
    window = CreateWindowExA(0, "MeshProbe", kTitle, WS_POPUP | WS_VISIBLE, 0, 0, 16, 16, nullptr, nullptr,
                             g_hInstance, nullptr);
    if (active) SetActiveWindow(active);
    if (focus) SetFocus(focus);
    if (window) SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  ~ClickProbe() {
    if (window) DestroyWindow(window);
    Action() = nullptr;
  }
  static std::string Click() { return std::string("click ") + kTitle + " 8 8"; }
};

// OK after a Preview with unchanged settings hands back the very mesh the
// Preview made and linked in (same header, same arrays), without meshing
// again.
TEST_F(MeshCommandTest, OkAfterAnUnchangedPreviewKeepsThePreviews) {
  AddSelected(kobject_fixtures::Patch(2, 2, 1.0));
  const std::vector<ObjectHeader *> before = ModelHeaders();
  ObjectHeader *shown = nullptr;
  const double *shownPoints = nullptr;
  const int32_t *shownFaces = nullptr;
  int32_t shownCount = 0;
  ClickProbe probe([&] {
    // The previews are linked at the head of the model while the dialog runs.
    for (ObjectHeader *h = FirstHeader; h; h = h->next)
      if (MeshOf(h)) {
        shown = h;
        shownPoints = MeshOf(h)->points;
        shownFaces = MeshOf(h)->faces;
        shownCount++;
      }
  });
  ASSERT_NE(probe.window, nullptr);
  CommandRun r = Run({"Mesh", ClickItem(MESH_ITEM_PREVIEW), ClickProbe::Click(), ClickItem(IDOK)});
  EXPECT_EQ(Count(r, "Generating triangles - please wait."), 1) << r.Text();
  EXPECT_EQ(Count(r, "Created a mesh with "), 1) << r.Text();
  ASSERT_EQ(shownCount, 1) << "the preview was not linked in when the probe was clicked";
  ASSERT_EQ(r.created.size(), 1u);
  EXPECT_EQ(r.created[0], shown);
  MeshObject *m = MeshOf(r.created[0]);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->points, shownPoints);
  EXPECT_EQ(m->faces, shownFaces);
  EXPECT_GT(m->faceCount, 0);
  EXPECT_NE(m->textureCoords, nullptr);
  EXPECT_EQ(ModelHeaders().size(), before.size() + 1);
}

// The mesher failing inside the dialog (its large arrays refused): the
// Preview says "Couldn't create a mesh.\n" instead of the count, links
// nothing in, and OK then makes nothing; with memory again, the same
// dialog meshes on OK.  The failure is armed and disarmed by clicks of the
// probe, so only the Preview's meshing meets it.
TEST_F(MeshCommandTest, TheMesherFailingInTheDialogMakesNoMesh) {
  AddSelected(kobject_fixtures::Patch(2, 2, 1.0));
  // Enough triangles that the mesher's arrays pass the limit below.
  MeshSettings.minTriangles = 20000;
  for (bool retry : {false, true}) {
    const std::vector<ObjectHeader *> before = ModelHeaders();
    std::unique_ptr<MallocLimit> limit;
    int refused = 0;
    bool previewShown = false;
    ClickProbe probe([&] {
      if (!limit) {
        limit.reset(new MallocLimit(64 << 10));
        return;
      }
      refused = limit->refused();
      limit.reset();
      for (ObjectHeader *h = FirstHeader; h; h = h->next) previewShown = previewShown || MeshOf(h) != nullptr;
    });
    ASSERT_NE(probe.window, nullptr);
    std::vector<std::string> steps = {"Mesh", ClickProbe::Click(), ClickItem(MESH_ITEM_PREVIEW),
                                      ClickProbe::Click()};
    // A changed setting meshes again on OK, now with memory enough.
    if (retry) steps.push_back(ClickItem(MESH_ITEM_UNIFORM));
    steps.push_back(ClickItem(IDOK));
    CommandRun r = Run(steps);
    EXPECT_EQ(limit, nullptr) << "the probe was not clicked twice";
    EXPECT_GT(refused, 0) << r.Text();
    EXPECT_FALSE(previewShown);
    EXPECT_EQ(Count(r, "Couldn't create a mesh."), 1) << r.Text();
    if (!retry) {
      EXPECT_EQ(Count(r, "Created a mesh with "), 0) << r.Text();
      EXPECT_TRUE(r.created.empty());
      EXPECT_EQ(ModelHeaders(), before);
    } else {
      EXPECT_EQ(Count(r, "Created a mesh with "), 1) << r.Text();
      ASSERT_EQ(r.created.size(), 1u);
      ASSERT_NE(MeshOf(r.created[0]), nullptr);
      EXPECT_GE(MeshOf(r.created[0])->faceCount, 20000 / 2);
      EXPECT_EQ(ModelHeaders().size(), before.size() + 1);
    }
  }
}

// The meshes of Mesh and BreakAngle saved and read back keep their
// counts, and their points and texture coordinates within the file's
// 16-bit steps over the box and over 0..1.
TEST_F(MeshCommandTest, MeshesSurviveTheModelFile) {
  AddSelected(kobject_fixtures::Patch(2, 2, 1.0));
  CommandRun r = Run({"Mesh", ClickItem(IDOK)});
  ASSERT_EQ(r.created.size(), 1u);
  MeshObject *m = MeshOf(r.created[0]);
  const std::vector<double> points(m->points, m->points + 3 * m->pointCount);
  const std::vector<double> uv(m->textureCoords, m->textureCoords + 2 * m->pointCount);
  const int32_t faces = m->faceCount;
  char dir[] = "/tmp/zt_mesh_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string name = std::string(dir) + "/mesh.3dm";
  ASSERT_EQ(SaveScene(name.c_str(), 0), 1);
  ClearModel();
  ASSERT_EQ(ReadModelFile(name.c_str(), 0), 1);
  MeshObject *back = nullptr;
  for (ObjectHeader *h = FirstHeader; h; h = h->next)
    if (MeshOf(h)) back = MeshOf(h);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->faceCount, faces);
  ASSERT_EQ(back->pointCount * 3, (int32_t)points.size());
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (size_t i = 0; i < points.size(); i++) {
    lo[i % 3] = std::min(lo[i % 3], points[i]);
    hi[i % 3] = std::max(hi[i % 3], points[i]);
  }
  for (size_t i = 0; i < points.size(); i++)
    ASSERT_NEAR(back->points[i], points[i], (hi[i % 3] - lo[i % 3]) / 65535.0 + 1e-12) << i;
  ASSERT_NE(back->textureCoords, nullptr);
  for (size_t i = 0; i < uv.size(); i++) ASSERT_NEAR(back->textureCoords[i], uv[i], 1.0 / 65535.0) << i;
  remove(name.c_str());
  rmdir(dir);
}

TEST_F(MeshCommandTest, AnyChangeMeshesAgainAndCancelLeavesTheModel) {
  AddSelected(kobject_fixtures::Patch(2, 2, 1.0));
  CommandRun r = Run({"Mesh", ClickItem(MESH_ITEM_PREVIEW), ClickItem(MESH_ITEM_UNIFORM), ClickItem(IDOK)});
  EXPECT_EQ(Count(r, "Generating triangles - please wait."), 2) << r.Text();
  EXPECT_EQ(MeshSettings.uniform, 1);
  ASSERT_EQ(r.created.size(), 1u);
  for (const std::string &way : {ClickItem(IDCANCEL), std::string("key Escape")}) {
    const std::vector<ObjectHeader *> before = ModelHeaders();
    CommandRun c = Run({"Mesh", ClickItem(MESH_ITEM_PREVIEW), way});
    EXPECT_EQ(Count(c, "Generating triangles - please wait."), 1) << way;
    EXPECT_TRUE(c.created.empty()) << way;
    EXPECT_EQ(ModelHeaders(), before) << way;
  }
}

// A quit message ends the dialog as Cancel does and is passed on, for the
// application's own loop to end on.
TEST_F(MeshCommandTest, AQuitMessageCancelsTheDialogAndIsPassedOn) {
  ObjectHeader *h = AddSelected(kobject_fixtures::Patch(2, 2, 1.0));
  ASSERT_NE(h, nullptr);
  const std::vector<ObjectHeader *> before = ModelHeaders();
  AG_OB *objects[1] = {GetHeaderAgObject(h)};
  PostQuitMessage(7);
  List out;
  EXPECT_EQ(RunMeshDialog(objects, 1, &out), -1);
  EXPECT_EQ(out.count, 0);
  EXPECT_EQ(ModelHeaders(), before);
  EXPECT_EQ(FindWindowA(nullptr, "Create mesh from NURBS object"), nullptr);
  // The quit comes after what is waiting (paints are dispatched, so that
  // they stop coming).
  MSG m;
  bool quit = false;
  for (int k = 0; k < 1000 && !quit && PeekMessageA(&m, NULL, 0, 0, PM_REMOVE); k++) {
    if (m.message == WM_QUIT) quit = m.wParam == 7;
    else DispatchMessageA(&m);
  }
  EXPECT_TRUE(quit);
  ListFree(&out);
}

TEST_F(MeshCommandTest, MeshWithOnlyCurvesDoesNothing) {
  const double a[3] = {0, 0, 0}, b[3] = {1, 1, 0};
  AddSelected(kobject_fixtures::LineCurve(a, b));
  CommandRun r = Run({"Mesh"});
  EXPECT_TRUE(r.created.empty());
  for (const std::string &l : r.console) EXPECT_TRUE(l.empty() || l.rfind("Command:", 0) == 0) << l;
}

TEST_F(MeshCommandTest, ArrowsClampTheFields) {
  HWND dlg = CreateDialogParamA(g_hInstance, "mesh", g_MainWindow, nullptr, 0);
  ASSERT_NE(dlg, nullptr);
  struct Case {
    int field, arrow;
    const char *start;
    int delta;
    const char *result;
  } cases[] = {
      {MESH_ITEM_ANGLE, MESH_ITEM_ANGLE_ARROW, "1", -3, "0"},
      {MESH_ITEM_ANGLE, MESH_ITEM_ANGLE_ARROW, "179.5", 2, "180"},
      {MESH_ITEM_ANGLE, MESH_ITEM_ANGLE_ARROW, "20", 1, "21"},
      {MESH_ITEM_ASPECT, MESH_ITEM_ASPECT_ARROW, "1.5", -3, "1"},
      {MESH_ITEM_ASPECT, MESH_ITEM_ASPECT_ARROW, "3", 1, "3.5"},
      {MESH_ITEM_MIN_TRIANGLES, MESH_ITEM_MIN_ARROW, "50", -1, "0"},
      {MESH_ITEM_MAX_TRIANGLES, MESH_ITEM_MAX_ARROW, "20000", 3, "20300"},
      {MESH_ITEM_MAX_TRIANGLES, MESH_ITEM_MAX_ARROW, "x", 3, "x"},
  };
  for (const Case &c : cases) {
    SetDlgItemTextA(dlg, c.field, c.start);
    ApplyMeshDialogArrow(dlg, c.arrow, c.delta);
    char text[64] = "";
    GetDlgItemTextA(dlg, c.field, text, sizeof text);
    EXPECT_STREQ(text, c.result) << c.start << " " << c.delta;
  }
  DestroyWindow(dlg);
}

ObjectHeader *AddMesh(CommandTest *t, MeshArrays m) {
  ObjectHeader *h = nullptr;
  (void)t;
  h = CreateMeshObject(m.pointCount, m.faceCount, m.points, m.textureCoords, m.vertexNormals, m.faces);
  return h;
}

TEST_F(MeshCommandTest, ExplodeMeshReportsItsParts) {
  std::vector<double> pts;
  std::vector<int32_t> faces;
  AddCube(&pts, &faces, 0);
  AddCube(&pts, &faces, 3);
  ObjectHeader *two = AddMesh(this, Arrays(pts, faces));
  InCommand([&] { AddObjectToDocument(two); });
  HeaderClass(two)->Select(two);
  CommandRun r = Run({"ExplodeMesh"});
  EXPECT_TRUE(r.Printed("Exploded a mesh into 2 parts")) << r.Text();
  ASSERT_EQ(r.created.size(), 2u);
  ASSERT_EQ(r.deleted.size(), 1u);
  std::vector<double> one;
  std::vector<int32_t> oneFaces;
  AddCube(&one, &oneFaces, 0);
  ObjectHeader *cube = AddMesh(this, Arrays(one, oneFaces));
  InCommand([&] { AddObjectToDocument(cube); });
  UnselectAllObjects();
  HeaderClass(cube)->Select(cube);
  r = Run({"ExplodeMesh"});
  EXPECT_TRUE(r.Printed("Exploded a mesh into 1 part")) << r.Text();
  EXPECT_FALSE(r.Printed("1 parts"));
}

TEST_F(MeshCommandTest, BreakAngleAsksWithItsDefault) {
  std::vector<double> pts;
  std::vector<int32_t> faces;
  AddCube(&pts, &faces, 0);
  ObjectHeader *cube = AddMesh(this, Arrays(pts, faces));
  InCommand([&] { AddObjectToDocument(cube); });
  HeaderClass(cube)->Select(cube);
  CommandRun r = Run({"BreakAngle", "enter"});
  EXPECT_TRUE(r.Printed("Choose a break angle <60>: ")) << r.Text();
  ASSERT_EQ(r.created.size(), 1u);
  EXPECT_EQ(MeshOf(r.created[0])->pointCount, 24);
  EXPECT_EQ(r.deleted.size(), 1u);
  r = Run({"BreakAngle", "45"});
  EXPECT_EQ(g_BreakAngle, 45.0);
  r = Run({"BreakAngle", "key Escape"});
  EXPECT_TRUE(r.created.empty());
}

TEST_F(MeshCommandTest, ApplyMeshWrapsByTextureCoordinates) {
  // The target: domain u 2..4, v 0..1, the plane x = u, y = v.
  AG_SURFACE *target = FlatSurface(2, 4, 0, 1);
  ObjectHeader *face = AddKernelObject(target);
  ASSERT_NE(face, nullptr);
  // A one-quad mesh with uv at its corners and (0.5, 0.5) in the middle.
  MeshArrays m = Arrays({0, 0, 5, 1, 0, 5, 1, 1, 5, 0, 1, 5, 0.5, 0.5, 5},
                        {0, 1, 4, 4, 1, 2, 4, 4, 2, 3, 4, 4, 3, 0, 4, 4});
  const double uv[10] = {0, 0, 1, 0, 1, 1, 0, 1, 0.5, 0.5};
  m.textureCoords = (double *)malloc(sizeof uv);
  memcpy(m.textureCoords, uv, sizeof uv);
  ObjectHeader *mesh = AddMesh(this, m);
  InCommand([&] { AddObjectToDocument(mesh); });
  // A mesh without uv beside it.
  std::vector<double> pts;
  std::vector<int32_t> faces;
  AddCube(&pts, &faces, 10);
  ObjectHeader *bare = AddMesh(this, Arrays(pts, faces));
  InCommand([&] { AddObjectToDocument(bare); });
  HeaderClass(mesh)->Select(mesh);
  HeaderClass(bare)->Select(bare);
  const double at[3] = {3.5, 0.5, 0};
  CommandRun r = Run({"ApplyMesh", ClickAt("Top", at)});
  EXPECT_TRUE(r.Printed("Mesh doesn't have uv values that are necessary for this command.")) << r.Text();
  ASSERT_EQ(r.created.size(), 1u);
  MeshObject *w = MeshOf(r.created[0]);
  ASSERT_NE(w, nullptr);
  EXPECT_NEAR(w->points[12], 3.0, 1e-12);
  EXPECT_NEAR(w->points[13], 0.5, 1e-12);
  EXPECT_NEAR(w->points[14], 0.0, 1e-12);
  EXPECT_EQ(w->normalsGiven, 1);
  EXPECT_NEAR(fabs(w->vertexNormals[14]), 1.0, 1e-12);
  EXPECT_EQ(r.created[0]->flags & HEADER_SELECTED, 0u);
}

TEST_F(MeshCommandTest, ApplyMeshOfASurfacesOwnMeshReproducesIt) {
  AG_SURFACE *srf = kobject_fixtures::Patch(2, 3, 1.0);
  MeshArrays m;
  ASSERT_EQ(MeshKernelObject(srf, &m, 20, 3, 0, 20000, 0, 0), 1);
  std::vector<double> original(m.points, m.points + 3 * m.pointCount);
  ObjectHeader *mesh = NewMeshObjectFromRecord(&m);
  ASSERT_NE(mesh, nullptr);
  InCommand([&] { AddObjectToDocument(mesh); });
  ObjectHeader *face = AddKernelObject(srf);
  ASSERT_NE(face, nullptr);
  HeaderClass(mesh)->Select(mesh);
  const double at[3] = {1.5, 1.5, 0.5};
  CommandRun r = Run({"ApplyMesh", ClickAt("Top", at)});
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  MeshObject *w = MeshOf(r.created[0]);
  ASSERT_EQ(w->pointCount * 3, (int32_t)original.size());
  for (size_t i = 0; i < original.size(); i++) ASSERT_NEAR(w->points[i], original[i], 1e-12) << i;
}

// The trimmed edges of a shell with their twins.
std::vector<AG_TEDGE *> ShellEdges(AG_SHELL *sh) {
  std::vector<AG_TEDGE *> v;
  AG_FACE *f0 = sh->f;
  for (AG_FACE *f = f0; f; f = f->next == f0 ? nullptr : f->next) {
    AG_TEDGE *t0 = f->ob->te0;
    for (AG_TEDGE *t = t0; t; t = t->next == t0 ? nullptr : t->next) v.push_back(t);
  }
  return v;
}

TEST_F(MeshCommandTest, MeshToNurbTwinsSharedEdges) {
  ObjectHeader *two = AddMesh(this, Arrays({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 1}, {0, 1, 2, 2, 0, 2, 3, 3}));
  InCommand([&] { AddObjectToDocument(two); });
  HeaderClass(two)->Select(two);
  CommandRun r = Run({"MeshToNurb"});
  ASSERT_EQ(r.created.size(), 1u);
  AG_OB *ob = r.Object(0);
  ASSERT_EQ(ag_type(ob), AG_ID_SHELL);
  int twins = 0;
  for (AG_TEDGE *t : ShellEdges((AG_SHELL *)ob))
    if (t->twin) {
      twins++;
      EXPECT_EQ(t->twin->twin, t);
      EXPECT_TRUE((t->edge == nullptr) != (t->twin->edge == nullptr));
    }
  EXPECT_EQ(twins, 2);
  EXPECT_TRUE(r.console.size() <= 2) << r.Text();

  std::vector<double> pts;
  std::vector<int32_t> faces;
  AddCube(&pts, &faces, 0);
  ObjectHeader *cube = AddMesh(this, Arrays(pts, faces));
  InCommand([&] { AddObjectToDocument(cube); });
  UnselectAllObjects();
  HeaderClass(cube)->Select(cube);
  r = Run({"MeshToNurb"});
  ASSERT_EQ(r.created.size(), 1u);
  AG_SHELL *sh = (AG_SHELL *)r.Object(0);
  ASSERT_EQ(ag_type(sh), AG_ID_SHELL);
  const std::vector<AG_TEDGE *> edges = ShellEdges(sh);
  EXPECT_EQ(edges.size(), 24u);
  for (AG_TEDGE *t : edges) EXPECT_NE(t->twin, nullptr);
  double area = 0, error = 0;
  ASSERT_EQ(ag_sh_area(sh, 1e-9, 1e-9, &area, &error), 0);
  EXPECT_NEAR(area, 6.0, 1e-6);
}

}  // namespace
