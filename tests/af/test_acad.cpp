// Tests of the AutoCAD colour table, nearest colours, object coordinate
// systems and insert transforms.
#include <math.h>

#include <gtest/gtest.h>

#include "af_test_util.h"

// Checks the colour table, the axis frames and the insert transforms against hand-worked values
// and against identities that hold for the results. Colours go from index to RGB and back, so the
// two lookups check each other. Frames start from an extrusion direction and must come out
// orthonormal and right-handed, and the transforms built on them are checked by moving a point or
// by reading matrix entries. Return codes matter as much as values: 0 is plain success, while
// other codes mark odd indices, null outputs or a direction of zero length.
TEST(AcadColors, TableEntries) {
  struct Case {
    int index, r, g, b;
  } cases[] = {
      {0, 0, 0, 0},       {1, 255, 0, 0},     {7, 255, 255, 255}, {8, 128, 128, 128},
      {10, 255, 0, 0},    {11, 255, 127, 127}, {12, 221, 0, 0},   {13, 221, 110, 110},
      {18, 114, 0, 0},    {19, 114, 57, 57},  {40, 255, 191, 0},  {41, 255, 223, 127},
      {47, 149, 131, 74}, {49, 114, 100, 57}, {250, 84, 84, 84},  {255, 255, 255, 255},
      {170, 0, 0, 255},   {171, 127, 127, 255}, {210, 255, 0, 255}, {211, 255, 127, 255},
  };
  for (const Case &c : cases) {
    int r, g, b;
    EXPECT_EQ(0, AF_AutoCADColorToRGB(c.index, &r, &g, &b));
    EXPECT_EQ(c.r, r) << c.index;
    EXPECT_EQ(c.g, g) << c.index;
    EXPECT_EQ(c.b, b) << c.index;
  }
  int r = 0, g = 0, b = 0;
  EXPECT_EQ(2, AF_AutoCADColorToRGB(256, &r, &g, &b));
  // For channels of at most 255, the sum reaches 765 only when all three are 255, so this one line
  // checks that index 256 yields white.
  EXPECT_EQ(255, r + g + b - 510);
  EXPECT_EQ(1, AF_AutoCADColorToRGB(-1, &r, nullptr, nullptr));
}

TEST(AcadColors, NearestIndexIsTheFirstBest) {
  struct Case {
    int r, g, b, index;
  } cases[] = {
      {255, 0, 0, 1}, {300, -5, 0, 1}, {0, 0, 0, 0}, {255, 255, 255, 7}, {221, 110, 110, 13},
      {130, 128, 126, 8},
  };
  for (const Case &c : cases) {
    int index = -1;
    // Ties go to the lowest index: pure red is both 1 and 10 in the table and must give 1, and
    // white must give 7, not 255. Channels outside 0 to 255 are accepted, as (300, -5, 0) still
    // finds red.
    EXPECT_EQ(0, AF_RGBToAutoCADColor(c.r, c.g, c.b, &index));
    EXPECT_EQ(c.index, index) << c.r << "," << c.g << "," << c.b;
  }
  // Every entry finds itself or an earlier entry of the same colour.
  for (int i = 0; i < 256; i++) {
    int rgb[3], back;
    AF_AutoCADColorToRGB(i, rgb, rgb + 1, rgb + 2);
    AF_RGBToAutoCADColor(rgb[0], rgb[1], rgb[2], &back);
    int again[3];
    AF_AutoCADColorToRGB(back, again, again + 1, again + 2);
    // An earlier index alone would not prove a match, so the colour found is also compared channel
    // by channel.
    EXPECT_LE(back, i);
    EXPECT_EQ(rgb[0], again[0]);
    EXPECT_EQ(rgb[1], again[1]);
    EXPECT_EQ(rgb[2], again[2]);
  }
  MessageCapture cap;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_RGBToAutoCADColor(1, 2, 3, nullptr));
  EXPECT_EQ("ILLEGAL INPUT: (!(!AutoCADcolor)) failed", cap.Last());
  EXPECT_EQ("AF_ACAD.cpp", BaseName(cap.messages()[0].file));
}

