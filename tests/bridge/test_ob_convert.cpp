// The kernel's converters of curve-like objects: a spline, a curve or a
// list of curves to one curve of one-span pieces, and to one spline.
#include <math.h>

#include <vector>

#include "ag_test_util.h"
#include "bridge_test_util.h"
#include "spline_fixtures.h"

namespace {

/* An AG_LIST owning the objects. */
ObPtr ListOf(const std::vector<AG_OB *> &obs) {
  AG_LIST *list = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST));
  for (AG_OB *ob : obs) EXPECT_EQ(ag_list_add(list, ob, 1), 0);
  return ObPtr(list);
}

AG_CURVE *LineCurve(const Vec &P0, const Vec &P1) {
  return MakeCurve(2, {MakeLine(2, P0, P1, 0, 1)});
}

TEST(ObToCrv, SplineBecomesOneSpanPieces) {
  SplinePtr bs(MakeSpline(2, 2, {0, 0, 1, 2, 3, 3}, {0, 0, 1, 2, 2, 0, 3, 1, 4, 0}));
  ASSERT_TRUE(bs);
  AG_CURVE *raw = nullptr;
  ASSERT_EQ(ag_ob_to_crv(bs.get(), &raw), 0);
  CurvePtr crv(raw);
  EXPECT_EQ(crv->nbs, 3);
  AG_SPLINE *x = crv->bs0;
  for (int i = 0; i < 3; i++, x = x->next) {
    EXPECT_EQ(x->n, 1) << i;
    EXPECT_EQ(*x->node0->t, i);
  }
  EXPECT_EQ(x, crv->bs0);
  for (int i = 0; i <= 30; i++) {
    const double t = i / 10.0;
    EXPECT_LT(Distance(KernelPoint(crv.get(), 2, t), KernelPoint(bs.get(), 2, t)), 1e-14) << t;
  }
}

TEST(ObToCrv, ListsChainEndToEnd) {
  struct Case {
    const char *name;
    Vec a0, a1, b0, b1;
    int code;
  } cases[] = {
      {"in order", {0, 0}, {1, 0}, {1, 0}, {1, 1}, 0},
      {"second reversed", {0, 0}, {1, 0}, {1, 1}, {1, 0}, 0},
      {"first reversed", {1, 0}, {0, 0}, {1, 0}, {1, 1}, 0},
      {"both reversed", {1, 0}, {0, 0}, {1, 1}, {1, 0}, 0},
      {"a gap of 1e-5", {0, 0}, {1, 0}, {1 + 1e-5, 0}, {1, 1}, -3},
  };
  for (const Case &k : cases) {
    ObPtr list = ListOf({LineCurve(k.a0, k.a1), LineCurve(k.b0, k.b1)});
    AG_CURVE *raw = nullptr;
    ASSERT_EQ(ag_ob_to_crv(list.get(), &raw), k.code) << k.name;
    CurvePtr crv(raw);
    if (k.code != 0) {
      EXPECT_EQ(raw, nullptr);
      continue;
    }
    EXPECT_EQ(crv->nbs, 2) << k.name;
    EXPECT_EQ(crv->form, 0) << k.name;
    // One chain through the corner (1, 0) ending at (1, 1) or starting
    // there.
    Vec S(2), E(2);
    ag_crv_end_pt(crv.get(), 0, S.data());
    ag_crv_end_pt(crv.get(), 1, E.data());
    const bool forward = S == Vec({0, 0}) && E == Vec({1, 1});
    const bool backward = S == Vec({1, 1}) && E == Vec({0, 0});
    EXPECT_TRUE(forward || backward) << k.name;
    double dom[2];
    ASSERT_EQ(ag_crv_domain(crv.get(), dom), 0);
    EXPECT_NEAR(dom[1] - dom[0], 2.0, 1e-15) << k.name;
  }
}

TEST(ObToCrv, RefusedInputs) {
  // A closed first member, even alone.
  AG_SPLINE *loop = MakeSpline(2, 1, {0, 1, 2, 3}, {0, 0, 1, 0, 1, 1, 0, 0});
  ObPtr closed = ListOf({MakeCurve(2, {loop}, 1)});
  AG_CURVE *crv = nullptr;
  EXPECT_EQ(ag_ob_to_crv(closed.get(), &crv), -3);
  EXPECT_EQ(crv, nullptr);
  ObPtr empty = ListOf({});
  EXPECT_EQ(ag_ob_to_crv(empty.get(), &crv), -3);
  AG_CP_LIST *cpl = nullptr;
  const double pts[] = {0, 0, 1, 1};
  ASSERT_EQ(ag_con_cp_list(2, 2, pts, &cpl), 0);
  ObPtr points(cpl);
  EXPECT_EQ(ag_ob_to_crv(points.get(), &crv), -3);
  EXPECT_EQ(ag_ob_to_crv(nullptr, &crv), -2);
  EXPECT_EQ(ag_ob_to_crv(points.get(), nullptr), -1);
  // Pieces of a curve that do not meet: not one chain.
  CurvePtr apart(MakeCurve(2, {MakeLine(2, {0, 0}, {1, 0}, 0, 1), MakeLine(2, {5, 5}, {6, 5}, 1, 2)}));
  EXPECT_EQ(ag_ob_to_crv(apart.get(), &crv), -9);
  AG_SPLINE *bs = nullptr;
  EXPECT_EQ(ag_ob_to_bs(apart.get(), &bs), -3);
  EXPECT_EQ(bs, nullptr);
}

