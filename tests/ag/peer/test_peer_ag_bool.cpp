// The chains of new tedges of a shell boolean's front half against OCCT's
// BRepAlgoAPI_Section of the same shapes: every sample of A's chain curves
// lies within 1e-6 of OCCT's section (21 per curve), and the chains' total length equals
// the section's within 1e-6 relative (together a Hausdorff bound for
// curves without overlaps).  Transversal rows of the hard-case table.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>

#include <string>

#include "ag/ag.h"
#include "ag/ag_bool.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_sh_bool.h"
#include "bool_fixtures.h"

#if ZT_HAVE_OCCT
#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepAlgoAPI_Section.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListIteratorOfListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax1.hxx>
#include <gp_Ax2.hxx>
#include <gp_Trsf.hxx>
#endif

#if ZT_HAVE_OCCT
namespace {

TopoDS_Shape PbBox(double x0, double y0, double z0, double x1, double y1, double z1) {
  return BRepPrimAPI_MakeBox(gp_Pnt(x0, y0, z0), gp_Pnt(x1, y1, z1)).Shape();
}

struct PbRow {
  const char *name;  // the row of BoolCases()
  TopoDS_Shape a, b;
};

/* The length of A's chain curves (each new tedge's 3D curve once) and the
 * largest distance of 200 samples per curve from the section. */
void PbChains(AG_FACE_TEDLS *XA, const TopoDS_Shape &section, double *length, double *worst) {
  *length = *worst = 0;
  BRepExtrema_DistShapeShape dist;
  dist.LoadS2(section);
  for (AG_FACE_TEDLS *n = XA; n; n = n->next == XA ? nullptr : n->next)
    for (AG_TEDL_CHAIN *c = n->chains; c; c = c->next)
      for (AG_TEDL *e = c->first; e; e = e == c->last ? nullptr : e->next) {
        AG_CURVE *crv = ag_te_edge(e->te);
        double d[2];
        if (!crv || ag_crv_domain(crv, d) != 0) {
          *worst = 1e300;
          continue;
        }
        int fails = 0;
        *length += ag_leng_crv_tol(crv, 1e-10, &fails);
        for (int i = 0; i <= 20; i++) {
          double P[3];
          ag_eval_crv_pt(d[0] + (d[1] - d[0]) * i / 20.0, crv, P);
          dist.LoadS1(BRepBuilderAPI_MakeVertex(gp_Pnt(P[0], P[1], P[2])).Shape());
          dist.Perform();
          *worst = fmax(*worst, dist.IsDone() ? dist.Value() : 1e300);
        }
      }
}

}  // namespace
#endif

TEST(PeerShBool, ChainsOfAMatchTheSectionOfOcct) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT is not installed";
#else
  // Rows without coplanar faces: where faces share a plane the section
  // holds both faces' boundaries inside the other, the chains only the
  // other's.
  const PbRow rows[] = {
      {"overlapping boxes", PbBox(0, 0, 0, 2, 2, 2), PbBox(1, 1, 1, 3, 3, 3)},
      {"through hole", PbBox(0, 0, 0, 10, 10, 10),
       BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(5, 5, -1), gp_Dir(0, 0, 1)), 3.0, 12.0).Shape()},
      {"spheres", BRepPrimAPI_MakeSphere(1.0).Shape(),
       BRepPrimAPI_MakeSphere(gp_Pnt(1, 0, 0), 1.0).Shape()},
      {"sphere at a corner", PbBox(0, 0, 0, 10, 10, 10), BRepPrimAPI_MakeSphere(4.0).Shape()},
      {"sphere on its seam with poles",
       BRepPrimAPI_MakeSphere(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(1, 0, 0), gp_Dir(0, 0, 1)), 1.0).Shape(),
       PbBox(-2, 0, -2, 2, 2, 2)},
  };
  for (const PbRow &row : rows) {
    SCOPED_TRACE(row.name);
    const BoolCase *c = nullptr;
    for (const BoolCase &k : BoolCases())
      if (k.name == row.name) c = &k;
    ASSERT_NE(c, nullptr);
    AG_SHELL *A = c->build_a(), *B = c->build_b();
    AG_FACE_TEDLS *XA = nullptr, *XB = nullptr;
    int status = 0;
    ASSERT_EQ(ag_sh_bool_segs(A, B, 1e-6, &XA, &XB, &status), 0);
    BRepAlgoAPI_Section sec(row.a, row.b);
    ASSERT_TRUE(sec.IsDone());
    GProp_GProps g;
    BRepGProp::LinearProperties(sec.Shape(), g);
    double length, worst;
    PbChains(XA, sec.Shape(), &length, &worst);
    EXPECT_LT(worst, 1e-6);
    EXPECT_NEAR(length, g.Mass(), 1e-6 * g.Mass());
    ag_db_ffseg_list(&XA, 1);
    ag_db_ffseg_list(&XB, 1);
    ag_ob_delete_as(&A);
    ag_ob_delete_as(&B);
  }
