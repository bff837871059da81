// Curve evaluation speed: point and first derivative of a 3D non-rational
// cubic with 1000 spans at 10^6 parameters, in order and at random, beside
// SISL (s1221) and OCCT (GeomAdaptor_Curve::D1) on the same curve; at random
// parameters also on a twin with unevenly spaced knots, where the span
// search cannot take its uniform-spacing shortcut.
#include "bench_cubic_eval.h"

namespace {

// range(0): 0 in order, 1 random; range(1): 1 for the uneven knots.
const CubicEvalCase &F(const benchmark::State &state) {
  static CubicEvalCase even(std::mt19937_64(7), false), uneven(std::mt19937_64(7), true);
  return state.range(1) ? uneven : even;
}

void Ours(benchmark::State &state) { EvalInHouse(state, F(state)); }
void Sisl(benchmark::State &state) { EvalSisl(state, F(state)); }
void Occt(benchmark::State &state) { EvalOcct(state, F(state)); }

}  // namespace

BENCHMARK(Ours)->Name("CubicD1_InOrder/zento")->Args({0, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(Sisl)->Name("CubicD1_InOrder/sisl")->Args({0, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("CubicD1_InOrder/occt")->Args({0, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(Ours)->Name("CubicD1_Random/zento")->Args({1, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(Sisl)->Name("CubicD1_Random/sisl")->Args({1, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("CubicD1_Random/occt")->Args({1, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(Ours)->Name("CubicD1_RandomUneven/zento")->Args({1, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(Sisl)->Name("CubicD1_RandomUneven/sisl")->Args({1, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("CubicD1_RandomUneven/occt")->Args({1, 1})->Unit(benchmark::kMillisecond);

ZT_BENCHMARK_MAIN();
