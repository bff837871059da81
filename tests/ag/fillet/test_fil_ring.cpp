/* test_fil_ring.cpp: the shell fillet's edge records: classes of boxes,
 * cylinders, spheres and an L-block (also with reversed surfaces), vertex
 * ids, chaining of runs through a vertex by angle, selection through a
 * twin, the working copy, and the ring allocators and frees. */
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <set>
#include <vector>

#include "ag/ag_entry.h"
#include "ag/ag_fil_ring.h"
#include "ag_test_util.h"
#include "srf_fixtures.h"
#include "fil_shapes.h"
#include "topo_fixtures.h"

namespace {

const double kPi = 3.14159265358979323846;

struct Scan {
  int rc = -9, vcount = 0, status = 0;
  AG_FIL_EDGE *ring = nullptr;
  AG_SHELL *copy = nullptr;
  ~Scan() {
    ag_fil_edges_free(&ring);
    ag_ob_delete_as(&copy);
  }
  std::vector<AG_FIL_EDGE *> Records() const {
    std::vector<AG_FIL_EDGE *> out;
    if (ring) {
      AG_FIL_EDGE *e = ring;
      do {
        out.push_back(e);
        e = e->next;
      } while (e != ring);
    }
    return out;
  }
};

std::vector<AG_FIL_TE *> Sides(AG_FIL_EDGE *e) {
  std::vector<AG_FIL_TE *> out;
  AG_FIL_TE *s = e->sides;
  if (s) do {
      out.push_back(s);
      s = s->next;
    } while (s != e->sides);
  return out;
}

int FrefCount(AG_FIL_FREF *r) {
  int n = 0;
  AG_FIL_FREF *x = r;
  if (x) do {
      n++;
      x = x->next;
    } while (x != r);
  return n;
}

void RunScan(AG_SHELL *sh, std::vector<AG_TEDGE *> sel, std::vector<double> radii, Scan *s) {
  s->rc = ag_sh_loop_scan(sh, (int)sel.size(), sel.data(), radii.data(), &s->ring, &s->vcount,
                          &s->copy, &s->status);
}

std::vector<int> Gcons(AG_SHELL *sh) {
  std::vector<int> g;
  for (AG_TEDGE *te : ShellEdges(sh)) g.push_back(te->gcon);
  return g;
}

/* The tedges of a shell (original or copy). */
std::set<AG_TEDGE *> EdgeSet(AG_SHELL *sh) {
  std::vector<AG_TEDGE *> v = ShellEdges(sh);
  return std::set<AG_TEDGE *>(v.begin(), v.end());
}

bool Near(const double *a, const std::array<double, 3> &b) {
  return fabs(a[0] - b[0]) < 1e-9 && fabs(a[1] - b[1]) < 1e-9 && fabs(a[2] - b[2]) < 1e-9;
}

/* The tedge of sh with the curve between A and B (either way) that owns
 * its curve. */
AG_TEDGE *FindTe(AG_SHELL *sh, const std::array<double, 3> &A, const std::array<double, 3> &B) {
  for (AG_TEDGE *te : ShellEdges(sh)) {
    if (!te->edge) continue;
    double a[3], b[3];
    ag_ob_start_pt(te->edge, a);
    ag_ob_end_pt(te->edge, b);
    if ((Near(a, A) && Near(b, B)) || (Near(a, B) && Near(b, A))) return te;
  }
  return nullptr;
}

/* The record holding te (or its twin) among the runs. */
AG_FIL_EDGE *RecordOf(const Scan &s, AG_TEDGE *te_in_copy) {
  for (AG_FIL_EDGE *e : s.Records())
    for (AG_FIL_TE *side : Sides(e))
      if (side->te == te_in_copy || side->te->twin == te_in_copy) return e;
  return nullptr;
}

/* The tedge of the copy at te's position in sh. */
AG_TEDGE *InCopy(AG_SHELL *sh, AG_SHELL *cp, AG_TEDGE *te) {
  std::vector<AG_TEDGE *> a = ShellEdges(sh), b = ShellEdges(cp);
  for (size_t i = 0; i < a.size() && i < b.size(); i++)
    if (a[i] == te) return b[i];
  return nullptr;
}

}  // namespace

