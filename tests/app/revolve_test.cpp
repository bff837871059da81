// Surfaces of revolution and periodic curves: a segment 2 from the z
// axis turned through full and partial angles (areas of the cylinder's
// part, the sweep's ends and middle), the deformable circle, a radial
// segment's planar disk, profiles with a piece on the axis, the Rev
// command with its dialog, and MakeCurvePeriodic.
#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "command_fixture.h"
#include "commands/revolve_commands.h"
#include "kobject_fixtures.h"

#ifdef ZT_HAVE_OCCT
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <GProp_GProps.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <gp_Ax1.hxx>
#include <gp_Trsf.hxx>
#endif

using namespace command_fixture;

namespace {

const double k_ZAxis[6] = {0, 0, 0, 0, 0, 10};

class RevolveTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    g_RevSettings = {0, 10, 0.0, 360.0, 0};
  }
  static AG_SPLINE *Segment(const double a[3], const double b[3]) {
    AG_CURVE *c = kobject_fixtures::LineCurve(a, b);
    AG_SPLINE *bs = ag_crv_to_bs(c);
    ag_ob_delete_as(&c);
    return bs;
  }
  // Lines through the points in order, joined into one curve (closed
  // when the last point is the first).
  static AG_CURVE *Polyline(const std::vector<std::vector<double>> &p) {
    AG_CURVE *all = nullptr;
    for (size_t i = 0; i + 1 < p.size(); i++) {
      AG_CURVE *l = kobject_fixtures::LineCurve(p[i].data(), p[i + 1].data());
      all = all ? ag_crv_join_ends(&all, &l) : l;
    }
    return all;
  }
  // The first surface of a surface or shell.
  static AG_SURFACE *FirstSurface(AG_OB *ob) {
    if (ag_type(ob) == AG_ID_SHELL) return ((AG_SHELL *)ob)->f->srf;
    if (ag_type(ob) == AG_ID_FACE) return ((AG_FACE *)ob)->srf;
    return (AG_SURFACE *)ob;
  }
  static double Area(AG_OB *ob) {
    if (ag_type(ob) != AG_ID_SURFACE) return ObjectArea(ob);
    AG_FACE *f = ag_face_from_srf((AG_SURFACE *)ag_ob_copy(ob));
    const double a = ObjectArea(f);
    ag_ob_delete_as(&f);
    return a;
  }
  // The angle in degrees, 0 to 360, of the surface point at the fraction
  // f of the u domain (v at its start).
  static double AngleAt(AG_SURFACE *s, double f) {
    double d[4], p[3];
    ag_domain(s, d);
    ag_eval2_0(d[0] + f * (d[2] - d[0]), d[1], s, p);
    double a = atan2(p[1], p[0]) * 180 / M_PI;
    return a < -1e-9 ? a + 360 : a;
  }
  static double WorstRadiusError(AG_OB *ob, double r) {
    double worst = 0;
    for (const std::vector<double> &p : SurfaceSamples(ob, 16)) worst = std::max(worst, fabs(hypot(p[0], p[1]) - r));
    return worst;
  }
};

TEST_F(RevolveTest, ASegmentTurnedThroughItsAnglesGivesThatPartOfTheCylinder) {
  const double a[3] = {2, 0, 0}, b[3] = {2, 0, 10};
  AG_SPLINE *profile = Segment(a, b);
  struct Case {
    double start, end, sweep, first, middle;
  } cases[] = {
      {0, 360, 360, 0, 180},   {0, 0, 360, 0, 180},    {10, 10, 360, 0, 180},
      {0, 359.6, 360, 0, 180}, {0, 358, 358, 0, 179},  {90, 0, 270, 90, 225},
  };
  for (const Case &c : cases) {
    AG_SPLINE *circle = RevolutionCircle(c.start, c.end, 0, 10);
    ASSERT_NE(circle, nullptr) << c.start << " " << c.end;
    AG_OB *r = RevolveProfile(profile, k_ZAxis, circle);
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(Area(r), 40 * M_PI * c.sweep / 360, 1e-7) << c.start << " " << c.end;
    EXPECT_LT(WorstRadiusError(r, 2), 1e-12);
    AG_SURFACE *s = FirstSurface(r);
    if (ag_type(r) == AG_ID_SHELL && ((AG_SHELL *)r)->f->next == ((AG_SHELL *)r)->f) {
      EXPECT_NEAR(AngleAt(s, 0), c.first, 1e-9) << c.start << " " << c.end;
      EXPECT_NEAR(AngleAt(s, 0.5), c.middle, 1e-9) << c.start << " " << c.end;
    }
    ag_ob_delete(&r);
    ag_ob_delete_as(&circle);
  }
  // The deformable circle (10 points) is fitted to the unit circle within
  // the kernel's distance tolerance and scaled by the radius.
  double dist = 0.01;
  ag_tol_dist(&dist);
  AG_SPLINE *soft = RevolutionCircle(0, 360, 1, 10);
  ASSERT_NE(soft, nullptr);
  AG_OB *r = RevolveProfile(profile, k_ZAxis, soft);
  ASSERT_NE(r, nullptr);
  EXPECT_LT(WorstRadiusError(r, 2), 2 * dist);
  EXPECT_GT(WorstRadiusError(r, 2), 1e-9) << "not the exact circle";
  ag_ob_delete(&r);
  ag_ob_delete_as(&soft);
  ag_ob_delete_as(&profile);
}

