// Tests of edit-point refits (clamped and periodic rebuilds) and of
// fairing: raised quadratics stay, moves are limited, passes repeat,
// periodic curves stay periodic, refusals and refused allocations.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "af_malloc_fail.h"
#include "af_test_util.h"
#include "curve_fixtures.h"
#include "fit_internal.h"
#include "shape_check.h"

namespace {

struct FreeCurve {
  AF_NURB n = {};
  ~FreeCurve() {
    free(n.cv);
    free(n.knot);
  }
};

double LengthTo(const AF_NURB &c, double t) {
  double L = 0;
  if (t > c.knot[c.order - 2]) {
    EXPECT_EQ(0, AF_LengthNurb(&c, c.knot[c.order - 2], t, 1e-10, nullptr, nullptr, nullptr, &L));
  }
  return L;
}

// ------------------------------------------------------------------------
// Edit-point refits
// ------------------------------------------------------------------------

TEST(EditPointFit, FivePointsOfAnOpenCurve) {
  std::mt19937_64 rng(2133);
  OwnedNurb src = RandomCurve(rng, 3, 1, 4, {1.2, 1.5, 1.6}, 1.0, 2.0);
  AF_EDIT_POINT_FIT_INPUT in;
  memset(&in, 0, sizeof in);
  in.pNurb = &src.n;
  in.edit_point_count = 5;
  in.method[0] = in.method[1] = 2;
  FreeCurve fit;
  ASSERT_EQ(0, AF_EditPointFit(&in, &fit.n));
  EXPECT_EQ(3, fit.n.dim);
  EXPECT_EQ(0, fit.n.is_rat);
  EXPECT_EQ(4, fit.n.order);
  ASSERT_EQ(7, fit.n.cv_count);
  const std::vector<double> want = {0, 0, 0, 1, 2, 3, 4, 4, 4};
  EXPECT_EQ(want, std::vector<double>(fit.n.knot, fit.n.knot + 9));
  // Through the start, the end and three points at quarter lengths.
  double total = 0;
  ASSERT_EQ(0, AF_LengthNurb(&src.n, 1.0, 2.0, 1e-10, nullptr, nullptr, nullptr, &total));
  for (int i = 0; i <= 4; i++) {
    double P[3];
    AF_EvNurbPoint(&fit.n, 0, i, P);
    double t = 1.0;
    ASSERT_GE(AF_EvNurbClosestPoint(1, &src.n, 1.0, 2.0, P, &t), 0);
    double Q[3];
    AF_EvNurbPoint(&src.n, 0, t, Q);
    EXPECT_NEAR(0.0, AF_Distance(3, P, Q), 1e-9) << i;
    EXPECT_NEAR(i / 4.0, LengthTo(src.n, t) / total, 2e-3) << i;
  }
  // A tolerance with too few points asks for 32.
  in.edit_point_count = 0;
  in.tolerance = 0.01;
  FreeCurve many;
  ASSERT_EQ(0, AF_EditPointFit(&in, &many.n));
  EXPECT_EQ(34, many.n.cv_count);
}

// A closed cubic through (1,0) whose ends meet at a corner: the end
// tangents (0,1) and (1,1)/sqrt(2) are 45 degrees apart.
OwnedNurb ClosedWithCorner() {
  OwnedNurb c;
  c.cv = {1, 0, 1, 2, -1, 2, -1, -1, 0, -1, 1, 0};
  c.knot = {0, 0, 0, 1, 2, 3, 3, 3};
  c.Bind(2, 0, 4);
  return c;
}

TEST(EditPointFit, ClosedCurvesClampedOrPeriodic) {
  struct Case {
    const char *name;
    bool smooth;
    int mode;
    double angle;
    int closed;  // AF_IsNurbClosed of the result
  } cases[] = {
      {"corner, mode 0", false, 0, 0.2, 1},
      {"corner, mode 2", false, 2, 0.2, 2},
      {"corner, wide angle", false, 0, 3.0, 2},
      {"circle, mode 0", true, 0, 0.01, 2},
      {"circle, mode 1", true, 1, 0.01, 1},
  };
  OwnedNurb corner = ClosedWithCorner();
  OwnedNurb circle = UnitCircle(2.0);
  for (const Case &c : cases) {
    AF_EDIT_POINT_FIT_INPUT in;
    memset(&in, 0, sizeof in);
    in.pNurb = c.smooth ? &circle.n : &corner.n;
    in.edit_point_count = 8;
    in.periodic_mode = c.mode;
    in.periodic_angle = c.angle;
    in.method[0] = in.method[1] = 2;
    FreeCurve fit;
    ASSERT_EQ(0, AF_EditPointFit(&in, &fit.n)) << c.name;
    EXPECT_EQ(c.closed, AF_IsNurbClosed(&fit.n)) << c.name;
    if (c.closed == 1) {
      // Clamped with the end point repeated: n + 1 points, n + 3 cvs.
      EXPECT_EQ(11, fit.n.cv_count) << c.name;
      EXPECT_EQ(0, memcmp(fit.n.cv, fit.n.cv + 10 * fit.n.dim, fit.n.dim * sizeof(double)));
    } else {
      EXPECT_EQ(11, fit.n.cv_count) << c.name;
      for (int i = 0; i < 13; i++) EXPECT_EQ(i - 2, fit.n.knot[i]) << c.name;
    }
    if (c.smooth) {
      // Through eight points of the circle at the integer parameters.
      for (int i = 0; i < 8; i++) {
        double P[3];
        AF_EvNurbPoint(&fit.n, 0, i, P);
        EXPECT_NEAR(2.0, hypot(P[0], P[1]), 1e-12) << c.name << " " << i;
      }
    }
  }
}

TEST(EditPointFit, RefusalsAndRefusedBlocks) {
  std::mt19937_64 rng(3);
  OwnedNurb src = RandomCurve(rng, 2, 0, 3, {0.5});
  AF_EDIT_POINT_FIT_INPUT in;
  memset(&in, 0, sizeof in);
  in.pNurb = &src.n;
  in.edit_point_count = 2;
  MessageCapture cap;
  FreeCurve fit;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_EditPointFit(&in, &fit.n));
  EXPECT_TRUE(cap.Has("ILLEGAL INPUT: (!(pInput->edit_point_count < 3 && !(pInput->tolerance > "
                      "0.0))) failed"))
      << cap.All();
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_EditPointFit(nullptr, &fit.n));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_EditPointFit(&in, nullptr));
  in.edit_point_count = 6;
  for (int nth = 1; nth <= 3; nth++) {
    MallocFailure fail(nth);
    const int rc = AF_EditPointFit(&in, &fit.n);
    if (!fail.fired()) break;
    // The arc-length placement's own block is absorbed (even steps are
    // used); the others refuse.
    if (rc == 0) {
      free(fit.n.cv);
      free(fit.n.knot);
      fit.n = AF_NURB{};
      continue;
    }
    EXPECT_EQ(AF_OUT_OF_MEMORY, rc) << nth;
    EXPECT_EQ(nullptr, fit.n.cv) << nth;
    EXPECT_EQ(nullptr, fit.n.knot) << nth;
  }
}

