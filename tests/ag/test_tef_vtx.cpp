// Turns at vertices: the side the leaving tangent takes against the
// arriving one about a normal, curvatures settling opposite tangents, the
// refusals of tangents off the normal's plane; and the translational sum
// surface against its definition a(u) + b(v) - b(start).
#include <gtest/gtest.h>
#include <math.h>

#include "ag/ag.h"
#include "spline_fixtures.h"
#include "srf_fixtures.h"
#include "topo_fixtures.h"

namespace {

TEST(TurnSign, SidesAndOppositeTangents) {
  struct Row {
    const char *name;
    double T1[3], T2[3];
    bool curv;
    double K1[3], K2[3];
    int n, r;
  } rows[] = {
      {"left", {1, 0}, {0, 1}, false, {}, {}, 2, 1},
      {"right", {1, 0}, {0, -1}, false, {}, {}, 2, -1},
      {"same", {1, 0}, {2, 0}, false, {}, {}, 2, 0},
      {"opposite, no curvature", {1, 0}, {-1, 0}, false, {}, {}, 2, 3},
      // Arriving curving left, leaving back curving left too: the loop
      // turns back to the right of where it came from.
      {"opposite, curvatures add", {1, 0}, {-1, 0}, true, {0, 1}, {0, -1}, 2, -1},
      {"opposite, curvatures add the other way", {1, 0}, {-1, 0}, true, {0, -1}, {0, 1}, 2, 1},
      {"opposite, curvatures cancel", {1, 0}, {-1, 0}, true, {0, 1}, {0, 1}, 2, 2},
      {"zero tangent", {1, 0}, {0, 0}, false, {}, {}, 2, 4},
      {"3D left", {1, 0, 0}, {0, 1, 0}, false, {}, {}, 3, 1},
  };
  for (const Row &r : rows)
    EXPECT_EQ(ag_turn_sign(nullptr, r.T1, r.curv ? r.K1 : nullptr, r.T2,
                           r.curv ? r.K2 : nullptr, r.n),
              r.r)
        << r.name;
  // Against the normal -z the sides swap.
  const double N[3] = {0, 0, -1}, T1[3] = {1, 0, 0}, T2[3] = {0, 1, 0};
  EXPECT_EQ(ag_turn_sign(N, T1, nullptr, T2, nullptr, 3), -1);
}

TEST(TurnSign, TangentsOfCurvesAtAVertex) {
  AG_CURVE *in = LineCurve({0, 0}, {1, 0}, 0, 1), *up = LineCurve({1, 0}, {1, 1}, 0, 1);
  AG_CURVE *back = LineCurve({1, 0}, {0, 0}, 0, 1);
  double T1[2], T2[2];
  int err = -1;
  EXPECT_EQ(ag_tef_vtx_curv(nullptr, 0, 1, in, 0, 0, up, T1, T2, &err), 1);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(T1[0], 1.0);
  EXPECT_EQ(T2[1], 1.0);
  // The leaving edge taken backwards points down: a right turn.
  EXPECT_EQ(ag_tef_vtx_curv(nullptr, 0, 1, in, 1, 1, up, nullptr, nullptr, &err), -1);
  // Straight lines doubling back have no curvature either way.
  EXPECT_EQ(ag_tef_vtx_curv(nullptr, 0, 1, in, 0, 0, back, nullptr, nullptr, &err), 2);
  EXPECT_EQ(ag_tef_vtx_curv(nullptr, 0, 0.5, in, 0, 0.5, in, nullptr, nullptr, &err), 0);
  // In 3D a tangent along the normal is refused.
  AG_CURVE *flat = LineCurve({0, 0, 0}, {1, 0, 0}, 0, 1), *rise = LineCurve({1, 0, 0}, {1, 0, 1}, 0, 1);
  const double N[3] = {0, 0, 1};
  EXPECT_EQ(ag_tef_vtx_curv(N, 0, 1, flat, 0, 0, rise, nullptr, nullptr, &err), 99);
  EXPECT_EQ(err, 4);
  EXPECT_EQ(ag_tef_vtx_curv(N, 0, 0, rise, 0, 1, flat, nullptr, nullptr, &err), 99);
  EXPECT_EQ(err, 3);
  EXPECT_EQ(ag_tef_vtx_curv(N, 0, 1, flat, 0, 0, nullptr, nullptr, nullptr, &err), 99);
  EXPECT_NE(err, 0);
  for (AG_CURVE *c : {in, up, back, flat, rise}) ag_db_crv(&c);
}

TEST(SrfSum, IsTheSumOfItsSplines) {
  SplinePtr a(MakeSpline(3, 2, {0, 0, 1, 1}, {0, 0, 0, 1, 2, 0, 2, 0, 1}));
  SplinePtr b(MakeSpline(3, 1, {2, 3, 5}, {1, 1, 1, 1, 2, 3, 0, 4, 4}));
  SrfPtr s(ag_srf_sum(a.get(), b.get()));
  ASSERT_NE(s, nullptr);
  double d[4];
  ASSERT_EQ(ag_domain(s.get(), d), 0);
  EXPECT_EQ(d[0], 0.0);
  EXPECT_EQ(d[2], 1.0);
  EXPECT_EQ(d[1], 2.0);
  EXPECT_EQ(d[3], 5.0);
  double B0[3];
  ag_eval1_0(2, b.get(), B0);
  for (int i = 0; i <= 6; i++)
    for (int j = 0; j <= 6; j++) {
      const double u = i / 6.0, v = 2 + 3 * j / 6.0;
      double A[3], B[3], S[3];
      ag_eval1_0(u, a.get(), A);
      ag_eval1_0(v, b.get(), B);
      ag_eval_srf_pt(u, v, s.get(), S);
      for (int c = 0; c < 3; c++) EXPECT_NEAR(S[c], A[c] + B[c] - B0[c], 1e-13);
    }
  EXPECT_EQ(ag_srf_sum(nullptr, b.get()), nullptr);
  SplinePtr flat(MakeLine(2, {0, 0}, {1, 1}, 0, 1));
  EXPECT_EQ(ag_srf_sum(flat.get(), b.get()), nullptr);
}

}  // namespace
