// Editing splines and curves without moving them: shifts, reversal and
// flips (c_rev(-t) = c(t)), the negative shift that restores a reversed
// curve's domain, linear knot maps, one-step degree elevation (every point
// kept, every knot one deeper), weight normalisation, an added coordinate,
// snapping nearly equal knots, welding ends, and flips through the
// generic operation.
#include <gtest/gtest.h>
#include <math.h>

#include <random>

#include "ag/ag.h"
#include "ag_test_util.h"
#include "spline_fixtures.h"

namespace {

/* A random clamped spline of degree m, n spans, on [t0, t0 + n], in the
 * storage rat asks for (weights in [0.5, 2]). */
AG_SPLINE *RandomSpline(int dim, int m, int n, int rat, double t0, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(-1, 1), wt(0.5, 2.0);
  std::vector<double> pts;
  for (int i = 0; i < m + n; i++) {
    double w = rat ? wt(rng) : 1.0;
    for (int c = 0; c < dim; c++) pts.push_back(u(rng) * (rat == -1 ? w : 1.0));
    if (rat) pts.push_back(w);
  }
  std::vector<double> knots;
  for (int i = 0; i < m - 1; i++) knots.push_back(t0);
  for (int i = 0; i <= n; i++) knots.push_back(t0 + i + (i > 0 && i < n ? 0.3 * u(rng) : 0.0));
  for (int i = 0; i < m - 1; i++) knots.push_back(t0 + n);
  return MakeSpline(dim, m, knots, pts, rat);
}

std::vector<double> At(AG_OB *ob, double t, int side = 1) {
  double P[4] = {0, 0, 0, 0};
  double *out[1] = {P};
  EXPECT_GE(ag_eval1_side(t, ob, side, 0, out), 0);
  return std::vector<double>(P, P + 4);
}

double Dist(const std::vector<double> &a, const std::vector<double> &b) {
  double s = 0.0;
  for (size_t i = 0; i < a.size(); i++) s += (a[i] - b[i]) * (a[i] - b[i]);
  return sqrt(s);
}

std::vector<double> Domain(AG_OB *ob) {
  double d[2] = {0, 0};
  EXPECT_EQ(ag_domain(ob, d), 0);
  return {d[0], d[1]};
}

TEST(Reverse, SplineDomainsAndPoints) {
  for (int rat : {0, 1, -1}) {
    SCOPED_TRACE(rat);
    SplinePtr bs(RandomSpline(3, 3, 3, rat, 2.0, 11 + rat));
    SplinePtr rev(ag_bs_copy(bs.get(), nullptr, nullptr));
    ag_bs_reverse(rev.get());
    EXPECT_EQ(Domain(rev.get()), (std::vector<double>{-5, -2}));
    EXPECT_EQ(rev->node, rev->node0);
    EXPECT_EQ(ag_check(rev.get()), 0);
    for (double t = 2.0; t <= 5.0; t += 0.0625)
      EXPECT_LT(Dist(At(rev.get(), -t), At(bs.get(), t)), 1e-13) << t;
    SplinePtr flip(ag_bs_copy(bs.get(), nullptr, nullptr));
    ag_bs_flip(flip.get());
    EXPECT_EQ(Domain(flip.get()), (std::vector<double>{2, 5}));
    EXPECT_LT(Dist(At(flip.get(), 2.0), At(bs.get(), 5.0)), 1e-13);
    // Runs survive: reversing twice restores the node knots.
    ag_bs_reverse(rev.get());
    EXPECT_EQ(NodeKnots(rev.get()), NodeKnots(bs.get()));
    EXPECT_EQ(Runs(rev.get()), Runs(bs.get()));
  }
}

TEST(Reverse, EvenAndOddSpanCounts) {
  for (int n : {1, 2, 4, 5}) {
    SplinePtr bs(RandomSpline(2, 2, n, 0, 0.0, n));
    SplinePtr rev(ag_bs_copy(bs.get(), nullptr, nullptr));
    ag_bs_reverse(rev.get());
    EXPECT_EQ(ag_check(rev.get()), 0) << n;
    for (double t = 0.0; t <= n; t += 0.125)
      EXPECT_LT(Dist(At(rev.get(), -t), At(bs.get(), t)), 1e-13) << n << " " << t;
  }
}

CurvePtr RandomCurve(double t0) {
  AG_SPLINE *a = RandomSpline(3, 3, 2, 0, t0, 1);
  AG_SPLINE *b = RandomSpline(3, 2, 1, 0, t0 + 2, 2);
  // b starts where a ends.
  ag_v_copy(ag_bs_last_cp(a), b->node0->Pw, 3);
  return CurvePtr(MakeCurve(3, {a, b}));
}

TEST(Reverse, CurveReverseFlipAndNegativeShift) {
  CurvePtr crv = RandomCurve(2.0);
  ASSERT_EQ(Domain(crv.get()), (std::vector<double>{2, 5}));
  ObPtr copy(ag_ob_copy(crv.get()));
  AG_SPLINE *old_first = crv->bs0;
  EXPECT_EQ(ag_crv_reverse(crv.get()), old_first);
  EXPECT_EQ(crv->bs0, old_first->next);  // the old last piece, reversed
  EXPECT_EQ(Domain(crv.get()), (std::vector<double>{-5, -2}));
  EXPECT_EQ(ag_check(crv.get()), 0);
  for (double t = 2.0; t <= 5.0; t += 0.0625)
    EXPECT_LT(Dist(At(crv.get(), -t), At(copy.get(), t)), 1e-13) << t;
  ag_crv_dom_negshift(crv.get());
  EXPECT_EQ(Domain(crv.get()), (std::vector<double>{2, 5}));
  for (double t = 2.0; t <= 5.0; t += 0.0625)
    EXPECT_LT(Dist(At(crv.get(), 7.0 - t), At(copy.get(), t)), 1e-13) << t;

  AG_OB *ob = copy.get();
  EXPECT_EQ(ag_ob_flip(&ob), 0);
  EXPECT_EQ(ag_compare(ob, crv.get()), 0);
  CurvePtr empty(ag_bld_crv(3));
  EXPECT_EQ(ag_crv_reverse(empty.get()), empty.get());
}

TEST(Shift, SplinesAndCurvesKeepTheirShape) {
  CurvePtr crv = RandomCurve(0.0);
  ObPtr copy(ag_ob_copy(crv.get()));
  ag_crv_set_start(-1.5, crv.get());
  EXPECT_EQ(Domain(crv.get()), (std::vector<double>{-1.5, 1.5}));
  EXPECT_EQ(ag_check(crv.get()), 0);
  for (double t = 0.0; t <= 3.0; t += 0.125)
    EXPECT_LT(Dist(At(crv.get(), t - 1.5), At(copy.get(), t)), 1e-13);
  EXPECT_EQ(ag_crv_lowest_first(crv.get()), 0);
  crv->bs0 = crv->bs0->next;
  EXPECT_EQ(ag_crv_lowest_first(crv.get()), 1);
  EXPECT_EQ(crv->bs0, crv->bs);
}

TEST(KnotMaps, UnitIntervalAndAffine) {
  SplinePtr bs(RandomSpline(2, 3, 4, 1, 3.0, 5));
  SplinePtr ref(ag_bs_copy(bs.get(), nullptr, nullptr));
  ag_bs_reparam01(bs.get());
  EXPECT_EQ(Domain(bs.get()), (std::vector<double>{0, 1}));
  for (double s = 0; s <= 1.0; s += 1.0 / 32)
    EXPECT_LT(Dist(At(bs.get(), s), At(ref.get(), 3.0 + 4.0 * s)), 1e-13);
  ag_bs_set_dom_ends(bs.get(), -2.0, 6.0);
  EXPECT_EQ(Domain(bs.get()), (std::vector<double>{-2, 6}));
  ag_bs_reparam(bs.get(), 3.0, 7.0);
  EXPECT_EQ(Domain(bs.get()), (std::vector<double>{3, 7}));
  EXPECT_EQ(ag_compare(bs.get(), ref.get()), 0);
}

TEST(RaiseDegree, EveryPointKeptAndEveryRunDeeper) {
  for (int rat : {0, 1, -1}) {
    for (int m : {1, 2, 3}) {
      SCOPED_TRACE(testing::Message() << "rat " << rat << " m " << m);
      SplinePtr bs(RandomSpline(3, m, 4, rat, 0.0, 31 * m + rat));
      // A double interior knot as well (a C0 joint for m = 2).
      SplinePtr raised(ag_bs_raise_degree(bs.get()));
      ASSERT_TRUE(raised);
      EXPECT_EQ(raised->m, m + 1);
      EXPECT_EQ(raised->rat, rat);
      // A raised polyline keeps its kinks, which the G1 test reports.
      ag_bs_g1_check_off();
      EXPECT_EQ(ag_check(raised.get()), 0);
      ag_bs_g1_check_on();
      std::vector<int> expect = Runs(bs.get());
      for (int &k : expect) k++;
      EXPECT_EQ(Runs(raised.get()), expect);
      for (double t = 0.0; t <= 4.0; t += 1.0 / 64)
        EXPECT_LT(Dist(At(raised.get(), t), At(bs.get(), t)), 1e-12) << t;
    }
  }
}

TEST(RaiseDegree, QuadraticToQuarticWithAJoint) {
  SplinePtr bs(MakeSpline(2, 2, {0, 0, 1, 1, 2, 3, 3}, {0, 0, 1, 2, 2, 0, 3, 1, 4, -1, 5, 0}));
  ASSERT_TRUE(bs);
  SplinePtr cubic(ag_bs_raise_degree(bs.get()));
  SplinePtr quartic(ag_bs_raise_degree(cubic.get()));
  ASSERT_TRUE(quartic);
  EXPECT_EQ(quartic->m, 4);
  // Each distinct knot has two more nodes.
  EXPECT_EQ(Runs(quartic.get()), (std::vector<int>{4, 4, 3, 4}));
  for (double t = 0.0; t <= 3.0; t += 1.0 / 64)
    EXPECT_LT(Dist(At(quartic.get(), t), At(bs.get(), t)), 1e-12) << t;
  // The C0 joint at 1 stays where it was from both sides.
  EXPECT_LT(Dist(At(quartic.get(), 1.0, -1), At(bs.get(), 1.0, -1)), 1e-13);
}

TEST(Weights, NormaliseToAverageOne) {
  SplinePtr bs(MakeSpline(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1, 1, 2, 2, 0, 3}, 1));
  SplinePtr ref(ag_bs_copy(bs.get(), nullptr, nullptr));
  ag_bs_norm_weights(bs.get());
  EXPECT_DOUBLE_EQ(ControlPoint(bs.get(), 0)[2], 0.5);
  EXPECT_DOUBLE_EQ(ControlPoint(bs.get(), 1)[2], 1.0);
  EXPECT_DOUBLE_EQ(ControlPoint(bs.get(), 2)[2], 1.5);
  for (double t = 0; t <= 1.0; t += 1.0 / 16) EXPECT_LT(Dist(At(bs.get(), t), At(ref.get(), t)), 1e-14);
  SplinePtr hom(RandomSpline(2, 2, 3, -1, 0.0, 4));
  SplinePtr href(ag_bs_copy(hom.get(), nullptr, nullptr));
  ag_bs_norm_weights(hom.get());
  double sum = 0.0;
  for (AG_CNODE *x = hom->node0; x; x = x->next) sum += x->Pw[2];
  EXPECT_NEAR(sum / 5.0, 1.0, 1e-14);
  for (double t = 0; t <= 3.0; t += 1.0 / 16) EXPECT_LT(Dist(At(hom.get(), t), At(href.get(), t)), 1e-14);
}

