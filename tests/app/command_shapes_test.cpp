// The shape record's converters against their analytic shapes, the
// option-word prompt, the two-point line inputs and the circle and arc
// commands run as typed into zt_main.
#include <math.h>

#include <functional>
#include <string>
#include <vector>

#include "af_malloc_fail.h"
#include "ag/ag_entry.h"
#include "command_fixture.h"
#include "commands/inputs.h"
#include "commands/shapes.h"
#include "display/geom_util.h"
#include "display/input.h"

using namespace command_fixture;

namespace {

// Builds a ShapeInput from a frame and three numbers whose meaning depends on the converter: for a
// circle a is the radius, for a cylinder a and b are radius and height. Fields not passed in stay
// zero, so a polygon test has to set sides itself afterwards.
ShapeInput Shape(const double o[3], const double x[3], const double y[3], double a, double b,
                 double c) {
  ShapeInput s;
  // The clearing has to come before the copies, or it would wipe the frame again. It also keeps
  // stack garbage out of sides, which this helper does not set.
  memset(&s, 0, sizeof s);
  memcpy(s.frame.origin, o, sizeof s.frame.origin);
  memcpy(s.frame.xaxis, x, sizeof s.frame.xaxis);
  memcpy(s.frame.yaxis, y, sizeof s.frame.yaxis);
  s.a = a, s.b = b, s.c = c;
  return s;
}

// This frame is shifted off the origin and turned out of the world XY plane, so a converter that
// dropped the origin or assumed world z as its normal would miss the expected points. Local (u, v,
// w) lands at world (1 + w, 2 + u, 3 + v).
const double kO[3] = {1, 2, 3}, kX[3] = {0, 1, 0}, kY[3] = {0, 0, 1};  // normal (1, 0, 0)

// The sense of the curve about n at its start: +1 counter-clockwise.
int TurnSense(AG_OB *ob, const double c[3], const double n[3]) {
  // The turning sense is read from the first two samples alone. Their vectors from c are a small
  // angle apart, so the cross product points to the side of the plane about which the curve turns,
  // and its dot product with n gives the sign.
  const std::vector<std::vector<double>> s = CurveSamples(ob, 64);
  // Too few samples give 0, the same answer as a curve with no turn at its start. A caller
  // comparing two senses must first rule out 0, because 0 equals its own negation.
  if (s.size() < 3) return 0;
  double a[3], b[3], x[3];
  for (int i = 0; i < 3; i++) a[i] = s[0][i] - c[i], b[i] = s[1][i] - c[i];
  VecCross(a, b, x);
  const double d = x[0] * n[0] + x[1] * n[1] + x[2] * n[2];
  return d > 0 ? 1 : d < 0 ? -1 : 0;
}

// Every sample lies on the circle of radius r about c in the plane of n.
void ExpectOnCircle(AG_OB *ob, const double c[3], const double n[3], double r, double tol) {
  const std::vector<std::vector<double>> s = CurveSamples(ob, 97);
  // Without this check an empty sample list would skip the loop and pass. A failing ASSERT here
  // leaves only this helper; the calling test goes on.
  ASSERT_FALSE(s.empty());
  for (const std::vector<double> &p : s) {
    EXPECT_NEAR(Distance(p, c), r, tol);
    // The distance check alone would accept a curve wandering over the sphere of radius r, so the
    // offset along n is held to zero as well. The sign of n has no effect on the result.
    const double off = (p[0] - c[0]) * n[0] + (p[1] - c[1]) * n[1] + (p[2] - c[2]) * n[2];
    EXPECT_NEAR(off, 0.0, tol);
  }
}

}  // namespace

class ShapeCommandTest : public CommandTest {};

// ---- Converters ----

TEST_F(ShapeCommandTest, CircleRunsAgainstTheKernelCircleAboutItsNormalOnTheAnalyticCircle) {
  const ShapeInput s = Shape(kO, kX, kY, 2.5, 0, 0);
  AG_OB *mine = CircleFromInput(&s);
  ASSERT_NE(mine, nullptr);
  const double n[3] = {1, 0, 0};
  AG_SPLINE *kernel = nullptr;
  ASSERT_EQ(ag_con_circle(kO, 2.5, n, &kernel), 0);
  // Guards the next comparison: if both senses came back as 0, the two would count as opposite
  // although nothing had been measured.
  EXPECT_NE(TurnSense(kernel, kO, n), 0);
  EXPECT_EQ(TurnSense(mine, kO, n), -TurnSense(kernel, kO, n));
  ExpectOnCircle(mine, kO, n, 2.5, 1e-12);
  EXPECT_NEAR(CurveLength(mine), 2 * M_PI * 2.5, 1e-9);
  ag_ob_delete(&mine);
  ag_ob_delete_as(&kernel);
}

