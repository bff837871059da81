// test_tan_solve.cpp: the circle tangent to three curves, the common
// tangent and perpendicular of two curves and the tangent lines from a
// point, against closed forms: the in- and excircles of the 3-4-5
// triangle, common perpendiculars of lines, external tangents of circles
// and the tangents from a point to a circle.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag_tan_solve.h"
#include "ag_test_util.h"
#include "periph_util.h"

using periph::Circle;
using periph::CurvePoint;
using periph::Dist;
using periph::Line;
using periph::NearestParam;

namespace {

// A point on the line through A along the unit direction of B - A at
// arc length s from A.
std::vector<double> AlongLine(const std::vector<double> &A, const std::vector<double> &B,
                              double s) {
  std::vector<double> P(A.size());
  double len = 0.0;
  for (size_t i = 0; i < A.size(); i++) len += (B[i] - A[i]) * (B[i] - A[i]);
  len = sqrt(len);
  for (size_t i = 0; i < A.size(); i++) P[i] = A[i] + s * (B[i] - A[i]) / len;
  return P;
}

// The long lines carrying the sides of the triangle (0,0), (4,0), (0,3),
// each from 10 before its first vertex to 20 after; `flip` reverses the
// first; z lifts them into the plane z (dim 3).
struct TriangleLines {
  CurvePtr side[3];
  TriangleLines(int dim, bool flip, double z) {
    const std::vector<std::vector<double>> V = {{0, 0, z}, {4, 0, z}, {0, 3, z}};
    for (int k = 0; k < 3; k++) {
      std::vector<double> A = V[k], B = V[(k + 1) % 3];
      A.resize(dim);
      B.resize(dim);
      std::vector<double> S = AlongLine(A, B, -10.0), E = AlongLine(A, B, 20.0);
      if (k == 0 && flip) std::swap(S, E);
      side[k].reset(Line(S, E));
    }
  }
};

}  // namespace

// Incircle r = area / s = 1 about (1, 1); the excircle beyond the side
// x = 0 has r = area / (s - 3) = 2 about (-2, 2).  Each start lies 0.3
// from the tangent points; the direction of the first side and the
// dimension do not change the answer.
TEST(TanSolveCircle, TriangleInAndExcircles) {
  struct Case {
    const char *name;
    int dim;
    bool flip;
    double feet[3][2];
    double r, cx, cy;
  } cases[] = {
      {"incircle", 2, false, {{1, 0}, {1.6, 1.8}, {0, 1}}, 1.0, 1.0, 1.0},
      {"incircle first side reversed", 2, true, {{1, 0}, {1.6, 1.8}, {0, 1}}, 1.0, 1.0, 1.0},
      {"incircle in 3D", 3, false, {{1, 0}, {1.6, 1.8}, {0, 1}}, 1.0, 1.0, 1.0},
      {"excircle", 2, false, {{-2, 0}, {-0.8, 3.6}, {0, 2}}, 2.0, -2.0, 2.0},
  };
  const double normal[3] = {0.0, 0.0, 1.0};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const double z = c.dim == 3 ? 2.5 : 0.0;
    TriangleLines tri(c.dim, c.flip, z);
    double t[3];
    for (int k = 0; k < 3; k++) {
      const double Q[3] = {c.feet[k][0] + 0.3, c.feet[k][1] - 0.2, z};
      t[k] = NearestParam(tri.side[k].get(), Q);
    }
    double radius = -1.0, centre[3] = {0.0, 0.0, 0.0};
    ASSERT_EQ(0, ag_cir_tan_3crv(tri.side[0].get(), &t[0], tri.side[1].get(), &t[1],
                                 tri.side[2].get(), &t[2], c.dim == 3 ? normal : nullptr,
                                 &radius, centre));
    EXPECT_NEAR(c.r, radius, 1e-6);
    EXPECT_NEAR(c.cx, centre[0], 1e-6);
    EXPECT_NEAR(c.cy, centre[1], 1e-6);
    if (c.dim == 3) {
      EXPECT_NEAR(z, centre[2], 1e-9);
    }
    for (int k = 0; k < 3; k++) {
      std::vector<double> P = CurvePoint(tri.side[k].get(), t[k]);
      EXPECT_NEAR(c.feet[k][0], P[0], 1e-6) << k;
      EXPECT_NEAR(c.feet[k][1], P[1], 1e-6) << k;
    }
  }
}

