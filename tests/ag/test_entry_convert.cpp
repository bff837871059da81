// Converters and queries at the edges that matter: shells of several
// faces, lists that do not chain or start closed, head-to-head lines,
// seams inside a loop, kinked splines under checking, stale form flags,
// reversed coincident splines, curves cut into connected runs, and the
// segment/box test against a dense-sampling oracle.
#include <gtest/gtest.h>
#include <math.h>

#include <random>
#include <vector>

#include "ag/ag.h"
#include "ag/ag_entry.h"
#include "entry_fixtures.h"
#include "spline_fixtures.h"
#include "topo_fixtures.h"

namespace {

AG_LIST *CvList(const std::vector<AG_OB *> &members) {
  AG_LIST *list = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST));
  for (AG_OB *ob : members) ag_list_add(list, ob, 1);
  return list;
}

TEST(EntryConvert, FaceOfShellsAndLists) {
  AG_SHELL *ball = ag_sh_conic(nullptr, 1.0);
  AG_FACE *face = nullptr;
  EXPECT_EQ(ag_ob_to_face(ball, &face), -3);
  EXPECT_EQ(face, nullptr);
  ag_ob_delete_as(&ball);
  AG_SURFACE *srf = PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  AG_LIST *one = CvList({srf});
  ASSERT_EQ(ag_ob_to_face(one, &face), 0);
  EXPECT_NE(face->srf, srf);
  EXPECT_EQ(ag_compare(face->srf, srf), 0);
  ag_ob_delete_as(&face);
  ag_ob_delete_as(&one);
}

TEST(EntryConvert, CurvesFromLists) {
  // A list whose only member is closed.
  const double c[3] = {0, 0, 0}, N[3] = {0, 0, 1};
  AG_SPLINE *circle = nullptr;
  ASSERT_EQ(ag_con_circle(c, 1.0, N, &circle), 0);
  AG_LIST *closed = CvList({circle});
  AG_CURVE *crv = nullptr;
  EXPECT_EQ(ag_ob_to_crv(closed, &crv), -3);
  EXPECT_EQ(crv, nullptr);
  ag_ob_delete_as(&closed);

  // Head to head: the second line is reversed to run on from the first.
  AG_LIST *heads = CvList({EntryLine({0, 0, 0}, {1, 0, 0}), EntryLine({2, 0, 0}, {1, 0, 0})});
  ASSERT_EQ(ag_ob_to_crv(heads, &crv), 0);
  ASSERT_EQ(crv->nbs, 2);
  double d[2];
  ag_domain(crv->bs0->next, d);
  EXPECT_EQ(EntryEval(crv->bs0->next, d[0]), (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(EntryEval(crv->bs0->next, d[1]), (std::vector<double>{2, 0, 0}));
  EXPECT_EQ(crv->form, 0);
  ag_ob_delete_as(&crv);
  ag_ob_delete_as(&heads);

  // Ends 1e-5 apart do not chain.
  AG_LIST *gap = CvList({EntryLine({0, 0, 0}, {1, 0, 0}), EntryLine({1, 1e-5, 0}, {2, 0, 0})});
  EXPECT_EQ(ag_ob_to_crv(gap, &crv), -3);
  EXPECT_EQ(crv, nullptr);
  ag_ob_delete_as(&gap);
}

TEST(EntryConvert, LoopSkipsItsSeamPair) {
  // A square loop with a spike from (1, 1) to the middle and back: the two
  // spike edges are twins inside the one loop.
  AG_FACE *face = PolyFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0},
                           {{0, 0}, {1, 0}, {1, 1}, {0.5, 0.5}, {1, 1}, {0, 1}});
  ASSERT_NE(face, nullptr);
  std::vector<AG_TEDGE *> edges = FaceEdges(face);
  ASSERT_EQ(edges.size(), 6u);
  MakeTwin(edges[2], edges[3]);
  AG_CURVE *crv = nullptr;
  ASSERT_EQ(ag_ob_to_crv(face->ob, &crv), 0);
  EXPECT_EQ(crv->nbs, 4);
  EXPECT_EQ(crv->form, 1);
  double len = 0;
  for (AG_SPLINE *x = crv->bs0; x; x = x->next == crv->bs0 ? nullptr : x->next) {
    double d[2];
    ag_domain(x, d);
    len += ag_v_dist(EntryEval(x, d[0]).data(), EntryEval(x, d[1]).data(), 3);
  }
  EXPECT_NEAR(len, 4.0, 1e-12);
  ag_ob_delete_as(&crv);
  ag_ob_delete_as(&face);
}

