// Curve/curve intersection end to end: the driver, the closed forms and
// the hard cases (tangencies, overlaps, points at knots and at ends),
// each checked against its analytic answer.
#include <math.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ag/ag.h"
#include "spline_fixtures.h"
#include "xcc_fixtures.h"

namespace {

TEST(XccEps, SegmentsCrossingInside) {
  CurvePtr a(MakeCurve(2, {MakeLine(2, {0, 0}, {2, 2}, 0, 1)}));
  CurvePtr b(MakeCurve(2, {MakeLine(2, {0, 2}, {2, 0}, 0, 1)}));
  XccResult r = Intersect(a.get(), b.get(), 1e-6);
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.recs.size(), 1u);
  EXPECT_NEAR(r.recs[0].s, 0.5, 1e-12);
  EXPECT_NEAR(r.recs[0].t, 0.5, 1e-12);
  EXPECT_EQ(r.recs[0].parallel, 0);
  EXPECT_EQ(r.recs[0].from, 1);
  EXPECT_EQ(r.recs[0].to, 1);
}

TEST(XccEps, CollinearOverlap) {
  CurvePtr a(MakeCurve(2, {MakeLine(2, {0, 0}, {2, 0}, 0, 2)}));
  CurvePtr b(MakeCurve(2, {MakeLine(2, {1, 0}, {3, 0}, 1, 3)}));
  XccResult r = Intersect(a.get(), b.get(), 1e-6);
  ASSERT_EQ(r.recs.size(), 2u);
  EXPECT_NEAR(r.recs[0].s, 1.0, 1e-12);
  EXPECT_EQ(r.recs[0].to, 0);
  EXPECT_NEAR(r.recs[1].s, 2.0, 1e-12);
  EXPECT_EQ(r.recs[1].from, 0);
}

TEST(XccEps, ParallelSegmentsByTolerance) {
  CurvePtr a(MakeCurve(2, {MakeLine(2, {0, 0}, {2, 0}, 0, 2)}));
  CurvePtr b(MakeCurve(2, {MakeLine(2, {1, 2e-6}, {3, 2e-6}, 0, 2)}));
  EXPECT_TRUE(Intersect(a.get(), b.get(), 1e-6).recs.empty());
  XccResult r = Intersect(a.get(), b.get(), 1e-5);
  ASSERT_EQ(r.recs.size(), 2u);
  EXPECT_NEAR(r.recs[0].s, 1.0, 1e-12);
  EXPECT_NEAR(r.recs[1].s, 2.0, 1e-12);
  EXPECT_EQ(r.recs[0].to, 0);
  EXPECT_EQ(r.recs[1].from, 0);
}

TEST(XccEps, BoxesApartAndDefaults) {
  CurvePtr a(MakeCurve(2, {MakeLine(2, {0, 0}, {1, 0}, 0, 1)}));
  CurvePtr b(MakeCurve(2, {MakeLine(2, {0, 2e-6}, {1, 1}, 0, 1)}));
  XccResult r = Intersect(a.get(), b.get(), 0.0);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.recs.empty());
  EXPECT_EQ(r.eps, 1e-6);
  // The same curve twice gives nothing.
  EXPECT_TRUE(Intersect(a.get(), a.get(), 1e-6).recs.empty());
}

TEST(XccEps, PlaneAgainstSpaceCurve) {
  CurvePtr a(MakeCurve(2, {MakeLine(2, {0, 0}, {1, 1}, 0, 1)}));
  CurvePtr b(MakeCurve(3, {MakeLine(3, {0, 1, 0}, {1, 0, 0}, 0, 1)}));
  XccResult r = Intersect(a.get(), b.get(), 1e-6);
  EXPECT_EQ(r.status, 4);
  EXPECT_TRUE(r.recs.empty());
}

TEST(XccEps, CubicsCrossingTwice) {
  // y = 3x(1-x) (through the control points) against y = 0.25.
  CurvePtr a(MakeCurve(2, {MakeSpline(2, 3, {0, 0, 0, 1, 1, 1},
                                      {0, 0, 1.0 / 3, 1, 2.0 / 3, 1, 1, 0})}));
  CurvePtr b(MakeCurve(2, {MakeSpline(2, 3, {0, 0, 0, 1, 1, 1},
                                      {0, 0.25, 1.0 / 3, 0.25, 2.0 / 3, 0.25, 1, 0.25})}));
  // b is a cubic in form but straight: its control points make it y = 0.25
  // only through the general path's two-piece solver.
  XccResult r = Intersect(a.get(), b.get(), 1e-6);
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.recs.size(), 2u);
  const double x0 = 0.5 - sqrt(0.25 - 0.25 / 3), x1 = 0.5 + sqrt(0.25 - 0.25 / 3);
  EXPECT_NEAR(r.recs[0].s, x0, 1e-10);
  EXPECT_NEAR(r.recs[1].s, x1, 1e-10);
  EXPECT_NEAR(r.recs[0].t, x0, 1e-10);
  EXPECT_LE(r.recs[0].dist, 1e-10);
}

