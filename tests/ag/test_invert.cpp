// Tests of points onto surfaces and curves: closed-form inversion on the
// analytic types (round trips on exact nets), the planar quadrilateral,
// conic spans, analytic distances, Newton projections, the general
// inversion by patches, points on surfaces within a tolerance, the
// point-on-curve tests and the span root services.
#include <gtest/gtest.h>
#include <math.h>

#include <limits>

#include <random>
#include <vector>

#include "../af/af_malloc_fail.h"
#include "analytic_fixtures.h"
#include "spline_fixtures.h"

namespace {

struct BsDel {
  void operator()(AG_SPLINE *b) const { ag_db_bs(&b); }
};
typedef std::unique_ptr<AG_SPLINE, BsDel> BsPtr;

void Eval(AG_SURFACE *s, double u, double v, double *P) { ag_eval_srf_pt(u, v, s, P); }

/* A polyline spline of degree 1 through the points (3 each), knots 0, 1,
 * 2, ... */
AG_SPLINE *Polyline(const std::vector<std::vector<double>> &pts) {
  const int n = (int)pts.size() - 1;
  AG_SPLINE *bs = ag_bld_bs_kn(3, nullptr, nullptr, 0, 1, n, 0, 0, 1);
  AG_CNODE *c = bs->node0;
  for (const auto &p : pts) {
    ag_v_copy(p.data(), c->Pw, 3);
    c = c->next;
  }
  ag_bs_changed(bs);
  return bs;
}

/* The wavy bicubic of the inversion benchmark: control points (x, y,
 * 0.15 sin 4x cos 3y + 0.1 xy) on an n+3 by n+3 grid over the unit square,
 * uniform clamped knots. */
SrfSpec WavySpec(int n) {
  std::vector<double> br;
  for (int k = 0; k <= n; k++) br.push_back((double)k / n);
  return GridSpec(3, 3, 3, br, br, [n](int i, int j) {
    const double x = (double)i / (n + 2), y = (double)j / (n + 2);
    return std::vector<double>{x, y, 0.15 * sin(4 * x) * cos(3 * y) + 0.1 * x * y};
  });
}

}  // namespace

/* ------------------------------------------------------------------------
 * Round trips
 * ------------------------------------------------------------------------ */

TEST(Inversion, RoundTripsOnEveryType) {
  const double P00[3] = {0, 0, 0}, P10[3] = {2, 0, 0.5}, P01[3] = {0, 1, 0},
               P11[3] = {2, 1, 0.5}, Q11[3] = {3, 2, 0.75};
  struct Case {
    const char *name;
    SrfSpec spec;
    int type;
  } cases[] = {
      {"plane", QuadSpec(P00, P10, P01, P11, AG_SRF_PLANE), AG_SRF_PLANE},
      {"quad", QuadSpec(P00, P10, P01, Q11, AG_SRF_PLNQUAD), AG_SRF_PLNQUAD},
      {"cylinder", CylinderSpec(1.5, 2.0), AG_SRF_CYLINDER},
      {"inward cylinder", CylinderSpec(1.5, 2.0, 3, true), AG_SRF_CYLINDER},
      {"cone", ConeSpec(0.5, 2.0, 3.0), AG_SRF_CONE},
      {"reversed cone", ConeSpec(2.0, 0.5, 3.0), AG_SRF_CONE},
      {"sphere", SphereSpec(2.0), AG_SRF_SPHERE},
      {"torus", TorusSpec(3.0, 1.0), AG_SRF_TORUS},
      {"revolution", RevolveSpec(), AG_SRF_REV},
      {"sheet", SheetSpec(1), 0},
      {"wavy", WavySpec(4), 0},
  };
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> f(0.03, 0.97);
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    SrfPtr s = ReadSurface(c.spec);
    ASSERT_TRUE(s);
    ASSERT_EQ(ag_srf_type(s.get()), c.type);
    double d[4];
    ag_srf_domain(s.get(), d);
    for (int k = 0; k < 40; k++) {
      const double u = d[0] + f(rng) * (d[2] - d[0]), v = d[1] + f(rng) * (d[3] - d[1]);
      double P[3], Q[3], X[3];
      Eval(s.get(), u, v, P);
      for (int entry = 0; entry < 2; entry++) {
        ag_v_copy(P, Q, 3);
        double a = d[0], b = d[1];
        int status = 0;
        const int r = entry ? ag_pt_on_srf_uv2(s.get(), Q, &a, &b, 1e-6, &status)
                            : ag_pt_on_srf_uv(s.get(), Q, &a, &b, 1e-6, &status);
        ASSERT_EQ(r, 1) << u << " " << v << " entry " << entry;
        // Closed forms are exact; the general paths stop at their Newton
        // tolerance (the last step taken inside 1e-6).
        const double tol = c.type ? 1e-12 : 1e-8;
        Eval(s.get(), a, b, X);
        EXPECT_LT(ag_v_dist(X, P, 3), tol) << u << " " << v;
        EXPECT_NEAR(a, u, c.type ? 1e-10 : 1e-6);
        EXPECT_NEAR(b, v, c.type ? 1e-10 : 1e-6);
      }
    }
  }
}

TEST(Inversion, PlaneRefusesPointsOffItAndKeepsThoseOnIt) {
  const double P00[3] = {0, 0, 0}, P10[3] = {2, 0, 0}, P01[3] = {0, 1, 0}, P11[3] = {2, 1, 0};
  SrfPtr s = ReadSurface(QuadSpec(P00, P10, P01, P11, AG_SRF_PLANE));
  ASSERT_TRUE(s);
  double u = 0, v = 0, P[3] = {1.0, 0.25, 2e-6};
  EXPECT_EQ(ag_pt_on_srf_uv(s.get(), P, &u, &v, 1e-6, nullptr), 0);
  P[2] = 5e-7;
  ASSERT_EQ(ag_pt_on_srf_uv(s.get(), P, &u, &v, 1e-6, nullptr), 1);
  EXPECT_EQ(P[2], 5e-7);  // not moved
  EXPECT_NEAR(u, 0.5, 1e-15);
  EXPECT_NEAR(v, 0.25, 1e-15);
  // Outside the patch: no answer.
  double R[3] = {2.5, 0.5, 0};
  EXPECT_EQ(ag_pt_on_srf_uv(s.get(), R, &u, &v, 1e-6, nullptr), 0);
}

