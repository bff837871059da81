// Tests of the planar curve offset against geometry: offset points are
// measured against the source curve by a dense closest-point search, and
// corner pieces against the arcs, lines and chords they must be.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "af_malloc_fail.h"
#include "af_test_util.h"
#include "curve_fixtures.h"
#include "offset_internal.h"

namespace {

// An offset state that frees itself: plane z = 0, the given distance and
// tolerance, everything else off.
struct Offset {
  AF_OFFSET_STATE s;
  Offset(double distance, double tolerance) {
    memset(&s, 0, sizeof s);
    s.distance = distance;
    s.tolerance = tolerance;
    s.plane_normal[2] = 1.0;
  }
  ~Offset() { AF_FreeOffsetState(&s); }
  Offset(const Offset &) = delete;
  Offset &operator=(const Offset &) = delete;
};

// Euclidean x, y of a Bezier piece at s.
void BezXY(const AF_BEZIER &b, double s, double *xy) {
  double p[4] = {0, 0, 0, 0};
  ASSERT_EQ(AF_EvBezier(&b, s, p), 0);
  xy[0] = p[0];
  xy[1] = p[1];
}

void CurveXY(const AF_NURB &c, double t, double *xy) {
  double p[4] = {0, 0, 0, 0};
  ASSERT_GE(AF_EvNurbPoint(&c, 0, t, p), 0);
  xy[0] = p[0];
  xy[1] = p[1];
}

double Dist2(const double *a, const double *b) {
  return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]);
}

// Distances to a curve: the nearest of a dense sample of its points,
// refined by a golden-section search between the neighbouring samples.
struct CurveDistance {
  const AF_NURB &c;
  double t0, t1;
  std::vector<double> xy;
  explicit CurveDistance(const AF_NURB &curve, int samples = 4000)
      : c(curve), t0(curve.knot[curve.order - 2]), t1(curve.knot[curve.cv_count - 1]) {
    xy.resize(2 * (size_t)(samples + 1));
    for (int i = 0; i <= samples; i++) CurveXY(c, T(i), &xy[2 * (size_t)i]);
  }
  int Samples() const { return (int)xy.size() / 2 - 1; }
  double T(int i) const { return t0 + (t1 - t0) * i / Samples(); }
  double operator()(const double *Q) const {
    const int n = Samples();
    int best = 0;
    double best_d = INFINITY;
    for (int i = 0; i <= n; i++) {
      const double d = Dist2(&xy[2 * (size_t)i], Q);
      if (d < best_d) {
        best_d = d;
        best = i;
      }
    }
    auto d2 = [&](double t) {
      double p[2];
      CurveXY(c, t, p);
      return Dist2(p, Q);
    };
    double a = T(best > 0 ? best - 1 : 0), b = T(best < n ? best + 1 : n);
    const double g = 0.5 * (sqrt(5.0) - 1.0);
    double x1 = b - g * (b - a), x2 = a + g * (b - a), f1 = d2(x1), f2 = d2(x2);
    for (int k = 0; k < 80; k++) {
      if (f1 < f2) {
        b = x2;
        x2 = x1;
        f2 = f1;
        x1 = b - g * (b - a);
        f1 = d2(x1);
      } else {
        a = x1;
        x1 = x2;
        f1 = f2;
        x2 = a + g * (b - a);
        f2 = d2(x2);
      }
    }
    return sqrt(fmin(best_d, fmin(f1, f2)));
  }
};

// A polyline of order 2 with knots at the cumulative lengths.
OwnedNurb Polyline(const std::vector<std::pair<double, double>> &pts) {
  OwnedNurb c;
  double s = 0;
  for (size_t i = 0; i < pts.size(); i++) {
    if (i) s += hypot(pts[i].first - pts[i - 1].first, pts[i].second - pts[i - 1].second);
    c.cv.insert(c.cv.end(), {pts[i].first, pts[i].second});
    c.knot.push_back(s);
  }
  c.Bind(2, 0, 2);
  return c;
}

// The segments form one chain: each ends where the next starts.
void ExpectChain(const AF_OFFSET_STATE &s, int first, double tol, const std::string &what) {
  for (int k = first; k + 1 < s.count; k++) {
    double e[2], b[2];
    BezXY(s.BezSeg[k], 1.0, e);
    BezXY(s.BezSeg[k + 1], 0.0, b);
    EXPECT_LT(sqrt(Dist2(e, b)), tol) << what << " joint " << k;
  }
}

// The largest of measure(point) over samples + 1 points of every segment.
template <typename Measure>
double WorstOverSegments(const AF_OFFSET_STATE &s, int samples, Measure measure) {
  double worst = 0;
  for (int seg = 0; seg < s.count; seg++)
    for (int i = 0; i <= samples; i++) {
      double p[2];
      BezXY(s.BezSeg[seg], (double)i / samples, p);
      worst = fmax(worst, measure(p));
    }
  return worst;
}

TEST(Offset, LineGoesToTheParallelLineAtTheDistance) {
  for (double d : {1.5, -0.75}) {
    OwnedNurb line = Polyline({{0, 0}, {4, 3}});
    Offset o(d, 1e-6);
    ASSERT_EQ(AF_OffsetCurve(&line.n, 0, 5, &o.s), 0);
    ASSERT_EQ(o.s.count, 1);
    EXPECT_EQ(o.s.bToleranceChecked, 0);
    const double n[2] = {-0.6, 0.8};
    const AF_BEZIER &b = o.s.BezSeg[0];
    EXPECT_EQ(b.order, 2);
    for (int k = 0; k < 2; k++) {
      const double base[2] = {4.0 * k, 3.0 * k};
      double p[2];
      BezXY(b, k, p);
      EXPECT_NEAR(p[0], base[0] + d * n[0], 1e-15);
      EXPECT_NEAR(p[1], base[1] + d * n[1], 1e-15);
    }
    EXPECT_EQ(o.s.t[0][0], 0.0);
    EXPECT_EQ(o.s.t[0][1], 5.0);
  }
}

