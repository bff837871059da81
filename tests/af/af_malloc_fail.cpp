// Fault injection behind MallocFailure and the byte count behind MallocTally:
// the linker's --wrap=malloc routes every malloc of the statically linked
// code through __wrap_malloc.  The kernel recycles small blocks without
// calling malloc; where the kernel is linked, its cache is switched off while
// a failure is armed or a tally runs, so that each kernel allocation is a
// counted malloc call, as the fault tests expect.
#include "af_malloc_fail.h"

#include <stddef.h>

extern "C" void *__real_malloc(size_t size);

// Defined by the kernel's allocator; null in programs without the kernel.
int ag_mem_cache_set(int on) __attribute__((weak));

static int s_countdown;  // 0: inactive; n: the nth call from now fails
static int s_calls;
static bool s_fired;

static bool s_tally_on;
static size_t s_tally;

static size_t s_limit;  // 0: inactive
static int s_refused;

extern "C" void *__wrap_malloc(size_t size) {
  if (s_tally_on) s_tally += size;
  if (s_limit > 0 && size > s_limit) {
    s_refused++;
    return nullptr;
  }
  if (s_countdown > 0) {
    s_calls++;
    if (--s_countdown == 0) {
      s_fired = true;
      return nullptr;
    }
  }
  return __real_malloc(size);
}

static int s_cache_was = 1;

MallocFailure::MallocFailure(int nth) {
  if (ag_mem_cache_set) s_cache_was = ag_mem_cache_set(0);
  s_countdown = nth;
  s_calls = 0;
  s_fired = false;
}
MallocFailure::~MallocFailure() {
  s_countdown = 0;
  if (ag_mem_cache_set) ag_mem_cache_set(s_cache_was);
}
int MallocFailure::calls() const { return s_calls; }
bool MallocFailure::fired() const { return s_fired; }

MallocTally::MallocTally() {
  if (ag_mem_cache_set) s_cache_was = ag_mem_cache_set(0);
  s_tally = 0;
  s_tally_on = true;
}
MallocTally::~MallocTally() {
  s_tally_on = false;
  if (ag_mem_cache_set) ag_mem_cache_set(s_cache_was);
}
size_t MallocTally::bytes() const { return s_tally; }

MallocLimit::MallocLimit(size_t bytes) {
  s_limit = bytes;
  s_refused = 0;
}
MallocLimit::~MallocLimit() { s_limit = 0; }
int MallocLimit::refused() const { return s_refused; }
