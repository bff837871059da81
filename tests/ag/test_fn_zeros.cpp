// Zeros of spline functions: the record chain, the module work arrays
// across kernel restarts, the run counters, and the roots of Bernstein
// polynomials built from known roots (simple, multiple, at the ends, of
// high degree), with the degree reductions and the quadratic closed form.
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <random>
#include <vector>

#include "af_malloc_fail.h"
#include "ag/ag.h"
#include "ag_test_util.h"

namespace {

TEST(FnZeroRecords, ChainBuildAndFree) {
  AG_FN_ZERO *chain = ag_fn_zero_rec_new(nullptr);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->next, nullptr);
  EXPECT_EQ(chain->prev, nullptr);
  EXPECT_EQ(chain->isolated, 0);
  AG_FN_ZERO *second = ag_fn_zero_rec_new(chain);
  AG_FN_ZERO *third = ag_fn_zero_rec_new(chain);  // appended after the last
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(chain->next, second);
  EXPECT_EQ(second->next, third);
  EXPECT_EQ(third->prev, second);
  {
    MallocFailure fail(1);
    EXPECT_EQ(ag_fn_zero_rec_new(third), nullptr);
  }
  EXPECT_EQ(third->next, nullptr);
  // Freed from the middle: the records before it go too.
  AG_FN_ZERO *handle = second;
  EXPECT_EQ(ag_free_dlist(&handle), 0);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(ag_free_dlist(&handle), 1);
  EXPECT_EQ(ag_free_dlist(nullptr), 1);
}

TEST(FnZeroWork, GrowsAndReregistersAfterRestart) {
  ASSERT_EQ(ag_bs_fn_zeros_work(3), 0);
  EXPECT_GE(ag_bs_fn_zeros_capacity(), AG_FN_ZEROS_MIN_DEGREE);
  ASSERT_EQ(ag_bs_fn_zeros_work(25), 0);
  EXPECT_EQ(ag_bs_fn_zeros_capacity(), 25);
  double *coefs = ag_bs_fn_zeros_coefs(), *roots = ag_bs_fn_zeros_roots();
  EXPECT_EQ(coefs, ag_bs_fn_zeros_values() + 26);
  EXPECT_EQ(roots, coefs + 26);
  ASSERT_EQ(ag_bs_fn_zeros_work(12), 0);
  EXPECT_EQ(ag_bs_fn_zeros_coefs(), coefs) << "no regrowth below the capacity";
  // The clean-up list releases the arrays; after a restart they grow and
  // register again, and the next clean-up releases them once more.
  ag_exit();
  EXPECT_EQ(ag_bs_fn_zeros_capacity(), 0);
  EXPECT_EQ(ag_bs_fn_zeros_values(), nullptr);
  ag_init();
  ASSERT_EQ(ag_bs_fn_zeros_work(4), 0);
  EXPECT_EQ(ag_bs_fn_zeros_capacity(), AG_FN_ZEROS_MIN_DEGREE);
  ag_exit();
  EXPECT_EQ(ag_bs_fn_zeros_capacity(), 0);
  ag_init();
  {
    MallocFailure fail(2);  // the registration passes, the block fails
    EXPECT_EQ(ag_bs_fn_zeros_work(4), -1);
  }
  EXPECT_EQ(ag_bs_fn_zeros_values(), nullptr);
  EXPECT_EQ(ag_bs_fn_zeros_work(4), 0);
}

TEST(FnSignCount, RunsOfSmallAndSignedValues) {
  struct Step {
    double v;
    int small, nonneg, nonpos;
  };
  const Step steps[] = {
      {0.5, 0, 1, 0},  {1e-9, 1, 2, 0}, {0.0, 2, 3, 1},
      {-2, 0, 0, 2},   {-1e-9, 1, 0, 3}, {3, 0, 1, 0},
  };
  int small = 0, nonneg = 0, nonpos = 0;
  for (const Step &s : steps) {
    EXPECT_EQ(ag_fn_sign_count(s.v, 1e-6, &small, &nonneg, &nonpos), 0);
    EXPECT_EQ(small, s.small) << s.v;
    EXPECT_EQ(nonneg, s.nonneg) << s.v;
    EXPECT_EQ(nonpos, s.nonpos) << s.v;
  }
}

