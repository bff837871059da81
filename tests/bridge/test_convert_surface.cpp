// In-house surfaces and kernel surfaces both ways: knot records shared
// along the grid, weights, lowered multiplicities, forms, poles and
// planar types from the geometry, every refused record; knots along
// node0's row and column, the one-span knot forms, the control net u
// outer with plain rational points made homogeneous.  Shapes are checked
// by evaluating both libraries over the domain; polynomial round trips
// must be bit-exact.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <vector>

#include "af_test_util.h"
#include "bridge_test_util.h"
#include "srf_fixtures.h"
#include "surface_fixtures.h"

namespace {

/* The largest distance between the kernel and the in-house surface over
 * a (k + 1) x (k + 1) grid of the domain [u0, u1] x [v0, v1]. */
double SurfaceDeviation(AG_SURFACE *srf, const AF_NURB_SRF &n, double u0, double u1, double v0,
                        double v1, int k = 24) {
  double worst = 0;
  int hint[2] = {0, 0};
  for (int i = 0; i <= k; i++)
    for (int j = 0; j <= k; j++) {
      const double u = u0 + (u1 - u0) * i / k, v = v0 + (v1 - v0) * j / k;
      Vec P(srf->dim), Q(n.dim + n.is_rat);
      EXPECT_GE(ag_eval_srf_pt(u, v, srf, P.data()), 0);
      double *q = Q.data();
      EXPECT_EQ(AF_EvNurbSrfDerSided(&n, hint, u, v, 0, 1, &q), 0);
      Q.resize(n.dim);
      worst = fmax(worst, Distance(P, Q));
    }
  return worst;
}

TEST(SurfaceToNurb, RationalBiquadraticKeepsItsShape) {
  // Plain rational points (rat 1) with weights varying over the net and
  // uneven knots in both directions.
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> coord(-2, 2), weight(0.5, 2);
  SrfSpec spec = GridSpec(3, 2, 3, {0, 0.3, 1}, {-1, 0, 0.5, 2}, [&](int, int) {
    return Vec{coord(rng), coord(rng), coord(rng), weight(rng)};
  }, 1);
  SrfPtr srf = ReadSurface(spec);
  ASSERT_TRUE(srf);
  HeapSrf n;
  ASSERT_EQ(AF_ConvertAG_SURFACEToNurbSrf(srf.get(), &n.s), 0);
  EXPECT_EQ(n.s.dim, 3);
  EXPECT_EQ(n.s.is_rat, 1);
  EXPECT_EQ(n.s.order[0], 3);
  EXPECT_EQ(n.s.order[1], 4);
  EXPECT_EQ(n.s.cv_count[0], 4);
  EXPECT_EQ(n.s.cv_count[1], 6);
  EXPECT_EQ(Vec(n.s.knot[0], n.s.knot[0] + 5), (Vec{0, 0, 0.3, 1, 1}));
  EXPECT_EQ(Vec(n.s.knot[1], n.s.knot[1] + 8), (Vec{-1, -1, -1, 0, 0.5, 2, 2, 2}));
  // Point (i, j) of the net: the stream lists it row by row (j outer).
  const double *P = &spec.pts[(size_t)(1 * 4 + 2) * 4];  // i = 2, j = 1
  const double *Q = n.s.cv + (size_t)(2 * 6 + 1) * 4;
  for (int c = 0; c < 3; c++) EXPECT_DOUBLE_EQ(Q[c], P[c] * P[3]);
  EXPECT_EQ(Q[3], P[3]);
  EXPECT_LT(SurfaceDeviation(srf.get(), n.s, 0, 1, -1, 2), 1e-12);
}

TEST(SurfaceToNurb, OneSpanBezierTypeGivesUnitKnots) {
  SrfSpec spec = CubicPatchSpec();
  spec.uk = {{3, 2.0}, {3, 5.0}};
  spec.stype = AG_BEZIER01;
  SrfPtr srf = ReadSurface(spec);
  ASSERT_TRUE(srf);
  double *K = nullptr;
  ASSERT_EQ(AF_CopyAG_SURFACEKnots(srf.get(), 0, &K), 6);
  EXPECT_EQ(Vec(K, K + 6), (Vec{0, 0, 0, 1, 1, 1}));
  free(K);
  srf->stype = 0;
  ASSERT_EQ(AF_CopyAG_SURFACEKnots(srf.get(), 0, &K), 6);
  EXPECT_EQ(Vec(K, K + 6), (Vec{2, 2, 2, 5, 5, 5}));
  free(K);
  EXPECT_EQ(AF_CopyAG_SURFACEKnots(srf.get(), 2, &K), 0);
  EXPECT_EQ(K, nullptr);
}

TEST(SurfaceToNurb, FailuresFreeWhatWasCopied) {
  SrfPtr srf = ReadSurface(CubicPatchSpec());
  ASSERT_TRUE(srf);
  HeapSrf n;
  // A missing control point: -3 and an empty record.
  AG_SNODE *corner = srf->noden;
  double *Pw = corner->Pw;
  corner->Pw = nullptr;
  EXPECT_EQ(AF_ConvertAG_SURFACEToNurbSrf(srf.get(), &n.s), -3);
  EXPECT_EQ(n.s.cv, nullptr);
  EXPECT_EQ(n.s.knot[0], nullptr);
  EXPECT_EQ(n.s.knot[1], nullptr);
  corner->Pw = Pw;
  // A v knot that decreases: -2.
  double *v = srf->node0->vnext->v, wrong = -5;
  for (AG_SNODE *x = srf->node0->vnext; x; x = x->uprev) x->v = &wrong;
  for (AG_SNODE *x = srf->node0->vnext; x; x = x->unext) x->v = &wrong;
  EXPECT_EQ(AF_ConvertAG_SURFACEToNurbSrf(srf.get(), &n.s), -2);
  EXPECT_EQ(n.s.knot[0], nullptr);
  for (AG_SNODE *x = srf->node0->vnext; x; x = x->uprev) x->v = v;
  for (AG_SNODE *x = srf->node0->vnext; x; x = x->unext) x->v = v;
  MessageCapture capture;
  EXPECT_EQ(AF_ConvertAG_SURFACEToNurbSrf(nullptr, &n.s), AF_ILLEGAL_INPUT);
  EXPECT_EQ(capture.Last(), "ILLEGAL INPUT: (!(!srf)) failed");
  srf->nv = 0;
  EXPECT_EQ(AF_ConvertAG_SURFACEToNurbSrf(srf.get(), &n.s), AF_ILLEGAL_INPUT);
  EXPECT_EQ(capture.Last(),
            "ILLEGAL INPUT: (!(srf->mu < 1 || srf->nu < 1 || srf->mv < 1 || srf->nv < 1 || "
            "srf->dim < 1)) failed");
  srf->nv = 1;
  EXPECT_EQ(AF_ConvertAG_SURFACEToNurbSrf(srf.get(), nullptr), AF_ILLEGAL_INPUT);
  EXPECT_EQ(capture.Last(), "ILLEGAL INPUT: (!(!pNurbSrf)) failed");
  // Sound again: the exact patch z = u^2 v.
  ASSERT_EQ(AF_ConvertAG_SURFACEToNurbSrf(srf.get(), &n.s), 0);
  int hint[2] = {0, 0};
  double Q[3], *q = Q;
  ASSERT_EQ(AF_EvNurbSrfDerSided(&n.s, hint, 0.5, 0.8, 0, 1, &q), 0);
  EXPECT_NEAR(Q[2], 0.25 * 0.8, 1e-15);
}

/* ------------------------------------------------------------------------
 * In-house surface to kernel surface
 * ------------------------------------------------------------------------ */

/* The kernel surface of an in-house one; null (and a failure) when the
 * conversion refuses. */
SrfPtr ToKernel(const AF_NURB_SRF &s) {
  AG_SURFACE *raw = nullptr;
  EXPECT_EQ(AF_ConvertNurbSrfToAG_SURFACE(&s, &raw), 0);
  return SrfPtr(raw);
}

/* True when every node carries its column's u knot record and its row's v
 * knot record (those of the grid's first row and first column). */
bool KnotsFollowTheGrid(const AG_SURFACE *srf) {
  const AG_SNODE *corner = ag_snode_corner(srf, 0, 0);
  for (const AG_SNODE *row = corner; row; row = row->vnext) {
    const AG_SNODE *top = corner;
    for (const AG_SNODE *nd = row; nd; nd = nd->unext, top = top->unext)
      if (!top || !nd->u || !nd->v || nd->u != top->u || nd->v != row->v) return false;
  }
  return true;
}

double SurfaceDeviation(AG_SURFACE *srf, const AF_NURB_SRF &n, int k = 24) {
  double u0, u1, v0, v1;
  EXPECT_EQ(AF_GetNurbSrfDomain(&n, 0, &u0, &u1), 0);
  EXPECT_EQ(AF_GetNurbSrfDomain(&n, 1, &v0, &v1), 0);
  return SurfaceDeviation(srf, n, u0, u1, v0, v1, k);
}

/* The in-house surface whose control point (i, j) is (i, j, z(i, j)),
 * polynomial, over the given knots. */
OwnedSrf HeightSurface(int order_u, int order_v, const Vec &ku, const Vec &kv) {
  OwnedSrf f;
  f.knot[0] = ku;
  f.knot[1] = kv;
  const int cu = (int)ku.size() - order_u + 2, cv = (int)kv.size() - order_v + 2;
  for (int i = 0; i < cu; i++)
    for (int j = 0; j < cv; j++) f.cv.insert(f.cv.end(), {(double)i, (double)j, sin(i + 2.0 * j)});
  f.Bind(3, 0, order_u, order_v);
  return f;
}

TEST(NurbSrfToSurface, SharedKnotRecordsAndBack) {
  OwnedSrf f = HeightSurface(4, 3, {0, 0, 0, 1, 2, 3, 3, 3}, {-1, -1, 0, 0, 2, 2});
  ASSERT_EQ(f.s.cv_count[0], 6);
  ASSERT_EQ(f.s.cv_count[1], 5);
  AG_SURFACE *marker = reinterpret_cast<AG_SURFACE *>(&f);
  AG_SURFACE *raw = marker;
  ASSERT_EQ(AF_ConvertNurbSrfToAG_SURFACE(&f.s, &raw), 0);
  SrfPtr srf(raw);
  EXPECT_EQ(srf->dim, 3);
  EXPECT_EQ(srf->stype, 0);
  EXPECT_EQ(srf->mu, 3);
  EXPECT_EQ(srf->nu, 3);
  EXPECT_EQ(srf->mv, 2);
  EXPECT_EQ(srf->nv, 3);
  EXPECT_EQ(srf->ratu, 0);
  EXPECT_EQ(srf->ratv, 0);
  EXPECT_EQ(srf->formu, 0);
  EXPECT_EQ(srf->formv, 0);
  EXPECT_EQ(srf->node, srf->node0);
  EXPECT_EQ(DistinctKnotsU(srf.get()), 4);
  EXPECT_EQ(DistinctKnotsV(srf.get()), 3);
  EXPECT_TRUE(KnotsFollowTheGrid(srf.get()));
  const int check = ag_srf_check(srf.get());  // the double v knot may kink
  EXPECT_TRUE(check == 0 || check == 55) << check;
  // The box holds the net: z = sin(i + 2j) reaches near -1 and 1.
  ASSERT_TRUE(srf->box);
  EXPECT_EQ(srf->box->min[0], 0);
  EXPECT_EQ(srf->box->max[0], 5);
  EXPECT_EQ(srf->box->max[1], 4);
  HeapSrf back;
  ASSERT_EQ(AF_ConvertAG_SURFACEToNurbSrf(srf.get(), &back.s), 0);
  EXPECT_EQ(Vec(back.s.knot[0], back.s.knot[0] + 8), f.knot[0]);
  EXPECT_EQ(Vec(back.s.knot[1], back.s.knot[1] + 6), f.knot[1]);
  EXPECT_EQ(Vec(back.s.cv, back.s.cv + f.cv.size()), f.cv);
}

TEST(NurbSrfToSurface, RoundTripsAreBitExactAndEvaluateAlike) {
  std::mt19937_64 rng(2023);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int trial = 0; trial < 36; trial++) {
    const int dim = 1 + trial % 4, is_rat = trial % 3 == 0;
    const int ou = 2 + trial % 5, ov = 2 + (trial / 5) % 4;
    Vec inner[2];
    for (int d = 0; d < 2; d++) {
      for (int i = 0; i < (trial + 3 * d) % 5; i++) inner[d].push_back(unit(rng));
      std::sort(inner[d].begin(), inner[d].end());
    }
    if (trial % 4 == 1 && ou >= 3 && !inner[0].empty()) inner[0].push_back(inner[0].back());
    OwnedSrf f = RandomSurface(rng, dim, is_rat, ou, ov, inner[0], inner[1]);
    if (trial % 5 == 2) f.knot[0].front() -= 0.5;  // an unclamped start in u
    if (trial % 7 == 3) f.knot[1].back() += 0.25;  // an unclamped end in v
    SCOPED_TRACE(testing::Message() << "trial " << trial << " dim " << dim << " rat " << is_rat
                                    << " orders " << ou << "x" << ov);
    SrfPtr srf = ToKernel(f.s);
    ASSERT_TRUE(srf);
    EXPECT_TRUE(KnotsFollowTheGrid(srf.get()));
    EXPECT_EQ(srf->ratu, is_rat);
    EXPECT_EQ(srf->ratv, is_rat);
    // Points and first partials of both libraries at dense parameters.
    double u0, u1, v0, v1;
    AF_GetNurbSrfDomain(&f.s, 0, &u0, &u1);
    AF_GetNurbSrfDomain(&f.s, 1, &v0, &v1);
    const int k = 30;
    double worst_p = 0, worst_d = 0;
    for (int i = 0; i <= k; i++)
      for (int j = 0; j <= k; j++) {
        const double u = u0 + (u1 - u0) * i / k, v = v0 + (v1 - v0) * j / k;
        Vec P(dim), Su(dim), Sv(dim);
        ASSERT_GE(ag_eval_srf_d1(u, v, srf.get(), P.data(), Su.data(), Sv.data()), 0);
        const auto Q = SrfEval(f.s, u, v, 1);
        for (int c = 0; c < dim; c++) {
          worst_p = fmax(worst_p, fabs(P[c] - Q[0][c]) / (1 + fabs(Q[0][c])));
          worst_d = fmax(worst_d, fabs(Su[c] - Q[1][c]) / (1 + fabs(Q[1][c])));
          worst_d = fmax(worst_d, fabs(Sv[c] - Q[2][c]) / (1 + fabs(Q[2][c])));
        }
      }
    EXPECT_LT(worst_p, 1e-12);
    EXPECT_LT(worst_d, 1e-9);
    HeapSrf back;
    ASSERT_EQ(AF_ConvertAG_SURFACEToNurbSrf(srf.get(), &back.s), 0);
    ASSERT_EQ(back.s.is_rat, is_rat);
    ASSERT_EQ(back.s.cv_count[0], f.s.cv_count[0]);
    ASSERT_EQ(back.s.cv_count[1], f.s.cv_count[1]);
    for (int d = 0; d < 2; d++)
      EXPECT_EQ(memcmp(back.s.knot[d], f.knot[d].data(), f.knot[d].size() * sizeof(double)), 0);
    if (!is_rat) {
      EXPECT_EQ(memcmp(back.s.cv, f.cv.data(), f.cv.size() * sizeof(double)), 0);
    } else {
      for (size_t i = 0; i < f.cv.size(); i++)
        EXPECT_NEAR(back.s.cv[i], f.cv[i], 1e-14 * (1 + fabs(f.cv[i]))) << i;
    }
  }
}

