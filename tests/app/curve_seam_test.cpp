// Seams of closed curves and the connection step: a copy starting at a
// chosen parameter keeps the shape exactly (on a circle and on an open
// curve), CurveSeam replaces a clicked circle in zt_main, and
// AdjustCurveConnections answers clicks, flips, slides and cancels with
// its overlay gone on every way out.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "commands/curve_seam.h"
#include "kobject_fixtures.h"

using namespace command_fixture;

namespace {

class CurveSeamTest : public CommandTest {
 protected:
  // The circle of radius r about the origin in z = 0, made by the Circle
  // command.
  AG_OB *AddCircle(double r) {
    CommandRun run = Run({"Circle", "0,0,0", std::to_string(r)});
    return run.created.size() == 1 ? run.Object(0) : nullptr;
  }
  // The farthest any of n + 1 samples of the curve lies off the circle of
  // radius r about the origin in z = 0.
  static double OffCircle(AG_OB *curve, double r, int n = 400) {
    double worst = 0;
    const double t0 = AgDomainStart(curve), t1 = AgDomainEnd(curve);
    for (int i = 0; i <= n; i++) {
      double p[3];
      if (ag_eval1_0(t0 + (t1 - t0) * i / n, curve, p) < 0) return 1e300;
      worst = std::max(worst, std::max(fabs(hypot(p[0], p[1]) - r), fabs(p[2])));
    }
    return worst;
  }
  static void Eval(AG_OB *c, double t, double p[3]) { ASSERT_GE(ag_eval1_0(t, c, p), 0); }
  // Counter-clockwise about +z: the sign of the turn from the radius to
  // the tangent at t.
  static double Turn(AG_OB *c, double t) {
    double p[3], d[3];
    ag_eval1_1(t, c, p, d);
    return p[0] * d[1] - p[1] * d[0];
  }
  static std::string WindowClick(const double w[2], const char *verb = "click") {
    return std::string(verb) + " Top " + std::to_string((int)lround(w[0])) + " " +
           std::to_string((int)lround(w[1]));
  }
  static void Window(const double p[3], double w[2]) { WorldToWindowPoint(p, w, Named("Top")); }
  // Frame-buffer pixels of the Top viewport in palette index 255.
  static int32_t ArrowPixels() {
    const Viewport *vp = Named("Top");
    int32_t n = 0;
    for (int y = 0; y < vp->height; y++)
      for (int x = 0; x < vp->width; x++) n += Pixel(vp, x, y) == 255;
    return n;
  }
};

TEST_F(CurveSeamTest, MoveCurveSeamOnACircleStartsAtTheParameterAndKeepsTheShape) {
  AG_OB *circle = AddCircle(3);
  ASSERT_NE(circle, nullptr);
  const double t0 = AgDomainStart(circle), t1 = AgDomainEnd(circle);
  for (double f : {0.25, 0.6}) {
    const double t = t0 + f * (t1 - t0);
    AG_OB *moved = MoveCurveSeam(circle, t);
    ASSERT_NE(moved, nullptr);
    double start[3], want[3], end[3];
    Eval(moved, AgDomainStart(moved), start);
    Eval(circle, t, want);
    Eval(moved, AgDomainEnd(moved), end);
    EXPECT_LT(Distance({start[0], start[1], start[2]}, want), 1e-12) << f;
    EXPECT_LT(Distance({end[0], end[1], end[2]}, want), 1e-12) << f;
    EXPECT_LT(OffCircle(moved, 3), 1e-12) << f;
    EXPECT_NEAR(CurveLength(moved), 2 * M_PI * 3, 1e-9);
    // The same way round: counter-clockwise at the new start as the input
    // is there.
    EXPECT_GT(Turn(moved, AgDomainStart(moved)) * Turn(circle, t), 0) << f;
    ag_ob_delete(&moved);
  }
  // At the start: an unchanged copy.
  AG_OB *same = MoveCurveSeam(circle, t0);
  ASSERT_NE(same, nullptr);
  EXPECT_NE(same, circle);
  EXPECT_EQ(AgDomainStart(same), t0);
  for (int i = 0; i <= 20; i++) {
    double p[3], q[3];
    const double t = t0 + (t1 - t0) * i / 20;
    Eval(same, t, p);
    Eval(circle, t, q);
    EXPECT_EQ(Distance({p[0], p[1], p[2]}, q), 0.0) << t;
  }
  ag_ob_delete(&same);
  EXPECT_EQ(MoveCurveSeam(nullptr, 0.0), nullptr);
}

TEST_F(CurveSeamTest, MoveCurveSeamOnAnOpenCurveBreaksItAtTheParameter) {
  AG_SPLINE *bs = kobject_fixtures::CubicSpline(3, {0, 0, 0, 3, 6, 0, 6, -6, 0, 9, 6, 0, 12, 0, 0});
  AG_CURVE *open = ag_crv_from_bs(bs);
  ASSERT_NE(open, nullptr);
  const int32_t pieces = open->nbs;
  const double t0 = AgDomainStart(open), t1 = AgDomainEnd(open);
  const double t = t0 + 0.3 * (t1 - t0);
  AG_CURVE *moved = MoveCurveSeam(open, t);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->nbs, pieces + 1);
  EXPECT_EQ(AgDomainStart(moved), t0);
  EXPECT_EQ(AgDomainEnd(moved), t1);
  for (int i = 0; i <= 50; i++) {
    double p[3], q[3];
    const double s = t0 + (t1 - t0) * i / 50;
    Eval(moved, s, p);
    Eval(open, s, q);
    EXPECT_LT(Distance({p[0], p[1], p[2]}, q), 1e-12) << s;
  }
  // The break sits at t: a piece ends there.
  bool joint = false;
  AG_SPLINE *b = moved->bs0;
  for (int32_t i = 0; i < moved->nbs; i++, b = b->next) {
    double d[2];
    joint = joint || (ag_domain(b, d) >= 0 && fabs(d[1] - t) < 1e-12);
  }
  EXPECT_TRUE(joint);
  AG_OB *o = moved;
  ag_ob_delete(&o);
  o = open;
  ag_ob_delete(&o);
}