// Three parallel lines hold no circle: the first evaluation fails, the
// solver answers -1 and the parameters stay where they were.
TEST(TanSolveCircle, ParallelLinesFailWithParametersKept) {
  CurvePtr a(Line({-5, 0}, {5, 0})), b(Line({-5, 1}, {5, 1})), c(Line({-5, 3}, {5, 3}));
  double t[3] = {2.0, 3.0, 4.0}, radius = 7.0, centre[2] = {9.0, 9.0};
  EXPECT_EQ(-1, ag_cir_tan_3crv(a.get(), &t[0], b.get(), &t[1], c.get(), &t[2], nullptr,
                                &radius, centre));
  EXPECT_EQ(2.0, t[0]);
  EXPECT_EQ(3.0, t[1]);
  EXPECT_EQ(4.0, t[2]);
  EXPECT_EQ(7.0, radius);
  // A 3D curve needs the plane normal; null arguments are refused.
  CurvePtr d(Line({0, 0, 0}, {1, 0, 0})), e(Line({0, 1, 0}, {1, 2, 0})), f(Line({0, 3, 0}, {3, 0, 0}));
  EXPECT_EQ(-1, ag_cir_tan_3crv(d.get(), &t[0], e.get(), &t[1], f.get(), &t[2], nullptr,
                                &radius, centre));
  EXPECT_EQ(-1, ag_cir_tan_3crv(a.get(), &t[0], nullptr, &t[1], c.get(), &t[2], nullptr,
                                &radius, centre));
}

// The common perpendicular of two skew lines is the closed form of the
// 2x2 normal equations; parallel lines take the half-step branch and end
// perpendicular.
TEST(TanSolvePerp, SkewAndParallelLines) {
  {
    const double A0[3] = {1, 2, 0}, dA[3] = {1, 1, 0}, B0[3] = {0, 0, 3}, dB[3] = {1, -1, 1};
    CurvePtr a(Line({A0[0] - 10, A0[1] - 10, A0[2]}, {A0[0] + 10, A0[1] + 10, A0[2]}));
    CurvePtr b(Line({B0[0] - 10, B0[1] + 10, B0[2] - 10}, {B0[0] + 10, B0[1] - 10, B0[2] + 10}));
    // (A0 + s dA - B0 - u dB) . dA = 0 and . dB = 0.
    double w[3];
    for (int i = 0; i < 3; i++) w[i] = A0[i] - B0[i];
    const double aa = ag_v_dot(dA, dA, 3), ab = ag_v_dot(dA, dB, 3), bb = ag_v_dot(dB, dB, 3);
    const double wa = ag_v_dot(w, dA, 3), wb = ag_v_dot(w, dB, 3);
    const double det = -aa * bb + ab * ab;
    const double s = (wa * bb - ab * wb) / det, u = (ab * wa - aa * wb) / det;
    double expA[3], expB[3];
    for (int i = 0; i < 3; i++) expA[i] = A0[i] + s * dA[i], expB[i] = B0[i] + u * dB[i];
    const double sa[3] = {A0[0] + 3, A0[1] + 3, 0}, sb[3] = {B0[0] - 2, B0[1] + 2, B0[2] - 2};
    double tA = NearestParam(a.get(), sa), tB = NearestParam(b.get(), sb);
    double PA[3], PB[3];
    ASSERT_EQ(0, ag_line_perp_2crv(a.get(), b.get(), &tA, &tB, PA, PB));
    EXPECT_LT(Dist(PA, expA, 3), 1e-9);
    EXPECT_LT(Dist(PB, expB, 3), 1e-9);
  }
  {
    CurvePtr a(Line({0, 0, 0}, {10, 0, 0})), b(Line({0, 1, 0}, {10, 1, 0}));
    double tA = 1.0, tB = 7.0, PA[3], PB[3];
    ASSERT_EQ(0, ag_line_perp_2crv(a.get(), b.get(), &tA, &tB, PA, PB));
    EXPECT_NEAR(PA[0], PB[0], 1e-9);
    EXPECT_NEAR(4.0, PA[0], 1e-9);  // both met halfway
  }
  double tA = 0.0, tB = 0.0, PA[3], PB[3];
  EXPECT_EQ(-1, ag_line_perp_2crv(nullptr, nullptr, &tA, &tB, PA, PB));
}

