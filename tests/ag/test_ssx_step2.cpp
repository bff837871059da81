/* test_ssx_step2.cpp: the second surface/surface step and its general
 * finder: touching spheres give one reference point filed in every pair
 * holding it; a saddle on its tangent plane (bicubics without analytic
 * type) gives the four branch ends along y = +-x in their ring order; the
 * classes by gap; filing at a patch corner; transversal sheets give no
 * points; touching bumps one point with the first seed's id; plane-grid
 * seeds, also at the highest degree; the parameter image of a direction. */
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <vector>

#include "ag/ag.h"
#include "ag_sbx_grid.h"
#include "analytic_fixtures.h"
#include "srf_fixtures.h"
#include "ssx_step_fixtures.h"
#include "xss_fixtures.h"

namespace {

/* z = f(x, y) as a bicubic Bezier patch over [-1, 1]^2 (x, y linear in u,
 * v) from the cubic coefficients of f along each direction: f = fx(x) +
 * fy(y) with the Bezier ordinates cx, cy of each part. */
SrfSpec S2Graph(const double cx[4], const double cy[4], double lift) {
  return GridSpec(3, 3, 3, {0, 1}, {0, 1}, [&](int i, int j) {
    return std::vector<double>{-1 + 2.0 * i / 3, -1 + 2.0 * j / 3, cx[i] + cy[j] + lift};
  });
}
/* x^2 on [-1, 1] as a cubic Bezier: the quadratic's ordinates 1, -1, 1
 * raised a degree. */
const double kS2Sq[4] = {1, -1.0 / 3, -1.0 / 3, 1};
const double kS2Neg[4] = {-1, 1.0 / 3, 1.0 / 3, -1};
const double kS2Zero[4] = {0, 0, 0, 0};

/* A general run: step 1 then step 2 on a work record and a header. */
struct S2Run {
  SsxRun run;
  AG_XSS_HEADER *xh = nullptr;
  int counter = 1;
  S2Run(const SrfSpec &a, const SrfSpec &b) : run(a, b) {
    if (!run.ok) return;
    xh = ag_bld_xssh(run.A(), run.B(), run.tol, 1e-6, nullptr, nullptr, nullptr);
    ag_ssx_step1(&run.w, run.tol, &run.status);
    ag_xss_free_stack(&run.w.xcache);
    ag_ssx_step2(&run.w, xh, run.tol, &counter, &run.status);
  }
  ~S2Run() { ag_ob_delete_as(&xh); }
  int Refpts() const {
    int n = 0;
    for (AG_XSS_REFPT *r = xh->refpt0; r; r = r->next == xh->refpt0 ? nullptr : r->next) n++;
    return n;
  }
  /* Contact copies near P over all pairs. */
  int Filed(const double *P) const {
    int n = 0;
    for (AG_SBX_PATCH *g = run.w.patches; g; g = g->next == run.w.patches ? nullptr : g->next)
      for (AG_SBX_PAIR *p = g->pairs; p; p = p->next == g->pairs ? nullptr : p->next)
        for (AG_SSX_PT *c = p->contacts; c; c = c->next == p->contacts ? nullptr : c->next)
          if (ag_v_dist(c->P, P, 3) < 1e-6) n++;
    return n;
  }
};

/* The span corners of srf whose closed rectangle holds uv. */
int S2Holding(AG_SURFACE *srf, const double *uv) {
  int n = 0;
  for (AG_SNODE *r = srf->node0; r && *r->v < ag_sbx_last(srf, 0); r = ag_sbx_span_next(r, 0))
    for (AG_SNODE *x = r; x && *x->u < ag_sbx_last(srf, 1); x = ag_sbx_span_next(x, 1)) {
      double b[4];
      ag_sbx_bounds(x, b);
      if (uv[0] >= b[0] - 1e-12 && uv[0] <= b[1] + 1e-12 && uv[1] >= b[2] - 1e-12 &&
          uv[1] <= b[3] + 1e-12)
        n++;
    }
  return n;
}

TEST(SsxStep2, TouchingSpheresGiveOneReferencePointFiledEverywhere) {
  // Unit spheres with centres 2 apart along (0.9, 0.3, 0.2).
  const double k = 2.0 / sqrt(0.81 + 0.09 + 0.04);
  S2Run r(SphereSpec(1), Shifted(SphereSpec(1), 0.9 * k, 0.3 * k, 0.2 * k));
  ASSERT_TRUE(r.run.ok);
  ASSERT_EQ(r.run.status, 0);
  ASSERT_EQ(r.Refpts(), 1);
  AG_XSS_REFPT *p = r.xh->refpt0;
  EXPECT_EQ(p->ptype, -1);
  EXPECT_LT(p->dist, 1e-6);
  EXPECT_NEAR(ag_v_len(p->Va, 3), 1.0, 1e-9);
  EXPECT_EQ(r.Filed(p->Va), S2Holding(r.run.A(), p->pVa) * S2Holding(r.run.B(), p->pVb));
  EXPECT_EQ(r.run.w.ends, nullptr);
}

TEST(SsxStep2, SaddleOnItsTangentPlaneStartsFourBranches) {
  S2Run r(S2Graph(kS2Sq, kS2Neg, 0), S2Graph(kS2Zero, kS2Zero, 0));
  ASSERT_TRUE(r.run.ok);
  ASSERT_EQ(r.run.status, 0);
  ASSERT_NE(r.run.w.pclass, nullptr);
  EXPECT_EQ(r.run.w.pclass->mode, -1);
  EXPECT_EQ(r.Refpts(), 1);
  AG_SSX_END *e = r.run.w.ends;
  ASSERT_NE(e, nullptr);
  std::vector<AG_SSX_END *> ring;
  for (AG_SSX_END *x = e; x; x = x->next == e ? nullptr : x->next) ring.push_back(x);
  ASSERT_EQ(ring.size(), 4u);
  // The ring reads d1, -d2, d2, -d1 from its head: codes 2, -2, -2, 2.
  const int codes[4] = {2, -2, -2, 2};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(ring[i]->code, codes[i]);
    EXPECT_EQ(ring[i]->branch, 1);
    EXPECT_EQ(ring[i]->id, ring[0]->id);
    EXPECT_NEAR(ag_v_len(ring[i]->P, 3), 0, 1e-9);
    EXPECT_NEAR(fabs(ring[i]->T[0]), sqrt(0.5), 1e-9);
    EXPECT_NEAR(fabs(ring[i]->T[1]), sqrt(0.5), 1e-9);
    EXPECT_NEAR(ring[i]->T[2], 0, 1e-9);
  }
  for (int k = 0; k < 3; k++) {
    EXPECT_NEAR(ring[0]->T[k], -ring[3]->T[k], 1e-12);
    EXPECT_NEAR(ring[1]->T[k], -ring[2]->T[k], 1e-12);
  }
  EXPECT_NEAR(fabs(ag_v_dot(ring[0]->T, ring[2]->T, 3)), 0, 1e-9);
}

