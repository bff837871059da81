/* test_sbx_tree.cpp: the subdivision trees of a surface pair: their shape,
 * the ownership and sharing of side edges at seams and poles, the partner
 * links and their order, the invariants on random pairs (span samples in
 * their boxes, edges on the surface, each leaf once), the pruning by a
 * region, and failed allocations leaving nothing behind. */
#include <gtest/gtest.h>
#include <math.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "af_malloc_fail.h"
#include "ag/ag.h"
#include "ag_bsrep.h"
#include "ag_ply_dat.h"
#include "analytic_fixtures.h"
#include "srf_fixtures.h"

namespace {

/* Both trees of one subdivision, freed at the end. */
struct Trees {
  AG_SBX_NODE *a = nullptr, *b = nullptr;
  int status = 0;
  Trees(AG_SURFACE *A, AG_SURFACE *B, AG_MMBOX *region = nullptr, double tol = 1e-6) {
    ag_xss_subdivide(A, B, region, tol, &a, &b, &status);
  }
  ~Trees() {
    ag_sbx_tree_free(&a);
    ag_sbx_tree_free(&b);
  }
  Trees(const Trees &) = delete;
  Trees &operator=(const Trees &) = delete;
};

void PreOrder(AG_SBX_NODE *n, std::vector<AG_SBX_NODE *> *out) {
  if (!n) return;
  out->push_back(n);
  PreOrder(n->child[0], out);
  PreOrder(n->child[1], out);
}
std::vector<AG_SBX_NODE *> Nodes(AG_SBX_NODE *root) {
  std::vector<AG_SBX_NODE *> v;
  PreOrder(root, &v);
  return v;
}
bool IsLeaf(const AG_SBX_NODE *n) { return n->nu == 1 && n->nv == 1; }
std::vector<AG_SBX_NODE *> Leaves(AG_SBX_NODE *root) {
  std::vector<AG_SBX_NODE *> v;
  for (AG_SBX_NODE *n : Nodes(root))
    if (IsLeaf(n)) v.push_back(n);
  return v;
}

/* The patch bounds {u_lo, u_hi, v_lo, v_hi} of a leaf from the surface's
 * distinct knots and the leaf's span indices. */
struct Knots {
  std::vector<double> u, v;
  explicit Knots(AG_SURFACE *s) {
    int ku = 0, kv = 0;
    ag_srf_nknots(s, &ku, &kv);
    u.resize((size_t)ku + 1);
    v.resize((size_t)kv + 1);
    ag_srf_knots(s, u.data(), v.data());
  }
  void Bounds(const AG_SBX_NODE *n, double *b) const {
    b[0] = u[(size_t)n->iu];
    b[1] = u[(size_t)(n->iu + n->nu)];
    b[2] = v[(size_t)n->iv];
    b[3] = v[(size_t)(n->iv + n->nv)];
  }
};

std::vector<double> Eval(AG_SURFACE *s, double u, double v) {
  std::vector<double> P(3);
  ag_eval_srf_pt(u, v, s, P.data());
  return P;
}

/* The parameters of t along side s of the patch with bounds b. */
void SideUv(const double *b, int s, double t, double *uv) {
  uv[0] = (s == 0 || s == 2) ? t : (s == 1 ? b[1] : b[0]);
  uv[1] = (s == 1 || s == 3) ? t : (s == 0 ? b[2] : b[3]);
}

/* A random bicubic sheet of 4 x 3 spans over [0, 4] x [0, 3] (rational
 * with weights in [0.5, 2] when asked): z = h(x, y) + noise. */
SrfSpec RandomSheet(unsigned seed, bool rat, const std::function<double(double, double)> &h) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> noise(-0.15, 0.15), weight(0.5, 2.0);
  return GridSpec(3, 3, 3, {0, 1, 2, 3, 4}, {0, 1, 2, 3}, [&](int i, int j) {
    const double x = i * 4.0 / 6 + noise(gen), y = j * 3.0 / 5 + noise(gen);
    std::vector<double> p = {x, y, h(x, y) + noise(gen)};
    if (rat) p.push_back(weight(gen));
    return p;
  }, rat ? 1 : 0);
}