#endif
}

TEST(PeerShBool, VolumesAndAreasAgreeWithOcctFuseCommonCut) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT is not installed";
#else
  // The rows our driver gets right, through BRepAlgoAPI_Fuse, _Common and
  // _Cut measured by BRepGProp: where OCCT's result is valid the volumes
  // agree within 1e-6 relative, and so do the areas; OCCT's invalid
  // results are printed by name.
  gp_Trsf turn;
  turn.SetRotation(gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), M_PI / 4);
  const TopoDS_Shape unit = PbBox(0, 0, 0, 1, 1, 1);
  const PbRow rows[] = {
      {"overlapping boxes", PbBox(0, 0, 0, 2, 2, 2), PbBox(1, 1, 1, 3, 3, 3)},
      {"coincident faces", unit, PbBox(0.5, 0, 0, 1.5, 1, 1)},
      {"sliver", unit, PbBox(1 - 1e-4, 0, 0, 2 - 1e-4, 1, 1)},
      {"turned copy", unit, BRepBuilderAPI_Transform(unit, turn, true).Shape()},
      {"through hole", PbBox(0, 0, 0, 10, 10, 10),
       BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(5, 5, -1), gp_Dir(0, 0, 1)), 3.0, 12.0).Shape()},
      {"spheres", BRepPrimAPI_MakeSphere(1.0).Shape(),
       BRepPrimAPI_MakeSphere(gp_Pnt(1, 0, 0), 1.0).Shape()},
      {"sphere at a corner", PbBox(0, 0, 0, 10, 10, 10), BRepPrimAPI_MakeSphere(4.0).Shape()},
      {"sphere on its seam with poles",
       BRepPrimAPI_MakeSphere(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(1, 0, 0), gp_Dir(0, 0, 1)), 1.0).Shape(),
       PbBox(-2, 0, -2, 2, 2, 2)},
  };
  for (const PbRow &row : rows) {
    const BoolCase *c = nullptr;
    for (const BoolCase &k : BoolCases())
      if (k.name == row.name) c = &k;
    ASSERT_NE(c, nullptr);
    for (int op = 0; op < 3; op++) {
      SCOPED_TRACE(std::string(row.name) + " " + std::to_string(op));
      TopoDS_Shape o = op == 0   ? BRepAlgoAPI_Fuse(row.a, row.b).Shape()
                       : op == 1 ? BRepAlgoAPI_Common(row.a, row.b).Shape()
                                 : BRepAlgoAPI_Cut(row.a, row.b).Shape();
      if (!BRepCheck_Analyzer(o).IsValid()) {
        printf("occt: %s op %d: invalid result\n", row.name, op);
        continue;
      }
      GProp_GProps gv, ga;
      BRepGProp::VolumeProperties(o, gv);
      BRepGProp::SurfaceProperties(o, ga);
      AG_SHELL *A = c->build_a(), *B = c->build_b();
      int status = 0;
      AG_SHELL *sh = op == 0   ? ag_sh_bool(A, B, 1e-6, &status)
                     : op == 1 ? ag_sh_bool_flip2(A, B, 1e-6, &status)
                               : ag_sh_bool_flip1(A, B, 1e-6, &status);
      ASSERT_NE(sh, nullptr);
      const BoolMeasure m = BoolMeasureShell(sh, 1e-4, 1e-6);
      EXPECT_NEAR(m.volume, gv.Mass(), fmax(1e-6 * gv.Mass(), 2 * m.volume_err));
      EXPECT_NEAR(m.area, ga.Mass(), fmax(1e-6 * ga.Mass(), 2 * m.area_err));
      ag_ob_delete_as(&sh);
      ag_ob_delete_as(&A);
      ag_ob_delete_as(&B);
    }
  }
