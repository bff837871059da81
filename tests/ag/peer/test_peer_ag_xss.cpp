// Closed-form surface pairs against OCCT's IntAna_QuadQuadGeo: random
// sphere/plane, sphere/sphere, sphere-on-axis and parallel-cylinder pairs
// must agree on the kind of answer and on its geometry to 1e-9.  The
// kernel's classifiers read their records directly; OCCT gets the same
// quadrics (cylinders long enough that their ends play no part).
#include <gtest/gtest.h>
#include <math.h>

#include <random>

#include "ag/ag.h"

#if ZT_HAVE_OCCT
#include <IntAna_QuadQuadGeo.hxx>
#include <gp_Ax3.hxx>
#include <gp_Circ.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Lin.hxx>
#include <gp_Pln.hxx>
#include <gp_Sphere.hxx>
#endif

#if ZT_HAVE_OCCT
namespace {

struct Rnd {
  std::mt19937 g{20261217};
  double operator()(double a, double b) { return std::uniform_real_distribution<double>(a, b)(g); }
  void unit(double *v) {
    do {
      for (int i = 0; i < 3; i++) v[i] = (*this)(-1, 1);
    } while (ag_v_len(v, 3) < 0.2);
    ag_v_unit(v, 3);
  }
};

gp_Pnt Pnt(const double *p) { return gp_Pnt(p[0], p[1], p[2]); }
gp_Dir Dir(const double *d) { return gp_Dir(d[0], d[1], d[2]); }

AG_SPH_DATA Sph(const double *c, double r) {
  AG_SPH_DATA s{};
  ag_v_copy(c, s.centre, 3);
  ag_v_set3(s.axis, 0, 0, 1);
  s.radius = r;
  s.sense = 1;
  return s;
}

AG_CYL_DATA Cyl(const double *C0, const double *a, double r, double h) {
  AG_CYL_DATA c{};
  ag_v_copy(C0, c.C0, 3);
  ag_v_copy(a, c.axis, 3);
  ag_v_add_s(C0, h, a, c.C1, 3);
  c.radius = r;
  c.height = h;
  c.sense = 1;
  return c;
}

/* Distance of P from the OCCT circle's plane and radius about its centre. */
void ExpectOnCirc(const gp_Circ &C, const double *centre, double radius) {
  EXPECT_NEAR(C.Location().Distance(Pnt(centre)), 0.0, 1e-9);
  EXPECT_NEAR(C.Radius(), radius, 1e-9);
}

}  // namespace
#endif

TEST(PeerXss, SpherePlaneAndSphereSphereAgreeWithOcct) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT (Debian libocct-*-dev) is not installed; comparison skipped";
#else
  Rnd rnd;
  int circles = 0, empties = 0;
  for (int k = 0; k < 200; k++) {
    double c[3], O[3], n[3];
    for (int i = 0; i < 3; i++) c[i] = rnd(-1, 1), O[i] = rnd(-1, 1);
    rnd.unit(n);
    const double R = rnd(0.5, 2);
    const AG_SPH_DATA s = Sph(c, R);
    AG_PLN_DATA p{};
    ag_v_copy(O, p.origin, 3);
    ag_v_copy(n, p.normal, 3);
    double centre[3], radius = 0;
    const int code = ag_sph_pln_rel(nullptr, nullptr, &p, &s, 1e-6, centre, &radius);
    IntAna_QuadQuadGeo x(gp_Pln(Pnt(O), Dir(n)), gp_Sphere(gp_Ax3(Pnt(c), gp::DZ()), R));
    ASSERT_TRUE(x.IsDone());
    if (code == 0) {
      EXPECT_EQ(x.TypeInter(), IntAna_Empty) << k;
      empties++;
    } else {
      ASSERT_EQ(x.TypeInter(), IntAna_Circle) << k;
      ExpectOnCirc(x.Circle(1), centre, radius);
      circles++;
    }
  }
  for (int k = 0; k < 200; k++) {
    double a[3], b[3];
    for (int i = 0; i < 3; i++) a[i] = rnd(-1, 1), b[i] = rnd(-1, 1);
    const double rA = rnd(0.3, 1.5), rB = rnd(0.3, 1.5);
    const AG_SPH_DATA A = Sph(a, rA), B = Sph(b, rB);
    double dist, centre[3], axis[3], radius = 0;
    int kA, kB;
    const int code = ag_sph_sph_rel(nullptr, nullptr, &A, &B, 1e-6, &dist, centre, axis,
                                    &radius, &kA, &kB);
    IntAna_QuadQuadGeo x(gp_Sphere(gp_Ax3(Pnt(a), gp::DZ()), rA),
                         gp_Sphere(gp_Ax3(Pnt(b), gp::DZ()), rB), 1e-9);
    ASSERT_TRUE(x.IsDone());
    if (code <= 1) {
      EXPECT_EQ(x.TypeInter(), IntAna_Empty) << k;
    } else {
      ASSERT_EQ(code, 5) << k;
      ASSERT_EQ(x.TypeInter(), IntAna_Circle) << k;
      ExpectOnCirc(x.Circle(1), centre, radius);
      EXPECT_NEAR(fabs(x.Circle(1).Axis().Direction().Dot(Dir(axis))), 1.0, 1e-9);
    }
  }
  EXPECT_GT(circles, 20);
  EXPECT_GT(empties, 20);
