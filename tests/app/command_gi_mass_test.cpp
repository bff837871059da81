// The mass-property commands (volume, polyvolume, area, length) and the
// intersection commands (int, ssx, ffx) as zt_main runs them: picks
// clicked in the viewports, the printed values read back from the console
// and held against exact shapes (and OCCT's measurements of the same
// shapes when it is installed).
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "ag/ag_bool.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_curve.h"
#include "ag/ag_invert.h"
#include "ag/ag_numeric.h"
#include "ag/ag_planar.h"
#include "ag/ag_topo.h"
#include "ag/ag_xres.h"
#include "command_fixture.h"
#include "commands/shapes.h"
#include "display/objects.h"
#include "gi/gi_frame.h"
#include "gi/gi_patch.h"
#include "gi/gi_services.h"
#include "gi_test_shapes.h"

#ifdef ZT_HAVE_OCCT
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <GProp_GProps.hxx>
#include <GeomAPI_IntSS.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_SphericalSurface.hxx>
#include <gp_Ax2.hxx>
#include <gp_Ax3.hxx>
#endif

using namespace command_fixture;
using namespace gi_test_shapes;

namespace {

// The numbers of the first console line that starts with the label,
// read with the format (up to four values then the bound).
std::vector<double> Numbers(const CommandRun &run, const char *label, int count) {
  for (const std::string &l : run.console) {
    const size_t at = l.find(label);
    if (at == std::string::npos) continue;
    std::vector<double> v;
    const char *p = l.c_str() + at + strlen(label);
    for (int i = 0; i < count; i++) {
      while (*p == ' ' || *p == '(' || *p == '+' || *p == '/' || *p == '-') {
        // A minus sign belongs to the number unless it is part of "+/-".
        if (*p == '-' && p[-1] != '/') break;
        p++;
      }
      char *end = nullptr;
      const double x = strtod(p, &end);
      if (end == p) return {};
      v.push_back(x);
      p = end;
    }
    return v;
  }
  return {};
}

// %g keeps six significant digits: a printed value may differ from the
// computed one by half a unit of its sixth digit.
double PrintSlack(double x) { return 5e-6 * fabs(x) + 1e-12; }

ShapeInput Frame(double a, double b) {
  ShapeInput s = WorldShape(a, b);
  return s;
}

}  // namespace

class GiMassTest : public CommandTest {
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
  static std::string Top(double x, double y, double z = 0) {
    const double p[3] = {x, y, z};
    return ClickAt("Top", p);
  }
  static std::string Front(double x, double z) {
    const double p[3] = {x, 0, z};
    return ClickAt("Front", p);
  }
  static size_t PointsIn(const CommandRun &run) {
    size_t n = 0;
    for (ObjectHeader *h : run.created)
      if (PointOf(h)) n++;
    return n;
  }
};

// ---- volume and area against exact shapes ----

