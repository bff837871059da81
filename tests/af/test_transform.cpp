// Tests of the 4 x 4 transforms: algebra, builders and their application to
// points, vectors, curves and surfaces.
#include <math.h>
#include <string.h>

#include <gtest/gtest.h>

#include "af_test_util.h"

namespace {

// Bound for results that pass through sines, cosines or square roots, about 45 units in the last
// place at 1.0. Cases whose arithmetic is exact in binary pass 0.0 to ExpectPoint instead.
const double kTol = 1e-14;

// ASSERT_EQ needs a function returning void and leaves only this helper. After a failure the
// calling test runs on with whatever out already held, so later mismatches on the same point may
// just be follow-ups.
void Apply(const AF_XFORM x, const double *p, double *out) {
  ASSERT_EQ(0, AF_Xform3DPoint(x, p, out));
}

// A tol of 0.0 demands equality by value. It still accepts -0.0 for 0.0, so tests that care about
// the sign of zero use memcmp or signbit.
void ExpectPoint(const double *expect, const double *got, double tol,
                 const char *what) {
  for (int i = 0; i < 3; i++) EXPECT_NEAR(expect[i], got[i], tol) << what << " [" << i << "]";
}

void ExpectXformNear(const AF_XFORM a, const AF_XFORM b, double tol) {
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) EXPECT_NEAR(a[i][j], b[i][j], tol) << i << "," << j;
}

// A general, well conditioned affine-plus-perspective matrix with a zero in
// the first pivot position, so the inverse must exchange rows.
void GeneralMatrix(AF_XFORM m) {
  // The bottom row gives each point its own weight, w' = 0.1x - 0.2y + 0.05z + 1, so code that
  // assumes an affine matrix fails with this one.
  const double v[4][4] = {{0.0, 2.0, -1.0, 3.0},
                          {1.5, 0.5, 0.25, -2.0},
                          {-0.75, 1.0, 3.0, 0.5},
                          {0.1, -0.2, 0.05, 1.0}};
  // The size is taken from v because m, an array parameter, is really a pointer and sizeof m would
  // give the size of that pointer.
  memcpy(m, v, sizeof v);
}

}  // namespace

TEST(XformAlgebra, IdentityAndZeroTestsAreExact) {
  AF_XFORM x;
  ASSERT_EQ(0, AF_IdentityXform(x));
  EXPECT_EQ(1, AF_IsIdentityXform(x));
  EXPECT_EQ(0, AF_IsZeroXform(x));
  // The next double above 1.0 is the smallest possible step up, so a comparison with even a tiny
  // tolerance would still call this the identity.
  x[0][0] = nextafter(1.0, 2.0);
  EXPECT_EQ(0, AF_IsIdentityXform(x));
  memset(x, 0, sizeof x);
  // -0.0 equals 0.0 by value but has other bits, so the zero test must compare numbers and not
  // memory.
  x[2][1] = -0.0;
  EXPECT_EQ(1, AF_IsZeroXform(x));
  x[3][3] = 1e-300;
  EXPECT_EQ(0, AF_IsZeroXform(x));
}

TEST(XformAlgebra, ProductAppliesTheRightFactorFirst) {
  const double d[3] = {1.0, 0.0, 0.0};
  AF_XFORM T, S, TS, ST;
  // With a shift of 1 and a factor of 2 the two orders differ at x = 1: scaling first gives 1 * 2
  // + 1 = 3, translating first gives (1 + 1) * 2 = 4.
  ASSERT_EQ(0, AF_TranslationXform(d, T));
  ASSERT_EQ(0, AF_ScaleXform(2.0, nullptr, S));
  ASSERT_EQ(0, AF_MultiplyXform(T, S, TS));
  ASSERT_EQ(0, AF_MultiplyXform(S, T, ST));
  const double p[3] = {1.0, 0.0, 0.0};
  double q[3];
  Apply(TS, p, q);  // scale, then translate
  EXPECT_EQ(3.0, q[0]);
  Apply(ST, p, q);  // translate, then scale
  EXPECT_EQ(4.0, q[0]);

  // The product may be written over either factor.
  AF_XFORM A, B, AB;
  GeneralMatrix(A);
  // p doubles as the rotation axis here, the x direction. The sine and cosine 0.6 and 0.8 satisfy
  // s^2 + c^2 = 1.
  AF_RotationXform(nullptr, p, 0.6, 0.8, B);
  AF_MultiplyXform(A, B, AB);
  AF_XFORM A2, B2;
  memcpy(A2, A, sizeof A);
  memcpy(B2, B, sizeof B);
  // Each call overwrites one copy and reads the other factor from its original, so A and B stay
  // valid for both. Writing entries straight into the output would destroy factor entries still to
  // be read.
  AF_MultiplyXform(A2, B, A2);
  AF_MultiplyXform(A, B2, B2);
  // The comparison is bitwise: the aliased call has to yield the very same doubles as the separate
  // one, not merely close values.
  EXPECT_EQ(0, memcmp(AB, A2, sizeof AB));
  EXPECT_EQ(0, memcmp(AB, B2, sizeof AB));
}

