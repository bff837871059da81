/* test_constr_offset.cpp: offsets of planar curves: exact circles, the
 * Steiner areas of convex outward offsets, the distance of sampled offset
 * points from their source, corner arcs and their sharpening, collapsing
 * arcs, inflection splits, kinks, reversed runs, negative distances and
 * the refusals. */
#include <gtest/gtest.h>
#include <math.h>

#include <array>
#include <functional>
#include <vector>

#include "ag/ag.h"
#include "ag/ag_constr.h"
#include "ag/ag_crv_build.h"
#include "constr_util.h"

namespace {

struct OffRecGuard {
  AG_OFFCRV_REC *rec;
  explicit OffRecGuard(AG_OFFCRV_REC *r) : rec(r) {}
  ~OffRecGuard() { ag_db_offcrv_rec(&rec); }
};

struct CrvGuard {
  AG_CURVE *crv;
  explicit CrvGuard(AG_CURVE *c) : crv(c) {}
  ~CrvGuard() { ag_db_crv(&crv); }
};

/* A record with the head node a caller puts in. */
AG_OFFCRV_REC *OffRec(int side, double d, double tol, const double *normal = nullptr) {
  AG_OFFSEG *head = ag_bld_offseg(nullptr, AG_OFFSEG_HEAD, nullptr, nullptr, 0, 0, nullptr,
                                  nullptr, 0, 0);
  return ag_bld_offcrv_rec(normal, side, d, tol, head);
}

/* A curve of one line spline per edge through the points (dim 2). */
AG_CURVE *Polygon(const std::vector<std::array<double, 2>> &pts) {
  AG_CURVE *crv = ag_bld_crv(2);
  for (size_t i = 0; i + 1 < pts.size(); i++)
    ag_crv_add_bs(crv, ag_bld_line_bs(pts[i].data(), pts[i + 1].data(), 2));
  ag_crv_set_form(crv);
  return crv;
}

/* One degree-1 spline through the points (dim 2). */
AG_CURVE *PolySpline(const std::vector<std::array<double, 2>> &pts) {
  const int n = (int)pts.size() - 1;
  AG_SPLINE *bs = ag_bld_bs_kn(2, nullptr, nullptr, 0, 1, n, 0, 0, 1);
  AG_CNODE *x = bs->node0;
  for (int i = 0; i <= n; i++, x = x->next) x->Pw[0] = pts[i][0], x->Pw[1] = pts[i][1];
  ag_bs_changed(bs);
  AG_CURVE *crv = ag_crv_from_bs(bs);
  ag_crv_set_form(crv);
  return crv;
}

/* One Bezier span of degree m on [0, 1] through the control points
 * (polynomial, dim 2). */
AG_CURVE *Bezier(const std::vector<std::array<double, 2>> &pts) {
  const int m = (int)pts.size() - 1;
  AG_SPLINE *bs = ag_bld_bs_kn(2, nullptr, nullptr, 0, m, 1, 0, 0, 1);
  AG_CNODE *x = bs->node0;
  for (int i = 0; i <= m; i++, x = x->next) x->Pw[0] = pts[i][0], x->Pw[1] = pts[i][1];
  ag_bs_changed(bs);
  return ag_crv_from_bs(bs);
}

/* Visits every non-empty span of every piece with Gauss-Legendre
 * points: f(point, derivative, weight). */
void ForEachGauss(AG_CURVE *crv, const std::function<void(const double *, const double *, double)> &f) {
  static const double x[5] = {-0.9061798459386640, -0.5384693101056831, 0.0,
                              0.5384693101056831, 0.9061798459386640};
  static const double w[5] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889,
                              0.4786286704993665, 0.2369268850561891};
  AG_SPLINE *bs = crv->bs0;
  for (int i = 0; i < crv->nbs; i++, bs = bs->next) {
    for (AG_CNODE *nd = bs->node0; nd != bs->noden; nd = nd->next) {
      const double a = *nd->t, b = *nd->next->t;
      if (!(b > a)) continue;
      // Subdivide each span so that 5-point rules integrate rational spans
      // to near machine precision.
      const int parts = 16;
      for (int p = 0; p < parts; p++) {
        const double lo = a + (b - a) * p / parts, hi = a + (b - a) * (p + 1) / parts;
        for (int k = 0; k < 5; k++) {
          const double t = 0.5 * (lo + hi) + 0.5 * (hi - lo) * x[k];
          double P[3] = {0, 0, 0}, D[3] = {0, 0, 0};
          bs->node = nd;
          ASSERT_EQ(ag_eval_bs_d1(t, bs, P, D), 0);
          f(P, D, 0.5 * (hi - lo) * w[k]);
        }
      }
    }
  }
}

