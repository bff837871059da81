/* test_ffx.cpp: the face/face segment records and the utilities of the
 * analytic face pairs: segment and face-pair rings, classification of a
 * piece against two surfaces, vertex ids, crossing and characteristic
 * points, joining of segment nodes and their conversion into twin new
 * edges, the keyed sort and the seam snap. */
#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "analytic_fixtures.h"
#include "test_f_fixtures.h"
#include "topo_fixtures.h"

namespace {

/* The unit circle about +z in z = h, radius r, by angle. */
struct Circle {
  double r, h;
};
int CircleEval(double t, void *ctx, double *P, double *T) {
  const Circle *c = (const Circle *)ctx;
  ag_v_set3(P, c->r * cos(t), c->r * sin(t), c->h);
  ag_v_set3(T, -sin(t), cos(t), 0.0);
  return 0;
}

/* The straight line from A to B over [0, 1]. */
struct Line {
  double A[3], B[3];
};
int LineEval(double t, void *ctx, double *P, double *T) {
  const Line *l = (const Line *)ctx;
  for (int i = 0; i < 3; i++) {
    P[i] = l->A[i] + t * (l->B[i] - l->A[i]);
    T[i] = l->B[i] - l->A[i];
  }
  return 0;
}

TEST(FfxRecords, SegmentRingsAndPairNodes) {
  const double P[3] = {1, 2, 3}, T[3] = {0, 0, 1}, uv[2] = {0.25, 0.5};
  AG_FFSEG *ring = ag_bld_ffseg(nullptr, 1, 1, P, T, -2, 0, uv, nullptr, nullptr, nullptr, 0, 1,
                                nullptr, nullptr, 0.5, 0.0, 1, 0);
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(ring->next, ring);
  AG_FFSEG *second = ag_bld_ffseg(ring, 2, 2, nullptr, nullptr, 2, 0, nullptr, nullptr, nullptr,
                                  nullptr, 0, 0, nullptr, nullptr, 0, 0, 0, 0);
  ASSERT_NE(second, nullptr);
  /* Appended at the end: the head stays first. */
  EXPECT_EQ(ring->next, second);
  EXPECT_EQ(ring->prev, second);
  EXPECT_EQ(ring->P[2], 3.0);
  EXPECT_EQ(ring->uvA[1], 0.5);
  EXPECT_EQ(ring->uvB[0], 0.0);
  EXPECT_EQ(second->P[0], 0.0);

  AG_FFXD_NODE *a = ag_bld_ffx_link(nullptr, nullptr, nullptr, ring);
  AG_FFXD_NODE *b = ag_bld_ffx_link(a, nullptr, nullptr, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(ag_db_ffxd_node(&a), 0); /* frees the ring too (ASan) */
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b->next, b);
  EXPECT_EQ(ag_db_ffxd_node(&b), 0);
  EXPECT_EQ(ag_db_ffxd_node(&b), 1);
  EXPECT_EQ(ag_db_ffxd_node(nullptr), 1);

  AG_TEDL *t = ag_bld_ffxd_ring();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->next, t);
  EXPECT_EQ(t->te, nullptr);
  EXPECT_EQ(t->t1, 0.0);
  ag_db_tedl_ring(&t);
  EXPECT_EQ(t, nullptr);
}

/* A plane through the centre of the unit sphere cuts it in a great
 * circle: transversal everywhere, sides exchanged when run backward. */
TEST(FfxUtil, ClassifiesGreatCircleAndReversal) {
  FaceHold sph(FaceOn(SphereSpec(1.0)));
  FaceHold pln(QuadFace({-2, -2, 0}, {2, -2, 0}, {-2, 2, 0}));
  ASSERT_TRUE(sph.f && pln.f);
  Circle c{1.0, 0.0};
  int tan0 = 9, tan1 = 9, lhs = 9, rhs = 9, mid = 9, st = 0;
  EXPECT_EQ(ag_xff_seg_class(0.3, 2.9, CircleEval, &c, sph.f, pln.f, &tan0, &tan1, &lhs, &rhs,
                             &mid, &st),
            1);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(tan0, 0);
  EXPECT_EQ(tan1, 0);
  EXPECT_EQ(mid, 0);
  EXPECT_EQ(lhs, -rhs);
  ASSERT_NE(lhs, 0);
  int lhs2 = 0, rhs2 = 0;
  EXPECT_EQ(ag_xff_seg_class(2.9, 0.3, CircleEval, &c, sph.f, pln.f, &tan0, &tan1, &lhs2,
                             &rhs2, &mid, &st),
            1);
  EXPECT_EQ(lhs2, rhs);
  EXPECT_EQ(rhs2, lhs);
}

