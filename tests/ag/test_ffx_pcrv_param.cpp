/* test_ffx_pcrv_param.cpp: the parameter curves the closed forms give a
 * new tedge follow its 3D curve at the same parameter.  A tedge gives its
 * 3D curve and its parameter curves one parameter: at every t the image
 * of the parameter curve on the face's surface is the 3D curve's point at
 * t within the tolerance the tedge reports, inside the surface's domain.
 * Sphere pairs at several placements (parallels, meridians through the
 * poles, the seam in the other face, general circles), against planes,
 * spheres, cylinders and cones, and the circles of planes across the axis
 * of a cylinder, cone or torus, every face pair of the two shells in both
 * orders.  Also the span pull of the fallback fit: its tolerance met or
 * nothing. */
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <string>

#include "ag/ag.h"
#include "ag/ag_xff.h"
#include "ag/ag_xss.h"
#include "ag_ffx_int.h"
#include "bool_fixtures.h"

namespace {

/* What the check of one pair of shells found. */
struct PcGap {
  int tedges = 0;     /* new tedges checked, both sides */
  int pairs = 0;      /* face pairs giving tedges */
  int general = 0;    /* of those, pairs the general method made */
  int failed = 0;     /* face pairs ending with a nonzero status */
  double worst = 0;   /* largest gap over the tedge's reported tolerance */
  double gap = 0;     /* largest gap */
  double pe_tol = 0;  /* largest reported tolerance */
  int out = 0;        /* samples outside the surface's domain */
  int spans = 0;      /* parameter curve spans, both sides */
};

/* Samples of each parameter curve piece. */
const int kPcSamples = 200;

/* Every new tedge of the face pair (fa, fb) on its side's face: each
 * piece of its parameter curve sampled kPcSamples + 1 times, the image
 * against the 3D curve at the same parameter (negated on a reversed
 * edge). */
void PcCheckPair(AG_FACE *fa, AG_FACE *fb, PcGap *g) {
  AG_XFF_HEADER *h = ag_bld_xffh(fa, fb, nullptr, nullptr, 1e-6);
  ASSERT_NE(h, nullptr);
  int status = 0;
  ag_x_face_face(h, &status);
  if (status) g->failed++;
  if (h->nteAdp) {
    g->pairs++;
    if (ag_xff_last_method == 3) g->general++;
  }
  for (int side = 0; side < 2 && !status; side++) {
    AG_TEDL *L = side ? h->nteBdp : h->nteAdp;
    AG_SURFACE *S = (side ? fb : fa)->srf;
    double dom[4];
    ASSERT_EQ(ag_srf_domain(S, dom), 0);
    const double slack[2] = {1e-12 * (dom[2] - dom[0]), 1e-12 * (dom[3] - dom[1])};
    for (AG_TEDL *a = L; a; a = a->next == L ? nullptr : a->next) {
      AG_TEDGE *te = a->te;
      AG_CURVE *c3 = ag_te_edge(te);
      ASSERT_NE(c3, nullptr);
      ASSERT_NE(te->pedge, nullptr);
      g->tedges++;
      g->pe_tol = fmax(g->pe_tol, te->pe_tol);
      const double lim = fmax(te->pe_tol, 1e-12);
      AG_SPLINE *bs = te->pedge->bs0;
      do {
        double d[2];
        ASSERT_EQ(ag_bs_domain(bs, d), 0);
        g->spans += bs->n;
        for (int k = 0; k <= kPcSamples; k++) {
          const double t = d[0] + (d[1] - d[0]) * k / kPcSamples;
          double uv[3], P[3], Q[3];
          ASSERT_GE(ag_eval_crv_pt(t, bs, uv), 0);
          for (int j = 0; j < 2; j++)
            if (uv[j] < dom[j] - slack[j] || uv[j] > dom[j + 2] + slack[j]) g->out++;
          ASSERT_GE(ag_eval_srf_pt(uv[0], uv[1], S, P), 0);
          ASSERT_GE(ag_eval_crv_pt(te->revedge == 1 ? -t : t, c3, Q), 0);
          const double e = ag_v_dist(P, Q, 3);
          g->gap = fmax(g->gap, e);
          g->worst = fmax(g->worst, e / lim);
        }
        bs = bs->next;
      } while (bs != te->pedge->bs0);
    }
  }
  ag_db_xffh(&h);
}

/* Every face pair of A and B, in both orders. */
PcGap PcCheckShells(AG_SHELL *A, AG_SHELL *B) {
  PcGap g;
  for (AG_FACE *fa = A->f; fa; fa = fa->next == A->f ? nullptr : fa->next)
    for (AG_FACE *fb = B->f; fb; fb = fb->next == B->f ? nullptr : fb->next) {
      PcCheckPair(fa, fb, &g);
      PcCheckPair(fb, fa, &g);
    }
  return g;
}

const double kO[3] = {0, 0, 0}, kX[3] = {1, 0, 0}, kY[3] = {0, 1, 0}, kZ[3] = {0, 0, 1};

AG_SHELL *PcUnitSphere() { return BoolSphere(kO, 1.0); }

/* A shell turned about the origin: by a about ax1, then by b about ax2. */
AG_SHELL *PcTurned(AG_SHELL *sh, const double *ax1, double a, const double *ax2 = kZ,
                   double b = 0) {
  if (sh && a != 0) ag_rotate(sh, kO, ax1, a);
  if (sh && b != 0) ag_rotate(sh, kO, ax2, b);
  return sh;
}

/* The box [-3, 3]^2 x [z0, z0 + 6]: only its face z = z0 meets the unit
 * sphere. */
AG_SHELL *PcSlabAbove(double z0) { return BoolBox(-3, -3, z0, 3, 3, z0 + 6); }

struct PcRow {
  const char *name;
  AG_SHELL *(*a)();
  AG_SHELL *(*b)();
  int general = 0; /* the general method takes the pair (by design) */
  int exact = 0;   /* every new tedge's curves are iso lines: exact, pe_tol 0 */
};

const PcRow kPcRows[] = {
    // Sphere and plane.  The unit sphere's polar axis is -x (its poles at
    // x = -1 and 1), its seam the meridian in the half plane y = 0, z > 0:
    // planes x = c hold its parallels, planes through the x axis its
    // meridians.
    {"parallel", PcUnitSphere, [] { return PcTurned(PcSlabAbove(0.3), kY, 90); }, 0, 1},
    {"parallel near a pole", PcUnitSphere, [] { return PcTurned(PcSlabAbove(0.9), kY, -90); }, 0, 1},
    {"parallel cut by the face's edge", PcUnitSphere, [] { return BoolBox(0.3, -3, -0.5, 6, 3, 6); }},
    {"meridians cut by the face's edge", PcUnitSphere, [] { return BoolBox(-3, 0, 0.4, 3, 6, 6); }},
    {"meridian plane holding the seam", PcUnitSphere,
     [] { return PcTurned(PcSlabAbove(0.0), kX, 90); }, 0, 1},
    {"meridian plane at 40 degrees", PcUnitSphere,
     [] { return PcTurned(PcSlabAbove(0.0), kX, 40); }, 0, 1},
    {"plane along the axis off the centre", PcUnitSphere, [] { return PcSlabAbove(0.3); }},
    {"plane tilted 30 degrees", PcUnitSphere, [] { return PcTurned(PcSlabAbove(0.3), kY, 30); }},
    {"plane tilted 80 degrees", PcUnitSphere, [] { return PcTurned(PcSlabAbove(0.2), kY, 80); }},
    {"great circle tilted 45 degrees", PcUnitSphere,
     [] { return PcTurned(PcSlabAbove(0.0), kY, 45); }},
    {"circle round a pole", PcUnitSphere, [] { return PcTurned(PcSlabAbove(0.9), kY, 90, kZ, 20); }},
    // Through a pole the sphere/plane form makes only meridians.
    {"circle through a pole", PcUnitSphere,
     [] { return PcTurned(PcSlabAbove(sqrt(0.5)), kY, 45); }, 1},
    {"sphere turned about two axes", [] { return PcTurned(PcUnitSphere(), kX, 37, kY, 21); },
     [] { return PcSlabAbove(0.25); }},
    // Two spheres.
    {"spheres on one axis", PcUnitSphere, [] {
       const double c[3] = {1.2, 0, 0};
       return BoolSphere(c, 0.9);
     }, 0, 1},
    {"spheres across the axis", PcUnitSphere, [] {
       const double c[3] = {0, 0, 1};
       return BoolSphere(c, 1.0);
     }},
    {"spheres in general position", PcUnitSphere, [] {
       const double c[3] = {0.6, -0.5, 0.4};
       return BoolSphere(c, 0.8);
     }},
    // Sphere and cylinder through its centre.
    {"coaxial cylinder", PcUnitSphere, [] {
       const double B[3] = {-3, 0, 0}, T[3] = {3, 0, 0};
       return BoolCylinder(B, T, 0.6);
     }, 0, 1},
    {"cylinder across the axis", PcUnitSphere, [] {
       const double B[3] = {0, 0, -3}, T[3] = {0, 0, 3};
       return BoolCylinder(B, T, 0.6);
     }},
    {"cylinder in general direction", PcUnitSphere, [] {
       const double B[3] = {-2, -1.5, -1}, T[3] = {2, 1.5, 1};
       return BoolCylinder(B, T, 0.5);
     }},
    // Sphere and cone on a line through its centre.
    {"coaxial cylinder, its seam turned", PcUnitSphere, [] {
       const double B[3] = {-3, 0, 0}, T[3] = {3, 0, 0};
       return PcTurned(BoolCylinder(B, T, 0.6), kX, 25);
     }, 0, 1},
    {"coaxial cone", PcUnitSphere, [] {
       const double B[3] = {-3, 0, 0}, T[3] = {3, 0, 0};
       return BoolCone(B, T, 2.0);
     }, 0, 1},
    {"coaxial cone, its seam turned", PcUnitSphere, [] {
       const double B[3] = {-3, 0, 0}, T[3] = {3, 0, 0};
       return PcTurned(BoolCone(B, T, 2.0), kX, 25);
     }, 0, 1},
    {"cone across the axis", PcUnitSphere, [] {
       const double B[3] = {0, 0, -3}, T[3] = {0, 0, 3};
       return BoolCone(B, T, 1.8);
     }},
    // Circles about the axis of a cylinder, cone or torus cut by a plane
    // across it, the seams turned off the frame's: iso lines there, the
    // first two cut by the face's edge y = -0.3 (whose plane holds two
    // rulings of the cylinder).
    {"cylinder and a plane across its axis", [] {
       const double B[3] = {0, 0, -3}, T[3] = {0, 0, 3};
       return PcTurned(BoolCylinder(B, T, 0.6), kZ, 25);
     }, [] { return BoolBox(-3, -0.3, 0.3, 3, 3, 2.5); }},
    // Planes within the angle tolerance of square to the axis: the
    // section is taken for a circle, its iso line kept while within the
    // slack (the first and last) or fitted (the second).
    {"cylinder and a plane tilted 0.0003 degrees off across its axis", [] {
       const double B[3] = {0, 0, -3}, T[3] = {0, 0, 3};
       return PcTurned(BoolCylinder(B, T, 0.6), kZ, 25);
     }, [] { return PcTurned(BoolBox(-3, -3, 0.3, 3, 3, 2.5), kY, 0.0003); }},
    {"cylinder and a plane tilted 0.001 degrees off across its axis", [] {
       const double B[3] = {0, 0, -3}, T[3] = {0, 0, 3};
       return PcTurned(BoolCylinder(B, T, 0.6), kZ, 25);
     }, [] { return PcTurned(BoolBox(-3, -3, 0.3, 3, 3, 2.5), kY, 0.001); }},
    {"cone and a plane tilted 0.0005 degrees off across its axis", [] {
       const double B[3] = {0, 0, -3}, T[3] = {0, 0, 3};
       return PcTurned(BoolCone(B, T, 1.5), kZ, 25);
     }, [] { return PcTurned(BoolBox(-3, -3, 0.3, 3, 3, 2.5), kY, 0.0005); }},
    {"cylinder and a plane along its axis through it", [] {
       const double B[3] = {0, 0, -3}, T[3] = {0, 0, 3};
       return PcTurned(BoolCylinder(B, T, 0.6), kZ, 25);
     }, [] { return BoolBox(-3, 0, 0.3, 3, 3, 2.5); }},
    {"cylinder and a plane along its axis touching it", [] {
       const double B[3] = {0, 0, -3}, T[3] = {0, 0, 3};
       return PcTurned(BoolCylinder(B, T, 0.6), kZ, 25);
     }, [] { return BoolBox(-3, -3, 0.3, 3, -0.6, 2.5); }},
    {"cone and a plane across its axis", [] {
       const double B[3] = {0, 0, -3}, T[3] = {0, 0, 3};
       return PcTurned(BoolCone(B, T, 1.5), kZ, 25);
     }, [] { return BoolBox(-3, -0.3, 0.3, 3, 3, 2.5); }},
    {"torus and a plane across its axis", [] { return PcTurned(BoolTorus(2, 0.5), kZ, 25); },
     [] { return PcSlabAbove(0.2); }, 0, 1},
};

}  // namespace

