/* test_ssx_capsule.cpp: capsules hold every point of their Bezier piece
 * (random polynomial and rational pieces, cut at random breaks, degrees
 * past the fit's stack storage), the documented shapes (straight, closed,
 * doubling back, uncut), gaps and point tests, and the release rules of
 * capsule trees. */
#include <gtest/gtest.h>
#include <math.h>

#include <random>
#include <vector>

#include "ag_ssx_util.h"
#include "spline_fixtures.h"

namespace {

/* A one-span Bezier spline of degree m over [a, b] (dim values per point,
 * dim + 1 with the weight when rat). */
AG_SPLINE *Bezier(int dim, int m, double a, double b, const std::vector<double> &pts,
                  int rat = 0) {
  std::vector<double> knots((size_t)m, a);
  knots.insert(knots.end(), (size_t)m, b);
  return MakeSpline(dim, m, knots, pts, rat);
}

struct CapsuleDeleter {
  void operator()(AG_SSX_CAPSULE *c) const { ag_ssx_capsule_free(&c); }
};
typedef std::unique_ptr<AG_SSX_CAPSULE, CapsuleDeleter> CapsulePtr;

void ExpectHolds(AG_SPLINE *bs, double t0, double t1, const AG_SSX_CAPSULE *cap, int n,
                 const char *what) {
  for (int s = 0; s <= 50; s++) {
    const double t = t0 + (t1 - t0) * s / 50;
    double P[3];
    ag_bs_find_node(t, bs);
    ASSERT_EQ(ag_eval_bs_side(t, bs, P), 0);
    EXPECT_EQ(ag_ssx_capsule_has_pt(cap, P, 1e-12, n), 1) << what << " t " << t;
  }
}

/* Fits one capsule per pair of consecutive breaks and checks that each
 * holds its piece. */
void FitAndCheck(AG_SPLINE *bs, const std::vector<double> &br, int n, const char *what) {
  const size_t k = br.size() - 1;
  std::vector<CapsulePtr> owned;
  std::vector<AG_SSX_CAPSULE *> caps;
  for (size_t i = 0; i < k; i++) {
    owned.emplace_back(ag_ssx_capsule_bld());
    caps.push_back(owned.back().get());
  }
  int status = 9;
  ag_ssx_capsule_fit(bs, (int)k, br.data(), caps.data(), &status);
  ASSERT_EQ(status, 0) << what;
  for (size_t i = 0; i < k; i++) ExpectHolds(bs, br[i], br[i + 1], caps[i], n, what);
}

TEST(SsxCapsule, RandomPiecesLieInTheirCapsules) {
  std::mt19937 rng(13);
  std::uniform_real_distribution<double> U(-1, 1), W(0.3, 3.0), B(0.0, 1.0);
  for (int trial = 0; trial < 60; trial++) {
    const int m = 1 + trial % 5, dim = 2 + trial % 2, rat = trial % 3 == 0 ? 1 : 0;
    std::vector<double> pts;
    for (int i = 0; i <= m; i++) {
      for (int c = 0; c < dim; c++) pts.push_back(U(rng));
      if (rat) pts.push_back(W(rng));
    }
    SplinePtr bs(Bezier(dim, m, 2.0, 5.0, pts, rat));
    ASSERT_TRUE(bs);
    const int k = 1 + trial % 4;
    std::vector<double> br = {2.0};
    for (int i = 1; i < k; i++) br.push_back(2.0 + 3.0 * (i + 0.5 * B(rng)) / k);
    br.push_back(5.0);
    FitAndCheck(bs.get(), br, dim, "piece");
  }
}

TEST(SsxCapsule, DocumentedShapes) {
  CapsulePtr cap(ag_ssx_capsule_bld());
  AG_SSX_CAPSULE *c = cap.get();
  int status;
  // Straight and evenly spaced: radius 0, bend 0; the point test is exact.
  SplinePtr line(Bezier(3, 2, 0, 1, {0, 0, 0, 1, 1, 0, 2, 2, 0}));
  const double br[2] = {0, 1};
  ag_ssx_capsule_fit(line.get(), 1, br, &c, &status);
  ASSERT_EQ(status, 0);
  EXPECT_NEAR(c->radius, 0.0, 1e-15);
  EXPECT_NEAR(c->sin2max, 0.0, 1e-15);
  EXPECT_NEAR(c->length, sqrt(8.0), 1e-15);
  const double in[3] = {1.0, 1.0, 0.5e-6}, out[3] = {1.0, 1.0, 1.5e-6};
  EXPECT_EQ(ag_ssx_capsule_has_pt(c, in, 1e-6, 3), 1);
  EXPECT_EQ(ag_ssx_capsule_has_pt(c, out, 1e-6, 3), 0);
  // Coincident ends: a point piece gets the axis (1, 0, 0) and nothing
  // else; a loop a ball about its ends that holds it, and no straightness.
  SplinePtr point(Bezier(3, 2, 0, 1, {1, 2, 3, 1, 2, 3, 1, 2, 3}));
  ag_ssx_capsule_fit(point.get(), 1, br, &c, &status);
  EXPECT_EQ(c->axis[0], 1.0);
  EXPECT_EQ(c->length, 0.0);
  EXPECT_EQ(c->radius, 0.0);
  EXPECT_EQ(c->sin2max, 0.0);
  SplinePtr loop(Bezier(3, 2, 0, 1, {0, 0, 0, 1, 1, 0, 0, 0, 0}));
  ag_ssx_capsule_fit(loop.get(), 1, br, &c, &status);
  EXPECT_EQ(c->axis[0], 1.0);
  EXPECT_EQ(c->length, 0.0);
  EXPECT_NEAR(c->radius, sqrt(2.0), 1e-15);
  EXPECT_EQ(c->sin2max, AG_SSX_BEND_FOLDED);
  ExpectHolds(loop.get(), 0, 1, c, 3, "loop");
  // Doubling back along the axis: bend 3 and the axis covers every
  // projection.
  SplinePtr back(Bezier(3, 2, 0, 1, {0, 0, 0, 3, 0, 0, 1, 0, 0}));
  ag_ssx_capsule_fit(back.get(), 1, br, &c, &status);
  EXPECT_EQ(c->sin2max, AG_SSX_BEND_FOLDED);
  EXPECT_NEAR(c->length, 3.0, 1e-15);
  EXPECT_NEAR(c->start[0], 0.0, 1e-15);
  ExpectHolds(back.get(), 0, 1, c, 3, "doubling back");
  // Breaks past both ends: one uncut capsule, as over the domain.
  SplinePtr arc(Bezier(2, 3, 1, 2, {0, 0, 1, 2, 3, 2, 4, 0}));
  CapsulePtr whole(ag_ssx_capsule_bld());
  AG_SSX_CAPSULE *w = whole.get();
  const double wide[2] = {0, 3}, exact[2] = {1, 2};
  ag_ssx_capsule_fit(arc.get(), 1, wide, &c, &status);
  ag_ssx_capsule_fit(arc.get(), 1, exact, &w, &status);
  EXPECT_EQ(c->radius, w->radius);
  EXPECT_EQ(c->length, w->length);
  EXPECT_EQ(c->start[0], w->start[0]);
}

TEST(SsxCapsule, HighDegreeFallsBackToTheHeap) {
  const int m = AG_SSX_FIT_LOCAL_DEGREE + 6;
  std::vector<double> pts;
  for (int i = 0; i <= m; i++) {
    const double a = 3.0 * i / m;
    pts.insert(pts.end(), {cos(a), sin(a), 0.1 * i, 1.0 + 0.5 * sin(3.0 * i)});
  }
  SplinePtr bs(Bezier(3, m, 0, 1, pts, 1));
  ASSERT_TRUE(bs);
  const int k = AG_SSX_FIT_LOCAL_PIECES + 3;
  std::vector<double> br;
  for (int i = 0; i <= k; i++) br.push_back((double)i / k);
  FitAndCheck(bs.get(), br, 3, "high degree");
}

TEST(SsxCapsule, TinyWeightIsRefused) {
  SplinePtr bs(Bezier(2, 2, 0, 1, {0, 0, 1, 1, 1, 1e-17, 2, 0, 1}, 1));
  CapsulePtr cap(ag_ssx_capsule_bld());
  AG_SSX_CAPSULE *c = cap.get();
  const double br[2] = {-1, 2};
  int status = 0;
  ag_ssx_capsule_fit(bs.get(), 1, br, &c, &status);
  EXPECT_EQ(status, AG_SSX_FIT_BAD_WEIGHT);
}

TEST(SsxCapsule, GapsBetweenCapsules) {
  AG_SSX_CAPSULE a = {{0, 0, 0}, {1, 0, 0}, 2.0, 0.5, 0.0};
  AG_SSX_CAPSULE b = {{1, 3, 0}, {0, 1, 0}, 1.0, 0.5, 0.0};
  EXPECT_NEAR(ag_ssx_capsule_gap(&a, &b, 3), 2.0, 1e-15);
  b.radius = 2.6;
  EXPECT_EQ(ag_ssx_capsule_gap(&a, &b, 3), 0.0);
}

TEST(SsxTree, SplitsOnceAndTightens) {
  SplinePtr arc(Bezier(2, 3, 0, 1, {0, 0, 1, 2, 3, 2, 4, 0}));
  AG_SSX_TNODE *root = ag_ssx_tnode_bld(0, 1, 0, nullptr, nullptr, 2);
  ASSERT_TRUE(root);
  AG_SSX_CAPSULE *rc = root->capsule;
  const double br[2] = {0, 1};
  int status;
  ag_ssx_capsule_fit(arc.get(), 1, br, &rc, &status);
  ag_ssx_tnode_split(root, arc.get(), &status);
  ASSERT_EQ(status, 0);
  AG_SSX_TNODE *c0 = root->child0, *c1 = root->child1;
  ASSERT_TRUE(c0 && c1);
  EXPECT_EQ(c0->t1, 0.5);
  EXPECT_EQ(c1->t0, 0.5);
  EXPECT_EQ(c0->parent, root);
  ag_ssx_tnode_split(root, arc.get(), &status);  // once only
  EXPECT_EQ(root->child0, c0);
  EXPECT_EQ(status, 0);
  for (AG_SSX_TNODE *c : {c0, c1}) {
    EXPECT_LT(c->capsule->radius, rc->radius);
    ExpectHolds(arc.get(), c->t0, c->t1, c->capsule, 2, "child");
  }
  // A child with a parent is not freed; a referenced child outlives its
  // root, now without parent.
  AG_SSX_TNODE *keep = c1;
  ag_ssx_tnode_free(&keep);
  EXPECT_TRUE(keep);
  c1->refs = 1;
  root->refs = 1;
  AG_SSX_TNODE *r = root;
  ag_ssx_tnode_free(&r);  // held: nothing
  ASSERT_TRUE(r);
  root->refs = 0;
  ag_ssx_tnode_free(&r);
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(c1->parent, nullptr);
  c1->refs = 0;
  ag_ssx_tnode_free(&c1);
  EXPECT_EQ(c1, nullptr);
  // A node copied from a capsule carries its values.
  AG_SSX_CAPSULE src = {{1, 2, 3}, {0, 1, 0}, 4.0, 0.5, 0.25};
  AG_SSX_TNODE *n = ag_ssx_tnode_bld(0, 1, 0, nullptr, &src, 2);
  EXPECT_EQ(n->capsule->start[1], 2.0);
  EXPECT_EQ(n->capsule->start[2], 0.0);
  EXPECT_EQ(n->capsule->radius, 0.5);
  ag_ssx_tnode_free(&n);
}

}  // namespace
