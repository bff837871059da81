// Tests of the small solvers and the geometric solves: exact answers,
// residual identities, pivot choices seen through the pivot ratio, the
// degenerate-input codes, the plane fit far from the origin, and the
// banded solver's self-check printing.
#include <float.h>
#include <math.h>
#include <stdarg.h>
#include <stdio.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "af_malloc_fail.h"
#include "af_test_util.h"

namespace {

double Dot3(const double *a, const double *b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The output must not be the same array as an input, since c is written while a and b are still
// being read.
void Cross(const double *a, const double *b, double *c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

double Norm(int dim, const double *v) {
  double s = 0;
  for (int i = 0; i < dim; i++) s += v[i] * v[i];
  return sqrt(s);
}

// Collects what the library prints through its print hook.
class PrintCapture {
 public:
  // The text is static and outlives each object, so it is cleared before the hook goes in. The
  // previous hook is kept and put back by the destructor, which makes the capture end with its
  // scope.
  PrintCapture() {
    text_.clear();
    previous_ = AF_SetPrintHook(&PrintCapture::Hook);
  }
  ~PrintCapture() { AF_SetPrintHook(previous_); }
  static const std::string &text() { return text_; }

 private:
  // One call contributes at most 511 characters, because vsnprintf cuts longer output to fit the
  // buffer. The library's messages are appended in the order they are printed.
  static int Hook(const char *format, va_list args) {
    char buf[512];
    vsnprintf(buf, sizeof buf, format, args);
    text_ += buf;
    return 0;
  }
  // Static because the hook is a plain function pointer with no object passed to it. Two captures
  // alive together would therefore share this text.
  static inline std::string text_;
  AF_PRINT_HOOK previous_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Triangle normal
// ---------------------------------------------------------------------------

TEST(NormalTo3Points, ExactTriangles) {
  struct Case {
    const char *name;
    double P0[3], P1[3], P2[3];
    int rc;
    double N[3];
  };
  const Case cases[] = {
      {"ccw in z=0", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0, {0, 0, 1}},
      {"cw in z=0", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, 0, {0, 0, -1}},
      {"in x=3", {3, 0, 0}, {3, 1, 0}, {3, 0, 1}, 0, {1, 0, 0}},
      {"equilateral far away", {1e6, 1e6, 5}, {1e6 + 2, 1e6, 5},
       {1e6 + 1, 1e6 + sqrt(3.0), 5}, 0, {0, 0, 1}},
      {"collinear", {0, 0, 0}, {1, 1, 1}, {3, 3, 3}, -1, {0, 0, 0}},
      {"two coincide", {1, 2, 3}, {1, 2, 3}, {4, 0, 1}, -1, {0, 0, 0}},
      {"all coincide", {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, -1, {0, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from 7 so that the degenerate cases prove that the normal is set to zero, not left as
    // it was.
    double N[3] = {7, 7, 7};
    EXPECT_EQ(c.rc, AF_NormalTo3Points(c.P0, c.P1, c.P2, N));
    for (int i = 0; i < 3; i++) EXPECT_NEAR(c.N[i], N[i], 1e-15);
  }
}

// Compares against an independently computed cross product. Every fourth triangle is a sliver
// whose third corner is the point 0.7 of the way along the first edge, moved by 1e-5 in x; there
// the edges are nearly parallel and the reference itself loses digits.
TEST(NormalTo3Points, RandomAndSliverTrianglesMatchTheCrossProduct) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-10, 10);
  for (int trial = 0; trial < 200; trial++) {
    double P[3][3];
    for (auto &p : P)
      for (double &x : p) x = u(rng);
    if (trial % 4 == 3)  // sliver: P2 close to the segment P0 P1
      for (int i = 0; i < 3; i++)
        P[2][i] = 0.3 * P[0][i] + 0.7 * P[1][i] + (i == 0 ? 1e-5 : 0.0);
    double e1[3], e2[3], C[3], N[3];
    for (int i = 0; i < 3; i++) {
      e1[i] = P[1][i] - P[0][i];
      e2[i] = P[2][i] - P[0][i];
    }
    Cross(e1, e2, C);
    const double len = Norm(3, C);
    ASSERT_EQ(0, AF_NormalTo3Points(P[0], P[1], P[2], N)) << trial;
    EXPECT_NEAR(1.0, Norm(3, N), 1e-15);
    // Independent truth: the normalised cross product of two edges; a
    // sliver's cross product itself is only accurate to its conditioning.
    const double tol = trial % 4 == 3 ? 1e-9 : 1e-13;
    for (int i = 0; i < 3; i++) EXPECT_NEAR(C[i] / len, N[i], tol) << trial;
  }
}

// ---------------------------------------------------------------------------
// Centroid and hyperplane fit
// ---------------------------------------------------------------------------

TEST(GetCentroid, RationalPointsAndArgumentChecks) {
  // Euclidean (1, 2), (1, 1); the weight-0 point counts as (3, 3).
  const double P[] = {2, 4, 2, 1, 1, 1, 3, 3, 0};
  double c[2];
  EXPECT_EQ(0, AF_GetCentroid(2, 1, 3, 3, P, c));
  // The weighted points divide out to (1, 2) and (1, 1), and with (3, 3) the sums are 5 and 6, so
  // the mean is (5/3, 2).
  EXPECT_DOUBLE_EQ(5.0 / 3.0, c[0]);
  EXPECT_DOUBLE_EQ(2.0, c[1]);
  // A stride wider than the point skips the extra values.
  const double Q[] = {1, 2, 99, 3, 4, 99};
  EXPECT_EQ(0, AF_GetCentroid(2, 0, 2, 3, Q, c));
  EXPECT_EQ(2.0, c[0]);
  EXPECT_EQ(3.0, c[1]);
  // Each row breaks one condition: dimension below 1, no points, a rational flag other than 0 or
  // 1, a stride shorter than dim + is_rat (2 against 3), and a null point array.
  struct Bad {
    int dim, is_rat, count, stride;
    bool null_points;
  };
  const Bad bad[] = {{0, 0, 2, 3, false}, {2, 0, 0, 3, false},
                     {2, 2, 2, 4, false}, {2, 1, 2, 2, false},
                     {2, 0, 2, 2, true}};
  for (const Bad &b : bad) {
    MessageCapture cap;
    EXPECT_EQ(AF_ILLEGAL_INPUT, AF_GetCentroid(b.dim, b.is_rat, b.count,
                                               b.stride,
                                               b.null_points ? nullptr : P, c));
    // Exactly one message is expected, so a bad call stops at its first failed check.
    EXPECT_EQ(1u, cap.errors());
  }
}

namespace {

// The return code with the fitted equation: dim normal components followed by the constant term,
// which is zero when added to the normal's product with a point on the plane.
struct Fit {
  int rc;
  std::vector<double> e;
};

// Passes tightly packed points, with a stride of dim + is_rat. The equation starts at 123, so
// coefficients the fit did not write would stand out.
Fit FitPlane(int dim, int is_rat, int count, const std::vector<double> &pts) {
  Fit f;
  f.e.assign(dim + 1, 123.0);
  f.rc = AF_FitPlaneToPoints(dim, is_rat, count, dim + is_rat, pts.data(),
                             f.e.data());
  return f;
}

// The equation up to sign, oriented so that its first non-zero normal
// component is positive.
std::vector<double> Oriented(std::vector<double> e) {
  // The bound i + 1 < size leaves out the constant term, so the sign is decided by the normal
  // alone; when it flips, the constant flips too and the plane stays the same. Components up to
  // 1e-12 count as zero, otherwise a rounding remnant such as -1e-17 could decide the sign.
  for (size_t i = 0; i + 1 < e.size(); i++) {
    if (fabs(e[i]) > 1e-12) {
      if (e[i] < 0)
        for (double &x : e) x = -x;
      break;
    }
  }
  return e;
}

}  // namespace

// Expected equations have unit normals, so the constant is the signed offset from the origin. The
// points with x + y + z = 1 give the normal (r3, r3, r3) and -r3, and y = 2x + 5000 becomes 2x - y
// + 5000 = 0 divided by sqrt(5).
TEST(FitPlaneToPoints, ExactPlanesNearAndFarFromTheOrigin) {
  struct Case {
    const char *name;
    int dim, is_rat, count;
    std::vector<double> pts;
    std::vector<double> e;  // expected, oriented
  };
  const double r3 = 1 / sqrt(3.0), r5 = 1 / sqrt(5.0);
  const Case cases[] = {
      {"z = 10000", 3, 0, 5,
       {0, 0, 1e4, 1, 0, 1e4, 0, 1, 1e4, 1, 1, 1e4, 7, -3, 1e4},
       {0, 0, 1, -1e4}},
      {"three points, count = dim", 3, 0, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1},
       {r3, r3, r3, -r3}},
      {"three points far away", 3, 0, 3,
       {1e5, 0, 0, 1e5, 1, 0, 1e5, 0, 1}, {1, 0, 0, -1e5}},
      {"line y = 2x + 5000 in 2D", 2, 0, 4,
       {0, 5000, 1, 5002, -3, 4994, 10, 5020}, {2 * r5, -r5, 5000 * r5}},
      {"rational points on z = 3", 3, 1, 4,
       {2, 0, 6, 2, 0, 0.5, 1.5, 0.5, 3, 3, 3, 1, -4, 8, 12, 4},
       {0, 0, 1, -3}},
      {"4D hyperplane sum = 2", 4, 0, 5,
       {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0.5, 0.5, 0.5, 0.5},
       {0.5, 0.5, 0.5, 0.5, -1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Fit f = FitPlane(c.dim, c.is_rat, c.count, c.pts);
    ASSERT_EQ(0, f.rc);
    const std::vector<double> e = Oriented(f.e);
    // The constant term grows with the distance from the origin, so its tolerance grows with it:
    // at z = 10000 it is 1e-14 * 1e4 = 1e-10. The floor of 1 keeps it from shrinking for planes
    // near the origin.
    const double scale = std::max(1.0, fabs(c.e.back()));
    for (int i = 0; i < c.dim; i++) EXPECT_NEAR(c.e[i], e[i], 1e-14) << i;
    EXPECT_NEAR(c.e.back(), e.back(), 1e-14 * scale);
  }
}

TEST(FitPlaneToPoints, LeastSquaresPlaneMatchesNumpy) {
  // Seven noisy points near a plane about 6000 units from the origin.  The
  // reference is the eigenvector of the smallest eigenvalue of the centred
  // scatter matrix (numpy.linalg.eigh, Debian python3-numpy).
  const double noise[] = {0.25, -0.5, 0.125, 0.75, -0.25, 0.0, -0.375};
  std::vector<double> pts;
  for (int i = 0; i < 7; i++) {
    const double x = 1000.0 + 37 * i, y = -2000.0 + (i * i) * 11.0;
    // The points follow a plane exactly except for the noise in z, so the answer is a real
    // least-squares fit and not a plane through all points.
    pts.insert(pts.end(), {x, y, 7000 - 0.3 * x + 0.5 * y + noise[i]});
  }
  const Fit f = FitPlane(3, 0, 7, pts);
  ASSERT_EQ(0, f.rc);
  std::vector<double> e = f.e;
  // A fitted normal may point either way; the reference has a positive z component, so the
  // equation is turned to match it before comparing.
  if (e[2] < 0)
    for (double &x : e) x = -x;
  const double n[3] = {0.25550202389139515, -0.429979350873101,
                       0.8659309866323919};
  for (int i = 0; i < 3; i++) EXPECT_NEAR(n[i], e[i], 1e-11);
  EXPECT_NEAR(-6051.21959060868, e[3], 1e-7);
}

// Builds points on a known plane and recovers it. The distance runs from 1e5 to 2e6 while the
// points spread over about 100 units, so a fit that does not first remove the offset would lose
// the tilt in rounding.
TEST(FitPlaneToPoints, TiltedPlanesFarAwayAreFoundAccurately) {
  std::mt19937 rng(17);
  std::normal_distribution<double> g;
  std::uniform_real_distribution<double> u(-50, 50);
  for (int trial = 0; trial < 20; trial++) {
    double n[3] = {g(rng), g(rng), g(rng)};
    const double len = Norm(3, n);
    for (double &x : n) x /= len;
    const double dist = 1e5 * (trial + 1);
    double X[3], Y[3];
    ASSERT_EQ(0, AF_GetPerpendicularPair(n, X, Y));
    std::vector<double> pts;
    for (int k = 0; k < 8; k++) {
      const double a = u(rng), b = u(rng);
      // X and Y are perpendicular to n, so whatever a and b are, the point's product with n is
      // dist. The constant of the equation must then be -dist.
      for (int i = 0; i < 3; i++) pts.push_back(dist * n[i] + a * X[i] + b * Y[i]);
    }
    const Fit f = FitPlane(3, 0, 8, pts);
    ASSERT_EQ(0, f.rc) << trial;
    // The fit may return the opposite normal; one sign applied to both the normal and the constant
    // makes them comparable.
    const double sgn = Dot3(f.e.data(), n) < 0 ? -1 : 1;
    for (int i = 0; i < 3; i++) EXPECT_NEAR(n[i], sgn * f.e[i], 1e-9) << trial;
    EXPECT_NEAR(-dist, sgn * f.e[3], 1e-9 * dist) << trial;
  }
}

// When the points do not fix a plane the fit returns 1, a positive code and not an error, and
// still delivers an equation. The loop checks that it holds for the given points, so callers may
// use it as one of the many planes possible.
TEST(FitPlaneToPoints, CollinearAndCoincidentPointsAreDegenerate) {
  struct Case {
    const char *name;
    int dim, count;
    std::vector<double> pts;
  };
  const Case cases[] = {
      {"collinear", 3, 4, {0, 0, 0, 1, 2, 3, 2, 4, 6, -1, -2, -3}},
      {"collinear far away", 3, 3, {1e4, 1e4, 1e4, 1e4 + 1, 1e4, 1e4, 1e4 + 5, 1e4, 1e4}},
      {"coincident", 3, 3, {4, 5, 6, 4, 5, 6, 4, 5, 6}},
      {"coincident at the origin", 3, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"coincident in 2D", 2, 3, {1, 2, 1, 2, 1, 2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Fit f = FitPlane(c.dim, 0, c.count, c.pts);
    EXPECT_EQ(1, f.rc);
    // The plane returned still passes through the points.
    for (int k = 0; k < c.count; k++) {
      // Starts from the constant term and adds the product of normal and point, which gives the
      // equation's value at the point.
      double r = f.e[c.dim];
      for (int i = 0; i < c.dim; i++) r += f.e[i] * c.pts[k * c.dim + i];
      EXPECT_NEAR(0.0, r, 1e-10);
    }
  }
}

// Even a refused call leaves zeros instead of old values in the equation, which is why e starts at
// 9. Rows break in turn the dimension (1 is too small), the rational flag, the stride, the stride
// of rational points, the count (at least dim points are needed) and the point array.
TEST(FitPlaneToPoints, ArgumentChecksClearTheEquationFirst) {
  const double P[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  struct Case {
    int dim, is_rat, count, stride;
    bool null_points;
  };
  const Case cases[] = {{1, 0, 3, 3, false}, {3, 2, 3, 3, false},
                        {3, 0, 3, 2, false}, {3, 1, 3, 3, false},
                        {3, 0, 2, 3, false}, {3, 0, 3, 3, true}};
  for (const Case &c : cases) {
    MessageCapture cap;
    double e[4] = {9, 9, 9, 9};
    EXPECT_EQ(AF_ILLEGAL_INPUT,
              AF_FitPlaneToPoints(c.dim, c.is_rat, c.count, c.stride,
                                  c.null_points ? nullptr : P, e));
    // Checks dim + 1 entries, the length of the equation for that dimension.
    for (int i = 0; i <= c.dim; i++) EXPECT_EQ(0.0, e[i]);
    EXPECT_EQ(1u, cap.errors());
  }
  MessageCapture cap;
  // With no equation array there is nothing to clear, so this check stands before the others and
  // has its own message.
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_FitPlaneToPoints(3, 0, 4, 3, P, nullptr));
  EXPECT_EQ("ILLEGAL INPUT: (pEquation) failed", cap.Last());
}

TEST(FitPlaneToPoints, FailedAllocationIsReported) {
  const double P[9] = {0, 0, 1, 1, 0, 1, 0, 1, 1};
  double e[4] = {9, 9, 9, 9};
  MessageCapture cap;
  MallocFailure fail;
  EXPECT_EQ(AF_OUT_OF_MEMORY, AF_FitPlaneToPoints(3, 0, 3, 3, P, e));
  EXPECT_TRUE(fail.fired());
  EXPECT_EQ(1, fail.calls());  // one block for all arrays
  EXPECT_EQ(1u, cap.errors());
  // The equation must be zero after a failed allocation too, not the 9 it started from.
  for (double x : e) EXPECT_EQ(0.0, x);
}

// ---------------------------------------------------------------------------
// Near-plane test and polygon normal
// ---------------------------------------------------------------------------

TEST(PointsNearPlane, PlanesFarFromTheOriginAndTolerances) {
  std::vector<double> sq = {0, 0, 1e4, 3, 0, 1e4, 3, 3, 1e4, 0, 3, 1e4};
  double pp[3], nn[3];
  EXPECT_EQ(1, AF_PointsNearPlane(0, 4, sq.data(), 0.0, pp, nn));
  // The height is read from the returned plane point. The normal is compared by magnitude because
  // its direction may be either way.
  EXPECT_NEAR(1e4, pp[2], 1e-9);
  EXPECT_NEAR(1.0, fabs(nn[2]), 1e-15);
  // Lift one corner: the best plane tilts, the others are 1/4 of the lift
  // away from it along z, so 0.001 fails and 0.01 passes.
  sq[11] += 0.01;
  // A lift of 0.01 leaves the corners about 0.0025 from the fitted plane, which lies between the
  // two tolerances. The second call also shows that the plane outputs may be null.
  EXPECT_EQ(0, AF_PointsNearPlane(0, 4, sq.data(), 0.001, pp, nn));
  EXPECT_EQ(1, AF_PointsNearPlane(0, 4, sq.data(), 0.01, nullptr, nullptr));
  // Rational points: weights divide out.
  const double rat[] = {0, 0, 10, 2, 3, 0, 5, 1, 6, 6, 10, 2, 0, 1.5, 2.5, 0.5};
  // All four z values divide out to 5, such as 10 / 2 and 2.5 / 0.5, although the stored numbers
  // differ.
  EXPECT_EQ(1, AF_PointsNearPlane(1, 4, rat, 1e-12, pp, nn));
  EXPECT_NEAR(5.0, pp[2], 1e-12);
}

// Points on one line are reported as -1, apart from the 0 that means a plane was found but the
// points are too far from it. Even the generous tolerance of 1 does not turn this into a yes, and
// both outputs are cleared.
TEST(PointsNearPlane, NoPlaneAndArgumentChecks) {
  const double line[] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 5, 5, 5};
  double pp[3] = {7, 7, 7}, nn[3] = {7, 7, 7};
  EXPECT_EQ(-1, AF_PointsNearPlane(0, 4, line, 1.0, pp, nn));
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(0.0, pp[i]);
    EXPECT_EQ(0.0, nn[i]);
  }
  MessageCapture cap;
  // The three refusals are too few points, a null array and a negative tolerance, with one message
  // each.
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_PointsNearPlane(0, 2, line, 1.0, pp, nn));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_PointsNearPlane(0, 4, nullptr, 1.0, pp, nn));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_PointsNearPlane(0, 4, line, -1.0, pp, nn));
  EXPECT_EQ(3u, cap.errors());
}

TEST(GetPolygonNormal, NormalAndCentroidFoot) {
  // A square in z = 5 with a point lifted: the foot of the centroid lies
  // on the fitted plane, so e . foot + d = 0.
  const double sq[] = {0, 0, 5, 2, 0, 5, 2, 2, 5, 0, 2, 5.4};
  double pp[3], nn[3];
  EXPECT_EQ(0, AF_GetPolygonNormal(0, 4, 3, sq, pp, nn));
  EXPECT_NEAR(1.0, Norm(3, nn), 1e-15);
  double e[4];
  ASSERT_EQ(0, AF_FitPlaneToPoints(3, 0, 4, 3, sq, e));
  EXPECT_NEAR(0.0, Dot3(e, pp) + e[3], 1e-12);
  double c[3];
  AF_GetCentroid(3, 0, 4, 3, sq, c);
  // If pp is the foot of the perpendicular from the centroid, the vector d between them has no
  // part across the normal, so its cross product with nn vanishes. This holds for both directions
  // of the normal.
  double cross[3], d[3] = {c[0] - pp[0], c[1] - pp[1], c[2] - pp[2]};
  Cross(d, nn, cross);  // centroid - foot is along the normal
  EXPECT_NEAR(0.0, Norm(3, cross), 1e-12);
  // Collinear points: degenerate without a plane point, 0 with one.
  const double line[] = {0, 0, 0, 1, 0, 0, 3, 0, 0};
  EXPECT_EQ(1, AF_GetPolygonNormal(0, 3, 3, line, nullptr, nn));
  EXPECT_EQ(0, AF_GetPolygonNormal(0, 3, 3, line, pp, nn));
  MessageCapture cap;
  // Refused in turn are two points, a rational flag of 2, and rational points with a stride of 3
  // where four values are needed.
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_GetPolygonNormal(0, 2, 3, sq, pp, nn));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_GetPolygonNormal(2, 3, 5, sq, pp, nn));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_GetPolygonNormal(1, 3, 3, sq, pp, nn));
}