namespace {
struct MassCase {
  const char *name;
  AG_OB *(*make)();
  const char *click;  // "top x y" of a point on the shape's wireframe
  double x, y;
  double volume, cx, cy, cz, area;
  // Set where the kernel's area is known to miss the exact value by more
  // than the bound it prints; the case then checks the volume only.
  const char *areaKnownOff;
  // Turned inside out by flip before it is measured.
  bool flipped;
};

AG_OB *MakeBox() { return Box(0, 0, 0, 2); }
AG_OB *MakeSphere() {
  ShapeInput s = Frame(1, 0);
  return SphereFromInput(&s);
}
AG_OB *MakeTorus() {
  ShapeInput s = Frame(3, 1);
  return TorusFromInput(&s);
}
AG_OB *MakeCylinder() {
  ShapeInput s = Frame(1, 2);
  return CylinderFromInput(&s);
}
// The box [0, 2]^3 less a hole of radius 0.5 along z through (1, 1).
AG_OB *MakeBoxWithHole() {
  ShapeInput s = Frame(0.5, 4);
  s.frame.origin[0] = s.frame.origin[1] = 1;
  s.frame.origin[2] = -1;
  AG_OB *cyl = CylinderFromInput(&s), *box = Box(0, 0, 0, 2), *res = nullptr;
  if (cyl && box) ag_bool_difference(box, cyl, &res);
  if (cyl) ag_ob_delete(&cyl);
  if (box) ag_ob_delete(&box);
  return res;
}

const MassCase kMassCases[] = {
    {"box", MakeBox, "Top", 2, 1, 8.0, 1, 1, 1, 24.0, nullptr, false},
    {"sphere", MakeSphere, "Top", 1, 0, 4.0 * M_PI / 3.0, 0, 0, 0, 4.0 * M_PI, nullptr, false},
    {"torus", MakeTorus, "Top", 4, 0, 6.0 * M_PI * M_PI, 0, 0, 0, 12.0 * M_PI * M_PI, nullptr, false},
    {"cylinder", MakeCylinder, "Top", 1, 0, 2.0 * M_PI, 0, 0, 1, 6.0 * M_PI, nullptr, false},
    {"box with a hole", MakeBoxWithHole, "Top", 2, 1, 8.0 - M_PI / 2, 1, 1, 1, 24.0 + 1.5 * M_PI,
     nullptr, false},
    {"box turned inside out", MakeBox, "Top", 2, 1, -8.0, 1, 1, 1, 24.0, nullptr, true},
};

#ifdef ZT_HAVE_OCCT
TopoDS_Shape OcctShape(const std::string &name) {
  if (name == "box") return BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), 2, 2, 2).Shape();
  if (name == "box turned inside out") return BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), 2, 2, 2).Shape().Reversed();
  if (name == "box with a hole")
    return BRepAlgoAPI_Cut(BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), 2, 2, 2).Shape(),
                           BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(1, 1, -1), gp_Dir(0, 0, 1)), 0.5, 4).Shape())
        .Shape();
  if (name == "sphere") return BRepPrimAPI_MakeSphere(1).Shape();
  if (name == "torus") return BRepPrimAPI_MakeTorus(3, 1).Shape();
  return BRepPrimAPI_MakeCylinder(1, 2).Shape();
}
#endif
}  // namespace

TEST_F(GiMassTest, VolumeCentroidAndAreaLieWithinTheirPrintedBounds) {
  for (const MassCase &c : kMassCases) {
    SCOPED_TRACE(c.name);
    AG_OB *ob = c.make();
    ASSERT_NE(ob, nullptr);
    ASSERT_NE(AddKernelObject(ob), nullptr);
    if (c.flipped) {
      CommandRun flip = Run({"flip", Top(c.x, c.y)});
      ASSERT_EQ(flip.created.size(), 1u) << flip.Text();
    }
    CommandRun run = Run({"volume", Top(c.x, c.y)});
    const std::vector<double> v = Numbers(run, "Volume:", 2);
    const std::vector<double> g = Numbers(run, "Centroid:", 4);
    ASSERT_EQ(v.size(), 2u) << run.Text();
    ASSERT_EQ(g.size(), 4u) << run.Text();
    EXPECT_LE(fabs(v[0] - c.volume), v[1] + PrintSlack(c.volume)) << run.Text();
    const double exact[3] = {c.cx, c.cy, c.cz};
    for (int k = 0; k < 3; k++) EXPECT_LE(fabs(g[k] - exact[k]), g[3] + 1e-5) << run.Text();
    EXPECT_TRUE(run.Printed("Creating a point at centroid.")) << run.Text();
    EXPECT_EQ(PointsIn(run), 1u);

#ifdef ZT_HAVE_OCCT
    GProp_GProps vp, sp;
    const TopoDS_Shape s = OcctShape(c.name);
    if (!s.IsNull()) {
      BRepGProp::VolumeProperties(s, vp);
      BRepGProp::SurfaceProperties(s, sp);
    }
    if (!s.IsNull()) {
      EXPECT_LE(fabs(vp.Mass() - v[0]), v[1] + PrintSlack(c.volume)) << "OCCT " << vp.Mass();
    }
#endif
    CommandRun area = Run({"area", Top(c.x, c.y)});
    const std::vector<double> a = Numbers(area, "Area:", 2);
    ASSERT_EQ(a.size(), 2u) << area.Text();
    if (!c.areaKnownOff) {
      EXPECT_LE(fabs(a[0] - c.area), a[1] + PrintSlack(c.area)) << area.Text();
#ifdef ZT_HAVE_OCCT
      if (!s.IsNull()) {
        EXPECT_LE(fabs(sp.Mass() - a[0]), a[1] + PrintSlack(c.area)) << "OCCT " << sp.Mass();
      }
#endif
    }
    Run({"DeleteAll"});
  }
}

