// The surface projection entry point's own rules (seams held shut during
// the local step, the seam choice, the global inversion, the pole report)
// on the plane z = 0 over [0, 1] x [0, 2], where the nearest point of the
// patch is the clamped foot.
#include <gtest/gtest.h>
#include <math.h>

#include "ag/ag.h"
#include "srf_fixtures.h"

namespace {

ObPtr Plane() {
  SrfSpec spec = GridSpec(3, 1, 1, {0, 1}, {0, 2}, [](int i, int j) {
    return std::vector<double>{(double)i, 2.0 * j, 0.0};
  });
  return ReadStream(SurfaceBytes(spec));
}

TEST(SurfaceProjection, SeamsArePickedByTheStartValue) {
  ObPtr ob = Plane();
  ASSERT_TRUE(ob);
  AG_SURFACE *srf = static_cast<AG_SURFACE *>(ob.get());
  srf->formu = 1;
  srf->formv = 1;
  const double P[3] = {0.0, 2.0, 0.5};
  double uv[2] = {0.95, 0.1};
  ASSERT_EQ(ag_pt_srf_param(srf, P, 3, uv), 0);
  EXPECT_EQ(srf->formu, 1);  // the seams are shut again afterwards
  EXPECT_EQ(uv[0], 1.0);  // u 0 is far from 0.95: the other side of the seam
  EXPECT_EQ(uv[1], 0.0);
  // Without a start value there is no seam choice.
  uv[0] = 0.95;
  uv[1] = 0.1;
  ASSERT_EQ(ag_pt_srf_param(srf, P, -4, uv), 0);
  EXPECT_EQ(uv[0], 0.0);
  EXPECT_EQ(uv[1], 2.0);
  // A point far above the patch still has its nearest point.
  const double far[3] = {0.5, 0.5, 1000};
  ASSERT_EQ(ag_pt_srf_param(srf, far, 1, uv), 0);
  EXPECT_NEAR(uv[0], 0.5, 1e-12);
  EXPECT_NEAR(uv[1], 0.5, 1e-12);
}

TEST(SurfaceProjection, PoleReport) {
  ObPtr ob = Plane();
  AG_SURFACE *srf = static_cast<AG_SURFACE *>(ob.get());
  const struct {
    int poleu, polev;
    double x, y;
    int result;
  } cases[] = {
      {1, 0, -1.0, 1.0, 1}, {1, 0, 1.0, 1.0, 0}, {2, 0, 1.5, 1.0, 3}, {3, 0, 0.0, 1.0, 1},
      {0, 2, 0.5, 3.0, 2},  {0, 1, 0.5, -1.0, 4}, {0, 3, 0.5, 0.0, 4}, {3, 3, 0.0, 2.0, 1},
      {2, 3, 0.5, 2.0, 2},  {0, 0, 0.0, 0.0, 0},
  };
  for (const auto &k : cases) {
    srf->poleu = k.poleu;
    srf->polev = k.polev;
    const double P[3] = {k.x, k.y, 0.25};
    double uv[2] = {0.5, 1.0};
    EXPECT_EQ(ag_pt_srf_param(srf, P, 0, uv), k.result) << k.poleu << " " << k.polev;
  }
  EXPECT_EQ(ag_pt_srf_param(nullptr, cases[0].result ? nullptr : nullptr, 0, nullptr), -1);
}

// A parallelogram patch with corners A, A + U, A + V, A + U + V over
// [2, 5] x [-1, 3], its sides slanted to each other.
ObPtr Parallelogram() {
  SrfSpec spec = GridSpec(3, 1, 1, {2, 5}, {-1, 3}, [](int i, int j) {
    return std::vector<double>{1.0 + 4.0 * i + 1.5 * j, -2.0 + 1.0 * i + 3.0 * j, 0.5 + 2.0 * i - 1.0 * j};
  });
  return ReadStream(SurfaceBytes(spec));
}

TEST(SurfaceProjection, AFlatParallelogramsFootIsTheGeneralInversionsAnswer) {
  ObPtr ob = Parallelogram();
  ASSERT_TRUE(ob);
  AG_SURFACE *srf = static_cast<AG_SURFACE *>(ob.get());
  // Points by their place (s, t) in the patch and their height over it
  // along the normal: inside, beyond each side and corner, on a side.
  const double U[3] = {4, 1, 2}, V[3] = {1.5, 3, -1}, A[3] = {1, -2, 0.5};
  double N[3] = {U[1] * V[2] - U[2] * V[1], U[2] * V[0] - U[0] * V[2], U[0] * V[1] - U[1] * V[0]};
  const double nl = sqrt(N[0] * N[0] + N[1] * N[1] + N[2] * N[2]);
  for (double &x : N) x /= nl;
  const struct {
    double s, t, h;
  } rows[] = {{0.3, 0.6, 0.0},  {0.3, 0.6, 2.5},  {0.5, 1.0, 0.0}, {-0.4, 0.5, 1.0}, {1.3, 0.2, -0.7},
              {0.7, -0.5, 0.3}, {0.1, 1.8, 0.0},  {-0.5, -0.5, 1.0}, {1.5, 1.2, 0.4}, {-0.2, 1.4, -2.0},
              {1.0, 0.0, 0.0},  {1e-13, 0.5, 0.1}};
  for (const auto &r : rows) {
    double P[3];
    for (int k = 0; k < 3; k++) P[k] = A[k] + r.s * U[k] + r.t * V[k] + r.h * N[k];
    double fast[2] = {0, 0}, general[2] = {0, 0};
    int status = 0;
    ASSERT_EQ(ag_pt_srf_param(srf, P, 0, fast), 0) << r.s << " " << r.t;
    ASSERT_EQ(ag_pt_on_bs_srf(srf, P, general, &status), 1);
    double F[3], G[3];
    ag_eval_srf_pt(fast[0], fast[1], srf, F);
    ag_eval_srf_pt(general[0], general[1], srf, G);
    const double dF = sqrt(ag_v_dist2(P, F, 3)), dG = sqrt(ag_v_dist2(P, G, 3));
    EXPECT_LE(dF, dG + 1e-12) << r.s << " " << r.t << " " << r.h;
    EXPECT_NEAR(fast[0], general[0], 1e-9) << r.s << " " << r.t << " " << r.h;
    EXPECT_NEAR(fast[1], general[1], 1e-9) << r.s << " " << r.t << " " << r.h;
    // Inside, the foot is the point's own place.
    if (r.s >= 0 && r.s <= 1 && r.t >= 0 && r.t <= 1) {
      EXPECT_NEAR(fast[0], 2 + 3 * r.s, 1e-12);
      EXPECT_NEAR(fast[1], -1 + 4 * r.t, 1e-12);
    }
  }
}

}  // namespace
