/* test_srf_level.cpp: hodographs, Bernstein products and level-function
 * patches on small patches whose answers are known exactly (the random
 * patches against sympy are in peer/test_peer_ag_level.cpp). */
#include <gtest/gtest.h>
#include <math.h>

#include "af_malloc_fail.h"
#include "ag_test_util.h"
#include "bez_patch.h"

namespace {
// ag_db_srf takes the address of the pointer, so it gets the address of the by-value parameter
// here. unique_ptr does not call its deleter for null, so an empty Patch frees nothing.
struct SrfDeleter {
  void operator()(AG_SURFACE *s) const { ag_db_srf(&s); }
};
typedef std::unique_ptr<AG_SURFACE, SrfDeleter> Patch;

/* A bilinear patch with corners P00, P10 (u), P01 (v), P11. */
Patch Bilinear(const std::vector<double> &p00, const std::vector<double> &p10,
               const std::vector<double> &p01, const std::vector<double> &p11) {
  // The net is stored with the v index running fastest, so the order is P00, P01, P10, P11 and p01
  // goes in before p10. Swapping the two would exchange u and v and turn the normal round.
  std::vector<double> cps = p00;
  cps.insert(cps.end(), p01.begin(), p01.end());
  cps.insert(cps.end(), p10.begin(), p10.end());
  cps.insert(cps.end(), p11.begin(), p11.end());
  return Patch(MakeBezPatch(3, 1, 1, 0, cps));
}
}  // namespace

TEST(SrfLevel, BilinearHodographHasTwoEqualColumns) {
  // The u derivative of a bilinear patch does not depend on u, yet the result keeps degree 1 in u,
  // so the same difference must stand at both u indices. It is P10 - P00 = (2, 0, 1) for j = 0 and
  // P11 - P01 = (1, 1, 2) for j = 1, small integers that can be compared exactly.
  Patch S = Bilinear({0, 0, 0}, {2, 0, 1}, {0, 3, 0}, {1, 4, 2});
  Patch D(ag_srf_du(S.get()));
  ASSERT_TRUE(D);
  EXPECT_EQ(D->mu, 1);
  EXPECT_EQ(D->mv, 1);
  for (int j = 0; j <= 1; j++) {
    std::vector<double> want(3);
    for (int k = 0; k < 3; k++) want[k] = PatchCp(S.get(), 1, j)[k] - PatchCp(S.get(), 0, j)[k];
    EXPECT_EQ(PatchCp(D.get(), 0, j), want);
    EXPECT_EQ(PatchCp(D.get(), 1, j), want);
  }
  // Both lower limits come first, then both upper ones.
  double dom[4] = {};
  ag_domain(D.get(), dom);
  EXPECT_EQ(dom[0], 0.0);
  EXPECT_EQ(dom[1], 0.0);
  EXPECT_EQ(dom[2], 1.0);
  EXPECT_EQ(dom[3], 1.0);
  // The source's current node must stand at its first node after the derivative has been taken.
  EXPECT_EQ(S->node, S->node0);
  Patch Dv(ag_srf_dv(S.get()));
  EXPECT_EQ(PatchCp(Dv.get(), 1, 0), PatchCp(Dv.get(), 1, 1));
}

TEST(SrfLevel, NormalPatchOfAPlanarParallelogramIsConstant) {
  // P11 = P10 + P01 with P00 at the origin, so both tangents are constant and so is their cross
  // product. A constant in Bernstein form has every coefficient equal to it, so the check holds at
  // whatever degrees N comes back with.
  Patch S = Bilinear({0, 0, 0}, {1, 1, 0}, {0, 1, 1}, {1, 2, 1});
  Patch N(ag_srf_nrm_srf(S.get()));
  ASSERT_TRUE(N);
  const double n[3] = {1, -1, 1};  // (1,1,0) x (0,1,1)
  for (int i = 0; i <= N->mu; i++)
    for (int j = 0; j <= N->mv; j++) {
      const std::vector<double> p = PatchCp(N.get(), i, j);
      for (int k = 0; k < 3; k++) EXPECT_NEAR(p[k], n[k], 1e-15) << i << j;
    }
}

