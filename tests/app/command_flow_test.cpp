// Flow: the console spinner's steps as a function of time, the point map
// alone between straight, curved and differently parametrised backbones
// against the arc-length places and frames, and the command typed and
// clicked into zt_main: typed lines, a backbone picked near its end, copy
// mode, the spinner on the console and a cancel.
#include <math.h>

#include <string>
#include <vector>

#include "command_fixture.h"
#include "commands/flow_command.h"
#include "commands/shapes.h"

using namespace command_fixture;

namespace {

using Points = std::vector<std::vector<double>>;

Points ControlPoints(AG_OB *ob) { return CurveControlPoints(ob); }

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

double DistanceTo(const std::vector<double> &a, double x, double y, double z) {
  const double p[3] = {x, y, z};
  return Distance(a, p);
}

}  // namespace

TEST(ConsoleSpinner, StepsEveryTwoHundredMilliseconds) {
  ConsoleSpinner s = {0, 0};
  const char *const want[] = {"-", "\\", "|", "/", "-"};
  uint32_t now = 0;
  for (const char *w : want) {
    now += 201;
    const char *got = ConsoleSpinnerStep(&s, now);
    ASSERT_NE(got, nullptr) << now;
    EXPECT_STREQ(got, w) << now;
  }
  // Not more than 200 ms later: no step, the state kept.
  EXPECT_EQ(ConsoleSpinnerStep(&s, now + 200), nullptr);
  EXPECT_EQ(s.index, 1);
  EXPECT_EQ(s.lastTick, now);
  // The tick counter wrapping round still counts the time passed.
  s.lastTick = UINT32_MAX - 100;
  EXPECT_EQ(ConsoleSpinnerStep(&s, 50), nullptr);
  EXPECT_STREQ(ConsoleSpinnerStep(&s, 150), "\\");
}

class FlowTest : public CommandTest {
 protected:
  void TearDown() override {
    FreeFlowBackbone(&state_.source);
    FreeFlowBackbone(&state_.target);
    CommandTest::TearDown();
  }
  // The state between two kernel curves (owned by the state).
  void SetBackbones(AG_OB *source, AG_OB *target) {
    memset(&state_, 0, sizeof state_);
    state_.source.curve = source;
    state_.target.curve = target;
    ASSERT_TRUE(PrepareFlowBackbone(&state_.source));
    ASSERT_TRUE(PrepareFlowBackbone(&state_.target));
  }
  // The frame of a backbone at t: origin, tangent, first normal axis and
  // their cross product.
  static void Frame(const FlowBackbone &b, double t, double f[4][3]) {
    ASSERT_TRUE(NurbsFrameAt(&b.nurb, t, f));
    VecCross(f[1], f[2], f[3]);
  }
  static double ParameterAt(const FlowBackbone &b, const double p[3]) {
    double t = 0;
    EXPECT_EQ(ag_pt_crv_param(b.curve, p, 0, &t), 0);
    return t;
  }
  std::vector<double> Map(const double p[3]) {
    double q[3];
    FlowMapPoint(p, q, &state_);
    return {q[0], q[1], q[2]};
  }
  FlowState state_{};
};

TEST_F(FlowTest, EqualStraightBackbonesLeaveEveryPointInPlace) {
  const double a[3] = {1, 2, 3}, b[3] = {11, 4, 3};
  SetBackbones(ag_line_crv(a, b, 3), ag_line_crv(a, b, 3));
  const double pts[][3] = {{1, 2, 3}, {6, 3, 3}, {3, 7, -2}, {11, 4, 3}, {9.5, -3, 8}};
  for (const auto &p : pts) EXPECT_LE(Distance(Map(p), p), 1e-9) << p[0] << " " << p[1] << " " << p[2];
}

TEST_F(FlowTest, ALineFlowsOntoASemicircleByArcLengthInItsFrames) {
  const double a[3] = {0, 0, 0}, b[3] = {10, 0, 0};
  ShapeInput arc;
  memset(&arc, 0, sizeof arc);
  arc.frame.xaxis[0] = 1;
  arc.frame.yaxis[1] = 1;
  arc.a = 5;
  arc.b = M_PI;
  SetBackbones(ag_line_crv(a, b, 3), ArcFromInput(&arc));
  // A point at arc length s with offsets h and k in the source frame lands
  // at arc length s 5 pi / 10 on the semicircle with the same offsets.
  for (double s : {0.0, 1.0, 2.5, 5.0, 7.5, 10.0})
    for (const std::vector<double> &hk : std::vector<std::vector<double>>{{0, 0}, {0.5, 0}, {0, -1.5}, {1, 1}}) {
      double F[4][3];
      const double on[3] = {s, 0, 0};
      Frame(state_.source, ParameterAt(state_.source, on), F);
      double p[3];
      PointAddScaled2(F[0], F[2], hk[0], F[3], hk[1], p);
      const double angle = M_PI * s / 10, c[3] = {5 * cos(angle), 5 * sin(angle), 0};
      double G[4][3];
      Frame(state_.target, ParameterAt(state_.target, c), G);
      EXPECT_LE(Distance({G[0][0], G[0][1], G[0][2]}, c), 1e-9);
      double want[3];
      PointAddScaled2(c, G[2], hk[0], G[3], hk[1], want);
      EXPECT_LE(Distance(Map(p), want), 1e-6) << "s " << s << " h " << hk[0] << " k " << hk[1];
    }
}