TEST(XformAlgebra, InverseOfATranslationIsTheOppositeTranslation) {
  const double d[3] = {1.0, 2.0, 3.0}, minus_d[3] = {-1.0, -2.0, -3.0};
  AF_XFORM T, Ti, expect;
  AF_TranslationXform(d, T);
  AF_TranslationXform(minus_d, expect);
  ASSERT_EQ(0, AF_InvertXform(T, Ti));
  // memcmp also tells -0.0 from 0.0, so the inverse has to produce plain zeros off the diagonal,
  // as the translation builder does.
  EXPECT_EQ(0, memcmp(expect, Ti, sizeof Ti));
}

TEST(XformAlgebra, InverseTimesMatrixIsIdentityAndMayBeInPlace) {
  AF_XFORM M, Mi, P, I;
  GeneralMatrix(M);
  ASSERT_EQ(0, AF_InvertXform(M, Mi));
  AF_IdentityXform(I);
  // The product is checked from both sides, with Mi as the right factor and then as the left one.
  AF_MultiplyXform(M, Mi, P);
  ExpectXformNear(I, P, 1e-14);
  AF_MultiplyXform(Mi, M, P);
  ExpectXformNear(I, P, 1e-14);
  AF_XFORM same;
  // A fresh copy is inverted onto itself. M is left alone, and Mi serves as the bitwise reference
  // for the in-place result.
  GeneralMatrix(same);
  ASSERT_EQ(0, AF_InvertXform(same, same));
  EXPECT_EQ(0, memcmp(Mi, same, sizeof Mi));
}

