// Tests of in-place curve editing: reversal, end clamping, dimension and
// rational changes, raised knot counts, extension and kinks, each against
// the curve before the edit or an exact shape.
#include <math.h>

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "af_malloc_fail.h"
#include "af_test_util.h"
#include "curve_fixtures.h"
#include "shape_check.h"

namespace {

// Applies curve edits in place and compares the outcome with the curve before the edit or with
// values worked out by hand. Typically a base curve stays as it was, a HeapCurve copy takes the
// edit, and both are evaluated or have their arrays compared. Random curves are drawn from a fixed
// seed in each test that uses them, so adding or moving a case changes the curves drawn after it.
// Knot vectors hold order + cv_count - 2 values, and a rational vertex stores its weight after its
// dim coordinates. Where message text is checked, a MessageCapture must exist before the failing
// call.
TEST(Reverse, TwiceIsExactAndOnceMirrorsTheParameter) {
  std::mt19937_64 rng(21);
  const struct {
    int dim, is_rat, order;
    std::vector<double> interior;
  } cases[] = {{3, 0, 4, {0.6, 1.0, 1.0}}, {2, 1, 3, {0.9}}, {1, 0, 2, {0.3, 1.5}},
               {4, 1, 6, {1.2}}};
  for (const auto &c : cases) {
    OwnedNurb base = RandomCurve(rng, c.dim, c.is_rat, c.order, c.interior, 0.25, 2.0);
    HeapCurve h(base.n);
    ASSERT_EQ(0, AF_ReverseNurb(&h.n));
    double a, b;
    AF_GetNurbDomain(&h.n, &a, &b);
    // The domain [0.25, 2] becomes [-2, -0.25]. Exact comparison is fair because negating a double
    // does not round.
    EXPECT_EQ(-2.0, a);
    EXPECT_EQ(-0.25, b);
    for (int i = 0; i <= 100; i++) {
      const double t = 0.25 + 1.75 * i / 100;
      auto fwd = EvalDer(base.n, t, 1, 1);
      // Parameter t on the original is -t on the reversed curve, so the side flips as well: the
      // span just above t is the span just below -t. The first derivative changes sign by the
      // chain rule, hence the minus in the comparison below.
      auto rev = EvalDer(h.n, -t, 1, -1);
      for (int d = 0; d < c.dim; d++) {
        EXPECT_NEAR(fwd[0][d], rev[0][d], 1e-13 * 10);
        EXPECT_NEAR(fwd[1][d], -rev[1][d], 1e-11 * (1 + fabs(fwd[1][d])));
      }
    }
    ASSERT_EQ(0, AF_ReverseNurb(&h.n));
    // Two reversals must restore each bit, since swapping and negating values loses nothing. A
    // tolerance here would hide needless arithmetic.
    EXPECT_EQ(base.knot, h.Knots());
    EXPECT_EQ(base.cv, h.Cvs());
  }
  // An odd knot count negates the middle value in place.
  double k[3] = {1, 2, 4};
  // Order 2 with 3 vertices has 2 + 3 - 2 = 3 knots. The values swap ends and change sign, so the
  // result is again in increasing order.
  ASSERT_EQ(0, AF_ReverseKnots(2, 3, k));
  EXPECT_EQ(-4, k[0]);
  EXPECT_EQ(-2, k[1]);
  EXPECT_EQ(-1, k[2]);
  MessageCapture mc;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_ReverseKnots(2, 3, nullptr));
  EXPECT_EQ("ILLEGAL INPUT: (!(i < 1 || !aKnot)) failed", mc.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_ReverseNurb(nullptr));
}

