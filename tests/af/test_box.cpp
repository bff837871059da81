// Tests of the polycurve record, the primitive solid records and their
// placements, and the boxes of points, Bezier pieces and curves.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include "af_malloc_fail.h"
#include "af_test_util.h"

namespace {

// The box of dense samples of a 2D curve over its domain.
void SampleBox(const AF_NURB &n, double *lo, double *hi, int samples = 4000) {
  const double t0 = n.knot[n.order - 2], t1 = n.knot[n.cv_count - 1];
  for (int k = 0; k <= samples; k++) {
    double p[2];
    ASSERT_GE(AF_EvNurbPoint(&n, 0, t0 + (t1 - t0) * k / samples, p), 0);
    for (int i = 0; i < 2; i++) {
      if (k == 0 || p[i] < lo[i]) lo[i] = p[i];
      if (k == 0 || p[i] > hi[i]) hi[i] = p[i];
    }
  }
}

void ExpectContains(const double *lo, const double *hi, const double *slo, const double *shi,
                    const char *what) {
  for (int i = 0; i < 2; i++) {
    EXPECT_LE(lo[i], slo[i] + 1e-12) << what << " min " << i;
    EXPECT_GE(hi[i], shi[i] - 1e-12) << what << " max " << i;
  }
}

// One-span rational quadratic from (-1, 0) over (0, 1) to (1, 0) with the
// given weights, stored homogeneously.
struct Quadratic {
  double cv[9];
  double knot[4] = {0, 0, 1, 1};
  AF_NURB n;
  AF_BEZIER b;
  Quadratic(double w0, double w1, double w2) {
    const double P[3][2] = {{-1, 0}, {0, 1}, {1, 0}}, w[3] = {w0, w1, w2};
    for (int k = 0; k < 3; k++) {
      cv[3 * k] = P[k][0] * w[k];
      cv[3 * k + 1] = P[k][1] * w[k];
      cv[3 * k + 2] = w[k];
    }
    AF_InitNurb(2, 1, 3, 3, cv, knot, &n);
    b = {2, 1, 3, cv};
  }
};

}  // namespace

TEST(Polycrv, PointCountOfTheConvertedCurve) {
  struct Case {
    const char *name;
    std::vector<unsigned char> codes;
    int rc, is_rat, order, cv_count;
  } cases[] = {
      {"line and arc", {0, 1}, 0, 1, 3, 10},
      {"polyline", {0, 0}, 0, 0, 2, 3},
      {"no segments", {}, 0, 0, 2, 1},
      {"ccw circle", {2}, 0, 1, 3, 9},
      {"cw circle and line", {3, 0}, 0, 1, 3, 10},
      {"rational piece", {4}, 0, 1, 3, 3},
      {"cubic piece", {0x82}, 0, 0, 4, 4},
      {"line, cubic, arc", {0, 0x82, 1}, 0, 1, 4, 13},
  };
  for (const Case &c : cases) {
    unsigned char codes[8] = {0};
    for (size_t i = 0; i < c.codes.size(); i++) codes[i] = c.codes[i];
    AF_POLYCRV crv = {};
    crv.segment_count = (int)c.codes.size();
    crv.segment_type = codes;
    AF_NURB n;
    AF_InitNurb(9, 9, 9, 9, nullptr, nullptr, &n);
    EXPECT_EQ(c.rc, AF_GetPolycrvPointCount(&crv, &n)) << c.name;
    EXPECT_EQ(2, n.dim) << c.name;
    EXPECT_EQ(c.is_rat, n.is_rat) << c.name;
    EXPECT_EQ(c.order, n.order) << c.name;
    EXPECT_EQ(c.cv_count, n.cv_count) << c.name;
  }
}

