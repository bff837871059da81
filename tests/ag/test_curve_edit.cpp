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
  // The fixed seed makes each spline reproducible, so a failing case can be run again. The weight
  // is drawn before the coordinates and only for rational storage, so one seed gives unrelated
  // point sets for rat 0 and rat 1.
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(-1, 1), wt(0.5, 2.0);
  std::vector<double> pts;
  for (int i = 0; i < m + n; i++) {
    double w = rat ? wt(rng) : 1.0;
    // Homogeneous storage (rat -1) holds w times the coordinates, so the product is formed here.
    // The projected point then stays in [-1, 1] in each coordinate, whichever storage is used.
    for (int c = 0; c < dim; c++) pts.push_back(u(rng) * (rat == -1 ? w : 1.0));
    if (rat) pts.push_back(w);
  }
  std::vector<double> knots;
  // Together with the first or last value of the middle loop, these m - 1 copies give each end a
  // run of m equal knots. For m = 3, n = 3, t0 = 2 the vector is 2, 2, 2, about 3, about 4, 5, 5,
  // 5: n + 2m - 1 = 8 knots for m + n = 6 control points.
  for (int i = 0; i < m - 1; i++) knots.push_back(t0);
  // Interior knots move by less than 0.3 either way while the two ends stay exact. Neighbours
  // therefore remain more than 0.4 apart, so the knots stay in order and no interior knot is
  // doubled by chance.
  for (int i = 0; i <= n; i++) knots.push_back(t0 + i + (i > 0 && i < n ? 0.3 * u(rng) : 0.0));
  for (int i = 0; i < m - 1; i++) knots.push_back(t0 + n);
  return MakeSpline(dim, m, knots, pts, rat);
}

// Evaluates position only and returns four numbers whatever the dimension; coordinates the object
// lacks stay 0 and cancel in Dist. The buffer limits ob to four dimensions. A result of 1 at a
// joint is accepted, and only a negative code fails. The default side takes the piece to the right
// of a joint.
std::vector<double> At(AG_OB *ob, double t, int side = 1) {
  double P[4] = {0, 0, 0, 0};
  double *out[1] = {P};
  EXPECT_GE(ag_eval1_side(t, ob, side, 0, out), 0);
  return std::vector<double>(P, P + 4);
}

// Euclidean distance over the length of a, so b must be at least as long. Callers that shorten one
// vector have to shorten the other too.
double Dist(const std::vector<double> &a, const std::vector<double> &b) {
  double s = 0.0;
  for (size_t i = 0; i < a.size(); i++) s += (a[i] - b[i]) * (a[i] - b[i]);
  return sqrt(s);
}

// Returns the two ends for exact comparison. If ag_domain refuses, the expectation records a
// failure but the test goes on with whatever the array holds.
std::vector<double> Domain(AG_OB *ob) {
  double d[2] = {0, 0};
  EXPECT_EQ(ag_domain(ob, d), 0);
  return {d[0], d[1]};
}

// The spline lives on [2, 5]. Reversal negates the parameter, giving [-5, -2], while a flip runs
// the same points backwards over the unchanged [2, 5]. The domain can be compared exactly because
// changing a sign does not round.
TEST(Reverse, SplineDomainsAndPoints) {
  for (int rat : {0, 1, -1}) {
    SCOPED_TRACE(rat);
    SplinePtr bs(RandomSpline(3, 3, 3, rat, 2.0, 11 + rat));
    SplinePtr rev(ag_bs_copy(bs.get(), nullptr, nullptr));
    ag_bs_reverse(rev.get());
    EXPECT_EQ(Domain(rev.get()), (std::vector<double>{-5, -2}));
    // Reversal must leave the node cursor on the new first node, not on the node that was first
    // before.
    EXPECT_EQ(rev->node, rev->node0);
    EXPECT_EQ(ag_check(rev.get()), 0);
    // The step 0.0625 is a binary fraction, so t carries no rounding and the last pass lands
    // exactly on 5. The other sampling loops rely on the same property to include the end of the
    // domain.
    for (double t = 2.0; t <= 5.0; t += 0.0625)
      EXPECT_LT(Dist(At(rev.get(), -t), At(bs.get(), t)), 1e-13) << t;
    SplinePtr flip(ag_bs_copy(bs.get(), nullptr, nullptr));
    ag_bs_flip(flip.get());
    EXPECT_EQ(Domain(flip.get()), (std::vector<double>{2, 5}));
    // On [2, 5] the flipped spline at t is the original at 7 - t, so its start must be the old end
    // point.
    EXPECT_LT(Dist(At(flip.get(), 2.0), At(bs.get(), 5.0)), 1e-13);
    // Runs survive: reversing twice restores the node knots.
    ag_bs_reverse(rev.get());
    // Two sign changes restore each knot bit for bit, so this comparison needs no tolerance.
    EXPECT_EQ(NodeKnots(rev.get()), NodeKnots(bs.get()));
    EXPECT_EQ(Runs(rev.get()), Runs(bs.get()));
  }
}

// With degree 2 there are n + 2 control points, here 3, 4, 6 and 7. The list is therefore reversed
// both with and without a middle element, and n = 1 covers a spline with no interior knot.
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

// A cubic on [t0, t0 + 2] followed by a quadratic on [t0 + 2, t0 + 3]. The differing degrees and
// lengths make a mix-up of the two pieces show in the sampled points.
CurvePtr RandomCurve(double t0) {
  AG_SPLINE *a = RandomSpline(3, 3, 2, 0, t0, 1);
  AG_SPLINE *b = RandomSpline(3, 2, 1, 0, t0 + 2, 2);
  // b starts where a ends.
  ag_v_copy(ag_bs_last_cp(a), b->node0->Pw, 3);
  // Both splines are clamped and polynomial, so the control point copied above is the actual start
  // of b and the curve is continuous at t0 + 2. Without it, samples at the joint would depend on
  // the side.
  return CurvePtr(MakeCurve(3, {a, b}));
}

TEST(Reverse, CurveReverseFlipAndNegativeShift) {
  CurvePtr crv = RandomCurve(2.0);
  ASSERT_EQ(Domain(crv.get()), (std::vector<double>{2, 5}));
  ObPtr copy(ag_ob_copy(crv.get()));
  AG_SPLINE *old_first = crv->bs0;
  // The return value is the piece that used to be first. In a ring of two it ends up second, so
  // reversal has changed the order of the pieces as well as each piece.
  EXPECT_EQ(ag_crv_reverse(crv.get()), old_first);
  EXPECT_EQ(crv->bs0, old_first->next);  // the old last piece, reversed
  EXPECT_EQ(Domain(crv.get()), (std::vector<double>{-5, -2}));
  EXPECT_EQ(ag_check(crv.get()), 0);
  for (double t = 2.0; t <= 5.0; t += 0.0625)
    EXPECT_LT(Dist(At(crv.get(), -t), At(copy.get(), t)), 1e-13) << t;
  // The shift takes [-5, -2] back to [2, 5], which adds 7 to every parameter. Since the reversed
  // curve at -t is the original at t, the shifted curve at 7 - t is that same point.
  ag_crv_dom_negshift(crv.get());
  EXPECT_EQ(Domain(crv.get()), (std::vector<double>{2, 5}));
  for (double t = 2.0; t <= 5.0; t += 0.0625)
    EXPECT_LT(Dist(At(crv.get(), 7.0 - t), At(copy.get(), t)), 1e-13) << t;

  // Flipping the untouched copy in one step should give the same curve as the reversal and shift
  // done above in two. The operation takes the address of an object pointer, hence the separate
  // variable.
  AG_OB *ob = copy.get();
  EXPECT_EQ(ag_ob_flip(&ob), 0);
  // Boxes are caches: bring both up to date before comparing.
  for (AG_CURVE *c : {static_cast<AG_CURVE *>(ob), crv.get()}) {
    AG_SPLINE *x = c->bs0;
    for (int i = 0; i < c->nbs; i++, x = x->next) ag_box_update(x);
    ag_box_update(c);
  }
  EXPECT_EQ(ag_compare(ob, crv.get()), 0);
  CurvePtr empty(ag_bld_crv(3));
  // With no pieces there is no old first piece to hand back, so the curve itself is returned.
  EXPECT_EQ(ag_crv_reverse(empty.get()), empty.get());
}