TEST(Clamp, EndsInterpolateTheirVerticesAndTheShapeHolds) {
  std::mt19937_64 rng(22);
  const struct {
    int dim, is_rat, order, cv_count;
  } cases[] = {{3, 0, 4, 7}, {2, 1, 3, 5}, {3, 1, 6, 9}, {1, 0, 5, 5}};
  for (const auto &c : cases) {
    OwnedNurb base = UnclampedCurve(rng, c.dim, c.is_rat, c.order, c.cv_count);
    double t0, t1;
    AF_GetNurbDomain(&base.n, &t0, &t1);
    HeapCurve h(base.n);
    AF_ClampNurbEnd(-1, &h.n);
    AF_ClampNurbEnd(1, &h.n);
    // The last knot index is one less than the knot count. For order 4 with 7 vertices there are 9
    // knots and last is 8, so the loop checks knots 0 to 2 against t0 and 8 down to 6 against t1.
    const int cvdim = c.dim + c.is_rat, last = h.n.order + h.n.cv_count - 3;
    for (int i = 0; i < c.order - 1; i++) {
      EXPECT_EQ(t0, h.n.knot[i]);
      EXPECT_EQ(t1, h.n.knot[last - i]);
    }
    ExpectSameShape(base.n, h.n, t0, t1, c.order - 1, "clamped");
    std::vector<double> S(c.dim), E(c.dim);
    ASSERT_EQ(0, AF_EvNurbStart(&base.n, S.data()));
    ASSERT_EQ(0, AF_EvNurbEnd(&base.n, E.data()));
    // Rational vertices are stored multiplied by their weight, so the coordinates must be divided
    // by it before they can be compared with an evaluated point. Non-rational curves use a divisor
    // of 1.
    const double w0 = c.is_rat ? h.n.cv[c.dim] : 1.0;
    const double w1 = c.is_rat ? h.n.cv[(c.cv_count - 1) * cvdim + c.dim] : 1.0;
    for (int d = 0; d < c.dim; d++) {
      EXPECT_NEAR(S[d], h.n.cv[d] / w0, 1e-13 * 10);
      EXPECT_NEAR(E[d], h.n.cv[(c.cv_count - 1) * cvdim + d] / w1, 1e-13 * 10);
    }
    // Clamping a clamped end changes nothing.
    std::vector<double> cvs = h.Cvs(), knots = h.Knots();
    // The copies are taken after the first clamp and compared exactly, so a second pass that
    // merely recomputed the same shape with rounding would fail.
    AF_ClampNurbEnd(-1, &h.n);
    AF_ClampNurbEnd(1, &h.n);
    EXPECT_EQ(cvs, h.Cvs());
    EXPECT_EQ(knots, h.Knots());
  }
  // Order 2 and a null record are left alone.
  OwnedNurb line = UnclampedCurve(rng, 2, 0, 2, 3);
  std::vector<double> knots = line.knot;
  // An order 2 curve has order - 1 = 1 knot at each end, which is already full multiplicity, so
  // there is nothing to clamp.
  AF_ClampNurbEnd(-1, &line.n);
  EXPECT_EQ(knots, line.knot);
  // No value is checked here; the test passes if the call returns.
  AF_ClampNurbEnd(1, nullptr);
}

