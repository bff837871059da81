// Kernel surfaces through the in-house mesher, and kernel curve objects
// into polylines: every mesh vertex lies on the exact surface, the mesh
// covers the (sub-)domain, and a reversed trimmed edge tessellates from
// its curve's end to its start.
#include <math.h>
#include <stdlib.h>

#include <vector>

#include "af_test_util.h"
#include "bridge_test_util.h"
#include "spline_fixtures.h"
#include "srf_fixtures.h"

namespace {

AF_MESH_OPTIONS Options(double angle_degrees) {
  AF_MESH_OPTIONS o;
  memset(&o, 0, sizeof o);
  o.angle_unit = AF_ANGLE_DEGREES;
  o.angle = angle_degrees;
  o.rel_height = 0.01;
  return o;
}

TEST(MeshSurface, VerticesLieOnTheExactPatch) {
  // The bicubic patch of (u, v, u^2 v): every vertex has z = x^2 y.
  SrfPtr srf = ReadSurface(CubicPatchSpec());
  ASSERT_TRUE(srf);
  const AF_MESH_OPTIONS o = Options(5);
  int count = 0;
  AF_MESH **meshes = nullptr;
  ASSERT_EQ(AF_MeshAG_Object(srf.get(), &o, &count, &meshes), 0);
  ASSERT_EQ(count, 1);
  AF_MESH *m = meshes[0];
  EXPECT_GT(m->face_count, 8);
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (int i = 1; i < m->pt_count; i++) {
    const double *P = m->pt + 3 * i;
    EXPECT_NEAR(P[2], P[0] * P[0] * P[1], 1e-14) << i;
    for (int c = 0; c < 3; c++) {
      lo[c] = fmin(lo[c], P[c]);
      hi[c] = fmax(hi[c], P[c]);
    }
  }
  // The mesh reaches the patch's corners.
  EXPECT_NEAR(lo[0], 0, 1e-15);
  EXPECT_NEAR(lo[1], 0, 1e-15);
  EXPECT_NEAR(hi[0], 1, 1e-15);
  EXPECT_NEAR(hi[1], 1, 1e-15);
  AF_DestroyMesh(&meshes[0]);
  free(meshes);
  // A sub-domain: the mesh covers [0.25, 0.5] x [0, 1] only.
  const double L[2] = {0.25, 0}, H[2] = {0.5, 1};
  AF_MESH *sub = nullptr;
  double spacing = 0;
  ASSERT_EQ(AF_MeshAG_SURFACE(srf.get(), L, H, &o, &spacing, &sub), 0);
  EXPECT_GT(spacing, 0);
  for (int i = 1; i < sub->pt_count; i++) {
    EXPECT_GE(sub->pt[3 * i], 0.25 - 1e-15);
    EXPECT_LE(sub->pt[3 * i], 0.5 + 1e-15);
  }
  AF_DestroyMesh(&sub);
}

TEST(MeshSurface, RefusedInput) {
  SrfPtr srf = ReadSurface(CubicPatchSpec());
  const AF_MESH_OPTIONS o = Options(5);
  MessageCapture capture;
  int count = 7;
  AF_MESH **meshes = nullptr;
  EXPECT_EQ(AF_MeshAG_Object(srf.get(), &o, &count, nullptr), AF_ILLEGAL_INPUT);
  EXPECT_EQ(capture.Last(), "ILLEGAL INPUT: (!(!pppMesh)) failed");
  EXPECT_EQ(AF_MeshAG_Object(nullptr, &o, &count, &meshes), AF_ILLEGAL_INPUT);
  EXPECT_EQ(capture.Last(), "ILLEGAL INPUT: (!(!ob || !pParams)) failed");
  capture.Clear();
  SplinePtr line(MakeLine(3, {0, 0, 0}, {1, 0, 0}, 0, 1));
  EXPECT_EQ(AF_MeshAG_Object(line.get(), &o, &count, &meshes), AF_ILLEGAL_INPUT);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(meshes, nullptr);
  EXPECT_EQ(capture.errors(), 0u);
  // A surface whose net cannot be copied cannot be converted: -1.
  double *Pw = srf->noden->Pw;
  srf->noden->Pw = nullptr;
  AF_MESH *mesh = nullptr;
  EXPECT_EQ(AF_MeshAG_SURFACE(srf.get(), nullptr, nullptr, &o, nullptr, &mesh), -1);
  EXPECT_EQ(mesh, nullptr);
  srf->noden->Pw = Pw;
}

/* A 3-D polyline freed on exit. */
struct Polyline3 {
  AF_POLYLINE pl;
  Polyline3() { AF_InitPolyline(3, &pl); }
  ~Polyline3() { AF_FreePolyline(&pl); }
  Polyline3(const Polyline3 &) = delete;
  Polyline3 &operator=(const Polyline3 &) = delete;
};

TEST(CurvePolyline, ReversedEdgeRunsFromTheCurveEndToItsStart) {
  // Three pieces: a line, a quarter circle as a rational quadratic, a line.
  const double w = M_SQRT1_2;
  AG_CURVE *crv = MakeCurve(3, {MakeLine(3, {0, 0, 0}, {1, 0, 0}, 0, 1),
                                MakeSpline(3, 2, {1, 1, 2, 2},
                                           {1, 0, 0, 1, 2, 0, 0, w, 2, 1, 0, 1}, 1),
                                MakeLine(3, {2, 1, 0}, {2, 2, 0}, 2, 3)});
  // The quarter circle: (1,0) -> corner (2, 0) weight w -> (2, 1); its
  // centre is (1, 1).
  AG_CURVE *pedge = MakeCurve(2, {MakeLine(2, {0, 0}, {1, 0}, 0, 3)});
  ObPtr te(ag_bld_te(nullptr, nullptr, nullptr, crv, 0, 1, -1, 1, pedge, 0, nullptr));
  const AF_MESH_OPTIONS o = Options(2);
  Polyline3 f, b, r3;
  AF_POLYLINE &fwd = f.pl, &back = b.pl, &rad = r3.pl;
  ASSERT_EQ(AF_ConvertAG_ObjectToPolyline(crv, &o, 1, &fwd), 0);
  ASSERT_EQ(AF_ConvertAG_ObjectToPolyline(te.get(), &o, 1, &back), 0);
  ASSERT_EQ(back.count, fwd.count);
  ASSERT_GT(fwd.count, 8);
  for (int i = 0; i < fwd.count; i++)
    for (int c = 0; c < 3; c++)
      EXPECT_NEAR(back.P[3 * i + c], fwd.P[3 * (fwd.count - 1 - i) + c], 1e-12) << i;
  EXPECT_EQ(back.P[0], 2);
  EXPECT_EQ(back.P[1], 2);
  // The arc's points lie on its circle.
  for (int i = 0; i < fwd.count; i++) {
    const double *P = fwd.P + 3 * i;
    if (P[0] > 1 && P[1] < 1) {
      EXPECT_NEAR(hypot(P[0] - 1, P[1] - 1), 1.0, 1e-12) << i;
    }
  }
  // The angle's unit: the same angle in radians gives the same polyline.
  AF_MESH_OPTIONS r = o;
  r.angle_unit = 0;
  r.angle = 2 * M_PI / 180;
  ASSERT_EQ(AF_ConvertAG_ObjectToPolyline(crv, &r, 1, &rad), 0);
  EXPECT_EQ(rad.count, fwd.count);
  // A boundary of no edge with a curve gives nothing.
  EXPECT_EQ(AF_ConvertAG_ObjectToPolyline(pedge, nullptr, 1, &rad), AF_ILLEGAL_INPUT);
}

}  // namespace
