/* test_xss_poles.cpp: intersection branches at poles.  Two cones with a
 * common apex against their analytic common generators (nodes, codes at
 * knots, normals, cursors kept), cones that share no direction, the
 * fallback for wide cones, the second-order branch directions against a
 * traced intersection of a sphere pole and a cone apex, the perspective
 * projection of splines, and the direction spline of a rational pole
 * against a plane through the pole. */
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "af_malloc_fail.h"
#include "ag/ag.h"
#include "ag_tef_int.h"
#include "analytic_fixtures.h"
#include "srf_fixtures.h"

namespace {

typedef std::vector<double> Vec;

const double kDeg = AG_PI / 180.0;

Vec Unit(Vec a) {
  ag_v_unit(a.data(), 3);
  return a;
}
Vec Cross(const Vec &a, const Vec &b) {
  Vec c(3);
  ag_v_cross(a.data(), b.data(), c.data());
  return c;
}
double Dot(const Vec &a, const Vec &b) { return ag_v_dot(a.data(), b.data(), 3); }
/* |unit(a) x unit(b)|: 0 for parallel vectors. */
double Skew(const double *a, const double *b) {
  const Vec ua = Unit(Vec(a, a + 3)), ub = Unit(Vec(b, b + 3));
  return ag_v_len(Cross(ua, ub).data(), 3);
}

/* A cone with its apex at the origin (its v_lo side collapsed), unit axis
 * a, half-angle alpha (degrees), base at height h along a at v = 1; u runs
 * about the axis through the break angles (degrees from e1 = (a x x) x a
 * toward e2 = unit(a x x), arcs below 180 each), the knots being the
 * angles in radians.  Closed in u when the breaks span a full turn. */
SrfPtr ApexCone(const Vec &axis, double alpha, const std::vector<double> &deg, double h = 1.0) {
  const Vec a = Unit(axis), e2 = Unit(Cross(a, {1, 0, 0})), e1 = Cross(e2, a);
  const double rho = h * tan(alpha * kDeg);
  std::vector<double> breaks;
  for (double d : deg) breaks.push_back(d * kDeg);
  SrfSpec s = GridSpec(3, 2, 1, breaks, {0, 1}, [&](int i, int j) {
    const size_t k = (size_t)i / 2;
    double th = breaks[k], r = rho, w = 1.0;
    if (i % 2) {
      const double half = 0.5 * (breaks[k + 1] - breaks[k]);
      th += half;
      w = cos(half);
      r /= w;
    }
    Vec p(4, 0.0);
    for (int c = 0; c < 3; c++)
      p[(size_t)c] = j ? h * a[(size_t)c] + r * (cos(th) * e1[(size_t)c] + sin(th) * e2[(size_t)c]) : 0.0;
    p[3] = w;
    return p;
  }, 1, 2, 1);
  s.stype = AG_SRF_CONE;
  s.polev = 1;
  if (fabs(deg.back() - deg.front() - 360.0) < 1e-12) s.formu = 1;
  return ReadSurface(s);
}

std::vector<AG_XSS_SING *> Chain(AG_XSS_SING *first) {
  std::vector<AG_XSS_SING *> v;
  for (AG_XSS_SING *n = first; n; n = n->next) v.push_back(n);
  return v;
}

/* Partials S, Su, Sv of s at uv. */
void Partials(AG_SURFACE *s, const double *uv, double *P, double *Su, double *Sv) {
  ASSERT_GE(ag_eval_srf_d1(uv[0], uv[1], s, P, Su, Sv), 0);
}

/* What every node of two apex cones (side 0 of each) must show: T along
 * both cones at their common apex, each surface's cross-side derivative
 * along T, the generators as parameter directions, the normals of the
 * surfaces just off the apex, and the cross and sign codes. */
void CheckConeNode(const AG_XSS_SING *n, AG_SURFACE *A, const Vec &a, double ca, AG_SURFACE *B,
                   const Vec &b, double cb) {
  EXPECT_EQ(n->kind, 2);
  EXPECT_EQ(n->degenerate, 0);
  EXPECT_EQ(n->zero_kind, 99);
  EXPECT_EQ(n->reserved, 99);
  const Vec T(n->T, n->T + 3);
  EXPECT_NEAR(ag_v_len(n->T, 3), 1.0, 1e-14);
  EXPECT_NEAR(Dot(T, Unit(a)), ca, 1e-9);
  EXPECT_NEAR(Dot(T, Unit(b)), cb, 1e-9);
  EXPECT_EQ(n->uvA[1], 0.0);
  EXPECT_EQ(n->uvB[1], 0.0);
  EXPECT_EQ(n->vcodeA, -2);
  EXPECT_EQ(n->vcodeB, -2);
  double P[3], Su[3], Sv[3];
  Partials(A, n->uvA, P, Su, Sv);
  EXPECT_LT(Skew(Sv, n->T), 1e-9);
  EXPECT_GT(ag_v_dot(Sv, n->T, 3), 0.0);
  Partials(B, n->uvB, P, Su, Sv);
  EXPECT_LT(Skew(Sv, n->T), 1e-9);
  EXPECT_GT(ag_v_dot(Sv, n->T, 3), 0.0);
  // Generators are the lines u = const.
  EXPECT_NEAR(n->duvA[0], 0.0, 1e-9);
  EXPECT_NEAR(n->duvA[1], 1.0, 1e-9);
  EXPECT_NEAR(n->duvB[0], 0.0, 1e-9);
  EXPECT_NEAR(n->duvB[1], 1.0, 1e-9);
  // The normals along the branch are the surfaces' normals beside it.
  double N[3];
  ASSERT_GE(ag_eval_srf_nrm(n->uvA[0], 0.01, A, N), 0);
  EXPECT_LT(ag_v_dist(N, n->NA, 3), 1e-9);
  ASSERT_GE(ag_eval_srf_nrm(n->uvB[0], 0.01, B, N), 0);
  EXPECT_LT(ag_v_dist(N, n->NB, 3), 1e-9);
  double c[3];
  ag_v_cross(n->NB, n->NA, c);
  EXPECT_EQ(n->cross, ag_v_dot(c, n->T, 3) > 0 ? 1 : -1);
  EXPECT_NE(n->beforeA, 0);
  EXPECT_EQ(n->afterA, -n->beforeA);
  EXPECT_EQ(n->afterB, -n->beforeB);
}

const std::vector<double> kQuarters = {0, 90, 180, 270, 360};

/* Axes and the common directions of the crossing cones: A about z, B
 * tilted by 40 degrees in the x-z plane, both of half-angle 30; the two
 * common generators lie at azimuth +-phi about A's axis and psi, -psi
 * about B's (degrees from e1 as ApexCone sets it). */
struct Crossing {
  const double beta = 40 * kDeg, alpha = 30 * kDeg;
  const Vec a = {0, 0, 1}, b = {sin(40 * kDeg), 0, cos(40 * kDeg)};
  double phi, psi;
  Crossing() {
    phi = acos((cos(alpha) - cos(beta) * cos(alpha)) / (sin(beta) * sin(alpha))) / kDeg;
    const Vec d = {sin(alpha) * cos(phi * kDeg), sin(alpha) * sin(phi * kDeg), cos(alpha)};
    const Vec e1 = {cos(beta), 0, -sin(beta)}, e2 = {0, 1, 0};
    psi = atan2(Dot(d, e2), Dot(d, e1)) / kDeg;
  }
};

TEST(XssPoles, ConesWithACommonApexBranchAlongTheirCommonGenerators) {
  const Crossing x;
  SrfPtr A = ApexCone(x.a, 30, kQuarters), B = ApexCone(x.b, 30, kQuarters);
  ASSERT_TRUE(A && B);
  AG_SNODE *ca = ag_snode_at(A.get(), 2, 0), *cb = ag_snode_at(B.get(), 1, 0);
  A->node = ca;
  B->node = cb;
  int st = -1;
  AG_XSS_SING *chain = ag_xss_sing_poles(A.get(), 0, B.get(), 0, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(A->node, ca);
  EXPECT_EQ(B->node, cb);
  const std::vector<AG_XSS_SING *> nodes = Chain(chain);
  ASSERT_EQ(nodes.size(), 2u);
  for (AG_XSS_SING *n : nodes) {
    CheckConeNode(n, A.get(), x.a, cos(x.alpha), B.get(), x.b, cos(x.alpha));
    EXPECT_EQ(n->ucodeA, 0);
    EXPECT_EQ(n->ucodeB, 0);
  }
  // Mirror images in the x-z plane, crossing the other way round.
  EXPECT_NEAR(nodes[0]->T[1], -nodes[1]->T[1], 1e-9);
  EXPECT_EQ(nodes[0]->cross, -nodes[1]->cross);
  ag_xss_sing_chain_free(&chain);
}

TEST(XssPoles, DirectionsOnKnotsGiveANodePerSpanPair) {
  const Crossing x;
  // A's breaks at both common generators; then B's too.
  const std::vector<double> kneesA = {0, x.phi, 180, 360 - x.phi, 360};
  const std::vector<double> kneesB = {0, x.psi, 360 - x.psi, 360};
  SrfPtr A = ApexCone(x.a, 30, kneesA), B = ApexCone(x.b, 30, kQuarters),
         B2 = ApexCone(x.b, 30, kneesB);
  ASSERT_TRUE(A && B && B2);
  int st = -1;
  AG_XSS_SING *chain = ag_xss_sing_poles(A.get(), 0, B.get(), 0, &st);
  EXPECT_EQ(st, 0);
  std::vector<AG_XSS_SING *> nodes = Chain(chain);
  ASSERT_EQ(nodes.size(), 4u);
  for (size_t i = 0; i < 4; i += 2) {
    EXPECT_EQ(nodes[i]->ucodeA, 1);
    EXPECT_EQ(nodes[i + 1]->ucodeA, -1);
    EXPECT_EQ(nodes[i]->uvA[0], nodes[i + 1]->uvA[0]);
    EXPECT_EQ(nodes[i]->ucodeB, 0);
    const double knot = (i ? 360 - x.phi : x.phi) * kDeg;
    EXPECT_EQ(nodes[i]->uvA[0], knot);
    for (size_t j = i; j < i + 2; j++)
      CheckConeNode(nodes[j], A.get(), x.a, cos(x.alpha), B.get(), x.b, cos(x.alpha));
  }
  ag_xss_sing_chain_free(&chain);
  chain = ag_xss_sing_poles(A.get(), 0, B2.get(), 0, &st);
  EXPECT_EQ(st, 0);
  nodes = Chain(chain);
  ASSERT_EQ(nodes.size(), 8u);
  const int codes[4][2] = {{1, 1}, {-1, -1}, {-1, 1}, {1, -1}};
  for (size_t i = 0; i < 8; i++) {
    EXPECT_EQ(nodes[i]->ucodeA, codes[i % 4][0]) << i;
    EXPECT_EQ(nodes[i]->ucodeB, codes[i % 4][1]) << i;
    CheckConeNode(nodes[i], A.get(), x.a, cos(x.alpha), B2.get(), x.b, cos(x.alpha));
  }
  ag_xss_sing_chain_free(&chain);
}

/* 1 when the control points of side 0's direction spline of s take both
 * signs in every coordinate. */
bool StraddlesEveryCoordinate(AG_SURFACE *s) {
  AG_SPLINE *D = ag_xss_side_dir_bs(s, 0);
  if (!D) return false;
  bool all = true;
  for (int c = 0; c < 3; c++) {
    bool neg = false, pos = false;
    for (AG_CNODE *x = D->node0; x; x = x->next) {
      if (!x->Pw) continue;
      neg |= x->Pw[c] < 0;
      pos |= x->Pw[c] > 0;
    }
    all &= neg && pos;
  }
  ag_db_bs(&D);
  return all;
}

TEST(XssPoles, ConesSharingNoDirectionGiveNothing) {
  const Vec diag = {1, 1, 1}, anti = {-1, -1, -1};
  struct Row {
    Vec a, b;
    double alpha;
    bool fallback;
  };
  const Row rows[] = {
      {{0, 0, 1}, {0, 0, -1}, 30, false},  // opposite half-spaces of z
      {diag, anti, 60, true},              // wide cones: the circle misses the plane
  };
  for (const Row &r : rows) {
    SrfPtr A = ApexCone(r.a, r.alpha, kQuarters), B = ApexCone(r.b, r.alpha, kQuarters);
    ASSERT_TRUE(A && B);
    EXPECT_EQ(StraddlesEveryCoordinate(A.get()) && StraddlesEveryCoordinate(B.get()), r.fallback);
    A->node = A->node0;
    B->node = nullptr;
    int st = -1;
    EXPECT_EQ(ag_xss_sing_poles(A.get(), 0, B.get(), 0, &st), nullptr);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(A->node, A->node0);
    EXPECT_EQ(B->node, nullptr);
  }
}

TEST(XssPoles, SidesThatAreNotCollapsed) {
  SrfPtr A = ApexCone({0, 0, 1}, 30, kQuarters), B = ApexCone({0, 1, 1}, 30, kQuarters);
  ASSERT_TRUE(A && B);
  AG_SNODE *ca = ag_snode_at(A.get(), 1, 0), *cb = ag_snode_at(B.get(), 3, 0);
  A->node = ca;
  B->node = cb;
  const int rows[][3] = {{2, 0, 1}, {0, 2, 2}, {1, 0, 1}, {0, 3, 2}, {4, 0, 1}};
  for (const auto &r : rows) {
    int st = 0;
    EXPECT_EQ(ag_xss_sing_poles(A.get(), r[0], B.get(), r[1], &st), nullptr);
    EXPECT_EQ(st, r[2]) << r[0] << " " << r[1];
    EXPECT_EQ(A->node, ca);
    EXPECT_EQ(B->node, cb);
  }
}

TEST(XssPoles, WideConesUseTheFallbackWithBsOwnSideParameter) {
  const Vec a = {1, 1, 1}, b = {1, 1, -1};
  SrfPtr A = ApexCone(a, 60, kQuarters), B = ApexCone(b, 60, kQuarters);
  ASSERT_TRUE(A && B);
  ASSERT_TRUE(StraddlesEveryCoordinate(A.get()) && StraddlesEveryCoordinate(B.get()));
  int st = -1;
  AG_XSS_SING *chain = ag_xss_sing_poles(A.get(), 0, B.get(), 0, &st);
  EXPECT_EQ(st, 0);
  const std::vector<AG_XSS_SING *> nodes = Chain(chain);
  ASSERT_EQ(nodes.size(), 2u);
  for (AG_XSS_SING *n : nodes) CheckConeNode(n, A.get(), a, 0.5, B.get(), b, 0.5);
  ag_xss_sing_chain_free(&chain);
}

TEST(XssPoles, FailedAllocationsGiveStatusThreeAndNothingElse) {
  const Crossing x;
  SrfPtr A = ApexCone(x.a, 30, kQuarters), B = ApexCone(x.b, 30, kQuarters);
  SrfPtr W1 = ApexCone({1, 1, 1}, 60, kQuarters), W2 = ApexCone({1, 1, -1}, 60, kQuarters);
  ASSERT_TRUE(A && B && W1 && W2);
  const std::pair<AG_SURFACE *, AG_SURFACE *> pairs[] = {{A.get(), B.get()}, {W1.get(), W2.get()}};
  for (const auto &pr : pairs) {
    AG_SNODE *ca = ag_snode_at(pr.first, 1, 0), *cb = ag_snode_at(pr.second, 2, 0);
    bool fired = true;
    int failed = 0;
    for (int nth = 1; fired && nth < 5000; nth++) {
      pr.first->node = ca;
      pr.second->node = cb;
      int st = -1;
      AG_XSS_SING *chain;
      {
        MallocFailure fail(nth);
        chain = ag_xss_sing_poles(pr.first, 0, pr.second, 0, &st);
        fired = fail.fired();
      }
      EXPECT_EQ(pr.first->node, ca);
      EXPECT_EQ(pr.second->node, cb);
      if (st) {
        failed++;
        EXPECT_EQ(st, 3) << nth;
        EXPECT_EQ(chain, nullptr) << nth;
      } else {
        EXPECT_EQ(Chain(chain).size(), 2u) << nth;
      }
      ag_xss_sing_chain_free(&chain);
    }
    EXPECT_FALSE(fired);
    EXPECT_GT(failed, 0);
  }
}

/* The intersection of the sphere (its u_lo pole at the origin) with the
 * cone P . b = c |P| near the pole: at u = sigma, the v near s where the
 * sphere meets the cone. */
double SphereConeV(AG_SURFACE *sph, double sigma, double s, const Vec &b, double c) {
  auto g = [&](double v) {
    Vec P(3);
    ag_eval_srf_pt(sigma, v, sph, P.data());
    const double d = Dot(P, b);
    return d * d - c * c * Dot(P, P);
  };
  double lo = s - 0.05, hi = s + 0.05, glo = g(lo);
  EXPECT_LT(glo * g(hi), 0.0);
  for (int k = 0; k < 100; k++) {
    const double m = 0.5 * (lo + hi), gm = g(m);
    if ((gm < 0) == (glo < 0)) {
      lo = m;
      glo = gm;
    } else {
      hi = m;
    }
  }
  return 0.5 * (lo + hi);
}

TEST(XssPoles, SecondOrderDirectionsFollowTheTracedBranch) {
  // A unit sphere whose south pole (its u_lo side) is the apex of a cone
  // of half-angle 45 degrees tilted 60 degrees from the vertical: the
  // sphere's tangent "cone" is its tangent plane, crossed by two of the
  // cone's generators, and the intersection curves bend on the sphere.
  SrfSpec ss = SphereSpec(1.0);
  ss.formv = 1;
  SrfPtr A = ReadSurface(ss);
  ASSERT_TRUE(A);
  const double up[3] = {0, 0, 1};
  ASSERT_EQ(ag_srf_translate(A.get(), up), 0);
  const Vec b = Unit({sin(60 * kDeg), 0, cos(60 * kDeg)});
  SrfPtr B = ApexCone(b, 45, kQuarters);
  ASSERT_TRUE(B);
  int st = -1;
  AG_XSS_SING *chain = ag_xss_sing_poles(A.get(), 3, B.get(), 0, &st);
  EXPECT_EQ(st, 0);
  const std::vector<AG_XSS_SING *> nodes = Chain(chain);
  ASSERT_EQ(nodes.size(), 2u);
  for (AG_XSS_SING *n : nodes) {
    EXPECT_EQ(n->kind, 2);
    EXPECT_NEAR(n->T[2], 0.0, 1e-9);
    EXPECT_NEAR(Dot(Vec(n->T, n->T + 3), b), cos(45 * kDeg), 1e-9);
    EXPECT_EQ(n->uvA[0], 0.0);
    EXPECT_EQ(n->ucodeA, -2);
    // The rate dv/du of the traced branch at the pole, extrapolated from
    // two small steps.
    const double s = n->uvA[1], h = 1e-3;
    const double r1 = (SphereConeV(A.get(), h, s, b, cos(45 * kDeg)) - s) / h;
    const double r2 = (SphereConeV(A.get(), h / 2, s, b, cos(45 * kDeg)) - s) / (h / 2);
    const double rate = 2 * r2 - r1;
    ASSERT_GT(fabs(rate), 0.05) << "the branch must bend for the test to tell";
    // Side 3's rule: the direction (1, r), made unit.
    ASSERT_GT(n->duvA[0], 0.0);
    EXPECT_NEAR(n->duvA[1] / n->duvA[0], rate, 1e-4);
  }
  ag_xss_sing_chain_free(&chain);
}

/* ------------------------------------------------------------------------
 * Perspective projection
 * ------------------------------------------------------------------------ */

/* A cubic spline of two spans in 3D (rational with the given weights when
 * there are any), its first coordinate in [1, 3] or negated. */
AG_SPLINE *Cubic(const std::vector<double> &w, double sign) {
  const int rat = w.empty() ? 0 : 1;
  AG_SPLINE *bs = ag_bld_bs_kn(3, nullptr, nullptr, 0, 3, 2, rat, 0, 1);
  if (!bs) return nullptr;
  const double pts[5][3] = {{1, 0, 2}, {2, 1, -1}, {3, 2, 0.5}, {2, -1, 1}, {1.5, 0.5, -2}};
  int k = 0;
  for (AG_CNODE *c = bs->node0; c && k < 5; c = c->next, k++) {
    ag_v_copy(pts[k], c->Pw, 3);
    c->Pw[0] *= sign;
    if (rat) c->Pw[3] = w[(size_t)k];
  }
  return bs;
}

TEST(BsCoordProj, SamplesArePerspectiveDivisions) {
  struct Row {
    std::vector<double> w;
    double sign;
    int i;
  };
  const Row rows[] = {{{}, 1, 0}, {{}, -1, 0}, {{0.5, 2, 1, 0.7, 1.5}, 1, 0},
                      {{0.5, 2, 1, 0.7, 1.5}, -1, 0}};
  for (const Row &r : rows) {
    AG_SPLINE *bs = Cubic(r.w, r.sign);
    ASSERT_NE(bs, nullptr);
    AG_SPLINE *p = ag_bs_coord_proj(bs, r.i);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->dim, 2);
    EXPECT_EQ(p->rat, -1);
    EXPECT_EQ(p->m, 3);
    EXPECT_EQ(p->n, 2);
    // The weight at the start is made positive.
    EXPECT_GT(p->node0->Pw[2], 0.0);
    for (int k = 0; k <= 20; k++) {
      const double t = 2.0 * k / 20;
      double X[3], Y[2];
      double *ox[1] = {X}, *oy[1] = {Y};
      ASSERT_GE(ag_bs_eval_slot(t, bs, 1, 0, ox), 0);
      ASSERT_GE(ag_bs_eval_slot(t, p, 1, 0, oy), 0);
      EXPECT_NEAR(Y[0], X[1] / X[0], 1e-12) << t;
      EXPECT_NEAR(Y[1], X[2] / X[0], 1e-12) << t;
    }
    ag_db_bs(&p);
    ag_db_bs(&bs);
  }
  AG_SPLINE *bs = Cubic({}, 1);
  EXPECT_EQ(ag_bs_coord_proj(bs, -1), nullptr);
  EXPECT_EQ(ag_bs_coord_proj(bs, 3), nullptr);
  AG_SPLINE *p = ag_bs_coord_proj(bs, 2);
  ASSERT_NE(p, nullptr);
  AG_SPLINE *q = ag_bs_coord_proj(p, 1);  // a rational plane curve
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->dim, 1);
  EXPECT_EQ(ag_bs_coord_proj(q, 0), nullptr) << "dimension 1";
  EXPECT_EQ(ag_bs_coord_proj(nullptr, 0), nullptr);
  ag_db_bs(&q);
  ag_db_bs(&p);
  ag_db_bs(&bs);
}

