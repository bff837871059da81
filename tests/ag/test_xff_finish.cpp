/* test_xff_finish.cpp: finishing a face pair's new tedges: end data only
 * from a node along the curve (7 degrees off passes, 7.7 does not); the
 * flip of an entry undone by a second; the sense of entries with and
 * without a matching node; the direction test at the start, the end and
 * the refined middle; closed-form pairs reversed whole only for the kinds
 * that need it; two faces of one plane overlapping. */
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "ag/ag_xff_finish.h"
#include "ag/ag_xff_segs.h"
#include "topo_fixtures.h"

namespace {

double SegsDistLocal(const double *a, const double *b) {
  double d[3];
  ag_v_sub(a, b, d, 3);
  return ag_v_len(d, 3);
}

/* A new tedge (not in a loop) along the 3D segment P0 -> P1 over [0, 1]
 * with the parameter line uv0 -> uv1, or without a 3D edge. */
AG_TEDGE *FinTedge(const std::vector<double> &P0, const std::vector<double> &P1,
                   const std::vector<double> &uv0, const std::vector<double> &uv1,
                   bool edge = true) {
  AG_CURVE *e = edge ? LineCurve(P0, P1, 0, 1) : nullptr;
  AG_CURVE *p = LineCurve(uv0, uv1, 0, 1);
  return ag_bld_te(nullptr, nullptr, nullptr, e, 1e-6, 0, -1, 1, p, 1e-6, nullptr);
}

/* An entry pair of new tedges on faces A and B along the same segment. */
struct FinPair {
  AG_TEDL *a = nullptr, *b = nullptr;
  FinPair(const std::vector<double> &P0, const std::vector<double> &P1,
          const std::vector<double> &uvA0, const std::vector<double> &uvA1,
          const std::vector<double> &uvB0, const std::vector<double> &uvB1, int id0 = 1,
          int id1 = 2) {
    AG_TEDGE *ta = FinTedge(P0, P1, uvA0, uvA1);
    AG_TEDGE *tb = FinTedge(P0, P1, uvB0, uvB1, false);
    tb->twin = ta;
    a = ag_bld_tedl(nullptr, nullptr, id0, id1, ta, 0, 0, 1, -1);
    b = ag_bld_tedl(nullptr, nullptr, id0, id1, tb, 0, 0, -1, 1);
  }
  ~FinPair() {
    if (b && b->te) b->te->twin = nullptr;
    ag_db_tedl_ring(&b);
    ag_db_tedl_ring(&a);
  }
};

/* The square z = 0 (A) and the square of x = 0.5 (B); the pair's line
 * runs along +y (nA x nB = z x x). */
struct FinScene {
  FacePtr A{QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0})};
  FacePtr B{QuadFace({0.5, -1, -1}, {0.5, 2, -1}, {0.5, -1, 1})};
};

/* One node of the pair at (0.5, 0, 0) with id 1 and code -2 whose
 * direction is the curve's (+y) turned by deg degrees about z. */
