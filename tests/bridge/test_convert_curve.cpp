// In-house curves and kernel splines both ways: knot records shared by
// equal knots, weights, multiplicities, ctypes, the one-span knot forms,
// the Bezier builder, any curve object to an in-house curve and sketched
// points to a cubic.  Shapes are checked by evaluating both libraries at
// dense samples; round trips of polynomial curves must be bit-exact.
#include <math.h>
#include <string.h>

#include <random>
#include <set>
#include <vector>

#include "af_malloc_fail.h"
#include "af_test_util.h"
#include "ag_test_util.h"
#include "bridge_test_util.h"
#include "curve_fixtures.h"
#include "spline_fixtures.h"

namespace {

/* An in-house curve with the given knots; control points on a parabola
 * (x = i, y = i * i), homogeneous with weight w_i when weights are given. */
OwnedNurb CurveWithKnots(int order, const Vec &knots, const Vec &weights = Vec()) {
  OwnedNurb c;
  c.knot = knots;
  const int cv_count = (int)knots.size() - order + 2;
  for (int i = 0; i < cv_count; i++) {
    const double w = weights.empty() ? 1.0 : weights[i];
    c.cv.insert(c.cv.end(), {i * w, i * i * 0.25 * w});
    if (!weights.empty()) c.cv.push_back(w);
  }
  c.Bind(2, weights.empty() ? 0 : 1, order);
  return c;
}

int DistinctKnotRecords(const AG_SPLINE *bs) {
  std::set<const double *> cells;
  for (const AG_CNODE *nd = ag_bs_first_node(bs); nd; nd = nd->next) cells.insert(nd->t);
  return (int)cells.size();
}

TEST(NurbToSpline, SharedKnotRecordsAndBack) {
  OwnedNurb c = CurveWithKnots(4, {0, 0, 0, 1, 2, 3, 3, 3});
  ASSERT_EQ(c.n.cv_count, 6);
  AG_SPLINE *raw = nullptr;
  ASSERT_EQ(AF_ConvertNurbToAG_SPLINE(&c.n, &raw), 0);
  SplinePtr bs(raw);
  EXPECT_EQ(bs->m, 3);
  EXPECT_EQ(bs->n, 3);
  EXPECT_EQ(bs->rat, 0);
  EXPECT_EQ(NodeKnots(bs.get()), (Vec{0, 0, 0, 1, 2, 3, 3, 3}));
  EXPECT_EQ(Runs(bs.get()), (std::vector<int>{3, 1, 1, 3}));
  EXPECT_EQ(DistinctKnotRecords(bs.get()), 4);
  EXPECT_EQ(bs->node, bs->node0);
  EXPECT_EQ(ag_bs_check(bs.get()), 0);
  HeapNurb back;
  ASSERT_EQ(AF_ConvertAG_SPLINEToNurb(bs.get(), &back.n), 0);
  EXPECT_EQ(Vec(back.n.knot, back.n.knot + 8), c.knot);
  EXPECT_EQ(Vec(back.n.cv, back.n.cv + 12), c.cv);
}

TEST(NurbToSpline, KnotsThatDoNotIncreaseGiveMinusTwo) {
  const Vec cases[] = {
      {0, 0, 1, 0.5, 2, 2},
      {0, 0, 0, 1, NAN, 2},
      {0, 0, 0, 1, INFINITY, INFINITY},
  };
  for (const Vec &knots : cases) {
    OwnedNurb c = CurveWithKnots(3, knots);
    AG_SPLINE *bs = reinterpret_cast<AG_SPLINE *>(&c);  // any non-null value
    EXPECT_EQ(AF_ConvertNurbToAG_SPLINE(&c.n, &bs), -2) << knots[3];
    EXPECT_EQ(bs, nullptr);
  }
}

TEST(NurbToSpline, RefusedRecordsAreReported) {
  OwnedNurb c = CurveWithKnots(3, {0, 0, 1, 2, 2});
  AG_SPLINE *bs = nullptr;
  MessageCapture capture;
  EXPECT_EQ(AF_ConvertNurbToAG_SPLINE(&c.n, nullptr), AF_ILLEGAL_INPUT);
  EXPECT_EQ(capture.Last(), "ILLEGAL INPUT: (!(!bs_addr)) failed");
  c.n.cv_count = 2;  // below the order
  EXPECT_EQ(AF_ConvertNurbToAG_SPLINE(&c.n, &bs), AF_ILLEGAL_INPUT);
  EXPECT_EQ(capture.Last(),
            "ILLEGAL INPUT: (pNurb&&pNurb->knot&&pNurb->cv&&pNurb->dim>0 "
            "&&pNurb->is_rat>=0&&pNurb->is_rat<=1&&pNurb->order>=2&&"
            "pNurb->cv_count>=pNurb->order) failed");
  EXPECT_EQ(BaseName(capture.messages().back().file), "AF_AG");
  EXPECT_EQ(bs, nullptr);
}

TEST(NurbToSpline, NegativeWeightsComeOutPositiveWithTheSameShape) {
  OwnedNurb circle = UnitCircle(2.0);
  OwnedNurb negated = circle;
  for (double &x : negated.cv) x = -x;
  negated.Bind(3, 1, 3);
  AG_SPLINE *raw = nullptr;
  ASSERT_EQ(AF_ConvertNurbToAG_SPLINE(&negated.n, &raw), 0);
  SplinePtr bs(raw);
  EXPECT_EQ(bs->rat, 1);
  EXPECT_EQ(bs->form, 1);  // closed
  AG_CNODE *nd = bs->node0;
  for (int i = 0; i < bs->m + bs->n; i++, nd = nd->next) EXPECT_GT(nd->Pw[3], 0) << i;
  for (int i = 0; i <= 64; i++) {
    const double t = 2 * M_PI * i / 64;
    const Vec P = KernelPoint(bs.get(), 3, t);
    EXPECT_NEAR(hypot(P[0], P[1]), 2.0, 1e-13) << t;
  }
  EXPECT_LT(MaxDeviation(bs.get(), circle.n), 1e-13);
}

TEST(NurbToSpline, InteriorKnotAboveTheDegreeIsLowered) {
  // A cubic with a break of multiplicity 4 at 1: the kernel keeps at most
  // the degree, so one knot goes; both sides keep their shape where the
  // pieces stay continuous (here the control points make them so).
  OwnedNurb c = CurveWithKnots(4, {0, 0, 0, 1, 1, 1, 1, 2, 2, 2});
  // Make the curve continuous at the break: the fourth point equals the
  // fifth.
  c.cv[8] = c.cv[6];
  c.cv[9] = c.cv[7];
  AG_SPLINE *raw = nullptr;
  ASSERT_EQ(AF_ConvertNurbToAG_SPLINE(&c.n, &raw), 0);
  SplinePtr bs(raw);
  EXPECT_EQ(Runs(bs.get()), (std::vector<int>{3, 3, 3}));
  EXPECT_EQ(bs->n, 4);
  // Sound but for the kink at the break.
  EXPECT_EQ(ag_bs_check(bs.get()), AG_BS_CHECK_NOT_G1);
  EXPECT_LT(MaxDeviation(bs.get(), c.n), 1e-12);
}

TEST(NurbToSpline, CtypeOfLinesAndBeziers) {
  struct Case {
    const char *name;
    int order;
    Vec knots;
    Vec weights;
    int ctype;
  } cases[] = {
      {"order-2 line", 2, {0, 1}, {}, AG_LINE},
      {"rational order-2 segment", 2, {0, 1}, {1, 2}, AG_BEZIER},
      {"clamped one-span cubic", 4, {0, 0, 0, 1, 1, 1}, {}, AG_BEZIER},
      {"two-span cubic", 4, {0, 0, 0, 1, 2, 2, 2}, {}, 0},
      {"unclamped one-span quadratic", 3, {-1, 0, 1, 2}, {}, 0},
  };
  for (const Case &k : cases) {
    OwnedNurb c = CurveWithKnots(k.order, k.knots, k.weights);
    AG_SPLINE *raw = nullptr;
    ASSERT_EQ(AF_ConvertNurbToAG_SPLINE(&c.n, &raw), 0) << k.name;
    SplinePtr bs(raw);
    EXPECT_EQ(bs->ctype, k.ctype) << k.name;
    EXPECT_EQ(bs->form, 0) << k.name;
  }
}

TEST(SplineToNurb, OneSpanPowerAndBezierKnots) {
  struct Case {
    int ctype;
    Vec knots;
  } cases[] = {
      {AG_BEZIER01, {0, 0, 0, 1, 1, 1}},
      {AG_POWER01, {0, 0, 0, 1, 1, 1}},
      {AG_BEZIER, {5, 5, 5, 7, 7, 7}},
      {AG_POWER, {5, 5, 5, 7, 7, 7}},
      {0, {2, 3, 5, 7, 8, 9}},
  };
  for (const Case &k : cases) {
    // The nodes hold 2, 3, 5, 7, 8, 9: only the plain spline shows them.
    SplinePtr bs(MakeSpline(1, 3, {2, 3, 5, 7, 8, 9}, {0, 1, 2, 3}, 0, 0, k.ctype));
    ASSERT_TRUE(bs);
    double *knots = nullptr;
    ASSERT_EQ(AF_CopyAG_SPLINEKnots(bs.get(), &knots), 6) << k.ctype;
    EXPECT_EQ(Vec(knots, knots + 6), k.knots) << k.ctype;
    free(knots);
  }
}

TEST(SplineToNurb, CopiesRefuseBrokenSplines) {
  SplinePtr bs(MakeSpline(2, 2, {0, 0, 1, 2, 2}, {0, 0, 1, 1, 2, 0, 3, 1}));
  ASSERT_TRUE(bs);
  double *out = reinterpret_cast<double *>(&bs);
  // A knot that decreases, then a missing control point.
  double *saved = bs->node0->next->t;
  double wrong = -1;
  bs->node0->next->t = &wrong;
  EXPECT_EQ(AF_CopyAG_SPLINEKnots(bs.get(), &out), 0);
  EXPECT_EQ(out, nullptr);
  bs->node0->next->t = saved;
  double *point = bs->noden->Pw;
  bs->noden->Pw = nullptr;
  EXPECT_EQ(AF_CopyAG_SPLINECVs(bs.get(), &out), 0);
  EXPECT_EQ(out, nullptr);
  HeapNurb n;
  EXPECT_EQ(AF_ConvertAG_SPLINEToNurb(bs.get(), &n.n), -3);
  EXPECT_EQ(n.n.cv, nullptr);
  EXPECT_EQ(n.n.knot, nullptr);
  bs->noden->Pw = point;
  MessageCapture capture;
  EXPECT_EQ(AF_ConvertAG_SPLINEToNurb(nullptr, &n.n), AF_ILLEGAL_INPUT);
  EXPECT_EQ(capture.Last(), "ILLEGAL INPUT: (!(!bs)) failed");
  bs->n = 0;
  EXPECT_EQ(AF_ConvertAG_SPLINEToNurb(bs.get(), &n.n), AF_ILLEGAL_INPUT);
  EXPECT_EQ(capture.Last(), "ILLEGAL INPUT: (!(bs->m < 1 || bs->n < 1 || bs->dim < 1)) failed");
  bs->n = 2;
}

TEST(SplineToNurb, PlainRationalPointsComeBackHomogeneous) {
  // rat 1: the kernel holds (x, y, w); the in-house record wants (wx, wy, w).
  SplinePtr bs(MakeSpline(2, 1, {0, 1}, {1, 2, 0.5, 3, 4, 2}, 1));
  ASSERT_TRUE(bs);
  double *cv = nullptr;
  ASSERT_EQ(AF_CopyAG_SPLINECVs(bs.get(), &cv), 2);
  EXPECT_EQ(Vec(cv, cv + 6), (Vec{0.5, 1, 0.5, 6, 8, 2}));
  free(cv);
}

TEST(RoundTrip, PolynomialCurvesAreBitExactAndEvaluateAlike) {
  std::mt19937_64 rng(23);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int trial = 0; trial < 40; trial++) {
    const int order = 2 + trial % 5, dim = 1 + trial % 4, is_rat = trial % 3 == 0;
    Vec interior;
    for (int i = 0; i < trial % 6; i++) interior.push_back(unit(rng));
    std::sort(interior.begin(), interior.end());
    if (trial % 4 == 1 && order >= 3 && !interior.empty()) interior.push_back(interior.back());  // a double knot
    OwnedNurb c = RandomCurve(rng, dim, is_rat, order, interior, -1.5, 2.0);
    if (trial % 5 == 2) c.knot.front() -= 0.5;  // an unclamped start
    AG_SPLINE *raw = nullptr;
    ASSERT_EQ(AF_ConvertNurbToAG_SPLINE(&c.n, &raw), 0) << trial;
    SplinePtr bs(raw);
    const int check = ag_bs_check(bs.get());  // double knots may kink
    EXPECT_TRUE(check == 0 || check == AG_BS_CHECK_NOT_G1) << trial << ": " << check;
    // The kernel's evaluation agrees with the in-house one, points and
    // first derivatives.
    double t0, t1;
    AF_GetNurbDomain(&c.n, &t0, &t1);
    for (int i = 0; i <= 100; i++) {
      const double t = t0 + (t1 - t0) * i / 100;
      Vec P(dim), D(dim), Q(2 * dim);
      double *q[2] = {Q.data(), Q.data() + dim};
      ASSERT_GE(ag_eval_crv_d1(t, bs.get(), P.data(), D.data()), 0);
      ASSERT_GE(AF_EvNurbDer(&c.n, 0, t, 1, 1, q), 0);
      for (int d = 0; d < dim; d++) {
        EXPECT_NEAR(P[d], Q[d], 1e-12 * (1 + fabs(Q[d]))) << trial << " t " << t;
        EXPECT_NEAR(D[d], Q[dim + d], 1e-9 * (1 + fabs(Q[dim + d]))) << trial << " t " << t;
      }
    }
    HeapNurb back;
    ASSERT_EQ(AF_ConvertAG_SPLINEToNurb(bs.get(), &back.n), 0);
    ASSERT_EQ(back.n.order, order);
    ASSERT_EQ(back.n.cv_count, c.n.cv_count);
    EXPECT_EQ(memcmp(back.n.knot, c.knot.data(), c.knot.size() * sizeof(double)), 0) << trial;
    if (!is_rat) {
      EXPECT_EQ(memcmp(back.n.cv, c.cv.data(), c.cv.size() * sizeof(double)), 0) << trial;
    } else {
      for (size_t i = 0; i < c.cv.size(); i++)
        EXPECT_NEAR(back.n.cv[i], c.cv[i], 1e-14 * (1 + fabs(c.cv[i]))) << trial;
    }
  }
}

