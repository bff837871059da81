// Tests of the polycurve to NURBS conversion: the converted curve passes
// through the polycurve's points at their accumulated lengths, its lines
// are straight and its arcs lie on their circles.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "af_malloc_fail.h"
#include "af_test_util.h"

namespace {

// A polycurve over caller arrays.
struct Poly {
  std::vector<double> pts;
  std::vector<unsigned char> codes;
  AF_POLYCRV c;
  Poly(std::vector<double> p, std::vector<unsigned char> k) : pts(std::move(p)), codes(std::move(k)) {
    memset(&c, 0, sizeof c);
    c.points = pts.data();
    c.point_count = (int)pts.size() / 2;
    c.segment_type = codes.data();
    c.segment_count = (int)codes.size();
  }
};

// A curve record whose arrays the conversion allocates; freed at the end.
struct Converted {
  AF_NURB n;
  Converted() { AF_InitNurb(0, 0, 0, 0, nullptr, nullptr, &n); }
  ~Converted() {
    free(n.cv);
    free(n.knot);
  }
  std::vector<double> Knots() const { return std::vector<double>(n.knot, n.knot + n.order + n.cv_count - 2); }
};

std::vector<double> At(const AF_NURB &c, double t, int side = 1) {
  std::vector<double> p(c.dim), d(c.dim);
  EXPECT_GE(AF_EvNurb1Der(&c, 0, t, side, p.data(), d.data()), 0);
  return p;
}

TEST(PolycrvToNurb, TwoLinesAreAnOrderTwoPolyline) {
  for (int make_3d = 0; make_3d <= 1; make_3d++) {
    Poly p({0, 0, 3, 0, 3, 4}, {0, 0});
    Converted r;
    ASSERT_EQ(AF_PolycrvToNurb(&p.c, make_3d, &r.n), 0);
    EXPECT_EQ(r.n.dim, make_3d ? 3 : 2);
    EXPECT_EQ(r.n.is_rat, 0);
    EXPECT_EQ(r.n.order, 2);
    EXPECT_EQ(r.n.cv_count, 3);
    EXPECT_EQ(r.Knots(), (std::vector<double>{0, 3, 7}));
    const int d = r.n.dim;
    const double want[3][2] = {{0, 0}, {3, 0}, {3, 4}};
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(r.n.cv[i * d], want[i][0]);
      EXPECT_EQ(r.n.cv[i * d + 1], want[i][1]);
      if (make_3d) {
        EXPECT_EQ(r.n.cv[i * d + 2], 0.0);
      }
    }
  }
}

TEST(PolycrvToNurb, FullCirclesRunBothWays) {
  for (int code = 2; code <= 3; code++) {
    Poly p({0, 0, 1, 0}, {(unsigned char)code});
    Converted r;
    ASSERT_EQ(AF_PolycrvToNurb(&p.c, 0, &r.n), 0);
    EXPECT_EQ(r.n.order, 3);
    EXPECT_EQ(r.n.is_rat, 1);
    EXPECT_EQ(r.n.cv_count, 9);
    const std::vector<double> k = r.Knots();
    ASSERT_EQ(k.size(), 10u);
    EXPECT_EQ(k[0], 0.0);
    EXPECT_NEAR(k[9], 2 * M_PI, 1e-14);
    for (int i = 0; i <= 400; i++) {
      const std::vector<double> q = At(r.n, 2 * M_PI * i / 400.0, i == 400 ? -1 : 1);
      EXPECT_NEAR(hypot(q[0] - 1.0, q[1]), 1.0, 1e-14);
    }
    const std::vector<double> end = At(r.n, k[9], -1);
    EXPECT_NEAR(end[0], 0.0, 1e-14);
    EXPECT_NEAR(end[1], 0.0, 1e-14);
    // Counter-clockwise about the centre: from (0, 0) downwards first.
    double P[2], D[2];
    ASSERT_GE(AF_EvNurb1Der(&r.n, 0, 0.0, 1, P, D), 0);
    EXPECT_LT(code == 2 ? D[1] : -D[1], 0.0) << code;
    EXPECT_NEAR(D[0], 0.0, 1e-14);
  }
}

// Polycurves of lines and three-point arcs: the curve passes through each
// segment's end at the accumulated length, each arc through its midpoint
// and along its circle, each line along its segment.
struct Mixed {
  const char *name;
  std::vector<double> pts;
  std::vector<unsigned char> codes;
  int order, cv_count;
};