/* A plane tangent to a cylinder along a ruling: the surfaces touch in the
 * middle, so the piece gets no sides. */
TEST(FfxUtil, TouchingPieceReportsMiddleFlag) {
  FaceHold cyl(FaceOn(CylinderSpec(1.0, 2.0)));
  FaceHold pln(QuadFace({1, -1, -1}, {1, 1, -1}, {1, -1, 3}));
  ASSERT_TRUE(cyl.f && pln.f);
  Line l{{1, 0, 0.2}, {1, 0, 1.8}};
  int tan0, tan1, lhs, rhs, mid, st = 0;
  EXPECT_EQ(ag_xff_seg_class(0.0, 1.0, LineEval, &l, cyl.f, pln.f, &tan0, &tan1, &lhs, &rhs,
                             &mid, &st),
            0);
  EXPECT_EQ(mid, 1);
  EXPECT_EQ(tan0, 1);
  EXPECT_EQ(tan1, 1);
  EXPECT_EQ(lhs, 0);
  EXPECT_EQ(rhs, 0);
}

/* Ends 5e-7 apart are one vertex; the set grows past any first size. */
TEST(FfxUtil, VertexIdsShareNearEndsAndGrow) {
  AG_XFF_PTS set = {};
  int idc = 0, v0, v1;
  Line a{{0, 0, 0}, {1, 0, 0}}, b{{1 + 5e-7, 0, 0}, {2, 0, 0}};
  ASSERT_EQ(ag_xff_seg_vids(0, 1, LineEval, &a, &set, &idc, &v0, &v1), 1);
  EXPECT_EQ(v0, 1);
  EXPECT_EQ(v1, 2);
  ASSERT_EQ(ag_xff_seg_vids(0, 1, LineEval, &b, &set, &idc, &v0, &v1), 1);
  EXPECT_EQ(v0, 2);
  EXPECT_EQ(v1, 3);
  /* Backward: the start is B's end. */
  ASSERT_EQ(ag_xff_seg_vids(1, 0, LineEval, &b, &set, &idc, &v0, &v1), 1);
  EXPECT_EQ(v0, 3);
  EXPECT_EQ(v1, 2);
  for (int i = 0; i < 100; i++) {
    Line c{{0, 1.0 + i, 0}, {0, 1.5 + i, 0}};
    ASSERT_EQ(ag_xff_seg_vids(0, 1, LineEval, &c, &set, &idc, &v0, &v1), 1);
    EXPECT_EQ(v1, v0 + 1);
  }
  EXPECT_EQ(set.n, 203);
  EXPECT_EQ(idc, 203);
  EXPECT_GE(set.cap, set.n);
  ag_xff_pts_free(&set);
  EXPECT_EQ(set.P, nullptr);
}

TEST(FfxUtil, CrossingPointsWithoutRepeats) {
  FaceHold fa(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0));
  FaceHold fb(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 1));
  AG_FFSEG *ring = nullptr;
  for (int i = 0; i < 40; i++) {
    const double P[3] = {0.01 * (i / 2), 0, 0}, T[3] = {1, 0, 0};
    AG_FFSEG *s = ag_bld_ffseg(ring, i + 1, i + 1, P, T, i % 2 ? 2 : -2, 0, nullptr, nullptr,
                               nullptr, nullptr, 0, 0, nullptr, nullptr, 0, 0, 0, 0);
    if (!ring) ring = s;
  }
  AG_FFXD_NODE *node = ag_bld_ffx_link(nullptr, fa.f, fb.f, ring);
  AG_XFF_PTS set = {};
  EXPECT_EQ(ag_xff_xcs_pts_dirs(node, &set), 20);
  /* The flip words differ: directions turn. */
  EXPECT_EQ(set.T[0], -1.0);
  EXPECT_EQ(set.code[0], -2);
  EXPECT_EQ(set.id[3], 7);
  AG_XFF_PTS only = {};
  EXPECT_EQ(ag_xff_add_xcs_pts(node, &only), 20);
  ag_xff_pts_free(&set);
  ag_xff_pts_free(&only);
  ag_db_ffxd_node(&node);
}

/* A plane z = 0.3 against the unit sphere: the sphere's meridians at its
 * four knot longitudes meet the plane; its parallels and the plane's
 * sides do not. */