TEST_F(ShapeCommandTest, ArcSweepsCounterClockwiseFromTheXAxis) {
  // Here a is the radius and b the sweep in radians, so a quarter turn of radius 3 has the length
  // 3 * pi / 2 = 1.5 pi checked below.
  const ShapeInput s = Shape(kO, kX, kY, 3, M_PI / 2, 0);
  AG_OB *arc = ArcFromInput(&s);
  ASSERT_NE(arc, nullptr);
  const std::vector<std::vector<double>> p = CurveSamples(arc, 10);
  const double start[3] = {1, 5, 3}, end[3] = {1, 2, 6};  // O + 3X, O + 3Y
  EXPECT_LT(Distance(p.front(), start), 1e-12);
  EXPECT_LT(Distance(p.back(), end), 1e-12);
  EXPECT_NEAR(CurveLength(arc), 1.5 * M_PI, 1e-9);
  ag_ob_delete(&arc);
}

TEST_F(ShapeCommandTest, RectangleWithNegativeExtentsStartsAtTheOriginAndRunsAlongMinusX) {
  const double o[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
  const ShapeInput s = Shape(o, x, y, -4, -2, 0);
  AG_OB *crv = RectangleCurveFromInput(&s);
  ASSERT_NE(crv, nullptr);
  // The walk goes along X first and then along Y, with the signs of the extents kept. The fifth
  // point repeats the first, which is why a four-sided outline has five control points.
  const double corners[5][3] = {{0, 0, 0}, {-4, 0, 0}, {-4, -2, 0}, {0, -2, 0}, {0, 0, 0}};
  AF_NURB c;
  ASSERT_TRUE(CurveNurbs(crv, &c));
  ASSERT_EQ(c.cv_count, 5);
  // Stepping by 3 * i relies on plain x, y, z triples, which holds for this outline of straight
  // sides without weights.
  for (int i = 0; i < 5; i++) EXPECT_LT(PointDistance(c.cv + 3 * i, corners[i]), 1e-12) << i;
  FreeNurbsCurve(&c);
  // Twice 4 plus twice 2: the lengths count by size, although both extents are negative.
  EXPECT_NEAR(CurveLength(crv), 12.0, 1e-9);
  ag_ob_delete(&crv);
  // The plane from the same record covers the same rectangle.
  AG_OB *plane = PlaneFromRectangleInput(&s);
  ASSERT_NE(plane, nullptr);
  double P[3], X[3], Y[3], N[3];
  ASSERT_EQ(ag_ob_plane(plane, P, X, Y, N), 0);
  AG_MMBOX *box = ag_box(plane);
  ASSERT_NE(box, nullptr);
  EXPECT_NEAR(box->min[0], -4, 1e-9);
  EXPECT_NEAR(box->max[0], 0, 1e-9);
  EXPECT_NEAR(box->min[1], -2, 1e-9);
  EXPECT_NEAR(box->max[1], 0, 1e-9);
  ag_ob_delete(&plane);
}

TEST_F(ShapeCommandTest, PolygonCornersLieOnTheCircleOnTheStackAndOnTheHeap) {
  // Three is the smallest count tried here that gives a polygon, since 2 is refused in the next
  // test. 29 and 30 are neighbours, so closed outlines of 30 and 31 points are both built.
  for (int32_t n : {3, 29, 30}) {
    ShapeInput s = Shape(kO, kX, kY, 2, 0, 0);
    s.sides = n;
    AG_OB *crv = PolygonFromInput(&s);
    ASSERT_NE(crv, nullptr) << n;
    // Sampling with as many steps as there are sides puts the samples on the corners. That gives n
    // + 1 points, the last one back on the first corner.
    const std::vector<std::vector<double>> p = CurveSamples(crv, n);
    ASSERT_EQ(p.size(), (size_t)n + 1);
    // The first corner lies on the frame's X axis at the radius: O + 2X = (1, 4, 3).
    const double first[3] = {1, 4, 3};
    EXPECT_LT(Distance(p[0], first), 1e-12) << n;
    EXPECT_LT(Distance(p[n], first), 1e-12) << n;
    for (int32_t k = 0; k < n; k++) EXPECT_NEAR(Distance(p[k], kO), 2.0, 1e-12) << n << " " << k;
    // A side of a regular polygon in a circle of radius r is 2 r sin(pi / n) long. With r = 2 and
    // n = 3 that is about 3.46 a side and 10.39 in total.
    EXPECT_NEAR(CurveLength(crv), 2 * n * 2 * sin(M_PI / n), 1e-9) << n;
    ag_ob_delete(&crv);
  }
}

TEST_F(ShapeCommandTest, RefusedPolygonCountsAndDegenerateSolidsGiveNothing) {
  ShapeInput p = Shape(kO, kX, kY, 2, 0, 0);
  // Besides counts too small for a polygon, the list has the largest int32_t, for which the n + 1
  // points of a closed outline could no longer be counted in 32 bits.
  for (int32_t n : {2, 0, -5, INT32_MAX}) {
    p.sides = n;
    EXPECT_EQ(PolygonFromInput(&p), nullptr) << n;
  }
  // Tube radius equal to the first radius: the kernel's first radius is 0.
  const ShapeInput torus = Shape(kO, kX, kY, 3, 3, 0);
  EXPECT_EQ(TorusFromInput(&torus), nullptr);
  // Equal tube radii: no wall.
  const ShapeInput tube = Shape(kO, kX, kY, 2, 2, 5);
  EXPECT_EQ(TubeFromInput(&tube), nullptr);
}

TEST_F(ShapeCommandTest, SolidConvertersBuildTheirKindOnTheirAnalyticSurfaces) {
  // Local coordinates in the frame O (1,2,3), X (0,1,0), Y (0,0,1), N (1,0,0).
  struct Local {
    // u, v and w are coordinates along X, Y and the normal; rho is the distance from the axis
    // through O along the normal.
    double u, v, w, rho;
  };
  auto local = [](const std::vector<double> &p) {
    const double u = p[1] - 2, v = p[2] - 3, w = p[0] - 1;
    return Local{u, v, w, sqrt(u * u + v * v)};
  };
  // Distance-like residual of a point against side and caps of a solid of
  // revolution: the side radius r(w) for w in [0, h], and the cap planes
  // (their untrimmed squares reach r sqrt 2 from the axis).
  auto revolved = [](const Local &l, double r0, double r1, double h) {
    // The large start value remains when a point fits neither the side nor a cap, so a stray point
    // fails the tolerance check.
    double best = 1e9;
    // The expected radius runs linearly from r0 at w = 0 to r1 at w = h. For the cone with 1, 0
    // and 4, a point at w = 2 should have rho 0.5. The difference is taken across the axis, not
    // square to a sloping side, but it is zero on the surface either way.
    if (l.w > -1e-9 && l.w < h + 1e-9) best = fmin(best, fabs(l.rho - (r0 + (r1 - r0) * l.w / h)));
    if (l.rho < r0 * M_SQRT2 + 1e-9) best = fmin(best, fabs(l.w));
    // For the cone r1 is 0, which shrinks this cap to the apex: only points within 1e-9 of the
    // axis can match it.
    if (l.rho < r1 * M_SQRT2 + 1e-9) best = fmin(best, fabs(l.w - h));
    return best;
  };
  // One row per converter. The residual is zero on the analytic surface and its sign does not
  // matter. Several rows capture the revolved lambda by reference, so the table must not outlive
  // this test body.
  struct Row {
    const char *name;
    AG_OB *(*convert)(const ShapeInput *);
    double a, b, c;
    int type;
    std::function<double(const Local &)> residual;
    // Rows that leave this out are held to 1e-9; the tube is the one row that passes a looser
    // value.
    double tol = 1e-9;
  };
  const Row rows[] = {
      {"sphere", SphereFromInput, 2, 0, 0, AG_ID_SHELL,
       [](const Local &l) { return sqrt(l.rho * l.rho + l.w * l.w) - 2; }},
      {"polar sphere", PolarSphereFromInput, 2, 0, 0, AG_ID_SURFACE,
       [](const Local &l) { return sqrt(l.rho * l.rho + l.w * l.w) - 2; }},
      {"cylinder", CylinderFromInput, 1, 4, 0, AG_ID_SHELL,
       [&](const Local &l) { return revolved(l, 1, 1, 4); }},
      {"cone", ConeFromInput, 1, 4, 0, AG_ID_SHELL, [&](const Local &l) { return revolved(l, 1, 0, 4); }},
      {"truncated cone", TruncatedConeFromInput, 2, 1, 3, AG_ID_SHELL,
       [&](const Local &l) { return revolved(l, 2, 1, 3); }},
      {"box", BoxFromInput, 2, 3, 4, AG_ID_SHELL,
       [](const Local &l) {
         // The box has one corner at O, so its faces lie at u = 0 and 2, v = 0 and 3, w = 0 and 4.
         // The residual is the distance to the nearest of these six planes.
         return fmin(fmin(fmin(fabs(l.u), fabs(l.u - 2)), fmin(fabs(l.v), fabs(l.v - 3))),
                     fmin(fabs(l.w), fabs(l.w - 4)));
       }},
      {"ellipsoid", EllipsoidFromInput, 1, 2, 3, AG_ID_SHELL,
       [](const Local &l) { return sqrt(l.u * l.u + l.v * l.v / 4 + l.w * l.w / 9) - 1; }},
      {"torus", TorusFromInput, 3, 1, 0, AG_ID_SURFACE,
       [](const Local &l) { return sqrt((l.rho - 3) * (l.rho - 3) + l.w * l.w) - 1; }},
      {"tube", TubeFromInput, 1, 2, 5, AG_ID_SHELL,
       [&](const Local &l) { return fmin(revolved(l, 1, 1, 5), revolved(l, 2, 2, 5)); }, 1e-6},
  };
  for (const Row &r : rows) {
    const ShapeInput s = Shape(kO, kX, kY, r.a, r.b, r.c);
    AG_OB *ob = r.convert(&s);
    ASSERT_NE(ob, nullptr) << r.name;
    // The kernel type is checked apart from the geometry because the two sphere converters share
    // one residual: one has to give a shell, the other a bare surface.
    EXPECT_EQ(ag_type(ob), r.type) << r.name;
    const std::vector<std::vector<double>> pts = SurfaceSamples(ob, 12);
    EXPECT_FALSE(pts.empty()) << r.name;
    double worst = 0;
    for (const std::vector<double> &p : pts) worst = fmax(worst, fabs(r.residual(local(p))));
    EXPECT_LT(worst, r.tol) << r.name;
    ag_ob_delete(&ob);
  }
}

TEST_F(ShapeCommandTest, CircleNurbIsTheRationalCircleOfTheRecord) {
  const ShapeInput s = Shape(kO, kX, kY, 1.5, 0, 0);
  AF_NURB c;
  ASSERT_EQ(CircleNurbFromInput(&s, &c), AF_SUCCESS);
  EXPECT_EQ(c.is_rat, 1);
  // Order 3 is degree 2. A circle has no exact form as a polynomial curve, so the weights are
  // needed as well as the degree.
  EXPECT_EQ(c.order, 3);
  for (int i = 0; i <= 16; i++) {
    double p[3];
    const double t = NurbsDomainStart(&c) + (NurbsDomainEnd(&c) - NurbsDomainStart(&c)) * i / 16;
    ASSERT_TRUE(EvaluateNurbsPoint(&c, t, p));
    EXPECT_NEAR(PointDistance(p, kO), 1.5, 1e-12);
  }
  FreeNurbsCurve(&c);
}

TEST_F(ShapeCommandTest, CurveBuildersKeepTheirParametersAndEnds) {
  const double p[4][3] = {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 0}};
  // t0 and t1 are the expected domain, and equal values mean it is not checked, as for the
  // polyline. last is the index in p of the expected end point, with -1 standing for the end of
  // the separate line array.
  struct Row {
    const char *name;
    AG_OB *ob;
    double t0, t1;
    int last;
  };
  // A 3-4-5 segment, so that its expected domain of 0 to 5 is its length.
  const double line[6] = {0, 0, 0, 3, 4, 0};
  const Row rows[] = {
      {"cubic", CubicCurveFrom4Points(p), 0, 1, 3},
      {"quadratic", QuadraticCurveFrom3Points(p, 2.5), 2.5, 3.5, 2},
      {"linear", LinearCurveFrom2Points(p, -1), -1, 0, 1},
      {"line", AddLineCurve(line), 0, 5, -1},
      {"polyline", PolylineCurveFromPoints(p, 4), 0, 0, 3},
  };
  for (const Row &r : rows) {
    ASSERT_NE(r.ob, nullptr) << r.name;
    AF_NURB c;
    ASSERT_TRUE(CurveNurbs(r.ob, &c)) << r.name;
    if (r.t1 > r.t0) {
      EXPECT_DOUBLE_EQ(NurbsDomainStart(&c), r.t0) << r.name;
      EXPECT_DOUBLE_EQ(NurbsDomainEnd(&c), r.t1) << r.name;
    }
    double a[3], b[3];
    EvaluateNurbsPoint(&c, NurbsDomainStart(&c), a);
    EvaluateNurbsPoint(&c, NurbsDomainEnd(&c), b);
    EXPECT_LT(PointDistance(a, p[0]), 1e-12) << r.name;
    EXPECT_LT(PointDistance(b, r.last < 0 ? line + 3 : p[r.last]), 1e-12) << r.name;
    FreeNurbsCurve(&c);
    // The row is const, and deleting needs the address of a pointer that can be changed, hence the
    // copy. The row's own pointer must not be used after this.
    AG_OB *ob = r.ob;
    ag_ob_delete(&ob);
  }
}