TEST(Inversion, ApexPoleAndSpanStarts) {
  SrfPtr cone = ReadSurface(ConeSpec(0.0, 2.0, 2.0));
  ASSERT_TRUE(cone);
  double u = -1, v = -1;
  const double apex[3] = {0, 0, 0};
  ASSERT_EQ(ag_pt_on_cne(cone.get(), apex, &u, &v, 1e-6, nullptr), 1);
  EXPECT_EQ(u, 0.0);  // the angular domain start
  EXPECT_EQ(v, 0.0);
  SrfPtr sph = ReadSurface(SphereSpec(2.0));
  ASSERT_TRUE(sph);
  const double south[3] = {0, 0, -2}, north[3] = {0, 0, 2};
  ASSERT_EQ(ag_pt_on_sph(sph.get(), south, &u, &v, 1e-6, nullptr), 1);
  EXPECT_EQ(u, 0.0);
  EXPECT_EQ(v, 0.0);  // the parallel's first span start
  ASSERT_EQ(ag_pt_on_sph(sph.get(), north, &u, &v, 1e-6, nullptr), 1);
  EXPECT_EQ(u, 2.0);
  EXPECT_EQ(v, 0.0);
  // A point on the joint of two circle spans gets the knot exactly.
  SrfPtr cyl = ReadSurface(CylinderSpec(1.5, 2.0));
  ASSERT_TRUE(cyl);
  for (int k = 0; k < 4; k++) {
    const double a = k * AG_PI / 2;
    const double P[3] = {1.5 * cos(a), 1.5 * sin(a), 0.5};
    ASSERT_EQ(ag_pt_on_cyl(cyl.get(), P, &u, &v, 1e-6, nullptr), 1);
    EXPECT_EQ(u, (double)k);
    EXPECT_NEAR(v, 0.25, 1e-15);
  }
}

TEST(Inversion, ConicSpanTriangleTolerance) {
  SrfPtr cyl = ReadSurface(CylinderSpec(1.0, 1.0));
  ASSERT_TRUE(cyl);
  ASSERT_EQ(ag_srf_type(cyl.get()), AG_SRF_CYLINDER);
  const AG_CONIC_DATA rec = ((AG_CYL_DATA *)ag_srf_type_data(cyl.get(), nullptr))->conics[0];
  // Just beyond P0 along the leg from P1: the middle weight is slightly
  // negative; down to -1e-7 it counts as 0.
  for (double eps : {5e-8, 1e-6}) {
    double P[3];
    ag_v_add_s(rec.P1, 1.0 + eps, rec.a, P, 3);
    double t = -1;
    const int r = ag_pt_on_conic_span(rec, P, &t, 1e-6);
    EXPECT_EQ(r, eps < 1e-7 ? 1 : 0) << eps;
    if (r) {
      EXPECT_EQ(t, rec.t0);
    }
  }
  // Points along the arc come back at their parameters on both end zones
  // and in the middle.
  for (double t : {0.0, 1e-4, 0.003, 0.2, 0.5, 0.8, 0.997, 1.0}) {
    double P[3];
    Eval(cyl.get(), t, 0.0, P);
    double x = -1;
    ASSERT_EQ(ag_pt_on_conic_span(rec, P, &x, 1e-6), 1) << t;
    double Q[3];
    Eval(cyl.get(), x, 0.0, Q);
    EXPECT_LT(ag_v_dist(P, Q, 3), 1e-12) << t;
  }
}

TEST(Inversion, CollapsedCornersOfAPlanarQuad) {
  const double A[3] = {0, 0, 0}, B[3] = {2, 0, 0}, C[3] = {0, 1, 0}, D[3] = {3, 2, 0};
  struct Case {
    const double *P00, *P10, *P01, *P11;
    int code;
    double u, v;
  } cases[] = {
      {A, A, C, D, 2, 0, 0},  // P00 = P10
      {A, B, C, B, 3, 1, 0},  // P10 = P11
      {A, B, D, D, 4, 0, 1},  // P11 = P01
      {A, B, A, D, 5, 0, 0},  // P01 = P00
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    SrfPtr s = ReadSurface(QuadSpec(c.P00, c.P10, c.P01, c.P11, AG_SRF_PLNQUAD));
    ASSERT_TRUE(s);
    const double *pole = c.code == 2 ? c.P00 : c.code == 3 ? c.P10 : c.code == 4 ? c.P11 : c.P01;
    double P[3] = {pole[0], pole[1], pole[2]}, u = -1, v = -1;
    EXPECT_EQ(ag_pt_on_plnquad(s.get(), P, &u, &v, 1e-6), c.code);
    EXPECT_EQ(u, c.u);
    EXPECT_EQ(v, c.v);
  }
  // The caller's point is moved onto the plane.
  SrfPtr s = ReadSurface(QuadSpec(A, B, C, D, AG_SRF_PLNQUAD));
  double P[3] = {1, 0.5, 1e-7}, u, v;
  ASSERT_EQ(ag_pt_on_plnquad(s.get(), P, &u, &v, 1e-6), 1);
  EXPECT_EQ(P[2], 0.0);
}

/* ------------------------------------------------------------------------
 * Distances and Newton
 * ------------------------------------------------------------------------ */

