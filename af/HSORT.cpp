/* HSORT.cpp: heap sorts of the library: an index permutation ordered by a
 * comparison of indices, and fixed-size records sorted in place by byte
 * copies.  Neither is stable; both run in O(count log count). */
#include <stdlib.h>
#include <string.h>

#include "af_check.h"

/* Records up to this size are held on the stack while they are sifted. */
#define AF_HEAPSORT_STACK_RECORD 64

/* Sift the held index down the heap index[0..heap_size-1] from slot start:
 * the larger child moves up while the held value sorts before it. */
static void SiftIndex(void *context, int *index, size_t start,
                      size_t heap_size, int held,
                      AF_HEAP_INDEX_COMPARE compare) {
  size_t hole = start;
  for (size_t child = 2 * hole + 1; child < heap_size;
       child = 2 * hole + 1) {
    if (child + 1 < heap_size &&
        compare(context, index[child], index[child + 1]) < 0)
      child++;
    if (compare(context, held, index[child]) >= 0) break;
    index[hole] = index[child];
    hole = child;
  }
  index[hole] = held;
}

/* Fill index with 0 .. count-1 ordered ascending by compare, which receives
 * context and two entries of index.  Every method sorts by heap sort;
 * callers asking for method 1 are told so through the warning counter,
 * whose text is the library's fixed message for it. */
void AF_HeapSortIndex(int method, void *context, int *index, int count,
                      AF_HEAP_INDEX_COMPARE compare) {
  if (method == 1)
    AF_Warning(__FILE__, __LINE__,
               "quick sort not implemented - using heap sort.");
  if (count < 1) return;
  for (int i = 0; i < count; i++) index[i] = i;
  if (count < 2) return;
  const size_t n = (size_t)count;
  for (size_t i = n / 2; i-- > 0;)
    SiftIndex(context, index, i, n, index[i], compare);
  for (size_t end = n - 1; end > 0; end--) {
    const int held = index[end];
    index[end] = index[0];
    SiftIndex(context, index, 0, end, held, compare);
  }
}

/* The record sort's view of its array: base, record size and comparison. */
struct RecordHeap {
  unsigned char *base;
  size_t size;
  AF_HEAP_RECORD_COMPARE compare;
  unsigned char *Record(size_t i) const { return base + i * size; }
};

/* Sift the record held in temp down the heap of heap_size records from
 * slot start, moving whole records by byte copies. */
static void SiftRecord(const RecordHeap &h, size_t start, size_t heap_size,
                       const unsigned char *temp) {
  size_t hole = start;
  for (size_t child = 2 * hole + 1; child < heap_size;
       child = 2 * hole + 1) {
    if (child + 1 < heap_size &&
        h.compare(h.Record(child), h.Record(child + 1)) < 0)
      child++;
    if (h.compare(temp, h.Record(child)) >= 0) break;
    memcpy(h.Record(hole), h.Record(child), h.size);
    hole = child;
  }
  memcpy(h.Record(hole), temp, h.size);
}

/* Sort count records of record_size bytes at base ascending by compare,
 * which receives pointers to two records (one possibly a temporary copy).
 * Returns 0, or AF_OUT_OF_MEMORY when the temporary record of a size above
 * 64 bytes cannot be allocated (the records are then left as they were). */
int AF_HeapSort(void *base, unsigned count, unsigned record_size,
                AF_HEAP_RECORD_COMPARE compare) {
  if (count < 2 || record_size == 0) return 0;
  AF_ScratchArray<unsigned char, AF_HEAPSORT_STACK_RECORD> temp(record_size);
  if (!temp.ok()) {
    AF_REPORT_NO_MEMORY(temp);
    return AF_OUT_OF_MEMORY;
  }
  const RecordHeap h = {static_cast<unsigned char *>(base), record_size,
                        compare};
  const size_t n = count;
  for (size_t i = n / 2; i-- > 0;) {
    memcpy(temp.data(), h.Record(i), h.size);
    SiftRecord(h, i, n, temp.data());
  }
  for (size_t end = n - 1; end > 0; end--) {
    memcpy(temp.data(), h.Record(end), h.size);
    memcpy(h.Record(end), h.Record(0), h.size);
    SiftRecord(h, 0, end, temp.data());
  }
  return 0;
}
