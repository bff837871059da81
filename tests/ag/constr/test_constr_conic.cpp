/* test_constr_conic.cpp: conic spans, elliptic arcs and conic chains
 * against the ellipse's own equation, exact weights and span counts. */
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "ag/ag_entry.h"
#include "constr_util.h"
#include "spline_fixtures.h"

using namespace constr_test;

namespace {

// A tilted ellipse a = 3, b = 1.5 about O.
struct TiltedEllipse {
  double O[3] = {1.0, -2.0, 0.5};
  double U[3], V[3];
  double a = 3.0, b = 1.5;
  TiltedEllipse() {
    const double s = sqrt(0.5);
    double u[3] = {s, s, 0.0}, v[3] = {-0.5, 0.5, s};
    ag_v_copy(u, U, 3);
    ag_v_copy(v, V, 3);
  }
  void At(double th, double *P) const {
    for (int i = 0; i < 3; i++) P[i] = O[i] + a * cos(th) * U[i] + b * sin(th) * V[i];
  }
  // x^2 + y^2 - 1 in the ellipse's own frame, and the out-of-plane offset.
  double Residual(const double *P, double *off) const {
    double d[3], N[3];
    ag_v_sub(P, O, d, 3);
    ag_v_cross(U, V, N);
    *off = fabs(ag_v_dot(d, N, 3));
    const double x = ag_v_dot(d, U, 3) / a, y = ag_v_dot(d, V, 3) / b;
    return x * x + y * y - 1.0;
  }
  double Angle(const double *P) const {
    double d[3];
    ag_v_sub(P, O, d, 3);
    return atan2(ag_v_dot(d, V, 3) / b, ag_v_dot(d, U, 3) / a);
  }
};

double Wrap(double a) {
  while (a > AG_PI) a -= 2 * AG_PI;
  while (a <= -AG_PI) a += 2 * AG_PI;
  return a;
}

double MidWeight(AG_SPLINE *bs) { return bs->node0->next->Pw[bs->dim]; }

}  // namespace

TEST(ConstrConic, QuarterCircleWeightAndCollinearCentre) {
  const double O[3] = {0, 0, 0}, U[3] = {1, 0, 0}, V[3] = {0, 1, 0};
  const double Ps[3] = {2, 0, 0}, Pe[3] = {0, 2, 0};
  int st = -1;
  SplinePtr arc(ag_ellipse_arc(O, U, 2.0, V, 2.0, Ps, Pe, 3, &st));
  ASSERT_TRUE(arc);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(arc->n, 1);
  EXPECT_NEAR(MidWeight(arc.get()), cos(AG_PI / 4), 1e-15);
  double P[3], Q[3] = {2, 2, 0};
  Cp(arc.get(), 1, P);
  EXPECT_NEAR(ag_v_dist(P, Q, 3), 0.0, 1e-14);

  const double A[3] = {0, 0, 0}, B[3] = {1, 1, 1}, C[3] = {3, 3, 3};
  double cen[3], r = -1, N[3];
  EXPECT_EQ(ag_cen_rad(A, B, C, 3, cen, &r, N), 3);
  EXPECT_EQ(r, 0.0);
}

TEST(ConstrConic, WeightClassification) {
  const double P0[3] = {0, 0, 0}, Q[3] = {1, 1, 0}, P2[3] = {2, 0, 0};
  const double w = 1.0 + 1e-15;
  SplinePtr near1(ag_bld_conic_bs(P0, Q, P2, w, nullptr, nullptr, 3, -1));
  ASSERT_TRUE(near1);
  EXPECT_EQ(near1->ctype, AG_PARABOLA);
  EXPECT_EQ(MidWeight(near1.get()), w);

  // The parabola's shoulder (P0 + P2)/4 + Q/2 computes a weight of 1 up
  // to rounding: it is stored as exactly 1.
  double S[3];
  for (int i = 0; i < 3; i++) S[i] = 0.25 * (P0[i] + P2[i]) + 0.5 * Q[i];
  SplinePtr par(ag_conic_shoulder(P0, Q, P2, S, 3));
  ASSERT_TRUE(par);
  EXPECT_EQ(par->ctype, AG_PARABOLA);
  EXPECT_EQ(MidWeight(par.get()), 1.0);
  // A shoulder on the chord: no area on that side, w = 1.
  const double onChord[3] = {0.7, 0.0, 0.0};
  SplinePtr flat(ag_conic_shoulder(P0, Q, P2, onChord, 3));
  ASSERT_TRUE(flat);
  EXPECT_EQ(MidWeight(flat.get()), 1.0);
}

