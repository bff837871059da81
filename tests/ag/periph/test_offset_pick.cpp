// test_offset_pick.cpp: planar offsets toward a pick (the side the user
// sees, circles of radius R +- d, the annulus of the face flag, the
// codes) and fillet centres between two picked lines (on the picked
// bisector at r / sin(phi / 2) from the corner, -2 for lines too far
// apart).
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag_pick.h"
#include "ag_test_util.h"
#include "periph_util.h"

namespace {

struct OffPickDeleter {
  void operator()(AG_OB *ob) const { ag_ob_delete(&ob); }
};
typedef std::unique_ptr<AG_OB, OffPickDeleter> OffPickPtr;

// The largest |distance from c - r| over samples of the curve.
double RadiusError(AG_CURVE *crv, const double *c, double r) {
  double d[2];
  ag_crv_domain(crv, d);
  double worst = 0.0;
  for (int k = 0; k <= 400; k++) {
    std::vector<double> P = periph::CurvePoint(crv, d[0] + (d[1] - d[0]) * k / 400);
    worst = fmax(worst, fabs(hypot(P[0] - c[0], P[1] - c[1]) - r));
  }
  return worst;
}

}  // namespace

// A circle offset toward a pick outside grows by d, toward one inside
// shrinks by d; d = 0 takes the pick's own distance.
TEST(CrvOffsetPick, CircleGrowsOrShrinksTowardThePick) {
  CurvePtr circle(periph::Circle({1, -1, 0}, 2.0, 3));
  const double c[3] = {1, -1, 0};
  struct Case {
    double pick[3];
    double d, radius;
  } cases[] = {{{4.0, -1.0, 0.0}, 0.5, 2.5},
               {{1.0, 0.0, 0.0}, 0.5, 1.5},
               {{1.0, -4.5, 0.0}, 0.0, 3.5},
               {{1.6, -1.0, 0.0}, 0.0, 0.6}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.radius);
    AG_OB *out = nullptr;
    ASSERT_EQ(0, ag_crv_offset_pick(circle.get(), nullptr, k.d, k.pick, 0, 0, &out));
    OffPickPtr off(out);
    AG_CURVE *crv = static_cast<AG_CURVE *>(out);
    // An arc's offset is an arc: exact, and kept as rational quadratics.
    EXPECT_LT(RadiusError(crv, c, k.radius), 1e-12);
    AG_SPLINE *bs = crv->bs0;
    for (int i = 0; i < crv->nbs; i++, bs = bs->next) {
      EXPECT_EQ(2, bs->m) << i;
      EXPECT_NE(0, bs->rat) << i;
    }
    double d[2];
    ag_crv_domain(crv, d);
    EXPECT_EQ(0.0, d[0]);
    EXPECT_EQ(1, crv->form);
  }
}

// A freeform curve's offset keeps to the true offset distance within a
// few rounding errors of the curve's size: every sample's exact distance
// from the source (its foot refined by Newton steps) is the pick's
// distance within 5e-14, and the pieces join end to end with one tangent
// (the sources are C1).  A cubic and a quadratic wave, by a distance and
// through a pick.
TEST(CrvOffsetPick, FreeformOffsetKeepsToTheTrueDistance) {
  for (int degree : {3, 2}) {
    SCOPED_TRACE(degree);
    const int spans = 20, np = spans + degree;
    AG_SPLINE *bs = ag_bld_bs_kn(3, nullptr, nullptr, 0, degree, spans, 0, 0, 1);
    AG_CNODE *n = bs->node0;
    for (int i = 0; i < np; i++, n = n->next) {
      const double x = 10.0 * i / (np - 1), P[3] = {x, 0.3 * sin(x), 0};
      ag_v_copy(P, n->Pw, 3);
    }
    ag_bs_changed(bs);
    CurvePtr src(ag_crv_from_bs(bs));
    AG_CURVE *s = static_cast<AG_CURVE *>(src.get());
    double dom[2];
    ag_crv_domain(s, dom);
    // The exact distance of P from the source.
    auto dist = [&](const double *P) {
      double t = 0;
      int status = 0;
      if (!ag_crv_pt_proj(s, P, &t, &status)) return -1.0;
      for (int k = 0; k < 8; k++) {
        double C[3], D1[3], D2[3];
        ag_eval1_2(t, s, C, D1, D2);
        const double V[2] = {C[0] - P[0], C[1] - P[1]};
        const double df = D1[0] * D1[0] + D1[1] * D1[1] + V[0] * D2[0] + V[1] * D2[1];
        if (!(df > 0)) break;
        t = fmin(dom[1], fmax(dom[0], t - (V[0] * D1[0] + V[1] * D1[1]) / df));
      }
      double C[3];
      ag_eval1_0(t, s, C);
      return hypot(P[0] - C[0], P[1] - C[1]);
    };
    for (double d : {0.25, 0.0}) {
      SCOPED_TRACE(d);
      const double pick[3] = {5.0, 0.3 * sin(5.0) + 0.4, 0};
      const double want = d != 0.0 ? d : dist(pick);
      AG_OB *out = nullptr;
      ASSERT_EQ(0, ag_crv_offset_pick(src.get(), nullptr, d, pick, 0, 0, &out));
      OffPickPtr off(out);
      AG_CURVE *crv = static_cast<AG_CURVE *>(out);
      double od[2];
      ag_crv_domain(crv, od);
      double worst = 0;
      for (int k = 0; k <= 1000; k++) {
        std::vector<double> P = periph::CurvePoint(crv, od[0] + (od[1] - od[0]) * k / 1000);
        worst = fmax(worst, fabs(dist(P.data()) - want));
      }
      EXPECT_LT(worst, 5e-14);
      AG_SPLINE *a = crv->bs0;
      for (int i = 0; i + 1 < crv->nbs; i++, a = a->next) {
        double E[3], S[3], Ta[3], Tb[3];
        ag_bs_end_pt(a, 1, E);
        ag_bs_end_pt(a->next, 0, S);
        EXPECT_LT(periph::Dist(E, S, 2), 1e-15) << i;
        double P[3];
        ag_bs_find_node(*a->noden->t, a);
        ag_eval_bs_d1(*a->noden->t, a, P, Ta);
        ag_bs_find_node(*a->next->node0->t, a->next);
        ag_eval_bs_d1(*a->next->node0->t, a->next, P, Tb);
        const double cross = Ta[0] * Tb[1] - Ta[1] * Tb[0];
        EXPECT_LT(fabs(cross) / (hypot(Ta[0], Ta[1]) * hypot(Tb[0], Tb[1])), 1e-10) << i;
      }
    }
  }
}