TEST(Offset, CircleGoesToTheConcentricCircleOrToNothing) {
  const double r = 2.0;
  OwnedNurb circle = UnitCircle(r);
  struct Case {
    double distance, radius;  // radius < 0: no segments
  } cases[] = {{0.5, 1.5}, {1.9, 0.1}, {-0.5, 2.5}, {-3.0, 5.0}, {2.5, -1}, {2.0 + 1e-9, -1}};
  for (const Case &k : cases) {
    const std::string what = "distance " + std::to_string(k.distance);
    const double tol = 1e-5;
    Offset o(k.distance, tol);
    ASSERT_EQ(AF_OffsetCurve(&circle.n, 0, 2 * M_PI, &o.s), 0) << what;
    EXPECT_EQ(o.s.bPartial, 0) << what;
    if (k.radius < 0) {
      EXPECT_EQ(o.s.count, 0) << what;
      continue;
    }
    ASSERT_GT(o.s.count, 0) << what;
    EXPECT_EQ(o.s.bToleranceChecked, 1) << what;
    // Every sample of every segment lies on the circle of the offset
    // radius, within the tolerance.
    const double worst =
        WorstOverSegments(o.s, 60, [&](const double *p) { return fabs(hypot(p[0], p[1]) - k.radius); });
    EXPECT_LT(worst, tol) << what;
    // The intervals cover the domain without gaps.
    EXPECT_EQ(o.s.t[0][0], 0.0) << what;
    EXPECT_EQ(o.s.t[o.s.count - 1][1], 2 * M_PI) << what;
    for (int seg = 1; seg < o.s.count; seg++) EXPECT_EQ(o.s.t[seg][0], o.s.t[seg - 1][1]) << what;
    ExpectChain(o.s, 0, 1e-12, what);
  }
}

// A random smooth graph-like curve: x increases with the cvs, y wanders.
OwnedNurb RandomGraph(std::mt19937_64 &rng, int order, int cv_count, int is_rat) {
  std::vector<double> interior;
  for (int i = 1; i <= cv_count - order; i++) interior.push_back((double)i / (cv_count - order + 1));
  OwnedNurb c = RandomCurve(rng, 2, is_rat, order, interior);
  std::uniform_real_distribution<double> y(-0.6, 0.6);
  const int cvdim = 2 + is_rat;
  for (int i = 0; i < cv_count; i++) {
    const double w = is_rat ? c.cv[(size_t)i * cvdim + 2] : 1.0;
    c.cv[(size_t)i * cvdim] = 2.0 * i * w;
    c.cv[(size_t)i * cvdim + 1] = y(rng) * w;
  }
  return c;
}

TEST(Offset, RandomCurvesOffsetToTheDistanceEverywhere) {
  std::mt19937_64 rng(1234);
  // Orders 9 and 10 take the general evaluators instead of the power form.
  for (int trial = 0; trial < 14; trial++) {
    const int order = trial < 12 ? 3 + trial % 3 : 9 + trial % 2, is_rat = trial % 2;
    OwnedNurb c = RandomGraph(rng, order, order + 4, is_rat);
    const double d = (trial % 4 < 2 ? 1 : -1) * 0.25;
    const double tol = 1e-3;
    Offset o(d, tol);
    ASSERT_EQ(AF_OffsetCurve(&c.n, 0, 1, &o.s), 0);
    const CurveDistance distance_to(c.n);
    const std::string what = "trial " + std::to_string(trial);
    EXPECT_EQ(o.s.bPartial, 0) << what;
    ASSERT_GT(o.s.count, 0) << what;
    const double worst =
        WorstOverSegments(o.s, 20, [&](const double *p) { return fabs(distance_to(p) - fabs(d)); });
    EXPECT_LT(worst, tol) << what;
    ExpectChain(o.s, 0, 1e-9, what);
  }
}

// The tolerance is met, and not by a wide margin: a piece is split only
// when its error passes the tolerance, and halving a cubic piece's offset
// cuts the error about four to eight times, so wherever a span was split
// the largest error left is above a tenth of the tolerance.  (A check that
// measured the gap to the exact offset point of the same parameter, most
// of it drift along the curve, left errors of 1/26 to 1/190 of the
// tolerance here.)
TEST(Offset, ToleranceIsMetWithoutNeedlessSegments) {
  OwnedNurb wave;
  const int spans = 10;
  for (int i = 0; i < spans + 3; i++) wave.cv.insert(wave.cv.end(), {(double)i, 0.5 * sin(0.7 * i)});
  wave.knot = {0, 0, 0};
  for (int i = 1; i < spans; i++) wave.knot.push_back(i);
  wave.knot.insert(wave.knot.end(), {(double)spans, (double)spans, (double)spans});
  wave.Bind(2, 0, 4);
  const CurveDistance distance_to(wave.n, 8000);
  struct Case {
    double distance, tol;
  } cases[] = {{0.1, 1e-3}, {0.1, 1e-4}, {0.1, 1e-5}, {-0.1, 1e-4}, {0.3, 1e-4}, {-0.3, 1e-5}};
  int last_count = 0;
  for (const Case &k : cases) {
    const std::string what = "distance " + std::to_string(k.distance) + " tol " + std::to_string(k.tol);
    Offset o(k.distance, k.tol);
    ASSERT_EQ(AF_OffsetCurve(&wave.n, 0, spans, &o.s), 0) << what;
    ASSERT_GE(o.s.count, spans) << what;
    const double worst = WorstOverSegments(
        o.s, 24, [&](const double *p) { return fabs(distance_to(p) - fabs(k.distance)); });
    EXPECT_LT(worst, k.tol) << what;
    if (o.s.count > spans) {
      EXPECT_GT(worst, 0.1 * k.tol) << what << ", " << o.s.count << " segments";
    }
    if (k.distance == 0.1) {
      EXPECT_GE(o.s.count, last_count) << what;
      last_count = o.s.count;
    }
  }
}