// ---------------------------------------------------------------------------
// Near-line test
// ---------------------------------------------------------------------------

TEST(PointsNearLine, ToleranceBoundaryAndReportedDistance) {
  // The line is the x axis, so each point's distance is the size of its y. The table fixes that a
  // distance equal to the tolerance still passes, and that a failure reports the first offending
  // distance (0.75) and not the largest (3).
  const double P0[] = {0, 0}, P1[] = {4, 0};
  struct Case {
    const char *name;
    std::vector<double> pts;
    double tol;
    int rc;
    double dist;
  };
  const Case cases[] = {
      {"exactly at tolerance", {1, 0.5, 3, -0.25}, 0.5, 1, 0.5},
      {"inside", {1, 0.25, 3, -0.125}, 0.5, 1, 0.25},
      {"outside stops at the first", {1, 0.75, 2, 3}, 0.5, 0, 0.75},
      {"zero tolerance on the line", {7, 0, -2, 0}, 0.0, 1, 0.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    double dist = 0;
    EXPECT_EQ(c.rc, AF_PointsNearLine(2, 0, (int)c.pts.size() / 2,
                                      c.pts.data(), P0, P1, c.tol, &dist));
    EXPECT_DOUBLE_EQ(c.dist, dist);
    // The relation between result and distance must hold in both outcomes: on success the distance
    // is within the tolerance, on failure it is not below it.
    if (c.rc == 1) {
      EXPECT_LE(dist, c.tol);
    } else {
      EXPECT_GE(dist, c.tol);
    }
  }
}

TEST(PointsNearLine, RationalHighDimensionAndDegenerateInput) {
  // Line along x0 in 7 dimensions (scratch on the heap); the point is 0.3
  // from it along x6.
  std::vector<double> P0(7, 1.0), P1(7, 1.0), Q(7, 1.0);
  // Makes the line run along the first coordinate. Q lies at -3, before P0, and still counts as
  // near, since the test is against the endless line and not the segment from P0 to P1.
  P1[0] = 5.0;
  Q[0] = -3.0;
  Q[6] = 1.3;
  double dist;
  EXPECT_EQ(1, AF_PointsNearLine(7, 0, 1, Q.data(), P0.data(), P1.data(), 0.31,
                                 &dist));
  EXPECT_NEAR(0.3, dist, 1e-15);
  // Rational 3D: weights divide out.
  const double R0[] = {0, 0, 0, 2}, R1[] = {2, 0, 0, 0.5};
  const double pts[] = {3, 0.3, 0, 3, 10, 0, -1, 5};
  // The weights divide out to a line from the origin to (4, 0, 0) and the points (1, 0.1, 0) and
  // (2, 0, -0.2). The reported distance is the larger of 0.1 and 0.2.
  EXPECT_EQ(1, AF_PointsNearLine(3, 1, 2, pts, R0, R1, 0.25, &dist));
  EXPECT_NEAR(0.2, dist, 1e-15);
  // A zero weight is a result, not an error.
  MessageCapture cap;
  const double Z0[] = {0, 0, 0, 0};
  EXPECT_EQ(-1, AF_PointsNearLine(3, 1, 2, pts, Z0, R1, 0.25, &dist));
  const double zero_pt[] = {3, 0.3, 0, 3, 1, 1, 1, 0};
  // Here the first point is valid and the second has weight zero; the distance still ends at -1
  // and does not keep the first point's value.
  EXPECT_EQ(-1, AF_PointsNearLine(3, 1, 2, zero_pt, R0, R1, 0.25, &dist));
  EXPECT_EQ(-1.0, dist);
  // The zero-weight results are silent. The coincident line points below give the same -1 but do
  // send a message, so the return value alone does not tell the two apart.
  EXPECT_EQ(0u, cap.errors());
  // P0 = P1 is counted as an error.
  EXPECT_EQ(-1, AF_PointsNearLine(7, 0, 1, Q.data(), P0.data(), P0.data(), 1.0,
                                  &dist));
  EXPECT_EQ("P0 = P1", cap.Last());
  EXPECT_EQ(-1.0, dist);
}

TEST(PointsNearLine, ArgumentChecksAndFailedScratch) {
  const double P0[] = {0, 0}, P1[] = {1, 0}, pts[] = {0.5, 0};
  double dist = 5;
  MessageCapture cap;
  // One dimension is too few for a line test. The distance is already -1 after this refusal, so
  // callers do not see an old value.
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_PointsNearLine(1, 0, 1, pts, P0, P1, 1, &dist));
  EXPECT_EQ(-1.0, dist);
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_PointsNearLine(2, 0, 1, pts, P0, P1, -1, &dist));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_PointsNearLine(2, 0, 0, pts, P0, P1, 1, &dist));
  EXPECT_EQ(AF_ILLEGAL_INPUT,
            AF_PointsNearLine(2, 0, 1, pts, nullptr, P1, 1, &dist));
  EXPECT_EQ(4u, cap.errors());
  // Six dimensions are enough to make the function allocate scratch memory, which is needed for
  // the failing allocator to have an effect here.
  std::vector<double> A(6, 0.0), B(6, 0.0);
  B[0] = 1;
  MallocFailure fail;
  EXPECT_EQ(AF_OUT_OF_MEMORY,
            AF_PointsNearLine(6, 0, 1, A.data(), A.data(), B.data(), 1, &dist));
  EXPECT_TRUE(fail.fired());
}

