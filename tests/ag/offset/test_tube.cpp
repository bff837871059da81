/* test_tube.cpp: tube surfaces about rails: the span count of the sweep,
 * a tube along a side, the invariants |S - R| = r and (S - R) . T = 0 on a
 * curved rail over a bicubic, partials against central differences, a
 * circle rail on a plane giving a torus, the box, refused orders, tubes
 * that outlive what they were built from, and the side of a point. */
#include <gtest/gtest.h>
#include <math.h>

#include "offset_util.h"

namespace {

/* Partials of the tube at (u, v) to (p, q) in the evaluator's layout. */
std::vector<std::array<double, 3>> Partials(AG_SURFACE *t, double u, double v, int p, int q,
                                            int *rc) {
  const int m = p > q ? p : q;
  std::vector<std::array<double, 3>> out;
  for (int j = 0; j <= q; j++)
    for (int i = 0; i <= p && i + j <= m; i++) out.push_back({0, 0, 0});
  std::vector<double *> D;
  for (auto &o : out) D.push_back(o.data());
  *rc = ag_tube_eval(u, v, p, q, t, D.data());
  return out;
}

/* A cubic (u, v) spline on [0, 1] with the given control points. */
AG_SPLINE *Rail(const std::vector<std::array<double, 2>> &pts) {
  AG_SPLINE *bs = ag_bld_bs_kn(2, nullptr, nullptr, 0, 3, (int)pts.size() - 3, 0, 0, 1);
  AG_CNODE *n = bs->node0;
  for (size_t k = 0; k < pts.size(); k++, n = n->next) {
    n->Pw[0] = pts[k][0];
    n->Pw[1] = pts[k][1];
  }
  return bs;
}

SrfPtr Bicubic() {
  return ReadSurface(GridSpec(3, 3, 3, {0, 0.5, 1}, {0, 1}, [](int i, int j) {
    return std::vector<double>{i / 4.0, j / 3.0, 0.25 * sin(1.3 * i + 0.7 * j)};
  }));
}

TEST(Tube, SweepOfPiIsOneSpanAndALittleMoreTwo) {
  SrfPtr S = Bicubic();
  ASSERT_TRUE(S);
  for (auto c : {std::make_pair(AG_PI, 1), std::make_pair(3.1426, 2)}) {
    SurfPtr T(ag_tube_srf(S.get(), nullptr, 0, nullptr, 0.1, 0.0, c.first));
    ASSERT_TRUE(T);
    EXPECT_EQ(T->nv, c.second);
    EXPECT_EQ(T->mv, 1);
  }
}

TEST(Tube, AlongSideOneRunsInVAtTheLastUKnot) {
  SrfPtr S = Bicubic();
  SurfPtr T(ag_tube_srf(S.get(), nullptr, 1, nullptr, 0.2, 0.0, AG_PI));
  ASSERT_TRUE(T);
  double dom[4], sdom[4];
  ag_srf_domain(T.get(), dom);
  ag_srf_domain(S.get(), sdom);
  EXPECT_EQ(dom[0], sdom[1]);
  EXPECT_EQ(dom[2], sdom[3]);
  for (double s : {0.1, 0.5, 0.9}) {
    const double u = dom[0] + s * (dom[2] - dom[0]);
    double X[3], R[3];
    ag_eval_srf_pt(u, 0.7, T.get(), X);
    ag_eval_srf_pt(sdom[2], u, S.get(), R);
    EXPECT_NEAR(ag_v_dist(X, R, 3), 0.2, 1e-12);
  }
  EXPECT_FALSE(SurfPtr(ag_tube_srf(S.get(), nullptr, 4, nullptr, 0.2, 0.0, AG_PI)));
}

TEST(Tube, CurvedRailKeepsItsDistanceAndNormalPlane) {
  SrfPtr S = Bicubic();
  AG_SPLINE *rail = Rail({{0.1, 0.2}, {0.3, 0.7}, {0.6, 0.1}, {0.9, 0.8}});
  const double r = 0.15;
  SurfPtr T(ag_tube_srf(S.get(), rail, 0, nullptr, r, -AG_PI / 2, AG_PI / 2));
  ASSERT_TRUE(T);
  for (int a = 0; a <= 10; a++)
    for (int b = 0; b <= 6; b++) {
      const double u = 0.02 + 0.96 * a / 10.0, v = -AG_PI / 2 + AG_PI * b / 6.0;
      int rc = 0;
      auto P = Partials(T.get(), u, v, 0, 0, &rc);
      ASSERT_EQ(rc, 0);
      AG_CPOINT nd[2];
      double q0[3] = {0, 0, 0}, q1[3] = {0, 0, 0};
      ag_frame_link2(nd, nd + 1, q0, q1);
      ag_eval_crv_w(u, 1, rail, nd);
      double R[3], Su[3], Sv[3], Tg[3], D[3];
      ag_eval_srf_d1(q0[0], q0[1], S.get(), R, Su, Sv);
      ag_v_comb(q1[0], Su, q1[1], Sv, Tg, 3);
      ag_v_unit(Tg, 3);
      ag_v_sub(P[0].data(), R, D, 3);
      EXPECT_NEAR(ag_v_len(D, 3), r, 1e-12);
      EXPECT_NEAR(ag_v_dot(D, Tg, 3), 0.0, 1e-12);
    }
  // Each partial to order 3 against the central difference of the order
  // below it.
  const double h = 1e-5, u = 0.43, v = 0.31;
  int rc = 0;
  auto P = Partials(T.get(), u, v, 3, 3, &rc);
  ASSERT_EQ(rc, 0);
  auto Pu1 = Partials(T.get(), u + h, v, 3, 3, &rc), Pu0 = Partials(T.get(), u - h, v, 3, 3, &rc);
  auto Pv1 = Partials(T.get(), u, v + h, 3, 3, &rc), Pv0 = Partials(T.get(), u, v - h, 3, 3, &rc);
  auto idx = [](int i, int j) {
    int k = 0;
    for (int jj = 0; jj <= 3; jj++)
      for (int ii = 0; ii <= 3 && ii + jj <= 3; ii++, k++)
        if (ii == i && jj == j) return k;
    return -1;
  };
  for (int j = 0; j <= 3; j++)
    for (int i = 0; i + j <= 3; i++) {
      if (i + j == 0) continue;
      const bool du = i > 0;
      const int lo = du ? idx(i - 1, j) : idx(i, j - 1);
      const auto &A = du ? Pu1 : Pv1;
      const auto &B = du ? Pu0 : Pv0;
      double fd[3];
      for (int c = 0; c < 3; c++) fd[c] = (A[lo][c] - B[lo][c]) / (2 * h);
      const double *got = P[idx(i, j)].data();
      EXPECT_LE(ag_v_dist(fd, got, 3), 1e-6 * fmax(1.0, ag_v_len(got, 3))) << i << "," << j;
    }
  // Orders above 3 write nothing and fail.
  double sentinel[3] = {7, 7, 7};
  double *D[40];
  for (auto &d : D) d = sentinel;
  EXPECT_NE(ag_tube_eval(u, v, 4, 0, T.get(), D), 0);
  EXPECT_EQ(sentinel[0], 7.0);
  ag_db_bs(&rail);
}

TEST(Tube, TheFrameGivesTheEvaluatorsPointsBitForBit) {
  // A curved rail over the bicubic with a varying radius, and a tube
  // along a side at a constant one: at each u (the ends, inside, and past
  // them, held to the domain) the frame's points are the evaluator's.
  SrfPtr S = Bicubic();
  AG_SPLINE *rail = Rail({{0.1, 0.2}, {0.3, 0.7}, {0.6, 0.1}, {0.9, 0.8}});
  AG_SPLINE *rfunc = Rail({{0.1, 0}, {0.2, 0}, {0.15, 0}, {0.3, 0}});
  SurfPtr curved(ag_tube_srf(S.get(), rail, 0, rfunc, 0.0, 0.4, 0.4 + AG_PI));
  SurfPtr side(ag_tube_srf(S.get(), nullptr, 1, nullptr, 0.2, 0.0, AG_PI));
  ag_db_bs(&rail);
  ag_db_bs(&rfunc);
  ASSERT_TRUE(curved && side);
  for (AG_SURFACE *t : {curved.get(), side.get()}) {
    double dom[4];
    ag_srf_domain(t, dom);
    for (double a : {-0.1, 0.0, 0.37, 0.5, 1.0, 1.2}) {
      const double u = dom[0] + a * (dom[2] - dom[0]);
      double C[3], B[3], N[3];
      ASSERT_EQ(ag_tube_frame(t, u, C, B, N), 0) << a;
      for (int b = 0; b <= 6; b++) {
        const double v = dom[1] + (dom[3] - dom[1]) * b / 6.0;
        double P[3], Q[3];
        ag_tube_frame_pt(C, B, N, v, P);
        ASSERT_GE(ag_eval_srf_pt(u, v, t, Q), 0);
        for (int c = 0; c < 3; c++) EXPECT_EQ(P[c], Q[c]) << a << " " << b;
      }
      // B and N: the radius long, across each other and the rail.
      EXPECT_NEAR(ag_v_len(B, 3), ag_v_len(N, 3), 1e-12);
      EXPECT_NEAR(ag_v_dot(B, N, 3), 0.0, 1e-12);
    }
  }
  // A surface without tube data has no frame.
  double C[3], B[3], N[3];
  EXPECT_NE(ag_tube_frame(S.get(), 0.5, C, B, N), 0);
}

TEST(Tube, CircleRailOnAPlaneIsATorus) {
  const double P0[3] = {-3, -3, 0}, P1[3] = {3, -3, 0}, P2[3] = {-3, 3, 0};
  SurfPtr S(ag_srf_pln_3pt(P0, P1, P2));
  ASSERT_TRUE(S);
  double dom[4];
  ag_srf_domain(S.get(), dom);
  // The plane is parameterised by length from P0: (u, v) = (x + 3, y + 3).
  ASSERT_EQ(dom[0], 0.0);
  ASSERT_NEAR(dom[2], 6.0, 1e-12);
  ASSERT_NEAR(dom[3], 6.0, 1e-12);
  int st = 0;
  const double c2[3] = {3, 3, 0}, N[3] = {0, 0, 1};
  AG_SPLINE *rail = ag_bs_circle_crn(c2, 2.0, N, 2, &st);
  ASSERT_TRUE(rail);
  SurfPtr T(ag_tube_srf(S.get(), rail, 0, nullptr, 0.5, 0.0, 2 * AG_PI));
  ASSERT_TRUE(T);
  double tdom[4];
  ag_srf_domain(T.get(), tdom);
  double worst = 0;
  for (int a = 0; a <= 12; a++)
    for (int b = 0; b <= 12; b++) {
      double X[3];
      ag_eval_srf_pt(tdom[0] + (tdom[2] - tdom[0]) * a / 12.0,
                     tdom[1] + (tdom[3] - tdom[1]) * b / 12.0, T.get(), X);
      const double g = hypot(X[0], X[1]) - 2.0;
      worst = fmax(worst, fabs(g * g + X[2] * X[2] - 0.25));
    }
  EXPECT_LE(worst, 1e-12);
  ag_db_bs(&rail);
}

TEST(Tube, BoxHoldsSamplesAndCopiesOutliveTheirSources) {
  SrfPtr S = Bicubic();
  AG_SURFACE *base = ag_srf_copy(S.get(), nullptr);
  AG_SPLINE *rail = Rail({{0.1, 0.2}, {0.3, 0.7}, {0.6, 0.1}, {0.9, 0.8}});
  SurfPtr T(ag_tube_srf(base, rail, 0, nullptr, 0.2, 0.0, AG_PI));
  ASSERT_TRUE(T);
  SurfPtr C(ag_srf_copy(T.get(), nullptr));
  ASSERT_TRUE(C);
  ag_db_srf(&base);
  ag_db_bs(&rail);
  AG_MMBOX *box = ag_bld_mmbox(3);
  ASSERT_EQ(ag_tube_box(T.get(), 0, box), 0);
  for (int a = 0; a <= 20; a++)
    for (int b = 0; b <= 10; b++) {
      double X[3], Y[3];
      const double u = a / 20.0, v = AG_PI * b / 10.0;
      ASSERT_GE(ag_eval_srf_pt(u, v, T.get(), X), 0);
      ASSERT_GE(ag_eval_srf_pt(u, v, C.get(), Y), 0);
      EXPECT_EQ(ag_v_dist(X, Y, 3), 0.0);
      for (int c = 0; c < 3; c++) {
        EXPECT_GE(X[c], box->min[c] - 1e-12);
        EXPECT_LE(X[c], box->max[c] + 1e-12);
      }
    }
  ag_db_mmbox(&box, 3);
}

}  // namespace

