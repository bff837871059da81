/* test_constr_extend.cpp: extension pieces of curves and extrusions,
 * against circles, exact curvature of an ellipse, the end polynomial
 * evaluated in closed form, and the strip, cylinder and shell shapes. */
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "constr_util.h"
#include "spline_fixtures.h"

using namespace constr_test;

namespace {

// A curve of one spline, owning it.
CurvePtr Wrap(AG_SPLINE *bs) { return CurvePtr(MakeCurve(3, {bs})); }

// The arc of radius r about the origin in z = 0 from angle a0 to a1
// (a1 - a0 at most a half turn), as one span.
AG_SPLINE *Arc(double r, double a0, double a1) {
  // The middle point sits at the mean angle, so it settles which of the two arcs between the end
  // points is meant: from 0.3 to 1.4 the arc passes through 0.85.
  const double am = 0.5 * (a0 + a1);
  const double P0[3] = {r * cos(a0), r * sin(a0), 0}, P1[3] = {r * cos(am), r * sin(am), 0},
               P2[3] = {r * cos(a1), r * sin(a1), 0};
  int st = 0;
  return ag_bs_circle_bld(P0, P1, P2, 3, &st);
}

}  // namespace

// Refused requests: each bad length must give its own code and leave the output pointer null, so
// nothing has to be freed here. A zero length shares code -2 with a null curve, while a tiny or
// negative one gives -3.
TEST(ConstrExtend, ArcPieceCodes) {
  CurvePtr arc = Wrap(Arc(1.0, 0.0, 1.0));
  AG_SPLINE *piece = nullptr;
  struct Row {
    double L;
    int rc;
  };
  // On the unit circle a full turn is about 6.283 long, so a length of 7.0 asks for more than one
  // turn and gets -8.
  for (const Row &r : {Row{0.0, -2}, Row{1e-11, -3}, Row{7.0, -8}, Row{-1.0, -3}}) {
    EXPECT_EQ(ag_extend_crv_arc(arc.get(), r.L, 1, &piece), r.rc) << r.L;
    EXPECT_EQ(piece, nullptr);
  }
  EXPECT_EQ(ag_extend_crv_arc(nullptr, 1.0, 1, &piece), -2);
  EXPECT_EQ(ag_extend_crv_arc(arc.get(), 1.0, 1, nullptr), -1);
  EXPECT_EQ(ag_extend_crv_span(arc.get(), 1e-11, 1, &piece), -3);
  EXPECT_EQ(ag_extend_crv_span(nullptr, 1.0, 1, &piece), -2);
  EXPECT_EQ(ag_extend_crv_span(arc.get(), 1.0, 1, nullptr), -1);
}

TEST(ConstrExtend, LineContinuesStraight) {
  // The segment is 5 long over the parameter range 1 to 6, so it runs at unit speed and a length
  // of 2 is also a parameter step of 2.
  CurvePtr line = Wrap(MakeLine(3, {0, 0, 0}, {3, 4, 0}, 1.0, 6.0));
  for (int end : {0, 1}) {
    AG_SPLINE *piece = nullptr;
    ASSERT_EQ(ag_extend_crv_arc(line.get(), 2.0, end, &piece), 0);
    SplinePtr p(piece);
    double t0, t1, A[3], B[3];
    Domain(p.get(), &t0, &t1);
    EXPECT_EQ(t0, end ? 6.0 : -1.0);
    EXPECT_EQ(t1, end ? 8.0 : 1.0);
    PointAt(p.get(), t0, A);
    PointAt(p.get(), t1, B);
    // The direction is (0.6, 0.8, 0), so 2 units add (1.2, 1.6, 0). The piece before the start
    // still runs forwards: it begins at (-1.2, -1.6, 0) and ends on the line's first point.
    const double wantA[3] = {end ? 3.0 : -1.2, end ? 4.0 : -1.6, 0};
    const double wantB[3] = {end ? 4.2 : 0.0, end ? 5.6 : 0.0, 0};
    EXPECT_NEAR(ag_v_dist(A, wantA, 3), 0.0, 1e-12);
    EXPECT_NEAR(ag_v_dist(B, wantB, 3), 0.0, 1e-12);
  }
}