TEST(XformAlgebra, SingularMatricesReportOnceAndLeaveTheOutput) {
  struct Case {
    const char *name;
    double m[4][4];
  } cases[] = {
      {"zero", {{0}}},
      {"row 3 zero", {{1, 0, 0, 5}, {0, 1, 0, 6}, {0, 0, 1, 7}, {0, 0, 0, 0}}},
      {"two equal rows", {{1, 2, 3, 4}, {1, 2, 3, 4}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
  };
  for (const Case &c : cases) {
    AF_XFORM out;
    // The fill value 42.0 occurs in none of the matrices, so a partial write before the
    // singularity is noticed would show up below.
    for (int i = 0; i < 16; i++) (&out[0][0])[i] = 42.0;
    // The capture is created anew for each case, so the count of one error belongs to this
    // inversion alone.
    MessageCapture cap;
    EXPECT_EQ(-1, AF_InvertXform(c.m, out)) << c.name;
    EXPECT_EQ(1u, cap.errors()) << c.name;
    EXPECT_EQ("AF_InvertXform: singular matrix", cap.Last()) << c.name;
    for (int i = 0; i < 16; i++) EXPECT_EQ(42.0, (&out[0][0])[i]) << c.name;
  }
}

TEST(XformAlgebra, Invert3x3InPlaceAndSingular) {
  // The rows are (2,0,0), (0,0,4) and (0,1,0), so the middle diagonal entry is zero and
  // elimination has to swap rows. Solving gives x = a/2, y = c, z = b/4, which are the rows of
  // expect. Only powers of two occur, hence the exact comparison.
  double M[9] = {2, 0, 0, 0, 0, 4, 0, 1, 0};
  const double expect[9] = {0.5, 0, 0, 0, 0, 1, 0, 0.25, 0};
  ASSERT_EQ(0, AF_Invert3x3Matrix(M, M));
  for (int i = 0; i < 9; i++) EXPECT_EQ(expect[i], M[i]) << i;
  // The second row is twice the first, so elimination cancels it exactly and no tolerance is
  // needed to see that the matrix is singular.
  const double S[9] = {1, 2, 3, 2, 4, 6, 0, 0, 1};
  double out[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
  MessageCapture cap;
  EXPECT_EQ(-1, AF_Invert3x3Matrix(S, out));
  for (double v : out) EXPECT_EQ(7.0, v);
}

TEST(XformBuild, RotationsMapKnownPoints) {
  const double z[3] = {0, 0, 1}, one_x[3] = {1, 0, 0};
  const double r3 = 1.0 / sqrt(3.0), diag[3] = {r3, r3, r3};
  struct Case {
    const char *name;
    // A null axis stands for z and a null center for the origin. Sine and cosine are given
    // separately, so quarter and half turns have exact inputs. For "about centre", (2,0,0) lies at
    // (1,0,0) from the centre, turns to (0,1,0) and lands on (1,1,0). The diagonal case cycles the
    // axes, taking x to y.
    const double *axis, *center;
    double sine, cosine;
    double p[3], expect[3];
  } cases[] = {
      {"z quarter turn", z, nullptr, 1.0, 0.0, {1, 0, 0}, {0, 1, 0}},
      {"null axis is z", nullptr, nullptr, 1.0, 0.0, {0, 1, 0}, {-1, 0, 0}},
      {"centre stays fixed", z, one_x, 1.0, 0.0, {1, 0, 0}, {1, 0, 0}},
      {"about centre", z, one_x, 1.0, 0.0, {2, 0, 0}, {1, 1, 0}},
      {"third turn about diagonal", diag, nullptr, sin(2 * M_PI / 3), cos(2 * M_PI / 3), {1, 0, 0}, {0, 1, 0}},
      {"half turn about z", z, nullptr, 0.0, -1.0, {1, 2, 3}, {-1, -2, 3}},
  };
  for (const Case &c : cases) {
    AF_XFORM R;
    ASSERT_EQ(0, AF_RotationXform(c.axis, c.center, c.sine, c.cosine, R)) << c.name;
    double q[3];
    Apply(R, c.p, q);
    ExpectPoint(c.expect, q, kTol, c.name);
    EXPECT_EQ(0.0, R[3][0]);
    EXPECT_EQ(1.0, R[3][3]);
  }
  AF_XFORM R;
  // A turn by zero about a centre away from the origin: the translation that keeps the centre
  // fixed must cancel to exactly zero, since the identity test has no tolerance.
  AF_RotationXform(diag, one_x, 0.0, 1.0, R);
  EXPECT_EQ(1, AF_IsIdentityXform(R));
}

TEST(XformBuild, ScalesKeepTheirCentre) {
  // The image is c + 2(p - c): the offset (1,0,2) doubles to (2,0,4), which gives (3,1,5).
  const double c[3] = {1, 1, 1}, p[3] = {2, 1, 3}, expect[3] = {3, 1, 5};
  AF_XFORM S;
  ASSERT_EQ(0, AF_ScaleXform(2.0, c, S));
  double q[3];
  Apply(S, c, q);
  ExpectPoint(c, q, 0.0, "centre");
  Apply(S, p, q);
  ExpectPoint(expect, q, 0.0, "point");

  const double X[3] = {1, 0, 0}, Y[3] = {0, 1, 0}, Z[3] = {0, 0, 1};
  // The offset of p2 from base is (1,1,5). The factors 2, 3 and 1 turn it into (2,3,5), and adding
  // base back gives (3,4,5).
  const double base[3] = {1, 1, 0}, p2[3] = {2, 2, 5}, e2[3] = {3, 4, 5};
  AF_XFORM N;
  ASSERT_EQ(0, AF_GetNonuniformScaleXform(2, X, 3, Y, 1, Z, base, N));
  Apply(N, p2, q);
  ExpectPoint(e2, q, kTol, "nonuniform");
  // A null direction drops its term; equal factors give the uniform scale.
  ASSERT_EQ(0, AF_GetNonuniformScaleXform(2, X, 3, nullptr, 1, Z, nullptr, N));
  // The matrix is a sum of one term per direction. Without the Y term nothing contributes to this
  // diagonal entry, so y is flattened rather than kept.
  EXPECT_EQ(0.0, N[1][1]);
  AF_XFORM U;
  // Y and Z are null here, yet the result must equal the uniform scale bit for bit. Equal factors
  // therefore have to be recognised before null directions drop their terms, or two diagonal
  // entries would be 0 instead of 1.5.
  AF_GetNonuniformScaleXform(1.5, X, 1.5, nullptr, 1.5, nullptr, c, N);
  AF_ScaleXform(1.5, c, U);
  EXPECT_EQ(0, memcmp(N, U, sizeof N));
}

TEST(XformBuild, RefusedArgumentsLeaveTheIdentity) {
  AF_XFORM x;
  // Starting from zeros makes the later identity check meaningful: the identity can only have been
  // written by the refused call.
  memset(x, 0, sizeof x);
  MessageCapture cap;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_TranslationXform(nullptr, x));
  // The message quotes the checked condition literally, so rewording that condition in the
  // library, even to an equivalent one, changes the expected text here.
  EXPECT_EQ("ILLEGAL INPUT: (!(!Delta)) failed", cap.Last());
  EXPECT_EQ(1, AF_IsIdentityXform(x));
  memset(x, 0, sizeof x);
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_ScaleXform(0.0, nullptr, x));
  EXPECT_EQ("ILLEGAL INPUT: (!(scale == 0.0)) failed", cap.Last());
  EXPECT_EQ(1, AF_IsIdentityXform(x));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_RotationXform(nullptr, nullptr, 0, 1, nullptr));
  EXPECT_EQ("ILLEGAL INPUT: (!(!xform)) failed", cap.Last());
  // Only the base name is compared, which keeps the test independent of the directory the library
  // was built from.
  EXPECT_EQ("TRANSFRM.cpp", BaseName(cap.messages().back().file));
}

