/* test_ssx_step1.cpp: the first surface/surface step: crossings of every
 * owned patch side with the partner patches lie on both; a crossing at a
 * corner shared by four patches is solved once and reads the same in every
 * pair; B's pass takes A's edge/edge points over with the roles swapped;
 * entity keys fold seams and poles; no leaves, a refusing tick. */
#include <gtest/gtest.h>
#include <math.h>

#include <random>
#include <vector>

#include "ag/ag.h"
#include "ag_sbx_grid.h"
#include "ag_ssx_xcache.h"
#include "analytic_fixtures.h"
#include "srf_fixtures.h"
#include "ssx_step_fixtures.h"

namespace {

/* B: the plane x = 1 over (y, z) in [-1, 1]^2 as a bicubic of 2 x 2 spans
 * whose parameters are (y, z); its interior corner is (1, 0, 0). */
SrfSpec S1WallSpec() {
  const double g[5] = {-1, -2.0 / 3, 0, 2.0 / 3, 1};  // Greville abscissae
  return GridSpec(3, 3, 3, {-1, 0, 1}, {-1, 0, 1},
                  [&](int i, int j) { return std::vector<double>{1, g[i], g[j]}; });
}
/* A: the plane z = (x - 1)/2 + 0.3 y over x in [0, 2], y in [0, 1] (one
 * bilinear span): its side 0 (y = 0) runs through B's interior corner. */
SrfSpec S1SlopeSpec() {
  return GridSpec(3, 1, 1, {0, 2}, {0, 1}, [](int i, int j) {
    return std::vector<double>{2.0 * i, 1.0 * j, (2.0 * i - 1) / 2 + 0.3 * j};
  });
}

/* A crossing of the ring within 1e-9 of P, or null. */
AG_CSXD *S1FindAt(AG_CSXD *ring, const double *P) {
  AG_CSXD *r = ring;
  if (r) do {
      if (ag_v_dist(r->C, P, 3) < 1e-9) return r;
      r = r->next;
    } while (r != ring);
  return nullptr;
}

TEST(SsxStep1, CrossingsLieOnTheirEdgeAndOnThePartnerPatch) {
  struct Case {
    const char *name;
    SrfSpec a, b;
    int min_pts;
  };
  std::vector<Case> cases = {
      {"slope through a four-patch corner", S1SlopeSpec(), S1WallSpec(), 3},
      {"two wavy sheets", SsxWavySheet(7, 0.0), SsxWavySheet(11, 0.05), 1},
      {"sheet against a tilted wall", SsxWavySheet(5, 0.1), S1WallSpec(), 1},
  };
  for (Case &c : cases) {
    SsxRun run(c.a, c.b);
    ASSERT_TRUE(run.ok) << c.name;
    ag_ssx_step1(&run.w, run.tol, &run.status);
    ASSERT_EQ(run.status, 0) << c.name;
    int n = 0;
    for (int tree = 0; tree < 2; tree++) {
      AG_SURFACE *other = tree == 0 ? run.B() : run.A();
      SsxForEachCrossing(tree == 0 ? run.w.treeA : run.w.treeB,
                         [&](AG_SBX_NODE *L, AG_SBX_LINK *link, int s, AG_CSXD *x) {
                           double E[3], S[3];
                           ag_eval1_0(x->t, ag_ply_dat_bs(L->edge[s]), E);
                           ag_eval_srf_pt(x->uv[0], x->uv[1], other, S);
                           EXPECT_LT(ag_v_dist(E, x->C, 3), 1e-9) << c.name;
                           EXPECT_LT(ag_v_dist(S, x->S, 3), 1e-9) << c.name;
                           EXPECT_NEAR(x->dist, ag_v_dist(x->C, x->S, 3), 1e-15) << c.name;
                           EXPECT_LT(x->dist, run.tol) << c.name;
                           (void)link;
                           n++;
                         });
    }
    EXPECT_GE(n, c.min_pts) << c.name;
  }
}

TEST(SsxStep1, CornerCrossingIsSolvedOnceAndReadsTheSameInEveryPair) {
  SsxRun run(S1SlopeSpec(), S1WallSpec());
  ASSERT_TRUE(run.ok);
  ag_ssx_s1_stats = AG_SSX_S1_STATS();
  ag_ssx_step1(&run.w, run.tol, &run.status);
  ASSERT_EQ(run.status, 0);
  const double O[3] = {1, 0, 0};
  AG_SBX_NODE *L = ag_sbx_first_leaf(run.w.treeA);
  ASSERT_NE(L, nullptr);
  std::vector<AG_CSXD *> at;
  for (AG_SBX_LINK *l = L->links; l; l = l->next)
    if (AG_CSXD *x = S1FindAt(l->xres[0], O)) at.push_back(x);
  // All four patches of B around the corner see A's side 0 cross it.
  ASSERT_EQ(at.size(), 4u);
  for (AG_CSXD *x : at) {
    EXPECT_EQ(x->t, at[0]->t);
    EXPECT_EQ(x->uv[0], at[0]->uv[0]);
    EXPECT_EQ(x->uv[1], at[0]->uv[1]);
    EXPECT_NEAR(x->t, 1.0, 1e-12);
    EXPECT_NEAR(x->uv[0], 0.0, 1e-12);
    EXPECT_NEAR(x->uv[1], 0.0, 1e-12);
  }
  // Four geometric edges of B meet at the corner, each the side of two
  // patches: eight edge/edge requests of A's side 0, four solves; A's side
  // 2 crosses B's boundary edge y = 1 once.  B's pass solves nothing anew.
  EXPECT_EQ(ag_ssx_s1_stats.computed[2], 5);
  EXPECT_GT(ag_ssx_s1_stats.requested[2], ag_ssx_s1_stats.computed[2]);

  // B's pass: B's edges through the corner cross A's patch at (1, 0) on
  // A, at the edge's start (t = 0), the same point as A's pass found.
  int seen = 0;
  SsxForEachCrossing(run.w.treeB, [&](AG_SBX_NODE *, AG_SBX_LINK *, int, AG_CSXD *x) {
    if (ag_v_dist(x->C, O, 3) > 1e-9) return;
    seen++;
    EXPECT_NEAR(x->t, 0.0, 1e-12);
    EXPECT_NEAR(x->uv[0], 1.0, 1e-12);
    EXPECT_NEAR(x->uv[1], 0.0, 1e-12);
  });
  EXPECT_GE(seen, 2);
}

TEST(SsxStep1, KeysFoldSeamsAndPoles) {
  // A cylinder closed in u: the side at the last u knot is the side at the
  // first, and so are their corners.
  SrfSpec cyl = CylinderSpec(1, 2);
  cyl.formu = 1;
  SrfPtr c = ReadSurface(cyl);
  ASSERT_TRUE(c);
  AG_SNODE *first = c->node0, *last = c->node0;
  while (ag_sbx_hi(last, 1) < ag_sbx_last(c.get(), 1)) last = ag_sbx_span_next(last, 1);
  ASSERT_NE(first, last);
  AG_SSX_XKEY k1, k2;
  ag_ssx_side_key(c.get(), first, 3, &k1);
  ag_ssx_side_key(c.get(), last, 1, &k2);
  EXPECT_EQ(k1.k[0], k2.k[0]);
  EXPECT_EQ(k1.k[1], k2.k[1]);
  ag_ssx_corner_key(c.get(), first, 0, &k1);
  ag_ssx_corner_key(c.get(), last, 1, &k2);
  EXPECT_EQ(k1.k[0], k2.k[0]);
  EXPECT_EQ(k1.k[1], k2.k[1]);
  // An interior side is its own: the first span's side 1 is not side 3.
  ag_ssx_side_key(c.get(), first, 1, &k2);
  EXPECT_NE(k1.k[0], k2.k[0]);

  // A cone with its apex at low v: every corner on the apex is the first
  // corner, every apex side has one key, and one cache record serves them
  // against a patch of the other surface.
  SrfPtr cone = ReadSurface(ConeSpec(0, 1, 1));
  ASSERT_TRUE(cone);
  AG_SSX_XCACHE *cache = ag_ssx_xcache_new();
  ASSERT_NE(cache, nullptr);
  AG_SSX_XKEY kb;
  ag_ssx_patch_key(c->node0, &kb);
  AG_SSX_XKEY ks0, kc0;
  ag_ssx_side_key(cone.get(), cone->node0, 0, &ks0);
  ag_ssx_corner_key(cone.get(), cone->node0, 0, &kc0);
  AG_SSX_XREC *rec = ag_ssx_xcache_rec(cache, &kc0, &kb, 1);
  int spans = 0;
  for (AG_SNODE *x = cone->node0; x && *x->u < ag_sbx_last(cone.get(), 1);
       x = ag_sbx_span_next(x, 1)) {
    spans++;
    for (int corner : {0, 1}) {
      AG_SSX_XKEY k;
      ag_ssx_corner_key(cone.get(), x, corner, &k);
      EXPECT_EQ(ag_ssx_xcache_rec(cache, &k, &kb, 1), rec);
    }
    AG_SSX_XKEY k;
    ag_ssx_side_key(cone.get(), x, 0, &k);
    EXPECT_EQ(k.k[0], ks0.k[0]);
    EXPECT_EQ(k.k[1], ks0.k[1]);
  }
  EXPECT_GE(spans, 4);
  EXPECT_EQ(ag_ssx_xcache_count(cache), 1);
  ag_xss_free_stack(&cache);
  EXPECT_EQ(cache, nullptr);
}

int S1Refuse(int, int) { return 1; }

TEST(SsxStep1, NoLeavesDoNothingAndARefusingTickStops) {
  SsxRun run(S1SlopeSpec(), S1WallSpec());
  ASSERT_TRUE(run.ok);
  AG_SBX_NODE *treeA = run.w.treeA;
  run.w.treeA = nullptr;
  ag_ssx_step1(&run.w, run.tol, &run.status);
  EXPECT_EQ(run.status, 0);
  run.w.treeA = treeA;
  SsxForEachCrossing(run.w.treeB, [](AG_SBX_NODE *, AG_SBX_LINK *, int, AG_CSXD *) {
    ADD_FAILURE() << "B's pass ran without A's";
  });

  AG_TICK_FN keep = ag_tick_callback;
  ag_tick_callback = S1Refuse;
  ag_ssx_step1(&run.w, run.tol, &run.status);
  ag_tick_callback = keep;
  EXPECT_EQ(run.status, -1);
}

}  // namespace
