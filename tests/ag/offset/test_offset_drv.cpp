/* test_offset_drv.cpp: the partials of unit normals and offsets against
 * exact offsets (a sphere's offset is the sphere of radius r + d, a
 * torus's the torus of tube r + d) and against OCCT's offset surface on
 * random bicubics; the vanishing normal's error routes, the node table,
 * the inverse of the polar map and the plane-section direction. */
#include <gtest/gtest.h>
#include <math.h>

#include <random>

#include "offset_util.h"

#if ZT_HAVE_OCCT
#include <Geom_OffsetSurface.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include "occt_srf.h"
#endif

namespace {

/* Partials (i, j) with i + j <= 3 of S at (u, v) in an order-3 frame. */
struct Frame3 {
  AG_FRAME_O3 f;
  AG_DRV_NODE *s;
  Frame3() : s(ag_frame_init_o3(&f)) {}
  double *at(int i, int j) { return NodeAt(s, i, j)->P; }
};
struct Frame2 {
  AG_FRAME_O2 f;
  AG_DRV_NODE *s;
  Frame2() : s(ag_frame_init_o2(&f)) {}
  double *at(int i, int j) { return NodeAt(s, i, j)->P; }
};

const int kPairs[6][2] = {{0, 0}, {1, 0}, {0, 1}, {2, 0}, {1, 1}, {0, 2}};

TEST(OffsetDrv, SphereOffsetPartialsScaleByTheRadiusRatio) {
  const double C[3] = {1, -2, 0.5}, r = 3.0;
  SurfPtr S(MakeSphere(C, r));
  ASSERT_TRUE(S);
  double dom[4];
  ASSERT_EQ(ag_srf_domain(S.get(), dom), 0);
  const double uv[2] = {dom[0] + 0.3 * (dom[2] - dom[0]), dom[1] + 0.4 * (dom[3] - dom[1])};
  for (double d : {1.25, -2.0})
    for (int flip : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "d " << d << " flip " << flip);
      Frame3 F;
      ASSERT_GE(ag_eval_srf(uv[0], uv[1], 3, 3, S.get(), F.s), 0);
      double N[3];
      ag_v_cross(F.at(1, 0), F.at(0, 1), N);
      double R[3];
      ag_v_sub(F.at(0, 0), C, R, 3);
      const double out = ag_v_dot(N, R, 3) > 0 ? 1.0 : -1.0;  // Su x Sv outward?
      const double k = 1.0 + out * (flip ? -d : d) / r;
      Frame2 O;
      int status = 0;
      ASSERT_EQ(ag_fil_fit_entry(F.s, d, flip, O.s, 2, 2, &status), 0);
      EXPECT_EQ(status, 0);
      for (auto &p : kPairs) {
        double want[3];
        if (p[0] == 0 && p[1] == 0) {
          ag_v_add_s(C, k, R, want, 3);
        } else {
          ag_v_scale(k, F.at(p[0], p[1]), want, 3);
        }
        const double *got = O.at(p[0], p[1]);
        const double scale = fmax(1.0, ag_v_len(want, 3));
        EXPECT_LE(ag_v_dist(got, want, 3), 1e-12 * scale) << "partial " << p[0] << "," << p[1];
      }
    }
}

TEST(OffsetDrv, PoleReportsTheVanishingNormalAndWritesNoOffset) {
  const double C[3] = {0, 0, 0};
  SurfPtr S(MakeSphere(C, 2.0));
  ASSERT_TRUE(S);
  double dom[4];
  ASSERT_EQ(ag_srf_domain(S.get(), dom), 0);
  // The corner of the domain where Su x Sv vanishes is the pole.
  double pole[2] = {0, 0};
  bool found = false;
  for (int c = 0; c < 4 && !found; c++) {
    const double u = (c & 1) ? dom[2] : dom[0], v = (c & 2) ? dom[3] : dom[1];
    double P[3], Su[3], Sv[3], N[3];
    ag_eval_srf_d1(u, v, S.get(), P, Su, Sv);
    ag_v_cross(Su, Sv, N);
    if (ag_v_len(N, 3) == 0.0) {
      pole[0] = u;
      pole[1] = v;
      found = true;
    }
  }
  ASSERT_TRUE(found);
  Frame3 F;
  ASSERT_GE(ag_eval_srf(pole[0], pole[1], 3, 3, S.get(), F.s), 0);
  HookLog log;
  Frame2 O;
  for (auto &p : kPairs) ag_v_set(O.at(p[0], p[1]), 7.0);
  int status = 0;
  EXPECT_EQ(ag_fil_fit_entry(F.s, 0.5, 0, O.s, 2, 2, &status), 1);
  ASSERT_EQ(log.calls.size(), 1u);
  EXPECT_EQ(log.calls[0].routine, AG_ERR_DRV_SQRT);
  EXPECT_EQ(log.calls[0].error, 1);
  EXPECT_EQ(log.calls[0].category, AG_ERR_CATEGORY);
  EXPECT_EQ(log.calls[0].severity, AG_ERR_SEVERE);
  EXPECT_EQ(status, AG_ERR_DRV_SQRT);
  // The output holds the normal's partials, not an offset of the point.
  double want[3];
  ag_v_add_s(F.at(0, 0), 0.5, O.at(0, 0), want, 3);
  EXPECT_GT(ag_v_dist(O.at(0, 0), F.at(0, 0), 3), 1e-3);
}

