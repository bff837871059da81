// Tests of the lofts: through every section (against the iso-curves), row
// layouts of ruled, cubic, closed and periodic lofts, parameters, end
// conditions on whole rows, refusals and refused allocations.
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
#include "fit_internal.h"

namespace {

// count compatible random sections on one knot vector, spread along z.
std::vector<OwnedNurb> Sections(std::mt19937_64 &rng, int count, int is_rat) {
  std::vector<OwnedNurb> s;
  for (int i = 0; i < count; i++) {
    OwnedNurb c = RandomCurve(rng, 3, is_rat, 4, {0.3, 0.7});
    const int cvdim = 3 + is_rat;
    for (int j = 0; j < c.n.cv_count; j++) {
      double *p = &c.cv[(size_t)j * cvdim];
      p[2] += 4.0 * i * (is_rat ? p[3] : 1.0);
    }
    c.Bind(3, is_rat, 4);
    s.push_back(std::move(c));
  }
  return s;
}

std::vector<AF_NURB> Records(const std::vector<OwnedNurb> &s) {
  std::vector<AF_NURB> r;
  for (const OwnedNurb &c : s) r.push_back(c.n);
  return r;
}

struct LoftSurface {
  AF_NURB_SRF s;
  LoftSurface() { memset(&s, 0, sizeof s); }
  ~LoftSurface() {
    free(s.cv);
    free(s.knot[0]);
    free(s.knot[1]);
  }
  size_t Row() const { return (size_t)s.cv_count[1] * (s.dim + s.is_rat); }
  const double *RowAt(int i) const { return s.cv + (size_t)i * Row(); }
};

void SurfacePoint(const AF_NURB_SRF &srf, double u, double v, double *P) {
  int hint[2] = {0, 0};
  double *out[1] = {P};
  EXPECT_EQ(0, AF_EvNurbSrfDerSided(&srf, hint, u, v, 0, 1, out)) << u << " " << v;
}

// The loft at u, sampled along v, against the section: the same points.
void ExpectThroughSection(const AF_NURB_SRF &srf, double u, const AF_NURB &section,
                          const std::string &what) {
  const double v0 = section.knot[section.order - 2], v1 = section.knot[section.cv_count - 1];
  for (int k = 0; k <= 50; k++) {
    const double v = v0 + (v1 - v0) * k / 50;
    double P[3], Q[3];
    SurfacePoint(srf, u, v, P);
    AF_EvNurbPoint(&section, 0, v, Q);
    for (int d = 0; d < 3; d++) EXPECT_NEAR(Q[d], P[d], 1e-11) << what << " v " << v;
  }
}

TEST(Loft, PassesThroughEverySection) {
  std::mt19937_64 rng(2132);
  struct Case {
    const char *name;
    int cubic, is_closed, count, is_rat;
    double uniformity;
  } cases[] = {
      {"ruled, open", 0, 0, 4, 0, 0.0},     {"ruled, closed", 0, 1, 3, 1, 0.5},
      {"cubic, open", 1, 0, 5, 0, 0.0},     {"cubic, open, rational", 1, 0, 3, 1, 0.5},
      {"cubic, closed", 1, 1, 4, 0, 1.0},   {"cubic, periodic", 1, 2, 4, 1, 0.0},
      {"cubic, two sections", 1, 0, 2, 0, 0.0},
  };
  for (const Case &c : cases) {
    std::vector<OwnedNurb> sections = Sections(rng, c.count, c.is_rat);
    std::vector<AF_NURB> N = Records(sections);
    AF_LOFT_INPUT in;
    memset(&in, 0, sizeof in);
    in.count = c.count;
    in.N = N.data();
    in.uniformity = c.uniformity;
    in.is_closed = c.is_closed;
    LoftSurface loft;
    ASSERT_EQ(0, c.cubic ? AF_LoftNurbsCubic(&in, &loft.s) : AF_LoftNurbsRuled(&in, &loft.s))
        << c.name;
    EXPECT_EQ(c.cubic ? 4 : 2, loft.s.order[0]) << c.name;
    EXPECT_EQ(c.count + (c.cubic ? 2 : 0) + (c.is_closed ? 1 : 0), loft.s.cv_count[0]) << c.name;
    EXPECT_EQ(N[0].order, loft.s.order[1]);
    EXPECT_EQ(N[0].cv_count, loft.s.cv_count[1]);
    for (int k = 0; k < N[0].order + N[0].cv_count - 2; k++)
      EXPECT_EQ(N[0].knot[k], loft.s.knot[1][k]) << c.name;
    const double *u = loft.s.knot[0] + (c.cubic ? 2 : 0);
    for (int i = 0; i < c.count; i++)
      ExpectThroughSection(loft.s, u[i], N[i], std::string(c.name) + " section " +
                                                   std::to_string(i));
    if (c.is_closed) ExpectThroughSection(loft.s, u[c.count], N[0], std::string(c.name) + " end");
  }
}

TEST(Loft, RowLayouts) {
  std::mt19937_64 rng(7);
  std::vector<OwnedNurb> sections = Sections(rng, 3, 0);
  std::vector<AF_NURB> N = Records(sections);
  AF_LOFT_INPUT in;
  memset(&in, 0, sizeof in);
  in.N = N.data();
  // Periodic cubic of three sections: six rows, the last three repeating
  // the first three.
  {
    in.count = 3;
    in.is_closed = 2;
    LoftSurface loft;
    ASSERT_EQ(0, AF_LoftNurbsCubic(&in, &loft.s));
    ASSERT_EQ(6, loft.s.cv_count[0]);
    const size_t row = loft.Row();
    EXPECT_EQ(0, memcmp(loft.RowAt(0), loft.RowAt(3), row * sizeof(double)));
    EXPECT_EQ(0, memcmp(loft.RowAt(1), loft.RowAt(4), row * sizeof(double)));
    EXPECT_EQ(0, memcmp(loft.RowAt(2), loft.RowAt(5), row * sizeof(double)));
    EXPECT_EQ(1, AF_IsPeriodicKnotVector(4, 6, loft.s.knot[0]));
    EXPECT_EQ(2, AF_IsNurbSrfClosed(&loft.s, 0));
  }
  // Closed ruled loft of three: four rows, the last the first section.
  {
    in.is_closed = 1;
    LoftSurface loft;
    ASSERT_EQ(0, AF_LoftNurbsRuled(&in, &loft.s));
    ASSERT_EQ(4, loft.s.cv_count[0]);
    EXPECT_EQ(0, memcmp(loft.RowAt(3), N[0].cv, loft.Row() * sizeof(double)));
  }
  // Two sections, ruled, uniform: knots 0 1 and the straight blend.
  in.count = 2;
  in.is_closed = 0;
  in.uniformity = 1.0;
  {
    LoftSurface loft;
    ASSERT_EQ(0, AF_LoftNurbsRuled(&in, &loft.s));
    EXPECT_EQ(0.0, loft.s.knot[0][0]);
    EXPECT_EQ(1.0, loft.s.knot[0][1]);
    for (double u : {0.25, 0.6})
      for (double v : {0.1, 0.5, 0.95}) {
        double P[3], A[3], B[3];
        SurfacePoint(loft.s, u, v, P);
        AF_EvNurbPoint(&N[0], 0, v, A);
        AF_EvNurbPoint(&N[1], 0, v, B);
        for (int d = 0; d < 3; d++) EXPECT_NEAR((1 - u) * A[d] + u * B[d], P[d], 1e-12);
      }
  }
  // Two sections, cubic, end methods 0 to 2: inner rows at a third and two
  // thirds between the sections.
  for (int method = 0; method <= 2; method++) {
    in.method[0] = in.method[1] = method;
    LoftSurface loft;
    ASSERT_EQ(0, AF_LoftNurbsCubic(&in, &loft.s)) << method;
    ASSERT_EQ(4, loft.s.cv_count[0]);
    for (size_t k = 0; k < loft.Row(); k++) {
      const double a = N[0].cv[k], b = N[1].cv[k];
      EXPECT_NEAR((2 * a + b) / 3, loft.RowAt(1)[k], 1e-12) << method;
      EXPECT_NEAR((a + 2 * b) / 3, loft.RowAt(2)[k], 1e-12) << method;
    }
  }
  // A closed loft of two sections is refused.
  in.is_closed = 1;
  MessageCapture cap;
  LoftSurface loft;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_LoftNurbsCubic(&in, &loft.s));
  EXPECT_TRUE(cap.Has("ILLEGAL INPUT: (pInput->is_closed == 0 || pInput->count >= 3) failed"))
      << cap.All();
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_LoftNurbsRuled(&in, &loft.s));
}