TEST(SbxTree, OneSpanSurfaceIsARootLeaf) {
  SrfPtr a = ReadSurface(CubicPatchSpec());
  SrfPtr b = ReadSurface(CubicPatchSpec());
  ASSERT_TRUE(a && b);
  Trees t(a.get(), b.get());
  ASSERT_EQ(t.status, 0);
  ASSERT_NE(t.a, nullptr);
  EXPECT_EQ(t.a->id, 1);
  EXPECT_TRUE(IsLeaf(t.a));
  EXPECT_EQ(t.a->parent, nullptr);
  EXPECT_EQ(t.a->child[0], nullptr);
  EXPECT_EQ(t.a->child[1], nullptr);
  EXPECT_EQ(t.a->corner, a->node0);
  EXPECT_EQ(ag_sbx_first_leaf(t.a), t.a);
  EXPECT_EQ(ag_sbx_next_leaf(t.a), nullptr);
  ASSERT_NE(t.a->links, nullptr);
  EXPECT_EQ(t.a->links->partner, t.b);
  EXPECT_EQ(t.a->links->next, nullptr);
  // The surface's own four sides: each a boundary the leaf owns.
  for (int s = 0; s < 4; s++) EXPECT_EQ(t.a->own[s], 1) << s;
}

TEST(SbxTree, BlocksHalveTheLargerCountAndIdsRunInPreOrder) {
  const SrfSpec spec = GridSpec(3, 3, 3, {0, 1, 2, 3, 4, 5}, {0, 1, 2}, [](int i, int j) {
    return std::vector<double>{double(i), double(j), 0.1 * i * j};
  });
  SrfPtr a = ReadSurface(spec), b = ReadSurface(spec);
  ASSERT_TRUE(a && b);
  Trees t(a.get(), b.get());
  ASSERT_EQ(t.status, 0);
  AG_SBX_NODE *r = t.a;
  ASSERT_TRUE(r && r->child[0] && r->child[1]);
  EXPECT_EQ(r->nu, 5);
  EXPECT_EQ(r->nv, 2);
  EXPECT_EQ(r->child[0]->nu, 3);
  EXPECT_EQ(r->child[1]->nu, 2);
  EXPECT_EQ(r->child[1]->iu, 3);
  AG_SBX_NODE *three = r->child[0];
  ASSERT_TRUE(three->child[0] && three->child[1]);
  EXPECT_EQ(three->child[0]->nu, 2);
  EXPECT_EQ(three->child[1]->nu, 1);
  const std::vector<AG_SBX_NODE *> nodes = Nodes(r);
  ASSERT_EQ(nodes.size(), 19u);  // 10 leaves, 9 inner nodes
  const Knots k(a.get());
  for (size_t i = 0; i < nodes.size(); i++) {
    AG_SBX_NODE *n = nodes[i];
    EXPECT_EQ(n->id, (int)i + 1);
    EXPECT_EQ(n->mark, 0);
    EXPECT_EQ(*n->corner->u, k.u[(size_t)n->iu]);
    EXPECT_EQ(*n->corner->v, k.v[(size_t)n->iv]);
    if (n->nu == 1 && n->nv == 2) {
      // One column of two spans splits in v.
      ASSERT_TRUE(n->child[0] && n->child[1]);
      EXPECT_EQ(n->child[0]->nv, 1);
      EXPECT_EQ(n->child[1]->iv, n->iv + 1);
    }
    for (AG_SBX_NODE *c : n->child) {
      if (c) {
        EXPECT_EQ(c->parent, n);
      }
    }
  }
  EXPECT_EQ(Leaves(r).size(), 10u);
}

TEST(SbxTree, RepeatedKnotsMakeNoZeroLengthSpans) {
  // Interior u knots of full multiplicity and a double v knot.
  const SrfSpec spec = GridSpec(3, 3, 2, {0, 1, 2.5, 3}, {0, 1, 2}, [](int i, int j) {
    return std::vector<double>{0.5 * i, 0.7 * j, 0.05 * i * i - 0.1 * j};
  }, 0, 3, 2);
  SrfPtr a = ReadSurface(spec), b = ReadSurface(spec);
  ASSERT_TRUE(a && b);
  Trees t(a.get(), b.get());
  ASSERT_EQ(t.status, 0);
  const std::vector<AG_SBX_NODE *> leaves = Leaves(t.a);
  ASSERT_EQ(leaves.size(), 6u);
  std::set<std::pair<double, double>> seen;
  for (AG_SBX_NODE *l : leaves) {
    const double ulo = *l->corner->u, vlo = *l->corner->v;
    seen.insert({ulo, vlo});
    ASSERT_NE(l->patch, nullptr);
    AG_SURFACE *p = ag_bsrep_first(l->patch);
    // The patch spans the leaf's knot interval, which has positive length.
    EXPECT_EQ(*p->node0->u, ulo);
    EXPECT_EQ(*p->node0->v, vlo);
    EXPECT_GT(*p->noden->u, ulo);
    EXPECT_GT(*p->noden->v, vlo);
  }
  const std::set<std::pair<double, double>> want = {{0, 0}, {1, 0}, {2.5, 0},
                                                    {0, 1}, {1, 1}, {2.5, 1}};
  EXPECT_EQ(seen, want);
}

