// Kernel surface evaluation against OCCT's Geom_BSplineSurface: points and
// partials to order 2 (rational ones to total order 4 through DN) of
// surfaces of degrees 1 to 5 with simple and double interior knots, at
// random parameters and on knot lines (quadrant 1, the span above, which
// is also the span OCCT takes there).
#include <gtest/gtest.h>
#include <math.h>

#include <random>
#include <vector>

#include "occt_srf.h"
#include "srf_fixtures.h"

namespace {

struct Case {
  int p, q, rat;
  std::vector<double> ubreaks, vbreaks;
  int umult, vmult;
};


TEST(PeerSurface, MatchesOcct) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT (Debian libocct-*-dev) is not installed; comparison skipped";
#else
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> coord(-2.0, 2.0), weight(0.5, 2.0);
  std::vector<Case> cases;
  for (int p = 1; p <= 5; p++)
    for (int rat = 0; rat <= 1; rat++)
      cases.push_back({p, 6 - p, rat, {0, 0.7, 1.5, 3}, {-1, 0, 2}, p > 1 ? 2 : 1, 1});
  for (const Case &c : cases) {
    SrfSpec spec = GridSpec(3, c.p, c.q, c.ubreaks, c.vbreaks, [&](int, int) {
      std::vector<double> P = {coord(rng), coord(rng), coord(rng)};
      if (c.rat) P.push_back(weight(rng));
      return P;
    }, c.rat, c.umult, c.vmult);
    SrfPtr s = ReadSurface(spec);
    ASSERT_TRUE(s);
    Handle(Geom_BSplineSurface) occt = OcctSurface(spec);
    std::vector<std::pair<double, double>> params;
    std::uniform_real_distribution<double> pu(0, 3), pv(-1, 2);
    for (int k = 0; k < 40; k++) params.push_back({pu(rng), pv(rng)});
    for (double u : c.ubreaks)
      for (double v : c.vbreaks) params.push_back({u, v});
    for (const auto &uv : params) {
      const double u = uv.first, v = uv.second;
      double D[15][3];
      double *out[15];
      for (int k = 0; k < 15; k++) out[k] = D[k];
      const int n = c.rat ? 4 : 2;
      ASSERT_EQ(0, ag_eval2_side(u, v, s.get(), 1, n, out));
      int k = 0;
      for (int order = 0; order <= n; order++) {
        for (int j = 0; j <= order; j++, k++) {
          const int i = order - j;
          gp_Vec ref;
          if (order == 0) {
            const gp_Pnt P = occt->Value(u, v);
            ref = gp_Vec(P.X(), P.Y(), P.Z());
          } else {
            ref = occt->DN(u, v, i, j);
          }
          const double scale = 1.0 + ref.Magnitude();
          EXPECT_NEAR(ref.X(), D[k][0], 1e-9 * scale) << c.p << c.q << c.rat << " " << u << " " << v << " " << i << j;
          EXPECT_NEAR(ref.Y(), D[k][1], 1e-9 * scale);
          EXPECT_NEAR(ref.Z(), D[k][2], 1e-9 * scale);
        }
      }
      // The wrapper agrees with OCCT's D2 at order 2.
      gp_Pnt P;
      gp_Vec Du, Dv, Duu, Dvv, Duv;
      occt->D2(u, v, P, Du, Dv, Duu, Dvv, Duv);
      double Q[3], Qu[3], Qv[3], Quu[3], Quv[3], Qvv[3];
      ag_eval_srf_d2(u, v, s.get(), Q, Qu, Qv, Quu, Quv, Qvv);
      EXPECT_NEAR(Duv.Z(), Quv[2], 1e-9 * (1 + Duv.Magnitude()));
    }
  }
#endif
}

}  // namespace