TEST(XffTedlEnds, EndDataOnlyFromANodeAlongTheCurve) {
  struct Row {
    double deg;
    bool matched;
  } rows[] = {{0, true}, {7.0, true}, {7.7, false}, {-7.7, false}, {180, false}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.deg);
    FinScene sc;
    AG_TEDGE *bottom = FaceEdges(sc.A.get())[0];
    AG_TEDGE *bside = FaceEdges(sc.B.get())[0];
    const double r = row.deg * M_PI / 180;
    const double P[3] = {0.5, 0, 0}, T[3] = {-sin(r), cos(r), 0};
    const double uvA[2] = {0.5, 0}, uvB[2] = {1.0 / 3, 0.5}, d[2] = {0, 1};
    AG_FFSEG *seg = ag_bld_ffseg(nullptr, 1, 1, P, T, -2, 0, uvA, uvB, d, d, 0, 1, bottom,
                                 bside, 0.5, 0.25, 1, -1);
    AG_FFXD_NODE *pair = ag_bld_ffx_link(nullptr, sc.A.get(), sc.B.get(), seg);
    FinPair fp({0.5, 0, 0}, {0.5, 1, 0}, {0.5, 0}, {0.5, 1}, {1.0 / 3, 0.5}, {2.0 / 3, 0.5});
    ag_xff_tedl_ends(pair, &fp.a, &fp.b);
    EXPECT_EQ(fp.a->ote0, row.matched ? bottom : nullptr);
    EXPECT_EQ(fp.b->ote0, row.matched ? bside : nullptr);
    EXPECT_EQ(fp.a->t0, row.matched ? 0.5 : 0.0);
    EXPECT_EQ(fp.b->t0, row.matched ? 0.25 : 0.0);
    EXPECT_EQ(fp.a->eonf0, row.matched ? 1 : 0);
    EXPECT_EQ(fp.b->eonf0, row.matched ? -1 : 0);
    EXPECT_EQ(fp.a->ote1, nullptr);  /* the node starts a curve: not the end */
    ag_db_ffxd_node(&pair);
  }
}

TEST(TedlFlip, TwiceGivesTheEntryBack) {
  FinPair fp({0, 0, 0}, {1, 0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 1}, 3, 4);
  AG_TEDL *e = fp.a;
  AG_TEDGE dummy0, dummy1;
  e->eonf0 = 1;
  e->ff_tan1 = -1;
  e->ote0 = &dummy0;
  e->ote1 = &dummy1;
  e->t0 = 0.25;
  e->t1 = 0.75;
  e->sa0 = 0.1;
  e->uv1[0] = 0.9;
  const AG_TEDL before = *e;
  double s0[3], e0[3], s1[3], p0[3], p1[3];
  ag_ob_start_pt(e->te->edge, s0);
  ag_ob_start_pt(e->te->pedge, p0);
  ag_tedl_flip(e);
  ag_ob_start_pt(e->te->edge, s1);
  ag_ob_start_pt(e->te->pedge, p1);
  EXPECT_EQ(e->V_id0, 4);
  EXPECT_EQ(e->V_id1, 3);
  EXPECT_EQ(e->ote0, &dummy1);
  EXPECT_EQ(e->eonf1, 1);
  EXPECT_EQ(e->te->revedge, 1);
  EXPECT_LT(SegsDistLocal(s0, s1), 1e-15);      /* the 3D edge keeps its way */
  EXPECT_NEAR(p1[0], 1.0, 1e-15);               /* the parameter curve turned */
  (void)e0;
  ag_tedl_flip(e);
  EXPECT_EQ(e->V_id0, before.V_id0);
  EXPECT_EQ(e->V_id1, before.V_id1);
  EXPECT_EQ(e->eonf0, before.eonf0);
  EXPECT_EQ(e->eonf1, before.eonf1);
  EXPECT_EQ(e->ff_tan0, before.ff_tan0);
  EXPECT_EQ(e->ff_tan1, before.ff_tan1);
  EXPECT_EQ(e->ote0, before.ote0);
  EXPECT_EQ(e->ote1, before.ote1);
  EXPECT_EQ(e->t0, before.t0);
  EXPECT_EQ(e->t1, before.t1);
  EXPECT_EQ(e->sa0, before.sa0);
  EXPECT_EQ(e->uv1[0], before.uv1[0]);
  EXPECT_EQ(e->te->revedge, 0);
  double p2[3], d[2];
  ag_ob_start_pt(e->te->pedge, p2);
  EXPECT_NEAR(p2[0], p0[0], 1e-15);
  ASSERT_EQ(ag_crv_domain(e->te->pedge, d), 0);
  EXPECT_EQ(d[0], 0.0);
  EXPECT_EQ(d[1], 1.0);
}

/* Without a matching node the entries turn by the faces' flip flags (A's
 * when A is flipped, B's when B is not); with one, by its reverse flags. */
