/* test_xcs_codes.cpp: curve/surface points from the plane's candidate
 * roots and from span ends, the edge-exit codes at a patch side, and the
 * conversion of working codes. */
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "analytic_fixtures.h"
#include "spline_fixtures.h"

namespace {

/* The plane z = 0 over [0, 2]^2 as an analytic PLANE patch. */
SrfPtr PlanePatch() {
  const double P00[3] = {0, 0, 0}, P10[3] = {2, 0, 0}, P01[3] = {0, 2, 0}, P11[3] = {2, 2, 0};
  return ReadSurface(QuadSpec(P00, P10, P01, P11, AG_SRF_PLANE));
}

TEST(XcsCodes, PlaneCandidateAndSpanEndBecomePoints) {
  SrfPtr srf = PlanePatch();
  ASSERT_TRUE(srf);
  CurvePtr crv(MakeCurve(3, {MakeLine(3, {1, 0.5, -1}, {1, 0.5, 1}, 0, 1)}));
  AG_XCS_HEADER *h = ag_bld_xcsh(crv.get(), srf.get(), 1e-6, nullptr);
  double A[16], B[16];
  int nA, nB, flag = 0;
  ASSERT_EQ(ag_xcs_pln(crv->bs0, h, A, &nA, B, &nB, &flag), 0);
  ASSERT_EQ(nA, 1);
  ag_xcs_add_cands(crv->bs0, h, nA, A, nB, B, &flag);
  ag_xcs_piece_ends(crv->bs0, h, &flag);
  EXPECT_EQ(flag, 0);
  AG_CSXD *p = h->csxd0;
  ASSERT_TRUE(p);
  EXPECT_EQ(p->next, p);
  EXPECT_NEAR(p->t, 0.5, 1e-12);
  EXPECT_LT(p->dist, 1e-12);
  double uv[2] = {p->uv[0], p->uv[1]}, S[3];
  ag_eval_srf_pt(uv[0], uv[1], srf.get(), S);
  EXPECT_NEAR(S[0], 1.0, 1e-12);
  EXPECT_NEAR(S[1], 0.5, 1e-12);
  EXPECT_EQ(p->parallel, 0);
  ag_db_xcsh(&h);

  /* A segment starting on the plane: its start is a point. */
  CurvePtr up(MakeCurve(3, {MakeLine(3, {1, 0.5, 0}, {1, 0.7, 1}, 0, 1)}));
  h = ag_bld_xcsh(up.get(), srf.get(), 1e-6, nullptr);
  ag_xcs_piece_ends(up->bs0, h, &flag);
  ASSERT_TRUE(h->csxd0);
  EXPECT_EQ(h->csxd0->t, 0.0);
  EXPECT_EQ(h->csxd0->at_t_knot, 1);
  EXPECT_EQ(h->csxd0->next, h->csxd0);
  ag_db_xcsh(&h);
}

TEST(XcsCodes, EdgeExitsAndWorkingCodes) {
  SrfPtr srf = PlanePatch();
  ASSERT_TRUE(srf);
  double d[4];
  ASSERT_EQ(ag_srf_domain(srf.get(), d), 0);
  struct Case {
    const char *name;
    double u, v, T[3];
    int from, to;
  } cases[] = {
      {"into u min", d[0], 0.5 * (d[1] + d[3]), {1, 0, 0}, 2, 99},
      {"out of u min", d[0], 0.5 * (d[1] + d[3]), {-1, 0, 0}, 99, 2},
      {"out of u max", d[2], 0.5 * (d[1] + d[3]), {1, 0, 0}, 99, 2},
      {"into v max", 0.5 * (d[0] + d[2]), d[3], {0, -1, 0}, 2, 99},
      {"along v min", 0.5 * (d[0] + d[2]), d[1], {1, 0, 0}, 99, 99},
      {"inside", 0.5 * (d[0] + d[2]), 0.5 * (d[1] + d[3]), {1, 0, 0}, 99, 99},
  };
  for (const Case &c : cases) {
    AG_CSXD p = {};
    p.uv[0] = c.u;
    p.uv[1] = c.v;
    p.parallel = 1;
    p.from = p.to = 99;
    ag_xcs_edge_codes(&p, c.T, srf.get(), 0);
    EXPECT_EQ(p.from, c.from) << c.name;
    EXPECT_EQ(p.to, c.to) << c.name;
  }

  /* Working codes turn into finished ones; a settled side code is not
   * replaced by an edge code. */
  CurvePtr crv(MakeCurve(3, {MakeLine(3, {0, 1, 0}, {2, 1, 0}, 0, 1)}));
  AG_XCS_HEADER *h = ag_bld_xcsh(crv.get(), srf.get(), 1e-6, nullptr);
  int na = 0;
  AG_CSXD *a = ag_bld_csxd_pt(0.0, d[0], 0.5 * (d[1] + d[3]), crv->bs0, srf.get(), &na);
  AG_CSXD *b = ag_bld_csxd_pt(0.5, 0.5 * (d[0] + d[2]), 0.5 * (d[1] + d[3]), crv->bs0, srf.get(), &na);
  ASSERT_TRUE(a && b);
  a->from = 1;
  a->to = 4;
  b->from = -3;
  b->to = -4;
  ASSERT_EQ(ag_csxd_add(a, h), 1);
  ASSERT_EQ(ag_csxd_add(b, h), 1);
  ag_xcs_conv_codes(h);
  EXPECT_EQ(h->csxd0->from, 1);
  EXPECT_EQ(h->csxd0->to, 0);
  EXPECT_EQ(h->csxd0->next->from, -1);
  EXPECT_EQ(h->csxd0->next->to, -2);
  /* Without a settled code the curve entering at u min is marked. */
  h->csxd0->from = -4;
  ag_xcs_conv_codes(h);
  EXPECT_EQ(h->csxd0->from, 2);
  ag_db_xcsh(&h);
}

}  // namespace