/* The signed area (Green) enclosed by a closed planar curve. */
double Area(AG_CURVE *crv) {
  double A = 0.0;
  ForEachGauss(crv, [&](const double *P, const double *D, double wt) {
    A += 0.5 * (P[0] * D[1] - P[1] * D[0]) * wt;
  });
  return A;
}

double Length(AG_CURVE *crv) {
  double L = 0.0;
  ForEachGauss(crv, [&](const double *, const double *D, double wt) {
    L += sqrt(D[0] * D[0] + D[1] * D[1]) * wt;
  });
  return L;
}

/* Sample points of a curve: k per non-empty span. */
std::vector<std::array<double, 3>> SpanSamples(AG_CURVE *crv, int k) {
  std::vector<std::array<double, 3>> out;
  AG_SPLINE *bs = crv->bs0;
  for (int i = 0; i < crv->nbs; i++, bs = bs->next)
    for (AG_CNODE *nd = bs->node0; nd != bs->noden; nd = nd->next) {
      const double a = *nd->t, b = *nd->next->t;
      if (!(b > a)) continue;
      for (int j = 0; j <= k; j++) {
        std::array<double, 3> P = {0, 0, 0};
        bs->node = nd;
        ag_eval_bs_side(a + (b - a) * j / k, bs, P.data());
        out.push_back(P);
      }
    }
  return out;
}

double SegDist(const double *P, const std::array<double, 2> &A, const std::array<double, 2> &B) {
  const double dx = B[0] - A[0], dy = B[1] - A[1];
  double s = ((P[0] - A[0]) * dx + (P[1] - A[1]) * dy) / (dx * dx + dy * dy);
  s = s < 0 ? 0 : s > 1 ? 1 : s;
  return hypot(P[0] - A[0] - s * dx, P[1] - A[1] - s * dy);
}

/* Distance of P from the ellipse (a cos t, b sin t): dense start and
 * golden-section refinement on the analytic parameter. */
double EllipseDist(const double *P, double a, double b) {
  auto d2 = [&](double t) { return pow(a * cos(t) - P[0], 2) + pow(b * sin(t) - P[1], 2); };
  const int n = 720;
  double best = 0.0, bv = 1e300;
  for (int i = 0; i < n; i++) {
    const double t = 2 * M_PI * i / n, v = d2(t);
    if (v < bv) bv = v, best = t;
  }
  double lo = best - 2 * M_PI / n, hi = best + 2 * M_PI / n;
  const double g = 0.5 * (sqrt(5.0) - 1.0);
  for (int it = 0; it < 100; it++) {
    const double m1 = hi - g * (hi - lo), m2 = lo + g * (hi - lo);
    if (d2(m1) < d2(m2)) hi = m2; else lo = m1;
  }
  return sqrt(d2(0.5 * (lo + hi)));
}

/* The complete elliptic integral of the second kind E(m) by quadrature. */
double EllipticE(double m) {
  const int n = 20000;
  double s = 0.0;
  for (int i = 0; i < n; i++) {
    const double t = (i + 0.5) * (M_PI / 2) / n;
    s += sqrt(1.0 - m * sin(t) * sin(t));
  }
  return s * (M_PI / 2) / n;
}

