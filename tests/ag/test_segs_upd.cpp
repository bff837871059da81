/* test_segs_upd.cpp: chains of new tedges finished at their vertices: a
 * lone end tied to the boundary tedge at its vertex, a closed chain made
 * a loop, four ends at an inner vertex joined by their order around it,
 * open ends counted or refused, and seam vertices served side by side. */
#include <gtest/gtest.h>

#include <vector>

#include "ag/ag.h"
#include "ag/ag_sh_segs.h"
#include "bool_fixtures.h"
#include "topo_fixtures.h"

namespace {

/* A new tedge whose parameter curve runs straight from a to b (u, v). */
AG_TEDGE *UpdTe(Uv a, Uv b) {
  AG_CURVE *pc = LineCurve({a[0], a[1]}, {b[0], b[1]}, 0.0, 1.0);
  return ag_bld_te(nullptr, nullptr, nullptr, nullptr, 0.0, 0, -1, 1, pc, 0.0, nullptr);
}

/* One face's list, its chains made one entry each. */
struct UpdList {
  AG_FACE_TEDLS *list = nullptr;
  std::vector<AG_TEDL_CHAIN *> chains;
  explicit UpdList(AG_FACE *face) { list = ag_bld_face_tedls(nullptr, nullptr, face, nullptr); }
  AG_TEDL *Add(int id0, int id1, Uv a, Uv b) {
    AG_TEDL *e = ag_bld_tedl(nullptr, nullptr, id0, id1, UpdTe(a, b), 0, 0, 0, 0);
    e->next = e->prev = nullptr;
    AG_TEDL_CHAIN *tail = chains.empty() ? nullptr : chains.back();
    AG_TEDL_CHAIN *c = ag_bld_tedl_chain(nullptr, tail, e, e);
    if (!list->chains) list->chains = c;
    chains.push_back(c);
    return e;
  }
  int Count() const {
    int n = 0;
    for (AG_TEDL_CHAIN *c = list->chains; c; c = c->next) n++;
    return n;
  }
  ~UpdList() { ag_db_ffseg_list(&list, 1); }
};

}  // namespace

TEST(SegsUpd, ALoneEndNamesTheBoundaryTedgeAtItsVertex) {
  // The chain runs across the square from the corner (1, 0) to the corner
  // (0, 1); its ends were found on the tedges after and before the corner.
  for (int flip : {0, 1}) {
    FacePtr face(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, flip));
    std::vector<AG_TEDGE *> te = FaceEdges(face.get());  // v=0, u=1, v=1, u=0
    ASSERT_EQ(te.size(), 4u);
    UpdList L(face.get());
    AG_TEDL *e = L.Add(1, 2, {1, 0}, {0, 1});
    // Start at the start of the u = 1 tedge, end at the end of the v = 1 one.
    e->ote0 = te[1];
    e->t0 = 0.0;
    e->ote1 = te[2];
    e->t1 = 1.0;
    int count = 0, status = 0;
    ag_segs_upd(&L.list, &count, &status);
    ASSERT_EQ(status, 0) << flip;
    EXPECT_EQ(count, 0);
    // In ring order the tedge arriving at (1, 0) is v = 0, the one leaving
    // (0, 1) is u = 0.
    EXPECT_EQ(e->ote0, te[0]) << flip;
    EXPECT_EQ(e->ote1, te[3]) << flip;
  }
}