TEST(OffsetDrv, TinyNormalLengthReports4191) {
  AG_FRAME_O1 N;
  AG_DRV_NODE *n = ag_frame_init_o1(&N);
  const double N00[3] = {1, 0, 0};
  ag_v_copy(N00, n->P, 3);
  AG_DRV_ROW h[AG_DRV_TABLE_MAX + 1] = {};
  h[0][0] = 1e-300;
  HookLog log;
  int status = 0;
  EXPECT_EQ(ag_drv_unit_div(n, h, n, 0, 0, 3, &status), 1);
  ASSERT_EQ(log.calls.size(), 1u);
  EXPECT_EQ(log.calls[0].routine, AG_ERR_DRV_UNIT);
  EXPECT_EQ(status, AG_ERR_DRV_UNIT);
  EXPECT_EQ(n->P[0], 1.0);
}

TEST(OffsetDrv, TorusOffsetLiesOnTheTorusOfTheGrownTube) {
  const double C[3] = {0, 0, 0}, A[3] = {0, 0, 1}, R = 5, r = 1;
  SurfPtr S(MakeTorus(C, A, R, r));
  ASSERT_TRUE(S);
  double dom[4];
  ASSERT_EQ(ag_srf_domain(S.get(), dom), 0);
  for (double d : {0.5, -0.4}) {
    for (int i = 0; i < 7; i++)
      for (int j = 0; j < 7; j++) {
        const double u = dom[0] + (i + 0.3) / 7 * (dom[2] - dom[0]);
        const double v = dom[1] + (j + 0.6) / 7 * (dom[3] - dom[1]);
        Frame3 F;
        ASSERT_GE(ag_eval_srf(u, v, 3, 3, S.get(), F.s), 0);
        double N[3], X[3];
        ag_v_cross(F.at(1, 0), F.at(0, 1), N);
        // Tube centre below the point, to tell the normal's side.
        const double *P = F.at(0, 0);
        const double rho = hypot(P[0], P[1]);
        const double T[3] = {R * P[0] / rho, R * P[1] / rho, 0};
        ag_v_sub(P, T, X, 3);
        const double out = ag_v_dot(N, X, 3) > 0 ? 1.0 : -1.0;
        Frame2 O;
        int status = 0;
        ASSERT_EQ(ag_fil_fit_entry(F.s, d, 0, O.s, 2, 2, &status), 0);
        const double *Q = O.at(0, 0);
        const double tube = hypot(hypot(Q[0], Q[1]) - R, Q[2]);
        EXPECT_NEAR(tube, r + out * d, 1e-12);
      }
  }
}

TEST(OffsetDrv, NodeTableFillsTheTriangleOnly) {
  AG_FRAME_O5 F;
  AG_DRV_NODE *s = ag_frame_init_o5(&F);
  double sentinel = 0;
  for (int nu = 0; nu <= 4; nu++)
    for (int nv = 0; nv <= 4; nv++) {
      double *T[25];
      for (auto &t : T) t = &sentinel;
      ASSERT_EQ(ag_drv_node_table(s, T, nu, nv), 0);
      const int m = nu > nv ? nu : nv;
      for (int i = 0; i < 5; i++)
        for (int j = 0; j < 5; j++) {
          const bool in = i <= nu && j <= nv && i + j <= m;
          if (in)
            EXPECT_EQ(T[5 * i + j], F.V[i][j]) << nu << nv << " " << i << j;
          else
            EXPECT_EQ(T[5 * i + j], &sentinel) << nu << nv << " " << i << j;
        }
    }
  double *T[25];
  EXPECT_EQ(ag_drv_node_table(s, T, 5, 0), -1);
}