TEST(SrfDistance, SignedDistancesOfTheTypes) {
  SrfPtr out = ReadSurface(CylinderSpec(2.0, 2.0)), in = ReadSurface(CylinderSpec(2.0, 2.0, 4, true));
  SrfPtr cone = ReadSurface(ConeSpec(1.0, 2.0, 2.0)), torus = ReadSurface(TorusSpec(3.0, 1.0));
  ASSERT_TRUE(out && in && cone && torus);
  const double inside[3] = {0.5, 0, 1};
  int flag = -1;
  EXPECT_NEAR(ag_d_pt_srf_spec(inside, out.get(), &flag), -1.5, 1e-12);
  EXPECT_EQ(flag, 0);
  EXPECT_NEAR(ag_d_pt_srf_spec(inside, in.get(), &flag), 1.5, 1e-12);
  const double axis_pt[3] = {0, 0, 1};
  EXPECT_NEAR(ag_d_pt_srf_spec(axis_pt, cone.get(), &flag), -1.5 / sqrt(1.25), 1e-12);
  const double P[3] = {4, 1, 0.5};
  EXPECT_NEAR(ag_d_pt_srf_spec(P, torus.get(), &flag), sqrt(pow(sqrt(17.0) - 3, 2) + 0.25) - 1,
              1e-12);
  SrfPtr sheet = ReadSurface(SheetSpec());
  EXPECT_EQ(ag_d_pt_srf_spec(P, sheet.get(), &flag), 0.0);
  EXPECT_EQ(flag, 1);
}

TEST(SrfNewton, PeriodicStepWrapsAndTheEndStays) {
  SrfSpec spec = CylinderSpec(1.0, 1.0);
  spec.formu = 2;
  SrfPtr s = ReadSurface(spec);
  ASSERT_TRUE(s);
  double uv[2] = {3.5, 0.5};
  const double step[2] = {1.0, 0.0};
  ag_srf_uv_step(uv, step, nullptr, s.get());
  EXPECT_DOUBLE_EQ(uv[0], 0.5);
  double at_end[2] = {3.5, 0.5};
  const double half[2] = {0.5, 0.7};
  ag_srf_uv_step(at_end, half, nullptr, s.get());
  EXPECT_EQ(at_end[0], 4.0);
  EXPECT_EQ(at_end[1], 1.0 + 1e-10);  // the open direction clamps with slack
}

TEST(SrfNewton, StepReturnsOneAtTheFootAndZeroOnTheSurface) {
  SrfPtr s = ReadSurface(SheetSpec(1));
  ASSERT_TRUE(s);
  double uv[2] = {0.7, 1.3}, S[3], Su[3], Sv[3], N[3], P[3], F[3];
  Eval(s.get(), 0.7, 1.3, P);
  AG_DRV_NODE a, b, c;
  AG_SRFD rec;
  ag_srfd_set(s.get(), uv, S, Su, Sv, N, ag_frame_list3(&a, &b, &c, S, Su, Sv), nullptr, &rec);
  EXPECT_EQ(ag_pt_srf_newton_step(P, &rec, F, 1e-6), 1);
  EXPECT_EQ(uv[0], 0.7);
  EXPECT_EQ(uv[1], 1.3);
  // From elsewhere it walks to the foot.
  uv[0] = 1.1;
  uv[1] = 2.0;
  EXPECT_GT(ag_pt_srf_newton_step(P, &rec, F, -1e-6), 0);
  EXPECT_LT(ag_v_dist(F, P, 3), 1e-11);
  double u = 0.7, v = 1.3;
  EXPECT_EQ(ag_pt_to_srf_newton(s.get(), P, &u, &v, F), 0);
  // A point beyond the domain's edge ends with an offset not along the
  // normal.
  const double P00[3] = {0, 0, 0}, P10[3] = {2, 0, 0}, P01[3] = {0, 1, 0}, P11[3] = {2, 1, 0};
  SrfPtr plane = ReadSurface(QuadSpec(P00, P10, P01, P11, 0));
  ASSERT_TRUE(plane);
  const double beyond[3] = {-1.0, 0.5, 0.0};
  u = 1.0;
  v = 0.2;
  EXPECT_EQ(ag_pt_to_srf_newton(plane.get(), beyond, &u, &v, F), 1);
  EXPECT_EQ(u, 0.0);
  EXPECT_NEAR(v, 0.5, 1e-12);
}

/* The parabolic cylinder z = u^2 seen from its vertex's centre of
 * curvature (0, y, 1/2): the distance has a flat minimum there, so the
 * second-order step only takes u to 2u/3 each time and ten iterations run
 * out far from the foot.  The answer is then 0, with (u, v) where the
 * iterations left them and the foot the surface point there. */
TEST(SrfNewton, SecondOrderProjectionWritesItsFootWhenTheIterationsRunOut) {
  SrfPtr s = ReadSurface(GridSpec(3, 2, 1, {-1.0, 1.0}, {0.0, 1.0}, [](int i, int j) {
    return std::vector<double>{i - 1.0, (double)j, i == 1 ? -1.0 : 1.0};
  }));
  ASSERT_TRUE(s);
  const double P[3] = {0.0, 0.5, 0.5};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  double u = 0.5, v = 0.5, F[3] = {nan, nan, nan}, S[3];
  EXPECT_EQ(ag_pt_to_srf_newton(s.get(), P, &u, &v, F), 0);
  // Ten steps of u -> 2u/3 from 1/2.
  EXPECT_NEAR(u, 0.5 * pow(2.0 / 3.0, 10), 1e-9);
  EXPECT_NEAR(v, 0.5, 1e-12);
  ASSERT_GE(ag_eval_srf_pt(u, v, s.get(), S), 0);
  for (int k = 0; k < 3; k++) EXPECT_NEAR(F[k], S[k], 1e-15) << k;
  // From near the foot it converges there (the same routine, the same
  // surface).
  u = 1e-7;
  v = 0.3;
  EXPECT_EQ(ag_pt_to_srf_newton(s.get(), P, &u, &v, F), 0);
  EXPECT_NEAR(F[0], 0.0, 1e-6);
  EXPECT_NEAR(F[1], 0.5, 1e-12);
}