#endif
}

TEST(PeerXss, SphereOnAxisAndParallelCylindersAgreeWithOcct) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT (Debian libocct-*-dev) is not installed; comparison skipped";
#else
  Rnd rnd;
  for (int k = 0; k < 100; k++) {
    double a[3], C0[3], c[3];
    rnd.unit(a);
    for (int i = 0; i < 3; i++) C0[i] = rnd(-1, 1);
    const double r = rnd(0.3, 1.5), R = rnd(0.3, 1.5);
    ag_v_add_s(C0, 50.0, a, c, 3);  // the sphere's centre on the axis, mid-height
    const AG_CYL_DATA cy = Cyl(C0, a, r, 100);
    const AG_SPH_DATA s = Sph(c, R);
    double c1[3], c2[3], pt[3];
    const int code = ag_sph_cyl_rel(nullptr, nullptr, &cy, &s, 1e-6, c1, c2, pt);
    IntAna_QuadQuadGeo x(gp_Cylinder(gp_Ax3(Pnt(C0), Dir(a)), r),
                         gp_Sphere(gp_Ax3(Pnt(c), Dir(a)), R), 1e-9);
    ASSERT_TRUE(x.IsDone());
    if (code == 0) {
      EXPECT_EQ(x.TypeInter(), IntAna_Empty) << k;
      continue;
    }
    ASSERT_EQ(code, 7) << k;
    ASSERT_EQ(x.TypeInter(), IntAna_Circle) << k;
    ASSERT_EQ(x.NbSolutions(), 2);
    // The two parallels in either order.
    const gp_Circ &o1 = x.Circle(1), &o2 = x.Circle(2);
    const double d11 = o1.Location().Distance(Pnt(c1)) + o2.Location().Distance(Pnt(c2));
    const double d12 = o1.Location().Distance(Pnt(c2)) + o2.Location().Distance(Pnt(c1));
    EXPECT_NEAR(fmin(d11, d12), 0.0, 1e-9) << k;
    EXPECT_NEAR(o1.Radius(), r, 1e-9);
  }
  for (int k = 0; k < 100; k++) {
    double a[3], A0[3], B0[3], e[3];
    rnd.unit(a);
    for (int i = 0; i < 3; i++) A0[i] = rnd(-1, 1);
    rnd.unit(e);
    ag_v_sub_s(e, ag_v_dot(e, a, 3), a, e, 3);
    ag_v_unit(e, 3);
    const double rA = rnd(0.3, 1.5), rB = rnd(0.3, 1.5), d = rnd(0.0, 3.5);
    ag_v_add_s(A0, d, e, B0, 3);
    const AG_CYL_DATA A = Cyl(A0, a, rA, 100), B = Cyl(B0, a, rB, 100);
    double s1[3], e1[3], d1[3], s2[3], e2[3], d2[3], pt[3], dist;
    const int code =
        ag_cyl_cyl_rel(nullptr, nullptr, &A, &B, 1e-6, s1, e1, d1, s2, e2, d2, pt, &dist);
    IntAna_QuadQuadGeo x(gp_Cylinder(gp_Ax3(Pnt(A0), Dir(a)), rA),
                         gp_Cylinder(gp_Ax3(Pnt(B0), Dir(a)), rB), 1e-9);
    ASSERT_TRUE(x.IsDone());
    if (code == 0) {
      EXPECT_EQ(x.TypeInter(), IntAna_Empty) << k;
      continue;
    }
    ASSERT_EQ(code, 5) << k;
    ASSERT_EQ(x.TypeInter(), IntAna_Line) << k;
    ASSERT_EQ(x.NbSolutions(), 2);
    // Each of the kernel's lines is one of OCCT's.
    for (const double *S : {s1, s2}) {
      const double dmin = fmin(x.Line(1).Distance(Pnt(S)), x.Line(2).Distance(Pnt(S)));
      EXPECT_NEAR(dmin, 0.0, 1e-9) << k;
    }
  }
#endif
}
