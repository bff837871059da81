// Kernel surface evaluation speed: point and both first partials of a 3D
// non-rational bicubic AG_SURFACE with 20 x 20 spans (read from its stream
// bytes) on a 1000 x 1000 grid (row by row) and at 10^6 random parameters,
// through ag_eval_srf_d1 and through the generic ag_eval2_1, beside SISL
// (s1421) and OCCT on the same surface.  OCCT is timed twice: through GeomAdaptor_Surface::D1
// ("occt_adaptor"), which caches one span and rebuilds the cache at every
// jump, and through Geom_BSplineSurface::D1 ("occt_bspline"), its faster
// path at random parameters.
#include <GeomAdaptor_Surface.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <sisl.h>

#include <stdio.h>
#include <stdlib.h>

#include <random>
#include <vector>

#include "ag/ag.h"
#include "bench_util.h"

namespace {

const int kSpans = 20;
const int kOrder = 4;
const int kCvCount = kSpans + kOrder - 1;
const int kGrid = 1000;

struct Fixture {
  std::vector<double> cv, knot, full_knot, sisl_cv, grid_u, grid_v, random_u, random_v;
  AG_OB *srf = nullptr;
  SISLSurf *sisl = nullptr;
  Handle(Geom_BSplineSurface) occt;

  Fixture() {
    std::mt19937_64 rng(9);
    std::uniform_real_distribution<double> coord(-10.0, 10.0);
    for (int i = 0; i < kCvCount * kCvCount * 3; i++) cv.push_back(coord(rng));
    for (int i = 0; i < kOrder - 2; i++) knot.push_back(0.0);
    for (int i = 0; i <= kSpans; i++) knot.push_back(i);
    for (int i = 0; i < kOrder - 2; i++) knot.push_back(kSpans);
    ag_init();
    // The surface's stream bytes: fields, knot runs, points row by row
    // (v outer), no box.
    char *buffer = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&buffer, &size);
    fwrite("AG_SURFACE", 1, 11, f);
    const int fields[12] = {3, 0, 0, 0, kOrder - 1, kOrder - 1, kSpans, kSpans, 0, 0, 0, 0};
    for (int x : fields) ag_write_int(x, f);
    for (int dir = 0; dir < 2; dir++)
      for (int i = 0; i <= kSpans; i++) {
        ag_write_int((i == 0 || i == kSpans) ? kOrder - 1 : 1, f);
        ag_write_dbl(i, f);
      }
    for (int j = 0; j < kCvCount; j++)
      for (int i = 0; i < kCvCount; i++) ag_write_dbls(&cv[(i * kCvCount + j) * 3], 3, f);
    ag_write_int(0, f);
    fclose(f);
    FILE *in = fmemopen(buffer, size, "rb");
    srf = ag_ob_read(in);
    fclose(in);
    free(buffer);
    full_knot.push_back(0.0);
    full_knot.insert(full_knot.end(), knot.begin(), knot.end());
    full_knot.push_back(kSpans);
    // SISL runs the first parameter fastest.
    for (int j = 0; j < kCvCount; j++)
      for (int i = 0; i < kCvCount; i++)
        for (int d = 0; d < 3; d++) sisl_cv.push_back(cv[(i * kCvCount + j) * 3 + d]);
    sisl = newSurf(kCvCount, kCvCount, kOrder, kOrder, full_knot.data(), full_knot.data(),
                   sisl_cv.data(), 1, 3, 1);

    TColgp_Array2OfPnt poles(1, kCvCount, 1, kCvCount);
    for (int i = 0; i < kCvCount; i++)
      for (int j = 0; j < kCvCount; j++) {
        const double *c = &cv[(i * kCvCount + j) * 3];
        poles.SetValue(i + 1, j + 1, gp_Pnt(c[0], c[1], c[2]));
      }
    TColStd_Array1OfReal knots(1, kSpans + 1);
    TColStd_Array1OfInteger mults(1, kSpans + 1);
    for (int i = 0; i <= kSpans; i++) {
      knots.SetValue(i + 1, i);
      mults.SetValue(i + 1, (i == 0 || i == kSpans) ? kOrder : 1);
    }
    occt = new Geom_BSplineSurface(poles, knots, knots, mults, mults, kOrder - 1, kOrder - 1);

