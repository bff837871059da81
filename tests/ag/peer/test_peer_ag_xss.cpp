// Closed-form surface pairs against OCCT.  The classifiers against
// IntAna_QuadQuadGeo: random sphere/plane, sphere/sphere, sphere-on-axis
// and parallel-cylinder pairs must agree on the kind of answer and on its
// geometry to 1e-9 (the kernel's records read directly; cylinders long
// enough that their ends play no part).  The special-case dispatch against
// GeomAPI_IntSS on bounded patches of every handled pair of kinds, and the
// general engine on the hard pairs (stored types cleared) against
// GeomAPI_IntSS on the same B-spline surfaces.
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <array>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "ag/ag.h"
#include "analytic_fixtures.h"
#include "occt_srf.h"
#include "ssx_entry_fixtures.h"
#include "xss_fixtures.h"

#if ZT_HAVE_OCCT
#include <GeomAPI_IntSS.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_Curve.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <IntAna_QuadQuadGeo.hxx>
#include <Precision.hxx>
#include <gp_Ax3.hxx>
#include <gp_Circ.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Lin.hxx>
#include <gp_Pln.hxx>
#include <gp_Sphere.hxx>
#include <gp_Trsf.hxx>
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

/* ------------------------------------------------------------------------
 * The special-case dispatch against GeomAPI_IntSS
 * ------------------------------------------------------------------------
 * Each row names two bounded quadric patches once, as a canonical patch
 * moved rigidly; the kernel gets the exact rational net, OCCT its own
 * analytic surface trimmed to the same patch.  Both answers are compared
 * as point sets: the same number of connected branches, every sample of
 * either within the tolerance of the other's curves (distances to the
 * curves themselves, refined along the parameter, not to their samples),
 * and every sample of ours on both patches by their implicit equations. */
#if ZT_HAVE_OCCT

namespace {

/* A canonical patch (about +z through the origin) and the rigid motion
 * x -> R x + T that places it. */
struct Patch {
  enum Kind { kPlane, kSphere, kCylinder, kCone } kind;
  double p[3]; /* plane: half-sides in x and y; sphere: r; cylinder: r, h; cone: r0, r1, h */
  double R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double T[3] = {0, 0, 0};

  /* Then turned by a about the axis (ax, ay, az) through the origin
   * (Rodrigues' rotation). */
  Patch Turn(double ax, double ay, double az, double a) const {
    double k[3] = {ax, ay, az};
    ag_v_unit(k, 3);
    const double c = cos(a), s = sin(a), C = 1 - c;
    const double M[9] = {
        c + k[0] * k[0] * C,        k[0] * k[1] * C - k[2] * s, k[0] * k[2] * C + k[1] * s,
        k[1] * k[0] * C + k[2] * s, c + k[1] * k[1] * C,        k[1] * k[2] * C - k[0] * s,
        k[2] * k[0] * C - k[1] * s, k[2] * k[1] * C + k[0] * s, c + k[2] * k[2] * C};
    Patch q = *this;
    for (int i = 0; i < 3; i++) {
      q.T[i] = M[3 * i] * T[0] + M[3 * i + 1] * T[1] + M[3 * i + 2] * T[2];
      for (int j = 0; j < 3; j++)
        q.R[3 * i + j] = M[3 * i] * R[j] + M[3 * i + 1] * R[3 + j] + M[3 * i + 2] * R[6 + j];
    }
    return q;
  }
  /* Then moved by (x, y, z). */
  Patch Move(double x, double y, double z) const {
    Patch q = *this;
    q.T[0] += x, q.T[1] += y, q.T[2] += z;
    return q;
  }

  SrfSpec Ours() const {
    SrfSpec s;
    if (kind == kPlane) {
      const double w = p[0], h = p[1];
      const double P00[3] = {-w, -h, 0}, P10[3] = {w, -h, 0};
      const double P01[3] = {-w, h, 0}, P11[3] = {w, h, 0};
      s = QuadSpec(P00, P10, P01, P11, AG_SRF_PLANE);
    } else if (kind == kSphere) {
      s = SphereSpec(p[0]);
    } else if (kind == kCylinder) {
      s = CylinderSpec(p[0], p[1]);
    } else {
      s = ConeSpec(p[0], p[1], p[2]);
    }
    return Moved(s, R, T);
  }

