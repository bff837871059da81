/* test_xcs_sub.cpp: curve/surface intersection by simultaneous subdivision
 * on B-spline surfaces (checked against crossings found by bisection on
 * the surface's graph), the leaf solver's branches, the kept trees, the
 * surface patch trees and rays against surfaces, and the out-of-memory
 * paths. */
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "af_malloc_fail.h"
#include "ag/ag.h"
#include "ag_xcs_sub.h"
#include "spline_fixtures.h"
#include "srf_fixtures.h"

namespace {

struct HeaderDeleter {
  void operator()(AG_XCS_HEADER *h) const { ag_db_xcsh(&h); }
};
typedef std::unique_ptr<AG_XCS_HEADER, HeaderDeleter> HdrPtr;

std::vector<AG_CSXD *> Points(AG_XCS_HEADER *h) {
  std::vector<AG_CSXD *> out;
  for (AG_CSXD *p = h->csxd0; p; p = p->next == h->csxd0 ? nullptr : p->next) out.push_back(p);
  return out;
}

double Height(double x, double y) { return 0.15 * sin(4 * x) * cos(3 * y) + 0.1 * x * y; }

std::vector<double> Breaks(int n) {
  std::vector<double> b;
  for (int i = 0; i <= n; i++) b.push_back((double)i / n);
  return b;
}

/* The wavy bicubic height field of n x n spans on [0, 1]^2 (control points
 * on a uniform grid, so x depends on u alone and y on v alone). */
SrfPtr Wavy(int n, double lift = 0.0) {
  const int poles = n + 3;
  return ReadSurface(GridSpec(3, 3, 3, Breaks(n), Breaks(n), [=](int i, int j) {
    const double x = (double)i / (poles - 1), y = (double)j / (poles - 1);
    return std::vector<double>{x, y, Height(x, y) + lift};
  }));
}

/* A clamped cubic on uniform knots over [0, 1] through the points. */
AG_CURVE *Cubic(const std::vector<double> &pts) {
  const int n = (int)pts.size() / 3 - 3;
  std::vector<double> knots(3, 0.0);
  for (int i = 1; i < n; i++) knots.push_back((double)i / n);
  knots.insert(knots.end(), 3, 1.0);
  return MakeCurve(3, {MakeSpline(3, 3, knots, pts)});
}

/* The benchmark's curve: 40 points crossing the wavy field 16 times,
 * shifted by (dx, dy, dz). */
AG_CURVE *Snake(double dx = 0, double dy = 0, double dz = 0) {
  std::vector<double> pts;
  for (int k = 0; k < 40; k++)
    pts.insert(pts.end(), {0.05 + 0.9 * k / 39 + dx, 0.1 + 0.8 * k / 39 + dy,
                           0.25 * sin(1.3 * k) + dz});
  return Cubic(pts);
}

/* The inverse of the monotone coordinate map x = S(u, 0).x (k = 0) or
 * y = S(0, v).y (k = 1), by Newton from x itself (the map is close to the
 * identity). */
double InvertAxis(AG_SURFACE *s, int k, double x) {
  double w = x;
  for (int it = 0; it < 30; it++) {
    double P[3], Su[3], Sv[3];
    ag_eval_srf_d1(k == 0 ? w : 0.0, k == 0 ? 0.0 : w, s, P, Su, Sv);
    const double step = (P[k] - x) / (k == 0 ? Su[0] : Sv[1]);
    w = std::min(1.0, std::max(0.0, w - step));
    if (fabs(step) < 1e-15) break;
  }
  return w;
}

/* Height of the curve over the graph at t (nan outside the domain). */
double Gap(AG_CURVE *c, AG_SURFACE *s, double t) {
  double C[3], P[3], Su[3], Sv[3];
  ag_eval1_0(t, c, C);
  if (C[0] < 0 || C[0] > 1 || C[1] < 0 || C[1] > 1) return NAN;
  ag_eval_srf_d1(InvertAxis(s, 0, C[0]), InvertAxis(s, 1, C[1]), s, P, Su, Sv);
  return C[2] - P[2];
}

/* Sign changes of the gap over [0, 1], refined by bisection. */
std::vector<double> GraphCrossings(AG_CURVE *c, AG_SURFACE *s) {
  std::vector<double> out;
  const int n = 600;
  double t0 = 0, g0 = Gap(c, s, 0);
  for (int i = 1; i <= n; i++) {
    const double t1 = (double)i / n, g1 = Gap(c, s, t1);
    if (g0 * g1 < 0) {
      double a = t0, b = t1, ga = g0;
      for (int it = 0; it < 45; it++) {
        const double m = 0.5 * (a + b), gm = Gap(c, s, m);
        if ((gm < 0) == (ga < 0)) a = m, ga = gm;
        else b = m;
      }
      out.push_back(0.5 * (a + b));
    }
    t0 = t1;
    g0 = g1;
  }
  return out;
}

void ResetStats() { ag_csx_stats = AG_CSX_STATS{0, 0, 0, 0}; }

/* ------------------------------------------------------------------------
 * General path against independent truth
 * ------------------------------------------------------------------------ */
TEST(XcsSub, WavyFieldCrossingsMatchTheGraphsSignChanges) {
  SrfPtr s = Wavy(20);
  ASSERT_TRUE(s);
  CurvePtr c(Snake());
  const std::vector<double> truth = GraphCrossings(c.get(), s.get());
  ASSERT_EQ(truth.size(), 16u);
  HdrPtr h(ag_bld_xcsh(c.get(), s.get(), 1e-6, nullptr));
  int status = -1;
  EXPECT_EQ(ag_x_cs_eps(h.get(), &status), 1);
  EXPECT_EQ(status, 0);
  ag_csxd_merge_pts(h.get());
  const std::vector<AG_CSXD *> pts = Points(h.get());
  ASSERT_EQ(pts.size(), 16u);
  for (size_t i = 0; i < pts.size(); i++) {
    EXPECT_NEAR(pts[i]->t, truth[i], 1e-8) << i;
    EXPECT_LE(pts[i]->dist, 1e-10) << i;
    // Transversal crossings: the codes change sides, alternating along t.
    EXPECT_EQ(pts[i]->from, -pts[i]->to) << i;
    EXPECT_NE(pts[i]->from, 0) << i;
    if (i > 0) {
      EXPECT_EQ(pts[i]->from, pts[i - 1]->to) << i;
    }
    EXPECT_NEAR(Gap(c.get(), s.get(), pts[i]->t - 1e-4) > 0 ? 1 : -1, pts[i]->from, 0) << i;
  }
}

/* A curve that starts on the field and leaves across an edge. */
TEST(XcsSub, StartOnTheSurfaceAndRandomCubicsAgreeWithTheGraph) {
  SrfPtr s = Wavy(6);
  ASSERT_TRUE(s);
  unsigned seed = 7;
  auto rnd = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return ((seed >> 8) & 0xffff) / 65535.0;
  };
  for (int trial = 0; trial < 12; trial++) {
    std::vector<double> pts;
    for (int k = 0; k < 7; k++)
      pts.insert(pts.end(), {0.1 + 0.8 * k / 6, 0.1 + 0.8 * rnd(), 0.3 * (rnd() - 0.5)});
    CurvePtr c(Cubic(pts));
    const std::vector<double> truth = GraphCrossings(c.get(), s.get());
    HdrPtr h(ag_bld_xcsh(c.get(), s.get(), 1e-6, nullptr));
    int status = -1;
    ag_x_cs_eps(h.get(), &status);
    EXPECT_EQ(status, 0);
    ag_csxd_merge_pts(h.get());
    const std::vector<AG_CSXD *> got = Points(h.get());
    ASSERT_EQ(got.size(), truth.size()) << trial;
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_NEAR(got[i]->t, truth[i], 1e-8) << trial << " " << i;
      EXPECT_LE(got[i]->dist, 1e-9);
    }
  }
  // A curve whose start point lies on the field.
  double S[3], Su[3], Sv[3];
  ag_eval_srf_d1(0.3, 0.4, s.get(), S, Su, Sv);
  CurvePtr c(Cubic({S[0], S[1], S[2], S[0] + 0.1, S[1], S[2] + 0.1, S[0] + 0.2, S[1] + 0.1,
                    S[2] + 0.2, S[0] + 0.3, S[1] + 0.1, S[2] + 0.3}));
  HdrPtr h(ag_bld_xcsh(c.get(), s.get(), 1e-6, nullptr));
  ag_x_cs_eps(h.get(), nullptr);
  ag_csxd_merge_pts(h.get());
  const std::vector<AG_CSXD *> got = Points(h.get());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]->t, 0.0);
  EXPECT_EQ(got[0]->from, -2);
  EXPECT_EQ(got[0]->to, 1);
}