TEST(FfxUtil, CharacteristicPointsOfSphereAndPlane) {
  FaceHold sph(FaceOn(SphereSpec(1.0)));
  FaceHold pln(QuadFace({-2, -2, 0.3}, {2, -2, 0.3}, {-2, 2, 0.3}));
  ASSERT_TRUE(sph.f && pln.f);
  AG_FFXD_NODE *node = ag_bld_ffx_link(nullptr, sph.f, pln.f, nullptr);
  AG_XFF_PTS set = {};
  int st = 0;
  EXPECT_EQ(ag_xff_iso_pts(sph.f->srf, pln.f->srf, &set, node, &st), 4);
  EXPECT_EQ(st, 0);
  for (int i = 0; i < set.n; i++) {
    EXPECT_NEAR(ag_v_len(set.P + 3 * i, 3), 1.0, 1e-9);
    EXPECT_NEAR(set.P[3 * i + 2], 0.3, 1e-9);
    double Q[3];
    ag_eval_srf_pt(set.uvA[2 * i], set.uvA[2 * i + 1], sph.f->srf, Q);
    EXPECT_LT(ag_v_dist(Q, set.P + 3 * i, 3), 1e-9);
    ag_eval_srf_pt(set.uvB[2 * i], set.uvB[2 * i + 1], pln.f->srf, Q);
    EXPECT_LT(ag_v_dist(Q, set.P + 3 * i, 3), 1e-9);
  }
  ag_xff_pts_free(&set);
  ag_db_ffxd_node(&node);
}

/* Three straight pieces in 3D and in both parameter planes. */
void PushLine(AG_XFF_SEG **list, const double *a, const double *b, int v0, int v1, int tan0,
              int tan1) {
  AG_SPLINE *bs = ag_bld_line_bs_t(0, 1, a, b, 3);
  AG_SPLINE *pa = ag_bld_line_bs_t(0, 1, a, b, 2);
  AG_SPLINE *pb = ag_bld_line_bs_t(0, 1, a + 1, b + 1, 2);
  ASSERT_NE(ag_xff_seg_new(bs, pa, pb, v0, v1, tan0, tan1, 1, -1, 0, 0.0, 0.0, 1e-6, list),
            nullptr);
}

int ListLength(const AG_XFF_SEG *l) {
  int n = 0;
  for (; l; l = l->next) n++;
  return n;
}

TEST(FfxUtil, JoinsChainsAndStopsAtTangency) {
  const double p[4][3] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 1}};
  struct Case {
    const char *name;
    int order[3];   /* piece pushed first .. last (the list runs backward) */
    int tan_join;   /* tangency code at the second join */
    int nodes;
  } cases[] = {
      {"in list order", {2, 1, 0}, 0, 1},
      {"against list order", {0, 1, 2}, 0, 1},
      {"tangent join", {2, 1, 0}, 1, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    AG_XFF_SEG *list = nullptr;
    for (int k : c.order)
      PushLine(&list, p[k], p[k + 1], k + 1, k + 2, k == 2 ? c.tan_join : 0,
               k == 1 ? c.tan_join : 0);
    list = ag_xff_segs_join(list);
    ASSERT_EQ(ListLength(list), c.nodes);
    if (c.nodes == 1) {
      EXPECT_EQ(list->V_id0, 1);
      EXPECT_EQ(list->V_id1, 4);
      EXPECT_EQ(list->bs->n, 3);
      double P[3];
      ag_eval_crv_pt(*list->bs->noden->t, list->bs, P);
      EXPECT_LT(ag_v_dist(P, p[3], 3), 1e-12);
      ag_eval_crv_pt(*list->bs->node0->t, list->bs, P);
      EXPECT_LT(ag_v_dist(P, p[0], 3), 1e-12);
      EXPECT_EQ(list->bsB->n, 3);
    }
    AG_TEDL *ra = nullptr, *rb = nullptr;
    ASSERT_EQ(ag_xff_segs_to_tedls(list, &ra, &rb), 1);
    int n = 0;
    AG_TEDL *a = ra, *b = rb;
    do {
      n++;
      EXPECT_EQ(a->V_id0, b->V_id0);
      EXPECT_EQ(a->V_id1, b->V_id1);
      EXPECT_EQ(a->lhs, 1);
      EXPECT_EQ(b->lhs, -1);
      EXPECT_EQ(b->rhs, 1);
      EXPECT_EQ(a->te->twin, b->te);
      EXPECT_EQ(b->te->twin, a->te);
      EXPECT_NE(a->te->edge, nullptr);
      EXPECT_EQ(b->te->edge, nullptr);
      EXPECT_EQ(b->te->pe_tol, 1e-6);
      EXPECT_EQ(a->te->pedge->dim, 2);
      a = a->next;
      b = b->next;
    } while (a != ra);
    EXPECT_EQ(b, rb);
    EXPECT_EQ(n, c.nodes);
    ag_db_tedl_ring(&rb);
    ag_db_tedl_ring(&ra);
  }
}

/* The key of a crossing: its coordinate along the context's axis.  The
 * key function sorts a second array itself, which a sort holding its
 * state in file-wide variables could not survive. */
