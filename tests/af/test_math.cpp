// Tests of the vector tools: lengths without overflow, coincidence tests,
// cross products, boxes, polygons, Greville abscissae, curvature, Bezier
// end formulas, power-to-Bezier matrices, plane projection, angle units.
#include <math.h>
#include <string.h>

#include <vector>

#include <gtest/gtest.h>

#include "af_test_util.h"

namespace {

// Squaring 1e200 would give 1e400, beyond a double, and squaring 1e-200 would give 0, so a plain
// square root of summed squares fails the second, third and seventh rows. The lengths have to be
// scaled before they are squared.
TEST(VectorMath, LengthsAreScaledAgainstOverflow) {
  const struct {
    int dim;
    double v[4];
    double len;
  } cases[] = {
      {2, {3, 4}, 5.0},
      {2, {1e200, 1e200}, 1.4142135623730951e200},
      {2, {1e-200, 0}, 1e-200},
      {3, {0, 0, 0}, 0.0},
      {3, {2, 2, 2}, 2 * 1.7320508075688772},
      {3, {2, 3, 6}, 7.0},
      {3, {1e300, 1e300, 0}, 1.4142135623730951e300},
      {1, {-2.5}, 2.5},
      {4, {1, 1, 1, 1}, 2.0},
  };
  for (const auto &c : cases) {
    EXPECT_DOUBLE_EQ(c.len, AF_VectorLength(c.dim, c.v)) << c.dim << " " << c.v[0];
    // Measured from the origin, a distance equals the length, so the same extreme rows also test
    // AF_Distance.
    const double zero[4] = {0, 0, 0, 0};
    EXPECT_DOUBLE_EQ(c.len, AF_Distance(c.dim, zero, c.v));
  }
  const double c3[3] = {1, 1, 1}, p0[3] = {0, 0, 1}, p1[3] = {2, 2, 1};
  // The midpoint of (0,0,1) and (2,2,1) is (1,1,1), which is c3 itself, hence an exact 0.
  EXPECT_EQ(0.0, AF_CentreToChordMidpoint(3, c3, p0, p1));
  const double p[3] = {1, 2, 3}, q[3] = {4, 6, 3};
  EXPECT_EQ(25.0, AF_DistanceSquared(3, p, q));
  EXPECT_EQ(14.0, AF_VectorLengthSquared(3, p));
  EXPECT_EQ(25.0, AF_DotProduct(3, p, q));
  const double v[3] = {1, 0, 0};
  // The value is v . (p - q), here 1 - 4 = -3; swapping p and q would flip the sign.
  EXPECT_EQ(-3.0, AF_DotDifference(3, v, p, q));
}

TEST(VectorMath, UnitVectorOfZeroWarnsAndLeavesOutput) {
  MessageCapture cap;
  const double z[3] = {0, 0, 0};
  // The preset 7, 8, 9 shows that the failing call does not write to its output.
  double u[3] = {7, 8, 9};
  EXPECT_EQ(-1, AF_UnitVector(3, z, u));
  EXPECT_EQ(1u, cap.warnings());
  EXPECT_EQ("AF_UnitVector(dim,zero vector,.)", cap.Last());
  EXPECT_EQ(7.0, u[0]);
  double v[3] = {0, 3, 4};
  // Input and output are one array here, so the length 5 must be known before a coordinate is
  // overwritten: 3/5 and 4/5.
  EXPECT_EQ(0, AF_UnitVector(3, v, v));
  EXPECT_DOUBLE_EQ(0.6, v[1]);
  EXPECT_DOUBLE_EQ(0.8, v[2]);
}

TEST(VectorMath, CoincidenceTests) {
  const double a[2] = {1, 0}, b[2] = {1 + 1e-9, 0}, c[2] = {1 + 1e-7, 0};
  EXPECT_EQ(1, AF_PointsNearlyEqual(2, a, b));
  EXPECT_EQ(0, AF_PointsNearlyEqual(2, a, c));
  // Near the origin the accepted gap is far smaller than near 1: 1e-16 passes and 1e-15 fails,
  // although 1e-9 passed above. The tolerance is therefore not one fixed distance.
  const double o[2] = {0, 0}, e1[2] = {1e-16, 0}, e2[2] = {1e-15, 0};
  EXPECT_EQ(1, AF_PointsNearlyEqual(2, o, e1));
  EXPECT_EQ(0, AF_PointsNearlyEqual(2, o, e2));
  // A negative tolerance rejects even identical points, while a tolerance of 0 accepts them.
  EXPECT_EQ(0, AF_PointsCoincide(2, a, a, -1e-30));
  EXPECT_EQ(1, AF_PointsCoincide(2, a, a, 0.0));
  // The tolerance is held against the squared distance: a and c are 1e-7 apart, and the square
  // 1e-14 lies between 0.99e-14 and 1.01e-14.
  EXPECT_EQ(1, AF_PointsCoincide(2, a, c, 1.01e-14));
  EXPECT_EQ(0, AF_PointsCoincide(2, a, c, 0.99e-14));
}

TEST(VectorMath, CrossProduct) {
  const double z[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y2[3] = {0, 2, 0};
  double out[3] = {9, 9, 9}, sine = 9;
  // The return value adds 1 for a zero first vector and 2 for a zero second one, so 3 means both.
  // Both outputs must then be set to 0, which the preset nines make visible, and either output
  // pointer may be null.
  EXPECT_EQ(1, AF_CrossProduct(z, x, out, &sine));
  EXPECT_EQ(0.0, out[0] + out[1] + out[2]);
  EXPECT_EQ(0.0, sine);
  EXPECT_EQ(2, AF_CrossProduct(x, z, out, nullptr));
  EXPECT_EQ(3, AF_CrossProduct(z, z, nullptr, nullptr));
  EXPECT_EQ(0, AF_CrossProduct(x, y2, out, &sine));
  EXPECT_EQ(0.0, out[0]);
  EXPECT_EQ(0.0, out[1]);
  // The product keeps the lengths, 1 * 2 = 2, whereas the sine belongs to the unit vectors and is
  // 1 for a right angle.
  EXPECT_DOUBLE_EQ(2.0, out[2]);
  EXPECT_DOUBLE_EQ(1.0, sine);
  // Tiny vectors keep their direction (the unit vectors are crossed).
  const double a[3] = {1e-200, 0, 0}, b[3] = {0, 1e-200, 0};
  // Multiplying the raw coordinates would give 1e-400, which underflows to 0 and would lose the
  // right angle.
  EXPECT_EQ(0, AF_CrossProduct(a, b, nullptr, &sine));
  EXPECT_DOUBLE_EQ(1.0, sine);
}

TEST(VectorMath, MinMaxReverse) {
  const double a[3] = {1, 5, -2}, b[3] = {3, 0, -1};
  double lo[3], hi[3];
  AF_MinCoords(3, a, b, lo);
  AF_MaxCoords(3, a, b, hi);
  EXPECT_EQ(1, lo[0]);
  EXPECT_EQ(0, lo[1]);
  EXPECT_EQ(-2, lo[2]);
  EXPECT_EQ(3, hi[0]);
  EXPECT_EQ(5, hi[1]);
  EXPECT_EQ(-1, hi[2]);
  double pts[6] = {1, 2, 3, 4, 5, 6};
  // Whole points change places, (1,2) with (5,6), while the coordinates inside a point keep their
  // order.
  EXPECT_EQ(0, AF_ReversePoints(2, 3, pts));
  const double rev[6] = {5, 6, 3, 4, 1, 2};
  EXPECT_EQ(0, memcmp(rev, pts, sizeof rev));
  EXPECT_EQ(-1, AF_ReversePoints(0, 3, pts));
  EXPECT_EQ(-1, AF_ReversePoints(2, 3, nullptr));
}

// The return code is 1 at a corner of the box, 0 elsewhere in it or on its faces, and 2 outside.
// For (0.5, 0.5, 3) the nearest point is 2 away on the top face, and the farthest corner differs
// by 0.5, 0.5 and 3, giving sqrt(9.5).
TEST(Boxes, PointToBoxDistances) {
  const double lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
  const struct {
    double p[3];
    int rc;
    double nearest, farthest;
  } cases[] = {
      {{1, 1, 1}, 1, 0.0, sqrt(3.0)},
      {{0, 0, 0}, 1, 0.0, sqrt(3.0)},
      {{0.5, 0.5, 1}, 0, 0.0, sqrt(1.5)},
      {{0.5, 0.5, 0.5}, 0, 0.0, sqrt(0.75)},
      {{0.5, 0.5, 3}, 2, 2.0, sqrt(0.5 + 9.0)},
      {{-1, 2, 0.5}, 2, sqrt(2.0), sqrt(4 + 4 + 0.25)},
  };
  for (const auto &c : cases) {
    double n = -1, f = -1;
    EXPECT_EQ(c.rc, AF_PointToBoxDistances(3, c.p, lo, hi, &n, &f));
    EXPECT_DOUBLE_EQ(c.nearest, n);
    EXPECT_DOUBLE_EQ(c.farthest, f);
  }
  // A dimension above the stack bound takes its scratch from the heap.
  std::vector<double> p(20, 2.0), blo(20, 0.0), bhi(20, 1.0);
  double n, f;
  EXPECT_EQ(2, AF_PointToBoxDistances(20, p.data(), blo.data(), bhi.data(), &n, &f));
  // Each of the 20 coordinates is 1 from the near side and 2 from the far side, so the squares sum
  // to 20 and 80.
  EXPECT_DOUBLE_EQ(sqrt(20.0), n);
  EXPECT_DOUBLE_EQ(sqrt(80.0), f);
}

TEST(Boxes, RangeAlongVector) {
  const double o[3] = {0, 0, 0}, v[3] = {1, 1, 1}, a[3] = {0, 0, 0}, b[3] = {1, 1, 1};
  double lo, hi;
  AF_GetBoxRangeAlongVector(o, v, a, b, &lo, &hi);
  EXPECT_EQ(0.0, lo);
  EXPECT_EQ(3.0, hi);
  const double p[3] = {0.5, 0.5, 0.5}, w[3] = {0, 0, -2};
  // The range is that of (corner - p) . w, not divided by the length of w: z = 0 gives -0.5 * -2 =
  // 1 and z = 1 gives -1. As w points down, the upper face yields the lower bound.
  AF_GetBoxRangeAlongVector(p, w, a, b, &lo, &hi);
  EXPECT_EQ(-1.0, lo);
  EXPECT_EQ(1.0, hi);
}

TEST(Polygons, LengthAndArea) {
  std::vector<double> line;
  for (int i = 0; i < 1000; i++) line.insert(line.end(), {(double)i, 0.0, 0.0});
  double len = -1;
  // A stride of 0 means packed points. The 1000 points lie 1 apart, so there are 999 segments of
  // length 1.
  EXPECT_EQ(0, AF_LengthPolygon(3, 0, 1000, line.data(), 0, &len));
  EXPECT_EQ(999.0, len);
  // Rational points with a stride larger than needed.
  const double rat[8] = {0, 0, 1, 99, 6, 8, 2, 99};
  // The second point is (6,8) with weight 2, that is (3,4), at distance 5 from the origin. The 99s
  // are padding that a stride of 4 must skip.
  EXPECT_EQ(0, AF_LengthPolygon(2, 1, 2, rat, 4, &len));
  EXPECT_DOUBLE_EQ(5.0, len);
  MessageCapture cap;
  const double zw[6] = {0, 0, 1, 1, 1, 0};
  // The second weight is 0, so there is no point to divide out; the length is set to 0 instead of
  // keeping the earlier 5.
  EXPECT_EQ(-1, AF_LengthPolygon(2, 1, 2, zw, 0, &len));
  EXPECT_EQ(0.0, len);
  EXPECT_EQ("AF_LengthPolygon: Zero weight", cap.Last());
  // A single point has no segment, and a stride of 1 is shorter than a point of dimension 2.
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_LengthPolygon(2, 0, 1, zw, 0, &len));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_LengthPolygon(2, 0, 2, zw, 1, &len));