TEST(ConstrConic, FullEllipseAndBackwardSweep) {
  TiltedEllipse e;
  double Ps[3], Pe[3];
  e.At(0.7, Ps);
  int st = -1;
  SplinePtr full(ag_ellipse_arc(e.O, e.U, e.a, e.V, e.b, Ps, Ps, 3, &st));
  ASSERT_TRUE(full);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(full->n, 4 * 1 + 3 * 1);  // four spans joined with double knots
  EXPECT_EQ(full->form, 2);

  e.At(5.0, Ps);
  e.At(1.0, Pe);
  SplinePtr back(ag_ellipse_arc(e.O, e.U, e.a, e.V, e.b, Ps, Pe, 3, &st));
  ASSERT_TRUE(back);
  // Three spans of equal sweep, each joint a double knot.
  EXPECT_EQ(back->n, 3 + 2);
  double t0, t1, P[3];
  Domain(back.get(), &t0, &t1);
  PointAt(back.get(), t0, P);
  EXPECT_NEAR(ag_v_dist(P, Ps, 3), 0.0, 1e-12);
  PointAt(back.get(), t1, P);
  EXPECT_NEAR(ag_v_dist(P, Pe, 3), 0.0, 1e-12);
  // Backwards through 4 rad: the middle span's shoulder lies at angle 3.
  std::vector<double> k = NodeKnots(back.get());
  ASSERT_EQ(k.size(), 8u);  // 0 0 0 a a b b b-end: joints at k[3], k[5]
  PointAt(back.get(), 0.5 * (k[3] + k[5]), P);
  EXPECT_NEAR(Wrap(e.Angle(P) - 3.0), 0.0, 1e-9);
}

// Sweeps just below and above each branch threshold, both directions: span
// count, end points and the ellipse's equation on samples.
TEST(ConstrConic, SweepThresholdTable) {
  struct Row {
    double sweep;
    int spans;  // 0: no arc
  };
  const double h = 1e-10, g = 1e-9;
  const Row rows[] = {
      {1e-10 - 5e-11, 0},     {1e-10 + 5e-11, 1},     {0.05 - g, 1},
      {0.05 + g, 1},          {AG_PI / 2 + h - g, 1}, {AG_PI / 2 + h + g, 2},
      {AG_PI + h - g, 2},     {AG_PI + h + g, 3},     {1.5 * AG_PI + h - g, 3},
      {1.5 * AG_PI + h + g, 4}, {2 * AG_PI - 1e-5, 4},   {2 * AG_PI + 1e-3, 4},
  };
  TiltedEllipse e;
  double A[3], B[3];
  ag_v_scale(e.a, e.U, A, 3);
  ag_v_scale(e.b, e.V, B, 3);
  for (const Row &r : rows) {
    for (int dir : {1, -1}) {
      SCOPED_TRACE(testing::Message() << "sweep " << r.sweep << " dir " << dir);
      const double th0 = 0.4, th1 = th0 + dir * r.sweep;
      int st = -1;
      SplinePtr arc(ag_ellipse_arc_split(e.O, A, B, th0, th1, 3, &st));
      if (r.spans == 0) {
        EXPECT_FALSE(arc);
        continue;
      }
      ASSERT_TRUE(arc);
      EXPECT_EQ(st, 0);
      EXPECT_EQ(arc->n, r.spans + (r.spans - 1));  // double knots at joints
      // A sweep past one turn is cut back to exactly one turn.
      const double end = r.sweep > 2 * AG_PI ? th0 + dir * 2 * AG_PI : th1;
      double t0, t1, P[3], X[3];
      Domain(arc.get(), &t0, &t1);
      PointAt(arc.get(), t0, P);
      e.At(th0, X);
      EXPECT_NEAR(ag_v_dist(P, X, 3), 0.0, 1e-12);
      PointAt(arc.get(), t1, P);
      e.At(end, X);
      EXPECT_NEAR(ag_v_dist(P, X, 3), 0.0, 1e-12);
      for (const auto &S : Samples(arc.get(), 64)) {
        double off = 0;
        EXPECT_NEAR(e.Residual(S.data(), &off), 0.0, 1e-12);
        EXPECT_LT(off, 1e-12);
      }
      // The arc leaves th0 in the asked direction.
      PointAt(arc.get(), t0 + 0.25 * (t1 - t0), P);
      const double step = Wrap(e.Angle(P) - th0);
      if (r.sweep > 1e-6) {
        EXPECT_GT(step * dir, 0.0);
      }
    }
  }
}

