// Point in face and closest point of a face against OCCT: the inside test
// on random (u, v) of a plate with two circular holes and of a cylinder
// face whose top is cut by a slanted line of its parameter plane, both
// faces built the same way in OCCT (BRepClass_FaceClassifier); points
// within 1e-7 of a loop are left out.  The closest point of the plate
// from random points about it against BRepExtrema_DistShapeShape.
#include <gtest/gtest.h>
#include <math.h>

#include <random>
#include <vector>

#include "ag/ag.h"
#include "face_near_fixtures.h"

#if ZT_HAVE_OCCT
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepLib.hxx>
#include <GCE2d_MakeSegment.hxx>
#include <Geom2d_Circle.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>
#include <gp_Pnt2d.hxx>
#endif

namespace {

#if ZT_HAVE_OCCT
/* The kernel surface as OCCT's B-spline: poles from node0 on, the knots
 * of the node columns and rows with one end knot added at each side. */
Handle(Geom_BSplineSurface) PeerNearSurface(AG_SURFACE *s) {
  // Steps back m - 1 nodes from the starting node to reach the first knot, then reads count knots
  // forward. With count = n + 2m - 1 and the two added ends, the list has n + 2m + 1 entries,
  // which is the pole count n + m plus degree plus one, as OCCT requires.
  auto knots = [](AG_SNODE *n, int m, int count, bool u) {
    for (int i = 1; i < m; i++) n = u ? n->uprev : n->vprev;
    std::vector<double> k;
    for (int i = 0; i < count; i++, n = u ? n->unext : n->vnext) k.push_back(u ? *n->u : *n->v);
    k.insert(k.begin(), k.front());
    k.push_back(k.back());
    return k;
  };
  // Splits a knot list into distinct values and multiplicities. The comparison is exact, so copies
  // of a repeated knot must be identical in every bit. Both arrays are allocated here and the
  // caller must delete them.
  auto runs = [](const std::vector<double> &k, TColStd_Array1OfReal **kv,
                 TColStd_Array1OfInteger **mv) {
    std::vector<double> dist;
    std::vector<int> mult;
    for (double x : k) {
      if (!dist.empty() && x == dist.back())
        mult.back()++;
      else
        dist.push_back(x), mult.push_back(1);
    }
    *kv = new TColStd_Array1OfReal(1, (int)dist.size());
    *mv = new TColStd_Array1OfInteger(1, (int)dist.size());
    for (size_t i = 0; i < dist.size(); i++)
      (*kv)->SetValue((int)i + 1, dist[i]), (*mv)->SetValue((int)i + 1, mult[i]);
  };
  const int npu = s->nu + s->mu, npv = s->nv + s->mv;
  const bool rat = s->ratu || s->ratv;
  TColgp_Array2OfPnt poles(1, npu, 1, npv);
  TColStd_Array2OfReal w(1, npu, 1, npv);
  AG_SNODE *row = s->node0;
  for (int j = 0; j < npv; j++, row = row->vnext) {
    AG_SNODE *n = row;
    for (int i = 0; i < npu; i++, n = n->unext) {
      const double wt = rat ? n->Pw[3] : 1.0;
      // A negative flag means the coordinates are stored multiplied by the weight, while OCCT
      // wants them plain: stored (2, 0, 1) with weight 0.5 becomes the pole (4, 0, 2).
      const double f = rat && (s->ratu < 0 || s->ratv < 0) ? 1.0 / wt : 1.0;
      poles.SetValue(i + 1, j + 1, gp_Pnt(n->Pw[0] * f, n->Pw[1] * f, n->Pw[2] * f));
      w.SetValue(i + 1, j + 1, wt);
    }
  }
  TColStd_Array1OfReal *ku, *kv;
  TColStd_Array1OfInteger *mu, *mv;
  runs(knots(s->node0, s->mu, s->nu + 2 * s->mu - 1, true), &ku, &mu);
  runs(knots(s->node0, s->mv, s->nv + 2 * s->mv - 1, false), &kv, &mv);
  Handle(Geom_BSplineSurface) out =
      rat ? new Geom_BSplineSurface(poles, w, *ku, *kv, *mu, *mv, s->mu, s->mv)
          : new Geom_BSplineSurface(poles, *ku, *kv, *mu, *mv, s->mu, s->mv);
  // The surface keeps its own copies of the knots and multiplicities, so the arrays can go once it
  // is built.
  delete ku, delete kv, delete mu, delete mv;
  return out;
}

/* OCCT's face on surf bounded by the (u, v) polygon and circle holes. */
TopoDS_Face PeerNearUvFace(const Handle(Geom_Surface) & surf,
                           const std::vector<std::array<double, 2>> &outer,
                           const std::vector<NearHole> &holes) {
  BRepBuilderAPI_MakeWire wire;
  for (size_t i = 0; i < outer.size(); i++) {
    // The index wraps round, so the last side runs back to the first corner and closes the loop.
    const auto &a = outer[i], &b = outer[(i + 1) % outer.size()];
    Handle(Geom2d_TrimmedCurve) seg = GCE2d_MakeSegment(gp_Pnt2d(a[0], a[1]), gp_Pnt2d(b[0], b[1]));
    wire.Add(BRepBuilderAPI_MakeEdge(seg, surf).Edge());
  }
  TopoDS_Wire w = wire.Wire();
  // Edges made from a parameter curve and a surface have no curve in space yet; this computes them
  // before the face is made.
  BRepLib::BuildCurves3d(w);
  BRepBuilderAPI_MakeFace mf(surf, w);
  for (const NearHole &h : holes) {
    Handle(Geom2d_Circle) c =
        new Geom2d_Circle(gp_Ax2d(gp_Pnt2d(h.cx, h.cy), gp_Dir2d(1, 0)), h.r);
    TopoDS_Wire hw = BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(c, surf).Edge()).Wire();
    BRepLib::BuildCurves3d(hw);
    // The circle runs counter-clockwise in (u, v), so it is reversed to put the material outside
    // it and make it a hole.
    mf.Add(TopoDS::Wire(hw.Reversed()));
  }
  return mf.Face();
}

