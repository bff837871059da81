/* test_xff_fit_crvs.cpp: the branch fitter over chains of trace records.
 *
 * TEST-ONLY FAKE: the face/face segment fitter ag_xff_fit_seg is not in
 * the kernel yet; this file defines a stand-in that joins each pair of
 * trace records by straight lines (errors 0.5 times the segment's index
 * from the first call, so that the largest errors can be told apart).  It
 * must go when the real fitter lands, with the extra source line of
 * ag/ag_xff_fit_crvs.cpp in tests/ag/CMakeLists.txt. */
#include <gtest/gtest.h>

#include <vector>

#include "ag_test_util.h"
#include "ag_xff_fit.h"
#include "topo_fixtures.h"

namespace {
int g_calls = 0;
int g_fail_at = -1;  // the call that reports failure, or -1
std::vector<std::vector<double>> g_domA;  // the fitting domains of A seen
}  // namespace

int ag_xff_fit_seg(const double *P0, const double *, const double *P1, const double *,
                   const double *uvA0, const double *, const double *uvA1, const double *,
                   const double *uvB0, const double *, const double *uvB1, const double *,
                   AG_SURFACE *, AG_SURFACE *, const double *domA, const double *, double,
                   AG_CURVE **crv, AG_CURVE **pcrvA, AG_CURVE **pcrvB, double *errC,
                   double *errA, double *errB) {
  const int k = g_calls++;
  g_domA.emplace_back(domA, domA + 4);
  if (k == g_fail_at) return 1;
  *crv = LineCurve({P0[0], P0[1], P0[2]}, {P1[0], P1[1], P1[2]}, 0, 1);
  *pcrvA = LineCurve({uvA0[0], uvA0[1]}, {uvA1[0], uvA1[1]}, 0, 1);
  *pcrvB = LineCurve({uvB0[0], uvB0[1]}, {uvB1[0], uvB1[1]}, 0, 1);
  *errC = 0.5 * k;
  *errA = 0.25 * k;
  *errB = 1.0 - 0.5 * k;
  return 0;
}

namespace {

std::vector<AG_XFF_TRACE> Chain(const std::vector<int> &kinds) {
  std::vector<AG_XFF_TRACE> c(kinds.size());
  for (size_t i = 0; i < c.size(); i++) {
    c[i] = AG_XFF_TRACE{};
    c[i].kind = kinds[i];
    c[i].P[0] = (double)i;
    c[i].uvA[0] = c[i].uvB[1] = 0.1 * (double)i;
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

int Fit(std::vector<AG_XFF_TRACE> &c, const AG_XFF_TRACE *stop, Out *o,
        const AG_XFF_SRFW *wA = nullptr) {
  g_calls = 0;
  g_domA.clear();
  return ag_xff_fit_crvs(wA, nullptr, nullptr, nullptr, 1e-6, 1e-6, c.empty() ? nullptr : &c[0],
                         stop, &o->crv, &o->a, &o->b, o->errs, &o->status);
}

}  // namespace

TEST(XffFitCrvs, OneSegment) {
  std::vector<AG_XFF_TRACE> c = Chain({-1, 0});
  Out o;
  EXPECT_EQ(Fit(c, &c[1], &o), 1);
  ASSERT_TRUE(o.crv && o.a && o.b);
  EXPECT_EQ(o.crv->nbs, 1);
  EXPECT_EQ(o.a->nbs, 1);
  EXPECT_EQ(o.b->nbs, 1);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.errs[2], 1.0);
}

TEST(XffFitCrvs, TwoPiecesConcatenatedWithLargestErrors) {
  std::vector<AG_XFF_TRACE> c = Chain({-1, 1, -1, 0});
  Out o;
  EXPECT_EQ(Fit(c, &c[3], &o), 1);
  ASSERT_TRUE(o.crv);
  EXPECT_EQ(g_calls, 2);
  EXPECT_EQ(o.crv->nbs, 2);
  EXPECT_EQ(o.a->nbs, 2);
  EXPECT_EQ(o.b->nbs, 2);
  EXPECT_EQ(o.errs[0], 0.5);
  EXPECT_EQ(o.errs[1], 0.25);
  EXPECT_EQ(o.errs[2], 1.0);
}

TEST(XffFitCrvs, BadChainsFailLeavingNothing) {
  struct {
    const char *name;
    std::vector<int> kinds;
    int stop;
    int fail_at;
  } rows[] = {
      {"kind 0 followed by more", {-1, 0, 0, 0}, 3, -1},
      {"piece end not followed by a start", {-1, 1, 0, 0}, 3, -1},
      {"starts with a point", {0, 0}, 1, -1},
      {"the segment fitter fails in the second piece", {-1, 1, -1, 0}, 3, 1},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<AG_XFF_TRACE> c = Chain(r.kinds);
    Out o;
    g_fail_at = r.fail_at;
    EXPECT_EQ(Fit(c, &c[(size_t)r.stop], &o), 0);
    g_fail_at = -1;
    EXPECT_EQ(o.crv, nullptr);
    EXPECT_EQ(o.a, nullptr);
    EXPECT_EQ(o.b, nullptr);
  }
}

TEST(XffFitCrvs, EmptyChainAndStopRequest) {
  std::vector<AG_XFF_TRACE> none;
  Out o;
  EXPECT_EQ(Fit(none, nullptr, &o), 1);
  EXPECT_EQ(o.crv, nullptr);
  EXPECT_EQ(o.errs[0], 0.0);
  const AG_TICK_FN old = ag_tick_callback;
  ag_tick_callback = [](int, int) { return 1; };
  ag_tick_begin(AG_XFF_FIT_TICK, 10);
  std::vector<AG_XFF_TRACE> c = Chain({-1, 0});
  Out p;
  EXPECT_EQ(Fit(c, &c[1], &p), 0);
  EXPECT_EQ(p.status, -1);
  EXPECT_EQ(g_calls, 0);
  EXPECT_EQ(p.crv, nullptr);
  ag_tick_end(AG_XFF_FIT_TICK);
  ag_tick_callback = old;
}

TEST(XffFitCrvs, RangeNarrowsTheFittingDomain) {
  ObPtr s(PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  AG_XFF_RANGE inside = {{0.2, 0.0}, {0.6, 0.5}};  // v reaches the domain end
  const AG_XFF_SRFW w = {static_cast<AG_SURFACE *>(s.get()), &inside};
  std::vector<AG_XFF_TRACE> c = Chain({-1, 0});
  Out o;
  EXPECT_EQ(Fit(c, &c[1], &o, &w), 1);
  ASSERT_EQ(g_domA.size(), 1u);
  // u narrowed to [0.2, 0.6]; v stays [0, 1] (the range reaches its end).
  EXPECT_EQ(g_domA[0], (std::vector<double>{0.2, 0.0, 0.6, 1.0}));
}
