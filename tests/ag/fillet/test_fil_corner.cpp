/* test_fil_corner.cpp: the corner steps of the solid-edge fillet: corner
 * types from the edge ends at a vertex (a table, and the vertices of a
 * scanned box), chain ends in any ring order and chains that close, points
 * on a face's edges at a vertex, the bend side of a fillet face, the end
 * wall, and faces added to a shell with their twins. */
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <vector>

#include "ag/ag.h"
#include "ag/ag_entry.h"
#include "ag/ag_fil_solid.h"
#include "ag_test_util.h"
#include "fil_fixtures.h"

namespace {

/* Edge records for the type table; freed with the ring. */
struct Recs {
  AG_FIL_EDGE *ring = nullptr;
  ~Recs() { ag_fil_edges_free(&ring); }
  AG_FIL_EDGE *Add(int cls, int sel) {
    return ag_fil_edge_node(&ring, cls, 1, 2, sel, sel ? 1.0 : 0.0, nullptr, nullptr, nullptr, -1,
                            0, -1, 0, nullptr);
  }
};

TEST(FilCorner, TypeTable) {
  const int C = AG_FIL_CONCAVE, X = AG_FIL_CONVEX, O = AG_FIL_OPEN;
  struct Row {
    std::vector<std::pair<int, int>> ends;  // class, selected
    int type;
  } rows[] = {
      {{{X, 0}, {X, 0}, {X, 0}}, 0},
      {{{X, 1}}, 0},
      {{{X, 1}, {X, 1}, {X, 1}}, 1},
      {{{C, 1}, {C, 1}, {C, 1}}, 1},
      {{{C, 1}, {C, 1}, {X, 1}}, 2},
      {{{X, 1}, {C, 1}, {X, 1}}, 2},
      {{{C, 1}, {C, 1}, {X, 0}}, 3},
      {{{X, 1}, {X, 1}, {C, 0}}, 3},
      {{{C, 1}, {X, 0}, {X, 0}}, 4},
      {{{X, 1}, {X, 0}, {X, 0}}, 5},
      {{{O, 0}, {C, 1}, {O, 0}}, 6},
      {{{X, 1}, {X, 1}, {X, 0}}, 7},
      {{{C, 1}, {C, 0}, {C, 0}, {C, 0}}, -2},
      {{{X, 1}, {C, 0}}, -2},
      {{{X, 1}, {O, 0}, {X, 0}}, -2},
  };
  for (const Row &r : rows) {
    Recs recs;
    std::vector<AG_FIL_EDGE *> at;
    for (auto &e : r.ends) at.push_back(recs.Add(e.first, e.second));
    const int ends[4] = {0, 1, 0, 1};
    EXPECT_EQ(ag_fil_corner_type(at.data(), ends, (int)at.size()), r.type) << at.size();
  }
  // The two ends of one closed selected edge.
  Recs one;
  AG_FIL_EDGE *e = one.Add(X, 1);
  AG_FIL_EDGE *both[2] = {e, e};
  const int ends[2] = {0, 1};
  EXPECT_EQ(ag_fil_corner_type(both, ends, 2), 0);
}

/* The scan of a 10-cube with the tedges of sel selected. */
struct BoxScan {
  AG_SHELL *box = nullptr, *copy = nullptr;
  AG_FIL_EDGE *ring = nullptr;
  AG_FIL_VTX *vtxs = nullptr;
  int nvtx = 0, rc = -9;
  ~BoxScan() {
    ag_fil_edges_free(&ring);
    ag_fil_vtxs_free(&vtxs);
    ag_ob_delete_as(&copy);
    ag_ob_delete_as(&box);
  }
};


std::vector<int> VertexTypes(AG_FIL_VTX *vtxs) {
  std::vector<int> t;
  AG_FIL_VTX *v = vtxs;
  if (v) do {
      t.push_back(v->vcase);
      v = v->next;
    } while (v != vtxs);
  return t;
}

TEST(FilCorner, BoxVertexTypes) {
  struct Row {
    const char *name;
    std::vector<std::pair<Pt3, Pt3>> sel;
    std::vector<int> types;  // sorted
  } rows[] = {
      {"one edge", {{{0, 0, 0}, {10, 0, 0}}}, {0, 0, 0, 0, 0, 0, 5, 5}},
      {"three at a corner",
       {{{0, 0, 0}, {10, 0, 0}}, {{0, 0, 0}, {0, 10, 0}}, {{0, 0, 0}, {0, 0, 10}}},
       {0, 0, 0, 0, 1, 5, 5, 5}},
      {"two at a corner",
       {{{0, 0, 0}, {10, 0, 0}}, {{0, 0, 0}, {0, 10, 0}}},
       {0, 0, 0, 0, 0, 5, 5, 7}},
  };
  for (const Row &r : rows) {
    BoxScan s;
    const double c[3] = {0, 0, 0}, E[3] = {10, 10, 10};
    ASSERT_EQ(ag_con_box_xyz(c, E, &s.box), 0);
    std::vector<AG_TEDGE *> sel;
    std::vector<double> radii;
    for (auto &e : r.sel) {
      sel.push_back(EdgeAlong(s.box, e.first, e.second));
      ASSERT_TRUE(sel.back()) << r.name;
      radii.push_back(1.0);
    }
    int status = 0;
    ASSERT_EQ(ag_sh_loop_scan(s.box, (int)sel.size(), sel.data(), radii.data(), &s.ring, &s.nvtx,
                              &s.copy, &status),
              0);
    EXPECT_EQ(ag_fil_vtx_types(s.copy, s.ring, &s.vtxs, s.nvtx), 0) << r.name;
    std::vector<int> t = VertexTypes(s.vtxs);
    std::sort(t.begin(), t.end());
    EXPECT_EQ(t, r.types) << r.name;
    // The types are written into both ends of the selected edges.
    AG_FIL_EDGE *e = s.ring;
    do {
      if (e->selected) {
        EXPECT_GT(e->case0, 0) << r.name;
        EXPECT_GT(e->case1, 0) << r.name;
      }
      e = e->next;
    } while (e != s.ring);
  }
}

/* Fillet pieces on plane strips: piece k runs from V[k] to V[k+1] in u,
 * rising by h in v, so that the end of one meets the start of the next. */
struct Chain {
  AG_FIL_EDGE *ring = nullptr;
  ~Chain() { ag_fil_edges_free(&ring); }
  AG_FIL_EDGE *Build(const std::vector<Pt3> &V, const std::vector<int> &order) {
    AG_FIL_EDGE *e = ag_fil_edge_node(&ring, AG_FIL_CONVEX, 1, 2, 1, 1.0, nullptr, nullptr,
                                      nullptr, -1, 0, -1, 0, nullptr);
    for (int k : order) {
      const Pt3 &a = V[k], &b = V[k + 1];
      AG_FACE *f = ag_face_from_srf(PlanePatch(a, b, {a[0], a[1], a[2] + 1.0}));
      AG_FIL_FACE *ff = nullptr;
      ag_sh_vtx_node(&ff, f, 0, nullptr);
      ag_sh_chain_node(&e->pieces, e, nullptr, nullptr, ff);
    }
    return e;
  }
};

AG_SURFACE *PieceSrf(AG_FIL_PIECE *p) { return p->fface->face->srf; }

TEST(FilCorner, ChainEndsInAnyRingOrder) {
  const std::vector<Pt3> V = {{0, 0, 0}, {1, 0, 0}, {2, 0.5, 0}, {3, 0, 0}};
  const std::vector<std::vector<int>> orders = {{0, 1, 2}, {2, 1, 0}, {1, 2, 0}, {2, 0, 1}};
  for (auto &order : orders) {
    Chain c;
    AG_FIL_EDGE *e = c.Build(V, order);
    for (int end = 0; end < 2; end++) {
      AG_FIL_PIECE *out = nullptr;
      ASSERT_EQ(ag_te_chain_order(e, end, &out), 0);
      double P[3];
      ag_eval_srf_pt(end ? *PieceSrf(out)->noden->u : *PieceSrf(out)->node0->u,
                     *PieceSrf(out)->node0->v, PieceSrf(out), P);
      EXPECT_LE(ag_v_dist(P, V[end ? 3 : 0].data(), 3), 1e-12) << order[0] << order[1] << order[2];
    }
  }
  // Meeting is (last u, last v) of one against (first u, last v) of the
  // next.
  Chain c;
  AG_FIL_EDGE *e = c.Build(V, {0, 1});
  EXPECT_EQ(ag_fil_chain_meets(e->pieces, e->pieces->next), 1);
  EXPECT_EQ(ag_fil_chain_meets(e->pieces->next, e->pieces), 0);
  // No chain.
  Chain none;
  AG_FIL_EDGE *bare = none.Build(V, {});
  AG_FIL_PIECE *out = nullptr;
  EXPECT_EQ(ag_te_chain_order(bare, 0, &out), 1);
}

TEST(FilCorner, ChainThatClosesStops) {
  // A triangle of strips: the third ends where the first begins.
  const std::vector<Pt3> V = {{0, 0, 0}, {2, 0, 0}, {1, 2, 0}, {0, 0, 0}};
  Chain c;
  AG_FIL_EDGE *e = c.Build(V, {0, 1, 2});
  for (int end = 0; end < 2; end++) {
    AG_FIL_PIECE *out = nullptr;
    EXPECT_EQ(ag_te_chain_order(e, end, &out), 1);
    EXPECT_EQ(out, e->pieces);
  }
}

TEST(FilCorner, PointOnAFaceEdgeTakesTheFirstTedgeInLoopOrder) {
  AG_FACE *f = QuadFace({0, 0, 0}, {4, 0, 0}, {0, 3, 0});
  ASSERT_TRUE(f);
  std::vector<AG_TEDGE *> te = FaceEdges(f);
  ASSERT_EQ(te.size(), 4u);
  struct Row {
    Pt3 P;
    int te;  // index in loop order, -1 none
    Pt3 foot;
  } rows[] = {
      {{4, 0, 0}, 0, {4, 0, 0}},         // the vertex ending edge 0 and starting edge 1
      {{0, 0, 0}, 0, {0, 0, 0}},         // the vertex starting edge 0 and ending edge 3
      {{4, 1.5, 0.001}, 1, {4, 1.5, 0}}, // along edge 1, just off the face
      {{2, 1.5, 0}, -1, {0, 0, 0}},      // inside
  };
  for (const Row &r : rows) {
    AG_TEDGE *got = nullptr;
    double t = -1, foot[3] = {9, 9, 9};
    const int hit = ag_face_pt_on_te(r.P.data(), f, 0.01, &got, &t, foot);
    EXPECT_EQ(hit, r.te >= 0 ? 1 : 0);
    if (r.te >= 0) {
      EXPECT_EQ(got, te[r.te]);
      EXPECT_LE(ag_v_dist(foot, r.foot.data(), 3), 1e-9);
    }
  }
  ag_ob_delete_as(&f);
}

/* A quarter cylinder about the x axis line (y, z) = (1, 1), radius 1,
 * from (x, 1, 0) at v = 0 to (x, 0, 1) at v = 1, over x in [0, 4]. */
AG_FACE *QuarterFace() {
  const double w = sqrt(0.5);
  SrfSpec spec = GridSpec(3, 1, 2, {0, 4}, {0, 1}, [&](int i, int j) {
    const double x = 4.0 * i;
    switch (j) {
      case 0: return std::vector<double>{x, 1, 0, 1};
      case 1: return std::vector<double>{x * w, 0, 0, w};
      default: return std::vector<double>{x, 0, 1, 1};
    }
  }, -1);
  return ag_face_from_srf(ReadSurface(spec).release());
}

TEST(FilCorner, BendSideFollowsTheEffectiveNormal) {
  AG_FACE *f = QuarterFace();
  ASSERT_TRUE(f);
  const int b0 = ag_fil_face_bend(f);
  f->flipnorm = 1;
  const int b1 = ag_fil_face_bend(f);
  EXPECT_TRUE((b0 == 0 && b1 == 1) || (b0 == 1 && b1 == 0)) << b0 << " " << b1;
  // Su x Sv here points away from the axis, so the far rail lies behind
  // the normal at v = 0: bend 1.
  f->flipnorm = 0;
  EXPECT_EQ(ag_fil_face_bend(f), 1);
  EXPECT_EQ(ag_fil_face_bend(nullptr), -1);
  ag_ob_delete_as(&f);
}

TEST(FilCorner, EndWallLiesInTheTangentPlaneBeyondTheEnd) {
  AG_FACE *f = QuarterFace();
  const double d = 0.5, D = 2 * d;
  for (int corner = 0; corner < 4; corner++) {
    AG_FACE *w = ag_fil_end_wall(f, corner, d);
    ASSERT_TRUE(w) << corner;
    // The corner point and the rectangle's reach past the end.
    const bool last_u = corner == 1 || corner == 2;
    const double x_end = last_u ? 4.0 : 0.0, x_far = last_u ? 4.0 + D : -D;
    double lo[3], hi[3];
    AG_MMBOX *box = w->srf->box;
    ASSERT_TRUE(box);
    for (int c = 0; c < 3; c++) lo[c] = box->min[c], hi[c] = box->max[c];
    EXPECT_NEAR(fmin(fabs(lo[0] - x_far), fabs(hi[0] - x_far)), 0.0, 1e-9) << corner;
    EXPECT_NEAR(fmin(fabs(lo[0] - x_end), fabs(hi[0] - x_end)), 0.0, 1e-9) << corner;
    // In the plane z = 0 at v = 0 corners, y = 0 at v = 1 corners.
    if (corner == 0 || corner == 1) {
      EXPECT_NEAR(lo[2], 0.0, 1e-9);
      EXPECT_NEAR(hi[2], 0.0, 1e-9);
      EXPECT_NEAR(hi[1] - lo[1], 2 * D, 1e-9);
    } else {
      EXPECT_NEAR(lo[1], 0.0, 1e-9);
      EXPECT_NEAR(hi[1], 0.0, 1e-9);
      EXPECT_NEAR(hi[2] - lo[2], 2 * D, 1e-9);
    }
    // Its effective normal points to the fillet's other rail's side.
    double P[3], N[3], R[3];
    ASSERT_GE(ag_srf_mid_nrm(w->srf, P, N), 0);
    if (w->flipnorm) ag_v_neg(N, N, 3);
    const double other[3] = {x_end, corner < 2 ? 0.0 : 1.0, corner < 2 ? 1.0 : 0.0};
    ag_v_sub(other, P, R, 3);
    EXPECT_GT(ag_v_dot(R, N, 3), 0.0) << corner;
    ag_ob_delete_as(&w);
  }
  EXPECT_FALSE(ag_fil_end_wall(f, 4, d));
  ag_ob_delete_as(&f);
}

TEST(FilCorner, FacesAddedToAShellAreTwinned) {
  AG_FACE *a = QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  AG_FACE *b = QuadFace({1, 0, 0}, {2, 0, 0}, {1, 1, 0});  // shares x = 1
  AG_FACE *c = QuadFace({5, 5, 0}, {6, 5, 0}, {5, 6, 0});  // apart
  AG_SHELL *sh = nullptr;
  int status = 0;
  EXPECT_EQ(ag_sh_add_face_twin(nullptr, &sh, &status), -1);
  EXPECT_EQ(ag_sh_add_face_twin(a, &sh, &status), 0);
  ASSERT_TRUE(sh);
  EXPECT_EQ(ag_sh_add_face_twin(b, &sh, &status), 1);
  EXPECT_EQ(ag_sh_add_face_twin(c, &sh, &status), 0);
  EXPECT_EQ(FaceCount(sh), 3);
  int twinned = 0;
  for (AG_TEDGE *te : FaceEdges(a)) twinned += te->twin != nullptr;
  EXPECT_EQ(twinned, 1);
  EXPECT_EQ(a->owner, sh);
  EXPECT_EQ(c->owner, sh);
  ag_ob_delete_as(&sh);
}

}  // namespace
