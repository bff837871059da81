// The geometry-interface commands that sweep curves into faces and solids
// run as zt_main runs them: xtrdc along a direction or a path, rev about
// an axis, sxtrd into a closed solid, and the point-driven ffp and fcone
// through the point prompt's seam; results measured against exact areas,
// volumes and the sum-surface identity.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ag/ag_crv_build.h"
#include "ag/ag_entry.h"
#include "ag/ag_crvs_chain.h"
#include "ag/ag_curve.h"
#include "ag/ag_ops.h"
#include "ag/ag_srf_make.h"
#include "af_malloc_fail.h"
#include "command_fixture.h"
#include "commands/shapes.h"
#include "gi/gi_frame.h"
#include "gi/gi_join.h"
#include "gi/gi_services.h"
#include "gi_test_shapes.h"

using namespace command_fixture;
using namespace gi_test_shapes;

namespace {

// The z range of the sampled points of an object.
void ZRange(AG_OB *ob, double *lo, double *hi) {
  *lo = 1e300, *hi = -1e300;
  for (const std::vector<double> &p : SurfaceSamples(ob, 8)) {
    *lo = std::min(*lo, p[2]);
    *hi = std::max(*hi, p[2]);
  }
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

// The outward normal of a face (a shell's first face): its surface normal,
// turned by flipnorm, at the middle of its domain, and the point there.
bool FaceNormal(AG_OB *ob, double P[3], double N[3]) {
  if (ag_type(ob) == AG_ID_SHELL) ob = ((AG_SHELL *)ob)->f;
  if (ag_type(ob) != AG_ID_FACE) return false;
  AG_FACE *f = (AG_FACE *)ob;
  double d[4];
  if (ag_domain(f->srf, d) < 0) return false;
  const double u = 0.5 * (d[0] + d[2]), v = 0.5 * (d[1] + d[3]);
  if (ag_eval_srf_pt(u, v, f->srf, P) < 0 || ag_eval2_nrm(u, v, f->srf, 1, N) < 0) return false;
  if (f->flipnorm)
    for (int i = 0; i < 3; i++) N[i] = -N[i];
  return true;
}

// An arc in the XZ plane about the origin from angle a0 to a1 (degrees,
// from +x towards +z).
AG_OB *ArcXZ(double r, double a0, double a1) {
  const double c[3] = {0, 0, 0}, N[3] = {0, -1, 0}, X[3] = {1, 0, 0};
  return ag_bs_arc(c, N, r, X, a0 * M_PI / 180, a1 * M_PI / 180, 3);
}

// The answers of the point prompt's seam, in order: a code with a point
// (0) or an option word (3); Enter and cancel as they come.
struct SeamAnswer {
  int32_t code;
  std::vector<double> point;
  const char *word;
};
std::vector<SeamAnswer> g_Answers;
std::vector<std::string> g_SeamPrompts;
int32_t SeamPoint(const char *prompt, const char *options, const double *, int32_t enter, double out[3], int32_t,
                  int32_t) {
  g_SeamPrompts.push_back(std::string(prompt) + (options ? std::string(" (") + options + ")" : "") +
                          (enter ? " enter" : ""));
  if (g_Answers.empty()) return GI_CANCEL;
  const SeamAnswer a = g_Answers.front();
  g_Answers.erase(g_Answers.begin());
  if (a.code == GI_OK)
    for (int k = 0; k < 3; k++) out[k] = a.point[k];
  if (a.code == GI_OPTION && options) strcpy((char *)options, a.word);
  return a.code;
}

}  // namespace

class GiExtrudeTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    GI_SetDeleteInputsMode(0);
  }
  void TearDown() override {
    GI_SetGetPointExSeam(nullptr);
    g_Answers.clear();
    g_SeamPrompts.clear();
    GI_SetDeleteInputsMode(2);
    CommandTest::TearDown();
  }
  AG_OB *InModel(AG_OB *ob) { return GetHeaderAgObject(AddKernelObject(ob)); }
  static std::string Top(double x, double y, double z = 0) {
    const double p[3] = {x, y, z};
    return ClickAt("Top", p);
  }
  static std::string Front(double x, double y, double z) {
    const double p[3] = {x, y, z};
    return ClickAt("Front", p);
  }
};

