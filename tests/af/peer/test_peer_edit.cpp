// Curve editing against SISL, an independent B-spline library: the
// vertices and knots after knot insertion must be SISL's (s1018).
#include <math.h>

#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "../curve_fixtures.h"
#include "../shape_check.h"
#include "af.h"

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
    ASSERT_NE(nullptr, added);
    ASSERT_EQ(added->in, ours.n.cv_count);
    for (int i = 0; i < ours.n.order + ours.n.cv_count - 2; i++)
      EXPECT_EQ(added->et[i + 1], ours.n.knot[i]) << i;
    const double *theirs = c.is_rat ? added->rcoef : added->ecoef;
    const int cvdim = c.dim + c.is_rat;
    for (int i = 0; i < ours.n.cv_count * cvdim; i++)
      EXPECT_NEAR(theirs[i], ours.n.cv[i], 1e-13 * (1 + fabs(theirs[i])))
          << "order " << c.order << " rational " << c.is_rat << " value " << i;
    freeCurve(added);
    freeCurve(sc);
  }
#endif
}

}  // namespace