// The external tangents of the circles |x| = 1 and |x - (5, 0)| = 2 touch
// at c + r n with n . (c2 - c1) = r1 - r2, on both sides.
TEST(TanSolveLine, ExternalTangentsOfTwoCircles) {
  CurvePtr a(Circle({0, 0}, 1.0, 2)), b(Circle({5, 0}, 2.0, 2));
  ASSERT_TRUE(a && b);
  const double ct = (1.0 - 2.0) / 5.0, st = sqrt(1.0 - ct * ct);
  for (int side : {1, -1}) {
    SCOPED_TRACE(side);
    const double n[2] = {ct, side * st};
    const double TA[2] = {n[0], n[1]}, TB[2] = {5 + 2 * n[0], 2 * n[1]};
    const double sa[2] = {TA[0] + 0.1, TA[1]}, sb[2] = {TB[0] - 0.2, TB[1]};
    double tA = NearestParam(a.get(), sa), tB = NearestParam(b.get(), sb);
    double PA[2], PB[2];
    ASSERT_EQ(0, ag_line_tan_2crv(a.get(), &tA, b.get(), &tB, nullptr, PA, PB));
    EXPECT_LT(Dist(PA, TA, 2), 1e-7);
    EXPECT_LT(Dist(PB, TB, 2), 1e-7);
  }
  // The same pair lifted into z = 1 and solved in that plane.
  CurvePtr a3(Circle({0, 0, 1}, 1.0, 3)), b3(Circle({5, 0, 1}, 2.0, 3));
  const double normal[3] = {0, 0, 1}, sa[3] = {ct + 0.1, st, 1}, sb[3] = {5 + 2 * ct - 0.2, 2 * st, 1};
  double tA = NearestParam(a3.get(), sa), tB = NearestParam(b3.get(), sb), PA[3], PB[3];
  ASSERT_EQ(0, ag_line_tan_2crv(a3.get(), &tA, b3.get(), &tB, normal, PA, PB));
  EXPECT_NEAR(ct, PA[0], 1e-7);
  EXPECT_NEAR(st, PA[1], 1e-7);
  EXPECT_NEAR(1.0, PB[2], 1e-12);
  // A 3D pair without a plane normal, and coincident start points, fail.
  EXPECT_EQ(-1, ag_line_tan_2crv(a3.get(), &tA, b3.get(), &tB, nullptr, PA, PB));
  CurvePtr c(Circle({0, 0}, 1.0, 2));
  double t0 = 0.3, t1 = 0.3;
  EXPECT_EQ(-1, ag_line_tan_2crv(a.get(), &t0, c.get(), &t1, nullptr, PA, PB));
  EXPECT_EQ(0.3, t0);
}

