// Closest point speed: the nearest point of a 3D non-rational cubic with
// 200 spans to 1000 random points near it, through a span tree (method 2),
// beside SISL's closest-point routine s1957 on the same curve.  SISL needs
// no precomputation, so besides the warm tree ("WarmTree") the tree's build
// is timed as its own row and the first 1, 10 and 1000 queries are timed
// with a fresh tree each time, its build (and the boxes and Bezier forms
// the queries keep) shared out over them.  "NoTree" times the same first
// queries through method 1, which keeps nothing between calls.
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


struct Fixture {
  BenchCurve curve{kOrder, WanderingVertices(kCvCount, 5)};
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

// The first range(0) queries through the warm tree of the fixture.
void OursWarm(benchmark::State &state) {
  Fixture &f = F();
  const int queries = (int)state.range(0);
  double sum = 0.0;
  for (auto _ : state) {
    for (int i = 0; i < queries; i++) {
      double t = 0.0;
      AF_EvNurbClosestPoint(2, f.tree, 0, kSpans, &f.points[3 * i], &t);
      sum += t;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * (int64_t)queries);
}

// A fresh tree, then the first range(0) queries through it; range(0) = 0
// times the build alone (one item per build).
void OursFresh(benchmark::State &state) {
  Fixture &f = F();
  const int queries = (int)state.range(0);
  double sum = 0.0;
  for (auto _ : state) {
    AF_NURB_TREE *tree = nullptr;
    if (AF_CreateNurbTree(&f.curve.nurb, &tree) != 0) {
      state.SkipWithError("AF_CreateNurbTree failed");
      return;
    }
    for (int i = 0; i < queries; i++) {
      double t = 0.0;
      AF_EvNurbClosestPoint(2, tree, 0, kSpans, &f.points[3 * i], &t);
      sum += t;
    }
    AF_FreeNurbTree(&tree);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * (int64_t)(queries > 0 ? queries : 1));
}

// The first range(0) queries through method 1 (nothing kept).
void OursNoTree(benchmark::State &state) {
  Fixture &f = F();
  const int queries = (int)state.range(0);
  double sum = 0.0;
  for (auto _ : state) {
    for (int i = 0; i < queries; i++) {
      double t = 0.0;
      AF_EvNurbClosestPoint(1, &f.curve.nurb, 0, kSpans, &f.points[3 * i], &t);
      sum += t;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * (int64_t)queries);
}

void Sisl(benchmark::State &state) {
  Fixture &f = F();
  const int queries = (int)state.range(0);
  double sum = 0.0;
  for (auto _ : state) {
    for (int i = 0; i < queries; i++) {
      double t = 0.0, dist = 0.0;
      int stat = 0;
      s1957(f.curve.sisl, &f.points[3 * i], 3, 1e-15, 1e-9, &t, &dist, &stat);
      sum += t;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * (int64_t)queries);
}

}  // namespace

BENCHMARK(OursWarm)->Name("ClosestPoint200Spans_WarmTree/zento")->Arg(kPoints)->Unit(benchmark::kMicrosecond);
BENCHMARK(Sisl)->Name("ClosestPoint200Spans_WarmTree/sisl")->Arg(kPoints)->Unit(benchmark::kMicrosecond);
BENCHMARK(OursFresh)->Name("ClosestPoint200Spans_TreeBuild/zento")->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(OursFresh)->Name("ClosestPoint200Spans_1Query/zento")->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Sisl)->Name("ClosestPoint200Spans_1Query/sisl")->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(OursFresh)->Name("ClosestPoint200Spans_10Queries/zento")->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(Sisl)->Name("ClosestPoint200Spans_10Queries/sisl")->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(OursFresh)->Name("ClosestPoint200Spans_1000Queries/zento")->Arg(kPoints)->Unit(benchmark::kMicrosecond);
BENCHMARK(OursNoTree)->Name("ClosestPoint200Spans_NoTree/zento")->Arg(1)->Arg(10)->Arg(kPoints)->Unit(benchmark::kMicrosecond);
BENCHMARK(Sisl)->Name("ClosestPoint200Spans_1000Queries/sisl")->Arg(kPoints)->Unit(benchmark::kMicrosecond);

ZT_BENCHMARK_MAIN();