#endif
}

TEST(PeerShBool, TrimsAndCavitiesAgreeWithOcct) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT is not installed";
#else
  // The trim (A's surface outside B) against the faces of OCCT's Cut that
  // its history traces to A (A's faces not deleted, as modified or as
  // they are), by area; and a box minus a ball inside it, our part with a
  // cavity against OCCT's solid with a void, by volume.
  auto area = [](const TopoDS_Shape &s) {
    GProp_GProps g;
    BRepGProp::SurfaceProperties(s, g);
    return g.Mass();
  };
  const PbRow rows[] = {
      {"overlapping boxes", PbBox(0, 0, 0, 2, 2, 2), PbBox(1, 1, 1, 3, 3, 3)},
      {"through hole", PbBox(0, 0, 0, 10, 10, 10),
       BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(5, 5, -1), gp_Dir(0, 0, 1)), 3.0, 12.0).Shape()},
      {"sphere at a corner", PbBox(0, 0, 0, 10, 10, 10), BRepPrimAPI_MakeSphere(4.0).Shape()},
      // The unit sphere with its poles on the x axis and its seam meridian
      // through (0, 0, 1), as ours.
      {"sphere on its seam with poles",
       BRepPrimAPI_MakeSphere(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(1, 0, 0), gp_Dir(0, 0, 1)), 1.0).Shape(),
       PbBox(-2, 0, -2, 2, 2, 2)},
  };
  for (const PbRow &row : rows) {
    SCOPED_TRACE(row.name);
    const BoolCase *c = nullptr;
    for (const BoolCase &k : BoolCases())
      if (k.name == row.name) c = &k;
    ASSERT_NE(c, nullptr);
    BRepAlgoAPI_Cut cut(row.a, row.b);
    ASSERT_TRUE(cut.IsDone());
    double theirs = 0;
    for (TopExp_Explorer x(row.a, TopAbs_FACE); x.More(); x.Next()) {
      if (cut.IsDeleted(x.Current())) continue;
      const TopTools_ListOfShape &mod = cut.Modified(x.Current());
      if (mod.IsEmpty()) theirs += area(x.Current());
      for (TopTools_ListIteratorOfListOfShape it(mod); it.More(); it.Next()) theirs += area(it.Value());
    }
    AG_SHELL *A = c->build_a(), *B = c->build_b();
    AG_OB *trim = nullptr;
    ASSERT_EQ(ag_bool_trim(A, B, &trim), 0);
    const BoolMeasure m = BoolMeasureShell(static_cast<AG_SHELL *>(trim), 1e-4, 1e-6);
    EXPECT_NEAR(m.area, theirs, fmax(1e-6 * theirs, 2 * m.area_err));
    ag_ob_delete(&trim);
    ag_ob_delete_as(&A);
    ag_ob_delete_as(&B);
  }
  const TopoDS_Shape void_solid =
      BRepAlgoAPI_Cut(PbBox(-2, -2, -2, 2, 2, 2), BRepPrimAPI_MakeSphere(1.0).Shape()).Shape();
  ASSERT_TRUE(BRepCheck_Analyzer(void_solid).IsValid());
  GProp_GProps gv;
  BRepGProp::VolumeProperties(void_solid, gv);
  const double o[3] = {0, 0, 0};
  AG_SHELL *box = BoolBox(-2, -2, -2, 2, 2, 2), *ball = BoolSphere(o, 1);
  AG_OB *part = nullptr;
  ASSERT_EQ(ag_bool_difference(box, ball, &part), 1);
  ASSERT_NE(part, nullptr);
  ASSERT_EQ(ag_type(part), AG_ID_PART);
  double ours = 0;
  int shells = 0;
  for (AG_SHELL *sh = static_cast<AG_SHELL *>(ag_ob_get(part, 0)), *s0 = sh; sh;
       sh = sh->next == s0 ? nullptr : sh->next, shells++)
    ours += BoolMeasureShell(sh, 1e-6, 1e-6).volume;
  EXPECT_EQ(shells, 2);
  EXPECT_NEAR(ours, gv.Mass(), 1e-6 * gv.Mass());
  EXPECT_NEAR(ours, 64 - 4 * M_PI / 3, 1e-6 * 64);
  ag_ob_delete(&part);
  ag_ob_delete_as(&box);
  ag_ob_delete_as(&ball);
#endif
}
