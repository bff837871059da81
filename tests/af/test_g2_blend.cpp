// Tests of the G2 blend curve: the ends of the result, evaluated, against
// the points, tangents and curvature vectors asked for.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "af_malloc_fail.h"
#include "af_test_util.h"
#include "fit_internal.h"

namespace {

// Index 0 is the blend's start and 1 its end. Both T vectors are unit length and point from their
// end into the blend, so T[1] runs against the curve's own direction. K holds curvature vectors,
// which must be perpendicular to T at the same end.
struct BlendEnds {
  double P[2][3], T[2][3], K[2][3];
};

// The command's factors.
AF_G2_BLEND_INPUT CommandInput(const BlendEnds &e, AF_NURB *result) {
  AF_G2_BLEND_INPUT in;
  // Clears whatever the assignments below leave unset. The record keeps pointers into e and to
  // result rather than copies, so both must outlive every call made with it.
  memset(&in, 0, sizeof in);
  for (int s = 0; s < 2; s++) {
    in.point[s] = e.P[s];
    in.tangent[s] = e.T[s];
    in.curvature[s] = e.K[s];
  }
  in.pNurb = result;
  in.shape_factor = 1.2;
  in.tangent_bias = 0.5;
  in.tangent_gain = 1.5;
  in.length_factor = 0.5;
  in.curvature_bias = 0.7;
  in.curvature_gain = 1.5;
  in.reserved = 0.5;
  in.tangent_adjust = 1;
  in.curvature_adjust = 1;
  return in;
}

// Normalises in place. The vector must be nonzero, since a zero length would turn the components
// into NaN.
void Unit(double *v) {
  const double l = sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  for (int i = 0; i < 3; i++) v[i] /= l;
}

// Point, unit tangent (in the curve's direction) and curvature vector of
// the curve at t.
void EndGeometry(const AF_NURB &c, double t, int side, double *P, double *T, double *K) {
  double D1[3], D2[3];
  // An ASSERT macro returns from the enclosing function without a value, so this helper has to be
  // void and pass its results out through pointers.
  ASSERT_GE(AF_EvNurb2Der(&c, 0, t, side, P, D1, D2), 0);
  ASSERT_EQ(AF_EvCurvature(3, D1, D2, T, K), 0);
}

void ExpectNear3(const double *a, const double *b, double tol, const std::string &what) {
  for (int i = 0; i < 3; i++) EXPECT_NEAR(a[i], b[i], tol) << what << " [" << i << "]";
}

// Both ends of the blend have the asked point, tangent and curvature.
void ExpectG2Ends(const AF_NURB &c, const BlendEnds &e, const std::string &what) {
  double P[3], T[3], K[3];
  // Side 1 evaluates from above at the start of the domain, and side -1 below evaluates from below
  // at its end, so both stay on spans inside [0, 1].
  EndGeometry(c, 0.0, 1, P, T, K);
  ExpectNear3(P, e.P[0], 1e-12, what + " start point");
  ExpectNear3(T, e.T[0], 1e-12, what + " start tangent");
  ExpectNear3(K, e.K[0], 1e-9, what + " start curvature");
  EndGeometry(c, 1.0, -1, P, T, K);
  // The curve leaves through point 1 against the inward tangent, hence the sign change. K[1] is
  // compared unchanged because reversing a curve's direction does not alter its curvature vector.
  const double back[3] = {-e.T[1][0], -e.T[1][1], -e.T[1][2]};
  ExpectNear3(P, e.P[1], 1e-12, what + " end point");
  ExpectNear3(T, back, 1e-12, what + " end tangent");
  ExpectNear3(K, e.K[1], 1e-9, what + " end curvature");
}

TEST(G2Blend, ParallelTangentsGiveTheWorkedControlPoint) {
  BlendEnds e = {{{0, 0, 0}, {10, 0, 0}}, {{0, 1, 0}, {0, 1, 0}}, {{0, 0, 0}, {0, 0, 0}}};
  AF_NURB c;
  // An empty record makes the blend call allocate both arrays, which then belong to the test and
  // are freed at its end.
  AF_InitNurb(0, 0, 0, 0, nullptr, nullptr, &c);
  AF_G2_BLEND_INPUT in = CommandInput(e, &c);
  ASSERT_EQ(AF_G2BlendCurve(&in), 0);
  EXPECT_EQ(c.dim, 3);
  EXPECT_EQ(c.is_rat, 0);
  EXPECT_EQ(c.order, 4);
  EXPECT_EQ(c.cv_count, 6);
  // Order 4 with 6 control points takes 4 + 6 - 2 = 8 knots. The triple end knots clamp the curve
  // to its first and last control points.
  const double knots[8] = {0, 0, 0, 0.33, 0.67, 1, 1, 1};
  for (int i = 0; i < 8; i++) EXPECT_EQ(c.knot[i], knots[i]);
  // L = sqrt((5/36)^2 + (10/36)^2); cv 1 = P0 + 10 L 0.5 T0.
  const double L = sqrt(125.0) / 36.0;
  EXPECT_NEAR(c.cv[3], 0.0, 1e-15);
  EXPECT_NEAR(c.cv[4], 5.0 * L, 1e-14);
  // Control points are packed in threes, so cv[3] to cv[5] are control point 1. With L about
  // 0.31056, its y is 5 * 0.31056 = 1.5528.
  EXPECT_NEAR(c.cv[4], 1.5528, 1e-4);
  EXPECT_NEAR(c.cv[5], 0.0, 1e-15);
  double length = 0, out[3];
  ASSERT_EQ(AF_G2BlendTangentCv(6, 1.2, 0.5, e.P[0], e.P[1], e.T[0], out, &length), 0);
  EXPECT_NEAR(length, L, 1e-15);
  // Zero curvature vectors give straight ends, even after the curvature
  // handles moved along the tangents.
  ExpectG2Ends(c, e, "parallel");
  free(c.cv);
  free(c.knot);
}

TEST(G2Blend, RandomEndsAreMetToSecondOrder) {
  std::mt19937_64 rng(97);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  int built = 0;
  for (int trial = 0; trial < 60; trial++) {
    BlendEnds e;
    for (int s = 0; s < 2; s++)
      for (int i = 0; i < 3; i++) e.P[s][i] = 5.0 * u(rng);
    // Tangents leaning into the blend, curvatures across them.
    double chord[3];
    for (int i = 0; i < 3; i++) chord[i] = e.P[1][i] - e.P[0][i];
    for (int s = 0; s < 2; s++) {
      const double sign = s ? -1.0 : 1.0;
      // The chord's sign flips at the far end so that both tangents lean inward. For a chord
      // component of 4 and a random value of 0.5, the start gets 4 + 1.5 = 5.5 and the end -4 +
      // 1.5 = -2.5, before scaling.
      for (int i = 0; i < 3; i++) e.T[s][i] = sign * chord[i] + 3.0 * u(rng);
      Unit(e.T[s]);
      double k[3] = {u(rng), u(rng), u(rng)};
      const double d = k[0] * e.T[s][0] + k[1] * e.T[s][1] + k[2] * e.T[s][2];
      // Subtracting the part along T leaves k perpendicular to the tangent. No curve could match a
      // curvature vector with a tangential part, so the end check would fail without this.
      for (int i = 0; i < 3; i++) e.K[s][i] = 0.3 * (k[i] - d * e.T[s][i]);
    }
    double cv[18], knot[8];
    AF_NURB c;
    AF_InitNurb(3, 0, 4, 6, cv, knot, &c);
    AF_G2_BLEND_INPUT in = CommandInput(e, &c);
    const int rc = AF_G2BlendCurve(&in);
    if (rc == -1) continue;  // the handle rule had no real solution
    ASSERT_EQ(rc, 0);
    built++;
    ExpectG2Ends(c, e, "trial " + std::to_string(trial));
  }
  // Skipped trials prove nothing, so at least 41 of the 60 must really build a curve.
  EXPECT_GT(built, 40);
}

TEST(G2Blend, DisabledAdjustmentsIgnoreTheirFactors) {
  BlendEnds e = {{{0, 0, 0}, {4, 1, 2}}, {{1, 0, 0}, {0, -1, 0}}, {{0, 0.2, 0}, {0.1, 0, 0}}};
  double a[18], b[18], ka[8], kb[8];
  AF_NURB ca, cb;
  AF_InitNurb(3, 0, 4, 6, a, ka, &ca);
  AF_InitNurb(3, 0, 4, 6, b, kb, &cb);
  AF_G2_BLEND_INPUT ia = CommandInput(e, &ca), ib = CommandInput(e, &cb);
  ia.tangent_adjust = ia.curvature_adjust = 0;
  ib.tangent_adjust = ib.curvature_adjust = 0;
  // These factors differ widely from those in ia, so exact equality of the control points shows
  // that they have no effect while both adjustments are off.
  ib.tangent_bias = -3;
  ib.tangent_gain = 7;
  ib.curvature_bias = 2;
  ib.curvature_gain = -5;
  ASSERT_EQ(AF_G2BlendCurve(&ia), 0);
  ASSERT_EQ(AF_G2BlendCurve(&ib), 0);
  for (int i = 0; i < 18; i++) EXPECT_EQ(a[i], b[i]) << i;
  ExpectG2Ends(ca, e, "no adjustments");
  // Enabled, the factors change the inner handles but not the ends.
  ib.tangent_adjust = ib.curvature_adjust = 1;
  ASSERT_EQ(AF_G2BlendCurve(&ib), 0);
  // The start tangent is +x, so a changed handle shows in the x of control point 1, which is
  // cv[3]. Array a still holds the unadjusted result.
  EXPECT_NE(a[3], b[3]);
  ExpectG2Ends(cb, e, "adjusted");
}

TEST(G2Blend, RecordsThatDoNotFitAndFailuresLeaveNoArrays) {
  BlendEnds e = {{{0, 0, 0}, {10, 0, 0}}, {{0, 1, 0}, {0, 1, 0}}, {{0, 0, 0}, {0, 0, 0}}};
  double cv[15] = {0}, knot[8] = {0};
  // Distinct values make any write to the refused record's control points visible. It has 5 of
  // them where the blend needs 6.
  for (int i = 0; i < 15; i++) cv[i] = i;
  AF_NURB c;
  AF_InitNurb(3, 0, 4, 5, cv, knot, &c);
  AF_G2_BLEND_INPUT in = CommandInput(e, &c);
  EXPECT_EQ(AF_G2BlendCurve(&in), -1);
  for (int i = 0; i < 15; i++) EXPECT_EQ(cv[i], i);
  AF_InitNurb(3, 0, 3, 6, nullptr, knot, &c);
  EXPECT_EQ(AF_G2BlendCurve(&in), -1);
  // Coincident end points have no handle rule: the arrays made are freed.
  BlendEnds same = e;
  memcpy(same.P[1], same.P[0], sizeof same.P[0]);
  AF_InitNurb(0, 0, 0, 0, nullptr, nullptr, &c);
  in = CommandInput(same, &c);
  EXPECT_EQ(AF_G2BlendCurve(&in), -1);
  EXPECT_EQ(c.cv, nullptr);
  EXPECT_EQ(c.knot, nullptr);
  // Refused allocations.
  in = CommandInput(e, &c);
  // Failing the second allocation covers the case where one array already exists and must be
  // released. The record is empty again after each pass, so the same input can be reused.
  for (int nth = 1; nth <= 2; nth++) {
    MessageCapture capture;
    MallocFailure fail(nth);
    EXPECT_EQ(AF_G2BlendCurve(&in), AF_OUT_OF_MEMORY);
    EXPECT_EQ(c.cv, nullptr);
    EXPECT_EQ(c.knot, nullptr);
    EXPECT_EQ(capture.errors(), 1u);
  }
}

TEST(G2Blend, TangentRuleBranches) {
  // The handle length is P + b L |Q - P| T, with L from the chosen root.
  const double P[3] = {0, 0, 0}, Q[3] = {4, 0, 0};
  struct Case {
    const char *name;
    double T[3];
    int rc;
  } cases[] = {
      {"perpendicular", {0, 1, 0}, 0},
      {"leaning forward", {0.6, 0.8, 0}, 0},
      {"leaning back", {-0.6, 0.8, 0}, 0},
      {"along the chord", {1, 0, 0}, 0},
  };
  for (const Case &k : cases) {
    // L starts negative, so the positive check below also proves that the call stored a length.
    double out[3], L = -1;
    EXPECT_EQ(AF_G2BlendTangentCv(6, 1.2, 0.5, P, Q, k.T, out, &L), k.rc) << k.name;
    if (k.rc) continue;
    EXPECT_GT(L, 0.0) << k.name;
    // Here 4.0 is |Q - P| and 0.5 is the factor b passed in the call.
    for (int i = 0; i < 3; i++) EXPECT_NEAR(out[i], P[i] + 4.0 * L * 0.5 * k.T[i], 1e-14) << k.name;
  }
  // Using P for both points gives a zero chord, which must be refused. Only the return code
  // matters, so no outputs are supplied.
  EXPECT_EQ(AF_G2BlendTangentCv(6, 1.2, 0.5, P, P, cases[0].T, nullptr, nullptr), -1);
}

}  // namespace
