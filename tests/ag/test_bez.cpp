// Span Bezier and power forms, the homogeneous switches, power-basis
// polynomials, and the Bezier and box caches: extracted spans must lie on
// their splines, round trips must restore the points, and a cached record
// must carry nothing of its last user into its next one.
#include <gtest/gtest.h>
#include <math.h>

#include <random>
#include <vector>

#include "ag/ag.h"
#include "ag_test_util.h"
#include "spline_fixtures.h"

namespace {

// The result holds bs->dim coordinates with the weight divided out, so curves stored with rat 0, 1
// and -1 can be compared directly. Evaluation moves the spline's cursor, so a caller that relies
// on bs->node must set it again afterwards.
std::vector<double> Eval(AG_SPLINE *bs, double t) {
  std::vector<double> P(bs->dim);
  EXPECT_GE(ag_eval1_0(t, bs, P.data()), 0);
  return P;
}

/* A cubic in 3D on [0, 4] with knots 1, 2 (double) and 3, stored as rat
 * asks. */
AG_SPLINE *Cubic(int rat) {
  std::vector<double> pts;
  // Each row is x, y, z and weight. Eight points of degree 3 take ten knots here (points + degree
  // - 1), so each end knot is written three times, not four.
  const double raw[8][4] = {{0, 0, 0, 1}, {1, 2, 0, 2},  {2, -1, 1, 0.5}, {3, 1, 2, 1.5},
                            {4, 3, 0, 1}, {5, 0, 1, 0.7}, {6, 2, 2, 1},  {7, 1, 0, 1.2}};
  for (const auto &p : raw) {
    // With rat -1 the weight is multiplied in: (2, -1, 1) with weight 0.5 is stored as (1, -0.5,
    // 0.5, 0.5). Rat 1 and -1 therefore give the same curve, while rat 0 drops the weights and
    // gives another.
    for (int c = 0; c < 3; c++) pts.push_back(rat == -1 ? p[c] * p[3] : p[c]);
    if (rat) pts.push_back(p[3]);
  }
  return MakeSpline(3, 3, {0, 0, 0, 1, 2, 2, 3, 4, 4, 4}, pts, rat);
}

/* Points of a one-span record over its own knots, compared with the
 * spline's over [a, b]. */
void ExpectSpanOnSpline(AG_SPLINE *bez, AG_SPLINE *bs, double a, double b) {
  for (int i = 0; i <= 16; i++) {
    const double t = a + (b - a) * i / 16;
    // The same fraction of both ranges is compared, so the record's knots need not equal a and b.
    // The 17 samples include both ends.
    const double s = *bez->node0->t + (*bez->noden->t - *bez->node0->t) * i / 16;
    bez->node = bez->node0;
    std::vector<double> P(bez->dim);
    ASSERT_EQ(ag_eval_bs_side(s, bez, P.data()), 0);
    const std::vector<double> Q = Eval(bs, t);
    // A fatal assertion leaves only this helper; the calling test carries on after it.
    for (int c = 0; c < bs->dim; c++) ASSERT_NEAR(P[c], Q[c], 1e-12) << "t " << t;
  }
}

TEST(BezSpan, EveryNonEmptySpanIsItsSplinesPiece) {
  for (int rat : {0, 1, -1}) {
    SplinePtr bs(Cubic(rat));
    AG_SPLINE *bez = nullptr;
    // The nodes start at 0, 1, 2, 2 and 3, so the third one visited begins the zero-length span.
    // The last node begins no span and is left out.
    for (AG_CNODE *x = bs->node0; x != bs->noden; x = x->next) {
      // The span to extract is chosen by the cursor, which the evaluations further down move, so
      // it is set on every pass.
      bs->node = x;
      AG_SPLINE *b = ag_bs_bez_span(bs.get(), bez);
      if (x->t == x->next->t) {
        EXPECT_EQ(b, nullptr) << "zero-length span";
        continue;
      }
      ASSERT_NE(b, nullptr);
      // The record made for the first span is passed in again for later ones. A null result must
      // not overwrite it, or the record would be lost.
      bez = b;
      EXPECT_EQ(*bez->node0->t, *x->t);
      EXPECT_EQ(*bez->noden->t, *x->next->t);
      EXPECT_EQ(bez->rat, rat);
      // End points are the spline's points at the span's ends.
      std::vector<double> P0 = Eval(bs.get(), *x->t), P1 = Eval(bs.get(), *x->next->t);
      const double *E0 = bez->node0->Pw, *E1 = ag_bs_last_node(bez)->Pw;
      // Only rat -1 keeps its control points multiplied by the weight; for rat 1 the coordinates
      // in Pw are already plain.
      const double w0 = rat == -1 ? E0[3] : 1, w1 = rat == -1 ? E1[3] : 1;
      for (int c = 0; c < 3; c++) {
        EXPECT_NEAR(E0[c] / w0, P0[c], 1e-12);
        EXPECT_NEAR(E1[c] / w1, P1[c], 1e-12);
      }
      ExpectSpanOnSpline(bez, bs.get(), *x->t, *x->next->t);
    }
    ag_ret_bez(&bez);
  }
}

TEST(BezSpan, AnAlreadyBezierSpanIsCopiedUnchanged) {
  // Both end knots are repeated as often as the degree and nothing lies between them, so these are
  // Bezier points already and the comparison can be exact.
  SplinePtr bs(MakeSpline(2, 2, {0, 0, 1, 1}, {0, 0, 1, 2, 3, 1}));
  AG_SPLINE *bez = ag_bs_bez_span(bs.get(), nullptr);
  ASSERT_NE(bez, nullptr);
  for (int i = 0; i < 3; i++)
    for (int c = 0; c < 2; c++) EXPECT_EQ(ControlPoint(bez, i)[c], ControlPoint(bs.get(), i)[c]);
  ag_ret_bez(&bez);
}

TEST(PowToBez, SubIntervalsOfASpan) {
  SplinePtr bs(Cubic(1));
  ag_bs_find_node(2.5, bs.get());
  // Starting at -1 shows that the call really writes the 0 expected below.
  int status = -1;
  AG_SPLINE *b = ag_bs_pow_to_bez(bs.get(), 2.25, 2.75, nullptr, &status);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(*b->node0->t, 2.25);
  EXPECT_EQ(*b->noden->t, 2.75);
  ExpectSpanOnSpline(b, bs.get(), 2.25, 2.75);
  // Reaching past both ends is the whole span.
  AG_SPLINE *whole = ag_bs_pow_to_bez(bs.get(), 1.0, 9.0, b, &status);
  // The record passed in is the one returned, so b is still the single pointer to give back at the
  // end.
  ASSERT_EQ(whole, b);
  EXPECT_EQ(*b->node0->t, 2.0);
  EXPECT_EQ(*b->noden->t, 3.0);
  ExpectSpanOnSpline(b, bs.get(), 2.0, 3.0);
  ag_ret_bez(&b);
  // Intervals that do not reach 1e-10 into the span (the evaluations
  // above moved the cursor).
  ag_bs_find_node(2.5, bs.get());
  // The interval overlaps the span [2, 3] by 5e-11, which is under the 1e-10 limit and so counts
  // as no overlap.
  EXPECT_EQ(ag_bs_pow_to_bez(bs.get(), 0.0, 2.0 + 5e-11, nullptr, &status), nullptr);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(ag_bs_pow_to_bez(bs.get(), 3.0 - 5e-11, 4.0, nullptr, &status), nullptr);
  EXPECT_EQ(status, 2);
  // A zero-length span.
  bs->node = bs->node0->next->next;
  ASSERT_EQ(bs->node->t, bs->node->next->t);
  // The interval covers the span completely, so status 1 comes from the span's own length, unlike
  // the 2 above.
  EXPECT_EQ(ag_bs_pow_to_bez(bs.get(), 0.0, 4.0, nullptr, &status), nullptr);
  EXPECT_EQ(status, 1);
}

TEST(PowerForm, BezierToPowerAndBackRestoresThePoints) {
  SplinePtr src(MakeSpline(3, 3, {0, 0, 0, 1, 1, 1},
                           {1, 2, 3, -1, 0.5, 2, 4, -2, 1, 0.25, 3, -1}, 0, 0, AG_BEZIER01));
  // The conversions below work in place, so they run on a copy and src stays as the reference.
  AG_SPLINE *b = ag_bs_copy_bez(src.get(), nullptr);
  ASSERT_NE(b, nullptr);
  ag_bs_bez_to_pow(b);
  EXPECT_EQ(b->ctype, AG_POWER01);
  // The power form evaluates like the Bezier.
  for (double t : {0.0, 0.3, 1.0}) {
    std::vector<double> P(3);
    AG_CPOINT rec = {nullptr, nullptr, P.data()};
    ASSERT_EQ(ag_eval_crv(t, 0, b, &rec), 0);
    const std::vector<double> Q = Eval(src.get(), t);
    for (int c = 0; c < 3; c++) EXPECT_NEAR(P[c], Q[c], 1e-13);
  }
  ag_bs_from_pow(b);
  EXPECT_EQ(b->ctype, AG_BEZIER01);
  for (int i = 0; i < 4; i++)
    for (int c = 0; c < 3; c++) EXPECT_NEAR(ControlPoint(b, i)[c], ControlPoint(src.get(), i)[c], 1e-14);
  ag_ret_bez(&b);
}

TEST(PowerForm, RationalSpanThroughPowerFormKeepsTheCurve) {
  SplinePtr bs(Cubic(1));
  ag_bs_find_node(3.5, bs.get());
  int status = -1;
  AG_SPLINE *p = ag_bs_pow_span(bs.get(), nullptr, &status);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(p->ctype, AG_POWER);
  // A rational span in power form carries its weights multiplied in; converting back divides them
  // out again and restores rat 1.
  EXPECT_EQ(p->rat, -1);
  ag_bs_from_pow(p);
  EXPECT_EQ(p->rat, 1);
  ExpectSpanOnSpline(p, bs.get(), 3.0, 4.0);
  ag_ret_bez(&p);
}

TEST(Homogeneous, SwitchesRoundTripAndKeepTheCurve) {
  SplinePtr bs(Cubic(1));
  SplinePtr ref(Cubic(1));
  ag_bs_to_homog(bs.get());
  EXPECT_EQ(bs->rat, -1);
  for (double t : {0.1, 1.7, 3.9}) {
    std::vector<double> P = Eval(bs.get(), t), Q = Eval(ref.get(), t);
    for (int c = 0; c < 3; c++) EXPECT_NEAR(P[c], Q[c], 1e-13);
  }
  ag_bs_to_nonhomog(bs.get());
  EXPECT_EQ(bs->rat, 1);
  for (int i = 0; i < 8; i++)
    for (int c = 0; c < 4; c++) EXPECT_NEAR(ControlPoint(bs.get(), i)[c], ControlPoint(ref.get(), i)[c], 1e-15);
}

TEST(PowerPolynomials, ProductsSumsScalesAndDerivatives) {
  double out[8];
  int n = 99;
  // Coefficients run from the constant term up: (1 + s)(1 - s) = 1 - s^2, giving 1, 0, -1.
  const double a[] = {1, 1}, b[] = {1, -1};
  ASSERT_EQ(ag_pow_mul(a, 1, b, 1, out, &n), 0);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], -1);
  EXPECT_EQ(ag_pow_mul(a, -1, b, 1, out, &n), -1);
  // Degree -1 stands for the zero polynomial, and a factor of negative zero must produce it too.
  ag_pow_scale(-0.0, a, 1, out, &n);
  EXPECT_EQ(n, -1);
  const double c3[] = {1, 2, 3, 4};
  ag_pow_add(a, 1, c3, 3, out, &n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(std::vector<double>(out, out + 4), (std::vector<double>{2, 3, 3, 4}));
  // Terms beyond the shorter operand count as zero, so the second operand's upper coefficients
  // come out negated: 1 - 1, 1 - 2, 0 - 3, 0 - 4.
  ag_pow_sub(a, 1, c3, 3, out, &n);
  EXPECT_EQ(std::vector<double>(out, out + 4), (std::vector<double>{0, -1, -3, -4}));
  ag_pow_deriv1(c3, 3, out, &n);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(std::vector<double>(out, out + 3), (std::vector<double>{2, 6, 12}));
  ag_pow_deriv1(c3, 0, out, &n);
  EXPECT_EQ(n, -1);
  const double d[] = {5, 4, 6, 12};
  // The k-th derivative is divided by k!: 5, 4, 6 / 2 = 3 and 12 / 6 = 2.
  ag_drv_to_taylor(d, out, 3);
  EXPECT_EQ(std::vector<double>(out, out + 4), (std::vector<double>{5, 4, 3, 2}));
}

