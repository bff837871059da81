// test_srf_fit_pn.cpp: the surface fit through points and normals: the
// flat starting patch is exactly the linear map of its domain, points
// sampled from a bicubic on the same knots come back without smoothing,
// exact point and normal rows hold, the point-cloud command's weights
// reproduce a plane, and failures before the solution leave the surface.
#include <gtest/gtest.h>
#include <math.h>

#include <random>
#include <vector>

#include "af_malloc_fail.h"
#include "ag/ag_srf_make.h"
#include "ag_test_util.h"
#include "periph_util.h"

namespace {

struct FitSrfDeleter {
  void operator()(AG_SURFACE *s) const { ag_db_srf(&s); }
};
typedef std::unique_ptr<AG_SURFACE, FitSrfDeleter> FitSrfPtr;

// The first partial derivatives at (u, v).
void Partials(AG_SURFACE *s, double u, double v, double *Su, double *Sv) {
  double P[4];
  ag_eval_srf_d1(u, v, s, P, Su, Sv);
}

}  // namespace

TEST(FitPatchInit, LinearMapOfTheDomain) {
  struct Case {
    int nu, nv;
    double ua, ub, va, vb;
    int su, sv;
  } cases[] = {{1, 1, 0, 1, 0, 1, 1, 1}, {5, 3, -2, 3, 10, 10.5, 5, 3}, {50, 7, 0, 4, 1, 2, 40, 7}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.nu);
    FitSrfPtr s(ag_fit_patch_init_srf(c.nu, c.nv, c.ua, c.ub, c.va, c.vb));
    ASSERT_TRUE(s);
    EXPECT_EQ(3, s->mu);
    EXPECT_EQ(3, s->mv);
    EXPECT_EQ(c.su, s->nu);
    EXPECT_EQ(c.sv, s->nv);
    double d[4];
    ag_srf_domain(s.get(), d);
    EXPECT_EQ(c.ua, d[0]);
    EXPECT_EQ(c.ub, d[2]);
    double worst = 0.0;
    for (int i = 0; i <= 17; i++)
      for (int j = 0; j <= 13; j++) {
        const double u = c.ua + (c.ub - c.ua) * i / 17, v = c.va + (c.vb - c.va) * j / 13;
        std::vector<double> P = periph::SurfacePoint(s.get(), u, v);
        worst = fmax(worst, fabs(P[0] - (u - c.ua) / (c.ub - c.ua)));
        worst = fmax(worst, fabs(P[1] - (v - c.va) / (c.vb - c.va)));
        worst = fmax(worst, fabs(P[2]));
      }
    EXPECT_LT(worst, 1e-12);
  }
  EXPECT_EQ(nullptr, ag_fit_patch_init_srf(4, 4, 1, 1, 0, 1));
  EXPECT_EQ(nullptr, ag_fit_patch_init_srf(4, 4, 0, 1, 2, 1));
  EXPECT_EQ(nullptr, ag_fit_patch_init_srf(0, 4, 0, 1, 0, 1));
}

// Points sampled from a random bicubic on the starting patch's knots, no
// smoothing: the fit is that bicubic.
TEST(SrfFitPointsNormals, ReproducesABicubicFromItsPoints) {
  const int nu = 4, nv = 3;
  FitSrfPtr target(ag_fit_patch_init_srf(nu, nv, 0, 2, 0, 1));
  FitSrfPtr s(ag_fit_patch_init_srf(nu, nv, 0, 2, 0, 1));
  ASSERT_TRUE(target && s);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> U(-0.5, 0.5), T(0.0, 1.0);
  for (AG_SNODE *row = target->node0; row; row = row->vnext)
    for (AG_SNODE *x = row; x; x = x->unext)
      for (int c = 0; c < 3; c++) x->Pw[c] += U(rng);
  ag_srf_box(target.get());
  std::vector<double> uv, P;
  for (int k = 0; k < 400; k++) {
    const double u = 2 * T(rng), v = T(rng);
    std::vector<double> Q = periph::SurfacePoint(target.get(), u, v);
    uv.insert(uv.end(), {u, v});
    P.insert(P.end(), Q.begin(), Q.end());
  }
  const int none[4] = {0, 0, 0, 0};
  ASSERT_EQ(0, mbk_srf_fit_points_and_normals(s.get(), none, 400, uv.data(), P.data(), 0, nullptr,
                                              nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr,
                                              0.0, 0.0, 0.0, 1.0, 0.0));
  double worst = 0.0;
  for (int i = 0; i <= 10; i++)
    for (int j = 0; j <= 10; j++) {
      std::vector<double> A = periph::SurfacePoint(s.get(), 0.2 * i, 0.1 * j);
      std::vector<double> B = periph::SurfacePoint(target.get(), 0.2 * i, 0.1 * j);
      worst = fmax(worst, periph::Dist(A.data(), B.data(), 3));
    }
  EXPECT_LT(worst, 1e-9);
}

