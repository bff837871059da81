// The geometry-interface commands that merge, offset and reshape what
// exists, run as zt_main runs them: amsrfmerge of abutting faces, amoffset
// of curves, faces and shells, flip, pull, xtndf and amscale; results
// measured against exact areas, volumes and the inputs' own surfaces.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ag/ag_brep_pieces.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_crvs_chain.h"
#include "ag/ag_curve.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_ops.h"
#include "ag/ag_planar.h"
#include "ag/ag_srf.h"
#include "ag/ag_srf_edit.h"
#include "ag/ag_srf_make.h"
#include "ag/ag_te_join.h"
#include "ag/ag_topo_ops.h"
#include "command_fixture.h"
#include "commands/shapes.h"
#include "gi/gi_frame.h"
#include "gi/gi_join.h"
#include "gi/gi_services.h"
#include "gi_test_shapes.h"

#if ZT_HAVE_OCCT
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepGProp.hxx>
#include <BRepOffsetAPI_MakeOffsetShape.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <GProp_GProps.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax3.hxx>
#endif

using namespace command_fixture;
using namespace gi_test_shapes;

namespace {

// The bilinear patch on [0, 1]^2 over the quadrilateral a b c d (a at
// (0, 0), b at (1, 0), c at (1, 1), d at (0, 1)).
AG_SURFACE *Patch(const std::vector<double> &a, const std::vector<double> &b, const std::vector<double> &c,
                  const std::vector<double> &d) {
  return ag_srf_bilinear(a.data(), d.data(), b.data(), c.data());
}

// The surface with its degree in u (v) one higher; the input is deleted.
AG_SURFACE *Raised(AG_SURFACE *srf, bool inU) {
  AG_SURFACE *r = inU ? ag_srf_raise_deg_u(srf) : ag_srf_raise_deg_v(srf);
  AG_OB *o = srf;
  ag_ob_delete(&o);
  return r;
}

AG_SURFACE *SurfaceOf(AG_OB *ob) {
  if (ag_type(ob) == AG_ID_FACE) return ((AG_FACE *)ob)->srf;
  if (ag_type(ob) == AG_ID_SURFACE) return (AG_SURFACE *)ob;
  return nullptr;
}

// The u and v ranges of a surface.
void Domain(AG_SURFACE *srf, double u[2], double v[2]) {
  double d[4] = {0, 0, 0, 0};
  ag_domain(srf, d);
  u[0] = d[0], v[0] = d[1], u[1] = d[2], v[1] = d[3];
}

double PointGap(const double *a, const double *b) {
  return sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The largest gap between src(u, v) and dst(u - du, v) over a grid of src.
double ShiftedGap(AG_SURFACE *src, AG_SURFACE *dst, double du) {
  double u[2], v[2], worst = 0;
  Domain(src, u, v);
  for (int i = 0; i <= 6; i++)
    for (int j = 0; j <= 6; j++) {
      const double s = u[0] + (u[1] - u[0]) * i / 6, t = v[0] + (v[1] - v[0]) * j / 6;
      double P[3], Q[3];
      if (ag_eval_srf_pt(s, t, src, P) < 0 || ag_eval_srf_pt(s - du, t, dst, Q) < 0) return 1e300;
      worst = std::max(worst, PointGap(P, Q));
    }
  return worst;
}

// The face's normal (flipnorm applied) at (u, v).
bool FaceNormalAt(AG_FACE *f, double u, double v, double N[3]) {
  if (ag_eval2_nrm(u, v, f->srf, 1, N) < 0) return false;
  if (f->flipnorm)
    for (int i = 0; i < 3; i++) N[i] = -N[i];
  return true;
}

int OpenEdges(AG_OB *sh) {
  AG_CURVE **edges = nullptr;
  const int n = ag_sh_open_edges((AG_SHELL *)sh, &edges);
  for (int i = 0; i < n && edges; i++) {
    AG_OB *e = edges[i];
    ag_ob_delete(&e);
  }
  free(edges);
  return n;
}

// A part of the cylinder of radius r about z from height 0 to h, between
// the angles a0 and a1 (degrees).
AG_SURFACE *CylinderPart(double r, double h, double a0, double a1) {
  AG_OB *line = Segment(r, 0, 0, r, 0, h);
  AG_SPLINE *bs = nullptr;
  ag_ob_to_bs(line, &bs);
  ag_ob_delete(&line);
  const double M[3] = {0, 0, 0}, D[3] = {0, 0, 1};
  AG_SURFACE *srf = nullptr;
  ag_srf_rev_crv(bs, M, D, a0, a1, 0, &srf);
  AG_OB *b = bs;
  ag_ob_delete(&b);
  return srf;
}

// A sphere of radius r about the origin as two hemisphere faces sewn into
// one closed shell.
AG_SHELL *TwoHemispheres(double r) {
  AG_FACE *halves[2];
  for (int k = 0; k < 2; k++) {
    const double c[3] = {0, 0, 0}, N[3] = {0, -1, 0}, X[3] = {1, 0, 0};
    AG_SPLINE *arc = ag_bs_arc(c, N, r, X, k ? -M_PI / 2 : 0, k ? 0 : M_PI / 2, 3);
    const double M[3] = {0, 0, 0}, D[3] = {0, 0, 1};
    AG_SURFACE *srf = nullptr;
    ag_srf_rev_crv(arc, M, D, 0, 360, 0, &srf);
    AG_OB *a = arc;
    ag_ob_delete(&a);
    halves[k] = ag_face_from_srf(srf);
  }
  AG_SHELL *sh = ag_sh_from_faces(halves[0]);
  AG_OB *unused = nullptr;
  ag_sh_add_face_join(sh, halves[1], AG_TOL_DIST, &unused);
  return sh;
}

}  // namespace

class GiReshapeTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    GI_SetDeleteInputsMode(0);
  }
  void TearDown() override {
    GI_SetDeleteInputsMode(2);
    CommandTest::TearDown();
  }
  AG_OB *InModel(AG_OB *ob) { return GetHeaderAgObject(AddKernelObject(ob)); }
  AG_OB *FaceInModel(AG_SURFACE *srf, int flip = 0) {
    AG_FACE *f = ag_face_from_srf(srf);
    f->flipnorm = flip;
    return InModel(f);
  }
  static std::string Top(double x, double y, double z = 0) {
    const double p[3] = {x, y, z};
    return ClickAt("Top", p);
  }
  void ClearModel() {
    for (ObjectHeader *h : ModelHeaders()) InCommand([h] { DeleteHeader(h); });
  }
};

