/* test_sh_segs_chain.cpp: the per-face lists of new tedges of a shell
 * operation: nodes kept in face order, entries filed and chained end to
 * start at free vertex ids, and the lists freed with or without their
 * tedges. */
#include <gtest/gtest.h>

#include <stdint.h>

#include <algorithm>
#include <vector>

#include "ag/ag.h"
#include "ag/ag_sh_segs.h"
#include "bool_fixtures.h"
#include "topo_fixtures.h"

namespace {

/* A bare new tedge (no curves) for an entry. */
AG_TEDGE *ChainTe() {
  return ag_bld_te(nullptr, nullptr, nullptr, nullptr, 0.0, 0, -1, 1, nullptr, 0.0, nullptr);
}

/* A ring of lone entries with the given (V_id0, V_id1), as a face pair's
 * result list comes. */
AG_TEDL *ChainRing(const std::vector<std::pair<int, int>> &ids) {
  AG_TEDL *ring = nullptr;
  for (const auto &p : ids) {
    AG_TEDL *e = ag_bld_tedl(ring, nullptr, p.first, p.second, ChainTe(), 0, 0, 0, 0);
    if (!ring) ring = e;
  }
  return ring;
}

/* The entries of a chain from first along next (stopping at null or back
 * at first), and whether it came back. */
std::vector<AG_TEDL *> ChainEntries(const AG_TEDL_CHAIN *c, bool *closed) {
  std::vector<AG_TEDL *> out;
  *closed = false;
  for (AG_TEDL *e = c->first; e; e = e->next) {
    out.push_back(e);
    if (e->next == c->first) {
      *closed = true;
      break;
    }
    if (out.size() > 100) break;
  }
  return out;
}

int ChainCount(const AG_FACE_TEDLS *f) {
  int n = 0;
  for (const AG_TEDL_CHAIN *c = f->chains; c; c = c->next) n++;
  return n;
}

/* One face's node filled with a ring and chained. */
struct ChainCase {
  AG_FACE_TEDLS *list = nullptr;
  AG_FACE *face = reinterpret_cast<AG_FACE *>(uintptr_t(0x1000));
  explicit ChainCase(AG_TEDL *ring) {
    AG_FACE_TEDLS *node = ag_face_tedls_node(face, &list);
    EXPECT_EQ(ag_face_tedls_add(&ring, node), 0);
    EXPECT_EQ(ring, nullptr);
    EXPECT_EQ(ag_face_tedls_chain(list), 0);
  }
  ~ChainCase() { ag_db_ffseg_list(&list, 1); }
};

}  // namespace

TEST(FaceTedls, NodesStayInFaceOrderWhateverTheArrival) {
  AG_FACE *f[4];
  for (int i = 0; i < 4; i++) f[i] = reinterpret_cast<AG_FACE *>(uintptr_t(0x100 * (i + 1)));
  const int orders[3][4] = {{0, 1, 2, 3}, {3, 2, 1, 0}, {2, 0, 3, 1}};
  for (const auto &order : orders) {
    AG_FACE_TEDLS *list = nullptr;
    for (int k : order) ASSERT_NE(ag_face_tedls_node(f[k], &list), nullptr);
    // Asking again finds the node: no duplicates.
    EXPECT_EQ(ag_face_tedls_node(f[order[2]], &list)->face, f[order[2]]);
    AG_FACE_TEDLS *n = list;
    for (int i = 0; i < 4; i++, n = n->next) {
      EXPECT_EQ(n->face, f[i]);
      EXPECT_EQ(n->next->prev, n);
    }
    EXPECT_EQ(n, list);
    ag_db_ffseg_list(&list, 0);
    EXPECT_EQ(list, nullptr);
  }
}

TEST(FaceTedls, ThreeEntriesAroundATriangleMakeOneClosedChain) {
  // Every order of arrival gives the same loop.
  std::vector<std::pair<int, int>> ids = {{1, 2}, {2, 3}, {3, 1}};
  std::sort(ids.begin(), ids.end());
  do {
    ChainCase C(ChainRing(ids));
    AG_FACE_TEDLS *f = C.list;
    ASSERT_EQ(ChainCount(f), 1);
    bool closed;
    std::vector<AG_TEDL *> e = ChainEntries(f->chains, &closed);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_TRUE(closed);
    EXPECT_EQ(f->chains->last->next, f->chains->first);
    for (size_t i = 0; i < 3; i++) {
      AG_TEDL *a = e[i], *b = e[(i + 1) % 3];
      EXPECT_EQ(a->V_id1, b->V_id0);
      EXPECT_EQ(b->prev, a);
      EXPECT_EQ(a->te->next, b->te);
      EXPECT_EQ(b->te->prev, a->te);
    }
  } while (std::next_permutation(ids.begin(), ids.end()));
}