TEST(FilScan, BoxAllCreasesOneRadius) {
  AG_SHELL *box = nullptr;
  const double c[3] = {0, 0, 0}, E[3] = {10, 10, 10};
  ASSERT_EQ(ag_con_box_xyz(c, E, &box), 0);
  ShellPtr sh(box);
  ShellPtr before(static_cast<AG_SHELL *>(ag_ob_copy(sh.get())));
  const std::vector<int> gcon_before = Gcons(sh.get());
  Scan s;
  RunScan(sh.get(), {}, {1.5}, &s);
  ASSERT_EQ(s.rc, 0);
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.vcount, 8);
  const std::set<AG_TEDGE *> mine = EdgeSet(s.copy), theirs = EdgeSet(sh.get());
  std::vector<AG_FIL_EDGE *> recs = s.Records();
  ASSERT_EQ(recs.size(), 12u);
  for (AG_FIL_EDGE *e : recs) {
    EXPECT_EQ(e->cls, AG_FIL_CONVEX);
    EXPECT_EQ(e->selected, 1);
    EXPECT_EQ(e->radius, 1.5);
    EXPECT_NE(e->vid0, e->vid1);
    EXPECT_EQ(e->case0, -1);
    EXPECT_EQ(e->case1, -1);
    ASSERT_EQ(Sides(e).size(), 1u);  // no merges: three records at every corner
    AG_TEDGE *te = e->sides->te;
    EXPECT_TRUE(mine.count(te) && !theirs.count(te));
    // One face on either side, the two faces of the edge, in the copy.
    ASSERT_EQ(FrefCount(e->faces1), 1);
    ASSERT_EQ(FrefCount(e->faces2), 1);
    std::set<AG_FACE *> faces = {e->faces1->face, e->faces2->face};
    EXPECT_EQ(faces, (std::set<AG_FACE *>{te->owner->owner, te->twin->owner->owner}));
    for (int end = 0; end < 2; end++) {
      AG_FIL_EDGE *at[2];
      int ends[2];
      EXPECT_EQ(ag_sh_edges_at(s.ring, end ? e->vid1 : e->vid0, 2, at, ends), 3);
    }
  }
  // The caller's shell is left as it was, cached continuity included.
  EXPECT_EQ(ag_compare(sh.get(), before.get()), 0);
  EXPECT_EQ(Gcons(sh.get()), gcon_before);
}

TEST(FilScan, CappedCylinderRimsNotSeam) {
  const double B[3] = {0, 0, 0}, T[3] = {0, 0, 4};
  AG_OB *ob = nullptr;
  ASSERT_EQ(ag_con_cylinder(B, T, 2, 1, &ob), 0);
  ShellPtr sh(static_cast<AG_SHELL *>(ob));
  Scan s;
  RunScan(sh.get(), {}, {0.5}, &s);
  ASSERT_EQ(s.rc, 0);
  std::vector<AG_FIL_EDGE *> recs = s.Records();
  ASSERT_EQ(recs.size(), 2u);
  // Each rim's pieces are chained into one closed run; every junction got
  // its id before the chaining.
  size_t pieces = 0;
  for (AG_FIL_EDGE *e : recs) pieces += Sides(e).size();
  EXPECT_EQ((size_t)s.vcount, pieces);
  for (AG_FIL_EDGE *e : recs) {
    EXPECT_EQ(e->cls, AG_FIL_CONVEX);
    EXPECT_EQ(e->vid0, e->vid1);  // a closed rim
    EXPECT_EQ(ag_sh_edges_at(s.ring, e->vid0, 3, nullptr, nullptr), 2);
    double P0[3], P1[3];
    ASSERT_EQ(ag_fil_edge_end(e, 0, P0, nullptr), 0);
    ASSERT_EQ(ag_fil_edge_end(e, 1, P1, nullptr), 0);
    EXPECT_NEAR(hypot(P0[0], P0[1]), 2, 1e-9);
    EXPECT_TRUE(fabs(P0[2]) < 1e-9 || fabs(P0[2] - 4) < 1e-9);
    EXPECT_LT(ag_v_dist2(P0, P1, 3), 1e-12);
    // The side face is on one side only: its smooth seam adds nothing more.
    EXPECT_EQ(FrefCount(e->faces1), 1);
    EXPECT_EQ(FrefCount(e->faces2), 1);
  }
}