// Exact rows hold with smoothing on: S = Q at the exact points and
// Su . M = Sv . M = 0 at the exact normals; soft normals bend the patch
// toward them without exactness.
TEST(SrfFitPointsNormals, ExactPointsAndNormalsHold) {
  FitSrfPtr s(ag_fit_patch_init_srf(5, 5, 0, 1, 0, 1));
  ASSERT_TRUE(s);
  const double uvQ[] = {0.3, 0.3, 0.7, 0.6, 0.5, 0.9};
  const double Q[] = {0.3, 0.3, 0.2, 0.7, 0.6, -0.1, 0.45, 0.9, 0.05};
  const double uvM[] = {0.3, 0.3, 0.6, 0.2};
  double M[] = {0.3, -0.2, 1.0, -0.1, 0.4, 1.0};
  const double uvN[] = {0.1, 0.8};
  const double N[] = {0.5, 0.0, 1.0};
  const int none[4] = {0, 0, 0, 0};
  ASSERT_EQ(0, mbk_srf_fit_points_and_normals(s.get(), none, 0, nullptr, nullptr, 3, uvQ, Q, 1,
                                              uvN, N, 2, uvM, M, 0.01, 0.001, 0.0001, 1.0, 1.0));
  for (int k = 0; k < 3; k++) {
    std::vector<double> S = periph::SurfacePoint(s.get(), uvQ[2 * k], uvQ[2 * k + 1]);
    EXPECT_LT(periph::Dist(S.data(), Q + 3 * k, 3), 1e-9) << k;
  }
  for (int k = 0; k < 2; k++) {
    double Su[3], Sv[3];
    Partials(s.get(), uvM[2 * k], uvM[2 * k + 1], Su, Sv);
    EXPECT_NEAR(0.0, ag_v_dot(Su, M + 3 * k, 3), 1e-9) << k;
    EXPECT_NEAR(0.0, ag_v_dot(Sv, M + 3 * k, 3), 1e-9) << k;
  }
}

