// Min/max boxes and the tolerance predicates: construction, check and
// compare codes, union and extension, containment, overlap, the plane
// test, prints, and the parallel and equality tests.
#include <gtest/gtest.h>
#include <math.h>

#include <string>

#include "af_malloc_fail.h"
#include "ag/ag.h"
#include "ag_test_classes.h"
#include "ag_test_util.h"

namespace {

/* A box of dimension n with the given corners, deleted on scope exit. */
struct Box {
  AG_MMBOX *b;
  int n;
  // Each list is copied from index 0 and bounds its own loop, so neither may hold more than n_
  // values. A shorter list would leave the remaining coordinates as ag_bld_mmbox set them.
  Box(int n_, std::initializer_list<double> lo, std::initializer_list<double> hi)
      : b(ag_bld_mmbox(n_)), n(n_) {
    int i = 0;
    for (double x : lo) b->min[i++] = x;
    i = 0;
    for (double x : hi) b->max[i++] = x;
  }
  // Leaves the corners as ag_bld_mmbox sets them, for boxes that a call under test will fill.
  explicit Box(int n_) : b(ag_bld_mmbox(n_)), n(n_) {}
  // The dimension is passed separately to every box call, so n is kept here for the release.
  ~Box() { ag_db_mmbox(&b, n); }
};

// A new box is inverted, min 1 above max -1, which is what check code 6 reports. The union takes
// plain componentwise minima and maxima without looking for an empty operand, so a fresh box used
// as a starting value leaks its 1 and -1 into the result.
TEST(Box, FreshBoxIsEmptyAndNotNeutral) {
  Box fresh(3);
  ASSERT_NE(fresh.b, nullptr);
  EXPECT_EQ(fresh.b->min[2], 1.0);
  EXPECT_EQ(fresh.b->max[2], -1.0);
  EXPECT_EQ(ag_box_check(fresh.b, 3), 6);
  Box B(3, {2, -3, 0.5}, {4, -2, 0.75}), R(3);
  ag_box_union(fresh.b, B.b, R.b, 3);
  EXPECT_EQ(R.b->min[0], 1.0);   // min(1, 2)
  EXPECT_EQ(R.b->min[1], -3.0);
  EXPECT_EQ(R.b->max[1], -1.0);  // max(-1, -2)
  EXPECT_NE(R.b->min[0], B.b->min[0]);  // the union is not B
  EXPECT_EQ(ag_bld_mmbox(0), nullptr);
}

TEST(Box, BuildAndFreeUnderFailedAllocations) {
  // Failing the first, second or third allocation must each make the build return null, not a
  // partly built box.
  for (int nth = 1; nth <= 3; nth++) {
    MallocFailure fail(nth);
    AG_MMBOX *box = ag_bld_mmbox(4);
    EXPECT_EQ(box, nullptr) << nth;
  }
  AG_MMBOX *none = nullptr;
  ag_db_mmbox(&none, 3);
  ag_db_mmbox(nullptr, 3);
}

// A null box passes with 0, and a negative dimension gives 1. At dimension 0 both corners must be
// absent, so a lone min gives 2 and a lone max 3. At dimension 2 both are required: 4 when neither
// is there, 5 when max is missing.
TEST(Box, CheckCodes) {
  AG_MMBOX bare = {nullptr, nullptr};
  double lo[2] = {0, 0}, hi[2] = {1, 1};
  AG_MMBOX only_min = {lo, nullptr}, only_max = {nullptr, hi}, good = {lo, hi};
  struct Case {
    const AG_MMBOX *box;
    int n, code;
  } cases[] = {
      {nullptr, 3, 0}, {&good, -1, 1}, {&only_min, 0, 2}, {&only_max, 0, 3},
      {&bare, 0, 0}, {&bare, 2, 4}, {&only_min, 2, 5}, {&good, 2, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(ag_box_check(c.box, c.n), c.code);
  // The box good points at hi itself, so this write inverts it in x, 0 above -0.5, and the next
  // check gives 6.
  hi[0] = -0.5;
  EXPECT_EQ(ag_box_check(&good, 2), 6);
}

TEST(Box, CompareWithinTheRelativeTolerance) {
  // With a diagonal of length 1, the corner offsets below are also fractions of the box size:
  // 0.001 is accepted and 0.1 refused. Code 4 marks differing min corners and 5 differing max
  // corners.
  const double r = 1.0 / sqrt(3.0);  // unit diagonal
  Box A(3, {0, 0, 0}, {r, r, r});
  Box near(3, {0.001, 0, 0}, {r, r, r}), far(3, {0.1, 0, 0}, {r, r, r});
  Box far_max(3, {0, 0, 0}, {r, r, r + 0.1});
  EXPECT_EQ(ag_box_compare(A.b, near.b, 3), 0);
  EXPECT_EQ(ag_box_compare(A.b, far.b, 3), 4);
  EXPECT_EQ(ag_box_compare(A.b, far_max.b, 3), 5);
  EXPECT_EQ(ag_box_compare(A.b, nullptr, 3), 0);
  EXPECT_EQ(ag_box_compare(A.b, far.b, 0), 0);
  EXPECT_EQ(ag_box_compare(A.b, far.b, -1), 3);
}

TEST(Box, AddPointsAndMeasure) {
  Box R(2);
  const double p[2] = {1, -2}, q[2] = {-3, 4};
  // With no source box the result is the point alone. The next call reads and writes the same box,
  // extending it to (-3, -2)-(1, 4).
  ag_box_add_pt(nullptr, p, R.b, 2);
  ag_box_of_pts(R.b, q, R.b, 2);
  EXPECT_EQ(R.b->min[0], -3.0);
  EXPECT_EQ(R.b->max[1], 4.0);
  double c[2];
  ag_box_center(R.b, c, 2);
  EXPECT_EQ(c[0], -1.0);
  EXPECT_EQ(c[1], 1.0);
  const double v[2] = {1, 1};
  // The box changes in place, so the steps build on each other: the shift gives (-2, -1)-(2, 5),
  // and doubling about the origin gives (-4, -2)-(4, 10).
  EXPECT_EQ(ag_box_translate(R.b, v, 2), 0);
  EXPECT_EQ(R.b->min[0], -2.0);
  const double centre[2] = {0, 0};
  EXPECT_EQ(ag_box_scale(R.b, centre, 2.0, 2), 0);
  EXPECT_EQ(R.b->max[1], 10.0);
  EXPECT_EQ(ag_box_translate(nullptr, v, 2), -1);
  EXPECT_EQ(ag_box_scale(R.b, centre, 2.0, 0), -1);
  Box cube(3, {0, 0, 0}, {1, 2, 3});
  EXPECT_EQ(ag_box_volume(cube.b), 6.0);
  EXPECT_EQ(ag_box_bytes(cube.b, 3), (long)(sizeof(AG_MMBOX) + 6 * sizeof(double)));
  EXPECT_EQ(ag_box_bytes(nullptr, 3), 0);
}

TEST(Box, Containment) {
  Box A(3, {0, 0, 0}, {1, 1, 1});
  // One point lies exactly on a face, which counts as inside; the other is 1e-7 beyond it.
  const double face[3] = {1, 0.5, 0.5}, out[3] = {1.0000001, 0.5, 0.5};
  EXPECT_EQ(ag_box_pt_in(face, A.b, 3), 1);
  EXPECT_EQ(ag_box_pt_in(out, A.b, 3), 0);
  EXPECT_NEAR(ag_box_pt_dist2(A.b, out, 3), 1e-14, 1e-20);
  // The limit is compared with the squared distance: 1e-14 is within 1e-13 but not 1e-15, though
  // the distance itself, 1e-7, exceeds both.
  EXPECT_EQ(ag_box_pt_near(A.b, out, 1e-13, 3), 1);
  EXPECT_EQ(ag_box_pt_near(A.b, out, 1e-15, 3), 0);
  // This box shares faces with A, and touching faces still count as contained.
  Box inner(3, {0, 0.5, 0}, {1, 1, 0.5});
  EXPECT_EQ(ag_box_in_box(inner.b, A.b, 3), 1);
  EXPECT_EQ(ag_box_in_box(A.b, inner.b, 3), 0);
}

TEST(Box, OverlapAndDistances) {
  // The boxes stand 0.5 apart in x and level in y. A tolerance equal to the gap counts as overlap,
  // and the squared distance is 0.25. The farthest points are 2 apart in x and 1 in y, hence 4 +
  // 1.
  Box A(2, {0, 0}, {1, 1}), B(2, {1.5, 0}, {2, 1});
  EXPECT_EQ(ag_box_overlap_tol(A.b, B.b, 0.5, 2), 1);
  EXPECT_EQ(ag_box_overlap_tol(A.b, B.b, 0.4, 2), 0);
  EXPECT_EQ(ag_box_overlap_tol(B.b, A.b, 0.4, 2), 0);
  EXPECT_EQ(ag_box_box_dist2(A.b, B.b, 2), 0.25);
  EXPECT_EQ(ag_box_box_dist2_max(A.b, B.b, 2), 4.0 + 1.0);
  EXPECT_EQ(ag_interval_gap(0, 1, -3, -2), 2.0);
  EXPECT_EQ(ag_interval_gap(0, 1, 0.5, 4), 0.0);
  EXPECT_EQ(ag_interval_excess(-2, 0, 1), 2.0);
  Box C(2, {0, 0}, {1, 1.05});
  EXPECT_EQ(ag_box_eq_tol(A.b, C.b, 0.1, 2), 1);
  EXPECT_EQ(ag_box_eq_tol(A.b, C.b, 0.01, 2), 0);
}

TEST(Box, PlaneMeetsBox) {
  Box A(3, {0, 0, 0}, {1, 1, 1});
  const double up[3] = {0, 0, 1};
  // Unit length matters because d is a distance along the normal. The plane through (1.1, 1.1,
  // 1.1) passes 0.3 / sqrt(3), about 0.173, beyond the corner (1, 1, 1), so it misses with d 0 and
  // meets with d 0.2.
  const double diag[3] = {1 / sqrt(3.0), 1 / sqrt(3.0), 1 / sqrt(3.0)};
  struct Case {
    double point[3];
    const double *normal;
    double d;
    int meets;
  } cases[] = {
      {{0, 0, 0.5}, up, 0.0, 1},   {{0, 0, 1.2}, up, 0.1, 0},
      {{0, 0, 1.2}, up, 0.25, 1},  {{0, 0, -0.3}, up, 0.25, 0},
      {{2, 2, 2}, diag, 0.0, 0},   {{0.9, 0.9, 0.9}, diag, 0.0, 1},
      {{1.1, 1.1, 1.1}, diag, 0.0, 0},  {{1.1, 1.1, 1.1}, diag, 0.2, 1},
      {{-0.2, 0, 0}, diag, 0.0, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ag_box_plane_meet(c.point, c.normal, A.b, c.d), c.meets)
        << c.point[0] << " " << c.point[2] << " d " << c.d;
}

TEST(Box, Prints) {
  PrintCapture capture;
  EXPECT_EQ(ag_box_print(nullptr, 3), 0);
  EXPECT_EQ(capture.text(), "bounding box is NULL\n");
  capture.Clear();
  Box A(2, {0, -1.5}, {2, 3});
  ag_box_print(A.b, 2);
  EXPECT_EQ(capture.text(),
            "bounding box min          0       -1.5\n"
            "             max          2          3\n");
  capture.Clear();
  double lo[1] = {1};
  // A missing corner is named in the print while the other is still listed.
  AG_MMBOX half = {lo, nullptr};
  ag_box_print(&half, 1);
  EXPECT_EQ(capture.text(),
            "bounding box min          1\n"
            "             max is NULL\n");
}

TEST(Predicates, ParallelTests) {
  const double zero[3] = {0, 0, 0}, x[3] = {1, 0, 0}, mx[3] = {-2, 0, 0};
  const double y[3] = {0, 1, 0}, nearly[3] = {1, 1e-3, 0};
  // Zero vectors have their own codes, 3 for the first and 2 for the second. Otherwise 1 means the
  // same direction, -1 opposite and 0 not parallel.
  EXPECT_EQ(ag_v_parallel_tol(zero, x, 0.1, 3), 3);
  EXPECT_EQ(ag_v_parallel_tol(x, zero, 0.1, 3), 2);
  EXPECT_EQ(ag_v_parallel_tol(x, mx, 1e-12, 3), -1);
  EXPECT_EQ(ag_v_parallel_tol(x, y, 0.1, 3), 0);
  // The tolerance goes with the square of the angle: vectors about 1e-3 radians apart pass at 1e-6
  // and fail at 1e-7.
  EXPECT_EQ(ag_v_parallel_tol(x, nearly, 1e-6, 3), 1);
  EXPECT_EQ(ag_v_parallel_tol(x, nearly, 1e-7, 3), 0);
  // The angle tolerance: half a degree.
  const double half_deg[3] = {cos(0.4 * M_PI / 180), sin(0.4 * M_PI / 180), 0};
  const double one_deg[3] = {cos(M_PI / 180), sin(M_PI / 180), 0};
  EXPECT_EQ(ag_v_parallel(x, half_deg, 3), 1);
  EXPECT_EQ(ag_v_parallel(x, one_deg, 3), 0);
}

TEST(Predicates, EqualityAndZero) {
  // The difference is (3, 4, 0): length 5, squared length 25, sum of absolute components 7. Each
  // test below uses one of these measures, and a limit equal to it passes.
  const double a[3] = {0, 0, 0}, b[3] = {3, 4, 0};
  EXPECT_EQ(ag_v_eq_tol(a, b, 5.0, 3), 1);
  EXPECT_EQ(ag_v_eq_tol(a, b, 4.99, 3), 0);
  EXPECT_EQ(ag_v_eq_tol2(a, b, 25.0, 3), 1);
  EXPECT_EQ(ag_v_eq_tol_l1(a, b, 7.0, 3), 1);
  EXPECT_EQ(ag_v_eq_tol_l1(a, b, 6.9, 3), 0);
  EXPECT_EQ(ag_v_is_zero_tol(b, 5.0, 3), 1);
  EXPECT_EQ(ag_v_is_zero_sq(b, 24.9, 3), 0);
  EXPECT_EQ(ag_v_is_zero_l1(b, 7.0, 3), 1);
  // Tiny vectors are equal relative to the floor n^2 whatever they hold.
  const double t1[2] = {1e-20, 0}, t2[2] = {0, -1e-20};
  EXPECT_EQ(ag_v_eq_rel(t1, t2, 2), 1);
  const double u1[2] = {1e6, 1}, u2[2] = {1e6, 1 + 1e-3}, u3[2] = {1e6, 1.1};
  EXPECT_EQ(ag_v_eq_rel(u1, u2, 2), 1);  // 1e-6 <= eps * 2e12
  // The gap of 0.1 squares to 0.01, ten thousand times that of u2, and is over the limit.
  EXPECT_EQ(ag_v_eq_rel(u1, u3, 2), 0);
}

TEST(ClosestPoint, EntryPointsCheckTheirArguments) {
  // A point object is neither a face nor a curve, so it reaches the wrong-type codes, -3 and -4,
  // once the other arguments are good.
  ObPtr point((AG_OB *)NewTestPoint(3, 0, 0, 0));
  const double p[3] = {1, 2, 3};
  double uv[2] = {7, 7}, t = 7;
  // The null output is reported ahead of the wrong object type. When an output is given, it is
  // zeroed even if the call then fails.
  EXPECT_EQ(ag_q_pt_face_uv(point.get(), p, nullptr), -1);
  EXPECT_EQ(ag_q_pt_face_uv(nullptr, p, uv), -2);
  EXPECT_EQ(uv[0], 0.0);
  EXPECT_EQ(uv[1], 0.0);
  EXPECT_EQ(ag_q_pt_face_uv(point.get(), nullptr, uv), -2);
  EXPECT_EQ(ag_q_pt_face_uv(point.get(), p, uv), -3);
  EXPECT_EQ(ag_q_pt_crv_t(point.get(), p, nullptr), -1);
  EXPECT_EQ(ag_q_pt_crv_t(nullptr, p, &t), -2);
  EXPECT_EQ(t, 0.0);
  // Set again so that the zero below must come from the wrong-type call and not from the one
  // before.
  t = 7;
  EXPECT_EQ(ag_q_pt_crv_t(point.get(), p, &t), -4);
  EXPECT_EQ(t, 0.0);
}

}  // namespace
