/* test_ssx_cnor.cpp: contact candidates of analytic surface pairs: the
 * exact configurations (spheres on their line of centres, a sphere on a
 * plane, a torus cut through its axis, parallel cylinders), one
 * computation per run, the hand-out by patch rectangles, and for each of
 * the twelve pair workers on tilted placements: every candidate on both
 * surfaces and on one common normal, and every common normal that an
 * independent multi-start Newton on the distance's critical points finds
 * among the candidates. */
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <vector>

#include "ag/ag.h"
#include "ag_sbx_grid.h"
#include "analytic_fixtures.h"
#include "srf_fixtures.h"
#include "ssx_step_fixtures.h"
#include "xss_fixtures.h"

namespace {

/* A work record over two surfaces (no trees) for the dispatcher. */
struct CnorRun {
  SrfPtr a, b;
  AG_SSX_WORK w;
  int counter = 1, status = 0;
  CnorRun(const SrfSpec &sa, const SrfSpec &sb) : a(ReadSurface(sa)), b(ReadSurface(sb)) {
    memset(&w, 0, sizeof(w));
    w.srfA = a.get();
    w.srfB = b.get();
    w.tol = 2e-6;
    w.ftol = 1e-6;
  }
  ~CnorRun() { ag_db_xss_segs(&w); }
  std::vector<AG_SSX_PT *> Cands() {
    ag_cnor_dispatch(&w, &counter, &status);
    std::vector<AG_SSX_PT *> v;
    AG_SSX_PT *p = w.pclass ? w.pclass->pts : nullptr;
    if (p) do {
        v.push_back(p);
        p = p->next;
      } while (p != w.pclass->pts);
    return v;
  }
};

SrfSpec CnorPlane(double z, double half) {
  const double P00[3] = {-half, -half, z}, P10[3] = {half, -half, z}, P01[3] = {-half, half, z},
               P11[3] = {half, half, z};
  return QuadSpec(P00, P10, P01, P11, 1);
}
/* The plane x = 0 over y, z in [-h, h]. */
SrfSpec CnorWall(double h) {
  const double P00[3] = {0, -h, -h}, P10[3] = {0, h, -h}, P01[3] = {0, -h, h}, P11[3] = {0, h, h};
  return QuadSpec(P00, P10, P01, P11, 1);
}

TEST(SsxCnor, ExactConfigurations) {
  {  // Two unit spheres with centres 2 apart: four candidates on the line.
    CnorRun r(SphereSpec(1), Shifted(SphereSpec(1), 2, 0, 0));
    std::vector<AG_SSX_PT *> c = r.Cands();
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(c.size(), 4u);
    int inner = 0;
    for (AG_SSX_PT *p : c) {
      EXPECT_NEAR(p->P[1], 0, 1e-9);
      EXPECT_NEAR(p->P[2], 0, 1e-9);
      EXPECT_NEAR(p->Q[1], 0, 1e-9);
      if (p->offset < 1e-9) {
        inner++;
        EXPECT_NEAR(p->P[0], 1, 1e-9);
        EXPECT_EQ(p->same_dir, 0);
      }
    }
    EXPECT_EQ(inner, 1);
  }
  {  // A unit sphere (tilted: its poles off the touching point) on the
     // plane z = -1 facing it.
    const double P00[3] = {-3, -3, -1}, P10[3] = {3, -3, -1}, P01[3] = {-3, 3, -1},
                 P11[3] = {3, 3, -1};
    CnorRun r(TiltedX(SphereSpec(1), 0.5), QuadSpec(P00, P01, P10, P11, 1));
    std::vector<AG_SSX_PT *> c = r.Cands();
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(c.size(), 2u);
    int touch = 0;
    for (AG_SSX_PT *p : c)
      if (p->offset < 1e-9) {
        touch++;
        EXPECT_EQ(p->same_dir, 0);
        EXPECT_NEAR(p->P[2], -1, 1e-9);
      }
    EXPECT_EQ(touch, 1);
  }
  {  // A torus (R 2, r 0.5) cut by the plane x = 0 through its axis.
    CnorRun r(TorusSpec(2, 0.5), CnorWall(3));
    std::vector<AG_SSX_PT *> c = r.Cands();
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(c.size(), 4u);
    for (AG_SSX_PT *p : c) {
      EXPECT_NEAR(fabs(p->P[0]), p->offset, 1e-9);
      EXPECT_NEAR(ag_v_len(p->Q, 3), 0, 1e-9);
    }
  }
  {  // Parallel cylinder axes: none.
    CnorRun r(CylinderSpec(1, 2), Shifted(CylinderSpec(0.5, 2), 1.2, 0.3, 0));
    EXPECT_TRUE(r.Cands().empty());
    EXPECT_EQ(r.status, 0);
  }
}

TEST(SsxCnor, ComputedOnceAndHandedOutByRectangles) {
  // Two unit spheres touching at (0.928, 0.309, 0.206): the touching pair
  // lies in linked patches.
  SsxRun run(SphereSpec(1), Shifted(SphereSpec(1), 1.8566, 0.6189, 0.4126));
  ASSERT_TRUE(run.ok);
  int counter = 1;
  ag_cnor_dispatch(&run.w, &counter, &run.status);
  ASSERT_EQ(run.status, 0);
  ASSERT_NE(run.w.pclass, nullptr);
  EXPECT_EQ(run.w.pclass->mode, 1);
  const int after = counter;
  EXPECT_EQ(after, 1 + 4);
  ag_cnor_dispatch(&run.w, &counter, &run.status);
  EXPECT_EQ(counter, after);
  int handed = 0;
  for (AG_SBX_NODE *L = ag_sbx_first_leaf(run.w.treeA); L; L = ag_sbx_next_leaf(L))
    for (AG_SBX_LINK *l = L->links; l; l = l->next) {
      AG_SBX_PAIR *pair = ag_sbx_pair_find(&run.w, L->corner, l->partner->corner, nullptr);
      ASSERT_NE(pair, nullptr);
      AG_SSX_PT *ring = nullptr;
      const int n = ag_cnor_patch_pts(&run.w, pair, &ring, &counter, &run.status);
      double a[4], b[4];
      ag_sbx_bounds(L->corner, a);
      ag_sbx_bounds(l->partner->corner, b);
      int m = 0;
      AG_SSX_PT *p = ring;
      if (p) do {
          m++;
          EXPECT_TRUE(p->uvA[0] >= a[0] && p->uvA[0] <= a[1] && p->uvA[1] >= a[2] &&
                      p->uvA[1] <= a[3]);
          EXPECT_TRUE(p->uvB[0] >= b[0] && p->uvB[0] <= b[1] && p->uvB[1] >= b[2] &&
                      p->uvB[1] <= b[3]);
          p = p->next;
        } while (p != ring);
      EXPECT_EQ(m, n);
      handed += n;
      ag_db_sbx_ring(&ring);
    }
  EXPECT_EQ(counter, after);
  EXPECT_GE(handed, 1);
}

TEST(SsxCnor, CylinderDirectionsAndAxisRoots) {
  // Four unit vectors across D with the cone-axis component +-sin a.
  const double D[3] = {0.6, 0.0, 0.8}, sa = 0.3;
  double dirs[4][3];
  ASSERT_EQ(ag_cnor_cyl_dirs(D, dirs, sa), 4);
  for (int i = 0; i < 4; i++) {
    EXPECT_NEAR(ag_v_len(dirs[i], 3), 1.0, 1e-12) << i;
    EXPECT_NEAR(ag_v_dot(dirs[i], D, 3), 0.0, 1e-12) << i;
    EXPECT_NEAR(dirs[i][2], i < 2 ? sa : -sa, 1e-12) << i;
  }
  EXPECT_GT(ag_v_dist(dirs[0], dirs[1], 3), 1e-3);
  const double Dz[3] = {0, 0, 1};
  EXPECT_EQ(ag_cnor_cyl_dirs(Dz, dirs, sa), 0);  // along the cone's axis
  // The roots satisfy c^2 (X_h . V_h)^2 = V_z^2 |X_h|^2.
  const double P[3] = {0.4, -0.2, 0.3}, V[3] = {0.6, 0.64, 0.48}, c = 1.7;
  double X[2][3];
  const int n = ag_cnor_axis_roots(P, V, c, X);
  ASSERT_EQ(n, 2);
  for (int i = 0; i < n; i++) {
    const double xv = X[i][0] * V[0] + X[i][1] * V[1], xx = X[i][0] * X[i][0] + X[i][1] * X[i][1];
    EXPECT_NEAR(c * c * xv * xv, V[2] * V[2] * xx, 1e-12) << i;
  }
}

/* The critical points of |Q(uB, vB) - P(uA, vA)|^2 over both domains by
 * Newton from a grid of starts (central differences), kept when converged
 * inside with parallel normals: the pairs (P, Q). */
std::vector<std::vector<double>> CnorCritical(AG_SURFACE *A, AG_SURFACE *B) {
  double da[4], db[4];
  ag_srf_domain(A, da);
  ag_srf_domain(B, db);
  const double lo[4] = {da[0], da[1], db[0], db[1]}, hi[4] = {da[2], da[3], db[2], db[3]};
  auto F = [&](const double *x, double *f, double *P, double *Q) {
    double Pu[3], Pv[3], Qu[3], Qv[3], d[3];
    ag_eval_srf_d1(x[0], x[1], A, P, Pu, Pv);
    ag_eval_srf_d1(x[2], x[3], B, Q, Qu, Qv);
    ag_v_sub(Q, P, d, 3);
    f[0] = ag_v_dot(d, Pu, 3);
    f[1] = ag_v_dot(d, Pv, 3);
    f[2] = ag_v_dot(d, Qu, 3);
    f[3] = ag_v_dot(d, Qv, 3);
  };
  std::vector<std::vector<double>> out;
  const int g = 5;
  for (int s = 0; s < g * g * g * g; s++) {
    double x[4];
    for (int k = 0, r = s; k < 4; k++, r /= g) x[k] = lo[k] + (hi[k] - lo[k]) * (0.1 + 0.8 * (r % g) / (g - 1));
    bool ok = false;
    double P[3], Q[3], f[4];
    for (int it = 0; it < 40; it++) {
      F(x, f, P, Q);
      double J[4][5];
      for (int k = 0; k < 4; k++) {
        const double h = 1e-6 * (hi[k] - lo[k]);
        double xp[4], xm[4], fp[4], fm[4], tp[3], tq[3];
        memcpy(xp, x, sizeof(xp));
        memcpy(xm, x, sizeof(xm));
        xp[k] += h;
        xm[k] -= h;
        F(xp, fp, tp, tq);
        F(xm, fm, tp, tq);
        for (int i = 0; i < 4; i++) J[i][k] = (fp[i] - fm[i]) / (2 * h);
      }
      for (int i = 0; i < 4; i++) J[i][4] = -f[i];
      bool sing = false;
      for (int c = 0; c < 4 && !sing; c++) {
        int piv = c;
        for (int i = c + 1; i < 4; i++)
          if (fabs(J[i][c]) > fabs(J[piv][c])) piv = i;
        if (fabs(J[piv][c]) < 1e-14) sing = true;
        for (int k = 0; k < 5 && !sing; k++) std::swap(J[c][k], J[piv][k]);
        for (int i = 0; i < 4 && !sing; i++)
          if (i != c) {
            const double m = J[i][c] / J[c][c];
            for (int k = c; k < 5; k++) J[i][k] -= m * J[c][k];
          }
      }
      if (sing) break;
      double step = 0;
      for (int k = 0; k < 4; k++) {
        const double dx = J[k][4] / J[k][k];
        x[k] = fmin(hi[k], fmax(lo[k], x[k] + dx));
        step = fmax(step, fabs(dx));
      }
      if (step < 1e-13) {
        ok = true;
        break;
      }
    }
    if (!ok) continue;
    F(x, f, P, Q);
    double NA[3], NB[3], c[3];
    if (ag_eval_srf_nrm_d1(x[0], x[1], A, P, NA) < 0 || ag_eval_srf_nrm_d1(x[2], x[3], B, Q, NB) < 0)
      continue;
    ag_v_cross(NA, NB, c);
    if (ag_v_len(c, 3) > 1e-7) continue;  // a corner or edge of a domain
    bool inner = true;
    for (int k = 0; k < 4; k++) inner = inner && x[k] > lo[k] + 1e-6 && x[k] < hi[k] - 1e-6;
    if (!inner) continue;
    bool dup = false;
    for (auto &o : out) dup = dup || (ag_v_dist(o.data(), P, 3) < 1e-6 && ag_v_dist(o.data() + 3, Q, 3) < 1e-6);
    if (!dup) out.push_back({P[0], P[1], P[2], Q[0], Q[1], Q[2]});
  }
  return out;
}

TEST(SsxCnor, EveryWorkerFindsTheCommonNormals) {
  const double R1[9] = {0.8, -0.6, 0, 0.6, 0.8, 0, 0, 0, 1};
  const double T0[3] = {0, 0, 0};
  struct Case {
    const char *name;
    SrfSpec a, b;
  };
  std::vector<Case> cases = {
      {"torus/torus", TorusSpec(2, 0.5), Shifted(TiltedX(TorusSpec(1.5, 0.4), 0.7), 1.0, 0.5, 0.3)},
      {"torus/cylinder", TorusSpec(2, 0.5), Shifted(TiltedY(CylinderSpec(0.4, 4), 1.2), 0.3, 0.2, -1.0)},
      {"torus/cone", TorusSpec(2, 0.5), Shifted(TiltedX(ConeSpec(0.3, 1.0, 2), 0.5), 0.4, -0.2, -0.5)},
      {"torus/sphere", TorusSpec(2, 0.5), Shifted(SphereSpec(0.7), 2.4, 0.5, 0.6)},
      {"torus/plane", TorusSpec(2, 0.5), TiltedX(CnorPlane(0.2, 4), 0.4)},
      {"sphere/plane", SphereSpec(1), TiltedY(CnorPlane(0.3, 3), 0.5)},
      {"sphere/sphere", SphereSpec(1), Shifted(SphereSpec(0.8), 0.9, 0.7, 0.4)},
      {"sphere/cylinder", SphereSpec(1), Shifted(TiltedX(CylinderSpec(0.6, 4), 1.1), 0.3, 0.9, -1.5)},
      {"cylinder/cylinder", CylinderSpec(1, 3), Shifted(TiltedY(CylinderSpec(0.5, 4), 1.3), -1.5, 0.8, 1.5)},
      {"sphere/cone", SphereSpec(1), Shifted(TiltedX(ConeSpec(0.2, 1.2, 2), 0.9), 0.5, 0.6, -0.6)},
      {"cylinder/cone", Moved(CylinderSpec(0.6, 3), R1, T0), Shifted(TiltedX(ConeSpec(0.5, 1.0, 1.5), 0.8), 0.2, 1.0, 1.0)},
      {"cone/cone", ConeSpec(0.3, 1.0, 2), Shifted(TiltedX(ConeSpec(0.2, 0.9, 2), 1.2), 0.4, 0.3, 1.0)},
  };
  for (Case &c : cases) {
    CnorRun r(c.a, c.b);
    ASSERT_TRUE(r.a && r.b) << c.name;
    std::vector<AG_SSX_PT *> got = r.Cands();
    ASSERT_EQ(r.status, 0) << c.name;
    for (AG_SSX_PT *p : got) {
      double SA[3], SB[3];
      ag_eval_srf_pt(p->uvA[0], p->uvA[1], r.w.srfA, SA);
      ag_eval_srf_pt(p->uvB[0], p->uvB[1], r.w.srfB, SB);
      EXPECT_LT(ag_v_dist(SA, p->P, 3), 1e-9) << c.name;
      EXPECT_LT(ag_v_dist(SB, p->Q, 3), 1e-9) << c.name;
      double x[3], d[3];
      ag_v_cross(p->D1, p->D2, x);
      EXPECT_LT(ag_v_len(x, 3), 1e-9) << c.name;
      ag_v_sub(p->Q, p->P, d, 3);
      if (p->offset > 1e-9) {
        ag_v_cross(d, p->D1, x);
        EXPECT_LT(ag_v_len(x, 3) / ag_v_len(d, 3), 1e-9) << c.name;
      }
    }
    const std::vector<std::vector<double>> want = CnorCritical(r.w.srfA, r.w.srfB);
    EXPECT_GE(want.size(), 1u) << c.name;
    for (const auto &w : want) {
      bool found = false;
      for (AG_SSX_PT *p : got)
        found = found || (ag_v_dist(p->P, w.data(), 3) < 1e-6 && ag_v_dist(p->Q, w.data() + 3, 3) < 1e-6);
      EXPECT_TRUE(found) << c.name << ": common normal (" << w[0] << ", " << w[1] << ", " << w[2]
                         << ") - (" << w[3] << ", " << w[4] << ", " << w[5] << ") missed";
    }
  }
}

}  // namespace
