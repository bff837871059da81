// Tests of vertex deletion and redundant knot removal: shape invariance
// where the curve is smooth (a joint with equal tangent speed, every joint
// of a spline brought to full multiplicity), nothing removed at corners,
// and the kinds and counts of curves that lose a vertex.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "af_test_util.h"
#include "curve_fixtures.h"

namespace {

// A curve in malloc'd arrays (the routines may reallocate them).
struct HeapNurb {
  AF_NURB n;
  explicit HeapNurb(const OwnedNurb &c) {
    n = c.n;
    n.cv = static_cast<double *>(malloc(c.cv.size() * sizeof(double)));
    n.knot = static_cast<double *>(malloc(c.knot.size() * sizeof(double)));
    memcpy(n.cv, c.cv.data(), c.cv.size() * sizeof(double));
    memcpy(n.knot, c.knot.data(), c.knot.size() * sizeof(double));
  }
  ~HeapNurb() {
    free(n.cv);
    free(n.knot);
  }
};

double MaxDistance(const AF_NURB &a, const AF_NURB &b) {
  double t0, t1, worst = 0;
  AF_GetNurbDomain(&a, &t0, &t1);
  for (int i = 0; i <= 400; i++) {
    const double t = t0 + (t1 - t0) * i / 400;
    double P[4], Q[4];
    AF_EvNurbPoint(&a, 0, t, P);
    AF_EvNurbPoint(&b, 0, t, Q);
    worst = fmax(worst, AF_Distance(a.dim, P, Q));
  }
  return worst;
}

// Two cubic Bezier pieces on [0, 1] and [1, 3] joined at Q with
// |Q - P| : |R - Q| = h0 : h1 = 1 : 2 (equal tangent speed).
OwnedNurb TwoPieces(bool corner) {
  OwnedNurb c;
  c.cv = {0, 0, 1, 1, 2, 1, 3, 1, 5, 1, 7, 0, 8, 2};
  if (corner) c.cv[7] = 2.5;  // R off the line through P and Q
  c.knot = {0, 0, 0, 1, 1, 1, 3, 3, 3};
  c.Bind(2, 0, 4);
  return c;
}

TEST(RedundantKnots, SmoothJointLosesOneKnotAndVertexCornerNothing) {
  OwnedNurb smooth = TwoPieces(false);
  OwnedNurb before = smooth;
  before.Bind(2, 0, 4);
  ASSERT_EQ(0, AF_RemoveRedundantKnots(&smooth.n));
  EXPECT_EQ(6, smooth.n.cv_count);
  const std::vector<double> knots(smooth.n.knot, smooth.n.knot + 8);
  EXPECT_EQ((std::vector<double>{0, 0, 0, 1, 1, 3, 3, 3}), knots);
  EXPECT_LT(MaxDistance(before.n, smooth.n), 1e-14);
  OwnedNurb corner = TwoPieces(true);
  ASSERT_EQ(0, AF_RemoveRedundantKnots(&corner.n));
  EXPECT_EQ(7, corner.n.cv_count);
}

// A random spline with every interior knot raised to full multiplicity
// returns to one copy fewer at each, with its shape unchanged.
TEST(RedundantKnots, SplineRaisedToBezierPiecesComesBack) {
  std::mt19937_64 rng(61);
  const struct {
    int order, is_rat;
    std::vector<double> interior;
  } rows[] = {{4, 0, {0.2, 0.5, 0.7}}, {3, 1, {0.3, 0.6}}, {5, 0, {0.5}}};
  for (const auto &r : rows) {
    OwnedNurb c = RandomCurve(rng, 3, r.is_rat, r.order, r.interior);
    HeapNurb h(c);
    for (double t : r.interior) ASSERT_EQ(0, AF_AddNurbKnot(&h.n, 1, 1, r.order - 1, t));
    const int raised = h.n.cv_count;
    ASSERT_EQ(0, AF_RemoveRedundantKnots(&h.n));
    EXPECT_EQ(raised - (int)r.interior.size(), h.n.cv_count) << r.order;
    EXPECT_LT(MaxDistance(c.n, h.n), 1e-12) << r.order;
    for (double t : r.interior)
      EXPECT_EQ(r.order - 2, AF_GetKnotMultiplicity(r.order + h.n.cv_count - 2, h.n.knot,
                                                    (int)(std::find(h.n.knot, h.n.knot + 99, t) -
                                                          h.n.knot)));
  }
}

TEST(RedundantKnots, WindowChecks) {
  MessageCapture cap;
  double cv[7 * 2] = {0}, knot[] = {0, 0, 0, 1, 1, 1, 1, 3, 3};
  int count = 6, mult = -1;
  // A run of order copies is refused.
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_RemoveKnotIfSmooth(2, 4, &count, cv, knot, &mult));
  EXPECT_EQ("ILLEGAL INPUT: (!(mult >= order)) failed", cap.Last());
  double empty[] = {0, 0, 0, 0, 1, 1, 1};
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_RemoveKnotIfSmooth(2, 4, &count, cv, empty, &mult));
  EXPECT_EQ("ILLEGAL INPUT: (!(knot[order-2] >= knot[order-1])) failed", cap.Last());
  // A single span window: nothing to test.
  double one[] = {0, 0, 0, 1, 1, 1};
  count = 4;
  EXPECT_EQ(0, AF_RemoveKnotIfSmooth(2, 4, &count, cv, one, &mult));
  EXPECT_EQ(0, mult);
}

