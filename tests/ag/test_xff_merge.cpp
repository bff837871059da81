/* test_xff_merge.cpp: the boundary crossings of a face pair placed into
 * hand-made traced chains: a node on a traced end, a node inside a traced
 * piece, a node far from every piece, opposite normal flips, and closed
 * loops kept or dropped by the faces. */
#include <gtest/gtest.h>
#include <math.h>

#include <string>
#include <vector>

#include "ag/ag.h"
#include "ag/ag_xff.h"
#include "test_f_fixtures.h"
#include "topo_fixtures.h"

namespace {

/* Face A: the unit square in z = 0 (u = x, v = y); face B: the plane
 * x = 0.5 over y in [-1, 2], z in [-1, 1] (u = (y + 1) / 3, v = (z + 1) /
 * 2).  They meet along the line x = 0.5, z = 0. */
struct MergeFix {
  FacePtr A, B;
  AG_SSX_WORK work = {};
  AG_XSS_HEADER xsh;
  explicit MergeFix(int flipB = 0, double shiftB = 0.0)
      : A(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0})),
        B(QuadFace({0.5 + shiftB, -1, -1}, {0.5 + shiftB, 2, -1}, {0.5 + shiftB, -1, 1}, flipB)) {
    work.srfA = A->srf;
    work.srfB = B->srf;
    work.tol = work.ftol = 1e-6;
    xsh.srfA = A->srf;
    xsh.srfB = B->srf;
    xsh.eps = xsh.ftol = 1e-6;
    xsh.pseg0 = nullptr;
    xsh.cseg0 = nullptr;
    xsh.refpt0 = nullptr;
  }
  ~MergeFix() { ag_db_xss_data(&xsh); }
  /* The patches' parameters of P, also beyond the faces (both are
   * affine): B is the plane x = 0.5 unless Square() made it a square. */
  int square = 0;
  void Square() {
    B.reset(QuadFace({0.3, 0, 0}, {1.3, 0, 0}, {0.3, 1, 0}));
    work.srfB = xsh.srfB = B->srf;
    square = 1;
  }
  void Uv(const double *P, const double *T, double *uvA, double *dA, double *uvB, double *dB) {
    uvA[0] = P[0], uvA[1] = P[1];
    dA[0] = T[0], dA[1] = T[1];
    if (square) {
      uvB[0] = P[0] - 0.3, uvB[1] = P[1];
      dB[0] = T[0], dB[1] = T[1];
    } else {
      uvB[0] = (P[1] + 1) / 3, uvB[1] = (P[2] + 1) / 2;
      dB[0] = T[1], dB[1] = T[2];
    }
    ag_v_unit(dA, 2);
    ag_v_unit(dB, 2);
  }
  /* A segment node of the pair at P along T. */
  AG_FFSEG *Node(AG_FFXD_NODE *pair, const double *P, const double *T, int code, int id,
                 int tan = 0) {
    double uvA[2], uvB[2], dA[2], dB[2];
    Uv(P, T, uvA, dA, uvB, dB);
    AG_FFSEG *s = ag_bld_ffseg(pair->segs, id, id, P, T, code, tan, uvA, uvB, dA, dB, 0, 0,
                               nullptr, nullptr, 0, 0, 0, 0);
    if (!pair->segs) pair->segs = s;
    return s;
  }
  /* An end record at P with unit tangent T, parameters by inversion. */
  AG_SSX_END *End(const double *P, const double *T, int code, int id) {
    AG_SSX_END *e = (AG_SSX_END *)ag_mem_zalloc(sizeof(AG_SSX_END));
    e->next = e->prev = e;
    e->code = code;
    e->id = id;
    ag_v_copy(P, e->P, 3);
    ag_v_copy(T, e->T, 3);
    Uv(P, T, e->A.uv, e->A.duv, e->B.uv, e->B.duv);
    ag_find_srf_span(e->A.uv[0], e->A.uv[1], A->srf);
    e->A.node = A->srf->node;
    ag_find_srf_span(e->B.uv[0], e->B.uv[1], B->srf);
    e->B.node = B->srf->node;
    return e;
  }
  /* A chain of ends through the points (codes and ids given) along T. */
  AG_XSS_PSEG *Chain(const std::vector<std::vector<double>> &pts, const std::vector<int> &codes,
                     const std::vector<int> &ids, const std::vector<std::vector<double>> &tans) {
    AG_SSX_END *head = nullptr;
    for (size_t k = 0; k < pts.size(); k++)
      ag_sbx_ring_add(&head, End(pts[k].data(), tans[k % tans.size()].data(), codes[k], ids[k]));
    AG_XSS_PSEG *p = ag_ssx_pseg_bld(xsh.pseg0, head, head->prev, 0, 0, 0, 0);
    if (!xsh.pseg0) xsh.pseg0 = p;
    return p;
  }
  /* The straight chain along x = 0.5 from y0 to y1 through n points,
   * codes -2, 0..., 2 and ids 1..n. */
  AG_XSS_PSEG *Line(double y0, double y1, int n) {
    std::vector<std::vector<double>> pts;
    std::vector<int> codes, ids;
    for (int k = 0; k < n; k++) {
      pts.push_back({0.5, y0 + (y1 - y0) * k / (n - 1), 0});
      codes.push_back(k == 0 ? -2 : k == n - 1 ? 2 : 0);
      ids.push_back(k + 1);
    }
    return Chain(pts, codes, ids, {{0, 1, 0}});
  }
  int Chains() const {
    int n = 0;
    for (AG_XSS_PSEG *p = xsh.pseg0; p; p = p->next == xsh.pseg0 ? nullptr : p->next) n++;
    return n;
  }
};

