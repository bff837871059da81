/* test_patch_bound.cpp: bounded patches enclose their control nets and
 * samples (polynomial, rational and homogeneous), claim no flatness for
 * folded or thin nets, and measure distances and overlaps exactly; the two
 * circles and the midpoint push of plane geometry. */
#include <gtest/gtest.h>
#include <math.h>

#include <random>
#include <vector>

#include "ag/ag.h"
#include "spec_fixtures.h"

namespace {

TEST(PatchBound, RandomPatchesLieInTheirSlabs) {
  std::mt19937 rng(5);
  // The jitter can move neighbours by up to 0.5 against each other while a degree 3 net has a
  // spacing of 1/3, so some nets may fold. The weights stay positive, which keeps a rational patch
  // inside the hull of its control points.
  std::uniform_real_distribution<double> J(-0.25, 0.25), W(0.5, 2.0);
  // 0 is polynomial, 1 appends the weight to plain coordinates, and -1 stores the coordinates
  // already multiplied by the weight.
  for (int rat : {0, 1, -1}) {
    for (int trial = 0; trial < 30; trial++) {
      // The two degrees run through the nine pairs from 1 to 3: trial 5 gives mu = 3 and mv = 2.
      const int mu = 1 + trial % 3, mv = 1 + (trial / 3) % 3;
      std::vector<std::vector<double>> pts;
      SrfPtr S = ReadSurface(GridSpec(3, mu, mv, {0, 1}, {0, 1}, [&](int i, int j) {
        std::vector<double> P = {(double)i / mu + J(rng), (double)j / mv + J(rng), J(rng) * 2};
        if (rat) {
          const double w = W(rng);
          if (rat == -1)
            for (double &x : P) x *= w;
          P.push_back(w);
        }
        return P;
      }, rat));
      ASSERT_TRUE(S);
      AG_PATCH_BOUND b;
      // Preset so that the 0 below must have been written by the call.
      int status = 7;
      EXPECT_EQ(ag_srf_patch_bound(S.get(), &b, &status), 0);
      EXPECT_EQ(status, 0);
      EXPECT_GE(b.f, 0.0);
      EXPECT_LE(b.f, 1.0);
      // vnext leads from one row of control points to the next, unext along a row.
      for (const AG_SNODE *row = S->node0; row; row = row->vnext)
        for (const AG_SNODE *x = row; x; x = x->unext) {
          double X[3];
          // Only the homogeneous form needs the division to get back to a point in space; for rat
          // 1 the stored coordinates are used as they are.
          const double w = rat == -1 ? x->Pw[3] : 1.0;
          ag_v_scale(1.0 / w, x->Pw, X, 3);
          ExpectInSlab(b, X, 1e-12, "control point");
        }
      // The grid includes both ends of the domain, so edges and corners of the patch are checked
      // too.
      for (int i = 0; i <= 12; i++)
        for (int j = 0; j <= 12; j++) {
          double X[3];
          ASSERT_GE(ag_eval_srf_pt(i / 12.0, j / 12.0, S.get(), X), 0);
          ExpectInSlab(b, X, 1e-12, "sample");
        }
    }
  }
}

TEST(PatchBound, FlatnessOfFlatFoldedAndThinNets) {
  struct Case {
    const char *name;
    int mu;
    std::function<std::vector<double>(int, int)> point;
    // A negative r means that the thickness isn't checked. f is 0 for a flat net and 1 when no
    // flatness is claimed: the folded net runs through x = 0, 2, 1, the thin one is only 5e-9
    // wide.
    double r, f;
  };
  const Case cases[] = {
      {"flat bilinear", 1, [](int i, int j) { return std::vector<double>{2.0 * i, 1.0 * j + 0.3 * i, 0.0}; }, 0.0, 0.0},
      {"folded in u", 2,
       [](int i, int j) { return std::vector<double>{i == 1 ? 2.0 : 0.5 * i, (double)j, 0.1 * i}; }, -1, 1.0},
      {"thin in v", 1, [](int i, int j) { return std::vector<double>{(double)i, 5e-9 * j, 0.0}; }, 0.0, 1.0},
  };
  for (const Case &k : cases) {
    SrfPtr S = ReadSurface(GridSpec(3, k.mu, 1, {0, 1}, {0, 1}, k.point));
    ASSERT_TRUE(S);
    AG_PATCH_BOUND b;
    ag_srf_patch_bound(S.get(), &b);
    if (k.r >= 0) {
      EXPECT_NEAR(b.r, k.r, 1e-15) << k.name;
    }
    EXPECT_EQ(b.f, k.f) << k.name;
  }
}

/* The bound of the unit square in z = 0, thickened by r. */
AG_PATCH_BOUND Square(double z, double r) {
  // The values are the origin, the two side directions, the normal, the two side lengths, r and f.
  // The parameter z lifts the square.
  AG_PATCH_BOUND b = {{0, 0, z}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1.0, 1.0, r, 0.0};
  return b;
}

TEST(PatchBound, CapsuleDistanceAndPointNear) {
  const AG_PATCH_BOUND b = Square(0, 0.1);
  struct Case {
    double radius, dist;
  };
  // The capsule's axis runs 1 above the square.
  for (const Case &k : {Case{0.2, 0.7}, Case{0.9, 0.0}, Case{1.5, 0.0}}) {
    AG_SSX_CAPSULE c = {{0.5, 0.5, 1.0}, {1, 0, 0}, 0.2, k.radius, 0.0};
    EXPECT_NEAR(ag_patch_dist(&c, &b), k.dist, 1e-15) << k.radius;
  }
  AG_SSX_CAPSULE touching = {{0.5, 0.5, 1.0}, {1, 0, 0}, 0.2, 0.9, 0.0};
  EXPECT_EQ(ag_patch_dist(&touching, &b), 0.0);
  double st[2];
  // P hangs 0.5 above the inside and Q lies 0.5 beyond the edge x = 1. Less the thickness of 0.1
  // both are 0.4 away, so 0.41 accepts and 0.39 refuses.
  const double P[3] = {0.25, 0.75, 0.5}, Q[3] = {1.5, 0.5, 0.0};
  EXPECT_EQ(ag_patch_pt_near(&b, P, 0.41, st), 1);
  EXPECT_NEAR(st[0], 0.25, 1e-15);
  EXPECT_NEAR(st[1], 0.75, 1e-15);
  EXPECT_EQ(ag_patch_pt_near(&b, P, 0.39, st), 0);
  EXPECT_EQ(ag_patch_pt_near(&b, Q, 0.41, st), 1);
  EXPECT_EQ(ag_patch_pt_near(&b, Q, 0.39, st), 0);
}

TEST(PatchBound, PointNearMatchesTheNearestRectanglePoint) {
  // Oblique rectangles against a dense grid of their points.
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> U(-1, 1);
  for (int k = 0; k < 40; k++) {
    // The second direction and the lengths are filled in below. The angle stays under a right
    // angle, so clamping each coordinate separately wouldn't always find the nearest point.
    AG_PATCH_BOUND b = {{U(rng), U(rng), U(rng)}, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}, 0, 0, 0, 0};
    const double ang = 0.5 + 0.5 * (U(rng) + 1.0);  // 0.5 to 1.5 rad from a1
    b.a2[0] = cos(ang);
    b.a2[1] = sin(ang);
    b.e1 = 1.0 + U(rng) * 0.5;
    b.e2 = 1.0 + U(rng) * 0.5;
    b.r = 0.05;
    const double P[3] = {2 * U(rng), 2 * U(rng), U(rng)};
    // The grid step is at most 1.5 / 400 = 0.00375, so best is never below the true distance,
    // rounding aside, and exceeds it by no more than about that step.
    double best = 1e300;
    for (int i = 0; i <= 400; i++)
      for (int j = 0; j <= 400; j++) {
        double X[3];
        for (int c = 0; c < 3; c++)
          X[c] = b.origin[c] + b.e1 * i / 400 * b.a1[c] + b.e2 * j / 400 * b.a2[c];
        best = fmin(best, ag_v_dist(X, P, 3));
      }
    double st[2];
    EXPECT_EQ(ag_patch_pt_near(&b, P, best - b.r + 1e-3, st), 1) << k;
    // Within 0.05 the point may lie inside the thickness, where no refusal can be expected. Beyond
    // it the margin of 1e-2 covers the grid error.
    if (best > 0.05) {
      EXPECT_EQ(ag_patch_pt_near(&b, P, best - b.r - 1e-2, st), 0) << k;
    }
    double X[3];
    // a1 and a2 have unit length, so st holds lengths along the sides, not fractions of them.
    for (int c = 0; c < 3; c++) X[c] = b.origin[c] + st[0] * b.a1[c] + st[1] * b.a2[c];
    EXPECT_NEAR(ag_v_dist(X, P, 3), best, 1e-2) << k;
  }
}

