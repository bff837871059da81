// Extend, Fillet and Chamfer typed and clicked into zt_main: the curves
// they leave measured through the kernel (ends, tangents and curvature by
// ag_eval1_geom, lengths by AF_LengthNurb) against the analytic answers,
// and the model left as it was wherever they fail.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ag/ag_entry.h"
#include "ag/ag_ops.h"
#include "command_fixture.h"
#include "commands/curvature.h"
#include "commands/edit_commands.h"
#include "commands/shapes.h"
#include "display/ag_object.h"

using namespace command_fixture;

namespace {

// A click lands on a pixel: picked points are this near the point aimed at.
constexpr double kPixel = 0.05;

// Both ends share one z, so a non-zero z lifts the whole segment parallel to the ground plane. The
// "not coplanar" cases rely on that.
AG_OB *Seg(double x0, double y0, double x1, double y1, double z = 0) {
  const double p[6] = {x0, y0, z, x1, y1, z};
  return AddLineCurve(p);
}

// Gives null when the kernel reports a failure. The circle lies in the plane z = 0.
AG_OB *Circle(double cx, double cy, double r) {
  const double c[3] = {cx, cy, 0}, n[3] = {0, 0, 1};
  AG_SPLINE *bs = nullptr;
  return ag_con_circle(c, r, n, &bs) == 0 ? bs : nullptr;
}

// Point, unit tangent and curvature vector at the start (0) or end (1).
struct EndGeometry {
  double P[3], T[3], K[3];
};
// A curve without a domain gives all zeros. The side argument is 1 at the start and -1 at the end,
// so the evaluation is taken from inside the curve.
EndGeometry AtEnd(AG_OB *ob, int end) {
  EndGeometry g = {};
  double d[2];
  if (ag_domain(ob, d) < 0) return g;
  ag_eval1_geom(end ? d[1] : d[0], ob, end ? -1 : 1, g.P, g.T, g.K);
  return g;
}

// In radians, from 0 to pi. Both vectors must have a length, because the dot product is divided by
// both.
double Angle(const double a[3], const double b[3]) {
  const double c = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (VecLength(a) * VecLength(b));
  // Rounding can push the cosine of parallel vectors just past 1, where acos has no value, hence
  // the clamp.
  return acos(fmax(-1.0, fmin(1.0, c)));
}

// The end of the curve that lies at p, or -1.
int EndAt(AG_OB *ob, const double p[3], double tol = 1e-6) {
  // The start is tried first, so a curve whose two ends coincide answers 0.
  for (int e = 0; e < 2; e++)
    if (PointDistance(AtEnd(ob, e).P, p) < tol) return e;
  return -1;
}

// Every end of the arc is an end of one of the open curves (on a closed
// one, a point of it), and there the tangents are parallel.
void ExpectTangentJoins(AG_OB *arc, AG_OB *a, AG_OB *b) {
  for (int e = 0; e < 2; e++) {
    const EndGeometry g = AtEnd(arc, e);
    double T[3];
    bool found = false;
    // The first curve that touches the arc's end supplies the tangent, so a is preferred to b if
    // both do.
    for (AG_OB *other : {a, b}) {
      const int oe = EndAt(other, g.P);
      double t, Q[3];
      if (oe >= 0) {
        memcpy(T, AtEnd(other, oe).T, sizeof T);
      } else if (AgCurveIsClosed(other) && ag_pt_crv_param(other, g.P, 0, &t) >= 0 &&
                 ag_eval1_0(t, other, Q) >= 0 && PointDistance(Q, g.P) < 1e-6) {
        // The projection yields some parameter even for a distant point, so the tangent is read
        // only after the curve's point there has proved to be within 1e-6 of the arc's end.
        ag_eval1_tan(t, other, T);
      } else {
        continue;
      }
      found = true;
      break;
    }
    // T is unset when nothing matched, so the check must stop here. ASSERT leaves this helper
    // alone; the calling test runs on.
    ASSERT_TRUE(found) << "arc end " << e << " is on no result";
    const double angle = Angle(g.T, T);
    // The two curves may run in opposite directions, so an angle near pi counts as tangent just as
    // one near 0 does.
    EXPECT_LT(fmin(angle, M_PI - angle), 1e-8) << e;
  }
}

// The created object whose length is nearest to l.
AG_OB *ByLength(const CommandRun &run, double l) {
  // Stays null if the run created nothing. The nearest length is not necessarily a close one, so
  // callers still have to check the length itself; on a tie the earlier object wins.
  AG_OB *best = nullptr;
  double bestError = 1e300;
  for (size_t i = 0; i < run.created.size(); i++) {
    const double err = fabs(CurveLength(run.Object(i)) - l);
    if (err < bestError) bestError = err, best = run.Object(i);
  }
  return best;
}

}  // namespace