TEST(UniformClampedKnots, ValuesAndChecks) {
  double k[9];
  ASSERT_EQ(0, AF_MakeUniformClampedKnots(0.5, 4, 7, k));
  const double want[9] = {0, 0, 0, 0.5, 1, 1.5, 2, 2, 2};
  for (int i = 0; i < 9; i++) EXPECT_EQ(want[i], k[i]);
  MessageCapture cap;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_MakeUniformClampedKnots(0.0, 4, 7, k));
  EXPECT_EQ("ILLEGAL INPUT: (delta > 0.0) failed", cap.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_MakeUniformClampedKnots(1.0, 4, 3, k));
  EXPECT_EQ("ILLEGAL INPUT: (order >= 2 && cv_count >= order) failed", cap.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_MakeUniformClampedKnots(1.0, 4, 7, nullptr));
  EXPECT_EQ("ILLEGAL INPUT: (knot != NULL) failed", cap.Last());
}

OwnedNurb ClampedCubic(int cv_count, bool closed) {
  OwnedNurb c;
  for (int i = 0; i < cv_count; i++) {
    const double a = 2 * M_PI * i / (closed ? cv_count - 1 : cv_count);
    c.cv.insert(c.cv.end(), {cos(a) + 0.1 * i * !closed, sin(a), 0.3 * (i % 2)});
  }
  c.knot.assign(3, 0.0);
  for (int i = 1; i <= cv_count - 4; i++) c.knot.push_back(i);
  c.knot.insert(c.knot.end(), 3, (double)(cv_count - 3));
  c.Bind(3, 0, 4);
  return c;
}

