// The surface projection entry point's own rules (seams held shut during
// the local step, the seam choice, the global inversion, the pole report)
// on the plane z = 0 over [0, 1] x [0, 2], where the nearest point of the
// patch is the clamped foot.
#include <gtest/gtest.h>
#include <math.h>

#include <string>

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

TEST(SurfaceProjection, ACylindersFootIsTheGeneralInversionsAnswer) {
  // A whole cylinder on a slanted axis, and a quarter of one (its arcs
  // ruled, typed a cylinder) whose angle range leaves some points beside
  // it.  Points by the fraction a of the angle range, f along the rulings
  // (beyond either end too) and their distance off the surface (negative
  // inside).
  const double A[3] = {1, -2, 0.5}, B[3] = {3, 1, 4.5}, R = 2;
  int status = 0;
  AG_SURFACE *whole = ag_srf_cylinder(A, B, R, &status);
  ASSERT_NE(whole, nullptr);
  double axis[3], L = 0;
  for (int k = 0; k < 3; k++) axis[k] = B[k] - A[k];
  L = sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  for (double &x : axis) x /= L;
  const double W[3] = {3 / sqrt(13.0), -2 / sqrt(13.0), 0};  // across the axis
  AG_SPLINE *arc0 = ag_bs_arc(A, axis, R, W, 0, M_PI / 2, 3), *arc1 = ag_bs_arc(B, axis, R, W, 0, M_PI / 2, 3);
  ASSERT_TRUE(arc0 && arc1);
  AG_SURFACE *quarter = ag_srf_rul(arc0, arc1, 0, 0, 1);
  ag_db_bs(&arc0);
  ag_db_bs(&arc1);
  ASSERT_NE(quarter, nullptr);
  quarter->stype = AG_SRF_CYLINDER;
  ASSERT_EQ(ag_srf_type(whole), AG_SRF_CYLINDER);
  ASSERT_EQ(ag_srf_type(quarter), AG_SRF_CYLINDER);
  const struct {
    double a, f, off;
  } rows[] = {{0.3, 0.4, 0.0},  {0.3, 0.4, 1.5},   {0.3, 0.4, -1.2}, {0.7, 1.3, 0.5},  {0.55, -0.6, -0.5},
              {0.9, 0.5, 3.0},  {1e-7, 0.5, 0.2},  {0.2, 1.0, 0.0},  {0.2, 0.0, -0.3}, {-0.2, 0.5, 0.4},
              {1.3, 0.7, -0.4}, {1.9, 0.5, 0.1}};
  for (AG_SURFACE *srf : {whole, quarter}) {
    const double sweep = srf == whole ? 2 * M_PI : M_PI / 2;
    // The angle runs from the surface's first corner X round the axis
    // toward Y, the way its circles' parameter runs.
    const AG_CYL_DATA *cd = (const AG_CYL_DATA *)ag_srf_type_data(srf, nullptr);
    ASSERT_NE(cd, nullptr);
    double dom[4], P0[3], P1[3], X[3], Y[3], x0 = 0, y0 = 0;
    ag_srf_domain(srf, dom);
    const int along = cd->ruling == 1 ? 1 : 0;  // the circles' parameter
    ag_eval_srf_pt(dom[0], dom[1], srf, P0);
    double uv1[2] = {dom[0], dom[1]};
    uv1[along] += 1e-3 * (dom[along + 2] - dom[along]);
    ag_eval_srf_pt(uv1[0], uv1[1], srf, P1);
    double h0 = 0;
    for (int k = 0; k < 3; k++) h0 += (P0[k] - A[k]) * axis[k];
    for (int k = 0; k < 3; k++) {
      X[k] = P0[k] - A[k] - h0 * axis[k];
      x0 += X[k] * X[k];
    }
    for (double &x : X) x /= sqrt(x0);
    for (int k = 0; k < 3; k++) Y[k] = axis[(k + 1) % 3] * X[(k + 2) % 3] - axis[(k + 2) % 3] * X[(k + 1) % 3];
    for (int k = 0; k < 3; k++) y0 += (P1[k] - P0[k]) * Y[k];
    if (y0 < 0)
      for (double &y : Y) y = -y;
    for (const auto &r : rows) {
      const double th = r.a * sweep, h = r.f * L;
      double P[3];
      for (int k = 0; k < 3; k++)
        P[k] = A[k] + h * axis[k] + (R + r.off) * (cos(th) * X[k] + sin(th) * Y[k]);
      double fast[2] = {0, 0}, general[2] = {0, 0};
      int st = 0;
      ASSERT_EQ(ag_pt_srf_param(srf, P, 0, fast), 0) << r.a << " " << r.f;
      ASSERT_EQ(ag_pt_on_bs_srf(srf, P, general, &st), 1);
      double F[3], G[3];
      ag_eval_srf_pt(fast[0], fast[1], srf, F);
      ag_eval_srf_pt(general[0], general[1], srf, G);
      const double dF = sqrt(ag_v_dist2(P, F, 3)), dG = sqrt(ag_v_dist2(P, G, 3));
      const std::string what = std::string(srf == whole ? "whole " : "quarter ") + std::to_string(r.a) + " " +
                               std::to_string(r.f) + " " + std::to_string(r.off);
      EXPECT_LE(dF, dG + 1e-12) << what;
      EXPECT_LT(sqrt(ag_v_dist2(F, G, 3)), 1e-9) << what;
      // A start value on the far side changes nothing where the nearest
      // point has its closed form.
      if (srf == whole) {
        double local[2] = {dom[0] + 0.5 * (dom[2] - dom[0]), dom[1] + 0.5 * (dom[3] - dom[1])}, L3[3];
        local[along] = dom[along] + fmod(r.a + 0.5 + 10.0, 1.0) * (dom[along + 2] - dom[along]);
        ASSERT_EQ(ag_pt_srf_param(srf, P, 1, local), 0) << what;
        ag_eval_srf_pt(local[0], local[1], srf, L3);
        EXPECT_LT(sqrt(ag_v_dist2(L3, F, 3)), 1e-9) << what;
      }
      // Within the angle range the distance is that from the bounded
      // cylinder: off the surface, and past the rulings' ends.
      if (srf == whole || (r.a >= 0 && r.a <= 1)) {
        const double past = r.f < 0 ? -r.f * L : r.f > 1 ? (r.f - 1) * L : 0;
        EXPECT_NEAR(dF, hypot(r.off, past), 1e-12) << what;
      }
    }
  }
  ag_db_srf(&whole);
  ag_db_srf(&quarter);
}

}  // namespace