// ------------------------------------------------------------------------
// Fairing
// ------------------------------------------------------------------------

AF_FAIR_PARAMS Params(double tolerance, int extra_passes, int clamp_start = 0, int clamp_end = 0) {
  AF_FAIR_PARAMS p;
  memset(&p, 0, sizeof p);
  p.tolerance = tolerance;
  p.extra_passes = extra_passes;
  p.clamp_start = clamp_start;
  p.clamp_end = clamp_end;
  return p;
}

TEST(FairNurb, RaisedQuadraticsDoNotMove) {
  std::mt19937_64 rng(8);
  for (int is_rat = 0; is_rat < 2; is_rat++) {
    OwnedNurb quad = RandomCurve(rng, 3, is_rat, 3, {0.25, 0.5, 0.8});
    HeapCurve cubic(quad.n);
    ASSERT_EQ(0, AF_IncreaseNurbDegree(&cubic.n, 1, 1, 3));
    const std::vector<double> before = cubic.Cvs();
    const AF_FAIR_PARAMS p = Params(0.01, 3);
    EXPECT_EQ(1, AF_FairNurb(&p, &cubic.n)) << is_rat;
    EXPECT_EQ(before, cubic.Cvs()) << is_rat;
    // The quadratic itself is faired as a cubic, nothing moves, and it
    // stays quadratic.
    HeapCurve q(quad.n);
    EXPECT_EQ(1, AF_FairNurb(&p, &q.n)) << is_rat;
    EXPECT_EQ(3, q.n.order);
    EXPECT_EQ(quad.cv, q.Cvs());
  }
}

// A wavy cubic: far from quadratic in every span.
OwnedNurb Wavy(int is_rat) {
  OwnedNurb c;
  const double y[8] = {0, 2, -2, 2, -2, 2, -2, 0};
  for (int i = 0; i < 8; i++) {
    const double w = is_rat ? 1.0 + 0.25 * (i % 3) : 1.0;
    c.cv.insert(c.cv.end(), {i * w, y[i] * w});
    if (is_rat) c.cv.push_back(w);
  }
  c.knot = {0, 0, 0, 1, 2, 3, 4, 5, 5, 5};
  c.Bind(2, is_rat, 4);
  return c;
}