// A cubic wave whose crests are tighter than the distances below: the
// offset on the concave side folds there, so tight parts are cut out and
// the holes bridged.  Every point left is at the distance from the whole
// curve, and the segments still form one chain.
TEST(Offset, TightPartsAreCutAndTheHolesBridged) {
  OwnedNurb c;
  for (int i = 0; i < 8; i++) c.cv.insert(c.cv.end(), {2.0 * i, i % 2 ? 1.5 : -1.5});
  c.knot = {0, 0, 0, 0.2, 0.4, 0.6, 0.8, 1, 1, 1};
  c.Bind(2, 0, 4);
  const CurveDistance distance_to(c.n, 20000);
  for (double d : {1.0, -1.0, 1.5, 2.5}) {
    const std::string what = "distance " + std::to_string(d);
    const double tol = 1e-3;
    Offset o(d, tol);
    ASSERT_EQ(AF_OffsetCurve(&c.n, 0, 1, &o.s), 0) << what;
    EXPECT_EQ(o.s.bPartial, 0) << what;
    int holes = 0;
    for (int k = 1; k < o.s.count; k++) holes += o.s.t[k][0] != o.s.t[k - 1][1];
    EXPECT_GE(holes, 2) << what;
    const double worst =
        WorstOverSegments(o.s, 10, [&](const double *p) { return fabs(distance_to(p) - fabs(d)); });
    // The offset checks its error at its own samples; between them it may
    // stray a few per cent further.
    EXPECT_LT(worst, 1.05 * tol) << what;
    ExpectChain(o.s, 0, 1e-9, what);
  }
}

// A single span of degree 20 (a Chebyshev wave) has more tight crests than
// the cut-out depth allows: the offset is partial, which the state says.
TEST(Offset, PartialResultIsRecorded) {
  const int n = 20;
  std::vector<double> cv, knot;
  for (int k = 0; k <= n; k++) {
    const double b = ((n - k) % 2 ? -1.0 : 1.0) * AF_Binomial(2 * n, 2 * k) / AF_Binomial(n, k);
    cv.insert(cv.end(), {10.0 * k / n, b});
  }
  knot.assign(n, 0.0);
  knot.insert(knot.end(), n, 1.0);
  AF_NURB c;
  AF_InitNurb(2, 0, n + 1, n + 1, cv.data(), knot.data(), &c);
  {
    Offset o(1.0, 0.0);
    EXPECT_EQ(AF_OffsetCurve(&c, 0, 1, &o.s), 0);
    EXPECT_EQ(o.s.bPartial, 1);
    EXPECT_LT(o.s.t[o.s.count - 1][1], 1.0);
    // The worker itself passes the failure on.
    Offset w(1.0, 0.0);
    EXPECT_EQ(AF_OffsetBezierSegments(&c, 0, 1, &w.s), -1);
    // The flag stays until the state is freed.
    OwnedNurb line = Polyline({{0, 0}, {1, 0}});
    EXPECT_EQ(AF_OffsetCurve(&line.n, 0, 1, &o.s), 0);
    EXPECT_EQ(o.s.bPartial, 1);
    AF_FreeOffsetState(&o.s);
    EXPECT_EQ(o.s.bPartial, 0);
  }
}

TEST(Offset, SidePointGivesTheSignedDistance) {
  OwnedNurb line = Polyline({{0, 0}, {10, 0}});
  struct Case {
    double x, y, distance;
  } cases[] = {{3, 2, 2}, {7, -0.5, -0.5}};
  for (const Case &k : cases) {
    Offset o(0.0, 0.0);
    o.s.bUseSidePoint = 1;
    o.s.side_point[0] = k.x;
    o.s.side_point[1] = k.y;
    o.s.rel_tolerance = 0.01;
    ASSERT_EQ(AF_OffsetCurve(&line.n, 0, 10, &o.s), 0);
    EXPECT_NEAR(o.s.distance, k.distance, 1e-12);
    EXPECT_NEAR(o.s.side_t, k.x, 1e-9);
    EXPECT_NEAR(o.s.tolerance, 0.01 * fabs(k.distance), 1e-14);
    EXPECT_EQ(o.s.side_point[0], k.x);  // restored
    ASSERT_EQ(o.s.count, 1);
    double p[2];
    BezXY(o.s.BezSeg[0], 0.5, p);
    EXPECT_NEAR(p[1], k.distance, 1e-12);
  }
}