TEST(SbxTree, SeamSideIsOwnedOnceAndShared) {
  SrfSpec spec = CylinderSpec(1.0, 2.0, 4);
  spec.formu = 1;
  SrfPtr a = ReadSurface(spec), b = ReadSurface(spec);
  ASSERT_TRUE(a && b);
  Trees t(a.get(), b.get());
  ASSERT_EQ(t.status, 0);
  const std::vector<AG_SBX_NODE *> leaves = Leaves(t.a);
  ASSERT_EQ(leaves.size(), 4u);
  AG_SBX_NODE *first = nullptr, *last = nullptr;
  for (AG_SBX_NODE *l : leaves) {
    if (l->iu == 0) first = l;
    if (l->iu == 3) last = l;
  }
  ASSERT_TRUE(first && last);
  EXPECT_EQ(last->own[1], 0);
  EXPECT_EQ(first->own[3], 1);
  AG_SNODE *nbr = nullptr;
  int opp = -1;
  ASSERT_EQ(ag_sbx_side_nbr(a.get(), first->corner, 3, &nbr, &opp), 1);
  EXPECT_EQ(nbr, last->corner);
  EXPECT_EQ(opp, 1);
  EXPECT_EQ(ag_sbx_find_leaf(t.a, nbr, nullptr), last);
  ASSERT_NE(first->edge[3], nullptr);
  EXPECT_EQ(first->edge[3], last->edge[1]);
  // An open direction does not wrap.
  spec.formu = 0;
  SrfPtr open = ReadSurface(spec);
  ASSERT_TRUE(open);
  EXPECT_EQ(ag_sbx_side_nbr(open.get(), open->node0, 3, &nbr, &opp), 0);
}

TEST(SbxTree, CollapsedSideHasNoOwnerAndNoEdge) {
  const SrfSpec spec = ConeSpec(0.0, 1.0, 1.0);
  ASSERT_EQ(spec.polev, 1);
  SrfPtr a = ReadSurface(spec), b = ReadSurface(spec);
  ASSERT_TRUE(a && b);
  Trees t(a.get(), b.get());
  ASSERT_EQ(t.status, 0);
  for (AG_SBX_NODE *l : Leaves(t.a)) {
    ASSERT_NE(l->patch, nullptr);
    EXPECT_EQ(l->own[0], 0);
    EXPECT_EQ(l->edge[0], nullptr);
    EXPECT_NE(l->edge[2], nullptr);
  }
}

/* The invariants every subdivision of a pair keeps, checked on one tree:
 * samples in boxes, one owner per shared patched side, edges on the
 * surface, marks cleared, leaves found by corner and walked once, links
 * sorted with back links in the other tree. */