// ---------------------------------------------------------------------------
// Distances, closest points, points on segments
// ---------------------------------------------------------------------------

TEST(DistanceToLine, EuclideanAndRationalPoints) {
  // The line is vertical through (1, 1), so z does not matter: (4, 5, 7) is off by (3, 4), a
  // distance of 5. The rational (8, 10, 14, 2) is the same point.
  const double P0[] = {1, 1, 0}, D[] = {0, 0, 1};
  struct Case {
    int is_rat;
    double Q[4];
    double dist;
  };
  const Case cases[] = {{0, {4, 5, 7, 0}, 5},
                        {1, {8, 10, 14, 2}, 5},
                        {1, {4, 5, -7, 1}, 5},
                        {0, {1, 1, 9, 0}, 0}};
  for (const Case &c : cases) {
    double d = 0;
    EXPECT_EQ(0, AF_DistanceToLine(P0, D, 3, c.is_rat, c.Q, &d));
    EXPECT_DOUBLE_EQ(c.dist, d);
  }
  MessageCapture cap;
  const double Z[] = {1, 2, 3, 0};
  double d = 0;
  // A zero weight is an input error here, with its own message and a distance of -1, whereas the
  // near-line test above returns a quiet -1.
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_DistanceToLine(P0, D, 3, 1, Z, &d));
  EXPECT_EQ(-1.0, d);
  EXPECT_EQ("AF_DistanceToLine: rational point has zero weight", cap.Last());
  // The same error with a null output: the failure path must not write through the pointer.
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_DistanceToLine(P0, D, 3, 1, Z, nullptr));
}

