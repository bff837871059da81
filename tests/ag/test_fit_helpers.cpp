// Numeric helpers of the fitters: conic arc quantities checked on the
// quarter circle (whose apex, weight and shoulder are known exactly), the
// unit cross product's classes, the cubic set-up's end points and guards,
// and the parameter drivers on lines and circles whose roots are known.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "spline_fixtures.h"

namespace {

const double kH = sqrt(0.5);

TEST(ConicQuantities, QuarterCircle) {
  const double P0[3] = {1, 0, 0}, T0[3] = {0, 1, 0}, P1[3] = {0, 1, 0}, T1[3] = {-1, 0, 0};
  const double M[3] = {kH, kH, 0};
  double A[3], B[3];
  EXPECT_EQ(ag_conic_apex(P0, T0, P1, T1, A, B), 1);
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(A[i], i < 2 ? 1.0 : 0.0, 1e-15);
    EXPECT_NEAR(B[i], A[i], 1e-15);
  }
  double X[2], w = 0;
  int status = 0;
  EXPECT_EQ(ag_tan_lines_meet(P0, T0, P1, T1, X, 2), 1);
  EXPECT_EQ(ag_conic_fit(P0, T0, M, P1, T1, X, &w, &status), 1);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(X[0], 1.0, 1e-15);
  EXPECT_NEAR(X[1], 1.0, 1e-15);
  EXPECT_NEAR(w, kH, 1e-14);
  double rho = 0;
  EXPECT_EQ(ag_pt_in_tri(P0, A, P1, M, &rho), 1);
  EXPECT_NEAR(rho, kH / (1 + kH), 1e-14);
  EXPECT_EQ(ag_pt_in_tri(P0, A, P1, M, &rho, 2), 1);
  EXPECT_NEAR(rho, kH / (1 + kH), 1e-14);
  // The same arc through the plane routine, normal +z.
  const double N[3] = {0, 0, 1};
  double apex[3];
  EXPECT_EQ(ag_conic_fit2(P0, T0, M, P1, T1, N, apex, &w, &status), 0);
  EXPECT_NEAR(w, kH, 1e-14);
  // A point outside the triangle is refused with the parabola value.
  const double far[3] = {2, 2, 0};
  EXPECT_EQ(ag_pt_in_tri(P0, A, P1, far, &rho), 0);
  EXPECT_EQ(rho, 0.5);
}

TEST(ConicQuantities, Fallbacks) {
  // Parallel tangents: no apex, the chord midpoint.
  const double P0[3] = {0, 0, 0}, P1[3] = {2, 4, 0}, T[3] = {1, 0, 0};
  double A[3], B[3];
  EXPECT_EQ(ag_conic_apex(P0, T, P1, T, A, B), 0);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(A[i], 0.5 * P1[i]);
    EXPECT_EQ(B[i], A[i]);
  }
  // Skew tangents pass each other: A and B on their own lines.
  const double Q0[3] = {0, 0, 0}, U0[3] = {1, 0, 0}, Q1[3] = {2, 2, 1}, U1[3] = {0, 1, 0};
  EXPECT_EQ(ag_conic_apex(Q0, U0, Q1, U1, A, B), 2);
  EXPECT_NEAR(A[0], 2, 1e-15);
  EXPECT_NEAR(B[2], 1, 1e-15);
  // Tangents along the chord: a straight segment when M is on it, else
  // the midpoint reflected through M.
  const double C1[3] = {4, 0, 0}, N[3] = {0, 0, 1}, Mon[3] = {1, 0, 0}, Moff[3] = {2, 1, 0};
  double apex[3], w = 0;
  int status = 0;
  EXPECT_EQ(ag_conic_fit2(P0, T, Mon, C1, T, N, apex, &w, &status), 1);
  EXPECT_EQ(w, 1.0);
  EXPECT_NEAR(apex[0], 2, 1e-15);
  EXPECT_EQ(ag_conic_fit2(P0, T, Moff, C1, T, N, apex, &w, &status), 0);
  EXPECT_NEAR(apex[0], 2, 1e-15);
  EXPECT_NEAR(apex[1], 2, 1e-15);
  // A vanishing chord goes to the error hook.
  status = 0;
  EXPECT_EQ(ag_conic_fit2(P0, T, Moff, P0, T, N, apex, &w, &status), 0);
  EXPECT_EQ(status, 1375);
  status = 0;
  EXPECT_EQ(ag_conic_fit(P0, T, Moff, P0, T, apex, &w, &status), 0);
  EXPECT_EQ(status, 1349);
}

