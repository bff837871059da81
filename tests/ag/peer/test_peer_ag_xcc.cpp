// Curve/curve intersection against SISL's s1857 on random planar cubic
// pairs: every point either engine finds is found by the other, with
// parameters matched within 1e-8.  Skipped with a message without SISL.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <random>
#include <vector>

#include "ag/ag.h"
#include "spline_fixtures.h"
#include "xcc_fixtures.h"

#if ZT_HAVE_SISL
#include <sisl.h>
#endif

namespace {

TEST(PeerSislXcc, RandomCubicPairsAgreeWithS1857) {
#if !ZT_HAVE_SISL
  GTEST_SKIP() << "SISL (Debian libsisl-dev) is not installed; comparison skipped";
#else
  std::mt19937_64 rng(1857);
  std::uniform_real_distribution<double> y(-1.0, 1.0), jitter(-0.3, 0.3);
  int compared = 0, points = 0;
  for (int pair = 0; pair < 40; pair++) {
    const int n = 6 + pair % 5;  // control points
    std::vector<double> knots = {0, 0, 0, 0};
    for (int i = 1; i <= n - 4; i++) knots.push_back(i);
    for (int k = 0; k < 4; k++) knots.push_back(n - 3);
    std::vector<double> cv[2];
    for (int c = 0; c < 2; c++)
      for (int i = 0; i < n; i++) {
        cv[c].push_back(i + jitter(rng));
        cv[c].push_back(y(rng));
      }
    // Our node knots drop the outermost knot at each end.
    std::vector<double> node(knots.begin() + 1, knots.end() - 1);
    CurvePtr a(MakeCurve(2, {MakeSpline(2, 3, node, cv[0])}));
    CurvePtr b(MakeCurve(2, {MakeSpline(2, 3, node, cv[1])}));
    XccResult ours = Intersect(a.get(), b.get(), 1e-6);
    ASSERT_EQ(ours.status, 0) << pair;

    SISLCurve *sa = newCurve(n, 4, knots.data(), cv[0].data(), 1, 2, 1);
    SISLCurve *sb = newCurve(n, 4, knots.data(), cv[1].data(), 1, 2, 1);
    int jpt = 0, jcrv = 0, stat = 0;
    double *p1 = nullptr, *p2 = nullptr;
    SISLIntcurve **ic = nullptr;
    s1857(sa, sb, 1e-6, 1e-6, &jpt, &p1, &p2, &jcrv, &ic, &stat);
    ASSERT_GE(stat, 0) << pair;
    // Pairs touching tangentially are answered within each engine's own
    // tolerance logic; only clean crossings are compared.
    bool tangent = jcrv > 0;
    for (const AG_CCXD &x : ours.recs) tangent = tangent || x.parallel != 0;
    if (!tangent) {
      compared++;
      points += jpt;
      EXPECT_EQ((int)ours.recs.size(), jpt) << pair;
      for (int i = 0; i < jpt; i++) {
        bool found = false;
        for (const AG_CCXD &x : ours.recs)
          found = found || (fabs(x.s - p1[i]) < 1e-8 && fabs(x.t - p2[i]) < 1e-8);
        EXPECT_TRUE(found) << "pair " << pair << " sisl point " << p1[i] << ", " << p2[i];
      }
    }
    free(p1);
    free(p2);
    if (ic) freeIntcrvlist(ic, jcrv);
    freeCurve(sa);
    freeCurve(sb);
  }
  EXPECT_GE(compared, 30);
  EXPECT_GE(points, 40);
#endif
}

}  // namespace