TEST(SrfNewton, IterationDriverProjection) {
  SrfPtr s = ReadSurface(SheetSpec(1));
  ASSERT_TRUE(s);
  double P[3], N[3], Q[3];
  ag_eval_srf_nrm_d1(0.8, 1.6, s.get(), P, N);
  ag_v_add_s(P, 0.01, N, Q, 3);  // off the surface along its normal
  double u = 0.7, v = 1.5;
  EXPECT_EQ(ag_pt_to_srf_iter(s.get(), Q, &u, &v, 0), 0);
  EXPECT_NEAR(u, 0.8, 1e-6);
  EXPECT_NEAR(v, 1.6, 1e-6);
}

TEST(SrfNewton, TwoSurfacesMeetOnTheirLine) {
  // Two planes crossing along the line x = 1, z = 0.
  const double A00[3] = {0, 0, 0}, A10[3] = {2, 0, 0}, A01[3] = {0, 2, 0}, A11[3] = {2, 2, 0};
  const double B00[3] = {1, 0, -1}, B10[3] = {1, 2, -1}, B01[3] = {1, 0, 1}, B11[3] = {1, 2, 1};
  SrfPtr a = ReadSurface(QuadSpec(A00, A10, A01, A11, 0)), b = ReadSurface(QuadSpec(B00, B10, B01, B11, 0));
  ASSERT_TRUE(a && b);
  double uva[2] = {0.2, 0.2}, uvb[2] = {0.8, 0.8};
  double Sa[3], Sua[3], Sva[3], Na[3], Sb[3], Sub[3], Svb[3], Nb[3];
  AG_DRV_NODE f[6];
  AG_SRFD ra, rb;
  ag_srfd_set(a.get(), uva, Sa, Sua, Sva, Na, ag_frame_list3(&f[0], &f[1], &f[2], Sa, Sua, Sva),
              nullptr, &ra);
  ag_srfd_set(b.get(), uvb, Sb, Sub, Svb, Nb, ag_frame_list3(&f[3], &f[4], &f[5], Sb, Sub, Svb),
              nullptr, &rb);
  const double P[3] = {0.3, 1.2, 0.7};
  double Q[3];
  ASSERT_GT(ag_pt_2srf_newton(P, &ra, &rb, Q, 1e-9), 0);
  EXPECT_NEAR(Q[0], 1.0, 1e-12);
  EXPECT_NEAR(Q[1], 1.2, 1e-12);
  EXPECT_NEAR(Q[2], 0.0, 1e-12);
}

/* ------------------------------------------------------------------------
 * Work record and points on curves
 * ------------------------------------------------------------------------ */

TEST(SrfdEval, PlanePartialsOnceAndTheDegenerateCase) {
  const double P00[3] = {1, 1, 0}, P10[3] = {3, 1, 0}, P01[3] = {1, 2, 0}, P11[3] = {3, 2, 0};
  SrfPtr s = ReadSurface(QuadSpec(P00, P10, P01, P11, AG_SRF_PLANE));
  ASSERT_TRUE(s);
  double uv[2], S[3], Su[3], Sv[3], N[3];
  AG_SRFD rec;
  ag_srfd_set(s.get(), uv, S, Su, Sv, N, nullptr, nullptr, &rec);
  ASSERT_EQ(ag_srfd_eval(&rec), 1);
  EXPECT_EQ(Su[0], 2.0);
  EXPECT_EQ(Sv[1], 1.0);
  EXPECT_EQ(N[2], 1.0);
  SrfPtr d = ReadSurface(QuadSpec(P00, P00, P01, P01, AG_SRF_PLANE));
  ASSERT_TRUE(d);
  ag_srfd_set(d.get(), uv, S, Su, Sv, N, nullptr, nullptr, &rec);
  EXPECT_EQ(ag_srfd_eval(&rec), 0);
  EXPECT_EQ(ag_v_len(N, 3), 0.0);
}

TEST(PtOnCurve, EndsSeamsAndTheTolerance) {
  BsPtr roof(Polyline({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}));
  AG_PT_CRV_HIT hit;
  // At the end: the end parameter.
  const double end[3] = {2, 0, 0};
  ASSERT_EQ(ag_pt_on_bs_spans(end, roof.get(), 1e-9, &hit, nullptr), 1);
  EXPECT_TRUE(hit.end_found);
  EXPECT_EQ(hit.end_t, 2.0);
  double t = -1;
  ASSERT_EQ(ag_pt_on_bs_t(roof.get(), end, &t, 1e-6, nullptr), 1);
  EXPECT_EQ(t, 2.0);
  // Equally near both spans: the earlier one's foot.
  const double mid[3] = {1, 0, 0};
  ASSERT_EQ(ag_pt_on_bs_spans(mid, roof.get(), 1.0, &hit, nullptr), 1);
  EXPECT_NEAR(hit.foot_t, 0.5, 1e-12);
  // Nearer the second span.
  const double right[3] = {1.5, 0.5 - 1e-3, 0};
  ASSERT_EQ(ag_pt_on_bs_spans(right, roof.get(), 0.01, &hit, nullptr), 1);
  EXPECT_GT(hit.foot_t, 1.0);
  // A tolerance below 1e-6 works as 1e-6.
  const double off[3] = {0.5, 0.5 + 5e-7, 0};
  EXPECT_EQ(ag_pt_on_bs_spans(off, roof.get(), 1e-12, &hit, nullptr), 1);
  const double far_off[3] = {0.5, 0.5 + 5e-6, 0};
  EXPECT_EQ(ag_pt_on_bs_spans(far_off, roof.get(), 1e-12, &hit, nullptr), 0);
  ObPtr crv((AG_OB *)ag_crv_from_bs(Polyline({{0, 0, 0}, {1, 0, 0}})));
  ASSERT_TRUE(crv);
  const double on[3] = {0.25, 0, 0};
  EXPECT_EQ(ag_pt_on_bnd(on, (AG_CURVE *)crv.get(), nullptr, 1e-6, &hit, nullptr), 1);
}

