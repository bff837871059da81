// Curve evaluation against SISL, an independent B-spline library: points
// and derivatives of random polynomial and rational curves.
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

// Random curves are handed to both libraries with the same vertices, then points and the first two
// derivatives are compared at 501 evenly spaced parameters on [0, 1]. One generator serves the
// whole case list, so adding or reordering cases changes the vertices of those after it.
TEST(PeerSisl, CurvePointsAndDerivatives) {
#if !ZT_HAVE_SISL
  GTEST_SKIP() << "SISL (Debian libsisl-dev) is not installed; comparison skipped";
#else
  std::mt19937_64 rng(17);
  const struct {
    int dim, is_rat, order;
    std::vector<double> interior;
  } cases[] = {
      {3, 0, 4, {0.1, 0.3, 0.3, 0.6, 0.85}},
      {3, 1, 4, {0.25, 0.5, 0.75}},
      {2, 0, 3, {0.5, 0.5}},
      {2, 1, 6, {0.2, 0.7}},
      {3, 0, 10, {0.5}},
  };
  for (const auto &c : cases) {
    OwnedNurb n = RandomCurve(rng, c.dim, c.is_rat, c.order, c.interior);
    // SISL keeps the two outer knots that this library's convention drops.
    std::vector<double> full;
    full.push_back(n.knot.front());
    full.insert(full.end(), n.knot.begin(), n.knot.end());
    full.push_back(n.knot.back());
    SISLCurve *sc = newCurve(n.n.cv_count, c.order, full.data(), n.cv.data(),
                             c.is_rat ? 2 : 1, c.dim, 1);
    ASSERT_NE(nullptr, sc);
    const int der = 2;
    int hint = 0, left = 0;
    for (int i = 0; i <= 500; i++) {
      const double t = i / 500.0;
      std::vector<double> ours((der + 1) * c.dim), theirs((der + 1) * c.dim);
      // SISL packs the point, first and second derivative one after another, dim values each, so
      // these pointers give our output the same layout; raising der needs more pointers here.
      double *out[3] = {&ours[0], &ours[c.dim], &ours[2 * c.dim]};
      // Side 1 takes the span to the right of a knot, as s1221 does. That matters at t = 0.5 in
      // the quadratic case, where the double knot lets the first derivative jump.
      hint = AF_EvNurbDer(&n.n, hint, t, der, 1, out);
      ASSERT_GE(hint, 0);
      int stat = 0;
      s1221(sc, der, t, &left, theirs.data(), &stat);
      ASSERT_GE(stat, 0);
      for (int k = 0; k < (der + 1) * c.dim; k++)
        EXPECT_NEAR(theirs[k], ours[k], 1e-10 * (1 + fabs(theirs[k])))
            << "order " << c.order << " rational " << c.is_rat << " t " << t << " k " << k;
    }
    freeCurve(sc);
  }
#endif
}

}  // namespace