TEST(Loft, ParametersFollowTheLargestDisplacement) {
  // Two sections that differ by one control point moved by 5: spaced by 5,
  // although their centres moved by far less.
  std::mt19937_64 rng(3);
  OwnedNurb a = RandomCurve(rng, 3, 0, 3, {0.5});
  OwnedNurb b = a;
  b.cv[2 * 3 + 1] += 5.0;
  b.Bind(3, 0, 3);
  OwnedNurb c = b;
  c.Bind(3, 0, 3);  // the same as b: a zero distance counts as 1
  std::vector<AF_NURB> N = {a.n, b.n, c.n};
  double params[4];
  ASSERT_EQ(0, AF_GetLoftParameters(3, N.data(), 1.0, 0, params));
  EXPECT_DOUBLE_EQ(0.0, params[0]);
  EXPECT_DOUBLE_EQ(5.0, params[1]);
  EXPECT_DOUBLE_EQ(6.0, params[2]);
  ASSERT_EQ(0, AF_GetLoftParameters(3, N.data(), 0.5, 1, params));
  EXPECT_DOUBLE_EQ(sqrt(5.0), params[1]);
  EXPECT_DOUBLE_EQ(sqrt(5.0) + 1 + sqrt(5.0), params[3]);
  // Preset parameters stand; a cubic loft rewrites only its outer knots.
  std::vector<OwnedNurb> sections = Sections(rng, 4, 0);
  std::vector<AF_NURB> M = Records(sections);
  AF_LOFT_INPUT in;
  memset(&in, 0, sizeof in);
  in.count = 4;
  in.N = M.data();
  in.bKnotsAreSet = 1;
  LoftSurface loft;
  loft.s.knot[0] = static_cast<double *>(malloc(8 * sizeof(double)));
  const double preset[8] = {-9, -9, 0.0, 0.5, 2.0, 2.25, 9, 9};
  memcpy(loft.s.knot[0], preset, sizeof preset);
  ASSERT_EQ(0, AF_LoftNurbsCubic(&in, &loft.s));
  const double want[8] = {0.0, 0.0, 0.0, 0.5, 2.0, 2.25, 2.25, 2.25};
  for (int i = 0; i < 8; i++) EXPECT_EQ(want[i], loft.s.knot[0][i]) << i;
  for (int i = 0; i < 4; i++) ExpectThroughSection(loft.s, preset[2 + i], M[i], "preset");
}

