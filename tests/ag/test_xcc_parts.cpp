// The parts of curve/curve intersection: the point records and their
// merge and flags, the bisection trees and pair stack, and the two-piece
// solver on Bezier pieces (shared ends, identical pieces, coincidence,
// capsule kinds, the near solver, Newton at a tangency).
#include <math.h>

#include <gtest/gtest.h>

#include <vector>

#include "ag/ag.h"
#include "ag_ply_dat.h"
#include "spline_fixtures.h"
#include "xcc_fixtures.h"

namespace {

/* ------------------------------------------------------------------------
 * Records
 * ------------------------------------------------------------------------ */
AG_CCXD *Rec(double s, double t, int from = 1, int to = 1) {
  const double P[3] = {s, t, 0};
  AG_CCXD *r = ag_bld_ccxd(nullptr, nullptr, s, t, P, P, 0.0, 0, 2);
  r->from = from;
  r->to = to;
  return r;
}

/* Appends r at the end of the ring headed by *head. */
void Append(AG_CCXD *r, AG_CCXD **head) {
  if (!*head) {
    *head = r;
    return;
  }
  r->prev = (*head)->prev;
  r->next = *head;
  (*head)->prev->next = r;
  (*head)->prev = r;
}

struct HeaderPtr {
  AG_XCC_HEADER *h;
  HeaderPtr(AG_CURVE *a, AG_CURVE *b) : h(ag_bld_xcch(a, b, 1e-6, nullptr)) {}
  ~HeaderPtr() { ag_db_xcch(&h); }
};

TEST(XccRecords, CloseInSTellApartByT) {
  HeaderPtr x(nullptr, nullptr);
  AG_CCXD *cursor = nullptr;
  AG_CCXD *a = Rec(1.0, 0.501), *b = Rec(1.0 - 5e-11, 0.5), *c = Rec(1.0 + 5e-11, 0.502);
  EXPECT_EQ(ag_ccxd_insert(x.h, &cursor, &a), 1);
  EXPECT_EQ(ag_ccxd_insert(x.h, &cursor, &b), 1);
  EXPECT_EQ(ag_ccxd_insert(x.h, &cursor, &c), 1);
  std::vector<AG_CCXD> r = RingRecords(x.h->ccxd0);
  ASSERT_EQ(r.size(), 3u);
  for (size_t i = 1; i < r.size(); i++) {
    EXPECT_LT(r[i - 1].t, r[i].t);
    EXPECT_LE(r[i - 1].s, r[i].s);
  }
}

TEST(XccRecords, DuplicateFoldsFlags) {
  struct Row {
    int old_from, new_from, want;
  };
  const Row rows[] = {{-1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {-1, -1, -1}, {1, -1, 1}};
  for (const Row &row : rows) {
    HeaderPtr x(nullptr, nullptr);
    AG_CCXD *cursor = nullptr;
    AG_CCXD *a = Rec(0.0, 0.0), *b = Rec(2.0, 1.0, row.old_from, row.old_from);
    AG_CCXD *d = Rec(2.0 + 5e-11, 1.0 - 5e-11, row.new_from, row.new_from);
    d->md_A_to_B = 1;
    ag_ccxd_insert(x.h, &cursor, &a);
    ag_ccxd_insert(x.h, &cursor, &b);
    EXPECT_EQ(ag_ccxd_insert(x.h, &cursor, &d), 0);
    EXPECT_EQ(d, nullptr);
    std::vector<AG_CCXD> r = RingRecords(x.h->ccxd0);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].from, row.want) << row.old_from << " " << row.new_from;
    EXPECT_EQ(r[1].to, row.want);
    EXPECT_EQ(r[1].s, 2.0);
    EXPECT_EQ(r[1].md_A_to_B, 1);
  }
}

