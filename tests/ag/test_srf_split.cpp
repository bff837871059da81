// Splitting a surface at a parameter (the two parts make the whole, the
// pole flags are shared out), and the tangent from a point to a planar
// curve through the curve iteration driver.
#include <gtest/gtest.h>
#include <math.h>

#include "analytic_fixtures.h"
#include "spline_fixtures.h"
#include "srf_edit_util.h"
#include "srf_grid_rules.h"

namespace {

TEST(SrfSplitAt, TwoPartsMakeTheWhole) {
  for (int direction : {1, 2}) {
    SrfPtr s = ReadSurface(SheetSpec(1));
    SrfPtr whole = CopyOf(s.get());
    AG_OB *ob = s.release(), *piece = nullptr;
    const double t = direction == 1 ? 0.8 : 2.2;
    EXPECT_EQ(ag_srf_split_at(t, direction, &ob, &piece), 0);
    SrfPtr first((AG_SURFACE *)ob), second((AG_SURFACE *)piece);
    ASSERT_TRUE(first && second);
    EXPECT_GRID_OK(first.get());
    EXPECT_GRID_OK(second.get());
    EXPECT_EQ(Domain(first.get())[direction == 1 ? 1 : 3], t);
    EXPECT_EQ(Domain(second.get())[direction == 1 ? 0 : 2], t);
    EXPECT_LT(MaxGapOn(whole.get(), first.get()), 1e-13);
    EXPECT_LT(MaxGapOn(whole.get(), second.get()), 1e-13);
  }
}

TEST(SrfSplitAt, EndsPolesAndRefusals) {
  SrfPtr s = ReadSurface(SheetSpec());
  AG_OB *ob = s.get(), *piece = ob;
  EXPECT_EQ(ag_srf_split_at(2.0 - 1e-12, 1, &ob, &piece), 0);
  EXPECT_EQ(piece, nullptr);
  EXPECT_EQ(ob, s.get());
  EXPECT_EQ(ag_srf_split_at(1e-12, 1, &ob, &piece), 0);
  EXPECT_EQ(piece, s.get());
  EXPECT_EQ(ob, nullptr);
  ob = s.get();
  EXPECT_EQ(ag_srf_split_at(0.5, 3, &ob, &piece), -1);
  EXPECT_EQ(ag_srf_split_at(0.5, 1, nullptr, &piece), -2);
  SplinePtr bs(MakeLine(3, {0, 0, 0}, {1, 0, 0}, 0, 1));
  AG_OB *line = bs.get();
  EXPECT_EQ(ag_srf_split_at(0.5, 1, &line, &piece), -3);
  // A sphere with both u sides collapsed: each part keeps one pole.
  AG_OB *sph = ReadSurface(SphereSpec(1.0)).release(), *top = nullptr;
  EXPECT_EQ(((AG_SURFACE *)sph)->poleu, 3);
  EXPECT_EQ(ag_srf_split_at(1.0, 1, &sph, &top), 0);
  SrfPtr a((AG_SURFACE *)sph), b((AG_SURFACE *)top);
  EXPECT_EQ(a->poleu, 1);
  EXPECT_EQ(b->poleu, 2);
}

TEST(CrvPtClosest, TangentFromAPointToACircle) {
  const double c[3] = {0, 0, 0}, N[3] = {0, 0, 1}, Q[3] = {2, 0, 0};
  int status = 0;
  CurvePtr crv(ag_crv_circle_crn(c, 1.0, N, 3, &status));
  ASSERT_TRUE(crv);
  double dom[2];
  ASSERT_EQ(ag_crv_domain(crv.get(), dom), 0);
  // Start a sixth of the way round from (1, 0): near the upper tangent
  // point (1/2, sqrt(3)/2) at 60 degrees.
  double t = dom[0] + (dom[1] - dom[0]) / 7.0;
  EXPECT_EQ(ag_crv_pt_closest(crv.get(), Q, N, &t), 0);
  double P[3];
  ag_eval1_0(t, crv.get(), P);
  EXPECT_NEAR(P[0], 0.5, 1e-6);
  EXPECT_NEAR(P[1], sqrt(3.0) / 2, 1e-6);
  // From a point inside there is no tangent: the driver gives up.
  const double inside[3] = {0.2, 0, 0};
  t = dom[0] + (dom[1] - dom[0]) / 7.0;
  EXPECT_NE(ag_crv_pt_closest(crv.get(), inside, N, &t), 0);
  EXPECT_EQ(ag_crv_pt_closest(nullptr, Q, N, &t), -1);
}

}  // namespace