TEST(ClosestPoint, LineSegmentAndDegenerateCases) {
  const double P0[] = {0, 0}, P1[] = {2, 0};
  struct Case {
    double Q[2];
    double line_t, seg_t;
  };
  // The segment runs from 0 to 2 on the x axis, so the line parameter is x / 2. The segment
  // version limits it to 0..1: x = 5 gives 2.5 on the line and 1 on the segment, x = -1 gives -0.5
  // and 0.
  const Case cases[] = {
      {{1.5, 7}, 0.75, 0.75}, {{5, -1}, 2.5, 1.0}, {{-1, 3}, -0.5, 0.0}};
  for (const Case &c : cases) {
    double t = 9;
    EXPECT_EQ(0, AF_ClosestPointOnLine(2, P0, P1, c.Q, &t));
    EXPECT_DOUBLE_EQ(c.line_t, t);
    EXPECT_EQ(0, AF_ClosestPointOnSegment(2, P0, P1, c.Q, &t));
    EXPECT_DOUBLE_EQ(c.seg_t, t);
  }
  MessageCapture cap;
  double t = 9;
  const double Q[] = {1, 1};
  // With both ends equal there is no direction to project on; the call returns -1 but still sets
  // the parameter to 0.5, a usable value within the segment.
  EXPECT_EQ(-1, AF_ClosestPointOnLine(2, P0, P0, Q, &t));
  EXPECT_EQ(0.5, t);
  EXPECT_EQ("degenerte case in AF_ClosestPointOnLine()", cap.Last());
  t = 9;
  EXPECT_EQ(-1, AF_ClosestPointOnSegment(2, P1, P1, Q, &t));
  EXPECT_EQ(0.5, t);
  // A tiny but real segment is not degenerate.
  const double T1[] = {1e-100, 0};
  const double Qt[] = {5e-101, 1};
  // The squared length is 1e-200, still well within the range of a double, and the parameter is
  // 5e-201 / 1e-200 = 0.5. A fixed length limit such as 1e-12 would wrongly call this segment
  // degenerate.
  EXPECT_EQ(0, AF_ClosestPointOnLine(2, P0, T1, Qt, &t));
  EXPECT_DOUBLE_EQ(0.5, t);
}