TEST(XccRecords, TakePointsMergesInOrder) {
  HeaderPtr x(nullptr, nullptr);
  AG_CCXD *cursor = nullptr;
  for (double s : {1.0, 3.0, 5.0}) {
    AG_CCXD *r = Rec(s, s);
    ag_ccxd_insert(x.h, &cursor, &r);
  }
  AG_CCXD *ring = nullptr;
  for (double s : {0.0, 2.0, 3.0, 6.0}) {
    Append(Rec(s, s), &ring);
  }
  ag_xcc_take_pts(x.h, &ring);
  EXPECT_EQ(ring, nullptr);
  std::vector<AG_CCXD> r = RingRecords(x.h->ccxd0);
  std::vector<double> s;
  for (const AG_CCXD &c : r) s.push_back(c.s);
  EXPECT_EQ(s, (std::vector<double>{0, 1, 2, 3, 5, 6}));
  EXPECT_EQ(x.h->ccxd0->prev->s, 6.0);
}

TEST(XccRecords, ClosedCurveEndsMerge) {
  // A closed square as a degree-1 polyline on [0, 4].
  AG_SPLINE *sq = MakeSpline(2, 1, {0, 1, 2, 3, 4}, {0, 0, 1, 0, 1, 1, 0, 1, 0, 0}, 0, 1);
  CurvePtr a(MakeCurve(2, {sq}, 1));
  HeaderPtr x(a.get(), a.get());
  AG_CCXD *cursor = nullptr;
  AG_CCXD *r0 = Rec(0.0, 0.5, -1, 1), *r1 = Rec(4.0, 0.5, 1, -1);
  r0->at_s_knot = 1;
  ag_ccxd_insert(x.h, &cursor, &r0);
  ag_ccxd_insert(x.h, &cursor, &r1);
  ag_ccxd_merge_flags(x.h);
  std::vector<AG_CCXD> r = RingRecords(x.h->ccxd0);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].from, r[1].from);
  EXPECT_EQ(r[0].to, r[1].to);
  EXPECT_EQ(r[0].from, 1);
  EXPECT_EQ(r[0].at_s_knot, 1);
  EXPECT_EQ(r[1].at_s_knot, 1);
}

TEST(XccRecords, Classification) {
  struct Row {
    std::vector<double> b0, b1;
    int parallel;
    int status;
  };
  const Row rows[] = {
      {{0, 0}, {2, 0}, 1, 0},   // tangent, same way
      {{2, 0}, {0, 0}, -1, 0},  // tangent, opposite ways
      {{1, -1}, {1, 1}, 0, 0},  // right angle
      {{1, 0}, {1, 0}, 0, 1},   // zero-length derivative
  };
  for (const Row &row : rows) {
    CurvePtr a(MakeCurve(2, {MakeLine(2, {0, 0}, {2, 0}, 0, 2)}));
    CurvePtr b(MakeCurve(2, {MakeLine(2, row.b0, row.b1, 0, 2)}));
    HeaderPtr x(a.get(), b.get());
    AG_CCXD *r = Rec(1.0, 1.0, 1, 1);
    r->A[0] = r->B[0] = 1.0;
    r->A[1] = r->B[1] = 0.0;
    x.h->ccxd0 = r;
    int st = 0;
    ag_ccxd_classify(x.h, &st);
    EXPECT_EQ(st, row.status);
    if (!row.status) {
      EXPECT_EQ(r->parallel, row.parallel);
      // The middle of both pieces: no knot, both perpendiculars hold.
      EXPECT_EQ(r->at_s_knot, 0);
      EXPECT_EQ(r->md_A_to_B, 1);
      EXPECT_EQ(r->md_B_to_A, 1);
    }
  }
}

TEST(XccRecords, FreeRingOfNothing) {
  ag_free_ring(nullptr);
  AG_CCXD *head = nullptr;
  ag_free_ring(&head);
  EXPECT_EQ(head, nullptr);
  head = Rec(1, 1);
  Append(Rec(2, 2), &head);
  ag_free_ring(&head);
  EXPECT_EQ(head, nullptr);
}

