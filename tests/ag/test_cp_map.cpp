// Control-point maps and small builders: a 2-D surface's points pass
// through the callback with z = 0 and keep two coordinates, a matrix
// moves the surface as its evaluated points move, the box follows each
// way; point lists from arrays with their refusals; ring nodes by the
// ring rule.
#include <gtest/gtest.h>
#include <math.h>

#include <array>
#include <vector>

#include "ag/ag.h"
#include "ag/ag_cp_map.h"
#include "srf_fixtures.h"

namespace {

struct Seen {
  std::vector<double> z;
  int boxes = 0;
};

void shift(double *P, void *data) {
  static_cast<Seen *>(data)->z.push_back(P[2]);
  P[0] += 1;
  P[2] = 99;  // not stored back on a 2-D surface
}

void count_box(AG_MMBOX *, void *data) { static_cast<Seen *>(data)->boxes++; }

SrfSpec Flat2D() {
  return GridSpec(2, 1, 1, {0, 1}, {0, 1}, [](int i, int j) {
    return std::vector<double>{(double)i, (double)j};
  });
}

TEST(CpMap, TwoDimensionalSurfaceSeesZeroAndKeepsTwo) {
  SrfPtr s = ReadSurface(Flat2D());
  ASSERT_NE(s, nullptr);
  ag_srf_box(s.get());
  Seen seen;
  ag_srf_map_cps(s.get(), shift, &seen, reinterpret_cast<void *>(count_box));
  ASSERT_EQ(seen.z.size(), 4u);
  for (double z : seen.z) EXPECT_EQ(z, 0.0);
  EXPECT_EQ(seen.boxes, 1);
  EXPECT_EQ(s->node0->Pw[0], 1.0);
  EXPECT_EQ(s->node0->Pw[1], 0.0);
  // Without a box callback the box is recomputed from the moved net.
  ag_srf_map_cps(s.get(), shift, &seen, nullptr);
  ASSERT_NE(s->box, nullptr);
  EXPECT_EQ(s->box->min[0], 2.0);
  EXPECT_EQ(s->box->max[0], 3.0);
  // The point callback as box callback moves both corners.
  ag_srf_map_cps(s.get(), shift, &seen, reinterpret_cast<void *>(shift));
  EXPECT_EQ(s->box->min[0], 3.0);
  EXPECT_EQ(s->box->max[0], 4.0);
  EXPECT_EQ(seen.z.size(), 4u * 3 + 2);
  EXPECT_EQ(seen.z.back(), 0.0);  // a 2-D corner goes in with z = 0
}

TEST(CpMap, MatrixMovesEvaluatedPoints) {
  SrfPtr s = ReadSurface(SheetSpec(1));
  ASSERT_NE(s, nullptr);
  // A rotation about z by 90 degrees, then a shift by (1, 2, 3).
  double r0[4] = {0, -1, 0, 1}, r1[4] = {1, 0, 0, 2}, r2[4] = {0, 0, 1, 3}, r3[4] = {0, 0, 0, 1};
  double *M[4] = {r0, r1, r2, r3};
  double d[4];
  ag_domain(s.get(), d);
  std::vector<std::array<double, 3>> before;
  for (int k = 0; k <= 4; k++) {
    std::array<double, 3> P;
    ag_eval_srf_pt(d[0] + (d[2] - d[0]) * k / 4, d[1] + (d[3] - d[1]) * k / 4, s.get(), P.data());
    before.push_back(P);
  }
  ag_srf_xform_cps(s.get(), M);
  for (int k = 0; k <= 4; k++) {
    double P[3];
    ag_eval_srf_pt(d[0] + (d[2] - d[0]) * k / 4, d[1] + (d[3] - d[1]) * k / 4, s.get(), P);
    const auto &B = before[(size_t)k];
    EXPECT_NEAR(P[0], -B[1] + 1, 1e-12);
    EXPECT_NEAR(P[1], B[0] + 2, 1e-12);
    EXPECT_NEAR(P[2], B[2] + 3, 1e-12);
  }
}

TEST(CpMap, PointListsFromArrays) {
  const double P[6] = {0, 1, 2, -3, 4, 5};
  AG_CP_LIST *list = reinterpret_cast<AG_CP_LIST *>(1);
  EXPECT_EQ(ag_bld_cpl_pts(2, P, nullptr), -1);
  EXPECT_EQ(ag_bld_cpl_pts(0, P, &list), -2);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(ag_bld_cpl_pts(2, nullptr, &list), -2);
  ASSERT_EQ(ag_bld_cpl_pts(2, P, &list), 0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->n, 2);
  EXPECT_EQ(list->dim, 3);
  EXPECT_EQ(list->cpn->P[0], -3.0);
  ASSERT_NE(list->box, nullptr);
  EXPECT_EQ(list->box->min[0], -3.0);
  EXPECT_EQ(list->box->max[2], 5.0);
  AG_OB *ob = list;
  ag_ob_delete(&ob);
}

struct Node {
  Node *next, *prev;
  int id;
};

TEST(CpMap, RingNodes) {
  EXPECT_EQ(ag_bld_dbl_node(nullptr, nullptr, sizeof(void *)), nullptr);
  Node *a = static_cast<Node *>(ag_bld_dbl_node(nullptr, nullptr, sizeof(Node)));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->next, a);
  EXPECT_EQ(a->id, 0);
  Node *b = static_cast<Node *>(ag_bld_dbl_node(nullptr, a, sizeof(Node)));  // after a
  Node *c = static_cast<Node *>(ag_bld_dbl_node(a, nullptr, sizeof(Node)));  // before a
  Node *d = static_cast<Node *>(ag_bld_dbl_node(b, a, sizeof(Node)));        // between
  ASSERT_TRUE(b && c && d);
  const Node *order[4] = {a, d, b, c};
  const Node *x = a;
  for (int k = 0; k < 4; k++, x = x->next) {
    EXPECT_EQ(x, order[k]);
    EXPECT_EQ(x->next->prev, x);
  }
  EXPECT_EQ(x, a);
  for (Node *n : {a, b, c, d}) ag_mem_release(n);
}

}  // namespace

// Points: an array with no dimension is refused, no array gives the
// origin, a negative dimension counts as 0; parameters go in ascending
// order with repeats kept.
TEST(CpMap, PointsAndParameterLists) {
  double *a = static_cast<double *>(ag_mem_alloc(3 * sizeof(double)));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(ag_bld_pnt(0, a), nullptr);
  ag_mem_free(&a);
  AG_POINT *o = ag_bld_pnt(3, nullptr);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->dim, 3);
  for (int k = 0; k < 3; k++) EXPECT_EQ(o->array[k], 0.0);
  AG_OB *ob = o;
  ag_ob_delete(&ob);
  AG_POINT *z = ag_bld_pnt(-2, nullptr);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->dim, 0);
  ob = z;
  ag_ob_delete(&ob);
  AG_CP_LIST *list = nullptr;
  for (double t : {0.5, 0.2, 0.8, 0.5}) ag_cpl_add_t(t, &list);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->dim, 1);
  EXPECT_EQ(list->n, 4);
  std::vector<double> got;
  for (AG_CPOINT *p = list->cp1; p; p = p->next == list->cp1 ? nullptr : p->next)
    got.push_back(p->P[0]);
  EXPECT_EQ(got, (std::vector<double>{0.2, 0.5, 0.5, 0.8}));
  EXPECT_EQ(list->cpn->P[0], 0.8);
  ag_db_cpl(&list);
}
