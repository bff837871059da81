// Tests of Brent's minimisation with derivatives: known minima, bracket
// order, minima at a bracket end, the iteration limit, callback stops and
// failures, and the argument checks.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "af_test_util.h"

namespace {

// A callback context: f and f' as closures, a call log, and an optional
// scripted result for the nth call (1-based).
struct Fn {
  Fn(std::function<double(double)> f_, std::function<double(double)> df_)
      : f(std::move(f_)), df(std::move(df_)) {}
  std::function<double(double)> f, df;
  int fail_at_call = 0;
  int fail_result = 0;
  double stop_below = -HUGE_VAL;  // return 1 once f drops below this
  std::vector<double> ts;
};

int Eval(void *ctx, double t, double *f, double *df) {
  Fn *fn = static_cast<Fn *>(ctx);
  fn->ts.push_back(t);
  if (fn->fail_at_call && (int)fn->ts.size() == fn->fail_at_call)
    return fn->fail_result;
  *f = fn->f(t);
  *df = fn->df(t);
  return *f < fn->stop_below ? 1 : 0;
}

}  // namespace

TEST(Brent, FindsKnownMinima) {
  struct Case {
    const char *name;
    std::function<double(double)> f, df;
    double ax, bx, cx, tmin;
  };
  const Case cases[] = {
      {"parabola", [](double t) { return (t - 2) * (t - 2); },
       [](double t) { return 2 * (t - 2); }, 0, 1, 5, 2.0},
      {"cosine", [](double t) { return cos(t); },
       [](double t) { return -sin(t); }, 2, 3, 4, M_PI},
      {"quartic", [](double t) { return t * t * t * t - 3 * t; },
       [](double t) { return 4 * t * t * t - 3; }, 0, 0.5, 2,
       cbrt(0.75)},
      {"exponential", [](double t) { return exp(t) - 2 * t; },
       [](double t) { return exp(t) - 2; }, -1, 0, 3, log(2.0)},
      {"minimum at zero", [](double t) { return t * t; },
       [](double t) { return 2 * t; }, -1, 0.3, 2, 0.0},
      {"flat quartic", [](double t) { return pow(t - 1, 4); },
       [](double t) { return 4 * pow(t - 1, 3); }, -2, 0, 3, 1.0},
  };
  const double tol = 1e-10, zeps = 1e-12;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Fn fn{c.f, c.df};
    double t = NAN;
    EXPECT_EQ(0, AF_NRdbrent(Eval, &fn, c.ax, c.bx, c.cx, tol, zeps, 100, &t));
    // Converged means within about tol2 of the minimum; a flat minimum
    // (f'' = 0) is only found as closely as its tiny slopes allow.
    const double tol2 = 2 * (tol * fabs(c.tmin) + zeps);
    const bool flat = strcmp(c.name, "flat quartic") == 0;
    EXPECT_NEAR(c.tmin, t, flat ? 1e-4 : 2 * tol2);
    for (double s : fn.ts) {
      EXPECT_GE(s, std::min(c.ax, c.cx) - 1e-9);
      EXPECT_LE(s, std::max(c.ax, c.cx) + 1e-9);
    }
  }
}

TEST(Brent, BracketOrderDoesNotMatter) {
  Fn up{[](double t) { return cos(t); }, [](double t) { return -sin(t); }};
  Fn down = up;
  double t_up = 0, t_down = 1;
  EXPECT_EQ(0, AF_NRdbrent(Eval, &up, 2, 3.5, 4, 1e-9, 1e-12, 50, &t_up));
  EXPECT_EQ(0, AF_NRdbrent(Eval, &down, 4, 3.5, 2, 1e-9, 1e-12, 50, &t_down));
  EXPECT_EQ(t_up, t_down);
  EXPECT_EQ(up.ts, down.ts);
}

TEST(Brent, MinimumAtABracketEndConvergesThere) {
  // f(t) = t on [0, 1]: the slope always points to the end 0.
  const double tol = 1e-6, zeps = 1e-10;
  Fn fn{[](double t) { return t; }, [](double) { return 1.0; }};
  double t = NAN;
  EXPECT_EQ(0, AF_NRdbrent(Eval, &fn, 0, 0.5, 1, tol, zeps, 200, &t));
  EXPECT_LE(fabs(t), 2 * (tol * fabs(t) + zeps));
}