TEST(PowerPolynomials, DotWeightsAndDerivativeSpans) {
  // A = (s, s^2), B = (1, s): A . B = s + s^3.
  SplinePtr A(MakeSpline(2, 2, {0, 0, 1, 1}, {0, 0, 1, 0, 0, 1}, 0, 0, AG_POWER01));
  SplinePtr B(MakeSpline(2, 1, {0, 1}, {1, 0, 0, 1}, 0, 0, AG_POWER01));
  double out[4];
  int n = 0;
  ASSERT_EQ(ag_pow_dot(A.get(), B.get(), out, &n, 2), 0);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(std::vector<double>(out, out + 4), (std::vector<double>{0, 1, 0, 1}));
  // A has no weights, so its weight polynomial is the constant 1.
  ag_pow_weights(A.get(), out, &n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(out[0], 1);
  // In power form the control points are coefficients: the derivative (1, 2s) has the points (1,
  // 0) and (0, 2).
  AG_SPLINE *D = ag_pow_deriv(A.get(), nullptr);
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->m, 1);
  EXPECT_EQ(ControlPoint(D, 0)[0], 1);
  EXPECT_EQ(ControlPoint(D, 1)[1], 2);
  ag_ret_bez(&D);
}

TEST(BezierCache, ARecordReturnsCleanAndAFullListDeletes) {
  // The cache outlives a single test, so it is emptied first to make the counts below exact.
  ag_bez_cache_free();
  const int m = 7, kind = 3;
  std::vector<AG_SPLINE *> taken;
  for (int i = 0; i < 11; i++) taken.push_back(ag_get_bez(m, 0, 0, kind));
  // Dirty one: a ring, a property, an owner, knots and a computed box.
  AG_SPLINE *other = ag_get_bez(m, 0, 0, kind);
  taken[0]->next = other;
  taken[0]->prev = other;
  other->next = other->prev = taken[0];
  ag_prop_add(&taken[0]->prop, ag_mem_alloc(8), 99, 8, 0);
  taken[0]->mbk_hanger = &taken;
  *taken[0]->node0->t = 5;
  // The loop takes references because ag_ret_bez receives the address of the pointer. Ten records
  // fill the list, and the eleventh finds it full.
  for (AG_SPLINE *&bs : taken) EXPECT_EQ(ag_ret_bez(&bs), 0);
  EXPECT_EQ(ag_bez_cache_count(m, kind), 10) << "the eleventh was deleted";
  EXPECT_EQ(other->next, other) << "cut out of its ring";
  // The kind is the dimension plus one for a weight, so a rational 2D record draws on the same
  // list as the plain 3D ones returned above.
  AG_SPLINE *again = ag_get_bez(m, 1, AG_BEZIER, kind - 1);
  EXPECT_EQ(ag_bez_cache_count(m, kind), 9);
  EXPECT_EQ(again->next, again);
  EXPECT_EQ(again->prop, nullptr);
  EXPECT_EQ(again->mbk_hanger, nullptr);
  EXPECT_EQ(again->rat, 1);
  EXPECT_EQ(again->dim, kind - 1);
  EXPECT_EQ(again->ctype, AG_BEZIER);
  EXPECT_EQ(*again->node0->t, 0.0);
  EXPECT_EQ(*again->noden->t, 1.0);
  EXPECT_EQ(again->node, again->node0);
  ASSERT_NE(again->box, nullptr);
  EXPECT_GT(again->box->min[0], again->box->max[0]);
  ag_ret_bez(&again);
  // The list went from 9 back to 10 with the return above, so this record finds it full.
  ag_ret_bez(&other);
  // Kind 5 (a rational 4D record) is never cached.
  AG_SPLINE *wide = ag_get_bez(3, 1, 0, 4);
  ag_ret_bez(&wide);
  EXPECT_EQ(wide, nullptr);
  EXPECT_EQ(ag_bez_cache_count(3, 5), 0);
  ag_bez_cache_free();
  EXPECT_EQ(ag_bez_cache_count(m, kind), 0);
}

