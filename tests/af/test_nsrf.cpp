// Tests of the surface utilities: iso-curve control points against the
// surface itself, transpose as an exchange of parameters, closed and
// collapsed sides, domains, copies (with the heap refusing) and the control
// polygon lengths.
#include <math.h>
#include <string.h>

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "af_malloc_fail.h"
#include "af_test_util.h"
#include "curve_fixtures.h"
#include "surface_fixtures.h"

namespace {

// The iso-curve from AF_EvNurbSrfIsoCvs, as a curve of direction dir.
OwnedNurb IsoCurve(const AF_NURB_SRF &s, int dir, double t) {
  OwnedNurb c;
  const int stride = s.dim + s.is_rat;
  c.cv.resize((size_t)s.cv_count[dir] * stride);
  c.knot.assign(s.knot[dir], s.knot[dir] + s.order[dir] + s.cv_count[dir] - 2);
  EXPECT_EQ(0, AF_EvNurbSrfIsoCvs(&s, dir, t, 0, s.cv_count[dir] - 1, c.cv.data()));
  c.Bind(s.dim, s.is_rat, s.order[dir]);
  return c;
}

TEST(SurfaceIsoCvs, IsoCurveRunsAlongTheSurface) {
  std::mt19937_64 rng(21);
  for (int is_rat = 0; is_rat <= 1; is_rat++) {
    OwnedSrf f = RandomSurface(rng, 3, is_rat, 4, 3, {0.3, 0.3, 0.7}, {0.5});
    // Parameters inside spans, on knots, at the midpoint rule's boundary and
    // at the clamped ends.
    for (double t : {0.0, 0.1, 0.3, 0.45, 0.5, 0.65, 0.7, 0.95, 1.0}) {
      for (int dir = 0; dir <= 1; dir++) {
        OwnedNurb c = IsoCurve(f.s, dir, t);
        for (int i = 0; i <= 20; i++) {
          const double s = i / 20.0;
          double P[3];
          ASSERT_GE(AF_EvNurbPoint(&c.n, 0, s, P), 0);
          auto want = dir == 0 ? SrfEval(f.s, s, t, 0) : SrfEval(f.s, t, s, 0);
          for (int d = 0; d < 3; d++)
            EXPECT_NEAR(want[0][d], P[d], 1e-12) << "dir " << dir << " t " << t << " s " << s;
        }
      }
    }
  }
}

TEST(SurfaceIsoCvs, ClampedEndsCopyTheNetAndPartialRangesWork) {
  std::mt19937_64 rng(22);
  OwnedSrf f = RandomSurface(rng, 3, 0, 4, 4, {}, {});
  // At the start of the v domain with dir 0: column 0 unchanged.
  std::vector<double> out(4 * 3);
  ASSERT_EQ(0, AF_EvNurbSrfIsoCvs(&f.s, 0, 0.0, 0, 3, out.data()));
  for (int i = 0; i < 4; i++)
    for (int d = 0; d < 3; d++) EXPECT_EQ(f.Cv(i, 0)[d], out[i * 3 + d]);
  ASSERT_EQ(0, AF_EvNurbSrfIsoCvs(&f.s, 1, 1.0, 0, 3, out.data()));
  for (int j = 0; j < 4; j++)
    for (int d = 0; d < 3; d++) EXPECT_EQ(f.Cv(3, j)[d], out[j * 3 + d]);
  // Midpoint of a single-span domain: each row's de Boor point, which for
  // a Bezier row is (P0 + 3 P1 + 3 P2 + P3) / 8.
  ASSERT_EQ(0, AF_EvNurbSrfIsoCvs(&f.s, 1, 0.5, 0, 3, out.data()));
  for (int j = 0; j < 4; j++)
    for (int d = 0; d < 3; d++)
      EXPECT_NEAR((f.Cv(0, j)[d] + 3 * f.Cv(1, j)[d] + 3 * f.Cv(2, j)[d] + f.Cv(3, j)[d]) / 8,
                  out[j * 3 + d], 1e-14);
  // A sub-range of a larger net gives the same vertices as the full range.
  OwnedSrf g = RandomSurface(rng, 3, 1, 3, 4, {0.5}, {0.2, 0.4, 0.6, 0.8});
  std::vector<double> all(8 * 4), part(5 * 4);
  ASSERT_EQ(0, AF_EvNurbSrfIsoCvs(&g.s, 1, 0.37, 0, 6, all.data()));
  ASSERT_EQ(0, AF_EvNurbSrfIsoCvs(&g.s, 1, 0.37, 2, 6, part.data()));
  for (int k = 0; k < 5 * 4; k++) EXPECT_NEAR(all[2 * 4 + k], part[k], 1e-14);
}

TEST(SurfaceIsoCvs, ChecksInOrder) {
  std::mt19937_64 rng(23);
  OwnedSrf f = RandomSurface(rng, 3, 0, 4, 4, {}, {});
  double out[64];
  MessageCapture cap;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_EvNurbSrfIsoCvs(&f.s, 2, 0.5, 0, 3, out));
  EXPECT_EQ("ILLEGAL INPUT: (!(dir < 0 || dir > 1)) failed", cap.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_EvNurbSrfIsoCvs(&f.s, 0, 0.5, 0, 4, out));
  EXPECT_EQ("ILLEGAL INPUT: (!(cv0 < 0 || cv1 >= pNurbSrf->cv_count[dir])) failed", cap.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_EvNurbSrfIsoCvs(&f.s, 0, 0.5, 1, 3, out));
  EXPECT_EQ("ILLEGAL INPUT: (!(cv1-cv0+1 < pNurbSrf->order[dir])) failed", cap.Last());
  EXPECT_EQ("NSRF.cpp", BaseName(cap.messages().back().file));
}

