/* test_ssx_entry.cpp: the whole surface/surface intersection through its
 * entry: rejections, the hand-over of curves and points, and free-form
 * pairs whose intersection is known exactly (curve count, closure, length
 * and the distance of every curve from both surfaces). */
#include <gtest/gtest.h>
#include <math.h>

#include <string>

#include "analytic_fixtures.h"
#include "ssx_entry_fixtures.h"
#include "xss_fixtures.h"

namespace {

/* The engine fills the kernel's caches of Bezier pieces and boxes; they
 * are emptied after the suite so that later tests meet the allocator. */
class SsxEntry : public ::testing::Test {
 protected:
  static void TearDownTestSuite() {
    ag_bibez_cache_free();
    ag_bez_cache_free();
    ag_box_cache_free();
  }
};


const double kFtol = 1e-6;

struct SsxEntryCase {
  const char *name;
  SrfSpec a, b;
  int ncrvs;      /* curves after regrouping */
  int nclosed;    /* of them closed */
  double length;  /* total length, < 0 not checked */
  int npts;       /* points, -1 not checked */
};

/* Runs the entry on the pair, both orders, and checks the table's row. */
void SsxCheckRow(const SsxEntryCase &r) {
  for (int order = 0; order < 2; order++) {
    SCOPED_TRACE(std::string(r.name) + (order ? " (B, A)" : " (A, B)"));
    Pair p(order ? r.b : r.a, order ? r.a : r.b);
    ASSERT_TRUE(p.xh);
    int st = 0;
    ag_x_surf_surf(p.xh, 1e-6, nullptr, 1, &st);
    ASSERT_EQ(st, 0);
    const int n = p.xh->x_crvs ? p.xh->x_crvs->n : 0;
    EXPECT_EQ(n, r.ncrvs);
    int closed = 0;
    double len = 0.0;
    for (int i = 0; i < n; i++) {
      AG_CURVE *c = p.crv(i);
      closed += SsxCrvClosed(c);
      len += SsxCrvLength(c);
      EXPECT_LT(SsxCrvDistSrf(c, p.a.get()), 10 * kFtol) << "curve " << i;
      EXPECT_LT(SsxCrvDistSrf(c, p.b.get()), 10 * kFtol) << "curve " << i;
    }
    EXPECT_EQ(closed, r.nclosed);
    if (r.length >= 0) {
      EXPECT_NEAR(len, r.length, 1e-4 * r.length);
    }
    if (r.npts >= 0) {
      EXPECT_EQ(p.xh->x_pts ? p.xh->x_pts->n : 0, r.npts);
    }
  }
}

const double kZero[4] = {0, 0, 0, 0};

TEST_F(SsxEntry, FreeFormPairsGiveTheirExactCurves) {
  const double x2[4] = {0, 0, 1, 0}, y2h[4] = {0, 0, 0.5, 0};
  const double capx[4] = {1, 0, -1, 0}, capy[4] = {0, 0, -1, 0};
  const SrfSpec cap1 = SsxGraphSpec(capx, capy, -1, 1, -1, 1, 1, 1);
  const SrfSpec cap4 = SsxGraphSpec(capx, capy, -1, 1, -1, 1, 4, 4);
  const double pi = M_PI;
  const SsxEntryCase rows[] = {
      {"paraboloid and the plane x = 0.1", SsxGraphSpec(x2, y2h, -1, 1, -1, 1, 4, 4),
       SsxPlaneX(0.1, -1.5, 1.5, -1, 3), 1, 0, -1, -1},
      {"z = x^2 and z = 0.25", SsxGraphSpec(x2, kZero, -1, 1, -1, 1, 2, 2),
       SsxPlaneZ(0.25, -2, 2, -2, 2), 2, 0, 4.0, -1},
      {"cap of one patch and z = 0.75", cap1, SsxPlaneZ(0.75, -2, 2, -2, 2), 1, 1, pi, -1},
      {"cap of 4 x 4 patches and z = 0.5", cap4, SsxPlaneZ(0.5, -2, 2, -2, 2), 1, 1,
       2 * pi * sqrt(0.5), -1},
  };
  for (const SsxEntryCase &r : rows) SsxCheckRow(r);
}

/* A plane z = c across the cap z = 1 - x^2 - y^2 meets it in the circle
 * of radius sqrt(1 - c) at height c, a conic the curve segments can hold
 * exactly: every curve lies on that circle to rounding level (its traced
 * points too, which the tracer leaves within its tolerance squared), in
 * one patch and across 4 x 4 patches, both orders. */
TEST_F(SsxEntry, PlaneSectionsOfTheCapLieOnTheExactCircle) {
  const double capx[4] = {1, 0, -1, 0}, capy[4] = {0, 0, -1, 0};
  struct Row {
    int spans;
    double c;
  } rows[] = {{1, 0.75}, {4, 0.5}};
  for (const Row &r : rows)
    for (int order = 0; order < 2; order++) {
      SCOPED_TRACE(testing::Message() << r.spans << " spans, z = " << r.c << ", order " << order);
      const SrfSpec cap = SsxGraphSpec(capx, capy, -1, 1, -1, 1, r.spans, r.spans);
      const SrfSpec pln = SsxPlaneZ(r.c, -2, 2, -2, 2);
      Pair p(order ? pln : cap, order ? cap : pln);
      ASSERT_TRUE(p.xh);
      int st = 0;
      ag_x_surf_surf(p.xh, 1e-6, nullptr, 1, &st);
      ASSERT_EQ(st, 0);
      ASSERT_EQ(p.xh->x_crvs ? p.xh->x_crvs->n : 0, 1);
      AG_CURVE *c = p.crv(0);
      double d[2], worst = 0;
      ASSERT_EQ(ag_crv_domain(c, d), 0);
      for (int k = 0; k <= 400; k++) {
        double P[3];
        ag_eval_crv_pt(d[0] + (d[1] - d[0]) * k / 400.0, c, P);
        worst = fmax(worst, fabs(P[2] - r.c));
        worst = fmax(worst, fabs(hypot(P[0], P[1]) - sqrt(1 - r.c)));
      }
      EXPECT_LT(worst, 1e-13);
    }
}

}  // namespace