TEST(Brent, IterationLimitKeepsTheBestAbscissa) {
  Fn fn{[](double t) { return pow(t - 1, 4); },
        [](double t) { return 4 * pow(t - 1, 3); }};
  double t = NAN;
  EXPECT_EQ(2, AF_NRdbrent(Eval, &fn, -2, 0, 3, 1e-12, 1e-14, 2, &t));
  // The best point so far is one of those evaluated, and no worse than bx.
  double best = fn.ts[0];
  for (double s : fn.ts)
    if (fn.f(s) < fn.f(best)) best = s;
  EXPECT_EQ(best, t);
  EXPECT_LT(fn.f(t), fn.f(0.0));
}

TEST(Brent, CallbackStopsAndFailures) {
  auto f = [](double t) { return (t - 2) * (t - 2); };
  auto df = [](double t) { return 2 * (t - 2); };
  {
    SCOPED_TRACE("stop at bx");
    Fn fn{f, df};
    fn.stop_below = 10;  // f(bx) = 1 already meets the target
    double t = NAN;
    EXPECT_EQ(1, AF_NRdbrent(Eval, &fn, 0, 1, 5, 1e-10, 1e-12, 50, &t));
    EXPECT_EQ(1.0, t);
    EXPECT_EQ(1u, fn.ts.size());
  }
  {
    SCOPED_TRACE("stop later at a lower value");
    Fn fn{f, df};
    fn.stop_below = 0.5;
    double t = NAN;
    EXPECT_EQ(1, AF_NRdbrent(Eval, &fn, 0, 1, 5, 1e-10, 1e-12, 50, &t));
    EXPECT_LT(f(t), 0.5);
    EXPECT_EQ(fn.ts.back(), t);
  }
  {
    SCOPED_TRACE("failure at bx");
    Fn fn{f, df};
    fn.fail_at_call = 1;
    fn.fail_result = -4;
    double t = NAN;
    EXPECT_EQ(-4, AF_NRdbrent(Eval, &fn, 0, 1, 5, 1e-10, 1e-12, 50, &t));
    EXPECT_EQ(1.0, t);
  }
  {
    SCOPED_TRACE("failure later keeps the last good point");
    Fn fn{f, df};
    fn.fail_at_call = 3;
    fn.fail_result = -1;
    double t = NAN;
    EXPECT_EQ(-1, AF_NRdbrent(Eval, &fn, 0, 1, 5, 1e-10, 1e-12, 50, &t));
    ASSERT_EQ(3u, fn.ts.size());
    EXPECT_NE(fn.ts[2], t);
    EXPECT_TRUE(t == fn.ts[0] || t == fn.ts[1]);
    EXPECT_LE(f(t), f(fn.ts[0]));
  }
  {
    SCOPED_TRACE("positive result without a lower value keeps x");
    Fn fn{f, df};
    fn.fail_at_call = 2;
    fn.fail_result = 3;  // f not written at the stopping call
    double t = NAN;
    EXPECT_EQ(3, AF_NRdbrent(Eval, &fn, 0, 1, 5, 1e-10, 1e-12, 50, &t));
    EXPECT_EQ(1.0, t);
  }
}

TEST(Brent, ArgumentChecks) {
  Fn fn{[](double t) { return t * t; }, [](double t) { return 2 * t; }};
  struct Case {
    double tol, zeps;
    int max_it;
    const char *text;
  };
  const char *range = "ILLEGAL INPUT: (tol > 0.0 && tol < 1.0 && zeps > 0.0) failed";
  const Case cases[] = {
      {0.5, 1e-10, 1, "ILLEGAL INPUT: (max_it >= 2) failed"},
      {1.0, 1e-10, 10, range},
      {0.0, 1e-10, 10, range},
      {-1e-3, 1e-10, 10, range},
      {NAN, 1e-10, 10, range},
      {1e-6, 0.0, 10, range},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    MessageCapture cap;
    double t = NAN;
    EXPECT_EQ(AF_ILLEGAL_INPUT,
              AF_NRdbrent(Eval, &fn, -1, 0.25, 1, c.tol, c.zeps, c.max_it, &t));
    EXPECT_EQ(0.25, t);  // set before the later checks
    EXPECT_EQ(1u, cap.errors());
    EXPECT_EQ(c.text, cap.Last());
  }
  MessageCapture cap;
  EXPECT_EQ(AF_ILLEGAL_INPUT,
            AF_NRdbrent(Eval, &fn, -1, 0.25, 1, 1e-6, 1e-10, 10, nullptr));
  EXPECT_EQ("ILLEGAL INPUT: (t_addr) failed", cap.Last());
  EXPECT_TRUE(fn.ts.empty());
}
