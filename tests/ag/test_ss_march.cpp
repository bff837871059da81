/* test_ss_march.cpp: the side two touching surfaces part to along a
 * direction: a sphere touching a plane from either side, with either
 * face turned over; two equal cylinders along their common ruling; a C1
 * sheet whose curvature changes sign across a knot line; failures. */
#include <gtest/gtest.h>
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_ss_march.h"
#include "analytic_fixtures.h"
#include "topo_fixtures.h"

namespace {

struct MarchSrf {
  AG_SURFACE *s;
  explicit MarchSrf(AG_SURFACE *x) : s(x) {}
  ~MarchSrf() { ag_ob_delete_as(&s); }
};

/* (u, v) of P on srf. */
void MarchUv(AG_SURFACE *srf, const double *P, double *uv) {
  double Q[3] = {P[0], P[1], P[2]};
  int st = 0;
  uv[0] = uv[1] = 0.5;
  ASSERT_EQ(ag_pt_on_srf_uv2(srf, Q, &uv[0], &uv[1], 1e-9, &st), 1);
}

/* Tangency code of the two face normals at the points. */
int MarchTan(AG_SURFACE *A, const double *uvA, int flipA, AG_SURFACE *B, const double *uvB,
             int flipB) {
  double nA[3], nB[3];
  EXPECT_GE(ag_eval2_nrm(uvA[0], uvA[1], A, 1, nA), 0);
  EXPECT_GE(ag_eval2_nrm(uvB[0], uvB[1], B, 1, nB), 0);
  double d = ag_v_dot(nA, nB, 3);
  if (flipA != flipB) d = -d;
  return d > 0 ? 1 : -1;
}

/* The unit sphere about the origin touching the plane x = s (s = +-1) at
 * (s, 0, 0); the plane's own normal is +x.  A (the plane) decides the
 * side: the sphere bends away from the plane on the side of -s, so along
 * the plane's face normal it lies below the plane for s = +1 (A's normal
 * towards the empty side: separation of A over B positive) and above for
 * s = -1. */
TEST(SsMarchStep, SphereTouchingAPlaneFromEitherSide) {
  SrfSpec spec = SphereSpec(1.0);
  SrfPtr sph = ReadSurface(spec);
  ASSERT_TRUE(sph);
  const double dir[3] = {0, 0, 1};
  for (int s = -1; s <= 1; s += 2)
    for (int flipP = 0; flipP < 2; flipP++)
      for (int flipS = 0; flipS < 2; flipS++) {
        SCOPED_TRACE(testing::Message() << "side " << s << " flipP " << flipP << " flipS "
                                        << flipS);
        MarchSrf pln(PlanePatch({double(s), -2, -2}, {double(s), 2, -2}, {double(s), -2, 2}));
        const double P[3] = {double(s), 0, 0};
        double uvP[2], uvS[2];
        MarchUv(pln.s, P, uvP);
        MarchUv(sph.get(), P, uvS);
        const int tan = MarchTan(pln.s, uvP, flipP, sph.get(), uvS, flipS);
        int m1 = 0, m2 = 0, status = 7;
        ASSERT_EQ(ag_ss_march_step(dir, tan, flipP, uvP, pln.s, flipS, uvS, sph.get(), &m1,
                                   &m2, &status),
                  0);
        EXPECT_EQ(status, 0);
        /* The plane's normal is +x (x = s plane: PlanePatch's u along +y,
         * v along +z).  The sphere lies on the -s side of the plane; A's
         * separation over B along A's face normal is positive when that
         * normal points away from the sphere. */
        const int away = (flipP ? -1 : 1) * s > 0 ? 1 : 0;
        EXPECT_EQ(m1, away ? -2 : 2);
        EXPECT_EQ(m2, m1);
        /* The same pair from the sphere's side keeps the sphere's own
         * bending (outward normal: the sphere curves away from it). */
        ASSERT_EQ(ag_ss_march_step(dir, tan, flipS, uvS, sph.get(), flipP, uvP, pln.s, &m1,
                                   &m2, &status),
                  0);
        double nS[3];
        ASSERT_GE(ag_eval2_nrm(uvS[0], uvS[1], sph.get(), 1, nS), 0);
        const int outward = (ag_v_dot(nS, P, 3) > 0) != (flipS != 0);
        EXPECT_EQ(m1, outward ? 2 : -2);
        /* A term keeps its face's sign: turning the sphere's face over
         * with the code held turns the answer. */
        int n1 = 0, n2 = 0;
        ASSERT_EQ(ag_ss_march_step(dir, tan, !flipS, uvS, sph.get(), flipP, uvP, pln.s, &n1,
                                   &n2, &status),
                  0);
        EXPECT_EQ(n1, -m1);
      }
}

/* Two cylinders of radius 1 about parallel axes 2 apart touch along the
 * ruling x = 1; along it both terms vanish. */
TEST(SsMarchStep, EqualCylindersAlongTheirCommonRuling) {
  const double a0[3] = {0, 0, -1}, a1[3] = {0, 0, 1}, b0[3] = {2, 0, -1}, b1[3] = {2, 0, 1};
  int st = 0;
  MarchSrf A(ag_srf_cylinder(a0, a1, 1.0, &st));
  MarchSrf B(ag_srf_cylinder(b0, b1, 1.0, &st));
  ASSERT_TRUE(A.s && B.s);
  const double P[3] = {1, 0, 0.3}, along[3] = {0, 0, 1}, across[3] = {0, 1, 0};
  double uvA[2], uvB[2];
  MarchUv(A.s, P, uvA);
  MarchUv(B.s, P, uvB);
  const int tan = MarchTan(A.s, uvA, 0, B.s, uvB, 0);
  EXPECT_EQ(tan, -1);
  double nA[3];
  ASSERT_GE(ag_eval2_nrm(uvA[0], uvA[1], A.s, 1, nA), 0);
  int m1 = 0, m2 = 0, status = 0;
  ASSERT_EQ(ag_ss_march_step(along, tan, 0, uvA, A.s, 0, uvB, B.s, &m1, &m2, &status), 0);
  EXPECT_EQ(abs(m1), 3);
  EXPECT_EQ(m2, m1);
  /* Across the ruling both bend away from each other. */
  ASSERT_EQ(ag_ss_march_step(across, tan, 0, uvA, A.s, 0, uvB, B.s, &m1, &m2, &status), 0);
  EXPECT_EQ(m1, nA[0] > 0 ? 2 : -2);
}

/* A C1 cubic sheet z(u) over [0, 2] with a double knot at u = 1 where z''
 * jumps from -12 to +12 (x = u, y = v), against its tangent plane there:
 * along +u the terms come from the right span, and m2 from the left. */
TEST(SsMarchStep, CurvatureChangingSignAcrossAKnotLine) {
  const double xs[6] = {0, 1.0 / 3, 2.0 / 3, 4.0 / 3, 5.0 / 3, 2}, zs[6] = {0, 0, 1, -1, 0, 0};
  SrfSpec spec = GridSpec(3, 3, 3, {0, 1, 2}, {0, 1}, [&](int i, int j) {
    return std::vector<double>{xs[i], j / 3.0, zs[i]};
  }, 0, 2, 1);
  SrfPtr sheet = ReadSurface(spec);
  ASSERT_TRUE(sheet);
  /* At (1, 0.5): point (1, 0.5, 0), Su = (1, 0, -3), Sv = (0, 1, 0). */
  MarchSrf pln(PlanePatch({0, 0, 3}, {2, 0, -3}, {0, 1, 3}));
  const double uvA[2] = {1, 0.5}, uvB[2] = {0.5, 0.5};
  double dir[3] = {1, 0, -3};
  ag_v_unit(dir, 3);
  const int tan = MarchTan(sheet.get(), uvA, 0, pln.s, uvB, 0);
  int m1 = 0, m2 = 0, status = 0;
  ASSERT_EQ(ag_ss_march_step(dir, tan, 0, uvA, sheet.get(), 0, uvB, pln.s, &m1, &m2, &status),
            0);
  EXPECT_EQ(m1, -m2);
  EXPECT_EQ(abs(m1), 2);
  /* Backwards the spans exchange roles. */
  double back[3];
  ag_v_neg(dir, back, 3);
  int b1 = 0, b2 = 0;
  ASSERT_EQ(
      ag_ss_march_step(back, tan, 0, uvA, sheet.get(), 0, uvB, pln.s, &b1, &b2, &status), 0);
  EXPECT_EQ(b1, m2);
  EXPECT_EQ(b2, m1);
  /* Off the knot line both answers agree. */
  const double off[2] = {0.5, 0.5};
  ASSERT_EQ(ag_ss_march_step(dir, tan, 0, off, sheet.get(), 0, uvB, pln.s, &m1, &m2, &status),
            0);
  EXPECT_EQ(m1, m2);
}

TEST(SsMarchStep, AFailedEvaluationNamesTheSurface) {
  MarchSrf pln(PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  const double uv[2] = {0.5, 0.5}, dir[3] = {1, 0, 0}, normal[3] = {0, 0, 1};
  int m1 = 9, m2 = 9, status = 0;
  EXPECT_EQ(ag_ss_march_step(dir, 1, 0, uv, nullptr, 0, uv, pln.s, &m1, &m2, &status), 1);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(m1, 0);
  EXPECT_EQ(ag_ss_march_step(dir, 1, 0, uv, pln.s, 0, uv, nullptr, &m1, &m2, &status), 2);
  EXPECT_EQ(status, 2);
  /* A direction along the normal has no parameter direction. */
  EXPECT_EQ(ag_ss_march_step(normal, 1, 0, uv, pln.s, 0, uv, pln.s, &m1, &m2, &status), 1);
}

}  // namespace