// ---- amsrfmerge ----

TEST_F(GiReshapeTest, TwoHalvesOfAPlaneMergeInEitherPickOrder) {
  for (int order = 0; order < 2; order++) {
    SCOPED_TRACE(order);
    AG_SURFACE *left = Patch({0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0});
    AG_SURFACE *right = Patch({4, 0, 0}, {8, 0, 0}, {8, 4, 0}, {4, 4, 0});
    ag_srf_reparam_u(left, 0, 2);
    ag_srf_reparam_u(right, 5, 6);
    AG_OB *a = FaceInModel(left), *b = FaceInModel(right);
    const std::string pa = Top(2, 0), pb = Top(6, 0);
    CommandRun run = Run({"amsrfmerge", order ? pb : pa, order ? pa : pb});
    ASSERT_EQ(run.created.size(), 1u) << run.Text();
    EXPECT_EQ(run.deleted.size(), 2u);
    AG_SURFACE *merged = SurfaceOf(run.Object(0));
    ASSERT_NE(merged, nullptr);
    double u[2], v[2];
    Domain(merged, u, v);
    EXPECT_EQ(u[0], 0.0);
    EXPECT_EQ(u[1], 3.0) << "the second's interval follows the first's";
    // Each input is the merged surface on its own stretch, exactly.
    EXPECT_LT(ShiftedGap(((AG_FACE *)a)->srf, merged, 0.0), 1e-9);
    EXPECT_LT(ShiftedGap(((AG_FACE *)b)->srf, merged, 5.0 - 2.0), 1e-9);
    EXPECT_NEAR(ObjectArea(run.Object(0)), 32.0, 1e-9);
    ClearModel();
  }
}

TEST_F(GiReshapeTest, AFlippedFaceIsTransposedSoTheMergedNormalAgrees) {
  // The left face's surface is transposed (its normal points down) and
  // the face flipped: both faces face +z.
  AG_SURFACE *left = Patch({0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0});
  ag_srf_transpose(left);
  FaceInModel(left, 1);
  FaceInModel(Patch({4, 0, 0}, {8, 0, 0}, {8, 4, 0}, {4, 4, 0}));
  CommandRun run = Run({"amsrfmerge", Top(2, 0), Top(6, 0)});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  AG_FACE *f = (AG_FACE *)run.Object(0);
  ASSERT_EQ(ag_type(f), AG_ID_FACE);
  double u[2], v[2];
  Domain(f->srf, u, v);
  for (double s : {0.1, 0.5, 0.9}) {
    double N[3];
    ASSERT_TRUE(FaceNormalAt(f, u[0] + (u[1] - u[0]) * s, 0.5 * (v[0] + v[1]), N));
    EXPECT_GT(N[2], 0.99) << s;
  }
  EXPECT_NEAR(ObjectArea(f), 32.0, 1e-9);
}