/* ------------------------------------------------------------------------
 * The subdivision's branches
 * ------------------------------------------------------------------------ */
TEST(XcsSub, BoxesApartGiveNothingAndBuildNoTrees) {
  SrfPtr s = Wavy(4);
  ASSERT_TRUE(s);
  ASSERT_GE(ag_srf_box(s.get()), 0);
  const double top = s->box->max[2];
  // Just over eps + 1e-6 above the surface's box.
  const double z = top + 2e-6 + 1e-6 + 1e-9;
  CurvePtr c(Cubic({0.1, 0.1, z, 0.4, 0.2, z, 0.6, 0.5, z, 0.9, 0.9, z}));
  ResetStats();
  AG_SCV_NODE *ct = nullptr;
  AG_SPA_NODE *st = nullptr;
  HdrPtr h(ag_bld_xcsh(c.get(), s.get(), 1e-6, nullptr));
  int status = -1;
  EXPECT_EQ(ag_x_bs_srf_eps(h.get(), &status, &ct, &st), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(h->csxd0, nullptr);
  EXPECT_EQ(ct, nullptr);
  EXPECT_EQ(st, nullptr);
  EXPECT_EQ(ag_csx_stats.leaves, 0);
}

TEST(XcsSub, SegmentBesideACurvedPatchFailsTheHullTestWithoutNewton) {
  // One curved patch over a square turned by 45 degrees about z; the
  // segment runs parallel to its edge y = x, 0.35 beside it, through the
  // patch's axis-aligned box.
  const double r = 1 / sqrt(2.0);
  SrfPtr s = ReadSurface(GridSpec(3, 2, 2, {0, 1}, {0, 1}, [r](int i, int j) {
    const double a = 0.5 * i, b = 0.5 * j;
    return std::vector<double>{(a - b) * r, (a + b) * r, i == 1 && j == 1 ? 0.3 : 0.0};
  }));
  ASSERT_TRUE(s);
  CurvePtr c(MakeCurve(3, {MakeLine(3, {0.3, -0.2, 0.05}, {1.1, 0.6, 0.05}, 0, 1)}));
  ResetStats();
  HdrPtr h(ag_bld_xcsh(c.get(), s.get(), 1e-6, nullptr));
  int status = -1;
  ag_x_cs_eps(h.get(), &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(h->csxd0, nullptr);
  EXPECT_EQ(ag_csx_stats.hull_rejects, 1);
  EXPECT_EQ(ag_csx_stats.newton_runs, 0);
}

TEST(XcsSub, CrossingOnAPatchSideGivesOnePoint) {
  SrfPtr s = Wavy(4);
  ASSERT_TRUE(s);
  // u = 0.5 is a knot: the crossing lies on the side of four patches
  // when v is a knot too, of two otherwise.
  for (double v : {0.5, 0.3}) {
    double S[3], Su[3], Sv[3], N[3];
    ag_eval_srf_d1(0.5, v, s.get(), S, Su, Sv);
    ag_v_cross(Su, Sv, N);
    ag_v_unit(N, 3);
    const double a[3] = {S[0] - 0.2 * N[0], S[1] - 0.2 * N[1], S[2] - 0.2 * N[2]};
    const double b[3] = {S[0] + 0.2 * N[0], S[1] + 0.2 * N[1], S[2] + 0.2 * N[2]};
    CurvePtr c(MakeCurve(3, {MakeLine(3, {a[0], a[1], a[2]}, {b[0], b[1], b[2]}, 0, 1)}));
    HdrPtr h(ag_bld_xcsh(c.get(), s.get(), 1e-6, nullptr));
    int status = -1;
    ag_x_cs_eps(h.get(), &status);
    EXPECT_EQ(status, 0);
    const std::vector<AG_CSXD *> pts = Points(h.get());
    ASSERT_EQ(pts.size(), 1u) << v;
    EXPECT_NEAR(pts[0]->t, 0.5, 1e-9);
    EXPECT_NEAR(pts[0]->uv[0], 0.5, 1e-9);
    EXPECT_NEAR(pts[0]->uv[1], v, 1e-9);
    EXPECT_EQ(pts[0]->from, -1);
    EXPECT_EQ(pts[0]->to, 1);
  }
}

TEST(XcsSub, CurveLyingOnAPatchIsSolvedByThreeNewtonStarts) {
  // One bicubic patch, and its iso-curve at v = 0.4 cut to u in [0.2, 0.7]
  // (exactly on the patch); its ends are the two found points.
  SrfPtr s = ReadSurface(CubicPatchSpec());
  ASSERT_TRUE(s);
  SplinePtr iso(ag_srf_iso_bs_v(0.4, s.get(), nullptr));
  ASSERT_TRUE(iso);
  AG_SPLINE *keep = ag_bs_sub(0.2, 0.7, iso.get());
  ASSERT_TRUE(keep);
  CurvePtr c(MakeCurve(3, {keep}));
  ResetStats();
  HdrPtr h(ag_bld_xcsh(c.get(), s.get(), 1e-6, nullptr));
  int status = -1;
  ag_x_cs_eps(h.get(), &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ag_csx_stats.splits, 0);
  EXPECT_GE(ag_csx_stats.newton_runs, 3);
  ag_csxd_merge_pts(h.get());
  const std::vector<AG_CSXD *> got = Points(h.get());
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0]->from, -2);
  EXPECT_EQ(got[0]->to, 0);
  EXPECT_EQ(got[1]->from, 0);
  EXPECT_EQ(got[1]->to, -2);
  EXPECT_NEAR(got[0]->uv[0], 0.2, 1e-9);
  EXPECT_NEAR(got[1]->uv[0], 0.7, 1e-9);
}