TEST(Polycrv, IllegalCodesAndRecordsAreRefused) {
  unsigned char codes[2] = {0, 7};
  AF_POLYCRV crv = {};
  crv.segment_count = 2;
  crv.segment_type = codes;
  AF_NURB n;
  AF_InitNurb(9, 9, 9, 9, nullptr, nullptr, &n);
  MessageCapture cap;
  EXPECT_EQ(-1, AF_GetPolycrvPointCount(&crv, &n));
  EXPECT_EQ("AF_GetPolycrvPointCount: illegal type value.", cap.Last());
  AF_InitNurb(9, 9, 9, 9, nullptr, nullptr, &n);
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_GetPolycrvPointCount(nullptr, &n));
  EXPECT_EQ("ILLEGAL INPUT: (!(!pCrv)) failed", cap.Last());
  EXPECT_EQ(0, n.dim);  // cleared before the record is checked
  EXPECT_EQ(0, n.cv_count);
  crv.segment_type = nullptr;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_GetPolycrvPointCount(&crv, &n));
  EXPECT_EQ("ILLEGAL INPUT: (!(pCrv->segment_count < 0 || !pCrv->segment_type)) failed", cap.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_GetPolycrvPointCount(&crv, nullptr));
  EXPECT_EQ("ILLEGAL INPUT: (!(!pNurb)) failed", cap.Last());
  EXPECT_EQ("POLYCRV.cpp", BaseName(cap.messages().back().file));
}

TEST(Polycrv, ArraysGrowKeepingTheirContentAndAreFreed) {
  AF_POLYCRV crv = {};
  crv.point_capacity = 2;
  ASSERT_EQ(0, AF_CreatePolycrv(&crv));
  ASSERT_NE(nullptr, crv.points);
  EXPECT_EQ(nullptr, crv.segment_type);  // capacity 0: nothing made
  crv.points[0] = 1.5;
  crv.points[3] = -2.5;
  crv.point_capacity = 1000;
  crv.type_capacity = 999;
  ASSERT_EQ(0, AF_CreatePolycrv(&crv));
  EXPECT_EQ(1.5, crv.points[0]);
  EXPECT_EQ(-2.5, crv.points[3]);
  crv.points[1999] = 7.0;  // the whole capacity is usable
  crv.segment_type[998] = 1;
  ASSERT_EQ(0, AF_FreePolycrv(&crv));
  EXPECT_EQ(nullptr, crv.points);
  EXPECT_EQ(nullptr, crv.segment_type);
  MessageCapture cap;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_CreatePolycrv(nullptr));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_FreePolycrv(nullptr));
  EXPECT_EQ("ILLEGAL INPUT: (!(!pCrv)) failed", cap.Last());
}

TEST(Primitive, InitTorusIsAFullTorusInPlace) {
  AF_TORUS t;
  memset(&t, 0x7f, sizeof t);
  ASSERT_EQ(0, AF_InitTorus(1.0, 3.0, &t));
  EXPECT_EQ(1.0, t.min_radius);
  EXPECT_EQ(3.0, t.maj_radius);
  EXPECT_EQ(1, AF_IsIdentityXform(t.placement));
  EXPECT_EQ(0.0, t.start_angle);
  EXPECT_EQ(0.0, t.end_angle);
  EXPECT_EQ(0.0, t.tube_start_angle);
  EXPECT_EQ(0.0, t.tube_end_angle);
  MessageCapture cap;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_InitTorus(1.0, 3.0, nullptr));
  EXPECT_EQ("Torus.cpp", BaseName(cap.messages().back().file));
}

namespace {

// Applies M then N to a primitive through its transform and checks the
// placement is N M P; the identity and the zero transform leave it alone.
template <typename R>
void CheckPlacement(int (*xf)(const AF_XFORM, R *), const char *name) {
  R rec;
  memset(&rec, 0, sizeof rec);
  const double d[3] = {1, 2, 3}, axis[3] = {0, 0.6, 0.8};
  AF_XFORM P, M, N, expect;
  AF_ScaleXform(2.0, d, P);
  memcpy(rec.placement, P, sizeof P);
  AF_TranslationXform(d, M);
  AF_RotationXform(axis, d, 0.6, 0.8, N);
  R before = rec;
  EXPECT_EQ(0, xf(M, &rec)) << name;
  EXPECT_EQ(0, xf(N, &rec)) << name;
  AF_MultiplyXform(M, P, expect);
  AF_MultiplyXform(N, expect, expect);
  EXPECT_EQ(0, memcmp(expect, rec.placement, sizeof expect)) << name;
  // Nothing but the placement changes.
  EXPECT_EQ(0, memcmp(reinterpret_cast<char *>(&before) + sizeof(AF_XFORM),
                      reinterpret_cast<char *>(&rec) + sizeof(AF_XFORM), sizeof rec - sizeof(AF_XFORM)))
      << name;
  AF_XFORM I, Z;
  AF_IdentityXform(I);
  memset(Z, 0, sizeof Z);
  EXPECT_EQ(0, xf(I, &rec)) << name;
  EXPECT_EQ(1, xf(Z, &rec)) << name;
  EXPECT_EQ(0, memcmp(expect, rec.placement, sizeof expect)) << name;
  MessageCapture cap;
  EXPECT_EQ(AF_ILLEGAL_INPUT, xf(I, nullptr)) << name;
  EXPECT_EQ(AF_ILLEGAL_INPUT, xf(nullptr, &rec)) << name;
  EXPECT_EQ("ILLEGAL INPUT: (!(!xform)) failed", cap.Last()) << name;
}

}  // namespace