TEST(ConicQuantities, SameSign3) {
  struct Row { double a, b, c; int want; } rows[] = {
      {0, 0, 0, 1}, {0, 1, 0, 1}, {1, 0, 1, 0}, {-1, -2, 0, 1}, {1, -1, 1, 0}, {-1, 1, -1, 0}};
  for (const Row &r : rows) EXPECT_EQ(ag_same_sign3(r.a, r.b, r.c), r.want) << r.a << r.b << r.c;
}

TEST(ConicQuantities, SplitValues) {
  const double U[3] = {1, 1, 0}, Q[3] = {0, 0, 0}, R[3] = {0.5, 0.5, 0};
  double s = 0, t = 0;
  EXPECT_EQ(ag_conic_param(U, U, 0, Q, R, 1e-3, &s, &t), 0);
  EXPECT_EQ(s, 0.5);
  // Met tangents: R halfway from Q to the apex.
  EXPECT_EQ(ag_conic_param(U, U, 1, Q, R, 1e-3, &s, &t), 1);
  EXPECT_NEAR(s, 0.5, 1e-15);
  EXPECT_EQ(t, 0.5);
  // Coincident Q and R.
  EXPECT_EQ(ag_conic_param(U, U, 1, Q, Q, 1e-3, &s, &t), 0);
  // Skew apex pair: the line Q->R meets U->V at x = 1/s, t on U->V.
  const double U2[3] = {0, 4, 0}, V2[3] = {4, 4, 0}, R2[3] = {1, 2, 0};
  EXPECT_EQ(ag_conic_param(U2, V2, 2, Q, R2, 0.1, &s, &t), 1);
  EXPECT_NEAR(s, 0.5, 1e-14);
  // t = 0.5 exactly lies in the window and stays.
  EXPECT_NEAR(t, 0.5, 1e-14);
  const double R3[3] = {0.5, 2, 0};  // meets at t = 0.25: raised by 2e/L
  EXPECT_EQ(ag_conic_param(U2, V2, 2, Q, R3, 0.1, &s, &t), 1);
  EXPECT_NEAR(t, 0.25 + 0.2 / 4, 1e-14);
}

TEST(UnitCross, Classes) {
  const double x[3] = {1, 0, 0}, x2[3] = {2, 0, 0}, mx[3] = {-1, 0, 0}, y[3] = {0, 1, 0};
  const double zero[3] = {0, 0, 0};
  double c[3] = {9, 9, 9};
  EXPECT_EQ(ag_v_unit_cross(x, x2, c), 1);
  EXPECT_EQ(c[0] * c[0] + c[1] * c[1] + c[2] * c[2], 0.0);
  EXPECT_EQ(ag_v_unit_cross(x, mx, c), -1);
  EXPECT_EQ(ag_v_unit_cross(x, zero, c), -1);
  EXPECT_EQ(ag_v_unit_cross(x, y, c), 0);
  EXPECT_EQ(c[0], 0.0);
  EXPECT_EQ(c[1], 0.0);
  EXPECT_EQ(c[2], 1.0);
}

TEST(CubicSetUp, EndPointsModesAndGuards) {
  SplinePtr bs(MakeSpline(2, 3, {0, 0, 0, 1, 1, 1}, std::vector<double>(8, 0.0)));
  ASSERT_TRUE(bs);
  const double P0[2] = {0, 0}, D0[2] = {3, 0}, P3[2] = {1, 1}, D3[2] = {0, 3};
  ag_set_bs_cf(bs.get(), P0, D0, P3, D3, 0);
  EXPECT_EQ(ControlPoint(bs.get(), 1)[0], 0.0);
  EXPECT_EQ(ControlPoint(bs.get(), 2)[1], 1.0);
  ag_set_bs_coef3(bs.get(), P0, D0, P3, D3);
  EXPECT_EQ(ControlPoint(bs.get(), 1)[0], 1.0);  // one third of D0 on [0, 1]
  EXPECT_EQ(ControlPoint(bs.get(), 2)[1], 0.0);
  // Copy the four control points out to a chain.
  AG_CP_LIST *cpl = ag_bld_cpl(nullptr, nullptr, 4, 2);
  bs->node = bs->node0;
  ag_bs_get_cps(bs.get(), 4, cpl->cp1);
  const AG_CPOINT *p = cpl->cp1;
  for (int k = 0; k < 4; k++, p = p->next)
    for (int i = 0; i < 2; i++) EXPECT_EQ(p->P[i], ControlPoint(bs.get(), k)[i]);
  ag_db_cpl(&cpl);
  // The cyclic solve needs three rows.
  double a[2] = {1, 1}, b[2] = {4, 4}, c[2] = {1, 1};
  int status = 0;
  ag_set_cub_tans(2, a, b, c, bs->node0, 2, &status);
  EXPECT_EQ(status, AG_CUB_TANS_TOO_FEW);
}