TEST(Offset, ZeroDistanceAddsNothingAndCallsAppend) {
  OwnedNurb line = Polyline({{0, 0}, {1, 0}});
  Offset o(0.0, 0.0);
  ASSERT_EQ(AF_OffsetCurve(&line.n, 0, 1, &o.s), 0);
  EXPECT_EQ(o.s.count, 0);
  o.s.distance = 0.5;
  ASSERT_EQ(AF_OffsetCurve(&line.n, 0, 1, &o.s), 0);
  ASSERT_EQ(o.s.count, 1);
  OwnedNurb circle = UnitCircle(3.0);
  ASSERT_EQ(AF_OffsetCurve(&circle.n, 0, 2 * M_PI, &o.s), 0);
  EXPECT_EQ(o.s.first_new, 1);
  EXPECT_GT(o.s.count, 2);
  double p[2];
  BezXY(o.s.BezSeg[0], 0.0, p);
  EXPECT_NEAR(p[1], 0.5, 1e-15);  // the first call's segment is untouched
  BezXY(o.s.BezSeg[1], 0.0, p);
  EXPECT_NEAR(hypot(p[0], p[1]), 2.5, 1e-12);
  AF_FreeOffsetState(&o.s);
  EXPECT_EQ(o.s.count, 0);
  EXPECT_EQ(o.s.BezSeg, nullptr);
  EXPECT_EQ(o.s.distance, 0.5);  // settings stay
  AF_FreeOffsetState(&o.s);
  EXPECT_EQ(o.s.array_length, 0);
}

TEST(Offset, TiltedPlaneAndKeptHeight) {
  // A circle of radius 2 in the plane through (1, 2, 3) with normal
  // (0, 0.6, 0.8), offset inward by 0.5.
  const double N[3] = {0, 0.6, 0.8}, X[3] = {1, 0, 0}, Y[3] = {0, 0.8, -0.6}, C[3] = {1, 2, 3};
  OwnedNurb circle = UnitCircle(2.0);
  for (int i = 0; i < 9; i++) {
    double *p = &circle.cv[(size_t)i * 4];
    const double x = p[0], y = p[1], w = p[3];
    for (int d = 0; d < 3; d++) p[d] = C[d] * w + x * X[d] + y * Y[d];
  }
  Offset o(0.5, 1e-6);
  memcpy(o.s.plane_origin, C, sizeof C);
  memcpy(o.s.plane_normal, N, sizeof N);
  ASSERT_EQ(AF_OffsetCurve(&circle.n, 0, 2 * M_PI, &o.s), 0);
  ASSERT_GT(o.s.count, 0);
  for (int seg = 0; seg < o.s.count; seg++)
    for (int i = 0; i <= 10; i++) {
      double p[4];
      ASSERT_EQ(AF_EvBezier(&o.s.BezSeg[seg], i / 10.0, p), 0);
      double v[3], h = 0, r2 = 0;
      for (int d = 0; d < 3; d++) {
        v[d] = p[d] - C[d];
        h += v[d] * N[d];
      }
      for (int d = 0; d < 3; d++) r2 += (v[d] - h * N[d]) * (v[d] - h * N[d]);
      EXPECT_NEAR(h, 0.0, 1e-12);
      EXPECT_NEAR(sqrt(r2), 1.5, 1e-6);
    }
}

// --- Corners ---------------------------------------------------------------

// Offsets the right-angle polyline (0,0) (2,0) (2,2) by d with a style.
void OffsetCorner(Offset &o, int style, double d, int no_trim = 0) {
  OwnedNurb c = Polyline({{0, 0}, {2, 0}, {2, 2}});
  o.s.distance = d;
  o.s.corner_style = style;
  o.s.bNoKnotTrim = no_trim;
  ASSERT_EQ(AF_OffsetCurve(&c.n, 0, 4, &o.s), 0);
}

