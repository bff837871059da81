// Real roots of polynomials: exact small cases, polynomials built from
// known roots in both bases (checked against the roots themselves and
// against numpy and mpmath values for the same coefficients), the
// Bernstein finder and the root-near test.
#include <gtest/gtest.h>
#include <math.h>

#include <functional>
#include <random>
#include <vector>

#include "ag/ag.h"
#include "ag_poly_int.h"

namespace {

typedef std::vector<double> Vec;

/* Power coefficients of prod (x - r) times (x^2 + 1)^pairs. */
Vec FromRoots(const Vec &roots, int pairs = 0) {
  Vec c = {1.0};
  auto mul = [&c](const Vec &f) {
    Vec out(c.size() + f.size() - 1, 0.0);
    for (size_t i = 0; i < c.size(); i++)
      for (size_t j = 0; j < f.size(); j++) out[i + j] += c[i] * f[j];
    c = out;
  };
  for (double r : roots) mul({-r, 1.0});
  for (int k = 0; k < pairs; k++) mul({1.0, 0.0, 1.0});
  return c;
}

/* Bernstein coefficients on [0, 1] of a power-basis polynomial. */
Vec ToBernstein(const Vec &c) {
  const int n = (int)c.size() - 1;
  auto binom = [](int n, int k) {
    double v = 1;
    for (int i = 1; i <= k; i++) v = v * (n - k + i) / i;
    return v;
  };
  Vec b(n + 1, 0.0);
  for (int i = 0; i <= n; i++)
    for (int j = 0; j <= i; j++) b[i] += binom(i, j) / binom(n, j) * c[j];
  return b;
}

Vec PolyRoots(const Vec &c, double a, int ia, double b, int ib, int *count) {
  Vec r(c.size() + 2, NAN);
  *count = ag_poly_roots(c.data(), (int)c.size() - 1, a, ia, b, ib, r.data());
  r.resize(*count > 0 ? *count : 0);
  return r;
}

TEST(PolyRoots, TwoRootsAndTheEnds) {
  const Vec c = FromRoots({0.25, 0.75});
  int k;
  Vec r = PolyRoots(c, 0, 1, 1, 1, &k);
  ASSERT_EQ(k, 2);
  EXPECT_NEAR(r[0], 0.25, 1e-15);
  EXPECT_NEAR(r[1], 0.75, 1e-15);
  r = PolyRoots(c, 0.25, 0, 1, 1, &k);
  ASSERT_EQ(k, 1);
  EXPECT_NEAR(r[0], 0.75, 1e-15);
  r = PolyRoots(c, 0.25, 1, 1, 1, &k);
  ASSERT_EQ(k, 2);
  EXPECT_EQ(r[0], 0.25);
  EXPECT_NEAR(r[1], 0.75, 1e-15);
  r = PolyRoots(c, 0, 1, 0.75, 0, &k);  // b excluded
  ASSERT_EQ(k, 1);
  EXPECT_NEAR(r[0], 0.25, 1e-15);
}

TEST(PolyRoots, DoubleRootFoundOnce) {
  int k;
  const Vec r = PolyRoots(FromRoots({0.5, 0.5}), 0, 1, 1, 1, &k);
  ASSERT_EQ(k, 1);
  EXPECT_NEAR(r[0], 0.5, 1e-15);
}

TEST(PolyRoots, NegligibleAndLinear) {
  const Vec tiny = {1e-300, 1e-300, 1e-300};
  int k;
  PolyRoots(tiny, 1e3, 1, 2e3, 1, &k);
  EXPECT_EQ(k, -1);
  PolyRoots({0, 0, 0}, 0, 1, 1, 1, &k);
  EXPECT_EQ(k, -1);
  PolyRoots({5.0}, 0, 1, 1, 1, &k);
  EXPECT_EQ(k, 0);
  Vec r = PolyRoots({-0.5, 1.0}, 0, 1, 1, 1, &k);
  ASSERT_EQ(k, 1);
  EXPECT_EQ(r[0], 0.5);
  PolyRoots({-2.0, 1.0}, 0, 1, 1, 1, &k);
  EXPECT_EQ(k, 0);
  // A leading coefficient below the tolerance lowers the degree.
  r = PolyRoots({-0.5, 1.0, 1e-30}, 0, 1, 1, 1, &k);
  ASSERT_EQ(k, 1);
  EXPECT_NEAR(r[0], 0.5, 1e-15);
}

TEST(PolyRoots, KnownRootsAcrossDegrees) {
  std::mt19937 rng(9234);
  std::uniform_real_distribution<double> u(-1, 1);
  // Separated simple roots in [-1, 1]; pairs of complex roots push the
  // degree past 32 with the real roots still well conditioned.
  struct Case {
    int real, pairs;
  } cases[] = {{1, 0}, {2, 0}, {3, 0}, {5, 0}, {8, 0}, {4, 6}, {6, 7}, {3, 16}, {4, 18}};
  for (const Case &cs : cases) {
    for (int trial = 0; trial < 20; trial++) {
      Vec roots;
      while ((int)roots.size() < cs.real) {
        const double r = u(rng);
        bool ok = true;
        for (double s : roots) ok = ok && fabs(s - r) > 0.1;
        if (ok) roots.push_back(r);
      }
      std::sort(roots.begin(), roots.end());
      const Vec c = FromRoots(roots, cs.pairs);
      const int n = (int)c.size() - 1;
      int k;
      Vec r = PolyRoots(c, -1.5, 1, 1.5, 1, &k);
      ASSERT_EQ(k, cs.real) << "degree " << n << " trial " << trial;
      for (int i = 0; i < k; i++) EXPECT_NEAR(r[i], roots[i], 1e-9) << n;
      Vec ri(c.size() + 2);
      k = ag_poly_roots_iter(c.data(), n, -1.5, 1, 1.5, 1, ri.data());
      ASSERT_EQ(k, cs.real) << "iter degree " << n << " trial " << trial;
      for (int i = 0; i < k; i++) EXPECT_NEAR(ri[i], roots[i], 1e-9) << n;
    }
  }
}

// The bracketed Newton finder against Brent's: the same number of roots
// and the same roots to the precision both reach (the tolerance of the
// family, or the band where rounding hides the sign of p), on random
// polynomials of degrees 2 to 8 over intervals inside [0, 1] (where a
// derivative of one sign skips the search for critical points) and over
// one that is not.
TEST(PolyRoots, NewtonFinderAgreesWithBrent) {
  std::mt19937_64 rng(57);
  std::uniform_real_distribution<double> u(-1, 1), in(0, 1), out(1.5, 3);
  // Roots at the ends, a close pair, one root inside with the others
  // outside (monotone on the interval), and random coefficients.
  struct Family {
    const char *name;
    std::function<Vec(int n)> make;
    double tol;
  } families[] = {
      {"separated roots", [&](int n) {
         Vec r;
         while ((int)r.size() < n) {
           const double x = in(rng);
           bool ok = true;
           for (double y : r) ok = ok && fabs(x - y) > 0.05;
           if (ok) r.push_back(x);
         }
         return FromRoots(r);
       }, 1e-13},
      {"roots at the ends", [&](int n) {
         Vec r = {0.0, 1.0};
         while ((int)r.size() < n) r.push_back(0.1 + 0.8 * in(rng));
         return FromRoots(r);
       }, 1e-12},
      {"a close pair", [&](int n) {
         const double x = 0.2 + 0.6 * in(rng);
         Vec r = {x, x + 1e-6};
         while ((int)r.size() < n) r.push_back(out(rng));
         return FromRoots(r);
       }, 1e-10},
      {"monotone", [&](int n) {
         Vec r = {in(rng)};
         while ((int)r.size() + 2 <= n) r.push_back(-out(rng));
         return FromRoots(r, (n - (int)r.size()) / 2);
       }, 1e-13},
      {"random coefficients", [&](int n) {
         Vec c(n + 1);
         for (double &x : c) x = u(rng);
         return c;
       }, 1e-9},
  };
  const struct {
    double a, b;
    int ia, ib;
  } intervals[] = {{0, 1, 1, 1}, {0, 1, 0, 0}, {0.2, 0.9, 1, 1}, {-1, 1, 1, 1}};
  int compared = 0;
  for (const Family &f : families)
    for (int n = 2; n <= 8; n++)
      for (int trial = 0; trial < 40; trial++) {
        const Vec c = f.make(n);
        const int deg = (int)c.size() - 1;
        for (const auto &iv : intervals) {
          Vec rb(c.size() + 2), rn(c.size() + 2);
          const int kb = ag_poly_roots(c.data(), deg, iv.a, iv.ia, iv.b, iv.ib, rb.data());
          const int kn = ag_poly_roots_newton(c.data(), deg, iv.a, iv.ia, iv.b, iv.ib, rn.data());
          ASSERT_EQ(kn, kb) << f.name << " degree " << deg << " trial " << trial << " on ["
                            << iv.a << ", " << iv.b << "]";
          for (int i = 0; i < kb; i++) {
            // Within the band where rounding hides the sign of p: its
            // evaluation error over |p'|.
            double size = 0, slope = 0;
            for (int j = deg; j >= 0; j--) size = size * fabs(rb[i]) + fabs(c[j]);
            for (int j = deg; j >= 1; j--) slope = slope * rb[i] + j * c[j];
            const double band = 64 * 2.2e-16 * size / fabs(slope);
            EXPECT_NEAR(rn[i], rb[i], fmax(f.tol, band))
                << f.name << " degree " << deg << " root " << i;
            EXPECT_TRUE(rn[i] >= iv.a && rn[i] <= iv.b);
          }
          compared += kb;
        }
      }
  EXPECT_GT(compared, 1000);
}

TEST(PolyRoots, ChebyshevAtLeastAsCloseAsNumpy) {
  // T_20 and T_36: exact integer coefficients whose roots are
  // cos((2k + 1) pi / 2n) (mpmath finds the same to 50 digits).  numpy's
  // roots of the same coefficients miss them by up to 2.52e-11 and
  // 8.97e-6; both finders must do at least as well.
  struct Case {
    Vec c;
    double numpy_error;
  } cases[] = {
      {{1, 0, -200, 0, 6600, 0, -84480, 0, 549120, 0, -2050048, 0, 4659200, 0, -6553600,
        0, 5570560, 0, -2621440, 0, 524288},
       2.5188517938090627e-11},
      {{1, 0, -648, 0, 69768, 0, -2976768, 0, 66977280, 0, -916844544, 0, 8307167232, 0,
        -52581629952, 0, 240999137280, 0, -819082035200, 0, 2095125626880, 0,
        -4063273943040, 0, 5977134858240, 0, -6620826304512, 0, 5429778186240, 0,
        -3195455668224, 0, 1275605286912, 0, -309237645312, 0, 34359738368},
       8.969563512928325e-06},
  };
  for (const Case &cs : cases) {
    const int n = (int)cs.c.size() - 1;
    Vec r(n + 2), ri(n + 2);
    ASSERT_EQ(ag_poly_roots(cs.c.data(), n, -1, 1, 1, 1, r.data()), n);
    ASSERT_EQ(ag_poly_roots_iter(cs.c.data(), n, -1, 1, 1, 1, ri.data()), n);
    for (int i = 0; i < n; i++) {
      const double exact = cos((2 * (n - 1 - i) + 1) * M_PI / (2 * n));
      EXPECT_LE(fabs(r[i] - exact), cs.numpy_error) << n << " " << i;
      EXPECT_LE(fabs(ri[i] - exact), cs.numpy_error) << n << " " << i;
    }
  }
}

TEST(FnRoots, SmallCases) {
  double r[4];
  const double line[2] = {1, -1};
  ASSERT_EQ(ag_fn_roots(line, 1, 0, 1, 2, 1, r), 1);
  EXPECT_DOUBLE_EQ(r[0], 1);
  const double up[2] = {0, 1};
  ASSERT_EQ(ag_fn_roots(up, 1, 0, 1, 2, 1, r), 1);
  EXPECT_EQ(r[0], 0);
  EXPECT_EQ(ag_fn_roots(up, 1, 0, 0, 2, 1, r), 0);
  EXPECT_EQ(ag_fn_roots(up, 0, 0, 1, 2, 1, r), 0);
}

TEST(FnRoots, KnownRootsInBernsteinForm) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(0.02, 0.98);
  for (int real : {1, 2, 3, 4, 6}) {
    for (int pairs : {0, 2, 4}) {  // degrees up to 14: local and allocated work
      for (int trial = 0; trial < 10; trial++) {
        Vec roots;
        while ((int)roots.size() < real) {
          const double x = u(rng);
          bool ok = true;
          for (double s : roots) ok = ok && fabs(s - x) > 0.08;
          if (ok) roots.push_back(x);
        }
        std::sort(roots.begin(), roots.end());
        const Vec b = ToBernstein(FromRoots(roots, pairs));
        const int n = (int)b.size() - 1;
        Vec r(n + 2);
        ASSERT_EQ(ag_fn_roots(b.data(), n, 0, 1, 1, 1, r.data()), real) << n;
        for (int i = 0; i < real; i++) EXPECT_NEAR(r[i], roots[i], 1e-10);
        // The same roots on a stretched interval.
        ASSERT_EQ(ag_fn_roots(b.data(), n, 2, 1, 6, 1, r.data()), real);
        for (int i = 0; i < real; i++) EXPECT_NEAR(r[i], 2 + 4 * roots[i], 4e-10);
      }
    }
  }
}

