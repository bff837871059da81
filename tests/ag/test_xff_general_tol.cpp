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

#include <map>
#include <string>

#include "ag/ag.h"
#include "ag/ag_sh_bool.h"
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

/* One tedge te on the surface S (domain dom), its twin's on So (domo; null
 * without a twin): every span of its parameter curve sampled, the image
 * against the 3D curve at the same parameter and the 3D curve's distance
 * from both surfaces, into g. */
void GtMeasureTedge(AG_TEDGE *te, AG_SURFACE *S, const double *dom, AG_SURFACE *So,
                    const double *domo, GtGap *g) {
  AG_CURVE *c3 = ag_te_edge(te);
  ASSERT_NE(c3, nullptr);
  ASSERT_NE(te->pedge, nullptr);
  AG_TEDGE *tw = So ? te->twin : nullptr;
  const double slack[2] = {1e-12 * (dom[2] - dom[0]), 1e-12 * (dom[3] - dom[1])};
  g->tedges++;
  g->pe_tol = fmax(g->pe_tol, te->pe_tol);
  g->e_tol = fmax(g->e_tol, te->e_tol);
  double wimg = 0, woff = 0;
  AG_SPLINE *bs = te->pedge->bs0;
  do {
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
        wimg = fmax(wimg, ag_v_dist(P, Q, 3));
        // The 3D curve's distance from this surface, and from the other
        // face's, from its twin's parameter curve at the point.
        double off = GtSrfDist(S, dom, uv, Q);
        if (tw && tw->pedge) {
          double uvo[3];
          const double to = (tw->revedge == 1) == (te->revedge == 1) ? t : -t;
          if (ag_eval_crv_pt(to, tw->pedge, uvo) >= 0)
            off = fmax(off, GtSrfDist(So, domo, uvo, Q));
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

/* Every new tedge of the pair (fa, fb) at the tolerance tol, on both
 * faces. */
void GtCheckPair(AG_FACE *fa, AG_FACE *fb, double tol, GtGap *g) {
  AG_XFF_HEADER *h = ag_bld_xffh(fa, fb, nullptr, nullptr, tol);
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
    for (AG_TEDL *a = L; a; a = a->next == L ? nullptr : a->next)
      GtMeasureTedge(a->te, SS[side], doms[side], SS[1 - side], doms[1 - side], g);
  }
  ag_db_xffh(&h);
}

/* Every tedge of the shell, each with its twin's face. */
void GtCheckResult(AG_SHELL *sh, GtGap *g) {
  for (AG_FACE *f = sh->f; f; f = f->next == sh->f ? nullptr : f->next) {
    double dom[4], domo[4];
    ASSERT_EQ(ag_srf_domain(f->srf, dom), 0);
    for (AG_BOUNDARY *b = f->ob; b; b = b->next == f->ob ? nullptr : b->next)
      for (AG_TEDGE *t = b->te0; t; t = t->next == b->te0 ? nullptr : t->next) {
        if (!ag_te_edge(t)) continue;  // collapsed at a pole
        AG_FACE *fo = t->twin ? ag_te_face(t->twin) : nullptr;
        ASSERT_NE(fo, nullptr);
        ASSERT_EQ(ag_srf_domain(fo->srf, domo), 0);
        GtMeasureTedge(t, f->srf, dom, fo->srf, domo, g);
      }
  }
}

GtGap GtCheckShells(AG_SHELL *A, AG_SHELL *B, double tol) {
  GtGap g;
  for (AG_FACE *fa = A->f; fa; fa = fa->next == A->f ? nullptr : fa->next)
    for (AG_FACE *fb = B->f; fb; fb = fb->next == B->f ? nullptr : fb->next) {
      GtCheckPair(fa, fb, tol, &g);
      GtCheckPair(fb, fa, tol, &g);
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
    // The sphere's seam edge lies in the box's face y = 1: the piece of
    // it inside the face is an overlap edge of the pair, its parameter
    // curve on the face made from the seam's 3D curve.
    {"sphere on its seam, every surface free-form",
     [] { return BoolFreeFormShell(GtTableA("sphere on its seam")); },
     [] { return BoolFreeFormShell(GtTableB("sphere on its seam")); }},
};

/* The tolerances the rows run at: the distance tolerance, and one at
 * which the fits' pieces are long. */
const double kGtTols[] = {1e-6, 1e-3};
#undef GT_TABLE

}  // namespace

TEST(XffGeneralTol, TedgesMeetTheTolerancesTheyReport) {
  for (const double tol : kGtTols)
    for (const GtRow &r : kGtRows) {
      SCOPED_TRACE(std::string(r.name) + " at " + std::to_string(tol));
      AG_SHELL *A = r.a(), *B = r.b();
      ASSERT_TRUE(A && B);
      const GtGap g = GtCheckShells(A, B, tol);
      printf("%s at %g: %d pairs (%d general), %d tedges, image gap %.3g (%.3g of pe_tol), "
             "off %.3g (%.3g of e_tol)\n",
             r.name, tol, g.pairs, g.general, g.tedges, g.img_abs, g.img, g.off_abs, g.off);
      EXPECT_EQ(g.failed, 0);
      EXPECT_GT(g.general, 0);
      EXPECT_GT(g.tedges, 0);
      EXPECT_LE(g.img, 1.0);
      EXPECT_LE(g.off, 1.0);
      // The general method works to the asked tolerance.
      EXPECT_LE(g.pe_tol, fmax(tol, 1.01e-6));
      EXPECT_LE(g.e_tol, fmax(tol, 1.01e-6));
      EXPECT_EQ(g.out, 0);
      ag_ob_delete_as(&A);
      ag_ob_delete_as(&B);
    }
}

/* The booleans carry the pairs' tedges into their results, split at the
 * crossings and joined into chains: every tedge of each result still
 * meets the tolerances it reports. */
TEST(XffGeneralTol, BooleanResultsKeepTheTolerancesTheirTedgesReport) {
  const char *kOps[3] = {"union", "intersection", "difference"};
  // Booleans that fail by name at present, by "row/operation": none.
  const std::map<std::string, std::string> known = {};
  for (const GtRow &r : kGtRows) {
    if (r.name == std::string("freeform overlap")) continue;  // overlaps only
    for (int op = 0; op < 3; op++) {
      SCOPED_TRACE(std::string(r.name) + " " + kOps[op]);
      AG_SHELL *A = r.a(), *B = r.b();
      ASSERT_TRUE(A && B);
      int status = 0;
      AG_SHELL *sh = op == 0   ? ag_sh_bool(A, B, 1e-6, &status)
                     : op == 1 ? ag_sh_bool_flip2(A, B, 1e-6, &status)
                               : ag_sh_bool_flip1(A, B, 1e-6, &status);
      const AG_SH_BOOL_FAIL *fail = ag_sh_bool_last_fail();
      if (status)
        printf("%s, %s: stage %d, routine %d/%d\n", r.name, kOps[op], fail->stage,
               fail->routine, fail->error);
      const auto k = known.find(std::string(r.name) + "/" + kOps[op]);
      if (k != known.end()) {
        printf("  known: %s\n", k->second.c_str());
        EXPECT_NE(status, 0);
        EXPECT_EQ(sh, nullptr);
      } else {
        EXPECT_EQ(status, 0);
      }
      if (sh) {
        GtGap g;
        GtCheckResult(sh, &g);
        printf("%s, %s: %d tedges, image gap %.3g (%.3g of pe_tol), off %.3g (%.3g of e_tol)\n",
               r.name, kOps[op], g.tedges, g.img_abs, g.img, g.off_abs, g.off);
        EXPECT_GT(g.tedges, 0);
        EXPECT_LE(g.img, 1.0);
        EXPECT_LE(g.off, 1.0);
        EXPECT_EQ(g.out, 0);
        ag_ob_delete_as(&sh);
      }
      ag_ob_delete_as(&A);
      ag_ob_delete_as(&B);
    }
  }
}