  const double sq[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  double area = 0;
  // The area is signed: counterclockwise order gives 1, the same square clockwise gives -1.
  EXPECT_EQ(0, AF_GetPolygonArea2d(4, 2, 0, 0, sq, &area));
  EXPECT_EQ(1.0, area);
  const double sqcw[8] = {0, 0, 0, 1, 1, 1, 1, 0};
  EXPECT_EQ(0, AF_GetPolygonArea2d(4, 2, 0, 0, sqcw, &area));
  EXPECT_EQ(-1.0, area);
  const double sqrat[12] = {0, 0, 2, 2, 0, 2, 2, 2, 2, 0, 2, 2};
  // All weights are 2, so dividing them out turns a side of 2 into 1; ignoring them would give an
  // area of 4.
  EXPECT_EQ(0, AF_GetPolygonArea2d(4, 2, 1, 3, sqrat, &area));
  EXPECT_EQ(1.0, area);
  const double bad[6] = {0, 0, 1, 1, 1, 0};
  EXPECT_EQ(-1, AF_GetPolygonArea2d(2, 2, 1, 3, bad, &area));
  // One point is not an error but encloses nothing, so the area is 0.
  EXPECT_EQ(0, AF_GetPolygonArea2d(1, 2, 0, 0, sq, &area));
  EXPECT_EQ(0.0, area);
}

TEST(Greville, AbscissaeAndSnapping) {
  const double k[] = {0, 0, 0, 1, 2, 3, 3, 3};
  double g[6];
  // For order 4 an abscissa is the mean of three neighbouring knots: g[1] = (0 + 0 + 1) / 3 and
  // g[4] = (2 + 3 + 3) / 3.
  ASSERT_EQ(0, AF_GetGrevilleAbscissae(4, 6, k, 0, 5, g));
  const double want[6] = {0, 1.0 / 3, 1, 2, 8.0 / 3, 3};
  for (int i = 0; i < 6; i++) EXPECT_DOUBLE_EQ(want[i], g[i]) << i;
  EXPECT_EQ(1.0, g[2]);  // snapped to the middle knot exactly
  // Indices 2 to 3 are written from g[0] on, not at their own positions.
  ASSERT_EQ(0, AF_GetGrevilleAbscissae(4, 6, k, 2, 3, g));
  EXPECT_EQ(1.0, g[0]);
  EXPECT_EQ(2.0, g[1]);
  const double k2[] = {0, 1, 2};
  // At order 2 the mean covers one knot, so each abscissa is the knot itself.
  ASSERT_EQ(0, AF_GetGrevilleAbscissae(2, 3, k2, 0, 2, g));
  EXPECT_EQ(2.0, g[2]);
  MessageCapture cap;
  // Six control points end at index 5, so 6 is refused, as is a range that runs backwards.
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_GetGrevilleAbscissae(4, 6, k, 3, 6, g));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_GetGrevilleAbscissae(4, 6, k, 3, 2, g));
}

