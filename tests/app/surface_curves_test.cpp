// Flowline and SrfCVCrv typed into zt_main: the iso-curves of a cylinder
// through a picked point (a circle and a line on the surface), the
// direction words and the separate kept directions, and curves through a
// row of a patch's control points with the points turned on.
#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "af_ag/af_ag.h"
#include "command_fixture.h"
#include "commands/revolve_commands.h"
#include "commands/surface_curves.h"
#include "display/surface_access.h"
#include "kobject_fixtures.h"

using namespace command_fixture;

namespace {

class SurfaceCurvesTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    g_FlowlineDirection = g_SrfCVCrvDirection = EXTRACT_DIR_BOTH;
  }
  // The cylinder of radius 2 and height 5 about z as one untrimmed face.
  ObjectHeader *AddCylinder() {
    const double a[3] = {2, 0, 0}, b[3] = {2, 0, 5};
    AG_CURVE *line = kobject_fixtures::LineCurve(a, b);
    AG_SPLINE *profile = ag_crv_to_bs(line);
    AG_SPLINE *circle = RevolutionCircle(0, 360, 0, 10);
    const double axis[6] = {0, 0, 0, 0, 0, 5};
    AG_OB *tube = RevolveProfile(profile, axis, circle);
    ag_ob_delete_as(&line);
    ag_ob_delete_as(&profile);
    ag_ob_delete_as(&circle);
    return AddKernelObject(tube);
  }
  static std::string PickCylinder() {
    const double rim[3] = {0, 2, 0};
    return ClickAt("Top", rim);
  }
  static std::string OnCylinder() {
    const double p[3] = {2 * M_SQRT1_2, -2 * M_SQRT1_2, 2.5};
    return ClickAt("Perspective", p);
  }
  static double WorstOffCylinder(AG_OB *c) {
    double worst = 0;
    for (const std::vector<double> &p : CurveSamples(c, 100)) {
      worst = std::max(worst, fabs(hypot(p[0], p[1]) - 2));
      worst = std::max(worst, std::max(-p[2], p[2] - 5));
    }
    return worst;
  }
};

TEST_F(SurfaceCurvesTest, FlowlineOnACylinderGivesACircleAndALine) {
  AddCylinder();
  CommandRun r = Run({"Flowline", PickCylinder(), OnCylinder()});
  EXPECT_TRUE(r.Printed("Choose a point (Direction=Both)")) << r.Text();
  ASSERT_EQ(r.created.size(), 2u) << r.Text();
  std::vector<double> lengths;
  for (size_t i = 0; i < 2; i++) {
    EXPECT_LT(WorstOffCylinder(r.Object(i)), 1e-12);
    lengths.push_back(CurveLength(r.Object(i)));
  }
  std::sort(lengths.begin(), lengths.end());
  EXPECT_NEAR(lengths[0], 5, 1e-9);
  EXPECT_NEAR(lengths[1], 4 * M_PI, 1e-9);
  EXPECT_EQ(g_FlowlineDirection, EXTRACT_DIR_BOTH);
}

TEST_F(SurfaceCurvesTest, DirectionWordsSwitchTheCurvesAndEachCommandKeepsItsOwn) {
  AddCylinder();
  CommandRun v = Run({"Flowline", PickCylinder(), "v", OnCylinder()});
  EXPECT_TRUE(v.Printed("Choose a point (Direction=V)")) << v.Text();
  ASSERT_EQ(v.created.size(), 1u);
  EXPECT_NEAR(CurveLength(v.Object(0)), 5, 1e-9);  // along v: the line
  EXPECT_EQ(g_FlowlineDirection, EXTRACT_DIR_V);
  EXPECT_EQ(g_SrfCVCrvDirection, EXTRACT_DIR_BOTH);
  // A cancelled run keeps the stored direction.
  Run({"Flowline", PickCylinder(), "u", "key Escape"});
  EXPECT_EQ(g_FlowlineDirection, EXTRACT_DIR_V);
  CommandRun b = Run({"Flowline", PickCylinder(), "B", OnCylinder()});
  EXPECT_TRUE(b.Printed("Choose a point (Direction=V)")) << b.Text();
  EXPECT_TRUE(b.Printed("Choose a point (Direction=Both)"));
  EXPECT_EQ(b.created.size(), 2u);
  EXPECT_EQ(g_FlowlineDirection, EXTRACT_DIR_BOTH);
}