TEST(ConstrConic, SmallPieceIsCutFromWiderConic) {
  TiltedEllipse e;
  double A[3], B[3];
  ag_v_scale(e.a, e.U, A, 3);
  ag_v_scale(e.b, e.V, B, 3);
  for (double th1 : {1.03, 0.97}) {
    int st = -1;
    SplinePtr bs(ag_ellipse_arc_small(e.O, A, B, 1.0, th1, 3, &st));
    ASSERT_TRUE(bs);
    EXPECT_EQ(st, 0);
    double w0, w2, P[3];
    Cp(bs.get(), 0, P, &w0);
    Cp(bs.get(), 2, P, &w2);
    EXPECT_EQ(w0, 1.0);
    EXPECT_EQ(w2, 1.0);
    double t0, t1, X[3];
    Domain(bs.get(), &t0, &t1);
    PointAt(bs.get(), t0, P);
    e.At(1.0, X);
    EXPECT_NEAR(ag_v_dist(P, X, 3), 0.0, 1e-12);
    PointAt(bs.get(), t1, P);
    e.At(th1, X);
    EXPECT_NEAR(ag_v_dist(P, X, 3), 0.0, 1e-12);
  }
}

TEST(ConstrConic, NormWeights) {
  // A quarter circle with end weights 4 and 1 (same curve after a
  // reparametrisation): normalising gives the standard weights.
  const double c = cos(AG_PI / 4);
  SplinePtr bs(MakeSpline(2, 2, {0, 0, 1, 1}, {1, 0, 4, 1, 1, c * 2, 0, 1, 1}, 1));
  ASSERT_TRUE(bs);
  ag_conic_norm_weights(bs.get());
  double P[2], w;
  Cp(bs.get(), 0, P, &w);
  EXPECT_EQ(w, 1.0);
  Cp(bs.get(), 1, P, &w);
  EXPECT_NEAR(w, c, 1e-15);
  Cp(bs.get(), 2, P, &w);
  EXPECT_EQ(w, 1.0);
}

namespace {
void SegmentEval(double t, void *, double *P, double *T, int *err) {
  P[0] = 1 + 2 * t, P[1] = -t, P[2] = 0.5 * t;
  T[0] = 2, T[1] = -1, T[2] = 0.5;
  *err = 0;
}
// A full turn of the unit circle: the end tangents are parallel.
void CircleEval(double t, void *, double *P, double *T, int *err) {
  P[0] = cos(t), P[1] = sin(t), P[2] = 0;
  T[0] = -sin(t), T[1] = cos(t), T[2] = 0;
  *err = 0;
}
void JumpEval(double t, void *, double *P, double *T, int *err) {
  P[0] = t, P[1] = t < 0.3 ? 0.0 : 1.0, P[2] = 0;
  T[0] = 1, T[1] = 0, T[2] = 0;
  *err = 0;
}
}  // namespace

TEST(ConstrConic, CurveToConicChain) {
  int st = -1;
  SplinePtr seg(ag_crv_conic(0.0, 1.0, SegmentEval, nullptr, 3, &st));
  ASSERT_TRUE(seg);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(seg->n, 1);
  EXPECT_EQ(MidWeight(seg.get()), 1.0);
  double Q[3], M[3] = {2, -0.5, 0.25};
  Cp(seg.get(), 1, Q);
  EXPECT_NEAR(ag_v_dist(Q, M, 3), 0.0, 1e-14);

  SplinePtr circ(ag_crv_conic(0.0, 2 * AG_PI, CircleEval, nullptr, 3, &st));
  ASSERT_TRUE(circ);
  EXPECT_EQ(st, 0);
  EXPECT_GT(circ->n, 1);
  // Knots at the halving parameters, and every point on the circle.
  for (double k : NodeKnots(circ.get())) {
    const double q = k / (AG_PI / 2);
    EXPECT_NEAR(q, round(q), 1e-12) << k;
  }
  for (const auto &S : Samples(circ.get(), 100)) EXPECT_NEAR(ag_v_len(S.data(), 3), 1.0, 1e-12);

  // A jump never fits: the chain stops after its halving bound.
  st = 0;
  SplinePtr jump(ag_crv_conic(0.0, 1.0, JumpEval, nullptr, 3, &st));
  EXPECT_FALSE(jump);
  EXPECT_EQ(st, 4);
}