int CountType(AG_OFFCRV_REC *rec, int type) {
  int n = 0;
  for (AG_OFFSEG *x = rec->segments->next; x != rec->segments; x = x->next) n += x->type == type;
  return n;
}

const std::vector<std::array<double, 2>> kSquare = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};

}  // namespace

TEST(ConstrOffset, SquareOutwardHasSteinerAreaAndSharpensToTheBiggerSquare) {
  // Counter-clockwise, so side 1 (the right) is outside; a negative
  // distance on side 0 is the same offset.
  struct Row {
    int side;
    double d;
  } rows[] = {{1, 0.5}, {0, -0.5}};
  for (const Row &r : rows) {
    CrvGuard src(Polygon(kSquare));
    OffRecGuard rec(OffRec(r.side, r.d, 0.001));
    int st = -1;
    CrvGuard off(ag_crv_off(src.crv, rec.rec, &st));
    ASSERT_NE(off.crv, nullptr) << r.side;
    EXPECT_EQ(st, 0);
    EXPECT_EQ(off.crv->nbs, 8);  // four edges, four corner arcs
    EXPECT_GE(off.crv->form, 1);
    EXPECT_NEAR(Area(off.crv), 8.0 + M_PI / 4.0, 1e-9);
    EXPECT_EQ(CountType(rec.rec, AG_OFFSEG_CONVEX), 4);
    for (const auto &P : SpanSamples(off.crv, 8)) {
      double dmin = 1e300;
      for (size_t i = 0; i + 1 < kSquare.size(); i++)
        dmin = fmin(dmin, SegDist(P.data(), kSquare[i], kSquare[i + 1]));
      EXPECT_NEAR(dmin, 0.5, 1e-9);
    }
    EXPECT_EQ(ag_crv_off_sharpen(off.crv, rec.rec), 4);
    EXPECT_EQ(off.crv->nbs, 4);
    EXPECT_NEAR(Area(off.crv), 9.0, 1e-12);
    double P[3];
    ag_crv_end_pt(off.crv, 0, P);
    EXPECT_NEAR(P[0], -0.5, 1e-12);
    EXPECT_NEAR(P[1], -0.5, 1e-12);
  }
}

TEST(ConstrOffset, SquareInwardWeldsItsCornersWithConcaveArcsKept) {
  // Inward the offset ends of neighbouring edges cross: the corners get
  // concave arcs, which sharpening leaves alone.
  CrvGuard src(Polygon(kSquare));
  OffRecGuard rec(OffRec(0, 0.5, 0.001));
  int st = -1;
  CrvGuard off(ag_crv_off(src.crv, rec.rec, &st));
  ASSERT_NE(off.crv, nullptr);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(CountType(rec.rec, AG_OFFSEG_CONVEX), 0);
  EXPECT_EQ(CountType(rec.rec, AG_OFFSEG_CONCAVE), 4);
  EXPECT_EQ(ag_crv_off_sharpen(off.crv, rec.rec), 0);
}

TEST(ConstrOffset, CircleOffsetsToTheConcentricCircle) {
  const double c[3] = {1, -2, 0}, N[3] = {0, 0, 1};
  for (double d : {0.25, -0.75, 1.5}) {
    int st = -1;
    AG_SPLINE *bs = ag_bs_circle_crn(c, 2.0, N, 2, &st);
    ASSERT_NE(bs, nullptr);
    CrvGuard src(ag_crv_from_bs(bs));
    OffRecGuard rec(OffRec(0, d, 0.001));
    CrvGuard off(ag_crv_off(src.crv, rec.rec, &st));
    ASSERT_NE(off.crv, nullptr) << d;
    EXPECT_EQ(st, 0);
    // Which way side 0 points depends on the circle's sense; the radius
    // moves by d either way, exactly.
    std::vector<double> radii;
    for (const auto &P : SpanSamples(off.crv, 10)) radii.push_back(hypot(P[0] - c[0], P[1] - c[1]));
    const double r0 = radii[0];
    EXPECT_TRUE(fabs(r0 - (2.0 + d)) < 1e-9 || fabs(r0 - (2.0 - d)) < 1e-9) << r0;
    for (double r : radii) EXPECT_NEAR(r, r0, 1e-9);
    EXPECT_EQ(CountType(rec.rec, AG_OFFSEG_CONVEX) + CountType(rec.rec, AG_OFFSEG_CONCAVE), 0);
  }
}

