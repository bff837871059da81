// The planar-curve commands of the geometry-interface set run as zt_main
// runs them: the curve offset coff (circles to circles, loops cut away,
// the settings kept between runs, the knot counter), with the results
// measured against exact shapes.
#include <math.h>
#include <stdarg.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "ag/ag_crvs_chain.h"
#include "command_fixture.h"
#include "commands/shapes.h"
#include "gi/gi_frame.h"
#include "gi/gi_planar.h"
#include "gi/gi_services.h"
#include "gi_test_shapes.h"

using namespace command_fixture;
using namespace gi_test_shapes;

namespace {

AG_OB *CircleAt(double r, double z, double cx = 0, double cy = 0) {
  ShapeInput s = WorldShape(r, 0);
  s.frame.origin[0] = cx;
  s.frame.origin[1] = cy;
  s.frame.origin[2] = z;
  return CircleFromInput(&s);
}

// Distance in XY from p to the segment a b.
double SegmentDistanceXY(const std::vector<double> &p, const double a[2], const double b[2]) {
  const double dx = b[0] - a[0], dy = b[1] - a[1];
  double s = ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / (dx * dx + dy * dy);
  s = std::max(0.0, std::min(1.0, s));
  return hypot(p[0] - a[0] - s * dx, p[1] - a[1] - s * dy);
}

}  // namespace

class GiPlanarTest : public CommandTest {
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
};

// ---- coff ----

TEST_F(GiPlanarTest, OffsetsOfACircleAreCirclesOnEitherSide) {
  InModel(CircleAt(3, 0));
  struct Row {
    const char *side;
    double radius;
  } rows[] = {{"5,0,0", 4}, {"1.5,0,0", 2}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.side);
    CommandRun run = Run({"coff", Top(0, 3), "1", row.side});
    ASSERT_EQ(run.created.size(), 1u) << run.Text();
    EXPECT_TRUE(run.deleted.empty()) << "the picked curve stays";
    for (const std::vector<double> &p : CurveSamples(run.Object(0), 100)) {
      EXPECT_NEAR(hypot(p[0], p[1]), row.radius, AG_TOL_DIST);
      EXPECT_NEAR(p[2], 0.0, 1e-12);
    }
    EXPECT_NEAR(CurveLength(run.Object(0)), 2 * M_PI * row.radius, 2 * M_PI * AG_TOL_DIST);
  }
}

TEST_F(GiPlanarTest, CornerAndTrimWordsSwitchAndTheTrimAndDistanceOutliveTheRun) {
  InModel(CircleAt(3, 0));
  CommandRun run = Run({"coff", Top(0, 3), "Arcs", "Notrim", "2.5", "key Escape"});
  const std::string text = run.Text();
  EXPECT_NE(text.find("(THrough Arcs Points Notrim)"), std::string::npos) << text;
  EXPECT_NE(text.find("(THrough Blends Points Notrim)"), std::string::npos) << text;
  EXPECT_NE(text.find("(THrough Blends Points TRim)"), std::string::npos) << text;
  EXPECT_TRUE(run.Printed("*Cancel*"));
  // The next run starts with Blends again, trimming off and the distance.
  run = Run({"coff", Top(0, 3), "key Escape"});
  EXPECT_TRUE(run.Printed("Offset distance<2.5> ")) << run.Text();
  EXPECT_TRUE(run.Printed("(THrough Arcs Points TRim)")) << run.Text();
  run = Run({"coff", Top(0, 3), "TRim", "1", "key Escape"});
  EXPECT_TRUE(run.Printed("(THrough Arcs Points Notrim)")) << run.Text();
}

