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

// Distance in XY from p to the segment a b.
double SegmentDistanceXY(const std::vector<double> &p, const double a[2], const double b[2]) {
  // The projection of p on the line a b is kept as a fraction s of the segment. a and b must
  // differ in XY, because the squared length is the divisor.
  const double dx = b[0] - a[0], dy = b[1] - a[1];
  double s = ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / (dx * dx + dy * dy);
  // Clamping makes an end of the segment the nearest point when p lies beyond it: for a = (0,0), b
  // = (4,0) and p = (5,1), s is 20/16, cut to 1, and the distance is sqrt 2 rather than 1.
  s = std::max(0.0, std::min(1.0, s));
  return hypot(p[0] - a[0] - s * dx, p[1] - a[1] - s * dy);
}

}  // namespace

// Holds the delete-inputs mode at 0 during each test, and gives the tests short ways to put a
// kernel object in the model and to write a pick in the Top view. The settings the commands
// themselves keep between runs are not reset here, so a test that changes one has to put it back.
class GiPlanarTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // Set after the base class is up and changed back before it goes down. TearDown writes the
    // fixed value 2, not a saved one.
    GI_SetDeleteInputsMode(0);
  }
  void TearDown() override {
    GI_SetDeleteInputsMode(2);
    CommandTest::TearDown();
  }
  // Returns the object as the new header holds it, so a caller can go on with the model's own
  // object.
  AG_OB *InModel(AG_OB *ob) { return GetHeaderAgObject(AddKernelObject(ob)); }
  // z matters for curves off the ground plane: the pick is built from the full space point, so a
  // curve at height 5 is picked with z = 5.
  static std::string Top(double x, double y, double z = 0) {
    const double p[3] = {x, y, z};
    return ClickAt("Top", p);
  }
};

// ---- coff ----

TEST_F(GiPlanarTest, OffsetsOfACircleAreCirclesOnEitherSide) {
  // The base radius is 3 and the distance 1, so a side point at x = 5, outside, must give 4 and
  // one at x = 1.5, inside, must give 2. The model is not emptied between the rows: the second run
  // picks the base circle at (0,3) with the first offset still there.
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
    // A radius wrong by AG_TOL_DIST changes the circumference by 2 pi times as much, hence the
    // scaled tolerance.
    EXPECT_NEAR(CurveLength(run.Object(0)), 2 * M_PI * row.radius, 2 * M_PI * AG_TOL_DIST);
  }
}

// The prompt lists the words that can be switched to, not those in force: Arcs is offered while
// Blends is on, and typing it puts Blends in its place. The distance 2.5 is stored as soon as it
// is entered, so the Escape at the next prompt does not lose it.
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
  // Besides checking the switch, this run turns trimming on again for the tests that follow in the
  // same process; the inner-offset test below counts on it without typing the word.
  run = Run({"coff", Top(0, 3), "TRim", "1", "key Escape"});
  EXPECT_TRUE(run.Printed("(THrough Arcs Points Notrim)")) << run.Text();
}

