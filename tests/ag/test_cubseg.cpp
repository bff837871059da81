/* test_cubseg.cpp: conic-shaped cubic segments against exact conics (the
 * quarter circle, the parabola, the shoulder point), the segment tests and
 * record set-up, the fitters' plane crossings and middles, conic spans and
 * the domain snap. */
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag_test_util.h"
#include "spline_fixtures.h"
#include "ag_cubseg_int.h"
#include "topo_fixtures.h"

namespace {

std::vector<double> Eval(AG_SPLINE *bs, double t) {
  double P[3] = {0, 0, 0};
  AG_CPOINT out = {nullptr, nullptr, P};
  ag_eval_crv_w(t, 0, bs, &out);
  return std::vector<double>(P, P + 3);
}

/* The cubic of a conic with apex A from P0 to P1, shoulder a, split s. */
AG_SPLINE *ConicCubic(const double *P0, const double *A, const double *P1, double a, double s) {
  double Q1[3], Q2[3], w1 = 0, w2 = 0;
  ag_v_copy(A, Q1, 3);
  ag_v_copy(A, Q2, 3);
  ag_conic_cubic_tan(a, s, P0, Q1, Q2, P1, &w1, &w2);
  return ag_bld_cub_bez(P0, Q1, Q2, P1, w1, w2, 0.0, 1.0, 3);
}

}  // namespace

TEST(CubSeg, ParabolaIsTheDegreeElevation) {
  const double P0[3] = {0, 0, 0}, A[3] = {1, 2, 0}, P1[3] = {3, 0, 1};
  double Q1[3], Q2[3], w1 = 0, w2 = 0;
  ag_v_copy(A, Q1, 3);
  ag_v_copy(A, Q2, 3);
  ag_conic_cubic_tan(0.5, 0.5, P0, Q1, Q2, P1, &w1, &w2);
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(Q1[i], (P0[i] + 2 * A[i]) / 3, 1e-15);
    EXPECT_NEAR(Q2[i], (2 * A[i] + P1[i]) / 3, 1e-15);
  }
  EXPECT_NEAR(w1, 1.0, 1e-15);
  EXPECT_NEAR(w2, 1.0, 1e-15);
}

TEST(CubSeg, HalfSplitWeights) {
  const double P0[3] = {0, 0, 0}, A[3] = {1, 1, 0}, P1[3] = {2, 0, 0};
  for (double a : {0.1, 0.3, 0.4142, 0.6, 0.8}) {
    double Q1[3], Q2[3], w1 = 0, w2 = 0;
    ag_v_copy(A, Q1, 3);
    ag_v_copy(A, Q2, 3);
    ag_conic_cubic_tan(a, 0.5, P0, Q1, Q2, P1, &w1, &w2);
    EXPECT_NEAR(w1, (1 + a) / (3 * (1 - a)), 1e-14) << a;
    EXPECT_NEAR(w2, w1, 1e-14) << a;
  }
}

TEST(CubSeg, QuarterCircleLiesOnTheCircle) {
  const double P0[3] = {1, 0, 0}, A[3] = {1, 1, 0}, P1[3] = {0, 1, 0};
  const double w = cos(M_PI / 4), a = w / (1 + w);
  SplinePtr bs(ConicCubic(P0, A, P1, a, 0.5));
  ASSERT_TRUE(bs);
  double worst = 0;
  for (int k = 0; k <= 200; k++) {
    const std::vector<double> p = Eval(bs.get(), k / 200.0);
    worst = fmax(worst, fabs(hypot(p[0], p[1]) - 1.0));
    EXPECT_EQ(p[2], 0.0);
  }
  EXPECT_LT(worst, 1e-15);
}

TEST(CubSeg, ParameterMiddleIsTheShoulderForAnySplit) {
  const double P0[3] = {0, 0, 0}, A[3] = {2, 3, 1}, P1[3] = {4, 0, -1};
  for (double a : {0.3, 0.55, 0.7})
    for (double s : {0.3, 0.45, 0.5, 0.62}) {
      SplinePtr bs(ConicCubic(P0, A, P1, a, s));
      const std::vector<double> p = Eval(bs.get(), 0.5);
      for (int i = 0; i < 3; i++) {
        const double M = 0.5 * (P0[i] + P1[i]);
        EXPECT_NEAR(p[i], M + a * (A[i] - M), 1e-13) << a << " " << s << " " << i;
      }
    }
}

