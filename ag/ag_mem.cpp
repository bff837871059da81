/* ag_mem.cpp: the kernel's allocator.  Every kernel record and array goes
 * through these three calls, so a failed allocation has one place to
 * appear; callers check each result. */
#include <stdlib.h>
#include <string.h>

#include "ag/ag.h"

void *ag_mem_alloc(size_t size) { return malloc(size); }

void *ag_mem_zalloc(size_t size) {
  void *block = malloc(size);
  if (block) memset(block, 0, size);
  return block;
}

void ag_mem_release(void *block) { free(block); }
