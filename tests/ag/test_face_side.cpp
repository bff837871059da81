/* test_face_side.cpp: faces evaluated with their orientation (a plane, a
 * cylinder, a sphere patch and a bicubic, each flipped and not), their
 * frames and turned curve derivatives; and the direction-side tests at a
 * crossing: a plane tangent to a cylinder along a ruling (first-order
 * answers, the curvature decisions and the flag at a tie), a sphere
 * touching a plane and two crossing cylinders of equal radius at their
 * tangential point, each answer checked against the analytic normal
 * curvatures; the pole, evaluation and missing-face cases; plane parameters
 * of the origin, of a rational spline and of singular axes. */
#include <gtest/gtest.h>
#include <math.h>

#include <functional>
#include <vector>

#include "ag/ag.h"
#include "analytic_fixtures.h"
#include "spline_fixtures.h"
#include "srf_fixtures.h"
#include "topo_fixtures.h"

namespace {

/* A lone face (no loops) owning the surface. */
FacePtr FaceOn(AG_SURFACE *srf, int flip) {
  return FacePtr(ag_bld_face(nullptr, nullptr, nullptr, srf, flip, 0, nullptr));
}
FacePtr FaceOn(SrfPtr srf, int flip) { return FaceOn(srf.release(), flip); }

/* (u, v) of a point on the face's surface. */
std::vector<double> UvOf(AG_FACE *f, const double *P) {
  std::vector<double> uv(2);
  EXPECT_GE(ag_pt_srf_param(f->srf, P, 0, uv.data()), 0);
  return uv;
}

/* The surface normal's sign against a reference direction at uv: +1 when
 * they agree, -1 when opposed. */
double NormalSign(AG_FACE *f, const std::vector<double> &uv, const double *ref) {
  double P[3], N[3];
  EXPECT_GE(ag_eval_srf_nrm_d1(uv[0], uv[1], f->srf, P, N), 0);
  return ag_v_dot(N, ref, 3) > 0 ? 1.0 : -1.0;
}

/* Normal curvature, against the normal sgn * radial, of a cylinder of
 * radius r with unit axis A along the unit tangent T; of a sphere. */
double CylK(const double *A, const double *T, double r, double sgn) {
  const double a = ag_v_dot(T, A, 3);
  return -sgn * (1.0 - a * a) / r;
}
double SphK(double R, double sgn) { return -sgn / R; }

void Unit(double *v) { ag_v_unit(v, 3); }

/* Error hook calls recorded in order. */
struct HookCall {
  int routine, error;
};
std::vector<HookCall> g_calls;
int Recording(int routine, int error, int, int, int *status) {
  g_calls.push_back({routine, error});
  if (status) *status = routine;
  return routine;
}
struct HookGuard {
  AG_ERROR_HOOK saved = ag_error_hook;
  HookGuard() {
    g_calls.clear();
    ag_error_hook = Recording;
  }
  ~HookGuard() { ag_error_hook = saved; }
  bool Last(int routine, int error) const {
    return !g_calls.empty() && g_calls.back().routine == routine &&
           g_calls.back().error == error;
  }
};

/* ------------------------------------------------------------------------
 * Evaluation with the orientation
 * ------------------------------------------------------------------------ */

TEST(FaceEval, FlipReversesOnlyTheNormal) {
  const double P00[3] = {0, 0, 1}, P10[3] = {2, 1, 1}, P01[3] = {-1, 2, 1};
  const double P11[3] = {1, 3, 1};
  struct Case {
    const char *name;
    SrfPtr srf;
    /* The analytic unit normal up to its sign at the surface point P with
     * parameters (u, v). */
    std::vector<double> (*normal)(const double *P, double u, double v);
  } cases[] = {
      {"plane", ReadSurface(QuadSpec(P00, P10, P01, P11, AG_SRF_PLANE)),
       [](const double *, double, double) { return std::vector<double>{0, 0, 1}; }},
      {"cylinder", ReadSurface(CylinderSpec(1.5, 2.0)),
       [](const double *P, double, double) {
         const double r = hypot(P[0], P[1]);
         return std::vector<double>{P[0] / r, P[1] / r, 0};
       }},
      {"sphere patch", ReadSurface(SphereSpec(2.0)),
       [](const double *P, double, double) {
         return std::vector<double>{P[0] / 2, P[1] / 2, P[2] / 2};
       }},
      {"bicubic", ReadSurface(CubicPatchSpec()),
       [](const double *, double u, double v) {
         std::vector<double> n = {-2 * u * v, -u * u, 1};
         ag_v_unit(n.data(), 3);
         return n;
       }},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.srf);
    FacePtr f = FaceOn(std::move(c.srf), 0);
    double d[4];
    ASSERT_EQ(ag_srf_domain(f->srf, d), 0);
    for (const double fr : {0.3, 0.55, 0.8}) {
      const double u = d[0] + fr * (d[2] - d[0]), v = d[1] + (1 - fr) * (d[3] - d[1]);
      double P[2][3], Su[2][3], Sv[2][3], N[2][3], Q[2][3], M[2][3];
      for (int flip = 0; flip < 2; flip++) {
        f->flipnorm = flip;
        EXPECT_EQ(ag_eval_face_nrm(u, v, f.get(), P[flip], Su[flip], Sv[flip], N[flip]), 0);
        EXPECT_EQ(ag_eval_face_pn(u, v, f.get(), Q[flip], M[flip]), 0);
      }
      for (int i = 0; i < 3; i++) {
        EXPECT_EQ(P[1][i], P[0][i]);
        EXPECT_EQ(Su[1][i], Su[0][i]);
        EXPECT_EQ(Sv[1][i], Sv[0][i]);
        EXPECT_EQ(N[1][i], -N[0][i]);
        EXPECT_EQ(Q[1][i], P[0][i]);
        EXPECT_EQ(M[0][i], N[0][i]);
        EXPECT_EQ(M[1][i], N[1][i]);
      }
      const std::vector<double> n = c.normal(P[0], u, v);
      EXPECT_NEAR(fabs(ag_v_dot(n.data(), N[0], 3)), 1.0, 1e-12);
      /* The surface's own normal is the unflipped face's. */
      double R[3];
      ag_eval_srf_nrm(u, v, f->srf, R);
      EXPECT_EQ(ag_v_dist(R, N[0], 3), 0.0);

      /* The frame holds the surface's second partials either way. */
      double S[3], Tu[3], Tv[3], Tuu[3], Tuv[3], Tvv[3];
      ASSERT_GE(ag_eval_srf_d2(u, v, f->srf, S, Tu, Tv, Tuu, Tuv, Tvv), 0);
      for (int flip = 0; flip < 2; flip++) {
        f->flipnorm = flip;
        AG_FRAME_O2 fr2;
        AG_DRV_NODE *frame = ag_frame_init_o2(&fr2);
        double NF[3];
        const double uv[2] = {u, v};
        ASSERT_EQ(ag_face_frame(uv, f.get(), frame, NF), 1);
        EXPECT_EQ(ag_v_dist(frame->P, S, 3), 0.0);
        EXPECT_EQ(ag_v_dist(frame->unext->unext->P, Tuu, 3), 0.0);
        EXPECT_EQ(ag_v_dist(frame->unext->vnext->P, Tuv, 3), 0.0);
        EXPECT_EQ(ag_v_dist(frame->vnext->vnext->P, Tvv, 3), 0.0);
        EXPECT_EQ(ag_v_dist(NF, N[flip], 3), 0.0);
      }
    }
  }
}