TEST(FairNurb, MovesAreLimitedAndPassesRepeat) {
  // One Bezier span: after one pass its inner control points have moved by
  // half the limited move, exactly the tolerance.
  OwnedNurb bez;
  bez.cv = {0, 0, 1, 3, 2, -3, 3, 0};
  bez.knot = {0, 0, 0, 1, 1, 1};
  bez.Bind(2, 0, 4);
  HeapCurve one(bez.n);
  const AF_FAIR_PARAMS once = Params(0.05, 0);
  ASSERT_EQ(0, AF_FairNurb(&once, &one.n));
  EXPECT_NEAR(0.05, AF_Distance(2, bez.cv.data() + 2, one.n.cv + 2), 1e-14);
  EXPECT_NEAR(0.05, AF_Distance(2, bez.cv.data() + 4, one.n.cv + 4), 1e-14);
  EXPECT_EQ(0.0, one.n.cv[0]);
  EXPECT_EQ(3.0, one.n.cv[6]);
  // With tolerance 0 every pass moves: extra_passes 2 is three single
  // passes, and the end control points stay.
  for (int is_rat = 0; is_rat < 2; is_rat++) {
    OwnedNurb wavy = Wavy(is_rat);
    HeapCurve three(wavy.n), steps(wavy.n);
    const AF_FAIR_PARAMS p3 = Params(0.0, 2), p1 = Params(0.0, 0);
    ASSERT_EQ(0, AF_FairNurb(&p3, &three.n));
    for (int k = 0; k < 3; k++) ASSERT_EQ(0, AF_FairNurb(&p1, &steps.n));
    EXPECT_EQ(steps.Cvs(), three.Cvs()) << is_rat;
    const int cvdim = 2 + is_rat;
    for (int d = 0; d < cvdim; d++) {
      EXPECT_EQ(wavy.cv[d], three.n.cv[d]);
      EXPECT_EQ(wavy.cv[7 * cvdim + d], three.n.cv[7 * cvdim + d]);
    }
    // Clamps hold the control points next to the ends as well.
    HeapCurve clamped(wavy.n);
    const AF_FAIR_PARAMS pc = Params(0.0, 0, 1, 2);
    ASSERT_EQ(0, AF_FairNurb(&pc, &clamped.n));
    for (int i : {0, 1, 5, 6, 7})
      for (int d = 0; d < cvdim; d++)
        EXPECT_EQ(wavy.cv[i * cvdim + d], clamped.n.cv[i * cvdim + d]) << i;
    // No pass at all.
    HeapCurve none(wavy.n);
    const AF_FAIR_PARAMS pn = Params(0.0, -1);
    EXPECT_EQ(1, AF_FairNurb(&pn, &none.n));
    EXPECT_EQ(wavy.cv, none.Cvs());
  }
  // A quadratic is a raised quadratic in every span of its cubic: only
  // tolerance 0 moves it, and it comes back a cubic of the same shape with
  // its new knots.
  OwnedNurb quad;
  quad.cv = {0, 0, 1, 3, 2, -3, 3, 3, 4, 0};
  quad.knot = {0, 0, 1, 2, 3, 3};
  quad.Bind(2, 0, 3);
  HeapCurve q(quad.n);
  const AF_FAIR_PARAMS p = Params(0.0, 1);
  ASSERT_EQ(0, AF_FairNurb(&p, &q.n));
  EXPECT_EQ(4, q.n.order);
  EXPECT_EQ(AF_GetRaisedKnotCount(&quad.n, 3), q.n.order + q.n.cv_count - 2);
  ExpectSameShape(quad.n, q.n, 0, 3, 0, "faired quadratic");
}

TEST(FairNurb, LimitedMovesOfRationalPoints) {
  // Weighted points 4 apart: the limited point lies 1 from A along the
  // Euclidean difference, its weight a quarter of the way.
  const double A[3] = {0, 0, 2}, B[3] = {12, 0, 3};  // (0,0) w 2, (4,0) w 3
  double d = -1;
  ASSERT_EQ(0, AF_CvDistance(2, 1, A, B, &d));
  EXPECT_DOUBLE_EQ(4.0, d);
  double out[3];
  AF_LimitCvMove(1.0, 2, 1, A, B, out);
  EXPECT_DOUBLE_EQ(2.25, out[2]);
  EXPECT_DOUBLE_EQ(1.0, out[0] / out[2]);
  EXPECT_DOUBLE_EQ(0.0, out[1]);
  const double Z[3] = {1, 1, 0};
  EXPECT_EQ(-1, AF_CvDistance(2, 1, A, Z, &d));
  EXPECT_EQ(0.0, d);
  double keep[3] = {7, 7, 7};
  AF_LimitCvMove(1.0, 2, 1, A, Z, keep);
  AF_LimitCvMove(1.0, 2, 1, A, A, keep);
  EXPECT_EQ(7.0, keep[0]);
}

