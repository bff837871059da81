// Face pairs against OCCT's BRepAlgoAPI_Section on the same faces: the
// number of section edges and the Hausdorff distance between the
// kernel's new edges and OCCT's, both ways (our samples to OCCT's edges by
// BRepExtrema, OCCT's samples to our curve by our closest-point entry).
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "analytic_fixtures.h"

#if ZT_HAVE_OCCT
#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Section.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Pnt.hxx>
#endif

namespace {

#if ZT_HAVE_OCCT
/* A planar OCCT face on the polygon of the four corners. */
TopoDS_Shape OcctQuad(const double c[4][3]) {
  BRepBuilderAPI_MakePolygon poly;
  for (int i = 0; i < 4; i++) poly.Add(gp_Pnt(c[i][0], c[i][1], c[i][2]));
  poly.Close();
  return BRepBuilderAPI_MakeFace(poly.Wire(), Standard_True).Face();
}

/* A kernel face on the bilinear patch P00 = c[0], P10 = c[1], P01 = c[3]. */
AG_FACE *KernelQuad(const double c[4][3]) {
  SrfPtr s = ReadSurface(QuadSpec(c[0], c[1], c[3], c[2], AG_SRF_PLANE));
  return s ? ag_face_from_srf(s.release()) : nullptr;
}

/* Hausdorff distance between the kernel curves (the 3D edges of a ring
 * of new edges, taken together) and the OCCT section. */
double Hausdorff(const std::vector<AG_CURVE *> &crvs, const TopoDS_Shape &sec) {
  double worst = 0.0;
  for (AG_CURVE *crv : crvs) {
    double a = *crv->bs0->node0->t, b = *crv->bs0->prev->noden->t;
    for (int i = 0; i <= 50; i++) {
      double P[3];
      ag_eval_crv_pt(a + (b - a) * i / 50, crv, P);
      TopoDS_Vertex v = BRepBuilderAPI_MakeVertex(gp_Pnt(P[0], P[1], P[2]));
      BRepExtrema_DistShapeShape d(v, sec);
      worst = fmax(worst, d.Value());
    }
  }
  for (TopExp_Explorer ex(sec, TopAbs_EDGE); ex.More(); ex.Next()) {
    BRepAdaptor_Curve c(TopoDS::Edge(ex.Current()));
    for (int i = 0; i <= 50; i++) {
      gp_Pnt q = c.Value(c.FirstParameter() + (c.LastParameter() - c.FirstParameter()) * i / 50);
      double Q[3] = {q.X(), q.Y(), q.Z()}, nearest = HUGE_VAL;
      for (AG_CURVE *crv : crvs) {
        double t = 0.0, P[3];
        if (ag_q_pt_crv_t(crv, Q, &t) != 0) continue;
        ag_eval_crv_pt(t, crv, P);
        nearest = fmin(nearest, ag_v_dist(P, Q, 3));
      }
      worst = fmax(worst, nearest);
    }
  }
  return worst;
}
double Hausdorff(AG_CURVE *crv, const TopoDS_Shape &sec) {
  return Hausdorff(std::vector<AG_CURVE *>{crv}, sec);
}

int EdgeCount(const TopoDS_Shape &s) {
  int n = 0;
  for (TopExp_Explorer ex(s, TopAbs_EDGE); ex.More(); ex.Next()) n++;
  return n;
}

/* Frees what a comparison made. */
void FreeAll(AG_TEDL *ra, AG_TEDL *rb, AG_FFXD_NODE *node, AG_FACE *fa, AG_FACE *fb) {
  ag_db_tedl_ring(&rb);
  ag_db_tedl_ring(&ra);
  ag_db_ffxd_node(&node);
  ag_db_face(&fb);
  ag_db_face(&fa);
}

/* A crossing record with its parameters on both faces. */
void AddCrossing(AG_FFXD_NODE *node, const double *P, const double *T, int code, int id) {
  double uv[2][2];
  AG_FACE *f[2] = {node->fA, node->fB};
  for (int k = 0; k < 2; k++) {
    double Q[3] = {P[0], P[1], P[2]};
    uv[k][0] = uv[k][1] = 0.5;
    int st = 0;
    ag_pt_on_srf_uv2(f[k]->srf, Q, &uv[k][0], &uv[k][1], 1e-9, &st);
  }
  AG_FFSEG *s = ag_bld_ffseg(node->segs, id, id, P, T, code, 0, uv[0], uv[1], nullptr, nullptr, 0,
                             0, nullptr, nullptr, 0, 0, 0, 0);
  if (!node->segs) node->segs = s;
}
#endif

TEST(PeerFacePairs, CrossingSquaresMatchOcctSection) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT (Debian libocct-*-dev) is not installed; comparison skipped";
#else
  const double qa[4][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  const double qb[4][3] = {{-0.5, 0, -1}, {0.5, 0, -1}, {0.5, 0, 1}, {-0.5, 0, 1}};
  AG_FACE *fa = KernelQuad(qa), *fb = KernelQuad(qb);
  ASSERT_TRUE(fa && fb);
  AG_FFXD_NODE *node = ag_bld_ffx_link(nullptr, fa, fb, nullptr);
  const double S[3] = {0.5, 0, 0}, E[3] = {-0.5, 0, 0}, T[3] = {-1, 0, 0};
  AddCrossing(node, S, T, -2, 1);
  AddCrossing(node, E, T, 2, 2);
  AG_TEDL *ra = nullptr, *rb = nullptr;
  ASSERT_EQ(ag_f_pln_pln(node, 1e-6, &ra, &rb), 1);
  BRepAlgoAPI_Section sec(OcctQuad(qa), OcctQuad(qb));
  ASSERT_TRUE(sec.IsDone());
  EXPECT_EQ(EdgeCount(sec.Shape()), 1);
  EXPECT_LE(Hausdorff(ra->te->edge, sec.Shape()), 1e-7);
  FreeAll(ra, rb, node, fa, fb);
#endif
}

/* The unit sphere against the plane z = 0.5 over x <= 0.5: one arc of
 * the parallel. */
TEST(PeerFacePairs, SpherePlaneArcMatchesOcctSection) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT (Debian libocct-*-dev) is not installed; comparison skipped";
#else
  SrfPtr sph = ReadSurface(SphereSpec(1.0));
  ASSERT_TRUE(sph);
  AG_FACE *fa = ag_face_from_srf(sph.release());
  const double qb[4][3] = {{-2, -2, 0.5}, {0.5, -2, 0.5}, {0.5, 2, 0.5}, {-2, 2, 0.5}};
  AG_FACE *fb = KernelQuad(qb);
  ASSERT_TRUE(fa && fb);
  AG_FFXD_NODE *node = ag_bld_ffx_link(nullptr, fa, fb, nullptr);
  const double y = sqrt(0.5), rc = sqrt(0.75);
  const double S[3] = {0.5, y, 0.5}, E[3] = {0.5, -y, 0.5};
  const double TS[3] = {-y / rc, 0.5 / rc, 0}, TE[3] = {y / rc, 0.5 / rc, 0};
  AddCrossing(node, S, TS, -2, 1);
  AddCrossing(node, E, TE, 2, 2);
  AG_TEDL *ra = nullptr, *rb = nullptr;
  int idc = 2, st = 0;
  ag_f_sph_pln(&idc, node, 1e-6, &ra, &rb, &st);
  ASSERT_NE(ra, nullptr);
  TopoDS_Shape ball = BRepPrimAPI_MakeSphere(1.0).Shape();
  TopoDS_Shape face;
  for (TopExp_Explorer ex(ball, TopAbs_FACE); ex.More(); ex.Next()) face = ex.Current();
  BRepAlgoAPI_Section sec(face, OcctQuad(qb));
  ASSERT_TRUE(sec.IsDone());
  EXPECT_EQ(EdgeCount(sec.Shape()), 1);
  EXPECT_LE(Hausdorff(ra->te->edge, sec.Shape()), 1e-7);
  FreeAll(ra, rb, node, fa, fb);
#endif
}

