// Tests of the growth of the mesher's element arrays: the argument is the
// number of elements to add behind the count, a new array reserves element
// 0, and a refused or impossible growth leaves the array as it was.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "af_test_util.h"
#include "mesh_test_util.h"

using namespace meshtest;

namespace {

/* An element array of ints with its count and capacity. */
struct IntArray {
  int *a = nullptr;
  int count = 0, capacity = 0;
  ~IntArray() { free(a); }
  int Grow(int extra, int first_capacity = 0) {
    return AF_MeshGrowArray(reinterpret_cast<void **>(&a), &capacity, &count, sizeof(int), extra,
                            first_capacity);
  }
  /* Appends values 1, 2, ... up to n elements in all. */
  void FillTo(int n) {
    while (count < n) {
      ASSERT_EQ(0, Grow(1));
      a[count] = count;
      count++;
    }
  }
};

}  // namespace

TEST(MeshArrays, NewArrayReservesElementZero) {
  struct Case {
    int extra, first_capacity, least_capacity;
  } cases[] = {
      {1, 0, 2},   /* default first size */
      {3, 8, 8},   /* the first capacity asked for */
      {20, 8, 21}, /* the first capacity too small for the elements */
  };
  for (const Case &c : cases) {
    IntArray x;
    ASSERT_EQ(0, x.Grow(c.extra, c.first_capacity));
    EXPECT_EQ(1, x.count);
    EXPECT_EQ(0, x.a[0]);
    EXPECT_GE(x.capacity, c.least_capacity) << c.extra << " " << c.first_capacity;
    if (c.first_capacity >= c.least_capacity) {
      EXPECT_EQ(c.first_capacity, x.capacity);
    }
    x.a[x.capacity - 1] = 7; /* the whole capacity is usable */
  }
}

TEST(MeshArrays, ExtraCountsBehindTheElementsHeld) {
  IntArray x;
  ASSERT_EQ(0, x.Grow(0, 8));
  x.FillTo(5);
  ASSERT_EQ(8, x.capacity);
  int *before = x.a;
  /* 5 held and 3 more fit in 8: no new block. */
  ASSERT_EQ(0, x.Grow(3));
  EXPECT_EQ(before, x.a);
  EXPECT_EQ(8, x.capacity);
  /* 5 held and 6 more need 11, although 6 alone would fit in 8. */
  ASSERT_EQ(0, x.Grow(6));
  EXPECT_GE(x.capacity, 11);
  EXPECT_EQ(5, x.count);
  for (int i = 1; i < 5; i++) EXPECT_EQ(i, x.a[i]);
  for (int i = 5; i < 11; i++) x.a[i] = i; /* room for all of them */
}

TEST(MeshArrays, RefusedOrImpossibleGrowthLeavesTheArray) {
  IntArray x;
  ASSERT_EQ(0, x.Grow(0, 4));
  x.FillTo(4);
  int *before = x.a;
  const int capacity = x.capacity;
  {
    AllocBudget none(0);
    EXPECT_EQ(AF_OUT_OF_MEMORY, x.Grow(1));
  }
  EXPECT_EQ(AF_OUT_OF_MEMORY, x.Grow(INT_MAX)); /* beyond an int of elements */
  EXPECT_EQ(before, x.a);
  EXPECT_EQ(capacity, x.capacity);
  EXPECT_EQ(4, x.count);
  for (int i = 1; i < 4; i++) EXPECT_EQ(i, x.a[i]);
}