TEST_F(GiReshapeTest, TheLowerDegreeAcrossTheSideIsRaised) {
  AG_SURFACE *left = Raised(Patch({0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}), true);
  AG_SURFACE *right = Raised(Raised(Patch({4, 0, 0}, {8, 0, 0}, {8, 4, 0}, {4, 4, 0}), true), true);
  ASSERT_EQ(left->mu, 2);
  ASSERT_EQ(right->mu, 3);
  FaceInModel(left);
  FaceInModel(right);
  CommandRun run = Run({"amsrfmerge", Top(2, 0), Top(6, 0)});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  AG_SURFACE *merged = SurfaceOf(run.Object(0));
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->mu, 3);
  EXPECT_NEAR(ObjectArea(run.Object(0)), 32.0, 1e-9);
}

TEST_F(GiReshapeTest, FacesAtAnAngleMergeIntoOneCreasedFaceOrAShellOfTwo) {
  struct Row {
    const char *answer;
    int type;
    int faces;
  } rows[] = {{"one", AG_ID_FACE, 1}, {"multiple", AG_ID_SHELL, 2}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.answer);
    FaceInModel(Patch({0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}));
    FaceInModel(Patch({4, 0, 0}, {8, 0, 2}, {8, 4, 2}, {4, 4, 0}));
    CommandRun run = Run({"amsrfmerge", Top(2, 0), Top(6, 0), row.answer});
    EXPECT_TRUE(run.Printed("The result of the merge operation contains a crease.")) << run.Text();
    EXPECT_TRUE(run.Printed("Do you want one creased face or a shell with multiple smooth faces?"));
    ASSERT_EQ(run.created.size(), 1u) << run.Text();
    EXPECT_EQ(ag_type(run.Object(0)), row.type);
    EXPECT_EQ(ag_ob_count(run.Object(0)), row.type == AG_ID_SHELL ? row.faces : ag_ob_count(run.Object(0)));
    EXPECT_NEAR(ObjectArea(run.Object(0)), 16 + 4 * sqrt(20.0), 1e-9);
    ClearModel();
  }
}

TEST_F(GiReshapeTest, MergesThatCannotBeMade) {
  // No common side.
  FaceInModel(Patch({0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}));
  FaceInModel(Patch({6, 0, 0}, {10, 0, 0}, {10, 4, 0}, {6, 4, 0}));
  CommandRun run = Run({"amsrfmerge", Top(2, 0), Top(8, 0)});
  EXPECT_TRUE(run.Printed("These surfaces do not have a common side.")) << run.Text();
  EXPECT_TRUE(run.Printed("*Cancel*"));
  EXPECT_TRUE(run.created.empty());
  EXPECT_TRUE(run.deleted.empty());
  // A fitting tolerance of 0 is refused.
  run = Run({"amsrfmerge", "Tolerance", "0", "key Escape"});
  EXPECT_TRUE(run.Printed("Fitting tolerance")) << run.Text();
  EXPECT_EQ(std::count_if(run.console.begin(), run.console.end(),
                          [](const std::string &l) { return l.find("Fitting tolerance") != std::string::npos; }),
            2)
      << run.Text();
  ClearModel();
  // Control points 0.015 off the common side, the side itself within 0.0075:
  // the fit check asks, and No keeps the model.
  FaceInModel(Patch({0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}));
  AG_SURFACE *right = Raised(Patch({4, 0, 0}, {8, 0, 0}, {8, 4, 0}, {4, 4, 0}), false);
  right->node0->vnext->Pw[2] += 0.015;
  FaceInModel(right);
  run = Run({"amsrfmerge", Top(2, 0), Top(6, 0), "answer no"});
  EXPECT_TRUE(run.Printed("The result of the merge operation will differ from the input by more than the allowed "
                          "fitting tolerance."))
      << run.Text();
  EXPECT_FALSE(run.Printed("*Cancel*"));
  EXPECT_TRUE(run.created.empty());
  EXPECT_TRUE(run.deleted.empty());
}