TEST_F(GiMassTest, NocentroidMakesNoPointAndTheNextRunStartsWithTheSwitchOn) {
  InModel(Box(0, 0, 0, 2));
  CommandRun run = Run({"volume", "Nocentroid", Top(2, 1)});
  EXPECT_TRUE(run.Printed("A point will not be be created at the solid's centroid")) << run.Text();
  EXPECT_TRUE(run.Printed("Volume:   8 (+/- ")) << run.Text();
  EXPECT_FALSE(run.Printed("Creating a point at centroid."));
  EXPECT_EQ(PointsIn(run), 0u);
  run = Run({"volume", "Nocentroid", "Centroid", Top(2, 1)});
  EXPECT_TRUE(run.Printed("A point will be created at the solid's centroid")) << run.Text();
  EXPECT_EQ(PointsIn(run), 1u);
  run = Run({"volume", Top(2, 1)});
  EXPECT_EQ(PointsIn(run), 1u) << run.Text();
}

TEST_F(GiMassTest, AFreeFaceAsksFirstAndAFlatOneHasNoVolume) {
  AG_OB *sq = Polyline({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}});
  ASSERT_NE(sq, nullptr);
  AG_OB *face = nullptr;
  {
    const double O[3] = {0, 0, 0}, N[3] = {0, 0, 1}, X[3] = {1, 0, 0}, Y[3] = {0, 1, 0};
    AG_CURVE *c = (AG_CURVE *)sq;
    face = ag_face_planar(&c, O, N, X, Y);
    ASSERT_NE(face, nullptr);
  }
  InModel(face);
  CommandRun run = Run({"volume", Top(2, 1), "answer no", "key Escape"});
  EXPECT_TRUE(run.Printed("Object is not closed, so it does not contain a \"volume\".")) << run.Text();
  EXPECT_TRUE(run.Printed("*Cancel*"));
  EXPECT_FALSE(run.Printed("Volume:"));
  run = Run({"volume", Top(2, 1), "answer yes"});
  EXPECT_TRUE(run.Printed("Unable to compute volume of this object.")) << run.Text();
  // The face is still the model's own, whole and free.
  ASSERT_EQ(ModelHeaders().size(), 1u);
  EXPECT_EQ(GetHeaderAgObject(ModelHeaders()[0]), face);
  EXPECT_EQ(((AG_FACE *)face)->owner, nullptr);
  CommandRun area = Run({"area", Top(2, 1)});
  const std::vector<double> a = Numbers(area, "Area:", 2);
  ASSERT_EQ(a.size(), 2u) << area.Text();
  EXPECT_LE(fabs(a[0] - 4.0), a[1] + PrintSlack(4.0));
}

TEST_F(GiMassTest, PolyvolumeOfTheClosedBoxEqualsVolumeAndAlwaysMakesThePoint) {
  InModel(Box(0, 0, 0, 2));
  CommandRun run = Run({"polyvolume", Top(2, 1), "enter"});
  const std::vector<double> v = Numbers(run, "Volume:", 2);
  ASSERT_EQ(v.size(), 2u) << run.Text();
  EXPECT_LE(fabs(v[0] - 8.0), v[1] + PrintSlack(8.0));
  EXPECT_EQ(PointsIn(run), 1u);
  // The picked shell is untouched.
  ASSERT_EQ(ag_type(GetHeaderAgObject(ModelHeaders().back())), AG_ID_SHELL);
}

TEST_F(GiMassTest, AccuracyPromptsRefuseWhatTheyBound) {
  InModel(Box(0, 0, 0, 2));
  CommandRun run = Run({"area", "Accuracy", "0.5", "0.001", Top(2, 1)});
  EXPECT_TRUE(run.Printed("Area:  24 (+/- ")) << run.Text();
  run = Run({"volume", "Tolerance", "key Escape"});
  EXPECT_TRUE(run.Printed("*Cancel*")) << run.Text();
}

