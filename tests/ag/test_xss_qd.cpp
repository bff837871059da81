/* test_xss_qd.cpp: quadric sections by angle: cylinder and cone against a
 * plane (exact conic arcs, lines, isolated points), and a cone against a
 * sphere, a cylinder or another cone (fitted cubics, branches, lines),
 * against analytic answers, with both surface orders; the conic chain and
 * the callback fitter they use. */
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <vector>

#include "analytic_fixtures.h"
#include "ag/ag_xss.h"
#include "xss_fixtures.h"

namespace {

/* A plane patch through the four corners. */
SrfSpec Quad(const double *P00, const double *P10, const double *P01, const double *P11) {
  return QuadSpec(P00, P10, P01, P11, AG_SRF_PLANE);
}
/* The square [-h, h]^2 in z = z0. */
SrfSpec Square(double h, double z0) {
  const double P00[3] = {-h, -h, z0}, P10[3] = {h, -h, z0}, P01[3] = {-h, h, z0},
               P11[3] = {h, h, z0};
  return Quad(P00, P10, P01, P11);
}

/* Dense samples of every piece of a curve (each piece over its own
 * domain, so that gaps in parameters do not matter). */
std::vector<std::vector<double>> Samples(AG_CURVE *crv, int per_piece = 64) {
  std::vector<std::vector<double>> out;
  AG_SPLINE *bs = crv->bs0;
  do {
    double t0 = *bs->node0->t, t1 = *bs->noden->t;
    for (int k = 0; k <= per_piece; k++) {
      std::vector<double> P(3);
      ag_eval_crv_pt(t0 + (t1 - t0) * k / per_piece, bs, P.data());
      out.push_back(P);
    }
    bs = bs->next;
  } while (bs && bs != crv->bs0);
  return out;
}

double WorstOff(AG_CURVE *crv, AG_SURFACE *s) {
  double worst = 0;
  for (const auto &P : Samples(crv)) worst = fmax(worst, Residual(s, P.data()));
  return worst;
}

int Pieces(AG_CURVE *crv) {
  int n = 0;
  AG_SPLINE *bs = crv->bs0;
  do {
    n += bs->n;
    bs = bs->next;
  } while (bs && bs != crv->bs0);
  return n;
}

/* Every piece starts where the previous one ends, and the curve closes. */
void ExpectClosedChain(AG_CURVE *crv) {
  AG_SPLINE *bs = crv->bs0;
  double S[3], E[3], F[3];
  ag_bs_end_pt(bs, 0, F);
  ag_bs_end_pt(bs->prev, 1, E);
  do {
    ag_bs_end_pt(bs, 0, S);
    EXPECT_LT(ag_v_dist(S, E, 3), 1e-9);
    ag_bs_end_pt(bs, 1, E);
    bs = bs->next;
  } while (bs && bs != crv->bs0);
  EXPECT_LT(ag_v_dist(F, E, 3), 1e-9);
  EXPECT_EQ(crv->form, 1);
}

/* The largest distance from any sample of a to the samples of b. */
double OneSided(const std::vector<std::vector<double>> &a,
                const std::vector<std::vector<double>> &b) {
  double worst = 0;
  for (const auto &P : a) {
    double best = 1e300;
    for (const auto &Q : b) best = fmin(best, ag_v_dist(P.data(), Q.data(), 3));
    worst = fmax(worst, best);
  }
  return worst;
}

/* The same set of points whichever surface comes first. */
void ExpectSameSet(AG_CURVE *a, AG_CURVE *b, double tol) {
  const auto sa = Samples(a, 256), sb = Samples(b, 256);
  EXPECT_LT(OneSided(sa, sb), tol);
  EXPECT_LT(OneSided(sb, sa), tol);
}

const SrfSpec kCyl = CylinderSpec(1, 4);

}  // namespace

/* ------------------------------------------------------------------------
 * Cylinder and plane
 * ------------------------------------------------------------------------ */
TEST(XqdCylPln, AcrossTheAxisGivesTheCircle) {
  for (int order = 0; order < 2; order++) {
    Pair p(order ? Square(3, 2) : kCyl, order ? kCyl : Square(3, 2));
    int st = -1;
    ASSERT_EQ(ag_x_cyl_pln(p.xh, order, &st), 1);
    EXPECT_EQ(st, 0);
    ASSERT_EQ(p.ncrvs(), 1);
    AG_CURVE *c = p.crv(0);
    ExpectClosedChain(c);
    EXPECT_GE(Pieces(c), 4);  // split at the four rulings of the knots
    for (const auto &P : Samples(c)) {
      EXPECT_NEAR(hypot(P[0], P[1]), 1.0, 1e-12);
      EXPECT_NEAR(P[2], 2.0, 1e-12);
    }
    EXPECT_EQ(p.npts(), 0);
  }
}

