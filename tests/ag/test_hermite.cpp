// Hermite splines through points and derivatives, and the bicubic
// re-approximation of surfaces: knots and control counts, interpolation of
// the data, exact reproduction of a polynomial bicubic, refused counts and
// failed evaluations.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "spline_fixtures.h"
#include "srf_fixtures.h"

namespace {

// The array's freeing function takes the address of a pointer, so it is handed the address of the
// by-value parameter.
struct HermSpaDeleter {
  void operator()(AG_SP_ARRAY *a) const { ag_db_spa(&a); }
};
typedef std::unique_ptr<AG_SP_ARRAY, HermSpaDeleter> HermSpaPtr;

/* Hermite data of n points with k derivatives: row i, column l. */
HermSpaPtr HermData(int k, const std::vector<std::vector<std::vector<double>>> &pts) {
  // The dimension comes from the first point's first entry, so pts must not be empty, and each
  // point needs k + 1 entries with at least that many coordinates.
  const int n = (int)pts.size(), dim = (int)pts[0][0].size();
  HermSpaPtr a(ag_bld_spa(k + 1, n, dim));
  AG_SPOINT *row = a->sp1;
  // vnext steps from point to point and unext from one derivative order to the next. The last step
  // may leave row past the grid, but i < n then ends the loop before row is used.
  for (int i = 0; i < n; i++, row = row->vnext) {
    AG_SPOINT *x = row;
    for (int l = 0; l <= k; l++, x = x->unext) ag_v_copy(pts[(size_t)i][(size_t)l].data(), x->P, dim);
  }
  return a;
}

TEST(Hermite, DegreeOneIsThePolyline) {
  HermSpaPtr d = HermData(0, {{{0, 0}}, {{1, 2}}, {{3, 1}}, {{4, 4}}});
  const double t[4] = {0, 1, 2.5, 4};
  SplinePtr bs(ag_bld_hermite_bs(4, 0, 2, t, d.get()));
  ASSERT_TRUE(bs);
  EXPECT_EQ(bs->m, 1);
  // n is the highest control point index, not the count: four points give n = 3. With k = 0 the
  // degree is 2k + 1 = 1.
  EXPECT_EQ(bs->n, 3);
  EXPECT_EQ(NodeKnots(bs.get()), (std::vector<double>{0, 1, 2.5, 4}));
  const double expect[4][2] = {{0, 0}, {1, 2}, {3, 1}, {4, 4}};
  // Compared without a tolerance, because at degree one the control points are the data points
  // themselves.
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(ControlPoint(bs.get(), k)[0], expect[k][0]);
    EXPECT_EQ(ControlPoint(bs.get(), k)[1], expect[k][1]);
  }
}

