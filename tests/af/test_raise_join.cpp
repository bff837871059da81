// Tests of degree raise and join: the raised curve has the same shape (points
// and derivatives) and the expected knots, and a join places each piece,
// shifted in parameter, after the one before.
#include <math.h>

#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "af_malloc_fail.h"
#include "af_test_util.h"
#include "curve_fixtures.h"
#include "shape_check.h"

namespace {

// The raise of a straight line puts the cubic's four vertices at equal thirds, so vertex i must be
// (i, 2i) on the way from (0, 0) to (3, 6). Order 4 with 4 vertices means 4 + 4 - 2 = 6 knots,
// three at each end.
TEST(DegreeRaise, LineToCubic) {
  OwnedNurb line;
  line.knot = {0, 1};
  line.cv = {0, 0, 3, 6};
  line.Bind(2, 0, 2);
  HeapCurve h(line.n);
  ASSERT_EQ(0, AF_IncreaseNurbDegree(&h.n, 1, 1, 3));
  EXPECT_EQ(4, h.n.order);
  ASSERT_EQ(4, h.n.cv_count);
  EXPECT_EQ((std::vector<double>{0, 0, 0, 1, 1, 1}), h.Knots());
  for (int i = 0; i < 4; i++) {
    EXPECT_NEAR(1.0 * i, h.n.cv[2 * i], 1e-14);
    EXPECT_NEAR(2.0 * i, h.n.cv[2 * i + 1], 1e-14);
  }
}

// Counts knots equal to t over the order + cv_count - 2 knots a curve has here. The comparison is
// exact, so callers rely on the raise copying knot values without rounding.
int Multiplicity(const AF_NURB &c, double t) {
  int m = 0;
  for (int i = 0; i < c.order + c.cv_count - 2; i++) m += (c.knot[i] == t);
  return m;
}

// A raise by r degrees must add r to the multiplicity of each distinct knot, which keeps the
// curve's smoothness there unchanged. For "quadratic to cubic" r is 1, so the double knot 0.5 must
// come out triple.
TEST(DegreeRaise, KeepsTheShapeAndRaisesEachKnot) {
  std::mt19937_64 rng(71);
  const struct {
    const char *name;
    int dim, is_rat, order, degree;
    std::vector<double> interior;
  } cases[] = {
      {"line to quartic", 3, 0, 2, 4, {0.3, 0.6}},
      {"quadratic to cubic", 2, 0, 3, 3, {0.25, 0.5, 0.5}},
      {"rational quadratic to quintic", 3, 1, 3, 5, {0.4}},
      {"cubic with a full knot", 3, 0, 4, 6, {0.2, 0.5, 0.5, 0.5, 0.8}},
      {"rational cubic to quartic", 2, 1, 4, 4, {0.1, 0.3, 0.7, 0.7}},
      {"single Bezier span", 1, 0, 5, 7, {}},
  };
  for (const auto &c : cases) {
    OwnedNurb base = RandomCurve(rng, c.dim, c.is_rat, c.order, c.interior);
    HeapCurve h(base.n);
    ASSERT_EQ(0, AF_IncreaseNurbDegree(&h.n, 1, 1, c.degree)) << c.name;
    EXPECT_EQ(c.degree + 1, h.n.order) << c.name;
    // The count is predicted from the unraised curve and must equal what the raise produced. For
    // "line to quartic" r is 3: the ends give 2 * 4 knots, 0.3 and 0.6 give 4 each, 16 in all,
    // hence 13 vertices at order 5.
    EXPECT_EQ(AF_GetRaisedKnotCount(&base.n, c.degree), h.n.order + h.n.cv_count - 2) << c.name;
    const int r = c.degree + 1 - c.order;
    for (double t : c.interior)
      EXPECT_EQ(std::count(c.interior.begin(), c.interior.end(), t) + r, Multiplicity(h.n, t))
          << c.name;
    // A clamped end has degree equal knots rather than order, because this knot layout holds order
    // + cv_count - 2 values.
    EXPECT_EQ(c.degree, Multiplicity(h.n, 0.0)) << c.name;
    EXPECT_EQ(c.degree, Multiplicity(h.n, 1.0)) << c.name;
    ExpectSameShape(base.n, h.n, 0.0, 1.0, c.degree, c.name);
  }
}

// A curve with unclamped ends comes out clamped with the same shape, and
// arrays given in advance serve without growth.
TEST(DegreeRaise, UnclampedEndsAndGivenArrays) {
  std::mt19937_64 rng(72);
  OwnedNurb base = UnclampedCurve(rng, 3, 1, 4, 8);
  double t0, t1;
  AF_GetNurbDomain(&base.n, &t0, &t1);
  // K is the knot count at degree 5. At order 6 the vertex count is K + 2 - 6 = K - 4, so K is
  // enough room for the vertices as well.
  const int K = AF_GetRaisedKnotCount(&base.n, 5);
  HeapCurve grown(base.n), given(base.n, K, K);
  ASSERT_EQ(0, AF_IncreaseNurbDegree(&grown.n, 1, 1, 5));
  ASSERT_EQ(0, AF_IncreaseNurbDegree(&given.n, 0, 0, 5));
  // Both calls do the same arithmetic on the same input, so the results are compared exactly; a
  // difference would mean that the way storage is supplied changes the curve.
  EXPECT_EQ(grown.Knots(), given.Knots());
  EXPECT_EQ(grown.Cvs(), given.Cvs());
  // Clamping puts the domain ends into the first and last knots. The last index is order +
  // cv_count - 3, one less than the knot count.
  EXPECT_EQ(t0, grown.n.knot[0]);
  EXPECT_EQ(t1, grown.n.knot[grown.n.order + grown.n.cv_count - 3]);
  ExpectSameShape(base.n, grown.n, t0, t1, 3, "unclamped");
}

// The same curve h goes through each refused call, and its knots, vertices and order are compared
// with the source at the end, so a refusal that wrote to the curve would be noticed there.
TEST(DegreeRaise, RefusalsLeaveTheCurve) {
  std::mt19937_64 rng(73);
  OwnedNurb base = RandomCurve(rng, 3, 0, 4, {0.5});
  HeapCurve h(base.n);
  // The curve already has degree 3: asking for 3 gives 1 and asking for a lower degree gives 2.
  // Both are positive results, unlike degree 0 below, which is an input error.
  EXPECT_EQ(1, AF_IncreaseNurbDegree(&h.n, 1, 1, 3));
  EXPECT_EQ(2, AF_IncreaseNurbDegree(&h.n, 1, 1, 2));
  MessageCapture mc;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_IncreaseNurbDegree(&h.n, 1, 1, 0));
  EXPECT_EQ("ILLEGAL INPUT: (!(!pNurb || degree < 1)) failed", mc.Last());
  // A plain struct copy that shares h's arrays. Changing its pointer or count fields makes bad
  // input without touching h.
  AF_NURB bare = h.n;
  bare.cv = nullptr;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_IncreaseNurbDegree(&bare, 1, 1, 5));
  EXPECT_EQ("ILLEGAL INPUT: (!(!pNurb->knot || !pNurb->cv)) failed", mc.Last());
  bare = h.n;
  bare.cv_count = 2;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_IncreaseNurbDegree(&bare, 1, 1, 5));
  EXPECT_EQ("ILLEGAL INPUT: (!(pNurb->order < 2 || pNurb->cv_count < pNurb->order)) failed",
            mc.Last());
  // A knot repeated order times is not a curve this can raise.
  OwnedNurb broken = RandomCurve(rng, 3, 0, 4, {0.5, 0.5, 0.5, 0.5});
  HeapCurve b(broken.n);
  EXPECT_EQ(AF_ILLEGAL_KNOTS, AF_IncreaseNurbDegree(&b.n, 1, 1, 4));
  // The knots and vertices must match the input exactly, so the knot check may not leave a
  // half-raised curve behind.
  EXPECT_EQ(broken.knot, b.Knots());
  EXPECT_EQ(broken.cv, b.Cvs());
  {
    // The block keeps the failing allocator alive for this one call.
    MallocFailure fail;
    EXPECT_EQ(AF_OUT_OF_MEMORY, AF_IncreaseNurbDegree(&h.n, 1, 1, 5));
  }
  EXPECT_EQ(base.knot, h.Knots());
  EXPECT_EQ(base.cv, h.Cvs());
  EXPECT_EQ(4, h.n.order);
}