TEST(OffsetCorners, OuterRightAngleGetsTheStylesPieces) {
  // Outward (to the right) by 1: E = (2, -1), S = (3, 0), corner (2, 0).
  const double E[2] = {2, -1}, S[2] = {3, 0}, V[2] = {2, 0}, X[2] = {3, -1};
  struct Case {
    int style, pieces;
  } cases[] = {{AF_CORNER_ARC, 2}, {AF_CORNER_CUBIC, 2}, {AF_CORNER_SHARP, 2}, {AF_CORNER_CHORD, 1},
               {0, 0}, {7, 0}};
  for (const Case &k : cases) {
    const std::string what = "style " + std::to_string(k.style);
    Offset o(0, 0);
    OffsetCorner(o, k.style, -1.0);
    ASSERT_EQ(o.s.count, 2 + k.pieces) << what;
    EXPECT_EQ(o.s.pending_count, 0) << what;
    // The pieces sit between the two legs at the corner's parameter.
    for (int p = 1; p <= k.pieces; p++) {
      EXPECT_EQ(o.s.t[p][0], 2.0) << what;
      EXPECT_EQ(o.s.t[p][1], 2.0) << what;
    }
    if (!k.pieces) continue;
    ExpectChain(o.s, 0, 1e-14, what);
    double a[2], b[2];
    BezXY(o.s.BezSeg[1], 0.0, a);
    BezXY(o.s.BezSeg[k.pieces], 1.0, b);
    EXPECT_LT(sqrt(Dist2(a, E)), 1e-14) << what;
    EXPECT_LT(sqrt(Dist2(b, S)), 1e-14) << what;
    for (int p = 1; p <= k.pieces; p++) {
      const AF_BEZIER &piece = o.s.BezSeg[p];
      switch (k.style) {
        case AF_CORNER_ARC: {
          // Quarter circle about the corner, in two halves with end
          // weights 1.
          ASSERT_EQ(piece.is_rat, 1);
          ASSERT_EQ(piece.order, 3);
          EXPECT_NEAR(piece.cv[2], 1.0, 1e-15);
          EXPECT_NEAR(piece.cv[8], 1.0, 1e-15);
          for (int i = 0; i <= 50; i++) {
            double q[2];
            BezXY(piece, i / 50.0, q);
            EXPECT_NEAR(sqrt(Dist2(q, V)), 1.0, 1e-14) << what;
          }
          break;
        }
        case AF_CORNER_SHARP: {
          double q0[2], q1[2];
          BezXY(piece, 0, q0);
          BezXY(piece, 1, q1);
          EXPECT_LT(sqrt(Dist2(p == 1 ? q1 : q0, X)), 1e-14) << what;
          break;
        }
        case AF_CORNER_CHORD:
          EXPECT_EQ(piece.order, 2);
          break;
        case AF_CORNER_CUBIC: {
          // Leaves along the first leg's direction, arrives along the
          // second's.
          ASSERT_EQ(piece.order, 4);
          double q[2], D[4];
          if (p == 1) {
            ASSERT_EQ(AF_EvBezier1Der(&piece, 0.0, q, D), 0);
            EXPECT_NEAR(D[1], 0.0, 1e-14);
            EXPECT_GT(D[0], 0.0);
          } else {
            ASSERT_EQ(AF_EvBezier1Der(&piece, 1.0, q, D), 0);
            EXPECT_NEAR(D[0], 0.0, 1e-14);
            EXPECT_GT(D[1], 0.0);
          }
          break;
        }
      }
    }
  }
}

TEST(OffsetCorners, InnerCornerIsCutAtTheCrossing) {
  for (int style = 1; style <= 4; style++) {
    const std::string what = "style " + std::to_string(style);
    {
      Offset o(0, 0);
      OffsetCorner(o, style, 1.0);
      ASSERT_EQ(o.s.count, 2) << what;
      double e[2], s[2];
      BezXY(o.s.BezSeg[0], 1.0, e);
      BezXY(o.s.BezSeg[1], 0.0, s);
      EXPECT_EQ(e[0], s[0]) << what;
      EXPECT_EQ(e[1], s[1]) << what;
      EXPECT_NEAR(e[0], 1.0, 1e-14) << what;
      EXPECT_NEAR(e[1], 1.0, 1e-14) << what;
      EXPECT_NEAR(o.s.t[0][1], 1.0, 1e-14) << what;
      EXPECT_NEAR(o.s.t[1][0], 3.0, 1e-14) << what;
    }
    {
      // Left uncut, the corner gets the chord from E back to S.
      Offset o(0, 0);
      OffsetCorner(o, style, 1.0, 1);
      ASSERT_EQ(o.s.count, 3) << what;
      EXPECT_EQ(o.s.BezSeg[1].order, 2) << what;
      double a[2], b[2];
      BezXY(o.s.BezSeg[1], 0.0, a);
      BezXY(o.s.BezSeg[1], 1.0, b);
      EXPECT_NEAR(a[0], 2.0, 1e-15) << what;
      EXPECT_NEAR(a[1], 1.0, 1e-15) << what;
      EXPECT_NEAR(b[0], 1.0, 1e-15) << what;
      EXPECT_NEAR(b[1], 0.0, 1e-15) << what;
    }
  }
}

// The closed square (0,0) (2,0) (2,2) (0,2): its seam is a corner too.
TEST(OffsetCorners, SeamOfAClosedPolylineIsSettledLikeTheOtherCorners) {
  OwnedNurb sq = Polyline({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}});
  ASSERT_EQ(AF_IsNurbClosed(&sq.n), 1);
  {
    // Inward: the overlap at every corner is cut, the seam's by keeping
    // the loop; the result is the square of side 1.
    Offset o(0.5, 0);
    ASSERT_EQ(AF_OffsetCurve(&sq.n, 0, 8, &o.s), 0);
    ASSERT_EQ(o.s.count, 4);
    EXPECT_EQ(o.s.bLoopTrimmed, 1);
    const double corners[4][2] = {{0.5, 0.5}, {1.5, 0.5}, {1.5, 1.5}, {0.5, 1.5}};
    for (int k = 0; k < 4; k++) {
      double a[2];
      BezXY(o.s.BezSeg[k], 0.0, a);
      EXPECT_LT(sqrt(Dist2(a, corners[k])), 1e-14) << k;
    }
    ExpectChain(o.s, 0, 1e-14, "inward");
    double e[2], b[2];
    BezXY(o.s.BezSeg[3], 1.0, e);
    BezXY(o.s.BezSeg[0], 0.0, b);
    EXPECT_LT(sqrt(Dist2(e, b)), 1e-14);
  }
  {
    // Outward with arcs: every corner, the seam included, gets a quarter
    // circle in two halves.
    Offset o(-0.5, 0);
    o.s.corner_style = AF_CORNER_ARC;
    ASSERT_EQ(AF_OffsetCurve(&sq.n, 0, 8, &o.s), 0);
    ASSERT_EQ(o.s.count, 12);
    ExpectChain(o.s, 0, 1e-14, "outward");
    double e[2], b[2];
    BezXY(o.s.BezSeg[11], 1.0, e);
    BezXY(o.s.BezSeg[0], 0.0, b);
    EXPECT_LT(sqrt(Dist2(e, b)), 1e-14);
    const double V[2] = {0, 0};
    for (int i = 0; i <= 10; i++) {
      double q[2];
      BezXY(o.s.BezSeg[11], i / 10.0, q);
      EXPECT_NEAR(sqrt(Dist2(q, V)), 0.5, 1e-14);
    }
  }
}

