// Kernel surface evaluation speed: point and both first partials of a 3D
// non-rational bicubic AG_SURFACE with 20 x 20 spans (read from its stream
// bytes) on a 1000 x 1000 grid (row by row) and at 10^6 random parameters,
// through ag_eval_srf_d1 and through the generic ag_eval2_1, beside SISL
// (s1421) and OCCT on the same surface.  OCCT is timed twice: through GeomAdaptor_Surface::D1
// ("occt_adaptor"), which caches one span and rebuilds the cache at every
// jump, and through Geom_BSplineSurface::D1 ("occt_bspline"), its faster
// path at random parameters.
#include <stdio.h>
#include <stdlib.h>

#include "ag/ag.h"
#include "bench_bicubic_srf.h"
#include "bench_util.h"

namespace {

struct Fixture : BicubicSrfCase {
  AG_OB *srf = nullptr;

  Fixture() {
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
  }
  ~Fixture() { ag_ob_delete(&srf); }
};

Fixture &F() {
  static Fixture f;
  return f;
}

void Ours(benchmark::State &state) {
  AG_SURFACE *s = static_cast<AG_SURFACE *>(F().srf);
  SrfEvalLoop(
      state, F(), [] {},
      [&](double u, double v, double *P, double *Su, double *Sv) {
        ag_eval_srf_d1(u, v, s, P, Su, Sv);
      });
}

void OursGeneric(benchmark::State &state) {
  SrfEvalLoop(
      state, F(), [] {},
      [&](double u, double v, double *P, double *Su, double *Sv) {
        ag_eval2_1(u, v, F().srf, P, Su, Sv);
      });
}

void Sisl(benchmark::State &state) { SrfEvalSisl(state, F()); }
void OcctAdaptor(benchmark::State &state) { SrfEvalOcctAdaptor(state, F()); }
void OcctBSpline(benchmark::State &state) { SrfEvalOcctBSpline(state, F()); }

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