TEST(SsxStep2, ClassesByGapAndFilingAtACorner) {
  // The saddle's centre against the plane lifted by 5e-7: branch
  // directions, but a gap between 1e-7 and 1e-6: class 0, still filed.
  SsxRun run(S2Graph(kS2Sq, kS2Neg, 0), S2Graph(kS2Zero, kS2Zero, 5e-7));
  ASSERT_TRUE(run.ok);
  const double uv[2] = {0.5, 0.5}, P[3] = {0, 0, 0}, Q[3] = {0, 0, 5e-7}, N[3] = {0, 0, 1};
  AG_SSX_PT *p = ag_bld_ssx_pt_data(nullptr, 0, 7, P, Q, N, N, uv, uv, uv, uv);
  ASSERT_NE(p, nullptr);
  AG_SSX_END *ends = nullptr;
  int st = 0;
  EXPECT_EQ(ag_ssx_contact_class(&run.w, p, &ends, &st), 0);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(ends, nullptr);
  AG_XSS_HEADER *xh = ag_bld_xssh(run.A(), run.B(), run.tol, 1e-6, nullptr, nullptr, nullptr);
  AG_SBX_PAIR *pair = ag_sbx_pair_find(&run.w, run.A()->node0, run.B()->node0, nullptr);
  ag_ssx_contact_add_to_pair(p, pair, &run.w, xh, 1e-6, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(xh->refpt0, nullptr);
  ASSERT_NE(pair->contacts, nullptr);
  EXPECT_EQ(pair->contacts->index, 7);
  ag_ob_delete_as(&xh);
  ag_db_sbx_ring(&p);

  // On sheets of 3 x 3 spans: a point on the corner (1, 1) of A's patches
  // (within 10 eps) goes to the four pairs around it; 1e-9 off, to one.
  SsxRun grid(SsxWavySheet(3, 0), SsxWavySheet(5, 0));
  ASSERT_TRUE(grid.ok);
  struct Row {
    double du;
    int want;
  } rows[] = {{1e-15, 4}, {1e-9, 1}};
  for (const Row &row : rows) {
    const double a[2] = {1 + row.du, 1 + row.du}, b[2] = {1.5, 1.5};
    AG_SSX_PT *q = ag_bld_ssx_pt_data(nullptr, 0, 9, P, P, N, N, a, b, a, b);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(ag_ssx_contact_file(&grid.w, q), row.want) << row.du;
    ag_db_sbx_ring(&q);
  }
}

TEST(SsxStep2, GeneralFinderOnCrossingAndTouchingSheets) {
  // A tilted sheet crossing a wavy one: no parallel normals anywhere.
  {
    S2Run r(SsxWavySheet(7, 0), Moved(SsxWavySheet(11, 0), std::vector<double>{1, 0, 0, 0, 0.8, -0.6, 0, 0.6, 0.8}.data(), std::vector<double>{0, 0.2, 0.9}.data()));
    ASSERT_TRUE(r.run.ok);
    EXPECT_EQ(r.run.status, 0);
    EXPECT_EQ(r.Refpts(), 0);
    EXPECT_EQ(r.Filed(std::vector<double>{0, 0, 0}.data()), 0);
    int contacts = 0;
    for (AG_SBX_PATCH *g = r.run.w.patches; g; g = g->next == r.run.w.patches ? nullptr : g->next)
      for (AG_SBX_PAIR *p = g->pairs; p; p = p->next == g->pairs ? nullptr : p->next)
        contacts += p->contacts != nullptr;
    EXPECT_EQ(contacts, 0);
  }
  // z = x^2 + y^2 over z = -(x^2 + y^2): they touch at the origin only;
  // many seeds reach it, the first one's id (2) stays.
  {
    SsxRun run(S2Graph(kS2Sq, kS2Sq, 0), S2Graph(kS2Neg, kS2Neg, 0));
    ASSERT_TRUE(run.ok);
    ag_ssx_step1(&run.w, run.tol, &run.status);
    AG_SBX_PAIR *pair = ag_sbx_pair_find(&run.w, run.A()->node0, run.B()->node0, nullptr);
    AG_SSX_PT *ring = nullptr;
    int counter = 1;
    const int n = ag_ssx_contact_seeds(&run.w, pair, &ring, &counter, &run.status);
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(n, 1);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->next, ring);
    EXPECT_EQ(ring->index, 2);
    EXPECT_LT(ag_v_len(ring->P, 3), 1e-7);
    ag_db_sbx_ring(&ring);
  }
}

