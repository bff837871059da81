// Tests of the exact degree raise and of joining curves end to end: the
// raised curve keeps its shape, joined curves keep each piece's shape on
// its part of the result, and refusals leave the records as they were.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "af_malloc_fail.h"
#include "af_test_util.h"
#include "curve_fixtures.h"
#include "shape_check.h"

namespace {

TEST(IncreaseNurbDegree, LineBecomesAnEvenlySpacedCubic) {
  OwnedNurb line;
  line.cv = {1, 2, 7, 5};
  line.knot = {0, 1};
  line.Bind(2, 0, 2);
  HeapCurve c(line.n);
  ASSERT_EQ(0, AF_IncreaseNurbDegree(&c.n, 1, 1, 3));
  EXPECT_EQ(4, c.n.order);
  ASSERT_EQ(4, c.n.cv_count);
  EXPECT_EQ((std::vector<double>{0, 0, 0, 1, 1, 1}), c.Knots());
  for (int i = 0; i < 4; i++) {
    EXPECT_NEAR(1 + 2.0 * i, c.n.cv[2 * i], 1e-14) << i;
    EXPECT_NEAR(2 + 1.0 * i, c.n.cv[2 * i + 1], 1e-14) << i;
  }
  EXPECT_EQ(1, AF_IncreaseNurbDegree(&c.n, 1, 1, 3));
  EXPECT_EQ(2, AF_IncreaseNurbDegree(&c.n, 1, 1, 2));
}

TEST(IncreaseNurbDegree, KeepsTheShapeOfAnyCurve) {
  std::mt19937_64 rng(404);
  struct Case {
    int dim, is_rat, order, degree;
    std::vector<double> interior;
    double t0, t1;
  } cases[] = {
      {3, 0, 3, 3, {0.3, 0.6}, 0, 1},        {2, 1, 3, 5, {0.5, 0.5}, -2, 4},
      {3, 1, 4, 4, {1.2, 1.2, 2.7}, 1, 3},   {1, 0, 2, 3, {0.1, 0.4, 0.9}, 0, 1},
      {3, 0, 4, 6, {}, 0, 2},
  };
  for (const Case &k : cases) {
    OwnedNurb src = RandomCurve(rng, k.dim, k.is_rat, k.order, k.interior, k.t0, k.t1);
    HeapCurve raised(src.n);
    ASSERT_EQ(0, AF_IncreaseNurbDegree(&raised.n, 1, 1, k.degree)) << k.order << "->" << k.degree;
    EXPECT_EQ(k.degree + 1, raised.n.order);
    EXPECT_EQ(AF_GetRaisedKnotCount(&src.n, k.degree), raised.n.order + raised.n.cv_count - 2)
        << k.order << "->" << k.degree;
    ExpectSameShape(src.n, raised.n, k.t0, k.t1, 0, "raise");
    // Into arrays of the final size without reallocation.
    HeapCurve roomy(src.n, raised.n.cv_count, raised.n.cv_count + raised.n.order);
    double *cv = roomy.n.cv, *knot = roomy.n.knot;
    ASSERT_EQ(0, AF_IncreaseNurbDegree(&roomy.n, 0, 0, k.degree));
    EXPECT_EQ(cv, roomy.n.cv);
    EXPECT_EQ(knot, roomy.n.knot);
    EXPECT_EQ(raised.Cvs(), roomy.Cvs());
  }
}

TEST(IncreaseNurbDegree, RefusalsLeaveTheCurve) {
  OwnedNurb kinked;
  kinked.cv = {0, 0, 1, 1, 2, 0, 3, 1, 4, 0, 5, 1};
  kinked.knot = {0, 0, 1, 1, 1, 2, 2};  // an interior knot of full order multiplicity
  kinked.Bind(2, 0, 3);
  HeapCurve c(kinked.n);
  EXPECT_EQ(AF_ILLEGAL_KNOTS, AF_IncreaseNurbDegree(&c.n, 1, 1, 3));
  EXPECT_EQ(3, c.n.order);
  MessageCapture cap;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_IncreaseNurbDegree(nullptr, 1, 1, 3));
  EXPECT_TRUE(cap.Has("ILLEGAL INPUT: (!(!pNurb || degree < 1)) failed"));
  std::mt19937_64 rng(1);
  OwnedNurb src = RandomCurve(rng, 3, 1, 3, {0.5});
  HeapCurve h(src.n);
  const std::vector<double> before = h.Cvs();
  for (int nth = 1; nth <= 3; nth++) {
    MallocFailure fail(nth);
    EXPECT_EQ(AF_OUT_OF_MEMORY, AF_IncreaseNurbDegree(&h.n, 1, 1, 4)) << nth;
    EXPECT_EQ(3, h.n.order);
    EXPECT_EQ(before, h.Cvs());
  }
}

TEST(JoinNurbs, CubicsOnSeparateDomainsContinueEachOther) {
  std::mt19937_64 rng(9);
  OwnedNurb a = RandomCurve(rng, 3, 0, 4, {}, 0, 1);
  OwnedNurb b = RandomCurve(rng, 3, 0, 4, {}, 5, 7);
  memcpy(b.cv.data(), a.cv.data() + 9, 3 * sizeof(double));  // b starts where a ends
  AF_NURB pieces[2] = {a.n, b.n};
  AF_NURB out = {};
  ASSERT_EQ(0, AF_JoinNurbs(2, pieces, 0, 0, &out));
  HeapCurve owned;
  owned.n = out;
  EXPECT_EQ(7, out.cv_count);
  EXPECT_EQ((std::vector<double>{0, 0, 0, 1, 1, 1, 3, 3, 3}), owned.Knots());
  ExpectSameShape(a.n, out, 0, 1, 1, "first piece");
  ExpectSameShape(b.n, out, 5, 7, 1, "second piece", -4.0);
}

TEST(JoinNurbs, MixedOrdersDimensionsAndWeights) {
  std::mt19937_64 rng(10);
  OwnedNurb line = RandomCurve(rng, 2, 0, 2, {0.5}, 0, 1);
  OwnedNurb arc = RandomCurve(rng, 3, 1, 3, {2.4}, 2, 3);
  // The arc starts at the line's end (z = 0), with its first weight 2.
  const double w = arc.cv[3];
  for (int d = 0; d < 2; d++) arc.cv[d] = line.cv[4 + d] * w;
  arc.cv[2] = 0;
  AF_NURB pieces[2] = {line.n, arc.n};
  AF_NURB out = {};
  ASSERT_EQ(0, AF_JoinNurbs(2, pieces, 0, 0, &out));
  HeapCurve owned;
  owned.n = out;
  EXPECT_EQ(3, out.dim);
  EXPECT_EQ(1, out.is_rat);
  EXPECT_EQ(3, out.order);
  // The line (lifted to z = 0) on [0, 1]; the arc shifted onto [1, 2].
  HeapCurve lifted(line.n, 10, 0);
  ASSERT_EQ(0, AF_ChangeNurbDim(&lifted.n, 0, 3));
  ExpectSameShape(lifted.n, out, 0, 1, 0, "line");
  ExpectSameShape(arc.n, out, 2, 3, 0, "arc", -1.0);
  // A refused block leaves the result record as it was.
  for (int nth = 1; nth <= 2; nth++) {
    AF_NURB again = {};
    MallocFailure fail(nth);
    EXPECT_EQ(AF_OUT_OF_MEMORY, AF_JoinNurbs(2, pieces, 0, 0, &again)) << nth;
    EXPECT_EQ(nullptr, again.cv);
    EXPECT_EQ(nullptr, again.knot);
  }
}

}  // namespace
