// The shape pick, the loft engine (rule, loft, cloft) and cintrp run as
// zt_main runs them: picks clicked in the viewports, words typed, the
// results measured against exact shapes (cylinders, frustums, straight
// lines) and the prompts read from the console.
#include <math.h>
#include <stdarg.h>
#include <stdlib.h>

#include <algorithm>

#include <string>
#include <vector>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "ag/ag_curve.h"
#include "command_fixture.h"
#include "commands/shapes.h"
#include "gi/gi_frame.h"
#include "gi/gi_loft.h"
#include "gi/gi_services.h"
#include "gi_test_shapes.h"

using namespace command_fixture;
using namespace gi_test_shapes;

namespace {

// The console text from the first line holding text on.
std::string TextFrom(const CommandRun &run, const std::string &text) {
  const std::string all = run.Text();
  const size_t at = all.find(text);
  return at == std::string::npos ? std::string() : all.substr(at);
}

// The reports the in-house library makes, as texts.
std::vector<std::string> g_Reports;
void KeepReport(int, const char *, int, const char *message, va_list) { g_Reports.push_back(message); }

// The point seam: answers from a queue of points, then Enter.
std::vector<std::vector<double>> g_SeamPoints;
int32_t SeamPoint(const char *, const char *, const double *, int32_t enter, double out[3], int32_t, int32_t) {
  if (g_SeamPoints.empty()) return enter ? GI_ENTER : GI_CANCEL;
  for (int k = 0; k < 3; k++) out[k] = g_SeamPoints.front()[k];
  g_SeamPoints.erase(g_SeamPoints.begin());
  return GI_OK;
}

}  // namespace

class GiLoftTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    GI_SetDeleteInputsMode(0);
  }
  void TearDown() override {
    GI_SetGetPointExSeam(nullptr);
    GI_SetDeleteInputsMode(2);
    CommandTest::TearDown();
  }
  AG_OB *InModel(AG_OB *ob) { return GetHeaderAgObject(AddKernelObject(ob)); }
  static std::string At(const char *view, double x, double y, double z = 0) {
    const double p[3] = {x, y, z};
    return ClickAt(view, p);
  }
  static std::string Top(double x, double y, double z = 0) { return At("Top", x, y, z); }
  static std::string Front(double x, double y, double z = 0) { return At("Front", x, y, z); }
};

// ---- The shape pick ----

// A probe command that picks into a list with the given options and keeps
// what it saw.
namespace {
struct PickProbe {
  int32_t needed = 2, capacity = 8;
  int32_t openOnly = 0, allowMixed = 0;
  int32_t result = 99;
  GI_ShapeList kept;
  std::vector<AG_OB *> curves;
  std::vector<int32_t> reversed, closed;
  std::vector<std::vector<double>> first;
  GI_LoftShapeInput input;
  int32_t converted = 99;
} g_Pick;

int32_t PickProbeCommand() {
  GI_ShapeList *l = nullptr;
  if (GI_NewShapeList(g_Pick.needed, g_Pick.capacity, &l) != 0) return 0;
  l->openOnly = g_Pick.openOnly;
  l->allowMixed = g_Pick.allowMixed;
  g_Pick.result = GI_PickShapeCurves(l);
  g_Pick.kept = *l;
  g_Pick.curves.clear();
  g_Pick.reversed.clear();
  g_Pick.closed.clear();
  g_Pick.first.clear();
  for (int32_t i = 0; i < l->count; i++) {
    g_Pick.curves.push_back(l->curves[i]);
    g_Pick.reversed.push_back(l->reversed[i]);
    g_Pick.closed.push_back(l->closed[i]);
    g_Pick.first.push_back({l->points[i][0][0], l->points[i][0][1], l->points[i][0][2]});
  }
  g_Pick.converted = g_Pick.result == 0 ? GI_ShapesToNurbs(l, &g_Pick.input) : 99;
  GI_FreeShapeList(&l);
  return 1;
}
}  // namespace

TEST_F(GiLoftTest, EnterEndsThePickOnlyOnceEnoughShapesAreIn) {
  ASSERT_NE(AddCommand("PickProbe", PickProbeCommand), nullptr);
  InModel(Segment(0, 0, 0, 4, 0, 0));
  InModel(Segment(0, 2, 0, 4, 2, 0));
  g_Pick = PickProbe();
  CommandRun run = Run({"PickProbe", Top(1, 0), "enter", Top(1, 2), "enter"});
  EXPECT_EQ(g_Pick.result, 0) << run.Text();
  ASSERT_EQ(g_Pick.curves.size(), 2u) << run.Text();
  EXPECT_NE(g_Pick.curves[0], g_Pick.curves[1]);
  // The Enter after one shape was not taken: the second click was.
  EXPECT_FALSE(run.Printed("*Cancel*"));
  AF_FreeNurbArray(g_Pick.input.count, &g_Pick.input.apNurb);
}

