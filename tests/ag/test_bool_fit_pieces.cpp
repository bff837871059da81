/* test_bool_fit_pieces.cpp: the curves the general face/face method
 * fits into a boolean's new edges carry about the pieces their tolerance
 * needs, and stay within what their edges report: a cylinder bored
 * through a bicubic slab, whose hole edges are known in closed form. */
#include <gtest/gtest.h>
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_seg_fit.h"
#include "ag/ag_sh_bool.h"
#include "bool_fixtures.h"

namespace {

/* The slab's bicubic faces: z = c + kRise9 x (1 - x) y (1 - y), c = 1
 * (bottom) and 1.5 (top), over [0, 1]^2 with x = u, y = v (Bezier
 * heights 1 and, inside, 1 + rise: the inner basis functions sum to
 * 9 x (1 - x) y (1 - y)). */
const double kRise = 0.15, kRise9 = 9 * kRise;
/* The bore: radius 0.2 about the vertical through (0.5, 0.5). */
const double kR = 0.2;

double SlabHeight(double x, double y) { return kRise9 * x * (1 - x) * y * (1 - y); }

/* The larger of a point's distances from the bore and (vertically, which
 * bounds the distance) from the nearer slab face. */
double OffBoth(const double *P) {
  const double g = SlabHeight(P[0], P[1]);
  const double vert = fmin(fabs(P[2] - 1 - g), fabs(P[2] - 1.5 - g));
  return fmax(fabs(hypot(P[0] - 0.5, P[1] - 0.5) - kR), vert);
}

/* The hole edge at height c, at angle a, and its derivative. */
void HoleEdge(double c, double a, double *P, double *D) {
  const double x = 0.5 + kR * cos(a), y = 0.5 + kR * sin(a);
  const double dx = -kR * sin(a), dy = kR * cos(a);
  P[0] = x, P[1] = y, P[2] = c + SlabHeight(x, y);
  D[0] = dx, D[1] = dy;
  D[2] = kRise9 * ((1 - 2 * x) * dx * y * (1 - y) + x * (1 - x) * (1 - 2 * y) * dy);
}

/* The fewest equal pieces in angle whose cubic Hermite interpolants of a
 * hole edge lie within tol of the bore and the slab. */
int HolePiecesNeeded(double tol) {
  for (int n = 1; n <= 256; n++) {
    const double h = 2 * M_PI / n;
    double worst = 0.0;
    for (int i = 0; i < n && worst <= tol; i++) {
      double P0[3], D0[3], P1[3], D1[3];
      HoleEdge(1.5, i * h, P0, D0);
      HoleEdge(1.5, (i + 1) * h, P1, D1);
      for (int k = 1; k < 64; k++) {
        const double w = k / 64.0, r = 1 - w;
        const double h00 = (1 + 2 * w) * r * r, h10 = w * r * r, h01 = w * w * (3 - 2 * w),
                     h11 = -w * w * r;
        double X[3];
        for (int c = 0; c < 3; c++) X[c] = h00 * P0[c] + h10 * h * D0[c] + h01 * P1[c] + h11 * h * D1[c];
        worst = fmax(worst, OffBoth(X));
      }
    }
    if (worst <= tol) return n;
  }
  return 0;
}

/* Spans of non-zero length. */
int Pieces(AG_CURVE *c) {
  int n = 0;
  AG_SPLINE *bs = c->bs0;
  for (int i = 0; i < c->nbs; i++, bs = bs->next)
    for (AG_CNODE *nd = bs->node0; nd && nd != bs->noden; nd = nd->next)
      if (*nd->next->t > *nd->t) n++;
  return n;
}

TEST(BoolFitPieces, BoredSlabEdgesCarryThePiecesTheirToleranceNeeds) {
  const double tol = 1e-6;
  AG_SHELL *slab = BoolSlab(nullptr, kRise);
  const double B[3] = {0.5, 0.5, -1}, T[3] = {0.5, 0.5, 4};
  AG_SHELL *cyl = BoolCylinder(B, T, kR);
  ASSERT_TRUE(slab && cyl);
  int status = 0;
  AG_SHELL *sh = ag_sh_bool_flip1(slab, cyl, tol, &status);
  ag_ob_delete_as(&slab);
  ag_ob_delete_as(&cyl);
  ASSERT_NE(sh, nullptr) << status;
  /* The 3D checks pass at a fraction of the tolerance: what that needs. */
  const int need = HolePiecesNeeded(AG_XFF_FIT_ACROSS_FRAC * tol);
  ASSERT_GT(need, 0);
  /* Every rim tedge (on the bore and on a slab face): its distances, and
   * the pieces of each rim on each face. */
  int rims = 0;
  AG_FACE *f = sh->f;
  do {
    int pieces[2] = {0, 0};
    AG_BOUNDARY *b = f->ob;
    do {
      AG_TEDGE *te = b->te0;
      do {
        AG_CURVE *c3 = ag_te_edge(te);
        ASSERT_NE(c3, nullptr);
        double d[2], P[3];
        ASSERT_EQ(ag_crv_domain(te->pedge, d), 0);
        ag_eval_crv_pt(te->revedge == 1 ? -0.5 * (d[0] + d[1]) : 0.5 * (d[0] + d[1]), c3, P);
        if (OffBoth(P) < 1e-4) {
          EXPECT_LE(te->e_tol, 1.01 * tol);
          EXPECT_LE(te->pe_tol, 1.01 * tol);
          pieces[P[2] > 1.25 ? 1 : 0] += Pieces(c3);
          double off = 0, image = 0;
          for (int k = 0; k <= 2000; k++) {
            const double t = d[0] + (d[1] - d[0]) * k / 2000;
            double uv[3], S[3];
            ag_eval_crv_pt(t, te->pedge, uv);
            ag_eval_srf_pt(uv[0], uv[1], f->srf, S);
            ag_eval_crv_pt(te->revedge == 1 ? -t : t, c3, P);
            off = fmax(off, OffBoth(P));
            image = fmax(image, ag_v_dist(S, P, 3));
          }
          EXPECT_LE(off, te->e_tol);
          EXPECT_LE(image, te->pe_tol);
        }
        te = te->next;
      } while (te != b->te0);
      b = b->next;
    } while (b != f->ob);
    for (int r = 0; r < 2; r++) {
      if (!pieces[r]) continue;
      rims++;
      /* Halving gives at most the next power of two of what is needed; a
       * fit at the cubics' own parameter made 128 pieces here. */
      EXPECT_LE(pieces[r], 2 * need) << "need " << need;
    }
    f = f->next;
  } while (f != sh->f);
  /* Each rim on its slab face and on the bore's face. */
  EXPECT_EQ(rims, 4);
  ag_ob_delete_as(&sh);
}

}  // namespace