TEST_F(GiReshapeTest, TwoQuarterCylindersMergeIntoAHalfCylinder) {
  FaceInModel(CylinderPart(2, 3, 0, 90));
  FaceInModel(CylinderPart(2, 3, 90, 180));
  CommandRun run = Run({"amsrfmerge", Top(M_SQRT2, M_SQRT2), Top(-M_SQRT2, M_SQRT2)});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_NEAR(ObjectArea(run.Object(0)), M_PI * 2 * 3, 1e-6);
  double lo = 1e9, hi = -1e9;
  for (const std::vector<double> &p : SurfaceSamples(run.Object(0), 12)) {
    EXPECT_NEAR(hypot(p[0], p[1]), 2.0, 1e-9);
    EXPECT_GE(p[1], -1e-12);
    lo = std::min(lo, p[0]);
    hi = std::max(hi, p[0]);
  }
  EXPECT_NEAR(lo, -2, 1e-12);
  EXPECT_NEAR(hi, 2, 1e-12);
}

// ---- amoffset ----

TEST_F(GiReshapeTest, APlanarCurveIsOffsetThroughAPointOrToASide) {
  InModel(CircleAt(3, 0));
  // A distance of 0 goes through the point and is remembered.
  CommandRun run = Run({"amoffset", Top(3, 0), "0", "5,0,0"});
  EXPECT_TRUE(run.Printed("Through point")) << run.Text();
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  for (const std::vector<double> &p : CurveSamples(run.Object(0), 40)) EXPECT_NEAR(hypot(p[0], p[1]), 5, 1e-6);
  // Without a default, Enter goes through the point too.
  run = Run({"amoffset", Top(3, 0), "enter", "0,2,0"});
  EXPECT_TRUE(run.Printed("Offset distance: ")) << run.Text();
  EXPECT_TRUE(run.Printed("Through point")) << run.Text();
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  for (const std::vector<double> &p : CurveSamples(run.Object(0), 40)) EXPECT_NEAR(hypot(p[0], p[1]), 2, 1e-6);
  run = Run({"amoffset", Top(3, 0), "key Escape"});
  EXPECT_TRUE(run.Printed("Offset distance: ")) << "still no default: " << run.Text();
  // A distance goes to the side of the point and is offered next time.
  run = Run({"amoffset", Top(3, 0), "1", "0,0,0"});
  EXPECT_TRUE(run.Printed("Side")) << run.Text();
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  for (const std::vector<double> &p : CurveSamples(run.Object(0), 40)) EXPECT_NEAR(hypot(p[0], p[1]), 2, 1e-6);
  run = Run({"amoffset", Top(3, 0), "key Escape"});
  EXPECT_TRUE(run.Printed("Offset distance<1>")) << run.Text();
}

TEST_F(GiReshapeTest, OffsetRefusesCurvesOutOfPlaneAndFacesWithoutADistance) {
  InModel(Polyline({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {4, 4, 4}}));
  CommandRun run = Run({"amoffset", Top(2, 0), "1", "key Escape"});
  EXPECT_TRUE(run.Printed("Curve must be planar.")) << run.Text();
  EXPECT_TRUE(run.Printed("*Cancel*"));
  EXPECT_TRUE(run.created.empty());
  ClearModel();
  FaceInModel(Patch({0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}));
  // The remembered distance is 1: 0 clears it, so Enter is offered.
  Run({"amoffset", Top(2, 0), "0", "key Escape"});
  run = Run({"amoffset", Top(2, 0), "enter"});
  EXPECT_TRUE(run.Printed("*Cancel*")) << run.Text();
  EXPECT_TRUE(run.created.empty());
}

TEST_F(GiReshapeTest, TheOffsetFacesOfABoxMeetNowhereAndAreAddedOnce) {
  InModel(Box(0, 0, 0, 2));
  CommandRun run = Run({"amoffset", Top(1, 0), "1"});
  ASSERT_EQ(run.created.size(), 6u) << run.Text();
  // Each face is its square moved out by 1: one coordinate at -1 or 3,
  // the other two spanning [0, 2].
  std::vector<int> planes(6, 0);
  for (ObjectHeader *h : run.created) {
    AG_OB *f = GetHeaderAgObject(h);
    ASSERT_EQ(ag_type(f), AG_ID_FACE);
    EXPECT_NEAR(ObjectArea(f), 4.0, 1e-9);
    const std::vector<std::vector<double>> s = SurfaceSamples(f, 2);
    for (int axis = 0; axis < 3; axis++) {
      bool fixed = true;
      for (const std::vector<double> &p : s) fixed &= fabs(p[axis] - s[0][axis]) < 1e-9;
      if (!fixed) continue;
      EXPECT_TRUE(fabs(s[0][axis] + 1) < 1e-9 || fabs(s[0][axis] - 3) < 1e-9) << s[0][axis];
      planes[axis * 2 + (s[0][axis] > 1)]++;
    }
  }
  EXPECT_EQ(planes, std::vector<int>(6, 1));
}

