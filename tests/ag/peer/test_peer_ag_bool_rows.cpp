// The rows of the hard-case table that the other peer tests of the shell
// booleans leave out (touching and identical shells, the tangent and
// equal cylinders, the seam sphere, the cones, the tori, the freeform
// slabs), through OCCT's BRepAlgoAPI_Fuse, _Common and _Cut on the same
// shapes, measured by BRepGProp and checked by BRepCheck_Analyzer.  Where
// OCCT's result is valid and right (its volume within 1e-6 of the exact
// one) ours agrees with it; an empty OCCT result (volume 0) is our null.
// OCCT's invalid or wrong results are printed by row and fail nothing.
// Then A's chains against BRepAlgoAPI_Section on the transversal rows.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>

#include <string>

#include "ag/ag.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_sh_bool.h"
#include "bool_fixtures.h"

#if ZT_HAVE_OCCT
#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepAlgoAPI_Section.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <GProp_GProps.hxx>
#include <Geom_BezierSurface.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax1.hxx>
#include <gp_Ax2.hxx>
#include <gp_Trsf.hxx>
#endif

#if ZT_HAVE_OCCT
namespace {

TopoDS_Shape PrBox(double x0, double y0, double z0, double x1, double y1, double z1) {
  return BRepPrimAPI_MakeBox(gp_Pnt(x0, y0, z0), gp_Pnt(x1, y1, z1)).Shape();
}

TopoDS_Shape PrCylinder(double x, double y, double z, const gp_Dir &d, double r, double h) {
  return BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(x, y, z), d), r, h).Shape();
}

/* The slab of the table: the bicubic face z = 1 + 5.4 x(1-x) y(1-y)
 * extruded by (0, 0, 0.5), moved by (dx, dy, dz). */
TopoDS_Shape PrSlab(double dx, double dy, double dz) {
  TColgp_Array2OfPnt P(1, 4, 1, 4);
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      const bool inner = i > 0 && i < 3 && j > 0 && j < 3;
      P(i + 1, j + 1) = gp_Pnt(i / 3.0 + dx, j / 3.0 + dy, (inner ? 1.6 : 1.0) + dz);
    }
  Handle(Geom_BezierSurface) s = new Geom_BezierSurface(P);
  const TopoDS_Shape f = BRepBuilderAPI_MakeFace(s, 1e-7).Face();
  return BRepPrimAPI_MakePrism(f, gp_Vec(0, 0, 0.5)).Shape();
}

TopoDS_Shape PrCone() {
  return BRepPrimAPI_MakeCone(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 1.0, 0.0, 2.0).Shape();
}

TopoDS_Shape PrTorus() { return BRepPrimAPI_MakeTorus(2.0, 0.5).Shape(); }

struct PrRow {
  const char *name;  // the row of BoolCases()
  TopoDS_Shape a, b;
};

const BoolCase *PrCase(const char *name) {
  for (const BoolCase &k : BoolCases())
    if (k.name == name) return &k;
  return nullptr;
}

double PrVolume(const TopoDS_Shape &s) {
  GProp_GProps g;
  BRepGProp::VolumeProperties(s, g);
  return g.Mass();
}

double PrArea(const TopoDS_Shape &s) {
  GProp_GProps g;
  BRepGProp::SurfaceProperties(s, g);
  return g.Mass();
}

}  // namespace
#endif