TEST(FfxPcrvParam, ClosedFormsFollowTheirCurvesAtTheSameParameter) {
  for (const PcRow &r : kPcRows) {
    SCOPED_TRACE(r.name);
    AG_SHELL *A = r.a(), *B = r.b();
    ASSERT_TRUE(A && B);
    const PcGap g = PcCheckShells(A, B);
    printf("%s: %d pairs (%d general), %d tedges, %d spans, gap %.3g, pe_tol %.3g\n", r.name,
           g.pairs, g.general, g.tedges, g.spans, g.gap, g.pe_tol);
    EXPECT_EQ(g.failed, 0);
    EXPECT_GT(g.tedges, 0);
    if (r.general)
      EXPECT_EQ(g.general, g.pairs);
    else
      EXPECT_EQ(g.general, 0);
    EXPECT_LE(g.worst, 1.0);
    EXPECT_LE(g.pe_tol, r.general ? 2e-6 : 1e-6);
    if (r.exact) {
      EXPECT_EQ(g.pe_tol, 0);
    }
    EXPECT_EQ(g.out, 0);
    ag_ob_delete_as(&A);
    ag_ob_delete_as(&B);
  }
}
TEST(FfxPcrvParam, SpanPullMeetsItsToleranceOrGivesNothing) {
  // One span of a circle near the unit sphere's pole x = 1, pulled into
  // the sphere's parameters at tolerances down to 1e-9: the pull's fitter
  // stops at its depth limit there.  A result must meet the tolerance
  // (its image within it of the circle's plane, the fitter measuring in
  // the parameter plane, where the sphere's partials stay below 1.5);
  // else nothing, never a stand-in reported as fitted.
  AG_SHELL *S = PcUnitSphere();
  ASSERT_NE(S, nullptr);
  AG_SURFACE *srf = S->f->srf;
  struct Arc {
    double c, tilt, a0, a1;
  };
  const Arc arcs[] = {{0.9, 20, 0.5, 1.9}, {0.97, 20, 0.4, 1.8}, {0.97, 60, 0.3, 1.7},
                      {0.7, 40, 3.6, 5.0}};
  int fitted = 0;
  for (const Arc &a : arcs)
    for (double tol : {1e-6, 1e-8, 1e-9}) {
      char what[96];
      snprintf(what, sizeof what, "plane %g tilted %g, arc %g to %g, tol %g", a.c, a.tilt, a.a0, a.a1,
               tol);
      SCOPED_TRACE(what);
      const double th = a.tilt * M_PI / 180, n[3] = {sin(th), 0, cos(th)};
      const double K[3] = {a.c * n[0], 0, a.c * n[2]}, r = sqrt(1 - a.c * a.c);
      const double X[3] = {K[0] + r * n[2], 0, K[2] - r * n[0]};
      AG_SPLINE *bez = ag_bs_arc_w(K, n, r, X, a.a0, a.a1);
      ASSERT_NE(bez, nullptr);
      ASSERT_EQ(bez->n, 1);
      int flag = 0;
      AG_SPLINE *p = ag_pln_post_pcrv((AG_OB *)srf, bez, tol, &flag);
      if (p) {
        fitted++;
        EXPECT_EQ(flag, 1);
        double d[2], worst = 0;
        ASSERT_EQ(ag_bs_domain(p, d), 0);
        for (int k = 0; k <= 400; k++) {
          double uv[3], Q[3];
          ag_eval_crv_pt(d[0] + (d[1] - d[0]) * k / 400, p, uv);
          ag_eval_srf_pt(uv[0], uv[1], srf, Q);
          worst = fmax(worst, fabs(ag_v_dot(Q, n, 3) - a.c));
        }
        EXPECT_LE(worst, 1.5 * tol);
        ag_db_bs(&p);
      } else {
        EXPECT_EQ(flag, -1);
      }
      ag_db_bs(&bez);
    }
  EXPECT_GT(fitted, 0);
  ag_ob_delete_as(&S);
}

