// Monotone p-curves: pieces cut where u or v turns with the curve left in
// place (sampled before and after), polygons refined until monotone,
// junction gaps closed by their rules with codes, bridges along collapsed
// sides; and the loop utilities built on them (monotone loops, loop
// inside loop).
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "ag/ag_entry.h"
#include "spline_fixtures.h"
#include "topo_fixtures.h"

namespace {

struct TeDeleter {
  void operator()(AG_TEDGE *te) const { ag_db_tes(&te); }
};
typedef std::unique_ptr<AG_TEDGE, TeDeleter> TeRing;

/* A lone edge without 3D curve on the p-curve crv (mono 0). */
AG_TEDGE *PEdge(AG_CURVE *crv, AG_TEDGE *before = nullptr) {
  return ag_bld_te(before, nullptr, nullptr, nullptr, 0, 0, -1, 0, crv, 0, nullptr);
}

std::vector<std::array<double, 2>> Samples(AG_CURVE *crv) {
  double d[2];
  ag_domain(crv, d);
  std::vector<std::array<double, 2>> out;
  for (int k = 0; k <= 40; k++) {
    std::array<double, 2> P;
    ag_eval1_0(d[0] + (d[1] - d[0]) * k / 40, crv, P.data());
    out.push_back(P);
  }
  return out;
}

/* Every piece's control polygon runs one way in u and in v. */
void ExpectMonotone(AG_CURVE *crv) {
  AG_SPLINE *bs = crv->bs0;
  for (int i = 0; i < crv->nbs; i++, bs = bs->next) {
    for (int c = 0; c < 2; c++) {
      bool up = false, down = false;
      for (AG_CNODE *nd = bs->node0; nd->next && nd->next->Pw; nd = nd->next) {
        const double d = nd->next->Pw[c] - nd->Pw[c];
        up = up || d > 1e-10;
        down = down || d < -1e-10;
      }
      EXPECT_FALSE(up && down) << "piece " << i << " coordinate " << c;
    }
  }
}

TEST(EdgePass, PiecesCutWhereTheyTurn) {
  struct Row {
    const char *name;
    AG_SPLINE *bs;
    int pieces;
    double cut;  // the first piece's end, or NAN
  } rows[] = {
      {"line", MakeLine(2, {0, 0}, {1, 2}, 0, 1), 1, NAN},
      // u rises to its apex 1 at s = 0.5, then falls.
      {"quadratic apex", MakeSpline(2, 2, {0, 0, 1, 1}, {0, 0, 2, 1, 0, 2}), 2, 0.5},
      // Monotone curve, mixed polygon: refined, not cut.
      {"cubic refined", MakeSpline(2, 3, {0, 0, 0, 1, 2, 2, 2}, {0, 0, 2, 1, 1.9, 2, 4, 3, 6, 4}),
       1, NAN},
      // A degree-1 zigzag in v turns at its knot.
      {"polyline", MakeSpline(2, 1, {0, 1, 2}, {0, 0, 1, 1, 2, 0}), 2, 1.0},
      // Two rational quarter circles from (1, 0) over (0, 1) to (-1, 0):
      // v rises, then falls from the double knot on.
      {"rational half circle",
       MakeSpline(2, 2, {0, 0, 1, 1, 2, 2},
                  {1, 0, 1, 1, 1, sqrt(0.5), 0, 1, 1, -1, 1, sqrt(0.5), -1, 0, 1}, 1),
       2, 1.0},
  };
  for (Row &r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_NE(r.bs, nullptr);
    AG_CURVE *crv = MakeCurve(2, {r.bs});
    const auto before = Samples(crv);
    TeRing te(PEdge(crv));
    int status = 0;
    EXPECT_EQ(ag_sh_edge_pass(te.get(), te.get(), nullptr, &status), te.get());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(te->mono, 1);
    EXPECT_EQ(te->pedge->nbs, r.pieces);
    if (!isnan(r.cut)) {
      double d[2];
      ag_domain(te->pedge->bs0, d);
      EXPECT_NEAR(d[1], r.cut, 1e-12);
    }
    ExpectMonotone(te->pedge);
    const auto after = Samples(te->pedge);
    for (size_t k = 0; k < before.size(); k++) {
      EXPECT_NEAR(before[k][0], after[k][0], 1e-12);
      EXPECT_NEAR(before[k][1], after[k][1], 1e-12);
    }
  }
}

TEST(EdgePass, JunctionGapsClosedByTheirRules) {
  struct Row {
    const char *name;
    std::vector<double> b0, b1;  // the second p-curve's ends
    double gap_u;                // where the junction's u ends up
    int code;
  } rows[] = {
      // b's first leg runs along u = const: E moves onto it.
      {"iso start", {1 + 5e-7, 0}, {1 + 5e-7, 1}, 1 + 5e-7, 3},
      // Neither leg iso in u: both meet halfway.
      {"midpoint", {1 + 5e-7, 0}, {2, 1}, 1 + 2.5e-7, 3},
      {"tiny", {1 + 1e-15, 0}, {2, 1}, 1 + 0.5e-15, 1},
      {"wide", {1.5, 0}, {2, 1}, 1.25, 10},
      {"met", {1, 0}, {2, 1}, 1, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    AG_TEDGE *a = PEdge(LineCurve({0, 0}, {1, 0}, 0, 1));
    PEdge(LineCurve(r.b0, r.b1, 1, 2), a);
    TeRing ring(a);
    EXPECT_EQ(ag_te_run_gap(a, a->next, nullptr, 0), r.code);
    double E[2], B[2];
    ag_crv_end_pt(a->pedge, 1, E);
    ag_crv_end_pt(a->next->pedge, 0, B);
    EXPECT_NEAR(E[0], r.gap_u, 1e-15);
    EXPECT_EQ(E[0], B[0]);
    EXPECT_EQ(E[1], B[1]);
  }
  EXPECT_EQ(ag_te_run_gap(nullptr, nullptr, nullptr, 0), -1);
}

TEST(EdgePass, JunctionsMovedOffTheirEdgesWidenTheirTolerances) {
  // Two edges of a box face meeting at a corner, each with its 3D curve;
  // the second's p-curve start moved 5e-7 back along the first one's run, so
  // that the junction is closed halfway: each p-curve end then lies
  // 2.5e-7 (in the face's unit parameters) off its 3D curve, and each
  // tedge must report a tolerance that covers it.
  const double c[3] = {0, 0, 0}, E[3] = {1, 1, 1};
  AG_SHELL *sh = nullptr;
  ASSERT_EQ(ag_con_box_xyz(c, E, &sh), 0);
  AG_FACE *f = sh->f;
  AG_TEDGE *a = f->ob->te0, *b = a->next;
  ASSERT_TRUE(ag_te_edge(a) && ag_te_edge(b));
  ASSERT_EQ(a->pe_tol, 0.0);
  double a0[2], a1[2];
  ag_crv_end_pt(a->pedge, 0, a0);
  ag_crv_end_pt(a->pedge, 1, a1);
  const int run = fabs(a1[0] - a0[0]) > fabs(a1[1] - a0[1]) ? 0 : 1;
  AG_SPLINE *bs = b->pedge->bs0;
  bs->node0->Pw[run] -= (a1[run] > a0[run] ? 1 : -1) * 5e-7;
  ag_bs_changed(bs);
  ag_crv_changed(b->pedge);
  EXPECT_EQ(ag_te_run_gap(a, b, f->srf, 0), 3);
  for (AG_TEDGE *te : {a, b}) {
    double d[2], uv[2], S[3], P[3];
    ag_domain((AG_OB *)te->pedge, d);
    const bool at_end = te == a;
    ASSERT_GE(at_end ? ag_eval1_0_left(d[1], (AG_OB *)te->pedge, uv)
                     : ag_eval1_0(d[0], (AG_OB *)te->pedge, uv), 0);
    ASSERT_GE(at_end ? ag_eval1_0_left(d[1], (AG_OB *)te, P) : ag_eval1_0(d[0], (AG_OB *)te, P), 0);
    ASSERT_GE(ag_eval2_0(uv[0], uv[1], f->srf, S), 0);
    const double gap = ag_v_dist(S, P, 3);
    EXPECT_NEAR(gap, 2.5e-7, 1e-12);
    EXPECT_GE(te->pe_tol, gap);
    EXPECT_EQ(ag_check(te), 0);
  }
  ag_ob_delete_as(&sh);
}

TEST(EdgePass, BridgeAlongACollapsedSide) {
  FacePtr apex(ApexFace());  // its v = 1 side is a pole
  AG_TEDGE *a = PEdge(LineCurve({0.2, 0}, {0.2, 1}, 0, 1));
  PEdge(LineCurve({0.8, 1}, {0.8, 0}, 1, 2), a);
  TeRing ring(a);
  int status = 0;
  ag_sh_edge_pass(a, a->next, apex->srf, &status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(a->next->next->next, a);
  AG_TEDGE *bridge = a->next;
  EXPECT_EQ(bridge->edge, nullptr);
  EXPECT_EQ(bridge->mono, 1);
  double P[2], Q[2], d[2];
  ag_crv_end_pt(bridge->pedge, 0, P);
  ag_crv_end_pt(bridge->pedge, 1, Q);
  ag_domain(bridge->pedge, d);
  EXPECT_EQ(P[0], 0.2);
  EXPECT_EQ(Q[0], 0.8);
  EXPECT_EQ(d[0], 0.2);
  EXPECT_EQ(d[1], 0.8);
  for (AG_TEDGE *te : {a, bridge, bridge->next}) EXPECT_EQ(te->mono, 1);
}

/* A square loop of straight p-curves on the quad face's [0, 1]^2, counter-
 * clockwise (outer) or clockwise (hole), shifted by (du, dv) and scaled by
 * s about the square's centre. */
AG_BOUNDARY *Square(AG_FACE *face, int btype, double s, double du, double dv) {
  const double c[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
  AG_TEDGE *first = nullptr;
  for (int k = 0; k < 4; k++) {
    const int i = btype ? 4 - k : k, j = btype ? 3 - k : k + 1;
    const auto at = [&](int n, int x) { return 0.5 + s * (c[n][x] - 0.5) + (x ? dv : du); };
    AG_TEDGE *te = PEdge(LineCurve({at(i, 0), at(i, 1)}, {at(j, 0), at(j, 1)}, k, k + 1), first);
    if (!first) first = te;
  }
  AG_BOUNDARY *bnd = ag_bld_bnd(nullptr, nullptr, face, btype, first);
  ag_bnd_set_box(bnd);
  return bnd;
}

TEST(EdgePass, LoopsMonotoneAndNested) {
  FacePtr face(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  AG_BOUNDARY *outer = Square(face.get(), 0, 1, 0, 0);
  struct Row {
    const char *name;
    int btype;
    double s, du, dv;
    int inside;
  } rows[] = {
      {"hole inside", 1, 0.5, 0, 0, 1},
      {"hole on the outer box", 1, 1, 1e-12, 0, 1},
      {"hole across", 1, 0.5, 0.6, 0, 0},
      {"outer inside", 0, 0.5, 0.1, 0.1, 1},
      {"far away", 0, 0.5, 3, 3, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    AG_BOUNDARY *a = Square(face.get(), r.btype, r.s, r.du, r.dv);
    int status = 0;
    EXPECT_EQ(ag_bnd_in_bnd(a, outer, &status), r.inside);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(a->te0->mono, 1);
    ag_db_bnd(&a);
  }
  int status = 0;
  EXPECT_EQ(ag_bnd_make_mono(outer, &status), 0);  // already monotone
  face->ob->te0->mono = 0;
  EXPECT_EQ(ag_face_make_mono(face.get(), &status), 1);
  EXPECT_EQ(face->ob->te0->mono, 1);
  ag_db_bnd(&outer);
}

}  // namespace
