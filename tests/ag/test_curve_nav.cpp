// Navigation on curves: the piece holding a parameter under the plain,
// forward and backward joint rules, snapping to the ends, stepping from
// span to span across pieces, span counts, node skips and the three-point
// normal.
#include <gtest/gtest.h>
#include <math.h>

#include "ag/ag.h"
#include "spline_fixtures.h"

namespace {

// Three degree-like unit steps along x whose parameter ranges meet at t = 1 and t = 2. Those
// joints belong to two pieces at once, which is where the find rules differ.
CurvePtr ThreeLines() {
  return CurvePtr(MakeCurve(3, {MakeLine(3, {0, 0, 0}, {1, 0, 0}, 0, 1),
                                MakeLine(3, {1, 0, 0}, {2, 0, 0}, 1, 2),
                                MakeLine(3, {2, 0, 0}, {3, 0, 0}, 2, 3)}));
}

/* The index of the curve's current piece in its ring. */
int Current(const AG_CURVE *crv) {
  int i = 0;
  for (const AG_SPLINE *x = crv->bs0; x != crv->bs; x = x->next) i++;
  return i;
}

struct FindCase {
  int (*find)(double, AG_CURVE *);
  const char *name;
  int start;  // starting piece
  double t;
  int result;
  int piece;
};

TEST(CurveFind, JointRules) {
  const FindCase cases[] = {
      {ag_crv_find_bs, "plain", 0, 1.0, 1, 0},   {ag_crv_find_bs, "plain", 1, 1.0, 1, 1},
      {ag_crv_find_bs, "plain", 0, 3.5, 0, 2},   {ag_crv_find_bs, "plain", 2, -1.0, 0, 0},
      {ag_crv_find_bs, "plain", 0, 2.5, 1, 2},   {ag_crv_find_bs, "plain", 2, 0.5, 1, 0},
      {ag_crv_find_bs_fwd, "fwd", 0, 1.0, 1, 0}, {ag_crv_find_bs_fwd, "fwd", 1, 1.0, 1, 0},
      {ag_crv_find_bs_fwd, "fwd", 2, 1.0, 1, 0}, {ag_crv_find_bs_fwd, "fwd", 1, 0.0, 0, 0},
      {ag_crv_find_bs_fwd, "fwd", 0, 3.0, 1, 2}, {ag_crv_find_bs_back, "back", 0, 1.0, 1, 1},
      {ag_crv_find_bs_back, "back", 1, 1.0, 1, 1}, {ag_crv_find_bs_back, "back", 2, 1.0, 1, 1},
      {ag_crv_find_bs_back, "back", 1, 3.0, 0, 0}, {ag_crv_find_bs_back, "back", 2, 0.0, 1, 0},
  };
  for (const FindCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " from " << c.start << " t " << c.t);
    CurvePtr crv = ThreeLines();
    crv->bs = crv->bs0;
    for (int i = 0; i < c.start; i++) crv->bs = crv->bs->next;
    EXPECT_EQ(c.find(c.t, crv.get()), c.result);
    EXPECT_EQ(Current(crv.get()), c.piece);
  }
  EXPECT_EQ(ag_crv_find_bs(0.5, nullptr), 0);
}

TEST(CurveFind, DomainAndSnapping) {
  CurvePtr crv = ThreeLines();
  double dom[2];
  ASSERT_EQ(ag_crv_domain(crv.get(), dom), 0);
  EXPECT_EQ(dom[0], 0.0);
  EXPECT_EQ(dom[1], 3.0);
  EXPECT_EQ(ag_crv_domain(nullptr, dom), -1);
  struct {
    double t, snapped;
    int result;
  } cases[] = {{5e-11, 0.0, -1}, {3 - 5e-11, 3.0, 1}, {1.5, 1.5, 0}, {-2.0, 0.0, -1}};
  for (const auto &c : cases) {
    double t = c.t;
    EXPECT_EQ(ag_crv_snap_t_end(crv.get(), &t), c.result) << c.t;
    EXPECT_EQ(t, c.snapped);
  }
  double t = 1.0;
  EXPECT_EQ(ag_crv_snap_t_end(nullptr, &t), -2);
}

/* A one-piece clamped quadratic on [0, 3] with knots 0 0 1 2 3 3. */
AG_SPLINE *Quadratic3() {
  return MakeClamped(2, 2, {0, 0, 1, 1, 2, 0, 3, 1, 4, 0});
}

