/* test_ssx_step3.cpp: the third surface/surface step on work records the
 * tests drive through steps 1 to 3: a line crossing an interior side of A
 * leaves one end in each of the two pairs with opposite codes, the
 * surface boundary gives +-2, every end's tangent and parameter
 * directions agree with both surfaces; a crossing at a corner of both
 * surfaces is one kind-1 boundary point filed around it with a pair of
 * refined ends, near-misses of 2e-7 give the point but no ends, a
 * touching contact point swallows the ends; the apex of a cone on a plane
 * and the common apex of two cones give one pole end per branch. */
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <vector>

#include "ag/ag.h"
#include "ag_sbx_grid.h"
#include "analytic_fixtures.h"
#include "srf_fixtures.h"
#include "ssx_step_fixtures.h"
#include "xss_fixtures.h"

namespace {

/* Steps 1 to 3 on a work record. */
struct S3Run {
  SsxRun run;
  AG_XSS_HEADER *xh = nullptr;
  int counter = 1;
  S3Run(const SrfSpec &a, const SrfSpec &b, bool step3 = true) : run(a, b) {
    if (!run.ok) return;
    xh = ag_bld_xssh(run.A(), run.B(), run.tol, 1e-6, nullptr, nullptr, nullptr);
    ag_ssx_step1(&run.w, run.tol, &run.status);
    ag_xss_free_stack(&run.w.xcache);
    ag_ssx_step2(&run.w, xh, run.tol, &counter, &run.status);
    if (step3) ag_ssx_step3(&run.w, run.tol, &counter, &run.status);
  }
  ~S3Run() { ag_ob_delete_as(&xh); }
  template <typename F>
  void Pairs(F f) const {
    for (AG_SBX_PATCH *g = run.w.patches; g; g = g->next == run.w.patches ? nullptr : g->next)
      for (AG_SBX_PAIR *p = g->pairs; p; p = p->next == g->pairs ? nullptr : p->next) f(p);
  }
  /* Ends near P in the pairs' rings (with their pairs) and in work->ends. */
  std::vector<AG_SSX_END *> EndsAt(const double *P, bool loose) const {
    std::vector<AG_SSX_END *> v;
    auto take = [&](AG_SSX_END *r) {
      for (AG_SSX_END *e = r; e; e = e->next == r ? nullptr : e->next)
        if (ag_v_dist(e->P, P, 3) < 1e-6) v.push_back(e);
    };
    if (loose) take(run.w.ends);
    else Pairs([&](AG_SBX_PAIR *p) { take(p->ends); });
    return v;
  }
  int PnodesAt(const double *P, int *kind, int *id) const {
    int n = 0;
    Pairs([&](AG_SBX_PAIR *p) {
      for (AG_SSX_PNODE *b = p->bpts; b; b = b->next == p->bpts ? nullptr : b->next)
        if (ag_v_dist(b->PA, P, 3) < 1e-6) {
          n++;
          *kind = b->kind;
          *id = b->id;
        }
    });
    return n;
  }
};

/* The flat bicubic z = 0 over [0, 3]^2 in 3 x 3 spans, no analytic type. */
SrfSpec S3Floor() {
  const double g[6] = {0, 1.0 / 3, 1, 2, 8.0 / 3, 3};
  return GridSpec(3, 3, 3, {0, 1, 2, 3}, {0, 1, 2, 3},
                  [&](int i, int j) { return std::vector<double>{g[i], g[j], 0}; });
}
/* A vertical bilinear wall through the line y = y0 + k x, z in [-1, 1]. */
SrfSpec S3Wall(double y0, double k) {
  return GridSpec(3, 1, 1, {0, 1}, {0, 1}, [&](int i, int j) {
    const double x = -0.5 + 4.0 * i;
    return std::vector<double>{x, y0 + k * x, -1.0 + 2.0 * j};
  });
}

/* T is unit(nB x nA) and (du, dv) map onto T on both surfaces. */
void S3CheckEnd(const S3Run &r, const AG_SSX_END *e) {
  double PA[3], NA[3], PB[3], NB[3], T[3], Su[3], Sv[3], S[3];
  ag_eval_srf_nrm_d1(e->A.uv[0], e->A.uv[1], r.run.A(), PA, NA);
  ag_eval_srf_nrm_d1(e->B.uv[0], e->B.uv[1], r.run.B(), PB, NB);
  ag_v_cross(NB, NA, T);
  ag_v_scale(1.0 / ag_v_len(T, 3), T, T, 3);
  EXPECT_NEAR(ag_v_dot(T, e->T, 3), 1.0, 1e-9);
  for (int s = 0; s < 2; s++) {
    const AG_SSX_END_SRF &q = s == 0 ? e->A : e->B;
    ag_eval_srf_d1(q.uv[0], q.uv[1], s == 0 ? r.run.A() : r.run.B(), S, Su, Sv);
    double d[3];
    for (int i = 0; i < 3; i++) d[i] = q.duv[0] * Su[i] + q.duv[1] * Sv[i];
    EXPECT_NEAR(ag_v_dot(d, e->T, 3) / ag_v_len(d, 3), 1.0, 1e-9) << "surface " << s;
  }
}

TEST(SsxStep3, InteriorSideGivesOppositeEndsAndTheBoundaryTwos) {
  S3Run r(S3Floor(), S3Wall(1.3, 0.2));
  ASSERT_TRUE(r.run.ok);
  ASSERT_EQ(r.run.status, 0);
  // x = 1: the side shared by A's patches (0, 1) and (1, 1).
  const double X[3] = {1, 1.5, 0};
  std::vector<AG_SSX_END *> e = r.EndsAt(X, false);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_NE(e[0]->pair, e[1]->pair);
  EXPECT_EQ(e[0]->id, e[1]->id);
  EXPECT_EQ(abs(e[0]->code), 1);
  EXPECT_EQ(e[0]->code, -e[1]->code);
  for (AG_SSX_END *x : e) S3CheckEnd(r, x);
  // Where the line leaves A's domain (x = 0 and x = 3): one end of code +-2.
  for (double x : {0.0, 3.0}) {
    const double Y[3] = {x, 1.3 + 0.2 * x, 0};
    std::vector<AG_SSX_END *> b = r.EndsAt(Y, false);
    ASSERT_EQ(b.size(), 1u) << x;
    EXPECT_EQ(abs(b[0]->code), 2) << x;
    S3CheckEnd(r, b[0]);
  }
  EXPECT_EQ(r.run.w.ends, nullptr);
}

/* A vertical bicubic wall of 2 x 2 spans through (1, 1, 0) along (0.5, 1,
 * 0), its interior corner there: s in [-1, 1] along the line, z in
 * [-1, 1]. */
SrfSpec S3CornerWall() {
  const double g[5] = {-1, -2.0 / 3, 0, 2.0 / 3, 1};
  return GridSpec(3, 3, 3, {-1, 0, 1}, {-1, 0, 1}, [&](int i, int j) {
    return std::vector<double>{1 + 0.5 * g[i], 1 + g[i], g[j]};
  });
}

TEST(SsxStep3, CornerOfBothIsOneBoundaryPointWithAPairOfEnds) {
  S3Run r(S3Floor(), S3CornerWall());
  ASSERT_TRUE(r.run.ok);
  ASSERT_EQ(r.run.status, 0);
  const double O[3] = {1, 1, 0};
  int kind = 0, id = 0;
  // Four patches of each surface around the point: sixteen pairs, one
  // point id, kind 1.
  EXPECT_EQ(r.PnodesAt(O, &kind, &id), 16);
  EXPECT_EQ(kind, 1);
  std::vector<AG_SSX_END *> e = r.EndsAt(O, true);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0]->id, id);
  EXPECT_EQ(e[0]->code + e[1]->code, 0);
  EXPECT_EQ(abs(e[0]->code), 1);
  for (AG_SSX_END *x : e) EXPECT_NEAR(fabs(ag_v_dot(x->T, e[0]->T, 3)), 1.0, 1e-9);
  EXPECT_TRUE(r.EndsAt(O, false).empty());

  // The same crossings 2e-7 off the intersection: the boundary points
  // stay, no crossing starts ends.
  S3Run q(S3Floor(), S3CornerWall(), false);
  ASSERT_EQ(q.run.status, 0);
  for (AG_SBX_NODE *root : {q.run.w.treeA, q.run.w.treeB})
    SsxForEachCrossing(root, [](AG_SBX_NODE *, AG_SBX_LINK *, int, AG_CSXD *x) { x->dist = 2e-7; });
  ag_ssx_step3(&q.run.w, q.run.tol, &q.counter, &q.run.status);
  ASSERT_EQ(q.run.status, 0);
  EXPECT_EQ(q.PnodesAt(O, &kind, &id), 16);
  EXPECT_EQ(q.run.w.ends, nullptr);
  int ends = 0;
  q.Pairs([&](AG_SBX_PAIR *p) { ends += p->ends != nullptr; });
  EXPECT_EQ(ends, 0);
}