TEST(Primitive, TransformsPremultiplyThePlacement) {
  CheckPlacement<AF_BLOCK>(AF_XformBlock, "block");
  CheckPlacement<AF_WEDGE>(AF_XformWedge, "wedge");
  CheckPlacement<AF_SPHERE>(AF_XformSphere, "sphere");
  CheckPlacement<AF_TORUS>(AF_XformTorus, "torus");
  CheckPlacement<AF_FRUSTRUM>(AF_XformFrustrum, "frustum");
  CheckPlacement<AF_SLAB>(AF_XformSlab, "slab");
}

TEST(Box, UnionFillsMissingSides) {
  const double amin[2] = {0, 5}, amax[2] = {1, 6}, bmin[2] = {-1, 7}, bmax[2] = {0.5, 8};
  double lo[2], hi[2];
  EXPECT_EQ(0, AF_UnionBox(2, amin, amax, bmin, bmax, lo, hi));
  EXPECT_EQ(-1.0, lo[0]);
  EXPECT_EQ(5.0, lo[1]);
  EXPECT_EQ(1.0, hi[0]);
  EXPECT_EQ(8.0, hi[1]);
  EXPECT_EQ(0, AF_UnionBox(2, nullptr, amax, bmin, nullptr, lo, hi));
  EXPECT_EQ(0, memcmp(lo, bmin, sizeof lo));
  EXPECT_EQ(0, memcmp(hi, amax, sizeof hi));
  EXPECT_EQ(-1, AF_UnionBox(2, nullptr, amax, nullptr, bmax, lo, hi));
  EXPECT_EQ(0, AF_UnionBox(2, nullptr, nullptr, nullptr, bmax, nullptr, hi));  // min not asked
  // The output may be an input.
  double a0[2] = {0, 5}, a1[2] = {1, 6};
  EXPECT_EQ(0, AF_UnionBox(2, a0, a1, bmin, bmax, a0, a1));
  EXPECT_EQ(-1.0, a0[0]);
  EXPECT_EQ(8.0, a1[1]);
}