TEST(XccRecords, SamplesGiveFromTo) {
  double p[8], d[8];
  AG_XCC_SAMPLES smp = {p, d, 0, 3};
  EXPECT_EQ(ag_xcc_sample_add(2.0, 9.0, 0, 0.0, &smp), 0);
  EXPECT_EQ(ag_xcc_sample_add(9.0, 0.0, 1, 1.0, &smp), 0);  // swapped: 0
  EXPECT_EQ(ag_xcc_sample_add(1.0, 0.0, 0, 5.0, &smp), 0);
  EXPECT_EQ(ag_xcc_sample_add(1.0 + 1e-11, 0.0, 0, 0.5, &smp), 0);  // only a smaller distance
  EXPECT_EQ(smp.n, 3);
  EXPECT_EQ(ag_xcc_sample_add(3.0, 0.0, 0, 0.0, &smp), -1);  // full: nothing written
  EXPECT_EQ(smp.n, 3);
  EXPECT_EQ(p[0], 0.0);
  EXPECT_EQ(p[1], 1.0);
  EXPECT_EQ(d[1], 0.5);
  AG_CCXD *r = Rec(1.0, 0.0, 7, 7);
  ag_ccxd_set_from_to(r, 0.75, &smp);
  EXPECT_EQ(r->from, 1);  // the sample at 0 lies 1 away
  EXPECT_EQ(r->to, 0);    // the one at 2 meets
  ag_free_ring(&r);
}

/* ------------------------------------------------------------------------
 * Trees and the pair stack
 * ------------------------------------------------------------------------ */
struct TreeFree {
  int dim;
  void operator()(AG_SCV_NODE *n) const { ag_scv_node_free(&n, dim); }
};

TEST(XccTrees, SingleSpanIsALeaf) {
  CurvePtr c(MakeCurve(2, {MakeSpline(2, 3, {0, 0, 0, 1, 1, 1}, {0, 0, 1, 1, 2, 1, 3, 0})}));
  AG_SCV_NODE *root = ag_scv_node_new(c.get());
  ASSERT_TRUE(root);
  AG_SCV_NODE *out[2] = {nullptr, nullptr};
  int n = 0;
  EXPECT_EQ(ag_scv_split(root, &n, out, 2), 1);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(out[0], root);
  EXPECT_EQ(root->box->min[1], 0.0);
  EXPECT_EQ(root->box->max[0], 3.0);
  ag_scv_node_free(&root, 2);
  EXPECT_EQ(root, nullptr);
}

TEST(XccTrees, SplinesHalveThenSpans) {
  std::vector<AG_SPLINE *> pieces;
  for (int i = 0; i < 3; i++)
    pieces.push_back(MakeSpline(2, 3, {0, 0, 0, 1, 2, 2, 2},
                                {double(3 * i), 0, 3 * i + 0.5, 1, 3 * i + 1.5, -1, 3 * i + 2.5,
                                 1, double(3 * i + 3), 0}));
  CurvePtr c(MakeCurve(2, pieces));
  AG_SCV_PIECE piece, half[2];
  ag_scv_piece_init(c.get(), &piece);
  EXPECT_EQ(piece.node, nullptr);
  EXPECT_EQ(piece.count, 3);
  ASSERT_EQ(ag_scv_piece_halve(&piece, half), 2);
  EXPECT_EQ(half[0].count, 2);
  EXPECT_EQ(half[0].node, nullptr);
  EXPECT_EQ(half[1].spline, pieces[2]);
  EXPECT_EQ(half[1].index, 3);
  EXPECT_NE(half[1].node, nullptr);  // one spline: at once a run of its spans
  EXPECT_EQ(half[1].count, 2);
  EXPECT_EQ(*half[1].node->t, 0.0);
}

TEST(XccTrees, SpanRunHalvesOverDistinctKnots) {
  // Five non-empty spans; the knot 2 is double.
  std::vector<double> pts;
  for (int i = 0; i < 9; i++) {
    pts.push_back(i);
    pts.push_back(i % 2);
  }
  CurvePtr c(MakeCurve(2, {MakeSpline(2, 3, {0, 0, 0, 1, 2, 2, 3, 4, 5, 5, 5}, pts)}));
  AG_SCV_PIECE piece, half[2], quarter[2];
  ag_scv_piece_init(c.get(), &piece);
  EXPECT_EQ(piece.count, 5);
  ASSERT_EQ(ag_scv_piece_halve(&piece, half), 2);
  EXPECT_EQ(half[0].count, 3);
  EXPECT_EQ(half[1].count, 2);
  EXPECT_EQ(*half[1].node->t, 3.0);
  EXPECT_EQ(*half[1].node->next->t, 4.0);
  ASSERT_EQ(ag_scv_piece_halve(&half[0], quarter), 2);
  EXPECT_EQ(*quarter[1].node->t, 2.0);  // the start of the span [2, 3]
  EXPECT_EQ(*quarter[1].node->next->t, 3.0);
  AG_SCV_PIECE one = quarter[1];
  one.count = 1;
  EXPECT_EQ(ag_scv_piece_halve(&one, quarter), 0);
  // The box of the first half covers the control points of its spans.
  AG_MMBOX *box = ag_bld_mmbox(2);
  ag_scv_piece_box(&half[1], box, 2);
  EXPECT_EQ(box->min[0], 4.0);
  EXPECT_EQ(box->max[0], 8.0);
  ag_db_mmbox(&box, 2);
}

