/* test_xff_setup_recs.cpp: the crossing records the face/face set-up
 * makes carry, on each face of the pair, parameters whose surface point is
 * the crossing.  Every closed-form pair, the cut, the segment walk and the
 * booleans read (u, v) from these records; a record naming the point on
 * the other face of a tedge pair (a box edge's twin, found along the
 * edge its twin holds) sends them elsewhere.  Placements of planes against
 * cylinders, cones, spheres and tori (planes along the axis and across
 * it), quadrics against each other, and a bicubic face, each in both orders
 * and with either shell turned inside out, through the single face pair
 * entry's set-up and through the booleans' whole-shell set-up. */
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <string>

#include "ag/ag.h"
#include "ag/ag_tefx.h"
#include "ag/ag_xff.h"
#include "ag/ag_xff_segs.h"
#include "ag/ag_xss.h"
#include "bool_fixtures.h"

namespace {

const double kO[3] = {0, 0, 0}, kY[3] = {0, 1, 0}, kZ[3] = {0, 0, 1};

/* What the check of a set-up found. */
struct RecGap {
  int recs = 0;      /* crossing records checked */
  int off = 0;       /* of those, with a side farther than the tolerance */
  double worst = 0;  /* the largest distance of a side's point */
  int foreign = 0;   /* records naming a tedge of another face */
  int failed = 0;    /* set-ups ending with a nonzero status */
  std::string first; /* the first record off */
};

const double kRecTol = 1e-6;

/* Every record of every face pair in the holder: (u, v) on each side
 * against the record's point, and its tedges on their side's face. */
void RecCheckHolder(AG_FFX_HOLDER *holder, RecGap *g) {
  AG_FFXD_NODE *n = holder ? holder->head : nullptr;
  if (n) do {
      for (AG_FFSEG *s = n->segs; s; s = s->next == n->segs ? nullptr : s->next) {
        g->recs++;
        double PA[3], PB[3];
        ASSERT_GE(ag_eval_srf_pt(s->uvA[0], s->uvA[1], n->fA->srf, PA), 0);
        ASSERT_GE(ag_eval_srf_pt(s->uvB[0], s->uvB[1], n->fB->srf, PB), 0);
        const double d = fmax(ag_v_dist(PA, s->P, 3), ag_v_dist(PB, s->P, 3));
        g->worst = fmax(g->worst, d);
        if (d > kRecTol) {
          if (!g->off) {
            char b[256];
            snprintf(b, sizeof b,
                     "surfaces %d/%d, code %d at (%.6g, %.6g, %.6g): A (%.6g, %.6g) off %.3g, "
                     "B (%.6g, %.6g) off %.3g",
                     ag_srf_type(n->fA->srf), ag_srf_type(n->fB->srf), s->code, s->P[0], s->P[1],
                     s->P[2], s->uvA[0], s->uvA[1], ag_v_dist(PA, s->P, 3), s->uvB[0],
                     s->uvB[1], ag_v_dist(PB, s->P, 3));
            g->first = b;
          }
          g->off++;
        }
        if ((s->teA && ag_te_face(s->teA) != n->fA) || (s->teB && ag_te_face(s->teB) != n->fB))
          g->foreign++;
      }
      n = n->next;
    } while (n && n != holder->head);
}

/* The single pair entry's set-up of (fa, fb) up to the closed forms:
 * crossings both ways, their segment nodes and the crossing pieces. */
void RecCheckPair(AG_FACE *fa, AG_FACE *fb, RecGap *g) {
  AG_TEFX *la = ag_bld_tefx(nullptr), *lb = ag_bld_tefx(nullptr);
  AG_FFX_HOLDER *holder = ag_bld_holder(nullptr);
  ASSERT_TRUE(la && lb && holder);
  int status = 0, counter = 0;
  ag_tef_get_data(fa, fb, 0, 0, 1, la, &status);
  if (!status) ag_tef_get_data(fb, fa, 0, 0, 1, lb, &status);
  if (!status) {
    ag_tef_link_ends(la, lb);
    AG_XFF_SEGS_FAIL fail = {0, 0, 0};
    if (ag_xff_segs_ex(la, lb, &counter, holder, 0, &fail)) status = 1;
  }
  if (!status) {
    ag_xff_prune_segs(&holder->head);
    ag_tef_cross_segs(la, lb, &counter, holder, 0, &status);
    if (!status) ag_tef_cross_segs(lb, la, &counter, holder, 1, &status);
  }
  if (status) g->failed++;
  RecCheckHolder(holder, g);
  ag_db_tefx(&la);
  ag_db_tefx(&lb);
  ag_db_holder(&holder);
}

/* The booleans' set-up of two shells: every tedge pair served on both
 * sides. */
void RecCheckShells(AG_SHELL *A, AG_SHELL *B, RecGap *g) {
  AG_TEFX *la = ag_bld_tefx(nullptr), *lb = ag_bld_tefx(nullptr);
  AG_FFX_HOLDER *holder = ag_bld_holder(nullptr);
  ASSERT_TRUE(la && lb && holder);
  int status = 0, counter = 0;
  ag_tef_get_data(A, B, 1e-6, 0, 0, la, &status);
  if (!status) ag_tef_get_data(B, A, 1e-6, 0, 0, lb, &status);
  AG_XFF_SEGS_FAIL fail = {0, 0, 0};
  if (!status && ag_xff_segs_ex(la, lb, &counter, holder, 1, &fail)) status = 1;
  if (status) g->failed++;
  RecCheckHolder(holder, g);
  ag_db_tefx(&la);
  ag_db_tefx(&lb);
  ag_db_holder(&holder);
}

AG_SHELL *Turned(AG_SHELL *sh, const double *ax, double a) {
  if (sh && a != 0) ag_rotate(sh, kO, ax, a);
  return sh;
}

struct RecRow {
  const char *name;
  AG_SHELL *(*a)();
  AG_SHELL *(*b)();
};

const double kZlo[3] = {0, 0, -3}, kZhi[3] = {0, 0, 3};

const RecRow kRecRows[] = {
    // The box's face y = -0.3 holds two rulings of the cylinder, its
    // faces z = 0.3 and 2.5 cut it across the axis.
    {"cylinder and planes along and across its axis",
     [] { return Turned(BoolCylinder(kZlo, kZhi, 0.6), kZ, 25); },
     [] { return BoolBox(-3, -0.3, 0.3, 3, 3, 2.5); }},
    {"cylinder and a plane along its axis through it",
     [] { return BoolCylinder(kZlo, kZhi, 0.6); }, [] { return BoolBox(-3, 0, -1, 3, 3, 1); }},
    {"cone and planes along and across its axis",
     [] { return Turned(BoolCone(kZlo, kZhi, 1.5), kZ, 25); },
     [] { return BoolBox(-3, -0.3, 0.3, 3, 3, 2.5); }},
    {"cone and a tilted plane", [] { return BoolCone(kZlo, kZhi, 1.5); },
     [] { return Turned(BoolBox(-3, -3, 0.2, 3, 3, 4), kY, 30); }},
    {"sphere and a box corner", [] { return BoolSphere(kO, 4.0); },
     [] { return BoolBox(0, 0, 0, 10, 10, 10); }},
    {"sphere and planes off its centre", [] { return BoolSphere(kO, 1.0); },
     [] { return BoolBox(0.3, -0.2, -0.5, 6, 3, 6); }},
    {"torus and planes along and across its axis", [] { return Turned(BoolTorus(2, 0.5), kZ, 25); },
     [] { return BoolBox(-3, -0.3, 0.2, 3, 3, 3); }},
    {"cylinders of one radius crossing",
     [] {
       const double B[3] = {-2, 0, 0}, T[3] = {2, 0, 0};
       return BoolCylinder(B, T, 1.0);
     },
     [] {
       const double B[3] = {0, -2, 0}, T[3] = {0, 2, 0};
       return BoolCylinder(B, T, 1.0);
     }},
    {"sphere and a cylinder through it", [] { return BoolSphere(kO, 1.0); },
     [] {
       const double B[3] = {-3, 0.2, 0}, T[3] = {3, 0.2, 0};
       return BoolCylinder(B, T, 0.6);
     }},
    {"cone in a cylinder",
     [] {
       const double B[3] = {0, 0, 0}, T[3] = {0, 0, 2};
       return BoolCone(B, T, 1.0);
     },
     [] {
       const double B[3] = {0, 0, -1}, T[3] = {0, 0, 3};
       return BoolCylinder(B, T, 0.5);
     }},
    {"bicubic slab and a box", [] { return BoolSlab(kO); },
     [] { return BoolBox(0.3, -1, -1, 0.7, 2, 3); }},
};

}  // namespace