  Handle(Geom_Surface) Theirs() const {
    Handle(Geom_Surface) s;
    if (kind == kPlane) {
      s = new Geom_RectangularTrimmedSurface(new Geom_Plane(gp::XOY()), -p[0], p[0], -p[1], p[1]);
    } else if (kind == kSphere) {
      s = new Geom_SphericalSurface(gp::XOY(), p[0]);
    } else if (kind == kCylinder) {
      s = new Geom_RectangularTrimmedSurface(new Geom_CylindricalSurface(gp::XOY(), p[0]), 0,
                                             2 * M_PI, 0, p[1]);
    } else {
      // OCCT's v runs along the generator from the radius-r0 circle.
      const double semi = atan((p[1] - p[0]) / p[2]);
      s = new Geom_RectangularTrimmedSurface(new Geom_ConicalSurface(gp::XOY(), semi, p[0]), 0,
                                             2 * M_PI, 0, p[2] / cos(semi));
    }
    gp_Trsf t;
    t.SetValues(R[0], R[1], R[2], T[0], R[3], R[4], R[5], T[1], R[6], R[7], R[8], T[2]);
    s->Transform(t);
    return s;
  }

  /* Distance of X from the patch by its implicit equation, plus how far X
   * lies beyond the patch's bounds. */
  double Off(const double *X) const {
    double d[3], q[3];
    ag_v_sub(X, T, d, 3);
    for (int i = 0; i < 3; i++) q[i] = R[i] * d[0] + R[3 + i] * d[1] + R[6 + i] * d[2];
    const double rho = hypot(q[0], q[1]);
    auto beyond = [](double v, double lo, double hi) { return fmax(0.0, fmax(lo - v, v - hi)); };
    switch (kind) {
      case kPlane: return fabs(q[2]) + beyond(q[0], -p[0], p[0]) + beyond(q[1], -p[1], p[1]);
      case kSphere: return fabs(ag_v_len(q, 3) - p[0]);
      case kCylinder: return fabs(rho - p[0]) + beyond(q[2], 0, p[1]);
      case kCone: {
        const double k = (p[1] - p[0]) / p[2];
        return fabs(rho - (p[0] + k * q[2])) / sqrt(1 + k * k) + beyond(q[2], 0, p[2]);
      }
    }
    return 1e300;
  }
};

Patch Plane(double w, double h) { return {Patch::kPlane, {w, h, 0}}; }
Patch Sphere(double r) { return {Patch::kSphere, {r, 0, 0}}; }
Patch Cylinder(double r, double h) { return {Patch::kCylinder, {r, h, 0}}; }
Patch Cone(double r0, double r1, double h) { return {Patch::kCone, {r0, r1, h}}; }

/* One curve piece: a point for each parameter of [t0, t1], with dense
 * samples kept for the nearest-point search. */
struct Path {
  std::function<void(double, double *)> at;
  double t0, t1;
  std::vector<std::array<double, 3>> pts;
  std::vector<double> ts;
  double gap = 0; /* the longest chord between neighbouring samples */
  void Sample(int n) {
    for (int k = 0; k <= n; k++) {
      const double t = t0 + (t1 - t0) * k / n;
      std::array<double, 3> P;
      at(t, P.data());
      if (k) gap = fmax(gap, ag_v_dist(P.data(), pts.back().data(), 3));
      pts.push_back(P), ts.push_back(t);
    }
  }
  /* Distance of X from the curve when it is below `within` (otherwise
   * some value not below it): a golden-section search over the
   * neighbouring intervals of every sample nearer than both its
   * neighbours and near enough to matter (on a closed curve the nearest
   * point may lie at either end). */
  double Dist(const double *X, double within) const {
    std::vector<double> d(pts.size());
    for (size_t k = 0; k < pts.size(); k++) d[k] = ag_v_dist(X, pts[k].data(), 3);
    auto f = [&](double t) {
      double P[3];
      at(t, P);
      return ag_v_dist(X, P, 3);
    };
    double best = fmin(within, *std::min_element(d.begin(), d.end()));
    const size_t last = pts.size() - 1;
    for (size_t k = 0; k <= last; k++) {
      if (d[k] - gap >= best) continue;
      if ((k > 0 && d[k - 1] < d[k]) || (k < last && d[k + 1] < d[k])) continue;
      double a = ts[k ? k - 1 : 0], b = ts[std::min(k + 1, last)];
      // The bracket shrinks to 1e-8 of a sample gap.
      const double g = 0.5 * (sqrt(5.0) - 1);
      double m1 = b - g * (b - a), m2 = a + g * (b - a), f1 = f(m1), f2 = f(m2);
      for (int i = 0; i < 40; i++) {
        if (f1 < f2)
          b = m2, m2 = m1, f2 = f1, m1 = b - g * (b - a), f1 = f(m1);
        else
          a = m1, m1 = m2, f1 = f2, m2 = a + g * (b - a), f2 = f(m2);
      }
      best = fmin(best, fmin(f1, f2));
    }
    return best;
  }
};

double SetDist(const double *X, const std::vector<Path> &set) {
  double d = 1e300;
  for (const Path &p : set) d = fmin(d, p.Dist(X, d));
  return d;
}

/* The largest distance of any sample of `from` from the curves of `to`. */
double Farthest(const std::vector<Path> &from, const std::vector<Path> &to) {
  double worst = 0;
  for (const Path &p : from)
    for (const auto &P : p.pts) worst = fmax(worst, SetDist(P.data(), to));
  return worst;
}

/* Connected branches: pieces whose ends meet (within 1e-6) are one. */
int Branches(const std::vector<Path> &set) {
  std::vector<size_t> up(set.size());
  std::iota(up.begin(), up.end(), 0);
  std::function<size_t(size_t)> root = [&](size_t i) {
    return up[i] == i ? i : up[i] = root(up[i]);
  };
  for (size_t i = 0; i < set.size(); i++)
    for (size_t j = 0; j < i; j++)
      for (const auto *P : {&set[i].pts.front(), &set[i].pts.back()})
        for (const auto *Q : {&set[j].pts.front(), &set[j].pts.back()})
          if (ag_v_dist(P->data(), Q->data(), 3) < 1e-6) up[root(i)] = root(j);
  int n = 0;
  for (size_t i = 0; i < set.size(); i++) n += root(i) == i;
  return n;
}

/* Every piece of every curve of the list. */
std::vector<Path> OurPaths(AG_CRVS_LIST *l) {
  std::vector<Path> out;
  for (AG_CRVS *c = l->crvs0; c; c = c->next) {
    AG_SPLINE *bs = c->crv->bs0;
    do {
      Path p{[bs](double t, double *P) { ag_eval_crv_pt(t, bs, P); },
             *bs->node0->t,
             *bs->noden->t,
             {},
             {}};
      p.Sample(100);
      out.push_back(std::move(p));
      bs = bs->next;
    } while (bs && bs != c->crv->bs0);
  }
  return out;
}

/* OCCT's curves; false when one of them is unbounded. */
bool TheirPaths(const GeomAPI_IntSS &x, std::vector<Path> *out) {
  for (int i = 1; i <= x.NbLines(); i++) {
    Handle(Geom_Curve) c = x.Line(i);
    if (Precision::IsInfinite(c->FirstParameter()) || Precision::IsInfinite(c->LastParameter()))
      return false;
    Path p{[c](double t, double *P) {
             const gp_Pnt q = c->Value(t);
             P[0] = q.X(), P[1] = q.Y(), P[2] = q.Z();
           },
           c->FirstParameter(),
           c->LastParameter(),
           {},
           {}};
    p.Sample(300);
    out->push_back(std::move(p));
  }
  return true;
}

struct PeerRow {
  std::string name;
  Patch a, b;
  bool fitted; /* cubic pieces within ftol, not exact conics */
};

std::vector<PeerRow> PeerRows() {
  const double d30 = M_PI / 6, d45 = M_PI / 4, d60 = M_PI / 3;
  const Patch cyl = Cylinder(1, 4), trunc = Cone(0.5, 1.5, 4), apex = Cone(0, 1.5, 3);
  // A plane patch large enough for every section below, turned about x.
  auto tilted = [](double a, double z) { return Plane(3, 3).Turn(1, 0, 0, a).Move(0, 0, z); };
  std::vector<PeerRow> rows = {
      {"plane/plane across", Plane(1, 1), Plane(1, 1).Turn(0, 1, 0, M_PI / 2).Move(0.3, 0, 0),
       false},
      {"plane/plane oblique", Plane(1, 1), Plane(1, 1).Turn(1, 2, 0.5, 0.7).Move(0.1, -0.2, 0.05),
       false},
      {"plane/plane partly", Plane(1, 1).Turn(0.3, 0.2, 1, 0.4),
       Plane(0.8, 1.5).Turn(1, 0, 0, M_PI / 2).Move(0.4, 0.9, 0.2), false},
      {"sphere/plane z = 0", Sphere(2), Plane(3, 3), false},
      {"sphere/plane z = 1.5", Sphere(2), Plane(3, 3).Move(0, 0, 1.5), false},
      {"sphere/plane oblique", Sphere(2).Move(0.3, -0.1, 0.2),
       Plane(3, 3).Turn(1, 1, 0, 0.8).Move(0.5, 0, 0.4), false},
      {"sphere/sphere circle", Sphere(2), Sphere(1).Move(2.5, 0, 0), false},
      {"sphere/sphere oblique", Sphere(1.5).Move(0.2, 0.1, 0), Sphere(1).Move(0.9, 0.8, 0.7),
       false},
      {"sphere/cylinder on the axis", Cylinder(1, 10), Sphere(2).Move(0, 0, 5), false},
      {"sphere/cylinder one end", Cylinder(1, 10), Sphere(2).Move(0, 0, 1), false},
      {"sphere/cylinder turned", Cylinder(0.8, 6).Turn(1, -1, 0.3, 1.1).Move(0.2, 0.3, 0.1),
       Sphere(1.3).Move(0, 0, 3).Turn(1, -1, 0.3, 1.1).Move(0.2, 0.3, 0.1), false},
      {"cylinder/cylinder parallel", Cylinder(1, 4), Cylinder(1, 4).Move(1.2, 0, 0), false},
      {"cylinder/cylinder unequal", Cylinder(1, 4), Cylinder(0.5, 3).Move(0.3, 0.7, 0.5), false},
      {"cylinder/cylinder turned", Cylinder(1, 4).Turn(0.2, 1, 0.4, 0.9),
       Cylinder(0.7, 5).Move(0.9, -0.6, -0.5).Turn(0.2, 1, 0.4, 0.9), false},
      {"plane/cylinder across", cyl, Plane(3, 3).Move(0, 0, 2), false},
      {"plane/cylinder 30", cyl, tilted(d30, 2), false},
      {"plane/cylinder 45", cyl, tilted(d45, 2), false},
      {"plane/cylinder 60", cyl, tilted(d60, 2), false},
      {"plane/cylinder cut by the end", cyl, tilted(d60, 3.5), false},
      {"plane/cylinder along the axis", cyl, Plane(3, 3).Turn(0, 1, 0, M_PI / 2).Move(0.5, 0, 2),
       false},
      {"plane/cone across", trunc, Plane(3, 3).Move(0, 0, 1), false},
      {"plane/cone oblique", trunc, tilted(0.4, 2), false},
      {"plane/cone through the apex and axis", apex,
       Plane(3, 3).Turn(1, 0, 0, M_PI / 2).Move(0, 0, 1.5), false},
      // The plane through (0, 0, 1.5) parallel to a generator.
      {"plane/cone at the half-angle", apex, Plane(3, 3).Turn(0, 1, 0, atan(0.5)).Move(0, 0, 1.5),
       false},
      {"plane/cone along the axis", trunc, Plane(3, 3).Turn(1, 0, 0, M_PI / 2).Move(0, 0.7, 2),
       false},
      {"cylinder/cone coaxial", cyl, trunc, true},
      {"cylinder/cone sideways", Cylinder(0.3, 3).Turn(0, 1, 0, M_PI / 2).Move(0, 0, 2), trunc,
       true},
      {"cylinder/cone offset axis", Cylinder(0.5, 6).Move(0.3, 0.2, -1), trunc, true},
      {"cone/cone coaxial", trunc, Cone(0.2, 2.2, 4), true},
      {"cone/cone common apex", apex, apex.Turn(0, 1, 0, M_PI / 6), true},
      {"cone/cone crossing", trunc, Cone(0.3, 1.3, 4).Turn(1, 0, 0, M_PI / 2).Move(0, 2, 2.2),
       true},
      {"sphere/cone on the axis", Sphere(1.5).Move(0, 0, 2), trunc, true},
      {"sphere/cone off the axis", Sphere(1).Move(0.6, 0.2, 2.5), trunc, true},
      {"sphere/cone through the apex", Sphere(sqrt(1.16)).Move(1, 0, 0.4), apex, true},
  };
  return rows;
}

}  // namespace
#endif

