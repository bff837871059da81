/* test_ssx_build.cpp: curves from hand-made chains of end records on known
 * intersections: a closed circle inside one patch pair is one closed
 * piece on both surfaces within the fitting tolerance, a line through
 * three pairs three joined pieces; the halving test refines only when
 * asked; periodic forms come back; a chain with a code-2 end inside a run
 * gives no curve. */
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "srf_fixtures.h"
#include "ssx_step_fixtures.h"

namespace {

/* z = a (x^2 + y^2) + c as a bicubic patch over [-1, 1]^2 with
 * (u, v) = ((x + 1) / 2, (y + 1) / 2). */
SrfSpec BldBowl(double a, double c) {
  const double q[4] = {1, -1.0 / 3, -1.0 / 3, 1};
  return GridSpec(3, 3, 3, {0, 1}, {0, 1}, [&](int i, int j) {
    return std::vector<double>{-1 + 2.0 * i / 3, -1 + 2.0 * j / 3, a * (q[i] + q[j]) + c};
  });
}
/* z = 0 over [0, 3] x [0, 1] in three spans along x ((u, v) = (x, y)). */
SrfSpec BldStrip() {
  const double g[6] = {0, 1.0 / 3, 1, 2, 8.0 / 3, 3};
  return GridSpec(3, 3, 1, {0, 1, 2, 3}, {0, 1},
                  [&](int i, int j) { return std::vector<double>{g[i], 1.0 * j, 0}; });
}
/* The wall y = 0.5 over x in [-1, 4], z in [-1, 1] ((u, v) = ((x + 1) /
 * 5, (z + 1) / 2)). */
SrfSpec BldWall() {
  return GridSpec(3, 1, 1, {0, 1}, {0, 1}, [](int i, int j) {
    return std::vector<double>{-1 + 5.0 * i, 0.5, -1 + 2.0 * j};
  });
}

/* A chain under construction on a work record and header. */
struct BldChain {
  SsxRun run;
  AG_XSS_HEADER *xh = nullptr;
  AG_SSX_END *first = nullptr;
  int status = 0;
  BldChain(const SrfSpec &a, const SrfSpec &b) : run(a, b) {
    xh = ag_bld_xssh(run.A(), run.B(), run.tol, 1e-6, nullptr, nullptr, nullptr);
  }
  ~BldChain() {
    if (xh && !xh->pseg0) {  // a chain never handed over
      while (first) {
        AG_SSX_END *n = first->next == first ? nullptr : first->next;
        if (n) first->prev->next = n, n->prev = first->prev;
        ag_mem_free(&first);
        first = n;
      }
    }
    ag_ob_delete_as(&xh);
  }
  /* An end at uvA, uvB in the patches at nodes of A and B, code given. */
  void Add(const double *uvA, const double *uvB, AG_SNODE *na, AG_SNODE *nb, int code) {
    AG_SBX_PAIR *pair = ag_sbx_pair_find(&run.w, na, nb, nullptr);
    AG_SSX_END *e = ag_ssx_end_make(run.A(), run.B(), na, nb, -1, -1, nullptr, uvA, uvB, pair,
                                    7, &status);
    ASSERT_NE(e, nullptr);
    e->code = code;
    ag_sbx_ring_add(&first, e);
  }
  int Build(int check) {
    xh->pseg0 = ag_ssx_pseg_bld(nullptr, first, first->prev, 0, 0, 0, 0);
    int counter = 1;
    return ag_ssx_build_crvs(&run.w, xh, &counter, check, &status);
  }
  AG_CURVE *Crv() const { return xh->cseg0 ? xh->cseg0->crv : nullptr; }
};

/* The distance of P from the graph z = f(x, y) to first order: the
 * vertical residual over sqrt(1 + |grad f|^2). */
template <typename F>
double BldGraphDist(F f, const double *P) {
  const double h = 1e-6;
  const double gx = (f(P[0] + h, P[1]) - f(P[0] - h, P[1])) / (2 * h);
  const double gy = (f(P[0], P[1] + h) - f(P[0], P[1] - h)) / (2 * h);
  return fabs(P[2] - f(P[0], P[1])) / sqrt(1 + gx * gx + gy * gy);
}

/* The largest distance of 400 samples of crv from the graphs za and
 * zb. */
template <typename FA, typename FB>
double BldWorst(AG_CURVE *crv, FA za, FB zb) {
  double worst = 0;
  for (AG_SPLINE *bs = crv->bs0; bs; bs = bs->next == crv->bs0 ? nullptr : bs->next) {
    const double t0 = *bs->node0->t, t1 = *bs->noden->t;
    for (int i = 0; i <= 400; i++) {
      double P[3];
      ag_eval1_0(t0 + (t1 - t0) * i / 400, bs, P);
      worst = fmax(worst, fmax(BldGraphDist(za, P), BldGraphDist(zb, P)));
    }
  }
  return worst;
}

int BldSpans(AG_CURVE *c) {
  int n = 0;
  for (AG_SPLINE *bs = c->bs0; bs; bs = bs->next == c->bs0 ? nullptr : bs->next) n += bs->n;
  return n;
}

/* The circle x^2 + y^2 = 1/2 where the bowl z = x^2 + y^2 - 1/2 meets the
 * floor z = 0, in k ends run along nB x nA, the last at the first. */
void BldCircle(BldChain &c, int k) {
  double PA[3], NA[3], PB[3], NB[3], T[3];
  const double uv0[2] = {(sqrt(0.5) + 1) / 2, 0.5};
  ag_eval_srf_nrm_d1(uv0[0], uv0[1], c.run.A(), PA, NA);
  ag_eval_srf_nrm_d1(uv0[0], uv0[1], c.run.B(), PB, NB);
  ag_v_cross(NB, NA, T);
  const double dir = T[1] > 0 ? 1 : -1;
  for (int i = 0; i <= k; i++) {
    const double a = dir * 2 * M_PI * (i % k) / k, r = sqrt(0.5);
    const double uv[2] = {(r * cos(a) + 1) / 2, (r * sin(a) + 1) / 2};
    c.Add(uv, uv, c.run.A()->node0, c.run.B()->node0, 0);
  }
}

TEST(SsxBuild, ClosedLoopInOnePairIsOneClosedPiece) {
  BldChain c(BldBowl(0, 0), BldBowl(1, -0.5));
  ASSERT_TRUE(c.run.ok);
  BldCircle(c, 8);
  ASSERT_EQ(c.Build(1), 1);
  EXPECT_EQ(c.status, 0);
  AG_CURVE *crv = c.Crv();
  ASSERT_NE(crv, nullptr);
  EXPECT_EQ(crv->nbs, 1);
  EXPECT_EQ(crv->form, 1);
  EXPECT_LT(BldWorst(crv, [](double, double) { return 0.0; },
                     [](double x, double y) { return x * x + y * y - 0.5; }),
            1e-6);
  EXPECT_EQ(c.xh->cseg0->V_id0, 7);
}

/* z = 0.3 (x^2 - y^2) as a bicubic patch like BldBowl's. */
SrfSpec BldSaddle() {
  const double q[4] = {1, -1.0 / 3, -1.0 / 3, 1};
  return GridSpec(3, 3, 3, {0, 1}, {0, 1}, [&](int i, int j) {
    return std::vector<double>{-1 + 2.0 * i / 3, -1 + 2.0 * j / 3, 0.3 * (q[i] - q[j])};
  });
}

TEST(SsxBuild, HalvingTestRefinesOnlyWhenAsked) {
  // The saddle meets the bowl in a space curve over the ellipse 0.7 x^2 +
  // 1.3 y^2 = 1/2 (no conic): four ends and a fitting tolerance of 1e-9.
  // Without the test the fitted segments stand as they are; with it they
  // are halved until every piece meets the tolerance.
  int spans[2];
  double worst[2];
  const double ax = sqrt(0.5 / 0.7), ay = sqrt(0.5 / 1.3);
  for (int check = 0; check < 2; check++) {
    BldChain c(BldSaddle(), BldBowl(1, -0.5));
    ASSERT_TRUE(c.run.ok);
    c.xh->ftol = 1e-9;
    double PA[3], NA[3], PB[3], NB[3], T[3];
    const double uv0[2] = {(ax + 1) / 2, 0.5};
    ag_eval_srf_nrm_d1(uv0[0], uv0[1], c.run.A(), PA, NA);
    ag_eval_srf_nrm_d1(uv0[0], uv0[1], c.run.B(), PB, NB);
    ag_v_cross(NB, NA, T);
    const double dir = T[1] > 0 ? 1 : -1;
    for (int i = 0; i <= 4; i++) {
      const double a = dir * 2 * M_PI * (i % 4) / 4;
      const double uv[2] = {(ax * cos(a) + 1) / 2, (ay * sin(a) + 1) / 2};
      c.Add(uv, uv, c.run.A()->node0, c.run.B()->node0, 0);
    }
    ASSERT_EQ(c.Build(check), 1) << check;
    spans[check] = BldSpans(c.Crv());
    worst[check] = BldWorst(c.Crv(), [](double x, double y) { return 0.3 * (x * x - y * y); },
                            [](double x, double y) { return x * x + y * y - 0.5; });
  }
  EXPECT_GT(spans[1], spans[0]);
  // The halving test checks the middles and quarters of each piece: in
  // between the curve stays within twice the tolerance.
  EXPECT_LT(worst[1], 2e-9);
  EXPECT_GT(worst[0], worst[1]);
}

TEST(SsxBuild, LineThroughThreePairsIsThreeJoinedPieces) {
  BldChain c(BldStrip(), BldWall());
  ASSERT_TRUE(c.run.ok);
  // The three spans of the strip along x; the wall is one patch.
  AG_SNODE *n[3];
  n[0] = c.run.A()->node0;
  n[1] = n[0]->unext;
  n[2] = n[1]->unext;
  double PA[3], NA[3], PB[3], NB[3], T[3];
  const double a0[2] = {0.5, 0.5}, b0[2] = {1.5 / 5, 0.5};
  ag_eval_srf_nrm_d1(a0[0], a0[1], c.run.A(), PA, NA);
  ag_eval_srf_nrm_d1(b0[0], b0[1], c.run.B(), PB, NB);
  ag_v_cross(NB, NA, T);
  const bool up = T[0] > 0;
  for (int k = 0; k < 3; k++) {
    const int p = up ? k : 2 - k;
    for (int j = 0; j < 3; j++) {
      const double x = up ? p + 0.5 * j : p + 1 - 0.5 * j;
      const double uvA[2] = {x, 0.5}, uvB[2] = {(x + 1) / 5, 0.5};
      const int code = j == 1 ? 0 : (j == 0 ? (k == 0 ? -2 : -1) : (k == 2 ? 2 : 1));
      c.Add(uvA, uvB, n[p], c.run.B()->node0, code);
    }
  }
  ASSERT_EQ(c.Build(1), 1);
  AG_CURVE *crv = c.Crv();
  ASSERT_NE(crv, nullptr);
  // The three pieces meet end to end and are joined into one run.
  EXPECT_GE(BldSpans(crv), 3);
  EXPECT_EQ(crv->form, 0);
  double S[3], E[3];
  ag_crv_end_pt(crv, 0, S);
  ag_crv_end_pt(crv, 1, E);
  EXPECT_NEAR(fabs(E[0] - S[0]), 3.0, 1e-9);
  EXPECT_LT(BldWorst(crv, [](double, double) { return 0.0; }, [](double, double) { return 0.0; }), 1e-9);
}

TEST(SsxBuild, PeriodicFormsComeBackAndAStrayCodeGivesNoCurve) {
  BldChain c(BldBowl(0, 0), BldBowl(1, -0.5));
  ASSERT_TRUE(c.run.ok);
  BldCircle(c, 8);
  c.first->next->next->next->code = 2;  // an end of the run leaving across a boundary
  c.run.A()->formu = 2;
  EXPECT_EQ(c.Build(1), 0);
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(c.xh->cseg0, nullptr);
  EXPECT_EQ(c.run.A()->formu, 2);
  c.run.A()->formu = 0;
}

}  // namespace