TEST(Bezier, OneSpanOnTheUnitInterval) {
  // A rational quarter circle: (1, 0), (1, 1) weight 1/sqrt 2, (0, 1).
  const double w = M_SQRT1_2;
  const double cv[] = {1, 0, 1, w, w, w, 0, 1, 1};
  AG_SPLINE *raw = nullptr;
  ASSERT_EQ(AF_ConvertBezierToAG_SPLINE(2, 1, 3, cv, &raw), 0);
  SplinePtr bs(raw);
  EXPECT_EQ(bs->m, 2);
  EXPECT_EQ(bs->n, 1);
  EXPECT_EQ(bs->rat, 1);
  EXPECT_EQ(bs->ctype, 0);
  EXPECT_EQ(NodeKnots(bs.get()), (Vec{0, 0, 1, 1}));
  EXPECT_EQ(DistinctKnotRecords(bs.get()), 2);
  for (int i = 0; i <= 16; i++) {
    const Vec P = KernelPoint(bs.get(), 2, i / 16.0);
    EXPECT_NEAR(hypot(P[0], P[1]), 1.0, 1e-14);
  }
  struct Bad {
    int dim, count;
    const double *cv;
    bool out;
  } bad[] = {{0, 3, cv, true}, {2, 1, cv, true}, {2, 3, nullptr, true}, {2, 3, cv, false}};
  MessageCapture capture;
  for (const Bad &b : bad) {
    AG_SPLINE *r = nullptr;
    EXPECT_EQ(AF_ConvertBezierToAG_SPLINE(b.dim, 0, b.count, b.cv, b.out ? &r : nullptr), -1);
    EXPECT_EQ(r, nullptr);
  }
  EXPECT_EQ(capture.errors(), 0u);
}