TEST(XccEps, LineThroughCircle) {
  CurvePtr k(MakeCircle({0, 0}, 1.0, M_PI / 4));
  CurvePtr l(MakeCurve(2, {MakeLine(2, {-2, 0}, {2, 0}, 0, 4)}));
  XccResult r = Intersect(l.get(), k.get(), 1e-6);
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.recs.size(), 2u);
  EXPECT_NEAR(r.recs[0].s, 1.0, 1e-10);
  EXPECT_NEAR(r.recs[1].s, 3.0, 1e-10);
  for (const AG_CCXD &x : r.recs) EXPECT_EQ(x.parallel, 0);
}

TEST(XccEps, WaveCurvesCrossSeventeenTimes) {
  CurvePtr a(MakeWave(0.0, 1.0, 0.85, 0.0));
  CurvePtr b(MakeWave(0.3, 0.5, 0.935, 1.0));
  XccResult r = Intersect(a.get(), b.get(), 1e-6);
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.recs.size(), 17u);
  for (size_t i = 0; i < r.recs.size(); i++) {
    EXPECT_LE(r.recs[i].dist, 1e-10);
    EXPECT_EQ(r.recs[i].parallel, 0);
    EXPECT_EQ(r.recs[i].from, 1);
    EXPECT_EQ(r.recs[i].to, 1);
    if (i) {
      EXPECT_LT(r.recs[i - 1].s, r.recs[i].s);
    }
  }
}

}  // namespace