TEST(SsxStep2, PlaneGridSeedsAtNetExtremes) {
  // Interior heights of a bicubic over z = 0: (1,1) 1.0 and (2,2) 0.7 are
  // extremes of their four neighbours, (1,2) and (2,1) at 0.5 are not.
  const double h[4][4] = {{0, 0, 0, 0}, {0, 1.0, 0.5, 0}, {0, 0.5, 0.7, 0}, {0, 0, 0, 0}};
  SrfPtr F = ReadSurface(GridSpec(3, 3, 3, {0, 1}, {0, 1}, [&](int i, int j) {
    return std::vector<double>{i / 3.0, j / 3.0, h[i][j]};
  }));
  const double P00[3] = {-1, -1, 0}, P10[3] = {2, -1, 0}, P01[3] = {-1, 2, 0}, P11[3] = {2, 2, 0};
  SrfPtr P = ReadSurface(QuadSpec(P00, P10, P01, P11, 1));
  ASSERT_TRUE(F && P);
  std::vector<double> uF(1024), vF(1024), uP(1024), vP(1024);
  const double X0[3] = {0, 0, 0}, n[3] = {0, 0, 1};
  int st = 0;
  ASSERT_EQ(ag_ssx_plane_grid(F.get(), P.get(), X0, n, uF.data(), vF.data(), uP.data(), vP.data(), &st), 3);
  EXPECT_EQ(st, 0);
  const double want[2][2] = {{1 / 3.0, 1 / 3.0}, {2 / 3.0, 2 / 3.0}};  // the net points' (x, y)
  for (int k = 1; k <= 2; k++) {
    double S[3], Q[3];
    ag_eval_srf_pt(uP[k], vP[k], P.get(), Q);
    EXPECT_NEAR(Q[0], want[k - 1][0], 1e-9);
    EXPECT_NEAR(Q[1], want[k - 1][1], 1e-9);
    // The F seed lies on the vertical through the net point.
    ag_eval_srf_pt(uF[k], vF[k], F.get(), S);
    EXPECT_NEAR(S[0], want[k - 1][0], 1e-8);
    EXPECT_NEAR(S[1], want[k - 1][1], 1e-8);
  }

  // Degree 32 each way with a checkerboard of heights: every interior net
  // point is an extreme; the seeds stay within the arrays.
  SrfPtr G = ReadSurface(GridSpec(3, 32, 32, {0, 1}, {0, 1}, [](int i, int j) {
    return std::vector<double>{i / 32.0, j / 32.0, ((i + j) % 2 ? 0.01 : -0.01)};
  }));
  ASSERT_TRUE(G);
  const int m = ag_ssx_plane_grid(G.get(), P.get(), X0, n, uF.data(), vF.data(), uP.data(), vP.data(), &st);
  EXPECT_GE(m, 2);
  EXPECT_LE(m, 31 * 31 + 1);
}

TEST(SsxStep2, DirectionImageRoundTrip) {
  SrfPtr s = ReadSurface(SsxWavySheet(9, 0));
  ASSERT_TRUE(s);
  AG_FRAME_O2 f;
  AG_DRV_NODE *node = ag_frame_init_o2(&f);
  ASSERT_GE(ag_eval_srf(1.3, 0.7, 2, 2, s.get(), node), 0);
  const double *Su = node->unext->P, *Sv = node->vnext->P;
  for (double a : {0.0, 0.7, 2.0, -1.1}) {
    double d[3], duv[2], back[3];
    for (int i = 0; i < 3; i++) d[i] = cos(a) * Su[i] + 0.3 * sin(a) * Sv[i];
    int st = 0;
    ASSERT_EQ(ag_ssx_uv_dir(node, d, duv, 0, &st), 1);
    for (int i = 0; i < 3; i++) back[i] = duv[0] * Su[i] + duv[1] * Sv[i];
    EXPECT_LT(ag_v_dist(back, d, 3), 1e-12);
    ASSERT_EQ(ag_ssx_uv_dir(node, d, duv, 1, &st), 1);
    EXPECT_NEAR(hypot(duv[0], duv[1]), 1.0, 1e-12);
  }
}

}  // namespace