// ---- Option words ----

namespace {
// The command function takes no arguments, so the tests pass the list and the enter mode in, and
// read result and choice back, through these variables.
int32_t s_OptionResult, s_OptionChoice;
const char *s_OptionList;
int32_t s_OptionEnterMode = 1;
int32_t OptionProbeCommand() {
  // No list in these tests has eight words, so a 7 read back shows that the routine left the
  // choice alone.
  s_OptionChoice = 7;
  s_OptionResult = GetOptionWord("Shape of extension?", s_OptionList, s_OptionEnterMode, &s_OptionChoice);
  return 1;
}
}  // namespace

TEST_F(ShapeCommandTest, OptionWordsMatchExactlyThenByPrefixAndAskAgainOtherwise) {
  ASSERT_NE(AddCommand("OptionProbe", OptionProbeCommand), nullptr);
  struct Row {
    const char *list;
    std::vector<std::string> typed;
    int32_t result, choice;
    const char *printed;
  };
  // A reply that fits no word asks again, so "x" then "l" ends at index 0. "Lin" begins both Line
  // and Linear and brings the message, while "Line" also begins both but equals the first word,
  // and the exact match wins.
  const Row rows[] = {
      {"Line Arc Smooth", {"a"}, 0, 1, nullptr},
      {"Line Arc Smooth", {"S"}, 0, 2, nullptr},
      {"Line Arc Smooth", {"ARC"}, 0, 1, nullptr},
      {"Line Arc Smooth", {"x", "l"}, 0, 0, nullptr},
      {"U V Both", {"b"}, 0, 2, nullptr},
      {"Line,Linear", {"Lin", "Line"}, 0, 0, "Ambiguous input - please uniquely identify an option."},
      {"Line Arc Smooth", {"enter"}, 0, 7, nullptr},
      {"Line Arc Smooth", {"key Escape"}, -1, 7, nullptr},
      {"Line Arc Smooth", {"!"}, -1, 7, nullptr},
      {"", {"x", "enter"}, 0, 7, nullptr},
  };
  for (const Row &r : rows) {
    s_OptionList = r.list;
    std::vector<std::string> in = {"OptionProbe"};
    in.insert(in.end(), r.typed.begin(), r.typed.end());
    const CommandRun run = Run(in);
    EXPECT_EQ(s_OptionResult, r.result) << r.list << " " << r.typed[0];
    EXPECT_EQ(s_OptionChoice, r.choice) << r.list << " " << r.typed[0];
    if (r.printed) {
      EXPECT_TRUE(run.Printed(r.printed)) << run.Text();
    } else {
      EXPECT_FALSE(run.Printed("Ambiguous")) << run.Text();
    }
  }
  // The prompt, and an empty list's question alone.
  s_OptionList = "Line Arc Smooth";
  CommandRun run = Run({"OptionProbe", "x", "a"});
  // The prompt line and the reply share one console line. The unmatched "x" is followed by the
  // same prompt once more, which then takes "a".
  EXPECT_EQ(run.console[1], "Shape of extension? (Line Arc Smooth): x") << run.Text();
  EXPECT_EQ(run.console[2], "Shape of extension? (Line Arc Smooth): a") << run.Text();
  s_OptionList = "";
  run = Run({"OptionProbe", "enter"});
  EXPECT_EQ(run.console[1], "Shape of extension?: ") << run.Text();
}