TEST(EntryConvert, KinkedSplineKeptUnderChecking) {
  // A line along +x and an arc that leaves its end heading -y, merged
  // into one quadratic spline that is not tangent-continuous.
  const double c[3] = {2, 0, 0}, S[3] = {1, 0, 0}, N[3] = {0, 0, 1};
  AG_SPLINE *arc = nullptr;
  ASSERT_EQ(ag_con_arc(c, S, N, 0, 90, &arc), 0);
  AG_CURVE *crv = ag_bld_crv(3);
  ag_crv_add_bs(crv, EntryLine({0, 0, 0}, {1, 0, 0}));
  ag_crv_add_bs(crv, arc);
  ag_crv_set_form(crv);
  EntryCheckState on(true);
  AG_SPLINE *bs = nullptr;
  EXPECT_EQ(ag_ob_to_bs(crv, &bs), 1);
  ASSERT_NE(bs, nullptr);
  EXPECT_EQ(ag_check(bs), AG_BS_CHECK_NOT_G1);
  ag_ob_delete_as(&bs);
  ag_ob_delete_as(&crv);
}

TEST(EntryConvert, OpenQuery) {
  // Ends 2e-6 apart, marked closed: open, and the mark is mended.
  AG_SPLINE *bs = MakeSpline(3, 1, {0, 1, 2}, {0, 0, 0, 1, 1, 0, 2e-6, 0, 0});
  bs->form = 1;
  EXPECT_EQ(ag_q_crv_open(bs), 1);
  EXPECT_EQ(bs->form, 0);
  AG_CURVE *crv = ag_crv_from_bs(bs);
  crv->form = 1;
  EXPECT_EQ(ag_q_crv_open(crv), 1);
  EXPECT_EQ(crv->form, 0);
  ag_ob_delete_as(&crv);
  const double c[3] = {0, 0, 0}, N[3] = {0, 0, 1};
  AG_SPLINE *circle = nullptr;
  ASSERT_EQ(ag_con_circle(c, 1.0, N, &circle), 0);
  EXPECT_EQ(ag_q_crv_open(circle), 0);
  EXPECT_NE(circle->form, 0);
  ag_ob_delete_as(&circle);
  AG_FACE *face = QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  EXPECT_EQ(ag_q_crv_open(face->ob), 0);
  EXPECT_EQ(ag_q_crv_open(face->ob->te0), 1);
  EXPECT_EQ(ag_q_crv_open(face), -2);
  EXPECT_EQ(ag_q_crv_open(nullptr), -1);
  ag_ob_delete_as(&face);
}

TEST(EntryConvert, CoincidenceOfReversedSplines) {
  AG_SPLINE *a = MakeSpline(3, 2, {0, 0, 1, 2, 2}, {0, 0, 0, 1, 2, 0, 3, 2, 1, 4, 0, 0});
  AG_SPLINE *rev = ag_bs_copy(a, nullptr, nullptr);
  ag_bs_reverse(rev);
  AG_SPLINE *moved = ag_bs_copy(a, nullptr, nullptr);
  const double shift[3] = {0, 0, 0.01};
  ag_translate(moved, shift);
  int status = 0;
  EXPECT_EQ(ag_bs_coincide(a, rev, 1e-6, &status), -1);
  EXPECT_EQ(ag_bs_coincide(a, a, 1e-6, &status), 1);
  EXPECT_EQ(ag_bs_coincide(a, moved, 1e-3, &status), 0);
  double dev = -1;
  EXPECT_EQ(ag_bs_coincide2(a, moved, 0.02, &dev, &status), 1);
  EXPECT_NEAR(dev, 0.01, 1e-9);
  ag_ob_delete_as(&a);
  ag_ob_delete_as(&rev);
  ag_ob_delete_as(&moved);
}