// --- Crossings -------------------------------------------------------------

// A periodic cubic figure-eight whose loops cross at the origin.
OwnedNurb FigureEight() {
  OwnedNurb c;
  const double p[6][2] = {{1, 1}, {2, 0}, {1, -1}, {-1, 1}, {-2, 0}, {-1, -1}};
  for (int i = 0; i < 9; i++) c.cv.insert(c.cv.end(), {p[i % 6][0], p[i % 6][1]});
  for (int i = 0; i < 11; i++) c.knot.push_back(i - 2);
  c.Bind(2, 0, 4);
  return c;
}

TEST(OffsetCrossings, FigureEightHasOneCrossingInsideTwoSegments) {
  OwnedNurb c = FigureEight();
  ASSERT_EQ(AF_IsNurbClosed(&c.n), 2);
  Offset o(0.05, 1e-5);
  o.s.bFindCrossings = 1;
  ASSERT_EQ(AF_OffsetCurve(&c.n, 0, 6, &o.s), 0);
  ASSERT_EQ(o.s.crossing_count, 1);
  const AF_OFFSET_CROSSING &x = o.s.crossings[0];
  EXPECT_EQ(x.group, 0);
  EXPECT_EQ(x.flags, 0);
  EXPECT_LT(x.i, x.j);
  // The two segments meet there.
  double a[2], b[2];
  BezXY(o.s.BezSeg[x.i], x.si, a);
  BezXY(o.s.BezSeg[x.j], x.sj, b);
  EXPECT_LT(sqrt(Dist2(a, b)), 1e-3);
  // Where the offsets of the two crossing branches of the source meet.
  EXPECT_NEAR(a[1], 0.0, 1e-3);
}

TEST(OffsetCrossings, ClosedOffsetWithOnlyJointsHasNone) {
  OwnedNurb circle = UnitCircle(1.0);
  Offset o(0.3, 1e-6);
  o.s.bFindCrossings = 1;
  ASSERT_EQ(AF_OffsetCurve(&circle.n, 0, 2 * M_PI, &o.s), 0);
  EXPECT_GT(o.s.count, 3);
  EXPECT_EQ(o.s.crossing_count, 0);
}

// A segment list built by hand: line segments through the given points.
// Segment k runs from ends[k] to ends[k + 1] (a chain) or, with pairs set,
// from ends[2k] to ends[2k + 1]; segment k covers [k, k + 1].
void SetLineSegments(AF_OFFSET_STATE &s, const std::vector<std::pair<double, double>> &ends,
                     bool pairs = false) {
  const int count = pairs ? (int)ends.size() / 2 : (int)ends.size() - 1;
  while (s.array_length < count) ASSERT_EQ(AF_GrowOffsetSegments(&s), 0);
  s.count = count;
  for (int k = 0; k < count; k++) {
    const auto &a = ends[pairs ? 2 * k : k], &b = ends[pairs ? 2 * k + 1 : k + 1];
    double *cv = static_cast<double *>(malloc(4 * sizeof(double)));
    cv[0] = a.first;
    cv[1] = a.second;
    cv[2] = b.first;
    cv[3] = b.second;
    s.BezSeg[k] = {2, 0, 2, cv};
    s.t[k][0] = k;
    s.t[k][1] = k + 1;
  }
}

TEST(OffsetCrossings, CrossingThroughAJointIsOneGroup) {
  // The fourth segment passes through the joint of the first two.
  Offset o(0.1, 0);
  o.s.bFindCrossings = 1;
  SetLineSegments(o.s, {{0, 0}, {1, 1}, {2, 2}, {2, 0}, {0, 2}, {0, 0}});
  ASSERT_EQ(AF_FindOffsetSelfIntersections(&o.s, 0, o.s.count), 0);
  ASSERT_EQ(o.s.crossing_count, 2);
  const AF_OFFSET_CROSSING &a = o.s.crossings[0], &b = o.s.crossings[1];
  EXPECT_EQ(a.i, 0);
  EXPECT_EQ(a.j, 3);
  EXPECT_EQ(a.flags, AF_CROSSING_END_I);
  EXPECT_EQ(b.i, 1);
  EXPECT_EQ(b.j, 3);
  EXPECT_EQ(b.flags, AF_CROSSING_START_I);
  EXPECT_NE(a.group, 0);
  EXPECT_EQ(a.group, b.group);
  EXPECT_DOUBLE_EQ(a.sj, 0.5);
  EXPECT_EQ(a.sj, b.sj);
  // Nothing is looked for unless asked, or with fewer than three segments.
  Offset quiet(0.1, 0);
  SetLineSegments(quiet.s, {{0, 0}, {1, 1}, {2, 2}, {2, 0}, {0, 2}, {0, 0}});
  ASSERT_EQ(AF_FindOffsetSelfIntersections(&quiet.s, 0, quiet.s.count), 0);
  EXPECT_EQ(quiet.s.crossing_count, 0);
  ASSERT_EQ(AF_FindOffsetSelfIntersections(&o.s, 1, 3), 0);
  EXPECT_EQ(o.s.crossing_count, 2);
}

