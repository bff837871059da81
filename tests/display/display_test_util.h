// display_test_util.h: small comparison helpers shared by the display
// layer's tests.
#ifndef ZT_TESTS_DISPLAY_TEST_UTIL_H
#define ZT_TESTS_DISPLAY_TEST_UTIL_H

#include <gtest/gtest.h>

// Each component of a within tol of (x, y, z).
inline void ExpectNear3(const double a[3], double x, double y, double z, double tol = 1e-10) {
  EXPECT_NEAR(a[0], x, tol);
  EXPECT_NEAR(a[1], y, tol);
  EXPECT_NEAR(a[2], z, tol);
}

// The four sides of any rectangle record.
template <class Rect>
void ExpectRect(const Rect &r, int left, int top, int right, int bottom) {
  EXPECT_EQ(r.left, left);
  EXPECT_EQ(r.top, top);
  EXPECT_EQ(r.right, right);
  EXPECT_EQ(r.bottom, bottom);
}

#endif
