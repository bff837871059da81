// Converting drawings with a counting output callback, beside the bare
// read of the same file (DwgReadEntities with a counting entity callback;
// no drawing converter exists among Debian's packages to measure against):
// the mixed drawing of 10^6 records of the reader's benchmark, and one of
// 10^6 lines, arcs and points, whose records must cost no allocation.
// The ratio to the bare read is printed at the end; the goal is within 2x
// for lines, arcs and points.  Allocations are counted through the
// wrapped malloc.
#include <benchmark/benchmark.h>
#include <string.h>

#include "bench_alloc_count.h"
#include "bench_dwg_drawing.h"
#include "bench_util.h"
#include "dwg/af_dwg.h"

namespace {

const int64_t kRecords = 10LL * kDwgBenchGroups;

BenchDrawing &Mixed() {
  static BenchDrawing d("convert_mixed", false);
  return d;
}
BenchDrawing &Simple() {
  static BenchDrawing d("convert_simple", true);
  return d;
}

int32_t CountEntity(DwgCallbackArgs *args) {
  (*reinterpret_cast<int64_t *>(args->user_data))++;
  return 0;
}

int32_t CountRecord(void *data, DwgExportRecord *) {
  (*static_cast<int64_t *>(data))++;
  return 0;
}

void Bare(benchmark::State &state, BenchDrawing &d) {
  DwgReader *reader = DwgCreateReader();
  const int16_t h = (int16_t)DwgOpenFile(reader, d.path.c_str());
  DwgReadHeaderAndTables(reader, h);
  int64_t n = 0;
  DwgSetEntityCallback(reader, CountEntity);
  DwgSetUserData(reader, reinterpret_cast<intptr_t>(&n));
  for (auto _ : state) {
    n = 0;
    benchmark::DoNotOptimize(DwgReadEntities(reader, h));
  }
  if (n != kRecords) state.SkipWithError("bare read miscounted");
  state.SetItemsProcessed(state.iterations() * kRecords);
  DwgCloseFile(reader, h);
  DwgDestroyReader(&reader);
}

void Convert(benchmark::State &state, BenchDrawing &d, bool simple) {
  DwgReader *reader = DwgCreateReader();
  int64_t records = 0, allocations = 0;
  for (auto _ : state) {
    const int32_t h = DwgOpenFile(reader, d.path.c_str());
    AF_DwgConverterOptions o;
    memset(&o, 0, sizeof o);
    o.tolerance = 1e-6;
    o.output = CountRecord;
    o.output_data = &records;
    AF_DwgConverter *c = CreateDwgConverter(&o);
    // The header and tables are read by the conversion, as in the import;
    // they take a negligible part of it.
    records = 0;
    g_Allocations = 0;
    g_Counting = true;
    benchmark::DoNotOptimize(ConvertDwgFile(c, reader, h));
    g_Counting = false;
    allocations = g_Allocations;
    FreeDwgConverter(&c);
    DwgCloseFile(reader, (int16_t)h);
  }
  DwgDestroyReader(&reader);
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.counters["records"] = (double)records;
  state.counters["allocs_per_record"] = (double)allocations / (double)kRecords;
  if (simple && records != kRecords) state.SkipWithError("converter miscounted");
}

void BM_BareMixed(benchmark::State &state) { Bare(state, Mixed()); }
void BM_ConvertMixed(benchmark::State &state) { Convert(state, Mixed(), false); }
void BM_BareSimple(benchmark::State &state) { Bare(state, Simple()); }
void BM_ConvertSimple(benchmark::State &state) { Convert(state, Simple(), true); }

}  // namespace

BENCHMARK(BM_BareSimple)->Name("dwg_convert_lines_arcs_points/bare_read")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertSimple)->Name("dwg_convert_lines_arcs_points/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareMixed)->Name("dwg_convert_mixed/bare_read")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertMixed)->Name("dwg_convert_mixed/zento")->Unit(benchmark::kMillisecond);

ZT_BENCHMARK_MAIN()