namespace {

/* One expected record: the meeting point, and the parameters and flags
 * that the case fixes (kSkip where it does not). */
const double kNoParam = 1e300;
const int kSkip = 99;
struct Expect {
  double x, y;
  double s = kNoParam, t = kNoParam;
  int from = kSkip, to = kSkip, parallel = kSkip, at_s_knot = kSkip, at_t_knot = kSkip;
};
struct HardCase {
  std::string name;
  CurvePtr a, b;
  double eps;
  double tol;  // on parameters and points
  std::vector<Expect> want;
};

Expect At(double x, double y) {
  Expect e;
  e.x = x;
  e.y = y;
  return e;
}

/* A straight cubic from P to Q over [0, 1] (control points at thirds). */
AG_CURVE *StraightCubic(double px, double py, double qx, double qy) {
  std::vector<double> pts;
  for (int i = 0; i <= 3; i++) {
    pts.push_back(px + (qx - px) * i / 3.0);
    pts.push_back(py + (qy - py) * i / 3.0);
  }
  return MakeCurve(2, {MakeSpline(2, 3, {0, 0, 0, 1, 1, 1}, pts)});
}

/* A polyline through the points with knots 0, 1, 2, ... */
AG_CURVE *Polyline(const std::vector<double> &pts) {
  const int n = (int)pts.size() / 2 - 1;
  std::vector<double> knots;
  for (int i = 0; i <= n; i++) knots.push_back(i);
  return MakeCurve(2, {MakeSpline(2, 1, knots, pts)});
}

std::vector<HardCase> HardCases() {
  std::vector<HardCase> cs;
  auto add = [&](const std::string &name, AG_CURVE *a, AG_CURVE *b, double tol,
                 std::vector<Expect> want) {
    HardCase c;
    c.name = name;
    c.a.reset(a);
    c.b.reset(b);
    c.eps = 1e-6;
    c.tol = tol;
    c.want = want;
    cs.push_back(std::move(c));
  };
  {
    Expect e = At(1, 0);
    e.t = 1.0;
    e.from = e.to = 1;
    add("circle_tangent_line", MakeCircle({0, 0}, 1.0, M_PI / 4),
        MakeCurve(2, {MakeLine(2, {1, -1}, {1, 1}, 0, 2)}), 1e-7, {e});
    cs.back().want[0].parallel = kSkip;
  }
  {
    Expect e = At(0, 0);
    e.s = 0.5;
    e.t = 2.0;
    add("parabola_tangent_line",
        MakeCurve(2, {MakeSpline(2, 2, {0, 0, 1, 1}, {-1, 1, 0, -1, 1, 1})}),
        MakeCurve(2, {MakeLine(2, {-2, 0}, {2, 0}, 0, 4)}), 1e-7, {e});
  }
  {
    Expect e = At(1, 1);
    e.s = e.t = 1.0;
    e.at_s_knot = e.at_t_knot = 1;
    e.from = e.to = 1;
    e.parallel = 0;
    add("polylines_at_vertices", Polyline({0, 0, 1, 1, 2, 3}), Polyline({0, 2, 1, 1, 2, -1}),
        1e-10, {e});
  }
  {
    // A rising cubic and its mirror image in the vertical line through its
    // point at the knot 1: they cross there only.
    std::vector<double> p = {0, 0, 1, 0.5, 2, 2.5, 3, 3, 4, 4.5};
    AG_CURVE *a = MakeCurve(2, {MakeSpline(2, 3, {0, 0, 0, 1, 2, 2, 2}, p)});
    double P[3] = {0, 0, 0};
    ag_eval_crv_pt(1.0, a->bs0, P);
    std::vector<double> q = p;
    for (size_t i = 0; i < q.size(); i += 2) q[i] = 2.0 * P[0] - q[i];
    Expect e = At(P[0], P[1]);
    e.s = e.t = 1.0;
    e.at_s_knot = e.at_t_knot = 1;
    e.from = e.to = 1;
    e.parallel = 0;
    add("cubics_at_knots", a, MakeCurve(2, {MakeSpline(2, 3, {0, 0, 0, 1, 2, 2, 2}, q)}), 1e-10,
        {e});
  }
  {
    Expect e = At(1.5, 0.75);
    e.s = 0.5;
    e.t = 0.0;
    e.from = e.to = 1;
    add("end_of_b_inside_a",
        MakeCurve(2, {MakeSpline(2, 3, {0, 0, 0, 1, 1, 1}, {0, 0, 1, 1, 2, 1, 3, 0})}),
        MakeCurve(2, {MakeLine(2, {1.5, 0.75}, {1.5, 3}, 0, 1)}), 1e-10, {e});
  }
  {
    Expect e = At(0, 0);
    e.s = e.t = 0.0;
    e.from = -1;
    e.to = 1;
    add("cubics_share_a_start",
        MakeCurve(2, {MakeSpline(2, 3, {0, 0, 0, 1, 1, 1}, {0, 0, 1, 1, 2, 1, 3, 0})}),
        MakeCurve(2, {MakeSpline(2, 3, {0, 0, 0, 1, 1, 1}, {0, 0, 1, -0.5, 2, -1, 3, -0.5})}),
        1e-10, {e});
  }
  {
    const double c = cos(1e-3), s = sin(1e-3);
    Expect e = At(0.3, 0);
    e.from = e.to = 1;
    e.parallel = 0;
    add("near_parallel_lines_cross", MakeCurve(2, {MakeLine(2, {-1, 0}, {1, 0}, 0, 2)}),
        MakeCurve(2, {MakeLine(2, {0.3 - c, -s}, {0.3 + c, s}, 0, 2)}), 1e-10, {e});
    cs.back().want[0].s = 1.3;
    cs.back().want[0].t = 1.0;
    add("near_parallel_cubics_cross", StraightCubic(-1, 0, 1, 0),
        StraightCubic(0.3 - c, -s, 0.3 + c, s), 1e-10, {e});
    cs.back().want[0].s = 0.65;
    cs.back().want[0].t = 0.5;
  }
  {
    const double c = cos(1e-9), s = sin(1e-9);
    Expect e0 = At(-1, 0), e1 = At(1, 0);
    e0.to = 0;
    e1.from = 0;
    add("lines_closer_than_eps", MakeCurve(2, {MakeLine(2, {-1, 0}, {1, 0}, 0, 2)}),
        MakeCurve(2, {MakeLine(2, {-c, -s}, {c, s}, 0, 2)}), 1e-9, {e0, e1});
    add("cubics_closer_than_eps", StraightCubic(-1, 0, 1, 0), StraightCubic(-c, -s, c, s), 1e-9,
        {e0, e1});
  }
  {
    Expect e = At(1, 0);
    e.parallel = -1;
    e.from = e.to = 1;
    add("circles_external", MakeCircle({0, 0}, 1.0, M_PI / 4),
        MakeCircle({3, 0}, 2.0, M_PI / 4), 1e-7, {e});
    e.parallel = 1;
    add("circles_internal", MakeCircle({0, 0}, 1.0, M_PI / 4), MakeCircle({-1, 0}, 2.0, M_PI / 4),
        1e-7, {e});
  }
  return cs;
}

TEST(XccEps, HardCasesAgainstAnalyticAnswers) {
  for (HardCase &c : HardCases()) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.a && c.b);
    XccResult r = Intersect(c.a.get(), c.b.get(), c.eps);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.ring_sound);
    ASSERT_EQ(r.recs.size(), c.want.size());
    for (size_t i = 0; i < c.want.size(); i++) {
      const Expect &w = c.want[i];
      const AG_CCXD &x = r.recs[i];
      SCOPED_TRACE(i);
      if (i) { EXPECT_LE(r.recs[i - 1].s, x.s); }
      EXPECT_NEAR(x.A[0], w.x, c.tol);
      EXPECT_NEAR(x.A[1], w.y, c.tol);
      EXPECT_NEAR(x.B[0], w.x, c.tol);
      EXPECT_NEAR(x.B[1], w.y, c.tol);
      if (w.s != kNoParam) { EXPECT_NEAR(x.s, w.s, c.tol); }
      if (w.t != kNoParam) { EXPECT_NEAR(x.t, w.t, c.tol); }
      if (w.from != kSkip) { EXPECT_EQ(x.from, w.from); }
      if (w.to != kSkip) { EXPECT_EQ(x.to, w.to); }
      if (w.parallel != kSkip) { EXPECT_EQ(x.parallel, w.parallel); }
      if (w.at_s_knot != kSkip) { EXPECT_EQ(x.at_s_knot, w.at_s_knot); }
      if (w.at_t_knot != kSkip) { EXPECT_EQ(x.at_t_knot, w.at_t_knot); }
    }
  }
}

