// Closest point speed: the nearest point of a 3D non-rational cubic with
// 200 spans to 1000 random points near it, through a span tree built once
// (method 2), beside SISL's closest-point routine s1957 on the same curve.
#include <sisl.h>

#include <memory>
#include <random>
#include <vector>

#include "af/af.h"
#include "bench_curve.h"
#include "bench_util.h"

namespace {

const int kSpans = 200;
const int kOrder = 4;
const int kCvCount = kSpans + kOrder - 1;
const int kPoints = 1000;

// A wandering space curve: each cv a small random step from the last, so
// that the curve stays in a bounded region and doubles back.
std::vector<double> WanderingVertices() {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> step(-1.0, 1.0);
  std::vector<double> cv;
  double p[3] = {0, 0, 0};
  for (int i = 0; i < kCvCount; i++)
    for (int k = 0; k < 3; k++) {
      p[k] = 0.9 * p[k] + step(rng);
      cv.push_back(p[k]);
    }
  return cv;
}

struct Fixture {
  BenchCurve curve{kOrder, WanderingVertices()};
  AF_NURB_TREE *tree = nullptr;
  std::vector<double> points;

  Fixture() {
    AF_CreateNurbTree(&curve.nurb, &tree);
    std::mt19937_64 rng(6);
    double lo[3], hi[3];
    AF_GetNurbBox(&curve.nurb, 0, lo, hi);
    for (int i = 0; i < kPoints; i++)
      for (int k = 0; k < 3; k++) {
        std::uniform_real_distribution<double> u(lo[k], hi[k]);
        points.push_back(u(rng));
      }
    // Warm the tree: the span subtrees the searches need are built once.
    for (int i = 0; i < kPoints; i++) {
      double t;
      AF_EvNurbClosestPoint(2, tree, 0, kSpans, &points[3 * i], &t);
    }
  }
  ~Fixture() { AF_FreeNurbTree(&tree); }
};

Fixture &F() {
  static Fixture f;
  return f;
}

void Ours(benchmark::State &state) {
  Fixture &f = F();
  double sum = 0.0;
  for (auto _ : state) {
    for (int i = 0; i < kPoints; i++) {
      double t = 0.0;
      AF_EvNurbClosestPoint(2, f.tree, 0, kSpans, &f.points[3 * i], &t);
      sum += t;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * (int64_t)kPoints);
}

void Sisl(benchmark::State &state) {
  Fixture &f = F();
  double sum = 0.0;
  for (auto _ : state) {
    for (int i = 0; i < kPoints; i++) {
      double t = 0.0, dist = 0.0;
      int stat = 0;
      s1957(f.curve.sisl, &f.points[3 * i], 3, 1e-15, 1e-9, &t, &dist, &stat);
      sum += t;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * (int64_t)kPoints);
}

}  // namespace

BENCHMARK(Ours)->Name("ClosestPoint200Spans/zento")->Unit(benchmark::kMicrosecond);
BENCHMARK(Sisl)->Name("ClosestPoint200Spans/sisl")->Unit(benchmark::kMicrosecond);

ZT_BENCHMARK_MAIN();