TEST(PtOnCurve, ParameterByDegree) {
  // A circle spline (quadratic, rational), a cubic and a line.
  SrfPtr cyl = ReadSurface(CylinderSpec(1.0, 1.0));
  ASSERT_TRUE(cyl);
  BsPtr circle(ag_srf_iso_bs_v(0.0, cyl.get(), nullptr));
  BsPtr cubic(ag_srf_iso_bs_u(0.3, ReadSurface(SheetSpec(1)).get(), nullptr));
  ASSERT_TRUE(circle && cubic);
  for (AG_SPLINE *bs : {circle.get(), cubic.get()}) {
    const double a = *bs->node0->t, b = *bs->noden->t;
    for (double f : {0.0, 0.1, 0.25, 0.5, 0.77, 1.0}) {
      const double x = a + f * (b - a);
      double P[3], t = -1;
      ag_eval_crv_pt(x, bs, P);
      ASSERT_EQ(ag_pt_on_bs_t(bs, P, &t, 1e-9, nullptr), 1) << x;
      // The closed circle's end is its start point: the start answers.
      EXPECT_NEAR(t, bs == circle.get() && f == 1.0 ? a : x, 1e-9);
    }
  }
}

/* ------------------------------------------------------------------------
 * Span services
 * ------------------------------------------------------------------------ */

TEST(XccSpan, LinesCirclesAndEnds) {
  // A cubic whose points lie on the x axis.
  AG_SPLINE *c = ag_bld_bs_kn(3, nullptr, nullptr, 0, 3, 1, 0, 0, 1);
  BsPtr cubic(c);
  const double xs[4] = {0, 0.2, 0.9, 1.5};
  AG_CNODE *x = c->node0;
  for (int i = 0; i < 4; i++, x = x->next) ag_v_set3(x->Pw, xs[i], 0, 0);
  const double L0[3] = {-3, 0, 0}, dL[3] = {1, 0, 0};
  double params[64];
  EXPECT_EQ(ag_xcc_span_line_cands(c, L0, dL, params), -1);
  // A line span touching the unit circle at its middle.
  BsPtr line(Polyline({{-1, 1, 0}, {1, 1, 0}}));
  const double O[3] = {0, 0, 0}, Z[3] = {0, 0, 1};
  const int n = ag_xcc_span_arc_cands(line.get(), O, Z, 1.0, params);
  bool touch = false;
  for (int i = 0; i < n; i++) touch |= fabs(params[i] - 0.5) < 1e-6;
  EXPECT_TRUE(touch);
  // End roots survive only when genuine.
  const double p[2] = {-0.5, 1.0};  // root at 0.5 only
  double roots[2] = {0.0, 0.5};
  int nr = 2;
  ag_span_roots_map(line.get(), p, 1, 0.0, 1.0, roots, &nr);
  ASSERT_EQ(nr, 1);
  EXPECT_EQ(roots[0], 0.5);
  const double q[2] = {0.0, 1.0};  // root at 0
  double r2[1] = {0.0};
  int n2 = 1;
  ag_span_roots_map(line.get(), q, 1, 0.0, 1.0, r2, &n2);
  EXPECT_EQ(n2, 1);
  // Beyond the ends of a straight span: the nearer end, no foot.
  BsPtr seg(Polyline({{0, 0, 0}, {1, 0, 0}}));
  AG_PT_CRV_HIT hit;
  const double before[3] = {-2, 0.5, 0}, after[3] = {3, -0.5, 0};
  ag_xcc_pt_near(before, seg.get(), &hit);
  EXPECT_EQ(hit.end_t, 0.0);
  EXPECT_FALSE(hit.foot_found);
  ag_xcc_pt_near(after, seg.get(), &hit);
  EXPECT_EQ(hit.end_t, 1.0);
  EXPECT_FALSE(hit.foot_found);
}

/* The candidate services answer alike at every size: a line span
 * touching a circle of radius s at its middle, one crossing a line, the
 * refusal (-1) of a span that lies on the line or on the circle, and the
 * distance roots of a circle span from its centre and from a point
 * outside. */
TEST(XccSpan, CandidatesAtEveryScale) {
  const double O[3] = {0, 0, 0}, Z[3] = {0, 0, 1};
  for (double s : {1e3, 1.0, 1e-2, 1e-4}) {
    SCOPED_TRACE(s);
    double params[64];
    auto has = [&](int n, double t) {
      bool found = false;
      for (int i = 0; i < n; i++) found |= fabs(params[i] - t) < 1e-6;
      return found;
    };
    BsPtr touch(Polyline({{-s, s, 0}, {s, s, 0}}));
    EXPECT_TRUE(has(ag_xcc_span_arc_cands(touch.get(), O, Z, s, params), 0.5));
    BsPtr cross(Polyline({{0, -s, 0}, {s, s, 0}}));
    const double L0[3] = {-3 * s, 0, 0}, dL[3] = {s, 0, 0};
    EXPECT_TRUE(has(ag_xcc_span_line_cands(cross.get(), L0, dL, params), 0.5));
    BsPtr along(Polyline({{0, 0, 0}, {2 * s, 0, 0}}));
    EXPECT_EQ(ag_xcc_span_line_cands(along.get(), L0, dL, params), -1);
    SrfPtr cyl = ReadSurface(CylinderSpec(s, s));
    ASSERT_TRUE(cyl);
    BsPtr circle(ag_srf_iso_bs_v(0.0, cyl.get(), nullptr));
    ASSERT_TRUE(circle);
    circle->node = circle->node0;
    AG_SPLINE *bez = ag_bs_bez_span(circle.get(), nullptr);
    ASSERT_TRUE(bez);
    double C[3];
    ag_eval_crv_pt(*bez->node0->t, bez, C);
    const double centre[3] = {0, 0, C[2]};
    EXPECT_EQ(ag_xcc_span_arc_cands(bez, centre, Z, s, params), -1);
    // From the circle's centre the distance is constant along the span;
    // from (2s, 2s) it is least at the arc's middle.
    double a[16], b[16];
    int n1 = 0, n2 = 0;
    ASSERT_EQ(ag_xcc_bez_roots(bez, centre, s, a, &n1, b, &n2), 0);
    EXPECT_EQ(n1, -1);
    EXPECT_EQ(n2, -1);
    const double Q[3] = {2 * s, 2 * s, 0};
    ASSERT_EQ(ag_xcc_bez_roots(bez, Q, 0.0, a, &n1, b, &n2), 0);
    EXPECT_EQ(n1, 0);
    bool mid = false;
    for (int i = 0; i < n2; i++) mid |= fabs(b[i] - 0.5) < 1e-9;
    EXPECT_TRUE(mid);
    ag_ret_bez(&bez);
  }
}

