// Surface evaluation against SISL's s1421: points and partials up to
// second order of random polynomial and rational surfaces.
#include <math.h>

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "../surface_fixtures.h"
#include "af/af.h"

#if ZT_HAVE_SISL
#include <sisl.h>
#endif

namespace {

// Each random surface is rebuilt as a SISL surface, with the outer knots repeated and the vertex
// grid transposed, and both are evaluated at 400 parameter pairs. One s1421 call supplies the
// reference for two evaluations of ours, with der 2 and with der 1.
TEST(PeerSisl, SurfacePointsAndPartials) {
#if !ZT_HAVE_SISL
  GTEST_SKIP() << "SISL (Debian libsisl-dev) is not installed; comparison skipped";
#else
  std::mt19937_64 rng(31);
  const struct {
    int is_rat, order_u, order_v;
    std::vector<double> iu, iv;
  } cases[] = {
      {0, 4, 4, {0.2, 0.5, 0.5, 0.8}, {0.3, 0.6}},
      {1, 4, 4, {0.5}, {0.25, 0.75}},
      {1, 3, 2, {0.25, 0.5, 0.75}, {0.5}},
      {0, 6, 3, {0.5}, {0.1, 0.4, 0.4}},
  };
  for (const auto &c : cases) {
    OwnedSrf f = RandomSurface(rng, 3, c.is_rat, c.order_u, c.order_v, c.iu, c.iv);
    const int nu = f.s.cv_count[0], nv = f.s.cv_count[1], cvdim = 3 + c.is_rat;
    // coef needs vertex (i, j) at position j * nu + i, while f stores it at i * nv + j: in the
    // case with a 6 x 3 net, vertex (1, 2) moves from 5 to 13.
    std::vector<double> ku, kv, coef;
    // Repeating the end knots brings each direction from order + count - 2 entries to the order +
    // count that SISL expects.
    ku.push_back(f.knot[0].front());
    ku.insert(ku.end(), f.knot[0].begin(), f.knot[0].end());
    ku.push_back(f.knot[0].back());
    kv.push_back(f.knot[1].front());
    kv.insert(kv.end(), f.knot[1].begin(), f.knot[1].end());
    kv.push_back(f.knot[1].back());
    // SISL runs the first parameter fastest.
    for (int j = 0; j < nv; j++)
      for (int i = 0; i < nu; i++) coef.insert(coef.end(), f.Cv(i, j), f.Cv(i, j) + cvdim);
    SISLSurf *ss = newSurf(nu, nv, c.order_u, c.order_v, ku.data(), kv.data(), coef.data(),
                           c.is_rat ? 2 : 1, 3, 1);
    ASSERT_NE(nullptr, ss);
    std::uniform_real_distribution<double> param(0.0, 1.0);
    int left1 = 0, left2 = 0;
    for (int k = 0; k < 400; k++) {
      double uv[2] = {param(rng), param(rng)};
      // These four pairs lie on the diagonal at 0, 1/3, 2/3 and 1, so two opposite domain corners
      // are tested; the random range is half-open and leaves out 1.
      if (k < 4) uv[0] = uv[1] = k / 3.0;
      double theirs[18], normal[3];
      int stat = 0;
      s1421(ss, 2, uv, &left1, &left2, theirs, normal, &stat);
      ASSERT_GE(stat, 0);
      auto ours = SrfEval(f.s, uv[0], uv[1], 2);
      // Both sides list the point, then u, v, uu, uv and vv, so index p needs no mapping.
      for (int p = 0; p < 6; p++)
        for (int d = 0; d < 3; d++)
          EXPECT_NEAR(theirs[3 * p + d], ours[p][d], 1e-10 * (1 + fabs(theirs[3 * p + d])))
              << "orders " << c.order_u << "x" << c.order_v << " partial " << p;
      // First partials alone take the fast path.
      auto first = SrfEval(f.s, uv[0], uv[1], 1);
      for (int p = 0; p < 3; p++)
        for (int d = 0; d < 3; d++)
          EXPECT_NEAR(theirs[3 * p + d], first[p][d], 1e-10 * (1 + fabs(theirs[3 * p + d])));
    }
    freeSurf(ss);
  }
#endif
}

}  // namespace