TEST(CubSeg, PlanarCubicPoint) {
  const double P0[2] = {0, 0}, D0[2] = {0, 1}, P1[2] = {2, 0}, D1[2] = {0, -1};
  double out[2];
  ag_uv_cubic_pt(0.5, P0, D0, P1, D1, out);
  // h = 2/3: control points (0,0), (0,2/3), (2,2/3), (2,0).
  EXPECT_NEAR(out[0], 1.0, 1e-15);
  EXPECT_NEAR(out[1], 0.75 * (2.0 / 3.0), 1e-15);
  ag_uv_cubic_pt(0.25, P0, D0, P1, D1, out);
  EXPECT_NEAR(out[0], 2 * (3 * 0.25 * 0.25 * 0.75 + 0.25 * 0.25 * 0.25), 1e-15);
  // Ends closer than 3e-6: the straight blend whatever the directions.
  const double Q1[2] = {2.9e-6, 0};
  ag_uv_cubic_pt(0.25, P0, D0, Q1, D0, out);
  EXPECT_EQ(out[0], 0.25 * 2.9e-6);
  EXPECT_EQ(out[1], 0.0);
}

TEST(CubSeg, FrameOfAConic) {
  const double P0[3] = {0, 0, 0}, P1[3] = {2, 0, 0}, A[3] = {1, 1, 0}, S[3] = {1, 1, 1};
  double M[3], N[3];
  ASSERT_EQ(ag_conic_frame(P0, A, S, P1, 0, M, N), 1);
  EXPECT_EQ(M[0], 1.0);
  EXPECT_EQ(N[0], 1.0);  // no apex: the chord
  ASSERT_EQ(ag_conic_frame(P0, A, A, P1, 1, M, N), 1);
  // In the conic's plane, across the direction towards the apex: the
  // chord itself here (a is perpendicular to it).
  EXPECT_NEAR(N[0], 1.0, 1e-15);
  const double Ak[3] = {1.5, 1, 0};
  ASSERT_EQ(ag_conic_frame(P0, Ak, Ak, P1, 1, M, N), 1);
  const double a[3] = {0.5, 1, 0};
  EXPECT_NEAR(ag_v_dot(N, a, 3), 0.0, 1e-15);
  EXPECT_NEAR(N[2], 0.0, 1e-15);
  EXPECT_NEAR(ag_v_len(N, 3), 1.0, 1e-15);
  // An apex straight above the middle of a skew pair: normal (S-M)x(A-M)
  // is along the chord.
  ASSERT_EQ(ag_conic_frame(P0, A, S, P1, 2, M, N), 1);
  EXPECT_NEAR(fabs(N[0]), 1.0, 1e-15);
  const double Pz[3] = {1e-17, 0, 0};
  EXPECT_EQ(ag_conic_frame(P0, A, A, Pz, 1, M, N), 0);
}

TEST(CubSeg, DegenerateAndStraightTests) {
  double P0[3] = {0, 0, 0}, Pm[3] = {4e-7, 0, 0}, P1[3] = {0, 5e-7, 0};
  double T0[3] = {0, 0, 1}, Tm[3] = {0, 1, 0}, T1[3] = {1, 0, 0};
  AG_CUBSEG rec = {};
  rec.P0 = P0, rec.Pm = Pm, rec.P1 = P1, rec.T0 = T0, rec.Tm = Tm, rec.T1 = T1;
  EXPECT_EQ(ag_cubseg_degen(&rec, 1e-3), 1);  // three points within 1e-6
  EXPECT_EQ(ag_cubseg_state(1, 1, &rec, 1e-3), 1);
  EXPECT_EQ(rec.state, AG_CUBSEG_STRAIGHT);
  // A straight piece along its tangents.
  double Q1[3] = {1, 0, 0}, Q2[3] = {2, 0, 0}, X[3] = {1, 0, 0};
  rec.Pm = Q1, rec.P1 = Q2, rec.T0 = X, rec.Tm = X, rec.T1 = X;
  EXPECT_EQ(ag_cubseg_degen(&rec, 1e-6), 1);
  EXPECT_EQ(ag_cubseg_is_line(&rec, 1e-6), 1);
  // Off the line by 1e-3: neither, and a found conic sets its state.
  double Q3[3] = {1, 1e-3, 0};
  rec.Pm = Q3;
  EXPECT_EQ(ag_cubseg_degen(&rec, 1e-6), 0);
  EXPECT_EQ(ag_cubseg_is_line(&rec, 1e-6), 0);
  EXPECT_EQ(ag_cubseg_state(2, 1, &rec, 1e-6), 3);
  EXPECT_EQ(rec.state, AG_CUBSEG_CONIC_SKEW);
  EXPECT_EQ(ag_cubseg_state(1, 0, &rec, 1e-6), 1);
  EXPECT_EQ(rec.state, AG_CUBSEG_GENERAL);
  ag_cubseg_state_line(0, 0, &rec, 1e-2);
  EXPECT_EQ(rec.state, AG_CUBSEG_STRAIGHT);
}

