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

}  // namespace