void CheckTree(AG_SURFACE *s, AG_SBX_NODE *root, AG_SBX_NODE *other, const char *what) {
  SCOPED_TRACE(what);
  const Knots k(s);
  const std::vector<AG_SBX_NODE *> all = Nodes(root);
  std::vector<AG_SBX_NODE *> leaves;
  for (AG_SBX_NODE *n : all) {
    EXPECT_EQ(n->mark, 0);
    if (IsLeaf(n)) leaves.push_back(n);
  }
  // The walk meets the leaves in tree order, each once.
  std::vector<AG_SBX_NODE *> walk;
  for (AG_SBX_NODE *l = ag_sbx_first_leaf(root); l; l = ag_sbx_next_leaf(l)) walk.push_back(l);
  EXPECT_EQ(walk, leaves);
  for (AG_SBX_NODE *l : leaves) {
    EXPECT_EQ(ag_sbx_find_leaf(root, l->corner, nullptr), l);
    double b[4];
    k.Bounds(l, b);
    for (int i = 0; i <= 6; i++)
      for (int j = 0; j <= 6; j++) {
        const std::vector<double> P = Eval(s, b[0] + (b[1] - b[0]) * i / 6, b[2] + (b[3] - b[2]) * j / 6);
        for (int c = 0; c < 3; c++) {
          EXPECT_GE(P[(size_t)c], l->box->min[c] - 1e-12);
          EXPECT_LE(P[(size_t)c], l->box->max[c] + 1e-12);
        }
      }
    if (!l->patch) {
      EXPECT_EQ(l->links, nullptr);
      continue;
    }
    for (int sd = 0; sd < 4; sd++) {
      AG_SNODE *nc = nullptr;
      int opp = 0;
      AG_SBX_NODE *nbr = nullptr;
      if (ag_sbx_side_nbr(s, l->corner, sd, &nc, &opp)) ag_sbx_find_leaf(root, nc, &nbr);
      if (nbr && nbr->patch) {
        EXPECT_EQ(l->own[sd] + nbr->own[opp], 1) << "leaf " << l->id << " side " << sd;
        EXPECT_EQ(l->edge[sd], nbr->edge[opp]);
      }
      ASSERT_NE(l->edge[sd], nullptr) << "leaf " << l->id << " side " << sd;
      AG_SPLINE *e = ag_ply_dat_bs(l->edge[sd]);
      ASSERT_NE(e, nullptr);
      const double t0 = *e->node0->t, t1 = *e->noden->t;
      EXPECT_EQ(t0, (sd == 0 || sd == 2) ? b[0] : b[2]);
      EXPECT_EQ(t1, (sd == 0 || sd == 2) ? b[1] : b[3]);
      for (int i = 0; i <= 8; i++) {
        const double t = t0 + (t1 - t0) * i / 8;
        double E[3], uv[2];
        double *out[1] = {E};
        ASSERT_GE(ag_bs_eval_slot(t, e, 1, 0, out), 0);
        SideUv(b, sd, t, uv);
        EXPECT_LT(ag_v_dist(E, Eval(s, uv[0], uv[1]).data(), 3), 1e-12);
      }
    }
    // Partners sorted by (v, then u) of their corners, each with a link
    // back, and the links' prev pointers sound.
    const AG_SBX_LINK *prev = nullptr;
    for (const AG_SBX_LINK *x = l->links; x; prev = x, x = x->next) {
      EXPECT_EQ(x->prev, prev);
      if (prev) {
        const AG_SNODE *p = prev->partner->corner, *q = x->partner->corner;
        EXPECT_TRUE(*p->v < *q->v || (*p->v == *q->v && *p->u < *q->u));
      }
      int back = 0;
      for (const AG_SBX_LINK *y = x->partner->links; y; y = y->next) back += y->partner == l;
      EXPECT_EQ(back, 1);
      bool in_other = false;
      for (AG_SBX_NODE *o : Leaves(other)) in_other |= o == x->partner;
      EXPECT_TRUE(in_other);
    }
  }
}

TEST(SbxTree, RandomPairsKeepTheTreeInvariants) {
  struct Row {
    unsigned seed;
    bool rat;
  };
  const Row rows[] = {{1, false}, {2, false}, {3, true}, {4, true}};
  for (const Row &row : rows) {
    SrfPtr a = ReadSurface(RandomSheet(row.seed, row.rat, [](double x, double y) {
      return 0.3 * sin(x) * cos(y);
    }));
    SrfPtr b = ReadSurface(RandomSheet(row.seed + 100, row.rat, [](double x, double y) {
      return 0.5 * (x - 2) - 0.3 * (y - 1.5);
    }));
    ASSERT_TRUE(a && b);
    AG_SNODE *ca = ag_snode_at(a.get(), 2, 1), *cb = b->node0;
    a->node = ca;
    b->node = cb;
    Trees t(a.get(), b.get());
    ASSERT_EQ(t.status, 0) << row.seed;
    EXPECT_EQ(a->node, ca);
    EXPECT_EQ(b->node, cb);
    CheckTree(a.get(), t.a, t.b, "tree A");
    CheckTree(b.get(), t.b, t.a, "tree B");
    // A crossing pair: some leaves are paired, and not all.
    int linked = 0, leaves = 0;
    for (AG_SBX_NODE *l : Leaves(t.a)) {
      leaves++;
      linked += l->links != nullptr;
    }
    EXPECT_GT(linked, 0) << row.seed;
    EXPECT_LT(linked, leaves) << row.seed;
  }
}

