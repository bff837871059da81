// The curve edits and the curves on faces of the geometry-interface set
// run as zt_main runs them: align and flatten against the shapes they
// were given, the extensions against the analytic continuation of their
// ends, the curves on faces against their surfaces, the curve from two
// views against its two extrusions, and the coplanar fillet's circle.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "ag/ag.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_curve.h"
#include "ag/ag_run.h"
#include "ag/ag_srf_edit.h"
#include "ag/ag_topo_ops.h"
#include "command_fixture.h"
#include "display/objects.h"
#include "gi/gi_cedit.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"
#include "gi_test_shapes.h"

using namespace command_fixture;
using namespace gi_test_shapes;

namespace {

AG_OB *Arc3(const std::vector<double> &a, const std::vector<double> &b, const std::vector<double> &c) {
  int status = 0;
  return ag_bs_circle(a.data(), b.data(), c.data(), 3, &status);
}

double Dist(const std::vector<double> &a, const std::vector<double> &b) { return Distance(a, b.data()); }

std::vector<double> Point(AG_OB *ob, double t) {
  double P[3] = {0, 0, 0};
  ag_eval1_0(t, ob, P);
  return {P[0], P[1], P[2]};
}

std::vector<double> EndPoint(AG_OB *ob, int end) {
  double d[2] = {0, 0};
  ag_domain(ob, d);
  return Point(ob, d[end]);
}

// The largest distance of the curve's samples from the centre, less r
// (and the smallest), as the worst deviation from the circle.
double CircleDeviation(AG_OB *ob, const std::vector<double> &centre, double r, int n = 64) {
  double worst = 0;
  for (const std::vector<double> &p : CurveSamples(ob, n)) worst = fmax(worst, fabs(Dist(p, centre) - r));
  return worst;
}

// A number typed in full precision.
std::string Num(double v) {
  char b[40];
  snprintf(b, sizeof b, "%.17g", v);
  return b;
}

// The last console line of the run before the next command prompt.
std::string LastLine(const CommandRun &run) {
  for (size_t i = run.console.size(); i-- > 0;)
    if (run.console[i] != "Command: " && !run.console[i].empty()) return run.console[i];
  return "";
}

AG_OB *Plane(double x0, double y0, double x1, double y1, double z = 0) {
  const double p00[3] = {x0, y0, z}, p01[3] = {x0, y1, z}, p10[3] = {x1, y0, z}, p11[3] = {x1, y1, z};
  return ag_face_from_srf(ag_srf_bilinear(p00, p01, p10, p11));
}

}  // namespace

class GiCeditTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    saved_ = g_CxtndSettings;
  }
  void TearDown() override {
    g_CxtndSettings = saved_;
    CommandTest::TearDown();
  }
  AG_OB *InModel(AG_OB *ob) { return GetHeaderAgObject(AddKernelObject(ob)); }
  static std::string Top(double x, double y, double z = 0) {
    const double p[3] = {x, y, z};
    return ClickAt("Top", p);
  }
  static std::string OnCurve(AG_OB *ob, double t) {
    double P[3];
    ag_eval1_0(t, ob, P);
    return ClickAt("Top", P);
  }
  static std::string AtFraction(AG_OB *ob, double f) {
    double d[2];
    ag_domain(ob, d);
    return OnCurve(ob, d[0] + f * (d[1] - d[0]));
  }
  GiCxtndSettings saved_;
};

// ---- align ----

TEST_F(GiCeditTest, AlignPlacesTheEndNearerThePickOnTheNewStartAndScalesUniformly) {
  // A half circle of radius 2 about the origin from (2, 0) to (-2, 0),
  // picked near its end: that end goes to the new start.
  struct Row {
    const char *what;
    double gap;  // |E - S|
  } rows[] = {{"rigid", 4.0}, {"twice", 8.0}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    // Each row's arc lies apart from the earlier ones.
    const double y = 10.0 * (&row - rows);
    AG_OB *arc = InModel(Arc3({2, y, 0}, {0, y + 2, 0}, {-2, y, 0}));
    ASSERT_NE(arc, nullptr);
    const std::string E = "10," + std::to_string(y + row.gap) + ",0";
    CommandRun run = Run({"amalign", AtFraction(arc, 0.9), "10," + std::to_string(y) + ",0", E});
    ASSERT_EQ(run.created.size(), 1u) << run.Text();
    EXPECT_TRUE(run.deleted.empty()) << "the picked curve stays";
    AG_OB *copy = run.Object(0);
    const double s = row.gap / 4.0;
    EXPECT_NEAR(CurveLength(copy), 2 * M_PI * s, 1e-9);
    EXPECT_LT(CircleDeviation(copy, {10, y + 2 * s, 0}, 2 * s), 1e-9);
    // The copy keeps its own direction: its end lies on the new start.
    EXPECT_LT(Dist(EndPoint(copy, 1), {10, y, 0}), 1e-9);
    EXPECT_LT(Dist(EndPoint(copy, 0), {10, y + row.gap, 0}), 1e-9);
  }
}