TEST(AcadOcs, ArbitraryAxes) {
  struct Case {
    double N[3], X[3], Y[3];
  } cases[] = {
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
      {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 0, 5}, {1, 0, 0}, {0, 1, 0}},
  };
  for (const Case &c : cases) {
    double X[3], Y[3];
    EXPECT_EQ(0, AF_GetArbitraryAxis(c.N, X, Y));
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(c.X[i], X[i], 1e-15);
      EXPECT_NEAR(c.Y[i], Y[i], 1e-15);
    }
  }
  // An extrusion that is not along an axis: X, Y, N form a right-handed frame.
  const double N[3] = {0.3, -0.4, 0.866};
  double X[3], Y[3], Z[3];
  AF_GetArbitraryAxis(N, X, Y);
  // N has squared length 0.999956, so it must be normalised before it can equal X cross Y within
  // 1e-15.
  AF_UnitVector(3, N, Z);
  EXPECT_NEAR(0.0, AF_DotProduct(3, X, Z), 1e-15);
  EXPECT_NEAR(0.0, AF_DotProduct(3, X, Y), 1e-15);
  double XxY[3] = {X[1] * Y[2] - X[2] * Y[1], X[2] * Y[0] - X[0] * Y[2], X[0] * Y[1] - X[1] * Y[0]};
  for (int i = 0; i < 3; i++) EXPECT_NEAR(Z[i], XxY[i], 1e-15);
  const double zero[3] = {0, 0, 0};
  EXPECT_LT(AF_GetArbitraryAxis(zero, X, nullptr), 0);
}

TEST(AcadOcs, TransformFromTheExtrusion) {
  AF_XFORM x;
  const double up2[3] = {0, 0, 2}, zero[3] = {0, 0, 0}, down[3] = {0, 0, -1};
  EXPECT_EQ(0, AF_GetOCSXform(up2, x));
  EXPECT_EQ(1, AF_IsIdentityXform(x));
  // A zero extrusion gives the identity and success here, whereas AF_GetArbitraryAxis reports a
  // negative code for it.
  EXPECT_EQ(0, AF_GetOCSXform(zero, x));
  EXPECT_EQ(1, AF_IsIdentityXform(x));
  EXPECT_EQ(0, AF_GetOCSXform(down, x));
  EXPECT_EQ(0, AF_IsIdentityXform(x));
  // OCS (1, 2, 3) goes to 1 X + 2 Y + 3 N = (-1, 2, -3).
  const double p[3] = {1, 2, 3};
  double q[3];
  AF_Xform3DPoint(x, p, q);
  EXPECT_NEAR(-1.0, q[0], 1e-15);
  EXPECT_NEAR(2.0, q[1], 1e-15);
  EXPECT_NEAR(-3.0, q[2], 1e-15);
  const double slanted[3] = {0, 3, 4};  // length 5 is divided out
  EXPECT_EQ(0, AF_GetOCSXform(slanted, x));
  // The third column of the matrix holds the unit normal, here (0, 3, 4) / 5.
  EXPECT_NEAR(0.6, x[1][2], 1e-15);
  EXPECT_NEAR(0.8, x[2][2], 1e-15);
}

TEST(AcadInsert, TranslationRotationScale) {
  AF_XFORM x;
  const double at[3] = {10, 0, 0}, scale[3] = {2, 2, 2}, p[3] = {1, 0, 0};
  // The point is scaled to (2, 0, 0), turned to (0, 2, 0) and moved last, to (10, 2, 0). Moving it
  // first would give (0, 22, 0).
  EXPECT_EQ(0, AF_GetInsertXform(at, scale, M_PI / 2, x));
  double q[3];
  AF_Xform3DPoint(x, p, q);
  EXPECT_NEAR(10.0, q[0], 1e-14);
  EXPECT_NEAR(2.0, q[1], 1e-14);
  EXPECT_NEAR(0.0, q[2], 1e-14);
  EXPECT_EQ(0, AF_GetInsertXform(nullptr, nullptr, 0.0, x));
  EXPECT_EQ(1, AF_IsIdentityXform(x));
  // A different factor on each axis shows a mix-up that the uniform scale above would hide.
  const double s[3] = {1, 3, 5}, r[3] = {1, 1, 1};
  AF_GetInsertXform(nullptr, s, 0.0, x);
  AF_Xform3DPoint(x, r, q);
  EXPECT_EQ(3.0, q[1]);
  EXPECT_EQ(5.0, q[2]);
}
