// Curve fairing, compatible approximation on shared knots and the
// same-way test of curve pairs.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "spline_fixtures.h"

namespace {

/* The largest distance from the spline's points to the curve over [a, b]:
 * each point's nearest curve point by a scan and a finer local scan. */
double FairDeviation(AG_SPLINE *bs, AG_OB *crv, double a, double b) {
  AG_CURVE *c = ag_crv_from_bs_copy(bs);
  const double s0 = *bs->node0->t, s1 = *bs->noden->t;
  const int dim = bs->dim, coarse = 600;
  std::vector<std::vector<double>> pts((size_t)coarse + 1, std::vector<double>((size_t)dim));
  for (int j = 0; j <= coarse; j++) ag_eval1_0(a + (b - a) * j / coarse, crv, pts[(size_t)j].data());
  double worst = 0;
  for (int k = 0; k <= 200; k++) {
    double P[8], Q[8];
    ag_eval_crv_pt(s0 + (s1 - s0) * k / 200, c, P);
    int jb = 0;
    for (int j = 1; j <= coarse; j++)
      if (ag_v_dist(P, pts[(size_t)j].data(), dim) < ag_v_dist(P, pts[(size_t)jb].data(), dim)) jb = j;
    // Ternary search of the distance around the nearest scan point.
    const auto dist = [&](double u) {
      ag_eval1_0(fmin(b, fmax(a, u)), crv, Q);
      return ag_v_dist(P, Q, dim);
    };
    double lo = a + (b - a) * (jb - 1.0) / coarse, hi = a + (b - a) * (jb + 1.0) / coarse;
    for (int it = 0; it < 60; it++) {
      const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
      if (dist(m1) < dist(m2))
        hi = m2;
      else
        lo = m1;
    }
    worst = fmax(worst, dist((lo + hi) / 2));
  }
  ag_db_crv(&c);
  return worst;
}

/* The curve to fair: a cubic of 30 spans on [0, 30] whose control points
 * lie on an arc of radius 2 in the plane z = h (more coordinates ramps). */
AG_SPLINE *FairArc(double h, int dim = 3) {
  std::vector<double> pts;
  const int n = 30;
  for (int i = 0; i < n + 3; i++) {
    const double a = 3.0 * i / (n + 2);
    const double P[6] = {2 * cos(a), 2 * sin(a), h, 0.1 * a, 0.2, -a};
    pts.insert(pts.end(), P, P + dim);
  }
  return MakeClamped(dim, 3, pts);
}

TEST(CrvFair, CollinearPolylineFairsToOneLine) {
  SplinePtr poly(MakeClamped(3, 1, {0, 0, 0, 1, 2, 3, 2.5, 5, 7.5, 4, 8, 12}));
  AG_SPLINE *out = nullptr;
  EXPECT_EQ(ag_crv_fair(poly.get(), 0.5, 3, 1e-6, 6, &out), 0);
  SplinePtr hold(out);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->m, 1);
  EXPECT_EQ(out->n, 1);
  EXPECT_DOUBLE_EQ(*out->node0->t, 0.5);
  EXPECT_DOUBLE_EQ(*out->noden->t, 3);
  const double A[3] = {0.5, 1, 1.5}, B[3] = {4, 8, 12};
  EXPECT_LT(ag_v_dist(out->node0->Pw, A, 3), 1e-12);
  EXPECT_LT(ag_v_dist(out->node0->next->Pw, B, 3), 1e-12);
}

TEST(CrvFair, FairArcStaysWithinTolerance) {
  SplinePtr arc(FairArc(1.0));
  AG_SPLINE *out = nullptr;
  const double tol = 1e-5;
  EXPECT_EQ(ag_crv_fair(arc.get(), 4.5, 26, tol, 10, &out), 0);
  SplinePtr hold(out);
  ASSERT_TRUE(out);
  EXPECT_DOUBLE_EQ(*out->node0->t, 4.5);
  EXPECT_DOUBLE_EQ(*out->noden->t, 26);
  EXPECT_LT(FairDeviation(out, arc.get(), 4.5, 26), 2 * tol);
  // The ends are the curve's points, with its tangent directions.
  AG_CURVE *c = ag_crv_from_bs_copy(out);
  for (double t : {4.5, 26.0}) {
    double P[3], Q[3], T[3], U[3];
    ag_eval1_geom(t, arc.get(), t == 26 ? -1 : 1, P, T, nullptr);
    ag_eval1_geom(t, c, t == 26 ? -1 : 1, Q, U, nullptr);
    EXPECT_LT(ag_v_dist(P, Q, 3), 1e-12);
    EXPECT_LT(ag_v_dist(T, U, 3), 1e-9);
  }
  ag_db_crv(&c);
}

