// Surface evaluation speed: point and both first partials of a 3D
// non-rational bicubic with 20 x 20 spans on a 1000 x 1000 grid (row by
// row) and at 10^6 random parameters, beside SISL (s1421) and OCCT on the
// same surface.  OCCT is timed twice: through GeomAdaptor_Surface::D1
// ("occt_adaptor"), which caches one span and rebuilds the cache at every
// jump, and through Geom_BSplineSurface::D1 ("occt_bspline"), its faster
// path at random parameters.
#include "af/af.h"
#include "bench_bicubic_srf.h"
#include "bench_util.h"

namespace {

struct Fixture : BicubicSrfCase {
  AF_NURB_SRF srf;

  Fixture() {
    srf = AF_NURB_SRF{};
    srf.dim = 3;
    srf.order[0] = srf.order[1] = kOrder;
    srf.cv_count[0] = srf.cv_count[1] = kCvCount;
    srf.knot[0] = srf.knot[1] = knot.data();
    srf.cv = cv.data();
  }
};

Fixture &F() {
  static Fixture f;
  return f;
}

void Ours(benchmark::State &state) {
  int hint[2] = {0, 0};
  SrfEvalLoop(
      state, F(), [&] { hint[0] = hint[1] = 0; },
      [&](double u, double v, double *P, double *Su, double *Sv) {
        double *out[3] = {P, Su, Sv};
        AF_EvNurbSrfDerSided(&F().srf, hint, u, v, 1, 1, out);
      });
}

void Sisl(benchmark::State &state) { SrfEvalSisl(state, F()); }
void OcctAdaptor(benchmark::State &state) { SrfEvalOcctAdaptor(state, F()); }
void OcctBSpline(benchmark::State &state) { SrfEvalOcctBSpline(state, F()); }

}  // namespace

BENCHMARK(Ours)->Name("BicubicD1_Grid/zento")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Sisl)->Name("BicubicD1_Grid/sisl")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(OcctAdaptor)->Name("BicubicD1_Grid/occt_adaptor")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(OcctBSpline)->Name("BicubicD1_Grid/occt_bspline")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours)->Name("BicubicD1_Random/zento")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Sisl)->Name("BicubicD1_Random/sisl")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(OcctAdaptor)->Name("BicubicD1_Random/occt_adaptor")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(OcctBSpline)->Name("BicubicD1_Random/occt_bspline")->Arg(1)->Unit(benchmark::kMillisecond);

ZT_BENCHMARK_MAIN();