// The second curve's domain 5..7 must be shifted to start at 1, where the first ends, so 5, 6, 7
// become 1, 2, 3. The joint knot has multiplicity 3 and the pieces share one vertex: 4 + 5 - 1 = 8
// vertices and 4 + 8 - 2 = 10 knots.
TEST(Join, CubicsMeetAtATripleKnot) {
  std::mt19937_64 rng(74);
  OwnedNurb a = RandomCurve(rng, 3, 0, 4, {}, 0.0, 1.0);
  OwnedNurb b = RandomCurve(rng, 3, 0, 4, {6.0}, 5.0, 7.0);
  // Index 3 * 3 is the first coordinate of vertex 3, the last of the four vertices of the first
  // curve.
  for (int d = 0; d < 3; d++) b.cv[d] = a.cv[3 * 3 + d];  // the curves meet
  AF_NURB in[2] = {a.n, b.n};
  HeapCurve out;
  ASSERT_EQ(0, AF_JoinNurbs(2, in, 1, 1, &out.n));
  EXPECT_EQ(4, out.n.order);
  EXPECT_EQ(a.n.cv_count + b.n.cv_count - 1, out.n.cv_count);
  EXPECT_EQ((std::vector<double>{0, 0, 0, 1, 1, 1, 2, 3, 3, 3}), out.Knots());
  for (int d = 0; d < 3; d++) EXPECT_EQ(b.cv[d], out.n.cv[3 * 3 + d]);
  ExpectSameShape(a.n, out.n, 0.0, 1.0, 3, "first piece");
  // The last argument is the parameter shift from the input piece to the joined curve: 5 - 4 = 1
  // and 7 - 4 = 3.
  ExpectSameShape(b.n, out.n, 5.0, 7.0, 3, "second piece", -4.0);
}

