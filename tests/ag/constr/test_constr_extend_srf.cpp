/* test_constr_extend_srf.cpp: surfaces extended by side against the end
 * spans' own polynomials in closed form, and joined strips against the
 * surface's cross derivative. */
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "constr_util.h"

using namespace constr_test;

namespace {

// A polynomial bicubic Bezier patch on [0, 1]^2 with the net p[i][j]
// (i along u, j along v).
struct Bicubic {
  double p[4][4][3];
  Bicubic() {
    for (int i = 0; i < 4; i++)
      for (int j = 0; j < 4; j++) {
        p[i][j][0] = i + 0.1 * j * j;
        p[i][j][1] = j - 0.2 * i;
        p[i][j][2] = 0.3 * ((i * j) % 3) - 0.1 * i * i + 0.05 * j;
      }
  }
  static void B(double t, double *b) {
    b[0] = (1 - t) * (1 - t) * (1 - t), b[1] = 3 * t * (1 - t) * (1 - t);
    b[2] = 3 * t * t * (1 - t), b[3] = t * t * t;
  }
  // The polynomial anywhere, inside the patch or beyond it.
  void At(double u, double v, double *P) const {
    double bu[4], bv[4];
    B(u, bu), B(v, bv);
    for (int c = 0; c < 3; c++) {
      P[c] = 0;
      for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) P[c] += bu[i] * bv[j] * p[i][j][c];
    }
  }
  AG_SURFACE *Make() const {
    AG_SURFACE *s = ag_bld_bez_srf(3, 0, 3, 3, 0, 0, 0, 0);
    AG_SNODE *row = s->node0;
    for (int j = 0; j < 4; j++, row = row->vnext) {
      AG_SNODE *nd = row;
      for (int i = 0; i < 4; i++, nd = nd->unext)
        for (int c = 0; c < 3; c++) nd->Pw[c] = p[i][j][c];
    }
    ag_srf_box(s);
    return s;
  }
};

}  // namespace

TEST(ConstrSrfExtend, SidesContinueTheEndPolynomial) {
  Bicubic k;
  struct Row {
    const char *name;
    int (*fn)(AG_SURFACE *, double);
    double t;
    double dom[4];
  };
  const Row rows[] = {
      {"u end", ag_srf_extend_side, 1.6, {0, 0, 1.6, 1}},
      {"u start", ag_srf_extend_side2, -0.5, {-0.5, 0, 1, 1}},
      {"v end", ag_srf_extend_side3, 1.4, {0, 0, 1, 1.4}},
      {"v start", ag_srf_extend_side4, -0.3, {0, -0.3, 1, 1}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    SrfPtr s(k.Make());
    EXPECT_EQ(r.fn(s.get(), r.t), 1);
    double d[4];
    SrfDom(s.get(), d);
    for (int i = 0; i < 4; i++) EXPECT_EQ(d[i], r.dom[i]);
    for (int i = 0; i <= 6; i++)
      for (int j = 0; j <= 6; j++) {
        const double u = d[0] + (d[2] - d[0]) * i / 6, v = d[1] + (d[3] - d[1]) * j / 6;
        double P[3], X[3];
        SrfAt(s.get(), u, v, P);
        k.At(u, v, X);
        EXPECT_NEAR(ag_v_dist(P, X, 3), 0.0, 1e-12) << u << " " << v;
      }
  }
  // Already reaching the parameter within the knot tolerance: nothing.
  SrfPtr s(k.Make());
  EXPECT_EQ(ag_srf_extend_side(s.get(), 1.0 + 5e-11), 0);
  EXPECT_EQ(ag_srf_extend_side2(s.get(), -5e-11), 0);
  double d[4];
  SrfDom(s.get(), d);
  EXPECT_EQ(d[2], 1.0);
}

TEST(ConstrSrfExtend, PlanePatchDoublesAndStaysFlat) {
  const double a[3] = {0, 0, 0}, b[3] = {0, 3, 0}, c[3] = {2, 0, 1}, e[3] = {2, 3, 1};
  SrfPtr s(ag_srf_bilinear(a, b, c, e));
  ASSERT_EQ(ag_srf_extend_side(s.get(), 2.0), 1);
  double P[3];
  SrfAt(s.get(), 2.0, 1.0, P);
  const double far[3] = {4, 3, 2};
  EXPECT_NEAR(ag_v_dist(P, far, 3), 0.0, 1e-12);
  // Every control point on the plane x - 2z = 0.
  for (AG_SNODE *row = s->node0; row; row = row->vnext)
    for (AG_SNODE *nd = row; nd; nd = nd->unext)
      if (nd->Pw) {
        EXPECT_NEAR(nd->Pw[0] - 2 * nd->Pw[2], 0.0, 1e-12);
      }
}

TEST(ConstrSrfExtend, StripsJoinAlongTheCrossDirection) {
  Bicubic k;
  struct Row {
    int side;
    double dom[4];
  };
  const Row rows[] = {{0, {0, -0.5, 1, 1}}, {1, {0, 0, 1.5, 1}},
                      {2, {0, 0, 1, 1.5}},  {3, {-0.5, 0, 1, 1}}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.side);
    SrfPtr strip(ag_srf_extend_seg(SrfPtr(k.Make()).get(), r.side, 0.5));
    ASSERT_TRUE(strip);
    AG_SURFACE *raw = k.Make();
    ASSERT_EQ(ag_srf_extend_by_seg(&raw, r.side, 0.5), 0);
    SrfPtr s(raw);
    double d[4];
    SrfDom(s.get(), d);
    for (int i = 0; i < 4; i++) EXPECT_NEAR(d[i], r.dom[i], 1e-14);
    // C0 along the side, and the strip's cross tangent parallel to the
    // patch's cross derivative there.
    const bool in_u = r.side == 1 || r.side == 3;
    const double at = r.side == 0 || r.side == 3 ? 0.0 : 1.0;
    for (double s01 : {0.0, 0.3, 0.7, 1.0}) {
      const double u = in_u ? at : s01, v = in_u ? s01 : at;
      double P[3], X[3], Pu[3], Pv[3], Su[3], Sv[3], Q[3];
      ag_eval2_1(u, v, strip.get(), P, Pu, Pv);
      ag_eval2_1(u, v, s.get(), Q, Su, Sv);
      k.At(u, v, X);
      EXPECT_NEAR(ag_v_dist(P, X, 3), 0.0, 1e-12);
      EXPECT_NEAR(ag_v_dist(Q, X, 3), 0.0, 1e-12);
      // The polynomial's own cross derivative, by its control net.
      double cross[3];
      const double h = 1e-6;
      double A[3], B[3];
      k.At(in_u ? at - h : u, in_u ? v : at - h, A);
      k.At(in_u ? at + h : u, in_u ? v : at + h, B);
      ag_v_sub(B, A, cross, 3);
      double *T = in_u ? Pu : Pv, c3[3];
      ag_v_cross(T, cross, c3);
      EXPECT_LT(ag_v_len(c3, 3) / (ag_v_len(T, 3) * ag_v_len(cross, 3)), 1e-8);
      EXPECT_GT(ag_v_dot(T, cross, 3), 0.0);
    }
  }
}