TEST(Bezier, FailedAllocationsLeaveNothingBehind) {
  // Whichever allocation fails, nothing is left allocated (the leak check
  // sees it).
  const double cv[] = {0, 0, 1, 2, 3, 2, 4, 0};
  MessageCapture capture;
  for (int nth = 1;; nth++) {
    AG_SPLINE *raw = nullptr;
    int rc;
    bool fired;
    {
      MallocFailure fail(nth);
      rc = AF_ConvertBezierToAG_SPLINE(2, 0, 4, cv, &raw);
      fired = fail.fired();
    }
    SplinePtr bs(raw);
    if (!fired) {
      EXPECT_EQ(rc, 0);
      EXPECT_GT(nth, 3);
      break;
    }
    // A failure the builder can do without (a box) still gives the curve.
    EXPECT_TRUE(rc == 0 || rc == AF_OUT_OF_MEMORY) << nth << ": " << rc;
    if (rc) {
      EXPECT_EQ(raw, nullptr) << nth;
    }
  }
}

TEST(ObjectToNurb, SplineCurveAndRefusedClasses) {
  // A curve of three pieces converts as one joined spline; a curve of one
  // piece as that piece.
  AG_SPLINE *a = MakeLine(2, {0, 0}, {1, 0}, 0, 1);
  AG_SPLINE *b = MakeSpline(2, 2, {1, 1, 2, 2}, {1, 0, 1.5, 1, 2, 0});
  AG_SPLINE *c = MakeLine(2, {2, 0}, {2, -1}, 2, 3);
  CurvePtr crv(MakeCurve(2, {a, b, c}));
  HeapNurb joined;
  ASSERT_EQ(AF_ConvertAG_ObjectToNurb(crv.get(), &joined.n), 0);
  EXPECT_EQ(joined.n.order, 3);
  double t0, t1;
  AF_GetNurbDomain(&joined.n, &t0, &t1);
  EXPECT_EQ(t0, 0);
  EXPECT_EQ(t1, 3);
  EXPECT_LT(MaxDeviation(crv.get(), joined.n, 300), 1e-12);
  CurvePtr one(MakeCurve(2, {MakeSpline(2, 2, {1, 1, 2, 2}, {1, 0, 1.5, 1, 2, 0})}));
  HeapNurb piece;
  ASSERT_EQ(AF_ConvertAG_ObjectToNurb(one.get(), &piece.n), 0);
  EXPECT_EQ(piece.n.cv_count, 3);
  EXPECT_EQ(Vec(piece.n.knot, piece.n.knot + 4), (Vec{1, 1, 2, 2}));
  // Result checking is restored.
  EXPECT_EQ(ag_check_enabled(), 1);
  // A point list is no curve object: refused without report.
  AG_CP_LIST *cpl = nullptr;
  const double pts[] = {0, 0, 1, 1};
  ASSERT_EQ(ag_con_cp_list(2, 2, pts, &cpl), 0);
  ObPtr list(cpl);
  MessageCapture capture;
  HeapNurb none;
  EXPECT_EQ(AF_ConvertAG_ObjectToNurb(cpl, &none.n), AF_ILLEGAL_INPUT);
  EXPECT_EQ(capture.errors(), 0u);
  EXPECT_EQ(AF_ConvertAG_ObjectToNurb(nullptr, &none.n), AF_ILLEGAL_INPUT);
  EXPECT_EQ(capture.Last(), "ILLEGAL INPUT: (!(!ob)) failed");
  EXPECT_EQ(AF_ConvertAG_ObjectToNurb(cpl, nullptr), AF_ILLEGAL_INPUT);
  EXPECT_EQ(capture.Last(), "ILLEGAL INPUT: (!(!pNurb)) failed");
}