TEST(ConstrOffset, EllipseOutwardMatchesSteinerAndStaysWithinTolerance) {
  const double O[3] = {0, 0, 0}, U[3] = {1, 0, 0}, V[3] = {0, 1, 0}, Ps[3] = {2, 0, 0};
  int st = -1;
  AG_SPLINE *bs = ag_ellipse_arc(O, U, 2.0, V, 1.0, Ps, Ps, 2, &st);
  ASSERT_NE(bs, nullptr);
  CrvGuard src(ag_crv_from_bs(bs));
  ag_crv_set_form(src.crv);
  const double d = 0.3, tol = 1e-6;
  const double area_src = Area(src.crv);
  ASSERT_NEAR(fabs(area_src), 2.0 * M_PI, 1e-9);
  // Outside is the right of a counter-clockwise curve.
  const int side = area_src > 0 ? 1 : 0;
  OffRecGuard rec(OffRec(side, d, tol));
  CrvGuard off(ag_crv_off(src.crv, rec.rec, &st));
  ASSERT_NE(off.crv, nullptr);
  EXPECT_EQ(st, 0);
  const double P = 8.0 * EllipticE(0.75);
  // Each point within 0.8 tol, so the area within that times the length.
  EXPECT_NEAR(fabs(Area(off.crv)), 2.0 * M_PI + d * P + M_PI * d * d, 0.8 * tol * (P + 2 * M_PI * d));
  for (const auto &X : SpanSamples(off.crv, 12))
    EXPECT_NEAR(EllipseDist(X.data(), 2.0, 1.0), d, 0.8 * tol);
}

TEST(ConstrOffset, EllipseInwardReversesWhereTheRadiusOfCurvatureIsSmaller) {
  const double O[3] = {0, 0, 0}, U[3] = {1, 0, 0}, V[3] = {0, 1, 0}, Ps[3] = {2, 0, 0};
  int st = -1;
  AG_SPLINE *bs = ag_ellipse_arc(O, U, 2.0, V, 1.0, Ps, Ps, 2, &st);
  ASSERT_NE(bs, nullptr);
  CrvGuard src(ag_crv_from_bs(bs));
  ag_crv_set_form(src.crv);
  const int side = Area(src.crv) > 0 ? 0 : 1;  // inside
  OffRecGuard rec(OffRec(side, 0.75, 1e-3));
  CrvGuard off(ag_crv_off(src.crv, rec.rec, &st));
  ASSERT_NE(off.crv, nullptr);
  EXPECT_EQ(st, 0);
  // Reversed runs exist, and each lies where the radius of curvature
  // (a^2 sin^2 + b^2 cos^2)^1.5 / ab is below 0.75 (up to one refined
  // piece around the change).
  ASSERT_GT(CountType(rec.rec, AG_OFFSEG_REVERSED), 0);
  for (AG_OFFSEG *x = rec.rec->segments->next; x != rec.rec->segments; x = x->next) {
    if (x->type != AG_OFFSEG_REVERSED) continue;
    const double tm = 0.5 * (x->src_ta + x->src_tb);
    double Pm[3] = {0, 0, 0};
    AG_SPLINE *s = x->src_a;
    AG_CNODE *keep = s->node;
    ag_bs_find_node(tm, s);
    ag_eval_bs_side(tm, s, Pm);
    s->node = keep;
    const double th = atan2(Pm[1], Pm[0] / 2.0);
    EXPECT_LT(fabs(sin(th)), 0.3217 + 0.1) << tm;
  }
}