TEST(SsxStep3, TouchingContactPointSwallowsTheEnds) {
  S3Run r(S3Floor(), S3Wall(1.3, 0.2), false);
  ASSERT_EQ(r.run.status, 0);
  // A touching contact point 5e-6 from the crossing at x = 1, in every
  // pair: no end starts there; the crossing at x = 2 still gives its two.
  const double P[3] = {1, 1.5 + 5e-6, 0}, N[3] = {0, 0, 1}, uv[2] = {1, 1.5};
  r.Pairs([&](AG_SBX_PAIR *p) {
    AG_SSX_PT *c = ag_ssx_pt_append(&p->contacts);
    ASSERT_NE(c, nullptr);
    ag_v_copy(P, c->P, 3);
    ag_v_copy(P, c->Q, 3);
    ag_v_copy(N, c->D1, 3);
    ag_v_copy(N, c->D2, 3);
    ag_v_copy(uv, c->uvA, 2);
    ag_v_copy(uv, c->uvB, 2);
    c->offset = 0;
  });
  ag_ssx_step3(&r.run.w, r.run.tol, &r.counter, &r.run.status);
  ASSERT_EQ(r.run.status, 0);
  const double X1[3] = {1, 1.5, 0}, X2[3] = {2, 1.7, 0};
  EXPECT_TRUE(r.EndsAt(X1, false).empty());
  EXPECT_EQ(r.EndsAt(X2, false).size(), 2u);
}