// Curves that do not meet: the second curve's first vertex replaces the
// first curve's last one, and the first piece runs to it.
TEST(Join, TheLaterCurveGivesTheJointVertex) {
  std::mt19937_64 rng(77);
  OwnedNurb a = RandomCurve(rng, 2, 0, 3, {0.5});
  OwnedNurb b = RandomCurve(rng, 2, 0, 3, {0.5});
  AF_NURB in[2] = {a.n, b.n};
  HeapCurve out;
  ASSERT_EQ(0, AF_JoinNurbs(2, in, 1, 1, &out.n));
  // Each curve has order 3 and one interior knot, so 4 vertices; 4 + 4 - 1 = 7 with the joint
  // shared.
  ASSERT_EQ(7, out.n.cv_count);
  std::vector<double> want = a.cv;
  want[3 * 2] = b.cv[0];
  want[3 * 2 + 1] = b.cv[1];
  want.insert(want.end(), b.cv.begin() + 2, b.cv.end());
  EXPECT_EQ(want, out.Cvs());
  EXPECT_EQ((std::vector<double>{0, 0, 0.5, 1, 1, 1.5, 2, 2}), out.Knots());
}

// A 2D line, a rational quadratic in 3D and a cubic in 3D: the result is a
// rational cubic in 3D, each piece the input curve on its interval.
TEST(Join, MixedOrdersDimensionsAndWeights) {
  std::mt19937_64 rng(75);
  OwnedNurb line;
  line.knot = {0, 1};
  line.cv = {0, 0, 1, 1};
  line.Bind(2, 0, 2);
  OwnedNurb arc = RandomCurve(rng, 3, 1, 3, {2.5}, 2.0, 3.0);
  // Rational vertices are stored multiplied by their weight, so the wanted point is scaled by the
  // weight in arc.cv[3].
  for (int d = 0; d < 2; d++) arc.cv[d] = arc.cv[3] * line.cv[2 + d];  // starts at (1, 1, 0)
  arc.cv[2] = 0.0;
  OwnedNurb cubic = RandomCurve(rng, 3, 0, 4, {0.5});
  const double *arc_end = &arc.cv[(arc.n.cv_count - 1) * 4];
  for (int d = 0; d < 3; d++) cubic.cv[d] = arc_end[d] / arc_end[3];  // starts at the arc's end
  AF_NURB in[3] = {line.n, arc.n, cubic.n};
  HeapCurve out;
  ASSERT_EQ(0, AF_JoinNurbs(3, in, 1, 1, &out.n));
  EXPECT_EQ(3, out.n.dim);
  EXPECT_EQ(1, out.n.is_rat);
  EXPECT_EQ(4, out.n.order);
  double t0, t1;
  AF_GetNurbDomain(&out.n, &t0, &t1);
  EXPECT_EQ(0.0, t0);
  EXPECT_EQ(3.0, t1);
  // The line is compared point by point because its dimension differs from the result's. Q's third
  // coordinate is preset to 0, and evaluating the 2D line leaves it so, which expects the joined
  // curve to stay in z = 0 here.
  for (int i = 0; i <= 50; i++) {
    const double u = i / 50.0;
    double P[3], Q[3] = {0, 0, 0};
    AF_EvNurbPoint(&out.n, 0, u, P);
    AF_EvNurbPoint(&line.n, 0, u, Q);
    for (int d = 0; d < 3; d++) EXPECT_NEAR(Q[d], P[d], 1e-13);
  }
  ExpectSameShape(arc.n, out.n, 2.0, 3.0, 2, "arc", -1.0);
  ExpectSameShape(cubic.n, out.n, 0.0, 1.0, 3, "cubic", 2.0);
  // Arrays given in advance serve without growth.
  const int K = (int)out.Knots().size();
  std::vector<double> knots(K), cvs(out.Cvs().size());
  // Dimension, order and counts start at zero, so the join has to set them itself. The vectors
  // have exactly the needed sizes, and comparing them below shows that the result was written into
  // them.
  AF_NURB given{0, 0, 0, 0, cvs.data(), knots.data()};
  ASSERT_EQ(0, AF_JoinNurbs(3, in, 0, 0, &given));
  EXPECT_EQ(out.Knots(), knots);
  EXPECT_EQ(out.Cvs(), cvs);
}