TEST(Shift, SplinesAndCurvesKeepTheirShape) {
  CurvePtr crv = RandomCurve(0.0);
  ObPtr copy(ag_ob_copy(crv.get()));
  // Moving the start from 0 to -1.5 must carry both pieces along: the domain [0, 3] becomes [-1.5,
  // 1.5], and the following check would report a parameter gap if only one had moved.
  ag_crv_set_start(-1.5, crv.get());
  EXPECT_EQ(Domain(crv.get()), (std::vector<double>{-1.5, 1.5}));
  EXPECT_EQ(ag_check(crv.get()), 0);
  for (double t = 0.0; t <= 3.0; t += 0.125)
    EXPECT_LT(Dist(At(crv.get(), t - 1.5), At(copy.get(), t)), 1e-13);
  // The result tells whether the ring start had to move: 0 while the piece with the lowest
  // parameters is first, 1 after bs0 was deliberately advanced to the second piece. The cursor
  // ends on the restored first piece.
  EXPECT_EQ(ag_crv_lowest_first(crv.get()), 0);
  crv->bs0 = crv->bs0->next;
  EXPECT_EQ(ag_crv_lowest_first(crv.get()), 1);
  EXPECT_EQ(crv->bs0, crv->bs);
}

// The domain goes from [3, 7] to [0, 1], then [-2, 6], then back to [3, 7]. The final comparison
// with the untouched copy is what shows that interior knots follow each map too; the domain checks
// see the ends only.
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

// Raising the degree by one adds one to the run of each distinct knot, which keeps the smoothness
// there. For m = 2 and four spans the runs 2, 1, 1, 1, 2 become 3, 2, 2, 2, 3.
TEST(RaiseDegree, EveryPointKeptAndEveryRunDeeper) {
  for (int rat : {0, 1, -1}) {
    for (int m : {1, 2, 3}) {
      SCOPED_TRACE(testing::Message() << "rat " << rat << " m " << m);
      SplinePtr bs(RandomSpline(3, m, 4, rat, 0.0, 31 * m + rat));
      // A double interior knot as well (a C0 joint for m = 2).
      SplinePtr raised(ag_bs_raise_degree(bs.get()));
      // The raised spline is a new object and bs is left as it was, so bs can serve as the
      // reference for the runs and the sampled points.
      ASSERT_TRUE(raised);
      EXPECT_EQ(raised->m, m + 1);
      EXPECT_EQ(raised->rat, rat);
      // A raised polyline keeps its kinks, which the G1 test reports.
      ag_bs_g1_check_off();
      EXPECT_EQ(ag_check(raised.get()), 0);
      // The switch takes no object, so it would stay off for later checks as well. Keep the off
      // and on calls paired around the one check that needs them.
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
  // Knot 1 has multiplicity 2, equal to the degree, so the curve passes through the control point
  // (2, 0). It arrives from (1, 2) and leaves towards (3, 1), which makes a true corner there.
  SplinePtr bs(MakeSpline(2, 2, {0, 0, 1, 1, 2, 3, 3}, {0, 0, 1, 2, 2, 0, 3, 1, 4, -1, 5, 0}));
  ASSERT_TRUE(bs);
  SplinePtr cubic(ag_bs_raise_degree(bs.get()));
  // The second elevation starts from the result of the first. The runs 2, 2, 1, 2 become 3, 3, 2,
  // 3 and then 4, 4, 3, 4.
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

// The weights 1, 2, 3 average 2, so dividing by 2 gives 0.5, 1, 1.5. A common factor cancels in
// the rational quotient, which is why the points must stay.
TEST(Weights, NormaliseToAverageOne) {
  SplinePtr bs(MakeSpline(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1, 1, 2, 2, 0, 3}, 1));
  SplinePtr ref(ag_bs_copy(bs.get(), nullptr, nullptr));
  ag_bs_norm_weights(bs.get());
  EXPECT_DOUBLE_EQ(ControlPoint(bs.get(), 0)[2], 0.5);
  EXPECT_DOUBLE_EQ(ControlPoint(bs.get(), 1)[2], 1.0);
  EXPECT_DOUBLE_EQ(ControlPoint(bs.get(), 2)[2], 1.5);
  for (double t = 0; t <= 1.0; t += 1.0 / 16) EXPECT_LT(Dist(At(bs.get(), t), At(ref.get(), t)), 1e-14);
  // In homogeneous storage the coordinates contain the weight and have to be scaled with it.
  // Scaling the weights alone would move the points, and the sampling below would show it.
  SplinePtr hom(RandomSpline(2, 2, 3, -1, 0.0, 4));
  SplinePtr href(ag_bs_copy(hom.get(), nullptr, nullptr));
  ag_bs_norm_weights(hom.get());
  double sum = 0.0;
  // Walking from node0 to the null link visits the m + n = 5 control points, the divisor used in
  // the next check.
  for (AG_CNODE *x = hom->node0; x; x = x->next) sum += x->Pw[2];
  EXPECT_NEAR(sum / 5.0, 1.0, 1e-14);
  for (double t = 0; t <= 3.0; t += 1.0 / 16) EXPECT_LT(Dist(At(hom.get(), t), At(href.get(), t)), 1e-14);
}

TEST(AddDim, SplinesAndCurvesGainACoordinate) {
  CurvePtr crv = RandomCurve(0.0);
  ObPtr copy(ag_ob_copy(crv.get()));
  // The new coordinate is constant, so each evaluated point gains exactly 4.5. The copy is still
  // three-dimensional and At fills its fourth slot with 0, so both vectors are cut to three values
  // before they are compared.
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
  // A rational point keeps its weight last, so the new coordinate goes in front of it: the weight
  // moves from index 2 to index 3. The value is stored plainly as -1 because rat 1 does not
  // multiply coordinates by the weight.
  ASSERT_EQ(ag_bs_add_dim(rat.get(), -1.0), 0);
  EXPECT_EQ(ControlPoint(rat.get(), 1)[2], -1.0);
  EXPECT_EQ(ControlPoint(rat.get(), 1)[3], w);
}

TEST(MeetWeighted, NearKnotsMoveToTheWeightedMean) {
  SplinePtr a(MakeSpline(1, 2, {0, 0, 0.5, 1, 1}, {0, 1, 2, 3}));
  SplinePtr b(MakeSpline(1, 2, {0, 0, 0.50001, 1, 1}, {0, 1, 2, 3}));
  // With equal tolerances the two knots meet halfway between 0.5 and 0.50001. The next two checks
  // separate the value, which may round, from the agreement of both splines, which must be exact.
  ag_bs_meet_weighted(a.get(), 1e-4, b.get(), 1e-4);
  EXPECT_NEAR(*a->node0->next->t, 0.500005, 1e-15);
  EXPECT_EQ(*a->node0->next->t, *b->node0->next->t);
  // The larger tolerance moves more.
  SplinePtr c(MakeSpline(1, 2, {0, 0, 0.4, 1, 1}, {0, 1, 2, 3}));
  SplinePtr d(MakeSpline(1, 2, {0, 0, 0.41, 1, 1}, {0, 1, 2, 3}));
  // Each knot is weighted by the other spline's tolerance: (0.4 * 0.01 + 0.41 * 0.03) / 0.04 =
  // 0.4075. The spline allowed 0.03 moves by 0.0075 and the one allowed 0.01 by 0.0025.
  ag_bs_meet_weighted(c.get(), 0.03, d.get(), 0.01);
  EXPECT_NEAR(*c->node0->next->t, 0.4075, 1e-15);
  // Knots farther apart than the tolerances stay.
  SplinePtr e(MakeSpline(1, 2, {0, 0, 0.3, 1, 1}, {0, 1, 2, 3}));
  SplinePtr f(MakeSpline(1, 2, {0, 0, 0.6, 1, 1}, {0, 1, 2, 3}));
  ag_bs_meet_weighted(e.get(), 1e-4, f.get(), 1e-4);
  EXPECT_EQ(*e->node0->next->t, 0.3);
  EXPECT_EQ(*f->node0->next->t, 0.6);
}

// The end (1, 0) and the start (1, 0.2) are both replaced by their midpoint (1, 0.1), so neither
// spline is treated as the master.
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
  // The object is flipped in place: the checks below read it through bs, not through the pointer
  // handed in.
  EXPECT_EQ(ag_ob_flip(&ob), 0);
  EXPECT_EQ(Domain(bs.get()), (std::vector<double>{1, 3}));
  EXPECT_LT(Dist(At(bs.get(), 1.0), At(ref.get(), 3.0)), 1e-14);
  // A list flips each member.
  ObPtr list(ag_ob_new(AG_ID_LIST));
  AG_SPLINE *member = ag_bs_copy(ref.get(), nullptr, nullptr);
  // The flip of the list must reach the member itself and not a copy, since the check below
  // evaluates through the raw pointer kept here.
  ASSERT_EQ(ag_list_add(static_cast<AG_LIST *>(list.get()), member, 1), 0);
  AG_OB *l = list.get();
  EXPECT_EQ(ag_ob_flip(&l), 0);
  EXPECT_LT(Dist(At(member, 1.0), At(ref.get(), 3.0)), 1e-14);
  ObPtr point(ag_ob_new(AG_ID_POINT));
  AG_OB *p = point.get();
  // The codes differ by cause: -2 for an object of a class that cannot be flipped, -1 for no
  // object at all.
  EXPECT_EQ(ag_ob_flip(&p), -2);
  AG_OB *none = nullptr;
  EXPECT_EQ(ag_ob_flip(&none), -1);
}

}  // namespace