TEST(XccSpan, BezRootsOfACircleSpan) {
  SrfPtr cyl = ReadSurface(CylinderSpec(1.0, 1.0));
  ASSERT_TRUE(cyl);
  BsPtr circle(ag_srf_iso_bs_v(0.0, cyl.get(), nullptr));
  ASSERT_TRUE(circle);
  circle->node = circle->node0;
  AG_SPLINE *bez = ag_bs_bez_span(circle.get(), nullptr);
  ASSERT_TRUE(bez);
  // The distance from the centre is constant: both conditions hold along
  // the whole span.
  const double O[3] = {0, 0, 0};
  double a[16], b[16];
  int n1, n2;
  ASSERT_EQ(ag_xcc_bez_roots(bez, O, 1.0, a, &n1, b, &n2), 0);
  EXPECT_EQ(n1, -1);
  EXPECT_EQ(n2, -1);
  // From a point outside: one place at distance sqrt(2) - 1 + 0.5 ... on
  // the bisector the nearest point is the middle of the arc.
  const double P[3] = {2, 2, 0};
  ASSERT_EQ(ag_xcc_bez_roots(bez, P, 0.0, a, &n1, b, &n2), 0);
  EXPECT_EQ(n1, 0);
  bool mid = false;
  for (int i = 0; i < n2; i++) mid |= fabs(b[i] - 0.5) < 1e-12;
  EXPECT_TRUE(mid);
  ag_ret_bez(&bez);
}

TEST(XccSpan, PlaneSpansNeverReadAThirdCoordinate) {
  // A plane cubic against inputs whose third coordinates are NaN: every
  // answer is the plane's, finite, or the refusal of a service that needs
  // space.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  BsPtr cubic(MakeSpline(2, 3, {0, 0, 0, 1, 1, 1}, {0, 0, 1, 2, 2, -1, 3, 1}));
  ASSERT_TRUE(cubic);
  AG_SPLINE *c = cubic.get();
  const auto y = [c](double t) {
    double P[2];
    ag_eval1_0(t, c, P);
    return P[1];
  };
  // The line y = 0.45: the candidates hold every crossing.
  const double L0[3] = {-1, 0.45, nan}, dL[3] = {1, 0, nan};
  double params[64];
  const int n = ag_xcc_span_line_cands(c, L0, dL, params);
  ASSERT_GT(n, 0);
  int crossings = 0, found = 0;
  for (int k = 0; k < 1000; k++) crossings += (y(k / 1000.0) - 0.45) * (y((k + 1) / 1000.0) - 0.45) < 0;
  for (int i = 0; i < n; i++) {
    ASSERT_TRUE(std::isfinite(params[i]));
    found += fabs(y(params[i]) - 0.45) < 1e-9;
  }
  EXPECT_EQ(3, crossings);
  EXPECT_GE(found, crossings);
  // The nearest point of the span: a perpendicular foot.
  const double P[3] = {1.5, 2, nan};
  AG_PT_CRV_HIT hit;
  ASSERT_EQ(1, ag_xcc_pt_near(P, c, &hit));
  ASSERT_TRUE(hit.foot_found);
  ASSERT_TRUE(std::isfinite(hit.foot_d) && std::isfinite(hit.end_d));
  double X[2], D[2];
  ag_eval1_1(hit.foot_t, c, X, D);
  EXPECT_NEAR(0.0, (X[0] - P[0]) * D[0] + (X[1] - P[1]) * D[1], 1e-9);
  for (int k = 0; k < 3; k++) EXPECT_TRUE(std::isfinite(hit.foot_P[k]) && std::isfinite(hit.end_P[k]));
  double a[16], b[16];
  int n1 = 0, n2 = 0;
  ASSERT_EQ(0, ag_xcc_bez_roots(c, P, 1.0, a, &n1, b, &n2));
  for (int i = 0; i < n1; i++) {
    ag_eval1_0(a[i], c, X);
    EXPECT_NEAR(1.0, hypot(X[0] - P[0], X[1] - P[1]), 1e-9);
  }
  for (int i = 0; i < n2; i++) EXPECT_TRUE(std::isfinite(b[i]));
  // A circle lives in space: refused, nothing moved.
  const double centre[3] = {1, 0, nan}, normal[3] = {0, 0, nan};
  EXPECT_EQ(AG_XCC_TOO_BIG, ag_xcc_span_arc_cands(c, centre, normal, 1.0, params));
  double u = 0.3;
  EXPECT_EQ(0, ag_xcc_arc_newton(&u, c, centre, normal, 1.0, 1e-8, 6));
  EXPECT_EQ(0.3, u);
  // A span on a line has no line candidates to give.
  BsPtr one(MakeSpline(1, 1, {0, 1}, {0, 1}));
  EXPECT_EQ(AG_XCC_TOO_BIG, ag_xcc_span_line_cands(one.get(), L0, dL, params));
}

/* ------------------------------------------------------------------------
 * General inversion by patches
 * ------------------------------------------------------------------------ */

