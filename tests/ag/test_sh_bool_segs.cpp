/* test_sh_bool_segs.cpp: the front half of a shell boolean on real shells:
 * the chains of new tedges of two overlapping boxes (closed or ending on
 * boundary tedges, on both surfaces), every progress refusal and every
 * allocation failure ending in a named failure with nothing left behind. */
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <set>
#include <string>
#include <vector>

#include "af_malloc_fail.h"
#include "ag/ag.h"
#include "ag/ag_numeric.h"
#include "ag/ag_sh_bool.h"
#include "ag/ag_xff_segs.h"
#include "bool_fixtures.h"

namespace {

/* A progress callback refusing from its nth report on (0: never). */
int g_sbs_refuse_at = 0, g_sbs_ticks = 0;
int SbsTick(int count, int total) {
  if (count == 0 && total == 0) return 0;  // the run's end
  g_sbs_ticks++;
  return g_sbs_refuse_at > 0 && g_sbs_ticks >= g_sbs_refuse_at;
}
struct SbsTickScope {
  explicit SbsTickScope(int refuse_at) {
    g_sbs_refuse_at = refuse_at;
    g_sbs_ticks = 0;
    ag_tick_callback = SbsTick;
    ag_tick_begin(AG_SH_BOOL_TICK, AG_SH_BOOL_TICK_STEPS);
  }
  ~SbsTickScope() {
    ag_tick_end(AG_SH_BOOL_TICK);
    ag_tick_callback = nullptr;
  }
};

/* The largest distance of the new tedge's 3D curve from its face's
 * surface along the parameter curve, over n samples. */
double SbsOffSurface(AG_TEDGE *te, AG_FACE *face, int n) {
  AG_CURVE *e = ag_te_edge(te);
  double d[2], pd[2];
  if (!e || !te->pedge || ag_crv_domain(e, d) != 0 || ag_crv_domain(te->pedge, pd) != 0)
    return 1e300;
  double worst = 0;
  for (int i = 0; i <= n; i++) {
    const double s = (double)i / n;
    double P[3], uv[2], S[3];
    ag_eval_crv_pt(d[0] + s * (d[1] - d[0]), e, P);
    ag_eval_crv_pt(te->revedge == 1 ? pd[1] - s * (pd[1] - pd[0]) : pd[0] + s * (pd[1] - pd[0]),
                   te->pedge, uv);
    ag_eval_srf_pt(uv[0], uv[1], face->srf, S);
    worst = fmax(worst, sqrt((P[0] - S[0]) * (P[0] - S[0]) + (P[1] - S[1]) * (P[1] - S[1]) +
                             (P[2] - S[2]) * (P[2] - S[2])));
  }
  return worst;
}

int SbsFaces(AG_FACE_TEDLS *list) {
  int n = 0;
  for (AG_FACE_TEDLS *f = list; f; f = f->next == list ? nullptr : f->next) n++;
  return n;
}

}  // namespace

TEST(ShBoolSegs, OverlappingBoxesGiveClosedOrBoundedChainsOnBothSurfaces) {
  AG_SHELL *A = BoolBox(0, 0, 0, 2, 2, 2), *B = BoolBox(1, 1, 1, 3, 3, 3);
  AG_FACE_TEDLS *XA = nullptr, *XB = nullptr;
  int status = 0;
  ASSERT_EQ(ag_sh_bool_segs(A, B, 1e-6, &XA, &XB, &status), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ag_sh_bool_last_fail()->stage, 0);
  // Three faces of each box are crossed by the other.
  EXPECT_EQ(SbsFaces(XA), 3);
  EXPECT_EQ(SbsFaces(XB), 3);
  for (AG_FACE_TEDLS *X : {XA, XB})
    for (AG_FACE_TEDLS *f = X; f; f = f->next == X ? nullptr : f->next) {
      // One chain per face: from the boundary to the other box's corner
      // inside the face and on to the boundary again.
      ASSERT_NE(f->chains, nullptr);
      EXPECT_EQ(f->chains->next, nullptr);
      EXPECT_EQ(f->chains->first->next, f->chains->last);
      for (AG_TEDL_CHAIN *c = f->chains; c; c = c->next) {
        const bool closed = c->last->next == c->first;
        EXPECT_TRUE(closed || (c->first->ote0 && c->last->ote1));
        for (AG_TEDL *e = c->first; e; e = e == c->last ? nullptr : e->next) {
          // Each side's new tedge lies on its own face's surface; its twin
          // is the other side's entry (served by the other list).
          EXPECT_LT(SbsOffSurface(e->te, f->face, 200), 1e-6);
          ASSERT_NE(e->te->twin, nullptr);
          EXPECT_EQ(e->te->twin->twin, e->te);
        }
      }
    }
  // The shells' tedges were split where chains end; they stay valid.
  EXPECT_EQ(ag_check(A), 0);
  EXPECT_EQ(ag_sh_naked_te(A, 0), 0);
  ag_db_ffseg_list(&XA, 1);
  ag_db_ffseg_list(&XB, 1);
  ag_ob_delete_as(&A);
  ag_ob_delete_as(&B);
}

