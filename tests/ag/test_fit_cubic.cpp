// Recursive cubic fitting: Bezier legs from end tangents, the cubic bent
// through a middle point, straight and degenerate intervals, the three-
// curve mode's samples, storage growth, fits of a circle and a helix, and
// clean file statics after failures and refused nested fits.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "spline_fixtures.h"

namespace {

/* A parametric test curve set: one curve of dimension dim, or the
 * three-curve set (a helix with two plane curves). */
struct FitCurve {
  int kind;      /* 0 line, 1 circle r = 2, 2 helix, 3 three-curve helix */
  double tol;    /* accept distance */
  int min_depth; /* refuse above this depth (forced subdivision) */
  int evals = 0, accepts = 0, fail_eval_at = -1;
  bool nested = false;
  int nested_result = 0;
};

void FitPoint(int kind, double t, double *P, double *T) {
  switch (kind) {
    case 0:
      P[0] = 1 + 3 * t, P[1] = -2 + 4 * t;
      T[0] = 0.6, T[1] = 0.8;
      return;
    case 1:
      P[0] = 2 * cos(t), P[1] = 2 * sin(t);
      T[0] = -sin(t), T[1] = cos(t);
      return;
    default: {
      const double s = 1 / sqrt(5.0);
      P[0] = 2 * cos(t), P[1] = 2 * sin(t), P[2] = t;
      T[0] = -2 * s * sin(t), T[1] = 2 * s * cos(t), T[2] = s;
      if (kind == 3) {
        // The two 2-D curves: (t, t^2 / 4) and (cos t, t), unit tangents.
        const double a = sqrt(1 + t * t / 4), b = sqrt(sin(t) * sin(t) + 1);
        P[3] = t, P[4] = t * t / 4, T[3] = 1 / a, T[4] = t / 2 / a;
        P[5] = cos(t), P[6] = t, T[5] = -sin(t) / b, T[6] = 1 / b;
      }
    }
  }
}

int FitDim(int kind) { return kind <= 1 ? 2 : kind == 2 ? 3 : 7; }

int FitEval(int, int, void *data, int n, const int *, const double *t0, const double *,
            const double *, const double *t1, const double *, const double *, double *tm,
            double *Pm, double *Tm) {
  FitCurve *c = (FitCurve *)data;
  if (c->evals++ == c->fail_eval_at) return -1;
  for (int i = 0; i < n; i++) tm[i] = (t0[i] + t1[i]) / 2;
  FitPoint(c->kind, tm[0], Pm, Tm);
  return 0;
}

int FitAccept(int depth, int, void *data, int n, const int *dims, const double *sample,
              const double *cubic) {
  FitCurve *c = (FitCurve *)data;
  c->accepts++;
  if (c->nested) {
    // A top-level fit from inside a running one is refused and changes
    // nothing of the running fit.
    c->nested = false;
    const int d[1] = {2};
    double t[1] = {0}, P[2] = {0, 0}, T[2] = {1, 0}, t1[1] = {1}, P1[2] = {1, 0};
    double tm[1] = {0.5}, Pm[2] = {0.5, 0};
    AG_SPLINE *out[1] = {nullptr};
    c->nested_result =
        ag_fit_cubic_rec(FitAccept, FitEval, data, 1, d, nullptr, nullptr, t, P, T, tm, Pm, T,
                         t1, P1, T, 3, 0, out);
  }
  if (depth < c->min_depth) return 1;
  int D = 0;
  for (int i = 0; i < n; i++) D += dims[i];
  return ag_v_dist(sample, cubic, D) <= c->tol ? 0 : 1;
}

struct FitResult {
  int r;
  std::vector<SplinePtr> bs;
};

FitResult RunFit(FitCurve &c, double a, double b, int max_depth, int start_depth = 0) {
  const int D = FitDim(c.kind);
  const int n = c.kind == 3 ? 3 : 1;
  const int dims3[3] = {3, 2, 2}, dims1[1] = {D};
  double P0[7], T0[7], P1[7], T1[7], Pm[7], Tm[7];
  FitPoint(c.kind, a, P0, T0);
  FitPoint(c.kind, b, P1, T1);
  FitPoint(c.kind, (a + b) / 2, Pm, Tm);
  const double t0[3] = {a, a, a}, t1[3] = {b, b, b}, tm[3] = {(a + b) / 2, (a + b) / 2, (a + b) / 2};
  AG_SPLINE *out[3] = {nullptr, nullptr, nullptr};
  FitResult res;
  res.r = ag_fit_cubic_rec(FitAccept, FitEval, &c, n, n == 3 ? dims3 : dims1, nullptr, nullptr,
                           t0, P0, T0, tm, Pm, Tm, t1, P1, T1, max_depth, start_depth, out);
  for (int i = 0; i < n; i++) res.bs.emplace_back(out[i]);
  return res;
}

/* The number of non-empty spans. */
int FitSpans(AG_SPLINE *bs) {
  int k = 0;
  for (AG_CNODE *x = bs->node0; x != bs->noden; x = x->next)
    if (*x->t != *x->next->t) k++;
  return k;
}

TEST(FitCubic, TangentLengths) {
  const double P0[2] = {0, 0}, P3[2] = {3, 0};
  struct Row {
    double angle;  // of the unit tangent against the chord
    double length;
  };
  const Row rows[] = {{0, 1.0},
                      {AG_PI / 3, (2 - 0.25) * 3 / 3},
                      {AG_PI / 2, 2.0},
                      {2 * AG_PI / 3, 2.0},
                      {AG_PI, 2.0}};
  for (const Row &r : rows) {
    const double T[2] = {cos(r.angle), sin(r.angle)};
    EXPECT_NEAR(ag_bez_tan_len(T, P0, P3, 2), r.length, 1e-15) << r.angle;
  }
  double C1[2], C2[2];
  const double T[2] = {1, 0};
  EXPECT_EQ(ag_bez_inner_pts(2, P0, T, P0, T, C1, C2), 1);
  EXPECT_EQ(C1[0], 0);
  EXPECT_EQ(ag_bez_inner_pts(2, P0, T, P3, T, C1, C2), 0);
  EXPECT_DOUBLE_EQ(C1[0], 1);
  EXPECT_DOUBLE_EQ(C2[0], 2);
}

TEST(FitCubic, MidFitScalesLegsOnlyWithinRange) {
  // Ends and tangents of a quarter turn; Q the midpoint of the cubic whose
  // Hermite legs are scaled by lambda.
  const double P0[2] = {0, 0}, T0[2] = {0, 1}, P3[2] = {1, 0}, T3[2] = {0, -1};
  double H1[2], H2[2];
  ASSERT_EQ(ag_bez_inner_pts(2, P0, T0, P3, T3, H1, H2), 0);
  for (double lambda : {0.1, 0.5, 0.8, 1.3, 2.0}) {
    SCOPED_TRACE(lambda);
    double S1[2], S2[2], Q[2];
    for (int i = 0; i < 2; i++) {
      S1[i] = P0[i] + lambda * (H1[i] - P0[i]);
      S2[i] = P3[i] + lambda * (H2[i] - P3[i]);
    }
    ag_bez3_eval(2, P0, S1, S2, P3, 0.5, Q, nullptr);
    double C1[2], C2[2];
    ASSERT_EQ(ag_bez3_mid_fit(2, P0, T0, P3, T3, Q, C1, C2), 0);
    const bool in = lambda >= 0.25 && lambda <= 1.5;
    for (int i = 0; i < 2; i++) {
      EXPECT_NEAR(C1[i], in ? S1[i] : H1[i], 1e-7);
      EXPECT_NEAR(C2[i], in ? S2[i] : H2[i], 1e-7);
    }
  }
  double C1[2], C2[2];
  EXPECT_EQ(ag_bez3_mid_fit(2, P0, T0, P0, T3, P3, C1, C2), -1);
}

TEST(FitCubic, NearestParameter) {
  const double P0[2] = {0, 0}, C1[2] = {1, 2}, C2[2] = {2, 2}, P3[2] = {3, 0};
  double s = -1;
  for (double t : {0.0, 0.2, 0.5, 0.77, 1.0}) {
    double X[2], D[2];
    ag_bez3_eval(2, P0, C1, C2, P3, t, X, D);
    // Off the curve along its normal: the foot stays at t.
    const double L = hypot(D[0], D[1]);
    const double Y[2] = {X[0] - 0.05 * D[1] / L, X[1] + 0.05 * D[0] / L};
    ASSERT_EQ(ag_bez3_nearest(2, P0, C1, C2, P3, 0, 1, Y, -1, 1e-12, 20, &s), 0);
    EXPECT_NEAR(s, t, 1e-9);
  }
  const double X[2] = {-1, 0};
  EXPECT_EQ(ag_bez3_nearest(2, P0, C1, C2, P3, 0.3, 1, X, -1, 1e-12, 20, &s), 0);
  EXPECT_EQ(s, 0.3);  // clamped to the range
  EXPECT_EQ(ag_bez3_nearest(2, P0, C1, C2, P3, 0, 1, X, -1, 0, 20, &s), -1);
  EXPECT_EQ(ag_bez3_nearest(2, P0, C1, C2, P3, 1, 0, X, -1, 1e-9, 20, &s), -2);
}

TEST(FitCubic, StraightCurveIsOnePieceAtThirds) {
  FitCurve c{0, 1e-9, 0};
  FitResult f = RunFit(c, 0, 1, 5);
  EXPECT_EQ(f.r, 0);
  ASSERT_TRUE(f.bs[0]);
  AG_SPLINE *bs = f.bs[0].get();
  EXPECT_EQ(bs->m, 3);
  EXPECT_EQ(bs->n, 1);
  for (int k = 0; k < 4; k++) {
    const double *P = ControlPoint(bs, k);
    EXPECT_NEAR(P[0], 1 + k, 1e-14);
    EXPECT_NEAR(P[1], -2 + 4 * k / 3.0, 1e-14);
  }
  EXPECT_EQ(c.accepts, 7);  // every sample of the general mode, once
}

TEST(FitCubic, ThreeCurveModeTestsThreeSamples) {
  FitCurve c{3, 1.0, 0};
  FitResult f = RunFit(c, 0, 0.3, 4, AG_FIT_CUBIC_THREE);
  EXPECT_EQ(f.r, 0);
  EXPECT_EQ(c.accepts, 3);
  ASSERT_EQ(f.bs.size(), 3u);
  const int dims[3] = {3, 2, 2};
  for (int i = 0; i < 3; i++) {
    ASSERT_TRUE(f.bs[(size_t)i]);
    EXPECT_EQ(f.bs[(size_t)i]->dim, dims[i]);
  }
  // Knots follow the 3-D control polygon: from 0 to its length.
  AG_SPLINE *s = f.bs[0].get();
  double len = 0;
  for (int k = 0; k < 3; k++) len += ag_v_dist(ControlPoint(s, k), ControlPoint(s, k + 1), 3);
  EXPECT_EQ(*s->node0->t, 0);
  EXPECT_NEAR(*s->noden->t, len, 1e-12);
}

TEST(FitCubic, DegenerateFirstCubicRaisesDepthZero) {
  // A full circle: its ends coincide, so the first cubic is degenerate.
  FitCurve c{1, 1e-3, 0};
  FitResult f = RunFit(c, 0, 2 * AG_PI, 0);
  ASSERT_TRUE(f.bs[0]);
  EXPECT_EQ(FitSpans(f.bs[0].get()), 2);
  EXPECT_EQ(f.bs[0]->form, 1);  // closed: its end points agree
}

TEST(FitCubic, StorageGrowsKeepingItsContents) {
  // A line forced down to depth 6: 64 pieces, past the first 31 and the
  // next 32.
  FitCurve c{0, 1e-9, 6};
  FitResult f = RunFit(c, 0, 1, 6);
  EXPECT_EQ(f.r, 0);
  ASSERT_TRUE(f.bs[0]);
  AG_SPLINE *bs = f.bs[0].get();
  EXPECT_EQ(FitSpans(bs), 64);
  double last = -1;
  int k = 0;
  for (AG_CNODE *x = bs->node0; x; x = x->next, k++) {
    // Every kept point on the line, in order.
    const double u = (x->Pw[0] - 1) / 3;
    EXPECT_NEAR(x->Pw[1], -2 + 4 * u, 1e-12) << k;
    EXPECT_GT(u, last - 1e-15) << k;
    last = u;
  }
  EXPECT_EQ(k, 2 * 64 + 2);
  AG_CURVE *crv = ag_crv_from_bs_copy(bs);
  for (double t : {0.0, 0.3, 0.71, 1.0}) {
    double P[2];
    ag_eval_crv_pt(t, crv, P);
    EXPECT_NEAR(P[1], -2 + 4 * (P[0] - 1) / 3, 1e-12);
  }
  ag_db_crv(&crv);
}

TEST(FitCubic, CircleAndHelixAreC1ExactAtEndsWithinTolerance) {
  struct Row {
    const char *name;
    int kind;
    double a, b;
  };
  const Row rows[] = {{"circle", 1, 0.3, 5.0}, {"helix", 2, 0, 4 * AG_PI}};
  const double tol = 1e-5;
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    FitCurve c{r.kind, tol, 0};
    FitResult f = RunFit(c, r.a, r.b, 12);
    EXPECT_EQ(f.r, 0);
    ASSERT_TRUE(f.bs[0]);
    AG_SPLINE *bs = f.bs[0].get();
    const int dim = bs->dim;
    EXPECT_GT(FitSpans(bs), 2);
    EXPECT_DOUBLE_EQ(*bs->node0->t, r.a);
    EXPECT_DOUBLE_EQ(*bs->noden->t, r.b);
    double P[3], T[3], Q[3], D1[3], D2[3];
    FitPoint(r.kind, r.a, P, T);
    AG_CURVE *crv = ag_crv_from_bs_copy(bs);
    ag_eval_crv_pt(r.a, crv, Q);
    EXPECT_LT(ag_v_dist(P, Q, dim), 1e-14);
    FitPoint(r.kind, r.b, P, T);
    ag_eval_crv_pt(r.b, crv, Q);
    EXPECT_LT(ag_v_dist(P, Q, dim), 1e-14);
    // C1 at every interior knot: derivatives from both spans agree.
    for (AG_CNODE *x = bs->node0->next; x != bs->noden; x = x->next) {
      if (*x->t == *x->prev->t) continue;
      const double t = *x->t;
      AG_CNODE *left = x->prev;
      while (left->prev && *left->prev->t == *left->t) left = left->prev;
      bs->node = x->prev;  // the span ending at t
      ag_eval_bs_d1(t, bs, Q, D1);
      for (AG_CNODE *y = x; y; y = y->next)
        if (*y->next->t != t) {
          bs->node = y;
          break;
        }
      ag_eval_bs_d1(t, bs, P, D2);
      EXPECT_LT(ag_v_dist(D1, D2, dim), 1e-9 * ag_v_len(D1, dim)) << t;
      EXPECT_LT(ag_v_dist(P, Q, dim), 1e-12);
    }
    // Dense samples within twice the tolerance of the curve (the tests
    // sample each piece at seven points).
    double worst = 0;
    for (int k = 0; k <= 2000; k++) {
      const double t = *bs->node0->t + (*bs->noden->t - *bs->node0->t) * k / 2000;
      ag_eval_crv_pt(t, crv, Q);
      const double rho = hypot(Q[0], Q[1]);
      double d = fabs(rho - 2);
      if (r.kind == 2) {
        // Distance to the helix through its nearest turn parameter.
        const double phi = atan2(Q[1], Q[0]);
        double best = 1e9;
        for (int turn = -1; turn <= 3; turn++) {
          const double u = phi + 2 * AG_PI * turn;
          double H[3], HT[3];
          FitPoint(2, u, H, HT);
          best = fmin(best, ag_v_dist(H, Q, 3));
        }
        d = best;
      }
      worst = fmax(worst, d);
    }
    EXPECT_LT(worst, 2 * tol);
    ag_db_crv(&crv);
  }
}