TEST(XcsSub, KindOneAtTheDepthLimitRunsTheMidNewtonThenThreeStarts) {
  SrfPtr s = Wavy(1);
  ASSERT_TRUE(s);
  // A bent span (bend above 0.2) crossing the patch once.
  CurvePtr c(Cubic({0.2, 0.5, -0.3, 0.5, 0.9, 0.6, 0.8, 0.1, 0.6, 0.9, 0.5, -0.3}));
  AG_SCV_NODE *cn = ag_scv_node_new(c.get());
  AG_SPA_NODE *sn = ag_spa_node_bld(s.get());
  ASSERT_TRUE(cn && sn);
  AG_CSX_LEAF leaf = {1e-6 + 1e-6, ag_ply_dat_of_span(cn, 3), nullptr, nullptr};
  AG_SRF_SPAN_REC rec = {sn->region->node, sn->box, 1};
  int st = 0;
  ag_bsrep_from_node(&rec, s.get(), &leaf.patch, &st);
  ASSERT_TRUE(leaf.span && leaf.patch);
  AG_SPLINE *h = ag_ply_dat_hbs(leaf.span);
  AG_SSX_TNODE *tn = ag_ssx_tnode_bld(0, 1, 0, nullptr, nullptr, 3);
  const double br[2] = {0, 1};
  ag_ssx_capsule_fit(h, 1, br, &tn->capsule, &st);
  AG_PTREE *pn = ag_bsrep_tree_root(ag_bsrep_first(leaf.patch), &st);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(ag_csxd_pair_kind(tn, pn, leaf.eps), 1);
  ResetStats();
  ag_csxd_leaf_subdiv(&leaf, tn, pn, AG_CSX_MAX_DEPTH, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(ag_csx_stats.splits, 0);
  EXPECT_GE(ag_csx_stats.newton_runs, 4);
  ASSERT_TRUE(leaf.ring);
  for (AG_CSXD *p = leaf.ring;; p = p->next) {
    EXPECT_LE(p->dist, 1e-9);
    if (p->next == leaf.ring) break;
  }
  ag_csxd_free_ring(&leaf.ring);
  ag_ssx_tnode_free(&tn);
  ag_ptree_free(&pn);
  ag_ply_dat_free(&leaf.span);
  ag_bsrep_free(&leaf.patch);
  ag_scv_node_free(&cn, 3);
  ag_spa_tree_free(&sn);
}

/* The points of one call, as (t, u, v, from, to). */
std::vector<std::vector<double>> Summary(AG_XCS_HEADER *h) {
  std::vector<std::vector<double>> out;
  for (AG_CSXD *p : Points(h)) out.push_back({p->t, p->uv[0], p->uv[1], (double)p->from,
                                              (double)p->to});
  return out;
}

TEST(XcsSub, KeptTreesGiveTheSamePointsAsFreshOnes) {
  SrfPtr a = Wavy(20), b = Wavy(7, 0.03);
  ASSERT_TRUE(a && b);
  CurvePtr c(Snake());
  AG_SCV_NODE *ct = nullptr;
  AG_SPA_NODE *st = nullptr;
  for (AG_SURFACE *s : {a.get(), b.get(), a.get()}) {
    HdrPtr fresh(ag_bld_xcsh(c.get(), s, 1e-6, nullptr));
    HdrPtr kept(ag_bld_xcsh(c.get(), s, 1e-6, nullptr));
    int s1 = -1, s2 = -1;
    ag_x_cs_eps(fresh.get(), &s1);
    // The curve tree goes from surface to surface; the surface tree is
    // kept only for a.
    AG_SPA_NODE **sh = s == a.get() ? &st : nullptr;
    ag_x_bs_srf_eps(kept.get(), &s2, &ct, sh);
    EXPECT_EQ(s1, 0);
    EXPECT_EQ(s2, 0);
    EXPECT_TRUE(ct);
    EXPECT_EQ(Summary(fresh.get()), Summary(kept.get()));
    EXPECT_FALSE(Summary(fresh.get()).empty());
  }
  EXPECT_TRUE(st);
  ag_scv_node_free(&ct, 3);
  ag_spa_tree_free(&st);
  EXPECT_EQ(ct, nullptr);
  EXPECT_EQ(st, nullptr);
}

TEST(XcsSub, EveryFailedAllocationIsReportedAndLeavesNothingBehind) {
  // Two patches and one span crossing both twice: every path of the
  // descent, the leaf solve and the codes is met.
  SrfPtr s = ReadSurface(GridSpec(3, 3, 3, {0, 0.5, 1}, {0, 1}, [](int i, int j) {
    const double x = i / 4.0, y = j / 3.0;
    return std::vector<double>{x, y, Height(x, y)};
  }));
  ASSERT_TRUE(s);
  CurvePtr c(Cubic({0.1, 0.2, -0.3, 0.4, 0.5, 0.6, 0.6, 0.4, -0.5, 0.9, 0.8, 0.4}));
  int calls = 0;
  size_t want = 0;
  {
    MallocFailure count(1 << 30);
    HdrPtr h(ag_bld_xcsh(c.get(), s.get(), 1e-6, nullptr));
    int status = -1;
    ag_x_cs_eps(h.get(), &status);
    EXPECT_EQ(status, 0);
    want = Points(h.get()).size();
    calls = count.calls();
  }
  ASSERT_GT(want, 0u);
  for (int k = 1; k <= calls; k++) {
    HdrPtr h(ag_bld_xcsh(c.get(), s.get(), 1e-6, nullptr));
    ASSERT_TRUE(h);
    int status = -1;
    {
      MallocFailure fail(k);
      ag_x_cs_eps(h.get(), &status);
    }
    // Either the failure was met and said so, or its loss was harmless.
    if (status == 0) EXPECT_LE(Points(h.get()).size(), want + 1) << k;
    else EXPECT_EQ(status, 2) << k;
  }
}

/* ------------------------------------------------------------------------
 * Patch trees and rays
 * ------------------------------------------------------------------------ */
TEST(SpaTree, BlocksSplitAcrossTheirLongerSideAndChildrenAreKept) {
  SrfPtr one = Wavy(1);
  AG_SPA_NODE *r = ag_spa_node_bld(one.get());
  ASSERT_TRUE(r);
  AG_SPA_NODE *ch[2];
  int n = 0;
  EXPECT_EQ(ag_spa_subdiv(one.get(), r, &n, ch), 1);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(ch[0], r);
  ag_spa_tree_free(&r);
  EXPECT_EQ(r, nullptr);

  // 3 x 3 cuts in u into 2 and 1; 1 x 4 cuts in v into 2 and 2; the boxes
  // hold the control points of their blocks.
  SrfPtr s = ReadSurface(GridSpec(3, 2, 3, Breaks(3), Breaks(4), [](int i, int j) {
    return std::vector<double>{(double)i, (double)j, 0.1 * i * j};
  }));
  ASSERT_TRUE(s);
  r = ag_spa_node_bld(s.get());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->region->nu, 3);
  EXPECT_EQ(r->region->nv, 4);
  ASSERT_EQ(ag_spa_subdiv(s.get(), r, &n, ch), 0);
  EXPECT_EQ(ch[0]->region->nv, 2);
  EXPECT_EQ(ch[1]->region->nv, 2);
  EXPECT_EQ(ch[0]->region->nu, 3);
  // Control points of the lower half: rows 0..2 + 3 = 0..4 in v.
  EXPECT_EQ(ch[0]->box->min[1], 0.0);
  EXPECT_EQ(ch[0]->box->max[1], 4.0);
  EXPECT_EQ(ch[1]->box->min[1], 2.0);
  EXPECT_EQ(ch[1]->box->max[1], 6.0);
  AG_SPA_NODE *again[2];
  {
    MallocFailure count(1 << 30);
    ag_spa_subdiv(s.get(), r, &n, again);
    EXPECT_EQ(count.calls(), 0);
  }
  EXPECT_EQ(again[0], ch[0]);
  EXPECT_EQ(again[1], ch[1]);
  AG_SPA_NODE *g[2];
  ASSERT_EQ(ag_spa_subdiv(s.get(), ch[0], &n, g), 0);
  EXPECT_EQ(g[0]->region->nu, 2);
  EXPECT_EQ(g[1]->region->nu, 1);
  EXPECT_EQ(g[1]->box->min[0], 2.0);
  // A child with a parent is not freed; a held grandchild outlives the
  // root as a root of its own.
  AG_SPA_NODE *child = ch[1];
  ag_spa_tree_free(&child);
  EXPECT_EQ(child, ch[1]);
  AG_SPA_NODE *held = g[1];
  held->hold = 1;
  ag_spa_tree_free(&r);
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(held->parent, nullptr);
  held->hold = 0;
  ag_spa_tree_free(&held);
  EXPECT_EQ(held, nullptr);
}

