// Point containers: points with their shared box, point lists with
// duplicate removal and their check codes, lists of point lists with their
// three-coordinate box, point grids with their builders, and the wrapper
// through which visits and transforms reach every point.
#include <gtest/gtest.h>

#include <string>

#include "af_malloc_fail.h"
#include "ag/ag.h"
#include "ag_test_util.h"

namespace {

// Adds one point per dim values; a remainder too short for a point is dropped, so five values in
// the plane give two points. The caller owns the list unless it hands it on.
AG_CP_LIST *Polyline(int dim, std::initializer_list<double> values) {
  AG_CP_LIST *list = ag_bld_cpl(nullptr, nullptr, 0, dim);
  std::vector<double> v(values);
  for (size_t i = 0; i + dim <= v.size(); i += dim) ag_cpl_add(list, &v[i], dim);
  return list;
}

// Follows the next links and does not consult n, so the result shows what the chain really holds,
// whatever the count says.
std::vector<double> Coordinates(const AG_CP_LIST *list) {
  std::vector<double> v;
  for (const AG_CPOINT *x = list->cp1; x; x = x->next) v.insert(v.end(), x->P, x->P + list->dim);
  return v;
}

// The cases bracket the distance at which neighbours count as equal: 1e-7 apart goes, 1e-5 apart
// stays. The earlier point of a pair survives with its coordinates untouched, which is why the
// comparison can be exact. In the first case three equal points leave one, so two are removed.
TEST(PointList, RemoveDuplicates) {
  struct Case {
    std::vector<double> points;
    int removed;
    std::vector<double> left;
  } cases[] = {
      {{0, 0, 0, 0, 0, 0, 1, 0}, 2, {0, 0, 1, 0}},
      {{0, 0, 1e-7, 0, 1, 0}, 1, {0, 0, 1, 0}},
      {{0, 0, 1e-5, 0, 1, 0}, 0, {0, 0, 1e-5, 0, 1, 0}},
      {{0, 0, 1, 1, 1, 1}, 1, {0, 0, 1, 1}},  // the last point goes: cpn moves back
      {{3, 3}, 0, {3, 3}},
  };
  for (const Case &c : cases) {
    AG_CP_LIST *list = ag_bld_cpl(nullptr, nullptr, 0, 2);
    for (size_t i = 0; i < c.points.size(); i += 2) ag_cpl_add(list, &c.points[i], 2);
    EXPECT_EQ(ag_cpl_rm_dups(list), c.removed);
    EXPECT_EQ(Coordinates(list), c.left);
    EXPECT_EQ(list->n, (int)c.left.size() / 2);
    // The check walks the links as well, so a cpn left on a removed point would show here.
    EXPECT_EQ(ag_check(list), 0);
    ag_db_cpl(&list);
    EXPECT_EQ(list, nullptr);
  }
  EXPECT_EQ(ag_cpl_rm_dups(nullptr), 0);
}

TEST(PointList, CheckCodesWithAndWithoutTexts) {
  ObPtr hold((AG_OB *)Polyline(2, {0, 0, 1, 0, 2, 0}));
  AG_CP_LIST *list = static_cast<AG_CP_LIST *>(hold.get());
  EXPECT_EQ(ag_check(list), 0);
  list->n = 4;
  EXPECT_EQ(ag_check(list), 4);  // the chain reaches cpn after three
  list->n = 3;
  AG_CPOINT *cpn = list->cpn;
  // Now the count is right but cpn stops at the second of three points; the answer is the same
  // code as for a wrong count.
  list->cpn = cpn->prev;
  EXPECT_EQ(ag_check(list), 4);
  list->cpn = cpn;
  AG_CPOINT *cp1 = list->cp1;
  list->cp1 = nullptr;
  list->n = 2;
  EXPECT_EQ(ag_check(list), 10);
  // Code 10 has no text of its own, so the lookup falls back to a general sentence naming the
  // class and number.
  EXPECT_EQ(std::string(ag_message(AG_ID_CP_LIST, 10)),
            "No AG_CP_LIST message for number 10.\n");
  // Each field changed for a check is put back, since hold still has to free the whole chain at
  // the end of the test.
  list->cp1 = cp1;
  list->n = 3;
  ObPtr empty((AG_OB *)ag_bld_cpl(nullptr, nullptr, 0, 2));
  // Borrows the other list's first point to make a list that counts none yet has a start. It must
  // be cleared again below, or both holders would free the same points.
  static_cast<AG_CP_LIST *>(empty.get())->cp1 = cp1;
  EXPECT_EQ(ag_check(empty.get()), 7);
  static_cast<AG_CP_LIST *>(empty.get())->cp1 = nullptr;
}

TEST(PointList, BoxTransformsAndVisits) {
  ObPtr hold((AG_OB *)Polyline(2, {0, 0, 2, 1, 1, -1}));
  AG_CP_LIST *list = static_cast<AG_CP_LIST *>(hold.get());
  double lo[2], hi[2];
  // Asking for the box first makes sure it exists before the transforms, so the next checks see
  // how each one treats it.
  ASSERT_EQ(ag_box_get(list, lo, hi), 0);
  EXPECT_EQ(lo[1], -1.0);
  EXPECT_EQ(hi[0], 2.0);
  const double v[2] = {1, 1};
  EXPECT_EQ(ag_translate(list, v), 0);
  EXPECT_EQ(list->box->min[1], 0.0);  // moved, not recomputed
  EXPECT_EQ(list->cp1->P[0], 1.0);
  const double point[2] = {0, 0}, normal[2] = {1, 0};
  EXPECT_EQ(ag_mirror(list, point, normal), 0);
  // After the shift the x values are 1, 3 and 2; mirrored at x = 0 they are -1, -3 and -2, so the
  // minimum comes from the former maximum.
  EXPECT_EQ(list->box->min[0], -3.0);  // recomputed from the mirrored points
  // A visit hook of AG_POINT sees every point of the list.
  static int visits;
  visits = 0;
  // The hook belongs to the class, not to this list, so the previous one is kept and set again
  // below; otherwise later visits in the same process would still run this one. The lambda
  // captures nothing, as a plain function pointer requires, and so counts in a static.
  AG_VISIT_FN previous = ag_class_set_visit(AG_ID_POINT, [](AG_OB *ob) {
    visits++;
    return static_cast<AG_POINT *>(ob)->dim == 2 ? 0 : -1;
  });
  EXPECT_EQ(ag_ob_visit(list), 0);
  EXPECT_EQ(visits, 3);
  ag_class_set_visit(AG_ID_POINT, previous);
  ObPtr empty((AG_OB *)ag_bld_cpl(nullptr, nullptr, 0, 2));
  EXPECT_EQ(ag_ob_visit(empty.get()), 0);
  // An empty list can be visited without error, but a transform has nothing to act on and reports
  // -1.
  EXPECT_EQ(ag_translate(empty.get(), v), -1);
}

TEST(PointList, BuildersLinkAndUnlink) {
  AG_CP_LIST *a = ag_bld_cpl(nullptr, nullptr, 2, 3);
  AG_CP_LIST *b = ag_bld_cpl(nullptr, a, 1, 3);  // after a
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(b->prev, a);
  EXPECT_EQ(a->n, 2);
  EXPECT_EQ(a->cp1->next, a->cpn);
  // Freeing a list takes it out of its chain, so b must not keep a link to it.
  ag_db_cpl(&a);
  EXPECT_EQ(b->prev, nullptr);
  ag_db_cpl(&b);
  AG_CPOINT *x = ag_bld_cp(nullptr, nullptr, 2);
  AG_CPOINT *run = ag_bld_cps(nullptr, x, 3, 2);
  EXPECT_EQ(x->next, run);
  EXPECT_EQ(run->next->next->next, nullptr);
  AG_CPOINT *mid = run->next;
  // Freeing one point joins its neighbours: run is now followed directly by the former third point
  // of the run.
  ag_db_cp(&mid, 2);
  EXPECT_EQ(run->next->prev, run);
  AG_CPOINT *last = run->next;
  // Starting from the last point shows that the call also goes backwards. Afterwards x and run
  // point to freed memory and must not be used.
  ag_db_cps(&last, 2);  // frees the whole chain, x included
  EXPECT_EQ(last, nullptr);
  // Fails each allocation in turn. Once nth exceeds the number of allocations made, nothing fires
  // and the complete run has to be freed here.
  for (int nth = 1; nth <= 6; nth++) {
    MallocFailure fail(nth);
    AG_CPOINT *prev = nullptr;
    AG_CPOINT *made = ag_bld_cps(nullptr, prev, 3, 2);
    if (fail.fired()) {
      EXPECT_EQ(made, nullptr) << nth;
    } else {
      ag_db_cps(&made, 2);
    }
  }
}

TEST(Point, SharedBoxAndCopy) {
  AG_POINT *p = static_cast<AG_POINT *>(ag_ob_new(AG_ID_POINT));
  p->dim = 3;
  p->array = (double *)ag_mem_alloc(3 * sizeof(double));
  ag_v_set3(p->array, 1, 2, 3);
  AG_MMBOX *box = ag_box(p);
  ASSERT_NE(box, nullptr);
  // Both corners are the coordinate array itself. The box thus follows every change of the point,
  // and its corners must not be freed separately from the array.
  EXPECT_EQ(box->min, p->array);
  EXPECT_EQ(box->max, p->array);
  AG_POINT *copy = static_cast<AG_POINT *>(ag_ob_copy(p));
  ASSERT_NE(copy, nullptr);
  // The original goes first, so a copy whose box still pointed into it would not pass unnoticed.
  ag_ob_delete_as(&p);
  ASSERT_NE(copy->box, nullptr);
  EXPECT_EQ(copy->box->min, copy->array);
  EXPECT_EQ(ag_check(copy), 0);
  EXPECT_EQ(ag_ob_count(copy), 3);
  // The count covers the three coordinates, but these are plain numbers, so there is no member
  // object to return.
  EXPECT_EQ(ag_ob_get(copy, 0), nullptr);
  ObPtr back = ReadStream(StreamBytes(copy));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(ag_compare(back.get(), copy), 0);
  EXPECT_NE(static_cast<AG_POINT *>(back.get())->box, nullptr);
  ag_ob_delete_as(&copy);
}

TEST(Point, Rotations) {
  ObPtr hold(ag_ob_new(AG_ID_POINT));
  AG_POINT *p = static_cast<AG_POINT *>(hold.get());
  p->dim = 3;
  p->array = (double *)ag_mem_alloc(3 * sizeof(double));
  ag_v_set3(p->array, 2, 0, 0);
  const double about[3] = {1, 0, 0}, z[3] = {0, 0, 1};
  // The angle is in degrees. The offset from the axis, (1, 0, 0), turns into (0, 1, 0), which puts
  // the point at (1, 1, 0).
  ASSERT_EQ(ag_rotate(p, about, z, 90), 0);
  EXPECT_NEAR(p->array[0], 1, 1e-15);
  EXPECT_NEAR(p->array[1], 1, 1e-15);
  EXPECT_NEAR(p->array[2], 0, 1e-15);
  // In the plane: (2, 0) about (1, 0) gives (1, 1).
  p->dim = 2;
  // Writing three values is still in bounds: only dim was lowered, the array keeps its three
  // places.
  ag_v_set3(p->array, 2, 0, 0);
  ASSERT_EQ(ag_rotate(p, about, z, 90), 0);
  EXPECT_NEAR(p->array[0], 1, 1e-15);
  EXPECT_NEAR(p->array[1], 1, 1e-15);
  const double Q[2] = {0, 0}, N[2] = {0, 1};
  EXPECT_EQ(ag_mirror(p, Q, N), 0);
  EXPECT_NEAR(p->array[1], -1, 1e-15);
  const double K[2] = {1, 0};
  // Scaling about (1, 0) multiplies the offset (0, -1) by 3, so y becomes -3 while x stays at 1.
  EXPECT_EQ(ag_scale(p, K, 3.0), 0);
  EXPECT_NEAR(p->array[1], -3, 1e-15);
  AG_POINT none = {};
  // A bare record on the stack needs its class id set by hand for the call to find the point's own
  // transform; without an array that answers -1.
  none.rec = AG_ID_POINT;
  EXPECT_EQ(ag_translate(&none, K), -1);
}

TEST(PointLists, BoxHasThreeCoordinates) {
  ObPtr hold(ag_ob_new(AG_ID_CPL_LIST));
  AG_CPL_LIST *lists = static_cast<AG_CPL_LIST *>(hold.get());
  EXPECT_EQ(ag_box(lists), nullptr);  // no members
  ag_cpl_append(lists, Polyline(2, {0, 0, 1, 2}));
  ag_cpl_append(lists, Polyline(2, {-1, 5, 0, 0}));
  EXPECT_EQ(lists->n, 2);
  EXPECT_EQ(ag_dim(lists), 2);
  // Three places are needed even for lists in the plane, because the box of this class always has
  // three coordinates.
  double lo[3], hi[3];
  ASSERT_EQ(ag_box_get(lists, lo, hi), 0);
  EXPECT_EQ(lo[0], -1.0);
  EXPECT_EQ(hi[1], 5.0);
  EXPECT_EQ(lo[2], 1.0);  // the third coordinate stays as first set
  EXPECT_EQ(hi[2], -1.0);
  EXPECT_EQ(ag_check(lists), 0);
  ObPtr copy(ag_ob_copy(lists));
  EXPECT_EQ(ag_compare(copy.get(), lists), 0);
  ObPtr back = ReadStream(StreamBytes(lists));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(ag_compare(back.get(), lists), 0);
  // Index -1 asks for the last member.
  EXPECT_EQ(ag_ob_get(lists, -1), lists->cpln);
  // With two members, an end pointer on the first contradicts the chain. It is set right again
  // before the holder frees the lists.
  lists->cpln = lists->cpl1;
  EXPECT_EQ(ag_check(lists), 9);
  lists->cpln = lists->cpl1->next;
  // A member that is no point list is refused by the reader.
  const Bytes wrong = StreamOf([](FILE *f) {
    // Class names are written with their closing zero byte: 11 letters make 12 bytes here, and 5
    // make 6 below.
    if (fwrite("AG_CPL_LIST", 1, 12, f) != 12 || ag_write_int(1, f)) return -1;
    return fwrite("AG_OB", 1, 6, f) == 6 ? ag_write_int(0, f) | ag_write_int(0, f) : -1;
  });
  EXPECT_EQ(ReadStream(wrong), nullptr);
}

TEST(PointArray, BuildersAndChecks) {
  ObPtr hold((AG_OB *)ag_bld_spa(2, 3, 3));
  AG_SP_ARRAY *a = static_cast<AG_SP_ARRAY *>(hold.get());
  ASSERT_NE(a, nullptr);
  // The grid has two points along u and three along v, so the u chain ends after one step and the
  // v chain after two; spn is the corner at the far end of both.
  EXPECT_EQ(a->sp1->unext->unext, nullptr);
  EXPECT_EQ(a->spn, a->sp1->vnext->vnext->unext);
  EXPECT_EQ(a->sp1->vnext->vnext->vnext, nullptr);
  EXPECT_EQ(a->sp1->P[2], 0.0);
  EXPECT_EQ(ag_box_check(a->box, 3), 6);  // an empty box
  // A new grid has zero coordinates but an empty box, so the box is set to the origin by hand
  // before the full check can pass.
  a->box->min[0] = a->box->max[0] = 0;
  a->box->min[1] = a->box->max[1] = 0;
  a->box->min[2] = a->box->max[2] = 0;
  EXPECT_EQ(ag_check(a), 0);
  EXPECT_EQ(ag_ob_count(a), 0);
  EXPECT_EQ(ag_ob_get(a, 0), nullptr);
  AG_SPOINT *row2 = a->sp1->vnext;
  // Breaks one backward link in the second row only, so the check has to look beyond the first row
  // to find it.
  row2->unext->uprev = nullptr;  // seen first from its left neighbour
  EXPECT_EQ(ag_check(a), 20);
  row2->unext->uprev = row2;
  struct Case {
    int nu, nv, code;
  } cases[] = {{0, 0, 0}, {2, 0, 5}, {0, 2, 6}, {-1, 1, 3}};
  for (const Case &c : cases) {
    AG_SP_ARRAY bare = {};
    bare.rec = AG_ID_SP_ARRAY;
    bare.nu = c.nu;
    bare.nv = c.nv;
    EXPECT_EQ(ag_check(&bare), c.code) << c.nu << "x" << c.nv;
  }
  EXPECT_EQ(ag_bld_spa_nodes(0, 3, 2), nullptr);
  for (int nth = 1; nth <= 8; nth++) {
    MallocFailure fail(nth);
    AG_SP_ARRAY *made = ag_bld_spa(3, 2, 2);
    if (fail.fired()) {
      EXPECT_EQ(made, nullptr) << nth;
    } else {
      ag_db_spa(&made);
    }
  }
}

TEST(PointArray, TransformsKeepTheBox) {
  ObPtr hold((AG_OB *)ag_bld_spa(2, 2, 2));
  AG_SP_ARRAY *a = static_cast<AG_SP_ARRAY *>(hold.get());
  const double pts[4][2] = {{0, 0}, {1, 0}, {0, 2}, {1, 3}};
  int k = 0;
  // The inner loop runs along u, so pts[1] is the u neighbour of the first point and pts[3] ends
  // up in spn.
  for (AG_SPOINT *row = a->sp1; row; row = row->vnext)
    for (AG_SPOINT *x = row; x; x = x->unext) ag_v_copy(pts[k++], x->P, 2);
  // Writing coordinates directly does not touch the box, so it has to be brought up to date before
  // the transforms rely on it.
  ag_box_update(a);
  EXPECT_EQ(a->box->max[1], 3.0);
  const double v[2] = {5, 0};
  EXPECT_EQ(ag_translate(a, v), 0);
  EXPECT_EQ(a->box->min[0], 5.0);
  EXPECT_EQ(a->spn->P[0], 6.0);
  const double point[2] = {0, 0}, normal[2] = {0, 1};
  // Mirroring at y = 0 turns the y range 0 to 3 into -3 to 0.
  EXPECT_EQ(ag_mirror(a, point, normal), 0);
  EXPECT_EQ(a->box->min[1], -3.0);
  EXPECT_EQ(ag_check(a), 0);
  ObPtr back = ReadStream(StreamBytes(a));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(ag_compare(back.get(), a), 0);
  EXPECT_EQ(ag_check(back.get()), 0);
  ObPtr copy(ag_ob_copy(a));
  EXPECT_EQ(ag_compare(copy.get(), a), 0);
  PrintCapture capture;
  EXPECT_EQ(ag_ob_print(a, 2), 0);
  // The print starts with the last v row and ends with the row of sp1. Each row gives one line per
  // coordinate: first the x values 5 and 6, then the y values.
  EXPECT_NE(capture.text().find("         5          6 \n        -2         -3 \n\n"
                                "         5          6 \n         0          0 \n"
                                "     (->sp1)\n"),
            std::string::npos)
      << capture.text();
}

TEST(PointArray, ReadRefusesHugeGridsAndGrowsAsPointsArrive) {
  const Bytes huge = StreamOf([](FILE *f) {
    if (fwrite("AG_SP_ARRAY", 1, 12, f) != 12) return -1;
    // 65536 by 65536 is 2^32 points, more than a 32-bit int can count, so the sizes alone must
    // make the reader refuse.
    return ag_write_int(3, f) | ag_write_int(1 << 16, f) | ag_write_int(1 << 16, f);
  });
  EXPECT_EQ(ReadStream(huge), nullptr);
  const Bytes cut = StreamOf([](FILE *f) {
    if (fwrite("AG_SP_ARRAY", 1, 12, f) != 12) return -1;
    // These sizes are acceptable but promise a million points of one coordinate. The data ends
    // after 2500, and the reader must then give up the part it has built and return null.
    int r = ag_write_int(1, f) | ag_write_int(1000, f) | ag_write_int(1000, f);
    for (int i = 0; i < 2500; i++) r |= ag_write_dbl(i, f);  // two and a half rows
    return r;
  });
  EXPECT_EQ(ReadStream(cut), nullptr);
}

}  // namespace