TEST(CubSeg, RecordSplitAndLength) {
  double P[3][3] = {{0, 0, 0}, {3, 4, 0}, {3, 4, 12}}, T[3][3] = {};
  double t[3] = {0, 0, 0}, uv[6][2] = {}, d[6][2] = {};
  AG_CUBSEG rec = {};
  rec.P0 = P[0], rec.P1 = P[2], rec.T0 = T[0], rec.T1 = T[2];
  rec.uvA0 = uv[0], rec.uvB0 = uv[1], rec.uvA1 = uv[4], rec.uvB1 = uv[5];
  rec.dA0 = d[0], rec.dB0 = d[1], rec.dA1 = d[4], rec.dB1 = d[5];
  ag_cubseg_init(P[1], T[1], uv[2], d[2], uv[3], d[3], &t[0], &t[1], &t[2], &rec);
  ag_cubseg_len(&rec);
  EXPECT_EQ(t[0], 0.0);
  EXPECT_EQ(t[2], 17.0);
  EXPECT_EQ(t[1], 8.5);
  AG_CUBSEG a = {}, b = {};
  ag_cubseg_copy(&rec, &a, &b);
  EXPECT_EQ(a.P0, P[0]);
  EXPECT_EQ(a.P1, P[1]);
  EXPECT_EQ(a.t1, &t[1]);
  EXPECT_EQ(a.uvB1, uv[3]);
  EXPECT_EQ(b.P0, P[1]);
  EXPECT_EQ(b.dA0, d[2]);
  EXPECT_EQ(b.P1, P[2]);
  EXPECT_EQ(b.t1, &t[2]);
}

namespace {
int UnitCircle(double t, void *, double *P, double *T) {
  P[0] = cos(t), P[1] = sin(t), P[2] = 0;
  if (T) T[0] = -sin(t), T[1] = cos(t), T[2] = 0;
  return 0;
}
}  // namespace

/* The unit circle, counting its evaluations and where they fall. */
struct CountedCircle {
  int calls = 0;
  double lo = 1e300, hi = -1e300;
};
int CountingCircle(double t, void *data, double *P, double *T) {
  CountedCircle *c = static_cast<CountedCircle *>(data);
  c->calls++;
  c->lo = fmin(c->lo, t);
  c->hi = fmax(c->hi, t);
  return UnitCircle(t, nullptr, P, T);
}

/* The middle of a segment from its own ends: the callback is never asked
 * at the ends, the crossing lies within the given distance of the plane
 * (exact with none), and it agrees with the middle found by evaluating
 * the ends. */
TEST(PcrvFitSeg, MiddleOfASegmentUsesItsOwnEnds) {
  const double Q[3] = {0.5, 0, 0}, N[3] = {1, 0, 0};
  std::vector<int> calls;
  for (double xtol : {0.0, 1e-9, 1e-6}) {
    SCOPED_TRACE(xtol);
    AG_PCRV_SEG seg = {};
    UnitCircle(0.0, nullptr, seg.P0, nullptr);
    UnitCircle(2.0, nullptr, seg.P1, nullptr);
    CountedCircle c;
    double tm = 0;
    ASSERT_EQ(ag_pcrv_fit_mid_seg(0.0, 2.0, CountingCircle, &c, Q, N, xtol, &tm, &seg), 1);
    EXPECT_GT(c.lo, 0.0);
    EXPECT_LT(c.hi, 2.0);
    EXPECT_LE(fabs(seg.Pm[0] - 0.5), fmax(xtol, 1e-15));
    EXPECT_NEAR(tm, M_PI / 3, 2 * xtol + 1e-14);
    EXPECT_NEAR(seg.Tm[0], -sin(tm), 1e-15);
    EXPECT_NEAR(seg.Pm[1], sin(tm), 1e-15);
    calls.push_back(c.calls);
  }
  // The looser the distance, the fewer evaluations.
  EXPECT_LT(calls[2], calls[0]);
  // Ends on one side of the plane: no middle.
  AG_PCRV_SEG seg = {};
  UnitCircle(2.0, nullptr, seg.P0, nullptr);
  UnitCircle(3.0, nullptr, seg.P1, nullptr);
  double tm = 0;
  EXPECT_EQ(ag_pcrv_fit_mid_seg(2.0, 3.0, UnitCircle, nullptr, Q, N, 1e-9, &tm, &seg), 0);
}