TEST(CurveSpans, StepAcrossPiecesAndStopAtOpenEnds) {
  CurvePtr crv(MakeCurve(2, {Quadratic3(), MakeLine(2, {4, 0}, {5, 0}, 3, 4)}));
  AG_SPLINE *q = crv->bs0;
  std::vector<double> starts;
  crv->bs = q;
  q->node = q->node0;
  do {
    starts.push_back(*crv->bs->node->t);
  } while (ag_crv_advance_span(crv.get()));
  EXPECT_EQ(starts, (std::vector<double>{0, 1, 2, 3}));
  AG_SPLINE *bs = nullptr;
  AG_CNODE *node = nullptr;
  // Now at the last span of an open curve.
  EXPECT_EQ(ag_crv_next_span(crv.get(), &bs, &node), 0);
  EXPECT_EQ(ag_crv_prev_span(crv.get(), &bs, &node), 1);
  EXPECT_EQ(bs, q);
  EXPECT_EQ(*node->t, 2.0);
  crv->bs = q;
  q->node = q->node0;
  EXPECT_EQ(ag_crv_prev_span(crv.get(), &bs, &node), 0);
  EXPECT_EQ(bs, nullptr);
  EXPECT_EQ(ag_crv_prev_span(nullptr, &bs, &node), 0);
}

TEST(CurveSpans, ClosedOnePieceWraps) {
  AG_SPLINE *q = MakeClamped(2, 2, {0, 0, 1, 1, 2, 0, 3, 1, 0, 0});
  CurvePtr crv(MakeCurve(2, {q}, 1));
  q->node = q->noden->prev;
  AG_SPLINE *bs = nullptr;
  AG_CNODE *node = nullptr;
  EXPECT_EQ(ag_crv_next_span(crv.get(), &bs, &node), 1);
  EXPECT_EQ(bs, q);
  EXPECT_EQ(node, q->node0);
  q->node = q->node0;
  EXPECT_EQ(ag_crv_prev_span(crv.get(), &bs, &node), 1);
  EXPECT_EQ(node, q->noden->prev);
}

TEST(SplineSpans, CountsSkipsAndLastPoint) {
  // Clamped cubic, n = 4, double interior knot: one span of zero length.
  SplinePtr bs(MakeSpline(1, 3, {0, 0, 0, 1, 1, 2, 3, 3, 3}, {0, 1, 2, 3, 4, 5, 6}));
  ASSERT_TRUE(bs);
  EXPECT_EQ(bs->n, 4);
  EXPECT_EQ(ag_bs_nspans(bs.get()), 3);
  EXPECT_EQ(ag_bs_nspans(nullptr), 0);
  EXPECT_EQ(*ag_bs_last_cp(bs.get()), 6.0);
  // From the first node: past the triple 0, then past the double 1.
  EXPECT_EQ(ag_bs_node_skip(ag_bs_first_node(bs.get()), 1, 0), 3);
  EXPECT_EQ(ag_bs_node_skip(ag_bs_first_node(bs.get()), 2, 10), 15);
}

TEST(Normal3pt, PlanesAndCollinearFallbacks) {
  const double X[3] = {1, 0, 0}, O[3] = {0, 0, 0}, Y[3] = {0, 1, 0}, X2[3] = {2, 0, 0};
  double N[3];
  EXPECT_EQ(ag_v_normal_3pt(X, O, Y, 3, N), 0);
  EXPECT_EQ(std::vector<double>(N, N + 3), (std::vector<double>{0, 0, 1}));
  EXPECT_EQ(ag_v_normal_3pt3(X, O, X2, N), 1);
  EXPECT_NEAR(ag_v_len(N, 3), 1.0, 1e-15);
  EXPECT_NEAR(N[0], 0.0, 1e-15);  // across the line
  EXPECT_EQ(ag_v_normal_3pt(O, O, O, 3, N), 1);
  EXPECT_NEAR(ag_v_len(N, 3), 1.0, 1e-15);
  const double a[2] = {1, 0}, o[2] = {0, 0}, b[2] = {0, 1};
  EXPECT_EQ(ag_v_normal_3pt(a, o, b, 2, N), 0);
  EXPECT_EQ(std::vector<double>(N, N + 3), (std::vector<double>{0, 0, 1}));
  EXPECT_EQ(ag_v_normal_3pt(b, o, a, 2, N), 0);
  EXPECT_EQ(N[2], -1.0);
  EXPECT_EQ(ag_v_normal_3pt(a, o, a, 4, N), -1);
}

}  // namespace
