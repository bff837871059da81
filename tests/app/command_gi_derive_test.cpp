// The geometry-interface commands that derive points and curves from the
// model, run as zt_main runs them: divide and measure against exact arc
// lengths, testaddkn's copies against the curve they came from (and OCCT's
// knot insertion), testcp through the point seam, dup by class, and the
// contour count helpers.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "ag/ag.h"
#include "command_fixture.h"
#include "display/objects.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"
#include "gi/gi_topo.h"
#include "gi_test_shapes.h"

#if ZT_HAVE_OCCT
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <gp_Pnt.hxx>
#endif

using namespace command_fixture;
using namespace gi_test_shapes;

namespace {

// The points a run made, in the order made.
std::vector<std::vector<double>> PointsMade(const CommandRun &r) {
  std::vector<std::vector<double>> v;
  for (ObjectHeader *h : r.created)
    if (PointObject *p = PointOf(h)) v.push_back({p->point[0], p->point[1], p->point[2]});
  return v;
}

// A non-rational spline of the order through the points (z 0) on a
// clamped uniform knot vector.
AG_SPLINE *ClampedSpline(int order, const std::vector<std::vector<double>> &xy) {
  std::vector<double> cv, knots;
  for (const std::vector<double> &p : xy) cv.insert(cv.end(), {p[0], p[1], 0.0});
  const int n = (int)xy.size();
  for (int i = 0; i < order - 1; i++) knots.push_back(0);
  for (int i = 1; i < n - order + 1; i++) knots.push_back(i);
  for (int i = 0; i < order - 1; i++) knots.push_back(n - order + 1);
  AF_NURB c = {3, 0, order, n, cv.data(), knots.data()};
  AG_SPLINE *bs = nullptr;
  return AF_ConvertNurbToAG_SPLINE(&c, &bs) == 0 ? bs : nullptr;
}

}  // namespace

class GiDeriveTest : public CommandTest {
 protected:
  AG_OB *InModel(AG_OB *ob) { return GetHeaderAgObject(AddKernelObject(ob)); }
  static std::string ClickTop(double x, double y, double z = 0) {
    const double p[3] = {x, y, z};
    return ClickAt("Top", p);
  }
};

// ---- divide and measure ----

TEST_F(GiDeriveTest, DivideMakesPointsAtEqualArcLengths) {
  InModel(Segment(0, 0, 0, 12, 0, 0));
  struct Row {
    const char *segments;
    std::vector<double> at;
  } rows[] = {{"4", {3, 6, 9}}, {"2", {6}}, {"3", {4, 8}}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.segments);
    const CommandRun r = Run({"amdivide", ClickTop(5, 0), row.segments});
    const std::vector<std::vector<double>> pts = PointsMade(r);
    ASSERT_EQ(pts.size(), row.at.size()) << r.Text();
    for (size_t i = 0; i < pts.size(); i++) {
      EXPECT_NEAR(pts[i][0], row.at[i], 12 * GI_MEASURE_TOLERANCE);
      EXPECT_NEAR(pts[i][1], 0, 1e-9);
    }
  }
  // One segment is below the prompt's bound: it asks again.
  const CommandRun r = Run({"amdivide", ClickTop(5, 0), "1", "2"});
  EXPECT_TRUE(r.Printed("Number of segments")) << r.Text();
  EXPECT_EQ(PointsMade(r).size(), 1u) << r.Text();
  EXPECT_GT(r.console.size(), 3u) << "the refused count asks again";
}

TEST_F(GiDeriveTest, MeasureStepsFromTheEndNearerThePick) {
  InModel(Segment(0, 0, 0, 10, 0, 0));
  // Picked near x = 10: measured from there.
  CommandRun r = Run({"measure", ClickTop(9.5, 0), "3"});
  EXPECT_TRUE(r.Printed("The curve is 10 units long.")) << r.Text();
  std::vector<std::vector<double>> pts = PointsMade(r);
  ASSERT_EQ(pts.size(), 3u) << r.Text();
  // Arc lengths within the command's tolerance of the length.
  const double tol = 10 * GI_MEASURE_TOLERANCE;
  EXPECT_NEAR(pts[0][0], 7, tol);
  EXPECT_NEAR(pts[1][0], 4, tol);
  EXPECT_NEAR(pts[2][0], 1, tol);
  // The whole length gives the far end.
  r = Run({"measure", ClickTop(0.5, 0), "10"});
  pts = PointsMade(r);
  ASSERT_EQ(pts.size(), 1u) << r.Text();
  EXPECT_NEAR(pts[0][0], 10, tol);
  // 0 and a length past the curve are refused, then a good one taken; the
  // last length is the next default.
  r = Run({"measure", ClickTop(0.5, 0), "0", "11", "5"});
  EXPECT_EQ(PointsMade(r).size(), 1u) << r.Text();
  r = Run({"measure", ClickTop(0.5, 0), "enter"});
  EXPECT_EQ(PointsMade(r).size(), 1u) << r.Text();
  // The option word switches to divide.
  r = Run({"measure", "Divide", ClickTop(0.5, 0), "5"});
  EXPECT_EQ(PointsMade(r).size(), 4u) << r.Text();
}