TEST_F(CurveSeamTest, CurveSeamCommandReplacesTheClickedCircle) {
  AG_OB *circle = AddCircle(5);
  ASSERT_NE(circle, nullptr);
  double start[3], tangent[3];
  Eval(circle, AgDomainStart(circle), start);
  ASSERT_GE(ag_eval1_tan(AgDomainStart(circle), circle, tangent), 0);
  // A quarter turn on from the start, the way the circle runs; the
  // object is picked on the opposite side.
  const double quarter[3] = {5 * tangent[0], 5 * tangent[1], 0};
  const double opposite[3] = {-start[0], -start[1], 0};
  CommandRun r = Run({"CurveSeam", ClickAt("Top", opposite), ClickAt("Top", quarter)});
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  ASSERT_EQ(r.deleted.size(), 1u);
  EXPECT_EQ(GetHeaderAgObject(r.deleted[0]), circle);
  EXPECT_TRUE(r.Printed("Choose a closed curve"));
  EXPECT_TRUE(r.Printed("Choose new seam point"));
  AG_OB *moved = r.Object(0);
  double s[3];
  Eval(moved, AgDomainStart(moved), s);
  // The click lands within a pixel or two of the quarter point.
  const Viewport *top = Named("Top");
  double w0[2], w1[2];
  WorldToWindowPoint(s, w0, top);
  WorldToWindowPoint(quarter, w1, top);
  EXPECT_LT(hypot(w0[0] - w1[0], w0[1] - w1[1]), 2.0);
  EXPECT_LT(OffCircle(moved, 5), 1e-12);
  EXPECT_NEAR(CurveLength(moved), 10 * M_PI, 1e-9);
  EXPECT_GT(Turn(moved, AgDomainStart(moved)) * Turn(circle, AgDomainStart(circle)), 0);
  // A cancel at the seam prompt changes nothing.
  CommandRun cancel = Run({"CurveSeam", ClickAt("Top", opposite), "key Escape"});
  EXPECT_TRUE(cancel.created.empty());
  EXPECT_TRUE(cancel.deleted.empty());
}

