/* test_off_srf.cpp: offset surfaces: exact analytic offsets keep their
 * type and radius; the special surface's partials to order 3 against the
 * analytic offset; clamping; the limit normal at a sphere's pole; boxes
 * for either sign of d; copies and a deleted base; refused orders; random
 * bicubics against OCCT's offset surface. */
#include <gtest/gtest.h>
#include <math.h>

#include <random>

#include "ag/ag_off_srf.h"
#include "offset_util.h"

#if ZT_HAVE_OCCT
#include <Geom_OffsetSurface.hxx>

#include "occt_srf.h"
#endif

namespace {

/* The partials (i, j) to (p, q) in the evaluator's layout. */
struct Partials {
  // One entry per partial, j in the outer loop and i in the inner, with i + j at most the larger
  // of p and q. For (1, 1) that gives the point, Du and Dv in this order; for (3, 3) it gives ten
  // entries.
  std::vector<std::array<double, 3>> v;
  std::vector<double *> D;
  Partials(int p, int q, double fill = 7.0) {
    const int m = p > q ? p : q;
    for (int j = 0; j <= q; j++)
      for (int i = 0; i <= p && i + j <= m; i++) v.push_back({fill, fill, fill});
    // The pointers are taken only once v is full, since a push_back that reallocates would leave
    // earlier ones dangling. For the same reason v must not grow later, and a copied Partials
    // would have D pointing into the source object.
    for (auto &o : v) D.push_back(o.data());
  }
};

// One row of the analytic table. make builds a new surface on each call, which the tests hand to a
// SurfPtr to own.
struct Base {
  const char *name;
  int type;
  AG_SURFACE *(*make)();
  double radius;  /* sphere or cylinder radius, torus tube radius; 0 else */
};

AG_SURFACE *Plane() {
  const double P0[3] = {0, 0, 1}, P1[3] = {3, 0, 1}, P2[3] = {0, 2, 1};
  return ag_srf_pln_3pt(P0, P1, P2);
}
AG_SURFACE *Cyl() {
  const double A[3] = {0, 0, 0}, B[3] = {0, 0, 4};
  return MakeCylinder(A, B, 2.0);
}
AG_SURFACE *Cone() {
  const double A[3] = {0, 0, 0}, B[3] = {0, 0, 3};
  return MakeCone(A, B, 1.0, 2.0);
}
// The centre is off the origin, so an offset that scaled about the origin instead of the centre
// would show up as a wrong point.
AG_SURFACE *Sph() {
  const double C[3] = {1, -2, 0.5};
  return MakeSphere(C, 3.0);
}
// Tube 1.5 on a ring of 5: the distances used here, at most 0.4 either way, keep the tube radius
// positive and well below the ring radius.
AG_SURFACE *Tor() {
  const double C[3] = {0, 0, 0}, A[3] = {0, 0, 1};
  return MakeTorus(C, A, 5.0, 1.5);
}

// The radius column repeats the numbers inside the makers above (2.0, 3.0 and the tube's 1.5), so
// the two must be changed together. A 0 skips the radius check, leaving the plane and the cone to
// the distance check.
const Base kBases[] = {{"plane", AG_SRF_PLANE, Plane, 0},
                       {"cylinder", AG_SRF_CYLINDER, Cyl, 2.0},
                       {"cone", AG_SRF_CONE, Cone, 0},
                       {"sphere", AG_SRF_SPHERE, Sph, 3.0},
                       {"torus", AG_SRF_TORUS, Tor, 1.5}};

// The factor that turns a distance along the surface's normal into a change of radius, read from
// the type data. Types without a case here answer 1.
int Sense(AG_SURFACE *s) {
  int st = 0;
  void *d = ag_srf_type_data(s, &st);
  switch (ag_srf_type(s)) {
    case AG_SRF_CYLINDER: return static_cast<AG_CYL_DATA *>(d)->sense;
    case AG_SRF_SPHERE: return static_cast<AG_SPH_DATA *>(d)->sense;
    case AG_SRF_TORUS: return static_cast<AG_TOR_DATA *>(d)->sense;
  }
  return 1;
}

double RadiusOf(AG_SURFACE *s) {
  int st = 0;
  void *d = ag_srf_type_data(s, &st);
  switch (ag_srf_type(s)) {
    case AG_SRF_CYLINDER: return static_cast<AG_CYL_DATA *>(d)->radius;
    case AG_SRF_SPHERE: return static_cast<AG_SPH_DATA *>(d)->radius;
    case AG_SRF_TORUS: return static_cast<AG_TOR_DATA *>(d)->r;
  }
  return 0;
}

TEST(OffSrf, ExactFlagKeepsTheAnalyticTypeAndGrowsTheRadius) {
  const double d = 0.4;
  for (const Base &b : kBases) {
    SurfPtr S(b.make());
    ASSERT_TRUE(S) << b.name;
    const int type = ag_srf_type(S.get());
    // A plane may be typed as AG_SRF_PLNQUAD as well as AG_SRF_PLANE, for the base here and for
    // its offset below; the other types must match exactly.
    ASSERT_TRUE(type == b.type || (b.type == AG_SRF_PLANE && type == AG_SRF_PLNQUAD)) << b.name;
    int status = 0;
    SurfPtr O(ag_off_srf(S.get(), d, 1, &status));
    ASSERT_TRUE(O) << b.name;
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(ag_srf_has_prop(O.get())) << b.name;
    const int otype = ag_srf_type(O.get());
    EXPECT_TRUE(otype == type || (b.type == AG_SRF_PLANE && otype == AG_SRF_PLNQUAD)) << b.name;
    if (b.radius > 0) {
      // With d = 0.4 the cylinder of radius 2 must come out at 2.4 when its sense is 1 and at 1.6
      // when it is -1.
      EXPECT_NEAR(RadiusOf(O.get()), b.radius + Sense(S.get()) * d, 1e-12) << b.name;
    }
    int bad = 0, missed = 0;
    EXPECT_LE(OffsetDeviation(S.get(), O.get(), d, 7, &bad, &missed), 1e-9) << b.name;
    EXPECT_EQ(bad, 0) << b.name;
  }
}

TEST(OffSrf, SpecialOffsetMatchesTheAnalyticOffsetToOrderThree) {
  const double d = -0.35;
  for (const Base &b : kBases) {
    SurfPtr S(b.make());
    int status = 0;
    // X and O are the same offset made in two ways: flag 1 gives a plain analytic surface, flag 0
    // a carrier whose property holds the offset. X then serves as the reference for O's partials.
    SurfPtr X(ag_off_srf(S.get(), d, 1, &status));
    SurfPtr O(ag_off_srf(S.get(), d, 0, &status));
    ASSERT_TRUE(X && O) << b.name;
    ASSERT_TRUE(ag_srf_has_prop(O.get())) << b.name;
    EXPECT_EQ(O->mu, 1);
    EXPECT_EQ(O->mv, 1);
    double dom[4];
    ag_srf_domain(O.get(), dom);
    for (int k = 0; k < 12; k++) {
      // Inside spans, away from collapsed sides.
      const double u = dom[0] + (0.07 + 0.86 * ((k * 7) % 12) / 11.0) * (dom[2] - dom[0]) + 1e-3;
      // While v climbs steadily, u takes its twelve fractions in the shuffled order 7k mod 12,
      // each once because 7 and 12 share no factor. The samples so spread over the rectangle
      // instead of following its diagonal: k = 1 pairs about 0.62 in u with about 0.17 in v.
      const double v = dom[1] + (0.1 + 0.8 * k / 11.0) * (dom[3] - dom[1]) + 1e-3;
      Partials got(3, 3), want(3, 3);
      ASSERT_EQ(ag_off_srf_eval(u, v, 3, 3, O.get(), got.D.data()), 0) << b.name;
      ag_find_srf_span(u, v, X.get());
      ASSERT_EQ(ag_eval_srf_core(u, v, 3, 3, X.get(), want.D.data()), 0);
      for (size_t q = 0; q < got.v.size(); q++) {
        // The tolerance is relative for partials longer than 1 and absolute below that, so
        // partials that vanish, such as the plane's higher ones, do not demand an error of zero.
        const double scale = fmax(1.0, ag_v_len(want.v[q].data(), 3));
        EXPECT_LE(ag_v_dist(got.v[q].data(), want.v[q].data(), 3), 1e-9 * scale)
            << b.name << " k " << k << " partial " << q;
      }
    }
  }
}

TEST(OffSrf, SphereOffsetPartialsScaleAboutTheCentre) {
  // Independent of any offset code: the offset sphere is the base scaled
  // about its centre by (r + s d) / r.
  const double C[3] = {1, -2, 0.5}, r = 3.0, d = 0.5;
  SurfPtr S(MakeSphere(C, r));
  int status = 0;
  SurfPtr O(ag_off_srf(S.get(), d, 0, &status));
  ASSERT_TRUE(O);
  // With r = 3 and d = 0.5, k is 3.5 / 3 for sense 1 and 2.5 / 3 for sense -1.
  const double k = (r + Sense(S.get()) * d) / r;
  double dom[4];
  ag_srf_domain(S.get(), dom);
  const double u = dom[0] + 0.31 * (dom[2] - dom[0]), v = dom[1] + 0.43 * (dom[3] - dom[1]);
  Partials got(3, 3), base(3, 3);
  ASSERT_EQ(ag_off_srf_eval(u, v, 3, 3, O.get(), got.D.data()), 0);
  ag_find_srf_span(u, v, S.get());
  ASSERT_EQ(ag_eval_srf_core(u, v, 3, 3, S.get(), base.D.data()), 0);
  for (size_t q = 0; q < got.v.size(); q++) {
    double want[3];
    // The offset is C + k (S - C). Only the point itself carries the constant C; differentiating
    // removes it, so every partial is just k times the base's.
    if (q == 0) {
      double R[3];
      ag_v_sub(base.v[0].data(), C, R, 3);
      ag_v_add_s(C, k, R, want, 3);
    } else {
      ag_v_scale(k, base.v[q].data(), want, 3);
    }
    EXPECT_LE(ag_v_dist(got.v[q].data(), want, 3), 1e-10 * fmax(1.0, ag_v_len(want, 3))) << q;
  }
}

TEST(OffSrf, EvaluationOutsideTheRectangleIsClamped) {
  SurfPtr S(Cyl());
  int status = 0;
  SurfPtr O(ag_off_srf(S.get(), 0.3, 0, &status));
  ASSERT_TRUE(O);
  double dom[4];
  ag_srf_domain(O.get(), dom);
  const double vm = 0.5 * (dom[1] + dom[3]), um = 0.5 * (dom[0] + dom[2]);
  // Each row holds a point outside the domain, then the point it must be clamped to. Each
  // parameter is clamped by itself, so the last row lands on a corner.
  const double probes[][4] = {{dom[0] - 2.0, vm, dom[0], vm},
                              {dom[2] + 0.5, vm, dom[2], vm},
                              {um, dom[1] - 1.0, um, dom[1]},
                              {dom[2] + 3.0, dom[3] + 3.0, dom[2], dom[3]}};
  for (auto &p : probes) {
    Partials out(1, 1), in(1, 1);
    ASSERT_EQ(ag_off_srf_eval(p[0], p[1], 1, 1, O.get(), out.D.data()), 0);
    ASSERT_EQ(ag_off_srf_eval(p[2], p[3], 1, 1, O.get(), in.D.data()), 0);
    // The first partials are compared too: outside the rectangle they equal those on its border
    // and do not drop to zero.
    for (size_t q = 0; q < out.v.size(); q++)
      EXPECT_LE(ag_v_dist(out.v[q].data(), in.v[q].data(), 3), 1e-12) << p[0] << " " << p[1];
  }
}

TEST(OffSrf, AtASpherePoleTheFirstPartialsAreFiniteAndThePointLiesOnTheNormal) {
  const double C[3] = {0, 0, 0}, r = 2.0;
  SurfPtr S(MakeSphere(C, r));
  ASSERT_TRUE(S);
  for (double d : {0.5, -0.5}) {
    int status = 0;
    SurfPtr O(ag_off_srf(S.get(), d, 0, &status));
    ASSERT_TRUE(O);
    ASSERT_TRUE(O->poleu || O->polev) << "the carrier sees the poles";
    double dom[4];
    ag_srf_domain(O.get(), dom);
    // Both ends of the collapsed direction.
    const bool upole = O->poleu != 0;
    for (int end = 0; end < 2; end++) {
      // The parameter across the poles goes to one end of its range, while the other stays 0.1 off
      // the middle, at an ordinary place along the collapsed side.
      const double u = upole ? dom[end ? 2 : 0] : 0.5 * (dom[0] + dom[2]) + 0.1;
      const double v = upole ? 0.5 * (dom[1] + dom[3]) + 0.1 : dom[end ? 3 : 1];
      // Filled with NAN, so a partial the evaluator left unwritten fails the finite check below.
      Partials out(1, 1, NAN);
      ASSERT_EQ(ag_off_srf_eval(u, v, 1, 1, O.get(), out.D.data()), 0) << d << " end " << end;
      for (auto &x : out.v)
        for (double c : x) EXPECT_TRUE(std::isfinite(c));
      double pole[3];
      ag_eval_srf_pt(u, v, S.get(), pole);
      const double *X = out.v[0].data();
      double off[3], radial[3];
      ag_v_sub(X, pole, off, 3);
      ag_v_sub(pole, C, radial, 3);
      ag_v_unit(radial, 3);
      // Together the two checks fix the direction: a vector of length |d| whose radial component
      // is also d in size can have no sideways part.
      EXPECT_NEAR(ag_v_len(off, 3), fabs(d), 1e-12);
      // Along the limit normal: radial, its sign that of d times the sense.
      EXPECT_NEAR(ag_v_dot(off, radial, 3), Sense(S.get()) * d, 1e-12);
    }
  }
}

TEST(OffSrf, BoxGrowsByTheDistanceForEitherSign) {
  SurfPtr S(Tor());
  ASSERT_TRUE(S && S->box);
  for (double d : {0.25, -0.25}) {
    int status = 0;
    SurfPtr O(ag_off_srf(S.get(), d, 0, &status));
    ASSERT_TRUE(O);
    // The box only points at lo and hi, so each call below overwrites these two arrays.
    double lo[3], hi[3];
    AG_MMBOX box = {lo, hi};
    ASSERT_EQ(ag_off_srf_box(O.get(), 0, &box), 0);
    for (int c = 0; c < 3; c++) {
      // The box widens by the size of d on both sides even for -0.25, because an offset against
      // the normal can move points outwards as well as inwards.
      EXPECT_DOUBLE_EQ(lo[c], S->box->min[c] - 0.25);
      EXPECT_DOUBLE_EQ(hi[c], S->box->max[c] + 0.25);
    }
    // The span box holds every offset point of the span.
    O->node = O->node0;
    // With 1 as the second argument the box is that of the current span, chosen by setting O->node
    // just above.
    ASSERT_EQ(ag_off_srf_box(O.get(), 1, &box), 0);
    const double ua = *O->node0->u, ub = *O->node0->unext->u;
    const double va = *O->node0->v, vb = *O->node0->vnext->v;
    for (int i = 0; i <= 4; i++)
      for (int j = 0; j <= 4; j++) {
        Partials P(0, 0);
        ASSERT_EQ(ag_off_srf_eval(ua + i * (ub - ua) / 4, va + j * (vb - va) / 4, 0, 0, O.get(),
                                  P.D.data()),
                  0);
        for (int c = 0; c < 3; c++) {
          EXPECT_GE(P.v[0][c], lo[c] - 1e-12);
          EXPECT_LE(P.v[0][c], hi[c] + 1e-12);
        }
      }
  }
  // Without its property the carrier has no offset box.
  SurfPtr plain(Tor());
  double lo[3], hi[3];
  AG_MMBOX box = {lo, hi};
  EXPECT_EQ(ag_off_srf_box(plain.get(), 0, &box), 1);
}

TEST(OffSrf, CopiesAndTheBaseLiveApart) {
  const double d = 0.2;
  SurfPtr S(Tor());
  double dom[4];
  ag_srf_domain(S.get(), dom);
  const double u = dom[0] + 0.3 * (dom[2] - dom[0]), v = dom[1] + 0.6 * (dom[3] - dom[1]);
  double want[3];
  {
    int status = 0;
    SurfPtr O(ag_off_srf(S.get(), d, 0, &status));
    ASSERT_TRUE(O);
    ASSERT_GE(ag_eval_srf_pt(u, v, O.get(), want), 0);
  }
  for (int order = 0; order < 2; order++) {
    // order 0: the copy goes first; 1: the original goes first.
    SurfPtr base(Tor());
    int status = 0;
    // O and its copy stay raw pointers because the loop itself decides which of them is deleted
    // first.
    AG_SURFACE *O = ag_off_srf(base.get(), d, 0, &status);
    ASSERT_TRUE(O);
    AG_SURFACE *copy = ag_srf_copy(O, nullptr);
    ASSERT_TRUE(copy);
    base.reset();  // the caller's base is gone before either is used
    AG_SURFACE *first = order == 0 ? copy : O, *second = order == 0 ? O : copy;
    double X[3];
    ASSERT_GE(ag_eval_srf_pt(u, v, first, X), 0);
    EXPECT_LE(ag_v_dist(X, want, 3), 1e-12);
    // Deleting one must leave the other whole. If they shared data without accounting for both
    // users, the second evaluation would read freed memory.
    ag_db_srf(&first);
    ASSERT_TRUE(ag_srf_has_prop(second));
    ASSERT_GE(ag_eval_srf_pt(u, v, second, X), 0);
    EXPECT_LE(ag_v_dist(X, want, 3), 1e-12) << order;
    ag_db_srf(&second);
  }
}

TEST(OffSrf, OrdersAboveThreeWriteNothingAndFail) {
  SurfPtr S(Sph());
  int status = 0;
  SurfPtr O(ag_off_srf(S.get(), 0.1, 0, &status));
  ASSERT_TRUE(O);
  for (auto o : {std::make_pair(4, 0), std::make_pair(0, 4), std::make_pair(4, 4),
                 std::make_pair(-1, 0)}) {
    // The buffer has room for the full order asked for, so a stray write would change a 7.0
    // instead of running past the end. For order -1 a single entry is enough.
    Partials P(o.first < 0 ? 0 : o.first, o.second, 7.0);
    EXPECT_NE(ag_off_srf_eval(0.5, 0.5, o.first, o.second, O.get(), P.D.data()), 0);
    for (auto &x : P.v)
      for (double c : x) EXPECT_EQ(c, 7.0);
  }
  // Through the kernel's evaluator the refusal is a failure, not a value.
  Partials P(4, 0);
  EXPECT_LT(ag_eval_srf_core(0.5, 0.5, 4, 0, O.get(), P.D.data()), 0);
}

TEST(OffSrf, ABaseWithoutANormalGivesNoOffset) {
  // A sheet folded flat onto a line: Su x Sv and the side normals vanish
  // everywhere, so no point of the carrier can be made.
  SrfPtr S = ReadSurface(GridSpec(3, 1, 1, {0, 1}, {0, 1}, [](int i, int) {
    // The point depends on i alone, so the rows for different j coincide and Sv is zero
    // everywhere.
    return std::vector<double>{(double)i, 0.0, 0.0};
  }));
  ASSERT_TRUE(S);
  int status = 0;
  EXPECT_FALSE(SurfPtr(ag_off_srf(S.get(), 0.5, 0, &status)));
  // The status stays 0 although no surface came back, so a caller has to test the pointer as well.
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(SurfPtr(ag_off_srf(nullptr, 0.5, 0, &status)));
}

#if ZT_HAVE_OCCT
TEST(OffSrfPeer, RandomBicubicsAgreeWithOcctOffsetSurface) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> z(-0.4, 0.4);
  for (int trial = 0; trial < 4; trial++) {
    // Control points are evenly spaced in x and y with random heights within 0.4 of zero, and the
    // fixed seed gives the same surfaces on every run with the same library.
    const SrfSpec spec = GridSpec(3, 3, 3, {0, 0.3, 0.6, 1.0}, {0, 0.5, 1.0}, [&](int i, int j) {
      return std::vector<double>{i / 5.0, j / 4.0, z(rng)};
    });
    SrfPtr S = ReadSurface(spec);
    ASSERT_TRUE(S);
    const double d = trial % 2 ? 0.15 : -0.1;
    int status = 0;
    SurfPtr O(ag_off_srf(S.get(), d, 0, &status));
    ASSERT_TRUE(O);
    // The peer is built from the same spec and the same signed d, so the comparison also checks
    // which side of the base counts as positive.
    Handle(Geom_OffsetSurface) peer = new Geom_OffsetSurface(OcctSurface(spec), d);
    std::uniform_real_distribution<double> t(0.0, 1.0);
    for (int k = 0; k < 40; k++) {
      const double u = t(rng), v = t(rng);
      Partials got(1, 1);
      ASSERT_EQ(ag_off_srf_eval(u, v, 1, 1, O.get(), got.D.data()), 0);
      gp_Pnt P;
      gp_Vec Du, Dv;
      peer->D1(u, v, P, Du, Dv);
      // The rows follow the layout of Partials(1, 1): point, Du, Dv.
      const double want[3][3] = {{P.X(), P.Y(), P.Z()}, {Du.X(), Du.Y(), Du.Z()},
                                 {Dv.X(), Dv.Y(), Dv.Z()}};
      for (int q = 0; q < 3; q++) {
        const double scale = fmax(1.0, ag_v_len(want[q], 3));
        EXPECT_LE(ag_v_dist(got.v[q].data(), want[q], 3), 1e-12 * scale)
            << "trial " << trial << " k " << k << " q " << q;
      }
    }
  }
}
#endif

}  // namespace
