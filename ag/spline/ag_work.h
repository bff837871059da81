/* ag_work.h: work arrays of kernel routines (internal to the kernel):
 * held on the stack up to a fixed count, as the hot paths want, and taken
 * from the kernel allocator for larger requests; freed when the routine
 * leaves.  Check ok() before use: a failed allocation leaves it false. */
#ifndef AG_WORK_H
#define AG_WORK_H

#include <stddef.h>

#include "ag/ag.h"

template <typename T, size_t StackCount>
struct AG_WORK {
  T stack[StackCount];
  T *p;

  explicit AG_WORK(size_t count) : p(stack) {
    if (count > StackCount) p = (T *)ag_mem_alloc(count * sizeof(T));
  }
  ~AG_WORK() {
    if (p != stack) ag_mem_free(&p);
  }
  AG_WORK(const AG_WORK &) = delete;
  AG_WORK &operator=(const AG_WORK &) = delete;

  bool ok() const { return p != nullptr; }
  T &operator[](size_t i) { return p[i]; }
};

#endif