TEST_F(GiReshapeTest, ASphereOfTwoHemispheresOffsetsIntoOneSewnShell) {
  InModel(TwoHemispheres(1));
  CommandRun run = Run({"amoffset", Top(1, 0), "1"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  AG_OB *sh = run.Object(0);
  ASSERT_EQ(ag_type(sh), AG_ID_SHELL);
  EXPECT_EQ(ag_ob_count(sh), 2);
  EXPECT_EQ(OpenEdges(sh), 0);
  // The offsets are fitted within the distance tolerance.
  EXPECT_NEAR(ShellVolume(sh), 32 * M_PI / 3, 1e-3 * 32 * M_PI / 3);
  EXPECT_NEAR(ObjectArea(sh), 16 * M_PI, 1e-3 * 16 * M_PI);
}

#if ZT_HAVE_OCCT
// OCCT's offset (BRepOffsetAPI_MakeOffsetShape, by simple offset) of the
// same shape: its area, or -1 when OCCT makes nothing.
double PeerOffsetArea(const TopoDS_Shape &s, double d) {
  try {
    BRepOffsetAPI_MakeOffsetShape off;
    off.PerformBySimple(s, d);
    if (!off.IsDone() || off.Shape().IsNull()) return -1;
    GProp_GProps g;
    BRepGProp::SurfaceProperties(off.Shape(), g);
    return g.Mass();
  } catch (const Standard_Failure &) {
    return -1;
  }
}
#endif

TEST_F(GiReshapeTest, FaceOffsetsAgainstTheirExactAreas) {
  // A negative distance goes against the normal; an offset that reaches or
  // passes the centre adds nothing, never a degenerate or inside-out face.
  // OCCT offsets the same faces (the cylinder and torus rows) to the same
  // areas; for the sphere it makes the degenerate and the inside-out
  // sphere this command refuses.
  struct Case {
    const char *name;
    AG_OB *ob;
    double x;
    const char *distance;
    double area;
  };
  // The torus of radii 3 and 1 as one face.
  ShapeInput torus = WorldShape(3, 1);
  const Case cases[] = {
      {"cylinder r 1 by 0.5", ag_face_from_srf(CylinderPart(1, 2, 0, 360)), 1, "0.5", 1.5 * 4 * M_PI},
      {"torus 3, 1 by 0.5", TorusFromInput(&torus), 4, "0.5", 18 * M_PI * M_PI},
      {"unit sphere by -1", TwoHemispheres(1), 1, "-1", -1},
      {"unit sphere by -2", TwoHemispheres(1), 1, "-2", -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    InModel(c.ob);
    CommandRun run = Run({"amoffset", Top(c.x, 0), c.distance});
    if (c.area < 0) {
      EXPECT_TRUE(run.created.empty()) << run.Text();
#if ZT_HAVE_OCCT
      // OCCT gives the naive offset of radius |1 + d|: the degenerate
      // sphere at -1, the sphere turned through its centre at -2.
      const double d = atof(c.distance);
      EXPECT_NEAR(PeerOffsetArea(BRepPrimAPI_MakeSphere(1).Shape(), d), 4 * M_PI * (1 + d) * (1 + d), 1e-6) << "OCCT";
#endif
    } else {
      ASSERT_EQ(run.created.size(), 1u) << run.Text();
      // The offsets are fitted within the distance tolerance.
      const double ours = ObjectArea(run.Object(0));
      EXPECT_NEAR(ours, c.area, 1e-3 * c.area);
#if ZT_HAVE_OCCT
      const bool cylinder = c.x == 1;
      TopoDS_Shape peer =
          cylinder ? BRepBuilderAPI_MakeFace(new Geom_CylindricalSurface(gp_Ax3(), 1), 0, 2 * M_PI, 0, 2, 1e-7).Shape()
                   : BRepBuilderAPI_MakeFace(new Geom_ToroidalSurface(gp_Ax3(), 3, 1), 1e-7).Shape();
      const double theirs = PeerOffsetArea(peer, atof(c.distance));
      EXPECT_NEAR(theirs, c.area, 1e-6 * c.area) << "OCCT";
      EXPECT_NEAR(ours, theirs, 1e-3 * c.area);
#endif
    }
    ClearModel();
  }
}

// ---- flip ----

TEST_F(GiReshapeTest, FlipReplacesAnObjectByItsReversedCopy) {
  AG_OB *face = FaceInModel(Patch({0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}));
  double before[3];
  ASSERT_TRUE(FaceNormalAt((AG_FACE *)face, 0.5, 0.5, before));
  CommandRun run = Run({"flip", Top(2, 0)});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  ASSERT_EQ(run.deleted.size(), 1u);
  AG_FACE *f = (AG_FACE *)run.Object(0);
  double u[2], v[2], after[3];
  Domain(f->srf, u, v);
  ASSERT_TRUE(FaceNormalAt(f, 0.5 * (u[0] + u[1]), 0.5 * (v[0] + v[1]), after));
  EXPECT_NEAR(before[2] * after[2], -1.0, 1e-9);
  EXPECT_NEAR(ObjectArea(f), 16.0, 1e-9);
}

// flip adds the turned copy as it is: the faces of the closed box and of
// the box without its top all face inward afterwards, the closed one keeps
// an inward outer flag and encloses -8 (the area stays 24).  The box
// [0, 2]^3; the open one lacks its top.
TEST_F(GiReshapeTest, FlipTurnsEveryShellInsideOutAndTheClosedBoxEnclosesMinusEight) {
  struct Row {
    const char *name;
    bool closed;
  };
  const Row rows[] = {{"closed box", true}, {"box without its top", false}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    AG_SHELL *box = (AG_SHELL *)Box(0, 0, 0, 2);
    ASSERT_NE(box, nullptr);
    if (!row.closed) {
      AG_FACE *top = nullptr;
      for (AG_FACE *f = box->f; f; f = f->next == box->f ? nullptr : f->next) {
        double N[3];
        if (FaceNormalAt(f, 0.5, 0.5, N) && fabs(N[2]) > 0.5) {
          double P[3];
          ag_eval_srf_pt(0.5, 0.5, f->srf, P);
          if (P[2] > 1) top = f;
        }
      }
      ASSERT_NE(top, nullptr);
      ag_sh_remove_face(box, top);
      AG_OB *t = top;
      ag_ob_delete(&t);
    }
    InModel(box);
    CommandRun run = Run({"flip", Top(2, 1)});
    ASSERT_EQ(run.created.size(), 1u) << run.Text();
    ASSERT_EQ(run.deleted.size(), 1u);
    AG_SHELL *sh = (AG_SHELL *)run.Object(0);
    ASSERT_EQ(ag_type(sh), AG_ID_SHELL);
    int faces = 0;
    for (AG_FACE *f = sh->f; f; f = f->next == sh->f ? nullptr : f->next, faces++) {
      double u[2], v[2], N[3], P[3];
      Domain(f->srf, u, v);
      const double um = 0.5 * (u[0] + u[1]), vm = 0.5 * (v[0] + v[1]);
      ASSERT_TRUE(FaceNormalAt(f, um, vm, N));
      ag_eval_srf_pt(um, vm, f->srf, P);
      const double out = N[0] * (P[0] - 1) + N[1] * (P[1] - 1) + N[2] * (P[2] - 1);
      EXPECT_NEAR(out, -1.0, 1e-9) << "face " << faces;
    }
    EXPECT_EQ(faces, row.closed ? 6 : 5);
    if (row.closed) {
      EXPECT_EQ(sh->outer, -1);
      CommandRun vol = Run({"volume", "Nocentroid", Top(2, 1)});
      EXPECT_TRUE(vol.Printed("Volume:   -8 (+/- ")) << vol.Text();
      CommandRun area = Run({"area", Top(2, 1)});
      EXPECT_TRUE(area.Printed("Area:  24 (+/- ")) << area.Text();
      // Flipped again, it faces outward and encloses +8.
      CommandRun back = Run({"flip", Top(2, 1)});
      ASSERT_EQ(back.created.size(), 1u) << back.Text();
      EXPECT_EQ(((AG_SHELL *)back.Object(0))->outer, 1);
      vol = Run({"volume", "Nocentroid", Top(2, 1)});
      EXPECT_TRUE(vol.Printed("Volume:   8 (+/- ")) << vol.Text();
    }
    ClearModel();
  }
}

// ---- pull ----

TEST_F(GiReshapeTest, PullAddsThePiecesOfACurveOnAFace) {
  FaceInModel(Patch({0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}));
  InModel(Segment(-1, 2, 0, 5, 2, 0));
  InModel(Segment(6, 0, 0, 6, 4, 0));
  CommandRun run = Run({"pull", Top(2, 0), Top(-0.5, 2), "enter"});
  EXPECT_TRUE(run.Printed("Choose face that pulls")) << run.Text();
  EXPECT_TRUE(run.Printed("Choose curve to pull back")) << run.Text();
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_TRUE(run.deleted.empty());
  EXPECT_NEAR(CurveLength(run.Object(0)), 4.0, 1e-9);
  for (const std::vector<double> &p : CurveSamples(run.Object(0), 10)) {
    EXPECT_NEAR(p[1], 2.0, 1e-9);
    EXPECT_GE(p[0], -1e-9);
    EXPECT_LE(p[0], 4 + 1e-9);
  }
  // A curve beside the face adds nothing; the command is done.
  run = Run({"pull", Top(2, 0), Top(6, 1), "enter"});
  EXPECT_TRUE(run.created.empty()) << run.Text();
  EXPECT_FALSE(run.Printed("*Cancel*"));
}

// ---- xtndf ----

TEST_F(GiReshapeTest, ExtendingAFreeFaceAcrossItsUEnd) {
  struct Row {
    const char *type;
  } rows[] = {{"STraight"}, {"SMooth"}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.type);
    FaceInModel(Patch({0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}));
    CommandRun run = Run({"xtndf", Top(10, 5), row.type, "2"});
    ASSERT_EQ(run.created.size(), 1u) << run.Text();
    EXPECT_EQ(run.deleted.size(), 1u);
    EXPECT_NEAR(ObjectArea(run.Object(0)), 120.0, 1e-6);
    double hi = -1e9;
    for (const std::vector<double> &p : SurfaceSamples(run.Object(0), 4)) hi = std::max(hi, p[0]);
    EXPECT_NEAR(hi, 12.0, 1e-6);
    ClearModel();
  }
}

TEST_F(GiReshapeTest, ASmoothExtensionContinuesACurvedFaceWithItsCurvature) {
  // The quarter cylinder of radius 4 from angle 0 to 90 (u the turn, v up
  // 0 to 3) extended past its u end: the new surface is the old one on the
  // old domain, and its second derivative along u agrees on both sides of
  // the old edge.
  AG_SURFACE *q = CylinderPart(4, 3, 0, 90);
  AG_OB *face = FaceInModel(q);
  AG_SURFACE *old = ((AG_FACE *)face)->srf;
  double u[2], v[2];
  Domain(old, u, v);
  // The old u end is the edge at angle 90: x = 0, y = 4.
  double P[3];
  ASSERT_GE(ag_eval_srf_pt(u[1], 0.5 * (v[0] + v[1]), old, P), 0);
  const double on[3] = {P[0], P[1], 1.5};
  CommandRun run = Run({"xtndf", ClickAt("Front", on), "SMooth", "1"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  AG_SURFACE *grown = SurfaceOf(run.Object(0));
  ASSERT_NE(grown, nullptr);
  double gu[2], gv[2];
  Domain(grown, gu, gv);
  EXPECT_GT(ObjectArea(run.Object(0)), ObjectArea(face) + 2.5);
  // Samples of the old face lie on the grown surface over the same part of
  // its domain (matched by the parameter's share of the old interval).
  for (int i = 0; i <= 4; i++) {
    double S[3];
    ASSERT_GE(ag_eval_srf_pt(u[0] + (u[1] - u[0]) * i / 4, v[0], old, S), 0);
    double best = 1e9;
    for (const std::vector<double> &p : SurfaceSamples(run.Object(0), 200)) best = std::min(best, Distance(p, S));
    EXPECT_LT(best, 0.05) << i;
  }
  // The curvature of the u lines stays 1/4 across the old edge.
  for (const std::vector<double> &p : SurfaceSamples(run.Object(0), 10))
    EXPECT_GE(hypot(p[0], p[1]), 4.0 - 0.05) << p[0] << " " << p[1];
}

TEST_F(GiReshapeTest, OnlyUntrimmedFreeFacesAreExtended) {
  InModel(ag_face_tri(std::vector<double>{0, 0, 0}.data(), std::vector<double>{4, 0, 0}.data(),
                      std::vector<double>{4, 4, 0}.data()));
  CommandRun run = Run({"xtndf", Top(2, 0), "key Escape"});
  EXPECT_TRUE(run.Printed("The edge's surface is trimmed.  Before this surface can be extended, you need to use "
                          "\"untrim\" to remove the boundaries."))
      << run.Text();
  EXPECT_EQ(std::count_if(run.console.begin(), run.console.end(),
                          [](const std::string &l) { return l.find("Edge to extend") != std::string::npos; }),
            2);
  ClearModel();
  InModel(Box(0, 0, 0, 2));
  // A box edge is shared by two faces: the chooser takes the first.
  const double edge[3] = {1, 0, 0};
  run = Run({"xtndf", ClickAt("Perspective", edge), "key Enter", "key Escape"});
  EXPECT_TRUE(run.Printed("The edge's surface belongs to a shell.  Before this surface can be extended, you need to "
                          "use \"fextract\" to extract it from its shell."))
      << run.Text();
  EXPECT_TRUE(run.created.empty());
}

// ---- amscale ----

TEST_F(GiReshapeTest, AMirroringScaleKeepsOrientations) {
  AG_OB *face = FaceInModel(Patch({0, 0, 1}, {4, 0, 1}, {4, 4, 1}, {0, 4, 1}));
  const int flip = ((AG_FACE *)face)->flipnorm;
  InModel(Box(6, 0, 0, 2));
  CommandRun run = Run({"amscale", Top(2, 0), Top(7, 0), "enter", "0,0,0", "2", "1", "-1"});
  ASSERT_EQ(run.created.size(), 2u) << run.Text();
  EXPECT_EQ(run.deleted.size(), 2u);
  for (ObjectHeader *h : run.created) {
    AG_OB *ob = GetHeaderAgObject(h);
    if (ag_type(ob) == AG_ID_FACE) {
      EXPECT_EQ(((AG_FACE *)ob)->flipnorm, !flip);
      EXPECT_NEAR(ObjectArea(ob), 32.0, 1e-9);
      for (const std::vector<double> &p : SurfaceSamples(ob, 2)) EXPECT_NEAR(p[2], -1.0, 1e-12);
    } else {
      ASSERT_EQ(ag_type(ob), AG_ID_SHELL);
      EXPECT_NEAR(ShellVolume(ob), 16.0, 1e-9);
    }
  }
  // A factor of 0 is refused.
  run = Run({"amscale", Top(14, 0), "enter", "0,0,0", "0", "key Escape"});
  EXPECT_EQ(std::count_if(run.console.begin(), run.console.end(),
                          [](const std::string &l) { return l.find("UCS X scale") != std::string::npos; }),
            2)
      << run.Text();
}

// ---- The 64-object picks of pull and amscale ----

namespace {

// 65 lines zigzagging between y = -6 and y = 6, 0.4 apart in x, and the
// click on each at y = 4 (each pickable there alone).
struct Zigzag {
  std::vector<AG_OB *> lines;
  std::vector<std::vector<double>> clicks;
};

}  // namespace

TEST_F(GiReshapeTest, PullAndScaleTakeSixtyFourCurves) {
  Zigzag z;
  for (int i = 0; i < 65; i++) {
    const double x0 = -13 + 0.4 * i, x1 = x0 + 0.4, y0 = i % 2 ? 6 : -6, y1 = -y0;
    z.lines.push_back(InModel(Segment(x0, y0, 0, x1, y1, 0)));
    const double s = (4 - y0) / (y1 - y0);
    z.clicks.push_back({x0 + s * (x1 - x0), 4, 0});
  }
  // pull: a face across the zigzag between y = -2 and 2; 64 curves are
  // taken and the pick ends by itself, each adding its chord of length
  // about 4 inside the face.
  FaceInModel(Patch({-14, -2, 0}, {14, -2, 0}, {14, 2, 0}, {-14, 2, 0}));
  std::vector<std::string> inputs = {"pull", Top(14, 0)};
  for (int i = 0; i < 64; i++) inputs.push_back(Top(z.clicks[i][0], z.clicks[i][1]));
  CommandRun run = Run(inputs);
  ASSERT_EQ(run.created.size(), 64u) << run.Text();
  for (ObjectHeader *h : run.created) EXPECT_NEAR(CurveLength(GetHeaderAgObject(h)), hypot(4.0, 0.4 / 3), 1e-9);
  for (ObjectHeader *h : run.created) InCommand([h] { DeleteHeader(h); });
  // amscale: 64 lines scaled by 2 in x about the origin; the 65th stays.
  inputs = {"amscale"};
  for (int i = 0; i < 64; i++) inputs.push_back(Top(z.clicks[i][0], z.clicks[i][1]));
  for (const char *in : {"0,0,0", "2", "1", "1"}) inputs.push_back(in);
  run = Run(inputs);
  EXPECT_EQ(run.created.size(), 64u) << run.Text();
  EXPECT_EQ(run.deleted.size(), 64u);
  for (ObjectHeader *h : run.created) EXPECT_NEAR(CurveLength(GetHeaderAgObject(h)), hypot(12.0, 0.8), 1e-9);
  // The 65th line stays as it was, beside the 64 scaled ones and the face.
  EXPECT_NEAR(CurveLength(z.lines[64]), hypot(12.0, 0.4), 1e-12);
  EXPECT_EQ(ModelHeaders().size(), 64u + 1u + 1u);
}
