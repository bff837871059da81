// The geometry interface's loft and one-rail sweep beside OCCT on the same
// input: a loft through four different sections against
// BRepOffsetAPI_ThruSections (smoothing on), and sweep1 of a circle along a
// quarter-circle rail, typed into zt_main, against
// BRepOffsetAPI_MakePipeShell and the exact quarter torus.
#ifdef ZT_HAVE_OCCT
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepGProp.hxx>
#include <BRepOffsetAPI_MakePipeShell.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRep_Tool.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <GProp_GProps.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>
#include <math.h>

#include <string>
#include <vector>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "ag/ag_curve.h"
#include "command_fixture.h"
#include "commands/shapes.h"
#include "gi/gi_loft.h"
#include "gi/gi_services.h"
#include "gi_test_shapes.h"

using namespace command_fixture;
using namespace gi_test_shapes;

namespace {

constexpr int kPoints = 8;

// The control points of section k: a wave across x at height z = k.
std::vector<gp_Pnt> SectionPoles(int k) {
  std::vector<gp_Pnt> p;
  for (int i = 0; i < kPoints; i++)
    p.push_back(gp_Pnt(i, (0.4 + 0.2 * k) * sin(0.9 * i + 0.5 * k), 1.5 * k + 0.1 * sin(0.6 * i)));
  return p;
}

// Clamped uniform knots of the cubic sections: AF form (no end knots) and
// OCCT form (knots and multiplicities).
std::vector<double> AfKnots() {
  std::vector<double> k = {0, 0};
  for (int i = 0; i <= kPoints - 3; i++) k.push_back(i);
  k.push_back(kPoints - 3);
  k.push_back(kPoints - 3);
  return k;
}

Handle(Geom_BSplineCurve) PeerSection(int k) {
  const std::vector<gp_Pnt> p = SectionPoles(k);
  TColgp_Array1OfPnt poles(1, kPoints);
  for (int i = 0; i < kPoints; i++) poles(i + 1) = p[i];
  const int spans = kPoints - 3;
  TColStd_Array1OfReal knots(1, spans + 1);
  TColStd_Array1OfInteger mults(1, spans + 1);
  for (int i = 0; i <= spans; i++) {
    knots(i + 1) = i;
    mults(i + 1) = i == 0 || i == spans ? 4 : 1;
  }
  return new Geom_BSplineCurve(poles, knots, mults, 3);
}

AG_OB *KernelSection(int k) {
  std::vector<double> flat;
  for (const gp_Pnt &q : SectionPoles(k)) flat.insert(flat.end(), {q.X(), q.Y(), q.Z()});
  std::vector<double> knot = AfKnots();
  AF_NURB n;
  AF_InitNurb(3, 0, 4, kPoints, flat.data(), knot.data(), &n);
  AG_SPLINE *bs = nullptr;
  if (AF_ConvertNurbToAG_SPLINE(&n, &bs) != 0) return nullptr;
  return ag_crv_from_bs(bs);
}

std::vector<Handle(Geom_Surface)> FacesOf(const TopoDS_Shape &shape) {
  std::vector<Handle(Geom_Surface)> out;
  for (TopExp_Explorer e(shape, TopAbs_FACE); e.More(); e.Next())
    out.push_back(BRep_Tool::Surface(TopoDS::Face(e.Current())));
  return out;
}

// The distance of p to the nearest of the surfaces.
double DistanceTo(const gp_Pnt &p, const std::vector<Handle(Geom_Surface)> &srfs) {
  double best = 1e300;
  for (const Handle(Geom_Surface) &s : srfs) {
    GeomAPI_ProjectPointOnSurf proj(p, s);
    if (proj.NbPoints() > 0) best = fmin(best, proj.LowerDistance());
  }
  return best;
}

// The distance of p to our surface, by the kernel's point inversion.
double DistanceToKernel(const gp_Pnt &p, AG_SURFACE *srf) {
  const double x[3] = {p.X(), p.Y(), p.Z()};
  double uv[2], q[3];
  if (ag_pt_srf_param(srf, x, 0, uv) < 0 || ag_eval_srf_pt(uv[0], uv[1], srf, q) < 0) return 1e300;
  return sqrt((q[0] - x[0]) * (q[0] - x[0]) + (q[1] - x[1]) * (q[1] - x[1]) + (q[2] - x[2]) * (q[2] - x[2]));
}

}  // namespace

class GiLoftPeerTest : public CommandTest {};

