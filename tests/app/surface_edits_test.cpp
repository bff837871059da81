// The surface edits typed into zt_main and the steps behind them: two
// squares merged along their shared side (and a gap merged only within
// the joining tolerance), the side test's parameter widening, loose lofts
// of open curves with their control nets, one smoothing pass computed by
// hand, a transpose and a degree raise that keep the shape.
#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "af_ag/af_ag.h"
#include "command_fixture.h"
#include "commands/surface_edits.h"
#include "display/surface_access.h"
#include "kobject_fixtures.h"

using namespace command_fixture;

namespace {

// A cubic of n control points in the plane y = y, rational with weights
// 1, 2, 1, 2, ... when rational is set.
AF_NURB Cubic(int n, double y, bool rational) {
  AF_NURB c = {3, rational ? 1 : 0, 4, n, nullptr, nullptr};
  AllocNurbsCurve(&c);
  const int w = rational ? 4 : 3;
  for (int i = 0; i < n; i++) {
    double *p = c.cv + w * i;
    const double weight = rational ? (i % 2 ? 2.0 : 1.0) : 1.0;
    p[0] = i * weight;
    p[1] = y * weight;
    p[2] = (i % 3) * weight;
    if (rational) p[3] = weight;
  }
  MakeClampedUniformKnots(c.knot, 4, n);
  return c;
}

class SurfaceEditsTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    g_JoiningTolerance = DEFAULT_JOINING_TOLERANCE;
  }
  static std::string Click(double x, double y, double z = 0) {
    const double p[3] = {x, y, z};
    return ClickAt("Top", p);
  }
  // The surface of a surface, a face or a shell's first face.
  static AG_SURFACE *SurfaceOf(AG_OB *ob) {
    if (ob && ag_type(ob) == AG_ID_SHELL) ob = ((AG_SHELL *)ob)->f;
    return ob && ag_type(ob) == AG_ID_FACE ? ((AG_FACE *)ob)->srf : (AG_SURFACE *)ob;
  }
  static AF_NURB_SRF Nurbs(AG_OB *ob) {
    AF_NURB_SRF s;
    memset(&s, 0, sizeof s);
    EXPECT_EQ(AF_ConvertAG_SURFACEToNurbSrf(SurfaceOf(ob), &s), 0);
    return s;
  }
};

TEST_F(SurfaceEditsTest, SquaresSharingASideMergeIntoOneOfTheSumWidth) {
  AddKernelObject(kobject_fixtures::PlaneRect(0, 0, 1, 1));
  AddKernelObject(kobject_fixtures::PlaneRect(1, 0, 2, 1));
  CommandRun r = Run({"SrfMerge", Click(0.5, 0), Click(1.5, 0)});
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  EXPECT_EQ(r.deleted.size(), 2u);
  AG_SURFACE *m = SurfaceOf(r.Object(0));
  // The shared side runs along v after the merge: the v width is the sum.
  EXPECT_NEAR(AgSurfaceUWidth(m) + AgSurfaceVWidth(m), 3.0, 1e-12);
  EXPECT_NEAR(std::max(AgSurfaceUWidth(m), AgSurfaceVWidth(m)), 2.0, 1e-12);
  EXPECT_NEAR(ObjectArea(r.Object(0)), 2.0, 1e-9);
  for (const std::vector<double> &p : SurfaceSamples(r.Object(0), 8)) {
    EXPECT_EQ(p[2], 0.0);
    EXPECT_GE(p[0], -1e-12);
    EXPECT_LE(p[0], 2 + 1e-12);
    EXPECT_GE(p[1], -1e-12);
    EXPECT_LE(p[1], 1 + 1e-12);
  }
}

TEST_F(SurfaceEditsTest, AGapMergesOnlyWithinTheJoiningTolerance) {
  AG_SURFACE *a = kobject_fixtures::PlaneRect(0, 0, 1, 1);
  AG_SURFACE *b = kobject_fixtures::PlaneRect(1.005, 0, 2.005, 1);
  struct Case {
    double tolerance;
    bool merges;
  } cases[] = {{0.01, true}, {0.001, false}};
  for (const Case &c : cases) {
    AG_SURFACE *m = MergeSurfaces(a, b, c.tolerance);
    EXPECT_EQ(m != nullptr, c.merges) << c.tolerance;
    ag_ob_delete_as(&m);
  }
  // The inputs are untouched.
  EXPECT_EQ(AgSurfaceUWidth(a), 1.0);
  ag_ob_delete_as(&a);
  ag_ob_delete_as(&b);
}

