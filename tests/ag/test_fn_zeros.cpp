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
#include "spline_fixtures.h"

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

/* ------------------------------------------------------------------------
 * Zeros of spline functions
 * ------------------------------------------------------------------------ */
namespace {

struct ZeroChain {
  AG_FN_ZERO *head = nullptr;
  ~ZeroChain() { ag_free_dlist(&head); }
  std::vector<AG_FN_ZERO *> records() const {
    std::vector<AG_FN_ZERO *> r;
    for (AG_FN_ZERO *z = head; z; z = z->next) r.push_back(z);
    return r;
  }
};

/* The Bernstein coefficients over [a, b] of scale * prod (t - r_i), as
 * products of the linear factors (a - r, b - r): exact zeros at an end
 * that is a root stay exact. */
std::vector<double> SpanFromRoots(const std::vector<double> &roots, double a, double b,
                                  double scale) {
  std::vector<double> p = {scale};
  for (double r : roots) {
    const int n = (int)p.size() - 1;
    std::vector<double> q(n + 2, 0.0);
    for (int k = 0; k <= n + 1; k++) {
      // (n+1 choose k) q_k = (n choose k) p_k (a - r) + (n choose k-1) p_{k-1} (b - r)
      double s = 0.0;
      if (k <= n) s += ag_binom(n, k) * p[k] * (a - r);
      if (k >= 1) s += ag_binom(n, k - 1) * p[k - 1] * (b - r);
      q[k] = s / ag_binom(n + 1, k);
    }
    p = q;
  }
  return p;
}

/* A one-dimensional spline of Bezier pieces over the breaks (knots of
 * full multiplicity) whose function is scale * prod (t - r_i), divided by
 * a positive weight function when rat is not 0 (stored as rat asks). */
SplinePtr PiecewiseFromRoots(const std::vector<double> &roots, const std::vector<double> &breaks,
                             int rat, double scale = 1.0) {
  const int m = (int)roots.size();
  std::vector<double> values;
  for (size_t j = 0; j + 1 < breaks.size(); j++) {
    std::vector<double> b = SpanFromRoots(roots, breaks[j], breaks[j + 1], scale);
    for (int i = j ? 1 : 0; i <= m; i++) {
      const double w = rat ? 1.0 + 0.25 * sin(3.0 * values.size()) : 1.0;
      values.push_back(rat == -1 ? b[i] : b[i] / w);
      if (rat) values.push_back(w);
    }
  }
  // Runs of m knots at every break: 2m+n-1 nodes with n = m (breaks - 2) + 1.
  std::vector<double> nodes;
  for (int k = 0; k < m; k++) nodes.push_back(breaks.front());
  for (size_t j = 1; j + 1 < breaks.size(); j++)
    for (int k = 0; k < m; k++) nodes.push_back(breaks[j]);
  for (int k = 0; k < m; k++) nodes.push_back(breaks.back());
  // The nodes of a spline are 2m+n-1: drop one at each end.
  return SplinePtr(MakeSpline(1, m, nodes, values, rat));
}

/* One Bezier over [a, b] with simple knots inserted at `at`. */
SplinePtr SmoothFromRoots(const std::vector<double> &roots, double a, double b,
                          const std::vector<double> &at, int rat, double scale = 1.0) {
  SplinePtr s = PiecewiseFromRoots(roots, {a, b}, rat, scale);
  for (double t : at) EXPECT_EQ(ag_bs_add_knot(t, 1, s.get()), 1) << t;
  return s;
}

double ValueAt(AG_SPLINE *f, double t) {
  double v = 0;
  EXPECT_EQ(ag_eval1_0(t, f, &v), 0);
  return v;
}

/* Checks the isolated zeros of f against the expected roots (each within
 * its tolerance), the signs beside each against evaluation, and orders. */
void ExpectRoots(AG_SPLINE *f, const std::vector<double> &roots,
                 const std::vector<double> &tols, const std::vector<int> &orders,
                 const char *name) {
  ZeroChain z;
  z.head = ag_bs_fn_zeros(f);
  std::vector<AG_FN_ZERO *> got = z.records();
  ASSERT_EQ(got.size(), roots.size()) << name;
  double dom[2];
  ag_bs_domain(f, dom);
  for (size_t i = 0; i < roots.size(); i++) {
    AG_FN_ZERO *r = got[i];
    EXPECT_EQ(r->isolated, 1) << name;
    EXPECT_NEAR(r->t, roots[i], tols[i]) << name << " root " << i;
    EXPECT_EQ(r->order, orders[i]) << name << " root " << i;
    const double lo = i ? got[i - 1]->t : dom[0], hi = i + 1 < got.size() ? got[i + 1]->t : dom[1];
    const double d = fmin(1e-3, 0.5 * fmin(r->t - lo, hi - r->t));
    if (r->t - d > dom[0] && r->t - lo > 0) {
      EXPECT_EQ(r->sign_before, ValueAt(f, r->t - d) > 0 ? 1 : -1) << name << " root " << i;
    }
    if (r->t + d < dom[1] && hi - r->t > 0) {
      EXPECT_EQ(r->sign_after, ValueAt(f, r->t + d) > 0 ? 1 : -1) << name << " root " << i;
    }
  }
}

TEST(BsFnZeros, IdenticallyZeroGivesTheDomainAsOneStretch) {
  SplinePtr f(MakeClamped(1, 3, {0, 0, 0, 0, 0, 0}));
  ZeroChain z;
  z.head = ag_bs_fn_zeros(f.get());
  std::vector<AG_FN_ZERO *> r = z.records();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0]->where, AG_FN_AT_START);
  EXPECT_EQ(r[1]->where, AG_FN_AT_END);
  EXPECT_EQ(r[0]->t, 0.0);
  EXPECT_EQ(r[1]->t, 3.0);
  for (AG_FN_ZERO *x : r) {
    EXPECT_EQ(x->order, 2);
    EXPECT_EQ(x->isolated, 0);
  }
  EXPECT_EQ(ag_bs_fn_zeros(nullptr), nullptr);
  SplinePtr positive(MakeClamped(1, 2, {1, 2, 0.5, 3}));
  EXPECT_EQ(ag_bs_fn_zeros(positive.get()), nullptr);
}