namespace {
int g_calls = 0;
double g_first_u = -1;
int CountingCb(AG_SURFACE *patch, long arg, const double *P, double *st, double *d2) {
  if (g_calls++ == 0) g_first_u = *patch->node0->u;
  return ag_pt_srf_patch_cb(patch, arg, P, st, d2);
}
int FlatCb(AG_SURFACE *patch, long, const double *, double *st, double *d2) {
  if (g_calls++ == 0) g_first_u = *patch->node0->u;
  st[0] = st[1] = 0.5;
  *d2 = 1.0;
  return 1;
}
}  // namespace

TEST(PatchInversion, CornersFarPointsAndTheDenseGrid) {
  SrfPtr s = ReadSurface(WavySpec(20));
  ASSERT_TRUE(s);
  // A control-net corner of the clamped surface: the corner exactly.
  const AG_SNODE *last = ag_snode_far(s.get());
  double uv[2] = {0.3, 0.3};
  int status = -1;
  ASSERT_EQ(ag_pt_on_bs_srf(s.get(), last->Pw, uv, &status), 1);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(uv[0], 1.0);
  EXPECT_EQ(uv[1], 1.0);
  // Far outside: the nearest boundary point, inside the domain.
  const double far[3] = {-5.0, 0.5, 0.0};
  ASSERT_EQ(ag_pt_on_bs_srf(s.get(), far, uv, &status), 1);
  EXPECT_EQ(uv[0], 0.0);
  EXPECT_GE(uv[1], 0.0);
  EXPECT_LE(uv[1], 1.0);
  // Never farther than the best of a dense grid.
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> f(0.0, 1.0), dz(-0.05, 0.05);
  for (int q = 0; q < 6; q++) {
    const double x = f(rng), y = f(rng);
    const double P[3] = {x, y, 0.15 * sin(4 * x) * cos(3 * y) + 0.1 * x * y + dz(rng)};
    ASSERT_EQ(ag_pt_on_bs_srf(s.get(), P, uv, &status), 1);
    double X[3];
    Eval(s.get(), uv[0], uv[1], X);
    const double found = ag_v_dist(X, P, 3);
    double best = HUGE_VAL;
    for (int i = 0; i <= 400; i++)
      for (int j = 0; j <= 400; j++) {
        Eval(s.get(), i / 400.0, j / 400.0, X);
        best = fmin(best, ag_v_dist(X, P, 3));
      }
    EXPECT_LE(found, best + 1e-12) << q;
  }
}

TEST(PatchInversion, OnePatchOneCallbackNoAllocation) {
  SrfPtr s = ReadSurface(SheetSpec());
  SrfPtr one = ReadSurface(CubicPatchSpec());
  ASSERT_TRUE(s && one);
  const double P[3] = {0.4, 0.6, 0.2};
  double uv[2] = {0, 0}, best = -2.0;
  int status = 0;
  // Warm the caches, then count.
  ASSERT_EQ(ag_pt_srf_by_patches(one.get(), CountingCb, 0, P, uv, &best, &status), 1);
  g_calls = 0;
  best = -2.0;
  {
    MallocFailure counter(1 << 30);
    ASSERT_EQ(ag_pt_srf_by_patches(one.get(), CountingCb, 0, P, uv, &best, &status), 1);
    EXPECT_EQ(counter.calls(), 0);
  }
  EXPECT_EQ(g_calls, 1);
  // Equally near patches keep the first one visited.
  g_calls = 0;
  best = -2.0;
  const double below[3] = {1.0, 1.5, -100.0};
  ASSERT_EQ(ag_pt_srf_by_patches(s.get(), FlatCb, 0, below, uv, &best, &status), 1);
  EXPECT_GE(g_calls, 1);
  EXPECT_GE(uv[0], g_first_u);
}

TEST(PatchInversion, ManyPatchesFreeTheirArraysOnEveryPath) {
  SrfPtr s = ReadSurface(WavySpec(6));  // 36 patches
  ASSERT_TRUE(s);
  const double P[3] = {0.5, 0.5, 0.3};
  for (int nth = 1; nth <= 4; nth++) {
    MallocFailure fail(nth);
    double uv[2] = {0, 0}, best = -2.0;
    int status = 0;
    // Whatever fails, nothing stays allocated (the sanitizer's leak check).
    const int r = ag_pt_srf_by_patches(s.get(), ag_pt_srf_patch_cb, 0, P, uv, &best, &status);
    EXPECT_TRUE(r == 0 || r == 1);
  }
  double uv[2];
  int status;
  EXPECT_EQ(ag_pt_on_bs_srf(s.get(), P, uv, &status), 1);
}

TEST(PatchInversion, EntriesThatUseIt) {
  SrfPtr s = ReadSurface(WavySpec(4));
  ASSERT_TRUE(s);
  double P[3], uv[2] = {0, 0};
  Eval(s.get(), 0.31, 0.72, P);
  ASSERT_EQ(ag_pt_srf_param(s.get(), P, 0, uv), 0);
  EXPECT_NEAR(uv[0], 0.31, 1e-9);
  EXPECT_NEAR(uv[1], 0.72, 1e-9);
  // The class slot and the query entry point.
  double w[2] = {0, 0};
  ASSERT_EQ(ag_pt_param(s.get(), P, w), 0);
  EXPECT_NEAR(w[0], 0.31, 1e-9);
  ASSERT_EQ(ag_q_pt_face_uv(s.get(), P, w), 0);
  EXPECT_NEAR(w[1], 0.72, 1e-9);
}

/* ------------------------------------------------------------------------
 * Points on surfaces within a tolerance
 * ------------------------------------------------------------------------ */

