// Knot insertion and removal, clamping, counts, chord knots and the
// polyline length: every insertion must leave the curve where it was and
// the box, as read, equal to a full recomputation.
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <random>
#include <vector>

#include "ag/ag.h"
#include "ag_test_util.h"
#include "spline_fixtures.h"

namespace {

std::vector<double> Eval(AG_SPLINE *bs, double t) {
  std::vector<double> P(bs->dim);
  EXPECT_GE(ag_eval1_0(t, bs, P.data()), 0);
  return P;
}

double Dist(const std::vector<double> &a, const std::vector<double> &b) {
  double d = 0;
  for (size_t i = 0; i < a.size(); i++) d = fmax(d, fabs(a[i] - b[i]));
  return d;
}

/* Points of the curve at many parameters of its domain. */
std::vector<std::vector<double>> Samples(AG_SPLINE *bs, int count = 97) {
  std::vector<std::vector<double>> s;
  const double t0 = *bs->node0->t, t1 = *bs->noden->t;
  for (int i = 0; i <= count; i++) s.push_back(Eval(bs, t0 + (t1 - t0) * i / count));
  return s;
}

void ExpectSameCurve(AG_SPLINE *bs, const std::vector<std::vector<double>> &before,
                     double tol, const char *what) {
  std::vector<std::vector<double>> after = Samples(bs, (int)before.size() - 1);
  for (size_t i = 0; i < before.size(); i++)
    ASSERT_LT(Dist(before[i], after[i]), tol) << what << " sample " << i;
}

/* The box read from bs is the one a full recomputation gives, on a
 * copy. */
void ExpectBoxIsRecomputation(AG_SPLINE *bs) {
  SplinePtr copy(ag_bs_copy(bs, nullptr, nullptr));
  ag_box_empty(copy->box);
  const AG_MMBOX *full = ag_box(copy.get());
  ASSERT_NE(full, nullptr);
  const AG_MMBOX *box = ag_bs_box(bs);
  ASSERT_NE(box, nullptr);
  for (int c = 0; c < bs->dim; c++) {
    EXPECT_EQ(box->min[c], full->min[c]) << c;
    EXPECT_EQ(box->max[c], full->max[c]) << c;
  }
}

/* A clamped cubic in the plane on [0, 3] with simple knots 1 and 2. */
AG_SPLINE *PlaneCubic() {
  return MakeSpline(2, 3, {0, 0, 0, 1, 2, 3, 3, 3},
                    {0, 0, 1, 2, 2, -1, 3, 1, 4, 3, 5, 0});
}

/* A random clamped spline with interior knots of random multiplicity,
 * stored as rat asks (rat -1: homogeneous). */
AG_SPLINE *RandomSpline(std::mt19937_64 &rng, int dim, int m, int rat) {
  std::uniform_real_distribution<double> coord(-3, 3), weight(0.4, 2.5), gap(0.3, 1.2);
  // Interior multiplicities below the degree keep the curve G1.
  std::uniform_int_distribution<int> mult(1, m > 1 ? m - 1 : 1);
  std::vector<double> knots(m - 1, -1.0);
  double t = -1.0;
  knots.push_back(t);
  for (int i = 0; i < 3 + m % 2; i++) {
    t += gap(rng);
    for (int k = mult(rng); k > 0; k--) knots.push_back(t);
  }
  t += gap(rng);
  for (int i = 0; i < m; i++) knots.push_back(t);
  const int n = (int)knots.size() - 2 * m + 1;
  std::vector<double> pts;
  for (int i = 0; i < m + n; i++) {
    const double w = weight(rng);
    for (int c = 0; c < dim; c++) pts.push_back(coord(rng) * (rat == -1 ? w : 1.0));
    if (rat) pts.push_back(w);
  }
  return MakeSpline(dim, m, knots, pts, rat);
}

/* A periodic spline of degree m with n spans and uniform knots whose
 * control points repeat the first m after noden. */
AG_SPLINE *PeriodicSpline(std::mt19937_64 &rng, int dim, int m, int n, int rat) {
  AG_SPLINE *bs = ag_bld_bs_kn(dim, nullptr, nullptr, 0, m, n, rat, 2, 1);
  std::uniform_real_distribution<double> coord(-3, 3), weight(0.5, 2);
  std::vector<std::vector<double>> free_pts;
  for (int i = 0; i < n; i++) {
    std::vector<double> p;
    const double w = weight(rng);
    for (int c = 0; c < dim; c++) p.push_back(coord(rng) * (rat == -1 ? w : 1.0));
    if (rat) p.push_back(w);
    free_pts.push_back(p);
  }
  AG_CNODE *x = bs->node0;
  for (int i = 0; i < m + n; i++, x = x->next)
    for (size_t c = 0; c < free_pts[0].size(); c++) x->Pw[c] = free_pts[i % n][c];
  ag_bs_changed(bs);
  return bs;
}

TEST(KnotInsert, ExistingSimpleKnotRaisesOnlyPastItsMultiplicity) {
  SplinePtr bs(PlaneCubic());
  EXPECT_EQ(ag_kn_insert(1.0, 1, bs.get(), 1e-10), 0);
  EXPECT_EQ(bs->n, 3);
  EXPECT_EQ(ag_kn_insert(1.0, 2, bs.get(), 1e-10), 1);
  EXPECT_EQ(bs->n, 4);
  EXPECT_EQ(Runs(bs.get()), (std::vector<int>{3, 2, 1, 3}));
  // The cursor stands on the last node of the knot.
  EXPECT_EQ(*bs->node->t, 1.0);
  EXPECT_NE(*bs->node->next->t, 1.0);
  EXPECT_EQ(ag_kn_count(bs->node), 2);
  EXPECT_EQ(ag_check(bs.get()), 0);
}

TEST(KnotInsert, ValuesWithinTheToleranceSnapToTheKnotOrAreRefused) {
  SplinePtr bs(PlaneCubic());
  EXPECT_EQ(ag_kn_insert(2.0 + 1e-12, 2, bs.get(), 1e-10), 1);
  EXPECT_EQ(NodeKnots(bs.get()), (std::vector<double>{0, 0, 0, 1, 2, 2, 3, 3, 3}));
  EXPECT_EQ(ag_kn_insert(1.0 - 1e-12, 2, bs.get(), 1e-10), 1);
  EXPECT_EQ(NodeKnots(bs.get()), (std::vector<double>{0, 0, 0, 1, 1, 2, 2, 3, 3, 3}));
  // At the domain ends nothing goes in.
  EXPECT_EQ(ag_kn_insert(5e-11, 1, bs.get(), 1e-10), 0);
  EXPECT_EQ(ag_kn_insert(3.0, 1, bs.get(), 1e-10), 0);
  // Never beyond the degree.
  EXPECT_EQ(ag_kn_insert(1.5, 7, bs.get(), 1e-10), 3);
  EXPECT_EQ(ag_kn_count(bs->node), 3);
}

TEST(KnotInsert, BezierTypeIsDroppedWhenKnotsAreGained) {
  SplinePtr bs(MakeSpline(2, 2, {0, 0, 1, 1}, {0, 0, 1, 2, 2, 0}, 0, 0, AG_BEZIER));
  EXPECT_EQ(ag_kn_insert(0.5, 1, bs.get(), 1e-10), 1);
  EXPECT_EQ(bs->ctype, 0);
  SplinePtr kept(MakeSpline(2, 2, {0, 0, 1, 1}, {0, 0, 1, 2, 2, 0}, 0, 0, AG_BEZIER));
  EXPECT_EQ(ag_bs_add_knot(0.5, 1, kept.get()), 1);
  EXPECT_EQ(kept->ctype, AG_BEZIER);
  EXPECT_EQ(kept->node, kept->node0);
}

TEST(KnotInsert, RandomInsertionsLeaveOpenSplinesInPlace) {
  std::mt19937_64 rng(7);
  for (int rat : {0, 1, -1}) {
    for (int m = 1; m <= 5; m++) {
      for (int dim = 1; dim <= 3; dim++) {
        SplinePtr bs(RandomSpline(rng, dim, m, rat));
        ASSERT_NE(bs, nullptr);
        ag_box(bs.get());
        const std::vector<std::vector<double>> before = Samples(bs.get());
        std::uniform_real_distribution<double> where(*bs->node0->t, *bs->noden->t);
        std::uniform_int_distribution<int> mult(1, m);
        for (int i = 0; i < 12; i++) {
          const int n = bs->n;
          const int r = ag_kn_insert(where(rng), mult(rng), bs.get(), 1e-10);
          ASSERT_EQ(bs->n, n + r);
          ExpectBoxIsRecomputation(bs.get());
        }
        ExpectSameCurve(bs.get(), before, 1e-11, "open");
        ASSERT_EQ(ag_check(bs.get()), 0) << ag_message(AG_ID_SPLINE, ag_check(bs.get()));
      }
    }
  }
}

TEST(KnotInsert, LongSplinesKeepTheRecomputedBoxThroughManyInsertions) {
  // Enough points that the bounds change hands many times, insertions
  // crowded round the extreme points, and edits between insertions that
  // a pending box must not outlive: a moved point with the change
  // notification, a translation, a box set by hand and recomputed.
  std::mt19937_64 rng(21);
  for (int rat : {0, 1}) {
    const int dim = 3, m = 3, count = 60;
    std::uniform_real_distribution<double> coord(-5, 5), weight(0.5, 2);
    std::vector<double> knots(m, 0.0), pts;
    for (int i = 1; i < count - m; i++) knots.push_back(i);
    for (int i = 0; i < m; i++) knots.push_back(count - m);
    for (int i = 0; i < count; i++) {
      // Ties at the bounds too: every fifth point on the same plane.
      for (int c = 0; c < dim; c++) pts.push_back(i % 5 == 0 && c == 0 ? 5.0 : coord(rng));
      if (rat) pts.push_back(weight(rng));
    }
    SplinePtr bs(MakeSpline(dim, m, knots, pts, rat));
    ASSERT_NE(bs, nullptr);
    ag_box(bs.get());
    const double t1 = *bs->noden->t;
    std::uniform_real_distribution<double> anywhere(0.0, t1), near(-1.5, 1.5);
    for (int i = 0; i < 600; i++) {
      double t = anywhere(rng);
      if (i % 2) {
        // Next to the control point that holds a bound now.
        const int c = i % dim;
        int k = 0, at = 0;
        for (AG_CNODE *x = bs->node0; x; x = x->next, k++)
          if (x->Pw[c] == ag_bs_box(bs.get())->max[c]) at = k;
        t = fmin(fmax(at - 1 + near(rng), 0.01), t1 - 0.01);
      }
      const int r = ag_kn_insert(t, 1 + i % 3, bs.get(), 1e-10);
      ASSERT_GE(r, 0);
      ExpectBoxIsRecomputation(bs.get());
      if (HasFailure()) FAIL() << "rat " << rat << " insertion " << i;
      if (i == 200) {
        bs->node0->next->Pw[1] = 40.0;
        ag_bs_changed(bs.get());
      } else if (i == 300) {
        const double v[3] = {-100.0, 3.0, 0.0};
        ASSERT_EQ(ag_translate(bs.get(), v), 0);
      } else if (i == 400) {
        const double lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
        ASSERT_EQ(ag_box_set(bs.get(), lo, hi), 0);
        ag_box_update(bs.get());
      }
    }
    ASSERT_EQ(ag_check(bs.get()), 0) << ag_message(AG_ID_SPLINE, ag_check(bs.get()));
  }
}

TEST(KnotInsert, ABoxPendingThroughManyInsertionsIsReadAsTheRecomputation) {
  // Hundreds of insertions with no read between them leave the box
  // pending.  Its first read gives the full recomputation's box bit for
  // bit, and so does a copy made while it was pending, read through either
  // getter.  A property attached while the box waits is not dropped by the
  // read (the insertions already did what the recomputation does to the
  // list).
  std::mt19937_64 rng(23);
  for (int rat : {0, 1}) {
    for (int dim : {1, 3}) {
      const int m = 3, count = 80;
      std::uniform_real_distribution<double> coord(-5, 5), weight(0.5, 2);
      std::vector<double> knots(m, 0.0), pts;
      for (int i = 1; i < count - m; i++) knots.push_back(i);
      for (int i = 0; i < m; i++) knots.push_back(count - m);
      for (int i = 0; i < count; i++) {
        for (int c = 0; c < dim; c++) pts.push_back(coord(rng));
        if (rat) pts.push_back(weight(rng));
      }
      SplinePtr bs(MakeSpline(dim, m, knots, pts, rat));
      ASSERT_NE(bs, nullptr);
      ag_box(bs.get());
      EXPECT_EQ(ag_bs_box_pending(bs.get()), 0);
      std::uniform_real_distribution<double> anywhere(0.01, count - m - 0.01);
      for (int i = 0; i < 500; i++) ASSERT_GE(ag_kn_insert(anywhere(rng), 1 + i % 3, bs.get(), 1e-10), 0);
      ASSERT_EQ(ag_bs_box_pending(bs.get()), 1) << rat << dim;
      double *tag = (double *)ag_mem_alloc(sizeof(double));
      ASSERT_EQ(ag_prop_add(&bs->prop, tag, 32, (int)sizeof(double), 1), 1);

      SplinePtr copy(ag_bs_copy(bs.get(), nullptr, nullptr));
      SplinePtr other(ag_bs_copy(bs.get(), nullptr, nullptr));
      SplinePtr full(ag_bs_copy(bs.get(), nullptr, nullptr));
      ASSERT_TRUE(copy && other && full);
      EXPECT_EQ(ag_bs_box_pending(copy.get()), 1);
      ag_box_empty(full->box);
      const AG_MMBOX *want = ag_box(full.get());
      ASSERT_NE(want, nullptr);
      const AG_MMBOX *reads[] = {ag_bs_box(bs.get()), ag_bs_box(copy.get()), ag_box(other.get())};
      for (const AG_MMBOX *box : reads) {
        ASSERT_NE(box, nullptr);
        for (int c = 0; c < dim; c++) {
          EXPECT_EQ(box->min[c], want->min[c]) << rat << dim << c;
          EXPECT_EQ(box->max[c], want->max[c]) << rat << dim << c;
        }
      }
      EXPECT_EQ(ag_bs_box_pending(bs.get()), 0);
      EXPECT_EQ(ag_bs_box_pending(copy.get()), 0);
      EXPECT_EQ(ag_prop_get(&bs->prop, 32), tag);
    }
  }
}

TEST(KnotInsert, FixedDimensionLoopsMatchTheGeneralLoopBitForBit) {
  // Planar and spatial splines run loops fixed at their dimension; the
  // same spline with a zero coordinate appended runs the general loop.
  // Every insertion must give both exactly the same points and weights
  // (the blend is the same sum in the same order), and each its
  // recomputed box.
  std::mt19937_64 rng(31);
  for (int rat : {0, 1, -1})
    for (int dim = 2; dim <= 3; dim++)
      for (int m = 1; m <= 4; m++) {
        SplinePtr fixed(RandomSpline(rng, dim, m, rat));
        ASSERT_NE(fixed, nullptr);
        std::vector<double> knots, pts;
        const AG_CNODE *x = ag_bs_first_node(fixed.get());
        for (; x; x = x->next) knots.push_back(*x->t);
        x = fixed->node0;
        for (int i = 0; i < fixed->m + fixed->n; i++, x = x->next) {
          pts.insert(pts.end(), x->Pw, x->Pw + dim);
          pts.push_back(0.0);
          if (rat) pts.push_back(x->Pw[dim]);
        }
        SplinePtr general(MakeSpline(dim + 1, m, knots, pts, rat));
        ASSERT_NE(general, nullptr);
        ag_box(fixed.get());
        ag_box(general.get());
        std::uniform_real_distribution<double> where(*fixed->node0->t, *fixed->noden->t);
        for (int i = 0; i < 40; i++) {
          const double t = where(rng);
          const int k = 1 + i % m;
          ASSERT_EQ(ag_kn_insert(t, k, fixed.get(), 1e-10),
                    ag_kn_insert(t, k, general.get(), 1e-10));
          ExpectBoxIsRecomputation(fixed.get());
          ExpectBoxIsRecomputation(general.get());
        }
        ASSERT_EQ(fixed->n, general->n);
        const AG_CNODE *a = fixed->node0, *b = general->node0;
        for (int i = 0; i < fixed->m + fixed->n; i++, a = a->next, b = b->next) {
          ASSERT_EQ(*a->t, *b->t);
          for (int c = 0; c < dim; c++) {
            ASSERT_EQ(a->Pw[c], b->Pw[c]) << rat << dim << m << i;
          }
          if (rat) {
            ASSERT_EQ(a->Pw[dim], b->Pw[dim + 1]) << rat << dim << m << i;
          }
        }
      }
}

TEST(KnotInsert, RunsOfSingleKnotsMatchTheGeneralLoopWithTheirCursors) {
  // Single knots into planar and spatial polynomial splines take a short
  // path from the cursor; the same spline with a zero coordinate appended
  // takes the general one.  Runs in rising order (most in the cursor's
  // span, some spans ahead), in falling order, at random, on and within
  // the tolerance of knots and ends, and with no tolerance: the same
  // answers, points, knots and cursors, the box a recomputation, and the
  // curve where it was.  (No tolerance is asked only inside the domain.)
  std::mt19937_64 rng(8);
  for (int dim = 2; dim <= 3; dim++)
    for (int m = 1; m <= 5; m++)
      for (int order = 0; order < 3; order++) {
        SplinePtr fixed(RandomSpline(rng, dim, m, 0));
        ASSERT_NE(fixed, nullptr);
        std::vector<double> knots, pts;
        for (const AG_CNODE *x = ag_bs_first_node(fixed.get()); x; x = x->next) knots.push_back(*x->t);
        const AG_CNODE *x = fixed->node0;
        for (int i = 0; i < fixed->m + fixed->n; i++, x = x->next) {
          pts.insert(pts.end(), x->Pw, x->Pw + dim);
          pts.push_back(0.0);
        }
        SplinePtr general(MakeSpline(dim + 1, m, knots, pts));
        ASSERT_NE(general, nullptr);
        ag_box(fixed.get());
        ag_box(general.get());
        const auto before = Samples(fixed.get());
        const double t0 = *fixed->node0->t, t1 = *fixed->noden->t;
        std::uniform_real_distribution<double> where(t0, t1);
        std::vector<double> ts;
        for (int i = 0; i < 60; i++) ts.push_back(where(rng));
        if (order == 0) std::sort(ts.begin(), ts.end());
        if (order == 1) std::sort(ts.rbegin(), ts.rend());
        // Knots, near-knots, the ends and just inside them.
        for (size_t i = 0; i < knots.size(); i += 2) {
          ts.push_back(knots[i]);
          ts.push_back(knots[i] + 3e-11);
          ts.push_back(knots[i] - 2e-10);
        }
        for (double t : {t0, t1, t0 + 5e-11, t1 - 5e-11}) ts.push_back(t);
        for (size_t i = 0; i < ts.size(); i++) {
          const double tol = i < 60 && i % 17 == 5 ? 0.0 : 1e-10;
          ASSERT_EQ(ag_kn_insert(ts[i], 1, fixed.get(), tol), ag_kn_insert(ts[i], 1, general.get(), tol))
              << dim << m << order << " " << i;
          ASSERT_EQ(fixed->n, general->n);
          int a = 0, b = 0;
          for (const AG_CNODE *y = fixed->node0; y != fixed->node; y = y->next) a++;
          for (const AG_CNODE *y = general->node0; y != general->node; y = y->next) b++;
          ASSERT_EQ(a, b) << dim << m << order << " " << i;
        }
        ExpectBoxIsRecomputation(fixed.get());
        const AG_CNODE *a = ag_bs_first_node(fixed.get()), *b = ag_bs_first_node(general.get());
        for (; a && b; a = a->next, b = b->next) {
          ASSERT_EQ(*a->t, *b->t);
          ASSERT_EQ(!a->next || a->t == a->next->t, !b->next || b->t == b->next->t) << "shared knots";
          if (!a->Pw) continue;
          for (int c = 0; c < dim; c++) ASSERT_EQ(a->Pw[c], b->Pw[c]) << dim << m << order;
        }
        ExpectSameCurve(fixed.get(), before, 1e-12, "runs of single knots");
      }
}

TEST(KnotInsert, RandomInsertionsLeavePeriodicSplinesInPlaceAndPeriodic) {
  std::mt19937_64 rng(11);
  for (int rat : {0, 1, -1}) {
    for (int m = 2; m <= 4; m++) {
      SplinePtr bs(PeriodicSpline(rng, 2, m, m + 3, rat));
      ASSERT_EQ(ag_crv_form(bs.get(), 1e-10, 1e-6), 2);
      const std::vector<std::vector<double>> before = Samples(bs.get());
      const double t0 = *bs->node0->t, t1 = *bs->noden->t;
      // Near both ends (the wrapped spans) and inside.
      for (double u : {0.05, 0.97, 0.55, 0.01, 0.995, 0.3}) {
        const int n = bs->n;
        const int r = ag_kn_insert(t0 + u * (t1 - t0), 1, bs.get(), 1e-10);
        EXPECT_EQ(r, 1) << "m " << m << " u " << u;
        ASSERT_EQ(bs->n, n + r);
        ASSERT_EQ(ag_crv_form(bs.get(), 1e-10, 1e-6), 2) << "m " << m << " u " << u;
      }
      ExpectSameCurve(bs.get(), before, 1e-11, "periodic");
      EXPECT_EQ(ag_check(bs.get()), 0) << ag_message(AG_ID_SPLINE, ag_check(bs.get()));
    }
  }
}

TEST(KnotInsert, RawNodesShareTheKnotAndWaitForTheirPoints) {
  SplinePtr bs(PlaneCubic());
  EXPECT_EQ(ag_kn_insert_raw(1.5, 2, bs.get()), 2);
  EXPECT_EQ(bs->n, 5);
  EXPECT_EQ(NodeKnots(bs.get()), (std::vector<double>{0, 0, 0, 1, 1.5, 1.5, 2, 3, 3, 3}));
  EXPECT_EQ(Runs(bs.get()), (std::vector<int>{3, 1, 2, 1, 3}));
  EXPECT_EQ(ag_kn_insert_raw(1.0, 1, bs.get()), 0) << "multiplicity reached";
  EXPECT_EQ(ag_kn_insert_raw(1.0, 3, bs.get()), 2);
  EXPECT_EQ(ag_kn_insert_raw(1e-11, 1, bs.get()), 0);
}

TEST(KnotRemove, AJustInsertedKnotComesOutAndRestoresThePoints) {
  std::mt19937_64 rng(3);
  for (int rat : {0, 1, -1}) {
    for (int m = 1; m <= 4; m++) {
      SplinePtr bs(RandomSpline(rng, 3, m, rat));
      const int w = 3 + (rat ? 1 : 0);
      std::vector<double> before;
      for (AG_CNODE *x = bs->node0; x; x = x->next)
        before.insert(before.end(), x->Pw, x->Pw + w);
      const std::vector<double> knots = NodeKnots(bs.get());
      const double t = 0.5 * (*bs->node0->t + *bs->node0->next->t);
      ASSERT_EQ(ag_kn_insert(t, 1, bs.get(), 1e-10), 1);
      EXPECT_EQ(ag_kn_remove(bs.get(), 1e-10, 0), 1) << "removable";
      EXPECT_EQ(ag_kn_remove(bs.get(), 1e-10, 1), 1);
      EXPECT_EQ(NodeKnots(bs.get()), knots);
      std::vector<double> after;
      for (AG_CNODE *x = bs->node0; x; x = x->next) after.insert(after.end(), x->Pw, x->Pw + w);
      ASSERT_EQ(after.size(), before.size());
      for (size_t i = 0; i < after.size(); i++)
        EXPECT_NEAR(after[i], before[i], 1e-10 * (1 + fabs(before[i]))) << "m " << m << " rat " << rat;
      EXPECT_EQ(ag_check(bs.get()), 0);
    }
  }
}

TEST(KnotRemove, RefusesEndKnotsAndShapeChangesBeyondTheTolerance) {
  SplinePtr bs(PlaneCubic());
  bs->node = bs->node0;
  EXPECT_EQ(ag_kn_remove(bs.get(), 1e9, 2), 0) << "end knot";
  ag_bs_find_node(1.5, bs.get());  // the span starting at knot 1
  ASSERT_EQ(*bs->node->t, 1.0);
  EXPECT_EQ(ag_kn_remove(bs.get(), 1e-10, 1), 0) << "the knot shapes the curve";
  EXPECT_EQ(bs->n, 3);
  EXPECT_EQ(ag_kn_remove(bs.get(), 1e-10, 7), 0) << "unknown mode";
  EXPECT_EQ(ag_kn_remove(bs.get(), 0.0, 2), 1) << "forced";
  EXPECT_EQ(bs->n, 2);
  EXPECT_EQ(ag_check(bs.get()), 0);
}

TEST(KnotCount, EveryNodeOfATripleKnotCountsThree) {
  SplinePtr bs(MakeSpline(1, 3, {0, 0, 0, 1, 1, 1, 2, 2, 2}, {0, 1, 2, 3, 4, 5, 6}));
  AG_CNODE *x = bs->node0;
  for (int i = 0; i < 3; i++) x = x->next;
  for (int i = 0; i < 3; i++, x = x->prev) EXPECT_EQ(ag_kn_count(x), 3);
  EXPECT_EQ(ag_kn_count(nullptr), 0);
}

TEST(KnotClamp, UnclampedEndsGetFullMultiplicityWithTheSameShape) {
  // Uniform knots continuing past both ends.
  SplinePtr bs(MakeSpline(2, 3, {-2, -1, 0, 1, 2, 3, 4, 5},
                          {0, 0, 1, 2, 2, -1, 3, 1, 4, 3, 5, 0}));
  const std::vector<std::vector<double>> before = Samples(bs.get());
  EXPECT_EQ(ag_bs_clamp(bs.get(), 0), 0);
  EXPECT_EQ(NodeKnots(bs.get()), (std::vector<double>{0, 0, 0, 1, 2, 3, 3, 3}));
  ExpectSameCurve(bs.get(), before, 1e-12, "clamp");
  EXPECT_EQ(ag_bs_clamp(bs.get(), 0), 0) << "already clamped";
  EXPECT_EQ(ag_bs_clamp(bs.get(), 2), 1);
  EXPECT_EQ(ag_bs_clamp(nullptr, 0), 1);
}

TEST(KnotClamp, AFirstSpanBelowTheToleranceCannotBeClamped) {
  SplinePtr bs(MakeSpline(1, 3, {-2, -1, 0, 5e-11, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(ag_bs_clamp(bs.get(), -1), 2);
  SplinePtr end(MakeSpline(1, 3, {-2, -1, 0, 1, 3 - 5e-11, 3, 4, 5}, {0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(ag_bs_clamp(end.get(), 1), 3);
}

TEST(ChordKnots, SquareRootsRescaledToTheTotalLength) {
  struct Row {
    int mode;
    std::vector<double> knots;
  } rows[] = {{2, {0, 5.0 / 3, 5}}, {0, {0, 1, 5}}, {1, {0, 1, 2}}};
  for (const Row &row : rows) {
    SplinePtr bs(MakeSpline(2, 1, {0, 1, 2}, {0, 0, 1, 0, 5, 0}));
    ASSERT_EQ(ag_bs_chord_knots(bs.get(), bs->node0, row.mode), 0);
    const std::vector<double> k = NodeKnots(bs.get());
    ASSERT_EQ(k.size(), 3u);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(k[i], row.knots[i], 1e-15) << "mode " << row.mode;
  }
  // From a point list, for a quadratic: the outer nodes share the ends.
  AG_CP_LIST *list = ag_bld_cpl(nullptr, nullptr, 3, 2);
  const double pts[3][2] = {{0, 0}, {3, 4}, {3, 5}};
  AG_CPOINT *c = list->cp1;
  for (int i = 0; i < 3; i++, c = c->next) ag_v_copy(pts[i], c->P, 2);
  SplinePtr q(MakeSpline(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1, 2, 2}));
  ASSERT_EQ(ag_bs_chord_knots(q.get(), list->cp1, 0), 0);
  EXPECT_EQ(NodeKnots(q.get()), (std::vector<double>{0, 0, 5, 5}));
  EXPECT_EQ(Runs(q.get()), (std::vector<int>{2, 2}));
  ag_db_cpl(&list);
}

TEST(ApproxLength, PolylineThroughKnotsAndMidpoints) {
  SplinePtr line(MakeSpline(3, 1, {0, 1, 2}, {0, 0, 0, 3, 4, 0, 3, 4, 12}));
  EXPECT_NEAR(ag_bs_approx_len(line.get()), 5 + 12, 1e-12);
  // A quarter circle (rational quadratic) is longer than its chord and
  // shorter than its arc.
  const double s = sqrt(0.5);
  SplinePtr arc(MakeSpline(2, 2, {0, 0, 1, 1}, {1, 0, 1, 1, 1, s, 0, 1, 1}, 1));
  const double len = ag_bs_approx_len(arc.get());
  EXPECT_GT(len, sqrt(2.0));
  EXPECT_LT(len, M_PI / 2);
  EXPECT_EQ(ag_bs_approx_len(nullptr), 0.0);
}

TEST(DomainEnds, SetEndTrimsOrExtendsTheLastSpan) {
  SplinePtr bs(MakeSpline(1, 3, {0, 0, 0, 1, 2, 2, 2}, {0, 1, 3, 2, 5}));
  std::vector<double> at15 = Eval(bs.get(), 1.5), at12 = Eval(bs.get(), 1.2);
  EXPECT_EQ(ag_bs_set_end_t(bs.get(), 1 + 5e-11), 0);
  EXPECT_EQ(ag_bs_set_end_t(bs.get(), 1.5), 1);
  EXPECT_EQ(NodeKnots(bs.get()), (std::vector<double>{0, 0, 0, 1, 1.5, 1.5, 1.5}));
  EXPECT_LT(Dist(Eval(bs.get(), 1.5), at15), 1e-13);
  EXPECT_LT(Dist(Eval(bs.get(), 1.2), at12), 1e-13);
  EXPECT_NEAR(ControlPoint(bs.get(), 4)[0], at15[0], 1e-13) << "clamped end point";
  SplinePtr start(MakeSpline(1, 3, {0, 0, 0, 1, 2, 2, 2}, {0, 1, 3, 2, 5}));
  std::vector<double> at05 = Eval(start.get(), 0.5);
  EXPECT_EQ(ag_bs_set_start_t(start.get(), 0.5), 1);
  EXPECT_EQ(NodeKnots(start.get()), (std::vector<double>{0.5, 0.5, 0.5, 1, 2, 2, 2}));
  EXPECT_NEAR(ControlPoint(start.get(), 0)[0], at05[0], 1e-13);
}

TEST(FindNode, KnotsLandInTheSpanTheWalkComesFrom) {
  SplinePtr bs(PlaneCubic());
  bs->node = bs->node0;
  EXPECT_EQ(ag_bs_find_node(2.0, bs.get()), 1);
  EXPECT_EQ(*bs->node->t, 1.0) << "walking forward: the span ending at 2";
  bs->node = bs->noden->prev;
  EXPECT_EQ(ag_bs_find_node(1.0, bs.get()), 1);
  EXPECT_EQ(*bs->node->t, 1.0) << "walking back: the span beginning at 1";
  EXPECT_EQ(ag_bs_find_node(4.0, bs.get()), 0);
  EXPECT_EQ(bs->node, bs->noden->prev);
}

}  // namespace