TEST(PolycrvToNurb, MixedSegmentsKeepTheirShapes) {
  const double h = sqrt(0.5);
  const Mixed cases[] = {
      // Line, a counter-clockwise half circle about (3, 1), line.
      {"line ccw-arc line", {0, 0, 3, 0, 3, 1, 4, 1, 3, 2, 0, 2}, {0, 1, 0}, 3, 1 + 2 + 4 + 2},
      // The same half circle clockwise: from (3, 0) through (2, 1) to (3, 2).
      {"line cw-arc line", {0, 0, 3, 0, 3, 1, 2, 1, 3, 2, 0, 2}, {0, 1, 0}, 3, 1 + 2 + 4 + 2},
      // A quarter arc between two lines; a cubic piece code raises all to
      // order 4 without being converted.
      {"raised to cubic", {0, 0, 1, 0, 1, 1, 1 + h, 1 - h, 2, 1, 2, 3}, {0, 1, 0x82, 0}, 4, 1 + 3 + 3 + 3},
      // Three-quarter arc (four spans) in a polyline.
      {"large arc", {0, 0, 1, 0, 1, 1, 1 + h, 1 + h, 0, 1}, {0, 1}, 3, 1 + 2 + 8},
      // Codes 4 and 0x80 add nothing.
      {"unconverted pieces", {0, 0, 1, 0, 1, 1}, {0, 4, 0x80, 0}, 3, 1 + 2 + 2},
  };
  for (const Mixed &m : cases) {
    Poly p(m.pts, m.codes);
    Converted r;
    ASSERT_EQ(AF_PolycrvToNurb(&p.c, 0, &r.n), 0) << m.name;
    EXPECT_EQ(r.n.order, m.order) << m.name;
    EXPECT_EQ(r.n.cv_count, m.cv_count) << m.name;
    int capacity = 0;
    ASSERT_EQ(AF_GetPolycrvCvCapacity(&p.c, &capacity), 0);
    EXPECT_GE(capacity, r.n.cv_count) << m.name;
    // Walk the segments with their lengths.
    const std::vector<double> k = r.Knots();
    double L = 0, cur[2] = {m.pts[0], m.pts[1]};
    size_t next = 2;
    for (unsigned char code : m.codes) {
      const double *q = &m.pts[next];
      if (code == 0) {
        const double len = hypot(q[0] - cur[0], q[1] - cur[1]);
        for (int i = 0; i <= 20; i++) {
          const double a = i / 20.0;
          const std::vector<double> x = At(r.n, L + a * len, i == 20 ? -1 : 1);
          EXPECT_NEAR(x[0], cur[0] + a * (q[0] - cur[0]), 1e-13) << m.name;
          EXPECT_NEAR(x[1], cur[1] + a * (q[1] - cur[1]), 1e-13) << m.name;
        }
        L += len;
        cur[0] = q[0];
        cur[1] = q[1];
        next += 2;
      } else if (code == 1) {
        const double *C = q, *M = q + 2, *E = q + 4;
        const double R = hypot(M[0] - C[0], M[1] - C[1]);
        const double a0 = atan2(cur[1] - C[1], cur[0] - C[0]), am = atan2(M[1] - C[1], M[0] - C[0]);
        // The midpoint is halfway: the sweep is twice the start-to-midpoint
        // angle, which is below half a turn.
        const double sweep = 2 * fabs(remainder(am - a0, 2 * M_PI));
        const double len = R * sweep;
        for (int i = 0; i <= 40; i++) {
          const std::vector<double> x = At(r.n, L + len * i / 40.0, i == 40 ? -1 : 1);
          EXPECT_NEAR(hypot(x[0] - C[0], x[1] - C[1]), R, 1e-13) << m.name;
        }
        const std::vector<double> mid = At(r.n, L + 0.5 * len);
        EXPECT_NEAR(mid[0], M[0], 1e-12) << m.name;
        EXPECT_NEAR(mid[1], M[1], 1e-12) << m.name;
        L += len;
        cur[0] = E[0];
        cur[1] = E[1];
        next += 6;
      }
      // The joint: a knot of multiplicity order - 1 at L (the domain end
      // for the last segment).
      const std::vector<double> x = At(r.n, L, -1);
      EXPECT_NEAR(x[0], cur[0], 1e-13) << m.name;
      EXPECT_NEAR(x[1], cur[1], 1e-13) << m.name;
      int mult = 0;
      for (double v : k) mult += fabs(v - L) < 1e-12;
      if (code <= 1) {
        EXPECT_GE(mult, m.order - 1) << m.name << " at " << L;
      }
    }
    EXPECT_NEAR(k[r.n.cv_count - 1], L, 1e-12) << m.name;
  }
}

TEST(PolycrvToNurb, FailuresLeaveTheRecord) {
  MessageCapture capture;
  Converted r;
  EXPECT_EQ(AF_PolycrvToNurb(nullptr, 0, &r.n), AF_ILLEGAL_INPUT);
  Poly bad({0, 0, 1, 0}, {7});
  EXPECT_EQ(AF_PolycrvToNurb(&bad.c, 0, &r.n), -1);
  EXPECT_TRUE(capture.Has("AF_GetPolycrvPointCount: illegal type value."));
  // An arc needs three more points; only two are there.
  Poly short_arc({0, 0, 1, 0, 1, 1}, {1});
  EXPECT_EQ(AF_PolycrvToNurb(&short_arc.c, 0, &r.n), AF_ILLEGAL_INPUT);
  EXPECT_EQ(r.n.cv, nullptr);
  EXPECT_EQ(r.n.cv_count, 0);
  // Refused allocations.
  Poly p({0, 0, 3, 0, 3, 1, 4, 1, 3, 2}, {0, 1});
  for (int nth = 1; nth <= 2; nth++) {
    MallocFailure fail(nth);
    EXPECT_EQ(AF_PolycrvToNurb(&p.c, 1, &r.n), AF_OUT_OF_MEMORY) << nth;
    EXPECT_EQ(r.n.cv, nullptr);
    EXPECT_EQ(r.n.knot, nullptr);
  }
  // Arrays the caller gives are used.
  int capacity = 0;
  ASSERT_EQ(AF_GetPolycrvCvCapacity(&p.c, &capacity), 0);
  std::vector<double> cv((size_t)capacity * 4), knot((size_t)capacity + 1);
  AF_NURB own;
  AF_InitNurb(0, 0, 0, 0, cv.data(), knot.data(), &own);
  ASSERT_EQ(AF_PolycrvToNurb(&p.c, 1, &own), 0);
  EXPECT_EQ(own.cv, cv.data());
  EXPECT_EQ(own.cv_count, 1 + 2 + 4);
}

}  // namespace