// A closed freeform outline, a peanut r = 2 + cos 2 theta through 23
// control points (21 cubic spans), clamped and closed at its concave waist
// (0, 1) with a tangent-continuous seam whose legs differ, so that its
// curvature jumps there: just before the seam the least radius of
// curvature is 0.26.  An outward offset a little wider than that makes a
// tight swallowtail across the seam, whose shallow crossing the loop
// removal must still find: the offset is one closed curve and every
// sample is at the distance from the outline (its foot bracketed on 2000
// samples of the outline, then Newton steps that run round the seam).  A
// wider offset and an inset by 0.9 alongside.
TEST(CrvOffsetPick, ClosedFreeformOutlineKeepsToTheDistanceAcrossItsSeam) {
  const int spans = 21, np = spans + 3;
  auto peanut = [](double th) {
    const double r = 2 + cos(2 * th);
    return std::vector<double>{r * cos(th), r * sin(th)};
  };
  const double seam = M_PI / 2;
  std::vector<std::vector<double>> P(np);
  for (int i = 0; i < np - 1; i++) P[i] = peanut(seam + 2 * M_PI * i / (np - 1));
  P[np - 1] = P[0];
  // The seam's tangent is (-1, 0); the legs along it a and a / 2, a the
  // mean of the sampled ones.
  const double a = 0.5 * (hypot(P[1][0] - P[0][0], P[1][1] - P[0][1]) +
                          hypot(P[np - 2][0] - P[0][0], P[np - 2][1] - P[0][1]));
  P[1] = {P[0][0] - a, P[0][1]};
  P[np - 2] = {P[0][0] + 0.5 * a, P[0][1]};
  AG_SPLINE *bs = ag_bld_bs_kn(2, nullptr, nullptr, 0, 3, spans, 0, 0, 1);
  AG_CNODE *n = bs->node0;
  for (int i = 0; i < np; i++, n = n->next) {
    n->Pw[0] = P[i][0];
    n->Pw[1] = P[i][1];
  }
  ag_bs_changed(bs);
  CurvePtr src(ag_crv_from_bs(bs));
  AG_CURVE *s = static_cast<AG_CURVE *>(src.get());
  ag_crv_set_form(s);
  ASSERT_EQ(1, s->form);
  double dom[2];
  ag_crv_domain(s, dom);
  const double len = dom[1] - dom[0];
  const int ns = 2000;
  std::vector<std::vector<double>> S(ns);
  for (int k = 0; k < ns; k++) S[k] = periph::CurvePoint(s, dom[0] + len * k / ns);
  auto dist = [&](const double *Q) {
    int best = 0;
    double bd = 1e300;
    for (int k = 0; k < ns; k++) {
      const double e = hypot(S[k][0] - Q[0], S[k][1] - Q[1]);
      if (e < bd) bd = e, best = k;
    }
    double t = dom[0] + len * best / ns;
    for (int it = 0; it < 12; it++) {
      double C[3], D1[3], D2[3];
      ag_eval1_2(t, s, C, D1, D2);
      const double V[2] = {C[0] - Q[0], C[1] - Q[1]};
      const double df = D1[0] * D1[0] + D1[1] * D1[1] + V[0] * D2[0] + V[1] * D2[1];
      if (!(df > 0)) break;
      t -= (V[0] * D1[0] + V[1] * D1[1]) / df;
      if (t < dom[0]) t += len;
      if (t > dom[1]) t -= len;
    }
    double C[3];
    ag_eval1_0(t, s, C);
    return fmin(bd, hypot(Q[0] - C[0], Q[1] - C[1]));
  };
  struct Case {
    double d, pick[3];
  } cases[] = {{0.27, {4, 0, 0}}, {0.3, {4, 0, 0}}, {0.31, {4, 0, 0}}, {1.2, {4, 0, 0}},
               {0.9, {0, 0, 0}}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.d);
    AG_OB *out = nullptr;
    ASSERT_EQ(0, ag_crv_offset_pick(src.get(), nullptr, k.d, k.pick, 0, 0, &out));
    OffPickPtr off(out);
    AG_CURVE *crv = static_cast<AG_CURVE *>(out);
    EXPECT_EQ(1, crv->form);
    double od[2];
    ag_crv_domain(crv, od);
    double worst = 0;
    for (int q = 0; q <= 1000; q++) {
      std::vector<double> Q = periph::CurvePoint(crv, od[0] + (od[1] - od[0]) * q / 1000);
      worst = fmax(worst, fabs(dist(Q.data()) - k.d));
    }
    EXPECT_LT(worst, 1e-13);
  }
}