TEST(BoxCache, BoxesComeBackEmpty) {
  ag_box_cache_free();
  AG_MMBOX *box = ag_box_cache_get(3);
  // Real limits are stored so that the check after the next get shows they were reset; an empty
  // box has min above max.
  box->min[0] = -5;
  box->max[0] = 5;
  ag_box_cache_ret(&box, 3);
  EXPECT_EQ(box, nullptr);
  EXPECT_EQ(ag_box_cache_count(3), 1);
  box = ag_box_cache_get(3);
  EXPECT_GT(box->min[0], box->max[0]);
  ag_box_cache_ret(&box, 3);
  AG_MMBOX *big = ag_box_cache_get(7);
  ag_box_cache_ret(&big, 7);
  EXPECT_EQ(ag_box_cache_count(7), 0);
  ag_box_cache_free();
}

TEST(CopyBez, OneSpanCopiesIntoCacheRecordsAndGivenOnes) {
  SplinePtr src(MakeSpline(2, 2, {3, 3, 5, 5}, {0, 0, 1, 2, 2, 0}));
  ag_box(src.get());
  AG_SPLINE *c = ag_bs_copy_bez(src.get(), nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(*c->node0->t, 3);
  EXPECT_EQ(*c->noden->t, 5);
  // The 2 is the height of the middle control point. The curve itself rises only to 1, so the box
  // bounds the control points.
  EXPECT_EQ(c->box->max[1], 2);
  // The inner knot at 1 makes two spans, which the copy refuses with null.
  SplinePtr multi(MakeSpline(2, 2, {0, 0, 1, 2, 2}, {0, 0, 1, 2, 2, 0, 3, 3}));
  EXPECT_EQ(ag_bs_copy_bez(multi.get(), nullptr), nullptr);
  EXPECT_EQ(ag_bs_copy_bez(src.get(), c), c);
  ag_ret_bez(&c);
}

}  // namespace