// The point (0,5) lies 2 outside the circle of radius 3, so it fixes both side and distance. The
// second run shows that the measured 2 has become the default distance.
TEST_F(GiPlanarTest, ThroughAPointSkipsTheSideAndSetsTheDistance) {
  InModel(CircleAt(3, 0));
  CommandRun run = Run({"coff", Top(0, 3), "THrough", "0,5,0"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_FALSE(run.Printed("Side to offset")) << run.Text();
  for (const std::vector<double> &p : CurveSamples(run.Object(0), 50)) EXPECT_NEAR(hypot(p[0], p[1]), 5.0, AG_TOL_DIST);
  run = Run({"coff", Top(0, 3), "key Escape"});
  EXPECT_TRUE(run.Printed("Offset distance<2> ")) << run.Text();
}

// Only differences are compared, since the counter's start depends on how many offsets earlier
// tests built. The last check pins down its meaning: it holds the number the next curve will get,
// one more than the last first knot.
TEST_F(GiPlanarTest, EachBuiltCurveTakesTheNextCounterAsItsFirstKnot) {
  InModel(CircleAt(3, 0));
  std::vector<double> first;
  for (int i = 0; i < 2; i++) {
    CommandRun run = Run({"coff", Top(0, 3), "1", "5,0,0"});
    ASSERT_EQ(run.created.size(), 1u) << run.Text();
    AF_NURB c;
    // CurveNurbs fills c with arrays that FreeNurbsCurve has to release, so the knot is copied out
    // first.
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
  // The side point (2,-3) is on the outside of the corner at (4,0), where Arcs rounds the gap
  // between the two offset sides.
  CommandRun run = Run({"coff", Top(2, 0, 2), "Arcs", "1", "2,-3,0"});
  ASSERT_GE(run.created.size(), 1u) << run.Text();
  const double a[2] = {0, 0}, b[2] = {4, 0}, c[2] = {4, 4};
  for (ObjectHeader *h : run.created)
    for (const std::vector<double> &p : CurveSamples(GetHeaderAgObject(h), 60)) {
      // Distances are taken in XY alone, because the offset is sideways; the height is checked
      // separately below. The nearer of the two sides decides which base height applies.
      const double da = SegmentDistanceXY(p, a, b), dc = SegmentDistanceXY(p, b, c);
      EXPECT_GT(std::min(da, dc), 0.5);
      EXPECT_LE(std::min(da, dc), 1.0 + AG_TOL_DIST);
      // The height of the base beside the point: z = x on the slope, 4 on
      // the level part.
      const double base = da < dc ? std::max(0.0, std::min(4.0, p[0])) : 4.0;
      EXPECT_NEAR(p[2], base, AG_TOL_DIST) << p[0] << " " << p[1];
      // The inside of the corner is the quarter with x below 4 and y above 0; no sample may fall
      // there.
      EXPECT_FALSE(p[0] < 4 && p[1] > 0) << "on the side away from the pick";
    }
}

TEST_F(GiPlanarTest, AnInnerOffsetOfACornerLosesItsLoopWhenTrimmed) {
  // A right-angled corner at (4, 0) offset by 1 toward its inside: the two
  // offset lines cross at (4, sqrt 2); trimmed, the curve ends there.
  InModel(Polyline({{0, 4, 0}, {4, 0, 0}, {8, 4, 0}}));
  CommandRun run = Run({"coff", Top(2, 2), "Points", "1", "4,3,0"});
  ASSERT_GE(run.created.size(), 1u) << run.Text();
  // The result may come as several curves, so the length is summed and the lowest y is taken over
  // all of them. The huge start value lets the first sample replace it.
  double length = 0, lowest = 1e9;
  for (ObjectHeader *h : run.created) {
    length += CurveLength(GetHeaderAgObject(h));
    for (const std::vector<double> &p : CurveSamples(GetHeaderAgObject(h), 400)) lowest = std::min(lowest, p[1]);
  }
  // At a right angle an inner offset of 1 shortens each leg by 1, from 5.657 to 4.657, which makes
  // 9.314 in all. A loop left in place would add length and reach down to about y = 0.707, below
  // the crossing at 1.414.
  const double side = 4 * M_SQRT2 - 1;  // each offset line up to the crossing
  EXPECT_NEAR(length, 2 * side, 1e-3) << run.Text();
  EXPECT_NEAR(lowest, M_SQRT2, 1e-3);
}

// A line lies in many planes, so none can be chosen. The script stops at the pick and sends no
// Escape: the cancel has to come from the command.
TEST_F(GiPlanarTest, AStraightLineHasNoOffsetPlane) {
  const double l[6] = {0, 0, 0, 4, 0, 0};
  InModel(AddLineCurve(l));
  CommandRun run = Run({"coff", Top(2, 0)});
  EXPECT_TRUE(run.Printed("*Cancel*")) << run.Text();
  EXPECT_TRUE(run.created.empty());
}

TEST_F(GiPlanarTest, TheAssemblyChecksItsInput) {
  std::vector<std::string> reports;
  // The observer is a plain function pointer, so its lambda can capture nothing; the static
  // pointer is how it reaches the local vector. The old observer must be back before that vector
  // goes out of scope.
  static std::vector<std::string> *s_reports;
  s_reports = &reports;
  AF_MESSAGE_OBSERVER old = AF_SetMessageObserver(
      [](int, const char *file, int, const char *message, va_list) { s_reports->push_back(std::string(file) + ": " + message); });
  GI_OffsetPieces none;
  memset(&none, 0, sizeof none);
  AF_NURB out;
  EXPECT_EQ(GI_BuildOffsetCurve(nullptr, 0, 1, 0, &out), AF_ILLEGAL_INPUT);
  // The range 0 to 1 would be illegal for an empty list too, but the expected report names the
  // count, so the count has to be checked before the range.
  EXPECT_EQ(GI_BuildOffsetCurve(&none, 0, 1, 0, &out), AF_ILLEGAL_INPUT);
  GI_OffsetPiece one;
  memset(&one, 0, sizeof one);
  none.count = 1;
  none.piece = &one;
  // The list now has one piece, so only the empty range from 1 to 1 is wrong here.
  EXPECT_EQ(GI_BuildOffsetCurve(&none, 1, 1, 0, &out), AF_ILLEGAL_INPUT);
  EXPECT_EQ(GI_BuildOffsetCurve(&none, 0, 1, 0, nullptr), AF_ILLEGAL_INPUT);
  // No marked piece: nothing to build.
  EXPECT_EQ(GI_BuildOffsetCurve(&none, 0, 1, 0, &out), -1);
  AF_SetMessageObserver(old);
  // Five calls leave four reports: the one that finds no marked piece returns -1 silently.
  // Comparing the whole vector checks the order and that nothing else was reported.
  EXPECT_EQ(reports, (std::vector<std::string>{"gi_coff: ILLEGAL INPUT: (pbl != NULL) failed",
                                                "gi_coff: ILLEGAL INPUT: (pbl->count > 0) failed",
                                                "gi_coff: ILLEGAL INPUT: (i0 >= 0 && i0 < i1 && i1 <= pbl->count) failed",
                                                "gi_coff: ILLEGAL INPUT: (pNurb != NULL) failed"}));
}

// ---- cxtr ----

namespace {
// The number of open edges of a shell; -1 when they cannot be listed.
int OpenEdges(AG_OB *ob) {
  // The listed edges belong to the caller: each is deleted, then the array itself is freed. Only
  // the count is passed on, and 0 means that the shell is closed.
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
  // The part takes over the shell it is built from and is deleted with it, so a copy is measured
  // and the model's object stays usable.
  AG_OB *copy = ag_ob_copy(sh);
  if (!copy || ag_type(copy) != AG_ID_SHELL) return -1;
  AG_PART *part = ag_bld_part(nullptr, nullptr, nullptr, (AG_SHELL *)copy);
  double c[3], v = -1, ce, ve;
  // Return values up to 1 are accepted; above that the result is set to -1, which cannot pass for
  // a real volume in the comparisons.
  if (ag_volume_centroid(part, tol, c, &v, &ce, &ve) > 1) v = -1;
  AG_OB *p = part;
  ag_ob_delete(&p);
  return v;
}

// The first corner is repeated to close the outline. The square starts at the origin and lies in
// the positive quarter, so for s = 2 the point (1,1) is inside and (1,-1) outside.
AG_OB *Square(double s) { return Polyline({{0, 0, 0}, {s, 0, 0}, {s, s, 0}, {0, s, 0}, {0, 0, 0}}); }
}  // namespace

// The four words switch each mode there and back, so the run leaves both as it found them.
TEST_F(GiPlanarTest, CxtrWordsSwitchTheDirectionAndFillModes) {
  InModel(CircleAt(2, 0));
  CommandRun run = Run({"cxtr", "DirectionFromCurve", "FillWithCorners", "DirectionFromUCS", "FillWithBlend",
                        "key Escape"});
  const std::string text = run.Text();
  const char *prompts[] = {"(DirectionFromCurve FillWithCorners)", "(DirectionFromUCS FillWithCorners)",
                           "(DirectionFromUCS FillWithBlend)", "(DirectionFromCurve FillWithBlend)"};
  // Each search starts where the last prompt was found, which checks the order of the prompts as
  // well as their presence.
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
  // The model is emptied so that the next pick at the same point can only find the new curve.
  FreeAllHeaders();
  InModel(Polyline({{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {3, 3, 3}}));
  run = Run({"cxtr", Top(1.5, 0)});
  EXPECT_TRUE(run.Printed("*Cancel*")) << run.Text();
  EXPECT_TRUE(run.created.empty());
  FreeAllHeaders();
  InModel(CircleAt(2, 0));
  // The height is 1. The draft 90 is refused and asked again; 89.9 is taken, which shows in the
  // command going on to ask for the side.
  run = Run({"cxtr", Top(0, 2), "1", "90", "89.9", "key Escape"});
  EXPECT_TRUE(run.Printed("Number must be less than 90.")) << run.Text();
  EXPECT_TRUE(run.Printed("Draft Side")) << "89.9 taken\n" << run.Text();
}

TEST_F(GiPlanarTest, StraightExtrusionsAreCappedWhenClosedAndOpenOtherwise) {
  InModel(CircleAt(2, 0));
  // With a draft of 0 no side is given after the height and angle. The closed circle must yield a
  // solid cylinder of volume 12 pi with no open edge.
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
  // k is how far a wall leans per unit of height, about 0.364 at 20 degrees. Inward, the circle's
  // radius shrinks from 2 to 1.636 and the square's side, losing k h at both ends, from 2 to
  // 1.272.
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
    EXPECT_FALSE(run.Printed("WARNING")) << run.Text();
    EXPECT_NEAR(VolumeTo(run.Object(0), 1e-6), row.volume, row.tolerance * row.volume);
    EXPECT_EQ(OpenEdges(run.Object(0)), 0) << "every edge is mated";
    FreeAllHeaders();
  }
}

TEST_F(GiPlanarTest, ADraftedOffsetThatCrossesItselfAddsNothing) {
  // A slot 0.4 wide: outward by 0.3 the offsets of its sides cross.
  InModel(Polyline({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2.2, 4, 0}, {2.2, 1, 0}, {1.8, 1, 0}, {1.8, 4, 0}, {0, 4, 0},
                    {0, 0, 0}}));
  // The tangent of 16.7 degrees is 0.3, so at height 1 each wall of the slot moves in by 0.3:
  // together 0.6, more than the width of 0.4.
  CommandRun run = Run({"cxtr", Top(1, 0), "1", "16.7", "1,-1,0"});
  EXPECT_TRUE(run.Printed("*Cancel*")) << run.Text();
  EXPECT_TRUE(run.created.empty());
}

// ---- flatsrf ----

namespace {
// A cubic of one span along the straight line from p to q.
AG_OB *CubicLine(const double p[3], const double q[3]) {
  // Control points at the thirds of the line make the parameter run evenly along it: from y = 0 to
  // 4 they lie at 0, 1.333, 2.667 and 4. The caller owns the curve returned, which is null when
  // the conversion fails.
  double cv[12], knot[6] = {0, 0, 0, 1, 1, 1};
  for (int i = 0; i < 4; i++)
    for (int k = 0; k < 3; k++) cv[3 * i + k] = p[k] + (q[k] - p[k]) * i / 3.0;
  AF_NURB n;
  AF_InitNurb(3, 0, 4, 4, cv, knot, &n);
  AG_SPLINE *bs = nullptr;
  return AF_ConvertNurbToAG_SPLINE(&n, &bs) == 0 ? bs : nullptr;
}

// The points of a curve at its distinct knots (where an interpolating
// curve passes through its points).
std::vector<std::vector<double>> KnotPoints(AG_OB *ob) {
  std::vector<std::vector<double>> pts;
  AF_NURB c;
  if (!CurveNurbs(ob, &c)) return pts;
  double last = -1e300;
  // The curve's domain runs from knot order - 2 to knot cv_count - 1. Repeated knots are skipped,
  // so each point is listed once: the one-span cubic above would give just its two ends.
  for (int k = c.order - 2; k <= c.cv_count - 1; k++) {
    if (c.knot[k] <= last) continue;
    last = c.knot[k];
    double p[3];
    if (AF_EvNurbPoint(&c, 0, last, p) >= 0) pts.push_back({p[0], p[1], p[2]});
  }
  FreeNurbsCurve(&c);
  return pts;
}

double Dist(const std::vector<double> &a, const std::vector<double> &b) {
  return sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The flat profiles (the two interpolated curves) and rulings of a run.
struct Flat {
  // a is the first profile in the order of creation and b the second.
  std::vector<std::vector<double>> a, b;
  std::vector<AG_OB *> lines;
};
Flat FlatOf(const CommandRun &run) {
  Flat f;
  for (ObjectHeader *h : run.created) {
    AG_OB *ob = GetHeaderAgObject(h);
    AF_NURB c;
    if (!CurveNurbs(ob, &c)) continue;
    // Two control points and order 2 mean a straight segment, which can only be a ruling; the
    // profiles are of another form. Since a further curve would overwrite b, the tests first check
    // that exactly four objects were made.
    const bool line = c.order == 2 && c.cv_count == 2;
    FreeNurbsCurve(&c);
    if (line) f.lines.push_back(ob);
    else (f.a.empty() ? f.a : f.b) = KnotPoints(ob);
  }
  return f;
}
}  // namespace

TEST_F(GiPlanarTest, FlatsrfOfParallelRailsIsARectangleWhicheverWayTheyRun) {
  // The rails are 4 long and sqrt(3*3 + 2*2) = sqrt 13 apart, which is the width of the flat
  // strip.
  const double a0[3] = {0, 0, 0}, a1[3] = {0, 4, 0}, b0[3] = {3, 0, 2}, b1[3] = {3, 4, 2};
  struct Row {
    const char *name;
    bool backward;  // rail B runs from y = 4 to 0 and is picked near its end
  } rows[] = {{"both forward", false}, {"B backward, picked near its end", true}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    InModel(CubicLine(a0, a1));
    InModel(row.backward ? CubicLine(b1, b0) : CubicLine(b0, b1));
    // One division is refused, and Enter then takes the default of 6, giving 7 points on each
    // profile. In the second row, picking B near its end must turn it round, or the strip would
    // come out twisted.
    CommandRun run = Run({"flatsrf", Top(0, 0.5), Top(3, 0.5, 2), "1", "enter"});
    EXPECT_TRUE(run.Printed("Number of divisions <6>: 1")) << run.Text();
    EXPECT_TRUE(run.Printed("Number must be greater than or equal to 2.")) << run.Text();
    ASSERT_EQ(run.created.size(), 4u) << run.Text();
    const Flat f = FlatOf(run);
    ASSERT_EQ(f.a.size(), 7u);
    ASSERT_EQ(f.b.size(), 7u);
    ASSERT_EQ(f.lines.size(), 2u);
    for (int i = 0; i <= 6; i++) {
      // a runs up the y axis, b beside it at the strip's width, in steps
      // of one sixth of the length (to the sampling's tolerance).
      EXPECT_NEAR(f.a[i][0], 0.0, 1e-12);
      EXPECT_NEAR(f.b[i][0], sqrt(13.0), 1e-12);
      EXPECT_NEAR(f.b[i][1], f.a[i][1], 1e-12);
      // Steps along the rail are only as even as the sampling makes them, hence the looser
      // tolerance; the width and the match between a and b are exact to rounding.
      EXPECT_NEAR(f.a[i][1], 4.0 * i / 6, 4 * 1e-4);
    }
    for (AG_OB *l : f.lines) EXPECT_NEAR(CurveLength(l), sqrt(13.0), 1e-12);
    FreeAllHeaders();
  }
}

TEST_F(GiPlanarTest, FlatsrfKeepsTheSidesOfEveryTriangle) {
  // A twisted strip between straight rails: its samples are known exactly.
  const double a0[3] = {0, 0, 0}, a1[3] = {0, 4, 0}, b0[3] = {3, 0, 0}, b1[3] = {3, 4, 3};
  InModel(CubicLine(a0, a1));
  InModel(CubicLine(b0, b1));
  const int n = 5;
  CommandRun run = Run({"flatsrf", Top(0, 0.5), Top(3, 0.5), std::to_string(n)});
  ASSERT_EQ(run.created.size(), 4u) << run.Text();
  const Flat f = FlatOf(run);
  ASSERT_EQ(f.a.size(), (size_t)n + 1);
  ASSERT_EQ(f.b.size(), (size_t)n + 1);
  // The space points: the rails sampled as the command samples them.
  AF_NURB rails[2];
  // Fresh copies of the rails are sampled with the command's own function, so that the flat points
  // can be compared with the same parameters. The parameter arrays and the NURBS forms are
  // released at the end of the test.
  AG_OB *ra = CubicLine(a0, a1), *rb = CubicLine(b0, b1);
  ASSERT_EQ(AF_ConvertAG_ObjectToNurb(ra, &rails[0]), 0);
  ASSERT_EQ(AF_ConvertAG_ObjectToNurb(rb, &rails[1]), 0);
  ag_ob_delete(&ra);
  ag_ob_delete(&rb);
  double *params[2];
  ASSERT_EQ(GI_FlatsrfSampleRails(rails, n + 1, params), 0);
  const auto at = [&](int r, int i) {
    double p[3];
    AF_EvNurbPoint(&rails[r], 0, params[r][i], p);
    return std::vector<double>{p[0], p[1], p[2]};
  };
  const auto A = [&](int i) { return at(0, i); };
  const auto B = [&](int i) { return at(1, i); };
  for (int i = 0; i <= n; i++) {
    EXPECT_NEAR(f.a[i][2], 0.0, 1e-15);
    // Between two rulings the strip is split into two triangles along the diagonal from a[i] to
    // b[i-1]. The ruling, the diagonal and the steps on both rails are all their sides, so if
    // these lengths match, every triangle is laid flat undistorted.
    EXPECT_NEAR(Dist(f.a[i], f.b[i]), Dist(A(i), B(i)), 1e-12) << i;
    if (i == 0) continue;
    EXPECT_NEAR(Dist(f.a[i], f.a[i - 1]), Dist(A(i), A(i - 1)), 1e-12) << i;
    EXPECT_NEAR(Dist(f.a[i], f.b[i - 1]), Dist(A(i), B(i - 1)), 1e-12) << i;
    EXPECT_NEAR(Dist(f.b[i], f.b[i - 1]), Dist(B(i), B(i - 1)), 1e-12) << i;
  }
  free(params[0]);
  free(params[1]);
  GI_FreeNurbArraysIfSet(&rails[0]);
  GI_FreeNurbArraysIfSet(&rails[1]);
}

TEST_F(GiPlanarTest, ACylinderBandUnrollsToARectangleAndAConeBandOntoCircles) {
  const int n = 12;
  // Cylinder r = 1, h = 2.
  InModel(CircleAt(1, 0));
  InModel(CircleAt(1, 2));
  // Seen from the top the two circles coincide, so they are picked in the Front view, where they
  // show as separate lines at z = 0 and z = 2.
  const double p0[3] = {0.5, 0, 0}, p2[3] = {0.5, 0, 2};
  CommandRun run = Run({"flatsrf", ClickAt("Front", p0), ClickAt("Front", p2), std::to_string(n)});
  ASSERT_EQ(run.created.size(), 4u) << run.Text();
  Flat f = FlatOf(run);
  ASSERT_EQ(f.a.size(), (size_t)n + 1);
  // The profile is a chain of 12 chords, not the arc itself: 24 sin 15 degrees is 6.212, against a
  // circumference of 6.283.
  const double chords = 2 * n * sin(M_PI / n);
  EXPECT_NEAR(Dist(f.a[0], f.a[n]), chords, 1e-6);
  for (int i = 0; i <= n; i++) {
    EXPECT_NEAR(Dist(f.a[i], f.b[i]), 2.0, 1e-9);
    EXPECT_NEAR(f.a[i][0], 0.0, 1e-9) << "the profile is straight";
  }
  FreeAllHeaders();
  // Cone band: radii 1 at z = 0 and 2 at z = 1, apex at z = -1; slant
  // lengths sqrt 2 and 2 sqrt 2.
  InModel(CircleAt(1, 0));
  InModel(CircleAt(2, 1));
  // Both picked at the same angle, in Top where the circles stand apart.
  run = Run({"flatsrf", Top(M_SQRT1_2, -M_SQRT1_2), Top(M_SQRT2, -M_SQRT2, 1), std::to_string(n)});
  ASSERT_EQ(run.created.size(), 4u) << run.Text();
  f = FlatOf(run);
  ASSERT_EQ(f.a.size(), (size_t)n + 1);
  // The flat apex: where the first two rulings meet.
  const auto meet = [](const std::vector<double> &p, const std::vector<double> &q, const std::vector<double> &r,
                       const std::vector<double> &s) {
    // Intersects the lines p q and r s in XY. They must not be parallel, since the cross product
    // of their directions is the divisor.
    const double d1x = q[0] - p[0], d1y = q[1] - p[1], d2x = s[0] - r[0], d2y = s[1] - r[1];
    const double t = ((r[0] - p[0]) * d2y - (r[1] - p[1]) * d2x) / (d1x * d2y - d1y * d2x);
    return std::vector<double>{p[0] + t * d1x, p[1] + t * d1y, 0};
  };
  // The rulings passed in are the first and the last, the two ends of the unrolled strip. Each
  // flat point must then keep its slant distance from the apex.
  const std::vector<double> apex = meet(f.a[0], f.b[0], f.a[n], f.b[n]);
  for (int i = 0; i <= n; i++) {
    EXPECT_NEAR(Dist(apex, f.a[i]), M_SQRT2, 1e-9) << i;
    EXPECT_NEAR(Dist(apex, f.b[i]), 2 * M_SQRT2, 1e-9) << i;
  }
}

// ---- fltc ----

namespace {
// The start and end of a curve.
std::vector<std::vector<double>> Ends(AG_OB *ob) {
  // Sampling with a single step leaves just the two ends.
  const std::vector<std::vector<double>> s = CurveSamples(ob, 1);
  return s;
}

// Whether the run made a curve from p to q (either way round).
bool MadeCurve(const CommandRun &run, const std::vector<double> &p, const std::vector<double> &q) {
  // Only the ends are compared, not the shape between them, so the tests measure lengths or
  // distances where the shape matters.
  for (ObjectHeader *h : run.created) {
    const std::vector<std::vector<double>> e = Ends(GetHeaderAgObject(h));
    if (e.size() != 2) continue;
    if ((Dist(e[0], p) < 1e-9 && Dist(e[1], q) < 1e-9) || (Dist(e[0], q) < 1e-9 && Dist(e[1], p) < 1e-9)) return true;
  }
  return false;
}
}  // namespace

TEST_F(GiPlanarTest, FltcOfRadiusZeroExtendsOrTrimsToTheCrossing) {
  struct Row {
    // In the first row the lines would meet at (3,0), beyond both, so each grows to that point. In
    // the second they cross at (2,0), and the picks at (1,0) and (2,1) choose which halves stay.
    const char *name;
    std::vector<std::vector<double>> l1, l2;  // the lines
    std::vector<double> p1, p2;               // the picks
    std::vector<std::vector<double>> kept1, kept2;
  } rows[] = {
      {"apart: both extended", {{0, 0, 0}, {2, 0, 0}}, {{3, 1, 0}, {3, 3, 0}}, {1, 0}, {3, 2},
       {{0, 0, 0}, {3, 0, 0}}, {{3, 0, 0}, {3, 3, 0}}},
      {"crossing: the picked sides kept", {{0, 0, 0}, {4, 0, 0}}, {{2, -2, 0}, {2, 2, 0}}, {1, 0}, {2, 1},
       {{0, 0, 0}, {2, 0, 0}}, {{2, 0, 0}, {2, 2, 0}}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    InModel(Segment(row.l1[0][0], row.l1[0][1], 0, row.l1[1][0], row.l1[1][1], 0));
    InModel(Segment(row.l2[0][0], row.l2[0][1], 0, row.l2[1][0], row.l2[1][1], 0));
    CommandRun run = Run({"fltc", "Radius", "0", Top(row.p1[0], row.p1[1]), Top(row.p2[0], row.p2[1])});
    // Both inputs are replaced even though the fixture has set the delete-inputs mode to 0.
    EXPECT_EQ(run.deleted.size(), 2u) << run.Text();
    ASSERT_EQ(run.created.size(), 2u) << run.Text();
    EXPECT_TRUE(MadeCurve(run, row.kept1[0], row.kept1[1])) << run.Text();
    EXPECT_TRUE(MadeCurve(run, row.kept2[0], row.kept2[1])) << run.Text();
    FreeAllHeaders();
  }
  // Joined: one curve with a sharp corner.
  InModel(Segment(0, 0, 0, 4, 0, 0));
  InModel(Segment(2, -2, 0, 2, 2, 0));
  // The two kept halves, each 2 long, must come back as one curve of length 4 from (0,0) to (2,2).
  CommandRun run = Run({"fltc", "answer yes", "Join", "Radius", "0", Top(1, 0), Top(2, 1)});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_NEAR(CurveLength(run.Object(0)), 4.0, 1e-9);
  EXPECT_TRUE(MadeCurve(run, {0, 0, 0}, {2, 2, 0}));
  // Joining is kept between runs, so it is switched off again; otherwise the tests below would not
  // get separate pieces.
  Run({"fltc", "answer no", "Join", "key Escape"});
}

TEST_F(GiPlanarTest, FltcPutsAnArcOfTheRadiusBetweenPerpendicularLines) {
  // In z = 0, and in a plane parallel to it away from the origin.
  for (double z : {0.0, 5.0}) {
    SCOPED_TRACE(z);
    InModel(Segment(0, 0, z, 4, 0, z));
    InModel(Segment(0, 0, z, 0, 4, z));
    // A radius of 1 in the corner at the origin puts the centre at (1,1) and the tangent points at
    // (1,0) and (0,1).
    CommandRun run = Run({"fltc", "Radius", "1", Top(3, 0, z), Top(0, 3, z)});
    ASSERT_EQ(run.created.size(), 3u) << run.Text();
    EXPECT_TRUE(MadeCurve(run, {1, 0, z}, {4, 0, z})) << run.Text();
    EXPECT_TRUE(MadeCurve(run, {0, 1, z}, {0, 4, z})) << run.Text();
    EXPECT_TRUE(MadeCurve(run, {1, 0, z}, {0, 1, z})) << "the arc between the tangent points";
    int arcs = 0;
    for (ObjectHeader *h : run.created) {
      AG_OB *ob = GetHeaderAgObject(h);
      // The quarter arc is pi/2 long and the trimmed lines are 3, so length alone tells them
      // apart.
      if (fabs(CurveLength(ob) - M_PI / 2) > 1e-6) continue;
      arcs++;
      const double c[3] = {1, 1, z};
      for (const std::vector<double> &p : CurveSamples(ob, 20)) EXPECT_NEAR(Distance(p, c), 1.0, 1e-9);
    }
    EXPECT_EQ(arcs, 1);
    FreeAllHeaders();
  }
}

TEST_F(GiPlanarTest, FltcOfOnePolylineFilletsTheCornerBetweenThePicks) {
  // Both orders of the picks must give the same result. The corner at (4,0) is cut back by 1 on
  // each side, to (3,0) and (4,1), and the polyline becomes two lines and an arc.
  for (int order = 0; order < 2; order++) {
    SCOPED_TRACE(order);
    InModel(Polyline({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}}));
    const std::string a = Top(2, 0), b = Top(4, 2);
    CommandRun run = Run({"fltc", "Radius", "1", order ? b : a, order ? a : b});
    ASSERT_EQ(run.created.size(), 3u) << run.Text();
    EXPECT_TRUE(MadeCurve(run, {0, 0, 0}, {3, 0, 0})) << run.Text();
    EXPECT_TRUE(MadeCurve(run, {4, 1, 0}, {4, 4, 0})) << run.Text();
    EXPECT_TRUE(MadeCurve(run, {3, 0, 0}, {4, 1, 0})) << run.Text();
    FreeAllHeaders();
  }
}

TEST_F(GiPlanarTest, FltcRefusesCurvesInTwoPlanesAndARadiusTooLarge) {
  InModel(Segment(0, 0, 0, 4, 0, 0));
  // This line neither meets the x axis nor runs parallel to it: at y = 0 it would be at z = 0.5.
  // So no plane holds both curves.
  InModel(Segment(0, 1, 1, 0, 3, 2));
  CommandRun run = Run({"fltc", "Radius", "0", Top(2, 0), Top(0, 2, 1.5)});
  EXPECT_TRUE(run.Printed("*Cancel*")) << run.Text();
  EXPECT_TRUE(run.created.empty() && run.deleted.empty());
  FreeAllHeaders();
  InModel(Segment(0, 0, 0, 4, 0, 0));
  InModel(Segment(0, 0, 0, 0, 4, 0));
  // The tangent points would lie 1000 from the corner on lines only 4 long. The refusal must come
  // before any change to the model, so nothing may be created or deleted.
  run = Run({"fltc", "Radius", "1000", Top(3, 0), Top(0, 3)});
  EXPECT_TRUE(run.Printed("*Cancel*")) << run.Text();
  EXPECT_TRUE(run.created.empty() && run.deleted.empty());
}
