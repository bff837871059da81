/* test_ssx_step4.cpp: the parts of the fourth step: the depth rule, patch
 * and end splits with their errors, the end tests, the point chains a new
 * run extends, closes or joins, the pairing of four ends, and a progress
 * callback stopping the whole intersection at every one of its ticks. */
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag_bsrep.h"
#include "ag_o_ring.h"
#include "analytic_fixtures.h"
#include "ssx_entry_fixtures.h"
#include "ssx_step_fixtures.h"
#include "xss_fixtures.h"

namespace {

/* The engine fills the kernel's caches of Bezier pieces and boxes; they
 * are emptied after the suite so that later tests meet the allocator. */
class SsxStep4 : public ::testing::Test {
 protected:
  static void TearDownTestSuite() {
    ag_bibez_cache_free();
    ag_bez_cache_free();
    ag_box_cache_free();
  }
};


TEST_F(SsxStep4, DepthLimitFollowsDegreesAndWeights) {
  const double g[4] = {0, 0, 1, 0};
  const SrfSpec bicubic = SsxGraphSpec(g, g, 0, 1, 0, 1, 2, 2);
  SrfSpec quadratic = GridSpec(3, 2, 2, {0, 1}, {0, 1}, [](int i, int j) {
    return std::vector<double>{i / 2.0, j / 2.0, 0.1 * i * j};
  });
  SrfSpec rational = GridSpec(3, 3, 1, {0, 1}, {0, 1}, [](int i, int j) {
    return std::vector<double>{i / 3.0, 1.0 * j, 0.0, i == 1 ? 0.5 : 1.0};
  }, 1);
  struct Row {
    SrfSpec a, b;
    int depth;
  } rows[] = {{bicubic, bicubic, 6}, {rational, quadratic, 7}, {quadratic, quadratic, 4}};
  for (const Row &r : rows) {
    SrfPtr a = ReadSurface(r.a), b = ReadSurface(r.b);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(ag_ssx_max_depth(a.get(), b.get()), r.depth);
    EXPECT_EQ(ag_ssx_max_depth(b.get(), a.get()), r.depth);
  }
}

/* The error hook's last routine and error number. */
int g_ssx4_routine = 0, g_ssx4_error = 0;
int SsxStep4Hook(int routine, int error, int, int, int *status) {
  g_ssx4_routine = routine;
  g_ssx4_error = error;
  if (status) *status = routine;
  return routine;
}

struct SsxStep4Leaf {
  SsxRun run;
  AG_SSX_PATCH A, B;
  SsxStep4Leaf() : run(SsxWavySheet(7, 0.0), SsxWavySheet(11, 0.05)) {
    AG_SBX_NODE *L = ag_sbx_first_leaf(run.w.treeA);
    AG_SBX_NODE *M = L->links->partner;
    ag_ssx_patch_init(run.A(), L->corner, &A);
    ag_ssx_patch_init(run.B(), M->corner, &B);
    A.patch = ag_bsrep_first(L->patch);
    B.patch = ag_bsrep_first(M->patch);
  }
};

TEST_F(SsxStep4, PatchSplitInsideTheSpanAndThePatchOnly) {
  SsxStep4Leaf f;
  ASSERT_TRUE(f.run.ok);
  AG_ERROR_HOOK keep = ag_error_hook;
  ag_error_hook = SsxStep4Hook;
  double r[4];
  ag_ssx_patch_rect(f.A.patch, r);  // the span [0, 1]^2
  struct Row {
    double t;
    int dir, fails;
  } rows[] = {{r[1], 0, 1}, {r[0], 0, 1}, {r[0] + 1e-11, 0, 1}, {r[0] + 2e-10, 0, 0},
              {0.5, 1, 0}, {r[3], 1, 1}};
  for (const Row &x : rows) {
    AG_SSX_PATCH lo, up;
    int st = 0;
    g_ssx4_routine = 0;
    ag_ssx_patch_split(0, x.dir, x.t, &f.A, &f.B, &lo, &up, &st);
    if (x.fails) {
      EXPECT_EQ(st, AG_SSX_ERR_SPLIT) << x.t;
      EXPECT_EQ(g_ssx4_error, 1);
      continue;
    }
    ASSERT_EQ(st, 0) << x.t;
    double rl[4], ru[4];
    ag_ssx_patch_rect(lo.patch, rl);
    ag_ssx_patch_rect(up.patch, ru);
    EXPECT_EQ(lo.split, 1);
    EXPECT_EQ(lo.split_dir, x.dir);
    EXPECT_EQ(up.split, 0);
    EXPECT_NEAR(rl[2 * x.dir + 1], x.t, 1e-15);
    EXPECT_NEAR(ru[2 * x.dir], x.t, 1e-15);
    // The halves are the surface: the lower half's corner points lie on it.
    for (int c = 0; c < 4; c++) {
      const double u = rl[c == 1 || c == 2 ? 1 : 0], v = rl[c >= 2 ? 3 : 2];
      double P[3], Q[3];
      ag_eval_srf_pt(u, v, lo.patch, P);
      ag_eval_srf_pt(u, v, f.run.A(), Q);
      EXPECT_LT(ag_v_dist(P, Q, 3), 1e-12);
    }
    // After the split, a value outside the lower half fails even though it
    // lies inside the span.
    if (x.dir == 1) {
      AG_SSX_PATCH lo2, up2;
      ag_ssx_patch_split(0, 1, 0.75, &lo, &f.B, &lo2, &up2, &st);
      EXPECT_EQ(st, AG_SSX_ERR_SPLIT);
    }
    ag_ssx_patch_free(&lo);
    ag_ssx_patch_free(&up);
  }
  ag_error_hook = keep;
}

/* An end record at (u, v) on A (and B) with the code. */
AG_SSX_END *SsxEnd(double u, double v, int code, int id) {
  AG_SSX_END *e = (AG_SSX_END *)ag_mem_zalloc(sizeof(AG_SSX_END));
  e->next = e->prev = e;
  e->A.uv[0] = e->B.uv[0] = u;
  e->A.uv[1] = e->B.uv[1] = v;
  e->code = code;
  e->id = id;
  e->P[0] = u, e->P[1] = v;
  e->T[0] = 1;
  return e;
}

void SsxFreeEnds(AG_SSX_END **ring) {
  while (*ring) {
    AG_SSX_END *e = *ring;
    ag_sbx_ring_cut(ring, e, e);
    ag_mem_free(&e);
  }
}

int SsxCount(const AG_SSX_END *r) {
  int n = 0;
  const AG_SSX_END *e = r;
  if (e) do {
      n++;
      e = e->next;
    } while (e != r);
  return n;
}

TEST_F(SsxStep4, EndsSplitShareTheOnesOnTheLine) {
  AG_ERROR_HOOK keep = ag_error_hook;
  ag_error_hook = SsxStep4Hook;
  const double t = 0.5;
  AG_SSX_END *ring = nullptr;
  const double us[5] = {0.1, 0.9, t + 5e-11, t - 5e-11, t + 2e-10};
  for (int k = 0; k < 5; k++) ag_sbx_ring_add(&ring, SsxEnd(us[k], 0.3, -1, k + 2));
  AG_SSX_END *lo = nullptr, *up = nullptr;
  int st = 0;
  for (int bad = 0; bad < 2; bad++) {
    ag_ssx_ends_split(bad ? 0 : 2, bad ? 3 : 0, t, &ring, &lo, &up, &st);
    EXPECT_EQ(st, AG_SSX_ERR_ENDS_SPLIT);
    EXPECT_EQ(g_ssx4_error, bad ? 2 : 1);
    EXPECT_EQ(SsxCount(ring), 5);
    st = 0;
  }
  ag_ssx_ends_split(0, 0, t, &ring, &lo, &up, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(ring, nullptr);
  EXPECT_EQ(SsxCount(lo), 3);  // 0.1 and the two on the line
  EXPECT_EQ(SsxCount(up), 4);  // 0.9, t + 2e-10 and the copies
  SsxFreeEnds(&lo);
  SsxFreeEnds(&up);
  ag_error_hook = keep;
}

TEST_F(SsxStep4, EndSenseChordsAndNearest) {
  AG_SSX_END *e0 = SsxEnd(0, 0, 0, 2), *e4 = SsxEnd(0, 0, 4, 3), *s = SsxEnd(0, 0, -1, 4);
  AG_SSX_END *ahead = SsxEnd(1, 0, 1, 5), *behind = SsxEnd(-1, 0, 1, 6), *same = SsxEnd(0, 0, 2, 7);
  const int codes[7] = {-3, -2, -1, 0, 1, 2, 3}, sense[7] = {-1, -1, -1, 0, 1, 1, 1};
  for (int k = 0; k < 7; k++) {
    AG_SSX_END x = *e0;
    x.code = codes[k];
    EXPECT_EQ(ag_sbx_code_sign(&x), sense[k]);
  }
  AG_SSX_END *ring = nullptr;
  ag_sbx_ring_add(&ring, behind);
  ag_sbx_ring_add(&ring, ahead);
  EXPECT_EQ(ag_ssx_end_nearest(e0, ring), nullptr);
  EXPECT_EQ(ag_ssx_end_nearest(e4, ring), nullptr);
  EXPECT_EQ(ag_ssx_end_nearest(s, ring), ahead);  // the one behind is never chosen
  double a, b, c;
  EXPECT_EQ(ag_ssx_chord_cos(s, same, &a, &b, &c), 3);
  EXPECT_EQ(ag_ssx_chord_cos(s, ahead, &a, &b, &c), 0);
  EXPECT_DOUBLE_EQ(a, 1.0);
  SsxFreeEnds(&ring);
  for (AG_SSX_END *x : {e0, e4, s, same}) ag_mem_free(&x);
}

TEST_F(SsxStep4, NewChainsExtendCloseAndJoinSegments) {
  // Chains along the x axis: (0 -> 1), (2 -> 3); a chain 1 -> 2 joins them
  // into one, the second record freed; a chain 3 -> 0 then closes it.
  AG_XSS_PSEG *segs = nullptr;
  auto chain = [](double x0, int id0, double x1, int id1) {
    AG_SSX_END *s = SsxEnd(x0, 0, -1, id0), *f = SsxEnd(x1, 0, 1, id1);
    ag_sbx_ring_add(&s, f);
    return s;
  };
  ag_ssx_pseg_add(&segs, chain(0, 10, 1, 11));
  ag_ssx_pseg_add(&segs, chain(2, 12, 3, 13));
  EXPECT_EQ(ag_ring_count(segs), 2);
  ag_ssx_pseg_add(&segs, chain(1, 11, 2, 12));
  ASSERT_EQ(ag_ring_count(segs), 1);
  EXPECT_EQ(SsxCount(ag_ssx_pseg_first(segs)), 6);
  EXPECT_EQ(ag_ssx_pseg_first(segs)->id, 10);
  EXPECT_EQ(ag_ssx_pseg_last(segs)->id, 13);
  ag_ssx_pseg_add(&segs, chain(3, 13, 0, 10));
  ASSERT_EQ(ag_ring_count(segs), 1);
  EXPECT_EQ(ag_ssx_pseg_last(segs)->next, ag_ssx_pseg_first(segs));
  EXPECT_EQ(ag_ssx_pseg_last(segs)->id, 10);
  // Within 1e-6 with tangents within half a degree extends; both ends of
  // one id stay a segment of their own.
  ag_ssx_pseg_add(&segs, chain(5, 20, 6, 21));
  ag_ssx_pseg_add(&segs, chain(6 + 5e-7, 22, 7, 23));
  EXPECT_EQ(ag_ring_count(segs), 2);
  ag_ssx_pseg_add(&segs, chain(7, 30, 7, 30));
  EXPECT_EQ(ag_ring_count(segs), 3);
  ag_db_xss_psegs(&segs);
}

TEST_F(SsxStep4, FourEndsPairOnlyWithOneDominantPartnerEach) {
  SsxStep4Leaf f;
  ASSERT_TRUE(f.run.ok);
  AG_SBX_PAIR pair = {};
  // Two runs along x at y = 0.2 and 0.2 + d, bulging away from each other.
  auto end = [](double u, double v, int code, int id, double ty) {
    AG_SSX_END *e = SsxEnd(u, v, code, id);
    e->T[1] = ty;
    return e;
  };
  for (double d : {0.5, 0.01}) {
    AG_SSX_END *ring = nullptr;
    ag_sbx_ring_add(&ring, end(0.1, 0.2, -1, 2, -0.3));
    ag_sbx_ring_add(&ring, end(0.1, 0.2 + d, -1, 3, 0.3));
    ag_sbx_ring_add(&ring, end(0.9, 0.2, 1, 4, 0.3));
    ag_sbx_ring_add(&ring, end(0.9, 0.2 + d, 1, 5, -0.3));
    for (AG_SSX_END *e = ring;;) {
      e->pair = &pair;
      e = e->next;
      if (e == ring) break;
    }
    AG_XSS_PSEG *segs = nullptr;
    int st = 0;
    const int ok = ag_ssx_connect_n(2, 0, &f.run.w, &pair, &f.A, &f.B, &ring, 1e-6, &segs, &st);
    EXPECT_EQ(st, 0);
    // Apart, each start has one dominant partner; close together, each has
    // two that dominate neither.
    EXPECT_EQ(ok, d > 0.2) << d;
    EXPECT_EQ(ag_ring_count(segs), ok ? 2 : 0);
    EXPECT_EQ(SsxCount(ring), ok ? 0 : 4);
    SsxFreeEnds(&ring);
    ag_db_xss_psegs(&segs);
  }
}

int g_ssx4_ticks = 0, g_ssx4_stop_at = 0;
int SsxStep4Tick(int, int) { return ++g_ssx4_ticks == g_ssx4_stop_at; }

TEST_F(SsxStep4, RefusingTickAtEveryStepGivesMinusOneAndFreesAll) {
  const SrfSpec cyl = SsxUntyped(CylinderSpec(1, 4));
  const SrfSpec a = Shifted(TiltedY(cyl, M_PI / 2), -2, 0, 0);
  const SrfSpec b = Shifted(TiltedX(cyl, -M_PI / 2), 0, -2, 0);
  AG_TICK_FN keep = ag_tick_callback;
  ag_tick_callback = SsxStep4Tick;
  g_ssx4_ticks = 0;
  g_ssx4_stop_at = -1;
  {
    Pair p(a, b);
    int st = 0;
    ag_x_surf_surf(p.xh, 1e-6, nullptr, 1, &st);
    EXPECT_EQ(st, 0);
  }
  const int total = g_ssx4_ticks;
  EXPECT_GT(total, 8);
  for (int k = 1; k <= total; k++) {
    Pair p(a, b);
    g_ssx4_ticks = 0;
    g_ssx4_stop_at = k;
    int st = 0;
    ag_x_surf_surf(p.xh, 1e-6, nullptr, 1, &st);
    EXPECT_EQ(st, -1) << k;
  }
  ag_tick_callback = keep;
}

}  // namespace