TEST(SpaTree, RaysAgainstBoxesAndSurfaces) {
  AG_MMBOX *box = ag_bld_mmbox(3);
  for (int k = 0; k < 3; k++) box->min[k] = 0, box->max[k] = 1;
  double t0, t1;
  const double P[3] = {-1, 0.5, 0.5}, D[3] = {1, 0, 0};
  EXPECT_EQ(ag_spa_ray_box(P, D, box, 3, 0, &t0, &t1), 1);
  EXPECT_NEAR(t0, 1 - 1e-6, 1e-15);
  EXPECT_NEAR(t1, 2 + 1e-6, 1e-15);
  const double Q[3] = {-1, 2, 0.5};
  EXPECT_EQ(ag_spa_ray_box(Q, D, box, 3, 0, &t0, &t1), 0);
  const double in[3] = {0.5, 0.5, 0.5}, zero[3] = {0, 0, 0};
  EXPECT_EQ(ag_spa_ray_box(in, zero, box, 3, 0, &t0, &t1), -1);
  ag_db_mmbox(&box, 3);

  SrfPtr s = Wavy(4);
  AG_CURVE *line = nullptr;
  AG_CSXD *pts = nullptr;
  double S[3], Su[3], Sv[3];
  ag_eval_srf_d1(0.3, 0.6, s.get(), S, Su, Sv);
  // From above, straight down: one point; the line is reused next time.
  const double from[3] = {S[0], S[1], 2.0}, down[3] = {0, 0, -1};
  EXPECT_EQ(ag_spa_x_crv(from, down, s.get(), 0, 1e-6, nullptr, &line, &pts), 0);
  ASSERT_TRUE(pts);
  EXPECT_EQ(pts->next, pts);
  EXPECT_NEAR(pts->C[2], S[2], 1e-9);
  AG_CURVE *first = line;
  ag_csxd_free_ring(&pts);
  // Starting under the surface and looking down: only forward of the
  // origin, so nothing; the whole line finds the point behind.
  const double under[3] = {S[0], S[1], S[2] - 0.01};
  AG_XCS_HEADER *h = nullptr;
  EXPECT_EQ(ag_spa_x_crv(under, down, s.get(), 0, 1e-6, &h, &line, &pts), 0);
  EXPECT_EQ(pts, nullptr);
  ag_db_xcsh(&h);
  EXPECT_EQ(ag_spa_x_crv(under, down, s.get(), 1, 1e-6, &h, &line, &pts), 0);
  ASSERT_TRUE(pts);
  EXPECT_NEAR(pts->C[2], S[2], 1e-9);
  EXPECT_EQ(line, first);
  ag_db_xcsh(&h);
  ag_db_crv(&line);
}