TEST(FilScan, NothingToRecordOrSelect) {
  ShellPtr ball(ag_sh_conic(std::array<double, 3>{0, 0, 0}.data(), 3));
  ASSERT_TRUE(ball);
  Scan s1;
  RunScan(ball.get(), {}, {1}, &s1);
  EXPECT_EQ(s1.rc, 1);
  EXPECT_FALSE(s1.ring);
  EXPECT_FALSE(s1.copy);

  // A selection that names no tedge of the shell leaves every crease
  // unselected.
  ShellPtr box(CubeShell()), other(CubeShell());
  Scan s3;
  RunScan(box.get(), {ShellEdges(other.get())[0]}, {0.1}, &s3);
  EXPECT_EQ(s3.rc, 3);
  EXPECT_FALSE(s3.ring);
  EXPECT_FALSE(s3.copy);
  EXPECT_GT(s3.vcount, 0);
}

/* A 10 x 10 x 1 prism whose front edge is split at x = 5 and bent there by
 * bend degrees (the front side is one face of two spans, so no third edge
 * ends at the bend). */
struct ChainRow {
  const char *name;
  double bend_deg;
  int via_twin;
  size_t records;
  bool merged;
};

TEST(FilScan, RunsChainThroughSmoothVertices) {
  const ChainRow rows[] = {
      {"collinear", 0.0, 0, 12, true},
      {"collinear, selected through the twin", 0.0, 1, 12, true},
      {"bent 0.4 degrees", 0.4, 0, 12, true},
      {"bent 1 degree", 1.0, 0, 14, false},
      {"bent 1 degree, through the twin", 1.0, 1, 14, false},
  };
  for (const ChainRow &row : rows) {
    SCOPED_TRACE(row.name);
    const double a = row.bend_deg * kPi / 180;
    const Xy P1 = {5, 0}, P2 = {5 + 5 * cos(a), 5 * sin(a)};
    const std::vector<Xy> poly = {{0, 0}, P1, P2, {P2[0], 10}, {0, 10}};
    ShellPtr sh(PrismShell(poly, 1, {2, 0, 0, 0, 0}));
    ASSERT_TRUE(sh);
    AG_TEDGE *e1 = FindTe(sh.get(), {0, 0, 0}, {5, 0, 0});
    AG_TEDGE *e2 = FindTe(sh.get(), {5, 0, 0}, {P2[0], P2[1], 0});
    ASSERT_TRUE(e1 && e2 && e1->twin);
    Scan s;
    RunScan(sh.get(), {row.via_twin ? e1->twin : e1}, {2}, &s);
    ASSERT_EQ(s.rc, 0);
    EXPECT_EQ(s.vcount, 10);  // ids are given before the chaining
    EXPECT_EQ(s.Records().size(), row.records);
    AG_FIL_EDGE *r1 = RecordOf(s, InCopy(sh.get(), s.copy, e1));
    AG_FIL_EDGE *r2 = RecordOf(s, InCopy(sh.get(), s.copy, e2));
    ASSERT_TRUE(r1 && r2);
    EXPECT_EQ(r1->selected, 1);
    EXPECT_EQ(r1->radius, 2);
    EXPECT_EQ(r1->cls, AG_FIL_CONVEX);
    if (row.merged) {
      EXPECT_EQ(r1, r2);
      std::vector<AG_FIL_TE *> sides = Sides(r1);
      ASSERT_EQ(sides.size(), 2u);
      // The run is continuous: each side ends where the next begins, and
      // its ends are the record's vertices.
      double A[3], B[3];
      ASSERT_EQ(ag_fil_te_end(sides[0], 1, A, nullptr), 0);
      ASSERT_EQ(ag_fil_te_end(sides[1], 0, B, nullptr), 0);
      EXPECT_LT(ag_v_dist2(A, B, 3), 1e-12);
      EXPECT_NE(r1->vid0, r1->vid1);
      // Only the two ends of the run remain at its vertices.
      EXPECT_EQ(ag_sh_edges_at(s.ring, r1->vid0, 3, nullptr, nullptr), 3);
      EXPECT_EQ(ag_sh_edges_at(s.ring, r1->vid1, 3, nullptr, nullptr), 3);
    } else {
      EXPECT_NE(r1, r2);
      EXPECT_EQ(r2->selected, 0);
      EXPECT_EQ(r2->radius, 0);
      EXPECT_EQ(Sides(r2).size(), 1u);
    }
  }
}