TEST(FairNurb, PeriodicCurveStaysPeriodic) {
  // A uniform periodic cubic: its last three control points repeat the
  // first three.
  OwnedNurb c;
  const double xy[7][2] = {{3, 0}, {1, 2}, {-2, 3}, {-3, -1}, {0, -3}, {2, -1}, {1, 1}};
  for (int i = 0; i < 10; i++) c.cv.insert(c.cv.end(), {xy[i % 7][0], xy[i % 7][1]});
  for (int i = 0; i < 12; i++) c.knot.push_back(i - 2.0);
  c.Bind(2, 0, 4);
  ASSERT_EQ(2, AF_IsNurbClosed(&c.n));
  HeapCurve h(c.n);
  const AF_FAIR_PARAMS p = Params(0.2, 2);
  ASSERT_EQ(0, AF_FairNurb(&p, &h.n));
  EXPECT_EQ(0, memcmp(h.n.cv, h.n.cv + 7 * 2, 3 * 2 * sizeof(double)));
  EXPECT_EQ(2, AF_IsNurbClosed(&h.n));
  EXPECT_NE(c.cv, h.Cvs());
}

TEST(FairNurb, Refusals) {
  OwnedNurb wavy = Wavy(0);
  OwnedNurb four;
  four.cv = {0, 0, 1, 1, 2, -1, 3, 0};
  four.knot = {0, 0, 0, 1, 1, 1};
  four.Bind(2, 0, 4);
  struct Case {
    const char *name;
    AF_FAIR_PARAMS p;
    const AF_NURB *curve;
    const char *message;
  } cases[] = {
      {"negative tolerance", Params(-1, 0), &wavy.n, "ILLEGAL INPUT: (pF->tolerance >= 0.0) failed"},
      {"clamp start", Params(0.1, 0, -1, 0), &wavy.n, "ILLEGAL INPUT: (pF->clamp_start >= 0) failed"},
      {"clamp end", Params(0.1, 0, 0, -1), &wavy.n, "ILLEGAL INPUT: (pF->clamp_end >= 0) failed"},
      {"four points both clamped", Params(0.1, 0, 1, 1), &four.n,
       "ILLEGAL INPUT: (pNurb->cv_count - 2 - pF->clamp_start - pF->clamp_end > 0) failed"},
  };
  for (const Case &c : cases) {
    MessageCapture cap;
    HeapCurve h(*c.curve);
    EXPECT_EQ(AF_ILLEGAL_INPUT, AF_FairNurb(&c.p, &h.n)) << c.name;
    EXPECT_EQ(c.message, cap.Last()) << c.name;
  }
  MessageCapture cap;
  AF_FAIR_PARAMS angle = Params(0.1, 0);
  angle.angle_tol = 3.2;
  HeapCurve h(wavy.n);
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_FairNurb(&angle, &h.n));
  angle.angle_tol = M_PI;
  EXPECT_EQ(0, AF_FairNurb(&angle, &h.n));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_FairNurb(nullptr, &h.n));
  std::mt19937_64 rng(1);
  OwnedNurb quintic = RandomCurve(rng, 2, 0, 6, {0.5});
  HeapCurve q(quintic.n);
  EXPECT_EQ(-1, AF_FairNurb(&angle, &q.n));
  // A quadratic whose cubic copy cannot be had stays as it was.
  OwnedNurb quad;
  quad.cv = {0, 0, 1, 3, 2, -3, 3, 3, 4, 0};
  quad.knot = {0, 0, 1, 2, 3, 3};
  quad.Bind(2, 0, 3);
  HeapCurve qq(quad.n);
  for (int nth = 1; nth <= 4; nth++) {
    MallocFailure fail(nth);
    EXPECT_EQ(AF_OUT_OF_MEMORY, AF_FairNurb(&angle, &qq.n)) << nth;
    EXPECT_EQ(3, qq.n.order) << nth;
    EXPECT_EQ(quad.cv, qq.Cvs()) << nth;
  }
}

}  // namespace