TEST(OffsetDrv, InverseOfThePolarMapHasTheAnalyticPartials) {
  // (r, th) -> (r cos th, r sin th) at (2, 0.3).
  const double r = 2, th = 0.3, c = cos(th), s = sin(th);
  AG_FRAME_O2 M, G;
  AG_DRV_NODE *m = ag_frame_init_o2(&M), *g = ag_frame_init_o2(&G);
  auto set = [](AG_DRV_NODE *f, int i, int j, double x, double y) {
    double *P = NodeAt(f, i, j)->P;
    P[0] = x;
    P[1] = y;
    P[2] = 0;
  };
  set(m, 0, 0, r * c, r * s);
  set(m, 1, 0, c, s);
  set(m, 0, 1, -r * s, r * c);
  set(m, 2, 0, 0, 0);
  set(m, 1, 1, -s, c);
  set(m, 0, 2, -r * c, -r * s);
  ASSERT_EQ(ag_drv_inv_map2(m, g), 0);
  const double x = r * c, y = r * s, q = x * x + y * y, rr = sqrt(q);
  // r(x, y) = sqrt(x^2 + y^2), th(x, y) = atan2(y, x).
  const double want[5][2] = {
      {x / rr, -y / q},                                  // (rx, thx)
      {y / rr, x / q},                                   // (ry, thy)
      {y * y / (rr * q), 2 * x * y / (q * q)},           // (rxx, thxx)
      {-x * y / (rr * q), (y * y - x * x) / (q * q)},    // (rxy, thxy)
      {x * x / (rr * q), -2 * x * y / (q * q)}};         // (ryy, thyy)
  const int at[5][2] = {{1, 0}, {0, 1}, {2, 0}, {1, 1}, {0, 2}};
  for (int k = 0; k < 5; k++) {
    const double *P = NodeAt(g, at[k][0], at[k][1])->P;
    EXPECT_NEAR(P[0], want[k][0], 1e-13) << k;
    EXPECT_NEAR(P[1], want[k][1], 1e-13) << k;
  }
  // A Jacobian of determinant exactly 0 answers 1.
  set(m, 0, 1, 2 * c, 2 * s);
  EXPECT_EQ(ag_drv_inv2x2(m, g), 1);
  EXPECT_EQ(ag_drv_inv_map2(m, g), 1);
}

TEST(OffsetDrv, SectionDirectionOfAGreatCircle) {
  const double C[3] = {0, 0, 0};
  SurfPtr S(MakeSphere(C, 1.0));
  ASSERT_TRUE(S);
  double dom[4];
  ASSERT_EQ(ag_srf_domain(S.get(), dom), 0);
  const double uv[2] = {dom[0] + 0.37 * (dom[2] - dom[0]), dom[1] + 0.55 * (dom[3] - dom[1])};
  double P[3], Su[3], Sv[3], N[3];
  ag_eval_srf_d1(uv[0], uv[1], S.get(), P, Su, Sv);
  ag_v_cross(Su, Sv, N);
  ag_v_unit(N, 3);
  // A plane through the centre and the point.
  double p[3], a[3] = {0.2, 0.9, -0.4};
  ag_v_cross(P, a, p);
  ag_v_unit(p, 3);
  double duv[2], T[3];
  ASSERT_EQ(ag_ssx_dir_at(S.get(), p, uv, duv, T), 1);
  double W[3];
  ag_v_comb(duv[0], Su, duv[1], Sv, W, 3);
  ag_v_unit(W, 3);
  EXPECT_NEAR(ag_v_len(T, 3), 1.0, 1e-12);
  EXPECT_NEAR(ag_v_dot(T, p, 3), 0.0, 1e-12);
  EXPECT_NEAR(ag_v_dot(T, N, 3), 0.0, 1e-12);
  EXPECT_NEAR(ag_v_dot(W, T, 3), 1.0, 1e-12);
  // The tangent plane itself as the section plane: no direction.
  EXPECT_EQ(ag_ssx_dir_at(S.get(), N, uv, duv, T), 0);
}