/* ------------------------------------------------------------------------
 * Parameter drivers.  The root of x(t) = target on a straight line from 0
 * to 10 over [0, 10] in five spans; the measure is |x - target| / 1e-9.
 * ------------------------------------------------------------------------ */
struct LineRoot {
  double target;
  double gain;     // step = t + gain (target - x): 1 is Newton, 2.5 overshoots
  int steps = 0;
  int measures = 0;
  int fail_at = -1;
};

double LineX(AG_SPLINE *bs, double t) {
  double P[3];
  ag_eval1_0(t, bs, P);
  return P[0];
}

double LineStep(AG_SPLINE *bs, double t, void *data, int *status) {
  LineRoot *r = (LineRoot *)data;
  if (r->steps++ == r->fail_at) *status = 7;
  return t + r->gain * (r->target - LineX(bs, t));
}

double LineMeasure(AG_SPLINE *bs, double t, void *data, int *) {
  LineRoot *r = (LineRoot *)data;
  r->measures++;
  return fabs(LineX(bs, t) - r->target) / 1e-9;
}

/* A degree-1 spline x = t on [0, 10] with knots at every integer 0..10 (ten
 * spans), so a root far away is reached span by span. */
AG_SPLINE *SpannedLine() {
  std::vector<double> knots, pts;
  for (int i = 0; i <= 10; i++) {
    knots.push_back(i);
    pts.insert(pts.end(), {(double)i, 0.0, 0.0});
  }
  return MakeSpline(3, 1, knots, pts);
}

TEST(CrvIterSolve, WalksSpansToTheRoot) {
  CurvePtr crv(MakeCurve(3, {SpannedLine()}));
  struct Row { double start, target, gain; int want; } rows[] = {
      {0.5, 7.25, 1.0, 0},    // Newton, walking six spans
      {-3.0, 2.5, 1.0, 0},    // start outside: moved to the start first
      {12.0, 9.5, 1.0, 0},    // and past the end
      {0.5, 7.25, 1.9, 0},    // overshooting steps: bracketed and halved
      {0.5, 17.0, 1.0, 1},    // no root on the curve: ends at its end
  };
  for (const Row &r : rows) {
    LineRoot data{r.target, r.gain};
    double t = r.start;
    EXPECT_EQ(ag_crv_iter_solve(crv.get(), 0, &t, LineStep, LineMeasure, &data, 200, 1),
              r.want) << r.start << " " << r.target;
    if (r.want == 0) EXPECT_NEAR(t, r.target, 1e-9);
    else EXPECT_EQ(t, 10.0);
    EXPECT_GE(t, 0.0);
    EXPECT_LE(t, 10.0);
    // The curve's cursor is left on the span holding the answer.
    AG_SPLINE *bs = crv->bs;
    EXPECT_LE(*bs->node->t, t);
    EXPECT_GE(*bs->node->next->t, t);
  }
}

TEST(CrvIterSolve, CallbackFailureAndLimit) {
  CurvePtr crv(MakeCurve(3, {SpannedLine()}));
  LineRoot fail{5.0, 1.0};
  fail.fail_at = 0;
  double t = 1.0;
  EXPECT_EQ(ag_crv_iter_solve(crv.get(), 0, &t, LineStep, LineMeasure, &fail, 50, 1), -1);
  // A residual that never drops below 1: the limit ends it with 1.
  LineRoot slow{5.5, 1e-3};
  t = 5.0;
  EXPECT_EQ(ag_crv_iter_solve(crv.get(), 0, &t, LineStep, LineMeasure, &slow, 20, 1), 1);
  EXPECT_EQ(slow.steps, 20);
}