/* A tangent contact is reported as parallel either way round. */
TEST(XccEps, TangentContactsAreParallel) {
  CurvePtr k(MakeCircle({0, 0}, 1.0, M_PI / 4));
  CurvePtr l(MakeCurve(2, {MakeLine(2, {1, -1}, {1, 1}, 0, 2)}));
  XccResult r = Intersect(k.get(), l.get(), 1e-6);
  ASSERT_EQ(r.recs.size(), 1u);
  EXPECT_NE(r.recs[0].parallel, 0);
  CurvePtr q(MakeCurve(2, {MakeSpline(2, 2, {0, 0, 1, 1}, {-1, 1, 0, -1, 1, 1})}));
  CurvePtr x(MakeCurve(2, {MakeLine(2, {-2, 0}, {2, 0}, 0, 4)}));
  r = Intersect(q.get(), x.get(), 1e-6);
  ASSERT_EQ(r.recs.size(), 1u);
  EXPECT_NE(r.recs[0].parallel, 0);
}

/* A 5-span cubic against its own piece over [1.5, 3.5]: the overlap's two
 * ends, and between them only records at shared knots, coincident on both
 * sides. */
TEST(XccEps, OverlapWithOwnSubPiece) {
  std::vector<double> pts;
  for (int i = 0; i < 8; i++) {
    pts.push_back(i);
    pts.push_back(sin(0.9 * i));
  }
  CurvePtr a(MakeCurve(2, {MakeClamped(2, 3, pts)}));
  CurvePtr b(ag_crv_sub(a.get(), 1.5, 3.5));
  ASSERT_TRUE(b);
  XccResult r = Intersect(a.get(), b.get(), 1e-6);
  EXPECT_EQ(r.status, 0);
  ASSERT_GE(r.recs.size(), 2u);
  EXPECT_NEAR(r.recs.front().s, 1.5, 1e-10);
  EXPECT_NEAR(r.recs.front().t, 1.5, 1e-10);
  EXPECT_EQ(r.recs.front().to, 0);
  EXPECT_NEAR(r.recs.back().s, 3.5, 1e-10);
  EXPECT_EQ(r.recs.back().from, 0);
  EXPECT_NE(r.recs.front().from, 0);
  EXPECT_NE(r.recs.back().to, 0);
  for (size_t i = 1; i + 1 < r.recs.size(); i++) {
    const double s = r.recs[i].s;
    EXPECT_TRUE(fabs(s - 2.0) < 1e-10 || fabs(s - 3.0) < 1e-10) << s;
    EXPECT_EQ(r.recs[i].from, 0);
    EXPECT_EQ(r.recs[i].to, 0);
  }
}

}  // namespace