TEST(XffTedlOrient, ByTheNodeOrElseByTheFaces) {
  struct Row {
    int flipA, flipB;
    bool node;
    int revA, revB;
    int wantA, wantB;  /* revedge after */
  } rows[] = {
      {1, 0, false, 0, 0, 1, 1}, {0, 0, false, 0, 0, 0, 1}, {1, 1, false, 0, 0, 1, 0},
      {0, 1, false, 0, 0, 0, 0}, {1, 0, true, 0, 0, 0, 0},  {0, 0, true, 1, 0, 1, 0},
      {0, 0, true, 0, 1, 0, 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << row.flipA << row.flipB << row.node << row.revA
                                    << row.revB);
    FinScene sc;
    sc.A->flipnorm = row.flipA;
    sc.B->flipnorm = row.flipB;
    const double P[3] = {0.5, 0, 0}, T[3] = {0, 1, 0}, uv[2] = {0.5, 0}, d[2] = {0, 1};
    AG_FFSEG *seg = ag_bld_ffseg(nullptr, row.node ? 1 : 7, 1, P, T, -2, 0, uv, uv, d, d,
                                 row.revA, row.revB, nullptr, nullptr, 0, 0, 0, 0);
    AG_FFXD_NODE *pair = ag_bld_ffx_link(nullptr, sc.A.get(), sc.B.get(), seg);
    FinPair fp({0.5, 0, 0}, {0.5, 1, 0}, {0.5, 0}, {0.5, 1}, {1.0 / 3, 0.5}, {2.0 / 3, 0.5});
    ag_xff_tedl_orient(pair, &fp.a, &fp.b);
    EXPECT_EQ(fp.a->te->revedge, row.wantA);
    EXPECT_EQ(fp.b->te->revedge, row.wantB);
    ag_db_ffxd_node(&pair);
  }
}

/* The segment on the line of the two squares, run along +y or -y, tested
 * at its start (not tangential there), its end, or its middle: the
 * answer is the curve's agreement with nA x nB wherever it is read. */
TEST(XffTedlDirOk, StartEndOrRefinedMiddle) {
  struct Row {
    int tan0, tan1;
  } rows[] = {{0, 0}, {1, 0}, {0, -1}, {1, 1}};
  for (const Row &row : rows)
    for (int way = 0; way < 2; way++) {
      SCOPED_TRACE(testing::Message() << row.tan0 << " " << row.tan1 << " way " << way);
      for (int flipB = 0; flipB < 2; flipB++) {
        FinScene sc;
        sc.B->flipnorm = flipB;
        const double y0 = way ? 0.8 : 0.2, y1 = way ? 0.2 : 0.8;
        /* B's parameters of (0.5, y, z): u = (y + 1) / 3, v = (z + 1) / 2;
         * the middle's start is put off the line to be refined. */
        FinPair fp({0.5, y0, 0}, {0.5, y1, 0}, {0.5, y0}, {0.5, y1},
                   {(y0 + 1) / 3, 0.5}, {(y1 + 1) / 3, 0.5});
        fp.a->ff_tan0 = row.tan0;
        fp.a->ff_tan1 = row.tan1;
        const int want = (way == 0) != (flipB == 1) ? 1 : 0;
        EXPECT_EQ(ag_xff_tedl_dir_ok(sc.A.get(), sc.B.get(), fp.a, fp.b), want);
      }
    }
}

/* A cylinder and a cone about z meeting in the circle of radius 1 at
 * z = 0, and a short piece of curve tangent to it at (1, 0, 0): run
 * against nA x nB the pair is reversed whole (ids and tangency codes
 * exchanged and copied to B's entry, domains kept); a cylinder and a plane
 * are never tested. */