TEST(CrvFair, RefusalsBuildNothing) {
  SplinePtr arc(FairArc(0.0));
  SplinePtr six(FairArc(0.0, 6));
  struct Row {
    const char *name;
    AG_OB *crv;
    double t0, t1;
    int want;
  };
  const Row rows[] = {
      {"t0 = t1", arc.get(), 1, 1, -1},
      {"t1 beyond the domain", arc.get(), 1, 30.5, -1},
      {"t0 before the domain", arc.get(), -0.1, 1, -1},
      {"six dimensions", six.get(), 0.5, 1, -2},
      {"no curve", nullptr, 0.5, 1, -2},
  };
  for (const Row &r : rows) {
    AG_SPLINE *out = (AG_SPLINE *)&r;  // must be cleared
    EXPECT_EQ(ag_crv_fair(r.crv, r.t0, r.t1, 1e-5, 6, &out), r.want) << r.name;
    EXPECT_EQ(out, nullptr) << r.name;
  }
  std::vector<AG_OB *> many(129, arc.get());
  std::vector<AG_SPLINE *> res(129, (AG_SPLINE *)&rows);
  EXPECT_EQ(ag_crvs_compat(129, many.data(), 1e-5, 6, res.data()), -1);
  EXPECT_EQ(ag_crvs_compat(0, many.data(), 1e-5, 6, res.data()), -1);
  EXPECT_EQ(ag_crvs_compat(2, many.data(), 1e-5, 6, nullptr), -1);
  // A surface is no one-parameter object.
  AG_SURFACE *srf = ag_srf_bilinear(std::vector<double>{0, 0, 0}.data(),
                                    std::vector<double>{0, 1, 0}.data(),
                                    std::vector<double>{1, 0, 0}.data(),
                                    std::vector<double>{1, 1, 0}.data());
  AG_OB *mixed[2] = {arc.get(), srf};
  AG_SPLINE *two[2];
  EXPECT_EQ(ag_crvs_compat(2, mixed, 1e-5, 6, two), -2);
  EXPECT_EQ(two[0], nullptr);
  ag_ob_delete_as(&srf);
}

TEST(CrvFair, CompatibleCurvesShareKnots) {
  // Three curves of different shapes and dimensions, among them one of
  // six dimensions (compatibility takes any).
  SplinePtr a(FairArc(0.0)), b(FairArc(2.0, 2)), c(FairArc(-1.0, 6));
  AG_OB *curves[3] = {a.get(), b.get(), c.get()};
  AG_SPLINE *res[3] = {nullptr, nullptr, nullptr};
  const double tol = 1e-5;
  EXPECT_EQ(ag_crvs_compat(3, curves, tol, 10, res), 0);
  std::vector<SplinePtr> hold;
  for (AG_SPLINE *r : res) hold.emplace_back(r);
  for (int i = 0; i < 3; i++) ASSERT_TRUE(res[i]);
  const std::vector<double> k0 = NodeKnots(res[0]);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(NodeKnots(res[i]), k0) << i;
    EXPECT_EQ(res[i]->dim, ag_dim(curves[i]));
    EXPECT_LT(FairDeviation(res[i], curves[i], 0, 30), 2 * tol) << i;
  }
}

TEST(CrvFair, PairOrientation) {
  SplinePtr x(MakeClamped(3, 1, {-1, 0, 0, 1, 0, 0}));
  SplinePtr y(MakeClamped(3, 1, {0, -1, 0, 0, 1, 0}));
  SplinePtr arc(FairArc(0.0));
  SplinePtr rev(FairArc(0.0));
  ag_bs_reverse(rev.get());
  SplinePtr moved(FairArc(0.0));
  for (AG_CNODE *n = moved->node0; n; n = n->next) n->Pw[2] += 0.05;
  ag_bs_changed(moved.get());
  struct Row {
    const char *name;
    AG_OB *a, *b;
    int want;
  };
  const Row rows[] = {{"right angles", x.get(), y.get(), 2},
                      {"reversed copy", arc.get(), rev.get(), 0},
                      {"moved sideways", arc.get(), moved.get(), 1},
                      {"itself", arc.get(), arc.get(), 1},
                      {"missing", arc.get(), nullptr, -1}};
  for (const Row &r : rows) EXPECT_EQ(ag_crv_pair_orient(r.a, r.b), r.want) << r.name;
  // The threshold at the default angle tolerance.
  EXPECT_DOUBLE_EQ(3 * ag_sin_ang_tol, 0.026179606495121806);
  // Lines whose tangent sum falls just below or above it.
  for (double f : {0.99, 1.01}) {
    const double c = f * 0.026179606495121806 / 3, s = sqrt(1 - c * c);
    SplinePtr tilted(MakeClamped(3, 1, {-s, -c, 0, s, c, 0}));
    SplinePtr cross(MakeClamped(3, 1, {0, -1, 0, 0, 1, 0}));
    EXPECT_EQ(ag_crv_pair_orient(tilted.get(), cross.get()), f < 1 ? 2 : 1) << f;
  }
}

}  // namespace