TEST(ShBoolSegs, EveryProgressRefusalIsANamedFailure) {
  // Count the reports of a run that goes through, then refuse at each.
  int total = 0;
  {
    AG_SHELL *A = BoolBox(0, 0, 0, 2, 2, 2), *B = BoolBox(1, 1, 1, 3, 3, 3);
    SbsTickScope tick(0);
    AG_FACE_TEDLS *XA = nullptr, *XB = nullptr;
    int status = 0;
    ASSERT_EQ(ag_sh_bool_segs(A, B, 1e-6, &XA, &XB, &status), 0);
    total = g_sbs_ticks;
    ag_db_ffseg_list(&XA, 1);
    ag_db_ffseg_list(&XB, 1);
    ag_ob_delete_as(&A);
    ag_ob_delete_as(&B);
  }
  ASSERT_GT(total, 6);
  int last_stage = 0;
  for (int n = 1; n <= total; n++) {
    AG_SHELL *A = BoolBox(0, 0, 0, 2, 2, 2), *B = BoolBox(1, 1, 1, 3, 3, 3);
    SbsTickScope tick(n);
    BoolHookScope hook;
    AG_FACE_TEDLS *XA = nullptr, *XB = nullptr;
    int status = 0;
    const int stage = ag_sh_bool_segs(A, B, 1e-6, &XA, &XB, &status);
    EXPECT_GE(stage, 1) << n;
    EXPECT_LE(stage, 6) << n;
    EXPECT_GE(stage, last_stage) << n;
    last_stage = stage;
    EXPECT_NE(status, 0) << n;
    EXPECT_EQ(XA, nullptr);
    EXPECT_EQ(XB, nullptr);
    ASSERT_FALSE(BoolHookScope::calls.empty());
    EXPECT_EQ(BoolHookScope::calls.back().routine, AG_ERR_SH_BOOL) << n;
    EXPECT_EQ(BoolHookScope::calls.back().error, stage) << n;
    EXPECT_EQ(ag_sh_bool_last_fail()->stage, stage);
    EXPECT_EQ(ag_check(A), 0) << n;
    ag_ob_delete_as(&A);
    ag_ob_delete_as(&B);
  }
  EXPECT_EQ(last_stage, 6);
}

TEST(ShBoolSegs, AllocationFailuresAreNamedAndLeakNothing) {
  // Each of the first allocations of the call refused in turn: a failure
  // names its stage (or the run still ends in success); the sanitizer
  // sees every block freed.
  int failures = 0;
  for (int n = 1; n <= 400; n += 7) {
    AG_SHELL *A = BoolBox(0, 0, 0, 2, 2, 2), *B = BoolBox(1, 1, 1, 3, 3, 3);
    AG_FACE_TEDLS *XA = nullptr, *XB = nullptr;
    int status = 0, stage;
    {
      MallocFailure fail(n);
      stage = ag_sh_bool_segs(A, B, 1e-6, &XA, &XB, &status);
    }
    if (stage) {
      failures++;
      EXPECT_NE(status, 0);
      EXPECT_EQ(ag_sh_bool_last_fail()->stage, stage);
      EXPECT_NE(ag_sh_bool_last_fail()->routine, 0);
    } else {
      EXPECT_EQ(status, 0) << n;
    }
    ag_db_ffseg_list(&XA, 1);
    ag_db_ffseg_list(&XB, 1);
    ag_ob_delete_as(&A);
    ag_ob_delete_as(&B);
  }
  EXPECT_GT(failures, 0);
}