TEST_F(SurfaceEditsTest, APointNearASideMustFallInItsWidenedParameterRange) {
  // A square twice as wide so that the parameters run 0..1 over 2 units
  // of x: side 0 is v = 0, u from 0 to 1.
  AG_SURFACE *s = kobject_fixtures::PlaneRect(0, 0, 2, 1);
  struct Case {
    double v;
    int32_t on;
  } cases[] = {{0.0, 1}, {0.005, 1}, {0.0099, 1}, {0.02, 0}, {0.5, 0}};
  for (const Case &c : cases) {
    double p[3];
    ASSERT_GE(ag_eval2_0(0.3, c.v, s, p), 0);
    EXPECT_EQ(PointOnSurfaceSide(s, 0, p, 0.01), c.on) << c.v;
  }
  // Off the surface by more than the tolerance: refused whatever the
  // parameters.
  const double above[3] = {0.6, 0, 0.011};
  EXPECT_EQ(PointOnSurfaceSide(s, 0, above, 0.01), 0);
  ag_ob_delete_as(&s);
}

TEST_F(SurfaceEditsTest, TrimmedSurfacesAreRefused) {
  AddKernelObject(kobject_fixtures::AnnulusFace(0, 0, 4, 2));
  AddKernelObject(kobject_fixtures::AnnulusFace(20, 0, 4, 2));
  struct Case {
    std::vector<std::string> inputs;
    const char *message;
  } cases[] = {
      {{"SrfMerge", Click(4, 0)}, "Can't use a trimmed surface."},
      {{"SrfSmooth", Click(4, 0)}, "This surface is trimmed."},
  };
  for (const Case &c : cases) {
    CommandRun r = Run(c.inputs);
    EXPECT_TRUE(r.Printed(c.message)) << r.Text();
    EXPECT_TRUE(r.created.empty());
    EXPECT_TRUE(r.deleted.empty());
  }
  CommandRun t = Run({"TransposeSrf", Click(4, 0)});
  EXPECT_TRUE(t.created.empty());
  EXPECT_TRUE(t.deleted.empty());
}

TEST_F(SurfaceEditsTest, LooseLoftNetIsTheCurvesControlPoints) {
  struct Case {
    int curves, points;
    bool rational;
    int orderV;
    std::vector<double> knotsV;
  } cases[] = {{2, 5, false, 2, {0, 1}},
               {3, 5, true, 3, {0, 0, 1, 1}},
               {6, 5, true, 4, {0, 0, 0, 1, 2, 3, 3, 3}}};
  for (const Case &c : cases) {
    std::vector<AF_NURB> curves;
    for (int j = 0; j < c.curves; j++) curves.push_back(Cubic(c.points, 3.0 * j, c.rational));
    AG_SURFACE *s = LooseLoftSurface(c.curves, curves.data());
    ASSERT_NE(s, nullptr) << c.curves;
    AF_NURB_SRF n = Nurbs(s);
    EXPECT_EQ(n.order[0], 4);
    EXPECT_EQ(n.cv_count[0], c.points);
    EXPECT_EQ(n.order[1], c.orderV) << c.curves;
    EXPECT_EQ(n.cv_count[1], c.curves);
    EXPECT_EQ(std::vector<double>(n.knot[1], n.knot[1] + c.knotsV.size()), c.knotsV) << c.curves;
    const int w = c.rational ? 4 : 3;
    for (int j = 0; j < c.curves; j++)
      for (int i = 0; i < c.points; i++)
        for (int k = 0; k < w; k++)
          EXPECT_EQ(n.cv[(size_t)w * (i * c.curves + j) + k], curves[j].cv[w * i + k]) << i << " " << j;
    FreeNurbsSurface(&n);
    ag_ob_delete_as(&s);
    for (AF_NURB &n2 : curves) FreeNurbsCurve(&n2);
  }
  AF_NURB one = Cubic(5, 0, false);
  EXPECT_EQ(LooseLoftSurface(1, &one), nullptr);
  FreeNurbsCurve(&one);
}

TEST_F(SurfaceEditsTest, LooseLoftCommandTakesCurvesOfOneKindAndTheirPickedEnds) {
  const double a0[3] = {0, 0, 0}, a1[3] = {10, 0, 0}, b0[3] = {0, 5, 0}, b1[3] = {10, 5, 0};
  AddKernelObject(kobject_fixtures::LineCurve(a0, a1));
  AddKernelObject(kobject_fixtures::LineCurve(b0, b1));
  Run({"Circle", "5,15,0", "2"});
  // The second line picked near its end runs the other way in the loft;
  // the circle is refused.
  CommandRun r = Run({"LooseLoft", Click(1, 0), Click(5, 17), Click(9, 5), "enter"});
  EXPECT_TRUE(r.Printed("Can only use all open or all closed curves.")) << r.Text();
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  AG_SURFACE *s = SurfaceOf(r.Object(0));
  double p[3], q[3];
  SurfaceCornerPoint(s, 0, 0, p);
  SurfaceCornerPoint(s, 0, 1, q);
  // (u min, v min) is the first line's start, (u min, v max) the second's
  // end, so the loft is twisted into a bow tie: both at x = 0 and x = 10.
  EXPECT_NEAR(p[0], 0.0, 1e-12);
  EXPECT_NEAR(q[0], 10.0, 1e-12);
}