TEST(FilScan, UnselectedHalfTakesTheSelection) {
  // Selecting the second half only: the chain that starts at the first
  // half still ends up selected with the second half's radius.
  const std::vector<Xy> poly = {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}};
  ShellPtr sh(PrismShell(poly, 1, {2, 0, 0, 0, 0}));
  AG_TEDGE *e1 = FindTe(sh.get(), {0, 0, 0}, {5, 0, 0});
  AG_TEDGE *e2 = FindTe(sh.get(), {5, 0, 0}, {10, 0, 0});
  ASSERT_TRUE(e1 && e2);
  AG_TEDGE *other = FindTe(sh.get(), {0, 0, 0}, {0, 0, 1});
  Scan s;
  RunScan(sh.get(), {other, e2}, {0.25, 0.75}, &s);
  ASSERT_EQ(s.rc, 0);
  AG_FIL_EDGE *r = RecordOf(s, InCopy(sh.get(), s.copy, e1));
  ASSERT_TRUE(r);
  EXPECT_EQ(r, RecordOf(s, InCopy(sh.get(), s.copy, e2)));
  EXPECT_EQ(r->selected, 1);
  EXPECT_EQ(r->radius, 0.75);
  EXPECT_EQ(RecordOf(s, InCopy(sh.get(), s.copy, other))->radius, 0.25);
}

TEST(FilScan, LBlockInnerEdgeIsConcave) {
  // The L in the xy plane; the inner corner at (5, 5), between the sides
  // that start at vertices 2 and 3.
  const std::vector<Xy> poly = {{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}};
  const std::set<int> variants[] = {{}, {2, 3}};
  for (const std::set<int> &flipped : variants) {
    SCOPED_TRACE(flipped.empty() ? "as built" : "reversed surfaces, flipnorm set");
    ShellPtr sh(PrismShell(poly, 2, {}, flipped));
    ASSERT_EQ(ag_check(sh.get()), 0);
    AG_TEDGE *inner = FindTe(sh.get(), {5, 5, 0}, {5, 5, 2});
    ASSERT_TRUE(inner && inner->twin);
    int status = 0;
    EXPECT_EQ(ag_fil_te_class(inner, &status), AG_FIL_CONCAVE);
    EXPECT_EQ(ag_fil_te_class(inner->twin, &status), AG_FIL_CONCAVE);
    Scan s;
    RunScan(sh.get(), {}, {1}, &s);
    ASSERT_EQ(s.rc, 0);
    EXPECT_EQ(s.vcount, 12);
    int concave = 0;
    for (AG_FIL_EDGE *e : s.Records()) concave += e->cls == AG_FIL_CONCAVE;
    EXPECT_EQ(concave, 1);
    EXPECT_EQ(RecordOf(s, InCopy(sh.get(), s.copy, inner))->cls, AG_FIL_CONCAVE);
    EXPECT_EQ(s.Records().size(), 18u);
  }
}