AF_SPHERE SphereOfRadius(double r) {
  AF_SPHERE s;
  memset(&s, 0, sizeof s);
  AF_IdentityXform(s.placement);
  s.radius = r;
  return s;
}

/* The largest distance of a side's points from its first point: side 0
 * v = v0, 1 u = u1, 2 v = v1, 3 u = u0, evaluated on the kernel surface. */
double SideSpread(AG_SURFACE *srf, int side) {
  double ur[2], vr[2];
  ag_srf_get_domain(srf, ur, vr);
  double worst = 0;
  Vec first(3), P(3);
  for (int i = 0; i <= 16; i++) {
    const double s = i / 16.0;
    const double u = side == 1 ? ur[1] : side == 3 ? ur[0] : ur[0] + (ur[1] - ur[0]) * s;
    const double v = side == 0 ? vr[0] : side == 2 ? vr[1] : vr[0] + (vr[1] - vr[0]) * s;
    EXPECT_GE(ag_eval_srf_pt(u, v, srf, P.data()), 0);
    if (i == 0) first = P;
    worst = fmax(worst, Distance(first, P));
  }
  return worst;
}

TEST(NurbSrfToSurface, SphereAndTorusStayExact) {
  struct Case {
    const char *name;
    bool torus, negate;
    int formu, formv, poleu, polev;
  } cases[] = {
      {"sphere", false, false, 1, 0, 0, 3},
      {"sphere, negated weights", false, true, 1, 0, 0, 3},
      {"torus", true, false, 1, 1, 0, 0},
  };
  const double R = 3, r = 1.25;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HeapSrf f;
    if (c.torus) {
      AF_TORUS t;
      ASSERT_EQ(AF_InitTorus(r, R, &t), 0);
      ASSERT_EQ(AF_NurbTorus(&t, &f.s), 0);
    } else {
      AF_SPHERE sp = SphereOfRadius(2.0);
      ASSERT_EQ(AF_NurbSphere(&sp, &f.s), 0);
    }
    ASSERT_EQ(f.s.is_rat, 1);
    HeapSrf original;
    ASSERT_EQ(AF_CopyNurbSrf(&f.s, &original.s), 0);
    if (c.negate) {
      const size_t count = (size_t)f.s.cv_count[0] * f.s.cv_count[1] * 4;
      for (size_t i = 0; i < count; i++) f.s.cv[i] = -f.s.cv[i];
    }
    SrfPtr srf = ToKernel(f.s);
    ASSERT_TRUE(srf);
    EXPECT_EQ(srf->ratu, 1);
    EXPECT_EQ(srf->ratv, 1);
    EXPECT_EQ(srf->formu, c.formu);
    EXPECT_EQ(srf->formv, c.formv);
    EXPECT_EQ(srf->poleu, c.poleu);
    EXPECT_EQ(srf->polev, c.polev);
    // The flagged sides are points, the others are not.
    for (int side = 0; side < 4; side++) {
      const int bit = side == 0 ? srf->polev & 1 : side == 2 ? srf->polev & 2
                      : side == 1 ? srf->poleu & 2 : srf->poleu & 1;
      if (bit) {
        EXPECT_LT(SideSpread(srf.get(), side), 1e-13) << side;
      } else {
        EXPECT_GT(SideSpread(srf.get(), side), 0.1) << side;
      }
    }
    for (AG_SNODE *col = srf->node0; col; col = col->unext)
      for (AG_SNODE *nd = col; nd; nd = nd->vnext) ASSERT_GT(nd->Pw[3], 0);
    double ur[2], vr[2];
    ag_srf_get_domain(srf.get(), ur, vr);
    double worst = 0;
    for (int i = 0; i <= 48; i++)
      for (int j = 0; j <= 48; j++) {
        double P[3];
        ASSERT_GE(ag_eval_srf_pt(ur[0] + (ur[1] - ur[0]) * i / 48, vr[0] + (vr[1] - vr[0]) * j / 48,
                                 srf.get(), P),
                  0);
        const double off = c.torus ? hypot(hypot(P[0], P[1]) - R, P[2]) - r
                                   : AF_VectorLength(3, P) - 2.0;
        worst = fmax(worst, fabs(off));
      }
    EXPECT_LT(worst, 1e-13);
    EXPECT_LT(SurfaceDeviation(srf.get(), original.s, 48), 1e-13);
    HeapSrf back;
    ASSERT_EQ(AF_ConvertAG_SURFACEToNurbSrf(srf.get(), &back.s), 0);
    for (int d = 0; d < 2; d++)
      EXPECT_EQ(memcmp(back.s.knot[d], original.s.knot[d],
                       (size_t)(original.s.order[d] + original.s.cv_count[d] - 2) * sizeof(double)),
                0);
    const size_t count = (size_t)original.s.cv_count[0] * original.s.cv_count[1] * 4;
    for (size_t i = 0; i < count; i++)
      EXPECT_NEAR(back.s.cv[i], original.s.cv[i], 1e-14 * (1 + fabs(original.s.cv[i]))) << i;
  }
}