TEST(XformBuild, SkewProjectionMovesPointsAlongTheVectorOntoThePlane) {
  // A plane is stored as the coefficients of ax + by + cz + d = 0, so this one is z = 0. The image
  // is p - t v with t = (plane value at p) / (normal . v). For (0,0,1) that is t = 1/1, giving
  // (-1,0,0).
  const double z0[4] = {0, 0, 1, 0}, v[3] = {1, 0, 1};
  AF_XFORM P;
  ASSERT_EQ(0, AF_GetSkewProjectionXform(z0, v, P));
  const double p[3] = {0, 0, 1}, expect[3] = {-1, 0, 0};
  double q[3];
  Apply(P, p, q);
  ExpectPoint(expect, q, 0.0, "example");

  // A general plane: every image lies on the plane and differs from its
  // point by a multiple of the vector.
  const double plane[4] = {1, -2, 2, -3}, dir[3] = {0.3, 0.4, 1.2};
  ASSERT_EQ(0, AF_GetSkewProjectionXform(plane, dir, P));
  const double pts[3][3] = {{0, 0, 0}, {5, -1, 2}, {-3, 7, 0.5}};
  for (const auto &pt : pts) {
    Apply(P, pt, q);
    EXPECT_NEAR(0.0, plane[0] * q[0] + plane[1] * q[1] + plane[2] * q[2] + plane[3], 1e-13);
    double cross[3];
    const double d[3] = {q[0] - pt[0], q[1] - pt[1], q[2] - pt[2]};
    // The cross product of the displacement with dir vanishes exactly when the two are parallel,
    // and no step length has to be computed for the check.
    cross[0] = d[1] * dir[2] - d[2] * dir[1];
    cross[1] = d[2] * dir[0] - d[0] * dir[2];
    cross[2] = d[0] * dir[1] - d[1] * dir[0];
    for (double c : cross) EXPECT_NEAR(0.0, c, 1e-13);
  }
  // A null vector projects along z.
  ASSERT_EQ(0, AF_GetSkewProjectionXform(plane, nullptr, P));
  // For (5,-1,2) the plane value is 5 + 2 + 4 - 3 = 8 and the normal's z is 2, so z drops by 4 to
  // -2. x and y are not moved at all and are compared exactly.
  Apply(P, pts[1], q);
  EXPECT_EQ(5.0, q[0]);
  EXPECT_EQ(-1.0, q[1]);
  EXPECT_NEAR(0.0, plane[0] * q[0] + plane[1] * q[1] + plane[2] * q[2] + plane[3], 1e-13);
}

TEST(XformBuild, SkewProjectionParallelToThePlaneFails) {
  const double z0[4] = {0, 0, 1, 0}, along_x[3] = {1, 0, 0}, zero[3] = {0, 0, 0};
  for (const double *v : {along_x, zero}) {
    AF_XFORM P;
    memset(P, 0, sizeof P);
    // A marker that must survive: a failed projection leaves the caller's matrix as it was, unlike
    // the refused builders tested above, which leave the identity.
    P[1][2] = 9.0;
    MessageCapture cap;
    EXPECT_EQ(-1, AF_GetSkewProjectionXform(z0, v, P));
    EXPECT_EQ("AF_GetSkewProjectionXform: Vector is zero or parallel to plane", cap.Last());
    EXPECT_EQ(9.0, P[1][2]);
  }
}

TEST(XformApply, PointsVectorsAndWeights) {
  // Perspective row: the point is divided by its new weight.
  AF_XFORM x;
  AF_IdentityXform(x);
  // For p = (2,4,1) the new weight is 1 + 1 = 2, and the divided point is (1, 2, 0.5).
  x[3][2] = 1.0;  // w' = z + 1
  const double p[3] = {2, 4, 1};
  double q[4];
  Apply(x, p, q);
  const double e[3] = {1, 2, 0.5};
  ExpectPoint(e, q, 0.0, "divide");

  // w' = 0: the undivided values are stored.
  x[3][3] = 0.0;
  // The whole bottom row is now zero, so the weight is 0 for every point. The function is called
  // directly below because Apply insists on a return of 0.
  x[3][2] = 0.0;
  MessageCapture cap;
  EXPECT_EQ(-1, AF_Xform3DPoint(x, p, q));
  EXPECT_EQ("AF_Xform3DPoint: zero weight.", cap.Last());
  ExpectPoint(p, q, 0.0, "undivided");

  // Vectors see only the 3 x 3 block.
  const double d[3] = {5, 6, 7}, v[3] = {1, 2, 3};
  // The translation column must have no effect on a vector: v has to come back as (1,2,3) and not
  // as (6,8,10).
  AF_TranslationXform(d, x);
  double w[3];
  ASSERT_EQ(0, AF_Xform3DVector(x, v, w));
  ExpectPoint(v, w, 0.0, "vector");
  // Row 3 now yields 1 * 1 = 1 for v. The call reports this with -1 but still stores the product
  // with the 3 x 3 block, so a caller gets a usable w even on that return.
  x[3][0] = 1.0;
  EXPECT_EQ(-1, AF_Xform3DVector(x, v, w));
  EXPECT_EQ("AF_Xform3DVector: non zero weight", cap.Last());
  ExpectPoint(v, w, 0.0, "vector written");

  // A homogeneous point stays homogeneous and, divided, is the transformed
  // Euclidean point.
  AF_XFORM M;
  GeneralMatrix(M);
  const double e3[3] = {0.5, -1.0, 2.0}, wt = 3.0;
  // h is (1.5, -3, 6, 3), the point e3 scaled by its weight. Its image has x = -3 and weight 4.05,
  // while the direct route gives x = -1 over 1.35; both ratios are about -0.741. h is also the
  // output, so the pair function has to work in place.
  double h[4] = {e3[0] * wt, e3[1] * wt, e3[2] * wt, wt}, direct[3];
  ASSERT_EQ(0, AF_XformPointPair(M, h, h));
  Apply(M, e3, direct);
  for (int i = 0; i < 3; i++) EXPECT_NEAR(direct[i], h[i] / h[3], 1e-14);
}