TEST(DimensionAndWeights, ChangesKeepTheShape) {
  std::mt19937_64 rng(23);
  OwnedNurb base = RandomCurve(rng, 2, 1, 4, {0.5});
  HeapCurve h(base.n);
  ASSERT_EQ(0, AF_ChangeNurbDim(&h.n, 1, 3));
  ASSERT_EQ(3, h.n.dim);
  // Going from 2 to 3 dimensions widens a vertex from (x, y, w) to (x, y, 0, w). The weight has to
  // move from slot 2 to slot 3 and the new coordinate must be zero, or the shape changes.
  for (int i = 0; i < h.n.cv_count; i++) {
    EXPECT_EQ(base.cv[i * 3 + 0], h.n.cv[i * 4 + 0]);
    EXPECT_EQ(base.cv[i * 3 + 1], h.n.cv[i * 4 + 1]);
    EXPECT_EQ(0.0, h.n.cv[i * 4 + 2]);
    EXPECT_EQ(base.cv[i * 3 + 2], h.n.cv[i * 4 + 3]);
  }
  // Dropping the zero third coordinate loses nothing, so the original array comes back exactly.
  // The 0 argument does not strip the weights: base.cv still contains them.
  ASSERT_EQ(0, AF_ChangeNurbDim(&h.n, 0, 2));
  EXPECT_EQ(base.cv, h.Cvs());
  EXPECT_EQ(0, AF_ChangeNurbDim(&h.n, 1, 2));

  OwnedNurb poly = RandomCurve(rng, 3, 0, 5, {0.3, 0.6});
  HeapCurve r(poly.n);
  ASSERT_EQ(0, AF_MakeNurbRational(&r.n, 1));
  EXPECT_EQ(1, r.n.is_rat);
  // With all weights equal to 1 the stored coordinates are the true ones, so the curve keeps its
  // shape without rescaling.
  for (int i = 0; i < r.n.cv_count; i++) EXPECT_EQ(1.0, r.n.cv[i * 4 + 3]);
  ExpectSameShape(poly.n, r.n, 0.0, 1.0, 4, "made rational");
  std::vector<double> cvs = r.Cvs();
  // Asking again for a curve that is already rational succeeds and must not touch the vertices.
  EXPECT_EQ(0, AF_MakeNurbRational(&r.n, 1));
  EXPECT_EQ(cvs, r.Cvs());

  MessageCapture mc;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_ChangeNurbDim(&h.n, 1, 0));
  EXPECT_EQ("ILLEGAL INPUT: (dim > 0) failed", mc.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_ChangeNurbDim(nullptr, 1, 2));
  EXPECT_EQ("ILLEGAL INPUT: (pNurb != NULL) failed", mc.Last());
  // This is a shallow copy sharing its arrays with h. Clearing cv in the copy leaves h's own
  // record intact.
  AF_NURB empty = h.n;
  empty.cv = nullptr;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_ChangeNurbDim(&empty, 1, 3));
  EXPECT_EQ("ILLEGAL INPUT: (pNurb->cv != NULL) failed", mc.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_MakeNurbRational(nullptr, 1));
}

TEST(RaisedKnotCount, EachDistinctKnotGainsTheIncrease) {
  OwnedNurb line;
  line.knot = {0, 1};
  line.cv = {0, 0, 3, 3};
  line.Bind(2, 0, 2);
  EXPECT_EQ(6, AF_GetRaisedKnotCount(&line.n, 3));  // 0 0 0 1 1 1
  // The second argument is the target degree. A line already has degree 1, so no knot is added,
  // while degree 3 above adds 2 to both distinct values: 2 + 2 * 2 = 6.
  EXPECT_EQ(2, AF_GetRaisedKnotCount(&line.n, 1));
  std::mt19937_64 rng(1);
  // Three distinct interior knots, one of them double: 4 spans, 5 values.
  OwnedNurb cubic = RandomCurve(rng, 3, 0, 4, {0.2, 0.5, 0.5, 0.8});
  const int knots = (int)cubic.knot.size();
  // A target degree below the current one gives the present count, not a smaller one.
  EXPECT_EQ(knots, AF_GetRaisedKnotCount(&cubic.n, 2));
  EXPECT_EQ(knots, AF_GetRaisedKnotCount(&cubic.n, 3));
  // The cubic has 3 + 4 + 3 = 10 knots. Raising it to degree 5 adds 2 copies of each of the 5
  // distinct values, giving 20.
  EXPECT_EQ(knots + 2 * 5, AF_GetRaisedKnotCount(&cubic.n, 5));
  MessageCapture mc;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_GetRaisedKnotCount(&cubic.n, 0));
  EXPECT_EQ(
      "ILLEGAL INPUT: (!(!pNurb || degree < 1 || pNurb->order < 2 || pNurb->cv_count < pNurb->order)) failed",
      mc.Last());
  OwnedNurb flat;
  flat.knot = {1, 1, 1, 1, 1, 1};
  flat.cv.assign(12, 0.0);
  flat.Bind(3, 0, 4);
  // All knots are equal, so the curve has no span of positive length and there is nothing to
  // raise.
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_GetRaisedKnotCount(&flat.n, 4));
  EXPECT_EQ("ILLEGAL INPUT: (!(span_count < 1)) failed", mc.Last());
}