namespace {

TEST(Append, QuadraticsMeetWithAFullJoint) {
  SplinePtr a(MakeSpline(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1, 2, 0}));
  AG_SPLINE *b = MakeSpline(2, 2, {0, 0, 1, 2, 2}, {2, 0, 3, -1, 4, 0, 5, 1});
  // The copies are taken first because a successful join changes a and consumes b.
  SplinePtr ra(ag_bs_copy(a.get(), nullptr, nullptr)), rb(ag_bs_copy(b, nullptr, nullptr));
  // The second spline moves along by 1 to start where a ends, so the domains [0, 1] and [0, 2]
  // give [0, 3]. The joint point is shared, leaving 3 + 4 - 1 = 6 control points, and the joint
  // knot has full multiplicity 2. That makes n = 6 - 2 = 4, counting the zero-length span between
  // the equal knots.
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
    // At t = 1 the joined spline sits on its joint, so the first half is read from the left and
    // the second half from the right.
    EXPECT_LT(Dist(At(a.get(), t, -1), At(ra.get(), t, -1)), 1e-14);
    EXPECT_LT(Dist(At(a.get(), 1.0 + 2 * t), At(rb.get(), 2 * t)), 1e-14);
  }
  // Closing the loop gives form 1.
  AG_SPLINE *back = MakeSpline(2, 1, {3, 4}, {5, 1, 0, 0});
  // A refused join leaves the caller's pointer set, so the line still has to be deleted here. On
  // success the pointer is cleared instead.
  EXPECT_EQ(ag_bs_join(a.get(), &back), -1);  // another degree
  EXPECT_NE(back, nullptr);
  ag_db_bs(&back);
  AG_SPLINE *loop = MakeSpline(2, 2, {0, 0, 1, 1}, {5, 1, 3, 3, 0, 0});
  // The new piece starts at a's end (5, 1) and finishes at a's start (0, 0). The result 1 reports
  // that the joined spline is closed, where an open join gave 0.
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
      // For homogeneous storage each point is multiplied by its weight: (3, 1) with weight 3 is
      // stored as 9, 3, 3, against 3, 1, 3 for the plain form. Both cases therefore describe the
      // same two curves.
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
    // Points 3 and 4 of the result are the last two of b, with weights 3 and 2 halved to 1.5 and
    // 1. The factor is a's end weight 1 over b's start weight 2, which lets both sides share one
    // joint point.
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
  // The ends meet at (2, 0), so the differing degree alone causes the -1. The following case has
  // equal degrees and a gap of 1e-5, which gives -2.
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
  // The first two lines meet at (1, 0) and become one spline of two spans, placed on [5, 7] by the
  // requested start. The third begins at (3, 0), one unit from the end (2, 0), so it stays
  // separate and the curve gets form -1.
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
  // The pieces are adopted in ring order and their parameters made consecutive: a keeps [0, 1], b
  // moves from [5, 6] to [1, 2] and c from [-3, -2] to [2, 3]. Shapes and links are kept.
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
  // An added piece goes in just before bs0 in the ring, which is the last place in parameter
  // order, so it takes [3, 4].
  EXPECT_EQ(crv->bs0->prev, d);
  EXPECT_EQ(Domain(d), (std::vector<double>{3, 4}));
  // Form -1 keeps the parameters.
  crv->form = -1;
  AG_SPLINE *e = MakeLine(2, {5, 5}, {6, 6}, 10, 11);
  ag_crv_add_bs(crv.get(), e);
  // A curve of form -1 need not have continuous parameters, so the gap between 4 and 10 stays and
  // the check still passes.
  EXPECT_EQ(Domain(e), (std::vector<double>{10, 11}));
  EXPECT_EQ(ag_check(crv.get()), 0);
}