TEST(XformApply, PointArraysOfEachDimension) {
  const double d[3] = {5, 6, 7};
  AF_XFORM T, S;
  AF_TranslationXform(d, T);
  AF_ScaleXform(3.0, nullptr, S);
  struct Case {
    const char *name;
    // A pointer to rows lets the table refer to T or S without copying a matrix into each entry.
    const double (*x)[4];
    int dim, is_rat;
    // Rational entries hold coordinates already multiplied by the weight, which comes last. A
    // translation therefore adds d times the weight: (2,4) with weight 2 becomes (2 + 5*2, 4 +
    // 6*2) = (12,16), and the weight stays 2.
    double in[4], expect[4];
  } cases[] = {
      {"2D point", T, 2, 0, {1, 2}, {6, 8}},
      {"1D rational", S, 1, 1, {2, 2}, {6, 2}},
      {"1D", T, 1, 0, {1}, {6}},
      {"2D rational", T, 2, 1, {2, 4, 2}, {12, 16, 2}},
      {"3D rational", T, 3, 1, {2, 4, 6, 2}, {12, 16, 20, 2}},
  };
  for (const Case &c : cases) {
    // Two points in place with a padded stride: the padding is untouched.
    const int stride = c.dim + c.is_rat + 1;
    // The largest case, 3D rational, has stride 3 + 1 + 1 = 5, so two points fill these 10 doubles
    // exactly. A larger case or a third point needs a longer buffer.
    double buf[10];
    for (int k = 0; k < 2; k++) {
      for (int i = 0; i < stride; i++) buf[k * stride + i] = -99.0;
      for (int i = 0; i < c.dim + c.is_rat; i++) buf[k * stride + i] = c.in[i];
    }
    ASSERT_EQ(0, AF_XformPoints(c.x, c.dim, c.is_rat, 2, stride, buf, stride, buf)) << c.name;
    for (int k = 0; k < 2; k++) {
      for (int i = 0; i < c.dim + c.is_rat; i++) EXPECT_EQ(c.expect[i], buf[k * stride + i]) << c.name;
      EXPECT_EQ(-99.0, buf[k * stride + stride - 1]) << c.name;
    }
  }
}

TEST(XformApply, PointArrayStopsAtAZeroWeight) {
  AF_XFORM x;
  AF_IdentityXform(x);
  x[3][0] = 1.0;
  x[3][3] = 0.0;  // w' = x
  // The first point (2,4) has w' = 2 and becomes (1,2). The second, (0,5), has w' = 0 and ends the
  // loop, so in a failed call the points before the bad one are already changed.
  double pts[6] = {2, 4, 0, 5, 1, 1};
  MessageCapture cap;
  EXPECT_EQ(-1, AF_XformPoints(x, 2, 0, 3, 2, pts, 2, pts));
  EXPECT_EQ("AF_XformPoints: zero weight", cap.Last());
  EXPECT_EQ(1.0, pts[0]);  // first point divided by 2
  EXPECT_EQ(2.0, pts[1]);
  EXPECT_EQ(0.0, pts[2]);  // second and third untouched
  EXPECT_EQ(5.0, pts[3]);
  // The strides of 4 are wide enough for dimension 4, so the dimension limit is the only part of
  // the condition that is violated.
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_XformPoints(x, 4, 0, 1, 4, pts, 4, pts));
  EXPECT_EQ(
      "ILLEGAL INPUT: (!(!xform || dim < 1 || dim > 3 || is_rat < 0 || is_rat > 1 || "
      "stride0 < dim+is_rat || stride1 < dim+is_rat || !pPoint0 || !pPoint1)) failed",
      cap.Last());
}

TEST(XformApply, TranslatePointsMatchesTheTranslationTransform) {
  const double deltas[3][3] = {{1.5, -2, 0.25}, {0, 0, 3}, {0, 0, 0}};
  for (const auto &d : deltas) {
    for (int is_rat = 0; is_rat <= 1; is_rat++) {
      // With is_rat 0 the first six values are two points. With is_rat 1 all eight are used, with
      // weights 2 and 0.5. A rational point moves by delta times its weight, so x = 1 with delta
      // 1.5 and weight 2 becomes 4.
      double a[8] = {1, 2, 3, 2, -1, 0.5, 4, 0.5};
      double b[8];
      memcpy(b, a, sizeof a);
      const int stride = 3 + is_rat, count = 2;
      ASSERT_EQ(0, AF_TranslatePoints(d, 3, is_rat, count, a));
      AF_XFORM T;
      AF_TranslationXform(d, T);
      AF_XformPoints(T, 3, is_rat, count, stride, b, stride, b);
      // The two routes may round differently, so they are compared to within four units in the
      // last place rather than bitwise.
      for (int i = 0; i < count * stride; i++) EXPECT_DOUBLE_EQ(b[i], a[i]) << i;
    }
  }
  MessageCapture cap;
  // Several arguments are bad at once. The dimension is checked first, and the call stops there
  // with a single message.
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_TranslatePoints(nullptr, 0, 0, 0, nullptr));
  EXPECT_EQ("ILLEGAL INPUT: (!(dim < 1)) failed", cap.Last());
  EXPECT_EQ(1u, cap.errors());
  double p[2] = {0, 0};
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_TranslatePoints(nullptr, 2, 0, 1, p));
  EXPECT_EQ("ILLEGAL INPUT: (!(!Delta)) failed", cap.Last());
}

