// Twin links between trimmed edges: domain positions, 3D directions of
// parameter directions, relative edge directions, the twin revedge, the
// tolerance clamp, and ag_te_make_twins on two unit squares sharing a side
// (checked by sampling the loser's p-curve against the kept edge).
#include <gtest/gtest.h>
#include <math.h>
#include <vector>
#include "ag/ag.h"
#include "ag/ag_te_join.h"
#include "ag_test_util.h"
#include "topo_fixtures.h"

namespace {

// The edge of a face whose 3D midpoint has x = 1 (the shared side).
AG_TEDGE *SideAtX1(AG_FACE *f) {
  for (AG_TEDGE *te : FaceEdges(f)) {
    double d[2], P[3];
    ag_crv_domain(te->edge, d);
    ag_eval1_0(0.5 * (d[0] + d[1]), te->edge, P);
    if (fabs(P[0] - 1) < 1e-12 && fabs(P[1] - 0.5) < 1e-12) return te;
  }
  return nullptr;
}

struct Pair {
  FacePtr A, B;
  AG_TEDGE *a, *b;
};

// Unit squares [0,1]^2 and [1,2] x [0,1] in z = 0, both normals +z.
Pair Squares() {
  Pair p{FacePtr(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0})),
         FacePtr(QuadFace({1, 0, 0}, {2, 0, 0}, {1, 1, 0})), nullptr, nullptr};
  p.a = SideAtX1(p.A.get());
  p.b = SideAtX1(p.B.get());
  return p;
}

// Largest distance between the loser's p-curve image on its surface and
// the kept edge at the matching parameter (negated for revedge 1).
double TwinGap(AG_TEDGE *lose) {
  AG_FACE *f = ag_te_face(lose);
  AG_CURVE *K = lose->twin->edge;
  double d[2], gap = 0;
  ag_crv_domain(lose->pedge, d);
  for (int i = 0; i <= 16; i++) {
    const double t = d[0] + (d[1] - d[0]) * i / 16.0;
    double uv[2], S[3], E[3];
    ag_eval1_0(t, lose->pedge, uv);
    ag_eval2_0(uv[0], uv[1], f->srf, S);
    ag_eval1_0(lose->revedge ? -t : t, K, E);
    gap = fmax(gap, ag_v_dist(S, E, 3));
  }
  return gap;
}

}  // namespace

TEST(TeTwin, TInsideTable) {
  AG_CURVE *c = LineCurve({0, 0, 0}, {1, 0, 0}, 2, 3);
  struct {
    double t;
    int want;
  } rows[] = {{1, -1}, {2 + 5e-11, -1}, {2.5, 0}, {3 - 1e-9, 0}, {3 - 5e-11, 1}, {4, 1}};
  for (auto &r : rows) EXPECT_EQ(ag_crv_t_inside(r.t, c), r.want) << r.t;
  EXPECT_EQ(ag_crv_t_inside(0.5, nullptr), 2);
  ag_db_crv(&c);

  // An edge without its own curve answers on its twin's edge; without
  // either, on its p-curve.
  ShellPtr cube(CubeShell());
  for (AG_TEDGE *te : ShellEdges(cube.get())) {
    if (te->edge) continue;
    EXPECT_EQ(ag_te_t_inside(0.5, te), 0);
    EXPECT_EQ(ag_te_t_inside(1.0, te), 1);
    break;
  }
  FacePtr apex(ApexFace());
  AG_TEDGE *sing = nullptr;
  for (AG_TEDGE *te : FaceEdges(apex.get()))
    if (!te->edge) sing = te;
  ASSERT_NE(sing, nullptr);
  EXPECT_EQ(ag_te_t_inside(0.0, sing), -1);
  EXPECT_EQ(ag_te_t_inside(0.25, sing), 0);
  EXPECT_EQ(ag_te_t_inside(0.0, nullptr), 2);
}

TEST(TeTwin, UvDir3d) {
  AG_SURFACE *S = PlanePatch({1, 1, 1}, {3, 1, 1}, {1, 4, 1});  // Su (2,0,0), Sv (0,3,0)
  const double uv[2] = {0.5, 0.25}, duv[2] = {1, 1};
  double P[3], dir[3];
  ASSERT_EQ(ag_srf_uv_dir_3d(S, uv, duv, P, dir), 1);
  const double want[3] = {2 / sqrt(13.0), 3 / sqrt(13.0), 0};
  const double wantP[3] = {2, 1.75, 1};
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(dir[i], want[i], 1e-14);
    EXPECT_NEAR(P[i], wantP[i], 1e-14);
  }
  const double zero[2] = {0, 0};
  EXPECT_EQ(ag_srf_uv_dir_3d(S, uv, zero, nullptr, dir), 0);
  EXPECT_EQ(ag_srf_uv_dir_3d(nullptr, uv, duv, P, dir), 0);
  ag_ob_delete_as(&S);
}

TEST(TeTwin, RelDirAndTwinRevedge) {
  // Rows: face flipnorms and revedges of A and B; the relative direction
  // and the revedge B needs as A's twin.
  struct {
    int fA, rA, fB, rB, rel, twin_rev;
  } rows[] = {
      {0, 0, 0, 0, -1, 1}, {1, 0, 0, 0, 1, 0}, {0, 1, 0, 0, 1, 0},
      {1, 1, 1, 0, 1, 0},  {0, 0, 1, 1, -1, 0}, {1, 0, 1, 0, -1, 1},
  };
  for (auto &r : rows) {
    Pair p = Squares();
    ASSERT_TRUE(p.a && p.b);
    p.A->flipnorm = r.fA;
    p.B->flipnorm = r.fB;
    p.a->revedge = r.rA;
    p.b->revedge = r.rB;
    EXPECT_EQ(ag_te_rel_dir(p.a, p.b), r.rel);
    p.a->twin = p.b;
    EXPECT_EQ(ag_te_twin_revedge(p.a), r.twin_rev);
    p.a->twin = nullptr;
  }
  // The cube fixture's owners (revedge 0) have twins with revedge 1.
  ShellPtr cube(CubeShell());
  for (AG_TEDGE *te : ShellEdges(cube.get()))
    if (te->edge && te->twin) {
      EXPECT_EQ(ag_te_twin_revedge(te), te->twin->revedge);
    }
}