    std::uniform_real_distribution<double> param(0.0, kSpans);
    for (int i = 0; i < kGrid; i++) grid_u.push_back((double)kSpans * i / (kGrid - 1));
    grid_v = grid_u;
    for (int i = 0; i < kGrid * kGrid; i++) {
      random_u.push_back(param(rng));
      random_v.push_back(param(rng));
    }
  }
  ~Fixture() {
    freeSurf(sisl);
    ag_ob_delete(&srf);
  }
};

Fixture &F() {
  static Fixture f;
  return f;
}

// Calls eval(u, v) over the grid (u outer, v inner) or the random pairs.
template <typename EVAL>
void Sweep(const benchmark::State &state, EVAL eval) {
  const Fixture &f = F();
  if (state.range(0) == 0) {
    for (double u : f.grid_u)
      for (double v : f.grid_v) eval(u, v);
  } else {
    for (size_t k = 0; k < f.random_u.size(); k++) eval(f.random_u[k], f.random_v[k]);
  }
}

void Ours(benchmark::State &state) {
  double P[3], Su[3], Sv[3], sum = 0.0;
  AG_SURFACE *s = static_cast<AG_SURFACE *>(F().srf);
  for (auto _ : state) {
    Sweep(state, [&](double u, double v) {
      ag_eval_srf_d1(u, v, s, P, Su, Sv);
      sum += P[0] + Su[1] + Sv[2];
    });
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * (int64_t)kGrid * kGrid);
}

void OursGeneric(benchmark::State &state) {
  double P[3], Su[3], Sv[3], sum = 0.0;
  for (auto _ : state) {
    Sweep(state, [&](double u, double v) {
      ag_eval2_1(u, v, F().srf, P, Su, Sv);
      sum += P[0] + Su[1] + Sv[2];
    });
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * (int64_t)kGrid * kGrid);
}

void Sisl(benchmark::State &state) {
  double der[9], normal[3], sum = 0.0;
  for (auto _ : state) {
    int left1 = 0, left2 = 0, stat = 0;
    Sweep(state, [&](double u, double v) {
      double uv[2] = {u, v};
      s1421(F().sisl, 1, uv, &left1, &left2, der, normal, &stat);
      sum += der[0] + der[4] + der[8];
    });
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * (int64_t)kGrid * kGrid);
}

// OCCT's D1 through any evaluator with D1(u, v, P, Du, Dv).
template <typename Surface>
void OcctD1(benchmark::State &state, const Surface &surface) {
  gp_Pnt P;
  gp_Vec Du, Dv;
  double sum = 0.0;
  for (auto _ : state) {
    Sweep(state, [&](double u, double v) {
      surface.D1(u, v, P, Du, Dv);
      sum += P.X() + Du.Y() + Dv.Z();
    });
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * (int64_t)kGrid * kGrid);
}

void OcctAdaptor(benchmark::State &state) { OcctD1(state, GeomAdaptor_Surface(F().occt)); }
void OcctBSpline(benchmark::State &state) { OcctD1(state, *F().occt); }

}  // namespace

BENCHMARK(Ours)->Name("AgBicubicD1_Grid/zento")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(OursGeneric)->Name("AgBicubicD1_Grid_eval2/zento")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Sisl)->Name("AgBicubicD1_Grid/sisl")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(OcctAdaptor)->Name("AgBicubicD1_Grid/occt_adaptor")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(OcctBSpline)->Name("AgBicubicD1_Grid/occt_bspline")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours)->Name("AgBicubicD1_Random/zento")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(OursGeneric)->Name("AgBicubicD1_Random_eval2/zento")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Sisl)->Name("AgBicubicD1_Random/sisl")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(OcctAdaptor)->Name("AgBicubicD1_Random/occt_adaptor")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(OcctBSpline)->Name("AgBicubicD1_Random/occt_bspline")->Arg(1)->Unit(benchmark::kMillisecond);

ZT_BENCHMARK_MAIN();