// Starts each test from known option values. The commands keep their settings in globals that
// outlive a run, so without the reset a radius or type set by one test would steer the next.
class FilletCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // 0 is Line, 1 is Arc and 2 is Smooth.
    g_ExtendType = 0;
    g_FilletRadius = 0.0;
    g_FilletJoin = 0;
    g_ChamferDistances[0] = g_ChamferDistances[1] = 1.0;
  }
  ObjectHeader *Add(AG_OB *ob) { return AddKernelObject(ob); }
  // Builds the script word for a click in the Top view at a point of the plane z = 0. Curves at
  // another height are aimed at by their x and y.
  std::string At(double x, double y) {
    const double p[3] = {x, y, 0};
    return ClickAt("Top", p);
  }
  // Empties the model between the cases of a table, so that the next case's clicks cannot pick
  // curves left by the last one.
  void Clear() {
    InCommand([] {
      for (ObjectHeader *h : ModelHeaders()) DeleteHeader(h);
    });
  }
};

// ---- Extend ----

TEST_F(FilletCommandTest, ExtendTypeWordsAndTheShapePrompt) {
  Add(Seg(0, 0, 4, 0));
  // The first "enter" ends the choice of boundaries with none chosen. Then "a" switches straight
  // to Arc, while "t" asks for the shape and takes the word "Smooth".
  CommandRun run = Run({"Extend", "enter", "a", "t", "Smooth", "enter"});
  EXPECT_TRUE(run.Printed("Choose object to extend (Type=Arc): ")) << run.Text();
  EXPECT_TRUE(run.Printed("Shape of extension? (Line Arc Smooth): ")) << run.Text();
  EXPECT_EQ(g_ExtendType, 2);
  // The type is still Smooth from the run before, so ending at 0 shows that "l" changed it.
  run = Run({"Extend", "enter", "l", "enter"});
  EXPECT_TRUE(run.Printed("Choose object to extend (Type=Line): ")) << run.Text();
  EXPECT_EQ(g_ExtendType, 0);
}

