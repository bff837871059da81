// bench_erase_restore.cpp: EraseRestore of one selected object in a model of
// 10^4 objects of the tests' segment class, beside RedrawViewport of the
// same Top viewport in the same run.  Items are repaints of the viewport;
// the ratio line gives how many erase-and-restores fit in one full redraw.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench_app.h"
#include "bench_util.h"
#include "display/erase_restore.h"
#include "display/redraw.h"

namespace {

constexpr int kObjects = 10000;

Viewport *StartModel() {
  static bool started = false;
  static Viewport *top = nullptr;
  if (started) return top;
  started = true;
  if (!StartBenchApplication("/tmp/zt_bench_erase_restore")) return nullptr;
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-12, 12), d(-0.5, 0.5);
  for (int i = 0; i < kObjects; ++i) {
    const double x = u(rng), y = u(rng);
    const double e[6] = {x, y, 0, x + d(rng), y + d(rng), 0};
    ObjectHeader *h = NewSegmentObject(e, 1);
    if (!h) return nullptr;
    HookupHeader(h);
  }
  FirstHeader->flags |= HEADER_SELECTED;
  top = NamedViewport("Top");
  if (top) {
    g_RedrawInterruptMode = 1;
    RedrawViewport(top);  // the display lists are made here
  }
  return top;
}

void BM_EraseRestore(benchmark::State &state) {
  Viewport *vp = StartModel();
  if (!vp) {
    state.SkipWithError("the application did not start");
    return;
  }
  for (auto _ : state) EraseRestore();
  state.SetItemsProcessed(state.iterations());
}

void BM_FullRedraw(benchmark::State &state) {
  Viewport *vp = StartModel();
  if (!vp) {
    state.SkipWithError("the application did not start");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(RedrawViewport(vp));
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_EraseRestore)->Name("RepaintAfterSelectionChange/zento")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullRedraw)->Name("RepaintAfterSelectionChange/full_redraw")->Unit(benchmark::kMicrosecond);

}  // namespace

ZT_BENCHMARK_MAIN()