TEST(PeerXss, DispatchAgreesWithGeomApiIntSS) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT (Debian libocct-*-dev) is not installed; comparison skipped";
#else
  const double ftol = 1e-6;
  for (const PeerRow &row : PeerRows()) {
    SCOPED_TRACE(row.name);
    GeomAPI_IntSS x(row.a.Theirs(), row.b.Theirs(), 1e-7);
    ASSERT_TRUE(x.IsDone());
    std::vector<Path> theirs;
    ASSERT_TRUE(TheirPaths(x, &theirs)) << "OCCT gave an unbounded curve";
    ASSERT_FALSE(theirs.empty());
    double theirOff = 0;
    for (const Path &p : theirs)
      for (const auto &P : p.pts)
        theirOff = fmax(theirOff, fmax(row.a.Off(P.data()), row.b.Off(P.data())));
    for (int order = 0; order < 2; order++) {
      SCOPED_TRACE(order ? "b, a" : "a, b");
      const Patch &pa = order ? row.b : row.a, &pb = order ? row.a : row.b;
      SrfPtr a(ReadSurface(pa.Ours())), b(ReadSurface(pb.Ours()));
      ASSERT_TRUE(a && b);
      ag_srf_box(a.get());
      ag_srf_box(b.get());
      AG_XSS_3D_HEADER *xh = ag_bld_xss3dh(a.get(), b.get(), nullptr, nullptr, nullptr, ftol);
      ASSERT_NE(xh, nullptr);
      int status = -1;
      EXPECT_EQ(ag_xss_spec(xh, ftol, &status), 1);
      EXPECT_EQ(status, 0);
      const std::vector<Path> ours = OurPaths(xh->x_crvs);
      EXPECT_EQ(Branches(ours), Branches(theirs))
          << ours.size() << " pieces, OCCT " << theirs.size();
      double off = 0;
      for (const Path &p : ours)
        for (const auto &P : p.pts) off = fmax(off, fmax(pa.Off(P.data()), pb.Off(P.data())));
      EXPECT_LT(off, row.fitted ? ftol : 1e-10);
      if (!ours.empty()) {
        const double tol = row.fitted ? ftol : 1e-7;
        EXPECT_LT(Farthest(ours, theirs), tol) << "OCCT's own worst residual " << theirOff;
        EXPECT_LT(Farthest(theirs, ours), tol) << "OCCT's own worst residual " << theirOff;
      }
      ag_db_xss3dh(&xh);
    }
  }