TEST(ConstrExtend, ArcStaysOnTheCircle) {
  CurvePtr arc = Wrap(Arc(2.0, 0.3, 1.4));
  for (int end : {0, 1}) {
    SCOPED_TRACE(end);
    AG_SPLINE *piece = nullptr;
    // At radius 2 a length of 3 turns 1.5 rad, giving angles 1.4 to 2.9 at the end and -1.2 to 0.3
    // at the start. Both ranges stay inside (-pi, pi), so the atan2 difference below needs no
    // unwrapping; a longer piece could break that.
    const double L = 3.0;
    ASSERT_EQ(ag_extend_crv_arc(arc.get(), L, end, &piece), 0);
    SplinePtr p(piece);
    for (const auto &S : Samples(p.get(), 50)) {
      EXPECT_NEAR(hypot(S[0], S[1]), 2.0, 1e-12);
      EXPECT_NEAR(S[2], 0.0, 1e-12);
    }
    // Arc length = radius x turned angle, the angles from the piece's ends.
    double t0, t1, A[3], B[3];
    Domain(p.get(), &t0, &t1);
    EXPECT_NEAR(t1 - t0, L, 1e-12);
    PointAt(p.get(), t0, A);
    PointAt(p.get(), t1, B);
    const double turn = atan2(B[1], B[0]) - atan2(A[1], A[0]);
    EXPECT_NEAR(2.0 * turn, L, 1e-12);
    // It leaves from the arc's own end, the way the arc runs.
    EXPECT_NEAR(atan2(end ? A[1] : B[1], end ? A[0] : B[0]), end ? 1.4 : 0.3, 1e-12);
  }
}

TEST(ConstrExtend, ArcOnAnEllipseMatchesTheEndCurvature) {
  // The quarter of x^2/4 + y^2 = 1 from (2, 0) to (0, 1).
  const double O[3] = {0, 0, 0}, U[3] = {1, 0, 0}, V[3] = {0, 1, 0};
  const double Ps[3] = {2, 0, 0}, Pe[3] = {0, 1, 0};
  int st = 0;
  CurvePtr ell = Wrap(ag_ellipse_arc(O, U, 2.0, V, 1.0, Ps, Pe, 3, &st));
  struct Row {
    int end;
    double k;        // ab / (a^2 sin^2 + b^2 cos^2)^1.5 at the end
    double T[3];     // unit tangent there, along the ellipse's direction
  };
  // With a = 2 and b = 1 the curvature is 2 / 1 = 2 at (2, 0) and 2 / 4^1.5 = 0.25 at (0, 1).
  const Row rows[] = {{0, 2.0, {0, 1, 0}}, {1, 0.25, {-1, 0, 0}}};
  for (const Row &r : rows) {
    AG_SPLINE *piece = nullptr;
    ASSERT_EQ(ag_extend_crv_arc(ell.get(), 0.5, r.end, &piece), 0);
    SplinePtr p(piece);
    double t0, t1, P[3], T[3], K[3];
    Domain(p.get(), &t0, &t1);
    // The joint with the ellipse is the piece's first parameter when extending the end and its
    // last when extending the start. The side argument follows suit, +1 or -1, so that it points
    // into the piece.
    const double t = r.end ? t0 : t1;
    ASSERT_GE(ag_eval1_geom(t, p.get(), r.end ? 1 : -1, P, T, K), 0);
    EXPECT_NEAR(ag_v_len(K, 3), r.k, 1e-9);
    EXPECT_NEAR(ag_v_dot(T, r.T, 3), 1.0, 1e-12);
  }
}

TEST(ConstrExtend, SpanCarriesTheEndPolynomialOn) {
  // One cubic span on [0, 1]; its polynomial is known for every t.
  const double c[4][3] = {{0, 0, 0}, {1, 2, 0}, {3, -1, 1}, {4, 1, 0}};
  // The Bernstein form holds outside [0, 1] too, which gives the exact continuation without
  // calling the library's evaluator.
  auto poly = [&](double t, double *P) {
    const double b[4] = {(1 - t) * (1 - t) * (1 - t), 3 * t * (1 - t) * (1 - t),
                         3 * t * t * (1 - t), t * t * t};
    for (int k = 0; k < 3; k++) P[k] = b[0] * c[0][k] + b[1] * c[1][k] + b[2] * c[2][k] + b[3] * c[3][k];
  };
  std::vector<double> pts;
  for (auto &q : c) pts.insert(pts.end(), q, q + 3);
  CurvePtr crv = Wrap(MakeSpline(3, 3, {0, 0, 0, 1, 1, 1}, pts));
  // A cubic Bezier span on [0, 1] has end speed three times its last control leg. The legs measure
  // sqrt(6) and sqrt(5), so L = 1.5 becomes a parameter step of about 0.204 past the end and 0.224
  // before the start. The length is thus met to first order only, and the test checks parameters,
  // not arc length.
  const double speed1 = 3 * ag_v_dist(c[3], c[2], 3), speed0 = 3 * ag_v_dist(c[1], c[0], 3);
  for (int end : {0, 1}) {
    SCOPED_TRACE(end);
    AG_SPLINE *piece = nullptr;
    const double L = 1.5;
    ASSERT_EQ(ag_extend_crv_span(crv.get(), L, end, &piece), 0);
    SplinePtr p(piece);
    double t0, t1;
    Domain(p.get(), &t0, &t1);
    if (end) {
      EXPECT_EQ(t0, 1.0);
      EXPECT_NEAR(t1, 1.0 + L / speed1, 1e-12);
    } else {
      EXPECT_NEAR(t0, -L / speed0, 1e-12);
      EXPECT_EQ(t1, 0.0);
    }
    for (int i = 0; i <= 20; i++) {
      const double t = t0 + (t1 - t0) * i / 20;
      double P[3], X[3];
      PointAt(p.get(), t, P);
      poly(t, X);
      EXPECT_NEAR(ag_v_dist(P, X, 3), 0.0, 1e-12) << t;
    }
    // The piece is a ring of one, not linked to the curve's own spline.
    EXPECT_EQ(p->next, p.get());
  }
}

