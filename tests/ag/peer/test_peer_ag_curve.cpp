// Degree elevation against OCCT: the control points, weights and knot
// multiplicities that ag_bs_raise_degree gives a clamped spline agree with
// Geom_BSplineCurve::IncreaseDegree on the same curve (polynomial and
// rational, several degrees, simple and repeated interior knots).
#include <gtest/gtest.h>
#include <math.h>

#include <random>
#include <vector>

#include "ag/ag.h"
#include "spline_fixtures.h"

#if ZT_HAVE_OCCT
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#endif

namespace {

// Builds the same random clamped curve in the kernel and in OCCT, raises the degree of both by
// one, and compares the results pole by pole. The loops cover degrees 1 to 4, without and with
// weights, and a first interior knot that is simple or double. The kernel gets m copies of each
// end knot where OCCT gets m + 1, so the knots are assembled separately for the two. Without OCCT
// the test skips.
TEST(PeerOcct, DegreeElevationMatchesIncreaseDegree) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT (Debian libocct-*-dev) is not installed; comparison skipped";
#else
  std::mt19937_64 rng(2024);
  std::uniform_real_distribution<double> coord(-2, 2), weight(0.5, 2), gap(0.3, 1.0);
  int compared = 0;
  for (int m = 1; m <= 4; m++) {
    for (int rat : {0, 1}) {
      for (int repeat : {1, 2}) {
        // Distinct knots with the interior ones of multiplicity repeat.
        std::vector<double> distinct = {0.0};
        for (int i = 0; i < 3; i++) distinct.push_back(distinct.back() + gap(rng));
        // The cap at m keeps the multiplicity within the degree; for m = 1 both values of repeat
        // therefore give simple knots.
        std::vector<int> mult = {m, repeat < m ? repeat : m, 1, m};
        std::vector<double> knots;
        for (size_t i = 0; i < distinct.size(); i++)
          for (int k = 0; k < mult[i]; k++) knots.push_back(distinct[i]);
        // With m = 3 and multiplicities 3, 2, 1, 3 there are 9 knots, so n = 4 and count = 7. OCCT
        // sees 11 knots for the same curve, which is 7 poles plus degree plus one.
        const int n = (int)knots.size() - 2 * m + 1, count = m + n;
        std::vector<double> stored;
        TColgp_Array1OfPnt poles(1, count);
        TColStd_Array1OfReal weights(1, count);
        for (int i = 0; i < count; i++) {
          const double x = coord(rng), y = coord(rng), z = coord(rng), w = rat ? weight(rng) : 1.0;
          stored.insert(stored.end(), {x, y, z});
          if (rat) stored.push_back(w);
          poles.SetValue(i + 1, gp_Pnt(x, y, z));
          weights.SetValue(i + 1, w);
        }
        SplinePtr bs(MakeSpline(3, m, knots, stored, rat));
        ASSERT_TRUE(bs);
        SplinePtr raised(ag_bs_raise_degree(bs.get()));
        ASSERT_TRUE(raised);

        const int nk = (int)distinct.size();
        TColStd_Array1OfReal K(1, nk);
        TColStd_Array1OfInteger M(1, nk);
        for (int i = 0; i < nk; i++) {
          K.SetValue(i + 1, distinct[i]);
          M.SetValue(i + 1, (i == 0 || i == nk - 1) ? m + 1 : mult[i]);
        }
        Handle(Geom_BSplineCurve) curve = rat ? new Geom_BSplineCurve(poles, weights, K, M, m)
                                              : new Geom_BSplineCurve(poles, K, M, m);
        curve->IncreaseDegree(m + 1);
        // The walk along the node list below is bounded by the OCCT pole count, so the counts must
        // agree first.
        ASSERT_EQ(curve->NbPoles(), raised->m + raised->n);
        std::vector<int> runs = Runs(raised.get());
        for (int i = 2; i < nk; i++) EXPECT_EQ(runs[i - 1], curve->Multiplicity(i));
        const AG_CNODE *x = raised->node0;
        // Weights of a rational curve are fixed only up to a common factor, so OCCT's are scaled
        // to match at the first pole before the rest are compared.
        const double w0 = rat ? x->Pw[3] / curve->Weight(1) : 1.0;
        for (int i = 1; i <= curve->NbPoles(); i++, x = x->next) {
          const gp_Pnt P = curve->Pole(i);
          EXPECT_NEAR(x->Pw[0], P.X(), 1e-12) << m << " " << rat << " " << i;
          EXPECT_NEAR(x->Pw[1], P.Y(), 1e-12);
          EXPECT_NEAR(x->Pw[2], P.Z(), 1e-12);
          if (rat) {
            EXPECT_NEAR(x->Pw[3], curve->Weight(i) * w0, 1e-12);
          }
          compared++;
        }
      }
    }
  }
  EXPECT_GT(compared, 60);
#endif
}

}  // namespace
