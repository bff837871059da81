/* test_srf_off_typed.cpp: exact offsets by analytic type (each sample at
 * |d| from its foot on the base, on the side of the normal), the handlers
 * that decline, the fitted approximation and the degenerate sides, and the
 * codes of the object offset. */
#include <gtest/gtest.h>
#include <math.h>

#include "offset_util.h"

namespace {

/* The sense the type record gives: +1 normals away from the centre/axis. */
int SenseOf(AG_SURFACE *s) {
  int st = 0;
  void *d = ag_srf_type_data(s, &st);
  switch (ag_srf_type(s)) {
    case AG_SRF_CYLINDER: return static_cast<AG_CYL_DATA *>(d)->sense;
    case AG_SRF_SPHERE: return static_cast<AG_SPH_DATA *>(d)->sense;
    case AG_SRF_TORUS: return static_cast<AG_TOR_DATA *>(d)->sense;
    case AG_SRF_CONE: return static_cast<AG_CNE_DATA *>(d)->sense;
  }
  return 0;
}

void ExpectExactOffset(AG_SURFACE *base, AG_SURFACE *off, double d, double tol) {
  ASSERT_TRUE(off);
  int bad = 0, missed = 0;
  EXPECT_LE(OffsetDeviation(base, off, d, 9, &bad, &missed), tol);
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(missed, 0);
}

TEST(SrfOffTyped, PlaneMovesItsPointsAlongTheNormal) {
  const double P0[3] = {0, 0, 1}, P1[3] = {3, 0, 1}, P2[3] = {0, 2, 1};
  SurfPtr S(ag_srf_pln_3pt(P0, P1, P2));
  ASSERT_TRUE(S);
  ASSERT_TRUE(ag_srf_type(S.get()) == AG_SRF_PLANE || ag_srf_type(S.get()) == AG_SRF_PLNQUAD);
  double P[3], N[3];
  ASSERT_GE(ag_srf_mid_nrm(S.get(), P, N), 0);
  int status = 0;
  SurfPtr O(ag_srf_off_typed(S.get(), 1.0, 1e-6, 0, &status));
  ASSERT_TRUE(O);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(O->mu, S->mu);
  ASSERT_EQ(O->nu, S->nu);
  for (AG_SNODE *a = S->node0, *b = O->node0; a && b; a = a->vnext, b = b->vnext)
    for (AG_SNODE *x = a, *y = b; x && y; x = x->unext, y = y->unext) {
      EXPECT_EQ(*x->u, *y->u);
      EXPECT_EQ(*x->v, *y->v);
      if (!x->Pw) continue;
      for (int c = 0; c < 3; c++) EXPECT_NEAR(y->Pw[c], x->Pw[c] + N[c], 1e-14);
    }
  ExpectExactOffset(S.get(), O.get(), 1.0, 1e-12);
}

struct TypedCase {
  const char *name;
  int kind;  // 2 cylinder, 3 cone, 4 sphere, 5 torus
  double d;  // signed along the surface's own normal sense
  bool declines;
};

TEST(SrfOffTyped, AnalyticHandlersKeepTheKindOrDecline) {
  const double O3[3] = {0, 0, 0}, Z[3] = {0, 0, 1}, A[3] = {0, 0, -1}, B[3] = {0, 0, 4};
  const TypedCase cases[] = {
      {"cylinder r 2, d +1", 2, 1.0, false}, {"cylinder r 2, d -2", 2, -2.0, true},
      {"sphere r 3, shrink 1", 4, -1.0, false}, {"sphere r 3, grow 0.5", 4, 0.5, false},
      {"torus 5/1, d +0.5", 5, 0.5, false},   {"torus 5/1, d -1", 5, -1.0, true},
      {"cone 3/1 h 4, +0.5", 3, 0.5, false}, {"cone 3/1 h 4, -0.5", 3, -0.5, false},
      {"cone through apex", 3, -1.2, true}};
  for (const TypedCase &c : cases) {
    SCOPED_TRACE(c.name);
    SurfPtr S(c.kind == 2   ? MakeCylinder(A, B, 2.0)
              : c.kind == 4 ? MakeSphere(O3, 3.0)
              : c.kind == 5 ? MakeTorus(O3, Z, 5.0, 1.0)
                            : MakeCone(A, B, 3.0, 1.0));
    ASSERT_TRUE(S);
    ASSERT_EQ(ag_srf_type(S.get()), c.kind);
    const int sense = SenseOf(S.get());
    ASSERT_TRUE(sense == 1 || sense == -1);
    // c.d grows the radius when positive: along the normal by sense d.
    const double d = sense * c.d;
    int status = 0;
    SurfPtr H(c.kind == 2   ? ag_srf_off_cyl(S.get(), d, &status)
              : c.kind == 4 ? ag_srf_off_sph(S.get(), d, &status)
              : c.kind == 5 ? ag_srf_off_tor(S.get(), d, &status)
                            : ag_srf_off_cne(S.get(), d, &status));
    EXPECT_EQ(status, 0);
    if (c.declines) {
      EXPECT_FALSE(H);
      continue;
    }
    ExpectExactOffset(S.get(), H.get(), d, 1e-9);
    ASSERT_EQ(ag_srf_type(H.get()), c.kind);
    int st = 0;
    void *t = ag_srf_type_data(H.get(), &st);
    ASSERT_TRUE(t);
    if (c.kind == 2) {
      EXPECT_NEAR(static_cast<AG_CYL_DATA *>(t)->radius, 2.0 + c.d, 1e-9);
    }
    if (c.kind == 4) {
      EXPECT_NEAR(static_cast<AG_SPH_DATA *>(t)->radius, 3.0 + c.d, 1e-9);
    }
    if (c.kind == 5) {
      EXPECT_NEAR(static_cast<AG_TOR_DATA *>(t)->R, 5.0, 1e-9);
      EXPECT_NEAR(static_cast<AG_TOR_DATA *>(t)->r, 1.0 + c.d, 1e-9);
    }
    if (c.kind == 3) {
      // The apex angle is kept: the radii change by d h / L.
      const AG_CNE_DATA *q = static_cast<AG_CNE_DATA *>(t);
      const double L = sqrt(4.0 + 25.0), k = c.d * 5.0 / L;
      EXPECT_NEAR(q->r1, 1.0 + k, 1e-9);
      EXPECT_NEAR(q->r2, 3.0 + k, 1e-9);
      EXPECT_NEAR((q->r2 - q->r1) / q->height, 2.0 / 5.0, 1e-9);
    }
  }
}

TEST(SrfOffTyped, DecliningHandlerFallsBackToTheApproximation) {
  const double A[3] = {0, 0, 0}, B[3] = {0, 0, 3};
  SurfPtr S(MakeCylinder(A, B, 2.0));
  ASSERT_TRUE(S);
  const double d = -2.0 * SenseOf(S.get());
  int status = 0;
  EXPECT_FALSE(SurfPtr(ag_srf_off_cyl(S.get(), d, &status)));
  SurfPtr O(ag_srf_off_typed(S.get(), d, 1e-3, 0, &status));
  EXPECT_TRUE(O);
  EXPECT_EQ(status, 0);
}

TEST(SrfOffTyped, FittedApproximationOfABicubicStaysWithinTolerance) {
  SrfPtr S = ReadSurface(GridSpec(3, 3, 3, {0, 0.5, 1}, {0, 1}, [](int i, int j) {
    return std::vector<double>{i / 4.0, j / 3.0, 0.3 * sin(i + 0.5 * j)};
  }));
  ASSERT_TRUE(S);
  // Each result meets the tolerance asked, the tighter one too (the
  // refinement does not stop on a small mean error while its largest
  // error is above the tolerance).
  for (double tol : {1e-4, 1e-6})
    for (int flag : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "tol " << tol << " flag " << flag);
      int status = 0;
      SurfPtr O(ag_srf_off_bld(S.get(), 0.2, tol, flag, &status));
      ASSERT_TRUE(O);
      EXPECT_EQ(status, 0);
      int bad = 0, missed = 0;
      EXPECT_LE(OffsetDeviation(S.get(), O.get(), 0.2, 12, &bad, &missed), tol);
      EXPECT_EQ(bad, 0);
    }
}