TEST(ConstrExtend, ExtrusionShapes) {
  // The direction has length 2 on purpose: the far edge must land at z = 3, not 6, which shows
  // that only its direction counts and the height comes from the length argument.
  const double up[3] = {0, 0, 2};
  SplinePtr line(MakeLine(3, {0, 0, 0}, {1, 0, 0}, 0, 1));
  AG_OB *out = nullptr;
  ASSERT_EQ(ag_extrude_crv(line.get(), up, 3.0, &out), 0);
  ObPtr strip(out);
  ASSERT_EQ(strip->rec, AG_ID_SURFACE);
  double dom[4], P[3];
  SrfDom(static_cast<AG_SURFACE *>(out), dom);
  EXPECT_EQ(dom[1], 0.0);
  EXPECT_EQ(dom[3], 3.0);
  SrfAt(static_cast<AG_SURFACE *>(out), dom[2], dom[3], P);
  const double top[3] = {1, 0, 3};
  EXPECT_NEAR(ag_v_dist(P, top, 3), 0.0, 1e-12);

  int st = 0;
  const double c[3] = {0, 0, 0}, N[3] = {0, 0, 1};
  SplinePtr circle(ag_bs_circle_crn(c, 1.5, N, 3, &st));
  // A negative length extrudes against the direction. The v fraction still runs from the base
  // curve outwards, so v = 0.5 lies at z = -1.
  ASSERT_EQ(ag_extrude_crv(circle.get(), up, -2.0, &out), 0);
  ObPtr cyl(out);
  ASSERT_EQ(cyl->rec, AG_ID_SURFACE);
  auto *s = static_cast<AG_SURFACE *>(out);
  SrfDom(s, dom);
  for (double u : {0.1, 0.45, 0.8})
    for (double v : {0.0, 0.5, 1.0}) {
      SrfAt(s, dom[0] + u * (dom[2] - dom[0]), dom[1] + v * (dom[3] - dom[1]), P);
      EXPECT_NEAR(hypot(P[0], P[1]), 1.5, 1e-12);
      EXPECT_NEAR(P[2], -2.0 * v, 1e-12);
    }

  // Two segments meeting at a right angle: a shell.
  SplinePtr kink(MakeSpline(3, 1, {0, 1, 2}, {0, 0, 0, 1, 0, 0, 1, 1, 0}));
  // The corner at (1, 0, 0) splits the result into a shell, where the smooth curves above gave a
  // single surface.
  ASSERT_EQ(ag_extrude_crv(kink.get(), up, 1.0, &out), 0);
  ObPtr sh(out);
  EXPECT_EQ(sh->rec, AG_ID_SHELL);

  const double zero[3] = {0, 0, 0};
  // These calls fail, so their output is not wrapped again; the variable may still hold the shell
  // that sh owns.
  EXPECT_EQ(ag_extrude_crv(line.get(), up, 5e-7, &out), -3);
  EXPECT_EQ(ag_extrude_crv(line.get(), zero, 1.0, &out), -3);
  EXPECT_EQ(ag_extrude_crv(line.get(), nullptr, 1.0, &out), -2);
  EXPECT_EQ(ag_extrude_crv(line.get(), up, 1.0, nullptr), -1);
  // The repeated 2 makes the comparator meet equal values as well.
  double v[4] = {3, 1, 2, 2};
  qsort(v, 4, sizeof(double), ag_dbl_cmp_asc);
  EXPECT_EQ(v[0], 1.0);
  EXPECT_EQ(v[3], 3.0);
}