TEST_F(GiDeriveTest, ArcLengthsOnACircleAreExactAndThePointsLieOnIt) {
  AG_OB *circle = InModel(CircleAt(2, 0));
  const CommandRun r = Run({"amdivide", ClickTop(2, 0), "8"});
  const std::vector<std::vector<double>> pts = PointsMade(r);
  ASSERT_EQ(pts.size(), 7u) << r.Text();
  // With the start they are eight points an eighth of the circle apart,
  // within the command's arc-length tolerance of the whole length.
  const double L = 4 * M_PI;
  std::vector<std::vector<double>> all = pts;
  all.push_back(CurveSamples(circle, 1)[0]);
  std::vector<double> angles;
  for (const std::vector<double> &p : all) {
    EXPECT_NEAR(hypot(p[0], p[1]), 2, 1e-9);
    angles.push_back(atan2(p[1], p[0]));
  }
  std::sort(angles.begin(), angles.end());
  angles.push_back(angles[0] + 2 * M_PI);
  for (size_t i = 1; i < angles.size(); i++)
    EXPECT_NEAR(2 * (angles[i] - angles[i - 1]), L / 8, 2 * L * GI_MEASURE_TOLERANCE) << i;
}

TEST_F(GiDeriveTest, CountsTooLargeToMakeCancelWithNoPoints) {
  InModel(Segment(0, 0, 0, 10, 0, 0));
  CommandRun r = Run({"amdivide", ClickTop(5, 0), "2000000000"});
  EXPECT_TRUE(PointsMade(r).empty());
  EXPECT_TRUE(r.Printed("*Cancel*")) << r.Text();
  r = Run({"measure", ClickTop(5, 0), "1e-9"});
  EXPECT_TRUE(PointsMade(r).empty());
  EXPECT_TRUE(r.Printed("*Cancel*")) << r.Text();
  EXPECT_EQ(GI_MeasureFractionCount(1e-300, INT64_MAX), (int64_t)1 << 40);
  EXPECT_EQ(GI_MeasureFractionCount(0.25, 100), 3);
  EXPECT_EQ(GI_MeasureFractionCount(0.1, 100), 9);
  EXPECT_EQ(GI_MeasureFractionCount(1.0, 100), 1);
  EXPECT_EQ(GI_MeasureFractionCount(0.0, 100), -1);
}

// ---- testaddkn and testcp ----