TEST(ConstrOffset, QuarterCircleTowardItsCentreByItsRadiusLeavesNothing) {
  const double c[3] = {0, 0, 0}, X[3] = {1, 0, 0}, N[3] = {0, 0, 1};
  AG_SPLINE *bs = ag_bs_arc(c, N, 1.0, X, 0.0, M_PI / 2, 2);
  ASSERT_NE(bs, nullptr);
  CrvGuard src(ag_crv_from_bs(bs));
  // Counter-clockwise: the centre is on the left, side 0.
  OffRecGuard rec(OffRec(0, 1.0, 0.001));
  int st = -1;
  EXPECT_EQ(ag_crv_off(src.crv, rec.rec, &st), nullptr);
  EXPECT_EQ(st, 2);
  EXPECT_EQ(rec.rec->segments, nullptr);
  // The same arc offset toward its centre by less is a smaller arc.
  OffRecGuard rec2(OffRec(0, 0.5, 0.001));
  CrvGuard off(ag_crv_off(src.crv, rec2.rec, &st));
  ASSERT_NE(off.crv, nullptr);
  for (const auto &P : SpanSamples(off.crv, 8)) EXPECT_NEAR(hypot(P[0], P[1]), 0.5, 1e-9);
}

TEST(ConstrOffset, ArcSplinesOfNearlyTheDistanceAreKeptOrDropped) {
  // A circle made of quarter spans of radius 1 + 2e-5 offset inward by 1
  // is kept (a tiny circle); 1 + 5e-6 collapses.
  const double c[3] = {0, 0, 0}, N[3] = {0, 0, 1};
  struct Row {
    double r;
    bool kept;
  } rows[] = {{1 + 2e-5, true}, {1 + 5e-6, false}};
  for (const Row &row : rows) {
    int st = -1;
    AG_SPLINE *bs = ag_bs_circle_crn(c, row.r, N, 2, &st);
    ASSERT_NE(bs, nullptr);
    CrvGuard src(ag_crv_from_bs(bs));
    const int side = Area(src.crv) > 0 ? 0 : 1;
    OffRecGuard rec(OffRec(side, 1.0, 1e-6));
    AG_CURVE *off = ag_crv_off(src.crv, rec.rec, &st);
    EXPECT_EQ(off != nullptr, row.kept) << row.r;
    if (off) {
      for (const auto &P : SpanSamples(off, 4))
        EXPECT_NEAR(hypot(P[0], P[1]), row.r - 1.0, 0.8e-6);
      ag_db_crv(&off);
    } else {
      EXPECT_EQ(st, 2);
    }
  }
}

TEST(ConstrOffset, SCubicSplitsAtItsInflectionButNotNearAnEnd) {
  // Symmetric about its middle: the inflection is at t = 0.5.
  CrvGuard src(Bezier({{0, 0}, {1, 1}, {2, -1}, {3, 0}}));
  OffRecGuard rec(OffRec(0, 0.1, 1e-4));
  int st = -1;
  CrvGuard off(ag_crv_off(src.crv, rec.rec, &st));
  ASSERT_NE(off.crv, nullptr);
  std::vector<double> knots(off.crv->bs0->n + 2);
  const int nk = ag_bs_knots(off.crv->bs0, knots.data());
  bool at_half = false;
  for (int i = 0; i < nk; i++) at_half = at_half || fabs(knots[i] - 0.5) < 1e-12;
  EXPECT_TRUE(at_half);
  // A convex cubic has no inflection and is not split there.
  CrvGuard convex(Bezier({{0, 0}, {1, 1}, {2, 1}, {3, 0}}));
  OffRecGuard rec2(OffRec(0, 0.1, 1e-4));
  CrvGuard off2(ag_crv_off(convex.crv, rec2.rec, &st));
  ASSERT_NE(off2.crv, nullptr);
  for (const auto &P : SpanSamples(off2.crv, 10)) {
    // Distance to the source by dense sampling of the polynomial.
    double dmin = 1e300;
    for (int i = 0; i <= 20000; i++) {
      const double t = i / 20000.0, u = 1 - t;
      const double x = 3 * u * u * t + 6 * u * t * t + 3 * t * t * t;
      const double y = 3 * u * u * t + 3 * u * t * t;
      dmin = fmin(dmin, hypot(P[0] - x, P[1] - y));
    }
    EXPECT_NEAR(dmin, 0.1, 0.8e-4 + 1e-6);
  }
}

