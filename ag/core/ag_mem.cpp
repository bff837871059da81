/* ag_mem.cpp: the kernel's allocator.  Every kernel record and array goes
 * through these three calls, so a failed allocation has one place to
 * appear; callers check each result.  Small blocks (spline nodes, their
 * control points and knot doubles) are recycled through a per-thread
 * cache instead of going back to the heap; everything else is plain
 * malloc and free. */
#include <malloc.h>
#include <sanitizer/asan_interface.h>
#include <stdlib.h>
#include <string.h>

#include "ag/ag.h"

/* ------------------------------------------------------------------------
 * The small-block cache
 * ------------------------------------------------------------------------ */

/* Every cached block is an ordinary heap block, so whatever frees it with
 * free() or ag_mem_release, and whichever thread does, stays sound.  A
 * class holds blocks of at least its size: a request is served by the
 * smallest class that fits (a miss allocates the class size from the
 * heap), and a released block joins the largest class its usable size
 * covers.  The class sizes are the usable sizes of the heap's three
 * smallest chunks, so a recycled block wastes nothing the heap would not.
 * While cached, a block is poisoned for AddressSanitizer (its first word
 * holds the link), so a stale pointer into it is still reported. */
#define AG_MEM_CLASSES 4
#define AG_MEM_CLASS_MIN 24
#define AG_MEM_CLASS_STEP 16
/* Blocks kept per class and thread: what the edits of a spline of a few
 * thousand nodes free and take again (under 2 MiB in all). */
#define AG_MEM_CLASS_KEEP 8192

/* Under AddressSanitizer the cache starts switched off on every thread:
 * a recycled block would hide a stale pointer into it from the
 * sanitizer's use-after-free check, which the test builds rely on.  The
 * cache's own tests switch it on. */
#if defined(__SANITIZE_ADDRESS__)
#define AG_MEM_CACHE_DEFAULT_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define AG_MEM_CACHE_DEFAULT_OFF 1
#endif
#endif
#ifndef AG_MEM_CACHE_DEFAULT_OFF
#define AG_MEM_CACHE_DEFAULT_OFF 0
#endif

namespace {

struct CachedBlock {
  CachedBlock *next;
};

/* Trivially constructed and destroyed, so that it can be used at any
 * time of the thread's life, destructors of other objects included. */
struct BlockCache {
  CachedBlock *head[AG_MEM_CLASSES];
  int count[AG_MEM_CLASSES];
  bool set;      /* switched on or off by ag_mem_cache_set */
  bool off;      /* with set: switched off, every call goes to the heap */
  bool armed;    /* the drain at thread exit is registered */
  bool finished; /* the thread's drain has run: the heap from now on */
};

thread_local BlockCache s_cache;

/* Whether the cache of this thread sends every call to the heap. */
inline bool cache_off(const BlockCache &cache) {
  return cache.finished || (cache.set ? cache.off : AG_MEM_CACHE_DEFAULT_OFF);
}

void cache_drain(BlockCache &cache) {
  for (int c = 0; c < AG_MEM_CLASSES; c++) {
    while (CachedBlock *b = cache.head[c]) {
      ASAN_UNPOISON_MEMORY_REGION(b, AG_MEM_CLASS_MIN + (size_t)c * AG_MEM_CLASS_STEP);
      cache.head[c] = b->next;
      free(b);
    }
    cache.count[c] = 0;
  }
}

/* Returns the cached blocks to the heap when the thread ends.  Objects
 * destroyed after it (at process exit: static ones) free straight to the
 * heap. */
struct CacheExit {
  bool live = false;
  ~CacheExit() {
    cache_drain(s_cache);
    s_cache.finished = true;
  }
};

thread_local CacheExit s_cache_exit;

constexpr size_t class_bytes(int c) { return AG_MEM_CLASS_MIN + (size_t)c * AG_MEM_CLASS_STEP; }

/* The class serving a request of size bytes; -1 beyond the largest. */
inline int request_class(size_t size) {
  if (size <= AG_MEM_CLASS_MIN) return 0;
  const size_t c = (size - AG_MEM_CLASS_MIN + AG_MEM_CLASS_STEP - 1) / AG_MEM_CLASS_STEP;
  return c < AG_MEM_CLASSES ? (int)c : -1;
}

/* The class a block of usable size bytes joins; -1 when none. */
inline int usable_class(size_t usable) {
  if (usable < AG_MEM_CLASS_MIN) return -1;
  const size_t c = (usable - AG_MEM_CLASS_MIN) / AG_MEM_CLASS_STEP;
  return c < AG_MEM_CLASSES ? (int)c : -1;
}

inline void *cache_take(size_t size) {
  BlockCache &cache = s_cache;
  const int c = request_class(size);
  if (c < 0 || cache_off(cache)) return malloc(size);
  CachedBlock *b = cache.head[c];
  if (!b) return malloc(class_bytes(c));
  ASAN_UNPOISON_MEMORY_REGION(b, class_bytes(c));
  cache.head[c] = b->next;
  cache.count[c]--;
  return b;
}

inline void cache_give(void *block) {
  BlockCache &cache = s_cache;
  if (cache_off(cache)) {
    free(block);
    return;
  }
  const int c = usable_class(malloc_usable_size(block));
  if (c < 0 || cache.count[c] >= AG_MEM_CLASS_KEEP) {
    free(block);
    return;
  }
  if (!cache.armed) {
    // First use on this thread: the exit drain is registered now.
    s_cache_exit.live = true;
    cache.armed = true;
  }
  CachedBlock *b = (CachedBlock *)block;
  b->next = cache.head[c];
  cache.head[c] = b;
  cache.count[c]++;
  ASAN_POISON_MEMORY_REGION(b, class_bytes(c));
}

}  // namespace

/* ------------------------------------------------------------------------
 * The allocator
 * ------------------------------------------------------------------------ */

/* Kept out of line so that the clearing below cannot be fused with a
 * malloc into one calloc: every cleared block is counted, and can be
 * failed, exactly like every other kernel block. */
__attribute__((noinline)) void *ag_mem_alloc(size_t size) {
  return size ? cache_take(size) : malloc(size);
}

void *ag_mem_zalloc(size_t size) {
  void *block = ag_mem_alloc(size);
  if (block) memset(block, 0, size);
  return block;
}

void ag_mem_release(void *block) {
  if (block) cache_give(block);
}

int ag_mem_cache_set(int on) {
  BlockCache &cache = s_cache;
  const int was = (cache.set ? cache.off : AG_MEM_CACHE_DEFAULT_OFF) ? 0 : 1;
  cache.set = true;
  cache.off = !on;
  if (!on) cache_drain(cache);
  return was;
}

void ag_mem_cache_drain(void) { cache_drain(s_cache); }

int ag_mem_cache_count(void) {
  int count = 0;
  for (int c = 0; c < AG_MEM_CLASSES; c++) count += s_cache.count[c];
  return count;
}