#ifdef ZT_HAVE_OCCT
TEST_F(RevolveTest, ACurvedProfileHasTheAreaOfOcctsRevolution) {
  // A two-span cubic in the x-z plane, away from the axis, turned through
  // full and partial angles, beside BRepPrimAPI_MakeRevol of the same
  // curve (turned to the start angle first) measured by BRepGProp at
  // 1e-10 (its default rule is 1.8e-5 off here).
  double poles[5][3] = {{1, 0, 0}, {2.5, 0, 1}, {1.2, 0, 2}, {2, 0, 3.5}, {3, 0, 4}};
  double knots[7] = {0, 0, 0, 1, 2, 2, 2};
  AF_NURB n;
  AF_InitNurb(3, 0, 4, 5, &poles[0][0], knots, &n);
  AG_SPLINE *profile = nullptr;
  ASSERT_EQ(AF_ConvertNurbToAG_SPLINE(&n, &profile), 0);
  TColgp_Array1OfPnt p(1, 5);
  for (int i = 0; i < 5; i++) p(i + 1) = gp_Pnt(poles[i][0], poles[i][1], poles[i][2]);
  TColStd_Array1OfReal k(1, 3);
  TColStd_Array1OfInteger m(1, 3);
  k(1) = 0, k(2) = 1, k(3) = 2;
  m(1) = 4, m(2) = 1, m(3) = 4;
  const TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(new Geom_BSplineCurve(p, k, m, 3)).Edge();
  const gp_Ax1 z(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1));
  struct Case {
    double start, end;
  };
  for (const Case &c : {Case{0, 360}, Case{30, 250}, Case{300, 45}}) {
    SCOPED_TRACE(::testing::Message() << c.start << " to " << c.end);
    AG_SPLINE *circle = RevolutionCircle(c.start, c.end, 0, 10);
    ASSERT_NE(circle, nullptr);
    AG_OB *r = RevolveProfile(profile, k_ZAxis, circle);
    ASSERT_NE(r, nullptr);
    double sweep = c.end - c.start;
    if (sweep <= 0) sweep += 360;
    gp_Trsf turn;
    turn.SetRotation(z, c.start * M_PI / 180);
    BRepPrimAPI_MakeRevol rev(BRepBuilderAPI_Transform(edge, turn).Shape(), z, sweep * M_PI / 180);
    ASSERT_TRUE(rev.IsDone());
    GProp_GProps props;
    BRepGProp::SurfaceProperties(rev.Shape(), props, 1e-10);
    EXPECT_NEAR(Area(r), props.Mass(), props.Mass() * 1e-8);
    // 2 pi times the integral of x |C'| over the profile (30-point Gauss
    // rules on 128 pieces), in proportion to the sweep.
    EXPECT_NEAR(Area(r), 60.051423249580758 * sweep / 360, 1e-8);
    // The surface starts at the start angle.
    EXPECT_NEAR(AngleAt(FirstSurface(r), 0), fmod(c.start, 360), 1e-9);
    ag_ob_delete(&r);
    ag_ob_delete_as(&circle);
  }
  ag_ob_delete_as(&profile);
}
#endif

TEST_F(RevolveTest, ARadialSegmentGivesAPlanarDisk) {
  const double a[3] = {0, 0, 0}, b[3] = {2, 0, 0};
  AG_SPLINE *profile = Segment(a, b);
  AG_SPLINE *circle = RevolutionCircle(0, 360, 0, 10);
  AG_OB *r = RevolveProfile(profile, k_ZAxis, circle);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(ag_type(r), AG_ID_SURFACE);
  EXPECT_NEAR(Area(r), 4 * M_PI, 1e-7);
  ag_ob_delete(&r);
  ag_ob_delete_as(&circle);
  ag_ob_delete_as(&profile);
}

