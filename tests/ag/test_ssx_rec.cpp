/* test_ssx_rec.cpp: the records of the surface/surface engine: pair
 * lookup by patch corners (order, heads, failed allocations), boundary
 * points with their pole flags, the parameter points of a patch (sides,
 * corners, neighbours, containment within the tolerances), the rings of
 * ends, the ring operations against a list model, end copies and the
 * patch descriptors of the pair recursion. */
#include <gtest/gtest.h>
#include <math.h>

#include <list>
#include <random>
#include <vector>

#include "af_malloc_fail.h"
#include "ag/ag.h"
#include "analytic_fixtures.h"
#include "srf_fixtures.h"

namespace {

/* A 3 x 3-span bicubic sheet over u breaks {0, 1, 2, 3} and v {0, 1, 2, 3}. */
SrfPtr Sheet(int formu = 0, int formv = 0) {
  // The points are linear in i and j, so the sheet is the plane z = 0.1 x - 0.2 y. The tests that
  // use it work on knots and records, not on its shape.
  SrfSpec s = GridSpec(3, 3, 3, {0, 1, 2, 3}, {0, 1, 2, 3}, [](int i, int j) {
    return std::vector<double>{double(i), double(j), 0.1 * i - 0.2 * j};
  });
  // Only the form flags change and the net stays open, so a neighbour found across the end of a
  // direction follows from the flag, not from points that coincide.
  s.formu = formu;
  s.formv = formv;
  return ReadSurface(s);
}

/* The corner node of span (i, j). */
AG_SNODE *Span(AG_SURFACE *s, int i, int j) { return ag_snode_at(s, i, j); }

// The patches form a circular list with w.patches as its head, so the walk tests for the end after
// each step. A null head gives an empty vector.
std::vector<AG_SNODE *> PatchCorners(const AG_SSX_WORK &w) {
  std::vector<AG_SNODE *> v;
  const AG_SBX_PATCH *p = w.patches;
  if (p) do {
      v.push_back(p->corner);
      p = p->next;
    } while (p != w.patches);
  return v;
}

TEST(SsxRec, PairLookupKeepsOneRecordPerPairInCornerOrder) {
  SrfPtr A = Sheet(), B = Sheet();
  ASSERT_TRUE(A && B);
  // Zeroed, so the patch list starts empty. The work record points at surfaces that A and B own,
  // so both must outlive it.
  AG_SSX_WORK w{};
  w.srfA = A.get();
  w.srfB = B.get();
  // (A's span, B's span) in a scrambled order, with repeats.
  const int seq[][4] = {{1, 1, 2, 0}, {2, 0, 0, 0}, {1, 1, 0, 2}, {1, 0, 1, 1},
                        {1, 1, 2, 0}, {0, 2, 1, 1}, {1, 1, 1, 0}, {2, 0, 0, 0}};
  std::vector<AG_SBX_PAIR *> got;
  for (const auto &q : seq) {
    AG_SBX_PAIR *out = nullptr;
    AG_SBX_PAIR *r = ag_sbx_pair_find(&w, Span(A.get(), q[0], q[1]), Span(B.get(), q[2], q[3]), &out);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(out, r);
    EXPECT_EQ(r->corner, Span(B.get(), q[2], q[3]));
    EXPECT_EQ(r->owner->corner, Span(A.get(), q[0], q[1]));
    EXPECT_EQ(r->owner->owner, &w);
    got.push_back(r);
  }
  // Entries 4 and 7 of seq repeat entries 0 and 1. The lookup must return the record it already
  // has, as the same pointer, instead of adding a second one.
  EXPECT_EQ(got[4], got[0]);
  EXPECT_EQ(got[7], got[1]);
  // A corner with a smaller u knot than every record becomes the head.
  const std::vector<AG_SNODE *> want = {Span(A.get(), 0, 2), Span(A.get(), 1, 0), Span(A.get(), 1, 1),
                                        Span(A.get(), 2, 0)};
  EXPECT_EQ(PatchCorners(w), want);
  // The pairs of A's span (1, 1) by B's corners, (u, then v).
  const AG_SBX_PATCH *p = w.patches->next->next;
  // Two steps from the head (0, 2) pass (1, 0) and arrive at (1, 1), the third corner in sorted
  // order.
  ASSERT_EQ(p->corner, Span(A.get(), 1, 1));
  std::vector<AG_SNODE *> pairs;
  const AG_SBX_PAIR *x = p->pairs;
  do {
    pairs.push_back(x->corner);
    x = x->next;
  } while (x != p->pairs);
  // Four requests named A's span (1, 1), but B's (2, 0) came twice, so three pairs remain. The u
  // knot decides first, which puts (0, 2) ahead of (1, 0).
  const std::vector<AG_SNODE *> want_pairs = {Span(B.get(), 0, 2), Span(B.get(), 1, 0),
                                              Span(B.get(), 2, 0)};
  EXPECT_EQ(pairs, want_pairs);
  ag_db_xss_segs(&w);
}

TEST(SsxRec, FailedPairAllocationChangesNothing) {
  SrfPtr A = Sheet(), B = Sheet();
  ASSERT_TRUE(A && B);
  AG_SSX_WORK w{};
  w.srfA = A.get();
  w.srfB = B.get();
  // One patch with one pair exists before any allocation fails, so the checks below compare
  // against a list that is not empty.
  ASSERT_NE(ag_sbx_pair_find(&w, Span(A.get(), 1, 1), Span(B.get(), 0, 0), nullptr), nullptr);
  const std::vector<AG_SNODE *> before = PatchCorners(w);
  // A new patch and pair (two records), or a new pair of a known patch.
  const int cases[][2] = {{0, 0}, {1, 1}};
  // The order of the cases matters. A known patch needs one allocation, so for {1, 1} the second
  // failure does not fire and the call really adds a pair. That is the last pass; were it earlier,
  // the single-pair check below would fail in the passes after it.
  for (const auto &c : cases)
    for (int nth = 1; nth <= 2; nth++) {
      // A non-null start value, so that finding null afterwards proves the failing call cleared
      // the output.
      AG_SBX_PAIR *out = reinterpret_cast<AG_SBX_PAIR *>(&w);
      AG_SBX_PAIR *r;
      {
        // The guard lives only in this inner block, so the allocations made by the checks further
        // down are not the ones that fail. fired() has to be read before the block ends.
        MallocFailure fail(nth);
        r = ag_sbx_pair_find(&w, Span(A.get(), c[0], c[1]), Span(B.get(), 2, 2), &out);
        if (!fail.fired()) {
          ASSERT_NE(r, nullptr);
          continue;
        }
      }
      EXPECT_EQ(r, nullptr) << c[0] << " " << nth;
      EXPECT_EQ(out, nullptr);
      EXPECT_EQ(PatchCorners(w), before);
      // A lone pair is its own successor; a half-linked new pair would show up here.
      EXPECT_EQ(w.patches->pairs->next, w.patches->pairs);
    }
  EXPECT_EQ(ag_sbx_pair_find(nullptr, Span(A.get(), 0, 0), Span(B.get(), 0, 0), nullptr), nullptr);
  ag_db_xss_segs(&w);
}

TEST(SsxRec, BoundaryPointGetsDistanceAndPoleFlags) {
  // A cone closed in u with its apex at v_lo (pole code 1), against a sheet.
  SrfSpec cs = ConeSpec(0.0, 1.0, 1.0);
  cs.formu = 1;
  SrfPtr cone = ReadSurface(cs), sheet = Sheet();
  ASSERT_TRUE(cone && sheet);
  int flags[4];
  // v = 0 is the apex. The point `off` below has the same u but v = 0.5, so the pole flag can only
  // come from v.
  const double at_pole[2] = {0.3, 0.0};
  EXPECT_EQ(ag_srf_pole_sides(cone.get(), at_pole, flags), 1);
  EXPECT_EQ(flags[0], 1);
  EXPECT_EQ(flags[2], 0) << "v is open, so the low-v pole is not also the high-v side";
  EXPECT_EQ(flags[1] + flags[3], 0);
  AG_SSX_WORK w{};
  w.srfA = cone.get();
  w.srfB = sheet.get();
  AG_SBX_PAIR *pr = ag_sbx_pair_find(&w, cone->node0, sheet->node0, nullptr);
  ASSERT_NE(pr, nullptr);
  // PA and PB differ by (3e-7, 0, 4e-7), a 3-4-5 triangle, so the stored distance should be 5e-7.
  const double PA[3] = {0, 0, 0}, PB[3] = {3e-7, 0, 4e-7}, uvB[2] = {0.5, 0.5}, off[2] = {0.3, 0.5};
  AG_SSX_PNODE *n1 = ag_ssx_bld_pnode(&w, 7, PA, PB, at_pole, uvB, -1, 0, -1, -1, 2, pr);
  AG_SSX_PNODE *n2 = ag_ssx_bld_pnode(&w, 8, PA, PA, off, uvB, -1, -1, -1, -1, 5, pr);
  ASSERT_TRUE(n1 && n2);
  // New points go in behind the head: n1 stays first, and the two points link to each other in a
  // closed ring.
  EXPECT_EQ(pr->bpts, n1);
  EXPECT_EQ(n1->next, n2);
  EXPECT_EQ(n2->next, n1);
  EXPECT_EQ(n1->pair, pr);
  // The tolerance is absolute. Near 5e-7 adjacent doubles lie about 1e-22 apart, so 1e-20 leaves
  // room for roughly a hundred rounding steps.
  EXPECT_NEAR(n1->dist, 5e-7, 1e-20);
  EXPECT_EQ(n1->poleA, 1);
  EXPECT_EQ(n1->poleB, 0);
  EXPECT_EQ(n2->poleA, 0);
  EXPECT_EQ(n1->id, 7);
  EXPECT_EQ(n1->sideA, 0);
  EXPECT_EQ(n2->kind, 5);
  ag_db_xss_segs(&w);
}

TEST(SsxRec, PointSidesUseTheKnotLineTolerance) {
  // Span 1 in u is [1, 1 + 1e-15], narrower than ten machine epsilons.
  SrfSpec s = GridSpec(3, 3, 3, {0, 1, 1 + 1e-15, 3}, {0, 1, 2}, [](int i, int j) {
    return std::vector<double>{double(i), double(j), 0.0};
  });
  SrfPtr srf = ReadSurface(s);
  ASSERT_TRUE(srf);
  AG_SNODE *wide = Span(srf.get(), 2, 1);  // [1 + 1e-15, 3] x [1, 2]
  AG_SNODE *narrow = Span(srf.get(), 1, 0);
  // Makes sure reading the surface kept the two close knots apart; if they were merged, the rows
  // for the narrow span would test nothing.
  ASSERT_EQ(*narrow->unext->u, 1 + 1e-15);
  const double ulo = *wide->u;
  struct Row {
    AG_SNODE *corner;
    double u, v;
    int c, s;
  };
  // c is the expected corner and s the expected side, -1 meaning none; a corner hit leaves the
  // side at -1. Ten machine epsilons are about 2.2e-15, so 3 - 1e-15 still counts as on the line u
  // = 3 while 3 - 1e-14 does not. In the narrow span both u knots lie within the tolerance of
  // either value, and the low side wins: u = 1 + 1e-15 gives corner 0, not 1.
  const Row rows[] = {
      {wide, 3, 2, 2, -1},            {wide, ulo, 1, 0, -1},
      {wide, 3, 1, 1, -1},            {wide, ulo, 2, 3, -1},
      {wide, 2, 1, -1, 0},            {wide, 3, 1.5, -1, 1},
      {wide, 2, 2, -1, 2},            {wide, ulo, 1.5, -1, 3},
      {wide, 3 - 1e-14, 1.5, -1, -1}, {wide, 3 - 1e-15, 1.5, -1, 1},
      {wide, 2, 1.5, -1, -1},         {narrow, 1, 1, 3, -1},
      {narrow, 1 + 1e-15, 0, 0, -1},
  };
  for (const Row &r : rows) {
    // 9 is neither a valid index nor -1, so the call must write both outputs on every row.
    int c = 9, sd = 9;
    ag_sbx_pt_side(r.corner, r.u, r.v, &c, &sd);
    EXPECT_EQ(c, r.c) << r.u << " " << r.v;
    EXPECT_EQ(sd, r.s) << r.u << " " << r.v;
  }
}

TEST(SsxRec, SideAndCornerParameters) {
  SrfPtr srf = Sheet();
  ASSERT_TRUE(srf);
  AG_SNODE *c = Span(srf.get(), 1, 2);  // [1, 2] x [2, 3]
  // Corners run from (low u, low v) to high u, then high v, then back to low u. Side k starts at
  // corner k, so sides 0 and 2 hold v fixed and sides 1 and 3 hold u fixed.
  const double corner[4][2] = {{1, 2}, {2, 2}, {2, 3}, {1, 3}};
  const double mid[4][2] = {{1.5, 2}, {2, 2.5}, {1.5, 3}, {1, 2.5}};
  for (int k = 0; k < 4; k++) {
    double u, v, uv[2];
    ag_sbx_corner_uv(c, k, &u, &v);
    EXPECT_EQ(u, corner[k][0]);
    EXPECT_EQ(v, corner[k][1]);
    ag_sbx_side_mid(c, k, &u, &v);
    EXPECT_EQ(u, mid[k][0]);
    EXPECT_EQ(v, mid[k][1]);
    // Side k runs from corner k to corner k + 1.
    const double t = (k == 0 || k == 2) ? 1.25 : 2.75;
    ag_sbx_side_uv(c, k, t, uv);
    const double *a = corner[k], *b = corner[(k + 1) % 4];
    // Exact equality is intended: the fixed coordinate must be the knot itself. For k = 0 the
    // point is (1.25, 2), where v = 2 is shared by corners 0 and 1 and u is t.
    EXPECT_TRUE((uv[0] == a[0] && uv[0] == b[0] && uv[1] == t) ||
                (uv[1] == a[1] && uv[1] == b[1] && uv[0] == t))
        << k;
    int cc, ss;
    ag_sbx_pt_side(c, uv[0], uv[1], &cc, &ss);
    // Round trip: a point built on side k, away from its corners, must be classified as side k
    // again.
    EXPECT_EQ(ss, k);
  }
}

TEST(SsxRec, NeighboursWrapOnlyInAClosedDirection) {
  struct Row {
    int formu, formv, i, j, side;
    int found, ni, nj;
  };
  // In {0, 1, 0, 0, 0, 1, 0, 2} the sheet is closed in v, so leaving span (0, 0) through its low-v
  // side arrives at span (0, 2). Where found is 0, the last two numbers are not used.
  const Row rows[] = {
      {0, 0, 1, 1, 0, 1, 1, 0}, {0, 0, 1, 1, 1, 1, 2, 1}, {0, 0, 1, 1, 2, 1, 1, 2},
      {0, 0, 1, 1, 3, 1, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 3, 0, 0, 0},
      {0, 0, 2, 2, 1, 0, 0, 0}, {0, 0, 2, 2, 2, 0, 0, 0}, {0, 1, 0, 0, 0, 1, 0, 2},
      {0, 1, 2, 2, 2, 1, 2, 0}, {0, 1, 0, 0, 3, 0, 0, 0}, {1, 0, 0, 1, 3, 1, 2, 1},
      {1, 0, 2, 1, 1, 1, 0, 1}, {1, 0, 2, 2, 2, 0, 0, 0},
  };
  for (const Row &r : rows) {
    SrfPtr srf = Sheet(r.formu, r.formv);
    ASSERT_TRUE(srf);
    AG_SNODE *n = nullptr;
    int opp = -1;
    const int found = ag_sbx_side_nbr(srf.get(), Span(srf.get(), r.i, r.j), r.side, &n, &opp);
    EXPECT_EQ(found, r.found) << r.i << " " << r.j << " side " << r.side;
    if (!found || !r.found) continue;
    EXPECT_EQ(n, Span(srf.get(), r.ni, r.nj));
    // The neighbour meets the shared line with its opposite side: leaving by side 1 (high u)
    // enters by side 3 (low u).
    EXPECT_EQ(opp, (r.side + 2) % 4);
  }
  SrfPtr srf = Sheet();
  // Side 4 is out of range and must give 0, even with null output pointers.
  EXPECT_EQ(ag_sbx_side_nbr(srf.get(), srf->node0, 4, nullptr, nullptr), 0);
}

TEST(SsxRec, ContactPointInPatchesWithTheParameterMargins) {
  SrfPtr A = Sheet(), B = Sheet();
  ASSERT_TRUE(A && B);
  AG_SNODE *ca = Span(A.get(), 1, 0), *cb = Span(B.get(), 0, 1);  // [1,2]x[0,1], [0,1]x[1,2]
  const double inA[2] = {1.5, 0.5}, inB[2] = {0.5, 1.5}, far[2] = {5, 5};
  const double boundsA[4] = {1, 2, 0, 1}, boundsB[4] = {0, 1, 1, 2};
  AG_SSX_PT pt{};
  // Only the two parameter points are rewritten between calls. The codes expected are 0 for
  // neither patch, 1 for A alone, 2 for B alone, 3 for both with a point on a bound, and 4 for
  // inside both.
  auto where = [&](const double *a, const double *b) {
    ag_v_copy(a, pt.uvA, 2);
    ag_v_copy(b, pt.uvB, 2);
    return ag_ssx_pt_in_patches(&pt, ca, cb);
  };
  EXPECT_EQ(where(far, far), 0);
  EXPECT_EQ(where(inA, far), 1);
  EXPECT_EQ(where(far, inB), 2);
  EXPECT_EQ(where(inA, inB), 4);
  // Each bound of each patch, 0.5e-10 and 1.5e-10 to either side.
  for (int patch = 0; patch < 2; patch++)
    for (int k = 0; k < 4; k++)
      for (double off : {-1.5e-10, -0.5e-10, 0.5e-10, 1.5e-10}) {
        const double *bounds = patch ? boundsB : boundsA;
        double uv[2];
        ag_v_copy(patch ? inB : inA, uv, 2);
        // k counts the bounds as low u, high u, low v, high v, so k / 2 picks the coordinate and
        // an even k is a low bound.
        uv[k / 2] = bounds[k] + off;
        const bool outward = (k % 2 == 0) ? off < 0 : off > 0;
        // Within 1e-10 of a bound the point counts as on it, giving 3. At 1.5e-10 outward the
        // moved point leaves its patch and only the other one still holds it: 2 when A's point
        // moved, 1 when B's did. At 1.5e-10 inward both are inside, giving 4.
        const int expect = fabs(off) < 1e-10 ? 3 : outward ? (patch ? 1 : 2) : 4;
        EXPECT_EQ(patch ? where(inA, uv) : where(uv, inB), expect)
            << "patch " << patch << " bound " << k << " off " << off;
      }
  EXPECT_EQ(ag_ssx_pt_in_patches(nullptr, ca, cb), 0);
}

/* ------------------------------------------------------------------------
 * Rings of ends
 * ------------------------------------------------------------------------ */

struct EndPool {
  // The pool owns the ends whatever ring they are in, so cuts and takes never decide who frees
  // them. An end created elsewhere must be pushed here, and no test may free one itself.
  std::vector<AG_SSX_END *> ends;
  AG_SSX_END *New(int id) {
    AG_SSX_END *e = (AG_SSX_END *)ag_mem_zalloc(sizeof(AG_SSX_END));
    e->id = id;
    ends.push_back(e);
    return e;
  }
  ~EndPool() {
    for (AG_SSX_END *e : ends) ag_mem_free(&e);
  }
};

// Collects a ring in next order and checks each prev link on the way. The cap of 1000 stops a walk
// that never returns to the head; the random test creates at most 600 ends, so a sound ring is not
// cut short.
std::vector<AG_SSX_END *> RingOf(AG_SSX_END *head) {
  std::vector<AG_SSX_END *> v;
  const AG_SSX_END *p = head;
  if (p) do {
      v.push_back(const_cast<AG_SSX_END *>(p));
      EXPECT_EQ(p->next->prev, p);
      p = p->next;
    } while (p != head && v.size() < 1000);
  return v;
}
std::vector<int> Ids(AG_SSX_END *head) {
  std::vector<int> v;
  for (AG_SSX_END *e : RingOf(head)) v.push_back(e->id);
  return v;
}

TEST(SsxRing, AddMakesAHeadAndAppendsWholeRings) {
  EndPool pool;
  AG_SSX_END *ring = nullptr, *other = nullptr;
  AG_SSX_END *a = pool.New(1);
  ag_sbx_ring_add(&ring, a);
  EXPECT_EQ(ring, a);
  EXPECT_EQ(a->next, a);
  EXPECT_EQ(a->prev, a);
  ag_sbx_ring_add(&ring, pool.New(2));
  for (int id : {3, 4, 5}) ag_sbx_ring_add(&other, pool.New(id));
  ag_sbx_ring_add(&ring, other);  // the head of another ring: all of it
  EXPECT_EQ(Ids(ring), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(SsxRing, CutTakesARunOutAndMovesTheHead) {
  EndPool pool;
  AG_SSX_END *ring = nullptr;
  std::vector<AG_SSX_END *> e;
  for (int id = 0; id < 6; id++) {
    e.push_back(pool.New(id));
    ag_sbx_ring_add(&ring, e.back());
  }
  // A run holding the head: 5, 0, 1 (wrapping).
  ag_sbx_ring_cut(&ring, e[5], e[1]);
  // The head was in the run, so it moves to the first end after it. The run 5, 0, 1 becomes a
  // closed ring of its own.
  EXPECT_EQ(ring, e[2]);
  EXPECT_EQ(Ids(ring), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(Ids(e[5]), (std::vector<int>{5, 0, 1}));
  // A run inside: the head stays.
  ag_sbx_ring_cut(&ring, e[3], e[3]);
  EXPECT_EQ(ring, e[2]);
  EXPECT_EQ(Ids(ring), (std::vector<int>{2, 4}));
  EXPECT_EQ(Ids(e[3]), (std::vector<int>{3}));
  // The whole ring.
  ag_sbx_ring_cut(&ring, e[4], e[2]);
  // The ring was 2, 4, so a run from 4 round to 2 covers it all. The head becomes null, while the
  // ends cut out stay linked to each other.
  EXPECT_EQ(ring, nullptr);
  EXPECT_EQ(Ids(e[2]), (std::vector<int>{2, 4}));
}

TEST(SsxRing, RandomAddsAndCutsAgreeWithAListModel) {
  // The fixed seed makes every run take the same steps, so a failing step number can be
  // reproduced.
  std::mt19937 gen(11);
  EndPool pool;
  // Ring k's head and its model; ids are unique.
  AG_SSX_END *rings[3] = {nullptr, nullptr, nullptr};
  std::list<int> model[3];
  std::vector<AG_SSX_END *> by_id;
  for (int step = 0; step < 600; step++) {
    const int k = (int)(gen() % 3), op = (int)(gen() % 3);
    // An empty ring has nothing to cut or take, so it gets an add whatever op says. Each new id
    // equals its index in by_id, which leads from the model back to the records.
    if (op == 0 || model[k].empty()) {
      const int id = (int)by_id.size();
      by_id.push_back(pool.New(id));
      ag_sbx_ring_add(&rings[k], by_id.back());
      model[k].push_back(id);
    } else if (op == 1) {
      // Cut a run and append it to another ring.
      const int n = (int)model[k].size(), i = (int)(gen() % n), len = 1 + (int)(gen() % n);
      std::vector<int> order(model[k].begin(), model[k].end());
      std::list<int> run;
      for (int j = 0; j < len; j++) run.push_back(order[(size_t)((i + j) % n)]);
      ag_sbx_ring_cut(&rings[k], by_id[(size_t)run.front()], by_id[(size_t)run.back()]);
      // The model: the head moves past the run when the run holds it.
      const int head = order[0];
      std::list<int> rest;
      for (int j = len; j < n; j++) rest.push_back(order[(size_t)((i + j) % n)]);
      bool holds = false;
      for (int x : run) holds |= x == head;
      if (!holds) {
        // rest begins just after the run and has to be turned until the old head leads. With n =
        // 5, i = 1 and len = 2 it is 3, 4, 0 and becomes 0, 3, 4. The loop ends because a head
        // outside the run must be in rest.
        while (rest.front() != head) {
          rest.push_back(rest.front());
          rest.pop_front();
        }
      }
      model[k] = rest;
      const int to = (k + 1 + (int)(gen() % 2)) % 3;
      // The run's first end stands for the whole cut ring, so a single add appends every end of
      // it.
      ag_sbx_ring_add(&rings[to], by_id[(size_t)run.front()]);
      model[to].splice(model[to].end(), run);
    } else {
      // Move every end of one id, or the first of none.
      const int id = model[k].front();
      AG_SSX_END *out = nullptr;
      // Ids are unique here, so taking all matches yields exactly one end. It is always the
      // current head, which exercises the head moving on or becoming null.
      EXPECT_EQ(ag_ssx_end_take(&rings[k], id, 1, &out), 1);
      model[k].pop_front();
      EXPECT_EQ(out, by_id[(size_t)id]);
      const int to = (k + 1) % 3;
      ag_sbx_ring_add(&rings[to], out);
      model[to].push_back(id);
    }
    // All three rings are compared after each step, so damage to a ring the step should not touch
    // is caught at once.
    for (int r = 0; r < 3; r++)
      ASSERT_EQ(Ids(rings[r]), std::vector<int>(model[r].begin(), model[r].end())) << step;
  }
}

TEST(SsxRing, EndsOfAPairAreTakenByIdInOrder) {
  EndPool pool;
  AG_SBX_PAIR pair{};
  for (int id : {5, 3, 5, 7, 5}) ag_ssx_end_add(pool.New(id), &pair);
  EXPECT_EQ(pair.ends->pair, &pair);
  EXPECT_EQ(Ids(pair.ends), (std::vector<int>{5, 3, 5, 7, 5}));
  EXPECT_EQ(ag_ssx_end_has_id(pair.ends, 7), 1);
  EXPECT_EQ(ag_ssx_end_has_id(pair.ends, 4), 0);
  EXPECT_EQ(ag_ssx_end_has_id(nullptr, 5), 0);
  AG_SSX_END *first = pair.ends, *out = nullptr;
  // With 0 as third argument only the first match is taken, here the head, so pair.ends must move
  // on to the end with id 3.
  EXPECT_EQ(ag_ssx_end_take(&pair.ends, 5, 0, &out), 1);
  EXPECT_EQ(out, first);
  EXPECT_EQ(Ids(out), (std::vector<int>{5}));
  EXPECT_EQ(Ids(pair.ends), (std::vector<int>{3, 5, 7, 5}));
  // The return value counts the ends taken by this call, but out keeps the one from before: 2 are
  // returned and out then holds three. A caller that wants only the new ends must start with a
  // null out.
  EXPECT_EQ(ag_ssx_end_take(&pair.ends, 5, 1, &out), 2);
  EXPECT_EQ(Ids(out), (std::vector<int>{5, 5, 5}));
  EXPECT_EQ(Ids(pair.ends), (std::vector<int>{3, 7}));
  EXPECT_EQ(ag_ssx_end_take(&pair.ends, 9, 1, &out), 0);
  EXPECT_EQ(ag_ssx_end_take(&pair.ends, 3, 1, &out), 1);
  EXPECT_EQ(ag_ssx_end_take(&pair.ends, 7, 1, &out), 1);
  EXPECT_EQ(pair.ends, nullptr);
}

TEST(SsxRing, EndCopies) {
  EndPool pool;
  AG_SSX_END *ring = nullptr;
  AG_SSX_END *e = pool.New(4);
  e->branch = 1;
  e->code = -2;
  e->P[1] = 2.5;
  e->T[2] = 1.0;
  e->A.uv[0] = 0.25;
  e->B.duv[1] = -1.0;
  e->B.lhs = 3;
  e->A.dir = -2;
  ag_sbx_ring_add(&ring, pool.New(1));
  ag_sbx_ring_add(&ring, e);
  AG_SSX_END *c = ag_ssx_end_copy(e);
  ASSERT_NE(c, nullptr);
  // The copy did not come from New, so it is handed to the pool to be freed with the rest.
  pool.ends.push_back(c);
  // The source sits in a ring of two, yet its copy must be a ring of one; copied links would point
  // into a ring that does not contain it.
  EXPECT_EQ(c->next, c);
  EXPECT_EQ(c->prev, c);
  EXPECT_EQ(c->id, 4);
  EXPECT_EQ(c->code, -2);
  EXPECT_EQ(c->P[1], 2.5);
  EXPECT_EQ(c->B.lhs, 3);
  EXPECT_EQ(c->A.dir, -2);
  // Into a record of another ring: its links stay.
  AG_SSX_END *t = ring;
  AG_SSX_END *tn = t->next, *tp = t->prev;
  ag_ssx_end_copy_into(c, t);
  EXPECT_EQ(t->next, tn);
  EXPECT_EQ(t->prev, tp);
  EXPECT_EQ(t->id, 4);
  EXPECT_EQ(t->B.duv[1], -1.0);
  EXPECT_EQ(t->A.uv[0], 0.25);
  // The former head, id 1, now carries the data of id 4 but keeps its place, so the ring still has
  // two ends.
  EXPECT_EQ(Ids(ring), (std::vector<int>{4, 4}));
  EXPECT_EQ(ag_ssx_end_copy(nullptr), nullptr);
}

TEST(SsxPatch, DescriptorStartsEmptyAndGivesItsPatchesBack) {
  SrfPtr srf = Sheet();
  ASSERT_TRUE(srf);
  AG_SSX_PATCH d;
  // The descriptor starts with junk so that the checks prove init sets these fields. A patch
  // pointer left over would otherwise reach ag_ssx_patch_free.
  d.split = 7;
  d.patch = reinterpret_cast<AG_SURFACE *>(&d);
  ag_ssx_patch_init(srf.get(), srf->node0, &d);
  EXPECT_EQ(d.split, 0);
  EXPECT_EQ(d.split_dir, -1);
  EXPECT_EQ(d.srf, srf.get());
  EXPECT_EQ(d.node, srf->node0);
  EXPECT_EQ(d.patch, nullptr);
  EXPECT_EQ(d.hpatch, nullptr);
  // Prime the cache with two rational bicubic patches, then take them.
  const int kind = 4;
  // Both patches are held at once before either goes back; getting and returning them one after
  // the other could put the same patch in the cache twice over.
  AG_SURFACE *p1 = ag_get_bibez(3, 3, 1, 1, 3), *p2 = ag_get_bibez(3, 3, 1, 1, 3);
  ASSERT_TRUE(p1 && p2);
  ag_ret_bibez(&p1);
  ag_ret_bibez(&p2);
  const int cached = ag_bibez_cache_count(3, 3, kind);
  // Earlier tests may have left patches in the cache, so the counts below are relative to this
  // one.
  ASSERT_GE(cached, 2);
  d.patch = ag_get_bibez(3, 3, 1, 1, 3);
  d.hpatch = ag_get_bibez(3, 3, -1, -1, 3);
  ASSERT_TRUE(d.patch && d.hpatch);
  EXPECT_EQ(ag_bibez_cache_count(3, 3, kind), cached - 2);
  ag_ssx_patch_free(&d);
  EXPECT_EQ(d.patch, nullptr);
  EXPECT_EQ(d.hpatch, nullptr);
  EXPECT_EQ(ag_bibez_cache_count(3, 3, kind), cached);
  ag_ssx_patch_free(&d);  // nothing left to give back
  // The first call set both pointers to null, so a repeated call returns nothing and the count
  // stays the same.
  EXPECT_EQ(ag_bibez_cache_count(3, 3, kind), cached);
}

}  // namespace
