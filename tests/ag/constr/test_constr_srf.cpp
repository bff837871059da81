/* test_constr_srf.cpp: ruled, extruded, apex and four-curve surfaces
 * against the Coons formula evaluated directly, the curves they must
 * reproduce, exact ruling lengths and the entry points over them. */
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <vector>

#include "ag/ag.h"
#include "ag/ag_entry.h"
#include "constr_util.h"
#include "spline_fixtures.h"

using namespace constr_test;

namespace {

// Four cubic Bezier sides on [0, 1] of a curved, twisted patch: a from
// P00 to P10, b from P10 to P11, c from P01 to P11, d from P00 to P01.
struct CoonsSides {
  std::vector<double> a = {0, 0, 0, 0.7, -0.3, 0.4, 1.4, 0.2, -0.2, 2, 0, 0.3};
  std::vector<double> b = {2, 0, 0.3, 2.3, 0.5, 0.6, 2.1, 1.1, 0.1, 2, 1.5, 0.5};
  std::vector<double> c = {0, 1.5, -0.2, 0.8, 1.9, 0.3, 1.3, 1.2, 0.8, 2, 1.5, 0.5};
  std::vector<double> d = {0, 0, 0, -0.4, 0.5, 0.2, 0.3, 1.0, -0.5, 0, 1.5, -0.2};
  static AG_SPLINE *Make(const std::vector<double> &p) {
    return MakeSpline(3, 3, {0, 0, 0, 1, 1, 1}, p);
  }
  static void Bez(const std::vector<double> &p, double t, double *P) {
    const double b[4] = {(1 - t) * (1 - t) * (1 - t), 3 * t * (1 - t) * (1 - t),
                         3 * t * t * (1 - t), t * t * t};
    for (int c = 0; c < 3; c++) {
      P[c] = 0;
      for (int k = 0; k < 4; k++) P[c] += b[k] * p[3 * k + c];
    }
  }
  // S1 + S2 - S3 of the Coons patch, straight from the formula.
  void Coons(double u, double v, double *P) const {
    double A[3], C[3], B[3], D[3], p00[3], p10[3], p01[3], p11[3];
    Bez(a, u, A), Bez(c, u, C), Bez(d, v, D), Bez(b, v, B);
    Bez(a, 0, p00), Bez(a, 1, p10), Bez(c, 0, p01), Bez(c, 1, p11);
    for (int k = 0; k < 3; k++)
      P[k] = (1 - v) * A[k] + v * C[k] + (1 - u) * D[k] + u * B[k] -
             ((1 - u) * (1 - v) * p00[k] + u * (1 - v) * p10[k] + (1 - u) * v * p01[k] +
              u * v * p11[k]);
  }
};

SplinePtr Reversed(const std::vector<double> &p) {
  SplinePtr s(CoonsSides::Make(p));
  ag_bs_flip(s.get());
  return s;
}

// Largest distance from the iso-curve samples to the Bezier side and
// back (both through dense samples of the side and Newton-free closest
// points on the iso-curve's own samples).
double SideGap(AG_SURFACE *srf, int side, const std::vector<double> &bez) {
  double dom[4];
  SrfDom(srf, dom);
  const int n = 400;
  std::vector<std::vector<double>> iso, crv;
  for (int i = 0; i <= n; i++) {
    const double s = static_cast<double>(i) / n;
    double P[3];
    const double u = dom[0] + s * (dom[2] - dom[0]), v = dom[1] + s * (dom[3] - dom[1]);
    if (side == 0) SrfAt(srf, u, dom[1], P);
    if (side == 1) SrfAt(srf, dom[2], v, P);
    if (side == 2) SrfAt(srf, u, dom[3], P);
    if (side == 3) SrfAt(srf, dom[0], v, P);
    iso.push_back({P[0], P[1], P[2]});
    CoonsSides::Bez(bez, s, P);
    crv.push_back({P[0], P[1], P[2]});
  }
  // Both are sampled at the same parameters: the sides keep their own
  // parametrisation in the patch, so the gap is point to point.
  double worst = 0;
  for (int i = 0; i <= n; i++) worst = std::max(worst, ag_v_dist(iso[i].data(), crv[i].data(), 3));
  return worst;
}

}  // namespace

