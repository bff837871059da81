// Tests of the interactive point edits: control points, edit points at the
// Greville abscissae and by least squares, and handle bars.  The oracle is
// the edited curve itself, evaluated where the edit says it must pass.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "af_malloc_fail.h"
#include "af_test_util.h"
#include "core_internal.h"
#include "curve_fixtures.h"
#include "shape_check.h"
#include "surface_fixtures.h"

namespace {

// Euclidean point of the curve at t (right side).
std::vector<double> PointAt(const AF_NURB &c, double t, int side = 1) {
  return EvalDer(c, t, 0, side)[0];
}

// The length is taken from a, so b must hold at least a.size() doubles. That allows a raw row of
// pts or a stack array to be compared with a vector.
double Dist(const std::vector<double> &a, const double *b) {
  double s = 0;
  for (size_t i = 0; i < a.size(); i++) s += (a[i] - b[i]) * (a[i] - b[i]);
  return sqrt(s);
}

// A random curve of the given closedness: 0 open clamped, 1 closed clamped
// (last cv = first), 2 periodic with uniform knots.
OwnedNurb MakeCurve(std::mt19937_64 &rng, int kind, int dim, int is_rat, int order, int cv_count) {
  // A periodic curve already carries its repeats inside cv_count: the last order - 1 cvs copy the
  // first ones, so 7 cvs of order 4 hold 4 distinct points.
  if (kind == 2) return PeriodicCurve(rng, dim, is_rat, order, cv_count);
  std::vector<double> interior;
  // Evenly spaced simple knots strictly inside (0, 1): 8 cvs of order 4 give 4 interior knots at
  // 0.2, 0.4, 0.6 and 0.8. With cv_count equal to order there are none and the curve is a single
  // span.
  for (int i = 1; i <= cv_count - order; i++) interior.push_back((double)i / (cv_count - order + 1));
  OwnedNurb c = RandomCurve(rng, dim, is_rat, order, interior);
  if (kind == 1) {
    const int cvdim = dim + is_rat;
    // The weight is copied along with the coordinates, so the first and last homogeneous cvs are
    // identical and not just the same Euclidean point.
    for (int d = 0; d < cvdim; d++) c.cv[(size_t)(cv_count - 1) * cvdim + d] = c.cv[d];
  }
  return c;
}

// One row of the table that the cv and Greville tests share. The expected number of points is the
// number of cvs that can move independently: all of them for an open curve, cv_count - 1 for a
// closed one (7 gives 6), and cv_count - (order - 1) for a periodic one (10 cvs of order 5 give
// 6).
struct ClosedCase {
  const char *name;
  // The kind is the closedness code of MakeCurve; it is also passed to the Begin calls and
  // compared with what AF_IsNurbClosed returns.
  int kind, is_rat, order, cv_count, expected_points;
};

const ClosedCase kClosedCases[] = {
    {"open cubic", 0, 0, 4, 6, 6},
    {"open rational quadratic", 0, 1, 3, 5, 5},
    {"closed cubic", 1, 0, 4, 7, 6},
    {"closed rational cubic", 1, 1, 4, 8, 7},
    {"periodic cubic", 2, 0, 4, 7, 4},
    {"periodic rational quartic", 2, 1, 5, 10, 6},
};

// For each kind of curve, moves the first and the last offered point and checks the net: weights
// untouched, moved cvs in place, repeated cvs following, and the closedness code the same as
// before.
TEST(CvEdit, OffersIndependentPointsAndKeepsRepeats) {
  std::mt19937_64 rng(11);
  for (const ClosedCase &k : kClosedCases) {
    OwnedNurb c = MakeCurve(rng, k.kind, 3, k.is_rat, k.order, k.cv_count);
    ASSERT_EQ(AF_IsNurbClosed(&c.n), k.kind) << k.name;
    // Saved before the edit because AF_ApplyCvEdit writes into c.cv itself. The curves are
    // three-dimensional, so a rational cv takes 4 doubles and its weight is the last.
    const std::vector<double> weights_before = [&] {
      std::vector<double> w;
      for (int i = 0; i < k.cv_count; i++) w.push_back(k.is_rat ? c.cv[(size_t)i * 4 + 3] : 1.0);
      return w;
    }();
    AF_EDIT_INFO *info = nullptr;
    int count = 0;
    double **pts = nullptr;
    ASSERT_EQ(AF_BeginCvEdit(&c.n, k.kind, &info, &count, &pts), 0) << k.name;
    ASSERT_EQ(count, k.expected_points) << k.name;
    const int cvdim = 3 + k.is_rat;
    // The points are the Euclidean cvs.
    for (int j = 0; j < count; j++) {
      // Rational cvs are stored multiplied by their weight, so the coordinates must be divided by
      // it to compare with the Euclidean rows.
      const double w = weights_before[j];
      for (int d = 0; d < 3; d++) EXPECT_DOUBLE_EQ(pts[j][d], c.cv[(size_t)j * cvdim + d] / w);
    }
    // Move point 0 and the last point.
    const double moved0[3] = {7.5, -3.25, 1.0}, movedN[3] = {-2.0, 4.0, 0.5};
    // Writing to a row changes only the edit's own point; the curve's cvs take the new position
    // when AF_ApplyCvEdit runs.
    memcpy(pts[0], moved0, sizeof moved0);
    memcpy(pts[count - 1], movedN, sizeof movedN);
    AF_ApplyCvEdit(info);
    for (int i = 0; i < k.cv_count; i++) {
      const double *cv = &c.cv[(size_t)i * cvdim];
      const double w = k.is_rat ? cv[3] : 1.0;
      // Compared exactly, not within a tolerance: a cv edit must leave the weights alone and
      // rescale the coordinates to suit them.
      EXPECT_EQ(w, weights_before[i]) << k.name << " weight " << i;
    }
    // Compares a cv with a point in Euclidean terms. The tolerance covers the rounding of
    // multiplying by the weight on storing and dividing by it again here.
    auto expect_cv = [&](int i, const double *p) {
      const double *cv = &c.cv[(size_t)i * cvdim];
      const double w = k.is_rat ? cv[3] : 1.0;
      for (int d = 0; d < 3; d++) EXPECT_NEAR(cv[d] / w, p[d], 1e-14) << k.name << " cv " << i;
    };
    expect_cv(0, moved0);
    expect_cv(count - 1, movedN);
    // The repeats follow and the curve keeps its closedness.
    if (k.kind == 1) expect_cv(k.cv_count - 1, moved0);
    // In a periodic curve cv count + i repeats cv i for i from 0 to order - 2. With 7 cvs of order
    // 4 the count is 4, so cv 4 must follow point 0 and cv 6 must equal point 2; these are the
    // first and last of the repeats.
    if (k.kind == 2) {
      expect_cv(count, moved0);
      expect_cv(count + k.order - 2, pts[k.order - 2]);
    }
    EXPECT_EQ(AF_IsNurbClosed(&c.n), k.kind) << k.name;
    AF_EndCvEdit(&info);
    EXPECT_EQ(info, nullptr);
  }
}

TEST(CvEdit, PeriodicCubicWithSevenCvsMovesTheFifthWithTheFirst) {
  std::mt19937_64 rng(3);
  OwnedNurb c = PeriodicCurve(rng, 2, 0, 4, 7);
  AF_EDIT_INFO *info = nullptr;
  int count = 0;
  double **pts = nullptr;
  ASSERT_EQ(AF_BeginCvEdit(&c.n, 2, &info, &count, &pts), 0);
  EXPECT_EQ(count, 4);
  pts[0][0] += 1.0;
  pts[0][1] -= 2.0;
  AF_ApplyCvEdit(info);
  // With 2 doubles per cv, values 8 and 9 are cv 4, the first repeat. The curve is not rational,
  // so the point is stored without scaling and exact equality holds.
  EXPECT_EQ(c.cv[8], pts[0][0]);
  EXPECT_EQ(c.cv[9], pts[0][1]);
  EXPECT_EQ(c.cv[0], pts[0][0]);
  AF_EndCvEdit(&info);
}

TEST(CvEdit, RefusesBadInputAndClearsOutputs) {
  std::mt19937_64 rng(5);
  OwnedNurb c = MakeCurve(rng, 0, 2, 0, 3, 4);
  // The outputs start as non-null junk and a count of 99, so the checks after the refused call
  // show that Begin cleared them and did not just leave them alone.
  AF_EDIT_INFO *info = reinterpret_cast<AF_EDIT_INFO *>(&c);
  int count = 99;
  double **pts = reinterpret_cast<double **>(&c);
  MessageCapture capture;
  EXPECT_EQ(AF_BeginCvEdit(&c.n, 3, &info, &count, &pts), AF_ILLEGAL_INPUT);
  EXPECT_EQ(info, nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(pts, nullptr);
  // A shallow copy that shares c's arrays. An order of 5 is too high for its 4 cvs; the next case
  // restores the order and takes away the cv array instead.
  AF_NURB bad = c.n;
  bad.order = 5;
  EXPECT_EQ(AF_BeginCvEdit(&bad, 0, &info, &count, &pts), AF_ILLEGAL_INPUT);
  bad = c.n;
  bad.cv = nullptr;
  EXPECT_EQ(AF_BeginCvEdit(&bad, 0, &info, &count, &pts), AF_ILLEGAL_INPUT);
  EXPECT_EQ(AF_BeginCvEdit(&c.n, 0, nullptr, &count, &pts), AF_ILLEGAL_INPUT);
  // One message for each of the four refusals: the closedness code 3, the order, the missing cv
  // array and the missing info pointer. It is read before the allocation failure below can add to
  // the count.
  EXPECT_EQ(capture.errors(), 4u);
  {
    MallocFailure fail(1);
    EXPECT_EQ(AF_BeginCvEdit(&c.n, 0, &info, &count, &pts), AF_OUT_OF_MEMORY);
  }
  EXPECT_EQ(info, nullptr);
}

// Evaluates the curve at the edit record's parameters.
void ExpectPassesThrough(const AF_NURB &c, const AF_EDIT_INFO *info,
                         const std::vector<std::vector<double>> &targets, const char *what) {
  // The curve is evaluated afresh at each parameter of the record rather than read back from the
  // rows, so a wrong solve can't hide behind rows that look right. The targets need one entry per
  // point of the record.
  for (int i = 0; i < info->point_count; i++) {
    const std::vector<double> p = PointAt(c, info->t[i]);
    EXPECT_LT(Dist(p, targets[i].data()), 1e-12) << what << " point " << i;
  }
}

// Checks the starting rows against the curve, then an apply with nothing moved, then an apply with
// one moved point, which must leave the other points on the curve too.
TEST(GrevilleEdit, PassesThroughEveryEditedPoint) {
  std::mt19937_64 rng(21);
  for (const ClosedCase &k : kClosedCases) {
    OwnedNurb c = MakeCurve(rng, k.kind, 3, k.is_rat, k.order, k.cv_count);
    const std::vector<double> before = c.cv;
    AF_EDIT_INFO *info = nullptr;
    int count = 0;
    double **pts = nullptr;
    ASSERT_EQ(AF_BeginGrevilleEdit(&c.n, k.kind, &info, &count, &pts), 0) << k.name;
    ASSERT_EQ(count, k.expected_points) << k.name;
    // The rows are the curve's points at Greville abscissae in the domain.
    std::vector<double> g(k.cv_count);
    // Abscissae are computed for every cv, so a periodic curve gets more of them than it offers
    // points. The lookup below uses exact equality, so the record must hold the very same values,
    // not recomputed ones that differ by rounding.
    AF_GetGrevilleAbscissae(k.order, k.cv_count, c.n.knot, 0, k.cv_count - 1, g.data());
    for (int i = 0; i < count; i++)
      EXPECT_NE(std::find(g.begin(), g.end(), info->t[i]), g.end()) << k.name;
    for (int i = 0; i < count; i++) {
      // The domain runs from knot[order - 2] to knot[cv_count - 1]; for 7 cvs of order 4 that is
      // knot[2] to knot[6] of 9 knots.
      EXPECT_GE(info->t[i], c.n.knot[k.order - 2]) << k.name;
      EXPECT_LE(info->t[i], c.n.knot[k.cv_count - 1]) << k.name;
      EXPECT_LT(Dist(PointAt(c.n, info->t[i]), pts[i]), 1e-12) << k.name;
    }
    // Applying without a move leaves the curve as it was.
    ASSERT_EQ(AF_ApplyGrevilleEdit(info), 0);
    // The cvs come back from a linear solve, so they match only to rounding. The bound is absolute
    // near zero and grows with the size of the value.
    for (size_t i = 0; i < before.size(); i++)
      EXPECT_NEAR(c.cv[i], before[i], 1e-11 * (1 + fabs(before[i]))) << k.name << " cv value " << i;
    // Move one point: the curve passes through all of them.
    std::vector<std::vector<double>> targets;
    pts[1][0] += 0.75;
    pts[1][2] -= 1.5;
    // Copied before the apply, because that call refreshes the rows from the curve and comparing
    // them with themselves would prove nothing.
    for (int i = 0; i < count; i++) targets.emplace_back(pts[i], pts[i] + 3);
    ASSERT_EQ(AF_ApplyGrevilleEdit(info), 0);
    ExpectPassesThrough(c.n, info, targets, k.name);
    // The rows now show the curve.
    for (int i = 0; i < count; i++) EXPECT_LT(Dist(targets[i], pts[i]), 1e-12) << k.name;
    EXPECT_EQ(AF_IsNurbClosed(&c.n), k.kind) << k.name;
    if (k.is_rat) {
      for (int i = 0; i < k.cv_count; i++)
        EXPECT_EQ(c.cv[(size_t)i * 4 + 3], before[(size_t)i * 4 + 3]) << k.name << " weight " << i;
    }
    EXPECT_EQ(AF_EndGrevilleEdit(&info), 0);
    EXPECT_EQ(info, nullptr);
  }
}

TEST(GrevilleEdit, NullRecordsAreRefused) {
  MessageCapture capture;
  // A null record is refused by both calls. End also tells apart nothing: a null address and the
  // address of a null record both give the same error.
  EXPECT_EQ(AF_ApplyGrevilleEdit(nullptr), AF_ILLEGAL_INPUT);
  AF_EDIT_INFO *info = nullptr;
  EXPECT_EQ(AF_EndGrevilleEdit(&info), AF_ILLEGAL_INPUT);
  EXPECT_EQ(AF_EndGrevilleEdit(nullptr), AF_ILLEGAL_INPUT);
}

// Least squares over a sub-range of cvs with more points than free cvs: a
// target that the free cvs can reach exactly is reached, and the fixed cvs
// stay where they are.
TEST(EditPoints, LeastSquaresOverASubRangeReachesReachableTargets) {
  // With the weights fixed, curve points depend linearly on the free cvs. A target made by moving
  // only those cvs can therefore be met with zero residual, and the fit must find it: 21 points
  // against 4 free cvs, 3 to 6 of 10.
  std::mt19937_64 rng(31);
  for (int is_rat = 0; is_rat <= 1; is_rat++) {
    OwnedNurb c = MakeCurve(rng, 0, 2, is_rat, 4, 10);
    const int cvdim = 2 + is_rat, cv0 = 3, cv1 = 6;
    // The target curve: cvs cv0..cv1 moved, weights kept.
    OwnedNurb target = c;
    // Binding again after the copy makes the target's curve refer to its own arrays; otherwise
    // moving its cvs and evaluating it could involve c's data.
    target.Bind(2, is_rat, 4);
    std::uniform_real_distribution<double> delta(-1.0, 1.0);
    for (int j = cv0; j <= cv1; j++)
      for (int d = 0; d < 2; d++) target.cv[(size_t)j * cvdim + d] += delta(rng);
    std::vector<double> t;
    // 21 parameters from 0.05 to 0.95 in steps of 0.045, spread over all the spans that the free
    // cvs influence.
    for (int i = 0; i <= 20; i++) t.push_back(0.05 + 0.9 * i / 20.0);
    AF_EDIT_INFO *info = nullptr;
    double **pts = nullptr;
    ASSERT_EQ(AF_EditNurbPointsBegin(&c.n, 0, cv0, cv1, (int)t.size(), t.data(), nullptr, 0, 0,
                                     &info, &pts),
              0);
    ASSERT_NE(info->contribution, nullptr);
    for (size_t i = 0; i < t.size(); i++) {
      const std::vector<double> p = PointAt(target.n, t[i]);
      pts[i][0] = p[0];
      pts[i][1] = p[1];
    }
    ASSERT_EQ(AF_ApplyGrevilleEdit(info), 0);
    // The whole net is compared, so this covers the solved cvs, the fixed ones on both sides and
    // the weights at once.
    for (size_t i = 0; i < c.cv.size(); i++)
      EXPECT_NEAR(c.cv[i], target.cv[i], 1e-10) << "is_rat " << is_rat << " value " << i;
    EXPECT_EQ(AF_EndGrevilleEdit(&info), 0);
  }
}

TEST(EditPoints, FailuresAreReportedAndFreeTheirWork) {
  MessageCapture capture;
  AF_EDIT_INFO *info = nullptr;
  double **pts = nullptr;
  // A line whose weights 1 and -1 make the weight function vanish at 0.5.
  double cv[] = {0, 0, 1, -2, -2, -1};
  // Two cvs of order 2 need 2 knots. At 0.5 both basis functions are 0.5, so the weight is 0.5 * 1
  // + 0.5 * (-1) = 0 and the point can't be formed.
  double knot[] = {0, 1};
  AF_NURB line;
  AF_InitNurb(2, 1, 2, 2, cv, knot, &line);
  const double half[] = {0.5};
  EXPECT_EQ(AF_EditNurbPointsBegin(&line, 0, 0, 1, 1, half, nullptr, 0, 0, &info, &pts), -2);
  EXPECT_TRUE(capture.Has("rational nurb has zero denominator\n"));
  EXPECT_EQ(info, nullptr);
  EXPECT_EQ(pts, nullptr);
  // Points where no free cv has any influence.
  std::mt19937_64 rng(7);
  // 9 cubic cvs put the interior knots at multiples of 1/6. Cvs 0 and 1 act only up to 1/3, so at
  // 0.9 and beyond their basis functions are zero and the least squares matrix is empty.
  OwnedNurb c = MakeCurve(rng, 0, 2, 0, 4, 9);
  const double far[] = {0.9, 0.95, 1.0};
  EXPECT_EQ(AF_EditNurbPointsBegin(&c.n, 0, 0, 1, 3, far, nullptr, 0, 0, &info, &pts), -4);
  EXPECT_TRUE(capture.Has("W is all zeros."));
  EXPECT_EQ(info, nullptr);
  // Checks.
  EXPECT_EQ(AF_EditNurbPointsBegin(&c.n, 0, 1, 1, 3, far, nullptr, 0, 0, &info, &pts),
            AF_ILLEGAL_INPUT);
  // Cv indices run from 0 to 8 here, so 9 is one past the end. The neighbouring cases are a range
  // of a single cv and a negative value where the other calls pass 0.
  EXPECT_EQ(AF_EditNurbPointsBegin(&c.n, 0, 0, 9, 3, far, nullptr, 0, 0, &info, &pts),
            AF_ILLEGAL_INPUT);
  EXPECT_EQ(AF_EditNurbPointsBegin(&c.n, 0, 0, 3, 3, far, nullptr, -1.0, 0, &info, &pts),
            AF_ILLEGAL_INPUT);
  // Every allocation failure leaves nothing behind (the sanitizer checks
  // for leaks).
  for (int nth = 1; nth < 20; nth++) {
    MallocFailure fail(nth);
    int count = 0;
    const int rc = AF_BeginGrevilleEdit(&c.n, 0, &info, &count, &pts);
    if (!fail.fired()) {
      EXPECT_EQ(rc, 0);
      AF_EndGrevilleEdit(&info);
      break;
    }
    EXPECT_EQ(rc, AF_OUT_OF_MEMORY) << nth;
    EXPECT_EQ(info, nullptr);
  }
}

// --- Handle bars -----------------------------------------------------------

struct Handles {
  // Plain arrays, so assigning a Handles copies all three points. The tests rely on this to keep
  // the starting and requested positions, since AF_MoveHandleBar writes its results back into the
  // arrays it is given.
  double L[3], M[3], R[3];
};

// Curve point and one-sided derivative at t.
void PointAndDer(const AF_NURB &c, double t, int side, double *P, double *D) {
  // The assertion returns from this helper only, which is why it is void; the caller goes on after
  // a failure. Side -1 takes the derivative from the left and 1 from the right, which differ at a
  // corner.
  ASSERT_GE(AF_EvNurb1Der(&c, 0, t, side, P, D), 0);
}

void ExpectNear3(const double *a, const double *b, double tol, const std::string &what) {
  for (int d = 0; d < 3; d++) EXPECT_NEAR(a[d], b[d], tol) << what << " [" << d << "]";
}

// Drags each grip in turn at a parameter where the curve is smooth. There both handles share one
// tangent, so moving one end must mirror the other, while moving the middle must shift the whole
// bar.
TEST(HandleBar, MidSpanHandlesMirrorAndMovesAreExact) {
  std::mt19937_64 rng(41);
  for (int is_rat = 0; is_rat <= 1; is_rat++)
    for (int what = 1; what <= 3; what++) {
      const std::string name = "is_rat " + std::to_string(is_rat) + " what " + std::to_string(what);
      OwnedNurb c = MakeCurve(rng, 0, 3, is_rat, 4, 8);
      const std::vector<double> original = c.cv;
      // With 8 cubic cvs the knots are multiples of 0.2, so 0.43 lies inside the span from 0.4 to
      // 0.6 and not on a knot.
      const double t = 0.43;
      AF_HANDLEBAR_INFO *hb = nullptr;
      Handles h;
      double t_lo = 0, t_hi = 0;
      ASSERT_EQ(AF_BeginHandleBarEdit(&c.n, 0, t, &hb, h.L, h.M, h.R, &t_lo, &t_hi), 0) << name;
      EXPECT_EQ(hb->corner, 0);
      double P[3], D[3];
      PointAndDer(c.n, t, 1, P, D);
      ExpectNear3(h.M, P, 1e-12, name + " middle");
      for (int d = 0; d < 3; d++) EXPECT_NEAR(h.M[d] - h.L[d], h.R[d] - h.M[d], 1e-12) << name;
      const Handles start = h;
      // Drag one grip.
      const double shift[3] = {0.8, -0.4, 0.3};
      // The pointer refers into h, so the drag changes the very array passed to the move. The copy
      // taken after it keeps the request, as the call overwrites h with the handles of the new
      // curve.
      double *grip = what == 1 ? h.L : what == 2 ? h.M : h.R;
      for (int d = 0; d < 3; d++) grip[d] += shift[d];
      const Handles asked = h;
      ASSERT_EQ(AF_MoveHandleBar(hb, what, h.L, h.M, h.R), 0) << name;
      PointAndDer(c.n, t, 1, P, D);
      // The curve passes through the middle with the tangent of the moved
      // handle; the other handle mirrors it.
      ExpectNear3(P, h.M, 1e-11, name + " curve at middle");
      if (what == 2) {
        ExpectNear3(h.M, asked.M, 1e-11, name + " middle moved");
        for (int d = 0; d < 3; d++)
          EXPECT_NEAR(h.R[d] - h.M[d], start.R[d] - start.M[d], 1e-11) << name;
      } else {
        ExpectNear3(h.M, start.M, 1e-11, name + " middle kept");
        const double *want = what == 1 ? asked.L : asked.R;
        const double *got = what == 1 ? h.L : h.R;
        ExpectNear3(got, want, 1e-11, name + " moved grip");
      }
      for (int d = 0; d < 3; d++) {
        // Checked for all three grips: the result must be symmetric about the middle even though
        // only one point of the request was changed.
        EXPECT_NEAR(h.M[d] - h.L[d], h.R[d] - h.M[d], 1e-11) << name << " mirror";
        EXPECT_NEAR(h.R[d], P[d] + hb->right_scale * D[d], 1e-11) << name << " right = P + sD";
      }
      // Only cvs inside the editable range moved; outside it the curve is
      // unchanged.
      OwnedNurb before = c;
      // Rebuilds the unedited curve from the saved cvs; binding is needed so that it evaluates
      // these values and not c's edited ones.
      before.cv = original;
      before.Bind(3, is_rat, 4);
      for (int i = 0; i <= 200; i++) {
        const double s = i / 200.0;
        // Moving a few cvs changes the curve only on the spans they influence, which Begin reports
        // as t_lo to t_hi. Samples in that range are skipped because they are allowed to move.
        if (s >= t_lo && s <= t_hi) continue;
        EXPECT_LT(Dist(PointAt(before.n, s), PointAt(c.n, s).data()), 1e-12) << name << " at " << s;
      }
      // Moving the grips back restores the curve.
      Handles back = start;
      // A copy is passed because the call writes to its arguments, and start should stay as
      // recorded. Only positions changed and the weights are fixed, so the opposite drag returns
      // the cvs up to rounding.
      ASSERT_EQ(AF_MoveHandleBar(hb, what, back.L, back.M, back.R), 0);
      for (size_t i = 0; i < original.size(); i++)
        EXPECT_NEAR(c.cv[i], original[i], 1e-10) << name << " restored value " << i;
      EXPECT_EQ(AF_EndHandleBarEdit(&hb), 0);
      EXPECT_EQ(hb, nullptr);
    }
}

// The value 0 names no grip. The handles that come back are computed from the curve again and must
// agree with those from Begin, and the cvs must not drift.
TEST(HandleBar, NothingChangedGivesTheSameHandles) {
  std::mt19937_64 rng(43);
  OwnedNurb c = MakeCurve(rng, 0, 3, 1, 3, 6);
  const std::vector<double> original = c.cv;
  AF_HANDLEBAR_INFO *hb = nullptr;
  Handles h;
  ASSERT_EQ(AF_BeginHandleBarEdit(&c.n, 0, 0.7, &hb, h.L, h.M, h.R, nullptr, nullptr), 0);
  const Handles start = h;
  ASSERT_EQ(AF_MoveHandleBar(hb, 0, h.L, h.M, h.R), 0);
  ExpectNear3(h.L, start.L, 1e-12, "left");
  ExpectNear3(h.M, start.M, 1e-12, "middle");
  ExpectNear3(h.R, start.R, 1e-12, "right");
  for (size_t i = 0; i < original.size(); i++) EXPECT_NEAR(c.cv[i], original[i], 1e-12);
  AF_EndHandleBarEdit(&hb);
}

TEST(HandleBar, CornerMovesThreeCvsAndSidesIndependently) {
  // A cubic with a triple knot at 1: a corner where the tangents differ.
  OwnedNurb c;
  // A knot repeated three times in a cubic makes the curve pass through cv 3, (3, 0, 0), with
  // independent tangents on its two sides. Both spans have length 1, so the left derivative is 3 *
  // (cv 3 - cv 2) = (3, -3, 0) and the right one 3 * (cv 4 - cv 3) = (3, 6, 0).
  c.knot = {0, 0, 0, 1, 1, 1, 2, 2, 2};
  c.cv = {0, 0, 0, 1, 1, 0, 2, 1, 0, 3, 0, 0, 4, 2, 0, 5, 2, 1, 6, 0, 0};
  c.Bind(3, 0, 4);
  AF_HANDLEBAR_INFO *hb = nullptr;
  Handles h;
  ASSERT_EQ(AF_BeginHandleBarEdit(&c.n, 0, 1.0, &hb, h.L, h.M, h.R, nullptr, nullptr), 0);
  EXPECT_EQ(hb->corner, 1);
  EXPECT_NE(hb->moved_cv[2], nullptr);
  double P[3], Dl[3], Dr[3];
  PointAndDer(c.n, 1.0, -1, P, Dl);
  PointAndDer(c.n, 1.0, 1, P, Dr);
  // Dividing by the degree, 3, puts the grips on the neighbouring cvs: the left one is (3, 0, 0) -
  // (1, -1, 0) = (2, 1, 0), cv 2, and the right one (3, 0, 0) + (1, 2, 0) = (4, 2, 0), cv 4.
  for (int d = 0; d < 3; d++) {
    EXPECT_NEAR(h.L[d], P[d] - Dl[d] / 3, 1e-12);
    EXPECT_NEAR(h.R[d], P[d] + Dr[d] / 3, 1e-12);
  }
  // Drag the left grip: the left tangent follows, the right one stays.
  const double Dr_before[3] = {Dr[0], Dr[1], Dr[2]};
  h.L[0] -= 0.5;
  h.L[1] += 0.25;
  const Handles asked = h;
  ASSERT_EQ(AF_MoveHandleBar(hb, 1, h.L, h.M, h.R), 0);
  PointAndDer(c.n, 1.0, -1, P, Dl);
  PointAndDer(c.n, 1.0, 1, P, Dr);
  // At a corner the bar isn't mirrored: the left grip goes to (1.5, 1.25, 0) while the right
  // derivative and the corner point stay as they were.
  ExpectNear3(h.L, asked.L, 1e-12, "left grip");
  ExpectNear3(Dr, Dr_before, 1e-12, "right derivative");
  ExpectNear3(P, h.M, 1e-12, "corner point");
  // Drag the middle: both sides keep their derivatives.
  h.M[2] += 1.0;
  // Taken from the curve after the first drag, so it holds the changed left derivative. The copy
  // is needed because the next evaluation overwrites Dl.
  double Dl_before[3] = {Dl[0], Dl[1], Dl[2]};
  ASSERT_EQ(AF_MoveHandleBar(hb, 2, h.L, h.M, h.R), 0);
  PointAndDer(c.n, 1.0, -1, P, Dl);
  ExpectNear3(P, h.M, 1e-12, "moved corner");
  ExpectNear3(Dl, Dl_before, 1e-12, "left derivative");
  PointAndDer(c.n, 1.0, 1, P, Dr);
  ExpectNear3(Dr, Dr_before, 1e-12, "right derivative after the middle");
  AF_EndHandleBarEdit(&hb);
}

// The end and the start of a closed curve are the same point, so an edit at the end parameter has
// to act on both ends of the cv array. Run for the clamped and the periodic form.
TEST(HandleBar, ClosedCurveAtItsEndStartsAtTheStart) {
  std::mt19937_64 rng(47);
  for (int kind = 1; kind <= 2; kind++) {
    OwnedNurb c = MakeCurve(rng, kind, 3, 0, 4, 8);
    const double t0 = c.n.knot[2], t1 = c.n.knot[c.n.cv_count - 1];
    AF_HANDLEBAR_INFO *hb = nullptr;
    Handles h;
    double t_lo = 0, t_hi = 0;
    ASSERT_EQ(AF_BeginHandleBarEdit(&c.n, kind, t1, &hb, h.L, h.M, h.R, &t_lo, &t_hi), 0);
    // The right side of the bar continues at the start of the domain, since there is no curve to
    // the right of t1.
    EXPECT_EQ(hb->t_right, t0) << kind;
    double P[3], D[3];
    PointAndDer(c.n, t0, 1, P, D);
    ExpectNear3(h.M, P, 1e-12, "start");
    // The cvs involved lie at both ends of the curve, so the range reported as editable is the
    // whole domain.
    EXPECT_EQ(t_lo, t0);
    EXPECT_EQ(t_hi, t1);
    // Dragging the middle keeps the curve closed.
    h.M[0] += 1.0;
    ASSERT_EQ(AF_MoveHandleBar(hb, 2, h.L, h.M, h.R), 0);
    EXPECT_EQ(AF_IsNurbClosed(&c.n), kind);
    // Evaluated from the left, because the last span is the only one that reaches t1. The end must
    // land on the dragged middle just as the start does.
    PointAndDer(c.n, t1, -1, P, D);
    ExpectNear3(P, h.M, 1e-12, "end follows");
    AF_EndHandleBarEdit(&hb);
  }
}

TEST(HandleBar, RefusalsAndAllocation) {
  std::mt19937_64 rng(53);
  OwnedNurb c = MakeCurve(rng, 0, 3, 0, 4, 6);
  Handles h;
  // A junk pointer, so that the null check after the first refusal shows that Begin cleared it.
  AF_HANDLEBAR_INFO *hb = reinterpret_cast<AF_HANDLEBAR_INFO *>(&c);
  MessageCapture capture;
  EXPECT_EQ(AF_BeginHandleBarEdit(&c.n, 0, 0.5, &hb, nullptr, h.M, h.R, nullptr, nullptr),
            AF_ILLEGAL_INPUT);
  EXPECT_EQ(hb, nullptr);
  EXPECT_EQ(AF_BeginHandleBarEdit(&c.n, 3, 0.5, &hb, h.L, h.M, h.R, nullptr, nullptr),
            AF_ILLEGAL_INPUT);
  EXPECT_EQ(AF_BeginHandleBarEdit(&c.n, 0, 1.5, &hb, h.L, h.M, h.R, nullptr, nullptr),
            AF_ILLEGAL_INPUT);
  EXPECT_EQ(AF_MoveHandleBar(nullptr, 1, h.L, h.M, h.R), AF_ILLEGAL_INPUT);
  // The refused Begin calls left hb null, so this asks End to release a record that does not
  // exist.
  EXPECT_EQ(AF_EndHandleBarEdit(&hb), AF_ILLEGAL_INPUT);
  EXPECT_EQ(AF_FreeHandleBar(nullptr), AF_ILLEGAL_INPUT);
  // Drops the messages of the refusals above, so the later search can match only the one from the
  // failed allocation.
  capture.Clear();
  {
    MallocFailure fail(1);
    EXPECT_EQ(AF_BeginHandleBarEdit(&c.n, 0, 0.5, &hb, h.L, h.M, h.R, nullptr, nullptr),
              AF_OUT_OF_MEMORY);
  }
  EXPECT_TRUE(capture.Has("OUT_OF_MEMORY: p = NULL"));
  EXPECT_EQ(hb, nullptr);
  ASSERT_EQ(AF_BeginHandleBarEdit(&c.n, 0, 0.5, &hb, h.L, h.M, h.R, nullptr, nullptr), 0);
  // Grip codes run from 0 (none) to 3 (right); 4 is refused while the record itself is valid and
  // still has to be ended.
  EXPECT_EQ(AF_MoveHandleBar(hb, 4, h.L, h.M, h.R), AF_ILLEGAL_INPUT);
  AF_EndHandleBarEdit(&hb);
}

// --- Surface rows ----------------------------------------------------------

// Euclidean surface point at (a, b) in the edit's direction order: a across
// the rows, b along them.
std::vector<double> SrfPointAlong(const AF_NURB_SRF &s, int dir, double a, double b) {
  // Only the lowest bit of dir counts, so 3 means the same as 1. For an even dir the rows lie at
  // fixed first parameter; for an odd one the arguments are swapped.
  const bool t = dir & 1;
  return DefinitionSrfPoint(s, t ? b : a, t ? a : b);
}

// Treats the surface as a family of iso-curves at the Greville abscissae. One row is lifted, the
// net is solved again across the rows, and the surface must pass through the lifted row and all
// the unchanged ones.
TEST(SrfRowEdit, EditedRowBecomesTheIsoCurveAndTheOthersStay) {
  std::mt19937_64 rng(61);
  for (int is_rat = 0; is_rat <= 1; is_rat++)
    for (int dir = 0; dir <= 1; dir++) {
      const std::string name = "is_rat " + std::to_string(is_rat) + " dir " + std::to_string(dir);
      OwnedSrf f = RandomSurface(rng, 3, is_rat, 4, 3, {0.3, 0.6}, {0.25, 0.5, 0.75});
      const std::vector<double> original = f.cv;
      AF_SRF_ROW_EDIT edit;
      ASSERT_EQ(AF_BeginSrfRowEdit(&f.s, dir, &edit), 0) << name;
      ASSERT_EQ(edit.row_count, f.s.cv_count[dir & 1]) << name;
      // Each row is the iso-curve at its abscissa.
      for (int i = 0; i < edit.row_count; i++)
        for (int k = 0; k <= 10; k++) {
          const double b = k / 10.0;
          const std::vector<double> p = PointAt(edit.rows[i], b);
          const std::vector<double> q = SrfPointAlong(f.s, dir, edit.greville[i], b);
          EXPECT_LT(Dist(q, p.data()), 1e-12) << name << " row " << i;
        }
      // Lift row 2 and re-interpolate.
      const int cvdim = 3 + is_rat;
      for (int j = 0; j < edit.rows[2].cv_count; j++) {
        double *c = edit.rows[2].cv + (size_t)j * cvdim;
        const double w = is_rat ? c[3] : 1.0;
        // The stored coordinate is z times the weight, so lifting the point by 2 means adding 2 *
        // w. With w = 0.5 and z = 3 the stored 1.5 becomes 2.5, which divides back to 5.
        c[2] += 2.0 * w;
      }
      // Sampled now because AF_EndSrfRowEdit releases the rows; the abscissae are copied below for
      // the same reason.
      std::vector<std::vector<double>> want;
      for (int i = 0; i < edit.row_count; i++)
        for (int k = 0; k <= 10; k++) want.push_back(PointAt(edit.rows[i], k / 10.0));
      ASSERT_EQ(AF_ApplySrfRowEdit(&edit), 0) << name;
      const std::vector<double> g(edit.greville, edit.greville + edit.row_count);
      ASSERT_EQ(AF_EndSrfRowEdit(&edit), 0);
      EXPECT_EQ(edit.rows, nullptr);
      size_t w = 0;
      for (int i = 0; i < (int)g.size(); i++)
        for (int k = 0; k <= 10; k++, w++) {
          const std::vector<double> q = SrfPointAlong(f.s, dir, g[i], k / 10.0);
          EXPECT_LT(Dist(q, want[w].data()), 1e-10) << name << " row " << i << " sample " << k;
        }
      // Weights are re-solved like coordinates and so kept to rounding.
      if (is_rat) {
        // Values 3, 7, 11 and so on are the weights in a net with 4 doubles per cv.
        for (size_t i = 3; i < original.size(); i += 4)
          EXPECT_NEAR(f.cv[i], original[i], 1e-12) << name;
      }
    }
}

TEST(SrfRowEdit, OddDirectionWithoutEditsLeavesTheNet) {
  std::mt19937_64 rng(67);
  OwnedSrf f = RandomSurface(rng, 3, 1, 3, 4, {0.5}, {0.2, 0.4});
  const std::vector<double> original = f.cv;
  AF_SRF_ROW_EDIT edit;
  ASSERT_EQ(AF_BeginSrfRowEdit(&f.s, 3, &edit), 0);
  EXPECT_EQ(edit.transposed, 1);
  EXPECT_EQ(AF_EndSrfRowEdit(&edit), 0);
  // No apply was made, so the net must be identical bit for bit. The second round below goes
  // through the solve and is held to a tolerance only.
  EXPECT_EQ(f.cv, original);
  // Applying the untouched rows reproduces the net.
  ASSERT_EQ(AF_BeginSrfRowEdit(&f.s, 1, &edit), 0);
  ASSERT_EQ(AF_ApplySrfRowEdit(&edit), 0);
  EXPECT_EQ(AF_EndSrfRowEdit(&edit), 0);
  for (size_t i = 0; i < original.size(); i++) EXPECT_NEAR(f.cv[i], original[i], 1e-12) << i;
}

TEST(SrfRowEdit, RefusedAllocationsKeepNothing) {
  std::mt19937_64 rng(71);
  OwnedSrf f = RandomSurface(rng, 3, 0, 3, 3, {0.5}, {0.5});
  AF_SRF_ROW_EDIT edit;
  // The loop has no upper bound; it ends at the first nth beyond the allocations Begin makes,
  // where the call succeeds and the edit is ended.
  for (int nth = 1;; nth++) {
    MallocFailure fail(nth);
    const int rc = AF_BeginSrfRowEdit(&f.s, 0, &edit);
    if (!fail.fired()) {
      EXPECT_EQ(rc, 0);
      AF_EndSrfRowEdit(&edit);
      break;
    }
    EXPECT_EQ(rc, AF_OUT_OF_MEMORY) << nth;
    // A failed Begin leaves the edit's pointers null, so there is nothing for the caller to end.
    EXPECT_EQ(edit.rows, nullptr);
    EXPECT_EQ(edit.cv, nullptr);
  }
  MessageCapture capture;
  EXPECT_EQ(AF_BeginSrfRowEdit(nullptr, 0, &edit), AF_ILLEGAL_INPUT);
  EXPECT_EQ(AF_ApplySrfRowEdit(nullptr), AF_ILLEGAL_INPUT);
}

}  // namespace
