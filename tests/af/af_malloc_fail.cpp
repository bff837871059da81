// Fault injection behind MallocFailure: the linker's --wrap=malloc routes
// every malloc of the statically linked code through __wrap_malloc.
#include "af_malloc_fail.h"

#include <stddef.h>

extern "C" void *__real_malloc(size_t size);

static int s_countdown;  // 0: inactive; n: the nth call from now fails
static int s_calls;
static bool s_fired;

extern "C" void *__wrap_malloc(size_t size) {
  if (s_countdown > 0) {
    s_calls++;
    if (--s_countdown == 0) {
      s_fired = true;
      return nullptr;
    }
  }
  return __real_malloc(size);
}

MallocFailure::MallocFailure(int nth) {
  s_countdown = nth;
  s_calls = 0;
  s_fired = false;
}
MallocFailure::~MallocFailure() { s_countdown = 0; }
int MallocFailure::calls() const { return s_calls; }
bool MallocFailure::fired() const { return s_fired; }