TEST(NurbSrfToSurface, PeriodicDirectionsGetFormTwo) {
  for (int dir = 0; dir < 2; dir++) {
    SCOPED_TRACE(dir ? "periodic in v" : "periodic in u");
    // Uniform unclamped knots in the periodic direction (cubic, 8 points,
    // the last three repeating the first three), clamped quadratic in the
    // other.
    Vec uniform;
    for (int i = 0; i < 10; i++) uniform.push_back(0.5 * i);
    OwnedSrf f = dir ? HeightSurface(3, 4, {0, 0, 1, 2, 2}, uniform)
                     : HeightSurface(4, 3, uniform, {0, 0, 1, 2, 2});
    const int w = 3;
    if (dir == 0) {
      // Rows of constant i are contiguous: repeat whole rows.
      ASSERT_EQ(AF_MakePeriodicCvs(f.s.cv_count[1] * w, 4, f.s.cv_count[0], f.s.cv), 0);
    } else {
      for (int i = 0; i < f.s.cv_count[0]; i++)
        ASSERT_EQ(AF_MakePeriodicCvs(w, 4, f.s.cv_count[1], f.Cv(i, 0)), 0);
    }
    ASSERT_EQ(AF_IsNurbSrfClosed(&f.s, dir), 2);
    SrfPtr srf = ToKernel(f.s);
    ASSERT_TRUE(srf);
    EXPECT_EQ(dir ? srf->formv : srf->formu, 2);
    EXPECT_EQ(dir ? srf->formu : srf->formv, 0);
    EXPECT_LT(SurfaceDeviation(srf.get(), f.s, 40), 1e-13);
    // The seam closes: the two ends of the periodic direction meet.
    EXPECT_LT(fabs(SideSpread(srf.get(), dir ? 0 : 3) - SideSpread(srf.get(), dir ? 2 : 1)), 1e-13);
    HeapSrf back;
    ASSERT_EQ(AF_ConvertAG_SURFACEToNurbSrf(srf.get(), &back.s), 0);
    EXPECT_EQ(memcmp(back.s.cv, f.cv.data(), f.cv.size() * sizeof(double)), 0);
    for (int d = 0; d < 2; d++)
      EXPECT_EQ(Vec(back.s.knot[d], back.s.knot[d] + f.knot[d].size()), f.knot[d]);
  }
}