TEST(OffsetCrossings, TrimmedRunsMeetAtTheirCrossing) {
  // Runs 0..1 and 2..3 on both sides of a hole; segment 1 crosses
  // segment 2 at (3, 0.5).
  Offset o(1.0, 0);
  SetLineSegments(o.s, {{0, 0}, {2, 0}, {2, 0}, {4, 1}, {3, 2}, {3, -1}, {3, -1}, {5, -1}}, true);
  o.s.t[2][0] = 2.5;  // a parameter hole between segments 1 and 2
  o.s.t[2][1] = 3;
  EXPECT_EQ(AF_TrimOffsetRuns(0, 2, 2, 4, &o.s), 2);
  ASSERT_EQ(o.s.count, 4);
  double e[2], b[2];
  BezXY(o.s.BezSeg[1], 1.0, e);
  BezXY(o.s.BezSeg[2], 0.0, b);
  EXPECT_EQ(e[0], b[0]);
  EXPECT_EQ(e[1], b[1]);
  EXPECT_NEAR(e[0], 3.0, 1e-14);
  EXPECT_NEAR(e[1], 0.5, 1e-14);
  EXPECT_NEAR(o.s.t[1][1], 1.5, 1e-14);
  EXPECT_NEAR(o.s.t[2][0], 2.75, 1e-14);
  // Bad ranges, ends that meet, runs that do not cross.
  EXPECT_EQ(AF_TrimOffsetRuns(1, 1, 2, 3, &o.s), -1);
  EXPECT_EQ(AF_TrimOffsetRuns(0, 3, 2, 4, &o.s), -1);
  EXPECT_EQ(AF_TrimOffsetRuns(0, 2, 2, 4, &o.s), -2);
  EXPECT_EQ(AF_TrimOffsetRuns(0, 1, 3, 4, &o.s), -3);
}

// A cached segment from x, y control points (non-rational).
struct CachedSeg {
  std::vector<double> cv;
  AF_BEZIER b;
  AF_SEGMENT_CACHE c;
  explicit CachedSeg(const std::vector<double> &xy) : cv(xy) {
    b = {2, 0, (int)xy.size() / 2, cv.data()};
    EXPECT_EQ(AF_PrepareSegmentCache(&b, &c), 0);
  }
};

TEST(OffsetCrossings, SegmentCrossingsAgainstTheirPoints) {
  struct Case {
    const char *name;
    std::vector<double> a, b;
    int rc;  // 0 crossing, nonzero none
  } cases[] = {
      {"crossing lines", {0, 0, 2, 2}, {0, 2, 2, 0}, 0},
      {"parallel lines", {0, 0, 2, 0}, {0, 1e-9, 2, 1e-9}, -1},
      {"lines apart", {0, 0, 1, 0}, {2, -1, 2, 1}, -1},
      {"crossing cubics", {0, 0, 1, 2, 2, -1, 3, 1}, {0, 1, 1, -1, 2, 2, 3, 0}, 0},
      {"cubics apart", {0, 0, 1, 1, 2, 1, 3, 0}, {0, 3, 1, 4, 2, 4, 3, 3}, -1},
  };
  for (const Case &k : cases) {
    CachedSeg A(k.a), B(k.b);
    double sa = -1, sb = -1;
    const int rc = AF_IntersectOffsetSegments(1e-9, &A.c, &B.c, &sa, &sb);
    if (k.rc) {
      EXPECT_NE(rc, 0) << k.name;
      continue;
    }
    ASSERT_EQ(rc, 0) << k.name;
    double p[2], q[2];
    BezXY(A.b, sa, p);
    BezXY(B.b, sb, q);
    EXPECT_LT(sqrt(Dist2(p, q)), 1e-4) << k.name;
    EXPECT_GT(sa, 0.0) << k.name;
    EXPECT_LT(sa, 1.0) << k.name;
  }
  // Two lines that only touch at a shared joint meet at the ends.
  CachedSeg A({0, 0, 1, 0}), B({1, 0, 1, 1});
  double sa, sb;
  ASSERT_EQ(AF_IntersectOffsetSegments(1e-9, &A.c, &B.c, &sa, &sb), 0);
  EXPECT_EQ(sa, 1.0);
  EXPECT_EQ(sb, 0.0);
  EXPECT_EQ(AF_FatLinesOverlap(0.0, &A.c, &B.c), 1);
}

// The crossing tolerance is a distance: a hump that passes 1e-3 below a
// level cubic crosses it within 1e-2, not within 1e-4 (the gap function is
// the squared distance, 1e-6 here, which must not be held against 1e-4).
TEST(OffsetCrossings, ToleranceIsADistance) {
  CachedSeg hump({0, 0, 1, 1, 2, 1, 3, 0}), level({0, 0.751, 1, 0.751, 2, 0.751, 3, 0.751});
  struct Case {
    double tol;
    int rc;
  } cases[] = {{1e-2, 0}, {2e-3, 0}, {5e-4, 1}, {1e-4, 1}};
  for (const Case &k : cases) {
    double sa = -1, sb = -1;
    EXPECT_EQ(AF_IntersectOffsetSegments(k.tol, &hump.c, &level.c, &sa, &sb), k.rc) << k.tol;
    if (k.rc == 0) {
      EXPECT_NEAR(sa, 0.5, 1e-3) << k.tol;
    }
  }
}