TEST(FfxPcrvParam, IsoLineEndsNamedWithinTheToleranceComeOutExact) {
  // A circle about the axis of a cylinder or cone, parametrised as its own
  // arc (not as the surface's iso curve), and its iso line's ends given as
  // crossings give them: (u, v) whose points lie up to 4e-7 off the
  // circle's ends, along the line, across it, or both.  The line is the
  // exact inverse at every t, its ends on the circle's, pe_tol 0.  An end
  // on the seam stays on it.
  const double B[3] = {0, 0, -1}, T[3] = {0, 0, 1}, kAx[3] = {0, 0, 1};
  struct Row {
    const char *name;
    int cone;
    double a0, a1;    /* the arc's angles from the seam */
    double along[2];  /* the ends' points moved along the line (each end) */
    double across;    /* and across it (both ends alike) */
  };
  const Row rows[] = {
      {"cylinder, ends off along the line", 0, 0.4, 2.2, {4e-7, -3e-7}, 0},
      {"cylinder, ends off across the line", 0, 0.4, 2.2, {0, 0}, 4e-7},
      {"cylinder, ends off both ways", 0, 0.7, 5.9, {-4e-7, 2e-7}, -3e-7},
      {"cylinder, start on the seam", 0, 0.0, 3.0, {0, 4e-7}, 2e-7},
      {"cylinder, end on the seam", 0, 1.0, 2 * AG_PI, {-4e-7, 0}, 2e-7},
      {"cone, ends off both ways", 1, 0.4, 2.2, {3e-7, -4e-7}, 4e-7},
      {"cone, start on the seam", 1, 0.0, 4.0, {0, -4e-7}, -4e-7},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    AG_SHELL *sh = r.cone ? BoolCone(B, T, 1.5) : BoolCylinder(B, T, 0.8);
    ASSERT_NE(sh, nullptr);
    AG_SURFACE *S = nullptr;
    for (AG_FACE *f = sh->f; f; f = f->next == sh->f ? nullptr : f->next)
      if (ag_srf_type(f->srf) == (r.cone ? AG_SRF_CONE : AG_SRF_CYLINDER)) S = f->srf;
    ASSERT_NE(S, nullptr);
    double dom[4];
    ASSERT_EQ(ag_srf_domain(S, dom), 0);
    // The circle through the surface's point at the seam, a third of the
    // way along the other direction.
    const int k = S->mu == 2 ? 0 : 1, m = 1 - k;
    double uvs[2];
    uvs[k] = dom[k];
    uvs[m] = dom[m] + (dom[m + 2] - dom[m]) / 3.0;
    double Ps[3];
    ASSERT_GE(ag_eval_srf_pt(uvs[0], uvs[1], S, Ps), 0);
    const double K[3] = {0, 0, Ps[2]}, X[3] = {Ps[0], Ps[1], 0};
    const double rad = hypot(Ps[0], Ps[1]);
    AG_SPLINE *arc = ag_bs_arc_w(K, kAx, rad, X, r.a0, r.a1);
    ASSERT_NE(arc, nullptr);
    AG_CURVE *c3 = ag_crv_from_bs(arc);
    ASSERT_NE(c3, nullptr);
    double d[2], E[2][3];
    ASSERT_EQ(ag_crv_domain(c3, d), 0);
    // The ends' (u, v): the seam's where the arc starts or ends there,
    // else the surface's angle, then moved off by the row's distances
    // (divided by the partials' lengths).
    double uv[2][2];
    for (int e = 0; e < 2; e++) {
      ASSERT_GE(ag_eval_crv_pt(d[e], c3, E[e]), 0);
      const double a = e ? r.a1 : r.a0;
      uv[e][m] = uvs[m];
      if (a == 0.0 || a == 2 * AG_PI) {
        uv[e][k] = a == 0.0 ? dom[k] : dom[k + 2];
      } else {
        uv[e][k] = uvs[k] + (dom[k + 2] - dom[k]) * 0.5;
        int st = 0;
        double Q[3] = {E[e][0], E[e][1], E[e][2]};
        ASSERT_EQ(ag_pt_on_srf_uv2(S, Q, &uv[e][0], &uv[e][1], 1e-9, &st), 1);
        ASSERT_EQ(st, 0);
      }
      double F[3], Fu[3], Fv[3];
      ASSERT_GE(ag_eval_srf_d1(uv[e][0], uv[e][1], S, F, Fu, Fv), 0);
      const double lk = ag_v_len(k == 0 ? Fu : Fv, 3), lm = ag_v_len(k == 0 ? Fv : Fu, 3);
      uv[e][k] += r.along[e] / lk;
      uv[e][m] += r.across / lm;
    }
    const double seam0 = uv[0][k], seam1 = uv[1][k];
    int status = 0;
    double pe = -1;
    AG_CURVE *pc = ag_ffx_iso_line_pcrv(S, c3, uv[0], uv[1], 1e-6, &pe, &status);
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(pe, 0.0);
    // Image against the circle at the same t, the ends included.
    double worst = 0, end_gap = 0, fixed_lo = HUGE_VAL, fixed_hi = -HUGE_VAL;
    for (int i = 0; i <= 400; i++) {
      const double t = d[0] + (d[1] - d[0]) * i / 400;
      double w[3], P[3], Q[3];
      ASSERT_GE(ag_eval_crv_pt(t, pc, w), 0);
      ASSERT_GE(ag_eval_srf_pt(w[0], w[1], S, P), 0);
      ASSERT_GE(ag_eval_crv_pt(t, c3, Q), 0);
      worst = fmax(worst, ag_v_dist(P, Q, 3));
      if (i == 0 || i == 400) end_gap = fmax(end_gap, ag_v_dist(P, Q, 3));
      if ((i == 0 && r.a0 == 0.0) || (i == 400 && r.a1 == 2 * AG_PI)) {
        EXPECT_EQ(w[k], i ? seam1 : seam0);
      }
      fixed_lo = fmin(fixed_lo, w[m]);
      fixed_hi = fmax(fixed_hi, w[m]);
    }
    printf("%s: gap %.3g, ends %.3g\n", r.name, worst, end_gap);
    EXPECT_LE(worst, 1e-12);
    EXPECT_LE(end_gap, 1e-12);
    EXPECT_LE(fixed_hi - fixed_lo, 1e-14);
    ag_ob_delete_as(&pc);
    ag_ob_delete_as(&c3);
    ag_ob_delete_as(&sh);
  }
}