TEST(Box, PointsBoxWeightsAndGrowth) {
  const double pts[3][2] = {{1, 2}, {-3, 5}, {0, -1}};
  double lo[2], hi[2];
  ASSERT_EQ(0, AF_GetPointsBox(2, 0, 3, 2, &pts[0][0], 0, lo, hi));
  EXPECT_EQ(-3.0, lo[0]);
  EXPECT_EQ(-1.0, lo[1]);
  EXPECT_EQ(1.0, hi[0]);
  EXPECT_EQ(5.0, hi[1]);
  // Growing adds to the box held; not growing replaces it.
  const double far[2] = {10, 10};
  ASSERT_EQ(0, AF_GetPointsBox(2, 0, 1, 2, far, 1, lo, hi));
  EXPECT_EQ(-3.0, lo[0]);
  EXPECT_EQ(10.0, hi[1]);
  ASSERT_EQ(0, AF_GetPointsBox(2, 0, 1, 2, far, 0, lo, hi));
  EXPECT_EQ(10.0, lo[0]);

  // A negative weight is boxed at its Euclidean place and reported by 1.
  const double rat[3][3] = {{1, 1, 1}, {2, -4, -1}, {6, 6, 2}};
  ASSERT_EQ(1, AF_GetPointsBox(2, 1, 3, 3, &rat[0][0], 0, lo, hi));
  EXPECT_EQ(-2.0, lo[0]);
  EXPECT_EQ(1.0, lo[1]);
  EXPECT_EQ(3.0, hi[0]);
  EXPECT_EQ(4.0, hi[1]);
  // A zero weight stops with the points before it.
  const double zero[3][3] = {{1, 1, 1}, {2, 2, 0}, {9, 9, 1}};
  EXPECT_EQ(-1, AF_GetPointsBox(2, 1, 3, 3, &zero[0][0], 0, lo, hi));
  EXPECT_EQ(1.0, hi[0]);

  // The same rules in 3D, growing a held box.
  const double rat3[4][4] = {{2, 4, 6, 2}, {3, -3, 0, -1}, {0, 0, 0, 0}, {50, 50, 50, 1}};
  double lo3[3] = {0, 0, 0}, hi3[3] = {0, 0, 0};
  ASSERT_EQ(1, AF_GetPointsBox(3, 1, 2, 4, &rat3[0][0], 1, lo3, hi3));
  const double elo[3] = {-3, 0, 0}, ehi[3] = {1, 3, 3};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(elo[i], lo3[i]) << i;
    EXPECT_EQ(ehi[i], hi3[i]) << i;
  }
  // Without the held box, and stopping at the zero weight.
  EXPECT_EQ(-1, AF_GetPointsBox(3, 1, 4, 4, &rat3[0][0], 0, lo3, hi3));
  const double flo[3] = {-3, 2, 0};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(flo[i], lo3[i]) << i;
    EXPECT_EQ(ehi[i], hi3[i]) << i;
  }
}

TEST(Box, PointsBoxChecks) {
  const double p[2] = {0, 0};
  double lo[2] = {0, 3}, hi[2] = {1, 2};  // not a box: lo[1] > hi[1]
  MessageCapture cap;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_GetPointsBox(2, 0, 1, 2, p, 1, lo, hi));
  EXPECT_EQ("ILLEGAL INPUT: (!(*BoxMin++ > *BoxMax++)) failed", cap.Last());
  EXPECT_EQ(3.0, lo[1]);
  EXPECT_EQ(0, AF_GetPointsBox(2, 0, 1, 2, p, 0, lo, hi));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_GetPointsBox(0, 0, 1, 2, p, 0, lo, hi));
  EXPECT_EQ("ILLEGAL INPUT: (dim > 0 && is_rat >= 0 && is_rat <= 1) failed", cap.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_GetPointsBox(2, 1, 1, 2, p, 0, lo, hi));
  EXPECT_EQ("ILLEGAL INPUT: (P != NULL && point_count > 0 && point_stride >= dim+is_rat) failed",
            cap.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_GetPointsBox(2, 0, 1, 2, p, 0, nullptr, hi));
  EXPECT_EQ("ILLEGAL INPUT: (BoxMin != NULL && BoxMax != NULL) failed", cap.Last());
  EXPECT_EQ("bndbox.cpp", BaseName(cap.messages().back().file));
}

TEST(Box, RationalPiecesWithNonPositiveWeights) {
  struct Case {
    const char *name;
    double w0, w1, w2;
    int rc;
  } cases[] = {
      {"positive", 1, 0.5, 1, 0},
      {"negative middle", 1, -0.5, 1, 0},
      {"zero middle", 1, 0, 1, 0},
      {"all negative", -1, -0.5, -1, 0},
      {"weight through zero", 1, -1, 1, -1},
      {"ends of opposite sign", 1, 1, -1, -1},
      {"negative ends", -1, 1, -1, -1},
      {"zero end", 0, 1, 1, -1},
  };
  for (const Case &c : cases) {
    Quadratic q(c.w0, c.w1, c.w2);
    double lo[2], hi[2];
    MessageCapture cap;
    EXPECT_EQ(c.rc, AF_GetBezierBox(&q.b, 0, lo, hi)) << c.name;
    EXPECT_EQ(0u, cap.errors()) << c.name << ": " << cap.All();
    if (c.rc) continue;
    double slo[2], shi[2];
    SampleBox(q.n, slo, shi);
    ExpectContains(lo, hi, slo, shi, c.name);
    // The same box through the curve path.
    double nlo[2], nhi[2];
    EXPECT_EQ(0, AF_GetNurbBox(&q.n, 0, nlo, nhi)) << c.name;
    EXPECT_EQ(0, memcmp(lo, nlo, sizeof lo)) << c.name;
    EXPECT_EQ(0, memcmp(hi, nhi, sizeof hi)) << c.name;
  }
}

