// memory.cpp: heap copies of blocks of bytes.
#include "shell/memory.h"

#include <stdlib.h>
#include <string.h>

void *DuplicateMemory(const void *source, size_t size) {
  if (!source || size == 0) return NULL;
  void *copy = malloc(size);
  if (copy) memcpy(copy, source, size);
  return copy;
}
