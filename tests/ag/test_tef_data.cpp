/* test_tef_data.cpp: the tedge x face data of a face/face set-up: the
 * collection over faces and shells, the merge of one tedge's crossings,
 * the linking of crossings at tedge ends, vertex ids and the segment
 * nodes of a tedge lying in the other face, the lookups, the next and
 * previous tedge with an edge, and the two small geometric routines. */
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <vector>

#include "af_malloc_fail.h"
#include "ag/ag.h"
#include "ag_tef_int.h"
#include "topo_fixtures.h"

namespace {

/* A tedge x face list that frees itself. */
struct TefdList {
  AG_TEFX *l = ag_bld_tefx(nullptr);
  ~TefdList() { ag_db_tefx(&l); }
};

/* A holder that frees itself. */
struct TefdHolder {
  AG_FFX_HOLDER *h = ag_bld_holder(nullptr);
  ~TefdHolder() { ag_db_holder(&h); }
};

/* A lone record at t with one crossing point on face (tedge bte at bt). */
AG_TEFXD *TefdRec(double t, const Pt3 &P, AG_FACE *face, AG_TEDGE *bte = nullptr,
                  double bt = 0) {
  const int tan[2] = {0, 0}, side[2] = {1, -1};
  const double uv[2] = {0.5, 0.5};
  AG_TEFXD_PT *x = ag_bld_tefxd_pt(nullptr, face, uv, tan, side, bte, bt);
  return ag_bld_te_bnd_x(nullptr, 0, P.data(), nullptr, t, t, -t, 0, x);
}

std::vector<AG_TEFXD *> TefdRecs(AG_TEFX_NODE *n) {
  std::vector<AG_TEFXD *> out;
  if (n && n->xd) {
    AG_TEFXD *r = n->xd;
    do out.push_back(r), r = r->next;
    while (r != n->xd);
  }
  return out;
}

/* The unit square [-0.5, 0.5]^2 in z = 0, and the upright face in y = 0
 * over x in [-1, 1], z in [0, 1] whose bottom tedge runs through the
 * square's interior. */
AG_FACE *TefdSquare(int flip = 0) {
  return QuadFace({-0.5, -0.5, 0}, {0.5, -0.5, 0}, {-0.5, 0.5, 0}, flip);
}
AG_FACE *TefdUpright(int flip = 0) { return QuadFace({-1, 0, 0}, {1, 0, 0}, {-1, 0, 1}, flip); }

int g_tefd_ticks_left;
int TefdRefuseAfter(int, int) { return g_tefd_ticks_left-- <= 0; }

struct TefdHookCall {
  int routine, error;
};
std::vector<TefdHookCall> g_tefd_hook;
int TefdHook(int routine, int error, int, int, int *status) {
  g_tefd_hook.push_back({routine, error});
  if (status) *status = routine;
  return routine;
}

}  // namespace

TEST(TefData, CollectionRefusesOtherObjectsAndStopsAtTheTick) {
  FacePtr a(TefdUpright()), b(TefdSquare());
  TefdList L;
  int st = 0;
  ObPtr pt(ag_ob_new(AG_ID_POINT));
  ag_tef_get_data(pt.get(), b.get(), 0, 0, 1, L.l, &st);
  EXPECT_EQ(st, -1);
  st = 0;
  ag_tef_get_data(a.get(), pt.get(), 0, 0, 1, L.l, &st);
  EXPECT_EQ(st, -1);
  // A set status on entry: nothing at all.
  st = 5;
  ag_tef_get_data(a.get(), b.get(), 0, 0, 1, L.l, &st);
  EXPECT_EQ(st, 5);
  EXPECT_EQ(L.l->first, nullptr);
  // Stopped at the first tick, or after some tedges were filed: status 1
  // and the list as far as it got (freed by the fixture, ASan-clean).
  ShellPtr cube(CubeShell());
  for (int allow : {0, 3}) {
    SCOPED_TRACE(allow);
    TefdList M;
    g_tefd_ticks_left = allow;
    ag_tick_callback = TefdRefuseAfter;
    st = 0;
    ag_tef_get_data(a.get(), cube.get(), 0, 0, 1, M.l, &st);
    ag_tick_callback = nullptr;
    EXPECT_EQ(st, 1);
    if (allow == 0) {
      EXPECT_EQ(M.l->first, nullptr);
    }
  }
}

