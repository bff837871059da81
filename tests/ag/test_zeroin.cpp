// Brent's method, its end-tested and bracketing entries, and the Newton
// searches for spline/plane crossings.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "ag_test_util.h"
#include "spline_fixtures.h"

namespace {

// Tests for scalar root finding and for Newton searches that cut a spline with a plane. The scalar
// tests pass a Counted as the solver's opaque data pointer, and CountedFn logs the argument before
// evaluating, so results can be checked along with which points were tried and how many. That log
// grows until cleared, so reusing one Counted for a new count needs a clear first. The plane tests
// build small splines and also check the return value, the output point and whether the spline's
// node cursor stays put.
struct Counted {
  double (*f)(double);
  std::vector<double> at;
};

double CountedFn(double x, void *data) {
  Counted *c = static_cast<Counted *>(data);
  c->at.push_back(x);
  return c->f(x);
}

TEST(Zeroin, WrapAnswersAZeroEndWithoutTheOther) {
  Counted c = {[](double x) { return x * x - 4.0; }, {}};
  EXPECT_EQ(ag_zeroin_wrap(2.0, 5.0, 1e-12, CountedFn, &c), 2.0);
  EXPECT_EQ(c.at, (std::vector<double>{2.0}));
  c.at.clear();
  EXPECT_EQ(ag_zeroin_wrap(0.0, -2.0, 1e-12, CountedFn, &c), -2.0);
  EXPECT_EQ(c.at.size(), 2u);
  c.at.clear();
  EXPECT_NEAR(ag_zeroin_wrap(0.0, 5.0, 1e-14, CountedFn, &c), 2.0, 1e-13);
  c.at.clear();
  // The end values are passed in and taken as given: fb = 0 returns b = 3 without a call, though
  // f(3) is really 5.
  EXPECT_EQ(ag_zeroin_brent(0.0, 3.0, -4.0, 0.0, 1e-12, CountedFn, &c), 3.0) << "fb = 0";
  EXPECT_TRUE(c.at.empty());
}

TEST(Zeroin, BrentOnHardFunctions) {
  const struct {
    double (*f)(double);
    double a, b, root;
  } rows[] = {
      {[](double x) { return cos(x) - x; }, 0, 1, 0.7390851332151607},
      {[](double x) { return x * x * x - 2 * x - 5; }, 2, 3, 2.0945514815423265},
      {[](double x) { return exp(x) - 1e4; }, 0, 20, log(1e4)},
      {[](double x) { return pow(x - 1, 3); }, -3, 4, 1},
  };
  for (const auto &r : rows) {
    Counted c = {r.f, {}};
    // The bound is far looser than the solver's 1e-13 because (x - 1)^3 is flat at its triple
    // root: 1e-6 away it is only 1e-18.
    EXPECT_NEAR(ag_zeroin_wrap(r.a, r.b, 1e-13, CountedFn, &c), r.root, 1e-6) << r.root;
    EXPECT_LT(c.at.size(), 260u);
  }
}

TEST(Zeroin, BracketStartsAtItsStart) {
  Counted c = {[](double x) { return x - 0.3; }, {}};
  double x = 0.3 + 1e-13;
  // The residual at the start is about 1e-13, already under the 1e-9 tolerance.
  EXPECT_EQ(ag_zeroin_bracket(0.0, 1.0, &x, CountedFn, 1e-9, &c), 1);
  EXPECT_EQ(c.at, (std::vector<double>{0.3 + 1e-13})) << "only the start evaluated";
  c.at.clear();
  x = 0.9;
  EXPECT_EQ(ag_zeroin_bracket(0.0, 1.0, &x, CountedFn, 1e-12, &c), 1);
  EXPECT_NEAR(x, 0.3, 1e-11);
  x = 5.0;  // outside: the secant point of the ends
  EXPECT_EQ(ag_zeroin_bracket(0.0, 1.0, &x, CountedFn, 1e-12, &c), 1);
  EXPECT_NEAR(x, 0.3, 1e-11);
  // x * x + 1 has no sign change over [0, 1], so the result is 0 and x keeps its start value.
  Counted none = {[](double x) { return x * x + 1; }, {}};
  x = 0.5;
  EXPECT_EQ(ag_zeroin_bracket(0.0, 1.0, &x, CountedFn, 1e-12, &none), 0);
  EXPECT_EQ(x, 0.5);
}

TEST(PlaneCrossing, ATouchAtTheSpansUpperEndIsFoundAtPass15) {
  // (t, (1 - t)^2) on [0, 1] against the plane y = 0: Newton halves the
  // distance to the double root at 1 and never gets within 1e-12, until
  // pass 15 tries the upper end.
  SplinePtr bs(MakeSpline(2, 2, {0, 0, 1, 1}, {0, 1, 0.5, 0, 1, 0}));
  const double P[2] = {0, 0}, N[2] = {0, 1};
  double t = 0.0, Q[2], D[2];
  // q links to d1, so the search fills Q with the point and D with the first derivative.
  AG_CPOINT d1 = {nullptr, nullptr, D}, q = {&d1, nullptr, Q};
  bs->node = bs->node0;
  EXPECT_EQ(ag_bs_x_pln_span(bs.get(), &t, 1e-12, P, N, &q), 15);
  EXPECT_EQ(t, 1.0);
  EXPECT_NEAR(Q[0], 1.0, 1e-15);
  EXPECT_NEAR(D[1], 0.0, 1e-15);
  EXPECT_EQ(bs->node, bs->node0);
}

TEST(PlaneCrossing, TheThreeSearchesOnACubic) {
  SplinePtr bs(MakeSpline(2, 3, {0, 0, 0, 1, 2, 2, 2}, {0, 0, 1, 2, 2, -1, 3, 1, 4, 3}));
  // By symmetry x(1) = 2, so x = 2.5 lies in the second span while the start 0.5 lies in the
  // first.
  const double P[2] = {2.5, 0}, N[2] = {1, 0};
  double t = 0.5, X[2];
  const int passes = ag_bs_x_pln_t(bs.get(), &t, P, N, X, 1e-12);
  EXPECT_GT(passes, 0);
  EXPECT_NEAR(X[0], 2.5, 1e-9);
  double Y[2];
  ag_eval1_0(t, bs.get(), Y);
  EXPECT_NEAR(Y[0], 2.5, 1e-9);
  // In the span [1, 2], evaluated span-locally.
  ag_bs_find_node(1.5, bs.get());
  AG_CNODE *cursor = bs->node;
  double u = 1.2;
  EXPECT_GT(ag_bs_x_pln_side(bs.get(), &u, P, N, X, 1e-12), 0);
  EXPECT_NEAR(u, t, 1e-9);
  EXPECT_EQ(bs->node, cursor);
}

TEST(PlaneCrossing, APlaneAlongTheTangentFailsAtOnce) {
  SplinePtr bs(MakeSpline(2, 1, {0, 1}, {0, 0, 1, 0}));
  // On the line y = 0 the offset from y = 1 is constant and the tangent (1, 0) has no component
  // along N, leaving Newton no slope to divide by.
  const double P[2] = {0, 1}, N[2] = {0, 1};
  double t = 0.5, X[2] = {9, 9};
  bs->node = bs->node0;
  EXPECT_EQ(ag_bs_x_pln_span(bs.get(), &t, 1e-12, P, N, nullptr), 0);
  EXPECT_EQ(ag_bs_x_pln_t(bs.get(), &t, P, N, X, 1e-12), 0);
  EXPECT_EQ(t, 0.5);
  EXPECT_EQ(X[0], 0.5) << "the point at the start value";
  EXPECT_EQ(ag_bs_x_pln_side(bs.get(), &t, P, N, X, 1e-12), 0);
}

}  // namespace