TEST_F(ShapeCommandTest, OptionWordEnterModesAndRefusals) {
  ASSERT_NE(AddCommand("OptionProbe", OptionProbeCommand), nullptr);
  s_OptionList = "Line Arc Smooth";
  // With mode -1 a bare enter is an answer of its own, result 1 and choice -1, whereas mode 1
  // gives result 0 and keeps the choice.
  s_OptionEnterMode = -1;
  Run({"OptionProbe", "enter"});
  EXPECT_EQ(s_OptionResult, 1);
  EXPECT_EQ(s_OptionChoice, -1);
  // The variable outlives this test, so it goes back to the value the other option test relies on.
  s_OptionEnterMode = 1;
  int32_t choice = 3;
  EXPECT_EQ(GetOptionWord("q", nullptr, 1, &choice), -1);
  EXPECT_EQ(choice, 3);
  // The prompt text cannot be allocated: a cancel, the choice kept.
  {
    MallocFailure fail(1);
    EXPECT_EQ(GetOptionWord("q", "Line Arc", 1, &choice), -1);
    // Shows that the -1 came from the refused allocation and not from some other cause.
    EXPECT_TRUE(fail.fired());
  }
  EXPECT_EQ(choice, 3);
}

// ---- Line inputs ----

namespace {
// Two points one after the other: indexes 0 to 2 are the first point, 3 to 5 the second.
double s_Pts[6];
PlaneFrame s_Frame;
int32_t s_LineResult;
int32_t s_LineRoutine;
int32_t LineProbeCommand() {
  // Cleared before each run, so that coordinates left by the run before cannot satisfy the checks.
  memset(s_Pts, 0, sizeof s_Pts);
  memset(&s_Frame, 0, sizeof s_Frame);
  switch (s_LineRoutine) {
    case 0: s_LineResult = GetLineInput(s_Pts, &s_Frame, nullptr, nullptr); break;
    case 1: s_LineResult = GetLineSegment(s_Pts, nullptr, nullptr); break;
    case 2: s_LineResult = GetAlongLineConstrained(s_Pts, &s_Frame, nullptr, nullptr); break;
    case 3:
      // Routines 3 and 4 ask for the second point alone, so the first is supplied here as (1, 1,
      // 0). The test types "1,1" for them to get equal points.
      s_Pts[0] = 1, s_Pts[1] = 1;
      s_LineResult = GetLineSecondPoint(s_Pts, nullptr);
      break;
    default:
      s_Pts[0] = 1, s_Pts[1] = 1;
      s_LineResult = GetEllipseAxisEnd(s_Pts, &s_Frame, nullptr);
  }
  return 1;
}
}  // namespace