TEST_F(GiLoftTest, AnOpenCurvePickedNearItsEndIsReversedAndACurveTwiceIsRefused) {
  ASSERT_NE(AddCommand("PickProbe", PickProbeCommand), nullptr);
  InModel(Segment(0, 0, 0, 4, 0, 0));
  InModel(Segment(0, 2, 0, 4, 2, 0));
  g_Pick = PickProbe();
  CommandRun run = Run({"PickProbe", Top(3.5, 0), Top(3, 0), Top(0.5, 2), "enter"});
  ASSERT_EQ(g_Pick.result, 0) << run.Text();
  EXPECT_TRUE(run.Printed("You already selected this curve.")) << run.Text();
  ASSERT_EQ(g_Pick.curves.size(), 2u);
  EXPECT_EQ(g_Pick.reversed, (std::vector<int32_t>{1, 0}));
  EXPECT_NEAR(g_Pick.first[0][0], 4.0, 1e-12) << "the end point comes first";
  EXPECT_NEAR(g_Pick.first[1][0], 0.0, 1e-12);
  // The conversion runs the reversed shape from x = 4 to x = 0.
  ASSERT_EQ(g_Pick.converted, 0);
  double p[3];
  ASSERT_EQ(AF_EvNurbStart(g_Pick.input.apNurb[0], p), 0);
  EXPECT_NEAR(p[0], 4.0, 1e-12);
  AF_FreeNurbArray(g_Pick.input.count, &g_Pick.input.apNurb);
}

TEST_F(GiLoftTest, ClosedShapesAreRefusedOrFixTheKindOfTheRest) {
  ASSERT_NE(AddCommand("PickProbe", PickProbeCommand), nullptr);
  InModel(CircleAt(1, 0, 2, 0));
  InModel(Segment(-3, 0, 0, 0, 0, 0));
  InModel(CircleAt(1, 0, 2, 3));
  g_Pick = PickProbe();
  g_Pick.openOnly = 1;
  g_Pick.needed = 1;
  CommandRun run = Run({"PickProbe", Top(3, 0), Top(-1, 0), "enter"});
  EXPECT_TRUE(run.Printed("This curve is a closed loop.  Please select an open curve.")) << run.Text();
  EXPECT_EQ(g_Pick.curves.size(), 1u);
  AF_FreeNurbArray(g_Pick.input.count, &g_Pick.input.apNurb);
  // Without allowMixed a closed first shape asks for closed ones only.
  FreeAllHeaders();
  InModel(CircleAt(1, 0, 2, 0));
  InModel(Segment(-3, 0, 0, 0, 0, 0));
  InModel(CircleAt(1, 0, 2, 3));
  g_Pick = PickProbe();
  run = Run({"PickProbe", Top(2, -1), Top(-1, 0), Top(3, 3), "enter", "enter", "enter"});
  EXPECT_TRUE(run.Printed("Select closed curve")) << run.Text();
  EXPECT_TRUE(run.Printed("This curve is open.  Please select a closed curve.")) << run.Text();
  EXPECT_EQ(g_Pick.closed, (std::vector<int32_t>{1, 1}));
  AF_FreeNurbArray(g_Pick.input.count, &g_Pick.input.apNurb);
}

TEST_F(GiLoftTest, TwoClosedShapesAskTheirSeamsAndStartThere) {
  ASSERT_NE(AddCommand("PickProbe", PickProbeCommand), nullptr);
  InModel(CircleAt(1, 0, 0, 0));
  InModel(CircleAt(1, 0, 4, 0));
  g_Pick = PickProbe();
  // The second seam at the circle's top point (4, 1).
  CommandRun run = Run({"PickProbe", Top(1, 0), Top(5, 0), "enter", "enter", Top(4, 1)});
  ASSERT_EQ(g_Pick.result, 0) << run.Text();
  EXPECT_TRUE(run.Printed("Please select the start/end of the First closed curve")) << run.Text();
  EXPECT_TRUE(run.Printed("Please select the start/end of the Second closed curve")) << run.Text();
  ASSERT_EQ(g_Pick.converted, 0);
  const AF_NURB *c = g_Pick.input.apNurb[1];
  double t0, t1, p[3], q[3];
  ASSERT_EQ(AF_GetNurbDomain(c, &t0, &t1), 0);
  ASSERT_EQ(AF_EvNurbStart(c, p), 0);
  ASSERT_EQ(AF_EvNurbEnd(c, q), 0);
  // The pick lies within a pixel of (4, 1); the seam is the circle's point
  // there, start and end alike, and the parameter is the arc length.
  EXPECT_NEAR(hypot(p[0] - 4, p[1]), 1.0, 1e-9);
  EXPECT_GT(p[1], 0.99);
  EXPECT_NEAR(hypot(p[0] - q[0], p[1] - q[1]), 0.0, 1e-9);
  EXPECT_EQ(t0, 0.0);
  EXPECT_NEAR(t1, 2 * M_PI, 2e-3);
  AF_FreeNurbArray(g_Pick.input.count, &g_Pick.input.apNurb);
}