TEST(AddDim, SplinesAndCurvesGainACoordinate) {
  CurvePtr crv = RandomCurve(0.0);
  ObPtr copy(ag_ob_copy(crv.get()));
  ASSERT_EQ(ag_crv_add_dim(crv.get(), 4.5), 0);
  EXPECT_EQ(crv->dim, 4);
  EXPECT_EQ(ag_check(crv.get()), 0);
  for (double t = 0.0; t <= 3.0; t += 0.25) {
    std::vector<double> p = At(crv.get(), t), q = At(copy.get(), t);
    EXPECT_EQ(p[3], 4.5);
    p.resize(3);
    q.resize(3);
    EXPECT_LT(Dist(p, q), 1e-14);
  }
  SplinePtr rat(RandomSpline(2, 2, 2, 1, 0.0, 9));
  const double w = ControlPoint(rat.get(), 1)[2];
  ASSERT_EQ(ag_bs_add_dim(rat.get(), -1.0), 0);
  EXPECT_EQ(ControlPoint(rat.get(), 1)[2], -1.0);
  EXPECT_EQ(ControlPoint(rat.get(), 1)[3], w);
}

TEST(MeetWeighted, NearKnotsMoveToTheWeightedMean) {
  SplinePtr a(MakeSpline(1, 2, {0, 0, 0.5, 1, 1}, {0, 1, 2, 3}));
  SplinePtr b(MakeSpline(1, 2, {0, 0, 0.50001, 1, 1}, {0, 1, 2, 3}));
  ag_bs_meet_weighted(a.get(), 1e-4, b.get(), 1e-4);
  EXPECT_NEAR(*a->node0->next->t, 0.500005, 1e-15);
  EXPECT_EQ(*a->node0->next->t, *b->node0->next->t);
  // The larger tolerance moves more.
  SplinePtr c(MakeSpline(1, 2, {0, 0, 0.4, 1, 1}, {0, 1, 2, 3}));
  SplinePtr d(MakeSpline(1, 2, {0, 0, 0.41, 1, 1}, {0, 1, 2, 3}));
  ag_bs_meet_weighted(c.get(), 0.03, d.get(), 0.01);
  EXPECT_NEAR(*c->node0->next->t, 0.4075, 1e-15);
  // Knots farther apart than the tolerances stay.
  SplinePtr e(MakeSpline(1, 2, {0, 0, 0.3, 1, 1}, {0, 1, 2, 3}));
  SplinePtr f(MakeSpline(1, 2, {0, 0, 0.6, 1, 1}, {0, 1, 2, 3}));
  ag_bs_meet_weighted(e.get(), 1e-4, f.get(), 1e-4);
  EXPECT_EQ(*e->node0->next->t, 0.3);
  EXPECT_EQ(*f->node0->next->t, 0.6);
}

