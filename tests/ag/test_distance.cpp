// Segment and rectangle distances and the rectangle proximity test against
// brute-force sampling of the same shapes, with the exact cases (parallel,
// crossing, touching) spelled out.
#include <gtest/gtest.h>
#include <math.h>

#include <random>

#include "ag/ag.h"

namespace {

struct Segment {
  double start[3], dir[3], len;
  void At(double s, double *p) const {
    for (int i = 0; i < 3; i++) p[i] = start[i] + s * dir[i];
  }
};

struct Rect {
  double corner[3], normal[3], e1[3], e2[3], l1, l2;
  void At(double a, double b, double *p) const {
    for (int i = 0; i < 3; i++) p[i] = corner[i] + a * e1[i] + b * e2[i];
  }
};

void RandomUnit(std::mt19937_64 &rng, double *u) {
  std::normal_distribution<double> g;
  do {
    for (int i = 0; i < 3; i++) u[i] = g(rng);
  } while (!ag_v_unit(u, 3));
}

Segment RandomSegment(std::mt19937_64 &rng) {
  std::uniform_real_distribution<double> c(-2, 2), l(0.1, 3);
  Segment s;
  for (double &x : s.start) x = c(rng);
  RandomUnit(rng, s.dir);
  s.len = l(rng);
  return s;
}

Rect RandomRect(std::mt19937_64 &rng) {
  std::uniform_real_distribution<double> c(-2, 2), l(0.2, 2.5);
  Rect r;
  for (double &x : r.corner) x = c(rng);
  double n[3];
  RandomUnit(rng, n);
  double w[3];
  ag_v_frame(n, r.normal, r.e1, w);
  ag_v_copy(w, r.e2, 3);
  r.l1 = l(rng);
  r.l2 = l(rng);
  return r;
}

/* Smallest distance of sampled points (k steps per unit length). */
double SampleSegSeg(const Segment &A, const Segment &B, int k) {
  double best = INFINITY, p[3], q[3];
  const int na = (int)(A.len * k) + 1, nb = (int)(B.len * k) + 1;
  for (int i = 0; i <= na; i++) {
    A.At(A.len * i / na, p);
    for (int j = 0; j <= nb; j++) {
      B.At(B.len * j / nb, q);
      best = fmin(best, ag_v_dist(p, q, 3));
    }
  }
  return best;
}

double SampleRectSeg(const Rect &R, const Segment &S, int k) {
  double best = INFINITY, p[3], q[3];
  const int na = (int)(R.l1 * k) + 1, nb = (int)(R.l2 * k) + 1, ns = (int)(S.len * k) + 1;
  for (int i = 0; i <= na; i++)
    for (int j = 0; j <= nb; j++) {
      R.At(R.l1 * i / na, R.l2 * j / nb, p);
      for (int m = 0; m <= ns; m++) {
        S.At(S.len * m / ns, q);
        best = fmin(best, ag_v_dist(p, q, 3));
      }
    }
  return best;
}

TEST(Distance, SegmentsAgainstSampling) {
  std::mt19937_64 rng(11);
  for (int trial = 0; trial < 120; trial++) {
    const Segment A = RandomSegment(rng), B = RandomSegment(rng);
    double params[4];
    int parallel = -1, unique = -1;
    const double d2 = ag_seg_seg_dist2(A.start, A.dir, A.len, B.start, B.dir,
                                       B.len, params, &parallel, &unique, 3);
    EXPECT_EQ(parallel, 0);
    EXPECT_EQ(unique, 1);
    const double sampled = SampleSegSeg(A, B, 250);
    // Sampling only overestimates, by at most half a step per segment.
    EXPECT_LE(sqrt(d2), sampled + 1e-12) << trial;
    EXPECT_GE(sqrt(d2), sampled - 4e-3) << trial;
    // The returned parameters realise the distance.
    double p[3], q[3];
    A.At(params[0], p);
    B.At(params[1], q);
    EXPECT_NEAR(ag_v_dist2(p, q, 3), d2, 1e-12);
    EXPECT_GE(params[0], 0.0);
    EXPECT_LE(params[0], A.len);
    EXPECT_GE(params[1], 0.0);
    EXPECT_LE(params[1], B.len);
  }
}

TEST(Distance, ParallelSegments) {
  const double x[3] = {1, 0, 0}, mx[3] = {-1, 0, 0};
  const double a[3] = {0, 0, 0};
  double params[4];
  int parallel, unique;
  // Overlapping along x at height 2: no single nearest pair.
  const double b[3] = {1, 2, 0};
  EXPECT_DOUBLE_EQ(ag_seg_seg_dist2(a, x, 3, b, x, 4, params, &parallel, &unique, 3), 4.0);
  EXPECT_EQ(parallel, 1);
  EXPECT_EQ(unique, 0);
  EXPECT_EQ(params[0], 1.0);
  EXPECT_EQ(params[2], 3.0);
  // B lies beyond A's end, running backwards: its start is nearest.
  const double c[3] = {7, 1, 0};
  EXPECT_DOUBLE_EQ(ag_seg_seg_dist2(a, x, 3, c, mx, 2, params, &parallel, &unique, 3),
                   5.0);  // (3, 0, 0) to (5, 1, 0)
  EXPECT_EQ(unique, 1);
  EXPECT_EQ(params[0], 3.0);
  EXPECT_EQ(params[1], 2.0);
  // B lies before A's start: its end is nearest.
  const double e[3] = {-5, 0, 0};
  EXPECT_DOUBLE_EQ(ag_seg_seg_dist2(a, x, 3, e, x, 2, params, &parallel, &unique, 3), 9.0);
  EXPECT_EQ(params[0], 0.0);
  EXPECT_EQ(params[1], 2.0);
  // Collinear segments that touch at one end: both pairs are that point.
  const double f[3] = {3, 0, 0};
  EXPECT_EQ(ag_seg_seg_dist2(a, x, 3, f, x, 1, params, &parallel, &unique, 3), 0.0);
  EXPECT_EQ(params[0], 3.0);
  EXPECT_EQ(params[3], 0.0);
}

TEST(Distance, SegmentsWithCommonNormal) {
  std::mt19937_64 rng(5);
  for (int trial = 0; trial < 200; trial++) {
    const Segment A = RandomSegment(rng), B = RandomSegment(rng);
    double m[3];
    ag_v_cross(A.dir, B.dir, m);
    if (!ag_v_unit(m, 3)) continue;
    double params[2];
    const double d2 = ag_seg_seg_dist2_n(A.start, A.dir, B.dir, m, A.len,
                                         B.len, B.start, params);
    double pp[4];
    int parallel, unique;
    const double ref = ag_seg_seg_dist2(A.start, A.dir, A.len, B.start, B.dir,
                                        B.len, pp, &parallel, &unique, 3);
    // The two variants find the true minimum when it lies on an edge of
    // the parameter rectangle next to the clamped corner.
    EXPECT_NEAR(d2, ref, 1e-10) << trial;
    double p[3], q[3];
    A.At(params[0], p);
    B.At(params[1], q);
    EXPECT_NEAR(ag_v_dist2(p, q, 3), d2, 1e-10) << trial;
  }
}

TEST(Distance, RectangleAndSegmentAgainstSampling) {
  std::mt19937_64 rng(3);
  for (int trial = 0; trial < 40; trial++) {
    const Rect R = RandomRect(rng);
    const Segment S = RandomSegment(rng);
    const double d = ag_rect_seg_dist(R.corner, R.normal, R.e1, R.e2, R.l1,
                                      R.l2, S.start, S.dir, S.len);
    const double sampled = SampleRectSeg(R, S, 60);
    EXPECT_LE(d, sampled + 1e-12) << trial;
    EXPECT_GE(d, sampled - 0.03) << trial;
  }
}

TEST(Distance, RectangleAndSegmentExactCases) {
  const Rect R = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 2, 1};
  struct Case {
    Segment s;
    double d;
  } cases[] = {
      {{{0.5, 0.5, -1}, {0, 0, 1}, 2}, 0.0},           // pierces the rectangle
      {{{0.5, 0.5, 3}, {0, 0, 1}, 2}, 3.0},            // above it, near end inside
      {{{3, 0.5, 1}, {0, 0, 1}, 1}, sqrt(2.0)},        // beside it: nearest an edge
      {{{-1, -1, 0}, {0, 1, 0}, 3}, 1.0},              // in the plane, left of it
  };
  for (const Case &c : cases)
    EXPECT_NEAR(ag_rect_seg_dist(R.corner, R.normal, R.e1, R.e2, R.l1, R.l2,
                                 c.s.start, c.s.dir, c.s.len),
                c.d, 1e-15);
}