TEST(ConstrConic, EndTangentsMeet) {
  // Two spans: start line y = 0 through (0,0), end line x = 3 through the
  // end point (3,2).
  SplinePtr two(MakeSpline(3, 2, {0, 0, 1, 2, 2}, {0, 0, 0, 1, 0, 0, 3, 1, 0, 3, 2, 0}));
  ASSERT_TRUE(two);
  double X[3];
  ASSERT_EQ(ag_bs_end_tans_x(two.get(), X), 1);
  const double want[3] = {3, 0, 0};
  EXPECT_NEAR(ag_v_dist(X, want, 3), 0.0, 1e-14);
  SplinePtr one(MakeSpline(3, 2, {0, 0, 1, 1}, {0, 0, 0, 1, 5, 0, 2, 0, 0}));
  ASSERT_EQ(ag_bs_end_tans_x(one.get(), X), 1);
  EXPECT_EQ(X[1], 5.0);
  SplinePtr stub(MakeSpline(3, 2, {0, 0, 1, 2, 2}, {0, 0, 0, 0, 0, 0, 3, 1, 0, 3, 2, 0}));
  EXPECT_EQ(ag_bs_end_tans_x(stub.get(), X), 0);
}

TEST(ConstrConic, EllipseEntry) {
  const double O[3] = {0, 0, 0}, A[3] = {2, 0, 0}, B[3] = {0, 1, 0};
  const double Ps[3] = {2, 0, 0}, Pe[3] = {0, 1, 0};
  AG_SPLINE *out = nullptr;
  ASSERT_EQ(ag_con_ellipse(O, A, B, Ps, Pe, &out), 0);
  SplinePtr arc(out);
  EXPECT_EQ(arc->n, 1);
  out = nullptr;
  ASSERT_EQ(ag_con_ellipse(O, A, B, Ps, Ps, &out), 0);
  SplinePtr full(out);
  EXPECT_NE(full->form, 0);
  EXPECT_EQ(ag_con_ellipse(O, A, nullptr, Ps, Pe, &out), -2);
  EXPECT_EQ(ag_con_ellipse(O, O, B, Ps, Pe, &out), -3);
  EXPECT_EQ(ag_con_ellipse(O, A, B, Ps, Pe, nullptr), -1);
}

TEST(ConstrConic, EllipseWithTheMinorPointOffThePerpendicularKeepsItsDistance) {
  // Semi-axes |A - O| = 2 and |B - O| = sqrt 2, the second turned onto the
  // perpendicular in the plane of the points: x^2/4 + y^2/2 = 1, about an
  // origin away from zero and in a tilted plane alike.
  struct Row {
    double O[3], A[3], B[3];
  };
  const double s = sqrt(0.5);
  const Row rows[] = {{{0, 0, 0}, {2, 0, 0}, {1, 1, 0}},
                      {{5, -3, 2}, {7, -3, 2}, {6, -2, 2}},
                      {{0, 0, 0}, {2, 0, 0}, {-1, s, s}}};
  for (const Row &r : rows) {
    AG_SPLINE *out = nullptr;
    ASSERT_EQ(ag_con_ellipse(r.O, r.A, r.B, r.A, r.A, &out), 0);
    SplinePtr full(out);
    // The frame: U along A - O, V its perpendicular towards B.
    double U[3], B[3], V[3];
    ag_v_sub(r.A, r.O, U, 3);
    ag_v_sub(r.B, r.O, B, 3);
    ag_v_unit(U, 3);
    const double along = ag_v_dot(B, U, 3);
    for (int k = 0; k < 3; k++) V[k] = B[k] - along * U[k];
    ag_v_unit(V, 3);
    double d[2];
    ASSERT_GE(ag_domain((AG_OB *)full.get(), d), 0);
    double worst = 0;
    for (int i = 0; i <= 64; i++) {
      double p[3], q[3];
      ag_eval1_0(d[0] + (d[1] - d[0]) * i / 64, (AG_OB *)full.get(), p);
      ag_v_sub(p, r.O, q, 3);
      const double x = ag_v_dot(q, U, 3), y = ag_v_dot(q, V, 3);
      double off[3];
      for (int k = 0; k < 3; k++) off[k] = q[k] - x * U[k] - y * V[k];
      worst = fmax(worst, fmax(fabs(x * x / 4 + y * y / 2 - 1), ag_v_len(off, 3)));
    }
    EXPECT_LE(worst, 1e-12) << r.B[0] << " " << r.B[1] << " " << r.B[2];
  }
  // Axis points along one line give no plane.
  const double O[3] = {0, 0, 0}, A[3] = {2, 0, 0}, B[3] = {-3, 0, 0};
  AG_SPLINE *out = nullptr;
  EXPECT_EQ(ag_con_ellipse(O, A, B, A, A, &out), -3);
  EXPECT_EQ(out, nullptr);
}