TEST_F(ShapeCommandTest, LineInputsShowTheirDefaultPromptsAndRefuseEqualPoints) {
  ASSERT_NE(AddCommand("LineProbe", LineProbeCommand), nullptr);
  struct Row {
    int32_t routine;
    std::vector<std::string> typed;
    const char *second;
  };
  const Row rows[] = {
      {0, {"0,0", "3,4"}, "End point of line: 3,4"},
      {1, {"0,0", "3,4"}, "Ending point of line: 3,4"},
      {2, {"0,0", "3,4"}, "End point of line: 3,4"},
      {3, {"3,4"}, "Second Point: 3,4"},
      {4, {"3,4"}, "Second Point: 3,4"},
  };
  for (const Row &r : rows) {
    s_LineRoutine = r.routine;
    std::vector<std::string> in = {"LineProbe"};
    in.insert(in.end(), r.typed.begin(), r.typed.end());
    CommandRun run = Run(in);
    EXPECT_EQ(s_LineResult, 1) << r.routine;
    EXPECT_TRUE(run.Printed(r.second)) << run.Text();
    // Routines 0 to 2 ask for both points; the other two have no first prompt to look for.
    if (r.routine < 3) {
      EXPECT_TRUE(run.Printed("Beginning point of line: 0,0")) << run.Text();
    }
    EXPECT_EQ(s_Pts[3], 3.0);
    EXPECT_EQ(s_Pts[4], 4.0);
    // The same point twice: 0 and no message.
    const std::string again = r.routine < 3 ? "0,0" : "1,1";
    in.back() = again;
    run = Run(in);
    EXPECT_EQ(s_LineResult, 0) << r.routine;
    // The count is one more than the typed lines, so a message about the equal points would show
    // up as an extra line.
    EXPECT_EQ(run.console.size(), in.size() + 1) << run.Text();
    // A cancel at the last prompt.
    in.back() = "key Escape";
    Run(in);
    EXPECT_EQ(s_LineResult, 0) << r.routine;
  }
}