TEST(Polyline, TwoOpenPointsGiveALine) {
  const double P[] = {1, 2, 3, 4, 6, 3};
  AF_NURB *n = nullptr;
  ASSERT_EQ(AF_ConvertPolylineToNurb(3, 2, P, 0.01, 0, nullptr, nullptr, 1, &n), 0);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->order, 2);
  EXPECT_EQ(n->is_rat, 0);
  EXPECT_EQ(Vec(n->knot, n->knot + 2), (Vec{0, 5}));
  EXPECT_EQ(Vec(n->cv, n->cv + 6), Vec(P, P + 6));
  free(n->cv);
  free(n->knot);
  free(n);
}

TEST(Polyline, RefusedInput) {
  const double P[] = {0, 0, 1, 0};
  AF_NURB *n = reinterpret_cast<AF_NURB *>(1);
  MessageCapture capture;
  EXPECT_EQ(AF_ConvertPolylineToNurb(2, 2, P, 0.01, 1, nullptr, nullptr, 0, &n), AF_ILLEGAL_INPUT);
  EXPECT_EQ(capture.Last(), "ILLEGAL INPUT: (!(is_closed && point_count == 2)) failed");
  EXPECT_EQ(n, nullptr);
  EXPECT_EQ(AF_ConvertPolylineToNurb(2, 1, P, 0.01, 0, nullptr, nullptr, 0, &n), AF_ILLEGAL_INPUT);
  EXPECT_EQ(capture.Last(), "ILLEGAL INPUT: (!(point_count < 2)) failed");
  EXPECT_EQ(AF_ConvertPolylineToNurb(2, 2, P, 0.01, 0, nullptr, nullptr, 0, nullptr),
            AF_ILLEGAL_INPUT);
  EXPECT_EQ(capture.Last(), "ILLEGAL INPUT: (!(!nurb_addr)) failed");
  // A repeated point: the kernel builds no curve.
  const double Q[] = {0, 0, 1, 0, 1, 0, 2, 1};
  capture.Clear();
  EXPECT_EQ(AF_ConvertPolylineToNurb(2, 4, Q, 0.01, 0, nullptr, nullptr, 1, &n), -1);
  EXPECT_EQ(n, nullptr);
  EXPECT_EQ(capture.errors(), 0u);
}