namespace {

struct CofRow {
  const char *name;
  int flip, mode;
  double point_y;  // the point's y for mode 2
  double want_y;
};

TEST(CurveFaceOffset, ParallelLineOnAPlaneFace) {
  const double P0[3] = {0, 0, 0}, P1[3] = {4, 0, 0}, P2[3] = {0, 4, 0};
  const CofRow rows[] = {{"side 0", 0, 0, 0, 3.0},
                         {"side 1", 0, 1, 0, 1.0},
                         {"point on the far side: through it", 0, 2, 1.2, 1.2},
                         {"point on the near side: through it", 0, 2, 2.9, 2.9},
                         {"flipped face, side 0", 1, 0, 0, 1.0}};
  for (const CofRow &r : rows) {
    SCOPED_TRACE(r.name);
    AG_FACE *f = ag_face_from_srf(ag_srf_pln_3pt(P0, P1, P2));
    ASSERT_TRUE(f);
    OwnedOb keep(f);
    f->flipnorm = r.flip;
    const double a[3] = {0.5, 2, 0}, b[3] = {3.5, 2, 0};
    AG_CURVE *c3 = ag_crv_from_bs(ag_bld_line_bs(a, b, 3));
    AG_CURVE *c2 = ag_crv_from_bs(ag_bld_line_bs(a, b, 2));
    ASSERT_TRUE(c3 && c2);
    const double X[3] = {2.0, r.point_y, 0};
    int out_status = -1, status = 0;
    AG_CURVE *off = ag_crv_face_offset(f, c3, c2, r.mode, X, 1.0, 1e-6, &out_status, &status);
    ASSERT_TRUE(off);
    EXPECT_EQ(out_status, 0);
    double t0 = *off->bs0->node0->t, t1 = *off->bs0->prev->noden->t;
    double s[3], e[3];
    ag_crv_end_pt(off, 0, s);
    ag_crv_end_pt(off, 1, e);
    EXPECT_NEAR(ag_v_dist(s, e, 3), 3.0, 1e-3);
    for (int k = 0; k <= 20; k++) {
      double Q[3];
      ag_eval_crv_pt(t0 + (t1 - t0) * k / 20.0, off, Q);
      EXPECT_NEAR(Q[1], r.want_y, 1e-3);
      EXPECT_NEAR(Q[2], 0.0, 1e-9);
    }
    ag_db_crv(&off);
    ag_db_crv(&c3);
    ag_db_crv(&c2);
  }
}

}  // namespace