TEST(Lines, ArcLengthAndRefusals) {
  const double P0[3] = {0, 0, 0}, P1[3] = {3, 4, 0}, Q[3] = {1e-7, 0, 0};
  SplinePtr line(ag_bld_line_bs(P0, P1, 3));
  ASSERT_TRUE(line);
  // The parameter is arc length: from (0, 0, 0) to (3, 4, 0) the length is 5, which becomes the
  // end knot.
  EXPECT_EQ(NodeKnots(line.get()), (std::vector<double>{0, 5}));
  EXPECT_EQ(line->ctype, AG_LINE);
  EXPECT_EQ(ag_check(line.get()), 0);
  // Two points 1e-7 apart are refused, as the length would have to supply the domain. The variant
  // below is given its interval and accepts even coincident points.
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
  // Flipping the sign of every weight cancels in the quotient, so the curve is unchanged while its
  // stored weights become positive.
  for (int i = 0; i < 3; i++) EXPECT_EQ(ControlPoint(neg.get(), i)[2], 1.0);
  SplinePtr two(RandomSpline(2, 2, 2, 0, 0.0, 1));
  two->ctype = AG_BEZIER;
  ag_bs_set_ctype(two.get());
  // A stale type is cleared as well as set: two spans make neither a line nor a single Bezier
  // piece, so the preset mark must go.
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
      // The knots stay on [1, 2] and only the control points change, so the shorter arc is spread
      // over the whole span. With s = 0.3 and u = 0.5, the start version at 1.5 is the reference
      // at 1.65, and the end version at 1.5 is the reference at 1.15.
      EXPECT_LT(Dist(At(start.get(), 1.0 + u), At(ref.get(), 1.0 + s + u * (1 - s))), 1e-14);
      EXPECT_LT(Dist(At(end.get(), 1.0 + u), At(ref.get(), 1.0 + u * s)), 1e-14);
    }
  }
}

}  // namespace

namespace {

TEST(Split, ClampedCubicKeepsItsPoints) {
  SplinePtr bs(RandomSpline(3, 3, 3, 0, 0.0, 21));
  SplinePtr ref(ag_bs_copy(bs.get(), nullptr, nullptr));
  // The part before the cut comes back as a new spline and bs itself becomes the part after it.
  // The interior knots lie within 0.3 of 1 and 2, so 1.5 falls strictly inside the middle span.
  AG_SPLINE *first = ag_bs_split(bs.get(), 1.5);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first, bs.get());
  // Ownership is taken only after null and bs itself have been ruled out. Either is a possible
  // result of a split, and wrapping bs a second time would delete it twice.
  SplinePtr own(first);
  EXPECT_EQ(Domain(first), (std::vector<double>{0, 1.5}));
  EXPECT_EQ(Domain(bs.get()), (std::vector<double>{1.5, 3}));
  EXPECT_TRUE(ag_bs_ends_clamped(first));
  EXPECT_TRUE(ag_bs_ends_clamped(bs.get()));
  EXPECT_EQ(first->next, bs.get());
  EXPECT_EQ(ag_check(first), 0);
  EXPECT_EQ(ag_check(bs.get()), 0);
  for (double t = 0.0; t <= 1.5; t += 1.0 / 64) {
    EXPECT_LT(Dist(At(first, t), At(ref.get(), t)), 1e-13) << t;
    EXPECT_LT(Dist(At(bs.get(), 1.5 + t), At(ref.get(), 1.5 + t)), 1e-13) << t;
  }
  // Cuts at the ends.
  EXPECT_EQ(ag_bs_split(bs.get(), 3 - 5e-11), bs.get());
  EXPECT_EQ(ag_bs_split(bs.get(), 1.5 + 5e-11), nullptr);
  EXPECT_EQ(Domain(bs.get()), (std::vector<double>{1.5, 3}));
}

TEST(Split, RationalAndAtAKnot) {
  for (int rat : {1, -1}) {
    SplinePtr bs(RandomSpline(2, 2, 4, rat, 0.0, 40 + rat));
    SplinePtr ref(ag_bs_copy(bs.get(), nullptr, nullptr));
    // node0 carries the start of the domain, so two steps reach the second interior knot. A cut
    // there falls between spans and leaves two of the four on each side.
    const double at = *bs->node0->next->next->t;  // an interior knot
    SplinePtr first(ag_bs_split(bs.get(), at));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->n, 2);
    EXPECT_EQ(bs->n, 2);
    for (double t = 0.0; t <= 4.0; t += 1.0 / 32) {
      AG_SPLINE *part = t <= at ? first.get() : bs.get();
      EXPECT_LT(Dist(At(part, t), At(ref.get(), t)), 1e-13) << t;
    }
  }
}

TEST(Split, PeriodicWrapsByWholePeriods) {
  // A periodic quadratic on [0, 4] with uniform knots.
  std::vector<double> pts = {1, 0, 0, 1, -1, 0, 0, -1, 1, 0, 0, 1};
  // The last two control points repeat the first two, which with uniform knots of step 1 closes
  // the curve smoothly after a period of 4.
  SplinePtr bs(MakeSpline(2, 2, {-1, 0, 1, 2, 3, 4, 5}, pts, 0, 2));
  ASSERT_TRUE(bs);
  ASSERT_EQ(ag_crv_form(bs.get(), 1e-10, 1e-6), 2);
  SplinePtr ref(ag_bs_copy(bs.get(), nullptr, nullptr));
  // The cut at 5 lies one period past 1, so it is brought back to 1 and gives [0, 1] and [1, 4].
  SplinePtr first(ag_bs_split(bs.get(), 5.0));
  ASSERT_TRUE(first);
  EXPECT_EQ(Domain(first.get()), (std::vector<double>{0, 1}));
  EXPECT_EQ(Domain(bs.get()), (std::vector<double>{1, 4}));
  for (double t = 1.0; t <= 4.0; t += 1.0 / 16)
    EXPECT_LT(Dist(At(bs.get(), t), At(ref.get(), t)), 1e-13) << t;
}

TEST(Split, SubParts) {
  SplinePtr bs(RandomSpline(2, 3, 3, 0, 0.0, 5));
  // The part is a copy and bs keeps its full domain, so bs serves as the reference here and again
  // for the calls below.
  SplinePtr sub(ag_bs_sub(0.5, 2.25, bs.get()));
  ASSERT_TRUE(sub);
  EXPECT_EQ(Domain(sub.get()), (std::vector<double>{0.5, 2.25}));
  for (double t = 0.5; t <= 2.25; t += 1.0 / 32) EXPECT_LT(Dist(At(sub.get(), t), At(bs.get(), t)), 1e-13);
  EXPECT_FALSE(SplinePtr(ag_bs_sub(2.0, 1.0, bs.get())));
  // Limits in the wrong order give null, and so does [3, 4], which touches the domain only at its
  // end. Limits that reach outside are clipped, so [-1, 9] yields the whole spline.
  EXPECT_FALSE(SplinePtr(ag_bs_sub(3.0, 4.0, bs.get())));
  SplinePtr whole(ag_bs_sub(-1.0, 9.0, bs.get()));
  ASSERT_TRUE(whole);
  EXPECT_EQ(ag_compare(whole.get(), bs.get()), 0);
}

// Three single-span pieces of degrees 3, 2 and 1 on [0, 1], [1, 2] and [2, 3]. Copying each end
// onto the next start makes the curve continuous; the mixed degrees force later operations to
// treat the pieces separately.
CurvePtr ThreePieces() {
  AG_SPLINE *a = RandomSpline(2, 3, 1, 0, 0.0, 1);
  AG_SPLINE *b = RandomSpline(2, 2, 1, 0, 1.0, 2);
  AG_SPLINE *c = RandomSpline(2, 1, 1, 0, 2.0, 3);
  ag_v_copy(ag_bs_last_cp(a), b->node0->Pw, 2);
  ag_v_copy(ag_bs_last_cp(b), c->node0->Pw, 2);
  return CurvePtr(MakeCurve(2, {a, b, c}));
}

