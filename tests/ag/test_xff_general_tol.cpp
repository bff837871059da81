/* test_xff_general_tol.cpp: the tedges the general (traced and fitted)
 * face/face method makes meet the tolerances they report.  A tedge gives
 * its 3D curve and its parameter curves one parameter: at every t the
 * image of the parameter curve on its face's surface lies within the
 * tedge's pe_tol of the 3D curve's point at t, inside the surface's
 * domain, and the 3D curve lies within e_tol of both surfaces.  Each
 * fitted span is sampled densely; the distance to a surface is bounded
 * from above by a foot point found here by Newton from the parameter
 * curve's point (any surface point bounds it, so a slow Newton can only
 * make the check stricter). */
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <string>

#include "ag/ag.h"
#include "ag/ag_xff.h"
#include "bool_fixtures.h"

namespace {

/* Samples of each span of every curve of a tedge. */
const int kGtSamples = 200;

/* What the check of one pair of shells found. */
struct GtGap {
  int tedges = 0;    /* new tedges checked, both sides */
  int pairs = 0;     /* face pairs giving tedges */
  int general = 0;   /* of those, pairs the general method made */
  int failed = 0;    /* face pairs ending with a nonzero status */
  double img = 0;    /* largest image gap over pe_tol */
  double off = 0;    /* largest 3D distance from a surface over e_tol */
  double img_abs = 0, off_abs = 0;
  double pe_tol = 0, e_tol = 0; /* largest reported */
  int out = 0;       /* samples outside the surface's domain */
};

/* An upper bound on the distance of P from srf: Newton steps for the foot
 * point from uv (clamped to the domain), the least distance seen. */
double GtSrfDist(AG_SURFACE *srf, const double *dom, const double *uv0, const double *P) {
  double uv[2] = {uv0[0], uv0[1]}, best = 1e300;
  for (int it = 0; it < 12; it++) {
    double S[3], Su[3], Sv[3];
    if (ag_eval_srf_d1(uv[0], uv[1], srf, S, Su, Sv) < 0) break;
    double D[3] = {P[0] - S[0], P[1] - S[1], P[2] - S[2]};
    best = fmin(best, ag_v_len(D, 3));
    const double a = ag_v_dot(Su, Su, 3), b = ag_v_dot(Su, Sv, 3), c = ag_v_dot(Sv, Sv, 3);
    const double r = ag_v_dot(D, Su, 3), s = ag_v_dot(D, Sv, 3), det = a * c - b * b;
    if (!(fabs(det) > 1e-30)) break;
    const double du = (c * r - b * s) / det, dv = (a * s - b * r) / det;
    if (fabs(du) + fabs(dv) < 1e-15) break;
    uv[0] += du;
    uv[1] += dv;
    for (int k = 0; k < 2; k++) uv[k] = fmin(fmax(uv[k], dom[k]), dom[k + 2]);
  }
  return best;
}

/* Every new tedge of the pair (fa, fb), on both faces. */
void GtCheckPair(AG_FACE *fa, AG_FACE *fb, GtGap *g) {
  AG_XFF_HEADER *h = ag_bld_xffh(fa, fb, nullptr, nullptr, 1e-6);
  ASSERT_NE(h, nullptr);
  int status = 0;
  ag_x_face_face(h, &status);
  if (status) g->failed++;
  if (h->nteAdp) {
    g->pairs++;
    if (ag_xff_last_method == 3) g->general++;
  }
  AG_SURFACE *SS[2] = {fa->srf, fb->srf};
  double doms[2][4];
  ASSERT_EQ(ag_srf_domain(SS[0], doms[0]), 0);
  ASSERT_EQ(ag_srf_domain(SS[1], doms[1]), 0);
  for (int side = 0; side < 2 && !status; side++) {
    AG_TEDL *L = side ? h->nteBdp : h->nteAdp;
    AG_SURFACE *S = SS[side];
    const double *dom = doms[side];
    const double slack[2] = {1e-12 * (dom[2] - dom[0]), 1e-12 * (dom[3] - dom[1])};
    for (AG_TEDL *a = L; a; a = a->next == L ? nullptr : a->next) {
      AG_TEDGE *te = a->te;
      AG_CURVE *c3 = ag_te_edge(te);
      ASSERT_NE(c3, nullptr);
      ASSERT_NE(te->pedge, nullptr);
      AG_TEDGE *tw = te->twin;
      g->tedges++;
      g->pe_tol = fmax(g->pe_tol, te->pe_tol);
      g->e_tol = fmax(g->e_tol, te->e_tol);
      double wimg = 0, woff = 0;
      AG_SPLINE *bs = te->pedge->bs0;
      do {
        double d[2];
        ASSERT_EQ(ag_bs_domain(bs, d), 0);
        // Each span of the parameter curve, and so each fitted piece.
        for (AG_CNODE *nd = bs->node0; nd != bs->noden; nd = nd->next) {
          const double knots[2] = {*nd->t, *nd->next->t};
          if (!(knots[1] > knots[0])) continue;
          for (int k = 0; k <= kGtSamples; k++) {
            const double t = knots[0] + (knots[1] - knots[0]) * k / kGtSamples;
            double uv[3], P[3], Q[3];
            ASSERT_GE(ag_eval_crv_pt(t, bs, uv), 0);
            for (int j = 0; j < 2; j++)
              if (uv[j] < dom[j] - slack[j] || uv[j] > dom[j + 2] + slack[j]) g->out++;
            ASSERT_GE(ag_eval_srf_pt(uv[0], uv[1], S, P), 0);
            ASSERT_GE(ag_eval_crv_pt(te->revedge == 1 ? -t : t, c3, Q), 0);
            const double e = ag_v_dist(P, Q, 3);
            wimg = fmax(wimg, e);
            // The 3D curve's distance from this surface, and from the
            // other face's, from its twin's parameter curve at the point.
            double off = GtSrfDist(S, dom, uv, Q);
            if (tw && tw->pedge) {
              double uvo[3];
              const double to = (tw->revedge == 1) == (te->revedge == 1) ? t : -t;
              if (ag_eval_crv_pt(to, tw->pedge, uvo) >= 0)
                off = fmax(off, GtSrfDist(SS[1 - side], doms[1 - side], uvo, Q));
            }
            woff = fmax(woff, off);
          }
        }
        bs = bs->next;
      } while (bs != te->pedge->bs0);
      g->img_abs = fmax(g->img_abs, wimg);
      g->off_abs = fmax(g->off_abs, woff);
      g->img = fmax(g->img, wimg / fmax(te->pe_tol, 1e-12));
      g->off = fmax(g->off, woff / fmax(te->e_tol, 1e-12));
    }
  }
  ag_db_xffh(&h);
}

GtGap GtCheckShells(AG_SHELL *A, AG_SHELL *B) {
  GtGap g;
  for (AG_FACE *fa = A->f; fa; fa = fa->next == A->f ? nullptr : fa->next)
    for (AG_FACE *fb = B->f; fb; fb = fb->next == B->f ? nullptr : fb->next) {
      GtCheckPair(fa, fb, &g);
      GtCheckPair(fb, fa, &g);
    }
  return g;
}

/* The rows: shells whose face pairs the general method takes (all or
 * some of them), by the hard-case table's name or built here.  The
 * spheres' surfaces are made free-form (their type record cleared) so
 * that no closed form takes them: the great circle in the plane z = 0
 * through both poles and along the seam, the case where the parameter
 * curves are straight lines of the sphere's parameters that the 3D
 * curve's parameter runs along unevenly.  So are the coaxial cone and
 * cylinder's circle (a parameter line of both) and the freeform cut's
 * curve in the slab's faces (the line u = 1/2 of the bicubic). */
struct GtRow {
  const char *name;
  AG_SHELL *(*a)();
  AG_SHELL *(*b)();
};

AG_SHELL *GtTableA(const char *name) {
  for (const BoolCase &c : BoolCases())
    if (c.name == name) return c.build_a();
  return nullptr;
}
AG_SHELL *GtTableB(const char *name) {
  for (const BoolCase &c : BoolCases())
    if (c.name == name) return c.build_b();
  return nullptr;
}

/* A sphere at the origin turned by deg about the axis, its surface
 * free-form. */
AG_SHELL *GtFreeSphere(double r, int axis, double deg) {
  const double o[3] = {0, 0, 0};
  double ax[3] = {0, 0, 0};
  ax[axis] = 1;
  AG_SHELL *S = BoolSphere(o, r);
  if (!S) return nullptr;
  ag_rotate(S, o, ax, deg);
  S->f->srf->stype = 0;
  return S;
}

/* Only its face z = 0 meets the spheres. */
AG_SHELL *GtSlabAbove() { return BoolBox(-6, -6, 0, 6, 6, 6); }

#define GT_TABLE(n) {n, [] { return GtTableA(n); }, [] { return GtTableB(n); }}
const GtRow kGtRows[] = {
    GT_TABLE("cone in cylinder"),
    GT_TABLE("freeform cut"),
    GT_TABLE("freeform crossing"),
    GT_TABLE("freeform overlap"),
    GT_TABLE("torus on a bitangent plane"),
    GT_TABLE("cone apex on a face"),
    {"unit sphere turned 90 degrees about x, seam and poles in the plane",
     [] { return GtFreeSphere(1, 0, 90); }, GtSlabAbove},
    {"sphere of radius 4 turned 90 degrees about x", [] { return GtFreeSphere(4, 0, 90); },
     GtSlabAbove},
};
#undef GT_TABLE

}  // namespace

TEST(XffGeneralTol, TedgesMeetTheTolerancesTheyReport) {
  for (const GtRow &r : kGtRows) {
    SCOPED_TRACE(r.name);
    AG_SHELL *A = r.a(), *B = r.b();
    ASSERT_TRUE(A && B);
    const GtGap g = GtCheckShells(A, B);
    printf("%s: %d pairs (%d general), %d tedges, image gap %.3g (%.3g of pe_tol), off %.3g "
           "(%.3g of e_tol)\n",
           r.name, g.pairs, g.general, g.tedges, g.img_abs, g.img, g.off_abs, g.off);
    EXPECT_EQ(g.failed, 0);
    EXPECT_GT(g.general, 0);
    EXPECT_GT(g.tedges, 0);
    EXPECT_LE(g.img, 1.0);
    EXPECT_LE(g.off, 1.0);
    // The general method works to the asked tolerance.
    EXPECT_LE(g.pe_tol, 1.01e-6);
    EXPECT_LE(g.e_tol, 1.01e-6);
    EXPECT_EQ(g.out, 0);
    ag_ob_delete_as(&A);
    ag_ob_delete_as(&B);
  }
}