// The tolerance 0.01 acts on the squared distance: a point 0.05 off the line has 0.0025 and
// passes, while 0.5 off has 0.25 and fails. Result 1 means near the inside, 2 near P0 but before
// it, 3 near P1 but beyond it, and 0 not near. The parameter is limited to 0..1 and set for 0 as
// well.
TEST(PointOnSegment, InsideEndsAndOff) {
  const double P0[] = {0, 0, 0}, P1[] = {4, 0, 0};
  struct Case {
    const char *name;
    double Q[3];
    int rc;
    double t;
  };
  const Case cases[] = {
      {"midpoint", {2, 0, 0}, 1, 0.5},
      {"near the line inside", {1, 0.05, 0}, 1, 0.25},
      {"beside the segment", {1, 0.5, 0}, 0, 0.25},
      {"near P0, before it", {-0.05, 0.05, 0}, 2, 0.0},
      {"near P1, beyond it", {4.05, 0, 0.05}, 3, 1.0},
      {"far beyond P1", {6, 0, 0}, 0, 1.0},
      {"far before P0", {-6, 0, 0}, 0, 0.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    double t = -9;
    EXPECT_EQ(c.rc, AF_PointOnSegment(3, P0, P1, c.Q, 0.01, &t));
    EXPECT_DOUBLE_EQ(c.t, t);
    // The parameter output is optional and leaving it out may not change the result.
    EXPECT_EQ(c.rc, AF_PointOnSegment(3, P0, P1, c.Q, 0.01, nullptr));
  }
  MessageCapture cap;
  const double Q[] = {0, 0, 0};
  // A segment of zero length gives 0 even though Q coincides with it.
  EXPECT_EQ(0, AF_PointOnSegment(3, P0, P0, Q, 0.01, nullptr));
}

TEST(LineLineClosestPoints, SkewParallelAndNearlyParallelLines) {
  {
    // The first line is the x axis, the second is vertical through (0, 2). They are closest at the
    // origin and at (0, 2, 0), so t goes from z = 1 down to 0, which is -1, and the midpoint is
    // (0, 1, 0).
    const double P0[] = {0, 0, 0}, V0[] = {1, 0, 0};
    const double P1[] = {0, 2, 1}, V1[] = {0, 0, 1};
    double s = 9, t = 9, mid[3];
    EXPECT_EQ(0, AF_LineLineClosestPoints(P0, V0, P1, V1, &s, &t, mid));
    EXPECT_DOUBLE_EQ(0.0, s);
    EXPECT_DOUBLE_EQ(-1.0, t);
    EXPECT_DOUBLE_EQ(0.0, mid[0]);
    EXPECT_DOUBLE_EQ(1.0, mid[1]);
    EXPECT_DOUBLE_EQ(0.0, mid[2]);
  }
  {
    // General skew lines: the connecting segment is perpendicular to both.
    const double P0[] = {1, 2, 3}, V0[] = {1, 1, 0};
    const double P1[] = {0, 0, -1}, V1[] = {0, 1, 1};
    double s, t;
    EXPECT_EQ(0, AF_LineLineClosestPoints(P0, V0, P1, V1, &s, &t, nullptr));
    double w[3];
    // The vector between the two closest points. At the minimum distance it has no part along
    // either direction, which checks s and t without knowing them beforehand.
    for (int i = 0; i < 3; i++) w[i] = (P0[i] + s * V0[i]) - (P1[i] + t * V1[i]);
    EXPECT_NEAR(0.0, Dot3(w, V0), 1e-14);
    EXPECT_NEAR(0.0, Dot3(w, V1), 1e-14);
  }
  const double P0[] = {0, 0, 0}, V0[] = {1, 0, 0}, P1[] = {0, 1, 0};
  const double par[] = {2, 0, 0}, near[] = {1, 1e-5, 0}, zero[] = {0, 0, 0};
  double s, t;
  // Exactly parallel lines give a negative code, while a direction that is 1e-5 off parallel gives
  // 1, separate from both success and failure. Callers that test for zero alone would treat the
  // second as a failure.
  EXPECT_LT(AF_LineLineClosestPoints(P0, V0, P1, par, &s, &t, nullptr), 0);
  EXPECT_EQ(1, AF_LineLineClosestPoints(P0, V0, P1, near, &s, &t, nullptr));
  EXPECT_EQ(-1, AF_LineLineClosestPoints(P0, zero, P1, zero, &s, &t, nullptr));
}

// ---------------------------------------------------------------------------
// Perpendicular vectors
// ---------------------------------------------------------------------------

TEST(PerpendicularVectors, ExactCasesAndTieRules) {
  struct Case {
    double V[3], X[3];
    int rc;
  };
  const double h = 1 / sqrt(2.0);
  // In the remarks k is the index of the largest component by size and j that of the next. The
  // result takes X[k] = -V[j] and X[j] = V[k], scaled to length 1: (3, -3, 1) gives (3, 3, 0) and
  // so (h, h, 0). The tie rules matter because they fix which of the possible perpendiculars comes
  // out.
  const Case cases[] = {
      {{0, 0, 5}, {1, 0, 0}, 0},     // k = 2, tie between 0 and 1 -> j = 0
      {{3, -3, 1}, {h, h, 0}, 0},    // k = 0 (tie keeps the first), j = 1
      {{1, 1, 1}, {-h, h, 0}, 0},    // k = 0, j = 1 on the tie
      {{0, -2, 0}, {0, 0, -1}, 0},   // k = 1, j = 2 on the tie
      {{0, 0, 0}, {0, 0, 0}, -1},
  };
  for (const Case &c : cases) {
    double X[3] = {9, 9, 9};
    EXPECT_EQ(c.rc, AF_GetPerpendicularVector(c.V, X));
    for (int i = 0; i < 3; i++) EXPECT_NEAR(c.X[i], X[i], 1e-16) << i;
  }
}

TEST(PerpendicularVectors, RandomVectorsGiveOrthonormalFrames) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int trial = 0; trial < 100; trial++) {
    // Lengths run through powers of ten from 1e-10 to 1e9, so the frame must not depend on the
    // size of N.
    const double s = pow(10.0, trial % 20 - 10);
    double N[3] = {s * u(rng), s * u(rng), s * u(rng)}, X[3], Y[3];
    ASSERT_EQ(0, AF_GetPerpendicularPair(N, X, Y));
    const double n = Norm(3, N);
    EXPECT_NEAR(1.0, Norm(3, X), 1e-15);
    EXPECT_NEAR(1.0, Norm(3, Y), 1e-15);
    // Dividing by the length of N makes the check a cosine; without it the same tolerance would be
    // far too strict for long vectors and too loose for short ones.
    EXPECT_NEAR(0.0, Dot3(X, N) / n, 1e-15);
    EXPECT_NEAR(0.0, Dot3(Y, N) / n, 1e-15);
    EXPECT_NEAR(0.0, Dot3(X, Y), 1e-15);
    double Z[3];
    Cross(X, Y, Z);  // right-handed: X x Y = N / |N|
    for (int i = 0; i < 3; i++) EXPECT_NEAR(N[i] / n, Z[i], 1e-15);
  }
  const double zero[3] = {0, 0, 0};
  double X[3], Y[3];
  EXPECT_EQ(-1, AF_GetPerpendicularPair(zero, X, Y));
  const double N[3] = {0, 0, 2};
  ASSERT_EQ(0, AF_GetPerpendicularPair(N, X, Y));
  // For the z direction the frame is exactly the x and y axes, with no rounding.
  EXPECT_EQ(1.0, X[0]);
  EXPECT_EQ(1.0, Y[1]);
}