TEST(CurveSplit, AtAJointAndInsideAPiece) {
  CurvePtr crv = ThreePieces();
  ObPtr ref(ag_ob_copy(crv.get()));
  // A cut at the joint only shares out the pieces, one before and two after. As with a spline, the
  // caller's curve keeps the part after the cut.
  CurvePtr before(ag_crv_split(crv.get(), 1.0));
  ASSERT_TRUE(before);
  EXPECT_EQ(before->nbs, 1);
  EXPECT_EQ(crv->nbs, 2);
  EXPECT_EQ(Domain(crv.get()), (std::vector<double>{1, 3}));
  EXPECT_EQ(ag_check(before.get()), 0);
  EXPECT_EQ(ag_check(crv.get()), 0);
  CurvePtr mid(ag_crv_split(crv.get(), 2.5));
  ASSERT_TRUE(mid);
  // The second cut falls inside the linear piece, so mid gets the whole quadratic plus the first
  // half of the line, and crv keeps the other half.
  EXPECT_EQ(mid->nbs, 2);
  EXPECT_EQ(Domain(mid.get()), (std::vector<double>{1, 2.5}));
  EXPECT_EQ(Domain(crv.get()), (std::vector<double>{2.5, 3}));
  for (double t = 1.0; t <= 2.5; t += 1.0 / 32)
    EXPECT_LT(Dist(At(mid.get(), t), At(ref.get(), t)), 1e-13) << t;
  // The end returns the curve itself, while the start and a parameter outside the domain both
  // return null. A caller must test for these results before taking ownership.
  EXPECT_EQ(ag_crv_split(crv.get(), 3.0), crv.get());
  EXPECT_EQ(ag_crv_split(crv.get(), 2.5), nullptr);
  EXPECT_EQ(ag_crv_split(crv.get(), 7.0), nullptr);
  // Through the generic operation.
  AG_OB *piece = ag_pob1_split(ref.get(), 0.5);
  ASSERT_NE(piece, nullptr);
  ObPtr own(piece);
  EXPECT_EQ(Domain(piece), (std::vector<double>{0, 0.5}));
}

TEST(CurveSplit, SubCurves) {
  CurvePtr crv = ThreePieces();
  CurvePtr sub(ag_crv_sub(crv.get(), 0.5, 2.5));
  ASSERT_TRUE(sub);
  // The interval [0.5, 2.5] takes part of the first piece, all of the second and part of the
  // third. The source is left whole, since the sampling below still reads it.
  EXPECT_EQ(sub->nbs, 3);
  EXPECT_EQ(Domain(sub.get()), (std::vector<double>{0.5, 2.5}));
  for (double t = 0.5; t <= 2.5; t += 1.0 / 32) EXPECT_LT(Dist(At(sub.get(), t), At(crv.get(), t)), 1e-13);
  EXPECT_FALSE(CurvePtr(ag_crv_sub(crv.get(), 2.0, 1.0)));
  EXPECT_FALSE(CurvePtr(ag_crv_sub(crv.get(), 4.0, 5.0)));
}

TEST(CurveForm, JumpsInParameterOpenTheCurve) {
  CurvePtr crv(MakeCurve(2, {MakeLine(2, {0, 0}, {0.5, 0}, 0, 0.5),
                             MakeLine(2, {0.5, 0}, {1, 0}, 0.5 + 1e-9, 1)}));
  // The points meet at (0.5, 0), yet a parameter gap of 1e-9 is enough for form -1. Shifting the
  // second line to start at 0.5 removes the gap, and the form becomes 0.
  ag_crv_set_form(crv.get());
  EXPECT_EQ(crv->form, -1);
  ag_bs_set_start(0.5, crv->bs0->next);
  ag_crv_set_form(crv.get());
  EXPECT_EQ(crv->form, 0);
  CurvePtr tri(MakeCurve(2, {MakeLine(2, {0, 0}, {1, 0}, 0, 1), MakeLine(2, {1, 0}, {0, 1}, 1, 2),
                             MakeLine(2, {0, 1}, {0, 0}, 2, 3)}));
  ag_crv_set_form(tri.get());
  // The parameters run on without a gap and the last point returns to (0, 0), which makes the form
  // 1.
  EXPECT_EQ(tri->form, 1);
  double P[2];
  ag_crv_end_pt(tri.get(), 1, P);
  EXPECT_EQ(P[1], 0.0);
}

TEST(CurveFromSplines, LinesPolylinesAndMerging) {
  const double P0[3] = {0, 0, 0}, P1[3] = {3, 4, 0};
  CurvePtr line(ag_line_crv(P0, P1, 3));
  ASSERT_TRUE(line);
  EXPECT_EQ(Domain(line.get()), (std::vector<double>{0, 5}));
  EXPECT_FALSE(CurvePtr(ag_line_crv_t(0, 1, P0, P0, 3)));
  double N[3];
  // A straight line lies in many planes and determines no normal, which is reported as -1, not as
  // planar.
  EXPECT_EQ(ag_crv_planar(line.get(), N), -1);

  CurvePtr crv = ThreePieces();
  SplinePtr one(ag_crv_to_bs(crv.get()));
  ASSERT_TRUE(one);
  // The result stands alone as a ring of itself. Its degree is the highest among the pieces, so
  // the quadratic and the line had to be raised to cubic before joining.
  EXPECT_EQ(one->next, one.get());
  EXPECT_EQ(one->m, 3);
  EXPECT_EQ(Domain(one.get()), (std::vector<double>{0, 3}));
  for (double t = 0.0; t <= 3.0; t += 1.0 / 32) EXPECT_LT(Dist(At(one.get(), t), At(crv.get(), t)), 1e-12) << t;
}

