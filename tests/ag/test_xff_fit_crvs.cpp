/* test_xff_fit_crvs.cpp: the branch fitter over chains of trace records,
 * with the segment fitter it calls: two planes meeting along a line (one
 * and two pieces, bad chains, a piece that cannot be fitted, the stop
 * request, the fitting range), and analytic branches fitted from their end
 * records alone. */
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag_test_util.h"
#include "ag_xff_fit.h"
#include "topo_fixtures.h"
#include "xff_fit_fixtures.h"

namespace {

/* Planes z = 0 (A) and y = 0.5 + z / 2 (B) over [0, 1]^2 meet along the
 * line y = 0.5, z = 0, where (u, v) = (x, 0.5) on both. */
struct Planes {
  ObPtr A{PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0})};
  ObPtr B{PlanePatch({0, 0.25, -0.5}, {1, 0.25, -0.5}, {0, 0.75, 0.5})};
  AG_SURFACE *a() const { return static_cast<AG_SURFACE *>(A.get()); }
  AG_SURFACE *b() const { return static_cast<AG_SURFACE *>(B.get()); }
};

/* Trace records of the given kinds at x = xs[i] on the common line. */
std::vector<AG_XFF_TRACE> Chain(const std::vector<int> &kinds, const std::vector<double> &xs,
                                double v = 0.5) {
  std::vector<AG_XFF_TRACE> c(kinds.size());
  for (size_t i = 0; i < c.size(); i++) {
    c[i] = AG_XFF_TRACE{};
    c[i].kind = kinds[i];
    const double x = xs[i];
    const double P[3] = {x, 0.5, 0}, T[3] = {1, 0, 0};
    for (int k = 0; k < 3; k++) c[i].P[k] = P[k], c[i].T[k] = T[k];
    c[i].uvA[0] = x, c[i].uvA[1] = v;
    c[i].uvB[0] = x, c[i].uvB[1] = 0.5;
    c[i].dA[0] = c[i].dB[0] = 1;
    c[i].next = i + 1 < c.size() ? &c[i + 1] : nullptr;
  }
  return c;
}

struct Out {
  AG_CURVE *crv = nullptr, *a = nullptr, *b = nullptr;
  double errs[3] = {-1, -1, -1};
  int status = 99;
  ~Out() {
    ag_ob_delete_as(&crv);
    ag_ob_delete_as(&a);
    ag_ob_delete_as(&b);
  }
};

int Fit(const Planes &g, std::vector<AG_XFF_TRACE> &c, const AG_XFF_TRACE *stop, Out *o,
        const AG_XFF_SRFW *wA = nullptr) {
  AG_SURFACE *srfA = wA ? nullptr : g.a();
  return ag_xff_fit_crvs(wA, nullptr, srfA, g.b(), 1e-6, 1e-6, c.empty() ? nullptr : &c[0],
                         stop, &o->crv, &o->a, &o->b, o->errs, &o->status);
}

TEST(XffFitCrvs, OneSegmentOfTwoPlanes) {
  Planes g;
  std::vector<AG_XFF_TRACE> c = Chain({-1, 0}, {0.2, 0.8});
  Out o;
  EXPECT_EQ(Fit(g, c, &c[1], &o), 1);
  ASSERT_TRUE(o.crv && o.a && o.b);
  EXPECT_EQ(o.crv->nbs, 1);
  EXPECT_EQ(o.a->nbs, 1);
  EXPECT_EQ(o.b->nbs, 1);
  EXPECT_EQ(o.crv->bs0->m, 1);
  EXPECT_EQ(o.status, 0);
  for (int k = 0; k < 3; k++) EXPECT_EQ(o.errs[k], 0.0);
  double X[3];
  ag_crv_end_pt(o.crv, 1, X);
  EXPECT_EQ(X[0], 0.8);
}

TEST(XffFitCrvs, PiecesConcatenatedWithTheLargestErrors) {
  /* Two pieces of the cylinder/plane ellipse; each error is the larger of
   * the two pieces' own. */
  std::vector<BranchPair> pairs = BranchPairs();
  const BranchPair &bp = pairs[0];
  const double s[3] = {bp.s0, 0.5 * (bp.s0 + bp.s1), bp.s1};
  std::vector<AG_XFF_TRACE> c(4);
  const int kinds[4] = {-1, 1, -1, 0};
  const double at[4] = {s[0], s[1], s[1], s[2]};
  for (int i = 0; i < 4; i++) {
    const BranchEnd e = EndAt(bp, at[i]);
    c[i] = AG_XFF_TRACE{};
    c[i].kind = kinds[i];
    for (int k = 0; k < 3; k++) c[i].P[k] = e.P[k], c[i].T[k] = e.T[k];
    for (int k = 0; k < 2; k++) {
      c[i].uvA[k] = e.uvA[k], c[i].dA[k] = e.dA[k];
      c[i].uvB[k] = e.uvB[k], c[i].dB[k] = e.dB[k];
    }
    c[i].next = i < 3 ? &c[i + 1] : nullptr;
  }
  const AG_XFF_SRFW wA = {bp.A.get(), nullptr}, wB = {bp.B.get(), nullptr};
  Out o;
  EXPECT_EQ(ag_xff_fit_crvs(&wA, &wB, nullptr, nullptr, 1e-4, 1e-4, &c[0], &c[3], &o.crv, &o.a,
                            &o.b, o.errs, &o.status),
            1);
  ASSERT_TRUE(o.crv);
  EXPECT_EQ(o.crv->nbs, 2);
  EXPECT_EQ(o.a->nbs, 2);
  EXPECT_EQ(o.b->nbs, 2);
  SegFit f1, f2;
  FitSegment(bp, s[0], s[1], 1e-4, &f1);
  FitSegment(bp, s[1], s[2], 1e-4, &f2);
  for (int k = 0; k < 3; k++) EXPECT_EQ(o.errs[k], fmax(f1.err[k], f2.err[k])) << k;
}