TEST(SurfaceTranspose, TwiceRestoresBytesAndOnceExchangesParameters) {
  std::mt19937_64 rng(24);
  OwnedSrf f = RandomSurface(rng, 3, 1, 3, 5, {0.5}, {0.2, 0.7});
  const std::vector<double> cv0 = f.cv;
  const AF_NURB_SRF rec0 = f.s;
  const std::vector<std::pair<double, double>> uv = {{0.1, 0.8}, {0.5, 0.5}, {0.93, 0.04}};
  std::vector<std::vector<double>> before;
  for (auto [u, v] : uv) before.push_back(SrfEval(f.s, u, v, 0)[0]);
  ASSERT_EQ(0, AF_TransposeNurbSrf(&f.s));
  EXPECT_EQ(5, f.s.order[0]);
  EXPECT_EQ(rec0.cv_count[1], f.s.cv_count[0]);
  EXPECT_EQ(rec0.knot[1], f.s.knot[0]);
  for (size_t k = 0; k < uv.size(); k++) {
    auto p = SrfEval(f.s, uv[k].second, uv[k].first, 0)[0];
    for (int d = 0; d < 3; d++) EXPECT_NEAR(before[k][d], p[d], 1e-13);
  }
  ASSERT_EQ(0, AF_TransposeNurbSrf(&f.s));
  EXPECT_EQ(0, memcmp(&rec0, &f.s, sizeof rec0));
  EXPECT_EQ(cv0, f.cv);
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_TransposeNurbSrf(nullptr));
}

// A clamped cylinder of radius 1 about z: the unit circle (u) times the
// segment z = 0..1 (v).
OwnedSrf Cylinder() {
  OwnedNurb circle = UnitCircle();
  OwnedSrf f;
  f.knot[0] = circle.knot;
  f.knot[1] = {0, 1};
  for (int i = 0; i < 9; i++)
    for (int j = 0; j < 2; j++) {
      const double *c = &circle.cv[i * 4];
      f.cv.insert(f.cv.end(), {c[0], c[1], j * c[3], c[3]});
    }
  f.Bind(3, 1, 3, 2);
  return f;
}

TEST(SurfaceClosed, ClampedPeriodicAndOpenDirections) {
  OwnedSrf cyl = Cylinder();
  EXPECT_EQ(1, AF_IsNurbSrfClosed(&cyl.s, 0));
  EXPECT_EQ(0, AF_IsNurbSrfClosed(&cyl.s, 1));
  // One coordinate of the last row off by 1e-6 relative: open.
  OwnedSrf off = Cylinder();
  off.Cv(8, 1)[2] *= 1.0 + 1e-6;
  EXPECT_EQ(0, AF_IsNurbSrfClosed(&off.s, 0));
  // Periodic in v: a uniform cubic whose last three columns repeat the
  // first three; periodic in u likewise after a transpose.
  std::mt19937_64 rng(25);
  OwnedSrf p = RandomSurface(rng, 3, 0, 2, 4, {}, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6});
  p.knot[1] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};  // 9 cvs, uniform
  p.Bind(3, 0, 2, 4);
  for (int i = 0; i < p.s.cv_count[0]; i++)
    for (int j = 0; j < 3; j++) memcpy(p.Cv(i, 6 + j), p.Cv(i, j), 3 * sizeof(double));
  EXPECT_EQ(2, AF_IsNurbSrfClosed(&p.s, 1));
  EXPECT_EQ(0, AF_IsNurbSrfClosed(&p.s, 0));
  ASSERT_EQ(0, AF_TransposeNurbSrf(&p.s));
  EXPECT_EQ(2, AF_IsNurbSrfClosed(&p.s, 0));
  ASSERT_EQ(0, AF_TransposeNurbSrf(&p.s));
  p.Cv(1, 7)[0] += 0.5;
  EXPECT_EQ(0, AF_IsNurbSrfClosed(&p.s, 1));
  MessageCapture cap;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_IsNurbSrfClosed(&p.s, 2));
  EXPECT_EQ("ILLEGAL INPUT: (!(!pNurbSrf || direction < 0 || direction > 1)) failed", cap.Last());
}