TEST(PcrvFitSeg, PlaneCrossingAndMiddle) {
  const double Q[3] = {0.5, 0, 0}, N[3] = {1, 0, 0};
  double t = 0, P[3], T[3];
  ASSERT_EQ(ag_pcrv_fit_plane_root(0.0, 2.0, UnitCircle, nullptr, Q, N, 3, &t, P, T), 1);
  EXPECT_NEAR(t, M_PI / 3, 1e-14);
  EXPECT_EQ(ag_pcrv_fit_plane_root(2.0, 3.0, UnitCircle, nullptr, Q, N, 3, &t, P, T), 0);
  // Backwards: the tangent points the way of fitting.
  AG_PCRV_SEG seg = {};
  double tm = 0;
  ag_pcrv_fit_rev_set(1);
  ASSERT_EQ(ag_pcrv_fit_mid(2.0, 0.0, UnitCircle, nullptr, Q, N, &tm, &seg), 1);
  ag_pcrv_fit_rev_set(0);
  EXPECT_NEAR(tm, M_PI / 3, 1e-14);
  EXPECT_NEAR(seg.Tm[0], sin(M_PI / 3), 1e-14);
  EXPECT_NEAR(seg.Tm[1], -0.5, 1e-14);
  // A crossing at an end is not a middle.
  const double Q0[3] = {1, 0, 0};
  EXPECT_EQ(ag_pcrv_fit_mid(0.0, 1.0, UnitCircle, nullptr, Q0, N, &tm, &seg), 0);

  seg.s0 = 0, seg.sm = 2, seg.s1 = 6;
  seg.Pm[2] = 7;
  AG_PCRV_SEG h1, h2;
  ag_pcrv_fit_halves(&seg, &h1, &h2);
  EXPECT_EQ(h1.s1, 2.0);
  EXPECT_EQ(h1.sm, 1.0);
  EXPECT_EQ(h1.P1[2], 7.0);
  EXPECT_EQ(h2.s0, 2.0);
  EXPECT_EQ(h2.sm, 4.0);
  EXPECT_EQ(h2.P0[2], 7.0);
}

TEST(ConicSpan, ClassifiesByWeightAndKeepsIt) {
  const double P0[2] = {0, 0}, Q[2] = {1, 1}, P2[2] = {2, 0};
  struct {
    double w;
    int type;
  } rows[] = {{1 + 1e-15, AG_PARABOLA}, {0.5, AG_ELLIPSE}, {2.0, AG_HYPERBOLA}};
  for (const auto &r : rows) {
    SplinePtr bs(ag_bld_conic_bs(P0, Q, P2, r.w, nullptr, nullptr, 2, -1));
    ASSERT_TRUE(bs);
    EXPECT_EQ(bs->ctype, r.type) << r.w;
    EXPECT_EQ(bs->node0->next->Pw[2], r.w);
    EXPECT_EQ(*bs->node0->t, 0.0);
    EXPECT_NEAR(*bs->noden->t, ag_conic_shoulder_len(P0, Q, P2, r.w, 2), 1e-15);
    // The shoulder sits at the parameter middle.
    const double a = r.w / (1 + r.w);
    const std::vector<double> p = Eval(bs.get(), 0.5 * *bs->noden->t);
    EXPECT_NEAR(p[1], a, 1e-14);
  }
  const double t0 = 2, t1 = 5;
  SplinePtr bs(ag_bld_conic_bs(P0, Q, P2, 1, &t0, &t1, 2, AG_LINE));
  EXPECT_EQ(bs->ctype, AG_LINE);
  EXPECT_EQ(*bs->node0->t, 2.0);
  EXPECT_EQ(*bs->noden->t, 5.0);
  EXPECT_EQ(bs->node, bs->node0);
}