int MergeCount(const AG_XSS_PSEG *p) {
  AG_SSX_END *f = ag_ssx_pseg_first(p);
  int n = 0;
  for (AG_SSX_END *e = f; e; e = e->next == f ? nullptr : e->next) n++;
  return n;
}

/* The merge of the pair's nodes into f's chains leaves one piece of the
 * given number of records from the node of id 11 at y = 0 to the node of
 * id 12 at y = 1. */
void MergeExpectOnePiece(AG_FFXD_NODE *pair, MergeFix &f, int records) {
  int st = 0;
  EXPECT_EQ(ag_xff_merge_pieces(pair, &f.xsh, &f.work, 1e-6, &st), 0);
  EXPECT_EQ(st, 0);
  ASSERT_EQ(f.Chains(), 1);
  AG_SSX_END *first = ag_ssx_pseg_first(f.xsh.pseg0), *last = ag_ssx_pseg_last(f.xsh.pseg0);
  EXPECT_EQ(first->code, -3);
  EXPECT_EQ(first->id, 11);
  EXPECT_EQ(last->code, 3);
  EXPECT_EQ(last->id, 12);
  EXPECT_NEAR(first->P[1], 0.0, 1e-12);
  EXPECT_NEAR(last->P[1], 1.0, 1e-12);
  EXPECT_EQ(MergeCount(f.xsh.pseg0), records);
}

TEST(XffMerge, ANodeOnATracedEndMakesItABoundaryEnd) {
  MergeFix f;
  AG_XSS_PSEG *p = f.Line(0, 1, 3);
  PairNode pair(f.A.get(), f.B.get());
  /* Within 1e-6 and with the tangent just inside the 0.99999 test. */
  const double Q[3] = {0.5, 4e-7, 0}, Tq[3] = {sin(0.004), cos(0.004), 0};
  f.Node(pair.node, Q, Tq, -2, 7);
  int st = 0;
  AG_SSX_END *e = ag_ffseg_to_end(pair.node->segs, f.A->srf, f.B->srf, 0);
  ASSERT_TRUE(e);
  EXPECT_EQ(ag_xff_place_end(&f.xsh, &f.work, e, 1e-6, &st), 1);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(MergeCount(p), 3);
  AG_SSX_END *first = ag_ssx_pseg_first(p);
  EXPECT_EQ(first->code, -3);
  EXPECT_EQ(first->id, 7);
  EXPECT_EQ(first->P[1], 0.0);
  /* A tangent beyond the test is no match: the node goes in beside it. */
  MergeFix g;
  AG_XSS_PSEG *q = g.Line(0, 1, 3);
  const double Tw[3] = {sin(0.005), cos(0.005), 0};
  PairNode pw(g.A.get(), g.B.get());
  g.Node(pw.node, Q, Tw, -2, 7);
  e = ag_ffseg_to_end(pw.node->segs, g.A->srf, g.B->srf, 0);
  EXPECT_EQ(ag_xff_place_end(&g.xsh, &g.work, e, 1e-6, &st), 1);
  EXPECT_EQ(MergeCount(q), 4);
  EXPECT_EQ(ag_ssx_pseg_first(q)->code, -2);
}

/* A chain from y = -0.6 to 1.4 across face A: the nodes where the line
 * leaves A's boundary go into the chain (by the Bezier through the
 * plane), and the trim keeps the piece between them. */