TEST(ConstrSrf, FourCurvesAnyOrderAndDirection) {
  CoonsSides k;
  struct Row {
    const char *name;
    int order[4];  // indices into a, b, c, d
    bool flip[4];
  };
  const Row rows[] = {
      {"in layout", {0, 1, 2, 3}, {false, false, false, false}},
      {"around the loop", {0, 1, 2, 3}, {false, false, true, true}},
      {"shuffled", {0, 3, 1, 2}, {false, true, false, true}},
      {"d before b", {0, 2, 3, 1}, {false, true, false, true}},
  };
  const std::vector<double> *sides[4] = {&k.a, &k.b, &k.c, &k.d};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    SplinePtr in[4];
    for (int i = 0; i < 4; i++)
      in[i] = r.flip[i] ? Reversed(*sides[r.order[i]])
                        : SplinePtr(CoonsSides::Make(*sides[r.order[i]]));
    SrfPtr srf(ag_srf_4crv(in[0].get(), in[1].get(), in[2].get(), in[3].get()));
    ASSERT_TRUE(srf);
    double dom[4];
    SrfDom(srf.get(), dom);
    EXPECT_EQ(dom[0], 0.0);
    EXPECT_NEAR(dom[2], 1.0, 1e-14);
    EXPECT_NEAR(dom[3], 1.0, 1e-14);
    EXPECT_LE(SideGap(srf.get(), 0, k.a), 1e-12);
    EXPECT_LE(SideGap(srf.get(), 1, k.b), 1e-12);
    EXPECT_LE(SideGap(srf.get(), 2, k.c), 1e-12);
    EXPECT_LE(SideGap(srf.get(), 3, k.d), 1e-12);
    for (double u : {0.1, 0.37, 0.5, 0.81})
      for (double v : {0.05, 0.4, 0.66, 0.9}) {
        double P[3], X[3];
        SrfAt(srf.get(), u, v, P);
        k.Coons(u, v, X);
        EXPECT_NEAR(ag_v_dist(P, X, 3), 0.0, 1e-12) << u << " " << v;
      }
    // The inputs are not changed.
    if (!r.flip[0]) {
      EXPECT_EQ(ControlPoint(in[0].get(), 1)[0], (*sides[r.order[0]])[3]);
    }
  }
}

TEST(ConstrSrf, ThreeCurvesAndOpenLoop) {
  // A curved triangle: a, then b from a's end to the apex, d from a's
  // start to the apex.
  const std::vector<double> a = {0, 0, 0, 0.7, -0.2, 0.3, 1.3, 0.2, 0.1, 2, 0, 0};
  const std::vector<double> b = {2, 0, 0, 1.9, 0.7, 0.2, 1.4, 1.2, 0.4, 1, 2, 0.5};
  const std::vector<double> d = {0, 0, 0, 0.1, 0.8, -0.3, 0.6, 1.5, 0.1, 1, 2, 0.5};
  SplinePtr sa(CoonsSides::Make(a)), sb(CoonsSides::Make(b)), sd(Reversed(d));
  SrfPtr tri(ag_srf_4crv(sa.get(), sd.get(), sb.get(), nullptr));
  ASSERT_TRUE(tri);
  double dom[4];
  SrfDom(tri.get(), dom);
  const double apex[3] = {1, 2, 0.5};
  for (double u : {0.0, 0.3, 0.7, 1.0}) {
    double P[3];
    SrfAt(tri.get(), dom[0] + u * (dom[2] - dom[0]), dom[3], P);
    EXPECT_NEAR(ag_v_dist(P, apex, 3), 0.0, 1e-12);
  }
  EXPECT_TRUE(tri->polev & 2);
  EXPECT_LE(SideGap(tri.get(), 0, a), 1e-12);
  // A missing first spline is replaced by the fourth.
  SrfPtr tri2(ag_srf_4crv(nullptr, sd.get(), sb.get(), sa.get()));
  EXPECT_TRUE(tri2);

  // Lift the end of b off the loop: no surface.
  std::vector<double> gap = b;
  gap[11] += 1e-3;
  SplinePtr sg(CoonsSides::Make(gap));
  CoonsSides k;
  SplinePtr c4(CoonsSides::Make(k.c)), d4(CoonsSides::Make(k.d)), a4(CoonsSides::Make(k.a));
  std::vector<double> b_off = k.b;
  b_off[0] += 1e-3;
  SplinePtr b4(CoonsSides::Make(b_off));
  EXPECT_FALSE(ag_srf_4crv(a4.get(), b4.get(), c4.get(), d4.get()));
  EXPECT_FALSE(ag_srf_4crv(sa.get(), sd.get(), sg.get(), nullptr));
  EXPECT_FALSE(ag_srf_4crv(sa.get(), nullptr, nullptr, sd.get()));
}

