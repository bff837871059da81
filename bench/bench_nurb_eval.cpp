// Curve evaluation speed: point and first derivative of a 3D non-rational
// cubic with 1000 spans at 10^6 parameters, in order and at random, beside
// SISL (s1221) and OCCT (GeomAdaptor_Curve::D1) on the same curve.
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

struct Fixture : BenchCurve {
  std::vector<double> in_order, random;
  Handle(Geom_BSplineCurve) occt;

  Fixture() : Fixture(std::mt19937_64(7)) {}
  explicit Fixture(std::mt19937_64 rng) : BenchCurve(kOrder, RandomVertices(rng)) {
    occt = Occt();
    std::uniform_real_distribution<double> param(0.0, kSpans);
    for (int i = 0; i < kParams; i++) {
      in_order.push_back((double)kSpans * i / (kParams - 1));
      random.push_back(param(rng));
    }
  }
};

Fixture &F() {
  static Fixture f;
  return f;
}

const std::vector<double> &Params(const benchmark::State &state) {
  return state.range(0) ? F().random : F().in_order;
}

void Ours(benchmark::State &state) {
  const std::vector<double> &t = Params(state);
  double P[3], D[3], sum = 0.0;
  for (auto _ : state) {
    int hint = 0;
    for (double u : t) {
      double *out[2] = {P, D};
      hint = AF_EvNurbDer(&F().nurb, hint, u, 1, 1, out);
      sum += P[0] + D[1];
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * (int64_t)t.size());
}

void Sisl(benchmark::State &state) {
  const std::vector<double> &t = Params(state);
  double der[6], sum = 0.0;
  for (auto _ : state) {
    int left = 0, stat = 0;
    for (double u : t) {
      s1221(F().sisl, 1, u, &left, der, &stat);
      sum += der[0] + der[4];
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * (int64_t)t.size());
}

void Occt(benchmark::State &state) {
  const std::vector<double> &t = Params(state);
  GeomAdaptor_Curve adaptor(F().occt);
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

BENCHMARK(Ours)->Name("CubicD1_InOrder/zento")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Sisl)->Name("CubicD1_InOrder/sisl")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("CubicD1_InOrder/occt")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours)->Name("CubicD1_Random/zento")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Sisl)->Name("CubicD1_Random/sisl")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("CubicD1_Random/occt")->Arg(1)->Unit(benchmark::kMillisecond);

ZT_BENCHMARK_MAIN();