TEST(Hermite, CubicPassesPointsWithTheirDerivatives) {
  const std::vector<std::vector<std::vector<double>>> pts = {
      {{0, 0, 0}, {1, 2, 0}}, {{2, 1, 1}, {-1, 0.5, 2}}, {{3, -1, 0}, {0, 1, -1}}};
  HermSpaPtr d = HermData(1, pts);
  const double t[3] = {0, 1, 3};
  SplinePtr bs(ag_bld_hermite_bs(3, 1, 3, t, d.get()));
  ASSERT_TRUE(bs);
  EXPECT_EQ(bs->m, 3);
  // Each interior knot appears k + 1 = 2 times and each end knot m = 3 times. These 8 knots with
  // degree 3 carry 8 - 3 + 1 = 6 control points, one for each of the 3 * 2 data vectors.
  EXPECT_EQ(NodeKnots(bs.get()), (std::vector<double>{0, 0, 0, 1, 1, 3, 3, 3}));
  int cps = 0;
  for (AG_CNODE *x = bs->node0; x; x = x->next) cps++;
  EXPECT_EQ(cps, 6);
  // The curve holds its own copy of the spline, so it is freed separately below while bs stays
  // with its SplinePtr.
  AG_CURVE *crv = ag_crv_from_bs_copy(bs.get());
  for (int i = 0; i < 3; i++) {
    double P[3], D[3], PL[3], DL[3];
    ag_eval1_1(t[i], crv, P, D);
    // Evaluating from the left as well checks both spans that meet at t = 1, where the double knot
    // alone would not guarantee a continuous second derivative but the value and tangent must
    // agree.
    ag_eval1_1_left(t[i], crv, PL, DL);
    for (int q = 0; q < 3; q++) {
      EXPECT_NEAR(P[q], pts[(size_t)i][0][(size_t)q], 1e-14) << i;
      EXPECT_NEAR(D[q], pts[(size_t)i][1][(size_t)q], 1e-13) << i;
      EXPECT_NEAR(PL[q], pts[(size_t)i][0][(size_t)q], 1e-14) << i;
      EXPECT_NEAR(DL[q], pts[(size_t)i][1][(size_t)q], 1e-13) << i;
    }
  }
  ag_db_crv(&crv);
  // Quintic (k = 2): points, first and second derivatives.
  const std::vector<std::vector<std::vector<double>>> q5 = {
      {{0}, {1}, {0}}, {{1}, {0}, {-2}}, {{0.5}, {-1}, {1}}};
  HermSpaPtr d5 = HermData(2, q5);
  SplinePtr b5(ag_bld_hermite_bs(3, 2, 1, t, d5.get()));
  ASSERT_TRUE(b5);
  EXPECT_EQ(b5->m, 5);
  AG_CURVE *c5 = ag_crv_from_bs_copy(b5.get());
  for (int i = 0; i < 3; i++) {
    double P[1], D1[1], D2[1];
    ag_eval1_2(t[i], c5, P, D1, D2);
    // The tolerance grows tenfold with each derivative order, since differentiation magnifies
    // rounding.
    EXPECT_NEAR(P[0], q5[(size_t)i][0][0], 1e-13);
    EXPECT_NEAR(D1[0], q5[(size_t)i][1][0], 1e-12);
    EXPECT_NEAR(D2[0], q5[(size_t)i][2][0], 1e-11);
  }
  ag_db_crv(&c5);
}

TEST(Hermite, RefusedCounts) {
  HermSpaPtr d = HermData(1, {{{0}, {1}}, {{1}, {1}}});
  const double t[2] = {0, 1}, same[2] = {1, 1};
  // A single point spans no interval. The calls after it each change one thing: k = 2 needs three
  // columns where d has two, equal parameters leave a span of zero length, and the data is null.
  EXPECT_EQ(ag_bld_hermite_bs(1, 1, 1, t, d.get()), nullptr);
  EXPECT_EQ(ag_bld_hermite_bs(2, 2, 1, t, d.get()), nullptr);  // grid too small
  EXPECT_EQ(ag_bld_hermite_bs(2, 1, 1, same, d.get()), nullptr);
  EXPECT_EQ(ag_bld_hermite_bs(2, 1, 1, t, nullptr), nullptr);
  // The same data with valid arguments must succeed, which ties the refusals above to the argument
  // that was changed.
  SplinePtr ok(ag_bld_hermite_bs(2, 1, 1, t, d.get()));
  EXPECT_TRUE(ok);
  SrfPtr s = ReadSurface(CubicPatchSpec());
  // Each direction gets the bad count in turn while the other keeps a usable 3, so both counts
  // must be checked.
  for (int bad : {0, 1}) {
    EXPECT_EQ(ag_srf_bicubic_approx(s.get(), bad, 3), nullptr);
    EXPECT_EQ(ag_srf_bicubic_approx(s.get(), 3, bad), nullptr);
  }
  // Starts at a value other than the expected 1, so the first check shows that the call wrote the
  // status.
  int st = -1;
  HermSpaPtr g(ag_bld_spa(1, 1, 3));
  EXPECT_EQ(ag_srf_hermite_grid(g.get(), g.get(), g.get(), g.get(), t, t, 1, 1, 3, &st), nullptr);
  EXPECT_EQ(st, 1);
  // g1 has one row where the 2 by 2 call needs two, so a single undersized grid among the four
  // must be enough for a refusal.
  HermSpaPtr g2(ag_bld_spa(2, 2, 3)), g1(ag_bld_spa(2, 1, 3));
  EXPECT_EQ(ag_srf_hermite_grid(g2.get(), g2.get(), g1.get(), g2.get(), t, t, 2, 2, 3, &st),
            nullptr);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(ag_srf_hermite_grid(g2.get(), nullptr, g2.get(), g2.get(), t, t, 2, 2, 3, &st),
            nullptr);
  EXPECT_EQ(st, 1);
}