TEST(PtOnSrfTol, DistancesFeetAndKnotLines) {
  const double P00[3] = {0, 0, 0}, P10[3] = {2, 0, 0}, P01[3] = {0, 1, 0}, P11[3] = {2, 1, 0};
  SrfPtr plane = ReadSurface(QuadSpec(P00, P10, P01, P11, AG_SRF_PLANE));
  ASSERT_TRUE(plane);
  const double tol = 1e-4;
  double u = 0, v = 0, dist = 0;
  const double half[3] = {1.0, 0.5, 0.5 * tol}, twice[3] = {1.0, 0.5, 2 * tol};
  EXPECT_EQ(ag_pt_on_srf_tol(plane.get(), half, &u, &v, tol, &dist, nullptr), 1);
  EXPECT_DOUBLE_EQ(dist, 0.5 * tol);
  EXPECT_NEAR(u, 0.5, 1e-15);
  EXPECT_EQ(ag_pt_on_srf_tol(plane.get(), twice, &u, &v, tol, &dist, nullptr), 0);
  EXPECT_DOUBLE_EQ(dist, 2 * tol);
  // A cone's axis point is its own foot at distance 0; the inversion
  // then refuses it (no apex there).
  SrfPtr cone = ReadSurface(ConeSpec(1.0, 2.0, 2.0));
  ASSERT_TRUE(cone);
  AG_SRF_PT_REC rec;
  double uv[2] = {0, 0};
  const double axis_pt[3] = {0, 0, 1};
  EXPECT_EQ(ag_pt_on_srf_rec(axis_pt, cone.get(), tol, uv, &rec, nullptr), 0);
  EXPECT_EQ(rec.dist, 0.0);
  EXPECT_EQ(rec.foot[2], 1.0);
  // On the cylinder's u = umin seam: the knot line flag.
  SrfPtr cyl = ReadSurface(CylinderSpec(1.5, 2.0));
  ASSERT_TRUE(cyl);
  const double seam[3] = {1.5, 0, 0.7};
  ASSERT_EQ(ag_pt_on_srf_rec(seam, cyl.get(), tol, uv, &rec, nullptr), 1);
  EXPECT_EQ(rec.on_srf, 1);
  EXPECT_EQ(rec.on_u_line, 1);
  EXPECT_EQ(rec.u_knot, 0.0);
  EXPECT_NEAR(rec.v, 0.35, 1e-12);
  // A torus axis point has no foot.
  SrfPtr torus = ReadSurface(TorusSpec(3.0, 1.0));
  ASSERT_TRUE(torus);
  const double centre[3] = {0, 0, 0};
  EXPECT_EQ(ag_pt_on_srf_tol(torus.get(), centre, &u, &v, 10.0, &dist, nullptr), 0);
  // A general surface goes through the patch search.
  SrfPtr sheet = ReadSurface(SheetSpec(1));
  ASSERT_TRUE(sheet);
  double P[3];
  Eval(sheet.get(), 0.6, 2.2, P);
  ASSERT_EQ(ag_pt_on_srf_tol(sheet.get(), P, &u, &v, 1e-9, &dist, nullptr), 1);
  // Newton stops once the tangential step is below sqrt(1e-5) 1e-6.
  EXPECT_NEAR(u, 0.6, 1e-8);
  EXPECT_NEAR(v, 2.2, 1e-8);
  EXPECT_LT(dist, 1e-8);
}

/* ------------------------------------------------------------------------
 * Domain loops and p-curve parameters of edge points
 * ------------------------------------------------------------------------ */

TEST(DomainLoop, ClosedDirectionsTwinTheirSidesAndParametersFollow) {
  SrfSpec spec = CylinderSpec(1.0, 2.0);
  spec.formu = 1;  // closed around: side 3 is side 1's twin
  SrfPtr s = ReadSurface(spec);
  ASSERT_TRUE(s);
  AG_BOUNDARY *bnd = ag_bnd_srf_domain(s.get(), 1);
  ASSERT_TRUE(bnd);
  AG_TEDGE *e[4];
  e[0] = bnd->te0;
  for (int k = 1; k < 4; k++) e[k] = e[k - 1]->next;
  EXPECT_EQ(e[3]->next, e[0]);
  EXPECT_TRUE(e[0]->edge && e[1]->edge && e[2]->edge);
  EXPECT_EQ(e[3]->edge, nullptr);
  EXPECT_EQ(e[3]->revedge, 1);
  EXPECT_EQ(e[3]->twin, e[1]);
  EXPECT_EQ(e[1]->twin, e[3]);
  EXPECT_EQ(e[2]->twin, nullptr);
  for (int k = 0; k < 4; k++) {
    ASSERT_TRUE(e[k]->pedge);
    EXPECT_EQ(ag_pline_is_domain_side(e[k]->pedge->bs0, s.get()), k);
  }
  // On a face: the parameters of edge points on both p-curves.
  AG_FACE *face = ag_bld_face(nullptr, nullptr, nullptr, s.release(), 0, 0, bnd);
  ASSERT_TRUE(face);
  ObPtr own((AG_OB *)face);
  double s1 = 0, s2 = 0;
  ASSERT_EQ(ag_te_pcrv_params(e[1], 0.7, &s1, &s2), 0);
  EXPECT_NEAR(s1, 0.7, 1e-9);
  EXPECT_NEAR(s2, -0.7, 1e-9);
  double P[3], t = 0;
  ag_eval_crv_pt(1.5, e[0]->edge, P);
  ASSERT_EQ(ag_te_pt_params(e[0], P, &t, &s1, nullptr), 0);
  EXPECT_NEAR(t, 1.5, 1e-9);
  EXPECT_NEAR(s1, 1.5, 1e-9);
  // Without 3D curves: every revedge -1, the twin still set.
  SrfPtr c = ReadSurface(spec);
  AG_BOUNDARY *flat = ag_bnd_srf_domain(c.get(), 0);
  ASSERT_TRUE(flat);
  ObPtr own_flat((AG_OB *)flat);
  AG_TEDGE *f3 = flat->te0->prev;
  EXPECT_EQ(f3->revedge, -1);
  EXPECT_EQ(f3->twin, flat->te0->next);
  EXPECT_EQ(flat->te0->edge, nullptr);
  double a = 0;
  EXPECT_EQ(ag_te_pcrv_params(flat->te0, 0.4, &a, nullptr), 0);
  EXPECT_EQ(a, 0.4);
}