TEST(BsFnZeros, ZeroOverTwoAdjacentSpansIsOneStretch) {
  SplinePtr f(MakeSpline(1, 1, {0, 1, 2, 3, 4}, {1, 0, 0, 0, -1}));
  ZeroChain z;
  z.head = ag_bs_fn_zeros(f.get());
  std::vector<AG_FN_ZERO *> r = z.records();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0]->t, 1.0);
  EXPECT_EQ(r[0]->where, AG_FN_AT_SPAN_START);
  EXPECT_EQ(r[1]->t, 3.0);
  EXPECT_EQ(r[1]->where, AG_FN_AT_SPAN_END);
  EXPECT_EQ(r[0]->isolated + r[1]->isolated, 0);
}

TEST(BsFnZeros, TouchAtAKnot) {
  // (t - 1)^2 on [0, 2] as a quadratic with a simple knot at 1.
  SplinePtr f(MakeSpline(1, 2, {0, 0, 1, 2, 2}, {1, 0, 0, 1}));
  ZeroChain z;
  z.head = ag_bs_fn_zeros(f.get());
  std::vector<AG_FN_ZERO *> r = z.records();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0]->t, 1.0);
  EXPECT_EQ(r[0]->isolated, 1);
  EXPECT_TRUE(r[0]->where == AG_FN_AT_SPAN_END || r[0]->where == AG_FN_AT_SPAN_START);
  EXPECT_EQ(r[0]->sign_before, 1);
  EXPECT_EQ(r[0]->sign_after, 1);
  EXPECT_TRUE(r[0]->order == 1 || r[0]->order == 2);
}

TEST(BsFnZeros, RootsNextToAKnotAreReportedAtTheKnot) {
  struct KnotCase {
    const char *name;
    std::vector<double> knots, values;
    double t;
    std::vector<int> where;  // accepted codes
  };
  const KnotCase cases[] = {
      {"at the domain start", {0, 0, 1, 1}, {1e-16, -5, 1}, 0.0, {AG_FN_AT_START}},
      {"at the domain end", {0, 0, 1, 1}, {1, -5, 1e-16}, 1.0, {AG_FN_AT_END}},
      {"at an interior knot", {0, 0, 1, 1, 2, 2}, {1, -5, 1e-16, 3, 2}, 1.0,
       {AG_FN_AT_SPAN_END, AG_FN_AT_SPAN_START}},
  };
  for (const KnotCase &c : cases) {
    SplinePtr f(MakeSpline(1, 2, c.knots, c.values));
    ZeroChain z;
    z.head = ag_bs_fn_zeros(f.get());
    int found = 0;
    for (AG_FN_ZERO *r : z.records())
      if (r->t == c.t) {
        found++;
        EXPECT_NE(std::find(c.where.begin(), c.where.end(), r->where), c.where.end()) << c.name;
      }
    EXPECT_EQ(found, 1) << c.name;
  }
}