TEST(SbxTree, NoPatchForLeavesApartAndEachSideCurveBuiltOnce) {
  // Two 4 x 4-span sheets: a flat one over [0, 4]^2 and a tilted one over
  // [0, 1]^2 that crosses it near one corner.
  auto sheet = [](double size, double tilt) {
    return GridSpec(3, 3, 3, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, [=](int i, int j) {
      const double x = i * size / 6, y = j * size / 6;
      return std::vector<double>{x, y, tilt * (x + y - 0.5)};
    });
  };
  SrfPtr a = ReadSurface(sheet(4.0, 0.0)), b = ReadSurface(sheet(1.0, 0.8));
  ASSERT_TRUE(a && b);
  Trees t(a.get(), b.get(), nullptr, 1e-3);
  ASSERT_EQ(t.status, 0);
  for (AG_SBX_NODE *root : {t.a, t.b}) {
    AG_SBX_NODE *other = root == t.a ? t.b : t.a;
    auto meets_other = [&](const AG_SBX_NODE *l) {
      for (AG_SBX_NODE *o : Leaves(other))
        if (ag_box_overlap_tol(l->box, o->box, 1e-3, 3)) return true;
      return false;
    };
    int patched = 0, owned = 0, trees = 0;
    std::set<AG_PLY_DAT *> edges;
    for (AG_SBX_NODE *l : Leaves(root)) {
      if (!l->patch) {
        // Apart from every leaf of the other tree: no patch, no edges.
        EXPECT_FALSE(meets_other(l)) << l->id;
        for (int s = 0; s < 4; s++) EXPECT_EQ(l->own[s], 0);
        continue;
      }
      patched++;
      // A patch tree only for a leaf whose (patch) box still meets one.
      if (l->patch->tree) {
        trees++;
        EXPECT_TRUE(meets_other(l)) << l->id;
      }
      for (int s = 0; s < 4; s++) {
        owned += l->own[s];
        if (l->edge[s]) edges.insert(l->edge[s]);
      }
    }
    EXPECT_GT(patched, 0);
    EXPECT_LT(patched, 16);
    EXPECT_GT(trees, 0);
    // Every edge record was made by one leaf, and no two leaves made the
    // same side.
    EXPECT_EQ((int)edges.size(), owned);
  }
}

TEST(SbxTree, RegionPrunesEveryBlockItMisses) {
  // B lies far from the region, so that no leaf gets a patch and every box
  // is the span's own: B's tree goes whole, A's in part.
  SrfPtr a = ReadSurface(RandomSheet(7, false, [](double x, double y) { return 0.2 * x * y; }));
  SrfPtr b = ReadSurface(RandomSheet(8, false, [](double x, double) { return 0.4 * x + 100; }));
  ASSERT_TRUE(a && b);
  AG_MMBOX *region = ag_bld_mmbox(3);
  const double lo[3] = {2.2, -1, -10}, hi[3] = {3.6, 1.4, 10};
  ag_v_copy(lo, region->min, 3);
  ag_v_copy(hi, region->max, 3);
  const double tol = 1e-6;
  {
    Trees t(a.get(), b.get(), region, tol);
    ASSERT_EQ(t.status, 0);
    EXPECT_EQ(t.b, nullptr);
    ASSERT_NE(t.a, nullptr);
    std::set<std::pair<int, int>> kept;
    bool first_half_gone = false;
    for (AG_SBX_NODE *n : Nodes(t.a)) {
      EXPECT_TRUE(ag_box_overlap_tol(n->box, region, tol, 3)) << n->id;
      EXPECT_EQ(n->patch, nullptr);
      if (IsLeaf(n)) kept.insert({n->iu, n->iv});
      // A block whose first half was pruned is no leaf's corner.
      if (!IsLeaf(n) && !n->child[0]) {
        first_half_gone = true;
        EXPECT_EQ(ag_sbx_find_leaf(t.a, n->corner, nullptr), nullptr);
      }
    }
    EXPECT_TRUE(first_half_gone);
    const Knots k(a.get());
    int pruned = 0;
    for (size_t iu = 0; iu + 1 < k.u.size(); iu++)
      for (size_t iv = 0; iv + 1 < k.v.size(); iv++) {
        if (kept.count({(int)iu, (int)iv})) continue;
        pruned++;
        // A pruned span lies apart from the region.
        AG_MMBOX *box = ag_bld_mmbox(3);
        for (int i = 0; i <= 6; i++)
          for (int j = 0; j <= 6; j++) {
            const std::vector<double> P = Eval(a.get(), k.u[iu] + (k.u[iu + 1] - k.u[iu]) * i / 6,
                                               k.v[iv] + (k.v[iv + 1] - k.v[iv]) * j / 6);
            ag_box_add_pt(i + j ? box : nullptr, P.data(), box, 3);
          }
        EXPECT_FALSE(ag_box_overlap_tol(box, region, tol, 3)) << iu << " " << iv;
        ag_db_mmbox(&box, 3);
      }
    EXPECT_GT(pruned, 0);
    EXPECT_GT((int)kept.size(), 0);
  }
  ag_db_mmbox(&region, 3);
}

