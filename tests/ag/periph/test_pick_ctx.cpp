// test_pick_ctx.cpp: the surface picking context: its tolerance floor,
// repeated picks through one context (the pick line kept and moved), hits
// on the surface at their (u, v), misses that leave the outputs alone,
// and the first hits against OCCT's GeomAPI_IntCS.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag_pick.h"
#include "ag/ag_srf_make.h"
#include "ag_test_util.h"
#include "periph_util.h"

#if ZT_HAVE_OCCT
#include <GeomAPI_IntCS.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Line.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#endif

// The small tolerance as the test sets it (0: the kernel's own).
static double s_pick_small_tol = 0.0;
extern "C" int __real__Z12ag_tol_smallPd(double *tol);
extern "C" int __wrap__Z12ag_tol_smallPd(double *tol) {
  if (s_pick_small_tol > 0.0 && tol) {
    *tol = s_pick_small_tol;
    return 0;
  }
  return __real__Z12ag_tol_smallPd(tol);
}

namespace {

struct PickSrfDeleter {
  void operator()(AG_SURFACE *s) const { ag_db_srf(&s); }
};
typedef std::unique_ptr<AG_SURFACE, PickSrfDeleter> PickSrfPtr;
struct PickCtxDeleter {
  void operator()(AG_PICK_CTX *c) const { ag_pick_ctx_free(&c); }
};
typedef std::unique_ptr<AG_PICK_CTX, PickCtxDeleter> PickCtxPtr;

// A smooth bicubic with n x n uniform spans over [0, n]^2: control
// points over [0, 10]^2 at the Greville abscissae, heights a wave.
std::vector<double> WaveNet(int n) {
  std::vector<double> cp;
  const int nc = n + 3;
  auto greville = [n](int i) {
    double s = 0.0;
    for (int k = 1; k <= 3; k++) s += fmin(fmax(i + k - 3, 0), n);
    return s / 3.0;
  };
  for (int j = 0; j < nc; j++)
    for (int i = 0; i < nc; i++) {
      const double x = 10.0 * greville(i) / n, y = 10.0 * greville(j) / n;
      cp.insert(cp.end(), {x, y, 0.8 * sin(0.7 * x) * cos(0.5 * y)});
    }
  return cp;
}

AG_SURFACE *WaveSurface(int n) {
  std::vector<double> cp = WaveNet(n);
  return ag_bld_srf_kn(3, n, nullptr, 3, n, nullptr, 0, 0, cp.data(), 3, 0, nullptr);
}

}  // namespace

TEST(PickCtx, ToleranceFloor) {
  PickSrfPtr s(WaveSurface(4));
  ASSERT_TRUE(s);
  s_pick_small_tol = 0.0001;
  AG_PICK_CTX *ctx = nullptr;
  ag_pick_ctx_new(s.get(), &ctx);
  s_pick_small_tol = 0.0;
  ASSERT_NE(nullptr, ctx);
  EXPECT_EQ(0.001, ctx->tol);
  ag_pick_ctx_free(&ctx);
  EXPECT_EQ(nullptr, ctx);
  s_pick_small_tol = 0.005;
  ag_pick_ctx_new(s.get(), &ctx);
  s_pick_small_tol = 0.0;
  ASSERT_NE(nullptr, ctx);
  EXPECT_EQ(0.005, ctx->tol);
  ag_pick_ctx_free(&ctx);
  // A null or non-surface object gives no context; free of null is nothing.
  CurvePtr line(periph::Line({0, 0, 0}, {1, 0, 0}));
  ag_pick_ctx_new(line.get(), &ctx);
  EXPECT_EQ(nullptr, ctx);
  ag_pick_ctx_new(nullptr, &ctx);
  EXPECT_EQ(nullptr, ctx);
  ag_pick_ctx_free(&ctx);
  ag_pick_ctx_free(nullptr);
}