TEST_F(GiDeriveTest, TestaddknAddsShapePreservingCopiesWithTheMultiplicities) {
  struct Row {
    const char *name;
    int order;
    std::vector<int> mult;
  } rows[] = {{"line", 2, {1}}, {"quadratic", 3, {1, 2}}, {"cubic", 4, {1, 2, 3}}, {"quintic", 6, {1, 2, 5}}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    int32_t mult[3];
    const int32_t n = GI_TestaddknMultiplicities(row.order, mult);
    EXPECT_EQ(std::vector<int>(mult, mult + n), row.mult);
    std::vector<std::vector<double>> pts;
    const int cvs = row.order == 2 ? 2 : row.order + 2;
    for (int i = 0; i < cvs; i++) pts.push_back({2.0 * i, row.order == 2 ? 0.0 : (i % 2 ? 2.0 : -1.0)});
    AG_OB *curve = InModel(ClampedSpline(row.order, pts));
    ASSERT_NE(curve, nullptr);
    const int spans = ((AG_CURVE *)curve)->nbs;
    AF_NURB c;
    ASSERT_TRUE(CurveNurbs(curve, &c));
    const double t = NurbsDomainStart(&c) + 0.37 * (NurbsDomainEnd(&c) - NurbsDomainStart(&c));
    double P[3];
    ASSERT_TRUE(EvaluateNurbsPoint(&c, t, P));
    FreeNurbsCurve(&c);
    const CommandRun r = Run({"testaddkn", ClickTop(P[0], P[1]), ClickTop(P[0], P[1])});
    ASSERT_EQ(r.created.size(), row.mult.size()) << r.Text();
    EXPECT_FALSE(r.Printed("AF_AddNurbKnot(")) << r.Text();
    const std::vector<std::vector<double>> before = CurveSamples(curve, 40);
    for (size_t i = 0; i < r.created.size(); i++) {
      AG_OB *copy = r.Object(i);
      const std::vector<std::vector<double>> after = CurveSamples(copy, 40);
      ASSERT_EQ(after.size(), before.size());
      for (size_t k = 0; k < after.size(); k++)
        for (int d = 0; d < 3; d++) EXPECT_NEAR(after[k][d], before[k][d], 1e-12);
      // The model keeps a curve span by span: the new knot splits one.
      EXPECT_EQ(((AG_CURVE *)copy)->nbs, spans + 1) << "copy " << i;
    }
  }
}

// The copies' knots and control points, straight from the insertion the
// command runs, against OCCT's Geom_BSplineCurve::InsertKnot.
TEST_F(GiDeriveTest, KnotCopiesMatchOcctKnotInsertion) {
  const std::vector<std::vector<double>> pts = {{0, 0}, {1, 2}, {3, 3}, {5, 1}, {6, -1}, {8, 0}};
  AG_SPLINE *bs = ClampedSpline(4, pts);
  ASSERT_NE(bs, nullptr);
  AF_NURB c;
  memset(&c, 0, sizeof c);
  ASSERT_EQ(AF_ConvertAG_SPLINEToNurb(bs, &c), 0);
  const double t = 1.37;
  for (int m = 1; m <= 3; m++) {
    SCOPED_TRACE(m);
    AG_SPLINE *out = nullptr;
    ASSERT_EQ(GI_AddKnotCopy(&c, m, t, &out), 0);
    ASSERT_NE(out, nullptr);
    AF_NURB k;
    memset(&k, 0, sizeof k);
    ASSERT_EQ(AF_ConvertAG_SPLINEToNurb(out, &k), 0);
    int have = 0;
    for (int j = 0; j < k.order + k.cv_count - 2; j++) have += k.knot[j] == t;
    EXPECT_EQ(have, m);
    EXPECT_EQ(k.cv_count, (int)pts.size() + m);
#if ZT_HAVE_OCCT
    TColgp_Array1OfPnt poles(1, (int)pts.size());
    for (size_t j = 0; j < pts.size(); j++) poles.SetValue((int)j + 1, gp_Pnt(pts[j][0], pts[j][1], 0));
    TColStd_Array1OfReal knots(1, 4);
    TColStd_Array1OfInteger mults(1, 4);
    for (int j = 0; j < 4; j++) {
      knots.SetValue(j + 1, j);
      mults.SetValue(j + 1, j == 0 || j == 3 ? 4 : 1);
    }
    Geom_BSplineCurve occ(poles, knots, mults, 3);
    occ.InsertKnot(t, m, 1e-12);
    ASSERT_EQ(k.cv_count, occ.NbPoles());
    for (int j = 0; j < occ.NbPoles(); j++) {
      EXPECT_NEAR(k.cv[3 * j], occ.Pole(j + 1).X(), 1e-12) << j;
      EXPECT_NEAR(k.cv[3 * j + 1], occ.Pole(j + 1).Y(), 1e-12) << j;
    }
#endif
    free(k.cv);
    free(k.knot);
    ag_ob_delete_as(&out);
  }
  // A failed insertion still gives the unchanged copy: a parameter
  // outside the domain.
  AG_SPLINE *out = nullptr;
  EXPECT_EQ(GI_AddKnotCopy(&c, 1, -5.0, &out), AF_ILLEGAL_INPUT);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->n + out->m, c.cv_count);
  ag_ob_delete_as(&out);
  free(c.cv);
  free(c.knot);
  ag_ob_delete_as(&bs);
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT is not installed: the knots and counts were checked alone";
#endif
}