TEST(XqdCylPln, TiltedPlanesGiveEllipsesOfExactConicArcs) {
  for (double deg : {30.0, 45.0, 60.0}) {
    const double th = deg * AG_PI / 180;
    const SrfSpec pln = Shifted(TiltedX(Square(3, 0), th), 0, 0, 2);
    Pair p(kCyl, pln), q(pln, kCyl);
    int st = -1;
    ASSERT_EQ(ag_x_cyl_pln(p.xh, 0, &st), 1);
    ASSERT_EQ(ag_x_cyl_pln(q.xh, 1, &st), 1);
    ASSERT_EQ(p.ncrvs(), 1);
    ASSERT_EQ(q.ncrvs(), 1);
    AG_CURVE *c = p.crv(0);
    ExpectClosedChain(c);
    // Semi-axes 1 and 1 / cos: extreme distances from the centre.
    double rmin = 1e9, rmax = 0;
    for (const auto &P : Samples(c, 256)) {
      const double r = sqrt(P[0] * P[0] + P[1] * P[1] + (P[2] - 2) * (P[2] - 2));
      rmin = fmin(rmin, r), rmax = fmax(rmax, r);
    }
    EXPECT_NEAR(rmin, 1.0, 1e-9) << deg;
    EXPECT_NEAR(rmax, 1.0 / cos(th), 1e-9) << deg;
    // Exact arcs: implicit residuals at round-off of the size (4).
    EXPECT_LT(WorstOff(c, p.a.get()), 4e-12) << deg;
    EXPECT_LT(WorstOff(c, p.b.get()), 4e-12) << deg;
    AG_SPLINE *bs = c->bs0;
    do {
      EXPECT_EQ(bs->m, 2);
      EXPECT_EQ(bs->ctype, AG_ELLIPSE);
      bs = bs->next;
    } while (bs != c->bs0);
    // The knot rulings at x = 0 or y = 0 are piece ends.
    int on_rulings = 0;
    bs = c->bs0;
    do {
      double S[3];
      ag_bs_end_pt(bs, 0, S);
      on_rulings += fabs(S[0]) < 1e-9 || fabs(S[1]) < 1e-9;
      bs = bs->next;
    } while (bs != c->bs0);
    EXPECT_GE(on_rulings, 4) << deg;
    ExpectSameSet(c, q.crv(0), 1e-9);
  }
}

TEST(XqdCylPln, PlanesAlongTheAxisGiveLines) {
  for (int order = 0; order < 2; order++) {
    for (double x : {0.5, 1.0}) {
      const double P00[3] = {x, -3, -1}, P10[3] = {x, 3, -1}, P01[3] = {x, -3, 5},
                   P11[3] = {x, 3, 5};
      const SrfSpec pln = Quad(P00, P10, P01, P11);
      Pair p(order ? pln : kCyl, order ? kCyl : pln);
      int st = -1;
      ASSERT_EQ(ag_x_cyl_pln(p.xh, order, &st), 1);
      ASSERT_EQ(p.ncrvs(), 1);
      AG_CURVE *c = p.crv(0);
      const int lines = x < 1 ? 2 : 1;
      ASSERT_EQ(c->nbs, lines) << x;
      AG_SPLINE *bs = c->bs0;
      std::vector<double> ys;
      for (int i = 0; i < lines; i++, bs = bs->next) {
        double S[3], E[3];
        ag_bs_end_pt(bs, 0, S);
        ag_bs_end_pt(bs, 1, E);
        EXPECT_EQ(bs->m, 1);
        EXPECT_NEAR(S[0], x, 1e-12);
        EXPECT_NEAR(E[0], x, 1e-12);
        EXPECT_NEAR(S[1], E[1], 1e-12);
        EXPECT_NEAR(fabs(E[2] - S[2]), 4.0, 1e-12);
        ys.push_back(S[1]);
      }
      std::sort(ys.begin(), ys.end());
      if (lines == 2) {
        EXPECT_NEAR(ys[0], -sqrt(0.75), 1e-12);
        EXPECT_NEAR(ys[1], sqrt(0.75), 1e-12);
      } else {
        EXPECT_NEAR(ys[0], 0.0, 1e-6);
      }
    }
  }
}

TEST(XqdCylPln, LineEndsThatDoNotExistMakeNoLine) {
  // The parallel case with 3 or 1 characteristic points: only the line
  // whose two points exist is made.
  const double P00[3] = {0.5, -3, -1}, P10[3] = {0.5, 3, -1}, P01[3] = {0.5, -3, 5},
               P11[3] = {0.5, 3, 5};
  Pair p(kCyl, Quad(P00, P10, P01, P11));
  AG_XQD_WORK w = {};
  AG_XQP_FRAME f = {};
  f.work = &w;
  int degen = -1, st = -1;
  ASSERT_EQ(ag_x_cyl_pln_setup(p.a.get(), p.b.get(), &f, &degen, &st), 1);
  ASSERT_EQ(degen, 1);
  ASSERT_EQ(w.nchar, 4);
  for (int n : {3, 1}) {
    w.nchar = n;
    AG_CURVE *c = ag_bld_crv(3);
    EXPECT_EQ(ag_x_cyl_pln_lines(&f, c), n == 3 ? 1 : 0) << n;
    EXPECT_EQ(c->nbs, n == 3 ? 1 : 0);
    ag_db_crv(&c);
  }
  ag_xqd_work_free(&w);
}