TEST(RemoveCv, OpenClosedAndPeriodicCurves) {
  // Open cubic, first vertex: 5 vertices, clamped at the old second vertex.
  OwnedNurb open = ClampedCubic(6, false);
  HeapNurb a(open);
  ASSERT_EQ(0, AF_RemoveNurbCv(&a.n, 0, 0));
  EXPECT_EQ(5, a.n.cv_count);
  double P[3];
  ASSERT_EQ(0, AF_EvNurbStart(&a.n, P));
  for (int d = 0; d < 3; d++) EXPECT_NEAR(open.cv[3 + d], P[d], 1e-15);
  EXPECT_EQ(a.n.knot[0], a.n.knot[2]);
  // Last vertex: clamped at the old second last.
  HeapNurb b(open);
  ASSERT_EQ(0, AF_RemoveNurbCv(&b.n, 0, 5));
  EXPECT_EQ(5, b.n.cv_count);
  ASSERT_EQ(0, AF_EvNurbEnd(&b.n, P));
  for (int d = 0; d < 3; d++) EXPECT_NEAR(open.cv[12 + d], P[d], 1e-15);
  // Inner vertices: one fewer, the rest of the vertices kept in order.
  for (int idx = 1; idx <= 4; idx++) {
    HeapNurb c(open);
    ASSERT_EQ(0, AF_RemoveNurbCv(&c.n, 0, idx));
    EXPECT_EQ(5, c.n.cv_count);
    for (int k = 0, m = 0; k < 6; k++) {
      if (k == idx) continue;
      for (int d = 0; d < 3; d++) EXPECT_EQ(open.cv[3 * k + d], c.n.cv[3 * m + d]);
      m++;
    }
    for (int k = 1; k < c.n.order + c.n.cv_count - 2; k++) EXPECT_LE(c.n.knot[k - 1], c.n.knot[k]);
  }
  // Closed clamped cubic of 7 vertices losing vertex 0: periodic with 8
  // vertices (5 distinct) and knots of spacing 1.
  OwnedNurb closed = ClampedCubic(7, true);
  HeapNurb d(closed);
  ASSERT_EQ(1, AF_IsNurbClosed(&d.n));
  ASSERT_EQ(0, AF_RemoveNurbCv(&d.n, 1, 0));
  EXPECT_EQ(4, d.n.order);
  EXPECT_EQ(8, d.n.cv_count);
  EXPECT_EQ(2, AF_IsNurbClosed(&d.n));
  for (int k = 1; k < 10; k++) EXPECT_EQ(1.0, d.n.knot[k] - d.n.knot[k - 1]);
  // Closed, last vertex: stays closed.
  HeapNurb e(closed);
  ASSERT_EQ(0, AF_RemoveNurbCv(&e.n, 1, 6));
  EXPECT_EQ(6, e.n.cv_count);
  EXPECT_EQ(1, AF_IsNurbClosed(&e.n));
  // Periodic: losing a vertex (or its repeated copy) keeps it periodic.
  for (int idx : {2, 7}) {
    HeapNurb f(closed);
    ASSERT_EQ(0, AF_RemoveNurbCv(&f.n, 1, 0));  // periodic, 8 vertices
    ASSERT_EQ(0, AF_RemoveNurbCv(&f.n, 2, idx));
    EXPECT_EQ(7, f.n.cv_count);
    EXPECT_EQ(2, AF_IsNurbClosed(&f.n)) << idx;
  }
  // Too small: a periodic cubic with 6 vertices, any closed curve with 4.
  HeapNurb g(closed);
  ASSERT_EQ(0, AF_RemoveNurbCv(&g.n, 1, 0));
  ASSERT_EQ(0, AF_RemoveNurbCv(&g.n, 2, 3));
  ASSERT_EQ(0, AF_RemoveNurbCv(&g.n, 2, 3));
  ASSERT_EQ(6, g.n.cv_count);
  EXPECT_EQ(1, AF_RemoveNurbCv(&g.n, 2, 3));
  EXPECT_EQ(6, g.n.cv_count);
  OwnedNurb four = ClampedCubic(4, true);
  EXPECT_EQ(1, AF_RemoveNurbCv(&four.n, 1, 2));
  MessageCapture cap;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_RemoveNurbCv(&four.n, 0, 4));
  EXPECT_EQ("ILLEGAL INPUT: (cv_index >= 0 && cv_index < pN->cv_count) failed", cap.Last());
}

TEST(RemoveCv, RationalEndsGetUnitWeightsAndBezierDropsTheOrder) {
  std::mt19937_64 rng(62);
  OwnedNurb c = RandomCurve(rng, 2, 1, 3, {0.5, 0.7});
  HeapNurb h(c);
  ASSERT_EQ(0, AF_RemoveNurbCv(&h.n, 0, 0));
  EXPECT_EQ(1.0, h.n.cv[2]);  // new first vertex, weight 1, same point
  EXPECT_NEAR(c.cv[3] / c.cv[5], h.n.cv[0], 1e-15);
  OwnedNurb bez = RandomCurve(rng, 3, 0, 4, {});
  HeapNurb b(bez);
  ASSERT_EQ(0, AF_RemoveNurbCv(&b.n, 0, 2));
  EXPECT_EQ(3, b.n.order);
  EXPECT_EQ(3, b.n.cv_count);
  EXPECT_EQ(b.n.knot[0], b.n.knot[1]);
  EXPECT_EQ(b.n.knot[2], b.n.knot[3]);
}

}  // namespace

