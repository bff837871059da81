// Curve evaluation speed: point and first derivative of a 3D non-rational
// cubic with 1000 spans at 10^6 parameters, in order and at random, beside
// SISL (s1221) and OCCT (GeomAdaptor_Curve::D1) on the same curve.
#include "bench_cubic_eval.h"

namespace {

const CubicEvalCase &F() {
  static CubicEvalCase c;
  return c;
}

void Ours(benchmark::State &state) { EvalInHouse(state, F()); }
void Sisl(benchmark::State &state) { EvalSisl(state, F()); }
void Occt(benchmark::State &state) { EvalOcct(state, F()); }

}  // namespace

BENCHMARK(Ours)->Name("CubicD1_InOrder/zento")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Sisl)->Name("CubicD1_InOrder/sisl")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("CubicD1_InOrder/occt")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours)->Name("CubicD1_Random/zento")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Sisl)->Name("CubicD1_Random/sisl")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("CubicD1_Random/occt")->Arg(1)->Unit(benchmark::kMillisecond);

ZT_BENCHMARK_MAIN();