TEST(Extend, StraightAndPolynomialExtensions) {
  std::mt19937_64 rng(24);
  const struct {
    const char *name;
    int is_rat, order, method, side;
    bool unclamped;
  } cases[] = {
      {"cubic end straight", 0, 4, 1, 1, false},
      {"cubic start straight", 0, 4, 1, -1, false},
      {"rational end straight", 1, 4, 1, 1, false},
      {"rational start straight", 1, 3, 1, -1, false},
      {"unclamped cubic end straight", 0, 4, 1, 1, true},
      {"cubic end polynomial", 0, 4, 0, 1, false},
      {"rational start polynomial", 1, 5, 0, -1, false},
      {"unclamped quartic start polynomial", 0, 5, 0, -1, true},
      {"line end", 0, 2, 1, 1, false},
      {"rational line end straight", 1, 2, 1, 1, false},
  };
  const double distance = 1.75;
  for (const auto &c : cases) {
    OwnedNurb base = c.unclamped ? UnclampedCurve(rng, 3, c.is_rat, c.order, c.order + 3)
                                 : RandomCurve(rng, 3, c.is_rat, c.order, {0.3, 0.6});
    double t0, t1;
    AF_GetNurbDomain(&base.n, &t0, &t1);
    const double te = c.side > 0 ? t1 : t0;
    // The derivative is taken from inside the curve, from below at the far end and from above at
    // the start, because that is the span being extended. Its length L is the speed that turns a
    // distance into a parameter length.
    auto end = EvalDer(base.n, te, 1, -c.side);
    const double L = AF_VectorLength(3, end[1].data());
    HeapCurve h(base.n);
    ASSERT_EQ(0, AF_ExtendNurb(c.method, distance, c.side, 1, 1, &h.n)) << c.name;
    double n0, n1;
    AF_GetNurbDomain(&h.n, &n0, &n1);
    // The domain grows by distance / L. With L = 3.5, a distance of 1.75 would add 0.5 to the
    // parameter range.
    EXPECT_NEAR(c.side > 0 ? t1 + distance / L : t0 - distance / L, c.side > 0 ? n1 : n0,
                1e-14 * 10)
        << c.name;
    // The opposite end of the domain must stay bit for bit the same.
    EXPECT_EQ(c.side > 0 ? t0 : t1, c.side > 0 ? n0 : n1) << c.name;
    EXPECT_TRUE(KnotsNonDecreasing(h.n)) << c.name;
    // The old part of the curve is untouched.
    ExpectSameShape(base.n, h.n, t0, t1, c.order - 1, c.name);
    std::vector<double> P(3);
    const double tn = c.side > 0 ? n1 : n0;
    ASSERT_GE(AF_EvNurbPoint(&h.n, 0, tn, P.data()), 0);
    // A non-rational span of order 2 continues as a straight line whichever method is used. A
    // rational one may not keep constant speed when continued, so it counts as straight under
    // method 1 alone.
    const int straight = c.method == 1 || (c.order == 2 && !c.is_rat);
    if (straight) {
      // The extension is the tangent line at the old end, at end speed.
      for (int i = 1; i <= 20; i++) {
        // Sampling starts one step past the old end and runs to the new one. At a start extension
        // tn - te is negative, so the same formula walks outward to lower parameters.
        const double u = te + (tn - te) * i / 20.0;
        auto q = EvalDer(h.n, u, 1, 1);
        for (int d = 0; d < 3; d++) {
          EXPECT_NEAR(end[0][d] + (u - te) * end[1][d], q[0][d], 1e-12 * (1 + L)) << c.name;
          EXPECT_NEAR(end[1][d], q[1][d], 1e-11 * (1 + L)) << c.name;
        }
      }
      // Moving at constant speed L over a parameter length of distance / L covers exactly the
      // requested distance. This holds for straight extensions; a curved continuation need not do
      // so.
      EXPECT_NEAR(distance, AF_Distance(3, P.data(), end[0].data()), 1e-12) << c.name;
    } else {
      // The end span's polynomial continued: the old curve extrapolated.
      std::vector<double> Q(3);
      double *out[1] = {Q.data()};
      ASSERT_GE(AF_EvNurbDer(&base.n, 0, tn, 0, -c.side, out), 0);
      for (int d = 0; d < 3; d++) EXPECT_NEAR(Q[d], P[d], 1e-11 * (1 + fabs(Q[d]))) << c.name;
    }
  }
}