// The same swap of the two largest components works in other dimensions, but without scaling to
// length 1: (3, 4) gives (4, -3). The three-dimensional row is different and yields a unit vector,
// (1, 0, 0) and not (5, 0, 0). With one dimension no perpendicular exists, so the result is -1.
TEST(PerpendicularVectors, AnyDimension) {
  struct Case {
    int dim;
    std::vector<double> V, Out;
    int rc;
  };
  const Case cases[] = {
      {2, {3, 4}, {4, -3}, 0},
      {4, {2, 2, 1, 0}, {-2, 2, 0, 0}, 0},     // tie: index 0 is the larger
      {5, {1, -7, 3, 7, 0}, {0, -7, 0, -7, 0}, 0},  // largest 1, second 3
      {3, {0, 0, 5}, {1, 0, 0}, 0},
      {1, {4}, {0}, -1},
      {4, {0, 0, 0, 0}, {0, 0, 0, 0}, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.dim);
    std::vector<double> out(c.dim, 9.0);
    EXPECT_EQ(c.rc, AF_GetVectorPerpendicular(c.dim, c.V.data(), out.data()));
    EXPECT_EQ(c.Out, out);
    double dot = 0;
    for (int i = 0; i < c.dim; i++) dot += c.V[i] * out[i];
    // Exact zero can be asked for because the two products are the same numbers with opposite
    // signs.
    EXPECT_EQ(0.0, dot);
  }
}

// ---------------------------------------------------------------------------
// Small dense solvers
// ---------------------------------------------------------------------------