#endif
}

/* ------------------------------------------------------------------------
 * The general engine on hard pairs against GeomAPI_IntSS
 * ------------------------------------------------------------------------
 * Stored types cleared so that the engine runs; OCCT meets the same poles,
 * knots and weights as Geom_BSplineSurfaces.  Where OCCT answers, both
 * give the same number of curves after joining (pieces continuing each
 * other smoothly: at a branch point four pieces meet and none is joined),
 * and every sample of either lies within ftol plus OCCT's tolerance of the
 * other's curves.  Where OCCT's answer falls short, the row names it. */

namespace {

/* Curves after joining: each end of a piece is joined to the one end
 * (within 1e-6) that continues it best, when their outward tangents are
 * within about 8 degrees of opposite; at a branch point the pieces along
 * one branch are joined, not those turning onto the other. */
int SmoothCurves(const std::vector<Path> &set) {
  std::vector<size_t> up(set.size());
  std::iota(up.begin(), up.end(), 0);
  std::function<size_t(size_t)> root = [&](size_t i) {
    return up[i] == i ? i : up[i] = root(up[i]);
  };
  // End e = 2 i + k (k 0 start, 1 end) of piece i: point and outward
  // direction.
  const size_t m = 2 * set.size();
  std::vector<std::array<double, 6>> ends(m);
  for (size_t e = 0; e < m; e++) {
    const auto &p = set[e / 2].pts;
    const auto &a = e % 2 ? p.back() : p.front(), &b = e % 2 ? p[p.size() - 2] : p[1];
    double T[3];
    ag_v_sub(a.data(), b.data(), T, 3);
    ag_v_unit(T, 3);
    ends[e] = {a[0], a[1], a[2], T[0], T[1], T[2]};
  }
  std::vector<std::pair<double, std::pair<size_t, size_t>>> cand;
  for (size_t e = 0; e < m; e++)
    for (size_t f = e + 1; f < m; f++) {
      if (ag_v_dist(ends[e].data(), ends[f].data(), 3) >= 1e-6) continue;
      const double d = ag_v_dot(ends[e].data() + 3, ends[f].data() + 3, 3);
      if (d < -0.99) cand.push_back({d, {e, f}});
    }
  std::sort(cand.begin(), cand.end());
  std::vector<bool> used(m, false);
  for (const auto &c : cand) {
    const size_t e = c.second.first, f = c.second.second;
    if (used[e] || used[f]) continue;
    used[e] = used[f] = true;
    up[root(e / 2)] = root(f / 2);
  }
  int n = 0;
  for (size_t i = 0; i < set.size(); i++) n += root(i) == i;
  return n;
}

/* Pieces that turn a corner inside (from one branch onto another): two
 * neighbouring chords of their samples more than about 25 degrees apart. */
int Corners(const std::vector<Path> &set) {
  int n = 0;
  for (const Path &p : set) {
    int turns = 0;
    for (size_t k = 2; k < p.pts.size() && !turns; k++) {
      double a[3], b[3];
      ag_v_sub(p.pts[k - 1].data(), p.pts[k - 2].data(), a, 3);
      ag_v_sub(p.pts[k].data(), p.pts[k - 1].data(), b, 3);
      if (ag_v_len(a, 3) < 1e-9 || ag_v_len(b, 3) < 1e-9) continue;
      ag_v_unit(a, 3);
      ag_v_unit(b, 3);
      turns = ag_v_dot(a, b, 3) < 0.9;
    }
    n += turns;
  }
  return n;
}

}  // namespace