TEST(SrfOffTyped, CollapsedSideIsOffsetFromItsCutBackAndSnapped) {
  // A revolved cubic profile leaving the axis at a right angle: a smooth
  // pole on one side, not a sphere.
  SrfPtr prof = ReadSurface(GridSpec(3, 3, 1, {0, 1}, {0, 1}, [](int i, int j) {
    static const double z[4] = {1.0, 1.0, 0.8, 0.2};  // flat at the axis
    return std::vector<double>{i / 3.0 * 2.0, 0.0, z[i] + 0.01 * j};
  }));
  ASSERT_TRUE(prof);
  AG_SPLINE *row = ag_srf_iso_bs_v(0.0, prof.get(), nullptr);
  ASSERT_TRUE(row);
  const double P[3] = {0, 0, 0}, D[3] = {0, 0, 1};
  int st = 0;
  SurfPtr S(ag_srf_revolve(row, P, D, 0.0, AG_PI, 0, 1e-6, &st));
  ag_db_bs(&row);
  ASSERT_TRUE(S);
  int degen = -1;
  for (int s = 0; s < 4; s++)
    if (ag_srf_side_degen(S.get(), s)) degen = s;
  ASSERT_GE(degen, 0);
  int status = 0;
  const double tol = 1e-3, d = 0.25;
  SurfPtr O(ag_srf_off_bld(S.get(), d, tol, 1, &status));
  ASSERT_TRUE(O);
  EXPECT_EQ(status, 0);
  int bad = 0, missed = 0;
  EXPECT_LE(OffsetDeviation(S.get(), O.get(), d, 10, &bad, &missed), tol);
  EXPECT_EQ(bad, 0);
  // The side stays one point, and not the base's pole.
  {
    double dd[4];
    ag_srf_domain(O.get(), dd);
    double a[3], b[3], worst = 0;
    for (int k = 0; k <= 10; k++) {
      const double s = k / 10.0;
      const bool along_u = degen == 0 || degen == 2;
      const double u0 = along_u ? dd[0] + s * (dd[2] - dd[0]) : (degen == 1 ? dd[2] : dd[0]);
      const double v0 = along_u ? (degen == 2 ? dd[3] : dd[1]) : dd[1] + s * (dd[3] - dd[1]);
      ag_eval_srf_pt(u0, v0, O.get(), k ? b : a);
      if (k) worst = fmax(worst, ag_v_dist(a, b, 3));
    }
    EXPECT_LE(worst, 1e-12);
  }
  EXPECT_TRUE(ag_srf_side_degen(O.get(), degen));
  double dom[4], pole[3], opole[3];
  ag_srf_domain(S.get(), dom);
  const double u = (degen == 1) ? dom[2] : dom[0], v = (degen == 2) ? dom[3] : dom[1];
  ag_eval_srf_pt(u, v, S.get(), pole);
  ag_eval_srf_pt(u, v, O.get(), opole);
  EXPECT_NEAR(ag_v_dist(pole, opole, 3), d, tol);
}