struct Axis {
  int k;
  AG_FFSEG **inner;
  int ninner;
};
double AxisKey(void *ctx, const double *P) {
  Axis *a = (Axis *)ctx;
  if (a->inner) {
    Axis b{1, nullptr, 0};
    EXPECT_EQ(ag_xff_sort_by_key(a->inner, AxisKey, &b, a->ninner), 1);
  }
  return P[a->k];
}

TEST(FfxUtil, KeyedSortIsReentrant) {
  std::vector<AG_FFSEG> recs(12), inner(5);
  std::vector<AG_FFSEG *> p, q;
  for (int i = 0; i < 12; i++) {
    recs[i] = AG_FFSEG{};
    recs[i].P[0] = (i * 7) % 12;
    p.push_back(&recs[i]);
  }
  for (int i = 0; i < 5; i++) {
    inner[i] = AG_FFSEG{};
    inner[i].P[1] = 5 - i;
    q.push_back(&inner[i]);
  }
  Axis a{0, q.data(), 5};
  ASSERT_EQ(ag_xff_sort_by_key(p.data(), AxisKey, &a, 12), 1);
  for (int i = 0; i < 12; i++) EXPECT_EQ(p[i]->P[0], i);
  for (int i = 0; i < 5; i++) EXPECT_EQ(q[i]->P[1], i + 1);
}

TEST(FfxUtil, DedupAndOrder) {
  double t[] = {0.0, 5e-8, 1e-7, 0.5, 0.5 + 2e-7, 1.0};
  int n = 6;
  ag_xff_params_dedup(t, &n);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(t[1], 0.5);
  EXPECT_EQ(t[2], 0.5 + 2e-7);
  AG_FFSEG r1 = {}, r2 = {};
  r1.T[0] = 1.0;
  r2.P[0] = 1.0;
  AG_FFSEG *f, *s;
  ag_xff_order_pts(1, &r1, &r2, &f, &s);
  EXPECT_EQ(f, &r1);
  ag_xff_order_pts(0, &r1, &r2, &f, &s);
  EXPECT_EQ(f, &r2);
  EXPECT_EQ(s, &r1);
}

/* The cylinder is closed in u over [0, 4]. */
TEST(FfxUtil, SeamSnapOnClosedCylinder) {
  SrfPtr cyl = ReadSurface(CylinderSpec(1.0, 2.0));
  ASSERT_TRUE(cyl);
  struct Case {
    double u0, du0, u1, du1, want0, want1;
  } cases[] = {
      {0.0, -1.0, 1.0, -1.0, 4.0, 1.0}, /* start at umin heading down */
      {4.0, 1.0, 2.0, 1.0, 0.0, 2.0},   /* start at umax heading up */
      {1.0, 1.0, 0.0, 1.0, 1.0, 4.0},   /* end at umin arriving from above */
      {3.0, 1.0, 4.0, -1.0, 3.0, 0.0},  /* end at umax arriving from below */
      {0.0, 1.0, 4.0, 1.0, 0.0, 4.0},   /* inward at both ends: kept */
  };
  for (const Case &c : cases) {
    double uv0[2] = {c.u0, 1.0}, uv1[2] = {c.u1, 1.0};
    const double d0[2] = {c.du0, 0.0}, d1[2] = {c.du1, 0.0};
    ag_uv_snap_domain(cyl.get(), uv0, d0, uv1, d1);
    EXPECT_EQ(uv0[0], c.want0);
    EXPECT_EQ(uv1[0], c.want1);
    EXPECT_EQ(uv0[1], 1.0);
  }
}

/* The pointer view keeps the caller's first word and points into the
 * caller's storage in the order given: what a fitter reads through it is
 * what the caller holds now. */
TEST(FfxUtil, PointerViewOfOneFace) {
  double t[3] = {0.0, 0.5, 1.0}, uv[3][2] = {{0, 0}, {1, 2}, {3, 4}}, d[3][2] = {};
  AG_PQD_CTX rec = {};
  rec.word = 77;
  ag_pqd_fill(&t[0], &t[1], &t[2], uv[0], d[0], uv[1], d[1], uv[2], d[2], &rec);
  EXPECT_EQ(rec.word, 77);
  const double *want[9] = {&t[0], &t[1], &t[2], uv[0], d[0], uv[1], d[1], uv[2], d[2]};
  const double *got[9] = {rec.t0, rec.tm, rec.t1, rec.uv0, rec.d0, rec.uvm, rec.dm, rec.uv1,
                          rec.d1};
  for (int i = 0; i < 9; i++) EXPECT_EQ(got[i], want[i]) << i;
  uv[1][0] = 9.0;
  EXPECT_EQ(rec.uvm[0], 9.0);
}

}  // namespace