// ---- xtrdc ----

TEST_F(GiExtrudeTest, AThicknessWithinTheToleranceIsAskedAgain) {
  InModel(CircleAt(1, 0));
  CommandRun run = Run({"xtrdc", Top(1, 0), "0.005", "key Escape"});
  EXPECT_TRUE(run.Printed("The thickness must be larger than 0.01.")) << run.Text();
  EXPECT_EQ(std::count_if(run.console.begin(), run.console.end(),
                          [](const std::string &l) { return l.find("Thickness") != std::string::npos; }),
            2)
      << run.Text();
  EXPECT_TRUE(run.Printed("*Cancel*"));
  EXPECT_TRUE(run.created.empty());
}

TEST_F(GiExtrudeTest, ACircleExtrudedDownwardsFacesOutwardEitherWayRound) {
  // A counter-clockwise and a clockwise circle of radius 1 in Top; -2
  // extrudes both downwards, each facing away from its axis.
  struct Row {
    const char *name;
    bool clockwise;
    double thickness;
  } rows[] = {{"ccw down", false, -2}, {"cw down", true, -2}, {"cw up", true, 2}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    AG_OB *circle = UnitCircle();
    if (row.clockwise) ag_ob_flip(&circle);
    AG_OB *in = InModel(circle);
    CommandRun run = Run({"xtrdc", Top(1, 0), row.thickness < 0 ? "-2" : "2"});
    ASSERT_EQ(run.created.size(), 1u) << run.Text();
    AG_OB *ob = run.Object(0);
    EXPECT_NEAR(ObjectArea(ob), 4 * M_PI, 1e-6);
    double lo, hi;
    ZRange(ob, &lo, &hi);
    EXPECT_NEAR(lo, row.thickness < 0 ? -2 : 0, 1e-9);
    EXPECT_NEAR(hi, row.thickness < 0 ? 0 : 2, 1e-9);
    double P[3], N[3];
    ASSERT_TRUE(FaceNormal(ob, P, N));
    EXPECT_GT(P[0] * N[0] + P[1] * N[1], 0.9) << "outward";
    InCommand([&] { DeleteHeader(GetAgObjectHeader(in)); });
    InCommand([&] { DeleteHeader(run.created[0]); });
  }
}

TEST_F(GiExtrudeTest, APathPickedNearItsFarEndSweepsFromThere) {
  InModel(Segment(0, 0, 0, 2, 0, 0));
  AG_OB *path = InModel(Segment(-3, 2, 0, -3, 5, 0));
  CommandRun run = Run({"xtrdc", Top(1, 0), "Pathcurve", Top(-3, 4.6)});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_TRUE(run.Printed("Select path curve near start")) << run.Text();
  AG_OB *ob = run.Object(0);
  ASSERT_EQ(ag_type(ob), AG_ID_FACE);
  AG_SURFACE *srf = ((AG_FACE *)ob)->srf;
  // S(u, v) = A(u) + B(v) - B(start) with B running from (-3, 5) down to
  // (-3, 2): the face spans y from -3 to 0.
  double d[4];
  ASSERT_GE(ag_domain(srf, d), 0);
  double pd[2];
  ASSERT_GE(ag_domain(path, pd), 0);
  for (int i = 0; i <= 4; i++)
    for (int j = 0; j <= 4; j++) {
      const double u = d[0] + (d[2] - d[0]) * i / 4, v = d[1] + (d[3] - d[1]) * j / 4;
      double S[3];
      ASSERT_GE(ag_eval_srf_pt(u, v, srf, S), 0);
      const double su = (u - d[0]) / (d[2] - d[0]), sv = (v - d[1]) / (d[3] - d[1]);
      EXPECT_NEAR(S[0], 2 * su, 1e-9);
      EXPECT_NEAR(S[1], -3 * sv, 1e-9);
      EXPECT_NEAR(S[2], 0, 1e-12);
    }
  EXPECT_NEAR(ObjectArea(ob), 6.0, 1e-9);
}