TEST(WeldEnds, MidpointOnBoth) {
  SplinePtr a(MakeClamped(2, 1, {0, 0, 1, 0}));
  SplinePtr b(MakeClamped(2, 1, {1, 0.2, 2, 0}));
  ag_bs_weld_ends(a.get(), b.get());
  EXPECT_EQ(ControlPoint(a.get(), 1)[1], 0.1);
  EXPECT_EQ(ControlPoint(b.get(), 0)[1], 0.1);
}

TEST(Flip, GenericOperationByClass) {
  SplinePtr bs(RandomSpline(2, 2, 2, 0, 1.0, 3));
  SplinePtr ref(ag_bs_copy(bs.get(), nullptr, nullptr));
  AG_OB *ob = bs.get();
  EXPECT_EQ(ag_ob_flip(&ob), 0);
  EXPECT_EQ(Domain(bs.get()), (std::vector<double>{1, 3}));
  EXPECT_LT(Dist(At(bs.get(), 1.0), At(ref.get(), 3.0)), 1e-14);
  // A list flips each member.
  ObPtr list(ag_ob_new(AG_ID_LIST));
  AG_SPLINE *member = ag_bs_copy(ref.get(), nullptr, nullptr);
  ASSERT_EQ(ag_list_add(static_cast<AG_LIST *>(list.get()), member, 1), 0);
  AG_OB *l = list.get();
  EXPECT_EQ(ag_ob_flip(&l), 0);
  EXPECT_LT(Dist(At(member, 1.0), At(ref.get(), 3.0)), 1e-14);
  ObPtr point(ag_ob_new(AG_ID_POINT));
  AG_OB *p = point.get();
  EXPECT_EQ(ag_ob_flip(&p), -2);
  AG_OB *none = nullptr;
  EXPECT_EQ(ag_ob_flip(&none), -1);
}

}  // namespace

