// Curve evaluation speed: point and first derivative of a 3D non-rational
// cubic with 1000 spans at 10^6 parameters, in order and at random, beside
// SISL (s1221) and OCCT (GeomAdaptor_Curve::D1) on the same curve; at random
// parameters also on a twin with unevenly spaced knots, where the span
// search cannot take its uniform-spacing shortcut.
#include <GeomAdaptor_Curve.hxx>

#include <random>
#include <vector>

#include "af/af.h"
#include "bench_curve.h"
#include "bench_util.h"

namespace {

const int kSpans = 1000;
const int kOrder = 4;
const int kCvCount = kSpans + kOrder - 1;
const int kParams = 1000000;

std::vector<double> RandomVertices(std::mt19937_64 &rng) {
  std::uniform_real_distribution<double> coord(-10.0, 10.0);
  std::vector<double> cv;
  for (int i = 0; i < kCvCount * 3; i++) cv.push_back(coord(rng));
  return cv;
}

// Breakpoints 0 .. kSpans with gaps drawn between 0.2 and 1.8 of the mean.
std::vector<double> UnevenBreaks() {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> gap(0.2, 1.8);
  std::vector<double> b = {0.0};
  for (int i = 0; i < kSpans; i++) b.push_back(b.back() + gap(rng));
  const double scale = kSpans / b.back();
  for (double &x : b) x *= scale;
  b.back() = kSpans;
  return b;
}

struct Fixture : BenchCurve {
  std::vector<double> in_order, random;
  Handle(Geom_BSplineCurve) occt;

  Fixture(std::mt19937_64 rng, bool uneven)
      : BenchCurve(kOrder, RandomVertices(rng),
                   uneven ? UnevenBreaks() : UniformBreaks(kSpans)) {
    occt = Occt();
    std::uniform_real_distribution<double> param(0.0, kSpans);
    for (int i = 0; i < kParams; i++) {
      in_order.push_back((double)kSpans * i / (kParams - 1));
      random.push_back(param(rng));
    }
  }
};

// range(0): 0 in order, 1 random; range(1): 1 for the uneven knots.
Fixture &F(const benchmark::State &state) {
  static Fixture even(std::mt19937_64(7), false), uneven(std::mt19937_64(7), true);
  return state.range(1) ? uneven : even;
}

const std::vector<double> &Params(const benchmark::State &state) {
  return state.range(0) ? F(state).random : F(state).in_order;
}

void Ours(benchmark::State &state) {
  const std::vector<double> &t = Params(state);
  const AF_NURB &nurb = F(state).nurb;
  double P[3], D[3], sum = 0.0;
  for (auto _ : state) {
    int hint = 0;
    for (double u : t) {
      double *out[2] = {P, D};
      hint = AF_EvNurbDer(&nurb, hint, u, 1, 1, out);
      sum += P[0] + D[1];
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * (int64_t)t.size());
}

void Sisl(benchmark::State &state) {
  const std::vector<double> &t = Params(state);
  SISLCurve *curve = F(state).sisl;
  double der[6], sum = 0.0;
  for (auto _ : state) {
    int left = 0, stat = 0;
    for (double u : t) {
      s1221(curve, 1, u, &left, der, &stat);
      sum += der[0] + der[4];
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * (int64_t)t.size());
}

void Occt(benchmark::State &state) {
  const std::vector<double> &t = Params(state);
  GeomAdaptor_Curve adaptor(F(state).occt);
  gp_Pnt P;
  gp_Vec V;
  double sum = 0.0;
  for (auto _ : state) {
    for (double u : t) {
      adaptor.D1(u, P, V);
      sum += P.X() + V.Y();
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * (int64_t)t.size());
}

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
