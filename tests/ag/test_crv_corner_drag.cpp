// Corners with given tangents and the curve point drag: the curve passes
// the point at t with one-sided derivatives along the given directions,
// knots snap and are written back, and a drag moves the control points
// the rules name, meets its target after every move and gives the spline
// back its storage when it fails.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "spline_fixtures.h"

namespace {

// Point and first derivative of a one-parameter object at t from a side.
void Eval(AG_OB *ob, double t, int side, double *X, double *D) {
  // The evaluator fills one array per derivative order, the point first. Side -1 takes the limit
  // from below t and 1 from above, which differ at a corner.
  double *out[2] = {X, D};
  ASSERT_GE(ag_eval1_side(t, ob, side, 1, out), 0);
}

// A positive multiple of the direction (3-D).
void ExpectAlong(const double *D, const double *T) {
  double c[3];
  ag_v_cross(D, T, c);
  // Scaled by both lengths, the bound limits the sine of the angle to 1e-9. A zero derivative
  // would pass here, but the dot product below has to be positive and rejects it along with the
  // opposite direction.
  EXPECT_NEAR(ag_v_len(c, 3), 0.0, 1e-9 * ag_v_len(D, 3) * ag_v_len(T, 3));
  EXPECT_GT(ag_v_dot(D, T, 3), 0.0);
}

CurvePtr TwoCubics() {
  CurvePtr crv(MakeCurve(3, {MakeClamped(3, 3, {0, 0, 0, 1, 1, 0, 2, 1, 0, 3, 0, 0}),
                             MakeClamped(3, 3, {3, 0, 0, 4, -1, 0, 5, -1, 0, 6, 0, 0})}));
  // Starting the curve at 0 puts the joint of the two pieces, (3, 0, 0), at t = 1.
  ag_crv_set_start(0.0, crv.get());
  return crv;
}

TEST(Corner, AtAJointBothPiecesPassThePoint) {
  CurvePtr crv = TwoCubics();
  double t = 1.0;
  const double P[3] = {3, 0.5, 0.2}, T1[3] = {1, 1, 0}, T2[3] = {1, -2, 0.5};
  // The parameter goes in by address because the call may snap it to a knot and write it back.
  ASSERT_EQ(ag_crv_set_tans_at(crv.get(), &t, P, T1, T2), 0);
  EXPECT_EQ(t, 1.0);
  double X[3], D[3], Y[3], E[3];
  // At the joint the two sides belong to different splines, so both have to be evaluated to see
  // that both were moved to P.
  Eval(crv.get(), 1.0, -1, X, D);
  Eval(crv.get(), 1.0, 1, Y, E);
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(X[i], P[i], 1e-14);
    EXPECT_NEAR(Y[i], P[i], 1e-14);
  }
  ExpectAlong(D, T1);
  ExpectAlong(E, T2);
}

TEST(Corner, InsideAPieceWithSnapping) {
  SplinePtr piece(MakeSpline(3, 3, {0, 0, 0, 1, 2, 3, 3, 3},
                             {0, 0, 0, 1, 2, 0, 2, 2, 1, 3, 0, 1, 4, 1, 0, 5, 0, 0}));
  // The curve takes over the spline, hence the release; two owners would free it twice.
  CurvePtr crv(MakeCurve(3, {piece.release()}));
  const double P[3] = {2.5, 1.5, 0}, T1[3] = {1, 0, 0}, T2[3] = {0, -1, 1};
  // The first value is 5e-11 above the knot at 1 and snaps to it; 1.7 is far from a knot and
  // stays. The second pass edits the curve as the first one left it.
  for (double start : {1 + 5e-11, 1.7}) {
    double t = start;
    ASSERT_EQ(ag_crv_set_tans_at(crv.get(), &t, P, T1, T2), 0);
    EXPECT_EQ(t, start > 1.5 ? 1.7 : 1.0);
    double X[3], D[3], Y[3], E[3];
    Eval(crv.get(), t, -1, X, D);
    Eval(crv.get(), t, 1, Y, E);
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(X[i], P[i], 1e-13);
    }
    ExpectAlong(D, T1);
    ExpectAlong(E, T2);
  }
  // Equal directions give a tangent-continuous point.
  double t = 2.4;
  const double T[3] = {1, 1, 1};
  ASSERT_EQ(ag_crv_set_tans_at(crv.get(), &t, P, T, T), 0);
  double D[3], E[3], X[3];
  Eval(crv.get(), t, -1, X, D);
  Eval(crv.get(), t, 1, X, E);
  ExpectAlong(D, T);
  ExpectAlong(E, T);
}