TEST(FitCubic, FailuresLeaveCleanStatics) {
  // The evaluate callback fails on its third call: the level stops with
  // 10, the fit still builds what it stored.
  FitCurve bad{1, 1e-6, 0};
  bad.fail_eval_at = 2;
  FitResult f1 = RunFit(bad, 0, 3, 6);
  EXPECT_GT(f1.r, 0);
  // A clean fit afterwards is the same as in a fresh process: compare with
  // the same fit run twice.
  FitCurve a{1, 1e-6, 0}, b{1, 1e-6, 0};
  FitResult fa = RunFit(a, 0, 3, 8), fb = RunFit(b, 0, 3, 8);
  ASSERT_TRUE(fa.bs[0] && fb.bs[0]);
  EXPECT_EQ(fa.r, 0);
  EXPECT_EQ(a.evals, b.evals);
  EXPECT_EQ(fa.bs[0]->n, fb.bs[0]->n);
  // A top-level fit started from a callback is refused and the running
  // fit goes on unharmed.
  FitCurve n{1, 1e-6, 0};
  n.nested = true;
  FitResult fn = RunFit(n, 0, 3, 8);
  EXPECT_EQ(n.nested_result, -1);
  ASSERT_TRUE(fn.bs[0]);
  EXPECT_EQ(fn.r, 0);
  EXPECT_EQ(fn.bs[0]->n, fa.bs[0]->n);
  for (int k = 0; k < fa.bs[0]->n + 3; k++)
    EXPECT_EQ(ControlPoint(fn.bs[0].get(), k)[0], ControlPoint(fa.bs[0].get(), k)[0]);
  // Bad arguments build nothing.
  AG_SPLINE *out[1] = {nullptr};
  const double z[2] = {0, 0};
  EXPECT_EQ(ag_fit_cubic_rec(nullptr, FitEval, &a, 1, nullptr, nullptr, nullptr, z, z, z, z, z,
                             z, z, z, z, 3, 0, out),
            -1);
}

}  // namespace