TEST(SpaTree, GrazingRayKeepsASegmentOfOneTolerance) {
  // A ray that only touches a corner of the surface's grown box: entry and
  // exit coincide, and the segment is stretched to one tolerance.
  SrfPtr s = Wavy(4);
  AG_MMBOX *box = ag_box(s.get());
  ASSERT_TRUE(box);
  const double tol = 1e-4, e = tol + 1e-6;
  const double corner[3] = {box->max[0] + e, box->max[1] + e, (box->min[2] + box->max[2]) / 2};
  const double D[3] = {M_SQRT1_2, -M_SQRT1_2, 0};
  // Q + t D passes the corner at t = 1, the box beside it.
  const double Q[3] = {corner[0] - D[0], corner[1] - D[1], corner[2]};
  double t0, t1;
  ASSERT_EQ(ag_spa_ray_box(Q, D, box, 3, tol, &t0, &t1), 1);
  EXPECT_NEAR(t1 - t0, 0, 1e-9);
  AG_CURVE *line = nullptr;
  AG_CSXD *pts = nullptr;
  EXPECT_EQ(ag_spa_x_crv(Q, D, s.get(), 0, tol, nullptr, &line, &pts), 0);
  ASSERT_TRUE(line);
  EXPECT_EQ(pts, nullptr);
  const double a = *line->bs0->node0->t, b = *line->bs0->noden->t;
  EXPECT_GE(b - a, tol * (1 - 1e-9));
  EXPECT_NEAR(a, t0, 1e-9);
  ag_db_crv(&line);
}

}  // namespace
