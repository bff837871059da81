/* test_ssx_hard.cpp: the general engine on hard pairs, stored types
 * cleared so that no closed form answers: touching caps and cylinders,
 * loops shrinking toward a touching point, a great circle through both
 * poles of a sphere, a closed cylinder cut across its axis and along its
 * seam, and a surface against itself. */
#include <gtest/gtest.h>
#include <math.h>

#include <string>
#include <vector>

#include "analytic_fixtures.h"
#include "ssx_entry_fixtures.h"
#include "xss_fixtures.h"

namespace {

/* The engine fills the kernel's caches of Bezier pieces and boxes; they
 * are emptied after the suite so that later tests meet the allocator. */
class SsxHard : public ::testing::Test {
 protected:
  static void TearDownTestSuite() {
    ag_bibez_cache_free();
    ag_bez_cache_free();
    ag_box_cache_free();
  }
};


struct SsxHardRun {
  int st = 0, n = 0, nclosed = 0;
  double len = 0.0, dev = 0.0;
  std::vector<std::vector<double>> pts;
};

SsxHardRun SsxHardDo(const SrfSpec &a, const SrfSpec &b) {
  SsxHardRun r;
  Pair p(a, b);
  if (!p.xh) return r;
  ag_x_surf_surf(p.xh, 1e-6, nullptr, 1, &r.st);
  r.n = p.xh->x_crvs ? p.xh->x_crvs->n : 0;
  for (int i = 0; i < r.n; i++) {
    AG_CURVE *c = p.crv(i);
    r.nclosed += SsxCrvClosed(c);
    r.len += SsxCrvLength(c);
    r.dev = fmax(r.dev, fmax(SsxCrvDistSrf(c, p.a.get()), SsxCrvDistSrf(c, p.b.get())));
  }
  if (p.xh->x_pts && p.xh->x_pts->n)
    for (AG_CPOINT *q = p.xh->x_pts->cp1; q; q = q->next) {
      r.pts.push_back({q->P[0], q->P[1], q->P[2]});
      if (q == p.xh->x_pts->cpn) break;
    }
  return r;
}

SrfSpec SsxHardCap() {
  const double capx[4] = {1, 0, -1, 0}, capy[4] = {0, 0, -1, 0};
  return SsxGraphSpec(capx, capy, -1, 1, -1, 1, 1, 1);
}

/* A touching point only: no curve, the point once. */
TEST_F(SsxHard, TouchingPairsGiveTheirPointOnce) {
  const double up[4] = {1, 0, 1, 0}, y2[4] = {0, 0, 1, 0};
  const SrfSpec cyl = CylinderSpec(1, 4);
  const SrfSpec cylx = Shifted(TiltedY(cyl, M_PI / 2), -2, 0, 0);
  const SrfSpec cyly = Shifted(TiltedX(cyl, -M_PI / 2), 0, -2, 2);
  struct Row {
    const char *name;
    SrfSpec a, b;
  } rows[] = {
      {"cap and its tangent plane", SsxHardCap(), SsxPlaneZ(1, -2, 2, -2, 2)},
      {"cap and the upward paraboloid", SsxHardCap(), SsxGraphSpec(up, y2, -1, 1, -1, 1, 1, 1)},
      // Two analytic cylinders touching: the closed form gives the point and
      // the engine must not add it again.
      {"skew cylinders touching", cylx, cyly},
  };
  const double Q[3] = {0, 0, 1};
  for (const Row &r : rows)
    for (int o = 0; o < 2; o++) {
      SCOPED_TRACE(std::string(r.name) + (o ? " (B, A)" : " (A, B)"));
      const SsxHardRun x = o ? SsxHardDo(r.b, r.a) : SsxHardDo(r.a, r.b);
      EXPECT_EQ(x.st, 0);
      EXPECT_EQ(x.n, 0);
      ASSERT_EQ(x.pts.size(), 1u);
      EXPECT_LT(ag_v_dist(x.pts[0].data(), Q, 3), 1e-6);
    }
}

/* Closed curves of exact length, in both orders. */
TEST_F(SsxHard, LoopsAndGreatCirclesCloseWithoutGaps) {
  SrfSpec cylc = SsxUntyped(Shifted(CylinderSpec(1, 4), 0, 0, -2));
  cylc.formu = 1;
  struct Row {
    const char *name;
    SrfSpec a, b;
    int n, closed;
    double len;
  } rows[] = {
      {"cap and z = 1 - 1e-2", SsxHardCap(), SsxPlaneZ(1 - 1e-2, -2, 2, -2, 2), 1, 1,
       2 * M_PI * 0.1},
      {"sphere and the plane through both poles", SsxUntyped(SphereSpec(1)),
       SsxPlaneX(0, -2, 2, -2, 2), 1, 1, 2 * M_PI},
      {"closed cylinder across its axis", cylc, SsxPlaneZ(0.5, -2, 2, -2, 2), 1, 1, 2 * M_PI},
      // The plane y = 0 holds the seam line x = 1 and the line x = -1.
      {"closed cylinder along its seam", cylc, TiltedX(SsxPlaneZ(0, -2, 2, -3, 3), M_PI / 2), 2,
       0, 8.0},
  };
  for (const Row &r : rows)
    for (int o = 0; o < 2; o++) {
      SCOPED_TRACE(std::string(r.name) + (o ? " (B, A)" : " (A, B)"));
      const SsxHardRun x = o ? SsxHardDo(r.b, r.a) : SsxHardDo(r.a, r.b);
      EXPECT_EQ(x.st, 0);
      EXPECT_EQ(x.n, r.n);
      EXPECT_EQ(x.nclosed, r.closed);
      EXPECT_NEAR(x.len, r.len, 1e-5 * r.len);
      EXPECT_LT(x.dev, 1e-6);
    }
}

/* A quarter of a plane through the sphere's axis whose side passes
 * through a pole: one quarter circle from the pole to the plane's far
 * side, in both orders (the pole on B is met from the plane's side and
 * from the sphere's collapsed side, one point).  The quarters y = 0 hold
 * the seam x > 0; the quarter x = 0 lies on the knot line of the sphere's
 * u = pi/2. */
TEST_F(SsxHard, QuarterPlaneFromAPoleGivesTheQuarterCircle) {
  struct Row {
    const char *name;
    SrfSpec plane;
    double end[3];
  } rows[] = {
      {"y = 0 up, along the seam", TiltedX(SsxPlaneZ(0, 0, 2, 0, 2), M_PI / 2), {1, 0, 0}},
      {"y = 0 down, along the seam", TiltedX(SsxPlaneZ(0, 0, 2, -2, 0), M_PI / 2), {1, 0, 0}},
      {"x = 0 up, along a knot line", SsxPlaneX(0, 0, 2, 0, 2), {0, 1, 0}},
  };
  for (const Row &r : rows)
    for (int o = 0; o < 2; o++) {
      SCOPED_TRACE(std::string(r.name) + (o ? " (plane, sphere)" : " (sphere, plane)"));
      const SrfSpec sph = SsxUntyped(SphereSpec(1));
      const SsxHardRun x = o ? SsxHardDo(r.plane, sph) : SsxHardDo(sph, r.plane);
      EXPECT_EQ(x.st, 0);
      ASSERT_EQ(x.n, 1);
      EXPECT_EQ(x.nclosed, 0);
      EXPECT_NEAR(x.len, M_PI / 2, 1e-6);
      EXPECT_LT(x.dev, 1e-6);
      EXPECT_TRUE(x.pts.empty());
    }
}

/* A saddle on its tangent plane, the branch point at a corner of 2 x 2
 * patches or inside the middle one of 3 x 3: the two diagonals, each one
 * curve through the branch point, which is reported once. */
TEST_F(SsxHard, SaddleGivesBothDiagonalsThroughTheBranchPoint) {
  const double x2[4] = {0, 0, 1, 0}, my2[4] = {0, 0, -1, 0};
  const SrfSpec pln = SsxPlaneZ(0, -2, 2, -2, 2);
  for (int o = 0; o < 4; o++) {
    const SrfSpec saddle = SsxGraphSpec(x2, my2, -1, 1, -1, 1, 2 + o / 2, 2 + o / 2);
    SCOPED_TRACE(std::string(o / 2 ? "3 x 3" : "2 x 2") + (o % 2 ? " (B, A)" : " (A, B)"));
    Pair p(o % 2 ? pln : saddle, o % 2 ? saddle : pln);
    int st = 0;
    ag_x_surf_surf(p.xh, 1e-6, nullptr, 1, &st);
    EXPECT_EQ(st, 0);
    ASSERT_EQ(p.xh->x_crvs->n, 2);
    for (int i = 0; i < 2; i++) {
      AG_CURVE *c = p.crv(i);
      EXPECT_NEAR(SsxCrvLength(c), 2 * M_SQRT2, 1e-6);
      double S[3], M[3], E[3];
      SsxCrvAt(c, 0.0, S);
      SsxCrvAt(c, 0.5, M);
      SsxCrvAt(c, 1.0, E);
      // From corner to opposite corner: |x| = |y| = 1 at both ends, the
      // middle at the origin.
      EXPECT_NEAR(fabs(S[0]) + fabs(S[1]), 2.0, 1e-9);
      EXPECT_NEAR(S[0] + E[0], 0.0, 1e-9);
      EXPECT_NEAR(S[1] + E[1], 0.0, 1e-9);
      EXPECT_LT(hypot(M[0], M[1]), 1e-6);
      EXPECT_LT(SsxCrvDistSrf(c, p.a.get()), 1e-6);
    }
    ASSERT_EQ(p.xh->x_pts->n, 1);
    EXPECT_LT(ag_v_len(p.xh->x_pts->cp1->P, 3), 1e-7);
  }
}

/* Nearer than the distance tolerance to touching: the point, or a loop
 * of radius 1e-4, never an open or doubled curve. */
TEST_F(SsxHard, AlmostTouchingCapGivesThePointOrOneLoop) {
  for (int o = 0; o < 2; o++) {
    SCOPED_TRACE(o ? "(B, A)" : "(A, B)");
    const SrfSpec cap = SsxHardCap(), pln = SsxPlaneZ(1 - 1e-8, -2, 2, -2, 2);
    const SsxHardRun x = o ? SsxHardDo(pln, cap) : SsxHardDo(cap, pln);
    EXPECT_EQ(x.st, 0);
    if (x.n == 0) {
      ASSERT_EQ(x.pts.size(), 1u);
      EXPECT_LT(hypot(x.pts[0][0], x.pts[0][1]), 1e-6);
    } else {
      EXPECT_EQ(x.n, 1);
      EXPECT_EQ(x.nclosed, 1);
      EXPECT_NEAR(x.len, 2 * M_PI * 1e-4, 1e-6);
    }
  }
}

/* A surface against a copy of itself: within the depth limits, status 0
 * or a named failure, and whatever comes back lies on both. */
TEST_F(SsxHard, SurfaceAgainstItsCopyEndsCleanly) {
  const double wav[4] = {0, 0.3, 0.2, -0.1};
  const SrfSpec s = SsxGraphSpec(wav, wav, 0, 2, 0, 2, 2, 2);
  for (const SrfSpec &a : {s, SsxHardCap()}) {
    const SsxHardRun x = SsxHardDo(a, a);
    EXPECT_TRUE(x.st == 0 || x.st == AG_SSX_ERR_SPLIT || x.st == AG_SSX_NO_MEMORY) << x.st;
    EXPECT_LT(x.dev, 1e-5);
  }
}


/* The cosine between a curve's tangent at its middle and nB x nA there. */
double SsxSense(AG_SURFACE *A, AG_SURFACE *B, AG_CURVE *c) {
  double d[2], P[3], T[3];
  ag_crv_domain(c, d);
  ag_eval1_1(0.5 * (d[0] + d[1]), c, P, T);
  double ua[2] = {0.5 * (*A->node0->u + *A->noden->u), 0.5 * (*A->node0->v + *A->noden->v)};
  double ub[2] = {0.5 * (*B->node0->u + *B->noden->u), 0.5 * (*B->node0->v + *B->noden->v)};
  int st = 0;
  ag_pt_on_bs_srf(A, P, ua, &st);
  ag_pt_on_bs_srf(B, P, ub, &st);
  double NA[3], NB[3], X[3];
  ag_eval_srf_nrm(ua[0], ua[1], A, NA);
  ag_eval_srf_nrm(ub[0], ub[1], B, NB);
  ag_v_cross(NB, NA, X);
  ag_v_unit(T, 3);
  ag_v_unit(X, 3);
  return ag_v_dot(T, X, 3);
}

/* The engine's curves run along nB x nA, whichever surface is A. */
TEST_F(SsxHard, EngineCurvesRunAlongTheNormalsCrossProduct) {
  const double P00[3] = {-3, -3, 0.3}, P10[3] = {3, -3, 0.3}, P01[3] = {-3, 3, 0.3},
               P11[3] = {3, 3, 0.3};
  const double Q00[3] = {0.2, -3, -3}, Q10[3] = {0.2, 3, -3}, Q01[3] = {0.2, -3, 3},
               Q11[3] = {0.2, 3, 3};
  const SrfSpec plnz = SsxQuadSpec(P00, P10, P01, P11), plnx = SsxQuadSpec(Q00, Q10, Q01, Q11);
  struct Row {
    const char *name;
    SrfSpec a, b;
  } rows[] = {
      {"sphere and plane", SsxUntyped(SphereSpec(1)), plnz},
      {"cylinder and plane", SsxUntyped(Shifted(CylinderSpec(1, 2), 0, 0, -1)), plnz},
      {"cone and plane", SsxUntyped(Shifted(ConeSpec(1, 0.5, 2), 0, 0, -1)), plnz},
      {"two planes", plnz, plnx},
  };
  for (const Row &r : rows)
    for (int o = 0; o < 2; o++) {
      SCOPED_TRACE(std::string(r.name) + (o ? " (B, A)" : " (A, B)"));
      Pair p(o ? r.b : r.a, o ? r.a : r.b);
      int st = 0;
      ag_x_surf_surf(p.xh, 1e-6, nullptr, 1, &st);
      EXPECT_EQ(st, 0);
      ASSERT_EQ(p.xh->x_crvs->n, 1);
      EXPECT_GT(SsxSense(p.a.get(), p.b.get(), p.crv(0)), 1 - 1e-9);
    }
}

/* Curves crossing at tangent points: the branches through each point
 * are traced to it and the curves come back whole, none turning onto
 * the other at a tangent point; the tangent points are reported once.
 * Equal cylinders on perpendicular axes (typed, where the closed form
 * declines, and free-form) meet in two ellipses in the planes y = x and
 * y = -x, of semi-axes sqrt 2 and 1, touching at (0, 0, -1) and (0, 0, 1);
 * a torus (R 2, r 1/2 or 1) and its bitangent plane through the centre
 * meet in two circles of radius 2 about (0, r, 0) and (0, -r, 0). */
TEST_F(SsxHard, CurvesThroughTangentPointsComeBackWhole) {
  const SrfSpec cyl = CylinderSpec(1, 4);
  const SrfSpec cylx = Shifted(TiltedY(cyl, M_PI / 2), -2, 0, 0);
  const SrfSpec cyly = Shifted(TiltedX(cyl, -M_PI / 2), 0, -2, 0);
  // Closed in u, with a tangent point on a seam: each pair round the point
  // holds it in its own parameters.
  SrfSpec cxc = SsxUntyped(cylx), cyc = SsxUntyped(cyly);
  cxc.formu = cyc.formu = 1;
  const SrfSpec tor = SsxUntyped(TorusSpec(2, 0.5)), tor1 = SsxUntyped(TorusSpec(2, 1));
  const SrfSpec pln = TiltedY(SsxPlaneZ(0, -4, 4, -4, 4), asin(0.25));
  const SrfSpec pln1 = TiltedY(SsxPlaneZ(0, -4, 4, -4, 4), asin(0.5));
  // The ellipse's perimeter: 4 sqrt 2 E(1/2), E the complete elliptic
  // integral of the second kind at parameter 1/2.
  const double ellipse = 4 * M_SQRT2 * 1.3506438810476755;
  const double tA[3] = {0, 0, -1}, tB[3] = {0, 0, 1};
  // The torus's tangent points: in the plane y = 0 the plane (turned by a,
  // sin a = r / R = 1/4, about y) is a line touching the tube's circles
  // about (+-R, 0, 0); the feet of their centres, R cos a from the origin
  // along the line (cos a, 0, -sin a).
  struct Row {
    const char *name;
    SrfSpec a, b;
    int kind;  // 0 ellipses, 1 circles
    double r;  // the tube's radius
  } rows[] = {
      {"equal cylinders, typed", cylx, cyly, 0, 0},
      {"equal cylinders, free-form", SsxUntyped(cylx), SsxUntyped(cyly), 0, 0},
      {"equal cylinders, free-form, closed", cxc, cyc, 0, 0},
      {"torus r 1/2 on its bitangent plane", tor, pln, 1, 0.5},
      {"torus r 1 on its bitangent plane", tor1, pln1, 1, 1.0},
  };
  for (const Row &r : rows)
    for (int o = 0; o < 2; o++) {
      SCOPED_TRACE(std::string(r.name) + (o ? " (B, A)" : " (A, B)"));
      Pair p(o ? r.b : r.a, o ? r.a : r.b);
      int st = 0;
      ag_x_surf_surf(p.xh, 1e-6, nullptr, 1, &st);
      EXPECT_EQ(st, 0);
      ASSERT_TRUE(p.xh->x_crvs);
      ASSERT_EQ(p.xh->x_crvs->n, 2);
      double want[2][3];
      if (r.kind == 0) {
        ag_v_copy(tA, want[0], 3);
        ag_v_copy(tB, want[1], 3);
      } else {
        const double sa = r.r / 2, ca = sqrt(1 - sa * sa);
        const double T0[3] = {2 * ca * ca, 0, -2 * ca * sa}, T1[3] = {-2 * ca * ca, 0, 2 * ca * sa};
        ag_v_copy(T0, want[0], 3);
        ag_v_copy(T1, want[1], 3);
      }
      int sides = 0;
      for (int i = 0; i < 2; i++) {
        AG_CURVE *c = p.crv(i);
        EXPECT_TRUE(SsxCrvClosed(c));
        EXPECT_LT(SsxCrvDistSrf(c, p.a.get()), 1e-6);
        EXPECT_LT(SsxCrvDistSrf(c, p.b.get()), 1e-6);
        const double len = SsxCrvLength(c);
        EXPECT_NEAR(len, r.kind == 0 ? ellipse : 4 * M_PI, 1e-5 * len);
        // The whole curve on one ellipse (circle): the side it takes at
        // the first sample it keeps everywhere.
        // off: the distance from the ellipse (circle) of side +1 or -1.
        auto off = [&](const double *P, int sd) {
          const double C[3] = {0, r.r * sd, 0};
          return r.kind == 0 ? fabs(P[1] - sd * P[0]) : fabs(ag_v_dist(P, C, 3) - 2.0);
        };
        double P[3];
        int side = 0;
        double worst = 0.0;
        for (int k = 0; k <= 400; k++) {
          SsxCrvAt(c, k / 400.0, P);
          if (!side && ag_v_dist(P, want[0], 3) > 0.1 && ag_v_dist(P, want[1], 3) > 0.1)
            side = off(P, 1) < off(P, -1) ? 1 : -1;
          if (side) worst = fmax(worst, off(P, side));
        }
        EXPECT_NE(side, 0);
        EXPECT_LT(worst, 1e-6) << i;
        sides += side;
      }
      EXPECT_EQ(sides, 0);  // one curve on each
      // Both tangent points, once each.
      ASSERT_TRUE(p.xh->x_pts);
      EXPECT_EQ(p.xh->x_pts->n, 2);
      for (int k = 0; k < 2; k++) {
        int seen = 0;
        if (p.xh->x_pts->n)
          for (AG_CPOINT *q = p.xh->x_pts->cp1; q; q = q == p.xh->x_pts->cpn ? nullptr : q->next)
            seen += ag_v_dist(q->P, want[k], 3) < 1e-6;
        EXPECT_EQ(seen, 1) << k;
      }
    }
}

/* Surfaces touching along a line: the trough z = 1 - x^2 (extruded in y)
 * on its tangent plane z = 1, with x = 0 on a knot (2 spans) or inside a
 * span (3): one open curve along the whole line of contact (length 2, on
 * both surfaces), in both orders. */
TEST_F(SsxHard, TangencyAlongALineGivesOneCurve) {
  const double tr[4] = {1, 0, -1, 0}, zero[4] = {0, 0, 0, 0};
  const SrfSpec pln = SsxPlaneZ(1, -2, 2, -2, 2);
  for (int n = 2; n <= 3; n++)
    for (int o = 0; o < 2; o++) {
      SCOPED_TRACE(std::to_string(n) + " spans" + (o ? " (B, A)" : " (A, B)"));
      const SrfSpec trough = SsxGraphSpec(tr, zero, -1, 1, -1, 1, n, n);
      const SsxHardRun x = o ? SsxHardDo(pln, trough) : SsxHardDo(trough, pln);
      EXPECT_EQ(x.st, 0);
      ASSERT_EQ(x.n, 1);
      EXPECT_EQ(x.nclosed, 0);
      EXPECT_NEAR(x.len, 2.0, 1e-6);
      EXPECT_LT(x.dev, 1e-6);
      // The contact points along it are the curve's, not touching points.
      EXPECT_TRUE(x.pts.empty());
    }
}

/* Two NURBS cones (apex at the origin, half-angle 45 degrees) whose axes
 * are 60 degrees apart cross along two generators from the common apex:
 * two segments, each from the apex to the rims along a generator. */
TEST_F(SsxHard, ConesAtACommonApexGiveBothGenerators) {
  const SrfSpec a = SsxUntyped(ConeSpec(0, 1, 1)), b = TiltedX(a, M_PI / 3);
  for (int o = 0; o < 2; o++) {
    SCOPED_TRACE(o ? "(B, A)" : "(A, B)");
    Pair p(o ? b : a, o ? a : b);
    int st = 0;
    ag_x_surf_surf(p.xh, 1e-6, nullptr, 1, &st);
    EXPECT_EQ(st, 0);
    ASSERT_TRUE(p.xh->x_crvs);
    ASSERT_EQ(p.xh->x_crvs->n, 2);
    int sides = 0;
    for (int i = 0; i < 2; i++) {
      AG_CURVE *c = p.crv(i);
      EXPECT_NEAR(SsxCrvLength(c), M_SQRT2, 1e-6);
      EXPECT_LT(SsxCrvDistSrf(c, p.a.get()), 1e-6);
      EXPECT_LT(SsxCrvDistSrf(c, p.b.get()), 1e-6);
      // On the generator (+-sqrt(2/3), -tan 30, 1) t, apex at one end.
      double S[3], E[3];
      SsxCrvAt(c, 0.0, S);
      SsxCrvAt(c, 1.0, E);
      const double *Q = ag_v_len(S, 3) > ag_v_len(E, 3) ? S : E;
      EXPECT_LT(fmin(ag_v_len(S, 3), ag_v_len(E, 3)), 1e-6);
      EXPECT_NEAR(fabs(Q[0]), sqrt(2.0 / 3), 1e-6);
      EXPECT_NEAR(Q[1], -tan(M_PI / 6), 1e-6);
      EXPECT_NEAR(Q[2], 1.0, 1e-6);
      sides += Q[0] > 0 ? 1 : -1;
    }
    EXPECT_EQ(sides, 0);
  }
}

}  // namespace