TEST(Curvature, FromDerivatives) {
  const double d1[3] = {2, 0, 0}, d2[3] = {0, 4, 0};
  double t[3], k[3];
  // The part of D2 across the tangent is divided by |D1|^2: 4 / 2^2 = 1.
  EXPECT_EQ(0, AF_EvCurvature(3, d1, d2, t, k));
  EXPECT_EQ(1.0, t[0]);
  EXPECT_EQ(0.0, k[0]);
  EXPECT_EQ(1.0, k[1]);
  const double z[3] = {0, 0, 0};
  // With D1 zero the tangent falls back to the direction of D2 and the curvature is 0; the code -2
  // marks this case, and -1 means that both derivatives vanish.
  EXPECT_EQ(-2, AF_EvCurvature(3, z, d2, t, k));
  EXPECT_EQ(1.0, t[1]);
  EXPECT_EQ(0.0, k[1]);
  EXPECT_EQ(-1, AF_EvCurvature(3, z, z, t, k));
  EXPECT_EQ(0, AF_EvCurvature(3, d1, d2, nullptr, k));
  EXPECT_EQ(1.0, k[1]);
  // Curvature to second derivative and back.
  double d2b[3];
  // The inverse multiplies by |D1|^2: 1 * 4 = 4.
  EXPECT_EQ(0, AF_CurvatureToSecondDer(3, d1, k, d2b));
  EXPECT_EQ(4.0, d2b[1]);
}