TEST_F(SurfaceEditsTest, SrfSmoothMovesOnlyTheInnerPointsInPlaceOrder) {
  // A flat 4 x 4 net with one inner point raised to 5: the pass in place
  // gives 1 there, then 0.2 at its two later neighbours and 0.08 at the
  // last inner point (by hand: each point the mean of itself and its
  // four neighbours, earlier ones already moved).
  AF_NURB_SRF s = {3, 0, {4, 4}, {4, 4}, {nullptr, nullptr}, nullptr, 0};
  AllocNurbsSurface(&s);
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      double *p = s.cv + 3 * (i * 4 + j);
      p[0] = i;
      p[1] = j;
      p[2] = (i == 1 && j == 1) ? 5.0 : 0.0;
    }
  MakeClampedUniformKnots(s.knot[0], 4, 4);
  MakeClampedUniformKnots(s.knot[1], 4, 4);
  AG_SURFACE *srf = NurbsToAgSurface(&s);
  AddKernelObject(srf);
  CommandRun r = Run({"SrfSmooth", Click(0, 1.5)});
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  ASSERT_EQ(r.deleted.size(), 1u);
  AF_NURB_SRF n = Nurbs(r.Object(0));
  const double want[4][4] = {{0, 0, 0, 0}, {0, 1, 0.2, 0}, {0, 0.2, 0.08, 0}, {0, 0, 0, 0}};
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      const double *p = n.cv + 3 * (i * 4 + j), *o = s.cv + 3 * (i * 4 + j);
      EXPECT_NEAR(p[2], want[i][j], 1e-12) << i << " " << j;
      const bool border = i == 0 || j == 0 || i == 3 || j == 3;
      if (border) {
        for (int k = 0; k < 3; k++) EXPECT_EQ(p[k], o[k]) << i << " " << j;
      } else {
        // x and y of the regular grid stay put: their neighbours balance.
        EXPECT_NEAR(p[0], o[0], 1e-12);
        EXPECT_NEAR(p[1], o[1], 1e-12);
      }
    }
  FreeNurbsSurface(&n);
  FreeNurbsSurface(&s);
}

TEST_F(SurfaceEditsTest, TransposeKeepsThePointsAndTurnsTheNormal) {
  AddKernelObject(kobject_fixtures::Patch(2, 3, 1.0));
  CommandRun r = Run({"TransposeSrf", Click(1.5, 0)});
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  AG_SURFACE *t = SurfaceOf(r.Object(0));
  AG_SURFACE *o = SurfaceOf(GetHeaderAgObject(r.deleted[0]));
  for (double u : {0.3, 1.7})
    for (double v : {0.5, 2.9}) {
      double p[3], q[3], no[3], nt[3];
      ASSERT_GE(ag_eval2_0(u, v, o, p), 0);
      ASSERT_GE(ag_eval2_0(v, u, t, q), 0);
      for (int k = 0; k < 3; k++) EXPECT_NEAR(p[k], q[k], 1e-12);
      ASSERT_GE(ag_eval2_nrm(u, v, o, 0, no), 0);
      ASSERT_GE(ag_eval2_nrm(v, u, t, 0, nt), 0);
      EXPECT_NEAR(no[0] * nt[0] + no[1] * nt[1] + no[2] * nt[2], -1.0, 1e-12);
    }
}

TEST_F(SurfaceEditsTest, UpDegSrfRaisesToTheTypedDegreesAndKeepsTheShape) {
  AddKernelObject(kobject_fixtures::Patch(2, 2, 1.0));
  // The defaults are one more than the degrees; a lower u degree is
  // refused, a lower v degree ends quietly.
  CommandRun lower = Run({"UpDegSrf", Click(1.5, 0), "2"});
  EXPECT_TRUE(lower.Printed("U degree is 3 - enter desired degree <4>: 2")) << lower.Text();
  EXPECT_TRUE(lower.Printed("Can only increase degree with this command."));
  EXPECT_TRUE(lower.created.empty());
  CommandRun lowV = Run({"UpDegSrf", Click(1.5, 0), "enter", "1"});
  EXPECT_TRUE(lowV.Printed("V degree is 3 - enter desired degree <4>: 1")) << lowV.Text();
  EXPECT_TRUE(lowV.created.empty());
  EXPECT_FALSE(lowV.Printed("Can only increase"));
  CommandRun r = Run({"UpDegSrf", Click(1.5, 0), "enter", "6"});
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  AG_SURFACE *up = SurfaceOf(r.Object(0)), *o = SurfaceOf(GetHeaderAgObject(r.deleted[0]));
  EXPECT_EQ(up->mu, 4);
  EXPECT_EQ(up->mv, 6);
  double d[4];
  ASSERT_GE(ag_domain(o, d), 0);
  for (int i = 0; i <= 6; i++)
    for (int j = 0; j <= 6; j++) {
      double p[3], q[3];
      const double u = d[0] + (d[2] - d[0]) * i / 6, v = d[1] + (d[3] - d[1]) * j / 6;
      ASSERT_GE(ag_eval2_0(u, v, o, p), 0);
      ASSERT_GE(ag_eval2_0(u, v, up, q), 0);
      for (int k = 0; k < 3; k++) EXPECT_NEAR(p[k], q[k], 1e-12);
    }
}

}  // namespace