TEST_F(GiExtrudeTest, ASquarePolylineExtrudesIntoAShellOfFourFaces) {
  InModel(Polyline({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}}));
  CommandRun run = Run({"xtrdc", Top(1, 0), "3"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  AG_OB *sh = run.Object(0);
  ASSERT_EQ(ag_type(sh), AG_ID_SHELL);
  EXPECT_EQ(ag_ob_count(sh), 4);
  EXPECT_EQ(OpenEdges(sh), 8) << "the four walls meet along their corners, top and bottom stay open";
  EXPECT_NEAR(ObjectArea(sh), 4 * 2 * 3, 1e-9);
}

TEST_F(GiExtrudeTest, DirectionIsMeasuredFromTheCurvesStart) {
  AG_OB *circle = InModel(CircleAt(1, 0));
  const std::vector<double> start = CurveSamples(circle, 1)[0];
  // A point straight above the start: the direction is (0, 0, 1).
  const std::string above = std::to_string(start[0]) + "," + std::to_string(start[1]) + ",1";
  CommandRun run = Run({"xtrdc", Top(1, 0), "Direction", above, "2"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  double lo, hi;
  ZRange(run.Object(0), &lo, &hi);
  EXPECT_NEAR(lo, 0, 1e-9);
  EXPECT_NEAR(hi, 2, 1e-9);
  EXPECT_NEAR(ObjectArea(run.Object(0)), 4 * M_PI, 1e-6);
}

// ---- rev ----

TEST_F(GiExtrudeTest, RevolutionsAboutTheZAxis) {
  struct Row {
    const char *name;
    AG_OB *(*curve)();
    std::vector<double> click;
    const char *end;
    double area;
  } rows[] = {
      {"quarter circle from the axis", [] { return ArcXZ(1, 0, 90); }, {M_SQRT1_2, 0, M_SQRT1_2}, "360", 2 * M_PI},
      {"half circle, both ends on it", [] { return ArcXZ(1, -90, 90); }, {1, 0, 0}, "360", 4 * M_PI},
      {"line, a quarter turn", [] { return Segment(1, 0, 0, 1, 0, 2); }, {1, 0, 1}, "90", M_PI},
      {"line, a full turn", [] { return Segment(1, 0, 0, 1, 0, 2); }, {1, 0, 1}, "360", 4 * M_PI},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    AG_OB *in = InModel(row.curve());
    // The axis is typed in Front's construction plane: its y is world z.
    CommandRun run = Run({"amrev", Front(row.click[0], row.click[1], row.click[2]), "0,0,0", "0,5,0", "0",
                          row.end});
    ASSERT_EQ(run.created.size(), 1u) << run.Text();
    EXPECT_NEAR(ObjectArea(run.Object(0)), row.area, 1e-6);
    InCommand([&] { DeleteHeader(GetAgObjectHeader(in)); });
    InCommand([&] { DeleteHeader(run.created[0]); });
  }
}

TEST_F(GiExtrudeTest, ACurveCrossingTheAxisIsNotRevolved) {
  InModel(ArcXZ(1, 0, 180));
  CommandRun run = Run({"amrev", Front(M_SQRT1_2, 0, M_SQRT1_2), "0,0,0", "0,5,0", "0", "360"});
  EXPECT_TRUE(run.Printed("The revolute overlaps or crosses the axis.")) << run.Text();
  EXPECT_TRUE(run.Printed("Try trimming away overlapping portions or using a different axis."));
  EXPECT_FALSE(run.Printed("*Cancel*")) << "the command is done";
  EXPECT_TRUE(run.created.empty());
}

// ---- sxtrd ----

TEST_F(GiExtrudeTest, AClosedCircleExtrudesIntoAClosedSolid) {
  InModel(CircleAt(1, 0));
  CommandRun run = Run({"sxtrd", Top(1, 0), "0", "3"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_TRUE(run.Printed("Thickness")) << run.Text();
  AG_OB *sh = run.Object(0);
  ASSERT_EQ(ag_type(sh), AG_ID_SHELL);
  EXPECT_EQ(OpenEdges(sh), 0);
  EXPECT_NEAR(ShellVolume(sh), 3 * M_PI, 1e-6);
  EXPECT_NEAR(ObjectArea(sh), 8 * M_PI, 1e-6);
  // The thickness is offered again.
  InCommand([&] { DeleteHeader(run.created[0]); });
  run = Run({"sxtrd", Top(1, 0), "key Escape"});
  EXPECT_TRUE(run.Printed("Thickness<3>")) << run.Text();
}

// Every closed planar curve the pick passes makes a planar face, so the
// face is made to fail by running out of memory: the mallocs from the
// thickness prompt on fail one by one.  Those that land in the planar face
// print "Error making surface" and cancel; no run adds anything but the
// whole solid, and the circle stays (nothing leaks).
TEST_F(GiExtrudeTest, SxtrdOutOfMemoryForTheFaceSaysErrorMakingSurface) {
  AG_OB *circle = InModel(CircleAt(1, 0));
  int start = 0;
  {
    // The mallocs up to the thickness prompt.
    MallocFailure count(1 << 30);
    Run({"sxtrd", Top(1, 0), "key Escape"});
    start = count.calls() + 1;
  }
  int errors = 0;
  for (int n = start; n < start + 30; n++) {
    SCOPED_TRACE(n);
    MallocFailure fail(n);
    CommandRun run = Run({"sxtrd", Top(1, 0), "3", "key Escape"});
    ASSERT_TRUE(fail.fired());
    EXPECT_TRUE(run.deleted.empty()) << run.Text();
    if (!run.created.empty()) {
      // The failure fell where the command can do without the memory.
      ASSERT_EQ(run.created.size(), 1u) << run.Text();
      EXPECT_EQ(OpenEdges(run.Object(0)), 0);
      InCommand([&] { DeleteHeader(run.created[0]); });
    } else {
      EXPECT_TRUE(run.Printed("*Cancel*")) << run.Text();
    }
    if (run.Printed("Error making surface")) {
      errors++;
      EXPECT_TRUE(run.created.empty()) << run.Text();
    }
    ASSERT_EQ(ModelHeaders().size(), 1u);
    EXPECT_EQ(GetHeaderAgObject(ModelHeaders()[0]), circle);
  }
  EXPECT_GT(errors, 0);
}

// ---- ffp ----

TEST_F(GiExtrudeTest, FfpAndFconeCancelAtTheProductsPointPrompt) {
  CommandRun run = Run({"ffp"});
  EXPECT_TRUE(run.Printed("*Cancel*")) << run.Text();
  InModel(CircleAt(1, 0));
  run = Run({"fcone", Top(1, 0)});
  EXPECT_TRUE(run.Printed("*Cancel*")) << run.Text();
  EXPECT_TRUE(run.created.empty());
}

TEST_F(GiExtrudeTest, FfpCornersThroughTheSeam) {
  GI_SetGetPointExSeam(SeamPoint);
  const std::vector<double> P1 = {0, 0, 0}, P2 = {4, 0, 0}, P3 = {5, 3, 0};
  // Parallelogram: P4 = P3 + P1 - P2; the patch's area is |P1P2 x P2P3|.
  g_Answers = {{0, P1, nullptr}, {0, P2, nullptr}, {0, P3, nullptr}, {3, {}, "Parallelogram"}};
  CommandRun run = Run({"ffp"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_NEAR(ObjectArea(run.Object(0)), 12.0, 1e-9);
  const std::vector<std::vector<double>> s = SurfaceSamples(run.Object(0), 1);
  for (const std::vector<double> &p : {P1, P2, P3, std::vector<double>{1, 3, 0}}) {
    double best = 1e9;
    for (const std::vector<double> &q : s) best = std::min(best, Distance(q, p.data()));
    EXPECT_LT(best, 1e-12) << p[0] << "," << p[1];
  }
  EXPECT_EQ(g_SeamPrompts, (std::vector<std::string>{"Point", "Point (Undo)", "Point (Undo)",
                                                      "Point (Triangle Parallelogram Undo) enter"}));
  // Enter at the fourth point: the triangle, half of it.
  g_Answers = {{0, P1, nullptr}, {0, P2, nullptr}, {0, P3, nullptr}, {1, {}, nullptr}};
  run = Run({"ffp"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  ASSERT_EQ(ag_type(run.Object(0)), AG_ID_FACE);
  EXPECT_NEAR(ObjectArea(run.Object(0)), 6.0, 1e-9);
  // Four free corners.
  g_Answers = {{0, P1, nullptr}, {0, P2, nullptr}, {0, {4, 4, 0}, nullptr}, {0, {0, 4, 0}, nullptr}};
  run = Run({"ffp"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_NEAR(ObjectArea(run.Object(0)), 16.0, 1e-9);
}

TEST_F(GiExtrudeTest, FfpRefusesCloseAndCollinearPointsAndUndoes) {
  GI_SetGetPointExSeam(SeamPoint);
  g_Answers = {{0, {0, 0, 0}, nullptr},     {0, {0.015, 0, 0}, nullptr}, {0, {4, 0, 0}, nullptr},
               {0, {8, 0, 0}, nullptr},     {0, {4, 4, 0}, nullptr},     {3, {}, "Undo"},
               {0, {4, 2, 0}, nullptr},     {1, {}, nullptr}};
  CommandRun run = Run({"ffp"});
  EXPECT_TRUE(run.Printed("Too close to point 2.")) << run.Text();
  EXPECT_TRUE(run.Printed("Point is collinear with two other points."));
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  // The triangle (0,0) (4,0) (4,2): the undone (4,4) is gone.
  EXPECT_NEAR(ObjectArea(run.Object(0)), 4.0, 1e-9);
}

// ---- fcone ----

TEST_F(GiExtrudeTest, ConesFromAUnitCircleToAnApex) {
  GI_SetGetPointExSeam(SeamPoint);
  struct Row {
    std::vector<std::string> band;
    double fraction;
  } rows[] = {{{"enter", "enter"}, 1.0}, {{"0.5", "1"}, 0.75}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.fraction);
    AG_OB *in = InModel(CircleAt(1, 0));
    g_Answers = {{0, {0, 0, 1}, nullptr}};
    std::vector<std::string> inputs = {"fcone", Top(1, 0)};
    inputs.insert(inputs.end(), row.band.begin(), row.band.end());
    CommandRun run = Run(inputs);
    EXPECT_TRUE(run.Printed("Parameter 0.0 is at the apex, 1.0 is at the curve.")) << run.Text();
    ASSERT_EQ(run.created.size(), 1u) << run.Text();
    EXPECT_NEAR(ObjectArea(run.Object(0)), row.fraction * M_PI * M_SQRT2, 1e-6);
    InCommand([&] { DeleteHeader(GetAgObjectHeader(in)); });
    InCommand([&] { DeleteHeader(run.created[0]); });
  }
  // A start of 2 makes the end 3 by default.
  InModel(CircleAt(1, 0));
  g_Answers = {{0, {0, 0, 1}, nullptr}};
  CommandRun run = Run({"fcone", Top(1, 0), "2", "key Escape"});
  EXPECT_TRUE(run.Printed("Ending parameter <3>")) << run.Text();
}