TEST(FaceEval, MissingFaceOrFrameFails) {
  double P[3], N[3];
  const double uv[2] = {0.5, 0.5};
  AG_FRAME_O2 fr2;
  AG_DRV_NODE *frame = ag_frame_init_o2(&fr2);
  EXPECT_EQ(ag_eval_face_nrm(0.5, 0.5, nullptr, P, nullptr, nullptr, N), -1);
  EXPECT_EQ(ag_eval_face_pn(0.5, 0.5, nullptr, P, N), -1);
  EXPECT_EQ(ag_face_frame(uv, nullptr, frame, N), 0);
  FacePtr f = FaceOn(PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), 1);
  EXPECT_EQ(ag_face_frame(uv, f.get(), nullptr, N), 0);
  /* An order-1 frame has no second partials to fill. */
  AG_FRAME_O1 fr1;
  EXPECT_EQ(ag_face_frame(uv, f.get(), ag_frame_init_o1(&fr1), N), 0);
}

TEST(FaceEval, TurnedCurveDerivative) {
  SplinePtr l3(MakeLine(3, {1, 2, 3}, {3, 0, 4}, 0, 2));
  SplinePtr l2(MakeLine(2, {1, 2}, {-1, 6}, 1, 3));
  struct Case {
    AG_OB *crv;
    int dim;
    std::vector<double> D;
  } cases[] = {{l3.get(), 3, {1, -1, 0.5}}, {l2.get(), 2, {-1, 2}}};
  for (const Case &c : cases)
    for (int flag = 0; flag < 2; flag++) {
      double D[3] = {9, 9, 9};
      EXPECT_GE(ag_crv_d1_neg_if(flag, 1.5, c.crv, D), 0);
      for (int i = 0; i < c.dim; i++) EXPECT_DOUBLE_EQ(D[i], flag ? -c.D[i] : c.D[i]);
      if (c.dim == 2) {
        EXPECT_EQ(D[2], 9.0);  // nothing beyond the curve's dimension
      }
    }
  double D[3];
  EXPECT_LT(ag_crv_d1_neg_if(1, 0.5, nullptr, D), 0);
}

