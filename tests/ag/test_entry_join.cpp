// The intersection entry's output convention and the join, knot and
// mirror entries: outputs cleared before inputs are looked at, lines
// joined head to head with the speed continuous at the joint, lists joined
// down to the curve itself, kinks that leave the curve as it was, and
// mirrors in place or on a copy.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "ag/ag_entry.h"
#include "entry_fixtures.h"
#include "spline_fixtures.h"
#include "topo_fixtures.h"

namespace {

int g_jn_word;

TEST(EntryIsect, OutputsBeforeInputs) {
  AG_SPLINE *ln = EntryLine({0, 0, 0}, {1, 0, 0});
  AG_OB *sentinel = reinterpret_cast<AG_OB *>(&g_jn_word);
  int n = 7;
  double *pts = reinterpret_cast<double *>(&g_jn_word);
  AG_OB *crvs = sentinel;
  // A null point-array address: nothing touched.
  EXPECT_EQ(ag_isect_obs(ln, ln, &n, nullptr, &crvs), -1);
  EXPECT_EQ(n, 7);
  EXPECT_EQ(crvs, sentinel);
  EXPECT_EQ(ag_isect_obs(nullptr, nullptr, &n, &pts, nullptr), -1);
  EXPECT_EQ(n, 7);
  // Null inputs: every output cleared first.
  EXPECT_EQ(ag_isect_obs(nullptr, ln, &n, &pts, &crvs), -2);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(pts, nullptr);
  EXPECT_EQ(crvs, nullptr);
  // A point is not intersected: success with nothing, checking on or off.
  AG_POINT *pt = ag_bld_pnt(3, nullptr);
  for (bool on : {true, false}) {
    EntryCheckState state(on);
    n = 3;
    crvs = sentinel;
    EXPECT_EQ(ag_isect_obs(pt, ln, &n, &pts, &crvs), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(pts, nullptr);
    EXPECT_EQ(crvs, nullptr);
  }
  // Two lines that miss: the worker's failure, with nothing handed back.
  AG_SPLINE *other = EntryLine({0.5, -1, 1}, {0.5, 1, 1});
  EXPECT_EQ(ag_isect_obs(ln, other, &n, &pts, &crvs), -5);
  EXPECT_EQ(crvs, nullptr);
  ag_ob_delete_as(&other);
  ag_ob_delete_as(&pt);
  ag_ob_delete_as(&ln);
}

TEST(EntryJoin, PairsByKind) {
  AG_SPLINE *a = EntryLine({0, 0, 0}, {1, 0, 0}), *b = EntryLine({2, 0, 0}, {1, 0, 0});
  AG_SURFACE *srf = PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  AG_OB *out = nullptr;
  EXPECT_EQ(ag_join(a, a, &out), -2);
  EXPECT_EQ(ag_join(a, srf, &out), -3);
  EXPECT_EQ(ag_join(srf, a, &out), -3);
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(ag_join(a, b, &out), 0);
  ASSERT_EQ(ag_type(out), AG_ID_CURVE);
  double d[2];
  ag_domain(out, d);
  EXPECT_LT(EntryDist(EntryEval(out, d[1]), {2, 0, 0}), 1e-14);
  ag_ob_delete(&out);
  ag_ob_delete_as(&srf);
  ag_ob_delete_as(&a);
  ag_ob_delete_as(&b);
}

TEST(EntryJoin, CurvesHeadToHead) {
  // A runs at speed 1 on [0, 1]; B, from (3, 0, 0) back to A's end, at
  // speed 2 on [0, 1].
  AG_SPLINE *a = EntryLine({0, 0, 0}, {1, 0, 0});
  const double B0[3] = {3, 0, 0}, B1[3] = {1, 0, 0};
  AG_SPLINE *b = ag_bld_line_bs_t(0.0, 1.0, B0, B1, 3);
  AG_CURVE *crv = nullptr;
  ASSERT_EQ(ag_join_crv_crv(a, b, &crv), 0);
  double d[2];
  ag_domain(crv, d);
  EXPECT_EQ(d[0], 0.0);
  EXPECT_NEAR(d[1], 3.0, 1e-14);
  // B reversed and slowed to A's speed: the point at t lies at x = t.
  for (double t : {0.25, 1.0, 1.5, 2.75}) EXPECT_LT(EntryDist(EntryEval(crv, t), {t, 0, 0}), 1e-12) << t;
  double P[3], DL[3], DR[3];
  ag_eval1_1_left(1.0, crv, P, DL);
  ag_eval1_1(1.0, crv, P, DR);
  EXPECT_NEAR(ag_v_len(DL, 3), ag_v_len(DR, 3), 1e-12);
  ag_ob_delete_as(&crv);
  // The inputs are as they were.
  EXPECT_LT(EntryDist(EntryEval(b, 0.0), {3, 0, 0}), 1e-15);

  const double c[3] = {0, 0, 0}, N[3] = {0, 0, 1};
  AG_SPLINE *circle = nullptr;
  ASSERT_EQ(ag_con_circle(c, 1.0, N, &circle), 0);
  EXPECT_EQ(ag_join_crv_crv(circle, a, &crv), -7);
  AG_SPLINE *near = EntryLine({1.01, 0, 0}, {2, 0, 0});
  EXPECT_EQ(ag_join_crv_crv(a, near, &crv), -8);
  AG_SPLINE *close = EntryLine({1.0005, 0, 0}, {2, 0, 0});
  ASSERT_EQ(ag_join_crv_crv(a, close, &crv), 0);
  ag_ob_delete_as(&crv);
  EXPECT_EQ(ag_join_crv_crv(a, a, &crv), -2);
  AG_SURFACE *srf = PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  EXPECT_EQ(ag_join_crv_crv(a, srf, &crv), -4);
  EXPECT_EQ(crv, nullptr);
  ag_ob_delete_as(&srf);
  ag_ob_delete_as(&close);
  ag_ob_delete_as(&near);
  ag_ob_delete_as(&circle);
  ag_ob_delete_as(&a);
  ag_ob_delete_as(&b);
}

TEST(EntryJoin, ListDownToTheCurve) {
  // Four edges of a square in scrambled order and directions.
  AG_LIST *list = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST));
  ag_list_add(list, EntryLine({1, 1, 0}, {1, 0, 0}), 1);
  ag_list_add(list, EntryLine({0, 0, 0}, {1, 0, 0}), 1);
  ag_list_add(list, EntryLine({0, 2, 0}, {1, 1, 0}), 1);
  ag_list_add(list, EntryLine({0, 2, 0}, {-1, 3, 0}), 1);
  AG_OB *handle = list;
  ASSERT_EQ(ag_join_list(&handle), 0);
  ASSERT_EQ(ag_type(handle), AG_ID_CURVE);
  double d[2];
  ag_domain(handle, d);
  std::vector<double> S = EntryEval(handle, d[0]), E = EntryEval(handle, d[1]);
  const bool ends = (EntryDist(S, {0, 0, 0}) < 1e-12 && EntryDist(E, {-1, 3, 0}) < 1e-12) ||
                    (EntryDist(E, {0, 0, 0}) < 1e-12 && EntryDist(S, {-1, 3, 0}) < 1e-12);
  EXPECT_TRUE(ends);
  ag_ob_delete(&handle);