TEST(XqdCylPln, TouchAtOneIsoLineCrossingIsAnIsolatedPoint) {
  // z = (x - 1) / 2 meets the infinite cylinder in an ellipse below z = 0
  // that touches the patch only at (1, 0, 0), on the knot ruling u = 0.
  const double t = 0.5;
  const double P00[3] = {-3, -3, -4 * t}, P10[3] = {3, -3, 2 * t}, P01[3] = {-3, 3, -4 * t},
               P11[3] = {3, 3, 2 * t};
  for (int order = 0; order < 2; order++) {
    const SrfSpec pln = Quad(P00, P10, P01, P11);
    Pair p(order ? pln : kCyl, order ? kCyl : pln);
    int st = -1;
    ASSERT_EQ(ag_x_cyl_pln(p.xh, order, &st), 1);
    EXPECT_EQ(p.ncrvs(), 0);
    ASSERT_EQ(p.npts(), 1);
    const double *P = p.xh->x_pts->cp1->P;
    EXPECT_NEAR(P[0], 1.0, 1e-9);
    EXPECT_NEAR(P[1], 0.0, 1e-9);
    EXPECT_NEAR(P[2], 0.0, 1e-9);
  }
}

TEST(XqdCylPln, RolesAndMissesAreAnswered) {
  Pair p(kCyl, Square(3, 9));
  int st = -1;
  EXPECT_EQ(ag_x_cyl_pln(p.xh, 1, &st), 0);  // the roles swapped wrongly
  EXPECT_EQ(ag_x_cne_pln(p.xh, 0, &st), 0);
  EXPECT_EQ(ag_x_cyl_pln(p.xh, 0, &st), 1);  // above the patch: handled, empty
  EXPECT_EQ(p.ncrvs(), 0);
  EXPECT_EQ(p.npts(), 0);
  EXPECT_EQ(ag_x_cyl_pln(nullptr, 0, &st), 0);
}

TEST(XqdCylPln, ManyAnglesOutgrowNoArray) {
  // The work grows with the angles: 2000 extra angles (far beyond any
  // small table) on the section of a tilted plane are sorted, merged and
  // validated, every one of them on both surfaces.
  const SrfSpec pln = Shifted(TiltedX(Square(3, 0), 0.5), 0, 0, 2);
  Pair p(kCyl, pln);
  AG_XQD_WORK w = {};
  AG_XQP_FRAME f = {};
  f.work = &w;
  int degen = -1, st = -1;
  ASSERT_EQ(ag_x_cyl_pln_setup(p.a.get(), p.b.get(), &f, &degen, &st), 1);
  for (int i = 0; i < 2000; i++) ASSERT_EQ(ag_xqd_add_angle(&w, 0.5 + 5.0 * i / 2000.0), 1);
  ASSERT_EQ(ag_x_cyl_pln_sort(p.a.get(), p.b.get(), &f, &st), 1);
  EXPECT_GE(w.nang, 2000);
  EXPECT_EQ(w.nvalid[0], w.nang);
  for (int i = 1; i < w.nang; i++) EXPECT_GT(w.ang[i], w.ang[i - 1] + AG_XQD_ANG_TOL);
  EXPECT_NEAR(w.ang[w.nang - 1], w.ang[0] + 2 * AG_PI, 1e-12);  // the closing angle
  ag_xqd_work_free(&w);
  EXPECT_EQ(w.ang, nullptr);
}

TEST(XqdCylPln, TangentsMatchCentralDifferences) {
  const SrfSpec pln = Shifted(TiltedY(TiltedX(Square(3, 0), 0.7), 0.3), 0, 0, 2);
  Pair p(kCyl, pln);
  AG_XQD_WORK w = {};
  AG_XQP_FRAME f = {};
  f.work = &w;
  int degen = -1, st = -1;
  ASSERT_EQ(ag_x_cyl_pln_setup(p.a.get(), p.b.get(), &f, &degen, &st), 1);
  EXPECT_EQ(degen, 0);
  const double h = 1e-5;
  for (double t = 0.1; t < 6.2; t += 0.37) {
    double T[3], P0[3], P1[3], D[3];
    int ok = 0;
    EXPECT_EQ(ag_x_cyl_pln_tan(t, &f, T, &ok), 0);
    EXPECT_EQ(ok, 1);
    ag_x_cyl_pln_at(t - h, &f, P0);
    ag_x_cyl_pln_at(t + h, &f, P1);
    ag_v_sub(P1, P0, D, 3);
    ag_v_unit(D, 3);
    EXPECT_LT(ag_v_dist(T, D, 3), 1e-8) << t;
  }
  ag_xqd_work_free(&w);
}

/* ------------------------------------------------------------------------
 * Cone and plane
 * ------------------------------------------------------------------------ */
namespace {
/* A full cone with its apex at the origin, radius 1.5 at z = 3 (slope
 * 0.5). */
const SrfSpec kCone = ConeSpec(0, 1.5, 3);
}  // namespace