TEST(Planarity, LinesCirclesAndHelices) {
  // Collinear points of a polyline.
  double pts[3][3] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
  AG_CP_LIST *list = ag_bld_cpl(nullptr, nullptr, 3, 3);
  ASSERT_TRUE(list);
  int i = 0;
  for (AG_CPOINT *p = list->cp1; p; p = p->next, i++) ag_v_copy(pts[i], p->P, 3);
  CurvePtr poly(ag_crv_polyline(list));
  // The list is deleted before the curve is used, so the curve must hold its own copies of the
  // points.
  ag_ob_delete_as(&list);
  ASSERT_TRUE(poly);
  double N[3];
  EXPECT_EQ(ag_crv_planar(poly.get(), N), -1);
  // A circle of four rational arcs in the plane x + y + z = 0 tilted.
  const double s = sqrt(0.5);
  const double C[9][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
  std::vector<AG_SPLINE *> arcs;
  for (int q = 0; q < 4; q++) {
    std::vector<double> cp;
    for (int k = 0; k < 3; k++) {
      const double x = C[2 * q + k][0], y = C[2 * q + k][1];
      // Each planar point (x, y) is placed at (x, 0.6y, 0.8y). Since 0.36 + 0.64 = 1 the circle
      // keeps radius 1, and its normal is (0, -0.8, 0.6) up to sign. The middle point of each arc
      // has weight cos 45 degrees, as an exact quarter circle needs.
      cp.insert(cp.end(), {x, y * 0.6, y * 0.8, k == 1 ? s : 1.0});
    }
    arcs.push_back(MakeSpline(3, 2, {double(q), double(q), double(q + 1), double(q + 1)}, cp, 1));
  }
  CurvePtr circle(MakeCurve(3, arcs, 1));
  EXPECT_EQ(ag_crv_planar(circle.get(), N), 1);
  // This is the dot product with the known normal. The absolute value is taken because the
  // function may return either direction.
  EXPECT_NEAR(fabs(N[1] * 0.8 - N[2] * 0.6), 1.0, 1e-9);
  double P[3], X[3], Y[3], M[3];
  EXPECT_EQ(ag_ob_plane(circle.get(), P, X, Y, M), 0);
  EXPECT_NEAR(fabs(ag_v_dot(M, N, 3)), 1.0, 1e-9);
  // A helix is not planar.
  std::vector<double> hp;
  for (int k = 0; k < 9; k++) hp.insert(hp.end(), {cos(k * 0.8), sin(k * 0.8), 0.3 * k});
  CurvePtr helix(MakeCurve(3, {MakeClamped(3, 3, hp)}));
  EXPECT_EQ(ag_crv_planar(helix.get(), N), 0);
  // Planar in two dimensions: the points lie in z = 0.
  CurvePtr flat(MakeCurve(2, {MakeClamped(2, 2, {0, 0, 1, 2, 3, -1, 4, 0})}));
  // A normal has three components even for a two-dimensional curve, so N must hold three values
  // whatever the dimension.
  EXPECT_EQ(ag_crv_planar(flat.get(), N), 1);
  EXPECT_NEAR(fabs(N[2]), 1.0, 1e-12);
  CurvePtr four(MakeCurve(4, {MakeClamped(4, 1, {0, 0, 0, 0, 1, 1, 1, 1})}));
  // The curve is a straight segment, but dimension 4 takes precedence and gives -2 in place of the
  // -1 for lines.
  EXPECT_EQ(ag_crv_planar(four.get(), N), -2);
}

}  // namespace

namespace {

TEST(DomainEnds, TrimExtendAndRefuse) {
  SplinePtr bs(MakeClamped(2, 3, {0, 0, 1, 2, 2, -1, 3, 1, 4, 0}));
  ASSERT_EQ(NodeKnots(bs.get()), (std::vector<double>{0, 0, 0, 1, 2, 2, 2}));
  SplinePtr ref(ag_bs_copy(bs.get(), nullptr, nullptr));
  // An end only 5e-11 from the interior knot 1 gives 0 and leaves the spline as it was, so the
  // reference comparison still holds. The ends 1.5 and 2.5 further down are accepted with 1.
  EXPECT_EQ(ag_bs_set_end_t(bs.get(), 1 + 5e-11), 0);
  EXPECT_EQ(ag_compare(bs.get(), ref.get()), 0);
  ASSERT_EQ(ag_bs_set_end_t(bs.get(), 1.5), 1);
  EXPECT_EQ(Domain(bs.get()), (std::vector<double>{0, 1.5}));
  EXPECT_TRUE(ag_bs_end_clamped(bs.get(), 1));
  for (double t = 0; t <= 1.5; t += 1.0 / 32) EXPECT_LT(Dist(At(bs.get(), t), At(ref.get(), t)), 1e-13);
  SplinePtr ext(ag_bs_copy(ref.get(), nullptr, nullptr));
  ASSERT_EQ(ag_bs_set_end_t(ext.get(), 2.5), 1);
  // Past the old end at 2 there is no reference to compare with, so the samples stop there and
  // show that extending did not disturb the existing part.
  EXPECT_EQ(Domain(ext.get()), (std::vector<double>{0, 2.5}));
  for (double t = 0; t <= 2.0; t += 1.0 / 32) EXPECT_LT(Dist(At(ext.get(), t), At(ref.get(), t)), 1e-12);
}

TEST(DomainEnds, ExtendALineToAPoint) {
  const double P0[2] = {0, 0}, P1[2] = {1, 0}, X[2] = {3, 0};
  SplinePtr line(ag_bld_line_bs(P0, P1, 2));
  // The extension follows the line's unit speed: (3, 0) is 2 beyond the end, so the domain grows
  // from 1 to 3. The old end stays as an interior knot.
  ASSERT_EQ(ag_bs_extend_len(line.get(), X, 1), 1);
  EXPECT_EQ(Domain(line.get()), (std::vector<double>{0, 3}));
  EXPECT_EQ(NodeKnots(line.get()), (std::vector<double>{0, 1, 3}));
  EXPECT_EQ(std::vector<double>(ag_bs_last_cp(line.get()), ag_bs_last_cp(line.get()) + 2),
            (std::vector<double>{3, 0}));
  const double Y[2] = {-2, 0};
  // The last argument selects the end. Here the start moves back by 2 and becomes -2, and the
  // parameters of the existing part are not shifted.
  ASSERT_EQ(ag_bs_extend_len(line.get(), Y, 0), 1);
  EXPECT_EQ(Domain(line.get()), (std::vector<double>{-2, 3}));
  EXPECT_EQ(ag_bs_extend_len(nullptr, Y, 0), 0);
}

TEST(DomainEnds, MoveTheKnotsOfOneSpan) {
  for (int rat : {0, 1, -1}) {
    SplinePtr ref(RandomSpline(2, 3, 1, rat, 0.0, 70 + rat));
    SplinePtr a(ag_bs_copy(ref.get(), nullptr, nullptr)), b(ag_bs_copy(ref.get(), nullptr, nullptr));
    // One spline is trimmed from the front and the other extended past its end. Both still
    // describe the same single polynomial span, so they must agree with the reference on [0.25,
    // 1].
    ag_bs_move_start_knot(a.get(), 0.25);
    ag_bs_move_end_knot(b.get(), 1.5);  // beyond the end: the polynomial extended
    EXPECT_EQ(Domain(a.get()), (std::vector<double>{0.25, 1}));
    EXPECT_EQ(Domain(b.get()), (std::vector<double>{0, 1.5}));
    for (double t = 0.25; t <= 1.0; t += 1.0 / 32) {
      EXPECT_LT(Dist(At(a.get(), t), At(ref.get(), t)), 1e-13) << rat;
      EXPECT_LT(Dist(At(b.get(), t), At(ref.get(), t)), 1e-13) << rat;
    }
  }
}

TEST(BezierKnots, FullMultiplicityKeepsTheShape) {
  SplinePtr bs(MakeSpline(1, 3, {0, 0, 0, 1, 2, 3, 3, 3}, {0, 1, 3, 2, 5, 4}));
  ASSERT_EQ(bs->n, 3);
  SplinePtr ref(ag_bs_copy(bs.get(), nullptr, nullptr));
  ag_bs_bez_knots(bs.get());
  // Each of the two interior knots goes from multiplicity 1 to the degree 3, adding four knots: n
  // = 3 + 4 = 7.
  EXPECT_EQ(bs->n, 7);
  EXPECT_EQ(Runs(bs.get()), (std::vector<int>{3, 3, 3, 3}));
  for (double t = 0; t <= 3.0; t += 1.0 / 32) EXPECT_LT(Dist(At(bs.get(), t), At(ref.get(), t)), 1e-13);
  // Two cubic Bezier segments elevate to quartics: n from 4 to 5.
  SplinePtr two(MakeSpline(2, 3, {0, 0, 0, 1, 1, 1, 2, 2, 2},
                           {0, 0, 1, 1, 2, 1, 3, 0, 4, -1, 5, 0, 6, 1}));
  ASSERT_EQ(two->n, 4);
  SplinePtr tref(ag_bs_copy(two.get(), nullptr, nullptr));
  AG_SPLINE *record = two.get();
  // The elevation works in place. Three knots with runs of 4 make 12, and 12 = n + 2m - 1 with m =
  // 4 gives n = 5.
  ag_bs_elevate_bez(two.get());
  EXPECT_EQ(two.get(), record);
  EXPECT_EQ(two->m, 4);
  EXPECT_EQ(two->n, 5);
  for (double t = 0; t <= 2.0; t += 1.0 / 32) EXPECT_LT(Dist(At(two.get(), t), At(tref.get(), t)), 1e-13);
}

TEST(RaiseDeg, ToAGivenDegree) {
  SplinePtr bs(RandomSpline(2, 2, 3, 0, 0.0, 80));
  SplinePtr ref(ag_bs_copy(bs.get(), nullptr, nullptr));
  // A degree cannot be lowered (-1), asking for the present degree succeeds without change (0),
  // and a null spline has its own code (2).
  EXPECT_EQ(ag_bs_raise_deg(bs.get(), 1), -1);
  EXPECT_EQ(ag_bs_raise_deg(bs.get(), 2), 0);
  EXPECT_EQ(ag_bs_raise_deg(nullptr, 3), 2);
  ASSERT_EQ(ag_bs_raise_deg(bs.get(), 4), 0);
  EXPECT_EQ(bs->m, 4);
  std::vector<int> expect = Runs(ref.get());
  for (int &k : expect) k += 2;
  EXPECT_EQ(Runs(bs.get()), expect);
  for (double t = 0; t <= 3.0; t += 1.0 / 64) EXPECT_LT(Dist(At(bs.get(), t), At(ref.get(), t)), 1e-12);
}

TEST(RationalMaps, MoebiusAndEndWeights) {
  SplinePtr bs(RandomSpline(2, 2, 2, 1, 0.0, 90));
  *bs->node0->next->t = 0.5;
  *bs->noden->t = 1.0;
  // Nodes hold pointers to their knots. Making those after noden share its pointer ensures that
  // the whole end run reads the new value 1.
  for (AG_CNODE *x = bs->noden; x; x = x->next) x->t = bs->noden->t;
  ASSERT_EQ(Domain(bs.get()), (std::vector<double>{0, 1}));
  SplinePtr ref(ag_bs_copy(bs.get(), nullptr, nullptr));
  ag_bs_reparam_mobius(bs.get(), 0.5, 0.25);
  EXPECT_DOUBLE_EQ(*bs->node0->next->t, 0.25);
  EXPECT_EQ(Domain(bs.get()), (std::vector<double>{0, 1}));
  const double c = 3.0;
  for (double t = 0; t <= 1.0; t += 1.0 / 32) {
    // The map that fixes 0 and 1 and takes 0.5 to 0.25 has c = 3: 0.5 / (-2 * 0.5 + 3) = 0.25. The
    // new spline at s must be the old one at t, so the weights have to make up for the moved
    // parameter.
    const double s = t / ((1 - c) * t + c);
    EXPECT_LT(Dist(At(bs.get(), s), At(ref.get(), t)), 1e-13) << t;
  }
  SplinePtr unit(MakeSpline(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1, 1, 0.5, 2, 0, 1}, 1));
  SplinePtr uref(ag_bs_copy(unit.get(), nullptr, nullptr));
  // The end weights are already 1 and 1, so the call succeeds and changes nothing.
  EXPECT_EQ(ag_bs_end_weights(unit.get(), 1, 1), 1);
  EXPECT_EQ(ag_compare(unit.get(), uref.get()), 0);
  ASSERT_EQ(ag_bs_end_weights(unit.get(), 2, 3), 1);
  EXPECT_DOUBLE_EQ(ControlPoint(unit.get(), 0)[2], 2.0);
  EXPECT_DOUBLE_EQ(ControlPoint(unit.get(), 2)[2], 3.0);
  int flag = 0;
  SplinePtr back(ag_bs_copy(unit.get(), nullptr, nullptr));
  ag_bs_end_weights(back.get(), 1, 1);
  // Going to 2 and 3 and back to 1 and 1 recovers the first spline to within 1e-12, so changing
  // end weights loses no shape.
  EXPECT_EQ(ag_bs_geom_equal(back.get(), uref.get(), 1e-12, 1), 1);
  (void)flag;
}