TEST(Box, NegativeMiddleWeightIsBoxedByItsHalvesNotItsCvs) {
  // With weight -0.5 the curve y = -t(1-t)/(1-3t+3t^2) passes below the
  // chord down to (0, -1) at t = 1/2, while its cvs all have y >= 0; x
  // reaches +-2/sqrt(3) at t = 1/2 -+ sqrt(3)/6.
  Quadratic q(1, -0.5, 1);
  double clo[2], chi[2];
  EXPECT_EQ(1, AF_GetPointsBox(2, 1, 3, 3, q.cv, 0, clo, chi));
  EXPECT_EQ(0.0, clo[1]);
  double lo[2], hi[2];
  ASSERT_EQ(0, AF_GetNurbBox(&q.n, 0, lo, hi));
  double slo[2], shi[2];
  SampleBox(q.n, slo, shi);
  EXPECT_NEAR(-1.0, slo[1], 1e-12);
  EXPECT_NEAR(2.0 / sqrt(3.0), shi[0], 1e-6);
  ExpectContains(lo, hi, slo, shi, "nurb");
  // In y the box is the curve's own: the halves meet at the lowest point.
  EXPECT_EQ(0.0, hi[1]);
  EXPECT_DOUBLE_EQ(-1.0, lo[1]);
  // In x it is the hull of the halves, whose inner cvs lie at x = +-2.
  EXPECT_DOUBLE_EQ(-2.0, lo[0]);
  EXPECT_DOUBLE_EQ(2.0, hi[0]);
}

TEST(Box, CurveBoxOfPositiveAndNonRationalCurvesIsTheCvBox) {
  // The unit circle: its cv box is its exact box.
  double cv[27], knot[10];
  AF_NURB c;
  AF_InitNurb(0, 0, 0, 0, cv, knot, &c);
  const double x[2] = {1, 0}, y[2] = {0, 1};
  ASSERT_EQ(0, AF_QuadraticNurbEllipse(2, nullptr, x, y, &c));
  double lo[2], hi[2];
  ASSERT_EQ(0, AF_GetNurbBox(&c, 0, lo, hi));
  EXPECT_DOUBLE_EQ(-1.0, lo[0]);
  EXPECT_DOUBLE_EQ(-1.0, lo[1]);
  EXPECT_DOUBLE_EQ(1.0, hi[0]);
  EXPECT_DOUBLE_EQ(1.0, hi[1]);
  // A non-rational curve with a zero weight cannot occur; its box is final.
  double pcv[6] = {0, 0, 4, -1, 2, 3}, pk[3] = {0, 0, 1};
  AF_NURB p;
  AF_InitNurb(2, 0, 2, 3, pcv, pk, &p);
  ASSERT_EQ(0, AF_GetNurbBox(&p, 0, lo, hi));
  EXPECT_EQ(-1.0, lo[1]);
  EXPECT_EQ(4.0, hi[0]);
}