TEST(PeerShBoolRows, EveryOtherRowAgreesWithOcctFuseCommonCut) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT is not installed";
#else
  const TopoDS_Shape unit = PrBox(0, 0, 0, 1, 1, 1);
  gp_Trsf tilt;
  tilt.SetRotation(gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 1, 0)), asin(0.25));
  const PrRow rows[] = {
      {"touching faces", unit, PrBox(1, 0.5, 0, 2, 1.5, 1)},
      {"identical copy", unit, PrBox(0, 0, 0, 1, 1, 1)},
      {"below tolerance", unit, PrBox(0.5, 1e-7, 0, 1.5, 1 + 1e-7, 1)},
      {"tangent cylinder", PrBox(0, -2, 0, 4, 2, 3), PrCylinder(1, 0, 1, gp_Dir(1, 0, 0), 1, 4)},
      {"equal perpendicular cylinders", PrCylinder(-2, 0, 0, gp_Dir(1, 0, 0), 1, 4),
       PrCylinder(0, -2, 0, gp_Dir(0, 1, 0), 1, 4)},
      {"sphere on its seam", BRepPrimAPI_MakeSphere(sqrt(2.0)).Shape(), PrBox(-2, 1, -2, 2, 2, 2)},
      {"cone apex on a face", PrCone(), PrBox(0, -2, -1, 2, 2, 3)},
      {"cone in cylinder", PrCone(), PrCylinder(0, 0, -1, gp_Dir(0, 0, 1), 0.5, 4)},
      {"torus on its equator", PrTorus(), PrBox(-3, -3, 0, 3, 3, 1)},
      {"torus on a bitangent plane", PrTorus(),
       BRepBuilderAPI_Transform(PrBox(-3, -3, 0, 3, 3, 3), tilt, true).Shape()},
      {"freeform cut", PrSlab(0, 0, 0), PrBox(0, -1, -1, 0.5, 2, 3)},
      {"freeform overlap", PrSlab(0, 0, 0), PrSlab(0, 0, 0.25)},
      {"freeform crossing", PrSlab(0, 0, 0), PrSlab(0.5, 0.5, 0)},
      {"freeform touching", PrSlab(0, 0, 0), PrSlab(0, 0, 0.5)},
  };
  for (const PrRow &row : rows) {
    const BoolCase *c = PrCase(row.name);
    ASSERT_NE(c, nullptr) << row.name;
    for (int op = 0; op < 3; op++) {
      SCOPED_TRACE(std::string(row.name) + " " + std::to_string(op));
      const BoolExpect &x = op == 0 ? c->uni : op == 1 ? c->inter : c->diff;
      const TopoDS_Shape o = op == 0   ? BRepAlgoAPI_Fuse(row.a, row.b).Shape()
                             : op == 1 ? BRepAlgoAPI_Common(row.a, row.b).Shape()
                                       : BRepAlgoAPI_Cut(row.a, row.b).Shape();
      const double theirs = PrVolume(o);
      AG_SHELL *A = c->build_a(), *B = c->build_b();
      const double va = BoolMeasureShell(A, 1e-6, -1).volume;
      // The exact volume: the row's, A's own where the row says "A", 0
      // where it says "empty".
      const double exact = x.kind == kBoolShell ? x.volume : x.kind == kBoolSameA ? va : 0.0;
      if (!BRepCheck_Analyzer(o).IsValid() || fabs(theirs - exact) > 1e-6 * fmax(exact, 1.0)) {
        printf("occt: %s op %d: %s, volume %.10g for %.10g\n", row.name, op,
               BRepCheck_Analyzer(o).IsValid() ? "valid" : "invalid", theirs, exact);
        ag_ob_delete_as(&A);
        ag_ob_delete_as(&B);
        continue;
      }
      int status = 0;
      AG_SHELL *sh = op == 0   ? ag_sh_bool(A, B, 1e-6, &status)
                     : op == 1 ? ag_sh_bool_flip2(A, B, 1e-6, &status)
                               : ag_sh_bool_flip1(A, B, 1e-6, &status);
      EXPECT_EQ(status, 0);
      if (!sh) {
        // Null without error: nothing crossed, right where OCCT's result
        // is empty or is A itself.
        EXPECT_TRUE(theirs == 0.0 || fabs(theirs - va) <= 1e-6 * va) << theirs;
      } else {
        // Ours measured to 1e-9; the areas too where OCCT's is right.
        const BoolMeasure m = BoolMeasurePrecise(sh);
        EXPECT_NEAR(m.volume, theirs, 1e-6 * theirs);
        const double area = PrArea(o), want = x.kind == kBoolShell ? x.area : m.area;
        if (fabs(area - want) <= 1e-6 * want) {
          EXPECT_NEAR(m.area, area, 1e-6 * area);
        } else {
          printf("occt: %s op %d: area %.10g for %.10g\n", row.name, op, area, want);
        }
        printf("%s op %d: ours %.10g, occt %.10g, exact %.10g; areas %.10g, %.10g\n", row.name, op,
               m.volume, theirs, exact, m.area, area);
        ag_ob_delete_as(&sh);
      }
      ag_ob_delete_as(&A);
      ag_ob_delete_as(&B);
    }
  }
#endif
}