TEST(XffFitCrvs, BadChainsFailLeavingNothing) {
  Planes g;
  struct {
    const char *name;
    std::vector<int> kinds;
    int stop;
    bool turn_last;  // the last record's directions turned against the line
  } rows[] = {
      {"kind 0 followed by more", {-1, 0, 0, 0}, 3, false},
      {"piece end not followed by a start", {-1, 1, 0, 0}, 3, false},
      {"starts with a point", {0, 0}, 1, false},
      {"the second piece cannot be fitted", {-1, 1, -1, 0}, 3, true},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<AG_XFF_TRACE> c =
        Chain(r.kinds, r.kinds.size() == 2 ? std::vector<double>{0.1, 0.8}
                                           : std::vector<double>{0.1, 0.4, 0.4, 0.8});
    if (r.turn_last) {
      AG_XFF_TRACE &e = c.back();
      for (int k = 0; k < 3; k++) e.T[k] = -e.T[k];
      e.dA[0] = e.dB[0] = -1;
      e.P[0] = e.uvA[0] = e.uvB[0] = 0.9;
    }
    Out o;
    EXPECT_EQ(Fit(g, c, &c[(size_t)r.stop], &o), 0);
    EXPECT_EQ(o.crv, nullptr);
    EXPECT_EQ(o.a, nullptr);
    EXPECT_EQ(o.b, nullptr);
  }
}

TEST(XffFitCrvs, EmptyChainAndStopRequest) {
  Planes g;
  std::vector<AG_XFF_TRACE> none;
  Out o;
  EXPECT_EQ(Fit(g, none, nullptr, &o), 1);
  EXPECT_EQ(o.crv, nullptr);
  EXPECT_EQ(o.errs[0], 0.0);
  const AG_TICK_FN old = ag_tick_callback;
  ag_tick_callback = [](int, int) { return 1; };
  ag_tick_begin(AG_XFF_FIT_TICK, 10);
  std::vector<AG_XFF_TRACE> c = Chain({-1, 0}, {0.2, 0.8});
  Out p;
  EXPECT_EQ(Fit(g, c, &c[1], &p), 0);
  EXPECT_EQ(p.status, -1);
  EXPECT_EQ(p.crv, nullptr);
  ag_tick_end(AG_XFF_FIT_TICK);
  ag_tick_callback = old;
}

TEST(XffFitCrvs, RangeNarrowsTheFittingDomain) {
  /* The segment runs at v = 0.5 on A, u from 0.3 to 0.5.  A range that
   * reaches the domain's v end leaves v free; one strictly inside it holds
   * the middle searches away from the line and the fit fails. */
  Planes g;
  struct {
    AG_XFF_RANGE range;
    int want;
  } rows[] = {
      {{{0.2, 0.0}, {0.6, 0.5}}, 1},
      {{{0.2, 0.1}, {0.6, 0.4}}, 0},
  };
  for (auto &r : rows) {
    const AG_XFF_SRFW w = {g.a(), &r.range};
    std::vector<AG_XFF_TRACE> c = Chain({-1, 0}, {0.3, 0.5});
    Out o;
    EXPECT_EQ(Fit(g, c, &c[1], &o, &w), r.want);
  }
}

TEST(XffFitCrvs, AnalyticBranchesFromTheirEndRecordsAlone) {
  std::vector<BranchPair> pairs = BranchPairs();
  for (const BranchPair &bp : pairs) {
    SCOPED_TRACE(bp.name);
    std::vector<AG_XFF_TRACE> c(2);
    for (int i = 0; i < 2; i++) {
      const BranchEnd e = EndAt(bp, i ? bp.s1 : bp.s0);
      c[i] = AG_XFF_TRACE{};
      c[i].kind = i ? 0 : -1;
      for (int k = 0; k < 3; k++) c[i].P[k] = e.P[k], c[i].T[k] = e.T[k];
      for (int k = 0; k < 2; k++) {
        c[i].uvA[k] = e.uvA[k], c[i].dA[k] = e.dA[k];
        c[i].uvB[k] = e.uvB[k], c[i].dB[k] = e.dB[k];
      }
    }
    c[0].next = &c[1];
    Out o;
    ASSERT_EQ(ag_xff_fit_crvs(nullptr, nullptr, bp.A.get(), bp.B.get(), 1e-4, 1e-4, &c[0],
                              &c[1], &o.crv, &o.a, &o.b, o.errs, &o.status),
              1);
    ASSERT_TRUE(o.crv && o.a && o.b);
    double dev[3];
    SegDeviations(bp, o.crv, o.a, o.b, 200, dev);
    for (int k = 0; k < 3; k++) {
      EXPECT_LE(dev[k], o.errs[k]) << k;
      EXPECT_LE(o.errs[k], 1e-4) << k;
    }
  }
}

}  // namespace
