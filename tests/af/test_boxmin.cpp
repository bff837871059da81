// Tests of box-constrained minimisation: minima inside the box, on a face
// and in a corner (the outward coordinates held at their bounds), a curved
// valley, the start point moved onto the box, a zero gradient at the
// start, the stop value, iteration limits, callback failures and the
// argument checks.
#include <math.h>

#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "af_test_util.h"

namespace {

// A function with its gradient, a log of the points where the value was
// asked for, and optional failures from the nth call on (1-based).
struct Problem {
  Problem(std::function<double(const double *)> f_,
          std::function<void(const double *, double *)> grad_, int dim_)
      : f(std::move(f_)), grad(std::move(grad_)), dim(dim_) {}
  std::function<double(const double *)> f;
  std::function<void(const double *, double *)> grad;
  int dim;
  std::vector<std::vector<double>> asked;
  int fail_value_at = 0, fail_grad_at = 0, fail_code = -7;
  int value_calls = 0, grad_calls = 0;
};

int Value(void *ctx, const double *x, double *f) {
  Problem *p = static_cast<Problem *>(ctx);
  p->asked.emplace_back(x, x + p->dim);
  if (++p->value_calls >= p->fail_value_at && p->fail_value_at) return p->fail_code;
  *f = p->f(x);
  return 0;
}

int Gradient(void *ctx, const double *x, double *g) {
  Problem *p = static_cast<Problem *>(ctx);
  if (++p->grad_calls >= p->fail_grad_at && p->fail_grad_at) return p->fail_code;
  p->grad(x, g);
  return 0;
}

int Minimize(Problem &p, const double *start, const double *lo, const double *hi, double *x,
             int max_it = 200, int use_stop = 0, double stop = 0) {
  return AF_MinimizeInBox(p.dim, start, lo, hi, Value, &p, Gradient, &p, 1e-12, 1e-14, max_it,
                          use_stop, stop, x);
}

// f = sum w_i (x_i - c_i)^2: its box minimum is c clamped into the box.
Problem Bowl(std::vector<double> c, std::vector<double> w) {
  const int dim = (int)c.size();
  return Problem{[=](const double *x) {
                   double s = 0;
                   for (int i = 0; i < dim; i++) s += w[i] * (x[i] - c[i]) * (x[i] - c[i]);
                   return s;
                 },
                 [=](const double *x, double *g) {
                   for (int i = 0; i < dim; i++) g[i] = 2 * w[i] * (x[i] - c[i]);
                 },
                 dim};
}

TEST(MinimizeInBox, BowlMinimaInsideOnAFaceAndInACorner) {
  const double lo[] = {-1, -1, -1}, hi[] = {1, 1, 1};
  struct Case {
    const char *name;
    std::vector<double> centre, weight, expect;
  } cases[] = {
      {"inside", {0.3, -0.2}, {1, 2}, {0.3, -0.2}},
      {"on a face", {2, 0.5}, {1, 1}, {1, 0.5}},
      {"in a corner", {2, -3}, {3, 1}, {1, -1}},
      {"inside, 3D, uneven", {0.1, 0.6, -0.9}, {1, 10, 0.2}, {0.1, 0.6, -0.9}},
      {"two faces of three", {-4, 0.25, 7}, {1, 1, 1}, {-1, 0.25, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Problem p = Bowl(c.centre, c.weight);
    std::vector<double> x(p.dim);
    EXPECT_EQ(0, Minimize(p, nullptr, lo, hi, x.data()));
    for (int i = 0; i < p.dim; i++) EXPECT_NEAR(c.expect[i], x[i], 1e-7) << i;
    // The first value is asked at the box centre.
    for (int i = 0; i < p.dim; i++) EXPECT_EQ(0.0, p.asked[0][i]);
  }
}

TEST(MinimizeInBox, CurvedValley) {
  // Rosenbrock's valley: minimum 0 at (1, 1) inside [-2, 2] x [-1, 3].
  Problem p{[](const double *x) {
              return 100 * pow(x[1] - x[0] * x[0], 2) + pow(1 - x[0], 2);
            },
            [](const double *x, double *g) {
              g[0] = -400 * x[0] * (x[1] - x[0] * x[0]) - 2 * (1 - x[0]);
              g[1] = 200 * (x[1] - x[0] * x[0]);
            },
            2};
  const double lo[] = {-2, -1}, hi[] = {2, 3}, start[] = {-1.2, 1};
  double x[2];
  const int rc = Minimize(p, start, lo, hi, x, 2000);
  EXPECT_GE(rc, 0);
  EXPECT_NEAR(1.0, x[0], 1e-4);
  EXPECT_NEAR(1.0, x[1], 2e-4);
  // With two iterations it stops early, inside the box.
  Problem q = p;
  const int rc2 = Minimize(q, start, lo, hi, x, 2);
  EXPECT_EQ(1, rc2);
  for (int i = 0; i < 2; i++) {
    EXPECT_GE(x[i], lo[i]);
    EXPECT_LE(x[i], hi[i]);
  }
}

TEST(MinimizeInBox, StartOutsideTheBoxIsMovedOntoItFirst) {
  Problem p = Bowl({0.5, 0.5}, {1, 1});
  const double lo[] = {0, 0}, hi[] = {1, 1}, start[] = {3, -2};
  double x[2];
  EXPECT_EQ(0, Minimize(p, start, lo, hi, x));
  EXPECT_EQ(1.0, p.asked[0][0]);
  EXPECT_EQ(0.0, p.asked[0][1]);
  EXPECT_NEAR(0.5, x[0], 1e-7);
}

TEST(MinimizeInBox, ZeroGradientAtTheStartEndsAtOnce) {
  Problem p = Bowl({0.25, 0.75}, {1, 1});
  const double lo[] = {0, 0}, hi[] = {1, 1}, start[] = {0.25, 0.75};
  double x[2];
  EXPECT_EQ(0, Minimize(p, start, lo, hi, x));
  EXPECT_EQ(1, p.value_calls);
  EXPECT_EQ(1, p.grad_calls);
  EXPECT_EQ(0.25, x[0]);
  EXPECT_EQ(0.75, x[1]);
}

TEST(MinimizeInBox, StopValueEndsAfterTheFirstIteration) {
  const double lo[] = {0, 0}, hi[] = {1, 1}, start[] = {0.9, 0.1};
  Problem stopped = Bowl({0.5, 0.3}, {1, 4}), one = stopped;
  double x[2], y[2];
  EXPECT_EQ(0, Minimize(stopped, start, lo, hi, x, 200, 1, 10.0));
  // The same as a run limited to one iteration.
  EXPECT_EQ(1, Minimize(one, start, lo, hi, y, 1));
  EXPECT_EQ(one.value_calls, stopped.value_calls);
  EXPECT_EQ(y[0], x[0]);
  EXPECT_EQ(y[1], x[1]);
  EXPECT_LT(stopped.f(x), stopped.f(start));
}

TEST(MinimizeInBox, CallbackFailures) {
  const double lo[] = {0, 0}, hi[] = {1, 1};
  struct Case {
    const char *name;
    int value_at, grad_at, code, expect;
  } cases[] = {
      {"value cancels", 1, 0, AF_CANCEL, AF_CANCEL},
      {"value fails", 1, 0, 5, -1},
      {"gradient cancels", 0, 1, AF_CANCEL, AF_CANCEL},
      {"gradient fails", 0, 1, -3, -1},
      {"value fails in a line search", 2, 0, -9, -9},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Problem p = Bowl({0.2, 0.9}, {1, 1});
    p.fail_value_at = c.value_at;
    p.fail_grad_at = c.grad_at;
    p.fail_code = c.code;
    double x[2];
    MessageCapture messages;
    EXPECT_EQ(c.expect, Minimize(p, nullptr, lo, hi, x));
    for (int i = 0; i < 2; i++) {
      EXPECT_GE(x[i], lo[i]);
      EXPECT_LE(x[i], hi[i]);
    }
  }
}

TEST(MinimizeInBox, RefusesOneDimensionAndEmptyBoxes) {
  Problem p = Bowl({0, 0}, {1, 1});
  const double lo[] = {0, 0}, hi[] = {1, 0};
  double x[2];
  MessageCapture messages;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_MinimizeInBox(1, nullptr, lo, hi, Value, &p, Gradient, &p, 1e-9,
                                               1e-12, 10, 0, 0, x));
  EXPECT_EQ("ILLEGAL INPUT: (!(dim < 2)) failed", messages.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_MinimizeInBox(2, nullptr, lo, hi, Value, &p, Gradient, &p, 1e-9,
                                               1e-12, 10, 0, 0, x));
  EXPECT_EQ("ILLEGAL INPUT: (!bad_box) failed", messages.Last());
  EXPECT_EQ(0, p.value_calls);
}

}  // namespace
