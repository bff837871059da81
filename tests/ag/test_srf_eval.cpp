// Tests of surface evaluation: exact shapes (a polynomial patch, a rational
// cylinder, a rational sphere octant), the span search and the quadrant
// rule at knot lines, one-sided derivatives against finite differences,
// output orders, normals at collapsed sides, power-form and bilinear
// patches, grid walkers and the parameter direction of a tangent.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <string>

#include "af_malloc_fail.h"
#include "ag_o_srf.h"
#include "srf_fixtures.h"

namespace {

const double kHalfRoot2 = 0.7071067811865476;

/* Quarter cylinder of radius 2 about z, height 3: rational quadratic in u,
 * linear in v, stored non-homogeneous (rat 1) or homogeneous (-1). */
SrfSpec Cylinder(int rat) {
  const double xy[3][2] = {{2, 0}, {2, 2}, {0, 2}};
  const double w[3] = {1, kHalfRoot2, 1};
  SrfSpec s = GridSpec(3, 2, 1, {0, 1}, {0, 1}, [&](int i, int j) {
    const double k = rat == -1 ? w[i] : 1.0;
    return std::vector<double>{xy[i][0] * k, xy[i][1] * k, 3.0 * j * k, w[i]};
  }, rat);
  return s;
}

/* The octant of the sphere of radius R as a surface of revolution: the
 * quarter meridian from the equator to the pole (v) revolved by a quarter
 * turn (u); homogeneous storage.  The pole row (v = 1) collapses. */
SrfSpec SphereOctant(double R) {
  const double c[3][2] = {{1, 0}, {1, 1}, {0, 1}};
  const double m[3][2] = {{R, 0}, {R, R}, {0, R}};
  const double w[3] = {1, kHalfRoot2, 1};
  SrfSpec s = GridSpec(3, 2, 2, {0, 1}, {0, 1}, [&](int i, int j) {
    const double W = w[i] * w[j];
    return std::vector<double>{m[j][0] * c[i][0] * W, m[j][0] * c[i][1] * W, m[j][1] * W, W};
  }, -1);
  s.polev = 2;
  return s;
}

/* Degree p in u and q in v with an interior knot of full multiplicity in
 * both directions (the surface is only C0 across both knot lines). */
SrfSpec KinkedSurface(int p, int q, int rat) {
  return GridSpec(3, p, q, {0, 1, 2}, {0, 0.5, 1.5}, [rat](int i, int j) {
    std::vector<double> P = {i + 0.3 * sin(1.7 * j + i), j + 0.2 * cos(i * j + 0.5),
                             0.4 * sin(0.9 * i + 1.3 * j) + 0.05 * i * j};
    if (rat) P.push_back(1.0 + 0.3 * ((i * 7 + j * 3) % 4) / 3.0);
    return P;
  }, rat, p, q);
}

TEST(SurfaceEval, PolynomialPatchIsExact) {
  SrfPtr s = ReadSurface(CubicPatchSpec());
  ASSERT_TRUE(s);
  for (double u : {0.0, 0.25, 0.5, 1.0}) {
    for (double v : {0.0, 0.4, 1.0}) {
      double P[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
      EXPECT_EQ(1, ag_eval_srf_d2(u, v, s.get(), P, Su, Sv, Suu, Suv, Svv));
      EXPECT_NEAR(u, P[0], 1e-15);
      EXPECT_NEAR(v, P[1], 1e-15);
      EXPECT_NEAR(u * u * v, P[2], 1e-15);
      EXPECT_NEAR(2 * u * v, Su[2], 1e-14);
      EXPECT_NEAR(u * u, Sv[2], 1e-14);
      EXPECT_NEAR(2 * v, Suu[2], 1e-13);
      EXPECT_NEAR(2 * u, Suv[2], 1e-13);
      EXPECT_NEAR(0.0, Svv[2], 1e-13);
      EXPECT_NEAR(1.0, Su[0], 1e-14);
      EXPECT_NEAR(1.0, Sv[1], 1e-14);
    }
  }
  // Just outside the domain the end span is extrapolated.
  double P[3];
  AG_SPOINT node = {nullptr, nullptr, nullptr, nullptr, P};
  EXPECT_EQ(0, ag_eval_srf(1.1, 0.5, 0, 0, s.get(), &node));
  EXPECT_NEAR(1.21 * 0.5, P[2], 1e-14);
  EXPECT_EQ(0, ag_eval_srf(-0.2, 0.5, 0, 0, s.get(), &node));
  EXPECT_NEAR(0.04 * 0.5, P[2], 1e-14);
  // The slot's third order: only Suuv = 2 is not zero.
  double D[10][3];
  double *out[10];
  for (int k = 0; k < 10; k++) out[k] = D[k];
  ASSERT_EQ(0, ag_eval2_side(0.3, 0.6, s.get(), 1, 3, out));
  EXPECT_NEAR(0.0, D[6][2], 1e-12);  // Suuu
  EXPECT_NEAR(2.0, D[7][2], 1e-12);  // Suuv
  EXPECT_NEAR(0.0, D[8][2], 1e-12);  // Suvv
  EXPECT_NEAR(0.0, D[9][2], 1e-12);  // Svvv
}

TEST(SurfaceEval, RationalCylinderLiesOnItsCircle) {
  for (int rat : {1, -1}) {
    SrfPtr s = ReadSurface(Cylinder(rat));
    ASSERT_TRUE(s) << rat;
    for (double u = 0; u <= 1.0; u += 0.125) {
      for (double v : {0.0, 0.5, 1.0}) {
        double P[3], Su[3], Sv[3];
        ag_eval_srf_d1(u, v, s.get(), P, Su, Sv);
        EXPECT_NEAR(2.0, hypot(P[0], P[1]), 1e-14) << rat;
        EXPECT_NEAR(3.0 * v, P[2], 1e-14);
        // The tangent is perpendicular to the radius.
        EXPECT_NEAR(0.0, P[0] * Su[0] + P[1] * Su[1], 1e-13);
        EXPECT_NEAR(3.0, Sv[2], 1e-13);
      }
    }
  }
}

TEST(SurfaceEval, SphereHasNormalCurvatureOneOverR) {
  const double R = 2.5;
  SrfPtr s = ReadSurface(SphereOctant(R));
  ASSERT_TRUE(s);
  AG_SP_ARRAY *grid = ag_bld_spa(3, 3, 3);
  ASSERT_TRUE(grid);
  for (double u : {0.1, 0.5, 0.8}) {
    for (double v : {0.2, 0.6}) {
      ASSERT_GE(ag_eval_srf(u, v, 2, 2, s.get(), grid->sp1), 0);
      EXPECT_NEAR(R, ag_v_len(grid->sp1->P, 3), 1e-13);
      for (double a = 0; a < 3.1; a += 0.5) {
        double k = 0;
        int status = 0;
        ASSERT_EQ(0, ag_ssx_tan_dir(cos(a), sin(a), 0, grid->sp1, &k, &status));
        EXPECT_NEAR(1.0 / R, fabs(k), 1e-12) << u << " " << v << " " << a;
      }
      double uv[2] = {u, v}, out = 0;
      int status = 0;
      const double d[3] = {0.3, -0.2, 0.9};
      ag_srf_isect_dir(uv, d, 0, 0, s.get(), &out, &status);
      EXPECT_EQ(0, status);
      EXPECT_NEAR(1.0 / R, fabs(out), 1e-12);
    }
  }
  AG_OB *ob = grid;
  ag_ob_delete(&ob);
}

TEST(SurfaceEval, SpanSearchAtKnotLines) {
  SrfPtr s = ReadSurface(KinkedSurface(3, 2, 0));
  ASSERT_TRUE(s);
  // Located from below, a parameter on the knot keeps the lower span; from
  // above it lands in the span that starts there.
  EXPECT_EQ(1, ag_find_srf_span(0.5, 0.2, s.get()));
  EXPECT_EQ(1, ag_find_srf_span(1.0, 0.2, s.get()));
  EXPECT_EQ(0.0, *s->node->u);
  EXPECT_EQ(1, ag_find_srf_span(1.5, 0.2, s.get()));
  EXPECT_EQ(1, ag_find_srf_span(1.0, 0.2, s.get()));
  EXPECT_EQ(1.0, *s->node->u);
  // Outside: the nearest span, result 0.
  EXPECT_EQ(0, ag_find_srf_span(2.5, -1.0, s.get()));
  EXPECT_EQ(1.0, *s->node->u);
  EXPECT_EQ(0.0, *s->node->v);
  // Stepping across the knot line u = 1 towards smaller u.
  ag_find_srf_span(1.5, 0.2, s.get());
  EXPECT_EQ(1, ag_srf_span_step(1.0, 0.2, -1.0, 0.0, s.get()));
  EXPECT_EQ(0.0, *s->node->u);
  EXPECT_EQ(0, ag_srf_span_step(0.0, 0.2, -1.0, 0.0, s.get()));
}

TEST(SurfaceEval, QuadrantRuleOnKnotLines) {
  SrfPtr s = ReadSurface(KinkedSurface(3, 2, 0));
  ASSERT_TRUE(s);
  const struct {
    int quadrant;
    double u_span, v_span;
  } rows[] = {{1, 1.0, 0.5}, {2, 0.0, 0.5}, {3, 0.0, 0.0}, {4, 1.0, 0.0}};
  for (const auto &r : rows) {
    double P[3];
    double *out[1] = {P};
    s->node = nullptr;
    ASSERT_EQ(0, ag_eval2_side(1.0, 0.5, s.get(), r.quadrant, 0, out));
    EXPECT_EQ(r.u_span, *s->node->u) << r.quadrant;
    EXPECT_EQ(r.v_span, *s->node->v) << r.quadrant;
  }
  // On the first knot of a closed direction quadrant 2 takes the last span,
  // a period further on.
  SrfSpec spec = KinkedSurface(3, 2, 0);
  spec.formu = 1;
  SrfPtr c = ReadSurface(spec);
  ASSERT_TRUE(c);
  double P[3], Q[3];
  double *out[1] = {P};
  ASSERT_EQ(0, ag_eval2_side(0.0, 0.3, c.get(), 2, 0, out));
  EXPECT_EQ(1.0, *c->node->u);
  ag_eval_srf_pt(2.0, 0.3, s.get(), Q);
  for (int k = 0; k < 3; k++) EXPECT_NEAR(Q[k], P[k], 1e-14);
  // A closed direction wraps: a quarter period before the start is a
  // quarter period before the end.
  ag_eval_srf_pt(-0.5, 0.3, c.get(), P);
  ag_eval_srf_pt(1.5, 0.3, c.get(), Q);
  for (int k = 0; k < 3; k++) EXPECT_EQ(Q[k], P[k]);
}

/* One-sided second-order differences of S along (du, dv) at (u, v). */
void OneSided(AG_SURFACE *s, double u, double v, double du, double dv, double *D) {
  const double h = 1e-5;
  double P0[3], P1[3], P2[3];
  ag_eval_srf_pt(u, v, s, P0);
  ag_eval_srf_pt(u + du * h, v + dv * h, s, P1);
  ag_eval_srf_pt(u + 2 * du * h, v + 2 * dv * h, s, P2);
  const double sign = du + dv;  // +1 or -1
  for (int k = 0; k < 3; k++) D[k] = sign * (-3 * P0[k] + 4 * P1[k] - P2[k]) / (2 * h);
}

TEST(SurfaceEval, QuadrantsGiveOneSidedDerivatives) {
  for (int rat : {0, 1}) {
    for (int p = 1; p <= 5; p++) {
      SrfPtr s = ReadSurface(KinkedSurface(p, p == 1 ? 1 : 2, rat));
      ASSERT_TRUE(s) << p;
      for (int q = 1; q <= 4; q++) {
        const double su = (q == 1 || q == 4) ? 1 : -1, sv = q <= 2 ? 1 : -1;
        double P[3], Su[3], Sv[3];
        double *out[3] = {P, Su, Sv};
        ASSERT_EQ(0, ag_eval2_side(1.0, 0.5, s.get(), q, 1, out));
        double Du[3], Dv[3];
        OneSided(s.get(), 1.0, 0.5, su, 0, Du);
        OneSided(s.get(), 1.0, 0.5, 0, sv, Dv);
        for (int k = 0; k < 3; k++) {
          EXPECT_NEAR(Du[k], Su[k], 1e-6 * (1 + fabs(Su[k]))) << rat << p << q;
          EXPECT_NEAR(Dv[k], Sv[k], 1e-6 * (1 + fabs(Sv[k]))) << rat << p << q;
        }
      }
    }
  }
}

TEST(SurfaceEval, NothingAllocatesPerCall) {
  SrfPtr s = ReadSurface(KinkedSurface(3, 3, 1));
  ASSERT_TRUE(s);
  double P[3], Su[3], Sv[3], N[3], D[6][3];
  double *out[6] = {D[0], D[1], D[2], D[3], D[4], D[5]};
  // The work arrays grow once, at the first call that needs them (the
  // fixed-degree cores need none).
  ag_eval_srf_d1(0.3, 0.3, s.get(), P, Su, Sv);
  ag_eval2_1(0.3, 0.3, s.get(), P, Su, Sv);
  ag_eval2_side(0.3, 0.3, s.get(), 3, 2, out);
  ag_eval_srf_nrm(0.3, 0.3, s.get(), N);
  MallocFailure count(1 << 30);
  for (double u = -0.1; u <= 2.1; u += 0.05)
    for (double v = -0.1; v <= 1.6; v += 0.05) {
      ag_eval_srf_d1(u, v, s.get(), P, Su, Sv);
      ag_eval2_1(v, u, s.get(), P, Su, Sv);
      ag_eval2_side(u, v, s.get(), 3, 2, out);
      ag_eval_srf_nrm(u, v, s.get(), N);
    }
  EXPECT_EQ(0, count.calls());
}

TEST(SurfaceEval, FixedBoundCoresMatchTheGeneralLoopsBitForBit) {
  // Polynomial and rational (weights applied or not) 3-D surfaces of
  // every degree pair up to 3, with simple and with full-multiplicity
  // interior knots: on a lattice that hits the knot lines, the domain
  // sides and beyond, in both walk directions, the fast cores (through
  // ag_eval_srf_d1 and ag_eval_srf_pt) give exactly the general loops'
  // values at the same span.
  const double us[] = {-0.2, 0.0, 0.3, 0.5, 0.99, 1.0, 1.0 + 1e-15, 1.7, 2.0, 2.3};
  const double vs[] = {-0.1, 0.0, 0.2, 0.5, 0.5 - 1e-16, 1.0, 1.5, 1.6};
  for (int rat : {0, 1, -1})
  for (int mult = 0; mult < 2; mult++)
    for (int p = 1; p <= 3; p++)
      for (int q = 1; q <= 3; q++) {
        SrfPtr s = ReadSurface(mult ? KinkedSurface(p, q, rat)
                                    : GridSpec(3, p, q, {0, 1, 2}, {0, 0.5, 1.5},
                                               [rat](int i, int j) {
                                                 std::vector<double> P{
                                                     i + 0.3 * sin(1.1 * j + i), j - 0.1 * i,
                                                     cos(0.7 * i + 1.9 * j)};
                                                 if (rat) P.push_back(0.6 + 0.25 * ((i + 2 * j) % 3));
                                                 return P;
                                               }, rat));
        ASSERT_TRUE(s) << p << q << " rat " << rat;
        for (int pass = 0; pass < 2; pass++)
          for (int a = 0; a < 10; a++)
            for (int b = 0; b < 8; b++) {
              const double u = us[pass ? 9 - a : a], v = vs[pass ? 7 - b : b];
              double P[3], Su[3], Sv[3], Q[3][3], R[3];
              const int r = ag_eval_srf_d1(u, v, s.get(), P, Su, Sv);
              AG_SNODE *at = s->node;
              double *plain[3] = {Q[0], Q[1], Q[2]};
              ASSERT_EQ(ag_eval_srf_core_plain(u, v, 1, 1, s.get(), plain), 0);
              EXPECT_EQ(s->node, at);
              const int r0 = ag_eval_srf_pt(u, v, s.get(), R);
              EXPECT_EQ(r, r0);
              for (int c = 0; c < 3; c++) {
                EXPECT_EQ(P[c], Q[0][c]) << p << q << " " << u << " " << v << " rat " << rat;
                EXPECT_EQ(Su[c], Q[1][c]) << p << q << " " << u << " " << v << " rat " << rat;
                EXPECT_EQ(Sv[c], Q[2][c]) << p << q << " " << u << " " << v << " rat " << rat;
                EXPECT_EQ(R[c], Q[0][c]) << p << q << " " << u << " " << v << " rat " << rat;
              }
              if (HasFailure()) return;
            }
      }
}

/* Point and first partials over a lattice of the domain (and a little
 * beyond), v inner so that consecutive calls stay in one span, starting
 * at the domain's lower corner. */
std::vector<double> SweepD1(AG_SURFACE *s) {
  double ur[2], vr[2];
  std::vector<double> out;
  if (ag_srf_get_domain(s, ur, vr) != 0) return out;
  for (int a = -1; a <= 24; a++)
    for (int b = -1; b <= 24; b++) {
      const double u = ur[0] + (ur[1] - ur[0]) * a / 23.0;
      const double v = vr[0] + (vr[1] - vr[0]) * b / 23.0;
      double P[3], Su[3], Sv[3];
      out.push_back(ag_eval_srf_d1(u, v, s, P, Su, Sv));
      out.insert(out.end(), {P[0], P[1], P[2], Su[0], Su[1], Su[2], Sv[0], Sv[1], Sv[2]});
    }
  return out;
}

/* Sweeps a surface whose net is kept at (u, v) when the edit comes, and a
 * fresh one given the same edit, and reports the first value whose bits
 * differ.  *before and *edited receive the warm surface's sweeps. */
void ExpectKeptNetSeesEdit(const SrfSpec &spec, double u, double v,
                           const std::function<void(AG_SURFACE *)> &apply,
                           const std::string &what, std::vector<double> *before,
                           std::vector<double> *edited) {
  SrfPtr warm = ReadSurface(spec);
  ASSERT_TRUE(warm);
  *before = SweepD1(warm.get());
  double P[3], Su[3], Sv[3];
  ag_eval_srf_d1(u, v, warm.get(), P, Su, Sv);
  ag_eval_srf_d1(u, v, warm.get(), P, Su, Sv);
  apply(warm.get());
  *edited = SweepD1(warm.get());
  SrfPtr fresh = ReadSurface(spec);
  ASSERT_TRUE(fresh);
  apply(fresh.get());
  const std::vector<double> want = SweepD1(fresh.get());
  ASSERT_EQ(want.size(), edited->size()) << what;
  for (size_t k = 0; k < want.size(); k++)
    if (memcmp(&want[k], &(*edited)[k], sizeof(double)) != 0) {
      ADD_FAILURE() << what << " at " << k << ": " << (*edited)[k] << " for " << want[k];
      break;
    }
}

TEST(SurfaceEval, KeptNetFollowsEveryGridEdit) {
  // The fast core keeps the control-point and knot addresses of the span
  // it gathered last.  Warm a surface so that its net is kept at the
  // cursor the next sweep starts from, edit it, and evaluate: the values
  // must be bit for bit those of a fresh surface given the same edit.
  const double shift[3] = {0.5, -1.25, 2.0};
  double m[4][4] = {{0.8, -0.6, 0, 1}, {0.6, 0.8, 0, -2}, {0, 0, 1.5, 0.25}, {0, 0, 0, 1}};
  double *rows[4] = {m[0], m[1], m[2], m[3]};
  struct Edit {
    const char *name;
    std::function<void(AG_SURFACE *)> apply;
  };
  const Edit edits[] = {
      {"rev_u", [](AG_SURFACE *s) { ag_srf_rev_u(s); }},
      {"rev_v", [](AG_SURFACE *s) { ag_srf_rev_v(s); }},
      {"transpose", [](AG_SURFACE *s) { ag_srf_transpose(s); }},
      {"reparam_u", [](AG_SURFACE *s) { ASSERT_EQ(1, ag_srf_reparam_u(s, 2.0, 2.5)); }},
      {"shift_v", [](AG_SURFACE *s) { ASSERT_EQ(1, ag_srf_shift_v(-0.75, s)); }},
      {"translate", [&](AG_SURFACE *s) { ASSERT_EQ(0, ag_translate(s, shift)); }},
      {"transform", [&](AG_SURFACE *s) { ASSERT_EQ(0, ag_transform(s, rows)); }},
      {"moved point", [](AG_SURFACE *s) { s->node->Pw[1] += 0.375; }},
      {"make_rat", [](AG_SURFACE *s) { ASSERT_EQ(0, ag_srf_make_rat(s)); }},
      {"to_homog", [](AG_SURFACE *s) {
         ASSERT_EQ(0, ag_srf_make_rat(s));
         ag_srf_to_homog(s);
       }},
  };
  const auto spec = [](int p, int q, double skew) {
    return GridSpec(3, p, q, {0, 1, 2.5}, {0, 0.5, 1.5, 1.75}, [skew](int i, int j) {
      return std::vector<double>{i + 0.3 * sin(1.1 * j + i) + skew, j - 0.1 * i * i,
                                 cos(0.7 * i + 1.9 * j) + skew * j};
    });
  };
  const int degrees[][2] = {{3, 3}, {2, 3}, {1, 1}};
  for (const auto &d : degrees)
    for (const Edit &e : edits) {
      std::vector<double> before, edited;
      ExpectKeptNetSeesEdit(spec(d[0], d[1], 0.0), -1.0, -1.0, e.apply,
                            std::string(e.name) + " " + std::to_string(d[0]) + std::to_string(d[1]),
                            &before, &edited);
      if (strcmp(e.name, "make_rat") && strcmp(e.name, "to_homog")) {
        EXPECT_NE(before, edited) << e.name;
      }
    }
  // A surface freed while its net is kept, and another read (possibly
  // into the same memory) and evaluated at once.
  for (const auto &d : degrees) {
    SrfPtr a = ReadSurface(spec(d[0], d[1], 0.0));
    ASSERT_TRUE(a);
    SweepD1(a.get());
    a.reset();
    SrfPtr b = ReadSurface(spec(d[0], d[1], 0.5));
    ASSERT_TRUE(b);
    const std::vector<double> got = SweepD1(b.get());
    SrfPtr c = ReadSurface(spec(d[0], d[1], 0.5));
    ASSERT_TRUE(c);
    b.reset();
    EXPECT_EQ(SweepD1(c.get()), got) << d[0] << d[1];
  }
}

TEST(SurfaceEval, KeptNetFollowsTheInPlaceKnotAndDomainEdits) {
  // The in-place edits free knot doubles and whole node columns while the
  // surface and its cursor stay: a net kept at node0 before the edit holds
  // their addresses, so each edit must count as a grid change.  Values
  // after it are bit for bit those of a fresh surface given the same edit
  // (and the sanitizers catch a read of what the edit freed).
  struct Edit {
    const char *name;
    std::function<void(AG_SURFACE *)> apply;
  };
  const Edit edits[] = {
      {"kn_remove", [](AG_SURFACE *s) {
         s->node = s->node0->unext;  // the interior knot 1
         int status = -1;
         ag_srf_kn_remove(s, 0, -1, &status);
         ASSERT_EQ(0, status);
       }},
      {"clamp_u", [](AG_SURFACE *s) { ag_srf_clamp_u(0.25, 2.25, s); }},
      {"clamp_v", [](AG_SURFACE *s) { ag_srf_clamp_v(0.25, 1.625, s); }},
      {"subrect", [](AG_SURFACE *s) {
         const double uv0[2] = {0.25, 0.25}, uv1[2] = {2.25, 1.625};
         ag_srf_subrect(uv0, uv1, s);
       }},
  };
  const auto spec = [](int p, int q) {
    return GridSpec(3, p, q, {0, 1, 2.5}, {0, 0.5, 1.5, 1.75}, [](int i, int j) {
      return std::vector<double>{i + 0.3 * sin(1.1 * j + i), j - 0.1 * i * i,
                                 cos(0.7 * i + 1.9 * j)};
    });
  };
  const int degrees[][2] = {{3, 3}, {2, 3}, {2, 2}};
  for (const auto &d : degrees)
    for (const Edit &e : edits) {
      std::vector<double> before, edited;
      ExpectKeptNetSeesEdit(spec(d[0], d[1]), 0.1, 0.1, e.apply,
                            std::string(e.name) + " " + std::to_string(d[0]) + std::to_string(d[1]),
                            &before, &edited);
      EXPECT_NE(before, edited) << e.name;
    }
}

TEST(SurfaceEval, SlotIndexGivesTheWalksNode) {
  // Searched twice in a row, a surface's eval slot takes a kept index of
  // its grid instead of walking.  From each cursor the slot leaves, it must
  // stand (quadrant 1) on the very node the walk from that cursor reaches,
  // and in every quadrant give the bits of a twin surface that never keeps
  // an index (each of its searches follows one of a third surface): on
  // knot lines, outside the domain and at NaN, with repeated knots (no
  // index) too, and across edits between searches: a knot value moved in
  // place, a reparametrisation, a clamp that remakes the grid.
  const auto point = [](int i, int j) {
    return std::vector<double>{i + 0.3 * sin(1.1 * j + i), j - 0.1 * i * i, cos(0.7 * i + 1.9 * j)};
  };
  const SrfSpec specs[] = {GridSpec(3, 3, 3, {0, 1, 2, 2.5}, {0, 0.5, 1.5, 1.75}, point),
                           GridSpec(3, 1, 2, {0, 0.5, 1, 2.5}, {0, 1, 1.75}, point),
                           KinkedSurface(2, 3, 0)};
  const double us[] = {-0.3, 0.0, 0.5, 1.0, 1.0 + 1e-12, 1.0 - 1e-12, 1.7, 2.0, 2.5, 2.7, NAN};
  const double vs[] = {-0.2, 0.0, 0.5, 0.5 + 1e-12, 1.0, 1.5, 1.75, 1.9, NAN};
  std::vector<std::array<double, 3>> calls;
  for (double u : us)
    for (double v : vs)
      for (int q = 1; q <= 4; q++) calls.push_back({u, v, (double)q});
  std::mt19937_64 rng(41);
  std::shuffle(calls.begin(), calls.end(), rng);
  const std::function<void(AG_SURFACE *)> edits[] = {
      [](AG_SURFACE *) {},
      [](AG_SURFACE *s) { *s->node0->unext->u += 0.125; },
      [](AG_SURFACE *s) { ag_srf_reparam_v(s, -1.0, 2.0); },
      [](AG_SURFACE *s) { ag_srf_clamp_u(0.25, 2.25, s); }};
  for (size_t k = 0; k < sizeof(specs) / sizeof(specs[0]); k++) {
    SrfPtr a = ReadSurface(specs[k]), b = ReadSurface(specs[k]), c = ReadSurface(specs[k]);
    ASSERT_TRUE(a && b && c);
    for (const auto &edit : edits) {
      edit(a.get());
      edit(b.get());
      std::vector<double> got;
      for (const auto &x : calls) {
        // Zeroed: at NaN the slot fails and leaves them as they were.
        double P[3] = {}, Su[3] = {}, Sv[3] = {};
        double *out[3] = {P, Su, Sv};
        AG_SNODE *from = a->node;
        got.push_back(ag_eval2_side(x[0], x[1], a.get(), (int)x[2], 1, out));
        got.insert(got.end(), {*a->node->u, *a->node->v});
        got.insert(got.end(), {P[0], P[1], P[2], Su[0], Su[1], Su[2], Sv[0], Sv[1], Sv[2]});
        if (x[2] == 1) {
          AG_SNODE *at = a->node;
          a->node = from;
          EXPECT_EQ(ag_srf_slot_walk(a.get(), x[0], x[1]), at) << k << " " << x[0] << " " << x[1];
          a->node = at;
        }
      }
      std::vector<double> want;
      for (const auto &x : calls) {
        double P[3] = {}, Su[3] = {}, Sv[3] = {}, Q[3];
        double *out[3] = {P, Su, Sv};
        ag_eval2_0(0.5, 0.5, c.get(), Q);
        want.push_back(ag_eval2_side(x[0], x[1], b.get(), (int)x[2], 1, out));
        want.insert(want.end(), {*b->node->u, *b->node->v});
        want.insert(want.end(), {P[0], P[1], P[2], Su[0], Su[1], Su[2], Sv[0], Sv[1], Sv[2]});
      }
      ASSERT_EQ(got.size(), want.size());
      EXPECT_EQ(0, memcmp(got.data(), want.data(), got.size() * sizeof(double))) << k;
      if (HasFailure()) return;
    }
  }
}

TEST(SurfaceEval, OutputOrders) {
  SrfPtr s = ReadSurface(KinkedSurface(3, 3, 1));
  ASSERT_TRUE(s);
  // n = 2 through the slot: S, Su, Sv, Suu, Suv, Svv.
  double D[6][3], E[6][3];
  double *out[6];
  for (int k = 0; k < 6; k++) out[k] = D[k];
  ASSERT_EQ(0, ag_eval2_side(0.7, 0.3, s.get(), 1, 2, out));
  ag_eval_srf_d2(0.7, 0.3, s.get(), E[0], E[1], E[2], E[3], E[4], E[5]);
  for (int k = 0; k < 6; k++)
    for (int c = 0; c < 3; c++) EXPECT_EQ(E[k][c], D[k][c]) << k;
  // Orders (1,1) into a 3 x 3 grid fill exactly three nodes.
  AG_SP_ARRAY *grid = ag_bld_spa(3, 3, 3);
  ASSERT_TRUE(grid);
  for (AG_SPOINT *r = grid->sp1; r; r = r->vnext)
    for (AG_SPOINT *x = r; x; x = x->unext) x->P[0] = 7.0;
  ag_eval_srf(0.7, 0.3, 1, 1, s.get(), grid->sp1);
  int changed = 0;
  for (AG_SPOINT *r = grid->sp1; r; r = r->vnext)
    for (AG_SPOINT *x = r; x; x = x->unext) changed += x->P[0] != 7.0;
  EXPECT_EQ(3, changed);
  EXPECT_EQ(7.0, grid->sp1->unext->vnext->P[0]);
  AG_OB *ob = grid;
  ag_ob_delete(&ob);
  // Orders above the degree of a polynomial surface are exact zeros, and
  // rational orders above 4 follow the same quotient rule as the others.
  SrfPtr b = ReadSurface(GridSpec(3, 1, 1, {0, 1}, {0, 1}, [](int i, int j) {
    return std::vector<double>{(double)i, (double)j, (double)(i * j)};
  }));
  ASSERT_TRUE(b);
  double P[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
  ag_eval_srf_d2(0.3, 0.6, b.get(), P, Su, Sv, Suu, Suv, Svv);
  for (int c = 0; c < 3; c++) {
    EXPECT_EQ(0.0, Suu[c]);
    EXPECT_EQ(0.0, Svv[c]);
  }
  EXPECT_EQ(1.0, Suv[2]);
}

TEST(SurfaceEval, HighRationalOrdersAreNotHomogeneous) {
  // A rational cubic cylinder-like patch: the fifth u-derivative of the
  // rational surface is not the homogeneous one, and it agrees with a
  // difference of fourth derivatives.
  SrfPtr s = ReadSurface(KinkedSurface(3, 2, 1));
  ASSERT_TRUE(s);
  const int n = 5;
  double D[21][3], E[21][3];
  double *out[21], *out2[21];
  for (int k = 0; k < 21; k++) out[k] = D[k], out2[k] = E[k];
  const double u = 0.4, v = 0.2, h = 1e-4;
  ASSERT_EQ(0, ag_eval2_side(u, v, s.get(), 1, n, out));
  ASSERT_EQ(0, ag_eval2_side(u + h, v, s.get(), 1, n, out2));
  // Fourth-order u derivative is entry 10; fifth is entry 15.
  for (int c = 0; c < 3; c++)
    EXPECT_NEAR((E[10][c] - D[10][c]) / h, D[15][c], 1e-2 * (1 + fabs(D[15][c])));
}

TEST(SurfaceEval, CollapsedSideNormal) {
  // S(u, v) = v A(u): the row v = 0 collapses to the origin; every normal
  // points along A' x A.
  SrfSpec spec = GridSpec(3, 3, 3, {0, 1}, {0, 1}, [](int i, int j) {
    return std::vector<double>{j / 3.0 * (i - 1.5), j / 3.0, j / 3.0 * 0.2 * i * i};
  });
  spec.polev = 1;
  SrfPtr s = ReadSurface(spec);
  ASSERT_TRUE(s);
  double N0[3], N1[3];
  EXPECT_EQ(0, ag_eval_srf_nrm(0.4, 0.5, s.get(), N1));
  EXPECT_GE(ag_eval_srf_nrm(0.4, 0.0, s.get(), N0), 0);
  for (int k = 0; k < 3; k++) EXPECT_NEAR(N1[k], N0[k], 1e-12);
  // Without the pole flag the cross product vanishes.
  s->polev = 0;
  EXPECT_EQ(-1, ag_eval_srf_nrm(0.4, 0.0, s.get(), N0));
  EXPECT_EQ(0.0, ag_v_len(N0, 3));
  double P[3];
  s->polev = 1;
  EXPECT_EQ(0, ag_srf_mid_nrm(s.get(), P, N0));
  ag_eval_srf_nrm(0.5, 0.5, s.get(), N1);
  for (int k = 0; k < 3; k++) EXPECT_EQ(N1[k], N0[k]);
}

TEST(SurfaceEval, PowerFormPatch) {
  // c(i, j) for s^i t^j on the domain [1, 3] x [0, 2]; stype 101.
  auto c = [](int i, int j, int k) { return 0.5 * (i + 1) * (k + 1) - 0.25 * j * (i + k) + 0.1 * i * j; };
  for (int rat : {0, 1}) {
    SrfSpec spec = GridSpec(3, 2, 2, {1, 3}, {0, 2}, [&](int i, int j) {
      std::vector<double> p = {c(i, j, 0), c(i, j, 1), c(i, j, 2)};
      if (rat) p.push_back(i == 0 && j == 0 ? 1.0 : 0.1 * (i + j));
      return p;
    }, rat ? -1 : 0);
    spec.stype = AG_POWER;
    SrfPtr s = ReadSurface(spec);
    ASSERT_TRUE(s);
    const double u = 2.2, v = 0.5, st = (u - 1) / 2, tt = v / 2;
    double A[3] = {0, 0, 0}, W = rat ? 0 : 1, Au[3] = {0, 0, 0};
    for (int i = 0; i <= 2; i++)
      for (int j = 0; j <= 2; j++) {
        const double m = pow(st, i) * pow(tt, j);
        for (int k = 0; k < 3; k++) A[k] += c(i, j, k) * m;
        for (int k = 0; k < 3; k++) Au[k] += i ? c(i, j, k) * i * pow(st, i - 1) * pow(tt, j) / 2 : 0;
        if (rat) W += (i == 0 && j == 0 ? 1.0 : 0.1 * (i + j)) * m;
      }
    double P[3], Su[3], Sv[3];
    double *D[3] = {P, Su, Sv};
    ASSERT_EQ(0, ag_eval_srf_span(u, v, 1, 1, s.get(), D));
    for (int k = 0; k < 3; k++) EXPECT_NEAR(A[k] / W, P[k], 1e-13) << rat;
    if (!rat) {
      for (int k = 0; k < 3; k++) EXPECT_NEAR(Au[k], Su[k], 1e-13);
    }
    if (rat) {
      // Su against a central difference.
      double Pa[3], Pb[3];
      double *Da[1] = {Pa}, *Db[1] = {Pb};
      ag_eval_srf_span(u + 1e-6, v, 0, 0, s.get(), Da);
      ag_eval_srf_span(u - 1e-6, v, 0, 0, s.get(), Db);
      for (int k = 0; k < 3; k++) EXPECT_NEAR((Pa[k] - Pb[k]) / 2e-6, Su[k], 1e-7);
    }
  }
}

TEST(SurfaceEval, BilinearQuad) {
  SrfSpec spec = GridSpec(3, 1, 1, {0, 2}, {1, 2}, [](int i, int j) {
    return std::vector<double>{3.0 * i + 0.5 * j, 2.0 * j, 0.0};
  });
  spec.stype = AG_SRF_PLNQUAD;
  SrfPtr s = ReadSurface(spec);
  ASSERT_TRUE(s);
  ASSERT_TRUE(ag_srf_is_plane_quad(s.get()));
  double P[3];
  EXPECT_EQ(1, ag_eval_plnquad_pt(1.0, 1.5, s.get(), P));
  EXPECT_NEAR(1.75, P[0], 1e-15);
  EXPECT_NEAR(1.0, P[1], 1e-15);
  EXPECT_EQ(0, ag_eval_plnquad_pt(2.5, 1.5, s.get(), P));
  EXPECT_EQ(1, ag_eval_srf_pt(1.0, 1.5, s.get(), P));
}

TEST(SurfaceGrid, Walkers) {
  SrfPtr s = ReadSurface(KinkedSurface(3, 2, 0));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->node0, ag_snode_at(s.get(), 0, 0));
  EXPECT_EQ(s->noden, ag_snode_at(s.get(), s->nu, s->nv));
  EXPECT_EQ(nullptr, ag_snode_at(s.get(), -s->mu, 0));
  EXPECT_EQ(nullptr, ag_snode_at(s.get(), 0, s->mv + s->nv));
  AG_SNODE *far = ag_snode_far(s.get());
  EXPECT_EQ(nullptr, far->unext);
  EXPECT_EQ(nullptr, far->vnext);
  EXPECT_EQ(far, ag_snode_corner(s.get(), 3, 3));
  EXPECT_EQ(s->node0, ag_snode_corner(s.get(), 1, 1));
  EXPECT_EQ(s->noden, ag_snode_corner(s.get(), 2, 2));
  // The next span of positive length after node0 starts at knot 1, the
  // last node of its run; after that none.
  AG_SNODE *next = ag_snode_next(s.get(), s->node0, 1);
  ASSERT_TRUE(next);
  EXPECT_EQ(1.0, *next->u);
  EXPECT_NE(next->u, next->unext->u);
  EXPECT_EQ(nullptr, ag_snode_next(s.get(), next, 1));
  EXPECT_EQ(4, ag_snode_skip_u(s->node0, 2, 0));
  EXPECT_EQ(10, ag_snode_skip_u(s->node0, 2, 6));
  double uv[2], st[2] = {0.25, 0.5};
  ag_srf_span_uv(st, s.get(), uv);
  EXPECT_EQ(0.5, uv[0]);
  EXPECT_EQ(0.75, uv[1]);
  double back[2];
  EXPECT_EQ(0, ag_srf_span_st(back, s.get(), uv));
  EXPECT_EQ(0.25, back[0]);
  const double a[2] = {0.5, 0.2}, b[2] = {1.5, 1.0};
  // Both spans each way, the triple and double knots included: the whole net.
  EXPECT_EQ((s->nv + s->mv) * (s->nu + s->mu), ag_srf_span_count(a, b, s.get()));
  const double c[2] = {0.2, 0.1}, e[2] = {0.7, 0.4};
  EXPECT_EQ((s->mv + 1) * (1 + s->mu), ag_srf_span_count(c, e, s.get()));
}

TEST(SurfaceDirection, TangentIntoParameters) {
  const double Su[3] = {1, 0, 0}, Sv[3] = {0, 1, 0}, zero[3] = {0, 0, 0};
  double duv[2];
  int status = 7;
  EXPECT_EQ(0, ag_ssx_set_dir(Su, Su, Sv, duv, &status));
  EXPECT_EQ(0, status);
  EXPECT_EQ(1.0, duv[0]);
  EXPECT_EQ(0.0, duv[1]);
  const double T[3] = {0.3, 0.4, 0};
  ag_ssx_set_dir(T, Su, Sv, duv, &status);
  EXPECT_NEAR(0.6, duv[0], 1e-15);
  EXPECT_NEAR(0.8, duv[1], 1e-15);
  // A vanishing Su: the sign of T . Sv decides.
  const double up[3] = {0.2, 1, 0}, down[3] = {0.2, -1, 0};
  ag_ssx_set_dir(up, zero, Sv, duv, &status);
  EXPECT_EQ(0.0, duv[0]);
  EXPECT_EQ(1.0, duv[1]);
  ag_ssx_set_dir(down, zero, Sv, duv, &status);
  EXPECT_EQ(-1.0, duv[1]);
  // Parallel partials and both vanishing fail through the error hook.
  const double Su2[3] = {2, 0, 0};
  EXPECT_EQ(-1, ag_ssx_set_dir(T, Su, Su2, duv, &status));
  EXPECT_EQ(3, status);
  EXPECT_EQ(-1, ag_ssx_set_dir(T, zero, zero, duv, &status));
  EXPECT_EQ(2, status);
}

}  // namespace