TEST(ConstrOffset, KinkInsideASplineGetsACornerNodeAtTheKnot) {
  CrvGuard src(PolySpline({{0, 0}, {1, 0}, {1, 1}}));
  OffRecGuard rec(OffRec(1, 0.25, 0.001));  // right: outside the turn
  int st = -1;
  CrvGuard off(ag_crv_off(src.crv, rec.rec, &st));
  ASSERT_NE(off.crv, nullptr);
  int corners = 0;
  for (AG_OFFSEG *x = rec.rec->segments->next; x != rec.rec->segments; x = x->next)
    if (x->type == AG_OFFSEG_CONVEX) {
      corners++;
      EXPECT_DOUBLE_EQ(x->src_ta, 1.0);
      EXPECT_EQ(x->src_a, src.crv->bs0);
    }
  EXPECT_EQ(corners, 1);
  EXPECT_NEAR(Length(off.crv), 2.0 + 0.25 * M_PI / 2, 1e-9);
}

TEST(ConstrOffset, ShallowCornersAndTinySegmentsAreWelded) {
  // A corner whose offset ends fall within 1e-5 is welded with no arc; a
  // 1e-7 segment inside a polyline leaves no gap.
  CrvGuard shallow(Polygon({{0, 0}, {1, 0}, {2, 1e-6}}));
  OffRecGuard rec(OffRec(0, 0.5, 0.001));
  int st = -1;
  CrvGuard off(ag_crv_off(shallow.crv, rec.rec, &st));
  ASSERT_NE(off.crv, nullptr);
  EXPECT_EQ(off.crv->nbs, 2);
  EXPECT_GE(off.crv->form, 0);
  CrvGuard tiny(Polygon({{0, 0}, {1, 0}, {1 + 1e-7, 0}, {2, 1}}));
  OffRecGuard rec2(OffRec(1, 0.1, 0.001));
  CrvGuard off2(ag_crv_off(tiny.crv, rec2.rec, &st));
  ASSERT_NE(off2.crv, nullptr);
  EXPECT_GE(off2.crv->form, 0);
}

TEST(ConstrOffset, HairpinAndCuspGiveCornerArcsOnTheOffsetSide) {
  // A 180-degree turn: the offsets leave opposite ways, the arc bulges
  // past the corner.
  CrvGuard cusp(Polygon({{0, 0}, {1, 0}, {0, 0}}));
  OffRecGuard rec(OffRec(0, 0.2, 0.001));
  int st = -1;
  CrvGuard off(ag_crv_off(cusp.crv, rec.rec, &st));
  ASSERT_NE(off.crv, nullptr);
  double xmax = -1e300;
  for (const auto &P : SpanSamples(off.crv, 16)) xmax = fmax(xmax, P[0]);
  EXPECT_NEAR(xmax, 1.2, 1e-6);
  // A 1-degree hairpin.
  const double a = 1.0 * M_PI / 180.0;
  CrvGuard pin(Polygon({{0, 0}, {1, 0}, {1 - cos(a), sin(a)}}));
  OffRecGuard rec2(OffRec(1, 0.2, 0.001));
  CrvGuard off2(ag_crv_off(pin.crv, rec2.rec, &st));
  ASSERT_NE(off2.crv, nullptr);
  for (const auto &P : SpanSamples(off2.crv, 16)) {
    const double d1 = SegDist(P.data(), {0, 0}, {1, 0});
    const double d2 = SegDist(P.data(), {1, 0}, {1 - cos(a), sin(a)});
    EXPECT_GE(fmin(d1, d2), 0.2 - 1e-9);
  }
}