TEST(PatchBound, Overlaps) {
  const AG_PATCH_BOUND A = Square(0, 0);
  AG_PATCH_BOUND near = Square(0, 0);
  near.origin[0] = 5e-7;
  // A bound that is absent excludes nothing, so it counts as overlapping.
  EXPECT_EQ(ag_patch_overlap(nullptr, &A, 0.0), 1);
  EXPECT_EQ(ag_patch_overlap(&A, nullptr, 0.0), 1);
  EXPECT_EQ(ag_patch_overlap(&A, &near, 0.0), 1);
  // The gap is 2 - 0.5 = 1.5, which lies between the two tolerances.
  const AG_PATCH_BOUND far = Square(2.0, 0.5);
  EXPECT_EQ(ag_patch_overlap(&A, &far, 0.4), 0);
  EXPECT_EQ(ag_patch_overlap(&A, &far, 1.6), 1);
  // A vertical square through the middle of A.
  AG_PATCH_BOUND V = {{0.5, -0.5, -0.5}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, 2.0, 1.0, 0.0, 0.0};
  // No corner of either square lies on the other, so a test of corners alone would miss this
  // crossing.
  EXPECT_EQ(ag_patch_overlap(&A, &V, 0.0), 1);
}

TEST(PlaneGeometry, TwoCircles) {
  const double o[2] = {0, 0};
  double p1[2], p2[2];
  const double e[2] = {0, 0};
  // 3 reports that the circles coincide; otherwise the result is the number of common points.
  EXPECT_EQ(ag_x_cir_cir2d(o, 1.0, e, 1.0, 1e-9, p1, p2), 3);
  const double c3[2] = {3, 0};
  ASSERT_EQ(ag_x_cir_cir2d(o, 1.0, c3, 2.0, 1e-9, p1, p2), 1);
  EXPECT_NEAR(p1[0], 1.0, 1e-15);
  EXPECT_NEAR(p1[1], 0.0, 1e-15);
  // The centres are 0.5 apart, less than 3 - 1 = 2, so the small circle lies wholly inside.
  const double in[2] = {0.5, 0};
  EXPECT_EQ(ag_x_cir_cir2d(o, 3.0, in, 1.0, 1e-9, p1, p2), 0);
  const double touch_in[2] = {2, 0};
  ASSERT_EQ(ag_x_cir_cir2d(o, 3.0, touch_in, 1.0, 1e-9, p1, p2), 1);
  EXPECT_NEAR(p1[0], 3.0, 1e-15);
  const double apart[2] = {5, 0};
  EXPECT_EQ(ag_x_cir_cir2d(o, 1.0, apart, 2.0, 1e-9, p1, p2), 0);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> U(-2, 2), R(0.5, 2);
  for (int k = 0; k < 200; k++) {
    const double a[2] = {U(rng), U(rng)}, b[2] = {U(rng), U(rng)};
    const double ra = R(rng), rb = R(rng), d = ag_v_dist(a, b, 2);
    // Pairs that miss each other or come within 1e-3 of touching are skipped, so exactly two
    // points are certain for the rest.
    if (d < fabs(ra - rb) + 1e-3 || d > ra + rb - 1e-3) continue;
    ASSERT_EQ(ag_x_cir_cir2d(a, ra, b, rb, 1e-12, p1, p2), 2);
    for (const double *p : {p1, p2}) {
      EXPECT_NEAR(ag_v_dist(p, a, 2), ra, 1e-12);
      EXPECT_NEAR(ag_v_dist(p, b, 2), rb, 1e-12);
    }
  }
}