TEST_F(SurfaceCurvesTest, AnIsoCurveThroughAHoleGivesSeparateObjects) {
  // The annulus of radii 4 and 2 about the origin: through (3, 0) the
  // line y = 0 crosses the hole, the line x = 3 does not.
  AddKernelObject(kobject_fixtures::AnnulusFace(0, 0, 4, 2));
  const double rim[3] = {4 * M_SQRT1_2, 4 * M_SQRT1_2, 0}, at[3] = {3, 0, 0};
  CommandRun r = Run({"Flowline", ClickAt("Top", rim), ClickAt("Top", at)});
  ASSERT_EQ(r.created.size(), 3u) << r.Text();
  std::vector<double> lengths;
  for (size_t i = 0; i < r.created.size(); i++) lengths.push_back(CurveLength(r.Object(i)));
  std::sort(lengths.begin(), lengths.end());
  // Two pieces of 2 either side of the hole, and the chord x = 3 across
  // the ring (2 sqrt(16 - 9)), within the click's fraction of a pixel.
  EXPECT_NEAR(lengths[0], 2, 0.1);
  EXPECT_NEAR(lengths[1], 2, 0.1);
  EXPECT_NEAR(lengths[2], 2 * sqrt(7.0), 0.2);
}

TEST_F(SurfaceCurvesTest, SrfCVCrvPassesThroughItsRowOfControlPoints) {
  ObjectHeader *h = AddKernelObject(ag_face_from_srf(kobject_fixtures::Patch(2, 2, 1.0)));
  ASSERT_FALSE(ObjectPointsAreOn(h));
  const double edge[3] = {1.5, 0, 0}, near[3] = {0.8, 0.8, 0};
  CommandRun r = Run({"SrfCVCrv", ClickAt("Top", edge), "u", ClickAt("Top", near)});
  EXPECT_TRUE(ObjectPointsAreOn(h)) << "the hidden points are turned on";
  EXPECT_TRUE(r.Printed("Choose a point on the surface (Direction=U)")) << r.Text();
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  // The curve runs through every control point of one row (constant j).
  AG_OB *ob = GetHeaderAgObject(h);
  ASSERT_EQ(ag_type(ob), AG_ID_FACE);
  AG_SURFACE *s = ((AG_FACE *)ob)->srf;
  double *pts = SurfaceCVPointArray(s);
  ASSERT_NE(pts, nullptr);
  const int cu = SurfaceCVCountU(s), cv = SurfaceCVCountV(s);
  int rows = 0;
  for (int j = 0; j < cv; j++) {
    bool all = true;
    for (int i = 0; i < cu && all; i++) all = PointIsOnAgCurve(pts + 3 * (j * cu + i), r.Object(0));
    rows += all;
  }
  free(pts);
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(g_SrfCVCrvDirection, EXTRACT_DIR_U);
  EXPECT_EQ(g_FlowlineDirection, EXTRACT_DIR_BOTH);
}

namespace {

// A cubic-by-linear surface from u rows of points (each row: the point at
// v = 0, then 2 higher at v = 1; the first row stays one point when
// apex), clamped uniform in u.
AG_SURFACE *RowSurface(const std::vector<std::vector<double>> &u, bool periodic, bool apex = false) {
  const int n = (int)u.size();
  AF_NURB_SRF s = {3, 0, {4, 2}, {n, 2}, {nullptr, nullptr}, nullptr, 0};
  AllocNurbsSurface(&s);
  for (int i = 0; i < n; i++)
    for (int j = 0; j < 2; j++) {
      double *q = s.cv + (i * 2 + j) * 3;
      q[0] = u[i][0], q[1] = u[i][1], q[2] = u[i][2] + (apex && i == 0 ? 0.0 : 2.0 * j);
    }
  for (int i = 0; i < n + 2; i++) s.knot[0][i] = std::min(std::max(i - 2, 0), n - 3);
  s.knot[1][0] = 0, s.knot[1][1] = 1;
  AG_SURFACE *srf = periodic && AF_MakeNurbSrfPeriodic(&s, 0, 0.0) != 0 ? nullptr : NurbsToAgSurface(&s);
  FreeNurbsSurface(&s);
  return srf;
}

}  // namespace