// The point-cloud command's weights (bending 0.01, third 0, twist 0.0001,
// points 1, normals 0; no normals, so one matrix for x, y and z): points of
// a tilted plane give that plane back; fixed sides keep their rows.
TEST(SrfFitPointsNormals, PointCloudWeightsAndFixedSides) {
  FitSrfPtr s(ag_fit_patch_init_srf(6, 6, 0, 1, 0, 1));
  ASSERT_TRUE(s);
  std::vector<double> uv, P;
  for (int i = 0; i <= 12; i++)
    for (int j = 0; j <= 12; j++) {
      const double u = i / 12.0, v = j / 12.0;
      uv.insert(uv.end(), {u, v});
      P.insert(P.end(), {u, v, 0.3 * u - 0.2 * v + 0.1});
    }
  const int n = (int)uv.size() / 2;
  const int none[4] = {0, 0, 0, 0};
  ASSERT_EQ(0, mbk_srf_fit_points_and_normals(s.get(), none, n, uv.data(), P.data(), 0, nullptr,
                                              nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr,
                                              0.01, 0.0, 0.0001, 1.0, 0.0));
  double worst = 0.0;
  for (int k = 0; k < n; k++) {
    std::vector<double> S = periph::SurfacePoint(s.get(), uv[2 * k], uv[2 * k + 1]);
    worst = fmax(worst, periph::Dist(S.data(), &P[3 * k], 3));
  }
  EXPECT_LT(worst, 1e-9);
  // One fixed row at the v-low side: its control points stay at z = 0.1
  // plus the plane, whatever the points above ask.
  FitSrfPtr f(ag_fit_patch_init_srf(4, 4, 0, 1, 0, 1));
  std::vector<double> bottom;
  for (AG_SNODE *x = f->node0; x; x = x->unext) bottom.push_back(x->Pw[2]);
  std::vector<double> up(P.size());
  for (size_t k = 0; k < P.size(); k++) up[k] = k % 3 == 2 ? P[k] + 1.0 : P[k];
  const int low_v[4] = {1, 0, 0, 0};
  ASSERT_EQ(0, mbk_srf_fit_points_and_normals(f.get(), low_v, n, uv.data(), up.data(), 0, nullptr,
                                              nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr,
                                              0.01, 0.0, 0.0001, 1.0, 0.0));
  size_t i = 0;
  for (AG_SNODE *x = f->node0; x; x = x->unext, i++) EXPECT_EQ(bottom[i], x->Pw[2]) << i;
  EXPECT_GT(f->node0->vnext->vnext->Pw[2], 0.5);
}

// Failures before the solution is applied leave the surface as it was.
TEST(SrfFitPointsNormals, CodesLeaveTheSurfaceAlone) {
  const int none[4] = {0, 0, 0, 0}, bad[4] = {1, -1, 0, 0};
  EXPECT_EQ(AG_SRF_FIT_BUILD,
            mbk_srf_fit_points_and_normals(nullptr, none, 0, nullptr, nullptr, 0, nullptr, nullptr,
                                           0, nullptr, nullptr, 0, nullptr, nullptr, 0, 0, 0, 1, 0));
  struct Case {
    const char *name;
    int code;
  } cases[] = {{"negative side count", AG_SRF_FIT_FIX},
               {"no memory for the system", AG_SRF_FIT_SETUP},
               {"no rows: singular", AG_SRF_FIT_SOLVE}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FitSrfPtr s(ag_fit_patch_init_srf(3, 3, 0, 1, 0, 1));
    FitSrfPtr copy(static_cast<AG_SURFACE *>(ag_ob_copy(s.get())));
    ASSERT_TRUE(s && copy);
    const double uv[2] = {0.5, 0.5}, P[3] = {0.5, 0.5, 1.0};
    int code = 0;
    if (c.code == AG_SRF_FIT_SETUP) {
      // The first allocations build the problem; fail the first one after.
      for (int nth = 1; nth < 400; nth++) {
        MallocFailure fail(nth);
        code = mbk_srf_fit_points_and_normals(s.get(), none, 1, uv, P, 0, nullptr, nullptr, 0,
                                              nullptr, nullptr, 0, nullptr, nullptr, 0, 0, 0, 1, 0);
        if (code != AG_SRF_FIT_BUILD) break;
      }
    } else {
      code = mbk_srf_fit_points_and_normals(s.get(), c.code == AG_SRF_FIT_FIX ? bad : none,
                                            c.code == AG_SRF_FIT_FIX ? 1 : 0, uv, P, 0, nullptr,
                                            nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, 0, 0,
                                            0, 1, 0);
    }
    EXPECT_EQ(c.code, code);
    EXPECT_EQ(0, ag_compare(s.get(), copy.get()));
  }
}