TEST_F(FlowTest, LengthTablesMatchExactLengthsAndTheIntegratorAndInvert) {
  // A rational semicircle of radius 5 (length 5 pi at every step, s = 5
  // angle) and a wavy multi-span cubic whose lengths come from the
  // library's own step-size integrator.
  ShapeInput arc;
  memset(&arc, 0, sizeof arc);
  arc.frame.xaxis[0] = 1;
  arc.frame.yaxis[1] = 1;
  arc.a = 5;
  arc.b = M_PI;
  double wave[9][3];
  for (int i = 0; i < 9; i++) wave[i][0] = i, wave[i][1] = sin(1.3 * i), wave[i][2] = 0.2 * i * i;
  AG_SPLINE *bs = ag_bld_bs_kn(3, nullptr, nullptr, 0, 3, 6, 0, 0, 1);
  AG_CNODE *n = bs->node0;
  for (int i = 0; i < 9; i++, n = n->next) ag_v_copy(wave[i], n->Pw, 3);
  AG_CURVE *crv = ag_bld_crv(3);
  crv->bs0 = crv->bs = bs;
  crv->nbs = 1;
  SetBackbones(ArcFromInput(&arc), crv);
  const FlowBackbone &circle = state_.source, &cubic = state_.target;
  EXPECT_NEAR(circle.length, 5 * M_PI, 1e-9);
  for (double angle : {0.1, 0.7, 1.5, 2.9}) {
    const double on[3] = {5 * cos(angle), 5 * sin(angle), 0};
    const double t = ParameterAt(circle, on);
    EXPECT_NEAR(FlowLengthTo(&circle.table, t), 5 * angle, 1e-8) << angle;
    double back = 0;
    ASSERT_TRUE(FlowParameterAtLength(&circle.table, 5 * angle, &back));
    EXPECT_NEAR(back, t, 1e-8) << angle;
  }
  const double t0 = cubic.domain[0], t1 = cubic.domain[1];
  for (double f : {0.05, 0.33, 0.5, 0.91}) {
    const double t = t0 + f * (t1 - t0);
    double ode = 0;
    ASSERT_EQ(AF_LengthNurb(&cubic.nurb, t0, t, 1e-12, NULL, NULL, NULL, &ode), 0);
    EXPECT_NEAR(FlowLengthTo(&cubic.table, t), ode, 1e-8 * cubic.length) << f;
    double back = 0;
    ASSERT_TRUE(FlowParameterAtLength(&cubic.table, ode, &back));
    EXPECT_NEAR(back, t, 1e-8) << f;
  }
  // Outside the domain and the length: the ends.
  double end = 0;
  EXPECT_EQ(FlowLengthTo(&cubic.table, t0 - 1), 0.0);
  EXPECT_DOUBLE_EQ(FlowLengthTo(&cubic.table, t1 + 1), cubic.length);
  ASSERT_TRUE(FlowParameterAtLength(&cubic.table, 2 * cubic.length, &end));
  EXPECT_EQ(end, t1);
  ASSERT_TRUE(FlowParameterAtLength(&cubic.table, -1, &end));
  EXPECT_EQ(end, t0);
  FlowLengthTable empty{};
  EXPECT_FALSE(FlowParameterAtLength(&empty, 1, &end));
  // Frames carried from each span's start agree with the ones carried from
  // the domain start, at the span starts themselves too.
  for (const FlowBackbone *b : {&circle, &cubic}) {
    std::vector<double> ts;
    for (int32_t i = 0; i < b->table.count; i++) ts.push_back(b->table.spans[i].t0);
    for (double f : {0.0, 1e-7, 0.27, 0.5, 0.77, 1.0}) ts.push_back(b->domain[0] + f * (b->domain[1] - b->domain[0]));
    for (double t : ts) {
      double F[4][3], G[4][3];
      ASSERT_TRUE(NurbsFrameAt(&b->nurb, t, F));
      ASSERT_TRUE(FlowFrameAt(&b->table, t, G)) << t;
      for (int k = 0; k < 4; k++)
        EXPECT_LE(Distance({F[k][0], F[k][1], F[k][2]}, G[k]), 1e-7) << "t " << t << " row " << k;
    }
  }
}

