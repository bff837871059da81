// The surface projection entry point's own rules (seams held shut during
// the local step, the seam choice, the pole report) on the plane
// z = 0 over [0, 1] x [0, 2].
//
// TEST-ONLY FAKE: the surface point inversion it calls is not built yet.
// The two functions below stand in for it in this test program only, and
// are exact on that plane: the nearest point of the plane patch is the
// clamped foot.  They are not part of the kernel.
#include <gtest/gtest.h>
#include <math.h>

#include "ag/ag.h"
#include "ag_pt_srf.h"
#include "srf_fixtures.h"

namespace {

int fake_newton_calls = 0;
int fake_newton_answer = 1;
int fake_formu_seen = -1;

}  // namespace

int ag_pt_srf_newton(AG_SURFACE *srf, const double *P, double *u, double *v, double *dist,
                     double) {
  fake_newton_calls++;
  fake_formu_seen = srf->formu + srf->formv;
  if (!fake_newton_answer) return 0;
  *u = ag_clamp(P[0], 0.0, 1.0);
  *v = ag_clamp(P[1], 0.0, 2.0);
  *dist = fabs(P[2]);
  return 1;
}

int ag_pt_on_bs_srf(AG_SURFACE *, const double *P, double *uv, int *status) {
  *status = 0;
  if (P[2] > 100) return 0;  // a point the fake declines
  uv[0] = ag_clamp(P[0], 0.0, 1.0);
  uv[1] = ag_clamp(P[1], 0.0, 2.0);
  return 1;
}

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
  fake_newton_calls = 0;
  ASSERT_EQ(ag_pt_srf_param(srf, P, 3, uv), 0);
  EXPECT_EQ(fake_newton_calls, 1);
  EXPECT_EQ(fake_formu_seen, 0);  // the local step sees no seams
  EXPECT_EQ(srf->formu, 1);
  EXPECT_EQ(uv[0], 1.0);  // u 0 is far from 0.95: the other side of the seam
  EXPECT_EQ(uv[1], 0.0);
  // Without a start value there is no seam choice.
  uv[0] = 0.95;
  uv[1] = 0.1;
  ASSERT_EQ(ag_pt_srf_param(srf, P, -4, uv), 0);
  EXPECT_EQ(uv[0], 0.0);
  EXPECT_EQ(uv[1], 2.0);
  // A failed local step falls back on the global inversion.
  fake_newton_answer = 0;
  uv[0] = 0.95;
  uv[1] = 0.1;
  ASSERT_EQ(ag_pt_srf_param(srf, P, 1, uv), 0);
  EXPECT_EQ(uv[0], 1.0);
  const double far[3] = {0.5, 0.5, 1000};
  EXPECT_EQ(ag_pt_srf_param(srf, far, 1, uv), -1);
  fake_newton_answer = 1;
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

}  // namespace