TEST(Solve2x2, SolutionsPivotRatiosAndSingularCodes) {
  // The ratio is the smallest pivot over the largest by size, so it reveals which pivots were
  // chosen even where the solution is the same. The codes tell how far elimination got: -1 when
  // there is no first pivot, -2 when the second is missing; the unknowns and the ratio are then
  // zero.
  struct Case {
    const char *name;
    double m00, m01, m10, m11, b0, b1;
    int rc;
    double x, y, ratio;
  };
  const Case cases[] = {
      // Complete pivoting takes 4 first: pivots 4 and -0.5 (partial
      // pivoting would give 3 and 2/3, none 1 and -2).
      {"complete pivoting", 1, 2, 3, 4, 3, 7, 0, 1, 1, 0.125},
      {"diagonal", 2, 0, 0, 4, 2, 8, 0, 1, 2, 0.5},
      {"pivot in the second column", 0, 5, 1, 1, 10, 3, 0, 1, 2, 0.2},
      {"zero first coefficient below", 3, 1, 0, 2, 5, 4, 0, 1, 2, 2.0 / 3},
      {"all zero", 0, 0, 0, 0, 1, 1, -1, 0, 0, 0},
      {"one non-zero coefficient", 0, 0, 0, 5, 1, 1, -2, 0, 0, 0},
      {"rank one", 1, 2, 2, 4, 1, 2, -2, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The outputs start at 9 so that the singular cases prove they are cleared.
    double x = 9, y = 9, r = 9;
    EXPECT_EQ(c.rc, AF_Solve2x2(c.m00, c.m01, c.m10, c.m11, c.b0, c.b1, &x,
                                &y, &r));
    EXPECT_DOUBLE_EQ(c.x, x);
    EXPECT_DOUBLE_EQ(c.y, y);
    EXPECT_DOUBLE_EQ(c.ratio, r);
  }
}

TEST(Solve3x3, SolutionsPivotRatiosAndSingularCodes) {
  struct Case {
    const char *name;
    double R[3][3], b[3];
    int rc;
    double xyz[3], ratio;
  };
  // The failure code follows the rank: rank zero gives -1, rank one -2 and rank two -3. In "column
  // exchange" the pivots are 10, 1 and 0.1, which gives 0.01, and the unknowns must come back in
  // their original order although columns were swapped.
  const Case cases[] = {
      // First pivot 10; of the block [[1, 2], [3, 4]] complete pivoting
      // takes 4, leaving -0.5: ratio 0.05 (taking 1 would leave -2: 0.1).
      {"second pivot from the block", {{10, 0, 0}, {0, 1, 2}, {0, 3, 4}},
       {10, 3, 7}, 0, {1, 1, 1}, 0.05},
      // The largest entry is off the diagonal: columns are exchanged.
      {"column exchange", {{1, 10, 0}, {0, 1, 0}, {0, 0, 1}}, {21, 2, 3}, 0,
       {1, 2, 3}, 0.01},
      {"permutation", {{0, 0, 2}, {0, 3, 0}, {4, 0, 0}}, {2, 6, 12}, 0,
       {3, 2, 1}, 0.5},
      {"zero", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {1, 2, 3}, -1, {0, 0, 0}, 0},
      {"rank one", {{1, 2, 3}, {2, 4, 6}, {-1, -2, -3}}, {1, 2, 3}, -2,
       {0, 0, 0}, 0},
      {"rank two", {{1, 2, 3}, {0, 1, 1}, {1, 3, 4}}, {1, 2, 3}, -3,
       {0, 0, 0}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    double x = 9, y = 9, z = 9, r = 9;
    EXPECT_EQ(c.rc, AF_Solve3x3(c.R[0], c.R[1], c.R[2], c.b[0], c.b[1],
                                c.b[2], &x, &y, &z, &r));
    EXPECT_NEAR(c.xyz[0], x, 1e-15);
    EXPECT_NEAR(c.xyz[1], y, 1e-15);
    EXPECT_NEAR(c.xyz[2], z, 1e-15);
    EXPECT_NEAR(c.ratio, r, 1e-16);
  }
}

TEST(Solve3x3, RandomSystemsHaveSmallResiduals) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int trial = 0; trial < 100; trial++) {
    double R[3][3], X[3], b[3];
    for (auto &row : R)
      for (double &v : row) v = u(rng);
    for (double &v : X) v = u(rng);
    // The right-hand side is made from a known vector, so a solution exists. The test checks the
    // residual and not the vector itself, since a nearly singular random matrix can enlarge the
    // error in the unknowns while the equations are still met.
    for (int i = 0; i < 3; i++) b[i] = Dot3(R[i], X);
    double s[3], ratio;
    ASSERT_EQ(0, AF_Solve3x3(R[0], R[1], R[2], b[0], b[1], b[2], &s[0], &s[1],
                             &s[2], &ratio));
    EXPECT_GT(ratio, 0.0);
    EXPECT_LE(ratio, 1.0);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(b[i], Dot3(R[i], s), 1e-14);
  }
}

TEST(SolveVectorCombination, CombinationsResidualsAndCodes) {
  struct Case {
    const char *name;
    double A[3], B[3], V[3];
    int rc;
    double a, b, residual;
  };
  // Three equations for two unknowns: two rows are solved and the residual is the miss in the
  // remaining one. In the first row 2 * A - 3 * B reproduces V in all three coordinates, so
  // nothing is left over.
  const Case cases[] = {
      {"exact combination", {1, 2, 3}, {-1, 0, 2}, {5, 4, 0}, 0, 2, -3, 0},
      // B's entries tie in rows 1 and 2: row 2 is solved, row 1 is left
      // over (1 - 3).
      {"tie takes row 2", {1, 0, 0}, {0, 1, 1}, {0, 1, 3}, 0, 0, 3, 2},
      {"pivot in B", {0.5, 0, 0}, {0, 5, 0}, {1, 10, 0}, 0, 2, 2, 0},
      {"both zero", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, -1, 0, 0, DBL_MAX},
      {"parallel", {1, 2, 3}, {-2, -4, -6}, {1, 1, 1}, -2, 0, 0, DBL_MAX},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    double a = 9, b = 9, res = 9, ratio = 9;
    EXPECT_EQ(c.rc, AF_SolveVectorCombination(c.A, c.B, c.V[0], c.V[1],
                                              c.V[2], &a, &b, &res, &ratio));
    EXPECT_NEAR(c.a, a, 1e-15);
    EXPECT_NEAR(c.b, b, 1e-15);
    // Failed solves must give the largest double as residual and a ratio of zero, so a caller that
    // compares the residual with a tolerance rejects them without looking at the code.
    if (c.residual == DBL_MAX) {
      EXPECT_EQ(DBL_MAX, res);
      EXPECT_EQ(0.0, ratio);
    } else {
      EXPECT_NEAR(c.residual, res, 1e-15);
    }
  }
}