TEST(Loft, EndConditionsActOnWholeRows) {
  // A derivative across the sections given as a row of control points: the
  // loft's u-derivative at the start is the curve of that row.
  std::mt19937_64 rng(11);
  std::vector<OwnedNurb> sections = Sections(rng, 4, 0);
  std::vector<AF_NURB> N = Records(sections);
  OwnedNurb slope = RandomCurve(rng, 3, 0, 4, {0.3, 0.7});
  AF_LOFT_INPUT in;
  memset(&in, 0, sizeof in);
  in.count = 4;
  in.N = N.data();
  in.uniformity = 1.0;
  in.method[0] = 4;
  in.aEndVector[0] = slope.cv.data();
  LoftSurface loft;
  ASSERT_EQ(0, AF_LoftNurbsCubic(&in, &loft.s));
  for (double v : {0.0, 0.2, 0.5, 0.9}) {
    double P[3], Su[3], Sv[3], D[3];
    int hint[2] = {0, 0};
    double *out[3] = {P, Su, Sv};
    ASSERT_EQ(0, AF_EvNurbSrfDerSided(&loft.s, hint, 0.0, v, 1, 1, out));
    AF_EvNurbPoint(&slope.n, 0, v, D);
    for (int d = 0; d < 3; d++) EXPECT_NEAR(D[d], Su[d], 1e-11) << v;
  }
  // A vector method without its vector leaves a straight end.
  in.aEndVector[0] = nullptr;
  LoftSurface straight;
  MessageCapture cap;
  ASSERT_EQ(0, AF_LoftNurbsCubic(&in, &straight.s));
  for (int i = 0; i < 4; i++) ExpectThroughSection(straight.s, straight.s.knot[0][2 + i], N[i], "straight");
}

TEST(Loft, RefusalsAndRefusedBlocks) {
  std::mt19937_64 rng(13);
  std::vector<OwnedNurb> sections = Sections(rng, 3, 1);
  std::vector<AF_NURB> N = Records(sections);
  AF_LOFT_INPUT in;
  memset(&in, 0, sizeof in);
  in.count = 3;
  in.N = N.data();
  MessageCapture cap;
  LoftSurface loft;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_LoftNurbsCubic(nullptr, &loft.s));
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_LoftNurbsCubic(&in, nullptr));
  in.bKnotsAreSet = 1;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_LoftNurbsCubic(&in, &loft.s));
  EXPECT_TRUE(cap.Has("ILLEGAL INPUT: (!(pInput->bKnotsAreSet && !pNurbSrf->knot[0])) failed"));
  in.bKnotsAreSet = 0;
  // A section with fewer control points than the first is refused rather
  // than read past its end.
  std::vector<AF_NURB> short_one = N;
  short_one[2].cv_count = 4;
  short_one[2].order = 3;
  in.N = short_one.data();
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_LoftNurbsRuled(&in, &loft.s));
  in.N = N.data();
  // Each refused block: AF_OUT_OF_MEMORY, reported, and the record as it
  // was.
  const char *texts[3] = {"OUT_OF_MEMORY: knot[i] = NULL", "OUT_OF_MEMORY: knot[i] = NULL",
                          "OUT_OF_MEMORY: cv = NULL"};
  for (int nth = 1; nth <= 3; nth++) {
    cap.Clear();
    LoftSurface refused;
    {
      MallocFailure fail(nth);
      EXPECT_EQ(AF_OUT_OF_MEMORY, AF_LoftNurbsCubic(&in, &refused.s)) << nth;
    }
    EXPECT_TRUE(cap.Has(texts[nth - 1])) << nth << cap.All();
    EXPECT_EQ(nullptr, refused.s.cv);
    EXPECT_EQ(nullptr, refused.s.knot[0]);
    EXPECT_EQ(nullptr, refused.s.knot[1]);
  }
}

}  // namespace