TEST(SurfaceSingularSide, CollapsedSidesOnly) {
  // A cone: the circle (u) times v = 0..1, with the v = 1 column collapsed
  // onto the apex (0, 0, 1) (homogeneous: times each weight).
  OwnedSrf cone = Cylinder();
  for (int i = 0; i < 9; i++) {
    double *c = cone.Cv(i, 1);
    c[0] = 0;
    c[1] = 0;
    c[2] = c[3];
  }
  // Sides: 1 u max, 2 v max, 3 u min, 4 v min.
  const int want[5] = {0, 0, 1, 0, 0};
  for (int side = 1; side <= 4; side++)
    EXPECT_EQ(want[side], AF_IsNurbSrfSideSingular(&cone.s, side)) << side;
  // The same points on an unclamped side do not count.
  OwnedSrf open = cone;
  open.knot[1] = {0, 1};
  open.Bind(3, 1, 3, 2);
  open.knot[0] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8};
  open.Bind(3, 1, 3, 2);
  for (int j = 0; j < 2; j++) memcpy(open.Cv(8, j), open.Cv(0, j), 4 * sizeof(double));
  std::vector<double> same(4, 0.0);
  same[3] = 1;
  for (int j = 0; j < 2; j++) memcpy(open.Cv(0, j), same.data(), 4 * sizeof(double));
  EXPECT_EQ(0, AF_IsNurbSrfSideSingular(&open.s, 3));
  // A zero weight on the side.
  cone.Cv(0, 1)[3] = 0.0;
  EXPECT_EQ(-1, AF_IsNurbSrfSideSingular(&cone.s, 2));
  MessageCapture cap;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_IsNurbSrfSideSingular(&cone.s, 5));
  EXPECT_EQ("ILLEGAL INPUT: (!(!pNurbSrf || side < 1 || side > 4)) failed", cap.Last());
}

TEST(SurfaceDomain, GetSetAndReports) {
  OwnedSrf cyl = Cylinder();
  double t0 = -1, t1 = -1;
  ASSERT_EQ(0, AF_GetNurbSrfDomain(&cyl.s, 0, &t0, &t1));
  EXPECT_EQ(0.0, t0);
  EXPECT_DOUBLE_EQ(2 * M_PI, t1);
  ASSERT_EQ(0, AF_GetNurbSrfDomain(&cyl.s, 1, nullptr, &t1));
  EXPECT_EQ(1.0, t1);
  auto p = SrfEval(cyl.s, M_PI / 2, 0.5, 0)[0];
  ASSERT_EQ(0, AF_SetNurbSrfDomain(0, 2.0, 4.0, &cyl.s));
  ASSERT_EQ(0, AF_GetNurbSrfDomain(&cyl.s, 0, &t0, &t1));
  EXPECT_EQ(2.0, t0);
  EXPECT_EQ(4.0, t1);
  auto q = SrfEval(cyl.s, 2.5, 0.5, 0)[0];
  for (int d = 0; d < 3; d++) EXPECT_NEAR(p[d], q[d], 1e-14);
  MessageCapture cap;
  EXPECT_EQ(-1, AF_SetNurbSrfDomain(1, 3.0, 3.0, &cyl.s));
  EXPECT_TRUE(cap.Has("AF_SetNurbSrfDomain: AF_SetKnotDomain() failed"));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_GetNurbSrfDomain(&cyl.s, -1, &t0, &t1));
  EXPECT_EQ("ILLEGAL INPUT: (!(direction < 0 || direction > 1 || !pNurbSrf)) failed", cap.Last());
}

TEST(SurfaceCopy, AllocatesReusesAndFailsCleanly) {
  std::mt19937_64 rng(26);
  OwnedSrf f = RandomSurface(rng, 3, 1, 3, 4, {0.5}, {0.3});
  f.s.reserved = 77;
  AF_NURB_SRF d;
  memset(&d, 0, sizeof d);
  ASSERT_EQ(0, AF_CopyNurbSrf(&f.s, &d));
  EXPECT_EQ(77, d.reserved);
  EXPECT_EQ(0, memcmp(d.cv, f.s.cv, f.cv.size() * sizeof(double)));
  EXPECT_EQ(0, memcmp(d.knot[1], f.s.knot[1], f.knot[1].size() * sizeof(double)));
  // A second copy reuses the destination's arrays.
  double *kept = d.cv;
  ASSERT_EQ(0, AF_CopyNurbSrf(&f.s, &d));
  EXPECT_EQ(kept, d.cv);
  free(d.cv);
  free(d.knot[0]);
  free(d.knot[1]);
  // Each of the three allocations refused in turn.
  for (int nth = 1; nth <= 3; nth++) {
    AF_NURB_SRF e;
    memset(&e, 0, sizeof e);
    {
      MallocFailure fail(nth);
      EXPECT_EQ(AF_OUT_OF_MEMORY, AF_CopyNurbSrf(&f.s, &e)) << nth;
    }
    free(e.cv);
    free(e.knot[0]);
    free(e.knot[1]);
  }
}

