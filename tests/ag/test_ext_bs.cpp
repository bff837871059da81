/* test_ext_bs.cpp: turn records of splines along a direction on cases
 * with known answers, the flat-start root, knots at extrema, and dense
 * checks on random cubics that h is monotone between the records and that
 * the spline comes back bit for bit (the roots themselves are checked
 * against numpy in peer/test_peer_ag_ext.cpp). */
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <random>
#include <vector>

#include "ag_test_util.h"
#include "spline_fixtures.h"

namespace {

struct Rec {
  int before, after;
  double t;
};

std::vector<Rec> Records(AG_SPLINE *bs, const double *D, int *failed = nullptr) {
  AG_EXT_REC *ring = nullptr;
  int f = 0;
  ag_ext_bs(D, bs, &ring, &f);
  if (failed) *failed = f;
  std::vector<Rec> out;
  for (AG_EXT_REC *r = ring; r;) {
    out.push_back({r->before, r->after, r->t});
    EXPECT_EQ(r->next->prev, r);
    r = r->next == ring ? nullptr : r->next;
  }
  ag_ext_bs_free(&ring);
  return out;
}

/* A clamped one-span spline of degree m in the plane whose x coordinates
 * are xs and y coordinates all 0: along D = x its control values are xs. */
AG_SPLINE *Along(const std::vector<double> &xs) {
  std::vector<double> pts;
  for (double x : xs) pts.push_back(x), pts.push_back(0.0);
  return MakeClamped(2, (int)xs.size() - 1, pts);
}

double H(AG_SPLINE *bs, const double *D, double t) {
  double P[3] = {0, 0, 0};
  AG_CPOINT out = {nullptr, nullptr, P};
  ag_eval_crv_w(t, 0, bs, &out);
  return ag_v_dot(D, P, bs->dim);
}

}  // namespace

TEST(ExtBs, KnownRecords) {
  const double X[2] = {1, 0};
  struct Case {
    const char *name;
    std::vector<double> xs;
    std::vector<Rec> want;
  } cases[] = {
      {"line along D", {0, 2}, {{3, 1, 0}, {1, 3, 1}}},
      {"cubic line along D", {0, 1, 2, 3}, {{3, 1, 0}, {1, 3, 1}}},
      {"line across D", {1, 1}, {{3, 0, 0}, {0, 3, 1}}},
      {"cubic across D", {1, 1, 1, 1}, {{3, 0, 0}, {0, 3, 1}}},
      {"quadratic 0 1 0", {0, 1, 0}, {{3, 1, 0}, {2, -2, 0.5}, {-1, 3, 1}}},
      {"falling cubic", {3, 2, 1, 0}, {{3, -1, 0}, {-1, 3, 1}}},
      // Starts flat (first difference in the dead band): its extremum at
      // 1.5e-7 is the start itself.
      {"flat start", {0, -3e-7, 1, 2}, {{3, 2, 0}, {1, 3, 1}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SplinePtr bs(Along(c.xs));
    const std::vector<Rec> got = Records(bs.get(), X);
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_EQ(got[i].before, c.want[i].before) << i;
      EXPECT_EQ(got[i].after, c.want[i].after) << i;
      EXPECT_NEAR(got[i].t, c.want[i].t, 1e-12) << i;
    }
  }
}

TEST(ExtBs, PolylineTurnsAndFlatRuns) {
  const double Y[2] = {0, 1};
  // y: 0 1 1 1 0 0 -> up, flat from t=1 to t=3, down, flat at the end.
  std::vector<double> pts = {0, 0, 1, 1, 2, 1, 3, 1, 4, 0, 5, 0};
  SplinePtr bs(MakeClamped(2, 1, pts));
  const std::vector<Rec> got = Records(bs.get(), Y);
  const std::vector<Rec> want = {{3, 1, 0}, {1, 0, 1}, {0, -1, 3}, {-1, 0, 4}, {0, 3, 5}};
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); i++) {
    EXPECT_EQ(got[i].before, want[i].before) << i;
    EXPECT_EQ(got[i].after, want[i].after) << i;
    EXPECT_EQ(got[i].t, want[i].t) << i;
  }
}

TEST(ExtBs, KnotsAtExtrema) {
  const double D[2] = {0, 1};
  // y(t) of a two-span cubic with a maximum in the first span and a
  // minimum in the second.
  SplinePtr bs(MakeClamped(2, 3, {0, 0, 1, 3, 2, 3, 3, -2, 4, 1}));
  const int added = ag_bs_knots_at_extrema(bs.get(), D);
  EXPECT_EQ(added, 2);
  EXPECT_EQ(bs->n, 4);
  // Every extremum is a knot now: again nothing is added.
  EXPECT_EQ(ag_bs_knots_at_extrema(bs.get(), D), 0);
  // The records fall on those knots.
  const std::vector<double> knots = NodeKnots(bs.get());
  for (const Rec &r : Records(bs.get(), D)) {
    bool on_knot = false;
    for (double k : knots) on_knot = on_knot || fabs(k - r.t) < 1e-9;
    EXPECT_TRUE(on_knot) << r.t;
  }
}

TEST(ExtBs, RandomCubicsMonotoneBetweenRecordsAndUntouched) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> c(-1, 1), w(0.3, 3);
  for (int trial = 0; trial < 40; trial++) {
    const int spans = 1 + trial % 4, rat = trial % 3 == 2 ? 1 : 0;
    std::vector<double> pts;
    for (int i = 0; i < 3 + spans; i++) {
      for (int k = 0; k < 3; k++) pts.push_back(c(rng));
      if (rat) pts.push_back(w(rng));
    }
    SplinePtr bs(MakeClamped(3, 3, pts, rat));
    double D[3] = {c(rng), c(rng), c(rng)};
    ag_v_unit(D, 3);
    // The spline as it was: dimension, cursor and every stored double.
    bs->node = bs->node0->next;
    const int dim = bs->dim;
    AG_CNODE *const cursor = bs->node;
    std::vector<double> before;
    for (AG_CNODE *x = bs->node0; x; x = x->next)
      if (x->Pw) before.insert(before.end(), x->Pw, x->Pw + dim + (rat ? 1 : 0));
    int failed = 1;
    const std::vector<Rec> recs = Records(bs.get(), D, &failed);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(bs->dim, dim);
    EXPECT_EQ(bs->node, cursor);
    std::vector<double> after;
    for (AG_CNODE *x = bs->node0; x; x = x->next)
      if (x->Pw) after.insert(after.end(), x->Pw, x->Pw + dim + (rat ? 1 : 0));
    EXPECT_EQ(memcmp(before.data(), after.data(), before.size() * sizeof(double)), 0);
    ASSERT_GE(recs.size(), 2u);
    EXPECT_EQ(recs.front().before, 3);
    EXPECT_EQ(recs.back().after, 3);
    // Between neighbouring records h moves one way only (up to the dead
    // band).
    for (size_t i = 0; i + 1 < recs.size(); i++) {
      const double a = recs[i].t, b = recs[i + 1].t;
      EXPECT_LT(a, b);
      const int dir = recs[i].after;
      double hp = H(bs.get(), D, a);
      for (int s = 1; s <= 200; s++) {
        const double h = H(bs.get(), D, a + (b - a) * s / 200.0);
        if (dir > 0) {
          EXPECT_GE(h, hp - 1e-9) << trial << " " << i;
        } else if (dir < 0) {
          EXPECT_LE(h, hp + 1e-9) << trial << " " << i;
        }
        hp = h;
      }
    }
  }
}
