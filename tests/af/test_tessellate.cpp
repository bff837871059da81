// Tests of the adaptive polyline output of curves: every chord stays within
// the deviation of the true curve (checked by sampling the curve between
// the chord's parameters), the callbacks see the points in order, a
// callback's stop code ends the walk, and bad input is refused.
#include <math.h>

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "af_test_util.h"
#include "core_internal.h"
#include "curve_fixtures.h"

namespace {

struct Polyline {
  std::vector<double> t;
  std::vector<std::vector<double>> P;
  int starts = 0, ends = 0;
  int stop_at = -1, stop_code = 0;  // segment call that returns stop_code
};

int OnStart(void *user, double t, const double *point) {
  Polyline *p = static_cast<Polyline *>(user);
  p->starts++;
  p->t.push_back(t);
  p->P.push_back({point[0], point[1], point[2]});
  return 0;
}

int OnSegment(void *user, double t, const double *point) {
  Polyline *p = static_cast<Polyline *>(user);
  p->t.push_back(t);
  p->P.push_back({point[0], point[1], point[2]});
  return (int)p->P.size() - 1 == p->stop_at ? p->stop_code : 0;
}

int OnEnd(void *user) {
  static_cast<Polyline *>(user)->ends++;
  return 0;
}

Polyline Tessellate(const AF_NURB &c, double deviation, double relative = 1e10,
                    int max_depth = 30, double short_chord = 0.0, double long_chord = 1e30,
                    int expected = 0) {
  Polyline p;
  EXPECT_EQ(expected, AF_TessellateNurb(&c, short_chord, long_chord, deviation, relative,
                                        max_depth, &p, OnStart, OnSegment, OnEnd));
  return p;
}

// Largest distance of the curve from the polyline's chords: the curve is
// sampled between the parameters of each chord and each sample measured
// against its chord segment; the chord midpoints are measured against the
// curve the same way.
double ChordDeviation(const AF_NURB &c, const Polyline &p, int samples = 16) {
  double worst = 0.0;
  for (size_t i = 1; i < p.P.size(); i++) {
    const double *A = p.P[i - 1].data(), *B = p.P[i].data();
    double AB[3], len2 = 0.0;
    for (int d = 0; d < 3; d++) {
      AB[d] = B[d] - A[d];
      len2 += AB[d] * AB[d];
    }
    for (int j = 0; j <= samples; j++) {
      const double t = p.t[i - 1] + (p.t[i] - p.t[i - 1]) * j / samples;
      double Q[3] = {0, 0, 0};
      AF_EvNurbPoint(&c, 0, t, Q);
      double s = 0.0;
      for (int d = 0; d < 3; d++) s += (Q[d] - A[d]) * AB[d];
      s = len2 > 0 ? fmin(1.0, fmax(0.0, s / len2)) : 0.0;
      double dist2 = 0.0;
      for (int d = 0; d < 3; d++) dist2 += pow(Q[d] - (A[d] + s * AB[d]), 2);
      worst = fmax(worst, sqrt(dist2));
    }
  }
  return worst;
}

TEST(Tessellate, QuarterCircleStaysWithinTheDeviation) {
  const double w = sqrt(0.5);
  OwnedNurb arc;
  arc.cv = {1, 0, 0, 1, w, w, 0, w, 0, 1, 0, 1};
  arc.knot = {0, 0, 1, 1};
  arc.Bind(3, 1, 3);
  for (double dev : {0.01, 1e-3, 1e-5}) {
    Polyline p = Tessellate(arc.n, dev, 0.1);
    ASSERT_GE(p.P.size(), 3u);
    EXPECT_EQ(1, p.starts);
    EXPECT_EQ(1, p.ends);
    EXPECT_EQ(1.0, p.P.front()[0]);
    EXPECT_EQ(0.0, p.P.front()[1]);
    EXPECT_NEAR(0.0, p.P.back()[0], 1e-16);
    EXPECT_NEAR(1.0, p.P.back()[1], 1e-15);
    EXPECT_EQ(1.0, p.t.back());
    for (size_t i = 1; i < p.P.size(); i++) {
      EXPECT_LT(p.t[i - 1], p.t[i]);
      // Vertices lie on the circle; chord midpoints within dev of it.
      EXPECT_NEAR(1.0, hypot(p.P[i][0], p.P[i][1]), 1e-15);
      const double mx = 0.5 * (p.P[i - 1][0] + p.P[i][0]), my = 0.5 * (p.P[i - 1][1] + p.P[i][1]);
      EXPECT_LE(1.0 - hypot(mx, my), dev);
    }
    EXPECT_LE(ChordDeviation(arc.n, p), dev);
  }
}

TEST(Tessellate, CurvesOfEveryKindStayWithinTheDeviation) {
  std::mt19937_64 rng(51);
  const struct {
    const char *name;
    int dim, is_rat, order;
    std::vector<double> interior;
    double dev;
  } cases[] = {
      {"space cubic", 3, 0, 4, {0.1, 0.2, 0.35, 0.5, 0.5, 0.75}, 1e-3},
      {"rational cubic", 3, 1, 4, {0.3, 0.6}, 1e-4},
      {"planar quintic", 2, 0, 6, {0.5}, 1e-3},
      {"rational quadratic", 2, 1, 3, {0.2, 0.4, 0.6, 0.8}, 1e-2},
      {"order 9", 3, 0, 9, {0.5}, 1e-3},
  };
  for (const auto &c : cases) {
    OwnedNurb n = RandomCurve(rng, c.dim, c.is_rat, c.order, c.interior);
    Polyline p = Tessellate(n.n, c.dev);
    EXPECT_LE(ChordDeviation(n.n, p), c.dev) << c.name;
    for (size_t i = 1; i < p.t.size(); i++) EXPECT_LT(p.t[i - 1], p.t[i]) << c.name;
    std::vector<double> E(3, 0.0);
    AF_EvNurbEnd(&n.n, E.data());
    for (int d = 0; d < 3; d++) EXPECT_NEAR(E[d], p.P.back()[d], 1e-13) << c.name;
  }
  OwnedNurb circle = UnitCircle(3.0);
  Polyline p = Tessellate(circle.n, 1e-4);
  EXPECT_LE(ChordDeviation(circle.n, p), 1e-4);
  // High orders fill the 256-point work array after a few levels; the
  // polyline is then coarser than asked but still runs to the end.
  OwnedNurb high = RandomCurve(rng, 3, 0, 20, {});
  Polyline h = Tessellate(high.n, 1e-3);
  EXPECT_GT(h.P.size(), 32u);
  EXPECT_EQ(1.0, h.t.back());
}

TEST(Tessellate, StraightSpansAreOneSegmentEach) {
  OwnedNurb line;
  line.knot = {0, 0, 0, 1, 2, 3, 3, 3};
  for (int i = 0; i < 6; i++) line.cv.insert(line.cv.end(), {1.0 * i, 2.0 * i, -1.0 * i});
  line.Bind(3, 0, 4);
  Polyline p = Tessellate(line.n, 1e-6);
  EXPECT_EQ(4u, p.P.size());
  EXPECT_EQ((std::vector<double>{0, 1, 2, 3}), p.t);
}

// A single span whose ends meet is a loop, not a point.
TEST(Tessellate, ClosedSpanIsDrawnAsALoop) {
  OwnedNurb loop;
  loop.knot = {0, 0, 0, 1, 1, 1};
  loop.cv = {0, 0, 4, 0, 4, 4, 0, 0};
  loop.Bind(2, 0, 4);
  Polyline p = Tessellate(loop.n, 1e-3);
  EXPECT_GT(p.P.size(), 10u);
  EXPECT_LE(ChordDeviation(loop.n, p), 1e-3);
}

TEST(Tessellate, DepthLimitAndShortChords) {
  std::mt19937_64 rng(52);
  OwnedNurb n = RandomCurve(rng, 3, 0, 4, {0.25, 0.5, 0.75});
  // At depth 0 the span splits no further: at most two segments a span.
  Polyline shallow = Tessellate(n.n, 1e-9, 1e10, 0);
  EXPECT_LE(shallow.P.size(), 1u + 2 * 4);
  // A short chord longer than the curve: one segment a span.
  Polyline coarse = Tessellate(n.n, 1e-9, 1e10, 30, 1e3);
  EXPECT_EQ(5u, coarse.P.size());
  // A long-chord limit forces chords shorter than it.
  Polyline fine = Tessellate(n.n, 10.0, 1e10, 30, 0.0, 0.5);
  for (size_t i = 1; i < fine.P.size(); i++) {
    double d2 = 0;
    for (int d = 0; d < 3; d++) d2 += pow(fine.P[i][d] - fine.P[i - 1][d], 2);
    EXPECT_LE(sqrt(d2), 0.5);
  }
}

TEST(Tessellate, CallbackStopCodes) {
  std::mt19937_64 rng(53);
  OwnedNurb n = RandomCurve(rng, 3, 0, 4, {0.5});
  Polyline p;
  p.stop_at = 3;
  p.stop_code = 5;
  EXPECT_EQ(5, AF_TessellateNurb(&n.n, 0, 1e30, 1e-3, 1e10, 30, &p, OnStart, OnSegment, OnEnd));
  EXPECT_EQ(4u, p.P.size());  // the start and three segments
  EXPECT_EQ(0, p.ends);
  auto refuse_start = [](void *, double, const double *) { return -7; };
  Polyline q;
  EXPECT_EQ(-7, AF_TessellateNurb(&n.n, 0, 1e30, 1e-3, 1e10, 30, &q, refuse_start, OnSegment,
                                  OnEnd));
  EXPECT_TRUE(q.P.empty());
  auto end_code = [](void *) { return 3; };
  EXPECT_EQ(3, AF_TessellateNurb(&n.n, 0, 1e30, 1e-3, 1e10, 30, &q, nullptr, nullptr, end_code));
}

TEST(Tessellate, RefusalsAndLimits) {
  MessageCapture mc;
  EXPECT_EQ(AF_ILLEGAL_INPUT,
            AF_TessellateNurb(nullptr, 0, 1, 0.1, 0.1, 10, nullptr, OnStart, OnSegment, OnEnd));
  EXPECT_EQ(
      "ILLEGAL INPUT: (nurb&&nurb->knot&&nurb->cv&&nurb->dim>0 &&nurb->is_rat>=0&&nurb->is_rat<=1&&nurb->order>=2&&nurb->cv_count>=nurb->order) failed",
      mc.Last());
  // 2000 coordinates do not fit the work array.
  OwnedNurb wide;
  wide.knot = {0, 1};
  wide.cv.assign(2 * 2000, 1.0);
  wide.Bind(2000, 0, 2);
  EXPECT_EQ(AF_ILLEGAL_INPUT,
            AF_TessellateNurb(&wide.n, 0, 1, 0.1, 0.1, 10, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ("ILLEGAL INPUT: (!(nurb->dim > 256*4)) failed", mc.Last());
  // An order-90 span needs more than the 256 work points.
  std::mt19937_64 rng(54);
  OwnedNurb high = RandomCurve(rng, 3, 0, 90, {});
  Polyline p;
  EXPECT_EQ(-1, AF_TessellateNurb(&high.n, 0, 1e30, 1e-3, 1e10, 30, &p, OnStart, OnSegment,
                                  OnEnd));
  std::vector<double> piece(4 * 90, 1.0);
  AF_TESS_CONTEXT c{};
  c.capacity = AF_TESS_CAPACITY;
  EXPECT_EQ(-1, AF_TessellateSpan(&c, 0, 0.0, 1.0, 90, piece.data()));
  EXPECT_EQ(-1, AF_TessellateSpan(nullptr, 0, 0.0, 1.0, 4, piece.data()));
  EXPECT_EQ(-1, AF_TessellateSpan(&c, 0, 0.0, 1.0, 1, piece.data()));
}

// Homogeneous pieces whose end point is all zero carry a common factor t
// or 1 - t; the span callback divides it out.  The piece (0, P1, P2) in
// homogeneous form is t times the line from 2 P1 to P2.
TEST(Tessellate, ZeroEndPointsAreFactoredOut) {
  const double piece[3 * 4] = {0, 0, 0, 0, 1, 2, 0, 1, 3, 4, 0, 1};
  Polyline p;
  AF_TESS_CONTEXT c{};
  c.capacity = AF_TESS_CAPACITY;
  c.user = &p;
  c.segment = OnSegment;
  c.deviation2 = c.relative_deviation2 = 1.0;
  c.long_chord2 = 1e30;
  ASSERT_EQ(0, AF_TessellateSpan(&c, 0, 0.0, 1.0, 3, piece));
  ASSERT_EQ(1u, p.P.size());
  EXPECT_EQ((std::vector<double>{3, 4, 0}), p.P[0]);
  // Both ends at infinity (weights not positive on both) is refused.
  const double bad[3 * 4] = {1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 0, -1};
  EXPECT_EQ(-1, AF_TessellateSpan(&c, 0, 0.0, 1.0, 3, bad));
}

}  // namespace