TEST(XformApply, CurveTransformCommutesWithEvaluation) {
  // Rational quadratic quarter circle of radius 2 about (1, 0, 0).
  const double w = sqrt(0.5);
  double cv[12] = {3, 0, 0, 1, 3 * w, 2 * w, 0, w, 1, 2, 0, 1};
  double knot[4] = {0, 0, 1, 1};
  AF_NURB n;
  AF_InitNurb(3, 1, 3, 3, cv, knot, &n);
  const double axis[3] = {0.6, 0, 0.8}, centre[3] = {1, 2, 3}, d[3] = {-4, 1, 2};
  AF_XFORM R, T, M;
  AF_RotationXform(axis, centre, 0.28, 0.96, R);
  AF_TranslationXform(d, T);
  // T is the left factor, so points are rotated about centre first and then moved by d.
  AF_MultiplyXform(T, R, M);
  double before[5][3];
  // The curve points are taken before the transform because AF_XformNurb changes the record in
  // place and the old shape is gone afterwards.
  for (int k = 0; k < 5; k++) ASSERT_GE(AF_EvNurbPoint(&n, 0, k / 4.0, before[k]), 0);
  ASSERT_EQ(0, AF_XformNurb(M, &n));
  EXPECT_EQ(1.0, knot[2]);
  for (int k = 0; k < 5; k++) {
    double after[3], expect[3];
    ASSERT_GE(AF_EvNurbPoint(&n, 0, k / 4.0, after), 0);
    Apply(M, before[k], expect);
    ExpectPoint(expect, after, 1e-14, "t");
  }
}

TEST(XformApply, IdentityAndZeroTransformsLeaveRecordsUntouched) {
  // -0.0 would turn into +0.0 if the identity were applied arithmetically.
  double cv[6] = {-0.0, 1, 2, 3, -0.0, 5};
  double knot[2] = {0, 1};
  AF_NURB n;
  AF_InitNurb(3, 0, 2, 2, cv, knot, &n);
  double srf_cv[6 * 3];
  // Every fourth value is a negative zero, so indices 0, 4, 8, 12 and 16 carry a sign that
  // arithmetic with the identity would lose.
  for (int i = 0; i < 18; i++) srf_cv[i] = (i % 4 == 0) ? -0.0 : i;
  double sk[2][2] = {{0, 1}, {0, 1}};
  AF_NURB_SRF s = {3, 0, {2, 2}, {2, 3}, {sk[0], sk[1]}, srf_cv, 0};
  double bez_cv[6] = {-0.0, 1, 2, 3, 4, 5};
  AF_BEZIER b = {3, 0, 2, bez_cv};
  AF_XFORM I, Z;
  AF_IdentityXform(I);
  memset(Z, 0, sizeof Z);
  EXPECT_EQ(0, AF_XformNurb(I, &n));
  // A zero matrix gives 1, distinct from success (0) and from the negative error codes, and the
  // vertices are kept instead of collapsing to the origin.
  EXPECT_EQ(1, AF_XformNurb(Z, &n));
  EXPECT_EQ(0, AF_XformNurbSrf(I, &s));
  EXPECT_EQ(1, AF_XformNurbSrf(Z, &s));
  EXPECT_EQ(0, AF_XformBezier(I, &b));
  EXPECT_EQ(1, AF_XformBezier(Z, &b));
  // signbit is needed because -0.0 == 0.0 holds and a plain comparison would miss the lost sign.
  EXPECT_TRUE(signbit(cv[0]) && signbit(cv[4]));
  EXPECT_EQ(5.0, cv[5]);
  EXPECT_TRUE(signbit(srf_cv[0]) && signbit(srf_cv[16]));
  EXPECT_TRUE(signbit(bez_cv[0]));

  MessageCapture cap;
  // The matrix is the identity, so the refusal below shows that the dimension is checked before
  // the shortcut for the identity.
  n.dim = 4;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_XformNurb(I, &n));
  EXPECT_EQ("ILLEGAL INPUT: (!(pNurb->dim < 1 || pNurb->dim > 3)) failed", cap.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_XformNurbSrf(I, nullptr));
  EXPECT_EQ("ILLEGAL INPUT: (!(!pNurbSrf)) failed", cap.Last());
}

