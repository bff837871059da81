// Surfaces of revolution and the revolved primitives: the exact results
// lie on their analytic surfaces at dense parameters, the recogniser
// confirms their types, and the angular parametrisation starts, turns and
// closes as documented.
#include <gtest/gtest.h>
#include <math.h>

#include <functional>

#include "spline_fixtures.h"
#include "srf_edit_util.h"
#include "srf_grid_rules.h"

namespace {

const double kPi = 3.141592653589793;

/* The largest |f(P)| over n x n points of the domain. */
double WorstOn(AG_SURFACE *s, const std::function<double(const double *)> &f, int n = 25) {
  const std::vector<double> d = Domain(s);
  double worst = 0;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      double P[3];
      ag_eval_srf_pt(d[0] + (d[1] - d[0]) * i / (n - 1), d[2] + (d[3] - d[2]) * j / (n - 1), s,
                     P);
      worst = fmax(worst, fabs(f(P)));
    }
  return worst;
}

TEST(SrfRev, CylinderAndCone) {
  const double A[3] = {0, 0, 0}, B[3] = {0, 0, 5};
  int status = -1;
  SrfPtr cyl(ag_srf_cylinder(A, B, 2.0, &status));
  ASSERT_TRUE(cyl);
  EXPECT_EQ(status, 0);
  EXPECT_GRID_OK(cyl.get());
  EXPECT_EQ(ag_srf_type(cyl.get()), AG_SRF_CYLINDER);
  AG_CYL_DATA *rec = (AG_CYL_DATA *)ag_srf_type_data(cyl.get(), nullptr);
  ASSERT_TRUE(rec);
  EXPECT_NEAR(rec->radius, 2.0, 1e-12);
  EXPECT_EQ(cyl->formu, 1);  // the angle runs in u and closes
  const std::vector<double> d = Domain(cyl.get());
  EXPECT_NEAR(d[0], 0.0, 1e-15);
  EXPECT_NEAR(d[1], 2 * kPi * 2, 1e-12);
  EXPECT_LT(WorstOn(cyl.get(), [](const double *P) { return hypot(P[0], P[1]) - 2; }), 1e-12);
  EXPECT_LT(WorstOn(cyl.get(), [](const double *P) { return fmin(P[2], 5 - P[2]) < -1e-12; }),
            0.5);
  // Radii 1e-6 apart are still a cylinder; further apart a cone.
  SrfPtr almost(ag_srf_cone(A, B, 1.0, 1.0000005, &status));
  EXPECT_EQ(almost->stype, AG_SRF_CYLINDER);
  SrfPtr cone(ag_srf_cone(A, B, 1.0, 3.0, &status));
  ASSERT_TRUE(cone);
  EXPECT_EQ(ag_srf_type(cone.get()), AG_SRF_CONE);
  EXPECT_LT(WorstOn(cone.get(), [](const double *P) { return hypot(P[0], P[1]) - (1 + 0.4 * P[2]); }),
            1e-12);
  // A vanishing axis is refused whatever the radii.
  EXPECT_FALSE(ag_srf_cone(A, A, 1.0, 2.0, &status));
  EXPECT_EQ(status, AG_REV_SHORT_AXIS);
  EXPECT_FALSE(ag_srf_cone(A, A, 1.0, 1.0, &status));
  EXPECT_EQ(status, AG_REV_SHORT_AXIS);
}

TEST(SrfRev, StartsAndTurnsAsDocumented) {
  SplinePtr profile(MakeLine(3, {1, 0, 0}, {1, 0, 1}, 0, 1));
  const double O[3] = {0, 0, 0}, Z[3] = {0, 0, 1};
  int status = -1;
  SrfPtr part(ag_srf_revolve(profile.get(), O, Z, 0, kPi / 2, 0, 0, &status));
  ASSERT_TRUE(part);
  EXPECT_EQ(part->stype, AG_SRF_REV);
  double P[3];
  std::vector<double> d = Domain(part.get());
  ag_eval_srf_pt(d[0], d[3], part.get(), P);
  EXPECT_NEAR(P[0], 0, 1e-15);
  EXPECT_NEAR(P[1], -1, 1e-15);
  ag_eval_srf_pt(d[0], d[2], part.get(), P);
  EXPECT_NEAR(P[0], 1, 1e-15);
  SrfPtr full(ag_srf_rev_full(profile.get(), O, Z, 0, 0, &status));
  ASSERT_TRUE(full);
  d = Domain(full.get());
  ag_eval_srf_pt(d[0], d[2], full.get(), P);
  EXPECT_NEAR(P[0], 0, 1e-15);
  EXPECT_NEAR(P[1], 1, 1e-15);
  ag_eval_srf_pt(d[0], d[2] + 0.25 * (d[3] - d[2]), full.get(), P);
  EXPECT_NEAR(P[0], 1, 1e-15);
  EXPECT_NEAR(P[1], 0, 1e-15);
  EXPECT_EQ(full->formv, 1);
  // A full sweep closes, one just short of it does not.
  SrfPtr whole(ag_srf_revolve(profile.get(), O, Z, 0, 2 * kPi, 0, 0, &status));
  SrfPtr short_of(ag_srf_revolve(profile.get(), O, Z, 0, 2 * kPi - 1e-5, 0, 0, &status));
  ASSERT_TRUE(whole && short_of);
  EXPECT_EQ(whole->formv, 1);
  EXPECT_EQ(short_of->formv, 0);
  // With a tolerance the circle is a cubic and the surface untyped.
  SrfPtr approx(ag_srf_rev_full(profile.get(), O, Z, 0, 1e-4, &status));
  ASSERT_TRUE(approx);
  EXPECT_EQ(approx->stype, 0);
  EXPECT_EQ(approx->ratv, 0);
  EXPECT_LT(WorstOn(approx.get(), [](const double *Q) { return hypot(Q[0], Q[1]) - 1; }), 2e-4);
}

