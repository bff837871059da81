// InterpCrv and Curve typed and clicked into zt_main: the knots and control
// points of the control-point curves, the interpolants through every pick,
// closing by a click, by the magnet and by "Close", the hidden words
// "sharp" and "noclose", and the loop's Undo, repeats and early Enter.
#include <math.h>

#include <string>
#include <vector>

#include "command_fixture.h"

using namespace command_fixture;

namespace {

// The stored curve (split into one-span pieces when it was added) equals
// the B-spline of these control points and knots over the same domain.
void ExpectSameCurve(AG_OB *ob, int order, const std::vector<std::vector<double>> &cvs,
                     const std::vector<double> &knots) {
  // The wanted curve below points into these two vectors, so they must live as long as it is used.
  // The knots are copied because the parameter is const.
  std::vector<double> cv, kn(knots);
  for (const std::vector<double> &p : cvs) cv.insert(cv.end(), p.begin(), p.end());
  const AF_NURB want = {3, 0, order, (int)cvs.size(), cv.data(), kn.data()};
  // Knot vectors here hold cv_count + order - 2 values: five points of order 4 need 7. A table row
  // with a wrong knot count stops here before anything is evaluated.
  ASSERT_EQ((int)knots.size(), want.cv_count + order - 2);
  AF_NURB got;
  ASSERT_TRUE(CurveNurbs(ob, &got));
  const double t0 = NurbsDomainStart(&want), t1 = NurbsDomainEnd(&want);
  EXPECT_NEAR(NurbsDomainStart(&got), t0, 1e-12);
  EXPECT_NEAR(NurbsDomainEnd(&got), t1, 1e-12);
  // The pieces have other knots and control points than the wanted curve, so the two are compared
  // by position at 65 equal parameter steps. The same shape run at another speed fails too.
  for (int i = 0; i <= 64; i++) {
    const double t = t0 + (t1 - t0) * i / 64;
    double a[3], b[3];
    ASSERT_TRUE(EvaluateNurbsPoint(&want, t, a));
    ASSERT_TRUE(EvaluateNurbsPoint(&got, t, b));
    EXPECT_LT(PointDistance(a, b), 1e-12) << t;
  }
  // The storage filled by CurveNurbs is released here, while the wanted curve just borrows the
  // local vectors.
  FreeNurbsCurve(&got);
}

const std::vector<double> kP = {0, 0, 0}, kQ = {4, 0, 0}, kR = {2, 3, 0};

// The distance from p to the curve's nearest sample of a fine sampling,
// refined by the kernel's closest point.
double DistanceToCurve(AG_OB *ob, const double p[3]) {
  double t = 0;
  // A kernel failure returns a distance far above the tolerance used on it, so it fails the check
  // instead of looking like a hit.
  if (ag_pt_crv_param(ob, p, 0, &t) < 0) return 1e9;
  double q[3];
  if (ag_eval_crv_pt(t, ob, q) < 0) return 1e9;
  return PointDistance(p, q);
}

}  // namespace

class CurveCommandTest : public CommandTest {};

TEST_F(CurveCommandTest, CurveOnControlPointsByCount) {
  struct Row {
    std::vector<std::string> picks;
    std::vector<std::vector<double>> cvs;
    int order;
    std::vector<double> knots;
  };
  // The order is the number of points up to a limit of 4: two give a line, three order 3, five
  // order 4. The five-point row has one inner knot at 1 and the domain 0 to 2.
  const Row rows[] = {
      {{"0,0", "4,0"}, {{0, 0, 0}, {4, 0, 0}}, 2, {0, 1}},
      {{"0,0", "2,3", "4,0"}, {{0, 0, 0}, {2, 3, 0}, {4, 0, 0}}, 3, {0, 0, 1, 1}},
      {{"0,0", "1,2", "2,3", "3,1", "4,0"},
       {{0, 0, 0}, {1, 2, 0}, {2, 3, 0}, {3, 1, 0}, {4, 0, 0}},
       4,
       {0, 0, 0, 1, 2, 2, 2}},
  };
  for (const Row &r : rows) {
    std::vector<std::string> in = {"Curve"};
    in.insert(in.end(), r.picks.begin(), r.picks.end());
    in.push_back("enter");
    const CommandRun run = Run(in);
    ASSERT_EQ(run.created.size(), 1u) << run.Text();
    ExpectSameCurve(run.Object(0), r.order, r.cvs, r.knots);
  }
}