TEST_F(ShapeCommandTest, AlongLineConstrainedHandsBackTheFrameOfItsFirstPick) {
  ASSERT_NE(AddCommand("LineProbe", LineProbeCommand), nullptr);
  s_LineRoutine = 2;
  Viewport *top = Named("Top");
  Viewport *front = Named("Front");
  ASSERT_NE(top, nullptr);
  ASSERT_NE(front, nullptr);
  SetActiveViewport(top);
  // The second point is picked in the Front viewport; the frame is Top's.
  const double a[3] = {0, 0, 0};
  Run({"LineProbe", "0,0", ClickAt("Front", a, "move"), "3,4"});
  EXPECT_EQ(s_LineResult, 1);
  double n[3];
  FrameNormal(&s_Frame, n);
  EXPECT_NEAR(n[2], 1.0, 1e-12);
  s_LineRoutine = 0;
  // Makes Top active again, so that both routines start from the same state and differ only in the
  // frame they report.
  SetActiveViewport(top);
  Run({"LineProbe", "0,0", ClickAt("Front", a, "move"), "3,4"});
  FrameNormal(&s_Frame, n);
  EXPECT_NEAR(fabs(n[1]), 1.0, 1e-12) << "GetLineInput reports the second pick's frame";
}

// ---- Circle and arc commands ----

TEST_F(ShapeCommandTest, CircleCommandsMakeTheAnalyticCircles) {
  struct Row {
    std::vector<std::string> in;
    double c[3], n[3], r;
  };
  // Expected values by hand: (1,2) to (4,6) is 3 across and 4 up, so radius 5; (0,0) and (6,8) are
  // the ends of a diameter, so centre (3,4). The last row takes its points clockwise and lists the
  // normal as -z, though ExpectOnCircle cares only for the plane.
  const Row rows[] = {
      {{"Circle", "1,2", "5"}, {1, 2, 0}, {0, 0, 1}, 5},
      {{"Circle", "1,2", "4,6"}, {1, 2, 0}, {0, 0, 1}, 5},
      {{"2Circle", "0,0", "6,8"}, {3, 4, 0}, {0, 0, 1}, 5},
      {{"3Circle", "5,0", "0,5", "-5,0"}, {0, 0, 0}, {0, 0, 1}, 5},
      {{"3Circle", "0,5", "5,0", "0,-5"}, {0, 0, 0}, {0, 0, -1}, 5},
  };
  for (const Row &r : rows) {
    const CommandRun run = Run(r.in);
    ASSERT_EQ(run.created.size(), 1u) << r.in[0] << run.Text();
    AG_OB *ob = run.Object(0);
    ExpectOnCircle(ob, r.c, r.n, r.r, 1e-12);
    EXPECT_NEAR(CurveLength(ob), 2 * M_PI * r.r, 1e-9) << r.in[0];
  }
}

