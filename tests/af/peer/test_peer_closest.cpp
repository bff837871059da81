// Closest points against SISL's s1957 on random cubics: the global search
// is never farther than SISL's answer (a local search that misses the
// global minimum on such wandering curves now and then), and the local
// search started from SISL's parameter reaches SISL's point or a nearer one.
#include <math.h>

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "../curve_fixtures.h"
#include "af/af.h"

#if ZT_HAVE_SISL
#include <sisl.h>
#endif

namespace {

TEST(PeerSisl, ClosestPointsAreNeverFartherThanSisl) {
#if !ZT_HAVE_SISL
  GTEST_SKIP() << "SISL (Debian libsisl-dev) is not installed; comparison skipped";
#else
  std::mt19937_64 rng(31);
  for (int curve = 0; curve < 4; curve++) {
    std::vector<double> interior;
    for (int i = 1; i < 20 + 10 * curve; i++) interior.push_back(i / (20.0 + 10 * curve));
    OwnedNurb c = RandomCurve(rng, 3, 0, 4, interior);
    std::vector<double> full;
    full.push_back(c.knot.front());
    full.insert(full.end(), c.knot.begin(), c.knot.end());
    full.push_back(c.knot.back());
    SISLCurve *sc = newCurve(c.n.cv_count, 4, full.data(), c.cv.data(), 1, 3, 1);
    ASSERT_NE(nullptr, sc);
    AF_NURB_TREE *tree = nullptr;
    ASSERT_EQ(0, AF_CreateNurbTree(&c.n, &tree));
    std::uniform_real_distribution<double> u(-5, 5);
    auto distance = [&](double t, const double *P) {
      double C[3];
      AF_EvNurbPoint(&c.n, 0, t, C);
      return sqrt((C[0] - P[0]) * (C[0] - P[0]) + (C[1] - P[1]) * (C[1] - P[1]) +
                  (C[2] - P[2]) * (C[2] - P[2]));
    };
    for (int i = 0; i < 200; i++) {
      const double P[] = {u(rng), u(rng), u(rng)};
      double t = 0, ts = 0, ds = 0;
      int stat = 0;
      ASSERT_EQ(0, AF_EvNurbClosestPoint(2, tree, 0, 1, P, &t));
      s1957(sc, const_cast<double *>(P), 3, 1e-15, 1e-12, &ts, &ds, &stat);
      ASSERT_GE(stat, 0);
      EXPECT_LE(distance(t, P), ds + 1e-9) << "curve " << curve << " point " << i;
      double tl = ts;
      ASSERT_GE(AF_EvNurbClosestPoint(0, &c.n, 0, 1, P, &tl), 0);
      EXPECT_LE(distance(tl, P), ds + 1e-9) << "curve " << curve << " point " << i;
    }
    AF_FreeNurbTree(&tree);
    freeCurve(sc);
  }
#endif
}

}  // namespace