TEST(FaceTedls, EndsOnExistingTedgesAndCrowdedIdsAreNotJoined) {
  AG_TEDGE *old = ChainTe();
  struct Row {
    const char *name;
    std::vector<std::pair<int, int>> ids;
    int ote1_on;  // entry index whose end lies on an existing tedge, or -1
    int chains;
  } rows[] = {
      {"open run of two", {{1, 2}, {2, 3}}, -1, 1},
      {"end on a tedge", {{1, 2}, {2, 3}}, 0, 2},
      {"three ends at id 2", {{1, 2}, {4, 2}, {2, 3}}, -1, 3},
      {"three ends at id 2, start first", {{2, 3}, {1, 2}, {4, 2}}, -1, 3},
      {"three ends at id 2, start between", {{1, 2}, {2, 3}, {4, 2}}, -1, 3},
      {"closed entry of its own", {{5, 5}, {1, 2}}, -1, 2},
  };
  for (const Row &r : rows) {
    AG_TEDL *ring = ChainRing(r.ids);
    if (r.ote1_on >= 0) {
      AG_TEDL *e = ring;
      for (int i = 0; i < r.ote1_on; i++) e = e->next;
      e->ote1 = old;
      e->eonf1 = 1;
    }
    ChainCase C(ring);
    EXPECT_EQ(ChainCount(C.list), r.chains) << r.name;
    for (AG_TEDL_CHAIN *c = C.list->chains; c; c = c->next) {
      bool closed;
      std::vector<AG_TEDL *> e = ChainEntries(c, &closed);
      EXPECT_EQ(e.back(), c->last) << r.name;
      if (closed) {
        EXPECT_EQ(c->first->V_id0, c->last->V_id1) << r.name;
      }
      for (size_t i = 0; i + 1 < e.size(); i++) {
        EXPECT_EQ(e[i]->V_id1, e[i + 1]->V_id0) << r.name;
        EXPECT_EQ(e[i]->ote1, nullptr) << r.name;
      }
    }
  }
  ag_db_te(&old);
}

TEST(FaceTedls, VidFreeCountsEveryOpenEndOfTheId) {
  AG_TEDL *ring = ChainRing({{1, 2}, {3, 2}, {2, 4}, {2, 9}});
  AG_TEDL *a = ring, *b = ring->next, *c = b->next, *d = c->next;
  for (AG_TEDL *e : {a, b, c, d}) e->next = e->prev = nullptr;
  AG_TEDL_CHAIN *ca = ag_bld_tedl_chain(nullptr, nullptr, a, a);
  // c's start (id 2) meets a's end and b's waiting end: two, not free.
  EXPECT_EQ(ag_tedl_vid_free(0, c, ca, b), 0);
  // Without b only a's end: free.
  EXPECT_EQ(ag_tedl_vid_free(0, c, ca, nullptr), 1);
  // Another start at id 2 (d) crowds the vertex as well, whatever the
  // order the entries come in.
  EXPECT_EQ(ag_tedl_vid_free(0, c, ca, d), 0);
  // c's end (id 4) meets nothing: free.
  EXPECT_EQ(ag_tedl_vid_free(1, c, ca, b), 1);
  // An entry whose ends share an id counts itself once.
  AG_TEDL loop = {};
  loop.V_id0 = loop.V_id1 = 2;
  EXPECT_EQ(ag_tedl_vid_free(1, &loop, nullptr, nullptr), 1);
  EXPECT_EQ(ag_tedl_vid_free(0, &loop, ca, nullptr), 0);
  ag_db_tedl_chain(&ca, 1);
  EXPECT_EQ(ca, nullptr);
  for (AG_TEDL *e : {b, c, d}) {
    ag_db_te(&e->te);
    ag_mem_free(&e);
  }
}