TEST(Corner, DegreeOneMovesOnlyTheCornerAndCodes) {
  CurvePtr crv(MakeCurve(2, {MakeClamped(2, 1, {0, 0, 1, 0, 2, 0})}));
  double t = 1.0;
  // In a polyline the points alone fix the directions of the legs. P is chosen so that they match:
  // (0, 0) to (1, 1) runs along T1, and (1, 1) to (2, 0) along T2.
  const double P[2] = {1, 1}, T1[2] = {1, 1}, T2[2] = {1, -1}, Z[2] = {0, 0};
  ASSERT_EQ(ag_crv_set_tans_at(crv.get(), &t, P, T1, T2), 0);
  const std::vector<double> expect = {0, 0, 1, 1, 2, 0};
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(ControlPoint(crv->bs0, k)[0], expect[2 * k]);
    EXPECT_EQ(ControlPoint(crv->bs0, k)[1], expect[2 * k + 1]);
  }
  t = 1.5;
  // A zero tangent is no error: the call returns 0, and the corner made above keeps its height.
  EXPECT_EQ(ag_crv_set_tans_at(crv.get(), &t, P, Z, T2), 0);
  EXPECT_EQ(ControlPoint(crv->bs0, 1)[1], 1.0);
  // The domain is [0, 2], so 7 lies outside it and gives code 1.
  t = 7.0;
  EXPECT_EQ(ag_crv_set_tans_at(crv.get(), &t, P, T1, T2), 1);
  crv->form = 2;
  EXPECT_EQ(ag_crv_set_tans_at(crv.get(), &t, P, T1, T2), 2);
  crv->form = 0;
  // A null curve also returns 0, so that value alone does not prove that a curve was changed.
  EXPECT_EQ(ag_crv_set_tans_at(nullptr, &t, P, T1, T2), 0);
}

// The control points from node0 as a flat array.
std::vector<double> Points(AG_SPLINE *bs) {
  std::vector<double> v;
  // A spline under a drag has rat = -1, which counts as rational here too, so the weights are
  // included in both states.
  const int w = bs->dim + (bs->rat ? 1 : 0);
  for (AG_CNODE *x = bs->node0; x; x = x->next) v.insert(v.end(), x->Pw, x->Pw + w);
  return v;
}

// Counts control points, not numbers: the break stops at the first differing coordinate of a
// point. Comparison is exact, and b must be at least as long as a.
int Changed(const std::vector<double> &a, const std::vector<double> &b, int w) {
  int n = 0;
  for (size_t i = 0; i < a.size(); i += (size_t)w)
    for (int c = 0; c < w; c++)
      if (a[i + c] != b[i + c]) {
        n++;
        break;
      }
  return n;
}

TEST(Drag, SnapsToAKnotWithinItsDistance) {
  SplinePtr bs(MakeSpline(2, 3, {0, 0, 0, 1, 2, 3, 3, 3},
                          {0, 0, 1, 2, 2, 2, 3, 0, 4, 1, 5, 0}));
  double X[2], D[2];
  Eval(bs.get(), 1.0, 1, X, D);
  // Dividing by the speed turns a distance into a parameter step, so the start lies about 0.5e-6
  // from the knot's point however fast the curve runs.
  const double t = 1.0 + 0.5e-6 / ag_v_len(D, 2);
  AG_CRV_EDIT_HANDLE *h = nullptr;
  int ed[3];
  double P[2], T1[2], T2[2];
  ASSERT_EQ(ag_crv_edit_begin(bs.get(), t, &h, ed, P, T1, T2), 0);
  // Exact equality holds because the drag starts at the knot itself; a start at t would differ in
  // the last digits.
  EXPECT_EQ(P[0], X[0]);
  EXPECT_EQ(P[1], X[1]);
  ag_crv_edit_end(&h);
  EXPECT_EQ(h, nullptr);
}