TEST(NurbSrfToSurface, InteriorKnotsAboveTheDegreeAreLowered) {
  // A bicubic with a break of multiplicity 4 at 1 in one direction; the
  // net is continuous across it (the fourth line of points equals the
  // fifth), so the lowered surface keeps its shape.
  const Vec broken = {0, 0, 0, 1, 1, 1, 1, 2, 2, 2}, plain = {0, 0, 0, 0.5, 1, 1, 1};
  for (int dir = 0; dir < 2; dir++)
    for (int is_rat = 0; is_rat < 2; is_rat++) {
      SCOPED_TRACE(testing::Message() << "dir " << dir << " rat " << is_rat);
      OwnedSrf f = dir ? HeightSurface(4, 4, plain, broken) : HeightSurface(4, 4, broken, plain);
      if (is_rat) {
        Vec cv;
        for (size_t p = 0; p < f.cv.size() / 3; p++) {
          const double wt = 1.0 + 0.25 * (double)(p % 3);
          cv.insert(cv.end(), {f.cv[3 * p] * wt, f.cv[3 * p + 1] * wt, f.cv[3 * p + 2] * wt, wt});
        }
        f.cv = cv;
        f.Bind(3, 1, 4, 4);
      }
      for (int a = 0; a < f.s.cv_count[1 - dir]; a++) {
        const double *from = dir ? f.Cv(a, 3) : f.Cv(3, a);
        double *to = dir ? f.Cv(a, 4) : f.Cv(4, a);
        memcpy(to, from, (size_t)(3 + is_rat) * sizeof(double));
      }
      SrfPtr srf = ToKernel(f.s);
      ASSERT_TRUE(srf);
      EXPECT_EQ(dir ? srf->nv : srf->nu, 4);
      EXPECT_EQ(dir ? srf->nu : srf->nv, 2);
      AG_SNODE *x = srf->node0;
      while (x && *(dir ? x->v : x->u) != 1.0) x = dir ? x->vnext : x->unext;
      ASSERT_TRUE(x);
      EXPECT_EQ(ag_node_kn_mult(x, dir), 3);
      EXPECT_TRUE(KnotsFollowTheGrid(srf.get()));
      EXPECT_EQ(srf->node, srf->node0);
      EXPECT_LT(SurfaceDeviation(srf.get(), f.s, 40), 1e-12);
    }
}