namespace {

// A uniform periodic cubic (or quadratic) with n distinct vertices on a
// wobbly ring, optionally rational.
OwnedNurb PeriodicRing(int order, int distinct, int is_rat) {
  OwnedNurb c;
  const int cv_count = distinct + order - 1;
  for (int i = 0; i < cv_count; i++) {
    const int k = i % distinct;
    const double a = 2 * M_PI * k / distinct, w = is_rat ? 1.0 + 0.3 * (k % 2) : 1.0;
    c.cv.insert(c.cv.end(), {w * (1 + 0.2 * (k % 3)) * cos(a), w * sin(a), w * 0.1 * k});
    if (is_rat) c.cv.push_back(w);
  }
  for (int i = 0; i < order + cv_count - 2; i++) c.knot.push_back(i - (order - 2));
  c.Bind(3, is_rat, order);
  return c;
}

TEST(MakePeriodic, ClampedFormOfAPeriodicCurveComesBackExactly) {
  for (int is_rat = 0; is_rat <= 1; is_rat++)
    for (int order : {3, 4, 5}) {
      OwnedNurb ring = PeriodicRing(order, 7, is_rat);
      ASSERT_EQ(2, AF_IsNurbClosed(&ring.n));
      OwnedNurb clamped = ring;
      clamped.Bind(3, is_rat, order);
      AF_ClampNurbEnd(-1, &clamped.n);
      AF_ClampNurbEnd(1, &clamped.n);
      ASSERT_EQ(1, AF_IsNurbClosed(&clamped.n));
      OwnedNurb made = clamped;
      made.Bind(3, is_rat, order);
      ASSERT_EQ(0, AF_MakeNurbPeriodic(&made.n, 1e-9)) << order << " " << is_rat;
      EXPECT_EQ(2, AF_IsNurbClosed(&made.n));
      EXPECT_LT(MaxDistance(ring.n, made.n), 1e-12);
    }
}

TEST(MakePeriodic, RefusalsAndEndTolerance) {
  OwnedNurb line = PeriodicRing(2, 5, 0);  // order 2: nothing to do
  EXPECT_EQ(1, AF_MakeNurbPeriodic(&line.n, 0.0));
  OwnedNurb small = ClampedCubic(5, true);
  EXPECT_EQ(-1, AF_MakeNurbPeriodic(&small.n, 0.0));
  // A closed clamped cubic with a corner at its seam: the periodic curve
  // rounds it off, beyond a tight tolerance; with none it is accepted.
  OwnedNurb corner = ClampedCubic(8, true);
  const std::vector<double> cv0 = corner.cv, knot0 = corner.knot;
  EXPECT_EQ(-3, AF_MakeNurbPeriodic(&corner.n, 1e-3));
  EXPECT_EQ(cv0, corner.cv);
  EXPECT_EQ(knot0, corner.knot);
  EXPECT_EQ(0, AF_MakeNurbPeriodic(&corner.n, 0.0));
  EXPECT_EQ(2, AF_IsNurbClosed(&corner.n));
}

TEST(MakePeriodic, SurfaceDirections) {
  // The clamped ring times a segment: periodic in u afterwards, the shape
  // unchanged; the same on the transposed net in v.
  OwnedNurb ring = PeriodicRing(4, 6, 1);
  OwnedNurb clamped = ring;
  clamped.Bind(3, 1, 4);
  AF_ClampNurbEnd(-1, &clamped.n);
  AF_ClampNurbEnd(1, &clamped.n);
  for (int dir = 0; dir <= 1; dir++) {
    std::vector<double> cv;
    const int n = clamped.n.cv_count;
    AF_NURB_SRF s;
    memset(&s, 0, sizeof s);
    s.dim = 3;
    s.is_rat = 1;
    std::vector<double> line_knot = {0, 1};
    for (int i = 0; i < n; i++)
      for (int j = 0; j < 2; j++) {
        const double *c = &clamped.cv[i * 4];
        cv.insert(cv.end(), {c[0], c[1], c[2] + j * c[3], c[3]});
      }
    s.order[0] = 4;
    s.order[1] = 2;
    s.cv_count[0] = n;
    s.cv_count[1] = 2;
    s.knot[1] = line_knot.data();
    s.cv = cv.data();
    std::vector<double> knot_u = clamped.knot;
    s.knot[0] = knot_u.data();
    if (dir == 1) {
      ASSERT_EQ(0, AF_TransposeNurbSrf(&s));
    }
    ASSERT_EQ(0, AF_MakeNurbSrfPeriodic(&s, dir, 0.5));
    EXPECT_EQ(2, AF_IsNurbSrfClosed(&s, dir));
    for (int i = 0; i <= 40; i++) {
      const double t = 6.0 * i / 40;  // over the ring's domain [0, 6]
      double P[3];
      AF_EvNurbPoint(&ring.n, 0, t, P);
      double *out[1];
      double S[3];
      out[0] = S;
      int hint[2] = {0, 0};
      if (dir == 0)
        AF_EvNurbSrfDerSided(&s, hint, t, 0.0, 0, 1, out);
      else
        AF_EvNurbSrfDerSided(&s, hint, 0.0, t, 0, 1, out);
      for (int d = 0; d < 3; d++) EXPECT_NEAR(P[d], S[d], 1e-12) << dir;
    }
  }
  MessageCapture cap;
  AF_NURB_SRF bad;
  memset(&bad, 0, sizeof bad);
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_MakeNurbSrfPeriodic(&bad, 2, 0.0));
  EXPECT_EQ("ILLEGAL INPUT: (dir >= 0 && dir <= 1) failed", cap.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_MakeNurbSrfPeriodic(&bad, 0, 0.0));
  EXPECT_EQ(
      "ILLEGAL INPUT: (pS&&pS->knot[0]&&pS->knot[1]&&pS->cv &&pS->dim>0&&pS->is_rat>=0&&pS->is_rat<=1"
      "&&pS->order[0]>=2&&pS->order[1]>=2 &&pS->cv_count[0]>=pS->order[0]&&pS->cv_count[1]>=pS->"
      "order[1]) failed",
      cap.Last());
}