namespace {

TEST(Append, QuadraticsMeetWithAFullJoint) {
  SplinePtr a(MakeSpline(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1, 2, 0}));
  AG_SPLINE *b = MakeSpline(2, 2, {0, 0, 1, 2, 2}, {2, 0, 3, -1, 4, 0, 5, 1});
  SplinePtr ra(ag_bs_copy(a.get(), nullptr, nullptr)), rb(ag_bs_copy(b, nullptr, nullptr));
  EXPECT_EQ(ag_bs_join(a.get(), &b), 0);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(Domain(a.get()), (std::vector<double>{0, 3}));
  EXPECT_EQ(a->n, 4);
  EXPECT_EQ(Runs(a.get()), (std::vector<int>{2, 2, 1, 2}));
  EXPECT_EQ(NodeKnots(a.get()), (std::vector<double>{0, 0, 1, 1, 2, 3, 3}));
  ag_bs_g1_check_off();
  EXPECT_EQ(ag_check(a.get()), 0);
  ag_bs_g1_check_on();
  for (double t = 0; t <= 1.0; t += 1.0 / 32) {
    EXPECT_LT(Dist(At(a.get(), t, -1), At(ra.get(), t, -1)), 1e-14);
    EXPECT_LT(Dist(At(a.get(), 1.0 + 2 * t), At(rb.get(), 2 * t)), 1e-14);
  }
  // Closing the loop gives form 1.
  AG_SPLINE *back = MakeSpline(2, 1, {3, 4}, {5, 1, 0, 0});
  EXPECT_EQ(ag_bs_join(a.get(), &back), -1);  // another degree
  EXPECT_NE(back, nullptr);
  ag_db_bs(&back);
  AG_SPLINE *loop = MakeSpline(2, 2, {0, 0, 1, 1}, {5, 1, 3, 3, 0, 0});
  EXPECT_EQ(ag_bs_join(a.get(), &loop), 1);
  EXPECT_EQ(a->form, 1);
}

