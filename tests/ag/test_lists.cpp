// Object lists and curve lists: owned and borrowed links, cursor rules of
// add, remove and pop, transforms that take ownership of moved copies,
// check and compare codes, and the stream forms with their refusals.
#include <gtest/gtest.h>

#include <string>

#include "ag/ag.h"
#include "ag_test_util.h"
#include "spline_fixtures.h"

namespace {

AG_POINT *Point(double x, double y, double z) {
  AG_POINT *p = static_cast<AG_POINT *>(ag_ob_new(AG_ID_POINT));
  p->dim = 3;
  p->array = (double *)ag_mem_alloc(3 * sizeof(double));
  ag_v_set3(p->array, x, y, z);
  return p;
}

AG_LIST *NewList() { return static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST)); }

TEST(List, AddStoresTheLowestBitOfTheFlag) {
  ObPtr list(NewList());
  AG_LIST *l = static_cast<AG_LIST *>(list.get());
  ObPtr a(Point(1, 0, 0));
  const int flags[] = {2, 3, -1, 0};
  const int stored[] = {0, 1, 1, 0};
  for (int i = 0; i < 4; i++) {
    // Owned members are copies so that the list can delete them.
    AG_OB *member = stored[i] ? ag_ob_copy(a.get()) : a.get();
    ASSERT_EQ(ag_list_add(l, member, flags[i]), 0);
    EXPECT_EQ(l->link->flag, stored[i]) << flags[i];
  }
  EXPECT_EQ(l->length, 4);
  EXPECT_EQ(l->dim, 3);
  EXPECT_EQ(ag_check(l), 0);
  EXPECT_EQ(ag_list_add(nullptr, a.get(), 0), 0);
}

TEST(List, CursorRules) {
  ObPtr list(NewList());
  AG_LIST *l = static_cast<AG_LIST *>(list.get());
  AG_OB *m[4];
  for (int i = 0; i < 3; i++) {
    m[i] = Point(i, 0, 0);
    ag_list_add(l, m[i], 1);
  }
  // Untouched, appends land at the end in call order.
  EXPECT_EQ(ag_ob_get(l, 0), m[0]);
  EXPECT_EQ(ag_ob_get(l, 2), m[2]);
  EXPECT_EQ(ag_ob_get(l, -1), m[2]);
  EXPECT_EQ(ag_ob_get(l, 3), m[0]);
  // Popping from link0 runs through the ring and starts again.
  l->link = l->link0;
  EXPECT_EQ(ag_list_pop(l), m[0]);
  EXPECT_EQ(ag_list_pop(l), m[1]);
  EXPECT_EQ(ag_list_pop(l), m[2]);
  EXPECT_EQ(ag_list_pop(l), m[0]);
  // With the cursor back on link0 an append goes right after it.
  l->link = l->link0;
  m[3] = Point(9, 0, 0);
  ag_list_add(l, m[3], 1);
  EXPECT_EQ(ag_ob_get(l, 1), m[3]);
  EXPECT_EQ(ag_ob_get(l, 2), m[1]);
  // Removing at the cursor moves it on; the last removal empties the list.
  l->link = l->link0;
  EXPECT_EQ(ag_list_remove(l), 0);
  EXPECT_EQ(l->link0->ob, m[3]);
  for (int i = 0; i < 3; i++) EXPECT_EQ(ag_list_remove(l), 0);
  EXPECT_EQ(l->length, 0);
  EXPECT_EQ(l->link0, nullptr);
  EXPECT_EQ(ag_list_remove(l), 0);
  EXPECT_EQ(ag_list_pop(l), nullptr);
}

TEST(List, DeleteLeavesBorrowedMembers) {
  AG_LIST *l = NewList();
  ObPtr borrowed(Point(1, 2, 3));
  ag_list_add(l, borrowed.get(), 0);
  ag_list_add(l, Point(4, 5, 6), 1);
  EXPECT_EQ(ag_ob_delete_as(&l), 0);
  EXPECT_EQ(l, nullptr);
  EXPECT_EQ(static_cast<AG_POINT *>(borrowed.get())->array[2], 3.0);
}

TEST(List, TransformsOwnMovedCopies) {
  ObPtr list(NewList());
  AG_LIST *l = static_cast<AG_LIST *>(list.get());
  ObPtr borrowed(Point(1, 2, 3));
  ag_list_add(l, borrowed.get(), 0);
  const double v[3] = {10, 0, 0};
  EXPECT_EQ(ag_translate(l, v), 0);
  EXPECT_EQ(static_cast<AG_POINT *>(borrowed.get())->array[0], 1.0);
  EXPECT_NE(l->link0->ob, borrowed.get());
  EXPECT_EQ(l->link0->flag, 1);
  EXPECT_EQ(static_cast<AG_POINT *>(l->link0->ob)->array[0], 11.0);
  double lo[3], hi[3];
  EXPECT_EQ(ag_box_get(l, lo, hi), 0);
  EXPECT_EQ(lo[0], 11.0);
  EXPECT_EQ(hi[2], 3.0);
}