#include "af_malloc_fail.h"

namespace {

/* A cubic span lying along a line: no interior candidates, the records
 * at the ends of the common stretch. */
TEST(XccEps, CubicAlongALine) {
  CurvePtr a(MakeCurve(2, {MakeSpline(2, 3, {0, 0, 0, 1, 1, 1}, {1, 0, 1.5, 0, 2.5, 0, 3, 0})}));
  CurvePtr l(MakeCurve(2, {MakeLine(2, {0, 0}, {4, 0}, 0, 4)}));
  XccResult r = Intersect(a.get(), l.get(), 1e-6);
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(r.recs.size(), 2u);
  EXPECT_EQ(r.recs[0].s, 0.0);
  EXPECT_NEAR(r.recs[0].t, 1.0, 1e-12);
  EXPECT_EQ(r.recs[0].to, 0);
  EXPECT_EQ(r.recs[1].s, 1.0);
  EXPECT_NEAR(r.recs[1].t, 3.0, 1e-12);
  EXPECT_EQ(r.recs[1].from, 0);
}

/* Two splines, one straight span and one curved, against a line crossing
 * both: one record in each, at the analytic places. */
TEST(XccEps, SplinesAgainstALine) {
  AG_SPLINE *s1 = MakeSpline(2, 1, {0, 1}, {0, -1, 1, 1});
  AG_SPLINE *s2 = MakeSpline(2, 3, {1, 1, 1, 2, 2, 2}, {1, 1, 2, 0, 3, -1, 4, 1});
  CurvePtr a(MakeCurve(2, {s1, s2}));
  CurvePtr l(MakeCurve(2, {MakeLine(2, {-1, 0.25}, {5, 0.25}, 0, 6)}));
  XccResult r = Intersect(a.get(), l.get(), 1e-6);
  EXPECT_EQ(r.status, 0);
  ASSERT_GE(r.recs.size(), 2u);
  EXPECT_NEAR(r.recs[0].s, 0.625, 1e-12);
  EXPECT_NEAR(r.recs[0].t, 1.625, 1e-12);
  for (const AG_CCXD &x : r.recs) {
    EXPECT_NEAR(x.A[1], 0.25, 1e-10);
    EXPECT_LE(x.dist, 1e-10);
  }
  // The cubic y(u) = (1-u)^3 - 3u^2(1-u) + u^3 on [1, 2] meets 0.25 where
  // its cubic in u has roots in [0, 1]: count them independently.
  int roots = 0;
  for (int i = 0; i < 100000; i++) {
    auto y = [](double u) { return pow(1 - u, 3) - 3 * u * u * (1 - u) + pow(u, 3) - 0.25; };
    if ((y(i / 1e5) > 0) != (y((i + 1) / 1e5) > 0)) roots++;
  }
  EXPECT_EQ(r.recs.size(), 1u + roots);
}

/* Every allocation the intersector makes may fail: it then reports a
 * status, hands back a sound ring of true points and leaks nothing. */
TEST(XccEps, AllocationFailures) {
  CurvePtr a(MakeWave(0.0, 1.0, 0.85, 0.0, 9));
  CurvePtr b(MakeWave(0.3, 0.5, 0.935, 1.0, 9));
  const size_t want = Intersect(a.get(), b.get(), 1e-6).recs.size();  // warms the caches
  ASSERT_GE(want, 2u);
  int total = 0;
  {
    MallocFailure none(1 << 30);
    Intersect(a.get(), b.get(), 1e-6);
    total = none.calls();
  }
  ASSERT_GT(total, 0);
  for (int nth = 1; nth <= total; nth++) {
    MallocFailure f(nth);
    XccResult r = Intersect(a.get(), b.get(), 1e-6);
    if (!f.fired()) break;
    EXPECT_TRUE(r.ring_sound) << nth;
    if (r.status == 0) {
      EXPECT_EQ(r.recs.size(), want) << nth;
    }
    EXPECT_LE(r.recs.size(), want) << nth;
    for (const AG_CCXD &x : r.recs) EXPECT_LE(x.dist, 1e-10) << nth;
  }
}

}  // namespace

