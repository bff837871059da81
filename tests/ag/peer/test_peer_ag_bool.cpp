// The chains of new tedges of a shell boolean's front half against OCCT's
// BRepAlgoAPI_Section of the same shapes: every sample of A's chain curves
// lies within 1e-6 of OCCT's section (21 per curve), and the chains' total length equals
// the section's within 1e-6 relative (together a Hausdorff bound for
// curves without overlaps).  Transversal rows of the hard-case table.
#include <gtest/gtest.h>
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_sh_bool.h"
#include "bool_fixtures.h"

#if ZT_HAVE_OCCT
#include <BRepAlgoAPI_Section.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <GProp_GProps.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax2.hxx>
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