/* Distance in (u, v) from the polygon's sides and the circles. */
double PeerNearGap(double u, double v, const std::vector<std::array<double, 2>> &outer,
                   const std::vector<NearHole> &holes) {
  double g = 1e300;
  for (size_t i = 0; i < outer.size(); i++) {
    const auto &a = outer[i], &b = outer[(i + 1) % outer.size()];
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    // The foot of the perpendicular is clamped to the side. For the side (0, 0) to (4, 0) and the
    // point (5, 1), s = 20 / 16 = 1.25 becomes 1, and the distance is that to the corner, about
    // 1.414. Sides must not have zero length.
    double s = ((u - a[0]) * dx + (v - a[1]) * dy) / (dx * dx + dy * dy);
    s = fmin(1.0, fmax(0.0, s));
    g = fmin(g, hypot(u - a[0] - s * dx, v - a[1] - s * dy));
  }
  for (const NearHole &h : holes) g = fmin(g, fabs(hypot(u - h.cx, v - h.cy) - h.r));
  return g;
}

/* The plate with two holes as OCCT builds it: a planar face in z = 0. */
TopoDS_Face PeerNearPlate(double w, double h, const std::vector<NearHole> &holes) {
  BRepBuilderAPI_MakePolygon poly(gp_Pnt(0, 0, 0), gp_Pnt(w, 0, 0), gp_Pnt(w, h, 0),
                                  gp_Pnt(0, h, 0), Standard_True);
  // The default plane is z = 0 with its axes along x and y, so parameters on this face equal the x
  // and y of a point. The inside test relies on that when it hands P straight to the classifier.
  BRepBuilderAPI_MakeFace mf(gp_Pln(), poly.Wire());
  for (const NearHole &k : holes) {
    TopoDS_Edge e =
        BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(k.cx, k.cy, 0), gp_Dir(0, 0, 1)), k.r)).Edge();
    mf.Add(TopoDS::Wire(BRepBuilderAPI_MakeWire(e).Wire().Reversed()));
  }
  return mf.Face();
}
#endif

}  // namespace

