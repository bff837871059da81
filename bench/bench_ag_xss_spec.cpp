// The special-case surface/surface dispatch on the closed-form pairs it
// handles and on pairs whose boxes are apart, beside OCCT's GeomAPI_IntSS
// on the same bounded analytic surfaces.  Each iteration builds a result
// header, intersects and frees the answer, so that both sides pay for
// making their curves.  Counter "curves": the curves (and points) made.
#include <GeomAPI_IntSS.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <gp_Ax3.hxx>
#include <gp_Pln.hxx>
#include <math.h>

#include <string>
#include <vector>

#include "ag/ag.h"
#include "ag/ag_planar.h"
#include "ag/ag_xss.h"
#include "bench_util.h"

namespace {

/* One surface, described once for both libraries. */
struct Srf {
  enum Kind { kPlane, kSphere, kCylinder } kind;
  double c[3];   /* plane corner, sphere centre, cylinder base centre */
  double a[3];   /* plane first side, cylinder axis (its length the height) */
  double b[3];   /* plane second side */
  double r;
};

Srf Plane(double x, double y, double z, double w, double h) {
  return {Srf::kPlane, {x, y, z}, {w, 0, 0}, {0, h, 0}, 0};
}
Srf Sphere(double x, double y, double z, double r) {
  return {Srf::kSphere, {x, y, z}, {0, 0, 1}, {0, 0, 0}, r};
}
Srf Cylinder(double x, double y, double z, double r, double h) {
  return {Srf::kCylinder, {x, y, z}, {0, 0, h}, {0, 0, 0}, r};
}
/* A plane patch standing up: sides along x and along z. */
Srf Wall(double x, double y, double z, double w, double h) {
  return {Srf::kPlane, {x, y, z}, {0, w, 0}, {0, 0, h}, 0};
}

AG_SURFACE *Ours(const Srf &s) {
  static const bool started = (ag_init(), true);
  (void)started;
  int status = 0;
  AG_SURFACE *srf = nullptr;
  if (s.kind == Srf::kPlane) {
    double P1[3], P2[3];
    ag_v_add(s.c, s.a, P1, 3);
    ag_v_add(s.c, s.b, P2, 3);
    srf = ag_srf_pln_3pt(s.c, P1, P2);
  } else if (s.kind == Srf::kSphere) {
    srf = ag_srf_sphere(s.c, s.r, &status);
  } else {
    double B[3];
    ag_v_add(s.c, s.a, B, 3);
    srf = ag_srf_cylinder(s.c, B, s.r, &status);
  }
  if (srf && !srf->box) ag_srf_box(srf);
  return srf;
}

Handle(Geom_Surface) Theirs(const Srf &s) {
  const gp_Pnt c(s.c[0], s.c[1], s.c[2]);
  if (s.kind == Srf::kPlane) {
    const gp_Vec a(s.a[0], s.a[1], s.a[2]), b(s.b[0], s.b[1], s.b[2]);
    const gp_Ax3 ax(c, gp_Dir(a.Crossed(b)), gp_Dir(a));
    Handle(Geom_Plane) p = new Geom_Plane(ax);
    return new Geom_RectangularTrimmedSurface(p, 0.0, a.Magnitude(), 0.0, b.Magnitude());
  }
  if (s.kind == Srf::kSphere) return new Geom_SphericalSurface(gp_Ax3(c, gp::DZ()), s.r);
  Handle(Geom_CylindricalSurface) cyl = new Geom_CylindricalSurface(gp_Ax3(c, gp::DZ()), s.r);
  return new Geom_RectangularTrimmedSurface(cyl, 0.0, 2 * M_PI, 0.0, s.a[2]);
}

struct Case {
  const char *name;
  Srf a, b;
};

const std::vector<Case> &Cases() {
  static const std::vector<Case> cases = {
      {"plane_plane", Plane(0, 0, 0, 1, 1), Wall(0.5, 0, -0.5, 1, 1)},
      {"sphere_plane", Sphere(0, 0, 0, 2), Plane(-3, -3, 1, 6, 6)},
      {"sphere_sphere", Sphere(0, 0, 0, 2), Sphere(2.5, 0, 0, 1)},
      {"sphere_cylinder_axis", Cylinder(0, 0, 0, 1, 10), Sphere(0, 0, 5, 2)},
      {"cylinder_cylinder_lines", Cylinder(0, 0, 0, 1, 4), Cylinder(1, 0, 0, 1, 4)},
      {"apart_sphere_plane", Sphere(0, 0, 0, 2), Plane(-3, -3, 5, 6, 6)},
      {"apart_cylinders", Cylinder(0, 0, 0, 1, 4), Cylinder(5, 0, 0, 1, 4)},
  };
  return cases;
}

void Zento(benchmark::State &state) {
  const Case &c = Cases()[(size_t)state.range(0)];
  AG_SURFACE *a = Ours(c.a), *b = Ours(c.b);
  if (!a || !b) {
    state.SkipWithError("no surfaces");
    return;
  }
  long made = 0;
  int answer = 0;
  for (auto _ : state) {
    AG_XSS_3D_HEADER *xh = ag_bld_xss3dh(a, b, nullptr, nullptr, nullptr, 1e-6);
    int status = 0;
    answer = ag_xss_spec(xh, 1e-6, &status);
    made = xh->x_crvs->n + xh->x_pts->n + xh->x_crvs_ov->n;
    ag_db_xss3dh(&xh);
  }
  state.counters["curves"] = (double)made;
  state.counters["handled"] = answer;
  state.SetItemsProcessed(state.iterations());
  ag_ob_delete_as(&a);
  ag_ob_delete_as(&b);
}

void Occt(benchmark::State &state) {
  const Case &c = Cases()[(size_t)state.range(0)];
  Handle(Geom_Surface) a = Theirs(c.a), b = Theirs(c.b);
  long made = 0;
  for (auto _ : state) {
    GeomAPI_IntSS x(a, b, 1e-6);
    made = x.IsDone() ? x.NbLines() : -1;
    benchmark::DoNotOptimize(made);
  }
  state.counters["curves"] = (double)made;
  state.SetItemsProcessed(state.iterations());
}

const bool registered = [] {
  for (size_t i = 0; i < Cases().size(); i++) {
    const std::string n = Cases()[i].name;
    benchmark::RegisterBenchmark((n + "/zento").c_str(), Zento)->Arg((int)i);
    benchmark::RegisterBenchmark((n + "/occt").c_str(), Occt)->Arg((int)i);
  }
  return true;
}();

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