// --- Control polygons, checks, memory ---------------------------------------

TEST(OffsetControlPolygon, MovedLegsLieAtTheDistance) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(-3, 3);
  for (int closed = 0; closed <= 1; closed++)
    for (int is_rat = 0; is_rat <= 1; is_rat++) {
      const int n = 6, stride = 2 + is_rat;
      std::vector<double> P, Q;
      for (int i = 0; i < n; i++) {
        const double w = is_rat ? 0.5 + i * 0.25 : 1.0;
        P.insert(P.end(), {u(rng) * w, u(rng) * w});
        if (is_rat) P.push_back(w);
      }
      Q = P;
      const double d = 0.375;
      ASSERT_EQ(AF_OffsetControlPolygon(d, closed, 2, is_rat, n, stride, Q.data()), 0);
      auto at = [&](const std::vector<double> &v, int i, double *xy) {
        const double w = is_rat ? v[(size_t)i * stride + 2] : 1.0;
        xy[0] = v[(size_t)i * stride] / w;
        xy[1] = v[(size_t)i * stride + 1] / w;
      };
      // Both ends of each moved leg lie on the parallel at distance d.
      for (int leg = 0; leg < (closed ? n : n - 1); leg++) {
        double a[2], b[2], a2[2], b2[2];
        at(P, leg, a);
        at(P, (leg + 1) % n, b);
        at(Q, leg, a2);
        at(Q, (leg + 1) % n, b2);
        const double len = hypot(b[0] - a[0], b[1] - a[1]);
        const double nx = -(b[1] - a[1]) / len, ny = (b[0] - a[0]) / len;
        for (const double *p : {a2, b2})
          EXPECT_NEAR((p[0] - a[0]) * nx + (p[1] - a[1]) * ny, d, 1e-12)
              << "closed " << closed << " rat " << is_rat << " leg " << leg;
      }
      if (is_rat) {
        for (int i = 0; i < n; i++) EXPECT_EQ(Q[(size_t)i * 3 + 2], P[(size_t)i * 3 + 2]);
      }
    }
  MessageCapture capture;
  double P[6] = {0, 0, 1, 0, 2, 0};
  EXPECT_EQ(AF_OffsetControlPolygon(1, 1, 2, 0, 2, 2, P), AF_ILLEGAL_INPUT);
  EXPECT_EQ(AF_OffsetControlPolygon(1, 0, 2, 0, 3, 1, P), AF_ILLEGAL_INPUT);
  EXPECT_TRUE(capture.Has("ILLEGAL INPUT: (stride >= dim + is_rat) failed"));
}

TEST(Offset, RefusesBadInput) {
  OwnedNurb line = Polyline({{0, 0}, {1, 0}});
  Offset o(1, 0);
  MessageCapture capture;
  EXPECT_EQ(AF_OffsetCurve(&line.n, 0, 1, nullptr), AF_ILLEGAL_INPUT);
  EXPECT_TRUE(capture.Has("ILLEGAL INPUT: (pOS != NULL) failed"));
  AF_NURB bad = line.n;
  bad.dim = 4;
  EXPECT_EQ(AF_OffsetCurve(&bad, 0, 1, &o.s), AF_ILLEGAL_INPUT);
  EXPECT_TRUE(capture.Has("ILLEGAL INPUT: (pNurb->dim == 2 || pNurb->dim == 3) failed"));
  o.s.count = 3;
  EXPECT_EQ(AF_OffsetCurve(&line.n, 0, 1, &o.s), AF_ILLEGAL_INPUT);
  EXPECT_TRUE(capture.Has("ILLEGAL INPUT: (0 <= pOS->count && pOS->count <= pOS->array_length) failed"));
  o.s.count = 0;
  o.s.array_length = 5;
  EXPECT_EQ(AF_OffsetBezierSegments(&line.n, 0, 1, &o.s), AF_ILLEGAL_INPUT);
  o.s.array_length = 0;
}

TEST(Offset, RefusedAllocationsLeaveTheRecordAsItWas) {
  // A corner (pending pieces) and a figure-eight (caches, crossings), each
  // offset into a record that already holds segments.
  OwnedNurb eight = FigureEight();
  OwnedNurb corner = Polyline({{0, 0}, {2, 0}, {2, 2}});
  struct Case {
    const AF_NURB *curve;
    double t1, distance;
  } cases[] = {{&corner.n, 4, -0.5}, {&eight.n, 6, -0.05}};
  for (const Case &k : cases)
    for (int nth = 1;; nth++) {
      Offset o(k.distance, 1e-2);
      o.s.bFindCrossings = 1;
      o.s.corner_style = AF_CORNER_ARC;
      ASSERT_EQ(AF_OffsetCurve(&eight.n, 0, 6, &o.s), 0);
      const int count = o.s.count, crossings = o.s.crossing_count;
      MessageCapture capture;
      MallocFailure fail(nth);
      const int rc = AF_OffsetCurve(k.curve, 0, k.t1, &o.s);
      if (!fail.fired()) {
        EXPECT_EQ(rc, 0);
        EXPECT_GT(nth, 3);
        break;
      }
      EXPECT_EQ(rc, AF_OUT_OF_MEMORY) << nth;
      EXPECT_EQ(o.s.count, count) << nth;
      EXPECT_EQ(o.s.crossing_count, crossings) << nth;
      EXPECT_EQ(o.s.pending_count, 0) << nth;
      EXPECT_GE(capture.errors(), 1u) << nth;
    }
}

}  // namespace