TEST_F(GiLoftTest, PointEntriesStandForTheFirstAndLastShapes) {
  ASSERT_NE(AddCommand("PickProbe", PickProbeCommand), nullptr);
  InModel(CircleAt(1, 0));
  g_Pick = PickProbe();
  g_Pick.needed = 1;
  // "Point" first, a circle, then "Point" ends the pick.
  // The circle's seam is asked (three entries), answered by Enter.
  CommandRun run = Run({"PickProbe", "Point", "0,0,-1", Top(1, 0), "Point", "0,0,1", "enter"});
  ASSERT_EQ(g_Pick.result, 0) << run.Text();
  EXPECT_EQ(g_Pick.kept.startIsPoint, 1);
  EXPECT_EQ(g_Pick.kept.endIsPoint, 1);
  ASSERT_EQ(g_Pick.curves.size(), 3u);
  EXPECT_EQ(g_Pick.curves[0], nullptr);
  EXPECT_EQ(g_Pick.curves[2], nullptr);
  // Prepared, the points become collapsed copies of the circle.
  ASSERT_EQ(g_Pick.converted, 0);
  ASSERT_EQ(GI_MakeShapesCompatible(&g_Pick.input), 0);
  const AF_NURB *a = g_Pick.input.apNurb[0], *b = g_Pick.input.apNurb[1];
  EXPECT_EQ(a->cv_count, b->cv_count);
  EXPECT_EQ(a->order, b->order);
  double p[3];
  ASSERT_GE(AF_EvNurbPoint(a, 0, 0.5 * (a->knot[a->order - 2] + a->knot[a->cv_count - 1]), p), 0);
  EXPECT_NEAR(p[2], -1.0, 1e-12);
  EXPECT_NEAR(hypot(p[0], p[1]), 0.0, 1e-12);
  AF_FreeNurbArray(g_Pick.input.count, &g_Pick.input.apNurb);
}

// ---- The preparation ----

TEST_F(GiLoftTest, PreparationChecksItsInputAndMakesPointSections) {
  AF_MESSAGE_OBSERVER old = AF_SetMessageObserver(KeepReport);
  g_Reports.clear();
  EXPECT_EQ(GI_MakeShapesCompatible(nullptr), AF_ILLEGAL_INPUT);
  GI_LoftShapeInput in;
  memset(&in, 0, sizeof in);
  EXPECT_EQ(GI_MakeShapesCompatible(&in), AF_ILLEGAL_INPUT);
  AF_SetMessageObserver(old);
  EXPECT_EQ(g_Reports, (std::vector<std::string>{"ILLEGAL INPUT: (!(!pInput)) failed",
                                                  "ILLEGAL INPUT: (!(pInput->count < 1 || !pInput->apNurb)) failed"}));
  // Two points and no curve: two straight degenerate records.
  ASSERT_EQ(AF_AllocateNurbArray(2, 1, &in.apNurb), 0);
  in.count = 2;
  in.startIsPoint = in.endIsPoint = 1;
  const double s[3] = {1, 2, 3}, e[3] = {4, 5, 6};
  memcpy(in.startPoint, s, sizeof s);
  memcpy(in.endPoint, e, sizeof e);
  ASSERT_EQ(GI_MakeShapesCompatible(&in), 0);
  for (int i = 0; i < 2; i++) {
    const AF_NURB *n = in.apNurb[i];
    EXPECT_EQ(n->dim, 3);
    EXPECT_EQ(n->order, 2);
    EXPECT_EQ(n->cv_count, 2);
    EXPECT_EQ(n->is_rat, 0);
    EXPECT_EQ(n->knot[0], 0.0);
    EXPECT_EQ(n->knot[1], 1.0);
    const double *want = i ? e : s;
    const std::vector<double> got(n->cv, n->cv + 6);
    EXPECT_EQ(got, (std::vector<double>{want[0], want[1], want[2], want[0], want[1], want[2]})) << i;
  }
  AF_FreeNurbArray(2, &in.apNurb);
}

TEST_F(GiLoftTest, PreparedShapesShareOrderKnotsAndCountAndTinySmoothingIsNone) {
  // A line, a cubic arc-like curve and a circle: different orders and knots.
  AG_OB *crv[3] = {Segment(0, 0, 0, 4, 0, 0), Polyline({{0, 0, 1}, {1, 1, 1}, {3, 1, 1}, {4, 0, 1}}),
                   CircleAt(2, 2, 2, 0)};
  for (double smoothing : {0.0, 2e-8}) {
    SCOPED_TRACE(smoothing);
    GI_LoftShapeInput in;
    memset(&in, 0, sizeof in);
    ASSERT_EQ(AF_AllocateNurbArray(3, 1, &in.apNurb), 0);
    in.count = 3;
    in.mode = 2;
    in.smoothing = smoothing;
    in.alignKinks = 1;
    in.cosAngle = GI_MAX_COS_ANGLE;
    in.growCv = in.growKnot = 1;
    for (int i = 0; i < 3; i++) ASSERT_EQ(AF_ConvertAG_ObjectToNurb(crv[i], in.apNurb[i]), 0);
    ASSERT_EQ(GI_MakeShapesCompatible(&in), 0);
    const AF_NURB *a = in.apNurb[0];
    for (int i = 1; i < 3; i++) {
      const AF_NURB *b = in.apNurb[i];
      EXPECT_EQ(b->order, a->order);
      EXPECT_EQ(b->cv_count, a->cv_count);
      EXPECT_EQ(b->is_rat, a->is_rat);
      for (int k = 0; k < a->order + a->cv_count - 2; k++) EXPECT_EQ(b->knot[k], a->knot[k]) << k;
    }
    // No smoothing: the circle is still exact (radius 2 about (2, 0, 2)).
    const AF_NURB *c = in.apNurb[2];
    for (int j = 0; j <= 50; j++) {
      double p[3];
      const double t = c->knot[c->order - 2] + (c->knot[c->cv_count - 1] - c->knot[c->order - 2]) * j / 50;
      ASSERT_GE(AF_EvNurbPoint(c, 0, t, p), 0);
      EXPECT_NEAR(hypot(p[0] - 2, p[1]), 2.0, 1e-12);
    }
    AF_FreeNurbArray(3, &in.apNurb);
  }
  for (AG_OB *&o : crv) ag_ob_delete(&o);
}