TEST(XccTrees, StackAndUseCounts) {
  CurvePtr c(MakeCurve(2, {MakeSpline(2, 3, {0, 0, 0, 1, 2, 2, 2},
                                      {0, 0, 1, 1, 2, 0, 3, 1, 4, 0})}));
  AG_SCV_NODE *root = ag_scv_node_new(c.get());
  AG_SCV_NODE *kids[2];
  int n = 0;
  ASSERT_EQ(ag_scv_split(root, &n, kids, 2), 0);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(kids[0]->parent, root);
  AG_SCV_PAIR *stack = nullptr;
  ASSERT_EQ(ag_scv_pair_push(kids[0], kids[1], &stack), 0);
  ASSERT_EQ(ag_scv_pair_push(kids[0], kids[0], &stack), 0);
  EXPECT_EQ(kids[0]->uses, 3);
  // The root goes; its children, still on the stack, live on as roots.
  ag_scv_node_free(&root, 2);
  EXPECT_EQ(root, nullptr);
  EXPECT_EQ(kids[0]->parent, nullptr);
  AG_SCV_NODE *a, *b;
  ASSERT_EQ(ag_scv_pair_pop(&a, &b, &stack), 1);
  EXPECT_EQ(a, kids[0]);
  EXPECT_EQ(b, kids[0]);
  ag_scv_node_free(&a, 2);
  EXPECT_EQ(a, kids[0]);  // still used by the other pair
  ASSERT_EQ(ag_scv_pair_pop(&a, &b, &stack), 1);
  ag_scv_node_free(&a, 2);
  ag_scv_node_free(&b, 2);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);
  a = b = kids[0];
  EXPECT_EQ(ag_scv_pair_pop(&a, &b, &stack), 0);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);
}

/* ------------------------------------------------------------------------
 * Two pieces
 * ------------------------------------------------------------------------ */
/* A piece record holding a Bezier of degree m on [t0, t1]. */
AG_PLY_DAT *Piece(int m, const std::vector<double> &pts, double t0 = 0, double t1 = 1,
                  int rat = 0) {
  std::vector<double> knots;
  for (int i = 0; i < m; i++) knots.push_back(t0);
  for (int i = 0; i < m; i++) knots.push_back(t1);
  AG_SPLINE *bs = MakeSpline(2, m, knots, pts, rat, 0, AG_BEZIER);
  AG_PLY_DAT *r = ag_ply_dat_new(2);
  r->bez = bs;
  return r;
}

struct PairRun {
  AG_PLY2_PAIR pair;
  int status = 0;
  std::vector<AG_CCXD> recs;
  PairRun(AG_PLY_DAT *a, AG_PLY_DAT *b, double eps) : pair{eps, a, b, nullptr} {}
  void Run() {
    ag_ply2_x(&pair, &status);
    recs = RingRecords(pair.ring);
  }
  ~PairRun() {
    ag_free_ring(&pair.ring);
    ag_ply_dat_free(&pair.A);
    ag_ply_dat_free(&pair.B);
  }
};

TEST(XccTwoPieces, SharedEndParting) {
  PairRun p(Piece(3, {0, 0, 1, 1, 2, 1, 3, 0}), Piece(3, {0, 0, -1, -0.2, -2, -1, -3, 0}), 1e-6);
  p.Run();
  EXPECT_EQ(p.status, 0);
  ASSERT_EQ(p.recs.size(), 1u);
  EXPECT_EQ(p.recs[0].s, 0.0);
  EXPECT_EQ(p.recs[0].t, 0.0);
  EXPECT_EQ(p.recs[0].from, -1);
  EXPECT_EQ(p.recs[0].to, 1);
  EXPECT_EQ(p.pair.A->tree, nullptr);  // settled without subdivision
}