TEST(XffSpecOrient, ReversedWholeOnlyForTheKindsThatNeedIt) {
  const double a0[3] = {0, 0, -1}, a1[3] = {0, 0, 1};
  int st = 0;
  AG_SURFACE *cyl = ag_srf_cylinder(a0, a1, 1.0, &st);
  AG_SURFACE *cne = ag_srf_cone(a0, a1, 0.5, 1.5, &st);
  ASSERT_TRUE(cyl && cne);
  FacePtr FA(ag_bld_face(nullptr, nullptr, nullptr, cyl, 0, 0, nullptr));
  FacePtr FB(ag_bld_face(nullptr, nullptr, nullptr, cne, 0, 0, nullptr));
  FacePtr FP(QuadFace({-2, -2, 0}, {2, -2, 0}, {-2, 2, 0}));
  ASSERT_EQ(ag_srf_type(cyl), 2);
  ASSERT_EQ(ag_srf_type(cne), 3);
  double P[3] = {1, 0, 0}, uvA[2] = {0.5, 0.5}, uvB[2] = {0.5, 0.5}, nA[3], nB[3], X[3];
  ASSERT_EQ(ag_pt_on_srf_uv2(cyl, P, &uvA[0], &uvA[1], 1e-9, &st), 1);
  ASSERT_EQ(ag_pt_on_srf_uv2(cne, P, &uvB[0], &uvB[1], 1e-9, &st), 1);
  ASSERT_GE(ag_eval2_nrm(uvA[0], uvA[1], cyl, 1, nA), 0);
  ASSERT_GE(ag_eval2_nrm(uvB[0], uvB[1], cne, 1, nB), 0);
  ag_v_cross(nA, nB, X);
  const double s = X[1] > 0 ? 1 : -1; /* nA x nB along s y */
  for (int with = 0; with < 2; with++) {
    SCOPED_TRACE(with ? "along nA x nB" : "against");
    const double dy = with ? 0.01 * s : -0.01 * s;
    FinPair fp({1, 0, 0}, {1, dy, 0}, {uvA[0], uvA[1]}, {uvA[0] + 0.001, uvA[1]},
               {uvB[0], uvB[1]}, {uvB[0] + 0.001, uvB[1]}, 5, 6);
    fp.a->ff_tan1 = 1;
    AG_TEDL *la = fp.a, *lb = fp.b;
    ag_xff_spec_orient(FA.get(), FB.get(), &la, &lb);
    double S[3], d[2];
    ag_ob_start_pt(fp.a->te->edge, S);
    ASSERT_EQ(ag_crv_domain(fp.a->te->edge, d), 0);
    EXPECT_EQ(d[0], 0.0);
    EXPECT_EQ(d[1], 1.0);
    if (with) {
      EXPECT_NEAR(S[1], 0.0, 1e-15);
      EXPECT_EQ(fp.a->V_id0, 5);
    } else {
      EXPECT_NEAR(S[1], dy, 1e-15);
      EXPECT_EQ(fp.a->V_id0, 6);
      EXPECT_EQ(fp.a->V_id1, 5);
      EXPECT_EQ(fp.b->V_id0, 6);
      EXPECT_EQ(fp.a->ff_tan0, 1);
      EXPECT_EQ(fp.b->ff_tan0, 1);
      EXPECT_EQ(fp.a->ff_tan1, 0);
    }
    /* A cylinder against a plane: never tested, so never turned. */
    FinPair fq({1, 0, 0}, {1, -dy, 0}, {uvA[0], uvA[1]}, {uvA[0] + 0.001, uvA[1]}, {0.75, 0.5},
               {0.75, 0.5}, 5, 6);
    la = fq.a;
    lb = fq.b;
    ag_xff_spec_orient(FA.get(), FP.get(), &la, &lb);
    EXPECT_EQ(fq.a->V_id0, 5);
  }
}

/* The tedge x face data and segment nodes of two faces as the face/face
 * set-up makes them, with the crossing segments of the boundaries lying
 * in the other face. */