TEST_F(GiMassTest, LengthPrintsTheLengthWithATenthOfTheDistanceTolerance) {
  InModel(Segment(0, 0, 0, 10, 0, 0));
  CommandRun run = Run({"length", Top(5, 0)});
  EXPECT_TRUE(run.Printed("Length:   10 (+/- 0.001) ")) << run.Text();
  InModel(CircleAt(2, 0, 0, 10));
  run = Run({"length", Top(2, 10)});
  EXPECT_TRUE(run.Printed("Length:   12.5664 (+/- 0.001) ")) << run.Text();
}

// ---- Intersections ----

TEST_F(GiMassTest, IntAddsThePointsOfACurveThroughAFaceAndNothingForCurvesApart) {
  ShapeInput s = Frame(1, 0);
  InModel(SphereFromInput(&s));
  InModel(Segment(-3, 0.5, 0, 3, 0.5, 0));
  CommandRun run = Run({"int", Top(-2.5, 0.5), Top(1, 0), "enter"});
  std::vector<std::vector<double>> pts;
  for (ObjectHeader *h : run.created) {
    if (PointObject *po = PointOf(h)) pts.push_back({po->point[0], po->point[1], po->point[2]});
  }
  ASSERT_EQ(pts.size(), 2u) << run.Text();
  for (const std::vector<double> &p : pts) {
    EXPECT_NEAR(fabs(p[0]), sqrt(0.75), 1e-3);
    EXPECT_NEAR(p[1], 0.5, 1e-6);
  }
  InModel(Segment(-3, 5, 0, 3, 5, 0));
  InModel(Segment(-3, 7, 0, 3, 7, 0));
  run = Run({"int", Top(0, 5), Top(0, 7)});
  EXPECT_TRUE(run.created.empty()) << run.Text();
  EXPECT_FALSE(run.Printed("*Cancel*"));
}

namespace {

// The planar face of the rectangle O +- a X +- b Y (X, Y unit and
// perpendicular), or of the circle of radius a about O when b is 0.
AG_OB *PlaneFace(const double O[3], const double X[3], const double Y[3], double a, double b) {
  const double N[3] = {X[1] * Y[2] - X[2] * Y[1], X[2] * Y[0] - X[0] * Y[2], X[0] * Y[1] - X[1] * Y[0]};
  AG_CURVE *c = nullptr;
  if (b > 0) {
    std::vector<std::vector<double>> pts;
    const double sx[5] = {-1, 1, 1, -1, -1}, sy[5] = {-1, -1, 1, 1, -1};
    for (int i = 0; i < 5; i++)
      pts.push_back({O[0] + sx[i] * a * X[0] + sy[i] * b * Y[0], O[1] + sx[i] * a * X[1] + sy[i] * b * Y[1],
                     O[2] + sx[i] * a * X[2] + sy[i] * b * Y[2]});
    c = (AG_CURVE *)Polyline(pts);
    if (c) ag_crv_split_at_knots(c, 1);
  } else {
    ShapeInput s = WorldShape(a, 0);
    memcpy(s.frame.origin, O, sizeof s.frame.origin);
    memcpy(s.frame.xaxis, X, sizeof s.frame.xaxis);
    memcpy(s.frame.yaxis, Y, sizeof s.frame.yaxis);
    AG_OB *circle = CircleFromInput(&s);
    if (circle && ag_ob_to_crv(circle, &c) != 0) c = nullptr;
    if (circle) ag_ob_delete(&circle);
  }
  AG_FACE *f = c ? ag_face_planar(&c, O, N, X, Y) : nullptr;
  if (!f && c) ag_db_crv(&c);
  return f;
}

// The total length of the curves among the objects.
double CurvesLength(const CommandRun &run) {
  double l = 0;
  for (size_t i = 0; i < run.created.size(); i++) {
    AG_OB *ob = run.Object(i);
    if (ob && ag_type(ob) == AG_ID_CURVE) l += ag_leng_crv_tol((AG_CURVE *)ob, 1e-6, nullptr);
  }
  return l;
}

int StopAtOnce(int, int) { return 1; }

const double kO[3] = {0, 0, 0}, kX[3] = {1, 0, 0}, kY[3] = {0, 1, 0}, kZ[3] = {0, 0, 1};

}  // namespace

