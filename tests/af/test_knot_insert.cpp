// Tests of knot insertion: the curve keeps its shape (points and
// derivatives before and after), the knot vector gains exactly the wanted
// multiplicity, values within rounding snap to existing knots, domain ends
// clamp, periodic curves stay periodic, and bad input is refused.
#include <math.h>

#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "af_test_util.h"
#include "curve_fixtures.h"
#include "shape_check.h"

namespace {

int Multiplicity(const AF_NURB &c, double t) {
  int m = 0;
  for (int i = 0; i < c.order + c.cv_count - 2; i++) m += (c.knot[i] == t);
  return m;
}

TEST(KnotInsertion, KeepsTheShapeAndAddsTheMultiplicity) {
  const double ulp_above_half = nextafter(0.5, 1.0);
  const struct {
    const char *name;
    int dim, is_rat, order;
    std::vector<double> interior;
    double t;
    int mult, added;  // requested multiplicity, vertices expected to be added
    int final_mult;   // multiplicity of t afterwards
    int grow;         // grow flags (else the arrays have room)
  } cases[] = {
      {"simple cubic", 3, 0, 4, {0.3, 0.7}, 0.5, 1, 1, 1, 1},
      {"triple new knot", 3, 0, 4, {0.3, 0.7}, 0.5, 3, 3, 3, 1},
      {"raise simple knot to full", 3, 0, 4, {0.25, 0.5, 0.75}, 0.5, 3, 2, 3, 0},
      {"raise double knot", 2, 1, 4, {0.5, 0.5}, 0.5, 3, 1, 3, 1},
      {"multiplicity above degree", 3, 1, 4, {0.6}, 0.2, 9, 3, 3, 1},
      {"first span", 3, 1, 5, {0.4, 0.8}, 0.01, 2, 2, 2, 0},
      {"last span", 3, 0, 5, {0.4, 0.8}, 0.99, 4, 4, 4, 1},
      {"line", 2, 0, 2, {0.5}, 0.25, 1, 1, 1, 1},
      {"rational quadratic", 2, 1, 3, {0.5}, 0.8, 2, 2, 2, 0},
      {"high order", 4, 1, 8, {0.5}, 0.3, 7, 7, 7, 1},
      {"dim 1", 1, 0, 4, {0.2, 0.9}, 0.45, 2, 2, 2, 1},
      {"one ulp above a knot snaps to it", 3, 0, 4, {0.3, 0.5, 0.7}, ulp_above_half, 3, 2, 3, 1},
      {"one ulp below a knot snaps to it", 3, 1, 4, {0.3, ulp_above_half, 0.7}, 0.5, 2, 1, 2, 1},
  };
  std::mt19937_64 rng(41);
  for (const auto &c : cases) {
    OwnedNurb base = RandomCurve(rng, c.dim, c.is_rat, c.order, c.interior);
    HeapCurve h(base.n, c.grow ? 0 : c.added, c.grow ? 0 : c.added);
    EXPECT_EQ(0, AF_AddNurbKnot(&h.n, c.grow, c.grow, c.mult, c.t)) << c.name;
    EXPECT_EQ(base.n.cv_count + c.added, h.n.cv_count) << c.name;
    EXPECT_TRUE(KnotsNonDecreasing(h.n)) << c.name;
    // The snapped value is the knot that was already there.
    double t = c.t;
    for (double k : base.knot)
      if (fabs(k - t) < 1e-15) t = k;
    EXPECT_EQ(c.final_mult, Multiplicity(h.n, t)) << c.name;
    ExpectSameShape(base.n, h.n, 0.0, 1.0, c.order - 1, c.name);
  }
}

// Many distinct knots one after another, in random order: the shape holds
// through every insertion and the knot vector is the merged one.
TEST(KnotInsertion, ManyInsertionsKeepTheShape) {
  std::mt19937_64 rng(3);
  for (int is_rat : {0, 1}) {
    OwnedNurb base = RandomCurve(rng, 3, is_rat, 4, {0.1, 0.2, 0.45, 0.6, 0.9});
    HeapCurve h(base.n);
    // Spread values so that no span becomes much shorter than 1/300.
    std::vector<double> ts;
    std::uniform_real_distribution<double> jitter(0.25, 0.75);
    for (int i = 0; i < 300; i++) ts.push_back((i + jitter(rng)) / 300.0);
    std::shuffle(ts.begin(), ts.end(), rng);
    std::vector<double> want = base.knot;
    for (double t : ts) {
      ASSERT_EQ(0, AF_AddNurbKnot(&h.n, 1, 1, 1, t));
      want.push_back(t);
    }
    std::sort(want.begin(), want.end());
    EXPECT_EQ(want, h.Knots());
    ExpectSameShape(base.n, h.n, 0.0, 1.0, 3, is_rat ? "rational" : "polynomial", 0.0, 1000);
  }
}

TEST(KnotInsertion, NothingNeededLeavesTheCurveAlone) {
  std::mt19937_64 rng(8);
  OwnedNurb base = RandomCurve(rng, 3, 0, 4, {0.25, 0.5, 0.5, 0.75});
  const struct {
    double t;
    int mult;
  } cases[] = {{0.25, 1}, {0.5, 1}, {0.5, 2}, {0.0, 3}, {1.0, 1}, {0.0, 1}};
  for (const auto &c : cases) {
    HeapCurve h(base.n);
    EXPECT_EQ(1, AF_AddNurbKnot(&h.n, 1, 1, c.mult, c.t)) << c.t << " " << c.mult;
    EXPECT_EQ(base.knot, h.Knots());
    EXPECT_EQ(base.cv, h.Cvs());
  }
}

// An unclamped cubic (uniform knots): a domain end takes only the full
// multiplicity, which clamps that end.
TEST(KnotInsertion, DomainEndsClampOrRefuse) {
  std::mt19937_64 rng(9);
  OwnedNurb base;
  base.knot = {0, 1, 2, 3, 4, 5, 6, 7, 8};  // domain [2, 6]
  std::uniform_real_distribution<double> coord(-3, 3);
  for (int i = 0; i < 7 * 3; i++) base.cv.push_back(coord(rng));
  base.Bind(3, 0, 4);
  {
    HeapCurve h(base.n);
    EXPECT_EQ(0, AF_AddNurbKnot(&h.n, 1, 1, 3, 2.0));
    EXPECT_EQ(2.0, h.n.knot[0]);
    EXPECT_EQ(2.0, h.n.knot[1]);
    EXPECT_EQ(base.n.cv_count, h.n.cv_count);
    ExpectSameShape(base.n, h.n, 2.0, 6.0, 3, "clamped start");
    // The clamped start now interpolates vertex 0.
    double P[3];
    ASSERT_EQ(0, AF_EvNurbStart(&h.n, P));
    for (int d = 0; d < 3; d++) EXPECT_NEAR(h.n.cv[d], P[d], 1e-14);
  }
  {
    HeapCurve h(base.n);
    EXPECT_EQ(0, AF_AddNurbKnot(&h.n, 1, 1, 5, nextafter(6.0, 0.0)));
    EXPECT_EQ(6.0, h.n.knot[8]);
    ExpectSameShape(base.n, h.n, 2.0, 6.0, 3, "clamped end");
  }
  const struct {
    double t;
    int mult, rc;
    const char *text;
  } refusals[] = {
      {2.0, 2, -2, "AF_AddNurbKnot: Cannot add value knot[order-2] with mult < degree."},
      {6.0, 2, -3, "AF_AddNurbKnot: Cannot add value knot[cv_count-1] with mult < degree."},
      {1.9, 1, AF_ILLEGAL_INPUT, "ILLEGAL INPUT: (!(t < knot[order-2]-tol)) failed"},
      {6.5, 1, AF_ILLEGAL_INPUT, "ILLEGAL INPUT: (!(t > knot[cv_count-1]+tol)) failed"},
      {NAN, 1, AF_ILLEGAL_INPUT, "ILLEGAL INPUT: (t == t) failed"},
      {3.0, 0, AF_ILLEGAL_INPUT, "ILLEGAL INPUT: (!(!nurb || t_multiplicity < 1)) failed"},
  };
  for (const auto &r : refusals) {
    HeapCurve h(base.n);
    MessageCapture mc;
    EXPECT_EQ(r.rc, AF_AddNurbKnot(&h.n, 1, 1, r.mult, r.t)) << r.text;
    EXPECT_EQ(1u, mc.errors()) << mc.All();
    EXPECT_EQ(r.text, mc.Last());
    EXPECT_EQ(base.knot, h.Knots());
    EXPECT_EQ(base.cv, h.Cvs());
  }
  MessageCapture mc;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_AddNurbKnot(nullptr, 1, 1, 1, 0.5));
  EXPECT_EQ("ILLEGAL INPUT: (!(!nurb || t_multiplicity < 1)) failed", mc.Last());
}