namespace {

/* The cap z = 1 - x^2 - y^2 over [-1, 1]^2 in n x n bicubic spans. */
SrfSpec SsxCap(int n) {
  const double capx[4] = {1, 0, -1, 0}, capy[4] = {0, 0, -1, 0};
  return SsxGraphSpec(capx, capy, -1, 1, -1, 1, n, n);
}

TEST_F(SsxEntry, RejectionsLeaveTheListsAndNeverRunTheDriver) {
  // The cap's net reaches z = 1 + 2/3 (its middle control points).
  const double top = 1.0 + 2.0 / 3.0, tol = 1e-6;
  struct Row {
    const char *name;
    SrfSpec b;
  } rows[] = {
      {"boxes apart by more than tol + 1e-6", SsxPlaneZ(top + tol + 1.5e-6, -2, 2, -2, 2)},
      // The tilted plane's box meets the cap's; the plane misses it by more
      // than tol + 2e-6.
      {"plane missing the box", SsxPlaneZ(0, -2, 2, -2, 2)},
  };
  // x + y + z = d misses [-1, 1]^2 x [.., top] by more than tol + 2e-6.
  const double d = top + 2.0 + sqrt(3.0) * (tol + 2.5e-6);
  const double P00[3] = {-1, 4, d - 3}, P10[3] = {4, -1, d - 3}, P01[3] = {-1, 4 - 3, d},
               P11[3] = {4 - 3, -1, d};
  rows[1].b = SsxQuadSpec(P00, P10, P01, P11);
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Pair p(SsxCap(1), r.b);
    ASSERT_TRUE(p.xh);
    ASSERT_EQ(ag_srf_box(p.a.get()), 0);  // stored boxes: what the screen reads
    ASSERT_EQ(ag_srf_box(p.b.get()), 0);
    const double before = ag_ssx_stats.stage[0];
    const long levels = ag_ssx_stats.levels;
    int st = 5;
    ag_x_surf_surf(p.xh, tol, nullptr, 1, &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(p.xh->x_crvs->n, 0);
    EXPECT_EQ(p.xh->x_pts->n, 0);
    EXPECT_EQ(p.xh->x_crvs_ov->n, 0);
    EXPECT_EQ(ag_ssx_stats.stage[0], before);
    EXPECT_EQ(ag_ssx_stats.levels, levels);
  }
  // Moved down by less than the margin the plane reaches the driver.
  Pair near(SsxCap(1), SsxPlaneZ(top + 0.5 * tol, -2, 2, -2, 2));
  ag_srf_box(near.a.get());
  ag_srf_box(near.b.get());
  const double before = ag_ssx_stats.stage[0];
  int st = 0;
  ag_x_surf_surf(near.xh, tol, nullptr, 1, &st);
  EXPECT_EQ(st, 0);
  EXPECT_GT(ag_ssx_stats.stage[0], before);
  EXPECT_EQ(near.xh->x_crvs->n, 0);
}

TEST_F(SsxEntry, CoplanarPlanarPairIsFinishedWithoutTheDriver) {
  Pair p(SsxPlaneZ(0.5, 0, 2, 0, 2), SsxPlaneZ(0.5, 1, 3, 1, 3));
  const double before = ag_ssx_stats.stage[0];
  int st = 0;
  ag_x_surf_surf(p.xh, 1e-6, nullptr, 1, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(ag_ssx_stats.stage[0], before);
  // The overlap [1, 2]^2 is bounded by pieces of both boundaries.
  ASSERT_GE(p.xh->x_crvs_ov->n, 1);
  double len = 0.0;
  for (AG_CRVS *c = p.xh->x_crvs_ov->crvs0; c; c = c->next) len += SsxCrvLength(c->crv);
  EXPECT_NEAR(len, 4.0, 1e-9);
}

/* A line curve from P to Q. */
AG_CURVE *SsxLine(const double *P, const double *Q) { return ag_line_crv(P, Q, 3); }

TEST_F(SsxEntry, HandOverSortsOverlapsAndReplacesPointsOnlyWhenThereAreSome) {
  const double O[3] = {0, 0, 0}, X[3] = {1, 0, 0}, Y[3] = {0, 1, 0}, Z[3] = {0, 0, 1};
  for (int copy = 0; copy < 2; copy++) {
    SCOPED_TRACE(copy ? "copies" : "taken over");
    AG_XSS_HEADER *xh = ag_bld_xssh(nullptr, nullptr, 1e-6, 1e-6, nullptr, nullptr, nullptr);
    ASSERT_TRUE(xh);
    // Side codes: plain, 10 on rhsA, -10 on lhsB.
    const int codes[3][4] = {{0, 0, 0, 0}, {0, 10, 0, 0}, {0, 0, -10, 0}};
    const double *ends[3] = {X, Y, Z};
    for (int k = 0; k < 3; k++) {
      AG_XSS_CSEG *c = ag_bld_xss_cseg(xh->cseg0, 2 + 2 * k, 3 + 2 * k, SsxLine(O, ends[k]),
                                       nullptr, nullptr, 0, 0, codes[k][0], codes[k][1],
                                       codes[k][2], codes[k][3]);
      ASSERT_TRUE(c);
      if (!xh->cseg0) xh->cseg0 = c;
    }
    AG_XSS_3D_HEADER *out = ag_bld_xss3dh(nullptr, nullptr, nullptr, nullptr, nullptr, 1e-6);
    ASSERT_TRUE(out);
    AG_CP_LIST *old_pts = out->x_pts;
    // No reference points: x_pts stays the same list.
    EXPECT_EQ(ag_xss_out_crvs(out, xh, copy), 0);
    EXPECT_EQ(out->x_pts, old_pts);
    EXPECT_EQ(out->x_crvs->n, 1);
    EXPECT_EQ(out->x_crvs_ov->n, 2);
    AG_XSS_CSEG *c = xh->cseg0;
    for (int k = 0; k < 3; k++, c = c->next) EXPECT_EQ(c->crv != nullptr, copy == 1);
    double P[3];
    SsxCrvAt(out->x_crvs->crvs0->crv, 1.0, P);
    EXPECT_NEAR(ag_v_dist(P, X, 3), 0.0, 1e-12);
    // Two reference points replace the list, in ring order.
    const double Q1[3] = {1, 2, 3}, Q2[3] = {4, 5, 6};
    AG_XSS_REFPT *r = ag_bld_xss_refpt(nullptr, 7, Q1, Q1, nullptr, nullptr, 0.0, 0);
    ag_bld_xss_refpt(r, 8, Q2, Q2, nullptr, nullptr, 0.0, 0);
    xh->refpt0 = r;
    AG_XSS_CSEG *keep = xh->cseg0;
    xh->cseg0 = nullptr;
    EXPECT_EQ(ag_xss_out_crvs(out, xh, copy), 0);
    xh->cseg0 = keep;
    ASSERT_TRUE(out->x_pts);
    ASSERT_EQ(out->x_pts->n, 2);
    EXPECT_EQ(out->x_pts->cp1->P[0], 1.0);
    EXPECT_EQ(out->x_pts->cpn->P[2], 6.0);
    ag_db_xss3dh(&out);
    ag_ob_delete_as(&xh);
  }
}

}  // namespace

namespace {

/* The largest distance between the curve and the image of its parameter
 * curve on s, at the same parameters. */
double SsxImageGap(AG_SURFACE *s, AG_CURVE *p, AG_CURVE *c) {
  double d[2], worst = 0;
  ag_crv_domain(c, d);
  for (int k = 0; k <= 64; k++) {
    const double t = d[0] + (d[1] - d[0]) * k / 64.0;
    double uv[2], S[3], C[3];
    if (ag_eval_crv_pt(t, p, uv) < 0 || ag_eval_srf_pt(uv[0], uv[1], s, S) < 0) return 1e300;
    ag_eval_crv_pt(t, c, C);
    worst = fmax(worst, ag_v_dist(S, C, 3));
  }
  return worst;
}

TEST_F(SsxEntry, ThreeCurveDriverFitsTheEngineChains) {
  // The loop r = sqrt(0.5) of the cap over 4 x 4 patches against z = 0.5,
  // both orders: segments with three curves that agree, an ordinary
  // crossing without the overlap mark (+-10) in its side codes, vertex
  // numbers shared where segments meet.
  for (int order = 0; order < 2; order++) {
    SCOPED_TRACE(order ? "(B, A)" : "(A, B)");
    SrfPtr cap = ReadSurface(SsxCap(4)), pln = ReadSurface(SsxPlaneZ(0.5, -2, 2, -2, 2));
    ASSERT_TRUE(cap && pln);
    ag_srf_box(cap.get());
    ag_srf_box(pln.get());
    AG_SURFACE *a = order ? pln.get() : cap.get(), *b = order ? cap.get() : pln.get();
    AG_XSS_HEADER *xh = ag_bld_xssh(a, b, 1e-6, 1e-6, nullptr, nullptr, nullptr);
    ASSERT_TRUE(xh);
    int st = 0;
    EXPECT_EQ(ag_xss_3cv(xh, nullptr, 1, &st), 1);
    EXPECT_EQ(st, 0);
    double len = 0.0;
    int n = 0;
    for (AG_XSS_CSEG *c = xh->cseg0; c; c = c->next == xh->cseg0 ? nullptr : c->next, n++) {
      EXPECT_LT(SsxImageGap(a, c->pcrvA, c->crv), 1e-6);
      EXPECT_LT(SsxImageGap(b, c->pcrvB, c->crv), 1e-6);
      EXPECT_LT(SsxCrvDistSrf(c->crv, a), 1e-6);
      for (int code : {c->lhsA, c->rhsA, c->lhsB, c->rhsB}) EXPECT_NE(abs(code), 10);
      len += SsxCrvLength(c->crv);
    }
    EXPECT_GE(n, 1);
    EXPECT_NEAR(len, 2 * M_PI * sqrt(0.5), 1e-5);
    int np = 0;
    for (AG_XSS_PSEG *q = xh->pseg0; q; q = q->next == xh->pseg0 ? nullptr : q->next) np++;
    EXPECT_EQ(np, n);
    ag_ob_delete_as(&xh);
  }
}

}  // namespace