TEST(XformApply, SurfaceNetIsTransformedPointByPoint) {
  // A 3 x 2 rational net: every cv is moved as a homogeneous point.
  double cv[6 * 4];
  for (int i = 0; i < 6; i++) {
    // Weights run from 1.0 to 3.5, so the net stands for the points (i, i % 2, -i). For i = 3 the
    // stored vertex is (7.5, 2.5, -7.5, 2.5).
    const double wt = 1.0 + 0.5 * i;
    cv[4 * i + 0] = i * wt;
    cv[4 * i + 1] = (i % 2) * wt;
    cv[4 * i + 2] = -i * wt;
    cv[4 * i + 3] = wt;
  }
  double ku[3] = {0, 1, 2}, kv[2] = {0, 1};
  AF_NURB_SRF s = {3, 1, {2, 2}, {3, 2}, {ku, kv}, cv, 0};
  AF_XFORM M;
  GeneralMatrix(M);
  double expect[6 * 4];
  // The expected vertices must be computed before AF_XformNurbSrf runs, since that call overwrites
  // cv.
  for (int i = 0; i < 6; i++) AF_XformPointPair(M, cv + 4 * i, expect + 4 * i);
  ASSERT_EQ(0, AF_XformNurbSrf(M, &s));
  for (int i = 0; i < 24; i++) EXPECT_EQ(expect[i], cv[i]) << i;
}

namespace {

// R is a proper rotation: orthonormal 3 x 3 block with determinant +1, no
// translation and row 3 = (0, 0, 0, 1).
void ExpectRotation(const AF_XFORM R, const char *what) {
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      double d = 0;
      // Entry (i, j) of R transposed times R: 1 for a column with itself, 0 for two different
      // columns.
      for (int k = 0; k < 3; k++) d += R[k][i] * R[k][j];
      EXPECT_NEAR(i == j ? 1.0 : 0.0, d, 1e-15 * 4) << what << " column " << i << "." << j;
    }
  // Orthonormal columns also allow a mirror image, whose determinant is -1; only this sign rules
  // it out.
  const double det = R[0][0] * (R[1][1] * R[2][2] - R[1][2] * R[2][1]) -
                     R[0][1] * (R[1][0] * R[2][2] - R[1][2] * R[2][0]) +
                     R[0][2] * (R[1][0] * R[2][1] - R[1][1] * R[2][0]);
  EXPECT_NEAR(1.0, det, 1e-14) << what;
  for (int i = 0; i < 3; i++) EXPECT_EQ(0.0, R[i][3]) << what;
  EXPECT_EQ(1.0, R[3][3]) << what;
}

// Normalizes in place. The length must not be zero, since it is divided by without a test.
void Unit(double *v) {
  const double l = sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  for (int i = 0; i < 3; i++) v[i] /= l;
}

}  // namespace

TEST(XformAlign, QuarterTurnAndSameVector) {
  const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
  AF_XFORM A, R;
  ASSERT_EQ(0, AF_GetAlignVectorsXform(x, y, A));
  AF_RotationXform(z, nullptr, 1.0, 0.0, R);
  // The double just below 1.0 is 1.1e-16 away, more than this tolerance, so the entries of size 1
  // have to match exactly.
  ExpectXformNear(R, A, 1e-16);
  ASSERT_EQ(0, AF_GetAlignVectorsXform(x, x, A));
  EXPECT_EQ(1, AF_IsIdentityXform(A));
  // A second array with equal values shows that the identity follows from the components and not
  // from both arguments being the same pointer.
  const double x2[3] = {1, 0, 0};
  ASSERT_EQ(0, AF_GetAlignVectorsXform(x, x2, A));
  EXPECT_EQ(1, AF_IsIdentityXform(A));
  MessageCapture cap;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_GetAlignVectorsXform(x, y, nullptr));
  EXPECT_EQ("ILLEGAL INPUT: (xform) failed", cap.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_GetAlignVectorsXform(nullptr, y, A));
  EXPECT_EQ("ILLEGAL INPUT: (UnitV0 && UnitV1) failed", cap.Last());
}