// ---------------------------------------------------------------------------
// Banded solver
// ---------------------------------------------------------------------------

namespace {

// A test matrix kept twice: M is handed to the solver, which overwrites it, and dense keeps the
// original values for checking the answer afterwards. Set writes both, so entries should be
// changed through it and not in M directly.
struct Banded {
  int n;
  double **M = nullptr;
  std::vector<double> dense;  // the matrix as given
  explicit Banded(int n_) : n(n_), dense((size_t)n_ * n_, 0.0) {
    M = AF_AllocateMatrix(n, n);
    // M may be null when the allocation fails, so the zero fill is skipped; filling it later needs
    // a valid M.
    if (M)
      for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) M[i][j] = 0.0;
  }
  ~Banded() { AF_FreeMatrix(&M); }
  void Set(int i, int j, double v) {
    M[i][j] = v;
    dense[(size_t)i * n + j] = v;
  }
};

// Fills a diagonally dominant matrix whose non-zeros are those with
// |i - j| < b, or cyclically so when periodic.
void FillBand(Banded &B, int b, bool periodic, std::mt19937 &rng) {
  std::uniform_real_distribution<double> u(-1, 1);
  const int n = B.n;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      // For periodic matrices the distance wraps around: with n = 12, row 0 and column 11 are 1
      // apart, not 11, so the corners belong to the band.
      int d = abs(i - j);
      if (periodic) d = std::min(d, n - d);
      // At most 2 * (b - 1) entries of size up to 1 stand beside a diagonal of 4 * b. That
      // dominance keeps pivots away from zero when elimination goes down the diagonal without
      // exchanging rows.
      B.Set(i, j, d < b ? (i == j ? 4.0 * b : u(rng)) : 0.0);
    }
}

// Largest |A x - rhs| over the right-hand sides.
double Residual(const Banded &B, const std::vector<double> &x,
                const std::vector<double> &rhs, int m, int stride) {
  // Multiplies with the saved dense copy because the solver has already overwritten M. Value c of
  // unknown j is at j * stride + c, so several right-hand sides are interleaved.
  double r = 0;
  for (int c = 0; c < m; c++)
    for (int i = 0; i < B.n; i++) {
      double s = 0;
      for (int j = 0; j < B.n; j++) s += B.dense[(size_t)i * B.n + j] * x[(size_t)j * stride + c];
      r = std::max(r, fabs(s - rhs[(size_t)i * stride + c]));
    }
  return r;
}

}  // namespace

// Covers plain bands, wrapped bands and sizes at which the band logic does not fit. In the row for
// solving in full, n is 5 and 3 * b is 6; in the last row the band of 6 covers the entire 4 by 4
// matrix.
TEST(SolveBandedSystem, BandedPeriodicAndFullSystems) {
  struct Case {
    const char *name;
    int n, b;
    bool periodic, fill_periodic;
  };
  const Case cases[] = {
      {"tridiagonal", 9, 2, false, false},
      {"band 4", 15, 4, false, false},
      {"periodic cubic-like", 12, 3, true, true},
      {"periodic band 2", 7, 2, true, true},
      {"periodic, n < 3b: solved in full", 5, 2, true, true},
      {"band wider than n", 4, 6, false, false},
  };
  std::mt19937 rng(23);
  std::uniform_real_distribution<double> u(-5, 5);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Banded B(c.n);
    ASSERT_TRUE(B.M);
    FillBand(B, c.b, c.fill_periodic, rng);
    const int m = 2, stride = 3;  // a stride wider than the count
    // Each row has two right-hand sides and one spare slot. The spare slots hold 77 and are
    // checked at the end, so a solver that mixed up count and stride would be caught.
    std::vector<double> rhs((size_t)c.n * stride, 77.0);
    for (int i = 0; i < c.n; i++)
      for (int k = 0; k < m; k++) rhs[(size_t)i * stride + k] = u(rng);
    // The solver replaces the right-hand side with the solution, so the original is kept in rhs
    // for the residual.
    std::vector<double> x = rhs;
    PrintCapture print;
    EXPECT_EQ(0, AF_SolveBandedSystem(m, stride, c.n, c.b, c.periodic, B.M,
                                      x.data()));
    EXPECT_LE(Residual(B, x, rhs, m, stride), 1e-13);
    EXPECT_EQ("", print.text());  // reduced to the identity
    for (int i = 0; i < c.n; i++) EXPECT_EQ(77.0, x[(size_t)i * stride + 2]);
  }
}

TEST(SolveBandedSystem, EntriesOutsideTheBandArePrinted) {
  Banded B(5);
  for (int i = 0; i < 5; i++) {
    B.Set(i, i, 4);
    if (i > 0) B.Set(i, i - 1, 1);
    if (i < 4) B.Set(i, i + 1, 1);
  }
  B.Set(0, 4, 0.5);  // outside the declared band of width 2
  double rhs[5] = {1, 2, 3, 4, 5};
  {
    PrintCapture print;
    EXPECT_EQ(0, AF_SolveBandedSystem(1, 1, 5, 2, 0, B.M, rhs));
    // The printed value is the 0.5 that was set and not 0.5 / 4 = 0.125, so elimination leaves
    // entries beyond the band as they are. The stray entry is reported by printing alone; the call
    // still returns 0.
    EXPECT_EQ("matrix[0][4] = 0.5\n", print.text());
  }
  // Without a hook installed the library prints nothing at all.
  B.Set(0, 4, 0.5);
  // The first solve has reduced the matrix to the identity apart from the stray entry, so this
  // second solve again has exactly one entry to complain about, now with the capture's hook
  // removed.
  testing::internal::CaptureStdout();
  EXPECT_EQ(0, AF_SolveBandedSystem(1, 1, 5, 2, 0, B.M, rhs));
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

TEST(SolveBandedSystem, ZeroPivotIsAFailedCheck) {
  Banded B(3);
  B.Set(0, 0, 1);
  B.Set(0, 1, 1);
  B.Set(1, 0, 1);
  B.Set(1, 1, 1);  // eliminating row 0 leaves a zero pivot in row 1
  B.Set(2, 2, 1);
  double rhs[3] = {1, 1, 1};
  MessageCapture cap;
  // Row 1 becomes 1 - 1 * 1 = 0 on the diagonal. Unlike the small solvers, which return a code for
  // the rank, this one treats a zero pivot as an input error with a message.
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_SolveBandedSystem(1, 1, 3, 2, 0, B.M, rhs));
  EXPECT_EQ("ILLEGAL INPUT: (!(matrix[i0][i0] == 0.0)) failed", cap.Last());
}