TEST(XqdCnePln, PlaneThroughApexAndAxisGivesTwoLinesFromTheApex) {
  const double P00[3] = {-3, 0, -1}, P10[3] = {3, 0, -1}, P01[3] = {-3, 0, 5}, P11[3] = {3, 0, 5};
  for (int order = 0; order < 2; order++) {
    const SrfSpec pln = Quad(P00, P10, P01, P11);
    Pair p(order ? pln : kCone, order ? kCone : pln);
    int st = -1;
    ASSERT_EQ(ag_x_cne_pln(p.xh, order, &st), 1);
    ASSERT_EQ(p.ncrvs(), 1);
    AG_CURVE *c = p.crv(0);
    ASSERT_EQ(c->nbs, 2);
    std::vector<double> xs;
    AG_SPLINE *bs = c->bs0;
    for (int i = 0; i < 2; i++, bs = bs->next) {
      double S[3], E[3];
      ag_bs_end_pt(bs, 0, S);
      ag_bs_end_pt(bs, 1, E);
      const double *apex = ag_v_len(S, 3) < 1e-9 ? S : E, *rim = apex == S ? E : S;
      EXPECT_LT(ag_v_len(apex, 3), 1e-9);
      EXPECT_NEAR(rim[2], 3.0, 1e-12);
      EXPECT_NEAR(rim[1], 0.0, 1e-12);
      xs.push_back(rim[0]);
    }
    std::sort(xs.begin(), xs.end());
    EXPECT_NEAR(xs[0], -1.5, 1e-12);
    EXPECT_NEAR(xs[1], 1.5, 1e-12);
    // The two lines join at the apex.
    double E0[3], S1[3];
    ag_bs_end_pt(c->bs0, 1, E0);
    ag_bs_end_pt(c->bs0->next, 0, S1);
    EXPECT_LT(ag_v_dist(E0, S1, 3), 1e-9);
  }
}

TEST(XqdCnePln, PlaneAtTheHalfAngleGivesOneParabolaArc) {
  // x - z / 2 = -1/2, parallel to the generator at angle 0.
  const double P00[3] = {-3.5, -3, -6}, P10[3] = {2.5, -3, 6}, P01[3] = {-3.5, 3, -6},
               P11[3] = {2.5, 3, 6};
  for (int order = 0; order < 2; order++) {
    const SrfSpec pln = Quad(P00, P10, P01, P11);
    Pair p(order ? pln : kCone, order ? kCone : pln);
    int st = -1;
    ASSERT_EQ(ag_x_cne_pln(p.xh, order, &st), 1);
    ASSERT_EQ(p.ncrvs(), 1);
    AG_CURVE *c = p.crv(0);
    EXPECT_EQ(c->form, 0);
    // Parabola spans: middle weights 1 (to round-off of the shoulder areas).
    AG_SPLINE *bs = c->bs0;
    do {
      ASSERT_EQ(bs->m, 2);
      for (AG_CNODE *k = bs->node0; k; k = k->next) EXPECT_NEAR(k->Pw[3], 1.0, 1e-9);
      bs = bs->next;
    } while (bs != c->bs0);
    double S[3], E[3];
    ag_bs_end_pt(c->bs0, 0, S);
    ag_bs_end_pt(c->bs0->prev, 1, E);
    // Both ends on the rim z = 3 at x = 1, y = +-sqrt(1.5^2 - 1).
    for (const double *P : {(const double *)S, (const double *)E}) {
      EXPECT_NEAR(P[2], 3.0, 1e-9);
      EXPECT_NEAR(P[0], 1.0, 1e-9);
      EXPECT_NEAR(fabs(P[1]), sqrt(1.25), 1e-9);
    }
    EXPECT_LT(WorstOff(c, p.a.get()), 4e-12);
    EXPECT_LT(WorstOff(c, p.b.get()), 4e-12);
    // Through the vertex (-1/4, 0, 1/2).
    double best = 1e9;
    const double V[3] = {-0.25, 0, 0.5};
    for (const auto &P : Samples(c, 512)) best = fmin(best, ag_v_dist(P.data(), V, 3));
    EXPECT_LT(best, 1e-3);
  }
}

TEST(XqdCnePln, ObliquePlaneGivesAClosedEllipseOnTheCone) {
  const SrfSpec pln = Shifted(TiltedX(Square(4, 0), 0.3), 0, 0, 2);
  Pair p(kCone, pln);
  int st = -1;
  ASSERT_EQ(ag_x_cne_pln(p.xh, 0, &st), 1);
  ASSERT_EQ(p.ncrvs(), 1);
  ExpectClosedChain(p.crv(0));
  EXPECT_LT(WorstOff(p.crv(0), p.a.get()), 4e-12);
  EXPECT_LT(WorstOff(p.crv(0), p.b.get()), 4e-12);
}

/* ------------------------------------------------------------------------
 * Cones against spheres, cylinders and cones
 * ------------------------------------------------------------------------ */