namespace {

// The sum of the squared second partials over a 21 x 21 grid of the unit
// square.
double BendingSum(AG_SURFACE *s) {
  double sum = 0.0;
  for (int i = 0; i <= 20; i++)
    for (int j = 0; j <= 20; j++) {
      double P[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
      ag_eval_srf_d2(i / 20.0, j / 20.0, s, P, Su, Sv, Suu, Suv, Svv);
      sum += ag_v_dot(Suu, Suu, 3) + 2 * ag_v_dot(Suv, Suv, 3) + ag_v_dot(Svv, Svv, 3);
    }
  return sum;
}

}  // namespace

// Data the surface can meet is met to rounding with the smoothing on: the
// smoothing shapes what the data leave open instead of pulling the
// surface off the data (a single smoothed solve misses by about 1e-4 to
// 1e-3 here).  The patch engine's case: the saddle z = x y through
// points and normals on the four sides of [-1, 1]^2, corners exact, at
// the patch weights; the point cloud's: 400 points of z = x^2 + y^2 at
// its weights, 4 x 4 spans.
TEST(SrfFitPointsNormals, DataTheSurfaceCanMeetIsMetWithTheSmoothingOn) {
  const int none[4] = {0, 0, 0, 0};
  {
    SCOPED_TRACE("saddle from its sides");
    FitSrfPtr s(ag_fit_patch_init_srf(6, 6, -1.2, 1.2, -1.2, 1.2));
    ASSERT_TRUE(s);
    std::vector<double> uv, P, N, uvQ, Q, M;
    const auto at = [](double x, double y, std::vector<double> &uvs, std::vector<double> &pts,
                       std::vector<double> *nrm) {
      uvs.insert(uvs.end(), {x, y});
      pts.insert(pts.end(), {x, y, x * y});
      if (nrm) nrm->insert(nrm->end(), {-y, -x, 1.0});
    };
    const double corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int side = 0; side < 4; side++) {
      const double *a = corner[side], *b = corner[(side + 1) % 4];
      for (int k = 1; k < 20; k++) {
        const double t = k / 20.0;
        at(a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), uv, P, &N);
      }
      at(a[0], a[1], uvQ, Q, &M);
    }
    const int n = (int)uv.size() / 2;
    ASSERT_EQ(0, mbk_srf_fit_points_and_normals(s.get(), none, n, uv.data(), P.data(), 4, uvQ.data(),
                                                Q.data(), n, uv.data(), N.data(), 4, uvQ.data(),
                                                M.data(), 0.001, 0.0, 0.0001, 1.0, 1.0));
    double dist = 0.0, sine = 0.0;
    for (int side = 0; side < 4; side++)
      for (int k = 0; k <= 200; k++) {
        const double *a = corner[side], *b = corner[(side + 1) % 4], t = k / 200.0;
        const double x = a[0] + t * (b[0] - a[0]), y = a[1] + t * (b[1] - a[1]);
        const double want[3] = {x, y, x * y}, nrm[3] = {-y, -x, 1.0};
        double S[3], Su[3], Sv[3], cr[3];
        ag_eval_srf_d1(x, y, s.get(), S, Su, Sv);
        dist = fmax(dist, periph::Dist(S, want, 3));
        ag_v_cross(Su, Sv, cr);
        double c2[3];
        ag_v_cross(cr, nrm, c2);
        sine = fmax(sine, ag_v_len(c2, 3) / (ag_v_len(cr, 3) * ag_v_len(nrm, 3)));
      }
    EXPECT_LT(dist, 1e-13);
    EXPECT_LT(sine, 1e-12);
  }
  {
    SCOPED_TRACE("paraboloid cloud");
    FitSrfPtr s(ag_fit_patch_init_srf(4, 4, -1.2, 1.2, -1.2, 1.2));
    ASSERT_TRUE(s);
    std::vector<double> uv, P;
    for (int i = 0; i < 20; i++)
      for (int j = 0; j < 20; j++) {
        const double x = -1 + 2 * i / 19.0, y = -1 + 2 * j / 19.0;
        uv.insert(uv.end(), {x, y});
        P.insert(P.end(), {x, y, x * x + y * y});
      }
    ASSERT_EQ(0, mbk_srf_fit_points_and_normals(s.get(), none, 400, uv.data(), P.data(), 0, nullptr,
                                                nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr,
                                                0.01, 0.0, 0.0001, 1.0, 0.0));
    double worst = 0.0;
    for (int k = 0; k < 400; k++) {
      std::vector<double> S = periph::SurfacePoint(s.get(), uv[2 * k], uv[2 * k + 1]);
      worst = fmax(worst, periph::Dist(S.data(), &P[3 * k], 3));
    }
    EXPECT_LT(worst, 1e-12);
  }
}

