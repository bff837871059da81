// bench_undo.cpp: a long session's undo cost: n commands that each create
// one object (the tests' segment class), then n undos, with room for n
// records on the undo stack and the default 5 on the redo stack (so every
// undo past the fifth frees the oldest redo record).  The document layer
// runs alone, without viewports: the redraw an undo ends with is not timed.
// The time should grow linearly in n; the program prints the time of each
// doubling against the one before it (goal: at most 2.5).  No peer.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <sys/stat.h>

#include <map>
#include <string>

#include "../tests/app/segment_class.h"
#include "document/document.h"
#include "shell/app.h"
#include "shell/command.h"

extern const char *g_ProgramPathOverride;

namespace {

bool StartDocument() {
  static bool started = false, ok = false;
  if (started) return ok;
  started = true;
  if (PlatformStartHeadless() < 0) return false;
  mkdir("/tmp/zt_bench_undo", 0755);
  g_ProgramPathOverride = "/tmp/zt_bench_undo/zt_main";
  AddApplicationLayer(&g_DocumentLayer);
  ok = InitApplication(PlatformInstance(), "", SW_SHOWDEFAULT) == 1 && RegisterSegmentClass() >= 0;
  return ok;
}

void RunSession(int32_t n) {
  numundo = n;
  numredo = 5;
  for (int32_t i = 0; i < n; ++i) {
    ObjectHeader *h = NewSegmentAt(i);
    g_CommandDepth++;
    BeginCommand();
    CreateHeader(h);
    EndCommand();
    g_CommandDepth--;
  }
  for (int32_t i = 0; i < n; ++i) UndoCommand();
}

void BM_UndoSession(benchmark::State &state) {
  if (!StartDocument()) {
    state.SkipWithError("the document layer did not start");
    return;
  }
  const int32_t n = (int32_t)state.range(0);
  for (auto _ : state) {
    RunSession(n);
    state.PauseTiming();
    if (g_UndoStack.count != 0 || g_RedoStack.count != 5) state.SkipWithError("wrong record counts");
    ClearUndoList();
    ClearRedoList();
    FreeAllHeaders();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 2 * n);
}
BENCHMARK(BM_UndoSession)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Prints, for each session length, its time over that of half its length.
class GrowthReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration)
        times_[std::stol(r.run_name.args)] = r.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    printf("\n%-10s %14s %18s\n", "commands", "time (ms)", "time / time of n/2");
    for (const auto &t : times_) {
      auto half = times_.find(t.first / 2);
      if (half == times_.end()) printf("%-10ld %14.2f\n", t.first, t.second);
      else printf("%-10ld %14.2f %17.2fx\n", t.first, t.second, t.second / half->second);
    }
    fflush(stdout);
  }

 private:
  std::map<long, double> times_;
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  GrowthReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