TEST(FilRing, AllocatorsAppendAndFreesUnlink) {
  // Allocators append before the head; a single free keeps the others in
  // order; a ring free nulls the pointer; untaken faces and tedges go with
  // their records (the sanitizer sees leaks and double frees).
  AG_FIL_VTX *vring = nullptr;
  AG_FIL_VTX *v1 = ag_sh_pair_node(&vring, 1, 3, nullptr);
  AG_FIL_VTX *v2 = ag_sh_pair_node(&vring, 2, 4, nullptr);
  AG_FIL_VTX *v3 = ag_sh_pair_node(&vring, 3, 5, nullptr);
  ASSERT_TRUE(v1 && v2 && v3);
  EXPECT_EQ(vring, v1);
  EXPECT_EQ(v1->next, v2);
  EXPECT_EQ(v3->next, v1);
  EXPECT_EQ(v1->prev, v3);

  AG_FIL_SIDE *sides = nullptr;
  AG_FACE *kept = QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  AG_FIL_SIDE *s1 = ag_sh_edge_node(&sides, nullptr, nullptr, nullptr, kept,
                                    ag_bld_te(nullptr, nullptr, nullptr,
                                              LineCurve({0, 0, 0}, {1, 0, 0}, 0, 1), 0, 0, -1,
                                              1, nullptr, 0, nullptr),
                                    0, 1);
  AG_FIL_SIDE *s2 = ag_sh_edge_node(&sides, nullptr, nullptr, nullptr, kept, nullptr, 1, 0);
  ASSERT_TRUE(s1 && s2);
  EXPECT_EQ(s1->flip, 1);
  AG_FIL_FACE *ff = ag_sh_vtx_node(&v2->patches, QuadFace({0, 0, 1}, {1, 0, 1}, {0, 1, 1}), 0,
                                   sides);
  ASSERT_TRUE(ff);
  EXPECT_EQ(s1->owner, ff);
  EXPECT_EQ(s2->owner, ff);
  AG_FIL_FACE *taken = ag_sh_vtx_node(&v2->patches, kept, 1, nullptr);
  ASSERT_TRUE(taken);
  EXPECT_EQ(ff->next, taken);

  ag_fil_vtx_free(&vring, v2);
  EXPECT_EQ(vring, v1);
  EXPECT_EQ(v1->next, v3);
  EXPECT_EQ(v3->prev, v1);
  ag_fil_vtx_free(&vring, v1);
  EXPECT_EQ(vring, v3);
  EXPECT_EQ(v3->next, v3);
  ag_fil_vtxs_free(&vring);
  EXPECT_FALSE(vring);
  ag_fil_vtxs_free(&vring);  // null is ignored
  ag_fil_vtxs_free(nullptr);
  ag_ob_delete_as(&kept);  // the taken face stayed with its owner

  AG_FIL_EDGE *ering = nullptr;
  AG_FIL_EDGE *e = ag_fil_edge_node(&ering, 2, 1, 2, 1, 0.5, nullptr, nullptr, nullptr, -1, 0,
                                    -1, 0, nullptr);
  ASSERT_TRUE(e);
  ag_fil_te_node(&e->sides, nullptr, 1);
  ag_fil_fref_node(&e->faces1, nullptr);
  AG_FIL_FACE *lone = nullptr;
  ASSERT_TRUE(ag_sh_chain_node(&e->pieces, e, nullptr, nullptr,
                               ag_sh_vtx_node(&lone, QuadFace({0, 0, 2}, {1, 0, 2}, {0, 1, 2}), 0,
                                              nullptr)));
  ag_fil_edges_free(&ering);
  EXPECT_FALSE(ering);
}