/* The angle on the unit circle (closed, four rational spans over [0, 4]):
 * step walks forward by a fixed amount until the measure (distance of the
 * point from the target point, over 1e-6) is small. */
struct CircleWalk {
  double target[3];
  double dt;
};

double CircleDist(AG_SPLINE *bs, double t, const double *Q) {
  double P[3];
  ag_eval1_0(t, bs, P);
  return ag_v_dist(P, Q, 3);
}

double CircleStep(AG_SPLINE *bs, double t, void *data, int *) {
  CircleWalk *w = (CircleWalk *)data;
  return CircleDist(bs, t, w->target) < 1e-3 ? t : t + w->dt;
}

double CircleMeasure(AG_SPLINE *bs, double t, void *data, int *) {
  CircleWalk *w = (CircleWalk *)data;
  return CircleDist(bs, t, w->target) / 1e-3;
}

TEST(CrvIterSolve, ContinuationWrapsAClosedSpline) {
  const double c[3] = {0, 0, 0}, N[3] = {0, 0, 1};
  int status = 0;
  AG_SPLINE *circle = ag_bs_circle_crn(c, 1.0, N, 3, &status);
  ASSERT_TRUE(circle);
  ASSERT_GE(circle->form, 1);
  CurvePtr crv(MakeCurve(3, {circle}, 1));
  const double t0 = *circle->node0->t, t1 = *circle->noden->t;
  // The target is the point at a quarter of the domain (a knot of the
  // four-span circle), which the fixed steps land on.
  double S[3];
  ag_eval1_0(t0 + 0.25 * (t1 - t0), circle, S);
  CircleWalk walk{{S[0], S[1], S[2]}, 0.025 * (t1 - t0)};
  // From 0.9 of the way round, the target lies beyond the seam.
  double t = t0 + 0.9 * (t1 - t0);
  EXPECT_EQ(ag_crv_iter_solve(crv.get(), 1, &t, CircleStep, CircleMeasure, &walk, 400, 0), 0);
  EXPECT_NEAR(t, t0 + 0.25 * (t1 - t0), 1e-9);
  // Without continuation the walk stops at the end.
  t = t0 + 0.9 * (t1 - t0);
  EXPECT_EQ(ag_crv_iter_solve(crv.get(), 0, &t, CircleStep, CircleMeasure, &walk, 400, 0), 1);
  EXPECT_EQ(t, t1);
}

/* Two parameters: the point of the line x = t nearest a + b and the one
 * of a second line y = s at c; residual the largest miss over 1e-9. */
void TwoStep(AG_MCS_CTX *ctx) {
  const double *goal = (const double *)ctx->crv;  // unused for splines
  (void)goal;
  ctx->tt_bs[0] = 2 * 6.3 - ctx->t_bs[0];  // overshoots: reflected about 6.3
  ctx->tt_bs[1] = 1.7;
}

void TwoResid(AG_MCS_CTX *ctx) {
  ctx->err = fmax(fabs(ctx->t_bs[0] - 6.3), fabs(ctx->t_bs[1] - 1.7)) / 1e-9;
}

TEST(MultiCrvSolve, DampsAndWalksSpans) {
  SplinePtr a(SpannedLine()), b(SpannedLine());
  AG_SPLINE *bs[2] = {a.get(), b.get()};
  double t[2] = {0.5, 9.5}, tt[2] = {0, 0};
  AG_MCS_CTX ctx = {};
  ctx.ns = 2;
  ctx.bs = bs;
  ctx.t_bs = t;
  ctx.tt_bs = tt;
  ctx.step = TwoStep;
  ctx.resid = TwoResid;
  ctx.maxit = 200;
  ctx.further = 2;
  EXPECT_EQ(ag_multi_crv_solve(&ctx), 0);
  EXPECT_NEAR(t[0], 6.3, 1e-9);
  EXPECT_NEAR(t[1], 1.7, 1e-9);
  // A step callback that fails.
  ctx.step = [](AG_MCS_CTX *c) { c->status = 3; };
  EXPECT_EQ(ag_multi_crv_solve(&ctx), -1);
}

}  // namespace