  // Two chains stay two members; a curve list is joined on copies.
  AG_CRVS_LIST *cl = ag_bld_crvl(ag_crv_from_bs(EntryLine({0, 0, 0}, {1, 0, 0})));
  ag_crvl_add(cl, ag_crv_from_bs(EntryLine({1, 0, 0}, {2, 0, 0})));
  ag_crvl_add(cl, ag_crv_from_bs(EntryLine({5, 0, 0}, {6, 0, 0})));
  handle = cl;
  ASSERT_EQ(ag_join_list(&handle), 0);
  ASSERT_EQ(ag_type(handle), AG_ID_LIST);
  EXPECT_EQ(ag_ob_count(handle), 2);
  EXPECT_EQ(cl->n, 3);
  ag_ob_delete(&handle);
  handle = cl;
  AG_CRVS_LIST *single = ag_bld_crvl(ag_crv_from_bs(EntryLine({0, 0, 0}, {1, 0, 0})));
  AG_OB *one = single;
  EXPECT_EQ(ag_join_list(&one), -3);
  AG_OB *none = nullptr;
  EXPECT_EQ(ag_join_list(&none), -1);
  AG_SPLINE *ln = EntryLine({0, 0, 0}, {1, 0, 0});
  AG_OB *not_list = ln;
  EXPECT_EQ(ag_join_list(&not_list), -2);
  ag_ob_delete_as(&ln);
  ag_ob_delete_as(&single);
  ag_ob_delete_as(&cl);
}

