// bench_redraw.cpp: RedrawViewport of a model of 10^5 world segments (one
// object of the tests' segment class, drawn through its display list) in
// the parallel Top view and the Perspective view of the application started
// headless.  Items are segments; the allocations a redraw makes once the
// display lists exist are counted and must be 0.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <random>
#include <string>
#include <vector>

#include "../tests/app/segment_class.h"
#include "bench_app.h"
#include "bench_util.h"
#include "display/display.h"
#include "display/redraw.h"
#include "document/document.h"
#include "shell/app.h"

namespace {

constexpr int kSegments = 100000;

// Heap allocations seen while counting is on (malloc is wrapped).
long g_Allocations;
bool g_Counting;

// Starts the application headless in a folder of its own, once.
bool StartApplication() {
  static bool started = false, ok = false;
  if (started) return ok;
  started = true;
  if (!StartBenchApplication("/tmp/zt_bench_redraw")) return false;
  // Segments over the middle of the grid, as a dense wireframe model.
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-12, 12), d(-0.5, 0.5);
  std::vector<double> segs;
  for (int i = 0; i < kSegments; ++i) {
    const double x = u(rng), y = u(rng), z = d(rng);
    const double e[6] = {x, y, z, x + d(rng), y + d(rng), z + d(rng)};
    segs.insert(segs.end(), e, e + 6);
  }
  ObjectHeader *h = NewSegmentObject(segs.data(), kSegments);
  if (!h) return false;
  HookupHeader(h);
  ok = true;
  return ok;
}


void RedrawCase(benchmark::State &state, const char *title) {
  Viewport *vp = StartApplication() ? NamedViewport(title) : nullptr;
  if (!vp) {
    state.SkipWithError("the application did not start");
    return;
  }
  g_RedrawInterruptMode = 1;
  RedrawViewport(vp);  // the display lists are made here
  const SegmentObject *s = (const SegmentObject *)FirstHeader;
  const DisplayList *dl = FindDisplayList(s->lists, vp);
  g_Allocations = 0;
  g_Counting = true;
  for (auto _ : state) benchmark::DoNotOptimize(RedrawViewport(vp));
  g_Counting = false;
  state.SetItemsProcessed(state.iterations() * kSegments);
  state.counters["visible"] = dl ? dl->lineCount : 0;
  state.counters["allocs_per_redraw"] = (double)g_Allocations / (double)state.iterations();
}

void BM_RedrawParallel(benchmark::State &state) { RedrawCase(state, "Top"); }
void BM_RedrawPerspective(benchmark::State &state) { RedrawCase(state, "Perspective"); }
BENCHMARK(BM_RedrawParallel)->Name("RedrawViewport_parallel/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawPerspective)
    ->Name("RedrawViewport_perspective/zento")
    ->Unit(benchmark::kMillisecond);

}  // namespace

extern "C" void *__real_malloc(size_t n);
extern "C" void *__wrap_malloc(size_t n) {
  if (g_Counting) ++g_Allocations;
  return __real_malloc(n);
}

ZT_BENCHMARK_MAIN()
