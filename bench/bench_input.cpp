// bench_input.cpp: the two hot paths of interactive input, in the
// application started headless with three viewports of about 1000 x 800:
// one mouse move of point feedback (DrawInAllViewports with its erase of
// the previous frame and a grip in every viewport), and one click's hit
// test over 10^4 objects of the tests' segment class (CollectObjectsUnderCursor).
// Items are calls; the allocations each call makes once warm are counted
// and must be 0.  No peer.
#include <benchmark/benchmark.h>
#include <string.h>
#include <sys/stat.h>

#include <random>
#include <string>
#include <vector>

#include "../tests/app/segment_class.h"
#include "bench_app.h"
#include "bench_util.h"
#include "display/display.h"
#include "display/input.h"
#include "display/redraw.h"
#include "display/view.h"
#include "document/document.h"
#include "shell/app.h"
#include "shell/mainwnd.h"

namespace {

constexpr int kObjects = 10000;

long g_Allocations;
bool g_Counting;

bool StartApplication() {
  static bool started = false, ok = false;
  if (started) return ok;
  started = true;
  if (!StartBenchApplication("/tmp/zt_bench_input")) return false;
  LayOutBenchViewports();
  // Short segments spread over the Top view's field.
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-15, 15), d(-0.4, 0.4);
  for (int k = 0; k < kObjects; ++k) {
    const double x = u(rng), y = u(rng);
    const double e[6] = {x, y, 0, x + d(rng), y + d(rng), 0};
    ObjectHeader *h = NewSegmentObject(e, 1);
    if (!h) return false;
    HookupHeader(h);
  }
  g_RedrawInterruptMode = 1;
  RedrawAllViewports();  // the display lists are made here
  ok = true;
  return ok;
}


void BM_Feedback(benchmark::State &state) {
  Viewport *vp = StartApplication() ? NamedViewport("Top") : nullptr;
  if (!vp) {
    state.SkipWithError("the application did not start");
    return;
  }
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.viewport = vp;
  int step = 0;
  DrawInAllViewports(vp, DrawGetPointFeedback, &gp);
  g_Allocations = 0;
  g_Counting = true;
  for (auto _ : state) {
    // The point walks a little as a cursor would.
    gp.point[0] = -5 + 0.01 * (step % 1000);
    gp.point[1] = 2 - 0.007 * (step % 700);
    ++step;
    DrawInAllViewports(vp, DrawGetPointFeedback, &gp);
  }
  g_Counting = false;
  EraseDynamicDraw();
  state.SetItemsProcessed(state.iterations());
  state.counters["width"] = vp->width;
  state.counters["height"] = vp->height;
  state.counters["allocs_per_move"] = (double)g_Allocations / (double)state.iterations();
}

void BM_ClickHitTest(benchmark::State &state) {
  Viewport *vp = StartApplication() ? NamedViewport("Top") : nullptr;
  if (!vp) {
    state.SkipWithError("the application did not start");
    return;
  }
  std::mt19937 rng(9);
  std::uniform_int_distribution<int> x(0, vp->width - 1), y(0, vp->height - 1);
  std::vector<std::pair<double, double>> clicks(1024);
  for (auto &c : clicks) c = {(double)x(rng), (double)y(rng)};
  List list;
  memset(&list, 0, sizeof list);
  double found = 0;
  for (auto &c : clicks) {  // warm: the list reaches its size
    const double q[2] = {c.first, c.second};
    CollectObjectsUnderCursor(&list, q, vp);
  }
  g_Allocations = 0;
  g_Counting = true;
  size_t k = 0;
  for (auto _ : state) {
    const double q[2] = {clicks[k & 1023].first, clicks[k & 1023].second};
    ++k;
    CollectObjectsUnderCursor(&list, q, vp);
    found += list.count;
  }
  g_Counting = false;
  ListFree(&list);
  state.SetItemsProcessed(state.iterations());
  state.counters["objects"] = kObjects;
  state.counters["hits_per_click"] = found / (double)state.iterations();
  state.counters["allocs_per_click"] = (double)g_Allocations / (double)state.iterations();
}

BENCHMARK(BM_Feedback)->Name("DrawInAllViewports_feedback/zento")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClickHitTest)->Name("CollectObjectsUnderCursor_1e4/zento")->Unit(benchmark::kMicrosecond);

}  // namespace

extern "C" void *__real_malloc(size_t n);
extern "C" void *__wrap_malloc(size_t n) {
  if (g_Counting) ++g_Allocations;
  return __real_malloc(n);
}

ZT_BENCHMARK_MAIN()
