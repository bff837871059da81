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

#if ZT_HAVE_OCCT
#include <GeomAPI_IntSS.hxx>
#include <Geom_Curve.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Plane.hxx>
#include <gp_Ax3.hxx>
#include <gp_Dir.hxx>
#include <gp_Pnt.hxx>
#endif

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

// ---- Curves on faces ----

namespace {

// The cylinder face of radius R about the x axis from x = -3 to 3.
AG_OB *CylinderFace(double R) {
  const double A[3] = {-3, 0, 0}, B[3] = {3, 0, 0};
  int status = 0;
  return ag_face_from_srf(ag_srf_cylinder(A, B, R, &status));
}

// Where a click of the Top viewport at the world point (x, y) meets the
// top of the cylinder of radius R about the x axis: the view line of the
// rounded pixel.
std::vector<double> TopHitOnCylinder(Viewport *vp, const std::string &click, double R) {
  int px = 0, py = 0;
  sscanf(click.c_str(), "click Top %d %d", &px, &py);
  LineRecord line;
  const double s[2] = {(double)px, (double)py};
  ScreenToWorldLine(s, vp, &line);
  const double x = line.point[0], y = line.point[1];
  return {x, y, sqrt(R * R - y * y)};
}

double DistanceToCurve(AG_OB *crv, const std::vector<double> &p) {
  double t = 0, Q[3];
  if (ag_pt_crv_param(crv, p.data(), 0, &t) != 0 || ag_eval1_0(t, crv, Q) < 0) return 1e300;
  return Distance(p, Q);
}

int Count(const CommandRun &run, const std::string &text) {
  int n = 0;
  for (const std::string &l : run.console)
    if (l.find(text) != std::string::npos) n++;
  return n;
}

}  // namespace

TEST_F(GiCeditTest, CofOnACylinderLiesOnItAndPassesThroughThePicks) {
  const double R = 2.0;
  AG_OB *face = InModel(CylinderFace(R));
  ASSERT_NE(face, nullptr);
  const std::vector<std::vector<double>> at = {{-2, 0.5}, {-1, 1.0}, {0, 0.3}, {1, -0.8}, {2, 0}};
  std::vector<std::string> in = {"cof", Top(3, 0)};
  std::vector<std::vector<double>> picked;
  for (size_t i = 0; i < at.size(); i++) {
    in.push_back(Top(at[i][0], at[i][1]));
    picked.push_back(TopHitOnCylinder(Named("Top"), in.back(), R));
    if (i == 0) in.push_back("@1,0");
  }
  in.push_back("enter");
  in.push_back("@-1,0");
  CommandRun run = Run(in);
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  AG_OB *crv = run.Object(0);
  for (const std::vector<double> &p : CurveSamples(crv, 200))
    EXPECT_NEAR(sqrt(p[1] * p[1] + p[2] * p[2]), R, AG_TOL_DIST) << p[0];
  for (const std::vector<double> &p : picked) EXPECT_LT(DistanceToCurve(crv, p), AG_TOL_DIST) << p[0];
  // The end directions are the ones given (the end's is the opposite of
  // the direction picked from it): both along +x.
  double d[2], T0[3], T1[3];
  ag_domain(crv, d);
  ag_eval1_tan(d[0], crv, T0);
  ag_eval1_tan(d[1], crv, T1);
  EXPECT_GT(T0[0], 0.999);
  EXPECT_GT(T1[0], 0.999);
}

