/* test_dir_wedge.cpp: a direction at a boundary corner against the wedge
 * of the arriving and the leaving curve: along either side, a smooth
 * boundary, straight boundaries in the plane, bad dimensions; the tedge
 * form's status codes, which never reach the error hook. */
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "ag/ag_xff_segs.h"
#include "topo_fixtures.h"

namespace {

/* The wedge at the origin of the sides a and b (a smooth boundary has b
 * opposite a): rows of c (tested with sense -1) and the answer. */
TEST(DirInWedge, SidesCurvaturesAndDimensions) {
  const double N[3] = {0, 0, 1};
  const double K1[3] = {0, 1, 0};  /* one curvature vector for all three */
  struct Row {
    const char *what;
    double a[3], b[3], c[3];
    bool curv;
    int dim, want;
  } rows[] = {
      {"along b, equal curvature", {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, true, 3, 3},
      {"along -a, equal curvature", {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, true, 3, 2},
      {"smooth boundary, c along b, curvatures equal", {1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, true,
       3, 4},
      {"smooth boundary, c off it, curvatures equal", {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, true,
       3, 1},
      {"straight boundary, c to one side", {1, 0, 0}, {-1, 0, 0}, {0.3, 1, 0}, false, 2, 1},
      {"straight boundary, c to the other", {1, 0, 0}, {-1, 0, 0}, {0.3, -1, 0}, false, 2, 1},
      {"straight boundary, c slanted back", {1, 0, 0}, {-1, 0, 0}, {-1, -0.2, 0}, false, 2, 1},
      {"left turn, c inside", {1, 0, 0}, {0, 1, 0}, {-1, 1, 0}, false, 3, 1},
      {"left turn, c outside", {1, 0, 0}, {0, 1, 0}, {1, -1, 0}, false, 3, 0},
      {"dimension 4", {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, false, 4, -4},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    const double *K = row.curv ? K1 : nullptr;
    double a4[4] = {row.a[0], row.a[1], row.a[2], 0}, b4[4] = {row.b[0], row.b[1], row.b[2], 0},
           c4[4] = {row.c[0], row.c[1], row.c[2], 0};
    EXPECT_EQ(ag_dir_in_wedge(a4, K, b4, K, N, c4, K, -1, row.dim), row.want);
  }
  /* Sense +1 tests the opposite ray. */
  const double a[3] = {1, 0, 0}, b[3] = {0, 1, 0}, in[3] = {-1, 1, 0}, out[3] = {1, -1, 0};
  EXPECT_EQ(ag_dir_in_wedge(a, nullptr, b, nullptr, N, out, nullptr, 1, 3), 1);
  EXPECT_EQ(ag_dir_in_wedge(a, nullptr, b, nullptr, N, in, nullptr, 1, 3), 0);
}

std::vector<int> g_wedge_hook;
int WedgeHook(int routine, int, int, int, int *status) {
  g_wedge_hook.push_back(routine);
  if (status) *status = routine;
  return routine;
}

/* The corner of the unit square at (1, 0): the bottom side arrives, the
 * right side leaves; a curve leaving the corner (flag 0) into the square,
 * out of it and along the right side; the same curve taken as arriving
 * (flag 1) tests the opposite ray.  Curves of other dimensions and
 * tangents off the plane of N give their codes in the status word. */
TEST(TeDirInWedge, CornerOfASquareAndItsStatusCodes) {
  AG_CURVE *bottom = LineCurve({0, 0, 0}, {1, 0, 0}, 0, 1);
  AG_CURVE *right = LineCurve({1, 0, 0}, {1, 1, 0}, 0, 1);
  AG_CURVE *inner = LineCurve({1, 0, 0}, {0, 1, 0}, 0, 1);  /* into the square */
  AG_CURVE *outer = LineCurve({1, 0, 0}, {2, -1, 0}, 0, 1);
  AG_CURVE *tilted = LineCurve({1, 0, 0}, {0, 1, 0.5}, 0, 1);
  AG_CURVE *flat = LineCurve({1, 0}, {0, 1}, 0, 1);
  const double N[3] = {0, 0, 1};
  AG_ERROR_HOOK saved = ag_error_hook;
  ag_error_hook = WedgeHook;
  g_wedge_hook.clear();
  int f1 = 9, f2 = 9, status = 9;
  EXPECT_EQ(ag_te_dir_in_wedge(0, N, 0, 0, inner, 0, 1, bottom, 0, 0, right, &f1, &f2, &status),
            1);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(f1 + f2, 0);
  EXPECT_EQ(ag_te_dir_in_wedge(0, N, 0, 0, outer, 0, 1, bottom, 0, 0, right, &f1, &f2, &status),
            0);
  EXPECT_EQ(ag_te_dir_in_wedge(1, N, 0, 0, outer, 0, 1, bottom, 0, 0, right, &f1, &f2, &status),
            1);
  /* Along the leaving side, and back along the arriving one. */
  EXPECT_EQ(ag_te_dir_in_wedge(0, N, 0, 0, right, 0, 1, bottom, 0, 0, right, &f1, &f2, &status),
            1);
  EXPECT_EQ(f1, 0);
  EXPECT_EQ(f2, 1);
  EXPECT_EQ(ag_te_dir_in_wedge(1, N, 0, 1, bottom, 0, 1, bottom, 0, 0, right, &f1, &f2, &status),
            1);
  EXPECT_EQ(f1, 1);
  EXPECT_EQ(f2, 0);
  struct Row {
    const char *what;
    AG_CURVE *c, *b1, *b2;
    int status;
  } rows[] = {
      {"mismatched dimensions", flat, bottom, right, 1},
      {"tangent off the plane", tilted, bottom, right, 15},
      {"B1 off the plane", inner, tilted, right, 25},
      {"B2 off the plane", inner, bottom, tilted, 35},
      {"no curve", nullptr, bottom, right, 11},
      {"no B1", inner, nullptr, right, 21},
      {"no B2", inner, bottom, nullptr, 31},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    status = 0;
    EXPECT_EQ(
        ag_te_dir_in_wedge(1, N, 0, 0, row.c, 0, 1, row.b1, 0, 0, row.b2, &f1, &f2, &status), -1);
    EXPECT_EQ(status, row.status);
  }
  /* Curves of dimension 4 (status 3). */
  AG_CURVE *c4 = LineCurve({1, 0, 0, 0}, {0, 1, 0, 0}, 0, 1);
  if (c4) {
    EXPECT_EQ(ag_te_dir_in_wedge(0, N, 0, 0, c4, 0, 1, c4, 0, 0, c4, &f1, &f2, &status), -1);
    EXPECT_EQ(status, 3);
    ag_ob_delete_as(&c4);
  }
  EXPECT_TRUE(g_wedge_hook.empty());
  ag_error_hook = saved;
  for (AG_CURVE *c : {bottom, right, inner, outer, tilted, flat}) ag_ob_delete_as(&c);
}

}  // namespace