TEST_F(SurfaceCurvesTest, SrfCVCrvOnAPeriodicRowUsesItsDistinctPointsAndBesideAPoleMakesNothing) {
  // Closed in u: seven points round a hexagon, the last on the first; made
  // periodic, four of the seven are distinct.
  std::vector<std::vector<double>> ring;
  for (int k = 0; k <= 6; k++) ring.push_back({3 * cos(k * M_PI / 3), 3 * sin(k * M_PI / 3), 0});
  AG_SURFACE *tube = RowSurface(ring, true);
  ASSERT_NE(tube, nullptr);
  ASSERT_EQ(tube->formu, 2) << "periodic in u";
  ASSERT_EQ(tube->nu + tube->mu, 7);
  AG_FACE *face = ag_face_from_srf(tube);
  AF_NURB_SRF n;
  memset(&n, 0, sizeof n);
  ASSERT_EQ(AF_ConvertAG_SURFACEToNurbSrf(face->srf, &n), 0);
  double d[4];
  ASSERT_GE(ag_domain(face->srf, d), 0);
  double *pts = SurfaceCVPointArray(face->srf);
  ASSERT_NE(pts, nullptr);
  AG_CURVE *c = CurveThroughSurfaceCVRow(face, &n, 0.5 * (d[0] + d[2]), d[1], EXTRACT_DIR_U);
  ASSERT_NE(c, nullptr);
  // Through the row's first four points, from the first to the fourth
  // (not round again to a repeated seventh).
  for (int k = 0; k < 4; k++) EXPECT_TRUE(PointIsOnAgCurve(pts + 3 * k, c)) << k;
  double ends[2][3], cd[2];
  ASSERT_GE(ag_domain(c, cd), 0);
  ag_eval1_0(cd[0], c, ends[0]);
  ag_eval1_0(cd[1], c, ends[1]);
  for (int k = 0; k < 3; k++) {
    EXPECT_NEAR(ends[0][k], pts[k], 1e-10);
    EXPECT_NEAR(ends[1][k], pts[9 + k], 1e-10);
  }
  ag_ob_delete_as(&c);
  free(pts);
  FreeNurbsSurface(&n);
  ag_ob_delete_as(&face);
  // A cone: the u-min row collapsed into the apex.  A pick beside the apex
  // makes nothing; one at the far side makes its row's curve.
  AG_SURFACE *cone = RowSurface({{0, 0, 3}, {1, 0, 1}, {2, 1, 0}, {3, 0, 0}, {4, -1, 0}}, false, true);
  ASSERT_NE(cone, nullptr);
  AG_FACE *coneFace = ag_face_from_srf(cone);
  ASSERT_EQ(coneFace->srf->poleu, 1) << "the u-min side collapsed";
  memset(&n, 0, sizeof n);
  ASSERT_EQ(AF_ConvertAG_SURFACEToNurbSrf(coneFace->srf, &n), 0);
  ASSERT_GE(ag_domain(coneFace->srf, d), 0);
  EXPECT_EQ(CurveThroughSurfaceCVRow(coneFace, &n, d[0], 0.5 * (d[1] + d[3]), EXTRACT_DIR_V), nullptr);
  EXPECT_EQ(CurveThroughSurfaceCVRow(coneFace, &n, d[0], 0.5 * (d[1] + d[3]), EXTRACT_DIR_U), nullptr);
  AG_CURVE *far = CurveThroughSurfaceCVRow(coneFace, &n, d[2], 0.5 * (d[1] + d[3]), EXTRACT_DIR_V);
  EXPECT_NE(far, nullptr);
  ag_ob_delete_as(&far);
  FreeNurbsSurface(&n);
  ag_ob_delete_as(&coneFace);
}

}  // namespace