TEST_F(RevolveTest, APieceOnTheAxisOpensAClosedProfileAndRefusesAnOpenOne) {
  AG_CURVE *closed = Polyline({{0, 0, 0}, {2, 0, 0}, {2, 0, 10}, {0, 0, 10}, {0, 0, 0}});
  AG_CURVE *open = Polyline({{2, 0, 0}, {0, 0, 0}, {0, 0, 10}});
  ASSERT_NE(closed, nullptr);
  ASSERT_NE(open, nullptr);
  AG_SPLINE *bs = ag_crv_to_bs(closed), *out = nullptr;
  ASSERT_EQ(RemoveAxisSegment(bs, k_ZAxis, &out), REV_PROFILE_OPENED);
  ASSERT_NE(out, nullptr);
  // The rest starts after the axis piece: at the origin, ending at (0, 0, 10).
  double p[3], q[3], d[2];
  ag_domain(out, d);
  ag_eval1_0(d[0], out, p);
  ag_eval1_0(d[1], out, q);
  EXPECT_LT(hypot(p[0], p[1]) + fabs(p[2]), 1e-12);
  EXPECT_LT(hypot(q[0], q[1]) + fabs(q[2] - 10), 1e-12);
  AG_SPLINE *circle = RevolutionCircle(0, 360, 0, 10);
  AG_OB *r = RevolveProfile(out, k_ZAxis, circle);
  ASSERT_NE(r, nullptr);
  EXPECT_NEAR(Area(r), 48 * M_PI, 1e-6);
  ag_ob_delete(&r);
  ag_ob_delete_as(&circle);
  ag_ob_delete_as(&out);
  ag_ob_delete_as(&bs);
  bs = ag_crv_to_bs(open);
  EXPECT_EQ(RemoveAxisSegment(bs, k_ZAxis, &out), REV_PROFILE_REFUSED);
  EXPECT_EQ(out, nullptr);
  ag_ob_delete_as(&bs);
  ag_ob_delete_as(&closed);
  // The command prints both lines and makes nothing.
  AddKernelObject(open);
  const double at[3] = {1, 0, 0};
  CommandRun run = Run({"Rev", ClickAt("Top", at), "0,0,0", "0,0,10"});
  EXPECT_TRUE(run.Printed("Can't revolve - line segments are colinear with the revolve axis.")) << run.Text();
  EXPECT_TRUE(run.Printed("Use explode and join on the profile curve to eliminate the colinear lines."));
  EXPECT_TRUE(run.created.empty());
}

TEST_F(RevolveTest, RevCommandTakesItsAnglesFromTheDialog) {
  const double a[3] = {2, 0, 0}, b[3] = {2, 5, 0};
  AddKernelObject(kobject_fixtures::LineCurve(a, b));
  const double at[3] = {2, 2.5, 0};
  // Tab to the end angle, type 90; the count 2 typed becomes 3.
  std::string clear = "key End\nkey BackSpace\nkey BackSpace\nkey BackSpace\nkey BackSpace\n";
  CommandRun r = RunScriptedCommand("type Rev\nenter\n" + ClickAt("Top", at) + "\ntype 0,0,0\nenter\ntype 0,5,0\nenter\n" +
                                    "key Tab\n" + clear + "type 2\nkey Tab\nkey Tab\n" + clear + "type 90\nkey Enter\n");
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  EXPECT_EQ(g_RevSettings.controlPoints, 3);
  EXPECT_EQ(g_RevSettings.endAngle, 90.0);
  EXPECT_EQ(g_RevSettings.startAngle, 0.0);
  // A quarter of the cylinder of radius 2 and length 5 about y.
  EXPECT_NEAR(ObjectArea(r.Object(0)), 2 * M_PI * 2 * 5 / 4, 1e-7);
  EXPECT_TRUE(r.deleted.empty());
  // Cancel in the dialog makes nothing.
  CommandRun c = RunScriptedCommand("type Rev\nenter\n" + ClickAt("Top", at) +
                                    "\ntype 0,0,0\nenter\ntype 0,5,0\nenter\nkey Escape\n");
  EXPECT_TRUE(c.created.empty());
}

TEST_F(RevolveTest, MakeCurvePeriodicSmoothsAClosedCubicAtItsSeam) {
  // A closed cubic with a corner at its seam: its start repeats its end.
  AG_SPLINE *bs = kobject_fixtures::CubicSpline(3, {0, 0, 0, 4, -2, 0, 8, 2, 0, 6, 8, 0, -2, 6, 0, 0, 0, 0});
  ObjectHeader *h = AddKernelObject(ag_crv_from_bs(bs));
  const double at[3] = {0, 0, 0};
  CommandRun r = Run({"MakeCurvePeriodic", ClickAt("Top", at)});
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  ASSERT_EQ(r.deleted.size(), 1u);
  EXPECT_EQ(r.deleted[0], h);
  AG_OB *c = r.Object(0);
  // C2 across the old seam: derivatives at the end equal those at the start.
  double d[2];
  ag_domain(c, d);
  double P0[3], D0[3], K0[3], P1[3], D1[3], K1[3];
  ag_eval1_2(d[0], c, P0, D0, K0);
  double *left[3] = {P1, D1, K1};
  ag_eval1_side(d[1], c, -1, 2, left);
  for (int k = 0; k < 3; k++) {
    EXPECT_NEAR(P0[k], P1[k], 1e-9);
    EXPECT_NEAR(D0[k], D1[k], 1e-7 * (1 + fabs(D0[k])));
    EXPECT_NEAR(K0[k], K1[k], 1e-6 * (1 + fabs(K0[k])));
  }
  // An open line cannot be made periodic.
  const double a[3] = {-10, -10, 0}, b[3] = {10, -10, 0};
  AddKernelObject(kobject_fixtures::LineCurve(a, b));
  const double on[3] = {0, -10, 0};
  CommandRun open = Run({"MakeCurvePeriodic", ClickAt("Top", on)});
  EXPECT_TRUE(open.Printed("Unable to make curve periodic.")) << open.Text();
  EXPECT_TRUE(open.created.empty());
}

}  // namespace