TEST(SbxTree, LookupAndWalksOfNothing) {
  EXPECT_EQ(ag_sbx_first_leaf(nullptr), nullptr);
  EXPECT_EQ(ag_sbx_find_leaf(nullptr, nullptr, nullptr), nullptr);
  AG_SBX_NODE *none = nullptr;
  ag_sbx_tree_free(&none);
  ag_sbx_tree_free(nullptr);
  // A grid node that is not the last of its knot run is no leaf's corner.
  SrfPtr a = ReadSurface(CubicPatchSpec()), b = ReadSurface(CubicPatchSpec());
  ASSERT_TRUE(a && b);
  Trees t(a.get(), b.get());
  AG_SBX_NODE *leaf = t.a;
  EXPECT_EQ(ag_sbx_find_leaf(t.a, a->node0->uprev, &leaf), nullptr);
  EXPECT_EQ(leaf, nullptr);
}

TEST(SbxTree, FailedAllocationsLeaveBothTreesEmpty) {
  SrfPtr a = ReadSurface(RandomSheet(5, true, [](double x, double) { return 0.1 * x; }));
  SrfPtr b = ReadSurface(RandomSheet(6, false, [](double, double y) { return 0.3 * y - 0.4; }));
  ASSERT_TRUE(a && b);
  AG_SBX_NODE *const sentinel = reinterpret_cast<AG_SBX_NODE *>(&a);
  bool fired = true;
  int failures = 0;
  for (int nth = 1; fired && nth < 20000; nth += (nth < 200 ? 1 : 37)) {
    AG_SBX_NODE *ta = sentinel, *tb = sentinel;
    int st = 0;
    {
      MallocFailure fail(nth);
      ag_xss_subdivide(a.get(), b.get(), nullptr, 1e-6, &ta, &tb, &st);
      fired = fail.fired();
    }
    if (st) {
      failures++;
      EXPECT_EQ(ta, sentinel) << nth;
      EXPECT_EQ(tb, sentinel) << nth;
      continue;
    }
    // The allocation that failed was one the build can do without, or none.
    ASSERT_NE(ta, sentinel);
    ag_sbx_tree_free(&ta);
    ag_sbx_tree_free(&tb);
  }
  EXPECT_FALSE(fired);
  EXPECT_GT(failures, 0);
}

TEST(SbxTree, WorkRecordReleaseFreesTheTrees) {
  SrfPtr a = ReadSurface(RandomSheet(9, false, [](double x, double y) { return 0.2 * x - 0.1 * y; }));
  SrfPtr b = ReadSurface(RandomSheet(10, true, [](double, double y) { return 0.4 * y - 0.5; }));
  ASSERT_TRUE(a && b);
  AG_SSX_WORK w{};
  w.srfA = a.get();
  w.srfB = b.get();
  int st = 0;
  ag_xss_subdivide(a.get(), b.get(), nullptr, 1e-6, &w.treeA, &w.treeB, &st);
  ASSERT_EQ(st, 0);
  // Records filed by corner for every link, with a boundary point each.
  for (AG_SBX_NODE *l : Leaves(w.treeA))
    for (AG_SBX_LINK *x = l->links; x; x = x->next) {
      AG_SBX_PAIR *pr = ag_sbx_pair_find(&w, l->corner, x->partner->corner, nullptr);
      ASSERT_NE(pr, nullptr);
      const double P[3] = {0, 0, 0}, uv[2] = {*l->corner->u, *l->corner->v};
      ASSERT_NE(ag_ssx_bld_pnode(&w, 2, P, P, uv, uv, 0, -1, 0, -1, 1, pr), nullptr);
    }
  ASSERT_NE(w.patches, nullptr);
  ag_db_xss_segs(&w);  // the sanitizer reports anything left behind
  EXPECT_EQ(w.treeA, nullptr);
  EXPECT_EQ(w.treeB, nullptr);
  EXPECT_EQ(w.patches, nullptr);
}

}  // namespace