TEST(UvSnap, SeamEndsMoveAcross) {
  ObPtr s(PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  AG_SURFACE *srf = static_cast<AG_SURFACE *>(s.get());
  double uv0[2] = {0, 0.5}, d0[2] = {-1, 0}, uv1[2] = {1, 1}, d1[2] = {-1, 1};
  ag_uv_snap_domain(srf, uv0, d0, uv1, d1);
  EXPECT_EQ(uv0[0], 1.0);  // leaves u = 0 outward
  EXPECT_EQ(uv0[1], 0.5);
  EXPECT_EQ(uv1[0], 0.0);  // arrives at u = 1 from outside
  EXPECT_EQ(uv1[1], 1.0);  // arrives at v = 1 from inside: stays
  double uv2[2] = {0, 0}, d2[2] = {1, 1};
  ag_uv_snap_domain(srf, uv2, d2, nullptr, nullptr);
  EXPECT_EQ(uv2[0], 0.0);
  EXPECT_EQ(uv2[1], 0.0);
}

namespace {
int Line3(double t, void *, double *P, double *T) {
  P[0] = 2 * t, P[1] = t, P[2] = -t;
  if (T) T[0] = 2 / sqrt(6.0), T[1] = 1 / sqrt(6.0), T[2] = -1 / sqrt(6.0);
  return 0;
}

/* The first span of f over [t0, t1] and the two-half test run on it. */
struct SpanFit {
  AG_PCRV_SEG seg = {};
  double tm = 0, tq[2] = {0, 0};
  int err = 0, accepted = -1;
  SplinePtr bs;
};

void FitSpan(AG_PCRV_EVAL_FN f, double t0, double t1, SpanFit *r) {
  f(t0, nullptr, r->seg.P0, r->seg.T0);
  f(t1, nullptr, r->seg.P1, r->seg.T1);
  r->bs.reset(ag_pcrv_fit_conic_seg(t0, t1, f, nullptr, 1e-6, &r->tm, &r->seg, &r->err));
  if (!r->bs) return;
  AG_PCRV_SEG h1, h2;
  ag_pcrv_fit_halves(&r->seg, &h1, &h2);
  r->bs->node = r->bs->node0;
  r->accepted = ag_pcrv_fit_conic_rec(t0, t1, f, nullptr, 1e-6, r->tm, r->tq, r->seg.state, &h1,
                                      &h2, r->bs.get(), &r->err);
}
}  // namespace

TEST(PcrvFitCub, CircleArcIsItsConic) {
  SpanFit r;
  FitSpan(UnitCircle, 0.2, 1.4, &r);
  ASSERT_TRUE(r.bs);
  EXPECT_EQ(r.err, 0);
  EXPECT_NEAR(r.tm, 0.8, 1e-12);  // the frame plane bisects the arc
  EXPECT_EQ(r.seg.state, AG_CUBSEG_CONIC);
  EXPECT_NEAR(r.seg.s1, 2 * 2 * sin(0.3), 1e-14);
  double worst = 0;
  for (int k = 0; k <= 100; k++) {
    const std::vector<double> p = Eval(r.bs.get(), r.seg.s1 * k / 100.0);
    worst = fmax(worst, fabs(hypot(p[0], p[1]) - 1.0));
  }
  EXPECT_LT(worst, 1e-12);
  // Both halves lie on the span: accepted without a split.
  EXPECT_EQ(r.accepted, 1);
  EXPECT_NEAR(r.tq[0], 0.5, 1e-12);
  EXPECT_NEAR(r.tq[1], 1.1, 1e-12);
  EXPECT_EQ(r.bs->n, 1);
}

TEST(PcrvFitCub, StraightCurveGetsTheTenDigitThird) {
  SpanFit r;
  FitSpan(Line3, 0.0, 3.0, &r);
  ASSERT_TRUE(r.bs);
  EXPECT_EQ(r.seg.state, AG_CUBSEG_STRAIGHT);
  EXPECT_EQ(r.accepted, 1);
  const double d = ag_v_dist(r.seg.P0, r.seg.P1, 3) * 0.3333333333;
  const double *Q1 = r.bs->node0->next->Pw;
  for (int i = 0; i < 3; i++) EXPECT_EQ(Q1[i], r.seg.P0[i] + d * r.seg.T0[i]);
  EXPECT_EQ(Q1[3], 1.0);
  // Coincident ends give no chord and no span.
  SpanFit none;
  FitSpan(Line3, 1.0, 1.0, &none);
  EXPECT_EQ(none.bs, nullptr);
}
