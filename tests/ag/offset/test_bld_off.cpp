/* test_bld_off.cpp: level-set curve pairs on surfaces of faces: plane
 * sections of a sphere on their analytic circles with the (u, v) curve's
 * image on the 3-D curve, a straight section of a plane as straight
 * cubics with (u, v) quadratics, the caller's surface back in the header,
 * and faces through the level-curve walk. */
#include <gtest/gtest.h>
#include <math.h>

#include "ag/ag_level_crvs.h"
#include "offset_util.h"

namespace {

AG_SURFACE *plane_fn(AG_SURFACE *patch, void *data) {
  return ag_srf_plane_dist_srf(patch, static_cast<const double *>(data));
}

struct Pair {
  AG_CURVE *crv, *pcrv;
};
std::vector<Pair> Pairs(AG_XSS_HEADER *h) {
  std::vector<Pair> out;
  for (AG_XSS_CSEG *c = h->cseg0; c;) {
    out.push_back({c->crv, c->pcrvA});
    c = c->next == h->cseg0 ? nullptr : c->next;
  }
  return out;
}

void Domain(AG_CURVE *c, double *t0, double *t1) {
  *t0 = *c->bs0->node0->t;
  *t1 = *c->bs0->prev->noden->t;
}

TEST(BldOff, SphereSectionsLieOnTheirCircles) {
  const double C[3] = {0, 0, 0}, R = 2.0;
  SurfPtr S(MakeSphere(C, R));
  ASSERT_TRUE(S);
  for (double s : {0.0, 0.5 * R, 0.9 * R}) {
    SCOPED_TRACE(s);
    const double ftol = 1e-4;
    AG_XSS_HEADER *h = ag_bld_xssh(nullptr, S.get(), 0.0, ftol, nullptr, nullptr, nullptr);
    ASSERT_TRUE(h);
    const double plane[4] = {0, 0, 1, -s};
    int status = 0;
    ag_bld_off(h, plane_fn, (void *)plane, 1, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(h->srfB, S.get());
    EXPECT_EQ(h->zero_fn, nullptr);
    const auto pairs = Pairs(h);
    ASSERT_GE(pairs.size(), 1u);
    const double rho = sqrt(R * R - s * s);
    for (const Pair &p : pairs) {
      ASSERT_TRUE(p.crv && p.pcrv);
      EXPECT_EQ(p.crv->dim, 3);
      EXPECT_EQ(p.pcrv->dim, 2);
      double t0, t1;
      Domain(p.crv, &t0, &t1);
      for (int k = 0; k <= 100; k++) {
        const double t = t0 + (t1 - t0) * k / 100.0;
        double X[3], uv[3] = {0, 0, 0}, Y[3];
        ag_eval_crv_pt(t, p.crv, X);
        EXPECT_NEAR(hypot(X[0], X[1]), rho, ftol);
        EXPECT_NEAR(X[2], s, ftol);
        ag_eval_crv_pt(t, p.pcrv, uv);
        ag_eval_srf_pt(uv[0], uv[1], S.get(), Y);
        EXPECT_NEAR(Y[2], s, ftol);
        EXPECT_NEAR(hypot(Y[0], Y[1]), rho, ftol);
      }
    }
    ag_ob_delete_as(&h);
  }
}

TEST(BldOff, StraightSectionIsStraightCubicsAndQuadratics) {
  SrfPtr S = ReadSurface(GridSpec(3, 1, 1, {0, 1}, {0, 1}, [](int i, int j) {
    return std::vector<double>{2.0 * i, 3.0 * j, 0.0};
  }));
  ASSERT_TRUE(S);
  AG_XSS_HEADER *h = ag_bld_xssh(nullptr, S.get(), 0.0, 1e-5, nullptr, nullptr, nullptr);
  const double plane[4] = {1, 0.2, 0, -0.9};
  int status = 0;
  ag_bld_off(h, plane_fn, (void *)plane, 1, &status);
  EXPECT_EQ(status, 0);
  const auto pairs = Pairs(h);
  ASSERT_EQ(pairs.size(), 1u);
  AG_SPLINE *b = pairs[0].crv->bs0;
  do {
    ASSERT_EQ(b->m, 3);
    double P[4][3];
    AG_CNODE *n = b->node0;
    for (int k = 0; k < 4; k++, n = n->next) {
      const double w = b->rat == -1 ? n->Pw[3] : 1.0;
      for (int c = 0; c < 3; c++) P[k][c] = n->Pw[c] / w;
    }
    const double d = ag_v_dist(P[0], P[3], 3);
    EXPECT_NEAR(ag_v_dist(P[0], P[1], 3), 0.3333333333 * d, 1e-9);
    EXPECT_NEAR(ag_v_dist(P[3], P[2], 3), 0.3333333333 * d, 1e-9);
    b = b->next;
  } while (b != pairs[0].crv->bs0);
  AG_SPLINE *q = pairs[0].pcrv->bs0;
  EXPECT_EQ(q->m, 2);
  EXPECT_NE(q->rat, 0);
  ag_ob_delete_as(&h);
}

TEST(BldOff, SphereFaceSectionThroughTheWalk) {
  const double C[3] = {0, 0, 0}, R = 2.0;
  AG_FACE *f = ag_face_from_srf(MakeSphere(C, R));
  ASSERT_TRUE(f);
  OwnedOb keep(f);
  const double P[3] = {0, 0, 1.0}, N[3] = {0, 0, 1};
  AG_LIST *list = nullptr;
  EXPECT_EQ(ag_ob_plane_section(f, P, N, 1e-4, &list), 0);
  ASSERT_TRUE(list);
  OwnedOb hold(list);
  const int n = ag_ob_count(list);
  ASSERT_GE(n, 1);
  const double rho = sqrt(R * R - 1.0);
  for (int i = 0; i < n; i++) {
    AG_CURVE *c = static_cast<AG_CURVE *>(ag_ob_get(list, i));
    double t0, t1;
    Domain(c, &t0, &t1);
    for (int k = 0; k <= 20; k++) {
      double X[3];
      ag_eval_crv_pt(t0 + (t1 - t0) * k / 20.0, c, X);
      EXPECT_NEAR(hypot(X[0], X[1]), rho, 1e-4);
      EXPECT_NEAR(X[2], 1.0, 1e-4);
    }
  }
}

}  // namespace