/* Bernstein coefficients of the polynomial with the given roots times
 * scale (power basis product, then b_i = sum_k C(i,k)/C(n,k) c_k). */
std::vector<double> FromRoots(const std::vector<double> &roots, double scale = 1.0) {
  std::vector<double> c = {scale};
  for (double r : roots) {
    std::vector<double> next(c.size() + 1, 0.0);
    for (size_t k = 0; k < c.size(); k++) {
      next[k + 1] += c[k];
      next[k] -= r * c[k];
    }
    c = next;
  }
  const int n = (int)c.size() - 1;
  std::vector<double> b(n + 1, 0.0);
  for (int i = 0; i <= n; i++)
    for (int k = 0; k <= i; k++) b[i] += ag_binom(i, k) / ag_binom(n, k) * c[k];
  return b;
}

std::vector<double> Solve(std::vector<double> b, int *degree = nullptr) {
  int n = (int)b.size() - 1;
  std::vector<double> roots(b.size() + 1, -7.0);
  const int count = ag_bs_fn_zeros_rec(b.data(), &n, roots.data());
  if (degree) *degree = n;
  if (count < 0) return {-1.0};
  roots.resize(count);
  return roots;
}

TEST(Bez1Roots, PieceSolverTable) {
  struct Case {
    const char *name;
    std::vector<double> b;
    std::vector<double> roots;
    int degree;  // after reduction
  };
  const Case cases[] = {
      {"cubic of zero third difference, then linear", {3, 1, -1, -3}, {0.5}, 1},
      {"cubic of zero third difference", {3, -1, -1, 3}, {0.5}, 2},
      {"linear without sign change", {1, 2}, {}, 1},
      {"linear, negative without sign change", {-1, -1e-300}, {}, 1},
      {"linear ending at 0", {1, 0}, {1}, 1},
      {"linear crossing", {-1, 3}, {0.25}, 1},
      {"identically zero", {0, 0, 0}, {0}, 1},
      {"constant", {2}, {}, 0},
      {"from 0, one-signed, back to 0", {0, 1, 0}, {0, 1}, 2},
      {"from 0, one-signed", {0, 2, 1, 3}, {0}, 3},
      // 3(1-s)^2 - 3s(1-s) - s^2 = 5s^2 - 9s + 3 after the factor s.
      {"from 0, changing sign", {0, 1, -1, -1}, {0, (9 - sqrt(21.0)) / 10}, 3},
  };
  for (const Case &c : cases) {
    int degree = -1;
    std::vector<double> got = Solve(c.b, &degree);
    EXPECT_EQ(degree, c.degree) << c.name;
    ASSERT_EQ(got.size(), c.roots.size()) << c.name;
    for (size_t i = 0; i < got.size(); i++)
      EXPECT_NEAR(got[i], c.roots[i], 1e-15) << c.name;
  }
}

TEST(Bez1Roots, QuadraticRootFromTheClosedForm) {
  // (s - 1/4)(s - 2): the closed form's b0/s is exactly 1/4.
  const double b[3] = {0.5, -0.625, -0.75};
  EXPECT_EQ(ag_bez1_roots(0, 1, b, 2), 0.25);
  // (s - 3/4)(s + 1): the other branch of the stable form.
  const double c[3] = {-0.75, -0.625, 0.5};
  EXPECT_EQ(ag_bez1_roots(0, 1, c, 2), 0.75);
  EXPECT_EQ(ag_bez1_roots(0, 0.5, c, 2), -1.0) << "no sign change";
  EXPECT_EQ(ag_bez1_roots(0.75, 1, c, 2), 0.75) << "an end at the root";
}

