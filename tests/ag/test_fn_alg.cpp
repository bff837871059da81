// Spline-function algebra: the continuity test at knots (codes, resuming
// from the cursor after each jump, parametric against tangent continuity,
// homogeneous coordinates) and the control-point combination.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "ag_test_util.h"
#include "spline_fixtures.h"

namespace {

/* A polyline with corners at 1 and 2 and a straight joint at 3. */
SplinePtr Polyline() {
  return SplinePtr(MakeSpline(2, 1, {0, 1, 2, 3, 4}, {0, 0, 1, 0, 1, 1, 2, 1, 3, 1}));
}

/* Two quadratic Bezier pieces joined at 1 (double knot); P2 lies on the
 * segment P1 P3 at the fraction f: C1 for f = 1/2, G1 otherwise. */
SplinePtr Joined(double f, int rat = 0) {
  const double P1[2] = {1, 1}, P3[2] = {3, 2};
  const double P2[2] = {P1[0] + f * (P3[0] - P1[0]), P1[1] + f * (P3[1] - P1[1])};
  std::vector<double> pts = {0, 0, P1[0], P1[1], P2[0], P2[1], P3[0], P3[1], 4, 0};
  if (rat) {
    std::vector<double> w;
    for (size_t k = 0; k < pts.size(); k += 2) w.insert(w.end(), {pts[k], pts[k + 1], 1.0});
    pts = w;
  }
  return SplinePtr(MakeSpline(2, 2, {0, 0, 1, 1, 2, 2}, pts, rat));
}

TEST(BsContAtKnots, Codes) {
  SplinePtr p = Polyline();
  EXPECT_EQ(ag_bs_cont_at_knots(p.get(), -1e-9, 0), -2);
  EXPECT_EQ(ag_bs_cont_at_knots(p.get(), 0.5 * AG_PI, 1), -2);
  EXPECT_EQ(ag_bs_cont_at_knots(p.get(), 2.0, 1), -2);
  EXPECT_EQ(ag_bs_cont_at_knots(p.get(), 0, 2), -3);
  EXPECT_EQ(ag_bs_cont_at_knots(p.get(), 0, -2), -3);
  p->node = p->noden;
  EXPECT_EQ(ag_bs_cont_at_knots(p.get(), 0, 0), -1) << "cursor at the end";
  // Unclamped cubic: the node before node0 lies before the domain.
  SplinePtr u(MakeSpline(1, 3, {0, 1, 2, 3, 4, 5, 6}, {0, 1, 0, 1, 0}));
  ASSERT_NE(u, nullptr);
  u->node = u->node0->prev;
  EXPECT_EQ(ag_bs_cont_at_knots(u.get(), 0, 0), -1);
  u->node = nullptr;
  EXPECT_EQ(ag_bs_cont_at_knots(u.get(), 0, 0), 1) << "simple knots of a cubic";
  SplinePtr one(MakeClamped(2, 2, {0, 0, 1, 1, 2, 0}));
  EXPECT_EQ(ag_bs_cont_at_knots(one.get(), 0, 0), 1) << "one span";
}

TEST(BsContAtKnots, ResumesFromTheCursorAtEachJump) {
  SplinePtr p = Polyline();
  p->node = nullptr;
  EXPECT_EQ(ag_bs_cont_at_knots(p.get(), 0, 0), 0);
  EXPECT_EQ(*p->node->t, 1.0);
  EXPECT_EQ(ag_bs_cont_at_knots(p.get(), 0, 0), 0);
  EXPECT_EQ(*p->node->t, 2.0);
  AG_CNODE *at = p->node;
  EXPECT_EQ(ag_bs_cont_at_knots(p.get(), 0, 0), 1) << "straight at 3";
  EXPECT_EQ(p->node, at) << "the cursor is restored";
  // A tolerance that covers the corners' jumps (|(1,0) - (0,1)|^2 = 2).
  p->node = p->node0;
  EXPECT_EQ(ag_bs_cont_at_knots(p.get(), 1.5, 0), 1);
}

TEST(BsContAtKnots, ParametricAgainstTangent) {
  struct Case {
    double f;
    int rat;
    int mode;
    double tol;
    int result;
  };
  const Case cases[] = {
      {0.5, 0, 0, 0, 1},   {0.3, 0, 0, 0, 0},     {0.3, 0, 1, 1e-3, 1},
      {0.5, 1, 0, 0, 1},   {0.5, -1, -1, 0, 1},   {0.3, -1, -1, 0, 0},
      {0.3, 1, 1, 1e-3, 1}, {0.5, 0, -1, 0, 1},
  };
  for (const Case &c : cases) {
    SplinePtr s = Joined(c.f, c.rat);
    s->node = s->node0;
    EXPECT_EQ(ag_bs_cont_at_knots(s.get(), c.tol, c.mode), c.result)
        << "f " << c.f << " rat " << c.rat << " mode " << c.mode;
    EXPECT_EQ(s->dim, 2);
    EXPECT_EQ(s->rat, c.rat);
  }
  // A corner of 0.1 radians passes an angle tolerance of 0.2, not of 0.05.
  const double a = 0.1;
  SplinePtr k(MakeSpline(2, 1, {0, 1, 2}, {0, 0, 1, 0, 1 + cos(a), sin(a)}));
  EXPECT_EQ(ag_bs_cont_at_knots(k.get(), 0.2, 1), 1);
  k->node = k->node0;
  EXPECT_EQ(ag_bs_cont_at_knots(k.get(), 0.05, 1), 0);
}

void Halve(const double *a, const double *b, void *data, double *out) {
  const double s = *(const double *)data;
  out[0] = s * (a[0] + b[0]);
  out[1] = s * (a[1] - b[1]);
}

TEST(BsFnCombCps, ModesOverTheControlPoints) {
  SplinePtr a(MakeClamped(2, 1, {1, 2, 3, 4})), b(MakeClamped(2, 1, {10, 20, 30, 40}));
  ASSERT_EQ(ag_bs_fn_comb_cps(a.get(), b.get(), AG_FN_COMB_SUM, nullptr, nullptr), 0);
  EXPECT_EQ(ControlPoint(a.get(), 1)[1], 44);
  ag_bs_fn_comb_cps(a.get(), b.get(), AG_FN_COMB_DIFF, nullptr, nullptr);
  EXPECT_EQ(ControlPoint(a.get(), 1)[0], 3);
  double half = 0.5;
  ag_bs_fn_comb_cps(a.get(), b.get(), AG_FN_COMB_CALLBACK, Halve, &half);
  EXPECT_EQ(ControlPoint(a.get(), 0)[0], 5.5);
  EXPECT_EQ(ControlPoint(a.get(), 1)[1], -18);
}

}  // namespace
