/* test_fil_seg.cpp: fillet segments of two faces: the ring of segment
 * records with its point chains, trimming to both faces (kept whole, cut
 * where a rail leaves its face and comes back, an interval on a boundary
 * dropped, deleted when outside), rail-end snapping, and the exact
 * quarter cylinder of two perpendicular planes. */
#include <gtest/gtest.h>
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_fil_seg.h"
#include "ag/ag_srf_type.h"
#include "ag/ag_xres.h"
#include "ag/ag_xss.h"
#include "../../../ag/model/fillet/ag_fil_pln.h"
#include "fil_fixtures.h"

namespace {

/* A lone point node as the tracer makes them (next and prev first). */
AG_FIL_PT *PointRing(int n, AG_FIL_PT **last) {
  AG_FIL_PT_LINK *first = nullptr, *prev = nullptr;
  for (int k = 0; k < n; k++) {
    AG_FIL_PT_LINK *p = static_cast<AG_FIL_PT_LINK *>(ag_mem_zalloc(sizeof(AG_FIL_PT_LINK) + 64));
    if (!first) first = p;
    if (prev) prev->next = p;
    p->prev = prev;
    prev = p;
  }
  prev->next = first;
  first->prev = prev;
  *last = reinterpret_cast<AG_FIL_PT *>(prev);
  return reinterpret_cast<AG_FIL_PT *>(first);
}

TEST(FilSeg, RingOfSegmentsIsBuiltInOrderAndFreedWithItsChains) {
  AG_XOO_SEG *ring = nullptr;
  const int words[4] = {4, 5, 6, 7};
  for (int k = 0; k < 3; k++) {
    AG_FIL_PT *last = nullptr;
    AG_FIL_PT *first = PointRing(k + 1, &last);
    const double P0[3] = {0, 0, 0}, P1[3] = {1.0 + k, 0, 0};
    AG_XOO_SEG *s = ag_bld_xoo_seg(ring, first, last, words, ag_bld_line_bs_t(0, 1, P0, P1, 3),
                                   nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(s);
    if (!ring) ring = s;
    EXPECT_EQ(s->aux, nullptr);
    EXPECT_EQ(s->srf, nullptr);
    EXPECT_EQ(s->words[2], 6);
  }
  ASSERT_EQ(ag_xoo_seg_count(ring), 3);
  // Appended at the end: the spines come in building order.
  AG_XOO_SEG *s = ring;
  for (int k = 0; k < 3; k++, s = s->next) EXPECT_DOUBLE_EQ(s->spine->noden->Pw[0], 1.0 + k);
  // One deleted from the middle leaves its neighbours linked.
  AG_XOO_SEG *mid = ring->next;
  ag_db_xoo_seg(&mid);
  EXPECT_EQ(mid, nullptr);
  EXPECT_EQ(ag_xoo_seg_count(ring), 2);
  EXPECT_EQ(ring->next->next, ring);
  ag_db_xoo_segs(&ring);
  EXPECT_EQ(ring, nullptr);
  ag_db_xoo_segs(&ring);
}

TEST(FilSeg, TheCornerFixtureIsAQuarterCylinder) {
  AG_XOO_SEG *s = CornerSeg(0.5, 3.5);
  ASSERT_TRUE(s && s->srf);
  for (double u : {0.5, 1.7, 3.5})
    for (double v : {0.0, 0.3, 0.5, 1.0}) EXPECT_NEAR(SpineDist(s->srf, u, v), kR, 1e-12);
  ag_db_xoo_seg(&s);
}

TEST(FilSeg, TrimmingTable) {
  struct Row {
    const char *name;
    std::vector<Uv> la, lb;
    int result;
    std::vector<std::pair<double, double>> pieces;  // spine ranges kept
  } rows[] = {
      {"inside both", kSquare, kSquare, 0, {{0.5, 3.5}}},
      // A notch in A's y = 0..0.5 band over x in [1.6, 2.4] cuts rail A
      // (y = 1, v = 0.25) out there: two pieces.
      {"rail leaves A and comes back",
       {{0, 0}, {1, 0}, {1, 1}, {0.6, 1}, {0.6, 0.2}, {0.4, 0.2}, {0.4, 1}, {0, 1}},
       kSquare,
       2,
       {{0.5, 1.6}, {2.4, 3.5}}},
      // B's boundary runs along rail B (z = 1, v = 0.25) for x in [0, 2]:
      // that interval lies on B's boundary and is dropped.
      {"rail on B's boundary",
       kSquare,
       {{0, 0.25}, {0.5, 0.25}, {0.5, 0}, {1, 0}, {1, 1}, {0, 1}},
       1,
       {{2.0, 3.5}}},
      {"outside A", {{0, 0.5}, {1, 0.5}, {1, 1}, {0, 1}}, kSquare, -1, {}},
  };
  for (const Row &r : rows) {
    Pair p(r.la, r.lb);
    Ctx ctx(p.a, p.b, CornerSeg(0.5, 3.5));
    AG_XOO_SEG *seg = ctx.c.segs;
    int status = 0;
    EXPECT_EQ(ag_fil_trim_seg(p.a, p.b, &ctx.c, &seg, 1, &status), r.result) << r.name;
    EXPECT_EQ(status, 0) << r.name;
    ASSERT_EQ(ag_xoo_seg_count(ctx.c.segs), (int)r.pieces.size()) << r.name;
    AG_XOO_SEG *s = ctx.c.segs;
    for (size_t k = 0; k < r.pieces.size(); k++, s = s->next) {
      // Every curve and the surface carry the spine's parameter.
      for (AG_SPLINE *bs : {s->spine, s->rail_a, s->rail_b, s->pcrv_a, s->pcrv_b}) {
        ASSERT_TRUE(bs) << r.name;
        EXPECT_NEAR(*bs->node0->t, r.pieces[k].first, 1e-6) << r.name;
        EXPECT_NEAR(*bs->noden->t, r.pieces[k].second, 1e-6) << r.name;
      }
      ASSERT_TRUE(s->srf);
      EXPECT_NEAR(*s->srf->node0->u, r.pieces[k].first, 1e-6) << r.name;
      EXPECT_NEAR(*s->srf->noden->u, r.pieces[k].second, 1e-6) << r.name;
      for (double v : {0.0, 0.5, 1.0})
        EXPECT_NEAR(SpineDist(s->srf, *s->srf->noden->u, v), kR, 1e-9) << r.name;
    }
  }
}

TEST(FilSeg, PiecesOfACutSegmentJoinTheOldSurfaceAtTheCuts) {
  Pair p({{0, 0}, {1, 0}, {1, 1}, {0.6, 1}, {0.6, 0.2}, {0.4, 0.2}, {0.4, 1}, {0, 1}}, kSquare);
  AG_XOO_SEG *whole = CornerSeg(0.5, 3.5);
  Ctx ctx(p.a, p.b, CornerSeg(0.5, 3.5));
  AG_XOO_SEG *seg = ctx.c.segs;
  int status = 0;
  ASSERT_EQ(ag_fil_trim_seg(p.a, p.b, &ctx.c, &seg, 1, &status), 2);
  AG_XOO_SEG *s = ctx.c.segs;
  for (int k = 0; k < 2; k++, s = s->next)
    for (double u : {*s->srf->node0->u, *s->srf->noden->u, 0.5 * (*s->srf->node0->u + *s->srf->noden->u)})
      for (double v : {0.2, 0.5, 0.8}) {
        double P[3], Q[3];
        ag_eval_srf_pt(u, v, s->srf, P);
        ag_eval_srf_pt(u, v, whole->srf, Q);
        EXPECT_LE(ag_v_dist(P, Q, 3), 1e-9) << k << " " << u << " " << v;
      }
  ag_db_xoo_seg(&whole);
}

TEST(FilSeg, TrimSegsVisitsTheWholeRingAndEmptyRingIsRefused) {
  Pair p({{0, 0}, {1, 0}, {1, 1}, {0.6, 1}, {0.6, 0.2}, {0.4, 0.2}, {0.4, 1}, {0, 1}}, kSquare);
  AG_XOO_SEG *ring = CornerSeg(0.5, 1.2);
  AG_XOO_SEG *second = CornerSeg(1.2, 3.5);
  // Ring of two: [0.5, 1.2] whole; [1.2, 3.5] loses [1.6, 2.4].
  second->next = ring, second->prev = ring, ring->next = second, ring->prev = second;
  Ctx ctx(p.a, p.b, ring);
  int status = 0;
  EXPECT_EQ(ag_fil_trim_segs(p.a, p.b, &ctx.c, 1, &status), 0);
  EXPECT_EQ(ag_xoo_seg_count(ctx.c.segs), 3);
  AG_FIL_CTX empty = {};
  EXPECT_EQ(ag_fil_trim_segs(p.a, p.b, &empty, 1, &status), -1);
}

TEST(FilSeg, SnappingPutsRailEndsOnTheSurfacesAndStopsAtAFarEnd) {
  Pair p(kSquare, kSquare);
  AG_XOO_SEG *s = CornerSeg(0.5, 3.5);
  // Rail A's start off its plane by 0.004, rail B's end off by 0.05.
  s->rail_a->node0->Pw[2] = 0.004;
  AG_CNODE *bl = s->rail_b->node0->next;
  bl->Pw[1] = 0.05;
  EXPECT_EQ(ag_fil_snap_seg(0.01, p.a, p.b, s, 1), 1);
  EXPECT_NEAR(s->rail_a->node0->Pw[2], 0.0, 1e-12);  // snapped
  EXPECT_NEAR(bl->Pw[1], 0.05, 1e-15);                // too far: left
  bl->Pw[1] = 0.002;
  EXPECT_EQ(ag_fil_snap_seg(0.01, p.a, p.b, s, 1), 0);
  EXPECT_NEAR(bl->Pw[1], 0.0, 1e-12);
  // The surface's last column starts on rail A and ends on rail B.
  double P[3];
  ag_eval_srf_pt(3.5, 0.0, s->srf, P);
  EXPECT_NEAR(ag_v_dist(P, s->rail_a->noden->Pw, 3), 0.0, 1e-12);
  ag_db_xoo_seg(&s);
}

TEST(FilSeg, PlanarPairGetsStraightCurvesAndAnExactQuarterCylinder) {
  Pair p(kSquare, kSquare);
  Ctx ctx(p.a, p.b, CornerSeg(0.5, 3.5, true));
  AG_XOO_SEG *s = ctx.c.segs;
  ASSERT_GT(fabs(SpineDist(s->srf, 2.0, 0.0) - kR), 1e-3) << "the fixture starts bent";
  EXPECT_EQ(ag_fil_planar_segs(p.a, p.b, &ctx.c), 0);
  for (AG_SPLINE *bs : {s->spine, s->rail_a, s->rail_b, s->pcrv_a, s->pcrv_b}) {
    EXPECT_EQ(bs->m, 1);
    EXPECT_EQ(bs->n, 1);
    EXPECT_DOUBLE_EQ(*bs->node0->t, 0.5);
    EXPECT_DOUBLE_EQ(*bs->noden->t, 3.5);
  }
  // A circular cylinder, and known to the kernel as one: radius 1 about
  // the line (x, 1, 1).
  ASSERT_EQ(ag_srf_type(s->srf), AG_SRF_CYLINDER);
  AG_CYL_DATA cd;
  ASSERT_EQ(ag_srf_cyl_data(s->srf, &cd), 1);
  EXPECT_NEAR(cd.radius, kR, 1e-12);
  EXPECT_NEAR(fabs(cd.axis[0]), ag_v_len(cd.axis, 3), 1e-12);
  EXPECT_NEAR(cd.C0[1], kR, 1e-12);
  EXPECT_NEAR(cd.C0[2], kR, 1e-12);
  for (int i = 0; i <= 6; i++)
    for (int j = 0; j <= 6; j++)
      EXPECT_NEAR(SpineDist(s->srf, 0.5 + 3.0 * i / 6, j / 6.0), kR, 1e-12);
}

/* The quarter cylinder of the corner fixture (axis (x, 1, 1), r = 1, x
 * over [0.5, 3.5]) cut by planes across it, straight and slanted: the
 * exact section lies on both surfaces to rounding, its parameter curves
 * run under it at the same parameter, it agrees with the general surface
 * intersection in place and direction, and a plane that misses some
 * rulings is left to the general intersection. */
TEST(FilSeg, PlaneAcrossAFilletWithStraightRulingsCutsItExactly) {
  AG_XOO_SEG *seg = CornerSeg(0.5, 3.5);
  AG_SURFACE *S = seg->srf;
  struct Row {
    Pt3 o, a, b;  // the plane: origin and two edge vectors
    bool exact;
  } rows[] = {
      {{2, -1, -1}, {0, 4, 0}, {0, 0, 4}, true},       // x = 2
      {{2, -1, -1}, {0, 0, 4}, {0, 4, 0}, true},       // the same, normal reversed
      {{1.5, -1, -1}, {0.5, 4, 0}, {0, 0, 4}, true},   // slanted in y
      {{2, -1, -1}, {0.4, 2, 0}, {0.3, 0, 3}, true},   // slanted both ways
      {{0.2, -1, -1}, {0.5, 4, 0}, {0, 0, 4}, false},  // leaves through u = 0.5
      {{2, 0.5, -1}, {0, 4, 0}, {0, 0, 4}, false},     // x = 2, but not all of it
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << "plane at " << r.o[0]);
    Pt3 p10 = {r.o[0] + r.a[0], r.o[1] + r.a[1], r.o[2] + r.a[2]};
    Pt3 p01 = {r.o[0] + r.b[0], r.o[1] + r.b[1], r.o[2] + r.b[2]};
    AG_SURFACE *pln = PlanePatch(r.o, p10, p01);
    AG_CURVE *c = nullptr, *pa = nullptr, *pb = nullptr;
    const int got = ag_fil_pln_section(pln, S, &c, &pa, &pb);
    ASSERT_EQ(got, r.exact ? 1 : 0);
    if (!r.exact) {
      EXPECT_FALSE(c || pa || pb);
      ag_db_srf(&pln);
      continue;
    }
    AG_XSS_HEADER *xh = ag_bld_xssh(pln, S, 1e-8, 1e-6, nullptr, nullptr, nullptr);
    int st = 0;
    ASSERT_GE(ag_xss_3cv(xh, nullptr, 1, &st), 0);
    ASSERT_TRUE(xh->cseg0 && xh->cseg0->crv);
    double d[2], g[2];
    ASSERT_EQ(ag_crv_domain(c, d), 0);
    ASSERT_EQ(ag_crv_domain(xh->cseg0->crv, g), 0);
    for (int k = 0; k <= 8; k++) {
      const double t = d[0] + (d[1] - d[0]) * k / 8;
      double X[3], uv[2], P[3], Q[3];
      ASSERT_GE(ag_eval1_0(t, c, X), 0);
      ASSERT_GE(ag_eval1_0(t, pa, uv), 0);
      ag_eval2_0(uv[0], uv[1], pln, P);
      EXPECT_LT(ag_v_dist(P, X, 3), 1e-12);
      ASSERT_GE(ag_eval1_0(t, pb, uv), 0);
      ag_eval2_0(uv[0], uv[1], S, Q);
      EXPECT_LT(ag_v_dist(Q, X, 3), 1e-12);
      EXPECT_NEAR(hypot(X[1] - kR, X[2] - kR), kR, 1e-12);  // on the cylinder
    }
    // The general intersection runs the same way between the same ends.
    for (int e = 0; e < 2; e++) {
      double X[3], Y[3];
      ag_eval1_0(d[e], c, X);
      ag_eval1_0(g[e], xh->cseg0->crv, Y);
      EXPECT_LT(ag_v_dist(X, Y, 3), 1e-6) << e;
    }
    ag_db_xss_data(xh);
    AG_OB *xo = xh;
    ag_ob_delete(&xo);
    for (AG_CURVE *x : {c, pa, pb}) ag_ob_delete_as(&x);
    ag_db_srf(&pln);
  }
  ag_db_xoo_seg(&seg);
}

/* A quarter of a cylinder of radius 1 ruled from its arc row (from a over
 * the corner c to b, middle weight 1/sqrt 2) along D, one span each way. */
AG_SURFACE *RuledArc(const Pt3 &a, const Pt3 &c, const Pt3 &b, const Pt3 &D) {
  const double w = sqrt(0.5);
  SrfSpec spec = GridSpec(3, 1, 2, {0, 1}, {0, 1}, [&](int i, int j) {
    const Pt3 &P = j == 0 ? a : j == 1 ? c : b;
    const double wt = j == 1 ? w : 1.0;
    return std::vector<double>{wt * (P[0] + i * D[0]), wt * (P[1] + i * D[1]),
                               wt * (P[2] + i * D[2]), wt};
  }, -1);
  return ReadSurface(spec).release();
}

/* Two equal fillets rolled off the plane z = 0 about the ball at K = (1,
 * 1, 1), one along x (axis (x, 1, 1)) and one along y (axis (1, y, 1)),
 * both over [-3, 3]: the plane x = y parts the feet (1, 0, 1) and (0, 1,
 * 1) and cuts both in one exact quarter ellipse from (1, 1, 0) to (0, 0,
 * 1).  Feet parted by x + y = 2 get that plane's curve where the second
 * is the other quarter of its cylinder, and none where the two arcs of
 * that plane lie apart; feet on one side, a surface that is not the
 * other's mirror image in x = y (that other quarter) and a plane that
 * misses some rulings give none. */
TEST(FilSeg, TwoFilletsOffOnePlaneMeetInTheirMirrorPlaneExactly) {
  const Pt3 K = {1, 1, 1};
  auto along_x = [] { return RuledArc({-3, 1, 0}, {-3, 0, 0}, {-3, 0, 1}, {6, 0, 0}); };
  struct Row {
    const char *name;
    AG_SURFACE *b;
    Pt3 fa, fb;
    int made;
    double sx, sy, c;  // the plane sx x + sy y = c, where made
    Pt3 e0, e1;        // the curve's ends, either order
  } rows[] = {
      {"mitre", RuledArc({1, -3, 0}, {0, -3, 0}, {0, -3, 1}, {0, 6, 0}), {1, 0, 1}, {0, 1, 1}, 1,
       1, -1, 0, {1, 1, 0}, {0, 0, 1}},
      {"the other quarter, feet parted by x + y = 2",
       RuledArc({1, -3, 0}, {2, -3, 0}, {2, -3, 1}, {0, 6, 0}), {0, 0, 1}, {2, 2, 1}, 1, 1, 1, 2,
       {1, 1, 0}, {2, 0, 1}},
      {"feet parted by x + y = 2, arcs apart", RuledArc({1, -3, 0}, {0, -3, 0}, {0, -3, 1}, {0, 6, 0}),
       {0, 0, 1}, {2, 2, 1}, 0, 0, 0, 0, {}, {}},
      {"feet on one side", RuledArc({1, -3, 0}, {0, -3, 0}, {0, -3, 1}, {0, 6, 0}), {1, 0, 1},
       {1, 0, 1}, 0, 0, 0, 0, {}, {}},
      {"the other quarter", RuledArc({1, -3, 0}, {2, -3, 0}, {2, -3, 1}, {0, 6, 0}), {1, 0, 1},
       {0, 1, 1}, 0, 0, 0, 0, {}, {}},
      {"rulings too short", RuledArc({1, 0.5, 0}, {0, 0.5, 0}, {0, 0.5, 1}, {0, 2.5, 0}),
       {1, 0, 1}, {0, 1, 1}, 0, 0, 0, 0, {}, {}},
  };
  for (Row &r : rows) {
    SCOPED_TRACE(r.name);
    AG_SURFACE *a = along_x();
    AG_CURVE *ca = nullptr, *pa = nullptr, *cb = nullptr, *pb = nullptr;
    const int got =
        ag_fil_mitre_section(a, r.b, K.data(), r.fa.data(), r.fb.data(), &ca, &pa, &cb, &pb);
    EXPECT_EQ(got, r.made);
    if (got == 1) {
      // Each curve on its own surface through its parameter curve, on the
      // other cylinder and in the plane, to rounding.
      const double n = hypot(r.sx, r.sy);
      for (int k = 0; k < 2; k++) {
        AG_CURVE *c = k ? cb : ca, *p = k ? pb : pa;
        AG_SURFACE *S = k ? r.b : a;
        double d[2];
        ASSERT_EQ(ag_crv_domain(c, d), 0);
        for (int i = 0; i <= 8; i++) {
          const double t = d[0] + (d[1] - d[0]) * i / 8;
          double X[3], uv[2], Q[3];
          ASSERT_GE(ag_eval1_0(t, c, X), 0);
          ASSERT_GE(ag_eval1_0(t, p, uv), 0);
          ag_eval2_0(uv[0], uv[1], S, Q);
          EXPECT_LT(ag_v_dist(Q, X, 3), 1e-13);
          EXPECT_NEAR(hypot(X[1] - 1, X[2] - 1), 1.0, 1e-13);
          EXPECT_NEAR(hypot(X[0] - 1, X[2] - 1), 1.0, 1e-13);
          EXPECT_NEAR((r.sx * X[0] + r.sy * X[1] - r.c) / n, 0.0, 1e-13);
        }
        double X0[3], X1[3];
        ag_eval1_0(d[0], c, X0);
        ag_eval1_0(d[1], c, X1);
        const double fwd = fmax(ag_v_dist(X0, r.e0.data(), 3), ag_v_dist(X1, r.e1.data(), 3));
        const double back = fmax(ag_v_dist(X0, r.e1.data(), 3), ag_v_dist(X1, r.e0.data(), 3));
        EXPECT_LT(fmin(fwd, back), 1e-13);
      }
    } else {
      EXPECT_FALSE(ca || pa || cb || pb);
    }
    for (AG_CURVE *x : {ca, pa, cb, pb}) ag_ob_delete_as(&x);
    ag_db_srf(&a);
    ag_db_srf(&r.b);
  }
}

}  // namespace
