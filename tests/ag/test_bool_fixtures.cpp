/* test_bool_fixtures.cpp: the hard-case shapes are valid closed shells and
 * the table's answers agree with their volumes: vol A = vol(A - B) +
 * vol(A n B) and vol A + vol B = vol(A u B) + vol(A n B); the volume
 * measure closes a result across the gaps its tolerances leave. */
#include <gtest/gtest.h>

#include <math.h>

#include <stdio.h>

#include "ag/ag.h"
#include "ag/ag_sh_bool.h"
#include "bool_fixtures.h"

TEST(BoolFixtures, ShapesAreClosedAndTheTableAddsUp) {
  for (const BoolCase &c : BoolCases()) {
    SCOPED_TRACE(c.name);
    AG_SHELL *A = c.build_a(), *B = c.build_b();
    ASSERT_NE(A, nullptr);
    ASSERT_NE(B, nullptr);
    const int ga = c.name.find("torus") != std::string::npos ? 1 : 0;
    EXPECT_EQ(BoolCheckShell(A, ga, 1), "");
    EXPECT_EQ(BoolCheckShell(B, 0, 1), "");
    if (c.known) {
      // Recorded by case name; its shapes are not measured against the row.
      printf("known: %s: %s\n", c.name.c_str(), c.known);
      ag_ob_delete_as(&A);
      ag_ob_delete_as(&B);
      continue;
    }
    // Volumes only, to a centroid accuracy of 1e-5 (the tight default takes
    // seconds on the curved shapes); the bound widens the comparison.
    const BoolMeasure ma = BoolMeasureShell(A, 1e-5, 1e-2), mb = BoolMeasureShell(B, 1e-5, 1e-2);
    const double err = 2 * (ma.volume_err + mb.volume_err);
    ASSERT_GT(ma.volume, 0);
    ASSERT_GT(mb.volume, 0);
    if (c.uni.kind == kBoolShell && c.inter.kind == kBoolShell && c.diff.kind == kBoolShell) {
      EXPECT_NEAR(ma.volume, c.diff.volume + c.inter.volume, fmax(1e-6 * ma.volume, err));
      EXPECT_NEAR(ma.volume + mb.volume, c.uni.volume + c.inter.volume, fmax(1e-6 * ma.volume, err));
    }
    if (c.inter.kind == kBoolEmpty && c.diff.kind == kBoolShell) {
      EXPECT_NEAR(ma.volume, c.diff.volume, fmax(1e-6 * ma.volume, err));
    }
    ag_ob_delete_as(&A);
    ag_ob_delete_as(&B);
  }
}

/* A result closed only to within its tolerances (the torus on a bitangent
 * plane at 0.01: twin images up to 4e-3 apart) has a divergence-theorem
 * volume that moves with the point it is taken about; with the strips
 * between the twin images added it is one volume, the exact one. */
TEST(BoolFixtures, ClosureStripsMakeTheVolumeOneAboutEveryCentre) {
  const BoolCase *row = nullptr;
  for (const BoolCase &c : BoolCases())
    if (c.name == "torus on a bitangent plane") row = &c;
  ASSERT_NE(row, nullptr);
  AG_SHELL *A = row->build_a(), *B = row->build_b();
  int status = 0;
  AG_SHELL *sh = ag_sh_bool_flip2(A, B, 0.01, &status);
  ASSERT_EQ(status, 0);
  ASSERT_NE(sh, nullptr);
  AG_PART *part = ag_bld_part(nullptr, nullptr, nullptr, static_cast<AG_SHELL *>(ag_ob_copy(sh)));
  ASSERT_NE(part, nullptr);
  const double exact = row->inter.volume;
  const double centres[5][3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {-3, 0, 3}};
  double lo = 1e300, hi = -1e300;
  for (const auto &Q : centres) {
    const double at[4] = {1e-10, 1e-10, 1e-10, 1e-10}, rt[4] = {1e-12, 1e-12, 1e-12, 1e-12};
    double I[4], E[4];
    ASSERT_EQ(ag_sh_vol_integ(part, Q, at, rt, I, E), 0);
    const double open = I[3] / 3, closed = open + BoolClosureFlux(sh, Q);
    printf("about (%g, %g, %g): %.10g, closed %.10g\n", Q[0], Q[1], Q[2], open, closed);
    lo = fmin(lo, open);
    hi = fmax(hi, open);
    EXPECT_NEAR(closed, exact, 1e-6 * exact);
  }
  // The gaps are wide enough to tell: the open volumes differ.
  EXPECT_GT(hi - lo, 10e-6 * exact);
  ag_ob_delete_as(&part);
  ag_ob_delete_as(&sh);
  ag_ob_delete_as(&A);
  ag_ob_delete_as(&B);
}