TEST(ConstrSrf, FourCurvesFromCurvesOfSeveralPieces) {
  CoonsSides k;
  // Side a as a curve of two pieces cut at t = 0.5; the others whole.
  AG_SPLINE *back = CoonsSides::Make(k.a);
  AG_SPLINE *front = ag_bs_split(back, 0.5);
  ASSERT_TRUE(front && front != back);
  front->next = front->prev = front;
  back->next = back->prev = back;
  CurvePtr ca(MakeCurve(3, {front, back}));
  CurvePtr cb(MakeCurve(3, {CoonsSides::Make(k.b)}));
  CurvePtr cc(MakeCurve(3, {CoonsSides::Make(k.c)}));
  CurvePtr cd(MakeCurve(3, {CoonsSides::Make(k.d)}));
  SrfPtr srf(ag_srf_4crv_chk(ca.get(), cd.get(), cb.get(), cc.get()));
  ASSERT_TRUE(srf);
  EXPECT_LE(SideGap(srf.get(), 0, k.a), 1e-12);
  EXPECT_LE(SideGap(srf.get(), 2, k.c), 1e-12);
  EXPECT_FALSE(ag_srf_4crv_chk(ca.get(), nullptr, nullptr, cc.get()));
}

TEST(ConstrSrf, RuledDomainsAndCompatibility) {
  SplinePtr l0(MakeLine(3, {0, 0, 0}, {1, 0, 0}, 0, 1));
  SplinePtr l1(MakeLine(3, {0, 2, 0}, {1, 3, 0}, 0, 1));
  // Rulings of length 2 + u: at u = 0.2 .. 0.8 they average 2.5.
  SrfPtr auto_v(ag_srf_rul(l0.get(), l1.get(), 3.0, 3.0, 1));
  ASSERT_TRUE(auto_v);
  double dom[4];
  SrfDom(auto_v.get(), dom);
  EXPECT_EQ(dom[1], 0.0);
  EXPECT_NEAR(dom[3], 2.5, 1e-12);
  SrfPtr given(ag_srf_rul(l0.get(), l1.get(), -1.0, 4.0, 0));
  ASSERT_TRUE(given);
  SrfDom(given.get(), dom);
  EXPECT_EQ(dom[0], -1.0);
  EXPECT_EQ(dom[2], 4.0);
  double P[3];
  SrfAt(given.get(), 4.0, 1.0, P);  // u = 1 is bs1, v along it
  const double want[3] = {1, 3, 0};
  EXPECT_NEAR(ag_v_dist(P, want, 3), 0.0, 1e-14);

  // Another knot vector, degree or rational flag: refused.
  SplinePtr other(MakeLine(3, {0, 2, 0}, {1, 3, 0}, 0, 2));
  EXPECT_FALSE(ag_srf_rul(l0.get(), other.get(), 0, 1, 1));
  SplinePtr quad(MakeSpline(3, 2, {0, 0, 1, 1}, {0, 2, 0, 0.5, 2.5, 0, 1, 3, 0}));
  EXPECT_FALSE(ag_srf_rul(l0.get(), quad.get(), 0, 1, 1));
  EXPECT_FALSE(ag_srf_rul(l0.get(), l1.get(), 0, 1, 2));
  EXPECT_FALSE(ag_srf_rul(l0.get(), nullptr, 0, 1, 0));
}