TEST(Hermite, BicubicApproxReproducesAPolynomialBicubic) {
  // A one-patch bicubic with a full, non-trivial net on [0, 2] x [1, 2].
  SrfPtr s = ReadSurface(GridSpec(3, 3, 3, {0, 2}, {1, 2}, [](int i, int j) {
    return std::vector<double>{i + 0.1 * j * j, j - 0.2 * i, sin(1.0 + i) * cos(0.5 * j)};
  }));
  ASSERT_TRUE(s);
  // A bicubic polynomial is its own Hermite interpolant on any subdivision, so the result must
  // match to rounding whether u gets 2 or 3 samples.
  for (int nu : {2, 3}) {
    SrfPtr b(ag_srf_bicubic_approx(s.get(), nu, 2));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->mu, 3);
    EXPECT_EQ(b->mv, 3);
    EXPECT_EQ(b->ratu, 0);
    // Holds the largest distance over the 20 sample points in position, both first derivatives and
    // the mixed derivative, so one bound covers them all.
    double worst = 0;
    for (double u : {0.0, 0.3, 1.0, 1.7, 2.0})
      for (double v : {1.0, 1.25, 1.5, 2.0}) {
        double A[3], Au[3], Av[3], Auu[3], Auv[3], Avv[3];
        double B[3], Bu[3], Bv[3], Buu[3], Buv[3], Bvv[3];
        ag_eval_srf_d2(u, v, s.get(), A, Au, Av, Auu, Auv, Avv);
        ag_eval_srf_d2(u, v, b.get(), B, Bu, Bv, Buu, Buv, Bvv);
        worst = fmax(worst, ag_v_dist(A, B, 3));
        worst = fmax(worst, ag_v_dist(Au, Bu, 3));
        worst = fmax(worst, ag_v_dist(Av, Bv, 3));
        worst = fmax(worst, ag_v_dist(Auv, Buv, 3));
      }
    EXPECT_LT(worst, 1e-12) << nu;
  }
}

// Reports failure at once and leaves the output vectors unwritten.
int HermFailEval(double, double, int, int, AG_SURFACE *, double **) { return -1; }
// The property is created with null data, so there is nothing to release.
void HermNoFree(void **) {}

TEST(Hermite, FailingEvaluationGivesNull) {
  SrfPtr s = ReadSurface(CubicPatchSpec());
  AG_SPEC_PROP *r = ag_srf_spec_prop_new(s.get(), 0.0, 1, nullptr, nullptr, HermFailEval, nullptr,
                                         HermNoFree);
  ASSERT_TRUE(r);
  // Once added, the property hangs on the surface's list, and the test does not free r itself.
  ASSERT_EQ(ag_prop_add(&s->prop, r, AG_PROP_SPEC_SRF, (int)sizeof(AG_SPEC_PROP), 1), 1);
  // Counts of 3 are large enough to be accepted, so the null result has to come from the failing
  // evaluator.
  EXPECT_EQ(ag_srf_bicubic_approx(s.get(), 3, 3), nullptr);
}

}  // namespace