TEST_F(FlowTest, TheArcLengthMiddleMeetsTheMiddleWhateverTheParametrisation) {
  // The same straight segment, once with a speed that grows along it.
  const double fast[4][3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {10, 0, 0}};
  const double c0[3] = {0, 0, 0}, c1[3] = {0, 10, 0};
  SetBackbones(CubicCurveFrom4Points(fast), ag_line_crv(c0, c1, 3));
  const double mid[3] = {5, 0, 0}, quarter[3] = {2.5, 0, 0};
  EXPECT_LE(DistanceTo(Map(mid), 0, 5, 0), 1e-6);
  EXPECT_LE(DistanceTo(Map(quarter), 0, 2.5, 0), 1e-6);
  // Beyond the source's end a point keeps its offset from the end frame.
  double F[4][3], G[4][3];
  Frame(state_.source, state_.source.domain[1], F);
  Frame(state_.target, state_.target.domain[1], G);
  const double beyond[3] = {12, 1, 0.5};
  double d[3];
  VecFromTo(F[0], beyond, d);
  double want[3];
  PointAddScaled3(G[0], G[1], Dot(d, F[1]), G[2], Dot(d, F[2]), G[3], Dot(d, F[3]), want);
  EXPECT_LE(Distance(Map(beyond), want), 1e-6);
  EXPECT_NEAR(Distance(Map(beyond), G[0]), sqrt(4 + 1 + 0.25), 1e-6);
}

TEST_F(FlowTest, FlowCommandWithTypedLinesAndAPickedBackbone) {
  auto selected = [&](std::vector<std::vector<double>> pts) {
    std::vector<double> flat;
    for (auto &p : pts) flat.insert(flat.end(), p.begin(), p.end());
    ObjectHeader *h = AddKernelObject(PolylineCurveFromPoints((const double(*)[3])flat.data(), (int32_t)pts.size()));
    HeaderClass(h)->Select(h);
    return h;
  };
  ObjectHeader *h = selected({{2, 0, 0}, {5, 0, 0}, {8, 0, 0}});
  // Enter and "Line" take typed lines: x axis onto y axis.
  CommandRun run = Run({"Flow", "enter", "0,0,0", "10,0,0", "Line", "0,0,0", "0,10,0"});
  EXPECT_TRUE(run.Printed("Original backbone curve - pick near one end (Line Copy): ")) << run.Text();
  EXPECT_TRUE(run.Printed("New backbone curve - pick near one end (Line Copy): ")) << run.Text();
  EXPECT_TRUE(run.Printed("Working... ")) << run.Text();
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  const Points got = ControlPoints(run.Object(0));
  ASSERT_EQ(got.size(), 3u);
  for (size_t i = 0; i < 3; i++) EXPECT_LE(DistanceTo(got[i], 0, 2.0 + 3 * i, 0), 1e-6) << i;
  Run({"Undo"});
  // A source picked near its end runs from there: the curve flows reversed.
  const double a[3] = {0, 0, 0}, b[3] = {10, 0, 0};
  AddKernelObject(ag_line_crv(a, b, 3));
  const double nearEnd[3] = {9, 0, 0};
  run = Run({"Flow", ClickAt("Top", nearEnd), "Line", "0,0,0", "10,0,0"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  const Points back = ControlPoints(run.Object(0));
  ASSERT_EQ(back.size(), 3u);
  for (size_t i = 0; i < 3; i++) EXPECT_LE(DistanceTo(back[i], 8.0 - 3 * i, 0, 0), 1e-6) << i;
  Run({"Undo"});
  // Copy at the first prompt: gone from both prompts; copies added, the
  // selection as it was.
  run = Run({"Flow", "Copy", "Line", "0,0,0", "10,0,0", "Line", "0,0,0", "0,10,0"});
  EXPECT_TRUE(run.Printed("Original backbone curve - pick near one end (Line): ")) << run.Text();
  EXPECT_TRUE(run.Printed("New backbone curve - pick near one end (Line): ")) << run.Text();
  EXPECT_FALSE(run.Printed("New backbone curve - pick near one end (Line Copy)")) << run.Text();
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_TRUE(run.deleted.empty());
  EXPECT_TRUE(h->flags & HEADER_SELECTED);
  EXPECT_FALSE(run.created[0]->flags & HEADER_SELECTED);
  Run({"Undo"});
  // A cancel at the second prompt changes nothing.
  run = Run({"Flow", "Line", "0,0,0", "10,0,0", "key Escape"});
  EXPECT_TRUE(run.created.empty());
  EXPECT_FALSE(run.Printed("Working")) << run.Text();
}