TEST(Extend, TinyDistancesAndFlatEnds) {
  std::mt19937_64 rng(25);
  OwnedNurb base = UnclampedCurve(rng, 3, 0, 4, 6);
  {
    HeapCurve h(base.n);
    // A distance this small gives -2, which is neither success nor an illegal input. The clamping
    // has already been done by then, so knots may differ while the vertex count and shape do not.
    EXPECT_EQ(-2, AF_ExtendNurb(1, 1e-9, 1, 1, 1, &h.n));
    EXPECT_EQ(base.n.cv_count, h.n.cv_count);
    EXPECT_EQ(h.n.knot[5], h.n.knot[7]);  // clamped, not extended
    ExpectSameShape(base.n, h.n, 2.0, 5.0, 3, "clamped only");
  }
  // A clamped end whose last two vertices coincide has no end derivative.
  OwnedNurb flat = RandomCurve(rng, 3, 0, 4, {0.5});
  // Order 4 with one interior knot gives 5 vertices, so index 4 is the last and takes the
  // coordinates of index 3.
  for (int d = 0; d < 3; d++) flat.cv[4 * 3 + d] = flat.cv[3 * 3 + d];
  HeapCurve h(flat.n);
  MessageCapture mc;
  // With zero speed a distance cannot be converted to a parameter length, so the call gives -1.
  // The end was already clamped, so the vertices must be unchanged.
  EXPECT_EQ(-1, AF_ExtendNurb(0, 1.0, 1, 1, 1, &h.n));
  EXPECT_TRUE(mc.Has("AF_ExtendNurb(): |derivative at end| = 0")) << mc.All();
  EXPECT_TRUE(mc.Has("AF_ExtendNurb(): |derivative at end| = 0 and extension distance = 1"))
      << mc.All();
  EXPECT_EQ(flat.cv, h.Cvs());
  mc.Clear();
  // Each row breaks one clause of the condition: method above 1, method below 0, side 0, zero
  // distance and negative distance.
  const struct {
    int method, side;
    double distance;
  } refusals[] = {{2, 1, 1.0}, {-1, 1, 1.0}, {0, 0, 1.0}, {1, 1, 0.0}, {1, -1, -2.0}};
  for (const auto &r : refusals) {
    EXPECT_EQ(AF_ILLEGAL_INPUT, AF_ExtendNurb(r.method, r.distance, r.side, 1, 1, &h.n));
    EXPECT_EQ(
        "ILLEGAL INPUT: (!(method < 0 || method > 1 || distance <= 0.0 || !pNurb || (side != -1 && side != 1))) failed",
        mc.Last());
  }
  // With room given and no growth the result is the same as with growth.
  HeapCurve grown(base.n), roomy(base.n, 3, 3);
  ASSERT_EQ(0, AF_ExtendNurb(1, 2.0, -1, 1, 1, &grown.n));
  ASSERT_EQ(0, AF_ExtendNurb(1, 2.0, -1, 0, 0, &roomy.n));
  // The two copies differ in spare room and in the last two flags, so exact equality shows that
  // the storage path does not affect the numbers.
  EXPECT_EQ(grown.Cvs(), roomy.Cvs());
  EXPECT_EQ(grown.Knots(), roomy.Knots());
}

