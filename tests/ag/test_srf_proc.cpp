/* test_srf_proc.cpp: the callback-driven bicubic fit: a bicubic is
 * reproduced by the first fit from its two end lines, the refinement limit
 * caps the fits, a failing twist gives its code, and a sphere patch
 * fitted to 1e-4 stays within it at dense samples. */
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag_srf_proc.h"
#include "srf_fixtures.h"

namespace {

/* A chain of one-double points over the values. */
struct Chain {
  std::vector<double> v;
  std::vector<AG_CPOINT> nodes;
  explicit Chain(const std::vector<double> &values) : v(values), nodes(values.size()) {
    for (size_t k = 0; k < v.size(); k++) {
      nodes[k].P = &v[k];
      nodes[k].next = k + 1 < v.size() ? &nodes[k + 1] : nullptr;
      nodes[k].prev = k ? &nodes[k - 1] : nullptr;
    }
  }
  const AG_CPOINT *head() const { return &nodes[0]; }
};

/* Callbacks over a kernel surface: the point and the partials. */
int srf_pt(double u, double v, void *d, double *out) {
  return ag_eval_srf_pt(u, v, (AG_SURFACE *)d, out) < 0;
}
int srf_partial(double u, double v, void *d, double *out, int which) {
  double P[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
  if (ag_eval_srf_d2(u, v, (AG_SURFACE *)d, P, Su, Sv, Suu, Suv, Svv) < 0) return 1;
  ag_v_copy(which == 0 ? Su : which == 1 ? Sv : Suv, out, 3);
  return 0;
}
int srf_du(double u, double v, void *d, double *out) { return srf_partial(u, v, d, out, 0); }
int srf_dv(double u, double v, void *d, double *out) { return srf_partial(u, v, d, out, 1); }
int srf_twist(double u, double v, void *d, double *out) { return srf_partial(u, v, d, out, 2); }
int bad_twist(double, double, void *, double *) { return 7; }

/* The sphere R (cos v cos u, cos v sin u, sin v), R = 2. */
const double kR = 2.0;
int sph_pt(double u, double v, void *, double *o) {
  o[0] = kR * cos(v) * cos(u);
  o[1] = kR * cos(v) * sin(u);
  o[2] = kR * sin(v);
  return 0;
}
int sph_du(double u, double v, void *, double *o) {
  o[0] = -kR * cos(v) * sin(u);
  o[1] = kR * cos(v) * cos(u);
  o[2] = 0;
  return 0;
}
int sph_dv(double u, double v, void *, double *o) {
  o[0] = -kR * sin(v) * cos(u);
  o[1] = -kR * sin(v) * sin(u);
  o[2] = kR * cos(v);
  return 0;
}
int sph_twist(double u, double v, void *, double *o) {
  o[0] = kR * sin(v) * sin(u);
  o[1] = -kR * sin(v) * cos(u);
  o[2] = 0;
  return 0;
}

TEST(SrfProc, BicubicIsReproducedByTheFirstFitFromItsEnds) {
  SrfPtr S = ReadSurface(CubicPatchSpec());
  ASSERT_TRUE(S);
  const Chain us({0, 1}), vs({0, 1});
  int it = -1, status = -1;
  AG_SURFACE *F = ag_srf_proc(srf_pt, srf_du, srf_dv, srf_twist, us.head(), vs.head(), S.get(),
                              1e-9, 5, &it, &status);
  ASSERT_TRUE(F);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(it, 1);
  EXPECT_EQ(F->mu, 3);
  EXPECT_EQ(F->nu, 1);  // the two end lines alone
  for (int i = 0; i <= 20; i++)
    for (int j = 0; j <= 20; j++) {
      double P[3], Q[3];
      ag_eval_srf_pt(i / 20.0, j / 20.0, F, P);
      ag_eval_srf_pt(i / 20.0, j / 20.0, S.get(), Q);
      EXPECT_LE(ag_v_dist(P, Q, 3), 1e-12);
    }
  ag_db_srf(&F);
}

TEST(SrfProc, RefinementLimitCapsTheFits) {
  const Chain us({0, 1.5}), vs({-0.7, 0.7});
  for (int max_refine : {0, 1, 2}) {
    int it = -1, status = -1;
    AG_SURFACE *F = ag_srf_proc(sph_pt, sph_du, sph_dv, sph_twist, us.head(), vs.head(), nullptr,
                                1e-12, max_refine, &it, &status);
    ASSERT_TRUE(F);
    EXPECT_EQ(it, max_refine + 1);
    ag_db_srf(&F);
  }
}

TEST(SrfProc, TwistFailureGivesItsCode) {
  const Chain us({0, 1}), vs({0, 1});
  int it = -1, status = 0;
  EXPECT_EQ(ag_srf_proc(sph_pt, sph_du, sph_dv, bad_twist, us.head(), vs.head(), nullptr, 1e-4,
                        3, &it, &status),
            nullptr);
  EXPECT_EQ(status, 7);
  EXPECT_EQ(it, 0);
}

TEST(SrfProc, SpherePatchFittedToATolerance) {
  const Chain us({0, 0.8, 1.6}), vs({-0.6, 0.0, 0.7});
  const double tol = 1e-4;
  int it = -1, status = -1;
  AG_SURFACE *F = ag_srf_proc(sph_pt, sph_du, sph_dv, sph_twist, us.head(), vs.head(), nullptr,
                              tol, 10, &it, &status);
  ASSERT_TRUE(F);
  EXPECT_EQ(status, 0);
  EXPECT_GT(it, 1);
  EXPECT_LT(it, 11);
  double worst = 0;
  for (int i = 0; i <= 60; i++)
    for (int j = 0; j <= 60; j++) {
      const double u = 1.6 * i / 60, v = -0.6 + 1.3 * j / 60;
      double P[3], Q[3];
      ag_eval_srf_pt(u, v, F, P);
      sph_pt(u, v, nullptr, Q);
      worst = fmax(worst, ag_v_dist(P, Q, 3));
    }
  EXPECT_LE(worst, tol);
  ag_db_srf(&F);
}

}  // namespace