TEST_F(GiCeditTest, AlignOfAClosedCurveNeedsCoincidentNewPoints) {
  AG_OB *circle = InModel(UnitCircle());
  ASSERT_NE(circle, nullptr);
  CommandRun run = Run({"amalign", AtFraction(circle, 0.3), "5,5,0", "7,5,0"});
  EXPECT_TRUE(run.created.empty());
  EXPECT_TRUE(run.Printed("*Cancel*")) << run.Text();
  // Both new points on one place: the circle moves there rigidly.
  const std::vector<double> start = EndPoint(circle, 0);
  run = Run({"amalign", AtFraction(circle, 0.3), "5,5,0", "5,5,0"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_LT(Dist(EndPoint(run.Object(0), 0), {5, 5, 0}), 1e-9);
  EXPECT_LT(CircleDeviation(run.Object(0), {5 - start[0], 5 - start[1], 0}, 1.0), 1e-9);
}

// ---- flatten ----

TEST_F(GiCeditTest, FlattenCurveRangeCodesAndSnapsToTheEnds) {
  AG_OB *arc = Arc3({1, 0, 0}, {0, 1, 0}, {-1, 0, 0});
  ASSERT_NE(arc, nullptr);
  double d[2];
  ASSERT_GE(ag_domain(arc, d), 0);
  AG_CURVE *out = nullptr;
  EXPECT_EQ(GI_FlattenCurveRange(arc, 0.5 * (d[0] + d[1]), 0.5 * (d[0] + d[1]), &out), -2);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(GI_FlattenCurveRange(nullptr, d[0], d[1], &out), -1);
  // Picks within 1e-10 of the ends are the ends: one straight segment.
  ASSERT_EQ(GI_FlattenCurveRange(arc, d[1] - 5e-11, d[0] + 5e-11, &out), 0);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->nbs, 1);
  EXPECT_LT(Dist(EndPoint(out, 0), {1, 0, 0}), 1e-12);
  EXPECT_LT(Dist(EndPoint(out, 1), {-1, 0, 0}), 1e-12);
  EXPECT_NEAR(CurveLength(out), 2.0, 1e-12);
  AG_OB *o = out;
  ag_ob_delete(&o);
  ag_ob_delete(&arc);
  // A closed curve over its whole domain: its two ends coincide.  The copy
  // made on the way is freed (LeakSanitizer watches this run).
  AG_OB *circle = UnitCircle();
  ASSERT_GE(ag_domain(circle, d), 0);
  EXPECT_EQ(GI_FlattenCurveRange(circle, d[0], d[1], &out), -4);
  EXPECT_EQ(out, nullptr);
  ag_ob_delete(&circle);
}

TEST_F(GiCeditTest, FlattenOfAnArcKeepsItsEndsAndPutsTheChordBetween) {
  AG_OB *arc = InModel(Arc3({1, 0, 0}, {0, 1, 0}, {-1, 0, 0}));
  ASSERT_NE(arc, nullptr);
  CommandRun run = Run({"flatten", AtFraction(arc, 0.5), AtFraction(arc, 0.25), AtFraction(arc, 0.75)});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  ASSERT_EQ(run.deleted.size(), 1u) << "the picked curve is deleted without asking";
  AG_OB *flat = run.Object(0);
  EXPECT_LT(Dist(EndPoint(flat, 0), {1, 0, 0}), 1e-9);
  EXPECT_LT(Dist(EndPoint(flat, 1), {-1, 0, 0}), 1e-9);
  // The straight piece's ends lie on the circle; the arc parts keep it.
  ASSERT_EQ(ag_type(flat), AG_ID_CURVE);
  AG_CURVE *c = (AG_CURVE *)flat;
  ASSERT_EQ(c->nbs, 3);
  AG_SPLINE *mid = c->bs0->next;
  std::vector<double> P1 = Point(mid, 0), P2 = Point(mid, 0);
  double md[2];
  ag_domain(mid, md);
  P1 = Point(mid, md[0]);
  P2 = Point(mid, md[1]);
  EXPECT_NEAR(Dist(P1, {0, 0, 0}), 1.0, 1e-9);
  EXPECT_NEAR(Dist(P2, {0, 0, 0}), 1.0, 1e-9);
  const double a1 = atan2(P1[1], P1[0]), a2 = atan2(P2[1], P2[0]);
  EXPECT_NEAR(CurveLength(flat), a1 + Dist(P1, P2) + (M_PI - a2), 1e-9);
  // Continuous at both joints.
  EXPECT_LT(Dist(EndPoint(c->bs0, 1), P1), 1e-9);
  EXPECT_LT(Dist(EndPoint(c->bs0->next->next, 0), P2), 1e-9);
  // Both picks on one place: an empty range.
  AG_OB *other = InModel(Arc3({1, 5, 0}, {0, 6, 0}, {-1, 5, 0}));
  run = Run({"flatten", AtFraction(other, 0.5), AtFraction(other, 0.3), AtFraction(other, 0.3)});
  EXPECT_TRUE(run.created.empty());
  EXPECT_TRUE(run.Printed("*Cancel*")) << run.Text();
}

// ---- cxtnd ----

TEST_F(GiCeditTest, CxtndExtendsTheEndNearerThePickAndATieExtendsTheStart) {
  struct Row {
    const char *what;
    double pickX;
    std::vector<double> from, to;
  } rows[] = {
      {"nearer the start", 1.0, {0, 0, 0}, {-1, 0, 0}},
      {"half way", 2.0, {0, 0, 0}, {-1, 0, 0}},
      {"nearer the end", 3.0, {4, 0, 0}, {5, 0, 0}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    const double y = 3.0 * (&row - rows);
    InModel(Segment(0, y, 0, 4, y, 0));
    CommandRun run = Run({"cxtnd", Top(row.pickX, y), "Line", "1", "answer no"});
    ASSERT_EQ(run.created.size(), 1u) << run.Text();
    EXPECT_TRUE(run.deleted.empty());
    AG_OB *ext = run.Object(0);
    const std::vector<double> a = EndPoint(ext, 0), b = EndPoint(ext, 1);
    const std::vector<double> from = {row.from[0], y, 0}, to = {row.to[0], y, 0};
    EXPECT_LT(fmin(Dist(a, from) + Dist(b, to), Dist(a, to) + Dist(b, from)), 1e-9);
  }
}

TEST_F(GiCeditTest, CxtndShapesContinueTheEndAsTheirWordSays) {
  // Line: P_e + L T from the end of a quarter circle of radius 1.
  AG_OB *quarter = InModel(Arc3({1, 0, 0}, {sqrt(0.5), sqrt(0.5), 0}, {0, 1, 0}));
  CommandRun run = Run({"cxtnd", AtFraction(quarter, 0.6), "Line", "2", "answer no"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  std::vector<double> a = EndPoint(run.Object(0), 0), b = EndPoint(run.Object(0), 1);
  EXPECT_LT(Dist(a, {0, 1, 0}), 1e-9);
  EXPECT_LT(Dist(b, {-2, 1, 0}), 1e-9);
  // Arc by a quarter turn stays on the circle; a whole turn is refused.
  run = Run({"cxtnd", AtFraction(quarter, 0.6), "Arc", Num(M_PI / 2), "answer no"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_LT(CircleDeviation(run.Object(0), {0, 0, 0}, 1.0), 1e-9);
  EXPECT_LT(Dist(EndPoint(run.Object(0), 1), {-1, 0, 0}), 1e-9);
  run = Run({"cxtnd", AtFraction(quarter, 0.6), "Arc", Num(2 * M_PI)});
  EXPECT_TRUE(run.created.empty());
  EXPECT_TRUE(run.Printed("Unable to create extension.")) << run.Text();
  EXPECT_EQ(LastLine(run), "*Cancel*");
  // Arc on a straight end goes straight on.
  InModel(Segment(0, 5, 0, 4, 5, 0));
  run = Run({"cxtnd", Top(3.5, 5), "Arc", "1", "answer no"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  for (const std::vector<double> &p : CurveSamples(run.Object(0), 8)) {
    EXPECT_NEAR(p[1], 5.0, 1e-9);
    EXPECT_GE(p[0], 4.0 - 1e-9);
  }
}

TEST_F(GiCeditTest, CxtndSmoothCarriesTheEndSpansPolynomialOn) {
  // One cubic Bezier span on [0, 1]: the continuation is the same cubic
  // evaluated past 1.
  const double P[4][3] = {{0, 0, 0}, {1, 2, 0}, {3, -1, 0}, {4, 1, 0}};
  AG_SPLINE *bs = nullptr;
  ASSERT_EQ(AF_ConvertBezierToAG_SPLINE(3, 0, 4, &P[0][0], &bs), 0);
  AG_OB *crv = InModel(ag_crv_from_bs(bs));
  CommandRun run = Run({"cxtnd", AtFraction(crv, 0.95), "Smooth", "0.5", "answer no"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  AG_OB *ext = run.Object(0);
  double d[2];
  ASSERT_GE(ag_domain(ext, d), 0);
  EXPECT_NEAR(d[0], 1.0, 1e-12) << "the piece continues the curve's parameters";
  for (int i = 0; i <= 8; i++) {
    const double t = d[0] + (d[1] - d[0]) * i / 8, s = 1 - t;
    const double w[4] = {s * s * s, 3 * t * s * s, 3 * t * t * s, t * t * t};
    std::vector<double> want = {0, 0, 0};
    for (int k = 0; k < 4; k++)
      for (int j = 0; j < 3; j++) want[j] += w[k] * P[k][j];
    EXPECT_LT(Dist(Point(ext, t), want), 1e-9) << t;
  }
}

TEST_F(GiCeditTest, CxtndJoinReplacesTheCurveOrKeepsBoth) {
  AG_OB *line = InModel(Segment(0, 0, 0, 4, 0, 0));
  CommandRun run = Run({"cxtnd", Top(3, 0), "Line", "1.5", "answer yes"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  ASSERT_EQ(run.deleted.size(), 1u);
  EXPECT_EQ(GetHeaderAgObject(run.deleted[0]), line);
  EXPECT_NEAR(CurveLength(run.Object(0)), 5.5, 1e-9);
  // toObject towards a face the extension never meets.
  InModel(Plane(10, 10, 12, 12, 3));
  AG_OB *other = InModel(Segment(0, 3, 0, 4, 3, 0));
  ASSERT_NE(other, nullptr);
  run = Run({"cxtnd", Top(3, 3), "Line", "toObject", Top(11, 11)});
  EXPECT_TRUE(run.created.empty());
  EXPECT_TRUE(run.Printed("Unable to create extension.")) << run.Text();
}

// ---- xtndb ----

TEST_F(GiCeditTest, XtndbCarriesBothEndsOnToTheFacesOuterBoundary) {
  AG_OB *face = InModel(Plane(-4, -4, 4, 4));
  ASSERT_NE(face, nullptr);
  AG_OB *line = InModel(Segment(-1, 0.5, 0, 1, 0.5, 0));
  CommandRun run = Run({"xtndb", Top(0, 0.5), Top(4, -2)});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  ASSERT_EQ(run.deleted.size(), 1u);
  EXPECT_EQ(GetHeaderAgObject(run.deleted[0]), line);
  const std::vector<double> a = EndPoint(run.Object(0), 0), b = EndPoint(run.Object(0), 1);
  EXPECT_NEAR(fmin(a[0], b[0]), -4.0, AG_TOL_DIST);
  EXPECT_NEAR(fmax(a[0], b[0]), 4.0, AG_TOL_DIST);
  EXPECT_NEAR(a[1], 0.5, AG_TOL_DIST);
  EXPECT_NEAR(b[1], 0.5, AG_TOL_DIST);
  // A curve whose ends both miss the face.
  InModel(Segment(10, 10, 0, 12, 10, 0));
  run = Run({"xtndb", Top(11, 10), Top(4, -2)});
  EXPECT_TRUE(run.created.empty());
  EXPECT_TRUE(run.Printed("Debug Info: Ag_extend_crv_face_bnd=")) << run.Text();
  EXPECT_TRUE(run.Printed("(gi_crv line 2065)"));
  EXPECT_TRUE(run.Printed("Unable to extend curve to face's boundary"));
  EXPECT_EQ(LastLine(run), "*Cancel*");
}