/* ------------------------------------------------------------------------
 * A pole lying on a surface: the direction spline of a rational pole row
 * ------------------------------------------------------------------------ */

TEST(XssSingPt, RationalPoleBranchesLieInAPlaneThroughTheAxis) {
  // The sphere's pole rows carry the circle's weights, which vary along
  // the row.  A plane through the axis at 30 degrees to the net's first
  // meridian.
  SrfPtr A = ReadSurface(SphereSpec(1.0));
  ASSERT_TRUE(A);
  const Vec m = {cos(30 * kDeg), sin(30 * kDeg), 0}, n = {-sin(30 * kDeg), cos(30 * kDeg), 0};
  double P[4][3];
  for (int k = 0; k < 4; k++)
    for (int c = 0; c < 3; c++) P[k][c] = ((k & 1) ? 2 : -2) * m[(size_t)c] + (c == 2 ? ((k & 2) ? 2 : -2) : 0);
  SrfPtr B = ReadSurface(QuadSpec(P[0], P[1], P[2], P[3], AG_SRF_PLANE));
  ASSERT_TRUE(B);
  B->node = B->node0;
  const double delta = 1e-2;
  auto off_pole = [&](double s) {
    Vec Q(3);
    ag_eval_srf_pt(delta, s, A.get(), Q.data());
    return fabs(Dot(Q, n));
  };
  int st = -1;
  AG_XSS_SING *chain = ag_xss_sing_pt(A.get(), 3, B.get(), 0.5, 0.25, &st);
  EXPECT_EQ(st, 0);
  const std::vector<AG_XSS_SING *> nodes = Chain(chain);
  ASSERT_EQ(nodes.size(), 2u);
  for (AG_XSS_SING *x : nodes) {
    EXPECT_EQ(x->kind, 1);
    EXPECT_LT(off_pole(x->uvA[1]), 1e-9) << x->uvA[1];
  }
  ag_xss_sing_chain_free(&chain);
  // The direction spline itself: along the cross-side derivative
  // everywhere, and its zeros against the plane normal give the same
  // meridians.
  AG_SPLINE *D = ag_xss_side_dir_bs(A.get(), 3);
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->rat, 0);
  auto dir = [&](double s) {
    Vec d(3);
    double *out[1] = {d.data()};
    ag_bs_eval_slot(s, D, 1, 0, out);
    return d;
  };
  for (int k = 0; k <= 40; k++) {
    const double s = 4.0 * k / 40;
    double Q[3], Su[3], Sv[3];
    ASSERT_GE(ag_eval_srf_d1(0.0, s, A.get(), Q, Su, Sv), 0);
    const Vec d = dir(s);
    EXPECT_LT(Skew(d.data(), Su), 1e-12) << s;
    EXPECT_GT(ag_v_dot(d.data(), Su, 3), 0.0);
  }
  int roots = 0;
  for (int k = 0; k < 400; k++) {
    double lo = 4.0 * k / 400, hi = 4.0 * (k + 1) / 400;
    double flo = Dot(dir(lo), n), fhi = Dot(dir(hi), n);
    if ((flo < 0) == (fhi < 0)) continue;
    for (int it = 0; it < 80; it++) {
      const double mid = 0.5 * (lo + hi), fm = Dot(dir(mid), n);
      if ((fm < 0) == (flo < 0)) {
        lo = mid;
        flo = fm;
      } else {
        hi = mid;
      }
    }
    roots++;
    EXPECT_LT(off_pole(0.5 * (lo + hi)), 1e-9);
  }
  EXPECT_EQ(roots, 2);
  ag_db_bs(&D);
  EXPECT_EQ(ag_xss_side_dir_bs(A.get(), 4), nullptr);
  EXPECT_EQ(ag_xss_side_dir_bs(nullptr, 0), nullptr);
}

}  // namespace
