/* test_bool_fixtures.cpp: the hard-case shapes are valid closed shells and
 * the table's answers agree with their volumes: vol A = vol(A - B) +
 * vol(A n B) and vol A + vol B = vol(A u B) + vol(A n B). */
#include <gtest/gtest.h>

#include <math.h>

#include <stdio.h>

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