TEST(ConstrSrf, ExtrusionDomains) {
  SplinePtr arc(MakeSpline(3, 2, {0, 0, 1, 1}, {1, 0, 0, 1, 1, 0, 0, 1, 0}));
  const double dir[3] = {0, 0, 1};
  struct Row {
    double t0, t1, lo, hi;
  };
  for (const Row &r : {Row{2, 5, 2, 5}, Row{5, 2, 2, 5}, Row{3, 3, 0, 1}}) {
    SrfPtr s(ag_srf_rul_ln(arc.get(), dir, 2.0, r.t0, r.t1));
    ASSERT_TRUE(s);
    double dom[4], P[3];
    SrfDom(s.get(), dom);
    EXPECT_EQ(dom[1], r.lo);
    EXPECT_EQ(dom[3], r.hi);
    // Always from the curve towards dist * dir.
    SrfAt(s.get(), 0.0, dom[3], P);
    EXPECT_NEAR(P[2], 2.0, 1e-14);
    SrfAt(s.get(), 0.0, dom[1], P);
    EXPECT_NEAR(P[2], 0.0, 1e-14);
  }
}

TEST(ConstrSrf, ApexSurfaceAndClosedSum) {
  int st = 0;
  const double c[3] = {0, 0, 0}, N[3] = {0, 0, 1}, apex[3] = {0, 0, 3};
  SplinePtr circle(ag_bs_circle_crn(c, 1.0, N, 3, &st));
  ASSERT_TRUE(circle);
  SrfPtr cone(ag_srf_rul_ext(circle.get(), apex, 0.0, 1.0, 0.0, 1.0));
  ASSERT_TRUE(cone);
  double dom[4], P[3];
  SrfDom(cone.get(), dom);
  for (double u : {0.1, 0.5, 0.9}) {
    const double uu = dom[0] + u * (dom[2] - dom[0]);
    SrfAt(cone.get(), uu, 0.0, P);
    EXPECT_NEAR(ag_v_dist(P, apex, 3), 0.0, 1e-14);
    // A point of the cone x^2 + y^2 = ((3 - z) / 3)^2 halfway up.
    SrfAt(cone.get(), uu, 0.5, P);
    EXPECT_NEAR(hypot(P[0], P[1]), (3 - P[2]) / 3, 1e-12);
  }
  EXPECT_TRUE(cone->polev & 1);
  EXPECT_NE(cone->formu, 0);
  // t0 == t1: the rulings' mean length sqrt(10).
  SrfPtr cone_auto(ag_srf_rul_ext(circle.get(), apex, 1.0, 1.0, 0.0, 1.0));
  ASSERT_TRUE(cone_auto);
  SrfDom(cone_auto.get(), dom);
  EXPECT_NEAR(dom[3], sqrt(10.0), 1e-9);

  SplinePtr line(MakeLine(3, {0, 0, 0}, {0, 0, 2}, 0, 1));
  SrfPtr cyl(ag_srf_sum(circle.get(), line.get()));
  ASSERT_TRUE(cyl);
  EXPECT_NE(cyl->formu, 0);
}

