// bench_alloc_count.h: the allocations a benchmark's timed step makes,
// counted through the linker's wrapped allocator (the program links with
// -Wl,--wrap=malloc -Wl,--wrap=calloc -Wl,--wrap=realloc).  A benchmark
// sets g_Counting around the step and reads g_Allocations after it.
// Include it in one source of the program.
#ifndef ZT_BENCH_BENCH_ALLOC_COUNT_H
#define ZT_BENCH_BENCH_ALLOC_COUNT_H

#include <stddef.h>
#include <stdint.h>

static bool g_Counting;
static int64_t g_Allocations;

extern "C" void *__real_malloc(size_t n);
extern "C" void *__real_calloc(size_t n, size_t size);
extern "C" void *__real_realloc(void *p, size_t n);
extern "C" void *__wrap_malloc(size_t n) {
  if (g_Counting) ++g_Allocations;
  return __real_malloc(n);
}
extern "C" void *__wrap_calloc(size_t n, size_t size) {
  if (g_Counting) ++g_Allocations;
  return __real_calloc(n, size);
}
extern "C" void *__wrap_realloc(void *p, size_t n) {
  if (g_Counting) ++g_Allocations;
  return __real_realloc(p, n);
}

#endif