TEST(FaceTedls, ListsFreeTheirTedgesOnlyWhenAsked) {
  // Without the flag the tedges are the caller's afterwards: they are
  // deleted here by hand (the sanitizer sees a double free or a leak).
  AG_TEDL *ring = ChainRing({{1, 2}, {2, 3}, {7, 8}});
  std::vector<AG_TEDGE *> tes;
  for (AG_TEDL *e = ring;; e = e->next) {
    tes.push_back(e->te);
    if (e->next == ring) break;
  }
  {
    AG_FACE_TEDLS *list = nullptr;
    AG_FACE_TEDLS *node = ag_face_tedls_node(reinterpret_cast<AG_FACE *>(uintptr_t(8)), &list);
    ASSERT_EQ(ag_face_tedls_add(&ring, node), 0);
    ASSERT_EQ(ag_face_tedls_chain(list), 0);
    EXPECT_EQ(ChainCount(list), 2);
    ag_db_ffseg_list(&list, 0);
    EXPECT_EQ(list, nullptr);
  }
  for (AG_TEDGE *te : tes) {
    te->next = te->prev = nullptr;
    ag_db_te(&te);
  }
  // A chain node freed alone leaves its neighbours linked.
  AG_TEDL_CHAIN *a = ag_bld_tedl_chain(nullptr, nullptr, nullptr, nullptr);
  AG_TEDL_CHAIN *b = ag_bld_tedl_chain(nullptr, a, nullptr, nullptr);
  AG_TEDL_CHAIN *c = ag_bld_tedl_chain(nullptr, b, nullptr, nullptr);
  ag_db_tedl_chain(&b, 1);
  EXPECT_EQ(a->next, c);
  EXPECT_EQ(c->prev, a);
  ag_db_tedl_chain(&a, 1);
  ag_db_tedl_chain(&c, 1);
}

TEST(FaceTedls, EndsOnOppositeSidesOfASeamAreNotJoined) {
  // On the sphere face (closed in u, poles at both v ends) an entry ending
  // at id 2 and one starting there are joined when their parameter curves
  // meet: on one side of the seam, or anywhere along a pole line (every
  // longitude there is the one point).  Ending on the seam's u_min side
  // and starting on its u_max side, one id names the seam point from both
  // sides: no chain runs across, each side is served at the seam later
  // (a chain joined across passed a box edge 7e-9 beside the seam and
  // could not split the face).
  const double o[3] = {0, 0, 0};
  AG_SHELL *S = BoolSphere(o, 4.0);
  ASSERT_NE(S, nullptr);
  AG_FACE *face = S->f;
  double d[4];
  ASSERT_EQ(ag_srf_domain(face->srf, d), 0);
  const double um = 0.5 * (d[0] + d[2]), vm = 0.5 * (d[1] + d[3]);
  struct Case {
    const char *name;
    double a_end[2], b_start[2];
    int chains;
  } cases[] = {
      {"one side", {d[0], vm}, {d[0], vm}, 1},
      {"inside", {um, vm}, {um, vm}, 1},
      {"across the seam", {d[0], vm}, {d[2], vm}, 2},
      {"along the pole line", {d[0], d[3]}, {um, d[3]}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const double a0[2] = {0.5 * (d[0] + um), 0.5 * (d[1] + vm)};
    const double b1[2] = {0.5 * (um + d[2]), 0.5 * (d[1] + vm)};
    AG_TEDGE *ta = ag_bld_te(nullptr, nullptr, nullptr, nullptr, 0.0, 0, -1, 1,
                             LineCurve({a0[0], a0[1]}, {c.a_end[0], c.a_end[1]}, 0, 1), 0.0,
                             nullptr);
    AG_TEDGE *tb = ag_bld_te(nullptr, nullptr, nullptr, nullptr, 0.0, 0, -1, 1,
                             LineCurve({c.b_start[0], c.b_start[1]}, {b1[0], b1[1]}, 0, 1), 0.0,
                             nullptr);
    AG_TEDL *ring = ag_bld_tedl(nullptr, nullptr, 1, 2, ta, 0, 0, 0, 0);
    ag_bld_tedl(ring, nullptr, 2, 3, tb, 0, 0, 0, 0);
    AG_FACE_TEDLS *list = nullptr;
    AG_FACE_TEDLS *node = ag_face_tedls_node(face, &list);
    ASSERT_EQ(ag_face_tedls_add(&ring, node), 0);
    ASSERT_EQ(ag_face_tedls_chain(list), 0);
    EXPECT_EQ(ChainCount(list), c.chains);
    ag_db_ffseg_list(&list, 1);
  }
  ag_ob_delete_as(&S);
}
