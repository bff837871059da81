// Surface knot edits: insertion, clamping and removal must leave the
// surface where it was (checked at dense parameters against a copy taken
// before), keep every grid rule, and give the multiplicities asked for.
#include <gtest/gtest.h>
#include <math.h>

#include "srf_edit_util.h"
#include "srf_grid_rules.h"

namespace {

const double kTol = 1e-10;

TEST(SrfInsKnot, KeepsTheSurfaceInBothDirections) {
  struct Row { int rat, dir; double t; int mult, want; } rows[] = {
      {0, 0, 0.3, 1, 1}, {0, 0, 0.3, 2, 2}, {0, 0, 1.7, 3, 3}, {1, 0, 0.8, 2, 2},
      {0, 1, 2.0, 1, 1}, {1, 1, 0.4, 2, 2}, {1, 1, 2.5, 5, 2},
  };
  for (const Row &r : rows) {
    SrfPtr s = ReadSurface(SheetSpec(r.rat));
    ASSERT_TRUE(s);
    SrfPtr before = CopyOf(s.get());
    const int nu = s->nu, nv = s->nv;
    EXPECT_EQ(ag_srf_ins_knot(r.t, r.mult, s.get(), r.dir, kTol), r.want) << r.t;
    EXPECT_GRID_OK(s.get());
    EXPECT_EQ(s->nu, nu + (r.dir ? 0 : r.want));
    EXPECT_EQ(s->nv, nv + (r.dir ? r.want : 0));
    EXPECT_LT(MaxGapOn(before.get(), s.get()), 1e-13) << r.t;
  }
}

TEST(SrfInsKnot, SnapsLimitsAndRefuses) {
  SrfPtr s = ReadSurface(SheetSpec());
  SrfPtr before = CopyOf(s.get());
  // 1.25 is a double knot of the cubic u direction: a value 5e-11 off it
  // raises it to three.
  EXPECT_EQ(ag_srf_ins_knot_u(1.25 + 5e-11, 3, s.get(), kTol), 1);
  AG_SNODE *x = s->node0;
  while (*x->u != 1.25) x = x->unext;
  EXPECT_EQ(ag_node_kn_mult(x, 0), 3);
  EXPECT_EQ(KnotsU(s.get()).size(), KnotsU(before.get()).size() + 1);
  // No more than the existing multiplicity: nothing.
  EXPECT_EQ(ag_srf_ins_knot_u(1.25, 2, s.get(), kTol), 0);
  EXPECT_EQ(ag_srf_ins_knot_u(0.5, 1, s.get(), kTol), 0);
  // A multiplicity above the degree stops at the degree.
  EXPECT_EQ(ag_srf_ins_knot_u(0.5, 9, s.get(), kTol), 2);
  // Within tol of either end: nothing.
  EXPECT_EQ(ag_srf_ins_knot_u(5e-11, 1, s.get(), kTol), 0);
  EXPECT_EQ(ag_srf_ins_knot_v(3.0 - 5e-11, 1, s.get(), kTol), 0);
  EXPECT_EQ(ag_srf_ins_knot(0.3, 1, nullptr, 0, kTol), 0);
  EXPECT_GRID_OK(s.get());
  EXPECT_LT(MaxGapOn(before.get(), s.get()), 1e-13);
}

TEST(SrfInsKnot, PeriodicKeepsTheRepeatedColumns) {
  for (double u : {0.5, 2.25, 3.5}) {  // near the start, inside, near the end
    SrfPtr s = PeriodicU();
    ASSERT_TRUE(s);
    ASSERT_TRUE(ag_srf_periodic_u(s.get()));
    SrfPtr before = CopyOf(s.get());
    EXPECT_EQ(ag_srf_ins_knot(u, 1, s.get(), 0, kTol), 1) << u;
    EXPECT_GRID_OK(s.get());
    EXPECT_LT(MaxGapOn(before.get(), s.get()), 1e-13) << u;
    const int n = s->nu, m = s->mu;
    for (const AG_SNODE *row = s->node0; row; row = row->vnext) {
      const AG_SNODE *a = row, *b = row;
      for (int i = 0; i < n; i++) b = b->unext;
      for (int i = 0; i < m; i++, a = a->unext, b = b->unext)
        for (int c = 0; c < 3; c++) EXPECT_EQ(a->Pw[c], b->Pw[c]) << u;
    }
    // The knots outside the domain are the interior ones shifted by the
    // period.
    const std::vector<double> K = KnotsU(s.get());
    const double P = 4.0;
    EXPECT_DOUBLE_EQ(K[0], K[n] - P);
    EXPECT_DOUBLE_EQ(K[K.size() - 1], K[2 * m - 2] + P);
  }
  // Near an existing knot: nothing.
  SrfPtr s = PeriodicU();
  EXPECT_EQ(ag_srf_ins_knot(2.0 + 5e-11, 1, s.get(), 0, kTol), 0);
}

TEST(SrfClamp, InsideTheEndSpansKeepsTheMiddle) {
  for (int rat : {0, 1}) {
    SrfPtr s = ReadSurface(SheetSpec(rat));
    SrfPtr before = CopyOf(s.get());
    ag_srf_clamp_u(0.2, 1.8, s.get());
    ag_srf_clamp_v(0.5, 2.5, s.get());
    EXPECT_GRID_OK(s.get());
    EXPECT_EQ(Domain(s.get()), (std::vector<double>{0.2, 1.8, 0.5, 2.5}));
    EXPECT_EQ(ag_srf_side_kn_mult(s.get(), 3), 3);
    EXPECT_EQ(ag_srf_side_kn_mult(s.get(), 1), 3);
    EXPECT_EQ(ag_srf_side_kn_mult(s.get(), 0), 2);
    EXPECT_LT(MaxGapOn(before.get(), s.get()), 1e-13);
  }
  // Values beyond a clamped domain, and a u0 past the first span, change
  // nothing.
  SrfPtr s = ReadSurface(SheetSpec());
  const std::vector<double> net = Net(s.get()), ku = KnotsU(s.get());
  ag_srf_clamp_u(-1.0, 3.0, s.get());
  ag_srf_clamp_u(0.7, 1.8, s.get());
  ag_srf_clamp_u(0.2, 1.0, s.get());
  EXPECT_EQ(Net(s.get()), net);
  EXPECT_EQ(KnotsU(s.get()), ku);
  EXPECT_GRID_OK(s.get());
}

TEST(SrfClampSides, UnclampedEndsGetFullMultiplicity) {
  SrfPtr s = PeriodicU();
  SrfPtr before = CopyOf(s.get());
  EXPECT_EQ(ag_srf_clamp_sides(s.get(), 5, 0), 1);
  EXPECT_EQ(ag_srf_clamp_sides(nullptr, 0, 0), 1);
  EXPECT_EQ(ag_srf_clamp_sides(s.get(), 0, -2), 0);
  EXPECT_GRID_OK(s.get());
  EXPECT_EQ(s->formu, 1);
  EXPECT_EQ(Domain(s.get()), Domain(before.get()));
  EXPECT_EQ(ag_srf_side_kn_mult(s.get(), 3), 2);
  EXPECT_EQ(ag_srf_side_kn_mult(s.get(), 1), 2);
  EXPECT_LT(MaxGapOn(before.get(), s.get()), 1e-13);
  // Already clamped: nothing to do, still 0.
  EXPECT_EQ(ag_srf_clamp_sides(s.get(), 0, 0), 0);
}

TEST(SrfKnRemove, UndoesASimpleInsertion) {
  for (int rat : {0, 1})
    for (int dir : {0, 1}) {
      SrfPtr s = ReadSurface(SheetSpec(rat));
      const std::vector<double> net = Net(s.get()), ku = KnotsU(s.get()), kv = KnotsV(s.get());
      ASSERT_EQ(ag_srf_ins_knot(dir ? 2.2 : 0.9, 1, s.get(), dir, kTol), 1);
      AG_SNODE *x = s->node0;
      while (*(dir ? x->v : x->u) != (dir ? 2.2 : 0.9)) x = dir ? x->vnext : x->unext;
      s->node = x;
      int status = -1;
      ag_srf_kn_remove(s.get(), dir, -1, &status);
      EXPECT_EQ(status, 0);
      EXPECT_GRID_OK(s.get());
      EXPECT_EQ(KnotsU(s.get()), ku);
      EXPECT_EQ(KnotsV(s.get()), kv);
      const std::vector<double> after = Net(s.get());
      ASSERT_EQ(after.size(), net.size());
      for (size_t i = 0; i < net.size(); i++) EXPECT_NEAR(after[i], net[i], 1e-12) << i;
    }
}

TEST(SrfKnRemove, OtherMethodsAndEndKnotsChangeNothing) {
  SrfPtr s = ReadSurface(SheetSpec());
  const std::vector<double> net = Net(s.get());
  int status = -1;
  s->node = s->node0->unext;
  ag_srf_kn_remove(s.get(), 0, 0, &status);
  EXPECT_EQ(status, 1);
  s->node = s->node0;  // the domain start is not interior
  ag_srf_kn_remove(s.get(), 0, -1, &status);
  EXPECT_EQ(status, 1);
  ag_srf_kn_remove(nullptr, 0, -1, &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(Net(s.get()), net);
  EXPECT_GRID_OK(s.get());
}

TEST(SrfCopyKn, MergesKnotsOfAnotherSurfaceAndASpline) {
  SrfPtr a = ReadSurface(SheetSpec()), b = ReadSurface(CubicPatchSpec());
  // b is [0,1]^2: put it on a's domain first.
  ag_srf_reparam_u(b.get(), 0, 2);
  ag_srf_reparam_v(b.get(), 0, 3);
  SrfPtr before = CopyOf(b.get());
  EXPECT_EQ(ag_srf_copy_kn_u(a.get(), b.get(), kTol), 3);  // 0.5 once, 1.25 twice
  EXPECT_EQ(ag_srf_copy_kn_v(a.get(), b.get(), kTol), 1);  // v degree 3 >= 1
  EXPECT_EQ(KnotsU(b.get()), (std::vector<double>{0, 0, 0, 0.5, 1.25, 1.25, 2, 2, 2}));
  EXPECT_LT(MaxGapOn(before.get(), b.get()), 1e-13);
  EXPECT_EQ(ag_srf_copy_kn_u(b.get(), a.get(), kTol), 0);
  EXPECT_GRID_OK(b.get());
}

}  // namespace