// From P at distance L from the centre of a circle of radius rho the two
// tangents touch at the angles +-acos(rho / L) from the direction to P.
TEST(TanLinesPt, TangentsFromAPointToACircle) {
  struct Case {
    double rho, L, dirdeg;
    int dim;
  } cases[] = {{1.0, 2.0, 0.0, 2}, {2.0, 7.0, 130.0, 2}, {1.5, 4.0, -60.0, 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.L);
    const double z = c.dim == 3 ? 1.0 : 0.0;
    CurvePtr crv(Circle({0, 0, z}, c.rho, c.dim));
    const double phi = c.dirdeg * AG_DEG_TO_RAD;
    const double P[3] = {c.L * cos(phi), c.L * sin(phi), z};
    double t[8];
    int flags[8], count = -1, err = -1;
    ag_crv_tan_lines_pt(crv.get(), P, nullptr, -1e9, 1e9, 8, t, flags, &count, &err);
    ASSERT_EQ(0, err);
    ASSERT_EQ(2, count);
    const double half = acos(c.rho / c.L);
    std::vector<double> want = {phi - half, phi + half};
    for (int i = 0; i < 2; i++) {
      std::vector<double> Q = CurvePoint(crv.get(), t[i]);
      bool found = false;
      for (double a : want)
        found |= hypot(Q[0] - c.rho * cos(a), Q[1] - c.rho * sin(a)) < 1e-9;
      EXPECT_TRUE(found) << t[i];
    }
  }
}

// A point on a straight stretch: the stretch's spans lie on a line
// through it and give one start/end pair; a tangency at a joint between
// two spans is recorded once; a twisted 3D curve has no plane.
TEST(TanLinesPt, StraightStretchJointsAndErrors) {
  {
    SplinePtr poly(MakeSpline(2, 1, {0, 1, 2, 3}, {0, 0, 1, 0, 2, 0, 2, 1}));
    CurvePtr crv(MakeCurve(2, {poly.release()}));
    const double P[2] = {0.5, 0.0};
    double t[8];
    int flags[8], count = 0, err = -1;
    ag_crv_tan_lines_pt(crv.get(), P, nullptr, 0.0, 3.0, 8, t, flags, &count, &err);
    ASSERT_EQ(0, err);
    ASSERT_EQ(2, count);
    EXPECT_EQ(0.0, t[0]);
    EXPECT_EQ(AG_TAN_LINES_RUN_START, flags[0]);
    EXPECT_EQ(2.0, t[1]);
    EXPECT_EQ(AG_TAN_LINES_RUN_END, flags[1]);
  }
  {
    CurvePtr crv(Circle({0, 0}, 1.0, 2));
    // The first joint of the circle after its start.
    AG_SPLINE *bs = crv->bs0;
    AG_CNODE *x = bs->node0;
    while (*x->next->t <= *x->t) x = x->next;
    const double tj = *x->next->t;
    std::vector<double> Q = CurvePoint(crv.get(), tj);
    const double P[2] = {Q[0] - 2.0 * Q[1], Q[1] + 2.0 * Q[0]};  // on its tangent
    double t[8];
    int flags[8], count = 0, err = -1;
    ag_crv_tan_lines_pt(crv.get(), P, nullptr, -1e9, 1e9, 8, t, flags, &count, &err);
    ASSERT_EQ(0, err);
    ASSERT_EQ(2, count);
    int at_joint = 0;
    for (int i = 0; i < count; i++) {
      if (fabs(t[i] - tj) < 1e-9) {
        at_joint++;
        EXPECT_EQ(AG_TAN_LINES_INSIDE, flags[i]);
      }
    }
    EXPECT_EQ(1, at_joint);
  }
  {
    SplinePtr twist(MakeClamped(3, 3, {0, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 1}));
    CurvePtr crv(MakeCurve(3, {twist.release()}));
    const double P[3] = {5, 5, 5};
    double t[4];
    int flags[4], count = 9, err = 0;
    ag_crv_tan_lines_pt(crv.get(), P, nullptr, 0.0, 1.0, 4, t, flags, &count, &err);
    EXPECT_EQ(AG_TAN_LINES_NOT_PLANAR, err);
    EXPECT_EQ(0, count);
  }
}