TEST(ShBoolSegs, EveryHardCaseGivesChainsOnBothSurfaces) {
  // Stages 1 to 6 of each row: no failure, every chain closed or ending on
  // boundary tedges, every new tedge on its surface.  Rows whose face/face
  // curves are not right yet are recorded by name (what they give is
  // printed) and must still fail by name or stay off the list.
  const std::set<std::string> known = {};
  for (const BoolCase &c : BoolCases()) {
    const bool is_known = known.count(c.name) != 0;
    AG_SHELL *A = c.build_a(), *B = c.build_b();
    ASSERT_TRUE(A && B) << c.name;
    AG_FACE_TEDLS *XA = nullptr, *XB = nullptr;
    int status = 0;
    const int stage = ag_sh_bool_segs(A, B, 1e-6, &XA, &XB, &status);
    const AG_SH_BOOL_FAIL *f = ag_sh_bool_last_fail();
    if (stage) {
      // A failure must say where.
      EXPECT_EQ(f->stage, stage) << c.name;
      EXPECT_NE(f->routine, 0) << c.name;
      EXPECT_NE(f->at, AG_SH_BOOL_AT_NONE) << c.name;
      printf("%s: stage %d, routine %d error %d, entity %d (%d %d %d %d)\n", c.name.c_str(),
             stage, f->routine, f->error, f->at, f->shell, f->face, f->face_b, f->tedge);
    }
    double worst = 0;
    int chains = 0, open = 0;
    for (AG_FACE_TEDLS *X : {XA, XB})
      for (AG_FACE_TEDLS *n = X; n; n = n->next == X ? nullptr : n->next)
        for (AG_TEDL_CHAIN *ch = n->chains; ch; ch = ch->next) {
          chains++;
          const bool closed = ch->last->next == ch->first;
          if (!closed && !(ch->first->ote0 && ch->last->ote1)) open++;
          for (AG_TEDL *e = ch->first; e; e = e == ch->last ? nullptr : e->next)
            worst = fmax(worst, SbsOffSurface(e->te, n->face, 200));
        }
    if (!is_known) {
      EXPECT_EQ(stage, 0) << c.name;
      EXPECT_EQ(open, 0) << c.name;
      EXPECT_LT(worst, 1e-6) << c.name;
    }
    printf("%s: stage %d, %d chains, off surface %.3g\n", c.name.c_str(), stage, chains, worst);
    ag_db_ffseg_list(&XA, 1);
    ag_db_ffseg_list(&XB, 1);
    ag_ob_delete_as(&A);
    ag_ob_delete_as(&B);
  }
}

/* The equal perpendicular cylinders of the table: cyl_x's seam runs through
 * the tangent point (0, 0, 1), where it touches cyl_y's face.  The segment
 * nodes there are the four rays +-(1, +-1, 0)/sqrt 2 of the two ellipses,
 * each entering both faces, each made exactly once. */
TEST(ShBoolSegs, TangentPointOnASeamGivesEachEnteringRayOnce) {
  const BoolCase *row = nullptr;
  for (const BoolCase &c : BoolCases())
    if (c.name == "equal perpendicular cylinders") row = &c;
  ASSERT_NE(row, nullptr);
  AG_SHELL *A = row->build_a(), *B = row->build_b();
  ASSERT_TRUE(A && B);
  // The lateral faces: the ones whose surfaces are not planar.
  auto lateral = [](AG_SHELL *sh) {
    AG_FACE *f = sh->f;
    double P[3], N[3];
    for (AG_FACE *g = sh->f; g; g = g->next == sh->f ? nullptr : g->next)
      if (!ag_srf_is_planar(g->srf, 1e-6, P, N)) f = g;
    return f;
  };
  AG_FACE *fa = lateral(A), *fb = lateral(B);
  AG_TEFX *la = ag_bld_tefx(nullptr), *lb = ag_bld_tefx(nullptr);
  AG_FFX_HOLDER *h = ag_bld_holder(nullptr);
  int status = 0, counter = 0;
  ag_tef_get_data((AG_OB *)fa, (AG_OB *)fb, 1e-6, 0, 1, la, &status);
  ag_tef_get_data((AG_OB *)fb, (AG_OB *)fa, 1e-6, 0, 1, lb, &status);
  ASSERT_EQ(status, 0);
  ag_tef_link_ends(la, lb);
  EXPECT_EQ(ag_xff_segs(la, lb, &counter, h, 0), 0);
  const double Q[3] = {0, 0, 1}, r = M_SQRT1_2;
  const double want[4][3] = {{r, r, 0}, {r, -r, 0}, {-r, r, 0}, {-r, -r, 0}};
  int seen[4] = {0, 0, 0, 0}, other = 0;
  if (h->head) {
    AG_FFXD_NODE *p = h->head;
    do {
      for (AG_FFSEG *s = p->segs; s; s = s->next == p->segs ? nullptr : s->next) {
        if (ag_v_dist(s->P, Q, 3) > 1e-6) continue;
        // The ray: the way the curve leaves the point into the faces.
        double R[3];
        ag_v_scale(s->code < 0 ? 1.0 : -1.0, s->T, R, 3);
        int k = 0;
        while (k < 4 && ag_v_dist(R, want[k], 3) > 1e-6) k++;
        if (k < 4) seen[k]++;
        else other++;
      }
      p = p->next;
    } while (p != h->head);
  }
  for (int k = 0; k < 4; k++) EXPECT_EQ(seen[k], 1) << k;
  EXPECT_EQ(other, 0);
  ag_db_tefx(&la);
  ag_db_tefx(&lb);
  ag_db_holder(&h);
  ag_ob_delete_as(&A);
  ag_ob_delete_as(&B);
}