// A cubic Bezier whose end curvature was set reproduces it when evaluated.
TEST(Curvature, BezierEndCurvatureIsReproduced) {
  AF_BEZIER b;
  double cv[12] = {0, 0, 0, 1, 0, 0, 0, 0, 0, 3, 2, 0};
  const double K[3] = {0, 0.5, 0};
  // The third control point starts as zeros and is filled in here. D1 at 0 is 3 * (P1 - P0) =
  // (3,0,0), so curvature 0.5 needs D2.y = 0.5 * 9 = 4.5, which 6 * (P0 - 2 P1 + P2) reaches with
  // P2.y = 0.75.
  ASSERT_EQ(0, AF_SetBezierEndCurvature(3, 4, cv, cv + 3, K, cv + 6));
  b.dim = 3;
  b.is_rat = 0;
  b.order = 4;
  b.cv = cv;
  double P[3], D1[3], D2[3], T[3], Kc[3];
  ASSERT_EQ(0, AF_EvBezier2Der(&b, 0.0, P, D1, D2));
  ASSERT_EQ(0, AF_EvCurvature(3, D1, D2, T, Kc));
  EXPECT_NEAR(0.0, Kc[0], 1e-15);
  EXPECT_NEAR(0.5, Kc[1], 1e-15);
  // P1 from a derivative: P0 + D1/(order-1).
  double p1[3];
  const double d[3] = {3, 6, 9};
  AF_BezierCv1FromDer(3, 4, cv, d, p1);
  EXPECT_EQ(1.0, p1[0]);
  EXPECT_EQ(3.0, p1[2]);
}