// A smooth spline with its interior knots raised to multiplicity degree or
// degree - 1 comes back to simple knots with the same shape, the vertex
// count lowered by exactly the knots removed (degrees 3 to 5).
TEST(SmoothKnots, RaisedKnotsReturnToSimpleOnes) {
  std::mt19937_64 rng(63);
  const struct {
    int order;
    std::vector<double> interior;
    std::vector<int> raise;
  } rows[] = {
      {4, {0.25, 0.5, 0.75}, {3, 2, 1}},
      {5, {0.3, 0.6}, {4, 3}},
      {6, {0.5}, {5}},
  };
  for (const auto &r : rows) {
    OwnedNurb c = RandomCurve(rng, 3, 0, r.order, r.interior);
    HeapNurb h(c);
    for (size_t k = 0; k < r.interior.size(); k++)
      ASSERT_EQ(r.raise[k] > 1 ? 0 : 1, AF_AddNurbKnot(&h.n, 1, 1, r.raise[k], r.interior[k]));
    ASSERT_EQ(0, AF_SmoothNurbKnots(&h.n, 0, 0.0)) << r.order;
    EXPECT_EQ(c.n.cv_count, h.n.cv_count) << r.order;
    for (int i = 0; i < r.order + c.n.cv_count - 2; i++) EXPECT_NEAR(c.knot[i], h.n.knot[i], 1e-15);
    EXPECT_LT(MaxDistance(c.n, h.n), 1e-12) << r.order;
  }
  // Rational input: the refit is polynomial and passes through the curve
  // at its Greville abscissae.
  OwnedNurb rat = RandomCurve(rng, 2, 1, 4, {0.5, 0.5});
  HeapNurb h(rat);
  ASSERT_EQ(0, AF_SmoothNurbKnots(&h.n, 0, 0.0));
  EXPECT_EQ(0, h.n.is_rat);
  EXPECT_EQ(5, h.n.cv_count);
  double g[5];
  AF_GetGrevilleAbscissae(4, 5, h.n.knot, 0, 4, g);
  for (double t : g) {
    double P[2], Q[2];
    AF_EvNurbPoint(&rat.n, 0, t, P);
    AF_EvNurbPoint(&h.n, 0, t, Q);
    EXPECT_NEAR(P[0], Q[0], 1e-12);
    EXPECT_NEAR(P[1], Q[1], 1e-12);
  }
  OwnedNurb quad = RandomCurve(rng, 2, 0, 3, {0.5, 0.5});
  EXPECT_EQ(1, AF_SmoothNurbKnots(&quad.n, 0, 0.0));
}

}  // namespace