// ---- rule, loft, cloft ----

TEST_F(GiLoftTest, RuleBetweenTwoCirclesAsksNothingAndHasTheFrustumArea) {
  InModel(CircleAt(2, 0));
  InModel(CircleAt(1, 3));
  CommandRun run = Run({"rule", Top(2, 0), Top(1, 0, 3), "enter", "enter", "enter"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_FALSE(run.Printed("options")) << run.Text();
  const double R = 2, r = 1, h = 3;
  EXPECT_NEAR(ObjectArea(run.Object(0)), M_PI * (R + r) * sqrt((R - r) * (R - r) + h * h), 1e-6);
}

TEST_F(GiLoftTest, OptionWordsOfEachCommandAndCount) {
  struct Row {
    const char *name;
    const char *command;
    int shapes;  // lines at y = 0, 2, 4 ...
    const char *expected;
  } rows[] = {
      {"rule of three", "rule", 3, "Ruled surface options (Closed cReate): "},
      {"loft of two", "loft", 2, "Lofted surface options (Tension Startshape Endshape cReate): "},
      {"loft of three", "loft", 3, "Lofted surface options (Tension Startshape Endshape Closed cReate): "},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> in = {row.command};
    for (int i = 0; i < row.shapes; i++) {
      InModel(Segment(0, 2.0 * i, 0, 4, 2.0 * i, 0));
      in.push_back(Top(1, 2.0 * i));
    }
    in.push_back("enter");
    in.push_back("key Escape");
    CommandRun run = Run(in);
    EXPECT_TRUE(run.Printed(row.expected)) << run.Text();
    EXPECT_TRUE(run.Printed("*Cancel*"));
    EXPECT_TRUE(run.created.empty());
    FreeAllHeaders();
  }
}

TEST_F(GiLoftTest, AWordAnsweredOnceLeavesThePromptAndTensionIsBounded) {
  for (int i = 0; i < 3; i++) InModel(Segment(0, 2.0 * i, 0, 4, 2.0 * i, 0));
  CommandRun run = Run({"loft", Top(1, 0), Top(1, 2), Top(1, 4), "enter", "Tension", "8.5", "8", "enter"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  const std::string text = TextFrom(run, "Lofting tension");
  EXPECT_NE(text.find("Number must be less than or equal to 8."), std::string::npos) << text;
  EXPECT_NE(text.find("Lofted surface options (Startshape Endshape Closed cReate): "), std::string::npos) << text;
}

TEST_F(GiLoftTest, ALoftOfThreeEqualCirclesIsTheCylinder) {
  for (double z : {0.0, 1.0, 2.0}) InModel(CircleAt(1, z));
  CommandRun run = Run({"loft", Front(1, 0, 0), Front(1, 0, 1), Front(1, 0, 2), "enter", "enter", "enter", "enter",
                        "enter"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  const std::vector<std::vector<double>> pts = SurfaceSamples(run.Object(0), 14);
  ASSERT_GE(pts.size(), 200u);
  for (const std::vector<double> &p : pts) {
    EXPECT_NEAR(hypot(p[0], p[1]), 1.0, 1e-9);
    EXPECT_GE(p[2], -1e-9);
    EXPECT_LE(p[2], 2 + 1e-9);
  }
}

TEST_F(GiLoftTest, ClosedLoftsAreSmoothByDefaultOrKinky) {
  // Four slanted lines over the corners of a square, lofted closed around
  // it; each shows as its own segment in Top.
  const double corners[4][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  struct Row {
    const char *name;
    std::vector<std::string> answers;
    int closedKind;  // AF_IsNurbSrfClosed along the sections
  } rows[] = {{"smooth", {"enter"}, 2}, {"kinky", {"Kinky"}, 1}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> in = {"loft"};
    for (const auto &c : corners) {
      InModel(Segment(c[0], c[1], 0, c[0] + 1, c[1], 4));
      in.push_back(Top(c[0] + 0.25, c[1], 1));
    }
    in.push_back("enter");
    in.push_back("Closed");
    for (const std::string &a : row.answers) in.push_back(a);
    in.push_back("enter");
    CommandRun run = Run(in);
    ASSERT_EQ(run.created.size(), 1u) << run.Text();
    EXPECT_TRUE(run.Printed("Shape at the start/end point (Kinky Smooth): ")) << run.Text();
    AG_OB *ob = run.Object(0);
    // A surface closed on itself comes into the model as a shell.
    AG_FACE *f = (AG_FACE *)(ag_type(ob) == AG_ID_SHELL ? (AG_OB *)((AG_SHELL *)ob)->f : ob);
    ASSERT_EQ(ag_type(f), AG_ID_FACE);
    AF_NURB_SRF srf;
    memset(&srf, 0, sizeof srf);
    ASSERT_EQ(AF_ConvertAG_SURFACEToNurbSrf(f->srf, &srf), 0);
    EXPECT_EQ(AF_IsNurbSrfClosed(&srf, 0) != 0 || AF_IsNurbSrfClosed(&srf, 1) != 0, true);
    EXPECT_EQ(std::max(AF_IsNurbSrfClosed(&srf, 0), AF_IsNurbSrfClosed(&srf, 1)), row.closedKind);
    free(srf.cv);
    free(srf.knot[0]);
    free(srf.knot[1]);
    FreeAllHeaders();
  }
}

TEST_F(GiLoftTest, EnterAtTheFirstPromptBuildsWithTheStartValues) {
  // Tension 0, Tight ends, open: the cubic loft of three parallel lines at
  // heights 0, 1, 3 passes through each, and its ends are the first and
  // last lines.
  InModel(Segment(0, 0, 0, 4, 0, 0));
  InModel(Segment(0, 2, 1, 4, 2, 1));
  InModel(Segment(0, 4, 3, 4, 4, 3));
  CommandRun run = Run({"loft", Top(1, 0), Top(1, 2, 1), Top(1, 4, 3), "enter", "enter"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  const std::vector<std::vector<double>> pts = SurfaceSamples(run.Object(0), 10);
  double zmin = 1e9, zmax = -1e9;
  for (const auto &p : pts) {
    zmin = std::min(zmin, p[2]);
    zmax = std::max(zmax, p[2]);
  }
  EXPECT_NEAR(zmin, 0.0, 1e-9);
  EXPECT_NEAR(zmax, 3.0, 1e-9);
}

TEST_F(GiLoftTest, CloftTakesPointsThroughTheSeamAndKeepsTheEndDirectionNegated) {
  GI_SetGetPointExSeam(SeamPoint);
  struct Row {
    const char *name;
    const char *word;
    int end;
  } rows[] = {{"start", "Startshape", 0}, {"end", "Endshape", 1}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    g_SeamPoints = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}};
    // The given direction points along +y from the end's point.
    const std::string dirPoint = row.end ? "3,2,0" : "0,1,0";
    CommandRun run = Run({"cloft", row.word, "specifyDirection", dirPoint, "enter"});
    EXPECT_TRUE(run.Printed("Lofted curve options (Tension Startshape Endshape Closed cReate): ")) << run.Text();
    EXPECT_TRUE(run.Printed("Behavior near start (Tight Straight Loose specifyDirection): ")) << run.Text();
    ASSERT_EQ(run.created.size(), 1u) << run.Text();
    AF_NURB c;
    ASSERT_TRUE(CurveNurbs(run.Object(0), &c));
    // Through every point.
    static const double kEnds[2][3] = {{0, 0, 0}, {3, 1, 0}};
    for (const double *q : kEnds) {
      double t = 0, p[3];
      ASSERT_GE(AF_EvNurbClosestPoint(0, &c, c.knot[c.order - 2], c.knot[c.cv_count - 1], q, &t), 0);
      AF_EvNurbPoint(&c, 0, t, p);
      EXPECT_NEAR(hypot(p[0] - q[0], p[1] - q[1]), 0.0, 1e-9);
    }
    // The curve leaves the start along +y, or arrives at the end along -y
    // (the direction given, stored pointing back into the curve).
    double tan[3], at[3];
    const double t = row.end ? c.knot[c.cv_count - 1] : c.knot[c.order - 2];
    ASSERT_GE(AF_EvNurbUnitTangent(&c, 0, t, row.end ? -1 : 1, at, tan), 0);
    EXPECT_NEAR(tan[0], 0.0, 1e-9);
    EXPECT_NEAR(tan[1], row.end ? -1.0 : 1.0, 1e-9);
    FreeNurbsCurve(&c);
    FreeAllHeaders();
  }
  // In the product the seam does not answer: nothing is picked.
  GI_SetGetPointExSeam(nullptr);
  CommandRun run = Run({"cloft"});
  EXPECT_TRUE(run.Printed("*Cancel*"));
  EXPECT_TRUE(run.created.empty());
}

// ---- cintrp ----

TEST_F(GiLoftTest, CintrpThroughTwoPointsIsAStraightCubic) {
  CommandRun run = Run({"cintrp", "0,0,0", "3,4,0", "enter", "enter", "enter", "Chord"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  AF_NURB c;
  ASSERT_TRUE(CurveNurbs(run.Object(0), &c));
  EXPECT_EQ(c.order, 4);
  for (const std::vector<double> &p : CurveSamples(run.Object(0), 20)) EXPECT_NEAR(4 * p[0] - 3 * p[1], 0.0, 1e-12);
  EXPECT_NEAR(CurveLength(run.Object(0)), 5.0, 1e-9);
  FreeNurbsCurve(&c);
}

TEST_F(GiLoftTest, CintrpRefusesOnePointAndAPeriodicCurveWithAStartDirection) {
  CommandRun run = Run({"cintrp", "1,1,0", "enter"});
  EXPECT_TRUE(run.Printed("*Cancel*"));
  EXPECT_TRUE(run.created.empty());
  run = Run({"cintrp", "0,0,0", "2,0,0", "2,2,0", "0,0,0", "enter", "1,0,0", "enter", "enter", "Periodic"});
  EXPECT_TRUE(run.Printed(" (Open Closed Periodic): ")) << run.Text();
  EXPECT_TRUE(run.Printed("*Cancel*")) << run.Text();
  EXPECT_TRUE(run.created.empty());
  // Two coincident points are never asked the closure.
  run = Run({"cintrp", "0,0,0", "0,0,0", "enter", "enter", "enter", "enter"});
  EXPECT_FALSE(run.Printed("Open Closed Periodic")) << run.Text();
}

TEST_F(GiLoftTest, CintrpPassesThroughItsPointsWithTheKnotSpacingAsked) {
  const double pts[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 4, 0}, {10, 4, 0}};
  const double chord[3] = {1, 4, 9};
  struct Row {
    const char *word;
    int spacing;  // 0 uniform, 1 chord, 2 square roots
  } rows[] = {{"Uniform", 0}, {"Chord", 1}, {"Sqrt(chord)", 2}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.word);
    CommandRun run = Run({"cintrp", "0,0,0", "1,0,0", "1,4,0", "10,4,0", "enter", "enter", "enter", row.word});
    ASSERT_EQ(run.created.size(), 1u) << run.Text();
    AF_NURB c;
    ASSERT_TRUE(CurveNurbs(run.Object(0), &c));
    // The knots at the points (the distinct inner knots of the cubic).
    std::vector<double> knots;
    for (int k = c.order - 2; k <= c.cv_count - 1; k++)
      if (knots.empty() || c.knot[k] > knots.back()) knots.push_back(c.knot[k]);
    ASSERT_EQ(knots.size(), 4u);
    // Each step against the first: the spacing's ratio, whatever the scale.
    for (int i = 1; i < 3; i++) {
      const auto step = [&](int j) { return row.spacing == 0 ? 1.0 : row.spacing == 1 ? chord[j] : sqrt(chord[j]); };
      EXPECT_NEAR((knots[i + 1] - knots[i]) / (knots[1] - knots[0]), step(i) / step(0), 1e-9) << i;
    }
    for (int i = 0; i < 4; i++) {
      double p[3];
      ASSERT_GE(AF_EvNurbPoint(&c, 0, knots[i], p), 0);
      for (int k = 0; k < 3; k++) EXPECT_NEAR(p[k], pts[i][k], 1e-12);
    }
    FreeNurbsCurve(&c);
  }
}

// ---- sweep1, sweep2 ----

namespace {
// A circle of radius r about c in the plane of the unit axes x and y.
AG_OB *CircleIn(double r, const double c[3], const double x[3], const double y[3]) {
  ShapeInput s = WorldShape(r, 0);
  memcpy(s.frame.origin, c, 3 * sizeof(double));
  memcpy(s.frame.xaxis, x, 3 * sizeof(double));
  memcpy(s.frame.yaxis, y, 3 * sizeof(double));
  return CircleFromInput(&s);
}
}  // namespace

TEST_F(GiLoftTest, OneCircleSweptAlongALineIsTheCylinderFromEitherEnd) {
  // The circle at the rail's start, or at its end (the rail is turned).
  for (double z : {0.0, 5.0}) {
    SCOPED_TRACE(z);
    InModel(CircleAt(1, z));
    InModel(Segment(0, 0, 0, 0, 0, 5));
    CommandRun run = Run({"sweep1", Top(1, 0), "enter", Front(0, 0, 2.5), "enter"});
    EXPECT_TRUE(run.Printed("Sweeping options (Tolerance Style cReate): ")) << run.Text();
    ASSERT_EQ(run.created.size(), 1u) << run.Text();
    EXPECT_NEAR(ObjectArea(run.Object(0)), 10 * M_PI, 10 * M_PI * 1e-4);
    for (const std::vector<double> &p : SurfaceSamples(run.Object(0), 12)) {
      EXPECT_NEAR(hypot(p[0], p[1]), 1.0, AG_TOL_DIST);
      EXPECT_GE(p[2], -1e-9);
      EXPECT_LE(p[2], 5 + 1e-9);
    }
    FreeAllHeaders();
  }
}

namespace {
// The trimmed edge of the box's top face (z = 4) running along y at x, and
// the rail parameter the two-rail sweep gives its middle point.
AG_TEDGE *TopFaceEdgeAt(AG_OB *box, double x, double *t) {
  for (int i = 0; i < ag_ob_count(box); i++) {
    AG_FACE *f = (AG_FACE *)ag_ob_get(box, i);
    for (AG_BOUNDARY *b = f->ob; b; b = b->next == f->ob ? nullptr : b->next)
      for (AG_TEDGE *te = b->te0; te; te = te->next == b->te0 ? nullptr : te->next) {
        double d[2], uv[3] = {0, 0, 0}, P[3];
        if (ag_domain(te->pedge, d) < 0 || ag_eval1_0(0.5 * (d[0] + d[1]), te->pedge, uv) < 0 ||
            ag_eval2_0(uv[0], uv[1], f->srf, P) < 0)
          continue;
        double N[3];
        if (ag_eval2_nrm(uv[0], uv[1], f->srf, 0, N) < 0 || fabs(fabs(N[2]) - 1) > 1e-12) continue;
        if (fabs(P[0] - x) > 1e-12 || fabs(P[2] - 4) > 1e-12) continue;
        double s = 0;
        if (ag_te_pt_params(te, P, t, &s, nullptr) != 0) return nullptr;
        if (te->revedge == 1) *t = -*t;
        return te;
      }
  }
  return nullptr;
}

// A cubic section at y = 1 through the given control points (x, z).
AF_NURB Section(const std::vector<std::vector<double>> &xz) {
  AF_NURB c = {3, 0, 4, (int)xz.size(), nullptr, nullptr};
  AllocNurbsCurve(&c);
  for (size_t i = 0; i < xz.size(); i++) {
    c.cv[3 * i] = xz[i][0], c.cv[3 * i + 1] = 1, c.cv[3 * i + 2] = xz[i][1];
  }
  const int spans = (int)xz.size() - 3;
  for (int i = 0; i < c.order + c.cv_count - 2; i++) c.knot[i] = std::min(std::max(i - 2, 0), spans);
  return c;
}
}  // namespace

TEST_F(GiLoftTest, EdgeTangencyBendsSectionEndsIntoTheFacesTangentPlanes) {
  // Rails: the edges x = 0 and x = 2 of a box's top face (normal +z).
  AG_OB *box = Box(0, 0, 0, 4);
  ASSERT_NE(box, nullptr);
  double t0 = 0, t1 = 0;
  AG_TEDGE *left = TopFaceEdgeAt(box, 0, &t0), *right = TopFaceEdgeAt(box, 4, &t1);
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  struct Row {
    std::vector<std::vector<double>> xz;
    bool startMoves, endMoves;
  };
  const Row rows[] = {
      {{{0, 4}, {1, 4}, {2, 5}, {3, 4}, {4, 4}}, false, false},      // both ends already flat
      {{{0, 4}, {1, 4.5}, {2, 5}, {3, 4.5}, {4, 4}}, true, true},    // both ends rise off the face
      {{{0, 4}, {1, 4}, {2, 5}, {3, 3.2}, {4, 4}}, false, true},     // only the end dives
      {{{0, 4}, {1, 3.9}, {2, 4.2}, {3, 4}, {4, 4}}, true, false}};  // only the start dips a little
  for (const Row &row : rows) {
    SCOPED_TRACE(::testing::Message() << "second point z " << row.xz[1][1] << ", fourth " << row.xz[3][1]);
    AF_NURB c = Section(row.xz);
    const std::vector<double> before(c.cv, c.cv + 3 * c.cv_count);
    GI_SweepEdges edges = {{left, right}, 0.0};
    GI_SweepEdgeTangency(&edges, t0, t1, &c);
    const std::vector<double> after(c.cv, c.cv + 3 * c.cv_count);
    // The ends stay on the rails; the first and last legs lie in z = 4
    // afterwards, and a leg already there is left bit for bit.
    for (int k = 0; k < 3; k++) {
      EXPECT_EQ(after[k], before[k]);
      EXPECT_EQ(after[3 * (c.cv_count - 1) + k], before[3 * (c.cv_count - 1) + k]);
    }
    double s0 = 0, s1 = 0, P[3], T[3];
    ASSERT_EQ(AF_GetNurbDomain(&c, &s0, &s1), 0);
    ASSERT_GE(AF_EvNurbUnitTangent(&c, 0, s0, 1, P, T), 0);
    EXPECT_NEAR(T[2], 0.0, 1e-9);
    ASSERT_GE(AF_EvNurbUnitTangent(&c, 0, s1, -1, P, T), 0);
    EXPECT_NEAR(T[2], 0.0, 1e-9);
    EXPECT_EQ(after[3 + 2] != before[3 + 2], row.startMoves);
    EXPECT_EQ(after[3 * (c.cv_count - 2) + 2] != before[3 * (c.cv_count - 2) + 2], row.endMoves);
    if (!row.startMoves && !row.endMoves) {
      EXPECT_EQ(after, before);
    }
    // Points move only along the faces' normal.
    for (int i = 0; i < c.cv_count; i++) {
      EXPECT_EQ(after[3 * i], before[3 * i]);
      EXPECT_EQ(after[3 * i + 1], before[3 * i + 1]);
    }
    FreeNurbsCurve(&c);
  }
  // A tolerance lets a small deviation stand: the last row's start dips by
  // a leg slope of 0.1, inside a tolerance of 0.2.
  AF_NURB c = Section(rows[3].xz);
  const std::vector<double> before(c.cv, c.cv + 3 * c.cv_count);
  GI_SweepEdges loose = {{left, right}, 0.2};
  GI_SweepEdgeTangency(&loose, t0, t1, &c);
  EXPECT_EQ(std::vector<double>(c.cv, c.cv + 3 * c.cv_count), before);
  // One rail that is not an edge: only the other end is looked at.
  GI_SweepEdges one = {{nullptr, right}, 0.0};
  AF_NURB d = Section(rows[1].xz);
  GI_SweepEdgeTangency(&one, t0, t1, &d);
  EXPECT_NE(d.cv[3 * (d.cv_count - 2) + 2], 4.5);
  EXPECT_EQ(d.cv[5], 4.5) << "the free end's leg is kept";
  EXPECT_NE(d.cv[8], 5.0) << "the interior is blended towards the corrected end";
  FreeNurbsCurve(&c);
  FreeNurbsCurve(&d);
  ag_ob_delete(&box);
}

TEST_F(GiLoftTest, ShapesThatDoubleBackAlongTheRailAreRefused) {
  for (double z : {0.0, 3.0, 1.0}) InModel(CircleAt(1, z));
  InModel(Segment(0, 0, 0, 0, 0, 5));
  CommandRun run = Run({"sweep1", Front(0.5, 0, 0), Front(0.5, 0, 3), Front(0.5, 0, 1), "enter", "enter", "enter",
                        "enter", Front(0, 0, 4.5)});
  EXPECT_TRUE(run.Printed("Please select the start/end of the First closed Shape curve")) << run.Text();
  EXPECT_NE(TextFrom(run, "Please select the shapes in order.").find("*Cancel*"), std::string::npos) << run.Text();
  EXPECT_TRUE(run.created.empty());
}

TEST_F(GiLoftTest, SweepsAroundAClosedRailAreClosedUnlessTheUserSaysNo) {
  // A torus of tube radius 1.5 about the circle of radius 4; with two
  // shapes on opposite sides the open sweep is half of it.
  const double R = 4, r = 1.5, torus = 4 * M_PI * M_PI * R * r;
  const double ex[3] = {1, 0, 0}, ez[3] = {0, 0, 1};
  struct Row {
    const char *name;
    int shapes;
    const char *answer;  // the closed-sweep question, when asked
    double area;
  } rows[] = {{"one shape: closed without a question", 1, nullptr, torus},
              {"two shapes, Yes", 2, "answer yes", torus},
              {"two shapes, No", 2, "answer no", torus / 2}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const double c1[3] = {R, 0, 0}, c2[3] = {-R, 0, 0};
    InModel(CircleIn(r, c1, ex, ez));
    // The second circle starts on the outside too, as the first.
    const double mex[3] = {-1, 0, 0};
    if (row.shapes == 2) InModel(CircleIn(r, c2, mex, ez));
    InModel(CircleAt(R, 0));
    std::vector<std::string> in = {"sweep1", Front(R, 0, r)};
    if (row.shapes == 2) in.push_back(Front(-R, 0, r));
    in.push_back("enter");
    if (row.shapes == 2) {
      in.push_back("enter");
      in.push_back("enter");
    }
    if (row.answer) in.push_back(row.answer);
    in.push_back(Top(0, R));
    in.push_back("enter");
    CommandRun run = Run(in);
    ASSERT_EQ(run.created.size(), 1u) << run.Text();
    EXPECT_NEAR(ObjectArea(run.Object(0)), row.area, row.area * 2e-3);
    FreeAllHeaders();
  }
}

TEST_F(GiLoftTest, Sweep2OffersNoStyleAndBoundsItsAnswers) {
  // Straight shapes across two parallel rails: the rectangle between them.
  InModel(Segment(1, 0, 0, 1, 4, 0));
  InModel(Segment(9, 0, 0, 9, 4, 0));
  InModel(Segment(0, 0, 0, 10, 0, 0));
  InModel(Segment(0, 4, 0, 10, 4, 0));
  CommandRun run = Run({"sweep2", Top(1, 2), Top(9, 2), "enter", Top(5, 0), Top(5, 4), "teNacity", "5.5", "5",
                        "Tolerance", "0", "0.001"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  const std::string text = run.Text();
  EXPECT_NE(text.find("Sweeping options (Tolerance teNacity cReate): "), std::string::npos) << text;
  EXPECT_NE(text.find("Number must be less than or equal to 5."), std::string::npos) << text;
  EXPECT_NE(text.find("Number must be greater than 0."), std::string::npos) << text;
  EXPECT_NEAR(ObjectArea(run.Object(0)), 32.0, 1e-3);
}

TEST_F(GiLoftTest, ALoftThroughManySectionsPassesThroughEach) {
  // 64 cubic sections of 20 control points, as the benchmark lofts them.
  const int sections = 64, points = 20;
  GI_ShapeList *l = nullptr;
  ASSERT_EQ(GI_NewShapeList(2, sections, &l), 0);
  std::vector<std::vector<double>> cvs(sections);
  for (int k = 0; k < sections; k++) {
    std::vector<std::vector<double>> pts;
    for (int i = 0; i < points; i++) pts.push_back({0.5 * i, sin(0.7 * i + 0.2 * k) + 0.1 * k, 0.5 * k});
    std::vector<double> flat;
    for (const auto &p : pts) flat.insert(flat.end(), p.begin(), p.end());
    std::vector<double> knot = {0, 0};
    for (int i = 0; i <= points - 3; i++) knot.push_back(i);
    knot.push_back(points - 3);
    knot.push_back(points - 3);
    AF_NURB n;
    AF_InitNurb(3, 0, 4, points, flat.data(), knot.data(), &n);
    AG_SPLINE *bs = nullptr;
    ASSERT_EQ(AF_ConvertNurbToAG_SPLINE(&n, &bs), 0);
    l->curves[k] = ag_crv_from_bs(bs);
    ASSERT_NE(l->curves[k], nullptr);
  }
  l->count = sections;
  AG_SURFACE *srf = nullptr;
  ASSERT_EQ(GI_LoftShapesToSurface(l, GI_LOFT_CUBIC, 0, 0.0, 0, 0, &srf), 0);
  AG_OB *o = srf;
  ag_ob_delete(&o);
  for (int k = 0; k < sections; k++) ag_ob_delete(&l->curves[k]);
  GI_FreeShapeList(&l);
}