TEST(PowerToBezier, MatrixConvertsCoefficients) {
  double M[4][4];
  // The first argument is the degree, so 3 fills all four rows.
  EXPECT_EQ(0, AF_PowerToBezierMatrix(3, M));
  // p(t) = 1 + 2t + 3t^2 + 4t^3: the Bezier cvs from M evaluate like p.
  const double c[4] = {1, 2, 3, 4};
  double cv[4];
  for (int i = 0; i < 4; i++) {
    cv[i] = 0;
    for (int j = 0; j < 4; j++) cv[i] += M[i][j] * c[j];
  }
  AF_BEZIER b = {1, 0, 4, cv};
  // 0.125 is exact in binary, so the loop does reach t = 1.
  for (double t = 0; t <= 1.0; t += 0.125) {
    double v;
    AF_EvBezier(&b, t, &v);
    EXPECT_NEAR(1 + t * (2 + t * (3 + 4 * t)), v, 1e-14);
  }
  MessageCapture cap;
  // The stale 5 shows that a refused degree clears the matrix.
  M[0][0] = 5;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_PowerToBezierMatrix(4, M));
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) EXPECT_EQ(0.0, M[i][j]);
  EXPECT_EQ(0, AF_PowerToBezierMatrix(1, M));
  EXPECT_EQ(1.0, M[1][1]);
}

