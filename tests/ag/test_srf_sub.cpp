// Sub-surfaces, tensor products and bilinear patches: a sub-surface is the
// source surface over its rectangle (dense points against the source), a
// tensor product takes its knots and weights from the two splines, and the
// bilinear patch has its corners where they were asked.
#include <gtest/gtest.h>
#include <math.h>

#include "spline_fixtures.h"
#include "srf_edit_util.h"
#include "srf_grid_rules.h"

namespace {

// Asking for the full rectangle [0, 2] x [0, 3] must give back knots and net bit for bit, for the
// plain sheet (rat 0) and the rational one (rat 1), hence equality and no tolerance.
TEST(SrfSubUv, WholeDomainIsACopy) {
  for (int rat : {0, 1}) {
    SrfPtr s = ReadSurface(SheetSpec(rat));
    const double a[2] = {0, 0}, b[2] = {2, 3};
    SrfPtr sub(ag_srf_sub_uv(a, b, s.get()));
    ASSERT_TRUE(sub);
    EXPECT_GRID_OK(sub.get());
    EXPECT_EQ(KnotsU(sub.get()), KnotsU(s.get()));
    EXPECT_EQ(KnotsV(sub.get()), KnotsV(s.get()));
    EXPECT_EQ(Net(sub.get()), Net(s.get()));
  }
}

TEST(SrfSubUv, InsideSpansKeepsThePoints) {
  // nu and nv are the span counts expected after the cut. The third row runs from (0.5, 1) to
  // (1.25, 3) and expects one span each way, while the first expects 4 by 2.
  struct Row { double ua, va, ub, vb; int nu, nv; } rows[] = {
      {0.2, 0.3, 1.9, 2.6, 4, 2}, {0.6, 1.2, 1.0, 2.0, 1, 1}, {0.5, 1.0, 1.25, 3.0, 1, 1},
      {0.1, 0.1, 0.4, 0.9, 1, 1}, {1.0, 0.5, 1.6, 2.5, 3, 2},
  };
  for (const Row &r : rows) {
    SrfPtr s = ReadSurface(SheetSpec(1));
    const double a[2] = {r.ua, r.va}, b[2] = {r.ub, r.vb};
    SrfPtr sub(ag_srf_sub_uv(a, b, s.get()));
    ASSERT_TRUE(sub) << r.ua;
    EXPECT_GRID_OK(sub.get());
    // Domain lists u start, u end, v start, v end, so the corners a and b are interleaved here.
    EXPECT_EQ(Domain(sub.get()), (std::vector<double>{r.ua, r.ub, r.va, r.vb}));
    EXPECT_EQ(sub->nu, r.nu) << r.ua;
    EXPECT_EQ(sub->nv, r.nv) << r.ua;
    // Sides 3 and 1 bound u, where the degree is 3, so a multiplicity of 3 means the cut ends are
    // clamped; side 0 bounds v and needs 2.
    EXPECT_EQ(ag_srf_side_kn_mult(sub.get(), 3), 3);
    EXPECT_EQ(ag_srf_side_kn_mult(sub.get(), 1), 3);
    EXPECT_EQ(ag_srf_side_kn_mult(sub.get(), 0), 2);
    EXPECT_LT(MaxGapOn(s.get(), sub.get()), 1e-13) << r.ua;
  }
  SrfPtr s = ReadSurface(SheetSpec());
  // The first call has its u range reversed (1 to 0.5) and the second reaches u = 3, past the
  // domain end 2. Both give null, whereas ag_srf_subrect accepts a rectangle that is too large.
  const double a[2] = {1, 1}, b[2] = {0.5, 2}, out[2] = {3, 2};
  EXPECT_FALSE(ag_srf_sub_uv(a, b, s.get()));
  EXPECT_FALSE(ag_srf_sub_uv(a, out, s.get()));
}

TEST(SrfSubrect, CutsInPlace) {
  SrfPtr s = ReadSurface(SheetSpec(1));
  SrfPtr before = CopyOf(s.get());
  // Larger than the domain: nothing at all changes.
  const double big0[2] = {-1, -1}, big1[2] = {5, 5};
  const std::vector<double> net = Net(s.get()), ku = KnotsU(s.get());
  ag_srf_subrect(big0, big1, s.get());
  EXPECT_EQ(Net(s.get()), net);
  EXPECT_EQ(KnotsU(s.get()), ku);
  // Within 1e-10 of the knot 0.5 (on either side) the cut lands on it.
  for (double ua : {0.5 - 5e-11, 0.5 + 5e-11}) {
    // The cut rewrites its argument, so each pass starts from a fresh copy and before stays usable
    // as the reference.
    SrfPtr c = CopyOf(before.get());
    const double a[2] = {ua, 0.25}, b[2] = {1.7, 2.0};
    ag_srf_subrect(a, b, c.get());
    EXPECT_GRID_OK(c.get());
    EXPECT_EQ(Domain(c.get()), (std::vector<double>{0.5, 1.7, 0.25, 2.0}));
    EXPECT_EQ(ag_srf_side_kn_mult(c.get(), 3), 3);
    EXPECT_EQ(c->nu, 3);
    EXPECT_LT(MaxGapOn(before.get(), c.get()), 1e-13);
  }
}

void Sum(void *, const double *Pu, const double *Pv, double *P) {
  for (int i = 0; i < 3; i++) P[i] = Pu[i] + Pv[i];
}

TEST(SrfTensorFn, CircleTimesLine) {
  const double c[3] = {0, 0, 0}, N[3] = {0, 0, 1};
  int status = 0;
  SplinePtr circle(ag_bs_circle_crn(c, 2.0, N, 3, &status));
  SplinePtr line(MakeLine(3, {0, 0, 0}, {0, 0, 4}, 0, 1));
  ASSERT_TRUE(circle && line);
  SrfPtr s(ag_srf_tensor_fn(circle.get(), line.get(), Sum, nullptr));
  ASSERT_TRUE(s);
  EXPECT_GRID_OK(s.get());
  EXPECT_EQ(s->ratu, 1);
  EXPECT_EQ(s->ratv, 0);
  EXPECT_EQ(s->stype, 0);
  // The circle's weights in every row.
  for (const AG_SNODE *row = s->node0; row; row = row->vnext) {
    const AG_CNODE *y = circle->node0;
    // y advances in step with x, so the walk relies on a row having no more nodes than the circle.
    for (const AG_SNODE *x = row; x; x = x->unext, y = y->next) EXPECT_EQ(x->Pw[3], y->Pw[3]);
  }
  // A cylinder of radius 2 and height 4.
  const std::vector<double> d = Domain(s.get());
  for (int i = 0; i <= 10; i++)
    for (int j = 0; j <= 4; j++) {
      double P[3];
      ag_eval_srf_pt(d[0] + (d[1] - d[0]) * i / 10, d[2] + (d[3] - d[2]) * j / 4, s.get(), P);
      EXPECT_NEAR(hypot(P[0], P[1]), 2.0, 1e-14);
      EXPECT_NEAR(P[2], 4.0 * j / 4, 1e-14);
    }
  EXPECT_FALSE(ag_srf_tensor_fn(nullptr, line.get(), Sum, nullptr));
}

TEST(SrfBilinear, Corners) {
  const double p00[3] = {0, 0, 0}, p01[3] = {0, 2, 0}, p10[3] = {3, 0, 0}, p11[3] = {3, 2, 0};
  SrfPtr s(ag_srf_bilinear(p00, p01, p10, p11));
  ASSERT_TRUE(s);
  EXPECT_GRID_OK(s.get());
  // The corners are passed as p00, p01, p10, p11 with the u index first, but uv below steps u
  // fastest, so p10 and p01 trade places in this table.
  const double *want[4] = {p00, p10, p01, p11};
  const double uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int k = 0; k < 4; k++) {
    double P[3];
    ag_eval_srf_pt(uv[k][0], uv[k][1], s.get(), P);
    for (int i = 0; i < 3; i++) EXPECT_EQ(P[i], want[k][i]);
  }
  EXPECT_EQ(s->mu, 1);
  EXPECT_EQ(s->ratu, 0);
}

TEST(SrfMergeKn, TakesASplinesInteriorKnots) {
  SrfPtr s = ReadSurface(CubicPatchSpec());
  SrfPtr before = CopyOf(s.get());
  SplinePtr bs(MakeSpline(1, 2, {0, 0, 0.25, 0.25, 0.6, 1, 1}, {0, 1, 2, 3, 4, 5}));
  ASSERT_TRUE(bs);
  ag_srf_merge_kn(s.get(), bs.get(), 1);
  // The doubled 0.25 goes in twice and 0.6 once; the quadratic spline's own end knots add nothing,
  // so the cubic ends stay triple.
  EXPECT_EQ(KnotsV(s.get()), (std::vector<double>{0, 0, 0, 0.25, 0.25, 0.6, 1, 1, 1}));
  EXPECT_LT(MaxGapOn(before.get(), s.get()), 1e-14);
  ag_srf_merge_kn(s.get(), nullptr, 0);
  EXPECT_GRID_OK(s.get());
}

}  // namespace