namespace {
/* A truncated cone about z: radius 0.5 at z = 0, 1.5 at z = 4. */
const SrfSpec kTrunc = ConeSpec(0.5, 1.5, 4);

/* Every sample of the curve within tol of both surfaces. */
void ExpectOnBoth(const Pair &p, AG_CURVE *c, double tol) {
  EXPECT_LT(WorstOff(c, p.a.get()), tol);
  EXPECT_LT(WorstOff(c, p.b.get()), tol);
}

/* Runs a solver with both orders (the solver's first surface as srfA with
 * swap 0, then as srfB with swap 1) and checks the two answers agree. */
template <typename Solve>
void BothOrders(const SrfSpec &first, const SrfSpec &second, Solve solve, int ncrvs,
                double tol, void (*check)(const Pair &, AG_CURVE *)) {
  Pair p(first, second), q(second, first);
  int st = -1;
  ASSERT_EQ(solve(p.xh, 0, &st), 1);
  ASSERT_EQ(solve(q.xh, 1, &st), 1);
  ASSERT_EQ(p.ncrvs(), ncrvs);
  ASSERT_EQ(q.ncrvs(), ncrvs);
  for (int i = 0; i < ncrvs; i++) {
    ExpectOnBoth(p, p.crv(i), tol);
    ExpectSameSet(p.crv(i), q.crv(i), 10 * tol);
    if (check) check(p, p.crv(i));
  }
}
}  // namespace

TEST(XqdSphCne, SphereOnTheAxisGivesTwoCirclesWithinFtol) {
  // (0.5 + z/4)^2 + (z - 2)^2 = 2.25: circles at z = 0.6548.. and 2.8746..
  const double zl = (3.75 - sqrt(3.75 * 3.75 - 8.5)) / 2.125;
  const double zh = (3.75 + sqrt(3.75 * 3.75 - 8.5)) / 2.125;
  static double heights[2];
  heights[0] = zl, heights[1] = zh;
  BothOrders(Shifted(SphereSpec(1.5), 0, 0, 2), kTrunc, ag_x_sph_cne, 1, 1e-6,
             [](const Pair &, AG_CURVE *c) {
               int low = 0, high = 0;
               for (const auto &P : Samples(c)) {
                 const int l = fabs(P[2] - heights[0]) < 1e-6, h = fabs(P[2] - heights[1]) < 1e-6;
                 EXPECT_TRUE(l || h) << P[2];
                 low += l, high += h;
               }
               EXPECT_GT(low, 0);
               EXPECT_GT(high, 0);
             });
}

TEST(XqdSphCne, SphereThroughTheApexSkipsTheApexBranch) {
  // Centred on the axis the sphere meets the cone in a circle and, alone,
  // the apex; centred at (1, 0, 0.4) its tangent plane at the apex cuts
  // the cone, and one loop runs through the apex.
  for (double cx : {0.0, 1.0}) {
    const double cz = cx == 0.0 ? 1.0 : 0.4;
    const double R = sqrt(cx * cx + cz * cz);
    Pair p(Shifted(SphereSpec(R), cx, 0, cz), kCone);
    AG_XQD_WORK w = {};
    AG_XQQ_FRAME f[2] = {};
    f[0].work = &w;
    int flag = -1, st = -1;
    ASSERT_EQ(ag_x_sph_cne_setup(p.a.get(), p.b.get(), f, &flag, &st), 1);
    EXPECT_EQ(flag, 1);
    // Branch +1 is the apex itself or lies on the cone's other nappe.
    for (double t = 0.05; t < 6.28; t += 0.3) {
      double P[3];
      if (!ag_x_sph_cne_at(t, &f[0], P, 1)) continue;
      EXPECT_TRUE(ag_v_len(P, 3) < 1e-9 || P[2] < 0) << t;
    }
    ag_xqd_work_free(&w);
    ASSERT_EQ(ag_x_sph_cne(p.xh, 0, &st), 1);
    ASSERT_EQ(p.ncrvs(), 1);
    AG_CURVE *c = p.crv(0);
    ExpectOnBoth(p, c, 1e-6);
    ExpectClosedChain(c);
    if (cx == 0.0) {
      // The circle z = 1.6, r = 0.8 only.
      for (const auto &P : Samples(c)) {
        EXPECT_NEAR(P[2], 1.6, 1e-6);
        EXPECT_NEAR(hypot(P[0], P[1]), 0.8, 1e-6);
      }
      ASSERT_EQ(p.npts(), 1);
      EXPECT_LT(ag_v_len(p.xh->x_pts->cp1->P, 3), 1e-9);
    } else {
      // The curve runs through the apex.
      double best = 1e9;
      for (const auto &P : Samples(c, 256)) best = fmin(best, ag_v_len(P.data(), 3));
      EXPECT_LT(best, 1e-6);
    }
  }
}

TEST(XqdCneCne, ApexOnTheOtherConeIsLeftToTheEngine) {
  // B's rim z = 0 (radius 0.5 about (0.5, 0)) passes through A's apex.
  Pair p(kCone, Shifted(kTrunc, 0.5, 0, 0));
  int st = -1;
  EXPECT_EQ(ag_x_cne_cne(p.xh, &st), 0);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(p.ncrvs(), 0);
  EXPECT_EQ(p.npts(), 0);
}