TEST(SrfLevel, ProductWithTheConstantRaisesTheOtherFactor) {
  std::vector<double> cps;
  for (int i = 0; i < 12; i++) cps.push_back(i * i * 0.5 - 3);
  Patch A(MakeBezPatch(1, 1, 1, 0, {1, 2, 3, 4}));
  Patch B(MakeBezPatch(1, 2, 3, 0, cps));
  // Degrees add in a product: (1, 1) with (2, 3) gives (3, 4), hence 4 x 5 = 20 coefficients.
  Patch Q(MakeBezPatch(1, 3, 4, 0, std::vector<double>(20, 0.0)));
  // Component 1 of A lies past its single coordinate and counts as the constant 1, so Q must be B
  // raised by one degree each way. Raising keeps the corners: B has 8 * 8 * 0.5 - 3 = 29 at (2,
  // 0), and Q must have it at (3, 0).
  ag_srf_bez_prod_acc(A.get(), 1, B.get(), 0, 1.0, Q.get(), 0);
  EXPECT_DOUBLE_EQ(PatchCp(Q.get(), 0, 0)[0], PatchCp(B.get(), 0, 0)[0]);
  EXPECT_DOUBLE_EQ(PatchCp(Q.get(), 3, 0)[0], PatchCp(B.get(), 2, 0)[0]);
  EXPECT_DOUBLE_EQ(PatchCp(Q.get(), 0, 4)[0], PatchCp(B.get(), 0, 3)[0]);
  EXPECT_DOUBLE_EQ(PatchCp(Q.get(), 3, 4)[0], PatchCp(B.get(), 2, 3)[0]);
  // And in the interior: the same polynomial (degree raising).
  for (double u : {0.2, 0.7})
    for (double v : {0.1, 0.55})
      EXPECT_NEAR(BezRaw(Q.get(), u, v)[0], BezRaw(B.get(), u, v)[0], 1e-13);
  // The product of the two proper components at a sample.
  Patch P(MakeBezPatch(1, 3, 4, 0, std::vector<double>(20, 0.0)));
  ag_srf_bez_prod_acc(A.get(), 0, B.get(), 0, -2.0, P.get(), 0);
  EXPECT_NEAR(BezRaw(P.get(), 0.3, 0.6)[0],
              -2.0 * BezRaw(A.get(), 0.3, 0.6)[0] * BezRaw(B.get(), 0.3, 0.6)[0], 1e-12);
}

TEST(SrfLevel, PlaneDistanceOfAHomogeneousPatch) {
  // Weighted corners: (w x, w y, w z, w).
  const double w[4] = {1, 2, 0.5, 3};
  const double x[4][3] = {{0, 0, 1}, {0, 1, 2}, {1, 0, -1}, {1, 1, 4}};
  std::vector<double> cps;
  for (int k = 0; k < 4; k++) {
    for (int c = 0; c < 3; c++) cps.push_back(w[k] * x[k][c]);
    cps.push_back(w[k]);
  }
  Patch S(MakeBezPatch(3, 1, 1, -1, cps));
  const double s = 1.0 / sqrt(3.0);
  const double plane[4] = {s, s, s, -0.5};
  Patch F(ag_srf_plane_dist_srf(S.get(), plane));
  ASSERT_TRUE(F);
  EXPECT_EQ(F->dim, 1);
  EXPECT_EQ(F->ratu, 0);
  for (int k = 0; k < 4; k++) {
    // The plane form is applied to the homogeneous point, so the result is the distance times the
    // weight, with no division. For k = 3 it is 3 * (6 / sqrt(3) - 0.5), about 8.892.
    const double want = w[k] * (s * (x[k][0] + x[k][1] + x[k][2]) - 0.5);
    EXPECT_NEAR(PatchCp(F.get(), k / 2, k % 2)[0], want, 1e-15);
  }
}

TEST(SrfLevel, SilhouetteDegrees) {
  std::vector<double> cps;
  for (int i = 0; i < 3 * 4 * 3; i++) cps.push_back(sin(i));
  Patch S(MakeBezPatch(3, 2, 3, 0, cps));
  // The fourth value tells a direction (0) from an eye point (1). Xu x Xv has degrees (2 * 2 - 1,
  // 2 * 3 - 1) = (3, 5), which a fixed direction leaves alone; an eye brings in the patch itself
  // as another factor of degrees (2, 3), giving (5, 8).
  const double dir[4] = {0, 0, 1, 0}, eye[4] = {1, 2, 3, 1};
  Patch F(ag_srf_horizon_fn_srf(S.get(), dir));
  ASSERT_TRUE(F);
  EXPECT_EQ(F->mu, 3);
  EXPECT_EQ(F->mv, 5);
  Patch G(ag_srf_horizon_fn_srf(S.get(), eye));
  ASSERT_TRUE(G);
  EXPECT_EQ(G->mu, 5);
  EXPECT_EQ(G->mv, 8);
}