TEST(OffsetObject, CodesAndResults) {
  AG_FACE *out = reinterpret_cast<AG_FACE *>(1);
  const double P0[3] = {0, 0, 0}, P1[3] = {2, 0, 0}, P2[3] = {0, 2, 0};
  SurfPtr S(ag_srf_pln_3pt(P0, P1, P2));
  EXPECT_EQ(ag_offset_object(S.get(), 1.0, nullptr), -1);
  EXPECT_EQ(ag_offset_object(nullptr, 1.0, &out), -2);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(ag_offset_object(S.get(), -0.0, &out), -3);
  EXPECT_EQ(out, nullptr);
  // A crease at an interior knot: two planar strips meeting at 90 deg.
  SrfPtr crease = ReadSurface(GridSpec(3, 1, 1, {0, 1, 2}, {0, 1}, [](int i, int j) {
    return i < 2 ? std::vector<double>{(double)i, (double)j, 0.0}
                 : std::vector<double>{1.0, (double)j, 1.0};
  }, 0, 1, 1));
  ASSERT_TRUE(crease);
  EXPECT_EQ(ag_offset_object(crease.get(), 1.0, &out), -4);
  EXPECT_EQ(out, nullptr);
  // A plane and its flipped face: each goes toward its own normal.
  for (int flip : {0, 1}) {
    AG_FACE *f = ag_face_from_srf(ag_srf_copy(S.get(), nullptr));
    ASSERT_TRUE(f);
    f->flipnorm = flip;
    OwnedOb keep(f);
    ASSERT_EQ(ag_offset_object(f, 1.0, &out), 0) << flip;
    OwnedOb keep_out(out);
    double P[3];
    ag_eval_srf_pt(0.5, 0.5, out->srf, P);
    double Q[3], N[3];
    ag_srf_mid_nrm(S.get(), Q, N);
    EXPECT_NEAR(P[2], flip ? -N[2] : N[2], 1e-12) << flip;
    EXPECT_EQ(out->flipnorm, flip);
  }
  // A sphere offset to its centre is no face.
  const double C[3] = {0, 0, 0};
  SurfPtr sph(MakeSphere(C, 2.0));
  ASSERT_TRUE(sph);
  const double dc = -2.0 * SenseOf(sph.get());
  const int r = ag_offset_object(sph.get(), dc, &out);
  EXPECT_NE(r, 0);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