TEST(XqdCneCne, CommonApexGivesTheCommonGenerators) {
  // Two equal full cones at the origin, axes 30 degrees apart: two common
  // generators, each from the apex to the rims' common point.
  Pair p(kCone, TiltedY(kCone, AG_PI / 6));
  int st = -1;
  ASSERT_EQ(ag_x_cne_cne(p.xh, &st), 1);
  ASSERT_EQ(p.ncrvs(), 1);
  AG_CURVE *c = p.crv(0);
  ASSERT_EQ(c->nbs, 2);
  AG_SPLINE *bs = c->bs0;
  for (int i = 0; i < 2; i++, bs = bs->next) {
    double S[3], E[3];
    ag_bs_end_pt(bs, 0, S);
    ag_bs_end_pt(bs, 1, E);
    const double *far = ag_v_len(S, 3) < 1e-9 ? E : S;
    EXPECT_LT(fmin(ag_v_len(S, 3), ag_v_len(E, 3)), 1e-9);
    EXPECT_NEAR(ag_v_len(far, 3), 3.0 * sqrt(1.25), 1e-9);
    EXPECT_EQ(bs->m, 1);
  }
  ExpectOnBoth(p, c, 1e-9);
}

TEST(XqdCneCne, NearlyParallelGeneratorKeepsAFiniteRoot) {
  // g = (0, 0, 1) against the right cone x^2 + y^2 = z^2 about an axis
  // tilted just past 45 degrees: qa = -cos 2 phi = 1e-9.
  const double phi = 0.25 * AG_PI + 5e-10;
  AG_XQQ_FRAME f = {};
  const double a[3] = {sin(phi), 0, cos(phi)};
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) f.M[3 * i + j] = (i == j) - 2.0 * a[i] * a[j];
  ag_v_set3(f.A, 1, 0, 0);
  ag_v_set3(f.d, 0, 0, 1);
  ag_v_set3(f.x, 1, 0, 0);
  ag_v_set3(f.y, 0, 1, 0);
  f.k = 0.0;
  f.other_cone = 1;
  double P[3];
  // qb = -sin 2 phi < 0: branch -1 holds the finite root s = qc / 2.
  ASSERT_EQ(ag_x_qd_at(0.0, &f, P, -1), 1);
  const double qc = -cos(2 * phi) + 0.0;  // 1 - 2 sin^2 phi
  EXPECT_NEAR(P[2], 0.5 * (1 - 2 * sin(phi) * sin(phi)), 1e-18);
  (void)qc;
  double MP[3];
  for (int i = 0; i < 3; i++) MP[i] = f.M[3 * i] * P[0] + f.M[3 * i + 1] * P[1] + f.M[3 * i + 2] * P[2];
  EXPECT_LT(fabs(ag_v_dot(P, MP, 3)), 1e-15);
  EXPECT_EQ(ag_x_qd_at(0.0, &f, P, 1), 0);  // the other root is at infinity
}

TEST(XqdCylCne, CoaxialConeGivesTheCircleWithinFtol) {
  BothOrders(kCyl, kTrunc, ag_x_cyl_cne, 1, 1e-6, [](const Pair &, AG_CURVE *c) {
    ExpectClosedChain(c);
    for (const auto &P : Samples(c)) {
      EXPECT_NEAR(P[2], 2.0, 1e-6);
      EXPECT_NEAR(hypot(P[0], P[1]), 1.0, 1e-6);
    }
    AG_SPLINE *bs = c->bs0;
    do {
      EXPECT_EQ(bs->m, 3);
      bs = bs->next;
    } while (bs != c->bs0);
  });
}

TEST(XqdCylCne, GeneratorOnTheCylinderGivesOnlyTheCommonLine) {
  // Half-angle a with tan a = 1/2; the axis tilted by -a so that one
  // generator runs along +z, the apex on the cylinder at (1, 0, 1/2).
  const double a = atan(0.5);
  const SrfSpec cne = Shifted(TiltedY(kCone, -a), 1, 0, 0.5);
  for (int order = 0; order < 2; order++) {
    Pair p(order ? cne : kCyl, order ? kCyl : cne);
    int st = -1;
    ASSERT_EQ(ag_x_cyl_cne(p.xh, order, &st), 1);
    ASSERT_EQ(p.ncrvs(), 1);
    AG_CURVE *c = p.crv(0);
    ASSERT_EQ(c->nbs, 1);
    double S[3], E[3];
    ag_bs_end_pt(c->bs0, 0, S);
    ag_bs_end_pt(c->bs0, 1, E);
    const double lo = fmin(S[2], E[2]), hi = fmax(S[2], E[2]);
    EXPECT_NEAR(lo, 0.5, 1e-9);
    EXPECT_NEAR(hi, 0.5 + 3 / cos(a), 1e-9);
    EXPECT_NEAR(S[0], 1.0, 1e-9);
    EXPECT_NEAR(E[0], 1.0, 1e-9);
    EXPECT_NEAR(S[1], 0.0, 1e-9);
  }
}

namespace {
/* A thin cylinder along +x from the cone's axis out through its wall at
 * z = 2. */
SrfSpec Poker() { return Shifted(TiltedY(CylinderSpec(0.3, 3), AG_PI / 2), 0, 0, 2); }
}  // namespace