TEST(Drag, MovesMeetTheTarget) {
  SplinePtr bs(MakeSpline(3, 3, {0, 0, 0, 1, 2, 3, 3, 3},
                          {0, 0, 0, 1, 2, 0, 2, 2, 1, 3, 0, 1, 4, 1, 0, 5, 0, 0}));
  for (double t : {0.0, 0.4, 1.3, 2.0, 2.7, 3.0}) {
    // A drag changes the spline in place, so each parameter gets a fresh copy.
    SplinePtr copy(ag_bs_copy(bs.get(), nullptr, nullptr));
    const std::vector<double> before = Points(copy.get());
    AG_CRV_EDIT_HANDLE *h = nullptr;
    int ed[3];
    double P[3], T1[3], T2[3];
    ASSERT_EQ(ag_crv_edit_begin(copy.get(), t, &h, ed, P, T1, T2), 0) << t;
    // The three flags tell whether the point, the first tangent and the second tangent can be
    // dragged, in the order of the index given to the move call.
    EXPECT_EQ(ed[0], 1);
    double target[3] = {P[0] + 0.3, P[1] - 0.2, P[2] + 0.1};
    ASSERT_EQ(ag_crv_edit_move(h, 0, target, T1, T2), 0);
    double tan[3] = {T1[0] * 1.5, T1[1] + 0.5, T1[2]};
    if (ed[1]) {
      // The point is passed again with the new tangent, and both have to hold afterwards: turning
      // the tangent must not undo the earlier move.
      ASSERT_EQ(ag_crv_edit_move(h, 1, target, tan, T2), 0);
    }
    double X[3], D[3];
    // Nothing lies beyond the end of the domain at 3, so there the derivative is taken from below.
    Eval(copy.get(), t, t == 3.0 ? -1 : 1, X, D);
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(X[i], target[i], 1e-12) << t;
    }
    if (ed[1])
      for (int i = 0; i < 3; i++) {
        // The derivative has to match in length as well as direction, which is stricter than the
        // corner tests.
        EXPECT_NEAR(D[i], tan[i], 1e-11) << t;
      }
    const std::vector<double> after = Points(copy.get());
    // At t = 0 the curve point is the first control point, so that one has to move; inside the
    // first span it has to stay.
    if (t == 0.0) {
      EXPECT_NE(before[0], after[0]);
    }
    if (t > 0.0 && t < 1.0) {
      EXPECT_EQ(before[0], after[0]);
    }
    // A tangent of length 1e-9 is refused and nothing moves.
    const double tiny[3] = {1e-9, 0, 0};
    double q[3], q1[3] = {tiny[0], tiny[1], tiny[2]}, q2[3];
    EXPECT_EQ(ag_crv_edit_move(h, 1, q, q1, q2), -1);
    EXPECT_EQ(Points(copy.get()), after);
    // Indices run from 0 to 2, so 3 is refused.
    EXPECT_EQ(ag_crv_edit_move(h, 3, q, q1, q2), -1);
    ag_crv_edit_end(&h);
  }
}

TEST(Drag, QuadraticPieceAndBareQuadratic) {
  const std::vector<double> pts = {0, 0, 1, 2, 2, 0};
  CurvePtr crv(MakeCurve(2, {MakeSpline(2, 2, {0, 0, 1, 1}, pts)}));
  AG_CRV_EDIT_HANDLE *h = nullptr;
  int ed[3];
  double P[2], T1[2], T2[2];
  ASSERT_EQ(ag_crv_edit_begin(crv.get(), 0.5, &h, ed, P, T1, T2), 0);
  EXPECT_EQ(ed[0], 1);
  // A quadratic inside a curve keeps its degree, which leaves no freedom for tangents once the
  // point is met.
  EXPECT_EQ(ed[1], 0);
  EXPECT_EQ(ed[2], 0);
  double target[2] = {1.0, 2.0};
  ASSERT_EQ(ag_crv_edit_move(h, 0, target, T1, T2), 0);
  EXPECT_EQ(ag_crv_edit_move(h, 1, target, T1, T2), -1);
  ag_crv_edit_end(&h);
  const std::vector<double> after = Points(crv->bs0);
  // The middle control point has weight 1/2 at t = 0.5. Raising the curve point from (1, 1) to (1,
  // 2) therefore lifts it by 2, from (1, 2) to (1, 4), while the ends stay.
  EXPECT_EQ(Changed(pts, after, 2), 1);
  EXPECT_NE(after[2] + after[3], pts[2] + pts[3]);

  SplinePtr bs(MakeSpline(2, 2, {0, 0, 1, 1}, pts));
  ASSERT_EQ(ag_crv_edit_begin(bs.get(), 0.5, &h, ed, P, T1, T2), 0);
  // A bare quadratic is raised to a cubic when the drag begins, which makes room for both
  // tangents.
  EXPECT_EQ(bs->m, 3);
  EXPECT_EQ(ed[1], 1);
  EXPECT_EQ(ed[2], 1);
  // Taken after the raise, since the cubic has four control points and could not be compared with
  // the original three.
  const std::vector<double> raised = Points(bs.get());
  ASSERT_EQ(ag_crv_edit_move(h, 0, target, T1, T2), 0);
  EXPECT_EQ(Changed(raised, Points(bs.get()), 2), 2);
  ag_crv_edit_end(&h);
}