TEST(ConstrSrf, EdgeCurveEntries) {
  // The unit square's sides in scrambled order: a planar AG_SURFACE.
  SplinePtr s0(MakeLine(3, {0, 0, 0}, {1, 0, 0}, 0, 1));
  SplinePtr s1(MakeLine(3, {1, 1, 0}, {0, 1, 0}, 0, 1));
  SplinePtr s2(MakeLine(3, {1, 0, 0}, {1, 1, 0}, 0, 1));
  SplinePtr s3(MakeLine(3, {0, 1, 0}, {0, 0, 0}, 0, 1));
  AG_OB *out = nullptr;
  ASSERT_EQ(ag_con_srf_4crv(s0.get(), s1.get(), s2.get(), s3.get(), &out), 0);
  ObPtr sq(out);
  EXPECT_EQ(sq->rec, AG_ID_SURFACE);
  // A lifted corner side: a twisted patch comes back as a shell.
  SplinePtr up(MakeLine(3, {1, 0, 0}, {1, 1, 1}, 0, 1));
  SplinePtr top(MakeLine(3, {1, 1, 1}, {0, 1, 0}, 0, 1));
  ASSERT_EQ(ag_con_srf_4crv(s0.get(), up.get(), top.get(), s3.get(), &out), 0);
  ObPtr tw(out);
  EXPECT_EQ(tw->rec, AG_ID_SHELL);
  ASSERT_EQ(ag_con_srf_3crv(s0.get(), s2.get(), s3.get(), &out), -7);
  SplinePtr diag(MakeLine(3, {1, 1, 0}, {0, 0, 0}, 0, 1));
  ASSERT_EQ(ag_con_srf_3crv(s0.get(), s2.get(), diag.get(), &out), 0);
  ObPtr tri(out);
  EXPECT_EQ(ag_con_srf_4crv(s0.get(), nullptr, s2.get(), s3.get(), &out), -2);

  const double P[3] = {0, 0, 1};
  AG_OB *a = nullptr, *b = nullptr;
  ASSERT_EQ(ag_con_srf_crv_pt(s0.get(), P, 1.0, 0.0, &a), 0);
  ASSERT_EQ(ag_con_srf_crv_pt(s0.get(), P, 0.0, 1.0, &b), 0);
  ObPtr pa(a), pb(b);
  ASSERT_EQ(a->rec, AG_ID_SURFACE);
  double X[3], Y[3];
  SrfAt(static_cast<AG_SURFACE *>(a), 0.3, 0.6, X);
  SrfAt(static_cast<AG_SURFACE *>(b), 0.3, 0.6, Y);
  EXPECT_EQ(ag_v_dist(X, Y, 3), 0.0);
  EXPECT_EQ(ag_con_srf_crv_pt(s0.get(), P, 0.5, 0.5, &a), -3);
}

TEST(ConstrInvert, PointOnNormalOfListedSurface) {
  ObPtr l(ag_ob_new(AG_ID_SRFS_LIST));
  auto *list = static_cast<AG_SRFS_LIST *>(l.get());
  double P[3], foot[3];
  EXPECT_EQ(ag_srfl_pt_on_nrm(P, list, foot, 1e-6), 0);  // empty
  // z = 0 over [0, 2]^2, then x = 5 over y, z in [0, 2].
  const double a00[3] = {0, 0, 0}, a01[3] = {0, 2, 0}, a10[3] = {2, 0, 0}, a11[3] = {2, 2, 0};
  const double b00[3] = {5, 0, 0}, b01[3] = {5, 0, 2}, b10[3] = {5, 2, 0}, b11[3] = {5, 2, 2};
  ASSERT_EQ(ag_srfl_append(list, ag_srf_bilinear(a00, a01, a10, a11)), 0);
  ASSERT_EQ(ag_srfl_append(list, ag_srf_bilinear(b00, b01, b10, b11)), 0);
  struct Row {
    const char *name;
    double P[3];
    int hit;
    double foot[3];
  };
  const Row rows[] = {
      {"on the surface", {0.5, 0.5, 1e-7}, 1, {0.5, 0.5, 0}},
      {"above", {1, 1, 3}, 1, {1, 1, 0}},
      {"below", {1, 1, -3}, 1, {1, 1, 0}},
      {"off the normals beyond the edges", {3, 1, 2.5}, 0, {0, 0, 0}},
      {"second surface", {7, 1, 1}, 1, {5, 1, 1}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    ag_v_set3(foot, -9, -9, -9);
    ASSERT_EQ(ag_srfl_pt_on_nrm(r.P, list, foot, 1e-6), r.hit);
    if (r.hit) {
      EXPECT_NEAR(ag_v_dist(foot, r.foot, 3), 0.0, 1e-9);
    }
  }
}