/* Points on a circle of radius 2, n of them over the given angle. */
Vec ArcPoints(int n, double angle) {
  Vec P;
  for (int i = 0; i < n; i++) {
    const double a = angle * i / (angle >= 2 * M_PI ? n : n - 1);
    P.insert(P.end(), {2 * cos(a), 2 * sin(a)});
  }
  return P;
}

TEST(Polyline, CubicThroughThePointsWithinTolerance) {
  struct Case {
    const char *name;
    int closed;
    int spacing;
    bool tangents;
  } cases[] = {
      {"open, uniform", 0, 0, false},
      {"open, chord", 0, 1, false},
      {"open, square roots, tangents", 0, 2, true},
      {"closed", 1, 1, false},
  };
  for (const Case &k : cases) {
    const int count = 12;
    const Vec P = ArcPoints(count, k.closed ? 2 * M_PI : M_PI);
    // Tangents of the arc at its ends, deliberately not unit: the fitter
    // normalises copies and leaves the caller's values alone.
    const double T0[] = {0, 3}, T1[] = {0, -3};
    AF_NURB *n = nullptr;
    const double tol = 1e-4;
    ASSERT_EQ(AF_ConvertPolylineToNurb(2, count, P.data(), tol, k.closed, k.tangents ? T0 : nullptr,
                                       k.tangents ? T1 : nullptr, k.spacing, &n),
              0)
        << k.name;
    EXPECT_EQ(T0[1], 3);
    EXPECT_EQ(n->order, 4) << k.name;
    // Every point lies within tol of the curve: sample finely and take
    // the nearest sample.
    double t0, t1;
    AF_GetNurbDomain(n, &t0, &t1);
    const int samples = 4000;
    std::vector<Vec> S;
    for (int i = 0; i <= samples; i++) S.push_back(NurbPoint(*n, t0 + (t1 - t0) * i / samples));
    for (int p = 0; p < count; p++) {
      const Vec Pp(P.begin() + 2 * p, P.begin() + 2 * p + 2);
      double best = 1e300;
      for (const Vec &s : S) best = fmin(best, Distance(Pp, s));
      EXPECT_LT(best, tol + 2e-3) << k.name << " point " << p;
    }
    // Closed curves end where they start.
    if (k.closed) {
      EXPECT_LT(Distance(S.front(), S.back()), 1e-12) << k.name;
    }
    free(n->cv);
    free(n->knot);
    free(n);
  }
}