// Runs the same random points through ag_pt_in_face and OCCT's classifier on a flat face and on a
// curved one. Points very near a loop are dropped because there the answer depends on each
// kernel's tolerance.
TEST(PeerFaceNear, InsideTestAgreesWithOcctOnTrimmedFaces) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT is not installed (scripts/deps.sh test)";
#else
  const std::vector<NearHole> plate_holes = {{1.0, 1.0, 0.5}, {2.6, 1.2, 0.7}};
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> U(0.0, 1.0);
  {
    SCOPED_TRACE("plate with two holes");
    AG_FACE *f = NearHoledPlate(4, 2, plate_holes);
    ASSERT_NE(f, nullptr);
    TopoDS_Face occ = PeerNearPlate(4, 2, plate_holes);
    int compared = 0;
    for (int k = 0; k < 2000; k++) {
      const double P[3] = {-0.2 + 4.4 * U(rng), -0.2 + 2.4 * U(rng), 0};
      if (PeerNearGap(P[0], P[1], {{0, 0}, {4, 0}, {4, 2}, {0, 2}}, plate_holes) < 1e-7) continue;
      double uv[2] = {0, 0};
      int st = 0, on = 0;
      // The kernel's parameters of the plate need not equal x and y, so they are recovered from
      // the point in space.
      ASSERT_TRUE(ag_pt_on_bs_srf(f->srf, P, uv, &st));
      double S[3];
      ag_eval_srf_pt(uv[0], uv[1], f->srf, S);
      if (ag_v_dist(S, P, 3) > 1e-9) continue;  // beyond the patch: no parameters
      BRepClass_FaceClassifier cl(occ, gp_Pnt2d(P[0], P[1]), 1e-9);
      // Only a state of IN counts as inside; OUT and ON both map to 0.
      EXPECT_EQ(ag_pt_in_face(f, uv[0], uv[1], &on), cl.State() == TopAbs_IN ? 1 : 0)
          << P[0] << " " << P[1];
      compared++;
    }
    EXPECT_GT(compared, 1500);
    ag_db_face(&f);
  }
  {
    SCOPED_TRACE("cylinder cut by a slanted line");
    const double A[3] = {0, 0, 0}, B[3] = {0, 0, 3};
    int st = 0;
    AG_SURFACE *cyl = ag_srf_cylinder(A, B, 1.0, &st);
    ASSERT_NE(cyl, nullptr);
    double ud[2], vd[2];
    ag_srf_get_domain(cyl, ud, vd);
    // Maps fractions of the parameter domain to (u, v), so the outline and the samples do not
    // depend on how the cylinder is parametrized.
    auto at = [&](double a, double b) {
      return std::array<double, 2>{ud[0] + a * (ud[1] - ud[0]), vd[0] + b * (vd[1] - vd[0])};
    };
    // The top runs from 0.8 of the height at the seam down to 0.3.
    const std::vector<std::array<double, 2>> outer = {at(0, 0), at(1, 0), at(1, 0.3), at(0, 0.8)};
    const auto hc = at(0.4, 0.2);
    const std::vector<NearHole> holes = {{hc[0], hc[1], 0.1 * (vd[1] - vd[0])}};
    Handle(Geom_BSplineSurface) occ_srf = PeerNearSurface(cyl);
    AG_FACE *f = NearUvLoopFace(cyl, outer, holes);
    ASSERT_NE(f, nullptr);
    // The same surface: a few points agree.
    for (double a : {0.1, 0.5, 0.9}) {
      const auto q = at(a, 0.5);
      double S[3];
      ag_eval_srf_pt(q[0], q[1], f->srf, S);
      gp_Pnt O = occ_srf->Value(q[0], q[1]);
      // Both surfaces must give the same point for the same (u, v), or comparing the answers in
      // the parameter plane would mean nothing.
      ASSERT_NEAR(O.Distance(gp_Pnt(S[0], S[1], S[2])), 0.0, 1e-12);
    }
    TopoDS_Face occ = PeerNearUvFace(occ_srf, outer, holes);
    int compared = 0, inside = 0;
    for (int k = 0; k < 2000; k++) {
      // The second fraction runs from -0.05 to 1.05, so some samples fall below and above the
      // cylinder's own range.
      const auto q = at(U(rng), -0.05 + 1.1 * U(rng));
      if (PeerNearGap(q[0], q[1], outer, holes) < 1e-7) continue;
      int on = 0;
      const int ours = ag_pt_in_face(f, q[0], q[1], &on);
      BRepClass_FaceClassifier cl(occ, gp_Pnt2d(q[0], q[1]), 1e-9);
      EXPECT_EQ(ours, cl.State() == TopAbs_IN ? 1 : 0) << q[0] << " " << q[1];
      compared++;
      inside += ours;
    }
    EXPECT_GT(compared, 1900);
    // The outline averages (0.8 + 0.3) / 2 = 0.55 of the height, half of the 1.1 sampled, so about
    // 1000 points less those in the hole should be inside. The bound catches a run where both
    // kernels answer outside nearly everywhere.
    EXPECT_GT(inside, 500);
    ag_db_face(&f);
  }
#endif
}

TEST(PeerFaceNear, ClosestPointDistancesAgreeWithOcct) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT is not installed (scripts/deps.sh test)";
#else
  const std::vector<NearHole> holes = {{1.0, 1.0, 0.5}, {2.6, 1.2, 0.7}};
  AG_FACE *f = NearHoledPlate(4, 2, holes);
  ASSERT_NE(f, nullptr);
  TopoDS_Face occ = PeerNearPlate(4, 2, holes);
  std::mt19937 rng(23);
  std::uniform_real_distribution<double> U(0.0, 1.0);
  for (int k = 0; k < 300; k++) {
    // The samples surround the plate by 1 on every side, so the closest point can lie within the
    // face, on its outline or on the rim of a hole.
    const double P[3] = {-1 + 6 * U(rng), -1 + 4 * U(rng), -1 + 2 * U(rng)};
    double uv[2] = {0, 0}, S[3];
    ASSERT_EQ(ag_face_closest_pt(f, P, uv), 1);
    ag_eval_srf_pt(uv[0], uv[1], f->srf, S);
    BRepExtrema_DistShapeShape d(BRepBuilderAPI_MakeVertex(gp_Pnt(P[0], P[1], P[2])).Vertex(), occ);
    ASSERT_TRUE(d.IsDone());
    // Distances are compared instead of positions because the closest point need not be unique:
    // from the centre of the first hole, every point of its rim is 0.5 away.
    EXPECT_NEAR(ag_v_dist(S, P, 3), d.Value(), 1e-9) << P[0] << " " << P[1] << " " << P[2];
  }
  ag_db_face(&f);
#endif
}