TEST(Kinks, CornersAtFullMultiplicityKnots) {
  // An L-shaped polyline: a right angle at knot 1, a straight joint at 2.
  OwnedNurb poly;
  poly.knot = {0, 1, 2, 3};
  poly.cv = {0, 0, 1, 0, 1, 1, 1, 2};
  poly.Bind(2, 0, 2);
  // A knot counts as a kink when the cosine between the tangents on its two sides is below the
  // limit. At knot 1 they are (1, 0) and (0, 1), cosine 0, below 0.5. The result is a knot index,
  // with 0 meaning none found.
  EXPECT_EQ(1, AF_GetNextNurbKink(&poly.n, 0.0, 3.0, 0.5));
  EXPECT_EQ(0, AF_GetNextNurbKink(&poly.n, 0.0, 3.0, -0.5));  // cos 90 = 0 is above -0.5
  EXPECT_EQ(0, AF_GetNextNurbKink(&poly.n, 1.0, 3.0, 0.5));   // open interval
  int kinks[4];
  EXPECT_EQ(1, AF_GetNurbKinks(&poly.n, 0.0, 3.0, 0.999, kinks));
  EXPECT_EQ(1, kinks[0]);
  EXPECT_EQ(0, AF_GetNurbKinks(&poly.n, 3.0, 0.0, 0.5, kinks));

  // Two cubic pieces joined at a triple knot: smooth, then with a corner.
  OwnedNurb smooth;
  smooth.knot = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3};
  smooth.cv = {0, 0, 1, 1, 2, 1, 3, 1, 4, 1, 5, 2, 5, 3, 5, 4, 4, 5, 3, 5};
  smooth.Bind(2, 0, 4);
  // A null array asks for the count alone. At both joints the neighbouring vertices are in line
  // with the joint vertex, (2,1) (3,1) (4,1) and (5,2) (5,3) (5,4), so the tangents agree.
  EXPECT_EQ(0, AF_GetNurbKinks(&smooth.n, 0.0, 3.0, 0.999, nullptr));
  // Bend the second joint: vertices 5 and 7 meet vertex 6 at a corner.
  smooth.cv[7 * 2] = 4;
  // Vertex 7 is now (4, 4), so the tangent turns from (0, 1) to the direction (-1, 1). The cosine
  // is about 0.707, below the 0.999 limit.
  EXPECT_EQ(1, AF_GetNurbKinks(&smooth.n, 0.0, 3.0, 0.999, kinks));
  // The triple knot 2 occupies indices 6 to 8, and the last of them is reported.
  EXPECT_EQ(8, kinks[0]);
  // A double knot is not of full multiplicity for a cubic: never a kink.
  OwnedNurb dbl;
  dbl.knot = {0, 0, 0, 1, 1, 2, 2, 2};
  dbl.cv = {0, 0, 1, 0, 2, 0, 2, 2, 0, 2, 0, 4};
  dbl.Bind(2, 0, 4);
  EXPECT_EQ(0, AF_GetNurbKinks(&dbl.n, 0.0, 2.0, 0.999, nullptr));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_GetNextNurbKink(nullptr, 0.0, 1.0, 0.5));
}

