/* test_srf_spec.cpp: special surfaces made the way a maker makes them
 * (ag_srf_spec_prop_new, ag_prop_add, ag_srf_spec_refresh) over exact
 * sphere and plane callbacks: evaluation routing, refresh and collapsed
 * sides, sampled boxes and their cost, the bounded patch, iso curves, and
 * copies that share and outlive the maker's data. */
#include <gtest/gtest.h>
#include <math.h>

#include <random>
#include <vector>

#include "ag/ag.h"
#include "spline_fixtures.h"
#include "spec_fixtures.h"
#include "srf_fixtures.h"

namespace {

TEST(SpecialSurface, EvaluatesThroughItsCallbackAndRefreshesTheCarrier) {
  ShapeData *d = new ShapeData;
  d->R = 2.0;
  d->C[2] = 1.0;
  SrfPtr S = MakeSpecial({0, kPi / 2, kPi}, {-kPi / 4, 0, kPi / 4}, d);
  ASSERT_TRUE(S);
  EXPECT_EQ(S->stype, 0);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> U(0, kPi), V(-kPi / 4, kPi / 4);
  for (int k = 0; k < 50; k++) {
    const double u = U(rng), v = V(rng);
    double P[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3], X[3];
    ASSERT_GE(ag_eval_srf_d2(u, v, S.get(), P, Su, Sv, Suu, Suv, Svv), 0);
    sphere_partial(*d, u, v, 0, 0, X);
    ExpectNear3(P, X, 1e-14, "point");
    sphere_partial(*d, u, v, 1, 1, X);
    ExpectNear3(Suv, X, 1e-14, "Suv");
    sphere_partial(*d, u, v, 0, 2, X);
    ExpectNear3(Svv, X, 1e-14, "Svv");
  }
  // Every carrier point is the surface point at its node's knots.
  for (const AG_SNODE *row = S->node0; row; row = row->vnext)
    for (const AG_SNODE *x = row; x; x = x->unext) {
      if (!x->Pw) continue;
      double X[3];
      sphere_partial(*d, *x->u, *x->v, 0, 0, X);
      ExpectNear3(x->Pw, X, 1e-14, "carrier");
    }
}

TEST(SpecialSurface, RefreshFindsCollapsedSides) {
  struct Case {
    double v0, v1;
    int poleu, polev;
  };
  const Case cases[] = {
      {-kPi / 2, 0, 0, 1},         // the south pole
      {0, kPi / 2, 0, 2},          // the north pole
      {-kPi / 2, kPi / 2, 0, 3},   // both
      {-kPi / 4, kPi / 4, 0, 0},   // a band: none
  };
  for (const Case &k : cases) {
    ShapeData *d = new ShapeData;
    SrfPtr S = MakeSpecial({0, kPi}, {k.v0, 0.5 * (k.v0 + k.v1), k.v1}, d);
    ASSERT_TRUE(S);
    EXPECT_EQ(S->poleu, k.poleu) << k.v0 << " " << k.v1;
    EXPECT_EQ(S->polev, k.polev) << k.v0 << " " << k.v1;
  }
}

TEST(SpecialSurface, SampledBoxHoldsTheSurfaceAndCostsAtMost97) {
  int evals = 0;
  ShapeData *d = new ShapeData;
  d->evals = &evals;
  SrfPtr S = MakeSpecial({0, kPi / 2, kPi}, {-kPi / 3, 0, kPi / 3}, d);
  ASSERT_TRUE(S);
  ASSERT_TRUE(S->box);
  // The whole box holds dense samples (the sphere bulges past its net).
  for (int i = 0; i <= 40; i++)
    for (int j = 0; j <= 40; j++) {
      double X[3];
      sphere_partial(*d, kPi * i / 40, -kPi / 3 + 2 * kPi / 3 * j / 40, 0, 0, X);
      for (int c = 0; c < 3; c++) {
        EXPECT_LE(S->box->min[c], X[c] + 1e-12);
        EXPECT_GE(S->box->max[c], X[c] - 1e-12);
      }
    }
  // Each level evaluates only its new points: settled after the grid
  // n = 4 a patch costs 1 + 24 + 16, unsettled 97 in all.
  struct Case {
    double u0, v0, u1, v1, tol;
    int evals;
  };
  const Case cases[] = {{0, -kPi / 3, kPi, kPi / 3, 1e-3, 41},
                        // The y maximum (u = pi/2, v = 0) is a point of the
                        // grid n = 4 that the sides and the centre miss.
                        {kPi / 2 - 0.3, -0.2, kPi / 2 + 0.9, 0.6, 1e-14,
                         AG_SPEC_BOX_REC_MAX_EVALS}};
  for (const Case &k : cases) {
    double lo[3], hi[3];
    AG_MMBOX box = {lo, hi};
    evals = 0;
    ag_srf_spec_box_rec(S.get(), k.u0, k.v0, k.u1, k.v1, 3, nullptr, nullptr, k.tol, &box, 0,
                        nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(evals, k.evals) << k.tol;
  }
}

TEST(SpecialSurface, FlatPatchBoxIsPaddedByATenthOfTheTolerance) {
  ShapeData *d = new ShapeData;
  d->flat = true;
  SrfPtr S = MakeSpecial({0, 1}, {0, 1}, d);
  ASSERT_TRUE(S);
  const double tol = 1e-4;
  double lo[3], hi[3];
  AG_MMBOX box = {lo, hi};
  ASSERT_EQ(ag_srf_spec_box_rec(S.get(), 0, 0, 1, 1, 3, nullptr, nullptr, tol, &box, 0,
                                nullptr, nullptr, nullptr, nullptr),
            0);
  EXPECT_LE(lo[2], -tol / 10);
  EXPECT_GE(hi[2], tol / 10);
  EXPECT_LE(lo[0], -tol / 10);
  EXPECT_GE(hi[0], 1 + tol / 10);
}

TEST(SpecialSurface, BoundedPatchEnclosesAndFlagsTurningNormals) {
  struct Case {
    double half; /* half the patch's angular size */
    bool flat_claim;
  };
  const Case cases[] = {{0.2, true}, {0.7, false}};
  for (const Case &k : cases) {
    ShapeData *d = new ShapeData;
    d->R = 3.0;
    SrfPtr S = MakeSpecial({1 - k.half, 1 + k.half}, {-k.half, k.half}, d);
    ASSERT_TRUE(S);
    AG_PATCH_BOUND pb;
    ASSERT_EQ(ag_srf_spec_patch_bound(S.get(), &pb), 0);
    if (k.flat_claim) {
      EXPECT_LT(pb.f, 1.0);
      // The largest squared sine of the normal's deviation, about sin^2 of
      // the corner's angle from the centre normal.
      EXPECT_GT(pb.f, 0.0);
    } else {
      EXPECT_EQ(pb.f, 1.0);
    }
    // Dense samples lie in the slab (the patch tolerance is a tenth of the
    // box; the sampled slab is padded at least by a tenth of that).
    double w1[3], w2[3], na1[3], na2[3];
    ag_v_cross(pb.n, pb.a2, na2);
    ag_v_cross(pb.n, pb.a1, na1);
    ag_v_scale(1.0 / ag_v_dot(na2, pb.a1, 3), na2, w1, 3);
    ag_v_scale(1.0 / ag_v_dot(na1, pb.a2, 3), na1, w2, 3);
    for (int i = 0; i <= 20; i++)
      for (int j = 0; j <= 20; j++) {
        double X[3], R[3];
        sphere_partial(*d, 1 - k.half + 2 * k.half * i / 20, -k.half + 2 * k.half * j / 20, 0,
                       0, X);
        ag_v_sub(X, pb.origin, R, 3);
        const double s = ag_v_dot(R, w1, 3), t = ag_v_dot(R, w2, 3), h = ag_v_dot(R, pb.n, 3);
        EXPECT_GE(s, -1e-12);
        EXPECT_LE(s, pb.e1 + 1e-12);
        EXPECT_GE(t, -1e-12);
        EXPECT_LE(t, pb.e2 + 1e-12);
        EXPECT_LE(fabs(h), pb.r + 1e-12);
      }
  }
}

TEST(SpecialSurface, IsoCurvesEvaluateLikeTheSurface) {
  ShapeData *d = new ShapeData;
  d->R = 1.5;
  SrfPtr S = MakeSpecial({0, kPi / 2, kPi}, {-kPi / 4, 0, kPi / 4}, d);
  ASSERT_TRUE(S);
  struct Case {
    int dir;
    double fixed;
  };
  for (const Case &k : {Case{1, 0.3}, Case{0, 2.0}}) {
    SplinePtr bs(ag_srf_iso_bs_spec(S.get(), nullptr, k.dir, k.fixed));
    ASSERT_TRUE(bs);
    EXPECT_EQ(ag_bs_has_eval(bs.get()), 1);
    const double t0 = *bs->node0->t, t1 = *bs->noden->t;
    for (int s = 0; s <= 10; s++) {
      const double t = t0 + (t1 - t0) * s / 10;
      double P[3], D1[3], D2[3], X[3];
      ASSERT_EQ(ag_eval_bs_d2(t, bs.get(), P, D1, D2), 0);
      const double u = k.dir ? t : k.fixed, v = k.dir ? k.fixed : t;
      sphere_partial(*d, u, v, 0, 0, X);
      ExpectNear3(P, X, 1e-14, "iso point");
      sphere_partial(*d, u, v, k.dir ? 1 : 0, k.dir ? 0 : 1, X);
      ExpectNear3(D1, X, 1e-14, "iso first derivative");
      sphere_partial(*d, u, v, k.dir ? 2 : 0, k.dir ? 0 : 2, X);
      ExpectNear3(D2, X, 1e-14, "iso second derivative");
    }
    // Its carrier points are surface points at its knots.
    double X[3];
    const double tk = *bs->node0->t;
    sphere_partial(*d, k.dir ? tk : k.fixed, k.dir ? k.fixed : tk, 0, 0, X);
    ExpectNear3(bs->node0->Pw, X, 1e-14, "iso carrier");
  }
  // A given spline of another shape is refused; a plain surface has none.
  SplinePtr wrong(MakeSpline(3, 1, {0, 1}, {0, 0, 0, 1, 1, 1}));
  EXPECT_EQ(ag_srf_iso_bs_spec(S.get(), wrong.get(), 1, 0.0), nullptr);
  SrfPtr plain = ReadSurface(CubicPatchSpec());
  EXPECT_EQ(ag_srf_iso_bs_spec(plain.get(), nullptr, 1, 0.5), nullptr);
}

TEST(SpecialSurface, CopiesShareTheDataAndTheLastUserFreesIt) {
  for (int order = 0; order < 2; order++) {
    int frees = 0;
    ShapeData *d = new ShapeData;
    d->frees = &frees;
    d->R = 2.5;
    AG_SURFACE *S = MakeSpecial({0, kPi / 2, kPi}, {-kPi / 4, 0, kPi / 4}, d).release();
    ASSERT_TRUE(S);
    AG_SURFACE *C = ag_srf_copy(S, nullptr);
    ASSERT_TRUE(C);
    EXPECT_EQ(ag_srf_has_prop(C), 1);
    AG_SURFACE *first = order ? C : S, *second = order ? S : C;
    ag_db_srf(&first);
    EXPECT_EQ(frees, 0);
    // The survivor still evaluates the exact shape.
    double P[3], X[3];
    ASSERT_GE(ag_eval_srf_pt(1.0, 0.2, second, P), 0);
    ShapeData ref;
    ref.R = 2.5;
    sphere_partial(ref, 1.0, 0.2, 0, 0, X);
    ExpectNear3(P, X, 1e-14, "survivor");
    ag_db_srf(&second);
    EXPECT_EQ(frees, 1);
  }
  // Copying onto a target gives the target its own record.
  int frees = 0;
  ShapeData *d = new ShapeData;
  d->frees = &frees;
  SrfPtr S = MakeSpecial({0, kPi}, {-1, 1}, d);
  SrfPtr T = MakeSpecial({0, kPi}, {-1, 1}, new ShapeData);
  EXPECT_EQ(ag_srf_copy_spec(S.get(), T.get(), 0), 0);
  EXPECT_EQ(ag_srf_spec_prop(T.get())->data, d);
  S.reset();
  EXPECT_EQ(frees, 0);
  T.reset();
  EXPECT_EQ(frees, 1);
  SrfPtr plain = ReadSurface(CubicPatchSpec());
  SrfPtr other = ReadSurface(CubicPatchSpec());
  EXPECT_EQ(ag_srf_copy_spec(plain.get(), other.get(), 0), 1);
}

TEST(SpecialSurface, BezierSplitsShareTheDataAndRefreshBothParts) {
  struct Case {
    const char *name;
    int along_u;
    double t;
  } cases[] = {{"u", 1, 1.1}, {"v", 0, -0.2}};
  for (const Case &k : cases) {
    int frees = 0;
    ShapeData *d = new ShapeData;
    d->frees = &frees;
    d->R = 1.5;
    const double u0 = 0.3, u1 = 2.0, v0 = -0.6, v1 = 0.5;
    AG_SURFACE *S = MakeSpecial({u0, u1}, {v0, v1}, d).release();
    ASSERT_TRUE(S) << k.name;
    AG_SURFACE *T = ag_get_bibez(2, 2, 0, 0, 3);
    ASSERT_TRUE(T);
    if (k.along_u)
      ag_srf_bez_split_u(S, k.t, T);
    else
      ag_srf_bez_split_v(S, k.t, T);
    ASSERT_EQ(ag_srf_has_prop(T), 1) << k.name;
    EXPECT_EQ(ag_srf_spec_prop(T)->data, d);
    // The target holds the part before t, the surface the part after.
    EXPECT_EQ(k.along_u ? *T->noden->u : *T->noden->v, k.t) << k.name;
    EXPECT_EQ(k.along_u ? *S->node0->u : *S->node0->v, k.t) << k.name;
    ShapeData ref;
    ref.R = 1.5;
    for (AG_SURFACE *part : {S, T}) {
      // Carrier points are the exact shape at their node knots, and the
      // parts evaluate the exact shape over their own domains.
      for (const AG_SNODE *row = part->node0; row; row = row->vnext)
        for (const AG_SNODE *x = row; x; x = x->unext) {
          if (!x->Pw) continue;
          double X[3];
          sphere_partial(ref, *x->u, *x->v, 0, 0, X);
          ExpectNear3(x->Pw, X, 1e-14, k.name);
        }
      const double a = *part->node0->u, b = *part->noden->u;
      const double c = *part->node0->v, e = *part->noden->v;
      for (int i = 0; i <= 4; i++) {
        const double u = a + (b - a) * i / 4, v = c + (e - c) * (4 - i) / 4;
        double P[3], X[3];
        ASSERT_GE(ag_eval_srf_pt(u, v, part, P), 0);
        sphere_partial(ref, u, v, 0, 0, X);
        ExpectNear3(P, X, 1e-14, k.name);
      }
    }
    ag_db_srf(&S);
    EXPECT_EQ(frees, 0) << k.name;
    ag_ret_bibez(&T);
    EXPECT_EQ(frees, 1) << k.name;
  }
  SrfPtr plain = ReadSurface(CubicPatchSpec());
  SrfPtr other = ReadSurface(CubicPatchSpec());
  EXPECT_EQ(ag_srf_bez_split_spec(plain.get(), 0, 0.5, other.get()), 1);
}

}  // namespace