TEST(Append, RationalWeightsMatchAtTheJoint) {
  // a ends with weight 1; b starts with weight 2 (x, y, w per point; the
  // homogeneous storage carries w x, w y).
  const double A[3][3] = {{0, 0, 1}, {1, 0.5, 0.5}, {2, 0, 1}};
  const double B[3][3] = {{2, 0, 2}, {3, 1, 3}, {4, 0, 2}};
  for (int rat : {1, -1}) {
    std::vector<double> pa, pb;
    for (int i = 0; i < 3; i++) {
      const double fa = rat == -1 ? A[i][2] : 1.0, fb = rat == -1 ? B[i][2] : 1.0;
      pa.insert(pa.end(), {A[i][0] * fa, A[i][1] * fa, A[i][2]});
      pb.insert(pb.end(), {B[i][0] * fb, B[i][1] * fb, B[i][2]});
    }
    SplinePtr a(MakeSpline(2, 2, {0, 0, 1, 1}, pa, rat));
    AG_SPLINE *b = MakeSpline(2, 2, {0, 0, 1, 1}, pb, rat);
    SplinePtr ra(ag_bs_copy(a.get(), nullptr, nullptr)), rb(ag_bs_copy(b, nullptr, nullptr));
    ASSERT_EQ(ag_bs_join(a.get(), &b), 0) << rat;
    // The second piece was rescaled by 1/2.
    EXPECT_DOUBLE_EQ(ControlPoint(a.get(), 3)[2], 1.5);
    EXPECT_DOUBLE_EQ(ControlPoint(a.get(), 4)[2], 1.0);
    for (double t = 0; t <= 1.0; t += 1.0 / 32) {
      EXPECT_LT(Dist(At(a.get(), t, -1), At(ra.get(), t, -1)), 1e-14);
      EXPECT_LT(Dist(At(a.get(), 1.0 + t), At(rb.get(), t)), 1e-14);
    }
  }
}

TEST(Join, RefusalsLeaveBothAlone) {
  SplinePtr q(MakeClamped(2, 2, {0, 0, 1, 1, 2, 0}));
  AG_SPLINE *c = MakeClamped(2, 3, {2, 0, 3, 1, 4, 1, 5, 0});
  EXPECT_EQ(ag_bs_join(q.get(), &c), -1);
  ASSERT_NE(c, nullptr);
  ag_db_bs(&c);
  AG_SPLINE *apart = MakeClamped(2, 2, {2, 1e-5, 3, 1, 4, 0});
  EXPECT_EQ(ag_bs_join(q.get(), &apart), -2);
  EXPECT_EQ(q->n, 1);
  ag_db_bs(&apart);
  AG_SPLINE *none = nullptr;
  EXPECT_EQ(ag_bs_join(q.get(), &none), -2);
}

TEST(JoinPieces, GapLeavesTwoPiecesAndFormMinusOne) {
  CurvePtr crv(MakeCurve(2, {MakeLine(2, {0, 0}, {1, 0}, 0, 1), MakeLine(2, {1, 0}, {2, 0}, 1, 2),
                             MakeLine(2, {3, 0}, {4, 0}, 2, 3)}));
  ag_crv_join_pieces(5.0, crv.get());
  EXPECT_EQ(crv->nbs, 2);
  EXPECT_EQ(crv->form, -1);
  EXPECT_EQ(ag_crv_count_bs(crv.get()), 2);
  EXPECT_EQ(Domain(crv->bs0), (std::vector<double>{5, 7}));
  EXPECT_EQ(crv->bs0->n, 2);
}