TEST_F(GiLoftPeerTest, ALoftThroughFourSectionsHoldsThemAsThruSectionsDoes) {
  GI_ShapeList *l = nullptr;
  ASSERT_EQ(GI_NewShapeList(2, 4, &l), 0);
  for (int k = 0; k < 4; k++) {
    l->curves[k] = KernelSection(k);
    ASSERT_NE(l->curves[k], nullptr);
  }
  l->count = 4;
  AG_SURFACE *srf = nullptr;
  ASSERT_EQ(GI_LoftShapesToSurface(l, GI_LOFT_CUBIC, 0, 0.0, 0, 0, &srf), 0);
  ASSERT_NE(srf, nullptr);
  BRepOffsetAPI_ThruSections ts(Standard_False, Standard_False);
  ts.SetSmoothing(Standard_True);
  for (int k = 0; k < 4; k++)
    ts.AddWire(BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(PeerSection(k)).Edge()).Wire());
  ts.Build();
  ASSERT_TRUE(ts.IsDone());
  const std::vector<Handle(Geom_Surface)> peer = FacesOf(ts.Shape());
  // Both surfaces hold every section.
  double ours = 0, theirs = 0;
  for (int k = 0; k < 4; k++) {
    Handle(Geom_BSplineCurve) c = PeerSection(k);
    for (int i = 0; i <= 40; i++) {
      const gp_Pnt p = c->Value(c->FirstParameter() + (c->LastParameter() - c->FirstParameter()) * i / 40);
      ours = fmax(ours, DistanceToKernel(p, srf));
      theirs = fmax(theirs, DistanceTo(p, peer));
    }
  }
  EXPECT_LE(ours, 1e-9);
  EXPECT_LE(theirs, 1e-6);
  // Between the sections the two surfaces stay close (5.4e-3 apart over
  // sections 1.5 apart): both interpolate the same sections with cubic
  // blending.
  double gap = 0;
  for (const std::vector<double> &p : SurfaceSamples(srf, 16))
    gap = fmax(gap, DistanceTo(gp_Pnt(p[0], p[1], p[2]), peer));
  EXPECT_LE(gap, 0.02) << "largest distance of our loft from OCCT's";
  AG_OB *o = srf;
  ag_ob_delete(&o);
  for (int k = 0; k < 4; k++) ag_ob_delete(&l->curves[k]);
  GI_FreeShapeList(&l);
}

class GiSweepPeerTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    GI_SetDeleteInputsMode(0);
  }
  void TearDown() override {
    GI_SetDeleteInputsMode(2);
    CommandTest::TearDown();
  }
};

TEST_F(GiSweepPeerTest, ACircleAlongAQuarterCircleIsTheQuarterTorusOfMakePipeShell) {
  // Rail: the quarter circle of radius 5 about the origin in z = 0, from
  // (5, 0, 0) to (0, 5, 0).  Section: the circle of radius 1 about the
  // rail's start, in the plane x-z that is normal to the rail there.
  const double R = 5, r = 1;
  // OCCT's pipe of the same circle along the same arc.
  Handle(Geom_TrimmedCurve) arc = GC_MakeArcOfCircle(gp_Circ(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), R),
                                                     gp_Pnt(R, 0, 0), gp_Pnt(0, R, 0), Standard_True);
  BRepOffsetAPI_MakePipeShell pipe(BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(arc).Edge()).Wire());
  const gp_Circ profile(gp_Ax2(gp_Pnt(R, 0, 0), gp_Dir(0, 1, 0), gp_Dir(1, 0, 0)), r);
  pipe.Add(BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(profile).Edge()).Wire());
  pipe.Build();
  ASSERT_TRUE(pipe.IsDone());
  GProp_GProps props;
  BRepGProp::SurfaceProperties(pipe.Shape(), props);
  const double exact = M_PI * M_PI * r * R;  // (2 pi r)(2 pi R) / 4
  EXPECT_NEAR(props.Mass(), exact, exact * 1e-9);
  const std::vector<Handle(Geom_Surface)> peer = FacesOf(pipe.Shape());
  // Our surface follows the rail's fit: the tighter the rail tolerance,
  // the nearer the torus.
  struct Row {
    const char *tolerance;
    double off, area;
  };
  for (const Row &row : {Row{"0.001", 1e-3, 1e-4}, Row{"0.00001", 1e-4, 1e-5}}) {
    SCOPED_TRACE(row.tolerance);
    ShapeInput rail = WorldShape(R, M_PI / 2);
    AddKernelObject(ArcFromInput(&rail));
    ShapeInput section = WorldShape(r, 0);
    section.frame.origin[0] = R;
    section.frame.yaxis[1] = 0;
    section.frame.yaxis[2] = 1;
    AddKernelObject(CircleFromInput(&section));
    const double onSection[3] = {R + r, 0, 0}, onRail[3] = {R * cos(M_PI / 4), R * sin(M_PI / 4), 0};
    CommandRun run = Run({"sweep1", ClickAt("Top", onSection), "enter", ClickAt("Top", onRail), "Tolerance",
                          row.tolerance, "enter"});
    EXPECT_TRUE(run.Printed("Rail fitting tolerance <0.01>: ")) << run.Text();
    ASSERT_EQ(run.created.size(), 1u) << run.Text();
    AG_OB *ours = run.Object(0);
    EXPECT_NEAR(ObjectArea(ours), props.Mass(), exact * row.area);
    // Samples at radius r from the rail circle, and on OCCT's pipe.
    double offTorus = 0, offPeer = 0;
    for (const std::vector<double> &p : SurfaceSamples(ours, 12)) {
      offTorus = fmax(offTorus, fabs(hypot(hypot(p[0], p[1]) - R, p[2]) - r));
      offPeer = fmax(offPeer, DistanceTo(gp_Pnt(p[0], p[1], p[2]), peer));
    }
    EXPECT_LE(offTorus, row.off);
    EXPECT_LE(offPeer, row.off);
    FreeAllHeaders();
  }
}

#endif
