// List: growth, item access, rotation and reuse, checked against a
// std::vector model over random operation sequences.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "shell/list.h"

// Checks the list first by small fixed cases, then by random operations applied to a List and a
// std::vector side by side. The fixed cases pin down capacities, return values and what survives a
// free or a refusal. The random test reads the list back through this helper after each step, so a
// wrong element is caught at the operation that caused it. Each list that gets a block is freed or
// compacted to nothing before its test ends.
static std::vector<int> Contents(const List &l) {
  std::vector<int> v;
  for (int32_t i = 0; i < l.count; ++i) v.push_back(*(int *)ListItem(&l, i));
  return v;
}

TEST(List, GrowByZeroGivesRoomForTenAndItemAtCountIsNull) {
  List l;
  InitList(&l, sizeof(int), 0);
  EXPECT_EQ(l.data, nullptr);
  int x = 7;
  ASSERT_EQ(ListAppend(&l, &x), 1);
  EXPECT_EQ(l.capacity, 10);
  // Null although the block has room for ten: the count, not the capacity, bounds access.
  EXPECT_EQ(ListItem(&l, l.count), nullptr);
  EXPECT_EQ(ListItem(&l, -1), nullptr);
  ListFree(&l);
}

TEST(List, RotateByTwo) {
  List l;
  InitList(&l, sizeof(char), 3);
  for (char c : std::string("abcde")) ASSERT_EQ(ListAppend(&l, &c), 1);
  // The first two elements move to the end, keeping their order.
  ASSERT_EQ(ListRotate(&l, 2), 1);
  EXPECT_EQ(std::string((char *)l.data, 5), "cdeab");
  // The valid range is 0 to count - 1, so a full turn of 5 is refused while 0 succeeds and changes
  // nothing.
  EXPECT_EQ(ListRotate(&l, 5), 0);
  EXPECT_EQ(ListRotate(&l, -1), 0);
  EXPECT_EQ(ListRotate(&l, 0), 1);
  EXPECT_EQ(std::string((char *)l.data, 5), "cdeab");
  ListFree(&l);
}

TEST(List, FreeThenAppendReusesTheElementSize) {
  List l;
  InitList(&l, sizeof(double), 4);
  double d = 1.5;
  ASSERT_EQ(ListAppend(&l, &d), 1);
  ListFree(&l);
  EXPECT_EQ(l.count, 0);
  EXPECT_EQ(l.capacity, 0);
  EXPECT_EQ(l.elementSize, (int32_t)sizeof(double));
  d = 2.5;
  ASSERT_EQ(ListAppend(&l, &d), 1);
  EXPECT_EQ(*(double *)ListItem(&l, 0), 2.5);
  // The growth step given to InitList outlives the free as well: the new block again holds 4.
  EXPECT_EQ(l.capacity, 4);
  ListFree(&l);
}

TEST(List, RefusalsLeaveTheListAsItWas) {
  List l;
  InitList(&l, sizeof(int), 0);
  EXPECT_EQ(ListGrow(&l, -1), 0);
  EXPECT_EQ(ListGrow(nullptr, 1), 0);
  EXPECT_EQ(ListReverse(&l), 0);  // empty
  int x = 1;
  EXPECT_EQ(ListInsertAt(&l, &x, 1), 0);
  EXPECT_EQ(ListInsertAt(&l, &x, -1), 0);
  ListRemoveAt(&l, 0);  // nothing to remove
  EXPECT_EQ(l.count, 0);
  // A capacity that would pass the 32-bit range is refused before any
  // allocation is tried.
  List big = {nullptr, 0, INT32_MAX - 3, 1, 0};
  // The sum would pass INT32_MAX by 7.
  EXPECT_EQ(ListGrow(&big, 10), 0);
  EXPECT_EQ(big.capacity, INT32_MAX - 3);
  EXPECT_EQ(big.data, nullptr);
}

TEST(List, CompactFreesAnEmptyBlockAndShrinksAFullOne) {
  List l;
  InitList(&l, sizeof(int), 0);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(ListAppend(&l, &i), 1);
  ASSERT_EQ(ListCompact(&l), 1);
  EXPECT_EQ(l.capacity, 3);
  EXPECT_EQ(Contents(l), (std::vector<int>{0, 1, 2}));
  ListRemoveAt(&l, 2);
  EXPECT_EQ(l.capacity, 3);  // removing keeps the capacity
  // The next element slides down to index 0, so removing there twice empties the list.
  ListRemoveAt(&l, 0);
  ListRemoveAt(&l, 0);
  ASSERT_EQ(ListCompact(&l), 1);
  EXPECT_EQ(l.data, nullptr);
  EXPECT_EQ(l.capacity, 0);
}

TEST(List, RandomOperationsMatchAVectorModel) {
  // A fixed seed repeats the same sequence on each run, so a reported round and step can be
  // reached again.
  std::mt19937 rng(12345);
  for (int round = 0; round < 50; ++round) {
    List l;
    // Growth steps 0 to 3, so the zero case that gives room for ten is covered too.
    InitList(&l, sizeof(int), (int32_t)(rng() % 4));
    std::vector<int> model;
    for (int step = 0; step < 400; ++step) {
      const int op = (int)(rng() % 7), value = (int)(rng() % 1000);
      const int32_t n = (int32_t)model.size();
      switch (op) {
        case 0:
        case 1:
          ASSERT_EQ(ListAppend(&l, &value), 1);
          model.push_back(value);
          break;
        case 2: {
          // Gives -1 to n, so for three elements -1 to 3: one index too low, and the end, where
          // inserting is allowed.
          const int32_t i = (int32_t)(rng() % (n + 2)) - 1;
          const int32_t ok = ListInsertAt(&l, &value, i);
          ASSERT_EQ(ok, i >= 0 && i <= n ? 1 : 0);
          if (ok) model.insert(model.begin() + i, value);
          break;
        }
        case 3: {
          // The same range, but here both -1 and n must leave the list alone.
          const int32_t i = (int32_t)(rng() % (n + 2)) - 1;
          ListRemoveAt(&l, i);
          if (i >= 0 && i < n) model.erase(model.begin() + i);
          break;
        }
        case 4: {
          // Avoids a remainder by zero; an empty list refuses even a rotation by 0.
          const int32_t k = n ? (int32_t)(rng() % n) : 0;
          ASSERT_EQ(ListRotate(&l, k), n ? 1 : 0);
          if (n) std::rotate(model.begin(), model.begin() + k, model.end());
          break;
        }
        case 5:
          ASSERT_EQ(ListReverse(&l), n ? 1 : 0);
          std::reverse(model.begin(), model.end());
          break;
        case 6:
          // Succeeds on an empty list too, and leaves no spare room, so the next append has to
          // grow the block.
          ASSERT_EQ(ListCompact(&l), 1);
          ASSERT_EQ(l.capacity, l.count);
          break;
      }
      ASSERT_EQ(Contents(l), model) << "round " << round << " step " << step;
      ASSERT_GE(l.capacity, l.count);
    }
    ListFree(&l);
  }
}