TEST(SrfRev, ProfileOnTheAxisAtBothEnds) {
  // A half circle from the south to the north pole of the unit sphere.
  const double S[3] = {0, 0, -1}, E[3] = {1, 0, 0}, N[3] = {0, 0, 1}, O[3] = {0, 0, 0};
  int status = 0;
  SplinePtr half(ag_bs_circle_bld(S, E, N, 3, &status));
  ASSERT_TRUE(half);
  ag_bs_reparam(half.get(), 3.0, 5.0);  // the middle is at 4, not at 1
  SrfPtr s(ag_srf_rev_full(half.get(), O, N, 0, 0, &status));
  ASSERT_TRUE(s);
  const std::vector<double> d = Domain(s.get());
  EXPECT_NEAR(d[3] - d[2], 2 * kPi, 1e-12);
  EXPECT_LT(WorstOn(s.get(), [](const double *P) { return ag_v_len(P, 3) - 1; }), 1e-12);
}

TEST(SrfRev, SphereTorusAndPatch) {
  const double C[3] = {1, -2, 0.5}, Z[3] = {0, 0, 1};
  int status = -1;
  SrfPtr sph(ag_srf_sphere(C, 3.0, &status));
  ASSERT_TRUE(sph);
  EXPECT_GRID_OK(sph.get());
  EXPECT_EQ(ag_srf_type(sph.get()), AG_SRF_SPHERE);
  AG_SPH_DATA *sd = (AG_SPH_DATA *)ag_srf_type_data(sph.get(), nullptr);
  ASSERT_TRUE(sd);
  EXPECT_NEAR(sd->radius, 3.0, 1e-12);
  auto on_sphere = [&C](const double *P) { return ag_v_dist(P, C, 3) - 3.0; };
  EXPECT_LT(WorstOn(sph.get(), on_sphere), 1e-12);
  EXPECT_FALSE(ag_srf_sphere(C, 0.0, &status));
  EXPECT_EQ(status, 1);

  SrfPtr tor(ag_srf_torus(C, Z, 4.0, 1.0, &status));
  ASSERT_TRUE(tor);
  EXPECT_EQ(ag_srf_type(tor.get()), AG_SRF_TORUS);
  EXPECT_EQ(tor->formu, 1);
  EXPECT_LT(WorstOn(tor.get(), [&C](const double *P) {
              const double rho = hypot(P[0] - C[0], P[1] - C[1]) - 4.0, z = P[2] - C[2];
              return hypot(rho, z) - 1.0;
            }), 1e-12);
  const double zero[3] = {0, 0, 0};
  EXPECT_FALSE(ag_srf_torus(C, zero, 4.0, 1.0, &status));
  EXPECT_EQ(status, 2);

  const double ref[3] = {4, -2, 0.5};
  SrfPtr patch(ag_srf_sph_patch(C, 3.0, Z, ref, 0.3, 1.2, 1.0, -0.5, &status));
  ASSERT_TRUE(patch);
  EXPECT_EQ(ag_srf_type(patch.get()), AG_SRF_SPHERE);
  EXPECT_LT(WorstOn(patch.get(), on_sphere), 1e-12);
  EXPECT_FALSE(ag_srf_sph_patch(C, 3.0, Z, C, 0.3, 1.2, 1.0, -0.5, &status));
  EXPECT_EQ(status, 3);
}

TEST(SrfRev, TubeWithABottomPlate) {
  const double A[3] = {0, 0, 4}, B[3] = {0, 0, 1};
  int status = -1;
  SrfPtr tube(ag_bld_tube_srfs(A, B, 1.0, 0.5, 1, 0, &status));
  ASSERT_TRUE(tube);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ag_srf_type(tube.get()), AG_SRF_REV);
  // The profile corners lie at the v knots, at angle u = 0.
  bool inner_bottom = false, hole = false;
  const AG_SNODE *x = tube->node0;
  for (; x; x = x->vnext) {
    double P[3];
    ag_eval_srf_pt(*tube->node0->u, *x->v, tube.get(), P);
    const double rho = hypot(P[0], P[1]), h = P[2] - B[2];
    if (fabs(h - 0.5) < 1e-12 && fabs(rho - 1.0) < 1e-12) inner_bottom = true;
    if (fabs(h - 0.5) < 1e-12 && fabs(rho - 0.005) < 1e-12) hole = true;
  }
  EXPECT_TRUE(inner_bottom);
  EXPECT_TRUE(hole);
  EXPECT_FALSE(ag_bld_tube_srfs(A, A, 1.0, 0.5, 0, 0, &status));
  EXPECT_EQ(status, 2);
  EXPECT_FALSE(ag_bld_tube_srfs(A, B, 0.0, 0.5, 0, 0, &status));
  EXPECT_EQ(status, 1);
}

}  // namespace