TEST(PeerShBoolRows, ChainsOfTransversalRowsMatchTheSectionOfOcct) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT is not installed";
#else
  // Every sample of A's chain curves within 1e-6 of OCCT's section (21 per
  // curve), and the chains' total length the section's within 1e-6
  // relative.  Rows without shared planes (where faces share a plane the
  // section holds both faces' boundaries, the chains only the other's:
  // the turned copy's top and bottom) and without touching lines (the
  // tangent cylinder's line on the box's bottom is in the section, not a
  // crossing chain).  Where the exact length is known and OCCT's section
  // misses it, OCCT's is printed and ours is checked against the exact.
  gp_Trsf tilt;
  tilt.SetRotation(gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 1, 0)), asin(0.25));
  struct Row {
    PrRow shapes;
    double exact;  // the chains' length, 0 where not known in closed form
  };
  const Row rows[] = {
      {{"equal perpendicular cylinders", PrCylinder(-2, 0, 0, gp_Dir(1, 0, 0), 1, 4),
        PrCylinder(0, -2, 0, gp_Dir(0, 1, 0), 1, 4)},
       0},
      {{"sphere on its seam", BRepPrimAPI_MakeSphere(sqrt(2.0)).Shape(), PrBox(-2, 1, -2, 2, 2, 2)},
       2 * M_PI},
      {{"cone in cylinder", PrCone(), PrCylinder(0, 0, -1, gp_Dir(0, 0, 1), 0.5, 4)}, 2 * M_PI},
      {{"torus on its equator", PrTorus(), PrBox(-3, -3, 0, 3, 3, 1)}, 8 * M_PI},
      {{"freeform crossing", PrSlab(0, 0, 0), PrSlab(0.5, 0.5, 0)}, 0},
      {{"cone apex on a face", PrCone(), PrBox(0, -2, -1, 2, 2, 3)}, 2 * sqrt(5.0) + 2},
      // The two Villarceau circles of radius 2.
      {{"torus on a bitangent plane", PrTorus(),
        BRepBuilderAPI_Transform(PrBox(-3, -3, 0, 3, 3, 3), tilt, true).Shape()},
       8 * M_PI},
      {{"freeform cut", PrSlab(0, 0, 0), PrBox(0, -1, -1, 0.5, 2, 3)}, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.shapes.name);
    const BoolCase *c = PrCase(row.shapes.name);
    ASSERT_NE(c, nullptr);
    AG_SHELL *A = c->build_a(), *B = c->build_b();
    AG_FACE_TEDLS *XA = nullptr, *XB = nullptr;
    int status = 0;
    ASSERT_EQ(ag_sh_bool_segs(A, B, 1e-6, &XA, &XB, &status), 0);
    BRepAlgoAPI_Section sec(row.shapes.a, row.shapes.b);
    ASSERT_TRUE(sec.IsDone());
    GProp_GProps g;
    BRepGProp::LinearProperties(sec.Shape(), g);
    BRepExtrema_DistShapeShape dist;
    dist.LoadS2(sec.Shape());
    double length = 0, worst = 0;
    for (AG_FACE_TEDLS *n = XA; n; n = n->next == XA ? nullptr : n->next)
      for (AG_TEDL_CHAIN *ch = n->chains; ch; ch = ch->next)
        for (AG_TEDL *e = ch->first; e; e = e == ch->last ? nullptr : e->next) {
          AG_CURVE *crv = ag_te_edge(e->te);
          double d[2];
          ASSERT_TRUE(crv && ag_crv_domain(crv, d) == 0);
          int fails = 0;
          length += ag_leng_crv_tol(crv, 1e-10, &fails);
          for (int i = 0; i <= 20; i++) {
            double P[3];
            ag_eval_crv_pt(d[0] + (d[1] - d[0]) * i / 20.0, crv, P);
            dist.LoadS1(BRepBuilderAPI_MakeVertex(gp_Pnt(P[0], P[1], P[2])).Shape());
            dist.Perform();
            worst = fmax(worst, dist.IsDone() ? dist.Value() : 1e300);
          }
        }
    printf("%s: chains %.12g, section %.12g, exact %.12g, farthest sample %.3g\n", row.shapes.name,
           length, g.Mass(), row.exact, worst);
    if (row.exact > 0 && fabs(g.Mass() - row.exact) > 1e-6 * row.exact) {
      printf("occt: %s: section of length %.12g for %.12g\n", row.shapes.name, g.Mass(), row.exact);
      EXPECT_NEAR(length, row.exact, 1e-6 * row.exact);
    } else {
      EXPECT_LT(worst, 1e-6);
      EXPECT_NEAR(length, g.Mass(), 1e-6 * g.Mass());
      if (row.exact > 0) {
        EXPECT_NEAR(length, row.exact, 1e-6 * row.exact);
      }
    }
    ag_db_ffseg_list(&XA, 1);
    ag_db_ffseg_list(&XB, 1);
    ag_ob_delete_as(&A);
    ag_ob_delete_as(&B);
  }
#endif
}