TEST(XccTwoPieces, IdenticalAndReversed) {
  const std::vector<double> P = {0, 0, 1, 2, 2, -1, 3, 1};
  const std::vector<double> R = {3, 1, 2, -1, 1, 2, 0, 0};
  for (const auto &q : {P, R}) {
    PairRun p(Piece(3, P), Piece(3, q, 2, 4), 1e-6);
    p.Run();
    EXPECT_EQ(p.status, 0);
    ASSERT_EQ(p.recs.size(), 2u);
    EXPECT_EQ(p.recs[0].s, 0.0);
    EXPECT_EQ(p.recs[0].t, q == P ? 2.0 : 4.0);
    EXPECT_EQ(p.recs[0].from, -1);
    EXPECT_EQ(p.recs[0].to, 0);
    EXPECT_EQ(p.recs[1].from, 0);
    EXPECT_EQ(p.recs[1].to, -1);
  }
}

TEST(XccTwoPieces, InteriorCrossing) {
  PairRun p(Piece(3, {0, 0, 1, 2, 2, -1, 3, 1}), Piece(3, {0, 1, 1, 0.5, 2, 0.3, 3, 0}), 1e-6);
  p.Run();
  EXPECT_EQ(p.status, 0);
  ASSERT_EQ(p.recs.size(), 1u);
  EXPECT_LE(p.recs[0].dist, 1e-10);
  EXPECT_EQ(p.recs[0].from, 1);
  EXPECT_EQ(p.recs[0].to, 1);
}

TEST(XccTwoPieces, QuadraticsCoincideBetweenEnds) {
  // One segment twice, at different speeds.
  PairRun p(Piece(2, {0, 0, 1, 0, 2, 0}), Piece(2, {0, 0, 0.5, 0, 2, 0}), 1e-6);
  p.Run();
  EXPECT_EQ(p.status, 0);
  ASSERT_EQ(p.recs.size(), 2u);
  EXPECT_EQ(p.recs[0].to, 0);
  EXPECT_EQ(p.recs[1].from, 0);
  EXPECT_EQ(p.pair.A->tree, nullptr);
}

TEST(XccTwoPieces, LinearEndContactsEndAtOnce) {
  // Rational degree-1 pieces are no lines for the shortcut.
  PairRun p(Piece(1, {0, 0, 1, 2, 0, 1}, 0, 1, 1), Piece(1, {1, 0, 1, 3, 0, 1}, 0, 1, 1), 1e-6);
  p.Run();
  EXPECT_EQ(p.status, 0);
  ASSERT_EQ(p.recs.size(), 2u);
  EXPECT_NEAR(p.recs[0].s, 0.5, 1e-12);
  EXPECT_EQ(p.recs[0].to, 0);
  EXPECT_EQ(p.recs[1].s, 1.0);
  EXPECT_EQ(p.pair.A->tree, nullptr);
}

TEST(XccTwoPieces, BoxesApart) {
  PairRun p(Piece(3, {0, 0, 1, 1, 2, 1, 3, 0}), Piece(3, {0, 1 + 1.5e-6, 1, 2, 2, 2, 3, 1.1}),
            1e-6);
  p.Run();
  EXPECT_EQ(p.status, 0);
  EXPECT_TRUE(p.recs.empty());
}

TEST(XccTwoPieces, RightAngleIsKindTwoAtTheRoot) {
  PairRun p(Piece(3, {0, 0, 1, 0, 2, 0, 3, 0}), Piece(3, {1, -1, 1, 0, 1, 1, 1, 2}), 1e-6);
  int st = 0;
  AG_SSX_TNODE *ra = ag_ply_dat_poly(p.pair.A, &st), *rb = ag_ply_dat_poly(p.pair.B, &st);
  ASSERT_TRUE(ra && rb);
  EXPECT_EQ(ag_ply2_pair_kind(ra->capsule, rb->capsule, 1e-6, 2), 2);
  p.Run();
  ASSERT_EQ(p.recs.size(), 1u);
  EXPECT_NEAR(p.recs[0].s, 1.0 / 3.0, 1e-12);
  EXPECT_NEAR(p.recs[0].t, 1.0 / 3.0, 1e-12);
  EXPECT_EQ(p.recs[0].parallel, 0);
  EXPECT_EQ(ra->child0, nullptr);  // solved at the root
}