TEST(SrfLevel, SilhouetteOfOneWeightThroughoutKeepsThePolynomialDegree) {
  // The same bicubic as a polynomial and in homogeneous form with every
  // weight W: (W x, W y, W z, W) has W^2 (Xu x Xv) and the factor W, so
  // the function is W^3 times the polynomial's, at its degrees.  Weights
  // that differ keep the rational degrees 3 m - 1.
  std::vector<double> cps, hom, varied;
  // The net is a height field: x = i / 4 and y = i % 4 by integer division, with a sine for z.
  for (int i = 0; i < 16; i++)
    for (int k = 0; k < 3; k++) cps.push_back(k == 2 ? sin(1.7 * i) : (k ? i % 4 : i / 4));
  const double W = 2.0;
  for (int i = 0; i < 16; i++) {
    const double w = 1.0 + 0.1 * i;
    for (int k = 0; k < 3; k++) {
      hom.push_back(W * cps[3 * i + k]);
      varied.push_back(w * cps[3 * i + k]);
    }
    hom.push_back(W);
    varied.push_back(w);
  }
  Patch P(MakeBezPatch(3, 3, 3, 0, cps)), H(MakeBezPatch(3, 3, 3, -1, hom)),
      V(MakeBezPatch(3, 3, 3, -1, varied));
  const double dir[4] = {0.3, -0.4, 1.0, 0};
  Patch FP(ag_srf_horizon_fn_srf(P.get(), dir)), FH(ag_srf_horizon_fn_srf(H.get(), dir)),
      FV(ag_srf_horizon_fn_srf(V.get(), dir));
  ASSERT_TRUE(FP && FH && FV);
  EXPECT_EQ(FH->mu, FP->mu);
  EXPECT_EQ(FH->mv, FP->mv);
  EXPECT_EQ(FP->mu, 5);
  for (double u : {0.0, 0.3, 0.85})
    for (double v : {0.1, 0.5, 1.0})
      EXPECT_NEAR(BezRaw(FH.get(), u, v)[0], W * W * W * BezRaw(FP.get(), u, v)[0], 1e-12);
  // Weights from 1.0 to 2.5 share no common factor to take out, so the degree is 3 * 3 - 1 = 8
  // where the polynomial has 2 * 3 - 1 = 5.
  EXPECT_EQ(FV->mu, 8);
  EXPECT_EQ(FV->mv, 8);
}

TEST(SrfLevel, ZeroLightDirectionAllocatesNothing) {
  Patch S = Bilinear({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0});
  const double view[3] = {0, 0, 1}, light[3] = {0, 0, 0}, c = 0.5;
  const AG_SRF_REFLECT rec = {view, light, &c};
  // The limit is set far above any count reached here, so the object serves as a counter. It is
  // made after S so that building the patch is not counted.
  MallocFailure watch(1000000);
  EXPECT_EQ(ag_srf_reflect_fn_srf(S.get(), &rec), nullptr);
  EXPECT_EQ(watch.calls(), 0);
}

TEST(SrfLevel, ReflectionOfAPlaneIsConstant) {
  // N = (0, 0, 1) everywhere; V = z, L tilted: 2 (N.V)(N.L) - (V.L + c).
  Patch S = Bilinear({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0});
  const double view[3] = {0, 0, 2}, light[3] = {0, 3, 3}, c = 0.25;
  const AG_SRF_REFLECT rec = {view, light, &c};
  Patch F(ag_srf_reflect_fn_srf(S.get(), &rec));
  ASSERT_TRUE(F);
  // View and light are given with lengths other than 1 and must be normalized: V = (0, 0, 1) and L
  // = (0, h, h). Then N.V = 1 and N.L = V.L = h, so the value is 2h - (h + 0.25), about 0.457.
  const double h = sqrt(0.5), want = 2 * h - (h + c);
  EXPECT_NEAR(BezRaw(F.get(), 0.3, 0.8)[0], want, 1e-15);
  EXPECT_NE(F->box, nullptr);
}

TEST(SrfLevel, FailedAllocationsLeaveNothing) {
  std::vector<double> cps;
  // Each fourth value is a weight, and adding 2 to the cosine keeps it between 1 and 3.
  for (int i = 0; i < 4 * 3 * 4; i++) cps.push_back(cos(i) + (i % 4 == 3 ? 2 : 0));
  Patch S(MakeBezPatch(3, 2, 2, -1, cps));
  const double e[4] = {0.3, 0.4, 0.5, 1};
  const double view[3] = {0, 0, 1}, light[3] = {1, 0, 1}, c = 0;
  const AG_SRF_REFLECT rec = {view, light, &c};
  // The failure point moves on in steps of 7 (1, 8, 15 and so on) until both calls finish without
  // reaching it, which ends the loop; 4000 is only an upper bound.
  for (int nth = 1; nth < 4000; nth += 7) {
    MallocFailure fail(nth);
    Patch F(ag_srf_horizon_fn_srf(S.get(), e));
    Patch G(ag_srf_reflect_fn_srf(S.get(), &rec));
    if (!fail.fired()) break;
    EXPECT_TRUE(!F || !G) << nth;  // whatever failed came back null, leak-free
  }
}
