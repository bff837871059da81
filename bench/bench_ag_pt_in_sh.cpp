// Shell orientation and point in shell: ag_sh_set_outer (outer reset to 0
// before each run) and ag_pt_in_sh on 64 fixed points about the solid, on
// a box, a 200-face planar shell (the prism over a 198-gon, bench_prism200.h), a sphere and
// a torus, beside OCCT's BRepClass3d_SolidClassifier on the same points
// of the same solids (the prism as OCCT's own prism over the polygon).
// The ratios (ours over OCCT's, per point) are printed after the runs.
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <TopoDS_Shape.hxx>
#include <benchmark/benchmark.h>
#include <gp_Ax2.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>
#include <math.h>
#include <stdio.h>

#include <chrono>

#include <random>
#include <string>
#include <vector>

#include "ag/ag.h"
#include "bench_prism200.h"

namespace {

// One solid in both kernels with the points to classify. Unlike a shell alone, occ is a solid
// here, as the OCCT classifier needs an inside.
struct Case {
  const char *name = "";
  AG_SHELL *sh = nullptr;
  TopoDS_Shape occ;
  std::vector<gp_Pnt> pts;
};

std::vector<gp_Pnt> Points(const double *lo, const double *hi) {
  // The fixed seed makes the points repeat from run to run, and the box and the prism, having
  // equal bounds, share them.
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> U(0.0, 1.0);
  std::vector<gp_Pnt> p;
  // The table in main divides by a literal 64, so the two numbers must change together.
  for (int k = 0; k < 64; k++)
    p.emplace_back(lo[0] + U(rng) * (hi[0] - lo[0]), lo[1] + U(rng) * (hi[1] - lo[1]),
                   lo[2] + U(rng) * (hi[2] - lo[2]));
  return p;
}

std::vector<Case> &Cases() {
  static std::vector<Case> cases;
  // Built once and then shared by the benchmarks and by main, which all work on the same shell
  // objects.
  if (!cases.empty()) return cases;
  ag_init();
  const double c[3] = {0, 0, 0}, e[3] = {2, 2, 2}, axis[3] = {0, 0, 1};
  const double blo[3] = {-0.5, -0.5, -0.5}, bhi[3] = {2.5, 2.5, 2.5};
  int st = 0;
  Case box;
  box.name = "box";
  box.sh = ag_sh_box_pts(c, e);
  box.occ = BRepPrimAPI_MakeBox(2, 2, 2).Shape();
  box.pts = Points(blo, bhi);
  cases.push_back(box);
  Case pr;
  pr.name = "prism200";
  pr.sh = BenchPrism200();
  pr.occ = BenchOcctPrism200();
  pr.pts = Points(blo, bhi);
  cases.push_back(pr);
  Case sph;
  sph.name = "sphere";
  AG_SURFACE *s = ag_srf_sphere(c, 1.5, &st);
  sph.sh = ag_srf_to_sh(&s);
  sph.occ = BRepPrimAPI_MakeSphere(1.5).Shape();
  const double slo[3] = {-2, -2, -2}, shi[3] = {2, 2, 2};
  sph.pts = Points(slo, shi);
  cases.push_back(sph);
  Case tor;
  tor.name = "torus";
  AG_SURFACE *t = ag_srf_torus(c, axis, 2.0, 0.5, &st);
  tor.sh = ag_srf_to_sh(&t);
  tor.occ = BRepPrimAPI_MakeTorus(gp_Ax2(), 2.0, 0.5).Shape();
  // The torus reaches 2.0 + 0.5 = 2.5 in x and y and 0.5 in z, so these bounds leave a margin of
  // 0.5 all round, as for the other solids. The default gp_Ax2 has the same centre and z axis as c
  // and axis.
  const double tlo[3] = {-3, -3, -1}, thi[3] = {3, 3, 1};
  tor.pts = Points(tlo, thi);
  cases.push_back(tor);
  return cases;
}



void BM_SetOuter(benchmark::State &state) {
  Case &c = Cases()[(size_t)state.range(0)];
  state.SetLabel(c.name);
  for (auto _ : state) {
    // The reset sits inside the loop so that each call starts from the same state instead of the
    // result of the last one; its small cost is timed too.
    c.sh->outer = 0;
    ag_sh_set_outer(c.sh);
    benchmark::DoNotOptimize(c.sh->outer);
  }
}

void BM_PtInSh(benchmark::State &state) {
  Case &c = Cases()[(size_t)state.range(0)];
  state.SetLabel(c.name);
  for (auto _ : state)
    for (const gp_Pnt &p : c.pts) {
      const double P[3] = {p.X(), p.Y(), p.Z()};
      // One iteration covers all 64 points, so the library's figure is per pass, while main prints
      // the time per point.
      benchmark::DoNotOptimize(ag_pt_in_sh(P, c.sh, 1e-6));
    }
}

void BM_OcctClassify(benchmark::State &state) {
  Case &c = Cases()[(size_t)state.range(0)];
  state.SetLabel(c.name);
  for (auto _ : state)
    for (const gp_Pnt &p : c.pts) {
      // Constructed per point with the solid, so loading the shape counts in OCCT's time.
      BRepClass3d_SolidClassifier cls(c.occ, p, 1e-7);
      benchmark::DoNotOptimize(cls.State());
    }
}

}  // namespace

// The arguments are positions in Cases(), which has four entries.
BENCHMARK(BM_SetOuter)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PtInSh)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OcctClassify)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
/* Seconds per call of f, over enough calls to fill 0.2 s. */
template <class F>
static double PerCall(F f) {
  using C = std::chrono::steady_clock;
  long n = 0;
  C::time_point t0 = C::now();
  double dt = 0;
  // f runs at least once, however slow it is. With calls of 0.06 s the total is 0.18 after three,
  // so a fourth is made and 0.24 / 4 is returned. Reading the clock after each call is included in
  // the result.
  do {
    f();
    n++;
    dt = std::chrono::duration<double>(C::now() - t0).count();
  } while (dt < 0.2);
  return dt / n;
}

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  printf("\n%-10s %14s %14s %14s %8s\n", "shell", "set_outer us", "pt_in_sh us", "occt us",
         "ratio");
  // These timings are taken afresh and do not use the library's results, so the table covers all
  // shells even when a filter skips benchmarks.
  for (Case &c : Cases()) {
    double so = PerCall([&] {
      c.sh->outer = 0;
      ag_sh_set_outer(c.sh);
    });
    double ours = PerCall([&] {
      for (const gp_Pnt &p : c.pts) {
        const double P[3] = {p.X(), p.Y(), p.Z()};
        benchmark::DoNotOptimize(ag_pt_in_sh(P, c.sh, 1e-6));
      }
    });
    double occ = PerCall([&] {
      for (const gp_Pnt &p : c.pts) {
        BRepClass3d_SolidClassifier cls(c.occ, p, 1e-7);
        benchmark::DoNotOptimize(cls.State());
      }
    });
    // PerCall returns seconds: set_outer is shown per call, the other two per point, so a pass of
    // 128 us prints as 2.00. The 64 cancels in the ratio, where below 1 means ours is faster.
    printf("%-10s %14.2f %14.2f %14.2f %8.3f\n", c.name, so * 1e6, ours * 1e6 / 64,
           occ * 1e6 / 64, ours / occ);
  }
  return 0;
}