TEST(NurbSrfToSurface, AKnotThatCannotGoStays) {
  // The run of four zeros holds node0's knot: it is no interior knot, the
  // kernel refuses to remove it, and the conversion still succeeds with
  // the run as it was.
  OwnedSrf f = HeightSurface(4, 3, {-1, 0, 0, 0, 0, 1, 2, 2, 2}, {0, 0, 1, 1});
  SrfPtr srf = ToKernel(f.s);
  ASSERT_TRUE(srf);
  EXPECT_EQ(ag_node_kn_mult(srf->node0, 0), 4);
  EXPECT_EQ(srf->nu, 4);
  EXPECT_EQ(srf->node, srf->node0);
  HeapSrf back;
  ASSERT_EQ(AF_ConvertAG_SURFACEToNurbSrf(srf.get(), &back.s), 0);
  EXPECT_EQ(Vec(back.s.knot[0], back.s.knot[0] + 9), f.knot[0]);
  EXPECT_EQ(Vec(back.s.cv, back.s.cv + f.cv.size()), f.cv);
}

TEST(NurbSrfToSurface, FlatBilinearPatchesGetAPlanarType) {
  struct Case {
    const char *name;
    Vec cv;  // (0,0), (0,1), (1,0), (1,1) in array order
    int stype;
  } cases[] = {
      {"rectangle", {0, 0, 0, 0, 2, 0, 3, 0, 0, 3, 2, 0}, AG_SRF_PLANE},
      {"trapezoid", {0, 0, 0, 0, 2, 0, 3, -1, 0, 3, 3, 0}, AG_SRF_PLNQUAD},
      {"twisted", {0, 0, 0, 0, 2, 0, 3, 0, 0, 3, 2, 1}, 0},
  };
  for (const Case &c : cases) {
    OwnedSrf f;
    f.knot[0] = {0, 1};
    f.knot[1] = {0, 1};
    f.cv = c.cv;
    f.Bind(3, 0, 2, 2);
    SrfPtr srf = ToKernel(f.s);
    ASSERT_TRUE(srf) << c.name;
    EXPECT_EQ(srf->stype, c.stype) << c.name;
  }
}