TEST(Bez1Roots, EvalMatchesThePowerForm) {
  std::vector<double> b = FromRoots({0.2, 0.7, 1.5}, 2.0);
  for (double s : {0.0, 0.3, 0.5, 1.0}) {
    double v, d;
    ASSERT_EQ(ag_bez1_eval(s, b.data(), 3, &v, &d), 0);
    const double want = 2 * (s - 0.2) * (s - 0.7) * (s - 1.5);
    const double slope = 2 * ((s - 0.7) * (s - 1.5) + (s - 0.2) * (s - 1.5) +
                              (s - 0.2) * (s - 0.7));
    EXPECT_NEAR(v, want, 1e-15) << s;
    EXPECT_NEAR(d, slope, 1e-14) << s;
  }
}

TEST(Bez1Roots, KnownRootsSimpleAndMultiple) {
  std::mt19937_64 rng(21);
  std::uniform_real_distribution<double> inside(0.02, 0.98), outside(1.2, 3.0);
  for (int trial = 0; trial < 200; trial++) {
    const int simple = 1 + trial % 5;
    std::vector<double> roots;
    while ((int)roots.size() < simple) {
      const double r = inside(rng);
      bool apart = true;
      for (double q : roots) apart = apart && fabs(q - r) > 0.05;
      if (apart) roots.push_back(r);
    }
    std::vector<double> factors = roots;
    factors.push_back(outside(rng));
    factors.push_back(-outside(rng));
    std::sort(roots.begin(), roots.end());
    std::vector<double> got = Solve(FromRoots(factors, trial % 2 ? 1.0 : -3.0));
    ASSERT_EQ(got.size(), roots.size()) << "trial " << trial;
    for (size_t i = 0; i < roots.size(); i++)
      EXPECT_NEAR(got[i], roots[i], 1e-12) << "trial " << trial;
  }
  // Triple roots beside simple ones (a double root inside a piece has no
  // sign change to find; the spline level finds those at knots).
  const double tol = cbrt(ag_mach_eps);
  for (const std::vector<double> &f :
       {std::vector<double>{0.3, 0.3, 0.3, 0.8}, std::vector<double>{0.25, 0.25, 0.25, 0.6, -1},
        std::vector<double>{0.1, 0.7, 0.7, 0.7}}) {
    std::vector<double> got = Solve(FromRoots(f));
    ASSERT_GE(got.size(), 2u);
    const double triple = f[1] == f[2] && f[0] == f[1] ? f[0] : f[2];
    const double simple = triple == f[0] ? f[3] : f[0];
    for (double r : got)
      EXPECT_TRUE(fabs(r - triple) < tol || fabs(r - simple) < 1e-12) << r;
    EXPECT_TRUE(std::any_of(got.begin(), got.end(),
                            [&](double r) { return fabs(r - simple) < 1e-12; }));
  }
  std::vector<double> got;
  // Roots at both ends.
  got = Solve(FromRoots({0.0, 0.5, 1.0}));
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], 0.0);
  EXPECT_NEAR(got[1], 0.5, 1e-15);
  EXPECT_EQ(got[2], 1.0);
}

TEST(Bez1Roots, HighDegreeUsesAllocatedScratch) {
  std::vector<double> roots;
  for (int k = 0; k < 12; k++) roots.push_back(0.04 + 0.08 * k);
  std::vector<double> b = FromRoots(roots);  // degree 12
  std::vector<double> got = Solve(b);
  ASSERT_EQ(got.size(), roots.size());
  for (size_t i = 0; i < roots.size(); i++) EXPECT_NEAR(got[i], roots[i], 1e-9);
  ASSERT_EQ(ag_bs_fn_zeros_work(12), 0);
  MallocFailure fail(1);
  EXPECT_EQ(Solve(b), std::vector<double>{-1.0});
  EXPECT_TRUE(fail.fired());
}

}  // namespace