TEST(SegsUpd, AClosedChainInsideTheFaceBecomesALoop) {
  FacePtr face(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  UpdList L(face.get());
  AG_TEDL *e = L.Add(4, 4, {0.5, 0.5}, {0.5, 0.5});
  AG_TEDL *other = L.Add(5, 6, {0.2, 0.2}, {0.3, 0.3});
  other->ote0 = other->ote1 = nullptr;
  int count = 1, status = 0;
  ag_segs_upd(&L.list, &count, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(L.Count(), 2);
  EXPECT_EQ(e->next, e);
  EXPECT_EQ(e->te->next, e->te);
  EXPECT_EQ(L.list->chains->first, e);
  // The other chain's two ends stay open and are counted.
  EXPECT_EQ(count, 2);
}

TEST(SegsUpd, OpenEndsAreRefusedUnlessAllowed) {
  FacePtr face(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  for (int allow : {0, 1}) {
    UpdList L(face.get());
    L.Add(1, 2, {0.2, 0.2}, {0.4, 0.4});
    BoolHookScope hook;
    int count = allow, status = 0;
    ag_segs_upd(&L.list, &count, &status);
    if (allow) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(count, 2);
      EXPECT_TRUE(BoolHookScope::calls.empty());
    } else {
      EXPECT_EQ(status, 7732);
      ASSERT_EQ(BoolHookScope::calls.size(), 1u);
      EXPECT_EQ(BoolHookScope::calls[0].routine, 7732);
      EXPECT_EQ(BoolHookScope::calls[0].error, 4);
    }
  }
}

TEST(SegsUpd, FourEndsAtAnInnerVertexJoinByTheirOrderAroundIt) {
  // Chains arrive at (0.5, 0.5) from the west and from the east and leave
  // to the north and to the south.  Material lies left of each chain, so
  // the arrival from the west turns north and the one from the east turns
  // south (the smallest left turns); the other pairing would cross.
  // Every order of the chains in the list gives the same joins.
  const Uv c = {0.5, 0.5};
  const int orders[4][4] = {{0, 1, 2, 3}, {2, 3, 0, 1}, {1, 3, 0, 2}, {3, 2, 1, 0}};
  for (const auto &order : orders) {
    FacePtr face(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    UpdList L(face.get());
    AG_TEDL *e[4] = {};
    for (int k : order) {
      switch (k) {
        case 0: e[0] = L.Add(1, 9, {0.1, 0.5}, c); break;  // from the west
        case 1: e[1] = L.Add(2, 9, {0.9, 0.5}, c); break;  // from the east
        case 2: e[2] = L.Add(9, 3, c, {0.5, 0.9}); break;  // to the north
        case 3: e[3] = L.Add(9, 4, c, {0.5, 0.1}); break;  // to the south
      }
    }
    int count = 4, status = 0;
    ag_segs_upd(&L.list, &count, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(L.Count(), 2);
    EXPECT_EQ(e[0]->next, e[2]);
    EXPECT_EQ(e[1]->next, e[3]);
    EXPECT_EQ(e[0]->te->next, e[2]->te);
    EXPECT_EQ(e[3]->te->prev, e[1]->te);
    EXPECT_EQ(count, 4);  // the four outer ends stay open
  }
}

TEST(SegsUpd, SeamEndsJoinOnTheirOwnSide) {
  // On the tube closed in u, four ends share the seam vertex at v = 0.5:
  // on the u_max side one chain arrives and one leaves, on the u_min side
  // likewise.  Each side is joined alone.
  FacePtr face(SeamFace());
  std::vector<AG_TEDGE *> te = FaceEdges(face.get());  // vmin, u=1, vmax, u=0
  ASSERT_EQ(te.size(), 4u);
  UpdList L(face.get());
  AG_TEDL *in_max = L.Add(1, 7, {0.8, 0.3}, {1.0, 0.5});
  AG_TEDL *in_min = L.Add(2, 7, {0.2, 0.3}, {0.0, 0.5});
  AG_TEDL *out_max = L.Add(7, 3, {1.0, 0.5}, {0.8, 0.7});
  AG_TEDL *out_min = L.Add(7, 4, {0.0, 0.5}, {0.2, 0.7});
  double d1[2], d3[2];
  ag_crv_domain(te[1]->pedge, d1);
  ag_crv_domain(te[3]->pedge, d3);
  const double tm1 = 0.5 * (d1[0] + d1[1]), tm3 = 0.5 * (d3[0] + d3[1]);
  in_max->ote1 = te[1], in_max->t1 = tm1, in_max->eonf1 = 1;
  out_max->ote0 = te[1], out_max->t0 = tm1, out_max->eonf0 = 1;
  in_min->ote1 = te[3], in_min->t1 = tm3, in_min->eonf1 = 1;
  out_min->ote0 = te[3], out_min->t0 = tm3, out_min->eonf0 = 1;
  int count = 4, status = 0;
  ag_segs_upd(&L.list, &count, &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(L.Count(), 2);
  EXPECT_EQ(in_max->next, out_max);
  EXPECT_EQ(in_min->next, out_min);
}