TEST(Compat, QuadraticAndCubicShareDegreeDomainAndKnots) {
  SplinePtr a(MakeSpline(2, 2, {0, 0, 0.5, 1, 1}, {0, 0, 1, 1, 2, 0, 3, 1}));
  SplinePtr b(MakeSpline(2, 3, {0, 0, 0, 2, 2, 2}, {0, 2, 1, 3, 2, 3, 3, 2}));
  SplinePtr ra(ag_bs_copy(a.get(), nullptr, nullptr)), rb(ag_bs_copy(b.get(), nullptr, nullptr));
  // The common domain has the average length, (1 + 2) / 2 = 1.5, so a is stretched and b
  // compressed. The quadratic is raised to cubic, and its knot 0.5 moves to 0.75 and must appear
  // in b as well.
  ASSERT_EQ(ag_bs_compat(a.get(), b.get()), 0);
  EXPECT_EQ(a->m, 3);
  EXPECT_EQ(b->m, 3);
  EXPECT_EQ(Domain(a.get()), (std::vector<double>{0, 1.5}));
  EXPECT_EQ(Domain(b.get()), (std::vector<double>{0, 1.5}));
  EXPECT_EQ(NodeKnots(a.get()), NodeKnots(b.get()));
  EXPECT_EQ(Runs(a.get()), Runs(b.get()));
  EXPECT_EQ(ag_bs_same_layout(a.get(), b.get()), 1);
  for (double s = 0; s <= 1.5; s += 1.0 / 32) {
    // The same parameter s maps back to s / 1.5 on the old [0, 1] and to 2s / 1.5 on the old [0,
    // 2].
    EXPECT_LT(Dist(At(a.get(), s), At(ra.get(), s / 1.5)), 1e-12) << s;
    EXPECT_LT(Dist(At(b.get(), s), At(rb.get(), s * 2 / 1.5)), 1e-12) << s;
  }
  EXPECT_EQ(ag_bs_compat(nullptr, b.get()), 1);
}

}  // namespace