// The side: a pick left of a line's direction (seen along the normal)
// offsets to the left, right to the right; in 3D the given plane's
// normal decides what left is.
TEST(CrvOffsetPick, SideOfThePick) {
  CurvePtr line2(periph::Line({0, 0}, {10, 0}));
  CurvePtr line3(periph::Line({0, 0, 2}, {10, 0, 2}));
  const double up[6] = {0, 0, 1, 0, 0, 2}, down[6] = {0, 0, -1, 0, 0, 2};
  struct Case {
    AG_CURVE *crv;
    const double *plane;
    double pick[3];
    double y;
  } cases[] = {
      {line2.get(), nullptr, {4, 3, 0}, 0.7},  {line2.get(), nullptr, {4, -3, 0}, -0.7},
      {line3.get(), up, {4, 3, 2}, 0.7},       {line3.get(), up, {4, -3, 2}, -0.7},
      {line3.get(), down, {4, 3, 2}, 0.7},     {line3.get(), down, {4, -3, 2}, -0.7},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.pick[1] * 10 + (k.plane == down ? 1 : 0));
    AG_OB *out = nullptr;
    ASSERT_EQ(0, ag_crv_offset_pick(k.crv, k.plane, 0.7, k.pick, 1, 0, &out));
    OffPickPtr off(out);
    std::vector<double> P = periph::CurvePoint(static_cast<AG_CURVE *>(out), 3.0);
    EXPECT_NEAR(k.y, P[1], 1e-9);
    EXPECT_NEAR(3.0, P[0], 1e-9);
  }
}

// A closed planar curve with the face flag gives the annulus between it
// and its offset.
TEST(CrvOffsetPick, FaceFlagGivesAnAnnulus) {
  CurvePtr circle(periph::Circle({0, 0, 0}, 2.0, 3));
  const double pick[3] = {3.0, 0.0, 0.0};
  AG_OB *out = nullptr;
  ASSERT_EQ(0, ag_crv_offset_pick(circle.get(), nullptr, 0.5, pick, 0, 1, &out));
  OffPickPtr face(out);
  ASSERT_EQ(AG_ID_FACE, out->rec);
  AG_FACE *f = static_cast<AG_FACE *>(out);
  ASSERT_NE(nullptr, f->ob);
  EXPECT_NE(f->ob, f->ob->next);
  double area = 0.0, err = 0.0;
  ag_face_area(f, 1e-9, 1e-12, &area, &err);
  EXPECT_NEAR(AG_PI * (2.5 * 2.5 - 4.0), area, 0.05);
}