TEST(EndDerivatives, PrescribedPointAndDerivativesAreMet) {
  std::mt19937_64 rng(26);
  const struct {
    const char *name;
    int is_rat, order;
    std::vector<double> interior;
    bool unclamped;
  } cases[] = {
      {"cubic", 0, 4, {0.3, 0.6}, false},  {"rational cubic", 1, 4, {0.5}, false},
      {"quadratic", 0, 3, {0.5}, false},   {"rational quintic", 1, 6, {0.4, 0.7}, false},
      {"unclamped cubic", 0, 4, {}, true}, {"unclamped rational quartic", 1, 5, {}, true},
  };
  for (const auto &c : cases)
    for (int side : {0, 1}) {
      // The edit changes base itself, so a new curve is built for each side instead of carrying
      // the first edit into the second check.
      OwnedNurb base = c.unclamped ? UnclampedCurve(rng, 3, c.is_rat, c.order, c.order + 4)
                                   : RandomCurve(rng, 3, c.is_rat, c.order, c.interior);
      double t0, t1;
      AF_GetNurbDomain(&base.n, &t0, &t1);
      const double P[3] = {1, 2, 3}, D1[3] = {-4, 0.5, 2}, D2[3] = {7, -3, 1};
      ASSERT_EQ(0, AF_SetNurbEndDerivatives(P, D1, D2, side, &base.n)) << c.name;
      auto v = EvalDer(base.n, side ? t1 : t0, 2, side ? -1 : 1);
      for (int d = 0; d < 3; d++) {
        // The tolerance loosens tenfold per derivative order, because differentiating magnifies
        // rounding error.
        EXPECT_NEAR(P[d], v[0][d], 1e-12) << c.name << " side " << side;
        EXPECT_NEAR(D1[d], v[1][d], 1e-11) << c.name << " side " << side;
        EXPECT_NEAR(D2[d], v[2][d], 1e-10) << c.name << " side " << side;
      }
    }
  // Order 2 has no second derivative to set: the curve is left alone.
  OwnedNurb line = RandomCurve(rng, 3, 0, 2, {0.5});
  std::vector<double> cvs = line.cv;
  const double Z[3] = {0, 0, 0};
  // An order too low for the request gives -1, whereas a null derivative below is refused as
  // illegal input.
  EXPECT_EQ(-1, AF_SetNurbEndDerivatives(Z, Z, Z, 0, &line.n));
  EXPECT_EQ(cvs, line.cv);
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_SetNurbEndDerivatives(Z, nullptr, Z, 0, &line.n));
}

// Every allocation that fails leaves the curve as it was.
TEST(EditMemory, RefusedAllocationsLeaveTheCurve) {
  std::mt19937_64 rng(27);
  OwnedNurb base = RandomCurve(rng, 3, 0, 4, {0.3, 0.6});
  // nth selects which allocation within the call fails. The extending and inserting edits allocate
  // knots first and vertices second, so they need two rows each.
  const struct {
    const char *name, *text;
    int nth;
  } cases[] = {
      {"insert, knots", "AF_AddNurbKnot", 1},
      {"insert, vertices", "AF_AddNurbKnot", 2},
      {"dimension", "realloc() returned NULL", 1},
      {"rational", "OUT_OF_MEMORY: pNurb->cv = NULL", 1},
      {"extend, knots", "Out of memory", 1},
      {"extend, vertices", "Out of memory", 2},
  };
  for (const auto &c : cases) {
    HeapCurve h(base.n);
    MessageCapture mc;
    int rc;
    {
      // The failure object lives in its own block, so it is gone before the checks below copy
      // arrays for comparison.
      MallocFailure fail(c.nth);
      const std::string name = c.name;
      // This is a prefix test, so both insert rows share one call. Both extend rows fall through
      // to the last branch, so a new row with another name would land there too.
      if (name.rfind("insert", 0) == 0)
        rc = AF_AddNurbKnot(&h.n, 1, 1, 2, 0.45);
      else if (name == "dimension")
        rc = AF_ChangeNurbDim(&h.n, 1, 4);
      else if (name == "rational")
        rc = AF_MakeNurbRational(&h.n, 1);
      else
        rc = AF_ExtendNurb(1, 1.0, 1, 1, 1, &h.n);
      EXPECT_TRUE(fail.fired()) << c.name;
    }
    EXPECT_EQ(AF_OUT_OF_MEMORY, rc) << c.name;
    EXPECT_EQ(c.text, mc.Last()) << c.name;
    EXPECT_EQ(1u, mc.errors()) << c.name;
    // The size fields are checked along with the arrays, since a count updated before the failure
    // would no longer match the storage. In the nth = 2 rows the knot allocation has already
    // succeeded, yet the knot values must still be the old ones.
    EXPECT_EQ(base.n.cv_count, h.n.cv_count) << c.name;
    EXPECT_EQ(base.n.dim, h.n.dim) << c.name;
    EXPECT_EQ(base.n.is_rat, h.n.is_rat) << c.name;
    EXPECT_EQ(base.knot, h.Knots()) << c.name;
    EXPECT_EQ(base.cv, h.Cvs()) << c.name;
  }
}

}  // namespace