TEST(EntryConvert, CutIntoConnectedRuns) {
  AG_LIST *list = nullptr;
  AG_CURVE *open = ag_crv_from_bs(EntryLine({0, 0, 0}, {1, 0, 0}));
  EXPECT_EQ(ag_crv_cut_open_bs(open, &list), -3);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(ag_ob_count(list), 0);
  ag_ob_delete_as(&list);
  EXPECT_EQ(ag_crv_cut_open_bs(nullptr, &list), -2);
  EXPECT_NE(list, nullptr);
  ag_ob_delete_as(&list);
  EXPECT_EQ(ag_crv_cut_open_bs(open, nullptr), -1);
  ag_ob_delete_as(&open);

  // Three lines, the third 0.1 away from the second: two runs.
  AG_CURVE *crv = ag_bld_crv(3);
  crv->form = -1;
  ag_crv_add_bs(crv, EntryLine({0, 0, 0}, {1, 0, 0}));
  ag_crv_add_bs(crv, EntryLine({1, 0, 0}, {1, 1, 0}));
  ag_crv_add_bs(crv, EntryLine({1, 1.1, 0}, {0, 2, 0}));
  crv->form = -1;
  ASSERT_EQ(ag_crv_cut_open_bs(crv, &list), 0);
  ASSERT_EQ(ag_ob_count(list), 2);
  AG_OB *first = ag_ob_get(list, 0), *second = ag_ob_get(list, 1);
  ASSERT_EQ(ag_type(first), AG_ID_CURVE);
  EXPECT_EQ(static_cast<AG_CURVE *>(first)->nbs, 2);
  EXPECT_EQ(ag_type(second), AG_ID_SPLINE);
  EXPECT_EQ(crv->nbs, 3);
  ag_ob_delete_as(&list);
  ag_ob_delete_as(&crv);
}

TEST(EntryConvert, SegmentAgainstGrownBox) {
  double lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
  AG_MMBOX box = {lo, hi};
  const double tol = 0.1;
  struct Row {
    double P0[3], P1[3];
    int hit;
  } rows[] = {{{1.2, 0.5, 0.5}, {1.2, 3, 0.5}, 0},     // parallel to y, outside
              {{1.05, -1, 0.5}, {1.05, 3, 0.5}, 1},    // parallel, inside the growth
              {{2.2, 0, 0.5}, {0, 2.2, 0.5}, 1},       // touches the grown corner
              {{2.3, 0, 0.5}, {0, 2.3, 0.5}, 0},       // passes the corner
              {{0.5, 0.5, 0.5}, {0.6, 0.6, 0.6}, 1},   // inside
              {{-1, -1, -1}, {2, 2, 2}, 1}};           // through
  for (const Row &r : rows) EXPECT_EQ(ag_box_seg_ovlp(&box, r.P0, r.P1, 3, tol), r.hit);
  // Random segments against dense sampling: a sample well inside the
  // grown box must give 1; no sample near it must give 0.
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> U(-1.5, 2.5);
  for (int k = 0; k < 2000; k++) {
    double P0[3], P1[3];
    for (int i = 0; i < 3; i++) {
      P0[i] = U(gen);
      P1[i] = U(gen);
    }
    double closest = 1e300;  // the largest excess over the grown box along the segment
    for (int s = 0; s <= 4000; s++) {
      double excess = -1e300;
      for (int i = 0; i < 3; i++) {
        const double x = P0[i] + (P1[i] - P0[i]) * s / 4000.0;
        excess = fmax(excess, fmax(lo[i] - tol - x, x - hi[i] - tol));
      }
      closest = fmin(closest, excess);
    }
    const int hit = ag_box_seg_ovlp(&box, P0, P1, 3, tol);
    if (closest < -1e-3) {
      EXPECT_EQ(hit, 1) << k;
    } else if (closest > 1e-3) {
      EXPECT_EQ(hit, 0) << k;
    }
  }
}

}  // namespace