TEST(XffMerge, NodesInsideAPieceCutItToBothFaces) {
  for (int flip = 0; flip < 2; flip++) {
    SCOPED_TRACE(flip);
    MergeFix f(flip);
    f.Line(-0.6, 1.4, 5);
    PairNode pair(f.A.get(), f.B.get());
    const double P0[3] = {0.5, 0, 0}, P1[3] = {0.5, 1, 0};
    const double T[3] = {0, 1, 0}, Tn[3] = {0, -1, 0};
    /* With opposite flips the nodes come with negated codes and
     * directions. */
    f.Node(pair.node, P0, flip ? Tn : T, flip ? 2 : -2, 11);
    f.Node(pair.node, P1, flip ? Tn : T, flip ? -2 : 2, 12);
    /* The records at 0.4 and 0.9 in between. */
    MergeExpectOnePiece(pair.node, f, 4);
    EXPECT_EQ(ag_ssx_pseg_first(f.xsh.pseg0)->T[1], 1.0);
  }
}

TEST(XffMerge, ToEndNegatesCodesAndDirectionsForOppositeFlips) {
  MergeFix f;
  PairNode pair(f.A.get(), f.B.get());
  const double P[3] = {0.5, 0.25, 0}, T[3] = {0, 1, 0};
  AG_FFSEG *s = f.Node(pair.node, P, T, 2, 5, 1);
  for (int flip = 0; flip < 2; flip++) {
    AG_SSX_END *e = ag_ffseg_to_end(s, f.A->srf, f.B->srf, flip);
    ASSERT_TRUE(e);
    const double sg = flip ? -1 : 1;
    EXPECT_EQ(e->code, (int)sg * 2);
    EXPECT_EQ(e->id, 5);
    EXPECT_EQ(e->branch, 1);
    EXPECT_EQ(e->T[1], sg);
    EXPECT_EQ(e->A.duv[1], sg * s->duvA[1]);
    EXPECT_EQ(e->B.duv[0], sg * s->duvB[0]);
    EXPECT_EQ(e->A.uv[1], s->uvA[1]);
    EXPECT_EQ(e->pair, nullptr);
    EXPECT_EQ(e->next, e);
    ag_mem_free(&e);
  }
}

/* The chain along x = 0.5 from y = 0 to 1 and, at each of its ends, a
 * second node of the same point and direction: the end of a boundary
 * piece lying in the other face arriving at y = 0 (code 2) and the start
 * of one leaving y = 1 (code -2), as where a seam running in the other
 * face meets the traced curve.  Whatever the nodes' order in the ring,
 * the curve's own nodes take its ends and the boundary pieces' nodes go
 * beside them, outside the piece kept. */
TEST(XffMerge, NodesOfBoundaryPiecesAtATracedEndLeaveItWholeInAnyOrder) {
  for (int flip = 0; flip < 2; flip++)
    for (int order = 0; order < 2; order++) {
      SCOPED_TRACE(std::string(flip ? "opposite flips" : "same flips") +
                   (order ? ", boundary pieces' nodes first" : ", the curve's nodes first"));
      MergeFix f(flip);
      f.Line(0, 1, 3);
      PairNode pair(f.A.get(), f.B.get());
      const double P0[3] = {0.5, 0, 0}, P1[3] = {0.5, 1, 0};
      const double T[3] = {0, 1, 0}, Tn[3] = {0, -1, 0};
      const double *Tf = flip ? Tn : T;
      const int sg = flip ? -1 : 1;
      struct N {
        const double *P;
        int code, id;
      } curve[2] = {{P0, -2 * sg, 11}, {P1, 2 * sg, 12}},
        bound[2] = {{P0, 2 * sg, 21}, {P1, -2 * sg, 22}};
      for (int k = 0; k < 2; k++)
        for (const N &n : (k == order ? curve : bound)) f.Node(pair.node, n.P, Tf, n.code, n.id);
      MergeExpectOnePiece(pair.node, f, 3);
    }
}

/* A node far from every end (more than 1.0) and on no piece: the merge
 * gives up with result 2 and says so through the error hook. */