TEST(XffSetupRecs, EveryCrossingNamesItsPointOnBothFaces) {
  // Every face pair of the two shells in both orders, with neither, the
  // first or the second shell turned inside out; and the two shells
  // through the booleans' set-up in both orders.
  for (const RecRow &r : kRecRows)
    for (int flip = 0; flip < 3; flip++) {
      SCOPED_TRACE(std::string(r.name) + (flip == 0 ? "" : flip == 1 ? ", A turned" : ", B turned"));
      AG_SHELL *A = r.a(), *B = r.b();
      ASSERT_TRUE(A && B);
      if (flip == 1) ag_sh_flip(A);
      if (flip == 2) ag_sh_flip(B);
      RecGap g;
      for (AG_FACE *fa = A->f; fa; fa = fa->next == A->f ? nullptr : fa->next)
        for (AG_FACE *fb = B->f; fb; fb = fb->next == B->f ? nullptr : fb->next) {
          RecCheckPair(fa, fb, &g);
          RecCheckPair(fb, fa, &g);
        }
      RecGap s;
      RecCheckShells(A, B, &s);
      RecCheckShells(B, A, &s);
      printf("%s%s: pairs %d records, worst %.3g; shells %d records, worst %.3g\n", r.name,
             flip == 0 ? "" : flip == 1 ? " (A turned)" : " (B turned)", g.recs, g.worst, s.recs,
             s.worst);
      EXPECT_GT(g.recs, 0);
      EXPECT_GT(s.recs, 0);
      EXPECT_EQ(g.failed, 0);
      EXPECT_EQ(s.failed, 0);
      EXPECT_EQ(g.off, 0) << g.first;
      EXPECT_EQ(s.off, 0) << s.first;
      EXPECT_EQ(g.foreign, 0);
      EXPECT_EQ(s.foreign, 0);
      ag_ob_delete_as(&A);
      ag_ob_delete_as(&B);
    }
}