// Insertions in the spans whose vertices repeat across the seam keep the
// curve periodic: the repeated vertices and the outer knots follow.
TEST(KnotInsertion, PeriodicCurvesStayPeriodic) {
  std::mt19937_64 rng(12);
  const struct {
    const char *name;
    int is_rat, order, cv_count;
    double t;
    int mult;
    int closed_after;  // AF_IsNurbClosed afterwards: 2 periodic, 1 clamped
  } cases[] = {
      {"cubic near start", 0, 4, 9, 0.4, 1, 2},
      {"cubic near start double", 1, 4, 9, 1.5, 2, 2},
      {"cubic near end", 0, 4, 9, 5.7, 1, 2},
      {"cubic near end full", 1, 4, 9, 4.2, 3, 2},
      {"quintic near start", 0, 6, 12, 0.5, 2, 2},
      {"quintic near end", 1, 6, 12, 6.9, 1, 2},
      {"cubic middle is not a seam", 0, 4, 9, 3.3, 1, 0},
      {"smallest cubic near start", 1, 4, 6, 0.5, 1, 2},
      {"smallest cubic clamps", 0, 4, 6, 1.5, 1, 1},
  };
  for (const auto &c : cases) {
    OwnedNurb base = PeriodicCurve(rng, 3, c.is_rat, c.order, c.cv_count);
    ASSERT_EQ(2, AF_IsNurbClosed(&base.n)) << c.name;
    double t0, t1;
    AF_GetNurbDomain(&base.n, &t0, &t1);
    HeapCurve h(base.n);
    EXPECT_EQ(0, AF_AddNurbKnot(&h.n, 1, 1, c.mult, c.t)) << c.name;
    EXPECT_EQ(base.n.cv_count + c.mult, h.n.cv_count) << c.name;
    if (c.closed_after == 2) {
      EXPECT_EQ(2, AF_IsNurbClosed(&h.n)) << c.name;
    } else if (c.closed_after == 1) {
      EXPECT_EQ(h.n.knot[0], h.n.knot[c.order - 2]) << c.name;
      EXPECT_EQ(1, AF_IsNurbClosed(&h.n)) << c.name;
    }
    ExpectSameShape(base.n, h.n, t0, t1, c.order - 1, c.name);
  }
}

TEST(KnotInsertion, BohmWindowChecks) {
  double cv[5 * 2] = {0, 0, 1, 1, 2, 0, 3, 1};
  double knot[7] = {0, 1, 2, 3, 4, 5};
  MessageCapture mc;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_AddNurbKnotBohm(2, 4, cv, knot, 3.5));
  EXPECT_EQ("ILLEGAL INPUT: (!(order < 2 || !knot || t < knot[order-2] || t > knot[order-1])) failed",
            mc.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_AddNurbKnotBohm(2, 4, nullptr, knot, 2.5));
  EXPECT_EQ(2u, mc.errors());
  // A valid window: the span [2, 3] gains the knot and a vertex.
  EXPECT_EQ(0, AF_AddNurbKnotBohm(2, 4, cv, knot, 2.5));
  const double want_knot[7] = {0, 1, 2, 2.5, 3, 4, 5};
  for (int i = 0; i < 7; i++) EXPECT_EQ(want_knot[i], knot[i]);
}

}  // namespace