namespace {

/* A span of a degree above what the closed forms' arrays hold is solved
 * by the general path, not cut short: the parabola y = 4(x - 1/2)^2 as a
 * degree-40 Bezier against the line y = 1/4 crosses it twice. */
TEST(XccEps, DegreeAboveTheClosedFormsArrays) {
  const int m = 40;
  ASSERT_GT(m, AG_XCC_MAX_DEGREE);
  // x = u, and y by the Bernstein coefficients of 1 - 4u + 4u^2 at degree
  // m (those of u and u^2 are i/m and i(i-1)/(m(m-1))).
  std::vector<double> pts, knots;
  for (int i = 0; i <= m; i++) {
    pts.push_back((double)i / m);
    pts.push_back(1.0 - 4.0 * i / m + 4.0 * i * (i - 1) / (m * (m - 1.0)));
  }
  for (int i = 0; i < m; i++) knots.push_back(0.0);
  for (int i = 0; i < m; i++) knots.push_back(1.0);
  CurvePtr a(MakeCurve(2, {MakeSpline(2, m, knots, pts)}));
  CurvePtr l(MakeCurve(2, {MakeLine(2, {-1, 0.25}, {2, 0.25}, 0, 3)}));
  XccResult r = Intersect(a.get(), l.get(), 1e-6);
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(r.recs.size(), 2u);
  EXPECT_NEAR(r.recs[0].s, 0.25, 1e-10);
  EXPECT_NEAR(r.recs[1].s, 0.75, 1e-10);
  EXPECT_NEAR(r.recs[0].t, 1.25, 1e-10);
}

}  // namespace

namespace {

/* Space curves: crossing straight cubics meet once at (1, 1, 1); lifted
 * 1e-3 off each other they do not meet. */
TEST(XccEps, SpaceCurves) {
  auto cubic = [](double z0, double z1, double y0, double y1) {
    std::vector<double> pts;
    for (int i = 0; i <= 3; i++) {
      const double u = i / 3.0;
      pts.insert(pts.end(), {2 * u, y0 + (y1 - y0) * u, z0 + (z1 - z0) * u});
    }
    return MakeCurve(3, {MakeSpline(3, 3, {0, 0, 0, 1, 1, 1}, pts)});
  };
  for (double lift : {0.0, 1e-3}) {
    CurvePtr a(cubic(0, 2, 0, 2));
    CurvePtr b(cubic(1 + lift, 1 + lift, 2, 0));
    XccResult r = Intersect(a.get(), b.get(), 1e-6);
    EXPECT_EQ(r.status, 0);
    if (lift == 0.0) {
      ASSERT_EQ(r.recs.size(), 1u);
      EXPECT_NEAR(r.recs[0].s, 0.5, 1e-10);
      EXPECT_NEAR(r.recs[0].t, 0.5, 1e-10);
      EXPECT_NEAR(r.recs[0].A[2], 1.0, 1e-10);
      EXPECT_EQ(r.recs[0].parallel, 0);
    } else {
      EXPECT_TRUE(r.recs.empty());
    }
  }
}

}  // namespace

namespace {

/* A curve against its own copy: one overlap from start to end, records
 * at the shared knots between coincident on both sides. */
TEST(XccEps, CurveAgainstItsCopy) {
  CurvePtr a(MakeWave(0.0, 1.0, 0.85, 0.0, 9));
  CurvePtr b((AG_CURVE *)ag_ob_copy(a.get()));
  ASSERT_TRUE(b);
  XccResult r = Intersect(a.get(), b.get(), 1e-6);
  EXPECT_EQ(r.status, 0);
  ASSERT_GE(r.recs.size(), 2u);
  EXPECT_EQ(r.recs.front().s, 0.0);
  EXPECT_EQ(r.recs.front().from, -1);
  EXPECT_EQ(r.recs.front().to, 0);
  EXPECT_EQ(r.recs.back().s, 6.0);
  EXPECT_EQ(r.recs.back().from, 0);
  EXPECT_EQ(r.recs.back().to, -1);
  for (size_t i = 0; i < r.recs.size(); i++) {
    const AG_CCXD &x = r.recs[i];
    EXPECT_EQ(x.s, x.t);
    EXPECT_EQ(x.s, floor(x.s)) << "records only at knots";
    if (i > 0 && i + 1 < r.recs.size()) {
      EXPECT_EQ(x.from, 0);
      EXPECT_EQ(x.to, 0);
    }
  }
}

}  // namespace