TEST_F(ShapeCommandTest, TypedRadiusLiesInTheActivePlaneAndNegativeFails) {
  Viewport *front = Named("Front");
  ASSERT_NE(front, nullptr);
  CommandRun run = Run({"Circle", "0,0", "5"});
  ASSERT_EQ(run.created.size(), 1u);
  const double c[3] = {0, 0, 0}, z[3] = {0, 0, 1}, y[3] = {0, 1, 0};
  ExpectOnCircle(run.Object(0), c, z, 5, 1e-12);
  SetActiveViewport(front);
  run = Run({"Circle", "0,0", "5"});
  ASSERT_EQ(run.created.size(), 1u);
  // The same typed text now gives a circle about the y axis, because "0,0" and "5" are read in the
  // Front plane.
  ExpectOnCircle(run.Object(0), c, y, 5, 1e-12);
  run = Run({"Circle", "0,0", "-5"});
  EXPECT_TRUE(run.created.empty());
  // Three points on one line have no circle through them. The console count of 5 is again the
  // typed lines plus one, so this is refused without a message.
  run = Run({"3Circle", "0,0", "1,1", "2,2"});
  EXPECT_TRUE(run.created.empty());
  EXPECT_EQ(run.console.size(), 5u) << run.Text();
}

TEST_F(ShapeCommandTest, OnCurveOverEmptySpaceFindsNoCurve) {
  const double far[3] = {2, 2, 0};
  const CommandRun run = Run({"Circle", "OnCurve", ClickAt("Top", far)});
  EXPECT_TRUE(run.Printed("Didn't find a curve there.")) << run.Text();
  EXPECT_TRUE(run.created.empty());
}