namespace {

TEST(CurveExtendOnFace, LineOnAPlaneFaceReachesTheBoundary) {
  const double P0[3] = {0, 0, 0}, P1[3] = {4, 0, 0}, P2[3] = {0, 4, 0};
  AG_FACE *f = ag_face_from_srf(ag_srf_pln_3pt(P0, P1, P2));
  ASSERT_TRUE(f);
  OwnedOb keep(f);
  struct Row {
    int end;
    int rc;
    double want[3];  // the moved end
  } rows[] = {{1, 0, {4, 3, 0}}, {0, 0, {0, 1, 0}}};
  for (const Row &r : rows) {
    const double a[3] = {1, 1.5, 0}, b[3] = {3, 2.5, 0};
    AG_CURVE *c = ag_crv_from_bs(ag_bld_line_bs(a, b, 3));
    ASSERT_TRUE(c);
    int status = 0;
    ASSERT_EQ(ag_crv_extend_on_face(f, &c, r.end, 1e-6, &status), r.rc) << r.end;
    double E[3];
    ag_crv_end_pt(c, r.end, E);
    EXPECT_LE(ag_v_dist(E, r.want, 3), 1e-6) << r.end;
    // The other end stays.
    double O[3];
    ag_crv_end_pt(c, 1 - r.end, O);
    EXPECT_LE(ag_v_dist(O, r.end ? a : b, 3), 1e-12);
    ag_db_crv(&c);
  }
  // End 2 answers 1; an end outside the face answers 0 and changes nothing.
  const double a[3] = {1, 1, 0}, b[3] = {5, 1, 0};
  AG_CURVE *c = ag_crv_from_bs(ag_bld_line_bs(a, b, 3));
  AG_CURVE *before = c;
  int status = 0;
  EXPECT_EQ(ag_crv_extend_on_face(f, &c, 2, 1e-6, &status), 1);
  EXPECT_EQ(ag_crv_extend_on_face(f, &c, 1, 1e-6, &status), 0);
  EXPECT_EQ(c, before);
  double E[3];
  ag_crv_end_pt(c, 1, E);
  EXPECT_LE(ag_v_dist(E, b, 3), 1e-12);
  ag_db_crv(&c);
}

}  // namespace