TEST(BsFnZeros, KnownRootsPolynomialAndRational) {
  const double cube = cbrt(ag_mach_eps);
  for (int rat : {0, 1, -1}) {
    // Simple roots inside spans of a smooth quintic, outside factors too.
    SplinePtr f = SmoothFromRoots({0.31, 1.17, 2.6, -1.5, 4.2}, 0, 3, {0.7, 1.5, 2.2}, rat, 2.0);
    ExpectRoots(f.get(), {0.31, 1.17, 2.6}, {1e-12, 1e-12, 1e-12}, {0, 0, 0}, "simple");
    // A triple root inside a span beside a simple one.
    f = SmoothFromRoots({1.3, 1.3, 1.3, 0.4, 5}, 0, 2, {0.9, 1.6}, rat, -1.0);
    ExpectRoots(f.get(), {0.4, 1.3}, {1e-12, cube}, {0, 1}, "triple inside");
    // Double and triple roots at knots of full multiplicity.
    f = PiecewiseFromRoots({1, 1, 2.5, -3}, {0, 1, 2, 3}, rat);
    ExpectRoots(f.get(), {1, 2.5}, {0, 1e-12}, {1, 0}, "double at a knot");
    f = PiecewiseFromRoots({2, 2, 2, 0.5}, {0, 1, 2, 3}, rat);
    ExpectRoots(f.get(), {0.5, 2}, {1e-12, 0}, {0, 2}, "triple at a knot");
  }
}

TEST(BsFnZeros, ExactTripleRootInsideASpan) {
  // (s - 1/2)^3: Bernstein coefficients -1/8, 1/8, -1/8, 1/8.
  SplinePtr f(MakeClamped(1, 3, {-0.125, 0.125, -0.125, 0.125}));
  ZeroChain z;
  z.head = ag_bs_fn_zeros(f.get());
  std::vector<AG_FN_ZERO *> r = z.records();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0]->t, 0.5);
  EXPECT_EQ(r[0]->where, AG_FN_IN_SPAN);
  EXPECT_EQ(r[0]->order, 2);
  EXPECT_EQ(r[0]->sign_before, -1);
  EXPECT_EQ(r[0]->sign_after, 1);
}

}  // namespace

namespace {

TEST(BsFnZeros, FailedAllocationsLeaveNothingBehind) {
  SplinePtr f = SmoothFromRoots({0.31, 1.17, 2.6, -1.5, 4.2}, 0, 3, {0.7, 1.5, 2.2}, -1);
  ag_bs_fn_zeros_free();
  std::vector<double> want;
  {
    ZeroChain ok;
    ok.head = ag_bs_fn_zeros(f.get());
    for (AG_FN_ZERO *r : ok.records()) want.push_back(r->t);
    ASSERT_EQ(want.size(), 3u);
  }
  ag_bs_fn_zeros_free();
  int failures = 0;
  for (int nth = 1; nth < 200; nth++) {
    AG_FN_ZERO *z;
    {
      MallocFailure fail(nth);
      z = ag_bs_fn_zeros(f.get());
      if (!fail.fired()) {
        ag_free_dlist(&z);
        break;
      }
    }
    /* A refused allocation either fails the search or lands in a cache
     * the search can do without; then the answer must be the whole one. */
    ZeroChain got;
    got.head = z;
    if (z) {
      std::vector<AG_FN_ZERO *> r = got.records();
      ASSERT_EQ(r.size(), 3u) << nth;
      for (size_t i = 0; i < r.size(); i++) EXPECT_NEAR(r[i]->t, want[i], 1e-12) << nth;
    } else {
      failures++;
    }
  }
  EXPECT_GT(failures, 3);
}

}  // namespace