/* The sphere of radius 4 with its centre moved off the corner of [0, 10]^3
 * by dz along the box's edge x = y = 0: its pole (4, 0, dz) stands within
 * the tolerance of the box's edge y = z = 0, which meets the sphere at
 * (4, 0, 0) on its seam.  The shells' segment nodes give the faces y = 0
 * and z = 0 each a node there, the curve leaving along the sphere, one
 * vertex for both.  With the pole below the edge the edge's crossing was
 * named on the seam a rounding error outside the sphere's face, and no
 * face had a node (the face pair z = 0 then failed in the general
 * method). */
TEST(ShBoolSegs, ABoxEdgeBesideASpherePoleGivesBothFacesTheNodeThere) {
  for (double dz : {0.0, -1e-8, -1e-7, -3e-7, -5e-7, -9e-7, 1e-7, 5e-7}) {
    char name[48];
    snprintf(name, sizeof name, "pole moved by %g", dz);
    SCOPED_TRACE(name);
    const double c[3] = {0, 0, dz};
    AG_SHELL *S = BoolSphere(c, 4.0), *Bx = BoolBox(0, 0, 0, 10, 10, 10);
    ASSERT_TRUE(S && Bx);
    AG_TEFX *la = ag_bld_tefx(nullptr), *lb = ag_bld_tefx(nullptr);
    AG_FFX_HOLDER *h = ag_bld_holder(nullptr);
    int status = 0, counter = 0;
    ag_tef_get_data(S, Bx, 1e-6, 0, 0, la, &status);
    ag_tef_get_data(Bx, S, 1e-6, 0, 0, lb, &status);
    ASSERT_EQ(status, 0);
    ag_tef_link_ends(la, lb);
    EXPECT_EQ(ag_xff_segs(la, lb, &counter, h, 1), 0);
    const double Q[3] = {4, 0, 0};
    int ids[2] = {0, 0}, count[2] = {0, 0};
    for (AG_FFXD_NODE *p = h->head; p; p = p->next == h->head ? nullptr : p->next) {
      double lo[3], hi[3];
      if (p->fA != S->f || ag_box_get(p->fB, lo, hi) != 0) continue;
      // Which of the faces y = 0 and z = 0 it is.
      const int k = hi[1] < 1e-9 ? 0 : hi[2] < 1e-9 ? 1 : -1;
      for (AG_FFSEG *s = p->segs; s; s = s->next == p->segs ? nullptr : s->next) {
        if (ag_v_dist(s->P, Q, 3) > 1e-6) continue;
        EXPECT_NE(k, -1);
        if (k < 0) continue;
        count[k]++;
        ids[k] = s->id0;
        // Into the box: along the sphere away from the other face.
        EXPECT_GT(k == 0 ? s->T[2] * (s->code < 0 ? 1 : -1) : s->T[1] * (s->code < 0 ? 1 : -1),
                  0.99);
      }
    }
    EXPECT_EQ(count[0], 1);
    EXPECT_EQ(count[1], 1);
    EXPECT_EQ(ids[0], ids[1]);
    ag_db_tefx(&la);
    ag_db_tefx(&lb);
    ag_db_holder(&h);
    ag_ob_delete_as(&S);
    ag_ob_delete_as(&Bx);
  }
}