TEST_F(ShapeCommandTest, ArcTypedAngleAfterCrossingClockwiseSweepsBackwards) {
  const double q1[3] = {5, 5, 0}, q4[3] = {5, -5, 0};
  // The cursor goes from 45 degrees above the start direction to 45 below it, so the typed 90
  // sweeps clockwise to (0,-10). The finished arc is stored counter-clockwise, from (0,-10) to
  // (10,0), a quarter of radius 10 and so 5 pi long.
  const CommandRun run =
      Run({"Arc", "0,0", "10,0", ClickAt("Top", q1, "move"), ClickAt("Top", q4, "move"), "90"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  const std::vector<std::vector<double>> p = CurveSamples(run.Object(0), 20);
  const double from[3] = {0, -10, 0}, to[3] = {10, 0, 0}, c[3] = {0, 0, 0}, z[3] = {0, 0, 1};
  EXPECT_LT(Distance(p.front(), from), 1e-12);
  EXPECT_LT(Distance(p.back(), to), 1e-12);
  ExpectOnCircle(run.Object(0), c, z, 10, 1e-12);
  EXPECT_NEAR(CurveLength(run.Object(0)), 5 * M_PI, 1e-9);
  // Without crossing the sweep runs counter-clockwise.
  const CommandRun ccw = Run({"Arc", "0,0", "10,0", ClickAt("Top", q1, "move"), "90"});
  ASSERT_EQ(ccw.created.size(), 1u);
  const std::vector<std::vector<double>> q = CurveSamples(ccw.Object(0), 20);
  const double up[3] = {0, 10, 0};
  EXPECT_LT(Distance(q.front(), to), 1e-12);
  EXPECT_LT(Distance(q.back(), up), 1e-12);
}

TEST_F(ShapeCommandTest, ArcsThroughPointsAndByDirectionPassTheirPoints) {
  struct Row {
    std::vector<std::string> in;
    double start[3], end[3], c[3], r, length;
  };
  // The first and last rows are half circles of radius 5, the middle one a quarter. In the DirArc
  // row the step from (5,0) to (5,5) points along +y, which is the tangent there of the circle
  // about the origin.
  const Row rows[] = {
      {{"3Arc", "5,0", "0,5", "-5,0"}, {5, 0, 0}, {-5, 0, 0}, {0, 0, 0}, 5, 5 * M_PI},
      {{"Arc", "0,0", "5,0", "0,5"}, {5, 0, 0}, {0, 5, 0}, {0, 0, 0}, 5, 2.5 * M_PI},
      {{"DirArc", "5,0", "-5,0", "5,5"}, {-5, 0, 0}, {5, 0, 0}, {0, 0, 0}, 5, 5 * M_PI},
  };
  for (const Row &r : rows) {
    const CommandRun run = Run(r.in);
    ASSERT_EQ(run.created.size(), 1u) << r.in[0] << run.Text();
    const std::vector<std::vector<double>> p = CurveSamples(run.Object(0), 8);
    const double z[3] = {0, 0, 1};
    ExpectOnCircle(run.Object(0), r.c, z, r.r, 1e-12);
    EXPECT_NEAR(CurveLength(run.Object(0)), r.length, 1e-9) << r.in[0];
    // Either direction along the arc is accepted, since this test is about the points passed and
    // not about orientation.
    const bool forward = Distance(p.front(), r.start) < 1e-9 && Distance(p.back(), r.end) < 1e-9;
    const bool backward = Distance(p.front(), r.end) < 1e-9 && Distance(p.back(), r.start) < 1e-9;
    EXPECT_TRUE(forward || backward) << r.in[0];
  }
  // A cancelled Arc still counts as done; nothing is made.
  const CommandRun cancelled = Run({"Arc", "0,0", "key Escape"});
  EXPECT_TRUE(cancelled.created.empty());
}

// ---- The point pick's "along" snap ----

namespace {
double s_AlongPoint[3];
int32_t s_AlongResult, s_AlongMode;
int32_t AlongProbeCommand() {
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.mode = s_AlongMode;
  s_AlongResult = GetPoint(&gp);
  memcpy(s_AlongPoint, gp.point, sizeof s_AlongPoint);
  return 1;
}
}  // namespace

TEST_F(ShapeCommandTest, AlongSnapHoldsThePickOnTheGuideSegment) {
  ASSERT_NE(AddCommand("AlongProbe", AlongProbeCommand), nullptr);
  for (int32_t mode : {GP_MODE_CPLANE, GP_MODE_ON_CPLANE}) {
    s_AlongMode = mode;
    // After the snap word come the two ends of the guide and then a distance, measured from the
    // guide's first point. The distance may go beyond the guide: 10 is used on a segment 5 long.
    const CommandRun run = Run({"AlongProbe", "along", "1,1", "4,5", "10"});
    EXPECT_EQ(s_AlongResult, PICK_POINT) << mode;
    const double want[3] = {7, 9, 0};  // 10 along (3, 4) / 5 from (1, 1)
    EXPECT_LT(PointDistance(s_AlongPoint, want), 1e-12) << mode << run.Text();
    EXPECT_TRUE(run.Printed(mode == GP_MODE_CPLANE ? "Ending point of line: 4,5" : "End point of line: 4,5"))
        << run.Text();
  }
  // A cancelled guide leaves the pick as it was.
  s_AlongMode = GP_MODE_CPLANE;
  Run({"AlongProbe", "along", "key Escape", "2,3"});
  const double free[3] = {2, 3, 0};
  EXPECT_LT(PointDistance(s_AlongPoint, free), 1e-12);
}

// ---- Construction planes from a segment ----

TEST_F(ShapeCommandTest, CplaneZAndCplaneXTakeTheSegmentsDirection) {
  Viewport *top = Named("Top");
  ASSERT_NE(top, nullptr);
  SetActiveViewport(top);
  // The first point becomes the origin and the second fixes the normal: (1,7,0) - (1,2,0) points
  // along +y.
  CommandRun run = Run({"CplaneZ", "1,2", "1,7,0"});
  EXPECT_TRUE(run.Printed("Z axis direction: 1,7,0")) << run.Text();
  double n[3];
  FrameNormal(&top->cplane, n);
  EXPECT_NEAR(n[1], 1.0, 1e-12);
  EXPECT_NEAR(PointDistance(top->cplane.origin, std::vector<double>{1, 2, 0}.data()), 0.0, 1e-12);
  const PlaneFrame before = top->cplane;
  Run({"CplaneX", "0,0,0", "0,0,0"});
  EXPECT_EQ(memcmp(&before, &top->cplane, sizeof before), 0) << "coincident points change nothing";
  // Typed points are in the construction plane: back to the world's first.
  Run({"CplaneTop"});
  run = Run({"CplaneX", "0,0,0", "0,0,4"});
  EXPECT_TRUE(run.Printed("X axis direction: 0,0,4")) << run.Text();
  const PlaneFrame &f = top->cplane;
  const double x[3] = {0, 0, 1};
  EXPECT_LT(PointDistance(f.xaxis, x), 1e-12);
  // The X axis alone leaves the turn of the plane about it open, so Y is only required to be a
  // unit vector square to X.
  EXPECT_NEAR(f.xaxis[0] * f.yaxis[0] + f.xaxis[1] * f.yaxis[1] + f.xaxis[2] * f.yaxis[2], 0.0, 1e-12);
  EXPECT_NEAR(VecLength(f.yaxis), 1.0, 1e-12);
}