TEST(XformAlign, EveryPairIncludingOppositeOnesIsTurnedExactly) {
  // Opposite and nearly opposite pairs must give a rotation that takes V0
  // to V1, never the identity; ordinary pairs the plain rotation.
  struct Case {
    const char *name;
    double v0[3];
    double angle;  // from v0 to v1 about a perpendicular axis
    // Each hint is perpendicular to its v0, for example (1,2,3) . (3,0,-1) = 0. With a tilted
    // axis, v1 would end up closer to v0 than the stated angle.
    double axis_hint[3];
  } cases[] = {
      {"opposite x", {1, 0, 0}, M_PI, {0, 0, 1}},
      {"opposite y", {0, 1, 0}, M_PI, {1, 0, 0}},
      {"opposite z", {0, 0, 1}, M_PI, {1, 0, 0}},
      {"opposite skew", {1, 2, 3}, M_PI, {3, 0, -1}},
      {"opposite but 1e-4", {1, 2, 3}, M_PI - 1e-4, {3, 0, -1}},
      {"opposite but 1e-6", {-2, 1, 0.5}, M_PI - 1e-6, {1, 2, 0}},
      {"opposite but 1e-9", {0, 0, 1}, M_PI - 1e-9, {0, 1, 0}},
      {"wide", {1, 2, 3}, 3.0, {3, 0, -1}},
      {"small", {1, 2, 3}, 1e-3, {3, 0, -1}},
      {"general", {0.3, -0.2, 0.9}, 1.7, {0.9, 0, -0.3}},
  };
  for (const Case &c : cases) {
    double v0[3] = {c.v0[0], c.v0[1], c.v0[2]}, ax[3] = {c.axis_hint[0], c.axis_hint[1], c.axis_hint[2]};
    Unit(v0);
    Unit(ax);
    AF_XFORM turn;
    // v1 is made by turning v0. As sin(M_PI) is about 1.2e-16 and not 0, the "opposite" pairs are
    // opposite only up to rounding, so an exact test for V1 = -V0 could miss them.
    AF_RotationXform(ax, nullptr, sin(c.angle), cos(c.angle), turn);
    double v1[3];
    AF_Xform3DVector(turn, v0, v1);
    AF_XFORM A;
    ASSERT_EQ(0, AF_GetAlignVectorsXform(v0, v1, A)) << c.name;
    EXPECT_EQ(0, AF_IsIdentityXform(A)) << c.name;
    ExpectRotation(A, c.name);
    double got[3];
    AF_Xform3DVector(A, v0, got);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(v1[i], got[i], 1e-15 * 4) << c.name << " [" << i << "]";
    // The angle was copied from the table, so exact equality picks out the half turns. The axis of
    // a half turn is not unique, and squaring the result checks it without presuming one.
    if (c.angle == M_PI) {
      // A half turn: applied twice it is the identity.
      AF_XFORM AA, I;
      AF_MultiplyXform(A, A, AA);
      AF_IdentityXform(I);
      ExpectXformNear(I, AA, 1e-15 * 4);
    }
  }
}

TEST(XformAlign, SegmentOntoSegment) {
  const double o[3] = {0, 0, 0}, x1[3] = {1, 0, 0}, y2[3] = {0, 2, 0};
  struct Case {
    const char *name;
    double a0[3], a1[3], b0[3], b1[3];
  } cases[] = {
      {"quarter turn and double", {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 2, 0}},
      {"reversed", {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}},
      {"reversed and moved", {1, 2, 3}, {1, 2, 5}, {4, 0, 1}, {4, 0, -2}},
      {"same direction moved", {0, 0, 0}, {1, 1, 1}, {5, 5, 5}, {7, 7, 7}},
      {"general", {1, -2, 0.5}, {3, 1, -1}, {-4, 0, 2}, {-3.5, 2, 6}},
  };
  for (const Case &c : cases) {
    AF_XFORM X;
    ASSERT_EQ(0, AF_GetAlignXform(c.a0, c.a1, c.b0, c.b1, 1e-6, X)) << c.name;
    double p[3];
    Apply(X, c.a0, p);
    ExpectPoint(c.b0, p, 1e-14 * 8, c.name);
    Apply(X, c.a1, p);
    ExpectPoint(c.b1, p, 1e-14 * 8, c.name);
    // A similarity: scale^3 times a proper rotation, no reflection.
    const double La = AF_Distance(3, c.a0, c.a1), Lb = AF_Distance(3, c.b0, c.b1), s = Lb / La;
    AF_XFORM R;
    // The copy is reduced to its rotation by clearing the translation and dividing the 3 x 3 block
    // by the length ratio, for instance 3/2 in "reversed and moved". Row 3 is not divided, so the
    // scale has to sit in the block and not in the last diagonal entry.
    memcpy(R, X, sizeof R);
    for (int i = 0; i < 3; i++) {
      R[i][3] = 0;
      for (int j = 0; j < 3; j++) R[i][j] /= s;
    }
    ExpectRotation(R, c.name);
  }
  AF_XFORM X;
  // Nothing to move.
  ASSERT_EQ(0, AF_GetAlignXform(o, x1, o, x1, 1e-6, X));
  EXPECT_EQ(1, AF_IsIdentityXform(X));
  // A target of length zero collapses everything onto it.
  ASSERT_EQ(1, AF_GetAlignXform(o, x1, y2, y2, 1e-6, X));
  // A point off the source segment, to show that the whole space and not just the segment goes to
  // the target point. The return value 1 marks this collapse, against 0 for a regular alignment
  // and -1 for failure.
  const double any[3] = {7, -3, 2};
  double p[3];
  Apply(X, any, p);
  ExpectPoint(y2, p, 0.0, "collapsed");
  // A source shorter than the tolerance cannot be stretched.
  EXPECT_EQ(-1, AF_GetAlignXform(o, o, o, y2, 1e-6, X));
  MessageCapture cap;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_GetAlignXform(o, x1, o, y2, -1.0, X));
  EXPECT_EQ("ILLEGAL INPUT: (!(!A0 || !A1 || !B0 || !B1 || tolerance < 0.0)) failed", cap.Last());
}