TEST(XqdCylCne, SidewaysCylinderGivesOneLoopOfBothBranches) {
  BothOrders(Poker(), kTrunc, ag_x_cyl_cne, 1, 1e-6, [](const Pair &p, AG_CURVE *c) {
    ExpectClosedChain(c);
    EXPECT_GE(c->nbs, 2);
    for (const auto &P : Samples(c)) EXPECT_GT(P[0], 0.5);
    (void)p;
  });
  // The two branches: +1 pieces run with the angle, -1 pieces against it,
  // and they meet where the generators touch the cylinder.
  Pair p(Poker(), kTrunc);
  AG_XQD_WORK w = {};
  AG_XQQ_FRAME f[2] = {};
  f[0].work = &w;
  int mode = -1, st = -1;
  ASSERT_EQ(ag_x_cyl_cne_setup(p.a.get(), p.b.get(), f, &mode, &st), 1);
  EXPECT_EQ(mode, 0);
  const int nb = ag_x_cyl_cne_branch(&f[0]);
  EXPECT_GE(nb, 2);
  for (int i = w.nang - nb; i < w.nang; i++) {
    double P[3], Q[3];
    ASSERT_EQ(ag_x_cyl_cne_at(w.ang[i], &f[0], P, 1), 1);
    ASSERT_EQ(ag_x_cyl_cne_at(w.ang[i], &f[1], Q, -1), 1);
    EXPECT_LT(ag_v_dist(P, Q, 3), 1e-4);
  }
  ag_xqd_work_free(&w);
}

TEST(XqdCylCne, TangentsMatchCentralDifferencesOnBothBranches) {
  Pair p(Poker(), kTrunc);
  AG_XQD_WORK w = {};
  AG_XQQ_FRAME f[2] = {};
  f[0].work = &w;
  int mode = -1, st = -1;
  ASSERT_EQ(ag_x_cyl_cne_setup(p.a.get(), p.b.get(), f, &mode, &st), 1);
  const double h = 1e-6;
  int tested = 0;
  // Around the generator through the poker's axis point (1, 0, 2).
  double q[3];
  const double X[3] = {1, 0, 2};
  ag_v_sub(X, f[0].A, q, 3);
  const double tc = atan2(ag_v_dot(q, f[0].x, 3), ag_v_dot(q, f[0].y, 3));
  for (double t = tc - 0.5; t < tc + 0.5; t += 0.01) {
    if (ag_x_cyl_cne_disc(t, &f[0]) < 1e-4) continue;  // near or past a branch point
    for (int b : {1, -1}) {
      const AG_XQQ_FRAME *fb = b > 0 ? &f[0] : &f[1];
      double T[3], P0[3], P1[3], D[3];
      ASSERT_EQ(ag_x_cyl_cne_tan(t, fb, T, b), 1);
      ASSERT_EQ(ag_x_cyl_cne_at(t - h, fb, P0, b), 1);
      ASSERT_EQ(ag_x_cyl_cne_at(t + h, fb, P1, b), 1);
      ag_v_sub(P1, P0, D, 3);
      ag_v_unit(D, 3);
      EXPECT_LT(ag_v_dist(T, D, 3), 1e-6) << t << " " << b;
      tested++;
    }
  }
  EXPECT_GT(tested, 4);
  ag_xqd_work_free(&w);
}

/* ------------------------------------------------------------------------
 * Conic chains and the callback fitter
 * ------------------------------------------------------------------------ */
namespace {
void SegmentCb(double t, void *, double *P, double *T, int *err) {
  ag_v_set3(P, t, 2 * t, 0);
  ag_v_set3(T, 1, 2, 0);
  *err = 0;
}
/* A cubic in the plane: turns too much for one conic. */
void CubicCb(double t, void *, double *P, double *T, int *err) {
  ag_v_set3(P, t, t * t * t, 0);
  ag_v_set3(T, 1, 3 * t * t, 0);
  *err = 0;
}
void FailCb(double, void *, double *, double *, int *err) { *err = 1; }
int HelixFit(double t, void *, double *P, double *T) {
  if (P) ag_v_set3(P, cos(t), sin(t), 0.2 * t);
  if (T) {
    ag_v_set3(T, -sin(t), cos(t), 0.2);
    ag_v_unit(T, 3);
  }
  return 0;
}
int CircleFit(double t, void *, double *P, double *T) {
  if (P) ag_v_set3(P, cos(t), sin(t), 0);
  if (T) ag_v_set3(T, -sin(t), cos(t), 0);
  return 0;
}
}  // namespace

TEST(XqdConic, StraightSegmentIsOneSpanWithItsMidpoint) {
  int st = -1;
  AG_SPLINE *bs = ag_crv_conic(0, 1, SegmentCb, nullptr, 3, &st);
  ASSERT_NE(bs, nullptr);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(bs->n, 1);
  const double *Q = bs->node0->next->Pw;
  EXPECT_NEAR(Q[0], 0.5, 1e-15);
  EXPECT_NEAR(Q[1], 1.0, 1e-15);
  EXPECT_NEAR(Q[3], 1.0, 1e-15);
  ag_db_bs(&bs);
  EXPECT_EQ(ag_crv_conic(0, 1, FailCb, nullptr, 3, &st), nullptr);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(ag_crv_conic(1, 0, SegmentCb, nullptr, 3, &st), nullptr);
}