TEST(Planes, ProjectPointToPlane) {
  const double plane[4] = {0, 0, 2, -4};  // z = 2
  const double p[3] = {1, 2, 7};
  double out[3];
  // The normal has length 2, so its squared length 4 must be divided out: 2 * 7 - 4 = 10, 10 / 4 =
  // 2.5, and z = 7 - 2.5 * 2 = 2.
  EXPECT_EQ(0, AF_ProjectPointToPlane(plane, p, out));
  EXPECT_EQ(1.0, out[0]);
  EXPECT_EQ(2.0, out[1]);
  EXPECT_EQ(2.0, out[2]);
  EXPECT_EQ(0, AF_ProjectPointToPlane(plane, nullptr, out));
  EXPECT_EQ(2.0, out[2]);
  const double none[4] = {0, 0, 0, 1};
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_ProjectPointToPlane(none, p, out));
}

TEST(SurfaceNormals, GramTestAndSingularNormal) {
  EXPECT_EQ(0, AF_IsGramSingular(1, 0, 1, nullptr));
  double det;
  // The determinant is 1 * 1 - 1 * 1 = 0: the two derivatives are parallel.
  EXPECT_EQ(1, AF_IsGramSingular(1, 1, 1, &det));
  EXPECT_EQ(0.0, det);
  EXPECT_EQ(1, AF_IsGramSingular(0, 0, 1, nullptr));
  // A cone apex: Su = 0; the normal comes from Su x Suv + Suu x Sv terms.
  const double Su[3] = {0, 0, 0}, Sv[3] = {0, 0, 1}, Suu[3] = {0, 0, 0},
               Suv[3] = {1, 0, 0}, Svv[3] = {0, 0, 0};
  double N[3];
  EXPECT_EQ(1, AF_EvSingularNormal(1, Su, Sv, Suu, Suv, Svv, N));
  // Su x Sv vanishes at the apex, and Suv x Sv = (1,0,0) x (0,0,1) = (0,-1,0) supplies the normal.
  EXPECT_DOUBLE_EQ(-1.0, N[1]);
  const double Su2[3] = {1, 0, 0}, Sv2[3] = {0, 2, 0};
  EXPECT_EQ(0, AF_EvSingularNormal(1, Su2, Sv2, Suu, Suv, Svv, N));
  EXPECT_DOUBLE_EQ(1.0, N[2]);
  // Each vector passed is zero, so no term gives a direction and the call fails with -1.
  EXPECT_EQ(-1, AF_EvSingularNormal(1, Su, Su, Suu, Su, Su, N));
}

TEST(Matrices, AllocateIdentityAndFree) {
  double **m = AF_AllocateMatrix(3, 4);
  ASSERT_NE(nullptr, m);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 4; j++) m[i][j] = i * 4 + j;
  // The rows share one block, and a row pointer past the last marks its end, 3 * 4 elements on.
  EXPECT_EQ(m[0] + 12, m[3]);
  EXPECT_EQ(0u, (uintptr_t)m[0] % alignof(double));
  AF_FreeMatrix(&m);
  EXPECT_EQ(nullptr, m);
  MessageCapture cap;
  AF_FreeMatrix(&m);
  EXPECT_EQ("*matrix_addr = 0", cap.Last());
  AF_FreeMatrix(nullptr);
  EXPECT_EQ("matrix_addr = 0", cap.Last());
  EXPECT_EQ(nullptr, AF_AllocateMatrix(0, 3));
  EXPECT_EQ("AF_AllocateMatrix: row_count < 1 || column_count < 1", cap.Last());
  double I[9];
  AF_IdentityMatrix(3, I);
  EXPECT_EQ(1.0, I[4]);
  EXPECT_EQ(0.0, I[3]);
}

TEST(AngleUnits, Conversions) {
  EXPECT_DOUBLE_EQ(M_PI, AF_DegreesToRadians(180.0));
  EXPECT_DOUBLE_EQ(M_PI, AF_GradiansToRadians(200.0));
}

}  // namespace