TEST_F(FilletCommandTest, ExtendToTheNearerBoundary) {
  Add(Seg(0, 0, 10, 0));
  Add(Seg(15, -5, 15, 5));
  Add(Seg(13, -5, 13, 5));
  // The farther boundary is clicked first, so the result cannot come from the order of picking.
  // The click at x = 9 is near the right end, which is the one that grows: from 10 to 13, not to
  // 15.
  CommandRun run = Run({"Extend", At(15, 3), At(13, 3), "enter", At(9, 0), "enter"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_NEAR(CurveLength(run.Object(0)), 13, 1e-6);
  const EndGeometry e = AtEnd(run.Object(0), 1);
  EXPECT_NEAR(e.P[0], 13, 1e-6);
  EXPECT_NEAR(e.P[1], 0, 1e-9);
}

TEST_F(FilletCommandTest, ExtendByATypedLengthThenToAPoint) {
  Add(Seg(0, 0, 4, 0));
  Add(Seg(0, 5, 4, 5));
  // Typing 10 lengthens the first line from 4 to 14. Typing 0 returns to boundaries, so the second
  // line is picked and then given a point, (7, 8), that lies 3 above it.
  CommandRun run = Run({"Extend", "10", At(3.5, 0), "0", At(3.5, 5), At(7, 8), "enter"});
  ASSERT_EQ(run.created.size(), 2u) << run.Text();
  AG_OB *longer = ByLength(run, 14);
  EXPECT_NEAR(CurveLength(longer), 14, 1e-6);
  // G1: every point stays on the line's ray.
  for (const std::vector<double> &p : CurveSamples(longer, 28)) EXPECT_NEAR(p[1], 0, 1e-9);
  // Back to boundaries, of which there are none: the point is held on the
  // tangent ray, so the line ends at (7, 5) within the click's pixel.
  AG_OB *toPoint = ByLength(run, 7);
  const EndGeometry e = AtEnd(toPoint, 1);
  // The line starts at x = 0, so its length must equal the x of its end exactly, whatever pixel
  // the click landed on.
  EXPECT_NEAR(CurveLength(toPoint), e.P[0], 1e-6);
  EXPECT_NEAR(e.P[0], 7, kPixel);
  EXPECT_NEAR(e.P[1], 5, 1e-9);
}

TEST_F(FilletCommandTest, ExtendByAnArcFollowsTheOsculatingCircle) {
  // A quarter circle of radius 2 from (2, 0) to (0, 2), carried on to 135
  // degrees.
  const double c[3] = {0, 0, 0}, s[3] = {2, 0, 0}, n[3] = {0, 0, 1};
  AG_SPLINE *arc = nullptr;
  ASSERT_EQ(ag_con_arc(c, s, n, 0, 90, &arc), 0);
  Add(arc);
  g_ExtendType = 1;
  // The pick lies close to the circle, since at x = 0.3 its y is about 1.977, and is near the end
  // at (0, 2). The target (-1.5, 1.5) is off the circle, at radius about 2.12, and gives just the
  // direction of 135 degrees.
  CommandRun run = Run({"Extend", "enter", At(0.3, 2 - 0.02), At(-1.5, 1.5), "enter"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  AG_OB *ext = run.Object(0);
  // Radius 2 over 135 degrees, which is 0.75 pi, gives about 4.712.
  EXPECT_NEAR(CurveLength(ext), 2 * 0.75 * M_PI, 1e-6);
  for (const std::vector<double> &p : CurveSamples(ext, 40)) EXPECT_NEAR(Distance(p, c), 2, 1e-9);
  // G2 at the join: the curvature vector at (0, 2) is the same from both
  // sides.
  double t;
  const double join[3] = {0, 2, 0};
  ASSERT_GE(ag_pt_crv_param(ext, join, 0, &t), 0);
  double Kl[3], Kr[3];
  ASSERT_GE(ag_eval1_curv_left(t, ext, Kl), 0);
  ASSERT_GE(ag_eval1_curv(t, ext, Kr), 0);
  // With radius 2 both vectors should point at the centre with length 1/2, that is (0, -0.5, 0).
  for (int i = 0; i < 3; i++) EXPECT_NEAR(Kl[i], Kr[i], 1e-9);
  // A straight end with Arc extends like Line.
  Add(Seg(0, 6, 4, 6));
  // The type is still Arc here. The target (8, 9) is 3 above the line, yet the end must stay at y
  // = 6, which makes the length 8.
  run = Run({"Extend", "enter", At(3.5, 6), At(8, 9), "enter"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_NEAR(CurveLength(run.Object(0)), 8, kPixel);
  for (const std::vector<double> &p : CurveSamples(run.Object(0), 16)) EXPECT_NEAR(p[1], 6, 1e-9);
}

TEST_F(FilletCommandTest, ExtendSmoothCarriesTheEndSpanToThePoint) {
  Add(Seg(0, 0, 4, 0));
  g_ExtendType = 2;
  CommandRun run = Run({"Extend", "enter", At(3.5, 0), At(6, 1), "enter"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  const EndGeometry s = AtEnd(run.Object(0), 0), e = AtEnd(run.Object(0), 1);
  // The far end must not move: it stays at the origin.
  EXPECT_LT(VecLength(s.P), 1e-9);
  EXPECT_NEAR(e.P[0], 6, kPixel);
  EXPECT_NEAR(e.P[1], 1, kPixel);
  // The straight part up to the old end stays on the line.
  double t;
  const double oldEnd[3] = {4, 0, 0};
  // Projects the old end onto the new curve; the distance checked below then tells whether the
  // curve still passes through it.
  ASSERT_GE(ag_pt_crv_param(run.Object(0), oldEnd, 0, &t), 0);
  double P[3];
  ASSERT_GE(ag_eval1_0(t, run.Object(0), P), 0);
  EXPECT_LT(PointDistance(P, oldEnd), 1e-6);
}

TEST_F(FilletCommandTest, ExtendRefusesClosedCurves) {
  Add(Circle(0, 0, 3));
  // The typed length needs no boundary, so the refusal comes from the pick of the circle alone.
  CommandRun run = Run({"Extend", "10", At(0, 3), "enter"});
  EXPECT_TRUE(run.Printed("Can't extend closed curves.")) << run.Text();
  EXPECT_TRUE(run.created.empty());
}

// ---- Fillet ----

TEST_F(FilletCommandTest, FilletSettingsAreShownAndKept) {
  // A number typed at the curve prompt sets the radius and the prompt comes back with it. Escape
  // drops the command but not the setting, which the next run shows again.
  CommandRun run = Run({"Fillet", "5", "key Escape"});
  EXPECT_TRUE(run.Printed("Choose First Curve (Radius=0 Join=no): ")) << run.Text();
  EXPECT_TRUE(run.Printed("Choose First Curve (Radius=5 Join=no): ")) << run.Text();
  run = Run({"Fillet", "Join", "key Escape"});
  EXPECT_TRUE(run.Printed("Choose First Curve (Radius=5 Join=yes): ")) << run.Text();
  EXPECT_EQ(g_FilletRadius, 5.0);
  EXPECT_EQ(g_FilletJoin, 1);
}

TEST_F(FilletCommandTest, FilletWithRadiusZeroMeetsAtTheCorner) {
  struct Case {
    const char *name;
    double a[4], b[4];
  } cases[] = {
      {"crossing", {-5, 0, 5, 0}, {0, -5, 0, 5}},
      {"apart", {1, 0, 5, 0}, {0, 1, 0, 5}},
  };
  for (const Case &c : cases) {
    Add(Seg(c.a[0], c.a[1], c.a[2], c.a[3]));
    Add(Seg(c.b[0], c.b[1], c.b[2], c.b[3]));
    // The clicks choose the side that stays. Crossing lines are trimmed from 10 to 5, while
    // separate ones, each 4 long, are extended by 1 to reach the corner, so both cases end at
    // length 5.
    CommandRun run = Run({"Fillet", At(3, 0), At(0, 3)});
    ASSERT_EQ(run.created.size(), 2u) << c.name << "\n" << run.Text();
    EXPECT_EQ(run.deleted.size(), 2u);
    const double corner[3] = {0, 0, 0};
    for (size_t i = 0; i < 2; i++) {
      EXPECT_NEAR(CurveLength(run.Object(i)), 5, 1e-6) << c.name;
      EXPECT_GE(EndAt(run.Object(i), corner), 0) << c.name;
    }
    Clear();
  }
}

// For lines meeting at an angle, the arc touches each at radius / tan(angle / 2) from the corner
// and turns through pi - angle. At sixty degrees with radius 1 that is 1.732 along each line and
// an arc of 2 pi / 3, about 2.094, leaving lines of 4.268.
TEST_F(FilletCommandTest, FilletArcsBetweenLines) {
  struct Case {
    const char *name;
    double angle, radius, tangentDistance;
  } cases[] = {
      {"perpendicular", M_PI / 2, 2, 2},
      {"sixty degrees", M_PI / 3, 1, 1 / tan(M_PI / 6)},
  };
  for (const Case &c : cases) {
    const double dx = 6 * cos(c.angle), dy = 6 * sin(c.angle);
    Add(Seg(0, 0, 6, 0));
    Add(Seg(0, 0, dx, dy));
    g_FilletRadius = c.radius;
    CommandRun run = Run({"Fillet", At(5, 0), At(5 * cos(c.angle), 5 * sin(c.angle))});
    ASSERT_EQ(run.created.size(), 3u) << c.name << "\n" << run.Text();
    // The arc can be told by length because the lines differ from it: 3.142 against 4 in the first
    // case, 2.094 against 4.268 in the second.
    AG_OB *arc = ByLength(run, c.radius * (M_PI - c.angle));
    EXPECT_NEAR(CurveLength(arc), c.radius * (M_PI - c.angle), 1e-6) << c.name;
    AG_OB *lines[2];
    int n = 0;
    for (size_t i = 0; i < 3; i++)
      if (run.Object(i) != arc) lines[n++] = run.Object(i);
    ASSERT_EQ(n, 2);
    for (AG_OB *l : lines) EXPECT_NEAR(CurveLength(l), 6 - c.tangentDistance, 1e-6) << c.name;
    ExpectTangentJoins(arc, lines[0], lines[1]);
    ShapeInput s;
    double d[2];
    ASSERT_GE(ag_domain(arc, d), 0);
    // Sampled at mid-parameter, inside the arc and away from the joins. The radius of curvature
    // comes back in s.a.
    ASSERT_TRUE(CurvatureAtParameter(arc, 0.5 * (d[0] + d[1]), &s));
    EXPECT_NEAR(s.a, c.radius, 1e-9) << c.name;
    Clear();
  }
}

TEST_F(FilletCommandTest, FilletWithJoinMakesOneTangentCurve) {
  Add(Seg(0, 0, 6, 0));
  Add(Seg(0, 0, 0, 6));
  g_FilletRadius = 2;
  g_FilletJoin = 1;
  CommandRun run = Run({"Fillet", At(5, 0), At(0, 5)});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  AG_OB *joined = run.Object(0);
  // Each line keeps 6 - 2 = 4, and a quarter circle of radius 2 adds pi.
  EXPECT_NEAR(CurveLength(joined), 8 + M_PI, 1e-6);
  // G1 at both joins: the tangents from either side agree.
  for (const double *p : {(const double[3]){2, 0, 0}, (const double[3]){0, 2, 0}}) {
    double t, Tl[3], Tr[3];
    ASSERT_GE(ag_pt_crv_param(joined, p, 0, &t), 0);
    ASSERT_GE(ag_eval1_tan_left(t, joined, Tl), 0);
    ASSERT_GE(ag_eval1_tan(t, joined, Tr), 0);
    EXPECT_LT(Angle(Tl, Tr), 1e-8);
  }
}

TEST_F(FilletCommandTest, FilletALineToACircleKeepsTheCircle) {
  ObjectHeader *circle = Add(Circle(0, 0, 2));
  Add(Seg(-6, 3, 6, 3));
  g_FilletRadius = 1;
  // The picks select one of several possible fillets: the one outside the circle on the right,
  // centred at (sqrt 5, 2), about (2.236, 2).
  CommandRun run = Run({"Fillet", At(4, 3), At(2 * cos(0.6), 2 * sin(0.6))});
  ASSERT_EQ(run.created.size(), 3u) << run.Text();
  AG_OB *arc = nullptr, *line = nullptr, *copy = nullptr;
  for (size_t i = 0; i < 3; i++) {
    AG_OB *ob = run.Object(i);
    // The closed curve is the circle. Of the open ones the arc is about 2.30 long and the line,
    // kept from x = 2.236 to 6, about 3.76, so 3 separates them.
    if (AgCurveIsClosed(ob)) copy = ob;
    else if (CurveLength(ob) < 3) arc = ob;
    else line = ob;
  }
  ASSERT_TRUE(arc && line && copy);
  EXPECT_NEAR(CurveLength(copy), 4 * M_PI, 1e-6);
  ShapeInput s;
  double d[2];
  ASSERT_GE(ag_domain(arc, d), 0);
  ASSERT_TRUE(CurvatureAtParameter(arc, 0.5 * (d[0] + d[1]), &s));
  EXPECT_NEAR(s.a, 1, 1e-9);
  // r from the line, R + r from the circle's centre.
  EXPECT_NEAR(3 - s.frame.origin[1], 1, 1e-6);
  EXPECT_NEAR(hypot(s.frame.origin[0], s.frame.origin[1]), 3, 1e-6);
  ExpectTangentJoins(arc, line, copy);
  (void)circle;
}

// The curves of all cases are built with the table, but each pair enters the model only when its
// turn comes. A null message means the text is not checked, just the unchanged model.
TEST_F(FilletCommandTest, FilletFailuresLeaveTheModel) {
  struct Case {
    const char *name;
    AG_OB *a, *b;
    double radius;
    int join;
    const char *message;
  } cases[] = {
      {"not coplanar", Seg(0, 0, 6, 0), Seg(0, 0, 0, 6, 1), 1, 0, "Can't fillet: curves are not coplanar."},
      {"radius too large", Seg(0, 0, 2, 0), Seg(0, 0, 0, 2), 50, 0, nullptr},
      // A closed curve does not join: what was made goes again.
      {"join fails", Circle(0, 0, 2), Seg(-6, 3, 6, 3), 1, 1, nullptr},
  };
  for (const Case &c : cases) {
    Add(c.a);
    Add(c.b);
    // Holds the header pointers themselves, so the comparison afterwards also notices an object
    // replaced by an equal copy.
    const std::vector<ObjectHeader *> before = ModelHeaders();
    g_FilletRadius = c.radius;
    g_FilletJoin = c.join;
    // The join case is also the one with the circle, so its flag selects the pick points: the
    // circle at 0.6 radians and the line at (4, 3). The other cases click 1.5 along their lines.
    const double pa[2] = {c.join ? 2 * cos(0.6) : 1.5, c.join ? 2 * sin(0.6) : 0};
    const double pb[2] = {c.join ? 4.0 : 0.0, c.join ? 3.0 : 1.5};
    CommandRun run = Run({"Fillet", At(pa[0], pa[1]), At(pb[0], pb[1])});
    if (c.message) {
      EXPECT_TRUE(run.Printed(c.message)) << c.name << "\n" << run.Text();
    }
    EXPECT_TRUE(run.created.empty()) << c.name;
    EXPECT_TRUE(run.deleted.empty()) << c.name;
    EXPECT_EQ(ModelHeaders(), before) << c.name;
    Clear();
  }
}

// ---- Chamfer ----

TEST_F(FilletCommandTest, ChamferDistancesAreShownAndTyped) {
  // A number typed at the curve prompt becomes the first distance and is offered as the default
  // for the second, so "enter" gives 3,3.
  CommandRun run = Run({"Chamfer", "3", "enter", "key Escape"});
  EXPECT_TRUE(run.Printed("Choose First Curve (Distances=1,1): ")) << run.Text();
  EXPECT_TRUE(run.Printed("Second chamfer distance<3> ")) << run.Text();
  EXPECT_TRUE(run.Printed("Choose First Curve (Distances=3,3): ")) << run.Text();
  run = Run({"Chamfer", "Distances", "2", "0.5", "key Escape"});
  EXPECT_TRUE(run.Printed("First chamfer distance<3> ")) << run.Text();
  EXPECT_EQ(g_ChamferDistances[0], 2.0);
  EXPECT_EQ(g_ChamferDistances[1], 0.5);
}

// Distances are measured from the corner where the lines meet or would meet. With 2 and 0 the
// first line shrinks to 3, the second stays 5 and the chamfer runs 2 along the first line to the
// corner. In the "apart" case the lines already start 1 from the corner, so they keep their length
// of 4.
TEST_F(FilletCommandTest, ChamferCutsBackAndJoinsByALine) {
  struct Case {
    const char *name;
    double a[4], b[4];
    double d0, d1;
    double lengthA, lengthB, chamfer;
  } cases[] = {
      {"one and one", {0, 0, 5, 0}, {0, 0, 0, 5}, 1, 1, 4, 4, sqrt(2.0)},
      {"two and zero", {0, 0, 5, 0}, {0, 0, 0, 5}, 2, 0, 3, 5, 2},
      {"apart", {1, 0, 5, 0}, {0, 1, 0, 5}, 1, 1, 4, 4, sqrt(2.0)},
  };
  for (const Case &c : cases) {
    Add(Seg(c.a[0], c.a[1], c.a[2], c.a[3]));
    Add(Seg(c.b[0], c.b[1], c.b[2], c.b[3]));
    g_ChamferDistances[0] = c.d0;
    g_ChamferDistances[1] = c.d1;
    CommandRun run = Run({"Chamfer", At(4.5, 0), At(0, 4.5)});
    ASSERT_EQ(run.created.size(), 3u) << c.name << "\n" << run.Text();
    EXPECT_EQ(run.deleted.size(), 2u);
    // Created in order: the first result, the second, the chamfer line.
    EXPECT_NEAR(CurveLength(run.Object(0)), c.lengthA, 1e-6) << c.name;
    EXPECT_NEAR(CurveLength(run.Object(1)), c.lengthB, 1e-6) << c.name;
    EXPECT_NEAR(CurveLength(run.Object(2)), c.chamfer, 1e-6) << c.name;
    // The index serves twice: the chamfer line starts on an end of the first result and finishes
    // on an end of the second.
    for (int e = 0; e < 2; e++) EXPECT_GE(EndAt(run.Object(e), AtEnd(run.Object(2), e).P), 0) << c.name;
    Clear();
  }
}

TEST_F(FilletCommandTest, ChamferRefusalsAndAClosedCurve) {
  struct Case {
    const char *name;
    AG_OB *a, *b;
    double pa[2], pb[2];
    const char *message;
  } cases[] = {
      {"not coplanar", Seg(0, 0, 5, 0), Seg(0, 0, 0, 5, 1), {4, 0}, {0, 4},
       "Can't chamfer: curves are not coplanar."},
      {"two closed", Circle(-4, 0, 2), Circle(4, 0, 2), {-4, 2}, {4, 2},
       "Can't do any chamfering between 2 closed curves."},
  };
  for (const Case &c : cases) {
    Add(c.a);
    Add(c.b);
    // Both distances are still 1 from SetUp, so the refusals do not depend on them.
    CommandRun run = Run({"Chamfer", At(c.pa[0], c.pa[1]), At(c.pb[0], c.pb[1])});
    EXPECT_TRUE(run.Printed(c.message)) << c.name << "\n" << run.Text();
    EXPECT_TRUE(run.created.empty());
    EXPECT_TRUE(run.deleted.empty());
    Clear();
  }
  // A circle and a line running out of it: only the line is cut back (from
  // the crossing at (2, 0) by 1), and no chamfer line is added.
  Add(Circle(0, 0, 2));
  Add(Seg(3, 0, 6, 0));
  // The line is first in the pick order and the circle second. The line starts 1 beyond the
  // crossing, so cutting back by 1 leaves it from 3 to 6.
  CommandRun run = Run({"Chamfer", At(5, 0), At(0, 2)});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  // One deletion means the line was replaced and the circle stayed.
  ASSERT_EQ(run.deleted.size(), 1u);
  EXPECT_NEAR(CurveLength(run.Object(0)), 3, 1e-6);
  const double p[3] = {3, 0, 0};
  EXPECT_GE(EndAt(run.Object(0), p), 0);
}