TEST(XffMerge, ANodeWithNoPlaceGivesResultTwo) {
  MergeFix f;
  f.Line(0, 1, 3);
  PairNode pair(f.A.get(), f.B.get());
  const double P[3] = {0.5, 3.0, 0}, T[3] = {0, 1, 0};
  f.Node(pair.node, P, T, -2, 9);
  int st = 0;
  EXPECT_EQ(ag_xff_merge_pieces(pair.node, &f.xsh, &f.work, 1e-6, &st), 2);
  EXPECT_EQ(st, AG_XFF_ERR_MERGE);
  /* Within 1.0 of an ordinary end of its sense: that end takes it. */
  MergeFix g;
  AG_XSS_PSEG *p = g.Line(0, 1, 3);
  PairNode near(g.A.get(), g.B.get());
  const double Pn[3] = {0.5, -0.8, 0};
  g.Node(near.node, Pn, T, -2, 9);
  st = 0;
  AG_SSX_END *e = ag_ffseg_to_end(near.node->segs, g.A->srf, g.B->srf, 0);
  EXPECT_EQ(ag_xff_place_end(&g.xsh, &g.work, e, 1e-6, &st), 1);
  EXPECT_EQ(ag_ssx_pseg_first(p)->id, 9);
  EXPECT_EQ(ag_ssx_pseg_first(p)->code, -3);
  EXPECT_EQ(ag_ssx_pseg_first(p)->P[1], -0.8);
  EXPECT_EQ(MergeCount(p), 3);
}

/* Closed loops in z = 0 about (cx, 0.5) of radius 0.1: one inside both
 * faces stays whole, one outside face B is dropped.  B is the square
 * face A moved 0.3 along x. */
TEST(XffMerge, ClosedLoopsStayWholeInsideBothFacesOnly) {
  struct Row {
    double cx;
    int kept;
  } rows[] = {{0.55, 1}, {0.15, 0}, {1.2, 0}};
  for (const Row &w : rows) {
    SCOPED_TRACE(w.cx);
    MergeFix f;
    f.Square();
    std::vector<std::vector<double>> pts, tans;
    std::vector<int> codes, ids;
    const int n = 9;
    for (int k = 0; k < n; k++) {
      const double a = 2 * M_PI * k / (n - 1);
      pts.push_back({w.cx + 0.1 * cos(a), 0.5 + 0.1 * sin(a), 0});
      tans.push_back({-sin(a), cos(a), 0});
      codes.push_back(k == 0 ? -1 : k == n - 1 ? 1 : 0);
      ids.push_back(k == n - 1 ? 1 : k + 1);
    }
    f.Chain(pts, codes, ids, tans);
    int st = 0;
    EXPECT_EQ(ag_xff_trim_chains(f.A.get(), f.B.get(), &f.xsh, &st), 1);
    EXPECT_EQ(st, 0);
    ASSERT_EQ(f.Chains(), w.kept);
    if (w.kept) {
      EXPECT_EQ(MergeCount(f.xsh.pseg0), n);
    }
  }
}

TEST(XffMerge, InclusionAndSideCodes) {
  FacePtr A(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  const double in[2] = {0.5, 0.5}, on[2] = {1.0, 0.5}, out[2] = {1.5, 0.5};
  EXPECT_EQ(ag_xff_pt_in_face(A.get(), in), 1);
  EXPECT_EQ(ag_xff_pt_in_face(A.get(), on), -1);
  EXPECT_EQ(ag_xff_pt_in_face(A.get(), out), 0);
  struct Row {
    double uv[2], duv[2];
    int side;
  } rows[] = {{{0.9, 0.5}, {0.8, 0.6}, 1}, {{0.1, 0.5}, {-0.8, 0.6}, 3},
              {{0.5, 0.9}, {0.5, 0.8}, 2}, {{0.5, 0.2}, {0.1, -1}, 0},
              {{0.9, 0.1}, {0.5, 0.8}, 0}};
  for (const Row &w : rows) EXPECT_EQ(ag_xff_side_code(A->srf, w.uv, w.duv), w.side);
  /* The cubic through a plane: its points, none when it misses. */
  const double B[4][3] = {{0, 0, 0}, {1, 1, 0}, {2, -1, 0}, {3, 0, 0}};
  const double c[3] = {1.5, 0, 0}, n[3] = {1, 0, 0}, far[3] = {5, 0, 0};
  double X[9];
  ASSERT_EQ(ag_bez_plane_pts(B, c, n, X), 1);
  EXPECT_NEAR(X[0], 1.5, 1e-12);
  EXPECT_NEAR(X[1], 0.0, 1e-12);
  EXPECT_EQ(ag_bez_plane_pts(B, far, n, X), 0);
  const double m[3] = {0, 1, 0}, c2[3] = {0, 0.1, 0};
  EXPECT_EQ(ag_bez_plane_pts(B, c2, m, X), 2);
}

}  // namespace