TEST(TeTwin, TolClamp) {
  struct {
    double in, out;
  } rows[] = {{0, 0},       {2e-15, 0},   {2.220446049250313e-15, 1e-6},
              {5e-7, 1e-6}, {1e-6, 1e-6}, {1e-3, 1e-3}};
  for (auto &r : rows) EXPECT_EQ(ag_te_tol_clamp(r.in), r.out) << r.in;
}

TEST(TeTwin, MakeTwinsKeeper) {
  // e_tol of A and B, whether A's edge is raised in degree, and who keeps.
  struct {
    double eA, eB;
    bool raiseA;
    bool keepA;
  } rows[] = {
      {1e-4, 0, false, false},  // the exact edge wins
      {0, 1e-4, true, true},    // exact beats cheaper
      {0, 0, false, true},      // tie: A
      {0, 0, true, false},      // fewer spans and lower degree: B
      {1e-5, 1e-5, false, true},
  };
  for (auto &r : rows) {
    Pair p = Squares();
    p.a->e_tol = r.eA;
    p.b->e_tol = r.eB;
    if (r.raiseA) ag_bs_elevate_bez(p.a->edge->bs0);
    int status = 0;
    AG_TEDGE *keep = ag_te_make_twins(p.a, p.b, 1e-6, 0, &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(keep, r.keepA ? p.a : p.b);
    AG_TEDGE *lose = keep == p.a ? p.b : p.a;
    EXPECT_EQ(p.a->twin, p.b);
    EXPECT_EQ(p.b->twin, p.a);
    EXPECT_NE(keep->edge, nullptr);
    EXPECT_EQ(lose->edge, nullptr);
    EXPECT_EQ(lose->revedge, 1);  // same normals: the twin runs against it
    EXPECT_EQ(lose->e_tol, ag_te_tol_clamp(r.eA + r.eB));
    EXPECT_LT(TwinGap(lose), 1e-12);
    EXPECT_EQ(keep->gcon, 1);  // coplanar squares meet smoothly
    EXPECT_EQ(lose->gcon, 1);
    EXPECT_EQ(ag_check(p.A.get()), 0);
    EXPECT_EQ(ag_check(p.B.get()), 0);
  }
}

TEST(TeTwin, MakeTwinsTolerancesAndDomains) {
  Pair p = Squares();
  p.a->e_tol = 1e-15;  // exact, kept; clamped to 0
  p.b->e_tol = 5e-7;   // becomes 1e-6
  // The kept edge over [3, 5]: the loser's p-curve must take [-5, -3].
  ag_crv_reparam(p.a->edge, 3, 5);
  ag_crv_reparam(p.a->pedge, 3, 5);
  int status = 0;
  ASSERT_EQ(ag_te_make_twins(p.a, p.b, 1e-6, 0, &status), p.a);
  EXPECT_EQ(p.a->e_tol, 0.0);
  EXPECT_EQ(p.a->pe_tol, 0.0);
  EXPECT_EQ(p.b->e_tol, 1e-6);
  EXPECT_EQ(p.b->pe_tol, 0.0);  // 0 + 1e-15 + 0
  double d[2];
  ag_crv_domain(p.b->pedge, d);
  EXPECT_DOUBLE_EQ(d[0], -5);
  EXPECT_DOUBLE_EQ(d[1], -3);
  EXPECT_LT(TwinGap(p.b), 1e-12);
  EXPECT_EQ(ag_check(p.B.get()), 0);

  // Refused: a missing or shared edge links nothing.
  Pair q = Squares();
  EXPECT_EQ(ag_te_make_twins(q.a, q.a, 1e-6, 0, &status), nullptr);
  EXPECT_EQ(ag_te_make_twins(q.a, nullptr, 1e-6, 0, &status), nullptr);
  EXPECT_EQ(q.a->twin, nullptr);
}

TEST(TeTwin, PcrvToTwinInteriorKnot) {
  // The loser's edge and p-curve carry a knot at 0.3; its edge point there,
  // (1, 0.7, 0), has its foot at 0.7 on the kept edge, so the knot moves
  // to -0.7 on the reversed p-curve over [-1, 0].
  Pair p = Squares();
  int status = 0;
  ASSERT_EQ(ag_kn_insert(0.3, 1, p.b->edge->bs0, 1e-10), 1);
  ASSERT_EQ(ag_kn_insert(0.3, 1, p.b->pedge->bs0, 1e-10), 1);
  p.b->e_tol = 1e-4;  // A (exact) keeps
  ASSERT_EQ(ag_te_make_twins(p.a, p.b, 1e-6, 0, &status), p.a);
  ASSERT_EQ(status, 0);
  AG_SPLINE *bs = p.b->pedge->bs0;
  EXPECT_DOUBLE_EQ(*bs->node0->t, -1);
  EXPECT_DOUBLE_EQ(*bs->noden->t, 0);
  EXPECT_NEAR(*bs->node0->next->t, -0.7, 1e-12);
  EXPECT_LT(TwinGap(p.b), 1e-12);
  EXPECT_EQ(ag_check(p.B.get()), 0);
}