TEST_F(GiPlanarTest, ThroughAPointSkipsTheSideAndSetsTheDistance) {
  InModel(CircleAt(3, 0));
  CommandRun run = Run({"coff", Top(0, 3), "THrough", "0,5,0"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_FALSE(run.Printed("Side to offset")) << run.Text();
  for (const std::vector<double> &p : CurveSamples(run.Object(0), 50)) EXPECT_NEAR(hypot(p[0], p[1]), 5.0, AG_TOL_DIST);
  run = Run({"coff", Top(0, 3), "key Escape"});
  EXPECT_TRUE(run.Printed("Offset distance<2> ")) << run.Text();
}

TEST_F(GiPlanarTest, EachBuiltCurveTakesTheNextCounterAsItsFirstKnot) {
  InModel(CircleAt(3, 0));
  std::vector<double> first;
  for (int i = 0; i < 2; i++) {
    CommandRun run = Run({"coff", Top(0, 3), "1", "5,0,0"});
    ASSERT_EQ(run.created.size(), 1u) << run.Text();
    AF_NURB c;
    ASSERT_TRUE(CurveNurbs(run.Object(0), &c));
    first.push_back(c.knot[0]);
    FreeNurbsCurve(&c);
  }
  EXPECT_EQ(first[1], first[0] + 1.0);
  EXPECT_EQ(first[1] + 1.0, GI_OffsetCurveCounter());
}

TEST_F(GiPlanarTest, ATiltedCurveIsOffsetInAPlaneParallelToXY) {
  // A polyline in the plane z = x and then level: its offset moves every
  // point sideways, parallel to XY (each keeps the height of the base point
  // beside it), on the picked side.
  InModel(Polyline({{0, 0, 0}, {4, 0, 4}, {4, 4, 4}}));
  CommandRun run = Run({"coff", Top(2, 0, 2), "Arcs", "1", "2,-3,0"});
  ASSERT_GE(run.created.size(), 1u) << run.Text();
  const double a[2] = {0, 0}, b[2] = {4, 0}, c[2] = {4, 4};
  for (ObjectHeader *h : run.created)
    for (const std::vector<double> &p : CurveSamples(GetHeaderAgObject(h), 60)) {
      const double da = SegmentDistanceXY(p, a, b), dc = SegmentDistanceXY(p, b, c);
      EXPECT_GT(std::min(da, dc), 0.5);
      EXPECT_LE(std::min(da, dc), 1.0 + AG_TOL_DIST);
      // The height of the base beside the point: z = x on the slope, 4 on
      // the level part.
      const double base = da < dc ? std::max(0.0, std::min(4.0, p[0])) : 4.0;
      EXPECT_NEAR(p[2], base, AG_TOL_DIST) << p[0] << " " << p[1];
      EXPECT_FALSE(p[0] < 4 && p[1] > 0) << "on the side away from the pick";
    }
}

TEST_F(GiPlanarTest, AnInnerOffsetOfACornerLosesItsLoopWhenTrimmed) {
  // A right-angled corner at (4, 0) offset by 1 toward its inside: the two
  // offset lines cross at (4, sqrt 2); trimmed, the curve ends there.
  InModel(Polyline({{0, 4, 0}, {4, 0, 0}, {8, 4, 0}}));
  CommandRun run = Run({"coff", Top(2, 2), "Points", "1", "4,3,0"});
  ASSERT_GE(run.created.size(), 1u) << run.Text();
  double length = 0, lowest = 1e9;
  for (ObjectHeader *h : run.created) {
    length += CurveLength(GetHeaderAgObject(h));
    for (const std::vector<double> &p : CurveSamples(GetHeaderAgObject(h), 400)) lowest = std::min(lowest, p[1]);
  }
  const double side = 4 * M_SQRT2 - 1;  // each offset line up to the crossing
  EXPECT_NEAR(length, 2 * side, 1e-3) << run.Text();
  EXPECT_NEAR(lowest, M_SQRT2, 1e-3);
}

TEST_F(GiPlanarTest, AStraightLineHasNoOffsetPlane) {
  const double l[6] = {0, 0, 0, 4, 0, 0};
  InModel(AddLineCurve(l));
  CommandRun run = Run({"coff", Top(2, 0)});
  EXPECT_TRUE(run.Printed("*Cancel*")) << run.Text();
  EXPECT_TRUE(run.created.empty());
}

TEST_F(GiPlanarTest, TheAssemblyChecksItsInput) {
  std::vector<std::string> reports;
  static std::vector<std::string> *s_reports;
  s_reports = &reports;
  AF_MESSAGE_OBSERVER old = AF_SetMessageObserver(
      [](int, const char *file, int, const char *message, va_list) { s_reports->push_back(std::string(file) + ": " + message); });
  GI_OffsetPieces none;
  memset(&none, 0, sizeof none);
  AF_NURB out;
  EXPECT_EQ(GI_BuildOffsetCurve(nullptr, 0, 1, 0, &out), AF_ILLEGAL_INPUT);
  EXPECT_EQ(GI_BuildOffsetCurve(&none, 0, 1, 0, &out), AF_ILLEGAL_INPUT);
  GI_OffsetPiece one;
  memset(&one, 0, sizeof one);
  none.count = 1;
  none.piece = &one;
  EXPECT_EQ(GI_BuildOffsetCurve(&none, 1, 1, 0, &out), AF_ILLEGAL_INPUT);
  EXPECT_EQ(GI_BuildOffsetCurve(&none, 0, 1, 0, nullptr), AF_ILLEGAL_INPUT);
  // No marked piece: nothing to build.
  EXPECT_EQ(GI_BuildOffsetCurve(&none, 0, 1, 0, &out), -1);
  AF_SetMessageObserver(old);
  EXPECT_EQ(reports, (std::vector<std::string>{"gi_coff: ILLEGAL INPUT: (pbl != NULL) failed",
                                                "gi_coff: ILLEGAL INPUT: (pbl->count > 0) failed",
                                                "gi_coff: ILLEGAL INPUT: (i0 >= 0 && i0 < i1 && i1 <= pbl->count) failed",
                                                "gi_coff: ILLEGAL INPUT: (pNurb != NULL) failed"}));
}

// ---- cxtr ----

namespace {
// The number of open edges of a shell; -1 when they cannot be listed.
int OpenEdges(AG_OB *ob) {
  if (ag_type(ob) != AG_ID_SHELL) return -1;
  AG_CURVE **edges = nullptr;
  const int n = ag_sh_open_edges((AG_SHELL *)ob, &edges);
  for (int i = 0; i < n && edges; i++) {
    AG_OB *e = edges[i];
    ag_ob_delete(&e);
  }
  free(edges);
  return n;
}

// The volume of a closed shell measured to tol (ShellVolume's 1e-9 costs
// seconds on the rational walls of a drafted circle).
double VolumeTo(AG_OB *sh, double tol) {
  AG_OB *copy = ag_ob_copy(sh);
  if (!copy || ag_type(copy) != AG_ID_SHELL) return -1;
  AG_PART *part = ag_bld_part(nullptr, nullptr, nullptr, (AG_SHELL *)copy);
  double c[3], v = -1, ce, ve;
  if (ag_volume_centroid(part, tol, c, &v, &ce, &ve) > 1) v = -1;
  AG_OB *p = part;
  ag_ob_delete(&p);
  return v;
}

AG_OB *Square(double s) { return Polyline({{0, 0, 0}, {s, 0, 0}, {s, s, 0}, {0, s, 0}, {0, 0, 0}}); }
}  // namespace

TEST_F(GiPlanarTest, CxtrWordsSwitchTheDirectionAndFillModes) {
  InModel(CircleAt(2, 0));
  CommandRun run = Run({"cxtr", "DirectionFromCurve", "FillWithCorners", "DirectionFromUCS", "FillWithBlend",
                        "key Escape"});
  const std::string text = run.Text();
  const char *prompts[] = {"(DirectionFromCurve FillWithCorners)", "(DirectionFromUCS FillWithCorners)",
                           "(DirectionFromUCS FillWithBlend)", "(DirectionFromCurve FillWithBlend)"};
  size_t at = 0;
  for (const char *p : prompts) {
    at = text.find(p, at);
    EXPECT_NE(at, std::string::npos) << p << "\n" << text;
  }
  EXPECT_TRUE(run.Printed("*Cancel*"));
}

TEST_F(GiPlanarTest, CxtrRefusesStraightAndNonPlanarCurvesAndAFullDraft) {
  const double l[6] = {0, 0, 0, 3, 0, 0};
  InModel(AddLineCurve(l));
  CommandRun run = Run({"cxtr", Top(1.5, 0)});
  EXPECT_TRUE(run.Printed("*Cancel*")) << run.Text();
  FreeAllHeaders();
  InModel(Polyline({{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {3, 3, 3}}));
  run = Run({"cxtr", Top(1.5, 0)});
  EXPECT_TRUE(run.Printed("*Cancel*")) << run.Text();
  EXPECT_TRUE(run.created.empty());
  FreeAllHeaders();
  InModel(CircleAt(2, 0));
  run = Run({"cxtr", Top(0, 2), "1", "90", "89.9", "key Escape"});
  EXPECT_TRUE(run.Printed("Number must be less than 90.")) << run.Text();
  EXPECT_TRUE(run.Printed("Draft Side")) << "89.9 taken\n" << run.Text();
}

TEST_F(GiPlanarTest, StraightExtrusionsAreCappedWhenClosedAndOpenOtherwise) {
  InModel(CircleAt(2, 0));
  CommandRun run = Run({"cxtr", Top(0, 2), "3", "0"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_NEAR(VolumeTo(run.Object(0), 1e-7), M_PI * 4 * 3, 1e-5);
  EXPECT_EQ(OpenEdges(run.Object(0)), 0);
  FreeAllHeaders();
  InModel(Polyline({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}));
  run = Run({"cxtr", Top(1, 0), "3", "0"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  // Two walls of 2 by 3 and no caps.
  EXPECT_NEAR(ObjectArea(run.Object(0)), 12.0, 1e-6);
}

TEST_F(GiPlanarTest, DraftedExtrusionsHaveTheExactVolumes) {
  const double h = 1, alpha = 20, k = tan(alpha * M_PI / 180);
  const double R = 2, r = R - k * h, s = 2, s1 = s - 2 * k * h;
  struct Row {
    const char *name;
    bool square;
    const char *side;
    double volume;
    double tolerance;  // relative
  } rows[] = {
      {"circle, inward", false, "0,0,0", M_PI * h * (R * R + R * r + r * r) / 3, 1e-4},
      // The corner blends are cubics near the quarter circles of the cones.
      {"square, outward, cone corners", true, "1,-1,0", s * s * h + 2 * s * k * h * h + M_PI * k * k * h * h * h / 3,
       3e-3},
      {"square, inward", true, "1,1,0", h * (s * s + s1 * s1 + s * s1) / 3, 1e-4},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    InModel(row.square ? Square(s) : CircleAt(R, 0));
    CommandRun run = Run({"cxtr", row.square ? Top(1, 0) : Top(0, R), "1", "20", row.side});
    ASSERT_EQ(run.created.size(), 1u) << run.Text();
    EXPECT_NEAR(VolumeTo(run.Object(0), 1e-6), row.volume, row.tolerance * row.volume);
    EXPECT_EQ(OpenEdges(run.Object(0)), 0) << "every edge is mated";
    FreeAllHeaders();
  }
}

TEST_F(GiPlanarTest, ADraftedOffsetThatCrossesItselfAddsNothing) {
  // A slot 0.4 wide: outward by 0.3 the offsets of its sides cross.
  InModel(Polyline({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2.2, 4, 0}, {2.2, 1, 0}, {1.8, 1, 0}, {1.8, 4, 0}, {0, 4, 0},
                    {0, 0, 0}}));
  CommandRun run = Run({"cxtr", Top(1, 0), "1", "16.7", "1,-1,0"});
  EXPECT_TRUE(run.Printed("*Cancel*")) << run.Text();
  EXPECT_TRUE(run.created.empty());
}
