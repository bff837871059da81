// Reading a generated drawing of 10^6 mixed records (lines, arcs, circles,
// polylines with their vertices, texts and inserts) with DwgReadEntities and
// a counting callback, and flattened with DwgReadAll, beside the floor: the
// same file read record by record with the same two reads per record and no
// decoding.  Allocations are counted through the wrapped malloc.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "bench_alloc_count.h"
#include "bench_util.h"
#include "dwg/dwg.h"
#include "bench_dwg_drawing.h"

namespace {

const int kGroups = kDwgBenchGroups;
const int64_t kRecords = 10LL * kGroups;

BenchDrawing &Drawing() {
  static BenchDrawing d("mixed", false);
  return d;
}

// The floor: every record with two reads into one buffer, nothing decoded.
int64_t RawRecords(const BenchDrawing &d) {
  FILE *f = fopen(d.path.c_str(), "rb");
  if (!f) return -1;
  static uint8_t buffer[DWG_WORK_BUFFER_SIZE];
  int64_t n = 0;
  fseeko(f, d.entities_start, SEEK_SET);
  for (int64_t at = d.entities_start; at < d.entities_end; n++) {
    if (fread(buffer, 1, 8, f) != 8) break;
    const int length = buffer[2] | (buffer[3] << 8);
    if (length < 8 || fread(buffer + 8, 1, (size_t)length - 8, f) != (size_t)length - 8) break;
    at += length;
  }
  fclose(f);
  return n;
}

int32_t CountRecord(DwgCallbackArgs *args) {
  (*reinterpret_cast<int64_t *>(args->user_data))++;
  return 0;
}

void BM_Raw(benchmark::State &state) {
  const BenchDrawing &d = Drawing();
  int64_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(n = RawRecords(d));
  if (n != kRecords) state.SkipWithError("raw read miscounted");
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_ReadEntities(benchmark::State &state) {
  const BenchDrawing &d = Drawing();
  DwgReader *reader = DwgCreateReader();
  const int16_t h = (int16_t)DwgOpenFile(reader, d.path.c_str());
  DwgReadHeaderAndTables(reader, h);
  int64_t n = 0;
  DwgSetEntityCallback(reader, CountRecord);
  DwgSetUserData(reader, reinterpret_cast<intptr_t>(&n));
  int64_t allocations = 0;
  for (auto _ : state) {
    n = 0;
    g_Allocations = 0;
    g_Counting = true;
    benchmark::DoNotOptimize(DwgReadEntities(reader, h));
    g_Counting = false;
    allocations = g_Allocations;
  }
  if (n != kRecords) state.SkipWithError("reader miscounted");
  state.SetItemsProcessed(state.iterations() * kRecords);
  // One TEXT in ten records carries a string: the only per-record allocation.
  state.counters["allocs_per_record"] = (double)allocations / (double)kRecords;
  state.counters["allocs_beyond_strings"] = (double)(allocations - kGroups);
  DwgCloseFile(reader, h);
  DwgDestroyReader(&reader);
}

void BM_ReadAll(benchmark::State &state) {
  const BenchDrawing &d = Drawing();
  DwgReader *reader = DwgCreateReader();
  const int16_t h = (int16_t)DwgOpenFile(reader, d.path.c_str());
  DwgReadHeaderAndTables(reader, h);
  int32_t rc = 0;
  int64_t allocations = 0;
  for (auto _ : state) {
    g_Allocations = 0;
    g_Counting = true;
    benchmark::DoNotOptimize(rc = DwgReadAll(reader, h));
    g_Counting = false;
    allocations = g_Allocations;
  }
  if (rc != 0) state.SkipWithError("flattening failed");
  // Beyond the TEXT strings: the segment chunks and a few of each kind.
  state.counters["allocs_per_record"] = (double)allocations / (double)kRecords;
  int64_t segments = 0;
  for (const DwgSegmentChunk *c = DwgFileFromHandle(reader, h)->segment_chunks; c; c = c->next) segments += c->used;
  state.counters["segments"] = (double)segments;
  state.SetItemsProcessed(state.iterations() * kRecords);
  DwgCloseFile(reader, h);
  DwgDestroyReader(&reader);
}

}  // namespace

BENCHMARK(BM_Raw)->Name("dwg_read_entities/raw_records")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadEntities)->Name("dwg_read_entities/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Raw)->Name("dwg_read_all/raw_records")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAll)->Name("dwg_read_all/zento")->Unit(benchmark::kMillisecond);

ZT_BENCHMARK_MAIN()
