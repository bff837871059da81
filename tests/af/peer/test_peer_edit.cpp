// Curve editing against SISL, an independent B-spline library: the
// vertices and knots after knot insertion (s1018) and degree raise (s1750)
// must be SISL's.
#include <math.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../curve_fixtures.h"
#include "../shape_check.h"
#include "af/af.h"

#if ZT_HAVE_SISL
#include <sisl.h>
#endif

namespace {

#if ZT_HAVE_SISL
// SISL keeps the two outer knots that this library's convention drops.
SISLCurve *ToSisl(const AF_NURB &n) {
  std::vector<double> full;
  full.push_back(n.knot[0]);
  full.insert(full.end(), n.knot, n.knot + n.order + n.cv_count - 2);
  full.push_back(n.knot[n.order + n.cv_count - 3]);
  return newCurve(n.cv_count, n.order, full.data(), n.cv, n.is_rat ? 2 : 1, n.dim, 1);
}

// Our curve has SISL's knots exactly and its (homogeneous) vertices within
// tol relative; frees SISL's curve.
void ExpectSisl(SISLCurve *theirs, const AF_NURB &ours, double tol, const std::string &what) {
  ASSERT_NE(nullptr, theirs) << what;
  ASSERT_EQ(theirs->in, ours.cv_count) << what;
  for (int i = 0; i < ours.order + ours.cv_count - 2; i++)
    EXPECT_EQ(theirs->et[i + 1], ours.knot[i]) << what << " knot " << i;
  const double *v = ours.is_rat ? theirs->rcoef : theirs->ecoef;
  for (int i = 0; i < ours.cv_count * (ours.dim + ours.is_rat); i++)
    EXPECT_NEAR(v[i], ours.cv[i], tol * (1 + fabs(v[i]))) << what << " value " << i;
  freeCurve(theirs);
}
#endif

TEST(PeerSisl, KnotInsertionGivesTheSameVertices) {
#if !ZT_HAVE_SISL
  GTEST_SKIP() << "SISL (Debian libsisl-dev) is not installed; comparison skipped";
#else
  std::mt19937_64 rng(61);
  const struct {
    int dim, is_rat, order;
    std::vector<double> interior;
    int count;  // new distinct values
  } cases[] = {{3, 0, 4, {0.2, 0.5, 0.8}, 40}, {3, 1, 4, {0.3, 0.3, 0.7}, 25},
               {2, 0, 6, {0.5}, 10},           {2, 1, 3, {0.25, 0.75}, 30}};
  for (const auto &c : cases) {
    OwnedNurb base = RandomCurve(rng, c.dim, c.is_rat, c.order, c.interior);
    std::uniform_real_distribution<double> u(0.01, 0.99);
    std::vector<double> ts;
    for (int i = 0; i < c.count; i++) ts.push_back(u(rng));
    ts.push_back(c.interior[0]);  // raise an existing knot's multiplicity
    std::sort(ts.begin(), ts.end());
    // SISL adds every value once, an existing knot included; ours asks
    // for the multiplicity wanted afterwards.
    const double existing = c.interior[0];
    HeapCurve ours(base.n);
    for (double t : ts) {
      const int present = (int)std::count(base.knot.begin(), base.knot.end(), t);
      ASSERT_EQ(0, AF_AddNurbKnot(&ours.n, 1, 1, present + 1, t)) << t;
    }
    ASSERT_EQ(std::count(base.knot.begin(), base.knot.end(), existing) + 1,
              std::count(ours.n.knot, ours.n.knot + ours.n.order + ours.n.cv_count - 2, existing));
    SISLCurve *sc = ToSisl(base.n);
    ASSERT_NE(nullptr, sc);
    SISLCurve *added = nullptr;
    int stat = 0;
    s1018(sc, ts.data(), (int)ts.size(), &added, &stat);
    ASSERT_GE(stat, 0);
    ExpectSisl(added, ours.n, 1e-13,
               "order " + std::to_string(c.order) + " rational " + std::to_string(c.is_rat));
    freeCurve(sc);
  }
#endif
}

TEST(PeerSisl, DegreeRaiseGivesTheSameVertices) {
#if !ZT_HAVE_SISL
  GTEST_SKIP() << "SISL (Debian libsisl-dev) is not installed; comparison skipped";
#else
  std::mt19937_64 rng(62);
  const struct {
    int dim, is_rat, order, degree;
    std::vector<double> interior;
  } cases[] = {{3, 0, 4, 5, {0.2, 0.5, 0.5, 0.8}},
               {2, 1, 3, 4, {0.25, 0.6}},
               {3, 0, 2, 3, {0.1, 0.4, 0.7}},
               {1, 0, 5, 8, {0.5, 0.5, 0.5, 0.5}}};
  for (const auto &c : cases) {
    OwnedNurb base = RandomCurve(rng, c.dim, c.is_rat, c.order, c.interior);
    HeapCurve ours(base.n);
    ASSERT_EQ(0, AF_IncreaseNurbDegree(&ours.n, 1, 1, c.degree));
    SISLCurve *sc = ToSisl(base.n);
    ASSERT_NE(nullptr, sc);
    SISLCurve *raised = nullptr;
    int stat = 0;
    s1750(sc, c.degree + 1, &raised, &stat);
    ASSERT_GE(stat, 0);
    ExpectSisl(raised, ours.n, 1e-12,
               "order " + std::to_string(c.order) + " to degree " + std::to_string(c.degree));
    freeCurve(sc);
  }
#endif
}

}  // namespace