TEST(CrvOffsetPick, Codes) {
  CurvePtr line(periph::Line({0, 0, 0}, {10, 0, 0}));
  SplinePtr twist(MakeClamped(3, 3, {0, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 1}));
  CurvePtr twisted(MakeCurve(3, {twist.release()}));
  CurvePtr flat(periph::Line({0, 0}, {10, 0}));
  const double pick[3] = {5, 1, 0};
  AG_SURFACE *sq = ag_srf_bilinear(pick, pick, pick, pick);
  AG_OB *out = reinterpret_cast<AG_OB *>(&out);
  EXPECT_EQ(AG_OFFPICK_NULL_OUT, ag_crv_offset_pick(line.get(), nullptr, 1, pick, 0, 0, nullptr));
  EXPECT_EQ(AG_OFFPICK_NULL_OB, ag_crv_offset_pick(nullptr, nullptr, 1, pick, 0, 0, &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(AG_OFFPICK_NOT_CURVE, ag_crv_offset_pick(sq, nullptr, 1, pick, 0, 0, &out));
  EXPECT_EQ(AG_OFFPICK_NOT_PLANAR, ag_crv_offset_pick(twisted.get(), nullptr, 1, pick, 0, 0, &out));
  // A straight 3D line without a plane has no side to offset to.
  EXPECT_EQ(AG_OFFPICK_OFFSET_FAILED, ag_crv_offset_pick(line.get(), nullptr, 1, pick, 0, 0, &out));
  // A 2D curve gives no planar face.
  EXPECT_EQ(AG_OFFPICK_FACE_FAILED, ag_crv_offset_pick(flat.get(), nullptr, 1, pick, 0, 1, &out));
  EXPECT_EQ(nullptr, out);
  ag_db_srf(&sq);
}

// Lines at angle phi through a corner, a pick on one arm of each: the
// centre lies on the bisector of the picked arms at r / sin(phi / 2) from
// the corner, at distance r from both lines, its feet at the returned
// parameters.
TEST(CrvsFilletCentre, CentreOnThePickedBisector) {
  const double r = 0.75, corner[2] = {1.0, 2.0};
  struct Case {
    double phi_deg;
    int armA, armB;  // +1 the arm along the line's direction, -1 the other
  } cases[] = {{90, 1, 1}, {90, -1, 1}, {90, 1, -1}, {90, -1, -1}, {40, 1, 1}, {130, -1, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.phi_deg * 10 + c.armA + 3 * c.armB);
    const double phi = c.phi_deg * AG_DEG_TO_RAD;
    const double ua[2] = {1.0, 0.0}, ub[2] = {cos(phi), sin(phi)};
    CurvePtr A(periph::Line({corner[0] - 10 * ua[0], corner[1] - 10 * ua[1]},
                            {corner[0] + 10 * ua[0], corner[1] + 10 * ua[1]}));
    CurvePtr B(periph::Line({corner[0] - 10 * ub[0], corner[1] - 10 * ub[1]},
                            {corner[0] + 10 * ub[0], corner[1] + 10 * ub[1]}));
    const double pA[2] = {corner[0] + 4 * c.armA * ua[0], corner[1] + 4 * c.armA * ua[1]};
    const double pB[2] = {corner[0] + 4 * c.armB * ub[0], corner[1] + 4 * c.armB * ub[1]};
    double M[2] = {0, 0}, sA = -1, sB = -1;
    ASSERT_EQ(0, ag_crvs_fillet_centre(A.get(), B.get(), nullptr, r, pA, pB, M, &sA, &sB));
    // The bisector of the picked arms and the angle between them.
    double bis[2] = {c.armA * ua[0] + c.armB * ub[0], c.armA * ua[1] + c.armB * ub[1]};
    const double bl = hypot(bis[0], bis[1]);
    const double cosang = c.armA * c.armB * cos(phi), half = 0.5 * acos(cosang);
    const double want[2] = {corner[0] + bis[0] / bl * r / sin(half),
                            corner[1] + bis[1] / bl * r / sin(half)};
    EXPECT_NEAR(want[0], M[0], 1e-6);
    EXPECT_NEAR(want[1], M[1], 1e-6);
    std::vector<double> FA = periph::CurvePoint(A.get(), sA), FB = periph::CurvePoint(B.get(), sB);
    EXPECT_NEAR(r, periph::Dist(FA.data(), M, 2), 1e-6);
    EXPECT_NEAR(r, periph::Dist(FB.data(), M, 2), 1e-6);
  }
}

TEST(CrvsFilletCentre, ParallelLinesTooFarApart) {
  CurvePtr A(periph::Line({0, 0}, {10, 0})), B(periph::Line({0, 3}, {10, 3}));
  const double pA[2] = {5, 0}, pB[2] = {5, 3};
  double M[2] = {9, 9}, sA = 9, sB = 9;
  EXPECT_EQ(AG_FILLET_CENTRE_APART, ag_crvs_fillet_centre(A.get(), B.get(), nullptr, 1.0, pA, pB,
                                                          M, &sA, &sB));
  EXPECT_EQ(9.0, M[0]);
  // The codes of the offsets pass through.
  EXPECT_EQ(AG_OFFPICK_NULL_OB,
            ag_crvs_fillet_centre(nullptr, B.get(), nullptr, 1.0, pA, pB, M, &sA, &sB));
}