TEST(SurfacePolygonLength, BezierAndCurvePolygons) {
  double cv[] = {0, 0, 0, 3, 0, 0, 3, 4, 0};
  AF_BEZIER b = {3, 0, 3, cv};
  double len = 0;
  ASSERT_EQ(0, AF_LengthBezierPolygon(&b, &len));
  EXPECT_EQ(7.0, len);
  OwnedNurb c = UnitCircle();  // control square of side 2: perimeter 8
  ASSERT_EQ(0, AF_LengthNurbPolygon(&c.n, &len));
  EXPECT_NEAR(8.0, len, 1e-14);
  MessageCapture cap;
  c.n.order = 10;  // order above cv_count fails the validity rule
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_LengthNurbPolygon(&c.n, &len));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_LengthBezierPolygon(nullptr, &len));
  b.order = 1;
  EXPECT_EQ(-1, AF_LengthBezierPolygon(&b, &len));
  EXPECT_TRUE(cap.Has("AF_LengthBezierPolygon: AF_LengthPolygon() failed"));
}

}  // namespace

namespace {

// Extension at each side keeps the surface over its old domain, lengthens
// only the count across that side, and reaches about the distance.
TEST(SurfaceExtend, EachSideKeepsTheOldSurface) {
  std::mt19937_64 rng(27);
  const struct {
    int side, dir, at_max;
  } rows[] = {{1, 1, 0}, {2, 0, 1}, {3, 1, 1}, {4, 0, 0}};
  for (int method = 0; method <= 1; method++)
    for (const auto &r : rows) {
      OwnedSrf f = RandomSurface(rng, 3, 0, 4, 3, {0.5}, {0.3, 0.6});
      AF_NURB_SRF s;
      memset(&s, 0, sizeof s);
      ASSERT_EQ(0, AF_CopyNurbSrf(&f.s, &s));
      ASSERT_EQ(0, AF_ExtendNurbSrf(method, 0.5, r.side, 1, 1, &s)) << r.side;
      // A straight extension adds a span of vertices; continuing the end
      // polynomial may only stretch the end span.
      if (method == 1) {
        EXPECT_GT(s.cv_count[r.dir], f.s.cv_count[r.dir]) << r.side;
      } else {
        EXPECT_GE(s.cv_count[r.dir], f.s.cv_count[r.dir]) << r.side;
      }
      EXPECT_EQ(f.s.cv_count[1 - r.dir], s.cv_count[1 - r.dir]) << r.side;
      EXPECT_EQ(4, s.order[0]);
      EXPECT_EQ(3, s.order[1]);
      for (double u = 0; u <= 1.0; u += 0.125)
        for (double v = 0; v <= 1.0; v += 0.125) {
          auto a = SrfEval(f.s, u, v, 0)[0], b = SrfEval(s, u, v, 0)[0];
          for (int d = 0; d < 3; d++) EXPECT_NEAR(a[d], b[d], 1e-12) << r.side;
        }
      // The new edge lies about the distance beyond the old one.
      double t0, t1;
      AF_GetNurbSrfDomain(&s, r.dir, &t0, &t1);
      const double edge = r.at_max ? t1 : t0;
      double moved = 0;
      for (double w = 0; w <= 1.0; w += 0.25) {
        auto a = r.dir == 0 ? SrfEval(f.s, r.at_max, w, 0)[0] : SrfEval(f.s, w, r.at_max, 0)[0];
        auto b = r.dir == 0 ? SrfEval(s, edge, w, 0)[0] : SrfEval(s, w, edge, 0)[0];
        moved = fmax(moved, AF_Distance(3, a.data(), b.data()));
      }
      EXPECT_GT(moved, 0.2) << r.side;
      EXPECT_LT(moved, 2.5) << r.side;
      free(s.cv);
      free(s.knot[0]);
      free(s.knot[1]);
    }
  MessageCapture cap;
  OwnedSrf f = RandomSurface(rng, 3, 0, 4, 3, {}, {});
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_ExtendNurbSrf(0, 0.5, 5, 1, 1, &f.s));
  EXPECT_EQ(
      "ILLEGAL INPUT: (!(method < 0 || method > 1 || distance <= 0.0 || !pNurbSrf || side < 1 || "
      "side > 4)) failed",
      cap.Last());
}

}  // namespace