/* ------------------------------------------------------------------------
 * Plane parameters
 * ------------------------------------------------------------------------ */

TEST(PlaneParams, OriginSingularAxesAndRationalWeights) {
  /* A plane over [2, 5] x [-1, 3]: its origin maps to (2, -1) exactly. */
  SrfSpec spec = GridSpec(3, 1, 1, {2, 5}, {-1, 3}, [](int i, int j) {
    return std::vector<double>{0.5 + 3.0 * i - 0.25 * j, 1.0 + 0.5 * i + 2.0 * j, 0.3 * i};
  });
  spec.stype = AG_SRF_PLANE;
  SrfPtr srf = ReadSurface(spec);
  ASSERT_TRUE(srf);
  AG_PLN_PT rec;
  ASSERT_EQ(ag_pln_pt_set(srf.get(), &rec), 1);
  ag_v_copy(rec.origin, rec.P, 3);
  int status = 0;
  ag_pln_pt_uv(&rec, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(rec.uv[0], 2.0);
  EXPECT_EQ(rec.uv[1], -1.0);
  /* A rational spline in the plane keeps its weights. */
  double A[3], B[3], C[3];
  ag_eval_srf_pt(2.5, 0.0, srf.get(), A);
  ag_eval_srf_pt(4.0, 2.5, srf.get(), B);
  ag_eval_srf_pt(3.0, -0.5, srf.get(), C);
  SplinePtr q(MakeSpline(3, 2, {0, 0, 1, 1},
                         {A[0], A[1], A[2], 1, B[0], B[1], B[2], 0.25, C[0], C[1], C[2], 2}, 1));
  ASSERT_TRUE(q);
  AG_SPLINE *pc = ag_pcrv_on_pln(q.get(), &rec, &status);
  ASSERT_TRUE(pc);
  SplinePtr own(pc);
  EXPECT_EQ(pc->rat, q->rat);
  AG_CNODE *a = q->node0, *b = pc->node0;
  for (; a && b; a = a->next, b = b->next) EXPECT_EQ(b->Pw[2], a->Pw[3]);
  for (int k = 0; k <= 10; k++) {
    double uv[2], P[3], S[3];
    ag_eval1_0(k / 10.0, pc, uv);
    ag_eval1_0(k / 10.0, q.get(), P);
    ag_eval_srf_pt(uv[0], uv[1], srf.get(), S);
    EXPECT_LT(ag_v_dist(P, S, 3), 1e-13);
  }
  /* Parallel axes: the hook with 6095, error 1. */
  HookGuard h;
  for (int i = 0; i < 3; i++) rec.a2[i] = -2.0 * rec.a1[i];
  status = 0;
  ag_pln_pt_uv(&rec, &status);
  EXPECT_TRUE(h.Last(AG_ERR_PLN_PT_UV, 1));
}

/* ------------------------------------------------------------------------
 * Side tests against one direction and against a sector
 * ------------------------------------------------------------------------ */

/* The plane x = r facing +x (or -x flipped), parameter (0.5, 0.5) at
 * (r, 0, 0); the cylinder of radius r about z, tangent to it along the
 * ruling through (r, 0, 0); the direction d along that ruling. */
struct RulingTouch {
  static constexpr double r = 2.0;
  FacePtr plane, cyl;
  std::vector<double> pF, pY;
  double cylSign = 1;  // the cylinder surface's normal against +x
  const double d[3] = {0, 0, 1};
  const double axis[3] = {0, 0, 1};

  RulingTouch() {
    plane = FaceOn(PlanePatch({r, -1, -1}, {r, 1, -1}, {r, -1, 1}), 0);
    SrfPtr c = ReadSurface(CylinderSpec(r, 2.0));
    const double down[3] = {0, 0, -1};
    ag_translate(c.get(), down);
    cyl = FaceOn(std::move(c), 0);
    pF = {0.5, 0.5};
    const double P[3] = {r, 0, 0}, x[3] = {1, 0, 0};
    pY = UvOf(cyl.get(), P);
    cylSign = NormalSign(cyl.get(), pY, x);
  }
  /* k of the cylinder face (flip as set) along N x v for v = +-d: the
   * tangent runs along the circle. */
  double CylKNow() const {
    const double T[3] = {0, 1, 0};
    return CylK(axis, T, r, cyl->flipnorm ? -cylSign : cylSign);
  }
};

TEST(FaceDirSide1, FirstOrderThenCurvatureThenFlag) {
  RulingTouch g;
  ASSERT_NEAR(ag_srf_pole_code(g.cyl->srf, g.pY[0], g.pY[1]), 0, 0);
  /* n = +x (F not flipped): d x n = +y. */
  struct Row {
    const char *name;
    double w[3];
    int fflip;
    int expect;  // 0, 1; 2: k(Y) + k(F) > 0; 3: by k(X) - k(F) and the flag
  } rows[] = {
      {"s > 0", {0, 1, 0}, 0, 0},          {"s < 0", {0, -1, 0}, 0, 1},
      {"s < 0 flipped", {0, 1, 0}, 1, 1},  {"s > 0 flipped", {0, -1, 0}, 1, 0},
      {"w behind n", {-1, 0, 0}, 0, 2},    {"w behind flipped n", {1, 0, 0}, 1, 2},
      {"w along n", {1, 0, 0}, 0, 3},      {"w along flipped n", {-1, 0, 0}, 1, 3},
      {"s within sqrt(eps)", {-1, 1e-9, 0}, 0, 2},
  };
  for (const Row &row : rows)
    for (int yflip = 0; yflip < 2; yflip++)
      for (int flag = 0; flag < 2; flag++) {
        SCOPED_TRACE(::testing::Message() << row.name << " cylinder flip " << yflip
                                          << " flag " << flag);
        g.plane->flipnorm = row.fflip;
        g.cyl->flipnorm = yflip;
        /* The cylinder serves as Y and as X; the plane's k is 0. */
        const double k = g.CylKNow();
        int want = row.expect;
        if (want == 2) want = k > 0 ? 1 : 0;
        if (want == 3) want = k > 1e-6 ? 1 : (k < -1e-6 ? 0 : flag);
        int status = 0;
        EXPECT_EQ(ag_face_dir_side1(flag, g.d, row.w, g.cyl.get(), g.cyl.get(), g.plane.get(),
                                    g.pY.data(), g.pY.data(), g.pF.data(), &status),
                  want);
        EXPECT_EQ(status, 0);
      }
  /* Equal curvatures (the plane against itself): the flag decides. */
  for (int flag = 0; flag < 2; flag++) {
    g.plane->flipnorm = 0;
    const double w[3] = {1, 0, 0};
    int status = 0;
    EXPECT_EQ(ag_face_dir_side1(flag, g.d, w, g.plane.get(), g.cyl.get(), g.plane.get(),
                                g.pF.data(), g.pY.data(), g.pF.data(), &status),
              flag);
  }
}

TEST(FaceDirSide, SectorAnswersForBothOrientations) {
  RulingTouch g;
  const double s = sqrt(0.5);
  /* e1 and e2 in the plane z = 0 about d = +z; the answers for F facing +x
   * and for F flipped (n = -x).  2 and 3 as in the test above. */
  struct Row {
    const char *name;
    double e1[3], e2[3];
    int expect, expect_flipped;
  } rows[] = {
      {"a<0 b>0", {0, 1, 0}, {s, s, 0}, 0, 1},
      {"a<0 b=0 e2 along n", {0, 1, 0}, {1, 0, 0}, 0, 2},
      {"a<0 b=0 e2 behind n", {0, -1, 0}, {-1, 0, 0}, 2, 0},
      {"a<0 b<0 b1>0", {0, 1, 0}, {s, -s, 0}, 0, 0},
      {"a<0 b<0 b1<0", {1, -0.5, 0}, {s, -s, 0}, 1, 0},
      {"a<0 b<0 b1=0", {1, 0, 0}, {s, -s, 0}, 3, 0},
      {"a>0 b<0", {-1, 0, 0}, {0, -1, 0}, 1, 3},
      {"a>0 b=0 e2 along n", {0, -1, 0}, {1, 0, 0}, 1, 2},
      {"a>0 b=0 e2 behind n", {0, 1, 0}, {-1, 0, 0}, 2, 1},
      {"a>0 b>0 b1<0", {s, -s, 0}, {0, 1, 0}, 1, 1},
      {"a>0 b>0 b1>0", {0, 1, 0}, {-s, s, 0}, 0, 1},
      {"a>0 b>0 b1=0", {1, 0, 0}, {0, 1, 0}, 3, 1},
  };
  for (const Row &row : rows)
    for (int fflip = 0; fflip < 2; fflip++)
      for (int yflip = 0; yflip < 2; yflip++)
        for (int flag = 0; flag < 2; flag++) {
          SCOPED_TRACE(::testing::Message() << row.name << " F flip " << fflip
                                            << " cylinder flip " << yflip << " flag " << flag);
          g.plane->flipnorm = fflip;
          g.cyl->flipnorm = yflip;
          const double k = g.CylKNow();
          int want = fflip ? row.expect_flipped : row.expect;
          if (want == 2) want = k > 0 ? 1 : 0;
          if (want == 3) want = k > 1e-6 ? 1 : (k < -1e-6 ? 0 : flag);
          int status = 0;
          EXPECT_EQ(ag_face_dir_side(flag, g.d, row.e1, row.e2, g.cyl.get(), g.cyl.get(),
                                     g.plane.get(), g.pY.data(), g.pY.data(), g.pF.data(),
                                     &status),
                    want);
          EXPECT_EQ(status, 0);
        }
}

TEST(FaceDirSide, PolesMissingAndFailingFaces) {
  RulingTouch g;
  FacePtr cone = FaceOn(ReadSurface(ConeSpec(0.0, 1.0, 1.0)), 0);
  double dc[4];
  ASSERT_EQ(ag_srf_domain(cone->srf, dc), 0);
  const double apex[2] = {0.5 * (dc[0] + dc[2]), dc[1]};
  ASSERT_NE(ag_srf_pole_code(cone->srf, apex[0], apex[1]), 0);
  const double behind[3] = {-1, 0, 0}, e1[3] = {0, -1, 0}, e2[3] = {-1, 0, 0};
  {
    HookGuard h;
    int status = 0;
    /* The tangential case needs k(Y) at Y's point: on the apex it cannot
     * be had. */
    EXPECT_EQ(ag_face_dir_side1(1, g.d, behind, cone.get(), cone.get(), g.plane.get(), apex,
                                apex, g.pF.data(), &status),
              0);
    EXPECT_TRUE(h.Last(AG_ERR_FACE_DIR_SIDE1, AG_SIDE_ERR_POLE));
    EXPECT_EQ(status, AG_ERR_FACE_DIR_SIDE1);
    status = 0;
    EXPECT_EQ(ag_face_dir_side(1, g.d, e1, e2, cone.get(), cone.get(), g.plane.get(), apex,
                               apex, g.pF.data(), &status),
              0);
    EXPECT_TRUE(h.Last(AG_ERR_FACE_DIR_SIDE, AG_SIDE_ERR_POLE));
  }
  /* Without F: 1, nothing reported. */
  {
    HookGuard h;
    int status = 0;
    EXPECT_EQ(ag_face_dir_side1(0, g.d, behind, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, &status),
              1);
    EXPECT_EQ(ag_face_dir_side(0, g.d, e1, e2, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, &status),
              1);
    EXPECT_EQ(ag_face_dir_side2(0, g.d, e1, e2, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, &status),
              1);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(status, 0);
  }
  /* A face F that cannot be evaluated: error 1 and 0 from each test. */
  {
    HookGuard h;
    AG_SURFACE *keep = g.plane->srf;
    g.plane->srf = nullptr;
    int status = 0;
    EXPECT_EQ(ag_face_dir_side1(1, g.d, behind, g.cyl.get(), g.cyl.get(), g.plane.get(),
                                g.pY.data(), g.pY.data(), g.pF.data(), &status),
              0);
    EXPECT_TRUE(h.Last(AG_ERR_FACE_DIR_SIDE1, AG_SIDE_ERR_EVAL));
    EXPECT_EQ(ag_face_dir_side(1, g.d, e1, e2, g.cyl.get(), g.cyl.get(), g.plane.get(),
                               g.pY.data(), g.pY.data(), g.pF.data(), &status),
              0);
    EXPECT_TRUE(h.Last(AG_ERR_FACE_DIR_SIDE, AG_SIDE_ERR_EVAL));
    AG_FRAME_O2 a, b;
    const double nx[3] = {1, 0, 0};
    EXPECT_EQ(ag_face_dir_side2(1, g.d, nx, nx, g.cyl.get(), g.cyl.get(), g.plane.get(),
                                ag_frame_init_o2(&a), ag_frame_init_o2(&b), g.pF.data(),
                                &status),
              0);
    EXPECT_TRUE(h.Last(AG_ERR_FACE_DIR_SIDE2, AG_SIDE_ERR_EVAL));
    g.plane->srf = keep;
  }
}

/* ------------------------------------------------------------------------
 * Side test at a tangential crossing
 * ------------------------------------------------------------------------ */

/* One face of a tangential crossing: the face, its point's (u, v), frame
 * and face normal, the surface normal's sign against the outward radial
 * direction, and its analytic k along a unit tangent. */
struct Touch {
  FacePtr face;
  std::vector<double> uv;
  AG_FRAME_O2 store;
  AG_DRV_NODE *frame = nullptr;
  double N[3];
  double sign = 1;
  std::function<double(const double *T, double sgn)> k;

  void At(const double *P, const double *outward) {
    uv = UvOf(face.get(), P);
    sign = NormalSign(face.get(), uv, outward);
  }
  void Eval() {
    frame = ag_frame_init_o2(&store);
    ASSERT_EQ(ag_face_frame(uv.data(), face.get(), frame, N), 1);
  }
  double K(const double *T) const { return k(T, face->flipnorm ? -sign : sign); }
};

/* The expected answer of the tangential test from the analytic
 * curvatures kY (along NY x d), kX (along d x NX) and kF of F, F's normal
 * n; kTie when an exact sign test meets a sum that is 0 analytically
 * (equal radii opposed, two planes): rounding decides those. */
const int kTie = -1;
int Expected2(int flag, const double *d, const double *NX, const double *NY, const double *n,
              double kX, double kY, double kF) {
  const double eps = 1.4901161193847656e-08, tol = 1e-6;
  double dn[3];
  ag_v_cross(d, n, dn);
  auto tie = [](double x) { return fabs(x) < 1e-9; };
  auto tail = [&](double diff) { return diff > tol ? 1 : (!flag || diff <= -tol ? 0 : 1); };
  if (ag_v_dot(NX, NY, 3) <= 0) {
    if (fabs(ag_v_dot(dn, NY, 3)) > eps || ag_v_dot(n, NY, 3) > 0)
      return tie(kY + kX) ? kTie : kY + kX < 0;
    if (tie(kY + kF) || tie(kY + kX)) return kTie;
    if (kY + kF >= 0 && kY + kX <= 0) return 1;
    if (kY + kF < 0 && kY + kX >= 0) return 0;
    return tail(kX - kF);
  }
  const double s = ag_v_dot(dn, NX, 3);
  if (s < -eps) return 1;
  if (s > eps) return 0;
  if (ag_v_dot(NX, n, 3) <= 0) return tie(kY + kF) ? kTie : kY + kF > 0;
  return tail(kX - kF);
}

/* Runs the tangential test over both flips of X and Y, both flags and the
 * twin faces F given by their normals n (plane faces through a point
 * with normal n: k(F) = 0) and the two touching faces themselves; the
 * number of answers checked (ties left out; each face pair has 56). */
int CheckTangential(Touch &X, Touch &Y, const double *P, const std::vector<double> &d0) {
  int checked = 0;
  double d[3] = {d0[0], d0[1], d0[2]};
  Unit(d);
  for (int xf = 0; xf < 2; xf++)
    for (int yf = 0; yf < 2; yf++) {
      X.face->flipnorm = xf;
      Y.face->flipnorm = yf;
      X.Eval();
      Y.Eval();
      double TY[3], TX[3], a[3];
      ag_v_cross(Y.N, d, TY);
      ag_v_cross(d, X.N, TX);
      Unit(TY);
      Unit(TX);
      const double kY = Y.K(TY), kX = X.K(TX);
      /* Twin planes: normals off and in the planes of (d, NY), (d, NX). */
      std::vector<std::vector<double>> normals;
      ag_v_cross(d, Y.N, a);
      normals.push_back({a[0], a[1], a[2]});
      normals.push_back({-a[0], -a[1], -a[2]});
      normals.push_back({Y.N[0], Y.N[1], Y.N[2]});
      normals.push_back({-Y.N[0], -Y.N[1], -Y.N[2]});
      normals.push_back({X.N[0], X.N[1], X.N[2]});
      normals.push_back({-X.N[0], -X.N[1], -X.N[2]});
      for (const auto &nv : normals) {
        double n[3] = {nv[0], nv[1], nv[2]}, e[3], f[3], p00[3], p10[3], p01[3];
        Unit(n);
        /* A frame (e, f) of the plane with e x f = n. */
        const double z[3] = {0, 0, 1}, x[3] = {1, 0, 0};
        ag_v_cross(fabs(n[2]) < 0.9 ? z : x, n, e);
        Unit(e);
        ag_v_cross(n, e, f);
        for (int i = 0; i < 3; i++) {
          p00[i] = P[i] - e[i] - f[i];
          p10[i] = P[i] + e[i] - f[i];
          p01[i] = P[i] - e[i] + f[i];
        }
        FacePtr F = FaceOn(PlanePatch({p00[0], p00[1], p00[2]}, {p10[0], p10[1], p10[2]},
                                      {p01[0], p01[1], p01[2]}),
                           0);
        const double pF[2] = {0.5, 0.5};
        for (int flag = 0; flag < 2; flag++) {
          SCOPED_TRACE(::testing::Message() << "X flip " << xf << " Y flip " << yf << " n ("
                                            << n[0] << ", " << n[1] << ", " << n[2]
                                            << ") flag " << flag);
          int status = 0;
          const int got = ag_face_dir_side2(flag, d, X.N, Y.N, X.face.get(), Y.face.get(),
                                            F.get(), X.frame, Y.frame, pF, &status);
          const int want = Expected2(flag, d, X.N, Y.N, n, kX, kY, 0.0);
          if (want != kTie) {
            EXPECT_EQ(got, want);
            checked++;
          }
          EXPECT_EQ(status, 0);
        }
      }
      /* F the own face Y itself: k(F) is Y's along N x (-d). */
      double md[3], TF[3];
      ag_v_neg(d, md, 3);
      ag_v_cross(Y.N, md, TF);
      Unit(TF);
      for (int flag = 0; flag < 2; flag++) {
        int status = 0;
        const int got = ag_face_dir_side2(flag, d, X.N, Y.N, X.face.get(), Y.face.get(),
                                          Y.face.get(), X.frame, Y.frame, Y.uv.data(), &status);
        const int want = Expected2(flag, d, X.N, Y.N, Y.N, kX, kY, Y.K(TF));
        if (want != kTie) {
          EXPECT_EQ(got, want) << "F = Y, X flip " << xf << " Y flip " << yf << " flag " << flag;
          checked++;
        }
      }
    }
  return checked;
}

TEST(FaceDirSide2, SphereTouchingAPlane) {
  const double R = 2.0, c = sqrt(0.5);
  const double P[3] = {R * c, R * c, 0}, out[3] = {c, c, 0};
  Touch sph, pln;
  sph.face = FaceOn(ReadSurface(SphereSpec(R)), 0);
  sph.At(P, out);
  sph.k = [R](const double *, double sgn) { return SphK(R, sgn); };
  /* The tangent plane at P, Su x Sv along +out. */
  pln.face = FaceOn(PlanePatch({P[0] + c, P[1] - c, -1}, {P[0] - c, P[1] + c, -1},
                               {P[0] + c, P[1] - c, 1}),
                    0);
  pln.At(P, out);
  pln.k = [](const double *, double) { return 0.0; };
  ASSERT_EQ(pln.sign, 1.0);
  for (const auto &d : std::vector<std::vector<double>>{{0, 0, 1}, {-c, c, 0}, {-c, c, 1}}) {
    SCOPED_TRACE(::testing::Message() << "d (" << d[0] << ", " << d[1] << ", " << d[2] << ")");
    EXPECT_GE(CheckTangential(pln, sph, P, d), 28);  // the sphere is the own face
    EXPECT_GE(CheckTangential(sph, pln, P, d), 28);  // the plane is
  }
}

TEST(FaceDirSide2, CrossingCylindersOfEqualRadius) {
  /* Cylinders of radius 1 about z and about x touch at (0, 1, 0), where
   * their two intersection ellipses cross along (1, 0, +-1). */
  const double r = 1.0, P[3] = {0, r, 0}, out[3] = {0, 1, 0};
  const double az[3] = {0, 0, 1}, ax[3] = {1, 0, 0}, o[3] = {0, 0, 0}, ay[3] = {0, 1, 0};
  const double down[3] = {0, 0, -1.5};
  Touch cz, cx;
  SrfPtr s1 = ReadSurface(CylinderSpec(r, 3.0));
  ag_translate(s1.get(), down);
  SrfPtr s2 = ReadSurface(CylinderSpec(r, 3.0));
  ag_translate(s2.get(), down);
  ag_rotate(s2.get(), o, ay, 90.0);
  cz.face = FaceOn(std::move(s1), 0);
  cx.face = FaceOn(std::move(s2), 0);
  cz.At(P, out);
  cx.At(P, out);
  cz.k = [&](const double *T, double sgn) { return CylK(az, T, r, sgn); };
  cx.k = [&](const double *T, double sgn) { return CylK(ax, T, r, sgn); };
  for (const auto &d : std::vector<std::vector<double>>{{1, 0, 1}, {1, 0, -1}, {1, 0, 0.3}}) {
    SCOPED_TRACE(::testing::Message() << "d (" << d[0] << ", " << d[1] << ", " << d[2] << ")");
    EXPECT_GE(CheckTangential(cx, cz, P, d), 28);
    EXPECT_GE(CheckTangential(cz, cx, P, d), 28);
  }
}

TEST(FaceDirSide2, DirectionThatCannotBeFormed) {
  /* Y's frame with parallel partials: no parameter direction. */
  const double r = 1.0, P[3] = {0, r, 0}, out[3] = {0, 1, 0};
  Touch cz;
  SrfPtr s = ReadSurface(CylinderSpec(r, 3.0));
  const double down[3] = {0, 0, -1.5};
  ag_translate(s.get(), down);
  cz.face = FaceOn(std::move(s), 0);
  cz.At(P, out);
  cz.Eval();
  AG_FRAME_O2 bad = cz.store;
  AG_DRV_NODE *fb = ag_frame_init_o2(&bad);
  ag_v_copy(fb->unext->P, fb->vnext->P, 3);
  /* X's normal opposed to Y's: Y's curvature is asked for first. */
  const double d[3] = {1, 0, 0}, NX[3] = {-cz.N[0], -cz.N[1], -cz.N[2]};
  HookGuard h;
  int status = 0;
  EXPECT_EQ(ag_face_dir_side2(0, d, NX, cz.N, cz.face.get(), cz.face.get(), cz.face.get(),
                              cz.frame, fb, cz.uv.data(), &status),
            0);
  EXPECT_TRUE(h.Last(AG_ERR_FACE_DIR_SIDE2, AG_SIDE_ERR_POLE));
}

}  // namespace