// Scattered data keep their smoothing: 400 points of the plane z = 0
// lifted by noise of 0.02, at the point cloud's weights, bend the surface
// far less than the same fit without smoothing, which follows the noise.
TEST(SrfFitPointsNormals, ScatteredDataKeepTheirSmoothing) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> noise(-0.02, 0.02);
  std::vector<double> uv, P;
  for (int i = 0; i < 20; i++)
    for (int j = 0; j < 20; j++) {
      const double u = i / 19.0, v = j / 19.0;
      uv.insert(uv.end(), {u, v});
      P.insert(P.end(), {u, v, noise(rng)});
    }
  const int none[4] = {0, 0, 0, 0};
  double bend[2];
  for (int smooth = 0; smooth < 2; smooth++) {
    FitSrfPtr s(ag_fit_patch_init_srf(8, 8, 0, 1, 0, 1));
    ASSERT_TRUE(s);
    ASSERT_EQ(0, mbk_srf_fit_points_and_normals(s.get(), none, 400, uv.data(), P.data(), 0, nullptr,
                                                nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr,
                                                smooth ? 0.01 : 0.0, 0.0, smooth ? 0.0001 : 0.0,
                                                1.0, 0.0));
    bend[smooth] = BendingSum(s.get());
  }
  EXPECT_LT(bend[1], 0.2 * bend[0]) << bend[1] << " " << bend[0];
}

namespace {

// A bicubic of 5 x 4 spans over [0, 1]^2 with its control points moved
// at random (seeded), as a polynomial surface or, with weights 1, as a
// rational one: the same surface, solved by the fitter's two solves
// (the rational one by the general shape-modification rows).
AG_SURFACE *RandomBicubic(int rat) {
  const int nu = 5, nv = 4, cu = nu + 3, cv = nv + 3, w = rat ? 4 : 3;
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> U(-0.2, 0.2);
  std::vector<double> cp((size_t)cu * cv * w);
  for (int j = 0; j < cv; j++)
    for (int i = 0; i < cu; i++) {
      double *q = &cp[((size_t)j * cu + i) * w];
      q[0] = i / (cu - 1.0) + U(rng);
      q[1] = j / (cv - 1.0) + U(rng);
      q[2] = U(rng);
      if (rat) q[3] = 1.0;
    }
  return ag_bld_srf_kn(3, nu, nullptr, 3, nv, nullptr, 0, 0, cp.data(), 3, rat, nullptr);
}

}  // namespace