TEST(Drag, RationalStorageAfterEndAndAfterAFailedBegin) {
  SplinePtr bs(MakeSpline(2, 3, {0, 0, 0, 1, 2, 2, 2},
                          {0, 0, 1, 1, 2, 2, 2, 2, 0.5, 3, 0, 1, 4, 1, 1}, 1));
  ASSERT_TRUE(bs);
  const std::vector<double> before = Points(bs.get());
  AG_CRV_EDIT_HANDLE *h = nullptr;
  int ed[3];
  double P[2], T1[2], T2[2];
  // The parameter 9 is outside [0, 2]. A failed begin must leave no handle and put back the
  // rational form, the box and the points, because the caller has nothing to pass to the end call.
  EXPECT_LT(ag_crv_edit_begin(bs.get(), 9.0, &h, ed, P, T1, T2), 0);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(bs->rat, 1);
  ASSERT_TRUE(bs->box);
  EXPECT_LE(bs->box->min[0], bs->box->max[0]);
  const std::vector<double> same = Points(bs.get());
  for (size_t i = 0; i < before.size(); i++) {
    EXPECT_NEAR(same[i], before[i], 1e-15);
  }
  ASSERT_EQ(ag_crv_edit_begin(bs.get(), 1.5, &h, ed, P, T1, T2), 0);
  // Between begin and end the spline is in a working form marked by -1; code that expects the
  // usual storage has to wait for the end call.
  EXPECT_EQ(bs->rat, -1);
  double target[2] = {P[0], P[1] + 1};
  ASSERT_EQ(ag_crv_edit_move(h, 0, target, T1, T2), 0);
  ag_crv_edit_end(&h);
  EXPECT_EQ(bs->rat, 1);
  for (AG_CNODE *x = bs->node0; x; x = x->next) {
    // Checked after the end call, when the third entry is an ordinary weight again and has to be
    // positive.
    EXPECT_GT(x->Pw[2], 0.0);
  }
  double X[2];
  ag_eval1_0(1.5, bs.get(), X);
  EXPECT_NEAR(X[1], target[1], 1e-12);
  EXPECT_EQ(bs->form, 0);
}

TEST(Drag, RepairKeepsAFullKnotTangentContinuous) {
  // A full-multiplicity knot at 1 with a smooth joint; dragging inside the
  // second span with a new tangent turns the leg before the knot.
  SplinePtr bs(MakeSpline(2, 2, {0, 0, 1, 1, 2, 2}, {0, 0, 1, 1, 2, 2, 3, 3, 4, 2}));
  AG_CRV_EDIT_HANDLE *h = nullptr;
  int ed[3];
  double P[2], T1[2], T2[2];
  // Held in a curve, the quadratic keeps its degree and its double knot; dragged bare it would be
  // raised to a cubic.
  CurvePtr crv(MakeCurve(2, {bs.release()}));
  ASSERT_EQ(ag_crv_edit_begin(crv.get(), 1.3, &h, ed, P, T1, T2), 0);
  // Both legs at the knot point (2, 2) start out along (1, 1). Pulling the second span down turns
  // the leg after the knot, so the leg before it has to turn as well to avoid a kink.
  double target[2] = {P[0], P[1] - 1.0};
  ASSERT_EQ(ag_crv_edit_move(h, 0, target, T1, T2), 0);
  ag_crv_edit_end(&h);
  double X[2], D[2], E[2];
  Eval(crv.get(), 1.0, -1, X, D);
  Eval(crv.get(), 1.0, 1, X, E);
  // The direction check uses a 3-D cross product, so the plane vectors are extended with a zero.
  double D3[3] = {D[0], D[1], 0}, E3[3] = {E[0], E[1], 0};
  ExpectAlong(D3, E3);
}

}  // namespace