TEST(Polyline, KnotSpacingReachesTheKernel) {
  // A zigzag of uneven chords: with a tiny tolerance the interpolant comes
  // back and its knots show the spacing: uniform (0) equal steps, chord
  // lengths (1) the distances, square roots (2) their roots.
  const double P[] = {0, 0, 1, 1, 4, -1, 5, 0.5, 7, 2, 8, 0};
  Vec chords;
  for (int i = 0; i < 5; i++) chords.push_back(hypot(P[2 * i + 2] - P[2 * i], P[2 * i + 3] - P[2 * i + 1]));
  for (int spacing : {0, 1, 2}) {
    AF_NURB *n = nullptr;
    ASSERT_EQ(AF_ConvertPolylineToNurb(2, 6, P, 1e-12, 0, nullptr, nullptr, spacing, &n), 0);
    ASSERT_EQ(n->cv_count, 8) << spacing;
    for (int i = 1; i < 5; i++) {
      const double ratio = (n->knot[3 + i] - n->knot[2 + i]) / (n->knot[3] - n->knot[2]);
      const double want = spacing == 0   ? 1.0
                          : spacing == 1 ? chords[i] / chords[0]
                                         : sqrt(chords[i] / chords[0]);
      EXPECT_NEAR(ratio, want, 1e-12) << "spacing " << spacing << " step " << i;
    }
    free(n->cv);
    free(n->knot);
    free(n);
  }
}

}  // namespace