TEST(ConstrOffset, MixedDegreesOffsetWithinTolerance) {
  // A line, a parabola and a cubic in a row.
  AG_CURVE *crv = ag_bld_crv(2);
  const double A[2] = {0, 0}, B[2] = {1, 0};
  ag_crv_add_bs(crv, ag_bld_line_bs(A, B, 2));
  AG_CURVE *q = Bezier({{1, 0}, {2, 0}, {2, 1}});
  AG_CURVE *cu = Bezier({{2, 1}, {2, 2}, {3, 3}, {4, 3}});
  ag_crv_concat(crv, q);
  ag_crv_concat(crv, cu);
  ag_db_crv(&q);
  ag_db_crv(&cu);
  CrvGuard src(crv);
  const double tol = 1e-4;
  OffRecGuard rec(OffRec(0, 0.2, tol));
  int st = -1;
  CrvGuard off(ag_crv_off(src.crv, rec.rec, &st));
  ASSERT_NE(off.crv, nullptr);
  EXPECT_EQ(st, 0);
  // Every sample of the offset is at 0.2 from the source (dense sampling).
  std::vector<std::array<double, 3>> dense = SpanSamples(src.crv, 20000);
  for (const auto &P : SpanSamples(off.crv, 6)) {
    double dmin = 1e300;
    for (const auto &S : dense) dmin = fmin(dmin, hypot(P[0] - S[0], P[1] - S[1]));
    EXPECT_NEAR(dmin, 0.2, 0.8 * tol + 1e-5);
  }
  EXPECT_GE(off.crv->form, 0);
}

TEST(ConstrOffset, SpaceCurveUsesTheRecordNormalAndProjects) {
  // The square in the plane z = 1 seen from +z; then the offset curve
  // pushed off the plane comes back onto it.
  AG_CURVE *crv = ag_bld_crv(3);
  const double P[5][3] = {{0, 0, 1}, {2, 0, 1}, {2, 2, 1}, {0, 2, 1}, {0, 0, 1}};
  for (int i = 0; i < 4; i++) ag_crv_add_bs(crv, ag_bld_line_bs(P[i], P[i + 1], 3));
  ag_crv_set_form(crv);
  CrvGuard src(crv);
  const double N[3] = {0, 0, 2};
  OffRecGuard rec(OffRec(1, 0.5, 0.001, N));
  EXPECT_DOUBLE_EQ(rec.rec->normal[2], 1.0);
  int st = -1;
  CrvGuard off(ag_crv_off(src.crv, rec.rec, &st));
  ASSERT_NE(off.crv, nullptr);
  for (const auto &X : SpanSamples(off.crv, 4)) EXPECT_NEAR(X[2], 1.0, 1e-12);
  AG_SPLINE *bs = off.crv->bs0;
  for (int i = 0; i < off.crv->nbs; i++, bs = bs->next) {
    bs->node0->Pw[2] += 0.01 * (i + 1);
    ag_bs_changed(bs);
  }
  EXPECT_EQ(ag_crv_off_plane(off.crv, rec.rec), 0);
  double S[3];
  ag_crv_end_pt(off.crv, 0, S);
  bs = off.crv->bs0;
  for (int i = 0; i < off.crv->nbs; i++, bs = bs->next)
    for (AG_CNODE *x = bs->node0; x; x = x->next) {
      const double w = bs->rat ? x->Pw[3] : 1.0;
      EXPECT_NEAR(bs->rat == -1 ? x->Pw[2] / w : x->Pw[2], S[2], 1e-12);
    }
  OffRecGuard none(OffRec(0, 0.5, 0.001));
  EXPECT_EQ(ag_crv_off_plane(off.crv, none.rec), -1);
}

