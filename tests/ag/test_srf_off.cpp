// Offset approximation by bicubics: the knot layout follows the base's
// degree, a bicubic is reproduced at distance 0, the deviation grid stays
// within its point budget, and a sphere's approximate offset stays within
// the measured error of the exact offset sphere on an independent grid.
#include <gtest/gtest.h>
#include <math.h>

#include <string.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "analytic_fixtures.h"
#include "ag_o_srf.h"
#include "ag_srf_off_int.h"
#include "srf_edit_util.h"
#include "srf_grid_rules.h"

namespace {

TEST(SrfOffApprox, ToleranceZeroFitsOnce) {
  SrfPtr base = ReadSurface(CubicPatchSpec());
  double maxerr = -1, meanerr = -1;
  int count = -1, status = -1;
  SrfPtr a(ag_srf_off_approx(base.get(), 0.25, 0.0, &maxerr, &meanerr, &count, &status));
  ASSERT_TRUE(a);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(maxerr, 0.0);
  EXPECT_EQ(a->mu, 3);
  EXPECT_EQ(a->ratu, 0);
  EXPECT_GRID_OK(a.get());
}

TEST(SrfOffApprox, ReproducesABicubic) {
  SrfPtr base = ReadSurface(CubicPatchSpec());
  double maxerr = -1, meanerr = -1;
  int count = 0, status = -1;
  SrfPtr a(ag_srf_off_approx(base.get(), 0.0, 1e-6, &maxerr, &meanerr, &count, &status));
  ASSERT_TRUE(a);
  EXPECT_EQ(status, 0);
  EXPECT_GT(count, 0);
  EXPECT_LT(maxerr, 1e-12);
  EXPECT_EQ(a->nu, 1);
  EXPECT_LT(MaxGapOn(base.get(), a.get()), 1e-12);
}

TEST(SrfOffGrid, ExtraKnotsFollowTheDegree) {
  SrfPtr quintic = ReadSurface(GridSpec(3, 5, 5, {0, 1, 2}, {0, 1}, [](int i, int j) {
    return std::vector<double>{(double)i, (double)j, sin(i + j)};
  }));
  ASSERT_TRUE(quintic);
  // Two spans in u, one in v: degree 5 - 3 = 2 extra knots per span at the
  // first layout; an interior simple knot of a quintic is not carried.
  SrfPtr g0(ag_srf_off_grid(quintic.get(), 0, 0));
  ASSERT_TRUE(g0);
  EXPECT_EQ(g0->nu, 2 * 3);
  EXPECT_EQ(g0->nv, 3);
  SrfPtr g1(ag_srf_off_grid(quintic.get(), 3, 3));
  EXPECT_EQ(g1->nu, 2 * 4);
  EXPECT_EQ(g1->nv, 4);
  EXPECT_GRID_OK(g1.get());
  EXPECT_EQ(Domain(g1.get()), Domain(quintic.get()));
}

TEST(SrfOffDeviation, AtMostAThousandPoints) {
  std::vector<double> breaks;
  for (int i = 0; i <= 40; i++) breaks.push_back(i);
  SrfPtr s = ReadSurface(GridSpec(3, 3, 3, breaks, breaks, [](int i, int j) {
    return std::vector<double>{(double)i, (double)j, 0.1 * sin(i) * cos(j)};
  }));
  ASSERT_TRUE(s);
  int nU = 0, nV = 0;
  ag_srf_off_counts(s.get(), &nU, &nV);
  EXPECT_LE((nU + 1) * (nV + 1), 1000);
  EXPECT_GE(nU, 3);
  AG_SRF_OFF self = {1, s.get(), 0.0};
  double maxerr = -1, meanerr = -1, um = 0, vm = 0;
  int count = 0;
  ag_srf_off_deviation(&self, s.get(), &maxerr, &meanerr, &um, &vm, &count);
  EXPECT_GT(count, 0);
  EXPECT_LE(count, 1000);
  EXPECT_LT(maxerr, 1e-12);
}

TEST(SrfOffApprox, SphereOffsetAndItsPoles) {
  const double r = 2.0, d = 0.5;
  SrfSpec spec = SphereSpec(r);
  spec.stype = 0;  // taken as a general surface
  SrfPtr base = ReadSurface(spec);
  ASSERT_TRUE(base);
  double maxerr = -1, meanerr = -1;
  int count = 0, status = -1;
  SrfPtr a(ag_srf_off_approx(base.get(), d, 1e-4, &maxerr, &meanerr, &count, &status));
  ASSERT_TRUE(a);
  EXPECT_EQ(status, 0);
  EXPECT_GT(count, 0);
  EXPECT_GRID_OK(a.get());
  // Both pole sides come out collapsed again.
  EXPECT_EQ(ag_srf_side_collapsed(a.get(), 3), 1);
  EXPECT_EQ(ag_srf_side_collapsed(a.get(), 1), 1);
  // The exact offset is the sphere of radius r + d or r - d, whichever the
  // normals point to; check on a grid other than the measuring one.
  const std::vector<double> dom = Domain(a.get());
  double P[3];
  ag_eval_srf_pt(0.5 * (dom[0] + dom[1]), dom[2], a.get(), P);
  const double R = fabs(ag_v_len(P, 3) - (r + d)) < fabs(ag_v_len(P, 3) - (r - d)) ? r + d : r - d;
  double worst = 0;
  for (int i = 0; i <= 37; i++)
    for (int j = 0; j <= 41; j++) {
      ag_eval_srf_pt(dom[0] + (dom[1] - dom[0]) * i / 37.0, dom[2] + (dom[3] - dom[2]) * j / 41.0,
                     a.get(), P);
      worst = fmax(worst, fabs(ag_v_len(P, 3) - R));
    }
  EXPECT_LT(worst, 2 * maxerr + 1e-9);
  // The quadratic base refines (one extra knot per span first).
  EXPECT_LT(maxerr, 1e-3);
}

/* The offset of a bicubic bump (a Bezier patch with its inner control
 * points raised) at tolerances a thousandfold apart: the measured error
 * below each, and exact offset points on a grid other than the measuring
 * one (the base point moved along its unit normal) within twice it of
 * their feet on the approximation. */
TEST(SrfOffApprox, BumpOffsetMeetsEachTolerance) {
  SrfPtr base = ReadSurface(GridSpec(3, 3, 3, {0, 1}, {0, 1}, [](int i, int j) {
    const bool inner = i > 0 && i < 3 && j > 0 && j < 3;
    return std::vector<double>{i / 3.0, j / 3.0, inner ? 0.15 : 0.0};
  }));
  ASSERT_TRUE(base);
  const double d = 0.5;
  AG_SRF_OFF_REC exact = {d, base.get()};
  for (double tol : {1e-3, 1e-4, 1e-5, 1e-6}) {
    SCOPED_TRACE(tol);
    double maxerr = -1, meanerr = -1;
    int count = 0, status = -1;
    SrfPtr a(ag_srf_off_approx(base.get(), d, tol, &maxerr, &meanerr, &count, &status));
    ASSERT_TRUE(a);
    EXPECT_EQ(status, 0);
    EXPECT_GT(count, 0);
    EXPECT_LT(maxerr, tol);
    EXPECT_GRID_OK(a.get());
    double worst = 0;
    for (int i = 0; i <= 37; i++)
      for (int j = 0; j <= 41; j++) {
        double u = i / 37.0, v = j / 41.0, X[3], F[3] = {1e300, 1e300, 1e300};
        ASSERT_EQ(ag_srf_off_pt(u, v, &exact, X), 0);
        if (ag_pt_to_srf_newton(a.get(), X, &u, &v, F) != 0) continue;
        worst = fmax(worst, ag_v_dist(X, F, 3));
      }
    EXPECT_LT(worst, 2 * tol);
  }
}

/* The offset of a polynomial base is fitted and measured from points its
 * basis gives on the sample grids; its weight-1 rational twin (the same
 * surface) is evaluated point by point.  Both must agree: the fitted
 * control points and the measured deviation to rounding.  A quadratic u
 * with a double knot (a crease at u = 1) puts samples where the side a
 * point is taken from decides its normal. */
TEST(SrfOffApprox, GridAndPointwiseOffsetsAgree) {
  for (int mult : {1, 2}) {
    SCOPED_TRACE(mult);
    auto net = [](int i, int j) {
      const double x = 0.4 * i, y = 0.5 * j;
      return std::vector<double>{x, y, 0.2 * sin(1.3 * x) * cos(0.9 * y) + 0.05 * x * y, 1.0};
    };
    SrfPtr base = ReadSurface(GridSpec(3, 2, 3, {0, 0.3, 1, 2}, {0, 1.5, 2}, [&](int i, int j) {
      std::vector<double> p = net(i, j);
      p.pop_back();
      return p;
    }, 0, mult, 1));
    SrfPtr twin = ReadSurface(GridSpec(3, 2, 3, {0, 0.3, 1, 2}, {0, 1.5, 2}, net, 1, mult, 1));
    ASSERT_TRUE(base && twin);
    ASSERT_TRUE(twin->ratu != 0 || twin->ratv != 0);
    AG_SURFACE *bases[2] = {base.get(), twin.get()};
    SrfPtr fits[2];
    double e[2], mean[2], um[2], vm[2];
    int count[2];
    for (int k = 0; k < 2; k++) {
      int status = -1;
      // One fit on the first layout, then its deviation from the exact
      // offset on the measuring grid.
      fits[k].reset(ag_srf_off_approx(bases[k], 0.3, 0.0, nullptr, nullptr, nullptr, &status));
      ASSERT_TRUE(fits[k]);
      EXPECT_EQ(status, 0);
      AG_SRF_OFF desc = {2, bases[k], 0.3};
      ag_srf_off_deviation(&desc, fits[k].get(), &e[k], &mean[k], &um[k], &vm[k], &count[k]);
    }
    EXPECT_GT(count[0], 50);
    EXPECT_EQ(count[0], count[1]);
    EXPECT_GT(e[0], 1e-6);  // a real deviation, not a reproduction
    EXPECT_NEAR(e[0], e[1], 1e-12);
    EXPECT_NEAR(mean[0], mean[1], 1e-12);
    EXPECT_EQ(um[0], um[1]);
    EXPECT_EQ(vm[0], vm[1]);
    ASSERT_EQ(fits[0]->nu, fits[1]->nu);
    ASSERT_EQ(fits[0]->nv, fits[1]->nv);
    double worst = 0;
    int points = 0;
    for (AG_SNODE *ra = fits[0]->node0, *rb = fits[1]->node0; ra && rb; ra = ra->vnext, rb = rb->vnext)
      for (AG_SNODE *x = ra, *y = rb; x && y && x->Pw && y->Pw; x = x->unext, y = y->unext, points++)
        worst = fmax(worst, ag_v_dist(x->Pw, y->Pw, 3));
    EXPECT_EQ(points, (fits[0]->nu + 3) * (fits[0]->nv + 3));
    EXPECT_LT(worst, 1e-12);
  }
}

/* The approximation's layout made by knot insertion into a zero bicubic
 * patch over the base's domain: each distinct interior knot of the base
 * (multiplicity m, base degree p) with multiplicity max(m + 2 - p, 1),
 * then `extra` single knots evenly inside each span. */
SrfPtr LayoutByInsertion(AG_SURFACE *base, int su_more, int sv_more) {
  AG_SURFACE *a = ag_get_bibez(3, 3, 0, 0, 3);
  if (!a) return nullptr;
  for (AG_SNODE *row = a->node0; row; row = row->vnext)
    for (AG_SNODE *x = row; x; x = x->unext) ag_v_set_zero(x->Pw, 3);
  *a->node0->u = *base->node0->u;
  *a->noden->u = *base->noden->u;
  *a->node0->v = *base->node0->v;
  *a->noden->v = *base->noden->v;
  for (int along : {1, 0}) {
    const int p = along ? base->mu : base->mv, more = along ? su_more : sv_more;
    std::vector<std::pair<double, int>> knots;  // distinct interior, multiplicity
    const double end = along ? *base->noden->u : *base->noden->v;
    for (AG_SNODE *x = along ? base->node0->unext : base->node0->vnext; x;
         x = along ? x->unext : x->vnext) {
      const double t = along ? *x->u : *x->v;
      if (t >= end) break;
      if (!knots.empty() && knots.back().first == t) knots.back().second++;
      else knots.push_back({t, 1});
    }
    for (const auto &k : knots)
      ag_srf_ins_knot(k.first, std::max(k.second + 2 - p, 1), a, along ? 0 : 1, AG_SRF_KNOT_TOL);
    const int extra = more >= 1 ? more : p - 3;
    std::vector<double> K;  // the distinct knots of the domain, before the splits
    for (AG_SNODE *x = a->node0; x; x = along ? x->unext : x->vnext) {
      const double t = along ? *x->u : *x->v;
      if (K.empty() || K.back() != t) K.push_back(t);
    }
    for (size_t c = 0; extra > 0 && c + 1 < K.size(); c++)
      for (int i = 1; i <= extra; i++)
        ag_srf_ins_knot(K[c] + i * (K[c + 1] - K[c]) / (extra + 1), 1, a, along ? 0 : 1,
                        AG_SRF_KNOT_TOL);
  }
  return SrfPtr(a);
}

/* The layout the offset fit builds at once is the one knot insertion
 * gives, knot for knot, shared knot doubles (multiplicities) and all:
 * bases of degrees 2 to 5 with single, double and triple knots, interior
 * knots closer together than the knot tolerance (inserted as one) or that
 * close to a domain end (left out), and extra knots per span or none. */
TEST(SrfOffGrid, LayoutIsTheOneKnotInsertionGives) {
  struct Row {
    const char *name;
    int mu, mv;
    std::vector<double> ub, vb;
    int umult, vmult, su_more, sv_more;
  };
  const std::vector<Row> rows = {
      {"bicubic", 3, 3, {0, 0.3, 1, 2.5}, {-1, 0, 2}, 1, 1, 0, 0},
      {"bicubic, extra knots", 3, 3, {0, 0.3, 1, 2.5}, {-1, 0, 2}, 1, 1, 2, 5},
      {"quintic", 5, 5, {0, 1, 2}, {0, 1}, 1, 1, 0, 0},
      {"quintic, extra knots", 5, 4, {0, 1, 2}, {0, 1, 3}, 1, 2, 3, 1},
      {"double and triple knots", 3, 3, {0, 1, 2, 3}, {0, 0.5, 1}, 2, 3, 1, 2},
      {"quadratic", 2, 2, {0, 1, 2, 3}, {0, 2}, 1, 2, 0, 1},
      {"knots within the tolerance", 3, 3, {0, 0.5, 0.5 + 4e-11, 1}, {0, 4e-11, 1}, 1, 1, 1, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    SrfPtr base = ReadSurface(GridSpec(
        3, r.mu, r.mv, r.ub, r.vb,
        [](int i, int j) { return std::vector<double>{(double)i, (double)j, sin(i + 2.0 * j)}; }, 0,
        r.umult, r.vmult));
    ASSERT_TRUE(base);
    SrfPtr want = LayoutByInsertion(base.get(), r.su_more, r.sv_more);
    SrfPtr got(ag_srf_off_grid(base.get(), r.su_more, r.sv_more));
    ASSERT_TRUE(want && got);
    EXPECT_GRID_OK(got.get());
    ASSERT_EQ(got->nu, want->nu);
    ASSERT_EQ(got->nv, want->nv);
    EXPECT_EQ(got->mu, 3);
    EXPECT_EQ(got->mv, 3);
    // Node by node from the corners: the same knot values, the same
    // sharing of knot doubles with the right and upper neighbours.
    AG_SNODE *c0 = ag_srf_corner(got.get()), *c1 = ag_srf_corner(want.get());
    for (AG_SNODE *r0 = c0, *r1 = c1; r0 || r1; r0 = r0->vnext, r1 = r1->vnext) {
      ASSERT_TRUE(r0 && r1);
      for (AG_SNODE *x = r0, *y = r1; x || y; x = x->unext, y = y->unext) {
        ASSERT_TRUE(x && y);
        EXPECT_EQ(*x->u, *y->u);
        EXPECT_EQ(*x->v, *y->v);
        if (x->unext && y->unext) {
          EXPECT_EQ(x->u == x->unext->u, y->u == y->unext->u);
        }
        if (x->vnext && y->vnext) {
          EXPECT_EQ(x->v == x->vnext->v, y->v == y->vnext->v);
        }
        if (x->Pw) {
          EXPECT_EQ(ag_v_len(x->Pw, 3), 0.0);
        }
      }
    }
  }
}

/* The offset fits' inline vector steps give the library's results bit
 * for bit (the fits promise the same surfaces and curves as the library's
 * steps would make): random vectors over many scales, signed zeros, a
 * vanishing vector on either side (cross classes 1, 2, 3), parallel ones
 * (class 4) and vectors too short to normalise. */
TEST(SrfOffInline, VectorStepsGiveTheLibrarysBits) {
  std::vector<std::array<double, 6>> pairs = {
      {0, -0.0, 0, -0.0, 0, 0},          {1e-300, 0, 0, 1, 2, 3},
      {1, 2, 3, 1e-310, -0.0, 0},         {1, 2, 3, 2, 4, 6.000000001},
      {1, 2, 3, -3e-9, -6e-9, -9e-9},     {1e-160, 0, 0, 0, 1e-160, 0},
      {-0.0, 1, 0, 0, -0.0, 1},           {3, -4, 12, -7.5, 0.25, 1e8}};
  std::mt19937_64 rng(69);
  std::uniform_real_distribution<double> unit(-1.0, 1.0), expo(-30.0, 30.0);
  for (int k = 0; k < 500; k++) {
    std::array<double, 6> p;
    const double sa = pow(10.0, expo(rng)), sb = pow(10.0, expo(rng));
    for (int c = 0; c < 6; c++) p[c] = unit(rng) * (c < 3 ? sa : sb);
    pairs.push_back(p);
  }
  auto same = [](const double *x, const double *y, int n) { return memcmp(x, y, n * sizeof(double)) == 0; };
  for (const auto &p : pairs) {
    const double *a = p.data(), *b = p.data() + 3;
    SCOPED_TRACE(testing::Message() << a[0] << " " << a[1] << " " << a[2] << " / " << b[0] << " "
                                    << b[1] << " " << b[2]);
    const double d0 = ag_v_dot(a, b, 3), d1 = ag_off_dot3(a, b);
    EXPECT_TRUE(same(&d0, &d1, 1));
    double c0[3], c1[3];
    ag_v_cross(a, b, c0);
    ag_off_cross3(a, b, c1);
    EXPECT_TRUE(same(c0, c1, 3));
    EXPECT_EQ(ag_v_cross_par(a, b, c0), ag_off_cross3_par(a, b, c1));
    EXPECT_TRUE(same(c0, c1, 3));
    double u0[3] = {a[0], a[1], a[2]}, u1[3] = {a[0], a[1], a[2]};
    EXPECT_EQ(ag_v_unit(u0, 3), ag_off_unit3(u1));
    EXPECT_TRUE(same(u0, u1, 3));
    const double l0 = ag_v_len_l1(b, 3), l1 = ag_off_len_l1_3(b);
    EXPECT_TRUE(same(&l0, &l1, 1));
  }
}

}  // namespace