TEST(AddBs, RingPiecesFollowInParameter) {
  AG_SPLINE *a = MakeLine(2, {0, 0}, {1, 0}, 0, 1);
  AG_SPLINE *b = MakeLine(2, {1, 0}, {1, 1}, 5, 6);
  AG_SPLINE *c = MakeLine(2, {1, 1}, {0, 0}, -3, -2);
  // Ring a, b, c.
  a->next = b, b->next = c, c->next = a;
  a->prev = c, b->prev = a, c->prev = b;
  CurvePtr crv(ag_bld_crv(2));
  ag_crv_add_bs(crv.get(), a);
  EXPECT_EQ(crv->nbs, 3);
  EXPECT_EQ(crv->bs0, a);
  EXPECT_EQ(Domain(b), (std::vector<double>{1, 2}));
  EXPECT_EQ(Domain(c), (std::vector<double>{2, 3}));
  EXPECT_EQ(ag_check(crv.get()), 0);
  // A lone spline with a broken link is added as a ring of itself.
  AG_SPLINE *d = MakeLine(2, {0, 0}, {0, -1}, 0, 1);
  d->next = nullptr;
  ag_crv_add_bs(crv.get(), d);
  EXPECT_EQ(crv->nbs, 4);
  EXPECT_EQ(crv->bs0->prev, d);
  EXPECT_EQ(Domain(d), (std::vector<double>{3, 4}));
  // Form -1 keeps the parameters.
  crv->form = -1;
  AG_SPLINE *e = MakeLine(2, {5, 5}, {6, 6}, 10, 11);
  ag_crv_add_bs(crv.get(), e);
  EXPECT_EQ(Domain(e), (std::vector<double>{10, 11}));
  EXPECT_EQ(ag_check(crv.get()), 0);
}

TEST(Lines, ArcLengthAndRefusals) {
  const double P0[3] = {0, 0, 0}, P1[3] = {3, 4, 0}, Q[3] = {1e-7, 0, 0};
  SplinePtr line(ag_bld_line_bs(P0, P1, 3));
  ASSERT_TRUE(line);
  EXPECT_EQ(NodeKnots(line.get()), (std::vector<double>{0, 5}));
  EXPECT_EQ(line->ctype, AG_LINE);
  EXPECT_EQ(ag_check(line.get()), 0);
  EXPECT_FALSE(SplinePtr(ag_bld_line_bs(P0, Q, 3)));
  SplinePtr t(ag_bld_line_bs_t(2, 4, P0, P0, 3));
  ASSERT_TRUE(t);
  EXPECT_EQ(Domain(t.get()), (std::vector<double>{2, 4}));
}

TEST(SetCtype, LinesBeziersAndWeightSigns) {
  SplinePtr line(MakeClamped(2, 1, {0, 0, 1, 1}));
  ag_bs_set_ctype(line.get());
  EXPECT_EQ(line->ctype, AG_LINE);
  SplinePtr neg(MakeSpline(2, 2, {0, 0, 1, 1}, {0, 0, -1, 1, 1, -1, 2, 0, -1}, 1));
  ag_bs_set_ctype(neg.get());
  EXPECT_EQ(neg->ctype, AG_BEZIER);
  for (int i = 0; i < 3; i++) EXPECT_EQ(ControlPoint(neg.get(), i)[2], 1.0);
  SplinePtr two(RandomSpline(2, 2, 2, 0, 0.0, 1));
  two->ctype = AG_BEZIER;
  ag_bs_set_ctype(two.get());
  EXPECT_EQ(two->ctype, 0);
}

TEST(FixCps, SubIntervalsOfOneSpan) {
  // The scheme runs on the stored values: polynomial and homogeneous.
  for (int rat : {0, -1}) {
    SplinePtr ref(RandomSpline(2, 3, 1, rat, 1.0, 7 + rat));
    const double s = 0.3;
    SplinePtr start(ag_bs_copy(ref.get(), nullptr, nullptr));
    SplinePtr end(ag_bs_copy(ref.get(), nullptr, nullptr));
    ag_bs_fix_start_cps(start.get(), s);
    ag_bs_fix_end_cps(end.get(), s);
    for (double u = 0; u <= 1.0; u += 1.0 / 16) {
      EXPECT_LT(Dist(At(start.get(), 1.0 + u), At(ref.get(), 1.0 + s + u * (1 - s))), 1e-14);
      EXPECT_LT(Dist(At(end.get(), 1.0 + u), At(ref.get(), 1.0 + u * s)), 1e-14);
    }
  }
}

}  // namespace