TEST(XqdConic, TurningCurveIsHalvedAtCallbackParameters) {
  int st = -1;
  AG_SPLINE *bs = ag_crv_conic(-1, 1, CubicCb, nullptr, 2, &st);
  ASSERT_NE(bs, nullptr);
  EXPECT_GT(bs->n, 1);
  // Knots at the halving parameters: dyadic points of [-1, 1].
  for (AG_CNODE *k = bs->node0; k; k = k->next) {
    const double u = (*k->t + 1) / 2 * 1024;
    EXPECT_NEAR(u, round(u), 1e-9);
  }
  ag_db_bs(&bs);
}

TEST(XqdFit, HelixAndClosedCircleWithinTolerance) {
  int err = -1;
  AG_SPLINE *bs = ag_pcrv_fit_fn(0, 4, HelixFit, nullptr, 1e-6, &err);
  ASSERT_NE(bs, nullptr);
  EXPECT_EQ(err, 0);
  double worst = 0;
  const double t0 = *bs->node0->t, t1 = *bs->noden->t;
  for (int k = 0; k <= 400; k++) {
    double P[3];
    ag_eval_crv_pt(t0 + (t1 - t0) * k / 400, bs, P);
    const double r = hypot(P[0], P[1]);
    // Distance from the helix, through the angle of the point.
    double a = atan2(P[1], P[0]);
    double best = 1e9;
    for (int w = -1; w <= 3; w++) {
      const double t = a + 2 * AG_PI * w;
      double H[3];
      HelixFit(t, nullptr, H, nullptr);
      best = fmin(best, ag_v_dist(P, H, 3));
    }
    (void)r;
    worst = fmax(worst, best);
  }
  EXPECT_LT(worst, 1e-6);
  ag_db_bs(&bs);
  // Backwards: the same curve, the other way.
  bs = ag_pcrv_fit_fn(4, 0, HelixFit, nullptr, 1e-6, &err);
  ASSERT_NE(bs, nullptr);
  EXPECT_EQ(ag_pcrv_fit_rev(), 0) << "the direction flag is given back";
  double S[3];
  ag_bs_end_pt(bs, 0, S);
  EXPECT_NEAR(S[2], 0.8, 1e-12);
  ag_db_bs(&bs);
  bs = ag_pcrv_fit_fn(0, 2 * AG_PI, CircleFit, nullptr, 1e-6, &err);
  ASSERT_NE(bs, nullptr);
  EXPECT_EQ(bs->form, 1);
  const double c0 = *bs->node0->t, c1 = *bs->noden->t;
  for (int k = 0; k <= 200; k++) {
    double P[3];
    ag_eval_crv_pt(c0 + (c1 - c0) * k / 200, bs, P);
    EXPECT_NEAR(hypot(P[0], P[1]), 1.0, 1e-6);
  }
  ag_db_bs(&bs);
}

/* ------------------------------------------------------------------------
 * Through the special-case dispatch
 * ------------------------------------------------------------------------ */
TEST(XqdSpec, QuadricSectionRowsAreHandledInBothOrders) {
  const double P00[3] = {-3, 0, -1}, P10[3] = {3, 0, -1}, P01[3] = {-3, 0, 5}, P11[3] = {3, 0, 5};
  const double a = atan(0.5);
  struct Row {
    const char *name;
    SrfSpec a, b;
    int ncrvs;
    double tol;
  } rows[] = {
      {"cylinder/plane circle", kCyl, Square(3, 2), 1, 4e-12},
      {"cylinder/tilted plane", kCyl, Shifted(TiltedX(Square(3, 0), AG_PI / 4), 0, 0, 2), 1, 4e-12},
      {"cone/plane through axis", kCone, Quad(P00, P10, P01, P11), 1, 1e-12},
      {"coaxial cylinder/cone", kCyl, kTrunc, 1, 1e-6},
      {"sphere/cone", Shifted(SphereSpec(1.5), 0, 0, 2), kTrunc, 1, 1e-6},
      {"cylinder/cone common line", kCyl, Shifted(TiltedY(kCone, -a), 1, 0, 0.5), 1, 1e-9},
      {"cone/cone common apex", kCone, TiltedY(kCone, AG_PI / 6), 1, 1e-9},
  };
  for (const Row &r : rows)
    for (int order = 0; order < 2; order++) {
      Pair p(order ? r.b : r.a, order ? r.a : r.b);
      int st = -1;
      EXPECT_EQ(ag_xss_spec(p.xh, 1e-6, &st), 1) << r.name << " " << order;
      EXPECT_EQ(st, 0);
      ASSERT_EQ(p.ncrvs(), r.ncrvs) << r.name << " " << order;
      ExpectOnBoth(p, p.crv(0), r.tol);
    }
}

TEST(XqdSpec, ConeWithItsApexOnTheOtherIsNotHandled) {
  Pair p(kCone, Shifted(kTrunc, 0.5, 0, 0));
  int st = -1;
  EXPECT_EQ(ag_xss_spec(p.xh, 1e-6, &st), 0);
  EXPECT_EQ(p.ncrvs(), 0);
}