// Points and normals of one bicubic fitted on another with the smoothing
// on, some sides fixed, exact points and an exact normal among the
// wishes: the polynomial surface (its system assembled once, the
// smoothing from the sample grid's tensor form) and its rational twin
// (every row on its own) end in the same surface; where the data can be
// met they are met.
TEST(SrfFitPointsNormals, BothSolvesGiveOneFit) {
  FitSrfPtr target(RandomBicubic(0));
  ASSERT_TRUE(target);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> T(0.02, 0.98);
  std::vector<double> uv, P, uvN, N;
  for (int k = 0; k < 300; k++) {
    const double u = T(rng), v = T(rng);
    std::vector<double> X = periph::SurfacePoint(target.get(), u, v);
    uv.insert(uv.end(), {u, v});
    P.insert(P.end(), X.begin(), X.begin() + 3);
    if (k % 3 == 0) {
      double Su[3], Sv[3], n[3];
      Partials(target.get(), u, v, Su, Sv);
      ag_v_unit_cross(Su, Sv, n);
      uvN.insert(uvN.end(), {u, v});
      N.insert(N.end(), n, n + 3);
    }
  }
  // Exact wishes away from the fixed sides.
  const double uvQ[4] = {0.4, 0.5, 0.7, 0.3}, uvM[2] = {0.55, 0.45};
  std::vector<double> Q = periph::SurfacePoint(target.get(), uvQ[0], uvQ[1]);
  std::vector<double> Q2 = periph::SurfacePoint(target.get(), uvQ[2], uvQ[3]);
  Q.resize(3);
  Q.insert(Q.end(), Q2.begin(), Q2.begin() + 3);
  double Su[3], Sv[3], M[3];
  Partials(target.get(), uvM[0], uvM[1], Su, Sv);
  ag_v_unit_cross(Su, Sv, M);
  // Scatter on the points keeps the smoothed fit, which the smoothing's
  // weights shape; data that can be met refine to the surface nearest the
  // smoothed one among those meeting it.
  std::vector<double> noisy = P;
  std::uniform_real_distribution<double> E(-0.01, 0.01);
  for (double &x : noisy) x += E(rng);
  struct Case {
    const char *name;
    int fixed[4];
    int normals;
    bool scatter;
  } cases[] = {{"free, normals", {0, 0, 0, 0}, 1, false},
               {"low v and high u fixed, normals", {1, 1, 0, 0}, 1, false},
               {"all four sides fixed, points only", {1, 1, 1, 1}, 0, false},
               {"scatter, normals", {0, 0, 0, 0}, 1, true},
               {"scatter, low u fixed, points only", {0, 0, 0, 1}, 0, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const double *pts = c.scatter ? noisy.data() : P.data();
    FitSrfPtr fit[2] = {FitSrfPtr(RandomBicubic(0)), FitSrfPtr(RandomBicubic(1))};
    // Start both away from the target but on the target's fixed sides.
    for (FitSrfPtr &f : fit) {
      ASSERT_TRUE(f);
      AG_SNODE *t = target->node0;
      for (AG_SNODE *row = f->node0; row; row = row->vnext, t = t->vnext) {
        AG_SNODE *y = t;
        for (AG_SNODE *x = row; x; x = x->unext, y = y->unext)
          for (int q = 0; q < 3; q++) x->Pw[q] = y->Pw[q];
      }
      for (AG_SNODE *x = f->node0->vnext->unext; x && x->unext && x->unext->unext; x = x->unext)
        x->Pw[2] += 0.3;
      ag_srf_box(f.get());
      const int nn = c.normals ? (int)uvN.size() / 2 : 0;
      ASSERT_EQ(0, mbk_srf_fit_points_and_normals(
                       f.get(), c.fixed, (int)uv.size() / 2, uv.data(), pts, 2, uvQ, Q.data(),
                       nn, uvN.data(), N.data(), c.normals, uvM, M, 0.01, 0.001, 0.0001, 1.0, 1.0));
    }
    double apart = 0.0, miss = 0.0;
    for (int i = 0; i <= 10; i++)
      for (int j = 0; j <= 10; j++) {
        std::vector<double> A = periph::SurfacePoint(fit[0].get(), i / 10.0, j / 10.0);
        std::vector<double> B = periph::SurfacePoint(fit[1].get(), i / 10.0, j / 10.0);
        std::vector<double> X = periph::SurfacePoint(target.get(), i / 10.0, j / 10.0);
        for (int q = 0; q < 3; q++) {
          apart = fmax(apart, fabs(A[q] - B[q]));
          miss = fmax(miss, fabs(A[q] - X[q]));
        }
      }
    EXPECT_LT(apart, 1e-10);
    if (!c.scatter) {
      EXPECT_LT(miss, 1e-10);
    }
    for (int k = 0; k < 2; k++) {
      std::vector<double> A = periph::SurfacePoint(fit[0].get(), uvQ[2 * k], uvQ[2 * k + 1]);
      for (int q = 0; q < 3; q++) EXPECT_NEAR(Q[3 * k + q], A[q], 1e-12);
    }
  }
}