TEST(XccTwoPieces, NearlyParallelNearSolverAndPruning) {
  // A straight cubic and a shallow parabola whose lowest point lies h above
  // it: kept at h = 5e-7, pruned at h = 2e-6.
  for (double h : {5e-7, 2e-6}) {
    const double k = 4e-3;
    PairRun p(Piece(3, {0, 0, 1.0 / 3, 0, 2.0 / 3, 0, 1, 0}),
              Piece(2, {0, h + k / 4, 0.5, h - k / 4, 1, h + k / 4}), 1e-6);
    int st = 0;
    AG_SSX_TNODE *ra = ag_ply_dat_poly(p.pair.A, &st), *rb = ag_ply_dat_poly(p.pair.B, &st);
    ASSERT_TRUE(ra && rb);
    EXPECT_EQ(ag_ply2_pair_kind(ra->capsule, rb->capsule, 1e-6, 2), 3);
    p.Run();
    EXPECT_EQ(p.status, 0);
    if (h < 1e-6) {
      ASSERT_EQ(p.recs.size(), 1u);
      EXPECT_NEAR(p.recs[0].s, 0.5, 1e-7);
      EXPECT_NEAR(p.recs[0].dist, h, 1e-12);
      EXPECT_NE(p.recs[0].parallel, 0);
    } else {
      EXPECT_TRUE(p.recs.empty());
    }
  }
}

TEST(XccTwoPieces, ShortAxisIsNeverSolved) {
  AG_SSX_CAPSULE a = {{0, 0, 0}, {1, 0, 0}, 1.0, 0.0, 0.0};
  AG_SSX_CAPSULE b = {{0.5, -0.5, 0}, {0, 1, 0}, 1.0, 0.0, 0.0};
  EXPECT_EQ(ag_ply2_pair_kind(&a, &b, 1e-6, 2), 2);
  b.length = 5e-9;
  b.start[1] = 0.0;
  EXPECT_EQ(ag_ply2_pair_kind(&a, &b, 1e-6, 2), 0);
  b.length = 1.0;
  b.start[1] = -0.5;
  b.sin2max = 0.2;  // bent: split further
  EXPECT_EQ(ag_ply2_pair_kind(&a, &b, 1e-6, 2), 1);
  b.start[0] = 5.0;  // apart
  EXPECT_EQ(ag_ply2_pair_kind(&a, &b, 1e-6, 2), 0);
}

TEST(XccTwoPieces, NewtonAtATangencyTakesTheTaylorStep) {
  // y = 0 against y = (x - 1/2)^2 - c; both with x = parameter.
  for (double c : {0.0, 1e-4}) {
    AG_PLY_DAT *a = Piece(3, {0, 0, 1.0 / 3, 0, 2.0 / 3, 0, 1, 0});
    AG_PLY_DAT *b = Piece(2, {0, 0.25 - c, 0.5, -0.25 - c, 1, 0.25 - c});
    const double box[2] = {0, 1};
    double s, t, stol, ttol;
    int close = 0, st = 0;
    const int conv = ag_ply2_newton(a->bez, b->bez, 10, box, box, 0.5, 0.5, &s, &t, 1e-6, &close,
                                    &stol, &ttol, &st);
    EXPECT_EQ(st, 0);
    EXPECT_TRUE(std::isfinite(s) && std::isfinite(t));
    if (c == 0.0) {
      EXPECT_EQ(conv, 1);
      EXPECT_EQ(close, 1);
      EXPECT_NEAR(s, 0.5, 1e-9);
      EXPECT_NEAR(t, 0.5, 1e-9);
    } else {
      // The Taylor cubics meet at x = +-0.01 from the start.
      EXPECT_EQ(close, 1);
      EXPECT_NEAR(fabs(s - 0.5), 0.01, 1e-6);
      EXPECT_NEAR(s, t, 1e-9);
    }
    ag_ply_dat_free(&a);
    ag_ply_dat_free(&b);
  }
}

}  // namespace