TEST(RootHelpers, EvaluationAndSigns) {
  EXPECT_EQ(ag_dbl_cmp(1e-3, 1e-3), 0);
  EXPECT_EQ(ag_dbl_cmp(-1e-3, 1e-3), 0);
  EXPECT_EQ(ag_dbl_cmp(2e-3, 1e-3), 1);
  EXPECT_EQ(ag_dbl_cmp(-2e-3, 1e-3), -1);
  const double c[3] = {1, -3, 2};
  EXPECT_EQ(ag_poly_eval(c, 2, 2), 3);
  // de Casteljau against the power form it came from, degree 40 included.
  for (int pairs : {1, 20}) {
    const Vec p = FromRoots({0.3}, pairs);
    const Vec b = ToBernstein(p);
    for (double x : {0.0, 0.1, 0.55, 1.0})
      EXPECT_NEAR(ag_bern_eval(b.data(), 0, 1, (int)b.size() - 1, x),
                  ag_poly_eval(p.data(), (int)p.size() - 1, x), 1e-9);
  }
  double d[3] = {1, -3, 2};
  ag_poly_deriv(d, 2, d);  // in place
  EXPECT_EQ(d[0], -3);
  EXPECT_EQ(d[1], 4);
  double out[2];
  ag_bern_diff(c, 2, out);
  EXPECT_EQ(out[0], -4);
  EXPECT_EQ(out[1], 5);
  double z[3] = {1e-21, 0, 0};
  EXPECT_EQ(ag_poly_normalize(z, out, 3), 1);
  EXPECT_EQ(ag_poly_normalize(c, z, 3), 0);
  EXPECT_DOUBLE_EQ(z[1], -0.5);
}

TEST(PolyRootNear, AcceptsWithinTheTolerance) {
  const double x = 0.5;
  const double near[2] = {-(x + 0.9e-10), 1};
  const double far[2] = {-(x + 1.5e-10), 1};
  EXPECT_EQ(ag_poly_root_near(near, 1, x), 1);
  EXPECT_EQ(ag_poly_root_near(far, 1, x), 0);
  const Vec q = FromRoots({x - 0.5e-10, 0.9});
  EXPECT_EQ(ag_poly_root_near(q.data(), 2, x), 1);
}

}  // namespace