TEST(EntryKnots, KinkAndKnotLeaveTheCurve) {
  AG_SPLINE *cubic =
      MakeSpline(3, 3, {0, 0, 0, 2, 4, 5, 5, 5}, {0, 0, 0, 1, 2, 0, 2, -1, 1, 4, 0, 0, 5, 2, 1, 6, 0, 2});
  AG_SPLINE *before = ag_bs_copy(cubic, nullptr, nullptr);
  AG_OB *ob = cubic;
  ASSERT_EQ(ag_crv_add_kink(&ob, 3.0), 0);
  // Three nodes share the knot 3 now.
  int at3 = 0;
  for (AG_CNODE *nd = cubic->node0; nd; nd = nd->next) at3 += *nd->t == 3.0;
  EXPECT_EQ(at3, 3);
  EXPECT_EQ(ag_nknots(cubic), ag_nknots(before) + 1);
  for (int k = 0; k <= 100; k++) {
    const double t = 5.0 * k / 100;
    EXPECT_LT(EntryDist(EntryEval(cubic, t), EntryEval(before, t)), 1e-12) << t;
  }
  ASSERT_EQ(ag_crv_add_knot(&ob, 1.0), 0);
  for (int k = 0; k <= 100; k++) {
    const double t = 5.0 * k / 100;
    EXPECT_LT(EntryDist(EntryEval(cubic, t), EntryEval(before, t)), 1e-12) << t;
  }
  EXPECT_EQ(ag_crv_add_knot(&ob, 7.0), -3);
  ag_ob_delete_as(&before);

  AG_CURVE *crv = ag_crv_from_bs(EntryLine({0, 0, 0}, {1, 0, 0}));
  ag_crv_add_bs(crv, EntryLine({1, 0, 0}, {1, 2, 0}));
  AG_OB *cob = crv;
  EXPECT_EQ(ag_crv_add_knot(&cob, 3.5), -3);
  EXPECT_EQ(ag_crv_add_knot(&cob, -0.5), -3);
  ASSERT_EQ(ag_crv_add_knot(&cob, 2.0), 0);
  EXPECT_EQ(crv->bs->n, 2);  // the piece holding t is current and gained the knot
  AG_SURFACE *srf = PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  AG_OB *sob = srf;
  EXPECT_EQ(ag_crv_add_knot(&sob, 0.5), -2);
  EXPECT_EQ(ag_crv_add_knot(nullptr, 0.5), -1);
  ag_ob_delete_as(&srf);
  ag_ob_delete_as(&crv);
  ag_ob_delete_as(&cubic);
}

TEST(EntryMirror, InPlaceOrOnACopy) {
  AG_SPLINE *ln = EntryLine({1, 2, 3}, {4, 2, 3});
  const double P[3] = {0, 0, 0}, N[3] = {0, 0, 2};
  AG_OB *handle = nullptr;
  ASSERT_EQ(ag_mirror_ob(ln, P, N, &handle), 0);
  ASSERT_NE(handle, ln);
  double d[2];
  ag_domain(handle, d);
  EXPECT_LT(EntryDist(EntryEval(handle, d[0]), {1, 2, -3}), 1e-14);
  EXPECT_LT(EntryDist(EntryEval(ln, 0.0), {1, 2, 3}), 1e-15);
  ag_ob_delete(&handle);
  handle = ln;
  ASSERT_EQ(ag_mirror_ob(ln, P, N, &handle), 0);
  EXPECT_EQ(handle, ln);
  EXPECT_LT(EntryDist(EntryEval(ln, 0.0), {1, 2, -3}), 1e-14);
  const double zero[3] = {0, 0, 0};
  EXPECT_EQ(ag_mirror_ob(ln, P, zero, &handle), -2);
  EXPECT_EQ(ag_mirror_ob(nullptr, P, N, &handle), -2);
  EXPECT_EQ(ag_mirror_ob(ln, P, N, nullptr), -1);
  ag_ob_delete_as(&ln);
}

}  // namespace