TEST(Distance, RectanglesNear) {
  std::mt19937_64 rng(9);
  int near = 0, far = 0;
  for (int trial = 0; trial < 40; trial++) {
    const Rect A = RandomRect(rng), B = RandomRect(rng);
    // The sampled distance of the two rectangles (their edges against each
    // other's surfaces, which is where the nearest points lie).
    double best = INFINITY;
    const Rect *rects[2] = {&A, &B};
    for (int r = 0; r < 2; r++) {
      const Rect &P = *rects[r], &Q = *rects[1 - r];
      double c1[3], c2[3];
      P.At(P.l1, 0, c1);
      P.At(0, P.l2, c2);
      const Segment edges[4] = {
          {{P.corner[0], P.corner[1], P.corner[2]}, {P.e1[0], P.e1[1], P.e1[2]}, P.l1},
          {{c1[0], c1[1], c1[2]}, {P.e2[0], P.e2[1], P.e2[2]}, P.l2},
          {{c2[0], c2[1], c2[2]}, {P.e1[0], P.e1[1], P.e1[2]}, P.l1},
          {{P.corner[0], P.corner[1], P.corner[2]}, {P.e2[0], P.e2[1], P.e2[2]}, P.l2}};
      for (const Segment &e : edges)
        best = fmin(best, ag_rect_seg_dist(Q.corner, Q.normal, Q.e1, Q.e2, Q.l1,
                                           Q.l2, e.start, e.dir, e.len));
    }
    for (double d : {best * 0.9 - 1e-9, best * 1.1 + 1e-9}) {
      const int result = ag_rect_rect_near(A.corner, A.e1, A.e2, A.l1, A.l2, A.normal,
                                           B.corner, B.e1, B.e2, B.l1, B.l2, B.normal, d);
      EXPECT_EQ(result, d > best ? 1 : 0) << trial << " d " << d << " best " << best;
      (d > best ? near : far)++;
    }
  }
  EXPECT_EQ(near, 40);
  EXPECT_EQ(far, 40);
}

}  // namespace