TEST(TefData, RecordsOfOneTedgeMergeWithinAThousandParameterTolerances) {
  FacePtr f1(TefdSquare()), f2(TefdUpright()), f3(TefdSquare(1));
  struct Case {
    const char *name;
    double t2;
    int records;
  };
  const Case cases[] = {
      {"1e-8 apart: one record", 0.5 + 1e-8, 1},
      {"1e-6 apart: two records", 0.5 + 1e-6, 2},
      {"1e-6 below: two records, the new one first", 0.5 - 1e-6, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TefdList L;
    AG_TEDGE *te = FaceEdges(f1.get())[0];
    int st = 0;
    AG_TEFXD *ring = TefdRec(0.5, {0, -0.5, 0}, f2.get());
    ag_tef_merge_recs(te, &ring, L.l, &st);
    EXPECT_EQ(ring, nullptr);
    ring = TefdRec(c.t2, {0, -0.5, 0}, f3.get());
    ag_bld_te_bnd_x(ring, 0, nullptr, nullptr, 0.9, 0, 0, 0, nullptr);  // beyond the last
    ag_tef_merge_recs(te, &ring, L.l, &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(ring, nullptr);
    AG_TEFX_NODE *n = ag_tef_ring_find(te, L.l);
    ASSERT_NE(n, nullptr);
    std::vector<AG_TEFXD *> r = TefdRecs(n);
    ASSERT_EQ((int)r.size(), c.records + 1);
    for (size_t i = 1; i < r.size(); i++) EXPECT_LT(r[i - 1]->t, r[i]->t);
    if (c.records == 1) {
      ASSERT_EQ(ag_tefxd_pt_count(r[0]->pts), 2);
      EXPECT_EQ(r[0]->pts->face, f2.get());
      EXPECT_EQ(r[0]->pts->next->face, f3.get());
      EXPECT_EQ(r[0]->t, 0.5);
    }
    for (AG_TEFXD *x : r) {
      EXPECT_EQ(x->cur, x->pts);
      EXPECT_EQ(x->vid, 0);
      EXPECT_EQ(x->piece, nullptr);
    }
  }
}

TEST(TefData, OneCrossingAtATedgesEndFoundByTwoFacesIsOneRecordThere) {
  // A tedge's crossing at its end vertex found by one face at the end
  // and by another face a little inside: within the distance tolerance
  // it is one record at the end, with both faces' points, whichever face
  // came first (the parameters 1.1e-7 apart, beyond the thousand
  // parameter tolerances that merge records inside a tedge).  Inside the
  // tedge the same spacing keeps two records, and so does a crossing
  // beyond the distance tolerance of the end.
  FacePtr f1(TefdSquare()), f2(TefdUpright()), f3(TefdSquare(1));
  AG_TEDGE *te = FaceEdges(f1.get())[0];
  double d[2];
  ASSERT_EQ(ag_crv_domain(te->edge, d), 0);
  struct Case {
    const char *name;
    double at, gap;
    int end_first, records;
  };
  const Case cases[] = {
      {"end found first", d[1], 1.1e-7, 1, 1},
      {"end found second", d[1], 1.1e-7, 0, 1},
      {"at the start", d[0], -1.1e-7, 1, 1},
      {"inside", 0.5 * (d[0] + d[1]), 1.1e-7, 1, 2},
      {"beyond the tolerance of the end", d[1], 2e-6, 0, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TefdList L;
    double E[3], I[3];
    ASSERT_GE(ag_eval_crv_pt(c.at, te->edge, E), 0);
    ASSERT_GE(ag_eval_crv_pt(c.at - c.gap, te->edge, I), 0);
    const Pt3 PE = {E[0], E[1], E[2]}, PI = {I[0], I[1], I[2]};
    AG_TEFXD *rings[2] = {TefdRec(c.at, PE, f2.get()), TefdRec(c.at - c.gap, PI, f3.get())};
    int st = 0;
    for (int k = 0; k < 2; k++) {
      AG_TEFXD *ring = rings[c.end_first ? k : 1 - k];
      ag_tef_merge_recs(te, &ring, L.l, &st);
      EXPECT_EQ(ring, nullptr);
    }
    EXPECT_EQ(st, 0);
    std::vector<AG_TEFXD *> r = TefdRecs(ag_tef_ring_find(te, L.l));
    ASSERT_EQ((int)r.size(), c.records);
    for (size_t i = 1; i < r.size(); i++) EXPECT_LT(r[i - 1]->t, r[i]->t);
    if (c.records == 1) {
      EXPECT_EQ(r[0]->t, c.at);
      EXPECT_EQ(ag_v_dist(r[0]->P, E, 3), 0.0);
      ASSERT_EQ(ag_tefxd_pt_count(r[0]->pts), 2);
      EXPECT_NE(r[0]->pts->face, r[0]->pts->next->face);
      EXPECT_EQ(r[0]->cur, r[0]->pts);
    }
  }
}

TEST(TefData, MergeAtTheEndOfTheOtherFacesTedgeTakesTheEndPosition) {
  FacePtr fa(TefdSquare()), fb(TefdUpright());
  AG_TEDGE *te = FaceEdges(fa.get())[0];
  AG_TEDGE *ob = FaceEdges(fb.get())[0];  // its edge runs over [0, 1]
  TefdList L;
  int st = 0;
  AG_TEFXD *ring = TefdRec(0.5, {0, -0.5, 0}, fb.get(), ob, 0.999999);
  ag_tef_merge_recs(te, &ring, L.l, &st);
  ring = TefdRec(0.5 + 1e-9, {1e-9, -0.5, 0}, fb.get(), ob, 1.0 - 1e-11);
  ag_tef_merge_recs(te, &ring, L.l, &st);
  std::vector<AG_TEFXD *> r = TefdRecs(ag_tef_ring_find(te, L.l));
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0]->t, 0.5 + 1e-9);
  EXPECT_EQ(r[0]->P[0], 1e-9);
  ASSERT_EQ(ag_tefxd_pt_count(r[0]->pts), 2);
  EXPECT_EQ(r[0]->pts->bt, 1.0);
  EXPECT_EQ(r[0]->pts->next->bt, 1.0);
}

TEST(TefData, NoNodeForATedgeGoesToTheErrorHook) {
  FacePtr f(TefdSquare());
  TefdList L;
  AG_TEFXD *ring = TefdRec(0.5, {0, 0, 0}, f.get());
  AG_ERROR_HOOK saved = ag_error_hook;
  ag_error_hook = TefdHook;
  g_tefd_hook.clear();
  int st = 0;
  {
    MallocFailure fail(1);
    ag_tef_merge_recs(FaceEdges(f.get())[0], &ring, L.l, &st);
  }
  ag_error_hook = saved;
  ASSERT_EQ(g_tefd_hook.size(), 1u);
  EXPECT_EQ(g_tefd_hook[0].routine, 6896);
  EXPECT_EQ(g_tefd_hook[0].error, 1);
  EXPECT_NE(st, 0);
  EXPECT_EQ(ring, nullptr);  // the records are freed (ASan)
  EXPECT_EQ(L.l->first, nullptr);
}

TEST(TefData, TwinEdgesStandInOnlyAcrossFaces) {
  // A seam tedge's twin lies on its own face: never its stand-in.
  FacePtr seam(SeamFace());
  for (AG_TEDGE *te : FaceEdges(seam.get()))
    if (!te->edge && te->twin) {
      EXPECT_EQ(ag_tef_edge_of(1, te), nullptr);
      EXPECT_EQ(ag_tef_edge_of(0, te), nullptr);
    }
  // Through the collection: a plane across the tube meets its seam once;
  // the seam tedge without an edge adds no second crossing to it.
  {
    FacePtr tube(SeamFace());
    ag_face_box_from_srf(tube.get());
    const AG_MMBOX *b = tube->box;
    const double z = 0.5 * (b->min[2] + b->max[2]);
    const double lo[2] = {b->min[0] - 1, b->min[1] - 1}, hi[2] = {b->max[0] + 1, b->max[1] + 1};
    FacePtr cut(QuadFace({lo[0], lo[1], z}, {hi[0], lo[1], z}, {lo[0], hi[1], z}));
    TefdList L;
    int st = 0;
    ag_tef_get_data(tube.get(), cut.get(), 0, 0, 1, L.l, &st);
    EXPECT_EQ(st, 0);
    for (AG_TEDGE *te : FaceEdges(tube.get()))
      if (!te->edge && te->twin) {
        AG_TEFX_NODE *n = ag_tef_ring_find(te, L.l);
        ASSERT_NE(n, nullptr);  // the owner's crossing
        EXPECT_EQ(n->te, te->twin);
        ASSERT_EQ(ag_tefxd_count(n->xd), 1);
        EXPECT_EQ(ag_tefxd_pt_count(n->xd->pts), 1);
      }
  }
  // On the cube the twin lies on the next face: used with the flag only.
  ShellPtr cube(CubeShell());
  int twins = 0;
  for (AG_TEDGE *te : ShellEdges(cube.get()))
    if (!te->edge && te->twin) {
      twins++;
      EXPECT_EQ(ag_tef_edge_of(1, te), te->twin->edge);
      EXPECT_EQ(ag_tef_edge_of(0, te), nullptr);
    }
  EXPECT_GT(twins, 0);
  // The cube's top face against the plane x = 0.5: its two tedges along x
  // cross it, filed under the edge owner's key; without the flag the
  // tedges that borrow their edge give nothing.
  AG_FACE *top = nullptr;
  for (AG_FACE *f = cube->f;; f = f->next) {
    if (f->box->min[2] > 0.5) top = f;
    if (f->next == cube->f) break;
  }
  ASSERT_NE(top, nullptr);
  FacePtr cut(QuadFace({0.5, -1, 0.5}, {0.5, 2, 0.5}, {0.5, -1, 1.5}));
  for (int flag = 0; flag < 2; flag++) {
    SCOPED_TRACE(flag);
    TefdList L;
    int st = 0;
    ag_tef_get_data(top, cut.get(), 0, 0, flag, L.l, &st);
    EXPECT_EQ(st, 0);
    int crossing = 0, want = 0;
    for (AG_TEDGE *te : FaceEdges(top)) {
      AG_TEFX_NODE *n = ag_tef_ring_find(te, L.l);
      AG_CURVE *c = ag_te_edge(te);
      double d[2], P0[3], P1[3];
      ASSERT_EQ(ag_crv_domain(c, d), 0);
      ag_eval_crv_pt(d[0], c, P0);
      ag_eval_crv_pt(d[1], c, P1);
      const bool crosses = fabs(P0[1] - P1[1]) < 1e-12;  // runs along x
      const bool filed = crosses && (te->edge || flag);
      want += filed;
      EXPECT_EQ(n != nullptr, filed);
      if (n) {
        crossing++;
        ASSERT_EQ(ag_tefxd_count(n->xd), 1);
        EXPECT_NEAR(n->xd->P[0], 0.5, 1e-9);
      }
    }
    EXPECT_EQ(crossing, want);
    if (flag) {
      EXPECT_EQ(want, 2);
    }
  }
}

TEST(TefData, EndLinkingPutsBothListsOnTheDomainEnds) {
  // A's bottom edge ends at (1, 0, 0), where B's two lower edges start.
  FacePtr a(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  FacePtr b(QuadFace({1, 0, 0}, {1, -1, 1}, {1, 1, 1}));
  TefdList LA, LB;
  int st = 0;
  ag_tef_get_data(a.get(), b.get(), 0, 0, 1, LA.l, &st);
  ag_tef_get_data(b.get(), a.get(), 0, 0, 1, LB.l, &st);
  ASSERT_EQ(st, 0);
  ag_tef_link_ends(LA.l, LB.l);
  const double corner[3] = {1, 0, 0};
  int seen[2] = {0, 0};
  AG_TEFX *lists[2] = {LA.l, LB.l};
  for (int k = 0; k < 2; k++) {
    AG_TEFX_NODE *n = lists[k]->first;
    if (!n) continue;
    do {
      double d0, d1;
      ASSERT_EQ(ag_tef_edge_domain(n->te, &d0, &d1), 0);
      for (AG_TEFXD *r : TefdRecs(n)) {
        if (ag_v_dist(r->P, corner, 3) > 1e-6) continue;
        seen[k]++;
        EXPECT_TRUE(r->t == d0 || r->t == d1) << r->t;
        AG_TEFXD_PT *x = r->pts;
        do {
          if (x->bte) {
            double e0, e1;
            ASSERT_EQ(ag_tef_edge_domain(x->bte, &e0, &e1), 0);
            EXPECT_TRUE(x->bt == e0 || x->bt == e1) << x->bt;
          }
          x = x->next;
        } while (x != r->pts);
      }
      n = n->next;
    } while (n != lists[k]->first);
  }
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
}

TEST(TefData, HandMadeEndCrossingsSnapInBothLists) {
  FacePtr a(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  FacePtr b(QuadFace({1, 0, 0}, {1, -1, 1}, {1, 1, 1}));
  AG_TEDGE *ta = FaceEdges(a.get())[0], *tb = FaceEdges(b.get())[0];
  TefdList LA, LB;
  int st = 0;
  AG_TEFXD *ra = TefdRec(1 - 1e-11, {1, 0, 0}, b.get(), tb, 1e-8);
  ag_tef_merge_recs(ta, &ra, LA.l, &st);
  AG_TEFXD *rb = TefdRec(2e-11, {1 + 1e-8, 0, 0}, a.get(), ta, 1 - 3e-9);
  ag_tef_merge_recs(tb, &rb, LB.l, &st);
  ag_tef_link_ends(LA.l, LB.l);
  AG_TEFXD *x = LA.l->first->xd, *y = LB.l->first->xd;
  EXPECT_EQ(x->t, 1.0);
  EXPECT_EQ(x->pts->bt, 0.0);
  EXPECT_EQ(y->t, 0.0);
  EXPECT_EQ(y->pts->bt, 1.0);
}

namespace {

/* The lists of the upright face over the square, both ways, ends linked. */
struct TefdPair {
  FacePtr a, b;
  TefdList LA, LB;
  TefdPair(int flipA) : a(TefdUpright(flipA)), b(TefdSquare()) {
    int st = 0;
    ag_tef_get_data(a.get(), b.get(), 0, 0, 1, LA.l, &st);
    ag_tef_get_data(b.get(), a.get(), 0, 0, 1, LB.l, &st);
    EXPECT_EQ(st, 0);
    ag_tef_link_ends(LA.l, LB.l);
  }
};

std::vector<AG_FFSEG *> TefdSegs(AG_FFXD_NODE *n) {
  std::vector<AG_FFSEG *> out;
  if (n && n->segs) {
    AG_FFSEG *s = n->segs;
    do out.push_back(s), s = s->next;
    while (s != n->segs);
  }
  return out;
}

}  // namespace

TEST(TefData, TedgeInTheOtherFaceGivesOneSegmentNodeAtEachEnd) {
  for (int flip = 0; flip < 2; flip++) {
    SCOPED_TRACE(flip);
    TefdPair p(flip);
    TefdHolder H0, H1;
    int counter = 0, st = 0;
    ag_tef_cross_segs(p.LA.l, p.LB.l, &counter, H0.h, 0, &st);
    ASSERT_EQ(st, 0);
    // One pair (A, B) with the entry at x = -0.5 and the exit at 0.5.
    ASSERT_NE(H0.h->head, nullptr);
    EXPECT_EQ(H0.h->head->next, H0.h->head);
    EXPECT_EQ(H0.h->head->fA, p.a.get());
    EXPECT_EQ(H0.h->head->fB, p.b.get());
    std::vector<AG_FFSEG *> s = TefdSegs(H0.h->head);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_NEAR(s[0]->P[0], -0.5, 1e-9);
    EXPECT_NEAR(s[1]->P[0], 0.5, 1e-9);
    EXPECT_EQ(s[0]->code, flip ? 2 : -2);
    EXPECT_EQ(s[1]->code, flip ? -2 : 2);
    // Vertex ids from 1 in the order met, shared with B's records there.
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(s[0]->id0, 1);
    EXPECT_EQ(s[1]->id0, 2);
    EXPECT_EQ(s[0]->id1, 1);
    // Each node's direction is the curve's there: the start leaves
    // towards the end, the end is reached from the start.
    for (int i = 0; i < 2; i++) {
      const AG_FFSEG *x = s[i], *o = s[1 - i];
      double w[3];
      ag_v_sub(o->P, x->P, w, 3);
      EXPECT_GT((x->code < 0 ? 1 : -1) * ag_v_dot(x->T, w, 3), 0.0) << i;
    }
    for (AG_FFSEG *x : s) {
      EXPECT_EQ(x->onA, 1);
      EXPECT_EQ(x->onB, 0);
      EXPECT_NEAR(fabs(x->T[0]), 1.0, 1e-12);
      int found = 0;
      AG_TEFX_NODE *n = p.LB.l->first;
      do {
        for (AG_TEFXD *r : TefdRecs(n))
          if (ag_v_dist(r->P, x->P, 3) <= 1e-6) {
            found++;
            EXPECT_EQ(r->vid, x->id0);
          }
        n = n->next;
      } while (n != p.LB.l->first);
      EXPECT_GT(found, 0);
    }
    // Handed in as side 1: the same crossings with the faces exchanged
    // (the curve then runs the other way), filed under (B, A).
    int c1 = 0;
    ag_tef_cross_segs(p.LA.l, p.LB.l, &c1, H1.h, 1, &st);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(c1, 0);  // the ids are there already
    ASSERT_NE(H1.h->head, nullptr);
    EXPECT_EQ(H1.h->head->fA, p.b.get());
    EXPECT_EQ(H1.h->head->fB, p.a.get());
    std::vector<AG_FFSEG *> t = TefdSegs(H1.h->head);
    ASSERT_EQ(t.size(), 2u);
    for (int i = 0; i < 2; i++) {
      AG_FFSEG want = *s[i];
      ag_ffseg_flip(&want, 1);
      want.next = t[i]->next;
      want.prev = t[i]->prev;
      EXPECT_EQ(memcmp(&want, t[i], sizeof want), 0) << i;
    }
  }
}

TEST(TefData, LookupsOfTheSegmentBuilders) {
  FacePtr f(TefdSquare()), g(TefdUpright());
  AG_TEDGE *te = FaceEdges(f.get())[0];
  AG_TEDGE *oe = FaceEdges(g.get())[0];
  TefdList L;
  int st = 0;
  AG_TEFXD *ring = TefdRec(0.2, {0, 0, 0}, g.get(), oe, 0.7);
  ag_bld_te_bnd_x(ring, 0, nullptr, nullptr, 0.8, 0, 0, 0, nullptr);
  ag_tef_merge_recs(te, &ring, L.l, &st);
  AG_TEFX_NODE *n = ag_tef_ring_find(te, L.l);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(ag_tef_ring_find(oe, L.l), nullptr);
  EXPECT_EQ(ag_tef_rec_at_t(n, 0.2 + 1e-11), n->xd);
  EXPECT_EQ(ag_tef_rec_at_t(n, 0.2 + 1e-9), nullptr);
  // First or last record by side, flipnorm and revedge.
  struct Row {
    int side, flip, rev;
    bool last;
  };
  const Row rows[] = {{0, 0, 0, true}, {0, 1, 0, false}, {1, 0, 0, false}, {1, 1, 0, true}};
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << r.side << r.flip << r.rev);
    f->flipnorm = r.flip;
    te->revedge = r.rev;
    EXPECT_EQ(ag_tef_edge_seg(r.side, te, L.l), r.last ? n->xd->prev : n->xd);
  }
  f->flipnorm = 0;
  // The face entry; on a plane the (u, v) given does not matter.
  const double far_uv[2] = {9, 9};
  EXPECT_EQ(ag_tef_face_entry(g.get(), far_uv, n->xd), n->xd->pts);
  EXPECT_EQ(ag_tef_face_entry(f.get(), far_uv, n->xd), nullptr);
  // The record on the other tedge that names te back.
  TefdList M;
  AG_TEFXD *back = TefdRec(0.7, {0, 0, 0}, f.get(), te, 0.2 + 1e-8);
  ag_tef_merge_recs(oe, &back, M.l, &st);
  EXPECT_EQ(ag_tef_edge_rec(te, n->xd, M.l), M.l->first->xd);
  M.l->first->xd->pts->bt = 0.2 + 1e-6;  // beyond 1000 parameter tolerances
  EXPECT_EQ(ag_tef_edge_rec(te, n->xd, M.l), nullptr);
}

namespace {

/* One record (t at the middle) for every tedge of the shell owning an
 * edge, keyed as the collection keys them. */
void TefdOneRecordPerEdge(AG_SHELL *sh, AG_TEFX *list) {
  for (AG_TEDGE *te : ShellEdges(sh)) {
    if (!te->edge) continue;
    int st = 0;
    AG_TEFXD *r = ag_bld_te_bnd_x(nullptr, 0, nullptr, nullptr, 0.5, 0, 0, 0, nullptr);
    ag_tef_merge_recs(te, &r, list, &st);
  }
}

AG_TEFXD *TefdRecOf(AG_TEDGE *te, AG_TEFX *list) {
  AG_TEFX_NODE *n = ag_tef_ring_find(te, list);
  return n ? n->xd : nullptr;
}

}  // namespace

TEST(TefData, SharedIdAroundABoxCorner) {
  ShellPtr cube(CubeShell());
  AG_FACE *f1 = cube->f;
  AG_TEDGE *te1 = f1->ob->te0;
  AG_TEDGE *te2 = ag_te_next_edge(te1);  // te1 ends and te2 starts at V
  ASSERT_NE(te2, nullptr);
  // The third edge at V: before te1's twin in its face.
  AG_TEDGE *third = ag_te_prev_edge(te1->twin);
  ASSERT_NE(third, nullptr);
  AG_TEDGE *carriers[3] = {te1, te2, third};
  for (AG_TEDGE *c : carriers) {
    TefdList L;
    TefdOneRecordPerEdge(cube.get(), L.l);
    TefdRecOf(c, L.l)->vid = 7;
    EXPECT_EQ(ag_tef_shared_id(te1, nullptr, te2, nullptr, L.l), 7);
    EXPECT_EQ(ag_tef_shared_id(te2->twin, nullptr, te1->twin, nullptr, L.l), 7);
  }
  TefdList L;
  TefdOneRecordPerEdge(cube.get(), L.l);
  EXPECT_EQ(ag_tef_shared_id(te1, nullptr, te2, nullptr, L.l), 0);
  AG_TEFXD *r = TefdRecOf(te1, L.l);
  r->vid = 3;
  EXPECT_EQ(ag_tef_shared_id(te1, r, te2, nullptr, L.l), 3);
  EXPECT_EQ(ag_tef_shared_id(te1, nullptr, te2, r, L.l), 3);
}

TEST(TefData, SharedIdWalkEndsOnAnOpenBox) {
  // The box without the face across te1: the walk meets a missing twin.
  ShellPtr cube(CubeShell());
  AG_FACE *f1 = cube->f;
  AG_TEDGE *te1 = f1->ob->te0;
  AG_TEDGE *te2 = ag_te_next_edge(te1);
  AG_FACE *gone = ag_te_face(te1->twin);
  ASSERT_EQ(ag_sh_remove_face(cube.get(), gone), 1);
  FacePtr hold(gone);
  TefdList L;
  TefdOneRecordPerEdge(cube.get(), L.l);
  EXPECT_EQ(te1->twin, nullptr);
  EXPECT_EQ(ag_tef_shared_id(te1, nullptr, te2, nullptr, L.l), 0);
  // Tedges at different vertices of one face: each walk ends back at its
  // start instead of circling for ever.
  ShellPtr whole(CubeShell());
  TefdList W;
  TefdOneRecordPerEdge(whole.get(), W.l);
  AG_TEDGE *a = whole->f->ob->te0;
  AG_TEDGE *far = ag_te_next_edge(ag_te_next_edge(a));
  EXPECT_EQ(ag_tef_shared_id(a, nullptr, far, nullptr, W.l), 0);
}

TEST(TefData, NextAndPreviousEdgeFollowTheFaceAndSkipSingularTedges) {
  FacePtr apex(ApexFace());
  std::vector<AG_TEDGE *> e = FaceEdges(apex.get());  // v min, u max, v max (singular), u min
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(ag_te_next_edge(e[0]), e[1]);
  EXPECT_EQ(ag_te_next_edge(e[1]), e[3]);
  EXPECT_EQ(ag_te_prev_edge(e[3]), e[1]);
  EXPECT_EQ(ag_te_prev_edge(e[0]), e[3]);
  apex->flipnorm = 1;
  EXPECT_EQ(ag_te_next_edge(e[3]), e[1]);
  EXPECT_EQ(ag_te_prev_edge(e[1]), e[3]);
  apex->flipnorm = 0;
  EXPECT_EQ(ag_te_next_edge(nullptr), nullptr);
  AG_TEDGE *lone = ag_bld_te(nullptr, nullptr, nullptr, LineCurve({0, 0, 0}, {1, 0, 0}, 0, 1), 0,
                             0, -1, 1, nullptr, 0, nullptr);
  EXPECT_EQ(ag_te_next_edge(lone), nullptr);  // no face
  ag_db_te(&lone);
}

TEST(TefData, UnitNormalOfTwoDirections) {
  struct Row {
    const char *name;
    double a[3], b[3];
    int result;
    double out[3];
  };
  const Row rows[] = {
      {"perpendicular", {2, 0, 0}, {0, 3, 0}, 0, {0, 0, 1}},
      {"tiny, not parallel", {1e-200, 0, 0}, {0, 1e-200, 0}, 2, {0, 0, 0}},
      {"parallel", {1, 1, 0}, {2, 2, 0}, 1, {0, 0, 0}},
      {"opposite", {0, 0, 1}, {0, 0, -5}, -1, {0, 0, 0}},
      {"tiny, parallel", {1e-200, 0, 0}, {3e-200, 0, 0}, 1, {0, 0, 0}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    double out[3] = {7, 7, 7};
    EXPECT_EQ(ag_v_unit_normal(r.a, r.b, out), r.result);
    for (int i = 0; i < 3; i++) EXPECT_EQ(out[i], r.out[i]);
  }
}

TEST(TefData, SegmentEndsAveragedByIdUntilAGap) {
  FacePtr f1(TefdSquare()), f2(TefdUpright());
  TefdHolder H;
  const int ids[5] = {1, 1, 2, 4, 4};
  const double xs[5] = {0, 1, 5, 8, 9};
  for (int i = 0; i < 5; i++) {
    const double P[3] = {xs[i], 0, 0};
    AG_FFSEG *s = ag_bld_ffseg(nullptr, ids[i], ids[i], P, nullptr, 2, 0, nullptr, nullptr,
                               nullptr, nullptr, 0, 0, nullptr, nullptr, 0, 0, 0, 0);
    ag_ffx_add_seg(i < 2 ? f1.get() : f2.get(), i == 0 ? f2.get() : f1.get(), s, H.h);
  }
  ag_ffseg_avg_ends(H.h);
  std::vector<double> got[5];
  AG_FFXD_NODE *n = H.h->head;
  do {
    for (AG_FFSEG *s : TefdSegs(n)) got[s->id0].push_back(s->P[0]);
    n = n->next;
  } while (n != H.h->head);
  EXPECT_EQ(got[1], std::vector<double>({0.5, 0.5}));
  EXPECT_EQ(got[2], std::vector<double>({5}));
  EXPECT_EQ(got[4], std::vector<double>({8, 9}));  // no id 3: the loop stopped
}

TEST(TeBndSort, RecordsAtOnePointMergeUnlessTheSurvivorLeavesAlongTheBoundary) {
  FacePtr f(TefdSquare());
  std::vector<AG_TEDGE *> e = FaceEdges(f.get());
  struct Row {
    const char *name;
    int a0, a1, b0, b1;  // kinds of the first and the second record's point
    int left;            // records after the sort
  };
  const Row rows[] = {
      {"arrives along, survivor leaves along: both stay", 4, 100, 100, 4, 2},
      {"arrives along, survivor open: merged, kind carried", 4, 100, 100, 100, 1},
      {"no boundary run: merged", 100, 100, 100, 100, 1},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    const double P[3] = {0, -0.5, 0}, uv[2] = {0.5, 0};
    const int tan[2] = {0, 0}, sa[2] = {r.a0, r.a1}, sb[2] = {r.b0, r.b1};
    AG_TEFXD_PT *pa = ag_bld_tefxd_pt(nullptr, f.get(), uv, tan, sa, e[0], 0.5);
    AG_TEFXD_PT *pb = ag_bld_tefxd_pt(nullptr, f.get(), uv, tan, sb, e[1], 0.0);
    AG_TEFXD *ring = ag_bld_te_bnd_x(nullptr, 0, P, nullptr, 0.5 + 1e-12, 0, 0, 0, pb);
    ag_bld_te_bnd_x(ring, 0, P, nullptr, 0.5, 0, 0, 0, pa);
    ag_x_te_bnd_sort(&ring);
    ASSERT_EQ(ag_tefxd_count(ring), r.left);
    if (r.left == 2) {
      EXPECT_EQ(ring->pts->bte, e[0]);
      EXPECT_EQ(ring->next->pts->bte, e[1]);
    } else if (r.a0 == 4) {
      EXPECT_EQ(ring->pts->side0, 4);
      EXPECT_EQ(ring->pts->bte, e[0]);
      EXPECT_EQ(ring->pts->bt, 0.5);
    }
    ag_db_tefxd_ring(&ring);
  }
}