TEST(NurbSrfToSurface, RefusedRecordsAreReported) {
  OwnedSrf good = HeightSurface(3, 2, {0, 0, 1, 1}, {0, 1, 2});
  const char *record_check =
      "ILLEGAL INPUT: (pNurbSrf&&pNurbSrf->knot[0]&&pNurbSrf->knot[1]&&pNurbSrf->cv "
      "&&pNurbSrf->dim>0&&pNurbSrf->is_rat>=0&&pNurbSrf->is_rat<=1&&pNurbSrf->order[0]>=2&&"
      "pNurbSrf->order[1]>=2 &&pNurbSrf->cv_count[0]>=pNurbSrf->order[0]&&pNurbSrf->cv_count[1]>="
      "pNurbSrf->order[1]) failed";
  struct Case {
    const char *name;
    void (*spoil)(AF_NURB_SRF *);
  } cases[] = {
      {"no u knots", [](AF_NURB_SRF *s) { s->knot[0] = nullptr; }},
      {"no v knots", [](AF_NURB_SRF *s) { s->knot[1] = nullptr; }},
      {"no points", [](AF_NURB_SRF *s) { s->cv = nullptr; }},
      {"dim 0", [](AF_NURB_SRF *s) { s->dim = 0; }},
      {"is_rat 2", [](AF_NURB_SRF *s) { s->is_rat = 2; }},
      {"is_rat -1", [](AF_NURB_SRF *s) { s->is_rat = -1; }},
      {"u order 1", [](AF_NURB_SRF *s) { s->order[0] = 1; }},
      {"v order 1", [](AF_NURB_SRF *s) { s->order[1] = 1; }},
      {"u count below order", [](AF_NURB_SRF *s) { s->cv_count[0] = 2; }},
      {"v count below order", [](AF_NURB_SRF *s) { s->cv_count[1] = 1; }},
  };
  MessageCapture capture;
  AG_SURFACE *srf = nullptr;
  EXPECT_EQ(AF_ConvertNurbSrfToAG_SURFACE(&good.s, nullptr), AF_ILLEGAL_INPUT);
  EXPECT_EQ(capture.Last(), "ILLEGAL INPUT: (!(!srf_addr)) failed");
  EXPECT_EQ(BaseName(capture.messages().back().file), "AF_AG");
  srf = reinterpret_cast<AG_SURFACE *>(&good);
  EXPECT_EQ(AF_ConvertNurbSrfToAG_SURFACE(nullptr, &srf), AF_ILLEGAL_INPUT);
  EXPECT_EQ(capture.Last(), record_check);
  EXPECT_EQ(srf, nullptr);
  for (const Case &c : cases) {
    AF_NURB_SRF s = good.s;
    c.spoil(&s);
    srf = reinterpret_cast<AG_SURFACE *>(&good);
    EXPECT_EQ(AF_ConvertNurbSrfToAG_SURFACE(&s, &srf), AF_ILLEGAL_INPUT) << c.name;
    EXPECT_EQ(capture.Last(), record_check) << c.name;
    EXPECT_EQ(srf, nullptr) << c.name;
  }
  // Knots that do not increase, in either direction: -2, no surface, no
  // report.
  capture.Clear();
  struct Knots {
    const char *name;
    Vec u, v;
  } knots[] = {
      {"u decreases", {0, 0, 1, 0.5, 2, 2}, {0, 1, 2}},
      {"v decreases", {0, 0, 1, 1}, {0, 2, 1}},
      {"u not a number", {0, NAN, 1, 1}, {0, 1, 2}},
      {"v infinite", {0, 0, 1, 1}, {0, 1, INFINITY}},
  };
  for (const Knots &k : knots) {
    OwnedSrf f = HeightSurface(3, 2, k.u, k.v);
    srf = reinterpret_cast<AG_SURFACE *>(&good);
    EXPECT_EQ(AF_ConvertNurbSrfToAG_SURFACE(&f.s, &srf), -2) << k.name;
    EXPECT_EQ(srf, nullptr) << k.name;
  }
  // A degree the kernel cannot hold: refused without report.
  Vec high(2 * 70, 0.0);
  for (int i = 70; i < 140; i++) high[i] = 1;
  OwnedSrf f = HeightSurface(71, 2, high, {0, 1});
  EXPECT_EQ(AF_ConvertNurbSrfToAG_SURFACE(&f.s, &srf), AF_ILLEGAL_INPUT);
  EXPECT_EQ(srf, nullptr);
  EXPECT_EQ(capture.errors(), 0u);
}

TEST(NurbSrfToSurface, FailedAllocationsLeaveNothingBehind) {
  HeapSrf sphere;
  AF_SPHERE sp = SphereOfRadius(1.5);
  ASSERT_EQ(AF_NurbSphere(&sp, &sphere.s), 0);
  OwnedSrf broken = HeightSurface(4, 4, {0, 0, 0, 1, 1, 1, 1, 2, 2, 2}, {0, 0, 0, 1, 1, 1});
  for (int j = 0; j < broken.s.cv_count[1]; j++) memcpy(broken.Cv(4, j), broken.Cv(3, j), 24);
  for (const AF_NURB_SRF *s : {&sphere.s, &broken.s})
    WalkFailedAllocations("surface to kernel", [&] {
      AG_SURFACE *srf = nullptr;
      const int rc = AF_ConvertNurbSrfToAG_SURFACE(s, &srf);
      if (rc != 0 && srf) ADD_FAILURE() << "a surface came back with " << rc;
      ag_db_srf(&srf);
      return rc;
    });
}

}  // namespace