TEST_F(GiCeditTest, CofClosesOnTheStartWithoutAskingAndCancelsOnOnePoint) {
  AG_OB *face = InModel(Plane(-5, -5, 5, 5));
  ASSERT_NE(face, nullptr);
  const std::string start = Top(-2, 0);
  CommandRun run = Run({"cof", Top(5, 1), start, "@1,0", Top(0, 2), Top(2, 0), Top(0, -2), start, "enter"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_EQ(Count(run, "Direction"), 1) << run.Text();
  AG_OB *crv = run.Object(0);
  EXPECT_LT(Dist(EndPoint(crv, 0), EndPoint(crv, 1)), 1e-9);
  double d[2], T0[3], T1[3];
  ag_domain(crv, d);
  ag_eval1_tan(d[0], crv, T0);
  ag_eval1_tan(d[1], crv, T1);
  EXPECT_GT(T0[0], 0.999);
  EXPECT_GT(T1[0], 0.999);
  // Enter right after the start: one point is no curve.
  run = Run({"cof", Top(5, 1), Top(-2, -3), "@1,0", "enter"});
  EXPECT_TRUE(run.created.empty());
  EXPECT_EQ(LastLine(run), "*Cancel*");
}

TEST_F(GiCeditTest, CofTakesSixtyFourPointsAndAsksNoMore) {
  AG_OB *face = InModel(Plane(-10, -10, 10, 10));
  ASSERT_NE(face, nullptr);
  std::vector<std::string> in = {"cof", Top(10, 5)};
  std::vector<std::vector<double>> pts;
  for (int i = 0; i < GI_COF_MAX_POINTS; i++) {
    const double x = -9 + 18.0 * i / (GI_COF_MAX_POINTS - 1), y = 4 * sin(x);
    in.push_back(Top(x, y));
    pts.push_back({x, y, 0});
    if (i == 0) in.push_back("@1,0");
  }
  // No Enter: the 64th point ends the points and the end direction is next.
  in.push_back("@1,0");
  CommandRun run = Run(in);
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_EQ(Count(run, "to point"), GI_COF_MAX_POINTS - 1);
  // Through all 64, within the pixel the click rounds to.
  Viewport *top = Named("Top");
  double a[2], b[2];
  const double p0[3] = {0, 0, 0}, p1[3] = {1, 0, 0};
  WorldToWindowPoint(p0, a, top);
  WorldToWindowPoint(p1, b, top);
  const double pixel = 1.0 / fabs(b[0] - a[0]);
  for (const std::vector<double> &p : pts) EXPECT_LT(DistanceToCurve(run.Object(0), p), pixel) << p[0];
}

TEST_F(GiCeditTest, CofoffOnAPlaneGivesTheParallelLineOnThePickedSide) {
  AG_OB *face = InModel(Plane(-5, -5, 5, 5));
  ASSERT_NE(face, nullptr);
  InModel(Segment(-3, 0, 0, 3, 0, 0));
  CommandRun run = Run({"cofoff", Top(1, 0), Top(5, 3), Top(0, -2), "0.02", "1"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_TRUE(run.Printed("Side to offset")) << run.Text();
  EXPECT_TRUE(run.Printed("<1>")) << "1.0 is the first distance offered";
  for (const std::vector<double> &p : CurveSamples(run.Object(0), 32)) {
    EXPECT_NEAR(p[1], -1.0, AG_TOL_DIST);
    EXPECT_NEAR(p[2], 0.0, AG_TOL_DIST);
  }
  EXPECT_GT(CurveLength(run.Object(0)), 5.0);
  // A side point on the curve is too close; the next one serves.
  run = Run({"cofoff", Top(1, 0), Top(5, 3), "near", Top(0, 0.05), Top(0, 2), "enter"});
  EXPECT_TRUE(run.Printed("Point is too close to curve")) << run.Text();
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  for (const std::vector<double> &p : CurveSamples(run.Object(0), 32)) EXPECT_NEAR(p[1], 1.0, AG_TOL_DIST);
}

TEST_F(GiCeditTest, FlowlineOfAnUntrimmedFaceGivesItsTwoIsoCurves) {
  AG_OB *face = InModel(Plane(-4, -4, 4, 4));
  ASSERT_NE(face, nullptr);
  const std::string at = Top(1, 2);
  CommandRun run = Run({"amflowline", Top(4, -2), at});
  ASSERT_EQ(run.created.size(), 2u) << run.Text();
  // One curve of constant x, one of constant y, crossing at the pick.
  int constX = 0, constY = 0;
  for (int i = 0; i < 2; i++) {
    const std::vector<std::vector<double>> s = CurveSamples(run.Object(i), 16);
    ASSERT_FALSE(s.empty());
    bool sameX = true, sameY = true;
    for (const std::vector<double> &p : s) {
      sameX = sameX && fabs(p[0] - s[0][0]) < 1e-9;
      sameY = sameY && fabs(p[1] - s[0][1]) < 1e-9;
    }
    constX += sameX;
    constY += sameY;
    EXPECT_NEAR(CurveLength(run.Object(i)), 8.0, 1e-9);
  }
  EXPECT_EQ(constX, 1);
  EXPECT_EQ(constY, 1);
}

TEST_F(GiCeditTest, CbfAddsFourCubicsTangentToTheFaces) {
  AG_OB *plane = InModel(Plane(-5, -5, 5, 5));
  ASSERT_NE(plane, nullptr);
  CommandRun run = Run({"cbf", Top(5, 1), Top(-2, 0), Top(5, 1), Top(2, 1)});
  ASSERT_EQ(run.created.size(), 4u) << run.Text();
  // Each curve from the first point to the second with end tangents in
  // the plane; the first straight along the chord.
  for (int i = 0; i < 4; i++) {
    double d[2], T0[3], T1[3];
    ag_domain(run.Object(i), d);
    ag_eval1_tan(d[0], run.Object(i), T0);
    ag_eval1_tan(d[1], run.Object(i), T1);
    EXPECT_NEAR(T0[2], 0.0, 1e-12);
    EXPECT_NEAR(T1[2], 0.0, 1e-12);
  }
  const std::vector<double> a = EndPoint(run.Object(0), 0), b = EndPoint(run.Object(0), 1);
  EXPECT_NEAR(CurveLength(run.Object(0)), Dist(a, b), 1e-9);
}

// ---- c2view ----

TEST_F(GiCeditTest, C2viewOfACircleAndALineIsTheirEllipse) {
  InModel(UnitCircle());
  InModel(Segment(-2, 0, -2, 2, 0, 2));
  const double onCircle[3] = {0, -1, 0}, onLine[3] = {1.5, 0, 1.5};
  CommandRun run = Run({"c2view", ClickAt("Top", onCircle), ClickAt("Front", onLine), "@0,0,1", "enter"});
  EXPECT_TRUE(run.Printed("This curve is a line.")) << run.Text();
  ASSERT_GE(run.created.size(), 1u) << run.Text();
  double length = 0;
  for (size_t i = 0; i < run.created.size(); i++) {
    for (const std::vector<double> &p : CurveSamples(run.Object(i), 64)) {
      EXPECT_NEAR(p[0] * p[0] + p[1] * p[1], 1.0, 2 * AG_TOL_DIST);
      EXPECT_NEAR(p[2], p[0], AG_TOL_DIST);
    }
    length += CurveLength(run.Object(i));
  }
  // Each curve is extruded one way only, towards the other's pick: the
  // quarter of the ellipse of half axes sqrt(2) and 1 with x >= 0 and
  // y <= 0 (a quarter of Ramanujan's perimeter).
  const double a = sqrt(2.0), b = 1.0, h = (a - b) * (a - b) / ((a + b) * (a + b));
  EXPECT_NEAR(length, M_PI * (a + b) * (1 + 3 * h / (10 + sqrt(4 - 3 * h))) / 4, 0.01);
#if ZT_HAVE_OCCT
  // OCCT's intersection of the same two extrusions, unbounded: every
  // sample of ours lies on one of its curves.
  Handle(Geom_Surface) cyl = new Geom_CylindricalSurface(gp_Ax3(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 1.0);
  Handle(Geom_Surface) slab = new Geom_Plane(gp_Pnt(0, 0, 0), gp_Dir(1, 0, -1));
  GeomAPI_IntSS occt(cyl, slab, 1e-9);
  ASSERT_TRUE(occt.IsDone());
  ASSERT_GE(occt.NbLines(), 1);
  std::vector<std::vector<double>> theirs;
  for (int k = 1; k <= occt.NbLines(); k++) {
    Handle(Geom_Curve) c = occt.Line(k);
    const double t0 = c->FirstParameter(), t1 = c->LastParameter();
    for (int i = 0; i <= 4000; i++) {
      const gp_Pnt p = c->Value(t0 + (t1 - t0) * i / 4000);
      theirs.push_back({p.X(), p.Y(), p.Z()});
    }
  }
  for (size_t i = 0; i < run.created.size(); i++)
    for (const std::vector<double> &p : CurveSamples(run.Object(i), 32)) {
      double best = 1e300;
      for (const std::vector<double> &q : theirs) best = fmin(best, Dist(p, q));
      EXPECT_LT(best, AG_TOL_DIST) << p[0] << " " << p[1] << " " << p[2];
    }
#endif
}

TEST_F(GiCeditTest, C2viewExtrudesByTheFarthestCornersDistance) {
  struct Row {
    const char *what;
    std::vector<double> lo0, hi0, lo1, hi1;
    double want;
  } rows[] = {
      {"corners 10 apart", {0, 0, 0}, {0, 0, 0}, {6, 8, 0}, {6, 8, 0}, 10.0},
      {"a model 0.05 across", {0, 0, 0}, {0.03, 0, 0}, {0.03, 0.04, 0}, {0.03, 0.04, 0}, 0.05},
      {"one point", {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, 1.0},
      {"boxes", {0, 0, 0}, {1, 1, 1}, {2, 0, 0}, {3, 1, 1}, sqrt(9.0 + 1 + 1)},
  };
  for (const Row &r : rows)
    EXPECT_NEAR(GI_C2viewExtrusionLength(r.lo0.data(), r.hi0.data(), r.lo1.data(), r.hi1.data()), r.want, 1e-12)
        << r.what;
}

TEST_F(GiCeditTest, C2viewTakesAFaceBoundaryAsACurve) {
  InModel(UnitCircle());
  // The square face x in [-0.5, 0.5], z in [-1, 1] in the plane y = -3:
  // its boundary seen in Front.
  const double p00[3] = {-0.5, -3, -1}, p01[3] = {-0.5, -3, 1}, p10[3] = {0.5, -3, -1}, p11[3] = {0.5, -3, 1};
  InModel(ag_face_from_srf(ag_srf_bilinear(p00, p01, p10, p11)));
  const double onCircle[3] = {0, 1, 0}, onEdge[3] = {0.5, 0, 0.6};
  CommandRun run = Run({"c2view", ClickAt("Top", onCircle), ClickAt("Front", onEdge), "enter"});
  EXPECT_FALSE(run.Printed("*Cancel*")) << run.Text();
  ASSERT_GE(run.created.size(), 1u) << run.Text();
  for (size_t i = 0; i < run.created.size(); i++)
    for (const std::vector<double> &p : CurveSamples(run.Object(i), 16)) {
      EXPECT_NEAR(p[0] * p[0] + p[1] * p[1], 1.0, 2 * AG_TOL_DIST);
      EXPECT_TRUE(fabs(fabs(p[0]) - 0.5) < AG_TOL_DIST || fabs(fabs(p[2]) - 1) < AG_TOL_DIST)
          << p[0] << " " << p[2];
    }
}

TEST_F(GiCeditTest, C2viewRefusesCurvesOfOneView) {
  InModel(UnitCircle());
  InModel(CircleAt(1, 0, 5, 0));
  CommandRun run = Run({"c2view", Top(0, -1), Top(6, 0)});
  EXPECT_TRUE(run.created.empty());
  EXPECT_TRUE(run.Printed("The curves lie in nearly parallel planes.")) << run.Text();
  EXPECT_EQ(LastLine(run), "*Cancel*");
}

TEST_F(GiCeditTest, CurvePlaneNormalNamesLinesAndCurvesOffAPlane) {
  struct Row {
    const char *what;
    std::vector<std::vector<double>> pts;
    const char *message;
  } rows[] = {
      {"line", {{0, 0, 0}, {1, 1, 0}}, "This curve is a line."},
      {"twisted", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}}, "This curve is not planar."},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    AG_OB *c = Polyline(row.pts);
    AG_SPLINE *bs = nullptr;
    ASSERT_EQ(ag_ob_to_bs(c, &bs), 0);
    const double base[3] = {0, 0, 0};
    double N[3];
    PlatformSetScript("type 0,0,5\nenter\n");
    const size_t before = Lines().size();
    EXPECT_EQ(GI_CurvePlaneNormal(bs, base, N), 0);
    PlatformSetScript("");
    bool said = false;
    const std::vector<std::string> lines = Lines();
    for (size_t i = before ? before - 1 : 0; i < lines.size(); i++)
      said = said || lines[i].find(row.message) != std::string::npos;
    EXPECT_TRUE(said);
    EXPECT_NEAR(N[2], 1.0, 1e-12);
    ag_db_bs(&bs);
    ag_ob_delete(&c);
  }
  // A planar spline needs no question.
  AG_OB *circle = UnitCircle();
  AG_SPLINE *bs = nullptr;
  ASSERT_EQ(ag_ob_to_bs(circle, &bs), 0);
  double N[3];
  EXPECT_EQ(GI_CurvePlaneNormal(bs, nullptr, N), 0);
  EXPECT_NEAR(fabs(N[2]), 1.0, 1e-12);
  EXPECT_EQ(GI_CurvePlaneNormal(nullptr, nullptr, N), -1);
  ag_db_bs(&bs);
  ag_ob_delete(&circle);
}

// ---- cxfillet ----

TEST_F(GiCeditTest, CxfilletOfCrossingLinesGivesBothArcsOfTheTouchingCircle) {
  // The x axis and the line y = x; picks in the corner between them
  // towards +x.
  InModel(Segment(-4, 0, 0, 4, 0, 0));
  InModel(Segment(-3, -3, 0, 3, 3, 0));
  CommandRun run = Run({"cxfillet", Top(3, 0), Top(2.5, 2.5), "1"});
  ASSERT_EQ(run.created.size(), 2u) << run.Text();
  // The centre lies at distance 1 from both lines, on the bisector at
  // angle pi / 8: distance 1 / sin(pi / 8) from the crossing.
  const double k = 1.0 / sin(M_PI / 8);
  const std::vector<double> K = {k * cos(M_PI / 8), k * sin(M_PI / 8), 0};
  const std::vector<double> Q1 = {K[0], 0, 0}, Q2 = {0.5 * (K[0] + K[1]), 0.5 * (K[0] + K[1]), 0};
  double total = 0, shortest = 1e9;
  for (int i = 0; i < 2; i++) {
    AG_OB *arc = run.Object(i);
    EXPECT_LT(CircleDeviation(arc, K, 1.0), 1e-9);
    const std::vector<double> a = EndPoint(arc, 0), b = EndPoint(arc, 1);
    EXPECT_LT(fmin(Dist(a, Q1) + Dist(b, Q2), Dist(a, Q2) + Dist(b, Q1)), 1e-6);
    total += CurveLength(arc);
    shortest = fmin(shortest, CurveLength(arc));
  }
  EXPECT_NEAR(total, 2 * M_PI, 1e-9);
  // The short arc turns by pi - pi / 4 about the centre.
  EXPECT_NEAR(shortest, 3 * M_PI / 4, 1e-6);
}

TEST_F(GiCeditTest, CxfilletOfParallelLinesGivesTwoHalfCirclesWhereverTheyLie) {
  struct Row {
    const char *what;
    double x;
  } rows[] = {{"near the origin", 0.0}, {"far along x", 1000.0}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    const double x = row.x;
    AG_OB *a = Segment(x - 3, 0, 0, x + 3, 0, 0), *b = Segment(x - 3, 2, 0, x + 3, 2, 0);
    AG_OB *arcs[2] = {nullptr, nullptr};
    // The circle between them: centre (x, 1), touching at (x, 0), (x, 2).
    const double K[3] = {x, 1, 0}, N[3] = {0, 0, 1}, Q1[3] = {x, 0, 0}, Q2[3] = {x, 2, 0};
    double D[3];
    ASSERT_EQ(GI_FilletArcDirection(K, N, Q1, Q2, 1.0, D), 0);
    EXPECT_NEAR(fabs(D[0]), 1.0, 1e-12) << "across the chord, at any place";
    EXPECT_NEAR(D[1], 0.0, 1e-12);
    for (int s = 0; s < 2; s++) {
      const double M[3] = {K[0] + (s ? -D[0] : D[0]), K[1] + (s ? -D[1] : D[1]), 0};
      int err = 0;
      arcs[s] = ag_bs_circle(Q1, M, Q2, 3, &err);
      ASSERT_NE(arcs[s], nullptr);
      EXPECT_NEAR(CurveLength(arcs[s]), M_PI, 1e-9);
    }
    for (AG_OB *o : {a, b, arcs[0], arcs[1]}) {
      AG_OB *c = o;
      ag_ob_delete(&c);
    }
  }
  // Through the command, near the origin.
  InModel(Segment(-3, 0, 0, 3, 0, 0));
  InModel(Segment(-3, 2, 0, 3, 2, 0));
  CommandRun run = Run({"cxfillet", Top(0, 0), Top(0, 2), "1"});
  ASSERT_EQ(run.created.size(), 2u) << run.Text();
  for (int i = 0; i < 2; i++) EXPECT_NEAR(CurveLength(run.Object(i)), M_PI, 1e-6);
}

TEST_F(GiCeditTest, CxfilletRefusesCurvesInTwoPlanesAndAZeroRadius) {
  InModel(CircleAt(1, 0, 0, 0));
  InModel(CircleAt(1, 3, 5, 0));
  CommandRun run = Run({"cxfillet", Top(0, -1), Top(6, 0)});
  EXPECT_TRUE(run.created.empty());
  EXPECT_TRUE(run.Printed("Curves are not coplanar.")) << run.Text();
  EXPECT_TRUE(run.Printed("*Cancel*"));
  InModel(Segment(-3, 10, 0, 3, 10, 0));
  InModel(Segment(-3, 12, 0, 3, 12, 0));
  run = Run({"cxfillet", Top(0, 10), Top(0, 12), "0", "key Escape"});
  EXPECT_TRUE(run.Printed("Can't use a zero value here. Please choose another distance.")) << run.Text();
  EXPECT_TRUE(run.created.empty());
}

// ---- More curves on faces ----

namespace {

// The plane face over [x0, x1] by [y0, y1] at z = 0 with a square hole
// over the parameters [a, b]^2 (the face's own parameters run over
// [0, 1]^2 from (x0, y0)).
AG_OB *PlaneWithHole(double x0, double y0, double x1, double y1, double a, double b) {
  AG_OB *ob = Plane(x0, y0, x1, y1);
  if (!ob) return nullptr;
  AG_FACE *f = (AG_FACE *)ob;
  const double h[4][2] = {{a, a}, {a, b}, {b, b}, {b, a}};  // clockwise
  AG_TEDGE *first = nullptr;
  for (int k = 0; k < 4; k++) {
    const double *p = h[k], *q = h[(k + 1) % 4];
    const double P[3] = {x0 + p[0] * (x1 - x0), y0 + p[1] * (y1 - y0), 0},
                 Q[3] = {x0 + q[0] * (x1 - x0), y0 + q[1] * (y1 - y0), 0};
    AG_CURVE *edge = ag_line_crv_t(0, 1, P, Q, 3), *pedge = ag_line_crv_t(0, 1, p, q, 2);
    AG_TEDGE *te = ag_bld_te(first, nullptr, nullptr, edge, 0, 0, -1, 1, pedge, 0, nullptr);
    if (!first) first = te;
  }
  AG_BOUNDARY *hole = ag_bld_bnd(f->ob, f->ob->prev, f, 1, first);
  ag_box(hole);
  return ob;
}

}  // namespace

TEST_F(GiCeditTest, CofoffOnAnEdgeOfThePickedFaceAsksNoSide) {
  AG_OB *a = InModel(Plane(-5, -5, 5, 5));
  AG_OB *b = InModel(Plane(1, -5, 11, 5));
  ASSERT_TRUE(a && b);
  // The edge x = 5 of the first face, offset in that face.
  CommandRun run = Run({"cofoff", Top(5, 2), Top(5, 2), "1"});
  EXPECT_FALSE(run.Printed("Side to offset")) << run.Text();
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  for (const std::vector<double> &p : CurveSamples(run.Object(0), 16)) EXPECT_NEAR(p[0], 4.0, AG_TOL_DIST);
  // The same edge with the other face: a side is asked.
  run = Run({"cofoff", Top(5, 2), Top(11, 2), Top(7, 2), "1"});
  EXPECT_TRUE(run.Printed("Side to offset")) << run.Text();
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  for (const std::vector<double> &p : CurveSamples(run.Object(0), 16)) EXPECT_NEAR(p[0], 6.0, AG_TOL_DIST);
}

TEST_F(GiCeditTest, CofoffOfACylindersRulingIsTheRulingTurnedByTheDistanceOverTheRadius) {
  const double R = 2.0, g = 0.5;
  AG_OB *face = InModel(CylinderFace(R));
  ASSERT_NE(face, nullptr);
  // The ruling at angle -0.6 from the top (clear of the face's seam),
  // offset towards the top.
  const double a0 = -0.6;
  InModel(Segment(-2, R * sin(a0), R * cos(a0), 2, R * sin(a0), R * cos(a0)));
  CommandRun run = Run({"cofoff", Top(0, R * sin(a0)), Top(3, 1), Top(0, -0.5), Num(g)});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  const double y = R * sin(a0 + g / R), z = R * cos(a0 + g / R);
  for (const std::vector<double> &p : CurveSamples(run.Object(0), 16)) {
    EXPECT_NEAR(p[1], y, AG_TOL_DIST) << p[0];
    EXPECT_NEAR(p[2], z, AG_TOL_DIST) << p[0];
  }
}

TEST_F(GiCeditTest, FlowlineAcrossAHoleGivesOneCurvePerPiece) {
  AG_OB *face = InModel(PlaneWithHole(-4, -4, 4, 4, 0.4, 0.6));
  ASSERT_NE(face, nullptr);
  // The u line through x = 0 crosses the hole; the v line at y = 3 does
  // not.
  CommandRun run = Run({"amflowline", Top(4, -2), Top(0, 3)});
  ASSERT_EQ(run.created.size(), 3u) << run.Text();
  double total = 0;
  for (size_t i = 0; i < run.created.size(); i++) total += CurveLength(run.Object(i));
  EXPECT_NEAR(total, 8.0 + (8.0 - 1.6), 1e-9);
  // Through the middle both lines cross the hole: four pieces.
  run = Run({"amflowline", Top(4, -2), Top(0, 0)});
  ASSERT_EQ(run.created.size(), 4u) << run.Text();
  total = 0;
  for (size_t i = 0; i < run.created.size(); i++) total += CurveLength(run.Object(i));
  EXPECT_NEAR(total, 2 * (8.0 - 1.6), 1e-9);
}

TEST_F(GiCeditTest, CbfBetweenACylinderAndAPlaneIsTangentToBoth) {
  const double R = 2.0;
  InModel(CylinderFace(R));
  InModel(Plane(5, -2, 9, 2));
  CommandRun run = Run({"cbf", Top(3, 1), Top(0, 1), Top(9, 1), Top(7, 1)});
  ASSERT_EQ(run.created.size(), 4u) << run.Text();
  for (int i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    AG_OB *c = run.Object(i);
    double d[2], T0[3], T1[3];
    ag_domain(c, d);
    const std::vector<double> P0 = Point(c, d[0]), P1 = Point(c, d[1]);
    EXPECT_NEAR(sqrt(P0[1] * P0[1] + P0[2] * P0[2]), R, 1e-9) << "starts on the cylinder";
    EXPECT_NEAR(P1[2], 0.0, 1e-9) << "ends on the plane";
    ag_eval1_tan(d[0], c, T0);
    ag_eval1_tan(d[1], c, T1);
    EXPECT_NEAR(T0[1] * P0[1] + T0[2] * P0[2], 0.0, 1e-9) << "tangent to the cylinder";
    EXPECT_NEAR(T1[2], 0.0, 1e-9) << "tangent to the plane";
  }
}