class ConnectionsTest : public CurveSeamTest {
 protected:
  void SetUp() override {
    CurveSeamTest::SetUp();
    const double a0[3] = {0, 0, 0}, a1[3] = {10, 0, 0}, b0[3] = {0, 5, 0}, b1[3] = {10, 5, 0};
    for (AG_OB *c : {(AG_OB *)kobject_fixtures::LineCurve(a0, a1), (AG_OB *)kobject_fixtures::LineCurve(b0, b1)})
      curves.push_back(GetHeaderAgObject(AddKernelObject(c)));
    RedrawAllViewports();
    baselineArrows = ArrowPixels();
    for (AG_OB *c : curves) params.push_back(AgDomainStart(c));
    flips.assign(curves.size(), 0);
  }
  // Runs the step under the script; its result.
  int32_t Adjust(const std::vector<std::string> &inputs) {
    EXPECT_EQ(PlatformSetScript(ScriptOf(inputs).c_str()), 0);
    int32_t result = -1;
    InCommand([&] { result = AdjustCurveConnections((int32_t)curves.size(), curves.data(), params.data(), flips.data()); });
    PlatformSetScript("");
    EXPECT_EQ(DynamicDrawCallback, nullptr) << "the overlay outlived the step";
    EXPECT_EQ(ArrowPixels(), baselineArrows) << "arrows left in the frame buffer";
    return result;
  }
  std::string NearConnection(int32_t i, double dx = 0, double dy = 0) {
    double p[3], w[2];
    Eval(curves[i], params[i], p);
    Window(p, w);
    w[0] += dx;
    w[1] += dy;
    return WindowClick(w);
  }
  int32_t Prompts(const char *text) {
    int32_t n = 0;
    for (const std::string &l : Lines()) n += l.find(text) != std::string::npos;
    return n;
  }
  std::vector<AG_OB *> curves;
  std::vector<double> params;
  std::vector<int32_t> flips;
  int32_t baselineArrows = 0;
};

TEST_F(ConnectionsTest, OneCurveReturnsAtOnceAndEnterAcceptsUnchanged) {
  const int32_t before = Prompts("Pick a connection to adjust");
  EXPECT_EQ(AdjustCurveConnections(1, curves.data(), params.data(), flips.data()), 0);
  EXPECT_EQ(Prompts("Pick a connection to adjust"), before);
  // Enter accepts the connections as they are.
  EXPECT_EQ(Adjust({"enter"}), 1);
  EXPECT_EQ(params[0], AgDomainStart(curves[0]));
  EXPECT_EQ(params[1], AgDomainStart(curves[1]));
  EXPECT_EQ(flips, std::vector<int32_t>({0, 0}));
}

TEST_F(ConnectionsTest, AFarClickAsksAgain) {
  const int32_t before = Prompts("Pick a connection to adjust - enter to finish");
  // 80 pixels left of the first connection, farther still from the other.
  EXPECT_EQ(Adjust({NearConnection(0, -80, 0), "enter"}), 1);
  EXPECT_EQ(Prompts("Pick a connection to adjust - enter to finish"), before + 2);
  EXPECT_EQ(params[0], AgDomainStart(curves[0]));
  EXPECT_EQ(flips, std::vector<int32_t>({0, 0}));
}

TEST_F(ConnectionsTest, FlipDirectionAndAClickTogglesThatArrow) {
  const int32_t before = Prompts("Choose a connection to flip");
  EXPECT_EQ(Adjust({"FlipDirection", NearConnection(1, 10, 10), "enter"}), 1);
  EXPECT_EQ(Prompts("Choose a connection to flip"), before + 1);
  EXPECT_EQ(flips, std::vector<int32_t>({0, 1}));
  EXPECT_EQ(Adjust({"FlipDirection", NearConnection(1), "FlipDirection", NearConnection(0), "FlipDirection",
                    NearConnection(1), "enter"}),
            1);
  EXPECT_EQ(flips, std::vector<int32_t>({1, 1}));
  // A cancel while choosing ends the whole step with 0.
  EXPECT_EQ(Adjust({"FlipDirection", "key Escape"}), 0);
}

TEST_F(ConnectionsTest, SlidingMovesTheConnectionAndFlipsWhileSliding) {
  double target[3] = {6, 5, 0}, w[2];
  Window(target, w);
  EXPECT_EQ(Adjust({NearConnection(1), "FlipDirection", WindowClick(w), "enter"}), 1);
  EXPECT_EQ(flips, std::vector<int32_t>({0, 1}));
  EXPECT_EQ(params[0], AgDomainStart(curves[0]));
  double p[3];
  Eval(curves[1], params[1], p);
  EXPECT_NEAR(p[1], 5.0, 1e-12);
  EXPECT_NEAR(p[0], 6.0, 0.1);
  // Escape while sliding: 0.
  EXPECT_EQ(Adjust({NearConnection(0), "key Escape"}), 0);
  EXPECT_EQ(Adjust({NearConnection(0), "move Top 100 100", "FlipDirection", "key Escape"}), 0);
  EXPECT_EQ(flips[0], 1);
}

}  // namespace
