// memory.h: small heap utilities every layer may use.
#ifndef ZT_SHELL_MEMORY_H
#define ZT_SHELL_MEMORY_H

#include <stddef.h>

// A new heap block of size bytes holding a copy of source (the caller
// frees it).  Null when source is null, size is 0 or memory runs out.
void *DuplicateMemory(const void *source, size_t size);

#endif