TEST(ObToBs, KinkedCurveIsKeptWithCodeOne) {
  // A line, then a quadratic arc that leaves it at a right angle.
  CurvePtr crv(MakeCurve(2, {MakeLine(2, {0, 0}, {1, 0}, 0, 1),
                             MakeSpline(2, 2, {1, 1, 2, 2}, {1, 0, 1, 1, 2, 1})}));
  ASSERT_EQ(ag_check_enabled(), 1);
  AG_SPLINE *raw = nullptr;
  ASSERT_EQ(ag_ob_to_bs(crv.get(), &raw), 1);
  SplinePtr bs(raw);
  EXPECT_EQ(bs->m, 2);
  EXPECT_EQ(bs->next, bs.get());
  for (int i = 0; i <= 20; i++) {
    const double t = i / 10.0;
    EXPECT_LT(Distance(KernelPoint(bs.get(), 2, t), KernelPoint(crv.get(), 2, t)), 1e-14) << t;
  }
  // The same through a list, with checking off: code 0.
  ag_check_off();
  ObPtr list = ListOf({ag_crv_copy(crv.get(), nullptr)});
  AG_SPLINE *other = nullptr;
  EXPECT_EQ(ag_ob_to_bs(list.get(), &other), 0);
  ag_check_on();
  SplinePtr keep(other);
  ASSERT_TRUE(other);
  EXPECT_LT(Distance(KernelPoint(other, 2, 1.5), KernelPoint(crv.get(), 2, 1.5)), 1e-14);
}

/* A trimmed edge of the 3D line P0 P1 (none when P0 is empty) with a 2D
 * parameter line, appended to the ring of next (or alone). */
AG_TEDGE *Edge(AG_TEDGE *next, const Vec &P0, const Vec &P1, int revedge, AG_TEDGE *twin = nullptr) {
  AG_CURVE *edge = P0.empty() ? nullptr : MakeCurve(3, {MakeLine(3, P0, P1, 0, 1)});
  AG_CURVE *pedge = MakeCurve(2, {MakeLine(2, {0, 0}, {1, 0}, 0, 1)});
  return ag_bld_te(next, nullptr, nullptr, edge, 0, revedge, -1, 1, pedge, 0, twin);
}

TEST(ObToCrv, ReversedTrimmedEdge) {
  AG_TEDGE *te = Edge(nullptr, {0, 0, 0}, {1, 2, 2}, 1);
  ObPtr keep(te);
  AG_CURVE *raw = nullptr;
  ASSERT_EQ(ag_ob_to_crv(te, &raw), 0);
  CurvePtr crv(raw);
  Vec S(3), E(3);
  ag_crv_end_pt(crv.get(), 0, S.data());
  ag_crv_end_pt(crv.get(), 1, E.data());
  EXPECT_EQ(S, (Vec{1, 2, 2}));
  EXPECT_EQ(E, (Vec{0, 0, 0}));
  AG_SPLINE *bs = nullptr;
  ASSERT_EQ(ag_ob_to_bs(te, &bs), 0);
  SplinePtr spline(bs);
  ag_bs_end_pt(bs, 0, S.data());
  EXPECT_EQ(S, (Vec{1, 2, 2}));
  HeapNurb n;
  ASSERT_EQ(AF_ConvertAG_ObjectToNurb(te, &n.n), 0);
  double P[3];
  AF_EvNurbStart(&n.n, P);
  EXPECT_EQ(Vec(P, P + 3), (Vec{1, 2, 2}));
  // An edge with no 3D curve of its own takes its twin's.
  AG_TEDGE *twin = Edge(nullptr, {}, {}, 0, te);
  ObPtr keep_twin(twin);
  HeapNurb m;
  ASSERT_EQ(AF_ConvertAG_ObjectToNurb(twin, &m.n), 0);
  AF_EvNurbStart(&m.n, P);
  EXPECT_EQ(Vec(P, P + 3), (Vec{0, 0, 0}));
  twin->twin = te->twin = nullptr;
}

TEST(ObToCrv, BoundaryPassesOverSeamsAndBareEdges) {
  // A, a seam pair, a singular edge without curve or twin, then B.
  AG_TEDGE *a = Edge(nullptr, {0, 0, 0}, {1, 0, 0}, 0);
  AG_TEDGE *s1 = Edge(a, {1, 0, 0}, {1, 1, 0}, 0);
  Edge(a, {}, {}, 1, s1);
  Edge(a, {}, {}, 0);
  Edge(a, {1, 0, 0}, {2, 0, 0}, 0);
  ObPtr loop(ag_bld_bnd(nullptr, nullptr, nullptr, 0, a));
  ASSERT_TRUE(loop);
  AG_CURVE *raw = nullptr;
  ASSERT_EQ(ag_ob_to_crv(loop.get(), &raw), 0);
  CurvePtr crv(raw);
  EXPECT_EQ(crv->nbs, 2);
  Vec S(3), E(3);
  ag_crv_end_pt(crv.get(), 0, S.data());
  ag_crv_end_pt(crv.get(), 1, E.data());
  EXPECT_EQ(S, (Vec{0, 0, 0}));
  EXPECT_EQ(E, (Vec{2, 0, 0}));
  // The boundary as an in-house curve: the two lines joined.
  HeapNurb n;
  ASSERT_EQ(AF_ConvertAG_ObjectToNurb(loop.get(), &n.n), 0);
  double P[3];
  AF_EvNurbEnd(&n.n, P);
  EXPECT_EQ(Vec(P, P + 3), (Vec{2, 0, 0}));
}

}  // namespace