TEST(Join, ZeroJointWeightKeepsWhatWasJoined) {
  std::mt19937_64 rng(76);
  OwnedNurb a = RandomCurve(rng, 2, 1, 3, {0.5});
  OwnedNurb b = RandomCurve(rng, 2, 1, 3, {0.5});
  b.cv[2] = 0.0;  // weight of the first vertex
  AF_NURB in[2] = {a.n, b.n};
  HeapCurve out;
  EXPECT_EQ(-2, AF_JoinNurbs(2, in, 1, 1, &out.n));
  // The failure comes at the second curve, after the first was placed, so the result must still be
  // the complete first curve with its own vertex count.
  EXPECT_EQ(a.n.cv_count, out.n.cv_count);
  ExpectSameShape(a.n, out.n, 0.0, 1.0, 2, "joined so far");
  MessageCapture mc;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_JoinNurbs(0, in, 1, 1, &out.n));
  EXPECT_EQ("ILLEGAL INPUT: (!(count < 1 || !N || !pResult)) failed", mc.Last());
  HeapCurve fresh;
  {
    // The argument 2 aims at the allocation of the vertex array, as the message below shows.
    // Neither pointer may be set afterwards, including the knot pointer.
    MallocFailure fail(2);
    EXPECT_EQ(AF_OUT_OF_MEMORY, AF_JoinNurbs(2, in, 1, 1, &fresh.n));
  }
  EXPECT_EQ("OUT_OF_MEMORY: cv = NULL", mc.Last());
  EXPECT_EQ(nullptr, fresh.n.cv);
  EXPECT_EQ(nullptr, fresh.n.knot);
}

}  // namespace