TEST(PeerXss, EngineHardPairsAgreeWithGeomApiIntSS) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT (Debian libocct-*-dev) is not installed; comparison skipped";
#else
  const double ftol = 1e-6, otol = 1e-7;
  const double cap_x[4] = {1, 0, -1, 0}, cap_y[4] = {0, 0, -1, 0};
  const double par_x[4] = {0, 0, 1, 0}, par_y[4] = {0, 0, 0.5, 0}, zero[4] = {0, 0, 0, 0};
  const double my2[4] = {0, 0, -1, 0};
  const SrfSpec cap1 = SsxGraphSpec(cap_x, cap_y, -1, 1, -1, 1, 1, 1);
  const SrfSpec cap4 = SsxGraphSpec(cap_x, cap_y, -1, 1, -1, 1, 4, 4);
  const SrfSpec cyl = CylinderSpec(1, 4);
  const SrfSpec cylx = SsxUntyped(Shifted(TiltedY(cyl, M_PI / 2), -2, 0, 0));
  const SrfSpec cyly = SsxUntyped(Shifted(TiltedX(cyl, -M_PI / 2), 0, -2, 0));
  const SrfSpec cone = SsxUntyped(ConeSpec(0, 1, 1));
  SrfSpec cylc = SsxUntyped(Shifted(CylinderSpec(1, 4), 0, 0, -2));
  cylc.formu = 1;
  struct Row {
    const char *name;
    SrfSpec a, b;
    const char *occt_short = nullptr;  // where OCCT's curves do not cover ours
    const char *occt_count = nullptr;  // where OCCT's pieces do not join as curves
    const char *occt_none = nullptr;   // where OCCT gives no curve
  } rows[] = {
      {"paraboloid and x = 0.1", SsxGraphSpec(par_x, par_y, -1, 1, -1, 1, 4, 4),
       SsxPlaneX(0.1, -2, 2, -1, 3)},
      {"z = x^2 and z = 0.25", SsxGraphSpec(par_x, zero, -1, 1, -1, 1, 4, 4),
       SsxPlaneZ(0.25, -2, 2, -2, 2)},
      {"cap and z = 0.75", cap1, SsxPlaneZ(0.75, -2, 2, -2, 2)},
      {"cap over 4 x 4 patches and z = 0.5", cap4, SsxPlaneZ(0.5, -2, 2, -2, 2)},
      {"cap and z = 1 - 1e-2", cap1, SsxPlaneZ(1 - 1e-2, -2, 2, -2, 2)},
      {"saddle and its tangent plane", SsxGraphSpec(par_x, my2, -1, 1, -1, 1, 2, 2),
       SsxPlaneZ(0, -2, 2, -2, 2), "OCCT's diagonals stop short: parts of them are missing"},
      {"equal perpendicular cylinders", cylx, cyly},
      {"torus and its bitangent plane", SsxUntyped(TorusSpec(2, 0.5)),
       TiltedY(SsxPlaneZ(0, -4, 4, -4, 4), asin(0.25)), nullptr,
       "OCCT's pieces overlap: two half circles between the tangent points and two arcs from "
       "a tangent point to (0, +-2.5, 0) repeating parts of them, one connected set"},
      {"sphere and the plane through both poles", SsxUntyped(SphereSpec(1)),
       SsxPlaneX(0, -2, 2, -2, 2)},
      {"cones at a common apex", cone, TiltedX(cone, M_PI / 3)},
      {"closed cylinder across its axis", cylc, SsxPlaneZ(0.5, -2, 2, -2, 2)},
      {"trough on its tangent plane", SsxGraphSpec(cap_x, zero, -1, 1, -1, 1, 3, 3),
       SsxPlaneZ(1, -2, 2, -2, 2), nullptr, nullptr,
       "OCCT gives no curve where the surfaces touch along the line x = 0"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    GeomAPI_IntSS x(OcctSurface(row.a), OcctSurface(row.b), otol);
    std::vector<Path> theirs;
    const bool answered = x.IsDone() && TheirPaths(x, &theirs) && !theirs.empty();
    for (int order = 0; order < 2; order++) {
      SCOPED_TRACE(order ? "b, a" : "a, b");
      Pair p(order ? row.b : row.a, order ? row.a : row.b);
      ASSERT_NE(p.xh, nullptr);
      int st = 0;
      ag_x_surf_surf(p.xh, ftol, nullptr, 1, &st);
      EXPECT_EQ(st, 0);
      ASSERT_TRUE(p.xh->x_crvs);
      for (int i = 0; i < p.xh->x_crvs->n; i++) {
        EXPECT_LT(SsxCrvDistSrf(p.crv(i), p.a.get()), ftol);
        EXPECT_LT(SsxCrvDistSrf(p.crv(i), p.b.get()), ftol);
      }
      const std::vector<Path> ours = OurPaths(p.xh->x_crvs);
      if (row.occt_none) {
        EXPECT_FALSE(answered);
        printf("%s (%s): curves ours %d; %s\n", row.name, order ? "b, a" : "a, b",
               SmoothCurves(ours), row.occt_none);
        continue;
      }
      ASSERT_TRUE(answered) << "OCCT gives no curve";
      const double there = Farthest(ours, theirs), back = Farthest(theirs, ours);
      printf("%s (%s): curves ours %d, OCCT %d; ours from OCCT's %.2e, OCCT's from ours %.2e%s%s\n",
             row.name, order ? "b, a" : "a, b", SmoothCurves(ours), SmoothCurves(theirs), there,
             back, row.occt_short ? ": " : "", row.occt_short ? row.occt_short : "");
      // OCCT's points lie on our curves always, and none of ours turns a
      // corner.
      EXPECT_LT(back, ftol + otol);
      EXPECT_EQ(Corners(ours), 0);
      if (row.occt_short) {
        EXPECT_GT(there, ftol + otol);
        continue;
      }
      if (row.occt_count)
        printf("%s: %s\n", row.name, row.occt_count);
      else
        EXPECT_EQ(SmoothCurves(ours), SmoothCurves(theirs));
      EXPECT_LT(there, ftol + otol);
    }
  }
#endif
}