TEST(SsxStep3, EndCodesOfCrossingsOnASide) {
  // The floor's side 0 (y = 0, run along +x) against walls: one across it
  // leaves or enters (+-1, opposite for the opposite wall orientation),
  // one containing the side is tangential (4), a crossing at the side's
  // end sits at a corner (3).
  SrfPtr floor = ReadSurface(S3Floor());
  const double X0[3] = {1.5, -1, -1}, X1[3] = {1.5, 1, -1}, X2[3] = {1.5, -1, 1}, X3[3] = {1.5, 1, 1};
  SrfPtr across = ReadSurface(QuadSpec(X0, X1, X2, X3, 0));
  SrfPtr back = ReadSurface(QuadSpec(X0, X2, X1, X3, 0));
  const double Y0[3] = {-1, 0, -1}, Y1[3] = {4, 0, -1}, Y2[3] = {-1, 0, 1}, Y3[3] = {4, 0, 1};
  SrfPtr along = ReadSurface(QuadSpec(Y0, Y1, Y2, Y3, 0));
  ASSERT_TRUE(floor && across && back && along);
  AG_CSXD x;
  memset(&x, 0, sizeof(x));
  x.t = 1.5;
  x.uv[0] = x.uv[1] = 0.5;
  const int a = ag_ssx_end_code(floor.get(), across.get(), floor->node0->unext, across->node0, 1, 0, &x);
  const int b = ag_ssx_end_code(floor.get(), back.get(), floor->node0->unext, back->node0, 1, 0, &x);
  EXPECT_EQ(abs(a), 1);
  EXPECT_EQ(a, -b);
  x.uv[0] = (1.5 + 1) / 5;
  EXPECT_EQ(ag_ssx_end_code(floor.get(), along.get(), floor->node0->unext, along->node0, 1, 0, &x), 4);
  x.at_t_knot = 1;
  EXPECT_EQ(ag_ssx_end_code(floor.get(), across.get(), floor->node0->unext, across->node0, 1, 0, &x), 3);
}

TEST(SsxStep3, PoleEndsOnePerBranch) {
  struct Case {
    const char *name;
    SrfSpec a, b;
    int bndA, bndB;
  };
  // The plane x = z / 2 through the apex of the cone about +z (half-angle
  // 45 degrees) meets it in two generators; a second cone of the same
  // apex tilted 0.6 about x shares two generators with it.
  const double P00[3] = {-1, -2, -2}, P10[3] = {-1, 2, -2}, P01[3] = {1, -2, 2}, P11[3] = {1, 2, 2};
  std::vector<Case> cases = {
      {"cone apex on a plane", ConeSpec(0, 1, 1), QuadSpec(P00, P10, P01, P11, 0), 1, 0},
      {"two cones at a common apex", ConeSpec(0, 1, 1), TiltedX(ConeSpec(0, 1, 1), 0.6), 1, 1},
  };
  const double O[3] = {0, 0, 0};
  for (Case &c : cases) {
    S3Run r(c.a, c.b);
    ASSERT_TRUE(r.run.ok) << c.name;
    ASSERT_EQ(r.run.status, 0) << c.name;
    std::vector<AG_SSX_END *> e = r.EndsAt(O, true);
    ASSERT_EQ(e.size(), 2u) << c.name;
    for (AG_SSX_END *x : e) {
      EXPECT_EQ(abs(x->code), 2) << c.name;
      EXPECT_EQ(x->A.bnd, c.bndA) << c.name;
      EXPECT_EQ(x->B.bnd, c.bndB) << c.name;
      EXPECT_EQ(x->id, e[0]->id) << c.name;
    }
    EXPECT_LT(fabs(ag_v_dot(e[0]->T, e[1]->T, 3)), 0.99) << c.name;
  }
}

}  // namespace