TEST(List, CheckAndCompare) {
  ObPtr a(NewList()), b(NewList());
  AG_LIST *la = static_cast<AG_LIST *>(a.get()), *lb = static_cast<AG_LIST *>(b.get());
  EXPECT_EQ(ag_check(la), 0);
  AG_LINK stray = {nullptr, nullptr, nullptr, 0};
  la->link = &stray;
  EXPECT_EQ(ag_check(la), 4);
  la->link = nullptr;
  ag_list_add(la, Point(1, 0, 0), 1);
  ag_list_add(lb, Point(1, 0, 0), 1);
  EXPECT_EQ(ag_compare(la, lb), 0);
  static_cast<AG_POINT *>(lb->link0->ob)->array[0] = 2.0;
  EXPECT_EQ(ag_compare(la, lb), 502);
  ag_list_add(lb, Point(1, 0, 0), 1);
  EXPECT_EQ(ag_compare(la, lb), 501);
  la->link = &stray;
  EXPECT_EQ(ag_check(la), 12);
  la->link = la->link0;
  la->length = 2;
  EXPECT_EQ(ag_check(la), 11);
  la->length = 1;
  EXPECT_EQ(std::string(ag_message(AG_ID_LIST, 12)),
            "12: list->link not in loop beginning with list->link0");
}

TEST(List, StreamRoundTrip) {
  ObPtr list(NewList());
  AG_LIST *l = static_cast<AG_LIST *>(list.get());
  ag_list_add(l, Point(1, 2, 3), 1);
  ag_list_add(l, (AG_OB *)MakeClamped(2, 2, {0, 0, 1, 1, 2, 0}), 1);
  ag_list_add(l, ag_ob_new(AG_ID_LIST), 1);
  const Bytes bytes = StreamBytes(l);
  ObPtr back = ReadStream(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(ag_compare(back.get(), l), 0);
  EXPECT_EQ(ag_check(back.get()), 0);
  EXPECT_EQ(StreamBytes(back.get()), bytes);
  // A member that cannot be read fails the list.
  Bytes cut(bytes.begin(), bytes.end() - 3);
  EXPECT_EQ(ReadStream(cut), nullptr);
  const Bytes negative = StreamOf([](FILE *f) {
    return fwrite("AG_LIST", 1, 8, f) == 8 ? ag_write_int(-1, f) : -1;
  });
  EXPECT_EQ(ReadStream(negative), nullptr);
  // A huge count with nothing behind it allocates nothing up front.
  const Bytes huge = StreamOf([](FILE *f) {
    return fwrite("AG_LIST", 1, 8, f) == 8 ? ag_write_int(1 << 30, f) : -1;
  });
  EXPECT_EQ(ReadStream(huge), nullptr);
}

TEST(List, PrintLevels) {
  PrintCapture capture;
  ObPtr list(NewList());
  ag_list_add(static_cast<AG_LIST *>(list.get()), Point(1, 2, 3), 1);
  EXPECT_EQ(ag_ob_print(list.get(), 1), 0);
  EXPECT_NE(capture.text().find("The list has 1 links and dimension 3.\n"), std::string::npos);
  EXPECT_EQ(capture.text().find("AG_POINT"), std::string::npos);
  capture.Clear();
  EXPECT_EQ(ag_ob_print(list.get(), 2), 0);
  EXPECT_NE(capture.text().find("CLASS: AG_POINT"), std::string::npos);
}

TEST(CurveList, ChecksAndStream) {
  ObPtr empty((AG_OB *)ag_bld_crvl(nullptr));
  AG_CRVS_LIST *c = static_cast<AG_CRVS_LIST *>(empty.get());
  EXPECT_EQ(ag_check(c), 0);
  AG_CRVS stray = {nullptr, nullptr, nullptr};
  c->crvs = &stray;
  EXPECT_EQ(ag_check(c), 4);
  c->crvs = nullptr;
  const Bytes bytes = StreamBytes(c);
  EXPECT_EQ(Hex(Bytes(bytes.end() - 4, bytes.end())), "00 00 00 00");
  ObPtr back = ReadStream(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(ag_compare(back.get(), c), 0);
  EXPECT_EQ(ag_dim(back.get()), 0);
  double lo[3];
  EXPECT_EQ(ag_box_get(back.get(), lo, nullptr), -1);
  // Entries must be curves: a spline in their place is refused.
  SplinePtr bs(MakeClamped(2, 1, {0, 0, 1, 0}));
  const Bytes spline_entry = StreamOf([&](FILE *f) {
    if (fwrite("AG_CRVS_LIST", 1, 13, f) != 13 || ag_write_int(1, f)) return -1;
    return ag_ob_write(bs.get(), f) | ag_write_int(0, f);
  });
  EXPECT_EQ(ReadStream(spline_entry), nullptr);
  const Bytes bad_flag = StreamOf([](FILE *f) {
    return fwrite("AG_CRVS_LIST", 1, 13, f) == 13 ? ag_write_int(2, f) : -1;
  });
  EXPECT_EQ(ReadStream(bad_flag), nullptr);
}

TEST(CurveList, GoldenContainersFile) {
  // Every container class read from bytes made with Python struct, and
  // written back to the same bytes.
  const Bytes data = DataFile("ag_containers.ag");
  std::vector<ObPtr> obs = ReadAll(data);
  ASSERT_EQ(obs.size(), 6u);
  const int ids[] = {AG_ID_POINT, AG_ID_CP_LIST, AG_ID_SP_ARRAY, AG_ID_LIST,
                     AG_ID_CRVS_LIST, AG_ID_CPL_LIST};
  Bytes again;
  for (size_t i = 0; i < obs.size(); i++) {
    EXPECT_EQ(obs[i]->rec, ids[i]);
    EXPECT_EQ(ag_check(obs[i].get()), 0) << i;
    const Bytes b = StreamBytes(obs[i].get());
    again.insert(again.end(), b.begin(), b.end());
  }
  EXPECT_EQ(again, data);
}

}  // namespace