// A disc at z = 0 and a small disc upright at x = 0.95: their planes
// cross on x = 0.95, z = 0 for y in [0.9, 1], which lies on both patches
// but outside both discs.
TEST_F(GiMassTest, SsxAddsTheCurveOfTheUntrimmedSurfacesAndFfxAddsNothing) {
  InModel(PlaneFace(kO, kX, kY, 1, 0));
  const double O[3] = {0.95, 1.5, 0.5};
  InModel(PlaneFace(O, kY, kZ, 0.6, 0));
  const std::string a = Top(0, 1), b = Top(0.95, 2.1);
  CommandRun run = Run({"ssx", a, b, "enter", "enter"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_NEAR(CurvesLength(run), 0.1, 1e-3);
  for (const std::vector<double> &p : CurveSamples(run.Object(0), 8)) {
    EXPECT_NEAR(p[0], 0.95, 1e-3);
    EXPECT_NEAR(p[2], 0.0, 1e-3);
  }
  run = Run({"ffx", a, b, "enter", "enter", "answer yes"});
  EXPECT_TRUE(run.created.empty()) << run.Text();
  EXPECT_FALSE(run.Printed("*Cancel*")) << run.Text();
}

// Disc A (radius 1 at z = 0) and disc B (radius 0.5 upright at x = 0,
// about (0, 0.8, 0.2)): the planes cross on x = 0, z = 0, which A holds
// for |y| < 1 and B for |y - 0.8| < 0.458; either answer adds the piece in
// both, as an edge of A's or of B's.
TEST_F(GiMassTest, FfxAddsThePiecesInBothFacesAsEitherFaceHoldsThem) {
  InModel(PlaneFace(kO, kX, kY, 1, 0));
  const double O[3] = {0, 0.8, 0.2};
  InModel(PlaneFace(O, kY, kZ, 0.5, 0));
  const std::string a = Top(0.7, 0.7), b = Top(0, 1.3);
  const double inB = sqrt(0.25 - 0.04);
  for (const char *answer : {"answer yes", "answer no"}) {
    CommandRun run = Run({"ffx", a, b, "enter", "enter", answer});
    ASSERT_FALSE(run.created.empty()) << run.Text();
    EXPECT_NEAR(CurvesLength(run), 1.0 - (0.8 - inB), 2e-3) << answer << "\n" << run.Text();
    for (size_t i = 0; i < run.created.size(); i++)
      for (const std::vector<double> &p : CurveSamples(run.Object(i), 8)) {
        EXPECT_GE(p[1], 0.8 - inB - 1e-3);
        EXPECT_LE(p[1], 1.0 + 1e-3);
      }
  }
}

// Coplanar squares, one turned 45 degrees: the surfaces lie along each
// other, so the pieces are the boundary pieces of each face on the other.
TEST_F(GiMassTest, CoplanarFacesGiveTheirBoundaryPiecesOnEachOther) {
  const double r = sqrt(0.5), X2[3] = {r, r, 0}, Y2[3] = {-r, r, 0};
  AG_FACE *A = (AG_FACE *)PlaneFace(kO, kX, kY, 1, 1);
  AG_FACE *B = (AG_FACE *)PlaneFace(kO, X2, Y2, 1, 1);
  ASSERT_NE(A, nullptr);
  ASSERT_NE(B, nullptr);
  AG_XSS_HEADER *xh = GI_IntersectSurfaces(A->srf, B->srf, AG_TOL_SMALL, AG_TOL_DIST);
  ASSERT_NE(xh, nullptr);
  AG_TEDL *la = nullptr, *lb = nullptr;
  GI_FaceIntersectionPieces(A, B, xh, AG_TOL_DIST, &la, &lb);
  for (AG_TEDL *list : {la, lb}) {
    int n = 0;
    for (AG_TEDL *t = list; t; t = t->next == list ? nullptr : t->next) {
      n++;
      ASSERT_NE(t->te, nullptr);
      EXPECT_NEAR(ag_leng_crv_tol(ag_te_edge(t->te), 1e-6, nullptr), 2 * (sqrt(2.0) - 1), 1e-3);
    }
    EXPECT_EQ(n, 4);
  }
  ag_db_tedl_ring(&la);
  ag_db_tedl_ring(&lb);
  AG_OB *x = xh, *a = A, *b = B;
  ag_ob_delete(&x);
  ag_ob_delete(&a);
  ag_ob_delete(&b);
}

TEST_F(GiMassTest, AStoppedIntersectionPrintsItsDebugLineAndCancels) {
  InModel(PlaneFace(kO, kX, kY, 1, 0));
  const double O[3] = {0, 0.8, 0.2};
  InModel(PlaneFace(O, kY, kZ, 0.5, 0));
  AG_TICK_FN old = ag_tick_callback;
  ag_tick_callback = StopAtOnce;
  CommandRun run = Run({"ssx", Top(0.7, 0.7), Top(0, 1.3), "1e-7", "0.001", "enter"});
  ag_tick_callback = old;
  EXPECT_TRUE(run.Printed("Number must be greater than or equal to 1e-06")) << run.Text();
  const std::string text = run.Text();
  const size_t debug = text.find("Debug Info: ag_x_srf_srf_eps=");
  ASSERT_NE(debug, std::string::npos) << text;
  EXPECT_NE(text.find("(gi_srf line 807)", debug), std::string::npos) << text;
  EXPECT_NE(text.find("*Cancel*", debug), std::string::npos) << text;
  EXPECT_TRUE(run.created.empty());
}

// ---- Hard surface pairs, through the intersection behind ssx ----

namespace {
struct XssCase {
  const char *name;
  AG_SURFACE *(*a)();
  AG_SURFACE *(*b)();
  double length;  // the total length of the curves; 0: no curve at all
  int curvesAtLeast;
  // The intersection may fail (nothing is added then) instead.
  bool mayFail;
  // The same pair for OCCT's GeomAPI_IntSS: sphere / cylinder (0 / 1) and
  // the plane through the point with the normal.
  int peerA;
  double peerP[3], peerN[3];
};

AG_SURFACE *Srf(AG_OB *ob) {
  AG_SURFACE *s = nullptr;
  if (ob && ag_type(ob) == AG_ID_SURFACE) return (AG_SURFACE *)ob;
  if (ob && ag_type(ob) == AG_ID_SHELL) {
    AG_FACE *f = ((AG_SHELL *)ob)->f;
    s = (AG_SURFACE *)ag_ob_copy(f->srf);
  } else if (ob && ag_type(ob) == AG_ID_FACE) {
    s = (AG_SURFACE *)ag_ob_copy(((AG_FACE *)ob)->srf);
  }
  if (ob) ag_ob_delete(&ob);
  return s;
}
// The unit sphere as one surface with its poles on the x axis.
AG_SURFACE *UnitSphere() {
  ShapeInput s = WorldShape(1, 0);
  return Srf(PolarSphereFromInput(&s));
}
AG_SURFACE *PlaneXY() { return Srf(PlaneFace(kO, kX, kY, 2, 2)); }
AG_SURFACE *PlaneXZ() { return Srf(PlaneFace(kO, kX, kZ, 2, 2)); }
AG_SURFACE *PlaneYZ() {
  const double O[3] = {0, 0, 1};
  return Srf(PlaneFace(O, kY, kZ, 2, 2));
}
AG_SURFACE *TangentPlane() {
  const double O[3] = {0, 0, 1};
  return Srf(PlaneFace(O, kX, kY, 2, 2));
}
// The side of a cylinder of radius 1 and height 2 on the world z axis.
AG_SURFACE *CylinderSide() {
  ShapeInput s = WorldShape(1, 2);
  AG_OB *ob = CylinderFromInput(&s);
  AG_SURFACE *side = nullptr;
  if (ob && ag_type(ob) == AG_ID_SHELL) {
    AG_FACE *f0 = ((AG_SHELL *)ob)->f;
    for (AG_FACE *f = f0; f; f = f->next == f0 ? nullptr : f->next) {
      const double *mn = f->box ? f->box->min : nullptr, *mx = f->box ? f->box->max : nullptr;
      if (mn && mx && mx[2] - mn[2] > 1.5) side = (AG_SURFACE *)ag_ob_copy(f->srf);
    }
  }
  if (ob) ag_ob_delete(&ob);
  return side;
}

const XssCase kXssCases[] = {
    {"sphere and the meridian plane y = 0", UnitSphere, PlaneXZ, 2 * M_PI, 1, false, 0, {0, 0, 0}, {0, 1, 0}},
    {"sphere and the meridian plane z = 0", UnitSphere, PlaneXY, 2 * M_PI, 1, false, 0, {0, 0, 0}, {0, 0, 1}},
    {"sphere and its tangent plane z = 1", UnitSphere, TangentPlane, 0.0, 0, true, 0, {0, 0, 1}, {0, 0, 1}},
    {"plane through a cylinder's axis", CylinderSide, PlaneYZ, 4.0, 2, false, 1, {0, 0, 0}, {1, 0, 0}},
};
}  // namespace

TEST_F(GiMassTest, HardSurfacePairsGiveTheirExactCurves) {
  for (const XssCase &c : kXssCases) {
    SCOPED_TRACE(c.name);
    AG_SURFACE *A = c.a(), *B = c.b();
    ASSERT_NE(A, nullptr);
    ASSERT_NE(B, nullptr);
    AG_XSS_HEADER *xh = GI_IntersectSurfaces(A, B, AG_TOL_SMALL, AG_TOL_DIST);
    if (!xh && c.mayFail) {
      AG_OB *a = A, *b = B;
      ag_ob_delete(&a);
      ag_ob_delete(&b);
      continue;
    }
    ASSERT_NE(xh, nullptr);
    double length = 0;
    int curves = 0;
    for (AG_XSS_CSEG *s = xh->cseg0; s; s = s->next == xh->cseg0 ? nullptr : s->next) {
      curves++;
      length += ag_leng_crv_tol(s->crv, 1e-6, nullptr);
      // Every curve lies on both surfaces.
      AG_OB *crv = s->crv;
      double d[2];
      ASSERT_GE(ag_domain(crv, d), 0);
      for (int i = 0; i <= 8; i++) {
        double P[3], uv[2], Q[3];
        ag_eval1_0(d[0] + (d[1] - d[0]) * i / 8, crv, P);
        for (AG_SURFACE *srf : {A, B}) {
          ASSERT_GE(ag_pt_srf_param(srf, P, 0, uv), 0);
          ag_eval_srf_pt(uv[0], uv[1], srf, Q);
          EXPECT_LT(ag_v_dist(P, Q, 3), AG_TOL_DIST);
        }
      }
    }
#ifdef ZT_HAVE_OCCT
    // OCCT's curves of the same pair: every point of ours lies on one.
    Handle(Geom_Surface) pa;
    if (c.peerA == 0) pa = new Geom_SphericalSurface(gp_Ax3(), 1.0);
    else pa = new Geom_CylindricalSurface(gp_Ax3(), 1.0);
    Handle(Geom_Surface) pb =
        new Geom_Plane(gp_Pnt(c.peerP[0], c.peerP[1], c.peerP[2]), gp_Dir(c.peerN[0], c.peerN[1], c.peerN[2]));
    GeomAPI_IntSS peer(pa, pb, 1e-7);
    ASSERT_TRUE(peer.IsDone());
    if (c.length == 0) {
      EXPECT_EQ(peer.NbLines(), 0);
    }
    for (AG_XSS_CSEG *s = xh->cseg0; s; s = s->next == xh->cseg0 ? nullptr : s->next) {
      double d[2];
      ag_domain(s->crv, d);
      for (int i = 0; i <= 16; i++) {
        double P[3];
        ag_eval1_0(d[0] + (d[1] - d[0]) * i / 16, s->crv, P);
        double best = 1e300;
        for (int k = 1; k <= peer.NbLines(); k++) {
          GeomAPI_ProjectPointOnCurve proj(gp_Pnt(P[0], P[1], P[2]), peer.Line(k));
          if (proj.NbPoints()) best = fmin(best, proj.LowerDistance());
        }
        EXPECT_LT(best, AG_TOL_DIST) << "OCCT has no curve near (" << P[0] << ", " << P[1] << ", " << P[2] << ")";
      }
    }
#endif
    EXPECT_GE(curves, c.curvesAtLeast);
    if (c.length > 0) EXPECT_NEAR(length, c.length, AG_TOL_DIST * 2);
    else EXPECT_EQ(curves, 0) << "a touching point, never a curve";
    AG_OB *x = xh, *a = A, *b = B;
    ag_ob_delete(&x);
    ag_ob_delete(&a);
    ag_ob_delete(&b);
  }
}