TEST(ConstrSrfExtend, CylinderStripLeavesTangentially) {
  // A quarter cylinder of radius 2: u around (rational), v along z.
  const double w = sqrt(0.5);
  AG_SURFACE *cyl = ag_bld_bez_srf(3, 0, 2, 1, 1, 0, 0, 0);
  ASSERT_TRUE(cyl);
  const double pts[3][3] = {{2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  AG_SNODE *row = cyl->node0;
  for (int j = 0; j < 2; j++, row = row->vnext) {
    AG_SNODE *nd = row;
    for (int i = 0; i < 3; i++, nd = nd->unext) {
      nd->Pw[0] = pts[i][0], nd->Pw[1] = pts[i][1], nd->Pw[2] = 3.0 * j;
      nd->Pw[3] = i == 1 ? w : 1.0;
    }
  }
  ag_srf_box(cyl);
  SrfPtr s(cyl);
  SrfPtr strip(ag_srf_extend_seg(s.get(), 1, 0.5));
  ASSERT_TRUE(strip);
  double d[4];
  SrfDom(strip.get(), d);
  for (double v : {0.0, 0.5, 1.0}) {
    double P[3], Pu[3], Pv[3];
    ag_eval2_1(d[0], d[1] + v * (d[3] - d[1]), strip.get(), P, Pu, Pv);
    EXPECT_NEAR(P[0], 0.0, 1e-12);
    EXPECT_NEAR(P[1], 2.0, 1e-12);
    EXPECT_NEAR(P[2], 3.0 * v, 1e-12);
    // The circle's tangent at (0, 2) is -x.
    EXPECT_NEAR(Pu[1], 0.0, 1e-12 * ag_v_len(Pu, 3));
    EXPECT_NEAR(Pu[2], 0.0, 1e-12 * ag_v_len(Pu, 3));
    EXPECT_LT(Pu[0], 0.0);
    // The far edge lies 0.5 out along it.
    ag_eval2_0(d[2], d[1] + v * (d[3] - d[1]), strip.get(), P);
    EXPECT_NEAR(P[0], -0.5, 1e-12);
  }
}

TEST(ConstrSrfExtend, NoCrossDirectionNoStrip) {
  // Side v = 0 collapsed to a point: its inner row lies on it too when
  // the patch is flat there, so the cross direction has no length.
  const double a[3] = {0, 0, 0}, b[3] = {0, 0, 0}, c[3] = {1, 0, 0}, e[3] = {1, 0, 0};
  SrfPtr flat(ag_srf_bilinear(a, b, c, e));
  AG_SURFACE *raw = flat.release();
  EXPECT_EQ(ag_srf_extend_by_seg(&raw, 0, 0.5), 1);
  SrfPtr back(raw);
  EXPECT_FALSE(ag_srf_extend_seg(back.get(), 0, 0.5));
}