namespace {
int g_off_hook_routine = 0, g_off_hook_error = 0, g_off_hook_cat = 0, g_off_hook_sev = 0;
int OffHook(int routine, int error, int category, int severity, int *status) {
  g_off_hook_routine = routine, g_off_hook_error = error;
  g_off_hook_cat = category, g_off_hook_sev = severity;
  if (status) *status = routine;
  return routine;
}
}  // namespace

TEST(ConstrOffset, QuarticSpanIsRefusedThroughTheHook) {
  CrvGuard src(Bezier({{0, 0}, {1, 1}, {2, 1.5}, {3, 1}, {4, 0}}));
  OffRecGuard rec(OffRec(0, 0.1, 0.001));
  AG_ERROR_HOOK old = ag_error_hook;
  ag_error_hook = OffHook;
  int st = -1;
  AG_CURVE *off = ag_crv_off(src.crv, rec.rec, &st);
  ag_error_hook = old;
  EXPECT_EQ(off, nullptr);
  EXPECT_EQ(st, 2);
  EXPECT_EQ(g_off_hook_routine, 1263);
  EXPECT_EQ(g_off_hook_error, 1);
  EXPECT_EQ(g_off_hook_cat, 904);
  EXPECT_EQ(g_off_hook_sev, 2);
  EXPECT_EQ(rec.rec->segments, nullptr);
}

TEST(ConstrOffset, RecordsAndBadInput) {
  int st = -1;
  EXPECT_EQ(ag_crv_off(nullptr, nullptr, &st), nullptr);
  EXPECT_EQ(st, 2);
  OffRecGuard rec(OffRec(0, 0.1, 0.001));
  EXPECT_EQ(ag_crv_off(nullptr, rec.rec, &st), nullptr);
  EXPECT_EQ(st, 2);
  // A curve in space that is not planar and no normal: refused.
  AG_CURVE *crv = ag_bld_crv(3);
  const double P[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}};
  for (int i = 0; i < 3; i++) ag_crv_add_bs(crv, ag_bld_line_bs(P[i], P[i + 1], 3));
  CrvGuard skew(crv);
  OffRecGuard rec2(OffRec(0, 0.1, 0.001));
  EXPECT_EQ(ag_crv_off(skew.crv, rec2.rec, &st), nullptr);
  EXPECT_EQ(st, 2);
  // The ring: appended at the end, lone nodes point to themselves, the
  // record's release frees everything.
  AG_OFFSEG *ring = ag_bld_offseg(nullptr, 0, nullptr, nullptr, 0, 0, nullptr, nullptr, 0, 0);
  ASSERT_EQ(ring->next, ring);
  AG_OFFSEG *a = ag_bld_offseg(ring, 1, nullptr, nullptr, 0, 0, nullptr, nullptr, 1, 1);
  AG_OFFSEG *b = ag_bld_offseg(ring, -1, nullptr, nullptr, 1, 1, nullptr, nullptr, 2, 2);
  EXPECT_EQ(ring->next, a);
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(b->next, ring);
  EXPECT_EQ(ring->prev, b);
  AG_OFFCRV_REC *r = ag_bld_offcrv_rec(nullptr, 1, -2.0, 0.01, ring);
  EXPECT_EQ(r->normal[0] + r->normal[1] + r->normal[2], 0.0);
  ag_db_offcrv_rec(&r);
  EXPECT_EQ(r, nullptr);
  ag_db_offcrv_rec(&r);
  ag_db_offcrv_rec(nullptr);
}