struct FinSetup {
  AG_TEFX *la = nullptr, *lb = nullptr;
  AG_FFX_HOLDER *h = nullptr;
  int counter = 0, status = 0;
  FinSetup(AG_FACE *A, AG_FACE *B) {
    la = ag_bld_tefx(nullptr);
    lb = ag_bld_tefx(nullptr);
    h = ag_bld_holder(nullptr);
    ag_tef_get_data(A, B, 0, 0, 1, la, &status);
    ag_tef_get_data(B, A, 0, 0, 1, lb, &status);
    ag_tef_link_ends(la, lb);
    ag_xff_segs(la, lb, &counter, h, 0);
    ag_xff_prune_segs(&h->head);
    ag_tef_cross_segs(la, lb, &counter, h, 0, &status);
    ag_tef_cross_segs(lb, la, &counter, h, 1, &status);
  }
  ~FinSetup() {
    ag_db_tefx(&la);
    ag_db_tefx(&lb);
    ag_db_holder(&h);
  }
  AG_FFXD_NODE *pair(AG_FACE *A, AG_FACE *B) { return ag_ffx_pair_node(A, B, h); }
};

/* Two squares of z = 0, [0, 1]^2 and [0.5, 1.5]^2: the boundary pieces in
 * the other face are A's top and right sides from their middles, and B's
 * bottom and left sides up to A's corner; each comes once, as a twin pair
 * with sides 3 / 0 and continuity 2.  A second pass adds nothing. */
TEST(XffCoincident, TwoFacesOfOnePlaneOverlapping) {
  for (int flips = 0; flips < 4; flips++) {
    SCOPED_TRACE(flips);
    FacePtr A(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, flips & 1));
    FacePtr B(QuadFace({0.5, 0.5, 0}, {1.5, 0.5, 0}, {0.5, 1.5, 0}, (flips >> 1) & 1));
    FinSetup su(A.get(), B.get());
    ASSERT_EQ(su.status, 0);
    AG_FFXD_NODE *pair = su.pair(A.get(), B.get());
    ASSERT_TRUE(pair);
    AG_TEDL *la = nullptr, *lb = nullptr;
    int status = 0;
    EXPECT_EQ(ag_xff_coincident(pair, 1e-6, &la, &lb, &status), 1);
    EXPECT_EQ(status, 0);
    /* The four pieces by their end points (either way). */
    const double pieces[4][2][3] = {{{0.5, 1, 0}, {1, 1, 0}},
                                    {{1, 0.5, 0}, {1, 1, 0}},
                                    {{0.5, 0.5, 0}, {1, 0.5, 0}},
                                    {{0.5, 0.5, 0}, {0.5, 1, 0}}};
    int seen[4] = {0, 0, 0, 0}, n = 0;
    if (la) {
      AG_TEDL *a = la, *b = lb;
      do {
        n++;
        EXPECT_EQ(a->lhs, 3);
        EXPECT_EQ(a->rhs, 0);
        EXPECT_EQ(b->lhs, 3);
        EXPECT_EQ(b->rhs, 0);
        EXPECT_EQ(a->te->gcon, 2);
        EXPECT_EQ(b->te->gcon, 2);
        EXPECT_EQ(b->te->twin, a->te);
        double S[3], E[3];
        ag_ob_start_pt(a->te->edge, S);
        ag_ob_end_pt(a->te->edge, E);
        for (int k = 0; k < 4; k++) {
          const bool fw = SegsDistLocal(S, pieces[k][0]) < 1e-9 &&
                          SegsDistLocal(E, pieces[k][1]) < 1e-9;
          const bool bw = SegsDistLocal(S, pieces[k][1]) < 1e-9 &&
                          SegsDistLocal(E, pieces[k][0]) < 1e-9;
          if (fw || bw) seen[k]++;
        }
        a = a->next;
        b = b->next;
      } while (a != la);
    }
    EXPECT_EQ(n, 4);
    for (int k = 0; k < 4; k++) EXPECT_EQ(seen[k], 1) << "piece " << k;
    EXPECT_EQ(ag_xff_overlap_add(pair, 1e-6, &la, &lb, &status), 0);
    EXPECT_EQ(status, 0);
    ag_db_tedl_ring(&lb);
    ag_db_tedl_ring(&la);
  }
}

}  // namespace
