// The offset of a trimmed freeform face beside OCCT's: the top of a
// bicubic slab with a cylinder's bore, offset by 0.5 through the object
// entry (at the kernel's distance tolerance) and the face offset at 1e-5,
// and, the same face written as IGES 144 and read by OCCT, through
// BRepOffsetAPI_MakeOffsetShape (PerformBySimple).  Ours are measured
// against exact offset points of the base face and against OCCT's offset,
// and the areas compared.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>

#include <array>
#include <string>
#include <vector>

#include "ag/ag.h"
#include "bool_fixtures.h"
#include "iges_bridge_util.h"
#include "peer_iges_file.h"
#include "topo_fixtures.h"

#if ZT_HAVE_OCCT
#include <BRepGProp.hxx>
#include <BRepOffsetAPI_MakeOffsetShape.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_Surface.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <IGESControl_Reader.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#endif


namespace {

const double kD = 0.5;

/* The bored top of a gentle slab (rise 0.15): its least radius of
 * curvature, 1/1.35 at the corners' saddles, stays above the offset
 * distance, so the exact offset has no folds.
 *
 * Exact offset points of the base face: S + d n at a grid of (u, v) clear
 * of the bore (the face's x and y are its u and v), each with its (u, v). */
std::vector<std::array<double, 5>> ExactOffsetPoints(AG_FACE *base) {
  std::vector<std::array<double, 5>> pts;
  for (int i = 0; i <= 24; i++)
    for (int j = 0; j <= 24; j++) {
      const double u = 0.01 + 0.98 * i / 24, v = 0.01 + 0.98 * j / 24;
      if (hypot(u - 0.5, v - 0.5) < 0.22) continue;
      double S[3], Su[3], Sv[3], N[3];
      if (ag_eval_srf_d1(u, v, base->srf, S, Su, Sv) < 0) continue;
      ag_v_cross(Su, Sv, N);
      if (base->flipnorm) ag_v_neg(N, N, 3);
      ag_v_unit(N, 3);
      pts.push_back({S[0] + kD * N[0], S[1] + kD * N[1], S[2] + kD * N[2], u, v});
    }
  return pts;
}


}  // namespace

TEST(FaceOffsetPeer, BoredBumpTopBesideOcct) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT is not installed (libocct-modeling-algorithms-dev): the offset comparison "
                  "is skipped";
#else
  AG_FACE *base = BoolBoredSlabTop(0.15);
  ASSERT_NE(nullptr, base);
  AG_FACE *ours = nullptr;
  ASSERT_EQ(0, ag_offset_object(base, kD, &ours));
  ASSERT_NE(nullptr, ours);
  const auto exact = ExactOffsetPoints(base);
  ASSERT_GT(exact.size(), 400u);

  ZT_PEER_ALLOCATIONS_NOT_CHECKED;
  IGESControl_Reader reader;
  ASSERT_EQ(IFSelect_RetDone, reader.ReadFile(WriteIgesFile(base, 0, 144, "bored_bump_top.igs").c_str()));
  reader.TransferRoots();
  TopExp_Explorer e(reader.OneShape(), TopAbs_FACE);
  ASSERT_TRUE(e.More());
  const TopoDS_Face occt_base = TopoDS::Face(e.Current());
  BRepOffsetAPI_MakeOffsetShape maker;
  maker.PerformBySimple(occt_base, kD);
  ASSERT_TRUE(maker.IsDone());
  TopExp_Explorer oe(maker.Shape(), TopAbs_FACE);
  ASSERT_TRUE(oe.More());
  const TopoDS_Face occt_off = TopoDS::Face(oe.Current());
  Handle(Geom_Surface) occt_srf = BRep_Tool::Surface(occt_off);

  // The object entry works at the kernel's distance tolerance; the face
  // offset below at a tight one.
  double tol = 0.0;
  ag_tol_dist(&tol);
  int st = 0, er = 0;
  AG_FACE *tight = ag_face_offset(base, base->flipnorm ? -kD : kD, 1e-5, 1e-5, 1e-10, &st, &er);
  ASSERT_NE(nullptr, tight);
  EXPECT_EQ(0, st);
  EXPECT_EQ(0, er);
  struct Run {
    const char *name;
    AG_FACE *face;
    double tol;
  } runs[] = {{"object entry", ours, tol}, {"tight face offset", tight, 1e-5}};
  for (const Run &r : runs) {
    SCOPED_TRACE(r.name);
    double worst_ours = 0, worst_occt = 0;
    for (const auto &X : exact) {
      double uv[2] = {X[3], X[4]}, Q[3];
      ASSERT_LE(0, ag_pt_srf_param(r.face->srf, X.data(), 0, uv));
      ASSERT_LE(0, ag_eval_srf_pt(uv[0], uv[1], r.face->srf, Q));
      worst_ours = fmax(worst_ours, ag_v_dist(X.data(), Q, 3));
      // And our offset point against OCCT's offset surface.
      GeomAPI_ProjectPointOnSurf proj(gp_Pnt(Q[0], Q[1], Q[2]), occt_srf);
      ASSERT_GT(proj.NbPoints(), 0);
      worst_occt = fmax(worst_occt, proj.LowerDistance());
    }
    double area = 0, area_err = 0;
    ASSERT_LE(ag_face_area(r.face, 0.0, 1e-9, &area, &area_err), 1);
    GProp_GProps g;
    BRepGProp::SurfaceProperties(occt_off, g, 1e-9);
    printf("%s at %g: largest distance from exact offset points %.3g, from OCCT's offset %.3g; "
           "area %.10g, OCCT's %.10g\n",
           r.name, r.tol, worst_ours, worst_occt, area, g.Mass());
    EXPECT_LE(worst_ours, r.tol);
    EXPECT_LE(worst_occt, r.tol);
    // The trimming loops are fitted within the same tolerance: the area
    // is off by at most that band along the face's perimeter (about 5).
    EXPECT_NEAR(g.Mass(), area, 5 * r.tol);
  }

  AG_OB *o = ours;
  ag_ob_delete(&o);
  o = tight;
  ag_ob_delete(&o);
  o = base;
  ag_ob_delete(&o);
#endif
}