TEST(ConstrPoints, BestPlaneStatusRule) {
  struct Row {
    const char *name;
    std::vector<double> pts;
    int status;
    double normal[3];  // zero: not checked
  };
  const Row rows[] = {
      {"tilted square", {0, 0, 0, 2, 0, 2, 2, 1, 2, 0, 1, 0}, 0, {-sqrt(0.5), 0, sqrt(0.5)}},
      {"collinear", {0, 0, 0, 1, 1, 1, 2, 2, 2, 5, 5, 5}, 1, {0, 0, 0}},
      {"cube corners",
       {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1},
       1,
       {0, 0, 0}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<const double *> p;
    for (size_t i = 0; i < r.pts.size(); i += 3) p.push_back(&r.pts[i]);
    double c[3], n[3];
    int st = -9;
    ag_pts_best_plane(static_cast<int>(p.size()), p.data(), c, n, &st);
    EXPECT_EQ(st, r.status);
    EXPECT_NEAR(ag_v_len(n, 3), 1.0, 1e-14);
    if (ag_v_len(r.normal, 3) > 0) {
      EXPECT_NEAR(fabs(ag_v_dot(n, r.normal, 3)), 1.0, 1e-14);
    }
  }
  double c[3], n[3];
  int st = 0;
  ag_pts_best_plane(0, nullptr, c, n, &st);
  EXPECT_EQ(st, -1);
}

TEST(ConstrConic, CubicInflection) {
  const double N[3] = {0, 0, 1};
  struct Row {
    const char *name;
    std::vector<double> pts;
    int rat;
    int found;
    double s;  // parameter of the inflection
  };
  // A point-symmetric S about (1.5, 0): the inflection is at its middle,
  // also with symmetric weights.
  const Row rows[] = {
      {"S curve", {0, 0, 0, 1, 1, 0, 2, -1, 0, 3, 0, 0}, 0, 1, 0.5},
      {"S curve, rational", {0, 0, 0, 1, 1, 1, 0, 2, 2, -1, 0, 2, 3, 0, 0, 1}, 1, 1, 0.5},
      {"arch", {0, 0, 0, 1, 1, 0, 2, 1, 0, 3, 0, 0}, 0, 0, 0},
      {"straight first legs", {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 1, 0}, 0, 0, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    SplinePtr bs(MakeSpline(3, 3, {0, 0, 0, 2, 2, 2}, r.pts, r.rat));
    ASSERT_TRUE(bs);
    double P[3] = {9, 9, 9}, t = -1;
    ASSERT_EQ(ag_bez_inflection(bs.get(), N, P, &t), r.found);
    if (!r.found) continue;
    EXPECT_NEAR(t, 2 * r.s, 1e-8);
    const double X[3] = {1.5, 0, 0};
    EXPECT_NEAR(ag_v_dist(P, X, 3), 0.0, 1e-7);
  }
  SplinePtr quad(MakeSpline(3, 2, {0, 0, 1, 1}, {0, 0, 0, 1, 1, 0, 2, 0, 0}));
  double P[3], t;
  EXPECT_EQ(ag_bez_inflection(quad.get(), N, P, &t), 0);
}