TEST(PlaneGeometry, MidpointPush) {
  const double a[2] = {0, 0}, b[2] = {4, 2};
  double c[2] = {2, 1};
  // c is already the midpoint, so there is no direction to push in; the call fails and leaves c
  // alone.
  EXPECT_EQ(ag_pt2_push_mid(a, b, c), -1);
  EXPECT_EQ(c[0], 2.0);
  EXPECT_EQ(c[1], 1.0);
  double c2[2] = {3, -1};
  // The push works in place, so the starting point is kept for the checks. c2 is sqrt(10) from a
  // and ends near (1.586, 1.828).
  const double before[2] = {c2[0], c2[1]};
  ASSERT_EQ(ag_pt2_push_mid(a, b, c2), 0);
  // Moved by |a - c| along c's way to the midpoint (2, 1).
  EXPECT_NEAR(ag_v_dist(c2, before, 2), ag_v_dist(a, before, 2), 1e-12);
  const double mid[2] = {2, 1};
  double d1[2], d2[2];
  ag_v_sub(c2, before, d1, 2);
  ag_v_sub(mid, before, d2, 2);
  // A zero cross product puts the move on the line to the midpoint, and the positive dot product
  // below gives its sense.
  EXPECT_NEAR(d1[0] * d2[1] - d1[1] * d2[0], 0.0, 1e-12);
  EXPECT_GT(d1[0] * d2[0] + d1[1] * d2[1], 0.0);
}

}  // namespace