TEST(Box, GrowingAddsTheCurveBoxNotItsCvBox) {
  // The cvs of the piece reach y = 1, the curve only y = 0: a held box
  // around the origin grows by the curve, so its top stays at 0.1.
  Quadratic q(1, -0.5, 1);
  double own_lo[2], own_hi[2];
  ASSERT_EQ(0, AF_GetBezierBox(&q.b, 0, own_lo, own_hi));
  for (int as_curve = 0; as_curve <= 1; as_curve++) {
    double lo[2] = {-0.1, -0.1}, hi[2] = {0.1, 0.1};
    ASSERT_EQ(0, as_curve ? AF_GetNurbBox(&q.n, 1, lo, hi) : AF_GetBezierBox(&q.b, 1, lo, hi));
    EXPECT_EQ(own_lo[0], lo[0]) << as_curve;
    EXPECT_EQ(own_lo[1], lo[1]) << as_curve;
    EXPECT_EQ(own_hi[0], hi[0]) << as_curve;
    EXPECT_EQ(0.1, hi[1]) << as_curve;
  }

  // Two spans with negative middle weights: one below, one above the axis.
  double cv[5 * 3];
  const double P[5][2] = {{-1, 0}, {0, 1}, {1, 0}, {2, -1}, {3, 0}};
  const double w[5] = {1, -0.5, 1, -0.5, 1};
  for (int k = 0; k < 5; k++) {
    cv[3 * k] = P[k][0] * w[k];
    cv[3 * k + 1] = P[k][1] * w[k];
    cv[3 * k + 2] = w[k];
  }
  double knot[6] = {0, 0, 1, 1, 2, 2};
  AF_NURB n;
  AF_InitNurb(2, 1, 3, 5, cv, knot, &n);
  double two_lo[2], two_hi[2];
  ASSERT_EQ(0, AF_GetNurbBox(&n, 0, two_lo, two_hi));
  double slo[2], shi[2];
  SampleBox(n, slo, shi);
  ExpectContains(two_lo, two_hi, slo, shi, "two spans");
  EXPECT_DOUBLE_EQ(-1.0, two_lo[1]);
  EXPECT_DOUBLE_EQ(1.0, two_hi[1]);
  double lo[2] = {10, 10}, hi[2] = {11, 11};
  ASSERT_EQ(0, AF_GetNurbBox(&n, 1, lo, hi));
  EXPECT_EQ(two_lo[0], lo[0]);
  EXPECT_EQ(two_lo[1], lo[1]);
  EXPECT_EQ(11.0, hi[0]);
  EXPECT_EQ(11.0, hi[1]);
}

TEST(Box, HighDimensionUsesHeapScratchAndReportsItsRefusal) {
  // The 2D piece with weight -0.5 embedded in 20 dimensions (the rest 0):
  // the scratch comes from the heap and the box is the 2D box, padded.
  const int dim = 20;
  Quadratic q(1, -0.5, 1);
  double lo2[2], hi2[2];
  ASSERT_EQ(0, AF_GetNurbBox(&q.n, 0, lo2, hi2));
  std::vector<double> cv(3 * (dim + 1), 0.0);
  for (int k = 0; k < 3; k++) {
    cv[k * (dim + 1)] = q.cv[3 * k];
    cv[k * (dim + 1) + 1] = q.cv[3 * k + 1];
    cv[k * (dim + 1) + dim] = q.cv[3 * k + 2];
  }
  AF_NURB n;
  AF_InitNurb(dim, 1, 3, 3, cv.data(), q.knot, &n);
  std::vector<double> lo(dim), hi(dim);
  ASSERT_EQ(0, AF_GetNurbBox(&n, 0, lo.data(), hi.data()));
  EXPECT_EQ(lo2[0], lo[0]);
  EXPECT_EQ(lo2[1], lo[1]);
  EXPECT_EQ(hi2[0], hi[0]);
  EXPECT_EQ(hi2[1], hi[1]);
  for (int i = 2; i < dim; i++) EXPECT_EQ(0.0, lo[i] + hi[i]);
  // Each heap scratch in turn: the curve's, the piece's, the halving's.
  const char *texts[3] = {"AF_GetNurbBox: out of memory", "AF_GetBezierBox: out of memory",
                          "AF_GetRationalPointsBox: out of memory"};
  for (int nth = 1; nth <= 3; nth++) {
    MessageCapture cap;
    {
      MallocFailure fail(nth);
      EXPECT_EQ(AF_OUT_OF_MEMORY, AF_GetNurbBox(&n, 0, lo.data(), hi.data())) << nth;
      EXPECT_TRUE(fail.fired()) << nth;
    }
    EXPECT_EQ(texts[nth - 1], cap.Last());
  }
}