namespace {

// A line that takes one unit of parameter whatever its length, so consecutive pieces need only
// consecutive values of t0.
AG_SPLINE *Seg(double x0, double y0, double x1, double y1, double t0) {
  return MakeLine(2, {x0, y0}, {x1, y1}, t0, t0 + 1);
}

TEST(CurveRuns, DisconnectedRingBreaksIntoItsRuns) {
  // P1-P2 and P3-P4 meet, P2-P3 do not; the ring holds P1, P3, P2, P4.
  AG_SPLINE *P1 = Seg(0, 0, 1, 0, 0), *P2 = Seg(1, 0, 2, 0, 1);
  AG_SPLINE *P3 = Seg(5, 5, 6, 5, 2), *P4 = Seg(6, 5, 7, 5, 3);
  CurvePtr crv(MakeCurve(2, {P1, P3, P2, P4}, -1));
  AG_CRVS_LIST *list = nullptr;
  // Pieces are grouped by where their ends meet, not by ring order: P1 with P2 and P3 with P4.
  // They move into the new curves and leave crv empty, and the second run is renumbered to start
  // at the requested 0.
  ASSERT_EQ(ag_crv_split_runs(0.0, crv.get(), 0, &list), list);
  ASSERT_TRUE(list);
  ObPtr own(list);
  EXPECT_EQ(list->n, 2);
  EXPECT_EQ(crv->nbs, 0);
  EXPECT_EQ(crv->bs0, nullptr);
  AG_CURVE *r1 = list->crvs0->crv, *r2 = list->crvs0->next->crv;
  EXPECT_EQ(r1->bs0, P1);
  EXPECT_EQ(r1->bs0->next, P2);
  EXPECT_EQ(r2->bs0, P3);
  EXPECT_EQ(r2->bs0->next, P4);
  EXPECT_EQ(r1->form, 0);
  EXPECT_EQ(Domain(r2), (std::vector<double>{0, 2}));
  // Merging the list gives one curve of four pieces again.
  CurvePtr merged(ag_crvl_merge(list));
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->nbs, 4);
  // The two runs still do not touch, so the merged curve has form -1. Its pieces have left the
  // list, which remains as an empty object to be deleted by its owner.
  EXPECT_EQ(merged->form, -1);
  EXPECT_EQ(list->n, 0);
  EXPECT_EQ(ag_check(merged.get()), 0);
}

TEST(CurveRuns, JoinEndsReversesWhereNeeded) {
  CurvePtr a0(MakeCurve(2, {Seg(0, 0, 1, 0, 0)}));
  CurvePtr b0(MakeCurve(2, {Seg(0, 0, 0, 1, 0)}));
  AG_CURVE *a = a0.release(), *b = b0.release();
  // Both segments start at the origin, so one must be turned round. The result runs from (0, 1)
  // through (0, 0) to (1, 0). The owners were released beforehand because a successful join takes
  // both curves and clears both pointers.
  CurvePtr joined(ag_crv_join_ends(&a, &b));
  ASSERT_TRUE(joined);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(joined->nbs, 2);
  double P[2];
  ag_crv_end_pt(joined.get(), 0, P);
  EXPECT_EQ(std::vector<double>(P, P + 2), (std::vector<double>{0, 1}));
  ag_crv_end_pt(joined.get(), 1, P);
  EXPECT_EQ(std::vector<double>(P, P + 2), (std::vector<double>{1, 0}));
  EXPECT_EQ(ag_check(joined.get()), 0);
  CurvePtr far(MakeCurve(2, {Seg(5, 5, 6, 6, 0)}));
  AG_CURVE *j = joined.get(), *f = far.get();
  // The ends are too far apart and the join is refused. Plain pointers are passed while joined and
  // far keep ownership, since nothing is consumed in this case.
  EXPECT_EQ(ag_crv_join_ends(&j, &f), nullptr);
  EXPECT_EQ(f, far.get());
}

/* A unit circle of four rational quarter arcs (non-homogeneous). */
CurvePtr Circle() {
  const double s = sqrt(0.5);
  const double C[9][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
  std::vector<AG_SPLINE *> arcs;
  for (int q = 0; q < 4; q++) {
    std::vector<double> cp;
    for (int k = 0; k < 3; k++) cp.insert(cp.end(), {C[2 * q + k][0], C[2 * q + k][1], k == 1 ? s : 1.0});
    // Arc q uses points 2q to 2q + 2 and so shares an end with its neighbour; the ninth point
    // repeats the first to close the circle. The weight is stored beside the unmultiplied
    // coordinates, as rat 1 expects.
    arcs.push_back(MakeSpline(2, 2, {double(q), double(q), double(q + 1), double(q + 1)}, cp, 1));
  }
  return CurvePtr(MakeCurve(2, arcs, 1));
}

TEST(CurveSimplify, FourQuarterArcsBecomeOnePiece) {
  CurvePtr crv = Circle();
  ObPtr ref(ag_ob_copy(crv.get()));
  ag_crv_simplify(crv.get());
  EXPECT_EQ(crv->nbs, 1);
  // Three pieces have gone, so the cursor must be on the one that remains.
  EXPECT_EQ(crv->bs, crv->bs0);
  EXPECT_EQ(ag_crv_count_bs(crv.get()), 1);
  EXPECT_EQ(crv->bs0->form, 1);
  for (double t = 0; t <= 4.0; t += 1.0 / 16) {
    std::vector<double> P = At(crv->bs0, t);
    EXPECT_NEAR(P[0] * P[0] + P[1] * P[1], 1.0, 1e-14) << t;
    // The merged piece keeps the parameters 0 to 4 as well as the shape, so it is compared with
    // the old curve at equal t and not just with the unit circle.
    EXPECT_LT(Dist(P, At(ref.get(), t)), 1e-14) << t;
  }
}

TEST(CurveKinks, CutsAtCornersOnly) {
  // A polyline with a kink at 1 and a straight knot at 2.
  SplinePtr poly(MakeSpline(2, 1, {0, 1, 2, 3}, {0, 0, 1, 0, 1, 1, 1, 2}));
  CurvePtr crv(MakeCurve(2, {poly.release()}));
  // The polyline turns at (1, 0) and runs straight through (1, 1). Only the turn is cut, and the
  // result counts the cuts. A second call finds no corner inside a piece and returns 0.
  EXPECT_EQ(ag_crv_split_at_knots(crv.get()), 1);
  EXPECT_EQ(crv->nbs, 2);
  EXPECT_EQ(Domain(crv->bs0), (std::vector<double>{0, 1}));
  EXPECT_EQ(ag_check(crv.get()), 0);
  EXPECT_EQ(ag_crv_split_at_knots(crv.get()), 0);
}

TEST(CurveConcat, PiecesFollowAndTheSourceEmpties) {
  CurvePtr a(MakeCurve(2, {Seg(0, 0, 1, 0, 0)}));
  CurvePtr b(MakeCurve(2, {Seg(1, 0, 1, 1, 7), Seg(1, 1, 0, 0, 8)}));
  // The pieces are moved, not copied, and renumbered from [7, 9] to follow a at 1. The last one
  // ends at a's start, so the combined curve becomes closed.
  EXPECT_EQ(ag_crv_concat(a.get(), b.get()), a.get());
  EXPECT_EQ(a->nbs, 3);
  EXPECT_EQ(b->nbs, 0);
  EXPECT_EQ(Domain(a.get()), (std::vector<double>{0, 3}));
  EXPECT_EQ(a->form, 1);
  // With no target a new curve is returned and the source keeps its pieces, as the comparison
  // below requires.
  CurvePtr copy(ag_crv_concat(nullptr, a.get()));
  ASSERT_TRUE(copy);
  EXPECT_EQ(ag_compare(copy.get(), a.get()), 0);
}

}  // namespace