namespace {
// The answers the point seam gives testcp, one a call: a point, or the
// option word (result 3).
struct SeamAnswer {
  int32_t result;
  double p[3];
};
std::vector<SeamAnswer> s_Answers;
size_t s_Next;
int32_t ScriptedPointEx(const char *, const char *, const double *, int32_t, double out[3], int32_t, int32_t) {
  if (s_Next >= s_Answers.size()) return -1;
  const SeamAnswer &a = s_Answers[s_Next++];
  memcpy(out, a.p, sizeof a.p);
  return a.result;
}
}  // namespace

TEST_F(GiDeriveTest, TestcpMeasuresThroughTheSeamAndKeepsItsCurve) {
  InModel(Segment(0, 0, 0, 10, 0, 0));
  GiGetPointExFn old = GI_SetGetPointExSeam(ScriptedPointEx);
  s_Answers = {{0, {4, 0, 0}}, {0, {4, 3, 0}}};
  s_Next = 0;
  CommandRun r = Run({"testcp", ClickTop(5, 0)});
  EXPECT_TRUE(r.Printed("AF_EvNurbClosestPoint() return code = 0")) << r.Text();
  EXPECT_TRUE(r.Printed("Distance = 0, Angle = 90 degrees, dot = 0")) << r.Text();
  EXPECT_TRUE(r.Printed("Distance = 3, Angle = 90 degrees, dot = 0")) << r.Text();
  EXPECT_TRUE(r.Printed("*Cancel*")) << "the product's seam answer ends it";
  // A second run reuses the curve: no pick, straight to the point.
  s_Answers = {{0, {12, 0, 0}}};
  s_Next = 0;
  r = Run({"testcp"});
  EXPECT_TRUE(r.Printed("Distance = 2, Angle = 0 degrees, dot = 1")) << r.Text();
  // "Newcrv" drops it: the next answer follows a new pick.
  InModel(Segment(0, 5, 0, 10, 5, 0));
  s_Answers = {{GI_OPTION, {0, 0, 0}}, {0, {3, 6, 0}}};
  s_Next = 0;
  r = Run({"testcp", ClickTop(5, 5)});
  EXPECT_TRUE(r.Printed("Distance = 1, Angle = 90 degrees, dot = 0")) << r.Text();
  GI_SetGetPointExSeam(old);
  GI_TestcpDropCurve();
}

// ---- dup ----

TEST_F(GiDeriveTest, DupMakesANewObjectByClass) {
  // Three boxes, one for each case, so that no copy lies under a later pick.
  for (double x : {0.0, 5.0, 10.0}) {
    const double corner[3] = {x, 0, 0}, extent[3] = {2, 2, 2};
    ASSERT_NE(InModel(ag_sh_box_pts(corner, extent)), nullptr);
  }
  // The whole shell gives a copy.
  const double onA[3] = {1, 0, 2}, onB[3] = {6, 0, 2}, onC[3] = {11, 0, 2};
  CommandRun r = Run({"dup", ClickAt("Perspective", onA)});
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  EXPECT_EQ(ag_type(r.Object(0)), AG_ID_SHELL);
  EXPECT_NEAR(ShellVolume(r.Object(0)), 8, 1e-6);
  // A face of a shell, picked as a face at one of its edges (the chooser
  // takes the first of the two faces there), gives a separate face.
  r = Run({"dup", "face", ClickAt("Perspective", onB), "key Enter"});
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  ASSERT_EQ(ag_type(r.Object(0)), AG_ID_FACE);
  EXPECT_EQ(((AG_FACE *)r.Object(0))->owner, nullptr);
  EXPECT_NEAR(ObjectArea(r.Object(0)), 4, 1e-6);
  // An edge gives a curve of its length.
  r = Run({"dup", "edge", ClickAt("Perspective", onC), "key Enter"});
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  EXPECT_EQ(ag_type(r.Object(0)), AG_ID_CURVE);
  EXPECT_NEAR(CurveLength(r.Object(0)), 2, 1e-9);
  // A point is no kernel object: nothing to pick, cancelled.
  ObjectHeader *pt = NewPointHeader((const double[3]){5, 8, 0});
  InCommand([&] { CreateHeader(pt); });
  r = Run({"dup", ClickTop(5, 8), "key Escape"});
  EXPECT_TRUE(r.created.empty());
  EXPECT_TRUE(r.Printed("*Cancel*")) << r.Text();
}