// Vertical pick lines over a grid: each hit lies on the surface at its
// (u, v) and on the line at its parameter; the context keeps one line
// record for all of them.  A line that misses leaves the outputs alone.
TEST(PickCtx, RepeatedPicksReuseTheLine) {
  PickSrfPtr s(WaveSurface(6));
  ASSERT_TRUE(s);
  AG_PICK_CTX *ctx = nullptr;
  ag_pick_ctx_new(s.get(), &ctx);
  ASSERT_NE(nullptr, ctx);
  PickCtxPtr owner(ctx);
  AG_CURVE *first_line = nullptr;
  int hits = 0;
  for (int i = 1; i < 10; i++)
    for (int j = 1; j < 10; j++) {
      const double x = i + 0.05 * j, y = j - 0.05 * i;
      const double P0[3] = {x, y, 5.0}, P1[3] = {x + 0.1, y - 0.2, -5.0};
      double t = -1, uv[2] = {-1, -1}, P[3] = {0, 0, 0};
      ASSERT_EQ(1, ag_pick_ctx_ray_hit(P0, P1, 0, ctx, &t, uv, P));
      hits++;
      if (!first_line) first_line = ctx->line;
      EXPECT_EQ(first_line, ctx->line);
      std::vector<double> S = periph::SurfacePoint(s.get(), uv[0], uv[1]);
      EXPECT_LT(periph::Dist(S.data(), P, 3), 1e-9);
      double L[3];
      for (int k = 0; k < 3; k++) L[k] = P0[k] + t * (P1[k] - P0[k]);
      EXPECT_LT(periph::Dist(L, P, 3), 1e-9);  // on the line, not just within tol
      EXPECT_GT(t, 0.0);
      EXPECT_LT(t, 1.0);
    }
  EXPECT_EQ(81, hits);
  // Outputs may be null.
  const double A0[3] = {5, 5, 5}, A1[3] = {5, 5, -5};
  EXPECT_EQ(1, ag_pick_ctx_ray_hit(A0, A1, 0, ctx, nullptr, nullptr, nullptr));
  // Misses: beside the surface, and a segment that ends above it.
  const double M0[3] = {20, 20, 5}, M1[3] = {20, 20, -5};
  const double N0[3] = {5, 5, 5}, N1[3] = {5, 5, 3};
  double t = 7.0, uv[2] = {7.0, 7.0}, P[3] = {7.0, 7.0, 7.0};
  EXPECT_EQ(0, ag_pick_ctx_ray_hit(M0, M1, 0, ctx, &t, uv, P));
  EXPECT_EQ(0, ag_pick_ctx_ray_hit(N0, N1, 0, ctx, &t, uv, P));
  EXPECT_EQ(7.0, t);
  EXPECT_EQ(7.0, uv[0]);
  EXPECT_EQ(7.0, uv[1]);
  EXPECT_EQ(7.0, P[2]);
  EXPECT_EQ(0, ag_pick_ctx_ray_hit(M0, M1, 0, nullptr, &t, uv, P));
  owner.release();
  ag_pick_ctx_free(&ctx);
  EXPECT_EQ(nullptr, ctx);
}

#if ZT_HAVE_OCCT
// The first hits agree with OCCT's line/surface intersection (the
// nearest to the line's start) to 1e-9.
TEST(PickCtxPeer, FirstHitsAgreeWithOcct) {
  const int n = 8, nc = n + 3;
  PickSrfPtr s(WaveSurface(n));
  ASSERT_TRUE(s);
  std::vector<double> cp = WaveNet(n);
  TColgp_Array2OfPnt poles(1, nc, 1, nc);
  for (int j = 0; j < nc; j++)
    for (int i = 0; i < nc; i++) {
      const double *q = &cp[(size_t)(j * nc + i) * 3];
      poles.SetValue(i + 1, j + 1, gp_Pnt(q[0], q[1], q[2]));
    }
  TColStd_Array1OfReal knots(1, n + 1);
  TColStd_Array1OfInteger mults(1, n + 1);
  for (int k = 0; k <= n; k++) {
    knots.SetValue(k + 1, k);
    mults.SetValue(k + 1, k == 0 || k == n ? 4 : 1);
  }
  Handle(Geom_BSplineSurface) occ = new Geom_BSplineSurface(poles, knots, knots, mults, mults, 3, 3);
  AG_PICK_CTX *ctx = nullptr;
  ag_pick_ctx_new(s.get(), &ctx);
  ASSERT_NE(nullptr, ctx);
  PickCtxPtr owner(ctx);
  for (int k = 0; k < 25; k++) {
    const double x = 0.5 + 0.37 * k, y = 9.5 - 0.33 * k;
    const double P0[3] = {x, y, 6.0}, P1[3] = {x + 1.0 - 0.05 * k, y + 0.4, -6.0};
    double t = 0, uv[2], P[3];
    ASSERT_EQ(1, ag_pick_ctx_ray_hit(P0, P1, 0, ctx, &t, uv, P));
    gp_Dir dir(P1[0] - P0[0], P1[1] - P0[1], P1[2] - P0[2]);
    Handle(Geom_Line) line = new Geom_Line(gp_Pnt(P0[0], P0[1], P0[2]), dir);
    GeomAPI_IntCS ics(line, occ);
    ASSERT_TRUE(ics.IsDone());
    ASSERT_GE(ics.NbPoints(), 1);
    double best = 1e300;
    gp_Pnt Q;
    for (int i = 1; i <= ics.NbPoints(); i++) {
      double u, v, w;
      ics.Parameters(i, u, v, w);
      if (w >= 0 && w < best) best = w, Q = ics.Point(i);
    }
    EXPECT_NEAR(Q.X(), P[0], 1e-9);
    EXPECT_NEAR(Q.Y(), P[1], 1e-9);
    EXPECT_NEAR(Q.Z(), P[2], 1e-9);
  }
}
#endif