TEST_F(CurveCommandTest, CurveClosedByClickingTheFirstPointIsPeriodic) {
  const CommandRun run = Run({"Curve", "0,0", "4,0", "2,3", "0,0"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  // The closing click adds no control point of its own. The three picks are repeated to make six,
  // and with order 4 the domain runs from knot 0 to knot 3. Starting with R puts the seam near the
  // first pick, at (R + 4P + Q) / 6 = (1, 0.5).
  ExpectSameCurve(run.Object(0), 4, {kR, kP, kQ, kR, kP, kQ}, {-2, -1, 0, 1, 2, 3, 4, 5});
}

TEST_F(CurveCommandTest, CurveArraysGrowPastAThousandPicks) {
  std::string script = "type Curve\nenter\n";
  const int n = 1200;
  std::vector<std::vector<double>> cvs;
  for (int i = 0; i < n; i++) {
    // x grows by one with each pick, so no point repeats its neighbour or returns to the first,
    // which would drop a pick or close the curve early.
    script += "type " + std::to_string(i) + "," + std::to_string((i * 7) % 13) + "\nenter\n";
    cvs.push_back({(double)i, (double)((i * 7) % 13), 0});
  }
  script += "enter\n";
  const CommandRun run = RunScriptedCommand(script);
  ASSERT_EQ(run.created.size(), 1u);
  // Order 4 with n points takes n + 4 - 2 knots.
  std::vector<double> knots(n + 2);
  MakeClampedUniformKnots(knots.data(), 4, n);
  ExpectSameCurve(run.Object(0), 4, cvs, knots);
}

TEST_F(CurveCommandTest, InterpolantsPassEveryPickOpenAndClosed) {
  const std::vector<std::vector<std::string>> runs = {
      {"InterpCrv", "0,0", "4,0", "2,3", "enter"},
      {"InterpCrv", "0,0", "1,2", "3,3", "5,1", "6,4", "enter"},
      {"InterpCrv", "0,0", "4,0", "2,3", "0,0"},
  };
  for (const std::vector<std::string> &in : runs) {
    const CommandRun run = Run(in);
    ASSERT_EQ(run.created.size(), 1u) << run.Text();
    for (size_t i = 1; i < in.size(); i++) {
      double p[3] = {0, 0, 0};
      // Words such as "enter" do not parse as a pair and are skipped. The closing "0,0" does
      // parse, so the first point is checked again.
      if (sscanf(in[i].c_str(), "%lf,%lf", &p[0], &p[1]) != 2) continue;
      EXPECT_LT(DistanceToCurve(run.Object(0), p), 1e-10) << in[i];
    }
  }
}

TEST_F(CurveCommandTest, InterpCrvClosesSmoothlyAtTheFirstPointUnlessSharp) {
  struct Row {
    std::vector<std::string> in;
    bool periodic;
  };
  const double p[3] = {0, 0, 0};
  const Row rows[] = {
      {{"InterpCrv", "0,0", "4,0", "2,3", "0,0"}, true},
      {{"InterpCrv", "0,0", "4,0", "2,3", "Close"}, true},
      {{"InterpCrv", "0,0", "4,0", "2,3", ClickAt("Top", p, "move"), ClickAt("Top", p)}, true},
      {{"InterpCrv", "sharp", "0,0", "4,0", "2,3", "0,0"}, false},
  };
  for (const Row &r : rows) {
    const CommandRun run = Run(r.in);
    ASSERT_EQ(run.created.size(), 1u) << run.Text();
    AF_NURB c;
    ASSERT_TRUE(CurveNurbs(run.Object(0), &c));
    double a[3], b[3], ta[3], tb[3];
    // The step for the end tangents is a millionth of the domain, so it scales with the curve's
    // parameter range.
    const double t0 = NurbsDomainStart(&c), t1 = NurbsDomainEnd(&c), h = 1e-6 * (t1 - t0);
    EvaluateNurbsPoint(&c, t0, a);
    EvaluateNurbsPoint(&c, t1, b);
    EXPECT_LT(PointDistance(a, p), 1e-10) << r.in[1] << " seam at the first point";
    EXPECT_LT(PointDistance(b, p), 1e-10) << r.in[1];
    // Tangent directions at both ends of the seam.
    EvaluateNurbsPoint(&c, t0 + h, ta);
    EvaluateNurbsPoint(&c, t1 - h, tb);
    double u[3], v[3];
    // Both differences point along the curve, one leaving the seam and one arriving at it. A
    // smooth seam therefore gives a cosine near 1, while a corner gives clearly less.
    VecFromTo(a, ta, u);
    VecFromTo(tb, b, v);
    VecUnitize(u);
    VecUnitize(v);
    const double cosine = VecCosAngle(u, v);
    if (r.periodic) {
      EXPECT_GT(cosine, 0.999999) << r.in.back();
    } else {
      EXPECT_LT(cosine, 0.9) << "a corner at the seam";
    }
    FreeNurbsCurve(&c);
  }
}

TEST_F(CurveCommandTest, NocloseTurnsTheMagnetOffButAnExactClickStillCloses) {
  const double p[3] = {0, 0, 0};
  Viewport *top = Named("Top");
  ASSERT_NE(top, nullptr);
  double w[2];
  // The pixel position is worked out from the live viewport, so the 5-pixel offset holds whatever
  // the window's size or zoom.
  WorldToWindowPoint(p, w, top);
  // A click 5 pixels from P: the magnet takes P; with noclose it does not.
  const std::string nearP = "click Top " + std::to_string((int)lround(w[0]) + 5) + " " +
                            std::to_string((int)lround(w[1]));
  CommandRun run = Run({"InterpCrv", "0,0", "4,0", "2,3", nearP});
  ASSERT_EQ(run.created.size(), 1u) << "the magnet closed the curve";
  // This time the near click is an ordinary pick and the curve stays open, so Enter is needed to
  // finish it. The first run closed without one.
  run = Run({"InterpCrv", "noclose", "0,0", "4,0", "2,3", nearP, "enter"});
  ASSERT_EQ(run.created.size(), 1u);
  AF_NURB c;
  ASSERT_TRUE(CurveNurbs(run.Object(0), &c));
  double end[3];
  EvaluateNurbsPoint(&c, NurbsDomainEnd(&c), end);
  EXPECT_GT(PointDistance(end, p), 1e-3) << "the last pick stayed where it was clicked";
  FreeNurbsCurve(&c);
  run = Run({"InterpCrv", "noclose", "0,0", "4,0", "2,3", "0,0"});
  ASSERT_EQ(run.created.size(), 1u) << "an exact click on the first point closes";
}

TEST_F(CurveCommandTest, TheLoopIgnoresRepeatsOffersCloseFromThreeAndUndoes) {
  // The repeated first point is dropped and does not count as a click that closes the curve.
  CommandRun run = Run({"InterpCrv", "0,0", "0,0", "4,0", "4,0", "enter"});
  ASSERT_EQ(run.created.size(), 1u);
  // Two distinct points make the chord.
  const std::vector<std::vector<double>> p = CurveSamples(run.Object(0), 8);
  for (size_t i = 0; i < p.size(); i++) {
    EXPECT_NEAR(p[i][1], 0.0, 1e-12);
    // Equal parameter steps must also give equal lengths: sample 2 of 8 is expected at x = 1.
    EXPECT_NEAR(p[i][0], 4.0 * i / 8, 1e-9);
  }
  run = Run({"InterpCrv", "0,0", "4,0", "2,3", "Undo", "Undo", "Undo", "key Escape"});
  // Undo is offered from one point, finishing with Enter from two and Close from three. Each Undo
  // takes back one point, so the prompts return through the same stages to the bare first one.
  const std::vector<std::string> expected = {
      "Choose a point: 0,0",
      "Choose a point (Undo): 4,0",
      "Choose a point - enter to finish (Undo): 2,3",
      "Choose a point - enter to finish (Close Undo): Undo",
      "Choose a point - enter to finish (Undo): Undo",
      "Choose a point (Undo): Undo",
      "Choose a point: ",
  };
  ASSERT_GE(run.console.size(), expected.size() + 1) << run.Text();
  // The wanted prompts start at the second console line, hence i + 1 here and the extra line in
  // the size check above.
  for (size_t i = 0; i < expected.size(); i++) EXPECT_EQ(run.console[i + 1], expected[i]) << run.Text();
  EXPECT_TRUE(run.created.empty());
  // Enter with one point: done, nothing made.
  run = Run({"InterpCrv", "0,0", "enter"});
  EXPECT_TRUE(run.created.empty());
}