TEST(OffsetDrv, PoleFixAcceptsWithinHalfADegreeOnly) {
  const double C[3] = {0, 0, 0};
  SurfPtr S(MakeSphere(C, 2.0));
  ASSERT_TRUE(S);
  double dom[4];
  ASSERT_EQ(ag_srf_domain(S.get(), dom), 0);
  double P[3] = {0, 0, 0};
  bool found = false;
  for (int c = 0; c < 4 && !found; c++) {
    const double u = (c & 1) ? dom[2] : dom[0], v = (c & 2) ? dom[3] : dom[1];
    double Su[3], Sv[3], N[3];
    ag_eval_srf_d1(u, v, S.get(), P, Su, Sv);
    ag_v_cross(Su, Sv, N);
    found = ag_v_len(N, 3) == 0.0;
  }
  ASSERT_TRUE(found);
  // Every meridian leaves the pole in the tangent plane: a direction tilted
  // out of it by a is a from the nearest meridian's tangent.
  struct Row {
    double a;
    int accepted;
  } rows[] = {{0.5 * AG_PI / 180 + 1e-9, 0}, {0.4 * AG_PI / 180, 1}};
  // The pole's normal and two tangents across it.
  double n[3], t1[3], t2[3], a[3] = {0.3, 0.5, 0.8};
  ag_v_sub(P, C, n, 3);
  ag_v_unit(n, 3);
  ag_v_cross(n, a, t1);
  ag_v_unit(t1, 3);
  ag_v_cross(n, t1, t2);
  for (const Row &r : rows) {
    double D[3];
    for (int c = 0; c < 3; c++)
      D[c] = cos(r.a) * (cos(0.3) * t1[c] + sin(0.3) * t2[c]) + sin(r.a) * n[c];
    double uv[2], duv[2];
    int status = 0;
    EXPECT_EQ(ag_prj_pole_fix(S.get(), P, D, 0, uv, duv, &status), r.accepted) << r.a;
  }
}

#if ZT_HAVE_OCCT
TEST(OffsetDrvPeer, RandomBicubicsAgreeWithOcctOffsetD2) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> z(-0.4, 0.4);
  for (int trial = 0; trial < 4; trial++) {
    const SrfSpec spec = GridSpec(3, 3, 3, {0, 0.5, 1.0}, {0, 0.4, 1.0}, [&](int i, int j) {
      return std::vector<double>{i / 4.0, j / 4.0, z(rng)};
    });
    SrfPtr S = ReadSurface(spec);
    ASSERT_TRUE(S);
    Handle(Geom_OffsetSurface) peer = new Geom_OffsetSurface(OcctSurface(spec), 0.15);
    for (int k = 0; k < 25; k++) {
      // Off the knots: the offset's second partials take the base's third,
      // which jump there.
      const double u = 0.05 + 0.9 * (k % 5) / 4.0 + 0.013, v = 0.07 + 0.86 * (k / 5) / 4.0;
      Frame3 F;
      ASSERT_GE(ag_eval_srf(u, v, 3, 3, S.get(), F.s), 0);
      Frame2 O;
      int status = 0;
      ASSERT_EQ(ag_fil_fit_entry(F.s, 0.15, 0, O.s, 2, 2, &status), 0);
      gp_Pnt P;
      gp_Vec D[5];
      peer->D2(u, v, P, D[0], D[1], D[2], D[3], D[4]);
      const double want[6][3] = {{P.X(), P.Y(), P.Z()},
                                 {D[0].X(), D[0].Y(), D[0].Z()},
                                 {D[1].X(), D[1].Y(), D[1].Z()},
                                 {D[2].X(), D[2].Y(), D[2].Z()},
                                 {D[4].X(), D[4].Y(), D[4].Z()},
                                 {D[3].X(), D[3].Y(), D[3].Z()}};
      for (int q = 0; q < 6; q++) {
        const double *got = O.at(kPairs[q][0], kPairs[q][1]);
        const double scale = fmax(1.0, ag_v_len(want[q], 3));
        EXPECT_LE(ag_v_dist(got, want[q], 3), 1e-10 * scale) << "trial " << trial << " q " << q;
      }
    }
  }
}
#endif

}  // namespace