namespace {

/* At the depth cap an undecided pair is not split but solved as a near
 * pair; coinciding pieces still come out as the two ends of an overlap
 * with only coincident records between. */
TEST(XccTwoPieces, DepthCapGoesToTheNearSolver) {
  const std::vector<double> P = {0, 0, 1, 2, 2, -1, 3, 1};
  PairRun p(Piece(3, P), Piece(3, P), 1e-6);
  int st = 0;
  AG_SSX_TNODE *ra = ag_ply_dat_poly(p.pair.A, &st), *rb = ag_ply_dat_poly(p.pair.B, &st);
  ASSERT_TRUE(ra && rb);
  ASSERT_EQ(ag_ply2_pair_kind(ra->capsule, rb->capsule, 1e-6, 2), 1);
  ag_ply2_pair(&p.pair, ra, rb, AG_XCC_MAX_DEPTH, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(ra->child0, nullptr);
  EXPECT_EQ(rb->child0, nullptr);
  for (double e : {0.0, 1.0}) {
    AG_CCXD *r = ag_ply2_add_pt(e, e, &p.pair, &st);
    ASSERT_TRUE(r);
    if (!ag_ply2_insert(r, &p.pair, 1e-10, 1e-10)) ag_mem_free(&r);
  }
  ag_ply2_from_to(&p.pair);
  ag_ply2_prune(&p.pair);
  std::vector<AG_CCXD> r = RingRecords(p.pair.ring);
  ASSERT_GE(r.size(), 2u);
  EXPECT_EQ(r.front().s, 0.0);
  EXPECT_EQ(r.front().from, -1);
  EXPECT_EQ(r.front().to, 0);
  EXPECT_EQ(r.back().s, 1.0);
  EXPECT_EQ(r.back().from, 0);
  EXPECT_EQ(r.back().to, -1);
  for (size_t i = 1; i + 1 < r.size(); i++) {
    EXPECT_EQ(r[i].from, 0);
    EXPECT_EQ(r[i].to, 0);
    EXPECT_LE(r[i].dist, 1e-10);
  }
}

}  // namespace

namespace {

/* A circular arc piece takes the circle shortcut: a quarter of the unit
 * circle against the straight cubic along y = x meets it at 45 degrees. */
TEST(XccTwoPieces, ArcPieceTakesTheCircleCase) {
  const double c[3] = {0, 0, 0}, N[3] = {0, 0, 1}, X[3] = {1, 0, 0};
  AG_SPLINE *arc = ag_bs_arc(c, N, 1.0, X, 0.0, M_PI / 2, 2);
  ASSERT_TRUE(arc);
  ASSERT_EQ(arc->ctype, AG_CIRCLE);
  ASSERT_EQ(arc->n, 1);
  AG_PLY_DAT *a = ag_ply_dat_new(2);
  a->bez = arc;
  int ka = 0, kb = 0;
  PairRun p(a, Piece(3, {0, 0, 1.0 / 3, 1.0 / 3, 2.0 / 3, 2.0 / 3, 1, 1}), 1e-6);
  ag_ply2_kinds(arc, p.pair.B->bez, &ka, &kb);
  EXPECT_EQ(ka, AG_CIRCLE);
  p.Run();
  EXPECT_EQ(p.status, 0);
  ASSERT_EQ(p.recs.size(), 1u);
  EXPECT_NEAR(p.recs[0].A[0], sqrt(0.5), 1e-10);
  EXPECT_NEAR(p.recs[0].A[1], sqrt(0.5), 1e-10);
  EXPECT_NEAR(p.recs[0].t, sqrt(0.5), 1e-10);
  EXPECT_EQ(p.recs[0].from, 1);
  EXPECT_EQ(p.recs[0].to, 1);
  EXPECT_EQ(p.pair.A->tree, nullptr);  // no capsule search
}

}  // namespace

namespace {

/* ------------------------------------------------------------------------
 * Pieces with their own evaluator: the control points of the carrier say
 * nothing of the curve, so side tests and plane crossings go through the
 * evaluator.
 * ------------------------------------------------------------------------ */

/* The curve (t, a (t - 1/2)^2 - c) over [0, 1], whatever the carrier. */
struct Bowl {
  double a, c;
};

int BowlEval(double t, int nd, AG_SPLINE *bs, double **out) {
  const Bowl *b = static_cast<const Bowl *>(ag_bs_spec_prop(bs)->data);
  const double x = t - 0.5;
  const double v[4][2] = {
      {t, b->a * x * x - b->c}, {1.0, 2.0 * b->a * x}, {0.0, 2.0 * b->a}, {0.0, 0.0}};
  for (int k = 0; k <= nd; k++)
    if (out[k])
      for (int c = 0; c < bs->dim; c++) out[k][c] = k < 4 ? v[k][c] : 0.0;
  return 0;
}

/* A cubic piece whose carrier is the flat polygon (0,0) (0.1,0) (0.2,0)
 * (1,0), made special with the bowl. */
AG_PLY_DAT *BowlPiece(Bowl *b) {
  AG_PLY_DAT *r = Piece(3, {0, 0, 0.1, 0, 0.2, 0, 1, 0});
  AG_SPEC_PROP *p = ag_spec_prop_new(r->bez, 0.0, 1, nullptr, b, BowlEval, nullptr);
  EXPECT_EQ(ag_prop_add(&r->bez->prop, p, AG_PROP_SPEC_CRV, (int)sizeof(*p), 2), 1);
  return r;
}

TEST(XccSpecialPieces, SideTestFollowsTheCurveNotTheCarrier) {
  Bowl b = {4.0, 0.0};  // y from 1 at the ends down to 0 in the middle
  AG_PLY_DAT *a = BowlPiece(&b);
  const double n[3] = {0, 1, 0};
  struct Row {
    double y;
    int which, side;
  } rows[] = {
      {-0.5, 0, 1},  // wholly above (the carrier lies on the plane y = 0)
      {1.5, 0, -1},  // wholly below, while the carrier's points are too
      {0.5, 0, 0},   // crossed twice
      {1.0, -1, 0},  // touched at the end the test keeps
      {1.0, 1, 0},
  };
  for (const Row &r : rows) {
    const double M[3] = {0.3, r.y, 0};
    EXPECT_EQ(ag_bs_pts_side(M, n, a->bez, r.which), r.side) << "y " << r.y;
  }
  // The carrier alone puts every point on the plane y = 0.
  const double M0[3] = {0.0, 0.5, 0};
  AG_PLY_DAT *plain = Piece(3, {0, 0, 0.1, 0, 0.2, 0, 1, 0});
  EXPECT_EQ(ag_bs_pts_side(M0, n, plain->bez, 0), -1);
  ag_ply_dat_free(&plain);
  ag_ply_dat_free(&a);
}

TEST(XccSpecialPieces, NewtonAtATangencyCrossesThroughTheEvaluator) {
  // The bowl touching y = 0 at x = 1/2 (c = 0) and crossing it at
  // x = 1/2 +- 0.01 (c = 1e-4); the carrier's own crossing of the normal
  // plane x = 1/2 lies far from t = 1/2.
  for (double c : {0.0, 1e-4}) {
    Bowl bw = {1.0, c};
    AG_PLY_DAT *a = BowlPiece(&bw);
    AG_PLY_DAT *b = Piece(3, {0, 0, 1.0 / 3, 0, 2.0 / 3, 0, 1, 0});
    const double box[2] = {0, 1};
    double s, t, stol, ttol;
    int close = 0, st = 0;
    ag_ply2_newton(a->bez, b->bez, 10, box, box, 0.5, 0.5, &s, &t, 1e-6, &close, &stol, &ttol,
                   &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(close, 1) << "c " << c;
    if (c == 0.0) {
      EXPECT_NEAR(s, 0.5, 1e-6);
    } else {
      EXPECT_NEAR(fabs(s - 0.5), 0.01, 1e-6);
    }
    EXPECT_NEAR(s, t, 1e-9);
    ag_ply_dat_free(&a);
    ag_ply_dat_free(&b);
  }
}

}  // namespace