/* The unit cylinder over z in [0, 2] against the plane z = 1 + x / 2 over
 * x >= -0.5: the piece of the ellipse inside runs from -120 to 120
 * degrees over the cylinder's seam, where the kernel cuts it in two, as
 * OCCT does its section: two edges each, the same curves. */
TEST(PeerFacePairs, CylinderPlanePieceOverTheSeamMatchesOcctSection) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT (Debian libocct-*-dev) is not installed; comparison skipped";
#else
  SrfPtr cyl = ReadSurface(CylinderSpec(1.0, 2.0));
  ASSERT_TRUE(cyl);
  AG_FACE *fa = ag_face_from_srf(cyl.release());
  const double qb[4][3] = {{-0.5, -2, 0.75}, {2, -2, 2}, {2, 2, 2}, {-0.5, 2, 0.75}};
  AG_FACE *fb = KernelQuad(qb);
  ASSERT_TRUE(fa && fb);
  AG_FFXD_NODE *node = ag_bld_ffx_link(nullptr, fa, fb, nullptr);
  const double t0 = -2 * AG_PI / 3, t1 = 2 * AG_PI / 3;
  double S[3] = {cos(t0), sin(t0), 1 + 0.5 * cos(t0)}, E[3] = {cos(t1), sin(t1), 1 + 0.5 * cos(t1)};
  double TS[3] = {-sin(t0), cos(t0), -0.5 * sin(t0)}, TE[3] = {-sin(t1), cos(t1), -0.5 * sin(t1)};
  ag_v_unit(TS, 3);
  ag_v_unit(TE, 3);
  AddCrossing(node, S, TS, -2, 1);
  AddCrossing(node, E, TE, 2, 2);
  AG_TEDL *ra = nullptr, *rb = nullptr;
  int idc = 2, st = 0;
  ag_f_cyl_pln(&idc, node, 1e-6, &ra, &rb, &st);
  EXPECT_EQ(st, 0);
  std::vector<AG_CURVE *> crvs;
  for (AG_TEDL *t = ra; t; t = t->next == ra ? nullptr : t->next) crvs.push_back(t->te->edge);
  ASSERT_EQ(crvs.size(), 2u);
  TopoDS_Shape tube = BRepPrimAPI_MakeCylinder(1.0, 2.0).Shape();
  TopoDS_Shape side;
  for (TopExp_Explorer ex(tube, TopAbs_FACE); ex.More(); ex.Next()) {
    BRepAdaptor_Surface a(TopoDS::Face(ex.Current()));
    if (a.GetType() == GeomAbs_Cylinder) side = ex.Current();
  }
  BRepAlgoAPI_Section sec(side, OcctQuad(qb));
  ASSERT_TRUE(sec.IsDone());
  EXPECT_EQ(EdgeCount(sec.Shape()), 2);
  EXPECT_LE(Hausdorff(crvs, sec.Shape()), 1e-7);
  FreeAll(ra, rb, node, fa, fb);
#endif
}

}  // namespace
